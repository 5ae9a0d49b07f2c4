/*
 * Runs the screen for one provider's timesheet of one day: loading, locking, editing, finalizing
 * and replacing it. The module's contexts (provider, day, hours, row, lock holder) carry its
 * state, so changing the day or provider means writing them and calling UpdateModule.
 * LoadTimeSheet takes FTimeSheetHeaderID and FStatus from the rows; activation then locks the
 * sheet, and UpdateEditState derives from both what may be edited. Rules reach the rows through
 * Cell and WriteCell by field name. Actions that read the day anew save first and stop when the
 * save is refused.
 */
#include "Schedule/KalmoraTimeSheetModule.h"
#include "Catalogue/KalmoraActionRights.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "Messages.h"
#include "Practice/KalmoraRecurringChargeListModule.h"
#include "Schedule/KalmoraNewTimeSheetDialog.h"
#include "Schedule/KalmoraScheduleActions.h"
#include "Schedule/KalmoraTimeSheetInsertOptionDialog.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTime>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraTimeSheetModuleLocal {

// Nothing else here refers to this object: what it does for the module class happens when it is
// constructed at start-up.
const TKalmoraModuleRegistrar<TKalmoraTimesheetModule> Registrar;

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// The rows are registered, marked as changed and forgotten under this name.
// KalmoraTimeSheetModule.Grid.cpp has its own constant with the same text, and the two must stay
// equal.
const QString DataSetName = QStringLiteral("Schedule.Timesheet");
const QString Title = QStringLiteral("Timesheet");
const QString FinalizedOrPosted = QStringLiteral("The timesheet was either finalized or posted.");
// One number serves three purposes: the rights to add and edit, the process that is locked, and
// the filter for incoming notices.
constexpr int ModuleID = KalmoraScreens::Timesheets;
constexpr int FinalizeRight = KalmoraActionRights::FinalizeTimesheets;
constexpr int ChangeFinalizedRight = KalmoraActionRights::ChangeFinalizedTimesheets;
constexpr int UnlockRight = KalmoraActionRights::UnlockTimesheets;
constexpr int AllFeesRight = KalmoraActionRights::SeeAmounts;
constexpr int ContactLogsRight = KalmoraScreens::ContactLogs;

// The status list until the server's arrives.
const char *const BuiltInStates[] = {"OCCURRED=O",  "COVERAGE=C",     "CLIENT CANC=X", "THER CANC=Z",
                                     "REBOOK=R",    "OCC SHORT=E",    "NOT OCCURRED=N", "CLIENT LATE=L",
                                     "THER LATE=W", "NO SHOW=S",      "HOLIDAY=H",      "UNSCHEDULED TIME=U"};
// Statuses whose block needs a comment unless it continues the fee above.
const QString CommentStates = QStringLiteral("XZCENLW");

// The fields the grid keeps out of sight, read and written by grid row.
const char *const HiddenFields[] = {"FEE_CATEGORY",       "CLIENT_REQUIRED", "TIMESHEETACTIVITY_HEADERID",
                                    "COMMENT_REQUIRED",   "PRODUCTIVITY_TYPE", "ORIGINAL_INCIDENTID",
                                    "ORIGINAL_FEEID",     "ORIGINAL_COMMENT_REQUIRED", "FORM_TYPE",
                                    "DISCHARGED"};

// Minutes after midnight as the adjust message shows them.
QString ClockText(int AMinutes)
{
    return FieldFormat::FormatMinuteOfDay(FieldFormat::WithSettingsClock(QStringLiteral("hh:nn AM/PM")), AMinutes);
}

// Makes a column and binds it to a field. Sorting is taken away because ContinuationRow and
// EntryFollowingRows compare neighbouring rows, so the grid must keep the order the rows were
// loaded in.
template <class T>
T *Column(TKDBGrid *AGrid, const char *AName, const char *AField, const QString &ACaption, bool AEdit)
{
    auto *c = AGrid->AddColumn<T>();
    c->setObjectName(QString::fromLatin1(AName));
    c->SetFieldName(QString::fromLatin1(AField));
    c->Header()->SetCaption(ACaption);
    const TKColumnOptions options = c->Options() - kcoCanSort;
    // Editing is set or removed explicitly, so the result does not depend on what the column class
    // allows by default.
    c->SetOptions(AEdit ? options + kcoCanEdit : options - kcoCanEdit);
    return c;
}

} // namespace KalmoraTimeSheetModuleLocal

// ---------------------------------------------------------------------------
// Building

TKalmoraTimesheetModuleForm::TKalmoraTimesheetModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEmbeddedModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraTimesheetModuleForm"));
    setWindowTitle(QStringLiteral("Time sheet"));
    dsTimeSheet = new TDataSource(this);
    dsTimeSheet->setObjectName(QStringLiteral("dsTimeSheet"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The bar is built before the grid because both add themselves to the same vertical layout,
    // which fixes who is on top. The actions come last; their handlers read the grid when they
    // run.
    BuildOptionBar(root);
    BuildGrid(root);
    BuildActions();
    OnViewResume = [this](QObject *, TKCustomModule *) { Resumed(); };
}

TKalmoraTimesheetModuleForm::~TKalmoraTimesheetModuleForm() = default;

void TKalmoraTimesheetModuleForm::BuildOptionBar(QVBoxLayout *ARoot)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("gbxOptions"));
    // A plain child widget does not paint its palette's background by itself; without this the
    // colour set below would not show.
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, QColor(0xEC, 0xEF, 0xF4));
    bar->setPalette(pal);
    ARoot->addWidget(bar);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 3, 6, 3);
    auto *caption = new QLabel(QStringLiteral("SCHEDULE DATE"), bar);
    caption->setObjectName(QStringLiteral("lblScheduleDate"));
    edtScheduleDate = new TKCalendarEdit(bar);
    edtScheduleDate->setObjectName(QStringLiteral("edtScheduleDate"));
    caption->setBuddy(edtScheduleDate);
    // The edit asks before it takes a date; the handler refuses until the day can be opened.
    edtScheduleDate->OnAcceptDate = [this](QObject *, const QDate &ADate, bool &AAccept) {
        edtScheduleDateAcceptDate(ADate, AAccept);
    };
    lblLockedBy = new QLabel(bar);
    lblLockedBy->setObjectName(QStringLiteral("lblLockedBy"));
    QPalette locked = lblLockedBy->palette();
    locked.setColor(QPalette::WindowText, QColor(0xBF, 0x61, 0x6A));
    lblLockedBy->setPalette(locked);
    // Hidden until LockTimeSheet finds another holder.
    lblLockedBy->hide();
    btnFinalize = new QPushButton(QStringLiteral("Finalize"), bar);
    btnFinalize->setObjectName(QStringLiteral("btnFinalize"));
    connect(btnFinalize, &QPushButton::clicked, this, [this] { btnFinalizeClick(); });
    chkShowDischargedIncidents = new QCheckBox(QStringLiteral("Show discharged client/incidents"), bar);
    chkShowDischargedIncidents->setObjectName(QStringLiteral("chkShowDischargedIncidents"));
    chkShowDischargedIncidents->hide();
    // clicked comes from the user, not from setChecked, so code that sets the box does not start a
    // reload.
    connect(chkShowDischargedIncidents, &QCheckBox::clicked, this, [this](bool AChecked) {
        // The rows are read anew: a refused save keeps them and the box.
        if (!SendChanges()) {
            // The tick is put back to what it was before the click, and without signals, so
            // nothing reacts to the correction.
            const QSignalBlocker quiet(chkShowDischargedIncidents);
            chkShowDischargedIncidents->setChecked(!AChecked);
            return;
        }
        UpdateModule();
    });
    row->addWidget(caption);
    row->addWidget(edtScheduleDate);
    row->addWidget(lblLockedBy);
    row->addStretch();
    row->addWidget(chkShowDischargedIncidents);
    row->addWidget(btnFinalize);
}

