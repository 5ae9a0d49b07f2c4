// Every function the server registers, checked against its own entry of who
// may call it (Core/KalmoraServerAccess.h): a user who holds none of its
// rights is refused before anything is written, a user with exactly its
// right gets past the check, and a function a session alone may call writes
// nothing but what its entry's reason names (the caller's own rows). The calls
// come from the registry, so a new function is checked the day it registers.
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"
#include "Catalogue/KalmoraTableRights.h"
#include "Core/KalmoraServerCatalogue.h"

#include "Seams.h"
#include "SOAPool.h"
#include "Variants.h"

#include <QDateTime>

#include <algorithm>

namespace RightsMatrixTestLocal {

qlonglong Changes(TKalmoraServer &AServer)
{
    return AServer.Scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
}

// The demo server with a user of no rights at all, signed in at the first
// office, calling through the real transport.
class RightsMatrix : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    TSOAConnectionPool Pool;
    int Office = 0;
    int Nobody = 0;
    QString Token;
    TServerFunctionValues Values;

    void SetUp() override
    {
        Server.LastVisitStoreSeconds = 1 << 30; // the session's own bookkeeping is no write of the user's
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Office = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
        Nobody = Server.AddUser(QStringLiteral("nobody"), QStringLiteral("Nobody#2026"), QString(), Office);
        ActivateLocalPool(Pool, Server.Port());
        SignIn();
        Values = DemoFunctionValues(Server);
    }

    void SignIn()
    {
        TSOARequest r;
        r.Service = QStringLiteral("SERVICE_SECURITY");
        r.Func = QStringLiteral("Login");
        r.Args = {QStringLiteral("nobody"), QStringLiteral("Nobody#2026"), QStringLiteral("127.0.0.1"), Office,
                  QDateTime::currentDateTime(), 2};
        Token = Pool.Call(r).NewToken;
        ASSERT_FALSE(Token.isEmpty());
    }

    // The calls the test makes of a function: each argument row as a plain
    // call, and the named parameters as a query.
    QList<TSOARequest> Calls(const QString &AKey)
    {
        TServerFunctionArguments args = FunctionArguments(AKey, Values);
        const QList<QVariantList> rows = args.ArgRows.isEmpty() ? QList<QVariantList>{args.Args} : args.ArgRows;
        QList<TSOARequest> calls;
        for (const QVariantList &row : rows) {
            args.Args = row;
            calls << FunctionRequest(AKey, Token, args, TSOARequest::rkCall);
        }
        calls << FunctionRequest(AKey, Token, args, TSOARequest::rkQuery);
        return calls;
    }

    TKalmoraAccess Access(const QString &AKey) const
    {
        const qsizetype dot = AKey.indexOf(QLatin1Char('.'));
        return Server.FunctionAccess(AKey.left(dot), AKey.mid(dot + 1));
    }

    // A session that a call ended is made again before the next call is
    // measured, so the sign-in's own rows count for no call.
    TSOAReply Send(const TSOARequest &ARequest)
    {
        TSOARequest r = ARequest;
        r.Token = Token;
        return Pool.Call(r);
    }

    void KeepSignedIn()
    {
        TKalmoraServerSession session;
        if (!Server.FindSession(Token, session))
            SignIn();
    }

    // Nobody's rights become exactly the first right of each of the call's
    // groups, at every office; false when the entry needs none.
    bool GrantExactly(const TKalmoraAccess &AAccess, const TSOARequest &ARequest)
    {
        Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE USER_ID = ?"), {Nobody});
        TKalmoraServerSession session;
        session.UserID = Nobody;
        session.LocationID = Office;
        const std::optional<TKalmoraServer::TRightGroups> groups = Server.CallRights(AAccess, ARequest, session);
        if (!groups)
            return false;
        QHash<int, int> masks;
        for (const std::vector<TKalmoraRight> &group : *groups)
            if (!group.empty())
                masks[group.front().Module] |= group.front().Mask & ~KalmoraRightBits::AnyOf;
        const QVariant offices = Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS"));
        for (auto it = masks.cbegin(); it != masks.cend(); ++it)
            for (const QString &office : VarToStr(offices).split(QLatin1Char(',')))
                Server.SetPrivilege(Nobody, office.toInt(), it.key(), it.value());
        return true;
    }

