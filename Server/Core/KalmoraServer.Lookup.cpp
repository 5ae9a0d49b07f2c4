// Lookups the client caches by revision (client and group names, the fee
// listing; the client listing is the clients area's), country regions and the ID queues of batch
// actions. The instant reminders live with the user reminders.
//
// Revisions: every insert, change or removal of a contact or a fee moves the
// list's counter forward and stamps the row in LOOKUP_REVISIONS, so a client
// that names the revision it holds gets only the rows changed since.
#include "Core/KalmoraServer.h"

#include "Currency.h"
#include "Finally.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <exception>

namespace KalmoraServerLookupArea {
using KalmoraServerAreaHelpers::Value;
using KalmoraServerAreaHelpers::ValueAndRows;

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

QStringList Columns(QSqlDatabase &db, const QString &ATable)
{
    QStringList columns;
    QSqlQuery info = SQLExec(db, QStringLiteral("PRAGMA table_info(%1)").arg(ATable));
    while (info.next())
        columns << info.value(1).toString().toUpper();
    return columns;
}

// Creates the table when absent, then adds the columns it lacks: another
// area may have made the table with a column set of its own.
void EnsureTable(QSqlDatabase &db, const QString &ATable, const QStringList &AColumns)
{
    SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY)").arg(ATable));
    const QStringList have = Columns(db, ATable);
    for (const QString &decl : AColumns) {
        const QString name = decl.section(QLatin1Char(' '), 0, 0).toUpper();
        if (!have.contains(name))
            SQLExec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(ATable, decl));
    }
}

// The triggers that stamp a list's rows with the next revision.
void RevisionTriggers(QSqlDatabase &db, const QString &ATable)
{
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO LOOKUP_COUNTERS (NAME, VALUE) VALUES (?, 0)"), {ATable});
    const QString stamp = QStringLiteral(
            "UPDATE LOOKUP_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = '%1'; "
            "INSERT OR REPLACE INTO LOOKUP_REVISIONS (LIST_NAME, ROW_ID, REVISION) VALUES ('%1', %2.ID, "
            "(SELECT VALUE FROM LOOKUP_COUNTERS WHERE NAME = '%1'));");
    const struct
    {
        const char *Event, *Row;
    } events[] = {{"INSERT", "NEW"}, {"UPDATE", "NEW"}, {"DELETE", "OLD"}};
    for (const auto &e : events)
        SQLExec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS LOOKUP_%1_%2 AFTER %2 ON %1 BEGIN %3 END")
                            .arg(ATable, QLatin1String(e.Event), stamp.arg(ATable, QLatin1String(e.Row))));
}

int Counter(QSqlDatabase &db, const QString &AList)
{
    return SQLScalar(db, QStringLiteral("SELECT VALUE FROM LOOKUP_COUNTERS WHERE NAME = ?"), {AList}).toInt();
}

