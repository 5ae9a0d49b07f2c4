// Locking and publishing clinical documents against the demo server: Paul
// Anderson's locked re-evaluation 804 prints from its stored PDF, so it can
// be published and locked again; a document whose PDF cannot be produced
// stores and marks nothing; a stored file is published as itself.
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"

#include "Portal/ClientPortal.Document.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Modules/Clinical/Report.Document.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

namespace DocumentPortalEndToEndLocal {

// The dialog with its modal run replaced: the test looks at it and answers.
class TScriptedDocumentDialog : public TKalmoraClientPortalDocumentDialogForm
{
public:
    std::function<TModalResult(TKalmoraClientPortalDocumentDialogForm &)> OnShow;
    int Shown = 0;

    TModalResult ShowModal() override
    {
        ++Shown;
        return OnShow ? OnShow(*this) : mrCancel;
    }
};

TModalResult Confirm(TKalmoraClientPortalDocumentDialogForm &)
{
    return mrOk;
}

class DocumentPortalEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Dir;
    QStringList Titles;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Titles << d.Title() + QLatin1Char('|') + d.Instruction();
            return int(mrYes);
        };
        // The initial evaluation signed, of a kind no template prints, so its export fails.
        Server.Exec(QStringLiteral("UPDATE DOCUMENT SET STATUS = 'C', STATUS_PRIMARY = 'C', DOCUMENTNAME_ID = -6 WHERE "
                                   "ID = 801"));
    }

    QVariant Stored(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds); }
    QString Mark(int ADocument)
    {
        return Stored(QStringLiteral("SELECT COALESCE(CLIENTPORTAL_DATE, '') || '/' || COALESCE(STORAGE_ID, '') || '/' "
                                     "|| COALESCE(LOCKED, '') FROM DOCUMENT WHERE ID = ?"),
                      {ADocument})
            .toString();
    }
    QByteArray StoredPdf(int AStorageID)
    {
        QByteArray bytes = Stored(QStringLiteral("SELECT STORAGE_CONTENT FROM DOC_STORAGE WHERE ID = ?"), {AStorageID})
                               .toByteArray();
        DecompressStream(bytes);
        return bytes;
    }
    int StorageRows() { return Stored(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE")).toInt(); }
};

} // namespace DocumentPortalEndToEndLocal

using namespace DocumentPortalEndToEndLocal;

// The locked re-evaluation prints as its stored PDF, page for page.
TEST_F(DocumentPortalEndToEnd, ALockedDocumentPrintsItsStoredPdf)
{
    const QByteArray copy = StoredPdf(804);
    ASSERT_TRUE(copy.startsWith("%PDF"));
    TKalmoraDocumentReport report;
    std::unique_ptr<TKalmoraClientReportResources> resources(CreateClientReportResources(1, 1, 1));
    report.SetResources(resources.get());
    report.Documents = {QStringLiteral("804=-4")};
    QByteArray pdf;
    QBuffer out(&pdf);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(report.ExportPDFStream(&out, true));
    EXPECT_EQ(report.LockedDocuments(), QStringList{QStringLiteral("804")});
    EXPECT_EQ(report.ReportName(0), QStringLiteral("DocLockedPDF"));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
}

