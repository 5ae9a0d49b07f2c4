// The invoice summary and the provider performance summary of the
// development server. "InvoiceSummary": the live invoices of a period with a
// service in a second period, what each billed and what was paid on its
// charge lines. "ProviderPerformanceSummary": per provider, the booked and
// attended visits of the period, cancels, new and discharged clients, revenue
// split between insurers and clients and what was collected on it, paged
// four providers a page (PAGE_ID from 1, ROW_ID the place on the report).
// Every filter is applied; the report's right at the office is its entry's.
#include "Exceptions.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServer.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <QSqlQuery>

namespace KalmoraServerFinancialSummariesArea {

using namespace KalmoraServerAreaHelpers;
using TCall = TKalmoraServer::TCall;
using TRow = QHash<QString, QVariant>;

const QString Report = QLatin1String(KalmoraServiceNames::Report);
// Sets both PAGE_ID and PAGE_END in ProviderPerformanceSummary, so the two cannot disagree.
constexpr int ProvidersPerPage = 4;

// "X = ?" for each filter sent above 0.
void AddFilters(const TCall &call, std::initializer_list<std::pair<const char *, const char *>> AFilters,
                QStringList &AWhere, QVariantList &ABinds)
{
    // Each filter adds its condition and its bound value together, so the values stay in the order
    // of the question marks as long as AWhere is joined in the order it was built. The COALESCE
    // turns a missing ID into 0, which no filter above 0 matches.
    for (const auto &[param, column] : AFilters)
        KalmoraServerAreaHelpers::AddIDCondition(call, QLatin1String(param),
                                                 QStringLiteral("COALESCE(%1, 0) = ?").arg(QLatin1String(column)), AWhere,
                                                 ABinds);
}

// The sum of AExpr over the invoice V's lines L (of the offices AOffices,
// a condition on L, when not empty), exact to the ten-thousandth.
QString LineSum(const QString &AExpr, const QString &AOffices)
{
    // Works only inside a query that names the invoice V, and both texts must name the line L. The
    // condition brings its own AND and vanishes altogether when empty.
    return QStringLiteral("(SELECT %1 FROM INVOICE_LINE L WHERE L.INVOICE_ID = V.ID%2)")
        .arg(KalmoraPaymentLedger::ExactSumSql(AExpr), AOffices.isEmpty() ? QString() : QStringLiteral(" AND ") + AOffices);
}

TSOAReply InvoiceSummary(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"InvoiceFrom", "InvoiceTo", "ServiceFrom", "ServiceTo", "UnpaidOnly", "PayorID", "ClientID",
                       "DivisionID", "LocationID", "ZoneID", "UserID", "ActionID"});
    // These four belong to the two BETWEEN conditions below, in that order. AddFilters appends its
    // values behind them, so a new condition with a question mark has to enter both lists at the
    // same place.
    QVariantList binds{ParamDay(call, QStringLiteral("InvoiceFrom")), ParamDay(call, QStringLiteral("InvoiceTo")),
                       ParamDay(call, QStringLiteral("ServiceFrom")), ParamDay(call, QStringLiteral("ServiceTo"))};
    // The service period decides which invoices are listed, not which of their lines are summed.
    // An invoice with services on 3 and 20 March, asked for with 15 to 31 March, is listed with
    // the amounts of both lines. EXISTS keeps it a single row however many lines match.
    QStringList where{KalmoraPaymentLedger::IssuedInvoiceCondition(QStringLiteral("V")),
                      QStringLiteral("V.INVOICE_DATE BETWEEN ? AND ?"),
                      QStringLiteral("EXISTS (SELECT 1 FROM INVOICE_LINE S WHERE S.INVOICE_ID = V.ID AND S.SERVICE_DATE "
                                     "BETWEEN ? AND ?)")};
    // An invoice without a division of its own takes that of its incident. The zone is the one on
    // the client's contact, not the payor's.
    AddFilters(call,
               {{"PayorID", "V.PARTY_ID"},
                {"ClientID", "V.CLIENT_ID"},
                {"DivisionID", "COALESCE(V.DIVISION_ID, I.DIVISION_ID)"},
                {"ZoneID", "C.ZONE_ID"}},
               where, binds);
    // Each line stands at the office every invoice report places it at (its
    // service's): an invoice is listed at its lines' offices with their money.
    // A user who reports on himself has only his own services' lines, as on
    // the journal.
    QStringList lines;
    // An empty condition means no office was chosen; adding it would leave a stray AND in the
    // joined text.
    if (const QString at = OfficeCondition(KalmoraPaymentLedger::InvoiceLineOfficeSql(QStringLiteral("L")),
                                           ReportOfficeList(call, QStringLiteral("LocationID")));
        !at.isEmpty())
        lines << at;
    // Below 0 the user is not limited; otherwise the lines of other providers neither count nor
    // get an invoice listed.
    if (const int own = OwnReportProvider(server, call.Session.UserID); own >= 0)
        lines << QStringLiteral("%1 = %2").arg(KalmoraPaymentLedger::InvoiceLineProviderSql(QStringLiteral("L"))).arg(own);
    // The same text selects the invoices and limits the sums, so no invoice is listed for lines
    // whose money is left out. With a line of 100 at office 1 and one of 40 at office 2, choosing
    // office 2 lists the invoice with 40 billed.
    const QString counted = lines.join(QStringLiteral(" AND "));
    if (!counted.isEmpty())
        where << QStringLiteral("EXISTS (SELECT 1 FROM INVOICE_LINE L WHERE L.INVOICE_ID = V.ID AND %1)").arg(counted);
    using namespace KalmoraPaymentLedger;
    // A figure of the ledger for the invoice line L's charge line.
    const auto onLine = [](const QString &AFigure) {
        // A subquery inside the sum over L rather than a join, so the invoice lines are not
        // multiplied. The figure has to name its charge line LF.
        return QStringLiteral("(SELECT %1 FROM TRANSACTION_FEE LF WHERE LF.ID = L.TRANSACTIONFEE_ID)").arg(AFigure);
    };
    // Payments only: this is the figure shown as PAID_AMOUNT. It is what was applied to the charge
    // line behind the invoice line.
    const QString paid = onLine(LineAppliedSql(TApplied::Payments, QStringLiteral("LF")));
    // Everything that closes a line: payments, write-offs and amounts transferred away. It serves
    // the open balance only. With 100 billed, 60 paid and 40 written off, the report shows 60 as
    // paid, yet nothing is owed and the invoice is not unpaid.
    const QString settled = onLine(QStringLiteral("%1 + %2").arg(LineAppliedSql(TApplied::Both, QStringLiteral("LF")),
                                                                LineTransferredSql(QStringLiteral("LF"))));
    // OWED is worked out in this inner query so that the outer one can filter on it by name. The
    // first and last service day come from all lines of the invoice, while the money comes from
    // the counted ones. The left joins keep invoices without a payor contact, client or incident.
    // %2 stands twice, once as the billed amount and once as the start of the balance.
    const QString rows =
        QStringLiteral("SELECT V.PARTY_ID AS PAYOR_ID, %1 AS PAYOR_NAME, V.INVOICE_NO AS INVOICE_NUMBER, V.INVOICE_DATE, "
                       "(SELECT MIN(L.SERVICE_DATE) FROM INVOICE_LINE L WHERE L.INVOICE_ID = V.ID) AS SERVICE_STARTDATE, "
                       "(SELECT MAX(L.SERVICE_DATE) FROM INVOICE_LINE L WHERE L.INVOICE_ID = V.ID) AS SERVICE_ENDDATE, %2 AS "
                       "BILLED_AMOUNT, %3 AS PAID_AMOUNT, %2 - %4 AS OWED FROM INVOICE V LEFT JOIN CONTACT PC ON PC.ID = "
                       "V.PARTY_ID LEFT JOIN CONTACT C ON C.ID = V.CLIENT_ID LEFT JOIN INCIDENT I ON I.ID = V.INCIDENT_ID "
                       "WHERE %5")
            .arg(PartyNameSql(QStringLiteral("PC")), LineSum(QStringLiteral("L.AMOUNT"), counted),
                 LineSum(QStringLiteral("(%1)").arg(paid), counted), LineSum(QStringLiteral("(%1)").arg(settled), counted),
                 where.join(QStringLiteral(" AND ")));
    // Names the eight report fields and leaves OWED out. The sums are exact to 0.0001, so half of
    // that separates a real balance from a rounding remainder: 0.0001 still counts as unpaid,
    // while zero or an overpaid invoice does not.
    return ReportRows(server, call,
                      QStringLiteral("SELECT PAYOR_ID, PAYOR_NAME, INVOICE_NUMBER, INVOICE_DATE, SERVICE_STARTDATE, "
                                     "SERVICE_ENDDATE, BILLED_AMOUNT, PAID_AMOUNT FROM (%1)%2 ORDER BY PAYOR_NAME COLLATE "
                                     "NOCASE, INVOICE_NUMBER")
                          .arg(rows, ParamYes(call, QStringLiteral("UnpaidOnly")) ? QStringLiteral(" WHERE OWED > 0.00005")
                                                                                 : QString()),
                      binds);
}

