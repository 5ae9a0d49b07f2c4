/*
 * Lets the user pick weekdays, a provider, a service location and a group code, then asks the
 * report service for the matching group listing. Each weekday box feeds one bit of FDayOfWeeks
 * through ToggleDay, and that mask both enables printing and goes to the server. DialogShow fills
 * the combos and must run before the choices mean anything; UpdatePrintStyle then rechecks the day
 * mask and the user's right to the chosen location after each change. PrepareData turns the same
 * choices into header texts and query parameters and leaves the rest to the base dialog.
 */
#include "Classic/KalmoraGroupCodesReport.h"

#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Variants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QMenu>
#include <QVBoxLayout>
#include "Kit/KalmoraReportRights.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

namespace KalmoraGroupCodesReportLocal {

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
constexpr int ReportModule = KalmoraScreens::GroupCodesListingReport;

} // namespace KalmoraGroupCodesReportLocal

TKalmoraGroupCodesReportForm::TKalmoraGroupCodesReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraGroupCodesReportForm"));
    setWindowTitle(QStringLiteral("Group Codes Listing Report"));
    SetModuleID(KalmoraGroupCodesReportLocal::ReportModule);
    FDayOfWeeks = 0;

    gbxDays = new QGroupBox(QStringLiteral("Report Date Range "), tabGeneral);
    gbxDays->setObjectName(QStringLiteral("gbxDays"));
    auto *days = new QGridLayout(gbxDays);
    const char *const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 7; ++i) {
        auto *box = new QCheckBox(QLatin1Char(' ') + QString::fromLatin1(names[i]), gbxDays);
        box->setObjectName(QStringLiteral("chk") + QString::fromLatin1(names[i]));
        // The position in the list gives the bit: Sunday is 1 << 0 = 1, Tuesday 1 << 2 = 4,
        // Saturday 1 << 6 = 64. Reordering the names would change what the server receives.
        const int bit = 1 << i;
        // The bit is captured by value because the loop variable is gone by the time the box is
        // toggled.
        connect(box, &QCheckBox::toggled, this, [this, bit](bool AChecked) { ToggleDay(bit, AChecked); });
        // Four boxes to a row: Sunday to Wednesday fill row 0, and Thursday (4 / 4 = 1, 4 % 4 = 0)
        // starts row 1.
        days->addWidget(box, i / 4, i % 4);
        chkDays << box;
    }
    // The named pointers are aliases of the list entries, not further boxes.
    chkSunday = chkDays[0];
    chkMonday = chkDays[1];
    chkTuesday = chkDays[2];
    chkWednesday = chkDays[3];
    chkThursday = chkDays[4];
    chkFriday = chkDays[5];
    chkSaturday = chkDays[6];
    popDays = new QMenu(gbxDays);
    QAction *all = popDays->addAction(QStringLiteral("Select All"), this, [this] { miSelectAllClick(); });
    all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // Live while the menu is closed: Ctrl+A on any weekday box.
    all->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut works through the widgets that hold its action, so the group box needs the action
    // as well as the menu.
    gbxDays->addAction(all);
    popDays->addAction(QStringLiteral("Reverse Selection"), this, [this] { miReverseSelectionClick(); });
    popDays->addSeparator();
    popDays->addAction(QStringLiteral("Clear All"), this, [this] { miClearAllClick(); });
    gbxDays->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gbxDays, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { popDays->popup(gbxDays->mapToGlobal(APos)); });
    GeneralLayout->addWidget(gbxDays);

    auto *options = new QGroupBox(QStringLiteral("Show Options "), tabGeneral);
    options->setObjectName(QStringLiteral("gbxShowOptions"));
    auto *form = new QFormLayout(options);
    const auto combo = [&](const char *AName) {
        auto *c = new QComboBox(options);
        c->setObjectName(QString::fromLatin1(AName));
        // Connected before the combo is filled, so filling it in DialogShow also triggers
        // UpdatePrintStyle.
        connect(c, &QComboBox::currentIndexChanged, this, [this] { UpdatePrintStyle(); });
        return c;
    };
    cbxProvider = combo("cbxProvider");
    cbxLocation = combo("cbxLocation");
    cbxGroupCode = combo("cbxGroupCode");
    form->addRow(QStringLiteral("  Provider"), cbxProvider);
    form->addRow(QStringLiteral("  Service Location"), cbxLocation);
    form->addRow(QStringLiteral("  Group Code"), cbxGroupCode);
    GeneralLayout->addWidget(options);

    auto *details = new QGroupBox(QStringLiteral("Details "), tabGeneral);
    details->setObjectName(QStringLiteral("gbxDetails"));
    auto *detailsLayout = new QVBoxLayout(details);
    chkShowGroupClients = new QCheckBox(QStringLiteral(" Show client/non-client members in groups"), details);
    chkShowGroupClients->setObjectName(QStringLiteral("chkShowGroupClients"));
    chkShowGroupClients->setChecked(true);
    detailsLayout->addWidget(chkShowGroupClients);
    GeneralLayout->addWidget(details);
    GeneralLayout->addStretch();
}

// Sets or clears one bit and leaves the others alone: with Sunday and Tuesday ticked the mask is
// 5, and unticking Tuesday gives 5 & ~4 = 1.
void TKalmoraGroupCodesReportForm::ToggleDay(int ABit, bool AChecked)
{
    if (AChecked)
        FDayOfWeeks |= ABit;
    else
        FDayOfWeeks &= ~ABit;
    UpdatePrintStyle();
}

void TKalmoraGroupCodesReportForm::miSelectAllClick()
{
    // A box emits toggled only when its state changes, and ToggleDay then updates the mask, so
    // this method never writes FDayOfWeeks itself.
    for (QCheckBox *box : std::as_const(chkDays))
        box->setChecked(true);
    UpdatePrintStyle();
}

