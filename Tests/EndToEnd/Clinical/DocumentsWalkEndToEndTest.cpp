// The client documents as a new user meets them on the demo server: from
// Paul Anderson's record to his documents, a file imported and viewed, a
// page scanned on SANE's test device, a file ticked for the portal, each
// reloading the list; and, with the program started "-export", Actions >
// Export Storage... writing the stored files into a folder.
#include "ClientEndToEnd.h"
#include "ModalSteps.h"
#include "SaneTestBackend.h"

#include "Clinical/KalmoraClientActivityByDocumentModule.h"
#include "Clinical/KalmoraScannerDialog.h"
#include "Clinical/KalmoraStorageDialog.h"
#include "Clinical/KalmoraStorageExportDialogModule.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Finally.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraScannerFactory.h"
#include "Seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace DocumentsWalkEndToEndLocal {

using TForm = TKalmoraClientActivityByDocumentModuleForm;
// Both numbers also stand spelled out in the import test's expected row, "101|301|TXT|...", so
// changing one here means changing it there too.
constexpr int DemoClient = 101;
constexpr int DemoIncident = 301;

QByteArray ReadAll(const QString &AFile)
{
    QFile f(AFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<none>");
}

// The fixture starts the server and keeps what the viewer was asked to open. It signs nobody in:
// each test does that itself, since one of them needs the program started with an argument. The
// helpers that run an action answer the list afresh, and the tests go on with that form, not the
// one they had before.
class DocumentsWalkEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        // The database lives in memory, so what one test imports, scans or ticks is not there for
        // the other.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // Viewing a document ends here with its path noted, and no outside program is started.
        KalmoraDocumentOpener() = [this](QWidget *, const QString &AFile) { Opened << AFile; };
    }
    void TearDown() override
    {
        // The hooks are global and outlive the fixture, and the opener holds its address: both are
        // emptied before the fixture goes.
        KalmoraDocumentOpener() = nullptr;
        KalmoraDocumentFileChooser() = nullptr;
        TClientEndToEnd::TearDown();
    }

    // Null when no screen is active or the active one is not the document list; the tests assert
    // on it before going on.
    TForm *ActiveList() const
    {
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }
    // Looks a document up by its ID, because a reload may move the rows. The answer, -1 when it is
    // not listed, holds only until the next reload.
    static int RowOf(TForm *AForm, int AID)
    {
        for (int r = 0; r < AForm->grdDocuments->RowCount(); ++r)
            if (AForm->DocumentID(r) == AID)
                return r;
        return -1;
    }
    // Read right after an import or a scan, this is how the tests learn the new document's ID: the
    // reloaded list stands on it.
    static int CurrentID(TForm *AForm) { return AForm->DocumentID(AForm->grdDocuments->CurrentRow()); }
    QVariant Stored(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds); }
    // The content as the user would see it: DOCUMENT and DOC_STORAGE share the ID, and a row
    // marked COMPRESSED 'Y' is inflated first, so the result compares directly with a plain file.
    QByteArray StoredContent(int AID)
    {
        QByteArray content = Stored(QStringLiteral("SELECT STORAGE_CONTENT FROM DOC_STORAGE WHERE ID = ?"), {AID}).toByteArray();
        if (Stored(QStringLiteral("SELECT COMPRESSED FROM DOCUMENT WHERE ID = ?"), {AID}).toString() == QLatin1String("Y"))
            DecompressStream(content);
        return content;
    }

    // The record's "Activity by document": the list on the last incident.
    TForm *OpenFromTheRecord()
    {
        Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID")}, {DemoClient});
        auto *record = Manager->ActiveModule()
                           ? qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form())
                           : nullptr;
        if (!record)
            return nullptr;
        // Update works out whether the action is enabled, so it comes before the check and
        // Execute. The check is an EXPECT because gtest's ASSERT cannot be used in a function that
        // returns a value.
        record->actActivityByDocument->Update();
        EXPECT_TRUE(record->actActivityByDocument->Enabled());
        record->actActivityByDocument->Execute();
        TForm *form = ActiveList();
        if (form) {
            form->show();
            QCoreApplication::processEvents();
        }
        return form;
    }

    // "Import Document...": AFile chosen at " Original File Location", a
    // description typed, OK; the list as it reloaded.
    TForm *ImportFile(TForm *AForm, const QString &AFile)
    {
        // The path is captured by value: the hook stays installed after this call, until TearDown
        // or the next import.
        KalmoraDocumentFileChooser() = [AFile](QWidget *, const QString &, const QString &) { return AFile; };
        // The steps are set up before Execute, since the dialog opens within it and must be
        // answered there.
        WhenShown<TKalmoraStorageDialogForm>([](TKalmoraStorageDialogForm *D) {
            QTest::mouseClick(D->edtLocation->Button(), Qt::LeftButton);
            // The keys go to the text box inside the edit. Were it not found, nothing would be
            // typed and the test's check of DESCRIPTION would fail.
            if (auto *text = D->edtDescription->findChild<QPlainTextEdit *>())
                QTest::keyClicks(text, QStringLiteral("Exercise diary"));
            SaveShot(D, "import-document-from-the-list");
            QTest::mouseClick(D->btnOK, Qt::LeftButton);
        });
        AForm->actImportDoc->Update();
        EXPECT_TRUE(AForm->actImportDoc->Enabled());
        AForm->actImportDoc->Execute();
        return ActiveList();
    }

    // "Scanner": SANE's test device chosen at once, Launch, then OK in the
    // new file's dialog; the list as it reloaded.
    TForm *ScanPage(TForm *AForm)
    {
        // Stays false when the scanner dialog never shows, so the check below fails in that case
        // too.
        bool chosen = false;
        WhenShown<TKalmoraScannerDialogForm>([&chosen](TKalmoraScannerDialogForm *D) {
            chosen = D->btnLaunch->isEnabled() && D->cbxScannerSource->AsValue() == QLatin1String("0");
            // Set up before the click on Launch, because the new file's dialog comes up while that
            // click is still being handled.
            WhenShown<TKalmoraStorageDialogForm>([](TKalmoraStorageDialogForm *S) { QTest::mouseClick(S->btnOK, Qt::LeftButton); });
            QTest::mouseClick(D->btnLaunch, Qt::LeftButton);
        });
        AForm->actScanner->Update();
        EXPECT_TRUE(AForm->actScanner->Enabled());
        AForm->actScanner->Execute();
        EXPECT_TRUE(chosen) << "the one device chosen, Launch enabled";
        return ActiveList();
    }

    // A click in the document's "Portal" cell.
    static void ClickPortal(TForm *AForm, int AID)
    {
        const int row = RowOf(AForm, AID);
        ASSERT_GE(row, 0);
        // Scrolling comes first and is let settle, as the cell's rectangle depends on the scroll
        // position; the click then goes to the viewport, in whose coordinates the rectangle is
        // given.
        AForm->grdDocuments->ScrollToRow(row);
        QCoreApplication::processEvents();
        const QRect cell = AForm->grdDocuments->GetCellRect(AForm->colClientPortal->Index(), row);
        QTest::mouseClick(AForm->grdDocuments->viewport(), Qt::LeftButton, {}, cell.center());
    }
    static QString PortalCell(TForm *AForm, int AID)
    {
        const int row = RowOf(AForm, AID);
        // "<no row>" equals neither "Y" nor "N", so a document gone from the list fails either
        // comparison.
        return row >= 0 ? AForm->grdDocuments->Cells(AForm->colClientPortal->Index(), row) : QStringLiteral("<no row>");
    }

    QStringList Opened;
};

