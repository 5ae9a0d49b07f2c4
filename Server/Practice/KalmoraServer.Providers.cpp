// The contacts the practice keeps besides its clients and payors: providers
// with their billing numbers, compensation and timesheet statuses, doctors
// with their payor numbers, other contacts, and the treatment locations.
// Each is a CONTACT row and a row of its own table under one ID; the lists
// read both, the searches answer IDs one per line, and the per-payor and
// per-fee grids answer one row for every payor or fee, stored or not.
// Demo: zoned providers, doctors and other contacts, a treatment location.
#include "Core/KalmoraServer.DeletedRecords.h"
#include "Core/KalmoraServer.h"

#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Exceptions.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

namespace KalmoraServerProvidersArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::DeclaredTableRows;
using KalmoraServerAreaHelpers::Digits;
using KalmoraServerAreaHelpers::NameValueLines;
using KalmoraServerAreaHelpers::ParamOrArg;
using KalmoraServerAreaHelpers::Value;

// The service names are kept as QStrings because the replies pass them on to DeclaredTableRows and
// Register uses them again in the handler tables. A function's service has to be the same in both
// places, as with Housekeeping for "TREATMENT_LOCATION".
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);

// Screen IDs double as the rights checked in Register and DeleteLocation, so these short names
// stand for a permission as well as a screen.
constexpr int ProviderRecord = KalmoraScreens::ProviderDetail;
constexpr int TreatmentLocationRecord = KalmoraScreens::TreatmentLocationDetail;
constexpr int TreatmentLocationList = KalmoraScreens::TreatmentLocations;

// The name a contact is listed under: "Last, First", else what was stored
// as its display name, else its company.
const QString ListName = QStringLiteral(
    "COALESCE(NULLIF(TRIM(COALESCE(C.LAST_NAME, '') || CASE WHEN COALESCE(C.LAST_NAME, '') <> '' AND "
    "COALESCE(C.FIRST_NAME, '') <> '' THEN ', ' ELSE '' END || COALESCE(C.FIRST_NAME, '')), ''), "
    "NULLIF(C.DISPLAY_NAME, ''), C.COMPANY_NAME)");

// Rows written without a mark hold NULL in DELETED, and a plain C.DELETED <> 'Y' would yield NULL
// and hide them; COALESCE turns NULL into 'N', so they count as live. The text carries no leading
// AND and expects the contact row under the alias C.
const QString LiveContact = QStringLiteral("COALESCE(C.DELETED, 'N') <> 'Y'");

// The contact columns every list shows, read from C.
QHash<QString, QString> ContactColumns()
{
    // The map runs from the column name in the reply to the SQL expression that fills it. Callers
    // add to it or replace entries before handing it to DeclaredTableRows, and their FROM clause
    // must name CONTACT as C.
    QHash<QString, QString> e;
    // These columns come straight from the contact row. The C. prefix is needed because the lists
    // join a second table that shares names with it, ID at the least, and a bare name would be
    // ambiguous.
    for (const char *c : {"ID", "LAST_NAME", "FIRST_NAME", "COMPANY_NAME", "CREDENTIALS", "JOB_TITLE", "STREET",
                          "CITY", "POSTAL_CODE", "COUNTRY_ID", "ZONE_ID", "HOME_PHONE", "WORK_PHONE", "OTHER_PHONE",
                          "FAX"})
        e.insert(QString::fromLatin1(c), QStringLiteral("C.") + QString::fromLatin1(c));
    // DISPLAY_NAME answers the composed name and not the stored column: last name Hart and first
    // name Emily give "Hart, Emily", while a doctor with neither name nor stored display name is
    // listed as his company, such as "Capital Sports Medicine".
    e.insert(QStringLiteral("DISPLAY_NAME"), ListName);
    // The region is answered as its code through a subselect, not a join, so a contact without a
    // region stays in the list with an empty REGION.
    e.insert(QStringLiteral("REGION"), QStringLiteral("(SELECT R.CODE FROM REGIONS R WHERE R.ID = C.REGION_ID)"));
    return e;
}

// The contacts of a type with their own row, of one zone (0 or below: all).
TSOAReply ContactList(TKalmoraServer &server, TCall &call, const QString &AFunc, const QString &AType,
                      const QString &ATable, QHash<QString, QString> AExtra)
{
    // The list is built in three steps: the shared contact columns, the caller's own columns on
    // top, then the conditions with their bound values. Provider, Doctor and Other differ just in
    // the type code, the joined table and the extra columns they pass in.
    CheckParams(call, {QStringLiteral("ZoneID")});
    QHash<QString, QString> e = ContactColumns();
    // The extras go in after the shared columns, and insert replaces an existing key, so a caller
    // can override a contact column by using its name. The expressions may refer to C and to the
    // type's own table as T.
    for (auto it = AExtra.cbegin(); it != AExtra.cend(); ++it)
        e.insert(it.key(), it.value());
    // A contact is hidden when either of its two rows carries the archive mark, so both are
    // tested. The inner join below also leaves out a contact that has no row of its own in ATable.
    QString where = QStringLiteral("C.CONTACT_TYPE = ? AND %1 AND COALESCE(T.DELETED, 'N') <> 'Y'").arg(LiveContact);
    QVariantList binds{AType};
    const int zone = VarToInt(call.Param(QStringLiteral("ZoneID")));
    // Condition and value are added together: the binds are positional, so the zone must come
    // second in the list as its placeholder comes second in the text.
    if (zone > 0) {
        where += QStringLiteral(" AND C.ZONE_ID = ?");
        binds << zone;
    }
    // ATable is written into the SQL text, as table names can't be bound, so it must be a name
    // fixed in the code and not one taken from the call. The sort key 2 is a position: rows are
    // ordered by the second column of the result without regard to case, then by ID to keep equal
    // names in a stable order.
    return DeclaredTableRows(server, call, Contact, AFunc,
                             QStringLiteral("CONTACT C JOIN %1 T ON T.ID = C.ID").arg(ATable), ATable, e, where, binds,
                             QStringLiteral("2 COLLATE NOCASE, C.ID"));
}

// IDs, one per line, of a statement's first column.
TSOAReply IDReply(TKalmoraServer &server, const QString &ASql, const QVariantList &ABinds)
{
    // The statement must select the contact ID first and carry its own ORDER BY, since the lines
    // follow the order of the rows.
    return Value(KalmoraServerAreaHelpers::IDLines(server, ASql, ABinds));
}

// The zone condition of a search: none for 0 or below.
QString ZoneCondition(const QVariant &AZone, QVariantList &ABinds)
{
    // The function does two things at once: it returns the text and appends the zone to the
    // caller's binds. The caller must therefore put the text after its other placeholders, and
    // call this before the binds are handed on. Zone 3 gives " AND C.ZONE_ID = ?" and one more
    // bind; zone 0 gives empty text and leaves the binds as they were.
    const int zone = VarToInt(AZone);
    if (zone <= 0)
        return QString();
    ABinds << zone;
    return QStringLiteral(" AND C.ZONE_ID = ?");
}

// The table of a contact type's own rows, whose archive mark hides it.
QString OwnTable(const QString &AType)
{
    // The codes are those stored in CONTACT_TYPE. A type not named here, such as "LO" or "PA",
    // gets an empty name, which LiveOwnRow takes as no condition; SearchByCategory puts the name
    // into a join and so needs a type that has a table.
    if (AType == QLatin1String("PR"))
        return QStringLiteral("PROVIDER");
    if (AType == QLatin1String("DR"))
        return QStringLiteral("DOCTOR");
    if (AType == QLatin1String("XX"))
        return QStringLiteral("OTHER");
    return QString();
}

// The condition that keeps out contacts whose own row is archived, for searches that read CONTACT
// alone.
QString LiveOwnRow(const QString &AType)
{
    // NOT EXISTS looks for a row marked 'Y', so a contact with no own row, or with a NULL mark, is
    // still found. The lists are stricter, as their join needs the own row to be there. The text
    // starts with AND and must follow another condition.
    const QString table = OwnTable(AType);
    return table.isEmpty() ? QString()
                           : QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 O WHERE O.ID = C.ID AND O.DELETED = 'Y')")
                                 .arg(table);
}

