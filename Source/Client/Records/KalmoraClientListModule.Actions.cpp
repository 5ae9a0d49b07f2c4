// The client list's second half: server-side searches, flagging clients
// (by hand, all, or by criteria) for work on many at once, and what the list
// does for the current or the flagged clients, with the rights each needs
// and where. Actions on flagged clients take them in name order.
#include "Records/KalmoraClientListModule.h"

#include "Records/KalmoraRecordsParts.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Finally.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraInvoiceReprint.h"
#include "Shell/KalmoraResources.h"
#include "Records/KalmoraClientDialogs.h"
#include "Records/KalmoraICD9ToICD10Dialog.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraScreenActions.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QEvent>
#include <QMenu>

namespace KalmoraClientListModuleActions {
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
// The client record is addressed in two ways: by this name when it is launched and by the numeric
// ID below when rights on it are checked.
const QString ClientRecord = QStringLiteral("M_0_1");
constexpr int ClientRecordID = KalmoraScreens::ClientRecord;
constexpr int InvoicingScreen = KalmoraActionRights::ClientInvoicing;

// Entering a search box starts a new search.
class TSearchBoxEnter : public QObject
{
public:
    // The form is the QObject parent, so it destroys the filter with itself and the Form pointer
    // cannot outlive its target.
    TSearchBoxEnter(TKalmoraClientListModuleForm *AForm) : QObject(AForm), Form(AForm) {}
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        // The event is only observed. Passing it on to the base class lets the edit still receive
        // its focus normally.
        if (AEvent->type() == QEvent::FocusIn)
            Form->edtNameEnter();
        return QObject::eventFilter(AWatched, AEvent);
    }
    TKalmoraClientListModuleForm *Form;
};

// -1 as the first argument asks whether the action may run; anything else runs it.
using KalmoraRecordsParts::AsksAvailability;
using KalmoraRecordsParts::RunOrAsk;
using KalmoraRecordsParts::ShowWordDocumentOrAsk;

} // namespace KalmoraClientListModuleActions

// The client list's actions, in menu order: one builder per group.
void TKalmoraClientListModuleForm::BuildClientActions()
{
    // The order matters beyond the menu: the builders append to shared lists, so swapping two of
    // them moves their whole group and its separator. The separators are added by the builders
    // themselves.
    BuildRecordActions();
    BuildFlaggedActions();
    BuildTreatmentActions();
    BuildActivityActions();
    BuildServiceActions();
    BuildSearchDialogActions();
    BuildClientPageActions();
    HookSearchBoxes();
}

// Name and caption are read as Latin-1, so they must stay within that set. The caption doubles as
// the hint, and a key of 0 leaves the action without a shortcut.
TCustomAction *TKalmoraClientListModuleForm::AddPublicAction(const char *AName, const char *ACaption, int AKey)
{
    TCustomAction *a = actPublics->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
    a->SetHint(QString::fromLatin1(ACaption));
    if (AKey)
        a->setShortcut(QKeySequence(AKey));
    return a;
}

void TKalmoraClientListModuleForm::AddPublicSeparator()
{
    // A separator is an action with no name and "-" as its caption.
    actPublics->Add(QString(), QStringLiteral("-"));
}

bool TKalmoraClientListModuleForm::ListFocused()
{
    // The emptiness test lets callers that check this first read the current row afterwards
    // without testing the grid again.
    return !IsUpdating() && !grdList->IsEmpty() && grdList->hasFocus();
}

int TKalmoraClientListModuleForm::CurrentRowLocation() const
{
    return grdList->IsEmpty() ? -1 : RowInt(QStringLiteral("LOCATION_ID"), grdList->CurrentRow());
}

// Gives each office once, however many of its clients are flagged: flags at offices 4, 4 and 7
// give "4" and "7", because FSelectedLocations keeps one entry per office with a count.
QStringList TKalmoraClientListModuleForm::FlaggedLocations() const
{
    QStringList locations;
    for (int i = 0; i < FSelectedLocations->Count(); ++i)
        locations << FSelectedLocations->Strings(i);
    return locations;
}

// Runs ARun with the module suspended, then resumes it and only then calls AAfter, so that AAfter
// works on a live module. Both steps sit in the guard and so also follow an early return from
// ARun. Without a module ARun and AAfter still run.
void TKalmoraClientListModuleForm::RunSuspended(const std::function<void()> &ARun, const std::function<void()> &AAfter)
{
    // Fetched once, so that the module resumed is the one that was suspended.
    TKCustomModule *module = Module();
    if (module)
        module->Suspend();
    TFinally resume{[module, &AAfter] {
        if (module)
            module->Resume();
        if (AAfter)
            AAfter();
    }};
    ARun();
}

// Exactly one flag, and it is the current row.
bool TKalmoraClientListModuleForm::SingleCurrentFlag()
{
    // Payments and discharge take the client from the flag but the incident from the current row.
    // This test is what makes the two belong to the same client.
    return Selections()->Count() == 1 && !grdList->IsEmpty() && Selections()->Strings(0) == RowID(grdList->CurrentRow());
}

bool TKalmoraClientListModuleForm::FocusedWithIncident()
{
    // ListFocused comes first, so the incident is read only when there is a current row.
    return ListFocused() && RowInt(QStringLiteral("INCIDENT_ID"), grdList->CurrentRow()) > 0;
}

