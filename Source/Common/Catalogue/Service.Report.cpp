// Result sets of "SERVICE_REPORT": the result sets behind every report and the report framework's own functions.
// This unit: report options, receivables, statements and billing sheets.
#include "Service.Report.h"

#include "Service.ColumnGroups.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace {

// Each field table in this unit lists a column name, a type and, for ftString alone, a length;
// integer, date, currency, memo and graphic columns carry none. The tables do nothing by
// themselves: ReportFieldSets gives each one a string key, ReportFunctions points server functions
// at those keys, and the constructor hands both to the service. The unnamed namespace keeps the
// tables private to this unit, so another unit can reuse a name such as ReportFieldSets without a
// link clash.
const TSOAFieldDecl UpdateReportOptions_Fields[] = {
    {"RESULT", ftInteger},
};

// The options travel as one memo column, so no length is declared for them here, unlike the
// ftString columns elsewhere.
const TSOAFieldDecl ReportOptions_Fields[] = {
    {"OPTIONS", ftMemo},
};

// Joined builds this table at compile time from the columns written here and two shared groups, so
// each group it takes must itself be a constant expression. A change to ClientNotes or
// ContactLogEntries reaches this result set as well as any other that joins them. PAYOR_ID and
// CLIENT_ID are separate integers, each with its own name and phone columns, and each phone has a
// one-character type beside it.
constexpr auto AccountsReceivableByInvoice_Fields = KalmoraColumnGroups::Joined(
    {
        {"PAYOR_ID", ftInteger},
        {"PAYOR_NAME", ftString, 128},
        {"PAYOR_PHONE", ftString, 32},
        {"PAYOR_PHONE_TYPE", ftString, 1},
        {"CLIENT_ID", ftInteger},
        {"CLIENT_NAME", ftString, 128},
        {"CLIENT_BIRTHDATE", ftDate},
        {"CLIENT_PHONE", ftString, 32},
        {"CLIENT_PHONE_TYPE", ftString, 1},
        {"ADJUSTER_NAME", ftString, 128},
        {"ADJUSTER_PHONE", ftString, 32},
        {"ADJUSTER_PHONE_TYPE", ftString, 1},
        {"PAYOR_ORDINALID", ftInteger},
        {"INVOICE_NUMBER", ftInteger},
        {"INVOICE_DATE", ftDate},
        {"PAYMENT_DESCRIPTION", ftString, 256},
        {"INVOICED_AMOUNT", ftCurrency},
        {"PAID_AMOUNT", ftCurrency},
        {"TOTAL_DUE", ftCurrency},
        {"AMOUNT0", ftCurrency},
        {"AMOUNT1", ftCurrency},
        {"AMOUNT2", ftCurrency},
        {"AMOUNT3", ftCurrency},
        {"AMOUNT4", ftCurrency},
        {"PAYMENT_FLAG", ftInteger},
    },
    KalmoraColumnGroups::ClientNotes,
    {
        {"IPC_NUMBERS", ftString, 128},
        {"FILE_NUMBER", ftString, 32},
    },
    KalmoraColumnGroups::ContactLogEntries);

// Also the result of UnbilledServicesBatches, so a column added for one function is declared for
// both.
const TSOAFieldDecl ARBatches_Fields[] = {
    {"TOTAL_BATCHES", ftInteger},
};

// Carries TOTAL_DUE and AMOUNT0 to AMOUNT4 under the same names and types as
// AccountsReceivableByInvoice, but per division and without payor, client or invoice columns.
const TSOAFieldDecl ARDivisionSummary_Fields[] = {
    {"DIVISION_NAME", ftString, 128},
    {"TOTAL_DUE", ftCurrency},
    {"AMOUNT0", ftCurrency},
    {"AMOUNT1", ftCurrency},
    {"AMOUNT2", ftCurrency},
    {"AMOUNT3", ftCurrency},
    {"AMOUNT4", ftCurrency},
};

// Shared with UnbilledServicesUnload. The declared result is one integer, not the rows themselves.
const TSOAFieldDecl ARUnload_Fields[] = {
    {"TOTAL_ROWS", ftInteger},
};

