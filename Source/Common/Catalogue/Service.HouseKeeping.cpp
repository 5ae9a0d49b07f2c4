// Result sets of "SERVICE_HOUSEKEEPING": set-up tables and code lists, their searches and the recycle bin.
#include "Service.HouseKeeping.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace {

// Describes the result sets of one service as constant tables: a field array for each shape, a
// list that gives each array a set name, and a list that binds remote function names to those sets
// together with table and key column. The service's constructor hands both lists to Declare, which
// builds the run-time field sets and bindings that datasets are later prepared from. Functions
// refer to sets by name text, so a renamed set must be renamed in both lists. Several functions
// can share one shape, so a change to an array reaches each function bound to its set.
const TSOAFieldDecl PAYMENT_METHOD_Fields[] = {
    {"CODE", ftString, 16},
    {"DESCRIPTION", ftString, 128},
    {"STYLE", ftString, 1},
    {"LEDGERACCOUNT_ID", ftInteger},
};

// The common ID, code and description shape, bound to ten functions and not just to BODYPART.
// COLLECTION_STATUS, INJURY and PROVIDER_TYPE, for example, use it with their own table names and
// key ID. A column added here is therefore declared for all ten. The function FEE_PACKAGE also
// uses it but names no table or key.
const TSOAFieldDecl BODYPART_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CODE", ftString, 16, "Code", "CODE"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
};

// Both fee codes and the modifier are held as text of up to 16 characters, not as IDs, which
// matches the size of CODE in the fee and modifier shapes. Widening a code there means widening it
// here too.
const TSOAFieldDecl CCI_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CCI_OPTION", ftString, 1, "", "CCI_OPTION"},
    {"FEE_CODE1", ftString, 16, "", "FEE_CODE1"},
    {"FEE_CODE2", ftString, 16, "", "FEE_CODE2"},
    {"MODIFIER", ftString, 16, "", "MODIFIER"},
    {"COUNTRY_ID", ftInteger, 0, "", "COUNTRY_ID"},
};

// Shared by seven functions whose rows have a description but no code, among them NETWORK,
// SALUTATION, RACE and ZONE. A list that needs a code belongs on the BODYPART set instead. The
// function name and table name may differ: INCIDENT_DESCRIPTION reads from INCIDENT_DESCRIPTIONS.
const TSOAFieldDecl COMMENT_CATEGORY_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
};

// The BODYPART columns plus a date, which is why DISTRICT has a set of its own: adding the date to
// the shared shape would declare it for tables such as INJURY as well.
const TSOAFieldDecl DISTRICT_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CODE", ftString, 16, "Code", "CODE"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"LAST_SCHEDULE_DATE", ftDate, 0, "Last Schedule Date", "LAST_SCHEDULE_DATE"},
};

// DESCRIPTION is 2048 long here against 128 in the shared code lists, so GOAL cannot use the
// BODYPART shape without its longer texts exceeding the declared size.
const TSOAFieldDecl GOAL_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CODE", ftString, 16, "Code", "CODE"},
    {"DESCRIPTION", ftString, 2048, "Description", "DESCRIPTION"},
    {"PROVIDERTYPE_ID", ftInteger, 0, "Provider Type", "PROVIDERTYPE_ID"},
};

const TSOAFieldDecl GROUP_TYPE_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"DETAIL_PHRASE", ftString, 32, "Detail Phrase", "DETAIL_PHRASE"},
};

// PAYROLL_HOURS is an integer, so a holiday counts in whole hours: 7 or 8 fits, 7.5 does not.
const TSOAFieldDecl HOLIDAYS_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"HOLIDAY_DATE", ftDate, 0, "Date", "HOLIDAY_DATE"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"PAYROLL_HOURS", ftInteger, 0, "# of Hours", "PAYROLL_HOURS"},
};

// ORDINAL has an origin but no caption, so a screen that takes its labels from the declaration
// finds none for it, unlike CODE and DESCRIPTION.
const TSOAFieldDecl SATISFACTION_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CODE", ftString, 16, "Code", "CODE"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"ORDINAL", ftInteger, 0, "", "ORDINAL"},
};

// The SATISFACTION shape without CODE. It stays separate so that a dataset for TASK is not given a
// field that its table is not declared to have.
const TSOAFieldDecl TASK_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"ORDINAL", ftInteger, 0, "", "ORDINAL"},
};

// No field here has an origin and the function names no table or key, so this shape describes
// computed rows rather than the columns of one table. DELETED_BY is text of up to 32 characters,
// while the field of the same name in DAILY_ACTIVITIES is an integer; the two cannot be exchanged
// or compared directly.
const TSOAFieldDecl RecycleBin_Fields[] = {
    {"ID", ftInteger},
    {"KIND_INDEX", ftInteger, 0, "Kind"},
    {"DESCRIPTION", ftString, 1024, "Description"},
    {"BASKET", ftString, 64},
    {"DELETED_ON", ftDateTime, 0, "Deleted On"},
    {"DELETED_BY", ftString, 32, "Deleted By"},
};

// CODE_TYPE is the one mark here with two characters; LOCATION, OCCURRENCE and DELISTED hold one
// each. COUNTRY_ID is part of the row, so CODE alone should not be assumed to identify a
// diagnosis.
const TSOAFieldDecl DIAGNOSIS_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CODE", ftString, 16, "Code", "CODE"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"COUNTRY_ID", ftInteger, 0, "", "COUNTRY_ID"},
    {"CODE_TYPE", ftString, 2, "Code Type", "CODE_TYPE"},
    {"LOCATION", ftString, 1, "Location", "LOCATION"},
    {"OCCURRENCE", ftString, 1, "Occurrence", "OCCURRENCE"},
    {"DELISTED", ftString, 1, "Delisted", "DELISTED"},
};

