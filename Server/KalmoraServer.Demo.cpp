// The settings tables the client reads at sign-in, and the demo data set: one
// office, an administrator with every right there, and the settings rows.
#include "KalmoraServer.h"

#include "KalmoraServerDB.h"

namespace {
// The rights the client tests: screen module numbers and action numbers.
const int DemoActionIDs[] = {
        10010, 10011, 10012, 10013, 10014, 10015, 10016, 10017, 10018, 10019, 10020, 10021, 10022, 10023, 10024,
        10025, 10026, 10027, 10028, 10029, 10030, 10031, 10032, 10033, 10034, 10041, 10051, 10060, 10070, 10080,
        10090, 10091, 10092, 10100, 10101, 10200, 10300, 10400, 10500, 10600, 10700, 10800, 10801, 10900, 11010,
        11020, 11021, 11022, 11030, 11040, 11050, 11060, 11061, 11062, 11070, 11080, 11090, 11091, 11100, 11110,
        11120, 11130, 11140, 11141, 11150, 11151, 11160, 11161, 11170, 11180, 11190, 11191, 11200, 11201, 11210,
        11220, 11230, 11240, 11250, 11260, 11270, 11280, 11290, 11300, 11310, 11320, 11400, 11500, 11501, 11600,
        11610, 12200, 12201, 12300, 12301, 12400, 20010, 20011, 20012, 20013, 20014, 20015, 20020, 20021, 20030,
        20040, 20045, 20050, 20060, 20070, 20080, 20100, 20101, 20120, 20140, 20150, 20170, 20180, 20190, 20200,
        20300, 20400, 20500, 20600, 21010, 21011, 21012, 21013, 21014, 21015, 21070, 21090, 21100, 21110, 21111,
        21140, 21150, 21151, 21160, 21170, 21180, 21200, 21300, 21400, 21401, 21500, 21501, 21502, 21503, 21600,
        21700, 21800, 21900, 22000, 22001, 22012, 22014, 22015, 22100, 22200, 22300, 22400, 22500, 22600, 22601,
        22700, 22800, 22900, 23000, 23010, 23110, 23120, 23130, 23131, 23150, 23180, 23190, 30010, 30015, 30016,
        30020, 30030, 30040, 30045, 30050, 30060, 30070, 30080, 30081, 30090, 30100, 30110, 30120, 30130, 30160,
        30170, 30180, 30181, 30190, 30200, 30210, 30220, 30230, 30240, 30250, 30260, 30270, 30280, 30290, 30300,
        30310, 30320, 30330, 30350, 30360, 30370, 30380, 30390, 30430, 30500, 30600, 30700, 30800, 31010, 31015,
        31020, 31070, 31080, 32010, 32020, 32030, 32040, 32050, 32060, 32070, 32080, 32090, 32100, 32110, 32120,
        32130, 32140, 32150, 32160, 32170, 32180, 32190, 32200, 32210, 32220, 32230, 32240, 32250, 32260, 32270,
        32280, 32290, 32400, 32500, 33010, 33020, 33030, 33050, 40010, 40020, 40030, 40040, 40050, 40120, 40130,
        40140, 40150, 40170, 40190, 50020, 50030, 90000, 90001, 90002, 90003, 90005, 90006, 90007, 90008, 90009,
        90010, 90012,
};

// One column of a settings table. The arrays below are the only list of these columns:
// CreateSettingsSchema turns each entry into SQL through ColumnDecl, so a setting is added by
// adding an entry, not by editing a CREATE TABLE text.
struct TSetting
{
    // Goes into the SQL unquoted and exactly as written, so it must be a plain Latin-1 identifier
    // that is valid as a column name.
    const char *Name;
    char Kind; // B Boolean (Y/N), I integer, C fixed-point number, T text
};

// Columns of GLOBAL_SETTINGS after its key COUNTRYID. Names must be unique within the list and
// must not repeat the key, or the CREATE TABLE is invalid. The kind doesn't always follow from the
// name: CAN_BOOK_ONLINE reads like a flag but is T, so it starts as empty text and not as 'N'.
// LoadDemo names some of these columns in its INSERT, so a rename here has to be made there too.
const TSetting GlobalSettingColumns[] = {
    {"EDITION", 'I'}, {"POSTALCODE_CAPTION", 'T'}, {"POSTALCODE_FORMAT", 'T'}, {"REGION_CAPTION", 'T'},
    {"SSN_CAPTION", 'T'}, {"SSN_FORMAT", 'T'}, {"CURRENCY_CODE", 'T'}, {"LABEL_OCCUPATION", 'T'},
    {"LABEL_SUPERVISOR", 'T'}, {"APPT_LABEL_LATER", 'T'}, {"APPT_LABEL_REBOOK", 'T'}, {"APPT_LABEL_HOLD", 'T'},
    {"MULTIPLE_SITE", 'B'}, {"ENFORCE_BILLINGRULE", 'B'}, {"MULTIPLE_ENTRIES", 'B'}, {"ENTRY_APPLYOVERPAYMENT", 'T'},
    {"DEFAULTPAYOR_INVOICESTYLEID", 'I'}, {"FIRSTDAYOFWEEK", 'I'}, {"PROGRESSNOTE_READONLY_COMPLETED", 'B'},
    {"DOCUMENT_READONLY_COMPLETED", 'B'}, {"AUTO_FILENUMBER", 'B'}, {"USE_MULTIPLE_PAYMENT_PANEL", 'B'},
    {"AUTO_CHECKINTIME_WHEN_ARRIVED", 'B'}, {"DIVISION_REQUIRED", 'B'}, {"REFERRALSOURCE_REQUIRED", 'B'},
    {"REFERRALDATE_REQUIRED", 'B'}, {"GROUP_ENABLED", 'B'}, {"TIMESHEET_ENABLED", 'B'},
    {"SCHEDULE_APPOINTMENT_COLOR", 'I'}, {"SCHEDULE_BLOCKING_COLOR", 'I'}, {"SCHEDULE_UNAVAILABLE_COLOR", 'I'},
    {"SCHEDULE_GROUP_COLOR", 'I'}, {"SCHEDULE_NOTCHANGETIMESHEETAPPT", 'B'}, {"CLIENT_AUTO_INVOICE", 'B'},
    {"COMMENT_FOR_CANCELLED_APPT", 'B'}, {"COMMENT_FOR_NOSHOW", 'B'}, {"FORCE_CONTACTLOG", 'B'},
    {"ENABLE_PQRSFUNC_AUTOMATION", 'B'}, {"PAYMENT_INFO", 'B'}, {"SUBJECTIVE_CAPTION", 'T'},
    {"OBJECTIVE_CAPTION", 'T'}, {"ASSESSMENT_CAPTION", 'T'}, {"PLAN_CAPTION", 'T'}, {"SOAP_CAPTION", 'T'},
    {"SHOW_CLIENT_INTAKE", 'B'}, {"PAYOR_F5F6_SHOWALLLOCATIONS", 'B'}, {"DEFAULT_AUTOCALL_PHONE", 'T'},
    {"DEFAULT_AUTOTEXT_PHONE", 'T'}, {"DEDUCTIBLE_SHOWONLY", 'B'}, {"DEDUCTIBLE_SHOWONLY_FORCE", 'B'},
    {"COPAY_SHOWONLY", 'B'}, {"COPAY_SHOWONLY_FORCE", 'B'}, {"GOAL_REQUIRED", 'B'}, {"PQRSFLR_ENTRY_PROTECTION", 'T'},
    {"ENABLE_TIMEPERUNIT", 'B'}, {"RECORD_VIEWLOG", 'B'}, {"ENFORCE_MINIMUM_DURATION", 'B'},
    {"ALLOW_BOOK_UNAVAILABLETIMES", 'B'}, {"EMR", 'B'}, {"PROGRESSNOTE_REPORT_STYLE", 'I'}, {"CAN_BOOK_ONLINE", 'T'},
    {"CAN_CANCEL_ONLINE", 'T'}, {"REQUIRE_LONGTERM_GOAL", 'B'}, {"SUBJECTIVE_TIMED", 'B'}, {"OBJECTIVE_TIMED", 'B'},
    {"ASSESSMENT_TIMED", 'B'}, {"PLAN_TIMED", 'B'}, {"NO_PHONE_FORMAT", 'B'}, {"TIME_CROSS_CHECKING", 'B'},
    {"USE_RVU", 'B'}, {"ENABLE_PROVIDER_MATCHING", 'B'}, {"AUTO_CALC_DURATION", 'B'},
    {"SCHEDULE_ALLOWALLLOCATIONS", 'B'}, {"DEADLOCK_RETRY_COUNT", 'I'}, {"DEADLOCK_RETRY_INTERVAL", 'C'},
    {"TIMEINOUT_REQUIRED", 'B'}, {"SHOW_CANNED_DOCS", 'B'}, {"SHOW_COMP_SERVICE", 'B'}, {"ENABLE_DOCUMENT_LOCK", 'B'},
    {"RACE_CAPTION", 'T'}, {"WC_TEXT_PROVIDER_APPT_CANCELLED", 'B'}, {"WC_TEXT_PROVIDER_APPT_ARRIVED", 'B'},
    {"WC_TEXT_CLIENT_APPT_CANCELLED", 'B'}, {"APPT_CANCEL_FOLLOWUP_COMMENT", 'T'}, {"WC_TEXT_CLIENT_APPT_BOOKED", 'B'},
    {"APPT_BOOKED_MESSAGE", 'T'},
};

// Columns of USER_SETTINGS after its key USERID, under the same naming rules as the global list.
// The numbered INTEGRATION_ columns are not here; CreateSettingsSchema adds them in a loop, and
// their names must not be repeated in this list.
const TSetting UserSettingColumns[] = {
    {"NOTES_SHOWINLISTVIEWS", 'B'}, {"NOTES_SHOWCOVERAGE", 'B'}, {"NOTES_SHOWRECEIVABLES", 'B'},
    {"SHOW_LASTUPDATES", 'B'}, {"SHOW_ALLINCIDENTS_BALANCE", 'B'}, {"NOTES_SHOWEXPIRED", 'B'},
    {"SHOW_NOTESINLISTVIEW", 'B'}, {"SHOW_COVERAGENOTES", 'B'}, {"SHOW_RECEIVABLENOTES", 'B'},
    {"SCHEDULE_RESOURCEID", 'I'}, {"ENABLE_ASSOCIATEDFEERECOGNITION", 'B'}, {"NOTES_MAX_LINES", 'I'},
    {"SCHEDULE_ONEDAY_AT_A_TIME", 'B'}, {"SCHEDULE_CREATETRANSACTION_ON", 'T'}, {"PROGRESSNOTE_FONT_NAME", 'T'},
    {"PROGRESSNOTE_FONT_SIZE", 'I'}, {"SCHEDULE_SHOWALLCLIENT", 'B'}, {"SCHEDULE_SHOW_DATES_ON_REPORT", 'B'},
    {"CLIENTLISTING_ALLLOCATIONS", 'B'}, {"SCHEDULE_EMAILSINGLEAPPOINTMENT", 'B'}, {"SCHEDULE_DEFAULTTOALLHOURS", 'B'},
    {"STARTUP_SCREEN", 'T'}, {"SCHEDULE_INCLUDEDISCHARGECLIENT", 'T'}, {"SCHEDULE_CONFIRM_WHENMOVINGAPPT", 'B'},
    {"CLIENTLISTING_SHOWREFRESH", 'B'}, {"SCHEDULE_SHOWREFRESH", 'B'}, {"DOC_SORTBY_CREATEDATE", 'B'},
    {"USE_SHADECOLOR", 'B'}, {"SHOW_LASTPROGRESSNOTE_NUMBER", 'I'}, {"TRIGGER_WAITINGLIST", 'B'},
    {"REPORT_DEFAULT_ALLLOCATION", 'B'}, {"SCHEDULE_SHOWTREATMENTLOCATION", 'B'}, {"DONOT_COUNT_AS_AVAILABLE", 'B'},
    {"SCHEDULER_SHOW_CURRENTTIME", 'B'}, {"STATUS_APPLYOVERPAYMENT", 'B'}, {"BELL_ON_REMINDERS", 'B'},
    {"AUTOLOGOUT_INTERVAL", 'I'}, {"MULTI_PAYMENT_ENTRY_ORDER", 'T'}, {"AUTO_EXPAND_PHRASES", 'B'},
    {"PARAGRAPH_EDITING_OPTION", 'T'}, {"SHOW_PARAGRAPH_PREVIEWS", 'B'}, {"CLIENTLISTING_RESTOREPOSITION", 'B'},
    {"SCHEDULE_AUTOZOOM", 'B'}, {"WIREDCLIENT_LOG", 'B'}, {"PROGRESSNOTE_TIMEINOUT_OPTION", 'T'},
    {"USE_FULL_SERVICE_ENTRY_ONLY", 'B'}, {"SKD_CHARGE_DAILYNOTES_EXCLUSIVE", 'B'}, {"ENHANCED_F5_SCREENS", 'B'},
    {"AI_ENABLED", 'B'},
};

// Builds the declaration of one column, name, type and default together: {"EDITION", 'I'} gives
// "EDITION INTEGER DEFAULT 0". Every branch supplies a default, which lets an INSERT name only the
// columns it cares about. There is no NOT NULL, so a NULL written explicitly is still stored.
QString ColumnDecl(const TSetting &s)
{
    const QString name = QString::fromLatin1(s.Name);
    switch (s.Kind) {
    case 'B':
        return name + QStringLiteral(" VARCHAR(1) DEFAULT 'N'");
    case 'I':
        return name + QStringLiteral(" INTEGER DEFAULT 0");
    case 'C':
        return name + QStringLiteral(" CURRENCY DEFAULT 0");
    // Handles T and any letter without a case of its own.
    default:
        return name + QStringLiteral(" VARCHAR(255) DEFAULT ''");
    }
}
} // namespace

