// Middleware globals: the raise helper, local SQL over in-memory result
// sets, the map from a variant's type to a query-parameter type, and the
// JSON helpers every reader of server answers and outside services uses.
#pragma once

#include "DB.h"
#include "Exceptions.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// ----------------------------------------------------------------- raising

// An exception class chosen at run time: throws its kind with the message.
using TExceptionClass = void (*)(const QString &message);

template <class E>
[[noreturn]] void ThrowExceptionOf(const QString &message)
{
    throw E(message);
}

template <class E>
constexpr TExceptionClass ExceptionClassOf()
{
    return &ThrowExceptionOf<E>;
}

// Raises the given class with the message; a plain Exception when the class
// is null.
[[noreturn]] void RaiseSOAError(TExceptionClass exceptionClass, const QString &msg);

template <class E = Exception>
[[noreturn]] void RaiseSOAError(const QString &msg)
{
    throw E(msg);
}

// --------------------------------------------------------------- local SQL

// Local SQL over named datasets. The base does nothing and answers null.
class TSOALocalSQL
{
public:
    virtual ~TSOALocalSQL();
    // Forgets every registered dataset (the datasets are not freed).
    virtual void Clear();
    // Registers a dataset under a name the engine does not know yet and opens
    // it when closed. A name keeps its first dataset: call Clear before
    // reusing a name.
    virtual void AddDataset(const QString &name, TDataSet *dataSet);
    // Registers `source` as `sourceName` and runs the statement; the result
    // is a new in-memory table the caller owns. An engine failure raises a
    // plain Exception with the engine's message.
    virtual std::unique_ptr<TDataSet> ExecSQL(const QString &sourceName, TDataSet *source, const QString &sqlText);
};

class TLocalSQL;

// The engine the program uses: our local SQL over an in-memory SQLite
// database (select with count, sum, group by, order by and where over the
// registered result sets).
class TSOAMemLocalSQL : public TSOALocalSQL
{
public:
    TSOAMemLocalSQL();
    ~TSOAMemLocalSQL() override;

    void Clear() override;
    // A name whose dataset has been freed since is free again (the engine
    // keeps a guarded pointer), so a report run after its first result set
    // is gone sees the new one instead of a table that is no longer there.
    void AddDataset(const QString &name, TDataSet *dataSet) override;
    std::unique_ptr<TDataSet> ExecSQL(const QString &sourceName, TDataSet *source, const QString &sqlText) override;

private:
    std::unique_ptr<TLocalSQL> FLocalSQL;
};

// A new TSOAMemLocalSQL; the caller owns it.
std::unique_ptr<TSOALocalSQL> CreateSOALocalSQL();

// ------------------------------------------------------- parameter types

// The query-parameter type for a value: 8/16-bit integers ftSmallint,
// 32-bit ftInteger, 64-bit ftLargeint, floating point ftFloat, Currency
// ftCurrency, dates and times ftDateTime, bool ftBoolean, an ANSI string
// (a QByteArray) ftString; everything else, Unicode text (QString) and Null
// included, ftUnknown.
TFieldType VariantToFieldType(const QVariant &value);

// -------------------------------------------------------------------- JSON

// Parses without strict checking: trailing commas, single-quoted strings,
// unquoted keys and comments are accepted. Undefined when the text is not
// JSON.
QJsonValue ParseJSONValue(const QString &text);
// The object parsed from the text; nothing when the text is not a JSON
// object.
std::optional<QJsonObject> ParseJSON(const QString &text);

// Compact JSON text, non-ASCII characters escaped as \uXXXX; the empty text
// for nothing.
QString JSONToText(const QJsonObject &obj);
QString JSONToText(const QJsonArray &arr);
QString JSONToText(const std::optional<QJsonObject> &obj);

// Creates an empty object (array), lets `fill` fill it, stores it under the
// key of `dest` when `dest` is given and answers it. Qt's JSON values are
// copies, so the new value is filled before it is stored rather than after.
QJsonObject PutJSONObject(QJsonObject *dest, const QString &key,
                          const std::function<void(QJsonObject &)> &fill = {});
QJsonArray PutJSONArray(QJsonObject *dest, const QString &key,
                        const std::function<void(QJsonArray &)> &fill = {});
