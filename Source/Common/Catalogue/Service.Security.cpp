// Result sets of "SERVICE_SECURITY": sign-in and sessions, users and roles with their permissions, process locks and the portal sign-in.
#include "Service.Security.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace {

// A row gives a field's name and type, then optionally a size, a label and a fifth text that
// repeats the name. Sizes above zero stand on the ftString rows, and integer and date rows that
// need a later value put 0 there to hold the place. A row may stop early, as both of these do, and
// the values left out take their defaults.
const TSOAFieldDecl WEB_FORGOTPASSWORD_Fields[] = {
    {"ID", ftInteger},
    {"CLIENT_ID", ftInteger},
};

// This set belongs to the ROLE_DETAIL function, which names table KALMORA_ROLES and key ID.
// VIEW_TYPE is one character wide here but 128 in the KALMORA_ROLES list below, so a value read
// from the list does not fit this field.
const TSOAFieldDecl ROLE_DETAIL_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"DESCRIPTION", ftString, 128, "Role Name", "DESCRIPTION"},
    {"VIEW_TYPE", ftString, 1, "View type", "VIEW_TYPE"},
    {"VIEW_SELF_REPORTS", ftString, 1, "Self Reports", "VIEW_SELF_REPORTS"},
    {"VIEW_SELF_SCHEDULES", ftString, 1, "Self Schedules", "VIEW_SELF_SCHEDULES"},
    {"VIEW_SELF_CLIENTS", ftString, 1, "Self Clients", "VIEW_SELF_CLIENTS"},
    {"VIEW_SELF_PROGRESSNOTES", ftString, 1, "Self ProgressNotes", "VIEW_SELF_PROGRESSNOTES"},
    {"VIEW_SELF_CONTACTLOGS", ftString, 1, "", "VIEW_SELF_CONTACTLOGS"},
};

// The counterpart of ROLE_DETAIL for one row of KALMORA_USERS, keyed by ID. DISPLAY_NAME and
// LOCKED_COUNT lack the fifth text that the other rows carry. Keep that difference in mind when
// adding a field, and follow the row that matches the new field's role.
const TSOAFieldDecl USER_DETAIL_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"NAME", ftString, 32, "User name", "NAME"},
    {"DEFAULT_SERVICE_LOCATIONID", ftInteger, 0, "Default Location Code", "DEFAULT_SERVICE_LOCATIONID"},
    {"DEFAULT_BILLING_LOCATIONID", ftInteger, 0, "Default Billing Location", "DEFAULT_BILLING_LOCATIONID"},
    {"VIEW_TYPE", ftString, 1, "View type", "VIEW_TYPE"},
    {"VIEW_SELF_REPORTS", ftString, 1, "Self Reports", "VIEW_SELF_REPORTS"},
    {"VIEW_SELF_SCHEDULES", ftString, 1, "Self Schedules", "VIEW_SELF_SCHEDULES"},
    {"VIEW_SELF_CLIENTS", ftString, 1, "Self Clients", "VIEW_SELF_CLIENTS"},
    {"VIEW_SELF_PROGRESSNOTES", ftString, 1, "Self ProgressNotes", "VIEW_SELF_PROGRESSNOTES"},
    {"ROLE_ID", ftInteger, 0, "Role", "ROLE_ID"},
    {"PROVIDER_ID", ftInteger, 0, "Provider Match", "PROVIDER_ID"},
    {"DISALLOW_REMOTE_ACCESS", ftString, 1, "Disallow remote access", "DISALLOW_REMOTE_ACCESS"},
    {"FULL_NAME", ftString, 64, "Full name", "FULL_NAME"},
    {"PARAGRAPH_EDITING_OPTION", ftString, 1, "Add/Edit Note Paragraphs to", "PARAGRAPH_EDITING_OPTION"},
    {"EMAIL_2FA", ftString, 64, "", "EMAIL_2FA"},
    {"FORCE_PASSWORD_CHANGE", ftString, 1, "", "FORCE_PASSWORD_CHANGE"},
    {"VIEW_SELF_CONTACTLOGS", ftString, 1, "", "VIEW_SELF_CONTACTLOGS"},
    {"DISPLAY_NAME", ftString, 128},
    {"LOCKED_COUNT", ftInteger},
};