// The set and its function share this spelling, while the table they are bound to is
// DIAGNOSIS_RECURRENCE. Functions are looked up by their text, so correcting the spelling in one
// place only would break the link between function and set, or between caller and function. The
// row carries its own deletion mark, time and user ID, so a result may have to be filtered on
// DELETED.
const TSOAFieldDecl DAIGNOSIS_RECURRENCE_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"DIAGNOSIS_CODE", ftString, 16, "Code", "DIAGNOSIS_CODE"},
    {"LETTER_7TH", ftString, 1, "7th Digit", "LETTER_7TH"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"DELETED", ftString, 1, "", "DELETED"},
    {"DELETE_STAMP", ftDateTime, 0, "", "DELETE_STAMP"},
    {"DELETED_BY", ftInteger, 0, "", "DELETED_BY"},
};

// BILLING_LOCATION is text declared without an origin, next to the stored BILLINGLOCATION_ID. The
// ID is the value tied to a column of DIVISION; the text is an additional result field.
const TSOAFieldDecl DIVISION_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CODE", ftString, 16, "Code", "CODE"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"BILLINGLOCATION_ID", ftInteger, 0, "Billing Location", "BILLINGLOCATION_ID"},
    {"LEDGERACCOUNT_ID", ftInteger, 0, "Ledger Account", "LEDGERACCOUNT_ID"},
    {"FEE_ID", ftInteger, 0, "Usual Fee Code", "FEE_ID"},
    {"BILLING_LOCATION", ftString, 128},
};

// The list form of a fee. It shares table FEE and key ID with FEE_DETAIL but differs in types: the
// rate is text in RATE_STRING and LOCATION is a text of up to 128 characters, where FEE_DETAIL has
// the currency RATE and the integer LOCATION_ID. Code written for one shape will not find those
// fields in the other.
const TSOAFieldDecl FEE_Fields[] = {
    {"ID", ftInteger},
    {"CODE", ftString, 16, "Code"},
    {"DESCRIPTION", ftString, 128, "Description"},
    {"LEDGERACCOUNT_ID", ftInteger},
    {"RATE_STRING", ftString, 128, "Rate String"},
    {"PAYORRATE", ftString, 1, "Payor Rate"},
    {"CATEGORY", ftString, 1, "Category"},
    {"LOCATION", ftString, 128, "Used by Location"},
};

// Stock figures are kept for a fee at a location, so the same FEE_ID can occur in several rows.
// LOCATION is text without an origin; LOCATION_ID is the stored reference.
const TSOAFieldDecl FEE_INVENTORY_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"FEE_ID", ftInteger, 0, "", "FEE_ID"},
    {"LOCATION_ID", ftInteger, 0, "", "LOCATION_ID"},
    {"QTY_ONHAND", ftInteger, 0, "", "QTY_ONHAND"},
    {"QTY_MINIMUM", ftInteger, 0, "", "QTY_MINIMUM"},
    {"QTY_REORDER", ftInteger, 0, "", "QTY_REORDER"},
    {"LOCATION", ftString, 128},
};

// Bound to table FEE_PACKAGE, whereas the function called FEE_PACKAGE returns the BODYPART shape
// and names no table. Check the binding, not the name, before changing either. UNITS is currency
// and can hold a fraction such as 1.5, while DURATION, VISITS and QUANTITY are integers. Modifiers
// are stored as codes here, not as the IDs that PAYOR_RATE uses.
const TSOAFieldDecl PACKATE_ITEMS_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"PACKAGE_ID", ftInteger, 0, "", "PACKAGE_ID"},
    {"FEE_ID", ftInteger, 0, "", "FEE_ID"},
    {"RATE", ftCurrency, 0, "", "RATE"},
    {"DURATION", ftInteger, 0, "", "DURATION"},
    {"VISITS", ftInteger, 0, "", "VISITS"},
    {"QUANTITY", ftInteger, 0, "", "QUANTITY"},
    {"UNITS", ftCurrency, 0, "", "UNITS"},
    {"UNIT_DURATION", ftInteger, 0, "", "UNIT_DURATION"},
    {"MODIFIER_CODE1", ftString, 16, "", "MODIFIER_CODE1"},
    {"MODIFIER_CODE2", ftString, 16, "", "MODIFIER_CODE2"},
    {"MODIFIER_CODE3", ftString, 16, "", "MODIFIER_CODE3"},
    {"MODIFIER_CODE4", ftString, 16, "", "MODIFIER_CODE4"},
    {"ORDINAL", ftInteger, 0, "", "ORDINAL"},
};

