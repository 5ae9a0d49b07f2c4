#include "KalmoraTableRights.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <initializer_list>
#include <span>

namespace KalmoraTableRightsLocal {

struct TKalmoraTableOwner
{
    const char *Table;
    std::initializer_list<int> Modules;
};

// Module IDs named once, so that a family of tables reads alike.
constexpr int ClientRecord = KalmoraScreens::ClientRecord;
constexpr int ClientAccount = KalmoraScreens::ClientInvoices;
constexpr int PayorRecord = KalmoraScreens::PayorRecord;
constexpr int DoctorRecord = KalmoraScreens::DoctorRecord;
constexpr int OtherContactRecord = KalmoraScreens::OtherContactRecord;
constexpr int Reminders = KalmoraScreens::Reminders;
constexpr int Notes = KalmoraScreens::Notes;
constexpr int ProgressNoteEditor = KalmoraScreens::NoteEditor;
constexpr int DocumentEditor = KalmoraScreens::DocumentEditor;
constexpr int ClientDocuments = KalmoraScreens::ClientDocuments;
constexpr int ClientPortalPublishing = KalmoraActionRights::ClientPortalAvailability;
constexpr int DocumentationSettings = KalmoraScreens::CustomizeDocumentationSettings;
// The documents views of doctors, providers, payors and other contacts.
constexpr int DoctorDocuments = KalmoraScreens::DoctorActivityByDocument;
constexpr int ProviderDocuments = KalmoraScreens::ProviderActivityByDocument;
constexpr int PayorDocuments = KalmoraScreens::PayorActivityByDocument;
constexpr int OtherContactDocuments = KalmoraScreens::OtherContactActivityByDocument;
// Pending forms: edited and purged on their list, attached to a client by the import.
constexpr int PendingForms = KalmoraScreens::PendingForms;
constexpr int PendingFormImport = KalmoraActionRights::ImportPendingForms;
constexpr int ProviderRecord = KalmoraScreens::ProviderDetail;
constexpr int OfficeRecord = KalmoraScreens::OfficeDetail;
constexpr int TreatmentLocationRecord = KalmoraScreens::TreatmentLocationDetail;
constexpr int FeeList = KalmoraScreens::FeeCodes;
constexpr int FeeRecord = KalmoraScreens::FeeDetail;
constexpr int RecurringCharges = KalmoraScreens::RecurringCharge;
constexpr int AccountingSettings = KalmoraScreens::CustomizeAccountingSettings;
constexpr int CustomNotes = KalmoraScreens::CustomizeNotesSettings;
constexpr int OtherSettings = KalmoraScreens::OtherSettings;
constexpr int InvoiceSettings = KalmoraScreens::GenericInvoiceSettings;
// The claim form (HCFA) and claim file (EDI837) settings dialogs.
constexpr int HCFASettings = KalmoraScreens::HCFAInvoiceSettings;
constexpr int EDI837Settings = KalmoraScreens::EDI837InvoiceSettings;
constexpr int ClientPortalSettings = KalmoraScreens::CustomizeClientPortalSettings;
constexpr int ResourceList = KalmoraScreens::ScheduledEquipment;
constexpr int ResourceRecord = KalmoraScreens::ResourceDetail;
constexpr int ScheduleSettings = KalmoraScreens::CustomizeScheduleSettings;
constexpr int EmailSettings = KalmoraScreens::CustomizeEmailNotificationSettings;
constexpr int GoalSheets = KalmoraScreens::GoalSheets;
constexpr int GroupRecord = KalmoraScreens::GroupRecord;

// Grouped by the screen family that saves them. A table several screens
// save lists each of them.
const TKalmoraTableOwner Owners[] = {
    // security
    {"KALMORA_USERS", {KalmoraUserDetailModuleID}},
    {"KALMORA_ROLES", {KalmoraRoleDetailModuleID}},
    {"KALMORA_PRIVILEGES", {KalmoraRoleDetailModuleID, KalmoraUserDetailModuleID}},
    {"SECURITY_ACTIONS", {KalmoraRoleDetailModuleID}},

    // settings: the practice's row is saved by every settings dialog
    {"KALMORA", {OtherSettings, AccountingSettings, CustomNotes, InvoiceSettings, ClientPortalSettings, ScheduleSettings,
                 EmailSettings, DocumentationSettings}},
    {"KALMORA_WEB", {OtherSettings, ClientPortalSettings}},
    {"USER_SETTINGS", {OtherSettings, CustomNotes, ScheduleSettings, AccountingSettings, DocumentationSettings}},
    {"PHYSIOTEC", {OtherSettings}},
    {"REPORT_TEMPLATES", {OtherSettings}}, // templates edited in the report designer
    {"LOCATION", {OtherSettings, OfficeRecord, TreatmentLocationRecord}}, // connector settings, offices
    {"LOCATION_TAX", {OfficeRecord}},
    {"FEE_XCODE", {InvoiceSettings, HCFASettings, EDI837Settings}},
    {"INVOICE_SETTING", {InvoiceSettings, AccountingSettings, EDI837Settings}},
    {"USER_INVOICESETTING", {InvoiceSettings, AccountingSettings, HCFASettings, EDI837Settings}},
    {"LOCATION_XCODE", {HCFASettings, EDI837Settings}},
    {"SUBMISSION_REASON_CODE", {HCFASettings, EDI837Settings}},
    {"DISCHARGESTATUS_XCODE", {EDI837Settings}},
    {"CLEARING_HOUSE", {EDI837Settings}},
    {"INVOICE_FORMAT", {InvoiceSettings, AccountingSettings}},
    {"FACILITY_SETTING", {OtherSettings}},
    {"WEB_COLORS", {ClientPortalSettings}},
    {"WEB_POLICY", {ClientPortalSettings}},
    {"WEB_PROVIDERTYPE", {ClientPortalSettings}},
    {"FEE_WEBORDERS", {ClientPortalSettings}},
    {"LOCATION_WEBORDERS", {ClientPortalSettings}},

    // contacts: one table holds clients, payors, doctors, providers and others
    {"CONTACT", {ClientRecord, GroupRecord, PayorRecord, DoctorRecord, OtherContactRecord, ProviderRecord, OfficeRecord,
                 TreatmentLocationRecord}},
    {"CLIENT", {ClientRecord, GroupRecord}},
    {"CLIENT_CONTACT", {ClientRecord}},
    {"CLIENT_GUARDIAN", {ClientRecord}},
    {"CONTACT_LOG", {ClientRecord, KalmoraScreens::ContactLogEntry}},
    {"CONTACT_NOTES", {ClientRecord, Notes}}, // the notes strip (Notes) and the new client's note
    {"PAYOR", {PayorRecord}},
    {"PAYOR_ERAGROUP", {PayorRecord}},
    {"PAYOR_GROUPNUMBER", {PayorRecord}},
    {"PAYOR_RATE", {PayorRecord, FeeRecord}},
    {"PAYOR_XCODE", {PayorRecord, HCFASettings, EDI837Settings}},
    {"DOCTOR", {DoctorRecord}},
    {"OTHER", {OtherContactRecord}},
    {"DOCTOR_BILLINGNO", {DoctorRecord}},
    {"PROVIDER", {ProviderRecord}},
    {"PROVIDER_BILLINGNO", {ProviderRecord}},
    {"COMPENSATION", {ProviderRecord}},
    {"PROVIDER_TIMESHEETSTATUS", {ProviderRecord}},
    {"PROVIDER_XCODE", {ProviderRecord, HCFASettings, EDI837Settings}},

    // the client record's incidents and their parts
    {"INCIDENT", {ClientRecord, GroupRecord}},
    {"INCIDENT_BILLINGRULE", {ClientRecord}},
    {"INCIDENT_DIAGNOSIS", {ClientRecord}},
    {"INCIDENT_GOAL", {ClientRecord, GoalSheets}},
    {"INCIDENT_GOAL_HEADER", {ClientRecord, GoalSheets}},
    {"INCIDENT_MEASURE", {ClientRecord}},
    {"INCIDENT_POLICYCLAIM", {ClientRecord}},
    {"INCIDENT_PROVIDER", {ClientRecord}},
    {"INCIDENT_PROVIDERTYPE", {ClientRecord}},
    {"INCIDENT_SATISFACTION", {ClientRecord}},
    {"INCIDENT_TASK", {ClientRecord}},
    {"INCIDENT_TEST", {ClientRecord, GoalSheets}},
    {"INCIDENT_TEST_HEADER", {ClientRecord, GoalSheets}},
    {"TREATMENTPLAN_DAY", {ClientRecord, GroupRecord}},
    {"GROUP_PROVIDER", {GroupRecord}},
    {"GROUP_MEMBER", {GroupRecord}},
    // booking requests the screens send before the appointment book books them

    // notes and documents: each under its editor's rights (the notes strip
    // owns the contact notes only), a document of a contact under that
    // contact's documents screen
    {"PROGRESS_NOTE", {ProgressNoteEditor}},
    // Every screen that opens or views a note or document logs it.
    {"DOCUMENT_VIEW_LOG",
     {Notes, ClientRecord, ClientDocuments, ProgressNoteEditor, DocumentEditor, DoctorDocuments, ProviderDocuments,
      PayorDocuments, OtherContactDocuments}},
    {"PROGRESSNOTE_SERVICE", {ProgressNoteEditor}},
    {"PARAGRAPH_FEE", {Notes, ProgressNoteEditor}},
    {"PARAGRAPH_CATEGORY", {Notes, ProgressNoteEditor}},
    {"PARAGRAPH_DETAIL", {Notes, ProgressNoteEditor}},
    {"DOCUMENT",
     {DocumentEditor, DoctorDocuments, ProviderDocuments, PayorDocuments, OtherContactDocuments,
      PendingForms, PendingFormImport}},
    {"DOC_STORAGE",
     {DocumentEditor, DoctorDocuments, ProviderDocuments, PayorDocuments, OtherContactDocuments,
      ClientPortalPublishing, PendingForms}},
    {"DOCUMENT_DERMATOMES", {DocumentEditor}},
    {"DOCUMENT_FUNCTIONALTEST", {DocumentEditor}},
    {"DOCUMENT_GOALS", {DocumentEditor}},
    {"DOCUMENT_MYOTOMES", {DocumentEditor}},
    {"DOCUMENT_PALPATION", {DocumentEditor}},
    {"DOCUMENT_POSTURE", {DocumentEditor}},
    {"DOCUMENT_ROM", {DocumentEditor}},
    {"DOCUMENT_SECTIONS", {DocumentEditor}},
    {"DOCUMENT_SERVICE", {DocumentEditor}},
    {"DOCUMENT_SPECIALTEST", {DocumentEditor}},
    {"DOCUMENT_STRENGTH", {DocumentEditor}},
    {"DISCHARGE_SUMMARY", {DocumentEditor}},
    {"INIT_EVALUATION", {DocumentEditor}},
    {"RE_EVALUATION", {DocumentEditor}},
    {"CERVICAL_EVALUATION", {DocumentEditor}},
    {"LUMBAR_EVALUATION", {DocumentEditor}},
    {"CANNED_DOCUMENT", {DocumentEditor}},
    {"DAILY_ACTIVITIES", {KalmoraScreens::ProviderTypeActivities}}, // a provider type's activities, kept in its own dialog

    // the appointment book's resources and its settings
    {"RESOURCE", {ResourceRecord, ResourceList}},
    {"RESOURCE_SCHEDULE", {ResourceRecord}},
    {"RESOURCE_SHIFT", {ResourceRecord}},
    {"RESOURCE_GROUP", {ResourceRecord, ResourceList}},
    {"APPOINTMENT_COLOR", {ScheduleSettings}},
    {"TIMESHEET_EXCEPTION", {ScheduleSettings}},

    // reminders
    {"REMINDER", {Reminders}},
    {"USER_REMINDERS", {Reminders}},

    // fees and charges
    {"FEE", {FeeRecord, FeeList}},
    {"FEE_INVENTORY", {FeeRecord, FeeList}},
    {"FEE_PACKAGE", {FeeRecord, FeeList}},
    {"FEE_PROVIDERTYPE", {FeeRecord, FeeList}},
    {"FEE_TAX", {FeeRecord, FeeList}},
    {"RECURRING_CHARGE", {RecurringCharges}},
    {"SERVICE_TRANSACTION", {ClientAccount, RecurringCharges}},
    {"LEDGERACCOUNT", {KalmoraScreens::LedgerAccounts}},
    {"PAYMENTMETHOD", {KalmoraScreens::PaymentAdjustmentMethods}},

    // the housekeeping lists, each saved by its own list screen
    {"BODYPART", {KalmoraScreens::BodyParts}},
    {"DIAGNOSIS", {KalmoraScreens::DiagnosticCodes}},
    {"DIAGNOSIS_XCODE", {KalmoraScreens::DiagnosisList, HCFASettings, EDI837Settings}},
    {"DIAGNOSIS_RECURRENCE", {KalmoraScreens::DiagnosisList}},
    {"INJURY", {KalmoraScreens::Injuries}},
    {"DIVISION", {KalmoraScreens::Divisions}},
    {"DIVISION_REQUIREDFIELDS", {KalmoraScreens::Divisions}},
    {"CONTACT_CATEGORY", {KalmoraScreens::ContactCategories}},
    {"DISCHARGE_CATEGORY", {KalmoraScreens::DischargeStatus}},
    {"SERVICE_LOCATION", {KalmoraScreens::LocationCodes}},
    {"COLLECTION_STATUS", {KalmoraScreens::CollectionStatus}},
    {"MODIFIER", {KalmoraScreens::Modifiers}},
    {"FEE_TYPE", {KalmoraScreens::FeeTypes}},
    {"SALUTATION", {KalmoraScreens::Salutations}},
    {"COMMENT_CATEGORY", {KalmoraScreens::ContactLogCategories}},
    {"DISTRICT", {KalmoraScreens::Areas}},
    {"GOAL", {KalmoraScreens::Goals}},
    {"FUNCTIONALITY_LEVEL", {KalmoraScreens::FunctionalityLevels}},
    {"FUNCTIONAL_TEST", {KalmoraScreens::FunctionalTests}},
    {"SATISFACTION", {KalmoraScreens::Surveys}},
    {"TASK", {KalmoraScreens::Tasks}},
    {"NETWORK", {KalmoraScreens::Networks}},
    {"DOCUMENT_TYPE", {KalmoraScreens::DocumentTypes}},
    {"HOLIDAYS", {KalmoraScreens::Holidays}},
    {"CCI", {KalmoraScreens::CCIEditListing}},
    {"WAITINGLIST_TYPE", {KalmoraScreens::WaitingListTypes}},
    {"WAITING_LIST", {KalmoraScreens::WaitingListEntry}},
    {"WAITINGLIST_SCHEDULE", {KalmoraScreens::WaitingListEntry}},
    {"INVENTORY_ADJUSTMENTTYPE", {KalmoraScreens::InventoryAdjustmentTypes}},
    {"RACE", {KalmoraScreens::Race}},
    {"ICD9_ICD10", {KalmoraScreens::ICD9ToICD10ConversionTable}},
    {"ZONE", {KalmoraScreens::Zones}},
    {"APPOINTMENT_REASON", {KalmoraScreens::CancelRebookNoShowReasons}},
    {"INCIDENT_DESCRIPTIONS", {KalmoraScreens::IncidentDescriptions}},
    {"GROUP_TYPE", {KalmoraScreens::GroupTypes}},
    {"PROVIDER_TYPE", {KalmoraScreens::ProviderTypes, FeeRecord}},
};

// The kinds of contacts, each under the screen that keeps them; adjusters,
// though listed on their payor's screen, under the other contacts' rights,
// as that screen asks them.
struct TKalmoraContactTypeOwner
{
    const char *Type;
    std::initializer_list<int> Modules;
};
const TKalmoraContactTypeOwner ContactTypeOwners[] = {
    {"PT", {ClientRecord}},   {"GU", {ClientRecord}},        {"GP", {GroupRecord}},
    {"PA", {PayorRecord}},    {"AJ", {OtherContactRecord}},         {"DR", {DoctorRecord}},
    {"XX", {OtherContactRecord}}, {"PR", {ProviderRecord}},  {"LO", {OfficeRecord}},
    {"TL", {TreatmentLocationRecord}},
};

// Parts of a record added under the record's edit right: the client
// record's statistics page offers "New incident diagnosis" to those who may
// edit the record, and New Treatment's diagnosis dialog to those entering a
// charge.
// The fee screen adds and deletes a fee's payor rates and provider types,
// and the package screen its items, under the fee's edit right: they change
// the fee, they add or remove none.
// The client record's contacts, measures and authorized providers, and an
// incident's claim row for a payor (its policy/claim page), are added under
// the record's (the page's) edit right by the record's save. (The claim
// row's own page asks its edit right besides: the row guard of the incident
// pages.) A waiting list entry's preferred times are added under the entry's
// edit right. Deleting the client record's contacts, diagnoses, measures,
// authorized providers and treatment plans, and an entry's preferred times,
// are declared screen actions (Catalogue/KalmoraScreenActions.h): their
// requests go by the declared right, and here the delete bit stays the rule
// of a request that names no action.
const char *const PartsAddedByEdit[] = {"INCIDENT_DIAGNOSIS", "PAYOR_RATE",       "FEE_PROVIDERTYPE",
                                        "FEE_PACKAGE",        "CLIENT_CONTACT",   "INCIDENT_MEASURE",
                                        "INCIDENT_PROVIDER",  "INCIDENT_POLICYCLAIM", "WAITINGLIST_SCHEDULE"};
const char *const PartsDeletedByEdit[] = {"PAYOR_RATE", "FEE_PROVIDERTYPE", "FEE_PACKAGE", "TABLE_ROW"};
// Rows deleted by marking them, under the delete right of their screen: a
// provider type's daily activities, a design's links to its sections and a
// section's to its fields and tables.
const char *const SoftDeletedByDelete[] = {"DAILY_ACTIVITIES", "DOCUMENT_SECTIONS", "SECTION_FIELDS"};
// Rows changed under the add or the edit right of their screen: a division's
// required fields; a user-defined table's row descriptions, which its layout
// dialog lets a designer type and delete under either.
const char *const EditedByAdd[] = {"DIVISION_REQUIREDFIELDS", "TABLE_ROW"};
// Rows added under the add or the edit right of their screen: a client's new
// incident, which the record's incidents page and the book offer to those who
// may edit the client.
const char *const AddedByEdit[] = {"INCIDENT"};

bool Listed(const QString &ATable, std::span<const char *const> ATables)
{
    const QString table = ATable.trimmed().toUpper();
    for (const char *listed : ATables)
        if (table == QLatin1String(listed))
            return true;
    return false;
}

const QHash<QString, QList<int>> &OwnerIndex()
{
    static const QHash<QString, QList<int>> index = [] {
        QHash<QString, QList<int>> h;
        for (const TKalmoraTableOwner &o : Owners)
            h.insert(QString::fromLatin1(o.Table), QList<int>(o.Modules.begin(), o.Modules.end()));
        return h;
    }();
    return index;
}

} // namespace KalmoraTableRightsLocal

