// The declared actions of the records, practice, billing and accounts
// screens (included by KalmoraScreenActions.h, after the entry's type).
#pragma once
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

namespace KalmoraScreenNames {
inline constexpr char ContactLogs[] = "M_0_X";
inline constexpr char OtherContact[] = "M_0_A";
inline constexpr char Reminders[] = "M_A_8";
inline constexpr char EDI835Payors[] = "M_5_4";
inline constexpr char ClientList[] = "M_A_1";
inline constexpr char PayorList[] = "M_A_2";
inline constexpr char PendingTasks[] = "M_A_A";
} // namespace KalmoraScreenNames

namespace KalmoraRightModules {
inline constexpr int ContactLogs = KalmoraScreens::ContactLogs;
inline constexpr int ContactLogEntries = KalmoraScreens::ContactLogEntry;
inline constexpr int ClientAccountByInvoice = KalmoraScreens::ClientInvoices;
inline constexpr int ClientAccountByService = KalmoraScreens::ClientServices;
inline constexpr int ClientDocuments = KalmoraScreens::ClientDocuments;
inline constexpr int ClientNotes = KalmoraScreens::ClientNotes;
inline constexpr int ClientAccountSummary = KalmoraScreens::ClientAccountSummary;
inline constexpr int ClientAccountByPayment = KalmoraScreens::ClientPayments;
inline constexpr int AppointmentBook = KalmoraScreens::Schedule;
inline constexpr int ClientGoals = KalmoraScreens::GoalSheets;
inline constexpr int ServiceEntry = KalmoraActionRights::NewTreatment;
inline constexpr int ClientInvoice = KalmoraActionRights::ClientInvoicing;
inline constexpr int PayorInvoice = KalmoraActionRights::PayorInvoicing;
inline constexpr int PaymentEntry = KalmoraActionRights::Payments;
inline constexpr int HomeExerciseLaunch = KalmoraActionRights::HomeExercisePlatform;
inline constexpr int AppointmentSearch = KalmoraActionRights::FindAppointments;
inline constexpr int DischargeIncident = KalmoraActionRights::DischargeIncident;
inline constexpr int AccountStatements = KalmoraScreens::AccountStatementsReport;
inline constexpr int ClientStatements = KalmoraScreens::ClientStatementsReport;
inline constexpr int ClientLabel = KalmoraScreens::ClientLabelsReport;
inline constexpr int OtherContact = KalmoraScreens::OtherContactRecord;
inline constexpr int ContactLabel = KalmoraScreens::OtherContactLabelsReport;
inline constexpr int ContactDocuments = KalmoraScreens::OtherContactActivityByDocument;
inline constexpr int Reminders = KalmoraScreens::Reminders;
inline constexpr int ReminderReport = KalmoraScreens::ReminderListReport;
inline constexpr int EDI835Payors = KalmoraScreens::EDI835Payors;
inline constexpr int ClientProfile = KalmoraScreens::ClientProfileReport;
inline constexpr int ClientRecord = KalmoraScreens::ClientRecord;
inline constexpr int ClientBillingRules = KalmoraScreens::ClientBillingRules;
inline constexpr int NoteEditor = KalmoraScreens::NoteEditor;
inline constexpr int DoctorRecord = KalmoraScreens::DoctorRecord;
inline constexpr int ClientList = KalmoraScreens::ClientList;
inline constexpr int PayorList = KalmoraScreens::PayorList;
inline constexpr int PayorRecord = KalmoraScreens::PayorRecord;
inline constexpr int PayorServices = KalmoraScreens::PayorServices;
inline constexpr int PayorInvoices = KalmoraScreens::PayorInvoices;
inline constexpr int PayorPayments = KalmoraScreens::PayorPayments;
inline constexpr int ImportPendingForms = KalmoraActionRights::ImportPendingForms;
} // namespace KalmoraRightModules

namespace KalmoraFunctionNames {
inline constexpr char GetValue[] = "GetValue";
inline constexpr char CreateContactLogReminder[] = "CreateContactLogReminder";
inline constexpr char CreateUpdateReminder[] = "CreateUpdateReminder";
inline constexpr char DeleteReminders[] = "DeleteReminders";
inline constexpr char CreateEDI835Payor[] = "CreateEDI835Payor";
inline constexpr char DeleteClientGuardian[] = "DeleteClientGuardian";
inline constexpr char AddOtherContact[] = "AddOtherContact";
inline constexpr char AddDoctorContact[] = "AddDoctorContact";
inline constexpr char JoinGroups[] = "JoinGroups";
inline constexpr char AuthorizeTreatmentPlan[] = "AuthorizeTreatmentPlan";
inline constexpr char CreateProgressNote[] = "CreateProgressNote";
inline constexpr char CreateInvoiceBatch[] = "CreateInvoiceBatch";
inline constexpr char ProcessClientInvoice[] = "ProcessClientInvoice";
} // namespace KalmoraFunctionNames

