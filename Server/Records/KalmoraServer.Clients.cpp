// The clients area: the client listing by revision, the client record's
// looked-up rows (detail, guardian, contacts, labels), its checks and small
// writes, and the pick lists of the record's tabs.
//
// A client lives in three tables: CONTACT (names, address, phones), CLIENT
// (file number, birth date, office, ...) and INCIDENT (episodes of care).
// A change of any of them stamps the client's row of the CONTACT revision
// list, so the client list fetches only what changed, and tells every
// signed-in client program about it with the client's office.
#include "Records/KalmoraServer.Clients.h"
#include "Core/KalmoraServer.DeletedRecords.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Billing/KalmoraServer.Invoices.h"

#include "KalmoraGlobals.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace KalmoraServerClientsLocal {

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString PatientUpdate = QStringLiteral("MSG.KALMORA.CLIENT.PATIENT.UPDATE");

using TCall = TKalmoraServer::TCall;

using KalmoraServerAreaHelpers::Value;

// AValue travels beside the rows. The client listing puts the list's current revision there, the
// number its third argument expects on a later call.
TSOAReply Rows(const QByteArray &AStream, const QVariant &AValue = QVariant())
{
    TSOAReply r;
    r.Value = AValue;
    r.ResultStream = AStream;
    return r;
}

// AOrigin has the form TABLE.COLUMN where a field is stored; SelectList splits it at the dot. The
// listing's fields leave it empty, as their values are matched by position.
TSOAFieldInfo Field(const char *AName, TFieldType AType, int ASize = 0, const char *AOrigin = "", bool AKey = false)
{
    return TSOAFieldInfo{QString::fromLatin1(AName), AType, ASize, QString::fromLatin1(AOrigin), AKey, false};
}

// Whether the session holds a right (1 add, 2 edit, 4 delete, 0x8000 access)
// on a module at any office, through the user's own rows or his role's.
bool HasRight(TKalmoraServer &server, const TKalmoraServerSession &s, int AModuleID, int AMask)
{
    // The mask is matched as a whole number, not bit by bit: 1, 2 and 4 choose their columns, and
    // any other value, 0x8000 among them, checks ACCESS_PRIVILEGE.
    QString column;
    switch (AMask) {
    case 1: column = QStringLiteral("ADD_PRIVILEGE"); break;
    case 2: column = QStringLiteral("EDIT_PRIVILEGE"); break;
    case 4: column = QStringLiteral("DELETE_PRIVILEGE"); break;
    default: column = QStringLiteral("ACCESS_PRIVILEGE");
    }
    // The user's ID is bound twice: once for his own rows and once for the placeholder inside the
    // role sub-select. A role's rows carry the role's number in USER_ID and are marked with
    // PRIVILEGE_TYPE 'R'. One matching row at one office is enough.
    return server
               .Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_PRIVILEGES WHERE ACTION_ID = ? AND %1 = 'Y' AND "
                                      "(USER_ID = ? OR (USER_ID = %2 AND PRIVILEGE_TYPE = 'R'))")
                               .arg(column, KalmoraRoleOfUserSql()),
                       {AModuleID, s.UserID, s.UserID})
               .toInt()
           > 0;
}

TSOAReply Refused()
{
    return TSOAReply::Error(QStringLiteral("You are not allowed to change this record."));
}

using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::NameValueLines;
using KalmoraServerAreaHelpers::IDArray;
using KalmoraServerAreaHelpers::IDsIn;
using KalmoraServerAreaHelpers::TLinesRoad;
using KalmoraServerAreaHelpers::FieldRows;

// A parameter by name, else the first positional argument.
QVariant ParamOrArg(const TCall &call, const QString &AName)
{
    return call.HasParam(AName) ? call.Param(AName) : call.Arg(0);
}

// ---------------------------------------------------------------- change notices

// Called by the connection's triggers for every change of a client: the
// programs signed in hear of it with the client's office. The database
// runs one job at a time, so a program that reloads on the notice reads
// after this change's job has ended.
void ClientChangedFunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The server pointer is the user data given when CreateClientTriggers registered the function.
    // The first argument, the client's ID, is not passed on: the notice names only the office, so
    // a program learns what changed by asking for the listing after its last revision.
    auto *server = static_cast<TKalmoraServer *>(sqlite3_user_data(ctx));
    const int location = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    if (server)
        server->Publish(PatientUpdate, {location, 0});
    // The triggers call this function in a SELECT, which needs a value; the 1 itself is not used.
    sqlite3_result_int(ctx, 1);
}

// The display name from the name columns of a row (NEW or OLD): "Last, First".
QString DisplayNameOf(const QString &ARow)
{
    // "Patel" and "Ravi" give "Patel, Ravi"; one name alone comes without the comma. With both
    // names blank the expression gives back the row's present DISPLAY_NAME, so a name entered by
    // other means is kept and the name triggers, which compare against this expression, see
    // nothing to correct.
    return QStringLiteral("CASE WHEN TRIM(COALESCE(%1.LAST_NAME, '') || COALESCE(%1.FIRST_NAME, '')) = '' THEN "
                          "%1.DISPLAY_NAME ELSE TRIM(COALESCE(%1.LAST_NAME, '') || CASE WHEN COALESCE(%1.LAST_NAME, "
                          "'') <> '' AND COALESCE(%1.FIRST_NAME, '') <> '' THEN ', ' ELSE '' END || "
                          "COALESCE(%1.FIRST_NAME, '')) END")
        .arg(ARow);
}

// AClientID is an SQL expression that is valid inside a trigger, such as NEW.ID, and is put into
// the text several times; it cannot be a bound value. The result is a run of complete statements,
// each with its semicolon, ready to stand between BEGIN and END.
QString StampAndTell(const QString &AClientID)
{
    // The counter is raised first, so that the row takes a number no earlier stamp has. With the
    // counter at 41 a change of client 101 makes it 42 and moves the client's one row to 42; a
    // program that holds revision 41 then gets him. REPLACE keeps a single row per client, so
    // several changes reach a program as one. The office comes from CLIENT, then from CONTACT,
    // else 0.
    return QStringLiteral(
               "UPDATE LOOKUP_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'CONTACT'; "
               "INSERT OR REPLACE INTO LOOKUP_REVISIONS (LIST_NAME, ROW_ID, REVISION) VALUES ('CONTACT', %1, "
               "(SELECT VALUE FROM LOOKUP_COUNTERS WHERE NAME = 'CONTACT')); "
               "SELECT KALMORA_CLIENT_CHANGED(%1, COALESCE((SELECT LOCATION_ID FROM CLIENT WHERE ID = %1), "
               "(SELECT LOCATION_ID FROM CONTACT WHERE ID = %1), 0));")
        .arg(AClientID);
}

// The columns of the two cards a client may keep on file.
QStringList CardColumns()
{
    // The names are the two prefixes joined to the eight parts, such as CARD1_ACCOUNTNO. A new
    // card column has to be added here to be emptied by the triggers; CheckCardWrite goes by the
    // prefix and covers it without a change.
    QStringList out;
    for (const char *card : {"CARD1_", "CARD2_"})
        for (const char *part : {"TYPEID", "ACCOUNTNO", "SECURITYCODE", "NAME", "MONTH", "YEAR", "BILLINGADDRESS",
                                 "IS_PRIMARY"})
            out << QLatin1String(card) + QLatin1String(part);
    return out;
}

// A client who asked that his cards not be kept keeps none: whatever a save
// brings to the cards of a row so marked is emptied at once, so neither the
// page nor the expiring-cards report finds a number afterwards.
QStringList CardsNotKeptTriggers()
{
    // The condition in "some" is true while a card column still holds something, and it also ends
    // the chain: the trigger's own UPDATE sets off the update trigger again, which then finds the
    // columns empty and does nothing.
    QStringList some, clear;
    for (const QString &c : CardColumns()) {
        // The empty state of the "primary" mark is 'N', not NULL. Tested like the text columns, an
        // 'N' would count as card data and the row would never look emptied.
        const bool primary = c.endsWith(QLatin1String("IS_PRIMARY"));
        some << (primary ? QStringLiteral("COALESCE(NEW.%1, 'N') <> 'N'")
                         : QStringLiteral("TRIM(COALESCE(NEW.%1, '')) <> ''"))
                    .arg(c);
        clear << c + (primary ? QStringLiteral(" = 'N'") : QStringLiteral(" = NULL"));
    }
    // The three places take the event, the "something is left" test and the list of assignments.
    // The row is matched by NEW.ID, so a save that touches several clients empties just the marked
    // ones.
    const QString body = QStringLiteral("AFTER %1 ON CLIENT WHEN NEW.NOT_RETAIN_CREDITCARD_INFO = 'Y' AND (%2) BEGIN "
                                        "UPDATE CLIENT SET %3 WHERE ID = NEW.ID; END");
    return {QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS CLIENTS_CARDS_NOT_KEPT_INS ")
                + body.arg(QStringLiteral("INSERT"), some.join(QStringLiteral(" OR ")), clear.join(QStringLiteral(", "))),
            QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS CLIENTS_CARDS_NOT_KEPT_UPD ")
                + body.arg(QStringLiteral("UPDATE"), some.join(QStringLiteral(" OR ")), clear.join(QStringLiteral(", ")))};
}

