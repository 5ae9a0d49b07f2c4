// The practice set-up area: the code tables' searches and lookups, the
// ordered tables (surveys, tasks), the deleted-items bin and its restore, the
// diagnosis letters and the divisions' required fields, the contact log with
// its reminders, and the listing and recap reports over them. Plain code
// tables are served by the catalogue; this unit answers what needs SQL of
// its own and fills every table with demo rows.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServer.DeletedRecords.h"
#include "Schedule/KalmoraServer.Schedule.h"

#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "LocaleFormat.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

namespace KalmoraServerPracticeArea {

using TCall = TKalmoraServer::TCall;

// These strings are built while the program starts, in the order they stand here. Registrar is
// defined at the end of the unit, so they exist before it is constructed. The handlers use the
// same names to look up their field lists as Register uses to register them.
const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString ContactService = QLatin1String(KalmoraServiceNames::Contact);
const QString Report = QLatin1String(KalmoraServiceNames::Report);
// A row whose DELETED is NULL counts as live. The column carries no table alias, so the condition
// suits queries over a single table; the joined queries below spell the same test out with their
// own alias, as in L.DELETED.
const QString NotArchived = QStringLiteral("COALESCE(DELETED, 'N') <> 'Y'");

// RecoverRecord asks for this right itself, and its registration names it as well; both use this
// one constant so that they cannot drift apart.
constexpr int RestoreRight = KalmoraActionRights::RestoreDeletedItems;

// A plain function pointer: it carries no default arguments, so each call passes the value in
// full.
constexpr auto Answer = KalmoraServerAreaHelpers::Value;

constexpr auto KnownParams = KalmoraServerAreaHelpers::CheckParams;

// Runs the query and packs its rows into one text, a line per row in the order of the SQL. One
// column gives the bare value, two give "first=second", as in "North=4" for a description and its
// ID; columns after the second are ignored. NULL reads as empty text, and a query without rows
// gives an empty string. There is no line break after the last line.
QString ColumnLines(TKalmoraServer &server, const QString &ASql, const QVariantList &ABinds = {})
{
    QStringList lines;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, ASql, ABinds);
        while (q.next())
            lines << (q.record().count() > 1 ? q.value(0).toString() + QLatin1Char('=') + q.value(1).toString()
                                             : q.value(0).toString());
    });
    return lines.join(QStringLiteral("\r\n"));
}

// The common path of the listing handlers: the SQL and its values come from the caller, the field
// list from the catalogue entry of the given service and function. Both names therefore have to be
// those of the catalogue entry, not merely a label. The values in ABinds must follow the order of
// the question marks in ASql.
TSOAReply Rows(TKalmoraServer &server, const TCall &call, const QString &AService, const QString &AFunc,
               const QString &ASql, const QVariantList &ABinds)
{
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        r.ResultStream =
            server.QueryStream(db, ASql, ABinds, CatalogueFunctionFields(AService, AFunc), call.DefinitionsOnly());
    });
    return r;
}

// ---------------------------------------------------------------- searches

// IDs of a code table's rows whose column starts with (or holds) the text.
TSOAReply Search(TKalmoraServer &server, const QString &ATable, const QString &AColumn, const QString &AText,
                 bool AContains, int ACountry = 0)
{
    // Upper-cased here because the query compares with UPPER of the column, which makes the search
    // ignore case.
    const QString text = AText.trimmed().toUpper();
    // Without this an empty text would turn into the pattern "%" and match each live row that has
    // a value in the column.
    if (text.isEmpty())
        return Answer(QString());
    // Table and column names cannot be bound, so they are quoted into the text; only the sought
    // text is bound. The ESCAPE clause makes the backslash the mark for a literal % or _ in the
    // pattern.
    QString sql = QStringLiteral("SELECT ID FROM %1 WHERE UPPER(%2) LIKE ? ESCAPE '\\' AND %3")
                      .arg(Quoted(ATable), Quoted(AColumn), NotArchived);
    // "sh" becomes "SH%" and finds the codes SH and SHL; with AContains it becomes "%SH%" and also
    // finds the letters in the middle of a value.
    QVariantList binds{(AContains ? QStringLiteral("%") : QString()) + LikeLiteral(text) + QStringLiteral("%")};
    if (ACountry > 0) {
        sql += QStringLiteral(" AND COALESCE(COUNTRY_ID, ?) = ?");
        binds << ACountry << ACountry;
    }
    // The ID settles the order of rows with equal values, so that repeated searches answer the
    // same sequence.
    sql += QStringLiteral(" ORDER BY %1, ID").arg(Quoted(AColumn));
    return Answer(ColumnLines(server, sql, binds));
}

// ---------------------------------------------------------------- ordered tables

// Swaps the ordinals of two rows in one transaction; 1 when both exist.
TSOAReply SwapOrdinals(TKalmoraServer &server, const TCall &call, const QString &ATable)
{
    // The result of the check is not looked at, so a refusal can stop the swap only by throwing.
    // It stands before the test of the IDs, so the right is asked for even when the pair turns out
    // to be unusable.
    server.CheckWriteRight(call.Session, ATable, 2);
    const int a = VarToInt(call.Arg(0)), b = VarToInt(call.Arg(1));
    int swapped = 0;
    // A missing or negative ID, or a row paired with itself, answers 0 before any transaction is
    // opened.
    if (a <= 0 || b <= 0 || a == b)
        return Answer(0);
    server.Run([&](QSqlDatabase &db) {
        // The two updates belong together: if only the first one were kept, both rows would carry
        // the same ordinal.
        if (!db.transaction())
            throw Exception(QStringLiteral("Cannot start a transaction"));
        try {
            // A row that has never been ordered takes its ID as its place, the same fallback
            // OrderedRows sorts by. If row 4 has no ordinal and row 7 has ordinal 2, the swap
            // stores 2 on row 4 and 4 on row 7. Using another fallback here would make rows jump
            // to places the user did not see.
            const QString get = QStringLiteral("SELECT COALESCE(ORDINAL, ID) FROM %1 WHERE ID = ?").arg(Quoted(ATable));
            // Both places are read before either is written; otherwise the second update would
            // only copy back what the first one had just stored.
            const QVariant oa = SQLScalar(db, get, {a}), ob = SQLScalar(db, get, {b});
            // If either ID has no row, nothing is updated and the answer stays 0. The transaction
            // is then committed without changes.
            if (oa.isValid() && ob.isValid() && !oa.isNull() && !ob.isNull()) {
                const QString set = QStringLiteral("UPDATE %1 SET ORDINAL = ? WHERE ID = ?").arg(Quoted(ATable));
                SQLExec(db, set, {ob, a});
                SQLExec(db, set, {oa, b});
                swapped = 1;
            }
        } catch (...) {
            // The rollback comes before the rethrow so that the connection is not left inside an
            // open transaction when the error reaches the caller.
            db.rollback();
            throw;
        }
        CommitTransaction(db);
    });
    return Answer(swapped);
}

// Lists the live rows of a table in the order SwapOrdinals maintains, with the ID deciding between
// equal ordinals. AColumns goes into the SQL as it stands, so it has to be a fixed list written in
// the code. The empty parameter list tells the check that these functions take no named
// parameters.
TSOAReply OrderedRows(TKalmoraServer &server, const TCall &call, const QString &AFunc, const QString &ATable,
                      const QString &AColumns)
{
    KnownParams(call, {});
    return Rows(server, call, Housekeeping, AFunc,
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY COALESCE(ORDINAL, ID), ID")
                    .arg(AColumns, Quoted(ATable), NotArchived),
                {});
}

// ---------------------------------------------------------------- deleted items

// The kinds the deleted-items screen names by the tags of code tables;
// records of several rows (clients, offices, payors ...), incidents and
// resources are named by their kinds (KalmoraDeletedRecords).
struct TKind
{
    // The basket name, in upper case. It is compared exactly, so the spelling must match the tags
    // that HousekeepingArchivedTags gives.
    const char *Tag;
    // Goes out as KIND_INDEX in the deleted-items list and is the first key of its default order.
    int Index;
};

// The numbers have gaps and do not follow from the position in the array, so a new entry needs its
// number written out. Changing a number changes both the kind a row reports and its place in the
// default order. Restoring does not use the number: RecoverRecord goes by the tag.
const TKind Kinds[] = {
    {"TBL_BODYPART", 0},       {"TBL_INJURY", 1},          {"TBL_DIAGNOSIS", 2},    {"TBL_FEE", 3},
    {"TBL_DIVISION", 4},       {"TBL_LEDGERACCOUNT", 5},   {"TBL_PAYMENTMETHOD", 6}, {"TBL_MODIFIER", 13},
    {"TBL_CONTACTCATEGORY", 14}, {"TBL_DISCHARGECATEGORY", 16}, {"TBL_SERVICELOCATION", 18}, {"TBL_FEETYPE", 36},
    {"TBL_USERS", 37},         {"TBL_ROLES", 38},
};

