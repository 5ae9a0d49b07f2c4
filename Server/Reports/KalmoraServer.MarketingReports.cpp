// The marketing and funding reports of the development server: the funding
// report (each payor's billing rule with a limit, what it authorised and what
// the payor's charge lines used of it as of a date, filtered by what remains,
// the coverage and renewal dates, appointments, deductible, approval, payor,
// provider, division and office), the clients' credit cards expiring in a
// range of months, the referral report (referred incidents by source, in
// detail, summed per source or as export lines) with its source lookups, and
// the demo rows these reports show.
#include "Currency.h"
#include "Exceptions.h"
#include "Accounts/KalmoraServer.Ledger.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Reports/KalmoraServer.ReportColumns.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <functional>

namespace KalmoraServerMarketingReportsArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::DeclareParams;
using KalmoraServerAreaHelpers::OptionalParamDay;
using KalmoraServerAreaHelpers::ParamDay;
using KalmoraServerAreaHelpers::ParamID;
using KalmoraServerAreaHelpers::ParamYes;
using KalmoraServerAreaHelpers::ReportRows;
using KalmoraServerAreaHelpers::PersonNameSql;
using KalmoraServerAreaHelpers::OwnReportProvider;

// Held once as a QString because Register lists its handlers under this service and ClientListing
// asks the catalogue for the fields of a function of the same service. The two uses have to agree.
const QString Report = QLatin1String(KalmoraServiceNames::Report);

using KalmoraReportColumns::ContactCategory;

// An amount parameter as currency text for a bind, "0" when the call does not carry it. The
// amounts travel as text and the SQL casts them to NUMERIC, so the comparison is made between
// numbers and not between strings.
QString Money(const TCall &call, const QString &AName)
{
    return call.HasParam(AName) ? VarToCurrency(call.Param(AName)).ToString() : QStringLiteral("0");
}

// Opens a report query: the parameters checked by name, then the statement
// the caller builds with its binds.
TSOAReply OpenReport(TKalmoraServer &server, TCall &call, const QStringList &AParams,
                     const std::function<QString(QVariantList &)> &AStatement)
{
    // The names are declared before AStatement runs, because the builder behind it reads the
    // parameters as it puts the SQL together.
    DeclareParams(call, AParams);
    // The builder fills this list through the reference it is given. Its entries must stand in the
    // order of the question marks in the text it returns, since nothing here ties a value to a
    // name.
    QVariantList binds;
    const QString sql = AStatement(binds);
    return ReportRows(server, call, sql, binds);
}

// FundingExp takes this list as it is and Funding appends its three display switches. An option
// that the shared FundingFilters reads therefore belongs here, so that both reports declare it.
const QStringList FundingExpParams{
    QStringLiteral("AsOfDate"),         QStringLiteral("ApprovalStatusCode"), QStringLiteral("PayorID"),
    QStringLiteral("ShowFundingAmount"), QStringLiteral("FundingFromAmount"), QStringLiteral("FundingToAmount"),
    QStringLiteral("ShowRemainingVisits"), QStringLiteral("RemainingVisits"), QStringLiteral("ShowRemainingUnits"),
    QStringLiteral("RemainingUnits"),   QStringLiteral("ShowEndingDate"),     QStringLiteral("EndingDateFrom"),
    QStringLiteral("EndingDateTo"),     QStringLiteral("ShowRenewingDate"),   QStringLiteral("RenewingDateFrom"),
    QStringLiteral("RenewingDateTo"),   QStringLiteral("ApplyApptDates"),     QStringLiteral("ApptDateFrom"),
    QStringLiteral("ApptDateTo"),       QStringLiteral("ShowDeductibleAmount"), QStringLiteral("DeductibleAmount"),
    QStringLiteral("ShowFinancials"),   QStringLiteral("ProviderID"),         QStringLiteral("DivisionID"),
    QStringLiteral("LocationID"),       QStringLiteral("ActionID"),           QStringLiteral("UserID")};

// Per billing rule of a payor with a limit: what its live charge lines of
// services up to the report date used (amount, distinct days, visits,
// units), the first service day and the next renewal day.
QString FundingRules()
{
    using namespace KalmoraPaymentLedger;
    // As the billing rule counts what its party used (KalmoraServer.Ledger.h).
    const QString used = QStringLiteral("FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID "
                                        "WHERE T.INCIDENT_ID = R.INCIDENT_ID AND F.PARTY_ID = R.PARTY_ID AND %1 AND "
                                        "T.SERVICE_DATE <= :asof")
                             .arg(RuleUsedLineCondition());
    // Visits and units add up a narrower set of lines than the amount and the distinct days do:
    // this adds OwnLineCondition to the conditions of "used". Keep the two apart when changing one
    // of the four figures.
    const QString counted = used + QStringLiteral(" AND ") + OwnLineCondition();
    // The renewal day within the month of the report date: the first of that month plus RENEW_DAY
    // - 1 days. As of 2024-03-20 with day 15 this gives 2024-03-15, which is before the report
    // date, so the CASE below moves it on to 2024-04-15. As of 2024-03-10 it stays 2024-03-15.
    const QString month = QStringLiteral("date(:asof, 'start of month', printf('+%d days', R.RENEW_DAY - 1))");
    // The same for a yearly renewal, counted from 1 January. Month 4 and day 10 give 10 April of
    // the report date's year, and as of 2024-06-01 the CASE below turns that into 2025-04-10.
    const QString year = QStringLiteral("date(:asof, 'start of year', printf('+%d months', R.RENEW_MONTH - 1), "
                                        "printf('+%d days', R.RENEW_DAY - 1))");
    // Each figure is a correlated subquery, so a rule without any charge line still gives its row.
    // RENEW_ON stays NULL for a rule that renews neither monthly nor yearly, or whose renewal day
    // or month is not set. The five texts go in with one arg call; the "%d" of the SQL printf is
    // left alone, because only a percent sign followed by a digit is a place marker.
    return QStringLiteral(
               "SELECT R.*, (SELECT %4 %1) AS USED_AMOUNT, (SELECT COUNT(DISTINCT "
               "T.SERVICE_DATE) %1) AS USED_DAYS, (SELECT COALESCE(SUM(F.VISITS), 0) %5) AS USED_VISITS, (SELECT "
               "COALESCE(SUM(F.UNITS), 0) %5) AS USED_UNITS, (SELECT MIN(T.SERVICE_DATE) FROM SERVICE_TRANSACTION T "
               "WHERE T.INCIDENT_ID = R.INCIDENT_ID) AS FIRST_DAY, CASE WHEN R.RENEW_TYPE = 'M' AND R.RENEW_DAY > 0 "
               "THEN CASE WHEN %2 >= :asof THEN %2 ELSE date(%2, '+1 month') END WHEN R.RENEW_TYPE = 'Y' AND "
               "R.RENEW_DAY > 0 AND R.RENEW_MONTH > 0 THEN CASE WHEN %3 >= :asof THEN %3 ELSE date(%3, '+1 year') "
               "END END AS RENEW_ON FROM INCIDENT_BILLINGRULE R JOIN CONTACT P ON P.ID = R.PARTY_ID AND "
               "P.CONTACT_TYPE = 'PA' WHERE COALESCE(R.DELETED, 'N') <> 'Y' AND COALESCE(R.INACTIVE, 'N') <> 'Y' AND "
               "(COALESCE(R.TOTAL_AMOUNT, 0) > 0 OR COALESCE(R.VISITS, 0) > 0 OR COALESCE(R.UNITS, 0) > 0)")
        .arg(used, month, year, ExactSumSql(LineChargedSql(QStringLiteral("F"))), counted);
}

// The conditions of the options, with their named binds.
QStringList FundingFilters(TKalmoraServer &server, const TCall &call, QVariantMap &ABinds)
{
    // The list starts with a condition that holds for every call, so the joined WHERE text is
    // never empty, whatever options are off. The aliases used from here on (V, C, CL, I, PC) are
    // those FundingSelect gives its tables.
    QStringList where{QStringLiteral("COALESCE(C.DELETED, 'N') <> 'Y'")};
    const auto on = [&call](const char *AName) { return ParamYes(call, QLatin1String(AName)); };
    // An empty code or "**" means any approval. A chosen code also drops the rules without a
    // policy claim, since PC comes from a LEFT JOIN and its NULL equals nothing.
    const QString approval = VarToStr(call.Param(QStringLiteral("ApprovalStatusCode")));
    if (!approval.isEmpty() && approval != QLatin1String("**")) {
        where << QStringLiteral("PC.PREAPPROVAL_TYPE = :approval");
        // Text goes into the map under its placeholder name, and RunFunding later puts it in the
        // place the name has in the statement. The IDs below are integers and are written straight
        // into the SQL.
        ABinds[QStringLiteral(":approval")] = approval;
    }
    // Adds "column = ID" for a positive ID. Zero or a negative value means no choice was made and
    // adds nothing.
    const auto id = [&](const char *AName, const char *AColumn) {
        if (const int v = ParamID(call, QLatin1String(AName)); v > 0)
            where << QStringLiteral("%1 = %2").arg(QLatin1String(AColumn)).arg(v);
    };
    id("PayorID", "V.PARTY_ID");
    id("ProviderID", "I.PRIMARY_PROVIDERID");
    id("DivisionID", "I.DIVISION_ID");
    // An empty answer means there is no office condition to add. It must not be pushed, as an
    // empty entry would leave two ANDs side by side in the joined text.
    if (const QString offices = KalmoraServerAreaHelpers::ReportOfficeCondition(call, QStringLiteral("LocationID"), QStringLiteral("CL.LOCATION_ID"));
        !offices.isEmpty())
        where << offices;
    // Zero or more narrows the rows to the incidents of that primary provider, and a negative
    // answer adds no condition. An incident without a provider compares as 0.
    if (const int own = OwnReportProvider(server, call.Session.UserID); own >= 0)
        where << QStringLiteral("COALESCE(I.PRIMARY_PROVIDERID, 0) = %1").arg(own);
    // The amount left is the authorised total less what was used up to the report date, with both
    // ends of the range included. The demo rule has 900.00 - 337.50 = 562.50 left once its four
    // visits count, so 500 to 600 keeps it. A rule without a total gives NULL here and drops out.
    if (on("ShowFundingAmount")) {
        where << QStringLiteral("CAST(V.TOTAL_AMOUNT AS NUMERIC) - V.USED_AMOUNT BETWEEN CAST(:fundfrom AS NUMERIC) "
                                "AND CAST(:fundto AS NUMERIC)");
        ABinds[QStringLiteral(":fundfrom")] = Money(call, QStringLiteral("FundingFromAmount"));
        ABinds[QStringLiteral(":fundto")] = Money(call, QStringLiteral("FundingToAmount"));
    }
    // The numbers and amounts of a switch that is off still travel (as 0):
    // they are read whatever the switch, and count only under it.
    const int remainingVisits = ParamID(call, QStringLiteral("RemainingVisits"), 0);
    const int remainingUnits = ParamID(call, QStringLiteral("RemainingUnits"), 0);
    const QString deductible = Money(call, QStringLiteral("DeductibleAmount"));
    // Visits left are counted in distinct service days: two charge lines of one day take one
    // visit. The limit is strict. With 10 visits authorised and 4 days used, 6 are left, so a
    // RemainingVisits of 7 keeps the rule and 6 does not. Rules without a visit limit drop out.
    if (on("ShowRemainingVisits"))
        where << QStringLiteral("COALESCE(V.VISITS, 0) > 0 AND V.VISITS - V.USED_DAYS < %1").arg(remainingVisits);
    // Units work like visits with a strict limit, but take the sum of the lines' units and not the
    // days. A rule that limits only its amount or visits is left out while this switch is on.
    if (on("ShowRemainingUnits"))
        where << QStringLiteral("COALESCE(V.UNITS, 0) > 0 AND V.UNITS - V.USED_UNITS < %1").arg(remainingUnits);
    // One date range under its own switch. With the switch off neither the condition nor its two
    // dates are added, so the statement and the map stay in step.
    const auto range = [&](const char *ASwitch, const char *AFrom, const char *ATo, const QString &ACondition) {
        if (!on(ASwitch))
            return;
        // The placeholders are the parameter names with a colon in front. They must consist of
        // letters only, as RunFunding's pattern stops at the first other character and would then
        // look up a name that is not in the map.
        const QString from = QLatin1Char(':') + QLatin1String(AFrom), to = QLatin1Char(':') + QLatin1String(ATo);
        where << ACondition.arg(from, to);
        ABinds[from] = ParamDay(call, QLatin1String(AFrom));
        ABinds[to] = ParamDay(call, QLatin1String(ATo));
    };
    // Both days are included. A rule without an end of coverage has NULL here and does not match.
    range("ShowEndingDate", "EndingDateFrom", "EndingDateTo", QStringLiteral("V.COVERAGE_TO BETWEEN %1 AND %2"));
    // RENEW_ON is the next renewal on or after the report date as FundingRules works it out, so a
    // range that ends before AsOfDate finds nothing.
    range("ShowRenewingDate", "RenewingDateFrom", "RenewingDateTo", QStringLiteral("V.RENEW_ON BETWEEN %1 AND %2"));
    // One live appointment of the client in the range is enough. It is looked up by client and not
    // by incident, so an appointment for another incident keeps the rule too.
    range("ApplyApptDates", "ApptDateFrom", "ApptDateTo",
          QStringLiteral("EXISTS (SELECT 1 FROM APPOINTMENT A WHERE A.CLIENT_ID = V.CLIENT_ID AND COALESCE(A.DELETED, "
                         "'N') <> 'Y' AND A.APPOINTMENT_DATE BETWEEN %1 AND %2)"));
    // Keeps the rules whose deductible is strictly below the given amount. A rule without a
    // deductible counts as 0 and is kept for any positive amount.
    if (on("ShowDeductibleAmount")) {
        where << QStringLiteral("CAST(COALESCE(V.DEDUCTIBLE, 0) AS NUMERIC) < CAST(:deductible AS NUMERIC)");
        ABinds[QStringLiteral(":deductible")] = deductible;
    }
    // Dates switched off still travel; they only need to be dates or none.
    for (const char *day : {"EndingDateFrom", "EndingDateTo", "RenewingDateFrom", "RenewingDateTo", "ApptDateFrom", "ApptDateTo"})
        OptionalParamDay(call, QLatin1String(day));
    return where;
}

