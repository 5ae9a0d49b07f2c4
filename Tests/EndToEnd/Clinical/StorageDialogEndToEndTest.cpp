// The "Import Document" dialog against the development server with its demo
// data: which files it takes, what the server holds after OK (one ID, packed
// content, the incident's provider, the log), nothing after Cancel, the OK
// checks, the edit right, and a scanned page viewed, changed and imported again.
#include "OpenerEndToEnd.h"
#include "Calendar/OrbelCalendars.h"
#include "Clinical/KalmoraStorageDialog.h"
#include "DB.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Records/KalmoraScannerFactory.h"
#include "Shell/KalmoraSpellCheck.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>

namespace StorageDialogEndToEndTestLocal {

// Paul Anderson, his low back pain incident and its primary provider.
constexpr int Paul = 101;
// The first test passes -1 for both incident and provider and expects the dialog to settle on this
// pair by itself: 301, then 221 as its provider.
constexpr int PaulsBackPain = 301;
constexpr int PaulsProvider = 221;

// The dialog run as the user would, with the steps taken while it shows.
class TStorageDialog : public TKalmoraStorageDialogForm
{
public:
    // Called from ShowModal with the dialog itself, so a test can press its buttons and read its
    // fields. Results have to be checked inside the steps or saved to a variable outside them.
    std::function<void(TStorageDialog &)> Steps;
    // Takes the place of the real modal run: no event loop is started here, the steps run straight
    // through and the call returns. Whatever is not mrOk counts as mrCancel, so steps that never
    // get OK accepted end as a cancelled dialog instead of waiting for a user.
    TModalResult ShowModal() override
    {
        // Calling an empty std::function throws, so a dialog without steps just ends as cancelled.
        if (Steps)
            Steps(*this);
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }
};

// Makes a file in one of two ways: given content is written as it is and ASize is ignored,
// otherwise the file is set to ASize bytes without writing them, which keeps the 25 MB files
// cheap. A failed open is an EXPECT because the ASSERT macros need a function returning void. The
// file closes when f goes out of scope, so its bytes are written out before the caller uses the
// path.
QString MakeFile(const QTemporaryDir &ADir, const QString &AName, qint64 ASize, const QByteArray &AContent = {})
{
    const QString path = ADir.filePath(AName);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    if (!AContent.isEmpty())
        f.write(AContent);
    else
        f.resize(ASize);
    return path;
}

// A file that cannot be opened and an empty file both give an empty array, so compare the result
// with content that is not empty.
QByteArray ReadAll(const QString &AFile)
{
    QFile f(AFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace StorageDialogEndToEndTestLocal

using namespace StorageDialogEndToEndTestLocal;

class StorageDialogEndToEnd : public TOpenerEndToEnd
{
protected:
    void SetUp() override
    {
        // KalmoraScannerDialog() gives a reference to a function shared by the whole program. It
        // is saved before the base set-up, because GoogleTest calls TearDown even when SetUp
        // fails, and TearDown must then have the real one to put back.
        FScanner = KalmoraScannerDialog();
        TOpenerEndToEnd::SetUp();
    }
    // The program's scanner dialog comes back for the tests after these.
    void TearDown() override
    {
        KalmoraScannerDialog() = FScanner;
        TOpenerEndToEnd::TearDown();
    }
    TKalmoraScannerExecute FScanner;
    int Rows(const char *ATable)
    {
        // A table name cannot be bound as a query parameter, so it is put into the SQL text. Pass
        // literals here, as the tests do.
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(ATable))).toInt();
    }
    // A letter stored through the dialog as a user imports it; its ID.
    int StoreLetter(const QTemporaryDir &ADir)
    {
        // The -1 in the fourth place asks for a new document; tests that open a stored one pass
        // its ID there. Execute returns the new ID, or -1 after Cancel, so callers check for a
        // value above 0.
        TStorageDialog first;
        first.Steps = [](TStorageDialog &D) { D.btnOK->click(); };
        return first.Execute(Paul, PaulsBackPain, PaulsProvider, -1,
                             MakeFile(ADir, QStringLiteral("letter.txt"), 0, "Dear colleague"));
    }
    QByteArray StoredContent(int AID)
    {
        // Reads the bytes as stored and unpacks them in place when the document is marked Y, so a
        // test can compare with the original file whether it was packed or not.
        QByteArray stored = Server.Scalar(QStringLiteral("SELECT STORAGE_CONTENT FROM DOC_STORAGE WHERE ID = ?"), {AID}).toByteArray();
        if (Server.Scalar(QStringLiteral("SELECT COMPRESSED FROM DOCUMENT WHERE ID = ?"), {AID}).toString() == QLatin1String("Y"))
            DecompressStream(stored);
        return stored;
    }
};

TEST_F(StorageDialogEndToEnd, ImportedFilesAreStoredPackedUnderOneIDWithTheIncidentsProviderAndLogged)
{
    // Has to be on before the dialog runs, since the last check of each case reads the log entry
    // made by that import.
    Res->GlobalSettings()->SetRecordViewLog(true);
    QTemporaryDir dir;
    QByteArray picture("\xFF\xD8\xFF\xE0");
    // Adds the numbers 0, 31, 62 up to 92969 with spaces between, about 17 KB that packing can
    // work on.
    for (int i = 0; i < 3000; ++i)
        picture += QByteArray::number(i * 31) + ' ';
    // The type comes from the extension in capitals: "scan.Jpeg" gives JPEG, and "notes" has no
    // extension and gives an empty type.
    const struct
    {
        const char *Name;
        QByteArray Content;
        const char *Type;
    } cases[] = {{"scan.Jpeg", picture, "JPEG"}, {"notes", QByteArray("plain words, no extension"), ""}};
    for (const auto &c : cases) {
        const QString file = MakeFile(dir, QString::fromLatin1(c.Name), 0, c.Content);
        TStorageDialog dialog;
        dialog.Steps = [](TStorageDialog &D) {
            EXPECT_TRUE(D.btnOK->isEnabled()) << "a file was imported";
            EXPECT_TRUE(D.btnView->isEnabled());
            EXPECT_EQ(D.cbxIncidents->AsValue().toInt(), PaulsBackPain) << "the client's last incident";
            EXPECT_EQ(D.cbxProviders->AsValue().toInt(), PaulsProvider) << "the incident's primary provider";
            D.edtComment->ChangeValue(QStringLiteral("Signed at the front desk"));
            SaveShot(&D, "import-document-dialog");
            D.btnOK->click();
        };
        const int id = dialog.Execute(Paul, -1, -1, -1, file);
        ASSERT_GT(id, 0) << c.Name;
        // The columns are joined so that one comparison covers the row. In SQL a NULL makes the
        // whole joined text NULL: FILE_TYPE may be missing and is guarded by COALESCE, while a
        // NULL in another column fails the test. The two status columns have no separator and read
        // as CC.
        const QString row =
            Server.Scalar(QStringLiteral("SELECT CONTACT_ID || '|' || INCIDENT_ID || '|' || PROVIDER_ID || '|' || "
                                         "COALESCE(FILE_TYPE, '') || '|' || COMPRESSED || '|' || STATUS_PRIMARY || "
                                         "STATUS_SECONDARY || '|' || LOCATION || '|' || COMMENTS FROM DOCUMENT WHERE ID = ?"),
                          {id})
                .toString();
        // Both values go into one arg call, which fills the places in a single pass, so a percent
        // sign in the path cannot be taken for a place to fill.
        EXPECT_EQ(row, QStringLiteral("101|301|221|%1|Y|CC|%2|Signed at the front desk").arg(QLatin1String(c.Type), file));
        EXPECT_EQ(StoredContent(id), c.Content) << c.Name;
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ACTION FROM DOCUMENT_VIEW_LOG WHERE DOCUMENT_ID = ?"), {id}).toInt(), 1)
            << "a file created in the dialog is logged as added";
    }
}

TEST_F(StorageDialogEndToEnd, LargeMediaFilesAreRefusedAndCancelLeavesBothTablesAsTheyWere)
{
    QTemporaryDir dir;
    // The counts are taken beforehand, so the test does not depend on how many documents the demo
    // data has.
    const int documents = Rows("DOCUMENT"), storage = Rows("DOC_STORAGE");
    TStorageDialog dialog;
    dialog.Steps = [&dir, this](TStorageDialog &D) {
        // 25 * 1024 * 1024 is 26214400 bytes, over the limit of 20971520. The same size is
        // accepted below as a PDF, so the limit depends on the kind of file and not on the size
        // alone.
        EXPECT_FALSE(D.ImportFile(MakeFile(dir, QStringLiteral("visit.MP4"), 25 * 1024 * 1024)));
        // Each message is kept as instruction, bar, content. Joining with a slash also proves that
        // there was just one, as a second would add to the text.
        EXPECT_EQ(Res->Shown.join(u'/').toStdString(),
                  "File is too large.|The file size can not exceed 20 Megabytes (20971520 Bytes).\r\n");
        Res->Shown.clear();
        EXPECT_FALSE(D.btnOK->isEnabled()) << "a refused file changes nothing";
        EXPECT_TRUE(D.ImportFile(MakeFile(dir, QStringLiteral("big.pdf"), 25 * 1024 * 1024)));
        EXPECT_EQ(D.DocumentRecord()->FieldByName(QStringLiteral("FILE_TYPE"))->AsString(), QStringLiteral("PDF"));
        D.btnCancel->click();
    };
    EXPECT_EQ(dialog.Execute(Paul, PaulsBackPain, -1, -1), -1);
    EXPECT_EQ(Rows("DOCUMENT"), documents);
    EXPECT_EQ(Rows("DOC_STORAGE"), storage);
}

TEST_F(StorageDialogEndToEnd, OKAsksForTheDateThenTheProvider)
{
    TStorageDialog dialog;
    dialog.Steps = [](TStorageDialog &D) {
        D.edtLocation->ChangeValue(QStringLiteral("typed by hand"));
        D.edtDocDate->ChangeValue(QString());
        // The dialog can fill in the provider from the incident, so the box is emptied to reach
        // the provider check.
        D.cbxProviders->ChangeValue(QString());
        D.btnOK->click();
        EXPECT_EQ(D.LastHint(), QStringLiteral("Document date is missing."));
        EXPECT_EQ(D.LastHintControl(), D.edtDocDate);
        D.edtDocDate->SetAsDate(QDate(2026, 3, 2));
        D.edtDocDate->ChangeValue(D.edtDocDate->AsValue());
        EXPECT_TRUE(D.LastHint().isEmpty()) << "changing the date hides the hint";
        D.btnOK->click();
        EXPECT_EQ(D.LastHint(), QStringLiteral("Provider is missing."));
        EXPECT_EQ(D.LastHintControl(), D.cbxProviders);
        // A refused OK must leave the result unset, as mrOk here would end the dialog as saved.
        EXPECT_NE(D.ModalResult(), mrOk);
        PickFromList(D.cbxProviders, QString::number(PaulsProvider));
        D.btnOK->click();
    };
    const int id = dialog.Execute(Paul, PaulsBackPain, -1, -1);
    ASSERT_GT(id, 0);
    // The expected text is 14 characters long, 3 for the provider, a space and 10 for the date, so
    // the cut drops a time of day that may follow.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PROVIDER_ID || ' ' || DOC_DATE FROM DOCUMENT WHERE ID = ?"), {id})
                  .toString()
                  .left(14),
              QStringLiteral("221 2026-03-02"));
    // No file was imported, just a location typed. A NULL content reads as 0 here too, the same as
    // an empty one.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT LENGTH(STORAGE_CONTENT) FROM DOC_STORAGE WHERE ID = ?"), {id}).toInt(), 0)
        << "no content: nothing packed";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COMPRESSED FROM DOCUMENT WHERE ID = ?"), {id}).toString(), QStringLiteral("N"));
}

