// Result sets of "SERVICE_SCHEDULE": the appointment book, resources and their time, the waiting list, notifications and timesheets.
#include "Service.Schedule.h"

#include "Service.ColumnGroups.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace {

// Describes, as constant tables, the columns of the schedule service's result sets, and hands them
// to the base service when a service object is built. A column list gets a set name in
// ScheduleFieldSets, and ScheduleFunctions then refers to the set by that name, so several
// functions can share one list. A row is filled by position: name, type, text length, caption, and
// a further column name. Trailing members that a row leaves out take their defaults. The lists
// whose rows carry the fifth member are the ones whose function also names a table and key.
const TSOAFieldDecl TEXT_APPOINTMENT_Fields[] = {
    {"WC_ID", ftInteger},
    {"FIRST_NAME", ftString, 32},
    {"LAST_NAME", ftString, 32},
    {"APPOINTMENT_DATE", ftDateTime},
    {"START_TIME", ftInteger},
    {"DURATION", ftInteger},
    {"PROVIDER", ftString, 32},
    {"PROVIDER_ID", ftInteger},
};

// The flat counterpart of COMMUNICATOR_FORM: it adds names and facts such as CLIENT_NAME,
// BIRTH_DATE, PAYOR and the therapists, but has no ID, INCIDENT_ID or PROVIDER_ID. Its function
// names no table or key, so a row here cannot be traced back to its form by key. DURATION,
// DURATION_1 and DURATION_2 are text of up to 1024 characters, unlike the integer DURATION of the
// appointment sets, so do not do arithmetic on them.
const TSOAFieldDecl COMMUNICATOR_FORMS_Fields[] = {
    {"CLIENT_NAME", ftString, 64},
    {"FILE_NUMBER", ftString, 32},
    {"BIRTH_DATE", ftDate},
    {"EVALUATION_LOCATION", ftString, 1024},
    {"EVALUATING_THERAPIST", ftString, 128},
    {"ATTENDING_THERAPIST", ftString, 128},
    {"IEP_DATE", ftDate},
    {"IEP_SIGNED", ftString, 1},
    {"SERVICES_RECOMMENDED", ftString, 1},
    {"SERVICE_LOCATION", ftString, 1},
    {"DURATION_1", ftString, 1024},
    {"SITE_NAME_1", ftString, 1024},
    {"SERVICEDELIVERY_1", ftString, 1},
    {"DURATION_2", ftString, 1024},
    {"SITE_NAME_2", ftString, 1024},
    {"SERVICEDELIVERY_2", ftString, 1},
    {"COMMENTS", ftString, 1024},
    {"SERVICEMODE_1", ftString, 1},
    {"SERVICEMODE_2", ftString, 1},
    {"TREATING_THERAPIST_COMMENTS", ftString, 1024},
    {"PAYOR", ftString, 128},
    {"EXTENDED_SCHOOL_YEAR", ftString, 1},
    {"FORM_TYPE", ftInteger},
    {"PLAN_TYPE", ftString, 1},
    {"DURATION", ftString, 1024},
    {"START_DATE1", ftDateTime},
    {"END_DATE1", ftDateTime},
    {"START_DATE2", ftDateTime},
    {"END_DATE2", ftDateTime},
    {"NEXT_ANNUAL_REVIEW", ftDateTime},
    {"NEXT_TRIENNIAL_REVIEW", ftDateTime},
};

// The form as a keyed record: its function names the table COMMUNICATOR_FORM and the key ID.
// Integer and date rows spell out a length of 0 and an empty caption only because members are
// filled by position and the fifth one has to be reached. The form's own columns repeat those of
// COMMUNICATOR_FORMS with the same types and lengths, so a change to one of them normally belongs
// in both lists.
const TSOAFieldDecl COMMUNICATOR_FORM_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"TIMESHEETHEADER_ID", ftInteger, 0, "", "TIMESHEETHEADER_ID"},
    {"INCIDENT_ID", ftInteger, 0, "", "INCIDENT_ID"},
    {"EVALUATION_LOCATION", ftString, 1024, "", "EVALUATION_LOCATION"},
    {"IEP_SIGNED", ftString, 1, "", "IEP_SIGNED"},
    {"SERVICES_RECOMMENDED", ftString, 1, "", "SERVICES_RECOMMENDED"},
    {"SERVICE_LOCATION", ftString, 1, "", "SERVICE_LOCATION"},
    {"DURATION_1", ftString, 1024, "", "DURATION_1"},
    {"SITE_NAME_1", ftString, 1024, "", "SITE_NAME_1"},
    {"SERVICEDELIVERY_1", ftString, 1, "", "SERVICEDELIVERY_1"},
    {"SERVICEMODE_1", ftString, 1, "", "SERVICEMODE_1"},
    {"DURATION_2", ftString, 1024, "", "DURATION_2"},
    {"SITE_NAME_2", ftString, 1024, "", "SITE_NAME_2"},
    {"SERVICEDELIVERY_2", ftString, 1, "", "SERVICEDELIVERY_2"},
    {"SERVICEMODE_2", ftString, 1, "", "SERVICEMODE_2"},
    {"COMMENTS", ftString, 1024, "", "COMMENTS"},
    {"TREATING_THERAPIST_COMMENTS", ftString, 1024, "", "TREATING_THERAPIST_COMMENTS"},
    {"PROVIDER_ID", ftInteger, 0, "", "PROVIDER_ID"},
    {"EXTENDED_SCHOOL_YEAR", ftString, 1, "", "EXTENDED_SCHOOL_YEAR"},
    {"FORM_TYPE", ftInteger, 0, "", "FORM_TYPE"},
    {"PLAN_TYPE", ftString, 1, "", "PLAN_TYPE"},
    {"DURATION", ftString, 1024, "", "DURATION"},
    {"START_DATE1", ftDateTime, 0, "", "START_DATE1"},
    {"END_DATE1", ftDateTime, 0, "", "END_DATE1"},
    {"START_DATE2", ftDateTime, 0, "", "START_DATE2"},
    {"END_DATE2", ftDateTime, 0, "", "END_DATE2"},
    {"NEXT_ANNUAL_REVIEW", ftDateTime, 0, "", "NEXT_ANNUAL_REVIEW"},
    {"NEXT_TRIENNIAL_REVIEW", ftDateTime, 0, "", "NEXT_TRIENNIAL_REVIEW"},
};

// QUANTITY, VISITS and UNITS are three separate integers and must not be swapped for one another.
// CODE has length 16, the same as FEE_CODE in the appointment and timesheet sets.
const TSOAFieldDecl SPECIAL_APPOINTMENT_FEE_Fields[] = {
    {"ID", ftInteger},
    {"CODE", ftString, 16},
    {"DURATION", ftInteger},
    {"QUANTITY", ftInteger},
    {"VISITS", ftInteger},
    {"UNITS", ftInteger},
    {"EXTENSIONTYPE_ID", ftInteger},
};

