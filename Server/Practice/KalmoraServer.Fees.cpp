// Fees on the development server: the fee record with its taxes, payor
// rates, provider types and stock per office, the fee list and its searches,
// fee packages with their items, recurring charges with the rows that are
// due, the commit of a batch of charges, inventory adjustments and the
// lookups the fee screens fill their lists from. Demo rows are added by code,
// so a demo database keeps what it holds.
#include "Core/KalmoraServer.h"

#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "DateUtils.h"
#include "LocaleFormat.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

namespace KalmoraServerFeesArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::DeclaredRows;
using KalmoraServerAreaHelpers::IDLines;
using KalmoraServerAreaHelpers::NameValueLines;
using KalmoraServerAreaHelpers::Value;

const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
// The condition that a row isn't deleted. A Null DELETED counts as live, so rows added without
// that column still show. The %1 takes an alias together with its dot, which is why statements
// call LiveOf instead of using this text directly.
const QString Live = QStringLiteral("COALESCE(%1DELETED, 'N') <> 'Y'");

constexpr int InventoryAdjustmentModule = KalmoraScreens::InventoryAdjustment;
constexpr int FeeRecordModule = KalmoraScreens::FeeDetail;
constexpr int ProcessRecurringChargesRight = KalmoraActionRights::ProcessRecurringCharges;

// LiveOf("R") gives "COALESCE(R.DELETED, 'N') <> 'Y'"; without an alias the bare column name is
// left, for statements that read one table. Pass the alias in any join, since a bare DELETED is
// ambiguous once two of the tables have the column.
QString LiveOf(const QString &AAlias = QString())
{
    return Live.arg(AAlias.isEmpty() ? QString() : AAlias + QLatin1Char('.'));
}

// "LIKE" pattern of a typed text: its own wildcards are plain characters.
QString Prefix(const QVariant &AText, bool AContains = false)
{
    // Typed "97 " gives "97%", a match on the start, and with AContains "%97%", a match anywhere.
    // The text is upper-cased, so the statement must compare it with UPPER(column), and it must
    // say ESCAPE '\' for the escaped wildcards to count as plain characters. A blank text would
    // give a bare "%", which matches every value, so the searches return an empty answer before
    // they get here.
    return (AContains ? QStringLiteral("%") : QString()) + LikeLiteral(VarToStr(AText).trimmed().toUpper()) +
           QStringLiteral("%");
}

int CountryOf(const QVariant &AValue)
{
    // Zero or a negative number counts as no country asked for and becomes 2, the same country
    // number LoadDemo gives its tax and fees. The statements that take the result bind it twice,
    // as COALESCE(COUNTRY_ID, ?) = ?, so that a row with no country of its own matches whichever
    // country is asked for.
    const int country = VarToInt(AValue);
    return country > 0 ? country : 2;
}

// ---------------------------------------------------------------- rate rule as text

QString RateText(const QVariant &ARate, int AType, int AQuantity, int AVisits, int ADuration, int AUnit)
{
    // Shown as it stands in the fee list: the money form, with the rate's third
    // and fourth places only where a per-unit rate carries them.
    const QString money = LocaleFormat::FormatMoneyUpTo(VarToCurrency(ARate), AType == 6 || AType == 8 ? 2 : 4);
    // The type picks which of the four counts is shown; the others are ignored. The demo fee 97035
    // has rate 18.5, type 9 and duration 15, so its text is the money form of 18.5 followed by "
    // per 15 minutes". A type outside 6 to 10 shows the money alone, with up to four decimal
    // places.
    switch (AType) {
    case 6: return money + QStringLiteral(" flat fee");
    case 7: return money + QStringLiteral(" per %1 item(s)").arg(AQuantity);
    case 8: return money + QStringLiteral(" per %1 visit(s)").arg(AVisits);
    case 9: return money + QStringLiteral(" per %1 minutes").arg(ADuration);
    case 10: return money + QStringLiteral(" per %1 unit").arg(AUnit);
    default: return money;
    }
}

// ---------------------------------------------------------------- fee record

TSOAReply FeeDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("FeeID")});
    // The call gives DeclaredRows the alias and table the fields come from, then the fields that
    // need an expression of their own, then the statement from FROM on with its bound values. The
    // left join keeps a fee without a type in the answer, with Null for CATEGORY and COLOR.
    // DELETED is not tested, so a deleted fee can still be read by its ID.
    return DeclaredRows(server, call, Housekeeping, QStringLiteral("FEE_DETAIL"), QStringLiteral("F"), QStringLiteral("FEE"),
                        {{QStringLiteral("CATEGORY"), QStringLiteral("T.CATEGORY")}, {QStringLiteral("COLOR"), QStringLiteral("T.COLOR")}},
                        QStringLiteral("FROM FEE F LEFT JOIN FEE_TYPE T ON T.ID = F.FEE_TYPEID WHERE F.ID = ?"),
                        {VarToInt(call.Param(QStringLiteral("FeeID")))});
}

TSOAReply FeeTypeDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("FeeTypeID")});
    // Reads the one type by its ID, deleted or not. No field needs an expression of its own here,
    // hence the empty map.
    return DeclaredRows(server, call, Housekeeping, QStringLiteral("FEETYPE_DETAIL"), QStringLiteral("T"),
                        QStringLiteral("FEE_TYPE"), {}, QStringLiteral("FROM FEE_TYPE T WHERE T.ID = ?"),
                        {VarToInt(call.Param(QStringLiteral("FeeTypeID")))});
}

// "UpdateFeeTax" (fee, office, tax, "Y"/"N"/""): a tick charges the tax on
// the fee at that office; an untick removes it; a cell never set changes nothing.
TSOAReply UpdateFeeTax(TKalmoraServer &server, TCall &call)
{
    const int fee = VarToInt(call.Arg(0)), location = VarToInt(call.Arg(1)), tax = VarToInt(call.Arg(2));
    // Trimming and upper-casing make " y " a tick. The rights check registered for this function
    // in Register reads the value in the same way; the two must stay alike, or the right would be
    // decided for a different change than the one made here.
    const QString value = VarToStr(call.Arg(3)).trimmed().toUpper();
    if (fee <= 0 || tax <= 0)
        throw Exception(QStringLiteral("A fee tax needs a fee and a tax."));
    // Both statements may be sent again without harm: a second "Y" finds the row there and inserts
    // nothing, and a second "N" deletes nothing. Any other value runs no statement at all. The
    // fee, office and tax are bound twice in the insert, once for the new row and once for the
    // test that it is not there yet.
    server.Run([&](QSqlDatabase &db) {
        if (value == QLatin1String("Y"))
            SQLExec(db, QStringLiteral("INSERT INTO FEE_TAX (FEE_ID, LOCATION_ID, TAX_ID) SELECT ?, ?, ? WHERE NOT EXISTS "
                                       "(SELECT 1 FROM FEE_TAX WHERE FEE_ID = ? AND LOCATION_ID = ? AND TAX_ID = ?)"),
                    {fee, location, tax, fee, location, tax});
        else if (value == QLatin1String("N"))
            SQLExec(db, QStringLiteral("DELETE FROM FEE_TAX WHERE FEE_ID = ? AND LOCATION_ID = ? AND TAX_ID = ?"),
                    {fee, location, tax});
    });
    return Value(QVariant());
}

// One stock row per office, made when the fee's stock is first read.
TSOAReply FeeInventory(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("FeeID")});
    const int fee = VarToInt(call.Param(QStringLiteral("FeeID")));
    // The missing rows are added before the read below, so the first answer already holds a row
    // for each office. The EXISTS test on FEE keeps an unknown fee number from leaving stock rows
    // behind, and the NOT EXISTS test leaves the counts of offices that have a row untouched. An
    // office opened later gets its row, with zero counts, on the next read.
    if (fee > 0)
        server.Exec(QStringLiteral("INSERT INTO FEE_INVENTORY (FEE_ID, LOCATION_ID, QTY_ONHAND, QTY_MINIMUM, QTY_REORDER) "
                                   "SELECT ?, L.ID, 0, 0, 0 FROM LOCATIONS L WHERE EXISTS (SELECT 1 FROM FEE WHERE ID = ?) "
                                   "AND NOT EXISTS (SELECT 1 FROM FEE_INVENTORY I WHERE I.FEE_ID = ? AND I.LOCATION_ID = "
                                   "L.ID)"),
                    {fee, fee, fee});
    // The left join keeps a stock row whose office is no longer in LOCATIONS; its LOCATION is then
    // Null.
    return DeclaredRows(server, call, Housekeeping, QStringLiteral("FEE_INVENTORY"), QStringLiteral("I"),
                        QStringLiteral("FEE_INVENTORY"), {{QStringLiteral("LOCATION"), QStringLiteral("L.COMPANY_NAME")}},
                        QStringLiteral("FROM FEE_INVENTORY I LEFT JOIN LOCATIONS L ON L.ID = I.LOCATION_ID WHERE I.FEE_ID = ? "
                                       "ORDER BY I.LOCATION_ID, I.ID"),
                        {fee});
}

// ---------------------------------------------------------------- fee list