TEST_F(DocumentsWalkEndToEnd, FromTheRecordAFileIsImportedViewedScannedAndTickedForThePortal)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    const TSaneTestBackend sane(1);
    const TKalmoraScannerExecute scanner = KalmoraScannerDialog();
    KalmoraScannerDialog() = RunKalmoraScannerDialog;
    // Puts the previous scanner hook back even when an ASSERT leaves the test early. Declared
    // after the test device, it runs before that device goes.
    const TFinally restore([scanner] { KalmoraScannerDialog() = scanner; });
    TForm *form = OpenFromTheRecord();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cbxIncidents->currentData().toInt(), DemoIncident);
    ASSERT_GE(RowOf(form, 60601), 0) << "the demo's referral";
    // The count to start from: the import must make it one more, the scan two more.
    const int listed = form->grdDocuments->RowCount();

    QTemporaryDir dir;
    const QString diary = dir.filePath(QStringLiteral("exercise-diary.txt"));
    {
        // The inner block closes the file, so both lines are on disk before the import reads it.
        QFile f(diary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Mon: 20 squats\nTue: 25 squats\n");
    }
    ASSERT_TRUE(form = ImportFile(form, diary));
    const int imported = CurrentID(form);
    ASSERT_GT(imported, 0) << "the list reloaded on the new file";
    EXPECT_EQ(form->grdDocuments->RowCount(), listed + 1);
    // In SQL a null joined with || makes the whole text null, so this comparison also proves that
    // none of the six columns is null.
    EXPECT_EQ(Stored(QStringLiteral("SELECT CONTACT_ID || '|' || INCIDENT_ID || '|' || FILE_TYPE || '|' || COMPRESSED || '|' "
                                    "|| DESCRIPTION || '|' || LOCATION FROM DOCUMENT WHERE ID = ?"),
                     {imported})
                  .toString(),
              QStringLiteral("101|301|TXT|Y|Exercise diary|%1").arg(diary));
    EXPECT_EQ(StoredContent(imported), ReadAll(diary));

    // "View current scanned document" on it.
    form->actViewDoc->Update();
    ASSERT_TRUE(form->actViewDoc->Enabled());
    form->actViewDoc->Execute();
    ASSERT_EQ(Opened.size(), 1);
    // The viewer gets a copy in its own folder, not the diary's original path, and the copy holds
    // the inflated text.
    EXPECT_TRUE(Opened.first().startsWith(ViewedDocumentsFolder()));
    EXPECT_EQ(ReadAll(Opened.first()), ReadAll(diary));

    ASSERT_TRUE(form = ScanPage(form));
    const int scanned = CurrentID(form);
    // A higher ID than the diary's shows that the list moved on to the scanned page.
    ASSERT_GT(scanned, imported);
    EXPECT_EQ(form->grdDocuments->RowCount(), listed + 2);
    // A scanned page has no original file, so LOCATION may be null; COALESCE keeps that from
    // blanking the whole text, and the expected value ends in a bare "|".
    EXPECT_EQ(Stored(QStringLiteral("SELECT INCIDENT_ID || '|' || FILE_TYPE || '|' || COMPRESSED || '|' || "
                                    "COALESCE(LOCATION, '') FROM DOCUMENT WHERE ID = ?"),
                     {scanned})
                  .toString(),
              QStringLiteral("301|JPEG|Y|"));
    QImage page;
    EXPECT_TRUE(page.loadFromData(StoredContent(scanned), "JPEG")) << "the scanned page, packed";
    EXPECT_GT(page.width(), 0);

    // The imported file ticked for the portal: published as it is, and still
    // ticked once the list is loaded again (the incident chosen again).
    ASSERT_EQ(PortalCell(form, imported), QStringLiteral("N"));
    ASSERT_NO_FATAL_FAILURE(ClickPortal(form, imported));
    EXPECT_EQ(PortalCell(form, imported), QStringLiteral("Y"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT STORAGE_ID FROM DOCUMENT WHERE ID = ?"), {imported}).toInt(), imported)
        << "a stored file is its own portal copy";
    // Choosing the index already current sends no signal, and Qt sends activated only for a user's
    // choice, so it is emitted by hand. Without the reload, the "Y" would only be the cell as
    // clicked.
    const int index = form->cbxIncidents->findData(DemoIncident);
    form->cbxIncidents->setCurrentIndex(index);
    emit form->cbxIncidents->activated(index);
    EXPECT_EQ(PortalCell(form, imported), QStringLiteral("Y"));
    SaveShot(form, "client-documents-from-the-record", QSize(1280, 560));
}

TEST_F(DocumentsWalkEndToEnd, StartedForExportActionsExportStorageFillsAFolder)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true,
                                   std::make_unique<TEndToEndResources>(QStringList{QStringLiteral("-export")})));
    auto *form = OpenFromMenu<TKalmoraStorageExportDialogModuleForm>("M_C_E", "ACTIONS", nullptr, "Export Storage...");
    ASSERT_TRUE(form);
    form->show();
    QTemporaryDir dir;
    // The override must live through the click on the folder button below; it refers to dir, so it
    // is declared after it and goes first.
    TSeamOverride folder(KalmoraClientExportSeams::ChooseFolder,
                         std::function<QString(QWidget *, const QString &)>(
                             [&dir](QWidget *, const QString &) { return dir.path(); }));
    QTest::mouseClick(form->edtExportFolder()->Button(), Qt::LeftButton);
    ASSERT_EQ(QDir::cleanPath(form->edtExportFolder()->Text()), QDir::cleanPath(dir.path()));
    QTest::mouseClick(form->btnExport, Qt::LeftButton);

    // Every live stored file with a type, under its ID and type, as the user opens it.
    QStringList expected;
    std::unique_ptr<TDataSet> clients(Res->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("CLIENT_EXPORT"), {}, {}));
    ASSERT_TRUE(clients);
    int count = 0;
    // Counts the clients, not the files, for the progress label: with 3 clients it must end at
    // "3/3", as arg fills both %1.
    for (clients->First(); !clients->Eof(); clients->Next(), ++count) {
        std::unique_ptr<TDataSet> files(Res->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("STORAGE_EXPORT"),
                                                       {QStringLiteral("ClientID")},
                                                       {clients->FieldByName(QStringLiteral("ID"))->AsInteger()}));
        ASSERT_TRUE(files);
        // A file whose type is empty or only blanks is left out of the expected names.
        for (files->First(); !files->Eof(); files->Next())
            if (const QString type = files->FieldByName(QStringLiteral("FILE_TYPE"))->AsString().trimmed(); !type.isEmpty())
                expected << files->FieldByName(QStringLiteral("ID"))->AsString() + QLatin1Char('.') + type;
    }
    // Guards the comparison below: if the queries found nothing and the export wrote nothing, two
    // empty lists would agree.
    ASSERT_TRUE(expected.contains(QStringLiteral("60601.PDF")));
    QStringList written = QDir(dir.path()).entryList(QDir::Files);
    // The folder and the queries list the files in different orders, so both lists are sorted the
    // same way before they are compared.
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected) << "and no error log";
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("60601.PDF"))), StoredContent(60601)) << "inflated";
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("60602.JPEG"))), StoredContent(60602));
    EXPECT_EQ(form->lblProgress()->text(), QStringLiteral("%1/%1").arg(count));
}

} // namespace DocumentsWalkEndToEndLocal