// As wide as the widest status beside the cell's arrow: a cut status reads
// as another word ("CURRED").
void TKalmoraTimesheetModuleForm::FitStatusColumn()
{
    const QFontMetrics metrics(grdTimeSheet->Font());
    int widest = metrics.horizontalAdvance(colStatus->Header()->Caption());
    // The items are a text, "=" and a code; just the part before the "=" is shown and measured, so
    // "OCCURRED=O" counts as "OCCURRED".
    for (const QString &state : colStatus->Items)
        widest = qMax(widest, metrics.horizontalAdvance(state.section(QLatin1Char('='), 0, 0)));
    // The text's margins and the arrow, a row's height wide.
    const int need = widest + 8 + grdTimeSheet->RowHeight();
    // The column grows but does not shrink, so a second call with shorter texts leaves the width
    // alone.
    if (colStatus->Width() < need)
        colStatus->SetWidth(need);
}

void TKalmoraTimesheetModuleForm::BuildGrid(QVBoxLayout *ARoot)
{
    using namespace KalmoraTimeSheetModuleLocal;
    grdTimeSheet = new TKDBGrid(this);
    grdTimeSheet->setObjectName(QStringLiteral("grdTimeSheet"));
    ARoot->addWidget(grdTimeSheet, 1);
    grdTimeSheet->SetOptions({kgoGrid, kgoHeader, kgoMultiSelect, kgoNavigateCell, kgoSelectRow, kgoUseDefaultValues});
    grdTimeSheet->TrueString = QStringLiteral("Y");
    grdTimeSheet->FalseString = QStringLiteral("N");
    grdTimeSheet->WantTabs = true;
    // The columns are laid out by hand below, so the grid is told not to add its own for the data.
    grdTimeSheet->SetDBOptions(grdTimeSheet->DBOptions() - kdoAddColumns);
    grdTimeSheet->SetDataSource(dsTimeSheet);
    // Qt sends customContextMenuRequested under this policy alone. Its position is relative to the
    // grid and has to be mapped to the screen for the menu.
    grdTimeSheet->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdTimeSheet, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { popMenu->popup(grdTimeSheet->mapToGlobal(APos)); });
    colFlag = Column<TKDBImageColumn>(grdTimeSheet, "colFlag", "", QString(), false);
    colStartTime = Column<TKDBTextColumn>(grdTimeSheet, "colStartTime", "START_TIME", QStringLiteral("Time"), false);
    Column<TKDBTextColumn>(grdTimeSheet, "colOrigFeeDescription", "DESCRIPTION", QStringLiteral("Original Fee"), false);
    Column<TKDBTextColumn>(grdTimeSheet, "colApptClientName", "APPOINTMENT_CLIENTNAME", QStringLiteral("Client"), false);
    // The edited combo columns differ in name, field and drop-down size; the rest is set once
    // here, including a list the user can choose from but not type into.
    const auto combo = [this](const char *AName, const char *AField, const QString &ACaption, int ARows, int AWidth) {
        auto *c = Column<TKDBComboBoxColumn>(grdTimeSheet, AName, AField, ACaption, true);
        c->Style = TKDBComboStyle::kbsDropdownList;
        c->DropDownCount = ARows;
        c->DropDownWidth = AWidth;
        return c;
    };
    colStatus = combo("colStatus", "STATUS", QStringLiteral("Status"), 20, 140);
    QStringList states;
    // These texts keep the column usable if the server's list does not come;
    // KCustomModuleFormViewInitialize replaces them when it does.
    for (const char *s : BuiltInStates)
        states << QString::fromLatin1(s);
    colStatus->Items = states;
    FitStatusColumn();
    colActualFeeCode = combo("colActualFeeCode", "FEE_ID", QStringLiteral("Actual Fee"), 20, 420);
    colIncident = combo("colIncident", "INCIDENT_ID", QStringLiteral("Client/Incident"), 25, 0);
    colComment = Column<TKDBTextColumn>(grdTimeSheet, "colComment", "COMMENT", QStringLiteral("Comment"), true);
    colStartMile = Column<TKDBNumberColumn>(grdTimeSheet, "colStartMile", "START_MILE", QStringLiteral("Start Mile"), true);
    colStopMile = Column<TKDBNumberColumn>(grdTimeSheet, "colStopMile", "STOP_MILE", QStringLiteral("Stop Mile"), true);
    colMileageComment =
        Column<TKDBTextColumn>(grdTimeSheet, "colMileageComment", "MILEAGE_COMMENT", QStringLiteral("Mileage Comment"), true);
    // WriteCell finds a field through its column, so a field the rules write needs one even when
    // the user is not to see it. The field name serves as object name and caption too.
    for (const char *f : HiddenFields)
        Column<TKDBTextColumn>(grdTimeSheet, f, f, QString::fromLatin1(f), false)->SetVisible(false);
    // The status handler is in this file; those of the fee and client/incident are attached in
    // BuildGridRules, which needs the columns above to exist.
    colStatus->OnAfterEdit = [this](TKCustomColumn *, int ARow, const QString &AValue) { StatusChanged(ARow, AValue); };
    BuildGridRules();
    // Readings belong to mileage fees only.
    for (TKDBCustomColumn *c : {colStartMile, colStopMile, colMileageComment})
        c->OnBeforeEdit = [this](QObject *, int ARow, bool &AAccept) {
            // The category is read at the moment of editing, so a new fee opens or closes the mile
            // cells at once.
            AAccept = Cell("FEE_CATEGORY", ARow) == QLatin1String("D");
        };
    // A comment is stored as soon as the user leaves its cell.
    grdTimeSheet->OnBeforeSelectCell = [this](QObject *, int AFromCol, int, int &, int &, bool &) {
        TDataSet *rows = dsTimeSheet->DataSet();
        // Just leaving the comment column saves. IsApplying keeps a cell change during a running
        // save from starting another.
        if (!rows || IsApplying() || AFromCol != grdTimeSheet->Columns()->IndexOf(colComment))
            return;
        // The save may touch the rows while the grid is between two cells; the controls stay
        // disconnected until it is done, also when it throws.
        rows->DisableControls();
        TFinally enable{[rows] { rows->EnableControls(); }};
        // A refused comment is told and stays typed, marked for the next save.
        SendChanges();
    };
}

// The one place where an action of this form is made. Hint and handler may be left out: separators
// and the hidden communicator action pass no handler and get no OnExecute.
TCustomAction *TKalmoraTimesheetModuleForm::AddAction(TCustomActionList *AList, const char *AName, const char *ACaption,
                                                     const char *AHint, std::function<void()> ARun)
{
    TCustomAction *a = AList->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
    a->setObjectName(QString::fromLatin1(AName));
    if (AHint)
        a->SetHint(QString::fromLatin1(AHint));
    if (ARun)
        a->OnExecute = [ARun](TCustomAction *) { ARun(); };
    return a;
}

