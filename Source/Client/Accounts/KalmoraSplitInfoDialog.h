// How one charge's amount is divided between providers for their
// compensation: rows of a provider and an amount, flagged and marked
// deleted by the toolbar's actions. OK refuses rows without a provider and
// a total above the charge. The rows stay in the table given (deleted ones
// marked "Y"); ApplySplitInfoRows turns them into the charge's splits.
#pragma once

#include "Currency.h"
#include "Shell/KalmoraDialog.h"

#include <QSet>

class QAction;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TDataSet;
class TKGrid;
class TKalmoraCharge;

class TKalmoraSplitInfoDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraSplitInfoDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraSplitInfoDialogForm() override;

    bool Execute(Currency MaxAmount, TDataSet *ds);

    // The grid's columns and what the rows hold.
    enum { colFlag, colProvider, colAmount };
    // The toolbar picture of a flagged row.
    static constexpr int FlagImage = 2;
    // A typed amount also sets the row's second amount.
    void SetRowAmount(int ARow, const QString &AText);
    void SetRowProvider(int ARow, int AProviderID);
    bool Flagged(int ARow) const { return FSelections.contains(ARow); }
    bool Deleted(int ARow) const;
    // Every row's amount, deleted ones included, as the footer shows it.
    Currency Total() const;
    void btnOKClick();

    QWidget *HintControl() const { return FHintControl; }
    const QString &HintText() const { return FHintText; }

    QLabel *lblTitle = nullptr;
    TKGrid *grdSplits = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QAction *actNewSplitInfo = nullptr;
    QAction *actDeleteSplitInfo = nullptr;
    QAction *actSelectSplitInfo = nullptr;
    QAction *actDeselectSplitInfo = nullptr;
    QAction *actSelectAllSplitInfo = nullptr;
    QAction *actDeselectAllSplitInfo = nullptr;

private:
    // The form's parts, built by the constructor in this order.
    void CreateToolBar(QVBoxLayout *ARoot);
    void CreateGrid(QVBoxLayout *ARoot);
    void ConnectActions();
    void ConnectGrid();
    void SetFlag(int ARow, bool AFlag);
    void UpdateActions();
    void UpdateFooter();
    void ShowHintAtGrid(const QString &AHeader, const QRect *ARect);
    void SaveRows();

    Currency FMaxAmount;
    QSet<int> FSelections;
    TDataSet *FData = nullptr;
    QWidget *FHintControl = nullptr;
    QString FHintText;
};

// The rows' providers and amounts (deleted rows left out) become the
// charge's splits; what the rows leave of the amount goes to the performing
// provider when the rows name no split of his.
void ApplySplitInfoRows(TKalmoraCharge &ACharge, TDataSet *ds);
