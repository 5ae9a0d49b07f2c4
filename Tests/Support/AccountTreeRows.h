// The rows of an account view's tree as the end-to-end tests read them. Any
// form with TransactionOf(row) will do, its grid grdInvoices unless named.
#pragma once

#include <QLatin1Char>
#include <QString>
#include <QStringList>

// "kind:ID" of every row, children indented.
template <class TForm, class TGrid>
QStringList AccountTreeRows(TForm *F, TGrid *AGrid)
{
    QStringList rows;
    for (int r = 0; r < AGrid->RowCount(); ++r)
        if (const auto *t = F->TransactionOf(r))
            rows << QString(AGrid->GetLevel(r) * 2, QLatin1Char(' ')) +
                        QStringLiteral("%1:%2").arg(t->TransType).arg(t->ID);
    return rows;
}

template <class TForm>
QStringList AccountTreeRows(TForm *F)
{
    return AccountTreeRows(F, F->grdInvoices);
}

// The row of the transaction of that kind and ID; -1 when none shows.
template <class TForm, class TGrid>
int AccountTreeRowOf(TForm *F, TGrid *AGrid, int AKind, int AID)
{
    for (int r = 0; r < AGrid->RowCount(); ++r)
        if (const auto *t = F->TransactionOf(r); t && t->TransType == AKind && t->ID == AID)
            return r;
    return -1;
}

template <class TForm>
int AccountTreeRowOf(TForm *F, int AKind, int AID)
{
    return AccountTreeRowOf(F, F->grdInvoices, AKind, AID);
}
