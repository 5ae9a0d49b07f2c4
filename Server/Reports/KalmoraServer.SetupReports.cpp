// The development server's set-up, audit and stock reports: the fee
// schedule ("FeeListing", one row per fee, or per payor rate), the ledger
// accounts and payment methods, the users' activities (report runs and
// records looked at) and sign-ins, the products' stock and its adjustments,
// and the mailing and appointment labels.
//
// Labels: "LabelListing" and "SchedulerLabel" answer each label
// NumberOfCopies times; StartFrom (the first free place of a partly used
// sheet, 1 and up) is checked here and placed by the sheet's template.
#include "Exceptions.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QSqlQuery>

#include <initializer_list>

namespace KalmoraServerSetupReportsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

// Defined above Registrar, so within this file it is initialised first and is already filled when
// the area is registered.
const QString Report = QLatin1String(KalmoraServiceNames::Report);

// These ids are used in Register, where each one guards its report through ReportRight.
constexpr int FeeListingReport = KalmoraScreens::FeeListingReport;
constexpr int LedgerAccountsReport = KalmoraScreens::LedgerAccountsReport;
constexpr int PaymentMethodsReport = KalmoraScreens::PaymentMethodsReport;
constexpr int UserActivitiesReport = KalmoraScreens::UserActivitiesReport;
constexpr int UserLoginLogoffReport = KalmoraScreens::UserLoginLogoffReport;
constexpr int InventoryListingReport = KalmoraScreens::InventoryListingReport;
constexpr int InventoryAdjustmentReport = KalmoraScreens::InventoryAdjustmentReport;

// A row whose DELETED is null counts as live, because COALESCE turns the null into 'N'. AAlias
// goes into the SQL as plain text, so pass a fixed table alias, not a value from the call.
QString Live(const QString &AAlias)
{
    return QStringLiteral("COALESCE(%1.DELETED, 'N') <> 'Y'").arg(AAlias);
}

// A missing CountryID gives 0, which switches the country condition off both in AddFilters and in
// PaymentMethods.
int CountryOf(const TCall &call)
{
    return call.HasParam(QStringLiteral("CountryID")) ? VarToInt(call.Param(QStringLiteral("CountryID"))) : 0;
}

// Pairs a call parameter with the SQL column it restricts. Column is pasted into the statement as
// text and Param is looked up in the call, so both must be literals from the code.
struct TIDFilter
{
    const char *Param, *Column;
};

// "AND column = ?" for each ID parameter above 0, then the fee's country
// (fees of every country stay) when CountryID is above 0.
void AddFilters(const TCall &call, QString &AWhere, QVariantList &ABinds, std::initializer_list<TIDFilter> AFilters)
{
    // The office condition takes effect for LocationID alone. If ReportOfficeCondition returns
    // text, that text replaces the single-ID test and adds no bind, so it must contain no
    // placeholder of its own. If it returns nothing, LocationID is treated like the other IDs.
    for (const TIDFilter &f : AFilters)
        if (const QString offices = KalmoraServerAreaHelpers::ReportOfficeCondition(call, QLatin1String(f.Param),
                                                                                    QLatin1String(f.Column));
            !offices.isEmpty() && QLatin1String(f.Param) == QLatin1String("LocationID"))
            AWhere += QStringLiteral(" AND ") + offices;
        else if (const int id = ParamID(call, QLatin1String(f.Param)); id > 0) {
            // The placeholder and its value are added together, which keeps ABinds in the order of
            // the question marks in AWhere. A caller with placeholders earlier in AWhere must have
            // bound them before calling AddFilters.
            AWhere += QStringLiteral(" AND %1 = ?").arg(QLatin1String(f.Column));
            ABinds << id;
        }
    // The calling statement must have FEE under the alias F. With country 2, a fee without a
    // country compares 2 = 2 and stays, while a fee of country 1 compares 1 = 2 and drops out. Two
    // values are bound for this one condition.
    if (const int country = CountryOf(call); country > 0) {
        AWhere += QStringLiteral(" AND COALESCE(F.COUNTRY_ID, ?) = ?");
        ABinds << country << country;
    }
}

// ---------------------------------------------------------------------------
// Fee schedule