// The inherited record actions: new client, flags, delete and print.
void TKalmoraClientListModuleForm::BuildRecordActions()
{
    using namespace KalmoraClientListModuleActions;
    actNewRecord->SetVisible(true);
    actNewRecord->SetCaption(QStringLiteral("New client"));
    actNewRecord->SetHint(QStringLiteral("New client"));
    actNewRecord->setShortcut(QKeySequence(Qt::Key_F9));
    actNewRecord->OnUpdate = [this](TCustomAction *A) {
        // With one office selected the right to add is checked there; any value that is not
        // positive is passed as -1.
        const int at = BoxLocationID();
        A->SetEnabled(!IsUpdating() && Granted(ClientRecordID, KALMORA_PERMISSION_ADD, at > 0 ? at : -1));
    };
    actNewRecord->OnExecute = [this](TCustomAction *) {
        const int at = BoxLocationID();
        // A new client needs an office: the one selected in the list, or else the office the user
        // logged in to, or -1 when there is no user. The leading -1 stands in the place of an
        // existing client's ID.
        OpenClient(-1, at > 0 ? at : (LoginUser() ? LoginUser()->LoginLocationID() : -1));
    };
    actSelectCurrent->SetCaption(QStringLiteral("Flag current client"));
    actDeselectCurrent->SetCaption(QStringLiteral("Unflag current client"));
    actSelectAll->SetCaption(QStringLiteral("Flag all clients"));
    actDeselectAll->SetCaption(QStringLiteral("Unflag all clients"));
    actDeleteRecords->SetCaption(QStringLiteral("Delete client(s)"));
    actDeleteRecords->SetHint(QStringLiteral("Delete client(s)"));
    actDeleteRecords->OnUpdate = [this](TCustomAction *A) {
        // The delete right is checked against the offices of all flagged clients, not the current
        // row's, because the flags may span several offices.
        A->SetEnabled(!IsUpdating() && Selections()->Count() > 0
                      && Granted(ClientRecordID, KALMORA_PERMISSION_DELETE, FlaggedLocations()));
    };
    actPrint->SetCaption(QStringLiteral("Print client listing"));
    actPrint->setProperty("Tag", KalmoraScreens::ClientListingReport);
    actPrint->OnUpdate = [this](TCustomAction *A) {
        // One action serves two printouts, and the flags decide which. The handler below makes the
        // same test, so the hint, the right checked and the report launched have to change
        // together.
        const bool flags = Selections()->Count() > 0;
        A->SetHint(flags ? QStringLiteral("Print client profile(s)") : QStringLiteral("Print client listing"));
        A->SetEnabled(!IsUpdating() && Granted(flags ? KalmoraScreens::ClientProfileReport : KalmoraScreens::ClientListingReport, KALMORA_PERMISSION_ACCESS, BoxLocationID()));
    };
    actPrint->OnExecute = [this](TCustomAction *) {
        TKCustomModule *module = Module();
        if (!module)
            return;
        module->Suspend();
        // Holds the module suspended until the launch call returns, on either branch.
        TFinally resume{[module] { module->Resume(); }};
        // The profile gets the flagged IDs as one comma-separated text, such as "7,3". The listing
        // gets the list's current option and office instead, so that it prints what the list
        // shows.
        if (Selections()->Count() > 0)
            LaunchModule(QStringLiteral("ClientProfile"), {QStringLiteral("ClientID")}, {FlaggedIDs()});
        else
            LaunchModule(QStringLiteral("M_415"), {QStringLiteral("ClientListOption"), QStringLiteral("LocationID")},
                         {ListingOption(), ListingLocationID()});
    };
}

// Flagging by criteria and the printouts of the flagged clients.
void TKalmoraClientListModuleForm::BuildFlaggedActions()
{
    using namespace KalmoraClientListModuleActions;
    using TForm = TKalmoraClientListModuleForm;
    AddPublicSeparator();
    actSelectByFilter = AddPublicAction("actSelectByFilter", "Select client by criteria");
    // Shares the update rule of "Flag all clients", so both ways of flagging many clients are
    // enabled together.
    actSelectByFilter->OnUpdate = [this](TCustomAction *A) { actSelectAllUpdate(A); };
    actSelectByFilter->OnExecute = [this](TCustomAction *) { actSelectByFilterExecute(); };
    // Each row ties a form member to its name, caption, right and code. A further printout of
    // flagged clients needs only a row here, as the loop below supplies the enabling rule and the
    // suspension.
    struct TRow
    {
        TCustomAction *TForm::*Action;
        const char *Name;
        const char *Caption;
        int Right;
        void (*Run)(TForm *);
    };
    // The lambdas capture nothing, which is what lets them convert to plain function pointers.
    // They ask for the flagged IDs when they run, so the printout covers the flags of that moment,
    // not those present when the menu was built.
    static const TRow rows[] = {
        {&TForm::actPrintAccountStatements, "actPrintAccountStatements", "Print Account Statements", KalmoraScreens::AccountStatementsReport,
         [](TForm *F) { F->PrintAccountStatements(QString(), F->FlaggedIDs(), 0, -1); }},
        {&TForm::actPrintClientStatements, "actPrintClientStatements", "Print Client Statements", KalmoraScreens::ClientStatementsReport,
         [](TForm *F) { F->PrintClientStatements(F->FlaggedIDs(), -1, F->BoxLocationID()); }},
        {&TForm::actPrintLabels, "actPrintLabels", "Print labels for selected client(s)", KalmoraScreens::ClientLabelsReport,
         [](TForm *F) { F->PrintLabels(F->FlaggedIDs(), QString(), QStringLiteral("N")); }},
    };
    for (const TRow &r : rows) {
        TCustomAction *a = AddPublicAction(r.Name, r.Caption);
        // Stores the new action in the form member the row names, so that other code can reach it
        // by that member.
        this->*r.Action = a;
        a->OnUpdate = [this, right = r.Right](TCustomAction *A) {
            A->SetEnabled(!IsUpdating() && Selections()->Count() > 0 && Granted(right, KALMORA_PERMISSION_ACCESS, FlaggedLocations()));
        };
        a->OnExecute = [this, run = r.Run](TCustomAction *) { RunSuspended([this, run] { run(this); }); };
    }
}

// New treatment, invoicing and payments for the current or flagged client.
void TKalmoraClientListModuleForm::BuildTreatmentActions()
{
    using namespace KalmoraClientListModuleActions;
    AddPublicSeparator();
    actNewTreatment = AddPublicAction("actNewTreatment", "New Treatment", Qt::Key_F10);
    actNewTreatment->setProperty("Tag", KalmoraActionRights::NewTreatment);
    actNewTreatment->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(ListFocused() && !ChargesAndNotesExclusive() && Granted(KalmoraActionRights::NewTreatment, KALMORA_PERMISSION_ACCESS, CurrentRowLocation()));
    };
    actNewTreatment->OnExecute = [this](TCustomAction *) {
        // Client and incident are read before the module is suspended, so the treatment stays with
        // the row the user started from. Capturing them by reference below works because
        // RunSuspended calls the code before it returns.
        const int r = grdList->CurrentRow();
        const int client = RowInt(QStringLiteral("ID"), r);
        const int incident = RowInt(QStringLiteral("INCIDENT_ID"), r);
        RunSuspended(
            [&] {
                // Only a positive result marks the data as changed; the notes are refreshed either
                // way.
                if (AddTreatments(-1, -1, client, incident, -1) > 0)
                    FDataChanged = true;
            },
            [this] { ShowClientNotes(); });
    };
    actProduceInvoice = AddPublicAction("actProduceInvoice", "Invoicing", Qt::Key_F11);
    actProduceInvoice->setProperty("Tag", InvoicingScreen);
    actProduceInvoice->OnUpdate = [this](TCustomAction *A) {
        // Invoicing works on the flags, so the right is checked at their offices. The current row
        // plays no part beyond the grid having the focus.
        A->SetEnabled(ListFocused() && Selections()->Count() > 0
                      && Granted(InvoicingScreen, KALMORA_PERMISSION_ACCESS, FlaggedLocations()));
    };
    actProduceInvoice->OnExecute = [this](TCustomAction *) { actProduceInvoiceExecute(); };
    actMakePayment = AddPublicAction("actMakePayment", "Payments", Qt::Key_F12);
    actMakePayment->setProperty("Tag", KalmoraActionRights::Payments);
    actMakePayment->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(ListFocused() && SingleCurrentFlag() && Granted(KalmoraActionRights::Payments, KALMORA_PERMISSION_ACCESS, CurrentRowLocation()));
    };
    actMakePayment->OnExecute = [this](TCustomAction *) {
        // The client comes from the single flag and the incident from the current row.
        // SingleCurrentFlag in the update handler guarantees that they match, so that test must
        // not be loosened alone.
        const int client = Selections()->Count() == 1 ? Selections()->Strings(0).toInt() : -1;
        if (client <= 0)
            return;
        RunSuspended(
            [&] {
                int incident = RowInt(QStringLiteral("INCIDENT_ID"), grdList->CurrentRow());
                if (ProduceIncidentPayment(client, true, incident, nullptr))
                    FDataChanged = true;
            },
            [this] { ShowClientNotes(); });
    };
}