    // Whether the call needs a right (an own-row call of a resolved entry
    // needs none; one that names what the entry does not know is refused).
    bool NeedsRight(const TKalmoraAccess &AAccess, const TSOARequest &ARequest)
    {
        TKalmoraServerSession session;
        session.UserID = Nobody;
        session.LocationID = Office;
        try {
            return Server.CallRights(AAccess, ARequest, session).has_value();
        } catch (const Exception &) {
            return true;
        }
    }

    void DropRights() { Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE USER_ID = ?"), {Nobody}); }

    // A save of one row of the table, keyed by AKey, naming the function:
    // an insert of the key alone, or a change of AColumn from "a" to "b",
    // or a delete.
    TSOARequest Save(const QString &AKey, const QString &ATable, const QString &AKeyColumn, const QVariant &AKeyValue,
                     TUpdateStatus AKind, const QString &AColumn = QString())
    {
        TSOAChangeSet set;
        set.TableName = ATable;
        set.KeyFields = AKeyColumn;
        set.Fields.append({AKeyColumn, ftInteger, 0, ATable + QLatin1Char('.') + AKeyColumn, true, false});
        TSOAChange c;
        c.Kind = AKind;
        c.Values << AKeyValue;
        c.OriginalValues << (AKind == usInserted ? QVariant() : AKeyValue);
        if (!AColumn.isEmpty() && AKind == usModified) {
            set.Fields.append({AColumn, ftString, 0, ATable + QLatin1Char('.') + AColumn, false, false});
            c.Values << QStringLiteral("b");
            c.OriginalValues << QStringLiteral("a");
        }
        set.Changes.push_back(c);
        TSOARequest r;
        r.Kind = TSOARequest::rkResolve;
        const qsizetype dot = AKey.indexOf(QLatin1Char('.'));
        r.Service = AKey.left(dot);
        r.Func = AKey.mid(dot + 1);
        r.Token = Token;
        r.Changes = SOAEncodeChanges(set);
        return r;
    }
};

} // namespace RightsMatrixTestLocal

using namespace RightsMatrixTestLocal;

TEST(RightsMatrixTest, AFunctionRegisteredWithoutAnEntryStopsTheServer)
{
    const auto without = [](TKalmoraServer &AServer) {
        AServer.RegisterFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("Unguarded"),
                                 [](TKalmoraServer &, TKalmoraServer::TCall &) { return TSOAReply(); },
                                 TKalmoraAccess());
    };
    {
        TSeamOverride guard(KalmoraServerRegistrationSeam, std::function<void(TKalmoraServer &)>(without));
        EXPECT_THROW(TKalmoraServer server, Exception);
    }
    // A function any caller may use says why; a report always names its rights.
    TKalmoraServer server;
    const auto handler = [](TKalmoraServer &, TKalmoraServer::TCall &) { return TSOAReply(); };
    EXPECT_THROW(server.RegisterFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("Quiet"), handler,
                                         SessionRead("")),
                 Exception);
    TKalmoraAccess report;
    report.Kind = TKalmoraFunctionKind::Report;
    report.Reason = "a report";
    EXPECT_THROW(server.RegisterFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("Open"), handler, report),
                 Exception);
}

