// The contact document storage dialog against scripted server answers: which
// files it takes, how a file is stored (packed, the storage row before the
// document row), what it logs, viewing through a private copy, scanning.
#include "../Shell/ScreenBases/FakeScreenResources.h"
#include "DB.h"
#include "Editors/OrbelButtonEdit.h"
#include "KalmoraGlobals.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Practice/KalmoraContactStorageDialog.h"
#include "Records/KalmoraScannerFactory.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace ContactStorageDialogTestLocal {

// One row the dialog tried to save, copied field by field so that it outlives the data set. A
// storage row fills Name, ID and Content; the document fields then keep their defaults, empty
// strings and 0.
struct TSent
{
    QString Name;
    QByteArray Content;
    QString FileType, Compressed, Location;
    int ID = 0, ContactID = 0;
};

// Stands in for the user and the server. Execute runs as in the program, but ShowModal plays
// scripted steps instead of waiting for input, and ApplyChange records rows in Sent instead of
// sending them.
class TStorageDialog : public TKalmoraContactStorageDialogForm
{
public:
    using TKalmoraContactStorageDialogForm::TKalmoraContactStorageDialogForm;
    // Runs once while the dialog counts as shown, after Execute has prepared it. May stay empty.
    std::function<void(TStorageDialog &)> Steps;
    // When true, OK is clicked after the steps unless they already ended with mrOk. False leaves
    // the outcome to the steps alone; with no steps that means cancel.
    bool PressOK = true;
    std::vector<TSent> Sent;
    TModalResult ShowModal() override
    {
        if (Steps)
            Steps(*this);
        // The test on ModalResult prevents a second OK when a step has already closed the dialog,
        // for example through Re-Import.
        if (PressOK && ModalResult() != mrOk)
            btnOK->click();
        // Any result other than mrOk, including none at all, is reported as cancel, so callers see
        // just two outcomes.
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }
    void ApplyChange(const QString &AServiceName, const QString &AFunc, TDataSet *ds) override
    {
        TSent s;
        // Joins service and function into one name, such as "SERVICE_STORAGE.STORAGE_DETAIL",
        // which the tests use to tell the two rows apart.
        s.Name = ApplyChangeName(AServiceName, AFunc);
        s.ID = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
        // FindField gives null for a field the row does not have, so one method can record both
        // kinds of row. FieldByName is kept for fields that must be there.
        if (TField *f = ds->FindField(QStringLiteral("STORAGE_CONTENT")))
            s.Content = f->AsBytes();
        // FILE_TYPE marks a document row. The three fields after it are then read without a
        // further check, so a document table needs COMPRESSED, LOCATION and CONTACT_ID as well.
        if (TField *f = ds->FindField(QStringLiteral("FILE_TYPE"))) {
            s.FileType = f->AsString();
            s.Compressed = ds->FieldByName(QStringLiteral("COMPRESSED"))->AsString();
            s.Location = ds->FieldByName(QStringLiteral("LOCATION"))->AsString();
            s.ContactID = ds->FieldByName(QStringLiteral("CONTACT_ID"))->AsInteger();
        }
        // The order of Sent is the order of saving, which the tests rely on when they take index 0
        // as the storage row and index 1 as the document row.
        Sent.push_back(s);
    }
};