// The contact types a name selector stands for.
QString SelectorCondition(const QString &ASelector, QVariantList &ABinds)
{
    if (ASelector.isEmpty() || ASelector.compare(QLatin1String("CG"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("C.CONTACT_TYPE IN ('PT', 'GP')");
    ABinds << ASelector.toUpper();
    return QStringLiteral("C.CONTACT_TYPE = ?");
}

const QList<TSOAFieldInfo> &NameFields()
{
    static const QList<TSOAFieldInfo> fields{{QStringLiteral("ID"), ftInteger, 0, QString(), true, false},
                                             {QStringLiteral("DISPLAY_NAME"), ftString, 128, QString(), false, false},
                                             {QStringLiteral("BIRTH_DATE"), ftDate, 0, QString(), false, false},
                                             {QStringLiteral("REVISION"), ftInteger, 0, QString(), false, false},
                                             {QStringLiteral("DELETED"), ftString, 1, QString(), false, false}};
    return fields;
}

// Contact rows of a selector (and office): all of them when the client holds
// nothing (ARev < 0), else those changed since ARev, with DELETED "Y" for
// rows gone, archived or no longer matching.
void ContactRows(QSqlDatabase &db, const QString &ASelector, int ALocationID, int ARev, const QString &AColumns,
                 const std::function<void(const QSqlQuery &, bool)> &ARow)
{
    QVariantList binds;
    QString match = SelectorCondition(ASelector, binds);
    if (ALocationID > 0) {
        match += QStringLiteral(" AND C.LOCATION_ID = ?");
        binds << ALocationID;
    }
    match += QStringLiteral(" AND COALESCE(C.DELETED, 'N') <> 'Y'");
    if (ARev < 0) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT C.ID, %1, COALESCE(R.REVISION, 0) FROM CONTACT C LEFT JOIN "
                                             "LOOKUP_REVISIONS R ON R.LIST_NAME = 'CONTACT' AND R.ROW_ID = C.ID "
                                             "WHERE %2 ORDER BY C.DISPLAY_NAME")
                                      .arg(AColumns, match),
                              binds);
        while (q.next())
            ARow(q, false);
        return;
    }
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT R.ROW_ID, %1, R.REVISION, CASE WHEN C.ID IS NOT NULL AND %2 THEN 0 "
                                         "ELSE 1 END FROM LOOKUP_REVISIONS R LEFT JOIN CONTACT C ON C.ID = R.ROW_ID "
                                         "WHERE R.LIST_NAME = 'CONTACT' AND R.REVISION > ? ORDER BY R.REVISION")
                                  .arg(AColumns, match),
                          binds << ARev);
    const int gone = q.record().count() - 1;
    while (q.next())
        ARow(q, q.value(gone).toInt() != 0);
}

TSOAReply ClientGroupNames(TKalmoraServer &server, TKalmoraServer::TCall &call)
{
    const QString selector = VarToStr(call.Arg(0));
    const int rev = call.Arg(1).isNull() ? -1 : VarToInt(call.Arg(1));
    int current = 0;
    bool refresh = false;
    QList<QVariantList> rows;
    server.Run([&](QSqlDatabase &db) {
        current = Counter(db, QStringLiteral("CONTACT"));
        refresh = rev >= 0 && rev <= current;
        ContactRows(db, selector, 0, refresh ? rev : -1, QStringLiteral("C.DISPLAY_NAME, C.BIRTH_DATE"),
                    [&](const QSqlQuery &q, bool gone) {
                        rows << QVariantList{q.value(0), q.value(1), KalmoraServerRows::StoredDate(q.value(2)),
                                             q.value(3), BoolToYN(gone)};
                    });
    });
    // A client who left the caller's view since his list was filled (moved
    // to an office where the caller holds no right) is gone from it: the
    // answer's view would drop a row that did not say so, and the list would
    // keep him. A gone row says no more than its key.
    TSOADataStreamWriter w(NameFields());
    for (QVariantList &row : rows) {
        if (refresh && !server.MaySeeClient(call.Session, row[0].toInt()))
            row[4] = BoolToYN(true);
        if (KalmoraServerAreaHelpers::IsYes(row[4]))
            row[1] = row[2] = QVariant();
        w.AddRow(row);
    }
    return ValueAndRows(current, w.Finish());
}

TSOAReply ScheduleClientGroupNames(TKalmoraServer &server, TKalmoraServer::TCall &call)
{
    const int location = VarToInt(call.Arg(0));
    const QString selector = VarToStr(call.Arg(1));
    const int rev = call.Arg(2).isNull() ? -1 : VarToInt(call.Arg(2));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const int current = Counter(db, QStringLiteral("CONTACT"));
        // A client ahead of the server (a database restored) must rebuild.
        const bool rebuild = rev < 0 || rev > current;
        TSOADataStreamWriter w(NameFields());
        w.AddRow(QVariantList{0, QString(), QVariant(), current, BoolToYN(rebuild)});
        ContactRows(db, selector, location, rebuild ? -1 : rev, QStringLiteral("C.DISPLAY_NAME, C.BIRTH_DATE"),
                    [&](const QSqlQuery &q, bool gone) {
                        w.AddRow(QVariantList{q.value(0), q.value(1), KalmoraServerRows::StoredDate(q.value(2)), q.value(3),
                                              BoolToYN(gone)});
                    });
        r = ValueAndRows(QVariant(), w.Finish());
    });
    return r;
}