// The full record behind one fee, used where FEE gives the short list. CATEGORY and COLOR at the
// end have no origin; the FEE_TYPE set declares fields of the same names and types with origins,
// so an edit to them belongs there and not on this row. The yes/no style options are one-character
// strings, not booleans, and have to be compared as text.
const TSOAFieldDecl FEE_DETAIL_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CODE", ftString, 16, "Code", "CODE"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"CAN_MODIFY_DESCRIPTION", ftString, 1, "Can change description?", "CAN_MODIFY_DESCRIPTION"},
    {"LEDGERACCOUNT_ID", ftInteger, 0, "Ledger Account", "LEDGERACCOUNT_ID"},
    {"FEE_TYPEID", ftInteger, 0, "Fee Type", "FEE_TYPEID"},
    {"RATE", ftCurrency, 0, "Rate", "RATE"},
    {"DURATION", ftInteger, 0, "Default Duration", "DURATION"},
    {"VISITS", ftInteger, 0, "Default Visits", "VISITS"},
    {"QUANTITY", ftInteger, 0, "Default Quantity", "QUANTITY"},
    {"UNITS", ftCurrency, 0, "Default Units", "UNITS"},
    {"UNIT_DURATION", ftInteger, 0, "Time per Unit", "UNIT_DURATION"},
    {"EXTENSIONTYPE_ID", ftInteger, 0, "", "EXTENSIONTYPE_ID"},
    {"EXTEND_DURATION", ftInteger, 0, "", "EXTEND_DURATION"},
    {"EXTEND_VISITS", ftInteger, 0, "", "EXTEND_VISITS"},
    {"EXTEND_QUANTITY", ftInteger, 0, "", "EXTEND_QUANTITY"},
    {"EXTEND_UNIT", ftInteger, 0, "", "EXTEND_UNIT"},
    {"CHARGEABLE_TO_CLIENT", ftString, 1, "Fee chargeable to client only", "CHARGEABLE_TO_CLIENT"},
    {"USAGE_RULE", ftMemo, 0, "", "USAGE_RULE"},
    {"COUNTRY_ID", ftInteger, 0, "", "COUNTRY_ID"},
    {"IS_PRODUCT", ftString, 1, "Product?", "IS_PRODUCT"},
    {"IS_ADMIN", ftString, 1, "Admin?", "IS_ADMIN"},
    {"MILEAGE_CODE", ftString, 1, "Mileage?", "MILEAGE_CODE"},
    {"SUPPLIER_ID", ftInteger, 0, "Supplier", "SUPPLIER_ID"},
    {"COST_PRICE", ftCurrency, 0, "Cost Price", "COST_PRICE"},
    {"PROGRESSNOTE_REQUIRED", ftString, 1, "Progress note required", "PROGRESSNOTE_REQUIRED"},
    {"TIMESHEET_TYPE", ftString, 1, "Timesheet Type", "TIMESHEET_TYPE"},
    {"CLIENT_REQUIRED_ON_TIMESHEET", ftString, 1, "Client is required on timesheet", "CLIENT_REQUIRED_ON_TIMESHEET"},
    {"IS_PACKAGE", ftString, 1, "", "IS_PACKAGE"},
    {"SPLITINFO_REQUIRED", ftString, 1, "Split info required", "SPLITINFO_REQUIRED"},
    {"LOCATION_ID", ftInteger, 0, "Used by Location", "LOCATION_ID"},
    {"DO_NOT_SHOW_ON_SCHEDULE_REPORT", ftString, 1, "Do not show on Scheduling Report", "DO_NOT_SHOW_ON_SCHEDULE_REPORT"},
    {"TIMED_FEECODE", ftString, 1, "Timed Fee Code", "TIMED_FEECODE"},
    {"PRODUCTIVITY_DURATION", ftCurrency, 0, "Productivity duration", "PRODUCTIVITY_DURATION"},
    {"DONOT_SHOWDURATION", ftString, 1, "Do not show duration on invoices", "DONOT_SHOWDURATION"},
    {"DONOT_SHOWDATE", ftString, 1, "Do not show date on invoices", "DONOT_SHOWDATE"},
    {"IS_PQRS", ftString, 1, "MIPS Code", "IS_PQRS"},
    {"IS_FUNCTIONAL", ftString, 1, "Functional Code", "IS_FUNCTIONAL"},
    {"NOT_SHOW_ON_FLATRATE_INVOICES", ftString, 1, "Don't show on Flat Rate invoices", "NOT_SHOW_ON_FLATRATE_INVOICES"},
    {"EXCLUDE_FROM_PAYROLL", ftString, 1, "Exclude from Payroll report", "EXCLUDE_FROM_PAYROLL"},
    {"WEB_SHORT_DESCRIPTION", ftString, 256, "Client Service Description", "WEB_SHORT_DESCRIPTION"},
    {"WEB_LONG_DESCRIPTION", ftString, 1024, "Client Service Information", "WEB_LONG_DESCRIPTION"},
    {"POST_TREATMENT_DURATION", ftInteger, 0, "Post treatment duration", "POST_TREATMENT_DURATION"},
    {"POST_TREATMENT_DESCRIPTION", ftString, 128, "Post treatment description", "POST_TREATMENT_DESCRIPTION"},
    {"DO_NOT_ROUND_TS_POSTING", ftString, 1, "", "DO_NOT_ROUND_TS_POSTING"},
    {"TIMESHEET_COMMENT_REQUIRED", ftString, 1, "", "TIMESHEET_COMMENT_REQUIRED"},
    {"PRODUCTIVITY_TYPE", ftString, 1, "Productivity type", "PRODUCTIVITY_TYPE"},
    {"NOT_ALLOWED_ON_TIMESHEET_ENTRY", ftString, 1, "", "NOT_ALLOWED_ON_TIMESHEET_ENTRY"},
    {"WEB_OPTIONS", ftString, 1, "", "WEB_OPTIONS"},
    {"TELETHERAPY", ftString, 1, "", "TELETHERAPY"},
    {"WEB_START_INTERVAL", ftInteger, 0, "", "WEB_START_INTERVAL"},
    {"PAYROLLTYPE_ID", ftInteger, 0, "", "PAYROLLTYPE_ID"},
    {"IEP_REQUIRED", ftString, 1, "", "IEP_REQUIRED"},
    {"IEP_FORM_REQUIRED", ftString, 1, "", "IEP_FORM_REQUIRED"},
    {"CATEGORY", ftString, 1},
    {"COLOR", ftInteger},
};

