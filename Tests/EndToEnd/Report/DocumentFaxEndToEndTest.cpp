// The document print options' Fax button as a user meets it against the demo
// server and a loopback fax gateway: Emily Dawson's scanned X-ray report
// alone, and together with a printable document. The stored file reaches
// the gateway as it was scanned beside the printed part (the locked
// re-evaluation from its stored copy), the fax is logged, and no clinical file is
// left in the temporary folder. With KALMORA_REPORT_SCREENSHOTS set, the
// screen in fax mode and the fax's cover page are saved there.
#include "ClientEndToEnd.h"
#include "Kit/KalmoraEmailReport.h"
#include "Kit/KalmoraFaxRecipientPanel.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraPdfPageCount.h"
#include "Kit/KalmoraReportOptions.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Clinical/Report.UI.Document.h"
#include "ReportEndToEndSupport.h"
#include "TestSmtpServer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <gtest/gtest.h>

#include <vector>

namespace DocumentFaxEndToEndTestLocal {

// Adds a loopback mail server as the fax gateway and a private temporary folder to the report
// fixture. A test opens the document options, faxes through the screen, then reads what Smtp
// received and checks that Temp is empty. Smtp is declared before Certificates, whose function
// reads it when called, so it also outlives that override.
class DocumentFaxEndToEnd : public TReportEndToEnd
{
protected:
    TTestSmtpServer Smtp;
    QTemporaryDir Temp; // the user's temporary folder
    TSeamOverride Certificates{KalmoraReportSeams::SMTPCAFile, std::function([this] { return Smtp.CAFile(); })};

    void SetUp() override
    {
        // Comes first because the statement below already needs the running Server.
        TReportEndToEnd::SetUp();
        // Sends the program's temporary files to a folder nothing else writes to, so whatever is
        // found there afterwards was left by the fax.
        SetTempFolderOverride(Temp.path());
        // Points the fax settings at the test server, on whatever port it was given, before the
        // user signs in and any fax is sent.
        Server.Exec(QStringLiteral("UPDATE FAX_SETTINGS SET SMTP_HOST = '127.0.0.1', SMTP_PORT = ?, "
                                   "FAX_DESTINATION_DOMAIN = 'faxes.test', FROM_ADDRESS = 'fax@clinic.test', "
                                   "SMTP_SSL_TYPE = 'N', ARCHIVE_FAXES = 'N'"),
                    {Smtp.Port().toInt()});
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
    void TearDown() override
    {
        // The folder was set through a free function, not a member, so nothing would undo it when
        // the fixture goes. It is taken back before Temp is deleted.
        SetTempFolderOverride(QString());
        TReportEndToEnd::TearDown();
    }

    // ADocuments lists "ID=value" pairs separated by commas, such as "3301=0.PDF,804=-4"; the form
    // sorts them into attached files and printable documents. Returns null when no module became
    // active or its form is of another class.
    TKalmoraDocumentReportModuleForm *Open(const QString &ADocuments, int AIncident, int AClient)
    {
        Manager->ShowModule(QStringLiteral("DocumentList"),
                            {QStringLiteral("Documents"), QStringLiteral("IncidentID"), QStringLiteral("ClientID")},
                            {ADocuments, AIncident, AClient});
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        module->Update();
        return qobject_cast<TKalmoraDocumentReportModuleForm *>(module->Form());
    }
    // The scan as the scanner gave it: the stored content unpacked.
    QByteArray Scan()
    {
        // The content is stored compressed, and DecompressStream unpacks it in place. Reading it
        // from the database gives the tests a reference that does not pass through the fax code.
        QByteArray stored = Server.Scalar(QStringLiteral("SELECT STORAGE_CONTENT FROM DOC_STORAGE WHERE ID = 3301")).toByteArray();
        DecompressStream(stored);
        return stored;
    }
    // Types the recipient as a user does and presses Fax.
    void FaxTo(TKalmoraDocumentReportModuleForm *AForm)
    {
        AForm->pnlFax->edtRecipientName->setText(QStringLiteral("Dr. Hartley"));
        AForm->pnlFax->edtFaxNumber->setText(QStringLiteral("(905) 555-0199"));
        AForm->actFax->trigger();
    }
    // The text of a delivered PDF, as pdftotext lays it out.
    QString PdfText(const QByteArray &APdf)
    {
        // Written to Dir and not to Temp, so the helper cannot upset TempIsEmpty. Every call
        // overwrites the file, which therefore holds the PDF read last.
        const QString file = Dir.filePath(QStringLiteral("delivered.pdf"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(APdf) != APdf.size())
            return QString();
        // Closing writes out what is still buffered; the text is read from the file right after.
        out.close();
        return ReportPdfText(file);
    }
    // The entries "." and ".." must be left out, or no folder would ever count as empty.
    bool TempIsEmpty() const { return QDir(Temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty(); }
};

} // namespace DocumentFaxEndToEndTestLocal

using namespace DocumentFaxEndToEndTestLocal;

TEST_F(DocumentFaxEndToEnd, TheScannedFileAloneIsFaxedAsItWasScanned)
{
    auto *form = Open(QStringLiteral("3301=0.PDF"), 304, 104);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Imported/Scanned Document Options"));
    // With nothing to print but a stored file, fax is the only way out, so the printer box is
    // preset to it and locked.
    EXPECT_EQ(form->cbxPrinter->AsValue(), KalmoraReportOptions::FaxPrinterValue);
    EXPECT_FALSE(form->cbxPrinter->isEnabled());
    // isHidden reflects only whether the panel itself was hidden, so it holds even when the window
    // is not on screen.
    EXPECT_FALSE(form->pnlFax->isHidden());
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("document-fax-options.png")));