// Screens opened on the current row's client and incident, given the right
// on that screen at the client's office.
void TKalmoraClientListModuleForm::AddLaunchers(std::initializer_list<TLauncherRow> ARows)
{
    using namespace KalmoraClientListModuleActions;
    // Member, right and code are copied into the handlers, since the initializer list is gone once
    // this call ends. The text is used at once and not kept.
    for (const TLauncherRow &r : ARows) {
        TCustomAction *a = AddPublicAction(r.Name, r.Caption, r.Key);
        this->*r.Action = a;
        a->OnUpdate = [this, right = r.Right](TCustomAction *A) {
            A->SetEnabled(ListFocused() && Granted(right, KALMORA_PERMISSION_ACCESS, CurrentRowLocation()));
        };
        // The row is read when the action runs. Only the client must be positive: the incident is
        // passed on as it is, so a launcher may get a client who has none.
        a->OnExecute = [this, run = r.Run](TCustomAction *) {
            const int row = grdList->CurrentRow();
            const int client = RowInt(QStringLiteral("ID"), row);
            if (client > 0)
                run(this, client, RowInt(QStringLiteral("INCIDENT_ID"), row));
        };
    }
}

// The search key, the client's activity screens and discharge.
void TKalmoraClientListModuleForm::BuildActivityActions()
{
    using namespace KalmoraClientListModuleActions;
    using TForm = TKalmoraClientListModuleForm;
    AddPublicSeparator();
    actSearch = AddPublicAction("actSearch", "Search", Qt::Key_F3);
    actSearch->SetVisible(false);
    actSearch->OnExecute = [this](TCustomAction *) {
        // Giving the name box the focus also starts a new search, because the focus event reaches
        // TSearchBoxEnter and through it edtNameEnter.
        if (edtName->isVisible() && edtName->isEnabled())
            edtName->setFocus();
    };
    AddLaunchers({
        {&TForm::actActivityByService, "actActivityByService", "Services", Qt::Key_F5, KalmoraScreens::ClientServices,
         [](TForm *F, int C, int I) { F->OpenClientServices(C, I); }},
        {&TForm::actActivityByInvoice, "actActivityByInvoice", "Invoices", Qt::Key_F6, KalmoraScreens::ClientInvoices,
         [](TForm *F, int C, int I) { F->OpenClientInvoices(C, I); }},
        {&TForm::actActivityByPayment, "actActivityByPayment", "Payments", 0, KalmoraScreens::ClientPayments,
         [](TForm *F, int C, int I) { F->OpenClientPayments(C, I); }},
        {&TForm::actActivityByProgressNote, "actActivityByProgressNote", "Progress notes", Qt::Key_F7, KalmoraScreens::ClientNotes,
         [](TForm *F, int C, int I) { F->OpenClientProgressNotes(C, I, QString()); }},
    });
    actNewProgressNote = AddPublicAction("actNewProgressNote", "New client progress note");
    actNewProgressNote->OnUpdate = [this](TCustomAction *A) {
        // The row is -1 for an empty grid, but ListFocused stops the expression before that value
        // is used to read the incident.
        const int r = grdList->IsEmpty() ? -1 : grdList->CurrentRow();
        A->SetEnabled(ListFocused() && CurrentRowLocation() > 0 && RowInt(QStringLiteral("INCIDENT_ID"), r) > 0
                      && !ChargesAndNotesExclusive() && Granted(KalmoraScreens::NoteEditor, KALMORA_PERMISSION_ADD, CurrentRowLocation()));
    };
    actNewProgressNote->OnExecute = [this](TCustomAction *) { actNewProgressNoteExecute(); };
    // Added in a call of its own so that Documents follows the progress note action just created;
    // one list with the group above would put it before.
    AddLaunchers({{&TForm::actActivityByDocument, "actActivityByDocument", "Documents", Qt::Key_F8, KalmoraScreens::ClientDocuments,
                   [](TForm *F, int C, int I) { F->OpenClientDocuments(C, I); }}});
    // Missing settings count as no EMR. The loop uses the pointers directly, so it has to stay
    // below the creation of all three actions.
    const bool emr = GlobalSettings() && GlobalSettings()->EMR();
    for (TCustomAction *a : {actActivityByProgressNote, actNewProgressNote, actActivityByDocument})
        a->SetVisible(emr);
    AddLaunchers({
        {&TForm::actClientContactLogs, "actClientContactLogs", "Contact logs", 0, KalmoraScreens::ContactLogs,
         [](TForm *F, int C, int) { F->OpenContactLogs(C); }},
        {&TForm::actActivityByGoal, "actActivityByGoal", "Goals", 0, KalmoraScreens::GoalSheets,
         [](TForm *F, int C, int I) { F->OpenClientGoals(C, I); }},
    });
    AddPublicSeparator();
    AddLaunchers({
        {&TForm::actClientSchedule, "actClientSchedule", "Client schedule", 0, KalmoraScreens::Schedule,
         [](TForm *F, int C, int I) {
             // A negative office is turned into 0 for the schedule, while appointment search below
             // gets the value unchanged.
             const int at = F->BoxLocationID();
             // The day is passed as a number of whole days since 30 December 1899, the TDateTime
             // convention: 1 January 1900 would be 2.0. There is no fraction, so the value means
             // midnight.
             F->OpenSchedule(C, at < 0 ? 0 : at, I, -1, double(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
         }},
        {&TForm::actSearchAppointment, "actSearchAppointment", "Search appointment(s)", 0, KalmoraActionRights::FindAppointments,
         [](TForm *F, int C, int) { F->FindAppointment(C, F->BoxLocationID(), -1, -1, -1, false); }},
        {&TForm::actClientAccountSummary, "actClientAccountSummary", "Client Account Summary", 0, KalmoraScreens::ClientAccountSummary,
         [](TForm *F, int C, int) { F->OpenClientAccountSummary(C); }},
    });
    actDischargeClient = AddPublicAction("actDischargeClient", "Discharge client incident");
    actDischargeClient->OnUpdate = [this](TCustomAction *A) {
        // Unlike payments, discharge does not require the grid to have the focus, only that the
        // one flag is the current row.
        A->SetEnabled(!IsUpdating() && SingleCurrentFlag() && Granted(KalmoraActionRights::DischargeIncident, KALMORA_PERMISSION_ACCESS, CurrentRowLocation()));
    };
    actDischargeClient->OnExecute = [this](TCustomAction *) { actDischargeClientExecute(); };
}

// Outside services on the current row: exercise platform, FOTO and the
// diagnosis code conversion.
void TKalmoraClientListModuleForm::BuildServiceActions()
{
    using namespace KalmoraClientListModuleActions;
    AddPublicSeparator();
    actLaunchPhysiotec = AddPublicAction("actLaunchPhysiotec", "Launch Wibbi");
    actLaunchPhysiotec->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(grdList->IsDataSetAvailable() && grdList->hasFocus()
                      && Granted(KalmoraActionRights::HomeExercisePlatform, KALMORA_PERMISSION_ACCESS, CurrentRowLocation()));
    };
    actLaunchPhysiotec->OnExecute = [this](TCustomAction *) {
        const int r = grdList->CurrentRow();
        // The client must be positive, but the incident may be missing, so a client without one
        // can still be launched.
        if (RowInt(QStringLiteral("ID"), r) > 0)
            LaunchWibbi(RowInt(QStringLiteral("ID"), r), RowInt(QStringLiteral("INCIDENT_ID"), r), -1);
    };
    actFOTO = AddPublicAction("actFOTO", "Register FOTO Patient");
    // The right is checked with -1 instead of the row's office, as it is for the code conversion
    // below.
    actFOTO->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(FocusedWithIncident() && Granted(KalmoraActionRights::OutcomeSurvey, KALMORA_PERMISSION_ACCESS, -1)); };
    actFOTO->OnExecute = [this](TCustomAction *) {
        const int incident = RowInt(QStringLiteral("INCIDENT_ID"), grdList->CurrentRow());
        // The row is read again at run time, and a missing incident or resources object makes the
        // action do nothing.
        if (incident > 0 && KalmoraGlobalResources)
            KalmoraGlobalResources->OutsideServices().RegisterFotoPatient(incident);
    };
    actICD9ToICD10 = AddPublicAction("actICD9ToICD10", "ICD9 to ICD10 Conversion");
    actICD9ToICD10->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FocusedWithIncident() && Granted(KalmoraActionRights::ConvertICD9ToICD10, KALMORA_PERMISSION_ACCESS, -1));
    };
    actICD9ToICD10->OnExecute = [this](TCustomAction *) {
        const int incident = RowInt(QStringLiteral("INCIDENT_ID"), grdList->CurrentRow());
        if (incident <= 0)
            return;
        // An assigned handler replaces the built-in dialog completely and receives only the
        // incident.
        if (OnICD9ToICD10Dialog) {
            OnICD9ToICD10Dialog(incident);
            return;
        }
        // The dialog lives on the stack, so it is destroyed here, well before the form that is its
        // owner and parent.
        TKalmoraICD9ToICD10DialogForm dialog(this, this);
        dialog.Execute(incident);
    };
}