// The discharge summary prints its findings, goals and office; printed in
// one batch with the locked re-evaluation, it comes in the server's order.
TEST_F(DocumentPortalEndToEnd, ADischargeSummaryPrintsItsRecordAndGoals)
{
    const struct
    {
        const char *What;
        QStringList Documents;
        int Pages;
    } cases[] = {
        {"alone", {QStringLiteral("805=-5")}, 1},
        {"after the locked re-evaluation", {QStringLiteral("805=-5"), QStringLiteral("804=-4")}, 2},
    };
    for (const auto &c : cases) {
        TKalmoraDocumentReport report;
        std::unique_ptr<TKalmoraClientReportResources> resources(CreateClientReportResources(1, 1, 1));
        report.SetResources(resources.get());
        report.Documents = c.Documents;
        const QString file = Dir.filePath(QStringLiteral("discharge.pdf"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(report.ExportPDFStream(&out, true)) << c.What;
        out.close();
        EXPECT_EQ(report.Documents.first(), c.Pages == 2 ? QStringLiteral("804=-4") : QStringLiteral("805=-5")) << c.What;
        const QString text = ReportPdfText(file).simplified();
        for (const char *expected : {"Kalmora Demo Clinic", "DISCHARGE SUMMARY", "80 degrees, pain free.", "Diagnosis: M54.5",
                                     "Goal: Sit for 30 minutes without pain Met", "Return to full duty at work Not met",
                                     "Home Exercise Program Issued: Yes"})
            EXPECT_TRUE(text.contains(QLatin1String(expected))) << c.What << ": " << expected << "\n" << text.toStdString();
        // The locked copy's own text comes first, as text, not as a picture of it.
        const qsizetype stored = text.indexOf(QLatin1String("Re-Evaluation"));
        EXPECT_EQ(stored >= 0, c.Pages == 2) << c.What;
        if (c.Pages == 2) {
            EXPECT_LT(stored, text.indexOf(QLatin1String("DISCHARGE SUMMARY"))) << c.What;
        }
    }
}

// Each evaluation prints its record, its scored item lists and its goals.
TEST_F(DocumentPortalEndToEnd, EachEvaluationPrintsItsRecordListsAndGoals)
{
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET DOCUMENTNAME_ID = -1 WHERE ID = 801"));
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET LOCKED = 'N' WHERE ID = 804"));
    const struct
    {
        const char *Entry;
        std::initializer_list<const char *> Expected;
    } cases[] = {
        {"801=-1",
         {"PHYSICAL/OCCUPATIONAL THERAPY EVALUATION", "Tender over left lumbar paraspinals.", "4/5 PL",
          "Oswestry Disability Index 42", "Sit for 30 minutes without pain", "Return to work without pain."}},
        {"802=-2",
         {"CERVICAL EVALUATION", "Into the left shoulder.", "X-ray: mild C5-6 narrowing.", "C5 Shoulder Abduction 5/5 PS 4/5 PL",
          "Turn head 70 degrees each way to drive"}},
        {"803=-3",
         {"LUMBAR EVALUATION", "MRI: L4-5 disc bulge.", "Straight Leg Raise NE 80 PE 45", "Left L4-L5 paraspinals",
          "Lift 10 kg from"}},
        {"804=-4", {"RE-EVALUATION", "65 degrees; sits 20 minutes.", "Sit for 45 minutes without pain"}},
    };
    for (const auto &c : cases) {
        TKalmoraDocumentReport report;
        std::unique_ptr<TKalmoraClientReportResources> resources(CreateClientReportResources(1, 1, 1));
        report.SetResources(resources.get());
        report.Documents = {QLatin1String(c.Entry)};
        const QString file = Dir.filePath(QStringLiteral("evaluation.pdf"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(report.ExportPDFStream(&out, true)) << c.Entry;
        out.close();
        const QString text = ReportPdfText(file).simplified();
        for (const char *expected : c.Expected)
            EXPECT_TRUE(text.contains(QLatin1String(expected))) << c.Entry << ": " << expected << "\n" << text.toStdString();
    }
}

TEST_F(DocumentPortalEndToEnd, PublishingAndWithdrawingADocument)
{
    const int storedBefore = StorageRows();
    // Unsigned: a warning, no dialog.
    TScriptedDocumentDialog unsigned802;
    EXPECT_FALSE(unsigned802.Toggle(802));
    EXPECT_EQ(unsigned802.Shown, 0);
    EXPECT_EQ(Titles, QStringList{QStringLiteral("Client Portal|Only completed and signed documents can be uploaded "
                                                 "to client portal.")});
    // No PDF comes out of the initial evaluation: nothing is stored or marked.
    TScriptedDocumentDialog failing;
    failing.OnShow = Confirm;
    EXPECT_FALSE(failing.Toggle(801));
    EXPECT_EQ(failing.Shown, 1);
    EXPECT_EQ(Mark(801), QStringLiteral("//N"));
    EXPECT_EQ(StorageRows(), storedBefore);

    // Cancel changes nothing; Export stores the PDF and marks the document.
    TScriptedDocumentDialog dialog;
    EXPECT_FALSE(dialog.Toggle(804));
    EXPECT_EQ(Mark(804), QStringLiteral("//Y"));
    dialog.OnShow = Confirm;
    EXPECT_TRUE(dialog.Toggle(804));
    EXPECT_TRUE(dialog.lblTitle->text().startsWith(QStringLiteral("Export Document (")));
    const int storage = Stored(QStringLiteral("SELECT STORAGE_ID FROM DOCUMENT WHERE ID = 804")).toInt();
    EXPECT_GT(storage, 804);
    EXPECT_EQ(Mark(804), QDate::currentDate().toString(Qt::ISODate) + QStringLiteral("/%1/Y").arg(storage));
    EXPECT_TRUE(StoredPdf(storage).startsWith("%PDF"));

    // Withdrawn: the mark cleared, the portal copy deleted.
    TScriptedDocumentDialog withdraw;
    EXPECT_TRUE(withdraw.Toggle(804));
    EXPECT_EQ(withdraw.Shown, 0);
    EXPECT_EQ(Titles.last(),
              QStringLiteral("Client Portal|Are you sure you want to remove this document from client portal?"));
    EXPECT_EQ(Mark(804), QStringLiteral("//Y"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = ?"), {storage}).toInt(), 0);
    EXPECT_EQ(StorageRows(), storedBefore);
}

// The documents list's user with the portal right alone publishes a signed
// document and withdraws it whole; without the portal right both are refused
// and nothing changes.
TEST_F(DocumentPortalEndToEnd, ThePortalRightAlonePublishesAndWithdrawsADocumentWhole)
{
    for (const auto &[name, rights] : {std::pair{"portal", std::initializer_list<int>{10014, 22012}},
                                       std::pair{"lister", std::initializer_list<int>{10014}}}) {
        const int user = Server.AddUser(QString::fromLatin1(name), QStringLiteral("%1#2026!").arg(QLatin1String(name)),
                                        QString::fromLatin1(name), 1);
        for (const int right : rights)
            Server.SetPrivilege(user, 1, right, 0x8000);
    }
    const int storedBefore = StorageRows();
    const auto signIn = [&](const char *AName) {
        Res->SignOut();
        ASSERT_GT(Res->SignIn(QString::fromLatin1(AName), QStringLiteral("%1#2026!").arg(QLatin1String(AName)), 1), 0);
    };
    ASSERT_NO_FATAL_FAILURE(signIn("lister"));
    {
        TScriptedDocumentDialog dialog;
        dialog.OnShow = Confirm;
        EXPECT_ANY_THROW(dialog.Toggle(804));
    }
    EXPECT_EQ(Mark(804), QStringLiteral("//Y"));
    EXPECT_EQ(StorageRows(), storedBefore);

    ASSERT_NO_FATAL_FAILURE(signIn("portal"));
    TScriptedDocumentDialog dialog;
    dialog.OnShow = Confirm;
    ASSERT_TRUE(dialog.Toggle(804));
    const int storage = Stored(QStringLiteral("SELECT STORAGE_ID FROM DOCUMENT WHERE ID = 804")).toInt();
    EXPECT_EQ(Mark(804), QDate::currentDate().toString(Qt::ISODate) + QStringLiteral("/%1/Y").arg(storage));
    EXPECT_TRUE(StoredPdf(storage).startsWith("%PDF"));
    ASSERT_TRUE(dialog.Toggle(804));
    EXPECT_EQ(Mark(804), QStringLiteral("//Y"));
    EXPECT_EQ(StorageRows(), storedBefore);
}

TEST_F(DocumentPortalEndToEnd, AStoredFileIsPublishedAsItselfAndKeptWhenWithdrawn)
{
    Server.Exec(QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, DESCRIPTION, DOC_DATE, DOCUMENTNAME_ID, "
                               "FILE_TYPE, DELETED) VALUES (8100, 101, 301, 'Referral scan', '2026-01-05', 0, 'PDF', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO DOC_STORAGE (ID, STORAGE_CONTENT) VALUES (8100, X'255044462D')"));
    TScriptedDocumentDialog dialog;
    EXPECT_TRUE(dialog.Toggle(8100));
    EXPECT_EQ(dialog.Shown, 0);
    EXPECT_EQ(Mark(8100), QDate::currentDate().toString(Qt::ISODate) + QStringLiteral("/8100/N"));
    TScriptedDocumentDialog withdraw;
    EXPECT_TRUE(withdraw.Toggle(8100));
    EXPECT_EQ(Mark(8100), QStringLiteral("//N"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = 8100")).toInt(), 1);
}

TEST_F(DocumentPortalEndToEnd, LockingStoresThePdfUnderTheDocumentsOwnID)
{
    // Not signed: nothing offered.
    TScriptedDocumentDialog unsignedDialog;
    unsignedDialog.OnShow = Confirm;
    EXPECT_FALSE(unsignedDialog.Lock(802));
    EXPECT_EQ(unsignedDialog.Shown, 0);
    // A failed export stores nothing and leaves the document unlocked.
    TScriptedDocumentDialog failing;
    QString caption;
    failing.OnShow = [&caption](TKalmoraClientPortalDocumentDialogForm &d) {
        caption = d.lblTitle->text() + u'|' + d.btnExport->text() + (d.btnCancel->isHidden() ? "|no cancel" : "");
        return mrOk;
    };
    EXPECT_FALSE(failing.Lock(801));
    EXPECT_EQ(caption, QStringLiteral("Lock completed and signed document|Lock|no cancel"));
    EXPECT_EQ(Mark(801), QStringLiteral("//N"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = 801")).toInt(), 0);
    // Cancelled: the copy stays as it was.
    const QByteArray before = StoredPdf(804);
    TScriptedDocumentDialog cancelled;
    EXPECT_FALSE(cancelled.Lock(804));
    EXPECT_EQ(StoredPdf(804), before);
    // Locked already: the copy it prints as is refused a new one.
    TScriptedDocumentDialog locking;
    locking.OnShow = Confirm;
    EXPECT_ANY_THROW(locking.Lock(804));
    EXPECT_EQ(StoredPdf(804), before);

    // Unlocked, the re-evaluation prints from its own data; locked again, that
    // copy is kept under its own ID and "LockDocument" marks it locked and
    // compressed.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET LOCKED = 'N', COMPRESSED = 'N' WHERE ID = 804"));
    TScriptedDocumentDialog relock;
    relock.OnShow = Confirm;
    EXPECT_TRUE(relock.Lock(804));
    const QByteArray renewed = StoredPdf(804);
    EXPECT_TRUE(renewed.startsWith("%PDF"));
    EXPECT_NE(renewed, before);
    EXPECT_EQ(Stored(QStringLiteral("SELECT LOCKED || COMPRESSED FROM DOCUMENT WHERE ID = 804")).toString(),
              QStringLiteral("YY"));
    EXPECT_EQ(Mark(804), QStringLiteral("//Y"));
    QFile copy(Dir.filePath(QStringLiteral("relocked.pdf")));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(StoredPdf(804));
    copy.close();
    EXPECT_TRUE(ReportPdfText(copy.fileName()).contains(QLatin1String("RE-EVALUATION")));
}

// The report gets the one document and the boxes; the physician's signature
// line goes with the provider footer whatever its box shows.
TEST_F(DocumentPortalEndToEnd, TheOptionsGoToTheReport)
{
    TScriptedDocumentDialog dialog;
    ASSERT_FALSE(dialog.Toggle(802)); // reads the document's IDs only
    const struct
    {
        bool NoFooter, Enabled, Signature;
    } cases[] = {{true, false, false}, {false, true, true}};
    for (const auto &c : cases) {
        dialog.chkNoProviderFooter->setChecked(c.NoFooter);
        EXPECT_EQ(dialog.chkIncludePhysicianSignature->isEnabled(), c.Enabled);
        TKalmoraDocumentReport report;
        dialog.ApplyOptions(report);
        EXPECT_EQ(report.Documents, QStringList{QStringLiteral("802=-2")});
        EXPECT_EQ(report.IncludePhysicianSignature, c.Signature);
        EXPECT_EQ(report.NoProviderFooter, c.NoFooter);
        EXPECT_TRUE(report.IncludeSignatureDate && report.IncludeFileNumberInHeader);
        EXPECT_FALSE(report.IncludePayorID || report.ShowServicesPerformed || report.ShowTimeInOut);
    }
}
