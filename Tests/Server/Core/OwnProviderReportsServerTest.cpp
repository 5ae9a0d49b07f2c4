// Every report function of the registry run by a user who reports on
// himself ("View Self Reports"): whatever provider each of its provider
// options sends (-1 from an empty, disabled list; "ProviderID" or another
// name), each answers what it answers for his own
// provider, and a user without a provider sees what no provider's filter
// lets through. He holds the reports' rights and no other; each report runs
// with the arguments under which the demo shows it the most rows, and he is
// the provider with the most rows of his own, so that rows are compared,
// not empty answers.
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"
#include "DemoServerTest.h"

#include "Core/KalmoraServerArea.h"
#include "SOADataStream.h"
#include "SOAPool.h"

#include <QDateTime>

#include <algorithm>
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

// Every parameter the report declares opened to every record and a wide
// span of days (no day of the demo falls outside it, whatever today is):
// every filter open, flags on but those that ask for what is left out
// (deleted, voided, reversals only), whoever entered the rows ("UserID");
// the caller and his provider as the demo's values give them.
QList<TSOAParam> OpenParams(const QStringList &ADeclared, const TServerFunctionValues &AValues)
{
    const QHash<QString, QVariant> fixed{{"PAYORRANGE", 3}, {"PAYMENTMETHODSTYLEID", 3}, {"PAYMENTDESC", "%"},
                                         {"DATEFIELDS", 0}, {"OPTIONS", 0},             {"LOCATIONTYPE", "B"},
                                         {"SHOWUSERANDSTAMP", "N"}};
    const auto has = [](const QString &AName, std::initializer_list<const char *> AParts) {
        return std::any_of(AParts.begin(), AParts.end(), [&](const char *APart) { return AName.contains(QLatin1String(APart)); });
    };
    QList<TSOAParam> params;
    for (const QString &n : ADeclared) {
        QVariant value;
        if (fixed.contains(n))
            value = fixed.value(n);
        else if (n.endsWith(QLatin1String("PROVIDERID")) || n == QLatin1String("SECURITYUSERID") || n == QLatin1String("ACTIONID"))
            value = AValues.value(n, -1);
        else if (n.endsWith(QLatin1String("TYPE")))
            value = 1;
        else if (n.endsWith(QLatin1String("ID")))
            value = -1;
        else if (n.endsWith(QLatin1String("CODE")))
            value = QString();
        else if (n.startsWith(QLatin1String("SCHEDULE")))
            value = QVariant();
        else if (has(n, {"DELETED", "VOID", "REVERSAL", "ONLY", "HISTORY", "DONOTINVOICE"}) || n.startsWith(QLatin1String("NO")))
            value = QStringLiteral("N");
        else if (n.contains(QLatin1String("DAYS")))
            value = n.endsWith(QLatin1String("TO")) ? 9999 : 0;
        else if (n.contains(QLatin1String("DATE")) || n.endsWith(QLatin1String("FROM")) || n.endsWith(QLatin1String("TO")))
            value = n.startsWith(QLatin1String("START")) || n.startsWith(QLatin1String("SHIFTSTART")) || n.endsWith(QLatin1String("FROM"))
                            || n.startsWith(QLatin1String("SINCE"))
                        ? QDate(2000, 1, 1)
                        : QDate(2099, 12, 31);
        else if (has(n, {"INCLUDE", "SHOW", "USE"}) || n.startsWith(QLatin1String("IS")))
            value = QStringLiteral("Y");
        else
            value = AValues.value(n, 1);
        TSOAParam p;
        p.Name = n;
        p.Value = value;
        params << p;
    }
    return params;
}

} // namespace OwnProviderReportsServerTestLocal

