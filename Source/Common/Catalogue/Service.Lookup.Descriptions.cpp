// "SERVICE_LOOKUP", continued: description lists, codes, report headers, partner services and the web portal.
#include "SOAService.h"
#include "Service.ColumnGroups.h"

namespace {

// Each entry gives a column's name, type and size, then optionally a caption and an origin. This
// layout serves 25 functions, from "AppointmentReason" to "TelusProfessions", so changing a name,
// type or width here changes what all of them declare. DESCRIPTION is 2048 wide because one set
// has to fit every one of those lists, while narrower description columns exist in other sets.
const TSOAFieldDecl Description_Fields[] = {
    {"ID", ftInteger},
    {"DESCRIPTION", ftString, 2048},
};

// Has the same three columns as TableFields_Fields but is registered as a set of its own, so a
// change to one does not reach the other. FIELD_TYPE is a one-character code, and its permitted
// values are not fixed by the declaration.
const TSOAFieldDecl SectionFields_Fields[] = {
    {"ID", ftInteger},
    {"DESCRIPTION", ftString, 256},
    {"FIELD_TYPE", ftString, 1},
};

const TSOAFieldDecl DetailPhrase_Fields[] = {
    {"DETAIL_PHRASE", ftString, 32},
};

// Despite the name, this is the general "one integer ID" result. Six functions use it, among them
// "NextProgressNote" and "SearchDoctorByCategory". A column added for the provider resource alone
// would therefore appear in the declared result of the contact, doctor and recurring charge
// searches too.
const TSOAFieldDecl ProviderResourceID_Fields[] = {
    {"ID", ftInteger},
};

// A single integer like ProviderResourceID_Fields, but the column is called PAYOR_ID. Sets are
// read by column name, so the one-column sets cannot replace each other even where the types
// agree.
const TSOAFieldDecl EraGroup_Fields[] = {
    {"PAYOR_ID", ftInteger},
};

// Shared by "TimeSheetIncidents" and "RECURRINGCHARGE_INCIDENTS". DISPLAY_NAME and DESCRIPTION are
// separate columns, so a list can show both the person and the incident without a second request.
const TSOAFieldDecl TimeSheetIncidents_Fields[] = {
    {"ID", ftInteger},
    {"DISPLAY_NAME", ftString, 128},
    {"DESCRIPTION", ftString, 128},
    {"BIRTH_DATE", ftDate},
    {"DISCHARGE_DATE", ftDate},
};

// Close to TimeSheetIncidents_Fields, but with PAYOR in place of DESCRIPTION and in a different
// order. Code that moves between the two sets must address columns by name, since position 3 is
// BIRTH_DATE here and DESCRIPTION there.
const TSOAFieldDecl GroupMembers_Fields[] = {
    {"ID", ftInteger},
    {"DISPLAY_NAME", ftString, 128},
    {"BIRTH_DATE", ftDate},
    {"PAYOR", ftString, 128},
    {"DISCHARGE_DATE", ftDate},
};

const TSOAFieldDecl InvoicesClientList_Fields[] = {
    {"CLIENT_ID", ftInteger},
};

const TSOAFieldDecl InvoiceStyle_Fields[] = {
    {"INVOICESTYLE_ID", ftInteger},
};

const TSOAFieldDecl FACILITYSETTING_DETAIL_Fields[] = {
    {"FACILITY_NUMBER", ftString, 64},
};

// FACILITY_NUMBER has the same width of 64 as in FACILITYSETTING_DETAIL_Fields. Keep the two
// equal, or a number that fits one result may not fit the other.
const TSOAFieldDecl PHYSIOTEC_CONFIG_Fields[] = {
    {"USER_NAME", ftString, 32},
    {"PW", ftString, 32},
    {"FACILITY_NUMBER", ftString, 64},
};

// Serves four report header functions: "DocReportTitleInfo", "ReportTitleInfo",
// "PaymentReportTitleInfo" and "NoteReportTitleInfo". It is also named by the
// "InvoiceStyleSettings" field set, so a column changed here concerns invoices as well as the
// reports. Region and country come both as an ID and as text, which spares a report a further
// lookup to print the address.
const TSOAFieldDecl ReportTitleInfo_Fields[] = {
    {"ID", ftInteger},
    {"COMPANY_NAME", ftString, 128},
    {"STREET", ftString, 128},
    {"CITY", ftString, 32},
    {"REGION_ID", ftInteger},
    {"REGION", ftString, 64},
    {"COUNTRY_ID", ftInteger},
    {"COUNTRY", ftString, 32},
    {"POSTAL_CODE", ftString, 16},
    {"POSTALCODE_FORMAT", ftString, 32},
    {"WORK_PHONE", ftString, 32},
    {"FAX", ftString, 32},
    {"LOGO", ftGraphic},
    {"HAS_LOGO", ftString, 1},
    {"NAME_INCLUDED_IN_LOGO", ftString, 1},
    {"WEBSITE", ftString, 128},
    {"EMAIL", ftString, 64},
    {"FAX_KEY", ftString, 64},
    {"FAX_FOOTER", ftString, 1024},
    {"EDITION", ftInteger},
    {"QRCODE", ftGraphic},
};

// The switches are one-character strings, as are the yes/no style columns elsewhere in these sets;
// no Boolean field type is used. TOP_MARGIN and BOTTOM_MARGIN are ftCurrency although they are not
// amounts of money, so do not apply money formatting on the strength of the type alone. Besides
// its own function, this set is named by "InvoiceStyleSettings".
const TSOAFieldDecl GenericReceiptSettings_Fields[] = {
    {"SHOW_NEXTAPPOINTMENT", ftString, 1},
    {"SHOW_BIRTHDATE", ftString, 1},
    {"SHOW_PHYSICIAN", ftString, 1},
    {"SHOW_REFERRALDATE", ftString, 1},
    {"SHOW_INCIDENT", ftString, 1},
    {"SHOW_DIAGCODES", ftString, 1},
    {"SHOW_POLICYINFO", ftString, 1},
    {"SHOW_CLAIMINFO", ftString, 1},
    {"SHOW_INJURYDATE", ftString, 1},
    {"SHOW_CPT", ftString, 1},
    {"SHOW_UNAPPLIEDPAYMENT", ftString, 1},
    {"SHOW_FOOTER", ftString, 1},
    {"SHOW_TEAROFF", ftString, 1},
    {"SHOW_ONELINE_PERDAY", ftString, 1},
    {"FIT_WINDOW_ENVELOPE", ftString, 1},
    {"BOTTOM_MESSAGE", ftMemo},
    {"TOP_MARGIN", ftCurrency},
    {"BOTTOM_MARGIN", ftCurrency},
    {"SHOW_BODYPARTS", ftString, 1},
    {"SHOW_ASSESSMENTDATE", ftString, 1},
    {"SHOW_TOTALFEE_ONLY", ftString, 1},
    {"SHOW_CLIENTPORTION_ONLY", ftString, 1},
    {"DATE_FORMAT", ftString, 64},
    {"SHOW_FILENUMBER", ftString, 1},
};

// Holds only the columns particular to an invoice style. The header and receipt columns are left
// to the two sets named in its registration, and none of the names below occurs in either of them.
// Keep it that way when adding a column, so that a name stays unambiguous across the three sets.
// UNAPPLIED_AMOUNT is a value, whereas SHOW_UNAPPLIEDPAYMENT in the receipt set is a switch.
const TSOAFieldDecl InvoiceStyleSettings_Fields[] = {
    {"INVOICESTYLE_ID", ftInteger},
    {"UNAPPLIED_AMOUNT", ftCurrency},
    {"SHOW_TREATING_PROVIDER", ftString, 1},
    {"HEADER", ftMemo},
    {"FOOTER", ftMemo},
    {"CONDENSED", ftString, 1},
    {"NO_PROVIDERLICENSE", ftString, 1},
    {"HIDE_CLIENT_INFO", ftString, 1},
    {"SHOW_GROUP_ATTENDEES", ftString, 1},
};

// Used by both "HCFASettings" and "Invoice837IPSettings", so the paper form offsets are also part
// of the declared result for the 837 settings. The two offsets and the address margin are
// ftCurrency used for fractional measures. The report and preview columns come in pairs, the
// second of each carrying an extra E: SUPPRESS_SUBMISSION_REPORT with SUPPRESS_SUBMISSION_EREPORT,
// and PREVIEW_TYPE with EPREVIEW_TYPE.
const TSOAFieldDecl HCFASettings_Fields[] = {
    {"HORZ_OFFSET", ftCurrency},
    {"VERT_OFFSET", ftCurrency},
    {"PAYOR_ADDRESS_MARGIN", ftCurrency},
    {"SAVE_LOCATION", ftString, 128},
    {"SUPPRESS_SUBMISSION_REPORT", ftString, 1},
    {"PREVIEW_TYPE", ftString, 1},
    {"SUPPRESS_SUBMISSION_EREPORT", ftString, 1},
    {"EPREVIEW_TYPE", ftString, 1},
    {"AUTO_ASSIGN_FILENAME", ftString, 1},
};

const TSOAFieldDecl PhysiotecID_Fields[] = {
    {"PHYSIOTEC_ID", ftInteger},
};

// A general ID and CODE pair in spite of its name: "Code", "CodeByID", "Locations", "ICD10" and
// "Taxes" return it as well as "TaxLocation". CODE is 128 wide, where the pure code columns in
// this group of sets are 16, so narrowing it to match them would affect location and tax lists
// too.
const TSOAFieldDecl TaxLocation_Fields[] = {
    {"ID", ftInteger},
    {"CODE", ftString, 128},
};

// Returned for "ICD9Codes" and also for "ICD10Codes". The set carries no ID and nothing that tells
// the two code systems apart, so the caller has to remember which function it asked.
const TSOAFieldDecl ICD9Codes_Fields[] = {
    {"CODE", ftString, 16},
    {"FCODE", ftString, 16},
};

// Built at compile time from two shared column groups followed by three columns of its own. The
// type is auto because the length of the joined array depends on how many columns the groups hold.
// A change to either group in Service.ColumnGroups.h therefore changes this result without any
// edit here. Before adding a column, check that the groups do not already contain its name.
constexpr auto LastTransaction_Fields = KalmoraColumnGroups::Joined(
    KalmoraColumnGroups::ServiceTransaction,
    KalmoraColumnGroups::ServiceTransactionContext,
    {
        {"MEASURE_COUNT", ftInteger},
        {"BILLINGPROVIDER_ID", ftInteger},
        {"CLIENT_ONLY", ftString, 1},
    });

// Also the result of "ModifierCodes", so CODE may hold a fee code or a modifier depending on the
// function called.
const TSOAFieldDecl CCIFee_Fields[] = {
    {"CODE", ftString, 16},
};

// The ID columns follow two spellings: PRIMARY_PROVIDERID and BILLING_PROVIDERID, but
// SERVICELOCATION_ID and BILLINGLOCATION_ID. LastTransaction_Fields writes BILLINGPROVIDER_ID for
// its billing provider, so a name copied from one set to the other will not match.
const TSOAFieldDecl IncidentDetails_Fields[] = {
    {"DESCRIPTION", ftString, 128},
    {"PRIMARY_PROVIDERID", ftInteger},
    {"BILLING_PROVIDERID", ftInteger},
    {"SERVICELOCATION_ID", ftInteger},
    {"BILLINGLOCATION_ID", ftInteger},
    {"DISPLAY_NAME", ftString, 128},
    {"CLIENT_ID", ftInteger},
};

const TSOAFieldDecl TableFields_Fields[] = {
    {"ID", ftInteger},
    {"DESCRIPTION", ftString, 256},
    {"FIELD_TYPE", ftString, 1},
};

// Also used by "DoctorCompanyNames", in which case ID and COMPANY_NAME describe a doctor's company
// and not a treatment location.
const TSOAFieldDecl TreatmentLocations_Fields[] = {
    {"ID", ftInteger},
    {"COMPANY_NAME", ftString, 128},
};

// Shared by "PQRSFUNC_FEECODES" and "DISCHARGE_PQRSFUNC_FEECODES". The measure group is called
// MEASURE_GROUPID here but GROUP_ID in Measures_Fields and INCIDENT_PQRS_MEASURES_Fields, so code
// that relates the sets has to map the name.
const TSOAFieldDecl PQRSFUNC_FEECODES_Fields[] = {
    {"MEASURE_GROUPID", ftInteger},
    {"FEE_ID", ftInteger},
    {"FEE_CODE", ftString, 16},
    {"FEE_DESCRIPTION", ftString, 128},
    {"MODIFIER_REQUIRED", ftString, 1},
    {"MODIFIER", ftString, 16},
};

const TSOAFieldDecl Measures_Fields[] = {
    {"GROUP_ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"NO_LONGER_USED", ftString, 1},
};

// One row holds up to three fee and modifier pairs: FEE_ID with MODIFIER, FEE_BUNDLE_1 with
// MODIFIER_BUNDLE_1, and FEE_BUNDLE_2 with MODIFIER_BUNDLE_2. Only the first pair has a
// description. The number of bundles is fixed by the columns, so a third bundle would need two
// more entries here as well as code that reads them.
const TSOAFieldDecl INCIDENT_PQRS_MEASURES_Fields[] = {
    {"GROUP_ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"MODIFIER_REQUIRED", ftString, 1},
    {"FEE_ID", ftInteger},
    {"FEE_DESCRIPTION", ftString, 128},
    {"MODIFIER", ftString, 16},
    {"FEE_BUNDLE_1", ftInteger},
    {"MODIFIER_BUNDLE_1", ftString, 16},
    {"FEE_BUNDLE_2", ftInteger},
    {"MODIFIER_BUNDLE_2", ftString, 16},
};

const TSOAFieldDecl BUNDLE_3288F_Fields[] = {
    {"ID", ftInteger},
    {"CODE", ftString, 16},
    {"DESCRIPTION", ftString, 128},
    {"MODIFIER", ftString, 16},
};

const TSOAFieldDecl XChargeMappings_Fields[] = {
    {"ID", ftInteger},
    {"XC", ftString, 32},
};

// The declaration gives a bare integer and no unit, so take the unit from the code that fills or
// reads DURATION before doing arithmetic with it.
const TSOAFieldDecl AppointmentLength_Fields[] = {
    {"DURATION", ftInteger},
};

const TSOAFieldDecl LastRemittanceDirectory_Fields[] = {
    {"FILE_DIRECTORY", ftString, 256},
    {"LAST_REMITTANCE_DIRECTORY", ftString, 256},
};

const TSOAFieldDecl DiagnosisRecurrence_Fields[] = {
    {"ID", ftInteger},
    {"LETTER_7TH", ftString, 1},
    {"DESCRIPTION", ftString, 128},
};

// DESCRIPTION is 256 wide here but 128 in ICDDescription_Fields and ICD10ByICD9_Fields. A text of
// 200 characters fits this set and exceeds the declared width of those two.
const TSOAFieldDecl CodeDescriptionByID_Fields[] = {
    {"CODE", ftString, 16},
    {"DESCRIPTION", ftString, 256},
};

const TSOAFieldDecl GroupMemberActiveIncident_Fields[] = {
    {"LAST_INCIDENTID", ftInteger},
};

// ICD10 is the code itself, a string of up to 16 characters. The column of the same name in
// INCIDENT_ICD9TOICD10_Fields is an integer, so the two must not be read with the same accessor.
const TSOAFieldDecl ICD10ByICD9_Fields[] = {
    {"ID", ftInteger},
    {"ICD10", ftString, 16},
    {"DESCRIPTION", ftString, 128},
};

// CODE and DESCRIPTION are text, while ICD10 is an integer and so cannot hold a code such as
// "M54.5". LETTER_7TH is kept apart from the code and has the same one-character type as in
// DiagnosisRecurrence_Fields, and DIAGNOSISRECURRENCE_ID is carried beside it.
const TSOAFieldDecl INCIDENT_ICD9TOICD10_Fields[] = {
    {"ID", ftInteger},
    {"CODE", ftString, 16},
    {"DESCRIPTION", ftString, 256},
    {"ICD10", ftInteger},
    {"LETTER_7TH", ftString, 1},
    {"DIAGNOSISRECURRENCE_ID", ftInteger},
    {"CODE_TYPE", ftString, 2},
};

// Gathers contact, visit and portal details into one row, so a summary can be filled from a single
// result. NEXT_APPOINTMENT is ftDate and therefore carries no time of day. AGE and MONTHS are
// delivered as integers next to BIRTH_DATE. PHOTO is a graphic column in the same row, which makes
// this a heavier result than the plain lists.
const TSOAFieldDecl CONTACTKEYINFORMATION_Fields[] = {
    {"HOME_PHONE", ftString, 32},
    {"WORK_PHONE", ftString, 32},
    {"OTHER_PHONE", ftString, 32},
    {"FAX", ftString, 32},
    {"BIRTH_DATE", ftDate},
    {"FILE_NUMBER", ftString, 32},
    {"PHOTO", ftGraphic},
    {"CARD_ON_FILE", ftString, 1},
    {"FUTURE_VISITS", ftInteger},
    {"NEXT_APPOINTMENT", ftDate},
    {"PROVIDER", ftString, 128},
    {"LAST_SERVICE_DATE", ftDate},
    {"DIVISION", ftString, 128},
    {"NEXT_EVALUATION_DUEDATE", ftDate},
    {"INCIDENT_DOCTOR", ftString, 128},
    {"AUTOCALL_PHONE", ftString, 1},
    {"AGE", ftInteger},
    {"MONTHS", ftInteger},
    {"CONTACT_TYPE", ftString, 2},
    {"GENDER", ftString, 1},
    {"FOTO_ID", ftString, 32},
    {"WC_ID", ftInteger},
    {"PHYSIOTEC_ID", ftInteger},
    {"WEB_SHOWCLIENTPHOTO", ftString, 1},
    {"CLIENT_PORTAL", ftString, 1},
};

const TSOAFieldDecl ICDDescription_Fields[] = {
    {"DESCRIPTION", ftString, 128},
};

// The name column is INSURER_NAME_EN, not DESCRIPTION, so a list control bound to the common ID
// and DESCRIPTION pair cannot show this result unchanged.
const TSOAFieldDecl TelusPayors_Fields[] = {
    {"ID", ftInteger},
    {"INSURER_NAME_EN", ftString, 256},
};

// Description_Fields plus COUNTRY_ID, which lets a caller filter the regions by country on its own
// side. "CountryRegions" returns the plain Description set and so gives no country to filter by.
const TSOAFieldDecl Regions_Fields[] = {
    {"ID", ftInteger},
    {"DESCRIPTION", ftString, 2048},
    {"COUNTRY_ID", ftInteger},
};

const TSOAFieldDecl IncidentPolicyClaim_Fields[] = {
    {"POLICY_NUMBER", ftString, 32},
    {"GROUP_NUMBER", ftString, 32},
    {"CLAIM_NUMBER", ftString, 32},
    {"ID_NUMBER", ftString, 32},
    {"INJURY_DATE", ftDate},
};

const TSOAFieldDecl IncidentGoalStatus_Fields[] = {
    {"STATUS", ftString, 1},
};

const TSOAFieldDecl DiagnosisDelisted_Fields[] = {
    {"DELISTED", ftString, 1},
};

const TSOAFieldDecl GetDivisions_Fields[] = {
    {"ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"BILLINGLOCATION_ID", ftInteger},
};

const TSOAFieldDecl PartyIncidents_Fields[] = {
    {"ID", ftInteger},
    {"CONTACT_DATE", ftDate},
    {"DESCRIPTION", ftString, 128},
    {"CLIENT_NAME", ftString, 128},
};

// The fifth value of an entry is the origin, the table column behind the field. The 0 and the
// empty string before it only hold the places of size and caption. LOCATION has no origin, so it
// is not tied to a column of the table named for this function. These origins include the table
// name, while the other sets with origins give the bare column name.
const TSOAFieldDecl WIRED_CLIENT_Fields[] = {
    {"ID", ftInteger, 0, "", "LOCATION.ID"},
    {"WC_BRANCH_ACCT", ftString, 64, "", "LOCATION.WC_BRANCH_ACCT"},
    {"LOCATION", ftString, 128},
};

// Not to be confused with WIRED_CLIENT_Fields: the registered names differ only by case and an
// underscore, yet this set describes a person with visits and appointments and has no origins.
// NEXT_APPOINTMENT_DATE is a date but NEXT_APPOINTMENT_TIME is an integer, so the two cannot
// simply be joined as one date and time value. REGION is only 8 wide, against 64 in
// ReportTitleInfo_Fields, which leaves room for a short code but not for every full region name.
const TSOAFieldDecl WiredClient_Fields[] = {
    {"WC_BUSINESS_NUMBER", ftString, 64},
    {"WC_BRANCH_NUMBER", ftString, 64},
    {"WC_ID", ftInteger},
    {"WC_STAFFID", ftInteger},
    {"LAST_NAME", ftString, 32},
    {"FIRST_NAME", ftString, 32},
    {"CITY", ftString, 32},
    {"STREET", ftString, 128},
    {"POSTAL_CODE", ftString, 16},
    {"REGION", ftString, 8},
    {"COUNTRY_ID", ftInteger},
    {"HOME_PHONE", ftString, 32},
    {"WORK_PHONE", ftString, 32},
    {"MOBILE_PHONE", ftString, 32},
    {"FAX", ftString, 32},
    {"HOME_EMAIL", ftString, 64},
    {"WORK_EMAIL", ftString, 64},
    {"CREDENTIALS", ftString, 32},
    {"JOB_TITLE", ftString, 64},
    {"GENDER", ftString, 1},
    {"BIRTH_DATE", ftDate},
    {"GUARDIAN_FIRSTNAME", ftString, 32},
    {"GUARDIAN_LASTNAME", ftString, 32},
    {"CONTACT_DATE", ftDate},
    {"FIRST_VISIT_DATE", ftDate},
    {"LAST_VISIT_DATE", ftDate},
    {"LAST_CANCELLED_DATE", ftDate},
    {"LAST_NOSHOW_DATE", ftDate},
    {"NEXT_APPOINTMENT_DATE", ftDate},
    {"NEXT_APPOINTMENT_TIME", ftInteger},
    {"NEXT_APPOINTMENT_WCSTAFFID", ftInteger},
    {"VISITS", ftInteger},
    {"DISCHARGE_DATE", ftDate},
    {"STAFF_NAME", ftString, 64},
    {"APPOINTMENT_STAFF_NAME", ftString, 64},
    {"DELETED", ftString, 1},
    {"DELETE_STAMP", ftDateTime},
    {"WC_CONFIRM_IS_REQUIRED", ftString, 1},
    {"PREFER_LANGUAGE", ftString, 32},
    {"TELEHEALTH", ftString, 1},
};

// Every column has an origin equal to its own name, and the function is registered with the table
// KALMORA_WEB and key ID. When adding a setting, fill in both the name and the origin, as an entry
// without one would no longer be tied to a table column. Memo columns pass 0 as size, while the
// string messages have fixed limits of 256 or 1024.
const TSOAFieldDecl WEB_SETTINGS_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CAN_CANCEL", ftString, 1, "", "CAN_CANCEL"},
    {"CAN_CHANGE_CONTACT", ftString, 1, "", "CAN_CHANGE_CONTACT"},
    {"CAN_BOOK", ftString, 1, "", "CAN_BOOK"},
    {"LOCATION_ID", ftInteger, 0, "", "LOCATION_ID"},
    {"ALLOW_REGISTRATION", ftString, 1, "", "ALLOW_REGISTRATION"},
    {"MAX_WEEKS", ftInteger, 0, "", "MAX_WEEKS"},
    {"CONFIRMATION_REQUIRED", ftString, 1, "", "CONFIRMATION_REQUIRED"},
    {"CAN_ENTER_INSURANCE_INFO", ftString, 1, "", "CAN_ENTER_INSURANCE_INFO"},
    {"CAN_REVIEW_TERMS_CONDITIONS", ftString, 1, "", "CAN_REVIEW_TERMS_CONDITIONS"},
    {"CONTACT_MESSAGE", ftString, 1024, "", "CONTACT_MESSAGE"},
    {"CONFIRMATION_MESSAGE", ftString, 1024, "", "CONFIRMATION_MESSAGE"},
    {"PAYMENT_WORDING", ftString, 1024, "", "PAYMENT_WORDING"},
    {"PAYMENT_WEBSITE", ftString, 1024, "", "PAYMENT_WEBSITE"},
    {"FINANCIAL_OPTION", ftString, 1, "", "FINANCIAL_OPTION"},
    {"PATIENT_POLICY", ftMemo, 0, "", "PATIENT_POLICY"},
    {"POST_BOOKING_LANDING_PAGE", ftString, 256, "", "POST_BOOKING_LANDING_PAGE"},
    {"ZARIRUDARIRED_LOCATION", ftString, 1, "", "ZARIRUDARIRED_LOCATION"},
    {"APIKEY", ftString, 32, "", "APIKEY"},
    {"PATIENT_POSTREG_POLICY", ftMemo, 0, "", "PATIENT_POSTREG_POLICY"},
    {"SHOW_BILLED_ONLY", ftString, 1, "", "SHOW_BILLED_ONLY"},
    {"PATIENT_CANCELLATION_POLICY", ftMemo, 0, "", "PATIENT_CANCELLATION_POLICY"},
};

// DESCRIPTION has no origin, unlike ID and COLOR, so it is a display column and not a declared
// column of the WEB_COLORS table.
const TSOAFieldDecl WEB_COLORS_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"COLOR", ftInteger, 0, "", "COLOR"},
    {"DESCRIPTION", ftString, 128},
};

// Deletion is carried as data: a flag, the time and the user's number stand beside the policy
// itself. Code that lists policies therefore has to consider DELETED and not take the presence of
// a row as proof that it is in use.
const TSOAFieldDecl WEB_POLICIES_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"POLICY_NAME", ftString, 128, "", "POLICY_NAME"},
    {"POLICY_WORDING", ftMemo, 0, "", "POLICY_WORDING"},
    {"DELETED", ftString, 1, "", "DELETED"},
    {"DELETE_STAMP", ftDateTime, 0, "", "DELETE_STAMP"},
    {"DELETED_BY", ftInteger, 0, "", "DELETED_BY"},
};