// The search dialogs: each asks for one text and searches by its mode.
void TKalmoraClientListModuleForm::BuildSearchDialogActions()
{
    using TForm = TKalmoraClientListModuleForm;
    // Mode is the number SearchBy sends to the server. The dialogs use 4, 5, 6, 8, 9 and 10, and
    // the search boxes take 1, 2, 3 and 7, so a new search needs a number outside both sets and
    // never 0, which SearchBy rejects.
    struct TRow
    {
        TCustomAction *TForm::*Action;
        const char *Name;
        const char *Title;
        const char *Label;
        int Mode;
    };
    static const TRow rows[] = {
        {&TForm::actFindClientByPolicyClaim, "actFindClientByPolicyClaim", "Find Client by Policy/Claim/ID #",
         "Policy/Claim/ID #", 4},
        {&TForm::actFindClientByInvoice, "actFindClientByInvoice", "Find Client by Invoice #", "Invoice #", 5},
        {&TForm::actFindClientByHealthNumber, "actFindClientByHealthNumber", "Find Client by Health #", "Health #", 6},
        {&TForm::actFindClientByEmail, "actFindClientByEmail", "Find Client by Email", "Email", 8},
        {&TForm::actFindClientByGuardian, "actFindClientByGuardian", "Find Client by Guardian", "Guardian", 9},
        {&TForm::actFindClientBySIN, "actFindClientBySIN", "Find client by SSN", "SSN", 10},
    };
    actPrivate = new TCustomActionList(this);
    for (const TRow &r : rows) {
        TCustomAction *a = actPrivate->Add(QString::fromLatin1(r.Name), QString::fromLatin1(r.Title));
        this->*r.Action = a;
        // Title and label are converted once and captured by value, so the handlers do not depend
        // on the loop variable.
        a->OnExecute = [this, title = QString::fromLatin1(r.Title), label = QString::fromLatin1(r.Label),
                        mode = r.Mode](TCustomAction *) { SearchByDialog(title, label, mode); };
    }
}

// Gets one text from the handler or the dialog, filters out what cannot be searched for and passes
// the rest to SearchBy. A rejected text ends quietly, without a message and without touching the
// results of the previous search.
void TKalmoraClientListModuleForm::SearchByDialog(const QString &ATitle, const QString &ALabel, int AMode)
{
    QString text;
    bool ok = false;
    if (OnSearchDialog) {
        ok = OnSearchDialog(ATitle, ALabel, text);
    } else {
        TKalmoraSearchClientDialogForm dialog(this, this);
        ok = dialog.Execute(ATitle, ALabel, text);
    }
    // The dialog accepts blanks, so a text made only of them is stopped here.
    if (!ok || text.trimmed().isEmpty())
        return;
    // An invoice number must be a positive whole number: "120" passes, while "12a", "0" and "-3"
    // end the search before the server is asked.
    if (AMode == 5) {
        bool number = false;
        if (text.trimmed().toInt(&number) <= 0 || !number)
            return;
    }
    // Only the health number is put in upper case, so "ab12" is sent as "AB12"; the other modes
    // send the text as typed.
    SearchBy(AMode, AMode == 6 ? text.toUpper() : text);
}

