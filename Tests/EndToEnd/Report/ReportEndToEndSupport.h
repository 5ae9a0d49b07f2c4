// What the report end-to-end tests share: the text of a PDF as pdftotext
// lays it out, the one printer of the front desk, and the Monday of the demo
// appointment week.
#pragma once

#include "KalmoraReportOptionDialog.h"

#include <QDate>
#include <QProcess>
#include <QString>

inline QString ReportPdfText(const QString &AFile)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), AFile, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QList<TKalmoraPrinterInfo> FrontDeskPrinter()
{
    TKalmoraPrinterInfo p;
    p.Name = QStringLiteral("Front Desk");
    p.IsDefault = true;
    return {p};
}

inline QDate DemoWeekMonday()
{
    const QDate today = QDate::currentDate();
    return today.addDays(-(today.dayOfWeek() % 7) + 1);
}
