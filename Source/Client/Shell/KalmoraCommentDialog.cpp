/*
 * Builds a small modal editor for a comment and hands the result back through Execute's reference
 * parameters. The constructor makes the controls and wires one text handler that enforces the
 * limit in FMaxLen and refreshes the counter. Execute loads the controls for each run, attaches
 * the spell checker when there is one and copies values out only after OK.
 */
#include "Shell/KalmoraCommentDialog.h"

#include "Colors.h"
#include "Finally.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellCheck.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The dialogs' header band with its white title.
QWidget *MakeHeader(QWidget *AParent, QLabel *&ATitle)
{
    auto *header = new QWidget(AParent);
    header->setObjectName(QStringLiteral("Gradient"));
    header->setFixedHeight(58);
    // A plain child widget fills itself with its palette's Window colour only with this on;
    // without it the white title would stand on the dialog's light background.
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, QColor(0x4C, 0x56, 0x6A));
    header->setPalette(pal);
    ATitle = new QLabel(header);
    QFont f = ATitle->font();
    f.setPointSize(12);
    f.setBold(true);
    ATitle->setFont(f);
    QPalette lp = ATitle->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    ATitle->setPalette(lp);
    auto *l = new QHBoxLayout(header);
    l->setContentsMargins(16, 0, 16, 0);
    l->addWidget(ATitle);
    return header;
}
}

TKalmoraCommentDialogForm::TKalmoraCommentDialogForm(QWidget *AParent)
    : QDialog(AParent)
{
    setWindowTitle(QStringLiteral("Comments"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->addWidget(MakeHeader(this, lblTitle));
    lblTitle->setText(QStringLiteral("Comments"));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 0);
    lblCharCount = new QLabel(this);
    lblCharCount->setAlignment(Qt::AlignRight);
    lblCharCount->setVisible(false);
    body->addWidget(lblCharCount);
    edtComments = new QPlainTextEdit(this);
    edtComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    body->addWidget(edtComments);
    chkAttachmentIncluded = new QCheckBox(QStringLiteral("Attachment Included"), this);
    body->addWidget(chkAttachmentIncluded);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    body->addLayout(buttons);
    root->addLayout(body);
    resize(480, 320);
    // The look of the program's dialogs: the light form colour, themed controls.
    setAutoFillBackground(true);
    QPalette pal = palette();
    // TColor keeps blue in the high byte: 0xF4EFEC is red 236, green 239, blue 244.
    pal.setColor(QPalette::Window, ColorToQColor(0xF4EFEC));
    setPalette(pal);
    ApplyKalmoraTheme(this, 1.0);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtComments, &QPlainTextEdit::textChanged, this, [this] {
        // The limit holds for typed and pasted text alike.
        if (FMaxLen > 0 && edtComments->toPlainText().size() > FMaxLen) {
            // With a limit of 1024, a paste that brings the text to 1030 characters costs the last
            // six of the whole text, wherever the paste went in.
            const QString cut = edtComments->toPlainText().left(FMaxLen);
            // setPlainText would raise textChanged again and re-enter this handler. It also puts
            // the cursor at the start, hence the move to the end.
            QSignalBlocker block(edtComments);
            edtComments->setPlainText(cut);
            edtComments->moveCursor(QTextCursor::End);
        }
        UpdateCounter();
    });
}

TKalmoraCommentDialogForm::~TKalmoraCommentDialogForm() = default;

void TKalmoraCommentDialogForm::UpdateCounter()
{
    // Counts the text as it stands, before Execute trims it: "  abc " shows 6 and comes back as 3
    // characters.
    lblCharCount->setText(QStringLiteral("%1/%2 Characters").arg(edtComments->toPlainText().size()).arg(FMaxLen));
}

bool TKalmoraCommentDialogForm::Execute(const QString &ATitle, bool ShowAttachmentIncluded, QString &Comments,
                                        bool &AttachmentIncluded, int MaxLen, bool AReadOnly)
{
    lblTitle->setText(ATitle);
    // Has to precede setPlainText, whose change handler cuts by FMaxLen: otherwise the new text
    // could be cut to the previous run's limit.
    FMaxLen = MaxLen;
    edtComments->setPlainText(Comments);
    edtComments->setReadOnly(AReadOnly);
    lblCharCount->setVisible(MaxLen > 0);
    UpdateCounter();
    chkAttachmentIncluded->setVisible(ShowAttachmentIncluded);
    chkAttachmentIncluded->setChecked(AttachmentIncluded);
    chkAttachmentIncluded->setEnabled(!AReadOnly);

    // Live spelling while the dialog is open, detached on every way out.
    TKalmoraSpellChecker *speller = KalmoraGlobalResources ? KalmoraGlobalResources->SpellCheck() : nullptr;
    // Made before AttachEdit, so that a failure there detaches as well.
    const TFinally detach{[speller, edit = edtComments] {
        if (speller)
            speller->DetachEdit(edit);
    }};
    if (speller)
        speller->AttachEdit(edtComments);
    if (exec() != QDialog::Accepted)
        return false;
    // Cancel has returned by now with the caller's values untouched. A read-only run ended with OK
    // trims Comments too, and a hidden box gives back the value it was loaded with.
    Comments = edtComments->toPlainText().trimmed();
    AttachmentIncluded = chkAttachmentIncluded->isChecked();
    return true;
}
