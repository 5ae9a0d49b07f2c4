// Every report function of the registry run by a user who reports on
// himself ("View Self Reports"): whatever provider each of its provider
// options sends (-1 from an empty, disabled list; "ProviderID" or another
// name), each answers what it answers for his own
// provider, and a user without a provider sees what no provider's filter
// lets through.
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"
#include "DemoServerTest.h"

#include "Core/KalmoraServerArea.h"
#include "SOAPool.h"

#include <QDateTime>

#include <iostream>
#include <limits>

namespace OwnProviderReportsServerTestLocal {

// The arguments with the named provider parameter AOption set to AProvider.
TServerFunctionArguments WithProvider(TServerFunctionArguments AArgs, const QString &AOption, int AProvider)
{
    bool named = false;
    for (TSOAParam &p : AArgs.Params)
        if (p.Name.compare(AOption, Qt::CaseInsensitive) == 0) {
            p.Value = AProvider;
            named = true;
        }
    if (!named)
        AArgs.Params << TSOAParam{AOption, ftInteger, AProvider};
    return AArgs;
}

// The provider options a report declares: every parameter that names one
// provider by its ID, whatever the rest of its name.
QStringList ProviderOptions(const QStringList &ADeclared)
{
    QStringList options;
    for (const QString &name : ADeclared)
        if (name.endsWith(QLatin1String("PROVIDERID")))
            options << name;
    return options;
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
    QStringList leaks, otherNames;
    int reports = 0;
    for (const QString &key : server.FunctionKeys()) {
        if (!key.startsWith(QLatin1String("SERVICE_REPORT.")) || SkippedFunctions().contains(key))
            continue;
        const TServerFunctionArguments args = FunctionArguments(key, values);
        everyone();
        SendFunction(pool, key, token, args, TSOARequest::rkQuery); // declares its parameters
        const QStringList options =
            ProviderOptions(server.DeclaredParameters(QStringLiteral("SERVICE_REPORT"), key.mid(15)));
        if (options.isEmpty())
            continue;
        ++reports;
        for (const QString &option : options) {
            if (option != QLatin1String("PROVIDERID"))
                otherNames << key + u' ' + option;
            for (const int provider : {own, Nobody}) {
                everyone();
                const TSOAReply expected =
                    SendFunction(pool, key, token, WithProvider(args, option, provider), TSOARequest::rkQuery);
                self(provider == Nobody ? QVariant() : QVariant(provider));
                const TSOAReply sent = SendFunction(pool, key, token, WithProvider(args, option, -1), TSOARequest::rkQuery);
                if (sent.ResultStream != expected.ResultStream || sent.ErrorText != expected.ErrorText)
                    leaks << key + u' ' + option +
                                 (provider == Nobody ? QStringLiteral(" (no provider): ") : QStringLiteral(": ")) +
                                 sent.ErrorText;
            }
        }
    }
    everyone();
    EXPECT_GT(reports, 10);
    // The registry holds provider options of other names too.
    EXPECT_FALSE(otherNames.isEmpty());
    std::cout << reports << " reports with a provider option, of other names: "
              << otherNames.join(QStringLiteral(", ")).toStdString() << "\n";
    EXPECT_TRUE(leaks.isEmpty()) << leaks.join(QStringLiteral("\n")).toStdString();
}

// The test results are chosen by the incident's managing provider: a user
// who reports on himself sees the results of his own incidents only, from a
// screen that sends all managing providers.
class OwnProviderTestResults : public TDemoServerTest
{
};

TEST_F(OwnProviderTestResults, AUserWhoReportsOnHimselfSeesTheResultsOfTheIncidentsHeManages)
{
    const int own = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PROVIDER")).toInt();
    const int other = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM PROVIDER")).toInt();
    ASSERT_NE(own, other);
    // Two of the demo's evaluations with results: one incident is his, one another provider's.
    const int mine = Server.Scalar(QStringLiteral("SELECT INCIDENT_ID FROM DOCUMENT WHERE ID = 801")).toInt();
    ASSERT_GT(mine, 0);
    const int theirs = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT WHERE ID <> ?"), {mine}).toInt();
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET INCIDENT_ID = ? WHERE ID = 802"), {theirs});
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET PRIMARY_PROVIDERID = ? WHERE ID = ?"), {own, mine});
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET PRIMARY_PROVIDERID = ? WHERE ID = ?"), {other, theirs});
    const auto incidents = [&](int AProvider) {
        QStringList rows = Rows("TestResultAnalysis",
                                {{"StartDate", QDate::currentDate().addYears(-5)},
                                 {"EndDate", QDate::currentDate().addYears(1)},
                                 {"ManagingProviderID", AProvider}},
                                {"INCIDENT_ID"});
        rows.removeDuplicates();
        rows.sort();
        return rows;
    };
    const QStringList all = incidents(-1);
    ASSERT_TRUE(all.contains(QString::number(mine)) && all.contains(QString::number(theirs))) << all.join(u' ').toStdString();
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = ? WHERE NAME = 'admin'"), {own});
    EXPECT_EQ(incidents(-1), QStringList{QString::number(mine)});
    EXPECT_EQ(incidents(other), QStringList{}) << "another provider's incidents";
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = NULL WHERE NAME = 'admin'"));
    EXPECT_EQ(incidents(-1), QStringList{}) << "no provider of his own";
}