// A link row between a fee and a provider type. The key is the row's own ID and the declaration
// does not state that a pair is unique, so code that adds links must not count on this table
// definition to refuse a duplicate.
const TSOAFieldDecl FEE_PROVIDERTYPE_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"FEE_ID", ftInteger, 0, "", "FEE_ID"},
    {"PROVIDERTYPE_ID", ftInteger, 0, "", "PROVIDERTYPE_ID"},
};

// Ties a tax to a fee at a location, so one fee can carry different taxes in different places.
// Looking up by FEE_ID alone can give several rows.
const TSOAFieldDecl FEE_TAX_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"FEE_ID", ftInteger, 0, "", "FEE_ID"},
    {"LOCATION_ID", ftInteger, 0, "", "LOCATION_ID"},
    {"TAX_ID", ftInteger, 0, "", "TAX_ID"},
};

// Serves two functions: FEE_TYPE, with its table and key, and FEETYPE_DETAIL, which names neither.
// A query prepared for FEETYPE_DETAIL gets the same fields but no table name or key field from the
// binding.
const TSOAFieldDecl FEE_TYPE_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"STYLE", ftInteger, 0, "", "STYLE"},
    {"COLOR", ftInteger, 0, "", "COLOR"},
    {"CATEGORY", ftString, 1, "Category", "CATEGORY"},
    {"SHOW_CHARGE_ICON", ftString, 1, "Show Charge Icon", "SHOW_CHARGE_ICON"},
};

// DELETABLE and EDITABLE are result fields without an origin, unlike the other marks in the row.
// They tell the caller about the account and are not declared as columns to store.
const TSOAFieldDecl LEDGERACCOUNT_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CODE", ftString, 16, "Code", "CODE"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"REVENUE_ACCOUNT", ftString, 1, "Revenue Account", "REVENUE_ACCOUNT"},
    {"USE_SUFFIX", ftString, 1, "Use Suffix", "USE_SUFFIX"},
    {"DELETABLE", ftString, 1},
    {"EDITABLE", ftString, 1},
};

// ID is the one origin in these tables that is qualified by its table, which keeps it distinct
// from an ID of another table in the same query. DEFAULT_TO_IMPORT has a bare origin and the
// remaining fields have none. The fee code fields are 32 long, twice the 16 of CODE in the FEE
// shape, so a value from here need not fit there.
const TSOAFieldDecl MEASURE_Fields[] = {
    {"ID", ftInteger, 0, "", "MEASURE.ID"},
    {"DEFAULT_TO_IMPORT", ftString, 1, "", "DEFAULT_TO_IMPORT"},
    {"DESCRIPTION", ftString, 128, "Name"},
    {"PQRS_FUNC", ftString, 1, "MIPS/FUNC"},
    {"MODIFIER_REQUIRED", ftString, 1},
    {"INIT_FEECODE_1", ftString, 32},
    {"INIT_FEECODE_2", ftString, 32},
    {"PQRS_REEVAL_FEECODE", ftString, 32},
    {"EVERY_10_VISITS_FEECODE_1", ftString, 32},
    {"EVERY_10_VISITS_FEECODE_2", ftString, 32},
    {"DISCHARGE_FEECODE_1", ftString, 32},
    {"DISCHARGE_FEECODE_2", ftString, 32},
    {"EVERY_VISIT_FEECODE", ftString, 32},
    {"NO_LONGER_USED", ftString, 1},
    {"HIGH_PRIORITY", ftString, 1},
};

// The CODE size of 16 is repeated by the MODIFIER_CODE fields elsewhere, so a longer code has to
// be allowed for in those shapes as well.
const TSOAFieldDecl MODIFIER_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CODE", ftString, 16, "Code", "CODE"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"BRING_FORWARD", ftString, 1, "Bring Forward", "BRING_FORWARD"},
    {"PQRS_FUNC", ftString, 1, "MIPS/FUNC", "PQRS_FUNC"},
    {"ALLOW_FOR_FUNC", ftString, 1, "Allow for Func", "ALLOW_FOR_FUNC"},
};

// Not the PAYMENT_METHOD set: the names differ by one underscore, and lower-casing keeps them
// apart. This one has the key, table and country, the other is a four-field result without table
// or ID. LEDGERACCOUNT_ID and LEDGER_ACCOUNT both have the caption "Ledger Account", so code must
// pick the field by name. The first is the stored integer, the second a text without an origin.
const TSOAFieldDecl PAYMENTMETHOD_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CODE", ftString, 16, "Code", "CODE"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"STYLE", ftString, 1, "Style", "STYLE"},
    {"LEDGERACCOUNT_ID", ftInteger, 0, "Ledger Account", "LEDGERACCOUNT_ID"},
    {"COUNTRY_ID", ftInteger, 0, "", "COUNTRY_ID"},
    {"XC", ftString, 32, "", "XC"},
    {"LEDGER_ACCOUNT", ftString, 128, "Ledger Account"},
    {"PAYMENT_STYLE", ftString, 64},
};