TSOAReply FeesByRev(TKalmoraServer &server, TKalmoraServer::TCall &call)
{
    const int country = VarToInt(call.Arg(0));
    const int rev = call.Arg(1).isNull() ? -1 : VarToInt(call.Arg(1));
    static const QList<TSOAFieldInfo> fields{
            {QStringLiteral("ID"), ftInteger, 0, QString(), true, false},
            {QStringLiteral("CODE"), ftString, 16, QString(), false, false},
            {QStringLiteral("DESCRIPTION"), ftString, 128, QString(), false, false},
            {QStringLiteral("RATE"), ftCurrency, 0, QString(), false, false},
            {QStringLiteral("LOCATION"), ftString, 16, QString(), false, false},
            {QStringLiteral("TIMED_FEECODE"), ftString, 1, QString(), false, false},
            {QStringLiteral("USAGE_RULE"), ftString, 2048, QString(), false, false},
            {QStringLiteral("NOT_ALLOWED_ON_TIMESHEET_ENTRY"), ftString, 1, QString(), false, false},
            {QStringLiteral("EXTENSIONTYPE_ID"), ftInteger, 0, QString(), false, false},
            {QStringLiteral("IS_PACKAGE"), ftString, 1, QString(), false, false},
            {QStringLiteral("FEE_TYPEID"), ftInteger, 0, QString(), false, false},
            {QStringLiteral("LOCATION_ID"), ftInteger, 0, QString(), false, false},
            {QStringLiteral("DELETED"), ftString, 1, QString(), false, false}};
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const int current = Counter(db, QStringLiteral("FEE"));
        const bool all = rev < 0 || rev > current;
        const QString columns = QStringLiteral(
                "F.CODE, F.DESCRIPTION, F.RATE, L.CODE, F.TIMED_FEECODE, F.USAGE_RULE, F.NOT_ALLOWED_ON_TIMESHEET_ENTRY, "
                "F.EXTENSIONTYPE_ID, F.IS_PACKAGE, F.FEE_TYPEID, F.LOCATION_ID");
        const QString match = QStringLiteral("F.COUNTRY_ID = ? AND COALESCE(F.DELETED, 'N') <> 'Y'");
        QSqlQuery q = all ? SQLExec(db,
                                    QStringLiteral("SELECT F.ID, %1, 0 FROM FEE F LEFT JOIN LOCATIONS L ON L.ID = "
                                                   "F.LOCATION_ID WHERE %2 ORDER BY F.CODE, F.DESCRIPTION")
                                            .arg(columns, match),
                                    {country})
                          : SQLExec(db,
                                    QStringLiteral("SELECT R.ROW_ID, %1, CASE WHEN F.ID IS NOT NULL AND %2 THEN 0 ELSE "
                                                   "1 END FROM LOOKUP_REVISIONS R LEFT JOIN FEE F ON F.ID = R.ROW_ID "
                                                   "LEFT JOIN LOCATIONS L ON L.ID = F.LOCATION_ID WHERE R.LIST_NAME = "
                                                   "'FEE' AND R.REVISION > ? ORDER BY R.REVISION")
                                            .arg(columns, match),
                                    {country, rev});
        TSOADataStreamWriter w(fields);
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < 12; ++i)
                row << q.value(i);
            row[3] = QVariant::fromValue(Currency::FromDouble(q.value(3).toDouble()));
            row << BoolToYN(q.value(12).toInt() != 0);
            w.AddRow(row);
        }
        r = ValueAndRows(current, w.Finish());
    });
    return r;
}

// "name=ID" lines of a country's regions.
TSOAReply CountryRegions(TKalmoraServer &server, TKalmoraServer::TCall &call)
{
    return Value(KalmoraServerAreaHelpers::NameValueLines(
        server, QStringLiteral("SELECT DESCRIPTION, ID FROM REGIONS WHERE COUNTRY_ID = ? ORDER BY DESCRIPTION"),
        {VarToInt(call.Arg(0))}));
}

