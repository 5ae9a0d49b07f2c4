// The document print options: stored files open in fax mode with the fax
// printer fixed, the server's lock state disables or warns, the signature
// date counts only with a customized document, and a fax of stored files
// sends their content from a private folder that is gone afterwards.
#include "../ReportScreenSupport.h"

#include "../../Platform/Reporting/ReportTestSupport.h"
#include "DB.h"
#include "Kit/KalmoraFaxReport.h"
#include "KalmoraGlobals.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Clinical/Report.Document.h"
#include "Modules/Clinical/Report.UI.Document.h"
#include "TestSmtpServer.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace DocumentReportScreenTestLocal {

using namespace ReportJobSupport;

// A one-row table of the fields given (a blob for STORAGE_CONTENT).
TDataSet *Row(const QStringList &AFields, const QVariantList &AValues)
{
    auto *t = new TMemTable;
    // The blob has no length limit to declare, hence size 0; the other fields are texts of up to
    // 255 characters.
    for (const QString &f : AFields)
        t->FieldDefs().Add(f, f == QLatin1String("STORAGE_CONTENT") ? ftBlob : ftString,
                           f == QLatin1String("STORAGE_CONTENT") ? 0 : 255);
    t->CreateDataSet();
    t->AppendRecord(AValues);
    return t;
}

// Opens the document options screen against scripted server answers. A test sets LockState or
// Stored, calls Open, and closes the screen before opening it again with other documents.
class DocumentReportScreen : public TReportScreenTest
{
protected:
    // The server's answer about locked documents: 1 disables the detail options, 2 shows a warning
    // and leaves them usable. At 0 a test gets neither.
    int LockState = 0;
    QByteArray Stored; // the stored file's content as the server keeps it

    DocumentReportScreen()
    {
        // The base class runs this hook to fill the resources when a screen is opened, so values
        // set in a test's body before Open still count.
        PrepareResources = [this](TScriptedResources &R) {
            R.DataSets.insert(QStringLiteral("FaxSettings"), [] {
                return Row({QStringLiteral("FROM_ADDRESS")}, {QStringLiteral("fax@clinic.test")});
            });
            // The number is copied here, so a change to LockState takes effect with the next Open,
            // not on a screen that is already open.
            R.Answers.insert(QStringLiteral("DocumentsInOrder"), LockState);
            // The stored path ends in knee.pdf and the content is marked as compressed, so Stored
            // has to hold compressed bytes. The fax tests expect the name 77knee.pdf, the document
            // ID followed by the file name without its folder.
            R.DataSets.insert(QStringLiteral("DOCUMENT_DETAIL"), [] {
                return Row({QStringLiteral("LOCATION"), QStringLiteral("FILE_TYPE"), QStringLiteral("COMPRESSED")},
                           {QStringLiteral("C:\\Scans\\knee.pdf"), QStringLiteral("PDF"), QStringLiteral("Y")});
            });
            // Unlike LockState, Stored is read each time the query runs. A test can therefore
            // change the content while the form stays open.
            R.DataSets.insert(QStringLiteral("STORAGE_DETAIL"),
                              [this] { return Row({QStringLiteral("STORAGE_CONTENT")}, {Stored}); });
            R.Templates.insert(QStringLiteral("FaxCover"),
                               OneLineTemplate(QStringLiteral("To [RecipientName]"), QStringLiteral("FaxCover")));
            R.LoadSettings();
        };
    }
    void SetUp() override
    {
        // The sign-in has to come before a screen is opened; the user and login location are set
        // here once for each test.
        Host.Resources.User()->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7}, {"loginlocationid", 1}});
    }
    // Takes the documents as a comma-separated list of ID=kind entries. Returns null when the
    // module doesn't open or its form is of another class, so tests assert the result before using
    // it.
    TKalmoraDocumentReportModuleForm *Open(const QString &ADocuments)
    {
        TKCustomModule *module = Host.Open(QStringLiteral("DocumentList"),
                                           {QStringLiteral("Documents"), QStringLiteral("IncidentID"), QStringLiteral("ClientID")},
                                           {ADocuments, 0, 0});
        return module ? qobject_cast<TKalmoraDocumentReportModuleForm *>(module->Form()) : nullptr;
    }
    void Close() { Host.Manager->CloseModule(QStringLiteral("DocumentList")); }
};

} // namespace DocumentReportScreenTestLocal