// ------------------------------------------------------------ provider performance

struct TPerformanceOptions
{
    // The first and last day, both included, bound in this order to the BETWEEN of each figure's
    // query.
    QString Start, End;
    // 1 goes by the referral day and 3 by the assessment day of the incident; any other value goes
    // by the contact day.
    int DateType = 2;
    // RebookNotCancel takes the rebooked visits out of the cancel count; IncludeCancelRebook keeps
    // cancelled and rebooked visits in the booked hours. The two work independently.
    // ProviderPerformanceSummary overwrites every default in this struct.
    bool IncludeProducts = false, RebookNotCancel = false, IncludeCancelRebook = true, Predictive = false;
    int Zone = -1;
    QList<int> Offices; // every office when empty
};

// One figure per provider from ASql, whose first column is the provider and
// second the value; the office and zone conditions come in as %1.
QHash<int, QVariant> PerProvider(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds)
{
    // The statement runs as it is given, so the callers put the place conditions in beforehand. It
    // has to group by provider, because a second row for the same provider would replace the
    // first. Rows without a provider end up under key 0, and a provider without rows has no entry
    // at all.
    QHash<int, QVariant> values;
    QSqlQuery q = SQLExec(db, ASql, ABinds);
    while (q.next())
        values.insert(q.value(0).toInt(), q.value(1));
    return values;
}

