// "Wibbi PDF Importing" against the development server with its demo data
// (the second office keeps platform settings, the main office has none) and
// a local HTTPS peer for the home-exercise platform.
#include "ClientEndToEnd.h"
#include "../../Support/TestHttpsServer.h"
#include "Calendar/OrbelCalendars.h"
#include "Clinical/KalmoraClientActivityByDocumentModule.h"
#include "Clinical/KalmoraPhysiotecStorageDialog.h"
#include "DB.h"
#include "Kalmora.Resources.Connectors.h"
#include "KalmoraGlobals.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Shell/KalmoraSpellCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <functional>

namespace PhysiotecStorageDialogEndToEndTestLocal {

// Paul Anderson (incident 301, main office) and Martin's stroke
// rehabilitation at the second office (client 108, incident 307).
constexpr int MainOfficeClient = 101;
// The two constants belong together. Execute gets this client with -1 for the incident, and the
// stored document is then expected under incident 307. The storing test also spells the number out
// as client_id=108 in the request it looks for, so a change here has to be made there too.
constexpr int SecondOfficeClient = 108;
constexpr int SecondOfficeIncident = 307;

// Collects the notices a dialog would put on screen, so a test can read their text. The object is
// handed over to the client at sign-in, and the fixture keeps a plain pointer to the list inside
// it.
class TBillBoardResources : public TEndToEndResources
{
public:
    void ShowBillBoard(const QString &AText) override { BillBoard << AText; }
    QStringList BillBoard;
};

// Runs the real dialog without a modal loop: Execute calls ShowModal, which plays the test's Steps
// on the spot. Clicks inside Steps therefore go through the dialog's own handlers before Execute
// continues with the result.
class TPhysiotecDialog : public TKalmoraPhysiotecStorageDialogForm
{
public:
    std::function<void(TPhysiotecDialog &)> Steps;
    // Tells a dialog that was cancelled from one that never opened, as Execute answers -1 for
    // both.
    bool Shown = false;
    TModalResult ShowModal() override
    {
        Shown = true;
        if (Steps)
            Steps(*this);
        // Whatever is not mrOk counts as cancel, so Steps that end early, for instance at a failed
        // ASSERT, store nothing.
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }
};

TTestHttpsReply Reply(const QByteArray &ABody, const QByteArray &AType = "application/json")
{
    TTestHttpsReply r;
    r.ContentType = AType;
    r.Body = ABody;
    return r;
}

// A program PDF with every byte from 0x80 to 0xFF in it.
QByteArray ProgramPdf()
{
    QByteArray pdf("%PDF-1.4\n% exercises ");
    // The counter is an int because a char cannot count past 0xFF to end the loop. The 128 bytes
    // lie outside ASCII, so a conversion to text anywhere on the way to the database would show up
    // in the comparison.
    for (int b = 0x80; b <= 0xFF; ++b)
        pdf += char(b);
    return pdf + "\n%%EOF\n";
}

} // namespace PhysiotecStorageDialogEndToEndTestLocal

using namespace PhysiotecStorageDialogEndToEndTestLocal;