TEST_F(RightsMatrix, AUserWithoutRightsChangesNothingThroughAnyFunction)
{
    QStringList unguarded, kinds;
    const QStringList keys = Server.FunctionKeys();
    ASSERT_GT(keys.size(), 1000);
    int refused = 0;
    const QByteArray before = DatabaseHash(Server);
    for (const QString &key : keys) {
        const TKalmoraAccess access = Access(key);
        if (access.Kind == TKalmoraFunctionKind::Unset)
            kinds << key;
        // Signing in, and the writes of the caller's own rows their entries name.
        if (access.Kind == TKalmoraFunctionKind::Open
            || (access.Kind == TKalmoraFunctionKind::Write && access.SessionOnly()))
            continue;
        for (const TSOARequest &request : Calls(key)) {
            KeepSignedIn();
            const qlonglong changes = Changes(Server);
            const TSOAReply reply = Send(request);
            if (Changes(Server) != changes) {
                unguarded << key + QStringLiteral(": ") + reply.ErrorText;
                break;
            }
            // Every call that needs a right refuses a user who holds none.
            if (reply.Ok && NeedsRight(access, request))
                unguarded << key + QStringLiteral(" answered without a right");
            refused += RightsRefusal(reply);
        }
    }
    // A save naming any function, whatever its kind, runs nothing of it.
    for (const QString &key : keys) {
        KeepSignedIn();
        const qlonglong changes = Changes(Server);
        const TSOAReply reply = Send(Save(key, QStringLiteral("SALUTATION"), QStringLiteral("ID"), 990001, usInserted));
        if (Changes(Server) != changes || reply.Ok)
            unguarded << key + QStringLiteral(" (a save naming it): ") + reply.ErrorText;
    }
    EXPECT_TRUE(kinds.isEmpty()) << kinds.join(u' ').toStdString();
    EXPECT_TRUE(unguarded.isEmpty()) << unguarded.join(u'\n').toStdString();
    EXPECT_GT(refused, 1000);
    EXPECT_EQ(DatabaseHash(Server), before);
}

TEST_F(RightsMatrix, EveryWriteAndReportPassesItsRightsCheckWithExactlyItsRight)
{
    QStringList refused;
    int checked = 0;
    for (const QString &key : Server.FunctionKeys()) {
        if (SkippedFunctions().contains(key))
            continue;
        const TKalmoraAccess access = Access(key);
        if ((access.Kind != TKalmoraFunctionKind::Write && access.Kind != TKalmoraFunctionKind::Report)
            || access.SessionOnly())
            continue;
        for (const TSOARequest &request : Calls(key)) {
            TSOAReply reply;
            try {
                if (!GrantExactly(access, request))
                    continue;
            } catch (const Exception &e) {
                continue; // the call names nothing the entry knows (an unknown table): an argument check
            }
            KeepSignedIn();
            reply = Send(request);
            ++checked;
            if (RightsRefusal(reply))
                refused << key + (request.Kind == TSOARequest::rkQuery ? QStringLiteral(" (query): ")
                                                                        : QStringLiteral(": ")) +
                               reply.ErrorText;
        }
    }
    DropRights();
    EXPECT_GT(checked, 400);
    EXPECT_TRUE(refused.isEmpty()) << refused.size() << " refused:\n" << refused.join(u'\n').toStdString();
}

