// Editing one posted service: the service entry dialog loaded from the
// transaction, its posted shares and its provider splits. OK saves one of
// two ways: a change that touches the money (incident, date, fee, provider,
// counts, amount, compensation, shares, splits) posts the service anew and
// removes the old one; a change of details only (description, billing
// provider, modifiers, locations, flags, statistics) updates it in place.
// Invoices and payments that a change would invalidate are shown first and
// the user may refuse.
#pragma once

#include "Accounts/KalmoraNewTreatmentDialog.h"
#include "Seams.h"

#include <memory>

class QWidget;
class TDataSet;
class TKalmoraCharge;

namespace KalmoraEditTreatmentSeams {
// Decides over the rows of "VALIDATE_TRANSACTION" (true: go on); unset, the
// invalidate dialog asks.
constexpr TSeam<bool(QWidget *AOwner, TDataSet *ARows)> InvalidateDialog{"Accounts.EditTreatment.InvalidateDialog"};
} // namespace KalmoraEditTreatmentSeams

class TKalmoraEditTreatmentDialogForm : public TKalmoraNewTreatmentDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraEditTreatmentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraEditTreatmentDialogForm() override;

    // The incident of the service when it was saved, else -1 (also when it
    // could not be loaded or the user refused the invalidation).
    int Edit(int TransactionID);

    bool ApplyCharges(TStrings *AWarnings, bool ACheckRate) override;
    void UpdateControlStates() override;
    // The old posting stays until the new one is committed (see Edit).
    void DeleteTransaction(int ATransactionID) override;

    void btnOKClick();
    void btnSelectAllClick();
    void btnSplitInfoClick();
    void btnNewIncidentStatisticsClick();

    bool IsChargeChanged(const TKalmoraCharge *ACharge) const;
    bool IsDetailChanged(const TKalmoraCharge *ACharge) const;
    const TKalmoraCharge *OriginalCharge() const { return FOriginalCharge.get(); }
    bool StatisticsChanged() const { return FStatisticsChanged; }
    bool RuleChanged() const { return FRuleChanged; }
    bool SplitInfoChanged() const { return FSplitInfoChanged; }

protected:
    void CompareRules();
    bool ConfirmInvalidation(TDataSet *ADataSet);

private:
    void LoadSplits(int TransactionID, TKalmoraCharge &ACharge);
    bool TakePostedShares(int TransactionID, TKalmoraCharge &ACharge);
    void CompareStatistics();
    int Save();
    int Replace(TKalmoraCharge *ACharge);

    std::unique_ptr<TKalmoraCharge> FOriginalCharge;
    bool FStatisticsChanged = false;
    bool FRuleChanged = false;
    bool FSplitInfoChanged = false;
};
