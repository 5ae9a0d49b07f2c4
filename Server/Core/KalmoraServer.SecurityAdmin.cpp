// Security administration on the development server: the role and user
// lists, role and user records, the privilege grids per location with their
// copy functions, role copies, duplicate-name checks, unlocking and the user
// searches. A user's sign-in rights are his own rows together with his role's.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServer.PasswordRules.h"

#include "Exceptions.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServerDB.h"
#include "Catalogue/KalmoraActionRights.h"
#include "Catalogue/KalmoraScreenRights.h"
#include "Catalogue/KalmoraTableRights.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

namespace KalmoraServerSecurityAdminArea {

using TCall = TKalmoraServer::TCall;

// Services the handlers are registered under in Register: the Roles and Providers pick lists go
// under Lookup, and the rest of the handlers here under Security.
const QString Security = QLatin1String(KalmoraServiceNames::Security);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

using KalmoraServerAreaHelpers::IDLines;
using KalmoraServerAreaHelpers::Value;

// The users screen reads its name=ID lists split at line feeds.
const QString LineFeed = QStringLiteral("\n");

// Hides the shared helper behind a version that fixes the separator to LineFeed, so Roles and
// Providers can't send their lists with another one. The SQL must select the name first and the ID
// second, because each line reads name=ID.
QString NameValueLines(TKalmoraServer &server, const QString &ASql, const QVariantList &ABinds = {})
{
    return KalmoraServerAreaHelpers::NameValueLines(server, ASql, ABinds, LineFeed);
}

// The privileges a role or user can be given, by category: "D" data screens,
// "F" functions, "R" reports, "S" settings. VISIBILITY: 1 add, 2 edit,
// 4 delete, 8 view/allow.
const char *const ActionsSchema =
    "CREATE TABLE IF NOT EXISTS SECURITY_ACTIONS (ID INTEGER NOT NULL, CATEGORY VARCHAR(1) NOT NULL, "
    "DESCRIPTION VARCHAR(128), GROUP_INDEX INTEGER DEFAULT 0, VISIBILITY INTEGER DEFAULT 15, "
    "PRIMARY KEY (ID, CATEGORY))";

// Because of OR IGNORE on the key (ID, CATEGORY), a row already stored stays as it is: changing a
// description or VISIBILITY here doesn't reach a database that has the row. VISIBILITY is a sum of
// the bits above: 9 is add and view (1 + 8), 10 is edit and view (2 + 8), 15 is all four.
const char *const DefaultActions =
    "INSERT OR IGNORE INTO SECURITY_ACTIONS (ID, CATEGORY, DESCRIPTION, GROUP_INDEX, VISIBILITY) VALUES "
    "(10011, 'D', 'Clients', 0, 15), (10021, 'D', 'Payors', 0, 15), (10031, 'D', 'Providers', 0, 15), "
    "(10041, 'D', 'Locations', 0, 15), (11190, 'D', 'Security Users', 1, 8), "
    "(11191, 'D', 'Security User Detail', 1, 15), (11200, 'D', 'Security Roles', 1, 8), "
    "(11201, 'D', 'Security Role Detail', 1, 15), (23000, 'F', 'Unlock user accounts', 0, 8), "
    "(24000, 'F', 'Export data', 0, 8), (30001, 'R', 'Client list', 0, 9), (30002, 'R', 'Daily summary', 0, 9), "
    "(40001, 'S', 'Global settings', 0, 10), (40002, 'S', 'User settings', 0, 10)";

// Every report a role can be given, one row each, under the name its menu
// entry or options screen carries: the role editor lists what the server
// lists ("Show Financial Data" only where the report has it).
const char *const ReportActions =
    "INSERT OR IGNORE INTO SECURITY_ACTIONS (ID, CATEGORY, DESCRIPTION, GROUP_INDEX, VISIBILITY) VALUES "
    "(30010, 'R', 'Accounts Receivable by Invoice', 0, 8), (30015, 'R', 'Accounts Receivable Lag', 0, 8), "
    "(30016, 'R', 'Accounts Receivable Worklist', 0, 8), "
    "(30020, 'R', 'Accounts Receivable by Services (Unpaid Services)', 0, 8), "
    "(30030, 'R', 'Client Listing Report', 0, 9), (30040, 'R', 'Invoice Journal', 0, 8), "
    "(30045, 'R', 'Invoice Summary', 0, 8), (30050, 'R', 'Payment Journal', 0, 8), "
    "(30060, 'R', 'Payment Application Report', 0, 8), (30070, 'R', 'Revenue Report', 0, 8), "
    "(30080, 'R', 'Compensation Report (Provider)', 0, 8), (30081, 'R', 'Compensation Report (Fee Type)', 0, 8), "
    "(30090, 'R', 'Unbilled Services', 0, 8), (30100, 'R', 'Referral/Association Report', 0, 9), "
    "(30110, 'R', 'Physician and Evaluation Tracking', 0, 8), "
    "(30120, 'R', 'General Ledger Posting & Audit Trail', 0, 8), (30130, 'R', 'Funding Report', 0, 9), "
    "(30140, 'R', 'Revenue Trend Report', 0, 8), (30150, 'R', 'Referral Trend Report', 0, 8), "
    "(30160, 'R', 'Treatment Statistics', 0, 8), (30170, 'R', 'Operations Summary', 0, 8), "
    "(30180, 'R', 'Document & Progress Note Status Report', 0, 8), (30181, 'R', 'Progress Note', 0, 8), "
    "(30190, 'R', 'Patient Fall-Off Report', 0, 9), (30200, 'R', 'Billing Sheets', 0, 8), "
    "(30210, 'R', 'Office Day at-a-Glance', 0, 8), (30220, 'R', 'Resource Day Sheets', 0, 8), "
    "(30230, 'R', 'Resource Day at-a-Glance', 0, 8), (30240, 'R', 'Resource Week at-a-Glance', 0, 8), "
    "(30250, 'R', 'Payor Revenue Trend', 0, 8), (30260, 'R', 'Daily Reconciliation Report', 0, 8), "
    "(30270, 'R', 'Client Attendance Report', 0, 8), (30280, 'R', 'Provider Performance Summary', 0, 8), "
    "(30290, 'R', 'Documents On File', 0, 8), (30300, 'R', 'Timesheet Status Report', 0, 8), "
    "(30310, 'R', 'Timesheet Report', 0, 8), (30320, 'R', 'Timesheet Recap Report', 0, 8), "
    "(30330, 'R', 'Payroll Report', 0, 8), (30350, 'R', 'Group Attendance', 0, 8), "
    "(30360, 'R', 'Group Scheduling Worksheet', 0, 8), (30370, 'R', 'Inventory Listing Report', 0, 8), "
    "(30380, 'R', 'Client Missing Fields Report', 0, 8), (30390, 'R', 'Inventory Adjustment Report', 0, 8), "
    "(30430, 'R', 'Test Result Analysis', 0, 8), (30500, 'R', 'Task Status Report', 0, 8), "
    "(30600, 'R', 'Patient Appointment Calendar', 0, 8), (30700, 'R', 'Goal Analysis Report', 0, 8), "
    "(30800, 'R', 'Provider Appointment Calendar', 0, 8), (31010, 'R', 'Account Statements', 0, 8), "
    "(31015, 'R', 'Client Statements', 0, 8), (31020, 'R', 'Client Profile', 0, 8), "
    "(31040, 'R', 'Appointment Search Results', 0, 8), (31070, 'R', 'Waiting List Report', 0, 8), "
    "(31080, 'R', 'Reprint EDI835 Remittance Report', 0, 8), (32010, 'R', 'Body Parts', 0, 8), "
    "(32020, 'R', 'Diagnostic Codes', 0, 8), (32030, 'R', 'Discharge Categories', 0, 8), "
    "(32040, 'R', 'Injuries', 0, 8), (32050, 'R', 'Collection Status', 0, 8), (32060, 'R', 'Fee Listing', 0, 8), "
    "(32070, 'R', 'Ledger Accounts', 0, 8), (32080, 'R', 'Modifiers', 0, 8), "
    "(32090, 'R', 'Payment Methods', 0, 8), (32100, 'R', 'Service Locations', 0, 8), "
    "(32110, 'R', 'Contact Categories', 0, 8), (32120, 'R', 'Divisions', 0, 8), "
    "(32130, 'R', 'Provider Listing', 0, 8), (32140, 'R', 'Payor Listing', 0, 8), "
    "(32150, 'R', 'Physician Listing', 0, 8), (32160, 'R', 'Other Contact Listing', 0, 8), "
    "(32170, 'R', 'Documents', 0, 8), (32180, 'R', 'Reminder List', 0, 8), "
    "(32190, 'R', 'Contact Log Recap Report', 0, 8), (32200, 'R', 'Contact Log Follow-Up Report', 0, 8), "
    "(32210, 'R', 'Appointment Reminder List', 0, 8), (32220, 'R', 'Client Account Summary', 0, 8), "
    "(32230, 'R', 'Districts', 0, 8), (32240, 'R', 'Goal Listing', 0, 8), "
    "(32250, 'R', 'Functionality Levels', 0, 8), (32260, 'R', 'Satisfactions', 0, 8), (32270, 'R', 'Tasks', 0, 8), "
    "(32280, 'R', 'Locations', 0, 8), (32290, 'R', 'Group Codes Listing', 0, 8), "
    "(32400, 'R', 'Compliance Report', 0, 8), (32500, 'R', 'Insurance Eligibility', 0, 8), "
    "(32510, 'R', 'User Activities', 0, 8), (32520, 'R', 'User Login/Logoff', 0, 8), "
    "(33010, 'R', 'Client Labels', 0, 8), (33020, 'R', 'Payor Labels', 0, 8), "
    "(33030, 'R', 'Physician Labels', 0, 8), (33050, 'R', 'Other Contact Labels', 0, 8)";

// Derives the category letter from the name a function is registered under, so that Register can
// serve the four grids and their copies with one handler each. "DATA_PERMISSIONS" and
// "CopyDataPermissions" both give "D".
QString Category(const QString &AFunc)
{
    // Upper case lets the grid names (DATA_...) and the copy names (CopyData...) be tested with
    // the same kind of prefix.
    const QString f = AFunc.toUpper();
    if (f.startsWith(QLatin1String("DATA")) || f.startsWith(QLatin1String("COPYDATA")))
        return QStringLiteral("D");
    if (f.startsWith(QLatin1String("FUNC")) || f.startsWith(QLatin1String("COPYFUNC")))
        return QStringLiteral("F");
    if (f.startsWith(QLatin1String("REPORT")) || f.startsWith(QLatin1String("COPYREPORT")))
        return QStringLiteral("R");
    // Settings are the fallback and have no test of their own: SETTING_PERMISSIONS and
    // CopySettingPermissions arrive here because no prefix above matches. A new function with
    // another prefix would work on the settings rows without any error.
    return QStringLiteral("S");
}

// The privilege rows of one role or user at one location and category. Rows
// missing for an action are made first (all "N"), so that the grid's edits
// always update a stored row.
TSOAReply Permissions(TKalmoraServer &server, TCall &call, const QString &ACategory)
{
    // The parameter holds a role's ID when the grid belongs to a role. Both kinds share the
    // USER_ID column of KALMORA_PRIVILEGES, and PRIVILEGE_TYPE tells them apart.
    const int userID = VarToInt(call.Param(QStringLiteral("UserID")));
    const int locationID = VarToInt(call.Param(QStringLiteral("LocationID")));
    // Just "U", in either case and with blanks around it, marks a user's rows. A missing or
    // unknown type counts as "R", a role's.
    QString type = VarToStr(call.Param(QStringLiteral("PrivilegeType"))).trimmed().toUpper();
    if (type != QLatin1String("U"))
        type = QStringLiteral("R");
    // Only a session that may change privileges makes the missing rows.
    const bool mayWrite = userID > 0 && locationID > 0 && !call.DefinitionsOnly()
                          && server.HasRight(call.Session, server.TableModules(QStringLiteral("KALMORA_PRIVILEGES")), 2);
    // Declared outside the lambda because Run hands back nothing here: the lambda fills the stream
    // through the reference it captures, and the reply is returned afterwards. The other list
    // handlers work the same way.
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        // The missing rows are inserted before the query below reads the table, in the same Run,
        // so a grid opened for the first time already shows them. One row is made for each action
        // of the category, so an action added to SECURITY_ACTIONS later gets its row the next time
        // the grid is opened by a session that may write.
        if (mayWrite)
            SQLExec(db,
                    QStringLiteral("INSERT OR IGNORE INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, "
                                   "ACCESS_PRIVILEGE, ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, "
                                   "PRIVILEGE_TYPE) SELECT ?, ?, ID, 'N', 'N', 'N', 'N', ? FROM SECURITY_ACTIONS "
                                   "WHERE CATEGORY = ?"),
                    {userID, locationID, type, ACategory});
        // The fields stand in the same order as the columns of the SELECT below. A column added to
        // one has to be added to the other at the same place.
        QList<TSOAFieldInfo> fields;
        // Describes a column that belongs to KALMORA_PRIVILEGES itself, with its table-qualified
        // name, such as KALMORA_PRIVILEGES.ADD_PRIVILEGE. The three columns that come from
        // SECURITY_ACTIONS are appended by hand below with that name left empty, since they are no
        // part of the privilege row.
        auto add = [&](const char *name, TFieldType t, int size) {
            fields.append({QString::fromLatin1(name), t, size, QStringLiteral("KALMORA_PRIVILEGES.") + QString::fromLatin1(name),
                           false, false});
        };
        add("USER_ID", ftInteger, 0);
        add("LOCATION_ID", ftInteger, 0);
        add("ACTION_ID", ftInteger, 0);
        add("ACCESS_PRIVILEGE", ftString, 1);
        add("ADD_PRIVILEGE", ftString, 1);
        add("EDIT_PRIVILEGE", ftString, 1);
        add("DELETE_PRIVILEGE", ftString, 1);
        add("PRIVILEGE_TYPE", ftString, 1);
        fields.append({QStringLiteral("DESCRIPTION"), ftString, 128, QString(), false, false});
        fields.append({QStringLiteral("GROUP_INDEX"), ftInteger, 0, QString(), false, false});
        fields.append({QStringLiteral("VISIBILITY"), ftInteger, 0, QString(), false, false});
        // The join does the category filtering, as the privilege row doesn't store a category. A
        // privilege row whose action isn't listed in SECURITY_ACTIONS under this category
        // therefore doesn't appear in the grid. GROUP_INDEX sorts before the description, which
        // keeps the security screens (group 1) below the other data screens (group 0).
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT P.USER_ID, P.LOCATION_ID, P.ACTION_ID, P.ACCESS_PRIVILEGE, P.ADD_PRIVILEGE, "
                           "P.EDIT_PRIVILEGE, P.DELETE_PRIVILEGE, P.PRIVILEGE_TYPE, A.DESCRIPTION, A.GROUP_INDEX, "
                           "A.VISIBILITY FROM KALMORA_PRIVILEGES P JOIN SECURITY_ACTIONS A ON A.ID = P.ACTION_ID "
                           "AND A.CATEGORY = ? WHERE P.USER_ID = ? AND P.LOCATION_ID = ? "
                           "ORDER BY A.GROUP_INDEX, A.DESCRIPTION"),
            {ACategory, userID, locationID}, fields, call.DefinitionsOnly());
    });
    return r;
}

