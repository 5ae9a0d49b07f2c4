// A claim kept out of its file, apart from the claim styles so that the
// invoice output screen's header need not bring in the whole X12 layer.
#pragma once

#include <QString>
#include <QStringList>

// A claim kept out of its file: the invoice, its client ("Last, First") and
// why, one reason a sentence.
struct TKalmoraHeldBackClaim
{
    qint64 Invoice = 0;
    QString Client;
    QStringList Reasons;
};
