// What a deleted record is: the kinds of records that keep rows in several
// tables under one ID, marked and cleared together, and the deleted items
// list's rows over them.
#include "Core/KalmoraServer.DeletedRecords.h"

#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"

#include <QDateTime>
#include <QSqlQuery>

namespace KalmoraDeletedRecords {

namespace {

// How the list describes a record of each table it lists kinds by (alias T).
QString DescriptionOf(const QString &ATable)
{
    // The first name that is not blank wins: display name, then company, then last and first name,
    // so 'Doe' and 'Ann' with nothing else filled in give "Doe, Ann". NULLIF turns a blank into
    // null so that COALESCE moves on.
    if (ATable == QLatin1String("CONTACT"))
        return QStringLiteral("COALESCE(NULLIF(TRIM(T.DISPLAY_NAME), ''), NULLIF(TRIM(T.COMPANY_NAME), ''), "
                              "TRIM(COALESCE(T.LAST_NAME, '') || ', ' || COALESCE(T.FIRST_NAME, '')))");
    // Both sides go through COALESCE because joining text to null gives null: an incident without
    // a client or a description would otherwise have no text at all.
    if (ATable == QLatin1String("INCIDENT"))
        return QStringLiteral("TRIM(COALESCE((SELECT C.DISPLAY_NAME FROM CONTACT C WHERE C.ID = T.CLIENT_ID), '') || "
                              "' - ' || COALESCE(T.DESCRIPTION, ''))");
    return QStringLiteral("COALESCE(T.DESCRIPTION, CAST(T.ID AS TEXT))");
}

// A deleted note leaves the client portal, as a deleted document does: its
// mark goes and its published copy with it (a file another record still
// names stays that record's).
void Unpublish(QSqlDatabase &db, const QVariant &ANote)
{
    // Read before the update clears it, or nothing would tell which file to delete. A null reads
    // as 0 and skips the delete.
    const int storage = SQLScalar(db, QStringLiteral("SELECT STORAGE_ID FROM PROGRESS_NOTE WHERE ID = ?"), {ANote}).toInt();
    // The note's own reference must go first: the delete below spares a file that any
    // PROGRESS_NOTE row still names, and this note would count as one.
    SQLExec(db, QStringLiteral("UPDATE PROGRESS_NOTE SET STORAGE_ID = NULL, CLIENTPORTAL_DATE = NULL WHERE ID = ?"), {ANote});
    if (storage > 0)
        SQLExec(db,
                QStringLiteral("DELETE FROM DOC_STORAGE WHERE ID = ? AND NOT EXISTS (SELECT 1 FROM DOCUMENT D WHERE D.ID = ? "
                               "OR D.STORAGE_ID = ?) AND NOT EXISTS (SELECT 1 FROM PROGRESS_NOTE N WHERE N.STORAGE_ID = ?)"),
                {storage, storage, storage, storage});
}

} // namespace

const std::vector<TKind> &Kinds()
{
    // Built once and never changed, so the TKind pointers KindOfRecord hands out stay valid.
    // Within a table each kind needs its own Type, as the first match wins; an index may repeat,
    // as 7 does for LO and TL.
    static const std::vector<TKind> kinds{
        {8, "CONTACT", "TBL_CONTACT", "CONTACT_TYPE", "PT", {QStringLiteral("CLIENT")}},
        {42, "CONTACT", "TBL_CONTACT", "CONTACT_TYPE", "GP", {QStringLiteral("CLIENT")}},
        {11, "CONTACT", "TBL_CONTACT", "CONTACT_TYPE", "PA", {QStringLiteral("PAYOR")}},
        {45, "CONTACT", "TBL_CONTACT", "CONTACT_TYPE", "AJ", {QStringLiteral("PAYOR_ADJUSTER")}},
        {7, "CONTACT", "TBL_CONTACT", "CONTACT_TYPE", "LO", {QStringLiteral("LOCATION"), QStringLiteral("LOCATIONS")}},
        {7, "CONTACT", "TBL_CONTACT", "CONTACT_TYPE", "TL", {QStringLiteral("LOCATION")}},
        {9, "CONTACT", "TBL_CONTACT", "CONTACT_TYPE", "DR", {QStringLiteral("DOCTOR")}},
        {10, "CONTACT", "TBL_CONTACT", "CONTACT_TYPE", "XX", {QStringLiteral("OTHER")}},
        {12, "CONTACT", "TBL_CONTACT", "CONTACT_TYPE", "PR", {QStringLiteral("PROVIDER")}},
        // A client's guardian: the kinds' names have none for it.
        {-1, "CONTACT", "TBL_CONTACT", "CONTACT_TYPE", "GU", {QStringLiteral("CLIENT_GUARDIAN")}},
        {17, "INCIDENT", "TBL_INCIDENT", nullptr, nullptr, {}},
        {15, "RESOURCE", "TBL_RESOURCE", "RESOURCE_TYPE", "R", {}},
        {33, "RESOURCE", "TBL_RESOURCE", "RESOURCE_TYPE", "E", {}},
        {19, "RESOURCE", "TBL_RESOURCE", "RESOURCE_TYPE", "P", {}},
    };
    return kinds;
}

QStringList ListedByKind()
{
    QStringList tables;
    for (const TKind &k : Kinds()) {
        tables << QString::fromLatin1(k.Table);
        tables += k.Parts;
    }
    tables.removeDuplicates();
    return tables;
}

QStringList KindTables(const QString &ATable)
{
    // The kinds hold upper case names and are compared exactly. LOCATION is a part of both LO and
    // TL, which gives CONTACT, LOCATION and LOCATIONS once duplicates go, and CONTACT and
    // LOCATIONS once the table itself is taken out. INCIDENT and RESOURCE give an empty list.
    const QString table = ATable.toUpper();
    QStringList tables;
    for (const TKind &k : Kinds())
        if (table == QLatin1String(k.Table) || k.Parts.contains(table)) {
            tables << QString::fromLatin1(k.Table);
            tables += k.Parts;
        }
    tables.removeDuplicates();
    tables.removeAll(table);
    return tables;
}

bool RestoredByKind(const QString &ABasket)
{
    // The answer depends on the basket alone, so the first kind that has it settles it for the
    // others sharing it, as the contact kinds share TBL_CONTACT.
    const QString basket = ABasket.trimmed().toUpper();
    for (const TKind &k : Kinds())
        if (basket == QLatin1String(k.Basket))
            return HousekeepingTableOfTag(basket).isEmpty();
    return false;
}

// A part can belong to several kinds (CLIENT to PT and GP), so the table name alone does not
// decide. The type is read from the kind's main table under the same ID, which works because all
// rows of a record share that ID.
const TKind *KindOfRecord(QSqlDatabase &db, const QString &ATable, const QVariant &AID)
{
    const QString table = ATable.toUpper();
    QString typeTable;
    QString type;
    bool typeRead = false;
    for (const TKind &k : Kinds()) {
        if (table != QLatin1String(k.Table) && !k.Parts.contains(table))
            continue;
        if (!k.TypeColumn)
            return &k;
        // Reads the type once and keeps it while the main table stays the same, so a contact costs
        // one query and not one for each contact kind.
        if (!typeRead || typeTable != QLatin1String(k.Table)) {
            typeTable = QString::fromLatin1(k.Table);
            type = SQLScalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(Quoted(QLatin1String(k.TypeColumn)),
                                                                                      Quoted(typeTable)),
                             {AID})
                       .toString()
                       .trimmed()
                       .toUpper();
            typeRead = true;
        }
        if (type == QLatin1String(k.Type))
            return &k;
    }
    // Reached also when the type is empty or unknown, or the main row is missing; RecordTables
    // then answers with the named table alone.
    return nullptr;
}

