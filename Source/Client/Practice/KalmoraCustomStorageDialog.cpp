/*
 * Keeps one stored file as a pair of records, a document row with the properties and a storage row
 * with the bytes, both under the same ID. OpenRecords must succeed first, since it loads and binds
 * the pair that the rest works on. Importing, scanning and re-importing then change the rows held
 * here and set FStorageChanged, which together with edits in the bound controls decides whether OK
 * is enabled. OK only closes the dialog; Save packs the content, passes both rows on and logs the
 * record, and Finish lets the rows go.
 */
#include "Practice/KalmoraCustomStorageDialog.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Records/KalmoraScannerFactory.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellingDialog.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraCustomStorageDialogLocal {
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString Storage = QLatin1String(KalmoraServiceNames::Storage);
const QString Content = QStringLiteral("STORAGE_CONTENT");

// Holds the wait cursor for one scope. Qt stacks override cursors, so each set needs its own
// restore; tying the pair to a scope keeps them matched on early returns and exceptions too.
class THourglass
{
public:
    THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QApplication::restoreOverrideCursor(); }
};

// An empty file counts as read, with empty bytes. On false, ABytes may already hold part of the
// file, so callers must not use it.
bool ReadFile(const QString &AFileName, QByteArray &ABytes)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ABytes = file.readAll();
    // readAll has no failure result of its own, so a read that broke off midway shows only in the
    // file's error state.
    return file.error() == QFileDevice::NoError;
}
} // namespace KalmoraCustomStorageDialogLocal

// The "Image files" entry lists *.png as its caption says.
const QString TKalmoraCustomStorageDialogForm::FileFilter = QStringLiteral(
    "Image files (*.jpeg *.jpg *.png *.bmp *.tif *.tiff);;Microsoft Word/Open Office (*.doc *.docx *.rtf);;"
    "Microsoft Excel (*.xls *.xlsx);;Adobe PDF (*.pdf);;Word Perfect (*.wpd);;Microsoft Publisher (*.pub);;"
    "Text files (*.txt);;Web pages (*.htm *.html);;Media movies/audio (*.mov *.mp4 *.wmv *.wav *.mp3);;"
    "All files (*.jpeg *.jpg *.png *.bmp *.tiff *.tif *.doc *.docx *.rtf *.xls *.xlsx *.pdf *.pub *.wpd *.txt "
    "*.htm *.html *.mov *.mp4 *.wmv *.wav *.mp3)");