// Triggers of this connection only (TEMP): they call a function that only
// this server defines, so they must not outlive it in the file.
void CreateClientTriggers(TKalmoraServer &server, QSqlDatabase &db)
{
    // Qt's SQLite driver hands out its connection as a variant that holds a sqlite3 pointer, hence
    // the read through constData. Without the pointer the function below cannot be registered and
    // the client triggers would fail when they fire, so the start is broken off here.
    const QVariant handle = db.driver()->handle();
    sqlite3 *sql = handle.isValid() ? *static_cast<sqlite3 *const *>(handle.constData()) : nullptr;
    if (!sql)
        throw Exception(QStringLiteral("SQL error: no database handle"));
    // SQLite keeps the address of the server and passes it to each call, so the server has to
    // outlive this connection. The count of 2 has to match the calls in StampAndTell and in the
    // office-change trigger: client, then office.
    sqlite3_create_function_v2(sql, "KALMORA_CLIENT_CHANGED", 2, SQLITE_UTF8, &server, ClientChangedFunc, nullptr,
                               nullptr, nullptr);
    // The same expression serves as the test and as the new value, so once the name is written the
    // test turns false and the correction ends.
    const QString newName = DisplayNameOf(QStringLiteral("NEW"));
    // The name triggers and the telling triggers have opposite conditions on one expression, so a
    // single change is told once. A new client saved without a display name first gets "Anderson,
    // Paul" from the insert trigger; that inner update then satisfies the update trigger, which
    // stamps him. IS and IS NOT are used because a plain comparison with a NULL name would yield
    // NULL and fire neither. A saved CLIENT row always updates its contact, even with equal
    // values, and so is told through the same path.
    const QStringList triggers{
        // The display name follows the name columns of clients and guardians.
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS CLIENTS_NAME_INS AFTER INSERT ON CONTACT WHEN "
                       "NEW.CONTACT_TYPE IN ('PT', 'GU') AND NEW.DISPLAY_NAME IS NOT (%1) BEGIN UPDATE CONTACT SET "
                       "DISPLAY_NAME = %1 WHERE ID = NEW.ID; END")
            .arg(newName),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS CLIENTS_NAME_UPD AFTER UPDATE ON CONTACT WHEN "
                       "NEW.CONTACT_TYPE IN ('PT', 'GU') AND NEW.DISPLAY_NAME IS NOT (%1) BEGIN UPDATE CONTACT SET "
                       "DISPLAY_NAME = %1 WHERE ID = NEW.ID; END")
            .arg(newName),
        // Told once the name is right (the name trigger's update comes back here).
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS CLIENTS_CONTACT_INS AFTER INSERT ON CONTACT WHEN "
                       "NEW.CONTACT_TYPE = 'PT' AND NEW.DISPLAY_NAME IS (%1) BEGIN %2 END")
            .arg(newName, StampAndTell(QStringLiteral("NEW.ID"))),
        // A client who moves to another office is news to the office he
        // left too: its lists drop him.
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS CLIENTS_CONTACT_UPD AFTER UPDATE ON CONTACT WHEN "
                       "NEW.CONTACT_TYPE = 'PT' AND NEW.DISPLAY_NAME IS (%1) BEGIN %2 SELECT "
                       "KALMORA_CLIENT_CHANGED(NEW.ID, OLD.LOCATION_ID) WHERE COALESCE(OLD.LOCATION_ID, 0) > 0 AND "
                       "OLD.LOCATION_ID IS NOT NEW.LOCATION_ID; END")
            .arg(newName, StampAndTell(QStringLiteral("NEW.ID"))),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS CLIENTS_CONTACT_DEL AFTER DELETE ON CONTACT WHEN "
                       "OLD.CONTACT_TYPE = 'PT' BEGIN %1 END")
            .arg(StampAndTell(QStringLiteral("OLD.ID"))),
        // The client row's own columns are mirrored on the contact for the
        // name lookups; that update stamps and tells.
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS CLIENTS_CLIENT_INS AFTER INSERT ON CLIENT BEGIN UPDATE "
                       "CONTACT SET BIRTH_DATE = NEW.BIRTH_DATE, GENDER = NEW.GENDER, FILE_NUMBER = "
                       "NEW.FILE_NUMBER, LOCATION_ID = NEW.LOCATION_ID, WEB_APPROVED = NEW.WEB_APPROVED WHERE ID = "
                       "NEW.ID; END"),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS CLIENTS_CLIENT_UPD AFTER UPDATE ON CLIENT BEGIN UPDATE "
                       "CONTACT SET BIRTH_DATE = NEW.BIRTH_DATE, GENDER = NEW.GENDER, FILE_NUMBER = "
                       "NEW.FILE_NUMBER, LOCATION_ID = NEW.LOCATION_ID, WEB_APPROVED = NEW.WEB_APPROVED WHERE ID = "
                       "NEW.ID; END"),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS CLIENTS_INCIDENT_INS AFTER INSERT ON INCIDENT BEGIN %1 END")
            .arg(StampAndTell(QStringLiteral("NEW.CLIENT_ID"))),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS CLIENTS_INCIDENT_UPD AFTER UPDATE ON INCIDENT BEGIN %1 END")
            .arg(StampAndTell(QStringLiteral("NEW.CLIENT_ID"))),
    };
    // SQLite compares none of this with an existing trigger: IF NOT EXISTS merely skips a name the
    // connection already has, so a changed trigger text takes effect on a new connection.
    for (const QString &t : triggers + CardsNotKeptTriggers())
        SQLExec(db, t);
}

// ---------------------------------------------------------------- listing

const QList<TSOAFieldInfo> &ListingFields()
{
    // The order is a contract with ListingColumns and with the loop of ClientListingByRev, which
    // addresses cells by number: 2 birth date, 4 age, 16 contact date, 19 discharge date, 22
    // office, 23 approval. The ID comes first, then the 23 values, then REVISION and DELETED, 26
    // fields together. A field put in the middle shifts those numbers.
    static const QList<TSOAFieldInfo> fields{
        Field("ID", ftInteger, 0, "", true),   Field("DISPLAY_NAME", ftString, 128),
        Field("BIRTH_DATE", ftDate),           Field("GENDER", ftString, 1),
        Field("AGE", ftInteger),               Field("FILE_NUMBER", ftString, 32),
        Field("PRIMARY_PROVIDER", ftString, 64), Field("PRIMARY_PROVIDERID", ftInteger),
        Field("HOME_PHONE", ftString, 32),     Field("WORK_PHONE", ftString, 32),
        Field("OTHER_PHONE", ftString, 32),    Field("FAX", ftString, 32),
        Field("POSTAL_CODE", ftString, 16),    Field("INCIDENT_ID", ftInteger),
        Field("INCIDENT", ftString, 256),      Field("DIVISION", ftString, 128),
        Field("CONTACT_DATE", ftDate),         Field("LAST_TRANSACTIONID", ftInteger),
        Field("COUNTRY_ID", ftInteger),        Field("DISCHARGE_DATE", ftDate),
        Field("PAYOR_NAME", ftString, 128),    Field("LOCATION", ftString, 128),
        Field("LOCATION_ID", ftInteger),       Field("WEB_APPROVED", ftString, 1),
        Field("REVISION", ftInteger),          Field("DELETED", ftString, 1)};
    return fields;
}

// The listing's columns over CONTACT C, CLIENT CL and the client's current
// incident I (the newest one not archived); 23 values before REVISION.
QString ListingColumns()
{
    // The two bare NULLs hold the places of AGE, which the listing's loop works out, and
    // PAYOR_NAME, which stays empty. Where both tables have a column, the value of CLIENT goes
    // first and the contact's copy fills in; a client with no approval mark in either counts as
    // approved.
    return QStringLiteral(
        "COALESCE(C.DISPLAY_NAME, ''), COALESCE(CL.BIRTH_DATE, C.BIRTH_DATE), COALESCE(CL.GENDER, C.GENDER), NULL, "
        "COALESCE(CL.FILE_NUMBER, C.FILE_NUMBER), (SELECT P.DISPLAY_NAME FROM CONTACT P WHERE P.ID = "
        "I.PRIMARY_PROVIDERID), I.PRIMARY_PROVIDERID, C.HOME_PHONE, C.WORK_PHONE, C.OTHER_PHONE, C.FAX, "
        "C.POSTAL_CODE, I.ID, I.DESCRIPTION, (SELECT D.DESCRIPTION FROM DIVISION D WHERE D.ID = I.DIVISION_ID), "
        "I.CONTACT_DATE, CL.LAST_TRANSACTIONID, C.COUNTRY_ID, COALESCE(I.DISCHARGE_DATE, C.DISCHARGE_DATE), NULL, "
        "(SELECT L.COMPANY_NAME FROM LOCATIONS L WHERE L.ID = COALESCE(CL.LOCATION_ID, C.LOCATION_ID)), "
        "COALESCE(CL.LOCATION_ID, C.LOCATION_ID), COALESCE(CL.WEB_APPROVED, C.WEB_APPROVED, 'Y')");
}

// The text relies on the outer statement naming the contact C. Both are left joins, so a client
// with no CLIENT row or no incident still gives a row, with NULLs in those columns.
QString ListingJoins()
{
    // The newest incident is the one with the highest ID, whatever its dates say: of the demo's
    // incidents 300 and 301 for client 101 it takes 301. KalmoraClientActiveIncidentSql follows
    // another rule and also weighs the chosen incident and the discharge.
    return QStringLiteral(
        "LEFT JOIN CLIENT CL ON CL.ID = C.ID LEFT JOIN INCIDENT I ON I.ID = (SELECT MAX(X.ID) FROM INCIDENT X WHERE "
        "X.CLIENT_ID = C.ID AND COALESCE(X.DELETED, 'N') <> 'Y')");
}

using KalmoraServerRows::StoredDate;

// Listing options: 0 all, 1 active, 2 discharged, 3 unapproved. A client of
// another office, archived, outside the option or, for a user who sees his
// own clients, no longer his leaves a listing by revision as a DELETED row.
TSOAReply ClientListingByRev(TKalmoraServer &server, TCall &call)
{
    const int option = VarToInt(call.Arg(0));
    const int location = VarToInt(call.Arg(1));
    // A missing revision becomes -1, which asks for the full list. A revision of 0 is a real one
    // and fetches each client stamped so far, deleted ones included.
    const int rev = call.Arg(2).isNull() ? -1 : VarToInt(call.Arg(2));
    if (option < 0 || option > 3)
        return TSOAReply::Error(QStringLiteral("Unknown listing option %1.").arg(option));
    // The offices and limits are taken once, before the read job, and both the statement and the
    // row loop use these same values.
    const QList<int> offices = KalmoraClientListOffices(server, call.Session);
    const TKalmoraServer::TClientLimits limits = server.ClientLimits(call.Session);
    TSOAReply r;
    // Beside the database thread: the list of a large clinic holds no one else up.
    server.RunRead([&](QSqlDatabase &db) {
        // The revision is read before the rows. A change that lands after this point gets a higher
        // number, so at worst a client is sent twice; read afterwards, the number could cover a
        // change the rows do not show, and the program would miss it.
        const int current =
            SQLScalar(db, QStringLiteral("SELECT VALUE FROM LOOKUP_COUNTERS WHERE NAME = 'CONTACT'")).toInt();
        // A revision above the counter cannot come from this database as it stands, for instance
        // after an older copy was put back: 500 held against a counter of 42. Asking for changes
        // after 500 would find nothing for a long time, so the whole list is sent.
        const bool full = rev < 0 || rev > current;
        QString sql;
        QVariantList binds;
        if (full) {
            // The offices listed and, for a user who sees his own clients,
            // his own (TClientLimits::OwnClientSql), picked by
            // the statement: the rows of the others are never made (the
            // answer's view would drop them after a whole clinic's work).
            QString view = QStringLiteral(" AND (COALESCE(CL.LOCATION_ID, C.LOCATION_ID, 0) <= 0 OR "
                                          "COALESCE(CL.LOCATION_ID, C.LOCATION_ID) IN (%1))")
                               .arg(IDsIn());
            // The values are appended in the order their placeholders appear in the text: the
            // offices first, then the chosen office. A condition added between them has to add its
            // value at the same point.
            binds << IDArray(offices);
            if (location > 0) {
                view += QStringLiteral(" AND COALESCE(CL.LOCATION_ID, C.LOCATION_ID) = ?");
                binds << location;
            }
            // The restriction comes as finished SQL over C.ID and adds no bound value here.
            if (limits.OwnClients)
                view += QStringLiteral(" AND ") + limits.OwnClientSql(QStringLiteral("C.ID"));
            // Both statements return thirty columns in one order, so that one loop can read them:
            // 0 the ID, 1 to 23 the listing's values, 24 the revision, 25 whether the contact row
            // is missing, 26 its type, 27 and 28 the two archive marks, 29 whether the client is
            // the user's own. The full list fills in constants where its WHERE clause has already
            // decided.
            sql = QStringLiteral("SELECT C.ID, %1, 0, 0, C.CONTACT_TYPE, COALESCE(C.DELETED, 'N'), "
                                 "COALESCE(CL.DELETED, 'N'), 1 FROM CONTACT C %2 WHERE C.CONTACT_TYPE = 'PT' AND "
                                 "COALESCE(C.DELETED, 'N') <> 'Y' AND COALESCE(CL.DELETED, 'N') <> 'Y'%3 ORDER BY "
                                 "C.DISPLAY_NAME COLLATE NOCASE")
                      .arg(ListingColumns(), ListingJoins(), view);
        } else {
            // The same view as the full listing's: a client handed to
            // another provider leaves the list of one who sees his own.
            QString own = QStringLiteral("1");
            // Here the restriction is a column, not a condition: a client who is no longer the
            // user's has to come back once, marked DELETED, or the program would go on showing
            // him.
            if (limits.OwnClients)
                own = limits.OwnClientSql(QStringLiteral("C.ID"));
            // The statement starts from the revision rows and joins the contact to them, so a
            // client whose row is gone from CONTACT is still reported, with his ID taken from
            // ROW_ID. A program that holds revision 41 gets the rows from 42 on, in the order they
            // were stamped.
            sql = QStringLiteral("SELECT R.ROW_ID, %1, R.REVISION, CASE WHEN C.ID IS NULL THEN 1 ELSE 0 END, "
                                 "C.CONTACT_TYPE, COALESCE(C.DELETED, 'N'), COALESCE(CL.DELETED, 'N'), %3 FROM "
                                 "LOOKUP_REVISIONS R LEFT JOIN CONTACT C ON C.ID = R.ROW_ID %2 WHERE R.LIST_NAME = "
                                 "'CONTACT' AND R.REVISION > ? ORDER BY R.REVISION")
                      .arg(ListingColumns(), ListingJoins(), own);
            binds << rev;
        }
        QSqlQuery q = SQLExec(db, sql, binds);
        TSOADataStreamWriter w(ListingFields());
        const QDate today = QDate::currentDate();
        while (q.next()) {
            QVariantList row;
            // The first 25 columns, ID to REVISION, go out as they are or corrected below; columns
            // 25 to 29 serve only to decide whether the client is listed.
            for (int i = 0; i < 25; ++i)
                row << q.value(i);
            // A row counts as gone when the contact is missing, is no client any more, or is
            // archived in either table. In the full list the statement has already left these out.
            const bool gone = q.value(25).toInt() != 0 || q.value(26).toString() != QLatin1String("PT")
                              || q.value(27).toString() == QLatin1String("Y")
                              || q.value(28).toString() == QLatin1String("Y");
            const QDate born = StoredDate(row[2]);
            const QDate discharged = StoredDate(row[19]);
            // The dates are turned from their stored form into real dates for the ftDate fields,
            // and a value that gives no valid date goes out as NULL.
            row[2] = born.isValid() ? QVariant(born) : QVariant();
            row[16] = StoredDate(row[16]).isValid() ? QVariant(StoredDate(row[16])) : QVariant();
            row[19] = discharged.isValid() ? QVariant(discharged) : QVariant();
            if (born.isValid()) {
                // The difference of the years is one too high until the birthday: for a birth date
                // of 2011-04-17 it gives 15 on 2026-04-16, which is lowered to 14, and on the next
                // day 15 stands. Without a valid birth date the age stays NULL.
                int age = today.year() - born.year();
                if (today.month() < born.month() || (today.month() == born.month() && today.day() < born.day()))
                    --age;
                row[4] = age;
            }
            const bool approved = row[23].toString() != QLatin1String("N");
            const int office = row[22].toInt();
            // With an office chosen, the client has to belong to it and the user has to have it in
            // his list, so asking for a foreign office yields nothing. With none chosen, a client
            // without an office (0 or empty) is shown to each user of the list, and the others by
            // the user's offices.
            const bool mine = location > 0 ? office == location && offices.contains(location)
                                           : office <= 0 || offices.contains(office);
            // "Discharged" follows the current incident's discharge date, or the contact's when
            // the incident has none. Option 3 looks at the approval alone, so an unapproved client
            // shows there whether discharged or not.
            const bool listed = (option == 0 || (option == 1 && !discharged.isValid())
                                 || (option == 2 && discharged.isValid()) || (option == 3 && !approved))
                                && mine && q.value(29).toInt() != 0;
            // In the full list an unwanted client is simply left out, as the program has no
            // earlier copy to remove. In a list of changes he falls through and goes out below
            // with DELETED set.
            if (!listed && full)
                continue;
            if (gone && full)
                continue;
            // DELETED is the last of the 26 fields and is added after the 25 cells above; one flag
            // covers both a client who is gone and one who left this view.
            row << BoolToYN(gone || !listed);
            w.AddRow(row);
        }
        // The program is given the counter read at the start and not a number taken from the rows,
        // which are all 0 in the full list and may be none at all in a list of changes.
        r = Rows(w.Finish(), current);
    });
    return r;
}