// Copies one category of a role's or user's privileges at a location to the
// other locations, or to those of the same zone (the location's region).
TSOAReply CopyPermissions(TKalmoraServer &server, TCall &call, const QString &ACategory, bool AByZone)
{
    // Arguments come by position here, in the order Register declares them for the copy functions:
    // the user or role first, then the location to copy from.
    const int userID = VarToInt(call.Arg(0));
    const int locationID = VarToInt(call.Arg(1));
    // Asked on top of the write right the function is registered with: this check is about the
    // privileges table, with bit 2, the edit bit.
    server.CheckWriteRight(call.Session, QStringLiteral("KALMORA_PRIVILEGES"), 2);
    // Without a role or user and a source location there is nothing to copy. The caller gets an
    // empty reply, not an error.
    if (userID <= 0 || locationID <= 0)
        return TSOAReply();
    // Leaves the source location out of the targets, so its own rows are never rewritten. This
    // text becomes the subquery L of the statement below.
    QString targets = QStringLiteral("SELECT ID FROM LOCATIONS WHERE ID <> ?");
    QVariantList binds{locationID};
    if (AByZone) {
        // Locations without a region don't form a zone together: the COALESCE test drops targets
        // with a null or blank region, so a source without a region finds no targets at all and
        // nothing is copied.
        targets += QStringLiteral(" AND COALESCE(REGION, '') <> '' AND REGION = (SELECT REGION FROM LOCATIONS "
                                  "WHERE ID = ?)");
        // The zone condition has a placeholder of its own, so the location is bound a second time,
        // at this point in the list. Binding is by position: for role 102 at location 1 and
        // category "D" the list is 1, 102, 1, "D" without the zone, and 1, 1, 102, 1, "D" with it.
        binds << locationID;
    }
    // These three belong to the WHERE clause after the subquery, so they must follow the binds of
    // the targets.
    binds << userID << locationID << ACategory;
    // The JOIN has no condition on purpose of the copy: it pairs each source row with each target
    // location, so 20 rows and 3 targets give 60 inserts. OR REPLACE lets a copied row take the
    // place of a stored one with the same key. A target row for an action the source has no row
    // for is left as it was. PRIVILEGE_TYPE is taken over from the source row.
    server.Exec(QStringLiteral("INSERT OR REPLACE INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, "
                               "ACCESS_PRIVILEGE, ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, PRIVILEGE_TYPE) "
                               "SELECT P.USER_ID, L.ID, P.ACTION_ID, P.ACCESS_PRIVILEGE, P.ADD_PRIVILEGE, "
                               "P.EDIT_PRIVILEGE, P.DELETE_PRIVILEGE, P.PRIVILEGE_TYPE FROM KALMORA_PRIVILEGES P "
                               "JOIN (")
                    + targets
                    + QStringLiteral(") L WHERE P.USER_ID = ? AND P.LOCATION_ID = ? AND P.ACTION_ID IN (SELECT ID "
                                     "FROM SECURITY_ACTIONS WHERE CATEGORY = ?)"),
                binds);
    return TSOAReply();
}

