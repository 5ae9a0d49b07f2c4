// Pending forms: PDF forms clients filled in wait on the server as documents
// of nobody with their packed PDF under the same ID. The list shows them by
// category and assignee; staff view them, correct category, assignee and
// description, purge them, or attach one to a client, incident and provider,
// after which it is an ordinary stored file of that client.
#pragma once

#include "Shell/KalmoraDialog.h"
#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <memory>

class QLabel;
class QPushButton;
class TDataSet;
class TKCalendarEdit;
class TKComboBox;
class TKDataSource;
class TKDBComboBoxColumn;
class TKMemo;
class TKTextEdit;

class TKalmoraPendingDocumentListModule : public TKalmoraListModule
{
    Q_OBJECT
    // The category and the assigned user listed; 0 for all.
    Q_PROPERTY(int CategoryID MEMBER FCategoryID)
    Q_PROPERTY(int UserID MEMBER FUserID)

public:
    explicit TKalmoraPendingDocumentListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::PendingForms; }
    static QString ModuleName() { return QStringLiteral("M_A_B"); }
    static QString Category() { return QStringLiteral("OPERATIONS"); }
    static QString Caption() { return QStringLiteral("Pending Form(s)"); }
    static int LargeImageIndex() { return 37; }
    static int SmallImageIndex() { return 20; }
    static TKCustomModuleFormClass FormClass();

    int FCategoryID = 0;
    int FUserID = 0;
};

// Writes a form's PDF (always packed) as "Form" + its stamp + "_" + now +
// ".PDF" into the viewed-documents folder; the file name, empty when the
// form has no content or the file could not be written.
QString WritePendingForm(const QByteArray &APacked, const QDateTime &AStamp);

class TKalmoraPendingDocumentListingModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPendingDocumentListingModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QWidget *gbxOptions = nullptr;
    TKComboBox *cbxCategory = nullptr;
    TKComboBox *cbxUsers = nullptr;
    TKDBComboBoxColumn *colCategory = nullptr;
    TKDBComboBoxColumn *colUser = nullptr;
    TCustomAction *actEdit = nullptr;
    TCustomAction *actView = nullptr;
    TCustomAction *actImport = nullptr;

    void LoadForms();
    void EditForm();
    // The file written for the current row ("" when nothing was shown).
    QString ViewForm();
    void ImportForm();
    bool DeleteRecords(const QString &AIDs) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    // Edit, View and Import need a current row, the grid's focus and no flags.
    bool RowActionAllowed() const;
    int CurrentFormID() const;
    void ChooseOption(TKComboBox *ABox, const char *AContext);
};

// What both form dialogs share: the form's stamp and the one PDF copy the
// dialog writes and opens again on every "View Form".
class TKalmoraPendingFormDialogBase : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    using TKalmoraDialogForm::TKalmoraDialogForm;

    QPushButton *btnView = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    void ViewForm();
    const QString &FileName() const { return FFileName; }

protected:
    int FDocumentID = -1;
    QDateTime FStamp;
    QString FFileName;
};

class TKalmoraImportFormDialogForm : public TKalmoraPendingFormDialogBase
{
    Q_OBJECT
public:
    explicit TKalmoraImportFormDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraImportFormDialogForm() override;

    QLabel *lblTitle = nullptr;
    TKDataSource *dsDocument = nullptr;
    TKComboBox *cbxClients = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    TKComboBox *cbxProviders = nullptr;
    TKCalendarEdit *edtDate = nullptr;
    TKComboBox *cbxDocumentTypes = nullptr;
    TKMemo *memDescription = nullptr;
    TKTextEdit *edtComment = nullptr;

    // True when the form was attached.
    bool Execute(int DocumentID);
    // The OK checks in order; false after a warning hint at the control.
    bool CheckInput();
    void ChooseClient(int AClientID);
    void ChooseIncident(int AIncidentID);
    QString FLastHint;
    QWidget *FLastHintControl = nullptr;

private:
    void Hint(QWidget *AControl, const QString &AText);
    void SetProvider(int AProviderID);
    void Save();
    std::unique_ptr<TDataSet> FDocument;
};

class TKalmoraPendingFormEditDialogForm : public TKalmoraPendingFormDialogBase
{
    Q_OBJECT
public:
    explicit TKalmoraPendingFormEditDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraPendingFormEditDialogForm() override;

    QLabel *lblTitle = nullptr;
    TKDataSource *dsForm = nullptr;
    TKComboBox *cbxCategory = nullptr;
    TKComboBox *cbxUsers = nullptr;
    TKMemo *memDescription = nullptr;

    // True when the changes were saved.
    bool Execute(int DocumentID);

private:
    std::unique_ptr<TDataSet> FForm;
};