// One appointment in full. The day is in APPOINTMENT_DATE, a pure date, and the times are separate
// integers, so both parts are needed to place the appointment. BIRTH_DATE and the doctor visit
// dates are ftDateTime here but ftDate in other sets (BIRTH_DATE in COMMUNICATOR_FORMS, the visits
// in INCIDENT_DETAIL), so compare them by day when mixing sets. The columns from RECURRENCE_ID to
// END_DATE match those in GetAppointments; keep the two in step. PROVIDER_ID and
// PROVIDER_RESOURCEID are different numbers and both are present.
const TSOAFieldDecl APPOINTMENT_DETAIL_Fields[] = {
    {"FILE_NUMBER", ftString, 32},
    {"BIRTH_DATE", ftDateTime},
    {"APPOINTMENT_DATE", ftDate},
    {"DESCRIPTION", ftString, 128},
    {"START_TIME", ftInteger},
    {"END_TIME", ftInteger},
    {"DURATION", ftInteger},
    {"STATUS", ftString, 1},
    {"CONFIRMED", ftString, 1},
    {"CHECKIN_TIME", ftInteger},
    {"CHECKOUT_TIME", ftInteger},
    {"RECURRENCE_ID", ftInteger},
    {"RECURRENCE", ftString, 1},
    {"RECURRENCE_DAY", ftInteger},
    {"RECURRENCE_WEEK", ftInteger},
    {"MONDAY", ftString, 1},
    {"TUESDAY", ftString, 1},
    {"WEDNESDAY", ftString, 1},
    {"THURSDAY", ftString, 1},
    {"FRIDAY", ftString, 1},
    {"SATURDAY", ftString, 1},
    {"SUNDAY", ftString, 1},
    {"END_DURATION", ftInteger},
    {"END_PERIOD", ftString, 1},
    {"END_DATE", ftDate},
    {"CHARGED", ftCurrency},
    {"BILLED", ftCurrency},
    {"PAID", ftCurrency},
    {"INCIDENT", ftString, 128},
    {"CONTACT_DATE", ftDate},
    {"NEXT_APPOINTMENT_DATE", ftDate},
    {"NEXT_APPOINTMENT_TIME", ftInteger},
    {"CLIENT_ID", ftInteger},
    {"INCIDENT_ID", ftInteger},
    {"COLOR", ftInteger},
    {"COLOR_ID", ftInteger},
    {"NOTES", ftString, 1024},
    {"NOTE_DATE", ftDateTime},
    {"NOTE_USERNAME", ftString, 32},
    {"PROVIDER_RESOURCEID", ftInteger},
    {"ROOM_RESOURCEID", ftInteger},
    {"EQUIPMENT_RESOURCEID", ftInteger},
    {"LOCATION_ID", ftInteger},
    {"LOCATION_NAME", ftString, 128},
    {"FEE_ID", ftInteger},
    {"FEE_CODE", ftString, 16},
    {"FEE_DESCRIPTION", ftString, 128},
    {"APPOINTMENT_STAMP", ftDateTime},
    {"USER_NAME", ftString, 32},
    {"LAST_DOCTOR_VISIT", ftDateTime},
    {"NEXT_DOCTOR_VISIT", ftDateTime},
    {"NEXT_EVALUATION_DUEDATE", ftDateTime},
    {"LASTSTATUS_STAMP", ftDateTime},
    {"LASTSTATUS_USERNAME", ftString, 32},
    {"UPDATE_STAMP", ftDateTime},
    {"UPDATED_USERNAME", ftString, 32},
    {"PROVIDER_ID", ftInteger},
    {"PROVIDER", ftString, 128},
    {"ROOM", ftString, 128},
    {"EQUIPMENT", ftString, 128},
    {"TREATMENTLOCATION_ID", ftInteger},
    {"TREATMENT_LOCATION", ftString, 128},
    {"AT_HOME", ftString, 1},
    {"TELEHEALTH", ftString, 1},
    {"DO_NOT_COUNT_AS_AVAILABLE", ftString, 1},
    {"ADDRESS", ftString, 256},
    {"WEB_ID", ftInteger},
    {"WC_ID", ftInteger},
    {"DELETED", ftString, 1},
    {"ON_HOLD", ftString, 1},
};

// Built from two in-line lists and the shared group ChargeQuantities, so an edit to that group
// also changes this set. Look at the group before adding a column here, or the same name may end
// up in the set twice. Both TIMESHEET_CHARGE and TIMESHEET_CHARGE_GA use the result, so a new
// column is declared for both functions. Being constexpr, the joined list is complete before any
// code runs.
constexpr auto TIMESHEET_CHARGE_Fields = KalmoraColumnGroups::Joined(
    {
        {"BATCH_ID", ftInteger},
        {"APPOINTMENT_DATE", ftDate},
        {"INCIDENT_ID", ftInteger},
        {"FEEPACKAGE_ID", ftInteger},
        {"PACKAGE_ID", ftInteger},
        {"SERVICE_FEEID", ftInteger},
        {"FEE_DESCRIPTION", ftString, 128},
        {"PROVIDER_ID", ftInteger},
        {"SERVICELOCATION_ID", ftInteger},
    },
    KalmoraColumnGroups::ChargeQuantities,
    {
        {"LEAD_PROVIDERID", ftInteger},
        {"ACTUAL_DURATION", ftInteger},
        {"TREATMENTLOCATION_ID", ftInteger},
        {"AT_HOME", ftString, 1},
    });

