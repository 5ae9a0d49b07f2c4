// The invoice style names the program offers, for tests of the "Change
// Invoice Style" menus.
#pragma once

#include "Billing/KalmoraInvoiceStyle.h"
#include "StringList.h"

#include <QStringList>

// Every enabled style's name but the one of AStyleID, in the program's order.
inline QStringList OtherInvoiceStyleNames(int AStyleID)
{
    TStringList styles;
    GetInvoiceStyleList(&styles);
    QStringList others;
    for (int i = 0; i < styles.Count(); ++i)
        if (styles.ValueFromIndex(i) != QString::number(AStyleID))
            others << styles.Names(i);
    return others;
}