// The office and zone conditions of rows whose office is ALocation and whose client is AClient.
QString PlaceConditions(const TPerformanceOptions &o, const QString &ALocation, const QString &AClient)
{
    // Every part begins with AND, so the text can be added to any WHERE that already has a
    // condition, and is empty when neither filter is set. It must be added before a GROUP BY.
    QString sql;
    // A row without an office is compared as office 0 instead of NULL.
    if (!o.Offices.isEmpty())
        sql += QStringLiteral(" AND ") + KalmoraServerAreaHelpers::OfficeCondition(QStringLiteral("COALESCE(%1, 0)").arg(ALocation), o.Offices);
    // The zone is looked up in a subquery, not a join, so it cannot change the number of rows
    // being counted or summed.
    if (o.Zone > 0)
        sql += QStringLiteral(" AND (SELECT Z.ZONE_ID FROM CONTACT Z WHERE Z.ID = %1) = %2").arg(AClient).arg(o.Zone);
    return sql;
}

// Booked client visits of the period on the provider's resources, by status.
QHash<QString, QHash<int, QVariant>> VisitFigures(QSqlDatabase &db, const TPerformanceOptions &o)
{
    // Entries of the book without a client are left out, so what follows counts client visits
    // only. The two question marks take the values of range.
    const QString from = QStringLiteral("FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID WHERE "
                                        "COALESCE(A.DELETED, 'N') <> 'Y' AND COALESCE(A.CLIENT_ID, 0) > 0 AND "
                                        "A.APPOINTMENT_DATE BETWEEN ? AND ?") +
                         PlaceConditions(o, QStringLiteral("A.LOCATION_ID"), QStringLiteral("A.CLIENT_ID"));
    // T is in neither list: those cancellations are counted apart as THERAPIST, so no visit is in
    // both figures.
    const QString cancels = o.RebookNotCancel ? QStringLiteral("'X', 'N'") : QStringLiteral("'X', 'N', 'R'");
    // Cancelled and rebooked visits count in the booked hours only when asked.
    const QString hours = o.IncludeCancelRebook ? QStringLiteral("1") : QStringLiteral("A.STATUS NOT IN ('X', 'T', 'N', 'R')");
    const QVariantList range{o.Start, o.End};
    // Each figure is a query of its own over the same rows and days, so they all stay comparable.
    const auto figure = [&](const QString &AValue) {
        return PerProvider(db, QStringLiteral("SELECT R.PROVIDER_ID, %1 %2 GROUP BY R.PROVIDER_ID").arg(AValue, from), range);
    };
    // SCHEDULED counts visits of every status, whatever the option on hours says, and is the base
    // of the cancel percentage. Dividing by 60.0 rather than 60 keeps the fraction: a visit of 45
    // gives 0.75, where whole numbers would give 0.
    return {{QStringLiteral("SCHEDULED"), figure(QStringLiteral("COUNT(*)"))},
            {QStringLiteral("HOURS"), figure(QStringLiteral("SUM(CASE WHEN %1 THEN A.DURATION ELSE 0 END) / 60.0").arg(hours))},
            {QStringLiteral("ACTUAL"), figure(QStringLiteral("SUM(CASE WHEN A.STATUS IN (%1) THEN 1 ELSE 0 END)").arg(KalmoraPaymentLedger::AttendedStatusList()))},
            {QStringLiteral("CANCELS"), figure(QStringLiteral("SUM(CASE WHEN A.STATUS IN (%1) THEN 1 ELSE 0 END)").arg(cancels))},
            {QStringLiteral("THERAPIST"), figure(QStringLiteral("SUM(CASE WHEN A.STATUS = 'T' THEN 1 ELSE 0 END)"))}};
}