namespace RightsMatrixTestLocal {

// A table the generic writes reach: its key column and a row it holds.
struct TWrittenTable
{
    QString Table, Key, Column;
    QVariant Stored;
    QStringList Tags;
};

QList<TWrittenTable> OwnedTables(TKalmoraServer &AServer)
{
    QList<TWrittenTable> tables;
    AServer.Run([&](QSqlDatabase &db) {
        QSqlQuery names(db);
        names.exec(QStringLiteral("SELECT UPPER(name) FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (names.next()) {
            TWrittenTable t;
            t.Table = names.value(0).toString();
            const QStringList columns = TKalmoraServer::TableColumns(db, t.Table);
            if (!columns.contains(QLatin1String("ID")))
                continue;
            t.Key = QStringLiteral("ID");
            for (const QString &c : columns)
                if (c != t.Key && t.Column.isEmpty())
                    t.Column = c;
            QSqlQuery row(db);
            row.exec(QStringLiteral("SELECT MIN(ID) FROM \"%1\"").arg(t.Table));
            t.Stored = row.next() && !row.value(0).isNull() ? row.value(0) : QVariant(1);
            tables << t;
        }
    });
    for (const QString &tag : HousekeepingTags())
        for (TWrittenTable &t : tables)
            if (HousekeepingTableOfTag(tag).compare(t.Table, Qt::CaseInsensitive) == 0)
                t.Tags << tag;
    QList<TWrittenTable> owned;
    for (const TWrittenTable &t : std::as_const(tables))
        if (!AServer.TableModules(t.Table).isEmpty())
            owned << t;
    return owned;
}

} // namespace RightsMatrixTestLocal

// Every table the catalogue or an area gives owners, written every way the
// program writes (a save's insert, change and delete, naming a function or
// not; "UpdateRecord", "DeleteRecord", "ArchiveRecord"), by a user who holds
// every right of every owner but this table's own, and by one who holds its
// owner's right with every bit but the one the write needs: each refused,
// and no row changes. With exactly the bit, the rights let the write through.
TEST_F(RightsMatrix, EveryTableRefusesAWriteWithoutItsOwnRight)
{
    const QList<TWrittenTable> tables = OwnedTables(Server);
    ASSERT_GT(tables.size(), 100);
    QList<int> modules;
    for (const TWrittenTable &t : tables)
        for (int m : Server.TableModules(t.Table))
            if (!modules.contains(m))
                modules << m;
    const QByteArray before = DatabaseHash(Server);
    QStringList passed, refused;
    const QString save = QStringLiteral("SERVICE_OPERATION.CreateInvoiceBatch");
    const QString housekeeping = QStringLiteral("SERVICE_HOUSEKEEPING");
    const auto FunctionRight = [&](int AModule) {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SECURITY_ACTIONS WHERE ID = ? AND NOT EXISTS (SELECT 1 "
                                            "FROM SECURITY_ACTIONS WHERE ID = ? AND VISIBILITY & 7 <> 0)"),
                             {AModule, AModule})
                   .toInt()
               > 0;
    };
    const auto grant = [&](const QList<int> &AModules, int AMask) {
        DropRights();
        for (int m : AModules)
            Server.SetPrivilege(Nobody, Office, m, AMask);
        KeepSignedIn();
    };
    const auto refusedNoRow = [&](const TWrittenTable &t, const QString &AWhat, const TSOARequest &ARequest) {
        const qlonglong changes = Changes(Server);
        const TSOAReply reply = Send(ARequest);
        // A table no save reaches is refused before anything too.
        const bool unknown = reply.ErrorText.startsWith(QLatin1String("Cannot apply changes: unknown table"));
        if (Changes(Server) != changes || !(RightsRefusal(reply) || unknown))
            passed << t.Table + QStringLiteral(" ") + AWhat + QStringLiteral(": ") +
                          (reply.Ok ? QStringLiteral("answered") : reply.ErrorText);
    };
    const auto call = [&](const QString &AFunc, const QVariantList &AArgs) {
        TSOARequest r;
        r.Service = housekeeping;
        r.Func = AFunc;
        r.Args = AArgs;
        r.Token = Token;
        return r;
    };
    for (const TWrittenTable &t : tables) {
        const QList<int> owners = Server.TableModules(t.Table);
        QList<int> others;
        for (int m : std::as_const(modules))
            if (!owners.contains(m))
                others << m;
        grant(others, 0x8000 | 7);
        refusedNoRow(t, QStringLiteral("insert"), Save(save, t.Table, t.Key, 2100000000, usInserted));
        refusedNoRow(t, QStringLiteral("change"), Save(save, t.Table, t.Key, t.Stored, usModified, t.Column));
        refusedNoRow(t, QStringLiteral("delete"), Save(save, t.Table, t.Key, t.Stored, usDeleted));
        for (const QString &tag : t.Tags) {
            refusedNoRow(t, tag + QStringLiteral(" update"),
                         call(QStringLiteral("UpdateRecord"), {tag, t.Key + QStringLiteral("=1"),
                                                               t.Key + QLatin1Char('=') + t.Stored.toString()}));
            refusedNoRow(t, tag + QStringLiteral(" delete"), call(QStringLiteral("DeleteRecord"), {tag, t.Stored}));
            refusedNoRow(t, tag + QStringLiteral(" archive"), call(QStringLiteral("ArchiveRecord"), {tag, t.Stored}));
        }
        // The owner's right, every bit but the write's own (a new part of a
        // record asks the record's edit bit, and so does removing one; a
        // change the add right makes as well goes without both).
        const struct
        {
            const char *What;
            int Without;
            TUpdateStatus Kind;
        } bits[] = {{"insert", KalmoraTableAddedByEdit(t.Table) ? 3 : KalmoraTableInsertBit(t.Table), usInserted},
                     {"change", KalmoraTableEditedByAdd(t.Table) ? 3 : 2, usModified},
                     {"delete", KalmoraTableDeleteBit(t.Table), usDeleted}};
        for (const auto &b : bits) {
            // A function right among the owners (the role editor shows its
            // access box alone) writes under that box: without it, every other bit.
            const bool functions = std::all_of(owners.begin(), owners.end(), FunctionRight);
            DropRights();
            for (int m : owners)
                Server.SetPrivilege(Nobody, Office, m,
                                    functions          ? 7
                                    : FunctionRight(m) ? 7 & ~b.Without
                                                       : (0x8000 | 7) & ~b.Without);
            KeepSignedIn();
            refusedNoRow(t, QStringLiteral("%1 without its bit").arg(QLatin1String(b.What)),
                         Save(save, t.Table, t.Key, b.Kind == usInserted ? QVariant(2100000000) : t.Stored, b.Kind,
                              t.Column));
        }
    }
    DropRights();
    EXPECT_TRUE(passed.isEmpty()) << passed.size() << " writes got through:\n" << passed.join(u'\n').toStdString();
    EXPECT_EQ(DatabaseHash(Server), before);
    // Exactly the owner's bit: the rights let a new row in (what the table's
    // own rules then say is theirs).
    // A page of the client record kept in a table of its own asks its page's
    // edit right beside the owner's.
    const QHash<QString, int> pages{{QStringLiteral("INCIDENT_BILLINGRULE"), 10033},
                                    {QStringLiteral("INCIDENT_POLICYCLAIM"), 10031}};
    for (const TWrittenTable &t : tables) {
        grant({Server.TableModules(t.Table).first()}, 0x8000 | KalmoraTableInsertBit(t.Table));
        if (const int page = pages.value(t.Table.toUpper()); page > 0) {
            Server.SetPrivilege(Nobody, Office, page, 0x8000 | 2);
            KeepSignedIn();
        }
        const TSOAReply reply = Send(Save(save, t.Table, t.Key, 2100000000, usInserted));
        if (RightsRefusal(reply))
            refused << t.Table + QStringLiteral(": ") + reply.ErrorText;
    }
    DropRights();
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'\n').toStdString();
}