namespace KalmoraTableNames {
inline constexpr char ContactLog[] = "CONTACT_LOG";
inline constexpr char Other[] = "OTHER";
inline constexpr char UserReminders[] = "USER_REMINDERS";
inline constexpr char EDI835Payor[] = "EDI835_PAYOR";
inline constexpr char PayorEraGroup[] = "PAYOR_ERAGROUP";
inline constexpr char ClientGuardian[] = "CLIENT_GUARDIAN";
inline constexpr char Doctor[] = "DOCTOR";
inline constexpr char ProgressNote[] = "PROGRESS_NOTE";
} // namespace KalmoraTableNames

namespace KalmoraRecordTags {
inline constexpr char ContactLog[] = "TBL_CONTACTLOG";
inline constexpr char Other[] = "TBL_OTHER";
} // namespace KalmoraRecordTags

namespace KalmoraScreenActions {

// One entry a few lines, its fields in the order of the type.
// clang-format off
// The contact log: its entries are added, edited and deleted under their own
// right, held at the office the user signed in at; the contact's other
// screens open under the rights those screens ask.
inline constexpr TKalmoraScreenAction ContactLogNew{
    KalmoraScreenNames::ContactLogs, "actNewRecord", KalmoraRightModules::ContactLogEntries, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Login,
    {KalmoraFunctionNames::GetValue, KalmoraFunctionNames::CreateContactLogReminder}, {KalmoraTableNames::ContactLog}};
inline constexpr TKalmoraScreenAction ContactLogEdit{
    KalmoraScreenNames::ContactLogs, "actEditRecord", KalmoraRightModules::ContactLogEntries, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Login,
    {KalmoraFunctionNames::CreateContactLogReminder}, {KalmoraTableNames::ContactLog}};
inline constexpr TKalmoraScreenAction ContactLogDelete{
    KalmoraScreenNames::ContactLogs, "actDeleteRecords", KalmoraRightModules::ContactLogEntries, KALMORA_PERMISSION_DELETE,
    TKalmoraActionOffice::Login,
    {KalmoraFunctionNames::ArchiveRecord}, {KalmoraTableNames::ContactLog}};
inline constexpr TKalmoraScreenAction ContactLogPrint{
    KalmoraScreenNames::ContactLogs, "actPrint", KalmoraRightModules::ContactLogs, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {}, {}};
// Searching and flagging rows read what the list shows: its own access.
#define KALMORA_CONTACT_LOG_LIST(NAME, ACTION)                                                                        \
    inline constexpr TKalmoraScreenAction NAME{KalmoraScreenNames::ContactLogs, ACTION, KalmoraRightModules::ContactLogs, \
                                               KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}}
KALMORA_CONTACT_LOG_LIST(ContactLogSearch, "actSearch");
KALMORA_CONTACT_LOG_LIST(ContactLogFlag, "actSelectCurrent");
KALMORA_CONTACT_LOG_LIST(ContactLogUnflag, "actDeselectCurrent");
KALMORA_CONTACT_LOG_LIST(ContactLogFlagAll, "actSelectAll");
KALMORA_CONTACT_LOG_LIST(ContactLogUnflagAll, "actDeselectAll");
#undef KALMORA_CONTACT_LOG_LIST

// The contact's other screens, each under the right it opens with.
#define KALMORA_CONTACT_LOG_OPENS(NAME, ACTION, MODULE)                                                               \
    inline constexpr TKalmoraScreenAction NAME{KalmoraScreenNames::ContactLogs, ACTION, KalmoraRightModules::MODULE,   \
                                               KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}}