TEST_F(StorageDialogEndToEnd, AScanViewedChangedAndImportedAgainIsStoredWithoutLocation)
{
    const QByteArray scanned("\xFF\xD8\xFF\xE0 first scan");
    // Stands in for the scanner: it hands over the page and its format and reports success. The
    // format becomes the file type and the extension of the opened copy. TearDown puts the real
    // function back.
    KalmoraScannerDialog() = [scanned](QByteArray &AStream, QString &AFormat) {
        AStream = scanned;
        AFormat = QStringLiteral("JPEG");
        return true;
    };
    TStorageDialog dialog;
    dialog.Steps = [this](TStorageDialog &D) {
        D.btnScan->click();
        // A failed ASSERT leaves the steps and not the test. OK is then never reached, Execute
        // gives -1, and the check on the ID below stops the test.
        ASSERT_EQ(Opened.size(), 1) << "the scanned page opens at once";
        EXPECT_TRUE(Opened.first().startsWith(ViewedDocumentsFolder()));
        EXPECT_TRUE(Opened.first().endsWith(QStringLiteral(".JPEG")));
        QFile f(Opened.first());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\xFF\xD8\xFF\xE0 touched up");
        // Closed before Re-Import, so that the new bytes are in the file when the dialog reads it.
        f.close();
        ASSERT_TRUE(D.btnReImport->isEnabled());
        D.btnReImport->click();
    };
    const int id = dialog.Execute(Paul, PaulsBackPain, PaulsProvider, -1);
    ASSERT_GT(id, 0) << "Re-Import presses OK";
    EXPECT_EQ(StoredContent(id), QByteArray("\xFF\xD8\xFF\xE0 touched up"));
    // Plain "JPEG" proves two things at once: the type is kept, and the location is empty, as a
    // path would stand in front of it.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(LOCATION, '') || FILE_TYPE FROM DOCUMENT WHERE ID = ?"), {id})
                  .toString(),
              QStringLiteral("JPEG"));

    // Straight from the scanner: a new file logged as added.
    Res->GlobalSettings()->SetRecordViewLog(true);
    TStorageDialog scan;
    scan.Steps = [](TStorageDialog &D) {
        EXPECT_TRUE(D.btnOK->isEnabled()) << "OK at once";
        D.btnOK->click();
    };
    // With -1 for both, the scan gets the same incident and provider as an imported file. The type
    // follows the format passed in, BMP, and not the bytes, which are those of the earlier scan.
    const int added = scan.AddImageByScanner(Paul, -1, -1, scanned, QStringLiteral("BMP"));
    ASSERT_GT(added, id);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT INCIDENT_ID || ' ' || PROVIDER_ID || ' ' || FILE_TYPE FROM DOCUMENT "
                                           "WHERE ID = ?"),
                            {added})
                  .toString(),
              QStringLiteral("301 221 BMP"));
    EXPECT_EQ(StoredContent(added), scanned);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ACTION FROM DOCUMENT_VIEW_LOG WHERE DOCUMENT_ID = ?"), {added}).toInt(), 1);
}