QString FundingSelect(const QString &AColumns, const QStringList &AWhere)
{
    // FundingRules stands inside as V, and the claim, the adjuster and the physician are LEFT
    // JOINs, so a rule without them keeps its row with NULLs. The order keeps a client's rules
    // together, by incident and then by billing order. The inner joins to client, incident and
    // payor drop a rule whose ID leads nowhere.
    return QStringLiteral("SELECT %1 FROM (%2) V JOIN CONTACT C ON C.ID = V.CLIENT_ID JOIN CLIENT CL ON CL.ID = "
                          "V.CLIENT_ID JOIN INCIDENT I ON I.ID = V.INCIDENT_ID JOIN CONTACT P ON P.ID = V.PARTY_ID "
                          "LEFT JOIN INCIDENT_POLICYCLAIM PC ON PC.INCIDENT_ID = V.INCIDENT_ID AND PC.PAYOR_ID = "
                          "V.PARTY_ID LEFT JOIN CONTACT AJ ON AJ.ID = PC.ADJUSTER_ID LEFT JOIN CONTACT DR ON DR.ID = "
                          "I.INCIDENT_DOCTORID WHERE %3 ORDER BY C.LAST_NAME COLLATE NOCASE, C.FIRST_NAME COLLATE "
                          "NOCASE, V.CLIENT_ID, V.INCIDENT_ID, V.ORDINAL, V.ID")
        .arg(AColumns, FundingRules(), AWhere.join(QStringLiteral(" AND ")));
}

// The shared run of both funding reports, which differ only in their parameters and columns. It
// builds the statement with named placeholders and turns them into positional ones at the end,
// because one name can stand in many places.
TSOAReply RunFunding(TKalmoraServer &server, TCall &call, const QStringList &AParams, const QString &AColumns)
{
    return OpenReport(server, call, AParams, [&](QVariantList &AValues) {
        // The report date is always in the map, since FundingRules uses it in its subqueries and
        // renewal days whatever options are on.
        QVariantMap binds{{QStringLiteral(":asof"), ParamDay(call, QStringLiteral("AsOfDate"))}};
        const QStringList where = FundingFilters(server, call, binds);
        // The filters have to be complete before this line: the text below is scanned once for
        // names, and a condition added later would never get its value.
        QString sql = FundingSelect(AColumns, where);
        // Named binds in the order they appear.
        static const QRegularExpression Bind(QStringLiteral(":[A-Za-z]+"));
        // Adds one value per occurrence and not per name, so ":asof" puts the same day in the list
        // again and again. A name that is not in the map would bind NULL without any error. The
        // pattern takes every colon followed by a letter, so no quoted text in the statement may
        // contain one.
        for (auto it = Bind.globalMatch(sql); it.hasNext();)
            AValues << binds.value(it.next().captured());
        // The names become question marks only after the loop, which still needs to read them.
        // Both steps use the same pattern on the same text, so the number of marks equals the
        // number of values.
        return sql.replace(Bind, QStringLiteral("?"));
    });
}

// The money columns both funding queries share, blank without the financial data.
QString UsedColumns(bool AFinancials)
{
    // The flag changes only what stands behind COST_AMOUNT; the set of aliases is the same either
    // way, so the reader of the rows finds each field. UNIQUE_DATES counts service days, while
    // TOTAL_VISITS adds the visits entered on the lines, and the two can differ.
    return QStringLiteral("V.PERCENTAGE, V.TOTAL_AMOUNT, NULL AS PER_ITEM, V.AMOUNT_PERDAY AS PER_DAY, V.VISITS, "
                          "V.UNITS, V.RENEW_TYPE, V.RENEW_DAY, V.RENEW_MONTH, V.COVERAGE_TO AS UNTIL_DATE, V.FIRST_DAY "
                          "AS SERVICE_DATE, V.USED_DAYS AS UNIQUE_DATES, %1 AS COST_AMOUNT, V.USED_VISITS AS "
                          "TOTAL_VISITS, V.USED_UNITS AS TOTAL_UNITS, V.DEDUCTIBLE AS ORIGINAL_DEDUCTIBLE, V.DEDUCTIBLE "
                          "AS REMAINING_DEDUCTIBLE")
        .arg(AFinancials ? QStringLiteral("V.USED_AMOUNT") : QStringLiteral("NULL"));
}

TSOAReply Funding(TKalmoraServer &server, TCall &call)
{
    // Gives a column in any case: its expression when the switch is on, an empty text when it is
    // off. The field list thus does not depend on the options.
    const auto blankUnless = [&call](const char *ASwitch, const QString &AValue, const char *AName) {
        return (ParamYes(call, QLatin1String(ASwitch)) ? AValue : QStringLiteral("''")) + QStringLiteral(" AS ") +
               QLatin1String(AName);
    };
    // One pattern for three lists: %1 is the text to show, %2 the lookup table and %3 the link to
    // it in INCIDENT_DIAGNOSIS. The inner join passes over diagnosis rows that have no such link,
    // and the outer COALESCE turns the NULL of an empty list into an empty text.
    const QString diagnosis = QStringLiteral(
        "COALESCE((SELECT GROUP_CONCAT(T.%1, ', ') FROM INCIDENT_DIAGNOSIS X JOIN %2 T ON T.ID = X.%3 WHERE "
        "X.INCIDENT_ID = V.INCIDENT_ID AND COALESCE(X.DELETED, 'N') <> 'Y'), '')");
    // The physician, diagnosis and adjuster columns come in groups, each group under one switch.
    // The aliases DR, P, PC and AJ are joined in FundingSelect.
    const QStringList columns{
        QStringLiteral("V.ID AS BILLINGRULE_ID, V.CLIENT_ID, %1 AS CLIENT_NAME, I.DESCRIPTION AS INCIDENT_DESC")
            .arg(PersonNameSql(QStringLiteral("C"))),
        blankUnless("ShowIncidentPhysician", PersonNameSql(QStringLiteral("DR")), "INCIDENT_PHYSICIAN"),
        blankUnless("ShowIncidentPhysician", QStringLiteral("COALESCE(DR.CREDENTIALS, '')"), "PHYSICIAN_CREDENTIALS"),
        QStringLiteral("COALESCE(P.COMPANY_NAME, P.DISPLAY_NAME) AS PAYOR_NAME"),
        UsedColumns(ParamYes(call, QStringLiteral("ShowFinancials"))),
        blankUnless("ShowDiagnosisInfo", diagnosis.arg(QStringLiteral("CODE"), QStringLiteral("DIAGNOSIS"),
                                                       QStringLiteral("DIAGNOSIS_ID")), "DIAGNOSTIC_CODES"),
        blankUnless("ShowDiagnosisInfo", diagnosis.arg(QStringLiteral("DESCRIPTION"), QStringLiteral("BODYPART"),
                                                       QStringLiteral("BODYPART_ID")), "BODY_PARTS"),
        blankUnless("ShowDiagnosisInfo", diagnosis.arg(QStringLiteral("CODE"), QStringLiteral("INJURY"),
                                                       QStringLiteral("INJURY_ID")), "INJURY_CODES"),
        QStringLiteral("PC.PREAPPROVAL_TYPE, PC.PREAPPROVAL_DATE"),
        blankUnless("ShowAdjusterInfo", PersonNameSql(QStringLiteral("AJ")), "ADJUSTER_NAME"),
        blankUnless("ShowAdjusterInfo", QStringLiteral("COALESCE(AJ.WORK_PHONE, '')"), "ADJUSTER_PHONE")};
    // The three switches read above are declared here on top of the common list, since the export
    // does not offer them.
    return RunFunding(server, call,
                      FundingExpParams + QStringList{QStringLiteral("ShowAdjusterInfo"),
                                                     QStringLiteral("ShowIncidentPhysician"),
                                                     QStringLiteral("ShowDiagnosisInfo")},
                      columns.join(QStringLiteral(", ")));
}

// The export's "Total Remain $" is the authorised amount less the used one,
// whether the financial data is shown or not: the used amount always comes;
// "ShowFinancials" decides the export's own charges column, which the screen
// writes or leaves out.
TSOAReply FundingExp(TKalmoraServer &server, TCall &call)
{
    // The answer is dropped on purpose: the columns below are built with UsedColumns(true)
    // whatever the switch says.
    static_cast<void>(ParamYes(call, QStringLiteral("ShowFinancials")));
    return RunFunding(server, call, FundingExpParams,
                      QStringLiteral("V.CLIENT_ID, C.FIRST_NAME, C.LAST_NAME, C.HOME_EMAIL, C.WORK_EMAIL, I.DESCRIPTION "
                                     "AS INCIDENT_DESC, COALESCE(P.COMPANY_NAME, P.DISPLAY_NAME) AS PAYOR_NAME, %1, "
                                     "PC.PREAPPROVAL_TYPE, PC.PREAPPROVAL_DATE")
                          .arg(UsedColumns(true)));
}