class PhysiotecStorageDialogEndToEnd : public TClientEndToEnd
{
protected:
    // Other suites of this program trust test certificates of the same name:
    // this one's goes first while it runs, and the trust is put back after.
    static void SetUpTestSuite()
    {
        // Has to be read before the default is replaced below, since TearDownTestSuite puts back
        // exactly this copy.
        Saved = QSslConfiguration::defaultConfiguration();
        Cert = MakeTestCertificate();
        QSslConfiguration tls = Saved;
        tls.setCaCertificates(QList<QSslCertificate>{Cert.Certificate} + Saved.caCertificates());
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    static void TearDownTestSuite() { QSslConfiguration::setDefaultConfiguration(Saved); }
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        auto resources = std::make_unique<TBillBoardResources>();
        // The address is taken before the move. Moving a unique_ptr hands over ownership but
        // leaves the object where it is, so the pointer stays good while the client keeps its
        // resources.
        BillBoard = &resources->BillBoard;
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true, std::move(resources)));
        TKalmoraConnectorSettings s;
        s.WibbiUrl = Platform.Url(QStringLiteral("/wibbi"));
        s.WibbiEntity = QStringLiteral("KAL-01");
        Res->OutsideServices().SetSettings(s);
        // The peer's answers go by the request target, first match wins. RefuseLogin and PdfAnswer
        // are read at each request, so a test can change them halfway through, as the one with the
        // refused login does.
        Platform.Handler = [this](const QString &, const QString &ATarget, const QByteArray &) {
            Requests << ATarget;
            if (ATarget.endsWith(QLatin1String("/login")))
                return Reply(RefuseLogin ? QByteArray(R"({"token":""})") : QByteArray(R"({"token":"tok"})"));
            if (ATarget.contains(QLatin1String("action=GetClientPrograms")))
                return Reply(R"({"program":[{"idProgram":"31","title":"Core stability","start_date":"2026-11-02",)"
                             R"("end_date":"2026-12-31"}]})");
            if (ATarget.contains(QLatin1String("action=RetrievePDF")))
                return PdfAnswer;
            return Reply(R"({"error":""})");
        };
        KalmoraDocumentOpener() = [this](QWidget *, const QString &AFile) { Opened << AFile; };
    }
    void TearDown() override
    {
        // The opener captures this fixture, which is destroyed after each test, so it must not
        // outlive it.
        KalmoraDocumentOpener() = nullptr;
        TClientEndToEnd::TearDown();
    }

    // Static because Platform is built from it with every fixture object; SetUpTestSuite fills it
    // before the first of them exists.
    static inline TTestCertificate Cert;
    static inline QSslConfiguration Saved;
    TTestHttpsServer Platform{Cert};
    QStringList Requests, Opened;
    QStringList *BillBoard = nullptr;
    bool RefuseLogin = false;
    TTestHttpsReply PdfAnswer = Reply(ProgramPdf(), "application/pdf");
};

TEST_F(PhysiotecStorageDialogEndToEnd, AnOfficeWithoutSettingsShowsTheNoticeAndCallsNoPeer)
{
    TPhysiotecDialog dialog;
    // Two things have to hold together here: the result is -1, and the peer's request list stays
    // empty, which shows that the settings are checked before any login is tried.
    EXPECT_EQ(dialog.Execute(MainOfficeClient, -1, -1), -1);
    EXPECT_FALSE(dialog.Shown);
    ASSERT_EQ(BillBoard->size(), 1);
    EXPECT_TRUE(BillBoard->first().contains(QLatin1String("contact support")));
    EXPECT_TRUE(Requests.isEmpty());
}

TEST_F(PhysiotecStorageDialogEndToEnd, AProgramPdfIsStoredByteForByteUnderTheClientsOwnID)
{
    Res->GlobalSettings()->SetRecordViewLog(true);
    QTemporaryDir words;
    Res->SpellCheck()->SetDictionaryFolder(words.path());
    ASSERT_TRUE(Res->SpellCheck()->AddMainDictionary(QStringLiteral("/usr/share/hunspell/en_US.dic")));
    TPhysiotecDialog dialog;
    dialog.Steps = [this](TPhysiotecDialog &D) {
        EXPECT_TRUE(Res->SpellCheck()->Attached(D.edtDescription) && Res->SpellCheck()->Attached(D.edtComment))
            << "the memos are spell-checked while the dialog shows";
        EXPECT_EQ(D.cbxPrograms->Items()->Count(), 1);
        // A list item reads as text=value: title, start and end date in brackets, then the
        // program's ID. The 31 after the equals sign is what PickFromList selects by and what ends
        // up in PHYSIOTEC_PROGRAMID.
        EXPECT_EQ(D.cbxPrograms->Items()->Strings(0), QStringLiteral("Core stability (2026-11-02-2026-12-31)=31"));
        D.btnReImport->click();
        EXPECT_EQ(D.LastHint(), QStringLiteral("Program is missing."));
        PickFromList(D.cbxPrograms, QStringLiteral("31"));
        D.btnReImport->click();
        EXPECT_TRUE(D.btnOK->isEnabled());
        SaveShot(&D, "wibbi-pdf-dialog");
        D.btnView->click();
        // A failure here leaves just this lambda. OK is then not clicked, ShowModal answers
        // mrCancel and the check on the ID after Execute fails as well.
        ASSERT_EQ(Opened.size(), 1);
        EXPECT_TRUE(QFileInfo(Opened.first()).fileName().startsWith(QLatin1String("WIBBI")));
        EXPECT_TRUE(Opened.first().startsWith(ViewedDocumentsFolder()));
        EXPECT_TRUE(Opened.first().endsWith(QLatin1String(".PDF")));
        D.btnOK->click();
    };
    const int id = dialog.Execute(SecondOfficeClient, -1, -1);
    ASSERT_GT(id, 0);
    EXPECT_FALSE(Res->SpellCheck()->Attached(dialog.edtDescription) || Res->SpellCheck()->Attached(dialog.edtComment));
    EXPECT_TRUE(Requests.filter(QStringLiteral("action=GetClientPrograms")).value(0).contains(QLatin1String("client_id=108")))
        << "no platform ID of its own: the client's ID";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT INCIDENT_ID || ' ' || PHYSIOTEC_PROGRAMID || ' ' || FILE_TYPE || ' ' || "
                                           "COMPRESSED FROM DOCUMENT WHERE ID = ?"),
                            {id})
                  .toString(),
              QStringLiteral("%1 31 PDF Y").arg(SecondOfficeIncident));
    // The column holds the compressed content, as COMPRESSED = Y above says, so it is unpacked in
    // place before it is compared with the bytes the peer sent.
    QByteArray stored = Server.Scalar(QStringLiteral("SELECT STORAGE_CONTENT FROM DOC_STORAGE WHERE ID = ?"), {id}).toByteArray();
    DecompressStream(stored);
    EXPECT_EQ(stored, ProgramPdf());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ACTION FROM DOCUMENT_VIEW_LOG WHERE DOCUMENT_ID = ?"), {id}).toInt(), 1);
}