// The order of the calls is the order in the list, with "-" as a separator. Save, refresh, adjust,
// insert and delete have no OnUpdate: UpdateEditState switches them when the state of the sheet
// changes. The others that depend on the current row or the lock test it in their own OnUpdate.
void TKalmoraTimesheetModuleForm::BuildActions()
{
    const auto add = [this](const char *AName, const char *ACaption, const char *AHint, std::function<void()> ARun) {
        return AddAction(actPublics, AName, ACaption, AHint, std::move(ARun));
    };
    actSave = add("actSave", "Save", nullptr, [this] { ApplyChanges(); });
    actSave->SetImageIndex(49);
    actRefresh = add("actRefresh", "Refresh current time sheet", "Refresh current time sheet",
                     [this] { actRefreshExecute(); });
    actAdjustTimeSheet = add("actAdjustTimeSheet", "Adjust timesheet", "Adjust timesheet start/stop time",
                             [this] { actAdjustTimeSheetExecute(); });
    actInsertTimeSheet = add("actInsertTimeSheet", "Insert time blocks.", "Insert time blocks",
                             [this] { actInsertTimeSheetExecute(); });
    add("actSep1", "-", nullptr, nullptr);
    BuildSelectActions();
    add("actSep2", "-", nullptr, nullptr);
    actPrint = add("actPrint", "Print current time sheet", "Print current time sheet", [this] { actPrintExecute(); });
    add("actSep3", "-", nullptr, nullptr);
    // In a Qt caption one ampersand marks the shortcut letter; doubled, it is shown as a single
    // one. The hint needs no such care.
    actTimeSheetActivitiesGoals = add("actTimeSheetActivitiesGoals", "Timesheet Activities && Goals",
                                      "Timesheet Activities and Goals", [this] { actTimeSheetActivitiesGoalsExecute(); });
    actTimeSheetActivitiesGoals->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(grdTimeSheet->RowCount() > 0 && FTimeSheetHeaderID > 0
                      && Cell("INCIDENT_ID", grdTimeSheet->CurrentRow()).toInt() > 0);
    };
    // The communicator form is not made from the timesheet: the action is kept, hidden and idle.
    actCommunicatorForm = add("actCommunicatorForm", "Create/View Communicator/IEP Confirmation Form",
                              "Communicator/IEP Confirmation Form", nullptr);
    actCommunicatorForm->SetVisible(false);
    actContactLogs = add("actContactLogs", "Client contact logs", "Client contact logs", [this] { actContactLogsExecute(); });
    // Besides a row with a client, the user needs access to the contact logs screen itself.
    actContactLogs->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(grdTimeSheet->RowCount() > 0 && FTimeSheetHeaderID > 0
                      && Cell("INCIDENT_ID", grdTimeSheet->CurrentRow()).toInt() > 0
                      && Granted(KalmoraTimeSheetModuleLocal::ContactLogsRight, KALMORA_PERMISSION_ACCESS));
    };
    add("actSep4", "-", nullptr, nullptr);
    actUnlock = add("actUnlock", "Unlock", "Unlock current timesheet", [this] { actUnlockExecute(); });
    // There is something to unlock when LockedBy names a holder; a lock of this user's own leaves
    // it empty.
    actUnlock->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FTimeSheetHeaderID > 0 && !LockedBy().isEmpty()
                      && Granted(KalmoraTimeSheetModuleLocal::UnlockRight, KALMORA_PERMISSION_ACCESS));
    };
    add("actSep5", "-", nullptr, nullptr);
    actDelete = add("actDelete", "Delete current timesheet", "Delete current timesheet", [this] { actDeleteExecute(); });
    BuildPrivateActions();
}

// ---------------------------------------------------------------------------
// Contexts and cells

int TKalmoraTimesheetModuleForm::Context(const char *AName) const
{
    // Before a module is attached this gives 0, which callers treat as not set.
    return Module() ? VarToInt(Module()->GetContexts(QString::fromLatin1(AName))) : 0;
}

int TKalmoraTimesheetModuleForm::ProviderID() const
{
    // The provider chosen for the module comes first, then the logged-in user's own; 0 means
    // neither is known.
    const int provider = Context("ProviderID");
    return provider > 0 ? provider : (LoginUser() ? LoginUser()->ProviderID() : 0);
}

QDate TKalmoraTimesheetModuleForm::ScheduleDate() const
{
    const QDateTime day = Module() ? Module()->GetContexts(QStringLiteral("ScheduleDate")).toDateTime() : QDateTime();
    // A day that is missing, invalid or in a year up to 1899 counts as not set and becomes today.
    return day.isValid() && day.date().year() > 1899 ? day.date() : QDate::currentDate();
}

QString TKalmoraTimesheetModuleForm::LockedBy() const
{
    // Empty covers two cases: nobody holds the sheet, or this user does. Just another holder's
    // name makes the sheet read-only.
    return Module() ? VarToStr(Module()->GetContexts(QStringLiteral("LockedBy"))) : QString();
}

bool TKalmoraTimesheetModuleForm::GridReadOnly() const
{
    return grdTimeSheet->ReadOnly;
}

QString TKalmoraTimesheetModuleForm::Cell(const char *AField, int ARow) const
{
    // Takes a row number, not the dataset's current record, so rules can look at neighbours
    // without moving the user.
    return grdTimeSheet->FieldByName(QString::fromLatin1(AField), ARow);
}

void TKalmoraTimesheetModuleForm::CellHint(TKDBCustomColumn *AColumn, int ARow, const QString &AText)
{
    // Moving and scrolling come first: the rectangle is taken afterwards, when the cell is where
    // the hint has to point.
    grdTimeSheet->SetCurrentRow(ARow);
    grdTimeSheet->SetCurrentColumn(grdTimeSheet->Columns()->IndexOf(AColumn));
    grdTimeSheet->ScrollToRow(ARow);
    grdTimeSheet->ScrollToColumn(AColumn);
    if (KalmoraGlobalResources) {
        const QRect cell = grdTimeSheet->GetCellRect(grdTimeSheet->Columns()->IndexOf(AColumn), ARow);
        KalmoraGlobalResources->ShowHint(mtWarning, grdTimeSheet, &cell, QString(), AText);
    }
}

void TKalmoraTimesheetModuleForm::Warn(const QString &ATitle, const QString &AInstruction, const QString &AContent)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, ATitle, AInstruction, AContent);
}

// A finalized or posted timesheet refuses what only an open one allows.
bool TKalmoraTimesheetModuleForm::Refused(const QString &AInstruction)
{
    // An empty status means open. "F" (finalized) and "P" (posted) are both refused, even for a
    // user who may change finalized sheets; actAdjustTimeSheetExecute makes its own test for that
    // reason.
    if (FStatus.isEmpty())
        return false;
    Warn(KalmoraTimeSheetModuleLocal::Title, AInstruction, KalmoraTimeSheetModuleLocal::FinalizedOrPosted);
    return true;
}

// ---------------------------------------------------------------------------
// Life cycle

void TKalmoraTimesheetModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraTimeSheetModuleLocal;
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // During the update edtScheduleDateAcceptDate returns at once, so setting the date below is
    // not taken for the user's choice of another day. OnSelectCell stays quiet too and keeps
    // ContextID.
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    const int provider = ProviderID();
    std::unique_ptr<TDataSet> contact(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("CONTACT_DETAIL"),
                                                {QStringLiteral("ContactID")}, {provider}));
    // If the contact can't be read the former name stays; ModuleOptions shows it beside the
    // provider's ID.
    if (contact && !contact->IsEmpty())
        FProviderName = contact->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
    // The last argument passes on whether the user may see amounts, so the server can suit the
    // list to it.
    colActualFeeCode->Items = VarToLines(CallFunc(
        Lookup, QStringLiteral("FeesByProvider"),
        {KalmoraPracticeCountry(), -1, provider, Granted(AllFeesRight, KALMORA_PERMISSION_ACCESS)}));
    const QStringList states = VarToLines(CallFunc(Lookup, QStringLiteral("TimeSheetStates"), {}));
    // An empty answer keeps the built-in statuses, so the column is not left without choices. New
    // texts can be wider, hence the second fitting.
    if (!states.isEmpty()) {
        colStatus->Items = states;
        FitStatusColumn();
    }
    edtScheduleDate->SetAsDate(ScheduleDate());
    LoadTimeSheet(provider, Context("StartTime"), Context("StopTime"), ScheduleDate());
}