QStringList RecordTables(QSqlDatabase &db, const QString &ATable, const QVariant &AID)
{
    // A LOCATIONS row whose contact has type LO gives LOCATIONS, CONTACT, LOCATION: the named
    // table stays first and its second mention, among the kind's parts, is dropped.
    QStringList tables{ATable.toUpper()};
    if (const TKind *kind = KindOfRecord(db, ATable, AID)) {
        tables << QString::fromLatin1(kind->Table);
        tables += kind->Parts;
        tables.removeDuplicates();
    }
    return tables;
}

int MarkRecords(QSqlDatabase &db, const QString &ATable, const QVariantList &AIDs, int AUser, bool ARestore,
                const TRowRule &ARule, const QString &AKey)
{
    const QString own = ATable.toUpper();
    // Kept for the length of the call, so the columns of a table are looked up once however many
    // records are marked.
    QHash<QString, bool> marked; // whether a table keeps the mark
    const auto keepsMark = [&](const QString &ATableName) {
        auto it = marked.find(ATableName);
        if (it == marked.end())
            it = marked.insert(ATableName,
                               TKalmoraServer::TableColumns(db, ATableName).contains(QLatin1String("DELETED")));
        return *it;
    };
    // Taken once, so every row written by this call carries the same time.
    const QVariant stamp = QDateTime::currentDateTime();
    int written = 0;
    // Decided by the table, not the record: with no sister tables there is no type to read and no
    // second row to find.
    if (KindTables(own).isEmpty()) {
        // Records of one row each: one statement for all of them, however many.
        if (!keepsMark(own))
            return 0;
        if (ARule)
            for (const QVariant &id : AIDs)
                ARule(own, id);
        const QString where = QStringLiteral("%1 IN (%2)").arg(Quoted(AKey), KalmoraServerAreaHelpers::IDsIn());
        const QVariant keys = KalmoraServerAreaHelpers::IDArray(AIDs);
        written = (ARestore ? SQLExec(db,
                                      QStringLiteral("UPDATE %1 SET DELETED = NULL, DELETE_STAMP = NULL, DELETED_BY = NULL "
                                                     "WHERE %2")
                                          .arg(Quoted(own), where),
                                      {keys})
                            : SQLExec(db,
                                      QStringLiteral("UPDATE %1 SET DELETED = 'Y', DELETE_STAMP = ?, DELETED_BY = ? WHERE %2")
                                          .arg(Quoted(own), where),
                                      {stamp, AUser, keys}))
                      .numRowsAffected();
        // Only deleting unpublishes; a restore clears the mark but does not bring back the
        // published copy. PROGRESS_NOTE belongs to no kind, so this branch is the only one that
        // meets it.
        if (!ARestore && own == QLatin1String("PROGRESS_NOTE"))
            for (const QVariant &id : AIDs)
                Unpublish(db, id);
        return written;
    }
    // Client 5 of type PT, named through CLIENT, has its CLIENT row and then its CONTACT row
    // written, yet counts as 1, since only rows of the named table are counted.
    for (const QVariant &id : AIDs)
        for (const QString &table : RecordTables(db, own, id)) {
            if (!keepsMark(table))
                continue;
            if (ARule)
                ARule(table, id);
            // AKey names a column of the caller's table only; the sister rows carry the same value
            // in their ID column.
            const QString key = table == own ? AKey : QStringLiteral("ID");
            QSqlQuery q = ARestore
                              ? SQLExec(db,
                                        QStringLiteral("UPDATE %1 SET DELETED = NULL, DELETE_STAMP = NULL, DELETED_BY = NULL "
                                                       "WHERE %2 = ?")
                                            .arg(Quoted(table), Quoted(key)),
                                        {id})
                              : SQLExec(db,
                                        QStringLiteral("UPDATE %1 SET DELETED = 'Y', DELETE_STAMP = ?, DELETED_BY = ? WHERE "
                                                       "%2 = ?")
                                            .arg(Quoted(table), Quoted(key)),
                                        {stamp, AUser, id});
            if (table == own)
                written += q.numRowsAffected();
        }
    return written;
}

