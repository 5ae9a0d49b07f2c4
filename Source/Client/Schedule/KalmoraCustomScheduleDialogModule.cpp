/*
 * Builds the scheduler's settings dialog from tables of switches and colours and binds the
 * controls to two settings rows, one for the practice and one for the logged-in user. Timesheet
 * exceptions and colour schemes are lists in grids of their own, with shared code for adding,
 * flagging and marking rows as deleted. The constructor creates sources, then controls, then
 * handlers, in an order the later steps depend on. View initialization fills the lists and opens
 * the settings and exceptions, while the colour schemes wait until their page is opened.
 */
#include "KalmoraCustomScheduleDialogModule.h"

#include "Colors.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Shell/KalmoraFormText.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QColorDialog>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>

namespace KalmoraCustomScheduleDialogModuleLocal {

// The names the data sets are added under. GlobalSet and ColorSet are also used to find their data
// set again, in ChangeDefaultColor and LoadColorSchemes.
const QString GlobalSet = QStringLiteral("Schedule.GlobalSetting");
const QString UserSet = QStringLiteral("Schedule.UserSetting");
const QString ExceptionSet = QStringLiteral("Schedule.TimeSheetExceptions");
const QString ColorSet = QStringLiteral("Schedule.ColorSchemes");

// One check box of an options page. AddSwitches turns a table of these into controls, so a new
// switch needs a table row and a field in the data set, but no further code here.
struct TSwitch
{
    const char *Caption;
    const char *Field;
    // True binds the box to the practice's row, so a change applies to everyone; false binds it to
    // the row of the logged-in user.
    bool Global;
};

// The boxes appear in table order. A field may occur once over all the tables, because Switches is
// keyed by field and a second entry would replace the first.
const TSwitch EntrySwitches[] = {
    {"Warning when booking for non-managing provider on adding appointments", "APPOINTMENT_INCIDENTPROVIDER", true},
    {"Client listing on scheduler to show from all locations", "SCHEDULE_SHOWALLCLIENT", false},
    {"Include discharged clients in drop-down lists", "SCHEDULE_INCLUDEDISCHARGECLIENT", false},
    {"Do not check conflicts at other locations", "SCHEDULE_NOTCHECKOTHERCONFLICTS", true},
    {"Need confirmation when moving an appointment", "SCHEDULE_CONFIRM_WHENMOVINGAPPT", false},
    {"Check waiting list when an appointment being deleted/cancelled/moved", "TRIGGER_WAITINGLIST", false},
    {"Waiting List is Provider Type based", "WAITINGLIST_PROVIDERTYPE_BASED", true},
    {"Allow appointments to be booked before or after schedule start/stop time", "SCHEDULE_BOOK_UNAVAILABLETIMES", true},
    {"Force contact log when appointments are cancelled, rebooked or no show", "FORCE_CONTACTLOG", true},
};

// Practice and user switches are mixed on one page: APPOINTMENT_AUTOCHANGESTATUS goes to the
// practice's row, SCHEDULE_SHOW_CANCEL_ON_SCREEN to the user's. The Global value decides this, not
// the position.
const TSwitch CellSwitches[] = {
    {"Show Cancellations on screen", "SCHEDULE_SHOW_CANCEL_ON_SCREEN", false},
    {"Automatically change appointment status with elapsed time", "APPOINTMENT_AUTOCHANGESTATUS", true},
    {"Show treatment entered based on date only", "SCHEDULE_TREATMENT_DATEONLY", true},
    {"Fee type colour to override Incident colour", "SCHEDULE_USE_FEETYPECOLOR", true},
    {"Do not send all future appointments when emailing reminders from an appointment cell",
     "SCHEDULE_EMAILSINGLEAPPOINTMENT", false},
    {"Show email flags when appointments are emailed", "SCHEDULE_SETEMAILFLAGS", false},
    {"Allow emails being sent for rooms and/or equipment", "EMAIL_APPT_FOR_ROOM_EQP", true},
    {"Prompt for comment when an appointment is cancelled/rebooked/held", "COMMENT_FOR_CANCELLED_APPT", true},
    {"Prompt for comment when an appointment is no show", "COMMENT_FOR_NOSHOW", true},
    {"Show progress note/document icon based on date only", "SCHEDULE_PNOTE_BASEONDATEONLY", true},
    {"Show treatment location", "SCHEDULE_SHOW_TREATMENTLOCATION", false},
    {"Default Setting for Blocks: Do not count as available time", "DONOT_COUNT_AS_AVAILABLE", false},
    {"Indicate current time on the scheduler", "SCHEDULER_SHOW_CURRENTTIME", false},
    {"Show Ziraz Avuvev icon on scheduler", "SCHEDULE_SHOW_WIREDCLIENT", false},
};

// The page for these is built in any case, but it is listed and can be reached only while
// TimesheetsOn is true.
const TSwitch TimesheetSwitches[] = {
    {"Do not allow scheduler changes for timesheet-entered days", "SCHEDULE_NOTCHANGETIMESHEETAPPT", true},
    {"Can not initiate a new timesheet while one remains unfinalized", "TIMESHEET_NONEWIFUNLOCKEXISTS", true},
    {"Only show current incident in drop-downs", "TS_ONLYSHOWCURRENTINCIDENT", true},
    {"Post only one charge per group per day", "SCHEDULE_GROUPCHARGE_ONEPERDAY", true},
};

// Cancellations on reports are a setting apart from SCHEDULE_SHOW_CANCEL_ON_SCREEN in the cell
// table; neither follows the other.
const TSwitch ReportSwitches[] = {
    {"Show Cancellations on reports", "SCHEDULE_SHOW_CANCEL_ON_REPORT", false},
    {"Show next Physician & Evaluation dates on reports", "SCHEDULE_SHOW_DATES_ON_REPORT", false},
};

const TSwitch MiscellaneousSwitches[] = {
    {"Show only one day at a time", "SCHEDULE_ONEDAY_AT_A_TIME", false},
    {"Auto set check-in time when appointment status is changed to arrived.", "AUTO_CHECKINTIME_WHEN_ARRIVED", true},
    {"Enable Groups function.", "GROUP_ENABLED", true},
    {"Default to all operating hours for the FIND APPOINTMENTS screen", "SCHEDULE_DEFAULTTOALLHOURS", false},
    {"Auto zoom", "SCHEDULE_AUTOZOOM", false},
};

struct TDefaultColor
{
    const char *Caption;
    const char *Field;
};

// These are fields of the practice's settings row. Each gets a swatch and a button on the colour
// page, found again by field name.
const TDefaultColor DefaultColors[] = {
    {"Default Appointment Color", "SCHEDULE_APPOINTMENT_COLOR"},
    {"Default Block-out time Color", "SCHEDULE_BLOCKING_COLOR"},
    {"Default Unavailable time Color", "SCHEDULE_UNAVAILABLE_COLOR"},
    {"Default Group Color", "SCHEDULE_GROUP_COLOR"},
};

// Missing resources or settings count as timesheets being off. Categories and SelectCategory both
// ask this function and have to get the same answer, or list rows and pages no longer match.
bool TimesheetsOn()
{
    return KalmoraCustomResources && KalmoraCustomResources->GlobalSettings() &&
           KalmoraCustomResources->GlobalSettings()->TimeSheetEnabled();
}

} // namespace KalmoraCustomScheduleDialogModuleLocal