using namespace DocumentReportScreenTestLocal;

TEST_F(DocumentReportScreen, OnlyStoredFilesOpenInFaxModeWithTheFaxPrinterFixed)
{
    // A kind of 0 followed by a file type marks a stored file. Both types used here, PDF and TIF,
    // can be faxed but not printed from this screen.
    auto *form = Open(QStringLiteral("77=0.PDF,78=0.TIF"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->AttachedFiles(), (QStringList{"77=0.PDF", "78=0.TIF"}));
    EXPECT_TRUE(form->Documents().isEmpty());
    // The printer is set to the fax entry and locked, because no other printer could handle these
    // files.
    EXPECT_EQ(form->cbxPrinter->AsValue(), QStringLiteral("@QVFAX"));
    EXPECT_FALSE(form->cbxPrinter->isEnabled());
    EXPECT_FALSE(form->tshGeneral->TabVisible());
    EXPECT_EQ(form->pgcOptions->ActivePage(), form->tshPrinter);
    EXPECT_TRUE(form->actFax->isVisible());
    EXPECT_FALSE(form->actPrint->isVisible());
    EXPECT_FALSE(form->actPreview->isVisible());
    EXPECT_TRUE(form->MainReport()->Faxing());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Imported/Scanned Document Options"));
    // The lock state concerns printable documents only, so with none in the list the server isn't
    // asked.
    EXPECT_FALSE(Report->Last(QStringLiteral("DocumentsInOrder"))) << "nothing printable to ask about";
}

TEST_F(DocumentReportScreen, AMixPrintsTheDocumentsFromTheGeneralPageAndTheKindTitleFollowsThem)
{
    // The title names a kind only if the whole list shares it: two entries of -2 give "Cervical
    // Evaluation Options", but one -2 beside a PDF gives the general title, although the PDF isn't
    // printed. Positive kinds count as customized even when they differ, as 12 and 15 do. A 0.PUB
    // entry stays among the printable documents, unlike PDF and TIF.
    const struct
    {
        const char *Documents, *Caption;
        QStringList Printable;
    } cases[] = {
        {"77=0.PDF,81=-2", "Document Options", {"81=-2"}},
        {"81=-2,83=-2", "Cervical Evaluation Options", {"81=-2", "83=-2"}},
        {"90=12,91=15", "Customized Document Options", {"90=12", "91=15"}},
        {"81=-1,90=12", "Document Options", {"81=-1", "90=12"}},
        {"81=-4,82=0.PUB", "Document Options", {"81=-4", "82=0.PUB"}},
        {"81=-4,84=-4", "Re-Evaluation Options", {"81=-4", "84=-4"}},
    };
    for (const auto &c : cases) {
        auto *form = Open(QLatin1String(c.Documents));
        ASSERT_TRUE(form) << c.Documents;
        EXPECT_EQ(form->Documents(), c.Printable) << c.Documents;
        EXPECT_EQ(form->windowTitle(), QLatin1String(c.Caption)) << c.Documents;
        EXPECT_TRUE(form->tshGeneral->TabVisible()) << c.Documents;
        EXPECT_EQ(form->pgcOptions->ActivePage(), form->tshGeneral) << c.Documents;
        EXPECT_EQ(form->cbxPrinter->AsValue(), QStringLiteral("Front Desk")) << c.Documents;
        EXPECT_TRUE(form->cbxPrinter->isEnabled()) << c.Documents;
        EXPECT_FALSE(form->actFax->isVisible()) << c.Documents;
        EXPECT_FALSE(form->MainReport()->Faxing()) << c.Documents;
        const auto *asked = Report->Last(QStringLiteral("DocumentsInOrder"));
        ASSERT_TRUE(asked) << c.Documents;
        // The lock question carries the printable documents alone, joined by commas. For the first
        // case that is 81=-2, without the PDF.
        EXPECT_EQ(asked->Args, QVariantList{c.Printable.join(u',')}) << c.Documents;
        // The next case opens the same module name, so this screen has to go first.
        Close();
    }
}

TEST_F(DocumentReportScreen, TheLockStateDisablesTheOptionsOrWarns)
{
    // Set before Open, because the answer is copied while the resources are being filled.
    LockState = 1;
    auto *form = Open(QStringLiteral("81=-1"));
    ASSERT_TRUE(form);
    for (QCheckBox *box : form->grpDetails->findChildren<QCheckBox *>())
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Physical/Occupational Therapy Evaluation (Locked) Options"));
    // No warning is needed here: the options are disabled, so there is nothing left to ignore. The
    // check uses isHidden because isVisible would also be false whenever a parent widget isn't
    // shown.
    EXPECT_TRUE(form->lblLockedInfo->isHidden());
    Close();

    LockState = 2;
    form = Open(QStringLiteral("81=-1"));
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->lblLockedInfo->isHidden());
    EXPECT_EQ(form->lblLockedInfo->text(), QStringLiteral("Warning: The options above will be ignored for all locked documents!"));
    // In state 2 the options stay usable, since they still apply to the documents that aren't
    // locked, and the title carries no "(Locked)".
    EXPECT_TRUE(form->chkIncludePayorID->isEnabled());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Physical/Occupational Therapy Evaluation Options"));
}