// "FeeListingCreditCard": the clients' cards (first and second) whose expiry,
// as year x 100 + month, lies between "ExpireFrom" and "ExpireTo", of the
// offices where the caller holds the report's right.
TSOAReply FeeListingCreditCard(TKalmoraServer &server, TCall &call)
{
    // Declares its names itself and does not go through OpenReport, because the values to bind are
    // a fixed list here and no builder is needed.
    DeclareParams(call, {QStringLiteral("ExpireFrom"), QStringLiteral("ExpireTo")});
    // Both ends are included, and the numbers sort like the months they stand for: 11/2024 is
    // 202411 and 2/2025 is 202502, both between 202410 and 202503.
    const int from = ParamID(call, QStringLiteral("ExpireFrom")), to = ParamID(call, QStringLiteral("ExpireTo"));
    // The query for one of the two card slots, with %1 as the slot number inside the column names.
    // A client whose account number in that slot is blank gives no row, and a card whose type is
    // not a known payment method still comes, with an empty description.
    const QString card = QStringLiteral(
        "SELECT CL.ID AS CLIENT_ID, %2 AS CLIENT_NAME, PM.DESCRIPTION AS PAYMENT_METHOD, CL.CARD%1_ACCOUNTNO AS "
        "CARD_ACCOUNTNO, CL.CARD%1_MONTH AS EXPIRE_MONTH, CL.CARD%1_YEAR AS EXPIRE_YEAR FROM CLIENT CL JOIN CONTACT C "
        "ON C.ID = CL.ID LEFT JOIN PAYMENTMETHOD PM ON PM.ID = CL.CARD%1_TYPEID WHERE COALESCE(C.DELETED, 'N') <> 'Y' "
        "AND COALESCE(CL.DELETED, 'N') <> 'Y' AND TRIM(COALESCE(CL.CARD%1_ACCOUNTNO, '')) <> '' AND CAST(CL.CARD%1_YEAR AS INTEGER) * 100 + "
        "CAST(CL.CARD%1_MONTH AS INTEGER) BETWEEN ? AND ?%3");
    // The clients of the offices where the caller holds the report's right.
    const QString offices = KalmoraServerAreaHelpers::ReportOfficeCondition(call, QStringLiteral("CL.LOCATION_ID"));
    // The condition goes at the very end of the card query's WHERE, so it brings its own AND, or
    // nothing at all when it is empty.
    const QString at = offices.isEmpty() ? QString() : QStringLiteral(" AND ") + offices;
    // arg(1) or arg(2) first fills every %1, and only then do %2 and %3 take the name and the
    // offices. UNION ALL gives a client two rows when both cards expire in the range. The order is
    // by position: name, year, then month, so moving a column of the card query means changing
    // these numbers. Each half has its own pair of marks, hence the range twice.
    return ReportRows(server, call, QStringLiteral("%1 UNION ALL %2 ORDER BY 2 COLLATE NOCASE, 6, 5")
            .arg(card.arg(1).arg(PersonNameSql(QStringLiteral("C")), at),
                 card.arg(2).arg(PersonNameSql(QStringLiteral("C")), at)),
        {from, to, from, to});
}

// ----------------------------------------------------------- client listing

// The listing queries' parameters, in the listing's order; each summary and
// the export take a subset.
const QStringList ListingParams{
    QStringLiteral("ClientsRange"),     QStringLiteral("DateFrom"),        QStringLiteral("DateTo"),
    QStringLiteral("IncludeDiag"),      QStringLiteral("IncludePayor"),    QStringLiteral("IncludeAppt"),
    QStringLiteral("IncludePhysician"), QStringLiteral("IncludeEmp"),      QStringLiteral("ClientWithoutTRPlan"),
    QStringLiteral("IncludeAllIncidents"), QStringLiteral("IncludeReferralSource"), QStringLiteral("PostalDigits"),
    QStringLiteral("BirthMonthFrom"),   QStringLiteral("BirthMonthTo"),    QStringLiteral("BirthDayFrom"),
    QStringLiteral("BirthDayTo"),       QStringLiteral("AgeFrom"),         QStringLiteral("AgeTo"),
    QStringLiteral("AssessStartDate"),  QStringLiteral("AssessEndDate"),   QStringLiteral("AssessDateFlag"),
    QStringLiteral("ContactType"),      QStringLiteral("ContactID"),       QStringLiteral("ApptRange"),
    QStringLiteral("ApptCountFrom"),    QStringLiteral("ApptCountTo"),     QStringLiteral("PayorID"),
    QStringLiteral("ProviderID"),       QStringLiteral("DivisionID"),      QStringLiteral("LocationID"),
    QStringLiteral("ActionID"),         QStringLiteral("UserID")};

// The listing's parameter list less the names an export or summary does not take. A dropped name
// that is not in the list is passed over silently, so a misspelt one would leave its parameter
// declared.
QStringList ListingParamsWithout(const QStringList &ADropped)
{
    QStringList names = ListingParams;
    for (const QString &d : ADropped)
        names.removeAll(d);
    return names;
}

// SQL for the full years from a birth date to today: the difference of the years, less 1 while
// this year's birthday is still ahead, as SQLite gives 1 for a comparison that holds. Born
// 1990-06-15, a client is 34 on 2025-03-01 and 35 from 2025-06-15. Without a birth date the age is
// NULL. Today is SQLite's "now", which is in UTC.
QString Age(const QString &ABirth)
{
    return QStringLiteral("(CAST(strftime('%Y', 'now') AS INTEGER) - CAST(strftime('%Y', %1) AS INTEGER) - "
                          "(strftime('%m-%d', 'now') < strftime('%m-%d', %1)))")
        .arg(ABirth);
}

// The incident's appointments of a kind: attended, cancelled or rebooked, no-show.
QString ApptCount(int AKind)
{
    // AKind must be 1, 2 or 3, as it indexes this table less one. ListingIncidentFilters checks
    // ApptRange for that before it calls, and ListingColumns passes fixed numbers. The quotes are
    // part of the entries because they go into the IN list as they are.
    static const char *const Statuses[] = {"'A', 'C', 'L'", "'X', 'R'", "'N'"};
    return QStringLiteral("(SELECT COUNT(*) FROM APPOINTMENT A WHERE A.INCIDENT_ID = I.ID AND COALESCE(A.DELETED, 'N') "
                          "<> 'Y' AND A.STATUS IN (%1))")
        .arg(QLatin1String(Statuses[AKind - 1]));
}

// The client range: which incidents a client is listed with.
QString ListingRange(const TCall &call, QVariantList &ABinds)
{
    const int range = ParamID(call, QStringLiteral("ClientsRange"));
    // Puts the period's two days in the bind list and returns the matching condition, so a case
    // cannot have the one without the other.
    const auto between = [&](const QString &ADay) {
        ABinds << ParamDay(call, QStringLiteral("DateFrom")) << ParamDay(call, QStringLiteral("DateTo"));
        return QStringLiteral("%1 BETWEEN ? AND ?").arg(ADay);
    };
    switch (range) {
    // Every client, also one without any incident. The other ranges test columns of the incident,
    // which are NULL for such a client, and so leave the client out.
    case -1:
        return QStringLiteral("1 = 1");
    // Open incidents. The test on the ID is needed because a client without an incident has a NULL
    // discharge date too and would otherwise pass as open.
    case 1:
        return QStringLiteral("I.ID IS NOT NULL AND I.DISCHARGE_DATE IS NULL");
    case 2:
        return between(QStringLiteral("I.DISCHARGE_DATE"));
    // Incidents open at some time in the period: begun by its last day and not discharged before
    // its first. For 1 to 31 March, an incident of 10 February discharged on 5 March is listed,
    // and one discharged on 27 February is not.
    case 3:
        // The last day is bound before the first, unlike in the other cases, because the condition
        // compares the contact date with the end of the period first.
        ABinds << ParamDay(call, QStringLiteral("DateTo")) << ParamDay(call, QStringLiteral("DateFrom"));
        return QStringLiteral("I.CONTACT_DATE <= ? AND (I.DISCHARGE_DATE IS NULL OR I.DISCHARGE_DATE >= ?)");
    // By the day of the incident's first service. An incident without services has no such day and
    // is left out.
    case 4:
        return between(QStringLiteral("(SELECT MIN(S.SERVICE_DATE) FROM SERVICE_TRANSACTION S WHERE S.INCIDENT_ID = "
                                      "I.ID)"));
    case 5:
        return between(QStringLiteral("I.CONTACT_DATE"));
    }
    // A number outside the known ranges stops the report with an error, so that it cannot pass for
    // a listing of everyone.
    throw Exception(QStringLiteral("ClientsRange %1 is not a client range.").arg(range));
}

// The contact filter: the type's code and its place in the options screen's
// list ("DR0" family physician, "DR1" incident physician, "XX2" employer,
// "AJ3" adjuster, "XX4" other contact) decide how the contact is linked; two
// types share each code, so the code alone never does.
QString ListingContact(const TCall &call)
{
    // Returns an empty text when there is nothing to filter by, and the caller then adds no
    // condition. The contact ID is an integer and is written into the SQL.
    const int contact = ParamID(call, QStringLiteral("ContactID"));
    const QString type = VarToStr(call.Param(QStringLiteral("ContactType"))).trimmed().toUpper();
    // The type is looked at only together with a contact. An unknown type without a contact is
    // therefore ignored, while with one it reaches the exception below.
    if (type.isEmpty() || contact <= 0)
        return QString();
    // The code with its digit decides which column holds the contact. "XX4" looks in two places,
    // the incident's referral source and the client's referring facility, and a single arg call
    // fills both of its %1 marks.
    const std::pair<const char *, const char *> links[] = {
        {"DR0", "CL.FAMILY_DOCTORID = %1"},
        {"DR1", "I.INCIDENT_DOCTORID = %1"},
        {"XX2", "CL.EMPLOYERSCHOOL_CONTACTID = %1"},
        {"AJ3", "EXISTS (SELECT 1 FROM INCIDENT_POLICYCLAIM PC WHERE PC.INCIDENT_ID = I.ID AND PC.ADJUSTER_ID = %1)"},
        {"XX4", "(I.REFERRALSOURCE_ID = %1 OR CL.REFERRINGFACILITY_ID = %1)"},
    };
    for (const auto &[code, link] : links)
        if (type == QLatin1String(code))
            return QString::fromLatin1(link).arg(contact);
    // Reached only when no entry of the table fits. Returning no condition here would list every
    // client as if they all belonged to the chosen contact.
    throw Exception(QStringLiteral("ContactType <%1> is no contact type of the client listing.").arg(type));
}

void ListingBirthAndAge(const TCall &call, QStringList &AWhere)
{
    // The birthday filter needs both months; with only one of them set it is off. Its conditions
    // hold numbers only, so this method adds no binds.
    const int monthFrom = ParamID(call, QStringLiteral("BirthMonthFrom"));
    const int monthTo = ParamID(call, QStringLiteral("BirthMonthTo"));
    if (monthFrom > 0 && monthTo > 0) {
        // Without a first day the range begins on the 1st. Month and day are compared as one
        // number, month x 100 + day, so 5 March is 305.
        const int dayFrom = std::max(1, ParamID(call, QStringLiteral("BirthDayFrom")));
        // Without a last day the range runs to 31, which covers the end of a shorter month as
        // well. Months 3 to 5 without days become 301 to 531, that is 1 March to 31 May.
        const int dayTo = ParamID(call, QStringLiteral("BirthDayTo")) > 0 ? ParamID(call, QStringLiteral("BirthDayTo")) : 31;
        AWhere << QStringLiteral("CAST(strftime('%m', CL.BIRTH_DATE) AS INTEGER) * 100 + CAST(strftime('%d', "
                                 "CL.BIRTH_DATE) AS INTEGER) BETWEEN %1 AND %2")
                      .arg(monthFrom * 100 + dayFrom)
                      .arg(monthTo * 100 + dayTo);
    }
    // Zero is a real bound for the ages, and only a negative value switches it off. Both ends are
    // included. A client without a birth date has a NULL age and fails either test.
    if (const int from = ParamID(call, QStringLiteral("AgeFrom")); from >= 0)
        AWhere << QStringLiteral("%1 >= %2").arg(Age(QStringLiteral("CL.BIRTH_DATE"))).arg(from);
    if (const int to = ParamID(call, QStringLiteral("AgeTo")); to >= 0)
        AWhere << QStringLiteral("%1 <= %2").arg(Age(QStringLiteral("CL.BIRTH_DATE"))).arg(to);
}