// The two selection lists are created in the initializer list because the builders called from the
// body pass their raw pointers to the row flags.
TKalmoraCustomScheduleDialogModuleForm::TKalmoraCustomScheduleDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraSettingsDialogModuleForm(AOwner, AParent), FColorSelections(std::make_unique<TStringList>()),
      FExceptionSelections(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("KalmoraCustomScheduleDialogModuleForm"));
    setWindowTitle(QStringLiteral("Customize Scheduler"));
    // The sources come before the builders, which bind controls to them; they hold no data until
    // the view is initialized.
    dsGlobalSettings = new TKDataSource(this);
    dsGlobalSettings->setObjectName(QStringLiteral("dsGlobalSettings"));
    dsUserSettings = new TKDataSource(this);
    dsUserSettings->setObjectName(QStringLiteral("dsUserSettings"));
    dsTimesheetException = new TDataSource(this);
    dsTimesheetException->setObjectName(QStringLiteral("dsTimesheetException"));
    dsColorSchemes = new TDataSource(this);
    dsColorSchemes->setObjectName(QStringLiteral("dsColorSchemes"));

    // A second name for the inherited page control, not another control.
    pgcCustomScheduler = pgcPages;
    pgcCustomScheduler->setObjectName(QStringLiteral("pgcCustomScheduler"));
    tshGeneral = pgcPages->AddPage(true);
    tshGeneral->setObjectName(QStringLiteral("tshGeneral"));
    tshGeneral->SetCaption(QStringLiteral("General"));
    tshColorSchemes = pgcPages->AddPage(false);
    tshColorSchemes->setObjectName(QStringLiteral("tshColorSchemes"));
    tshColorSchemes->SetCaption(QStringLiteral("Color Schemes"));
    // General goes first: BuildColorSchemes ends in SetUpSettingGrids, which also uses the
    // exception grid and its actions, and those are made by BuildGeneral.
    BuildGeneral();
    BuildColorSchemes();
    // Attached after both builders because it uses ColorFlags and ExceptionFlags, which do not
    // exist before them. Flags are dropped at each page change, so a delete cannot hit rows that
    // were flagged on an earlier visit.
    pgcPages->OnChange = [this](QObject *) {
        ColorFlags->Clear();
        ExceptionFlags->Clear();
        if (pgcPages->ActivePage() == tshColorSchemes)
            LoadColorSchemes();
    };
    resize(860, 660);
}

// The flags are members and are destroyed before the inherited widgets are. A page change raised
// while the page control is being torn down would otherwise reach flags that are already gone.
TKalmoraCustomScheduleDialogModuleForm::~TKalmoraCustomScheduleDialogModuleForm()
{
    pgcPages->OnChange = nullptr;
}

// The order here is the order of pages in SelectCategory; a category added in one place must be
// added at the same position in the other.
QStringList TKalmoraCustomScheduleDialogModuleForm::Categories() const
{
    QStringList result{QStringLiteral("Appointment Entry"), QStringLiteral("Appointment Cell")};
    if (KalmoraCustomScheduleDialogModuleLocal::TimesheetsOn())
        result << QStringLiteral("Timesheet");
    result << QStringLiteral("Reporting") << QStringLiteral("Miscellaneous");
    return result;
}

