// The client record's public actions (the screen's toolbar and menu, in the
// order users know them), the new-client and delete-client commands, the
// printing, service, invoice and payment commands, the launchers of the
// client's other screens, and the operations published by name.
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraRecordsParts.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Shell/KalmoraActionRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QGridLayout>
#include <QKeySequence>
#include <QPushButton>

namespace KalmoraClientDetailModuleActions {
// The name under which the client's dataset is looked up. NewTreatmentAllowed and
// NewTreatmentForClient both use it, so one spelling serves the test and the write.
const QString ClientDetailName = QStringLiteral("Client.Detail");
} // namespace KalmoraClientDetailModuleActions

// The screen's public actions in toolbar order, each with its right. The
// incident commands, the body map and the outside services get their rules
// and handlers where they are built. Stays long: one table of data rows, one
// action a row, in the order the toolbar shows them.
void TKalmoraClientDetailModuleForm::BuildPublicActions()
{
    using namespace KalmoraClientDetailModuleActions;
    using namespace KalmoraScreenActions;
    // A record: a saved client, or one whose first save is pending.
    const auto record = [this] { return GetClientID() > 0 || IsModified(); };
    // The rules below copy this helper into their own captures. They are handed over as functions
    // and may be asked after this method returns, so capturing a local by reference would leave it
    // dangling.
    const auto offers = [this](const TKalmoraScreenAction &AAction) { return Offers(AAction); };
    // Builds a rule that needs a saved client as well as the right. The inner lambda captures by
    // value, which copies the action itself although the parameter is a reference, so the rule
    // does not depend on the caller's object.
    const auto clientAnd = [=, this](const TKalmoraScreenAction &AAction) -> std::function<bool()> {
        return [=, this] { return GetClientID() > 0 && offers(AAction); };
    };
    // Launchers of the client's other screens: each saves first and needs a saved client.
    const auto opens = [=](const TKalmoraScreenAction &AAction) -> std::function<bool()> {
        // Looser than clientAnd, because unsaved edits are enough. For a new client with a name
        // typed in, the ID is still -1 but IsModified() is true: a launcher is offered here, while
        // Invoicing and Payments stay off until the client is saved.
        return [=] { return record() && offers(AAction); };
    };
    // Wraps a launcher so that it saves before it opens anything. The launchers passed in read the
    // client and incident IDs when they run, not when the table is built, so they see the ID a
    // first save has just given. Some pass -1 for the incident and others pass the current one, so
    // check the row before copying it.
    const auto open = [this](std::function<void()> AOpen) -> std::function<void()> {
        return [this, AOpen] {
            // The ID is tested after the save, not before: a save that leaves no client ID opens
            // nothing.
            ApplyChanges();
            if (GetClientID() > 0)
                AOpen();
        };
    };
    // This is the module's ID, not a client's number. The delete row at the end of the table uses
    // it to ask for the delete permission on this screen.
    const int client = TKalmoraClientDetailModule::ID();
    // Each row gives the member to fill, the action's name, caption, hint, image, rule, handler
    // and optional shortcut. Rows with a null member and the caption "-" separate the groups.
    // Changing the order of rows changes the toolbar, and a new shortcut must not repeat one
    // already in the table.
    AddActionRows(
        actPublics,
        {
            {&actNewClient, ClientNew.Action, "New Client", "New client", -1, [=] { return offers(ClientNew); },
             [this] { NewClient(); }, QKeySequence(Qt::Key_F9)},
            {nullptr, "", "-", nullptr, -1, nullptr, nullptr},
            {&actPrintProfile, ClientPrintProfile.Action, "Print client profile", nullptr, -1,
             [=] { return record() && offers(ClientPrintProfile); }, [this] { PrintClientProfile(); }},
            {&actPrintAccountStatements, ClientPrintAccountStatements.Action, "Print Statement", nullptr, -1,
             [=] { return offers(ClientPrintAccountStatements); },
             [this] {
                 // With no saved client the ID goes over as the text "-1", whatever zero or
                 // negative number GetClientID() returns.
                 PrintAccountStatements(QString(), QString::number(GetClientID() > 0 ? GetClientID() : -1), -1,
                                        GetClientID());
             }},
            {&actPrintClientStatements, ClientPrintClientStatements.Action, "Print Client Statements", nullptr, -1,
             [=] { return offers(ClientPrintClientStatements); }, [this] { PrintChosenIncidentStatements(); }},
            {&actPrintLabel, ClientPrintLabel.Action, "Print client label(s)", nullptr, -1,
             [=, this] {
                 // On the guardian page a known guardian is enough, even when the client is
                 // neither saved nor modified. The choice matches PrintShownContactLabel, which
                 // prints the guardian's label on that page, so the two tests have to change
                 // together.
                 const bool guardian = pgcDetails->ActivePage() == tshGuardian && FGuardianContactID > 0;
                 return (record() || guardian) && offers(ClientPrintLabel);
             },
             [this] { PrintShownContactLabel(); }},
            {nullptr, "", "-", nullptr, -1, nullptr, nullptr},
            {&actNewTreatment, ClientNewTreatment.Action, "New Treatment", nullptr, -1,
             [this] { return NewTreatmentAllowed(); }, [this] { NewTreatmentForClient(); }, QKeySequence(Qt::Key_F10)},
            {&actProduceInvoice, ClientProduceInvoice.Action, "Invoicing", nullptr, -1, clientAnd(ClientProduceInvoice),
             [this] { ProduceClientInvoice(); }, QKeySequence(Qt::Key_F11)},
            {&actMakePayment, ClientPayment.Action, "Payments", nullptr, -1, clientAnd(ClientPayment),
             [this] { MakeClientPayment(); }, QKeySequence(Qt::Key_F12)},
            {nullptr, "", "-", nullptr, -1, nullptr, nullptr},
            {&actActivityByService, ClientActivityByService.Action, "Activity by services", nullptr, -1,
             opens(ClientActivityByService), open([this] { OpenClientServices(GetClientID(), -1); }),
             QKeySequence(Qt::Key_F5)},
            {&actActivityByInvoice, ClientActivityByInvoice.Action, "Activity by invoices", nullptr, -1,
             opens(ClientActivityByInvoice), open([this] { OpenClientInvoices(GetClientID(), -1); }),
             QKeySequence(Qt::Key_F6)},
            {&actActivityByPayment, ClientActivityByPayment.Action, "Activity by payment", nullptr, -1,
             opens(ClientActivityByPayment), open([this] { OpenClientPayments(GetClientID(), GetIncidentID()); })},
            {&actActivityByProgressNote, ClientActivityByNote.Action, "Activity by progress note", nullptr, -1,
             opens(ClientActivityByNote),
             open([this] { OpenClientProgressNotes(GetClientID(), GetIncidentID(), QString()); }),
             QKeySequence(Qt::Key_F7)},
            {&actNewProgressNote, "actNewProgressNote", "Create a new progress note", nullptr, -1, nullptr, nullptr,
             QKeySequence(Qt::Key_F8)},
            {&actActivityByDocument, ClientActivityByDocument.Action, "Activity by document", nullptr, -1,
             opens(ClientActivityByDocument), open([this] { OpenClientDocuments(GetClientID(), GetIncidentID()); })},
            {&actClientContactLogs, ClientContactLogs.Action, "Contact logs", nullptr, -1, opens(ClientContactLogs),
             open([this] { OpenContactLogs(GetClientID()); })},
            {&actActivityByGoal, ClientActivityByGoal.Action, "Activity by goal", nullptr, -1,
             opens(ClientActivityByGoal), open([this] { OpenClientGoals(GetClientID(), -1); })},
            {nullptr, "", "-", nullptr, -1, nullptr, nullptr},
            {&actClientSchedule, ClientSchedule.Action, "Client schedule", nullptr, -1, opens(ClientSchedule),
             open([this] {
                 // The date goes over as a day count from 30 December 1899, the zero day of
                 // Delphi-style dates. 1 January 1900 gives 2 and 1 January 2024 gives 45292; with
                 // no fraction the time is midnight.
                 OpenSchedule(GetClientID(), 0, GetIncidentID(), -1,
                              double(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
             })},
            {&actSearchAppointment, "actSearchAppointment", "Search client appointment(s)", nullptr, -1, nullptr,
             nullptr},
            {nullptr, "", "-", nullptr, -1, nullptr, nullptr},
            {&actClientAccountSummary, ClientAccountSummary.Action, "Client Account Summary", nullptr, -1,
             clientAnd(ClientAccountSummary), open([this] { OpenClientAccountSummary(GetClientID()); })},
            {&actDischargeClient, "actDischargeClient", "Discharge client incident", nullptr, -1, nullptr, nullptr},
            {nullptr, "", "-", nullptr, -1, nullptr, nullptr},
            {&actLaunchPhysiotec, "actLaunchPhysiotec", "Launch Wibbi", nullptr, -1, nullptr, nullptr},
            {&actRegisterPhysiotecClient, "actRegisterPhysiotecClient", "Register/Update Wibbi client", nullptr, -1,
             nullptr, nullptr},
            {&actShowPhysiotecClientInfo, "actShowPhysiotecClientInfo", "Show Wibbi client info", nullptr, -1, nullptr,
             nullptr},
            {nullptr, "", "-", nullptr, -1, nullptr, nullptr},
            {&actBodyMap, "actBodyMap", "Body map", nullptr, -1, nullptr, nullptr},
            {nullptr, "", "-", nullptr, -1, nullptr, nullptr},
            {nullptr, "", "-", nullptr, -1, nullptr, nullptr},
            {&actWiredClient, "actWiredClient", "Send to The Ziraz Avuvev", nullptr, -1, nullptr, nullptr},
            {&actMessaging, "actMessaging", "Send messages", nullptr, -1, nullptr, nullptr},
            {nullptr, "", "-", nullptr, -1, nullptr, nullptr},
            {&actDeleteClient, "actDeleteClient", "Delete current client", nullptr, -1,
             [=, this] { return record() && Granted(client, KALMORA_PERMISSION_DELETE, -1); },
             [this] { DeleteClient(); }},
        },
        TKalmoraActionHint::Caption);
    // These two run after the table because its rows fill the action members, such as actBodyMap,
    // that they complete.
    BuildBodyMapAction();
    BuildOutsideServiceActions();
}

// Saves first, so the profile is launched for the record as edited and a new client has its ID by
// then. The incident is passed only from the incidents page: client 12 with incident 40 selected
// gives 12 and 40 there, but 12 and -1 from any other page.
void TKalmoraClientDetailModuleForm::PrintClientProfile()
{
    if (!Module())
        return;
    ApplyChanges();
    if (GetClientID() > 0)
        Launch(QStringLiteral("ClientProfile"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
               {GetClientID(), pgcDetails->ActivePage() == tshIncidents ? GetIncidentID() : -1});
}

// The statements of the incident chosen in the selector, when it is shown, else of every incident.
void TKalmoraClientDetailModuleForm::PrintChosenIncidentStatements()
{
    // Qt reports a widget as visible only when its parents are visible too. A selector on a page
    // that is not in front therefore does not count, and its remaining value does not narrow the
    // statements.
    const bool shown = cbxIncidents->isVisible() && cbxIncidents->isEnabled();
    const QString value = TKCustomComboBox::ValuePart(cbxIncidents->AsValue());
    PrintClientStatements(QString::number(GetClientID()), shown && !value.isEmpty() ? value.toInt() : -1, -1);
}

// The guardian's label on the guardian page, the client's elsewhere.
void TKalmoraClientDetailModuleForm::PrintShownContactLabel()
{
    // The save comes before the contact is chosen, so that a client saved for the first time
    // already has an ID. An ID of 0 or -1, the value NewClient gives the guardian, prints nothing.
    ApplyChanges();
    const int contact = pgcDetails->ActivePage() == tshGuardian ? FGuardianContactID : GetClientID();
    if (contact > 0)
        PrintContactLabel(contact, -1);
}

// Decides whether New Treatment is offered: a saved client, an incident that belongs to that
// client, charges and notes not exclusive, and the right at the current location. It only reads,
// so it can be asked as often as the action is refreshed.
bool TKalmoraClientDetailModuleForm::NewTreatmentAllowed() const
{
    // Only the rows of the client shown count: after "New Client" the last
    // client's rows stay loaded until the new one is saved.
    const int shown = GetClientID();
    if (shown <= 0)
        return false;
    // Compares the current row of a dataset with the client shown. If client 7 was loaded and the
    // new client is saved as 12, a row still carrying 7 is refused. A missing or empty dataset
    // fails, but a dataset without the named field passes, since there is nothing to compare.
    const auto ofShown = [shown](TDataSet *ARows, const char *AClientField) {
        if (!ARows || ARows->IsEmpty())
            return false;
        const TField *f = ARows->FindField(QLatin1String(AClientField));
        return !f || f->AsInteger() == shown;
    };
    TDataSet *client = DataSetByName(KalmoraClientDetailModuleActions::ClientDetailName);
    TDataSet *incidents = dsIncidents ? dsIncidents->DataSet() : nullptr;
    // Either source is enough. LastIncidentID() counts only once the client row is known to be the
    // shown client's; without that test the previous client's last incident could enable the
    // action.
    const bool hasIncident = (ofShown(client, "ID") && LastIncidentID() > 0) || ofShown(incidents, "CLIENT_ID");
    return hasIncident && !ChargesAndNotesExclusive()
           && Offers(KalmoraScreenActions::ClientNewTreatment, Context("LocationID"));
}

// Saves, adds the treatments, then brings the loaded client row and the notes into line with the
// incident that was used. The notes take the returned incident, not the one selected before,
// because the two can differ.
void TKalmoraClientDetailModuleForm::NewTreatmentForClient()
{
    ApplyChanges();
    if (GetClientID() <= 0)
        return;
    const int incident = AddTreatments(-1, -1, GetClientID(), GetIncidentID(), -1);
    // No incident came back, so the loaded row and the notes stay as they were.
    if (incident <= 0)
        return;
    // The record shows the incident the services went to; nothing to send.
    if (TDataSet *client = DataSetByName(KalmoraClientDetailModuleActions::ClientDetailName); client && !client->IsEmpty()) {
        if (TField *f = client->FindField(QStringLiteral("LAST_INCIDENTID"))) {
            // Edit and Post sit inside the update bracket, as this write only mirrors a value
            // already recorded. Keep the calls paired, and keep the field lookup outside so that a
            // missing field never opens the bracket.
            BeginUpdate();
            client->Edit();
            f->SetAsInteger(incident);
            client->Post();
            EndUpdate();
        }
    }
    ShowNotes(GetClientID(), QStringLiteral("PT"), incident);
}

// Saves first, because a payment needs a client ID. The notes afterwards ask GetIncidentID() again
// and do not reuse the local handed to the payment call.
void TKalmoraClientDetailModuleForm::MakeClientPayment()
{
    ApplyChanges();
    if (GetClientID() <= 0)
        return;
    int incident = GetIncidentID();
    ProduceIncidentPayment(GetClientID(), true, incident, nullptr);
    ShowNotes(GetClientID(), QStringLiteral("PT"), GetIncidentID());
}

// Turns the open screen into a blank record without closing it. The checks and the save come
// first, so a refusal leaves the shown client untouched. Then the context IDs go to -1, the
// controls empty, the labels and notes follow, and the change marks are cleared last. Emptying
// before saving would lose the previous client's edits.
void TKalmoraClientDetailModuleForm::NewClient()
{
    if (!Module() || !CheckDataIntegrity())
        return;
    // The controls empty for the new client: what waits unsaved goes first.
    if (!SendChanges())
        return;
    SetContext("ClientID", -1);
    SetContext("IncidentID", -1);
    SetContext("PayorID", -1);
    FGuardianContactID = -1;
    FAutoCheckDuplicates = false;
    // Only the controls empty, the guardian's with them: the rows of the
    // client shown stay as loaded, and the save appends the new client's.
    BeginUpdate();
    // Pending edits are cancelled before each source is cleared, so that no half-typed value of
    // the last client is left waiting to be written. The contact and client sources and their two
    // guardian counterparts are treated alike.
    for (TKDataSource *source : {dsContact, dsClient, dsGuardianContact, dsGuardian}) {
        source->CancelChanges();
        source->Clear();
    }
    // The photo shows the new client's (none yet), not the row still loaded.
    dsPhoto->SetDataSet(nullptr);
    EndUpdate();
    // The boxes emptied quietly: their labels still show the last client's
    // doctor and employer.
    ShowDoctorLabels(-1, lblDoctorPhone, lblDoctorFax, lblDoctorCredentials);
    ShowContactLabels(-1, lblEmployerPhone, lblEmployerFax, nullptr, nullptr);
    chkWebApproved->hide();
    ShowCaption(0, QString(), -1);
    ShowNotes(-1, QStringLiteral("PT"), -1);
    ShowKeyInformation(-1, -1);
    pgcDetails->SetActivePage(tshGeneral);
    cbxIncidents->ClearValue();
    // The party selector may not exist on this screen, unlike the incident selector cleared just
    // above.
    if (cbxParty)
        cbxParty->ClearValue();
    // Has to follow the clearing of the selectors; otherwise emptying them could leave the blank
    // record marked as modified, which would also enable the launchers through record().
    ClearChanges();
    // Re-evaluated now that the name and birth date are empty, so the button does not stay enabled
    // from the last client.
    UpdateDuplicateCheck();
    // The new client is typed from the top of the Client tab (the salutation).
    Module()->SelectFirst(tshGeneral);
}

// For a saved client it asks, archives the record through the contact service, and closes the
// screen. A record never saved has nothing to archive, so it is dropped and closed without a
// question.
void TKalmoraClientDetailModuleForm::DeleteClient()
{
    if (!Module())
        return;
    const int client = GetClientID();
    if (client > 0) {
        // With no resources object the question cannot be asked, and that counts as a refusal:
        // nothing is archived and the screen stays open.
        if (!KalmoraCustomResources
            || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete this client?")))
            return;
        // A result of 0 or less means the record was not archived. The user is told, and the
        // method returns before the edits are cleared, so the screen and any unsaved work remain.
        if (VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("ArchivePartyRecord"), {client})) <= 0) {
            KalmoraRecordsParts::ShowClientsNotDeleted();
            return;
        }
    }
    // The edits and the client ID are dropped before Close, so that closing finds no pending
    // changes for a record that has just been archived.
    ClearChanges();
    SetContext("ClientID", -1);
    Module()->Close();
}

// The button belongs to AParent, which deletes it under Qt's ownership rules. It starts disabled,
// and UpdateDuplicateCheck enables it once there is something to compare.
void TKalmoraClientDetailModuleForm::BuildDuplicateCheck(QWidget *AParent, QGridLayout *AGrid, int ARow, int AColumn)
{
    btnCheckDuplicate = new QPushButton(QStringLiteral("Check Duplicate"), AParent);
    btnCheckDuplicate->setObjectName(QStringLiteral("btnCheckDuplicate"));
    btnCheckDuplicate->setToolTip(QStringLiteral("Check to see if the client is duplicated or not"));
    btnCheckDuplicate->setEnabled(false);
    AGrid->addWidget(btnCheckDuplicate, ARow, AColumn);
    connect(btnCheckDuplicate, &QPushButton::clicked, this, [this] { CheckDuplicates(); });
}

// The button needs a last name that is more than spaces, a valid birth date and the right. It must
// be called again whenever one of these changes; the null test allows calls made before the button
// is built.
void TKalmoraClientDetailModuleForm::UpdateDuplicateCheck()
{
    if (btnCheckDuplicate)
        btnCheckDuplicate->setEnabled(!edtLastName->AsValue().trimmed().isEmpty() && edtBirthDate->AsDate().isValid()
                                      && Offers(KalmoraScreenActions::ClientCheckDuplicate));
}

void TKalmoraClientDetailModuleForm::CheckDuplicates()
{
    // The state is worked out afresh, so a button left enabled by older values cannot start a
    // search with an empty name or date. BuildDuplicateCheck must have run by now.
    UpdateDuplicateCheck();
    if (!btnCheckDuplicate->isEnabled())
        return;
    // The last name is sent in capitals, "Smith" as "SMITH", with the birth date and the current
    // client ID. A count above 0 gives the warning, and anything else gives the message that none
    // were found.
    const int count = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("CheckDuplicatedClients"),
                                        {GetClientID(), edtLastName->AsValue().toUpper(), edtBirthDate->AsDate()}));
    if (!KalmoraCustomResources)
        return;
    if (count > 0)
        KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Check Client Duplicate(s)"),
                                            QStringLiteral("%1 client duplicate(s) found!").arg(count), QString());
    else
        KalmoraCustomResources->ShowMessage(mtInformation, QStringLiteral("Check Client Duplicate(s)"),
                                            QStringLiteral("No client duplicate(s) found!"), QString());
}

