// Interest on overdue balances on the development server: "ApplyInterests"
// charges each payer, per incident, interest on what its invoiced charge lines
// still owe once they are overdue, by the interest settings of the incident's
// office (rate in percent, days after the invoice, minimum charge, fee code
// and provider of the interest charge), and stamps when payor and client
// interest were last applied.
#include "Core/KalmoraServer.h"

#include "Currency.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Accounts/KalmoraServer.PostingRights.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

#include <map>
#include <utility>

namespace KalmoraServerInterestArea {

using TCall = TKalmoraServer::TCall;

// One payer's overdue balance on one incident, and the office's terms.
struct TOverdue
{
    Currency Due, Rate, Minimum;
    int Fee = 0, Provider = 0, Location = 0;
};

// The overdue balances the option takes ("PA" payors, "PT" clients, empty
// both), by incident and payer.
std::map<std::pair<int, int>, TOverdue> OverdueBalances(QSqlDatabase &db, const QDate &AEffective, const QString &AOption)
{
    std::map<std::pair<int, int>, TOverdue> balances;
    QSqlQuery q = SQLExec(
        db,
        QStringLiteral("SELECT F.ID, F.PARTY_ID, I.ID AS INCIDENT_ID, I.CLIENT_ID, COALESCE(I.PRIMARY_PROVIDERID, 0) AS "
                       "PRIMARY_PROVIDERID, L.ID AS LOCATION_ID, L.INTEREST_RATE, L.INTEREST_DUEDAYS, L.INTEREST_FEEID, "
                       "L.INTEREST_MINIMUM_CHARGE, L.INTEREST_PROVIDERID, (SELECT MAX(V.INVOICE_DATE) FROM INVOICE_LINE "
                       "IL JOIN INVOICE V ON V.ID = IL.INVOICE_ID WHERE IL.TRANSACTIONFEE_ID = F.ID AND COALESCE(V.DELETED, "
                       "'N') <> 'Y') AS INVOICE_DATE FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = "
                       "F.TRANSACTION_ID JOIN INCIDENT I ON I.ID = T.INCIDENT_ID JOIN LOCATION L ON L.ID = "
                       "I.SERVICELOCATION_ID WHERE COALESCE(F.DELETED, 'N') <> 'Y' AND (T.BATCH_COMMITTED = 'Y' OR "
                       "T.BATCH_ID IS NULL) AND L.INTEREST_FEEID > 0 ORDER BY F.ID"));
    const TServerRow line(q);
    while (q.next()) {
        const bool client = line.Int(QStringLiteral("PARTY_ID")) == line.Int(QStringLiteral("CLIENT_ID"));
        if ((AOption == QLatin1String("PA") && client) || (AOption == QLatin1String("PT") && !client))
            continue;
        const Currency rate = line.Money(QStringLiteral("INTEREST_RATE"));
        const QDate invoiced = line.Date(QStringLiteral("INVOICE_DATE"));
        if (rate <= Currency() || !invoiced.isValid()
            || invoiced.addDays(line.Int(QStringLiteral("INTEREST_DUEDAYS"))) >= AEffective)
            continue;
        const Currency due = KalmoraPaymentLedger::FeeLineDue(db, line.Int(QStringLiteral("ID")));
        if (due <= Currency())
            continue;
        TOverdue &o = balances[{line.Int(QStringLiteral("INCIDENT_ID")), line.Int(QStringLiteral("PARTY_ID"))}];
        o.Due += due;
        o.Rate = rate;
        o.Minimum = line.Money(QStringLiteral("INTEREST_MINIMUM_CHARGE"));
        o.Fee = line.Int(QStringLiteral("INTEREST_FEEID"));
        o.Location = line.Int(QStringLiteral("LOCATION_ID"));
        o.Provider = line.Int(QStringLiteral("INTEREST_PROVIDERID")) > 0 ? line.Int(QStringLiteral("INTEREST_PROVIDERID"))
                                                                        : line.Int(QStringLiteral("PRIMARY_PROVIDERID"));
    }
    return balances;
}

// Posts one interest charge; a payer charged interest on the incident for
// that day already is left alone. Answers whether it posted.
bool PostInterest(QSqlDatabase &db, int AIncident, int AParty, const TOverdue &AOverdue, const QString &ADay)
{
    if (SQLScalar(db,
                  QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION T JOIN TRANSACTION_FEE F ON F.TRANSACTION_ID = "
                                 "T.ID WHERE T.INCIDENT_ID = ? AND T.SERVICE_DATE = ? AND T.FEE_ID = ? AND F.PARTY_ID = ? "
                                 "AND COALESCE(F.DELETED, 'N') <> 'Y'"),
                  {AIncident, ADay, AOverdue.Fee, AParty})
            .toInt()
        > 0)
        return false;
    const Currency interest = std::max((AOverdue.Due * AOverdue.Rate / 100).RoundToCents(), AOverdue.Minimum);
    if (interest <= Currency())
        return false;
    SQLExec(db,
            QStringLiteral("INSERT INTO SERVICE_TRANSACTION (INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, PROVIDER_ID, "
                           "SERVICELOCATION_ID, QUANTITY, UNITS, AMOUNT, CHARGED, TAX, VISITS, BATCH_COMMITTED) VALUES (?, "
                           "?, ?, COALESCE((SELECT DESCRIPTION FROM FEE WHERE ID = ?), 'Interest'), ?, ?, 1, 1, ?, ?, '0', "
                           "0, 'Y')"),
            {AIncident, ADay, AOverdue.Fee, AOverdue.Fee, AOverdue.Provider, AOverdue.Location, interest.ToString(),
             interest.ToString()});
    const QVariant service = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()"));
    SQLExec(db,
            QStringLiteral("INSERT INTO TRANSACTION_FEE (TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (?, ?, ?, 'Y')"),
            {service, AParty, interest.ToString()});
    return true;
}

