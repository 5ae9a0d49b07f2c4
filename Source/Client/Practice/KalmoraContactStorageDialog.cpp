#include "Practice/KalmoraContactStorageDialog.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "KalmoraGlobals.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Records/KalmoraScannerFactory.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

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

namespace KalmoraContactStorageDialogLocal {
const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");
const QString Storage = QStringLiteral("SERVICE_STORAGE");
const QString Content = QStringLiteral("STORAGE_CONTENT");
// The right that lets a user change stored documents.
constexpr int DocumentEditing = 10017;

class THourglass
{
public:
    THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QApplication::restoreOverrideCursor(); }
};
} // namespace KalmoraContactStorageDialogLocal

// The "Image files" entry lists *.png as its caption says.
const QString TKalmoraContactStorageDialogForm::FileFilter = QStringLiteral(
    "Image files (*.jpeg *.jpg *.png *.bmp *.tif *.tiff);;Microsoft Word/Open Office (*.doc *.docx *.rtf);;"
    "Microsoft Excel (*.xls *.xlsx);;Adobe PDF (*.pdf);;Word Perfect (*.wpd);;Microsoft Publisher (*.pub);;"
    "Text files (*.txt);;Web pages (*.htm *.html);;Media movies/audio (*.mov *.mp4 *.wmv *.wav *.mp3);;"
    "All files (*.jpeg *.jpg *.png *.bmp *.tiff *.tif *.doc *.docx *.rtf *.xls *.xlsx *.pdf *.pub *.wpd *.txt "
    "*.htm *.html *.mov *.mp4 *.wmv *.wav *.mp3)");

TKalmoraContactStorageDialogForm::TKalmoraContactStorageDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraContactStorageDialogForm"));
    setWindowTitle(QStringLiteral("Kalmora Scan/Import Document"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Scan/Import Document"));
    dsDocument = new TKDataSource(this);
    dsDocument->setObjectName(QStringLiteral("dsDocument"));

    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 6, 10, 0);
    root->addLayout(grid);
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
    grid->addWidget(new QLabel(QStringLiteral(" Description"), this), 0, 0);
    grid->addWidget(edtDescription, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral(" Original File Location"), this), 1, 0);
    grid->addWidget(edtLocation, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral(" Document Date"), this), 2, 0);
    grid->addWidget(edtDocDate, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral(" Document Type"), this), 3, 0);
    grid->addWidget(cbxDocType, 3, 1);
    grid->addWidget(imgFileType, 2, 2, 2, 1);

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
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (btnOK->isEnabled())
            SetModalResult(mrOk);
    });
    connect(btnView, &QPushButton::clicked, this, [this] { ViewDocument(); });
    connect(btnReImport, &QPushButton::clicked, this, [this] { ReImport(); });
    connect(btnScan, &QPushButton::clicked, this, [this] { ScanDocument(); });
    edtLocation->OnButtonClick = [this](QObject *) { ChooseFile(); };
    dsDocument->OnChange = [this](QObject *) { UpdateOK(); };
    dsDocument->OnRequestDefaultValue = [this](QObject *, const QString &ATag, QString &AValue) {
        if (ATag == QLatin1String("CONTACT_ID"))
            AValue = QString::number(FContactID);
        else if (ATag == QLatin1String("DOC_DATE"))
            AValue = QDate::currentDate().toString(Qt::ISODate);
        else if (ATag == QLatin1String("COMPRESSED"))
            AValue = QStringLiteral("N");
    };
    // A save finding no document row makes the rows first.
    dsDocument->OnDataSetEmpty = [this](QObject *, TDataSet *) { CreateDocument(); };
    resize(520, 300);
    setMinimumWidth(480);
}

TKalmoraContactStorageDialogForm::~TKalmoraContactStorageDialogForm()
{
    dsDocument->SetDataSet(nullptr);
}

int TKalmoraContactStorageDialogForm::FileTypeImage() const
{
    const QString type = FDocRec && !FDocRec->IsEmpty() ? FDocRec->FieldByName(QStringLiteral("FILE_TYPE"))->AsString() : QString();
    return DocumentFileTypeImage(type, 0);
}

void TKalmoraContactStorageDialogForm::UpdateFileTypeImage()
{
    imgFileType->setPixmap(QPixmap::fromImage(DocumentFileTypeImages().value(FileTypeImage()).scaled(32, 32)));
}

void TKalmoraContactStorageDialogForm::UpdateOK()
{
    btnOK->setEnabled(dsDocument->Modified() || FStorageChanged);
}

bool TKalmoraContactStorageDialogForm::HasContent() const
{
    return FStorageRec && !FStorageRec->IsEmpty()
           && !FStorageRec->FieldByName(KalmoraContactStorageDialogLocal::Content)->AsBytes().isEmpty();
}

