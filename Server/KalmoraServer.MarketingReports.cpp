// The marketing and funding reports of the development server: the funding
// report (each payor's billing rule with a limit, what it authorised and what
// the payor's charge lines used of it as of a date, filtered by what remains,
// the coverage and renewal dates, appointments, deductible, approval, payor,
// provider, division and office), the clients' credit cards expiring in a
// range of months, and the demo rows these reports show.
#include "Currency.h"
#include "Exceptions.h"
#include "KalmoraServer.h"
#include "KalmoraServerArea.h"
#include "KalmoraServerCatalogue.h"
#include "KalmoraServerDB.h"
#include "Variants.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace KalmoraServerMarketingReportsArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::ParamDay;
using KalmoraServerAreaHelpers::ParamID;
using KalmoraServerAreaHelpers::ParamYes;

// The handlers are registered under this service name, and the same name goes with the requested
// function to CatalogueFunctionFields to find the fields of the answer, so both uses must agree.
const QString Report = QStringLiteral("SERVICE_REPORT");

// A report needs the access right of its report ID somewhere, and at the
// office it is run for.
void CheckReportRights(TKalmoraServer &server, const TCall &call, int ALocation)
{
    const int action = ParamID(call, QStringLiteral("ActionID"));
    // This check names no office (0), so a user who lacks the report altogether is refused with
    // this message before the chosen office is looked at.
    if (!server.HasRight(call.Session, {action}, 0x8000, 0))
        throw Exception(QStringLiteral("You are not allowed to access this report."));
    // RunFunding passes its LocationID here, the same value FundingFilters puts on CL.LOCATION_ID,
    // so the check and the filter speak of the same office.
    KalmoraServerAreaHelpers::CheckReportLocation(server, call, action, ALocation);
}