// Collects the column declarations in two lists, then creates the four settings tables. IF NOT
// EXISTS makes a repeated call harmless, but it also means an existing table is left as it is: an
// entry added to the arrays later reaches new databases only, and an older one needs its own ALTER
// TABLE.
void TKalmoraServer::CreateSettingsSchema()
{
    // The key opens the list, and join puts the commas between entries only, so the text runs
    // "COUNTRYID INTEGER PRIMARY KEY, EDITION INTEGER DEFAULT 0, ..." with no trailing comma.
    QStringList global{QStringLiteral("COUNTRYID INTEGER PRIMARY KEY")};
    for (const TSetting &s : GlobalSettingColumns)
        global << ColumnDecl(s);
    QStringList user{QStringLiteral("USERID INTEGER PRIMARY KEY")};
    for (const TSetting &s : UserSettingColumns)
        user << ColumnDecl(s);
    // Adds eight name and program pairs, from INTEGRATION_NAME1 and INTEGRATION_PROGRAM1 to
    // INTEGRATION_NAME8 and INTEGRATION_PROGRAM8, sixteen columns in all.
    for (int n = 1; n <= 8; ++n)
        user << QStringLiteral("INTEGRATION_NAME%1 VARCHAR(64) DEFAULT ''").arg(n)
             << QStringLiteral("INTEGRATION_PROGRAM%1 VARCHAR(255) DEFAULT ''").arg(n);
    // The lambda borrows both lists by reference, so it has to finish before this method returns.
    Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS GLOBAL_SETTINGS (%1)").arg(global.join(QStringLiteral(", "))));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS USER_SETTINGS (%1)").arg(user.join(QStringLiteral(", "))));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS POSTALCODE_FORMATS (ID INTEGER PRIMARY KEY, "
                                   "POSTALCODE_FORMAT VARCHAR(32))"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS SSN_FORMATS (ID INTEGER PRIMARY KEY, SSN_FORMAT "
                                   "VARCHAR(32))"));
    });
}

