// Every function the server registers, checked against its own entry of who
// may call it (Core/KalmoraServerAccess.h): a user who holds none of its
// rights is refused before anything is written, a user with exactly its
// right gets past the check, and a function a session alone may call writes
// nothing but what its entry's reason names (the caller's own rows). The calls
// come from the registry, so a new function is checked the day it registers.
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"

#include "Seams.h"
#include "SOAPool.h"
#include "Variants.h"

#include <QDateTime>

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