void TKalmoraTimesheetModuleForm::LoadTimeSheet(int AProviderID, int AStartTime, int AStopTime, const QDate &ADate)
{
    using namespace KalmoraTimeSheetModuleLocal;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
    // What belongs to the old rows goes before the new ones come: the balloon points at a cell,
    // the flags are row numbers, and an entry copied from one sheet is not to be pasted into
    // another.
    CancelBalloon();
    FSelections.clear();
    FClipBoard.reset();
    // Not wrapped in a unique_ptr like the other queries: the rows outlive this method, being
    // handed to AddDataSource for the grid to work on.
    TDataSet *rows = OpenQuery(Schedule, QStringLiteral("TIME_SHEET"),
                               {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate"), QStringLiteral("StartTime"),
                                QStringLiteral("StopTime"), QStringLiteral("UserID")},
                               {AProviderID, QVariant(ADate.startOfDay()), AStartTime, AStopTime,
                                LoginUser() ? LoginUser()->ID() : 0});
    ++FLoads;
    if (!rows)
        return;
    rows->First();
    // The header ID and status are read from the first row and stand for the whole sheet. Without
    // rows the ID is 0, which locking, finalizing and most actions take as no timesheet.
    FTimeSheetHeaderID = rows->IsEmpty() ? 0 : rows->FieldByName(QStringLiteral("TIMESHEET_HEADERID"))->AsInteger();
    FStatus = rows->IsEmpty() ? QString() : rows->FieldByName(QStringLiteral("DONE"))->AsString();
    // Attaching the rows can move the grid's cursor; as an update it does not overwrite ContextID,
    // which still names the row to return to.
    BeginUpdate();
    AddDataSource(DataSetName, dsTimeSheet, rows);
    EndUpdate();
    // Filling the grid is not an edit by the user, so a change noted for this data set is dropped.
    ForgetChange(DataSetName);
    ShowNotes(AProviderID, QStringLiteral("PR"), -1);
    ShowKeyInformation(AProviderID, -1);
}

void TKalmoraTimesheetModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    // The order matters: LockTimeSheet writes the LockedBy context, and UpdateEditState reads it
    // to decide on read-only.
    LockTimeSheet();
    UpdateEditState();
    LoadIncidents();
    // Goes back to the entry selected before a reload, or to the first new block after an insert.
    // If no row has this ID any more the grid stays where it is.
    const int wanted = Context("ContextID");
    if (wanted > 0)
        for (int r = 0; r < grdTimeSheet->RowCount(); ++r)
            if (Cell("ID", r).toInt() == wanted) {
                grdTimeSheet->SetCurrentRow(r);
                grdTimeSheet->ScrollToRow(r);
                break;
            }
    FActive = true;
}

// One line per incident: name, birth date, description, then its ID.
void TKalmoraTimesheetModuleForm::LoadIncidents()
{
    const TKalmoraUserSettings *u = UserSettings();
    // The user's own setting goes with the query, so the list may hold discharged incidents; they
    // are shown but can't be chosen.
    std::unique_ptr<TDataSet> incidents(OpenQuery(KalmoraTimeSheetModuleLocal::Lookup,
                                                  QStringLiteral("TimeSheetIncidents"), {QStringLiteral("ShowDischarged")},
                                                  {u ? u->ScheduleShowDischargedClients() : QString()}));
    // A failed query leaves both old lists in place, so they still fit each other.
    if (!incidents)
        return;
    QStringList lines;
    FIncidentDischarged.clear();
    for (incidents->First(); !incidents->Eof(); incidents->Next()) {
        lines << TKalmoraRecurringChargeListModuleForm::IncidentCaption(
                     incidents->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString(),
                     incidents->FieldByName(QStringLiteral("BIRTH_DATE"))->AsDate(),
                     incidents->FieldByName(QStringLiteral("DESCRIPTION"))->AsString())
                     + QLatin1Char('=') + incidents->FieldByName(QStringLiteral("ID"))->AsString();
        // A discharge date that is set at all counts, also one in the future.
        FIncidentDischarged << !incidents->FieldByName(QStringLiteral("DISCHARGE_DATE"))->IsNull();
    }
    colIncident->Items = lines;
}

void TKalmoraTimesheetModuleForm::KCustomModuleFormViewDeactivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewDeactivate(Sender, AModule);
    // Leaving the screen saves and gives the lock back through UnlockTimeSheet; activation takes
    // it anew.
    FActive = false;
    UnlockTimeSheet();
}

void TKalmoraTimesheetModuleForm::LockTimeSheet()
{
    // A sheet that is not stored has no record to lock, and no notices are subscribed to for it.
    if (FTimeSheetHeaderID <= 0 || !Module())
        return;
    // Only who may add or change timesheets takes the lock (the server
    // refuses anyone else).
    const bool mayLock = Granted(KalmoraTimeSheetModuleLocal::ModuleID, KALMORA_PERMISSION_ADD)
                         || Granted(KalmoraTimeSheetModuleLocal::ModuleID, KALMORA_PERMISSION_EDIT);
    // An empty holder means the lock is ours or was not asked for. Only together with mayLock does
    // it count as held.
    const QString holder = mayLock ? LockProcess(KalmoraTimeSheetModuleLocal::ModuleID, FTimeSheetHeaderID) : QString();
    // Taking a lock this screen did not hold announces it to every screen,
    // this one too: that notice is our own and changes nothing here.
    const bool held = mayLock && holder.isEmpty();
    // With sheet 40 and no lock held before, taking it sets the mark and the first notice for 40
    // is swallowed. Activating again with 40 still held announces nothing new, so the mark stays
    // off and the next notice is acted on.
    FOwnLockNotice = held && FHeldLock != FTimeSheetHeaderID;
    FHeldLock = held ? FTimeSheetHeaderID : 0;
    // The holder's name goes to the context because LockedBy, and through it UpdateEditState and
    // the unlock action, read it from there.
    Module()->SetContexts(QStringLiteral("LockedBy"), holder);
    lblLockedBy->setText(holder.isEmpty() ? QString() : QStringLiteral(" (Locked by %1)").arg(holder));
    lblLockedBy->setVisible(!holder.isEmpty());
    // Subscribed from here until UnlockTimeSheet, so changes others make to the sheet reach
    // ProcessUpdateMessage while it is shown.
    SubscribeMessage(KalmoraProcessUpdateMessage);
}

// Only a lock this user holds is given back: another holder keeps his.
void TKalmoraTimesheetModuleForm::UnlockTimeSheet()
{
    // Runs on leaving the method, after the unlock or at the early return, so the subscription
    // ends either way.
    TFinally unsubscribe{[this] { UnsubscribeMessage(KalmoraProcessUpdateMessage); }};
    if (FTimeSheetHeaderID <= 0)
        return;
    // Saved while the lock is still held; once it is given back another user may start changing
    // the same rows.
    ApplyChanges();
    if (LockedBy().isEmpty())
        UnlockProcess(KalmoraTimeSheetModuleLocal::ModuleID, FTimeSheetHeaderID);
    FHeldLock = 0;
}

