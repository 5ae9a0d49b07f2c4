// The service entry used when the practice allows several entries in one go:
// every "Add" posts the entry at once (uncommitted, in the dialog's batch)
// and prepares the next one of the same fee; a service posted here can be
// removed again; OK commits the whole batch at once and Cancel (Escape and
// the close button alike) deletes it.
// Services charged before the dialog opened are listed grey and stay.
#pragma once

#include "Accounts/KalmoraNewTreatmentDialog.h"

#include <QHash>
#include <QStringList>
#include <memory>

class TStringList;

class TKalmoraMultipleNewTreatmentDialogForm : public TKalmoraNewTreatmentDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraMultipleNewTreatmentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraMultipleNewTreatmentDialogForm() override;

    void btnAddClick();
    void btnRemoveClick();
    // Replace the single entry's OK and Cancel: the batch is committed or
    // deleted whole.
    void btnOKClick();
    void btnCancelClick();

    // The services posted here and not removed since (IDs as text).
    TStringList *ActiveTransactions() const { return FActiveTransactions.get(); }
    // The transaction of a row of the current-services grid, 0 when none.
    int RowTransactionID(int ARow) const;
    bool IsActiveRow(int ARow) const;

    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void UpdateRemoveState();
    // Takes back what an "Add" cut short had posted.
    void DropPostings();

    std::unique_ptr<TStringList> FActiveTransactions;
    // The fee lines each posted service made; a removed one takes its own.
    QHash<int, QStringList> FFeeLines;
};