void TKalmoraGroupCodesReportForm::miReverseSelectionClick()
{
    // Each box flips its own bit, so Sunday and Monday (3) become the other five days (124).
    for (QCheckBox *box : std::as_const(chkDays))
        box->setChecked(!box->isChecked());
    UpdatePrintStyle();
}

void TKalmoraGroupCodesReportForm::miClearAllClick()
{
    for (QCheckBox *box : std::as_const(chkDays))
        box->setChecked(false);
    UpdatePrintStyle();
}

void TKalmoraGroupCodesReportForm::DialogShow()
{
    using namespace KalmoraGroupCodesReportLocal;
    TKalmoraUser *user = LoginUser();
    FillOptionList(cbxGroupCode, CallFunc(Lookup, QStringLiteral("GroupNames"), {}));
    AddItemAllToOptionList(cbxGroupCode, QStringLiteral("All Group Codes"), true);
    if (user && user->ViewType() == QLatin1String("S") && user->SelfReports() && user->ProviderID() > 0) {
        // A self-reporting provider lists his own groups only.
        QWidget *active = focusWidget();
        FillOptionList(cbxProvider, CallFunc(Lookup, QStringLiteral("Providers"), {user->ID()}));
        // If the provider is not in the list, findData gives -1 and the first row is taken
        // instead.
        const int own = cbxProvider->findData(user->ProviderID());
        cbxProvider->setCurrentIndex(own >= 0 ? own : 0);
        // Disabling a focused widget makes Qt move the focus on, which is why the focus holder was
        // noted first and is restored below.
        cbxProvider->setEnabled(false);
        if (active)
            active->setFocus();
    } else {
        FillOptionList(cbxProvider, CallFunc(Lookup, QStringLiteral("Providers"), {-1}));
        AddItemAllToOptionList(cbxProvider, QStringLiteral("All Providers"), true);
    }
    FillOptionList(cbxLocation, CallFunc(Lookup, QStringLiteral("UserLocations"), {ReportModule, user ? user->ID() : 0}));
    const bool toAll = user && user->Settings() && user->Settings()->ReportDefaultToAllLocation();
    // The row is looked up before the "All Locations" entry goes in on top, hence the + 1 below:
    // row 2 becomes row 3. A login location that is not listed falls back to row 1, the first real
    // location.
    const int login = user ? cbxLocation->findData(user->LoginLocationID()) : -1;
    AddItemAllToOptionList(cbxLocation, QStringLiteral("All Locations"), toAll);
    // With a count of 1 there is just the "All" row and nothing else to select.
    if (!toAll && cbxLocation->count() > 1)
        cbxLocation->setCurrentIndex(login >= 0 ? login + 1 : 1);
    UpdatePrintStyle();
}

void TKalmoraGroupCodesReportForm::UpdatePrintStyle()
{
    TKalmoraUser *user = LoginUser();
    // Printing needs at least one ticked day, a logged-in user and the access right for the
    // location now selected.
    SetPrintEnabled(FDayOfWeeks >= 1 && user &&
                    KalmoraGrantedForReport(user, KalmoraGroupCodesReportLocal::ReportModule, KALMORA_PERMISSION_ACCESS,
                                  OptionValue(cbxLocation)));
    TKalmoraReportDialog::UpdatePrintStyle();
}

bool TKalmoraGroupCodesReportForm::PrepareData(int AMode)
{
    const QString members = BoolToYN(chkShowGroupClients->isChecked());
    AddParam(QStringLiteral("ShowGroupClients"), rptString, members);
    // The value -1 marks the "All" row, whose text is turned into a header description; other rows
    // get the prefix, such as "Provider: " and the name.
    const auto description = [this](QComboBox *ACombo, const QString &APrefix) {
        return OptionValue(ACombo) == -1 ? GetItemAllDescription(ACombo->currentText())
                                         : APrefix + ACombo->currentText();
    };
    AddParam(QStringLiteral("GroupCodeDesc"), rptString,
             OptionValue(cbxGroupCode) == -1 ? QStringLiteral("All Group Codes")
                                             : QStringLiteral("Group Code: ") + cbxGroupCode->currentText());
    AddParam(QStringLiteral("ProviderDesc"), rptString, description(cbxProvider, QStringLiteral("Provider: ")));
    AddParam(QStringLiteral("ServiceLocationDesc"), rptString,
             description(cbxLocation, QStringLiteral("Service Location: ")));
    TKalmoraUser *user = LoginUser();
    // A combo without a numeric choice filters nothing.
    const auto key = [](QComboBox *ACombo) {
        // An empty combo has no current data, so the conversion fails and 0 is sent.
        bool ok = false;
        const int value = ACombo->currentData().toInt(&ok);
        return ok ? value : 0;
    };
    // Names and values are matched by position, seven of each, so a parameter added to one list
    // needs its value at the same place in the other.
    AddDataSet(QStringLiteral("GroupCodes"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("GroupCodesListing"),
                           {QStringLiteral("DayOfWeeks"), QStringLiteral("ShowGroupClients"),
                            QStringLiteral("GroupCodeID"), QStringLiteral("ProviderID"), QStringLiteral("LocationID"),
                            QStringLiteral("ActionID"), QStringLiteral("UserID")},
                           {FDayOfWeeks, members, OptionValue(cbxGroupCode), key(cbxProvider), key(cbxLocation),
                            KalmoraGroupCodesReportLocal::ReportModule, user ? user->ID() : 0}));
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraGroupCodesReportLocal {
// Constructing this static object registers the module at program start; no other code here refers
// to it.
const TKalmoraModuleRegistrar<TKalmoraGroupCodesReportModule> Registrar;
} // namespace KalmoraGroupCodesReportLocal
