// What the development server reads from the service catalogue: the tables
// the declarations bind functions to, their columns and keys, and the
// functions it serves over them. Built once per process; the server units
// share it.
#pragma once

#include "DB.h"
#include "SOADataStream.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class QSqlDatabase;

struct TCatalogueColumn
{
    QString Name; // upper-cased
    TFieldType DataType = ftUnknown;
    int Size = 0;
};

struct TCatalogueTable
{
    QString Name; // upper-cased
    std::vector<TCatalogueColumn> Columns;
    QStringList Keys; // upper-cased; empty when no function names keys
    bool Archived = false; // has DELETED, DELETE_STAMP and DELETED_BY
    QString CreateSQL;
};

// A declared function as the server answers it.
struct TCatalogueFunction
{
    QString Service;
    QString Func;
    QString Table;        // upper-cased; empty when not served from a table
    QString Keys;         // as declared
    QList<TSOAFieldInfo> Fields; // the result fields, origins computed
    bool ReadsDeleted = false;   // declares DELETED itself, so it sees archived rows
};

struct TCataloguePlan
{
    std::vector<TCatalogueTable> Tables;
    QHash<QString, int> TableIndex; // by upper-cased name
    std::vector<TCatalogueFunction> Functions;

    const TCatalogueTable *FindTable(const QString &AName) const;
};

const TCataloguePlan &ServerCataloguePlan();

// The fields a declared function answers, with their origins; raises
// Exception for a function the catalogue does not declare.
const QList<TSOAFieldInfo> &CatalogueFunctionFields(const QString &AService, const QString &AFunc);

// The SQLite type text of a field type ("VARCHAR(16)", "INTEGER", ...).
QString CatalogueColumnType(TFieldType AType, int ASize);

// The table a record operation's tag names ("TBL_MODIFIER" -> "MODIFIER"),
// empty for an unknown tag.
QString HousekeepingTableOfTag(const QString &ATag);
// Every table a tag names: these are the tables whose records are archived.
QStringList HousekeepingArchivedTables();
// The tags whose records are archived, as the client names them ("TBL_BODYPART").
QStringList HousekeepingArchivedTags();
// Every tag of the record operations.
QStringList HousekeepingTags();
