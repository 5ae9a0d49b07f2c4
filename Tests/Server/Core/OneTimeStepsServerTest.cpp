// Every one-time step of the server (a reversal, a void, a sign, a lock, a
// commit, a posting, a finalization, a discharge, an import), found in the
// registry by the verb its name starts with, is called twice with the same
// arguments, each on a row made fit for it here: once taken, the same step
// on the same rows is refused with a message and changes no row. A step that
// by its nature answers what it did (nothing, the second time) is named with
// why, and its second run still changes no row; a step that is no one-time
// step despite its verb is named with why and not run.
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
    // One-time steps named without a one-time verb.
    if (AKey == QStringLiteral("SERVICE_OPERATION.APPLYWEBPENDINGPAYMENT"))
        return true;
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
// rows as they are when the step runs (a payment line or entry not reversed
// nor voided yet, a reversal that counts) or made fit for the step here.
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
    if (AKey == op + QStringLiteral("APPLYWEBPENDINGPAYMENT"))
        return {QString::number(Scalar(AServer, "SELECT MIN(ID) FROM WEB_PENDING_PAYMENT WHERE LOCATION_ID = 1 AND "
                                                "POST_STAMP IS NULL"))};
    if (AKey == op + QStringLiteral("VOIDPAYMENTS"))
        return {QString::number(line), QString(), -1, QString(), QString(), 1};
    if (AKey == op + QStringLiteral("VOIDPAYMENTHEADER") || AKey == op + QStringLiteral("VOIDPAYMENTHEADERS"))
        return {QString::number(header), QString(), -1, QString(), QString(), 1};
    if (AKey == op + QStringLiteral("VOIDREVERSEPAYMENT") || AKey == op + QStringLiteral("VOIDREVERSEPAYMENTS"))
        return {QString::number(reversal)};
    // A payment entered and not committed yet.
    if (AKey == op + QStringLiteral("COMMITPAYMENT")) {
        AServer.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET COMMITTED = 'N' WHERE ID = ?"), {header});
        return {header};
    }
    // A service posted and not committed yet, alone and in a batch.
    const int service = Scalar(AServer, "SELECT MAX(ID) FROM SERVICE_TRANSACTION WHERE BATCH_COMMITTED = 'Y'");
    if (AKey == op + QStringLiteral("COMMITTRANSACTION")) {
        AServer.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET BATCH_COMMITTED = 'N' WHERE ID = ?"), {service});
        return {service, QStringLiteral("N"), 0};
    }
    if (AKey == op + QStringLiteral("COMMITTRANSACTIONS")) {
        AServer.Exec(
            QStringLiteral("UPDATE SERVICE_TRANSACTION SET BATCH_COMMITTED = 'N', BATCH_ID = 90003 WHERE ID = ?"),
            {service});
        return {90003, QStringLiteral("N"), 0};
    }
    // Invoices produced and not posted yet, one by its number, one in a batch.
    if (AKey == op + QStringLiteral("COMMITINVOICE")) {
        AServer.Exec(
            QStringLiteral("UPDATE INVOICE SET POSTED = 'N', INVOICE_NO = -90001 WHERE ID = (SELECT MAX(ID) FROM "
                           "INVOICE WHERE COALESCE(DELETED, 'N') <> 'Y')"));
        return {-90001, 1};
    }
    if (AKey == op + QStringLiteral("COMMITINVOICES")) {
        AServer.Exec(QStringLiteral("UPDATE INVOICE SET POSTED = 'N', INVOICE_NO = -90002, BATCH_ID = 90002 WHERE ID = "
                                    "(SELECT MIN(ID) FROM INVOICE WHERE COALESCE(DELETED, 'N') <> 'Y')"));
        return {90002, 1};
    }
    // A monthly charge due on the first of this month, its service posted.
    if (AKey == op + QStringLiteral("COMMITRECURRINGCHARGE")) {
        const int charge = Scalar(AServer, "SELECT MIN(ID) FROM RECURRING_CHARGE WHERE COALESCE(DELETED, 'N') <> 'Y'");
        AServer.Exec(QStringLiteral("UPDATE RECURRING_CHARGE SET LAST_CHARGED_DATE = NULL, DAY_OF_MONTH = 1, "
                                    "PERIOD_IN_MONTH = 1, HOLD = 'N' WHERE ID = ?"),
                     {charge});
        const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        AServer.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (INCIDENT_ID, SERVICE_DATE, FEE_ID, BATCH_ID, "
                                    "BATCH_COMMITTED) SELECT INCIDENT_ID, ?, FEE_ID, 90004, 'Y' FROM RECURRING_CHARGE "
                                    "WHERE ID = ?"),
                     {first.toString(Qt::ISODate), charge});
        return {charge, 90004};
    }
    // A finalized timesheet of a batch with nothing left to charge.
    if (AKey == QStringLiteral("SERVICE_SCHEDULE.POSTTIMESHEET")) {
        AServer.Exec(
            QStringLiteral("INSERT INTO TIMESHEET_HEADER (LOCATION_ID, RESOURCE_ID, PROVIDER_ID, TIMESHEET_DATE, "
                           "START_TIME, STOP_TIME, INTERVAL, STATUS, BATCH_ID) SELECT LOCATION_ID, ID, "
                           "PROVIDER_ID, '2026-01-05', 480, 540, 15, 'F', 90005 FROM RESOURCE WHERE PROVIDER_ID "
                           "> 0 ORDER BY ID LIMIT 1"));
        return {90005};
    }
    // An incident not discharged, of its client, by its provider.
    const int open = Scalar(AServer, "SELECT MAX(ID) FROM INCIDENT WHERE DISCHARGE_DATE IS NULL AND COALESCE(DELETED, "
                                     "'N') <> 'Y'");
    if (AKey == QStringLiteral("SERVICE_CONTACT.DISCHARGEINCIDENT"))
        return {open,
                AServer.Scalar(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {open}),
                QDate::currentDate(),
                QDate::currentDate(),
                QVariant(),
                AServer.Scalar(QStringLiteral("SELECT COALESCE(PRIMARY_PROVIDERID, -1) FROM INCIDENT WHERE ID = ?"),
                               {open}),
                QStringLiteral("Goals met"),
                QStringLiteral("N"),
                QStringLiteral("N")};
    // A document of an incident not discharged.
    if (AKey == QStringLiteral("SERVICE_CONTACT.DISCHARGEINCIDENTBYDOCUMENT"))
        return {Scalar(AServer, "SELECT MIN(D.ID) FROM DOCUMENT D JOIN INCIDENT I ON I.ID = D.INCIDENT_ID WHERE "
                                "I.DISCHARGE_DATE IS NULL AND COALESCE(D.DELETED, 'N') <> 'Y' AND COALESCE(I.DELETED, "
                                "'N') <> 'Y'")};
    // A measure to import that an incident lacks.
    if (AKey == QStringLiteral("SERVICE_HOUSEKEEPING.IMPORTMEASURES")) {
        AServer.Exec(
            QStringLiteral("UPDATE MEASURE SET DEFAULT_TO_IMPORT = 'Y', NO_LONGER_USED = 'N' WHERE ID = (SELECT "
                           "MIN(ID) FROM MEASURE)"));
        return {Scalar(AServer, "SELECT MIN(I.ID) FROM INCIDENT I WHERE COALESCE(I.DELETED, 'N') <> 'Y' AND NOT EXISTS "
                                "(SELECT 1 FROM INCIDENT_MEASURE X WHERE X.INCIDENT_ID = I.ID AND X.MEASURE_GROUPID = "
                                "(SELECT MIN(ID) FROM MEASURE))")};
    }
    // A signed form with its stored copy, not locked yet.
    if (AKey == QStringLiteral("SERVICE_DOCUMENTATION.LOCKDOCUMENT")) {
        const int document = Scalar(AServer, "SELECT MIN(D.ID) FROM DOCUMENT D JOIN DOC_STORAGE S ON S.ID = D.ID WHERE "
                                             "D.LOCKED = 'Y' AND LENGTH(S.STORAGE_CONTENT) > 0");
        AServer.Exec(QStringLiteral("UPDATE DOCUMENT SET LOCKED = 'N' WHERE ID = ?"), {document});
        return {document};
    }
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