// Rebuilds the page list in the order of Categories and takes the entry at the row. With
// timesheets on, row 2 is the timesheet page; with them off, row 2 is the report page and the
// timesheet page cannot be reached.
void TKalmoraCustomScheduleDialogModuleForm::SelectCategory(int AIndex)
{
    QList<QWidget *> pages{tsEntry, tsCell};
    if (KalmoraCustomScheduleDialogModuleLocal::TimesheetsOn())
        pages << tsTimesheet;
    pages << tsReport << tsMiscellaneous;
    // The list reports row -1 when nothing is current; the page shown then stays.
    if (AIndex >= 0 && AIndex < pages.size())
        pgcOptions->setCurrentWidget(pages[AIndex]);
}

void TKalmoraCustomScheduleDialogModuleForm::BuildGeneral()
{
    using namespace KalmoraCustomScheduleDialogModuleLocal;
    auto *page = new QVBoxLayout(tshGeneral);
    auto *top = new QHBoxLayout;
    page->addLayout(top);
    BuildFirstDayGroup(top);
    BuildViewGroup(top);

    auto *options = new QHBoxLayout;
    page->addLayout(options, 1);
    lbxCategory = new QListWidget(tshGeneral);
    lbxCategory->setObjectName(QStringLiteral("lbxCategory"));
    lbxCategory->setFixedWidth(190);
    options->addWidget(lbxCategory);
    pgcOptions = new QStackedWidget(tshGeneral);
    pgcOptions->setObjectName(QStringLiteral("pgcOptions"));
    options->addWidget(pgcOptions, 1);

    tsEntry = OptionPage("tsEntry");
    AddSwitches(tsEntry, std::begin(EntrySwitches), std::end(EntrySwitches));
    // Each helper appends to the end of its page's layout, so the position of this call puts the
    // category below the entry switches. The exceptions below work the same way.
    AddContactLogCategory();
    tsCell = OptionPage("tsCell");
    AddSwitches(tsCell, std::begin(CellSwitches), std::end(CellSwitches));
    tsTimesheet = OptionPage("tsTimesheet");
    AddSwitches(tsTimesheet, std::begin(TimesheetSwitches), std::end(TimesheetSwitches));
    BuildTimesheetExceptions();
    tsReport = OptionPage("tsReport");
    AddSwitches(tsReport, std::begin(ReportSwitches), std::end(ReportSwitches));
    tsMiscellaneous = OptionPage("tsMiscellaneous");
    AddSwitches(tsMiscellaneous, std::begin(MiscellaneousSwitches), std::end(MiscellaneousSwitches));
    // The stretch has to come after everything else on a page, as it pushes the content to the
    // top; added earlier it would leave a gap in the middle. The cast relies on OptionPage giving
    // each page a QVBoxLayout.
    for (QWidget *w : {tsEntry, tsCell, tsTimesheet, tsReport, tsMiscellaneous})
        static_cast<QVBoxLayout *>(w->layout())->addStretch(1);

    lbxCategory->addItems(Categories());
    // Connected before the first row is made current, so that setCurrentRow itself brings up the
    // first page.
    connect(lbxCategory, &QListWidget::currentRowChanged, this, [this](int ARow) { SelectCategory(ARow); });
    lbxCategory->setCurrentRow(0);
}

// Makes a captioned combo box bound to one field and returns it without items. The caller fills
// the list, either at once with fixed values or in view initialization with values from the
// server.
TKComboBox *TKalmoraCustomScheduleDialogModuleForm::SettingCombo(QWidget *AParent, QGridLayout *AGrid, int ARow,
                                                                 const char *AName, const QString &ACaption,
                                                                 TKDataSource *ASource, const char *AField)
{
    auto *box = new TKComboBox(AParent);
    box->setObjectName(QString::fromLatin1(AName));
    box->SetDataSource(ASource);
    box->SetFieldName(QString::fromLatin1(AField));
    box->setFixedWidth(220);
    KalmoraAddCaptionedRow(AGrid, ARow, 0, ACaption, box);
    return box;
}

void TKalmoraCustomScheduleDialogModuleForm::BuildFirstDayGroup(QHBoxLayout *ATop)
{
    auto *firstDay = new QGroupBox(QStringLiteral("First day of the week"), tshGeneral);
    auto *firstGrid = new QGridLayout(firstDay);
    cbxFirstDayOfWeek = SettingCombo(firstDay, firstGrid, 0, "cbxFirstDayOfWeek",
                                     QStringLiteral(" The first day of the week"), dsGlobalSettings, "FIRSTDAYOFWEEK");
    // The days are numbered from Sunday as 1 to Saturday as 7, and the field takes the number
    // after the equals sign.
    cbxFirstDayOfWeek->SetItems(QStringList{QStringLiteral("Sunday=1"), QStringLiteral("Monday=2"),
                                            QStringLiteral("Tuesday=3"), QStringLiteral("Wednesday=4"),
                                            QStringLiteral("Thursday=5"), QStringLiteral("Friday=6"),
                                            QStringLiteral("Saturday=7")});
    firstGrid->setRowStretch(1, 1);
    // Replaces the width of 220 that SettingCombo has just set, since day names are short.
    cbxFirstDayOfWeek->setFixedWidth(130);
    ATop->addWidget(firstDay);
}