// A tag that is not in Kinds answers -1. Its rows are still listed, with KIND_INDEX -1, and so
// stand ahead of kind 0 in the default order.
int KindOf(const QString &ATag)
{
    for (const TKind &k : Kinds)
        if (ATag == QLatin1String(k.Tag))
            return k.Index;
    return -1;
}

// The list's part over the archived rows of one tag's table: each row a
// record of its own. A code of another country than the practice's is not
// the practice's to restore.
QString TagBinPart(const QString &ATag, const QString &ATable, const QStringList &AColumns, const QString &AFilter,
                   int ACountry, QVariantList &ABinds)
{
    // The first of the names below that the table has becomes the description, so their order is a
    // preference: a table with both DESCRIPTION and CODE shows DESCRIPTION, one with CODE and
    // NOTES shows CODE. The comparison is exact, so the column names are expected in upper case.
    QString description;
    for (const char *c : {"DESCRIPTION", "DISPLAY_NAME", "COMPANY_NAME", "FULL_NAME", "NAME", "CODE", "NOTES"})
        if (AColumns.contains(QLatin1String(c))) {
            description = QStringLiteral("T.") + QLatin1String(c);
            break;
        }
    // A table with none of those columns shows its ID. The cast to text keeps the column
    // comparable with the other parts when the list is filtered or sorted by description.
    if (description.isEmpty())
        description = QStringLiteral("CAST(T.ID AS TEXT)");
    // The parts are joined by UNION ALL, which matches columns by position, so these six must keep
    // the order used by the other parts and by the empty query in RecycleBin. The left join keeps
    // a row whose deleting user is unknown. The first arg call fills %1 with the number; the
    // second fills the remaining three in one pass, so a percent sign in one value is not taken
    // for a marker.
    QString part = QStringLiteral("SELECT T.ID AS ID, %1 AS KIND_INDEX, %2 AS DESCRIPTION, '%3' AS BASKET, "
                                  "T.DELETE_STAMP AS DELETED_ON, U.NAME AS DELETED_BY FROM %4 T LEFT JOIN "
                                  "KALMORA_USERS U ON U.ID = T.DELETED_BY WHERE T.DELETED = 'Y'")
                       .arg(KindOf(ATag))
                       .arg(description, ATag, Quoted(ATable));
    // Applied only where the table has a country, since naming a missing column would fail the
    // whole union. A row without a country counts as belonging to the asked one.
    if (ACountry > 0 && AColumns.contains(QLatin1String("COUNTRY_ID"))) {
        part += QStringLiteral(" AND COALESCE(T.COUNTRY_ID, ?) = ?");
        // ABinds is shared by all parts, so values are appended in the order of the question
        // marks: here the country twice, then the filter text.
        ABinds << ACountry << ACountry;
    }
    // The filter tests the same expression the list shows, so a table without a description column
    // is filtered by the digits of its ID. Both sides are upper-cased to ignore case.
    if (!AFilter.isEmpty()) {
        part += QStringLiteral(" AND UPPER(%1) LIKE ? ESCAPE '\\'").arg(description);
        ABinds << QStringLiteral("%") + LikeLiteral(AFilter.toUpper()) + QStringLiteral("%");
    }
    return part;
}

// Every deleted record once, with its kind, filtered by description and
// sorted on the server.
TSOAReply RecycleBin(TKalmoraServer &server, TCall &call)
{
    // RecycleBin joins two sources into one query: the parts KalmoraDeletedRecords supplies for
    // its own kinds, and a TagBinPart for each remaining archived tag. Filtering happens within
    // the parts, sorting over their union.
    KnownParams(call, {QStringLiteral("SearchContext"), QStringLiteral("CountryID"), QStringLiteral("SortBy")});
    const QString filter = VarToStr(call.Param(QStringLiteral("SearchContext"))).trimmed();
    const int country = VarToInt(call.Param(QStringLiteral("CountryID")));
    const int sortBy = VarToInt(call.Param(QStringLiteral("SortBy")));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        QVariantList binds;
        // This call comes first because it starts both the list of parts and the list of values.
        // The parts added later append to both, so the n-th value still meets the n-th question
        // mark in the joined text. Reordering the parts without their values would bind them to
        // the wrong conditions.
        QStringList parts = KalmoraDeletedRecords::BinParts(db, filter, binds);
        const QStringList byKind = KalmoraDeletedRecords::ListedByKind();
        for (const QString &tag : HousekeepingArchivedTags()) {
            const QString table = HousekeepingTableOfTag(tag);
            const QStringList columns = TKalmoraServer::TableColumns(db, table);
            // Tables already covered by BinParts are passed over, otherwise their records would
            // appear twice. A table without DELETED or ID is passed over as well, because the part
            // selects both columns.
            if (byKind.contains(table.toUpper()) || !columns.contains(QLatin1String("DELETED"))
                || !columns.contains(QLatin1String("ID")))
                continue;
            parts << TagBinPart(tag, table, columns, filter, country, binds);
        }
        // With no parts there would be no statement to run. This query has the same six columns
        // and, through WHERE 0, no rows, so the reply is an empty list with its usual fields.
        QString sql = parts.isEmpty() ? QStringLiteral("SELECT NULL AS ID, NULL AS KIND_INDEX, NULL AS DESCRIPTION, "
                                                       "NULL AS BASKET, NULL AS DELETED_ON, NULL AS DELETED_BY WHERE 0")
                                      : parts.join(QStringLiteral(" UNION ALL "));
        // Placed after the last part, the ORDER BY sorts the whole union and not just that part,
        // so it names the result columns. 1 sorts by description without regard to case, 2 puts
        // the latest deletion first, and other values group by kind. The ID breaks ties in each
        // case.
        switch (sortBy) {
        case 1: sql += QStringLiteral(" ORDER BY DESCRIPTION COLLATE NOCASE, ID"); break;
        case 2: sql += QStringLiteral(" ORDER BY DELETED_ON DESC, ID"); break;
        default: sql += QStringLiteral(" ORDER BY KIND_INDEX, DESCRIPTION COLLATE NOCASE, ID");
        }
        r.ResultStream = server.QueryStream(db, QStringLiteral("SELECT ID, KIND_INDEX, DESCRIPTION, BASKET, DELETED_ON, "
                                                               "DELETED_BY FROM (%1)").arg(sql),
                                            binds, CatalogueFunctionFields(Housekeeping, QStringLiteral("RecycleBin")),
                                            call.DefinitionsOnly());
    });
    return r;
}

// Restores records their screens' own deletes archived (incidents,
// resources), every row each keeps, under each table's rules; the books of
// a resource's office show it again.
TSOAReply RestoreKind(TKalmoraServer &server, const TCall &call, const QString &ABasket)
{
    // RecoverRecord calls this function only for baskets that RestoredByKind accepts; the loop
    // relies on that to find the table of the basket.
    QString table;
    for (const KalmoraDeletedRecords::TKind &k : KalmoraDeletedRecords::Kinds())
        if (ABasket == QLatin1String(k.Basket))
            table = QString::fromLatin1(k.Table);
    QVariantList keys;
    for (int id : KalmoraServerAreaHelpers::PositiveIDList(call.Arg(1)))
        keys << id;
    // One guard for the main table and one for each table whose rows belong to the record, fetched
    // before the transaction starts. The callback below looks them up by table name.
    QHash<QString, TKalmoraServer::TRowGuard> guards;
    const QStringList tables = KalmoraDeletedRecords::KindTables(table) << table;
    for (const QString &t : tables)
        guards.insert(t, server.RowGuard(t, call.Session));
    int restored = 0;
    QSet<int> offices;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        // The callback passes each row it is given to the guard of that row's table, as a write of
        // kind Restore keyed by ID. A table may have no guard; the empty function is then skipped,
        // since calling it would throw.
        restored = KalmoraDeletedRecords::MarkRecords(db, table, keys, call.Session.UserID, true,
                                                      [&](const QString &ATable, const QVariant &AKey) {
                                                          if (const TKalmoraServer::TRowGuard &guard = guards.value(ATable); guard)
                                                              guard(db, {TKalmoraServer::TRowWrite::TKind::Restore, ATable,
                                                                         QStringList{QStringLiteral("ID")},
                                                                         QVariantList{AKey}, {}, {}});
                                                      });
        // The offices are collected in a set, so an office with several of the resources is
        // announced once. A resource without an office, or an ID without a row, reads as 0:
        // resources of office 3, office 3 and no office give the set 3 and 0.
        if (table == QLatin1String("RESOURCE"))
            for (const QVariant &key : std::as_const(keys))
                offices << SQLScalar(db, QStringLiteral("SELECT LOCATION_ID FROM RESOURCE WHERE ID = ?"), {key}).toInt();
    });
    // Announced only after the transaction has ended, so that whoever reloads the schedule on this
    // notice reads the restored rows. The 0 collected for resources without an office is dropped
    // here.
    for (int office : std::as_const(offices))
        if (office > 0)
            PublishScheduleUpdate(server, office, call.Session);
    return Answer(restored);
}