// Searches of one contact type by a column of the contact row: the company
// name (a prefix, upper-cased) or a phone (its digits, anywhere in the work
// phone, fax or other phone).
TSOAReply SearchByCompany(TKalmoraServer &server, TCall &call, const QString &AType)
{
    // The typed text is trimmed and upper-cased to meet UPPER in the statement: " spring" becomes
    // "SPRING%" and finds "Springfield Orthopaedics". The percent sign is added after LikeLiteral
    // so that it keeps its meaning as a wildcard. An empty text leaves just "%", which matches the
    // contacts of the type whatever their company, even those without one.
    QVariantList binds{AType, LikeLiteral(VarToStr(call.Arg(0)).trimmed().toUpper()) + QLatin1Char('%')};
    // The placeholders stand in the order type, pattern, zone. ZoneCondition comes last in the
    // text and appends its value last, which keeps the binds in step. The doubled backslash is one
    // backslash in the SQL, the escape character for the pattern.
    const QString sql = QStringLiteral("SELECT C.ID FROM CONTACT C WHERE C.CONTACT_TYPE = ? AND "
                                       "UPPER(COALESCE(C.COMPANY_NAME, '')) LIKE ? ESCAPE '\\' AND %1")
                            .arg(LiveContact) +
                        LiveOwnRow(AType) + ZoneCondition(call.Arg(1), binds);
    return IDReply(server, sql + QStringLiteral(" ORDER BY C.COMPANY_NAME COLLATE NOCASE, C.ID"), binds);
}

// A phone search that reads the live contacts of the type and compares the numbers here and not in
// SQL, since stored phones keep their brackets, blanks and dashes.
TSOAReply SearchByPhone(TKalmoraServer &server, TCall &call, const QString &AType)
{
    // Both sides are reduced to their digits before they are compared: "555-0151" becomes 5550151
    // and is found inside 2175550151, the digits of "(217) 555-0151".
    const QString wanted = Digits(VarToStr(call.Arg(0)));
    // Every string contains the empty string, so without this a search text with no digits would
    // answer each contact of the type.
    if (wanted.isEmpty())
        return Value(QString());
    QVariantList binds{AType};
    // The ID is column 0 and the four phones are columns 1 to 4; the loop below reads them by
    // these positions, so a column added to the SELECT has to go after them or the loop's range
    // must change.
    const QString sql = QStringLiteral("SELECT C.ID, C.WORK_PHONE, C.FAX, C.OTHER_PHONE, C.HOME_PHONE FROM CONTACT C "
                                       "WHERE C.CONTACT_TYPE = ? AND %1")
                            .arg(LiveContact) +
                        LiveOwnRow(AType) + ZoneCondition(call.Arg(1), binds) +
                        QStringLiteral(" ORDER BY ") + ListName + QStringLiteral(" COLLATE NOCASE, C.ID");
    QStringList ids;
    server.Run([&](QSqlDatabase &db) {
        // Rows are taken in the statement's name order, and the IDs are collected in that order,
        // so the reply needs no sorting of its own.
        QSqlQuery q = SQLExec(db, sql, binds);
        while (q.next())
            for (int i = 1; i <= 4; ++i)
                if (Digits(q.value(i).toString()).contains(wanted)) {
                    // The home phone is compared too, beside the work phone, fax and other phone.
                    // Leaving the inner loop at the first match keeps a contact whose phone and
                    // fax share digits from being listed twice.
                    ids << q.value(0).toString();
                    break;
                }
    });
    // The lines are parted by a carriage return and line feed; no match gives an empty text, the
    // same reply as a search without digits.
    return Value(ids.join(QStringLiteral("\r\n")));
}

// Doctors or other contacts of a category (the category ID as a number or text).
TSOAReply SearchByCategory(TKalmoraServer &server, TCall &call, const QString &AType)
{
    // The callers pass "DR" or "XX", whose tables both hold a CATEGORY_ID. A type without a table
    // of its own would leave the join without a name.
    const QString table = OwnTable(AType);
    // VarToInt brings a category sent as text, such as "7", to the number 7 that the column is
    // compared with. It is bound second, after the type and before the zone.
    QVariantList binds{AType, VarToInt(call.Arg(0))};
    const QString sql = QStringLiteral("SELECT C.ID FROM CONTACT C JOIN %1 T ON T.ID = C.ID WHERE C.CONTACT_TYPE = ? "
                                       "AND T.CATEGORY_ID = ? AND COALESCE(T.DELETED, 'N') <> 'Y' AND %2")
                            .arg(table, LiveContact) +
                        ZoneCondition(call.Arg(1), binds);
    // The computed name is repeated in ORDER BY because the statement selects nothing but the ID;
    // the ID then decides between equal names.
    return IDReply(server, sql + QStringLiteral(" ORDER BY ") + ListName + QStringLiteral(" COLLATE NOCASE, C.ID"), binds);
}

// ---------------------------------------------------------------- providers

// "PROVIDER_BILLINGNO" ("ProviderID"): one row per payor, with the
// provider's numbers there when he has any.
TSOAReply ProviderBillingNo(TKalmoraServer &server, TCall &call)
{
    // The rows come from the payors, contacts of type "PA", with the stored numbers joined on. The
    // provider's ID is bound to the placeholder inside the join condition.
    CheckParams(call, {QStringLiteral("ProviderID")});
    const int provider = VarToInt(call.Param(QStringLiteral("ProviderID")));
    QHash<QString, QString> e;
    // The ID is written as a constant and not read from T, because T is all NULL for a payor with
    // no stored row, and the row still has to say whose it is. It has been through VarToInt, so
    // nothing but a number reaches the SQL text.
    e.insert(QStringLiteral("PROVIDER_ID"), QString::number(provider));
    // PAYOR_ID comes from the payor's contact row for the same reason: T.PAYOR_ID would be NULL
    // where nothing is stored, and the row could not be tied to its payor.
    e.insert(QStringLiteral("PAYOR_ID"), QStringLiteral("C.ID"));
    e.insert(QStringLiteral("PAYOR_NAME"), ListName);
    e.insert(QStringLiteral("CITY"), QStringLiteral("C.CITY"));
    // A payor without a stored row answers 'N' for these flags in place of NULL.
    for (const char *c : {"AUTHORIZED", "EXCLUDE_LOOP_2420A", "REF_FORCESEND", "LOOP2310B_NM109_FORCESEND"})
        e.insert(QString::fromLatin1(c), QStringLiteral("COALESCE(T.%1, 'N')").arg(QString::fromLatin1(c)));
    // The provider is tested in the ON clause. Moved to WHERE, the test would drop the payors with
    // no stored row, and the grid would show just those already filled in. The sort key 4 is again
    // a position in the result, not a column name.
    return DeclaredTableRows(server, call, Contact, QStringLiteral("PROVIDER_BILLINGNO"),
                             QStringLiteral("CONTACT C LEFT JOIN PROVIDER_BILLINGNO T ON T.PAYOR_ID = C.ID AND "
                                            "T.PROVIDER_ID = ?"),
                             QStringLiteral("PROVIDER_BILLINGNO"), e,
                             QStringLiteral("C.CONTACT_TYPE = 'PA' AND ") + LiveContact, {provider},
                             QStringLiteral("4 COLLATE NOCASE, C.ID"));
}