TKalmoraCustomStorageDialogForm::TKalmoraCustomStorageDialogForm(QObject *AOwner, QWidget *AParent,
                                                                 const QString &AObjectName, const QString &ATitle)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(AObjectName);
    setWindowTitle(QStringLiteral("Kalmora ") + ATitle);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    lblTitle = AddDialogTitleStrip(this, root, ATitle);
    dsDocument = new TKDataSource(this);
    dsDocument->setObjectName(QStringLiteral("dsDocument"));

    FGrid = new QGridLayout;
    FGrid->setContentsMargins(10, 6, 10, 0);
    root->addLayout(FGrid);
    // Generic so that it returns the control's own type, which lets each result go straight into
    // its typed member. Every control bound here edits a field of the document row; the storage
    // row is never bound.
    const auto bound = [this](auto *AControl, const char *AName, const char *AField) {
        AControl->setObjectName(QString::fromLatin1(AName));
        AControl->SetDataSource(dsDocument);
        AControl->SetFieldName(QString::fromLatin1(AField));
        return AControl;
    };
    edtDescription = bound(new TKMemo(this), "edtDescription", "DESCRIPTION");
    edtDescription->SetMaxLength(1024);
    edtDescription->setFixedHeight(60);
    edtLocation = bound(new TKButtonEdit(this), "edtLocation", "LOCATION");
    edtDocDate = bound(new TKCalendarEdit(this), "edtDocDate", "DOC_DATE");
    cbxDocType = bound(new TKComboBox(this), "cbxDocType", "DOCTYPE_ID");
    imgFileType = new QLabel(this);
    imgFileType->setObjectName(QStringLiteral("imgFileType"));
    imgFileType->setFixedSize(48, 48);
    imgFileType->setAlignment(Qt::AlignCenter);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(10, 4, 10, 0);
    const auto button = [this, actions](const char *AName, const QString &ACaption) {
        auto *b = new QPushButton(ACaption, this);
        b->setObjectName(QString::fromLatin1(AName));
        actions->addWidget(b);
        return b;
    };
    btnView = button("btnView", QStringLiteral("View/Edit Document"));
    btnReImport = button("btnReImport", QStringLiteral("Re-Import"));
    btnScan = button("btnScan", QStringLiteral("Scan Doc"));
    actions->addStretch();
    root->addLayout(actions);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(10, 4, 10, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // Closing depends on CheckOK, so a derived dialog keeps the window open by returning false.
    // Nothing is saved here: the code that showed the dialog calls Save after mrOk.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (btnOK->isEnabled() && CheckOK())
            SetModalResult(mrOk);
    });
    connect(btnView, &QPushButton::clicked, this, [this] { ViewDocument(); });
    connect(btnReImport, &QPushButton::clicked, this, [this] { ReImport(); });
    connect(btnScan, &QPushButton::clicked, this, [this] { ScanDocument(); });
    edtLocation->OnButtonClick = [this](QObject *) { ChooseFile(); };
    ShowEllipsisButton(edtLocation);
    dsDocument->OnChange = [this](QObject *) { UpdateOK(); };
    // Answers for the field names OpenRecords lists in DefaultValues. Values travel as text, hence
    // the ISO date and the number as a string. Names outside these three go to the virtual
    // DefaultValue.
    dsDocument->OnRequestDefaultValue = [this](QObject *, const QString &ATag, QString &AValue) {
        if (ATag == QLatin1String("CONTACT_ID"))
            AValue = QString::number(FContactID);
        else if (ATag == QLatin1String("DOC_DATE"))
            AValue = QDate::currentDate().toString(Qt::ISODate);
        else if (ATag == QLatin1String("COMPRESSED"))
            AValue = QStringLiteral("N");
        else
            DefaultValue(ATag, AValue);
    };
    // A save finding no document row makes the rows first.
    dsDocument->OnDataSetEmpty = [this](QObject *, TDataSet *) { CreateDocument(); };
}

TKalmoraCustomStorageDialogForm::~TKalmoraCustomStorageDialogForm()
{
    // The body runs before the members are destroyed, while dsDocument, a child object, is deleted
    // later still by the QObject base. Without this line it would for a while point at a freed
    // FDocRec.
    dsDocument->SetDataSet(nullptr);
}

int TKalmoraCustomStorageDialogForm::FileTypeImage() const
{
    // Without a document row the type is empty, and the image lookup runs on that empty type.
    const QString type = FDocRec && !FDocRec->IsEmpty() ? FDocRec->FieldByName(QStringLiteral("FILE_TYPE"))->AsString() : QString();
    return DocumentFileTypeImage(type, 0);
}

void TKalmoraCustomStorageDialogForm::UpdateFileTypeImage()
{
    // The image is forced to 32 by 32 without keeping its proportions, Qt's default for scaled,
    // and sits centred in the 48 by 48 label.
    imgFileType->setPixmap(QPixmap::fromImage(DocumentFileTypeImages().value(FileTypeImage()).scaled(32, 32)));
}

void TKalmoraCustomStorageDialogForm::UpdateOK()
{
    // Two sources of change are needed: Modified covers edits to the document row through the
    // bound controls, while new bytes go into the storage row, which the data source does not see,
    // so FStorageChanged stands for them.
    btnOK->setEnabled(MayChange() && (dsDocument->Modified() || FStorageChanged));
}