// Restores the archived records of one basket, every row each keeps.
TSOAReply RecoverRecord(TKalmoraServer &server, TCall &call)
{
    // Refused with an error reply before the basket or the IDs are read.
    if (!server.HasRight(call.Session, {RestoreRight}, 0x8000))
        return TSOAReply::Error(QStringLiteral("You are not allowed to restore deleted records."));
    // Trimmed and upper-cased because the lists of tags are compared exactly; the error text below
    // still quotes the basket as it was sent.
    const QString tag = VarToStr(call.Arg(0)).trimmed().toUpper();
    // Baskets restored by kind are sent off first, because their records can span several tables.
    // What remains is one row per record and is left to HousekeepingRestore.
    if (KalmoraDeletedRecords::RestoredByKind(tag))
        return RestoreKind(server, call, tag);
    const QString table = HousekeepingTableOfTag(tag);
    // Having a table is not enough: the tag must also be among the archived tags, the same list
    // from which RecycleBin builds its parts.
    if (table.isEmpty() || !HousekeepingArchivedTags().contains(tag))
        return TSOAReply::Error(QStringLiteral("Unknown basket <%1>.").arg(VarToStr(call.Arg(0))));
    // The table's own rules (a signed record, a held lock, one rate per payor) hold here too.
    return HousekeepingRestore(server, call);
}

// ---------------------------------------------------------------- diagnosis letters, divisions

TSOAReply DiagnosisRecurrence(TKalmoraServer &server, TCall &call)
{
    // Unlike the other code lists here, this one includes archived letters and returns DELETED
    // with its stamp and user, so the reader has to tell live from archived itself. The code is
    // matched exactly as sent. The function name is a key into the catalogue and is repeated in
    // Register, so the two spellings must stay the same.
    KnownParams(call, {QStringLiteral("Code")});
    return Rows(server, call, Housekeeping, QStringLiteral("DAIGNOSIS_RECURRENCE"),
                QStringLiteral("SELECT ID, DIAGNOSIS_CODE, LETTER_7TH, DESCRIPTION, DELETED, DELETE_STAMP, DELETED_BY "
                               "FROM DIAGNOSIS_RECURRENCE WHERE DIAGNOSIS_CODE = ? ORDER BY LETTER_7TH, ID"),
                {VarToStr(call.Param(QStringLiteral("Code")))});
}

// One row per division: one that has none yet answers a row requiring no
// field, stored by its first save (a read never writes).
TSOAReply DivisionRequiredFields(TKalmoraServer &server, TCall &call)
{
    KnownParams(call, {QStringLiteral("DivisionID")});
    const int division = VarToInt(call.Param(QStringLiteral("DivisionID")));
    // The catalogue's field list drives both variants of the SELECT below, so the two have the
    // same columns in the same order, and a field added to the catalogue appears in both.
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Housekeeping, QStringLiteral("DIVISION_REQUIREDFIELDS"));
    QStringList columns, unset;
    for (const TSOAFieldInfo &f : fields) {
        columns << Quoted(f.Name);
        unset << (f.Name == QLatin1String("ID") ? QStringLiteral("ID") : QStringLiteral("'N'"));
    }
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const bool stored =
            SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM DIVISION_REQUIREDFIELDS WHERE ID = ?"), {division}).toInt() > 0;
        const QString sql = stored || division <= 0
                                ? QStringLiteral("SELECT %1 FROM DIVISION_REQUIREDFIELDS WHERE ID = ?").arg(columns.join(QStringLiteral(", ")))
                                : QStringLiteral("SELECT %1 FROM DIVISION WHERE ID = ?").arg(unset.join(QStringLiteral(", ")));
        r.ResultStream = server.QueryStream(db, sql, {division}, fields, call.DefinitionsOnly());
    });
    return r;
}

// ---------------------------------------------------------------- contact log

TSOAReply ContactLogs(TKalmoraServer &server, TCall &call)
{
    KnownParams(call, {QStringLiteral("ContactID"), QStringLiteral("Completed"), QStringLiteral("UserID"),
                       QStringLiteral("OrderBy")});
    const int contact = VarToInt(call.Param(QStringLiteral("ContactID")));
    // Only Y and N narrow the list. Any other value, empty text included, shows open and completed
    // entries together.
    const QString status = VarToStr(call.Param(QStringLiteral("Completed"))).trimmed().toUpper();
    QString order;
    // 0 lists the oldest contact first; 2 and 3 sort by category, up or down, with the newest
    // contact first inside each; any other value, 1 included, lists the newest first. CATEGORY is
    // the alias given in the SELECT below, so the two have to be renamed together.
    switch (VarToInt(call.Param(QStringLiteral("OrderBy")))) {
    case 0: order = QStringLiteral("L.CONTACT_DATE, L.ID"); break;
    case 2: order = QStringLiteral("CATEGORY COLLATE NOCASE, L.CONTACT_DATE DESC, L.ID"); break;
    case 3: order = QStringLiteral("CATEGORY COLLATE NOCASE DESC, L.CONTACT_DATE DESC, L.ID"); break;
    default: order = QStringLiteral("L.CONTACT_DATE DESC, L.ID DESC");
    }
    // KALMORA_USERS is joined twice, as U for the user of the entry and as R for the responsible
    // one. The left joins keep entries that lack a category or either user.
    QString sql = QStringLiteral("SELECT L.ID, L.CONTACT_DATE, L.COMMENT, CC.DESCRIPTION AS CATEGORY, L.FOLLOWUP_DATE, "
                                 "L.COMPLETED, U.NAME AS USER_NAME, R.NAME AS RESPONSIBLE_USER FROM CONTACT_LOG L LEFT "
                                 "JOIN COMMENT_CATEGORY CC ON CC.ID = L.COMMENTCATEGORY_ID LEFT JOIN KALMORA_USERS U ON "
                                 "U.ID = L.USER_ID LEFT JOIN KALMORA_USERS R ON R.ID = L.RESPONSIBLE_PARTY WHERE "
                                 "L.CONTACT_ID = ? AND COALESCE(L.DELETED, 'N') <> 'Y'");
    // The contact belongs to the first question mark; the status is appended only together with
    // its condition. A NULL in COMPLETED counts as N.
    QVariantList binds{contact};
    if (status == QLatin1String("Y") || status == QLatin1String("N")) {
        sql += QStringLiteral(" AND COALESCE(L.COMPLETED, 'N') = ?");
        binds << status;
    }
    return Rows(server, call, ContactService, QStringLiteral("ContactLogs"), sql + QStringLiteral(" ORDER BY ") + order,
                binds);
}

// Reads one entry by its ID and, unlike ContactLogs, does not leave out archived ones. The CASE
// answers Y only while the linked reminder exists and is still open, so a completed or removed
// reminder reads as N even though REMINDER_ID is still filled.
TSOAReply ContactLogDetail(TKalmoraServer &server, TCall &call)
{
    KnownParams(call, {QStringLiteral("LogID")});
    return Rows(server, call, ContactService, QStringLiteral("CONTACTLOG_DETAIL"),
                QStringLiteral("SELECT L.ID, L.CONTACT_ID, L.CONTACT_DATE, L.FOLLOWUP_DATE, L.COMMENTCATEGORY_ID, "
                               "L.COMMENT, L.USER_ID, L.COMPLETED, L.RESPONSIBLE_PARTY, CASE WHEN EXISTS (SELECT 1 FROM "
                               "USER_REMINDERS M WHERE M.ID = L.REMINDER_ID AND M.COMPLETED = 'N') THEN 'Y' ELSE 'N' "
                               "END, C.DISPLAY_NAME FROM CONTACT_LOG L LEFT JOIN CONTACT C ON C.ID = L.CONTACT_ID "
                               "WHERE L.ID = ?"),
                {VarToInt(call.Param(QStringLiteral("LogID")))});
}