QString TKalmoraContactStorageDialogForm::GetFileType(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    const QString type = info.suffix().toUpper();
    static const QStringList media{QStringLiteral("MOV"), QStringLiteral("MP4"), QStringLiteral("WMV"),
                                   QStringLiteral("MP3"), QStringLiteral("WAV")};
    if (media.contains(type) && info.size() > MaxMediaSize) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Loading movie file"),
                                                QStringLiteral("File is too large."),
                                                QStringLiteral("The file size can not exceed 20 Megabytes (20971520 Bytes)."));
        return QString();
    }
    // The stored type holds at most 8 characters.
    return type.left(8);
}

bool TKalmoraContactStorageDialogForm::CreateDocument()
{
    if (!FDocRec || !FStorageRec || !FDocRec->IsEmpty())
        return false;
    const int id = VarToInt(CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
                                     {QStringLiteral("SEQ_DOCUMENT"), 1}));
    FDocRec->Append();
    FDocRec->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    FDocRec->FieldByName(QStringLiteral("CONTACT_ID"))->SetAsInteger(FContactID);
    FDocRec->FieldByName(QStringLiteral("COMPRESSED"))->SetAsString(QStringLiteral("N"));
    FDocRec->FieldByName(QStringLiteral("DOC_DATE"))->SetValue(QDate::currentDate());
    FDocRec->FieldByName(QStringLiteral("STATUS_PRIMARY"))->SetAsString(QStringLiteral("C"));
    FDocRec->FieldByName(QStringLiteral("STATUS_SECONDARY"))->SetAsString(QStringLiteral("C"));
    FDocRec->FieldByName(QStringLiteral("USER_ID"))->SetAsInteger(LoginUser() ? LoginUser()->ID() : -1);
    FDocRec->Post();
    FStorageRec->Append();
    FStorageRec->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    FStorageRec->Post();
    FCreated = true;
    return true;
}

void TKalmoraContactStorageDialogForm::SetDocumentFields(const QString &AFileType, const QByteArray *AContent)
{
    FDocRec->Edit();
    FDocRec->FieldByName(QStringLiteral("FILE_TYPE"))->SetAsString(AFileType);
    FDocRec->FieldByName(QStringLiteral("COMPRESSED"))->SetAsString(QStringLiteral("N"));
    FDocRec->Post();
    if (AContent) {
        FStorageRec->Edit();
        FStorageRec->FieldByName(KalmoraContactStorageDialogLocal::Content)->SetAsBytes(*AContent);
        FStorageRec->Post();
    }
}

bool TKalmoraContactStorageDialogForm::ImportFile(const QString &AFileName)
{
    const QString type = GetFileType(AFileName);
    if (type.isEmpty())
        return false;
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Import"), QStringLiteral("Cannot read the file."),
                                                AFileName);
        return false;
    }
    const QByteArray bytes = file.readAll();
    FFileName = AFileName;
    CreateDocument();
    SetDocumentFields(type, &bytes);
    edtLocation->ChangeValue(AFileName);
    FStorageChanged = true;
    UpdateFileTypeImage();
    btnView->setEnabled(QFileInfo::exists(AFileName));
    btnOK->setEnabled(true);
    return true;
}

void TKalmoraContactStorageDialogForm::ChooseFile()
{
    const TKalmoraDocumentFileChooser &chooser = KalmoraDocumentFileChooser();
    if (!chooser)
        return;
    const QString file = chooser(this, edtLocation->AsValue(), FileFilter);
    if (!file.isEmpty())
        ImportFile(file);
}

void TKalmoraContactStorageDialogForm::ViewDocument()
{
    using namespace KalmoraContactStorageDialogLocal;
    if (FFileName.isEmpty() && HasContent()) {
        THourglass wait;
        FFileName = WriteViewedDocument(FStorageRec->FieldByName(Content)->AsBytes(),
                                        FDocRec->FieldByName(QStringLiteral("COMPRESSED"))->AsString() == QLatin1String("Y"),
                                        FDocRec->FieldByName(QStringLiteral("FILE_TYPE"))->AsString());
    }
    if (FFileName.isEmpty() || !QFileInfo::exists(FFileName))
        return;
    btnReImport->setEnabled(Granted(DocumentEditing, 2, -1));
    OpenDocumentFile(this, FFileName);
}

void TKalmoraContactStorageDialogForm::ReImport()
{
    if (FFileName.isEmpty() || !FStorageRec || FStorageRec->IsEmpty())
        return;
    {
        KalmoraContactStorageDialogLocal::THourglass wait;
        const QString type = GetFileType(FFileName);
        if (type.isEmpty())
            return;
        QFile file(FFileName);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        SetDocumentFields(type, &bytes);
        FStorageChanged = true;
        btnOK->setEnabled(true);
        btnReImport->setEnabled(false);
        btnView->setEnabled(HasContent());
    }
    btnOK->click();
}