// Incidents the provider manages that began (by the chosen day) or were discharged in the period.
QHash<QString, QHash<int, QVariant>> ClientFigures(QSqlDatabase &db, const TPerformanceOptions &o)
{
    const QString day = o.DateType == 1   ? QStringLiteral("I.REFERRAL_DATE")
                        : o.DateType == 3 ? QStringLiteral("I.ASSESSMENT_DATE")
                                          : QStringLiteral("I.CONTACT_DATE");
    // The office where the incident is served comes first; the billing office is used when that
    // one is missing.
    const QString place = PlaceConditions(o, QStringLiteral("COALESCE(I.SERVICELOCATION_ID, I.BILLINGLOCATION_ID)"),
                                          QStringLiteral("I.CLIENT_ID"));
    // Both figures differ only in the day they test, so an incident begun and discharged within
    // the period counts in each. date() cuts off a time of day: as text, '2026-03-31 14:00' lies
    // after '2026-03-31' and would be lost on the last day. An incident without the day in
    // question is not counted.
    const auto count = [&](const QString &ADay) {
        return PerProvider(db,
                           QStringLiteral("SELECT I.PRIMARY_PROVIDERID, COUNT(*) FROM INCIDENT I WHERE COALESCE(I.DELETED, "
                                          "'N') <> 'Y' AND date(%1) BETWEEN ? AND ?%2 GROUP BY I.PRIMARY_PROVIDERID")
                               .arg(ADay, place),
                           {o.Start, o.End});
    };
    return {{QStringLiteral("NEW"), count(day)}, {QStringLiteral("DISCHARGED"), count(QStringLiteral("I.DISCHARGE_DATE"))}};
}