// Ties four function names of one service to the tables made by CreateSettingsSchema. The last two
// arguments repeat a table name and its primary key column as plain text, which the compiler can't
// check, so a rename in the schema must be repeated here.
void TKalmoraServer::RegisterSettings()
{
    const QString lookup = QStringLiteral("SERVICE_LOOKUP");
    RegisterTableFunction(lookup, QStringLiteral("GlobalSettings"), QStringLiteral("GLOBAL_SETTINGS"),
                          QStringLiteral("COUNTRYID"));
    RegisterTableFunction(lookup, QStringLiteral("UserSettings"), QStringLiteral("USER_SETTINGS"),
                          QStringLiteral("USERID"));
    RegisterTableFunction(lookup, QStringLiteral("PostalCodeFormat"), QStringLiteral("POSTALCODE_FORMATS"),
                          QStringLiteral("ID"));
    RegisterTableFunction(lookup, QStringLiteral("SSNFormat"), QStringLiteral("SSN_FORMATS"), QStringLiteral("ID"));
}

// Fills an empty database. The settings tables must exist first, as must those for users, offices
// and privileges. The order inside matters as well: the id returned by AddUser keys the privilege
// rows and the user's settings row.
void TKalmoraServer::LoadDemo()
{
    // Only the user count is tested. A single user of any name is enough to skip everything below,
    // including the office and settings rows.
    if (Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS")).toInt() > 0)
        return; // a demo database that exists already keeps its data
    // The id is fixed at 1 because the privilege rows below name office 1 literally.
    Exec(QStringLiteral("INSERT INTO LOCATIONS (ID, CODE, COMPANY_NAME, STREET, CITY, POSTAL_CODE, REGION) VALUES "
                        "(1, 'MAIN', 'Kalmora Demo Clinic', '100 Main Street', 'Springfield', '62701', 'IL')"));
    const int admin = AddUser(QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("Administrator"), 1);
    Run([&](QSqlDatabase &db) {
        // One transaction covers the privilege and settings rows, so the long loop doesn't commit
        // once per row and the rows become visible together at the commit. The office and the user
        // were written before it and are not part of it.
        db.transaction();
        // One row per action number, with all four rights set to 'Y'. The two placeholders are
        // filled by position, user first and action second, so the first pass writes (admin, 1,
        // 10010, 'Y', 'Y', 'Y', 'Y', 'D'). A number added to DemoActionIDs is granted here with no
        // other change.
        for (int action : DemoActionIDs)
            SQLExec(db,
                    QStringLiteral("INSERT OR REPLACE INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, "
                                   "ACCESS_PRIVILEGE, ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, PRIVILEGE_TYPE) "
                                   "VALUES (?, 1, ?, 'Y', 'Y', 'Y', 'Y', 'D')"),
                    {admin, action});
        // Columns not named here take their defaults from ColumnDecl: EMR becomes 'N' and
        // SOAP_CAPTION empty, for instance. PAYMENT_INFO has to be named because its 'Y' differs
        // from the default.
        SQLExec(db,
                QStringLiteral("INSERT INTO GLOBAL_SETTINGS (COUNTRYID, EDITION, POSTALCODE_CAPTION, POSTALCODE_FORMAT, "
                               "REGION_CAPTION, SSN_CAPTION, SSN_FORMAT, CURRENCY_CODE, DEFAULTPAYOR_INVOICESTYLEID, "
                               "FIRSTDAYOFWEEK, MULTIPLE_SITE, PAYMENT_INFO, DEADLOCK_RETRY_COUNT, "
                               "DEADLOCK_RETRY_INTERVAL) VALUES (2, 0, 'Zip Code', '99999{-9999}', 'State', 'SSN', "
                               "'999-99-9999', 'USD', 17, 1, 'N', 'Y', 5, 1)"));
        // Keyed by the id from AddUser. The unnamed columns again start at their defaults, so
        // AI_ENABLED is 'N' and AUTOLOGOUT_INTERVAL is 0.
        SQLExec(db, QStringLiteral("INSERT INTO USER_SETTINGS (USERID, NOTES_MAX_LINES, PROGRESSNOTE_FONT_NAME, "
                                   "PROGRESSNOTE_FONT_SIZE, STARTUP_SCREEN) VALUES (?, 3, 'DejaVu Sans', 10, 'M_A_3')"),
                {admin});
        // Row 2 of this table and of SSN_FORMATS holds the same text as the GLOBAL_SETTINGS row
        // above. The text is copied, not linked by id, so a change to one must be made in the
        // other by hand.
        SQLExec(db, QStringLiteral("INSERT INTO POSTALCODE_FORMATS (ID, POSTALCODE_FORMAT) VALUES (1, 'X9X 9X9'), "
                                   "(2, '99999{-9999}')"));
        SQLExec(db, QStringLiteral("INSERT INTO SSN_FORMATS (ID, SSN_FORMAT) VALUES (1, '999 999 999'), (2, "
                                   "'999-99-9999')"));
        db.commit();
    });
}