// The rights of a session: the user's own rows and his role's, each bit
// granted when either grants it.
TSOAReply UserPermissions(TKalmoraServer &server, TCall &call)
{
    // A local copy of the caller's session, which FindSession below may fill with another one
    // without touching the session of the call.
    TKalmoraServerSession s = call.Session;
    QString token = VarToStr(call.Param(QStringLiteral("Token")));
    if (token.isEmpty())
        token = VarToStr(call.Arg(0));
    // With no token, or with the caller's own, the session at hand is used and no lookup is made.
    // For another token, FindSession must find the session and put it into s. When it fails the
    // reply carries SessionGoneCode, which lets the client tell an ended session from other
    // errors.
    if (!token.isEmpty() && token != s.Token && !server.FindSession(token, s))
        return TSOAReply::Error(QStringLiteral("Session expired or unknown, please sign in again."),
                                ESOAError::SessionGoneCode);
    // Each result row is one pair of location and action, with its rights as a single number.
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        QList<TSOAFieldInfo> fields;
        fields.append({QStringLiteral("SECURITY_ID"), ftString, 128, QString(), false, false});
        fields.append({QStringLiteral("PRIVILEGE"), ftInteger, 0, QString(), false, false});
        // Each right is reduced with its own MAX before the sum, so a bit that both the user and
        // the role grant counts once. Example: at location 3 the user's row for action 10011 has
        // edit, and the role's has access, add and edit. The row sent is "3.10011" with 1 + 2 +
        // 32768 = 32771. The PRIVILEGE_TYPE tests keep a user and a role that share a number
        // apart. The role fragment put in for %1 takes the second bound UserID.
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral(
                "SELECT CAST(LOCATION_ID AS TEXT) || '.' || CAST(ACTION_ID AS TEXT), "
                "MAX(CASE WHEN ADD_PRIVILEGE = 'Y' THEN 1 ELSE 0 END) + MAX(CASE WHEN EDIT_PRIVILEGE = 'Y' THEN 2 "
                "ELSE 0 END) + MAX(CASE WHEN DELETE_PRIVILEGE = 'Y' THEN 4 ELSE 0 END) + MAX(CASE WHEN "
                "ACCESS_PRIVILEGE = 'Y' THEN 32768 ELSE 0 END) FROM KALMORA_PRIVILEGES WHERE (USER_ID = ? AND "
                "COALESCE(PRIVILEGE_TYPE, '') <> 'R') OR "
                "(USER_ID = %1 AND COALESCE(PRIVILEGE_TYPE, '') = 'R') "
                "GROUP BY LOCATION_ID, ACTION_ID ORDER BY LOCATION_ID, ACTION_ID")
                .arg(KalmoraRoleOfUserSql()),
            {s.UserID, s.UserID}, fields);
    });
    return r;
}

// Whether the session may change accounts: the add or edit right on the user
// screen at any location, through the user's own rows or his role's.
bool MayEditUsers(TKalmoraServer &server, const TKalmoraServerSession &s)
{
    // Each bit is asked in a call of its own, edit (2) first and then add (1), and one of them is
    // enough. SetUserPassword relies on this; its registration in Register asks for AddOrEdit on
    // the same module, so the two should change together.
    return server.HasRight(s, {KalmoraUserDetailModuleID}, 2, 0) || server.HasRight(s, {KalmoraUserDetailModuleID}, 1, 0);
}

// Shared by the check inside UnlockUser and by the right it is registered with, so both ask for
// the same action.
constexpr int UnlockActionID = KalmoraActionRights::UnlockUserAccounts;

// Whether the session holds the access right on the action at any office,
// through the user's own rows or his role's.
bool HasAccessRight(TKalmoraServer &server, const TKalmoraServerSession &s, int AActionID)
{
    // 0x8000 is 32768, the value UserPermissions sends for ACCESS_PRIVILEGE = 'Y'. It is a
    // different number from the 8 that stands for view/allow in VISIBILITY, and the two must not
    // be mixed up.
    return server.HasRight(s, {AActionID}, 0x8000, 0);
}

// Creates the list of grantable actions and fills it from four sources, then prepares the columns
// and the settings row the handlers read. The inserts skip what is already there, so it can run
// again on a filled database. Where two sources name the same ID and category, the earlier one
// decides the description and the boxes.
void CreateSchema(TKalmoraServer &server)
{
    // The lambda captures nothing: it works on the database alone and uses just static methods of
    // the server.
    server.Run([](QSqlDatabase &db) {
        // The table must exist before the four groups of inserts that follow.
        SQLExec(db, QString::fromLatin1(ActionsSchema));
        SQLExec(db, QString::fromLatin1(DefaultActions));
        SQLExec(db, QString::fromLatin1(ReportActions));
        // Every right the screens ask is one a role can be given: a
        // function, its "Perform" box alone.
        for (const TKalmoraGrantableRight &r : KalmoraGrantableRights())
            SQLExec(db,
                    QStringLiteral("INSERT OR IGNORE INTO SECURITY_ACTIONS (ID, CATEGORY, DESCRIPTION, GROUP_INDEX, "
                                   "VISIBILITY) VALUES (?, ?, ?, 0, 8)"),
                    {r.ID, QString::fromLatin1(r.Category), QString::fromLatin1(r.Description)});
        // And every right the screens ask, with the boxes the editors show.
        for (const TKalmoraScreenRight &r : KalmoraScreenRights())
            SQLExec(db,
                    QStringLiteral("INSERT OR IGNORE INTO SECURITY_ACTIONS (ID, CATEGORY, DESCRIPTION, GROUP_INDEX, "
                                   "VISIBILITY) VALUES (?, ?, ?, 0, ?)"),
                    {r.ID, QString::fromLatin1(r.Category), QString::fromLatin1(r.Description), r.Boxes});
        // UserDetail selects these two columns by name, so on a users table without them its query
        // would fail. They hold a single letter, as the field list there says.
        for (const char *c : {"VIEW_SELF_CONTACTLOGS", "PARAGRAPH_EDITING_OPTION"})
            TKalmoraServer::EnsureColumn(db, QStringLiteral("KALMORA_USERS"), QString::fromLatin1(c),
                                         QStringLiteral("VARCHAR(1)"));
        // Read by UserDetail too, with the same width of 64 that its field list gives.
        TKalmoraServer::EnsureColumn(db, QStringLiteral("KALMORA_USERS"), QStringLiteral("EMAIL_2FA"),
                                     QStringLiteral("VARCHAR(64)"));
        // The practice's one settings row, where the password rules are read.
        if (!TKalmoraServer::TableColumns(db, QStringLiteral("KALMORA")).isEmpty())
            SQLExec(db, QStringLiteral("INSERT INTO KALMORA (ID) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM KALMORA)"));
    });
}

// The role list. A role without a DELETED value counts as live, and a VIEW_TYPE other than 'S',
// null included, reads "All".
TSOAReply KalmoraRoles(TKalmoraServer &s, TCall &call)
{
    TSOAReply r;
    s.Run([&](QSqlDatabase &db) {
        // Same order as the columns of the SELECT. The third is declared as 128 characters of text
        // because the query sends the words "Self" or "All" and not the stored letter.
        QList<TSOAFieldInfo> fields{{QStringLiteral("ID"), ftInteger, 0, QString(), false, false},
                                    {QStringLiteral("DESCRIPTION"), ftString, 128, QString(), false, false},
                                    {QStringLiteral("VIEW_TYPE"), ftString, 128, QString(), false, false}};
        // No binds are needed, as the list takes no parameters. DefinitionsOnly is passed through,
        // as in the other list handlers, for a call that asks for the field definitions.
        r.ResultStream = s.QueryStream(
            db,
            QStringLiteral("SELECT ID, DESCRIPTION, CASE VIEW_TYPE WHEN 'S' THEN 'Self' ELSE 'All' END FROM "
                           "KALMORA_ROLES WHERE COALESCE(DELETED, 'N') <> 'Y' ORDER BY DESCRIPTION"),
            {}, fields, call.DefinitionsOnly());
    });
    return r;
}