void TKalmoraTimesheetModuleForm::UpdateEditState()
{
    using namespace KalmoraTimeSheetModuleLocal;
    // Put back first, because the caption may still say "Unfinalize" from a previous state.
    btnFinalize->setText(QStringLiteral("Finalize"));
    const bool rows = grdTimeSheet->RowCount() > 0;
    const bool lockedByOther = !LockedBy().isEmpty();
    const bool mayChangeFinalized = Granted(ChangeFinalizedRight, KALMORA_PERMISSION_ACCESS);
    // Closed is the starting point: a posted sheet, or a finalized one without the right to change
    // it, skips the block below and stays so.
    bool readOnly = true;
    bool finalize = false;
    // An open sheet, or a finalized one for a user with the right, can be edited if it is stored
    // and nobody else holds it. Finalizing asks for rows and its own right besides, so a user can
    // be able to edit without being able to finalize.
    if (FStatus.isEmpty() || (FStatus == QLatin1String("F") && mayChangeFinalized)) {
        readOnly = FTimeSheetHeaderID <= 0 || lockedByOther;
        finalize = rows && FTimeSheetHeaderID > 0 && Granted(FinalizeRight, KALMORA_PERMISSION_ACCESS) && !lockedByOther;
        if (finalize && FStatus == QLatin1String("F"))
            btnFinalize->setText(QStringLiteral("Unfinalize"));
    }
    grdTimeSheet->ReadOnly = readOnly;
    btnFinalize->setEnabled(finalize);
    const bool editable = rows && !readOnly;
    // These five change or replace the sheet and go with the grid: no rows or read-only turns them
    // off together.
    for (TCustomAction *a : {actSave, actInsertTimeSheet, actAdjustTimeSheet, actRefresh, actDelete})
        a->SetEnabled(editable);
}

void TKalmoraTimesheetModuleForm::UpdateModule()
{
    if (!Module())
        return;
    // The contexts written beforehand decide what is loaded, so a caller has to set them before
    // this call.
    Module()->Update();
    // Focus goes back to the grid, as a reload started from the date edit or a button would
    // otherwise leave it there.
    if (grdTimeSheet->isVisible())
        grdTimeSheet->setFocus();
}

// ---------------------------------------------------------------------------
// Notices

bool TKalmoraTimesheetModuleForm::event(QEvent *AEvent)
{
    // Notices come in as a posted message: WParam carries the process, LParam the record. Other
    // events go on to the base class.
    if (auto *m = TMessageEvent::Cast(AEvent, WM_KALMORA_PROCESS_UPDATE)) {
        ProcessUpdateMessage(int(m->WParam), int(m->LParam));
        return true;
    }
    return TKalmoraEmbeddedModuleForm::event(AEvent);
}

void TKalmoraTimesheetModuleForm::ProcessUpdateMessage(int AProcessID, int ARecordID)
{
    // Notices for other screens or other timesheets are dropped, and so are those that come during
    // an update of this form.
    if (!Module() || IsUpdating() || AProcessID != KalmoraTimeSheetModuleLocal::ModuleID || FTimeSheetHeaderID <= 0
        || ARecordID != FTimeSheetHeaderID)
        return;
    // The mark is good for one notice: the one caused by our own lock. The next one is someone
    // else's change.
    if (FOwnLockNotice) {
        FOwnLockNotice = false;
        return;
    }
    // A dialog is open over the screen. Reloading would pull the rows from under it, so the change
    // is noted and Resumed catches up.
    if (Module()->Suspended()) {
        FStatusChanged = true;
        return;
    }
    // The notice may mean that the sheet was deleted elsewhere; then there is nothing to reload
    // and the screen closes.
    if (!TimesheetExists())
        Module()->Close();
    else
        UpdateModule();
}

bool TKalmoraTimesheetModuleForm::TimesheetExists()
{
    return VarToBool(
        CallFunc(KalmoraTimeSheetModuleLocal::Lookup, QStringLiteral("TimesheetExists"), {FTimeSheetHeaderID}));
}

void TKalmoraTimesheetModuleForm::Resumed()
{
    if (!Module())
        return;
    // Asked before the reload, since the sheet may have been deleted while a dialog was open.
    // Closing makes the noted change pointless, hence the return.
    if (FTimeSheetHeaderID > 0 && !TimesheetExists()) {
        Module()->Close();
        return;
    }
    if (FStatusChanged) {
        // Cleared before the refresh, so that a resume during it does not start a second one.
        FStatusChanged = false;
        Module()->Refresh();
    }
}

void TKalmoraTimesheetModuleForm::EventOccurred(int AEventID, int AEventResult)
{
    TKalmoraEmbeddedModuleForm::EventOccurred(AEventID, AEventResult);
    // Another way to learn that the sheet is gone. While suspended it is left to Resumed, which
    // makes the same check.
    if (Module() && FTimeSheetHeaderID > 0 && !Module()->Suspended() && !TimesheetExists())
        Module()->Close();
}

void TKalmoraTimesheetModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    // An empty name stands for the save as a whole, before the single data sets. The typed cell
    // goes into its row first and the row is posted after that; the other way round the last input
    // would stay behind.
    if (ADataSetName.isEmpty()) {
        grdTimeSheet->ApplyEditing();
        // The row being edited goes with the save, not with the next row change.
        if (TDataSet *rows = dsTimeSheet->DataSet(); rows && (rows->State() == dsEdit || rows->State() == dsInsert))
            rows->Post();
    }
    TKalmoraEmbeddedModuleForm::BeforeApply(ADataSetName, AAllow);
}

bool TKalmoraTimesheetModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraEmbeddedModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    // The base class answers first. Option 0 then gives the provider shown as "name=ID", 1 the
    // list to choose from, and 3 takes a choice.
    if (OptionID == 0) {
        ApplyChanges();
        AOption = FProviderName + QLatin1Char('=') + QString::number(Context("ProviderID"));
    } else if (OptionID == 1 && (AOption.isEmpty() || IsModified())) {
        // The list is fetched when there is none yet or when changes are waiting, which are saved
        // first.
        ApplyChanges();
        AOption = VarToStr(CallFunc(KalmoraTimeSheetModuleLocal::Lookup, QStringLiteral("Providers"),
                                    {LoginUser() ? LoginUser()->ID() : 0}));
    } else if (OptionID == 3) {
        QString name, value;
        const int provider = ParseOption(AOption, name, value);
        // Choosing the provider already shown does nothing. When the switch is refused or
        // cancelled the option goes back to the current provider, so that the choice shown agrees
        // with the sheet on screen.
        if (provider > 0 && provider != Context("ProviderID") && !SwitchProvider(provider))
            AOption = FProviderName + QLatin1Char('=') + QString::number(Context("ProviderID"));
    }
    return result;
}