// The provider's charges of the period split into the insurers' and the
// clients' shares, and what live payments and write-offs applied to them.
QHash<QString, QHash<int, QVariant>> MoneyFigures(QSqlDatabase &db, const TPerformanceOptions &o)
{
    using namespace KalmoraPaymentLedger;
    // One row per charge line, so a service charged to two parties appears twice. The left joins
    // keep lines without an incident or a fee.
    QString from = QStringLiteral("FROM SERVICE_TRANSACTION T JOIN TRANSACTION_FEE TF ON TF.TRANSACTION_ID = T.ID LEFT JOIN "
                                  "INCIDENT I ON I.ID = T.INCIDENT_ID LEFT JOIN FEE F ON F.ID = T.FEE_ID WHERE %1 AND "
                                  "T.SERVICE_DATE BETWEEN ? AND ?")
                       .arg(LiveChargeLineCondition(QStringLiteral("TF"), QStringLiteral("T"))) +
                   PlaceConditions(o, QStringLiteral("T.SERVICELOCATION_ID"), QStringLiteral("I.CLIENT_ID"));
    // A line whose fee is missing or unmarked counts as a service and stays. The text can still be
    // added here because the GROUP BY only comes with each figure.
    if (!o.IncludeProducts)
        from += QStringLiteral(" AND COALESCE(F.IS_PRODUCT, 'N') <> 'Y'");
    const QVariantList range{o.Start, o.End};
    const auto exact = [](const QString &AExpr) { return KalmoraPaymentLedger::ExactSumSql(AExpr); };
    // The comparison of party and client yields 1 or 0 in SQLite: with party 900 and client 105 it
    // is 0, an insurer's line. Any payer other than the client thus counts as an insurer. When
    // either side is NULL the result is NULL and the line belongs to neither share.
    const auto share = [&](const QString &AValue, bool AInsurer) {
        return PerProvider(db,
                           QStringLiteral("SELECT T.PROVIDER_ID, %1 %2 AND (TF.PARTY_ID = I.CLIENT_ID) = %3 GROUP BY "
                                          "T.PROVIDER_ID")
                               .arg(exact(AValue), from, AInsurer ? QStringLiteral("0") : QStringLiteral("1")),
                           range);
    };
    // No period is passed for the payments and write-offs: the days in the query limit the
    // services, not when money was applied to them, so these figures can still grow after the
    // period ends.
    const QString paid = LineAppliedSql(TApplied::Payments, QStringLiteral("TF"));
    const QString adjusted = LineAppliedSql(TApplied::WriteOffs, QStringLiteral("TF"));
    const QString charged = LineChargedSql(QStringLiteral("TF"));
    // PREDICTED goes through the form of LineChargedSql that takes the option; INSURANCE uses the
    // plain one. UNITS belong to the service, not to its charge lines, so the inner DISTINCT
    // brings each service down to one row first: a service of 4 units with a client's and an
    // insurer's line counts 4, not 8. Its ID has to stay in the DISTINCT, or two services with
    // equal units would merge.
    return {{QStringLiteral("INSURANCE"), share(charged, true)},
            {QStringLiteral("PREDICTED"), share(LineChargedSql(o.Predictive, QStringLiteral("TF"), QStringLiteral("I.CLIENT_ID")), true)},
            {QStringLiteral("INSURANCE_PAID"), share(paid, true)},
            {QStringLiteral("INSURANCE_ADJ"), share(adjusted, true)},
            {QStringLiteral("CLIENT"), share(charged, false)},
            {QStringLiteral("CLIENT_PAID"), share(paid, false)},
            {QStringLiteral("CLIENT_ADJ"), share(adjusted, false)},
            {QStringLiteral("UNITS"),
             PerProvider(db, QStringLiteral("SELECT T.PROVIDER_ID, SUM(DISTINCT_UNITS) FROM (SELECT DISTINCT T.ID, "
                                            "T.PROVIDER_ID, COALESCE(T.UNITS, 0) AS DISTINCT_UNITS %1) T GROUP BY "
                                            "T.PROVIDER_ID")
                                 .arg(from),
                         range)}};
}

// AValue per ADivisor (times AScale), 0 without a divisor.
Currency Ratio(Currency AValue, Currency ADivisor, int AScale = 1)
{
    // Multiplies before dividing, so a percentage is not built on a quotient that was already
    // rounded: 3 of 12 with scale 100 gives 300 / 12 = 25. A negative divisor gives 0 just as zero
    // does.
    return ADivisor > Currency() ? AValue * Currency(AScale) / ADivisor : Currency();
}