// The user list, with the provider's name, the office, the last sign-in and sign-off, and the role
// looked up for each user by subqueries. Subqueries keep one row per user even when the thing
// looked up is missing: that column is then null. The provider's name is put together first,
// because its SQL depends on the tables and columns the database has.
TSOAReply KalmoraUsers(TKalmoraServer &s, TCall &call)
{
    TSOAReply r;
    s.Run([&](QSqlDatabase &db) {
        QList<TSOAFieldInfo> fields{{QStringLiteral("ID"), ftInteger, 0, QString(), false, false},
                                    {QStringLiteral("USER_NAME"), ftString, 32, QString(), false, false},
                                    {QStringLiteral("PROVIDER_NAME"), ftString, 128, QString(), false, false},
                                    {QStringLiteral("VIEW_TYPE"), ftString, 64, QString(), false, false},
                                    {QStringLiteral("DEFAULT_LOGIN_LOCATION"), ftString, 128, QString(), false, false},
                                    {QStringLiteral("LOGIN_STAMP"), ftDateTime, 0, QString(), false, false},
                                    {QStringLiteral("LOGOFF_STAMP"), ftDateTime, 0, QString(), false, false},
                                    {QStringLiteral("ROLE"), ftString, 128, QString(), false, false}};
        // The provider by the name the provider lists give: the provider
        // table's own name where it keeps one, else the practice contact's.
        const bool providers = TKalmoraServer::TableColumns(db, QStringLiteral("PROVIDER"))
                                   .contains(QStringLiteral("LAST_NAME"));
        // Checked beforehand because a query that names a missing table or column fails as a
        // whole, and the list would not open at all.
        const bool contacts = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT"))
                                  .contains(QStringLiteral("DISPLAY_NAME"));
        // Holds the SQL expressions that can give a provider's name, the preferred one first. Each
        // turns a blank name into null through NULLIF, so that COALESCE goes on to the next one
        // instead of stopping at an empty string.
        QStringList names;
        // The TRIM removes the joining blank when one of the two names is missing, and leaves an
        // empty string when both are, which NULLIF then makes null.
        if (providers)
            names << QStringLiteral("(SELECT NULLIF(TRIM(COALESCE(P.FIRST_NAME, '') || ' ' || COALESCE(P.LAST_NAME, "
                                    "'')), '') FROM PROVIDER P WHERE P.ID = U.PROVIDER_ID)");
        if (contacts)
            names << QStringLiteral("(SELECT NULLIF(%1, '') FROM CONTACT C WHERE C.ID = U.PROVIDER_ID)")
                         .arg(KalmoraServerAreaHelpers::PartyNameSql(QStringLiteral("C")));
        // SQLite's COALESCE takes at least two arguments, so a single expression is used as it
        // stands. With none, the literal NULL keeps the column in its place, so the fields below
        // still line up.
        const QString provider = names.isEmpty()       ? QStringLiteral("NULL")
                                 : names.size() == 1 ? names.first()
                                                     : QStringLiteral("COALESCE(%1)").arg(names.join(QStringLiteral(", ")));
        // The two stamps are separate maxima and may come from different sessions: a user who is
        // signed in now shows today's LOGIN_STAMP next to the LOGOFF_STAMP of an earlier session.
        // A role marked as deleted gives a null ROLE, though the user's ROLE_ID still points to
        // it.
        r.ResultStream = s.QueryStream(
            db,
            QStringLiteral("SELECT U.ID, U.NAME, %1, CASE U.VIEW_TYPE WHEN 'S' THEN 'Self' ELSE 'All' END, "
                           "(SELECT L.COMPANY_NAME FROM LOCATIONS L WHERE L.ID = U.DEFAULT_SERVICE_LOCATIONID), "
                           "(SELECT MAX(LOGIN_STAMP) FROM KALMORA_SESSIONS S WHERE S.USER_ID = U.ID), "
                           "(SELECT MAX(LOGOFF_STAMP) FROM KALMORA_SESSIONS S WHERE S.USER_ID = U.ID), "
                           "(SELECT R.DESCRIPTION FROM KALMORA_ROLES R WHERE R.ID = U.ROLE_ID AND COALESCE(R.DELETED, 'N') <> "
                           "'Y') FROM KALMORA_USERS "
                           "U WHERE COALESCE(U.DELETED, 'N') <> 'Y' ORDER BY U.NAME")
                .arg(provider),
            {}, fields, call.DefinitionsOnly());
    });
    return r;
}

// One user's record for the detail screen. An unknown ID gives no row and no error. DELETED isn't
// looked at, so a deleted user's record can still be read by its ID, unlike in the lists.
TSOAReply UserDetail(TKalmoraServer &s, TCall &call)
{
    TSOAReply r;
    const int userID = VarToInt(call.Param(QStringLiteral("UserID")));
    s.Run([&](QSqlDatabase &db) {
        // Builds a field with its KALMORA_USERS name attached, for the columns that are stored in
        // the record. DISPLAY_NAME and LOCKED_COUNT at the end are written out without one, as the
        // query makes them up.
        auto col = [](const char *name, TFieldType t, int size) {
            return TSOAFieldInfo{QString::fromLatin1(name), t, size,
                                 QStringLiteral("KALMORA_USERS.") + QString::fromLatin1(name), false, false};
        };
        // The password never leaves the server: the record carries none.
        QList<TSOAFieldInfo> fields{col("ID", ftInteger, 0),
                                    col("NAME", ftString, 32),
                                    col("DEFAULT_SERVICE_LOCATIONID", ftInteger, 0),
                                    col("DEFAULT_BILLING_LOCATIONID", ftInteger, 0),
                                    col("VIEW_TYPE", ftString, 1),
                                    col("VIEW_SELF_REPORTS", ftString, 1),
                                    col("VIEW_SELF_SCHEDULES", ftString, 1),
                                    col("VIEW_SELF_CLIENTS", ftString, 1),
                                    col("VIEW_SELF_PROGRESSNOTES", ftString, 1),
                                    col("ROLE_ID", ftInteger, 0),
                                    col("PROVIDER_ID", ftInteger, 0),
                                    col("DISALLOW_REMOTE_ACCESS", ftString, 1),
                                    col("FULL_NAME", ftString, 64),
                                    col("PARAGRAPH_EDITING_OPTION", ftString, 1),
                                    col("EMAIL_2FA", ftString, 64),
                                    col("FORCE_PASSWORD_CHANGE", ftString, 1),
                                    col("VIEW_SELF_CONTACTLOGS", ftString, 1),
                                    {QStringLiteral("DISPLAY_NAME"), ftString, 128, QString(), false, false},
                                    {QStringLiteral("LOCKED_COUNT"), ftInteger, 0, QString(), false, false}};
        // The column order must match the fields above. FULL_NAME is selected twice: once as the
        // stored column and once, next to last, as DISPLAY_NAME. LOCKED_COUNT is no count of
        // attempts: it is 1 when LOCKED is 'Y' and 0 in all other cases, null included.
        r.ResultStream = s.QueryStream(
            db,
            QStringLiteral("SELECT ID, NAME, DEFAULT_SERVICE_LOCATIONID, DEFAULT_BILLING_LOCATIONID, VIEW_TYPE, "
                           "VIEW_SELF_REPORTS, VIEW_SELF_SCHEDULES, VIEW_SELF_CLIENTS, VIEW_SELF_PROGRESSNOTES, "
                           "ROLE_ID, PROVIDER_ID, DISALLOW_REMOTE_ACCESS, FULL_NAME, PARAGRAPH_EDITING_OPTION, "
                           "EMAIL_2FA, FORCE_PASSWORD_CHANGE, VIEW_SELF_CONTACTLOGS, FULL_NAME, CASE WHEN LOCKED "
                           "= 'Y' THEN 1 ELSE 0 END FROM KALMORA_USERS WHERE ID = ?"),
            {userID}, fields, call.DefinitionsOnly());
    });
    return r;
}

// Names of the users who hold a role, deleted users left out. CheckRoleUnheld picks users by the
// same condition, so the names listed here are the ones that keep a role from being deleted.
TSOAReply RoleUsers(TKalmoraServer &s, TCall &call)
{
    TSOAReply r;
    const int roleID = VarToInt(call.Param(QStringLiteral("RoleID")));
    s.Run([&](QSqlDatabase &db) {
        // The stored column is NAME, while the client receives it as USER_NAME, the same field
        // name the user list uses.
        r.ResultStream = s.QueryStream(
            db,
            QStringLiteral("SELECT NAME FROM KALMORA_USERS WHERE ROLE_ID = ? AND COALESCE(DELETED, 'N') <> 'Y' "
                           "ORDER BY NAME"),
            {roleID}, {{QStringLiteral("USER_NAME"), ftString, 32, QString(), false, false}},
            call.DefinitionsOnly());
    });
    return r;
}

// Makes the target's rights equal to the source's at all locations and in all categories, unlike
// CopyPermissions, which covers one category from one location. Whatever the target had before is
// removed.
TSOAReply CopyRole(TKalmoraServer &s, TCall &call)
{
    const int source = VarToInt(call.Arg(0));
    const int target = VarToInt(call.Arg(1));
    // The check stands before the delete, so that a caller without the right changes nothing.
    s.CheckWriteRight(call.Session, QStringLiteral("KALMORA_PRIVILEGES"), 2);
    // Source and target must differ: the delete below would otherwise empty the very rows the
    // insert is about to read, and the role would lose its rights.
    if (source <= 0 || target <= 0 || source == target)
        return TSOAReply();
    s.Run([&](QSqlDatabase &db) {
        // The old rows go first for two reasons: the insert below has no OR REPLACE and could run
        // into rows with the same key, and rights the source doesn't have would otherwise stay
        // with the target.
        SQLExec(db, QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE USER_ID = ?"), {target});
        // The rows are written with type 'R' whatever the source row says, so they count as a
        // role's rights in UserPermissions. The target's ID is bound first, because its
        // placeholder is in the SELECT list, ahead of the one in the WHERE clause.
        SQLExec(db,
                QStringLiteral("INSERT INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, ACCESS_PRIVILEGE, "
                               "ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, PRIVILEGE_TYPE) SELECT ?, "
                               "LOCATION_ID, ACTION_ID, ACCESS_PRIVILEGE, ADD_PRIVILEGE, EDIT_PRIVILEGE, "
                               "DELETE_PRIVILEGE, 'R' FROM KALMORA_PRIVILEGES WHERE USER_ID = ?"),
                {target, source});
    });
    return TSOAReply();
}

// Tells whether another account already has a name. Case is ignored, and names of deleted users
// count as taken, because DELETED isn't tested.
TSOAReply CheckDuplicatedUsers(TKalmoraServer &s, TCall &call)
{
    // Blanks around the typed name don't make it a new one: " Anna " is compared as "Anna" and
    // matches a stored "ANNA".
    const QString name = VarToStr(call.Arg(0)).trimmed();
    // The user being edited is left out of the count, so saving a record under its own name is no
    // duplicate. For a new record an ID of 0 leaves out nobody as long as the stored IDs are
    // positive.
    const int userID = VarToInt(call.Arg(1));
    const int n = s.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS WHERE UPPER(NAME) = UPPER(?) AND ID "
                                          "<> ?"),
                           {name, userID})
                      .toInt();
    // The reply is a flag, 1 or 0, and not the number of matches.
    return Value(n > 0 ? 1 : 0);
}