const TSOAFieldDecl TAX_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CODE", ftString, 16, "Code", "CODE"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"DEFAULT_RATE", ftCurrency, 0, "Rate", "DEFAULT_RATE"},
};

// What a payor sets for a fee, in a row joined to both by FEE_ID and PAYOR_ID. The rate, quantity
// and EXTEND fields have the names and types of those in FEE_DETAIL, which lets code treat the two
// alike; keep them in step when one changes. The four modifiers are integer IDs that share one
// caption, so the caption cannot tell them apart.
const TSOAFieldDecl PAYOR_RATE_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"FEE_ID", ftInteger, 0, "", "FEE_ID"},
    {"PAYOR_ID", ftInteger, 0, "", "PAYOR_ID"},
    {"RATE", ftCurrency, 0, "Rate", "RATE"},
    {"DURATION", ftInteger, 0, "Default Duration", "DURATION"},
    {"QUANTITY", ftInteger, 0, "Default Quantity", "QUANTITY"},
    {"VISITS", ftInteger, 0, "Default Visits", "VISITS"},
    {"UNIT_DURATION", ftInteger, 0, "Time per Unit", "UNIT_DURATION"},
    {"UNITS", ftCurrency, 0, "Default Units", "UNITS"},
    {"EXTENSIONTYPE_ID", ftInteger, 0, "", "EXTENSIONTYPE_ID"},
    {"EXTEND_DURATION", ftInteger, 0, "", "EXTEND_DURATION"},
    {"EXTEND_VISITS", ftInteger, 0, "", "EXTEND_VISITS"},
    {"EXTEND_QUANTITY", ftInteger, 0, "", "EXTEND_QUANTITY"},
    {"EXTEND_UNIT", ftInteger, 0, "", "EXTEND_UNIT"},
    {"SHOW_FEECODE", ftString, 16, "Show Fee Code", "SHOW_FEECODE"},
    {"DISCOUNT_AS_WRITEDOWN", ftString, 1, "Show discount as a write down?", "DISCOUNT_AS_WRITEDOWN"},
    {"MODIFIER_ID1", ftInteger, 0, "Default Modifiers", "MODIFIER_ID1"},
    {"MODIFIER_ID2", ftInteger, 0, "Default Modifiers", "MODIFIER_ID2"},
    {"MODIFIER_ID3", ftInteger, 0, "Default Modifiers", "MODIFIER_ID3"},
    {"MODIFIER_ID4", ftInteger, 0, "Default Modifiers", "MODIFIER_ID4"},
    {"PREDICTIVE_USE_ONLY", ftString, 1, "For predictive use only", "PREDICTIVE_USE_ONLY"},
    {"FEE_ALLOWED", ftString, 1, "Fee is allowed", "FEE_ALLOWED"},
    {"RATE_PER_SUBSEQUENT_UNIT", ftCurrency, 0, "", "RATE_PER_SUBSEQUENT_UNIT"},
    {"DONOT_SHOWDATE", ftString, 1, "Do not show date on invoices", "DONOT_SHOWDATE"},
    {"DONOT_SHOWDURATION", ftString, 1, "Do not show duration on invoices", "DONOT_SHOWDURATION"},
    {"INCLUDE_DESCRIPTION", ftString, 1, "Include description on HCFA/eHCFA/EDI837", "INCLUDE_DESCRIPTION"},
    {"ORDERINGPROVIDER_REQUIRED", ftString, 1, "Ordering Provider Required", "ORDERINGPROVIDER_REQUIRED"},
    {"TIMED_FEECODE", ftString, 1, "Timed Fee Code", "TIMED_FEECODE"},
};

// One integer ID is the whole answer of twelve search and duplicate-check functions, from
// SearchFeeByCode to CheckDuplicatedClients. The shape does not say which table the ID belongs to;
// that depends on the function called. No tables or keys are bound, so the result is for reading
// and not for editing.
const TSOAFieldDecl SearchBodyPartByCode_Fields[] = {
    {"ID", ftInteger},
};

// The reply of five functions that do work rather than list rows, among them ChangeTaskOrder,
// UpdateFeeTax and ImportMeasures. What a value of RESULT means is up to the function, so a caller
// should not carry the reading of one over to another.
const TSOAFieldDecl ArchiveResources_Fields[] = {
    {"RESULT", ftInteger},
};

// CITY is 128 long here but 32 in TREATMENT_LOCATION, so copying a city from this result to that
// shape can exceed the declared length.
const TSOAFieldDecl EDI835_PAYOR_Fields[] = {
    {"ID", ftInteger},
    {"PAYOR_NAME", ftString, 128, "Name"},
    {"STREET", ftString, 128, "Street"},
    {"CITY", ftString, 128, "City"},
};

// Maps a claim code together with a reason code to a payment method. Both codes are part of the
// row, so the same CLAIM_CODE can occur with different reasons. The table name is the plural
// EDI835_CLAIMCODES, unlike the set and the function.
const TSOAFieldDecl EDI835_CLAIMCODE_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"CLAIM_CODE", ftString, 16, "Claim Code", "CLAIM_CODE"},
    {"REASON_CODE", ftString, 16, "Reason Code", "REASON_CODE"},
    {"PAYMENTMETHOD_ID", ftInteger, 0, "Payment Type", "PAYMENTMETHOD_ID"},
};

const TSOAFieldDecl PAYOR_ERAGROUP_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"ERA_ID", ftInteger, 0, "", "ERA_ID"},
};

