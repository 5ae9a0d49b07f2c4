// Changes the method and description of a recorded payment.
#pragma once

#include "Shell/KalmoraWarningHint.h"
#include "Shell/KalmoraDialog.h"

class QLabel;
class QPushButton;
class TKComboBox;
class TKTextEdit;
class TStrings;

class TKalmoraChangePaymentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraChangePaymentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLabel *lblTitle = nullptr;
    TKComboBox *cbxMethods = nullptr;
    TKTextEdit *edtDescription = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // PaymentTypes: lines of name "=" ID. On OK both values take the choice.
    bool Execute(TStrings *PaymentTypes, int &PaymentTypeID, QString &Description);
    const QString &HintText() const { return FHint.Text(); }

private:
    TKalmoraWarningHint FHint;
};
