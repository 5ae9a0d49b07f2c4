/*
 * Shows one client's progress notes in a grid, narrowed by incident, provider and status, and runs
 * the toolbar and keyboard actions on them. The filter values live in the module's properties, not
 * only in the boxes: a filter handler writes its property first and then calls LoadList, which
 * reads the properties and asks the server for the rows. Opening the screen and Reload take the
 * same path through KCustomModuleFormViewInitialize, so a change made on the server shows up after
 * a full reread. The status "#" stands for the deleted notes and turns the delete action into
 * restore, so code that changes the status must also call SetDeleteMeaning. The grid's rows are
 * never saved from here; changes go to the server through calls of their own.
 */
#include "Clinical/KalmoraClientActivityByProgressNoteModule.h"
#include "LocaleFormat.h"
#include "Clinical/KalmoraClientViewActions.h"
#include "Clinical/KalmoraClinicalControls.h"

#include "Accounts/KalmoraIncidentMeasureDialog.h"
#include "Clinical/KalmoraProgressNoteDateDialog.h"
#include "DB.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "KalmoraUtils.h"
#include "Records/KalmoraICD9ToICD10Dialog.h"
#include "Records/KalmoraIncidentGoalsDialog.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraClientHeader.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Shell/KalmoraFormText.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"
#include "Catalogue/KalmoraScreenActions.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>

namespace KalmoraClientActivityByProgressNoteModuleLocal {

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// ListFunc names the server query and the column setup, while ListName is the name the opened rows
// get in OpenList. The two differ only by an underscore and are not interchangeable.
const QString ListFunc = QStringLiteral("PROGRESS_NOTE");
const QString ListName = QStringLiteral("PROGRESSNOTE");
constexpr int NoteEditor = KalmoraScreens::NoteEditor;
// TransferModule is compared with the module ID that ModuleActions is asked for. It is not the
// right that is checked; that is TransferRight.
constexpr int TransferModule = KalmoraActionRights::TransferNotesAndDocuments;
constexpr int TransferRight = KalmoraActionRights::TransferProgressNotes;
constexpr int PortalRight = KalmoraActionRights::ClientPortalAvailability;

using KalmoraClinicalControls::WarnAt;

} // namespace KalmoraClientActivityByProgressNoteModuleLocal

TKalmoraClientActivityByProgressNoteModule::TKalmoraClientActivityByProgressNoteModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("daily note(s)");
}

// The client name reads "Unknown" until KCustomModuleFormViewInitialize has read the client's
// header. The constructor only builds controls and actions and loads no rows.
TKalmoraClientActivityByProgressNoteModuleForm::TKalmoraClientActivityByProgressNoteModuleForm(QObject *AOwner,
                                                                                               QWidget *AParent)
    : TKalmoraOptionListModuleForm(AOwner, AParent), FClientName(QStringLiteral("Unknown"))
{
    setObjectName(QStringLiteral("KalmoraClientActivityByProgressNoteModuleForm"));
    setWindowTitle(QStringLiteral("Activities by Progress Note"));
    BuildFilterBar();
    BuildColumns();
    BuildActions();
}

TKalmoraClientActivityByProgressNoteModuleForm::~TKalmoraClientActivityByProgressNoteModuleForm() = default;

void TKalmoraClientActivityByProgressNoteModuleForm::BuildFilterBar()
{
    // The cast is unchecked, so the option bar must already have a horizontal box layout when this
    // runs.
    auto *row = static_cast<QHBoxLayout *>(gbxOptionBar->layout());
    const auto combo = [this, row](const char *AName, const char *ACaption, int AWidth) {
        return KalmoraClinicalControls::AddCaptionedBox<QComboBox>(gbxOptionBar, row, AName, QString::fromLatin1(ACaption),
                                                                   AWidth, 12);
    };
    cbxIncident = combo("cbxIncident", "INCIDENT:", 280);
    cbxStatus = combo("cbxStatus", "STATUS:", 140);
    cbxProvider = combo("cbxProvider", "PROVIDER:", 180);
    row->addStretch();
    cbxStatus->setMaxVisibleItems(16);
    // The second string of each pair becomes the item's data, goes into the Status property and is
    // sent to the server as it stands. "*" has to stay first, because an unknown status falls back
    // to index 0.
    const char *const statuses[][2] = {
        {"All", "*"}, {"Complete Signed", "C"}, {"Complete Unsigned", "U"}, {"Incomplete", "X"}, {"Deleted Note(s)", "#"}};
    for (const auto &s : statuses)
        cbxStatus->addItem(QString::fromLatin1(s[0]), QString::fromLatin1(s[1]));
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // filling the boxes in code does not start a load.
    connect(cbxIncident, &QComboBox::activated, this, [this](int) { IncidentChanged(); });
    connect(cbxProvider, &QComboBox::activated, this, [this](int) { ProviderChanged(); });
    connect(cbxStatus, &QComboBox::activated, this, [this](int) { StatusChanged(); });
}