TSOAReply FeeList(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("CountryID"), QStringLiteral("LocationID")});
    const int country = CountryOf(call.Param(QStringLiteral("CountryID")));
    const int location = VarToInt(call.Param(QStringLiteral("LocationID")));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QList<TSOAFieldInfo> fields = CatalogueFunctionFields(Housekeeping, QStringLiteral("FEE"));
        TSOADataStreamWriter writer(fields);
        // When only the definitions are asked for, the statement is skipped, and the writer still
        // answers a stream made from the declared fields, without rows.
        if (!call.DefinitionsOnly()) {
            // The question marks are bound in the order they stand in the text: country twice,
            // then office twice. An office of 0 or below switches the office test off. Otherwise a
            // fee shows when it belongs to that office or to none, as a Null LOCATION_ID counts as
            // 0. Packages are left out here and come from PackageList. PAYORRATE is 'Y' as soon as
            // one live payor rate exists for the fee.
            QSqlQuery q = SQLExec(
                db,
                QStringLiteral("SELECT F.ID, F.CODE, F.DESCRIPTION, F.LEDGERACCOUNT_ID, F.RATE, F.EXTENSIONTYPE_ID, "
                               "F.EXTEND_QUANTITY, F.EXTEND_VISITS, F.EXTEND_DURATION, F.EXTEND_UNIT, CASE WHEN EXISTS "
                               "(SELECT 1 FROM PAYOR_RATE R WHERE R.FEE_ID = F.ID AND %1) THEN 'Y' ELSE 'N' END AS PAYORRATE, "
                               "T.CATEGORY, L.COMPANY_NAME AS LOCATION FROM FEE F LEFT JOIN FEE_TYPE T ON T.ID = F.FEE_TYPEID "
                               "LEFT JOIN LOCATIONS L ON L.ID = F.LOCATION_ID WHERE %2 AND COALESCE(F.IS_PACKAGE, 'N') "
                               "<> 'Y' AND COALESCE(F.COUNTRY_ID, ?) = ? AND (? <= 0 OR COALESCE(F.LOCATION_ID, 0) IN "
                               "(0, ?)) ORDER BY F.CODE, F.ID")
                    .arg(LiveOf(QStringLiteral("R")), LiveOf(QStringLiteral("F"))),
                {country, country, location, location});
            // The fields the listing fills from the statement; the rest are Null.
            const QStringList selected{QStringLiteral("ID"),        QStringLiteral("CODE"),
                                       QStringLiteral("DESCRIPTION"), QStringLiteral("LEDGERACCOUNT_ID"),
                                       QStringLiteral("PAYORRATE"), QStringLiteral("CATEGORY"),
                                       QStringLiteral("LOCATION")};
            const TServerRow fee(q);
            // Values are put in the order of the declared fields, because the writer was made from
            // that list. RATE and the EXTEND columns are selected to build RATE_STRING and do not
            // go out under their own names. A field newly declared in the catalogue stays Null
            // until it is both selected in the statement and named in the list above.
            while (q.next()) {
                QVariantList row;
                for (const TSOAFieldInfo &f : fields) {
                    const QString n = f.Name.toUpper();
                    if (n == QLatin1String("RATE_STRING"))
                        row << RateText(fee[QStringLiteral("RATE")], fee.Int(QStringLiteral("EXTENSIONTYPE_ID")),
                                        fee.Int(QStringLiteral("EXTEND_QUANTITY")), fee.Int(QStringLiteral("EXTEND_VISITS")),
                                        fee.Int(QStringLiteral("EXTEND_DURATION")), fee.Int(QStringLiteral("EXTEND_UNIT")));
                    else
                        row << (selected.contains(n) ? fee[n] : QVariant());
                }
                writer.AddRow(row);
            }
        }
        r.ResultStream = writer.Finish();
    });
    return r;
}

// ---------------------------------------------------------------- packages

TSOAReply PackageList(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("CountryID")});
    const int country = CountryOf(call.Param(QStringLiteral("CountryID")));
    // A package is itself a row of FEE, marked by IS_PACKAGE = 'Y'; its contents are in
    // FEE_PACKAGE and are read by PackageItems. The country is bound twice, so a package without a
    // country is listed for every country.
    return DeclaredRows(server, call, Housekeeping, QStringLiteral("FEE_PACKAGE"), QStringLiteral("F"), QStringLiteral("FEE"),
                        {{QStringLiteral("DELETED"), QStringLiteral("F.DELETED")}},
                        QStringLiteral("FROM FEE F WHERE F.IS_PACKAGE = 'Y' AND %1 AND COALESCE(F.COUNTRY_ID, ?) = ? ORDER BY "
                                       "F.CODE, F.ID")
                            .arg(LiveOf(QStringLiteral("F"))),
                        {country, country});
}

TSOAReply PackageItems(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("CountryID"), QStringLiteral("PackageID")});
    // The rows are chosen by the package alone. ORDINAL gives their order and the ID settles equal
    // ordinals, the same order in which RecurringChargeDue numbers the items of a package.
    return DeclaredRows(server, call, Housekeeping, QStringLiteral("PACKATE_ITEMS"), QStringLiteral("P"),
                        QStringLiteral("FEE_PACKAGE"), {},
                        QStringLiteral("FROM FEE_PACKAGE P WHERE P.PACKAGE_ID = ? AND %1 ORDER BY P.ORDINAL, P.ID")
                            .arg(LiveOf(QStringLiteral("P"))),
                        {VarToInt(call.Param(QStringLiteral("PackageID")))});
}

// ---------------------------------------------------------------- recurring charges

// Last day of the month when the month is shorter than the day asked for.
QDate DayIn(int AYear, int AMonth, int ADay)
{
    const QDate first(AYear, AMonth, 1);
    // Day 31 in February 2023 is clamped to 28 and gives 28 February; day 0 or below gives the
    // 1st. Without the clamp QDate would be invalid for such a day and the charge would have no
    // usable due date.
    return QDate(AYear, AMonth, std::clamp(ADay, 1, first.daysInMonth()));
}

// The service dates a charge still owes up to the end of this month: one per
// period after the month last charged; a charge never charged owes this month.
QList<QDate> DueDates(const QDate &AToday, const QVariant &ALastCharged, int ADay, int APeriod)
{
    QList<QDate> dates;
    // A period of 0 or below counts as one month. With a step of zero the month would never move
    // on, and the loop would fill the list with the same date until its limit.
    const int period = std::max(1, APeriod);
    const QDate last = ALastCharged.toDate();
    // Counting starts from the first of the month, so the length of a month can't shift the steps.
    // Last charged on 31 January 2024 with day 31 and period 1, a run on 10 March 2024 starts at 1
    // February and gives 29 February and 31 March. With period 3 it starts at 1 April, which is
    // after March, and the list is empty.
    QDate month = last.isValid() ? QDate(last.year(), last.month(), 1).addMonths(period)
                                 : QDate(AToday.year(), AToday.month(), 1);
    const QDate end(AToday.year(), AToday.month(), 1);
    // Months are compared by their first day, so the current month is owed even when its due day
    // is still ahead. At most 120 dates are given, the oldest first. A monthly charge last charged
    // eleven years ago owes 132, so the last 12 wait until LAST_CHARGED_DATE has moved on.
    while (month <= end && dates.size() < 120) {
        dates << DayIn(month.year(), month.month(), ADay);
        month = month.addMonths(period);
    }
    return dates;
}

TSOAReply RecurringCharges(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("BillingLocationID")});
    const int location = VarToInt(call.Param(QStringLiteral("BillingLocationID")));
    const QDate today = QDate::currentDate();
    // The first day of this month is the limit for PROCESSED: a charge last charged on or after it
    // shows 'Y'. A charge never charged has a Null date, for which the comparison isn't true, and
    // so it shows 'N'.
    const QDate month(today.year(), today.month(), 1);
    // The question mark inside the PROCESSED expression stands in the select list, ahead of those
    // in the WHERE clause, so the month must be bound first and the office twice after it. An
    // incident without a billing office is judged by its service office. Charges on hold are
    // listed too; it is RecurringChargeDue that gives no rows for them.
    return DeclaredRows(server, call, Operation, QStringLiteral("RECURRINGCHARGES"), QStringLiteral("R"),
                        QStringLiteral("RECURRING_CHARGE"),
                        {{QStringLiteral("INCIDENT_DESCRIPTION"), QStringLiteral("I.DESCRIPTION")},
                         {QStringLiteral("CLIENT_ID"), QStringLiteral("I.CLIENT_ID")},
                         {QStringLiteral("CONTACT_TYPE"), QStringLiteral("C.CONTACT_TYPE")},
                         {QStringLiteral("PROCESSED"),
                          QStringLiteral("CASE WHEN R.LAST_CHARGED_DATE >= ? THEN 'Y' ELSE 'N' END")}},
                        QStringLiteral("FROM RECURRING_CHARGE R LEFT JOIN INCIDENT I ON I.ID = R.INCIDENT_ID LEFT JOIN CONTACT "
                                       "C ON C.ID = I.CLIENT_ID WHERE %1 AND (? <= 0 OR COALESCE(I.BILLINGLOCATION_ID, "
                                       "I.SERVICELOCATION_ID) = ?) ORDER BY C.DISPLAY_NAME, C.LAST_NAME, R.ID")
                            .arg(LiveOf(QStringLiteral("R"))),
                        {month, location, location});
}

