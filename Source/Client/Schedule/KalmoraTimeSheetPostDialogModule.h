// "Post Timesheet...": the finalized timesheets of a provider (or of all)
// up to a date become service charges, one batch committed at once, and the
// timesheets are then marked posted. Only one user posts at a time (process
// lock 21190, record 0).
#pragma once

#include "Shell/KalmoraDialogModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>

class QLabel;
class QProgressBar;
class QPushButton;
class TDataSet;
class TKCalendarEdit;
class TKComboBox;

class TKalmoraTimeSheetPostDialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraTimeSheetPostDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    void btnPostClick();
    // Fills the provider box (all providers or the user's own) and the date.
    void ViewInitialize();

    TKComboBox *cbxProviders = nullptr;
    TKCalendarEdit *edtDate = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblProgress = nullptr;
    QLabel *lblProgress2 = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *btnPost = nullptr;
    QPushButton *btnClose = nullptr;

private:
    enum class TRowOutcome { Posted, Skipped, Stop };
    // Why the walk over the charge rows ended.
    enum class TRunEnd { Done, Stopped };

    bool CheckEntries();
    // Creates the charges of every row; FBatchID is the batch once known.
    TRunEnd PostRows(TDataSet *ARows);
    TRowOutcome PostRow(TDataSet *ARow);
    // Commits the batch and marks its timesheets posted; false keeps the
    // dialog open.
    bool CommitBatch();
    void SetIdle();

    int FBatchID = 0;
};

class TKalmoraTimeSheetPostModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_B_R"); }
    static int ID() { return KalmoraActionRights::PostTimesheet; }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Post Timesheet..."); }
    static bool MenuSeparator() { return true; }
    static int GroupID() { return 3; }
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraTimeSheetPostDialogModuleForm>();
    }
};