// The columns of a fee row at rate RATE_SQL, of payor PAYOR_SQL.
QString FeeSelect(const QString &ARate, const QString &APayorID, const QString &APayorName, const QString &AShowCode)
{
    // The placeholders bind in the order they stand in the text: any in the rate, then the code
    // column, the tax switch, the payor ID and the payor name. With the switch at 'N' the tax
    // subquery matches no row and its list is null. The rate label tests IS_PRODUCT first;
    // otherwise a UNIT_DURATION of 15 gives "Rate per 15 min. unit", and 0 or null gives "Rate per
    // visit".
    return QStringLiteral(
               "SELECT F.ID, F.CODE, F.DESCRIPTION, T.DESCRIPTION AS FEE_TYPE, %1 AS RATE, F.DURATION, F.QUANTITY, "
               "F.UNITS, F.VISITS, F.UNIT_DURATION, CASE WHEN F.IS_PRODUCT = 'Y' THEN 'Price per item' WHEN "
               "COALESCE(F.UNIT_DURATION, 0) > 0 THEN 'Rate per ' || F.UNIT_DURATION || ' min. unit' ELSE 'Rate per "
               "visit' END, L.CODE AS LEDGER_CODE, %4, (SELECT GROUP_CONCAT(X.CODE || ' ' || COALESCE(X.DEFAULT_RATE, "
               "0) || '%', ', ') FROM FEE_TAX FX JOIN TAX X ON X.ID = FX.TAX_ID WHERE FX.FEE_ID = F.ID AND ? = 'Y'), "
               "%2 AS PAYOR_ID, %3 AS PAYOR_NAME, (SELECT MAX(S.SERVICE_DATE) FROM SERVICE_TRANSACTION S WHERE "
               "S.FEE_ID = F.ID) ")
        .arg(ARate, APayorID, APayorName, AShowCode);
}

