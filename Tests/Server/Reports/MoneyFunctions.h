// The read and report functions of the registry that answer money columns,
// each with those columns: what the ledger tests compare with the ledger.
#pragma once

#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerAccess.h"
#include "Core/KalmoraServerCatalogue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>

struct TMoneyFunction
{
    QString Service, Func;
    QStringList Columns;
    QString Key() const { return Service + u'.' + Func; }
};

inline QList<TMoneyFunction> MoneyFunctions(TKalmoraServer &AServer)
{
    QList<TMoneyFunction> out;
    for (const QString &key : AServer.FunctionKeys()) {
        const QString service = key.section(u'.', 0, 0), func = key.section(u'.', 1);
        const TKalmoraFunctionKind kind = AServer.FunctionAccess(service, func).Kind;
        if (kind != TKalmoraFunctionKind::Read && kind != TKalmoraFunctionKind::Report)
            continue;
        QStringList columns;
        try {
            for (const TSOAFieldInfo &f : CatalogueFunctionFields(service, func))
                if (f.DataType == ftCurrency)
                    columns << f.Name.toUpper();
        } catch (const std::exception &) {
            continue; // declares no fields: no rows to read
        }
        if (!columns.isEmpty())
            out << TMoneyFunction{service, func, columns};
    }
    return out;
}