void ListingIncidentFilters(const TCall &call, QStringList &AWhere, QVariantList &ABinds)
{
    // Two bits: 1 applies the start date, 2 the end date and 3 both. Each bit adds its condition
    // and its day together, which keeps the positional binds in line with the text.
    const int assess = ParamID(call, QStringLiteral("AssessDateFlag"));
    if (assess & 1) {
        AWhere << QStringLiteral("I.ASSESSMENT_DATE >= ?");
        ABinds << ParamDay(call, QStringLiteral("AssessStartDate"));
    }
    if (assess & 2) {
        AWhere << QStringLiteral("I.ASSESSMENT_DATE <= ?");
        ABinds << ParamDay(call, QStringLiteral("AssessEndDate"));
    }
    // Keeps the rows whose incident has no live treatment plan. A client listed without any
    // incident passes as well, because no plan can match a NULL incident.
    if (ParamYes(call, QStringLiteral("ClientWithoutTRPlan")))
        AWhere << QStringLiteral("NOT EXISTS (SELECT 1 FROM INCIDENT_TREATMENTPLAN TP WHERE TP.INCIDENT_ID = I.ID AND "
                                 "COALESCE(TP.DELETED, 'N') <> 'Y')");
    // ApptRange picks the kind of appointment to count, and a value outside 1 to 3 means no
    // filter. Both counts are included, so 0 to 0 finds the incidents with no appointment of that
    // kind.
    if (const int appt = ParamID(call, QStringLiteral("ApptRange")); appt >= 1 && appt <= 3)
        AWhere << QStringLiteral("%1 BETWEEN %2 AND %3")
                      .arg(ApptCount(appt))
                      .arg(ParamID(call, QStringLiteral("ApptCountFrom")))
                      .arg(ParamID(call, QStringLiteral("ApptCountTo")));
    // Any live billing rule of the incident with this payor will do, wherever it stands in the
    // billing order.
    if (const int payor = ParamID(call, QStringLiteral("PayorID")); payor > 0)
        AWhere << QStringLiteral("EXISTS (SELECT 1 FROM INCIDENT_BILLINGRULE R WHERE R.INCIDENT_ID = I.ID AND R.PARTY_ID "
                                 "= %1 AND COALESCE(R.DELETED, 'N') <> 'Y')")
                      .arg(payor);
    // A positive ID asks for that value and -2 for an incident where none is set; anything else
    // adds nothing. The -2 case also requires an incident, as a client without one would otherwise
    // count as an incident without a provider or division.
    const auto idOrNone = [&AWhere](int AValue, const char *AColumn) {
        if (AValue > 0)
            AWhere << QStringLiteral("%1 = %2").arg(QLatin1String(AColumn)).arg(AValue);
        else if (AValue == -2)
            AWhere << QStringLiteral("I.ID IS NOT NULL AND COALESCE(%1, 0) = 0").arg(QLatin1String(AColumn));
    };
    idOrNone(ParamID(call, QStringLiteral("ProviderID")), "I.PRIMARY_PROVIDERID");
    idOrNone(ParamID(call, QStringLiteral("DivisionID")), "I.DIVISION_ID");
}

// The listed client rows: every client with the incidents the options keep
// (only the latest one unless all are wanted), CLIENT_FLAG on a client's
// first row and INCIDENT_FLAG on rows with an incident.
QString ListingRows(TKalmoraServer &server, const TCall &call, QVariantList &ABinds)
{
    // A therapy group keeps a client record of its own; it is no client of the listing.
    QStringList where{QStringLiteral("C.CONTACT_TYPE = 'PT' AND COALESCE(C.DELETED, 'N') <> 'Y'"),
                      ListingRange(call, ABinds)};
    // The call order matters from here on: the question marks are positional, and ListingRange in
    // the first list has already added its days. This step adds conditions without binds.
    ListingBirthAndAge(call, where);
    // Adds its conditions and binds after those of the range. The conditions that follow carry no
    // binds from this method, so the list of values is complete here as far as the filters shown
    // go.
    ListingIncidentFilters(call, where, ABinds);
    if (const QString contact = ListingContact(call); !contact.isEmpty())
        where << contact;
    if (const QString offices = KalmoraServerAreaHelpers::ReportOfficeCondition(call, QStringLiteral("LocationID"), QStringLiteral("CL.LOCATION_ID"));
        !offices.isEmpty())
        where << offices;
    // As in the funding report, a provider limited to their own incidents sees only those. The
    // test on the incident is part of the inner query, so it also decides which incident counts as
    // the latest.
    if (const int own = OwnReportProvider(server, call.Session.UserID); own >= 0)
        where << QStringLiteral("COALESCE(I.PRIMARY_PROVIDERID, 0) = %1").arg(own);
    // The rank is given after the filters have run, so rank 1 is the latest of the incidents that
    // passed them and not the latest of all. If a client's newest incident is discharged and the
    // range asks for open ones, the older open incident takes rank 1.
    const QString keep = ParamYes(call, QStringLiteral("IncludeAllIncidents")) ? QStringLiteral("1 = 1")
                                                                               : QStringLiteral("K.INCIDENT_RANK = 1");
    // Deleted incidents are shut out in the ON part, so their client still has a row with a NULL
    // incident. The inner query ranks by contact date, newest first, and the outer one sets
    // CLIENT_FLAG on the lowest rank left. A client with three listed incidents gets the flags 1,
    // 0 and 0, and the summaries count the client once by taking only the 1.
    return QStringLiteral(
               "SELECT K.*, CASE WHEN ROW_NUMBER() OVER (PARTITION BY K.CLIENT_ID ORDER BY K.INCIDENT_RANK) = 1 THEN 1 "
               "ELSE 0 END AS CLIENT_FLAG, CASE WHEN K.INCIDENT_ID IS NULL THEN 0 ELSE 1 END AS INCIDENT_FLAG FROM "
               "(SELECT C.ID AS CLIENT_ID, I.ID AS INCIDENT_ID, ROW_NUMBER() OVER (PARTITION BY C.ID ORDER BY "
               "I.CONTACT_DATE DESC, I.ID DESC) AS INCIDENT_RANK FROM CONTACT C JOIN CLIENT CL ON CL.ID = C.ID LEFT "
               "JOIN INCIDENT I ON I.CLIENT_ID = C.ID AND COALESCE(I.DELETED, 'N') <> 'Y' WHERE %1) K WHERE %2")
        .arg(where.join(QStringLiteral(" AND ")), keep);
}