// The entry's reminder for its author: made once, moved when asked again.
TSOAReply CreateContactLogReminder(TKalmoraServer &server, TCall &call)
{
    // Asks for both bits, where SwapOrdinals asks only for 2. As there, a refusal can only arrive
    // as an exception.
    server.CheckWriteRight(call.Session, QStringLiteral("CONTACT_LOG"), 1 | 2);
    const int log = VarToInt(call.Arg(0));
    const QDateTime when = VarToDateTime(call.Arg(1));
    // Bad arguments are answered with an error reply before the database is touched; an entry that
    // does not exist is found only later and throws.
    if (log <= 0 || !when.isValid())
        return TSOAReply::Error(QStringLiteral("A reminder needs its contact log entry and a time."));
    int reminder = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT L.REMINDER_ID, L.COMMENT, C.DISPLAY_NAME FROM CONTACT_LOG L LEFT "
                                             "JOIN CONTACT C ON C.ID = L.CONTACT_ID WHERE L.ID = ?"),
                              {log});
        if (!q.next())
            throw Exception(QStringLiteral("Contact log entry %1 not found.").arg(log));
        const int existing = q.value(0).toInt();
        // Gives "Contact log follow-up: name - comment", cut to 1024 characters after it is put
        // together, so a long comment loses its end and the name stays. Both values are filled in
        // one pass, so text such as %2 inside a name is left as it is.
        const QString notes = QStringLiteral("Contact log follow-up: %1 - %2").arg(q.value(2).toString(), q.value(1).toString()).left(1024);
        const QString stamp = when.toString(Qt::ISODate);
        // The entry may still point at a reminder that has since been removed. The count catches
        // that: the code then falls through to the insert, and the entry is linked to the new
        // reminder.
        if (existing > 0
            && SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM USER_REMINDERS WHERE ID = ?"), {existing}).toInt() > 0) {
            // Besides moving the time, this opens a completed reminder again and refreshes its
            // text from the present comment. REMIND_TO is not touched, so the reminder stays with
            // the user it was first made for, even when someone else moves it.
            SQLExec(db,
                    QStringLiteral("UPDATE USER_REMINDERS SET REMIND_TIME = ?, TRIGGER_TIME = ?, NOTES = ?, COMPLETED = "
                                   "'N', COMPLETED_TIME = NULL WHERE ID = ?"),
                    {stamp, stamp, notes, existing});
            reminder = existing;
            return;
        }
        // The reminder goes to the user making this call, which need not be the USER_ID stored on
        // the log entry.
        SQLExec(db,
                QStringLiteral("INSERT INTO USER_REMINDERS (REMIND_TIME, NOTES, REMIND_TO, RECURRENCE, TRIGGER_TIME, "
                               "ENTERED_BY, CREATE_STAMP) VALUES (?, ?, ?, 'O', ?, ?, ?)"),
                {stamp, notes, call.Session.UserID, stamp, call.Session.UserName,
                 QDateTime::currentDateTime().toString(Qt::ISODate)});
        // Has to be read on the same connection straight after the insert, since another insert
        // would change the value. The ID is then stored on the entry, which is how the next call
        // finds the reminder and moves it.
        reminder = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
        SQLExec(db, QStringLiteral("UPDATE CONTACT_LOG SET REMINDER_ID = ? WHERE ID = ?"), {reminder, log});
    });
    return Answer(reminder);
}

// Answers the IDs of a contact's entries in one category, one per line. The category is matched by
// its description, ignoring case, so two categories with the same description are both searched.
// The inner join leaves out entries without a category.
TSOAReply SearchContactLogByCategory(TKalmoraServer &server, TCall &call)
{
    const int contact = VarToInt(call.Arg(0));
    const QString category = VarToStr(call.Arg(1)).trimmed();
    const QString status = VarToStr(call.Arg(2)).trimmed().toUpper();
    const bool newestFirst = VarToInt(call.Arg(3)) != 0;
    QString sql = QStringLiteral("SELECT L.ID FROM CONTACT_LOG L JOIN COMMENT_CATEGORY CC ON CC.ID = L.COMMENTCATEGORY_ID "
                                 "WHERE L.CONTACT_ID = ? AND UPPER(CC.DESCRIPTION) = UPPER(?) AND "
                                 "COALESCE(L.DELETED, 'N') <> 'Y'");
    QVariantList binds{contact, category};
    // As in ContactLogs, a status other than Y or N does not narrow the result.
    if (status == QLatin1String("Y") || status == QLatin1String("N")) {
        sql += QStringLiteral(" AND COALESCE(L.COMPLETED, 'N') = ?");
        binds << status;
    }
    sql += newestFirst ? QStringLiteral(" ORDER BY L.CONTACT_DATE DESC, L.ID DESC") : QStringLiteral(" ORDER BY L.CONTACT_DATE, L.ID");
    return Answer(ColumnLines(server, sql, binds));
}

// ---------------------------------------------------------------- reports

// A staff member who is no provider sees only the contact-log entries he
// assigned, whatever "AssignedByID" his screen sends; 0 for everyone else.
int OwnEntriesOnly(TKalmoraServer &server, const TCall &call)
{
    int own = 0;
    server.Run([&](QSqlDatabase &db) {
        // NULL in VIEW_TYPE reads as A and NULL in PROVIDER_ID as 0. A user with view type S and
        // no provider gets his own ID back; the same user linked to provider 4 gets 0. The result
        // serves ContactLogReport as both a flag and the value to filter by.
        QSqlQuery u = SQLExec(db,
                              QStringLiteral("SELECT COALESCE(VIEW_TYPE, 'A'), COALESCE(PROVIDER_ID, 0) FROM "
                                             "KALMORA_USERS WHERE ID = ?"),
                              {call.Session.UserID});
        if (u.next() && u.value(0).toString().toUpper() == QLatin1String("S") && u.value(1).toInt() <= 0)
            own = call.Session.UserID;
    });
    return own;
}

