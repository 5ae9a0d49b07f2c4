// What the report end-to-end tests share: the text of a PDF as pdftotext
// lays it out, the one printer of the front desk, and the Monday of the demo
// appointment week.
#pragma once

#include "../../Platform/Reporting/ReportTestSupport.h"
#include "ClientEndToEnd.h"
#include "DB.h"
#include "Kit/KalmoraCustomReport.h"
#include "Kit/KalmoraExportDialogs.h"
#include "Classic/KalmoraReportDialog.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "Kalmora.Resources.Core.h"
#include "ReportPrint.h"

#include <QDate>
#include <QDir>
#include <QAction>
#include <QProcess>
#include <QScopeGuard>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

inline QString ReportPdfText(const QString &AFile)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), AFile, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every row of every sheet of an XLSX file as read by openpyxl, its cells
// joined by "|" (an empty cell for None); an empty text when it cannot be read.
inline QString ReportXlsxCells(const QString &AFile)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\nfor ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
                                 "  for row in ws.iter_rows(values_only=True):\n"
                                 "    print('|'.join('' if v is None else str(v) for v in row))"),
                  AFile});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return QString::fromUtf8(python.readAllStandardOutput());
}

// The Velmara edition in ASettings until the answer goes out of scope.
[[nodiscard]] inline auto VelmaraEdition(TKalmoraGlobalSettings *ASettings)
{
    const int edition = ASettings->Edition();
    ASettings->SetEdition(1);
    return qScopeGuard([ASettings, edition] { ASettings->SetEdition(edition); });
}

// Every row of a CSV file as read by Python's csv module, its fields joined
// by "|"; an empty list when it cannot be read.
inline QStringList ReportCsvRows(const QString &AFile)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import csv, sys\nfor row in csv.reader(open(sys.argv[1], "
                                                       "newline='')):\n  print('|'.join(row))"),
                  AFile});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// With KALMORA_REPORT_SCREENSHOTS set to a folder (scripts/report-screenshots.sh),
// the first page of the PDF APdf as the picture AName.png there.
inline void SaveReportPicture(const QString &APdf, const QString &AName)
{
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                           APdf, QDir(shots).filePath(AName)});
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
    return today.addDays(1 - today.dayOfWeek());
}

// A printer that is a PDF file, for the print-job seam: what was printed can be read back.
inline std::function<bool(const TKPreparedPages &, const TKPrintOptions &)> PrintsToFile(const QString &AFile)
{
    return [AFile](const TKPreparedPages &APages, const TKPrintOptions &AOptions) {
        TKPrintOptions options = AOptions;
        options.OutputFileName = AFile;
        return PrintReport(APages, options);
    };
}

// The export file question answered with FileName in Folder, as a user would
// pick it; Offered keeps the name the screen proposed.
class TFolderExportWriter : public TKalmoraExportFileWriter
{
public:
    static inline QString Folder;
    static inline QString FileName;
    static inline QString Offered;

protected:
    QString ChooseFile(const QString &, const QString &AName, int, const QString &) override
    {
        Offered = AName;
        return QDir(Folder).filePath(FileName);
    }
    bool AskOverwrite(const QString &) override { return true; }
    void OpenFile(const QString &) override {}
};

// A report screen against the demo server, whose prints land in a PDF file
// in Dir ("printed.pdf") on the front desk's printer.
class TReportEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Dir;
    TSeamOverride PrintToFile{KalmoraReportSeams::PrintJob, PrintsToFile(Dir.filePath(QStringLiteral("printed.pdf")))};
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function(FrontDeskPrinter)};

    void SetUp() override { Server.Start(QStringLiteral(":memory:"), 0, true); }

    // The rows a "SERVICE_REPORT" function answers, each its AColumns joined
    // by "/"; only rows whose AKey reads AOnly when a key is given.
    QStringList ServerRows(const QString &AFunc, const QStringList &ANames, const QVariantList &AValues,
                           const QStringList &AColumns, const QString &AKey = QString(), const QString &AOnly = QString())
    {
        std::unique_ptr<TDataSet> ds(Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), AFunc, ANames, AValues));
        if (!ds)
            return {QStringLiteral("no answer")};
        QStringList rows;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            if (!AKey.isEmpty() && ds->FieldByName(AKey)->AsString() != AOnly)
                continue;
            QStringList cells;
            for (const QString &c : AColumns)
                cells << ds->FieldByName(c)->AsString();
            rows << cells.join(u'/');
        }
        return rows;
    }

    // Chooses the entry a list shows under this name.
    static void ChooseByName(TKComboBox *ACombo, const QString &AName)
    {
        for (int i = 0; i < ACombo->Items()->Count(); ++i)
            if (ACombo->Items()->Names(i) == AName)
                ACombo->SetItemIndex(i);
    }

    // Previews as the Preview action does (no message may show) and answers
    // the preview's text, laid out, from its PDF export AName in Dir.
    QString PreviewText(TKalmoraReportOptionDialogModuleForm *AForm, const QString &AName)
    {
        AForm->actPreview->trigger();
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join('\n').toStdString();
        const QString pdf = Dir.filePath(AName);
        return AForm->MainReport()->ExportPDFFile(pdf, false) ? ReportTestSupport::PdfPages(pdf, true).join(u'\f')
                                                              : QString();
    }
};

// A report screen whose output (preview or print) goes to "preview.pdf" in
// Dir through the output seam; Modes keeps the mode of each run.
class TReportPreviewEndToEnd : public TReportEndToEnd
{
protected:
    QList<int> Modes;
    QString PreviewPdf;
    TSeamOverride Output{KalmoraReportSeams::Output, std::function([this](TKalmoraReportDialog *ADialog, int AMode) {
                             Modes << AMode;
                             TKPrintOptions options;
                             options.OutputFileName = PreviewPdf = Dir.filePath(QStringLiteral("preview.pdf"));
                             PrintReport(ADialog->PreparedPages(), options);
                         })};
};