// The columns of a listed row by field name; a field without one travels empty.
QHash<QString, QString> ListingColumns(const TCall &call)
{
    // The export has none of the printed listing's "include" switches: it
    // lists every column it declares.
    const bool exported = call.Request.Func.compare(QLatin1String("ClientListing"), Qt::CaseInsensitive) != 0;
    // Gives the expression or NULL for a column under an "include" switch. In the export only
    // IncludeReferralSource still decides.
    const auto when = [&call, exported](const char *ASwitch, const QString &AValue) {
        // ClientListing does not declare the other switches for the export. Thanks to this test
        // the || below stops before it reads one of them.
        const bool unswitched = exported && QLatin1String(ASwitch) != QLatin1String("IncludeReferralSource");
        return unswitched || ParamYes(call, QLatin1String(ASwitch)) ? AValue : QStringLiteral("NULL");
    };
    // The party of the first live billing rule, whoever that is. The numbered payor columns
    // further down skip rules whose party is the client, so PAYOR_NAME and PAYOR_NAME1 can name
    // different parties.
    const QString firstPayor = QStringLiteral("(SELECT R.PARTY_ID FROM INCIDENT_BILLINGRULE R WHERE R.INCIDENT_ID = "
                                              "I.ID AND COALESCE(R.DELETED, 'N') <> 'Y' ORDER BY R.ORDINAL, R.ID LIMIT 1)");
    // The incident's diagnosis code at a given place in its order, with OFFSET counting from 0.
    // Past the last diagnosis the result is NULL.
    const QString diag = QStringLiteral("(SELECT D.CODE FROM INCIDENT_DIAGNOSIS X JOIN DIAGNOSIS D ON D.ID = "
                                        "X.DIAGNOSIS_ID WHERE X.INCIDENT_ID = I.ID AND COALESCE(X.DELETED, 'N') <> 'Y' "
                                        "ORDER BY X.ORDINAL, X.ID LIMIT 1 OFFSET %1)");
    // The values are SQL expressions on the aliases that ListingSelect joins, so an alias renamed
    // there has to be changed here too. Details that have no join of their own are read with a
    // correlated subquery, which cannot multiply the listed rows.
    QHash<QString, QString> c{
        {"CLIENT_ID", "L.CLIENT_ID"}, {"SALUTATION", "C.SALUTATION"}, {"FIRST_NAME", "C.FIRST_NAME"},
        {"LAST_NAME", "C.LAST_NAME"}, {"CLIENT_NAME", PersonNameSql(QStringLiteral("C"))}, {"BIRTH_DATE", "CL.BIRTH_DATE"},
        {"GENDER", "CL.GENDER"}, {"AGE", Age(QStringLiteral("CL.BIRTH_DATE"))}, {"HEALTH_NUMBER", "CL.HEALTH_NUMBER"},
        {"FILE_NUMBER", "CL.FILE_NUMBER"}, {"HOME_PHONE", "C.HOME_PHONE"}, {"WORK_PHONE", "C.WORK_PHONE"},
        {"OTHER_PHONE", "C.OTHER_PHONE"}, {"HOME_EMAIL", "C.HOME_EMAIL"}, {"HOMEEMAIL_CONTACT", "CL.HOMEEMAIL_CONTACT"},
        {"WORK_EMAIL", "C.WORK_EMAIL"}, {"WORKEMAIL_CONTACT", "CL.WORKEMAIL_CONTACT"}, {"STREET", "C.STREET"},
        {"CITY", "C.CITY"}, {"REGION", "(SELECT RG.CODE FROM REGIONS RG WHERE RG.ID = C.REGION_ID)"},
        {"COUNTRY_ID", "C.COUNTRY_ID"}, {"POSTAL_CODE", "C.POSTAL_CODE"}, {"PROVIDER_NAME", PersonNameSql(QStringLiteral("MP"))},
        {"MANAGING_PROVIDER", PersonNameSql(QStringLiteral("MP"))}, {"INCIDENT_DESCRIPTION", "I.DESCRIPTION"},
        {"INJURY_DATE", "I.INJURY_DATE"}, {"CONTACT_DATE", "I.CONTACT_DATE"}, {"ASSESSMENT_DATE", "I.ASSESSMENT_DATE"},
        {"DISCHARGE_DATE", "I.DISCHARGE_DATE"}, {"DIVISION_NAME", "DV.DESCRIPTION"}, {"INCIDENT_ID", "L.INCIDENT_ID"},
        {"CLIENT_FLAG", "L.CLIENT_FLAG"}, {"INCIDENT_FLAG", "L.INCIDENT_FLAG"}, {"OCCUPATION", "CL.OCCUPATION"},
        {"EMPLOYER_NAME", when("IncludeEmp", "(SELECT COALESCE(E.COMPANY_NAME, E.DISPLAY_NAME) FROM CONTACT E WHERE "
                                             "E.ID = CL.EMPLOYERSCHOOL_CONTACTID)")},
        {"PAYOR_NAME", when("IncludePayor", QStringLiteral("(SELECT COALESCE(P.COMPANY_NAME, P.DISPLAY_NAME) FROM "
                                                           "CONTACT P WHERE P.ID = %1)").arg(firstPayor))},
        {"DIAGNOSIS_CODES", when("IncludeDiag", "(SELECT GROUP_CONCAT(D.CODE, ', ') FROM INCIDENT_DIAGNOSIS X JOIN "
                                                "DIAGNOSIS D ON D.ID = X.DIAGNOSIS_ID WHERE X.INCIDENT_ID = I.ID AND "
                                                "COALESCE(X.DELETED, 'N') <> 'Y')")},
        {"FIRST_APPT", when("IncludeAppt", "(SELECT MIN(A.APPOINTMENT_DATE) FROM APPOINTMENT A WHERE A.INCIDENT_ID = "
                                           "I.ID AND COALESCE(A.DELETED, 'N') <> 'Y')")},
        {"ATTENDED_COUNT", when("IncludeAppt", ApptCount(1))}, {"CANCELREBOOK_COUNT", when("IncludeAppt", ApptCount(2))},
        {"NOSHOW_COUNT", when("IncludeAppt", ApptCount(3))},
        {"PHYSICIAN_NAME", when("IncludePhysician", PersonNameSql(QStringLiteral("DR")))},
        {"PHYSICIAN_FIRSTNAME", "DR.FIRST_NAME"}, {"PHYSICIAN_LASTNAME", "DR.LAST_NAME"},
        {"REFERRAL_SOURCE", when("IncludeReferralSource", QStringLiteral("COALESCE(NULLIF(%1, ''), RS.COMPANY_NAME)")
                                                              .arg(PersonNameSql(QStringLiteral("RS"))))},
        {"REFERRALSOURCE_LASTNAME", when("IncludeReferralSource", "RS.LAST_NAME")},
        {"REFERRALSOURCE_FIRSTNAME", when("IncludeReferralSource", "RS.FIRST_NAME")},
        {"NO_FURTHER_CONTACT", "I.NO_FURTHER_CONTACT"}, {"PREFER_LANGUAGE", "CL.PREFER_LANGUAGE"},
        {"ALLERGIES", "CL.ALLERGIES"}, {"ON_HOLD", "CL.ON_HOLD"}, {"AT_HOME", "I.AT_HOME"}, {"WC_ID", "C.WC_ID"},
        {"AUTOCALL_PHONE", "C.AUTOCALL_PHONE"}, {"AUTOTEXT_PHONE", "C.AUTOTEXT_PHONE"},
        {"EMERGENCY_CONTACT_LASTNAME", "CL.EMERGENCY_CONTACT_LASTNAME"},
        {"EMERGENCY_CONTACT_FIRSTNAME", "CL.EMERGENCY_CONTACT_FIRSTNAME"}, {"EMERGENCY_PHONE", "CL.EMERGENCY_PHONE"},
        {"FAMILYDOCTOR_FIRSTNAME", "FD.FIRST_NAME"}, {"FAMILYDOCTOR_LASTNAME", "FD.LAST_NAME"},
        {"INTAKE_CURRENTMEDICATIONS", "I.INTAKE_CURRENTMEDICATIONS"}, {"EMPLOYER_COUNTY", "CL.COUNTY"},
        {"SERVICE_LOCATION", "(SELECT COALESCE(SL.COMPANY_NAME, SL.DISPLAY_NAME) FROM CONTACT SL WHERE SL.ID = "
                             "I.SERVICELOCATION_ID)"},
        {"RACE_DESCRIPTION", "(SELECT RC.DESCRIPTION FROM RACE RC WHERE RC.ID = CL.RACE_ID)"},
    };
    // The fields are numbered from 1 and the offsets from 0: DIAG_CODE1 reads offset 0 and
    // DIAG_CODE4 offset 3.
    for (int i = 0; i < 4; ++i)
        c.insert(QStringLiteral("DIAG_CODE%1").arg(i + 1), diag.arg(i));
    // The export's payors: the incident's first two in billing order, each
    // with its policy and claim numbers of the incident.
    for (int n = 1; n <= 2; ++n) {
        // The ID of the nth payor, leaving out the rules the client pays. With the client first in
        // billing order and an insurer second, PAYOR_NAME1 is the insurer and PAYOR_NAME2 stays
        // empty.
        const QString payor = QStringLiteral("(SELECT R.PARTY_ID FROM INCIDENT_BILLINGRULE R WHERE R.INCIDENT_ID = I.ID AND "
                                             "R.PARTY_ID <> I.CLIENT_ID AND COALESCE(R.DELETED, 'N') <> 'Y' ORDER BY "
                                             "R.ORDINAL, R.ID LIMIT 1 OFFSET %1)")
                                  .arg(n - 1);
        // An incident with only one payor gives NULL for the second ID, so the name and the four
        // numbers of that payor come out NULL as well.
        c.insert(QStringLiteral("PAYOR_NAME%1").arg(n),
                 QStringLiteral("(SELECT COALESCE(P.COMPANY_NAME, P.DISPLAY_NAME) FROM CONTACT P WHERE P.ID = %1)").arg(payor));
        // Each number is read from the incident's policy claim with the same payor as the name
        // above, so the number columns with a 1 or a 2 belong to the payor column with that digit.
        for (const char *number : {"POLICY_NUMBER", "GROUP_NUMBER", "ID_NUMBER", "CLAIM_NUMBER"})
            c.insert(QStringLiteral("%1%2").arg(QLatin1String(number)).arg(n),
                     QStringLiteral("(SELECT PC.%1 FROM INCIDENT_POLICYCLAIM PC WHERE PC.INCIDENT_ID = I.ID AND "
                                    "PC.PAYOR_ID = %2)")
                         .arg(QLatin1String(number), payor));
    }
    // Takes the live guardian record with the highest ID when a client has several. That ID is
    // used directly as the guardian's CONTACT ID.
    const QString guardian = QStringLiteral("(SELECT G.%1 FROM CONTACT G WHERE G.ID = (SELECT MAX(X.ID) FROM CLIENT_GUARDIAN "
                                            "X WHERE X.CLIENT_ID = CL.ID AND COALESCE(X.DELETED, 'N') <> 'Y'))");
    // The code of the first diagnosis row that has an entry in the given table. The inner join
    // skips rows without one, so the injury and the body part of an incident can come from two
    // different rows.
    const QString firstRow = QStringLiteral("(SELECT T.CODE FROM INCIDENT_DIAGNOSIS X JOIN %1 T ON T.ID = X.%2 WHERE "
                                            "X.INCIDENT_ID = I.ID AND COALESCE(X.DELETED, 'N') <> 'Y' ORDER BY X.ORDINAL, "
                                            "X.ID LIMIT 1)");
    // Merges a second map into the first. A name given in both would take the value from here, so
    // a field is best kept in one place only.
    c.insert({{QStringLiteral("GUARDIAN_FIRSTNAME"), guardian.arg(QStringLiteral("FIRST_NAME"))},
              {QStringLiteral("GUARDIAN_LASTNAME"), guardian.arg(QStringLiteral("LAST_NAME"))},
              {QStringLiteral("INJURY_CODE"), firstRow.arg(QStringLiteral("INJURY"), QStringLiteral("INJURY_ID"))},
              {QStringLiteral("BODYPART_CODE"), firstRow.arg(QStringLiteral("BODYPART"), QStringLiteral("BODYPART_ID"))},
              {QStringLiteral("DISCHARGE_STATUS"),
               QStringLiteral("(SELECT G.DESCRIPTION FROM DISCHARGE_CATEGORY G WHERE G.ID = I.DISCHARGE_CATEGORYID)")},
              {QStringLiteral("TREATMENT_LOCATION"),
               QStringLiteral("(SELECT COALESCE(TL.COMPANY_NAME, TL.DISPLAY_NAME) FROM CONTACT TL WHERE TL.ID = "
                              "I.TREATMENTLOCATION_ID)")},
              {QStringLiteral("FUNC_LEVEL"),
               QStringLiteral("(SELECT F.DESCRIPTION FROM FUNCTIONALITY_LEVEL F WHERE F.ID = I.FUNCTIONALITYLEVEL_ID)")}});
    return c;
}

QString ListingSelect(TKalmoraServer &server, const TCall &call, const QList<TSOAFieldInfo> &AFields,
                      QVariantList &ABinds)
{
    // The catalogue's fields say what to select and this map says how to get each of them. A new
    // field therefore needs an entry in ListingColumns before it can carry a value.
    const QHash<QString, QString> columns = ListingColumns(call);
    const QString select = DeclaredSelect(AFields, columns, TDeclaredName::AsDeclared, TDeclaredAlias::Named);
    // The rows in L hold only IDs, the rank and the flags, so the tables are joined again for
    // their columns. The order puts a client's flagged row first and the others below it, newest
    // contact first. The bound marks all stand inside ListingRows; a mark added to the columns
    // comes earlier in the text, and its value would have to be pushed earlier too.
    return QStringLiteral("SELECT %1 FROM (%2) L JOIN CONTACT C ON C.ID = L.CLIENT_ID JOIN CLIENT CL ON CL.ID = "
                          "L.CLIENT_ID LEFT JOIN INCIDENT I ON I.ID = L.INCIDENT_ID LEFT JOIN CONTACT MP ON MP.ID = "
                          "I.PRIMARY_PROVIDERID LEFT JOIN DIVISION DV ON DV.ID = I.DIVISION_ID LEFT JOIN CONTACT DR ON "
                          "DR.ID = I.INCIDENT_DOCTORID LEFT JOIN CONTACT FD ON FD.ID = CL.FAMILY_DOCTORID LEFT JOIN "
                          "CONTACT RS ON RS.ID = I.REFERRALSOURCE_ID ORDER BY C.LAST_NAME COLLATE NOCASE, C.FIRST_NAME "
                          "COLLATE NOCASE, L.CLIENT_ID, L.CLIENT_FLAG DESC, I.CONTACT_DATE DESC, L.INCIDENT_ID DESC")
        .arg(select, ListingRows(server, call, ABinds));
}

TSOAReply ClientListing(TKalmoraServer &server, TCall &call)
{
    // One handler serves the listing and its export, told apart by the called function's name
    // without regard to case. The export leaves out the five display switches and PostalDigits,
    // and ListingColumns makes the same test to decide what those switches would have shown.
    const QStringList params = call.Request.Func.compare(QLatin1String("ClientListing"), Qt::CaseInsensitive) == 0
                                   ? ListingParams
                                   : ListingParamsWithout({QStringLiteral("IncludeDiag"), QStringLiteral("IncludePayor"),
                                                           QStringLiteral("IncludeAppt"), QStringLiteral("IncludePhysician"),
                                                           QStringLiteral("IncludeEmp"), QStringLiteral("PostalDigits")});
    return OpenReport(server, call, params, [&](QVariantList &ABinds) {
        // The function's own name picks its field list, so the two calls give different columns
        // from the same rows and joins.
        return ListingSelect(server, call, CatalogueFunctionFields(Report, call.Request.Func), ABinds);
    });
}

// The gender summary: clients per gender in eight age bands; nothing when the analysis is off.
TSOAReply ClientListingSummaryByGender(TKalmoraServer &server, TCall &call)
{
    // The display switches play no part in a count and are not declared; the switch for the
    // analysis itself is added.
    return OpenReport(
        server, call,
        ListingParamsWithout({QStringLiteral("IncludeDiag"), QStringLiteral("IncludePayor"), QStringLiteral("IncludeAppt"),
                              QStringLiteral("IncludePhysician"), QStringLiteral("IncludeEmp"),
                              QStringLiteral("IncludeReferralSource")}) +
            QStringList{QStringLiteral("ShowGenderAgeAnalysis")},
        [&](QVariantList &ABinds) {
            // Nine limits for eight bands, each from its limit up to but not including the next.
            // An age of 25 falls into AGE2 (25 to 34), not AGE1, and the 1000 leaves the last band
            // open upwards. A client without a birth date is in no band, though the row of that
            // gender still appears.
            static const int Bands[] = {0, 18, 25, 35, 45, 55, 65, 75, 1000};
            QStringList bands;
            for (int i = 0; i < 8; ++i)
                bands << QStringLiteral("SUM(CASE WHEN AGE >= %1 AND AGE < %2 THEN 1 ELSE 0 END) AS AGE%3")
                             .arg(Bands[i])
                             .arg(Bands[i + 1])
                             .arg(i);
            // With the analysis off the condition never holds, and the grouped query then returns
            // no rows but keeps its columns.
            const QString on = ParamYes(call, QStringLiteral("ShowGenderAgeAnalysis")) ? QStringLiteral("1 = 1")
                                                                                       : QStringLiteral("0 = 1");
            // Only rows with CLIENT_FLAG 1 are taken, so a client with several listed incidents is
            // counted once. Clients without a gender gather under an empty text. The age is worked
            // out in the inner query, so the eight sums can refer to it by name.
            return QStringLiteral("SELECT COALESCE(CL.GENDER, '') AS GENDER, %1 FROM (SELECT CL.GENDER, %2 AS AGE FROM "
                                  "(%3) L JOIN CLIENT CL ON CL.ID = L.CLIENT_ID WHERE L.CLIENT_FLAG = 1) CL WHERE %4 "
                                  "GROUP BY 1 ORDER BY 1")
                .arg(bands.join(QStringLiteral(", ")), Age(QStringLiteral("CL.BIRTH_DATE")),
                     ListingRows(server, call, ABinds), on);
        });
}