// Another provider's timesheet of the day shown; a day without one is made
// as on a date change, but another unfinalized or missed day does not stop it.
bool TKalmoraTimesheetModuleForm::SwitchProvider(int AProviderID)
{
    using namespace KalmoraTimeSheetModuleLocal;
    // The rows on screen belong to the former provider and must be stored before they are
    // replaced.
    if (!Module() || !SendChanges())
        return false;
    const QDate day = edtScheduleDate->AsDate();
    std::unique_ptr<TDataSet> check(OpenQuery(Schedule, QStringLiteral("CheckTimeSheet"),
                                              {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate")},
                                              {AProviderID, QVariant(day.startOfDay())}));
    if (!check || check->IsEmpty())
        return false;
    // The hours the server proposes; the dialog may change them through the references, and the
    // result is what goes to the contexts.
    int start = check->FieldByName(QStringLiteral("START_TIME"))->AsInteger();
    int stop = check->FieldByName(QStringLiteral("STOP_TIME"))->AsInteger();
    // The dialog comes up just when the day has no sheet and the server names no other sheet's
    // date either. If it does name one, the proposed hours are used without asking.
    if (check->FieldByName(QStringLiteral("TIMESHEET_HEADERID"))->AsInteger() <= 0
        && check->FieldByName(QStringLiteral("TIMESHEET_DATE"))->IsNull()
        && !AskNewTimeSheet(day, check->FieldByName(QStringLiteral("INTERVAL"))->AsInteger(), start, stop))
        return false;
    // Written after the last point where the switch can be refused, so a cancelled choice leaves
    // the module with its former provider and hours.
    Module()->SetContexts(QStringLiteral("ProviderID"), AProviderID);
    Module()->SetContexts(QStringLiteral("StartTime"), start);
    Module()->SetContexts(QStringLiteral("StopTime"), stop);
    UpdateModule();
    return true;
}

// The new-timesheet dialog for a day; true on OK with the chosen hours.
bool TKalmoraTimesheetModuleForm::AskNewTimeSheet(const QDate &ADay, int AInterval, int &AStart, int &AStop)
{
    const QString day = FieldFormat::DisplayDate(ADay);
    // A day after today gets the stronger wording; today itself and past days get the plain one.
    const QString question =
        ADay > QDate::currentDate()
            ? QStringLiteral("You are creating a timesheet for the date (%1) that has not yet occurred!").arg(day)
            : QStringLiteral("You have just asked for a timesheet to be created for %1").arg(day);
    // Without a registered dialog the answer is false, as if the user had cancelled, and the hours
    // stay unchanged.
    const auto newTimeSheet = Seams::Find(KalmoraScheduleSeams::NewTimeSheet);
    return newTimeSheet && newTimeSheet(question, AInterval, AStart, AStop);
}

void TKalmoraTimesheetModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraEmbeddedModuleForm::GetHotKeys(AText);
    // The key itself is set in BuildPrivateActions; this is just its line in the help text.
    AText += QStringLiteral("<b>F4</b> [Client/Incident Information]");
}

// ---------------------------------------------------------------------------
// Entries

// The rows below ARow within its entry's time that carry the same
// appointment (or, for work outside appointments, none).
QList<int> TKalmoraTimesheetModuleForm::EntryFollowingRows(int ARow) const
{
    QList<int> rows;
    // An entry from 540 to 600 in steps of 15 gives, from its first row, the rows starting at 555,
    // 570 and 585; the one at 600 ends the search. This needs the rows in order of time. An end
    // time of 0 or none gives an empty list.
    const int end = Cell("END_TIME", ARow).toInt();
    const int appointment = Cell("APPOINTMENT_ID", ARow).toInt();
    for (int r = ARow + 1; end > 0 && r < grdTimeSheet->RowCount() && Cell("START_TIME", r).toInt() < end; ++r) {
        const QString other = Cell("APPOINTMENT_ID", r);
        // A row of another appointment inside the span is passed over without ending the search.
        // Without an appointment, just rows whose APPOINTMENT_ID is empty belong together.
        if (appointment >= 1 ? other.toInt() == appointment : other.isEmpty())
            rows << r;
    }
    return rows;
}

void TKalmoraTimesheetModuleForm::WriteCell(const char *AField, int ARow, const QString &AValue)
{
    // Columns are searched by field, hidden ones included. A field without a column is passed over
    // silently, so a new field to be written needs its column in BuildGrid first.
    for (int c = 0; c < grdTimeSheet->Columns()->Count(); ++c)
        if (TKDBCustomColumn *column = grdTimeSheet->Columns()->Items(c);
            column && column->FieldName() == QLatin1String(AField)) {
            grdTimeSheet->SetCell(c, ARow, AValue);
            return;
        }
}

// A status goes to the whole entry; "O" also puts back what was booked.
void TKalmoraTimesheetModuleForm::StatusChanged(int ARow, const QString &AStatus)
{
    // Each pair is a field and the one holding its booked value. The fee and the incident must
    // stay the first two, as the loop below treats them differently by position.
    static const char *const Booked[][2] = {{"FEE_ID", "ORIGINAL_FEEID"},
                                            {"INCIDENT_ID", "ORIGINAL_INCIDENTID"},
                                            {"FEE_CATEGORY", "ORIGINAL_FEECATEGORY"},
                                            {"CLIENT_REQUIRED", "ORIGINAL_CLIENT_REQUIRED"},
                                            {"COMMENT_REQUIRED", "ORIGINAL_COMMENT_REQUIRED"},
                                            {"PRODUCTIVITY_TYPE", "ORIGINAL_PRODUCTIVITY_TYPE"}};
    QStringList booked;
    for (const auto &b : Booked) {
        const QString v = Cell(b[1], ARow);
        // An ID below 1 means none was booked and becomes empty, which is what the missing-value
        // checks look for: "0" turns into an empty text. The other four are no IDs and are taken
        // as they are.
        booked << ((b[0] == Booked[0][0] || b[0] == Booked[1][0]) && v.toInt() < 1 ? QString() : v);
    }
    BeginUpdate();
    {
        TFinally end{[this] { EndUpdate(); }};
        // Taken together before the first write, with the edited row in front. Its status is
        // already set by the edit, but with "O" the booked values go into it as well.
        const QList<int> rows = QList<int>{ARow} + EntryFollowingRows(ARow);
        for (int r : rows) {
            if (r != ARow)
                WriteCell("STATUS", r, AStatus);
            // The status is part of the loop condition, so nothing is put back for other statuses.
            // The 6 is the number of pairs in Booked and has to follow it. The values come from
            // the edited row for the whole entry.
            for (int i = 0; AStatus == QLatin1String("O") && i < 6; ++i)
                WriteCell(Booked[i][0], r, booked[i]);
        }
    }
    MarkChanged(KalmoraTimeSheetModuleLocal::DataSetName);
}

// ---------------------------------------------------------------------------
// Finalizing

bool TKalmoraTimesheetModuleForm::ValidateRow(int ARow)
{
    using namespace KalmoraTimeSheetModuleLocal;
    // A block that repeats the fee above continues it: the comment and the mile readings are asked
    // for once, on the first block of the run.
    const bool continues = ARow > 0 && Cell("FEE_ID", ARow) == Cell("FEE_ID", ARow - 1);
    // CellHint returns nothing; the comma lets one statement show the hint and answer false. The
    // first gap found ends the check, so the user is led to one cell at a time.
    if (Cell("FEE_ID", ARow).isEmpty())
        return CellHint(colActualFeeCode, ARow, QStringLiteral("Fee code is missing.")), false;
    if (Cell("CLIENT_REQUIRED", ARow) == QLatin1String("Y") && Cell("INCIDENT_ID", ARow).isEmpty())
        return CellHint(colIncident, ARow, QStringLiteral("Incident is missing.")), false;
    const QString status = Cell("STATUS", ARow);
    // The length is tested because contains would also find an empty text or several letters in a
    // row, such as "CE", in CommentStates.
    if (Cell("COMMENT", ARow).isEmpty() && status.size() == 1 && CommentStates.contains(status) && !continues)
        return CellHint(colComment, ARow, QStringLiteral("Comment is missing.")), false;
    if (Cell("FEE_CATEGORY", ARow) == QLatin1String("D") && !continues) {
        if (Cell("START_MILE", ARow).isEmpty())
            return CellHint(colStartMile, ARow, QStringLiteral("Start mile is missing")), false;
        if (Cell("STOP_MILE", ARow).isEmpty())
            return CellHint(colStopMile, ARow, QStringLiteral("Stop mile is missing")), false;
    }
    // This holds for continuing blocks and other categories too: whoever enters a reading must
    // explain it.
    if (Cell("MILEAGE_COMMENT", ARow).isEmpty() && (!Cell("START_MILE", ARow).isEmpty() || !Cell("STOP_MILE", ARow).isEmpty()))
        return CellHint(colMileageComment, ARow, QStringLiteral("Mileage comment is missing")), false;
    return true;
}