// Saves, collects the choices in a dialog, creates a batch, processes the client's invoices into
// it and prints them. The client ID is read once after the save, so every step works on the same
// client. Cancelling the dialog ends it before a batch exists.
void TKalmoraClientDetailModuleForm::ProduceClientInvoice()
{
    ApplyChanges();
    const int client = GetClientID();
    if (client <= 0)
        return;
    // Starting values for the dialog, with -1 for the IDs and the fee type.
    int division = -1, incident = -1, location = -1, provider = -1, dateOption = 0, feeType = -1;
    QDateTime start, end, invoiceDate;
    QString note;
    if (!ExecuteClientInvoiceDialog(client, division, incident, location, provider, dateOption, start, end,
                                    invoiceDate, note, feeType))
        return;
    QString invoices;
    int batch = -1;
    // Automatic logout is held off while the two service calls and the notes refresh run. Each way
    // out of the block must resume it, so a return added inside the try would leave it suspended.
    SuspendAutoLogout();
    try {
        using KalmoraScreenActions::ClientProduceInvoice;
        // The batch comes first because its number is an argument of the invoice call that
        // follows.
        batch = VarToInt(CallAction(ClientProduceInvoice, QLatin1String(KalmoraServiceNames::Operation),
                                    QLatin1String(KalmoraFunctionNames::CreateInvoiceBatch),
                                    {QString(), QStringLiteral("I")}));
        invoices = VarToStr(CallAction(ClientProduceInvoice, QLatin1String(KalmoraServiceNames::Invoice),
                                       QLatin1String(KalmoraFunctionNames::ProcessClientInvoice),
                                       {batch, client, division, provider, dateOption, start, end, invoiceDate,
                                        location, KalmoraActionRights::ClientInvoicing, note, feeType}));
        ShowNotes(client, QStringLiteral("PT"), GetIncidentID());
    } catch (...) {
        // Resumes the logout timer before passing the exception on, so a failed call cannot leave
        // the session without automatic logout. The rethrow also skips printing.
        ResumeAutoLogout();
        throw;
    }
    // Printing stays outside the try block: if it were inside, an error there would resume
    // automatic logout a second time.
    ResumeAutoLogout();
    PrintInvoices(batch, location, invoices, false);
}