// ---------------------------------------------------------------- the record

// The select list of a declared function over one table (alias T): stored
// fields from their columns, the looked-up ones from their expressions,
// anything else Null.
QString SelectList(QSqlDatabase &db, const QList<TSOAFieldInfo> &AFields, const QString &ATable,
                   const QHash<QString, QString> &ALookups)
{
    // The columns are read from the database as it is now, so a declared field whose column is
    // absent comes back as NULL instead of breaking the whole statement.
    const QStringList columns = TKalmoraServer::TableColumns(db, ATable);
    QStringList select;
    for (const TSOAFieldInfo &f : AFields) {
        const QString name = f.Name.toUpper();
        const int dot = f.Origin.indexOf(QLatin1Char('.'));
        const QString column = dot > 0 ? f.Origin.mid(dot + 1).toUpper() : QString();
        // A looked-up expression wins over a stored column of the same name. For the table CLIENT
        // a field with the origin CLIENT.GENDER becomes T."GENDER"; an origin of another table, or
        // one without a dot, becomes NULL. Each field adds exactly one item, which keeps the
        // statement in step with the declared fields.
        if (ALookups.contains(name))
            select << ALookups.value(name);
        else if (dot > 0 && f.Origin.left(dot).compare(ATable, Qt::CaseInsensitive) == 0 && columns.contains(column))
            select << QStringLiteral("T.\"%1\"").arg(column);
        else
            select << QStringLiteral("NULL");
    }
    return select.join(QStringLiteral(", "));
}

// ATable, AWhere, AOrder and the lookups are put into the statement as text and have to come from
// the code, with the table under the alias T; what a request sends goes through ABinds. Archived
// rows are left out here, so the callers' conditions need not repeat that.
TSOAReply TableRows(TKalmoraServer &server, TCall &call, const QString &AFunc, const QString &ATable,
                    const QString &AWhere, const QVariantList &ABinds, const QHash<QString, QString> &ALookups,
                    const QString &AOrder = QStringLiteral("T.ID"))
{
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Contact, AFunc);
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QString sql = QStringLiteral("SELECT %1 FROM %2 T WHERE %3 AND COALESCE(T.DELETED, 'N') <> 'Y' ORDER BY %4")
                                .arg(SelectList(db, fields, ATable, ALookups), ATable, AWhere, AOrder);
        r.ResultStream = server.QueryStream(db, sql, ABinds, fields, call.DefinitionsOnly());
    });
    return r;
}

// Contact category text of a contact row (alias of the contact given).
QString CategoryOf(const QString &AContact)
{
    return QStringLiteral("(SELECT CC.DESCRIPTION FROM CONTACT_CATEGORY CC WHERE CC.ID = %1.CONTACTCATEGORY_ID)")
        .arg(AContact);
}

// The fields CLIENT does not store are sub-selects on the row's own references. A client without a
// family doctor or employer therefore still gives his row, with these fields NULL, where an inner
// join would lose him.
TSOAReply ClientDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ClientID")});
    // The %1 left open in these two texts takes the column wanted from the same contact, so the
    // doctor's and the employer's fields differ just in that name.
    const QString doctor = QStringLiteral("(SELECT D.%1 FROM CONTACT D WHERE D.ID = T.FAMILY_DOCTORID)");
    const QString employer = QStringLiteral("(SELECT E.%1 FROM CONTACT E WHERE E.ID = T.EMPLOYERSCHOOL_CONTACTID)");
    const QHash<QString, QString> lookups{
        {QStringLiteral("LAST_INCIDENTID"), KalmoraClientActiveIncidentSql(QStringLiteral("T.ID"))},
        {QStringLiteral("CLIENT_GUARDIANID"),
         QStringLiteral("(SELECT MAX(G.ID) FROM CLIENT_GUARDIAN G WHERE G.CLIENT_ID = T.ID AND COALESCE(G.DELETED, "
                        "'N') <> 'Y')")},
        {QStringLiteral("FAMILYDOCTOR"), doctor.arg(QStringLiteral("DISPLAY_NAME"))},
        {QStringLiteral("FAMILYDOCTOR_PHONE"), doctor.arg(QStringLiteral("WORK_PHONE"))},
        {QStringLiteral("FAMILYDOCTOR_FAX"), doctor.arg(QStringLiteral("FAX"))},
        {QStringLiteral("FAMILYDOCTOR_CREDENTIALS"), doctor.arg(QStringLiteral("CREDENTIALS"))},
        {QStringLiteral("FAMILYDOCTOR_LICENSE"), doctor.arg(QStringLiteral("LICENSE"))},
        {QStringLiteral("EMPLOYER"), QStringLiteral("(SELECT COALESCE(E.COMPANY_NAME, E.DISPLAY_NAME) FROM CONTACT E WHERE E.ID = T.EMPLOYERSCHOOL_CONTACTID)")},
        {QStringLiteral("EMPLOYER_PHONE"), employer.arg(QStringLiteral("WORK_PHONE"))},
        {QStringLiteral("EMPLOYER_FAX"), employer.arg(QStringLiteral("FAX"))},
        // A group's type names what its description holds.
        {QStringLiteral("DETAIL_PHRASE"),
         QStringLiteral("(SELECT GT.DETAIL_PHRASE FROM GROUP_TYPE GT WHERE GT.ID = T.GROUPTYPE_ID)")},
    };
    return TableRows(server, call, QStringLiteral("CLIENT_DETAIL"), QStringLiteral("CLIENT"), QStringLiteral("T.ID = ?"),
                     {call.Param(QStringLiteral("ClientID"))}, lookups);
}

// The guardian's row by the guardian's contact ID.
TSOAReply ClientGuardian(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("GuardianID"), QStringLiteral("ClientID")});
    // ClientID decides when both parameters are sent. GuardianID is compared with the link row's
    // own ID, which works because a guardian's link row carries the number of his contact row, as
    // 151 does in the demo.
    if (call.HasParam(QStringLiteral("ClientID")))
        return TableRows(server, call, QStringLiteral("CLIENT_GUARDIAN"), QStringLiteral("CLIENT_GUARDIAN"),
                         QStringLiteral("T.CLIENT_ID = ?"), {call.Param(QStringLiteral("ClientID"))}, {});
    return TableRows(server, call, QStringLiteral("CLIENT_GUARDIAN"), QStringLiteral("CLIENT_GUARDIAN"),
                     QStringLiteral("T.ID = ?"), {call.Param(QStringLiteral("GuardianID"))}, {});
}

// CONTACT_INFO joins phone and fax with a semicolon, and the empty texts keep a missing number
// from turning the whole value into NULL: contact 212 of the demo has no fax and gives
// "2175550211;". The semicolon stays, so the parts can be told apart.
TSOAReply ClientContacts(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ClientID")});
    const QHash<QString, QString> lookups{
        {QStringLiteral("CATEGORY"),
         QStringLiteral("(SELECT %1 FROM CONTACT O WHERE O.ID = T.CONTACT_ID)").arg(CategoryOf(QStringLiteral("O")))},
        {QStringLiteral("CONTACT_INFO"),
         QStringLiteral("(SELECT COALESCE(O.WORK_PHONE, '') || ';' || COALESCE(O.FAX, '') FROM CONTACT O WHERE O.ID "
                        "= T.CONTACT_ID)")},
    };
    return TableRows(server, call, QStringLiteral("CLIENT_CONTACT"), QStringLiteral("CLIENT_CONTACT"),
                     QStringLiteral("T.CLIENT_ID = ?"), {call.Param(QStringLiteral("ClientID"))}, lookups);
}