// The client submenu: the record's pages and copy & paste.
void TKalmoraClientListModuleForm::BuildClientPageActions()
{
    using namespace KalmoraClientListModuleActions;
    using namespace KalmoraScreenActions;
    // A null entry makes a separator, and page 0 means no handler, so the "-" row gets neither an
    // update rule nor an action. SubActivePage 0 means that the record gets no sub-page, as
    // OpenClientPage only passes a positive one.
    struct TRow
    {
        const TKalmoraScreenAction *Entry;
        const char *Caption;
        int ActivePage;
        int SubActivePage;
    };
    static const TRow rows[] = {
        {&ClientListDemographics, "Demographics", 2, 0},
        {&ClientListPaymentInfo, "Payment Information", 3, 0},
        {&ClientListGuardian, "Guardian", 4, 0},
        {&ClientListContacts, "Contacts", 5, 0},
        {&ClientListIncidents, "Incidents", 6, 0},
        {nullptr, "-", 0, 0},
        {&ClientListStatistics, "Current statistics", 6, 2},
        {&ClientListIntake, "Current Intake", 6, 8},
        {&ClientListTreatmentPlans, "Current treatment plans", 6, 3},
        {&ClientListBillingRules, "Current billing rules", 6, 4},
        {&ClientListPolicyClaims, "Current policy claims", 6, 5},
        {&ClientListTasks, "Current tasks", 6, 7},
        {&ClientListDischargePage, "Current discharge", 6, 6},
    };
    // Each page opens the record at the row's office, where its access must hold.
    const auto opens = [this](const TKalmoraScreenAction *AEntry) {
        // The entry is held by address, so it must exist as long as the action does. The office is
        // read on each update, so access follows the current row.
        return [this, AEntry](TCustomAction *A) { A->SetEnabled(Offers(*AEntry, CurrentRowLocation())); };
    };
    actClients = new TCustomActionList(this);
    actClientGeneral = actClients->Add(QLatin1String(ClientListGeneral.Action), QStringLiteral("General"));
    actClientGeneral->OnUpdate = opens(&ClientListGeneral);
    actClientGeneral->OnExecute = [this](TCustomAction *) { OpenCurrentClient(); };
    for (const TRow &r : rows) {
        TCustomAction *a = actClients->Add(r.Entry ? QLatin1String(r.Entry->Action) : QStringLiteral("actSep"),
                                           QString::fromLatin1(r.Caption));
        if (r.Entry)
            a->OnUpdate = opens(r.Entry);
        if (r.ActivePage)
            a->OnExecute = [this, page = r.ActivePage, sub = r.SubActivePage](TCustomAction *) {
                OpenClientPage(page, sub);
            };
    }
    // The doubled ampersand shows as a single one; one alone would mark a keyboard mnemonic.
    actCloneClient = actClients->Add(QStringLiteral("actCloneClient"), QStringLiteral("Copy && paste"));
    actCloneClient->OnUpdate = [this](TCustomAction *A) {
        // Copying creates a record, so it needs the right to add, not just access, at the row's
        // office.
        A->SetEnabled(ListFocused() && Granted(ClientRecordID, KALMORA_PERMISSION_ADD, CurrentRowLocation()));
    };
    actCloneClient->OnExecute = [this](TCustomAction *) { actCloneClientExecute(); };
    mnuClientInfo = new QMenu(QStringLiteral("Client"), this);
    mnuClientInfo->setObjectName(QStringLiteral("mnuClientInfo"));
    // The submenu stays empty until the popup menu is about to show, since its title, icon and
    // content depend on the current row.
    connect(popMenu, &QMenu::aboutToShow, this, [this] { popMenuPopup(); });
}

// Entering a search box starts a new search; leaving it searches.
void TKalmoraClientListModuleForm::HookSearchBoxes()
{
    // One filter object serves all four boxes, as entering each of them has the same effect.
    auto *enter = new KalmoraClientListModuleActions::TSearchBoxEnter(this);
    for (QLineEdit *e : {edtName, edtBirthDate, edtFileNumber, edtHomePhone}) {
        e->installEventFilter(enter);
        // Qt emits editingFinished on Return as well as on loss of focus. The edit is captured by
        // value because SearchBox derives the search mode from which box it was.
        connect(e, &QLineEdit::editingFinished, this, [this, e] { SearchBox(e); });
    }
}

// ---- searches ---------------------------------------------------------------------------

bool TKalmoraClientListModuleForm::SearchBy(int SearchMode, const QString &SearchContext)
{
    // Runs one search on the server, within the list's current option and office, and fills
    // SearchResults with the IDs found. SearchFirst then moves to a hit and supplies the return
    // value. False also covers a missing module, mode 0 and an unreadable date.
    TKCustomModule *module = Module();
    if (!module || SearchMode == 0)
        return false;
    // Both contexts are stored before the date is checked, so a rejected date still replaces the
    // previous ones.
    module->SetContexts(QStringLiteral("SearchBy"), SearchMode);
    module->SetContexts(QStringLiteral("SearchContext"), SearchContext);
    // The hits are appended further down, so the old ones must go first. This also means that a
    // rejected date leaves no results.
    ClearSearchResults();
    QVariant answer;
    if (SearchMode == 7) {
        // Read in the program's date rules, as the date edits read it.
        const QString format = DateFormatSettings().ShortDateFormat;
        QDate date;
        // A failed conversion resets the date, so that unreadable text and an impossible date end
        // in the same hint below.
        if (!TextToDate(SearchContext.trimmed(), date, 50))
            date = QDate();
        if (!date.isValid()) {
            ShowDateHint(QStringLiteral("'%1' is not a valid date").arg(SearchContext),
                         QStringLiteral("Enter the date as %1.").arg(format));
            return false;
        }
        // The birth date goes to a service function of its own as a real date, so the server does
        // not have to know the client's date format.
        answer = CallFunc(KalmoraClientListModuleActions::Contact, QStringLiteral("SearchClientByBirthDate"),
                          {date, ListingOption(), ListingLocationID()});
    } else {
        answer = CallFunc(KalmoraClientListModuleActions::Contact, QStringLiteral("SearchClient"),
                          {SearchMode, SearchContext, ListingOption(), ListingLocationID()});
    }
    // The answer holds one client ID per line. Trimming keeps stray blanks out of the list, where
    // an ID is compared as text.
    const QStringList hits = VarToLines(answer);
    for (const QString &id : hits)
        SearchResults()->Add(id.trimmed());
    // Without hits the label is not touched here, so no "0 clients" text appears.
    if (!hits.isEmpty()) {
        lblFoundClients->setText(hits.size() == 1 ? QStringLiteral("There is 1 client found.")
                                                  : QStringLiteral("There are %1 clients found.").arg(hits.size()));
        lblFoundClients->show();
    }
    return SearchFirst();
}

void TKalmoraClientListModuleForm::ShowDateHint(const QString &AHeader, const QString &AMessage)
{
    // The hint is tied to the birth date box, whichever code asks for it, so it suits only errors
    // of that box. Without the resources object nothing is shown.
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtError, edtBirthDate, nullptr, AHeader, AMessage);
}

// Serves all the search boxes, not only the name: it drops the old search, selects no client and
// returns the list to its top row. An empty grid has no row 0 and is left alone.
void TKalmoraClientListModuleForm::edtNameEnter()
{
    ClearSearch();
    SelectClient(-1);
    if (!grdList->IsEmpty()) {
        grdList->SetCurrentRow(0);
        grdList->ScrollToRow(0);
    }
}