// "COMPENSATION" ("ProviderID", "CountryID"): one row per fee, with the
// provider's basis, rate and ledger account for it when set.
TSOAReply Compensation(TKalmoraServer &server, TCall &call)
{
    // The grid runs over FEE, with the provider's stored rules joined on as T; a fee without a
    // rule comes back with its code and description, flags of 'N' and no stored rate.
    CheckParams(call, {QStringLiteral("ProviderID"), QStringLiteral("CountryID")});
    const int provider = VarToInt(call.Param(QStringLiteral("ProviderID")));
    QHash<QString, QString> e;
    e.insert(QStringLiteral("PROVIDER_ID"), QString::number(provider));
    e.insert(QStringLiteral("FEE_ID"), QStringLiteral("F.ID"));
    e.insert(QStringLiteral("CODE"), QStringLiteral("F.CODE"));
    e.insert(QStringLiteral("DESCRIPTION"), QStringLiteral("F.DESCRIPTION"));
    // The basis flags and BILLING_SHEET live in the joined row, which is NULL for a fee without a
    // rule, so they fall back to 'N'.
    for (const char *c : {"BY_HOURLY", "BY_VISIT", "BY_QUANTITY", "BY_FIXEDRATE", "BY_PERCENTAGE", "BY_UNIT",
                          "BILLING_SHEET"})
        e.insert(QString::fromLatin1(c), QStringLiteral("COALESCE(T.%1, 'N')").arg(QString::fromLatin1(c)));
    // Archived fees are left out, but this condition is used only when FEE has a DELETED column;
    // naming a column the table lacks would make the whole statement fail. Without the column the
    // condition is empty and the fees are listed unfiltered.
    QString fees = QStringLiteral("COALESCE(F.DELETED, 'N') <> 'Y'");
    bool feeArchive = false;
    server.Run([&](QSqlDatabase &db) {
        feeArchive = TKalmoraServer::TableColumns(db, QStringLiteral("FEE")).contains(QLatin1String("DELETED"));
    });
    return DeclaredTableRows(server, call, Contact, QStringLiteral("COMPENSATION"),
                             QStringLiteral("FEE F LEFT JOIN COMPENSATION T ON T.FEE_ID = F.ID AND T.PROVIDER_ID = ?"),
                             QStringLiteral("COMPENSATION"), e, feeArchive ? fees : QString(), {provider},
                             QStringLiteral("F.CODE COLLATE NOCASE, F.ID"));
}

// "PROVIDER_TIMESHEETSTATUS" ("ProviderID"): one row per timesheet status,
// paid unless set otherwise.
TSOAReply ProviderTimesheetStatus(TKalmoraServer &server, TCall &call)
{
    // The rows come from TIMESHEET_STATUS, and the provider's own setting is joined on. With three
    // live statuses and one setting stored, the reply has three rows, two of them with the
    // default.
    CheckParams(call, {QStringLiteral("ProviderID")});
    const int provider = VarToInt(call.Param(QStringLiteral("ProviderID")));
    QHash<QString, QString> e;
    e.insert(QStringLiteral("PROVIDER_ID"), QString::number(provider));
    e.insert(QStringLiteral("TIMESHEETSTATUS_ID"), QStringLiteral("S.ID"));
    e.insert(QStringLiteral("DESCRIPTION"), QStringLiteral("S.DESCRIPTION"));
    // 'P' is the value of a status the provider has no setting for, whether the row is missing or
    // its STATUS is NULL.
    e.insert(QStringLiteral("STATUS"), QStringLiteral("COALESCE(T.STATUS, 'P')"));
    return DeclaredTableRows(server, call, Contact, QStringLiteral("PROVIDER_TIMESHEETSTATUS"),
                             QStringLiteral("TIMESHEET_STATUS S LEFT JOIN PROVIDER_TIMESHEETSTATUS T ON "
                                            "T.TIMESHEETSTATUS_ID = S.ID AND T.PROVIDER_ID = ?"),
                             QStringLiteral("PROVIDER_TIMESHEETSTATUS"), e, QStringLiteral("COALESCE(S.DELETED, 'N') <> 'Y'"),
                             {provider}, QStringLiteral("S.ID"));
}

// The right that opens the provider compensation grid.
const int CompensationRight = KalmoraActionRights::ProviderCompensation;

// "CopyCompensation" (provider, fee, option 0 all, 1 products only, 2
// non-products only): the fee's basis and rate go to the provider's other
// fees of that kind; the number of fees written (none from a fee without
// a rule).
TSOAReply CopyCompensation(TKalmoraServer &server, TCall &call)
{
    // The right is checked before the arguments are looked at, so a user without it is refused
    // even when the call would have written nothing.
    server.CheckWriteRight(call.Session, QStringLiteral("COMPENSATION"), 2);
    // The three arguments are positional: provider, source fee, then option. Values outside their
    // range answer 0 and the database isn't touched.
    const int provider = VarToInt(call.Arg(0)), fee = VarToInt(call.Arg(1)), option = VarToInt(call.Arg(2));
    if (provider <= 0 || fee <= 0 || option < 0 || option > 2)
        return Value(0);
    int written = 0;
    server.Run([&](QSqlDatabase &db) {
        // IS_PRODUCT is looked up first because the kind condition names it, and a FEE table
        // without the column would make the statement fail.
        const bool products = TKalmoraServer::TableColumns(db, QStringLiteral("FEE")).contains(QLatin1String("IS_PRODUCT"));
        // An empty kind means no narrowing, as for option 0. Option 1 adds the products' condition
        // and option 2 its opposite, where a fee with a NULL IS_PRODUCT counts as a non-product.
        QString kind;
        if (option > 0 && products)
            kind = option == 1 ? QStringLiteral(" AND COALESCE(F.IS_PRODUCT, 'N') = 'Y'")
                               : QStringLiteral(" AND COALESCE(F.IS_PRODUCT, 'N') <> 'Y'");
        // A stored row counts as a rule when it has a rate or at least one of the six basis flags
        // at 'Y'. A row holding nothing but a ledger account or a billing sheet mark doesn't, so
        // it can't spread empty rates over the other fees.
        QSqlQuery source = SQLExec(db,
                                   QStringLiteral("SELECT BY_HOURLY, BY_VISIT, BY_QUANTITY, BY_FIXEDRATE, BY_PERCENTAGE, "
                                                  "BY_UNIT, RATE, LEDGERACCOUNT_ID, BILLING_SHEET FROM COMPENSATION "
                                                  "WHERE PROVIDER_ID = ? AND FEE_ID = ? AND (RATE IS NOT NULL OR 'Y' IN "
                                                  "(BY_HOURLY, BY_VISIT, BY_QUANTITY, BY_FIXEDRATE, BY_PERCENTAGE, "
                                                  "BY_UNIT))"),
                                   {provider, fee});
        // This return leaves just the lambda; written is still 0, and that is what the call
        // answers.
        if (!source.next())
            return;
        // The nine values keep the order of the SELECT, from BY_HOURLY to BILLING_SHEET. The
        // INSERT below lists its columns in the same order after PROVIDER_ID and FEE_ID, so a
        // column added to one has to be added to the other at the same place, and the loop's count
        // raised.
        QVariantList values;
        for (int i = 0; i < 9; ++i)
            values << source.value(i);
        InTransaction(db, [&] {
            // The source fee is left out, as its rule is the one being copied. The target IDs are
            // read to the end before the first write, so the SELECT isn't being stepped through
            // while the inserts run.
            QSqlQuery fees = SQLExec(db, QStringLiteral("SELECT F.ID FROM FEE F WHERE F.ID <> ?") + kind, {fee});
            QList<int> targets;
            while (fees.next())
                targets << fees.value(0).toInt();
            for (int target : targets) {
                // OR REPLACE puts a whole new row in place of one that conflicts with it, so an
                // existing rule is overwritten, and a column not listed here would fall back to
                // its default. The twelve placeholders are two IDs, the nine copied values and the
                // session's user.
                SQLExec(db, QStringLiteral("INSERT OR REPLACE INTO COMPENSATION (PROVIDER_ID, FEE_ID, BY_HOURLY, "
                                           "BY_VISIT, BY_QUANTITY, BY_FIXEDRATE, BY_PERCENTAGE, BY_UNIT, RATE, "
                                           "LEDGERACCOUNT_ID, BILLING_SHEET, USER_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                                           "?, ?, ?, ?)"),
                        QVariantList{provider, target} + values + QVariantList{call.Session.UserID});
                ++written;
            }
        });
    });
    return Value(written);
}