class TStorageResources : public TFakeScreenResources
{
public:
    // A new document: empty rows and the next ID.
    void NewDocument(int AID = 501)
    {
        // Both tables are left without records, which is what the dialog meets when no document
        // exists yet. The GetValue answer then supplies the ID shared by the two new rows.
        Answer("DOCUMENT_DETAIL", QVariant(), Table(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("DOCUMENT_DETAIL")));
        Answer("STORAGE_DETAIL", QVariant(), Table(QStringLiteral("SERVICE_STORAGE"), QStringLiteral("STORAGE_DETAIL")));
        Answer("GetValue", AID);
    }
    // A stored document with its file.
    void StoredDocument(int AID, const QString &AType, const QByteArray &AContent, bool ACompressed)
    {
        // Document and storage rows carry the same ID, as the dialog itself saves them. The
        // contact is fixed at 30, matching the first argument of every Execute call.
        TMemTable *doc = Table(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("DOCUMENT_DETAIL"));
        doc->Append();
        doc->FieldByName(QStringLiteral("ID"))->SetAsInteger(AID);
        doc->FieldByName(QStringLiteral("CONTACT_ID"))->SetAsInteger(30);
        doc->FieldByName(QStringLiteral("FILE_TYPE"))->SetAsString(AType);
        doc->FieldByName(QStringLiteral("COMPRESSED"))->SetAsString(ACompressed ? QStringLiteral("Y") : QStringLiteral("N"));
        doc->Post();
        doc->First();
        TMemTable *storage = Table(QStringLiteral("SERVICE_STORAGE"), QStringLiteral("STORAGE_DETAIL"));
        storage->Append();
        storage->FieldByName(QStringLiteral("ID"))->SetAsInteger(AID);
        // Copied because CompressStream changes its argument in place and AContent is const. The
        // COMPRESSED mark above follows the same flag, so mark and bytes agree.
        QByteArray content = AContent;
        if (ACompressed)
            CompressStream(content, 3);
        storage->FieldByName(QStringLiteral("STORAGE_CONTENT"))->SetAsBytes(content);
        storage->Post();
        storage->First();
        Answer("DOCUMENT_DETAIL", QVariant(), doc);
        Answer("STORAGE_DETAIL", QVariant(), storage);
    }
    // An empty list means that LogDocument was not called. Reading it with value(n).toInt() then
    // gives 0, so a check for 0 needs a second one that proves the call took place.
    QVariantList LogArgs() const
    {
        const TFakeCall *c = LastCall(QStringLiteral("LogDocument"));
        return c ? c->Args : QVariantList();
    }
};

// Writes AContent if there is any and ignores ASize in that case. Otherwise the file is only
// stretched to ASize, which makes a 25,000,000 byte file without building its content in memory.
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

// Records what was opened instead of starting a program.
struct TOpened
{
    QStringList Files;
    TOpened()
    {
        // The hook holds a pointer to this object, so the object has to stay in place while it is
        // installed. The destructor takes the hook out again at the end of the scope.
        KalmoraDocumentOpener() = [this](QWidget *, const QString &AFile) { Files << AFile; };
    }
    ~TOpened() { KalmoraDocumentOpener() = nullptr; }
};

} // namespace ContactStorageDialogTestLocal

using namespace ContactStorageDialogTestLocal;

TEST(ContactStorageDialog, MediaFilesAbove20MBAreRefusedOthersAreTakenAtAnySize)
{
    TStorageResources resources;
    QTemporaryDir dir;
    TStorageDialog dialog;
    // The limit is 20 * 1024 * 1024 = 20971520 bytes and is itself allowed: exact.mp4 passes and
    // over.mp4, one byte longer, does not. The two 25,000,000 byte files differ only in kind, so
    // scan.pdf shows that the limit is for media files.
    const struct
    {
        const char *Name;
        qint64 Size;
        const char *Type; // empty: refused
    } cases[] = {
        {"clip.wmv", 25000000, ""},       {"scan.pdf", 25000000, "PDF"}, {"exact.mp4", 20971520, "MP4"},
        {"over.mp4", 20971521, ""},       {"report.Docx", 10, "DOCX"},   {"letter.Pdf", 10, "PDF"},
    };
    for (const auto &c : cases) {
        // Messages pile up in the shared resources, so they are emptied for each case; otherwise
        // the refusal of clip.wmv would still be there when scan.pdf is checked.
        resources.Messages.clear();
        const QString file = MakeFile(dir, QString::fromLatin1(c.Name), c.Size);
        // The type is the extension in upper case, "report.Docx" giving "DOCX". A refused file
        // gives an empty string, and the reason appears only in the message.
        EXPECT_EQ(dialog.GetFileType(file), QString::fromLatin1(c.Type)) << c.Name;
        // Looks at the first character: an empty Type ends at once and so selects the branch for
        // refused files.
        if (*c.Type)
            EXPECT_TRUE(resources.Messages.isEmpty()) << c.Name;
        else
            EXPECT_EQ(resources.Messages, QStringList{QStringLiteral(
                                              "Loading movie file|File is too large.|The file size can not exceed 20 "
                                              "Megabytes (20971520 Bytes).")})
                << c.Name;
    }
}