// A stored file is changed only with the edit right; one being created here
// is the user's to fill.
bool TKalmoraCustomStorageDialogForm::MayChange() const
{
    // For a new record the right is not even looked up. FExisting comes from OpenRecords, so the
    // answer means nothing before that call.
    return !FExisting || Granted(DocumentEditing, 2, -1);
}

bool TKalmoraCustomStorageDialogForm::HasContent() const
{
    // A missing record, a record without a row and a row with empty bytes all count as no content.
    return FStorageRec && !FStorageRec->IsEmpty()
           && !FStorageRec->FieldByName(KalmoraCustomStorageDialogLocal::Content)->AsBytes().isEmpty();
}

QStringList TKalmoraCustomStorageDialogForm::DefaultFields() const
{
    // An override that adds names must also answer them in DefaultValue, because the handler set
    // in the constructor knows just these three.
    return {QStringLiteral("CONTACT_ID"), QStringLiteral("DOC_DATE"), QStringLiteral("COMPRESSED")};
}

QList<QWidget *> TKalmoraCustomStorageDialogForm::PropertyControls() const
{
    return {edtDocDate, cbxDocType, edtLocation, edtDescription};
}

// The type is what follows the last dot, in upper case: "plan.v2.docx" gives "DOCX", and a name
// without a dot gives an empty type that is still accepted. The file's bytes are not examined.
QString TKalmoraCustomStorageDialogForm::GetFileType(const QString &AFileName, bool *ARefused)
{
    const QFileInfo info(AFileName);
    const QString type = info.suffix().toUpper();
    if (ARefused)
        *ARefused = false;
    // The size limit applies to these five types alone; a 50 MB PDF passes.
    static const QStringList media{QStringLiteral("MOV"), QStringLiteral("MP4"), QStringLiteral("WMV"),
                                   QStringLiteral("MP3"), QStringLiteral("WAV")};
    if (media.contains(type)) {
        // A file whose size cannot be read is refused without a word.
        const bool unreadable = !info.exists();
        // The comparison is strict, so a file of exactly 20971520 bytes is accepted and one of
        // 20971521 is refused.
        if (!unreadable && info.size() > MaxMediaSize && KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Loading movie file"),
                                                QStringLiteral("File is too large."),
                                                QStringLiteral("The file size can not exceed 20 Megabytes (20971520 Bytes)."));
        if (unreadable || info.size() > MaxMediaSize) {
            if (ARefused)
                *ARefused = true;
            return QString();
        }
    }
    // The stored type holds at most 8 characters.
    return type.left(8);
}

// Does nothing once a document row exists, so import, scan, the data source's empty event and Save
// can each call it first without making a second pair. It needs the records from OpenRecords.
bool TKalmoraCustomStorageDialogForm::CreateDocument()
{
    if (!FDocRec || !FStorageRec || !FDocRec->IsEmpty())
        return false;
    // Drawn after the check above, so no number is used up for a document that already has its
    // row. The same ID goes into both rows and is what ties them together.
    const int id = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                     {QStringLiteral("SEQ_DOCUMENT"), 1}));
    FDocRec->Append();
    FDocRec->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    FDocRec->FieldByName(QStringLiteral("CONTACT_ID"))->SetAsInteger(FContactID);
    FDocRec->FieldByName(QStringLiteral("COMPRESSED"))->SetAsString(QStringLiteral("N"));
    FDocRec->FieldByName(QStringLiteral("DOC_DATE"))->SetValue(QDate::currentDate());
    FDocRec->FieldByName(QStringLiteral("STATUS_PRIMARY"))->SetAsString(QStringLiteral("C"));
    FDocRec->FieldByName(QStringLiteral("STATUS_SECONDARY"))->SetAsString(QStringLiteral("C"));
    // With no user logged in the row is stored under -1.
    FDocRec->FieldByName(QStringLiteral("USER_ID"))->SetAsInteger(LoginUser() ? LoginUser()->ID() : -1);
    // Runs before Post, so a derived dialog's own fields go into the same new row.
    NewDocumentFields(FDocRec.get());
    FDocRec->Post();
    FStorageRec->Append();
    FStorageRec->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    FStorageRec->Post();
    // Makes Save log the record as added instead of viewed.
    FCreated = true;
    return true;
}