// PROVIDERTYPE_ID is a string of up to 128 characters in spite of its ending, so reading it as an
// integer would be wrong. The three deletion columns match those of WEB_POLICIES_Fields.
const TSOAFieldDecl WEB_PROVIDERTYPES_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"PROVIDERTYPE_ID", ftString, 128, "", "PROVIDERTYPE_ID"},
    {"DELETED", ftString, 1, "", "DELETED"},
    {"DELETE_STAMP", ftDateTime, 0, "", "DELETE_STAMP"},
    {"DELETED_BY", ftInteger, 0, "", "DELETED_BY"},
};

// Belongs to "AppointmentReasons". The singular "AppointmentReason" returns Description_Fields,
// which has no SHORT_DESCRIPTION, so one letter in the function name decides which columns arrive.
const TSOAFieldDecl AppointmentReasons_Fields[] = {
    {"ID", ftInteger},
    {"SHORT_DESCRIPTION", ftString, 256},
    {"DESCRIPTION", ftString, 1024},
};

// Only ID and PATIENT360_ID have origins; the function is registered with SERVICE_TRANSACTION and
// key ID. The remaining columns give the context of the row, such as client, payor and codes, and
// are not tied to that table. The four modifiers are separate numbered columns, so a row can hold
// no more than four. STATUS is 1024 wide and can take a message rather than a short code.
const TSOAFieldDecl Patient360_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"PATIENT360_ID", ftInteger, 0, "", "PATIENT360_ID"},
    {"PATIENT360_EMAIL", ftString, 64},
    {"PATIENT360_PASSWORD", ftString, 32},
    {"MEASURE_NUMBER", ftString, 8},
    {"NPI", ftString, 32},
    {"TIN", ftString, 32},
    {"CLIENT_NAME", ftString, 64},
    {"CLIENT_ID", ftInteger},
    {"BIRTH_DATE", ftDate},
    {"MIN_AGE", ftInteger},
    {"CLIENT_AGE", ftInteger},
    {"SERVICE_DATE", ftDate},
    {"PAYOR", ftString, 128},
    {"ENCOUNTER", ftString, 16},
    {"NUMERATOR", ftString, 16},
    {"STATUS", ftString, 1024},
    {"DIAG_CODE", ftString, 16},
    {"MODIFIER1", ftString, 16},
    {"MODIFIER2", ftString, 16},
    {"MODIFIER3", ftString, 16},
    {"MODIFIER4", ftString, 16},
};

