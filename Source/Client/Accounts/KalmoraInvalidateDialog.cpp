/*
 * Shows a read-only list of the invoices and payments that an edit or deletion would invalidate,
 * and asks for a yes or no. The constructor builds the whole window with the grid bound to an
 * empty data source; Execute plugs the caller's dataset in for the time the dialog is open and
 * takes it out again. Everything about focus and default buttons leans towards "No", so a stray
 * Enter doesn't confirm. The dialog changes no data itself: the caller acts on the returned
 * answer.
 */
#include "Accounts/KalmoraInvalidateDialog.h"
#include "LocaleFormat.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Shell/KalmoraResources.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TKalmoraInvalidateDialogForm::TKalmoraInvalidateDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraInvalidateDialogForm"));
    setWindowTitle(QStringLiteral("Invalidate Invoices/Payments"));
    resize(560, 380);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Invalidate Invoices/Payments"));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 0);
    root->addLayout(body, 1);
    lblWarning = new QLabel(QStringLiteral("If you edit/delete this item, you will invalidate the following "
                                           "invoice/payment(s):\n\nPlease note that:\n1) Any payments will become "
                                           "unapplied and may have to be reapplied once\n    this invoice has been "
                                           "reissued.\n2) Any invoices that have been transferred can't be "
                                           "invalidated/deleted."),
                            this);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    body->addWidget(lblWarning);

    dsItems = new TDataSource(this);
    grdItems = new TKDBGrid(this);
    grdItems->setObjectName(QStringLiteral("grdItems"));
    // Header, grid lines and whole-row selection are the options asked for; together with ReadOnly
    // this makes the grid a plain list to look at.
    grdItems->SetOptions({kgoHeader, kgoGrid, kgoSelectRow});
    grdItems->ReadOnly = true;
    // Vertical lines only, in the button face colour.
    grdItems->OnCellColoring = [](QObject *, int, int, TColor &, TColor &AGridColor, TKCellState) {
        AGridColor = clBtnFace;
    };
    colGroup = grdItems->AddColumn<TKDBImageColumn>();
    colGroup->SetFieldName(QStringLiteral("GROUPINDEX"));
    colGroup->SetWidth(24);
    colGroup->Header()->SetCaption(QStringLiteral(" "));
    // Without the shared resources the column is still created, but it has no image list to draw
    // from.
    if (KalmoraGlobalResources)
        colGroup->SetImages(KalmoraGlobalResources->imgToolBars);
    // The field is read for the row being painted, not for the dataset's current record, so each
    // line gets its own picture. GROUPINDEX serves directly as the index into the image list: an
    // invoice (0) takes picture 0, a payment (1) picture 1.
    colGroup->OnDrawImage = [this](QObject *, int, int ARow, QPainter &, const QRect &, const QList<QImage> &,
                                   int &AIndex, bool &) {
        AIndex = grdItems->FieldByName(QStringLiteral("GROUPINDEX"), ARow).toInt();
    };
    colTransactionNo = grdItems->AddColumn<TKDBTextColumn>();
    colTransactionNo->SetFieldName(QStringLiteral("TRANSACTION_NO"));
    colTransactionNo->Header()->SetCaption(QStringLiteral("No."));
    // The sign is display text and not part of the field: transaction 1042 is meant to read
    // "#1042".
    colTransactionNo->TextBefore = QStringLiteral("#");
    colTransactionNo->SetWidth(80);
    colDescription = grdItems->AddColumn<TKDBTextColumn>();
    colDescription->SetFieldName(QStringLiteral("DESCRIPTION"));
    colDescription->Header()->SetCaption(QStringLiteral("Description"));
    colDescription->SetWidth(220);
    colDate = grdItems->AddColumn<TKDBDateColumn>();
    colDate->SetFieldName(QStringLiteral("TRANSACTION_DATE"));
    colDate->Header()->SetCaption(QStringLiteral("Date"));
    colDate->SetWidth(90);
    colAmount = grdItems->AddColumn<TKDBNumberColumn>();
    colAmount->SetFieldName(QStringLiteral("AMOUNT"));
    colAmount->Header()->SetCaption(QStringLiteral("Amount"));
    colAmount->FormatMask = LocaleFormat::MoneyMask();
    // Amounts below zero are allowed in this column, since the list may hold credits as well as
    // charges.
    colAmount->AllowNegative = true;
    colAmount->SetWidth(90);
    // dsItems has no dataset yet, so the grid stays empty until Execute supplies one.
    grdItems->SetDataSource(dsItems);
    body->addWidget(grdItems, 1);

    lblQuestion = new QLabel(
        QStringLiteral("Do you want to edit/delete the items and invalidate above invoice(s) or payment(s)?"), this);
    lblQuestion->setObjectName(QStringLiteral("lblQuestion"));
    body->addWidget(lblQuestion);

    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(10, 4, 10, 0), QStringLiteral("Yes"));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    btnCancel->setText(QStringLiteral("No"));
    // "No" is the safe answer: it takes Enter, not "Yes".
    btnOK->setDefault(false);
    // Clearing the default flag alone is not enough: in a QDialog an auto-default button becomes
    // the default again as soon as it gets the focus.
    btnOK->setAutoDefault(false);
    btnCancel->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    // Focus given to the form itself is passed on to "No".
    setFocusProxy(btnCancel);
}

bool TKalmoraInvalidateDialogForm::Execute(TDataSet *ds)
{
    // The dataset stays the caller's: it is borrowed here and must remain open until ShowModal
    // returns.
    dsItems->SetDataSet(ds);
    btnCancel->setFocus();
    // Anything but mrOk counts as "No", including closing the window by other means.
    const bool yes = ShowModal() == mrOk;
    // The data source must let go of the dataset, as the caller may free it right after this call
    // while the dialog lives on.
    dsItems->SetDataSet(nullptr);
    return yes;
}

void TKalmoraInvalidateDialogForm::showEvent(QShowEvent *AEvent)
{
    TKalmoraDialogForm::showEvent(AEvent);
    // The base class handles the show first and may move the focus, so "No" is focused again
    // afterwards. The call in Execute runs before the window is visible and can't guarantee this.
    btnCancel->setFocus();
}