TEST(ContactStorageDialog, AnImportedFileIsStoredPackedWithTheStorageRowFirstAndLoggedAsAdded)
{
    TStorageResources resources;
    resources.GlobalSettings()->SetRecordViewLog(true);
    resources.NewDocument(501);
    QTemporaryDir dir;
    QByteArray bytes;
    // Produces "0 7919 15838 ..." with 5000 numbers. Text made of digits and spaces packs well, so
    // the size comparison below has a clear margin.
    for (int i = 0; i < 5000; ++i)
        bytes += QByteArray::number(i * 7919) + ' ';
    const QString file = MakeFile(dir, QStringLiteral("report.Docx"), 0, bytes);
    TStorageDialog dialog;
    // Only looks at the button. OK is pressed afterwards by ShowModal, because PressOK is still
    // true.
    dialog.Steps = [](auto &D) { EXPECT_TRUE(D.btnOK->isEnabled()) << "a file was imported"; };
    // The ID -1 asks for a new document, and the file is imported before the dialog shows. The
    // result is the ID from the scripted GetValue answer.
    EXPECT_EQ(dialog.Execute(30, -1, file), 501);
    ASSERT_EQ(dialog.Sent.size(), 2u);
    EXPECT_EQ(dialog.Sent[0].Name, QStringLiteral("SERVICE_STORAGE.STORAGE_DETAIL"));
    EXPECT_EQ(dialog.Sent[1].Name, QStringLiteral("SERVICE_DOCUMENTATION.DOCUMENT_DETAIL"));
    EXPECT_EQ(dialog.Sent[0].ID, 501);
    EXPECT_EQ(dialog.Sent[1].ID, 501) << "one ID for both rows";
    // A second request for an ID could give the two rows different numbers and break the link
    // between document and file.
    EXPECT_EQ(resources.CallCount(QStringLiteral("GetValue")), 1);
    EXPECT_EQ(dialog.Sent[1].FileType, QStringLiteral("DOCX"));
    EXPECT_EQ(dialog.Sent[1].Compressed, QStringLiteral("Y"));
    EXPECT_EQ(dialog.Sent[1].ContactID, 30);
    EXPECT_EQ(dialog.Sent[1].Location, file);
    // A copy, since DecompressStream works in place. Comparing the inflated bytes with the source
    // shows that packing lost nothing, while the size check shows that it took place.
    QByteArray stored = dialog.Sent[0].Content;
    EXPECT_LT(stored.size(), bytes.size());
    DecompressStream(stored);
    EXPECT_EQ(stored, bytes);
    const QVariantList log = resources.LogArgs();
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log[0].toInt(), -1);
    EXPECT_EQ(log[1].toInt(), 501);
    EXPECT_EQ(log[3].toInt(), 1) << "added";
    EXPECT_EQ(log[4].toInt(), 0);
}