// A read-only style address list: no origins, and a binding without table or key. COUNTRY is the
// text to show and COUNTRY_ID the number to compare; DISTRICT is shown under the caption "Area".
const TSOAFieldDecl TREATMENT_LOCATION_Fields[] = {
    {"ID", ftInteger},
    {"COMPANY_NAME", ftString, 128, "Name"},
    {"STREET", ftString, 128, "Street"},
    {"CITY", ftString, 32, "City"},
    {"REGION", ftString, 64, "Region"},
    {"COUNTRY", ftString, 32, "Country"},
    {"POSTAL_CODE", ftString, 16, "Postal Code"},
    {"WORK_PHONE", ftString, 32, "Work Phone"},
    {"FAX", ftString, 32, "Fax"},
    {"COUNTRY_ID", ftInteger},
    {"DISTRICT", ftString, 128, "Area"},
};

// Apart from ID, each field is a one-character mark about the field it is named after, not that
// field's value. BIRTH_DATE and INJURY_DATE are therefore strings of length 1, not dates, and
// DIVISION is such a mark too, not a reference to a division. Reading them as dates or IDs would
// fail. A new entry should follow the same type and size.
const TSOAFieldDecl DIVISION_REQUIREDFIELDS_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"FIRST_NAME", ftString, 1, "", "FIRST_NAME"},
    {"LAST_NAME", ftString, 1, "", "LAST_NAME"},
    {"HOME_PHONE", ftString, 1, "", "HOME_PHONE"},
    {"STREET", ftString, 1, "", "STREET"},
    {"CITY", ftString, 1, "", "CITY"},
    {"REGION", ftString, 1, "", "REGION"},
    {"POSTAL_CODE", ftString, 1, "", "POSTAL_CODE"},
    {"FAMILY_DOCTOR", ftString, 1, "", "FAMILY_DOCTOR"},
    {"EMERGENCY_CONTACT", ftString, 1, "", "EMERGENCY_CONTACT"},
    {"EMAIL", ftString, 1, "", "EMAIL"},
    {"GENDER", ftString, 1, "", "GENDER"},
    {"BIRTH_DATE", ftString, 1, "", "BIRTH_DATE"},
    {"HEALTH_NUMBER", ftString, 1, "", "HEALTH_NUMBER"},
    {"EMPLOYER", ftString, 1, "", "EMPLOYER"},
    {"INCIDENT_DESCRIPTION", ftString, 1, "", "INCIDENT_DESCRIPTION"},
    {"PRIMARY_PROVIDER", ftString, 1, "", "PRIMARY_PROVIDER"},
    {"INCIDENT_DOCTOR", ftString, 1, "", "INCIDENT_DOCTOR"},
    {"REFERRAL_SOURCE", ftString, 1, "", "REFERRAL_SOURCE"},
    {"REFERRAL_DATE", ftString, 1, "", "REFERRAL_DATE"},
    {"DIVISION", ftString, 1, "", "DIVISION"},
    {"CAUSE_OF_INJURY", ftString, 1, "", "CAUSE_OF_INJURY"},
    {"INJURY_DATE", ftString, 1, "", "INJURY_DATE"},
    {"INJURY_DIAGNOSIS", ftString, 1, "", "INJURY_DIAGNOSIS"},
    {"PAYOR_NAME", ftString, 1, "", "PAYOR_NAME"},
    {"POLICY_NUMBER", ftString, 1, "", "POLICY_NUMBER"},
    {"ID_NUMBER", ftString, 1, "", "ID_NUMBER"},
    {"CLAIM_NUMBER", ftString, 1, "", "CLAIM_NUMBER"},
    {"ADJUSTER", ftString, 1, "", "ADJUSTER"},
    {"INCIDENT_NUMBER", ftString, 1, "", "INCIDENT_NUMBER"},
    {"ASSESSMENT_DATE", ftString, 1, "", "ASSESSMENT_DATE"},
    {"FILE_NUMBER", ftString, 1, "", "FILE_NUMBER"},
    {"CLIENT_GUARDIAN", ftString, 1, "", "CLIENT_GUARDIAN"},
    {"NEXT_EVAL_DUE_DATE", ftString, 1, "", "NEXT_EVAL_DUE_DATE"},
};

// Rows carry DELETED, DELETE_STAMP and DELETED_BY, the same three fields with the same types as
// DAIGNOSIS_RECURRENCE. A row marked deleted can thus still exist in the table, and DELETED_BY is
// an integer rather than a name.
const TSOAFieldDecl DAILY_ACTIVITIES_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"PROVIDERTYPE_ID", ftInteger, 0, "", "PROVIDERTYPE_ID"},
    {"DESCRIPTION", ftString, 1024, "", "DESCRIPTION"},
    {"DELETED", ftString, 1, "", "DELETED"},
    {"DELETE_STAMP", ftDateTime, 0, "", "DELETE_STAMP"},
    {"DELETED_BY", ftInteger, 0, "", "DELETED_BY"},
};

// Returns group numbers only, with no table or key bound; a caller needs another function to learn
// more about a group.
const TSOAFieldDecl DEFAULT_MEASURES_Fields[] = {
    {"GROUP_ID", ftInteger},
};

// Pairs an older code with a newer one. The row has its own ID as key, so one ICD9 code can be
// paired with several ICD10 codes and a lookup should allow for more than one match. The two
// descriptions have no origin and are not declared as stored with the pair.
const TSOAFieldDecl ICD9_ICD10_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"ICD9", ftString, 16, "", "ICD9"},
    {"ICD10", ftString, 16, "", "ICD10"},
    {"DESCRIPTION9", ftString, 128},
    {"DESCRIPTION10", ftString, 128},
};