// Used by "NOTES" and "ALLEGIES_NOTE"; the second name must be kept exactly as spelled, since
// functions are identified by these strings. The key column is NOTE_ID, not ID. NOTE is a string
// limited to 1024 characters, unlike the progress note columns, which are memos.
const TSOAFieldDecl NOTES_Fields[] = {
    {"NOTE_ID", ftInteger},
    {"NOTE_TYPE", ftInteger},
    {"NOTE_ORDINAL", ftInteger},
    {"NOTE", ftString, 1024},
    {"NOTE_DATE", ftDate},
    {"USER_NAME", ftString, 32},
};

// The one set in this group that supplies captions, the fourth value of an entry. The date and
// time columns pass 0 as size merely to reach that position; leaving it out would put the caption
// text where the size belongs. ID has no caption.
const TSOAFieldDecl REMINDER_Fields[] = {
    {"ID", ftInteger},
    {"NOTES", ftString, 1024, "Reminder Message"},
    {"TRIGGER_TIME", ftDateTime, 0, "Next Reminder Time"},
    {"RECURRENCE_STRING", ftString, 1024, "Recurrence"},
    {"ENTERED_BY", ftString, 32, "Entered by"},
    {"CREATE_STAMP", ftDateTime, 0, "Time created"},
};

const TSOAFieldDecl WEB_ZARIRUDARIRED_Fields[] = {
    {"XCHARGE_AUTHKEY", ftString, 32},
    {"XCHARGE_WEBID", ftString, 16},
    {"XCHARGE_TERMINALID", ftString, 16},
    {"XCHARGE_EMAIL", ftString, 64},
};