// Only a session with the unlock right may unlock: the screen offers the
// action only then, but the server does not rely on the screen.
TSOAReply UnlockUser(TKalmoraServer &s, TCall &call)
{
    // The same access right on the same action is named in the registration of this function, so a
    // change to one needs the other.
    if (!HasAccessRight(s, call.Session, UnlockActionID))
        return TSOAReply::Error(QStringLiteral("You have no right to unlock user accounts."));
    // After this UserDetail gives LOCKED_COUNT as 0. An ID that matches no user updates nothing,
    // and the reply is the same empty one.
    s.Exec(QStringLiteral("UPDATE KALMORA_USERS SET LOCKED = 'N' WHERE ID = ?"), {VarToInt(call.Arg(0))});
    return TSOAReply();
}

// The password of an account, set by an administrator; stored only as a
// salted hash.
TSOAReply SetUserPassword(TKalmoraServer &s, TCall &call)
{
    // The steps below run in a fixed order: the right, the account, the password rules, and only
    // then the write. Each refusal returns before anything has changed.
    const int userID = VarToInt(call.Arg(0));
    // Taken as it was typed: unlike names and search texts, a password is not trimmed, so blanks
    // at its ends are part of it.
    const QString password = VarToStr(call.Arg(1));
    // Asked before the account is looked up, so a caller without the right gets the same answer
    // for each user ID, whether it exists or not.
    if (!MayEditUsers(s, call.Session))
        return TSOAReply::Error(QStringLiteral("You have no right to change user accounts."));
    // The lookup is skipped for an ID of 0 or less. Deleted accounts still count as existing,
    // since the query asks for the ID alone.
    if (userID <= 0 || s.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS WHERE ID = ?"), {userID}).toInt() == 0)
        return TSOAReply::Error(QStringLiteral("The user account does not exist."));
    // Violation gives back the text of the broken rule, or an empty string when the password
    // passes. The text goes to the administrator as it is.
    if (const QString broken = KalmoraServerPasswordRules::Violation(s, password); !broken.isEmpty())
        return TSOAReply::Error(broken);
    // The new password is stored before the sessions are ended. The other way round, someone could
    // sign in with the old password between the two steps and stay signed in.
    s.SetPassword(userID, password);
    // Whoever was signed in with the old password is no longer.
    s.EndUserSessions(userID);
    // The user's ID in the reply marks success; the refusals above are error replies.
    return Value(userID);
}

// Finds users by a part of their sign-in name or full name and replies with their IDs, one to a
// line, in the order of the names.
TSOAReply SearchUser(TKalmoraServer &s, TCall &call)
{
    // The text is put in upper case to be compared with the UPPER values in the query.
    const QString text = VarToStr(call.Arg(0)).trimmed().toUpper();
    // An empty text would be found in every name, as INSTR gives 1 for it. The early return makes
    // an empty search find nobody instead of everybody.
    if (text.isEmpty())
        return Value(QString());
    // INSTR looks for the text literally, so "%" and "_" are ordinary characters here, which they
    // would not be with LIKE. COALESCE turns a missing full name into an empty string, and the
    // user can still be found by NAME. The text is bound once for each of the two placeholders.
    return Value(IDLines(s,
                         QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE (INSTR(UPPER(NAME), ?) > 0 OR "
                                        "INSTR(UPPER(COALESCE(FULL_NAME, '')), ?) > 0) AND COALESCE(DELETED, 'N') "
                                        "<> 'Y' ORDER BY NAME"),
                         {text, text}, LineFeed));
}

// Like SearchUser, but the text is looked for in the name of the provider a user is linked to.
TSOAReply SearchUserByProvider(TKalmoraServer &s, TCall &call)
{
    const QString text = VarToStr(call.Arg(0)).trimmed().toUpper();
    // Set inside the lambda. It stays false unless the provider table has both name columns,
    // because the search below names them and would fail without them.
    bool hasProviders = false;
    s.Run([&](QSqlDatabase &db) {
        const QStringList c = TKalmoraServer::TableColumns(db, QStringLiteral("PROVIDER"));
        hasProviders = c.contains(QStringLiteral("LAST_NAME")) && c.contains(QStringLiteral("FIRST_NAME"));
    });
    if (text.isEmpty() || !hasProviders)
        return Value(QString());
    // The first and last name are compared as one string with a blank between them, so "ann le"
    // finds Ann Lee. The inner join leaves out users who aren't linked to a provider. A user's own
    // name plays no part except in the order.
    return Value(IDLines(s,
                         QStringLiteral("SELECT U.ID FROM KALMORA_USERS U JOIN PROVIDER P ON P.ID = U.PROVIDER_ID "
                                        "WHERE INSTR(UPPER(COALESCE(P.FIRST_NAME, '') || ' ' || "
                                        "COALESCE(P.LAST_NAME, '')), ?) > 0 AND COALESCE(U.DELETED, 'N') <> 'Y' "
                                        "ORDER BY U.NAME"),
                         {text}, LineFeed));
}

// Roles other than the one given, as name=ID lines.
TSOAReply Roles(TKalmoraServer &s, TCall &call)
{
    // The one role to leave out comes as the first argument; with 0, no role that has a positive
    // ID is left out. Deleted roles aren't offered.
    return Value(NameValueLines(s,
                                QStringLiteral("SELECT DESCRIPTION, ID FROM KALMORA_ROLES WHERE ID <> ? AND "
                                               "COALESCE(DELETED, 'N') <> 'Y' ORDER BY DESCRIPTION"),
                                {VarToInt(call.Arg(0))}));
}

// "Providers" (user ID or -1): a user who sees only his or her own records
// and is linked to a provider gets that provider alone; -1 gets them all.
TSOAReply Providers(TKalmoraServer &s, TCall &call)
{
    // The three flags describe what this database can answer and decide the query below: the
    // provider table if it is usable, else the contacts, else an empty list.
    bool hasProviders = false, hasContacts = false, archived = false;
    s.Run([&](QSqlDatabase &db) {
        const QStringList c = TKalmoraServer::TableColumns(db, QStringLiteral("PROVIDER"));
        // The DELETED column may be missing from the provider table. The condition on it is added
        // further down only if this says it is there.
        archived = c.contains(QStringLiteral("DELETED"));
        if (c.contains(QStringLiteral("LAST_NAME")) && c.contains(QStringLiteral("FIRST_NAME"))) {
            // Having the columns isn't enough: a provider table without a single row counts as no
            // provider table, and the contacts are used instead. The query runs as soon as it is
            // constructed with its text, so next() can be asked at once.
            QSqlQuery q(QStringLiteral("SELECT 1 FROM PROVIDER LIMIT 1"), db);
            hasProviders = q.next();
        }
        hasContacts = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT")).contains(QStringLiteral("CONTACT_TYPE"));
    });
    const int user = VarToInt(call.Arg(0));
    // Gives the linked provider's ID only for a user whose VIEW_TYPE is 'S'. Other users match no
    // row, and with -1 the query is skipped, so own stays at 0 and the list isn't narrowed. A user
    // limited to his own records but without a provider link also gets the whole list.
    const int own = user > 0 ? VarToInt(s.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE ID = ? AND "
                                                                "VIEW_TYPE = 'S'"),
                                                 {user}))
                             : 0;
    // The ID can be written into the SQL text because it is an int by now and needs no quoting.
    // The same fragment serves both queries below.
    const QString onlyOwn = own > 0 ? QStringLiteral(" AND ID = %1").arg(own) : QString();
    // a deleted provider is no choice
    const QString live = archived ? QStringLiteral(" AND COALESCE(DELETED, 'N') <> 'Y'") : QString();
    // WHERE 1 = 1 is there so that each fragment can begin with AND, whether one, both or none are
    // filled in. With own at 221 and a DELETED column the condition reads: 1 = 1 AND ID = 221 AND
    // COALESCE(DELETED, 'N') <> 'Y'.
    if (hasProviders)
        return Value(NameValueLines(s, QStringLiteral("SELECT TRIM(COALESCE(FIRST_NAME, '') || ' ' || "
                                                      "COALESCE(LAST_NAME, '')), ID FROM PROVIDER WHERE 1 = 1%1%2 "
                                                      "ORDER BY LAST_NAME, FIRST_NAME")
                                           .arg(onlyOwn, live)));
    // Without a provider table of its own, the providers are the
    // practice's contacts of type "PR" (the ones incidents point to).
    if (!hasContacts)
        return Value(QString());
    // Here the narrowing to one provider compares PROVIDER_ID with the contact's ID, the same link
    // KalmoraUsers follows when it takes a name from the contacts.
    return Value(NameValueLines(s, QStringLiteral("SELECT DISPLAY_NAME, ID FROM CONTACT WHERE CONTACT_TYPE = 'PR' "
                                                  "AND COALESCE(DELETED, 'N') <> 'Y' AND NOT EXISTS (SELECT 1 FROM PROVIDER O "
                                                  "WHERE O.ID = CONTACT.ID AND O.DELETED = 'Y')%1 ORDER BY DISPLAY_NAME")
                                       .arg(onlyOwn)));
}