void TKalmoraCustomScheduleDialogModuleForm::BuildViewGroup(QHBoxLayout *ATop)
{
    auto *view = new QGroupBox(QStringLiteral("View Preferences"), tshGeneral);
    auto *viewGrid = new QGridLayout(view);
    cbxProviderResources = SettingCombo(view, viewGrid, 0, "cbxProviderResources",
                                        QStringLiteral(" Default to provider"), dsUserSettings,
                                        "SCHEDULE_DEFAULTPROVIDERID");
    cbxRoomResources = SettingCombo(view, viewGrid, 1, "cbxRoomResources", QStringLiteral(" Default to room"),
                                    dsUserSettings, "SCHEDULE_DEFAULTROOMID");
    cbxEquipmentResources = SettingCombo(view, viewGrid, 2, "cbxEquipmentResources",
                                         QStringLiteral(" Default to equipment"), dsUserSettings,
                                         "SCHEDULE_DEFAULTEQUIPMENTID");
    cbxAppointmentStatus = SettingCombo(view, viewGrid, 3, "cbxAppointmentStatus",
                                        QStringLiteral(" Auto charge service upon"), dsUserSettings,
                                        "SCHEDULE_CREATETRANSACTION_ON");
    // The field takes AO, CO or AC. The three boxes above get no items here because their lists
    // come from the server.
    cbxAppointmentStatus->SetItems(QStringList{QStringLiteral("Arrival only=AO"), QStringLiteral("Completed only=CO"),
                                               QStringLiteral("either Arrival or Completed=AC")});
    // The box is captured by value, so each handler knows which of the three was changed after the
    // loop has ended.
    for (TKComboBox *box : {cbxProviderResources, cbxRoomResources, cbxEquipmentResources})
        box->OnChange = [this, box](QObject *) { DefaultResourceChosen(box); };
    ATop->addWidget(view, 1);
}

// Adds an empty page to the stack. Its layout is a QVBoxLayout, and AddSwitches,
// AddContactLogCategory, BuildTimesheetExceptions and BuildGeneral cast to that type without
// checking.
QWidget *TKalmoraCustomScheduleDialogModuleForm::OptionPage(const char *AName)
{
    auto *w = new QWidget(pgcOptions);
    w->setObjectName(QString::fromLatin1(AName));
    auto *layout = new QVBoxLayout(w);
    layout->setSpacing(2);
    pgcOptions->addWidget(w);
    return w;
}

// Goes through the table from ABegin up to, not including, AEnd, so a table's std::begin and
// std::end can be passed as they are.
void TKalmoraCustomScheduleDialogModuleForm::AddSwitches(QWidget *APage,
                                                         const KalmoraCustomScheduleDialogModuleLocal::TSwitch *ABegin,
                                                         const KalmoraCustomScheduleDialogModuleLocal::TSwitch *AEnd)
{
    auto *layout = static_cast<QVBoxLayout *>(APage->layout());
    for (const KalmoraCustomScheduleDialogModuleLocal::TSwitch *s = ABegin; s != AEnd; ++s) {
        auto *check = new TKCheckBox(APage);
        const QString field = QString::fromLatin1(s->Field);
        check->setObjectName(QStringLiteral("chk") + field);
        check->SetCaption(QString::fromLatin1(s->Caption));
        check->SetDataSource(s->Global ? dsGlobalSettings : dsUserSettings);
        check->SetFieldName(field);
        KalmoraSizeCheckBox(check);
        layout->addWidget(check);
        // Keeps the box under its field name, so a switch can be reached without a member of its
        // own.
        Switches.insert(field, check);
    }
}

void TKalmoraCustomScheduleDialogModuleForm::AddContactLogCategory()
{
    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(
        QStringLiteral("Default contact log category for cancelled, re-booked or no show appointments:"), tsEntry);
    caption->setWordWrap(true);
    // The long text gets a line of its own above the combo box; with word wrap it can take several
    // rows without widening the page.
    static_cast<QVBoxLayout *>(tsEntry->layout())->addWidget(caption);
    auto *grid = new QGridLayout;
    cbxContactLogCategory = SettingCombo(tsEntry, grid, 0, "cbxContactLogCategory",
                                         QStringLiteral(" Default contact log category"), dsGlobalSettings,
                                         "DEFAULT_CONTACTLOG_CATEGORYID");
    row->addLayout(grid);
    row->addStretch(1);
    static_cast<QVBoxLayout *>(tsEntry->layout())->addLayout(row);
}

void TKalmoraCustomScheduleDialogModuleForm::BuildTimesheetExceptions()
{
    auto *row = new QHBoxLayout;
    edtRoundUpInterval = new TKSpinEdit(tsTimesheet);
    row->addWidget(KalmoraCaptionFor(edtRoundUpInterval, QStringLiteral(" Round up interval for charge posting")));
    edtRoundUpInterval->setObjectName(QStringLiteral("edtRoundUpInterval"));
    // Runs from 5 to 1440 in steps of 5; the lower limit rules out an interval of zero.
    edtRoundUpInterval->SetMin(5);
    edtRoundUpInterval->SetMax(1440);
    edtRoundUpInterval->SetStep(5);
    edtRoundUpInterval->SetDataSource(dsGlobalSettings);
    edtRoundUpInterval->SetFieldName(QStringLiteral("TIMESHEET_ROUNDUP_INTERVAL"));
    row->addWidget(edtRoundUpInterval);
    row->addStretch(1);
    auto *layout = static_cast<QVBoxLayout *>(tsTimesheet->layout());
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Exception:"), tsTimesheet));
    auto *bar = new QToolBar(tsTimesheet);
    bar->setObjectName(QStringLiteral("tbrTimeSheetException"));
    layout->addWidget(bar);
    grdTimeSheetException = new TKDBGrid(tsTimesheet);
    grdTimeSheetException->setObjectName(QStringLiteral("grdTimeSheetException"));
    layout->addWidget(grdTimeSheetException, 1);
    // The grid is created directly, so it is entered in FGrids here; its options and data source
    // follow in SetUpSettingGrids.
    FGrids << grdTimeSheetException;
    // Made before BuildExceptionActions, whose handlers work through it, and before the data
    // columns. That makes the flag column number 0, which the strike-out code and NewRow count on.
    ExceptionFlags = std::make_unique<TKalmoraScheduleRowFlags>(this, grdTimeSheetException,
                                                                FExceptionSelections.get());
    ExceptionFlags->AddColumn("colExceptionFlag");
    for (const auto &[field, caption] : {std::pair{"DURATION", "Duration"}, {"BILL_DURATION", "Bill Duration"}}) {
        auto *column = grdTimeSheetException->AddColumn<TKDBNumberColumn>();
        // The names are given by hand because the fields are in capitals: the columns become
        // colDuration and colBillDuration.
        column->SetName(QStringLiteral("col") +
                        (QLatin1String(field) == QLatin1String("DURATION") ? QStringLiteral("Duration")
                                                                           : QStringLiteral("BillDuration")));
        column->SetFieldName(QString::fromLatin1(field));
        column->Header()->SetCaption(QString::fromLatin1(caption));
        column->SetWidth(110);
    }
    BuildExceptionActions(bar);
}