QList<int> KalmoraTableModules(const QString &ATable)
{
    return KalmoraTableRightsLocal::OwnerIndex().value(ATable.trimmed().toUpper());
}

int KalmoraTableInsertBit(const QString &ATable)
{
    using namespace KalmoraTableRightsLocal;
    return Listed(ATable, PartsAddedByEdit) ? 2 : 1;
}

int KalmoraTableDeleteBit(const QString &ATable)
{
    using namespace KalmoraTableRightsLocal;
    return Listed(ATable, PartsDeletedByEdit) ? 2 : 4;
}

bool KalmoraTableSoftDeletedByDelete(const QString &ATable)
{
    using namespace KalmoraTableRightsLocal;
    return Listed(ATable, SoftDeletedByDelete);
}

bool KalmoraTableEditedByAdd(const QString &ATable)
{
    using namespace KalmoraTableRightsLocal;
    return Listed(ATable, EditedByAdd);
}

bool KalmoraTableAddedByEdit(const QString &ATable)
{
    using namespace KalmoraTableRightsLocal;
    return Listed(ATable, AddedByEdit);
}

bool KalmoraIsSoftDeleteColumn(const QString &AField)
{
    const QString field = AField.trimmed().toUpper();
    return field == QLatin1String("DELETED") || field == QLatin1String("DELETE_STAMP")
           || field == QLatin1String("DELETED_BY");
}

QList<int> KalmoraTableOwnerModules()
{
    QList<int> all;
    for (const KalmoraTableRightsLocal::TKalmoraTableOwner &o : KalmoraTableRightsLocal::Owners)
        for (int m : o.Modules)
            if (!all.contains(m))
                all << m;
    return all;
}

QList<int> KalmoraContactTypeModules(const QString &AContactType)
{
    const QString type = AContactType.trimmed().toUpper();
    for (const KalmoraTableRightsLocal::TKalmoraContactTypeOwner &o : KalmoraTableRightsLocal::ContactTypeOwners)
        if (type == QLatin1String(o.Type))
            return QList<int>(o.Modules.begin(), o.Modules.end());
    return KalmoraTableModules(QStringLiteral("CONTACT"));
}
