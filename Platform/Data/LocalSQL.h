// Local SQL over datasets: registered datasets become tables of a private
// in-memory SQLite database, and a SELECT over them answers a new in-memory
// table whose fields have their proper kinds (a sum of money is money, a
// count an integer, a date column stays a date).
//
// Kept inside SQLite: money as integer ten-thousandths (sums stay exact),
// booleans as 0/1, dates, times and date-times as ISO text ('2024-05-14',
// '09:30:00.000', '2024-05-14 09:30:00.000') so they compare and sort with
// literals. The function if(condition, a, b) is available. A number compared
// with a money column is read in ten-thousandths (AMOUNT > 1000000 is more
// than 100.00).
#pragma once

#include "MemTable.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class TLocalSQL
{
public:
    TLocalSQL();
    ~TLocalSQL();
    TLocalSQL(const TLocalSQL &) = delete;
    TLocalSQL &operator=(const TLocalSQL &) = delete;

    // Forgets every registered dataset (the datasets themselves stay).
    void Clear();
    // Registers `dataSet` as table `name` unless the name is taken by a
    // dataset that still exists (then nothing happens); a closed dataset is
    // opened; nullptr is ignored.
    void AddDataset(const QString &name, TDataSet *dataSet);
    bool HasDataset(const QString &name) const;

    // Runs a SELECT over the registered datasets. The rows are copied in when
    // first needed and again whenever a dataset changed. The caller owns the
    // answer. Raises EDatabaseError with SQLite's message on failure.
    std::unique_ptr<TMemTable> Query(const QString &sql);
    // Registers `source` as `sourceName` (as AddDataset), then runs `sql`.
    std::unique_ptr<TMemTable> ExecSQL(const QString &sourceName, TDataSet *source, const QString &sql);

private:
    struct Table
    {
        QString Name;
        QPointer<TDataSet> DataSet;
        quint64 Stamp = 0;
        bool Loaded = false;
        QHash<QString, TFieldType> Columns; // upper-case name -> type
    };

    // The answer's columns as the statement and its expressions tell them.
    struct ResultColumns
    {
        QStringList Names;
        std::vector<TFieldType> Types;
        std::vector<int> Sizes;
    };

    void Exec(const char *sql);
    sqlite3_stmt *Prepare(const QByteArray &sql) const;
    void Load(Table &table);
    void InsertRows(sqlite3_stmt *stmt, TDataSet *ds, const std::vector<TField *> &fields);
    void RefreshTables();
    QSet<QString> MoneyColumns() const;
    ResultColumns ColumnsOf(sqlite3_stmt *stmt, const QString &sql) const;
    std::vector<std::vector<QVariant>> ReadRows(sqlite3_stmt *stmt, std::vector<TFieldType> &types) const;
    static std::unique_ptr<TMemTable> ResultTable(const ResultColumns &cols, const std::vector<std::vector<QVariant>> &rows);
    void DropTable(const QString &name);
    void Forget(const QString &key);
    TFieldType ColumnType(const QString &column) const;
    TFieldType InferType(const QString &expression) const;
    TFieldType InferCallType(const QString &fn, const QStringList &args) const;
    TFieldType InferArithmeticType(const QString &e) const;
    [[noreturn]] void Fail() const;

    sqlite3 *FDb = nullptr;
    QHash<QString, Table> FTables; // by lower-case name, in registration order below
    QStringList FOrder;
};