TRow ProviderRow(const QHash<QString, QHash<int, QVariant>> &AFigures, int AProvider, const QString &AName)
{
    // A missing figure or provider gives an empty value, which toInt turns into 0. A misspelt key
    // does the same without any error, so the names here must match those set in the figure
    // functions.
    const auto value = [&](const char *AKey) { return AFigures.value(QLatin1String(AKey)).value(AProvider); };
    const auto money = [&](const char *AKey) { return KalmoraServerRows::StoredMoney(value(AKey)); };
    const int scheduled = value("SCHEDULED").toInt(), actual = value("ACTUAL").toInt(), cancels = value("CANCELS").toInt();
    const Currency hours = money("HOURS"), insurance = money("INSURANCE"), client = money("CLIENT");
    const Currency insurancePaid = money("INSURANCE_PAID"), insuranceAdj = money("INSURANCE_ADJ");
    const Currency clientPaid = money("CLIENT_PAID"), clientAdj = money("CLIENT_ADJ"), units = money("UNITS");
    // Only the two shares make up the revenue; the predicted amount does not enter it.
    const Currency revenue = insurance + client;
    const auto asMoney = [](const Currency &AValue) { return QVariant::fromValue(AValue); };
    // The keys are the field names of the report. The client hours repeat the booked hours because
    // VisitFigures reads client visits only, which is also why their percentage is either 100 or
    // 0. CLIENT_CHANGES can be negative: 5 new and 7 discharged clients give -2. Averages per
    // visit divide by the attended visits, the cancel percentage by the scheduled ones.
    return {{QStringLiteral("PROVIDER_ID"), AProvider},
            {QStringLiteral("PROVIDER_NAME"), AName},
            {QStringLiteral("TOTAL_SCHEDULED_VISITS"), scheduled},
            {QStringLiteral("TOTAL_SCHEDULED_HOURS"), asMoney(hours)},
            {QStringLiteral("TOTAL_UNSCHEDULED_HOURS"), asMoney(Currency())},
            {QStringLiteral("AVERAGE_VISITS_PERHOUR"), asMoney(Ratio(Currency(actual), hours))},
            {QStringLiteral("CLIENT_SCHEDULED_HOURS"), asMoney(hours)},
            {QStringLiteral("CLIENT_SCHEDULED_PERCENT"), asMoney(hours > Currency() ? Currency(100) : Currency())},
            {QStringLiteral("NEW_CLIENTS"), value("NEW").toInt()},
            {QStringLiteral("DISCHARGED_CLIENTS"), value("DISCHARGED").toInt()},
            {QStringLiteral("CLIENT_CHANGES"), value("NEW").toInt() - value("DISCHARGED").toInt()},
            {QStringLiteral("CANCEL_NOSHOW_NUMBER"), cancels},
            {QStringLiteral("THERAPIST_CANCEL_NUMBER"), value("THERAPIST").toInt()},
            {QStringLiteral("ACTUAL_VISITS"), actual},
            {QStringLiteral("CANCEL_NOSHOW_PERCENT"), asMoney(Ratio(Currency(cancels), Currency(scheduled), 100))},
            {QStringLiteral("REVENUE_AMOUNT"), asMoney(revenue)},
            {QStringLiteral("PROVIDER_UNITS"), asMoney(units)},
            {QStringLiteral("AVERAGE_UNITS_PERVISIT"), asMoney(Ratio(units, Currency(actual)))},
            {QStringLiteral("AVERAGE_REVENUE_PERVISIT"), asMoney(Ratio(revenue, Currency(actual)))},
            {QStringLiteral("AVERAGE_REVENUE_PERHOUR"), asMoney(Ratio(revenue, hours))},
            {QStringLiteral("INSURANCE_REVENUE"), asMoney(insurance)},
            {QStringLiteral("PREDICTED_INSURANCE_REVENUE"), asMoney(money("PREDICTED"))},
            {QStringLiteral("INSURANCE_COLLECTED_TODATE"), asMoney(insurancePaid)},
            {QStringLiteral("INSURANCE_ADJUSTMENT_TODATE"), asMoney(insuranceAdj)},
            {QStringLiteral("INSURANCE_COLLECTION_PERCENT"), asMoney(Ratio(insurancePaid, insurance, 100))},
            {QStringLiteral("CLIENT_REVENUE"), asMoney(client)},
            {QStringLiteral("CLIENT_COLLECTED_TODATE"), asMoney(clientPaid)},
            {QStringLiteral("CLIENT_ADJUSTMENT_TODATE"), asMoney(clientAdj)},
            {QStringLiteral("CLIENT_COLLECTION_PERCENT"), asMoney(Ratio(clientPaid, client, 100))}};
}