// Who may write users, roles, privileges and the actions the role screen
// lists: each security table's owners are exactly the ones named here (the
// user screen 11191, the role screen 11201), written down in the test and
// not taken from the map the server checks, so that a slip in that map (the
// user table owned by the role editor's right as well) turns this red. The
// sign-in's own tables no write of a screen reaches. And a user who holds
// every right of the role screen changes no user.
TEST_F(RightsMatrix, TheSecurityTablesAreOwnedByTheirOwnScreensAlone)
{
    const struct
    {
        const char *Table;
        QList<int> Owners;
    } security[] = {
        {"KALMORA_USERS", {11191}},
        {"KALMORA_ROLES", {11201}},
        {"KALMORA_PRIVILEGES", {11191, 11201}},
        {"SECURITY_ACTIONS", {11201}},
        {"KALMORA_PASSWORDS", {}},
        {"KALMORA_SESSIONS", {}},
        {"KALMORA_REPLIES", {}},
    };
    for (const auto &t : security) {
        QList<int> owners = Server.TableModules(QLatin1String(t.Table));
        std::sort(owners.begin(), owners.end());
        EXPECT_EQ(owners, t.Owners) << t.Table;
    }
    const int admin = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")).toInt();
    ASSERT_GT(admin, 0);
    DropRights();
    Server.SetPrivilege(Nobody, Office, 11201, 0x8000 | 7);
    KeepSignedIn();
    const QByteArray before = DatabaseHash(Server);
    for (const TUpdateStatus kind : {usModified, usDeleted}) {
        const TSOAReply reply = Send(Save(QStringLiteral("SERVICE_SECURITY.USER_DETAIL"), QStringLiteral("KALMORA_USERS"),
                                          QStringLiteral("ID"), admin, kind, QStringLiteral("FULL_NAME")));
        EXPECT_TRUE(RightsRefusal(reply)) << reply.ErrorText.toStdString();
    }
    EXPECT_TRUE(RightsRefusal(Send(Save(QStringLiteral("SERVICE_SECURITY.USER_DETAIL"), QStringLiteral("KALMORA_USERS"),
                                        QStringLiteral("ID"), 2100000000, usInserted))));
    EXPECT_EQ(DatabaseHash(Server), before);
    DropRights();
}

