// The comment editor: a titled multi-line text with an optional length
// counter and an optional "Attachment Included" box.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TKalmoraCommentDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKalmoraCommentDialogForm(QWidget *AParent = nullptr);
    ~TKalmoraCommentDialogForm() override;

    // Shows the dialog modally; on OK Comments (trimmed) and
    // AttachmentIncluded take the dialog's values. MaxLen 0: no limit.
    bool Execute(const QString &ATitle, bool ShowAttachmentIncluded, QString &Comments, bool &AttachmentIncluded,
                 int MaxLen = 1024, bool AReadOnly = false);

    QLabel *lblTitle = nullptr;
    QLabel *lblCharCount = nullptr;
    QPlainTextEdit *edtComments = nullptr;
    QCheckBox *chkAttachmentIncluded = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void UpdateCounter();
    int FMaxLen = 1024;
};