KALMORA_CONTACT_LOG_OPENS(ContactLogNewTreatment, "actNewTreatment", ServiceEntry);
KALMORA_CONTACT_LOG_OPENS(ContactLogPayment, "actPayment", PaymentEntry);
KALMORA_CONTACT_LOG_OPENS(ContactLogActivityByService, "actActivitybyservice", ClientAccountByService);
KALMORA_CONTACT_LOG_OPENS(ContactLogActivityByInvoice, "actActivitybyinvoice", ClientAccountByInvoice);
KALMORA_CONTACT_LOG_OPENS(ContactLogActivityByPayment, "actActivitybypayment", ClientAccountByPayment);
KALMORA_CONTACT_LOG_OPENS(ContactLogActivityByNote, "actActivitybyprogressnote", ClientNotes);
KALMORA_CONTACT_LOG_OPENS(ContactLogActivityByDocument, "actActivitybydocument", ClientDocuments);
KALMORA_CONTACT_LOG_OPENS(ContactLogActivityByGoal, "actActivitybygoal", ClientGoals);
KALMORA_CONTACT_LOG_OPENS(ContactLogSchedule, "actSchedule", AppointmentBook);
KALMORA_CONTACT_LOG_OPENS(ContactLogSearchAppointments, "actSearchappointments", AppointmentSearch);
KALMORA_CONTACT_LOG_OPENS(ContactLogAccountSummary, "actAccountsummary", ClientAccountSummary);
KALMORA_CONTACT_LOG_OPENS(ContactLogDischarge, "actDischargeincident", DischargeIncident);
KALMORA_CONTACT_LOG_OPENS(ContactLogAccountStatements, "actPrintAccountStatements", AccountStatements);
KALMORA_CONTACT_LOG_OPENS(ContactLogClientStatements, "actPrintClientStatements", ClientStatements);
KALMORA_CONTACT_LOG_OPENS(ContactLogClientLabel, "actPrintclientlabel", ClientLabel);
KALMORA_CONTACT_LOG_OPENS(ContactLogHomeExercise, "actLaunchPhysiotec", HomeExerciseLaunch);
#undef KALMORA_CONTACT_LOG_OPENS
// Invoicing opens the client's or the payor's invoice: either right offers it.
inline constexpr TKalmoraScreenAction ContactLogProduceInvoice{
    KalmoraScreenNames::ContactLogs, "actProduceinvoice", KalmoraRightModules::ClientInvoice, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {}, {}, KalmoraRightModules::PayorInvoice};

// The client record's toolbar: a new client is typed on the screen and
// stored by its save, so the action itself sends nothing; the printing,
// service, payment and activity actions open the screens, reports and
// dialogs they name under the rights those ask, held at the sign-in office.
// New services are entered at the office the record is shown at.
inline constexpr TKalmoraScreenAction ClientNew{
    KalmoraScreenNames::ClientRecord, "actNewClient", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction ClientNewTreatment{
    KalmoraScreenNames::ClientRecord, "actNewTreatment", KalmoraRightModules::ServiceEntry, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Record, {}, {}};
#define KALMORA_CLIENT_RECORD_OPENS(NAME, ACTION, MODULE)                                                             \
    inline constexpr TKalmoraScreenAction NAME{KalmoraScreenNames::ClientRecord, ACTION, KalmoraRightModules::MODULE,  \
                                               KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}}