// One contact's phone, fax and category for the contacts grid and labels.
TSOAReply ContactInfo(TKalmoraServer &server, TCall &call, const QString &AFunc, const QString &AParam,
                      const QHash<QString, QString> &AColumns)
{
    // Unlike SelectList, this takes a field without an entry in AColumns for a column of CONTACT
    // with the same name. A field declared in the catalogue that is neither one makes the
    // statement fail, so a new computed field needs its expression in the registration.
    CheckParams(call, {AParam});
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Contact, AFunc);
    QStringList select;
    for (const TSOAFieldInfo &f : fields)
        select << AColumns.value(f.Name.toUpper(), QStringLiteral("T.\"%1\"").arg(f.Name.toUpper()));
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1 FROM CONTACT T WHERE T.ID = ? AND COALESCE(T.DELETED, 'N') <> 'Y'")
            .arg(select.join(QStringLiteral(", "))),
        {call.Param(AParam)});
}

// Possible duplicates of a client: others with the same last name and birth date.
TSOAReply CheckDuplicatedClients(TKalmoraServer &server, TCall &call)
{
    const int id = VarToInt(call.Arg(0));
    const QString last = VarToStr(call.Arg(1)).trimmed().toUpper();
    const QDate born = VarToDate(call.Arg(2));
    // Without a last name or a valid birth date there is nothing to compare, and the answer is 0
    // without a query.
    if (last.isEmpty() || !born.isValid())
        return Value(0);
    // The client's own ID is left out, so that saving a stored client does not report himself. The
    // birth date is compared by its first ten characters, as 1979-09-23, so a stored time part
    // does not matter, and archived clients do not count.
    return Value(server
                     .Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT C JOIN CLIENT CL ON CL.ID = C.ID WHERE "
                                            "C.CONTACT_TYPE = 'PT' AND C.ID <> ? AND UPPER(TRIM(C.LAST_NAME)) = ? AND "
                                            "SUBSTR(CL.BIRTH_DATE, 1, 10) = ? AND COALESCE(C.DELETED, 'N') <> 'Y' AND "
                                            "COALESCE(CL.DELETED, 'N') <> 'Y'"),
                             {id, last, born.toString(Qt::ISODate)})
                     .toInt());
}

// 0 while the guardian holds a policy of the client's incidents, else 1
// with the guardian's rows archived.
TSOAReply DeleteClientGuardian(TKalmoraServer &server, TCall &call)
{
    if (!HasRight(server, call.Session, KalmoraScreens::ClientRecord, 2))
        return Refused();
    const int guardian = VarToInt(call.Arg(0));
    // The answer stays 0 when the job returns early because of a policy, and becomes 1 only after
    // the transaction has gone through.
    int answer = 0;
    server.Run([&](QSqlDatabase &db) {
        // The policy table is not created by this area, so its columns are looked up first.
        // Without the table or its policyholder column the list is empty of that name, the check
        // is passed over, and the guardian can be archived.
        const QStringList policy = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT_POLICYCLAIM"));
        const QString live = policy.contains(QLatin1String("DELETED")) ? QStringLiteral(" AND COALESCE(DELETED, 'N') <> 'Y'")
                                                                       : QString();
        if (policy.contains(QLatin1String("POLICYHOLDER_CONTACTID"))
            && SQLScalar(db,
                         QStringLiteral("SELECT COUNT(*) FROM INCIDENT_POLICYCLAIM WHERE POLICYHOLDER_CONTACTID = ?")
                             + live,
                         {guardian})
                       .toInt()
                   > 0)
            return;
        // The count and the marking run in the same database job, and as jobs run one at a time no
        // policy can be written between the two.
        InTransaction(db, [&] {
            // The guardian's link row and, for a guardian's own contact, its contact row.
            KalmoraDeletedRecords::MarkRecords(db, QStringLiteral("CLIENT_GUARDIAN"), {guardian}, call.Session.UserID, false);
        });
        answer = 1;
    });
    return Value(answer);
}

// A doctor or other contact made from a client screen: its license and
// category, and the row of its own table, without which the contact lists,
// listings and referral reports would never see it. Only a contact of that
// kind is touched.
TSOAReply AddContactDetails(TKalmoraServer &server, TCall &call, int AModuleID, bool ADoctor)
{
    if (!HasRight(server, call.Session, AModuleID, 1))
        return Refused();
    // The ID has to name a contact of the expected kind before anything is written: a payor's ID
    // sent to "AddDoctorContact" ends in an exception and gets no DOCTOR row.
    const int id = VarToInt(call.Arg(0));
    const QString type = ADoctor ? QStringLiteral("DR") : QStringLiteral("XX");
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = ? AND CONTACT_TYPE = ?"), {id, type}).toInt() == 0)
        throw Exception(QStringLiteral("Contact %1 is no contact of type <%2>.").arg(id).arg(type));
    const QVariant license = VarToStr(call.Arg(1));
    // The category is the third argument for a doctor and the second for another contact, who has
    // no license. Zero or less means that none was picked and is stored as NULL. The license read
    // above is used in the doctor's branch alone.
    const int picked = VarToInt(call.Arg(ADoctor ? 2 : 1));
    const QVariant category = picked > 0 ? QVariant(picked) : QVariant();
    server.Run([&](QSqlDatabase &db) {
        InTransaction(db, [&] {
            if (ADoctor) {
                SQLExec(db, QStringLiteral("UPDATE CONTACT SET LICENSE = ?, CONTACTCATEGORY_ID = ? WHERE ID = ?"),
                        {license, category, id});
                // IGNORE followed by UPDATE makes the row when it is missing and otherwise changes
                // just these columns; a REPLACE would reset the rest of an existing row. The
                // license and category are held both here and on the contact, so the two have to
                // be written together.
                SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO DOCTOR (ID) VALUES (?)"), {id});
                SQLExec(db, QStringLiteral("UPDATE DOCTOR SET LICENSE = ?, CATEGORY_ID = ? WHERE ID = ?"),
                        {license, category, id});
            } else {
                SQLExec(db, QStringLiteral("UPDATE CONTACT SET CONTACTCATEGORY_ID = ? WHERE ID = ?"), {category, id});
                // NO_FURTHER_CONTACT is given for a new row only; a row that is already there
                // keeps its own mark.
                SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO OTHER (ID, NO_FURTHER_CONTACT) VALUES (?, 'N')"), {id});
                SQLExec(db, QStringLiteral("UPDATE OTHER SET CATEGORY_ID = ? WHERE ID = ?"), {category, id});
            }
        });
    });
    return Value(id);
}

// The signed-in user's last client of the appointment book, with what the
// book shows of the client.
TSOAReply UpdateLastScheduleClient(TKalmoraServer &server, TCall &call)
{
    // The choice is stored before the client is read, and the office kept beside it goes back to 0
    // at the same time.
    const int client = VarToInt(call.Arg(0));
    server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET SCHEDULE_CLIENTID = ?, SCHEDULE_LOCATIONID = 0 WHERE ID = ?"),
                {client, call.Session.UserID});
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(QLatin1String(KalmoraServiceNames::Schedule),
                                                        QStringLiteral("UpdateLastScheduleClient"));
    const QHash<QString, QString> columns{
        {QStringLiteral("DISPLAY_FULLNAME"), QStringLiteral("C.DISPLAY_NAME")},
        {QStringLiteral("DELETED"), QStringLiteral("COALESCE(C.DELETED, 'N')")},
        {QStringLiteral("ON_HOLD"), QStringLiteral("COALESCE(CL.ON_HOLD, 'N')")},
        {QStringLiteral("LAST_INCIDENTID"), QStringLiteral("I.ID")},
        {QStringLiteral("PRIMARY_PROVIDERID"), QStringLiteral("I.PRIMARY_PROVIDERID")},
        {QStringLiteral("SERVICELOCATION_ID"), QStringLiteral("I.SERVICELOCATION_ID")},
        {QStringLiteral("CONTACT_TYPE"), QStringLiteral("C.CONTACT_TYPE")},
        {QStringLiteral("GENDER"), QStringLiteral("CL.GENDER")},
    };
    const QString select = DeclaredSelect(fields, columns);
    // Archived clients are not filtered out: the DELETED column carries that mark to the book
    // along with ON_HOLD.
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1 FROM CONTACT C %2 WHERE C.ID = ?").arg(select, ListingJoins()),
        {client});
}

// ---------------------------------------------------------------- pick lists

TSOAReply Lines(const QString &ALines)
{
    return Value(ALines);
}

// The live contacts of the types ATypes (a quoted SQL list) by name.
QString ContactsOfTypes(const QString &ATypes)
{
    // ATypes is put into the text with its quotes, so it has to be a constant from the code, as
    // both callers pass. The display name goes first here and the company stands in when it is
    // NULL; ContactLines has it the other way round.
    return QStringLiteral("SELECT COALESCE(DISPLAY_NAME, COMPANY_NAME), ID FROM CONTACT WHERE CONTACT_TYPE IN (%1) "
                          "AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY DISPLAY_NAME COLLATE NOCASE")
        .arg(ATypes);
}

// "Description" (code table): the table's descriptions by name.
TSOAReply DescriptionLines(TKalmoraServer &s, TCall &call)
{
    // Only the code tables the record and report screens ask for.
    static const QStringList known{QStringLiteral("RACE"), QStringLiteral("DIVISION"),
                                   QStringLiteral("COLLECTION_STATUS"), QStringLiteral("DISCHARGE_CATEGORY"),
                                   QStringLiteral("COMMENT_CATEGORY"), QStringLiteral("CONTACT_CATEGORY"),
                                   QStringLiteral("ZONE"), QStringLiteral("LEDGERACCOUNT"),
                                   QStringLiteral("SERVICE_LOCATION"), QStringLiteral("WAITINGLIST_TYPE"),
                                   QStringLiteral("NETWORK"), QStringLiteral("FUNCTIONAL_TEST"),
                                   QStringLiteral("TASK")};
    // The name is trimmed and raised to capitals before the comparison, so "race" finds RACE. A
    // table name cannot be a bound value and goes into the statement as text, which is why it has
    // to be one of the fixed names above.
    const QString table = VarToStr(call.Arg(0)).trimmed().toUpper();
    if (!known.contains(table))
        return TSOAReply::Error(QStringLiteral("Unknown description list <%1>.").arg(VarToStr(call.Arg(0))));
    bool archived = false;
    s.Run([&](QSqlDatabase &db) {
        // Some of these tables may have no DELETED column, and naming it would then be an SQL
        // error. Such a table is listed whole, the others without their archived rows.
        archived = TKalmoraServer::TableColumns(db, table).contains(QLatin1String("DELETED"));
    });
    return Lines(NameValueLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM %1%2 ORDER BY DESCRIPTION")
                                       .arg(table, archived ? QStringLiteral(" WHERE COALESCE(DELETED, 'N') <> 'Y'")
                                                            : QString())));
}

TSOAReply PaymentTypeLines(TKalmoraServer &s, TCall &call)
{
    // Arguments: a style ("" every style), user, location, country. The
    // practice's payment methods not archived, of the country or of
    // every country.
    const QString style = VarToStr(call.Arg(0)).trimmed();
    // The style and the country are each bound twice below, once to test whether a filter is
    // wanted and once to apply it. Country 2 lists the methods of country 2 and those with 0 or
    // NULL; a country of 0 or less lifts the filter. The user and the location have no effect on
    // the list.
    const int country = VarToInt(call.Arg(3));
    return Lines(NameValueLines(s,
                                QStringLiteral("SELECT DESCRIPTION, ID FROM PAYMENTMETHOD WHERE COALESCE(DELETED, "
                                               "'N') <> 'Y' AND (COALESCE(?, '') = '' OR STYLE = ?) AND (? <= 0 OR "
                                               "COALESCE(COUNTRY_ID, 0) IN (0, ?)) ORDER BY DESCRIPTION COLLATE "
                                               "NOCASE, ID"),
                                {style, style, country, country}));
}