// ID is the number that other sets call INCIDENT_ID, while INCIDENT_NUMBER is text of up to 32
// characters and cannot stand in for it. DISCHARGE_COMMENT is a memo and so declares no length,
// unlike the ftString columns around it. The doctor and referral columns come with one-character
// SAME_AS flags, so read the flag together with the id beside it.
const TSOAFieldDecl INCIDENT_DETAIL_Fields[] = {
    {"ID", ftInteger},
    {"CLIENT_ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"CAUSE_OF_LOST", ftString, 1},
    {"INCIDENT_NUMBER", ftString, 32},
    {"PRIMARY_PROVIDERID", ftInteger},
    {"DIVISION_ID", ftInteger},
    {"APPOINTMENTCOLOR_ID", ftInteger},
    {"BILLINGLOCATION_ID", ftInteger},
    {"SERVICELOCATION_ID", ftInteger},
    {"COLLECTIONREP_ID", ftInteger},
    {"DO_NOT_INVOICE", ftString, 1},
    {"SAME_AS_FAMILYDOCTOR", ftString, 1},
    {"INCIDENT_DOCTORID", ftInteger},
    {"LAST_DOCTOR_VISIT", ftDate},
    {"NEXT_DOCTOR_VISIT", ftDate},
    {"NEXT_EVALUATION_DUEDATE", ftDate},
    {"REFERRAL_SAME_AS_DOCTOR", ftString, 1},
    {"REFERRAL_SAME_AS_INCIDENTDOCTOR", ftString, 1},
    {"REFERRALSOURCE_ID", ftInteger},
    {"REFERRAL_DATE", ftDate},
    {"INJURY_DATE", ftDate},
    {"CONTACT_DATE", ftDate},
    {"ASSESSMENT_DATE", ftDate},
    {"DISCHARGE_DATE", ftDate},
    {"DISCHARGE_CATEGORYID", ftInteger},
    {"DISCHARGE_COMMENT", ftMemo},
    {"COLLECTIONSTATUS_ID", ftInteger},
    {"COLOR", ftInteger},
    {"FEE_ID", ftInteger},
    {"TREATMENTLOCATION_ID", ftInteger},
    {"AT_HOME", ftString, 1},
    {"WC_ID", ftInteger},
};

// Opening hours, weekday flags and mail texts of a location. The set has no location id, so the
// caller has to remember which location it asked for. START_TIME, END_TIME,
// APPOINTMENT_LABEL_INTERVAL and the seven weekday flags also appear in LocationSchedules with the
// same types. FROM_ADDRESS and FROM_FULLNAME have different lengths, 64 and 1024, which
// DeleteWebAppointment repeats.
const TSOAFieldDecl LOCATION_SCHEDULE_Fields[] = {
    {"COMPANY_NAME", ftString, 128},
    {"AREA", ftString, 16},
    {"STREET", ftString, 128},
    {"WORK_PHONE", ftString, 32},
    {"START_TIME", ftInteger},
    {"END_TIME", ftInteger},
    {"APPOINTMENT_LABEL_INTERVAL", ftInteger},
    {"EMAIL_SUBJECT", ftString, 1024},
    {"EMAIL_HEADER", ftMemo},
    {"EMAIL_FOOTER", ftMemo},
    {"FROM_ADDRESS", ftString, 64},
    {"FROM_FULLNAME", ftString, 1024},
    {"EMAIL_USECLIENTNAME", ftString, 1},
    {"MONDAY", ftString, 1},
    {"TUESDAY", ftString, 1},
    {"WEDNESDAY", ftString, 1},
    {"THURSDAY", ftString, 1},
    {"FRIDAY", ftString, 1},
    {"SATURDAY", ftString, 1},
    {"SUNDAY", ftString, 1},
    {"LAST_SCHEDULE_DATE", ftDate},
};

// A planned slot rather than a booked one: it is placed by DAY_OF_WEEK and DAY_TIME, both
// integers, and has no appointment date. EXPIRY_DATE is the only date column. PROVIDER and
// LOCATION are the readable names next to PROVIDER_ID and SERVICELOCATION_ID. An appointment row
// in GetAppointments has TREATMENTPLAN_SCHEDULEID as its own reference to a plan schedule.
const TSOAFieldDecl TREATMENTPLANSCHEDULE_DETAIL_Fields[] = {
    {"ID", ftInteger},
    {"INCIDENT_ID", ftInteger},
    {"TREATMENTPLAN_ID", ftInteger},
    {"DAY_OF_WEEK", ftInteger},
    {"DAY_TIME", ftInteger},
    {"DURATION", ftInteger},
    {"PROVIDER_ID", ftInteger},
    {"SERVICELOCATION_ID", ftInteger},
    {"SCHEDULED", ftString, 1},
    {"FEE_ID", ftInteger},
    {"EXPIRY_DATE", ftDate},
    {"PROVIDER", ftString, 128},
    {"LOCATION", ftString, 128},
    {"FEE_TYPEID", ftInteger},
    {"TREATMENTLOCATION_ID", ftInteger},
};

// The widest appointment list, used by both GetAppointments and GROUP_APPOINTMENT, so a column
// added for one is declared for the other as well. RESOURCE_ID stands beside PROVIDER_RESOURCEID,
// ROOM_RESOURCEID and EQUIPMENT_RESOURCEID, and PROVIDER_ID is yet another number; choose the id
// by its exact name. The same care applies to pairs such as WC and WC_ID, or TELEHEALTH and
// TELEHEALTH_URL, where the first is a one-character flag and the second holds the value.
// CONTACT_TYPE takes two characters, not one like the flags.
const TSOAFieldDecl GetAppointments_Fields[] = {
    {"ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"INCIDENT_ID", ftInteger},
    {"CLIENT_ID", ftInteger},
    {"CONTACT_TYPE", ftString, 2},
    {"FIRST_NAME", ftString, 32},
    {"HOME_EMAIL", ftString, 64},
    {"WORK_EMAIL", ftString, 64},
    {"APPOINTMENT_DATE", ftDate},
    {"START_TIME", ftInteger},
    {"DURATION", ftInteger},
    {"END_TIME", ftInteger},
    {"COLOR", ftInteger},
    {"COLOR_ID", ftInteger},
    {"STATUS", ftString, 1},
    {"NOTES", ftString, 1024},
    {"CONFIRMED", ftString, 1},
    {"CLIENT_IN_BILLINGRULE", ftString, 1},
    {"RECURRENCE_ID", ftInteger},
    {"RECURRENCE", ftString, 1},
    {"RECURRENCE_DAY", ftInteger},
    {"RECURRENCE_WEEK", ftInteger},
    {"MONDAY", ftString, 1},
    {"TUESDAY", ftString, 1},
    {"WEDNESDAY", ftString, 1},
    {"THURSDAY", ftString, 1},
    {"FRIDAY", ftString, 1},
    {"SATURDAY", ftString, 1},
    {"SUNDAY", ftString, 1},
    {"END_DURATION", ftInteger},
    {"END_PERIOD", ftString, 1},
    {"END_DATE", ftDate},
    {"RESOURCE_ID", ftInteger},
    {"PROVIDER_ID", ftInteger},
    {"PROVIDER_WCID", ftInteger},
    {"PROVIDER_FIRSTNAME", ftString, 32},
    {"PROVIDER_LASTNAME", ftString, 32},
    {"PROVIDER_RESOURCEID", ftInteger},
    {"ROOM_RESOURCEID", ftInteger},
    {"EQUIPMENT_RESOURCEID", ftInteger},
    {"CHECKIN_TIME", ftInteger},
    {"CHECKOUT_TIME", ftInteger},
    {"CLIENT_IS_DELETED", ftString, 1},
    {"ON_HOLD", ftString, 1},
    {"CLIENTPAYMENT_DONE", ftString, 1},
    {"PROGRESSNOTE_DONE", ftString, 1},
    {"DOCUMENT_DONE", ftString, 1},
    {"SERVICE_DONE", ftString, 1},
    {"EMAILED", ftString, 1},
    {"RESOURCE_NAME", ftString, 128},
    {"FEE_ID", ftInteger},
    {"FUTURE_APPOINTMENTS", ftString, 1},
    {"PHONE_CALLED", ftString, 1},
    {"AUTO_CALL", ftString, 1},
    {"TREATMENTPLAN_SCHEDULEID", ftInteger},
    {"LOCATION_ID", ftInteger},
    {"LOCATION_NAME", ftString, 128},
    {"DO_NOT_COUNT_AS_AVAILABLE", ftString, 1},
    {"DISCHARGED", ftString, 1},
    {"TREATMENT_LOCATION", ftString, 128},
    {"TREATMENTLOCATION_ID", ftInteger},
    {"AT_HOME", ftString, 1},
    {"WEB_ID", ftInteger},
    {"GENDER", ftString, 1},
    {"NOTE_DATE", ftDateTime},
    {"NOTE_USERNAME", ftString, 32},
    {"SERVICE_COUNT", ftInteger},
    {"APP_TYPE", ftString, 1},
    {"GROUP_NAME", ftString, 128},
    {"GROUP_ORDINAL", ftInteger},
    {"GROUP_ID", ftInteger},
    {"WEB_BYCLIENT", ftString, 1},
    {"WC_ID", ftInteger},
    {"WC", ftString, 1},
    {"TELEHEALTH_URL", ftString, 1024},
    {"TELEHEALTH", ftString, 1},
    {"ORDINAL", ftInteger},
};

// Keyed in practice by GROUPMEMBER_ID. No appointment id is included, so the rows make sense only
// together with the group appointment they were requested for.
const TSOAFieldDecl GROUP_ATTENDANCE_Fields[] = {
    {"GROUPMEMBER_ID", ftInteger},
    {"DISPLAY_NAME", ftString, 128},
    {"ATTENDED", ftString, 1},
};

// RESOURCE_ID is paired with LOCATION_ID, and each has its readable name next to it, so a resource
// can be told apart by location even when two descriptions are equal.
const TSOAFieldDecl COPY_RESOURCESCHEDULE_Fields[] = {
    {"RESOURCE_ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"LOCATION_ID", ftInteger},
    {"LOCATION_NAME", ftString, 128},
};

// Adds five columns to the shared group AppointmentNotice. BOOK_WEB_APPOINTMENT starts from the
// same group, so a column added there reaches both sets, and one needed only here belongs in the
// in-line list. The length of the visit is called APPT_DURATION in these two sets, not DURATION as
// in the appointment sets, and a lookup by the other name will not match these rows.
constexpr auto EMAIL_APPOINTMENTS_Fields = KalmoraColumnGroups::Joined(
    KalmoraColumnGroups::AppointmentNotice,
    {
        {"WC_ID", ftInteger},
        {"PROVIDER", ftString, 32},
        {"APPT_DURATION", ftInteger},
        {"PROVIDER_ID", ftInteger},
        {"CLIENT_NAME", ftString, 128},
    });

// Unlike EMAIL_APPOINTMENTS, which has a single WC_ID, this set has one for the provider and one
// for the client, so code shared by the two has to ask for different names. PROVIDER is limited to
// 32 characters and PROVIDER_FULLNAME to 64. CLIENT_NAME is 64 here and 128 there, so a buffer
// sized for this set is too short for the other.
constexpr auto BOOK_WEB_APPOINTMENT_Fields = KalmoraColumnGroups::Joined(
    KalmoraColumnGroups::AppointmentNotice,
    {
        {"PROVIDER_WCID", ftInteger},
        {"CLIENT_WCID", ftInteger},
        {"APPT_DURATION", ftInteger},
        {"PROVIDER_ID", ftInteger},
        {"PROVIDER", ftString, 32},
        {"PROVIDER_FULLNAME", ftString, 64},
        {"CLIENT_NAME", ftString, 64},
        {"INCIDENT_ID", ftInteger},
        {"LOCATION_NAME", ftString, 128},
    });

// Shared by PHONE_CALLS and APPOINTMENT_PHONECALL. LEAD_DAYS is text of up to 16 characters
// despite its numeric-sounding name, so convert it before calculating with it. CALLTIME_FROM and
// CALLTIME_TO are integers like START_TIME, while APPOINTMENT_DATE is a date-time.
const TSOAFieldDecl PHONE_CALLS_Fields[] = {
    {"ID", ftInteger},
    {"APPOINTMENT_DATE", ftDateTime},
    {"START_TIME", ftInteger},
    {"CLIENT_FIRSTNAME", ftString, 32},
    {"CLIENT_PHONE", ftString, 32},
    {"MESSAGE_STR", ftString, 16},
    {"LEAD_DAYS", ftString, 16},
    {"CALLTIME_FROM", ftInteger},
    {"CALLTIME_TO", ftInteger},
    {"CLIENT_ID", ftInteger},
    {"LOCATION_ID", ftInteger},
    {"USER_NAME", ftString, 32},
    {"PASS_WORD", ftString, 32},
};

// Used by NEWAPPOINTMENT, NEWBLOCKING and RECURRAPPOINTMENTS. Besides an ID it has a resource, a
// location and UNAVAILABLE_DATE, so a caller of any of the three can be told which resource and
// day stood in the way. Check all three callers before changing a column.
const TSOAFieldDecl NEWAPPOINTMENT_Fields[] = {
    {"ID", ftInteger},
    {"RESOURCE_NAME", ftString, 128},
    {"UNAVAILABLE_DATE", ftDate},
    {"LOCATION_ID", ftInteger},
    {"LOCATION_NAME", ftString, 128},
};

// Serves SEARCH_APPOINTMENT_ASC and SEARCH_APPOINTMENT_DEC: the columns are the same for both, so
// the ASC in the set name says nothing about the order of the rows. The day is called
// SCHEDULE_DATE here, not APPOINTMENT_DATE. DELETE_BY is text of up to 32 characters, whereas
// DELETED_BY in the colour and timesheet exception sets is an integer.
const TSOAFieldDecl SEARCH_APPOINTMENT_ASC_Fields[] = {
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
    {"FILE_NUMBER", ftString, 32},
    {"LOCATION_ID", ftInteger},
    {"LOCATION", ftString, 128},
    {"NOTES", ftString, 1024},
    {"DELETED", ftString, 1},
    {"FEE_CODE", ftString, 16},
    {"LASTSTATUS_STAMP", ftDateTime},
    {"LASTSTATUS_USERNAME", ftString, 32},
    {"DELETE_STAMP", ftDateTime},
    {"DELETE_BY", ftString, 32},
    {"COLOR_DESCRIPTION", ftString, 128},
    {"SHOW_ON_PENDING", ftString, 1},
    {"WEB_BYCLIENT", ftString, 1},
    {"INCIDENT", ftString, 128},
};

// The search view of the waiting list. Its entry number is WAITINGLIST_ID, where WAITING_LIST uses
// ID, and its type text is WAITLIST_TYPE, where the other has WAITINGLIST_TYPE. COMMENTS is a
// string with a length here but a memo there. Code that moves a row from one set to the other
// therefore has to map these columns one by one.
const TSOAFieldDecl SEARCH_WAITINGLIST_Fields[] = {
    {"WAITINGLIST_ID", ftInteger},
    {"CLIENT_NAME", ftString, 128},
    {"DESCRIPTION", ftString, 128},
    {"HOME_PHONE", ftString, 32},
    {"WORK_PHONE", ftString, 32},
    {"OTHER_PHONE", ftString, 32},
    {"BIRTH_DATE", ftDate},
    {"START_TIME", ftInteger},
    {"DURATION", ftInteger},
    {"WAITLIST_TYPE", ftString, 128},
    {"COMMENTS", ftString, 8092},
    {"DISCHARGE_DATE", ftDate},
    {"EMAIL", ftString, 64},
    {"WC_ID", ftInteger},
    {"CLIENT_FIRSTNAME", ftString, 32},
    {"CLIENT_ID", ftInteger},
    {"INCIDENT_ID", ftInteger},
};

// The function and set share a name, but the table behind them is APPOINTMENT_COLOR, with key ID.
// DELETED, DELETE_STAMP and DELETED_BY are ordinary columns of the record, so a colour can be
// marked as deleted while its row still exists; code that offers colours for choice should look at
// the flag.
const TSOAFieldDecl APPOINTMENT_COLORSCHEMES_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"DESCRIPTION", ftString, 128, "", "DESCRIPTION"},
    {"COLOR", ftInteger, 0, "", "COLOR"},
    {"DELETED", ftString, 1, "", "DELETED"},
    {"DELETE_STAMP", ftDateTime, 0, "", "DELETE_STAMP"},
    {"DELETED_BY", ftInteger, 0, "", "DELETED_BY"},
};

// The list view of resources. Although it bears the name of the RESOURCE table, its function names
// no table or key; the one tied to that table is RESOURCE_DETAIL. Columns with a caption, such as
// DESCRIPTION and MIN_DURATION, have a text ready for display, while the ids and ORDINAL have
// none. LOCATION_CODE is shown as "Office Code", so the text on screen differs from the column
// name.
const TSOAFieldDecl RESOURCE_Fields[] = {
    {"ID", ftInteger},
    {"RESOURCE_TYPE", ftString, 1},
    {"LOCATION_ID", ftInteger},
    {"PROVIDER_ID", ftInteger},
    {"DESCRIPTION", ftString, 128, "Description"},
    {"ORDINAL", ftInteger},
    {"ALWAYS_AVAILABLE", ftString, 1, "Always Available"},
    {"MIN_DURATION", ftInteger, 0, "Minimum Appointment Duration"},
    {"MAX_OCCUPANCY", ftInteger, 0, "Maximum Occupancy"},
    {"LOCATION", ftString, 128, "Location"},
    {"LOCATION_CODE", ftString, 16, "Office Code"},
    {"DUPLICATED", ftString, 1},
};

// The record behind the list: its function names the table RESOURCE and the key ID. It leaves out
// list columns such as ORDINAL, LOCATION and DUPLICATED and adds TEMPORARILY_SUSPEND, LEAD_TIME
// and MAX_APPT_SEPARATION_MINS. A new column of the table that has to be edited belongs here with
// its fifth member; adding it to RESOURCE alone gives it no such name.
const TSOAFieldDecl RESOURCE_DETAIL_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"RESOURCE_TYPE", ftString, 1, "", "RESOURCE_TYPE"},
    {"LOCATION_ID", ftInteger, 0, "", "LOCATION_ID"},
    {"PROVIDER_ID", ftInteger, 0, "", "PROVIDER_ID"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
    {"ALWAYS_AVAILABLE", ftString, 1, "Always Available", "ALWAYS_AVAILABLE"},
    {"MIN_DURATION", ftInteger, 0, "Minimum Appointment Duration", "MIN_DURATION"},
    {"MAX_OCCUPANCY", ftInteger, 0, "Maximum Occupancy", "MAX_OCCUPANCY"},
    {"TEMPORARILY_SUSPEND", ftString, 1, "Temporarily Unavailable", "TEMPORARILY_SUSPEND"},
    {"LEAD_TIME", ftInteger, 0, "Lead Time", "LEAD_TIME"},
    {"MAX_APPT_SEPARATION_MINS", ftInteger, 0, "", "MAX_APPT_SEPARATION_MINS"},
};