// Builds the statement piece by piece: each condition is appended to sql and its value to binds in
// the same step. The values are matched by position only, so a condition may be moved only
// together with its value, and nothing with a question mark may be put in front without binding it
// first.
TSOAReply ContactLogReport(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::DeclareParams(call, {QStringLiteral("ContactID"), QStringLiteral("ContactType"), QStringLiteral("DateType"),
                       QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("DisplayOrder"),
                       QStringLiteral("CategoryID"), QStringLiteral("IncludeNoFollowUpDate"),
                       QStringLiteral("IncludePhoneNumber"), QStringLiteral("LocationID"), QStringLiteral("ActionID"),
                       QStringLiteral("SecurityUserID"), QStringLiteral("AssignedByID"),
                       QStringLiteral("ResponsiblePartyID")});
    const auto param = [&](const char *AName) { return call.Param(QString::fromLatin1(AName)); };
    // The contacts' phone numbers only when asked for.
    const QString phones = KalmoraServerAreaHelpers::ParamYes(call, QStringLiteral("IncludePhoneNumber"))
                               ? QStringLiteral("C.HOME_PHONE, C.WORK_PHONE, C.OTHER_PHONE, C.FAX")
                               : QStringLiteral("NULL, NULL, NULL, NULL");
    // %1 takes either four phone columns or four NULLs, so the columns after it keep their
    // positions in both cases. The file number comes from the CLIENT row with the contact's ID;
    // for a contact that is no client the left join leaves it NULL.
    QString sql = QStringLiteral(
        "SELECT C.DISPLAY_NAME, CL.FILE_NUMBER, L.CONTACT_DATE, CC.DESCRIPTION, U.NAME, L.COMMENT, L.FOLLOWUP_DATE, "
        "L.COMPLETED, C.CONTACT_TYPE, %1, LO.CODE, R.NAME FROM CONTACT_LOG L LEFT JOIN "
        "CONTACT C ON C.ID = L.CONTACT_ID LEFT JOIN CLIENT CL ON CL.ID = C.ID LEFT JOIN LOCATIONS LO ON LO.ID = "
        "C.LOCATION_ID LEFT JOIN COMMENT_CATEGORY CC ON CC.ID = L.COMMENTCATEGORY_ID LEFT JOIN "
        "KALMORA_USERS U ON U.ID = L.USER_ID LEFT JOIN KALMORA_USERS R ON R.ID = L.RESPONSIBLE_PARTY WHERE "
        "COALESCE(L.DELETED, 'N') <> 'Y'").arg(phones);
    QVariantList binds;
    // Adds an equality only for values above zero, so 0 and negative values mean no restriction.
    // That is what lets ContactID carry -1 and -2 with meanings of their own. AColumn is put into
    // the SQL as text and must be a fixed column name.
    const auto filter = [&](const char *AParam, const QString &AColumn) {
        const int v = VarToInt(param(AParam));
        if (v > 0) {
            sql += QStringLiteral(" AND %1 = ?").arg(AColumn);
            binds << v;
        }
    };
    filter("ContactID", QStringLiteral("L.CONTACT_ID"));
    // Without a contact, -1 leaves completed entries out and -2 keeps them.
    if (VarToInt(param("ContactID")) == -1)
        sql += QStringLiteral(" AND COALESCE(L.COMPLETED, 'N') <> 'Y'");
    const QString contactType = VarToStr(param("ContactType"));
    // Empty text and "**" both stand for contacts of every type.
    if (!contactType.isEmpty() && contactType != QLatin1String("**")) {
        sql += QStringLiteral(" AND C.CONTACT_TYPE = ?");
        binds << contactType;
    }
    // Only clients carry an office: an entry about a payor, physician,
    // provider or other contact belongs to every office.
    if (const QString offices =
            KalmoraServerAreaHelpers::ReportOfficeCondition(call, QStringLiteral("LocationID"), QStringLiteral("C.LOCATION_ID"));
        !offices.isEmpty())
        sql += QStringLiteral(" AND (COALESCE(C.LOCATION_ID, 0) <= 0 OR ") + offices + QStringLiteral(")");
    filter("CategoryID", QStringLiteral("L.COMMENTCATEGORY_ID"));
    // The user's own ID takes the place of AssignedByID instead of being added to it. Moving the
    // AssignedByID filter out of the else branch would add a second condition, and a differing ID
    // would leave the report empty.
    if (const int own = OwnEntriesOnly(server, call); own > 0) {
        sql += QStringLiteral(" AND L.USER_ID = ?");
        binds << own;
    } else {
        filter("AssignedByID", QStringLiteral("L.USER_ID"));
    }
    filter("ResponsiblePartyID", QStringLiteral("L.RESPONSIBLE_PARTY"));
    // A date that is missing or unreadable gives an invalid QDate, and its end of the period is
    // then left open.
    const QDate start = VarToDateTime(param("StartDate")).date(), end = VarToDateTime(param("EndDate")).date();
    // A negative type tests the contact date against both ends. From 0 on the follow-up date is
    // tested: 1 uses the start only, 2 the end only, 3 both, while 0 sets no period.
    const int dateType = VarToInt(param("DateType"));
    const QString dateColumn = dateType < 0 ? QStringLiteral("L.CONTACT_DATE") : QStringLiteral("L.FOLLOWUP_DATE");
    QStringList period;
    // The dates are compared as text. A value with a time, such as 2026-03-01T09:00, sorts after
    // the bare 2026-03-01, so the first day is included without further work.
    if ((dateType < 0 || dateType == 1 || dateType == 3) && start.isValid()) {
        period << QStringLiteral("%1 >= ?").arg(dateColumn);
        binds << start.toString(Qt::ISODate);
    }
    // At the end of the period the time has to be cut off: as text 2026-03-31T15:00 is greater
    // than 2026-03-31 and the last day would be lost. The first ten characters are the date.
    if ((dateType < 0 || dateType == 2 || dateType == 3) && end.isValid()) {
        period << QStringLiteral("substr(%1, 1, 10) <= ?").arg(dateColumn);
        binds << end.toString(Qt::ISODate);
    }
    // Entries without a follow-up date join a follow-up period only when asked for.
    const bool noFollowUp = dateType >= 0 && VarToStr(param("IncludeNoFollowUpDate")).toUpper() == QLatin1String("Y");
    // The outer brackets keep the OR inside this one condition; without them an entry lacking a
    // follow-up date would pass whatever contact, office or user was asked for. A start alone with
    // such entries included gives AND ((L.FOLLOWUP_DATE >= ?) OR L.FOLLOWUP_DATE IS NULL). Without
    // a period those entries are not excluded in the first place, so nothing is added.
    if (!period.isEmpty())
        sql += QStringLiteral(" AND ((%1)%2)")
                   .arg(period.join(QStringLiteral(" AND ")),
                        noFollowUp ? QStringLiteral(" OR L.FOLLOWUP_DATE IS NULL") : QString());
    const int order = VarToInt(param("DisplayOrder"));
    // For -1, the test IS NULL yields 0 for dated entries and 1 for the others, which puts entries
    // without a follow-up date last; sorted by the date alone, SQLite would put them first.
    sql += order == 1    ? QStringLiteral(" ORDER BY L.CONTACT_DATE, C.DISPLAY_NAME, L.ID")
           : order == -1 ? QStringLiteral(" ORDER BY L.FOLLOWUP_DATE IS NULL, L.FOLLOWUP_DATE, C.DISPLAY_NAME, L.ID")
                         : QStringLiteral(" ORDER BY C.DISPLAY_NAME, L.CONTACT_DATE, L.ID");
    return Rows(server, call, Report, QStringLiteral("ContactLog"), sql, binds);
}

// Lists the live offices with the description of their district. LOCATIONS and LOCATION are two
// tables whose rows share an ID: the address comes from the first, the district from the second.
TSOAReply OfficesReport(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::DeclareParams(call, {QStringLiteral("DistrictID")});
    const int district = VarToInt(call.Param(QStringLiteral("DistrictID")));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        // The office's area is kept on its location row, not on the sign-in row.
        QString sql = QStringLiteral("SELECT L.ID, L.COMPANY_NAME, L.CODE, L.STREET, L.CITY, L.REGION, L.COUNTRY_ID, "
                                     "L.POSTAL_CODE, L.WORK_PHONE, L.FAX, D.DESCRIPTION FROM LOCATIONS L LEFT JOIN "
                                     "LOCATION O ON O.ID = L.ID LEFT JOIN DISTRICT D ON D.ID = O.DISTRICT_ID WHERE "
                                     "COALESCE(L.DELETED, 'N') <> 'Y'");
        QVariantList binds;
        // Without a district the left joins keep offices that have none. Once this condition is
        // added, an office without a LOCATION row or without a district drops out, because NULL
        // equals no value.
        if (district > 0) {
            sql += QStringLiteral(" AND O.DISTRICT_ID = ?");
            binds << district;
        }
        sql += QStringLiteral(" ORDER BY L.COMPANY_NAME, L.ID");
        r.ResultStream = server.QueryStream(db, sql, binds, CatalogueFunctionFields(Report, QStringLiteral("Offices")),
                                            call.DefinitionsOnly());
    });
    return r;
}

// ---------------------------------------------------------------- registration

void CreateSchema(TKalmoraServer &server)
{
    // Each column is looked for before it is added, so this can run on a new database and on one
    // that already has it.
    server.Run([](QSqlDatabase &db) {
        // CreateContactLogReminder stores the link in this column and ContactLogDetail reads it;
        // both would fail without it.
        if (!TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT_LOG")).contains(QLatin1String("REMINDER_ID")))
            TKalmoraServer::EnsureColumn(db, QStringLiteral("CONTACT_LOG"), QStringLiteral("REMINDER_ID"),
                                         QStringLiteral("INTEGER"));
        // The records area may have made the provider types before the code column was declared.
        if (!TKalmoraServer::TableColumns(db, QStringLiteral("PROVIDER_TYPE")).contains(QLatin1String("CODE")))
            TKalmoraServer::EnsureColumn(db, QStringLiteral("PROVIDER_TYPE"), QStringLiteral("CODE"),
                                         QStringLiteral("VARCHAR(16)"));
    });
}

TSOAReply ICD10Codes(TKalmoraServer &s, TCall &c)
{
    // A country that is missing or not positive becomes 2, the country of the demo diagnoses.
    const int country = VarToInt(c.Arg(0)) > 0 ? VarToInt(c.Arg(0)) : 2;
    // The code is selected twice so that ColumnLines writes name and value alike, as in
    // "M25.511=M25.511". Diagnoses without a country count as belonging to the asked one.
    return Answer(ColumnLines(s,
                              QStringLiteral("SELECT CODE, CODE FROM DIAGNOSIS WHERE CODE_TYPE = '10' AND "
                                             "COALESCE(COUNTRY_ID, ?) = ? AND %1 ORDER BY CODE")
                                  .arg(NotArchived),
                              {country, country}));
}

// Prefers the row of the asked country and falls back to any other, taking the lowest ID among
// equals. If a code is stored for country 2 only, asking with country 5 still gets that
// description. An unknown code answers empty text.
TSOAReply ICDDescription(TKalmoraServer &s, TCall &c)
{
    return Answer(ColumnLines(s,
                              QStringLiteral("SELECT DESCRIPTION FROM DIAGNOSIS WHERE CODE = ? AND %1 ORDER BY "
                                             "CASE WHEN COUNTRY_ID = ? THEN 0 ELSE 1 END, ID LIMIT 1")
                                  .arg(NotArchived),
                              {VarToStr(c.Arg(0)).trimmed(), VarToInt(c.Arg(1))}));
}

// "FeesOnly" (country, location or -1 for all, amounts may be seen): the fees
// (never packages) of the country and location as "code - description=ID";
// a user who may see amounts reads a fee's rate after its description.
TSOAReply FeesOnly(TKalmoraServer &s, TCall &c)
{
    const int country = VarToInt(c.Arg(0));
    const int location = VarToInt(c.Arg(1));
    const bool amounts = VarToBool(c.Arg(2));
    QStringList lines;
    s.Run([&](QSqlDatabase &db) {
        // Country and location are each bound twice: the first mark switches the condition off at
        // 0 or below, the second is the value to match. A fee with NULL or 0 applies everywhere,
        // so location 3 takes fees with NULL, 0 or 3, and location -1 takes them all.
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT ID, CODE, DESCRIPTION, RATE FROM FEE WHERE %1 AND COALESCE(IS_PACKAGE, "
                                             "'N') <> 'Y' AND (? <= 0 OR COALESCE(COUNTRY_ID, 0) IN (0, ?)) AND (? <= 0 "
                                             "OR COALESCE(LOCATION_ID, 0) IN (0, ?)) ORDER BY CODE, ID")
                                  .arg(NotArchived),
                              {country, country, location, location});
        // Created once, before the loop, and read again after each q.next().
        const TServerRow row(q);
        while (q.next()) {
            QString line = row.Str(QStringLiteral("CODE")) + QStringLiteral(" - ") + row.Str(QStringLiteral("DESCRIPTION"));
            const Currency rate = KalmoraServerRows::StoredMoney(row[QStringLiteral("RATE")]);
            // A zero rate is left out even for a user who may see amounts. A fee A1 named Visit
            // with ID 12 reads "A1 - Visit=12" then; with a rate, the formatted amount stands
            // between Visit and the equals sign.
            if (amounts && rate != Currency())
                line += QStringLiteral(" - ") + LocaleFormat::FormatMoney(rate, 2);
            lines << line + QLatin1Char('=') + QString::number(row.Int(QStringLiteral("ID")));
        }
    });
    return Answer(lines.join(QStringLiteral("\r\n")));
}