// Every row of an open timesheet must be complete before it is attested.
bool TKalmoraTimesheetModuleForm::FinalizeChecks()
{
    // The row the user is on is checked first, so its gap is shown without jumping away. The loop
    // then goes through the sheet from the top, where a missing status counts too.
    if (!ValidateRow(grdTimeSheet->CurrentRow()))
        return false;
    for (int r = 0; r < grdTimeSheet->RowCount(); ++r) {
        if (Cell("STATUS", r).isEmpty())
            return CellHint(colStatus, r, QStringLiteral("Status is missing")), false;
        if (!ValidateRow(r))
            return false;
    }
    // Whoever may change finalized sheets can take the step back, so the warning is shown to the
    // others alone.
    return Granted(KalmoraTimeSheetModuleLocal::ChangeFinalizedRight, KALMORA_PERMISSION_ACCESS)
           || KalmoraCustomResources->ShowConfirmation(
               QStringLiteral("Once your timesheet has been finalized, you may not be able to make any additional "
                              "changes. Do you wish to proceed?"));
}

void TKalmoraTimesheetModuleForm::btnFinalizeClick()
{
    using namespace KalmoraTimeSheetModuleLocal;
    if (!KalmoraCustomResources || FTimeSheetHeaderID <= 0)
        return;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
    // One button and one server call serve both directions: an empty status means the sheet is
    // about to be finalized, otherwise it is reopened.
    const bool finalizing = FStatus.isEmpty();
    const QString question =
        finalizing ? QStringLiteral("By finalizing this timesheet, I am attesting that the information included is a fair "
                                    "and accurate representation of my time worked on this day.\n\nAre you sure you "
                                    "want to finalize this timesheet?")
                   : QStringLiteral("Are you sure you want to unfinalize this timesheet?");
    if (!KalmoraCustomResources->ShowConfirmation(question))
        return;
    // The value being typed has to be in its cell before FinalizeChecks reads the rows.
    grdTimeSheet->ApplyEditing();
    // Reopening needs no complete rows, so the checks are skipped for it. After a failed check the
    // focus goes to the grid, where CellHint has already chosen the cell.
    if (finalizing && !FinalizeChecks()) {
        grdTimeSheet->setFocus();
        return;
    }
    // What the day finalizes is what the server holds: a refused row stops it.
    if (!SendChanges())
        return;
    std::unique_ptr<TDataSet> answer(OpenQuery(Schedule, QStringLiteral("FinalizeTimeSheet"),
                                               {QStringLiteral("TimeSheetHeaderID"), QStringLiteral("UserID")},
                                               {FTimeSheetHeaderID, LoginUser() ? LoginUser()->ID() : 0}));
    if (!answer || answer->IsEmpty())
        return;
    FinalizeAnswer(answer->FieldByName(QStringLiteral("RESULT"))->AsInteger(),
                   answer->FieldByName(QStringLiteral("FEE_ID"))->AsString());
}

void TKalmoraTimesheetModuleForm::FinalizeAnswer(int AResult, const QString &AFeeID)
{
    using namespace KalmoraTimeSheetModuleLocal;
    const QString failed = QStringLiteral("Failed to finalize the timesheet!");
    switch (AResult) {
    case -1:
        // Leaves without a reload, unlike the answers that end in break.
        return Warn(Title, failed, QStringLiteral("The timesheet has been posted already."));
    case -2:
        Warn(Title, failed, QStringLiteral("One or more group attendences are missing."));
        break;
    case -3:
        Warn(Title, failed, QStringLiteral("One or more status are missing."));
        break;
    case -5:
        Warn(Title, failed, QStringLiteral("Can't find the timesheet."));
        break;
    case -6:
        // The first row with the disallowed fee is shown to the user, and the rows are not
        // reloaded, so the hint stays with its cell. If no row has that fee, or none was named,
        // the sheet is reloaded instead.
        for (int r = 0; !AFeeID.isEmpty() && r < grdTimeSheet->RowCount(); ++r)
            if (Cell("FEE_ID", r) == AFeeID)
                return CellHint(colActualFeeCode, r, QStringLiteral("The fee code is disallowed for the provider."));
        break;
    // Success and unlisted answers need no message: the reload below fetches the new status, and
    // UpdateEditState turns it into the button's caption.
    default:
        break;
    }
    UpdateModule();
}

// ---------------------------------------------------------------------------
// Actions

void TKalmoraTimesheetModuleForm::actRefreshExecute()
{
    // Refreshing, adjusting, inserting and deleting read the day anew: a
    // refused save stops them with the typed rows kept.
    if (!SendChanges())
        return;
    // The save above comes before the question, so a user who then declines keeps the entries,
    // already stored.
    if (Refused(QStringLiteral("Can not refresh the timesheet!")) || !KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("When refreshing the timesheet from the scheduler, all previous timesheet entries for this "
                           "day will be erased!"),
            true))
        return;
    if (FTimeSheetHeaderID > 0) {
        // What is still marked as changed belongs to the rows about to be deleted and must not be
        // sent after them.
        ClearChanges();
        // The lock of the timesheet that goes goes with it.
        if (LockedBy().isEmpty())
            UnlockProcess(KalmoraTimeSheetModuleLocal::ModuleID, FTimeSheetHeaderID);
        CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("DeleteRecord"),
                 {QStringLiteral("TBL_TIMESHEET_HEADER"), FTimeSheetHeaderID});
    }
    // Loaded directly and not through the module, so the steps that activation would take are made
    // here: the new sheet has another header ID, which needs its own lock before the edit state is
    // worked out.
    LoadTimeSheet(ProviderID(), Context("StartTime"), Context("StopTime"), ScheduleDate());
    LockTimeSheet();
    UpdateEditState();
}