TEST_F(DocumentReportScreen, TheSignatureDateCountsOnlyWithACustomizedDocument)
{
    const struct
    {
        const char *Documents;
        bool Enabled;
    } cases[] = {{"81=-1,82=-5", false}, {"81=-1,90=12", true}};
    for (const auto &c : cases) {
        auto *form = Open(QLatin1String(c.Documents));
        ASSERT_TRUE(form) << c.Documents;
        // The box is checked in both cases and only its enabled state differs. The report's flag
        // must therefore depend on both: a checked but disabled box counts as off.
        EXPECT_TRUE(form->chkIncludeSignatureDate->isChecked()) << c.Documents;
        EXPECT_EQ(form->chkIncludeSignatureDate->isEnabled(), c.Enabled) << c.Documents;
        // Changed from the form to show that a choice made on the screen reaches the report, next
        // to the defaults checked below.
        form->chkShowTimeInOut->setChecked(true);
        // The options go into a report created here, so the values read afterwards can only come
        // from its own defaults or from ApplyOptions.
        TKalmoraDocumentReport report;
        ASSERT_TRUE(form->ApplyOptions(&report, rsPreview)) << c.Documents;
        EXPECT_EQ(report.IncludeSignatureDate, c.Enabled) << c.Documents;
        EXPECT_TRUE(report.IncludePhysicianSignature) << c.Documents;
        EXPECT_TRUE(report.ShowTimeInOut) << c.Documents;
        EXPECT_TRUE(report.IncludeFileNumberInHeader) << c.Documents;
        EXPECT_FALSE(report.IncludePayorID) << c.Documents;
        EXPECT_EQ(report.Documents.join(u','), QLatin1String(c.Documents));
        Close();
    }
}