QStringList BinParts(QSqlDatabase &db, const QString &AFilter, QVariantList &ABinds)
{
    QStringList tables;
    for (const TKind &k : Kinds())
        if (!tables.contains(QLatin1String(k.Table)))
            tables << QString::fromLatin1(k.Table);
    QStringList parts;
    for (const QString &table : std::as_const(tables)) {
        const QStringList columns = TKalmoraServer::TableColumns(db, table);
        if (!columns.contains(QLatin1String("DELETED")))
            continue;
        // The kinds of the table, and each part with the types that keep it.
        QStringList cases;
        QString typeColumn;
        int constantIndex = -1;
        QString basket;
        // The type list of each part, ready for an SQL IN: LOCATION collects 'LO', 'TL' and
        // LOCATIONS only 'LO'.
        QHash<QString, QStringList> partTypes;
        QStringList partOrder;
        for (const TKind &k : Kinds()) {
            if (table != QLatin1String(k.Table))
                continue;
            basket = QString::fromLatin1(k.Basket);
            if (k.TypeColumn) {
                typeColumn = QString::fromLatin1(k.TypeColumn);
                cases << QStringLiteral("WHEN '%1' THEN %2").arg(QLatin1String(k.Type)).arg(k.Index);
            } else {
                constantIndex = k.Index;
            }
            for (const QString &part : k.Parts) {
                if (!partOrder.contains(part))
                    partOrder << part;
                partTypes[part] << QStringLiteral("'%1'").arg(QLatin1String(k.Type ? k.Type : ""));
            }
        }
        // INCIDENT gives the plain number 17, while CONTACT gives a CASE with one WHEN for each
        // kind. A type no kind has falls to -1, so a deleted record of it is still listed.
        const QString kindIndex = typeColumn.isEmpty()
                                      ? QString::number(constantIndex)
                                      : QStringLiteral("CASE UPPER(T.%1) %2 ELSE -1 END")
                                            .arg(Quoted(typeColumn), cases.join(u' '));
        QString joins;
        QStringList marks{QStringLiteral("T.DELETED = 'Y'")}, stamps{QStringLiteral("T.DELETE_STAMP")},
            users{QStringLiteral("T.DELETED_BY")};
        int n = 0;
        for (const QString &part : std::as_const(partOrder)) {
            const QStringList have = TKalmoraServer::TableColumns(db, part);
            if (!have.contains(QLatin1String("DELETED")))
                continue;
            const QString alias = QStringLiteral("P%1").arg(++n);
            joins += QStringLiteral(" LEFT JOIN %1 %2 ON %2.ID = T.ID").arg(Quoted(part), alias);
            // Ties the part to the types that keep it, so a stray row with the same ID in another
            // kind's table cannot make a record look deleted.
            if (!typeColumn.isEmpty())
                joins += QStringLiteral(" AND UPPER(T.%1) IN (%2)")
                             .arg(Quoted(typeColumn), partTypes.value(part).join(QStringLiteral(", ")));
            // The marks are joined with OR: one marked row, in the main table or in a part, is
            // enough to list the record.
            marks << alias + QStringLiteral(".DELETED = 'Y'");
            if (have.contains(QLatin1String("DELETE_STAMP")))
                stamps << alias + QStringLiteral(".DELETE_STAMP");
            if (have.contains(QLatin1String("DELETED_BY")))
                users << alias + QStringLiteral(".DELETED_BY");
        }
        const QString description = DescriptionOf(table);
        // A single column goes in bare, as SQLite, for one, refuses COALESCE with one argument.
        // With several, the main row's value comes before those of the parts.
        const auto first = [](const QStringList &AColumns) {
            return AColumns.size() == 1 ? AColumns.front()
                                        : QStringLiteral("COALESCE(%1)").arg(AColumns.join(QStringLiteral(", ")));
        };
        // Each later arg call scans the text put in by the earlier ones, so the kind index and the
        // description must hold no percent sign followed by a digit.
        QString part = QStringLiteral("SELECT T.ID AS ID, %1 AS KIND_INDEX, %2 AS DESCRIPTION, '%3' AS BASKET, "
                                      "%4 AS DELETED_ON, (SELECT U.NAME FROM KALMORA_USERS U WHERE U.ID = %5) AS "
                                      "DELETED_BY FROM %6 T%7 WHERE (%8)")
                           .arg(kindIndex, description)
                           .arg(basket)
                           .arg(first(stamps), first(users), Quoted(table), joins,
                                marks.join(QStringLiteral(" OR ")));
        // The filter and the description are both compared in upper case, so "doe" looks for
        // "%DOE%". The values are added to ABinds in the order of the parts, and the caller must
        // keep that order when joining them.
        if (!AFilter.isEmpty()) {
            part += QStringLiteral(" AND UPPER(%1) LIKE ? ESCAPE '\\'").arg(description);
            ABinds << QStringLiteral("%") + LikeLiteral(AFilter.toUpper()) + QStringLiteral("%");
        }
        parts << part;
    }
    return parts;
}

} // namespace KalmoraDeletedRecords