// One live recurring charge as RecurringChargeDue and CommitRecurringCharge use it. Found tells a
// missing or deleted charge from one whose fields are merely empty, so test it before anything
// else. Rate, LastCharged and Description stay variants so that a Null in the table remains a
// Null.
struct TRecurringCharge
{
    bool Found = false;
    int Incident = 0, Fee = 0, Provider = 0, Day = 1, Period = 1;
    QVariant Rate, LastCharged, Description;
    bool Hold = false;
};

TRecurringCharge ReadCharge(QSqlDatabase &db, int AID)
{
    // A charge that does not exist and one that is deleted look the same to the callers: c goes
    // back with Found still false. RecurringChargeDue then answers no rows, while
    // CommitRecurringCharge throws.
    TRecurringCharge c;
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT INCIDENT_ID, FEE_ID, PROVIDER_ID, DAY_OF_MONTH, PERIOD_IN_MONTH, RATE, "
                                         "LAST_CHARGED_DATE, HOLD, DESCRIPTION FROM RECURRING_CHARGE WHERE ID = ? AND %1")
                              .arg(LiveOf()),
                          {AID});
    if (!q.next())
        return c;
    const TServerRow row(q);
    c.Found = true;
    c.Incident = row.Int(QStringLiteral("INCIDENT_ID"));
    c.Fee = row.Int(QStringLiteral("FEE_ID"));
    c.Provider = row.Int(QStringLiteral("PROVIDER_ID"));
    // A Null day or period becomes 1, the first of each month. Other values pass as stored, even 0
    // or 40; DayIn and DueDates bring those into range.
    c.Day = row.IsNull(QStringLiteral("DAY_OF_MONTH")) ? 1 : row.Int(QStringLiteral("DAY_OF_MONTH"));
    c.Period = row.IsNull(QStringLiteral("PERIOD_IN_MONTH")) ? 1 : row.Int(QStringLiteral("PERIOD_IN_MONTH"));
    c.Rate = row[QStringLiteral("RATE")];
    c.LastCharged = row[QStringLiteral("LAST_CHARGED_DATE")];
    c.Hold = row.Flag(QStringLiteral("HOLD"));
    c.Description = row[QStringLiteral("DESCRIPTION")];
    return c;
}

// Whether the charge's service of that due date is on its incident: one of
// the batch, or one committed before (a run whose charge was not marked
// afterwards has charged the period all the same).
bool ChargedOn(QSqlDatabase &db, const TRecurringCharge &ACharge, const QDate &ADate, int ABatch = 0)
{
    // SERVICE_DATE is cut to its first ten characters, so a time stored behind the date doesn't
    // spoil the match. A package is known by FEEPACKAGE_ID, and one service of it is enough to
    // count the whole date as charged. A plain fee matches on FEE_ID only where the service
    // belongs to no package, so the same fee posted as part of some package does not count. With
    // ABatch 0 only committed services count; a batch number above 0 adds that batch's own.
    return SQLScalar(db,
                     QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ? AND "
                                    "substr(SERVICE_DATE, 1, 10) = ? AND (FEEPACKAGE_ID = ? OR "
                                    "(COALESCE(FEEPACKAGE_ID, -1) <= 0 AND FEE_ID = ?)) AND "
                                    "(COALESCE(BATCH_COMMITTED, 'N') = 'Y' OR (? > 0 AND BATCH_ID = ?))"),
                     {ACharge.Incident, IsoDateText(ADate), ACharge.Fee, ACharge.Fee, ABatch, ABatch})
               .toInt()
           > 0;
}

// "RECURRINGCHARGE": the rows a charge owes, one per due date and, for a
// package, one per item of the package; a date already charged is owed no more.
TSOAReply RecurringChargeDue(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("RecurringChargeID"), QStringLiteral("CheckModifiers")});
    const int id = VarToInt(call.Param(QStringLiteral("RecurringChargeID")));
    const QDate today = QDate::currentDate();
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QList<TSOAFieldInfo> fields = CatalogueFunctionFields(Operation, QStringLiteral("RECURRINGCHARGE"));
        TSOADataStreamWriter writer(fields);
        // The charge is read even when only definitions are asked for; the test below then keeps
        // all rows out. A charge that is on hold, or has no incident or no fee, answers an empty
        // stream rather than an error.
        const TRecurringCharge charge = ReadCharge(db, id);
        if (!call.DefinitionsOnly() && charge.Found && !charge.Hold && charge.Incident > 0 && charge.Fee > 0) {
            // The service office comes from the incident and the package mark from the fee.
            // Neither depends on the due date, so both are read once, before the loop over the
            // dates.
            const QVariant serviceLocation =
                SQLScalar(db, QStringLiteral("SELECT SERVICELOCATION_ID FROM INCIDENT WHERE ID = ?"), {charge.Incident});
            const bool package =
                SQLScalar(db, QStringLiteral("SELECT IS_PACKAGE FROM FEE WHERE ID = ?"), {charge.Fee}).toString()
                == QLatin1String("Y");
            // A plain fee is one item of itself, at the charge's rate.
            const QString items =
                package ? QStringLiteral("SELECT P.FEE_ID, F.DESCRIPTION, P.RATE, P.DURATION, P.QUANTITY, P.VISITS, P.UNITS, "
                                         "P.MODIFIER_CODE1, P.MODIFIER_CODE2, P.MODIFIER_CODE3, P.MODIFIER_CODE4, "
                                         "F.PROGRESSNOTE_REQUIRED, F.SPLITINFO_REQUIRED FROM FEE_PACKAGE P JOIN FEE F ON "
                                         "F.ID = P.FEE_ID WHERE P.PACKAGE_ID = ? AND %1 ORDER BY P.ORDINAL, P.ID")
                              .arg(LiveOf(QStringLiteral("P")))
                        : QStringLiteral("SELECT F.ID AS FEE_ID, F.DESCRIPTION, NULL AS RATE, F.DURATION, F.QUANTITY, "
                                         "F.VISITS, F.UNITS, NULL AS MODIFIER_CODE1, NULL AS MODIFIER_CODE2, NULL AS "
                                         "MODIFIER_CODE3, NULL AS MODIFIER_CODE4, F.PROGRESSNOTE_REQUIRED, "
                                         "F.SPLITINFO_REQUIRED FROM FEE F WHERE F.ID = ?");
            // The dates come oldest first. ChargedOn is called without a batch, so services that
            // sit in an uncommitted batch do not take a date off the list; only committed ones do.
            for (const QDate &date : DueDates(today, charge.LastCharged, charge.Day, charge.Period)) {
                if (ChargedOn(db, charge, date))
                    continue;
                // The statement is run again for each date, since reading the items moves the
                // query to its end. The group number starts anew with it: a package with two items
                // that owes two dates gives groups 1, 2 and then 1, 2 again.
                QSqlQuery q = SQLExec(db, items, {charge.Fee});
                const TServerRow item(q);
                int group = 0;
                while (q.next()) {
                    ++group;
                    // A plain fee shows the charge's own description when it has one. The items of
                    // a package always show the description of their fee, as one text for all of
                    // them would make the rows look alike.
                    const QString description = !package && !VarToStr(charge.Description).isEmpty()
                                                    ? VarToStr(charge.Description)
                                                    : item.Str(QStringLiteral("DESCRIPTION"));
                    // A package row carries the package's fee number in PACKAGE_ID and
                    // FEEPACKAGE_ID, and a plain fee carries -1 in both. ChargedOn relies on this
                    // difference in FEEPACKAGE_ID when it looks for the posted service, so the two
                    // must change together. The rate of a package row is the item's, that of a
                    // plain fee the charge's.
                    QHash<QString, QVariant> v{
                        {QStringLiteral("SERVICE_DATE"), date},
                        {QStringLiteral("INCIDENT_ID"), charge.Incident},
                        {QStringLiteral("PACKAGE_ID"), package ? QVariant(charge.Fee) : QVariant(-1)},
                        {QStringLiteral("FEEPACKAGE_ID"), package ? QVariant(charge.Fee) : QVariant(-1)},
                        {QStringLiteral("FEE_DESCRIPTION"), description},
                        {QStringLiteral("RATE"), package ? item[QStringLiteral("RATE")] : charge.Rate},
                        {QStringLiteral("PROVIDER_ID"), charge.Provider},
                        {QStringLiteral("SERVICELOCATION_ID"), serviceLocation},
                        {QStringLiteral("GROUP_INDEX"), package ? group : 0},
                        {QStringLiteral("TREATMENTLOCATION_ID"), -1},
                        {QStringLiteral("AT_HOME"), QStringLiteral("N")}};
                    // These fields go out under the names both item statements select. A name
                    // added here must be selected in both of them.
                    for (const char *name : {"FEE_ID", "DURATION", "QUANTITY", "VISITS", "UNITS", "MODIFIER_CODE1",
                                             "MODIFIER_CODE2", "MODIFIER_CODE3", "MODIFIER_CODE4",
                                             "PROGRESSNOTE_REQUIRED", "SPLITINFO_REQUIRED"})
                        v.insert(QLatin1String(name), item[QLatin1String(name)]);
                    QVariantList row;
                    // The hash has no order, so the row is built by walking the declared fields. A
                    // declared field without a value in the hash goes out as Null, and a hash
                    // entry that isn't declared is dropped. The keys are upper case because the
                    // lookup is made in upper case.
                    for (const TSOAFieldInfo &f : fields)
                        row << v.value(f.Name.toUpper());
                    writer.AddRow(row);
                }
            }
        }
        r.ResultStream = writer.Finish();
    });
    return r;
}

