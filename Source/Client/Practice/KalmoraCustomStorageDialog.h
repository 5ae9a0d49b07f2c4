// What every dialog that keeps a stored file shares: a DOCUMENT row with the
// file's properties and a DOC_STORAGE row with its content under one ID
// drawn from "SEQ_DOCUMENT", files imported from disk or scanned, viewed (and
// changed) in their own program and imported again, the content packed
// (zlib, highest level) only when the dialog saves, the storage row sent
// before the document row and the record logged. The contact and the client
// dialogs lay out their own properties and add their own checks.
#pragma once

#include "Shell/KalmoraDialog.h"
#include "Shell/KalmoraWarningHint.h"
#include "Catalogue/KalmoraModules.h"

#include <QList>
#include <QStringList>
#include <memory>

class QGridLayout;
class QLabel;
class QPushButton;
class TDataSet;
class TKButtonEdit;
class TKCalendarEdit;
class TKComboBox;
class TKDataSource;
class TKMemo;

class TKalmoraCustomStorageDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    // AObjectName names the form; ATitle is the strip's title and, after
    // "Kalmora ", the window's.
    TKalmoraCustomStorageDialogForm(QObject *AOwner, QWidget *AParent, const QString &AObjectName,
                                    const QString &ATitle);
    ~TKalmoraCustomStorageDialogForm() override;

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

    // The upper-case extension of a file; empty (after the message) for a
    // movie or sound file above 20 MB. ARefused tells a refusal from a file
    // without extension.
    QString GetFileType(const QString &AFileName, bool *ARefused = nullptr);
    // Takes a file into the document; false when it was not taken.
    bool ImportFile(const QString &AFileName);
    virtual void ViewDocument();
    virtual void ReImport();
    void ScanDocument();
    // The " Original File Location" button: choose a file and import it.
    void ChooseFile();

    static constexpr qint64 MaxMediaSize = 20971520;
    static const QString FileFilter;
    // The right that lets a user change stored files.
    static constexpr int DocumentEditing = KalmoraScreens::DocumentEditor;
    // Whether this call may change the record: one being created here, or
    // an existing one with the edit right. Scanning, importing, Re-Import
    // and OK follow it.
    bool MayChange() const;

    // The records while the dialog runs, and the file imported or viewed.
    TDataSet *DocumentRecord() const { return FDocRec.get(); }
    // The warning the last check showed ("" when none), and where.
    const QString &LastHint() const { return FHint.Text(); }
    QWidget *LastHintControl() const { return FHint.Control(); }
    TDataSet *StorageRecord() const { return FStorageRec.get(); }
    const QString &FileName() const { return FFileName; }
    int FileTypeImage() const;

protected:
    // Rows 0.. of the properties; the derived dialog places its controls.
    QGridLayout *FGrid = nullptr;
    int FContactID = -1;
    bool FStorageChanged = false;
    bool FCreated = false;
    // The record existed before this call.
    bool FExisting = false;
    // LogDocument's action for a record opened (not created) in this call; -1 none.
    int FLogAction = -1;
    QString FFileName;
    // An empty file is packed too (the contact dialog stores every file packed).
    bool FPackEmptyContent = false;

    // Fills the type list, opens both rows for ADocumentID and binds them;
    // false when a row did not come back. For an existing record the
    // property controls follow the edit right.
    bool OpenRecords(int AContactID, int ADocumentID);
    // Appends both rows under one new ID when the document has none; true
    // when it did.
    bool CreateDocument();
    void SetDocumentFields(const QString &AFileType, const QByteArray *AContent);
    // Reads a file to import; false after telling the user when it cannot be read.
    bool ReadImported(const QString &AFileName, QByteArray &ABytes);
    bool HasContent() const;
    void UpdateFileTypeImage();
    void UpdateOK();
    // The content a new scan or AddImageByScanner brings.
    void TakeScannedImage(const QByteArray &AImage, const QString &AFormat);
    // Shows the dialog with these memos under the live spelling checker,
    // which lets go of them however the dialog ends.
    TModalResult ShowSpellChecked(const QList<QWidget *> &AMemos);
    // Packs, sends storage then document, logs; the document's ID.
    int Save();
    void Finish();
    // A warning hint at a control (the OK checks); hidden again by a change.
    void ShowFieldHint(QWidget *AControl, const QString &AText) { FHint.Show(AControl, AText); }
    void HideFieldHint() { FHint.Hide(); }
    // Logs as viewed what was opened, as added what was created.
    void LogOpened(int ADocumentID);

    // The controls that follow the edit right for an existing record.
    virtual QList<QWidget *> PropertyControls() const;
    // Fields of a new document row beyond those every stored file gets.
    virtual void NewDocumentFields(TDataSet *) {}
    // The fields the data source fills for a new row.
    virtual QStringList DefaultFields() const;
    // A default value the data source asks for beyond CONTACT_ID, DOC_DATE, COMPRESSED.
    virtual void DefaultValue(const QString &, QString &) {}
    // The checks OK runs; true closes the dialog.
    virtual bool CheckOK() { return true; }

private:
    TKalmoraWarningHint FHint{TKalmoraWarningHint::TStyle::OwnBalloon};
    std::unique_ptr<TDataSet> FDocRec;
    std::unique_ptr<TDataSet> FStorageRec;
};
