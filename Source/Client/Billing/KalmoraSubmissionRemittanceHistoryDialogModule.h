// "Submission & Remittance History" ("M_0_Z"): for one billed charge line
// (a transaction fee), the claims it went out on and the remittance lines
// that came back for it. The account views open it by name for the fee under
// the cursor; it has no menu entry of its own and changes nothing.
#pragma once

#include "Shell/KalmoraDialogModule.h"

#include <memory>

class QLabel;
class QPushButton;
class TDataSet;
class TDataSource;
class TKDBGrid;

class TKalmoraSubmissionRemittanceHistoryDialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraSubmissionRemittanceHistoryDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraSubmissionRemittanceHistoryDialogModuleForm() override;

    // Fills both grids for the charge line; without its submissions the
    // remittance grid stays empty too.
    void LoadHistory(int ATransactionFeeID);

    TKDBGrid *grdSubmission = nullptr;
    TKDBGrid *grdRemittance = nullptr;
    QPushButton *btnClose = nullptr;

    TDataSet *Submissions() const { return FSubmissions.get(); }
    TDataSet *Remittances() const { return FRemittances.get(); }

private:
    TDataSource *FSubmissionSource = nullptr;
    TDataSource *FRemittanceSource = nullptr;
    std::unique_ptr<TDataSet> FSubmissions;
    std::unique_ptr<TDataSet> FRemittances;
};

class TKalmoraSubmissionRemittanceHistoryDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
    Q_PROPERTY(int TransactionFeeID MEMBER FTransactionFeeID)
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_0_Z"); }
    static int LargeImageIndex() { return 38; }
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraSubmissionRemittanceHistoryDialogModuleForm>();
    }
    int FTransactionFeeID = 0;
};
