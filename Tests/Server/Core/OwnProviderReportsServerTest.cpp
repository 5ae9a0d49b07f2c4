// Every report function of the registry run by a user who reports on
// himself ("View Self Reports"): whatever provider his screen sends (-1 from
// an empty, disabled list), each answers what it answers for his own
// provider, and a user without a provider sees what no provider's filter
// lets through.
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"

#include "Core/KalmoraServerArea.h"
#include "SOAPool.h"

#include <QDateTime>

#include <limits>

namespace OwnProviderReportsServerTestLocal {

// The arguments with the named provider parameter set to AProvider.
TServerFunctionArguments WithProvider(TServerFunctionArguments AArgs, int AProvider)
{
    bool named = false;
    for (TSOAParam &p : AArgs.Params)
        if (p.Name.compare(QLatin1String("ProviderID"), Qt::CaseInsensitive) == 0) {
            p.Value = AProvider;
            named = true;
        }
    if (!named)
        AArgs.Params << TSOAParam{QStringLiteral("ProviderID"), ftInteger, AProvider};
    return AArgs;
}

} // namespace OwnProviderReportsServerTestLocal

TEST(OwnProviderReportsServerTest, EveryReportOfAUserWhoReportsOnHimselfShowsHisOwnProviderOnly)
{
    using namespace OwnProviderReportsServerTestLocal;
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    TSOAConnectionPool pool;
    ActivateLocalPool(pool, server.Port());
    const QString token = SendFunction(pool, QStringLiteral("SERVICE_SECURITY.Login"), QString(),
                                       {{QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("127.0.0.1"), 1,
                                         QDateTime::currentDateTime(), 2},
                                        {}},
                                       TSOARequest::rkCall)
                              .NewToken;
    ASSERT_FALSE(token.isEmpty());
    const TServerFunctionValues values = DemoFunctionValues(server);
    const int own = VarToInt(values.value(QStringLiteral("PROVIDERID")));
    ASSERT_GT(own, 0);
    // He reports on himself, as the provider named (none: Null).
    const auto self = [&](const QVariant &AProvider) {
        server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = ? WHERE NAME = 'admin'"),
                    {AProvider});
    };
    const auto everyone = [&] {
        server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'N', PROVIDER_ID = NULL WHERE NAME = 'admin'"));
    };
    constexpr int Nobody = std::numeric_limits<int>::max();
    QStringList leaks;
    int reports = 0;
    for (const QString &key : server.FunctionKeys()) {
        if (!key.startsWith(QLatin1String("SERVICE_REPORT.")) || SkippedFunctions().contains(key))
            continue;
        const TServerFunctionArguments args = FunctionArguments(key, values);
        everyone();
        SendFunction(pool, key, token, args, TSOARequest::rkQuery); // declares its parameters
        if (!server.DeclaredParameters(QStringLiteral("SERVICE_REPORT"), key.mid(15)).contains(QStringLiteral("PROVIDERID")))
            continue;
        ++reports;
        for (const int provider : {own, Nobody}) {
            everyone();
            const TSOAReply expected = SendFunction(pool, key, token, WithProvider(args, provider), TSOARequest::rkQuery);
            self(provider == Nobody ? QVariant() : QVariant(provider));
            const TSOAReply sent = SendFunction(pool, key, token, WithProvider(args, -1), TSOARequest::rkQuery);
            if (sent.ResultStream != expected.ResultStream || sent.ErrorText != expected.ErrorText)
                leaks << key + (provider == Nobody ? QStringLiteral(" (no provider): ") : QStringLiteral(": ")) +
                             sent.ErrorText;
        }
    }
    everyone();
    EXPECT_GT(reports, 10);
    EXPECT_TRUE(leaks.isEmpty()) << leaks.join(QStringLiteral("\n")).toStdString();
}