// The twelve amounts use two-digit suffixes starting at 01, while the other tables here count from
// 0 with one digit. AMOUNT01 and AMOUNT1 are therefore different column names, and code that
// builds a name from an index must pad it here: index 3 gives AMOUNT03, not AMOUNT3.
const TSOAFieldDecl AccountsReceivableLag_Fields[] = {
    {"PAYMENT_DATE", ftDate},
    {"AMOUNT01", ftCurrency},
    {"AMOUNT02", ftCurrency},
    {"AMOUNT03", ftCurrency},
    {"AMOUNT04", ftCurrency},
    {"AMOUNT05", ftCurrency},
    {"AMOUNT06", ftCurrency},
    {"AMOUNT07", ftCurrency},
    {"AMOUNT08", ftCurrency},
    {"AMOUNT09", ftCurrency},
    {"AMOUNT10", ftCurrency},
    {"AMOUNT11", ftCurrency},
    {"AMOUNT12", ftCurrency},
    {"UNAPPLIED_AMOUNT", ftCurrency},
    {"GRAND_TOTAL", ftCurrency},
};

// Zone, payor, location and client each come as an ID with a name. The split of the amount is
// spelled out in the column names, from AMOUNT_CURRENT to AMOUNT_90DAYS, so code written for
// AMOUNT0 to AMOUNT4 cannot read this set unchanged.
const TSOAFieldDecl AccountsReceivableWorklist_Fields[] = {
    {"ZONE_ID", ftInteger},
    {"ZONE_NAME", ftString, 128},
    {"PAYOR_ID", ftInteger},
    {"PAYOR_NAME", ftString, 128},
    {"LOCATION_ID", ftInteger},
    {"LOCATION_NAME", ftString, 128},
    {"CLIENT_ID", ftInteger},
    {"CLIENT_NAME", ftString, 128},
    {"FILE_NUMBER", ftString, 32},
    {"INCIDENT_DESCRIPTION", ftString, 128},
    {"SERVICE_DATE", ftDate},
    {"SERVICE_CHARGE", ftCurrency},
    {"PAID_TO_DATE", ftCurrency},
    {"ADJUSTED_TO_DATE", ftCurrency},
    {"AMOUNT_CURRENT", ftCurrency},
    {"AMOUNT_30DAYS", ftCurrency},
    {"AMOUNT_60DAYS", ftCurrency},
    {"AMOUNT_90DAYS", ftCurrency},
    {"PATIENT_BALANCE", ftCurrency},
    {"PAYOR_BALANCE", ftCurrency},
    {"LAST_CONTACTLOG1_DATE", ftDate},
    {"LAST_CONTACTLOG2_DATE", ftDate},
};

// The columns come from StatementHeader, then this report's own list, then MailMessage and three
// address blocks. DISPLAY_DATE is a one-character string, not a date, as are the SHOW_CLIENTINFO,
// HIDE_ZERO and PAYOR_IS_GUARDIAN columns, so they have to be read as text rather than as
// ftBoolean.
constexpr auto AccountStatements_Fields = KalmoraColumnGroups::Joined(
    KalmoraColumnGroups::StatementHeader,
    {
        {"FEE_DESCRIPTION", ftString, 512},
        {"PROVIDER_INFO", ftString, 8092},
        {"TOTAL_AMOUNT", ftCurrency},
        {"YOUR_PORTION", ftCurrency},
        {"GROUP_ID", ftInteger},
        {"ROW_ID", ftInteger},
        {"DISPLAY_DATE", ftString, 1},
        {"SHOW_CLIENTINFO", ftString, 1},
        {"TOTAL_TREATMENTCOST", ftCurrency},
        {"TOTAL_PAYMENTS", ftCurrency},
        {"TOTAL_UNAPPLIED", ftCurrency},
        {"DUE_AMOUNT", ftCurrency},
        {"INVOICEHEADER_ID", ftInteger},
        {"HIDE_ZERO", ftString, 1},
        {"TAX_REGINFO", ftString, 256},
        {"HEADERLOCATION_ID", ftInteger},
        {"PAYOR_IS_GUARDIAN", ftString, 1},
        {"INCIDENT_DESCRIPTION", ftString, 128},
    },
    KalmoraColumnGroups::MailMessage,
    {
        {"CLIENT_ADDRESS", ftString, 512},
        {"PARTY_ADDRESS", ftString, 512},
        {"LOCATION_ADDRESS", ftString, 512},
    });