// A null AContent means there are no new bytes, only a type to note. Both records must already
// have a row, so callers run CreateDocument or test for the row beforehand.
void TKalmoraCustomStorageDialogForm::SetDocumentFields(const QString &AFileType, const QByteArray *AContent)
{
    // Stored content keeps the type and packing it came with unless new
    // content replaces it: "N" over packed bytes would pack them twice.
    if (!AContent && HasContent())
        return;
    FDocRec->Edit();
    FDocRec->FieldByName(QStringLiteral("FILE_TYPE"))->SetAsString(AFileType);
    // New bytes arrive unpacked, so the mark must go back to "N" even where it was "Y". Left at
    // "Y", Save would skip packing and ViewDocument would treat plain bytes as packed.
    FDocRec->FieldByName(QStringLiteral("COMPRESSED"))->SetAsString(QStringLiteral("N"));
    FDocRec->Post();
    if (AContent) {
        FStorageRec->Edit();
        FStorageRec->FieldByName(KalmoraCustomStorageDialogLocal::Content)->SetAsBytes(*AContent);
        FStorageRec->Post();
    }
}

// A file that cannot be read changes nothing, and the user is told why.
bool TKalmoraCustomStorageDialogForm::ReadImported(const QString &AFileName, QByteArray &ABytes)
{
    if (KalmoraCustomStorageDialogLocal::ReadFile(AFileName, ABytes))
        return true;
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Import"), QStringLiteral("Cannot read the file."),
                                            AFileName);
    return false;
}

// The right, the size limit and the reading are all settled before anything is changed, so a false
// result leaves the rows, FFileName and the buttons as they were.
bool TKalmoraCustomStorageDialogForm::ImportFile(const QString &AFileName)
{
    if (!MayChange())
        return false;
    bool refused = false;
    const QString type = GetFileType(AFileName, &refused);
    if (refused)
        return false;
    QByteArray bytes;
    if (!ReadImported(AFileName, bytes))
        return false;
    // From here ViewDocument opens this very file, not a written copy, and ReImport reads it
    // again.
    FFileName = AFileName;
    CreateDocument();
    SetDocumentFields(type, &bytes);
    edtLocation->ChangeValue(AFileName);
    FStorageChanged = true;
    UpdateFileTypeImage();
    btnView->setEnabled(QFileInfo::exists(AFileName));
    UpdateOK();
    return true;
}

void TKalmoraCustomStorageDialogForm::ChooseFile()
{
    const TKalmoraDocumentFileChooser &chooser = KalmoraDocumentFileChooser();
    if (!chooser)
        return;
    // The chooser starts from the present location; an empty answer means no file was picked and
    // nothing changes.
    const QString file = chooser(this, edtLocation->AsValue(), FileFilter);
    if (!file.isEmpty())
        ImportFile(file);
}

void TKalmoraCustomStorageDialogForm::ViewDocument()
{
    using namespace KalmoraCustomStorageDialogLocal;
    // Content is written out only when no file is known yet. A second view therefore opens the
    // same file again, with whatever was edited in it, instead of writing the stored bytes afresh.
    if (FFileName.isEmpty() && HasContent()) {
        THourglass wait;
        FFileName = WriteViewedDocument(FStorageRec->FieldByName(Content)->AsBytes(),
                                        FDocRec->FieldByName(QStringLiteral("COMPRESSED"))->AsString() == QLatin1String("Y"),
                                        FDocRec->FieldByName(QStringLiteral("FILE_TYPE"))->AsString());
    }
    if (FFileName.isEmpty() || !QFileInfo::exists(FFileName))
        return;
    // Re-Import makes sense only now that there is a file on disk for the user to edit.
    btnReImport->setEnabled(MayChange());
    OpenDocumentFile(this, FFileName);
}

