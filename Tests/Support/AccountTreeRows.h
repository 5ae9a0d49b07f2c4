// The rows of an account view's tree as the end-to-end tests read them. Any
// form with the grid grdInvoices and TransactionOf(row) will do.
#pragma once

#include <QLatin1Char>
#include <QString>
#include <QStringList>

// "kind:ID" of every row, children indented.
template <class TForm>
QStringList AccountTreeRows(TForm *F)
{
    QStringList rows;
    for (int r = 0; r < F->grdInvoices->RowCount(); ++r)
        if (const auto *t = F->TransactionOf(r))
            rows << QString(F->grdInvoices->GetLevel(r) * 2, QLatin1Char(' ')) +
                        QStringLiteral("%1:%2").arg(t->TransType).arg(t->ID);
    return rows;
}

// The row of the transaction of that kind and ID; -1 when none shows.
template <class TForm>
int AccountTreeRowOf(TForm *F, int AKind, int AID)
{
    for (int r = 0; r < F->grdInvoices->RowCount(); ++r)
        if (const auto *t = F->TransactionOf(r); t && t->TransType == AKind && t->ID == AID)
            return r;
    return -1;
}