// "CommitRecurringCharge" (charge, batch): the charge is charged up to the
// last due date that has its service (the batch's or an earlier run's). A
// period whose rows were all skipped keeps the old date, so the next run
// offers it again.
TSOAReply CommitRecurringCharge(TKalmoraServer &server, TCall &call)
{
    const int id = VarToInt(call.Arg(0));
    const int batch = VarToInt(call.Arg(1));
    const QDate today = QDate::currentDate();
    server.Run([&](QSqlDatabase &db) {
        const TRecurringCharge charge = ReadCharge(db, id);
        // Unlike the read of the due rows, which answers nothing for an unknown or deleted charge,
        // the commit stops with an error, so that a run cannot pass over a charge without notice.
        if (!charge.Found)
            throw Exception(QStringLiteral("Recurring charge %1 not found.").arg(id));
        // The due dates are worked out anew from the stored LAST_CHARGED_DATE; the client sends
        // only the charge and the batch. The dates must be taken before the update below, which
        // moves the date they are counted from.
        const QList<QDate> due = DueDates(today, charge.LastCharged, charge.Day, charge.Period);
        // Charged up to today already: a run sent again is told so.
        if (due.isEmpty())
            throw Exception(QStringLiteral("Recurring charge %1 is charged up to date already.").arg(id));
        QDate posted;
        // The dates ascend, so the last match is the latest one. With 29 February and 31 March due
        // and a service only for February, posted ends as 29 February, and the next count starts
        // with March. The batch is passed on so that its services count before they are marked as
        // committed.
        for (const QDate &date : due)
            if (ChargedOn(db, charge, date, batch))
                posted = date;
        // When no due date has a service, posted is still invalid and the row is left as it is;
        // the call then answers in the same way as after an update.
        if (posted.isValid())
            SQLExec(db, QStringLiteral("UPDATE RECURRING_CHARGE SET LAST_CHARGED_DATE = ? WHERE ID = ?"), {posted, id});
    });
    return Value(QVariant());
}

TSOAReply SearchRecurringChargeByClient(TKalmoraServer &server, TCall &call)
{
    // A blank text answers no IDs. Without this test the pattern would be "%" and the search would
    // give every charge of the office.
    const QString text = VarToStr(call.Arg(0)).trimmed();
    if (text.isEmpty())
        return Value(QString());
    const int location = VarToInt(call.Arg(1));
    // The text is matched against the start of the display name and of "LAST, FIRST", so "smi"
    // finds a client stored as "Smith, ...". The COALESCE on the first name matters, as joining a
    // Null would make the whole name Null and hide clients without one. Both names take the same
    // pattern, hence Prefix twice, and the office rule and the order are those of
    // RecurringCharges.
    return Value(IDLines(server,
                         QStringLiteral("SELECT R.ID FROM RECURRING_CHARGE R JOIN INCIDENT I ON I.ID = R.INCIDENT_ID JOIN "
                                        "CONTACT C ON C.ID = I.CLIENT_ID WHERE %1 AND (UPPER(C.DISPLAY_NAME) LIKE ? ESCAPE "
                                        "'\\' OR UPPER(C.LAST_NAME || ', ' || COALESCE(C.FIRST_NAME, '')) LIKE ? ESCAPE "
                                        "'\\') AND (? <= 0 OR COALESCE(I.BILLINGLOCATION_ID, I.SERVICELOCATION_ID) = ?) "
                                        "ORDER BY C.DISPLAY_NAME, C.LAST_NAME, R.ID")
                             .arg(LiveOf(QStringLiteral("R"))),
                         {Prefix(text), Prefix(text), location, location}));
}

// ---------------------------------------------------------------- batches

// "TRANSACTION_STATISTICS": the statistics of a service; a new one (0) takes
// the incident's diagnoses.
TSOAReply TransactionStatistics(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("TransactionID"), QStringLiteral("IncludeDelisted")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const int transaction = VarToInt(call.Param(QStringLiteral("TransactionID")));
    bool diagnoses = false;
    server.Run([&](QSqlDatabase &db) {
        // Finds out whether this database has INCIDENT_DIAGNOSIS with an INCIDENT_ID column. The
        // statements below that name the table are used only when it has, since SQLite refuses a
        // statement that names an unknown table or column, even where it would give no rows.
        diagnoses = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT_DIAGNOSIS")).contains(QLatin1String("INCIDENT_ID"));
    });
    // The codes of an incident diagnosis row (its ID given as an expression).
    const auto codes = [](const QString &AID) {
        // Each code is a scalar subquery on the one diagnosis row whose ID is given. That lets the
        // same map serve two different FROM clauses, one on TRANSACTION_STATISTIC and one on
        // INCIDENT_DIAGNOSIS, without adding joins to either. The four texts are put in with one
        // arg call, which fills all the places in a single pass. AID becomes part of the SQL, so
        // give it a column name such as "D.ID" and not a value from the call.
        const QString of = QStringLiteral("(SELECT %1 FROM INCIDENT_DIAGNOSIS X LEFT JOIN %2 ON %3 WHERE X.ID = %4)");
        return QHash<QString, QString>{
            {QStringLiteral("ID"), AID},
            {QStringLiteral("SELECTED"), QStringLiteral("'Y'")},
            {QStringLiteral("DIAGNOSIS"), of.arg(QStringLiteral("G.CODE"), QStringLiteral("DIAGNOSIS G"),
                                                 QStringLiteral("G.ID = X.DIAGNOSIS_ID"), AID)},
            {QStringLiteral("DESCRIPTION"), of.arg(QStringLiteral("G.DESCRIPTION"), QStringLiteral("DIAGNOSIS G"),
                                                   QStringLiteral("G.ID = X.DIAGNOSIS_ID"), AID)},
            {QStringLiteral("DELISTED"), of.arg(QStringLiteral("COALESCE(G.DELISTED, 'N')"), QStringLiteral("DIAGNOSIS G"),
                                                QStringLiteral("G.ID = X.DIAGNOSIS_ID"), AID)},
            {QStringLiteral("LETTER_7TH"), of.arg(QStringLiteral("R.LETTER_7TH"), QStringLiteral("DIAGNOSIS_RECURRENCE R"),
                                                  QStringLiteral("R.ID = X.DIAGNOSISRECURRENCE_ID"), AID)},
            {QStringLiteral("BODYPART"), of.arg(QStringLiteral("B.CODE"), QStringLiteral("BODYPART B"),
                                                QStringLiteral("B.ID = X.BODYPART_ID"), AID)},
            {QStringLiteral("INJURY"), of.arg(QStringLiteral("J.CODE"), QStringLiteral("INJURY J"),
                                              QStringLiteral("J.ID = X.INJURY_ID"), AID)},
            {QStringLiteral("DELETED"), QStringLiteral("COALESCE((SELECT X.DELETED FROM INCIDENT_DIAGNOSIS X WHERE X.ID = "
                                                       "%1), 'N')")
                                            .arg(AID)}};
    };
    // A stored service shows the statistics it was saved with, and its codes are looked up through
    // STATISTIC_ID. Deleted and delisted diagnoses stay in this list, as neither is tested here;
    // DELETED and DELISTED go out as fields instead.
    if (transaction > 0 && diagnoses)
        return DeclaredRows(server, call, Operation, QStringLiteral("TRANSACTION_STATISTICS"), QStringLiteral("S"),
                            QStringLiteral("TRANSACTION_STATISTIC"), codes(QStringLiteral("S.STATISTIC_ID")),
                            QStringLiteral("FROM TRANSACTION_STATISTIC S WHERE S.TRANSACTION_ID = ? ORDER BY S.ID"), {transaction});
    // Without the diagnosis table the saved statistics are still listed, with their IDs and the
    // selected mark but without codes.
    if (transaction > 0)
        return DeclaredRows(server, call, Operation, QStringLiteral("TRANSACTION_STATISTICS"), QStringLiteral("S"),
                            QStringLiteral("TRANSACTION_STATISTIC"),
                            {{QStringLiteral("ID"), QStringLiteral("S.STATISTIC_ID")}, {QStringLiteral("SELECTED"), QStringLiteral("'Y'")}},
                            QStringLiteral("FROM TRANSACTION_STATISTIC S WHERE S.TRANSACTION_ID = ? ORDER BY S.ID"), {transaction});
    // A new service has nothing to propose when there are no incident diagnoses. WHERE 0 is never
    // true, so the answer has the declared fields and no rows.
    if (!diagnoses)
        return DeclaredRows(server, call, Operation, QStringLiteral("TRANSACTION_STATISTICS"), QStringLiteral("S"),
                            QStringLiteral("TRANSACTION_STATISTIC"), {}, QStringLiteral("FROM TRANSACTION_STATISTIC S WHERE 0"), {});
    // Delisted codes only when asked for.
    const bool delisted = VarToStr(call.Param(QStringLiteral("IncludeDelisted"))).toUpper() == QLatin1String("Y");
    // For a new service the incident's live diagnoses are offered, each with SELECTED 'Y'. The
    // delisted test treats a diagnosis that isn't found as not delisted, since the subquery is
    // then Null and becomes 'N', so such a row is kept. %2 is filled with that test or with
    // nothing, and the bound values are the same either way.
    return DeclaredRows(server, call, Operation, QStringLiteral("TRANSACTION_STATISTICS"), QStringLiteral("D"),
                        QStringLiteral("INCIDENT_DIAGNOSIS"), codes(QStringLiteral("D.ID")),
                        QStringLiteral("FROM INCIDENT_DIAGNOSIS D WHERE D.INCIDENT_ID = ? AND %1%2 ORDER BY D.ID")
                            .arg(LiveOf(QStringLiteral("D")),
                                 delisted ? QString()
                                          : QStringLiteral(" AND COALESCE((SELECT G.DELISTED FROM DIAGNOSIS G WHERE G.ID = "
                                                           "D.DIAGNOSIS_ID), 'N') <> 'Y'")),
                        {incident});
}