// A role its users still hold is not deleted, whatever write tries: they
// would keep its rights under a role nobody can see or edit any more.
void CheckRoleUnheld(QSqlDatabase &db, const TKalmoraServer::TRowWrite &AWrite)
{
    using TKind = TKalmoraServer::TRowWrite::TKind;
    // Three writes count as deleting: a real delete, an archive, and an update that sets DELETED
    // to yes. Other updates, such as a new description or view type, return below without a query.
    const bool deleting = AWrite.Kind == TKind::Delete || AWrite.Kind == TKind::Archive
                          || (AWrite.Kind == TKind::Update && IsYes(AWrite.Written(QStringLiteral("DELETED"))));
    if (!deleting)
        return;
    QStringList users;
    // Only users who aren't deleted themselves hold a role in this sense, so a role left with none
    // but deleted users can go.
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT NAME FROM KALMORA_USERS WHERE ROLE_ID = ? AND COALESCE(DELETED, 'N') "
                                         "<> 'Y' ORDER BY NAME"),
                          {AWrite.KeyValue(QStringLiteral("ID"))});
    while (q.next())
        users << q.value(0).toString();
    // The exception stops the write and names all the holders at once, so the administrator can
    // move them to another role before trying again.
    if (!users.isEmpty())
        throw Exception(QStringLiteral("The role cannot be deleted while users hold it: %1. Give them another role "
                                       "first.")
                            .arg(users.join(QStringLiteral(", "))));
}

// Ties the functions above to the server: the guard on role rows, the read functions, the grids
// and their copies, the remaining functions, the tables open to changes, and the argument
// declarations. A new handler needs an entry here with the right it asks for, and its arguments
// declared if it writes.
void Register(TKalmoraServer &server)
{
    // The outer lambda is asked for a guard and may look at the session. This one ignores it, so
    // CheckRoleUnheld applies to all sessions alike, whatever rights they have.
    server.GuardRows(QStringLiteral("KALMORA_ROLES"), [](TKalmoraServer &, const TKalmoraServerSession &) {
        return TKalmoraServer::TRowGuard(CheckRoleUnheld);
    });
    // Each entry gives the service, the name the client calls, the handler and the access it
    // needs. UserPermissions asks for a session and no screen right: it is what tells a client
    // which rights it has, so it can't depend on one.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Security, "UserPermissions", UserPermissions, SessionRead("the caller's own rights, read at sign-in")},
        {Security, "KALMORA_ROLES", KalmoraRoles, ReadRight({KalmoraScreens::SecurityUsers, KalmoraScreens::SecurityUserDetail, KalmoraScreens::SecurityRoles, KalmoraScreens::SecurityRoleDetail})},
        {Security, "KALMORA_USERS", KalmoraUsers, ReadRight({KalmoraScreens::SecurityUsers, KalmoraScreens::SecurityUserDetail, KalmoraScreens::SecurityRoles, KalmoraScreens::SecurityRoleDetail})},
        {Security, "USER_DETAIL", UserDetail, ReadRight({KalmoraScreens::SecurityUsers, KalmoraScreens::SecurityUserDetail})},
        {Security, "ROLE_USERS", RoleUsers, ReadRight({KalmoraScreens::SecurityRoles, KalmoraScreens::SecurityRoleDetail})},
    });
    // The four grids differ only in their category, which Category works out from the registered
    // name. The names must therefore keep their prefixes.
    for (const char *f : {"DATA_PERMISSIONS", "FUNC_PERMISSIONS", "REPORT_PERMISSIONS", "SETTING_PERMISSIONS"}) {
        // A QString of its own for each pass, captured by value below, because the handler is
        // called long after this loop has ended.
        const QString func = QString::fromLatin1(f);
        server.RegisterFunction(
            Security, func, [func](TKalmoraServer &s, TCall &call) { return Permissions(s, call, Category(func)); },
            ReadRight({KalmoraRoleDetailModuleID, KalmoraUserDetailModuleID}));
    }
    // Each name is registered twice, as it stands and with "ByZone" added, which makes eight
    // functions out of four names. The suffix doesn't disturb Category, which looks at the
    // beginning of the name.
    for (const char *f : {"CopyDataPermissions", "CopyFuncPermissions", "CopyReportPermissions",
                          "CopySettingPermissions"}) {
        const QString func = QString::fromLatin1(f);
        // One access value for both variants, so the copy within a zone can't ask for less than
        // the copy to all locations.
        const TKalmoraAccess copying =
            WriteRight({KalmoraRoleDetailModuleID, KalmoraUserDetailModuleID}, KalmoraRightBits::Edit);
        server.RegisterFunction(
            Security, func,
            [func](TKalmoraServer &s, TCall &call) { return CopyPermissions(s, call, Category(func), false); }, copying);
        server.RegisterFunction(
            Security, func + QStringLiteral("ByZone"),
            [func](TKalmoraServer &s, TCall &call) { return CopyPermissions(s, call, Category(func), true); }, copying);
        // Both variants read the same two arguments, the user or role and then the location, so
        // they share one declaration. The order matches Arg(0) and Arg(1) in CopyPermissions.
        for (const QString &copy : {func, func + QStringLiteral("ByZone")})
            server.DeclareArguments(Security, copy, KalmoraServerArguments::Declared({"User=id!", "Location=id!@LOCATIONS"}));
    }

    // UnlockUser and SetUserPassword are registered with the same rights their handlers ask for
    // again. CopyRole asks for edit on the role or user detail here, and for the write right on
    // the privileges table in its handler.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Security, "CopyRole", CopyRole,
         WriteRight({KalmoraRoleDetailModuleID, KalmoraUserDetailModuleID}, KalmoraRightBits::Edit)},
        {Security, "CheckDuplicatedUsers", CheckDuplicatedUsers, ReadRight({KalmoraScreens::SecurityUsers, KalmoraScreens::SecurityUserDetail})},
        {Security, "UnlockUser", UnlockUser, WriteRight({UnlockActionID}, KalmoraRightBits::Access)},
        {Security, "SetUserPassword", SetUserPassword,
         WriteRight({KalmoraUserDetailModuleID}, KalmoraRightBits::AddOrEdit)},
        {Security, "SearchUser", SearchUser, ReadRight({KalmoraScreens::SecurityUsers, KalmoraScreens::SecurityUserDetail, KalmoraScreens::SecurityRoles, KalmoraScreens::SecurityRoleDetail})},
        {Security, "SearchUserByProvider", SearchUserByProvider, ReadRight({KalmoraScreens::SecurityUsers, KalmoraScreens::SecurityUserDetail, KalmoraScreens::SecurityRoles, KalmoraScreens::SecurityRoleDetail})},
        {Lookup, "Roles", Roles, ReadRight({KalmoraScreens::SecurityUsers, KalmoraScreens::SecurityUserDetail, KalmoraScreens::SecurityRoles, KalmoraScreens::SecurityRoleDetail})},
        {Lookup, "Providers", Providers, SessionRead("the providers every screen picks from")},
    });
    // KALMORA_PRIVILEGES is among them because the grids served by Permissions are edited as rows
    // of that table. Changes to role rows are subject to the guard set at the top of this
    // function.
    for (const char *t : {"KALMORA_ROLES", "KALMORA_USERS", "KALMORA_PRIVILEGES"})
        server.AllowChanges(QString::fromLatin1(t));
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Security, QStringLiteral("CopyRole"),
                            KalmoraServerArguments::Declared({"Source=id!", "Target=id!"}));
    server.DeclareArguments(Security, QStringLiteral("UnlockUser"), KalmoraServerArguments::Declared({"User=id!"}));
    // Two entries for two arguments: the user's ID, then the password, in the order
    // SetUserPassword reads them.
    server.DeclareArguments(Security, QStringLiteral("SetUserPassword"),
                            KalmoraServerArguments::Declared({"User=id!", "-"}));
}

// ---- demo data ---------------------------------------------------------
// A small clinic's staff: three roles with the rights their work needs at the
// demo office, and a user or two for each. The users hold no rights of their
// own; everything comes through the role, as a practice would set it up.