// The providers of the filters, by name.
QList<std::pair<int, QString>> Providers(QSqlDatabase &db, const TCall &call)
{
    // Fixed conditions without values come first; AddFilters then adds one bound value per filter
    // sent.
    QStringList where{QStringLiteral("C.CONTACT_TYPE = 'PR'"), QStringLiteral("COALESCE(C.DELETED, 'N') <> 'Y'")};
    QVariantList binds;
    AddFilters(call, {{"ProviderID", "C.ID"}, {"ProviderTypeID", "P.PROVIDERTYPE_ID"}}, where, binds);
    // The left join keeps a provider without a PROVIDER row, though a type filter drops him. The
    // ID after the name gives namesakes a fixed order, so page and row numbers do not change from
    // one run to the next.
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT C.ID, %1 AS NAME FROM CONTACT C LEFT JOIN PROVIDER P ON P.ID = C.ID WHERE %2 "
                                         "ORDER BY NAME COLLATE NOCASE, C.ID")
                              .arg(PartyNameSql(QStringLiteral("C")), where.join(QStringLiteral(" AND "))),
                          binds);
    QList<std::pair<int, QString>> providers;
    while (q.next())
        providers.append({q.value(0).toInt(), q.value(1).toString()});
    return providers;
}

TSOAReply ProviderPerformanceSummary(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"StartDate", "EndDate", "DateType", "UsePredictiveRevenue", "IncludeProducts", "RebookNotCancel",
                       "IncludeCancelRebook", "ProviderTypeID", "ProviderID", "LocationID", "ZoneID", "ActionID", "UserID"});
    // Read completely before any query runs, since all three figure functions work from the same
    // options.
    TPerformanceOptions o;
    o.Start = ParamDay(call, QStringLiteral("StartDate"));
    o.End = ParamDay(call, QStringLiteral("EndDate"));
    o.DateType = ParamID(call, QStringLiteral("DateType"));
    o.IncludeProducts = ParamYes(call, QStringLiteral("IncludeProducts"));
    o.RebookNotCancel = ParamYes(call, QStringLiteral("RebookNotCancel"));
    o.IncludeCancelRebook = ParamYes(call, QStringLiteral("IncludeCancelRebook"));
    o.Predictive = ParamYes(call, QStringLiteral("UsePredictiveRevenue"));
    o.Offices = KalmoraServerAreaHelpers::ReportOfficeList(call, QStringLiteral("LocationID"));
    o.Zone = ParamID(call, QStringLiteral("ZoneID"));
    // Declared outside because the lambda fills it by reference and the reply is built from it
    // afterwards.
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        // The three results are merged into one hash. Their key names do not overlap; a name used
        // twice would silently replace the earlier figure.
        QHash<QString, QHash<int, QVariant>> figures = VisitFigures(db, o);
        figures.insert(ClientFigures(db, o));
        figures.insert(MoneyFigures(db, o));
        // This list decides the rows: a provider without any figures still gets one, filled with
        // zeros, and figures of providers outside the list are not shown.
        const QList<std::pair<int, QString>> providers = Providers(db, call);
        for (qsizetype i = 0; i < providers.size(); ++i) {
            TRow row = ProviderRow(figures, providers.at(i).first, providers.at(i).second);
            row.insert(QStringLiteral("ROW_ID"), int(i + 1));
            // Whole-number division: positions 0 to 3 give page 1 and position 4 gives page 2.
            row.insert(QStringLiteral("PAGE_ID"), int(i / ProvidersPerPage + 1));
            // Also true for the last provider, whose page may not be full. With six providers,
            // rows 4 and 6 end a page.
            const bool pageEnd = (i + 1) % ProvidersPerPage == 0 || i + 1 == providers.size();
            row.insert(QStringLiteral("PAGE_END"), BoolToYN(pageEnd));
            row.insert(QStringLiteral("SHOW_FINANCIALDATA"), QStringLiteral("Y"));
            rows << row;
        }
    });
    // The function's own name from the request selects the declared fields, so the keys set in
    // ProviderRow and in the loop above have to match that entry.
    return CatalogueRowsReply(Report, call.Request.Func, rows, call.DefinitionsOnly());
}

// Each report stands under the right of its own screen.
void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
                                 {Report, "InvoiceSummary", InvoiceSummary, ReportRight({KalmoraScreens::InvoiceSummaryReport})},
                                 {Report, "ProviderPerformanceSummary", ProviderPerformanceSummary,
                                  ReportRight({KalmoraScreens::ProviderPerformanceSummaryReport})},
                             });
}

} // namespace KalmoraServerFinancialSummariesArea

namespace {
// Built at program start like any static object. The last argument is null because this area
// brings no demo data of its own.
const TKalmoraServerAreaRegistrar FinancialSummariesArea({"FinancialSummaries", nullptr,
                                                          KalmoraServerFinancialSummariesArea::Register, nullptr});
} // namespace