// Holds both a concrete day (APPT_DATE) and a weekday number (DAY_OF_WEEK), plus a START_DATE and
// END_DATE. These last two are dates, so do not confuse them with the integer START_TIME and
// END_TIME of other sets; the time of day here is APPT_TIME.
const TSOAFieldDecl RESOURCE_ALLOCATION_Fields[] = {
    {"LOCATION_NAME", ftString, 128},
    {"LOCATION_ID", ftInteger},
    {"INTERVAL", ftInteger},
    {"ORDINAL", ftInteger},
    {"RESOURCE_ID", ftInteger},
    {"RESOURCE_NAME", ftString, 128},
    {"APPT_DATE", ftDate},
    {"DAY_OF_WEEK", ftInteger},
    {"APPT_TIME", ftInteger},
    {"START_DATE", ftDate},
    {"END_DATE", ftDate},
    {"DURATION", ftInteger},
};

// Working hours by week. The function's key is LOCATION_ID;RESOURCE_ID;WEEK, three columns
// separated by semicolons, so these three together pick a row and all of them must stay in the
// list. ID is not part of that key, and it is the one row here without a fifth member. For
// example, resource 7 at location 2 has separate rows for week 1 and week 2, told apart only by
// WEEK.
const TSOAFieldDecl RESOURCE_SCHEDULE_Fields[] = {
    {"ID", ftInteger},
    {"LOCATION_ID", ftInteger, 0, "", "LOCATION_ID"},
    {"RESOURCE_ID", ftInteger, 0, "", "RESOURCE_ID"},
    {"RESOURCE_TYPE", ftString, 1, "", "RESOURCE_TYPE"},
    {"WEEK", ftInteger, 0, "", "WEEK"},
    {"START_TIME", ftInteger, 0, "Start Time", "START_TIME"},
    {"END_TIME", ftInteger, 0, "End Time", "END_TIME"},
    {"LUNCH", ftInteger, 0, "Lunch", "LUNCH"},
    {"WEB_BOOKING", ftString, 1, "Web Booking", "WEB_BOOKING"},
};

// Hours for one particular SHIFT_DATE, in contrast to RESOURCE_SCHEDULE, which goes by WEEK. The
// key is the single column ID, not the combination of location, resource and date. DAY_OFF is a
// flag of its own, so test it rather than inferring a free day from the two times.
const TSOAFieldDecl RESOURCE_SHIFT_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"LOCATION_ID", ftInteger, 0, "", "LOCATION_ID"},
    {"RESOURCE_ID", ftInteger, 0, "", "RESOURCE_ID"},
    {"RESOURCE_TYPE", ftString, 1, "", "RESOURCE_TYPE"},
    {"SHIFT_DATE", ftDate, 0, "", "SHIFT_DATE"},
    {"SHIFT_STARTTIME", ftInteger, 0, "", "SHIFT_STARTTIME"},
    {"SHIFT_ENDTIME", ftInteger, 0, "", "SHIFT_ENDTIME"},
    {"DAY_OFF", ftString, 1, "", "DAY_OFF"},
};