// "FeeListing" (ShowTaxInfo, OnlyProducts, PayorID, FeeType, CountryID):
// the fees of the country at their own rate (PayorID -1), at one payor's
// rate where it has one, or (-2) each fee followed by every payor's rate.
TSOAReply FeeListing(TKalmoraServer &server, TCall &call)
{
    // Packages and deleted fees are left out in all three payor modes, since each statement below
    // uses this condition. The defaults set here also let a definitions-only call build the plain
    // own-rate statement without reading a parameter.
    QString where = QStringLiteral("%1 AND COALESCE(F.IS_PACKAGE, 'N') <> 'Y'").arg(Live(QStringLiteral("F")));
    int payor = -1;
    QString taxes = QStringLiteral("N");
    QVariantList filterBinds;
    if (!call.DefinitionsOnly()) {
        DeclareParams(call, {QStringLiteral("ShowTaxInfo"), QStringLiteral("OnlyProducts"), QStringLiteral("PayorID"),
                           QStringLiteral("FeeType"), QStringLiteral("CountryID")});
        // Only -2 and values above 0 select a payor mode; anything else, 0 included, falls through
        // to the fees' own rates.
        payor = ParamID(call, QStringLiteral("PayorID"));
        taxes = BoolToYN(ParamYes(call, QStringLiteral("ShowTaxInfo")));
        if (ParamYes(call, QStringLiteral("OnlyProducts")))
            where += QStringLiteral(" AND F.IS_PRODUCT = 'Y'");
        // The parameter is called FeeType here but FeeTypeID in InventoryListing, though both
        // filter F.FEE_TYPEID. The country condition is added by the same call.
        AddFilters(call, where, filterBinds, {{"FeeType", "F.FEE_TYPEID"}});
    }
    // Left joins keep a fee that has no type or no ledger account; those columns are then null.
    const QString from = QStringLiteral("FROM FEE F LEFT JOIN FEE_TYPE T ON T.ID = F.FEE_TYPEID LEFT JOIN LEDGERACCOUNT L "
                                        "ON L.ID = F.LEDGERACCOUNT_ID ");
    const QString payorName = QStringLiteral("(SELECT %1 FROM CONTACT C WHERE C.ID = PR.PAYOR_ID)").arg(PartyNameSql(QStringLiteral("C")));
    // The test for a live rate belongs to the join condition, not to WHERE. Under the LEFT JOIN of
    // the single-payor mode, a fee whose rate is deleted therefore stays in the list and falls
    // back to its own rate.
    const QString rateJoin = QStringLiteral("JOIN PAYOR_RATE PR ON PR.FEE_ID = F.ID AND %1 ").arg(Live(QStringLiteral("PR")));
    QString sql;
    QVariantList binds;
    // Both halves come from FeeSelect, so their columns match for the UNION ALL. The outer SELECT
    // is needed because SQLite does not accept an expression such as PAYOR_ID IS NOT NULL in the
    // ORDER BY of a compound query. That expression is 0 for the fee's own row and 1 for payor
    // rows, so the own rate comes first.
    if (payor == -2) {
        sql = QStringLiteral("SELECT * FROM (") +
              FeeSelect(QStringLiteral("F.RATE"), QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL")) + from +
              QStringLiteral("WHERE ") + where + QStringLiteral(" UNION ALL ") +
              FeeSelect(QStringLiteral("PR.RATE"), QStringLiteral("PR.PAYOR_ID"), payorName, QStringLiteral("PR.SHOW_FEECODE")) +
              from + rateJoin + QStringLiteral("WHERE ") + where +
              QStringLiteral(") ORDER BY CODE COLLATE NOCASE, ID, PAYOR_ID IS NOT NULL, PAYOR_NAME COLLATE NOCASE");
        // Each half has its own tax switch and its own copy of the conditions, so the values go in
        // twice. With taxes on, fee type 3 and country 2 the list is Y, 3, 2, 2, Y, 3, 2, 2.
        binds << taxes << filterBinds << taxes << filterBinds;
    } else if (payor > 0) {
        // The payor's ID and name are taken from the parameter and not from PR, so a fee without a
        // rate for this payor still shows them. Its rate is then F.RATE and its PR.SHOW_FEECODE is
        // null. A fee gives one row for each live rate the payor has for it.
        sql = FeeSelect(QStringLiteral("COALESCE(PR.RATE, F.RATE)"), QStringLiteral("?"),
                        QStringLiteral("(SELECT %1 FROM CONTACT C WHERE C.ID = ?)").arg(PartyNameSql(QStringLiteral("C"))),
                        QStringLiteral("PR.SHOW_FEECODE")) +
              from + QStringLiteral("LEFT ") + rateJoin + QStringLiteral("AND PR.PAYOR_ID = ? WHERE ") + where +
              QStringLiteral(" ORDER BY F.CODE COLLATE NOCASE, F.ID");
        // The three payor values serve the ID column, the name subquery and the join condition, in
        // that order; the filters come last because WHERE follows the join.
        binds << taxes << payor << payor << payor << filterBinds;
    } else {
        sql = FeeSelect(QStringLiteral("F.RATE"), QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL")) + from +
              QStringLiteral("WHERE ") + where + QStringLiteral(" ORDER BY F.CODE COLLATE NOCASE, F.ID");
        // FeeSelect is given no placeholder here, so the tax switch is the one value ahead of the
        // filters.
        binds << taxes << filterBinds;
    }
    return ReportRows(server, call, sql, binds);
}

// "LedgerAccounts": every ledger account, by code.
TSOAReply LedgerAccounts(TKalmoraServer &server, TCall &call)
{
    if (!call.DefinitionsOnly()) {
        DeclareParams(call, {});
    }
    return ReportRows(server, call,
                      QStringLiteral("SELECT L.CODE, L.DESCRIPTION, L.REVENUE_ACCOUNT FROM LEDGERACCOUNT L WHERE %1 "
                                     "ORDER BY L.CODE COLLATE NOCASE, L.ID")
                          .arg(Live(QStringLiteral("L"))),
                      {});
}

// "PaymentMethods" (CountryID): the payment and adjustment methods of the
// country (and those of every country), by code.
TSOAReply PaymentMethods(TKalmoraServer &server, TCall &call)
{
    int country = 0;
    if (!call.DefinitionsOnly()) {
        DeclareParams(call, {QStringLiteral("CountryID")});
        country = CountryOf(call);
    }
    // The country test is part of the fixed text, so three values are bound whatever the call
    // asks. With 0 the first term is true and all live methods stay; with 2, methods of country 2
    // and those without a country stay. A STYLE other than 'A', null included, reads "Payment".
    return ReportRows(server, call,
                      QStringLiteral("SELECT P.ID, P.CODE, P.DESCRIPTION, P.STYLE, P.LEDGERACCOUNT_ID, L.DESCRIPTION, "
                                     "CASE P.STYLE WHEN 'A' THEN 'Adjustment' ELSE 'Payment' END FROM PAYMENTMETHOD P "
                                     "LEFT JOIN LEDGERACCOUNT L ON L.ID = P.LEDGERACCOUNT_ID WHERE %1 AND (? <= 0 OR "
                                     "COALESCE(P.COUNTRY_ID, ?) = ?) ORDER BY P.CODE COLLATE NOCASE, P.ID")
                          .arg(Live(QStringLiteral("P"))),
                      {country, country, country});
}

// ---------------------------------------------------------------------------
// Users' activities and sign-ins

struct TUserRange
{
    // A User of 0 or below means all users: the queries test "? <= 0" before they compare the
    // user, which is why they bind the ID twice.
    QString Start, End;
    int User = -1;
};

// Reads the period and user shared by the two audit reports. A definitions-only call gets the
// defaults back and no parameter is read.
TUserRange ReadUserRange(TKalmoraServer &server, const TCall &call, int AReport)
{
    TUserRange r;
    if (call.DefinitionsOnly())
        return r;
    DeclareParams(call, {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("UserID")});
    r.Start = ParamDay(call, QStringLiteral("StartDate"));
    r.End = ParamDay(call, QStringLiteral("EndDate"));
    r.User = ParamID(call, QStringLiteral("UserID"));
    return r;
}

// "UserActivities" (StartDate, EndDate, UserID -1 all): the report runs and
// the client records looked at in the period, newest first. A report is named
// by its saved options, else by its right's name.
TSOAReply UserActivities(TKalmoraServer &server, TCall &call)
{
    const TUserRange r = ReadUserRange(server, call, UserActivitiesReport);
    // The name falls back in steps: a non-empty saved name, the description of the right in
    // category 'R', then the number, as in "Printed or previewed report #32060". DATE() cuts the
    // time off the stamp, so the whole End day counts. A viewed record whose contact no longer
    // exists stays, with a null name, but a log entry without a user row is dropped by the inner
    // join.
    const QString sql =
        QStringLiteral(
            "SELECT * FROM (SELECT U.NAME, NULL, CASE R.ACCESS_MODE WHEN 3 THEN 'Exported' WHEN 4 THEN 'E-mailed' WHEN "
            "5 "
            "THEN 'Faxed' ELSE 'Printed or previewed' END || ' report ' || COALESCE((SELECT O.REPORT_NAME FROM "
            "REPORT_OPTIONS O WHERE O.REPORT_ID = R.REPORT_ID AND COALESCE(O.REPORT_NAME, '') <> '' LIMIT 1), (SELECT "
            "NULLIF(A.DESCRIPTION, '') FROM SECURITY_ACTIONS A WHERE A.ID = R.REPORT_ID AND A.CATEGORY = 'R'), '#' || "
            "R.REPORT_ID), R.ACCESS_MODE, R.ACCESS_TIME AS STAMP FROM REPORT_LOG R JOIN KALMORA_USERS U ON U.ID = "
            "R.USER_ID WHERE (? <= 0 OR R.USER_ID = ?) AND DATE(R.ACCESS_TIME) BETWEEN ? AND ? UNION ALL SELECT "
            "U.NAME, "
            "%1, 'Viewed client record', 1, V.LOG_STAMP FROM CONTACT_VIEW_LOG V JOIN KALMORA_USERS U ON U.ID = "
            "V.USER_ID "
            "LEFT JOIN CONTACT C ON C.ID = V.CONTACT_ID WHERE (? <= 0 OR V.USER_ID = ?) AND DATE(V.LOG_STAMP) BETWEEN "
            "? "
            "AND ?) ORDER BY STAMP DESC")
            .arg(PartyNameSql(QStringLiteral("C")));
    // Four values for each half of the union: the user twice, then the first and last day.
    return ReportRows(server, call, sql, {r.User, r.User, r.Start, r.End, r.User, r.User, r.Start, r.End});
}

// "UserLoginLogoff" (StartDate, EndDate, UserID -1 all): the sign-ins of the
// period with their sign-outs, newest first.
TSOAReply UserLoginLogoff(TKalmoraServer &server, TCall &call)
{
    const TUserRange r = ReadUserRange(server, call, UserLoginLogoffReport);
    // The period is tested against the sign-in alone. A session begun on the last day and ended
    // the day after is listed; one begun the day before the first day is not, even if it ended
    // within the period.
    return ReportRows(server, call,
                      QStringLiteral("SELECT U.NAME, S.LOGIN_STAMP, S.LOGOFF_STAMP, S.CLIENT_ADDR FROM KALMORA_SESSIONS "
                                     "S JOIN KALMORA_USERS U ON U.ID = S.USER_ID WHERE (? <= 0 OR S.USER_ID = ?) AND "
                                     "DATE(S.LOGIN_STAMP) BETWEEN ? AND ? ORDER BY S.LOGIN_STAMP DESC, S.ID DESC"),
                      {r.User, r.User, r.Start, r.End});
}

// ---------------------------------------------------------------------------
// Stock

// "InventoryListing" (OnlyItemsBelowLevel, FeeTypeID, SupplierID,
// LocationID, CountryID): the products with their stock at the office, or
// summed over every office (-1); below-level only keeps those short of
// their minimum.
TSOAReply InventoryListing(TKalmoraServer &server, TCall &call)
{
    // The starting values make a complete statement by themselves: a HAVING of 1 keeps each
    // product, and an empty office list sums all stock rows.
    QString where = QStringLiteral("F.IS_PRODUCT = 'Y' AND %1").arg(Live(QStringLiteral("F")));
    QString having = QStringLiteral("1");
    QVariantList binds;
    QList<int> offices; // every office's stock when empty
    if (!call.DefinitionsOnly()) {
        DeclareParams(call, {QStringLiteral("OnlyItemsBelowLevel"), QStringLiteral("FeeTypeID"),
                           QStringLiteral("SupplierID"), QStringLiteral("LocationID"), QStringLiteral("CountryID")});
        // LocationID is read here and kept out of AddFilters, because the office test has to go
        // into the join with FEE_INVENTORY. In WHERE it would drop products that have no stock row
        // at the chosen office; in the join they stay with a quantity of 0.
        offices = KalmoraServerAreaHelpers::ReportOfficeList(call, QStringLiteral("LocationID"));
        AddFilters(call, where, binds, {{"FeeTypeID", "F.FEE_TYPEID"}, {"SupplierID", "F.SUPPLIER_ID"}});
        // The comparison is strict and works on totals over the chosen offices. With 3 and 4 on
        // hand against minimums of 5 and 2, both sums are 7 and the product is left out, though
        // the first office is short. A product without stock rows compares 0 with 0 and is left
        // out too.
        if (ParamYes(call, QStringLiteral("OnlyItemsBelowLevel")))
            having = QStringLiteral("QTY < COALESCE(SUM(I.QTY_MINIMUM), 0)");
    }
    // Grouping by F.ID folds the stock rows of several offices into one row per product. With 4 on
    // hand, a cost of 20 and a rate of 35, the margin is 15 and the stock value 80. The office
    // condition stands before WHERE in the text but has no bound value, so binds holds just the
    // values of the WHERE filters.
    const QString sql = QStringLiteral(
        "SELECT F.CODE, F.DESCRIPTION, COALESCE(SUM(I.QTY_ONHAND), 0) AS QTY, F.COST_PRICE, F.RATE, COALESCE(F.RATE, "
        "0) - COALESCE(F.COST_PRICE, 0), COALESCE(SUM(I.QTY_ONHAND), 0) * COALESCE(F.COST_PRICE, 0), "
        "COALESCE(SUM(I.QTY_MINIMUM), 0), COALESCE(SUM(I.QTY_REORDER), 0), (SELECT %1 FROM CONTACT C WHERE C.ID = "
        "F.SUPPLIER_ID) FROM FEE F LEFT JOIN FEE_INVENTORY I ON I.FEE_ID = F.ID AND %4 "
        "WHERE %2 GROUP BY F.ID HAVING %3 ORDER BY F.CODE COLLATE NOCASE, F.ID")
                            .arg(PartyNameSql(QStringLiteral("C")), where, having,
                                 offices.isEmpty() ? QStringLiteral("1 = 1")
                                                   : KalmoraServerAreaHelpers::OfficeCondition(QStringLiteral("I.LOCATION_ID"), offices));
    return ReportRows(server, call, sql, binds);
}

// "InventoryAdjustment" (StartDate, EndDate, IncludeFeeDescription, FeeID,
// AdjustmentTypeID, SupplierID, LocationID, CountryID): the stock
// adjustments of the period, oldest first; the amount is signed as the
// stock moved, at the product's cost.
TSOAReply InventoryAdjustment(TKalmoraServer &server, TCall &call)
{
    // A definitions-only call keeps this condition of 1, which needs no bound dates.
    QString where = QStringLiteral("1");
    QVariantList binds;
    QString description = QStringLiteral("NULL");
    if (!call.DefinitionsOnly()) {
        DeclareParams(call, {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("IncludeFeeDescription"),
                           QStringLiteral("FeeID"), QStringLiteral("AdjustmentTypeID"), QStringLiteral("SupplierID"),
                           QStringLiteral("LocationID"), QStringLiteral("CountryID")});
        where = QStringLiteral("A.ADJUSTMENT_DATE BETWEEN ? AND ?");
        // The two dates must be bound before AddFilters runs, as their placeholders open the
        // condition.
        binds << ParamDay(call, QStringLiteral("StartDate")) << ParamDay(call, QStringLiteral("EndDate"));
        // The country test reaches the product through F, while the office test is on the
        // adjustment's own LOCATION_ID.
        AddFilters(call, where, binds,
                   {{"FeeID", "A.FEE_ID"}, {"AdjustmentTypeID", "A.CATEGORY_ID"}, {"SupplierID", "F.SUPPLIER_ID"},
                    {"LocationID", "A.LOCATION_ID"}});
        // The column is swapped between NULL and the description instead of being removed, so the
        // number and order of the columns stay the same.
        if (ParamYes(call, QStringLiteral("IncludeFeeDescription")))
            description = QStringLiteral("F.DESCRIPTION");
    }
    // A method of -1 with quantity 2 at cost 40 gives -80; a null method counts as 1. The cost is
    // the product's present COST_PRICE, not one stored with the adjustment, so a later price
    // change alters past amounts. There is no test for deleted products, so their adjustments
    // remain in the list.
    const QString sql = QStringLiteral(
        "SELECT F.CODE, %1, A.ADJUSTMENT_DATE, A.ADJUSTMENT_METHOD, T.DESCRIPTION, A.QUANTITY, F.COST_PRICE, "
        "COALESCE(A.ADJUSTMENT_METHOD, 1) * COALESCE(A.QUANTITY, 0) * COALESCE(F.COST_PRICE, 0), L.COMPANY_NAME, "
        "A.COMMENTS, U.NAME FROM INVENTORY_ADJUSTMENT A JOIN FEE F ON F.ID = A.FEE_ID LEFT JOIN "
        "INVENTORY_ADJUSTMENTTYPE T ON T.ID = A.CATEGORY_ID LEFT JOIN LOCATIONS L ON L.ID = A.LOCATION_ID LEFT JOIN "
        "KALMORA_USERS U ON U.ID = A.USER_ID WHERE %2 ORDER BY A.ADJUSTMENT_DATE, F.CODE COLLATE NOCASE, A.ID")
                            .arg(description, where);
    return ReportRows(server, call, sql, binds);
}

// ---------------------------------------------------------------------------
// Labels

// Each row of ASelect ACopies times, in its LABEL_ORDER.
QString LabelSql(const QString &ASelect, int ACopies)
{
    // COPY counts from 1 to ACopies and is joined without a condition, so each label is paired
    // with each number: labels A and B with 2 copies come out as A, A, B, B. With 0 the counter
    // has no first row and no label is returned. The number is written into the text, so the only
    // binds are those of ASelect. SchedulerLabel relies on the text starting with "WITH RECURSIVE
    // ".
    return QStringLiteral("WITH RECURSIVE COPY(N) AS (SELECT 1 WHERE %1 > 0 UNION ALL SELECT N + 1 FROM COPY WHERE N < "
                          "%1), LABELS AS (%2) SELECT LABELS.* FROM LABELS JOIN COPY ORDER BY LABELS.LABEL_ORDER, COPY.N")
        .arg(ACopies)
        .arg(ASelect);
}

// A sheet has at most 30 places.
void CheckStart(const TCall &call)
{
    // 1 and 30 are accepted, 0 and 31 throw. Both label reports call this before they build their
    // query, so a bad start returns no rows at all.
    const int start = ParamID(call, QStringLiteral("StartFrom"));
    if (start < 1 || start > 30)
        throw Exception(QStringLiteral("Invalid start label <%1>.").arg(start));
}

// The rows of a label query without its ordering columns, under the
// catalogue's fields.
TSOAReply LabelRows(TKalmoraServer &server, TCall &call, const QString &AColumns, const QString &ALabels, int ACopies,
                    const QVariantList &ABinds)
{
    // Naming the columns drops LABEL_ORDER from the answer. This outer query sets no order, so the
    // rows rely on the ORDER BY inside LabelSql.
    const QString sql = QStringLiteral("SELECT %1 FROM (%2)").arg(AColumns, LabelSql(ALabels, ACopies));
    return ReportRows(server, call, sql, ABinds);
}

// "LabelListing" (QueueID, StartFrom, NumberOfCopies, AttnQueueID,
// IsClientContact): mailing labels of the queued contacts (client contact
// links when IsClientContact is "Y"), in queue order; the n-th queued
// attendant names the n-th label's attention line.
TSOAReply LabelListing(TKalmoraServer &server, TCall &call)
{
    int queue = 0, copies = 0, attns = -1;
    bool clientContact = false;
    if (!call.DefinitionsOnly()) {
        DeclareParams(call, {QStringLiteral("QueueID"), QStringLiteral("StartFrom"), QStringLiteral("NumberOfCopies"),
                           QStringLiteral("AttnQueueID"), QStringLiteral("IsClientContact")});
        queue = ParamID(call, QStringLiteral("QueueID"));
        CheckStart(call);
        // A negative count becomes 0, which LabelSql turns into an empty answer, not an error.
        copies = qMax(0, ParamID(call, QStringLiteral("NumberOfCopies")));
        attns = ParamID(call, QStringLiteral("AttnQueueID"));
        clientContact = ParamYes(call, QStringLiteral("IsClientContact"));
    }
    // For client contacts the queue holds CLIENT_CONTACT IDs, which must be turned into contact
    // IDs before the join. A link that is gone gives null, matches no contact and so prints no
    // label.
    const QString contact = clientContact
                                ? QStringLiteral("(SELECT CC.CONTACT_ID FROM CLIENT_CONTACT CC WHERE CC.ID = Q.ITEM_ID)")
                                : QStringLiteral("Q.ITEM_ID");
    // Label and attendant are paired by position, found by counting the earlier ROWIDs in each
    // queue: the third label has 2 before it and takes the attendant who also has 2 before him.
    // Queue entries whose contact is missing are still counted, so the later pairs do not shift.
    // When the attendant queue is shorter, ATTN_NAME is null.
    const QString labels = QStringLiteral(
        "SELECT Q.ROWID AS LABEL_ORDER, C.ID, C.SALUTATION, C.FIRST_NAME, C.LAST_NAME, %1 AS DISPLAY_NAME, "
        "C.COMPANY_NAME, C.STREET, C.CITY, (SELECT R.DESCRIPTION FROM REGIONS R WHERE R.ID = C.REGION_ID) AS REGION, "
        "(SELECT N.DESCRIPTION FROM CLIENTS_COUNTRY N WHERE N.ID = C.COUNTRY_ID) AS COUNTRY, C.POSTAL_CODE, C.COUNTRY_ID, "
        "(SELECT %2 FROM ID_QUEUES AQ JOIN CONTACT A ON A.ID = AQ.ITEM_ID WHERE AQ.QUEUE_ID = ? AND (SELECT "
        "COUNT(*) FROM ID_QUEUES P WHERE P.QUEUE_ID = AQ.QUEUE_ID AND P.ROWID < AQ.ROWID) = (SELECT COUNT(*) FROM "
        "ID_QUEUES P WHERE P.QUEUE_ID = Q.QUEUE_ID AND P.ROWID < Q.ROWID)) AS ATTN_NAME FROM ID_QUEUES Q JOIN CONTACT "
        "C ON C.ID = %3 WHERE Q.QUEUE_ID = ?")
                               .arg(PartyNameSql(QStringLiteral("C")), PartyNameSql(QStringLiteral("A")), contact);
    // The attendant queue is bound first because its placeholder is in the select list, ahead of
    // the one in WHERE.
    return LabelRows(server, call,
                     QStringLiteral("ID, SALUTATION, FIRST_NAME, LAST_NAME, DISPLAY_NAME, COMPANY_NAME, STREET, CITY, "
                                    "REGION, COUNTRY, POSTAL_CODE, COUNTRY_ID, ATTN_NAME"),
                     labels, copies, {attns, queue});
}

// "SchedulerLabel" (ClientID, StartFrom, NumberOfCopies): the client's next
// six booked appointments from today on one label.
TSOAReply SchedulerLabel(TKalmoraServer &server, TCall &call)
{
    int client = 0, copies = 0;
    if (!call.DefinitionsOnly()) {
        DeclareParams(call, {QStringLiteral("ClientID"), QStringLiteral("StartFrom"), QStringLiteral("NumberOfCopies")});
        client = ParamID(call, QStringLiteral("ClientID"));
        CheckStart(call);
        copies = qMax(0, ParamID(call, QStringLiteral("NumberOfCopies")));
    }
    // Builds a date and a time column for each of the six places from the row of NEXT_APPT with
    // that number. A client with two appointments gets nulls in places 3 to 6, and the label is
    // still printed.
    QStringList appts;
    for (int i = 1; i <= 6; ++i)
        appts << QStringLiteral("(SELECT APPOINTMENT_DATE FROM NEXT_APPT WHERE K = %1) AS APPOINTMENT_DATE%1, (SELECT "
                                "START_TIME FROM NEXT_APPT WHERE K = %1) AS START_TIME%1")
                     .arg(i);
    // There is one label per client, so LABEL_ORDER is a constant that exists because LabelSql
    // sorts by it.
    const QString labels =
        QStringLiteral("SELECT 1 AS LABEL_ORDER, %1 AS CLIENT_NAME, %2, C.ID AS LABEL_ID FROM CONTACT C WHERE C.ID = ?")
            .arg(PartyNameSql(QStringLiteral("C")), appts.join(QStringLiteral(", ")));
    // The limit of 6 matches the six column pairs, and the ID settles the order of appointments
    // with the same date and time. The date alone is compared with today, so an appointment from
    // earlier today still counts.
    const QString next = QStringLiteral(
        "NEXT_APPT AS (SELECT ROW_NUMBER() OVER (ORDER BY A.APPOINTMENT_DATE, A.START_TIME, A.ID) AS K, "
        "A.APPOINTMENT_DATE, A.START_TIME FROM APPOINTMENT A WHERE A.CLIENT_ID = ? AND A.APPOINTMENT_DATE >= ? AND "
        "A.STATUS NOT IN ('X', 'R', 'B') ORDER BY A.APPOINTMENT_DATE, A.START_TIME, A.ID LIMIT 6)");
    QString sql = LabelSql(labels, copies);
    // NEXT_APPT is put in front of COPY, within the same WITH clause, so that the label query can
    // refer to it. This makes its two placeholders the first in the statement, and the client in
    // the label query the third. LabelRows cannot be used here, as it builds its own LabelSql text
    // without this extra table.
    sql.replace(QStringLiteral("WITH RECURSIVE "), QStringLiteral("WITH RECURSIVE ") + next + QStringLiteral(", "));
    // These names must match the aliases built above, and adding a place means changing both loops
    // and the limit of 6 together.
    QStringList columns{QStringLiteral("CLIENT_NAME")};
    for (int i = 1; i <= 6; ++i)
        columns << QStringLiteral("APPOINTMENT_DATE%1").arg(i) << QStringLiteral("START_TIME%1").arg(i);
    columns << QStringLiteral("LABEL_ID");
    // Today is bound as ISO text, which sorts like the date itself as long as APPOINTMENT_DATE is
    // stored in the same form.
    return ReportRows(server, call, QStringLiteral("SELECT %1 FROM (%2)").arg(columns.join(QStringLiteral(", ")), sql),
                      {client, QDate::currentDate().toString(Qt::ISODate), client});
}

// Ties each report name to its handler and the right it needs. The label reports ask for read
// rights on screens, the others for a report right; the two that take a UserID also carry
// ChoosingUser.
void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {{Report, "FeeListing", FeeListing, ReportRight({FeeListingReport}, nullptr)},
                              {Report, "LedgerAccounts", LedgerAccounts, ReportRight({LedgerAccountsReport}, nullptr)},
                              {Report, "PaymentMethods", PaymentMethods, ReportRight({PaymentMethodsReport}, nullptr)},
                              {Report, "UserActivities", UserActivities, ReportRight({UserActivitiesReport}).ChoosingUser()},
                              {Report, "UserLoginLogoff", UserLoginLogoff, ReportRight({UserLoginLogoffReport}).ChoosingUser()},
                              {Report, "InventoryListing", InventoryListing, ReportRight({InventoryListingReport})},
                              {Report, "InventoryAdjustment", InventoryAdjustment,
                               ReportRight({InventoryAdjustmentReport})},
                              {Report, "LabelListing", LabelListing, ReadRight(KalmoraScreens::ContactViews())},
                              {Report, "SchedulerLabel", SchedulerLabel, ReadRight({KalmoraScreens::Schedule})}});
}