void TKalmoraClientListModuleForm::SearchBox(QLineEdit *AEdit)
{
    // Leaving a box empty is no search, and while the list is updating the event is ignored.
    if (!AEdit || AEdit->text().trimmed().isEmpty() || IsUpdating())
        return;
    // The last branch takes every other edit as the birth date. A fifth box hooked to this method
    // would therefore be searched as a date unless it gets its own mode here.
    const int mode = AEdit == edtName ? 1 : AEdit == edtFileNumber ? 2 : AEdit == edtHomePhone ? 3 : 7;
    // A search without success puts the user back in the box. If the focus had already left, its
    // return is a new focus event, so edtNameEnter runs again.
    if (!SearchBy(mode, AEdit->text()) && AEdit->isVisible())
        AEdit->setFocus();
}

// ---- flags --------------------------------------------------------------------------------

void TKalmoraClientListModuleForm::SelectionChanged(int AIndex, int ARow, bool ASelected, const QString &AKey)
{
    // The base class handles the flag itself. The rest keeps two further lists in step:
    // FSelectedClients, with a sort text and ID per client, and FSelectedLocations, with a count
    // per office.
    TKalmoraListModuleForm::SelectionChanged(AIndex, ARow, ASelected, AKey);
    const QString location = QString::number(RowInt(QStringLiteral("LOCATION_ID"), ARow));
    const int at = FSelectedLocations->IndexOf(location);
    if (ASelected) {
        // The ID behind the name keeps clients of the same name apart, and upper case makes the
        // order independent of case: "Bell" with ID 12 becomes "BELL12".
        const QString entry = (RowText(QStringLiteral("DISPLAY_NAME"), ARow) + AKey).toUpper();
        // The index is limited to 0 through Count, the range in which an insertion is possible.
        // The object slot holds the client ID as a number, not a pointer to anything, so it must
        // never be dereferenced or freed.
        FSelectedClients->InsertObject(std::min(std::max(AIndex, 0), FSelectedClients->Count()), entry,
                                       reinterpret_cast<void *>(qintptr(AKey.toInt())));
        // The object slot of an office counts its flagged clients: the first adds the entry with
        // 1, the next raises it to 2.
        if (at < 0)
            FSelectedLocations->AddObject(location, reinterpret_cast<void *>(qintptr(1)));
        else
            FSelectedLocations->SetObjects(at, reinterpret_cast<void *>(reinterpret_cast<qintptr>(FSelectedLocations->Objects(at)) + 1));
        return;
    }
    const qintptr id = AKey.toInt();
    // The entry is found by ID, not by AIndex or by name, so it is still found if the name in the
    // row has changed since it was flagged.
    for (int i = 0; i < FSelectedClients->Count(); ++i)
        if (reinterpret_cast<qintptr>(FSelectedClients->Objects(i)) == id) {
            FSelectedClients->Delete(i);
            break;
        }
    if (at >= 0) {
        // Two flags at office 4 give a count of 2; the first removal leaves 1 and the second
        // deletes the entry. The office thus stays in the rights checks until its last flag is
        // gone.
        const qintptr count = reinterpret_cast<qintptr>(FSelectedLocations->Objects(at)) - 1;
        if (count <= 0)
            FSelectedLocations->Delete(at);
        else
            FSelectedLocations->SetObjects(at, reinterpret_cast<void *>(count));
    }
}

// Sorts a copy by the stored upper-case text and returns the IDs alone; FSelectedClients keeps its
// own order. "BELL3" and "ADAMS7" give "7", "3".
QStringList TKalmoraClientListModuleForm::FlaggedInNameOrder() const
{
    QList<QPair<QString, int>> entries;
    for (int i = 0; i < FSelectedClients->Count(); ++i)
        entries << qMakePair(FSelectedClients->Strings(i), int(reinterpret_cast<qintptr>(FSelectedClients->Objects(i))));
    // The texts are compared character by character, with the ID as part of them, so of two
    // clients of the same name "BELL10" comes before "BELL9".
    std::stable_sort(entries.begin(), entries.end(), [](const auto &A, const auto &B) { return A.first < B.first; });
    QStringList ids;
    for (const auto &e : entries)
        ids << QString::number(e.second);
    return ids;
}

QString TKalmoraClientListModuleForm::FlaggedIDs() const
{
    // Gives "7,3" for two flags and an empty string for none, so callers rely on their enabling
    // rule to have at least one.
    return FlaggedInNameOrder().join(QLatin1Char(','));
}

// Replaces the flags by the clients that match the chosen criteria. The matches come from the
// server, so they need not be rows of the current listing; the flags and both companion lists are
// filled from the query and not from the grid.
void TKalmoraClientListModuleForm::actSelectByFilterExecute()
{
    int provider = -1, division = -1, email = 0;
    const int boxLocation = BoxLocationID();
    int location = boxLocation;
    bool ok = false;
    // A handler replaces the dialog and fills the same four values. In both cases the office goes
    // in as the list's current one.
    if (OnCriteriaDialog) {
        ok = OnCriteriaDialog(provider, division, location, email);
    } else {
        DoViewDeactivate();
        // Declared before the dialog, so the dialog is destroyed first and the view is activated
        // again afterwards, also after a Cancel.
        TFinally back{[this] { DoViewActivate(); }};
        TKalmoraClientCriteriaDialogForm dialog(this, this);
        ok = dialog.Execute(TKalmoraClientListModule::ID(), provider, division, location, email);
    }
    if (!ok)
        return;
    // Done only after the OK, so a Cancel keeps the old flags. After an OK the matches replace
    // them and are not added to them.
    ClearSelections();
    ClearSearchResults();
    // A choice without an office falls back to the one selected in the list, so the search does
    // not reach beyond it.
    if (location < 1)
        location = boxLocation;
    // Names and values are matched by position, so both lists must change together. The unique_ptr
    // owns the dataset, and a null result simply flags nobody.
    std::unique_ptr<TDataSet> rows(OpenQuery(KalmoraClientListModuleActions::Contact, QStringLiteral("SearchClientByCriteria"),
                                             {QStringLiteral("ProviderID"), QStringLiteral("DivisionID"),
                                              QStringLiteral("ServiceLocationID"), QStringLiteral("EmailOption"),
                                              QStringLiteral("ClientOption")},
                                             {provider, division, location, email, ListingOption()}));
    if (rows) {
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString id = rows->FieldByName(QStringLiteral("ID"))->AsString();
            // A client returned twice is flagged once. Without this test the office count would
            // rise twice, and the office would remain after the client was unflagged.
            if (id.isEmpty() || Selections()->IndexOf(id) >= 0)
                continue;
            // The flag is set without going through SelectionChanged, so the sort entry and the
            // office count are made here in exactly the same form. A change to either format must
            // be made in both places, or unflagging will not find its entry.
            Selections()->Add(id);
            FSelectedClients->AddObject((rows->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString() + id).toUpper(),
                                        reinterpret_cast<void *>(qintptr(id.toInt())));
            const QString at = rows->FieldByName(QStringLiteral("LOCATION_ID"))->AsString();
            const int i = FSelectedLocations->IndexOf(at);
            if (i < 0)
                FSelectedLocations->AddObject(at, reinterpret_cast<void *>(qintptr(1)));
            else
                FSelectedLocations->SetObjects(i, reinterpret_cast<void *>(reinterpret_cast<qintptr>(FSelectedLocations->Objects(i)) + 1));
        }
    }
    // The query is finished with, so its dataset is released before the grid is worked on.
    rows.reset();
    grdList->update();
    // Moves to the flagged client who is first by name, which need not be the first one returned.
    // If the listing has no row for that client, the current row stays as it is.
    const QStringList order = FlaggedInNameOrder();
    if (!order.isEmpty() && grdList->isEnabled() && dsClientListing) {
        const int first = order.first().toInt();
        for (int r = 0; r < grdList->RowCount(); ++r)
            if (RowInt(QStringLiteral("ID"), r) == first) {
                grdList->SetCurrentRow(r);
                grdList->ScrollToRow(r);
                SelectClient(first);
                if (grdList->isVisible())
                    grdList->setFocus();
                break;
            }
    }
    UpdateStatusText();
}

