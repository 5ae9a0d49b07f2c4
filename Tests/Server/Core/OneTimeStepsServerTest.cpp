// Every one-time step of the server (a reversal, a void, a sign, a lock, a
// commit, a posting, a finalization, a discharge, an import), found in the
// registry by the verb its name starts with, is called twice with the same
// arguments: once taken, the same step on the same rows is refused with a
// message and changes no row. A step the demo's arguments do not fit (the
// first call refused or changing nothing) is named in what the walk prints.
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"

#include "Core/KalmoraServerAccess.h"
#include "SOAPool.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace OneTimeStepsServerTestLocal {

// The verbs of the steps a record or an amount goes through once (the
// registry keys its functions in capitals).
const QStringList &OneTimeVerbs()
{
    static const QStringList verbs = {QStringLiteral("REVERSE"),  QStringLiteral("VOID"),      QStringLiteral("SIGN"),
                                      QStringLiteral("LOCK"),     QStringLiteral("COMMIT"),    QStringLiteral("POST"),
                                      QStringLiteral("FINALIZE"), QStringLiteral("DISCHARGE"), QStringLiteral("IMPORT")};
    return verbs;
}

bool IsOneTimeStep(const TKalmoraServer &AServer, const QString &AKey)
{
    const QString service = AKey.section(QLatin1Char('.'), 0, 0), name = AKey.section(QLatin1Char('.'), 1);
    if (AServer.FunctionAccess(service, name).Kind != TKalmoraFunctionKind::Write)
        return false;
    return std::any_of(OneTimeVerbs().begin(), OneTimeVerbs().end(), [&](const QString &AVerb) {
        return name.startsWith(AVerb);
    });
}

int Scalar(TKalmoraServer &AServer, const char *ASql)
{
    return AServer.Scalar(QLatin1String(ASql)).toInt();
}

// A payment entry that counts, neither a reversal nor reversed.
constexpr const char *LiveEntry =
    "FROM PAYMENT_HEADER H WHERE COALESCE(H.VOIDED, 'N') <> 'Y' AND H.REVERSAL_OF IS NULL AND COALESCE(H.COMMITTED, "
    "'Y') <> 'N' AND NOT EXISTS (SELECT 1 FROM PAYMENT_HEADER R WHERE R.REVERSAL_OF = H.ID)";

// Arguments for the steps a row of demo IDs does not fit, picked from the
// rows as they are when the step runs: a payment line or entry not reversed
// nor voided yet, a reversal that counts.
QVariantList FittedArguments(TKalmoraServer &AServer, const QString &AKey, const QVariantList &ADemo)
{
    const QString entry = QString::fromLatin1(LiveEntry);
    const int line = AServer.Scalar(QStringLiteral("SELECT MIN(P.ID) FROM PAYMENT P WHERE COALESCE(P.DELETED, 'N') <> "
                                                   "'Y' AND P.PAYMENTHEADER_ID IN (SELECT H.ID %1)")
                                        .arg(entry))
                         .toInt();
    const int header = AServer.Scalar(QStringLiteral("SELECT MAX(H.ID) %1").arg(entry)).toInt();
    const int cash = Scalar(AServer, "SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'");
    const int reversal = Scalar(AServer, "SELECT MAX(ID) FROM PAYMENT_HEADER WHERE REVERSAL_OF IS NOT NULL AND "
                                         "COALESCE(VOIDED, 'N') <> 'Y'");
    const QString op = QStringLiteral("SERVICE_OPERATION.");
    if (AKey == op + QStringLiteral("REVERSEPAYMENT") || AKey == op + QStringLiteral("REVERSEPAYMENTS"))
        return {QString::number(line), QDate::currentDate(), cash, QStringLiteral("refund"), QString(), QString(), 1};
    if (AKey == op + QStringLiteral("VOIDPAYMENTS"))
        return {QString::number(line), QString(), -1, QString(), QString(), 1};
    if (AKey == op + QStringLiteral("VOIDPAYMENTHEADER") || AKey == op + QStringLiteral("VOIDPAYMENTHEADERS"))
        return {QString::number(header), QString(), -1, QString(), QString(), 1};
    if (AKey == op + QStringLiteral("VOIDREVERSEPAYMENT") || AKey == op + QStringLiteral("VOIDREVERSEPAYMENTS"))
        return {QString::number(reversal)};
    // A note or document not signed yet, signed by its own provider as he
    // stands, with the minutes it holds.
    for (const auto &[name, table] :
         {std::pair{"SIGNPROGRESSNOTE", "PROGRESS_NOTE"}, std::pair{"SIGNDOCUMENT", "DOCUMENT"}}) {
        if (AKey != QStringLiteral("SERVICE_DOCUMENTATION.") + QLatin1String(name))
            continue;
        const int record =
            AServer
                .Scalar(QStringLiteral("SELECT MIN(ID) FROM %1 WHERE COALESCE(STATUS_PRIMARY, '') <> 'C' "
                                       "AND PROVIDER_ID > 0 AND COALESCE(DELETED, 'N') <> 'Y'")
                            .arg(QLatin1String(table)))
                .toInt();
        const int provider =
            AServer
                .Scalar(QStringLiteral("SELECT PROVIDER_ID FROM %1 WHERE ID = ?").arg(QLatin1String(table)), {record})
                .toInt();
        if (QLatin1String(table) == QLatin1String("DOCUMENT"))
            return {record, provider, -1, -1, QStringLiteral("C"), QDateTime::currentDateTime()};
        return {record,
                provider,
                -1,
                -1,
                QStringLiteral("C"),
                AServer.Scalar(QStringLiteral("SELECT TREATMENT_DURATION FROM PROGRESS_NOTE WHERE ID = ?"), {record}),
                QDateTime::currentDateTime()};
    }
    return ADemo;
}

} // namespace OneTimeStepsServerTestLocal

TEST(OneTimeStepsServerTest, EveryOneTimeStepRefusesASecondRunOnTheSameRowsWithAMessage)
{
    using namespace OneTimeStepsServerTestLocal;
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
    int walked = 0;
    QStringList unfit;
    for (const QString &key : server.FunctionKeys()) {
        if (!IsOneTimeStep(server, key) || SkippedFunctions().contains(key))
            continue;
        SCOPED_TRACE(key.toStdString());
        TServerFunctionArguments args = FunctionArguments(key, values);
        args.Args = FittedArguments(server, key, args.Args);
        const QByteArray before = DatabaseHash(server);
        const TSOAReply first = SendFunction(pool, key, token, args, TSOARequest::rkCall);
        const QByteArray taken = DatabaseHash(server);
        if (!first.ErrorText.isEmpty() || taken == before) {
            unfit << key + (first.ErrorText.isEmpty() ? QStringLiteral(" (nothing to do)")
                                                      : QStringLiteral(" (") + first.ErrorText.left(60) + u')');
            continue;
        }
        const TSOAReply second = SendFunction(pool, key, token, args, TSOARequest::rkCall);
        EXPECT_FALSE(second.ErrorText.isEmpty()) << "the second run answered " << second.Value.toString().toStdString()
                                                 << " without a word";
        EXPECT_EQ(DatabaseHash(server), taken) << "the second run changed rows";
        std::printf("%s: refused the second time: %s\n", qPrintable(key), qPrintable(second.ErrorText));
        ++walked;
    }
    std::printf("one-time steps run twice: %d; the demo's arguments fit none of: %s\n", walked,
                qPrintable(unfit.join(QStringLiteral(", "))));
    EXPECT_GT(walked, 0);
}