TEST(ContactStorageDialog, LogsOpenedDocumentsAsViewedEmptyNewOnesAsAddedAndNothingOnCancel)
{
    // Used only by the last block. Each block has its own resources and dialog, so calls and sent
    // rows are not carried from one case to the next.
    QTemporaryDir dir;
    {
        TStorageResources resources;
        resources.GlobalSettings()->SetRecordViewLog(true);
        resources.StoredDocument(77, QStringLiteral("PDF"), "%PDF-1.4 stored", true);
        TStorageDialog dialog;
        // Sets the result directly, so ShowModal does not click OK and the case does not depend on
        // whether the button is enabled.
        dialog.Steps = [](auto &D) { D.SetModalResult(mrOk); };
        EXPECT_EQ(dialog.Execute(30, 77), 77);
        EXPECT_EQ(resources.LogArgs().value(3).toInt(), 0) << "viewed";
        // Also proves that a log call was made, because the 0 checked above would come from an
        // empty argument list too.
        EXPECT_EQ(resources.LogArgs().value(1).toInt(), 77);
        // An existing document keeps its ID 77, so no new one is requested.
        EXPECT_EQ(resources.CallCount(QStringLiteral("GetValue")), 0);
    }
    {
        TStorageResources resources;
        resources.GlobalSettings()->SetRecordViewLog(true);
        resources.NewDocument(502);
        TStorageDialog dialog;
        dialog.Steps = [](auto &D) { D.SetModalResult(mrOk); };
        EXPECT_EQ(dialog.Execute(30, -1), 502);
        ASSERT_EQ(dialog.Sent.size(), 2u) << "both rows even without a file";
        // The mark is set even when there is no content to pack.
        EXPECT_EQ(dialog.Sent[1].Compressed, QStringLiteral("Y"));
        EXPECT_EQ(resources.LogArgs().value(3).toInt(), 1);
    }
    {
        TStorageResources resources;
        resources.GlobalSettings()->SetRecordViewLog(true);
        resources.StoredDocument(77, QStringLiteral("PDF"), "x", true);
        TStorageDialog dialog;
        // With no steps either, ShowModal returns mrCancel. Execute then answers -1 even though
        // document 77 exists, and neither a row nor a log entry is sent.
        dialog.PressOK = false;
        EXPECT_EQ(dialog.Execute(30, 77), -1);
        EXPECT_TRUE(dialog.Sent.empty());
        EXPECT_EQ(resources.CallCount(QStringLiteral("LogDocument")), 0);
    }
    {
        // Without the view log nothing is logged.
        TStorageResources resources;
        resources.NewDocument(503);
        TStorageDialog dialog;
        dialog.Steps = [](auto &D) { D.SetModalResult(mrOk); };
        // A file is really imported here, so the missing log entry is due to the setting that was
        // left alone and not to an empty document.
        EXPECT_EQ(dialog.Execute(30, -1, MakeFile(dir, QStringLiteral("a.txt"), 0, "hello")), 503);
        EXPECT_EQ(resources.CallCount(QStringLiteral("LogDocument")), 0);
    }
}

TEST(ContactStorageDialog, ViewingWritesAPrivateCopyAndReImportSavesTheChangedFile)
{
    TStorageResources resources;
    resources.SignInWith({{10017, 0x8000 | 2}});
    resources.StoredDocument(77, QStringLiteral("TXT"), "first text", true);
    TOpened opened;
    TStorageDialog dialog;
    // Execute can then succeed only through the Re-Import click, which is what the check on its
    // result relies on.
    dialog.PressOK = false;
    dialog.Steps = [&opened](auto &D) {
        EXPECT_TRUE(D.btnView->isEnabled());
        // Re-Import needs a written copy to read back, so it stays disabled until View has made
        // one.
        EXPECT_FALSE(D.btnReImport->isEnabled());
        D.btnView->click();
        // A failed ASSERT leaves only this lambda, not the whole test. It still protects the
        // first() call below from an empty list.
        ASSERT_EQ(opened.Files.size(), 1);
        const QString copy = opened.Files.first();
        EXPECT_TRUE(copy.startsWith(ViewedDocumentsFolder()));
        EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("DOC")));
        EXPECT_TRUE(copy.endsWith(QStringLiteral(".TXT")));
        // The folder holds contact documents in readable form, so neither the group nor other
        // users may have read permission.
        EXPECT_EQ(QFile::permissions(ViewedDocumentsFolder()) & (QFile::ReadOther | QFile::ReadGroup), 0);
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("first text")) << "inflated";
        f.close();
        EXPECT_TRUE(D.btnReImport->isEnabled());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("changed text");
        // Closing writes out the buffered text. Without it, Re-Import could read the file before
        // "changed text" has reached it.
        f.close();
        D.btnReImport->click();
    };
    EXPECT_EQ(dialog.Execute(30, 77), 77) << "Re-Import presses OK";
    ASSERT_EQ(dialog.Sent.size(), 2u);
    QByteArray stored = dialog.Sent[0].Content;
    DecompressStream(stored);
    EXPECT_EQ(stored, QByteArray("changed text"));
    const QString folder = ViewedDocumentsFolder();
    EXPECT_TRUE(QDir(folder).exists());
    // Called only after the stored bytes were checked; it removes the folder itself along with the
    // copies in it.
    RemoveViewedDocuments(); // what the program's end does
    EXPECT_FALSE(QDir(folder).exists());
}