void TKalmoraCustomScheduleDialogModuleForm::BuildExceptionActions(QToolBar *ABar)
{
    // The rows must stay in the order new, flag, unflag, flag all, unflag all, delete.
    // BuildFlagActions pairs them with its handlers by position, not by name.
    BuildFlagActions(new TCustomActionList(this), ABar, grdTimeSheetException, ExceptionFlags,
                     {{&actNewException, "actNewException", "New exception", "New timesheet exception"},
                      {&actSelectException, "actSelectException", "Flag current exception", "Select current exception"},
                      {&actDeselectException, "actDeselectException", "Unflag current exception",
                       "Unflag current exception"},
                      {&actSelectAllExceptions, "actSelectAllExceptions", "Flag all exceptions",
                       "Select all exceptions"},
                      {&actDeselectAllExceptions, "actDeselectAllExceptions", "Deselect all exceptions",
                       "Deselect all exceptions"},
                      {&actDeleteException, "actDeleteException", "Delete selected exception(s)",
                       "Delete selected exception(s)"}});
}

// A grid's tool bar: new row, flag and unflag the current row or all rows,
// delete the flagged rows (ARows in that order).
void TKalmoraCustomScheduleDialogModuleForm::BuildFlagActions(TCustomActionList *AList, QToolBar *ABar,
                                                              TKDBGrid *AGrid,
                                                              std::unique_ptr<TKalmoraScheduleRowFlags> &AFlags,
                                                              const TFlagAction (&ARows)[6])
{
    // The handlers keep the address of the owning pointer and look through it at each run, so they
    // work on the flags object it holds at that moment.
    std::unique_ptr<TKalmoraScheduleRowFlags> *flags = &AFlags;
    // In Flag the first argument sets or removes the flag and the second widens it from the
    // current row to all rows, in step with the captions the callers pass.
    const std::function<void()> runs[6] = {
        [this, AGrid] { NewRow(AGrid); },
        [flags] { (*flags)->Flag(true, false); },
        [flags] { (*flags)->Flag(false, false); },
        [flags] { (*flags)->Flag(true, true); },
        [flags] { (*flags)->Flag(false, true); },
        [this, AGrid, flags] { ToggleDeleted(AGrid, **flags); },
    };
    for (int i = 0; i < 6; ++i) {
        // A reference to the form's own action member, so the assignment below fills members such
        // as actNewColor. SetUpSettingGrids compares against those members later.
        TCustomAction *&action = *ARows[i].Action;
        action = AList->Add(QString::fromLatin1(ARows[i].Name), QString::fromLatin1(ARows[i].Caption));
        action->SetHint(QString::fromLatin1(ARows[i].Hint));
        ABar->addAction(action);
        // The function is copied into the handler because the array ends with this call.
        action->OnExecute = [run = runs[i]](TCustomAction *) { run(); };
    }
}

// The bar is placed above the grid at once but filled after it, because its actions need the grid
// and ColorFlags. The set-up of both grids comes last, when all twelve actions exist.
void TKalmoraCustomScheduleDialogModuleForm::BuildColorSchemes()
{
    auto *page = new QVBoxLayout(tshColorSchemes);
    BuildDefaultColors(page);
    auto *bar = new QToolBar(tshColorSchemes);
    bar->setObjectName(QStringLiteral("tbrColorSchemes"));
    page->addWidget(bar);
    BuildColorGrid(page);
    BuildColorActions(bar);
    SetUpSettingGrids();
}

