// The invoice output screen against the demo server: producing the demo
// knee incident's invoices opens "Invoice Options"; preview shows them,
// Post & Print posts them under positive numbers and prints the client's
// name; leaving a produced run without posting leaves no invoice behind.
#include "ClientEndToEnd.h"
#include "KalmoraInvoiceStyleReport.h"
#include "Records/KalmoraClientDetailModule.h"
#include "ReportExport.h"
#include "ReportPages.h"
#include "Shell/KalmoraBillingDialogs.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace InvoiceOutputEndToEndTestLocal {

class InvoiceOutputEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Folder;
    QList<int> Outputs;
    QString PrintedText;
    TSeamOverride Printers{KalmoraReportSeams::PrinterNames,
                           std::function([] { return QStringList{QStringLiteral("Front Desk")}; })};
    // What is printed goes into a PDF whose text the test reads.
    TSeamOverride Output{KalmoraReportSeams::Output, std::function([this](TKalmoraReportDialog *ADialog, int AMode) {
                             Outputs << AMode;
                             if (AMode != 1)
                                 return;
                             const QString file = Folder.filePath(QStringLiteral("printed.pdf"));
                             ExportReportPDF(ADialog->PreparedPages(), file, TKPdfExportOptions());
                             QProcess p;
                             p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
                             p.waitForFinished(60000);
                             PrintedText = QString::fromUtf8(p.readAllStandardOutput());
                         })};

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
    void TearDown() override
    {
        KalmoraBillingDialogs() = TKalmoraBillingDialogs();
        TClientEndToEnd::TearDown();
    }

    // Produces every party's invoices of an incident from the client's
    // record, as the produce-invoice dialog's OK does, and answers the
    // invoice screen that opens.
    TKalmoraInvoiceStyleReportDialog *Produce(int AClient, int AIncident)
    {
        KalmoraBillingDialogs().ProduceIncidentInvoice =
            [](QObject *, const QString &, int &, int &, int &, int &, int &, int &, QDate &, QDate &,
               QDate &AInvoiceDate, QString &, int &) {
                AInvoiceDate = QDate::currentDate();
                return true;
            };
        Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")},
                            {AClient, 1});
        auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
        if (!record)
            return nullptr;
        int incident = AIncident;
        record->ProduceIncidentInvoice(incident, QString());
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        module->Update();
        return qobject_cast<TKalmoraInvoiceStyleReportDialog *>(module->Form());
    }

    int Invoices(int AIncident, const char *ACondition)
    {
        return Server
            .Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE INCIDENT_ID = ? AND %1").arg(QLatin1String(ACondition)),
                    {AIncident})
            .toInt();
    }
};

} // namespace InvoiceOutputEndToEndTestLocal

using InvoiceOutputEndToEndTestLocal::InvoiceOutputEndToEnd;

TEST_F(InvoiceOutputEndToEnd, ProducedInvoicesArePreviewedThenPostedAndPrinted)
{
    TKalmoraInvoiceStyleReportDialog *form = Produce(103, 303);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Invoice Options"));
    EXPECT_EQ(form->actPrint->text(), QStringLiteral("Post && Print"));
    EXPECT_EQ(form->BatchCount(), 2) << "the client's invoice and the insurer's claim form";
    EXPECT_EQ(Invoices(303, "INVOICE_NO < 0"), 2);
    if (const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS"); !shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("invoice-options.png")));

    ASSERT_TRUE(form->Run(2));
    EXPECT_EQ(Outputs, QList<int>{2});
    EXPECT_EQ(Invoices(303, "INVOICE_NO > 0"), 0) << "a preview posts nothing";

    ASSERT_TRUE(form->Run(1));
    EXPECT_EQ(Outputs.last(), 1);
    EXPECT_EQ(Invoices(303, "INVOICE_NO > 0 AND POSTED = 'Y'"), 2);
    EXPECT_EQ(Invoices(303, "INVOICE_NO < 0"), 0);
    const QString client =
        Server.Scalar(QStringLiteral("SELECT COALESCE(NULLIF(DISPLAY_NAME, ''), TRIM(COALESCE(FIRST_NAME, '') || ' ' || "
                                     "COALESCE(LAST_NAME, ''))) FROM CONTACT WHERE ID = 103"))
            .toString();
    ASSERT_FALSE(client.isEmpty());
    EXPECT_TRUE(PrintedText.contains(client)) << PrintedText.toStdString();
}

TEST_F(InvoiceOutputEndToEnd, LeavingAProducedRunUnpostedLeavesNoInvoice)
{
    TKalmoraInvoiceStyleReportDialog *form = Produce(109, 308);
    ASSERT_TRUE(form);
    EXPECT_EQ(Invoices(308, "1 = 1"), 1);
    form->actCancel->trigger();
    EXPECT_EQ(Invoices(308, "1 = 1"), 0);
}