// The edited file comes back and the dialog saves. A file that cannot be
// read leaves the content and its packing as they were and the dialog open:
// marking packed content unpacked would pack it twice on saving.
void TKalmoraCustomStorageDialogForm::ReImport()
{
    // ViewDocument or ImportFile must have set FFileName first; the storage row must exist because
    // this path does not create one.
    if (!MayChange() || FFileName.isEmpty() || !FStorageRec || FStorageRec->IsEmpty())
        return;
    {
        KalmoraCustomStorageDialogLocal::THourglass wait;
        bool refused = false;
        const QString type = GetFileType(FFileName, &refused);
        if (refused)
            return;
        QByteArray bytes;
        if (!ReadImported(FFileName, bytes))
            return;
        // Replaces the content even where it was packed, and resets the mark to "N" so that Save
        // packs the edited bytes anew.
        SetDocumentFields(type, &bytes);
        FStorageChanged = true;
        UpdateOK();
        btnReImport->setEnabled(false);
        btnView->setEnabled(HasContent());
    }
    // Placed after the block so the wait cursor is gone before CheckOK runs. A click on a disabled
    // button does nothing in Qt, so this relies on UpdateOK having enabled OK above. CheckOK can
    // still keep the dialog open.
    btnOK->click();
}

void TKalmoraCustomStorageDialogForm::TakeScannedImage(const QByteArray &AImage, const QString &AFormat)
{
    CreateDocument();
    // An empty image is passed as null, so content already stored stays in place with its type and
    // packing.
    SetDocumentFields(AFormat, AImage.isEmpty() ? nullptr : &AImage);
    FStorageChanged = true;
    // Forgets any earlier file; otherwise ViewDocument would open that one instead of writing out
    // the scanned bytes.
    FFileName.clear();
    edtLocation->ChangeValue(QString());
    UpdateFileTypeImage();
    UpdateOK();
    btnView->setEnabled(HasContent());
}

void TKalmoraCustomStorageDialogForm::ScanDocument()
{
    if (!MayChange())
        return;
    QByteArray stream;
    QString format;
    if (!ExecuteScannerDialog(stream, format))
        return;
    TakeScannedImage(stream, format);
    btnReImport->setEnabled(true);
    // Shows the scan at once; as FFileName was just cleared, this writes the new bytes to a file
    // and opens it.
    if (btnView->isEnabled())
        ViewDocument();
}

// Resets the state of the previous run first, so the form can be used again. An ADocumentID of 0
// or less means a new document: its rows are not made here but by CreateDocument, on the first
// import or scan or when saving.
bool TKalmoraCustomStorageDialogForm::OpenRecords(int AContactID, int ADocumentID)
{
    using namespace KalmoraCustomStorageDialogLocal;
    FContactID = AContactID;
    FExisting = ADocumentID > 0;
    FStorageChanged = false;
    FCreated = false;
    FLogAction = -1;
    FFileName.clear();
    {
        TFlagScope muted(FUpdating);
        TStringList types;
        types.SetText(VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("StorageTypes"))));
        cbxDocType->SetItems(types);
    }
    FDocRec.reset(OpenQuery(Documentation, QStringLiteral("DOCUMENT_DETAIL"), {QStringLiteral("DocumentID")}, {ADocumentID}));
    if (!FDocRec)
        return false;
    {
        THourglass wait;
        FStorageRec.reset(OpenQuery(Storage, QStringLiteral("STORAGE_DETAIL"), {QStringLiteral("StorageID")}, {ADocumentID}));
    }
    if (!FStorageRec)
        return false;
    dsDocument->DefaultValues().Clear();
    // Each entry is a bare name such as "DOC_DATE="; the value itself comes from the
    // OnRequestDefaultValue handler. The list is cleared first so that reopening does not add the
    // names twice.
    for (const QString &field : DefaultFields())
        dsDocument->DefaultValues().Add(field + QLatin1Char('='));
    // Bound only after both records have come back and the defaults are listed, so a failed
    // opening never binds the new record.
    dsDocument->SetDataSet(FDocRec.get());
    // A new document has no row yet, so today's date is put into the control; CreateDocument later
    // gives the row the same default.
    if (FDocRec->IsEmpty())
        edtDocDate->SetAsDate(QDate::currentDate());
    if (FExisting)
        for (QWidget *w : PropertyControls())
            w->setEnabled(MayChange());
    btnScan->setEnabled(MayChange());
    btnReImport->setEnabled(false);
    // Nothing has changed yet; UpdateOK turns OK on with the first edit or new file.
    btnOK->setEnabled(false);
    return true;
}