void TKalmoraCustomScheduleDialogModuleForm::BuildDefaultColors(QVBoxLayout *APage)
{
    using namespace KalmoraCustomScheduleDialogModuleLocal;
    auto *defaults = new QGridLayout;
    APage->addLayout(defaults);
    int row = 0;
    for (const TDefaultColor &c : DefaultColors) {
        const QString field = QString::fromLatin1(c.Field);
        auto *swatch = new QFrame(tshColorSchemes);
        swatch->setObjectName(QStringLiteral("shp") + field);
        swatch->setFrameShape(QFrame::Box);
        swatch->setFixedSize(60, 20);
        // Without this the frame would not paint its Window colour, which is what UpdateSwatch
        // changes to show the setting.
        swatch->setAutoFillBackground(true);
        auto *button = new QPushButton(QStringLiteral("Change Color..."), tshColorSchemes);
        button->setObjectName(QStringLiteral("btn") + field);
        // The field name is captured by value, as the loop's variable is gone when the button is
        // clicked.
        connect(button, &QPushButton::clicked, this, [this, field] { ChangeDefaultColor(field); });
        KalmoraAddCaptionedRow(defaults, row, 0, QString::fromLatin1(c.Caption), swatch);
        defaults->addWidget(button, row, 2);
        Swatches.insert(field, swatch);
        ColorButtons.insert(field, button);
        ++row;
    }
    defaults->setColumnStretch(3, 1);
}

void TKalmoraCustomScheduleDialogModuleForm::BuildColorGrid(QVBoxLayout *APage)
{
    grdColorSchemes = new TKDBGrid(tshColorSchemes);
    grdColorSchemes->setObjectName(QStringLiteral("grdColorSchemes"));
    APage->addWidget(grdColorSchemes, 1);
    FGrids << grdColorSchemes;
    // As with the exceptions, the flag column goes in first to become column 0, and the object
    // must exist before BuildColorActions.
    ColorFlags = std::make_unique<TKalmoraScheduleRowFlags>(this, grdColorSchemes, FColorSelections.get());
    ColorFlags->AddColumn("colColorFlag");
    colDescription = grdColorSchemes->AddColumn<TKDBTextColumn>();
    colDescription->SetName(QStringLiteral("colDescription"));
    colDescription->SetFieldName(QStringLiteral("DESCRIPTION"));
    colDescription->Header()->SetCaption(QStringLiteral("Description"));
    colDescription->SetMaxLength(128);
    colDescription->SetWidth(260);
    colColor = grdColorSchemes->AddColumn<TKDBColorColumn>();
    colColor->SetName(QStringLiteral("colColor"));
    colColor->SetFieldName(QStringLiteral("COLOR"));
    colColor->Header()->SetCaption(QStringLiteral("Color"));
    colColor->SetWidth(120);
    // Changes the current row's colour directly in the data set. It gives up without a message
    // when there is no row or the user may not edit, and a cancelled colour dialog leaves the row
    // untouched because Edit is called only afterwards.
    colColor->OnButtonClick = [this](QObject *, const QString &) {
        TDataSet *rows = dsColorSchemes->DataSet();
        if (!rows || rows->IsEmpty() || !Granted(KalmoraScreens::CustomizeScheduleSettings, KALMORA_PERMISSION_EDIT))
            return;
        QColor color = ColorToQColor(TColor(rows->FieldByName(QStringLiteral("COLOR"))->AsInteger()));
        if (!PickColor(color, true))
            return;
        rows->Edit();
        // The colour is resolved to plain RGB before it is stored, as ChangeDefaultColor does for
        // the defaults.
        rows->FieldByName(QStringLiteral("COLOR"))->SetAsInteger(int(ColorToRGB(QColorToColor(color))));
        rows->Post();
    };
}

void TKalmoraCustomScheduleDialogModuleForm::BuildColorActions(QToolBar *ABar)
{
    actColors = new TCustomActionList(this);
    BuildFlagActions(actColors, ABar, grdColorSchemes, ColorFlags,
                     {{&actNewColor, "actNewColor", "New appointment color", "New appointment color"},
                      {&actSelectCurrentColor, "actSelectCurrentColor", "Flag current appointment color",
                       "Select current appointment color"},
                      {&actDeselectCurrentColor, "actDeselectCurrentColor", "Unflag current appointment color",
                       "Unflag current appointment color"},
                      {&actSelectAllColors, "actSelectAllColors", "Flag all appointment colors",
                       "Select all appointment colors"},
                      {&actDeselectAllColors, "actDeselectAllColors", "Deselect all appointment colors",
                       "Deselect all appointment colors"},
                      {&actDeleteColors, "actDeleteColors", "Deleted selected color(s)",
                       "Deleted selected color(s)"}});
}