TSOAReply Satisfaction(TKalmoraServer &s, TCall &c)
{
    return OrderedRows(s, c, QStringLiteral("SATISFACTION"), QStringLiteral("SATISFACTION"),
                       QStringLiteral("ID, CODE, DESCRIPTION, ORDINAL"));
}

TSOAReply Task(TKalmoraServer &s, TCall &c)
{
    return OrderedRows(s, c, QStringLiteral("TASK"), QStringLiteral("TASK"), QStringLiteral("ID, DESCRIPTION, ORDINAL"));
}

// Takes the IDs of the two rows as its arguments and answers 1 if they were swapped, otherwise 0.
TSOAReply ChangeSatisfactionOrder(TKalmoraServer &s, TCall &c)
{
    return SwapOrdinals(s, c, QStringLiteral("SATISFACTION"));
}

TSOAReply ChangeTaskOrder(TKalmoraServer &s, TCall &c)
{
    return SwapOrdinals(s, c, QStringLiteral("TASK"));
}

// The conversion rows carry the descriptions of both codes.
TSOAReply Icd9Icd10(TKalmoraServer &s, TCall &c)
{
    KnownParams(c, {});
    // Looking the description up in a subquery with LIMIT 1 keeps one row per conversion, where a
    // join would repeat it for a code stored more than once. The code type separates the two code
    // sets, in case the same text occurs in both. The pair 724.2 and M54.5 gets "Lumbago" and "Low
    // back pain" from the demo rows.
    const QString description = QStringLiteral("(SELECT D.DESCRIPTION FROM DIAGNOSIS D WHERE D.CODE = I.%1 AND "
                                               "D.CODE_TYPE = '%2' ORDER BY D.ID LIMIT 1)");
    // The description template is filled once per code set first, and both results are then put
    // into the statement in a single pass. A code without a diagnosis row gives NULL and the
    // conversion is still listed.
    return Rows(s, c, Housekeeping, QStringLiteral("ICD9_ICD10"),
                QStringLiteral("SELECT I.ID, I.ICD9, I.ICD10, %1, %2 FROM ICD9_ICD10 I WHERE COALESCE(I.DELETED, 'N') "
                               "<> 'Y' ORDER BY I.ICD9, I.ID")
                    .arg(description.arg(QStringLiteral("ICD9"), QStringLiteral("09")),
                         description.arg(QStringLiteral("ICD10"), QStringLiteral("10"))),
                {});
}

void Register(TKalmoraServer &server)
{
    // Registers one Search per call. The handler outlives this function and keeps the bare char
    // pointers, so only string literals may be passed. The server reference is used while
    // registering; the handler works with the server it is given.
    const auto search = [&server](const char *AFunc, const char *ATable, const char *AColumn, bool AContains,
                                  bool ACountry) {
        server.RegisterFunction(Housekeeping, QString::fromLatin1(AFunc),
                                [ATable, AColumn, AContains, ACountry](TKalmoraServer &s, TCall &c) {
                                    // The second argument of the call is read as a country only
                                    // for the tables registered with one; for the others 0
                                    // switches the country condition off.
                                    return Search(s, QString::fromLatin1(ATable), QString::fromLatin1(AColumn),
                                                  VarToStr(c.Arg(0)), AContains, ACountry ? VarToInt(c.Arg(1)) : 0);
                                },
                                SessionRead("finds codes in a code table the screens pick from"));
    };
    search("SearchBodyPartByCode", "BODYPART", "CODE", false, false);
    search("SearchInjuryByCode", "INJURY", "CODE", false, false);
    search("SearchDiagnosisByCode", "DIAGNOSIS", "CODE", false, true);
    // The only one of the four that searches inside the text: a description is seldom known from
    // its first word, while codes are looked up by how they begin.
    search("SearchDiagnosisByDescription", "DIAGNOSIS", "DESCRIPTION", true, true);

    // Registers a lookup that runs fixed SQL. The text is copied into the handler, so the caller's
    // string need not live on. With ACountryArg at -1 nothing is bound, and the SQL must then hold
    // no question mark.
    const auto lines = [&server](const char *AFunc, const QString &ASql, int ACountryArg = -1) {
        server.RegisterFunction(Lookup, QString::fromLatin1(AFunc), [ASql, ACountryArg](TKalmoraServer &s, TCall &c) {
            QVariantList binds;
            if (ACountryArg >= 0)
                binds << (VarToInt(c.Arg(ACountryArg)) > 0 ? VarToInt(c.Arg(ACountryArg)) : 2);
            return Answer(ColumnLines(s, ASql, binds));
        }, SessionRead("a code list the screens pick from"));
    };
    // The code stands on both sides of the equals sign, and fees without a code are left out
    // because they would give a line with nothing but that sign.
    lines("CCIFee", QStringLiteral("SELECT CODE, CODE FROM FEE WHERE CODE IS NOT NULL AND %1 ORDER BY CODE").arg(NotArchived));
    lines("ModifierCodes", QStringLiteral("SELECT CODE, CODE FROM MODIFIER WHERE %1 ORDER BY CODE").arg(NotArchived));
    lines("ICD9Codes",
          QStringLiteral("SELECT CODE, CODE FROM DIAGNOSIS WHERE CODE_TYPE = '09' AND %1 ORDER BY CODE").arg(NotArchived));
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "ICD10Codes", ICD10Codes, SessionRead("a code list the screens pick from")},
        {Lookup, "ICDDescription", ICDDescription, SessionRead("a code's description")},
    });
    // An account whose REVENUE_ACCOUNT is NULL counts as a revenue account. The lines read
    // "description=ID", so the ID can be stored once a name is picked.
    lines("RevenueLedgerAccounts",
          QStringLiteral("SELECT DESCRIPTION, ID FROM LEDGERACCOUNT WHERE COALESCE(REVENUE_ACCOUNT, 'Y') = 'Y' AND %1 "
                         "ORDER BY DESCRIPTION")
              .arg(NotArchived));
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "FeesOnly", FeesOnly, SessionRead("the fees a list picks from")},
    });
    lines("OfficeDistricts",
          QStringLiteral("SELECT DESCRIPTION, ID FROM DISTRICT WHERE %1 ORDER BY DESCRIPTION").arg(NotArchived));
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "SearchContactLogByCategory", SearchContactLogByCategory,
         ReadRight({KalmoraScreens::ContactLogs, KalmoraScreens::ContactLogEntry, KalmoraScreens::ClientRecord})},
    });

    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Housekeeping, "SATISFACTION", Satisfaction, SessionRead("a code table the screens pick from")},
        {Housekeeping, "TASK", Task, SessionRead("a code table the screens pick from")},
        {Housekeeping, "ChangeSatisfactionOrder", ChangeSatisfactionOrder,
         TableWrite(QStringLiteral("SATISFACTION"), KalmoraRightBits::Edit)},
        {Housekeeping, "ChangeTaskOrder", ChangeTaskOrder, TableWrite(QStringLiteral("TASK"), KalmoraRightBits::Edit)},
        {Housekeeping, "ICD9_ICD10", Icd9Icd10, SessionRead("a code table the screens pick from")},
    });
    // Listing and restoring belong to different services: RecycleBin is called on Housekeeping,
    // RecoverRecord on the contact service. A caller has to address each by its own service.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Housekeeping, "RecycleBin", RecycleBin, ReadRight({KalmoraScreens::DeletedItems})},
        {ContactService, "RecoverRecord", RecoverRecord, WriteRight({RestoreRight}, KalmoraRightBits::Access)},
        {Housekeeping, "DAIGNOSIS_RECURRENCE", DiagnosisRecurrence, SessionRead("a code table the screens pick from")},
        {Housekeeping, "DIVISION_REQUIREDFIELDS", DivisionRequiredFields,
         SessionRead("the fields a division requires on a client")},
    });
    // DivisionRequiredFields can list a row its table does not hold yet, so for the first save of
    // such a division there is no stored row to update.
    server.StoreListedRows(QStringLiteral("DIVISION_REQUIREDFIELDS"));

    // The listing names here are the same ones the handlers pass to Rows for their field lists;
    // renaming one means changing both places and the catalogue.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {ContactService, "ContactLogs", ContactLogs,
         ReadRight({KalmoraScreens::ContactLogs, KalmoraScreens::ContactLogEntry, KalmoraScreens::ClientRecord})},
        {ContactService, "CONTACTLOG_DETAIL", ContactLogDetail,
         ReadRight({KalmoraScreens::ContactLogs, KalmoraScreens::ContactLogEntry, KalmoraScreens::ClientRecord})},
        {ContactService, "CreateContactLogReminder", CreateContactLogReminder,
         TableWrite(QStringLiteral("CONTACT_LOG"), KalmoraRightBits::Add | KalmoraRightBits::Edit)},
    });

    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Report, "ContactLog", ContactLogReport, ReportRight({KalmoraScreens::ContactLogRecapReport, KalmoraScreens::ContactLogFollowupReport})},
        {Report, "Offices", OfficesReport, ReportRight({KalmoraScreens::Offices, KalmoraScreens::DistrictsReport, KalmoraScreens::SatisfactionsReport, KalmoraScreens::TasksReport, KalmoraScreens::LocationsReport})},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Housekeeping, QStringLiteral("ChangeSatisfactionOrder"),
                            KalmoraServerArguments::Declared({"First=id", "Second=id"}));
    server.DeclareArguments(Housekeeping, QStringLiteral("ChangeTaskOrder"),
                            KalmoraServerArguments::Declared({"First=id", "Second=id"}));
    server.DeclareArguments(ContactService, QStringLiteral("RecoverRecord"), KalmoraServerArguments::Declared({"-"}));
    server.DeclareArguments(ContactService, QStringLiteral("CreateContactLogReminder"),
                            KalmoraServerArguments::Declared({"Log=id!@CONTACT_LOG", "When=date"}));
}

