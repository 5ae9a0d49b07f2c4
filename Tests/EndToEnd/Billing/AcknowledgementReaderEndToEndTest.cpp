// The acknowledgement reader from the Actions menu: the demo TA1, 999 and
// 277CA files read into one log, printed through the report "999Reader".
#include "Billing/Kalmora999ReaderDialogModule.h"
#include "ClientEndToEnd.h"
#include "Classic/Kalmora999ReaderReport.h"
#include "Classic/KalmoraReportDialog.h"
#include "KalmoraUtils.h"
#include "ReportExport.h"
#include "ReportPages.h"

#include "Editors/OrbelButtonEdit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace AcknowledgementReaderEndToEndLocal {

// Every test starts from an in-memory server, a signed-in admin and fresh copies of the three demo
// files. The test drives the dialog as a user would: open it from the menu, choose the files,
// process them, then print. Printing hands control to a handler that runs the report and gathers
// what it shows, and the checks on those results follow once the click returns.
class AcknowledgementReader : public TClientEndToEnd
{
protected:
    // Holds the copied acknowledgement files and the PDF written later, and is deleted with its
    // contents when the fixture is destroyed.
    QTemporaryDir Dir;
    // Full paths in the order they were copied; the report's first parameter is later compared
    // with this list joined by commas, so the order matters.
    QStringList Files;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        for (const char *name : {"DemoTA1.txt", "Demo999.txt", "Demo277CA.txt"}) {
            const QString target = Dir.filePath(QString::fromLatin1(name));
            // A failed copy stops the set-up with the file's name, and the test body is then not
            // run.
            ASSERT_TRUE(QFile::copy(QStringLiteral(":/kalmora/demo/acknowledgements/") + QString::fromLatin1(name),
                                    target))
                << name;
            Files << target;
        }
    }
    // Only the asterisk is a wildcard here, so this lists the files in the invoice folder whose
    // names begin with the literal "@999$".
    static QStringList InvoiceFiles() { return QDir(GetInvoiceFolder()).entryList({QStringLiteral("@999$*")}); }
};

} // namespace AcknowledgementReaderEndToEndLocal

using AcknowledgementReaderEndToEnd = AcknowledgementReaderEndToEndLocal::AcknowledgementReader;

TEST_F(AcknowledgementReaderEndToEnd, ReadsTheDemoFilesAndPrintsTheLog)
{
    auto *form = OpenFromMenu<TKalmora999ReaderDialogModuleForm>("M_B_Z", "ACTIONS", nullptr,
                                                                 "TA1/999/277 Acknowledgment...");
    ASSERT_TRUE(form);
    // With no file chosen there is nothing to process or print; choosing files enables the first
    // button, and the second is checked again before printing.
    EXPECT_FALSE(form->btnProcess->isEnabled());
    EXPECT_FALSE(form->btnPrint->isEnabled());
    // Answers the file chooser with the copied paths, so no dialog waits for a user.
    TSeamOverride choose(TKalmora999ReaderDialogModuleForm::ChooseFiles,
                         std::function([this](QWidget *, const QString &) { return Files; }));
    form->edt999FileButtonClick();
    ASSERT_TRUE(form->btnProcess->isEnabled());
    form->btnProcess->click();
    // Splitting into lines makes the checks below exact: a line must match whole, leading spaces
    // included.
    const QStringList log = form->memAcknowledgementLog->toPlainText().split(QLatin1Char('\n'));
    for (const QString &line :
         {QStringLiteral("     Interchange Acknowledgment Code(TA104): \"A\"-Accepted"),
          QStringLiteral("  2: Invoice \"1002\""),
          QStringLiteral("     Error: 2010BA/NM1: Subscriber name(Insured last name/first name/ID)"),
          QStringLiteral("     Patient first name/ID number"), QStringLiteral("     Client name: ONEIL, KATE \"M\"")})
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
    form->resize(1000, 600);
    form->show();
    QCoreApplication::processEvents();
    SaveShot(form, "acknowledgement-reader");

    // The report runs while its options dialog is up, as the main window
    // shows it modally; the log file lives only that long.
    QStringList seen, printed;
    // These outlive the handler, which fills them by reference, so the results can still be
    // checked after it has closed the report.
    QString pdfText;
    // Called during the print click. A failed ASSERT in here leaves only the handler, not the
    // test.
    Manager->OnShowModule = [&](TKModuleManager *, TKCustomModule *AModule, TModalResult &) {
        auto *report = qobject_cast<TKalmora999ReaderReportForm *>(AModule->Form());
        ASSERT_TRUE(report);
        // Read before the report is closed, because the log file is gone afterwards.
        seen = InvoiceFiles();
        ASSERT_TRUE(report->Run(2));
        // The two parameters go in first, so they stay at positions 0 and 1 ahead of the page
        // cells added below.
        for (const char *name : {"A999File", "A277CAFile"}) {
            const TKalmoraReportParam *p = report->FindParam(QString::fromLatin1(name));
            // The marker tells a parameter the report lacks from one that is there but empty,
            // which the check on position 1 depends on.
            printed << (p ? p->Value.toString() : QStringLiteral("<none>"));
        }
        for (const TKPreparedPage &page : report->PreparedPages().Pages)
            for (const TKExportRow &row : page.Rows)
                for (const TKExportCell &cell : row.Cells)
                    printed << cell.Value.toString();
        // What a preview shows: the pages as PDF, read back as text.
        const QString pdf = Dir.filePath(QStringLiteral("reader.pdf"));
        ASSERT_TRUE(ExportReportPDF(report->PreparedPages(), pdf, TKPdfExportOptions()));
        QProcess text;
        // The last argument sends the text to standard output, and the layout option keeps the
        // columns in place. The tool must be installed: if it cannot start, the wait below returns
        // false and the test fails.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(60000));
        pdfText = QString::fromUtf8(text.readAllStandardOutput());
        AModule->Close();
    };
    // Replaces the report dialog's output step with one that does nothing.
    TSeamOverride output(KalmoraReportSeams::Output, std::function([](TKalmoraReportDialog *, int) {}));
    ASSERT_TRUE(form->btnPrint->isEnabled());
    form->btnPrint->click();
    // The handler holds references to this test's local variables, so it must not stay set after
    // they are gone.
    Manager->OnShowModule = nullptr;
    // One log file existed while the report was up; the check further down finds none left once it
    // has closed.
    EXPECT_EQ(seen.size(), 1);
    EXPECT_EQ(printed.value(0), Files.join(QLatin1Char(',')));
    EXPECT_EQ(printed.value(1), QString());
    EXPECT_TRUE(printed.contains(QStringLiteral("  2: Invoice \"1002\""))) << printed.join('\n').toStdString();
    EXPECT_TRUE(InvoiceFiles().isEmpty());
    // The PDF text is searched for substrings, without the leading spaces, since the conversion
    // decides the spacing.
    for (const char *line : {"2: Invoice \"1002\"", "Error: 2010BA/NM1: Subscriber name(Insured last name/first name/ID)"})
        EXPECT_TRUE(pdfText.contains(QString::fromLatin1(line))) << line << "\n" << pdfText.toStdString();
}