void TKalmoraClientActivityByProgressNoteModuleForm::BuildColumns()
{
    colStatus->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        AText = RowField("COMMENTS", ARow).isEmpty() ? QStringLiteral("-1") : QStringLiteral("5");
    };
    colKind = KalmoraAddListColumn<TKDBCheckBoxColumn>(grdList, "colKind", "ANNOTATION", "Annotation");
    colKind->SetWidth(68);
    colKind->SetAlignment(taCenter);
    colGoal = KalmoraAddListColumn<TKDBImageColumn>(grdList, "colGoal", "GOAL", "Goal");
    colGoal->SetWidth(40);
    // Without the global resources the column gets no image list, and the screen still opens.
    if (KalmoraGlobalResources)
        colGoal->SetImages(KalmoraGlobalResources->imgToolBars);
    // The cell's text is the index of a picture in the image list: 81 for a note with goals, and
    // -1, which is no valid index, for the others.
    colGoal->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        AText = RowField("GOAL", ARow) == QLatin1String("Y") ? QStringLiteral("81") : QStringLiteral("-1");
    };
    colDate = KalmoraAddListColumn<TKDBDateColumn>(grdList, "colDate", "SERVICE_DATE", "Date");
    colProvider = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colProvider", "PROVIDER_NAME", "Provider");
    colCoprovider = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colCoprovider", "COPROVIDER_NAME", "Co-provider");
    colQuantity = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colQuantity", "QUANTITY_UNIT", "Quantity");
    // The column is bound to the unit, and the amount is put in front of it only when it is a
    // number other than zero. A quantity of "2" with the unit "hr" reads "2 hr"; an empty quantity
    // or "0" leaves just "hr".
    colQuantity->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        const QString quantity = RowField("QUANTITY", ARow);
        if (!quantity.isEmpty() && quantity.toDouble() != 0)
            AText = quantity + QLatin1Char(' ') + RowField("QUANTITY_UNIT", ARow);
    };
    colNoteStatus = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colNoteStatus", "NOTE_STATUS", "Status");
    colNoteStatus->OnCellFormatting = [](TKCustomColumn *, int, QString &AText, TColor &, QFont &, TKCellState) {
        AText = StatusWord(AText);
    };
    colIncident = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colIncident", "DESCRIPTION", "Incident");
    // The contact date goes in front only when both it and the description are filled, so a row
    // without an incident text does not show a lone date.
    colIncident->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        const QString contact = RowField("CONTACT_DATE", ARow);
        if (!contact.isEmpty() && !AText.isEmpty())
            AText = contact + QLatin1Char(' ') + AText;
    };
    colClientPortal = KalmoraAddListColumn<TKDBCheckBoxColumn>(grdList, "colClientPortal", "CLIENT_PORTAL", "Portal");
    colClientPortal->SetAlignment(taCenter);
    colClientPortal->OnCellClick = [this](TKCustomColumn *, int ARow) { ToggleClientPortal(ARow); };
    // Rows cannot be added in the grid; a new note comes from NewProgressNote, where the server
    // creates it.
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    // Only the Portal cell reacts, and through its dialog, never as an edit.
    grdList->OnBeforeEdit = [](QObject *, int, int, bool &Accept) { Accept = false; };
    // The grid's double-clicks and keys are handled in eventFilter, which sees them before the
    // grid does.
    grdList->installEventFilter(this);
}

// Turns the server's status letter into the words of the status box. A letter it does not know is
// returned unchanged, so it stays visible in the cell. Keep the words in step with the list in
// BuildFilterBar.
QString TKalmoraClientActivityByProgressNoteModuleForm::StatusWord(const QString &ALetter)
{
    if (ALetter == QLatin1String("C"))
        return QStringLiteral("Complete Signed");
    if (ALetter == QLatin1String("U"))
        return QStringLiteral("Complete Unsigned");
    if (ALetter == QLatin1String("X"))
        return QStringLiteral("Incomplete");
    return ALetter;
}

// Reads a field of a row as text; a negative row means the current one. With no data or a row out
// of range the result is empty, which toInt turns into 0, and callers take an ID of 0 as "no
// note".
QString TKalmoraClientActivityByProgressNoteModuleForm::RowField(const char *AField, int ARow) const
{
    if (ARow < 0)
        ARow = grdList->CurrentRow();
    // The lower bound is tested again because the current row itself can be negative when nothing
    // is selected.
    if (!grdList->IsDataSetAvailable() || ARow < 0 || ARow >= grdList->RowCount())
        return QString();
    return grdList->FieldByName(QString::fromLatin1(AField), ARow);
}

// Asks for the plain access permission on a right. The action rows ask Offers instead, which takes
// a screen action, so the two kinds of constant must not be mixed.
bool TKalmoraClientActivityByProgressNoteModuleForm::Access(int ARight) const
{
    return Granted(ARight, KALMORA_PERMISSION_ACCESS, -1);
}

// A missing module or an empty Status reads as "*", so callers can compare the result with "#"
// without testing for either case first.
QString TKalmoraClientActivityByProgressNoteModuleForm::StatusFilter() const
{
    const QString status = Module() ? Module()->property("Status").toString() : QString();
    return status.isEmpty() ? QStringLiteral("*") : status;
}

// Without a module the value is dropped, and StatusFilter goes on answering "*".
void TKalmoraClientActivityByProgressNoteModuleForm::SetStatusFilter(const QString &AStatus)
{
    if (Module())
        Module()->setProperty("Status", AStatus);
}

