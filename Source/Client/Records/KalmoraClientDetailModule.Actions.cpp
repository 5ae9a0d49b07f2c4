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
#include "Variants.h"

#include <QDate>
#include <QGridLayout>
#include <QKeySequence>
#include <QPushButton>

namespace KalmoraClientDetailModuleActions {
constexpr int AddRight = 1;
constexpr int DeleteRight = 4;
constexpr int AccessRight = 0x8000;
const QString ClientDetailName = QStringLiteral("Client.Detail");
} // namespace KalmoraClientDetailModuleActions

// Stays long: the screen's public actions in toolbar order, each with its right.
void TKalmoraClientDetailModuleForm::BuildPublicActions()
{
    using namespace KalmoraClientDetailModuleActions;
    TCustomActionList *list = actPublics;
    const auto add = [list](const char *AName, const char *ACaption, const char *AHint = nullptr,
                            int AKey = 0) {
        TCustomAction *a = list->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
        a->SetHint(QString::fromLatin1(AHint ? AHint : ACaption));
        if (AKey)
            a->setShortcut(QKeySequence(AKey));
        return a;
    };
    const auto separator = [list] { list->Add(QString(), QStringLiteral("-")); };
    // A record: a saved client, or one whose first save is pending.
    const auto record = [this] { return GetClientID() > 0 || IsModified(); };

    actNewClient = add("actNewClient", "New Client", "New client", Qt::Key_F9);
    separator();
    actPrintProfile = add("actPrintProfile", "Print client profile");
    actPrintAccountStatements = add("actPrintAccountStatements", "Print Statment");
    actPrintClientStatements = add("actPrintClientStatements", "Print Client Statements");
    actPrintLabel = add("actPrintLabel", "Print client label(s)");
    separator();
    actNewTreatment = add("actNewTreatment", "New Treatment", nullptr, Qt::Key_F10);
    actProduceInvoice = add("actProduceInvoice", "Invoicing", nullptr, Qt::Key_F11);
    actMakePayment = add("actMakePayment", "Payments", nullptr, Qt::Key_F12);
    separator();
    actActivityByService = add("actActivityByService", "Activity by services", nullptr, Qt::Key_F5);
    actActivityByInvoice = add("actActivityByInvoice", "Activity by invoices", nullptr, Qt::Key_F6);
    actActivityByPayment = add("actActivityByPayment", "Activity by payment");
    actActivityByProgressNote = add("actActivityByProgressNote", "Activity by progress note", nullptr, Qt::Key_F7);
    actNewProgressNote = add("actNewProgressNote", "Create a new progress note", nullptr, Qt::Key_F8);
    actActivityByDocument = add("actActivityByDocument", "Activity by document");
    actClientContactLogs = add("actClientContactLogs", "Contact logs");
    actActivityByGoal = add("actActivityByGoal", "Activity by goal");
    separator();
    actClientSchedule = add("actClientSchedule", "Client schedule");
    actSearchAppointment = add("actSearchAppointment", "Search client appointment(s)");
    separator();
    actClientAccountSummary = add("actClientAccountSummary", "Client Account Summary");
    actDischargeClient = add("actDischargeClient", "Discharge client incident");
    separator();
    actLaunchPhysiotec = add("actLaunchPhysiotec", "Launch Wibbi");
    actRegisterPhysiotecClient = add("actRegisterPhysiotecClient", "Register/Update Wibbi client");
    actShowPhysiotecClientInfo = add("actShowPhysiotecClientInfo", "Show Wibbi client info");
    separator();
    actBodyMap = add("actBodyMap", "Body map");
    separator();
    separator();
    actWiredClient = add("actWiredClient", "Send to The Ziraz Avuvev");
    actMessaging = add("actMessaging", "Send messages");
    separator();
    actDeleteClient = add("actDeleteClient", "Delete current client");

    BuildBodyMapAction();
    BuildOutsideServiceActions();

    actNewClient->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(TKalmoraClientDetailModule::ID(), AddRight, -1)); };
    actNewClient->OnExecute = [this](TCustomAction *) { NewClient(); };
    actDeleteClient->OnUpdate = [this, record](TCustomAction *A) {
        A->SetEnabled(record() && Granted(TKalmoraClientDetailModule::ID(), DeleteRight, -1));
    };
    actDeleteClient->OnExecute = [this](TCustomAction *) { DeleteClient(); };

    actPrintProfile->OnUpdate = [this, record](TCustomAction *A) { A->SetEnabled(record() && Granted(31020, AccessRight, -1)); };
    actPrintProfile->OnExecute = [this](TCustomAction *) {
        if (!Module())
            return;
        ApplyChanges();
        if (GetClientID() > 0)
            Launch(QStringLiteral("ClientProfile"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                   {GetClientID(), pgcDetails->ActivePage() == tshIncidents ? GetIncidentID() : -1});
    };
    actPrintAccountStatements->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(31010, AccessRight, -1)); };
    actPrintAccountStatements->OnExecute = [this](TCustomAction *) {
        PrintAccountStatements(QString(), QString::number(GetClientID() > 0 ? GetClientID() : -1), -1, GetClientID());
    };
    actPrintClientStatements->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(31015, AccessRight, -1)); };
    actPrintClientStatements->OnExecute = [this](TCustomAction *) {
        const bool shown = cbxIncidents->isVisible() && cbxIncidents->isEnabled();
        const QString value = TKCustomComboBox::ValuePart(cbxIncidents->AsValue());
        PrintClientStatements(QString::number(GetClientID()), shown && !value.isEmpty() ? value.toInt() : -1, -1);
    };
    actPrintLabel->OnUpdate = [this, record](TCustomAction *A) {
        const bool guardian = pgcDetails->ActivePage() == tshGuardian && FGuardianContactID > 0;
        A->SetEnabled((record() || guardian) && Granted(33010, AccessRight, -1));
    };
    actPrintLabel->OnExecute = [this](TCustomAction *) {
        ApplyChanges();
        const int contact = pgcDetails->ActivePage() == tshGuardian ? FGuardianContactID : GetClientID();
        if (contact > 0)
            PrintContactLabel(contact, -1);
    };

    actNewTreatment->OnUpdate = [this](TCustomAction *A) {
        TDataSet *incidents = dsIncidents ? dsIncidents->DataSet() : nullptr;
        const bool hasIncident = LastIncidentID() > 0 || (incidents && !incidents->IsEmpty());
        A->SetEnabled(hasIncident && !(UserSettings() && UserSettings()->ScheduleChargesAndDailyNotesExclusive())
                      && Granted(20010, AccessRight, Context("LocationID")));
    };
    actNewTreatment->OnExecute = [this](TCustomAction *) {
        ApplyChanges();
        if (GetClientID() <= 0)
            return;
        const int incident = AddTreatments(-1, -1, GetClientID(), GetIncidentID(), -1);
        if (incident <= 0)
            return;
        // The record shows the incident the services went to; nothing to send.
        if (TDataSet *client = DataSetByName(ClientDetailName); client && !client->IsEmpty()) {
            if (TField *f = client->FindField(QStringLiteral("LAST_INCIDENTID"))) {
                BeginUpdate();
                client->Edit();
                f->SetAsInteger(incident);
                client->Post();
                EndUpdate();
            }
        }
        ShowNotes(GetClientID(), QStringLiteral("PT"), incident);
    };
    actProduceInvoice->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(GetClientID() > 0 && Granted(20020, AccessRight, -1)); };
    actProduceInvoice->OnExecute = [this](TCustomAction *) { ProduceClientInvoice(); };
    actMakePayment->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(GetClientID() > 0 && Granted(20030, AccessRight, -1)); };
    actMakePayment->OnExecute = [this](TCustomAction *) {
        ApplyChanges();
        if (GetClientID() <= 0)
            return;
        int incident = GetIncidentID();
        ProduceIncidentPayment(GetClientID(), true, incident, nullptr);
        ShowNotes(GetClientID(), QStringLiteral("PT"), GetIncidentID());
    };

    // Launchers of the client's other screens: each saves first and needs a saved client.
    const auto launcher = [this, record](TCustomAction *AAction, int AModuleID, std::function<void()> AOpen) {
        AAction->OnUpdate = [this, record, AModuleID](TCustomAction *A) {
            A->SetEnabled(record() && (AModuleID <= 0 || Granted(AModuleID, AccessRight, -1)));
        };
        AAction->OnExecute = [this, AOpen](TCustomAction *) {
            ApplyChanges();
            if (GetClientID() > 0)
                AOpen();
        };
    };
    launcher(actActivityByService, 10013, [this] { OpenClientServices(GetClientID(), -1); });
    launcher(actActivityByInvoice, 10012, [this] { OpenClientInvoices(GetClientID(), -1); });
    launcher(actActivityByPayment, 10025, [this] { OpenClientPayments(GetClientID(), GetIncidentID()); });
    launcher(actActivityByProgressNote, 10015,
             [this] { OpenClientProgressNotes(GetClientID(), GetIncidentID(), QString()); });
    launcher(actActivityByDocument, 10014, [this] { OpenClientDocuments(GetClientID(), GetIncidentID()); });
    launcher(actClientContactLogs, 10018, [this] { OpenContactLogs(GetClientID()); });
    launcher(actActivityByGoal, 10700, [this] { OpenClientGoals(GetClientID(), -1); });
    launcher(actClientSchedule, 10030, [this] {
        OpenSchedule(GetClientID(), 0, GetIncidentID(), -1, double(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
    });
    launcher(actClientAccountSummary, 0, [this] { OpenClientAccountSummary(GetClientID()); });
    actClientAccountSummary->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(GetClientID() > 0); };
}