TModalResult TKalmoraCustomStorageDialogForm::ShowSpellChecked(const QList<QWidget *> &AMemos)
{
    // Must be a named variable: it has to live until ShowModal returns, and an unnamed temporary
    // would end on this line.
    const TKalmoraSpellCheckScope spelling(nullptr, AMemos);
    return ShowModal();
}

void TKalmoraCustomStorageDialogForm::LogOpened(int ADocumentID)
{
    const bool viewLog = GlobalSettings() && GlobalSettings()->RecordViewLog();
    // Call it after OpenRecords, which sets FLogAction back to -1. An existing document gives 0
    // while the view log is on; everything else gives -1, and Save then logs no view.
    FLogAction = ADocumentID > 0 && viewLog ? 0 : -1;
}

// Needs both records from OpenRecords, so it must run before Finish. The rows are made first, if
// there are none, so that the pending edits have a row to go into.
int TKalmoraCustomStorageDialogForm::Save()
{
    using namespace KalmoraCustomStorageDialogLocal;
    CreateDocument();
    dsDocument->ApplyChanges();
    {
        THourglass wait;
        // Packing works on this copy. If it throws, the copy is dropped and the rows still hold
        // the plain bytes marked "N".
        QByteArray content = FStorageRec->FieldByName(Content)->AsBytes();
        // Content already marked "Y" is left alone, so saving an edited description does not pack
        // the file twice. Empty content is packed only for dialogs that set FPackEmptyContent.
        if (FDocRec->FieldByName(QStringLiteral("COMPRESSED"))->AsString() != QLatin1String("Y")
            && (FPackEmptyContent || !content.isEmpty())) {
            bool packed = true;
            try {
                CompressStream(content, 3);
            } catch (const std::exception &) {
                // The file is kept as it came.
                packed = false;
            }
            if (packed) {
                FStorageRec->Edit();
                FStorageRec->FieldByName(Content)->SetAsBytes(content);
                FStorageRec->Post();
                // The mark changes only together with the bytes, since the viewer relies on it to
                // know whether to unpack.
                FDocRec->Edit();
                FDocRec->FieldByName(QStringLiteral("COMPRESSED"))->SetAsString(QStringLiteral("Y"));
                FDocRec->Post();
            }
        }
        // The file first: a document row never points at a missing file.
        ApplyChange(Storage, QStringLiteral("STORAGE_DETAIL"), FStorageRec.get());
        ApplyChange(Documentation, QStringLiteral("DOCUMENT_DETAIL"), FDocRec.get());
    }
    const int id = FDocRec->FieldByName(QStringLiteral("ID"))->AsInteger();
    // Every new record is logged as added, however its file came in.
    const bool viewLog = GlobalSettings() && GlobalSettings()->RecordViewLog();
    // With the view log on, a created record gives 1 and an opened one the 0 from LogOpened. With
    // it off, a created record gives -1 and the call below is skipped.
    const int action = FCreated ? (viewLog ? 1 : -1) : FLogAction;
    if (action >= 0 && id > 0)
        CallFunc(Documentation, QStringLiteral("LogDocument"), {-1, id, QDateTime::currentDateTime(), action, 0});
    return id;
}

void TKalmoraCustomStorageDialogForm::Finish()
{
    // The data source must let go of the row before the next line frees it.
    dsDocument->SetDataSet(nullptr);
    FDocRec.reset();
    FStorageRec.reset();
}