// The toolbar's action rows, in the order shown.
void TKalmoraClientActivityByProgressNoteModuleForm::BuildActions()
{
    using namespace KalmoraScreenActions;
    TuneListActions();
    // The list is created empty and filled only when ModuleActions is asked for it, so it has to
    // exist before the first such request.
    actTransfer = new TCustomActionList(this);
    BuildNoteActions();
    BuildChargeActions();
    // Client and incident are passed as functions, so each action uses the values at the moment it
    // runs and not those from when the toolbar was built.
    AddClientAccountViewActions(
        actPublics, this, [this](const TKalmoraScreenAction &A) { return Offers(A); },
        {NotesListActivityByService, NotesListActivityByInvoice, NotesListActivityByPayment},
        [this] { return NoteClient(); }, [this] { return NoteIncident(); });
    BuildClientActions();
    BuildVisitActions();
}

// The list screen's own actions, as this screen names and guards them.
void TKalmoraClientActivityByProgressNoteModuleForm::TuneListActions()
{
    namespace L = KalmoraClientActivityByProgressNoteModuleLocal;
    // The list base's new row and print are not this list's: hidden, and
    // kept off when the base's update would offer them again (a key reaches
    // an enabled action though it is hidden).
    for (TCustomAction *a : {actNewRecord, actPrint}) {
        a->SetVisible(false);
        a->OnUpdate = [](TCustomAction *A) { A->SetEnabled(false); };
    }
    actSelectCurrent->SetCaption(QStringLiteral("Select current progress note"));
    actDeselectCurrent->SetCaption(QStringLiteral("Deselect current progress note"));
    actSelectAll->SetCaption(QStringLiteral("Select all progress notes"));
    actDeselectAll->SetCaption(QStringLiteral("Deselect all progress notes"));
    // Delete and restore work on the flagged rows, not on the current one, so the action stays off
    // until at least one row is flagged.
    actDeleteRecords->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(Selections()->Count() > 0 && Offers(KalmoraScreenActions::NotesListDelete));
    };
    // One action serves both meanings, and the status is read at the click. Both also share the
    // one permission, NotesListDelete.
    actDeleteRecords->OnExecute = [this](TCustomAction *A) {
        if (StatusFilter() == QLatin1String("#"))
            RestoreNotes();
        else
            actDeleteRecordsExecute(A);
    };
    SetDeleteMeaning();
}

int TKalmoraClientActivityByProgressNoteModuleForm::NoteClient() const
{
    return Context("ClientID");
}

int TKalmoraClientActivityByProgressNoteModuleForm::NoteIncident() const
{
    return Context("IncidentID");
}

// The incident shown in the box, or 0 when nothing is selected. NoteIncident reads the module's
// property instead; IncidentChanged brings the two together by storing the box's value there.
int TKalmoraClientActivityByProgressNoteModuleForm::ChosenIncident() const
{
    return cbxIncident->currentData().toInt();
}

// True only when the list holds rows and the grid itself has the keyboard focus. Editing and
// adding goals depend on it, and this is why the filter handlers end by giving the focus back to
// the grid: with the focus left in a filter box these actions would stay disabled.
bool TKalmoraClientActivityByProgressNoteModuleForm::ListFocused() const
{
    TDataSet *ds = dsGrid->DataSet();
    return ds && ds->Active() && !ds->IsEmpty() && grdList->hasFocus();
}