// "ApplyInterests" (effective date, "PA", "PT" or empty for both): answers
// how many interest charges were posted.
TSOAReply ApplyInterests(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::RequireAccessRight(server, call, KalmoraActionRights::ApplyInterest, QStringLiteral("apply interest"));
    const QDate effective = VarToDateTime(call.Arg(0)).date();
    const QString option = VarToStr(call.Arg(1)).trimmed().toUpper();
    if (!effective.isValid())
        throw Exception(QStringLiteral("Effective date is missing."));
    if (!option.isEmpty() && option != QLatin1String("PA") && option != QLatin1String("PT"))
        throw Exception(QStringLiteral("Invalid interest option <%1>.").arg(option));
    // The balances are worked out once, inside the transaction that posts
    // them: whose charges they become is checked on exactly those.
    const KalmoraServicePosting::TPosterCheck mayPost = KalmoraServicePosting::PosterCheck(server, call.Session);
    int posted = 0;
    server.Run([&](QSqlDatabase &db) {
        KalmoraServerPaymentsArea::InTransaction(db, [&] {
            const QString day = effective.toString(Qt::ISODate);
            for (const auto &[key, overdue] : OverdueBalances(db, effective, option)) {
                mayPost(db, {overdue.Provider, 0, key.first});
                if (PostInterest(db, key.first, key.second, overdue, day))
                    ++posted;
            }
            const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
            if (option != QLatin1String("PT"))
                SQLExec(db, QStringLiteral("UPDATE KALMORA SET LAST_PAYOR_INTEREST_STAMP = ?"), {stamp});
            if (option != QLatin1String("PA"))
                SQLExec(db, QStringLiteral("UPDATE KALMORA SET LAST_CLIENT_INTEREST_STAMP = ?"), {stamp});
        });
    });
    return KalmoraServerAreaHelpers::Value(posted);
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {QLatin1String(KalmoraServiceNames::Operation), "ApplyInterests", ApplyInterests,
         // Whose charges it posts is checked in its transaction (PosterCheck).
         WriteRight({KalmoraActionRights::ApplyInterest}, KalmoraRightBits::Access)},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("ApplyInterests"),
                            KalmoraServerArguments::Declared({"Effective=date", "-"}));
}

} // namespace KalmoraServerInterestArea

namespace {
const TKalmoraServerAreaRegistrar InterestArea({"Interest", nullptr, KalmoraServerInterestArea::Register, nullptr});
} // namespace
