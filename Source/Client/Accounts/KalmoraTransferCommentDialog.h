// The date and comment of a balance transfer.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <QDateTime>

class QLabel;
class QPushButton;
class TKCalendarEdit;
class TKMemo;

class TKalmoraTransferCommentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraTransferCommentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLabel *lblTitle = nullptr;
    TKCalendarEdit *edtDate = nullptr;
    TKMemo *memComment = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // Starts from today and an empty comment; on OK both take what was entered
    // (the comment keeps its line breaks).
    bool Execute(QDateTime &TransferDate, QString &Comment);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
};