namespace RightsMatrixTestLocal {

// Every row of every table, each as its values, by table.
QHash<QString, QSet<QString>> Rows(TKalmoraServer &AServer)
{
    QHash<QString, QSet<QString>> rows;
    AServer.Run([&](QSqlDatabase &db) {
        QStringList tables;
        QSqlQuery names(db);
        names.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (names.next())
            tables << names.value(0).toString();
        for (const QString &table : std::as_const(tables)) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
                rows[table].insert(values.join(QChar(0x1F)));
            }
        }
    });
    return rows;
}

} // namespace RightsMatrixTestLocal

// A write any signed-in user may make says why, and touches only rows of the
// caller's own: every row it adds, changes or removes names him (his user
// ID, session or name), or is the counter a new row ID is drawn from.
TEST_F(RightsMatrix, ASessionOnlyWriteTouchesOnlyTheCallersOwnRows)
{
    int checked = 0;
    QStringList foreign;
    for (const QString &key : Server.FunctionKeys()) {
        const TKalmoraAccess access = Access(key);
        if (access.Kind != TKalmoraFunctionKind::Write || !access.SessionOnly())
            continue;
        ASSERT_TRUE(access.Reason && *access.Reason) << key.toStdString();
        // Signing out ends the session the test works with: its own row only, checked like the others.
        for (const TSOARequest &request : Calls(key)) {
            KeepSignedIn();
            TKalmoraServerSession session;
            ASSERT_TRUE(Server.FindSession(Token, session));
            const QStringList own{QString::number(Nobody), QString::number(session.ID), QStringLiteral("nobody"), Token};
            const QHash<QString, QSet<QString>> before = Rows(Server);
            Send(request);
            const QHash<QString, QSet<QString>> after = Rows(Server);
            ++checked;
            for (const QString &table : after.keys() + before.keys()) {
                if (table == QLatin1String("SEQUENCES") || table == QLatin1String("LOOKUP_COUNTERS"))
                    continue;
                const QSet<QString> was = before.value(table), now = after.value(table);
                for (const QSet<QString> &changed : {now - was, was - now})
                    for (const QString &row : changed) {
                        const QStringList values = row.split(QChar(0x1F));
                        if (std::none_of(own.begin(), own.end(), [&](const QString &o) { return values.contains(o); }))
                            foreign << key + QStringLiteral(": ") + table + QStringLiteral(" ") + row.left(120);
                    }
            }
        }
    }
    EXPECT_GT(checked, 10);
    EXPECT_TRUE(foreign.isEmpty()) << foreign.join(u'\n').toStdString();
}