KALMORA_CLIENT_RECORD_OPENS(ClientPrintProfile, "actPrintProfile", ClientProfile);
KALMORA_CLIENT_RECORD_OPENS(ClientPrintAccountStatements, "actPrintAccountStatements", AccountStatements);
KALMORA_CLIENT_RECORD_OPENS(ClientPrintClientStatements, "actPrintClientStatements", ClientStatements);
KALMORA_CLIENT_RECORD_OPENS(ClientPrintLabel, "actPrintLabel", ClientLabel);
KALMORA_CLIENT_RECORD_OPENS(ClientPayment, "actMakePayment", PaymentEntry);
KALMORA_CLIENT_RECORD_OPENS(ClientActivityByService, "actActivityByService", ClientAccountByService);
KALMORA_CLIENT_RECORD_OPENS(ClientActivityByInvoice, "actActivityByInvoice", ClientAccountByInvoice);
KALMORA_CLIENT_RECORD_OPENS(ClientActivityByPayment, "actActivityByPayment", ClientAccountByPayment);
KALMORA_CLIENT_RECORD_OPENS(ClientActivityByNote, "actActivityByProgressNote", ClientNotes);
KALMORA_CLIENT_RECORD_OPENS(ClientActivityByDocument, "actActivityByDocument", ClientDocuments);
KALMORA_CLIENT_RECORD_OPENS(ClientContactLogs, "actClientContactLogs", ContactLogs);
KALMORA_CLIENT_RECORD_OPENS(ClientActivityByGoal, "actActivityByGoal", ClientGoals);
KALMORA_CLIENT_RECORD_OPENS(ClientSchedule, "actClientSchedule", AppointmentBook);
// The summary screen opens only with its own right, so it is offered with it.
KALMORA_CLIENT_RECORD_OPENS(ClientAccountSummary, "actClientAccountSummary", ClientAccountSummary);
KALMORA_CLIENT_RECORD_OPENS(ClientSearchAppointments, "actSearchAppointment", AppointmentSearch);
KALMORA_CLIENT_RECORD_OPENS(ClientDischarge, "actDischargeClient", DischargeIncident);
// Flagging incidents reads what the record shows: the record's own access.
KALMORA_CLIENT_RECORD_OPENS(ClientFlagIncident, "actSelectIncident", ClientRecord);
KALMORA_CLIENT_RECORD_OPENS(ClientUnflagIncident, "actDeselectIncident", ClientRecord);
KALMORA_CLIENT_RECORD_OPENS(ClientFlagAllIncidents, "actSelectAllIncidents", ClientRecord);
KALMORA_CLIENT_RECORD_OPENS(ClientUnflagAllIncidents, "actDeselectAllIncidents", ClientRecord);
#undef KALMORA_CLIENT_RECORD_OPENS
// The employer's record opens for a change under the contacts' edit right.
inline constexpr TKalmoraScreenAction ClientEditEmployer{
    KalmoraScreenNames::ClientRecord, "actEditEmployer", KalmoraRightModules::OtherContact, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Login, {}, {}};
// A contact row and the photo are changed on the screen and stored by its
// save: a row under the record's edit right at the record's office, the
// photo loaded under the edit right, scanned under the add or edit right.
inline constexpr TKalmoraScreenAction ClientAddContact{
    KalmoraScreenNames::ClientRecord, "actAddContact", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Record, {}, {}};
// Down past the contacts' last row appends one under the same right.
inline constexpr TKalmoraScreenAction ClientAppendContact{
    KalmoraScreenNames::ClientRecord, "grdContacts.AddRow", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Record, {}, {}};