// Repeats the four XCHARGE columns of WEB_ZARIRUDARIRED_Fields with the same types and widths, and
// adds a key, two integer columns and origins. Change the widths in both sets together. LOCATION
// has no origin and serves for display only.
const TSOAFieldDecl WEBPORTAL_ZARIRUDARIREDS_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"XCHARGE_AUTHKEY", ftString, 32, "", "XCHARGE_AUTHKEY"},
    {"XCHARGE_WEBID", ftString, 16, "", "XCHARGE_WEBID"},
    {"XCHARGE_TERMINALID", ftString, 16, "", "XCHARGE_TERMINALID"},
    {"XCHARGE_EMAIL", ftString, 64, "", "XCHARGE_EMAIL"},
    {"XCHARGE_PAYMENTMETHOD", ftInteger, 0, "", "XCHARGE_PAYMENTMETHOD"},
    {"XCHARGE_WEB_USERID", ftInteger, 0, "", "XCHARGE_WEB_USERID"},
    {"LOCATION", ftString, 128},
};

// A subset of WiredClient_Fields with identical types and widths, without any personal details.
// Keep the four columns equal in both sets.
const TSOAFieldDecl WiredClientAccount_Fields[] = {
    {"WC_BUSINESS_NUMBER", ftString, 64},
    {"WC_BRANCH_NUMBER", ftString, 64},
    {"WC_ID", ftInteger},
    {"WC_CONFIRM_IS_REQUIRED", ftString, 1},
};