void TKalmoraTimesheetModuleForm::actAdjustTimeSheetExecute()
{
    using namespace KalmoraTimeSheetModuleLocal;
    if (!SendChanges())
        return;
    // Not left to Refused, since a finalized sheet may be adjusted by a user with the right to
    // change it; a posted one may not.
    if (FStatus == QLatin1String("P")
        || (FStatus == QLatin1String("F") && !Granted(ChangeFinalizedRight, KALMORA_PERMISSION_ACCESS)))
        return Warn(Title, QStringLiteral("Can not adjust the timesheet!"), FinalizedOrPosted);
    std::unique_ptr<TDataSet> check(OpenQuery(Schedule, QStringLiteral("CheckTimeSheet"),
                                              {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate")},
                                              {ProviderID(), QVariant(ScheduleDate().startOfDay())}));
    if (!check || check->IsEmpty() || !Module())
        return;
    int start = check->FieldByName(QStringLiteral("START_TIME"))->AsInteger();
    int stop = check->FieldByName(QStringLiteral("STOP_TIME"))->AsInteger();
    TKalmoraNewTimeSheetDialogForm dialog;
    // Held until the method ends, so the adjustment and the reload also run while notices are just
    // noted.
    const auto resume = SuspendModule();
    if (!dialog.Adjust(QStringLiteral("You have just asked for a timesheet to be adjusted for %1")
                           .arg(FieldFormat::DisplayDate(ScheduleDate())),
                       check->FieldByName(QStringLiteral("INTERVAL"))->AsInteger(), start, stop))
        return;
    Module()->SetContexts(QStringLiteral("StartTime"), start);
    Module()->SetContexts(QStringLiteral("StopTime"), stop);
    // The answer is 0 when the sheet is not found and negative when entries lie outside the new
    // hours; above 0 the adjustment was made.
    const int result = VarToInt(CallFunc(Schedule, QStringLiteral("AdjustTimeSheet"),
                                         {FTimeSheetHeaderID, start, stop, QStringLiteral("N")}));
    const QString failed = QStringLiteral("Failed to adjust timesheet");
    if (result == 0)
        return Warn(QStringLiteral("Adjust Timesheet"), failed, QStringLiteral("Can't find the timesheet."));
    if (result < 0)
        return Warn(QStringLiteral("Adjust Timesheet"), failed,
                    QStringLiteral("There were data either before %1 or at/after %2").arg(ClockText(start), ClockText(stop)));
    // The chosen hours are passed straight on, the same values that were put in the contexts.
    LoadTimeSheet(ProviderID(), start, stop, ScheduleDate());
    UpdateEditState();
}

// New blocks go where the dialog says; the first of them is selected.
void TKalmoraTimesheetModuleForm::actInsertTimeSheetExecute()
{
    if (!SendChanges())
        return;
    if (FTimeSheetHeaderID <= 0 || !Module())
        return;
    // The dialog starts from the time of the current row, or from 0 in an empty sheet; -1 for
    // incident and fee means none chosen.
    int start = grdTimeSheet->RowCount() > 0 ? Cell("START_TIME", grdTimeSheet->CurrentRow()).toInt() : 0;
    int duration = 0, incident = -1, fee = -1;
    TKalmoraTimeSheetInsertOptionDialog dialog;
    {
        // The suspension covers the dialog alone. The module is running again when the blocks are
        // inserted and reloaded.
        const auto resume = SuspendModule();
        if (!dialog.Execute(FTimeSheetHeaderID, colActualFeeCode->Items, colIncident->Items, start, duration, incident, fee))
            return;
    }
    const int first = VarToInt(CallFunc(KalmoraTimeSheetModuleLocal::Schedule, QStringLiteral("InsertTimeSheet"),
                                        {FTimeSheetHeaderID, start, duration, incident, fee}));
    if (first <= 0 || !Module())
        return;
    // The answer is the ID of the first new block. Kept as ContextID, it makes the reload select
    // that row; without an ID nothing is reloaded.
    Module()->SetContexts(QStringLiteral("ContextID"), first);
    UpdateModule();
}

void TKalmoraTimesheetModuleForm::actDeleteExecute()
{
    if (!SendChanges())
        return;
    if (Refused(QStringLiteral("Can not delete the timesheet!")) || FTimeSheetHeaderID <= 0 || !KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete this timesheet?")))
        return;
    // After the confirmation, waiting changes are dropped so that closing does not try to save
    // them into a deleted sheet.
    ClearChanges();
    if (LockedBy().isEmpty())
        UnlockProcess(KalmoraTimeSheetModuleLocal::ModuleID, FTimeSheetHeaderID);
    CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("DeleteRecord"),
             {QStringLiteral("TBL_TIMESHEET_HEADER"), FTimeSheetHeaderID});
    // Set to 0 before closing: UnlockTimeSheet then returns early and neither saves nor gives back
    // a lock that is already gone.
    FTimeSheetHeaderID = 0;
    if (Module())
        Module()->Close();
}

void TKalmoraTimesheetModuleForm::actPrintExecute()
{
    if (!Module())
        return;
    // The module is suspended while the printout is launched and resumed on return.
    const auto resume = SuspendModule();
    Launch(QStringLiteral("M_435"), {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate")},
           {ProviderID(), QVariant(edtScheduleDate->AsDate().startOfDay())});
}

void TKalmoraTimesheetModuleForm::actContactLogsExecute()
{
    std::unique_ptr<TDataSet> incident(OpenQuery(KalmoraTimeSheetModuleLocal::Lookup, QStringLiteral("IncidentDetails"),
                                                 {QStringLiteral("IncidentID")},
                                                 {Cell("INCIDENT_ID", grdTimeSheet->CurrentRow()).toInt()}));
    // The logs belong to the client, while the row knows just the incident, so the client is
    // looked up first. If none is found, nothing is opened.
    const int client = incident && !incident->IsEmpty() ? incident->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger() : 0;
    if (client > 0)
        OpenContactLogs(client);
}

void TKalmoraTimesheetModuleForm::actUnlockExecute()
{
    // Asked first, because taking the sheet over ends another user's hold on it.
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("Unlock timesheet"), QStringLiteral("Are you sure you want to unlock the timesheet?"),
            QStringLiteral("Please note! If you unlock a timesheet that another user is editing, they will lost all of "
                           "their changes.")))
        return;
    TakeoverProcess(KalmoraTimeSheetModuleLocal::ModuleID, FTimeSheetHeaderID);
}

// ---------------------------------------------------------------------------
// Choosing a date

void TKalmoraTimesheetModuleForm::edtScheduleDateAcceptDate(const QDate &ADate, bool &AAccept)
{
    using namespace KalmoraTimeSheetModuleLocal;
    // During an update the date is being set by the form itself; the accept flag is left untouched
    // and nothing is loaded.
    if (IsUpdating() || !ADate.isValid() || !Module())
        return;
    // Refused from here on, so each early return leaves the edit on the day still shown. Just the
    // end of the method accepts.
    AAccept = false;
    // Another day replaces this one only once what waits is saved.
    if (!SendChanges())
        return;
    std::unique_ptr<TDataSet> check(OpenQuery(Schedule, QStringLiteral("CheckTimeSheet"),
                                              {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate")},
                                              {ProviderID(), QVariant(ADate.startOfDay())}));
    if (!check || check->IsEmpty())
        return;
    const auto date = [&](const char *AName) {
        TField *f = check->FieldByName(QLatin1String(AName));
        // A null field becomes an invalid date, which the tests below read as nothing outstanding.
        return f->IsNull() ? QDate() : f->AsDateTime().date();
    };
    int start = check->FieldByName(QStringLiteral("START_TIME"))->AsInteger();
    int stop = check->FieldByName(QStringLiteral("STOP_TIME"))->AsInteger();
    // A day that already has its sheet is opened without questions. For a new one, a missed day is
    // reported before an unfinalized one, and either of them stops it; SwitchProvider does not
    // stop for them.
    if (check->FieldByName(QStringLiteral("TIMESHEET_HEADERID"))->AsInteger() <= 0) {
        const QString failed = QStringLiteral("Failed to initiate a new time sheet");
        if (const QDate missed = date("MISSED_TIMESHEET_DATE"); missed.isValid())
            return Warn(Title, failed,
                        QStringLiteral("A timesheet is still required for %1")
                            .arg(QLocale(QLocale::English).toString(missed, QStringLiteral("dddd MMMM dd, yyyy"))));
        if (const QDate open = date("TIMESHEET_DATE"); open.isValid())
            return Warn(Title, failed,
                        QStringLiteral("The provider has timesheet (%1) remains unfinalized.")
                            .arg(FieldFormat::DisplayDate(open)));
        // start and stop come in as proposed hours and go out as the chosen ones; cancelling
        // leaves the date unaccepted.
        if (!AskNewTimeSheet(ADate, check->FieldByName(QStringLiteral("INTERVAL"))->AsInteger(), start, stop))
            return;
    }
    AAccept = true;
    // The hours and the day go to the contexts together, before the reload that reads them; a load
    // in between would mix the new day with the old hours.
    Module()->SetContexts(QStringLiteral("StartTime"), start);
    Module()->SetContexts(QStringLiteral("StopTime"), stop);
    Module()->SetContexts(QStringLiteral("ScheduleDate"), QVariant(ADate.startOfDay()));
    UpdateModule();
}