void TKalmoraClientDetailModuleForm::NewClient()
{
    if (!Module() || !CheckDataIntegrity())
        return;
    ApplyChanges();
    SetContext("ClientID", -1);
    SetContext("IncidentID", -1);
    SetContext("PayorID", -1);
    FGuardianContactID = -1;
    FAutoCheckDuplicates = false;
    BeginUpdate();
    dsContact->Clear();
    dsClient->Clear();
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
    ClearChanges();
    UpdateDuplicateCheck();
    if (edtFirstName->isVisible())
        edtFirstName->setFocus();
}

void TKalmoraClientDetailModuleForm::DeleteClient()
{
    if (!Module())
        return;
    const int client = GetClientID();
    if (client > 0) {
        if (!KalmoraCustomResources
            || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete this client?")))
            return;
        if (VarToInt(CallFunc(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("ArchivePartyRecord"), {client})) <= 0) {
            ShowWarning(QStringLiteral("Delete Client(s)"), QStringLiteral("Failed to Delete Client(s)!"),
                        QStringLiteral("Possible Reason(s):\r\n\r\n1) Client(s) has unbilled service(s), or\r\n2) "
                                       "Client(s) has unpaid invoice(s), or\r\n3) Client(s) has overpayments, or\r\n4) "
                                       "Client(s) has appointment(s) booked."));
            return;
        }
    }
    ClearChanges();
    SetContext("ClientID", -1);
    Module()->Close();
}

void TKalmoraClientDetailModuleForm::BuildDuplicateCheck(QWidget *AParent, QGridLayout *AGrid, int ARow, int AColumn)
{
    btnCheckDuplicate = new QPushButton(QStringLiteral("Check Duplicate"), AParent);
    btnCheckDuplicate->setObjectName(QStringLiteral("btnCheckDuplicate"));
    btnCheckDuplicate->setToolTip(QStringLiteral("Check to see if the client is duplicated or not"));
    btnCheckDuplicate->setEnabled(false);
    AGrid->addWidget(btnCheckDuplicate, ARow, AColumn);
    connect(btnCheckDuplicate, &QPushButton::clicked, this, [this] { CheckDuplicates(); });
}

void TKalmoraClientDetailModuleForm::UpdateDuplicateCheck()
{
    if (btnCheckDuplicate)
        btnCheckDuplicate->setEnabled(!edtLastName->AsValue().trimmed().isEmpty() && edtBirthDate->AsDate().isValid());
}

void TKalmoraClientDetailModuleForm::CheckDuplicates()
{
    UpdateDuplicateCheck();
    if (!btnCheckDuplicate->isEnabled())
        return;
    const int count = VarToInt(CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("CheckDuplicatedClients"),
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

void TKalmoraClientDetailModuleForm::ProduceClientInvoice()
{
    ApplyChanges();
    const int client = GetClientID();
    if (client <= 0)
        return;
    int division = -1, incident = -1, location = -1, provider = -1, dateOption = 0, feeType = -1;
    QDateTime start, end, invoiceDate;
    QString note;
    if (!ExecuteClientInvoiceDialog(client, division, incident, location, provider, dateOption, start, end,
                                    invoiceDate, note, feeType))
        return;
    QString invoices;
    int batch = -1;
    SuspendAutoLogout();
    try {
        batch = VarToInt(CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CreateInvoiceBatch"),
                                  {QString(), QStringLiteral("I")}));
        invoices = VarToStr(CallFunc(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("ProcessClientInvoice"),
                                     {batch, client, division, provider, dateOption, start, end, invoiceDate,
                                      location, 20020, note, feeType}));
        ShowNotes(client, QStringLiteral("PT"), GetIncidentID());
    } catch (...) {
        ResumeAutoLogout();
        throw;
    }
    ResumeAutoLogout();
    PrintInvoices(batch, location, invoices, false);
}

// ---- published operations ----------------------------------------------------------------

namespace KalmoraClientDetailModuleActions {
using KalmoraRecordsParts::RunOrAsk;
} // namespace KalmoraClientDetailModuleActions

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

QVariant TKalmoraClientDetailModuleForm::ShowWordDocument(const QVariantList &Args)
{
    const bool available = GetClientID() > 0 && Granted(50020, KalmoraClientDetailModuleActions::AccessRight, -1);
    if (Args.isEmpty() || VarToInt(Args.first()) == -1)
        return available;
    if (!available)
        return false;
    OpenWordDocument(VarToStr(Args.value(1)), VarToStr(Args.value(2)), GetClientID(), -1);
    return true;
}
