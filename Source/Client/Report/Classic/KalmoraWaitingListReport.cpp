/*
 * Collects the filters of the waiting list report and turns them into report parameters and one
 * query. The constructor builds the controls, DialogShow fills the lists and sets their defaults,
 * and PrepareData reads them when the report runs. The weekday boxes keep FDayOfWeeks up to date
 * through their toggled signals, and both the print state and the query read that sum instead of
 * the boxes. UpdatePrintStyle allows printing when at least one day is chosen and the signed-in
 * user holds the right for the chosen location.
 */
#include "Classic/KalmoraWaitingListReport.h"

#include "DB.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Schedule/KalmoraWaitingListDetailModule.h"
#include "Variants.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include "Kit/KalmoraReportRights.h"
#include "Catalogue/KalmoraServiceNames.h"

TKalmoraWaitingListReportForm::TKalmoraWaitingListReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraWaitingListReportForm"));
    setWindowTitle(QStringLiteral("Waiting List Options"));
    SetModuleID(ReportID);

    gbxWeekDays = new QGroupBox(QStringLiteral("Report Date Range "), tabGeneral);
    gbxWeekDays->setObjectName(QStringLiteral("gbxWeekDays"));
    auto *days = new QGridLayout(gbxWeekDays);
    // Creates one weekday box, stores it in the member passed by reference and places it four to a
    // row: position 5 lands in row 1, column 1. The inner handler outlives this constructor, so it
    // copies ABit and holds no reference to a local.
    const auto day = [this, days](QCheckBox *&ABox, const char *AName, const char *ACaption, int ABit, int AAt) {
        ABox = new QCheckBox(QString::fromLatin1(ACaption), gbxWeekDays);
        ABox->setObjectName(QString::fromLatin1(AName));
        days->addWidget(ABox, AAt / 4, AAt % 4);
        // The set always equals the sum of the checked days.
        connect(ABox, &QCheckBox::toggled, this, [this, ABit](bool AChecked) {
            // toggled fires only on a real change, and the boxes start unchecked with the sum at
            // 0, so adding and subtracting stay in balance. Monday and Friday give 2 + 32 = 34,
            // and clearing Monday leaves 32. Setting FDayOfWeeks anywhere else would break this.
            FDayOfWeeks += AChecked ? ABit : -ABit;
            UpdatePrintStyle();
        });
    };
    // The values are distinct powers of two, so each combination of days has its own sum, from 0
    // for none to 127 for all seven.
    day(chkSunday, "chkSunday", " Sunday", 1, 0);
    day(chkMonday, "chkMonday", " Monday", 2, 1);
    day(chkTuesday, "chkTuesday", " Tuesday", 4, 2);
    day(chkWednesday, "chkWednesday", " Wednesday", 8, 3);
    day(chkThursday, "chkThursday", " Thursday", 16, 4);
    day(chkFriday, "chkFriday", " Friday", 32, 5);
    day(chkSaturday, "chkSaturday", " Saturday", 64, 6);
    actSelectAll = new QAction(QStringLiteral("Select All"), gbxWeekDays);
    actSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    actReverseSelection = new QAction(QStringLiteral("Reverse Selection"), gbxWeekDays);
    auto *separator = new QAction(gbxWeekDays);
    separator->setSeparator(true);
    actClearAll = new QAction(QStringLiteral("Clear All"), gbxWeekDays);
    // Adding the actions to the group box does two jobs: it gives the box its context menu under
    // the policy set below, and it makes the Select All shortcut work, since Qt ignores the
    // shortcut of an action that belongs to no widget.
    gbxWeekDays->addActions({actSelectAll, actReverseSelection, separator, actClearAll});
    gbxWeekDays->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(actSelectAll, &QAction::triggered, this, [this] { SelectAllDays(); });
    connect(actReverseSelection, &QAction::triggered, this, [this] { ReverseDays(); });
    connect(actClearAll, &QAction::triggered, this, [this] { ClearAllDays(); });
    GeneralLayout->addWidget(gbxWeekDays);

    auto *show = new QGroupBox(QStringLiteral("Show Options"), tabGeneral);
    auto *form = new QFormLayout(show);
    const auto combo = [show](const char *AName) {
        auto *c = new QComboBox(show);
        c->setObjectName(QString::fromLatin1(AName));
        c->setMinimumWidth(240);
        return c;
    };
    cbxProvider = combo("cbxProvider");
    cbxLocation = combo("cbxLocation");
    cbxTimeOfDay = combo("cbxTimeOfDay");
    cbxClientRange = combo("cbxClientRange");
    cbxWaitingListType = combo("cbxWaitingListType");
    form->addRow(QStringLiteral("  Provider"), cbxProvider);
    form->addRow(QStringLiteral("  Location"), cbxLocation);
    form->addRow(QStringLiteral("  Time of Day"), cbxTimeOfDay);
    form->addRow(QStringLiteral("  Client Wait Status"), cbxClientRange);
    form->addRow(QStringLiteral("  Waiting List Type"), cbxWaitingListType);
    GeneralLayout->addWidget(show);
    // Of the five lists only the location affects the print state, so the others need no
    // connection.
    connect(cbxLocation, &QComboBox::currentIndexChanged, this, [this](int) { UpdatePrintStyle(); });

    auto *details = new QGroupBox(QStringLiteral("Details "), tabGeneral);
    auto *detailsLayout = new QVBoxLayout(details);
    chkExcludeDischargedPatients = new QCheckBox(QStringLiteral(" Exclude discharged Patients"), details);
    chkExcludeDischargedPatients->setObjectName(QStringLiteral("chkExcludeDischargedPatients"));
    detailsLayout->addWidget(chkExcludeDischargedPatients);
    GeneralLayout->addWidget(details);
    GeneralLayout->addStretch();
}