// A date switched off travels as none: an ISO day or empty.
QString OptionalDay(const TCall &call, const QString &AName)
{
    const QVariant v = call.HasParam(AName) ? call.Param(AName) : QVariant();
    // Text is cut to its first 10 characters, so "2024-03-20T08:30:00" is read as 2024-03-20.
    // Values of other types go through VarToDateTime.
    const QDate d = v.typeId() == QMetaType::QString ? QDate::fromString(v.toString().left(10), Qt::ISODate)
                                                     : VarToDateTime(v).date();
    // Text that names no real day, such as "2024-02-30", ends as an empty string here and raises
    // no error.
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

// Gives the amount as text, "0" when the parameter was not sent. SQLite ranks text above numbers
// when it compares, so the conditions that use the result wrap the bind in CAST(... AS NUMERIC).
QString Money(const TCall &call, const QString &AName)
{
    return call.HasParam(AName) ? VarToCurrency(call.Param(AName)).ToString() : QStringLiteral("0");
}

// The provider a user who reports on himself only sees, -1 for everyone.
int OwnProvider(TKalmoraServer &server, int AUser)
{
    // A user with a NULL in VIEW_SELF_REPORTS falls to the ELSE and gets -1. One who is limited
    // but has no provider gets 0, which FundingFilters still treats as a limit.
    const QVariant own = server.Scalar(QStringLiteral("SELECT CASE WHEN VIEW_SELF_REPORTS = 'Y' THEN COALESCE("
                                                      "PROVIDER_ID, 0) ELSE -1 END FROM KALMORA_USERS WHERE ID = ?"),
                                       {AUser});
    // The query yields a value for each user row, so null means that no user has this ID; that
    // counts as -1, no limit.
    return own.isNull() ? -1 : VarToInt(own);
}

// Builds the SQL for "Moreau, Lucie" from a CONTACT alias. With an empty or NULL first name the ',
// ' || NULL part becomes NULL and drops out with its comma, leaving "Moreau". For a LEFT JOIN that
// found no contact the result is an empty string, not NULL.
QString Name(const QString &AAlias)
{
    return QStringLiteral("TRIM(COALESCE(%1.LAST_NAME, '') || COALESCE(', ' || NULLIF(%1.FIRST_NAME, ''), ''))")
        .arg(AAlias);
}

// The parameters both funding reports take; Funding adds three display switches of its own. Most
// filter values come with a "Show..." or "Apply..." switch, and FundingFilters reads such a value
// for its condition just when the switch is on.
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
    // This tail is shared by four subqueries, so amount, days, visits and units are counted over
    // the same charge lines: those of the rule's incident, charged to the rule's payor, not
    // deleted, with a service day up to the report date. A change here moves the four figures
    // together.
    const QString used = QStringLiteral("FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID "
                                        "WHERE T.INCIDENT_ID = R.INCIDENT_ID AND F.PARTY_ID = R.PARTY_ID AND COALESCE("
                                        "F.DELETED, 'N') <> 'Y' AND T.SERVICE_DATE <= :asof");
    // The renewal day in the month of the report date. Day 15 adds 14 days to the first of the
    // month, so for 2024-03-20 it gives 2024-03-15. The query below sees that this lies before the
    // report date and moves it on a month, to 2024-04-15.
    const QString month = QStringLiteral("date(:asof, 'start of month', printf('+%d days', R.RENEW_DAY - 1))");
    // The same for yearly renewal: month 4 and day 10 add 3 months and then 9 days to 1 January,
    // giving 10 April. A day already past moves on by a year.
    const QString year = QStringLiteral("date(:asof, 'start of year', printf('+%d months', R.RENEW_MONTH - 1), "
                                        "printf('+%d days', R.RENEW_DAY - 1))");
    // RENEW_ON stays NULL for a rule with another renewal type or without the day (or, for yearly
    // ones, the month) it needs, and a renewal date filter then leaves that rule out. A renewal on
    // the report date itself still counts as the next one, because the comparison is >=. The join
    // on CONTACT_TYPE 'PA' drops rules whose party is not a payor, such as the client's own share.
    return QStringLiteral(
               "SELECT R.*, (SELECT COALESCE(SUM(F.AMOUNT), 0) %1) AS USED_AMOUNT, (SELECT COUNT(DISTINCT "
               "T.SERVICE_DATE) %1) AS USED_DAYS, (SELECT COALESCE(SUM(F.VISITS), 0) %1) AS USED_VISITS, (SELECT "
               "COALESCE(SUM(F.UNITS), 0) %1) AS USED_UNITS, (SELECT MIN(T.SERVICE_DATE) FROM SERVICE_TRANSACTION T "
               "WHERE T.INCIDENT_ID = R.INCIDENT_ID) AS FIRST_DAY, CASE WHEN R.RENEW_TYPE = 'M' AND R.RENEW_DAY > 0 "
               "THEN CASE WHEN %2 >= :asof THEN %2 ELSE date(%2, '+1 month') END WHEN R.RENEW_TYPE = 'Y' AND "
               "R.RENEW_DAY > 0 AND R.RENEW_MONTH > 0 THEN CASE WHEN %3 >= :asof THEN %3 ELSE date(%3, '+1 year') "
               "END END AS RENEW_ON FROM INCIDENT_BILLINGRULE R JOIN CONTACT P ON P.ID = R.PARTY_ID AND "
               "P.CONTACT_TYPE = 'PA' WHERE COALESCE(R.DELETED, 'N') <> 'Y' AND COALESCE(R.INACTIVE, 'N') <> 'Y' AND "
               "(COALESCE(R.TOTAL_AMOUNT, 0) > 0 OR COALESCE(R.VISITS, 0) > 0 OR COALESCE(R.UNITS, 0) > 0)")
        .arg(used, month, year);
}