// Describes stored files but has no column for their content. FILE_TYPE and COMPRESSED tell a
// caller how to treat the content once it has been obtained by other means.
const TSOAFieldDecl STORAGE_EXPORT_Fields[] = {
    {"ID", ftInteger},
    {"FIRST_NAME", ftString, 32},
    {"LAST_NAME", ftString, 32},
    {"FILE_TYPE", ftString, 8},
    {"COMPRESSED", ftString, 1},
};

// Each of the four note parts comes twice, once under its own name and once as a _TEXT column. The
// last pair is irregular: PLAN_NOTE goes with PLAN_TEXT, so the second name cannot be formed by
// adding a suffix to the first. The array has a Lookup_ prefix, but the set is registered as plain
// "PROGRESSNOTE_EXPORT".
const TSOAFieldDecl Lookup_PROGRESSNOTE_EXPORT_Fields[] = {
    {"ID", ftInteger},
    {"SUBJECTIVE", ftMemo},
    {"OBJECTIVE", ftMemo},
    {"ASSESSMENT", ftMemo},
    {"PLAN_NOTE", ftMemo},
    {"SUBJECTIVE_TEXT", ftMemo},
    {"OBJECTIVE_TEXT", ftMemo},
    {"ASSESSMENT_TEXT", ftMemo},
    {"PLAN_TEXT", ftMemo},
};