// False means that nothing was tried, because the user declined or there was no way to ask. After
// the service call the result is true even if only some clients were archived.
bool TKalmoraClientListModuleForm::DeleteRecords(const QString &AIDs)
{
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete the client(s)?"), false))
        return false;
    const int archived = VarToInt(CallFunc(KalmoraClientListModuleActions::Contact, QStringLiteral("ArchivePartyRecord"), {AIDs}));
    // Fewer archived than asked for brings up a message: "7,3,12" is three IDs, so an answer of 2
    // triggers it. Empty parts are skipped, so a trailing comma does not count as a client.
    const int flagged = AIDs.split(QLatin1Char(','), Qt::SkipEmptyParts).size();
    if (archived < flagged)
        KalmoraRecordsParts::ShowClientsNotDeleted();
    return true;
}

// ---- actions ------------------------------------------------------------------------------

void TKalmoraClientListModuleForm::ShowClientNotes()
{
    // The ID has to be saved before the reset to -1 would lose it. SelectClient then gets the same
    // client again, or the current row's client if none was shown, or -1 for an empty grid.
    const int keep = FNoteClientID;
    FNoteClientID = -1;
    SelectClient(keep > 0 ? keep : (grdList->IsEmpty() ? -1 : RowInt(QStringLiteral("ID"), grdList->CurrentRow())));
}

void TKalmoraClientListModuleForm::actProduceInvoiceExecute()
{
    using namespace KalmoraClientListModuleActions;
    TKCustomModule *module = Module();
    if (!module)
        return;
    module->Suspend();
    // Covers each way out, including a cancelled invoice dialog.
    TFinally resume{[module] { module->Resume(); }};
    // The dialog is given a client only when exactly one is flagged; with several it gets -1.
    const int client = Selections()->Count() == 1 ? Selections()->Strings(0).toInt() : -1;
    int location = BoxLocationID();
    int division = -1, provider = -1, feeType = -1, dateOption = 0, incident = -1;
    QDateTime start, end, invoiceDate;
    QString note;
    if (!ExecuteClientInvoiceDialog(client, division, incident, location, provider, dateOption, start, end, invoiceDate,
                                    note, feeType))
        return;
    const QStringList flagged = FlaggedInNameOrder();
    QList<int> clients;
    // A single flag uses the client variable that went through the dialog; several flags are
    // invoiced by their own IDs in name order.
    for (const QString &id : flagged)
        clients << (flagged.size() == 1 && client > 0 ? client : id.toInt());
    // The refresh of the notes is handed over as a callback, so this method does not call it
    // itself.
    ProduceClientInvoices(clients, division, provider, dateOption, start, end, invoiceDate, location, note, feeType,
                          [this] { ShowClientNotes(); });
}

void TKalmoraClientListModuleForm::actNewProgressNoteExecute()
{
    const int r = grdList->CurrentRow();
    // The incident comes before the client in this call, the reverse of the screen launchers.
    KalmoraRecordsParts::CreateTodaysProgressNote(*this, RowInt(QStringLiteral("INCIDENT_ID"), r),
                                                  RowInt(QStringLiteral("ID"), r));
}

void TKalmoraClientListModuleForm::actCloneClientExecute()
{
    const int r = grdList->CurrentRow();
    const int id = RowInt(QStringLiteral("ID"), r);
    const int location = RowInt(QStringLiteral("LOCATION_ID"), r);
    if (id <= 0)
        return;
    // The service returns the ID of the new record. With 0 or less nothing is opened.
    const int copy = VarToInt(CallFunc(KalmoraClientListModuleActions::Contact, QStringLiteral("CloneContact"), {id}));
    // Opened as every record is, so a practice that logs record views logs this one.
    if (copy > 0 && Granted(KalmoraClientListModuleActions::ClientRecordID, KALMORA_PERMISSION_ACCESS, location))
        OpenClient(copy, location);
}

void TKalmoraClientListModuleForm::actDischargeClientExecute()
{
    if (Selections()->Count() != 1)
        return;
    // The client comes from the flag and the incident from the current row, which belong together
    // only while SingleCurrentFlag holds.
    const int client = Selections()->Strings(0).toInt();
    DischargeIncident(client, RowInt(QStringLiteral("INCIDENT_ID"), grdList->CurrentRow()));
    // Flags and search are cleared before the update, so the reloaded list does not start from a
    // client whose incident was just discharged.
    ClearSelections();
    ClearSearch();
    if (Module())
        Module()->Update();
}

// Opens the record of the current row at a given page. "Current Intake" (6, 8) passes ClientID,
// LocationID, IncidentID, ActivePage 6 and SubActivePage 8; "Demographics" (2, 0) passes only
// ClientID, LocationID and ActivePage 2.
void TKalmoraClientListModuleForm::OpenClientPage(int AActivePage, int ASubActivePage)
{
    if (grdList->IsEmpty())
        return;
    const int r = grdList->CurrentRow();
    const int id = RowInt(QStringLiteral("ID"), r);
    if (id <= 0)
        return;
    // Names and values are parallel lists, so each addition below has to extend both, in the same
    // order.
    QStringList params{QStringLiteral("ClientID"), QStringLiteral("LocationID")};
    QVariantList args{id, RowInt(QStringLiteral("LOCATION_ID"), r)};
    // Page 6 and its sub-pages concern an incident, so only they are told which one to show.
    if (AActivePage == 6) {
        params << QStringLiteral("IncidentID");
        args << RowInt(QStringLiteral("INCIDENT_ID"), r);
    }
    params << QStringLiteral("ActivePage");
    args << AActivePage;
    if (ASubActivePage > 0) {
        params << QStringLiteral("SubActivePage");
        args << ASubActivePage;
    }
    LaunchModule(KalmoraClientListModuleActions::ClientRecord, params, args);
}