// ---------------------------------------------------------------- inventory

TSOAReply InventoryAdjustments(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("LocationID")});
    const int location = VarToInt(call.Param(QStringLiteral("LocationID")));
    // The joins are all left joins, so an adjustment stays in the list when its product, type,
    // user or office is gone; the text in question is then Null. The newest date comes first, and
    // within one day the adjustment entered last. An office of 0 or below lists every office.
    return DeclaredRows(server, call, Operation, QStringLiteral("INVENTORY_ADJUSTMENT"), QStringLiteral("A"),
                        QStringLiteral("INVENTORY_ADJUSTMENT"),
                        {{QStringLiteral("FEE_CODE"), QStringLiteral("F.CODE")},
                         {QStringLiteral("CATEGORY"), QStringLiteral("T.DESCRIPTION")},
                         {QStringLiteral("USER_NAME"), QStringLiteral("U.NAME")},
                         {QStringLiteral("LOCATION"), QStringLiteral("L.COMPANY_NAME")}},
                        QStringLiteral("FROM INVENTORY_ADJUSTMENT A LEFT JOIN FEE F ON F.ID = A.FEE_ID LEFT JOIN "
                                       "INVENTORY_ADJUSTMENTTYPE T ON T.ID = A.CATEGORY_ID LEFT JOIN KALMORA_USERS U ON U.ID = "
                                       "A.USER_ID LEFT JOIN LOCATIONS L ON L.ID = A.LOCATION_ID WHERE (? <= 0 OR A.LOCATION_ID = "
                                       "?) ORDER BY A.ADJUSTMENT_DATE DESC, A.ID DESC"),
                        {location, location});
}

// "AdjustInventory" (fee, office, date, 1/-1, type, quantity, comments):
// records the adjustment and moves the office's stock; answers its ID.
TSOAReply AdjustInventory(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INVENTORY_ADJUSTMENT"), 1);
    const int fee = VarToInt(call.Arg(0)), location = VarToInt(call.Arg(1));
    const QDate date = call.Arg(2).toDate();
    // Any negative direction becomes -1 and everything else, 0 included, becomes 1. The sign is
    // kept in ADJUSTMENT_METHOD and the quantity is stored as a positive count, so a reader of the
    // table needs both to know what the stock did.
    const int stock = VarToInt(call.Arg(3)) < 0 ? -1 : 1;
    const int type = VarToInt(call.Arg(4)), quantity = VarToInt(call.Arg(5));
    if (fee <= 0 || location <= 0 || !date.isValid())
        throw Exception(QStringLiteral("An adjustment needs a product, an office and a date."));
    // No quantity moves nothing: the adjustment is refused by its answer (0)
    // and the screen's list stays as it was. The direction is the stock's.
    if (quantity <= 0)
        return Value(0);
    int id = 0;
    // The adjustment row and the new count must be stored together, otherwise the stock would no
    // longer agree with the rows that explain it. That is why the three statements share one
    // transaction.
    server.Run([&](QSqlDatabase &db) {
        if (!db.transaction())
            throw Exception(QStringLiteral("Cannot start a transaction"));
        try {
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("INSERT INTO INVENTORY_ADJUSTMENT (FEE_ID, LOCATION_ID, ADJUSTMENT_DATE, "
                                                 "ADJUSTMENT_METHOD, CATEGORY_ID, QUANTITY, COMMENTS, USER_ID, CREATED_AT) "
                                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                  {fee, location, date, stock, type > 0 ? QVariant(type) : QVariant(), quantity,
                                   VarToStr(call.Arg(6)), call.Session.UserID, QDateTime::currentDateTime()});
            // The ID is read before the next insert runs, so that it is the adjustment's own and
            // not that of a stock row made below. A type of 0 or below has been stored as Null,
            // which the listing shows as an empty category.
            id = q.lastInsertId().toInt();
            // An office whose stock of this product was never read may have no row yet. The update
            // below would then change nothing, and the adjustment would be recorded without any
            // stock moving, so a row with zero counts is made first.
            SQLExec(db, QStringLiteral("INSERT INTO FEE_INVENTORY (FEE_ID, LOCATION_ID, QTY_ONHAND, QTY_MINIMUM, "
                                       "QTY_REORDER) SELECT ?, ?, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM FEE_INVENTORY "
                                       "WHERE FEE_ID = ? AND LOCATION_ID = ?)"),
                    {fee, location, fee, location});
            // The count is changed inside the statement rather than read and written back. With
            // direction -1 and quantity 3 an office that has 12 ends with 9; a Null count is taken
            // as 0.
            SQLExec(db, QStringLiteral("UPDATE FEE_INVENTORY SET QTY_ONHAND = COALESCE(QTY_ONHAND, 0) + ? WHERE FEE_ID = ? "
                                       "AND LOCATION_ID = ?"),
                    {stock * quantity, fee, location});
        } catch (...) {
            // The rollback takes back the adjustment row too, and the error then goes on to the
            // caller, so no ID is answered for a change that was not kept.
            db.rollback();
            throw;
        }
        CommitTransaction(db);
    });
    return Value(id);
}

// ---------------------------------------------------------------- lookups

void RegisterLookups(TKalmoraServer &server)
{
    // For lists that take no arguments. The handler is called long after this function has
    // returned, so it holds its own copy of the statement; the reference to the server is used
    // only here, while registering.
    const auto lines = [&server](const char *AFunc, const QString &ASql) {
        server.RegisterFunction(Lookup, QString::fromLatin1(AFunc),
                                [ASql](TKalmoraServer &s, TCall &) { return Value(NameValueLines(s, ASql)); },
                                SessionRead("a code list the screens pick from"));
    };
    lines("PayrollTypes", QStringLiteral("SELECT DESCRIPTION, ID FROM PAYROLL_TYPE WHERE %1 ORDER BY DESCRIPTION").arg(LiveOf()));
    lines("InventoryAdjustmentTypes",
          QStringLiteral("SELECT DESCRIPTION, ID FROM INVENTORY_ADJUSTMENTTYPE WHERE %1 ORDER BY DESCRIPTION").arg(LiveOf()));
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "Taxes", [](TKalmoraServer &s, TCall &c) {
            // A tax without a country is offered for every country. One without a code is shown by
            // its description, because a Null name would leave nothing to pick from.
            const int country = CountryOf(c.Arg(0));
            return Value(NameValueLines(s,
                                        QStringLiteral("SELECT COALESCE(CODE, DESCRIPTION), ID FROM TAX WHERE %1 AND "
                                                       "COALESCE(COUNTRY_ID, ?) = ? ORDER BY ID")
                                            .arg(LiveOf()),
                                        {country, country}));
        }, SessionRead("the taxes a fee or charge picks from")},
    });
    // The offices a fee's taxes are kept for: the office the fee is used by,
    // or every office.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "TaxLocation", [](TKalmoraServer &s, TCall &c) {
            // An office above 0 gives that office alone; 0 or below gives all of them, in the
            // order of their IDs.
            const int location = VarToInt(c.Arg(0));
            return Value(NameValueLines(s,
                                        QStringLiteral("SELECT COMPANY_NAME, ID FROM LOCATIONS WHERE ? <= 0 OR ID = ? ORDER BY ID"),
                                        {location, location}));
        }, SessionRead("the offices a tax is kept for")},
        {Lookup, "FeePackages", [](TKalmoraServer &s, TCall &c) {
            // Joining text with a Null gives Null in SQL, so the comma and the description stand
            // together inside the COALESCE: a package without a description shows its code alone.
            // The demo package reads "PKG-NM, Neuromuscular programme".
            const int country = CountryOf(c.Arg(0));
            return Value(NameValueLines(s,
                                        QStringLiteral("SELECT CODE || COALESCE(', ' || DESCRIPTION, ''), ID FROM FEE WHERE "
                                                       "IS_PACKAGE = 'Y' AND %1 AND COALESCE(COUNTRY_ID, ?) = ? ORDER BY CODE")
                                            .arg(LiveOf()),
                                        {country, country}));
        }, SessionRead("the fee packages a charge picks from")},
        {Lookup, "Products", [](TKalmoraServer &s, TCall &c) {
            // Products are rows of FEE marked by IS_PRODUCT = 'Y'. No office is asked for, so the
            // products of all offices are listed.
            const int country = CountryOf(c.Arg(0));
            return Value(NameValueLines(s,
                                        QStringLiteral("SELECT CODE || COALESCE(' - ' || DESCRIPTION, ''), ID FROM FEE WHERE "
                                                       "IS_PRODUCT = 'Y' AND %1 AND COALESCE(COUNTRY_ID, ?) = ? ORDER BY CODE")
                                            .arg(LiveOf()),
                                        {country, country}));
        }, SessionRead("the products a charge picks from")},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "SearchRecurringChargeByClient", SearchRecurringChargeByClient, ReadRight({KalmoraScreens::RecurringCharge})},
    });
    // Arguments: country, service location (0 or below: any), fee type (0 or
    // below: any). "code - description=ID" lines of the fees a booking may
    // take: those of every office and those of that office, no packages.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "FeesByType", [](TKalmoraServer &s, TCall &c) {
            const int country = CountryOf(c.Arg(0));
            const int location = VarToInt(c.Arg(1));
            const int type = VarToInt(c.Arg(2));
            // The office and the type are each bound twice, first to switch their test off at 0 or
            // below and then to compare. A fee whose own LOCATION_ID is Null, 0 or negative
            // belongs to every office. The order of the bound values must follow the order of the
            // tests in the text.
            return Value(NameValueLines(s,
                                        QStringLiteral("SELECT CODE || COALESCE(' - ' || DESCRIPTION, ''), ID FROM FEE WHERE "
                                                       "%1 AND COALESCE(IS_PACKAGE, 'N') <> 'Y' AND COALESCE(COUNTRY_ID, ?) = "
                                                       "? AND (? <= 0 OR COALESCE(LOCATION_ID, 0) <= 0 OR LOCATION_ID = ?) "
                                                       "AND (? <= 0 OR FEE_TYPEID = ?) ORDER BY CODE, ID")
                                            .arg(LiveOf()),
                                        {country, country, location, location, type, type}));
        }, SessionRead("the fees a booking picks from")},
    });
}