const TSOAFieldDecl FeeUsageRules_Fields[] = {
    {"USAGE_RULE", ftMemo},
};

const TSOAFieldDecl WAITINGLIST_EMAILSETTINGS_Fields[] = {
    {"WAITINGLIST_FROM_ADDRESS", ftString, 64},
    {"WAITINGLIST_FROM_FULLNAME", ftString, 1024},
    {"WAITINGLIST_EMAIL_SUBJECT", ftString, 1024},
    {"WAITINGLIST_EMAIL_HEADER", ftMemo},
    {"WAITINGLIST_EMAIL_FOOTER", ftMemo},
    {"WAITINGLIST_EMAIL_USECLIENTNAME", ftString, 1},
};

// Gives each column array the name by which the function table refers to it. The link is a string,
// so the compiler does not notice a misspelt or renamed set; change both tables together.
// "Resources" takes a shared column group directly, without a local array. "InvoiceStyleSettings"
// has a third value, a semicolon-separated list of two other sets, whose names must also match
// entries of this table.
const TSOAFieldSetDecl LookupDescriptionsFieldSets[] = {
    {"Description", Description_Fields},
    {"SectionFields", SectionFields_Fields},
    {"DetailPhrase", DetailPhrase_Fields},
    {"Resources", KalmoraColumnGroups::Resource},
    {"ProviderResourceID", ProviderResourceID_Fields},
    {"EraGroup", EraGroup_Fields},
    {"TimeSheetIncidents", TimeSheetIncidents_Fields},
    {"GroupMembers", GroupMembers_Fields},
    {"InvoicesClientList", InvoicesClientList_Fields},
    {"InvoiceStyle", InvoiceStyle_Fields},
    {"FACILITYSETTING_DETAIL", FACILITYSETTING_DETAIL_Fields},
    {"PHYSIOTEC_CONFIG", PHYSIOTEC_CONFIG_Fields},
    {"ReportTitleInfo", ReportTitleInfo_Fields},
    {"GenericReceiptSettings", GenericReceiptSettings_Fields},
    {"InvoiceStyleSettings", InvoiceStyleSettings_Fields, "ReportTitleInfo;GenericReceiptSettings"},
    {"HCFASettings", HCFASettings_Fields},
    {"PhysiotecID", PhysiotecID_Fields},
    {"TaxLocation", TaxLocation_Fields},
    {"ICD9Codes", ICD9Codes_Fields},
    {"LastTransaction", LastTransaction_Fields},
    {"CCIFee", CCIFee_Fields},
    {"IncidentDetails", IncidentDetails_Fields},
    {"TableFields", TableFields_Fields},
    {"TreatmentLocations", TreatmentLocations_Fields},
    {"PQRSFUNC_FEECODES", PQRSFUNC_FEECODES_Fields},
    {"Measures", Measures_Fields},
    {"INCIDENT_PQRS_MEASURES", INCIDENT_PQRS_MEASURES_Fields},
    {"BUNDLE_3288F", BUNDLE_3288F_Fields},
    {"XChargeMappings", XChargeMappings_Fields},
    {"AppointmentLength", AppointmentLength_Fields},
    {"LastRemittanceDirectory", LastRemittanceDirectory_Fields},
    {"DiagnosisRecurrence", DiagnosisRecurrence_Fields},
    {"CodeDescriptionByID", CodeDescriptionByID_Fields},
    {"GroupMemberActiveIncident", GroupMemberActiveIncident_Fields},
    {"ICD10ByICD9", ICD10ByICD9_Fields},
    {"INCIDENT_ICD9TOICD10", INCIDENT_ICD9TOICD10_Fields},
    {"CONTACTKEYINFORMATION", CONTACTKEYINFORMATION_Fields},
    {"ICDDescription", ICDDescription_Fields},
    {"TelusPayors", TelusPayors_Fields},
    {"Regions", Regions_Fields},
    {"IncidentPolicyClaim", IncidentPolicyClaim_Fields},
    {"IncidentGoalStatus", IncidentGoalStatus_Fields},
    {"DiagnosisDelisted", DiagnosisDelisted_Fields},
    {"GetDivisions", GetDivisions_Fields},
    {"PartyIncidents", PartyIncidents_Fields},
    {"WIRED_CLIENT", WIRED_CLIENT_Fields},
    {"WiredClient", WiredClient_Fields},
    {"WEB_SETTINGS", WEB_SETTINGS_Fields},
    {"WEB_COLORS", WEB_COLORS_Fields},
    {"WEB_POLICIES", WEB_POLICIES_Fields},
    {"WEB_PROVIDERTYPES", WEB_PROVIDERTYPES_Fields},
    {"AppointmentReasons", AppointmentReasons_Fields},
    {"Patient360", Patient360_Fields},
    {"NOTES", NOTES_Fields},
    {"REMINDER", REMINDER_Fields},
    {"WEB_ZARIRUDARIRED", WEB_ZARIRUDARIRED_Fields},
    {"WEBPORTAL_ZARIRUDARIREDS", WEBPORTAL_ZARIRUDARIREDS_Fields},
    {"WiredClientAccount", WiredClientAccount_Fields},
    {"STORAGE_EXPORT", STORAGE_EXPORT_Fields},
    {"PROGRESSNOTE_EXPORT", Lookup_PROGRESSNOTE_EXPORT_Fields},
    {"FeeUsageRules", FeeUsageRules_Fields},
    {"WAITINGLIST_EMAILSETTINGS", WAITINGLIST_EMAILSETTINGS_Fields},
};