void TKalmoraClientListModuleForm::LaunchModule(const QString &AModuleName, const QStringList &Params,
                                                const QVariantList &Args)
{
    Launch(AModuleName, Params, Args);
}

void TKalmoraClientListModuleForm::popMenuPopup()
{
    // Rebuilt on every popup; without the clear the entries would pile up.
    mnuClientInfo->clear();
    BuildActionMenu(mnuClientInfo, actClients);
    // An empty grid gives -1, and the test below then disables the submenu before any right is
    // checked.
    const int r = grdList->IsEmpty() ? -1 : grdList->CurrentRow();
    mnuClientInfo->setEnabled(r >= 0
                              && Granted(KalmoraClientListModuleActions::ClientRecordID,
                                         KALMORA_PERMISSION_ACCESS, RowInt(QStringLiteral("LOCATION_ID"), r)));
    const QString name = RowText(QStringLiteral("DISPLAY_NAME"), r).trimmed();
    // A blank name falls back to the plain title, so the menu never reads "'s Account".
    mnuClientInfo->setTitle(name.isEmpty() ? QStringLiteral("Client") : QStringLiteral("%1's Account").arg(name));
    const QString gender = RowText(QStringLiteral("GENDER"), r);
    // The number is an index into imgToolBars; -1 means no picture for any other value of the
    // field.
    const int image = gender == QLatin1String("M") ? 52 : gender == QLatin1String("F") ? 53 : -1;
    mnuClientInfo->setProperty("ImageIndex", image);
    QIcon icon;
    // The index is checked against the size of the image list. When there is no picture the empty
    // icon is still set, which removes the one left by the previous client.
    if (image >= 0 && KalmoraGlobalResources && image < KalmoraGlobalResources->imgToolBars.size())
        icon = QIcon(QPixmap::fromImage(KalmoraGlobalResources->imgToolBars.at(image)));
    mnuClientInfo->setIcon(icon);
    QList<QAction *> actions = popMenu->actions();
    // The submenu is inserted only if it is not already at the top, so repeated popups leave the
    // menu alone. In an empty menu the null position makes Qt append it.
    if (actions.isEmpty() || actions.first() != mnuClientInfo->menuAction())
        popMenu->insertMenu(actions.isEmpty() ? nullptr : actions.first(), mnuClientInfo);
}

// ---- published functions -----------------------------------------------------------------

QVariant TKalmoraClientListModuleForm::NewTreatment(const QVariantList &Args)
{
    // The published functions up to FindClientBySIN go through the action itself, so a caller from
    // outside and the menu share one enabling rule and one piece of code.
    return KalmoraClientListModuleActions::RunOrAsk(actNewTreatment, Args);
}

QVariant TKalmoraClientListModuleForm::ProduceInvoices(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actProduceInvoice, Args);
}

QVariant TKalmoraClientListModuleForm::ProducePayments(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actMakePayment, Args);
}

QVariant TKalmoraClientListModuleForm::FindClientByEmail(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actFindClientByEmail, Args);
}

QVariant TKalmoraClientListModuleForm::FindClientByGuardian(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actFindClientByGuardian, Args);
}

QVariant TKalmoraClientListModuleForm::FindClientByInvoice(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actFindClientByInvoice, Args);
}

QVariant TKalmoraClientListModuleForm::FindClientByPolicyClaim(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actFindClientByPolicyClaim, Args);
}

QVariant TKalmoraClientListModuleForm::FindClientBySIN(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actFindClientBySIN, Args);
}

QVariant TKalmoraClientListModuleForm::ReproduceInvoices(const QVariantList &Args)
{
    using namespace KalmoraClientListModuleActions;
    const int box = BoxLocationID();
    // No menu action stands behind this function, so the availability that an action's update
    // handler would give is worked out here, with the right checked at the list's selected office.
    const bool available = Selections()->Count() > 0 && Granted(KalmoraActionRights::ReproduceInvoices, KALMORA_PERMISSION_ACCESS, box);
    if (AsksAvailability(Args))
        return available;
    if (Selections()->Count() == 0)
        return false;
    QList<int> clients;
    for (const QString &id : FlaggedInNameOrder())
        clients << id.toInt();
    // The IDs are converted to numbers in name order, so the invoices are reproduced in the order
    // of the sorted flags.
    return ReproduceContactInvoices(*this, clients, true);
}

QVariant TKalmoraClientListModuleForm::DisconnectWiredClient(const QVariantList &Args)
{
    using namespace KalmoraClientListModuleActions;
    const int box = BoxLocationID();
    const bool available = Selections()->Count() > 0 && Granted(KalmoraActionRights::DisconnectWiredClient, KALMORA_PERMISSION_ACCESS, box);
    // A query about availability ends here and must not reach the service call below.
    if (AsksAvailability(Args))
        return available;
    QStringList ids;
    // The IDs are taken back out of the object slots, where flagging stored them as numbers, and
    // sent as one comma-separated text.
    for (int i = 0; i < FSelectedClients->Count(); ++i)
        ids << QString::number(reinterpret_cast<qintptr>(FSelectedClients->Objects(i)));
    if (ids.isEmpty())
        return false;
    CallFunc(Contact, QStringLiteral("DisconnectWiredClient"), {ids.join(QLatin1Char(','))});
    KalmoraRecordsParts::ShowClientsDisconnected();
    return true;
}

QVariant TKalmoraClientListModuleForm::ShowWordDocument(const QVariantList &Args)
{
    using namespace KalmoraClientListModuleActions;
    // The emptiness test comes first because the office is read from the current row at the end of
    // the same expression.
    const bool available = !grdList->IsEmpty() && grdList->hasFocus()
                           && Granted(KalmoraScreens::WordIntegration, KALMORA_PERMISSION_ACCESS, RowInt(QStringLiteral("LOCATION_ID"), grdList->CurrentRow()));
    // The client ID is passed as a function, so the row is read only if the document is really
    // asked for.
    return ShowWordDocumentOrAsk(*this, Args, available,
                                 [this] { return RowInt(QStringLiteral("ID"), grdList->CurrentRow()); });
}

int TKalmoraClientListModuleForm::BoxLocationID() const
{
    // The selected item's data is the office ID, and data that is not a number gives 0. Only a box
    // without a selection falls back to the office of the listing.
    return cbxLocations->currentIndex() >= 0 ? cbxLocations->currentData().toInt() : ListingLocationID();
}