TEST_F(DocumentReportScreen, AFaxOfStoredFilesSendsTheirContentAndKeepsThemOnlyInTheFaxArchive)
{
    QTemporaryDir temp;
    // Sends temporary files to a folder the test can list, so anything left behind by a fax is
    // noticed.
    SetTempFolderOverride(temp.path());
    // Declared after temp, so the override is lifted before the folder is deleted, also when an
    // ASSERT leaves the test early.
    const auto reset = qScopeGuard([] { SetTempFolderOverride(QString()); });
    TTestSmtpServer server;
    // The override refers to the server, so it is declared after it and ends before the server is
    // destroyed.
    TSeamOverride certificates{KalmoraReportSeams::SMTPCAFile, std::function([&server] { return server.CAFile(); })};

    // Random bytes over 2.5 MiB hardly compress and contain every kind of byte, so truncation or a
    // text conversion on the way would show up in the comparison.
    QByteArray content(2621440, Qt::Uninitialized); // 2.5 MiB
    for (char &c : content)
        c = char(QRandomGenerator::global()->bounded(256));
    Stored = content;
    // Compresses Stored in place, as the detail row says the content is compressed. The separate
    // copy in content stays plain for the comparisons.
    CompressStream(Stored, 2);

    auto *form = Open(QStringLiteral("77=0.PDF"));
    ASSERT_TRUE(form);
    TKalmoraFaxReport *fax = form->FaxReport();
    fax->FromAddress = QStringLiteral("fax@clinic.test");
    fax->ToAddress = QStringLiteral("19055550199@faxes.test");
    fax->SMTPHost = QStringLiteral("localhost");
    fax->SMTPPort = server.Port().toInt();
    fax->Mode = rfmAIO;
    // Starts at a value that is neither success nor an expected error, so the 0 below must have
    // been written by SendFax.
    int err = 99;
    QString msg;
    form->SendFax(err, msg);
    EXPECT_EQ(err, 0) << msg.toStdString();
    ASSERT_EQ(server.Messages.size(), 1u);
    bool delivered = false;
    // Attachments are searched by name, as the message may hold others, such as a cover page. If
    // the name is missing, delivered stays false.
    for (const TTestMailAttachment &a : server.Messages[0].Attachments())
        if (a.FileName == QLatin1String("77knee.pdf"))
            delivered = a.Data == content;
    EXPECT_TRUE(delivered) << "the stored file, byte for byte, under its ID and name";
    // The file written for sending must be gone by the time SendFax returns, not just when the
    // form closes.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // A failed send leaves nothing behind either.
    server.FailWith.insert(QStringLiteral("DATA"), QByteArrayLiteral("554 refused\r\n"));
    form->SendFax(err, msg);
    EXPECT_NE(err, 0);
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // Empty content is dropped, and with nothing left no fax goes.
    Stored.clear();
    // The form is still open, but the content query now returns an empty blob.
    form->SendFax(err, msg);
    EXPECT_EQ(err, -2);
    EXPECT_EQ(msg, QStringLiteral("There are no fax attachments! No fax will be sent."));
    // The empty file is also removed from the form's own list, so this form can't send it again
    // even after the content is restored. That is why the screen is reopened below.
    EXPECT_TRUE(form->AttachedFiles().isEmpty());
    // Still the one message from the first send: neither the refused nor the empty fax added
    // another.
    EXPECT_EQ(server.Messages.size(), 1u);

    // A practice that archives its faxes finds the stored file in its archive folder.
    server.FailWith.clear();
    Stored = content;
    CompressStream(Stored, 2);
    Close();
    form = Open(QStringLiteral("77=0.PDF"));
    ASSERT_TRUE(form);
    // The reopened form has its own fax report, so the old pointer must be replaced and the mail
    // settings made again.
    fax = form->FaxReport();
    fax->FromAddress = QStringLiteral("fax@clinic.test");
    fax->ToAddress = QStringLiteral("19055550199@faxes.test");
    fax->SMTPHost = QStringLiteral("localhost");
    fax->SMTPPort = server.Port().toInt();
    fax->Mode = rfmAIO;
    QTemporaryDir archive;
    fax->ArchiveFiles = true;
    // The path is given with its closing slash, and the file is then expected directly inside the
    // archive folder.
    fax->SetExportPath(archive.path() + u'/');
    form->SendFax(err, msg);
    EXPECT_EQ(err, 0) << msg.toStdString();
    QFile kept(archive.path() + QStringLiteral("/77knee.pdf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The archived copy is the plain file under the attachment's name, not the compressed bytes
    // the server keeps.
    EXPECT_EQ(kept.readAll(), content);
}