void TKalmoraClientActivityByProgressNoteModuleForm::BuildNoteActions()
{
    using namespace KalmoraScreenActions;
    namespace L = KalmoraClientActivityByProgressNoteModuleLocal;
    // Each row names the member that keeps the action, or nullptr when the form needs no pointer
    // to it, then gives its name, its caption, the test that enables it and the step it runs. A
    // row named "-" separates groups.
    AddActionRows(
        actPublics,
        {
            {&actNewNote, "actNewNote", "New Progress Note", nullptr, -1,
             [this] {
                 // A new note is not offered on the list of deleted notes, nor when charges and
                 // notes exclude each other.
                 return StatusFilter() != QLatin1String("#") && !ChargesAndNotesExclusive() && Offers(NotesListNew);
             },
             [this] { NewProgressNote(); }},
            {&actEditNote, "actEditNote", "Edit current progress note", nullptr, -1,
             [this] { return ListFocused() && StatusFilter() != QLatin1String("#") && Offers(NotesListEdit); },
             [this] { EditProgressNote(); }},
            {&actPrintNotes, "actPrintNotes", "Print progress notes", nullptr, -1,
             [this] { return Selections()->Count() > 0 && Offers(NotesListPrintNotes); },
             [this] { PrintProgressNotes(Selections()->CommaText(), NoteClient(), ChosenIncident()); }},
            {nullptr, "actPrintAccountStatements", "Print Account Statements", nullptr, -1,
             [this] { return Offers(NotesListPrintAccountStatements); },
             [this] {
                 PrintAccountStatements(QString(), QString::number(NoteClient()), NoteIncident(), NoteClient());
             }},
            {nullptr, "actPrintClientStatements", "Print Client Statements", nullptr, -1,
             [this] { return Offers(NotesListPrintClientStatements); },
             [this] { PrintClientStatements(QString::number(NoteClient()), NoteIncident(), -1); }},
            {nullptr, "actPrintLabel", "Print client label", nullptr, -1,
             [this] { return Offers(NotesListPrintLabel) && FContactType == QLatin1String("PT"); },
             [this] { PrintContactLabel(NoteClient(), -1); }},
            {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
        });
}

void TKalmoraClientActivityByProgressNoteModuleForm::BuildChargeActions()
{
    using namespace KalmoraScreenActions;
    AddActionRows(actPublics,
                  {
                      {nullptr, "actNewTreatment", "New Treatment", nullptr, -1,
                       [this] { return !ChargesAndNotesExclusive() && Offers(NotesListNewTreatment); },
                       [this] {
                           // Only a result above 0 means treatments were added, so a cancelled
                           // entry does not cost a reload.
                           if (AddTreatments(-1, -1, NoteClient(), NoteIncident(), -1) > 0)
                               Reload();
                       },
                       QKeySequence(Qt::Key_F10)},
                      {nullptr, "actProduceInvoice", "Produce invoice", nullptr, -1,
                       [this] { return Offers(NotesListProduceInvoice); },
                       [this] {
                           // The call gets a local copy, so whatever it writes to its argument
                           // does not reach the screen's IncidentID.
                           int id = NoteIncident();
                           ProduceIncidentInvoice(id, QString());
                       },
                       QKeySequence(Qt::Key_F11)},
                      {nullptr, "actPayment", "Payment", nullptr, -1, [this] { return Offers(NotesListPayment); },
                       [this] {
                           int id = NoteIncident();
                           ProduceIncidentPayment(NoteClient(), true, id, nullptr);
                       },
                       QKeySequence(Qt::Key_F12)},
                      {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
                  });
}

void TKalmoraClientActivityByProgressNoteModuleForm::BuildClientActions()
{
    using namespace KalmoraScreenActions;
    AddActionRows(actPublics,
                  {
                      {nullptr, "actActivityByDocument", "Activity by document", nullptr, -1,
                       [this] { return Offers(NotesListActivityByDocument); },
                       [this] { OpenClientDocuments(NoteClient(), NoteIncident()); }, QKeySequence(Qt::Key_F8)},
                      {nullptr, "actContactLogs", "Contact logs", nullptr, -1,
                       [this] { return NoteClient() > 0 && Offers(NotesListContactLogs); },
                       [this] { OpenContactLogs(NoteClient()); }},
                      {nullptr, "actActivityByGoal", "Activity by goal", nullptr, -1,
                       [this] { return Offers(NotesListActivityByGoal); },
                       [this] { OpenClientGoals(NoteClient(), NoteIncident()); }},
                      {nullptr, "actAddGoals", "Add incident goal(s)", nullptr, -1,
                       [this] { return ListFocused() && Offers(NotesListAddGoals); },
                       [this] {
                           // The goals go to the incident of the current row and not to the one in
                           // the filter. A row without an incident gives 0 and ends here.
                           const int id = RowField("INCIDENT_ID").toInt();
                           if (id <= 0)
                               return;
                           TKalmoraIncidentGoalsDialogForm sheet(this);
                           // The row's service date is handed over as the first date, and the two
                           // others stay empty. The reload after a successful entry lets the Goal
                           // column show the new state.
                           if (sheet.Add(id, VarToDateTime(RowField("SERVICE_DATE")), QDateTime(), QDateTime()))
                               Reload();
                       }},
                      {nullptr, "actIncidentMeasure", "Incident Measure", nullptr, -1,
                       [this] { return Offers(NotesListIncidentMeasure); }, [this] { IncidentMeasure(); }},
                      {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
                  });
}

void TKalmoraClientActivityByProgressNoteModuleForm::BuildVisitActions()
{
    using namespace KalmoraScreenActions;
    AddActionRows(
        actPublics,
        {
            {nullptr, "actSchedule", "Schedule", nullptr, -1, [this] { return Offers(NotesListSchedule); },
             [this] {
                 // The action's enabling test asks only for the right, so the client is checked
                 // here; without one the schedule does not open.
                 if (NoteClient() > 0)
                     OpenSchedule(NoteClient(), 0, NoteIncident(), -1, 0);
             }},
            {nullptr, "actSearchAppointments", "Search appointments", nullptr, -1,
             [this] { return Offers(NotesListSearchAppointments); },
             [this] {
                 if (NoteClient() > 0)
                     FindAppointment(NoteClient(), -1, -1, -1, -1, false);
             }},
            {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
            {nullptr, "actAccountSummary", "Account summary", nullptr, -1,
             [this] { return NoteClient() > 0 && Offers(NotesListAccountSummary); },
             [this] { OpenClientAccountSummary(NoteClient()); }},
            {nullptr, "actDischargeIncident", "Discharge incident", nullptr, -1,
             [this] { return Offers(NotesListDischarge); },
             [this] {
                 // Only the client is required here. The incident is passed as the box gives it,
                 // which can be 0.
                 if (NoteClient() > 0)
                     DischargeIncident(NoteClient(), ChosenIncident());
             }},
            {&actClientDetail, "actClientDetail", "Client/Group detail", nullptr, -1,
             [this] { return Offers(NotesListClientDetail); }, [this] { ClientDetail(); }, QKeySequence(), false},
            {nullptr, "actLaunchPhysiotec", "Launch Physiotec", nullptr, -1,
             [this] { return NoteClient() > 0 && Offers(NotesListHomeExercise); },
             [this] { LaunchWibbi(NoteClient(), ChosenIncident(), cbxProvider->currentData().toInt()); }},
            {nullptr, "actICD9ToICD10", "ICD9 to ICD10 Conversion ", nullptr, -1,
             [this] { return ChosenIncident() > 0 && Offers(NotesListICD9ToICD10); },
             [this] {
                 TKalmoraICD9ToICD10DialogForm dialog(this);
                 // After a conversion the notes panel is shown again for the same incident, while
                 // the grid's rows are left as they are.
                 if (dialog.Execute(ChosenIncident()))
                     ShowNotes(NoteClient(), QStringLiteral("PT"), ChosenIncident());
             }},
            {&actTimesheetDetail, "actTimesheetDetail", "View Timesheet activity detail", nullptr, -1,
             [] { return false; }, [] {}, QKeySequence(), false},
        });
}

// Matches the delete action's caption, hint and picture to the status filter. What the action does
// is decided separately from the same filter, so if this call is left out after a status change,
// the button could say delete while it restores.
void TKalmoraClientActivityByProgressNoteModuleForm::SetDeleteMeaning()
{
    const bool restore = StatusFilter() == QLatin1String("#");
    actDeleteRecords->SetCaption(restore ? QStringLiteral("Restore progress note(s)") : QStringLiteral("Delete progress note(s)"));
    actDeleteRecords->SetHint(restore ? QStringLiteral("Restore selected progress note(s)")
                                      : QStringLiteral("Delete selected progress note(s)"));
    actDeleteRecords->SetImageIndex(restore ? 9 : 1);
}

// ---- opening and the filters -------------------------------------------------------------------

void TKalmoraClientActivityByProgressNoteModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    namespace L = KalmoraClientActivityByProgressNoteModuleLocal;
    // The base class goes first, and everything below relies on the module it has been given.
    // Reload runs this method again on an open screen, so each step must bear being repeated.
    TKalmoraOptionListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    SuspendMainWindow();
    // The main window is resumed on every way out, including the early return when the client
    // cannot be read.
    TFinally resume([this] { ResumeMainWindow(); });
    InitColumns(L::Documentation, L::ListFunc);
    // Quantities are shown only to users who have the right to see amounts.
    colQuantity->SetVisible(Access(KalmoraActionRights::SeeAmounts));
    TKalmoraClientHeader client;
    const bool read = client.Read(*this, Context("ClientID"));
    // The name and contact type are taken over before the result is tested, so they are set even
    // when reading failed and no list is loaded.
    client.Assign(FClientName, FContactType);
    if (!read)
        return;
    // A screen opened without an incident starts on the client's last one. This has to come before
    // the incident box is filled and the list is loaded, as the query takes the incident from this
    // property.
    if (client.Found && Context("IncidentID") <= 0)
        SetContext("IncidentID", client.LastIncidentID);
    BeginUpdate();
    {
        TFinally end([this] { EndUpdate(); });
        // The signals are blocked while the boxes are filled, and the update count makes the
        // handlers return early as well. Locals are destroyed in reverse order, so the signals
        // come back first and EndUpdate runs last.
        const QSignalBlocker b1(cbxIncident), b2(cbxProvider), b3(cbxStatus);
        FillProviders();
        FillIncidents();
        // A status the box does not hold gives -1 from findData and is raised to 0, the "All"
        // entry.
        cbxStatus->setCurrentIndex(std::max(0, cbxStatus->findData(StatusFilter())));
    }
    SetDeleteMeaning();
    // The rows are loaded once, after the filters are settled, because FillProviders may have
    // reset the provider the query uses.
    LoadList();
}

void TKalmoraClientActivityByProgressNoteModuleForm::FillProviders()
{
    TStringList items;
    // The server answers with one "name=ID" line for each provider: the name becomes the item's
    // text and the ID its data.
    items.SetText(VarToStr(CallFunc(KalmoraClientActivityByProgressNoteModuleLocal::Lookup, QStringLiteral("Providers"), {-1})));
    // The box is emptied first, since a reload fills it again and would otherwise list the
    // providers twice.
    cbxProvider->clear();
    cbxProvider->addItem(QStringLiteral("All Providers"), 0);
    for (int i = 0; i < items.Count(); ++i)
        cbxProvider->addItem(items.Names(i), items.ValueFromIndex(i).toInt());
    // A provider no longer listed resets the filter.
    int provider = Context("ProviderID");
    if (cbxProvider->findData(provider) < 0)
        provider = 0;
    SetContext("ProviderID", provider);
    // Provider 0 finds the first entry, "All Providers". If the property held 12 and 12 is no
    // longer listed, it has become 0 by now, so the box and the query agree.
    cbxProvider->setCurrentIndex(cbxProvider->findData(provider > 0 ? provider : 0));
}

void TKalmoraClientActivityByProgressNoteModuleForm::FillIncidents()
{
    FillIncidentChoice(cbxIncident, LoginUser() ? LoginUser()->ID() : -1);
}

void TKalmoraClientActivityByProgressNoteModuleForm::LoadList()
{
    namespace L = KalmoraClientActivityByProgressNoteModuleLocal;
    // Names and values are matched by position, so a new parameter has to be added at the same
    // place in both lists. The user ID is -1 when nobody is logged in.
    TDataSet *rows = OpenQuery(L::Documentation, L::ListFunc,
                               {QStringLiteral("ClientID"), QStringLiteral("IncidentID"), QStringLiteral("ProviderID"),
                                QStringLiteral("Status"), QStringLiteral("UserID")},
                               {Context("ClientID"), Context("IncidentID"), Context("ProviderID"), StatusFilter(), (LoginUser() ? LoginUser()->ID() : -1)});
    OpenList(L::ListName, rows, true);
}

// Runs the whole opening again: header, filters and rows. The chosen filters survive because they
// are kept in the module's properties; without a module nothing happens.
void TKalmoraClientActivityByProgressNoteModuleForm::Reload()
{
    if (TKCustomModule *module = Module())
        KCustomModuleFormViewInitialize(this, module);
}

void TKalmoraClientActivityByProgressNoteModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraOptionListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    ShowClientViewPanels(*this);
}

void TKalmoraClientActivityByProgressNoteModuleForm::IncidentChanged()
{
    if (IsUpdating() || cbxIncident->currentIndex() < 0)
        return;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
    const int incident = cbxIncident->currentData().toInt();
    // With no provider filter set, the incident's primary provider becomes the filter. If incident
    // 40 has primary provider 7 and 7 is listed, the box and the property both change to 7; if it
    // is not listed, index 0 is taken and all providers stay. A provider already chosen is kept.
    if (Context("ProviderID") <= 0) {
        // The caller owns this result, and the smart pointer frees it when the block ends.
        std::unique_ptr<TDataSet> detail(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_DETAIL"),
                                                   {QStringLiteral("IncidentID")}, {incident}));
        if (detail && !detail->IsEmpty()) {
            const int provider = detail->FieldByName(QStringLiteral("PRIMARY_PROVIDERID"))->AsInteger();
            const QSignalBlocker b(cbxProvider);
            cbxProvider->setCurrentIndex(std::max(0, cbxProvider->findData(provider)));
            SetContext("ProviderID", cbxProvider->currentData().toInt());
        }
    }
    // The property has to be set before LoadList, which reads the incident from there and not from
    // the box.
    SetContext("IncidentID", incident);
    ShowNotes(Context("ClientID"), QStringLiteral("PT"), incident);
    ShowKeyInformation(Context("ClientID"), incident);
    LoadList();
    grdList->setFocus();
}

void TKalmoraClientActivityByProgressNoteModuleForm::ProviderChanged()
{
    if (IsUpdating() || cbxProvider->currentIndex() < 0)
        return;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
    SetContext("ProviderID", cbxProvider->currentData().toInt());
    LoadList();
    grdList->setFocus();
}

void TKalmoraClientActivityByProgressNoteModuleForm::StatusChanged()
{
    if (IsUpdating() || cbxStatus->currentIndex() < 0)
        return;
    // The status is stored first, because both the action's meaning and the query below read it
    // back through StatusFilter.
    SetStatusFilter(cbxStatus->currentData().toString());
    SetDeleteMeaning();
    LoadList();
    grdList->setFocus();
}

// ---- notes -------------------------------------------------------------------------------------

void TKalmoraClientActivityByProgressNoteModuleForm::NewProgressNote()
{
    namespace L = KalmoraClientActivityByProgressNoteModuleLocal;
    // A note cannot exist without an incident, so this is checked before the server is asked.
    const int incident = cbxIncident->currentData().toInt();
    if (incident <= 0) {
        KalmoraClientActivityByProgressNoteModuleLocal::WarnAt(cbxIncident, QStringLiteral("Incident is missing."));
        return;
    }
    // With "All Providers" chosen this is 0, and the server may answer -1, which is reported at
    // the provider box below.
    int provider = cbxProvider->currentData().toInt();
    QDateTime date = QDate::currentDate().startOfDay();
    TStringList providers;
    // Starts at 1 to leave out "All Providers", which is no provider a note could belong to. The
    // lines have the "name=ID" form again.
    for (int i = 1; i < cbxProvider->count(); ++i)
        providers.Add(cbxProvider->itemText(i) + QLatin1Char('=') + cbxProvider->itemData(i).toString());
    int note = 0;
    // Each -2 asks for another day or provider; only a cancel or another answer ends it.
    for (;;) {
        // The answer is the new note's ID when above 0, and otherwise a refusal code. If the first
        // call returns -2, the dialog changes the date or provider and the call is repeated with
        // them; if it then returns 315, the loop ends and note 315 is opened.
        note = VarToInt(CallAction(KalmoraScreenActions::NotesListNew, L::Documentation,
                                   QLatin1String(KalmoraFunctionNames::CreateProgressNote),
                                   {incident, provider, -1, date, QStringLiteral("Y"), 0, -1}));
        if (note != -2)
            break;
        TKalmoraProgressNoteDateDialogForm dialog(this);
        // A replacement for the dialog, when one is set, runs in its place with the same
        // arguments. Cancelling leaves the method with no note created.
        if (!(RunDateDialog ? RunDateDialog(dialog, providers, date, provider) : dialog.Execute(providers, date, provider)))
            return;
    }
    if (note == -1)
        KalmoraClientActivityByProgressNoteModuleLocal::WarnAt(cbxProvider, QStringLiteral("Progress note provider is missing."));
    else if (note == -3)
        KalmoraClientActivityByProgressNoteModuleLocal::WarnAt(cbxProvider, QStringLiteral("You are not allow to create/modify daily notes for other providers."));
    // This also ends the case of an answer of 0 or another negative code, for which no message is
    // shown.
    if (note <= 0)
        return;
    // The new note is remembered in the module before the editor opens.
    if (TKCustomModule *module = Module())
        module->setProperty("ContextID", note);
    OpenNote(note, true);
}

// Serves both the edit action and the double-click. With no current row the ID is 0 and nothing
// opens; the right to use the editor is checked in OpenNote, so both ways pass it.
void TKalmoraClientActivityByProgressNoteModuleForm::EditProgressNote()
{
    const int note = RowField("ID").toInt();
    if (note > 0)
        OpenNote(note, false);
}

void TKalmoraClientActivityByProgressNoteModuleForm::OpenNote(int ANoteID, bool ANew)
{
    namespace L = KalmoraClientActivityByProgressNoteModuleLocal;
    if (!Access(L::NoteEditor))
        return;
    // The log entry is written before the note opens, with 1 for a new note and 0 for an existing
    // one, and only when the settings ask for it. Without settings there is no log.
    if (GlobalSettings() && GlobalSettings()->RecordViewLog())
        CallFunc(L::Documentation, QStringLiteral("LogDocument"), {ANoteID, -1, QDateTime::currentDateTime(), ANew ? 1 : 0, 0});
    // The last argument is false when charges and notes exclude each other.
    OpenProgressNote(ANoteID, Context("ClientID"), !ChargesAndNotesExclusive());
}

// Returns true only after the user has confirmed and the request has been sent. When there is
// nothing to ask the user with, the answer counts as no, so notes are not deleted without a
// confirmation.
bool TKalmoraClientActivityByProgressNoteModuleForm::DeleteRecords(const QString &AIDs)
{
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete the activities and goals?")))
        return false;
    CallAction(KalmoraScreenActions::NotesListDelete, QLatin1String(KalmoraServiceNames::Housekeeping),
               QLatin1String(KalmoraFunctionNames::ArchiveRecord),
               {QLatin1String(KalmoraRecordTags::ProgressNote), AIDs});
    return true;
}

void TKalmoraClientActivityByProgressNoteModuleForm::RestoreNotes()
{
    // The flagged IDs are copied before anything else, since the selections are cleared further
    // down.
    const QString ids = Selections()->CommaText();
    if (ids.isEmpty() || !KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to restore the progress note(s)?")))
        return;
    CallAction(KalmoraScreenActions::NotesListDelete, QLatin1String(KalmoraServiceNames::Housekeeping),
               QLatin1String(KalmoraFunctionNames::RestoreRecord),
               {QLatin1String(KalmoraRecordTags::ProgressNote), ids});
    // Restored notes leave the list of deleted ones, so their flags and the search results are
    // dropped before the reload; otherwise a later action could still act on rows no longer shown.
    ClearSelections();
    ClearSearchResults();
    Reload();
}

void TKalmoraClientActivityByProgressNoteModuleForm::ToggleClientPortal(int ARow)
{
    namespace L = KalmoraClientActivityByProgressNoteModuleLocal;
    // The row is the clicked one and need not be the current row. A click where there is no note
    // gives 0 and ends here.
    const int note = RowField("ID", ARow).toInt();
    if (note <= 0 || !Access(L::PortalRight))
        return;
    const int style = GlobalSettings() ? GlobalSettings()->ProgressNoteReportStyle() : 0;
    // A toggle set on the form comes first, then the one registered with the seam. With neither,
    // the fallback answers false and the row stays as it is.
    const bool changed = RunPortalToggle ? RunPortalToggle(note, style)
                                         : Seams::Call(KalmoraProgressNoteSeams::PortalToggle,
                                                       [](int, int) { return false; }, note, style);
    if (!changed)
        return;
    TDataSet *ds = dsGrid->DataSet();
    // Editing works on the dataset's current record, so the note is looked up by its ID before the
    // row is changed.
    if (!ds || !ds->Locate(QStringLiteral("ID"), note))
        return;
    // The server already holds the new state: the row only follows it.
    TField *portal = ds->FieldByName(QStringLiteral("CLIENT_PORTAL"));
    ds->Edit();
    // "Y" becomes "N", and any other value, an empty one included, becomes "Y".
    portal->SetAsString(BoolToYN(portal->AsString() != QLatin1String("Y")));
    ds->Post();
}

void TKalmoraClientActivityByProgressNoteModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraOptionListModuleForm::BeforeApply(ADataSetName, AAllow);
    // Set after the base call so that it overrides whatever the base allowed. The change
    // ToggleClientPortal posts to the row is already on the server, so it is discarded here as a
    // pending change and not sent a second time.
    AAllow = false;
    ClearChanges();
}

// ---- the other actions --------------------------------------------------------------------------

void TKalmoraClientActivityByProgressNoteModuleForm::ClientDetail()
{
    OpenClientOrGroupDetail(Context("ClientID"), FContactType);
}

void TKalmoraClientActivityByProgressNoteModuleForm::IncidentMeasure()
{
    // The measure is taken for the incident in the box, and without one the warning appears at
    // that box.
    const int incident = cbxIncident->currentData().toInt();
    if (incident > 0) {
        TKalmoraIncidentMeasureDialogForm dialog(this);
        dialog.Execute(incident);
    } else {
        KalmoraClientActivityByProgressNoteModuleLocal::WarnAt(cbxIncident, QStringLiteral("Incident is missing."));
    }
}

TCustomActionList *TKalmoraClientActivityByProgressNoteModuleForm::ModuleActions(int ModuleID, TCustomAction *AAction)
{
    namespace L = KalmoraClientActivityByProgressNoteModuleLocal;
    // Requests for other modules, and those of users without the transfer right, are left to the
    // base class.
    if (ModuleID != L::TransferModule || !Access(L::TransferRight))
        return TKalmoraOptionListModuleForm::ModuleActions(ModuleID, AAction);
    // The entries are built anew from the client's active incidents at each request, so the menu
    // follows the server. The enabling test is a function because the flagged rows change after
    // the menu is built.
    return KalmoraClinicalControls::RebuildTransferActions(
        this, actTransfer,
        CallFunc(L::Lookup, QStringLiteral("ClientActiveIncidents"),
                 {Context("ClientID"), QStringLiteral("N"), -1, FormatSettings().ShortDateFormat}),
        [this] { return Selections()->Count() > 0 && Access(L::TransferRight); },
        [this](int AIncidentID) { TransferNotes(AIncidentID); });
}

void TKalmoraClientActivityByProgressNoteModuleForm::TransferNotes(int AIncidentID)
{
    // Nothing is sent unless the integrity check passes, the incident is above 0 and at least one
    // note is flagged.
    if (!CheckDataIntegrity() || AIncidentID <= 0 || Selections()->Count() == 0)
        return;
    CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("TransferProgressNote"),
             {AIncidentID, Selections()->CommaText()});
    // The flags are cleared first, because the moved notes may no longer belong to the incident
    // the list is filtered by.
    ClearSelections();
    Reload();
}