TSOAReply ContactLines(TKalmoraServer &s, TCall &call)
{
    // An empty type stands for 'XX', the other contacts. The company name goes before the
    // person's: contact 214 of the demo is listed as "Hart & Cole LLP" and not as "Hart, Daniel".
    const QString type = VarToStr(call.Arg(0)).trimmed().toUpper();
    return Lines(NameValueLines(s,
                                // a provider, doctor or other contact deleted on its
                                // screen has its own row archived
                                QStringLiteral("SELECT COALESCE(COMPANY_NAME, DISPLAY_NAME), ID FROM CONTACT C WHERE "
                                               "CONTACT_TYPE = ? AND COALESCE(DELETED, 'N') <> 'Y' AND NOT EXISTS "
                                               "(SELECT 1 FROM PROVIDER O WHERE O.ID = C.ID AND O.DELETED = 'Y') AND "
                                               "NOT EXISTS (SELECT 1 FROM DOCTOR O WHERE O.ID = C.ID AND O.DELETED = "
                                               "'Y') AND NOT EXISTS (SELECT 1 FROM OTHER O WHERE O.ID = C.ID AND "
                                               "O.DELETED = 'Y') ORDER BY 1 COLLATE NOCASE"),
                                {type.isEmpty() ? QStringLiteral("XX") : type}, QStringLiteral("\r\n"),
                                // every client of a large clinic: beside the database thread
                                TLinesRoad::Beside));
}

TSOAReply ClientIncidentLines(TKalmoraServer &s, TCall &call)
{
    // Arguments: client, -1, an incident to leave out (-1 none), the
    // date format. Lines "<contact date> <description>=ID", newest
    // first; the date in the format the client program gives;
    // discharged incidents greyed ("{*...*}").
    const QString format = VarToStr(call.Arg(3)).isEmpty() ? QStringLiteral("M/d/yyyy") : VarToStr(call.Arg(3));
    QStringList lines;
    s.Run([&](QSqlDatabase &db) {
        // IDs are positive, so the -1 for "none" matches no row and leaves nothing out. The ID
        // settles the order of incidents with the same contact date, which keeps the list steady
        // between calls.
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT CONTACT_DATE, DESCRIPTION, ID, DISCHARGE_DATE FROM INCIDENT "
                                             "WHERE CLIENT_ID = ? AND ID <> ? AND COALESCE(DELETED, 'N') <> 'Y' "
                                             "ORDER BY CONTACT_DATE DESC, ID DESC"),
                              {VarToInt(call.Arg(0)), VarToInt(call.Arg(2))});
        while (q.next()) {
            const QDate d = StoredDate(q.value(0));
            QString caption = KalmoraServerAreaHelpers::IncidentCaption(d, format, q.value(1).toString());
            // A discharge date may be NULL or an empty text, and both mean the incident is still
            // open. The marks go round the caption alone, before the equals sign is added, so the
            // line of a discharged incident 305 ends in "*}=305" and the ID can still be read
            // after the sign.
            if (!q.value(3).isNull() && !q.value(3).toString().isEmpty())
                caption = QStringLiteral("{*") + caption + QStringLiteral("*}");
            lines << caption + QLatin1Char('=') + q.value(2).toString();
        }
    });
    return Lines(lines.join(QStringLiteral("\r\n")));
}

// Each entry gives the service, the function name a program calls, the handler, and the right that
// is needed for it. An entry without arguments leaves its call parameter unnamed.
void RegisterLookups(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "Salutations", [](TKalmoraServer &s, TCall &) {
            // The description is selected twice because the value handed back is the text itself,
            // "Dr." and not the number 4.
            return Lines(NameValueLines(s, QStringLiteral("SELECT DESCRIPTION, DESCRIPTION FROM SALUTATION WHERE "
                                                          "COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID")));
        }, SessionRead("a code list the screens pick from")},
        {Lookup, "EmploymentStatus", [](TKalmoraServer &s, TCall &) {
            return Lines(NameValueLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM CLIENTS_EMPLOYMENT_STATUS ORDER BY ID")));
        }, SessionRead("a code list the screens pick from")},
        {Lookup, "Country", [](TKalmoraServer &s, TCall &) {
            // The order is by falling ID, so with the two countries made by CreateClientsSchema
            // the list starts with "United States" and then "Canada".
            return Lines(NameValueLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM CLIENTS_COUNTRY ORDER BY ID DESC")));
        }, SessionRead("a code list the screens pick from")},
        {Lookup, "Gender", [](TKalmoraServer &, TCall &) {
            // The codes are fixed here and not in a table; they have to fit the one-character
            // GENDER columns.
            return Lines(QStringLiteral("Male=M\r\nFemale=F\r\nUnknown=U"));
        }, SessionRead("a code list the screens pick from")},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "Description", DescriptionLines,
         SessionRead("the descriptions of a code table the screens pick from")},
        {Lookup, "PaymentTypes", PaymentTypeLines, SessionRead("a code list the screens pick from")},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "Doctors", [](TKalmoraServer &s, TCall &) {
            return Lines(NameValueLines(s, ContactsOfTypes(QStringLiteral("'DR'"))));
        }, SessionRead("the doctors every screen picks from")},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        // Clients and guardians are people a user sees with the client
        // views' right; payors, doctors, offices and other contacts are
        // the pick lists every screen fills.
        {Lookup, "Contact", ContactLines,
         ResolvedRight(TKalmoraFunctionKind::Read, ClientContactTypes(),
                       "the payors, doctors and other contacts a list picks from")},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "OtherContacts", [](TKalmoraServer &s, TCall &) {
            return Lines(NameValueLines(s, ContactsOfTypes(QStringLiteral("'XX'"))));
        }, SessionRead("the other contacts a list picks from")},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "ClientIncidents", ClientIncidentLines, ReadRight(KalmoraScreens::ClientWork())},
    });
}

// ---------------------------------------------------------------- area