// The conditions of the options, with their named binds.
QStringList FundingFilters(TKalmoraServer &server, const TCall &call, QVariantMap &ABinds)
{
    // This first condition is unconditional, so the list is never empty and the WHERE in
    // FundingSelect always has something to join.
    QStringList where{QStringLiteral("COALESCE(C.DELETED, 'N') <> 'Y'")};
    const auto on = [&call](const char *AName) { return ParamYes(call, QLatin1String(AName)); };
    // Both an empty code and "**" mean any approval. A real code also drops rules without a policy
    // claim, since PC comes from a LEFT JOIN and its PREAPPROVAL_TYPE is NULL there.
    const QString approval = VarToStr(call.Param(QStringLiteral("ApprovalStatusCode")));
    if (!approval.isEmpty() && approval != QLatin1String("**")) {
        where << QStringLiteral("PC.PREAPPROVAL_TYPE = :approval");
        ABinds[QStringLiteral(":approval")] = approval;
    }
    // Zero and negative IDs filter nothing. The value is written straight into the SQL, which
    // works without a bind because it is an int.
    const auto id = [&](const char *AName, const char *AColumn) {
        if (const int v = ParamID(call, QLatin1String(AName)); v > 0)
            where << QStringLiteral("%1 = %2").arg(QLatin1String(AColumn)).arg(v);
    };
    id("PayorID", "V.PARTY_ID");
    id("ProviderID", "I.PRIMARY_PROVIDERID");
    id("DivisionID", "I.DIVISION_ID");
    id("LocationID", "CL.LOCATION_ID");
    // The test is >= 0, unlike the > 0 of the ID filters, because 0 is a real limit here: a user
    // held to his own reports but without a provider sees the incidents that have no primary
    // provider. It is added to a chosen ProviderID, so picking another provider gives an empty
    // report.
    if (const int own = OwnProvider(server, ParamID(call, QStringLiteral("UserID"))); own >= 0)
        where << QStringLiteral("COALESCE(I.PRIMARY_PROVIDERID, 0) = %1").arg(own);
    // Compares what is left, the authorised amount less the amount used, with both ends included:
    // $900.00 with $337.50 used leaves $562.50, which a range of 500 to 600 finds. A rule without
    // a total amount gives NULL and is left out.
    if (on("ShowFundingAmount")) {
        where << QStringLiteral("CAST(V.TOTAL_AMOUNT AS NUMERIC) - V.USED_AMOUNT BETWEEN CAST(:fundfrom AS NUMERIC) "
                                "AND CAST(:fundto AS NUMERIC)");
        ABinds[QStringLiteral(":fundfrom")] = Money(call, QStringLiteral("FundingFromAmount"));
        ABinds[QStringLiteral(":fundto")] = Money(call, QStringLiteral("FundingToAmount"));
    }
    // What remains is counted by distinct service days, not by the visits on the charge lines. Ten
    // visits with four days used leave 6, so the rule shows for a limit of 7 but not for 6. Rules
    // without a visit limit are left out, as nothing can run out there.
    if (on("ShowRemainingVisits"))
        where << QStringLiteral("COALESCE(V.VISITS, 0) > 0 AND V.VISITS - V.USED_DAYS < %1")
                     .arg(ParamID(call, QStringLiteral("RemainingVisits")));
    // Works like the visits above, but takes off the sum of the units on the charge lines.
    if (on("ShowRemainingUnits"))
        where << QStringLiteral("COALESCE(V.UNITS, 0) > 0 AND V.UNITS - V.USED_UNITS < %1")
                     .arg(ParamID(call, QStringLiteral("RemainingUnits")));
    // Adds a date range when its switch is on; otherwise its two dates are not read at all. The
    // parameter names double as bind names, so they must consist of letters only: RunFunding finds
    // binds by the pattern ":[A-Za-z]+" and would cut a name at a digit or underscore.
    const auto range = [&](const char *ASwitch, const char *AFrom, const char *ATo, const QString &ACondition) {
        if (!on(ASwitch))
            return;
        const QString from = QLatin1Char(':') + QLatin1String(AFrom), to = QLatin1Char(':') + QLatin1String(ATo);
        where << ACondition.arg(from, to);
        ABinds[from] = ParamDay(call, QLatin1String(AFrom));
        ABinds[to] = ParamDay(call, QLatin1String(ATo));
    };
    // BETWEEN includes both end days, and a rule without an end of coverage (NULL) does not pass.
    range("ShowEndingDate", "EndingDateFrom", "EndingDateTo", QStringLiteral("V.COVERAGE_TO BETWEEN %1 AND %2"));
    range("ShowRenewingDate", "RenewingDateFrom", "RenewingDateTo", QStringLiteral("V.RENEW_ON BETWEEN %1 AND %2"));
    // EXISTS keeps one row per rule however many appointments fall in the range; a join would
    // repeat the rule for each. The match is by client, so an appointment counts for each of the
    // client's incidents.
    range("ApplyApptDates", "ApptDateFrom", "ApptDateTo",
          QStringLiteral("EXISTS (SELECT 1 FROM APPOINTMENT A WHERE A.CLIENT_ID = V.CLIENT_ID AND COALESCE(A.DELETED, "
                         "'N') <> 'Y' AND A.APPOINTMENT_DATE BETWEEN %1 AND %2)"));
    // The comparison is strict and a missing deductible counts as 0, so such rules pass any limit
    // above zero.
    if (on("ShowDeductibleAmount")) {
        where << QStringLiteral("CAST(COALESCE(V.DEDUCTIBLE, 0) AS NUMERIC) < CAST(:deductible AS NUMERIC)");
        ABinds[QStringLiteral(":deductible")] = Money(call, QStringLiteral("DeductibleAmount"));
    }
    // Dates switched off still travel; they only need to be dates or none.
    for (const char *day : {"EndingDateFrom", "EndingDateTo", "RenewingDateFrom", "RenewingDateTo"})
        OptionalDay(call, QLatin1String(day));
    return where;
}