// The set shares its name with a table, but the function that returns it names no table or key.
// The row with table and key is ROLE_DETAIL.
const TSOAFieldDecl KALMORA_ROLES_Fields[] = {
    {"ID", ftInteger},
    {"DESCRIPTION", ftString, 128, "Description"},
    {"VIEW_TYPE", ftString, 128, "View type"},
};

// USER_NAME has the same width, 32, as NAME in USER_DETAIL and USER_NAME in KALMORA_USERS, so a
// change to one width concerns the others too.
const TSOAFieldDecl ROLE_USERS_Fields[] = {
    {"USER_NAME", ftString, 32},
};

// Four functions return this shape: data, function, report and setting permissions. Their key is
// USER_ID, LOCATION_ID and ACTION_ID together, so user 7 with action 15 at locations 2 and 3 makes
// two separate rows. DESCRIPTION, GROUP_INDEX and VISIBILITY stand outside the key and have no
// fifth text.
const TSOAFieldDecl KALMORA_PRIVILEGES_Fields[] = {
    {"USER_ID", ftInteger, 0, "", "USER_ID"},
    {"LOCATION_ID", ftInteger, 0, "", "LOCATION_ID"},
    {"ACTION_ID", ftInteger, 0, "", "ACTION_ID"},
    {"ACCESS_PRIVILEGE", ftString, 1, "", "ACCESS_PRIVILEGE"},
    {"ADD_PRIVILEGE", ftString, 1, "", "ADD_PRIVILEGE"},
    {"EDIT_PRIVILEGE", ftString, 1, "", "EDIT_PRIVILEGE"},
    {"DELETE_PRIVILEGE", ftString, 1, "", "DELETE_PRIVILEGE"},
    {"PRIVILEGE_TYPE", ftString, 1, "", "PRIVILEGE_TYPE"},
    {"DESCRIPTION", ftString, 128},
    {"GROUP_INDEX", ftInteger},
    {"VISIBILITY", ftInteger},
};

// A list shape that carries provider and role as text, where USER_DETAIL holds PROVIDER_ID and
// ROLE_ID. Code that needs those identifiers has to open USER_DETAIL with the ID from this list.
const TSOAFieldDecl KALMORA_USERS_Fields[] = {
    {"ID", ftInteger},
    {"USER_NAME", ftString, 32, "User name"},
    {"PROVIDER_NAME", ftString, 128, "Provider"},
    {"VIEW_TYPE", ftString, 64, "View type"},
    {"DEFAULT_LOGIN_LOCATION", ftString, 128, "Login location"},
    {"LOGIN_STAMP", ftDateTime, 0, "Login time"},
    {"LOGOFF_STAMP", ftDateTime, 0, "Logout time"},
    {"ROLE", ftString, 128, "Role"},
};

// Permissions take a different form here than in KALMORA_PRIVILEGES: the identifier is text
// instead of an integer, and a single integer replaces the separate one-character access, add,
// edit and delete fields.
const TSOAFieldDecl UserPermissions_Fields[] = {
    {"SECURITY_ID", ftString, 128},
    {"PRIVILEGE", ftInteger},
};

// The permission copies, CopyRole, UnlockProcess and WEB_RESETPASSWORD all return this one
// integer, so renaming RESULT or changing its type reaches every one of them, not just the
// unlocking call.
const TSOAFieldDecl UnlockProcess_Fields[] = {
    {"RESULT", ftInteger},
};

const TSOAFieldDecl Logout_Fields[] = {
    {"PID", ftInteger},
    {"CONTEXT_ID", ftInteger},
};

// RESULT is text here, while the fields of that name in UnlockProcess and WEB_PATIENT_CHECKLOGIN
// are integers.
const TSOAFieldDecl KalmoraInit_Fields[] = {
    {"RESULT", ftString, 128},
    {"LOGIN_SESSION_TIMEOUT", ftInteger},
};