// "RECURRINGCHARGE_INCIDENTS": the open incidents of clients and groups.
TSOAReply RecurringChargeIncidents(TKalmoraServer &server, TCall &call)
{
    // An incident is open while its DISCHARGE_DATE is Null. The inner join drops an incident whose
    // contact is gone, while the left join keeps a contact without a CLIENT row, with a Null birth
    // date. ORDER BY 1 sorts by the first column selected, so the order of the selected fields
    // decides how the list is sorted.
    return DeclaredRows(server, call, Lookup, QStringLiteral("RECURRINGCHARGE_INCIDENTS"), QStringLiteral("I"),
                        QStringLiteral("INCIDENT"),
                        {{QStringLiteral("DISPLAY_NAME"),
                          QStringLiteral("COALESCE(C.DISPLAY_NAME, C.LAST_NAME || ', ' || COALESCE(C.FIRST_NAME, ''))")},
                         {QStringLiteral("BIRTH_DATE"), QStringLiteral("CL.BIRTH_DATE")}},
                        QStringLiteral("FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CLIENT CL ON CL.ID = "
                                       "C.ID WHERE I.DISCHARGE_DATE IS NULL AND %1 AND %2 ORDER BY 1, I.ID")
                            .arg(LiveOf(QStringLiteral("I")), LiveOf(QStringLiteral("C"))),
                        {});
}

// ---------------------------------------------------------------- area

void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        // IF NOT EXISTS makes this harmless on a database that has the table already, but such a
        // table is then left exactly as it is. A column added to one of these two statements later
        // won't reach it; add it through ensure below as well.
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS PAYROLL_TYPE (ID INTEGER PRIMARY KEY, DESCRIPTION "
                                   "VARCHAR(128), DELETED VARCHAR(1))"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS INVENTORY_ADJUSTMENT (ID INTEGER PRIMARY KEY, FEE_ID "
                                   "INTEGER, LOCATION_ID INTEGER, ADJUSTMENT_DATE DATE, ADJUSTMENT_METHOD INTEGER, "
                                   "CATEGORY_ID INTEGER, QUANTITY INTEGER, COMMENTS VARCHAR(1024), USER_ID INTEGER, "
                                   "CREATED_AT DATETIME)"));
        // Adds a column only where the table lacks it, so the schema step can run on every start.
        // The columns are added without a default, so rows already there hold Null in them, which
        // the statements of this area cover with COALESCE.
        const auto ensure = [&](const char *ATable, const char *AColumn, const char *AType) {
            if (!TKalmoraServer::TableColumns(db, QString::fromLatin1(ATable)).contains(QLatin1String(AColumn)))
                TKalmoraServer::EnsureColumn(db, QString::fromLatin1(ATable), QString::fromLatin1(AColumn),
                                             QString::fromLatin1(AType));
        };
        ensure("TAX", "COUNTRY_ID", "INTEGER");
        ensure("TAX", "DELETED", "VARCHAR(1)");
        ensure("RECURRING_CHARGE", "LAST_CHARGED_DATE", "DATE");
        for (const char *column : {"LOCATION_ID", "QTY_ONHAND", "QTY_MINIMUM", "QTY_REORDER"})
            ensure("FEE_INVENTORY", column, "INTEGER");
    });
}

// Stock on hand moves only through inventory adjustments, which keep their
// own rows; a save of a fee's stock levels sets the minimum and reorder counts.
void KeepStockOnHand(QSqlDatabase &db, const TKalmoraServer::TRowWrite &AWrite)
{
    using TKind = TKalmoraServer::TRowWrite::TKind;
    // A write names only some columns; a position below 0 means that the stock on hand isn't among
    // them and there is nothing to compare. The test against the number of values comes before
    // at(), which may not be called beyond the end of the list.
    const qsizetype at = TKalmoraServer::TRowWrite::ColumnAt(AWrite.Columns, QStringLiteral("QTY_ONHAND"));
    if ((AWrite.Kind != TKind::Insert && AWrite.Kind != TKind::Update) || at < 0 || at >= AWrite.Values.size())
        return;
    // Sending the stored count back unchanged is allowed, so a screen can save its whole row after
    // editing just the minimum or the reorder count.
    if (VarToInt(AWrite.Values.at(at)) != VarToInt(AWrite.StoredValue(db, QStringLiteral("QTY_ONHAND"))))
        throw Exception(QStringLiteral("The stock on hand changes only through an inventory adjustment."));
}

// One rate per payor and fee: the charge takes the payor's rate, so a second
// one would leave it to chance which is charged.
void OneRatePerPayor(QSqlDatabase &db, const TKalmoraServer::TRowWrite &AWrite)
{
    using TKind = TKalmoraServer::TRowWrite::TKind;
    // Restore is checked along with insert and update, because bringing back a deleted rate can
    // put a second live one beside a rate that was added in the meantime.
    if (AWrite.Kind != TKind::Insert && AWrite.Kind != TKind::Update && AWrite.Kind != TKind::Restore)
        return;
    // An update may send only the columns that changed. A fee or payor it leaves out is taken from
    // the stored row, so a rate moved to another payor is checked against the pair it will have
    // after the write.
    const QVariant fee = AWrite.WrittenOrStored(db, QStringLiteral("FEE_ID"));
    const QVariant payor = AWrite.WrittenOrStored(db, QStringLiteral("PAYOR_ID"));
    if (VarToInt(fee) <= 0 || VarToInt(payor) <= 0)
        return;
    const QVariant id = AWrite.KeyValue(QStringLiteral("ID"));
    // The row itself is left out of the count, or no rate could be saved twice. A new row has no
    // ID yet and takes -1 for it: compared with Null, ID <> ? would be true for no row, and an
    // existing rate would go unseen. Deleted rates do not count, so a rate can be replaced after
    // its deletion.
    const QVariant other = SQLScalar(db,
                                     QStringLiteral("SELECT COUNT(*) FROM PAYOR_RATE WHERE FEE_ID = ? AND PAYOR_ID = ? AND "
                                                    "ID <> ? AND %1")
                                         .arg(LiveOf()),
                                     {fee, payor, id.isNull() ? -1 : VarToInt(id)});
    if (VarToInt(other) > 0)
        throw Exception(QStringLiteral("The payor already has a rate for this fee."));
}

