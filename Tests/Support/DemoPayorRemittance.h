// An X12 835 remittance file as the demo's 5010 payor's clearing house sends
// it to the demo clinic: the envelope around a transaction set's segments
// (one a text, without the terminator), with its control number and time.
// For end-to-end tests (the writer is the client's own, in Source/Common).
#pragma once

#include "KalmoraX12.h"

#include <QDateTime>
#include <QStringList>

inline QString DemoPayorRemittance(const QStringList &ABody, const QString &AControl = QStringLiteral("4711"),
                                   const QDateTime &AAt = QDateTime(QDate(2026, 7, 1), QTime(8, 5)))
{
    const QString interchange = AControl.rightJustified(9, QLatin1Char('0'));
    const QString time = AAt.toString(QStringLiteral("HHmm"));
    TKalmoraX12Writer out;
    out.Add({"ISA", "00", QString(10, ' '), "00", QString(10, ' '), "ZZ", TKalmoraX12Writer::Fixed("SUMMITCR", 15), "ZZ",
             TKalmoraX12Writer::Fixed("KALMORADEMO", 15), AAt.toString(QStringLiteral("yyMMdd")), time, "^", "00501",
             interchange, "0", "P", ":"});
    out.Add({"GS", "HP", "SUMMITCR", "KALMORADEMO", AAt.toString(QStringLiteral("yyyyMMdd")), time, AControl, "X",
             "005010X221A1"});
    out.Add({"ST", "835", "0001"});
    for (const QString &segment : ABody)
        out.AddSegments(segment + QLatin1Char('~'));
    out.Add({"SE", QString::number(out.SegmentsSince(2) + 1), "0001"});
    out.Add({"GE", "1", AControl});
    out.Add({"IEA", "1", interchange});
    return out.Text();
}
