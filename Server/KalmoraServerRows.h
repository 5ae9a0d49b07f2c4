// Result sets the server builds in the program rather than with one
// statement: rows given by field name, written in the order and with the
// fields the catalogue declares for the function.
#pragma once

#include "Currency.h"
#include "KalmoraServerCatalogue.h"
#include "SOADataStream.h"

#include <QHash>
#include <QVariant>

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