void Register(TKalmoraServer &server)
{
    // A guard is checked when a row of the table is written. This one and the next need neither
    // the server nor the session, so each factory just hands out its plain function.
    server.GuardRows(QStringLiteral("FEE_INVENTORY"), [](TKalmoraServer &, const TKalmoraServerSession &) {
        return TKalmoraServer::TRowGuard(KeepStockOnHand);
    });
    server.GuardRows(QStringLiteral("PAYOR_RATE"), [](TKalmoraServer &, const TKalmoraServerSession &) {
        return TKalmoraServer::TRowGuard(OneRatePerPayor);
    });
    server.SetTableModules(QStringLiteral("INVENTORY_ADJUSTMENT"), {InventoryAdjustmentModule});
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Housekeeping, "FEE_DETAIL", FeeDetail, SessionRead("a fee's terms, which every charge takes")},
        {Housekeeping, "FEETYPE_DETAIL", FeeTypeDetail, ReadRight({KalmoraScreens::FeeCodes, KalmoraScreens::FeeDetail})},
        {Housekeeping, "UpdateFeeTax", UpdateFeeTax,
         ResolvedRight(TKalmoraFunctionKind::Write,
                       [](TKalmoraServer &s, const TSOARequest &ARequest,
                          const TKalmoraServerSession &ASession) -> std::optional<std::vector<TKalmoraRight>> {
                           // The fee screen sends every tax cell after each save:
                           // one never set, or sent as it is stored, changes
                           // nothing, whoever may see the fee; a new fee's taxes
                           // come with the right that added it.
                           const QString value = VarToStr(ARequest.Args.value(3)).trimmed().toUpper();
                           // The stored state is read before the write, to tell whether the value
                           // would change anything. It looks for the same fee, office and tax as
                           // the statements of UpdateFeeTax.
                           const bool ticked =
                               s.Scalar(QStringLiteral("SELECT COUNT(*) FROM FEE_TAX WHERE FEE_ID = ? AND LOCATION_ID = ? "
                                                       "AND TAX_ID = ?"),
                                        {VarToInt(ARequest.Args.value(0)), VarToInt(ARequest.Args.value(1)),
                                         VarToInt(ARequest.Args.value(2))})
                                   .toInt()
                               > 0;
                           // A stored tax sent as "Y", or an absent one sent as "N", makes both
                           // sides equal: nothing will change, and access to the fee record is
                           // enough. The same holds for a value that is neither. Only "Y" on an
                           // absent tax or "N" on a stored one goes on to the rights below.
                           if ((value != QLatin1String("Y") && value != QLatin1String("N"))
                               || (value == QLatin1String("Y")) == ticked)
                               return std::vector<TKalmoraRight>{{FeeRecordModule, KalmoraRightBits::Access}};
                           std::vector<TKalmoraRight> rights = s.TableRights(QStringLiteral("FEE_TAX"), KalmoraRightBits::Edit);
                           // Whoever may add fees but not edit their taxes can still set the taxes
                           // of a fee this session has added itself. For any other fee the list
                           // holds only the edit rights of the FEE_TAX table.
                           if (s.AddedBySession(ASession, QStringLiteral("FEE"), VarToInt(ARequest.Args.value(0))))
                               rights.push_back({FeeRecordModule, KalmoraRightBits::Add});
                           return rights;
                       })},
        {Housekeeping, "FEE_INVENTORY", FeeInventory, ReadRight({KalmoraScreens::FeeCodes, KalmoraScreens::FeeDetail, InventoryAdjustmentModule})},
        {Housekeeping, "FEE", FeeList, SessionRead("the fee list every charge is picked from")},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Housekeeping, "SearchFeeByCode", [](TKalmoraServer &s, TCall &c) {
            // Finds fees by the start of their code, with the same rules for deleted rows,
            // packages, country and office as FeeList, so an ID found here is also in the list
            // that was read with the same country and office. A blank text finds nothing.
            const int country = CountryOf(c.Arg(1)), location = VarToInt(c.Arg(2));
            if (VarToStr(c.Arg(0)).trimmed().isEmpty())
                return Value(QString());
            return Value(IDLines(s,
                                 QStringLiteral("SELECT ID FROM FEE WHERE UPPER(CODE) LIKE ? ESCAPE '\\' AND %1 AND "
                                                "COALESCE(IS_PACKAGE, 'N') <> 'Y' AND COALESCE(COUNTRY_ID, ?) = ? AND (? <= 0 "
                                                "OR COALESCE(LOCATION_ID, 0) IN (0, ?)) ORDER BY CODE, ID")
                                     .arg(LiveOf()),
                                 {Prefix(c.Arg(0)), country, country, location, location}));
        }, ReadRight({KalmoraScreens::FeeCodes, KalmoraScreens::FeeDetail})},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Housekeeping, "FEE_PACKAGE", PackageList, ReadRight({KalmoraScreens::FeeCodes, KalmoraScreens::FeeDetail})},
        {Housekeeping, "PACKATE_ITEMS", PackageItems, ReadRight({KalmoraScreens::FeeCodes, KalmoraScreens::FeeDetail})},
    });
    // One handler body serves both searches, and the end of the function's name decides the
    // column. The column becomes part of the SQL text, which works because it is one of the two
    // names fixed here and never comes from the call; a third search needs its own column chosen
    // here.
    for (const char *func : {"SearchPackageByCode", "SearchPackageByDescription"}) {
        const QString column = QString::fromLatin1(func).endsWith(QLatin1String("Code")) ? QStringLiteral("CODE")
                                                                                         : QStringLiteral("DESCRIPTION");
        server.RegisterFunction(Housekeeping, QString::fromLatin1(func), [column](TKalmoraServer &s, TCall &c) {
            const int country = CountryOf(c.Arg(1));
            if (VarToStr(c.Arg(0)).trimmed().isEmpty())
                return Value(QString());
            // A code is matched from its start and a description anywhere in it. "nm" typed as a
            // code does not find PKG-NM, while "programme" typed as a description finds
            // "Neuromuscular programme". %1 stands twice in the text, so the results are also
            // sorted by the column that was searched.
            return Value(IDLines(s,
                                 QStringLiteral("SELECT ID FROM FEE WHERE UPPER(%1) LIKE ? ESCAPE '\\' AND IS_PACKAGE = "
                                                "'Y' AND %2 AND COALESCE(COUNTRY_ID, ?) = ? ORDER BY %1, ID")
                                     .arg(column, LiveOf()),
                                 {Prefix(c.Arg(0), column == QLatin1String("DESCRIPTION")), country, country}));
        }, ReadRight({KalmoraScreens::FeeCodes, KalmoraScreens::FeeDetail}));
    }
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Operation, "RECURRINGCHARGES", RecurringCharges, ReadRight({KalmoraScreens::RecurringCharge})},
        {Operation, "RECURRINGCHARGE", RecurringChargeDue, ReadRight({KalmoraScreens::RecurringCharge})},
        // Marked by processing the charges (an action right) or by editing them.
        {Operation, "CommitRecurringCharge", CommitRecurringCharge,
         [] {
             // The access is built where it is used: first the right to edit the table, then the
             // action right added to the same list. CommitRecurringCharge makes no further check
             // of rights of its own.
             TKalmoraAccess access = TableWrite(QStringLiteral("RECURRING_CHARGE"), KalmoraRightBits::Edit);
             access.Rights.push_back({ProcessRecurringChargesRight, KalmoraRightBits::Access});
             return access;
         }()},
        {Operation, "TRANSACTION_STATISTICS", TransactionStatistics, ReadRight(KalmoraScreens::PostingViews())},
        {Operation, "INVENTORY_ADJUSTMENT", InventoryAdjustments, ReadRight({InventoryAdjustmentModule})},
        {Operation, "AdjustInventory", AdjustInventory,
         TableWrite(QStringLiteral("INVENTORY_ADJUSTMENT"), KalmoraRightBits::Add)},
        {Lookup, "RECURRINGCHARGE_INCIDENTS", RecurringChargeIncidents, ReadRight({KalmoraScreens::RecurringCharge})},
    });
    RegisterLookups(server);
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Housekeeping, QStringLiteral("UpdateFeeTax"),
                            KalmoraServerArguments::Declared({"Fee=id!@FEE", "Location=id!@LOCATIONS", "Tax=id!@TAX",
                                                              "-"}));
    // The entries stand in the order in which the handler reads its arguments, the charge as
    // Arg(0) and the batch as Arg(1). Keep the two in step when an argument is added.
    server.DeclareArguments(Operation, QStringLiteral("CommitRecurringCharge"),
                            KalmoraServerArguments::Declared({"Charge=id!", "Batch=id"}));
    // Seven entries for Arg(0) to Arg(6). The "-" stands at the direction, which AdjustInventory
    // itself turns into 1 or -1, and the limit of 1024 on the comments is the width of the
    // COMMENTS column in CreateSchema.
    server.DeclareArguments(Operation, QStringLiteral("AdjustInventory"),
                            KalmoraServerArguments::Declared({"Fee=id!@FEE", "Location=id!@LOCATIONS", "Date=date", "-",
                                                              "Type=id", "Quantity=quantity", "Comments=text:1024"}));
}