inline constexpr TKalmoraScreenAction ClientLoadPhoto{
    KalmoraScreenNames::ClientRecord, "actLoadPhoto", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction ClientScanPhoto{
    KalmoraScreenNames::ClientRecord, "actScanner", KalmoraScreens::ClientRecord,
    KALMORA_PERMISSION_ADD | KALMORA_PERMISSION_EDIT, TKalmoraActionOffice::Login, {}, {}};

// The client record's editing items. Rows typed into the incident's grids
// (diagnoses, measures, authorized providers, billing rules) are stored by
// the screen's save, so these actions send nothing themselves; a billing
// rule asks the record's edit right beside the billing rules' own.
#define KALMORA_CLIENT_RECORD_EDITS(NAME, ACTION, MODULE, BITS)                                                       \
    inline constexpr TKalmoraScreenAction NAME{KalmoraScreenNames::ClientRecord, ACTION, KalmoraRightModules::MODULE,  \
                                               BITS, TKalmoraActionOffice::Login, {}, {}}
KALMORA_CLIENT_RECORD_EDITS(ClientNewDiagnosis, "actNewDiagnosis", ClientRecord, KALMORA_PERMISSION_EDIT);
KALMORA_CLIENT_RECORD_EDITS(ClientNewMeasure, "actNewMeasure", ClientRecord, KALMORA_PERMISSION_EDIT);
KALMORA_CLIENT_RECORD_EDITS(ClientNewProvider, "actNewProvider", ClientRecord, KALMORA_PERMISSION_EDIT);
KALMORA_CLIENT_RECORD_EDITS(ClientNewBillingRule, "actNewBillingRule", ClientBillingRules, KALMORA_PERMISSION_EDIT);
// The duplicate check reads, the incident's page buttons show a page: the
// record's own access.
KALMORA_CLIENT_RECORD_EDITS(ClientCheckDuplicate, "btnCheckDuplicate", ClientRecord, KALMORA_PERMISSION_ACCESS);
KALMORA_CLIENT_RECORD_EDITS(ClientIncidentPage2, "btnIncidentPage2", ClientRecord, KALMORA_PERMISSION_ACCESS);
KALMORA_CLIENT_RECORD_EDITS(ClientIncidentPage3, "btnIncidentPage3", ClientRecord, KALMORA_PERMISSION_ACCESS);
KALMORA_CLIENT_RECORD_EDITS(ClientIncidentPage4, "btnIncidentPage4", ClientRecord, KALMORA_PERMISSION_ACCESS);
KALMORA_CLIENT_RECORD_EDITS(ClientIncidentPage5, "btnIncidentPage5", ClientRecord, KALMORA_PERMISSION_ACCESS);
KALMORA_CLIENT_RECORD_EDITS(ClientIncidentPage6, "btnIncidentPage6", ClientRecord, KALMORA_PERMISSION_ACCESS);
KALMORA_CLIENT_RECORD_EDITS(ClientIncidentPage7, "btnIncidentPage7", ClientRecord, KALMORA_PERMISSION_ACCESS);
KALMORA_CLIENT_RECORD_EDITS(ClientIncidentPage8, "btnIncidentPage8", ClientRecord, KALMORA_PERMISSION_ACCESS);
KALMORA_CLIENT_RECORD_EDITS(ClientIncidentPage9, "btnIncidentPage9", ClientRecord, KALMORA_PERMISSION_ACCESS);
KALMORA_CLIENT_RECORD_EDITS(ClientIncidentPage10, "btnIncidentPage10", ClientRecord, KALMORA_PERMISSION_ACCESS);
// The home-exercise platform's register and info items act at the platform,
// under its right at the office the record is shown at.
inline constexpr TKalmoraScreenAction ClientRegisterPhysiotec{
    KalmoraScreenNames::ClientRecord, "actRegisterPhysiotecClient", KalmoraRightModules::HomeExerciseLaunch,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Record, {}, {}};
inline constexpr TKalmoraScreenAction ClientShowPhysiotec{
    KalmoraScreenNames::ClientRecord, "actShowPhysiotecClientInfo", KalmoraRightModules::HomeExerciseLaunch,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Record, {}, {}};
#undef KALMORA_CLIENT_RECORD_EDITS

// The client record's items that write at once, each under its right at the
// sign-in office: the guardian cleared and the file number drawn under the
// record's edit right; a new contact, employer or family doctor joined to
// the contact file under that file's add right; groups joined, a plan
// authorized and a progress note made for the client's incident; the
// client's invoices produced under the invoicing right.
inline constexpr TKalmoraScreenAction ClientClearGuardian{
    KalmoraScreenNames::ClientRecord, "btnClearGuardian", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::DeleteClientGuardian}, {KalmoraTableNames::ClientGuardian}};
inline constexpr TKalmoraScreenAction ClientAutoGenerate{
    KalmoraScreenNames::ClientRecord, "btnAutoGenerate", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::GetValue}, {}};
inline constexpr TKalmoraScreenAction ClientNewContact{
    KalmoraScreenNames::ClientRecord, "actNewContact", KalmoraRightModules::OtherContact, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::AddOtherContact}, {KalmoraTableNames::Other}};
inline constexpr TKalmoraScreenAction ClientNewEmployer{
    KalmoraScreenNames::ClientRecord, "actNewEmployer", KalmoraRightModules::OtherContact, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::AddOtherContact}, {KalmoraTableNames::Other}};
inline constexpr TKalmoraScreenAction ClientNewFamilyDoctor{
    KalmoraScreenNames::ClientRecord, "actNewFamilyDoctor", KalmoraRightModules::DoctorRecord, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::AddDoctorContact}, {KalmoraTableNames::Doctor}};
inline constexpr TKalmoraScreenAction ClientJoinGroups{
    KalmoraScreenNames::ClientRecord, "actJoinGroups", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::JoinGroups}, {KalmoraTableNames::IncidentTreatmentPlan}};
inline constexpr TKalmoraScreenAction ClientNewTreatmentPlan{
    KalmoraScreenNames::ClientRecord, "actNewTreatmentPlan", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::AuthorizeTreatmentPlan},
    {KalmoraTableNames::IncidentTreatmentPlan}};
inline constexpr TKalmoraScreenAction ClientNewProgressNote{
    KalmoraScreenNames::ClientRecord, "actNewProgressNote", KalmoraRightModules::NoteEditor, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::CreateProgressNote}, {KalmoraTableNames::ProgressNote}};