// Function, field set, tables, key fields, index fields.
const TSOAFunctionDecl LookupDescriptionsFunctions[] = {
    {"AppointmentReason", "Description"},
    {"ClearingHouses", "Description"},
    {"CommentCategory", "Description"},
    {"CountryRegions", "Description"},
    {"Country", "Description"},
    {"Description", "Description"},
    {"DescriptionByID", "Description"},
    {"FeeDetail", "Description"},
    {"FunctionalTests", "Description"},
    {"GroupTypes", "Description"},
    {"IncidentDescriptions", "Description"},
    {"ParagraphCategory", "Description"},
    {"PaymentTypes", "Description"},
    {"PaymentTypesByLedgerAccount", "Description"},
    {"Salutations", "Description"},
    {"StorageTypes", "Description"},
    {"WaitingListTypes", "Description"},
    {"DocumentNames", "Description"},
    {"DocumentSections", "Description"},
    {"SectionTables", "Description"},
    {"PayrollTypes", "Description"},
    {"ProviderTypes", "Description"},
    {"InventoryAdjustmentTypes", "Description"},
    {"TelusColleges", "Description"},
    {"TelusProfessions", "Description"},
    {"SectionFields", "SectionFields"},
    {"DetailPhrase", "DetailPhrase"},
    {"Resources", "Resources"},
    {"ProviderResourceID", "ProviderResourceID"},
    {"NextProgressNote", "ProviderResourceID"},
    {"SearchContactByCategory", "ProviderResourceID"},
    {"SearchContactLogByCategory", "ProviderResourceID"},
    {"SearchRecurringChargeByClient", "ProviderResourceID"},
    {"SearchDoctorByCategory", "ProviderResourceID"},
    {"EraGroup", "EraGroup"},
    {"TimeSheetIncidents", "TimeSheetIncidents"},
    {"RECURRINGCHARGE_INCIDENTS", "TimeSheetIncidents"},
    {"GroupMembers", "GroupMembers"},
    {"InvoicesClientList", "InvoicesClientList"},
    {"InvoiceStyle", "InvoiceStyle"},
    {"FACILITYSETTING_DETAIL", "FACILITYSETTING_DETAIL"},
    {"PHYSIOTEC_CONFIG", "PHYSIOTEC_CONFIG"},
    {"DocReportTitleInfo", "ReportTitleInfo"},
    {"ReportTitleInfo", "ReportTitleInfo"},
    {"PaymentReportTitleInfo", "ReportTitleInfo"},
    {"NoteReportTitleInfo", "ReportTitleInfo"},
    {"GenericReceiptSettings", "GenericReceiptSettings"},
    {"InvoiceStyleSettings", "InvoiceStyleSettings"},
    {"Invoice837IPSettings", "HCFASettings"},
    {"HCFASettings", "HCFASettings"},
    {"PhysiotecID", "PhysiotecID"},
    {"Code", "TaxLocation"},
    {"CodeByID", "TaxLocation"},
    {"TaxLocation", "TaxLocation"},
    {"Locations", "TaxLocation"},
    {"ICD10", "TaxLocation"},
    {"Taxes", "TaxLocation"},
    {"ICD9Codes", "ICD9Codes"},
    {"ICD10Codes", "ICD9Codes"},
    {"LastTransaction", "LastTransaction"},
    {"CCIFee", "CCIFee"},
    {"ModifierCodes", "CCIFee"},
    {"IncidentDetails", "IncidentDetails"},
    {"TableFields", "TableFields"},
    {"TreatmentLocations", "TreatmentLocations"},
    {"DoctorCompanyNames", "TreatmentLocations"},
    {"PQRSFUNC_FEECODES", "PQRSFUNC_FEECODES"},
    {"DISCHARGE_PQRSFUNC_FEECODES", "PQRSFUNC_FEECODES"},
    {"Measures", "Measures"},
    {"INCIDENT_PQRS_MEASURES", "INCIDENT_PQRS_MEASURES"},
    {"BUNDLE_3288F", "BUNDLE_3288F"},
    {"XChargeMappings", "XChargeMappings"},
    {"AppointmentLength", "AppointmentLength"},
    {"LastRemittanceDirectory", "LastRemittanceDirectory"},
    {"DiagnosisRecurrence", "DiagnosisRecurrence"},
    {"CodeDescriptionByID", "CodeDescriptionByID"},
    {"GroupMemberActiveIncident", "GroupMemberActiveIncident"},
    {"ICD10ByICD9", "ICD10ByICD9"},
    {"INCIDENT_ICD9TOICD10", "INCIDENT_ICD9TOICD10"},
    {"CONTACTKEYINFORMATION", "CONTACTKEYINFORMATION"},
    {"ICDDescription", "ICDDescription"},
    {"TelusPayors", "TelusPayors"},
    {"Regions", "Regions"},
    {"IncidentPolicyClaim", "IncidentPolicyClaim"},
    {"IncidentGoalStatus", "IncidentGoalStatus"},
    {"DiagnosisDelisted", "DiagnosisDelisted"},
    {"GetDivisions", "GetDivisions"},
    {"PartyIncidents", "PartyIncidents"},
    {"WIRED_CLIENT", "WIRED_CLIENT", "LOCATION", "ID"},
    {"WiredClient", "WiredClient"},
    {"WEB_SETTINGS", "WEB_SETTINGS", "KALMORA_WEB", "ID"},
    {"WEB_COLORS", "WEB_COLORS", "WEB_COLORS", "ID"},
    {"WEB_POLICIES", "WEB_POLICIES", "WEB_POLICY", "ID"},
    {"WEB_PROVIDERTYPES", "WEB_PROVIDERTYPES", "WEB_PROVIDERTYPE", "ID"},
    {"AppointmentReasons", "AppointmentReasons"},
    {"Patient360", "Patient360", "SERVICE_TRANSACTION", "ID"},
    {"NOTES", "NOTES"},
    {"ALLEGIES_NOTE", "NOTES"},
    {"REMINDER", "REMINDER"},
    {"WEB_ZARIRUDARIRED", "WEB_ZARIRUDARIRED"},
    {"WEBPORTAL_ZARIRUDARIREDS", "WEBPORTAL_ZARIRUDARIREDS", "LOCATION", "ID"},
    {"WiredClientAccount", "WiredClientAccount"},
    {"STORAGE_EXPORT", "STORAGE_EXPORT"},
    {"PROGRESSNOTE_EXPORT", "PROGRESSNOTE_EXPORT"},
    {"FeeUsageRules", "FeeUsageRules"},
    {"WAITINGLIST_EMAILSETTINGS", "WAITINGLIST_EMAILSETTINGS"},
};

} // namespace

// The only name here visible to other source files; the tables sit in an unnamed namespace, so
// equal array names elsewhere do not clash. AService is used without a null test, so the caller
// must pass an existing service object.
void DeclareLookupDescriptions(TSOACustomService *AService)
{
    // Both tables go in one call because functions refer to field sets by name. For example,
    // "NextProgressNote" names "ProviderResourceID", which leads to ProviderResourceID_Fields and
    // so to a single integer ID. Seven functions also name a table and the key ID, and these are
    // exactly the ones whose field sets contain origins; a new function bound to a table should
    // follow the same pattern. The tables have static lifetime, so references to them stay valid
    // after this function returns.
    AService->Declare(LookupDescriptionsFieldSets, LookupDescriptionsFunctions);
}