// Most names here start with USER_, unlike the matching ones in WEB_LOGIN2: USER_PROVIDERID here
// is PROVIDER_ID there. Code that reads fields by name therefore cannot serve both results
// unchanged.
const TSOAFieldDecl Login_Fields[] = {
    {"USER_ID", ftInteger},
    {"SESSION_ID", ftInteger},
    {"USER_LOGINLOCATIONID", ftInteger},
    {"USER_SERVICELOCATIONID", ftInteger},
    {"USER_BILLINGLOCATIONID", ftInteger},
    {"USER_REGIONID", ftInteger},
    {"USER_PROVIDERID", ftInteger},
    {"USER_SCHEDULECLIENTID", ftInteger},
    {"USER_SCHEDULELOCATIONID", ftInteger},
    {"USER_VIEWTYPE", ftString, 1},
    {"USER_VIEWSELFREPORTS", ftString, 1},
    {"USER_VIEWSELFSCHEDULES", ftString, 1},
    {"USER_VIEWSELFCLIENTS", ftString, 1},
    {"USER_FULLNAME", ftString, 128},
    {"USER_DURATION", ftInteger},
    {"USER_EXPIRED", ftString, 1},
    {"V1", ftInteger},
    {"V2", ftInteger},
};

// Shared by both user searches, the check for duplicated users and TakeoverProcess, so a field
// added for one of them is declared for the other three as well.
const TSOAFieldDecl SearchUser_Fields[] = {
    {"ID", ftInteger},
};

// The name is USERID without an underscore, unlike USER_ID in the other sets, and a lookup by name
// has to spell it that way.
const TSOAFieldDecl ChangePassword_Fields[] = {
    {"USERID", ftInteger},
};

const TSOAFieldDecl Locations_Fields[] = {
    {"ID", ftInteger},
    {"CODE", ftString, 16},
    {"COMPANY_NAME", ftString, 128},
    {"STREET", ftString, 128},
    {"CITY", ftString, 32},
    {"POSTAL_CODE", ftString, 16},
    {"REGION", ftString, 16},
};

// WEB_LOGIN has no set of its own and is mapped to this one, so both sign-in functions must return
// these fields.
const TSOAFieldDecl WEB_LOGIN2_Fields[] = {
    {"SESSION_ID", ftInteger},
    {"LOCATION_ID", ftInteger},
    {"LOCATION_NAME", ftString, 128},
    {"PROVIDER_ID", ftInteger},
    {"USER_ID", ftInteger},
    {"BILLINGLOCATION_ID", ftInteger},
    {"SERVICELOCATION_ID", ftInteger},
    {"VIEW_TYPE", ftString, 1},
    {"COUNTRY_ID", ftInteger},
    {"EMAIL_2FA", ftString, 64},
    {"VIEW_SELF_REPORTS", ftString, 1},
    {"V1", ftInteger},
    {"V2", ftInteger},
    {"PW_EXPIRED", ftString, 1},
};

