/*
 * Lets the user pick another method and description for a payment and hands both back through
 * Execute's reference parameters. The check for a valid method sits in the OK handler that the
 * constructor connects, so Execute copies the values without testing them again.
 */
#include "Accounts/KalmoraChangePaymentDialog.h"

#include "Editors/OrbelEdits.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TKalmoraChangePaymentDialogForm::TKalmoraChangePaymentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraChangePaymentDialogForm"));
    setWindowTitle(QStringLiteral("Change Payment"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Change Payment"));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 6, 10, 0);
    root->addLayout(grid);
    cbxMethods = new TKComboBox(this);
    cbxMethods->setObjectName(QStringLiteral("cbxMethods"));
    cbxMethods->SetStyle(TKComboBoxStyle::kbsDropdownList);
    KalmoraAddCaptionedRow(grid, 0, 0, QStringLiteral(" Payment Method"), cbxMethods);
    edtDescription = new TKTextEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->SetMaxLength(128);
    edtDescription->setMinimumWidth(300);
    KalmoraAddCaptionedRow(grid, 1, 0, QStringLiteral(" Description"), edtDescription);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(10, 4, 10, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // The ID is read only when a value exists, and an ID of 0 or less counts as no method. The
        // return after the hint skips setting mrOk.
        if (!cbxMethods->ValueExists() || cbxMethods->AsInteger() <= 0) {
            FHint.Show(cbxMethods, QStringLiteral("Payment method is missing."));
            return;
        }
        SetModalResult(mrOk);
    });
}

bool TKalmoraChangePaymentDialogForm::Execute(TStrings *PaymentTypes, int &PaymentTypeID, QString &Description)
{
    // A null list leaves the box's items as they are. The items go in before the ID so that there
    // is something to select it from.
    if (PaymentTypes)
        cbxMethods->SetItems(*PaymentTypes);
    cbxMethods->SetAsInteger(PaymentTypeID);
    edtDescription->SetText(Description);
    // Leaving without OK returns before the assignments, so the caller's two variables keep their
    // values.
    if (ShowModal() != mrOk)
        return false;
    PaymentTypeID = cbxMethods->AsInteger();
    Description = edtDescription->Text();
    return true;
}