// Both grids: new rows only through the action, deleted rows struck out; their
// actions follow the rights, the rows and the flags.
void TKalmoraCustomScheduleDialogModuleForm::SetUpSettingGrids()
{
    for (TKDBGrid *grid : {grdColorSchemes, grdTimeSheetException}) {
        // Replaces the whole set of options, so the two grids behave alike whatever they started
        // with.
        grid->SetOptions(TKGridOptions{kgoGrid, kgoHeader, kgoInput, kgoNavigateCell, kgoMultiSelect});
        // Moving past the last row must not add one, because a row needs the ID that NewRow
        // fetches from the server.
        grid->AutoAppendAtEof = false;
        grid->DefaultValues = {QStringLiteral("DELETED=N")};
        grid->OnCellFormatting = [grid](QObject *, int ACol, int ARow, QString &, TColor &, QFont &AFont,
                                        TKCellState) {
            // A filled DELETE_STAMP marks a deleted row, so the line vanishes again once
            // ToggleDeleted clears the stamp. Column 0 holds the flag and is left out.
            if (ACol > 0 && !grid->FieldByName(QStringLiteral("DELETE_STAMP"), ARow).isEmpty())
                AFont.setStrikeOut(true);
        };
        // The grid may not remove rows itself; deleting here means marking the row through
        // ToggleDeleted, which can be undone.
        grid->OnBeforeDeleteRow = [](QObject *, int, bool &Allow) { Allow = false; };
    }
    grdColorSchemes->SetDataSource(dsColorSchemes);
    grdTimeSheetException->SetDataSource(dsTimesheetException);
    // One handler serves both grids and picks the grid by the action's object name:
    // actSelectAllColors contains "Color", actNewException does not. A new action for the colour
    // grid must have "Color" in its name, in this spelling.
    const auto update = [this](TCustomAction *A) {
        const bool colors = A->objectName().contains(QLatin1String("Color"));
        TKDBGrid *grid = colors ? grdColorSchemes : grdTimeSheetException;
        TKalmoraScheduleRowFlags &flags = colors ? *ColorFlags : *ExceptionFlags;
        const bool edit = Granted(KalmoraScreens::CustomizeScheduleSettings, KALMORA_PERMISSION_EDIT);
        const bool any = grid->IsDataSetAvailable() && !grid->IsEmpty();
        // New needs the edit right and an open data set, which may be empty. Delete needs the
        // right and at least one flagged row. Flagging changes no setting, so it just needs rows.
        if (A == actNewColor || A == actNewException)
            A->SetEnabled(edit && grid->IsDataSetAvailable());
        else if (A == actDeleteColors || A == actDeleteException)
            A->SetEnabled(edit && any && flags.Count() > 0);
        else
            A->SetEnabled(any);
    };
    for (TCustomAction *a : {actNewColor, actSelectCurrentColor, actDeselectCurrentColor, actSelectAllColors,
                             actDeselectAllColors, actDeleteColors, actNewException, actSelectException,
                             actDeselectException, actSelectAllExceptions, actDeselectAllExceptions, actDeleteException})
        a->OnUpdate = update;
}

void TKalmoraCustomScheduleDialogModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraCustomScheduleDialogModuleLocal;
    TKalmoraSettingsDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const QString lookup = QLatin1String(KalmoraServiceNames::Lookup);
    // Puts a fixed first item before the server's lines, which are separated by carriage return
    // and line feed. Empty lines are skipped, so an empty answer leaves just the fixed item.
    const auto resources = [this, &lookup](TKComboBox *ABox, const QString &AFirst, const char *AType) {
        QStringList items{AFirst};
        items << VarToStr(CallFunc(lookup, QStringLiteral("ResourcesByType"), {QString::fromLatin1(AType), -1}))
                     .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ABox->SetItems(items);
    };
    // The lists are filled before the settings are opened, so the boxes already have their items
    // when the stored values arrive. The fixed items carry -1, -2 and -3, a different value for
    // each kind of resource.
    resources(cbxProviderResources, QStringLiteral("By Provider=-1"), "P");
    resources(cbxRoomResources, QStringLiteral("By Room=-2"), "R");
    resources(cbxEquipmentResources, QStringLiteral("By Equipment=-3"), "E");
    cbxContactLogCategory->SetItems(
        VarToStr(CallFunc(lookup, QStringLiteral("CommentCategory"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));

    // The steps build on each other: without the practice's settings, the user's settings and the
    // exceptions are not opened either.
    if (!OpenSettings(GlobalSet, QStringLiteral("GLOBAL_SETTING"), dsGlobalSettings))
        return;
    // The swatches are plain frames that no source updates, so they are painted here once the
    // practice's row is open.
    for (const TDefaultColor &c : DefaultColors)
        UpdateSwatch(QString::fromLatin1(c.Field));
    // With nobody logged in, the user settings are asked for under ID 0.
    const int userID = LoginUser() ? LoginUser()->ID() : 0;
    if (!OpenSettings(UserSet, QStringLiteral("USER_SETTING"), dsUserSettings, {QStringLiteral("UserID")}, {userID}))
        return;
    if (TDataSet *ds = OpenQuery(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("TIMESHEET_EXCEPTION"), QStringList(),
                                 QVariantList()))
        AddDataSource(ExceptionSet, dsTimesheetException, ds);
}

// Ignores changes that come from loading and boxes that have just been emptied. If a room is set
// and the user then picks a provider, the provider stays and the room is cleared.
void TKalmoraCustomScheduleDialogModuleForm::DefaultResourceChosen(TKComboBox *AChosen)
{
    // One default resource at most: choosing one empties the other two.
    if (FChoosingResource || IsUpdating() || AChosen->AsValue().isEmpty())
        return;
    // Emptying a box may raise its own change event, which leads back here; the flag ends that
    // second call at once.
    FChoosingResource = true;
    for (TKComboBox *box : {cbxProviderResources, cbxRoomResources, cbxEquipmentResources})
        if (box != AChosen && !box->AsValue().isEmpty())
            box->ChangeValue(QString());
    FChoosingResource = false;
}

// Reads the colour back from the practice's source, so call it after a new value has been posted.
// A field without a swatch is ignored.
void TKalmoraCustomScheduleDialogModuleForm::UpdateSwatch(const QString &AField)
{
    QFrame *swatch = Swatches.value(AField);
    if (!swatch)
        return;
    QPalette palette = swatch->palette();
    // Window is the palette role a self-filling frame paints as its background, so nothing else
    // about the swatch changes.
    palette.setColor(QPalette::Window,
                     ColorToQColor(TColor(VarToInt(dsGlobalSettings->ValueByName(AField)))));
    swatch->setPalette(palette);
}

// Offers AColor as the starting colour and overwrites it only when one is chosen. A cancelled
// dialog yields an invalid colour, which gives false and leaves AColor as it was.
bool TKalmoraCustomScheduleDialogModuleForm::PickColor(QColor &AColor, bool)
{
    const QColor chosen = QColorDialog::getColor(AColor, this);
    if (!chosen.isValid())
        return false;
    AColor = chosen;
    return true;
}

// Does nothing without a settings row. Otherwise it lets the user choose, starting from the stored
// colour, then writes the value and repaints the swatch; a cancelled choice comes out before
// anything is edited.
void TKalmoraCustomScheduleDialogModuleForm::ChangeDefaultColor(const QString &AField)
{
    TDataSet *settings = DataSetByName(KalmoraCustomScheduleDialogModuleLocal::GlobalSet);
    if (!settings || settings->IsEmpty())
        return;
    QColor color = ColorToQColor(TColor(VarToInt(dsGlobalSettings->ValueByName(AField))));
    if (!PickColor(color, false))
        return;
    // Stored as the plain RGB value, a system colour resolved.
    const int value = int(ColorToRGB(QColorToColor(color)));
    settings->Edit();
    settings->FieldByName(AField)->SetAsInteger(value);
    settings->Post();
    // The value went straight into the data set and not through a bound control, so the set is
    // reported as changed here.
    MarkChanged(KalmoraCustomScheduleDialogModuleLocal::GlobalSet);
    UpdateSwatch(AField);
}

// Opens the colour schemes on the first visit to their page. Later visits find the data set by
// name and keep the edits made so far; if the query gave nothing, the next visit tries again.
void TKalmoraCustomScheduleDialogModuleForm::LoadColorSchemes()
{
    if (!DataSetByName(KalmoraCustomScheduleDialogModuleLocal::ColorSet)) {
        if (TDataSet *ds = OpenQuery(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("APPOINTMENT_COLORSCHEMES"), QStringList(),
                                     QVariantList()))
            AddDataSource(KalmoraCustomScheduleDialogModuleLocal::ColorSet, dsColorSchemes, ds);
    }
    if (grdColorSchemes->isVisible() && grdColorSchemes->isEnabled())
        grdColorSchemes->setFocus();
}

// Adds a row with an ID already in place to either grid. The right is checked here as well as in
// the action's update handler.
void TKalmoraCustomScheduleDialogModuleForm::NewRow(TKDBGrid *AGrid)
{
    if (!AGrid->IsDataSetAvailable() || !Granted(KalmoraScreens::CustomizeScheduleSettings, KALMORA_PERMISSION_EDIT))
        return;
    // Finishes an edit still open in a cell, so that it belongs to the old row before the data set
    // moves to the new one.
    AGrid->ApplyChanges();
    TDataSet *rows = AGrid->DataSource()->DataSet();
    const bool colors = AGrid == grdColorSchemes;
    // The two grids draw their IDs from separate sequences. The number is fetched before Append,
    // so a failed fetch (0 or less) leaves no half-made row behind.
    const int id = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                     {colors ? QStringLiteral("SEQ_APPOINTMENTCOLOR")
                                             : QStringLiteral("SEQ_TIMESHEET_EXCEPTION"),
                                      1}));
    if (id <= 0)
        return;
    rows->Append();
    rows->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    rows->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
    rows->Post();
    // Column 0 is the flag, so the cursor goes to the first column that can be filled in.
    AGrid->SetCurrentColumn(1);
    if (AGrid->isVisible())
        AGrid->setFocus();
}