// ---------------------------------------------------------------- doctors and others

// "DOCTOR_BILLINGNO" ("DoctorID"): one row per payor.
TSOAReply DoctorBillingNo(TKalmoraServer &server, TCall &call)
{
    // Built like the provider's grid: payors on the left, the doctor's stored numbers joined on,
    // and the doctor tested in the ON clause so that payors without a number stay in.
    CheckParams(call, {QStringLiteral("DoctorID")});
    const int doctor = VarToInt(call.Param(QStringLiteral("DoctorID")));
    QHash<QString, QString> e;
    // Doctor and payor IDs come from the parameter and the contact row, not from T, so that a row
    // not yet stored still carries both keys.
    e.insert(QStringLiteral("DOCTOR_ID"), QString::number(doctor));
    e.insert(QStringLiteral("PAYOR_ID"), QStringLiteral("C.ID"));
    e.insert(QStringLiteral("PAYOR_NAME"), ListName);
    e.insert(QStringLiteral("CITY"), QStringLiteral("C.CITY"));
    // The name is sorted by its position, here 5 where the provider's grid has 4, so a change to
    // the declared columns of either table must be checked against its own number.
    return DeclaredTableRows(server, call, Contact, QStringLiteral("DOCTOR_BILLINGNO"),
                             QStringLiteral("CONTACT C LEFT JOIN DOCTOR_BILLINGNO T ON T.PAYOR_ID = C.ID AND T.DOCTOR_ID = ?"),
                             QStringLiteral("DOCTOR_BILLINGNO"), e, QStringLiteral("C.CONTACT_TYPE = 'PA' AND ") + LiveContact,
                             {doctor}, QStringLiteral("5 COLLATE NOCASE, C.ID"));
}

// A record function over one table by its ID parameter.
TSOAReply RecordByID(TKalmoraServer &server, TCall &call, const QString &AFunc, const QString &ATable,
                     const QString &AParam, const QHash<QString, QString> &AExpressions = {})
{
    // The one condition is the ID, with no test of the archive mark, so a record hidden from the
    // lists can still be opened by its ID. The table is aliased T, and expressions passed in have
    // to use that name. No sort order is given, as one ID is asked for.
    CheckParams(call, {AParam});
    return DeclaredTableRows(server, call, Contact, AFunc, ATable + QStringLiteral(" T"), ATable, AExpressions,
                             QStringLiteral("T.ID = ?"), {VarToInt(call.Param(AParam))}, QString());
}

// ---------------------------------------------------------------- offices

// "LOCATION": the offices, a CONTACT row of type "LO" and a LOCATION row each.
TSOAReply Offices(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {});
    // The offices start from the same contact columns as the people, then add what the LOCATION
    // row holds. An office needs both rows to be listed, and the mark on its contact row decides
    // whether it is hidden.
    QHash<QString, QString> e = ContactColumns();
    // REGION from the shared columns is the region's code; REGION_ID adds the key beside it.
    e.insert(QStringLiteral("REGION_ID"), QStringLiteral("C.REGION_ID"));
    e.insert(QStringLiteral("CODE"), QStringLiteral("T.CODE"));
    e.insert(QStringLiteral("COMPANY_NAME"), QStringLiteral("C.COMPANY_NAME"));
    e.insert(QStringLiteral("LOGO"), QStringLiteral("T.LOGO"));
    e.insert(QStringLiteral("NAME_INCLUDED_IN_LOGO"), QStringLiteral("T.NAME_INCLUDED_IN_LOGO"));
    // Country and district are looked up by subselect, so an office without one keeps its row. The
    // country hangs on the contact row and the district on the LOCATION row.
    e.insert(QStringLiteral("COUNTRY"), QStringLiteral("(SELECT K.DESCRIPTION FROM CLIENTS_COUNTRY K WHERE K.ID = C.COUNTRY_ID)"));
    e.insert(QStringLiteral("DISTRICT"), QStringLiteral("(SELECT D.DESCRIPTION FROM DISTRICT D WHERE D.ID = T.DISTRICT_ID)"));
    return DeclaredTableRows(server, call, Contact, QStringLiteral("LOCATION"),
                             QStringLiteral("CONTACT C JOIN LOCATION T ON T.ID = C.ID"), QString(), e,
                             QStringLiteral("C.CONTACT_TYPE = 'LO' AND ") + LiveContact, {},
                             QStringLiteral("T.CODE COLLATE NOCASE, C.ID"));
}

// "LOCATION_TAX" ("LocationID", "CountryID"): one row per tax, with the
// office's rate, registration and ledger account when kept.
TSOAReply OfficeTaxes(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("LocationID"), QStringLiteral("CountryID")});
    // An office with no stored rates still answers one row for each tax. A TAX table with GST and
    // PST gives two rows, and where just GST is kept the PST row has its code and description but
    // no rate.
    const int office = VarToInt(call.Param(QStringLiteral("LocationID")));
    QHash<QString, QString> e;
    e.insert(QStringLiteral("LOCATION_ID"), QString::number(office));
    e.insert(QStringLiteral("TAX_ID"), QStringLiteral("X.ID"));
    e.insert(QStringLiteral("CODE"), QStringLiteral("X.CODE"));
    e.insert(QStringLiteral("DESCRIPTION"), QStringLiteral("X.DESCRIPTION"));
    // The office is tested in the join, not in WHERE, which would lose the taxes it has no row
    // for.
    return DeclaredTableRows(server, call, Contact, QStringLiteral("LOCATION_TAX"),
                             QStringLiteral("TAX X LEFT JOIN LOCATION_TAX T ON T.TAX_ID = X.ID AND T.LOCATION_ID = ?"),
                             QStringLiteral("LOCATION_TAX"), e, QString(), {office}, QStringLiteral("X.CODE, X.ID"));
}

// ---------------------------------------------------------------- treatment locations

// "TREATMENT_LOCATION": the treatment locations, a CONTACT row of type "TL"
// and a LOCATION row each.
TSOAReply TreatmentLocations(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {});
    QHash<QString, QString> e = ContactColumns();
    e.insert(QStringLiteral("COUNTRY"), QStringLiteral("(SELECT K.DESCRIPTION FROM CLIENTS_COUNTRY K WHERE K.ID = C.COUNTRY_ID)"));
    e.insert(QStringLiteral("DISTRICT"), QStringLiteral("(SELECT D.DESCRIPTION FROM DISTRICT D WHERE D.ID = T.DISTRICT_ID)"));
    // TableColumns gives an empty list for a table that doesn't exist, and a subselect on a
    // missing table would fail the whole list. The two columns are therefore taken out of the map
    // when their table isn't there, and the treatment locations are still answered.
    bool countries = false, districts = false;
    server.Run([&](QSqlDatabase &db) {
        countries = !TKalmoraServer::TableColumns(db, QStringLiteral("CLIENTS_COUNTRY")).isEmpty();
        districts = !TKalmoraServer::TableColumns(db, QStringLiteral("DISTRICT")).isEmpty();
    });
    if (!countries)
        e.remove(QStringLiteral("COUNTRY"));
    if (!districts)
        e.remove(QStringLiteral("DISTRICT"));
    // Offices and treatment locations share the same two tables and differ just in the contact
    // type, so the type condition is what keeps the two lists apart.
    return DeclaredTableRows(server, call, Housekeeping, QStringLiteral("TREATMENT_LOCATION"),
                             QStringLiteral("CONTACT C JOIN LOCATION T ON T.ID = C.ID"), QString(), e,
                             QStringLiteral("C.CONTACT_TYPE = 'TL' AND ") + LiveContact,
                             {}, QStringLiteral("C.COMPANY_NAME COLLATE NOCASE, C.ID"));
}