TEST(ContactStorageDialog, AScannedPageOpensAtOnceAndIsSavedAsItsFormat)
{
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 fake jpeg");
    {
        TStorageResources resources;
        resources.SignInWith({{10017, 0x8000 | 2}});
        resources.NewDocument(601);
        TOpened opened;
        // Plays a successful scan: the page and its format go back through the reference
        // parameters, and true reports that there is a page. The bytes are captured by value, so
        // the hook does not depend on the local variable.
        KalmoraScannerDialog() = [jpeg](QByteArray &AStream, QString &AFormat) {
            AStream = jpeg;
            AFormat = QStringLiteral("JPEG");
            return true;
        };
        TStorageDialog dialog;
        dialog.Steps = [&opened](auto &D) {
            D.btnScan->click();
            EXPECT_EQ(opened.Files.size(), 1) << "the copy is opened at once";
            EXPECT_TRUE(D.btnReImport->isEnabled());
        };
        EXPECT_EQ(dialog.Execute(30, -1), 601);
        // The scanner hook is global and has no guard object like TOpened, so it is cleared by
        // hand.
        KalmoraScannerDialog() = nullptr;
        ASSERT_EQ(dialog.Sent.size(), 2u);
        EXPECT_EQ(dialog.Sent[1].FileType, QStringLiteral("JPEG"));
        QByteArray stored = dialog.Sent[0].Content;
        DecompressStream(stored);
        EXPECT_EQ(stored, jpeg);
    }

    // Straight from the scanner: AddImageByScanner.
    TStorageResources again;
    again.GlobalSettings()->SetRecordViewLog(true);
    again.NewDocument(602);
    TStorageDialog scanned;
    // The same bytes are passed with the format "BMP" this time. The saved type is "BMP", so it
    // follows the given format and not the content.
    EXPECT_EQ(scanned.AddImageByScanner(30, jpeg, QStringLiteral("BMP")), 602);
    ASSERT_EQ(scanned.Sent.size(), 2u);
    EXPECT_EQ(scanned.Sent[1].FileType, QStringLiteral("BMP"));
    EXPECT_EQ(again.LogArgs().value(3).toInt(), 1);
}

TEST(ContactStorageDialog, TheFileChoiceStartsAtTheLastFileAndOffersPngPictures)
{
    TStorageResources resources;
    resources.NewDocument(701);
    QTemporaryDir dir;
    const QString picture = MakeFile(dir, QStringLiteral("xray.png"), 0, "\x89PNG fake");
    QString start, filter;
    // Captures start, filter and picture by reference, which is why the hook is cleared right
    // after Execute. The returned path acts as the user's choice.
    KalmoraDocumentFileChooser() = [&](QWidget *, const QString &AStart, const QString &AFilter) {
        start = AStart;
        filter = AFilter;
        return picture;
    };
    TStorageDialog dialog;
    dialog.Steps = [](auto &D) { D.ChooseFile(); };
    EXPECT_EQ(dialog.Execute(30, -1), 701);
    KalmoraDocumentFileChooser() = nullptr;
    EXPECT_TRUE(start.isEmpty()) << "a new document has no file yet";
    // Qt separates the entries of a file dialog filter with ";;", so the split gives one string
    // for each kind of file offered.
    const QStringList entries = filter.split(QStringLiteral(";;"));
    ASSERT_EQ(entries.size(), 10);
    EXPECT_TRUE(entries.first().contains(QStringLiteral("*.png"))) << "as its caption says";
    EXPECT_TRUE(entries.last().startsWith(QStringLiteral("All files")));
    ASSERT_EQ(dialog.Sent.size(), 2u);
    EXPECT_EQ(dialog.Sent[1].FileType, QStringLiteral("PNG"));
    // Location keeps the full path of the chosen file and not just its name.
    EXPECT_EQ(dialog.Sent[1].Location, picture);
}
