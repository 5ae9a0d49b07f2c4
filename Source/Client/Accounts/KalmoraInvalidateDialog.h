// The warning before a service is edited or deleted that invoices or
// payments hang on: it lists them and asks whether to go on.
#pragma once

#include "Shell/KalmoraDialog.h"

class QLabel;
class QPushButton;
class TDataSet;
class TDataSource;
class TKDBGrid;
class TKDBImageColumn;
class TKDBTextColumn;
class TKDBDateColumn;
class TKDBNumberColumn;

class TKalmoraInvalidateDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraInvalidateDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLabel *lblTitle = nullptr;
    QLabel *lblWarning = nullptr;
    QLabel *lblQuestion = nullptr;
    TDataSource *dsItems = nullptr;
    TKDBGrid *grdItems = nullptr;
    TKDBImageColumn *colGroup = nullptr;
    TKDBTextColumn *colTransactionNo = nullptr;
    TKDBTextColumn *colDescription = nullptr;
    TKDBDateColumn *colDate = nullptr;
    TKDBNumberColumn *colAmount = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // ds: open, with "GROUPINDEX" (0 invoice, 1 payment), "TRANSACTION_NO",
    // "DESCRIPTION", "TRANSACTION_DATE" and "AMOUNT". True for "Yes".
    bool Execute(TDataSet *ds);

protected:
    void showEvent(QShowEvent *AEvent) override;
};