// "DeleteLocation" (IDs joined by ","): offices and treatment locations
// without clients are archived; the number archived.
TSOAReply DeleteLocation(TKalmoraServer &server, TCall &call)
{
    // Each kind is archived with the delete right of its own screens: an
    // office with the offices', a treatment location with the treatment
    // locations'; owning CONTACT through another screen (clients, payors)
    // is not enough.
    const QHash<QString, bool> mayDelete{
        {QStringLiteral("LO"), server.HasRight(call.Session, {KalmoraScreens::Offices, KalmoraScreens::OfficeDetail}, 4)},
        {QStringLiteral("TL"), server.HasRight(call.Session, {TreatmentLocationList, TreatmentLocationRecord}, 4)}};
    // Parts that aren't a positive number are dropped: "5131, x,,5132" gives 5131 and 5132, since
    // toInt answers 0 for text it can't read.
    QList<int> ids;
    for (const QString &part : VarToStr(call.Arg(0)).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const int id = part.trimmed().toInt(); id > 0)
            ids << id;
    int deleted = 0;
    server.Run([&](QSqlDatabase &db) {
        // CLIENT may lack the LOCATION_ID column; then no client can be tied to a location, and
        // the count below, which would fail without the column, is passed over.
        const bool clients = TKalmoraServer::TableColumns(db, QStringLiteral("CLIENT")).contains(QLatin1String("LOCATION_ID"));
        InTransaction(db, [&] {
            for (int id : ids) {
                // The stored type picks the right to apply. An unknown ID gives an empty type and
                // another kind of contact a type not in the map; value() answers false for both,
                // so a provider's ID sent here is skipped and not archived.
                if (!mayDelete.value(SQLScalar(db, QStringLiteral("SELECT CONTACT_TYPE FROM CONTACT WHERE ID = ?"), {id})
                                         .toString()))
                    continue;
                // A location that clients still point to is passed over without an error, and the
                // others in the call go on. The caller sees it just in the number: three IDs with
                // one in use answer 2. The count doesn't ask whether those clients are archived
                // themselves.
                if (clients && SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE LOCATION_ID = ?"), {id})
                                       .toInt() > 0)
                    continue;
                // The contact row, the location row and the office users
                // sign in at go together.
                if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = ? AND CONTACT_TYPE IN ('LO', "
                                                 "'TL') AND COALESCE(DELETED, 'N') <> 'Y'"),
                              {id})
                        .toInt()
                    > 0)
                    deleted += KalmoraDeletedRecords::MarkRecords(db, QStringLiteral("CONTACT"), {id},
                                                                  call.Session.UserID, false);
            }
        });
    });
    return Value(deleted);
}

// ---------------------------------------------------------------- area

void CreateSchema(TKalmoraServer &server)
{
    // The steps here may run again on a database that already has them: the table and the triggers
    // are created if missing, and columns are added when absent.
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS TIMESHEET_STATUS (ID INTEGER PRIMARY KEY, DESCRIPTION "
                                   "VARCHAR(128), DELETED VARCHAR(1))"));
        // A column is added to a table that exists without it. A table that isn't there is
        // skipped, because its empty column list would otherwise look like a table lacking the
        // column.
        const auto ensure = [&](const char *ATable, const char *AColumn, const char *AType) {
            const QStringList columns = TKalmoraServer::TableColumns(db, QString::fromLatin1(ATable));
            if (!columns.isEmpty() && !columns.contains(QLatin1String(AColumn)))
                TKalmoraServer::EnsureColumn(db, QString::fromLatin1(ATable), QString::fromLatin1(AColumn),
                                             QString::fromLatin1(AType));
        };
        // An office saved on its screen is an office users sign in at: the
        // sign-in's office row (LOCATIONS) follows the office's contact row
        // (name, address) and location row (code) within the same save,
        // whichever of the two the save writes first.
        const QString address = QStringLiteral(
            "COMPANY_NAME = NEW.COMPANY_NAME, STREET = NEW.STREET, CITY = NEW.CITY, POSTAL_CODE = NEW.POSTAL_CODE, "
            "REGION = (SELECT R.CODE FROM REGIONS R WHERE R.ID = NEW.REGION_ID)");
        // If the contact row is written first, the LOCATIONS row starts with an empty code that
        // the code trigger fills later. If the location row came first, the subselect picks up its
        // code here. The address follows as an UPDATE so that one SET list serves both triggers.
        // The NOT EXISTS test lets a contact be added for an office that already has its sign-in
        // row. A TEMP trigger belongs to its connection and ends with it.
        SQLExec(db, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS PROVIDERS_OFFICE_NEW AFTER INSERT ON CONTACT WHEN "
                                   "NEW.CONTACT_TYPE = 'LO' AND NOT EXISTS (SELECT 1 FROM LOCATIONS WHERE ID = NEW.ID) "
                                   "BEGIN INSERT INTO LOCATIONS (ID, CODE) VALUES (NEW.ID, (SELECT O.CODE FROM LOCATION O "
                                   "WHERE O.ID = NEW.ID)); UPDATE LOCATIONS SET %1 WHERE ID = NEW.ID; END")
                        .arg(address));
        // Later changes of name or address are carried over here. UPDATE OF fires for statements
        // that set one of the listed columns, so a column added to the shared SET list must be
        // added to this list as well.
        SQLExec(db, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS PROVIDERS_OFFICE_ADDRESS AFTER UPDATE OF COMPANY_NAME, "
                                   "STREET, CITY, POSTAL_CODE, REGION_ID ON CONTACT WHEN NEW.CONTACT_TYPE = 'LO' BEGIN "
                                   "UPDATE LOCATIONS SET %1 WHERE ID = NEW.ID; END")
                        .arg(address));
        // One trigger per event, named by the first six letters: "INSERT" stays as it is and
        // "UPDATE OF CODE" gives UPDATE, so the names end in _INSERT and _UPDATE. The WHEN test
        // needs the contact row: a treatment location's code isn't copied, and for an office whose
        // contact comes later the insert trigger above reads the code instead.
        for (const char *event : {"INSERT", "UPDATE OF CODE"})
            SQLExec(db, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS \"PROVIDERS_OFFICE_CODE_%1\" AFTER %2 ON LOCATION "
                                       "WHEN EXISTS (SELECT 1 FROM CONTACT C WHERE C.ID = NEW.ID AND C.CONTACT_TYPE = 'LO') "
                                       "BEGIN UPDATE LOCATIONS SET CODE = NEW.CODE WHERE ID = NEW.ID; END")
                            .arg(QLatin1String(event).left(6), QLatin1String(event)));
        // The lists and searches name DELETED on these tables and would fail without it. The stamp
        // and the user are added beside it so that a mark can hold when and by whom.
        for (const char *table : {"CONTACT", "PROVIDER", "DOCTOR", "OTHER"}) {
            ensure(table, "DELETED", "VARCHAR(1)");
            ensure(table, "DELETE_STAMP", "DATETIME");
            ensure(table, "DELETED_BY", "INTEGER");
        }
    });
}

// The licence is kept in the PROVIDER row, so it is added as an expression on T.
TSOAReply Provider(TKalmoraServer &s, TCall &c)
{
    return ContactList(s, c, QStringLiteral("PROVIDER"), QStringLiteral("PR"), QStringLiteral("PROVIDER"),
                       {{QStringLiteral("LICENSE"), QStringLiteral("T.LICENSE")}});
}

// Doctors follow the same path as providers, with the type "DR" and the licence from the DOCTOR
// row.
TSOAReply Doctor(TKalmoraServer &s, TCall &c)
{
    return ContactList(s, c, QStringLiteral("DOCTOR"), QStringLiteral("DR"), QStringLiteral("DOCTOR"),
                       {{QStringLiteral("LICENSE"), QStringLiteral("T.LICENSE")}});
}