// Switches the mark of each flagged row by itself instead of setting them all alike: with rows 7
// (N) and 9 (Y) flagged, 7 becomes deleted and 9 is restored. No row leaves the data set.
void TKalmoraCustomScheduleDialogModuleForm::ToggleDeleted(TKDBGrid *AGrid, TKalmoraScheduleRowFlags &AFlags)
{
    TDataSet *rows = AGrid->DataSource() ? AGrid->DataSource()->DataSet() : nullptr;
    if (!rows)
        return;
    AGrid->ApplyChanges();
    const int user = LoginUser() ? LoginUser()->ID() : 0;
    for (const QString &id : AFlags.IDs()) {
        // A flagged ID that is no longer in the data set is passed over, and the rest are still
        // handled.
        if (!rows->Locate(QStringLiteral("ID"), id.toInt()))
            continue;
        rows->Edit();
        // Anything other than Y counts as not deleted, an empty value included.
        if (rows->FieldByName(QStringLiteral("DELETED"))->AsString() != QLatin1String("Y")) {
            rows->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("Y"));
            // The time is this computer's clock, and the user is 0 when nobody is logged in.
            rows->FieldByName(QStringLiteral("DELETE_STAMP"))->SetAsDateTime(QDateTime::currentDateTime());
            rows->FieldByName(QStringLiteral("DELETED_BY"))->SetAsInteger(user);
        } else {
            rows->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
            // The stamp must go together with the mark, because the grid strikes a row out by its
            // stamp and not by DELETED.
            rows->FieldByName(QStringLiteral("DELETE_STAMP"))->Clear();
            rows->FieldByName(QStringLiteral("DELETED_BY"))->Clear();
        }
        rows->Post();
    }
    // With the flags gone, a second click cannot turn the same rows back, and the delete action is
    // disabled until something is flagged again.
    AFlags.Clear();
}


namespace KalmoraCustomScheduleDialogModuleLocal {
const TKalmoraModuleRegistrar<TKalmoraCustomScheduleDialogModule> Registrar;
} // namespace KalmoraCustomScheduleDialogModuleLocal