// The postal summary: clients per leading postal-code digits (the whole code with no count).
TSOAReply ClientListingSummaryByPostal(TKalmoraServer &server, TCall &call)
{
    // Takes the same clients as the listing, with the filters of ListingRows, and drops the
    // switches that only choose the listing's columns.
    return OpenReport(
        server, call,
        ListingParamsWithout({QStringLiteral("IncludeDiag"), QStringLiteral("IncludePayor"), QStringLiteral("IncludeAppt"),
                              QStringLiteral("IncludePhysician"), QStringLiteral("IncludeEmp"),
                              QStringLiteral("IncludeReferralSource")}),
        [&](QVariantList &ABinds) {
            // Blanks are taken out before the code is cut, so they do not use up a place: "M5V
            // 2T6" with 4 digits gives "M5V2". With 0 or less the stored code is used as it is,
            // blanks included.
            const int digits = ParamID(call, QStringLiteral("PostalDigits"));
            const QString code = digits > 0 ? QStringLiteral("substr(REPLACE(COALESCE(C.POSTAL_CODE, ''), ' ', ''), 1, %1)")
                                                  .arg(digits)
                                            : QStringLiteral("COALESCE(C.POSTAL_CODE, '')");
            // Grouping by column 1 means by the shortened code. Clients without a postal code form
            // a group of their own under an empty text, and the flag again counts each client
            // once.
            return QStringLiteral("SELECT %1 AS PROXY_POSTALCODE, COUNT(*) AS TOTAL_CLIENTS FROM (%2) L JOIN CONTACT C ON "
                                  "C.ID = L.CLIENT_ID WHERE L.CLIENT_FLAG = 1 GROUP BY 1 ORDER BY 1")
                .arg(code, ListingRows(server, call, ABinds));
        });
}

// ---------------------------------------------------------------- referrals

const QStringList ReferralExpParams{
    QStringLiteral("StartDate"),  QStringLiteral("EndDate"),    QStringLiteral("DateType"),
    QStringLiteral("DateFields"), QStringLiteral("DataType"),   QStringLiteral("ShowFinancials"),
    QStringLiteral("CategoryType"), QStringLiteral("PhysicianTypeID"), QStringLiteral("ReferralID"),
    QStringLiteral("ClientKind"), QStringLiteral("DivisionID"), QStringLiteral("LocationID"),
    QStringLiteral("ZoneID"),     QStringLiteral("ActionID"),   QStringLiteral("UserID")};
// Built from the list above it, which works because objects of one source file are initialised in
// the order they are written. It must stay below ReferralExpParams.
const QStringList ReferralParams =
    ReferralExpParams + QStringList{QStringLiteral("ShowAddress"), QStringLiteral("AdditionalInfo")};

// Per referred incident: its source (the referral contact, or the client's
// family or the incident's physician), the day it is read by, the visits and
// the money of the chosen kind, and whether the client came before.
QString ReferredIncidents(const TCall &call)
{
    // The category has two uses. "-2" and "-3" change which contact counts as the source, here; a
    // value such as "C12" leaves the referral source in place and is applied as a filter in
    // ReferralFilters.
    const QString category = VarToStr(call.Param(QStringLiteral("CategoryType")));
    const QString source = category == QLatin1String("-2")   ? QStringLiteral("CL.FAMILY_DOCTORID")
                           : category == QLatin1String("-3") ? QStringLiteral("I.INCIDENT_DOCTORID")
                                                             : QStringLiteral("I.REFERRALSOURCE_ID");
    // The day that the date range in ReferralFilters tests and that the reports show as
    // REFERRAL_DATE. Type 4 is the client's earliest contact over all live incidents, so each
    // incident of a client has the same day. Any number other than 1, 3 and 4 means the incident's
    // own contact date.
    const int dateType = ParamID(call, QStringLiteral("DateType"));
    const QString day = dateType == 1   ? QStringLiteral("I.REFERRAL_DATE")
                        : dateType == 3 ? QStringLiteral("I.ASSESSMENT_DATE")
                        : dateType == 4 ? QStringLiteral("(SELECT MIN(F.CONTACT_DATE) FROM INCIDENT F WHERE F.CLIENT_ID "
                                                         "= I.CLIENT_ID AND COALESCE(F.DELETED, 'N') <> 'Y')")
                                        : QStringLiteral("I.CONTACT_DATE");
    // 1 asks for what was charged and 2 for the payments applied; any other number adds both kinds
    // of what was applied.
    const int dataType = ParamID(call, QStringLiteral("DataType"));
    // The ledger's figure of the incident's live lines: what they were
    // charged, or what was applied to them (write-offs too unless DataType 2).
    using namespace KalmoraPaymentLedger;
    const QString figure = dataType == 1   ? LineChargedSql(QStringLiteral("F"))
                           : dataType == 2 ? LineAppliedSql(TApplied::Payments, QStringLiteral("F"))
                                           : LineAppliedSql(TApplied::Both, QStringLiteral("F"));
    // The sum is taken for one incident in a subquery of its own. The visit days are counted in
    // another, so several charge lines for one service cannot inflate that count.
    const QString money = QStringLiteral("(SELECT %1 FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION S ON S.ID = "
                                         "F.TRANSACTION_ID WHERE S.INCIDENT_ID = I.ID AND %2)")
                              .arg(ExactSumSql(figure), LiveChargeLineCondition(QStringLiteral("F"), QStringLiteral("S")));
    // Selects all of the incident's columns, so the outer query can use B.DIVISION_ID or
    // B.PRIMARY_PROVIDERID directly. RETURNED goes by the ID and not by a date: of a client's live
    // incidents 10 and 14, the first gets 0 and the second 1. No value is bound here, which
    // ReferralFilters relies on for the order of its own.
    return QStringLiteral(
               "SELECT I.*, %1 AS SOURCE_ID, %2 AS DAY, %3 AS MONEY, (SELECT COUNT(DISTINCT S.SERVICE_DATE) FROM "
               "SERVICE_TRANSACTION S WHERE S.INCIDENT_ID = I.ID AND %4) AS VISIT_DAYS, (SELECT MIN(S.SERVICE_DATE) FROM "
               "SERVICE_TRANSACTION S WHERE S.INCIDENT_ID = I.ID AND %4) AS FIRST_DAY, EXISTS (SELECT 1 FROM INCIDENT E "
               "WHERE E.CLIENT_ID = I.CLIENT_ID AND E.ID < I.ID AND COALESCE(E.DELETED, 'N') <> 'Y') AS RETURNED FROM "
               "INCIDENT I JOIN CLIENT CL ON CL.ID = I.CLIENT_ID WHERE COALESCE(I.DELETED, 'N') <> 'Y'")
        .arg(source, day, money, PostedServiceCondition(QStringLiteral("S")));
}

QStringList ReferralFilters(TKalmoraServer &server, const TCall &call, QVariantList &ABinds)
{
    // Starts with a condition that always applies, as the funding filters do, so the WHERE text
    // has at least one entry. The aliases here are those of ReferralSelect, with B for the
    // referred incident and RS for its source.
    QStringList where{QStringLiteral("COALESCE(C.DELETED, 'N') <> 'Y'")};
    // Two bits: 1 applies the start date, 2 the end date and 3 both. An incident whose chosen day
    // is NULL, such as one without an assessment date, drops out as soon as either bit is set.
    const int fields = ParamID(call, QStringLiteral("DateFields"));
    if (fields & 1) {
        where << QStringLiteral("B.DAY >= ?");
        ABinds << ParamDay(call, QStringLiteral("StartDate"));
    }
    if (fields & 2) {
        where << QStringLiteral("B.DAY <= ?");
        ABinds << ParamDay(call, QStringLiteral("EndDate"));
    }
    const QString category = VarToStr(call.Param(QStringLiteral("CategoryType")));
    // The physician type comes before the category: 1 keeps doctors and 2 the other contacts, and
    // only without either is a "C" category looked at. For "C12" the text after the letter gives
    // 12. Each of these tests the source's own record, so incidents without a source drop out.
    const int physician = ParamID(call, QStringLiteral("PhysicianTypeID"));
    if (physician == 1)
        where << QStringLiteral("RS.CONTACT_TYPE = 'DR'");
    else if (physician == 2)
        where << QStringLiteral("RS.CONTACT_TYPE <> 'DR'");
    else if (category.startsWith(u'C'))
        where << QStringLiteral("%1 = %2").arg(ContactCategory(QStringLiteral("RS"))).arg(category.mid(1).toInt());
    // -2 asks for the incidents without a source, a positive ID for one source; any other value
    // leaves all of them.
    const int referral = ParamID(call, QStringLiteral("ReferralID"));
    if (referral == -2)
        where << QStringLiteral("B.SOURCE_ID IS NULL");
    else if (referral > 0)
        where << QStringLiteral("B.SOURCE_ID = %1").arg(referral);
    // 1 means new clients and 2 returning ones, so kind - 1 is exactly the 0 or 1 that RETURNED
    // holds. Other numbers keep both.
    const int kind = ParamID(call, QStringLiteral("ClientKind"));
    if (kind == 1 || kind == 2)
        where << QStringLiteral("B.RETURNED = %1").arg(kind - 1);
    if (const int division = ParamID(call, QStringLiteral("DivisionID")); division > 0)
        where << QStringLiteral("B.DIVISION_ID = %1").arg(division);
    if (const QString offices = KalmoraServerAreaHelpers::ReportOfficeCondition(call, QStringLiteral("LocationID"), QStringLiteral("CL.LOCATION_ID"));
        !offices.isEmpty())
        where << offices;
    if (const int zone = ParamID(call, QStringLiteral("ZoneID")); zone > 0)
        where << QStringLiteral("C.ZONE_ID = %1").arg(zone);
    // Tests the incident's primary provider, not the doctor who referred the client.
    if (const int own = OwnReportProvider(server, call.Session.UserID); own >= 0)
        where << QStringLiteral("COALESCE(B.PRIMARY_PROVIDERID, 0) = %1").arg(own);
    return where;
}

QString ReferralSelect(const TCall &call, const QString &AColumns, const QStringList &AWhere, const QString &ATail)
{
    // The source and everything that hangs on it are LEFT JOINs, so an incident without a source
    // stays in the report. All five texts go in with one arg call, which does not scan inserted
    // text for further marks.
    return QStringLiteral("SELECT %1 FROM (%2) B JOIN CONTACT C ON C.ID = B.CLIENT_ID JOIN CLIENT CL ON CL.ID = "
                          "B.CLIENT_ID LEFT JOIN CONTACT RS ON RS.ID = B.SOURCE_ID LEFT JOIN CONTACT_CATEGORY CC ON CC.ID "
                          "= %5 LEFT JOIN CONTACT DR ON DR.ID = B.INCIDENT_DOCTORID LEFT JOIN CONTACT "
                          "FD ON FD.ID = CL.FAMILY_DOCTORID LEFT JOIN CONTACT MP ON MP.ID = B.PRIMARY_PROVIDERID LEFT "
                          "JOIN DIVISION DV ON DV.ID = B.DIVISION_ID WHERE %3 %4")
        .arg(AColumns, ReferredIncidents(call), AWhere.join(QStringLiteral(" AND ")), ATail,
             ContactCategory(QStringLiteral("RS")));
}