// A function registered as a read changes no row, called by a user holding
// exactly its rights (a session's own reads with none): what a list shows is
// stored by the save or at the point its record is made, never on reading.
// The reads below still make their rows when first read; each is to become
// a plain read (a listed row stored by its first save, or a row made with
// its record), and leaves this list then.
TEST_F(RightsMatrix, EveryReadChangesNoRowForAUserWithItsRight)
{
    const QStringList stillWriting{"SERVICE_DOCUMENTATION.INCIDENT_GOAL_HEADER",
                                   "SERVICE_DOCUMENTATION.INCIDENT_TEST_HEADER",
                                   "SERVICE_LOOKUP.INVOICE_FORMAT",
                                   "SERVICE_LOOKUP.PHYSIOTEC",
                                   "SERVICE_OPERATION.BILLING_RULES",
                                   "SERVICE_OPERATION.BILLING_RULES_TIMESHEET",
                                   "SERVICE_SCHEDULE.TIME_SHEET"};
    // The rights the test grants, and a sign-in again after a call that ended
    // the session, are the test's own writes.
    const QStringList own{QStringLiteral("KALMORA_PRIVILEGES"), QStringLiteral("KALMORA_SESSIONS"),
                          QStringLiteral("KALMORA_USERS")};
    QStringList writing;
    int checked = 0;
    QByteArray stored = DatabaseHash(Server, own);
    for (const QString &key : Server.FunctionKeys()) {
        if (SkippedFunctions().contains(key))
            continue;
        const TKalmoraAccess access = Access(key);
        if (access.Kind != TKalmoraFunctionKind::Read || stillWriting.contains(key, Qt::CaseInsensitive))
            continue;
        for (const TSOARequest &request : Calls(key)) {
            try {
                if (!GrantExactly(access, request))
                    DropRights();
            } catch (const Exception &) {
                continue; // the call names nothing the entry knows: an argument check
            }
            KeepSignedIn();
            const qlonglong changes = Changes(Server);
            Send(request);
            ++checked;
            // A temporary table a read builds its rows in counts as a change, but is no row.
            if (Changes(Server) == changes)
                continue;
            if (const QByteArray now = DatabaseHash(Server, own); now != stored) {
                writing << key + (request.Kind == TSOARequest::rkQuery ? QStringLiteral(" (query)") : QString());
                stored = now;
                break;
            }
        }
    }
    DropRights();
    EXPECT_GT(checked, 500);
    EXPECT_TRUE(writing.isEmpty()) << writing.size() << " reads wrote:\n" << writing.join(u'\n').toStdString();
}

namespace RightsMatrixTestLocal {

// The key a save names a table's rows by: ID, else the key the catalogue
// declares for the table, else SQLite's own.
QStringList TableKeyOf(QSqlDatabase &db, const QString &ATable)
{
    const QStringList columns = TKalmoraServer::TableColumns(db, ATable);
    if (columns.contains(QLatin1String("ID")))
        return {QStringLiteral("ID")};
    if (const TCatalogueTable *t = ServerCataloguePlan().FindTable(ATable); t && !t->Keys.isEmpty())
        return t->Keys;
    QStringList key;
    QSqlQuery info(db);
    info.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE pk > 0 ORDER BY pk").arg(ATable));
    while (info.next())
        key << info.value(0).toString().toUpper();
    return key;
}

} // namespace RightsMatrixTestLocal