// WEB_PATIENT_LOGIN and WEB_PATIENT_UPDATELOGIN both return this set. It holds two addresses: the
// plain names and those starting with CLINIC_, where the postal code is spelled CLINIC_POSTALCODE
// against POSTAL_CODE. INCIDENT_ID and ACTIVE_INCIDENTID are separate fields, and the two dates
// carry no time of day.
const TSOAFieldDecl WEB_PATIENT_LOGIN_Fields[] = {
    {"SESSION_ID", ftInteger},
    {"CLIENT_ID", ftInteger},
    {"LAST_NAME", ftString, 32},
    {"FIRST_NAME", ftString, 32},
    {"INCIDENT_ID", ftInteger},
    {"PROVIDER_ID", ftInteger},
    {"FEE_ID", ftInteger},
    {"LOCATION_ID", ftInteger},
    {"BILLINGLOCATION_ID", ftInteger},
    {"MAX_BOOKING_WEEKS", ftInteger},
    {"WEBOOKING_CONFIRMATION_REQUIRED", ftString, 1},
    {"WEB_BOOKING", ftString, 1},
    {"DESCRIPTION", ftString, 128},
    {"CONTACT_DATE", ftDate},
    {"WEB_ALLOW_ALLFEECODES", ftString, 1},
    {"WEB_ALLOW_ALLPROVIDERS", ftString, 1},
    {"ALLOW_ENTER_INSURANCE_INFO", ftString, 1},
    {"ALLOW_REVIEW_TERMS_CONDITIONS", ftString, 1},
    {"CONTACT_MESSAGE", ftString, 1024},
    {"CONFIRMATION_MESSAGE", ftString, 1024},
    {"ACTIVE_INCIDENTID", ftInteger},
    {"STREET", ftString, 128},
    {"CITY", ftString, 32},
    {"REGION", ftString, 16},
    {"POSTAL_CODE", ftString, 16},
    {"CLINIC_NAME", ftString, 128},
    {"CLINIC_STREET", ftString, 128},
    {"CLINIC_CITY", ftString, 32},
    {"CLINIC_REGION", ftString, 16},
    {"CLINIC_POSTALCODE", ftString, 16},
    {"CLINIC_PHONE", ftString, 32},
    {"CLINIC_EMAIL", ftString, 64},
    {"DISCHARGE_DATE", ftDate},
};

const TSOAFieldDecl WEB_PATIENT_CHECKLOGIN_Fields[] = {
    {"RESULT", ftInteger},
    {"SESSION_ID", ftInteger},
    {"CLIENT_ID", ftInteger},
};

const TSOAFieldDecl LastLoginLocation_Fields[] = {
    {"LOCATION_ID", ftInteger},
};

// The declared result is the address field alone; no field for the code itself is declared.
const TSOAFieldDecl GetVerificationCode_Fields[] = {
    {"EMAIL_2FA", ftString, 64},
};

const TSOAFieldDecl LockProcess_Fields[] = {
    {"ID", ftInteger},
    {"LOCKED_BY", ftString, 256},
    {"USER_NAME", ftString, 32},
};

const TSOAFieldDecl SESSION_DETAIL_Fields[] = {
    {"ID", ftInteger},
    {"TOKEN", ftString, 256},
    {"USER_ID", ftInteger},
    {"CLIENT_ID", ftInteger},
    {"LAST_VISIT", ftDateTime},
    {"GROUP_ID", ftInteger},
};

// Gives each array the name by which SecurityFunctions refers to it. The link is plain text, so
// the compiler does not notice a misspelled set name; a new array needs a row here and a function
// row that repeats the name exactly.
const TSOAFieldSetDecl SecurityFieldSets[] = {
    {"WEB_FORGOTPASSWORD", WEB_FORGOTPASSWORD_Fields},
    {"ROLE_DETAIL", ROLE_DETAIL_Fields},
    {"USER_DETAIL", USER_DETAIL_Fields},
    {"KALMORA_ROLES", KALMORA_ROLES_Fields},
    {"ROLE_USERS", ROLE_USERS_Fields},
    {"KALMORA_PRIVILEGES", KALMORA_PRIVILEGES_Fields},
    {"KALMORA_USERS", KALMORA_USERS_Fields},
    {"UserPermissions", UserPermissions_Fields},
    {"UnlockProcess", UnlockProcess_Fields},
    {"Logout", Logout_Fields},
    {"KalmoraInit", KalmoraInit_Fields},
    {"Login", Login_Fields},
    {"SearchUser", SearchUser_Fields},
    {"ChangePassword", ChangePassword_Fields},
    {"Locations", Locations_Fields},
    {"WEB_LOGIN2", WEB_LOGIN2_Fields},
    {"WEB_PATIENT_LOGIN", WEB_PATIENT_LOGIN_Fields},
    {"WEB_PATIENT_CHECKLOGIN", WEB_PATIENT_CHECKLOGIN_Fields},
    {"LastLoginLocation", LastLoginLocation_Fields},
    {"GetVerificationCode", GetVerificationCode_Fields},
    {"LockProcess", LockProcess_Fields},
    {"SESSION_DETAIL", SESSION_DETAIL_Fields},
};