TSOAReply RunReferral(TKalmoraServer &server, TCall &call, const QStringList &AParams, const QString &AColumns,
                      const QString &ATail)
{
    return OpenReport(server, call, AParams, [&](QVariantList &ABinds) {
        // The filters run first and fill the binds. Neither the columns nor ReferredIncidents use
        // a question mark, so the marks in the WHERE part are the only ones and match the list in
        // order.
        const QStringList where = ReferralFilters(server, call, ABinds);
        return ReferralSelect(call, AColumns, where, ATail);
    });
}

// The source's category and name as the report groups them.
QString CategoryColumn()
{
    // Three steps: empty without a source, the category's description if it has one, otherwise
    // "Doctors" for a doctor and an empty text for anyone else. The alias is part of the text, so
    // this can stand in a column list but not in a condition.
    return QStringLiteral("CASE WHEN B.SOURCE_ID IS NULL THEN '' ELSE COALESCE(CC.DESCRIPTION, CASE RS.CONTACT_TYPE WHEN "
                          "'DR' THEN 'Doctors' ELSE '' END) END AS REFERRAL_CATEGORY");
}

QString SourceColumn()
{
    // A person's name if there is one, otherwise the company's, since an organisation as a source
    // has no personal name. Incidents without a source share one fixed label and so fall into a
    // single group in the summary.
    return QStringLiteral("CASE WHEN B.SOURCE_ID IS NULL THEN '<No referral source>' ELSE COALESCE(NULLIF(%1, ''), "
                          "RS.COMPANY_NAME) END AS REFERRAL_SOURCE")
        .arg(PersonNameSql(QStringLiteral("RS")));
}

TSOAReply Referral(TKalmoraServer &server, TCall &call)
{
    const bool address = ParamYes(call, QStringLiteral("ShowAddress"));
    // Two bits: 1 shows the family physician and 2 the incident's physician. A bit that is off
    // leaves its column in place with an empty text.
    const int info = ParamID(call, QStringLiteral("AdditionalInfo"));
    // An address column of the source, or NULL under the same name when addresses are not wanted,
    // so the fields stay the same.
    const auto ref = [address](const char *AColumn, const char *AName) {
        return (address ? QStringLiteral("RS.") + QLatin1String(AColumn) : QStringLiteral("NULL")) +
               QStringLiteral(" AS ") + QLatin1String(AName);
    };
    // The tail below sorts by position, where 1 is the category and 4 the source's name (%11,
    // after the company and the source's ID). A column added before these would silently change
    // the order.
    const QString sql = QStringLiteral(
        "%1, COALESCE(RS.COMPANY_NAME, '') AS REFERRAL_COMPANY, B.SOURCE_ID AS REFERRALSOURCE_ID, %11, %2, %3, "
        "(SELECT RG.CODE FROM REGIONS RG "
        "WHERE RG.ID = RS.REGION_ID) AS REF_REGIONCODE, %4, %5, NULL AS REF_PHONE_TYPE, RS.COUNTRY_ID AS "
        "REF_COUNTRYID, B.CLIENT_ID, %6 AS CLIENT_NAME, CL.FILE_NUMBER, CL.BIRTH_DATE, B.DESCRIPTION AS "
        "INCIDENT_DESCRIPTION, %7 AS MANAGING_PROVIDER, B.DAY AS REFERRAL_DATE, B.VISIT_DAYS AS VISITS, %8 AS AMOUNT, "
        "DV.DESCRIPTION AS DIVISION_NAME, DV.CODE AS DIVISION_CODE, %9 AS FAMILY_PHYSICIAN, %10 AS INCIDENT_PHYSICIAN, "
        "B.ID AS ROW_ID, CASE WHEN B.RETURNED THEN 'R' ELSE 'N' END AS CLIENT_KIND, B.RETURNED AS "
        "IS_RETUNRING_CLIENT, 0 AS DELETED_FLAG, (SELECT MIN(A.APPOINTMENT_DATE) FROM APPOINTMENT A WHERE A.INCIDENT_ID "
        "= B.ID AND COALESCE(A.DELETED, 'N') <> 'Y') AS FIRST_APPT_DATE, NULL AS USER_NAME, NULL AS CREATE_STAMP");
    // Without the financial data the AMOUNT column stays but carries NULL.
    const QString financials =
        ParamYes(call, QStringLiteral("ShowFinancials")) ? QStringLiteral("B.MONEY") : QStringLiteral("NULL");
    // The marks are filled in two rounds, nine texts for %1 to %9 and then two for %10 and %11.
    // The second round scans the text that the first has already filled in, so none of those nine
    // may contain a percent sign followed by a digit.
    return RunReferral(
        server, call, ReferralParams,
        sql.arg(CategoryColumn(), ref("STREET", "REF_STREET"), ref("CITY", "REF_CITY"),
                ref("POSTAL_CODE", "REF_POSTALCODE"), ref("WORK_PHONE", "REF_PHONE"), PersonNameSql(QStringLiteral("C")),
                PersonNameSql(QStringLiteral("MP")), financials,
                (info & 1) ? PersonNameSql(QStringLiteral("FD")) : QStringLiteral("''"))
            .arg((info & 2) ? PersonNameSql(QStringLiteral("DR")) : QStringLiteral("''"), SourceColumn()),
        QStringLiteral("ORDER BY 1 COLLATE NOCASE, 4 COLLATE NOCASE, CLIENT_NAME COLLATE NOCASE, B.ID"));
}

// The summary's lines are the sources' counts, with no address or physician
// lines to fill: the detail listing's address and additional information
// only travel with it (the screen sends one list to both) and are checked.
void CheckDetailOptions(const TCall &call)
{
    // Called for its check alone; the answer is not used.
    KalmoraServerAreaHelpers::YesNoParam(call, QStringLiteral("ShowAddress"));
    // An absent value counts as 0. The accepted values 0 to 3 are those the two bits read by
    // Referral can form.
    const int info = ParamID(call, QStringLiteral("AdditionalInfo"), 0);
    if (info < 0 || info > 3)
        throw Exception(QStringLiteral("Invalid value <%1> of AdditionalInfo.").arg(info));
}

TSOAReply ReferralSummary(TKalmoraServer &server, TCall &call)
{
    // Runs before the statement is built, so a bad value ends the call with an error without any
    // query.
    CheckDetailOptions(call);
    // Adds up the incidents' amounts, each already a sum of its own lines, with the same exact sum
    // that ReferredIncidents uses for the lines.
    const QString financials =
        ParamYes(call, QStringLiteral("ShowFinancials")) ? KalmoraPaymentLedger::ExactSumSql(QStringLiteral("B.MONEY")) : QStringLiteral("NULL");
    // The groups are category, company and shown name, so two sources that agree in all three
    // share a line and REFERRALSOURCE_COUNT says how many they are. It is 0 for the line without a
    // source, as COUNT passes over NULL. Clients are counted once but visit days are added: one
    // client with incidents of 3 and 2 visit days gives 1 client and 5 visits.
    return RunReferral(server, call, ReferralParams,
                       CategoryColumn() + QStringLiteral(", COALESCE(RS.COMPANY_NAME, '') AS REFERRAL_COMPANY, ") +
                           SourceColumn() + QStringLiteral(", COUNT(DISTINCT B.SOURCE_ID) AS REFERRALSOURCE_COUNT, "
                                                        "COUNT(DISTINCT B.CLIENT_ID) AS CLIENT_COUNT, %1 AS AMOUNT, "
                                                        "SUM(B.VISIT_DAYS) AS VISITS")
                                             .arg(financials),
                       QStringLiteral("GROUP BY 1, 2, 3 ORDER BY 1 COLLATE NOCASE, 3 COLLATE NOCASE"));
}

TSOAReply ReferralExp(TKalmoraServer &server, TCall &call)
{
    // The first four diagnoses of the incident, in its order.
    QStringList diagnoses;
    // Makes eight columns in pairs: DIAG_CODE1, DIAG_DESC1, DIAG_CODE2 and so on. The offset
    // counts from 0 and the name from 1. An incident with fewer than four diagnoses has NULL in
    // the rest.
    for (int i = 0; i < 4; ++i)
        for (const char *column : {"CODE", "DESCRIPTION"})
            diagnoses << QStringLiteral("(SELECT D.%1 FROM INCIDENT_DIAGNOSIS X JOIN DIAGNOSIS D ON D.ID = X.DIAGNOSIS_ID "
                                        "WHERE X.INCIDENT_ID = B.ID AND COALESCE(X.DELETED, 'N') <> 'Y' ORDER BY "
                                        "X.ORDINAL, X.ID LIMIT 1 OFFSET %2) AS DIAG_%3%4")
                             .arg(QLatin1String(column))
                             .arg(i)
                             .arg(QLatin1String(column) == QLatin1String("CODE") ? QStringLiteral("CODE")
                                                                                   : QStringLiteral("DESC"))
                             .arg(i + 1);
    const QString financials =
        ParamYes(call, QStringLiteral("ShowFinancials")) ? QStringLiteral("B.MONEY") : QStringLiteral("NULL");
    // One row per referred incident, sorted by client. The text "DR.CONTACTCATEGORY_ID" in the
    // columns only holds a place: the replace after arg puts the expression of ContactCategory
    // there. The two must be spelt alike, or the text would reach the database as it stands. The
    // source's address has no switch in the export and always comes.
    return RunReferral(
        server, call, ReferralExpParams,
        QStringLiteral(
            "B.CLIENT_ID, C.FIRST_NAME AS CLIENT_FIRSTNAME, C.LAST_NAME AS CLIENT_LASTNAME, B.DESCRIPTION AS "
            "INCIDENT_DESCRIPTION, (SELECT COALESCE(L.COMPANY_NAME, L.DISPLAY_NAME) FROM CONTACT L WHERE L.ID = "
            "B.SERVICELOCATION_ID) AS SERVICE_LOCATION, B.DAY AS REFERRAL_DATE, %1 AS AMOUNT, DR.FIRST_NAME AS "
            "PHYSICIAN_FIRSTNAME, DR.MIDDLE_NAME AS PHYSICIAN_MIDDLENAME, DR.LAST_NAME AS PHYSICIAN_LASTNAME, "
            "DR.COMPANY_NAME AS PHYSICIAN_COMPANYNAME, (SELECT DC.DESCRIPTION FROM CONTACT_CATEGORY DC WHERE DC.ID = "
            "DR.CONTACTCATEGORY_ID) AS PHYSICIAN_CATEGORY, FD.FIRST_NAME AS FAMILYPHYSICIAN_FIRSTNAME, FD.LAST_NAME AS "
            "FAMILYPHYSICIAN_LASTNAME, DV.DESCRIPTION AS DIVISION_NAME, (SELECT COALESCE(PY.COMPANY_NAME, "
            "PY.DISPLAY_NAME) FROM INCIDENT_BILLINGRULE R JOIN CONTACT PY ON PY.ID = R.PARTY_ID WHERE R.INCIDENT_ID = "
            "B.ID AND COALESCE(R.DELETED, 'N') <> 'Y' ORDER BY R.ORDINAL LIMIT 1) AS PAYOR1_NAME, %2, RS.STREET AS "
            "REF_STREET, RS.CITY AS REF_CITY, (SELECT RG.CODE FROM REGIONS RG WHERE RG.ID = RS.REGION_ID) AS "
            "REF_REGIONCODE, RS.POSTAL_CODE AS REF_POSTALCODE, RS.WORK_PHONE AS REF_PHONE, NULL AS REF_PHONE_TYPE, "
            "RS.COUNTRY_ID AS REF_COUNTRYID, B.FIRST_DAY AS FIRST_VISIT_DATE, %3")
            .arg(financials,
                 CategoryColumn() + QStringLiteral(", ") + SourceColumn(),
                 diagnoses.join(QStringLiteral(", ")))
            .replace(QStringLiteral("DR.CONTACTCATEGORY_ID"), ContactCategory(QStringLiteral("DR"))),
        QStringLiteral("ORDER BY C.LAST_NAME COLLATE NOCASE, C.FIRST_NAME COLLATE NOCASE, B.ID"));
}