// Used by GetScheduledResources and SCHEDULED_GROUP. A row is a resource on a RESOURCE_DATE with
// its hours, so the same RESOURCE_ID can occur again for another day or location and is not a
// unique key by itself. GROUP_NAME, GROUP_ORDINAL and GROUP_ID match the columns of those names in
// GetAppointments.
const TSOAFieldDecl GetScheduledResources_Fields[] = {
    {"RESOURCE_ID", ftInteger},
    {"PROVIDER_ID", ftInteger},
    {"RESOURCE_DATE", ftDate},
    {"WEEK", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"START_TIME", ftInteger},
    {"END_TIME", ftInteger},
    {"LOCATION_ID", ftInteger},
    {"LOCATION_NAME", ftString, 128},
    {"ORDINAL", ftInteger},
    {"TIMESHEET_ID", ftInteger},
    {"SCHEDULINGNOTE_ID", ftInteger},
    {"SCHEDULINGNOTE", ftString, 1024},
    {"PROVIDER_TYPE", ftString, 16},
    {"GROUP_NAME", ftString, 128},
    {"GROUP_ORDINAL", ftInteger},
    {"GROUP_ID", ftInteger},
    {"INTERVAL", ftInteger},
    {"MIN_DURATION", ftInteger},
    {"WC_ID", ftInteger},
    {"INSIG_APITOKEN", ftString, 128},
    {"PROVIDER_VIRTUAL_LINK", ftString, 1024},
    {"FIRST_NAME", ftString, 32},
    {"LAST_NAME", ftString, 32},
};

// DURATION and BILL_DURATION are kept apart, as in TIMESHEET_DETAIL, so that the billed time can
// differ from the time spent. The record also carries its own deletion flag, stamp and integer
// user, in the same form as APPOINTMENT_COLORSCHEMES.
const TSOAFieldDecl TIMESHEET_EXCEPTION_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"DURATION", ftInteger, 0, "", "DURATION"},
    {"BILL_DURATION", ftInteger, 0, "", "BILL_DURATION"},
    {"DELETED", ftString, 1, "", "DELETED"},
    {"DELETE_STAMP", ftDateTime, 0, "", "DELETE_STAMP"},
    {"DELETED_BY", ftInteger, 0, "", "DELETED_BY"},
};

// Returns a location along with an ID, unlike the plain change functions, which return the
// location alone.
const TSOAFieldDecl CopyAppointment_Fields[] = {
    {"ID", ftInteger},
    {"LOCATION_ID", ftInteger},
};

// The common answer of many functions that change the appointment book, such as MoveAppointment,
// EmailAppointment and UpdateBlocking: just the location concerned. The set is named after only
// one of them, so a column added for cancelling would also be declared for all the rest. If one
// function needs more, give it a set of its own, as was done for DeleteAppointment.
const TSOAFieldDecl CancelSpecialAppointments_Fields[] = {
    {"LOCATION_ID", ftInteger},
};

// Like the set above but with WC_ID added. UpdateAppointment and UndeleteAppointment use it too,
// so the three must go on answering with the same two columns.
const TSOAFieldDecl DeleteAppointment_Fields[] = {
    {"WC_ID", ftInteger},
    {"LOCATION_ID", ftInteger},
};

// A one-number answer shared by unrelated functions such as CheckIn, PostTimeSheet and
// SortResource. The declaration fixes only the type of RESULT; what a value means depends on the
// function called, so do not interpret it with one common rule.
const TSOAFieldDecl ChangeResourceOrder_Fields[] = {
    {"RESULT", ftInteger},
};

// RESULT is a one-character text here, not the integer of ChangeResourceOrder and
// FinalizeTimeSheet. Code that reads RESULT in a general way has to take the set into account.
const TSOAFieldDecl RESOURCE_AUTHORIZED_Fields[] = {
    {"RESULT", ftString, 1},
    {"PROVIDER", ftString, 128},
    {"PAYOR", ftString, 128},
};

// Answers both finalize functions. Besides RESULT it names a fee, an incident and an activity
// header. The last is spelled TIMESHEETACTIVITYHEADER_ID, while TIME_SHEET and
// CreateTimeSheetActivities spell it TIMESHEETACTIVITY_HEADERID, so a column name copied from one
// set will not be found in the other.
const TSOAFieldDecl FinalizeTimeSheet_Fields[] = {
    {"RESULT", ftInteger},
    {"FEE_ID", ftInteger},
    {"INCIDENT_ID", ftInteger},
    {"TIMESHEETACTIVITYHEADER_ID", ftInteger},
};

// Gives the caller enough to go on after a status change without loading the appointment again:
// client, incident, provider, location, day and time. WC_ID and PROVIDER_WCID are separate
// columns. The day and time are named APPT_DATE and APPT_TIME, and the day is a date-time although
// the time also has its own integer column.
const TSOAFieldDecl ChangeAppointmentStatus_Fields[] = {
    {"LOCATION_ID", ftInteger},
    {"LOCATION_NAME", ftString, 128},
    {"CLIENT_ID", ftInteger},
    {"CLIENT_NAME", ftString, 128},
    {"INCIDENT_ID", ftInteger},
    {"WC_ID", ftInteger},
    {"AUTO_CHARGE", ftString, 1},
    {"PROVIDER_ID", ftInteger},
    {"PROVIDER_WCID", ftInteger},
    {"PROVIDER_NAME", ftString, 128},
    {"APPT_DATE", ftDateTime},
    {"APPT_TIME", ftInteger},
};

// Reports two different days, TIMESHEET_DATE and MISSED_TIMESHEET_DATE, so a caller must not take
// one for the other. The end of the sheet is STOP_TIME, as in TIMESHEET_HEADER, and not END_TIME
// as in TIME_SHEET.
const TSOAFieldDecl CheckTimeSheet_Fields[] = {
    {"TIMESHEET_DATE", ftDate},
    {"START_TIME", ftInteger},
    {"STOP_TIME", ftInteger},
    {"INTERVAL", ftInteger},
    {"TIMESHEET_HEADERID", ftInteger},
    {"MISSED_TIMESHEET_DATE", ftDate},
};

const TSOAFieldDecl SetResourceShift_Fields[] = {
    {"SHIFT_DATE", ftDate},
};

const TSOAFieldDecl LOCATION_RESOURCES_Fields[] = {
    {"ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"LOCATION_NAME", ftString, 128},
};

// The part of LOCATION_SCHEDULE needed to draw a calendar: hours, label interval and weekdays,
// without address or mail texts. As there, no location id is returned, so rows for several
// locations could not be told apart from their columns.
const TSOAFieldDecl LocationSchedules_Fields[] = {
    {"START_TIME", ftInteger},
    {"END_TIME", ftInteger},
    {"APPOINTMENT_LABEL_INTERVAL", ftInteger},
    {"MONDAY", ftString, 1},
    {"TUESDAY", ftString, 1},
    {"WEDNESDAY", ftString, 1},
    {"THURSDAY", ftString, 1},
    {"FRIDAY", ftString, 1},
    {"SATURDAY", ftString, 1},
    {"SUNDAY", ftString, 1},
};

// The lines of a timesheet. Only the first eight columns, ID to MILEAGE_COMMENT, have a fifth
// member; the rest, from TIMESHEET_DATE on, are without one, so move a column across that border
// only on purpose. Several columns come in pairs, for instance FEE_ID with ORIGINAL_FEEID and
// INCIDENT_ID with ORIGINAL_INCIDENTID, which lets a changed line be compared with its earlier
// value. If FEE_ID is 12 and ORIGINAL_FEEID is 9, the fee has been changed. A new column that
// takes part in this comparison needs its ORIGINAL partner as well.
const TSOAFieldDecl TIME_SHEET_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"STATUS", ftString, 1, "", "STATUS"},
    {"FEE_ID", ftInteger, 0, "", "FEE_ID"},
    {"INCIDENT_ID", ftInteger, 0, "", "INCIDENT_ID"},
    {"COMMENT", ftString, 1024, "", "COMMENT"},
    {"START_MILE", ftInteger, 0, "", "START_MILE"},
    {"STOP_MILE", ftInteger, 0, "", "STOP_MILE"},
    {"MILEAGE_COMMENT", ftString, 1024, "", "MILEAGE_COMMENT"},
    {"TIMESHEET_DATE", ftDate},
    {"START_TIME", ftInteger},
    {"END_TIME", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"APPOINTMENT_CLIENTNAME", ftString, 128},
    {"APPOINTMENT_ID", ftInteger},
    {"GROUP_INDEX", ftInteger},
    {"FEE_CATEGORY", ftString, 1},
    {"CLIENT_REQUIRED", ftString, 1},
    {"ORIGINAL_FEEID", ftInteger},
    {"ORIGINAL_INCIDENTID", ftInteger},
    {"ORIGINAL_FEECATEGORY", ftString, 1},
    {"ORIGINAL_CLIENT_REQUIRED", ftString, 1},
    {"ORIGINAL_DISCHARGEDATE", ftDate},
    {"DONE", ftString, 1},
    {"TIMESHEETACTIVITY_HEADERID", ftInteger},
    {"TIMESHEET_HEADERID", ftInteger},
    {"COMMENT_REQUIRED", ftString, 1},
    {"ORIGINAL_COMMENT_REQUIRED", ftString, 1},
    {"PRODUCTIVITY_TYPE", ftString, 1},
    {"ORIGINAL_PRODUCTIVITY_TYPE", ftString, 1},
    {"FORM_TYPE", ftInteger},
    {"DISCHARGED", ftString, 1},
};