void CreateClientsSchema(TKalmoraServer &server)
{
    // The job is written to run on each start, on a new database or a filled one: tables are made
    // if absent, columns added if absent, and seed rows inserted only where their ID is free. The
    // triggers come last because they use tables and columns prepared above.
    server.Run([&](QSqlDatabase &db) {
        // The revision list is the lookup area's; made here too, as areas
        // start in link order.
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS LOOKUP_COUNTERS (NAME VARCHAR(32) PRIMARY KEY, VALUE "
                                   "INTEGER NOT NULL)"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS LOOKUP_REVISIONS (LIST_NAME VARCHAR(32) NOT NULL, "
                                   "ROW_ID INTEGER NOT NULL, REVISION INTEGER NOT NULL, PRIMARY KEY (LIST_NAME, ROW_ID))"));
        // StampAndTell only updates this row, so without it no client would ever get a new
        // revision. IGNORE leaves the counter of an existing database alone: starting again at 0
        // would put new changes below the revisions the programs already hold.
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO LOOKUP_COUNTERS (NAME, VALUE) VALUES ('CONTACT', 0)"));
        const QStringList contact = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT"));
        // The list holds the columns this area writes or reads on CONTACT, among them the ones the
        // CLIENT triggers copy over. A copied column has to be present here, or the trigger's
        // update fails and with it the save of the client.
        const char *const contactColumns[][2] = {{"DISPLAY_NAME", "VARCHAR(128)"}, {"BIRTH_DATE", "DATE"},
                                                 {"GENDER", "VARCHAR(1)"},         {"FILE_NUMBER", "VARCHAR(32)"},
                                                 {"LOCATION_ID", "INTEGER"},        {"DISCHARGE_DATE", "DATE"},
                                                 {"WEB_APPROVED", "VARCHAR(1)"},    {"LICENSE", "VARCHAR(32)"},
                                                 {"CONTACTCATEGORY_ID", "INTEGER"}};
        for (const auto &c : contactColumns)
            if (!contact.contains(QLatin1String(c[0])))
                TKalmoraServer::EnsureColumn(db, QStringLiteral("CONTACT"), QString::fromLatin1(c[0]),
                                             QString::fromLatin1(c[1]));
        // The record's tables are archived, never deleted: each needs the archive columns.
        for (const char *table : {"CONTACT", "CLIENT", "INCIDENT", "CLIENT_GUARDIAN", "CLIENT_CONTACT"}) {
            const QStringList have = TKalmoraServer::TableColumns(db, QString::fromLatin1(table));
            // A table that does not exist has no columns and is passed over, as there is nothing
            // to add the archive columns to.
            if (have.isEmpty())
                continue;
            const char *const archive[][2] = {{"DELETED", "VARCHAR(1)"}, {"DELETE_STAMP", "DATETIME"},
                                              {"DELETED_BY", "INTEGER"}};
            for (const auto &c : archive)
                if (!have.contains(QLatin1String(c[0])))
                    TKalmoraServer::EnsureColumn(db, QString::fromLatin1(table), QString::fromLatin1(c[0]),
                                                 QString::fromLatin1(c[1]));
        }
        const QStringList client = TKalmoraServer::TableColumns(db, QStringLiteral("CLIENT"));
        if (!client.contains(QLatin1String("LAST_TRANSACTIONID")))
            TKalmoraServer::EnsureColumn(db, QStringLiteral("CLIENT"), QStringLiteral("LAST_TRANSACTIONID"),
                                         QStringLiteral("INTEGER"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS CONTACT_CATEGORY (ID INTEGER PRIMARY KEY, DESCRIPTION "
                                   "VARCHAR(128), DELETED VARCHAR(1), DELETE_STAMP DATETIME, DELETED_BY INTEGER)"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS SALUTATION (ID INTEGER PRIMARY KEY, DESCRIPTION "
                                   "VARCHAR(8), DELETED VARCHAR(1), DELETE_STAMP DATETIME, DELETED_BY INTEGER)"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS RACE (ID INTEGER PRIMARY KEY, DESCRIPTION "
                                   "VARCHAR(128), DELETED VARCHAR(1), DELETE_STAMP DATETIME, DELETED_BY INTEGER)"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS DIVISION (ID INTEGER PRIMARY KEY, DESCRIPTION "
                                   "VARCHAR(128), DELETED VARCHAR(1), DELETE_STAMP DATETIME, DELETED_BY INTEGER)"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS CLIENTS_EMPLOYMENT_STATUS (ID INTEGER PRIMARY KEY, "
                                   "DESCRIPTION VARCHAR(64))"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS CLIENTS_COUNTRY (ID INTEGER PRIMARY KEY, DESCRIPTION "
                                   "VARCHAR(64))"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS CLIENTS_CARD_TYPE (ID INTEGER PRIMARY KEY, DESCRIPTION "
                                   "VARCHAR(64))"));
        // The numbers are stored with the clients, so an ID given here must keep its meaning; an
        // existing row keeps its own text. The demo clients use 1 for those with an employer and 5
        // for the rest.
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CLIENTS_EMPLOYMENT_STATUS (ID, DESCRIPTION) VALUES (1, "
                                   "'Employed'), (2, 'Full-time student'), (3, 'Part-time student'), (4, 'Retired'), "
                                   "(5, 'Unemployed')"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CLIENTS_COUNTRY (ID, DESCRIPTION) VALUES (1, 'Canada'), (2, "
                                   "'United States')"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CLIENTS_CARD_TYPE (ID, DESCRIPTION) VALUES (1, 'Visa'), (2, "
                                   "'MasterCard'), (3, 'American Express'), (4, 'Discover')"));
        // This comes after the columns above have been ensured and inside the same job, so no
        // other job writes a client before the triggers watch for it.
        CreateClientTriggers(server, db);
    });
}

// The stored cards are the payment information page's: they change only
// with its edit right, and so does the mark that has them not kept (it
// empties them). An insert may carry them unset.
void CheckCardWrite(QSqlDatabase &db, const TKalmoraServer::TRowWrite &AWrite)
{
    using TKind = TKalmoraServer::TRowWrite::TKind;
    // Called just for a session without the payment page's edit right. Archiving, deleting and
    // restoring bring no card values and pass.
    if (AWrite.Kind != TKind::Insert && AWrite.Kind != TKind::Update)
        return;
    // Names and values are two lists matched by position, and the loop ends with the shorter.
    // Columns other than the two cards and the "not kept" mark are skipped.
    for (qsizetype i = 0; i < AWrite.Columns.size() && i < AWrite.Values.size(); ++i) {
        const QString column = AWrite.Columns.at(i).toUpper();
        if (!column.startsWith(QLatin1String("CARD1_")) && !column.startsWith(QLatin1String("CARD2_"))
            && column != QLatin1String("NOT_RETAIN_CREDITCARD_INFO"))
            continue;
        // A new record's "Primary?" boxes come unticked: "N" is as unset as empty.
        const auto unset = [](const QVariant &AValue) {
            // A stored NULL and an incoming "N" both become the empty text and count as unchanged,
            // while "Y" over either is a change.
            const QString v = VarToStr(AValue).trimmed();
            return v == QLatin1String("N") ? QString() : v;
        };
        const QString stored = unset(AWrite.StoredValue(db, column));
        // The value is compared with the stored one and not refused for being present, so a client
        // page that saves the whole row with its cards untouched goes through.
        if (unset(AWrite.Values.at(i)) != stored)
            throw Exception(QStringLiteral("You are not allowed to change the client's payment information."));
    }
}

// The client's portal password is changed only by a user who may see it.
void CheckPortalPasswordWrite(QSqlDatabase &db, const TKalmoraServer::TRowWrite &AWrite)
{
    using TKind = TKalmoraServer::TRowWrite::TKind;
    if (AWrite.Kind != TKind::Insert && AWrite.Kind != TKind::Update)
        return;
    // A save that does not carry the column leaves the password alone and passes, and so does one
    // that sends back the stored value.
    const qsizetype at = TKalmoraServer::TRowWrite::ColumnAt(AWrite.Columns, QStringLiteral("WEB_PASSWORD"));
    if (at < 0 || at >= AWrite.Values.size())
        return;
    if (VarToStr(AWrite.Values.at(at)) != VarToStr(AWrite.StoredValue(db, QStringLiteral("WEB_PASSWORD"))))
        throw Exception(QStringLiteral("You are not allowed to change the client's portal password."));
}

// A client leaves only as "ArchivePartyRecord" lets him: the record
// operations on the client's rows keep the same rule.
void CheckClientArchive(QSqlDatabase &db, const TKalmoraServer::TRowWrite &AWrite)
{
    using TKind = TKalmoraServer::TRowWrite::TKind;
    if (AWrite.Kind != TKind::Archive && AWrite.Kind != TKind::Delete)
        return;
    // CLIENT and CONTACT share the client's ID, so one check serves the rows of both tables.
    const int id = VarToInt(AWrite.KeyValue(QStringLiteral("ID")));
    // For a CONTACT row the rule holds for the kinds 'PT' and 'GP'; a doctor or payor is none of
    // its business and returns here. A CLIENT row skips this test, as it is a client by its table.
    if (AWrite.Table.compare(QLatin1String("CONTACT"), Qt::CaseInsensitive) == 0
        && !QStringList{QStringLiteral("PT"), QStringLiteral("GP")}.contains(
            VarToStr(SQLScalar(db, QStringLiteral("SELECT CONTACT_TYPE FROM CONTACT WHERE ID = ?"), {id}))))
        return;
    // A key without a positive ID names no client and is let through without a billing query.
    if (id > 0 && KalmoraClientMustStay(db, id))
        throw Exception(QStringLiteral("The client has unbilled services, unpaid invoices, overpayments or "
                                       "appointments booked: it cannot be deleted."));
}

// The screens that keep each kind of contact: a stored contact is changed,
// archived or deleted with the right of its own kind's screen, not with the
// edit right on any kind (the other contacts' screen renaming a client, the
// front desk changing a payor's phone). An adjuster is kept on the payor's
// screen, the claim page and the other contacts'. A kind not listed keeps the
// table's owners' rule.
const QHash<QString, QList<int>> &ContactKindScreens()
{
    using namespace KalmoraScreens;
    // The key is the trimmed, capital CONTACT_TYPE of the stored row. A kind added here is at once
    // guarded in ContactKindGuard for editing and for deleting; its size is also what that
    // function measures full rights by.
    static const QHash<QString, QList<int>> kinds{
        {QStringLiteral("PT"), {ClientRecord}},       {QStringLiteral("GU"), {ClientRecord}},
        {QStringLiteral("GP"), {GroupRecord}},        {QStringLiteral("PA"), {PayorRecord}},
        {QStringLiteral("AJ"), {PayorRecord, ClientRecord, OtherContactRecord}},
        {QStringLiteral("DR"), {DoctorRecord}},       {QStringLiteral("XX"), {OtherContactRecord}},
        {QStringLiteral("PR"), {KalmoraScreens::ProviderDetail}},              {QStringLiteral("LO"), {KalmoraScreens::OfficeDetail}},
        {QStringLiteral("TL"), {KalmoraScreens::TreatmentLocationDetail}}};
    return kinds;
}

// Works in two steps: the caller's rights are gathered here once for the session, and the guard
// returned then judges each row with those sets. A change of rights therefore counts from the next
// time a guard is made, not for one already built.
TKalmoraServer::TRowGuard ContactKindGuard(TKalmoraServer &s, const TKalmoraServerSession &ASession)
{
    // Read before the write's run: which kinds the caller may change and delete.
    QSet<QString> edits, deletes;
    for (const auto &[kind, screens] : ContactKindScreens().asKeyValueRange()) {
        if (s.HasWriteRight(ASession, screens, KalmoraRightBits::Edit))
            edits << kind;
        if (s.HasWriteRight(ASession, screens, KalmoraRightBits::Delete))
            deletes << kind;
    }
    // With both sets complete no row could be refused, so an empty guard is returned and the
    // stored kind need not be read for each write.
    if (edits.size() == ContactKindScreens().size() && deletes.size() == ContactKindScreens().size())
        return TKalmoraServer::TRowGuard();
    // The deleted items' recovery brings back a record of any kind under its own right.
    const bool recovers = s.HasRight(ASession, {KalmoraActionRights::RestoreDeletedItems}, 0x8000);
    // The session and the sets are captured by value because the guard runs after this function
    // has returned; the server is captured by reference and has to live longer than the guard.
    return TKalmoraServer::TRowGuard([&s, ASession, edits, deletes, recovers](QSqlDatabase &db,
                                                                             const TKalmoraServer::TRowWrite &AWrite) {
        using TKind = TKalmoraServer::TRowWrite::TKind;
        // A new contact has no stored kind to check, so inserts are not judged here. A restore
        // passes with the recovery right; without it the restore goes on and is treated as a
        // change of the contact.
        if (AWrite.Kind == TKind::Insert || (AWrite.Kind == TKind::Restore && recovers))
            return;
        // The kind is read from the stored row and not from the values sent: a save that would
        // turn a payor 'PA' into an 'XX' is judged by the payor's screen.
        const QString kind = AWrite.StoredValue(db, QStringLiteral("CONTACT_TYPE")).toString().trimmed().toUpper();
        if (!ContactKindScreens().contains(kind))
            return;
        // Archiving and deleting look in the set of the delete right, everything else that gets
        // this far in the set of the edit right.
        const bool removing = AWrite.Kind == TKind::Delete || AWrite.Kind == TKind::Archive;
        if ((removing ? deletes : edits).contains(kind))
            return;
        // What the caller's own save just made follows under the right that made it.
        if (s.AddedBySession(ASession, QStringLiteral("CONTACT"), AWrite.KeyValue(QStringLiteral("ID")).toInt()))
            return;
        throw Exception(QStringLiteral("You have no right to %1 this contact.")
                            .arg(removing ? QStringLiteral("delete") : QStringLiteral("change")));
    });
}

// The rows of CLIENT and CONTACT can also be written through the general record operations,
// outside this file's handlers. The guards set here apply the payment, password, archive and
// contact-kind rules to such writes.
void GuardClientRows(TKalmoraServer &server)
{
    server.GuardRows(QStringLiteral("CLIENT"), [](TKalmoraServer &s, const TKalmoraServerSession &ASession) {
        // The rights are asked once while the guard is made and kept as two flags, so a save with
        // several rows does not look them up for each.
        const bool cards = s.HasRight(ASession, {KalmoraScreens::ClientPaymentInfo}, 2);
        const bool portalPassword = s.HasRight(ASession, {KalmoraActionRights::ShowClientPortalPasswords}, 0x8000);
        return TKalmoraServer::TRowGuard([cards, portalPassword](QSqlDatabase &db,
                                                                 const TKalmoraServer::TRowWrite &AWrite) {
            if (!cards)
                CheckCardWrite(db, AWrite);
            if (!portalPassword)
                CheckPortalPasswordWrite(db, AWrite);
            // This check stands outside the rights: open bookings or bills keep the client whoever
            // asks.
            CheckClientArchive(db, AWrite);
        });
    });
    server.GuardRows(QStringLiteral("CONTACT"), [](TKalmoraServer &, const TKalmoraServerSession &) {
        return TKalmoraServer::TRowGuard(CheckClientArchive);
    });
    // CONTACT gets this guard beside the archive rule above: one asks whether the client may go at
    // all, the other whether this user may touch a contact of that kind.
    server.GuardRows(QStringLiteral("CONTACT"), ContactKindGuard);
}

// The guards are set before AllowChanges opens the tables. A handler added here needs its right in
// its entry, and one that writes also has its arguments declared at the end.
void RegisterClients(TKalmoraServer &server)
{
    GuardClientRows(server);
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Contact, "ClientListingByRev", ClientListingByRev, ReadRight({KalmoraScreens::ClientList})},
        // The book's new incident for its client goes under the client
        // record's edit right, and its new client under the add right.
        {Contact, "CLIENT_DETAIL", ClientDetail,
         ReadAny({{KalmoraScreens::ClientList, KalmoraRightBits::Access},
                  {KalmoraScreens::ClientRecord, KalmoraRightBits::Access},
                  {KalmoraScreens::GroupRecord, KalmoraRightBits::Access},
                  {KalmoraScreens::ClientRecord, KalmoraRightBits::Edit}})
             .OrNewRecord("ClientID", {{KalmoraScreens::ClientRecord, KalmoraRightBits::Add}})},
        {Contact, "CLIENT_GUARDIAN", ClientGuardian,
         ReadRight({KalmoraScreens::ClientList, KalmoraScreens::ClientRecord})},
        {Contact, "CLIENT_CONTACT", ClientContacts,
         ReadRight({KalmoraScreens::ClientList, KalmoraScreens::ClientRecord})},
    });
    // The text that names each function is also the catalogue key from which ContactInfo reads the
    // fields, so the two have to stay the same in an entry. DOCTOR_LABEL maps no field and takes
    // its fields straight from CONTACT.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Contact, "CLEINTCONTACT_DETAIL", [](TKalmoraServer &s, TCall &c) {
            return ContactInfo(s, c, QStringLiteral("CLEINTCONTACT_DETAIL"), QStringLiteral("ContactID"),
                               {{QStringLiteral("CATEGORY"), CategoryOf(QStringLiteral("T"))}});
        }, ReadRight({KalmoraScreens::ClientList, KalmoraScreens::ClientRecord})},
        {Contact, "CONTACT_LABEL", [](TKalmoraServer &s, TCall &c) {
            return ContactInfo(s, c, QStringLiteral("CONTACT_LABEL"), QStringLiteral("ContactID"),
                               {{QStringLiteral("CATEGORY"), CategoryOf(QStringLiteral("T"))}});
        }, ReadRight({KalmoraScreens::ClientList, KalmoraScreens::ClientRecord})},
        {Contact, "DOCTOR_LABEL", [](TKalmoraServer &s, TCall &c) {
            return ContactInfo(s, c, QStringLiteral("DOCTOR_LABEL"), QStringLiteral("DoctorID"), {});
        }, ReadRight({KalmoraScreens::ClientList, KalmoraScreens::ClientRecord})},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Contact, "DeleteClientGuardian", DeleteClientGuardian,
         WriteRight({KalmoraScreens::ClientRecord}, KalmoraRightBits::Edit)},
    });
    // The last flag decides both the expected contact type and where the category stands among the
    // arguments, so it has to agree with the declarations below.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Contact, "AddDoctorContact", [](TKalmoraServer &s, TCall &c) { return AddContactDetails(s, c, KalmoraScreens::DoctorRecord, true); },
         WriteRight({KalmoraScreens::DoctorRecord}, KalmoraRightBits::Add)},
        {Contact, "AddOtherContact", [](TKalmoraServer &s, TCall &c) { return AddContactDetails(s, c, KalmoraScreens::OtherContactRecord, false); },
         WriteRight({KalmoraScreens::OtherContactRecord}, KalmoraRightBits::Add)},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {QLatin1String(KalmoraServiceNames::Housekeeping), "CheckDuplicatedClients", CheckDuplicatedClients,
         ReadRight({KalmoraScreens::ClientList, KalmoraScreens::ClientRecord})},
        {QLatin1String(KalmoraServiceNames::Schedule), "UpdateLastScheduleClient", UpdateLastScheduleClient,
         WriteRight(KalmoraScreens::ClientViews(), KalmoraRightBits::Access)},
    });
    RegisterLookups(server);
    // These four tables are opened to the general record operations here. INCIDENT is not among
    // them, although its changes stamp the client through the triggers.
    server.AllowChanges(QStringLiteral("CONTACT"));
    server.AllowChanges(QStringLiteral("CLIENT"));
    server.AllowChanges(QStringLiteral("CLIENT_GUARDIAN"));
    server.AllowChanges(QStringLiteral("CLIENT_CONTACT"));
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Contact, QStringLiteral("DeleteClientGuardian"),
                            KalmoraServerArguments::Declared({"Guardian=id!"}));
    // The order is the one AddContactDetails reads by position: contact, license, category for a
    // doctor, and contact, category for another contact.
    server.DeclareArguments(Contact, QStringLiteral("AddDoctorContact"),
                            KalmoraServerArguments::Declared({"Contact=id!", "CONTACT.LICENSE",
                                                              "Category=id@CONTACT_CATEGORY"}));
    server.DeclareArguments(Contact, QStringLiteral("AddOtherContact"),
                            KalmoraServerArguments::Declared({"Contact=id!", "Category=id@CONTACT_CATEGORY"}));
    server.DeclareArguments(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("UpdateLastScheduleClient"),
                            KalmoraServerArguments::Declared({"Client=id"}));
}