// Steps that answer what they did, nothing the second time: their second run
// is not refused but must change no row.
const QHash<QString, const char *> &AnsweredSteps()
{
    static const QHash<QString, const char *> steps = {
        {QStringLiteral("SERVICE_OPERATION.COMMITINVOICE"),
         "answers the number it posted the invoice under, nothing when the number names no unposted invoice"},
        {QStringLiteral("SERVICE_OPERATION.COMMITINVOICES"), "answers the invoices of the batch it posted now"},
        {QStringLiteral("SERVICE_OPERATION.COMMITTRANSACTIONS"),
         "commits what the batch holds uncommitted: an open batch is committed after every posting into it"},
        {QStringLiteral("SERVICE_CONTACT.DISCHARGEINCIDENTBYDOCUMENT"),
         "answers 0 when the incident is discharged already: every save of a discharge summary asks it"},
        {QStringLiteral("SERVICE_HOUSEKEEPING.IMPORTMEASURES"),
         "answers how many default measures the incident lacked"},
    };
    return steps;
}

// Registered under a one-time verb but no one-time step: not run.
const QHash<QString, const char *> &NotOneTimeSteps()
{
    static const QHash<QString, const char *> steps = {
        {QStringLiteral("SERVICE_SCHEDULE.FINALIZETIMESHEET"),
         "finalizes and opens again by turns; a posted timesheet answers -1"},
        {QStringLiteral("SERVICE_SECURITY.LOCKPROCESS"),
         "a lock held while a record is open, taken again by its holder"},
        {QStringLiteral("SERVICE_REPORT.POSTELIGIBILITY"),
         "asks a clearing house anew each time; a resent request is answered once by its request ID"},
        {QStringLiteral("SERVICE_REPORT.POSTPATIENT360"),
         "sends a registry encounter anew each time; a resent request is answered once by its request ID"},
    };
    return steps;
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
    int walked = 0, answered = 0;
    QStringList unfit, notRun;
    for (const QString &key : server.FunctionKeys()) {
        if (!IsOneTimeStep(server, key) || SkippedFunctions().contains(key))
            continue;
        if (NotOneTimeSteps().contains(key)) {
            notRun << key + QStringLiteral(" (") + QLatin1String(NotOneTimeSteps().value(key)) + u')';
            continue;
        }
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
        EXPECT_EQ(DatabaseHash(server), taken) << "the second run changed rows";
        if (AnsweredSteps().contains(key)) {
            std::printf("%s: answered the second time: %s\n", qPrintable(key),
                        qPrintable(second.ErrorText.isEmpty() ? second.Value.toString() : second.ErrorText));
            ++answered;
            continue;
        }
        EXPECT_FALSE(second.ErrorText.isEmpty())
            << "the second run answered " << second.Value.toString().toStdString() << " without a word";
        std::printf("%s: refused the second time: %s\n", qPrintable(key), qPrintable(second.ErrorText));
        ++walked;
    }
    std::printf("one-time steps run twice: %d refused, %d answering what they did; not one-time steps: %s\n", walked,
                answered, qPrintable(notRun.join(QStringLiteral(", "))));
    EXPECT_TRUE(unfit.isEmpty()) << "steps no fixture fits: " << unfit.join(QStringLiteral(", ")).toStdString();
    EXPECT_GT(walked, 0);
}