// The answer is the number of the header, under the same name TIMESHEET_HEADERID that TIME_SHEET
// and CheckTimeSheet use, so it can be matched to them directly.
const TSOAFieldDecl AdjustTimeSheet_Fields[] = {
    {"TIMESHEET_HEADERID", ftInteger},
};

// A read-only style view with no ID of any kind: the rows can be shown or added up but not matched
// to a stored line. Use TIME_SHEET when the line has to be found again.
const TSOAFieldDecl TIMESHEET_DETAIL_Fields[] = {
    {"DISPLAY_NAME", ftString, 128},
    {"DESCRIPTION", ftString, 128},
    {"FEE_CODE", ftString, 16},
    {"FEE_DESCRIPTION", ftString, 128},
    {"START_TIME", ftInteger},
    {"END_TIME", ftInteger},
    {"DURATION", ftInteger},
    {"BILL_DURATION", ftInteger},
};

// A single ID, shared by functions with quite different subjects: CheckShifts, the two
// CheckDuplicatedResources functions, SearchWaitingListClient and TimeSheetHasActivityGoals. What
// the ID refers to depends on the function, so do not pass it on as a shift number without knowing
// which call produced it.
const TSOAFieldDecl DeleteShifts_Fields[] = {
    {"ID", ftInteger},
};

// Holds two mail addresses, HOME_EMAIL and WORK_EMAIL, and leaves the choice between them to the
// caller. PROVIDER_NAME and LOCATION are texts only; there is no provider or location id here to
// look further with.
const TSOAFieldDecl WEB_APPOINTMENT_Fields[] = {
    {"ID", ftInteger},
    {"CLIENT_ID", ftInteger},
    {"INCIDENT_ID", ftInteger},
    {"DESCRIPTION", ftString, 128},
    {"CLIENT_NAME", ftString, 128},
    {"PROVIDER_NAME", ftString, 128},
    {"APPOINTMENT_DATE", ftDate},
    {"START_TIME", ftInteger},
    {"DURATION", ftInteger},
    {"STATUS", ftString, 1},
    {"HOME_EMAIL", ftString, 64},
    {"WORK_EMAIL", ftString, 64},
    {"LOCATION", ftString, 128},
    {"NOTES", ftString, 1024},
};

const TSOAFieldDecl CheckWebAppointment_Fields[] = {
    {"REMIND_TO", ftInteger},
};

// The editable list of types, tied by its function to the table of the same name with key ID.
// WAITINGLISTTYPE_ID in WAITING_LIST is the column that refers to such a type. Only DESCRIPTION
// has a caption, because ID is not meant as a heading.
const TSOAFieldDecl WAITINGLIST_TYPE_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"DESCRIPTION", ftString, 128, "Description", "DESCRIPTION"},
};

// Has the appointment's day and time, the client's addresses and the sender's name, address and
// footer in one row, so a notice can be put together after the appointment is gone. Dropping one
// of these columns would leave the caller to look it up separately.
const TSOAFieldDecl DeleteWebAppointment_Fields[] = {
    {"LOCATION_ID", ftInteger},
    {"APPOINTMENT_DATE", ftDate},
    {"START_TIME", ftInteger},
    {"WC_ID", ftInteger},
    {"CLIENT_FIRSTNAME", ftString, 32},
    {"HOME_EMAIL", ftString, 64},
    {"WORK_EMAIL", ftString, 64},
    {"FROM_ADDRESS", ftString, 64},
    {"FROM_FULLNAME", ftString, 1024},
    {"EMAIL_FOOTER", ftMemo},
};

const TSOAFieldDecl CreateTimeSheetActivities_Fields[] = {
    {"TIMESHEETACTIVITY_HEADERID", ftInteger},
};

// COMMENTS is a string with a declared length of 8192, larger than the 1024 used for comments in
// TIME_SHEET, so text copied from here to a timesheet line may not fit. DISPLAY_NAME is 64 here
// and 128 in TIMESHEET_DETAIL. CAN_SIGN_NOTE is a flag that comes from the server with the row.
const TSOAFieldDecl TIMESHEET_ACTIVITY_HEADER_Fields[] = {
    {"CLIENT_ID", ftInteger},
    {"INCIDENT_ID", ftInteger},
    {"TIMESHEET_DATE", ftDate},
    {"DISPLAY_NAME", ftString, 64},
    {"COMMENTS", ftString, 8192},
    {"CAN_SIGN_NOTE", ftString, 1},
};

// Returns ids alone, and TIMESHEET_ACTIVITY_GOALS below does the same for goals. The wording is in
// TIMESHEET_ACTIVITIES and TIMESHEET_INCIDENTGOALS, so showing a detail row takes a second set.
const TSOAFieldDecl TIMESHEET_ACTIVITY_DETAIL_Fields[] = {
    {"TIMESHEETACTIVITY_ID", ftInteger},
};

const TSOAFieldDecl TIMESHEET_ACTIVITY_GOALS_Fields[] = {
    {"INCIDENTGOAL_ID", ftInteger},
};

const TSOAFieldDecl TIMESHEET_ACTIVITIES_Fields[] = {
    {"ID", ftInteger},
    {"DESCRIPTION", ftString, 2048},
};

// INCIDENTGOALHEADER_ID lets goals be grouped under their header, while ID identifies the single
// goal. DESCRIPTION allows 2048 characters, as in TIMESHEET_ACTIVITIES.
const TSOAFieldDecl TIMESHEET_INCIDENTGOALS_Fields[] = {
    {"INCIDENTGOALHEADER_ID", ftInteger},
    {"ID", ftInteger},
    {"DESCRIPTION", ftString, 2048},
};

// The fifth member is written with the table in front, such as "RESOURCE_GROUP.ID", where the
// other lists give the bare column name. The first member stays bare, so code asks for "GROUP_ID"
// as usual. ID identifies the membership row, and GROUP_ID and RESOURCE_ID are the two sides it
// links.
const TSOAFieldDecl RESOURCE_GROUP_Fields[] = {
    {"ID", ftInteger, 0, "", "RESOURCE_GROUP.ID"},
    {"GROUP_ID", ftInteger, 0, "", "RESOURCE_GROUP.GROUP_ID"},
    {"RESOURCE_ID", ftInteger, 0, "", "RESOURCE_GROUP.RESOURCE_ID"},
    {"ORDINAL", ftInteger, 0, "", "RESOURCE_GROUP.ORDINAL"},
};

const TSOAFieldDecl NextDate_Fields[] = {
    {"NEXT_DATE", ftDate},
};

const TSOAFieldDecl ApplyAppointmentColor_Fields[] = {
    {"COLOR", ftInteger},
    {"LOCATION_ID", ftInteger},
};

// Client and provider data lie in one row. The unprefixed LAST_NAME, FIRST_NAME and EMAIL stand
// next to PROVIDER_LASTNAME, PROVIDER_FIRSTNAME and PROVIDER_EMAIL, so leaving out the prefix
// silently yields the other person. END_TIME is given in place of a duration.
const TSOAFieldDecl INSIG_APPOINTMENT_Fields[] = {
    {"ID", ftInteger},
    {"START_DATE", ftDate},
    {"START_TIME", ftInteger},
    {"END_TIME", ftInteger},
    {"LAST_NAME", ftString, 32},
    {"FIRST_NAME", ftString, 32},
    {"GENDER", ftString, 1},
    {"BIRTH_DATE", ftDate},
    {"EMAIL", ftString, 64},
    {"PHONE", ftString, 32},
    {"PROVIDER_EMAIL", ftString, 64},
    {"PROVIDER_ID", ftInteger},
    {"PROVIDER_SALUTATION", ftString, 8},
    {"PROVIDER_LASTNAME", ftString, 32},
    {"PROVIDER_FIRSTNAME", ftString, 32},
    {"INSIG_USERNAME", ftString, 64},
    {"INSIG_PASSWORD", ftString, 32},
    {"INSIG_APITOKEN", ftString, 128},
};