// Other contacts have no licence column in their list; they show the description of their
// category, which is NULL when none is set.
TSOAReply Other(TKalmoraServer &s, TCall &c)
{
    return ContactList(s, c, QStringLiteral("OTHER"), QStringLiteral("XX"), QStringLiteral("OTHER"),
                       {{QStringLiteral("CATEGORY"), QStringLiteral("(SELECT G.DESCRIPTION FROM CONTACT_CATEGORY G "
                                                                    "WHERE G.ID = T.CATEGORY_ID)")}});
}

// The record is read from PROVIDER alone; a detail column kept in CONTACT would need an expression
// here, as OtherDetail has.
TSOAReply ProviderDetail(TKalmoraServer &s, TCall &c)
{
    return RecordByID(s, c, QStringLiteral("PROVIDER_DETAIL"), QStringLiteral("PROVIDER"), QStringLiteral("ProviderID"));
}

// The parameter's name is also the one CheckParams is given, so the caller has to send "DoctorID"
// and not a general ID.
TSOAReply DoctorDetail(TKalmoraServer &s, TCall &c)
{
    return RecordByID(s, c, QStringLiteral("DOCTOR_DETAIL"), QStringLiteral("DOCTOR"), QStringLiteral("DoctorID"));
}

// Work phone and fax are kept in CONTACT, not in OTHER, so they are fetched by the ID the two rows
// share. RecordByID joins nothing, which is why these are subselects on T.ID.
TSOAReply OtherDetail(TKalmoraServer &s, TCall &c)
{
    return RecordByID(s, c, QStringLiteral("OTHER_DETAIL"), QStringLiteral("OTHER"), QStringLiteral("OtherID"),
                      {{QStringLiteral("CATEGORY"), QStringLiteral("(SELECT G.DESCRIPTION FROM CONTACT_CATEGORY G "
                                                                   "WHERE G.ID = T.CATEGORY_ID)")},
                       {QStringLiteral("WORK_PHONE"), QStringLiteral("(SELECT C.WORK_PHONE FROM CONTACT C WHERE "
                                                                     "C.ID = T.ID)")},
                       {QStringLiteral("FAX"), QStringLiteral("(SELECT C.FAX FROM CONTACT C WHERE C.ID = T.ID)")}});
}

// "SearchContactByName" is the payors area's; it knows every contact type.
TSOAReply SearchDoctorByCompanyName(TKalmoraServer &s, TCall &c)
{
    return SearchByCompany(s, c, QStringLiteral("DR"));
}

TSOAReply SearchOtherByCompanyName(TKalmoraServer &s, TCall &c)
{
    return SearchByCompany(s, c, QStringLiteral("XX"));
}

TSOAReply SearchDoctorByPhone(TKalmoraServer &s, TCall &c)
{
    return SearchByPhone(s, c, QStringLiteral("DR"));
}

TSOAReply SearchOtherByPhone(TKalmoraServer &s, TCall &c)
{
    return SearchByPhone(s, c, QStringLiteral("XX"));
}

// The licence is in the DOCTOR row, so this search joins it and can't go through SearchByCompany.
// The match is a prefix: "1538" finds 1538201942, while "2019" doesn't.
TSOAReply SearchDoctorByLicense(TKalmoraServer &s, TCall &c)
{
    // One placeholder for the pattern, as the type is written into the statement; ZoneCondition
    // may add a second.
    QVariantList binds{LikeLiteral(VarToStr(c.Arg(0)).trimmed().toUpper()) + QLatin1Char('%')};
    const QString sql = QStringLiteral("SELECT C.ID FROM CONTACT C JOIN DOCTOR T ON T.ID = C.ID WHERE "
                                       "C.CONTACT_TYPE = 'DR' AND UPPER(COALESCE(T.LICENSE, '')) LIKE ? ESCAPE '\\' AND "
                                       "COALESCE(T.DELETED, 'N') <> 'Y' AND %1")
                            .arg(LiveContact) +
                        ZoneCondition(c.Arg(1), binds);
    return IDReply(s, sql + QStringLiteral(" ORDER BY T.LICENSE, C.ID"), binds);
}

TSOAReply SearchOtherByCategory(TKalmoraServer &s, TCall &c)
{
    return SearchByCategory(s, c, QStringLiteral("XX"));
}

TSOAReply SearchDoctorByCategory(TKalmoraServer &s, TCall &c)
{
    return SearchByCategory(s, c, QStringLiteral("DR"));
}

// This name answers the other contacts, type "XX", by the same call as SearchOtherByCategory;
// doctors have their own function.
TSOAReply SearchContactByCategory(TKalmoraServer &s, TCall &c)
{
    return SearchByCategory(s, c, QStringLiteral("XX"));
}

// The company name is selected twice because NameValueLines reads a name and a value, and here
// they are the same. DISTINCT brings doctors of one practice down to a single line, and doctors
// without a company are left out.
TSOAReply DoctorCompanyNames(TKalmoraServer &s, TCall &)
{
    return Value(NameValueLines(s, QStringLiteral("SELECT DISTINCT C.COMPANY_NAME, C.COMPANY_NAME FROM CONTACT C WHERE "
                                                  "C.CONTACT_TYPE = 'DR' AND COALESCE(C.COMPANY_NAME, '') <> '' AND ") +
                                       LiveContact + QStringLiteral(" ORDER BY 1 COLLATE NOCASE")));
}

// The text is matched as a prefix of the office's name or of its code, so it is bound twice, once
// for each LIKE. Treatment locations have type "TL" and aren't found here, and no zone is asked
// for.
TSOAReply SearchLocationByName(TKalmoraServer &s, TCall &c)
{
    return IDReply(s,
                   QStringLiteral("SELECT C.ID FROM CONTACT C JOIN LOCATION T ON T.ID = C.ID WHERE C.CONTACT_TYPE = "
                                  "'LO' AND (UPPER(COALESCE(C.COMPANY_NAME, '')) LIKE ? ESCAPE '\\' OR "
                                  "UPPER(COALESCE(T.CODE, '')) LIKE ? ESCAPE '\\') AND ") +
                       LiveContact + QStringLiteral(" ORDER BY T.CODE, C.ID"),
                   {LikeLiteral(VarToStr(c.Arg(0)).trimmed().toUpper()) + QLatin1Char('%'),
                    LikeLiteral(VarToStr(c.Arg(0)).trimmed().toUpper()) + QLatin1Char('%')});
}