void TKalmoraContactStorageDialogForm::ScanDocument()
{
    QByteArray stream;
    QString format;
    if (!ExecuteScannerDialog(stream, format))
        return;
    CreateDocument();
    SetDocumentFields(format, stream.isEmpty() ? nullptr : &stream);
    FStorageChanged = true;
    btnOK->setEnabled(true);
    btnReImport->setEnabled(true);
    btnView->setEnabled(HasContent());
    FFileName.clear();
    edtLocation->ChangeValue(QString());
    UpdateFileTypeImage();
    if (btnView->isEnabled())
        ViewDocument();
}

bool TKalmoraContactStorageDialogForm::OpenRecords(int ContactID, int DocumentID)
{
    using namespace KalmoraContactStorageDialogLocal;
    FContactID = ContactID;
    FStorageChanged = false;
    FCreated = false;
    FFileName.clear();
    FUpdating = true;
    TStringList types;
    types.SetText(VarToStr(CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("StorageTypes"))));
    cbxDocType->SetItems(types);
    FUpdating = false;
    FDocRec.reset(OpenQuery(Documentation, QStringLiteral("DOCUMENT_DETAIL"), {QStringLiteral("DocumentID")}, {DocumentID}));
    FStorageRec.reset(OpenQuery(Storage, QStringLiteral("STORAGE_DETAIL"), {QStringLiteral("StorageID")}, {DocumentID}));
    if (!FDocRec || !FStorageRec)
        return false;
    dsDocument->DefaultValues().Clear();
    for (const char *field : {"CONTACT_ID", "DOC_DATE", "COMPRESSED"})
        dsDocument->DefaultValues().Add(QString::fromLatin1(field) + QLatin1Char('='));
    dsDocument->SetDataSet(FDocRec.get());
    if (FDocRec->IsEmpty())
        edtDocDate->SetAsDate(QDate::currentDate());
    if (DocumentID > 0) {
        const bool editing = Granted(DocumentEditing, 2, -1);
        for (QWidget *w : std::initializer_list<QWidget *>{edtDocDate, cbxDocType, edtLocation, edtDescription})
            w->setEnabled(editing);
    }
    btnReImport->setEnabled(false);
    btnOK->setEnabled(false);
    return true;
}

int TKalmoraContactStorageDialogForm::Save()
{
    using namespace KalmoraContactStorageDialogLocal;
    CreateDocument();
    dsDocument->ApplyChanges();
    {
        THourglass wait;
        if (FDocRec->FieldByName(QStringLiteral("COMPRESSED"))->AsString() != QLatin1String("Y")) {
            QByteArray content = FStorageRec->FieldByName(Content)->AsBytes();
            CompressStream(content, 3);
            FStorageRec->Edit();
            FStorageRec->FieldByName(Content)->SetAsBytes(content);
            FStorageRec->Post();
            FDocRec->Edit();
            FDocRec->FieldByName(QStringLiteral("COMPRESSED"))->SetAsString(QStringLiteral("Y"));
            FDocRec->Post();
        }
        // The file first: a document row never points at a missing file.
        ApplyChange(Storage, QStringLiteral("STORAGE_DETAIL"), FStorageRec.get());
        ApplyChange(Documentation, QStringLiteral("DOCUMENT_DETAIL"), FDocRec.get());
    }
    const int id = FDocRec->FieldByName(QStringLiteral("ID"))->AsInteger();
    // Every new document is logged as added, however its file came in.
    const bool viewLog = GlobalSettings() && GlobalSettings()->RecordViewLog();
    const int action = FCreated ? (viewLog ? 1 : -1) : FLogAction;
    if (action >= 0 && id > 0)
        CallFunc(Documentation, QStringLiteral("LogDocument"), {-1, id, QDateTime::currentDateTime(), action, 0});
    return id;
}

void TKalmoraContactStorageDialogForm::Finish()
{
    dsDocument->SetDataSet(nullptr);
    FDocRec.reset();
    FStorageRec.reset();
}

int TKalmoraContactStorageDialogForm::Execute(int ContactID, int DocumentID, const QString &AFileName)
{
    int result = -1;
    if (OpenRecords(ContactID, DocumentID)) {
        if (!AFileName.isEmpty())
            ImportFile(AFileName);
        btnView->setEnabled(HasContent());
        UpdateFileTypeImage();
        const bool viewLog = GlobalSettings() && GlobalSettings()->RecordViewLog();
        FLogAction = DocumentID > 0 && viewLog ? 0 : -1;
        if (ShowModal() == mrOk)
            result = Save();
    }
    Finish();
    return result;
}

int TKalmoraContactStorageDialogForm::AddImageByScanner(int ContactID, const QByteArray &AImage, const QString &AFormat)
{
    int result = -1;
    if (OpenRecords(ContactID, -1)) {
        CreateDocument();
        SetDocumentFields(AFormat, AImage.isEmpty() ? nullptr : &AImage);
        edtLocation->ChangeValue(FFileName);
        FStorageChanged = true;
        UpdateFileTypeImage();
        btnOK->setEnabled(true);
        btnView->setEnabled(HasContent());
        FLogAction = -1;
        if (ShowModal() == mrOk)
            result = Save();
    }
    Finish();
    return result;
}