QVariant TKalmoraClientActivityByProgressNoteModuleForm::TransferProgressNoteOrDocuments(const QVariantList &Args)
{
    // A single argument of -1 asks whether a transfer is possible now, and the answer is a
    // boolean. Any other call gets an empty value, and no notes are moved here.
    if (Args.size() == 1 && VarToInt(Args.first()) == -1)
        return Selections()->Count() > 0 && Access(KalmoraClientActivityByProgressNoteModuleLocal::TransferRight);
    return QVariant();
}

void TKalmoraClientActivityByProgressNoteModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraOptionListModuleForm::GetHotKeys(AText);
    // Announces the key that eventFilter passes on to actClientDetail; the two have to be changed
    // together.
    AText += QStringLiteral("  <b>Enter</b> [Client details]");
}

bool TKalmoraClientActivityByProgressNoteModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    // The base decides the result. ClientViewOption is called whatever that result is, and gets
    // the reload as a function to use.
    const bool result = TKalmoraOptionListModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    ClientViewOption(OptionID, AOption, FClientName, FContactType, [this] { Reload(); });
    return result;
}

bool TKalmoraClientActivityByProgressNoteModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == grdList) {
        // A double-click on the grid is consumed even when the list is empty, so the grid's own
        // handling of it never runs.
        if (AEvent->type() == QEvent::MouseButtonDblClick) {
            TDataSet *ds = dsGrid->DataSet();
            // A deleted note opens too: the list of deleted notes shows what
            // each holds before it is restored.
            if (ds && ds->Active() && !ds->IsEmpty())
                EditProgressNote();
            return true;
        }
        // On the list of deleted notes Delete does nothing (the action there restores).
        if (ListKeyStep(AEvent, [this] { actClientDetail->Execute(); },
                        [this] {
                            if (StatusFilter() != QLatin1String("#"))
                                actDeleteRecords->Execute();
                        }))
            return true;
    }
    // Events of other objects, and grid events not handled above, go on to the base class.
    return TKalmoraOptionListModuleForm::eventFilter(AWatched, AEvent);
}

namespace KalmoraClientActivityByProgressNoteModuleLocal {
// Nothing calls this object by name: its constructor does its work when the program's static
// objects are set up, so the definition must stay although it looks unreferenced.
const TKalmoraModuleRegistrar<TKalmoraClientActivityByProgressNoteModule> Registrar;
} // namespace KalmoraClientActivityByProgressNoteModuleLocal