// The policy claim, adjuster and physician are LEFT JOINed so that a rule without them still
// shows. The aliases V, C, CL, I, P, PC, AJ and DR are the contract with FundingFilters and with
// the column lists of Funding and FundingExp; renaming one breaks those strings.
QString FundingSelect(const QString &AColumns, const QStringList &AWhere)
{
    // One arg call fills the three places together, so percent signs in the inserted pieces, such
    // as the '+%d days' of the renewal dates, are not taken for places to fill.
    return QStringLiteral("SELECT %1 FROM (%2) V JOIN CONTACT C ON C.ID = V.CLIENT_ID JOIN CLIENT CL ON CL.ID = "
                          "V.CLIENT_ID JOIN INCIDENT I ON I.ID = V.INCIDENT_ID JOIN CONTACT P ON P.ID = V.PARTY_ID "
                          "LEFT JOIN INCIDENT_POLICYCLAIM PC ON PC.INCIDENT_ID = V.INCIDENT_ID AND PC.PAYOR_ID = "
                          "V.PARTY_ID LEFT JOIN CONTACT AJ ON AJ.ID = PC.ADJUSTER_ID LEFT JOIN CONTACT DR ON DR.ID = "
                          "I.INCIDENT_DOCTORID WHERE %3 ORDER BY C.LAST_NAME COLLATE NOCASE, C.FIRST_NAME COLLATE "
                          "NOCASE, V.CLIENT_ID, V.INCIDENT_ID, V.ORDINAL, V.ID")
        .arg(AColumns, FundingRules(), AWhere.join(QStringLiteral(" AND ")));
}

// The common path of both funding reports: the parameters and rights are checked before the
// filters are built, since building them already reads the user's row through OwnProvider. The
// callers differ in their parameter list and columns.
TSOAReply RunFunding(TKalmoraServer &server, TCall &call, const QStringList &AParams, const QString &AColumns)
{
    CheckParams(call, AParams);
    CheckReportRights(server, call, ParamID(call, QStringLiteral("LocationID")));
    // The report date is needed by FundingRules whatever the options, so it is bound here;
    // FundingFilters adds the binds of the conditions it writes.
    QVariantMap binds{{QStringLiteral(":asof"), ParamDay(call, QStringLiteral("AsOfDate"))}};
    const QStringList where = FundingFilters(server, call, binds);
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        QString sql = FundingSelect(AColumns, where);
        // Named binds in the order they appear.
        QVariantList values;
        // The pattern is applied to the whole statement, so no SQL text in these reports may hold
        // a colon followed by a letter, not even within a string literal.
        static const QRegularExpression Bind(QStringLiteral(":[A-Za-z]+"));
        // QueryStream gets a plain list of values, so a name that occurs several times must give
        // its value each time. The report date occurs 12 times in FundingRules: 4 in the usage
        // subqueries, 4 in the monthly and 4 in the yearly renewal. With a coverage range on, its
        // two dates follow as values 13 and 14.
        for (auto it = Bind.globalMatch(sql); it.hasNext();)
            values << binds.value(it.next().captured());
        // This must come after the loop above, which still needs the names to look up the values.
        sql.replace(Bind, QStringLiteral("?"));
        reply.ResultStream = server.QueryStream(db, sql, values, CatalogueFunctionFields(Report, call.Request.Func),
                                                call.DefinitionsOnly());
    });
    return reply;
}