// Screens and functions the demo roles are given, so the role screen lists
// them with the same names the menus use.
const char *const DemoActions =
    "INSERT OR IGNORE INTO SECURITY_ACTIONS (ID, CATEGORY, DESCRIPTION, GROUP_INDEX, VISIBILITY) VALUES "
    "(10051, 'D', 'Other Contacts', 0, 15), (10060, 'D', 'Reminders', 0, 15), (10080, 'D', 'Notes', 0, 15), "
    "(20010, 'F', 'New Treatment', 0, 8), (20030, 'F', 'Payments', 0, 8), (20040, 'F', 'Reverse Payments', 0, 8), "
    "(20060, 'F', 'Reproduce Invoices', 0, 8), (90000, 'F', 'Produce Invoices', 0, 8), "
    "(32180, 'R', 'Reminder List', 0, 8), (40040, 'S', 'Customize Notes', 0, 10), "
    "(40140, 'S', 'Other Settings', 0, 10), "
    "(40170, 'S', 'Generic Invoice (Multiple Clients) Invoice Settings', 0, 10), "
    "(10010, 'D', 'Client List', 0, 8), (10033, 'D', 'Client Billing Rules', 0, 15), (10012, 'D', 'Client Account by Invoice', 0, 15), "
    "(10013, 'D', 'Client Account by Service', 0, 15), (10014, 'D', 'Client Documents', 0, 15), "
    "(10015, 'D', 'Client Progress Notes', 0, 15), (10016, 'D', 'Progress Note', 0, 15), "
    "(10017, 'D', 'Clinical Document', 0, 15), (10018, 'D', 'Contact Logs', 0, 15), (10020, 'D', 'Payor List', 0, 8), "
    "(10022, 'D', 'Payor Account by Invoice', 0, 15), (10023, 'D', 'Payor Account by Service', 0, 15), "
    "(10024, 'D', 'Client Account Summary', 0, 15), (10025, 'D', 'Client Payments', 0, 15), "
    "(10026, 'D', 'Payor Payments', 0, 15), (10030, 'D', 'Appointment Book', 0, 15), "
    "(10090, 'D', 'Waiting List', 0, 8), (10091, 'D', 'Waiting List Entry', 0, 15), (11500, 'D', 'EDI835 Payors', 0, 15), "
    "(20020, 'F', 'Client Invoicing', 0, 15), (20021, 'F', 'Payor Invoicing', 0, 15), "
    "(20050, 'F', 'Apply Overpayments', 0, 8), (20300, 'F', 'Import EDI835 Remittance', 0, 8), "
    "(21010, 'F', 'Book Appointments', 0, 8), (21012, 'F', 'Delete Appointments', 0, 8), "
    "(22500, 'F', 'Change Appointment Status', 0, 8), (31080, 'R', 'Reprint EDI835 Remittance Report', 0, 8), "
    "(40130, 'S', 'EDI837 Invoice Settings', 0, 10), (90012, 'F', 'Pending Tasks', 0, 8)";

// Rights as letters: V view/allow, A add, E edit, D delete.
struct TDemoRight
{
    // Action ID as in SECURITY_ACTIONS. A value of 0, which is what unfilled entries of the array
    // have, ends a role's list.
    int Action;
    // Read by Flag, one letter at a time. The order of the letters doesn't matter, but they must
    // be capitals.
    const char *Rights;
};

// One demo role as LoadDemo writes it: a row in KALMORA_ROLES and its rights in
// KALMORA_PRIVILEGES, once for each office it applies to.
struct TDemoRole
{
    // Used twice: as the role's ID, and as USER_ID of its privilege rows.
    int ID;
    const char *Name;
    const char *ViewType;  // "A" all records, "S" the user's own
    const char *ViewSelf;  // VIEW_SELF_SCHEDULES, _CLIENTS, _PROGRESSNOTES
    // Entries not listed are filled with zeros, which gives the end marker. A list of more than 64
    // rights doesn't compile, and the size has to be raised then.
    TDemoRight Rights[64]; // ends at the first empty entry
    // The role whose rights this one holds (0: its own, above), and whether
    // it holds them at the first office only instead of at every office.
    int RightsOf = 0;
    // When true, LoadDemo writes the rights at the location with the lowest ID only.
    bool FirstOfficeOnly = false;
};

// Role IDs apart from the user IDs: a role's rights are kept under its ID in
// the privilege table, next to the users' own rows, at every office (the
// demo's staff work at both) but for the one role of the first office. The front desk keeps the
// client list and records (with their policies, 10031, and billing rules,
// 10033), the book and the waiting list, and takes payments at the desk; a clinician sees his clients and book and writes their notes
// and documents and signs his notes (22600); billing enters treatments for
// every provider (23110) and sees their amounts (21800), applies a client's
// overpayments to them (20050), invoices, sends claims, imports and posts
// remittances (20300 with the writes of the remittance rows) and runs the
// financial and operations reports.
const TDemoRole DemoRoles[] = {
    {101, "Front Desk", "A", "N",
     {{KalmoraScreens::ClientList, "V"}, {KalmoraScreens::ClientRecord, "VAE"}, {KalmoraScreens::ClientInvoices, "V"}, {KalmoraScreens::ClientServices, "V"}, {KalmoraScreens::ContactLogs, "V"}, {KalmoraScreens::PayorRecord, "V"}, {KalmoraScreens::ClientAccountSummary, "V"},
      {KalmoraScreens::ClientPayments, "VA"}, {KalmoraScreens::Schedule, "VAED"}, {KalmoraScreens::ClientPolicies, "VAE"}, {KalmoraScreens::ClientBillingRules, "VAE"}, {KalmoraScreens::OtherContactRecord, "VAE"}, {KalmoraScreens::Reminders, "VAED"}, {KalmoraScreens::Notes, "V"}, {KalmoraScreens::WaitingList, "V"},
      {KalmoraScreens::WaitingListEntry, "VAE"}, {KalmoraActionRights::NewTreatment, "V"}, {KalmoraActionRights::Payments, "VAE"}, {KalmoraActionRights::BookAppointments, "V"}, {KalmoraActionRights::DeleteAppointments, "V"}, {KalmoraActionRights::ChangeAppointmentStatus, "V"}, {KalmoraActionRights::ApplyOverpayments, "V"},
      {KalmoraScreens::ReminderListReport, "V"}}},
    {102, "Clinician", "S", "Y",
     {{KalmoraScreens::ClientList, "V"}, {KalmoraScreens::ClientRecord, "VE"}, {KalmoraScreens::ClientDocuments, "VAE"}, {KalmoraScreens::ClientNotes, "VAE"}, {KalmoraScreens::NoteEditor, "VAE"}, {KalmoraScreens::DocumentEditor, "VAE"}, {KalmoraScreens::Schedule, "VAE"},
      {KalmoraScreens::ClientPolicies, "V"}, {KalmoraScreens::Reminders, "VAED"}, {KalmoraScreens::Notes, "VAED"}, {KalmoraActionRights::NewTreatment, "V"}, {KalmoraActionRights::BookAppointments, "V"}, {KalmoraActionRights::ChangeAppointmentStatus, "V"}, {KalmoraScreens::ReminderListReport, "V"},
      {KalmoraActionRights::SignProgressNotes, "V"}, {KalmoraScreens::CustomizeNotesSettings, "V"}, {KalmoraActionRights::PendingTasks, "V"}}},
    {103, "Billing", "A", "N",
     {{KalmoraScreens::ClientList, "V"}, {KalmoraScreens::ClientRecord, "VE"}, {KalmoraScreens::ClientInvoices, "V"}, {KalmoraScreens::ClientServices, "V"}, {KalmoraScreens::PayorList, "V"}, {KalmoraScreens::PayorRecord, "VAED"}, {KalmoraScreens::PayorInvoices, "V"},
      {KalmoraScreens::PayorServices, "V"}, {KalmoraScreens::ClientAccountSummary, "V"}, {KalmoraScreens::ClientPayments, "V"}, {KalmoraScreens::PayorPayments, "V"}, {KalmoraScreens::ClientPolicies, "VE"}, {KalmoraScreens::ClientBillingRules, "VE"}, {KalmoraScreens::DoctorRecord, "V"},
      {KalmoraScreens::OtherContactRecord, "VAE"}, {KalmoraActionRights::NewTreatment, "V"}, {KalmoraActionRights::PostForOtherProviders, "V"}, {KalmoraActionRights::SeeAmounts, "V"},
      {KalmoraScreens::Reminders, "VAED"}, {KalmoraScreens::Notes, "V"}, {KalmoraScreens::EDI835Payors, "VAE"}, {KalmoraActionRights::ClientInvoicing, "VAED"}, {KalmoraActionRights::PayorInvoicing, "VAED"}, {KalmoraActionRights::Payments, "VAE"},
      {KalmoraActionRights::ReversePayments, "V"}, {KalmoraActionRights::ApplyOverpayments, "V"}, {KalmoraActionRights::ReproduceInvoices, "V"}, {KalmoraActionRights::ImportEDI835Remittance, "VAE"}, {KalmoraScreens::ReprintEDI835RemittanceReport, "V"}, {KalmoraActionRights::ProduceInvoices, "V"}, {KalmoraScreens::ReminderListReport, "V"}, {KalmoraScreens::EDI837InvoiceSettings, "VE"},
      {KalmoraScreens::GenericInvoiceSettings, "VE"},
      // Reports > Finances and Reports > Operations.
      {KalmoraScreens::AccountsReceivableByInvoiceReport, "V"}, {KalmoraScreens::AccountsReceivableLagReport, "V"}, {KalmoraScreens::AccountsReceivableWorklistReport, "V"}, {KalmoraScreens::UnpaidServicesReport, "V"}, {KalmoraScreens::InvoiceJournalReport, "V"}, {KalmoraScreens::InvoiceSummaryReport, "V"}, {KalmoraScreens::PaymentJournalReport, "V"}, {KalmoraScreens::PaymentApplicationReport, "V"},
      {KalmoraScreens::UnbilledServicesReport, "V"}, {KalmoraScreens::GeneralLedgerPostingAndAuditTrailReport, "V"}, {KalmoraScreens::RevenueReport, "V"}, {KalmoraScreens::CompensationByProviderReport, "V"}, {KalmoraScreens::CompensationByFeeTypeReport, "V"}, {KalmoraScreens::FundingReport, "V"}, {KalmoraScreens::RevenueTrendReport, "V"}, {KalmoraScreens::TreatmentStatisticsReport, "V"},
      {KalmoraScreens::OperationsSummaryReport, "V"}, {KalmoraScreens::PayorRevenueTrendReport, "V"}, {KalmoraScreens::DailyReconciliationReport, "V"}, {KalmoraScreens::ProviderPerformanceSummaryReport, "V"}, {KalmoraScreens::ComplianceReport, "V"}}},
    // A biller of the first office: the billing role's rights there only, so
    // the demo shows what a user of one office of two meets.
    {104, "Billing (Main Office)", "A", "N", {}, 103, true},
};

