// Every function the server registers, called once by the demo administrator
// against the demo database with the arguments of ServerFunctionArguments.h:
// none may fail with an SQL error (a missing column, a misspelt table).
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"

#include "SOAPool.h"

#include <QDateTime>

namespace EveryFunctionServerTestLocal {

TSOAReply Send(TSOAConnectionPool &APool, const QString &AKey, const QString &AToken,
               const TServerFunctionArguments &AArgs, TSOARequest::TKind AKind)
{
    const qsizetype dot = AKey.indexOf(QLatin1Char('.'));
    TSOARequest r;
    r.Kind = AKind;
    r.Service = AKey.left(dot);
    r.Func = AKey.mid(dot + 1);
    r.Token = AToken;
    if (AKind == TSOARequest::rkQuery) {
        r.Statement = QLatin1Char('@') + r.Func;
        r.Params = AArgs.Params;
    } else {
        r.Args = AArgs.Args;
    }
    return APool.Call(r);
}

} // namespace EveryFunctionServerTestLocal

TEST(EveryFunctionServerTest, EveryRegisteredFunctionRunsWithoutAnSQLError)
{
    using namespace EveryFunctionServerTestLocal;
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    TSOAConnectionPool pool;
    ActivateLocalPool(pool, server.Port());
    auto signIn = [&] {
        return Send(pool, QStringLiteral("SERVICE_SECURITY.Login"), QString(),
                    {{QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("127.0.0.1"), 1,
                      QDateTime::currentDateTime(), 2},
                     {}},
                    TSOARequest::rkCall)
            .NewToken;
    };
    QString token = signIn();
    ASSERT_FALSE(token.isEmpty());

    const TServerFunctionValues values = DemoFunctionValues(server);
    QStringList failed;
    const QStringList keys = server.FunctionKeys();
    ASSERT_GT(keys.size(), 100);
    for (const QString &key : keys) {
        if (SkippedFunctions().contains(key))
            continue;
        TServerFunctionArguments args = FunctionArguments(key, values);
        const QList<QVariantList> rows = args.ArgRows.isEmpty() ? QList<QVariantList>{args.Args} : args.ArgRows;
        for (TSOARequest::TKind kind : {TSOARequest::rkCall, TSOARequest::rkQuery})
            for (const QVariantList &row : rows) {
                args.Args = row;
                const TSOAReply reply = Send(pool, key, token, args, kind);
                if (reply.ErrorText.contains(QLatin1String("SQL error")))
                    failed << key + (kind == TSOARequest::rkQuery ? QStringLiteral(" (query): ") : QStringLiteral(": ")) +
                                  row.value(0).toString() + u' ' + reply.ErrorText;
                if (reply.ErrorCode == ESOAError::SessionGoneCode)
                    token = signIn();
            }
    }
    EXPECT_TRUE(failed.isEmpty()) << failed.size() << " failures:\n" << failed.join(QStringLiteral("\n")).toStdString();
}