// Demo: past sign-ins of the staff, a report run and a record looked at, and
// the TENS units' stock movements, so the audit and stock reports show rows.
void LoadDemo(TKalmoraServer &server)
{
    // Row 60101 marks the demo data as loaded. It is written by the last insert below, so finding
    // it means the earlier inserts have run, and a repeated call adds nothing.
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVENTORY_ADJUSTMENT WHERE ID = 60101")).toInt() > 0)
        return;
    const QDate today = QDate::currentDate();
    // Gives a stamp of day, 'T' and time, a form that SQLite's DATE() can read in the audit
    // reports. Negative days lie in the past.
    const auto at = [&today](int ADays, const char *ATime) {
        return today.addDays(ADays).toString(Qt::ISODate) + QLatin1Char('T') + QLatin1String(ATime);
    };
    // Days are offsets from today, so the sign-ins fall in the last two days whenever the demo is
    // loaded.
    const struct
    {
        int User, Days;
        const char *In, *Out, *Address;
    } sessions[] = {{2, -2, "08:02:11", "17:31:40", "192.0.2.21"},
                    {3, -1, "08:45:03", "16:10:22", "192.0.2.22"},
                    {4, -1, "09:12:54", "12:03:09", "192.0.2.23"}};
    // The token is made from the user and the day offset, so the three rows get three different
    // tokens. The last visit is set to the sign-out time.
    for (const auto &s : sessions)
        server.Exec(QStringLiteral("INSERT INTO KALMORA_SESSIONS (TOKEN, USER_ID, LOCATION_ID, CLIENT_ADDR, LOGIN_STAMP, "
                                   "LOGOFF_STAMP, LAST_VISIT) VALUES (?, ?, 1, ?, ?, ?, ?)"),
                    {QStringLiteral("demo-signin-%1-%2").arg(s.User).arg(s.Days), s.User, QLatin1String(s.Address),
                     at(s.Days, s.In), at(s.Days, s.Out), at(s.Days, s.Out)});
    // Mode 0 has no case of its own in UserActivities, so this run reads "Printed or previewed".
    server.Exec(QStringLiteral("INSERT INTO REPORT_LOG (REPORT_ID, USER_ID, LOCATION_ID, ACCESS_TIME, ACCESS_MODE) VALUES "
                               "(32060, 2, 1, ?, 0)"),
                {at(-2, "10:15:00")});
    // The first row takes 1 unit out and the second adds 3, so the report shows both signs. These
    // are adjustment records alone; FEE_INVENTORY is not changed here.
    server.Exec(QStringLiteral("INSERT INTO INVENTORY_ADJUSTMENT (ID, FEE_ID, LOCATION_ID, ADJUSTMENT_DATE, "
                               "ADJUSTMENT_METHOD, CATEGORY_ID, QUANTITY, COMMENTS, USER_ID, CREATED_AT) VALUES (60101, 5, "
                               "1, ?, -1, 1, 1, 'Case cracked in delivery', 2, ?), (60102, 5, 1, ?, 1, 2, 3, 'Spring count', "
                               "3, ?)"),
                {today.addDays(-3).toString(Qt::ISODate), at(-3, "11:00:00"), today.addDays(-1).toString(Qt::ISODate),
                 at(-1, "15:30:00")});
}

// Register and LoadDemo are not called directly in this file; this object hands them over when it
// is constructed at program start.
const TKalmoraServerAreaRegistrar Registrar({"SetupReports", nullptr, Register, LoadDemo});

} // namespace KalmoraServerSetupReportsArea