void Register(TKalmoraServer &server)
{
    // The lists that other screens pick from are open to a signed-in session, while the full
    // records need a right to one of their own screens. A provider's record can also be read with
    // the right to start a new treatment.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Contact, "PROVIDER", Provider, SessionRead("the providers every screen picks from")},
        {Contact, "DOCTOR", Doctor, SessionRead("the doctors every screen picks from")},
        {Contact, "OTHER", Other, SessionRead("the other contacts the screens pick from")},
        {Contact, "PROVIDER_DETAIL", ProviderDetail, ReadRight({KalmoraScreens::Providers, ProviderRecord, KalmoraActionRights::NewTreatment})},
        {Contact, "DOCTOR_DETAIL", DoctorDetail,
         ReadRight({KalmoraScreens::DoctorList, KalmoraScreens::DoctorRecord})},
        {Contact, "OTHER_DETAIL", OtherDetail,
         ReadRight({KalmoraScreens::OtherContactList, KalmoraScreens::OtherContactRecord})},
    });
    // CopyCompensation asks for two rights together: editing the COMPENSATION table and access to
    // the compensation grid. Reading the grid also goes with the two compensation reports, which
    // show the same figures.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Contact, "PROVIDER_BILLINGNO", ProviderBillingNo, ReadRight({KalmoraScreens::Providers, ProviderRecord})},
        {Contact, "COMPENSATION", Compensation, ReadRight({KalmoraScreens::Providers, ProviderRecord, KalmoraScreens::CompensationByProviderReport, KalmoraScreens::CompensationByFeeTypeReport})},
        {Contact, "PROVIDER_TIMESHEETSTATUS", ProviderTimesheetStatus, ReadRight({KalmoraScreens::Providers, ProviderRecord})},
        {Contact, "DOCTOR_BILLINGNO", DoctorBillingNo,
         ReadRight({KalmoraScreens::DoctorList, KalmoraScreens::DoctorRecord})},
        {Operation, "CopyCompensation", CopyCompensation,
         TableWrite(QStringLiteral("COMPENSATION"), KalmoraRightBits::Edit)
             .And(WriteRight({CompensationRight}, KalmoraRightBits::Access))},
    });

    // Doctors and other contacts share their search rights: either list's right opens the searches
    // of both. The two category searches under Lookup are registered apart from the others, so the
    // service is part of how they are called.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Contact, "SearchDoctorByCompanyName", SearchDoctorByCompanyName,
         ReadRight({KalmoraScreens::DoctorList, KalmoraScreens::OtherContactList})},
        {Contact, "SearchOtherByCompanyName", SearchOtherByCompanyName,
         ReadRight({KalmoraScreens::DoctorList, KalmoraScreens::OtherContactList})},
        {Contact, "SearchDoctorByPhone", SearchDoctorByPhone,
         ReadRight({KalmoraScreens::DoctorList, KalmoraScreens::OtherContactList})},
        {Contact, "SearchOtherByPhone", SearchOtherByPhone,
         ReadRight({KalmoraScreens::DoctorList, KalmoraScreens::OtherContactList})},
        {Contact, "SearchDoctorByLicense", SearchDoctorByLicense,
         ReadRight({KalmoraScreens::DoctorList, KalmoraScreens::OtherContactList})},
        {Contact, "SearchOtherByCategory", SearchOtherByCategory,
         ReadRight({KalmoraScreens::DoctorList, KalmoraScreens::OtherContactList})},
        {Lookup, "SearchDoctorByCategory", SearchDoctorByCategory,
         ReadRight({KalmoraScreens::DoctorList, KalmoraScreens::OtherContactList})},
        {Lookup, "SearchContactByCategory", SearchContactByCategory,
         ReadRight({KalmoraScreens::DoctorList, KalmoraScreens::OtherContactList})},
        {Lookup, "DoctorCompanyNames", DoctorCompanyNames,
         ReadRight({KalmoraScreens::DoctorList, KalmoraScreens::DoctorRecord})},
    });
    // The right on DeleteLocation lets in a user of either kind of screen; the handler then
    // decides for each ID by its type. This entry alone would let a user with the offices' right
    // archive treatment locations.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Housekeeping, "TREATMENT_LOCATION", TreatmentLocations,
         SessionRead("the treatment locations a booking picks from")},
        {Contact, "DeleteLocation", DeleteLocation,
         WriteRight({KalmoraScreens::Offices, KalmoraScreens::OfficeDetail, TreatmentLocationList, TreatmentLocationRecord}, KalmoraRightBits::Delete)},
        {Contact, "LOCATION", Offices, SessionRead("the offices every screen picks from; secret columns stay masked")},
        {Contact, "LOCATION_TAX", OfficeTaxes, ReadRight({KalmoraScreens::Offices, TreatmentLocationRecord, KalmoraScreens::OfficeDetail, KalmoraScreens::FeeDetail})},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Contact, "SearchLocationByName", SearchLocationByName,
         ReadRight({KalmoraScreens::Offices, KalmoraScreens::OfficeDetail, KalmoraScreens::Providers, ProviderRecord, KalmoraScreens::TreatmentLocations})},
    });
    server.SetTableModules(QStringLiteral("TIMESHEET_STATUS"), {ProviderRecord});
    // A provider's pay rates are the compensation right's, beside the provider screen's edit right.
    server.GuardRows(QStringLiteral("COMPENSATION"), [](TKalmoraServer &s, const TKalmoraServerSession &ASession) {
        // With the compensation right an empty guard is returned, which holds no check to run.
        // Without it the guard throws on a row write, so the provider screen's edit right isn't
        // enough to change a pay rate.
        if (s.HasRight(ASession, {CompensationRight}, KalmoraRightBits::Access))
            return TKalmoraServer::TRowGuard();
        return TKalmoraServer::TRowGuard([](QSqlDatabase &, const TKalmoraServer::TRowWrite &) {
            throw Exception(QStringLiteral("You are not allowed to change the provider's compensation."));
        });
    });
    // These are the tables whose rows the screens may save. CONTACT is among them because the name
    // and address of a provider, doctor, other contact or office are kept there and not in the
    // table of its kind.
    for (const char *table : {"PROVIDER", "PROVIDER_BILLINGNO", "COMPENSATION", "PROVIDER_TIMESHEETSTATUS", "DOCTOR",
                              "DOCTOR_BILLINGNO", "OTHER", "LOCATION", "LOCATION_TAX", "CONTACT"})
        server.AllowChanges(QString::fromLatin1(table));
    // A row per payor, fee, timesheet status or tax is listed on reading and
    // stored by its first save, so opening a provider, a doctor or an office
    // writes nothing.
    for (const char *table :
         {"PROVIDER_BILLINGNO", "DOCTOR_BILLINGNO", "COMPENSATION", "PROVIDER_TIMESHEETSTATUS", "LOCATION_TAX"})
        server.StoreListedRows(QString::fromLatin1(table));
    Q_UNUSED(TreatmentLocationRecord);
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("CopyCompensation"),
                            KalmoraServerArguments::Declared({"Provider=id!", "Fee=id!", "Option=integer"}));
    // The argument is declared as a list of IDs, matching the text that DeleteLocation splits at
    // its commas.
    server.DeclareArguments(Contact, QStringLiteral("DeleteLocation"),
                            KalmoraServerArguments::Declared({"Locations=ids"}));
}

// Demo rows by their codes, whichever area filled the tables first.
// The time sheet's statuses.
void AddDemoTimesheetStatuses(QSqlDatabase &db)
{
    // The row is found by its description, not by an ID, so a status another area has already
    // added isn't doubled; SQLite gives a new row its ID.
    SQLExec(db, QStringLiteral("INSERT INTO TIMESHEET_STATUS (DESCRIPTION, DELETED) SELECT 'Regular hours', 'N' "
                               "WHERE NOT EXISTS (SELECT 1 FROM TIMESHEET_STATUS WHERE DESCRIPTION = 'Regular "
                               "hours')"));
    SQLExec(db, QStringLiteral("INSERT INTO TIMESHEET_STATUS (DESCRIPTION, DELETED) SELECT 'Sick leave', 'N' "
                               "WHERE NOT EXISTS (SELECT 1 FROM TIMESHEET_STATUS WHERE DESCRIPTION = 'Sick "
                               "leave')"));
}