    FaxTo(form);
    EXPECT_EQ(Res->Shown, QStringList{QStringLiteral("Fax has been sent successfully!|")});
    Res->Shown.clear();
    ASSERT_EQ(Smtp.Messages.size(), 1u);
    const TTestMail &mail = Smtp.Messages[0];
    // The number typed as "(905) 555-0199" is reduced to its digits, gets a leading 1, and is
    // joined to the domain from the fax settings.
    EXPECT_EQ(mail.EnvelopeTo, QStringList{QStringLiteral("19055550199@faxes.test")});
    ASSERT_EQ(mail.Attachments().size(), 2u) << "the cover page and the scan";
    EXPECT_TRUE(mail.Attachments()[0].FileName.endsWith(QLatin1String("_FaxCover.pdf")));
    const QString cover = PdfText(mail.Attachments()[0].Data).simplified();
    EXPECT_TRUE(cover.contains(QStringLiteral("To: Dr. Hartley"))) << cover.toStdString();
    // The scan's single page is counted, the cover is not.
    EXPECT_TRUE(cover.contains(QStringLiteral("Pages: 1 (not including this cover page)"))) << cover.toStdString();
    EXPECT_EQ(mail.Attachments()[1].FileName, QStringLiteral("3301ankle-xray.pdf"));
    EXPECT_EQ(mail.Attachments()[1].Data, Scan()) << "byte for byte";
    // At this point delivered.pdf is the cover page, the last PDF handed to PdfText.
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       QStringLiteral("-singlefile"), Dir.filePath(QStringLiteral("delivered.pdf")),
                                                       QDir(shots).filePath(QStringLiteral("document-fax-cover"))});
    EXPECT_TRUE(TempIsEmpty());
    // The row must carry the incident that was passed to Open, and one fax must leave exactly one
    // row.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FAX_LOG WHERE RECIPIENT_NAME = 'Dr. Hartley' AND "
                                           "INCIDENT_ID = 304"))
                  .toInt(),
              1);
}

TEST_F(DocumentFaxEndToEnd, AMixedListFaxesThePrintedDocumentAndTheScanTogether)
{
    auto *form = Open(QStringLiteral("3301=0.PDF,804=-4"), 0, 0);
    ASSERT_TRUE(form);
    // The pair ending in a file name becomes an attached file, the one with a number a printable
    // document.
    EXPECT_EQ(form->AttachedFiles(), QStringList{QStringLiteral("3301=0.PDF")});
    EXPECT_EQ(form->Documents(), QStringList{QStringLiteral("804=-4")});
    EXPECT_TRUE(form->cbxPrinter->isEnabled()) << "a printable document leaves the printer to choose";
    form->cbxPrinter->SetAsValue(KalmoraReportOptions::FaxPrinterValue);
    // The test calls this itself after setting the value, then expects the fax panel to be shown.
    form->PrinterChanged();
    ASSERT_FALSE(form->pnlFax->isHidden());

    FaxTo(form);
    EXPECT_EQ(Res->Shown, QStringList{QStringLiteral("Fax has been sent successfully!|")});
    Res->Shown.clear();
    ASSERT_EQ(Smtp.Messages.size(), 1u);
    const std::vector<TTestMailAttachment> sent = Smtp.Messages[0].Attachments();
    ASSERT_EQ(sent.size(), 2u) << "the printed part, then the scan";
    // The cover, then the locked re-evaluation printed from its stored copy.
    EXPECT_EQ(CountPdfPagesByScan(sent[0].Data), 2);
    const QString cover = PdfText(sent[0].Data).simplified();
    // Also two, but counted differently: one page of re-evaluation and one of scan, without the
    // cover.
    EXPECT_TRUE(cover.contains(QStringLiteral("Pages: 2 (not including this cover page)"))) << cover.toStdString();
    EXPECT_EQ(sent[1].FileName, QStringLiteral("3301ankle-xray.pdf"));
    EXPECT_EQ(sent[1].Data, Scan()) << "byte for byte";
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(DocumentFaxEndToEnd, AGatewayRefusalIsSaidAndLeavesNoFileBehind)
{
    // The server accepts the connection and refuses only at DATA. A 554 reply is a permanent
    // failure in SMTP, so the fax fails after its files have been prepared.
    Smtp.FailWith.insert(QStringLiteral("DATA"), QByteArrayLiteral("554 refused\r\n"));
    auto *form = Open(QStringLiteral("3301=0.PDF"), 304, 104);
    ASSERT_TRUE(form);
    FaxTo(form);
    ASSERT_EQ(Res->Shown.size(), 1);
    // Only the beginning is compared, because the details follow after the bar.
    EXPECT_TRUE(Res->Shown[0].startsWith(QStringLiteral("Failed to send fax!|"))) << Res->Shown[0].toStdString();
    Res->Shown.clear();
    EXPECT_TRUE(TempIsEmpty());
    // A refused fax must leave no row at all, so the count is taken without any condition.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FAX_LOG")).toInt(), 0);
}