// ---------------------------------------------------------------- demo rows

void Fill(TKalmoraServer &server, const QString &ATable, const QString &AColumns, const QStringList &ARows)
{
    // Fills only an empty table, so loading the demo again adds nothing and does not mix demo rows
    // into existing ones. Archived rows count too: a single one is enough to keep the table from
    // being filled.
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Quoted(ATable))).toInt() > 0)
        return;
    // Each row is the inside of a VALUES list in SQL text, not a bound value. It must match
    // AColumns in number and order, and a quote within a text has to be doubled.
    for (const QString &row : ARows)
        server.Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Quoted(ATable), AColumns, row));
}

// The code lists of the set-up screens.
void LoadDemoCodeLists(TKalmoraServer &server)
{
    const QString codeDesc = QStringLiteral("CODE, DESCRIPTION");
    Fill(server, QStringLiteral("BODYPART"), codeDesc,
         {"'SH', 'Shoulder'", "'SHL', 'Shoulder, left'", "'KN', 'Knee'", "'LB', 'Lower back'", "'NK', 'Neck'",
          "'HP', 'Hip'"});
    Fill(server, QStringLiteral("INJURY"), codeDesc,
         {"'SPR', 'Sprain'", "'STR', 'Strain'", "'FX', 'Fracture'", "'TEN', 'Tendinitis'", "'CON', 'Contusion'"});
    Fill(server, QStringLiteral("CONTACT_CATEGORY"), codeDesc,
         {"'REF', 'Referral source'", "'VEN', 'Vendor'", "'EMP', 'Employer'"});
    Fill(server, QStringLiteral("DISCHARGE_CATEGORY"), codeDesc,
         {"'GM', 'Goals met'", "'SD', 'Self-discharged'", "'RF', 'Referred on'"});
    Fill(server, QStringLiteral("SERVICE_LOCATION"), codeDesc, {"'11', 'Office'", "'12', 'Home'", "'02', 'Telehealth'"});
    Fill(server, QStringLiteral("COLLECTION_STATUS"), codeDesc,
         {"'CUR', 'Current'", "'30', 'Past due 30 days'", "'COL', 'Sent to collections'"});
    Fill(server, QStringLiteral("MODIFIER"), QStringLiteral("CODE, DESCRIPTION, BRING_FORWARD, ALLOW_FOR_FUNC, PQRS_FUNC"),
         {"'GP', 'Services under a physical therapy plan', 'Y', 'N', 'N'",
          "'59', 'Distinct procedural service', 'Y', 'N', 'N'", "'KX', 'Requirements met', 'N', 'Y', 'Y'"});
    Fill(server, QStringLiteral("FEE_TYPE"), QStringLiteral("DESCRIPTION, CATEGORY, COLOR, STYLE, SHOW_CHARGE_ICON"),
         {"'Treatment', 'A', 11305310, 1, 'Y'", "'Group class', 'G', 8421504, 1, 'Y'", "'Travel', 'D', 65535, 1, 'N'"});
    Fill(server, QStringLiteral("SALUTATION"), QStringLiteral("DESCRIPTION"), {"'Mr.'", "'Mrs.'", "'Ms.'", "'Dr.'"});
    Fill(server, QStringLiteral("DISTRICT"), codeDesc, {"'N', 'North'", "'S', 'South'", "'DT', 'Downtown'"});
    Fill(server, QStringLiteral("GOAL"), codeDesc,
         {"'ROM', 'Restore full range of motion'", "'WALK', 'Walk 500 m without aid'", "'LIFT', 'Lift 10 kg safely'"});
    Fill(server, QStringLiteral("FUNCTIONALITY_LEVEL"), codeDesc,
         {"'1', 'Independent'", "'2', 'Needs some help'", "'3', 'Dependent'"});
    // The ordinals are given from the start, so ChangeSatisfactionOrder has stored places to
    // exchange and need not fall back on the IDs.
    Fill(server, QStringLiteral("SATISFACTION"), QStringLiteral("CODE, DESCRIPTION, ORDINAL"),
         {"'Q1', 'Were you seen on time?', 1", "'Q2', 'Was your therapist helpful?', 2",
          "'Q3', 'Would you recommend us?', 3"});
    Fill(server, QStringLiteral("TASK"), QStringLiteral("DESCRIPTION, ORDINAL"),
         {"'Call the insurer', 1", "'Send the progress report', 2", "'Book the re-assessment', 3"});
    Fill(server, QStringLiteral("NETWORK"), QStringLiteral("DESCRIPTION"), {"'Blue Valley Network'", "'Prairie Health Network'"});
    Fill(server, QStringLiteral("DOCUMENT_TYPE"), QStringLiteral("DESCRIPTION, SHOW_AS, ALL_CAN_VIEW"),
         {"'Referral letter', 'D', 'Y'", "'Imaging report', 'D', 'N'", "'Daily note', 'P', 'Y'"});
    // The doubled quote in New Year''s is the SQL way to write one quote inside a text.
    Fill(server, QStringLiteral("HOLIDAYS"), QStringLiteral("HOLIDAY_DATE, DESCRIPTION, PAYROLL_HOURS"),
         {"'2026-12-25', 'Christmas Day', 8", "'2027-01-01', 'New Year''s Day', 8"});
    Fill(server, QStringLiteral("WAITINGLIST_TYPE"), QStringLiteral("DESCRIPTION"),
         {"'Earlier appointment'", "'New client'"});
    Fill(server, QStringLiteral("INVENTORY_ADJUSTMENTTYPE"), codeDesc,
         {"'DMG', 'Damaged'", "'CNT', 'Stock count'", "'RET', 'Returned to vendor'"});
    Fill(server, QStringLiteral("RACE"), QStringLiteral("DESCRIPTION"),
         {"'Asian'", "'Black or African American'", "'White'", "'Declined to answer'"});
    Fill(server, QStringLiteral("ZONE"), QStringLiteral("DESCRIPTION"), {"'Zone A'", "'Zone B'"});
}