QList<QCheckBox *> TKalmoraWaitingListReportForm::WeekDayBoxes() const
{
    return {chkSunday, chkMonday, chkTuesday, chkWednesday, chkThursday, chkFriday, chkSaturday};
}

void TKalmoraWaitingListReportForm::SelectAllDays()
{
    // Boxes that are already checked send no signal, so their bits are not added twice. The others
    // update FDayOfWeeks through their handlers.
    for (QCheckBox *box : WeekDayBoxes())
        box->setChecked(true);
    UpdatePrintStyle();
}

void TKalmoraWaitingListReportForm::ReverseDays()
{
    // Every bit flips, so a sum s becomes 127 - s: Monday and Friday, 34, turn into the other five
    // days, 93.
    for (QCheckBox *box : WeekDayBoxes())
        box->setChecked(!box->isChecked());
    UpdatePrintStyle();
}

void TKalmoraWaitingListReportForm::ClearAllDays()
{
    // The handlers bring the sum back to 0, which turns printing off in UpdatePrintStyle.
    for (QCheckBox *box : WeekDayBoxes())
        box->setChecked(false);
    UpdatePrintStyle();
}

void TKalmoraWaitingListReportForm::DialogShow()
{
    // Clearing and refilling the location list would otherwise run UpdatePrintStyle on half-filled
    // lists. The direct call at the end is not affected by the blocker and refreshes the state
    // once everything is in place.
    const QSignalBlocker block(cbxLocation);
    for (QComboBox *c : {cbxClientRange, cbxWaitingListType, cbxTimeOfDay, cbxProvider, cbxLocation})
        c->clear();
    FillOptionList(cbxClientRange, QStringList{QStringLiteral("Non-Expired Clients=1"), QStringLiteral("Expired Clients=2")});
    AddItemAllToOptionList(cbxClientRange, QStringLiteral("Any Status"), true);
    // The "Any Status" item sits at position 0, so 1 selects "Non-Expired Clients". This has to
    // come after the item is added, or 1 would mean the expired ones.
    cbxClientRange->setCurrentIndex(1);
    FillOptionList(cbxWaitingListType, CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"),
                                                {QStringLiteral("WAITINGLIST_TYPE"), -1}));
    AddItemAllToOptionList(cbxWaitingListType, QStringLiteral("All Waiting List Types"), true);
    FillOptionList(cbxTimeOfDay, TKalmoraWaitingListDetailModuleForm::DayTimeList());
    AddItemAllToOptionList(cbxTimeOfDay, QStringLiteral("Any Time"), true);
    TKalmoraUser *user = LoginUser();
    // A provider who may see only his own reports sees only himself.
    if (user && user->ViewType() == QLatin1String("S") && user->SelfReports() && user->ProviderID() > 0) {
        // The lookup gets the user's own ID here and -1 in the other branch. No "all" item is
        // added, so the locked list offers no way to report on all providers.
        FillOptionList(cbxProvider, CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Providers"), {user->ID()}));
        cbxProvider->setCurrentIndex(0);
        cbxProvider->setEnabled(false);
    } else {
        FillOptionList(cbxProvider, CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Providers"), {-1}));
        AddItemAllToOptionList(cbxProvider, QStringLiteral("All Providers"), true);
    }
    FillOptionList(cbxLocation, CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("UserLocations"),
                                         {ReportID, user ? user->ID() : -1}));
    const bool all = UserSettings() && UserSettings()->ReportDefaultToAllLocation();
    AddItemAllToOptionList(cbxLocation, QStringLiteral("All Locations"), all);
    if (!all) {
        // The search runs after the "all" item was added, so the position found can be used as it
        // is; FillLocations in KalmoraClassicOptions searches earlier and has to add one. If the
        // login location is not listed, the first real location at 1 is chosen, or the "all" item
        // at 0 when it stands alone.
        const int at = user ? cbxLocation->findData(user->LoginLocationID()) : -1;
        cbxLocation->setCurrentIndex(at >= 0 ? at : std::min(1, cbxLocation->count() - 1));
    }
    UpdatePrintStyle();
}

