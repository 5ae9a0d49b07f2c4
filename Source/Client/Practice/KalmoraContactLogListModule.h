// The contact log: dated entries kept for any contact (client, group, payor,
// doctor, provider, other contact), each with a category, a comment, an
// optional follow-up date and a reminder for its author. The list shows one
// contact's entries; a modal dialog edits one entry; the contact's own
// screens and billing actions are one click away.
#pragma once

#include "Shell/KalmoraDialog.h"
#include "Shell/KalmoraListModule.h"
#include "Seams.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TKDataSource;
struct TKalmoraScreenAction;
class TKDBTextColumn;
class TKDBDateColumn;
class TKDBCheckBoxColumn;

namespace KalmoraContactLogSeams {
// Runs the entry dialog in place of the modal one when set (tests).
constexpr TSeam<bool(TKDataSource *AContactLog, bool &ACreateReminder)> EntryDialog{"Practice.ContactLog.EntryDialog"};
} // namespace KalmoraContactLogSeams

class TKalmoraContactLogDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraContactLogDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraContactLogDialogForm() override;

    QLabel *lblTitle = nullptr;
    QComboBox *cbxCommentCategory = nullptr;
    QComboBox *cbxResponsibleParty = nullptr;
    QDateEdit *edtContactDate = nullptr;
    QDateEdit *edtFollowupDate = nullptr;
    QPlainTextEdit *memComment = nullptr;
    QCheckBox *chkCompleted = nullptr;
    QCheckBox *chkCreateReminder = nullptr;
    QPushButton *btnOK = nullptr;
    // The contact's name for the title when the entry brings none (a new entry).
    QString ContactName;

    // Edits the entry behind the data source; true on OK, with the state of
    // the reminder box in ACreateReminder.
    bool Execute(int AContactID, TKDataSource *AContactLog, bool &ACreateReminder);
    // The first fault of the input as its hint text; empty when it may be saved.
    QString InputFault() const;
    // The follow-up date shown (null when none).
    QDate FollowupDate() const;
    void SetFollowupDate(const QDate &ADate);
    // OK pressed: checks the input, then closes with OK.
    void OKClicked();

private:
    void Load();
    void Store();
    TKDataSource *FSource = nullptr;
};

class TKalmoraContactLogListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraContactLogListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraContactLogListModuleForm() override;

    QWidget *gbxOptionBar = nullptr;
    QComboBox *cbxOption = nullptr;
    QComboBox *cbxCategory = nullptr;
    TKDataSource *dsContactLog = nullptr;
    TKDBDateColumn *colContactDate = nullptr;
    TKDBTextColumn *colComment = nullptr;
    TKDBTextColumn *colCategory = nullptr;
    TKDBDateColumn *colFollowupDate = nullptr;
    TKDBCheckBoxColumn *colCompleted = nullptr;
    TKDBTextColumn *colUserName = nullptr;
    TKDBTextColumn *colResponsible = nullptr;
    TCustomAction *actEditRecord = nullptr;
    TCustomAction *actSearch = nullptr;
    // The contact actions, by caption.
    QHash<QString, TCustomAction *> ContactActions;

    QString ContactName() const { return FContactName; }
    QString ContactType() const { return FContactType; }
    int ContactID() const;

    void LoadContactLogs();
    void HeaderClicked(int ACol);
    void OptionChanged();
    bool SearchByCategory(const QString &ACategory);
    // New (ALogID -1) or existing entry through the dialog.
    void EditContactLog(int ALogID);
    // Creates the entry's reminder for its follow-up date.
    void CreateReminder(int ALogID, const QDate &AFollowupDate);
    // Enter: the contact's own record screen.
    void OpenContact();

    bool DeleteRecords(const QString &AIDs) override;
    void ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled) override;
    void GetHotKeys(QString &AText) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void ClearSearchResults() override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    // The entry dialog (tests answer it themselves).
    virtual bool RunDialog(TKDataSource *AContactLog, bool &ACreateReminder);
    // The time the reminder counts from.
    virtual QDateTime Now() const { return QDateTime::currentDateTime(); }

private:
    void PrepareNewContactLog(TDataSet *ADataSet);
    void BuildOptionBar();
    void BuildColumns();
    void BuildListActions();
    void BuildContactActions();
    // A row of the contact action table is on for the log's contact type and the user's rights.
    bool ContactActionEnabled(const QString &ACaption, const TKalmoraScreenAction &AAction, const char *ATypes);
    void BindContactActions();
    void UpdateActionVisibility();
    int ContextInt(const char *AName) const;
    // A client's invoices: the client invoice options, then the client's run.
    void ProduceClientInvoice(int AClientID);
    // Leaving the category box searches for the chosen category once.
    void CategoryLeft();

    QString FContactName;
    QString FContactType;
    // The category searched since the box took the focus.
    QString FSearchedCategory;
};

class TKalmoraContactLogListModule : public TKalmoraListModule
{
    Q_OBJECT
    Q_PROPERTY(int ContactID MEMBER FContactID)
    Q_PROPERTY(int OrderBy MEMBER FOrderBy)
    Q_PROPERTY(QString Status MEMBER FStatus)
public:
    explicit TKalmoraContactLogListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::ContactLogs; }
    static QString ModuleName() { return QStringLiteral("M_0_X"); }
    static QString Caption() { return QStringLiteral("Contact Logs"); }
    static QString DisplayFormat() { return QStringLiteral("%s (Contact Logs)"); }
    static int LargeImageIndex() { return 26; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraContactLogListModuleForm>(); }

    int FContactID = -1;
    int FOrderBy = 1;
    QString FStatus = QStringLiteral("A");
};