// The second office, where the demo's users work as at the first.
void LoadDemoSecondOffice(TKalmoraServer &server)
{
    // A database that already has two offices keeps them. The new office takes the ID 2, which the
    // demo clients 108 to 112 and their incidents refer to.
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS")).toInt() >= 2)
        return;
    server.Exec(QStringLiteral("INSERT INTO LOCATIONS (ID, CODE, COMPANY_NAME, STREET, CITY, POSTAL_CODE, REGION) "
                               "VALUES (2, 'NORTH', 'Kalmora North Clinic', '45 Lake Avenue', 'Springfield', "
                               "'62702', 'IL')"));
    // The demo's users work at both offices.
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, "
                               "ACCESS_PRIVILEGE, ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, PRIVILEGE_TYPE) "
                               "SELECT USER_ID, 2, ACTION_ID, ACCESS_PRIVILEGE, ADD_PRIVILEGE, EDIT_PRIVILEGE, "
                               "DELETE_PRIVILEGE, PRIVILEGE_TYPE FROM KALMORA_PRIVILEGES WHERE LOCATION_ID = 1"));
}

// Salutations, races, divisions and contact categories.
void LoadDemoClientLookups(QSqlDatabase &db)
{
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SALUTATION (ID, DESCRIPTION) VALUES (1, 'Mr.'), (2, "
                               "'Mrs.'), (3, 'Ms.'), (4, 'Dr.'), (5, 'Miss')"));
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO RACE (ID, DESCRIPTION) VALUES (1, 'Asian'), (2, 'Black or "
                               "African American'), (3, 'White'), (4, 'Other'), (5, 'Declined')"));
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO DIVISION (ID, DESCRIPTION) VALUES (1, 'Orthopaedics'), "
                               "(2, 'Sports Injuries'), (3, 'Neurology')"));
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CONTACT_CATEGORY (ID, DESCRIPTION) VALUES (1, 'Family "
                               "Physician'), (2, 'Employer'), (3, 'Case Manager'), (4, 'Lawyer')"));
}

// Doctors, employers and other contacts, providers.
void LoadDemoOtherContacts(QSqlDatabase &db)
{
    // An empty text or a category of 0 stands for "none" and is stored as NULL in most columns.
    // The IDs are fixed because the clients, incidents and contact links below name them: 201 to
    // 203 as doctors, 211 and 212 as employers, 221 and 222 as providers.
    const struct
    {
        int ID;
        const char *Type, *Last, *First, *Company, *Phone, *Fax, *Credentials, *License;
        int Category;
    } others[] = {
        {201, "DR", "Patel", "Ravi", "Lakeside Family Practice", "2175550101", "2175550102", "MD", "1457392011", 1},
        {202, "DR", "Okafor", "Grace", "Springfield Medical Group", "2175550111", "2175550112", "DO", "1932847563", 1},
        {203, "DR", "Lindqvist", "Erik", "", "2175550121", "", "MD", "", 1},
        {211, "XX", "", "", "Prairie Logistics", "2175550201", "2175550202", "", "", 2},
        {212, "XX", "", "", "Springfield School District", "2175550211", "", "", "", 2},
        {213, "XX", "Moreno", "Lucia", "Midwest Casualty", "2175550221", "2175550222", "", "", 3},
        {214, "XX", "Hart", "Daniel", "Hart & Cole LLP", "2175550231", "2175550232", "", "", 4},
        {221, "PR", "Adams", "Claire", "", "2175550301", "", "PT, DPT", "", 0},
        {222, "PR", "Brooks", "Martin", "", "2175550302", "", "OT", "", 0},
        // The providers behind the book's other provider columns.
        {223, "PR", "Carter", "Ben", "", "2175550303", "", "PT", "", 0},
        {224, "PR", "Ng", "Chloe", "", "2175550304", "", "OT", "", 0},
        {225, "PR", "Price", "Dana", "", "2175550305", "", "PT", "", 0},
    };
    for (const auto &o : others) {
        const QString last = QString::fromLatin1(o.Last), first = QString::fromLatin1(o.First);
        const QString company = QString::fromLatin1(o.Company);
        // The name triggers act on clients and guardians alone, so the display name has to be made
        // here in the same form: "Patel, Ravi" for 201 and "Prairie Logistics" for 211, who has no
        // last name.
        const QString display = last.isEmpty() ? company : last + QStringLiteral(", ") + first;
        SQLExec(db,
                QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, COMPANY_NAME, "
                               "DISPLAY_NAME, WORK_PHONE, FAX, CREDENTIALS, LICENSE, CONTACTCATEGORY_ID, "
                               "COUNTRY_ID, CITY, DELETED) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 2, "
                               "'Springfield', 'N')"),
                {o.ID, QString::fromLatin1(o.Type), last.isEmpty() ? QVariant() : QVariant(last),
                 first.isEmpty() ? QVariant() : QVariant(first), company.isEmpty() ? QVariant() : QVariant(company),
                 display, QString::fromLatin1(o.Phone), *o.Fax ? QVariant(QString::fromLatin1(o.Fax)) : QVariant(),
                 QString::fromLatin1(o.Credentials), *o.License ? QVariant(QString::fromLatin1(o.License)) : QVariant(),
                 o.Category > 0 ? QVariant(o.Category) : QVariant()});
        // A doctor's and an other contact's own row: the contact lists and
        // listings read the contacts of each kind through it.
        if (qstrcmp(o.Type, "DR") == 0)
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO DOCTOR (ID, LICENSE, CATEGORY_ID) VALUES (?, ?, ?)"),
                    {o.ID, *o.License ? QVariant(QString::fromLatin1(o.License)) : QVariant(),
                     o.Category > 0 ? QVariant(o.Category) : QVariant()});
        else if (qstrcmp(o.Type, "XX") == 0)
            SQLExec(
                db,
                QStringLiteral("INSERT OR IGNORE INTO OTHER (ID, CATEGORY_ID, NO_FURTHER_CONTACT) VALUES (?, ?, 'N')"),
                {o.ID, o.Category > 0 ? QVariant(o.Category) : QVariant()});
    }
}

