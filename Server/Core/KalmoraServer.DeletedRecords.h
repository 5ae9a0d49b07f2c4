// What a deleted record is, in one place. A record may keep rows in several
// tables under one ID (a client: its contact row and its client row; an
// office: its contact row, its location row and the office users sign in
// at): it is deleted when all of them carry the mark and restored when all
// of them are cleared, whichever of its rows a screen names, so that every
// list, pick list, sign-in list, report and count that filters the mark of
// the table it reads agrees. The deleted items list shows each record once,
// by the row its kind is listed by, with the kind's number.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class QSqlDatabase;

namespace KalmoraDeletedRecords {

// One kind of record the deleted items list names.
struct TKind
{
    int Index;              // the list's "KIND_INDEX"; -1: a record the kinds have no name for
    const char *Table;      // the row the record is listed and restored by
    const char *Basket;     // names the kind's records to "RecoverRecord"
    const char *TypeColumn; // which rows of Table are of the kind; nullptr: every row
    const char *Type;
    QStringList Parts;      // the other tables holding the record's rows under its ID
};
const std::vector<TKind> &Kinds();

// The kind of a record (a row of ATable or of one of its kinds' parts);
// nullptr for a table whose records are one row each.
const TKind *KindOfRecord(QSqlDatabase &db, const QString &ATable, const QVariant &AID);

// The tables the deleted items list shows only through the kinds (a contact
// and the rows its kinds keep beside it).
QStringList ListedByKind();

// The tables whose rows a record of ATable may keep beside its own (ATable
// itself left out): where a record operation on ATable also writes.
QStringList KindTables(const QString &ATable);

// The baskets that name a kind's table though no record operation archives
// it (its screen's own delete does, with its own rules); restored here.
bool RestoredByKind(const QString &ABasket);

// Every table a record of ATable (or of one of its kinds' parts) keeps a row
// in: its own first.
QStringList RecordTables(QSqlDatabase &db, const QString &ATable, const QVariant &AID);

// A table's rule on one row a record operation writes (the table, the key).
using TRowRule = std::function<void(const QString &, const QVariant &)>;

// Marks the records deleted by AUser (ARestore: clears the marks) on every
// row each keeps, in the caller's transaction; ARule runs on each row
// first. Answers how many of the records' own rows (ATable's) it wrote.
// AKey is ATable's key column; the other rows are found by their ID.
int MarkRecords(QSqlDatabase &db, const QString &ATable, const QVariantList &AIDs, int AUser, bool ARestore,
                const TRowRule &ARule = {}, const QString &AKey = QStringLiteral("ID"));

// The deleted items list's statements over the kinds, one part each of the
// list's union (ID, KIND_INDEX, DESCRIPTION, BASKET, DELETED_ON,
// DELETED_BY), with the description filter (bound once per part into
// ABinds when AFilter is not empty).
QStringList BinParts(QSqlDatabase &db, const QString &AFilter, QVariantList &ABinds);

} // namespace KalmoraDeletedRecords