// One demo account. LoadDemo creates it through AddUser and then sets the role, the view flags and
// the provider link.
struct TDemoUser
{
    // Also the key that decides whether the account is made: if a user has this name already, the
    // entry is skipped.
    const char *Name;
    const char *Password;
    const char *FullName;
    // A position and not a role ID: 0 is role 101 and 3 is role 104. Inserting or moving a role in
    // DemoRoles changes which role these users get.
    int Role;     // index in DemoRoles
    // Stored as PROVIDER_ID, with 0 turned into null. For a clinician, whose view is "S", it
    // narrows the Providers list to that one provider.
    int Provider; // the provider a clinician is; 0 for none
};

// Passwords that pass every password rule a practice may switch on (at
// least eight characters, a number, an upper-case letter and a special
// character), so they stay valid whichever rules the demo switches on. Each
// clinician is one of the demo's providers with a column in the book, so his
// notes and visits are his own.
const TDemoUser DemoUsers[] = {
    {"maria", "Maria#2026", "Maria Lopez", 0, 0},
    {"cadams", "Claire#2026", "Claire Adams", 1, 221},
    {"dprice", "Dana#2026", "Dana Price", 1, 225},
    {"jpatel", "Jay#2026", "Jay Patel", 2, 0},
    {"lchen", "Lena#2026", "Lena Chen", 3, 0},
};

// Turns one letter of a rights string into the flag stored in the privilege table: with "VAE", 'E'
// gives yes and 'D' gives no.
QString Flag(const char *ARights, char ALetter)
{
    return BoolToYN(QString::fromLatin1(ARights).contains(QLatin1Char(ALetter)));
}

// Fills a database that has no roles yet with the demo roles, their rights and the demo users. The
// roles come first because the users refer to them by ID. Needs at least one location.
void LoadDemo(TKalmoraServer &server)
{
    // A demo database keeps the roles it has, and the users made since.
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_ROLES")).toInt() > 0)
        return;
    // The location with the lowest ID is the first office: the demo users are created with it, and
    // a role marked FirstOfficeOnly gets its rights there. With no location there is nowhere to
    // give rights, and nothing is written.
    const int office = VarToInt(server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")));
    if (office <= 0)
        return;
    // Fetches all location IDs with a single Scalar call by having SQLite join them: "1,2,5" is
    // split into 1, 2 and 5.
    QList<int> offices;
    for (const QString &id : VarToStr(server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS")))
                                 .split(QLatin1Char(','), Qt::SkipEmptyParts))
        offices << id.toInt();
    // The roles and their rights are written in one transaction because the test at the top looks
    // only for roles. If a run stopped halfway and left some of them behind, the next run would
    // return early and the rest would never be made.
    RunInTransaction(server, [&](QSqlDatabase &db) {
        SQLExec(db, QString::fromLatin1(DemoActions));
        for (const TDemoRole &role : DemoRoles) {
            // One letter stands for three columns: it is bound to the flags for schedules, clients
            // and progress notes alike. Those for reports and contact logs are always written as
            // 'N' here.
            const QString self = QString::fromLatin1(role.ViewSelf);
            SQLExec(db,
                    QStringLiteral("INSERT INTO KALMORA_ROLES (ID, DESCRIPTION, VIEW_TYPE, VIEW_SELF_REPORTS, "
                                   "VIEW_SELF_SCHEDULES, VIEW_SELF_CLIENTS, VIEW_SELF_PROGRESSNOTES, "
                                   "VIEW_SELF_CONTACTLOGS) VALUES (?, ?, ?, 'N', ?, ?, ?, 'N')"),
                    {role.ID, QString::fromLatin1(role.Name), QString::fromLatin1(role.ViewType), self, self, self});
            // Starts with the role's own list and switches to another role's if RightsOf names
            // one. A RightsOf of 0 matches no demo role, as their IDs start at 101. Role 104 has
            // an empty list and gets that of 103. Only one step is followed: pointing at a role
            // that borrows its rights itself would give its empty list.
            const TDemoRole *rights = &role;
            for (const TDemoRole &other : DemoRoles)
                if (other.ID == role.RightsOf)
                    rights = &other;
            // The Clinician's 17 entries make 34 rows when there are two offices, while role 104
            // gets its rows at the first office alone.
            for (int at : role.FirstOfficeOnly ? QList<int>{office} : offices)
                for (const TDemoRight &right : rights->Rights) {
                    // Stops at the first unfilled entry; without it, rows for action 0 would be
                    // written for the rest of the array.
                    if (right.Action <= 0)
                        break;
                    // Type 'R' makes these a role's rows, which UserPermissions reaches through
                    // the user's ROLE_ID. Actions a role isn't given get no row here: Permissions
                    // makes them, all 'N', when the grid is opened with the right to change it.
                    SQLExec(db,
                            QStringLiteral("INSERT OR REPLACE INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, "
                                           "ACCESS_PRIVILEGE, ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, "
                                           "PRIVILEGE_TYPE) VALUES (?, ?, ?, ?, ?, ?, ?, 'R')"),
                            {role.ID, at, right.Action, Flag(right.Rights, 'V'), Flag(right.Rights, 'A'),
                             Flag(right.Rights, 'E'), Flag(right.Rights, 'D')});
                }
        }
    });
    // The source of the settings copied at the end of the loop. If there is no such user, that
    // step is skipped and the demo users are still made.
    const int admin = VarToInt(server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
    // Runs after the transaction above, and each user is checked on his own by name, so one that
    // exists already doesn't keep the others from being made.
    for (const TDemoUser &u : DemoUsers) {
        const QString name = QString::fromLatin1(u.Name);
        // A name taken already (an older demo database) stays as it is.
        if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS WHERE NAME = ?"), {name}).toInt() > 0)
            continue;
        // The full name is read as UTF-8, so it may contain accented letters, while the sign-in
        // name and the password are read as Latin-1. The returned ID is needed for the updates
        // below.
        const int id = server.AddUser(name, QString::fromLatin1(u.Password), QString::fromUtf8(u.FullName), office);
        // The user's view follows his role's.
        const TDemoRole &role = DemoRoles[u.Role];
        // The same three flags the role row got, so that the user's record and his role agree.
        const QString self = QString::fromLatin1(role.ViewSelf);
        // AddUser is given no role, view or provider, so they are set afterwards. The empty
        // QVariant stores a null PROVIDER_ID for users who aren't providers, and the user list
        // then shows no provider name for them.
        server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET ROLE_ID = ?, VIEW_TYPE = ?, VIEW_SELF_SCHEDULES = ?, "
                                   "VIEW_SELF_CLIENTS = ?, VIEW_SELF_PROGRESSNOTES = ?, PROVIDER_ID = ? WHERE ID = ?"),
                    {role.ID, QString::fromLatin1(role.ViewType), self, self, self,
                     u.Provider > 0 ? QVariant(u.Provider) : QVariant(), id});
        // The same note and font settings as the administrator's, so every
        // demo user's screens read alike.
        if (admin > 0)
            server.Exec(QStringLiteral("INSERT OR IGNORE INTO USER_SETTINGS (USERID, NOTES_MAX_LINES, "
                                       "PROGRESSNOTE_FONT_NAME, PROGRESSNOTE_FONT_SIZE) SELECT ?, NOTES_MAX_LINES, "
                                       "PROGRESSNOTE_FONT_NAME, PROGRESSNOTE_FONT_SIZE FROM USER_SETTINGS WHERE "
                                       "USERID = ?"),
                        {id, admin});
    }
}

// Constructing this object hands the area's name and its three functions to the server's list of
// areas; nothing else here refers to CreateSchema, Register or LoadDemo. It stands at the end
// because the functions must be declared before it. The schema function has to run before
// LoadDemo, which inserts into SECURITY_ACTIONS.
const TKalmoraServerAreaRegistrar Registrar({"SecurityAdmin", CreateSchema, Register, LoadDemo});

} // namespace