// Providers, doctors and other contacts in two zones. Zones by their names,
// as the practice set-up area keeps them, whichever area comes first;
// categories by name when there.
void AddDemoContacts(QSqlDatabase &db)
{
    // This is SQL text to be put into a statement, not a value: the region is looked up when the
    // insert runs. MIN gives a single ID if the code occurs twice and NULL if it isn't there, so
    // the contact is added either way.
    const QString illinois = QStringLiteral("(SELECT MIN(ID) FROM REGIONS WHERE CODE = 'IL')");
    // The description is bound twice, for the value and for the test that it isn't there yet.
    for (const char *zone : {"Zone A", "Zone B"})
        SQLExec(db, QStringLiteral("INSERT INTO ZONE (DESCRIPTION) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM "
                                   "ZONE WHERE DESCRIPTION = ?)"),
                {QString::fromLatin1(zone), QString::fromLatin1(zone)});
    // Looked up by name because the zone's ID depends on which area added it first.
    const QString zoneA = QStringLiteral("(SELECT MIN(ID) FROM ZONE WHERE DESCRIPTION = 'Zone A')");
    const QString zoneB = QStringLiteral("(SELECT MIN(ID) FROM ZONE WHERE DESCRIPTION = 'Zone B')");
    // One row of the table below. The entries are filled by position, so the order of the fields
    // here has to match the order of the values there.
    struct TDemoContact
    {
        int ID;
        // An empty name or company is turned to NULL by the insert, so that it counts as not
        // given.
        const char *Type, *Last, *First, *Company, *Phone, *Postal;
        bool ZoneB;
    };
    // The IDs are fixed because the PROVIDER, DOCTOR and OTHER rows below are written under the
    // same numbers. Each kind has a contact in both zones, so a list asked for one zone visibly
    // differs from the full one, and 5113 has a company but no name, to show the listing by
    // company.
    const TDemoContact contacts[] = {
        {5101, "PR", "Hart", "Emily", "", "(217) 555-0141", "62701", false},
        {5102, "PR", "Okafor", "Daniel", "", "(217) 555-0142", "62704", true},
        {5103, "PR", "Lindqvist", "Sara", "", "555-01", "62702", false},
        {5111, "DR", "Moreau", "Claire", "Springfield Orthopaedics", "(217) 555-0151", "62703", false},
        {5112, "DR", "Ibrahim", "Yusuf", "Lakeside Family Medicine", "(217) 555-0152", "62704", true},
        {5113, "DR", "", "", "Capital Sports Medicine", "(217) 555-0153", "6270", false},
        {5121, "XX", "Brennan", "Molly", "Brennan & Cole Law", "(217) 555-0161", "62701", false},
        {5122, "XX", "Chen", "Wei", "Prairie Case Management", "(217) 555-0162", "62702", true},
    };
    // OR IGNORE leaves a contact already stored under one of these IDs as it is. Region and zone
    // go in as subselects through arg, the rest as bound values.
    for (const TDemoContact &c : contacts)
        SQLExec(db,
                QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, "
                               "COMPANY_NAME, WORK_PHONE, STREET, CITY, REGION_ID, POSTAL_CODE, COUNTRY_ID, "
                               "ZONE_ID) VALUES (?, ?, NULLIF(?, ''), NULLIF(?, ''), NULLIF(?, ''), ?, "
                               "'200 Capitol Avenue', 'Springfield', %1, ?, 2, %2)")
                    .arg(illinois, c.ZoneB ? zoneB : zoneA),
                {c.ID, QString::fromLatin1(c.Type), QString::fromUtf8(c.Last), QString::fromUtf8(c.First),
                 QString::fromUtf8(c.Company), QString::fromLatin1(c.Phone), QString::fromLatin1(c.Postal)});
    // The own rows of 5101 to 5103; without them the join in ContactList would leave the three
    // providers out.
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO PROVIDER (ID, LICENSE, PROVIDERTYPE_ID, HOLIDAY_PAY) "
                               "VALUES (5101, '1467503291', 1, 'F'), (5102, '1295837462', 1, 'P'), (5103, "
                               "'1770588123', 2, 'X')"));
    // The category is found by either of two descriptions, whichever the database has, and is NULL
    // when neither is there. 5113 has no licence, so a licence search by a prefix doesn't find it.
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO DOCTOR (ID, LICENSE, CONTACT_NAME, CATEGORY_ID) VALUES "
                               "(5111, '1538201942', 'Front desk', (SELECT MIN(ID) FROM CONTACT_CATEGORY WHERE DESCRIPTION IN ('Family Physician', 'Referral source'))), "
                               "(5112, '1902847361', NULL, NULL), (5113, NULL, 'Referrals desk', NULL)"));
    // The own rows of the two other contacts, with categories looked up by description, so that
    // SearchByCategory has something to find when those categories exist.
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO OTHER (ID, CATEGORY_ID, NO_FURTHER_CONTACT) VALUES "
                               "(5121, (SELECT MIN(ID) FROM CONTACT_CATEGORY WHERE DESCRIPTION = 'Employer'), 'N'), "
                               "(5122, (SELECT MIN(ID) FROM CONTACT_CATEGORY WHERE DESCRIPTION IN ('Family Physician', 'Referral source')), 'N')"));
}

// The treatment locations and the practice's offices with their taxes.
void AddDemoPlaces(QSqlDatabase &db)
{
    const QString illinois = QStringLiteral("(SELECT MIN(ID) FROM REGIONS WHERE CODE = 'IL')");
    // The treatment locations: a CONTACT row and a LOCATION row each.
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, WORK_PHONE, "
                               "STREET, CITY, REGION_ID, POSTAL_CODE, COUNTRY_ID) VALUES (5131, 'TL', 'Main "
                               "gym', '(217) 555-0171', '100 Main Street', 'Springfield', %1, '62701', 2), "
                               "(5132, 'TL', 'Pool', '(217) 555-0172', '12 Pool Lane', 'Springfield', %1, "
                               "'62702', 2)")
                    .arg(illinois));
    // The codes under which the two places are known. Their contacts are of type "TL", so the code
    // triggers leave the sign-in offices alone.
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO LOCATION (ID, CODE) VALUES (5131, 'GYM'), (5132, 'POOL')"));
    // The sign-in offices are offices of the practice: a CONTACT row
    // of type "LO" and a LOCATION row under their IDs, with two taxes.
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, STREET, CITY, "
                               "REGION_ID, POSTAL_CODE, COUNTRY_ID, WORK_PHONE) SELECT L.ID, 'LO', "
                               "L.COMPANY_NAME, L.STREET, L.CITY, %1, L.POSTAL_CODE, 2, '(217) 555-0100' FROM "
                               "LOCATIONS L WHERE NOT EXISTS (SELECT 1 FROM CONTACT C WHERE C.ID = L.ID)")
                    .arg(illinois));
    // The join needs the "LO" contact added just before, so this must come second. An office whose
    // ID is taken by another kind of contact gets no LOCATION row.
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO LOCATION (ID, CODE, START_TIME, END_TIME, "
                               "APPOINTMENT_LABEL_INTERVAL, MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, "
                               "SATURDAY, SUNDAY) SELECT L.ID, L.CODE, 480, 1080, 15, 'Y', 'Y', 'Y', 'Y', 'Y', "
                               "'N', 'N' FROM LOCATIONS L JOIN CONTACT C ON C.ID = L.ID AND C.CONTACT_TYPE = "
                               "'LO'"));
    // Taxes are told apart by their code, so an existing GST is kept with its own description.
    for (const auto &tax : {std::pair{"GST", "Goods and services tax"}, std::pair{"PST", "Provincial sales tax"}})
        SQLExec(db, QStringLiteral("INSERT INTO TAX (CODE, DESCRIPTION) SELECT ?, ? WHERE NOT EXISTS (SELECT 1 "
                                   "FROM TAX WHERE CODE = ?)"),
                {QString::fromLatin1(tax.first), QString::fromLatin1(tax.second), QString::fromLatin1(tax.first)});
    // The taxes must be there first, since the rate is tied to the ID of GST. Office 1 gets the
    // registration number RT-1. PST gets no row, so OfficeTaxes lists it without a rate.
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO LOCATION_TAX (LOCATION_ID, TAX_ID, TAX_RATE, "
                               "REGISTRATION_NUMBER) SELECT T.ID, X.ID, 5, 'RT-' || T.ID FROM LOCATION T JOIN "
                               "CONTACT C ON C.ID = T.ID AND C.CONTACT_TYPE = 'LO' JOIN TAX X ON X.CODE = "
                               "'GST'"));
}

void LoadDemo(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        // Contact 5101 stands for the whole set: if it is there, nothing is added, even when other
        // demo rows have since been removed.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = 5101")).toInt() > 0)
            return;
        // One transaction for the three steps keeps that test true. If the load stopped after 5101
        // was stored on its own, the next start would find it and skip the rest.
        InTransaction(db, [&] {
            AddDemoTimesheetStatuses(db);
            AddDemoContacts(db);
            AddDemoPlaces(db);
        });
    });
}

// Constructing this object at start-up hands the area's name and its three functions to the
// server. It is defined last, so the constants above, which are initialised in the order they are
// written, are ready before it.
const TKalmoraServerAreaRegistrar Registrar({"Providers", CreateSchema, Register, LoadDemo});

} // namespace KalmoraServerProvidersArea