// "ReferralCategories": the referral source types, doctors, the other
// contacts and each contact category ("C" and its ID).
TSOAReply ReferralCategories(TKalmoraServer &server, TCall &call)
{
    // Takes no parameters, and the empty list declares just that.
    DeclareParams(call, {});
    // The "C" in front of the ID sets the categories apart from the fixed codes and is what
    // ReferralByCategory and ReferralFilters look for before they read the number.
    const QString categories = KalmoraServerAreaHelpers::NameValueLines(
        server, QStringLiteral("SELECT DESCRIPTION, 'C' || ID FROM CONTACT_CATEGORY WHERE COALESCE(DELETED, 'N') <> 'Y' "
                               "ORDER BY DESCRIPTION COLLATE NOCASE"));
    // One name=value line per type. The line break comes with the categories and not with the
    // fixed part, so without any category the list does not end in an empty line.
    return KalmoraServerAreaHelpers::Value(QStringLiteral("Doctors=DR\r\nOther Contacts=~DR") +
                                           (categories.isEmpty() ? QString() : QStringLiteral("\r\n") + categories));
}

// "ReferralByCategory" (a source type): the contacts of that type or category.
TSOAReply ReferralByCategory(TKalmoraServer &server, TCall &call)
{
    // The type is the call's first positional argument, not a named parameter as in the reports.
    // It takes the values that ReferralCategories hands out.
    const QString type = VarToStr(call.Arg(0)).trimmed();
    // The fixed codes are compared whole before the "C" prefix is tried. For "C12" the contacts of
    // category 12 are listed. A type that fits none of these gives a condition that never holds
    // and so an empty list, not an error.
    const QString where = type == QLatin1String("DR")    ? QStringLiteral("CONTACT_TYPE = 'DR'")
                          : type == QLatin1String("~DR") ? QStringLiteral("CONTACT_TYPE IN ('AJ', 'XX')")
                          : type.startsWith(u'C')        ? QStringLiteral("%1 = %2")
                                                                  .arg(ContactCategory(QStringLiteral("C")))
                                                                  .arg(type.mid(1).toInt())
                                                         : QStringLiteral("0 = 1");
    // Each line pairs the shown name with the contact's ID, the value a report takes back as
    // ReferralID. The name is formed as in SourceColumn, the person first and then the company.
    return KalmoraServerAreaHelpers::Value(KalmoraServerAreaHelpers::NameValueLines(
        server, QStringLiteral("SELECT COALESCE(NULLIF(%1, ''), COMPANY_NAME), ID FROM CONTACT C WHERE %2 AND COALESCE("
                               "DELETED, 'N') <> 'Y' ORDER BY 1 COLLATE NOCASE")
                    .arg(PersonNameSql(QStringLiteral("C")), where)));
}

void Register(TKalmoraServer &server)
{
    // ClientListing stands here under two names and works out from the called name which of the
    // two it serves, so renaming an entry also means changing the comparisons in ClientListing and
    // ListingColumns. The card listing is opened by the funding report's right, and the two
    // lookups need a session only.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
                                                           {Report, "ClientListing", ClientListing,
                                                            ReportRight({KalmoraScreens::ClientListingReport})},
                                                           {Report, "ClientListingSummaryByGender",
                                                            ClientListingSummaryByGender, ReportRight({KalmoraScreens::ClientListingReport})},
                                                           {Report, "ClientListingSummaryByPostal",
                                                            ClientListingSummaryByPostal, ReportRight({KalmoraScreens::ClientListingReport})},
                                                           {Report, "ClientListingExp", ClientListing,
                                                            ReportRight({KalmoraScreens::ClientListingReport})},
                                                           {Report, "Funding", Funding, ReportRight({KalmoraScreens::FundingReport})},
                                                           {Report, "FundingExp", FundingExp, ReportRight({KalmoraScreens::FundingReport})},
                                                           {Report, "FeeListingCreditCard", FeeListingCreditCard,
                                                            ReportRight({KalmoraScreens::FundingReport})},
                                                           {Report, "Referral", Referral, ReportRight({KalmoraScreens::ReferralReport})},
                                                           {Report, "ReferralSummary", ReferralSummary,
                                                            ReportRight({KalmoraScreens::ReferralReport})},
                                                           {Report, "ReferralExp", ReferralExp, ReportRight({KalmoraScreens::ReferralReport})},
                                                           {QLatin1String(KalmoraServiceNames::Lookup), "ReferralCategories",
                                                            ReferralCategories,
                                                            SessionRead("the referral source kinds a report's options pick from")},
                                                           {QLatin1String(KalmoraServiceNames::Lookup), "ReferralByCategory",
                                                            ReferralByCategory,
                                                            SessionRead("the referral sources a report's options pick from")},
                                                       });
}

// The "West Clinic" division: Lucie Moreau, with two incidents, whose
// insurer authorised $900.00 and 10 visits for the first, covered until 20
// days from today and renewing on the 15th of each month, of which four
// visits used $337.50; and Bao Tran with one incident, whom a rowing club
// referred this month. IDs of their own block.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        // The division's row is the sign that the demo data is already there, so a second start
        // adds nothing. To load it again, this row has to go along with the others.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM DIVISION WHERE ID = 3500")).toInt() > 0)
            return;
        // One transaction for all rows. If the division were stored and a later insert failed, the
        // check above would take the half-filled data for complete from then on.
        InTransaction(db, [&] {
            // The list of binds is optional, as many of the statements below carry their values in
            // the text.
            const auto exec = [&db](const char *ASql, const QVariantList &ABinds = {}) {
                SQLExec(db, QLatin1String(ASql), ABinds);
            };
            exec("INSERT INTO DIVISION (ID, CODE, DESCRIPTION, DELETED) VALUES (3500, 'WCLIN', 'West Clinic', 'N')");
            for (const auto &[id, last, first, born, gender] :
                 {std::tuple{3501, "Moreau", "Lucie", "1979-06-21", "F"}, std::tuple{3502, "Tran", "Bao", "1990-02-08", "M"}}) {
                const QString display = QLatin1String(last) + QStringLiteral(", ") + QLatin1String(first);
                // The contact and the client record get the same ID, since the reports join the
                // two by it. The type 'PT' is what the client listing asks for.
                exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, CITY, COUNTRY_ID, "
                     "LOCATION_ID, DELETED) VALUES (?, 'PT', ?, ?, ?, 'Springfield', 2, 1, 'N')",
                     {id, QLatin1String(last), QLatin1String(first), display});
                exec("INSERT INTO CLIENT (ID, FILE_NUMBER, BIRTH_DATE, GENDER, LOCATION_ID) VALUES (?, ?, ?, ?, 1)",
                     {id, QString::number(id), QLatin1String(born), QLatin1String(gender)});
            }
            // No managing provider: the providers' own client lists stay as they were.
            exec("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, DIVISION_ID, SERVICELOCATION_ID, "
                 "BILLINGLOCATION_ID) VALUES (3511, 3501, 'Ankle sprain', date('now', '-45 days'), 3500, 1, 1), (3512, "
                 "3501, 'Neck strain', date('now', '-5 days'), 3500, 1, 1), (3513, 3502, 'Tennis elbow', date('now', "
                 "'-3 days'), 3500, 1, 1)");
            // The rowing club of the "Sports Clubs" category sent Bao Tran this month.
            exec("INSERT INTO CONTACT_CATEGORY (ID, DESCRIPTION) VALUES (3540, 'Sports Clubs')");
            // Its category sits where the other-contact screen keeps it.
            exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, STREET, CITY, COUNTRY_ID, "
                 "DELETED) VALUES (3560, 'XX', 'Riverside Rowing Club', 'Riverside Rowing Club', "
                 "'2 Boathouse Row', 'Springfield', 2, 'N')");
            exec("INSERT INTO OTHER (ID, CATEGORY_ID) VALUES (3560, 3540)");
            // The referral date is the first of the current month, while the contact date stays
            // three days back, so the referral report's date types 1 and 2 find this incident on
            // different days.
            exec("UPDATE INCIDENT SET REFERRALSOURCE_ID = 3560, REFERRAL_DATE = date('now', 'start of month') WHERE ID "
                 "= 3513");
            // The type 'PA' matters: FundingRules takes only billing rules whose party is a
            // contact of that type.
            exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, CITY, COUNTRY_ID, DELETED) VALUES "
                 "(3520, 'PA', 'Orchard Benefit Trust', 'Orchard Benefit Trust', 'Springfield', 2, 'N')");
            exec("INSERT INTO PAYOR (ID) VALUES (3520)");
            // The one demo rule the funding report shows. It limits the amount and the visits but
            // not the units, so it disappears when ShowRemainingUnits is on. Its dates are
            // relative to the day of loading and do not move on afterwards.
            exec("INSERT INTO INCIDENT_BILLINGRULE (ID, INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL, PERCENTAGE, "
                 "TOTAL_AMOUNT, VISITS, COVERAGE_FROM, COVERAGE_TO, RENEW_TYPE, RENEW_DAY, TAKE_ACTION, "
                 "ACCEPT_ASSIGNMENT, PAYMENT_TO_CLIENT, WARNING, INACTIVE, DELETED) VALUES (3530, 3511, 3501, 3520, 1, "
                 "'100', '900.00', 10, date('now', '-45 days'), date('now', '+20 days'), 'M', 15, 'R0', 'Y', 'N', 'N', "
                 "'N', 'N')");
            // Four visits on four different days: 3 x 90.00 + 67.50 = 337.50. That leaves 562.50
            // of the 900.00 and 6 of the 10 visits.
            const struct
            {
                int Service, DaysAgo;
                const char *Amount;
            } visits[] = {{3541, 13, "90.00"}, {3542, 9, "90.00"}, {3543, 6, "90.00"}, {3544, 3, "67.50"}};
            for (const auto &v : visits) {
                // The service belongs to incident 3511, the one the billing rule is for. The fee
                // is looked up by its code and not by an ID, so it does not depend on how the fees
                // are numbered.
                exec("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, PROVIDER_ID, "
                     "SERVICELOCATION_ID, DURATION, VISITS, QUANTITY, UNITS, AMOUNT, CHARGED) VALUES (?, 3511, date('now', "
                     "?), (SELECT MIN(ID) FROM FEE WHERE CODE = '97110'), 'Therapeutic exercise', 221, 1, 45, 1, 1, 1, "
                     "?, ?)",
                     {v.Service, QStringLiteral("-%1 days").arg(v.DaysAgo), QLatin1String(v.Amount), QLatin1String(v.Amount)});
                // The charge line goes to party 3520, the rule's payor; under any other party
                // FundingRules would not count it. Its ID is the service's plus 10, so 3541 to
                // 3544 become 3551 to 3554.
                exec("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS, POSTED) VALUES "
                     "(?, ?, 3520, ?, 1, 1, NULL)",
                     {v.Service + 10, v.Service, QLatin1String(v.Amount)});
            }
        });
    });
}

} // namespace KalmoraServerMarketingReportsArea

namespace {
// Stands last in the file, so the service name and the parameter lists above are already
// initialised when this object is built.
const TKalmoraServerAreaRegistrar MarketingReportsArea({"MarketingReports", nullptr,
                                                       KalmoraServerMarketingReportsArea::Register,
                                                       KalmoraServerMarketingReportsArea::LoadDemo});
} // namespace