// Fees of every rate type, a package with two items, a product with stock,
// a payor rate, a tax, and a monthly brace rental on an incident whose payor
// pays 80 %. Every row is added by its code unless it is there.
void LoadDemo(TKalmoraServer &server)
{
    RunInTransaction(server, [&](QSqlDatabase &db) {
        // The ledger accounts come first because the fees below look up their account by its code.
        // Each candidate is tested by itself, so a database that lacks just one of the three gets
        // only that one.
        SQLExec(db, QStringLiteral("INSERT INTO LEDGERACCOUNT (CODE, DESCRIPTION, REVENUE_ACCOUNT, USE_SUFFIX, DELETED) "
                                   "SELECT V.CODE, V.DESCRIPTION, V.REVENUE, 'N', 'N' FROM (SELECT '4000' AS CODE, "
                                   "'Treatment revenue' AS DESCRIPTION, 'Y' AS REVENUE UNION ALL SELECT '4100', "
                                   "'Product sales', 'Y' UNION ALL SELECT '1000', 'Cash', 'N') V WHERE NOT EXISTS "
                                   "(SELECT 1 FROM LEDGERACCOUNT L WHERE L.CODE = V.CODE)"));
        SQLExec(db, QStringLiteral("INSERT INTO TAX (CODE, DESCRIPTION, DEFAULT_RATE, COUNTRY_ID) SELECT 'ST', "
                                   "'Sales tax', 6.25, 2 WHERE NOT EXISTS (SELECT 1 FROM TAX WHERE CODE = 'ST')"));
        // Payroll types have no code, so here the description decides whether a row is there. A
        // type that was renamed would be added again under its first name.
        SQLExec(db, QStringLiteral("INSERT INTO PAYROLL_TYPE (DESCRIPTION, DELETED) SELECT V.D, 'N' FROM (SELECT "
                                   "'Hourly' AS D UNION ALL SELECT 'Per visit') V WHERE NOT EXISTS (SELECT 1 FROM "
                                   "PAYROLL_TYPE P WHERE P.DESCRIPTION = V.D)"));
        // This row is given a fixed ID because the brace rental below refers to fee type 4 by
        // number. If the ID is taken already, OR IGNORE leaves the existing row alone.
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO FEE_TYPE (ID, DESCRIPTION, CATEGORY) VALUES (4, 'Durable "
                                   "equipment', 'D')"));
        // The rates are kept as text, so that 97.35 is not turned into a binary fraction on its
        // way to the statement. PerColumn names the column that holds the count for the rate type,
        // as RateText reads it: type 9 with 15 in EXTEND_DURATION is "per 15 minutes". The flat
        // fee needs no count, so its name is empty.
        const struct
        {
            const char *Code, *Description, *Rate;
            int Type, Per;
            const char *PerColumn, *Product, *Ledger;
            int FeeType;
        } fees[] = {
            {"BRACE-RENT", "Knee brace rental (monthly)", "97.35", 6, 0, "", "N", "4000", 4},
            {"97035", "Ultrasound", "18.5", 9, 15, "EXTEND_DURATION", "N", "4000", 1},
            {"97112", "Neuromuscular re-education", "32", 10, 1, "EXTEND_UNIT", "N", "4000", 1},
            {"GRP-VISIT", "Group exercise class", "25", 8, 1, "EXTEND_VISITS", "N", "4000", 1},
            {"E0730", "TENS unit", "59.99", 7, 1, "EXTEND_QUANTITY", "Y", "4100", 3},
        };
        for (const auto &f : fees) {
            // The code is bound twice, as the new row's value and for the test that it isn't
            // there. MIN(ID) settles on one account should several share a code. LOCATION_ID 0
            // offers the fee at every office.
            SQLExec(db,
                    QStringLiteral("INSERT INTO FEE (CODE, DESCRIPTION, RATE, EXTENSIONTYPE_ID, IS_PRODUCT, "
                                   "LEDGERACCOUNT_ID, FEE_TYPEID, LOCATION_ID, COUNTRY_ID, IS_PACKAGE, "
                                   "CAN_MODIFY_DESCRIPTION, CHARGEABLE_TO_CLIENT, DURATION, VISITS, UNITS, DELETED) "
                                   "SELECT ?, ?, ?, ?, ?, (SELECT MIN(ID) FROM LEDGERACCOUNT WHERE CODE = ?), ?, 0, 2, "
                                   "'N', 'N', 'N', 15, 1, 1, 'N' WHERE NOT EXISTS (SELECT 1 FROM FEE WHERE CODE = ?)"),
                    {QString::fromLatin1(f.Code), QString::fromLatin1(f.Description), QString::fromLatin1(f.Rate),
                     f.Type, QString::fromLatin1(f.Product), QString::fromLatin1(f.Ledger), f.FeeType,
                     QString::fromLatin1(f.Code)});
            // An empty name means there is no count to set. The update also reaches a fee that was
            // there before, but only while its count is Null, so a count changed by hand is kept.
            if (*f.PerColumn)
                SQLExec(db, QStringLiteral("UPDATE FEE SET %1 = ? WHERE CODE = ? AND %1 IS NULL")
                                .arg(QString::fromLatin1(f.PerColumn)),
                        {f.Per, QString::fromLatin1(f.Code)});
        }
        // Supplier and cost price are set together, and only while there is no supplier, so a cost
        // price changed later is not put back on the next load.
        SQLExec(db, QStringLiteral("UPDATE FEE SET SUPPLIER_ID = 211, COST_PRICE = 32.5 WHERE CODE = 'E0730' AND "
                                   "SUPPLIER_ID IS NULL"));
        // Without a join condition every office is paired with the one product. The office with ID
        // 1 starts with 12 in stock and the others with none; all get a minimum of 2 and a reorder
        // count of 10.
        SQLExec(db, QStringLiteral("INSERT INTO FEE_INVENTORY (FEE_ID, LOCATION_ID, QTY_ONHAND, QTY_MINIMUM, QTY_REORDER) "
                                   "SELECT F.ID, L.ID, CASE WHEN L.ID = 1 THEN 12 ELSE 0 END, 2, 10 FROM FEE F, "
                                   "LOCATIONS L WHERE F.CODE = 'E0730' AND NOT EXISTS (SELECT 1 FROM FEE_INVENTORY I "
                                   "WHERE I.FEE_ID = F.ID AND I.LOCATION_ID = L.ID)"));
        // A neuromuscular programme: re-education and ultrasound.
        SQLExec(db, QStringLiteral("INSERT INTO FEE (CODE, DESCRIPTION, RATE, EXTENSIONTYPE_ID, IS_PACKAGE, IS_PRODUCT, "
                                   "LOCATION_ID, COUNTRY_ID, DELETED) SELECT 'PKG-NM', 'Neuromuscular programme', 0, 6, "
                                   "'Y', 'N', 0, 2, 'N' WHERE NOT EXISTS (SELECT 1 FROM FEE WHERE CODE = 'PKG-NM')"));
        // Both items go in with one statement because the test asks whether the package has any
        // item at all; with one statement each, the first item would keep the second out. The
        // package row must be there before this runs. Rate and duration are copied from the fees,
        // and the fee's ID serves as the ordinal.
        SQLExec(db, QStringLiteral("INSERT INTO FEE_PACKAGE (PACKAGE_ID, FEE_ID, RATE, DURATION, VISITS, UNITS, ORDINAL, "
                                   "DELETED) SELECT P.ID, F.ID, F.RATE, F.DURATION, 1, 1, F.ID, 'N' FROM FEE P, FEE F "
                                   "WHERE P.CODE = 'PKG-NM' AND F.CODE IN ('97112', '97035') AND NOT EXISTS (SELECT 1 "
                                   "FROM FEE_PACKAGE I WHERE I.PACKAGE_ID = P.ID)"));
        // Blue Prairie Health pays its own rate for neuromuscular re-education.
        SQLExec(db, QStringLiteral("INSERT INTO PAYOR_RATE (FEE_ID, PAYOR_ID, RATE, EXTENSIONTYPE_ID, EXTEND_UNIT, "
                                   "FEE_ALLOWED, PREDICTIVE_USE_ONLY, DONOT_SHOWDATE, DONOT_SHOWDURATION, "
                                   "INCLUDE_DESCRIPTION, ORDERINGPROVIDER_REQUIRED, TIMED_FEECODE, DISCOUNT_AS_WRITEDOWN, "
                                   "DELETED) SELECT F.ID, 251, 30, 10, 1, 'Y', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N' "
                                   "FROM FEE F WHERE F.CODE = '97112' AND NOT EXISTS (SELECT 1 FROM PAYOR_RATE R WHERE "
                                   "R.FEE_ID = F.ID AND R.PAYOR_ID = 251)"));
        // Paul Anderson rents a knee brace on his back-pain incident: his
        // insurer pays 80 %, he the rest.
        SQLExec(db, QStringLiteral("INSERT INTO RECURRING_CHARGE (INCIDENT_ID, FEE_ID, PROVIDER_ID, RATE, DAY_OF_MONTH, "
                                   "PERIOD_IN_MONTH, HOLD, DESCRIPTION, DELETED) SELECT 301, F.ID, 221, 97.35, 1, 1, "
                                   "'N', 'Knee brace rental', 'N' FROM FEE F WHERE F.CODE = 'BRACE-RENT' AND NOT "
                                   "EXISTS (SELECT 1 FROM RECURRING_CHARGE R WHERE R.INCIDENT_ID = 301)"));
    });
}

} // namespace KalmoraServerFeesArea

namespace {
// Hands the area's name and its three functions to the registrar when the program starts. It must
// stay below the namespace-level strings of this file: objects in one source file are set up in
// the order they are written, so Housekeeping, Lookup, Operation and Live are ready before it.
const TKalmoraServerAreaRegistrar FeesArea({"Fees", KalmoraServerFeesArea::CreateSchema, KalmoraServerFeesArea::Register,
                                            KalmoraServerFeesArea::LoadDemo});
} // namespace