// Every table a user holding every right may write, saved the way the
// client saves, but keyed by each of its columns that is not its key (a
// column holding Null, or a value other rows share, among them): a change
// and a delete of a stored row each, and a save naming the table twice. Each
// is refused before anything is written, and the database is as it was.
TEST_F(RightsMatrix, EverySaveKeyedByAnythingButTheKeyIsRefused)
{
    const QString save = QStringLiteral("SERVICE_OPERATION.CreateInvoiceBatch");
    struct TKeyedTable
    {
        QString Table;
        QStringList Key, Columns;
    };
    QList<TKeyedTable> tables;
    QList<int> modules;
    Server.Run([&](QSqlDatabase &db) {
        QSqlQuery names(db);
        names.exec(QStringLiteral("SELECT UPPER(name) FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (names.next()) {
            TKeyedTable t{names.value(0).toString(), {}, {}};
            t.Key = TableKeyOf(db, t.Table);
            for (const QString &c : TKalmoraServer::TableColumns(db, t.Table))
                if (!t.Key.contains(c))
                    t.Columns << c;
            tables << t;
        }
    });
    for (const TKeyedTable &t : std::as_const(tables))
        for (int m : Server.TableModules(t.Table))
            if (!modules.contains(m))
                modules << m;
    const QVariant offices = Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS"));
    for (int m : std::as_const(modules))
        for (const QString &office : VarToStr(offices).split(QLatin1Char(',')))
            Server.SetPrivilege(Nobody, office.toInt(), m, 0x8000 | 7);
    KeepSignedIn();
    const QStringList own{QStringLiteral("KALMORA_PRIVILEGES"), QStringLiteral("KALMORA_SESSIONS")};
    const QByteArray before = DatabaseHash(Server, own);
    QStringList passed;
    int byKey = 0;
    const auto refused = [&](const QString &AWhat, const TSOAChangeSet &ASet) {
        const qlonglong changes = Changes(Server);
        const TSOAReply reply = Send(SaveRequest(Token, save.section(QLatin1Char('.'), 0, 0), save.section(QLatin1Char('.'), 1), ASet));
        byKey += reply.ErrorText.contains(QLatin1String("are saved by their key"));
        if (reply.Ok || Changes(Server) != changes)
            passed << AWhat + QStringLiteral(": ") + (reply.Ok ? QStringLiteral("saved") : reply.ErrorText);
    };
    for (const TKeyedTable &t : std::as_const(tables)) {
        if (t.Columns.isEmpty())
            continue;
        // A stored row (none: Null values), as the editor read it.
        QVariantList stored;
        Server.Run([&](QSqlDatabase &db) {
            QSqlQuery row(db);
            row.exec(QStringLiteral("SELECT * FROM \"%1\" LIMIT 1").arg(t.Table));
            const bool found = row.next();
            for (const QString &c : t.Columns)
                stored << (found ? row.value(row.record().indexOf(c)) : QVariant());
        });
        for (qsizetype i = 0; i < t.Columns.size(); ++i) {
            // Keyed by the column; another column changed (the column itself when it is the only one).
            const qsizetype other = t.Columns.size() > 1 ? (i + 1) % t.Columns.size() : i;
            for (const TUpdateStatus kind : {usModified, usDeleted}) {
                TSOAChangeSet set;
                set.TableName = t.Table;
                set.KeyFields = t.Columns[i];
                set.Fields.append({t.Columns[i], ftString, 0, t.Table + QLatin1Char('.') + t.Columns[i], true, false});
                TSOAChange c;
                c.Kind = kind;
                c.OriginalValues << stored[i];
                c.Values << stored[i];
                if (other != i) {
                    set.Fields.append({t.Columns[other], ftString, 0, t.Table + QLatin1Char('.') + t.Columns[other], false, false});
                    c.OriginalValues << stored[other];
                    c.Values << QStringLiteral("b");
                } else {
                    c.Values[0] = QStringLiteral("b");
                }
                set.Changes.push_back(c);
                refused(t.Table + QStringLiteral(" keyed by ") + t.Columns[i], set);
            }
        }
        // Named twice, by its key (a save of two tables names one key of each).
        if (t.Key.size() != 1)
            continue;
        TSOAChangeSet twice;
        twice.TableName = t.Table + QLatin1Char(';') + t.Table;
        twice.KeyFields = t.Key.first() + QLatin1Char(';') + t.Key.first();
        twice.Fields.append({t.Key.first(), ftInteger, 0, t.Table + QLatin1Char('.') + t.Key.first(), true, false});
        TSOAChange c;
        c.Kind = usInserted;
        c.OriginalValues << QVariant();
        c.Values << 2100000000;
        twice.Changes.push_back(c);
        refused(t.Table + QStringLiteral(" named twice"), twice);
    }
    DropRights();
    EXPECT_TRUE(passed.isEmpty()) << passed.size() << " saves got through:\n" << passed.join(u'\n').toStdString();
    EXPECT_GT(byKey, 1000);
    EXPECT_EQ(DatabaseHash(Server, own), before);
}