// The money columns both funding queries share, blank without the financial data.
QString UsedColumns(bool AFinancials)
{
    // The switch affects COST_AMOUNT alone. It becomes NULL instead of being left out, so the set
    // of columns stays the same either way.
    return QStringLiteral("V.PERCENTAGE, V.TOTAL_AMOUNT, NULL AS PER_ITEM, V.AMOUNT_PERDAY AS PER_DAY, V.VISITS, "
                          "V.UNITS, V.RENEW_TYPE, V.RENEW_DAY, V.RENEW_MONTH, V.COVERAGE_TO AS UNTIL_DATE, V.FIRST_DAY "
                          "AS SERVICE_DATE, V.USED_DAYS AS UNIQUE_DATES, %1 AS COST_AMOUNT, V.USED_VISITS AS "
                          "TOTAL_VISITS, V.USED_UNITS AS TOTAL_UNITS, V.DEDUCTIBLE AS ORIGINAL_DEDUCTIBLE, V.DEDUCTIBLE "
                          "AS REMAINING_DEDUCTIBLE")
        .arg(AFinancials ? QStringLiteral("V.USED_AMOUNT") : QStringLiteral("NULL"));
}

// Builds the detailed report's columns and leaves the checks, filters and query to RunFunding. The
// order of rows and the conditions are therefore the same as in FundingExp.
TSOAReply Funding(TKalmoraServer &server, TCall &call)
{
    // Gives the expression under its column name, or an empty text under the same name when the
    // switch is off, so the answer keeps its columns whatever the user hides.
    const auto blankUnless = [&call](const char *ASwitch, const QString &AValue, const char *AName) {
        return (ParamYes(call, QLatin1String(ASwitch)) ? AValue : QStringLiteral("''")) + QStringLiteral(" AS ") +
               QLatin1String(AName);
    };
    // A template for one comma-separated list per incident: %1 is the column shown, %2 the lookup
    // table and %3 the ID that points to it. GROUP_CONCAT gives NULL when no live diagnosis
    // matches, which COALESCE turns into an empty text.
    const QString diagnosis = QStringLiteral(
        "COALESCE((SELECT GROUP_CONCAT(T.%1, ', ') FROM INCIDENT_DIAGNOSIS X JOIN %2 T ON T.ID = X.%3 WHERE "
        "X.INCIDENT_ID = V.INCIDENT_ID AND COALESCE(X.DELETED, 'N') <> 'Y'), '')");
    const QStringList columns{
        QStringLiteral("V.ID AS BILLINGRULE_ID, V.CLIENT_ID, %1 AS CLIENT_NAME, I.DESCRIPTION AS INCIDENT_DESC")
            .arg(Name(QStringLiteral("C"))),
        blankUnless("ShowIncidentPhysician", Name(QStringLiteral("DR")), "INCIDENT_PHYSICIAN"),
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
        blankUnless("ShowAdjusterInfo", Name(QStringLiteral("AJ")), "ADJUSTER_NAME"),
        blankUnless("ShowAdjusterInfo", QStringLiteral("COALESCE(AJ.WORK_PHONE, '')"), "ADJUSTER_PHONE")};
    return RunFunding(server, call,
                      FundingExpParams + QStringList{QStringLiteral("ShowAdjusterInfo"),
                                                     QStringLiteral("ShowIncidentPhysician"),
                                                     QStringLiteral("ShowDiagnosisInfo")},
                      columns.join(QStringLiteral(", ")));
}

// Takes the shared parameters without additions and gives the client's first name, last name and
// e-mail addresses in separate columns, where Funding has one joined name.
TSOAReply FundingExp(TKalmoraServer &server, TCall &call)
{
    return RunFunding(server, call, FundingExpParams,
                      QStringLiteral("V.CLIENT_ID, C.FIRST_NAME, C.LAST_NAME, C.HOME_EMAIL, C.WORK_EMAIL, I.DESCRIPTION "
                                     "AS INCIDENT_DESC, COALESCE(P.COMPANY_NAME, P.DISPLAY_NAME) AS PAYOR_NAME, %1, "
                                     "PC.PREAPPROVAL_TYPE, PC.PREAPPROVAL_DATE")
                          .arg(UsedColumns(ParamYes(call, QStringLiteral("ShowFinancials")))));
}

