/*
 * Asks for the date and comment of a transfer and hands them back on OK. Execute resets both
 * fields, lends the memo to the spell checker while the dialog is open and copies the entries out
 * only after OK. The memo's key events pass through eventFilter, which turns Escape into a click
 * on Cancel.
 */
#include "Accounts/KalmoraTransferCommentDialog.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellCheck.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TKalmoraTransferCommentDialogForm::TKalmoraTransferCommentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraTransferCommentDialogForm"));
    setWindowTitle(QStringLiteral("Transfer Date/Comment"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Transfer Date/Comment"));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(10, 6, 10, 0);
    root->addLayout(grid, 1);
    edtDate = new TKCalendarEdit(this);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    KalmoraAddCaptionedRow(grid, 0, 0, QStringLiteral(" Transfer Date"), edtDate);
    memComment = new TKMemo(this);
    grid->addWidget(KalmoraCaptionFor(memComment, QStringLiteral(" Comment")), 1, 0, 1, 2);
    memComment->setObjectName(QStringLiteral("memComment"));
    memComment->SetMaxLength(4096);
    memComment->setMinimumSize(360, 110);
    // Without this the memo's keys never reach eventFilter below.
    memComment->installEventFilter(this);
    grid->addWidget(memComment, 2, 0, 1, 2);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(10, 4, 10, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // Nothing is checked here, so an empty comment is accepted.
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

bool TKalmoraTransferCommentDialogForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The memo would keep Escape for itself; here it cancels the dialog.
    if (AWatched == memComment && AEvent->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Escape) {
        // Clicking the button gives Escape the same path as Cancel itself; returning true keeps
        // the key from the memo.
        btnCancel->click();
        return true;
    }
    return TKalmoraDialogForm::eventFilter(AWatched, AEvent);
}

bool TKalmoraTransferCommentDialogForm::Execute(QDateTime &TransferDate, QString &Comment)
{
    // Cleared before the dialog opens, so a cancel leaves the caller an empty comment but an
    // unchanged TransferDate.
    Comment.clear();
    edtDate->SetAsDate(QDate::currentDate());
    memComment->SetText(QString());
    // The resources or their checker may be absent; the dialog then works without spell checking.
    TKalmoraSpellChecker *spelling = KalmoraGlobalResources ? KalmoraGlobalResources->SpellCheck() : nullptr;
    if (spelling)
        spelling->AttachEdit(memComment);
    // The result is held rather than returned at once, so the memo is detached after a cancel as
    // well as after OK.
    const bool ok = ShowModal() == mrOk;
    if (spelling)
        spelling->DetachEdit(memComment);
    if (!ok)
        return false;
    Comment = memComment->Text();
    // The transfer is stamped at midnight of the chosen day, with no trace of the time of entry.
    TransferDate = QDateTime(edtDate->AsDate(), QTime(0, 0));
    return true;
}