// Two texts of different length, 256 and 1024; a description copied into the short field has to be
// cut first.
const TSOAFieldDecl APPOINTMENT_REASON_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"SHORT_DESCRIPTION", ftString, 256, "Short Description", "SHORT_DESCRIPTION"},
    {"DESCRIPTION", ftString, 1024, "Description", "DESCRIPTION"},
};

// Gives each array the name that the function list refers to. The order is kept: sets are
// registered as listed, each with its functions, and the function list below follows the same
// grouping. Names are looked up in lower case, so two that differ only in case would collide. No
// row names an inherited set, so each shape is complete in its own array. To add a shape, add the
// array, a row here and at least one function row.
const TSOAFieldSetDecl HouseKeepingFieldSets[] = {
    {"PAYMENT_METHOD", PAYMENT_METHOD_Fields},
    {"BODYPART", BODYPART_Fields},
    {"CCI", CCI_Fields},
    {"COMMENT_CATEGORY", COMMENT_CATEGORY_Fields},
    {"DISTRICT", DISTRICT_Fields},
    {"GOAL", GOAL_Fields},
    {"GROUP_TYPE", GROUP_TYPE_Fields},
    {"HOLIDAYS", HOLIDAYS_Fields},
    {"SATISFACTION", SATISFACTION_Fields},
    {"TASK", TASK_Fields},
    {"RecycleBin", RecycleBin_Fields},
    {"DIAGNOSIS", DIAGNOSIS_Fields},
    {"DAIGNOSIS_RECURRENCE", DAIGNOSIS_RECURRENCE_Fields},
    {"DIVISION", DIVISION_Fields},
    {"FEE", FEE_Fields},
    {"FEE_INVENTORY", FEE_INVENTORY_Fields},
    {"PACKATE_ITEMS", PACKATE_ITEMS_Fields},
    {"FEE_DETAIL", FEE_DETAIL_Fields},
    {"FEE_PROVIDERTYPE", FEE_PROVIDERTYPE_Fields},
    {"FEE_TAX", FEE_TAX_Fields},
    {"FEE_TYPE", FEE_TYPE_Fields},
    {"LEDGERACCOUNT", LEDGERACCOUNT_Fields},
    {"MEASURE", MEASURE_Fields},
    {"MODIFIER", MODIFIER_Fields},
    {"PAYMENTMETHOD", PAYMENTMETHOD_Fields},
    {"TAX", TAX_Fields},
    {"PAYOR_RATE", PAYOR_RATE_Fields},
    {"SearchBodyPartByCode", SearchBodyPartByCode_Fields},
    {"ArchiveResources", ArchiveResources_Fields},
    {"EDI835_PAYOR", EDI835_PAYOR_Fields},
    {"EDI835_CLAIMCODE", EDI835_CLAIMCODE_Fields},
    {"PAYOR_ERAGROUP", PAYOR_ERAGROUP_Fields},
    {"TREATMENT_LOCATION", TREATMENT_LOCATION_Fields},
    {"DIVISION_REQUIREDFIELDS", DIVISION_REQUIREDFIELDS_Fields},
    {"DAILY_ACTIVITIES", DAILY_ACTIVITIES_Fields},
    {"DEFAULT_MEASURES", DEFAULT_MEASURES_Fields},
    {"ICD9_ICD10", ICD9_ICD10_Fields},
    {"APPOINTMENT_REASON", APPOINTMENT_REASON_Fields},
};