void TKalmoraWaitingListReportForm::UpdatePrintStyle()
{
    const TKalmoraUser *user = LoginUser();
    // cbxLocation is still null while the constructor builds the weekday boxes, so a call that
    // early asks about -1, the value that stands for all locations.
    SetPrintEnabled(FDayOfWeeks >= 1 && user &&
                    KalmoraGrantedForReport(user, ReportID, KALMORA_PERMISSION_ACCESS, cbxLocation ? OptionValue(cbxLocation) : -1));
    TKalmoraReportDialog::UpdatePrintStyle();
}

bool TKalmoraWaitingListReportForm::PrepareData(int AMode)
{
    // Gives the "all" text without the prefix for -1, else the prefix and the chosen text, such as
    // "All Providers" or "Provider: " followed by the name.
    const auto chosen = [](const QComboBox *ACombo, const QString &AAll, const QString &APrefix) {
        return OptionValue(ACombo) == -1 ? AAll : APrefix + ACombo->currentText();
    };
    const int range = OptionValue(cbxClientRange);
    AddParam(QStringLiteral("ExcludeDischargedPatients"), rptBoolean, chkExcludeDischargedPatients->isChecked());
    // This text keeps its prefix for -1 as well, "Client Wait Status: Any Status", which is why it
    // does not go through chosen.
    AddParam(QStringLiteral("ClientRangeDesc"), rptString,
             QStringLiteral("Client Wait Status: ") +
                 (range == -1 ? QStringLiteral("Any Status") : cbxClientRange->currentText()));
    AddParam(QStringLiteral("WaitingListTypeDesc"), rptString,
             chosen(cbxWaitingListType, QStringLiteral("All Waiting List Types"), QStringLiteral("Waiting List Type: ")));
    AddParam(QStringLiteral("ProviderDesc"), rptString,
             chosen(cbxProvider, QStringLiteral("All Providers"), QStringLiteral("Provider: ")));
    AddParam(QStringLiteral("ServiceLocationDesc"), rptString,
             chosen(cbxLocation, QStringLiteral("All Locations"), QStringLiteral("Location: ")));
    // Names and values are two parallel lists matched by position, nine in each, so a filter must
    // be added or moved in both. The discharge option goes to the query through BoolToYN, while
    // the report parameter above takes the plain boolean.
    TDataSet *query = CreateQuery(
        QLatin1String(KalmoraServiceNames::Report), QStringLiteral("WaitingList"),
        {QStringLiteral("DayOfWeeks"), QStringLiteral("ExcludeDischargedPatients"), QStringLiteral("ClientRange"),
         QStringLiteral("WaitingListTypeID"), QStringLiteral("TimeOfDay"), QStringLiteral("ProviderID"),
         QStringLiteral("LocationID"), QStringLiteral("ActionID"), QStringLiteral("UserID")},
        {FDayOfWeeks, BoolToYN(chkExcludeDischargedPatients->isChecked()), range,
         OptionValue(cbxWaitingListType), OptionValue(cbxTimeOfDay), OptionValue(cbxProvider), OptionValue(cbxLocation),
         ReportID, LoginUser() ? LoginUser()->ID() : -1});
    AddDataSet(QStringLiteral("WaitingList"), query);
    // The base runs last, when the parameters and the data set have already been added.
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraWaitingListReportLocal {
// Nothing refers to this object by name. Its constructor runs during static initialization, so
// removing it as unused would also remove that work.
const TKalmoraModuleRegistrar<TKalmoraWaitingListReportModule> Registrar;
} // namespace KalmoraWaitingListReportLocal