// The working view of the waiting list, with captions for the columns meant as headings, for
// example "Sched" for SCHEDULED. Its function names no table or key even though ID is present.
// PROVIDER_ID, WAITINGLISTTYPE_ID and USER_ID have the matching texts PROVIDER, WAITINGLIST_TYPE
// and USER_NAME; show the text and keep the id for lookups.
const TSOAFieldDecl WAITING_LIST_Fields[] = {
    {"ID", ftInteger},
    {"ORDINAL", ftInteger},
    {"INCIDENT_ID", ftInteger},
    {"CLIENT_ID", ftInteger},
    {"REQUEST_DATE", ftDate, 0, "Request Date"},
    {"EXPIRY_DATE", ftDate, 0, "Expiry Date"},
    {"DURATION", ftInteger, 0, "Duration"},
    {"PROVIDER_ID", ftInteger},
    {"SERVICELOCATION_ID", ftInteger},
    {"WAITINGLISTTYPE_ID", ftInteger, 0, "Type"},
    {"COMMENTS", ftMemo},
    {"SCHEDULED", ftString, 1, "Sched"},
    {"USER_ID", ftInteger},
    {"DISCHARGE_DATE", ftDate},
    {"CLIENT_NAME", ftString, 1024, "Client Name"},
    {"PROVIDER", ftString, 128, "Provider"},
    {"DIVISION", ftString, 128, "Division"},
    {"HOME_PHONE", ftString, 32, "Home Phone"},
    {"USER_NAME", ftString, 32, "User"},
    {"WAITINGLIST_TYPE", ftString, 128},
    {"PROVIDER_TYPE", ftString, 128},
    {"WC_ID", ftInteger},
};

// Three columns that also occur in CheckTimeSheet with the same names and types, but without the
// date or header id found there.
const TSOAFieldDecl TIMESHEET_HEADER_Fields[] = {
    {"START_TIME", ftInteger},
    {"STOP_TIME", ftInteger},
    {"INTERVAL", ftInteger},
};

const TSOAFieldDecl InsertTimeSheet_Fields[] = {
    {"ID", ftInteger},
};

// Supplies defaults for booking the client again: the last incident, its provider and the service
// location. DELETED and ON_HOLD come along in the same row so the caller can test them before
// using those defaults.
const TSOAFieldDecl UpdateLastScheduleClient_Fields[] = {
    {"DISPLAY_FULLNAME", ftString, 128},
    {"DELETED", ftString, 1},
    {"ON_HOLD", ftString, 1},
    {"LAST_INCIDENTID", ftInteger},
    {"PRIMARY_PROVIDERID", ftInteger},
    {"SERVICELOCATION_ID", ftInteger},
    {"CONTACT_TYPE", ftString, 2},
    {"GENDER", ftString, 1},
};

// Links a set name to its column list. ScheduleFunctions refers to these names as plain strings,
// so a misspelt name still compiles and must be checked by eye. To follow one case:
// SEARCH_APPOINTMENT_DEC names the set "SEARCH_APPOINTMENT_ASC", which leads here to
// SEARCH_APPOINTMENT_ASC_Fields. A new result set needs its array above this table, an entry here,
// and at least one function that uses it. Before renaming an entry, search the function table,
// since a set may be named there many times.
const TSOAFieldSetDecl ScheduleFieldSets[] = {
    {"TEXT_APPOINTMENT", TEXT_APPOINTMENT_Fields},
    {"COMMUNICATOR_FORMS", COMMUNICATOR_FORMS_Fields},
    {"COMMUNICATOR_FORM", COMMUNICATOR_FORM_Fields},
    {"SPECIAL_APPOINTMENT_FEE", SPECIAL_APPOINTMENT_FEE_Fields},
    {"APPOINTMENT_DETAIL", APPOINTMENT_DETAIL_Fields},
    {"TIMESHEET_CHARGE", TIMESHEET_CHARGE_Fields},
    {"INCIDENT_DETAIL", INCIDENT_DETAIL_Fields},
    {"LOCATION_SCHEDULE", LOCATION_SCHEDULE_Fields},
    {"TREATMENTPLANSCHEDULE_DETAIL", TREATMENTPLANSCHEDULE_DETAIL_Fields},
    {"GetAppointments", GetAppointments_Fields},
    {"GROUP_ATTENDANCE", GROUP_ATTENDANCE_Fields},
    {"COPY_RESOURCESCHEDULE", COPY_RESOURCESCHEDULE_Fields},
    {"EMAIL_APPOINTMENTS", EMAIL_APPOINTMENTS_Fields},
    {"BOOK_WEB_APPOINTMENT", BOOK_WEB_APPOINTMENT_Fields},
    {"PHONE_CALLS", PHONE_CALLS_Fields},
    {"NEWAPPOINTMENT", NEWAPPOINTMENT_Fields},
    {"SEARCH_APPOINTMENT_ASC", SEARCH_APPOINTMENT_ASC_Fields},
    {"SEARCH_WAITINGLIST", SEARCH_WAITINGLIST_Fields},
    {"APPOINTMENT_COLORSCHEMES", APPOINTMENT_COLORSCHEMES_Fields},
    {"RESOURCE", RESOURCE_Fields},
    {"RESOURCE_DETAIL", RESOURCE_DETAIL_Fields},
    {"RESOURCE_ALLOCATION", RESOURCE_ALLOCATION_Fields},
    {"RESOURCE_SCHEDULE", RESOURCE_SCHEDULE_Fields},
    {"RESOURCE_SHIFT", RESOURCE_SHIFT_Fields},
    {"GetScheduledResources", GetScheduledResources_Fields},
    {"TIMESHEET_EXCEPTION", TIMESHEET_EXCEPTION_Fields},
    {"CopyAppointment", CopyAppointment_Fields},
    {"CancelSpecialAppointments", CancelSpecialAppointments_Fields},
    {"DeleteAppointment", DeleteAppointment_Fields},
    {"ChangeResourceOrder", ChangeResourceOrder_Fields},
    {"RESOURCE_AUTHORIZED", RESOURCE_AUTHORIZED_Fields},
    {"FinalizeTimeSheet", FinalizeTimeSheet_Fields},
    {"ChangeAppointmentStatus", ChangeAppointmentStatus_Fields},
    {"CheckTimeSheet", CheckTimeSheet_Fields},
    {"SetResourceShift", SetResourceShift_Fields},
    {"LOCATION_RESOURCES", LOCATION_RESOURCES_Fields},
    {"LocationSchedules", LocationSchedules_Fields},
    {"TIME_SHEET", TIME_SHEET_Fields},
    {"AdjustTimeSheet", AdjustTimeSheet_Fields},
    {"TIMESHEET_DETAIL", TIMESHEET_DETAIL_Fields},
    {"DeleteShifts", DeleteShifts_Fields},
    {"WEB_APPOINTMENT", WEB_APPOINTMENT_Fields},
    {"CheckWebAppointment", CheckWebAppointment_Fields},
    {"WAITINGLIST_TYPE", WAITINGLIST_TYPE_Fields},
    {"DeleteWebAppointment", DeleteWebAppointment_Fields},
    {"CreateTimeSheetActivities", CreateTimeSheetActivities_Fields},
    {"TIMESHEET_ACTIVITY_HEADER", TIMESHEET_ACTIVITY_HEADER_Fields},
    {"TIMESHEET_ACTIVITY_DETAIL", TIMESHEET_ACTIVITY_DETAIL_Fields},
    {"TIMESHEET_ACTIVITY_GOALS", TIMESHEET_ACTIVITY_GOALS_Fields},
    {"TIMESHEET_ACTIVITIES", TIMESHEET_ACTIVITIES_Fields},
    {"TIMESHEET_INCIDENTGOALS", TIMESHEET_INCIDENTGOALS_Fields},
    {"RESOURCE_GROUP", RESOURCE_GROUP_Fields},
    {"NextDate", NextDate_Fields},
    {"ApplyAppointmentColor", ApplyAppointmentColor_Fields},
    {"INSIG_APPOINTMENT", INSIG_APPOINTMENT_Fields},
    {"WAITING_LIST", WAITING_LIST_Fields},
    {"TIMESHEET_HEADER", TIMESHEET_HEADER_Fields},
    {"InsertTimeSheet", InsertTimeSheet_Fields},
    {"UpdateLastScheduleClient", UpdateLastScheduleClient_Fields},
};