inline constexpr TKalmoraScreenAction ClientProduceInvoice{
    KalmoraScreenNames::ClientRecord, "actProduceInvoice", KalmoraRightModules::ClientInvoice, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::CreateInvoiceBatch, KalmoraFunctionNames::ProcessClientInvoice},
    {}};

// The client list: each page of the client's record opens under the record's
// access at the office of the row it opens; finding, searching and
// refreshing read what the list shows, under its own access.
#define KALMORA_CLIENT_LIST_PAGE(NAME, ACTION)                                                                        \
    inline constexpr TKalmoraScreenAction NAME{KalmoraScreenNames::ClientList, ACTION, KalmoraRightModules::ClientRecord, \
                                               KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Record, {}, {}}
KALMORA_CLIENT_LIST_PAGE(ClientListGeneral, "actClientGeneral");
KALMORA_CLIENT_LIST_PAGE(ClientListDemographics, "actDemographics");
KALMORA_CLIENT_LIST_PAGE(ClientListPaymentInfo, "actPaymentInfo");
KALMORA_CLIENT_LIST_PAGE(ClientListGuardian, "actGuardian");
KALMORA_CLIENT_LIST_PAGE(ClientListContacts, "actContacts");
KALMORA_CLIENT_LIST_PAGE(ClientListIncidents, "actIncidents");
KALMORA_CLIENT_LIST_PAGE(ClientListStatistics, "actActiveStatistics");
KALMORA_CLIENT_LIST_PAGE(ClientListIntake, "actIntake");
KALMORA_CLIENT_LIST_PAGE(ClientListTreatmentPlans, "actActiveTreatmentPlans");
KALMORA_CLIENT_LIST_PAGE(ClientListBillingRules, "actActiveBilingRules");
KALMORA_CLIENT_LIST_PAGE(ClientListPolicyClaims, "actActivePolicyClaims");
KALMORA_CLIENT_LIST_PAGE(ClientListTasks, "actActiveTasks");
KALMORA_CLIENT_LIST_PAGE(ClientListDischargePage, "actDischarge");
#undef KALMORA_CLIENT_LIST_PAGE
#define KALMORA_CLIENT_LIST_READS(NAME, ACTION)                                                                       \
    inline constexpr TKalmoraScreenAction NAME{KalmoraScreenNames::ClientList, ACTION, KalmoraRightModules::ClientList, \
                                               KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}}
KALMORA_CLIENT_LIST_READS(ClientListFindByPolicyClaim, "actFindClientByPolicyClaim");
KALMORA_CLIENT_LIST_READS(ClientListFindByInvoice, "actFindClientByInvoice");
KALMORA_CLIENT_LIST_READS(ClientListFindByHealthNumber, "actFindClientByHealthNumber");
KALMORA_CLIENT_LIST_READS(ClientListFindByEmail, "actFindClientByEmail");
KALMORA_CLIENT_LIST_READS(ClientListFindByGuardian, "actFindClientByGuardian");
KALMORA_CLIENT_LIST_READS(ClientListFindBySIN, "actFindClientBySIN");
KALMORA_CLIENT_LIST_READS(ClientListSearch, "actSearch");
KALMORA_CLIENT_LIST_READS(ClientListRefresh, "actRefresh");
#undef KALMORA_CLIENT_LIST_READS

// The payor list: a new payor is typed on the payor's record, under its add
// right; the payor's activity screens open under their own access; flagging,
// choosing by criteria and searching read what the list shows.
inline constexpr TKalmoraScreenAction PayorListNew{
    KalmoraScreenNames::PayorList, "actNewRecord", KalmoraRightModules::PayorRecord, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Login, {}, {}};
#define KALMORA_PAYOR_LIST_OPENS(NAME, ACTION, MODULE)                                                                \
    inline constexpr TKalmoraScreenAction NAME{KalmoraScreenNames::PayorList, ACTION, KalmoraRightModules::MODULE,     \
                                               KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}}