// GROUP_ID is also declared in ActivitySummary with the same type. COUNT_FLAG is an integer here,
// unlike the one-character string flags of many other tables.
const TSOAFieldDecl ActivityDetail_Fields[] = {
    {"GROUP_ID", ftInteger},
    {"CLIENT_NAME", ftString, 128},
    {"FILE_NUMBER", ftString, 32},
    {"DIVISION_NAME", ftString, 128},
    {"REFERRAL_SOURCE", ftString, 256},
    {"DISCHARGE_STATUS", ftString, 128},
    {"COUNT_FLAG", ftInteger},
};

// Holds two separate integers per row, ITEM_COUNT and TOTAL_NUMBER, next to the group and row IDs.
const TSOAFieldDecl ActivitySummary_Fields[] = {
    {"GROUP_ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"ITEM_COUNT", ftInteger},
    {"TOTAL_NUMBER", ftInteger},
    {"ROW_ID", ftInteger},
};

// Also returned by PaymentJournalSummaryByAge. It has the five numbered amounts of
// ARDivisionSummary but UNAPPLIED_AMOUNT in place of TOTAL_DUE, so a reader that expects a
// ready-made total will not find one.
const TSOAFieldDecl AgingSummary_Fields[] = {
    {"AMOUNT0", ftCurrency},
    {"AMOUNT1", ftCurrency},
    {"AMOUNT2", ftCurrency},
    {"AMOUNT3", ftCurrency},
    {"AMOUNT4", ftCurrency},
    {"UNAPPLIED_AMOUNT", ftCurrency},
};

// An appointment's start is split over two columns: SCHEDULE_DATE holds the date and START_TIME an
// integer, while the status and deletion stamps are full ftDateTime values. Flags are mixed as
// well: DELETED is a one-character string, but WITH_TELEHEALTH, AT_HOME, IS_VALID_REASON and
// SHOW_ON_PENDING are ftBoolean. PendingAppointments names this set in its own entry, so check
// that function too when a column changes here.
const TSOAFieldDecl ApptSearchResult_Fields[] = {
    {"ID", ftInteger},
    {"SCHEDULE_DATE", ftDate},
    {"START_TIME", ftInteger},
    {"DURATION", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"RESOURCE_NAME", ftString, 128},
    {"STATUS", ftString, 1},
    {"COLOR", ftInteger},
    {"FIRST_NAME", ftString, 32},
    {"LAST_NAME", ftString, 32},
    {"SALUTATION", ftString, 8},
    {"HOME_PHONE", ftString, 32},
    {"WORK_PHONE", ftString, 32},
    {"OTHER_PHONE", ftString, 32},
    {"FILE_NUMBER", ftString, 32},
    {"LOCATION_ID", ftInteger},
    {"LOCATION", ftString, 128},
    {"NOTES", ftString, 1024},
    {"DELETED", ftString, 1},
    {"FEE_CODE", ftString, 16},
    {"CLIENT_ID", ftInteger},
    {"CHECKIN_TIME", ftInteger},
    {"CHECKOUT_TIME", ftInteger},
    {"WITH_TELEHEALTH", ftBoolean},
    {"AT_HOME", ftBoolean},
    {"SIGNATURE", ftGraphic},
    {"IS_VALID_REASON", ftBoolean},
    {"LASTSTATUS_STAMP", ftDateTime},
    {"LASTSTATUS_USERNAME", ftString, 32},
    {"DELETE_STAMP", ftDateTime},
    {"DELETE_BY", ftString, 32},
    {"COLOR_DESCRIPTION", ftString, 128},
    {"SHOW_ON_PENDING", ftBoolean},
    {"INCIDENT", ftString, 128},
    {"HOME_EMAIL", ftString, 64},
    {"WORK_EMAIL", ftString, 64},
    {"USER_NAME", ftString, 32},
    {"PAYOR_1", ftString, 128},
    {"PAYOR_2", ftString, 128},
};

// Lists just the columns specific to PendingAppointments; its entry in ReportFieldSets names
// ApptSearchResult as a third value for the appointment side. The logo is a graphic, with
// one-character flags beside it telling whether it exists and whether it already includes the
// name.
const TSOAFieldDecl PendingAppointments_Fields[] = {
    {"JOB_TITLE", ftString, 64},
    {"COMPANY_NAME", ftString, 128},
    {"LOCATION_ADDRESS", ftString, 512},
    {"LOGO", ftGraphic},
    {"HAS_LOGO", ftString, 1},
    {"NAME_INCLUDED_IN_LOGO", ftString, 1},
};

// The client and contact addresses have both a country text and a country ID, while the family
// doctor and physician addresses have the ID alone. Lengths differ between similar columns, for
// instance 130 for OCCUPATION and SUPERVISOR_NAME against 128 for EMPLOYER_NAME, so do not assume
// one width for all names. The remaining columns come from the shared TeleplanFormAnswers group.
constexpr auto BCTeleplaneForm_Fields = KalmoraColumnGroups::Joined(
    {
        {"CLIENT_NAME", ftString, 128},
        {"FILE_NUMBER", ftString, 32},
        {"GENDER", ftString, 1},
        {"BIRTH_DATE", ftDate},
        {"SSN", ftString, 32},
        {"HEALTH_NUMBER", ftString, 32},
        {"CLIENT_STREET", ftString, 128},
        {"CLIENT_CITY", ftString, 32},
        {"CLIENT_REGION", ftString, 64},
        {"CLIENT_COUNTRY", ftString, 32},
        {"CLIENT_POSTALCODE", ftString, 16},
        {"CLIENT_COUNTRYID", ftInteger},
        {"HOME_PHONE", ftString, 32},
        {"HOME_PHONE2", ftString, 32},
        {"WORK_PHONE", ftString, 32},
        {"WORK_PHONE2", ftString, 32},
        {"OTHER_PHONE", ftString, 32},
        {"OTHER_PHONE2", ftString, 32},
        {"FAX", ftString, 32},
        {"HOME_EMAIL", ftString, 64},
        {"WORK_EMAIL", ftString, 64},
        {"CLIENTGUARDIAN_NAME", ftString, 128},
        {"EMPLOYER_NAME", ftString, 128},
        {"EMPLOYER_PHONE", ftString, 32},
        {"EMPLOYER_FAX", ftString, 32},
        {"EMPLOYMENT_STATUS", ftString, 128},
        {"OCCUPATION", ftString, 130},
        {"SUPERVISOR_NAME", ftString, 130},
        {"FAMILY_DOCTOR", ftString, 256},
        {"FAMILY_DOCTOR_STREET", ftString, 128},
        {"FAMILY_DOCTOR_CITY", ftString, 32},
        {"FAMILY_DOCTOR_REGION", ftString, 64},
        {"FAMILY_DOCTOR_POSTALCODE", ftString, 16},
        {"FAMILY_DOCTOR_COUNTRYID", ftInteger},
        {"FAMILY_DOCTOR_PHONE", ftString, 32},
        {"FAMILY_DOCTOR_FAX", ftString, 32},
        {"FAMILY_DOCTOR_LICENSE", ftString, 32},
        {"EMERGENCY_CONTACT", ftString, 128},
        {"EMERGENCY_PHONE", ftString, 32},
        {"EMERGENCY_RELATIONSHIP", ftString, 128},
        {"CONTACT_NAME", ftString, 128},
        {"CONTACT_STREET", ftString, 128},
        {"CONTACT_CITY", ftString, 32},
        {"CONTACT_REGION", ftString, 64},
        {"CONTACT_COUNTRY", ftString, 32},
        {"CONTACT_POSTALCODE", ftString, 16},
        {"CONTACT_COUNTRYID", ftInteger},
        {"CONTACT_HOMEPHONE", ftString, 32},
        {"CONTACT_WORKPHONE", ftString, 32},
        {"CONTACT_FAX", ftString, 32},
        {"IS_ACTIVE_INCIDENT", ftString, 1},
        {"INCIDENT_DESCRIPTION", ftString, 128},
        {"INCIDENT_NUMBER", ftString, 32},
        {"INJURY_DATE", ftDate},
        {"CONTACT_DATE", ftDate},
        {"ASSESSMENT_DATE", ftDate},
        {"IEP_EXPIRY_DATE", ftDate},
        {"PHYSICIAN_NAME", ftString, 256},
        {"PHYSICIAN_STREET", ftString, 128},
        {"PHYSICIAN_CITY", ftString, 32},
        {"PHYSICIAN_REGION", ftString, 64},
        {"PHYSICIAN_POSTALCODE", ftString, 16},
        {"PHYSICIAN_COUNTRYID", ftInteger},
        {"PHYSICIAN_PHONE", ftString, 32},
        {"PHYSICIAN_FAX", ftString, 32},
        {"PHYSICIAN_LICENSE", ftString, 32},
        {"REFERRAL_DATE", ftDate},
        {"REFERRAL_SOURCE", ftString, 128},
        {"REFERRAL_PHONE", ftString, 32},
        {"REFERRAL_FAX", ftString, 32},
        {"PROVIDER_NAME", ftString, 128},
        {"DIVISION_NAME", ftString, 128},
        {"LEVEL_OF_FUNC", ftString, 128},
    },
    KalmoraColumnGroups::TeleplanFormAnswers);

// The most widely shared table of this unit: seven functions use it, for goals as well as
// diagnoses, because each returns a code with a description. Changing the 2048 length or adding a
// column affects all seven.
const TSOAFieldDecl BillingSheetsDiagnosis_Fields[] = {
    {"CODE", ftString, 16},
    {"DESCRIPTION", ftString, 2048},
};

// NO_VISIT is a one-character string, and APPOINTMENT_DATE has no time column with it, unlike in
// BillingSheets.
const TSOAFieldDecl BillingReconciliation_Fields[] = {
    {"CLIENT_NAME", ftString, 128},
    {"APPOINTMENT_DATE", ftDate},
    {"PROVIDER_NAME", ftString, 128},
    {"INCIDENT_DESCRIPTION", ftString, 128},
    {"NO_VISIT", ftString, 1},
    {"TREATMENT_LOCATION", ftString, 128},
};

// The birth date is called CLIENT_BIRTHDAY here, but CLIENT_BIRTHDATE in
// AccountsReceivableByInvoice and BIRTH_DATE in BCTeleplaneForm, so column names cannot be carried
// over between these sets. PAYOR_NOTES allows 5120 characters where the other notes allow 2048.
const TSOAFieldDecl BillingSheets_Fields[] = {
    {"APPOINTMENT_ID", ftInteger},
    {"APPOINTMENT_DATE", ftDate},
    {"START_TIME", ftInteger},
    {"PROVIDER_NAME", ftString, 128},
    {"PROVIDER_CREDENTIALS", ftString, 32},
    {"PROVIDER_LICENSE", ftString, 32},
    {"CLIENT_NAME", ftString, 128},
    {"CLIENT_GENDER", ftString, 1},
    {"CLIENT_BIRTHDAY", ftDate},
    {"FILE_NUMBER", ftString, 32},
    {"CONFIRMED", ftString, 1},
    {"CONTINUED", ftString, 1},
    {"HOME_PHONE", ftString, 32},
    {"WORK_PHONE", ftString, 32},
    {"OTHER_PHONE", ftString, 32},
    {"HOME_EMAIL", ftString, 64},
    {"WORK_EMAIL", ftString, 64},
    {"RESOURCE_DESCRIPTION", ftString, 128},
    {"INCIDENT_DESCRIPTION", ftString, 128},
    {"BALANCE_DESCRIPTION", ftString, 2048},
    {"FUNDING_DESCRIPTION", ftString, 2048},
    {"PATIENT_RESPONSIBILITY", ftString, 2048},
    {"CONTACT_NOTES", ftString, 2048},
    {"APPOINTMENT_NOTES", ftString, 2048},
    {"DAILY_NOTES", ftString, 2048},
    {"PAYOR_NOTES", ftString, 5120},
    {"DURATION", ftInteger},
    {"SHOW_INJURYDATE", ftString, 1},
    {"SHOW_GRADUALONSET", ftString, 1},
    {"SHOW_DIAGNOSIS", ftString, 1},
    {"VISIT_NUMBER", ftInteger},
    {"INJURY_DATE", ftDate},
    {"INCIDENT_PHYSICIAN", ftString, 128},
    {"ROOM_DESCRIPTION", ftString, 128},
    {"EQUIPMENT_DESCRIPTION", ftString, 128},
    {"RESOURCE_TYPE", ftString, 1},
};

// Just the two IDs; APPOINTMENT_ID has the same name and type as in BillingSheets.
const TSOAFieldDecl BillingSheetsAppts_Fields[] = {
    {"APPOINTMENT_ID", ftInteger},
    {"RESOURCE_ID", ftInteger},
};

// DESCRIPTION is 128 long here, against 2048 in BillingSheetsDiagnosis, and the rule text is a
// memo without a declared length.
const TSOAFieldDecl BillingSheetsFeeCode_Fields[] = {
    {"CODE", ftString, 16},
    {"DESCRIPTION", ftString, 128},
    {"UNIT", ftString, 16},
    {"USAGE_RULE", ftMemo},
};

const TSOAFieldDecl BillingSheetsJPEG_Fields[] = {
    {"BILLINGSHEETS_JPEG", ftGraphic},
};

// Distinct from PendingAppointments despite the similar name: this set stands alone with five
// columns and takes nothing from ApptSearchResult. It also says LOCATION_NAME where that set says
// LOCATION.
const TSOAFieldDecl PendingAppt_Fields[] = {
    {"SCHEDULE_DATE", ftDate},
    {"START_TIME", ftInteger},
    {"DURATION", ftInteger},
    {"LOCATION_NAME", ftString, 128},
    {"RESOURCE_NAME", ftString, 128},
};

const TSOAFieldDecl GridResources_Fields[] = {
    {"RESOURCE_ID", ftInteger},
    {"RESOURCE_NAME", ftString, 128},
};

// Maps each key to its column table. ReportFunctions refers to these keys by string, so the
// compiler does not notice a misspelled or renamed one; change both tables together. Several
// functions may share a key, as UnbilledServicesUnload does with ARUnload. The PendingAppointments
// entry has a third value, the key of another set, ApptSearchResult, which is listed before it.
const TSOAFieldSetDecl ReportFieldSets[] = {
    {"UpdateReportOptions", UpdateReportOptions_Fields},
    {"ReportOptions", ReportOptions_Fields},
    {"AccountsReceivableByInvoice", AccountsReceivableByInvoice_Fields},
    {"ARBatches", ARBatches_Fields},
    {"ARDivisionSummary", ARDivisionSummary_Fields},
    {"ARUnload", ARUnload_Fields},
    {"AccountsReceivableLag", AccountsReceivableLag_Fields},
    {"AccountsReceivableWorklist", AccountsReceivableWorklist_Fields},
    {"AccountStatements", AccountStatements_Fields},
    {"ActivityDetail", ActivityDetail_Fields},
    {"ActivitySummary", ActivitySummary_Fields},
    {"AgingSummary", AgingSummary_Fields},
    {"ApptSearchResult", ApptSearchResult_Fields},
    {"PendingAppointments", PendingAppointments_Fields, "ApptSearchResult"},
    {"BCTeleplaneForm", BCTeleplaneForm_Fields},
    {"BillingSheetsDiagnosis", BillingSheetsDiagnosis_Fields},
    {"BillingReconciliation", BillingReconciliation_Fields},
    {"BillingSheets", BillingSheets_Fields},
    {"BillingSheetsAppts", BillingSheetsAppts_Fields},
    {"BillingSheetsFeeCode", BillingSheetsFeeCode_Fields},
    {"BillingSheetsJPEG", BillingSheetsJPEG_Fields},
    {"PendingAppt", PendingAppt_Fields},
    {"GridResources", GridResources_Fields},
};

// Function, field set, tables, key fields, index fields.
const TSOAFunctionDecl ReportFunctions[] = {
    {"UpdateReportOptions", "UpdateReportOptions"},
    {"ReportOptions", "ReportOptions"},
    {"AccountsReceivableByInvoice", "AccountsReceivableByInvoice"},
    {"ARBatches", "ARBatches"},
    {"UnbilledServicesBatches", "ARBatches"},
    {"ARDivisionSummary", "ARDivisionSummary"},
    {"ARUnload", "ARUnload"},
    {"UnbilledServicesUnload", "ARUnload"},
    {"AccountsReceivableLag", "AccountsReceivableLag"},
    {"AccountsReceivableWorklist", "AccountsReceivableWorklist"},
    {"AccountStatements", "AccountStatements"},
    {"ActivityDetail", "ActivityDetail"},
    {"ActivitySummary", "ActivitySummary"},
    {"AgingSummary", "AgingSummary"},
    {"PaymentJournalSummaryByAge", "AgingSummary"},
    {"ApptSearchResult", "ApptSearchResult"},
    {"PendingAppointments", "PendingAppointments"},
    {"BCTeleplaneForm", "BCTeleplaneForm"},
    {"BillingSheetsDiagnosis", "BillingSheetsDiagnosis"},
    {"ClientProfileDiagnosis", "BillingSheetsDiagnosis"},
    {"ClientProfileGoal", "BillingSheetsDiagnosis"},
    {"DiagnosticCodes", "BillingSheetsDiagnosis"},
    {"DocumentDiagnosis", "BillingSheetsDiagnosis"},
    {"GoalListing", "BillingSheetsDiagnosis"},
    {"TreatmentLogGoals", "BillingSheetsDiagnosis"},
    {"BillingReconciliation", "BillingReconciliation"},
    {"BillingSheets", "BillingSheets"},
    {"BillingSheetsAppts", "BillingSheetsAppts"},
    {"BillingSheetsFeeCode", "BillingSheetsFeeCode"},
    {"BillingSheetsJPEG", "BillingSheetsJPEG"},
    {"PendingAppt", "PendingAppt"},
    {"GridResources", "GridResources"},
};

} // namespace