// Function, field set, tables, key fields, index fields.
const TSOAFunctionDecl ScheduleFunctions[] = {
    {"TEXT_APPOINTMENT", "TEXT_APPOINTMENT"},
    {"COMMUNICATOR_FORMS", "COMMUNICATOR_FORMS"},
    {"COMMUNICATOR_FORM", "COMMUNICATOR_FORM", "COMMUNICATOR_FORM", "ID"},
    {"SPECIAL_APPOINTMENT_FEE", "SPECIAL_APPOINTMENT_FEE"},
    {"APPOINTMENT_DETAIL", "APPOINTMENT_DETAIL"},
    {"TIMESHEET_CHARGE", "TIMESHEET_CHARGE"},
    {"TIMESHEET_CHARGE_GA", "TIMESHEET_CHARGE"},
    {"INCIDENT_DETAIL", "INCIDENT_DETAIL"},
    {"LOCATION_SCHEDULE", "LOCATION_SCHEDULE"},
    {"TREATMENTPLANSCHEDULE_DETAIL", "TREATMENTPLANSCHEDULE_DETAIL"},
    {"GetAppointments", "GetAppointments"},
    {"GROUP_APPOINTMENT", "GetAppointments"},
    {"GROUP_ATTENDANCE", "GROUP_ATTENDANCE"},
    {"COPY_RESOURCESCHEDULE", "COPY_RESOURCESCHEDULE"},
    {"EMAIL_APPOINTMENTS", "EMAIL_APPOINTMENTS"},
    {"BOOK_WEB_APPOINTMENT", "BOOK_WEB_APPOINTMENT"},
    {"PHONE_CALLS", "PHONE_CALLS"},
    {"APPOINTMENT_PHONECALL", "PHONE_CALLS"},
    {"NEWAPPOINTMENT", "NEWAPPOINTMENT"},
    {"NEWBLOCKING", "NEWAPPOINTMENT"},
    {"RECURRAPPOINTMENTS", "NEWAPPOINTMENT"},
    {"SEARCH_APPOINTMENT_ASC", "SEARCH_APPOINTMENT_ASC"},
    {"SEARCH_APPOINTMENT_DEC", "SEARCH_APPOINTMENT_ASC"},
    {"SEARCH_WAITINGLIST", "SEARCH_WAITINGLIST"},
    {"APPOINTMENT_COLORSCHEMES", "APPOINTMENT_COLORSCHEMES", "APPOINTMENT_COLOR", "ID"},
    {"RESOURCE", "RESOURCE"},
    {"RESOURCE_DETAIL", "RESOURCE_DETAIL", "RESOURCE", "ID"},
    {"RESOURCE_ALLOCATION", "RESOURCE_ALLOCATION"},
    {"RESOURCE_SCHEDULE", "RESOURCE_SCHEDULE", "RESOURCE_SCHEDULE", "LOCATION_ID;RESOURCE_ID;WEEK"},
    {"RESOURCE_SHIFT", "RESOURCE_SHIFT", "RESOURCE_SHIFT", "ID"},
    {"GetScheduledResources", "GetScheduledResources"},
    {"SCHEDULED_GROUP", "GetScheduledResources"},
    {"TIMESHEET_EXCEPTION", "TIMESHEET_EXCEPTION", "TIMESHEET_EXCEPTION", "ID"},
    {"CopyAppointment", "CopyAppointment"},
    {"CancelSpecialAppointments", "CancelSpecialAppointments"},
    {"ChangeAppointmentDescription", "CancelSpecialAppointments"},
    {"ChangeAppointmentDuration", "CancelSpecialAppointments"},
    {"ChangeAppointmentNotes", "CancelSpecialAppointments"},
    {"EmailAppointment", "CancelSpecialAppointments"},
    {"MoveAppointment", "CancelSpecialAppointments"},
    {"MoveToWaitingList", "CancelSpecialAppointments"},
    {"UpdateBlocking", "CancelSpecialAppointments"},
    {"UpdateInsigUrl", "CancelSpecialAppointments"},
    {"UndeleteBlocking", "CancelSpecialAppointments"},
    {"DeleteAppointment", "DeleteAppointment"},
    {"UpdateAppointment", "DeleteAppointment"},
    {"UndeleteAppointment", "DeleteAppointment"},
    {"ChangeResourceOrder", "ChangeResourceOrder"},
    {"ChangeSchedulingNotes", "ChangeResourceOrder"},
    {"CheckAppointment", "ChangeResourceOrder"},
    {"PostTimeSheet", "ChangeResourceOrder"},
    {"UpdateGroupAttendance", "ChangeResourceOrder"},
    {"SortResource", "ChangeResourceOrder"},
    {"CheckIn", "ChangeResourceOrder"},
    {"CheckOut", "ChangeResourceOrder"},
    {"UpdateTimeSheetactivitiesAndGoals", "ChangeResourceOrder"},
    {"SignTimeSheetActivity", "ChangeResourceOrder"},
    {"ChangeWaitingListOrder", "ChangeResourceOrder"},
    {"UpdateIncident", "ChangeResourceOrder"},
    {"SetResourceShift", "ChangeResourceOrder"},
    {"RESOURCE_AUTHORIZED", "RESOURCE_AUTHORIZED"},
    {"FinalizeTimeSheet", "FinalizeTimeSheet"},
    {"FinalizeTimeSheetVelmara", "FinalizeTimeSheet"},
    {"ChangeAppointmentStatus", "ChangeAppointmentStatus"},
    {"CheckTimeSheet", "CheckTimeSheet"},
    {"SetResourceShift", "SetResourceShift"},
    {"LOCATION_RESOURCES", "LOCATION_RESOURCES"},
    {"LocationSchedules", "LocationSchedules"},
    {"TIME_SHEET", "TIME_SHEET", "TIME_SHEET", "ID"},
    {"AdjustTimeSheet", "AdjustTimeSheet"},
    {"TIMESHEET_DETAIL", "TIMESHEET_DETAIL"},
    {"DeleteShifts", "DeleteShifts"},
    {"CheckShifts", "DeleteShifts"},
    {"CheckDuplicatedResourcesByProvider", "DeleteShifts"},
    {"CheckDuplicatedResourcesByDescription", "DeleteShifts"},
    {"SearchWaitingListClient", "DeleteShifts"},
    {"TimeSheetHasActivityGoals", "DeleteShifts"},
    {"WEB_APPOINTMENT", "WEB_APPOINTMENT"},
    {"CheckWebAppointment", "CheckWebAppointment"},
    {"WAITINGLIST_TYPE", "WAITINGLIST_TYPE", "WAITINGLIST_TYPE", "ID"},
    {"DeleteWebAppointment", "DeleteWebAppointment"},
    {"CreateTimeSheetActivities", "CreateTimeSheetActivities"},
    {"TIMESHEET_ACTIVITY_HEADER", "TIMESHEET_ACTIVITY_HEADER"},
    {"TIMESHEET_ACTIVITY_DETAIL", "TIMESHEET_ACTIVITY_DETAIL"},
    {"TIMESHEET_ACTIVITY_GOALS", "TIMESHEET_ACTIVITY_GOALS"},
    {"TIMESHEET_ACTIVITIES", "TIMESHEET_ACTIVITIES"},
    {"TIMESHEET_INCIDENTGOALS", "TIMESHEET_INCIDENTGOALS"},
    {"RESOURCE_GROUP", "RESOURCE_GROUP", "RESOURCE_GROUP", "ID"},
    {"NextDate", "NextDate"},
    {"ApplyAppointmentColor", "ApplyAppointmentColor"},
    {"INSIG_APPOINTMENT", "INSIG_APPOINTMENT"},
    {"WAITING_LIST", "WAITING_LIST"},
    {"TIMESHEET_HEADER", "TIMESHEET_HEADER"},
    {"InsertTimeSheet", "InsertTimeSheet"},
    {"UpdateLastScheduleClient", "UpdateLastScheduleClient"},
};

} // namespace

// PrefServiceName can be called while the base class is still being set up because it is static
// and touches no member of the object.
TKalmoraScheduleService::TKalmoraScheduleService()
    : TKalmoraClientService(PrefServiceName())
{
    // Runs in the body, after the base constructor has finished, because Declare works on the base
    // part of the object. The sets and the functions are passed together, since the function
    // entries mean nothing without the sets they name.
    Declare(ScheduleFieldSets, ScheduleFunctions);
}

// Being static, it gives the service name without an instance, so other code can ask for it before
// a service object exists.
QString TKalmoraScheduleService::PrefServiceName()
{
    // The name comes from the shared constant rather than a literal, so all users of that constant
    // agree on it. QLatin1String converts to a QString that holds its own copy; the constant must
    // stay within Latin-1.
    return QLatin1String(KalmoraServiceNames::Schedule);
}