TEST(OwnProviderReportsServerTest, EveryReportOfAUserWhoReportsOnHimselfShowsHisOwnProviderOnly)
{
    using namespace OwnProviderReportsServerTestLocal;
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    // The reporter holds the rights of every report at every office and no
    // other: the administrator only sets him up.
    const QString name = QStringLiteral("selfreporter"), password = QStringLiteral("Self#2026!");
    const int reporter = server.AddUser(name, password, name, 1);
    const QStringList offices =
        server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS")).toString().split(u',', Qt::SkipEmptyParts);
    QSet<int> granted;
    for (const QString &key : server.FunctionKeys())
        if (key.startsWith(QLatin1String("SERVICE_REPORT.")))
            for (const int action : server.FunctionAccess(QStringLiteral("SERVICE_REPORT"), key.mid(15)).Actions())
                if (!granted.contains(action)) {
                    granted.insert(action);
                    for (const QString &office : offices)
                        server.SetPrivilege(reporter, office.toInt(), action, 0x8000 | 7);
                }
    TSOAConnectionPool pool;
    ActivateLocalPool(pool, server.Port());
    const QString token = SendFunction(pool, QStringLiteral("SERVICE_SECURITY.Login"), QString(),
                                       {{name, password, QStringLiteral("127.0.0.1"), 1, QDateTime::currentDateTime(), 2}, {}},
                                       TSOARequest::rkCall)
                              .NewToken;
    ASSERT_FALSE(token.isEmpty());
    TServerFunctionValues values = DemoFunctionValues(server);
    // Reports name the caller, who is the reporter.
    for (const char *caller : {"USERID", "SECURITYUSERID"})
        values.insert(QLatin1String(caller), reporter);
    // He reports on himself, as the provider named (none: Null).
    const auto self = [&](const QVariant &AProvider) {
        server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = ? WHERE ID = ?"),
                    {AProvider, reporter});
    };
    const auto everyone = [&] {
        server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'N', PROVIDER_ID = NULL WHERE ID = ?"),
                    {reporter});
    };
    // The rows of an answer; -1 for an answer that is no rows.
    const auto rows = [](const TSOAReply &AReply) {
        if (!AReply.ErrorText.isEmpty() || AReply.ResultStream.isEmpty())
            return -1;
        try {
            TSOADataStreamReader reader(AReply.ResultStream);
            std::vector<QVariant> row(size_t(reader.Fields().size()) + 1);
            int count = 0;
            while (reader.NextRow(row.data()))
                ++count;
            return count;
        } catch (const ESOAError &) {
            return -1;
        }
    };
    constexpr int Nobody = std::numeric_limits<int>::max();
    QList<int> providers;
    for (const QString &id : server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM PROVIDER")).toString().split(u',', Qt::SkipEmptyParts))
        providers << id.toInt();
    QStringList leaks, same, otherNames, noOption, noRows, refused;
    int reports = 0, options = 0, compared = 0, withRows = 0;
    for (const QString &key : server.FunctionKeys()) {
        if (!key.startsWith(QLatin1String("SERVICE_REPORT.")) || SkippedFunctions().contains(key))
            continue;
        const QString func = key.mid(15);
        everyone();
        SendFunction(pool, key, token, FunctionArguments(key, values), TSOARequest::rkQuery); // declares its parameters
        // Of the demo's values and the same opened to every record and a
        // wide span of days, for every provider, the arguments under which
        // the report shows the most rows: a report that shows none compares
        // nothing.
        TServerFunctionArguments args;
        int most = -2;
        const std::vector<int> actions = server.FunctionAccess(QStringLiteral("SERVICE_REPORT"), func).Actions();
        for (const bool opened : {false, true}) {
            TServerFunctionArguments a = FunctionArguments(key, values);
            if (opened)
                a.Params = OpenParams(server.DeclaredParameters(QStringLiteral("SERVICE_REPORT"), func), values);
            for (TSOAParam &p : a.Params) {
                if (p.Name.compare(QLatin1String("ActionID"), Qt::CaseInsensitive) == 0 && !actions.empty())
                    p.Value = actions.front();
                if (p.Name.endsWith(QLatin1String("ProviderID"), Qt::CaseInsensitive))
                    p.Value = -1;
            }
            const int shown = rows(SendFunction(pool, key, token, a, TSOARequest::rkQuery));
            if (shown > most) {
                most = shown;
                args = a;
            }
        }
        const QStringList declared = ProviderOptions(server.DeclaredParameters(QStringLiteral("SERVICE_REPORT"), func));
        if (declared.isEmpty()) {
            (most >= 0 ? noOption : refused) << func;
            continue;
        }
        ++reports;
        for (const QString &option : declared) {
            ++options;
            if (option != QLatin1String("PROVIDERID"))
                otherNames << key + u' ' + option;
            // What the report shows of every provider, and of none.
            everyone();
            const TSOAReply all = SendFunction(pool, key, token, WithProvider(args, option, -1), TSOARequest::rkQuery);
            const TSOAReply none = SendFunction(pool, key, token, WithProvider(args, option, Nobody), TSOARequest::rkQuery);
            // He is the provider with the most rows of his own, rows that
            // a provider nobody is does not see.
            int own = providers.value(0), ownRows = -2;
            for (const int provider : providers) {
                const TSOAReply his = SendFunction(pool, key, token, WithProvider(args, option, provider), TSOARequest::rkQuery);
                if (const int shown = rows(his); his.ResultStream != none.ResultStream && shown > ownRows) {
                    own = provider;
                    ownRows = shown;
                }
            }
            if (rows(all) <= 0)
                noRows << func + u' ' + option;
            else if (all.ResultStream == none.ResultStream && ownRows < 0)
                same << func + u' ' + option;
            else
                ++withRows;
            for (const int provider : {own, Nobody}) {
                everyone();
                const TSOAReply expected =
                    SendFunction(pool, key, token, WithProvider(args, option, provider), TSOARequest::rkQuery);
                self(provider == Nobody ? QVariant() : QVariant(provider));
                const TSOAReply sent = SendFunction(pool, key, token, WithProvider(args, option, -1), TSOARequest::rkQuery);
                ++compared;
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
    std::cout << "[ own provider ] " << reports << " reports, " << options << " provider options (" << withRows
              << " with demo rows of some providers), " << compared
              << " runs compared as a user who reports on himself (with his provider and without one)\n"
              << "  provider options of other names: " << otherNames.join(QStringLiteral(", ")).toStdString() << "\n"
              << "  left out, " << noOption.size() << " reports that take no provider (no provider to decide): "
              << noOption.join(QStringLiteral(", ")).toStdString() << "\n"
              << "  " << refused.size() << " refused with the demo's values and opened ones alike (nothing to compare): "
              << refused.join(QStringLiteral(", ")).toStdString() << "\n"
              << "  " << noRows.size() << " options whose report shows no demo rows for every provider (compared, "
              << "nothing to leak): " << noRows.join(QStringLiteral(", ")).toStdString() << "\n"
              << "  " << same.size() << " options whose report answers alike for every provider and none under these "
              << "values (a count or a calendar of one provider: nothing to leak): " << same.join(QStringLiteral(", ")).toStdString()
              << "\n";
    EXPECT_TRUE(leaks.isEmpty()) << leaks.join(QStringLiteral("\n")).toStdString();
    // Most options compare rows of the demo: the comparison above is no
    // comparison of empty answers.
    EXPECT_GE(withRows, 50);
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
