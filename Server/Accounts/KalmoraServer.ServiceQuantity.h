// What a service's counts read as in the account views' Quantity column
// ("45 min(s), 1 visit(s)"): the views by service, by invoice and by payment
// read a service's line the same way.
#pragma once

#include "Core/KalmoraServerRows.h"
#include "Currency.h"

#include <QString>
#include <QStringList>

namespace KalmoraServiceQuantity {

// The counts of the service alias AService, as the columns QuantityText reads.
inline QString CountColumnsSql(const QString &AService = QStringLiteral("T"))
{
    return QStringLiteral("COALESCE(%1.QUANTITY, 0) AS QUANTITY, %1.UNITS AS SERVICE_UNITS, COALESCE(%1.DURATION, 0) AS "
                          "SERVICE_DURATION, COALESCE(%1.VISITS, 0) AS SERVICE_VISITS")
        .arg(AService);
}

// Each count above 0, items, units, minutes and visits in that order.
inline QString QuantityText(int AItems, const Currency &AUnits, int AMinutes, int AVisits)
{
    QStringList parts;
    if (AItems > 0)
        parts << QStringLiteral("%1 item(s)").arg(AItems);
    if (!AUnits.IsZero())
        parts << QStringLiteral("%1 unit(s)").arg(AUnits.FormatFloat(QStringLiteral("0.##")));
    if (AMinutes > 0)
        parts << QStringLiteral("%1 min(s)").arg(AMinutes);
    if (AVisits > 0)
        parts << QStringLiteral("%1 visit(s)").arg(AVisits);
    return parts.join(QStringLiteral(", "));
}

// The text of a row read with CountColumnsSql.
inline QString QuantityText(const TServerRow &ARow)
{
    return QuantityText(ARow.Int(QStringLiteral("QUANTITY")), ARow.Money(QStringLiteral("SERVICE_UNITS")),
                        ARow.Int(QStringLiteral("SERVICE_DURATION")), ARow.Int(QStringLiteral("SERVICE_VISITS")));
}

} // namespace KalmoraServiceQuantity