TEST_F(PhysiotecStorageDialogEndToEnd, ANonPdfAnswerAndARefusedLoginAreShownAndNothingIsStored)
{
    PdfAnswer = Reply("<html>Program withdrawn</html>", "text/html");
    TPhysiotecDialog dialog;
    dialog.Steps = [this](TPhysiotecDialog &D) {
        PickFromList(D.cbxPrograms, QStringLiteral("31"));
        D.btnReImport->click();
        EXPECT_EQ(Res->Shown, QStringList{QStringLiteral("Failed to retrieve patient program pdf.|<html>Program withdrawn</html>\r\n")});
        Res->Shown.clear();
        // The dialog stays open between the two imports; the second one meets the refusal because
        // it logs in again.
        RefuseLogin = true;
        D.btnReImport->click();
        EXPECT_EQ(Res->Shown, QStringList{QStringLiteral("Login credentials are unauthorized.|")});
        Res->Shown.clear();
        EXPECT_FALSE(D.btnView->isEnabled()) << "no content came";
        D.btnCancel->click();
    };
    // Counted before the dialog runs, so that the comparison afterwards does not depend on how
    // many documents the demo data holds.
    const int documents = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT")).toInt();
    EXPECT_EQ(dialog.Execute(SecondOfficeClient, SecondOfficeIncident, -1), -1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT")).toInt(), documents);

    // A login refused on opening leaves no programs: the dialog does not open.
    TPhysiotecDialog refused;
    // RefuseLogin is still set from the steps above, so no program list can be fetched.
    EXPECT_EQ(refused.Execute(SecondOfficeClient, -1, -1), -1);
    EXPECT_FALSE(refused.Shown);
    EXPECT_EQ(Res->Shown, QStringList{QStringLiteral("Client doesn't have any Wibbi programs|")});
    Res->Shown.clear();
}

TEST_F(PhysiotecStorageDialogEndToEnd, TheClientDocumentsImportRunsThisDialog)
{
    // The documents screen's "Import Wibbi PDF" reaches this dialog: for a
    // client of the office without settings it shows the notice, nothing more.
    Manager->ShowModule(QStringLiteral("M_0_O"), {QStringLiteral("ClientID")}, {MainOfficeClient});
    TKCustomModule *module = Manager->ActiveModule();
    // ActiveModule may be null, hence the guard; the cast also gives null for a form of another
    // type, and the ASSERT below catches both.
    auto *form = module ? qobject_cast<TKalmoraEmbeddedModuleForm *>(module->Form()) : nullptr;
    ASSERT_TRUE(form);
    TCustomAction *import = nullptr;
    for (TCustomAction *a : form->actPublics->List())
        if (a->objectName() == QLatin1String("actPhysiotecPDFImport"))
            import = a;
    ASSERT_TRUE(import);
    import->Update();
    ASSERT_TRUE(import->Enabled());
    import->Execute();
    ASSERT_EQ(BillBoard->size(), 1);
    EXPECT_TRUE(BillBoard->first().contains(QLatin1String("contact support")));
    EXPECT_TRUE(Requests.isEmpty());
}