// The most IDs one queue holds (the longest lists the screens hand over: a
// batch's invoices, an account's transactions, the clients of a label run),
// the most the queues of one user's sessions hold together, and the room all
// users' queues share: past it each user keeps only his even share, so a
// handful of accounts neither fill the disk nor shut the others out.
constexpr int QueueMaxIDs = 100000;
constexpr int QueueMaxIDsPerUser = 250000;
constexpr int QueueMaxIDsOnServer = 1000000;

// A queue past its bounds answers below 0, which the screens read as a list
// too long ("Too many contacts").
TSOAReply QueueRefused()
{
    static const QList<TSOAFieldInfo> fields{{QStringLiteral("QUEUE_ID"), ftInteger, 0, QString(), false, false},
                                             {QStringLiteral("ID_COUNT"), ftInteger, 0, QString(), false, false}};
    TSOADataStreamWriter w(fields);
    w.AddRow(QVariantList{-1, 0});
    return ValueAndRows(-1, w.Finish());
}

TSOAReply BeginQueue(TKalmoraServer &server, TKalmoraServer::TCall &call)
{
    const QString list = VarToStr(call.Arg(0));
    if (list.count(QLatin1Char(',')) >= QueueMaxIDs)
        return QueueRefused();
    // Queues of sessions that went away without signing out go first.
    server.EndIdleSessions();
    QList<int> ids;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids << id;
    }
    if (ids.size() > QueueMaxIDs || !server.TakeQueueRoom(call.Session.UserID, ids.size(), QueueMaxIDsPerUser, QueueMaxIDsOnServer))
        return QueueRefused();
    // Room taken for a queue that was not made goes back.
    TFinally unmade{[&] {
        if (std::uncaught_exceptions() > 0)
            server.FreeQueueRoom(call.Session.UserID, ids.size());
    }};
    int queue = 0;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("UPDATE LOOKUP_COUNTERS SET VALUE = VALUE + 1 WHERE NAME = 'QUEUE'"));
        queue = Counter(db, QStringLiteral("QUEUE"));
        SQLExec(db, QStringLiteral("INSERT INTO ID_QUEUES (QUEUE_ID, ITEM_ID, SESSION_ID) SELECT ?, value, ? FROM "
                                   "json_each(?)"),
                {queue, call.Session.ID, KalmoraServerAreaHelpers::IDArray(ids)});
    });
    static const QList<TSOAFieldInfo> fields{{QStringLiteral("QUEUE_ID"), ftInteger, 0, QString(), false, false},
                                             {QStringLiteral("ID_COUNT"), ftInteger, 0, QString(), false, false}};
    TSOADataStreamWriter w(fields);
    w.AddRow(QVariantList{queue, int(ids.size())});
    return ValueAndRows(queue, w.Finish());
}

// Ends a list of the caller's own session; another session's lists stay.
TSOAReply EndQueue(TKalmoraServer &server, TKalmoraServer::TCall &call)
{
    int ended = 0;
    server.Run([&](QSqlDatabase &db) {
        ended = SQLExec(db, QStringLiteral("DELETE FROM ID_QUEUES WHERE QUEUE_ID = ? AND SESSION_ID = ?"),
                        {VarToInt(call.Arg(0)), call.Session.ID})
                    .numRowsAffected();
    });
    server.FreeQueueRoom(call.Session.UserID, ended);
    return TSOAReply();
}

void CreateLookupSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS LOOKUP_COUNTERS (NAME VARCHAR(32) PRIMARY KEY, VALUE "
                                   "INTEGER NOT NULL)"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS LOOKUP_REVISIONS (LIST_NAME VARCHAR(32) NOT NULL, "
                                   "ROW_ID INTEGER NOT NULL, REVISION INTEGER NOT NULL, PRIMARY KEY (LIST_NAME, ROW_ID))"));
        SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS LOOKUP_REVISIONS_REV ON LOOKUP_REVISIONS (LIST_NAME, "
                                   "REVISION)"));
        EnsureTable(db, QStringLiteral("CONTACT"),
                    {QStringLiteral("CONTACT_TYPE VARCHAR(2)"), QStringLiteral("DISPLAY_NAME VARCHAR(128)"),
                     QStringLiteral("BIRTH_DATE DATE"), QStringLiteral("GENDER VARCHAR(1)"),
                     QStringLiteral("FILE_NUMBER VARCHAR(32)"), QStringLiteral("HOME_PHONE VARCHAR(32)"),
                     QStringLiteral("LOCATION_ID INTEGER"), QStringLiteral("DISCHARGE_DATE DATE"),
                     QStringLiteral("WEB_APPROVED VARCHAR(1)"), QStringLiteral("DELETED VARCHAR(1)")});
        EnsureTable(db, QStringLiteral("FEE"),
                    {QStringLiteral("CODE VARCHAR(16)"), QStringLiteral("DESCRIPTION VARCHAR(128)"),
                     QStringLiteral("RATE CURRENCY"), QStringLiteral("LOCATION_ID INTEGER"),
                     QStringLiteral("COUNTRY_ID INTEGER"), QStringLiteral("TIMED_FEECODE VARCHAR(1)"),
                     QStringLiteral("USAGE_RULE VARCHAR(2048)"),
                     QStringLiteral("NOT_ALLOWED_ON_TIMESHEET_ENTRY VARCHAR(1)"),
                     QStringLiteral("EXTENSIONTYPE_ID INTEGER"), QStringLiteral("IS_PACKAGE VARCHAR(1)"),
                     QStringLiteral("FEE_TYPEID INTEGER"), QStringLiteral("DELETED VARCHAR(1)")});
        RevisionTriggers(db, QStringLiteral("CONTACT"));
        RevisionTriggers(db, QStringLiteral("FEE"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO LOOKUP_COUNTERS (NAME, VALUE) VALUES ('QUEUE', 0)"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS ID_QUEUES (QUEUE_ID INTEGER NOT NULL, ITEM_ID INTEGER "
                                   "NOT NULL, SESSION_ID INTEGER)"));
        // A queue's bounds count the rows of the caller's sessions.
        SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ID_QUEUES_SESSION ON ID_QUEUES (SESSION_ID)"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS REGIONS (ID INTEGER PRIMARY KEY, COUNTRY_ID INTEGER, "
                                   "CODE VARCHAR(8), DESCRIPTION VARCHAR(64))"));
    });
}

const std::vector<int> &ClientPickers()
{
    // The free-time search (21070) and the reminder calls (20190) pick clients too.
    static const std::vector<int> views = KalmoraScreens::With(
        KalmoraScreens::With(KalmoraScreens::ClientWork(), KalmoraScreens::ReportViews()), {KalmoraActionRights::ImportPendingForms, KalmoraActionRights::FindAppointments, KalmoraActionRights::PhoneCallAppointmentNotification});
    return views;
}

void RegisterLookup(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(
        server, {
                    // The client pickers: every screen that works with a client, every
                    // report that runs for one, the pending forms' import.
                    // A report's client list holds the clients of every office where his
                    // pickers' rights hold (the view leaves the others out), wherever he
                    // signed in: asked at any office, never at the sign-in office alone.
                    {Lookup, "ClientGroupNames", ClientGroupNames, ReadRight(ClientPickers()).AtRecordsOffice()},
                    {Lookup, "ScheduleClientGroupNames", ScheduleClientGroupNames, ReadRight(ClientPickers())},
                    {Lookup, "FeesByRev", FeesByRev, SessionRead("the fee list every charge is picked from")},
                    {Lookup, "CountryRegions", CountryRegions, SessionRead("the regions an address is typed with")},
                    {QLatin1String(KalmoraServiceNames::Operation), "BeginQueue", BeginQueue,
                     SessionWrite("a list of IDs of the caller's own, for his report to read")},
                    {QLatin1String(KalmoraServiceNames::Operation), "EndQueue", EndQueue,
                     SessionWrite("ends a list of the caller's own session")},
                });
    server.AllowChanges(QStringLiteral("CONTACT"));
    server.AllowChanges(QStringLiteral("FEE"));
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("BeginQueue"),
                            KalmoraServerArguments::Declared({"-"}));
    server.DeclareArguments(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("EndQueue"),
                            KalmoraServerArguments::Declared({"Queue=id"}));
}