// The constructor continues in these units, in this order.
void DeclareReportClients(TSOACustomService *AService);
// These declarations stand outside the unnamed namespace because the functions are defined in
// other units; inside it they would get internal linkage and the calls below would not link.
void DeclareReportBilling(TSOACustomService *AService);
void DeclareReportOperations(TSOACustomService *AService);

// The base class receives the service name before this object's body runs. That works because
// PrefServiceName is static and needs no constructed object.
TKalmoraReportService::TKalmoraReportService()
    : TKalmoraClientService(PrefServiceName())
{
    // Registers this unit's field sets along with the functions that name them, before the other
    // units add theirs.
    Declare(ReportFieldSets, ReportFunctions);
    // The base part is complete by now, so the service can be passed on as a TSOACustomService
    // pointer. Each call continues the declarations on this same object; dropping one would leave
    // out whatever that unit declares.
    DeclareReportClients(this);
    DeclareReportBilling(this);
    DeclareReportOperations(this);
}

// Static, so the name can be had without creating a service, and the constructor uses the same
// source rather than repeating the text.
QString TKalmoraReportService::PrefServiceName()
{
    // QLatin1String treats the constant as Latin-1 text, and converting it to the returned QString
    // copies the characters, so the caller owns its own string. Characters outside Latin-1 would
    // come out wrong.
    return QLatin1String(KalmoraServiceNames::Report);
}