// "FeeListingCreditCard": the clients' cards (first and second) whose expiry,
// as year x 100 + month, lies between "ExpireFrom" and "ExpireTo".
TSOAReply FeeListingCreditCard(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ExpireFrom"), QStringLiteral("ExpireTo")});
    // Both ends are year x 100 + month, so a plain number comparison works across a year's end:
    // 202611 to 202702 takes in 202612 and 202701.
    const int from = ParamID(call, QStringLiteral("ExpireFrom")), to = ParamID(call, QStringLiteral("ExpireTo"));
    // %1 is the number of the card, 1 or 2, and picks its columns; %2 is the client name. Cards
    // without an account number are skipped, and so are those lacking a month or year, whose sum
    // is NULL. A card without a known type still shows, with no payment method.
    const QString card = QStringLiteral(
        "SELECT CL.ID AS CLIENT_ID, %2 AS CLIENT_NAME, PM.DESCRIPTION AS PAYMENT_METHOD, CL.CARD%1_ACCOUNTNO AS "
        "CARD_ACCOUNTNO, CL.CARD%1_MONTH AS EXPIRE_MONTH, CL.CARD%1_YEAR AS EXPIRE_YEAR FROM CLIENT CL JOIN CONTACT C "
        "ON C.ID = CL.ID LEFT JOIN PAYMENTMETHOD PM ON PM.ID = CL.CARD%1_TYPEID WHERE COALESCE(C.DELETED, 'N') <> 'Y' "
        "AND TRIM(COALESCE(CL.CARD%1_ACCOUNTNO, '')) <> '' AND CAST(CL.CARD%1_YEAR AS INTEGER) * 100 + "
        "CAST(CL.CARD%1_MONTH AS INTEGER) BETWEEN ? AND ?");
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        // UNION ALL gives a client with two matching cards two rows. The sort goes by position: 2
        // is the name, 6 the year and 5 the month, so it must follow a change of the column order.
        // Each half has its own two places for the range, hence the four values.
        reply.ResultStream = server.QueryStream(
            db,
            QStringLiteral("%1 UNION ALL %2 ORDER BY 2 COLLATE NOCASE, 6, 5")
                .arg(card.arg(1).arg(Name(QStringLiteral("C"))), card.arg(2).arg(Name(QStringLiteral("C")))),
            {from, to, from, to}, CatalogueFunctionFields(Report, call.Request.Func), call.DefinitionsOnly());
    });
    return reply;
}

// The function names given here are what a request asks for, and the handlers pass the requested
// name on to CatalogueFunctionFields, so renaming an entry affects the field lookup too.
void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
                                                           {Report, "Funding", Funding},
                                                           {Report, "FundingExp", FundingExp},
                                                           {Report, "FeeListingCreditCard", FeeListingCreditCard},
                                                       });
}