// The clients with their file numbers, doctors and employers.
void LoadDemoClients(QSqlDatabase &db)
{
    // Client 106 is the one not approved and gives listing option 3 something to show. A 0 for the
    // doctor or employer means none and is stored as NULL.
    const struct
    {
        int ID;
        const char *Last, *First, *Born, *Gender, *Street, *Postal, *Phone, *Email;
        int Office, Doctor, Employer;
        const char *Approved;
    } clients[] = {
        {101, "Anderson", "Paul", "1968-02-11", "M", "12 Oak Street", "62701", "2175551001", "paul.anderson@example.com", 1, 201, 211, "Y"},
        {102, "Baker", "Susan", "1979-09-23", "F", "88 Elm Avenue", "62704", "2175551002", "", 1, 202, 0, "Y"},
        {103, "Castillo", "Diego", "1991-12-02", "M", "5 Pine Court", "62702", "2175551003", "diego.c@example.com", 1, 201, 212, "Y"},
        {104, "Dawson", "Emily", "2011-04-17", "F", "5 Pine Court", "62702", "2175551004", "", 1, 203, 212, "Y"},
        {105, "Evans", "Harold", "1945-06-30", "M", "301 River Road", "627", "21755510", "", 1, 202, 0, "Y"},
        {106, "Fischer", "Nora", "1983-01-08", "F", "19 Birch Lane", "62703", "2175551006", "nora.f@example.com", 1, 0, 211, "N"},
        {107, "Gallagher", "Sean", "1972-03-14", "M", "7 Maple Drive", "62707", "2175551007", "", 1, 201, 0, "Y"},
        {108, "Hoffman", "Greta", "1958-10-05", "F", "42 Cedar Street", "62711", "2175552008", "", 2, 202, 0, "Y"},
        {109, "Ibrahim", "Yusuf", "1987-07-21", "M", "9 Willow Way", "62712", "2175552009", "yusuf.i@example.com", 2, 203, 211, "Y"},
        {110, "Jensen", "Karin", "1995-11-29", "F", "230 Spruce Blvd", "62711", "2175552010", "", 2, 201, 0, "Y"},
        {111, "Kowalski", "Adam", "1964-05-02", "M", "14 Aspen Road", "62712", "2175552011", "", 2, 0, 0, "Y"},
        {112, "Larsen", "Mia", "2001-08-19", "F", "66 Poplar Street", "62713", "2175552012", "mia.l@example.com", 2, 202, 212, "Y"},
    };
    // The twelve clients get the file numbers 2001 to 2012 in the order of the list, below the
    // 3000 at which LoadDemoClientDetails starts the sequence.
    int file = 2001;
    for (const auto &c : clients) {
        // The display name is left out on purpose of the trigger, which makes it from the two
        // names. The contact also has to come before the CLIENT row, whose trigger copies birth
        // date, gender, file number, office and approval onto it.
        SQLExec(db,
                QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, STREET, CITY, "
                               "REGION_ID, COUNTRY_ID, POSTAL_CODE, HOME_PHONE, HOME_EMAIL, LOCATION_ID, DELETED) "
                               "VALUES (?, 'PT', ?, ?, ?, 'Springfield', (SELECT MIN(ID) FROM REGIONS WHERE CODE "
                               "= 'IL'), 2, ?, ?, ?, ?, 'N')"),
                {c.ID, QString::fromLatin1(c.Last), QString::fromLatin1(c.First), QString::fromLatin1(c.Street),
                 QString::fromLatin1(c.Postal), QString::fromLatin1(c.Phone),
                 *c.Email ? QVariant(QString::fromLatin1(c.Email)) : QVariant(), c.Office});
        // The employment status follows the employer: 1 with one, 5 without, as seeded in
        // CLIENTS_EMPLOYMENT_STATUS.
        SQLExec(db,
                QStringLiteral("INSERT INTO CLIENT (ID, FILE_NUMBER, BIRTH_DATE, GENDER, LOCATION_ID, "
                               "WEB_APPROVED, FAMILY_DOCTORID, EMPLOYERSCHOOL_CONTACTID, EMPLOYMENT_STATUSID, "
                               "MARITAL_STATUS, PREFER_LANGUAGE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'S', "
                               "'English')"),
                {c.ID, QString::number(file++), QString::fromLatin1(c.Born), QString::fromLatin1(c.Gender),
                 c.Office, QString::fromLatin1(c.Approved), c.Doctor > 0 ? QVariant(c.Doctor) : QVariant(),
                 c.Employer > 0 ? QVariant(c.Employer) : QVariant(), c.Employer > 0 ? 1 : 5});
    }
}

// The clients' incidents, two with their referrals.
void LoadDemoIncidents(QSqlDatabase &db)
{
    // The set covers the cases of the client list. Client 101 has an ended incident 300 and an
    // open one 301, and the higher ID makes him active; 105 and 110 have just a discharged one and
    // fall under option 2; 106 and 111 have none and are still listed through the left joins.
    const struct
    {
        int ID, Client;
        const char *Description, *Contact, *Discharge;
        int Provider, Division, Office;
    } incidents[] = {
        {301, 101, "Low back pain", "2026-10-02", "", 221, 1, 1},
        {302, 102, "Right shoulder impingement", "2026-09-15", "", 222, 1, 1},
        {303, 103, "Left ACL reconstruction", "2026-11-03", "", 221, 2, 1},
        {304, 104, "Ankle sprain", "2026-11-20", "", 221, 2, 1},
        {305, 105, "Total knee replacement", "2026-06-01", "2026-09-30", 222, 1, 1},
        {306, 107, "Neck pain", "2026-08-12", "", 221, 1, 1},
        {307, 108, "Stroke rehabilitation", "2026-07-07", "", 222, 3, 2},
        {308, 109, "Tennis elbow", "2026-10-28", "", 221, 2, 2},
        {309, 110, "Plantar fasciitis", "2026-05-14", "2026-08-01", 221, 1, 2},
        {310, 112, "Hip bursitis", "2026-11-30", "", 222, 1, 2},
        {300, 101, "Neck pain", "2025-03-04", "2025-05-20", 221, 1, 1},
    };
    // An empty discharge text is stored as NULL, which the pick of the active incident relies on:
    // it tests the column with IS NULL. The office serves as both service and billing location.
    for (const auto &i : incidents)
        SQLExec(db,
                QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, DISCHARGE_DATE, "
                               "PRIMARY_PROVIDERID, DIVISION_ID, SERVICELOCATION_ID, BILLINGLOCATION_ID) VALUES "
                               "(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {i.ID, i.Client, QString::fromLatin1(i.Description), QString::fromLatin1(i.Contact),
                 *i.Discharge ? QVariant(QString::fromLatin1(i.Discharge)) : QVariant(), i.Provider, i.Division,
                 i.Office, i.Office});
    // Referrals and physicians of the first incidents.
    SQLExec(db, QStringLiteral("UPDATE INCIDENT SET REFERRALSOURCE_ID = 201, INCIDENT_DOCTORID = 201, "
                               "REFERRAL_DATE = '2026-09-28', DURATION = 45 WHERE ID = 301"));
    SQLExec(db, QStringLiteral("UPDATE INCIDENT SET REFERRALSOURCE_ID = 213, REFERRAL_DATE = '2026-09-10' "
                               "WHERE ID = 302"));
}

// A card on file, a guardian, the clients' contacts and the file numbers' sequence.
void LoadDemoClientDetails(QSqlDatabase &db)
{
    // Paul Anderson keeps a card on file.
    SQLExec(db, QStringLiteral("UPDATE CLIENT SET CARD1_TYPEID = 1, CARD1_ACCOUNTNO = '4111111111111111', "
                               "CARD1_MONTH = '08', CARD1_YEAR = '2029', CARD1_SECURITYCODE = '737', "
                               "CARD1_NAME = 'Paul Anderson', CARD1_BILLINGADDRESS = 'PT', CARD1_IS_PRIMARY = "
                               "'Y' WHERE ID = 101"));
    // Emily Dawson is a minor: her mother is her guardian.
    SQLExec(db, QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, STREET, CITY, "
                               "COUNTRY_ID, POSTAL_CODE, HOME_PHONE, LOCATION_ID, DELETED) VALUES (151, 'GU', "
                               "'Dawson', 'Rachel', '5 Pine Court', 'Springfield', 2, '62702', '2175551004', 1, "
                               "'N')"));
    // The link row takes the ID of the guardian's contact, 151, which lets CLIENT_GUARDIAN find it
    // by GuardianID.
    SQLExec(db, QStringLiteral("INSERT INTO CLIENT_GUARDIAN (ID, CLIENT_ID, SAME_AS_CLIENT, GENDER, BIRTH_DATE) "
                               "VALUES (151, 104, 'Y', 'F', '1982-02-27')"));
    SQLExec(db, QStringLiteral("INSERT INTO CLIENT_CONTACT (ID, CLIENT_ID, CONTACT_ID, REFERENCE_NO, INCIDENT_ID) "
                               "VALUES (401, 101, 213, 'MC-20411', 301), (402, 101, 214, 'HC-118', 301), (403, "
                               "108, 213, 'MC-20987', 307), (404, 103, 212, NULL, 303)"));
    // New file numbers start from 3000, clear of those given above. A sequence already in the
    // database is left as it is.
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_FILENUMBER', 3000)"));
}

// A dozen clients at two offices, with incidents, a guardian, contacts,
// doctors, employers and providers.
void LoadClientsDemo(TKalmoraServer &server)
{
    // Client 101 alone marks the demo as loaded. The inserts of contacts, clients and incidents
    // use fixed IDs without IGNORE, so a second run would fail on the first doctor.
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = 101")).toInt() > 0)
        return; // a demo database keeps what it holds
    LoadDemoSecondOffice(server);
    // The order follows the references: categories and divisions, then doctors, employers and
    // providers, then the clients who name them, then the incidents, and at last the links between
    // them. The triggers are in place by now and stamp each client as he is added.
    RunInTransaction(server, [](QSqlDatabase &db) {
        LoadDemoClientLookups(db);
        LoadDemoOtherContacts(db);
        LoadDemoClients(db);
        LoadDemoIncidents(db);
        LoadDemoClientDetails(db);
    });
}

} // namespace KalmoraServerClientsLocal

QList<int> KalmoraClientListOffices(TKalmoraServer &server, const TKalmoraServerSession &ASession,
                                    const QList<int> &AScreens)
{
    return server.OfficesWithRight(ASession, AScreens);
}

// True means the client cannot be archived or deleted. CheckClientArchive calls it inside the
// write's own job, with the connection it is given, so it sees the database as the write will find
// it.
bool KalmoraClientMustStay(QSqlDatabase &db, int AClientID)
{
    // Without the APPOINTMENT table the column list is empty and the bookings are passed over.
    // Dates in ISO form sort as text in the order of time, so the comparison holds for stored
    // text, and an appointment of today still keeps the client. The billing is looked at only when
    // no booking has settled the answer.
    if (!TKalmoraServer::TableColumns(db, QStringLiteral("APPOINTMENT")).isEmpty()
        && SQLScalar(db,
                     QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE CLIENT_ID = ? AND APPOINTMENT_DATE >= ? AND "
                                    "COALESCE(DELETED, 'N') <> 'Y'"),
                     {AClientID, QDate::currentDate().toString(Qt::ISODate)})
                   .toInt()
               > 0)
        return true;
    return KalmoraOpenBilling(db, QStringLiteral("CLIENT_ID"), AClientID).Any();
}

namespace {
// A static object hands the area its name, its schema, registration and demo functions when the
// program starts; nothing else in the file calls these three. It stands after the string constants
// of the file, which are therefore ready when it is built.
const TKalmoraServerAreaRegistrar ClientsArea({"Clients", KalmoraServerClientsLocal::CreateClientsSchema,
                                               KalmoraServerClientsLocal::RegisterClients,
                                               KalmoraServerClientsLocal::LoadClientsDemo});
} // namespace

// AClient is put into the text twice, so it has to be a column or other expression such as T.ID; a
// placeholder would then need its value bound two times.
QString KalmoraClientActiveIncidentSql(const QString &AClient)
{
    // The incident chosen in ACTIVE_INCIDENTID wins while it belongs to the client and is not
    // archived. Otherwise open incidents go before discharged ones, since the IS NULL test gives 1
    // or 0 and is sorted falling; then the latest contact date and the highest ID decide. An open
    // incident of March thus goes before one of May that is discharged. A client without live
    // incidents gives NULL.
    return QStringLiteral("COALESCE((SELECT A.ID FROM INCIDENT A JOIN CLIENT AC ON AC.ID = A.CLIENT_ID WHERE AC.ID = %1 "
                          "AND A.ID = AC.ACTIVE_INCIDENTID AND COALESCE(A.DELETED, 'N') <> 'Y'), (SELECT X.ID FROM "
                          "INCIDENT X WHERE X.CLIENT_ID = %1 AND COALESCE(X.DELETED, 'N') <> 'Y' ORDER BY "
                          "(X.DISCHARGE_DATE IS NULL) DESC, X.CONTACT_DATE DESC, X.ID DESC LIMIT 1))")
        .arg(AClient);
}
