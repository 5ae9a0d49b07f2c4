// Rows as handlers read and write them: a statement's current row read by
// column name (TServerRow), the stored forms of amounts and dates, and result
// sets the server builds in the program rather than with one statement, rows
// given by field name, written in the order and with the fields the catalogue
// declares for the function.
#pragma once

#include "Currency.h"
#include "Exceptions.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "SOADataStream.h"
#include "SOAProtocol.h"
#include "Variants.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace KalmoraServerRows {

// Stored amounts are read through their text so that SQLite's numeric
// affinity never rounds them through a double; Null reads as 0.
inline Currency StoredMoney(const QVariant &AValue)
{
    if (AValue.typeId() == qMetaTypeId<Currency>())
        return AValue.value<Currency>();
    return AValue.isNull() ? Currency() : VarToCurrency(AValue.toString());
}

// The stored dates are ISO text (a time may follow); older rows may hold a day number.
inline QDate StoredDate(const QVariant &AValue)
{
    if (!AValue.isValid() || AValue.isNull())
        return QDate();
    if (AValue.typeId() == QMetaType::QDate)
        return AValue.toDate();
    if (AValue.typeId() == QMetaType::QDateTime)
        return AValue.toDateTime().date();
    const QDate d = QDate::fromString(AValue.toString().left(10), Qt::ISODate);
    if (d.isValid())
        return d;
    bool ok = false;
    const double days = AValue.toDouble(&ok);
    return ok && days > 0 ? QDate(1899, 12, 30).addDays(qint64(days)) : QDate();
}

// The values of a statement that selects one column (IDs, mostly), in its order.
inline QList<int> SQLIntColumn(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds = {})
{
    QList<int> values;
    QSqlQuery q = SQLExec(db, ASql, ABinds);
    while (q.next())
        values << q.value(0).toInt(); // the only column
    return values;
}

} // namespace KalmoraServerRows

// How DeclaredSelect names a field: as the catalogue declares it, or
// upper-cased (both the key it is looked up by and its alias).
enum class TDeclaredName { AsDeclared, Upper };
// Whether each expression is aliased with its field's name ("... AS NAME").
enum class TDeclaredAlias { None, Named };

// The select list of a function's declared fields, in their order: the
// expression the map gives for each field's name, NULL for a field the map
// does not know, so that the result set always carries every declared field.
inline QString DeclaredSelect(const QList<TSOAFieldInfo> &AFields, const QHash<QString, QString> &AExpressions,
                              TDeclaredName ANames = TDeclaredName::Upper, TDeclaredAlias AAlias = TDeclaredAlias::None)
{
    QStringList select;
    select.reserve(AFields.size());
    for (const TSOAFieldInfo &f : AFields) {
        const QString name = ANames == TDeclaredName::Upper ? f.Name.toUpper() : f.Name;
        const QString expression = AExpressions.value(name, QStringLiteral("NULL"));
        select << (AAlias == TDeclaredAlias::Named ? expression + QStringLiteral(" AS ") + name : expression);
    }
    return select.join(QStringLiteral(", "));
}

// The current row of an executed statement, read by column name (any case:
// the column's name, or its alias with AS). Make it once after the statement
// runs and read it after every next(). A name the statement does not select
// is a fault of the handler and raises Exception rather than reading Null.
class TServerRow
{
public:
    explicit TServerRow(const QSqlQuery &AQuery) : FQuery(AQuery), FRecord(AQuery.record()) {}

    QVariant Value(const QString &AName) const
    {
        const int i = FRecord.indexOf(AName);
        if (i < 0)
            throw Exception(QStringLiteral("The statement selects no column <%1>.").arg(AName));
        return FQuery.value(i);
    }
    QVariant operator[](const QString &AName) const { return Value(AName); }
    bool IsNull(const QString &AName) const { return Value(AName).isNull(); }
    int Int(const QString &AName) const { return Value(AName).toInt(); }
    qint64 Int64(const QString &AName) const { return Value(AName).toLongLong(); }
    double Float(const QString &AName) const { return Value(AName).toDouble(); }
    QString Str(const QString &AName) const { return Value(AName).toString(); }
    // A Y/N column: true only for "Y".
    bool Flag(const QString &AName) const { return YNToBool(Str(AName)); }
    Currency Money(const QString &AName) const { return KalmoraServerRows::StoredMoney(Value(AName)); }
    QDate Date(const QString &AName) const { return KalmoraServerRows::StoredDate(Value(AName)); }

private:
    const QSqlQuery &FQuery;
    QSqlRecord FRecord;
};

class TKalmoraCatalogueRowsWriter
{
public:
    TKalmoraCatalogueRowsWriter(const QString &AService, const QString &AFunc)
        : FFields(CatalogueFunctionFields(AService, AFunc)), FWriter(FFields)
    {
    }
    // A field the row does not name is Null; an amount goes as its exact text.
    void Add(const QHash<QString, QVariant> &ARow)
    {
        QVariantList values;
        values.reserve(FFields.size());
        for (const TSOAFieldInfo &f : FFields) {
            QVariant v = ARow.value(f.Name.toUpper());
            if (v.userType() == qMetaTypeId<Currency>())
                v = v.value<Currency>().ToString();
            values << v;
        }
        FWriter.AddRow(values);
    }
    QByteArray Finish() { return FWriter.Finish(); }

private:
    QList<TSOAFieldInfo> FFields;
    TSOADataStreamWriter FWriter;
};

// A result set of rows built by a handler, with the fields the catalogue
// declares for AService's AFunc (only the definitions when so asked).
inline TSOAReply CatalogueRowsReply(const QString &AService, const QString &AFunc,
                                    const QList<QHash<QString, QVariant>> &ARows, bool ADefinitionsOnly)
{
    TKalmoraCatalogueRowsWriter writer(AService, AFunc);
    if (!ADefinitionsOnly)
        for (const QHash<QString, QVariant> &row : ARows)
            writer.Add(row);
    TSOAReply reply;
    reply.ResultStream = writer.Finish();
    return reply;
}
