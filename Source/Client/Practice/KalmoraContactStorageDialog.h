// Creates or edits one document kept for a contact and its stored file: a
// DOCUMENT row with the document's properties and a DOC_STORAGE row with
// the file, both under one ID. Files are imported from disk or scanned,
// viewed (and changed) in their own program and imported again; the file
// is stored zlib-packed at the highest level.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <memory>

class QLabel;
class QPushButton;
class TDataSet;
class TKButtonEdit;
class TKCalendarEdit;
class TKComboBox;
class TKDataSource;
class TKMemo;

class TKalmoraContactStorageDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraContactStorageDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraContactStorageDialogForm() override;

    QLabel *lblTitle = nullptr;
    TKDataSource *dsDocument = nullptr;
    TKMemo *edtDescription = nullptr;
    TKButtonEdit *edtLocation = nullptr;
    TKCalendarEdit *edtDocDate = nullptr;
    TKComboBox *cbxDocType = nullptr;
    QLabel *imgFileType = nullptr;
    QPushButton *btnView = nullptr;
    QPushButton *btnReImport = nullptr;
    QPushButton *btnScan = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // DocumentID -1 creates a document, a positive ID edits it; a file name
    // is imported at once. The document's ID on OK, else -1.
    int Execute(int ContactID, int DocumentID, const QString &AFileName = QString());
    // A new document of a scanned image ("BMP" or "JPEG"); its ID on OK, else -1.
    int AddImageByScanner(int ContactID, const QByteArray &AImage, const QString &AFormat);

    // The upper-case extension of a file; empty (after the message) for a
    // movie or sound file above 20 MB.
    QString GetFileType(const QString &AFileName);
    // Takes a file into the document; false when it was not taken.
    bool ImportFile(const QString &AFileName);
    void ViewDocument();
    void ReImport();
    void ScanDocument();
    // The " Original File Location" button: choose a file and import it.
    void ChooseFile();

    static constexpr qint64 MaxMediaSize = 20971520;
    static const QString FileFilter;

    // The records while the dialog runs, and the file imported or viewed.
    TDataSet *DocumentRecord() const { return FDocRec.get(); }
    TDataSet *StorageRecord() const { return FStorageRec.get(); }
    const QString &FileName() const { return FFileName; }
    int FileTypeImage() const;

private:
    bool OpenRecords(int ContactID, int DocumentID);
    // Appends both rows under one new ID when the document has none; true
    // when it did.
    bool CreateDocument();
    void SetDocumentFields(const QString &AFileType, const QByteArray *AContent);
    bool HasContent() const;
    void UpdateFileTypeImage();
    void UpdateOK();
    // Packs, sends storage then document, logs; the document's ID.
    int Save();
    void Finish();

    std::unique_ptr<TDataSet> FDocRec;
    std::unique_ptr<TDataSet> FStorageRec;
    int FContactID = -1;
    bool FStorageChanged = false;
    bool FCreated = false;
    int FLogAction = -1;
    QString FFileName;
};