// Appointment reasons, incident descriptions, diagnoses with their 7th
// letters and ICD-9 equivalents, divisions, and a code pair edit of the
// first and the last fee.
void LoadDemoDiagnoses(TKalmoraServer &server)
{
    const QString codeDesc = QStringLiteral("CODE, DESCRIPTION");
    Fill(server, QStringLiteral("APPOINTMENT_REASON"), QStringLiteral("SHORT_DESCRIPTION, DESCRIPTION"),
         {"'Sick', 'Client called in sick'", "'Weather', 'Cancelled for the weather'",
          "'No show', 'Did not come, no call'"});
    Fill(server, QStringLiteral("INCIDENT_DESCRIPTIONS"), QStringLiteral("DESCRIPTION"),
         {"'Motor vehicle accident'", "'Work injury'", "'Sports injury'"});
    // The set covers both code types, which ICD9Codes and ICD10Codes tell apart by CODE_TYPE. The
    // codes are referred to by text in the two tables that follow, so a changed code has to be
    // changed there as well.
    Fill(server, QStringLiteral("DIAGNOSIS"),
         QStringLiteral("CODE, DESCRIPTION, COUNTRY_ID, CODE_TYPE, LOCATION, OCCURRENCE, DELISTED"),
         {"'M25.511', 'Pain in right shoulder', 2, '10', 'N', 'N', 'N'",
          "'M54.5', 'Low back pain', 2, '10', 'N', 'N', 'Y'", "'S83.511', 'Sprain of ACL of right knee', 2, '10', 'N', "
          "'Y', 'N'",
          "'719.41', 'Pain in joint, shoulder region', 2, '09', 'N', 'N', 'N'",
          "'724.2', 'Lumbago', 2, '09', 'N', 'N', 'N'"});
    // Only S83.511 has letters; asking DiagnosisRecurrence for it gives A, D and S, and for
    // another demo code an empty list.
    Fill(server, QStringLiteral("DIAGNOSIS_RECURRENCE"), QStringLiteral("DIAGNOSIS_CODE, LETTER_7TH, DESCRIPTION, DELETED"),
         {"'S83.511', 'A', 'Initial encounter', 'N'", "'S83.511', 'D', 'Subsequent encounter', 'N'",
          "'S83.511', 'S', 'Sequela', 'N'"});
    // Both sides of each pair are codes from the demo diagnoses above, which is where Icd9Icd10
    // finds their descriptions.
    Fill(server, QStringLiteral("ICD9_ICD10"), QStringLiteral("ICD9, ICD10"),
         {"'719.41', 'M25.511'", "'724.2', 'M54.5'"});
    Fill(server, QStringLiteral("DIVISION"), codeDesc, {"'OP', 'Outpatient'", "'WC', 'Workers compensation'"});
    // Needs at least two fees with a code, which this unit does not create; without them the pair
    // is left out and can be added by a later load. The lowest and the highest code are taken in
    // text order: of A1, B2 and C3 it pairs A1 with C3.
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CCI")).toInt() == 0
        && server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FEE WHERE CODE IS NOT NULL")).toInt() >= 2)
        server.Exec(QStringLiteral("INSERT INTO CCI (FEE_CODE1, FEE_CODE2, CCI_OPTION, MODIFIER, COUNTRY_ID) SELECT "
                                   "(SELECT MIN(CODE) FROM FEE), (SELECT MAX(CODE) FROM FEE), '1', '59', 2"));
}

// Provider types (the records area may have made them without codes)
// and the daily activities of the first, one of them deleted.
void LoadDemoProviderTypes(TKalmoraServer &server)
{
    const QString codeDesc = QStringLiteral("CODE, DESCRIPTION");
    Fill(server, QStringLiteral("PROVIDER_TYPE"), codeDesc,
         {"'PT', 'Physical therapist'", "'OT', 'Occupational therapist'"});
    // Needed when the table already had rows and Fill therefore did nothing. Only types without a
    // code are touched; a description other than these two meets no branch of the CASE and keeps
    // its NULL.
    server.Exec(QStringLiteral("UPDATE PROVIDER_TYPE SET CODE = CASE DESCRIPTION WHEN 'Physical therapist' THEN 'PT' "
                               "WHEN 'Occupational therapist' THEN 'OT' END WHERE CODE IS NULL"));
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DAILY_ACTIVITIES")).toInt() == 0) {
        // MIN over an empty table is NULL and reads as 0, so the test below skips the activities
        // when there is no provider type to attach them to.
        const int type = server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PROVIDER_TYPE")).toInt();
        const int user = server.Scalar(QStringLiteral("SELECT MIN(ID) FROM KALMORA_USERS")).toInt();
        if (type > 0) {
            server.Exec(QStringLiteral("INSERT INTO DAILY_ACTIVITIES (PROVIDERTYPE_ID, DESCRIPTION, DELETED) VALUES "
                                       "(?, 'Treatment sessions', 'N'), (?, 'Documentation and charting', 'N'), "
                                       "(?, 'Team meeting', 'N')"),
                        {type, type, type});
            // Dated ten days back and given a deleting user, so that it looks like a row archived
            // through the program.
            server.Exec(QStringLiteral("INSERT INTO DAILY_ACTIVITIES (PROVIDERTYPE_ID, DESCRIPTION, DELETED, "
                                       "DELETE_STAMP, DELETED_BY) VALUES (?, 'Home visits', 'Y', ?, ?)"),
                        {type, QDateTime::currentDateTime().addDays(-10).toString(Qt::ISODate), user});
        }
    }
}

// Something in the deleted items to restore.
void LoadDemoDeletedItems(TKalmoraServer &server)
{
    // Archived body parts stand for both inserts: one such row, whatever its text, means the
    // salutation is not added again either.
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM BODYPART WHERE DELETED = 'Y'")).toInt() > 0)
        return;
    const int user = server.Scalar(QStringLiteral("SELECT MIN(ID) FROM KALMORA_USERS")).toInt();
    // One stamp serves both rows, so in the list sorted by deletion time they are told apart by ID
    // only.
    const QString stamp = QDateTime::currentDateTime().addDays(-3).toString(Qt::ISODate);
    server.Exec(QStringLiteral("INSERT INTO BODYPART (CODE, DESCRIPTION, DELETED, DELETE_STAMP, DELETED_BY) VALUES "
                               "('EL', 'Elbow', 'Y', ?, ?)"),
                {stamp, user});
    server.Exec(QStringLiteral("INSERT INTO SALUTATION (DESCRIPTION, DELETED, DELETE_STAMP, DELETED_BY) VALUES "
                               "('Rev.', 'Y', ?, ?)"),
                {stamp, user});
}

// Contact log entries of the first client and the first payor.
void LoadDemoContactLog(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT_LOG")).toInt() > 0)
        return;
    const int user = server.Scalar(QStringLiteral("SELECT MIN(ID) FROM KALMORA_USERS")).toInt();
    // The types of a client and of a payor, as CONTACT_TYPE stores them; the contact with the
    // lowest ID of each gets the entries.
    for (const char *type : {"PT", "PA"}) {
        const int contact =
            server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = ?"), {QLatin1String(type)})
                .toInt();
        // A type without contacts is passed over, and the other one still gets its entries.
        if (contact <= 0)
            continue;
        // Each contact gets an open entry with a follow-up in three days and a completed one
        // without a follow-up date. Between them they show the effect of the report's completed
        // filter and of its option for entries without a follow-up. The values are bound in two
        // groups of contact, user and responsible user.
        server.Exec(QStringLiteral("INSERT INTO CONTACT_LOG (CONTACT_ID, CONTACT_DATE, FOLLOWUP_DATE, "
                                   "COMMENTCATEGORY_ID, COMMENT, USER_ID, COMPLETED, RESPONSIBLE_PARTY) VALUES "
                                   "(?, date('now', '-7 days'), date('now', '+3 days'), (SELECT MIN(ID) FROM "
                                   "COMMENT_CATEGORY), 'Left a message about the next visit.', ?, 'N', ?), "
                                   "(?, date('now', '-2 days'), NULL, (SELECT MAX(ID) FROM COMMENT_CATEGORY), "
                                   "'Confirmed the address on file.', ?, 'Y', ?)"),
                    {contact, user, user, contact, user, user});
    }
}

// The code lists must come before the deleted items: Fill adds rows only to an empty table, so an
// archived body part inserted first would leave BODYPART without its live demo rows.
void LoadDemo(TKalmoraServer &server)
{
    LoadDemoCodeLists(server);
    LoadDemoDiagnoses(server);
    LoadDemoProviderTypes(server);
    LoadDemoDeletedItems(server);
    LoadDemoContactLog(server);
}

// Constructing this object during start-up hands the area's three entry points to the server:
// schema, registration and demo rows. It stands last so that the constants above are already
// initialised.
const TKalmoraServerAreaRegistrar Registrar({"Practice", CreateSchema, Register, LoadDemo});

} // namespace KalmoraServerPracticeArea