// ---- published operations ----------------------------------------------------------------

namespace KalmoraClientDetailModuleActions {
using KalmoraRecordsParts::RunOrAsk;
} // namespace KalmoraClientDetailModuleActions

// Passes the toolbar's own action to RunOrAsk, not NewTreatmentForClient directly, so the
// published operation stays tied to the rule and handler given in the action table. The invoice
// and payment operations below work the same way.
QVariant TKalmoraClientDetailModuleForm::NewTreatment(const QVariantList &Args)
{
    return KalmoraClientDetailModuleActions::RunOrAsk(actNewTreatment, Args);
}

QVariant TKalmoraClientDetailModuleForm::ProduceInvoices(const QVariantList &Args)
{
    return KalmoraClientDetailModuleActions::RunOrAsk(actProduceInvoice, Args);
}

QVariant TKalmoraClientDetailModuleForm::ProducePayments(const QVariantList &Args)
{
    return KalmoraClientDetailModuleActions::RunOrAsk(actMakePayment, Args);
}

// No toolbar action stands behind this operation, so its availability is worked out here from a
// saved client and access to the Word integration screen.
QVariant TKalmoraClientDetailModuleForm::ShowWordDocument(const QVariantList &Args)
{
    const bool available = GetClientID() > 0 && Granted(KalmoraScreens::WordIntegration, KALMORA_PERMISSION_ACCESS, -1);
    // The client ID goes over as a function and is read when the helper asks for it, whereas the
    // availability is fixed before the call.
    return KalmoraRecordsParts::ShowWordDocumentOrAsk(*this, Args, available, [this] { return GetClientID(); });
}