// The "West Clinic" division: Lucie Moreau, with two incidents, whose
// insurer authorised $900.00 and 10 visits for the first, covered until 20
// days from today and renewing on the 15th of each month, of which four
// visits used $337.50; and Bao Tran with one incident. IDs of their own block.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        // The division stands for the whole set. It is inserted in the same transaction as the
        // other rows, so finding it means that the set was loaded before, and a second load adds
        // nothing.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM DIVISION WHERE ID = 3500")).toInt() > 0)
            return;
        db.transaction();
        try {
            const auto exec = [&db](const char *ASql, const QVariantList &ABinds = {}) {
                SQLExec(db, QLatin1String(ASql), ABinds);
            };
            exec("INSERT INTO DIVISION (ID, CODE, DESCRIPTION, DELETED) VALUES (3500, 'WCLIN', 'West Clinic', 'N')");
            // A client is a CONTACT and a CLIENT row with the same ID; the reports join the two on
            // it, so both must be written.
            for (const auto &[id, last, first, born, gender] :
                 {std::tuple{3501, "Moreau", "Lucie", "1979-06-21", "F"}, std::tuple{3502, "Tran", "Bao", "1990-02-08", "M"}}) {
                const QString display = QLatin1String(last) + QStringLiteral(", ") + QLatin1String(first);
                exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, CITY, COUNTRY_ID, "
                     "LOCATION_ID, DELETED) VALUES (?, 'PT', ?, ?, ?, 'Springfield', 2, 1, 'N')",
                     {id, QLatin1String(last), QLatin1String(first), display});
                exec("INSERT INTO CLIENT (ID, FILE_NUMBER, BIRTH_DATE, GENDER, LOCATION_ID) VALUES (?, ?, ?, ?, 1)",
                     {id, QString::number(id), QLatin1String(born), QLatin1String(gender)});
            }
            // Just the first incident, 3511, gets a billing rule below, so 3512 and 3513 stay out
            // of the funding reports, which start from the rules.
            exec("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, PRIMARY_PROVIDERID, DIVISION_ID, "
                 "SERVICELOCATION_ID, BILLINGLOCATION_ID) VALUES (3511, 3501, 'Ankle sprain', date('now', '-45 days'), "
                 "221, 3500, 1, 1), (3512, 3501, 'Neck strain', date('now', '-5 days'), 221, 3500, 1, 1), (3513, 3502, "
                 "'Tennis elbow', date('now', '-3 days'), 221, 3500, 1, 1)");
            // The type 'PA' matters: FundingRules takes only rules whose party is such a contact.
            exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, CITY, COUNTRY_ID, DELETED) VALUES "
                 "(3520, 'PA', 'Orchard Benefit Trust', 'Orchard Benefit Trust', 'Springfield', 2, 'N')");
            exec("INSERT INTO PAYOR (ID) VALUES (3520)");
            // The limits the report measures against: $900.00 and 10 visits, no units. No policy
            // claim goes with the rule, so its approval columns are empty and a filter by approval
            // status hides it.
            exec("INSERT INTO INCIDENT_BILLINGRULE (ID, INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL, PERCENTAGE, "
                 "TOTAL_AMOUNT, VISITS, COVERAGE_FROM, COVERAGE_TO, RENEW_TYPE, RENEW_DAY, TAKE_ACTION, "
                 "ACCEPT_ASSIGNMENT, PAYMENT_TO_CLIENT, WARNING, INACTIVE, DELETED) VALUES (3530, 3511, 3501, 3520, 1, "
                 "'100', '900.00', 10, date('now', '-45 days'), date('now', '+20 days'), 'M', 15, 'R0', 'Y', 'N', 'N', "
                 "'N', 'N')");
            // Three visits at $90.00 and one at $67.50 make $337.50, which leaves $562.50. They
            // fall on four different days, so 6 of the 10 visits remain.
            const struct
            {
                int Service, DaysAgo;
                const char *Amount;
            } visits[] = {{3541, 13, "90.00"}, {3542, 9, "90.00"}, {3543, 6, "90.00"}, {3544, 3, "67.50"}};
            for (const auto &v : visits) {
                // The days are worked out when the rows are loaded and stay fixed from then on.
                // Without a fee of this code, MIN over no rows makes FEE_ID NULL and the insert
                // itself still goes on.
                exec("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, PROVIDER_ID, "
                     "SERVICELOCATION_ID, DURATION, VISITS, QUANTITY, UNITS, AMOUNT, CHARGED) VALUES (?, 3511, date('now', "
                     "?), (SELECT MIN(ID) FROM FEE WHERE CODE = '97110'), 'Therapeutic exercise', 221, 1, 45, 1, 1, 1, "
                     "?, ?)",
                     {v.Service, QStringLiteral("-%1 days").arg(v.DaysAgo), QLatin1String(v.Amount), QLatin1String(v.Amount)});
                // The charge line is what counts as used: its PARTY_ID must be the payor of rule
                // 3530, or the report would show nothing used. The line IDs are the visit IDs plus
                // 10, 3551 to 3554.
                exec("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS, POSTED) VALUES "
                     "(?, ?, 3520, ?, 1, 1, NULL)",
                     {v.Service + 10, v.Service, QLatin1String(v.Amount)});
            }
            db.commit();
        } catch (...) {
            // Undoes a half-loaded set, division included, so that the check at the top lets the
            // next start try again; the error still goes on to the caller.
            db.rollback();
            throw;
        }
    });
}

} // namespace KalmoraServerMarketingReportsArea

namespace {
// Nothing refers to this object by name. Its constructor, run at program start, hands over the
// area's name with its Register and LoadDemo functions, so the area takes part just by being
// linked in.
const TKalmoraServerAreaRegistrar MarketingReportsArea({"MarketingReports", nullptr,
                                                       KalmoraServerMarketingReportsArea::Register,
                                                       KalmoraServerMarketingReportsArea::LoadDemo});
} // namespace