void LoadLookupDemo(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REGIONS")).toInt() > 0)
        return; // a demo database keeps what it holds
    server.Run([](QSqlDatabase &db) {
        db.transaction();
        const char *regions[][3] = {{"2", "IL", "Illinois"},    {"2", "IN", "Indiana"},   {"2", "WI", "Wisconsin"},
                                    {"2", "MO", "Missouri"},    {"1", "ON", "Ontario"},   {"1", "QC", "Quebec"},
                                    {"1", "BC", "British Columbia"}};
        for (const auto &r : regions)
            SQLExec(db, QStringLiteral("INSERT INTO REGIONS (COUNTRY_ID, CODE, DESCRIPTION) VALUES (?, ?, ?)"),
                    {QString::fromLatin1(r[0]).toInt(), QString::fromLatin1(r[1]), QString::fromLatin1(r[2])});
        const char *contacts[][5] = {{"PT", "Smith, Ann", "1961-05-14", "F", "1001"},
                                     {"PT", "Jones, Robert", "1975-11-02", "M", "1002"},
                                     {"PT", "Garcia, Maria", "1988-03-21", "F", "1003"},
                                     {"PT", "Nguyen, Thomas", "1949-07-30", "M", "1004"},
                                     {"GP", "Tuesday Balance Class", "", "", ""},
                                     {"DR", "Patel, Ravi MD", "", "M", ""}};
        for (const auto &c : contacts)
            SQLExec(db,
                    QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, DISPLAY_NAME, BIRTH_DATE, GENDER, FILE_NUMBER, "
                                   "LOCATION_ID, WEB_APPROVED, DELETED) VALUES (?, ?, ?, ?, ?, 1, 'Y', 'N')"),
                    {QString::fromLatin1(c[0]), QString::fromLatin1(c[1]),
                     *c[2] ? QVariant(QString::fromLatin1(c[2])) : QVariant(), QString::fromLatin1(c[3]),
                     QString::fromLatin1(c[4])});
        // The doctor's own row: the doctor lists and listings read it.
        SQLExec(db,
                QStringLiteral("INSERT OR IGNORE INTO DOCTOR (ID) SELECT ID FROM CONTACT WHERE CONTACT_TYPE = 'DR' AND "
                               "DISPLAY_NAME = 'Patel, Ravi MD'"));
        const struct
        {
            const char *Code, *Description;
            double Rate;
            const char *Package;
            int Type;
        } fees[] = {{"97110", "Therapeutic exercise", 45, "N", 2}, {"97140", "Manual therapy", 48, "N", 2},
                    {"97161", "PT evaluation, low complexity", 110, "N", 2}, {"97530", "Therapeutic activities", 46, "N", 2},
                    {"PKG10", "Ten visit package", 400, "Y", 2}, {"S-BAND", "Resistance band", 12.5, "N", 3}};
        for (const auto &f : fees)
            SQLExec(db,
                    QStringLiteral("INSERT INTO FEE (CODE, DESCRIPTION, RATE, LOCATION_ID, COUNTRY_ID, TIMED_FEECODE, "
                                   "IS_PACKAGE, FEE_TYPEID, EXTENSIONTYPE_ID, DELETED) VALUES (?, ?, ?, 0, 2, 'N', ?, ?, 6, 'N')"),
                    {QString::fromLatin1(f.Code), QString::fromLatin1(f.Description), f.Rate,
                     QString::fromLatin1(f.Package), f.Type});
        // The areas whose demo comes before the fees name a service's fee by
        // its code alone ("97161", "Evaluation (97161)"): each takes its fee
        // now, so that every demo service carries one.
        const QString named = QStringLiteral("(SELECT MIN(F.ID) FROM FEE F WHERE F.CODE = SERVICE_TRANSACTION.DESCRIPTION OR "
                                             "SERVICE_TRANSACTION.DESCRIPTION LIKE '%(' || F.CODE || ')')");
        SQLExec(db, QStringLiteral("UPDATE SERVICE_TRANSACTION SET FEE_ID = %1 WHERE FEE_ID IS NULL AND %1 IS NOT NULL").arg(named));
        CommitTransaction(db);
    });
}

const TKalmoraServerAreaRegistrar LookupArea({"Lookup", CreateLookupSchema, RegisterLookup, LoadLookupDemo});
} // namespace