TEST_F(StorageDialogEndToEnd, WithoutTheEditRightAStoredFileIsOnlyViewed)
{
    QTemporaryDir dir;
    // Stored before the log is switched on and the rights are taken away: the import needs the
    // right, and its own log entry would spoil the count of 0 at the end.
    const int id = StoreLetter(dir);
    ASSERT_GT(id, 0);
    Res->GlobalSettings()->SetRecordViewLog(true);
    Rights({});
    TStorageDialog dialog;
    dialog.Steps = [this](TStorageDialog &D) {
        // The list type is written out because the controls are of different classes and would not
        // give one common type by themselves.
        for (QWidget *w : std::initializer_list<QWidget *>{D.edtDocDate, D.cbxDocType, D.cbxProviders, D.edtLocation,
                                                            D.edtDescription, D.edtComment, D.btnScan})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        D.btnView->click();
        ASSERT_EQ(Opened.size(), 1);
        EXPECT_EQ(ReadAll(Opened.first()), QByteArray("Dear colleague")) << "inflated";
        EXPECT_FALSE(D.btnReImport->isEnabled());
        // Called directly because a click on a disabled button does nothing; this checks that the
        // method itself refuses as well.
        D.ReImport();
        EXPECT_FALSE(D.btnOK->isEnabled()) << "the viewed file does not come back";
        D.btnCancel->click();
    };
    EXPECT_EQ(dialog.Execute(Paul, -1, -1, id), -1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_VIEW_LOG WHERE DOCUMENT_ID = ?"), {id}).toInt(), 0)
        << "nothing sent on Cancel";
}

// The edited copy can no longer be read when it is imported again: the
// stored file keeps its bytes and packing, the user reads why, and the dialog
// stays open instead of closing as saved.
TEST_F(StorageDialogEndToEnd, AReImportThatCannotReadTheFileKeepsTheStoredFileAndSaysWhy)
{
    QTemporaryDir dir;
    const int id = StoreLetter(dir);
    ASSERT_GT(id, 0);
    // A picture of the stored file as text, taken before and after. hex() turns the packed bytes
    // into characters that compare exactly, and the packing flag and type are added behind it.
    const auto stored = [this, id] {
        return Server.Scalar(QStringLiteral("SELECT hex(S.STORAGE_CONTENT) || '|' || D.COMPRESSED || '|' || D.FILE_TYPE "
                                            "FROM DOC_STORAGE S JOIN DOCUMENT D ON D.ID = S.ID WHERE S.ID = ?"),
                             {id})
            .toString();
    };
    const QString before = stored();
    ASSERT_TRUE(before.endsWith(QStringLiteral("|Y|TXT"))) << before.toStdString();

    TStorageDialog dialog;
    dialog.Steps = [this](TStorageDialog &D) {
        D.btnView->click();
        ASSERT_EQ(Opened.size(), 1);
        // The program it opened in left something that cannot be read in its place.
        const QString copy = Opened.first();
        // A folder under the same name still exists but cannot be opened as a file, so the read
        // fails even for a user whom file permissions would not stop. The file has to go first, or
        // mkdir fails.
        ASSERT_TRUE(QFile::remove(copy));
        ASSERT_TRUE(QDir().mkdir(copy));
        ASSERT_TRUE(D.btnReImport->isEnabled());
        D.btnReImport->click();
        EXPECT_EQ(Res->Shown, QStringList{QStringLiteral("Cannot read the file.|%1\r\n").arg(copy)});
        Res->Shown.clear();
        EXPECT_NE(D.ModalResult(), mrOk) << "not closed as saved";
        // The record still holds the packed bytes, so its flag has to stay Y. With N they would
        // later be handed out without being unpacked.
        EXPECT_EQ(D.DocumentRecord()->FieldByName(QStringLiteral("COMPRESSED"))->AsString(), QStringLiteral("Y"));
        D.btnCancel->click();
        // The copy is a folder now and is removed here, so that it does not stay behind among the
        // viewed documents.
        QDir().rmdir(copy);
    };
    EXPECT_EQ(dialog.Execute(Paul, -1, -1, id), -1);
    EXPECT_EQ(stored(), before);
}

TEST_F(StorageDialogEndToEnd, TheDescriptionAndCommentAreSpellCheckedOnlyWhileTheDialogShows)
{
    QTemporaryDir words;
    TKalmoraSpellChecker *spelling = Res->SpellCheck();
    spelling->SetDictionaryFolder(words.path());
    // Needs the English hunspell dictionary installed at this path; without it the test stops
    // here.
    ASSERT_TRUE(spelling->AddMainDictionary(QStringLiteral("/usr/share/hunspell/en_US.dic")));
    const auto attached = [spelling](TStorageDialog &D) {
        return spelling->Attached(D.edtDescription) && spelling->Attached(D.edtComment);
    };
    // Both ways in, and both ways out: Cancel, and OK with a save.
    TStorageDialog imported;
    // Starts as false, so the check after the run also fails if the steps were never called.
    bool whileShown = false;
    imported.Steps = [&](TStorageDialog &D) {
        whileShown = attached(D);
        D.btnCancel->click();
    };
    EXPECT_EQ(imported.Execute(Paul, PaulsBackPain, PaulsProvider, -1), -1);
    EXPECT_TRUE(whileShown);
    // The dialog object outlives its run, so its fields can still be asked about. Neither may be
    // attached: negating the helper above would also pass with one of the two left behind.
    EXPECT_FALSE(spelling->Attached(imported.edtDescription) || spelling->Attached(imported.edtComment));

    TStorageDialog scanned;
    // Reset, or the true from the first dialog would hide a failure in the second.
    whileShown = false;
    scanned.Steps = [&](TStorageDialog &D) {
        whileShown = attached(D);
        D.btnOK->click();
    };
    EXPECT_GT(scanned.AddImageByScanner(Paul, PaulsBackPain, PaulsProvider, QByteArray("BM scan"), QStringLiteral("BMP")), 0);
    EXPECT_TRUE(whileShown);
    EXPECT_FALSE(spelling->Attached(scanned.edtDescription) || spelling->Attached(scanned.edtComment));
}