// Function, field set, tables, key fields, index fields.
const TSOAFunctionDecl SecurityFunctions[] = {
    {"WEB_FORGOTPASSWORD", "WEB_FORGOTPASSWORD"},
    {"ROLE_DETAIL", "ROLE_DETAIL", "KALMORA_ROLES", "ID"},
    {"USER_DETAIL", "USER_DETAIL", "KALMORA_USERS", "ID"},
    {"KALMORA_ROLES", "KALMORA_ROLES"},
    {"ROLE_USERS", "ROLE_USERS"},
    {"DATA_PERMISSIONS", "KALMORA_PRIVILEGES", "KALMORA_PRIVILEGES", "USER_ID;LOCATION_ID;ACTION_ID"},
    {"FUNC_PERMISSIONS", "KALMORA_PRIVILEGES", "KALMORA_PRIVILEGES", "USER_ID;LOCATION_ID;ACTION_ID"},
    {"REPORT_PERMISSIONS", "KALMORA_PRIVILEGES", "KALMORA_PRIVILEGES", "USER_ID;LOCATION_ID;ACTION_ID"},
    {"SETTING_PERMISSIONS", "KALMORA_PRIVILEGES", "KALMORA_PRIVILEGES", "USER_ID;LOCATION_ID;ACTION_ID"},
    {"KALMORA_USERS", "KALMORA_USERS"},
    {"UserPermissions", "UserPermissions"},
    {"CopyDataPermissions", "UnlockProcess"},
    {"CopyDataPermissionsByZone", "UnlockProcess"},
    {"CopyFuncPermissions", "UnlockProcess"},
    {"CopyFuncPermissionsByZone", "UnlockProcess"},
    {"CopyReportPermissions", "UnlockProcess"},
    {"CopyReportPermissionsByZone", "UnlockProcess"},
    {"CopyRole", "UnlockProcess"},
    {"CopySettingPermissions", "UnlockProcess"},
    {"CopySettingPermissionsByZone", "UnlockProcess"},
    {"UnlockProcess", "UnlockProcess"},
    {"WEB_RESETPASSWORD", "UnlockProcess"},
    {"", "Logout"},
    {"KalmoraInit", "KalmoraInit"},
    {"Login", "Login"},
    {"CheckDuplicatedUsers", "SearchUser"},
    {"SearchUser", "SearchUser"},
    {"SearchUserByProvider", "SearchUser"},
    {"TakeoverProcess", "SearchUser"},
    {"ChangePassword", "ChangePassword"},
    {"Locations", "Locations"},
    {"WEB_LOGIN", "WEB_LOGIN2"},
    {"WEB_LOGIN2", "WEB_LOGIN2"},
    {"WEB_PATIENT_LOGIN", "WEB_PATIENT_LOGIN"},
    {"WEB_PATIENT_UPDATELOGIN", "WEB_PATIENT_LOGIN"},
    {"WEB_PATIENT_CHECKLOGIN", "WEB_PATIENT_CHECKLOGIN"},
    {"LastLoginLocation", "LastLoginLocation"},
    {"GetVerificationCode", "GetVerificationCode"},
    {"", "LockProcess"},
    {"SESSION_DETAIL", "SESSION_DETAIL"},
};

} // namespace

// The service name goes to the base class first, then the body declares the result sets.
TKalmoraSecurityService::TKalmoraSecurityService()
    : TKalmoraClientService(PrefServiceName())
{
    // Sets and functions go in together because the second column of the function table names
    // entries of the set table.
    Declare(SecurityFieldSets, SecurityFunctions);
}

// Static because the constructor calls it while preparing the base class, when no member function
// of the object may be used yet.
QString TKalmoraSecurityService::PrefServiceName()
{
    // The text comes from the shared list of service names, so a caller that addresses the service
    // through the same constant cannot drift from it.
    return QLatin1String(KalmoraServiceNames::Security);
}
