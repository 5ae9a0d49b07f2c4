// The manual split of one charge between its paying parties: the shares
// are typed on a working copy of the charge and copied back only on OK,
// when they add up to the charge.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <memory>

class QLabel;
class QPushButton;
class TKGrid;
class TKalmoraCharge;

class TKalmoraNewTreatmentSplittingDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraNewTreatmentSplittingDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraNewTreatmentSplittingDialogForm() override;

    // True on OK: the party shares of ACharge were replaced.
    bool Execute(const QString &ACaption, TKalmoraCharge *ACharge);

    // A share typed into row ARow of the working copy; false when refused.
    bool AcceptPartyAmount(int ARow, const QString &AText);
    void btnOKClick();
    TKalmoraCharge *WorkingCharge() const { return FCharge.get(); }
    int TotalColumn() const { return FTotalColumn; }
    QWidget *HintControl() const { return FHintControl; }
    const QString &HintText() const { return FHintText; }

    QLabel *lblTitle = nullptr;
    TKGrid *grdBillingParties = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void Recalculate();

    std::unique_ptr<TKalmoraCharge> FCharge;
    int FTotalColumn = 2;
    QWidget *FHintControl = nullptr;
    QString FHintText;
};