KALMORA_PAYOR_LIST_OPENS(PayorListActivityByServices, "actActivityByServices", PayorServices);
KALMORA_PAYOR_LIST_OPENS(PayorListActivityByInvoices, "actActivityByInvoices", PayorInvoices);
KALMORA_PAYOR_LIST_OPENS(PayorListActivityByPayment, "actActivityByPayment", PayorPayments);
KALMORA_PAYOR_LIST_OPENS(PayorListFlag, "actSelectCurrent", PayorList);
KALMORA_PAYOR_LIST_OPENS(PayorListUnflag, "actDeselectCurrent", PayorList);
KALMORA_PAYOR_LIST_OPENS(PayorListFlagAll, "actSelectAll", PayorList);
KALMORA_PAYOR_LIST_OPENS(PayorListUnflagAll, "actDeselectAll", PayorList);
KALMORA_PAYOR_LIST_OPENS(PayorListSelectByFilter, "actSelectByFilter", PayorList);
KALMORA_PAYOR_LIST_OPENS(PayorListSearch, "actSearch", PayorList);
#undef KALMORA_PAYOR_LIST_OPENS

// The pending tasks: a visit's progress note is made under the notes' add
// right at the sign-in office; a task is viewed under the notes' or the
// documents' access, as what it opens asks; a waiting form is attached to a
// chart by the import dialog, under the import's right.
inline constexpr TKalmoraScreenAction PendingTasksAddNote{
    KalmoraScreenNames::PendingTasks, "actNewRecord", KalmoraRightModules::NoteEditor, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::CreateProgressNote}, {KalmoraTableNames::ProgressNote}};
inline constexpr TKalmoraScreenAction PendingTasksView{
    KalmoraScreenNames::PendingTasks, "actView", KalmoraRightModules::NoteEditor, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {}, {}, KalmoraScreens::DocumentEditor};
inline constexpr TKalmoraScreenAction PendingTasksImportForm{
    KalmoraScreenNames::PendingTasks, "actImportForm", KalmoraRightModules::ImportPendingForms,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}};

// The other contact's record: a new contact and the deletion under the
// screen's own rights at the sign-in office; the label, the contact log and
// the documents under the rights of what they open.
inline constexpr TKalmoraScreenAction OtherContactNew{
    KalmoraScreenNames::OtherContact, "actNewContact", KalmoraRightModules::OtherContact, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction OtherContactDelete{
    KalmoraScreenNames::OtherContact, "actDeleteContact", KalmoraRightModules::OtherContact, KALMORA_PERMISSION_DELETE,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::ArchiveRecord}, {KalmoraTableNames::Other}};
inline constexpr TKalmoraScreenAction OtherContactLabel{
    KalmoraScreenNames::OtherContact, "actPrintLabel", KalmoraRightModules::ContactLabel, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction OtherContactLogs{
    KalmoraScreenNames::OtherContact, "actContactLogs", KalmoraRightModules::ContactLogs, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction OtherContactDocuments{
    KalmoraScreenNames::OtherContact, "actDocuments", KalmoraRightModules::ContactDocuments, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {}, {}};

// The reminders list: a new reminder and the deletion under the list's own
// rights at the sign-in office; printing under the report's.
inline constexpr TKalmoraScreenAction RemindersNew{
    KalmoraScreenNames::Reminders, "actNewRecord", KalmoraRightModules::Reminders, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::CreateUpdateReminder}, {KalmoraTableNames::UserReminders}};
inline constexpr TKalmoraScreenAction RemindersDelete{
    KalmoraScreenNames::Reminders, "actDeleteRecords", KalmoraRightModules::Reminders, KALMORA_PERMISSION_DELETE,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::DeleteReminders}, {KalmoraTableNames::UserReminders}};
inline constexpr TKalmoraScreenAction RemindersPrint{
    KalmoraScreenNames::Reminders, "actPrint", KalmoraRightModules::ReminderReport, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {}, {}};
#define KALMORA_REMINDERS_LIST(NAME, ACTION)                                                                          \
    inline constexpr TKalmoraScreenAction NAME{KalmoraScreenNames::Reminders, ACTION, KalmoraRightModules::Reminders,  \
                                               KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}}
KALMORA_REMINDERS_LIST(RemindersFlag, "actSelectCurrent");
KALMORA_REMINDERS_LIST(RemindersUnflag, "actDeselectCurrent");
KALMORA_REMINDERS_LIST(RemindersFlagAll, "actSelectAll");
KALMORA_REMINDERS_LIST(RemindersUnflagAll, "actDeselectAll");
#undef KALMORA_REMINDERS_LIST

// The remittance files' payors: linking one to the practice's payors under
// the list's edit right at the sign-in office.
inline constexpr TKalmoraScreenAction EDI835MatchPayors{
    KalmoraScreenNames::EDI835Payors, "actMatchPayors", KalmoraRightModules::EDI835Payors, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::CreateEDI835Payor},
    {KalmoraTableNames::EDI835Payor, KalmoraTableNames::PayorEraGroup}};