// Function, field set, tables, key fields, index fields.
const TSOAFunctionDecl HouseKeepingFunctions[] = {
    {"PAYMENT_METHOD", "PAYMENT_METHOD"},
    {"BODYPART", "BODYPART", "BODYPART", "ID"},
    {"COLLECTION_STATUS", "BODYPART", "COLLECTION_STATUS", "ID"},
    {"CONTACT_CATEGORY", "BODYPART", "CONTACT_CATEGORY", "ID"},
    {"FUNCTIONALITY_LEVEL", "BODYPART", "FUNCTIONALITY_LEVEL", "ID"},
    {"DISCHARGE_CATEGORY", "BODYPART", "DISCHARGE_CATEGORY", "ID"},
    {"INJURY", "BODYPART", "INJURY", "ID"},
    {"SERVICE_LOCATION", "BODYPART", "SERVICE_LOCATION", "ID"},
    {"PROVIDER_TYPE", "BODYPART", "PROVIDER_TYPE", "ID"},
    {"INVENTORY_ADJUSTMENTTYPES", "BODYPART", "INVENTORY_ADJUSTMENTTYPE", "ID"},
    {"FEE_PACKAGE", "BODYPART"},
    {"CCI", "CCI", "CCI", "ID"},
    {"COMMENT_CATEGORY", "COMMENT_CATEGORY", "COMMENT_CATEGORY", "ID"},
    {"FUNCTIONAL_TEST", "COMMENT_CATEGORY", "FUNCTIONAL_TEST", "ID"},
    {"INCIDENT_DESCRIPTION", "COMMENT_CATEGORY", "INCIDENT_DESCRIPTIONS", "ID"},
    {"NETWORK", "COMMENT_CATEGORY", "NETWORK", "ID"},
    {"SALUTATION", "COMMENT_CATEGORY", "SALUTATION", "ID"},
    {"RACE", "COMMENT_CATEGORY", "RACE", "ID"},
    {"ZONE", "COMMENT_CATEGORY", "ZONE", "ID"},
    {"DISTRICT", "DISTRICT", "DISTRICT", "ID"},
    {"GOAL", "GOAL", "GOAL", "ID"},
    {"GROUP_TYPE", "GROUP_TYPE", "GROUP_TYPE", "ID"},
    {"HOLIDAYS", "HOLIDAYS", "HOLIDAYS", "ID"},
    {"SATISFACTION", "SATISFACTION", "SATISFACTION", "ID"},
    {"TASK", "TASK", "TASK", "ID"},
    {"RecycleBin", "RecycleBin"},
    {"DIAGNOSIS", "DIAGNOSIS", "DIAGNOSIS", "ID"},
    {"DAIGNOSIS_RECURRENCE", "DAIGNOSIS_RECURRENCE", "DIAGNOSIS_RECURRENCE", "ID"},
    {"DIVISION", "DIVISION", "DIVISION", "ID"},
    {"FEE", "FEE", "FEE", "ID"},
    {"FEE_INVENTORY", "FEE_INVENTORY", "FEE_INVENTORY", "ID"},
    {"PACKATE_ITEMS", "PACKATE_ITEMS", "FEE_PACKAGE", "ID"},
    {"FEE_DETAIL", "FEE_DETAIL", "FEE", "ID"},
    {"FEE_PROVIDERTYPE", "FEE_PROVIDERTYPE", "FEE_PROVIDERTYPE", "ID"},
    {"FEE_TAX", "FEE_TAX", "FEE_TAX", "ID"},
    {"FEE_TYPE", "FEE_TYPE", "FEE_TYPE", "ID"},
    {"FEETYPE_DETAIL", "FEE_TYPE"},
    {"LEDGERACCOUNT", "LEDGERACCOUNT", "LEDGERACCOUNT", "ID"},
    {"MEASURE", "MEASURE", "MEASURE", "ID"},
    {"MODIFIER", "MODIFIER", "MODIFIER", "ID"},
    {"PAYMENTMETHOD", "PAYMENTMETHOD", "PAYMENTMETHOD", "ID"},
    {"TAX", "TAX", "TAX", "ID"},
    {"PAYOR_RATE", "PAYOR_RATE", "PAYOR_RATE", "ID"},
    {"CheckDuplicatedClients", "SearchBodyPartByCode"},
    {"SearchBodyPartByCode", "SearchBodyPartByCode"},
    {"SearchDiagnosisByCode", "SearchBodyPartByCode"},
    {"SearchDiagnosisByDescription", "SearchBodyPartByCode"},
    {"SearchFeeByCode", "SearchBodyPartByCode"},
    {"SearchFieldsByDescription", "SearchBodyPartByCode"},
    {"SearchFieldsByID", "SearchBodyPartByCode"},
    {"SearchGroupByCode", "SearchBodyPartByCode"},
    {"SearchInjuryByCode", "SearchBodyPartByCode"},
    {"CheckDuplicatePayorRates", "SearchBodyPartByCode"},
    {"SearchPackageByCode", "SearchBodyPartByCode"},
    {"SearchPackageByDescription", "SearchBodyPartByCode"},
    {"ArchiveResources", "ArchiveResources"},
    {"ChangeSatisfactionOrder", "ArchiveResources"},
    {"ChangeTaskOrder", "ArchiveResources"},
    {"UpdateFeeTax", "ArchiveResources"},
    {"ImportMeasures", "ArchiveResources"},
    {"EDI835_PAYOR", "EDI835_PAYOR"},
    {"EDI835_CLAIMCODE", "EDI835_CLAIMCODE", "EDI835_CLAIMCODES", "ID"},
    {"PAYOR_ERAGROUP", "PAYOR_ERAGROUP", "PAYOR_ERAGROUP", "ID"},
    {"TREATMENT_LOCATION", "TREATMENT_LOCATION"},
    {"DIVISION_REQUIREDFIELDS", "DIVISION_REQUIREDFIELDS", "DIVISION_REQUIREDFIELDS", "ID"},
    {"DAILY_ACTIVITIES", "DAILY_ACTIVITIES", "DAILY_ACTIVITIES", "ID"},
    {"DEFAULT_MEASURES", "DEFAULT_MEASURES"},
    {"ICD9_ICD10", "ICD9_ICD10", "ICD9_ICD10", "ID"},
    {"APPOINTMENT_REASON", "APPOINTMENT_REASON", "APPOINTMENT_REASON", "ID"},
};

} // namespace

// Passes the service name to the base class before any declaration is made. PrefServiceName can be
// called at that point because it is static and needs no finished object.
TKalmoraHouseKeepingService::TKalmoraHouseKeepingService()
    : TKalmoraClientService(PrefServiceName())
{
    // Both arrays convert to spans that take their length from the array, so new rows are picked
    // up without a count to maintain.
    Declare(HouseKeepingFieldSets, HouseKeepingFunctions);
}

// Hides the base class version, which returns an empty name. SOAServiceClass takes the address of
// this function, so the registry can ask for the name without creating the service; it must
// therefore stay static, take no arguments and give a name that no other registered service uses,
// since a duplicate raises an error.
QString TKalmoraHouseKeepingService::PrefServiceName()
{
    // The same shared constant feeds the constructor and the registry, so the instance and its
    // registration cannot end up under different names.
    return QLatin1String(KalmoraServiceNames::Housekeeping);
}