// The records screens' declared actions, and the screens all of whose
// actions are declared.
inline constexpr const TKalmoraScreenAction *RecordsDeclared[] = {
    &ContactLogNew, &ContactLogEdit, &ContactLogDelete, &ContactLogPrint, &ContactLogSearch, &ContactLogFlag,
    &ContactLogUnflag, &ContactLogFlagAll, &ContactLogUnflagAll,
    &ContactLogNewTreatment, &ContactLogProduceInvoice, &ContactLogPayment, &ContactLogActivityByService,
    &ContactLogActivityByInvoice, &ContactLogActivityByPayment, &ContactLogActivityByNote,
    &ContactLogActivityByDocument, &ContactLogActivityByGoal, &ContactLogSchedule, &ContactLogSearchAppointments,
    &ContactLogAccountSummary, &ContactLogDischarge, &ContactLogAccountStatements, &ContactLogClientStatements,
    &ContactLogClientLabel, &ContactLogHomeExercise,
    &OtherContactNew, &OtherContactDelete, &OtherContactLabel, &OtherContactLogs, &OtherContactDocuments,
    &RemindersNew, &RemindersDelete, &RemindersPrint, &RemindersFlag, &RemindersUnflag, &RemindersFlagAll,
    &RemindersUnflagAll, &EDI835MatchPayors,
    &ClientNew, &ClientNewTreatment, &ClientPrintProfile, &ClientPrintAccountStatements, &ClientPrintClientStatements,
    &ClientPrintLabel, &ClientPayment, &ClientActivityByService, &ClientActivityByInvoice, &ClientActivityByPayment,
    &ClientActivityByNote, &ClientActivityByDocument, &ClientContactLogs, &ClientActivityByGoal, &ClientSchedule,
    &ClientAccountSummary, &ClientSearchAppointments, &ClientDischarge, &ClientFlagIncident, &ClientUnflagIncident,
    &ClientFlagAllIncidents, &ClientUnflagAllIncidents, &ClientEditEmployer, &ClientAddContact, &ClientAppendContact, &ClientLoadPhoto,
    &ClientScanPhoto,
    &ClientNewDiagnosis, &ClientNewMeasure, &ClientNewProvider, &ClientNewBillingRule, &ClientCheckDuplicate,
    &ClientIncidentPage2, &ClientIncidentPage3, &ClientIncidentPage4, &ClientIncidentPage5, &ClientIncidentPage6,
    &ClientIncidentPage7, &ClientIncidentPage8, &ClientIncidentPage9, &ClientIncidentPage10,
    &ClientRegisterPhysiotec, &ClientShowPhysiotec, &ClientClearGuardian, &ClientAutoGenerate, &ClientNewContact,
    &ClientNewEmployer, &ClientNewFamilyDoctor, &ClientJoinGroups, &ClientNewTreatmentPlan, &ClientNewProgressNote,
    &ClientProduceInvoice,
    &ClientListGeneral, &ClientListDemographics, &ClientListPaymentInfo, &ClientListGuardian, &ClientListContacts,
    &ClientListIncidents, &ClientListStatistics, &ClientListIntake, &ClientListTreatmentPlans, &ClientListBillingRules,
    &ClientListPolicyClaims, &ClientListTasks, &ClientListDischargePage, &ClientListFindByPolicyClaim,
    &ClientListFindByInvoice, &ClientListFindByHealthNumber, &ClientListFindByEmail, &ClientListFindByGuardian,
    &ClientListFindBySIN, &ClientListSearch, &ClientListRefresh,
    &PayorListNew, &PayorListActivityByServices, &PayorListActivityByInvoices, &PayorListActivityByPayment,
    &PayorListFlag, &PayorListUnflag, &PayorListFlagAll, &PayorListUnflagAll, &PayorListSelectByFilter,
    &PayorListSearch, &PendingTasksAddNote, &PendingTasksView, &PendingTasksImportForm,
};
inline constexpr const char *RecordsFullyDeclared[] = {KalmoraScreenNames::ContactLogs, KalmoraScreenNames::OtherContact,
                                                       KalmoraScreenNames::Reminders, KalmoraScreenNames::EDI835Payors,
                                                       KalmoraScreenNames::ClientRecord, KalmoraScreenNames::PendingTasks};
// clang-format on

} // namespace KalmoraScreenActions
