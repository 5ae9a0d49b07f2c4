/*
 * Shows a transcript in an editor and reports what the user wants done with it as a number kept in
 * FOption. The buttons set FOption before they close the window, and Execute returns it. In
 * read-only use the editing tools are hidden and the text is left to be read. Find and replace
 * works on the whole text at once.
 */
#include "Clinical/KalmoraTranscriptsDialog.h"

#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TKalmoraAudioTranscriptsDialogForm::TKalmoraAudioTranscriptsDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraAudioTranscriptsDialogForm"));
    setWindowTitle(QStringLiteral("Audio Transcripts"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddDialogTitleStrip(this, root, QStringLiteral("Audio Transcripts"));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 0);
    root->addLayout(body, 1);
    memTranscripts = new QPlainTextEdit(this);
    memTranscripts->setObjectName(QStringLiteral("memTranscripts"));
    auto *caption = new QLabel(QStringLiteral("Transcript:"), this);
    caption->setBuddy(memTranscripts);
    body->addWidget(caption);
    body->addWidget(memTranscripts, 1);
    // The doubled ampersand shows as one; a single one would mark a shortcut letter.
    grpFindReplace = new QGroupBox(QStringLiteral("Find && Replace"), this);
    grpFindReplace->setObjectName(QStringLiteral("grpFindReplace"));
    auto *form = new QFormLayout(grpFindReplace);
    edtFind = new QLineEdit(grpFindReplace);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtReplace = new QLineEdit(grpFindReplace);
    edtReplace->setObjectName(QStringLiteral("edtReplace"));
    form->addRow(QStringLiteral("Text to find"), edtFind);
    form->addRow(QStringLiteral("Replace with"), edtReplace);
    btnReplaceAll = new QPushButton(QStringLiteral("Replace all"), grpFindReplace);
    btnReplaceAll->setObjectName(QStringLiteral("btnReplaceAll"));
    // Keeps Enter in the find or replace field from setting off a replacement as the automatic
    // default.
    btnReplaceAll->setAutoDefault(false);
    form->addRow(QString(), btnReplaceAll);
    body->addWidget(grpFindReplace);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 16, 0);
    row->addStretch();
    const auto button = [this, row](QPushButton *&AButton, const char *AName, const char *ACaption) {
        AButton = new QPushButton(QString::fromLatin1(ACaption), this);
        AButton->setObjectName(QString::fromLatin1(AName));
        row->addWidget(AButton);
    };
    button(btnOverwrite, "btnOverwrite", "Overwrite");
    button(btnAmend, "btnAmend", "Amend");
    button(btnCancel, "btnCancel", "Cancel");
    root->addLayout(row);
    resize(640, 700);

    connect(btnReplaceAll, &QPushButton::clicked, this, [this] { ReplaceAll(); });
    connect(btnOverwrite, &QPushButton::clicked, this, [this] {
        // Overwriting loses the existing text, so it must be confirmed. Without
        // KalmoraCustomResources there is nobody to ask, and the click does nothing.
        if (!KalmoraCustomResources
            || !KalmoraCustomResources->ShowConfirmation(
                QStringLiteral("Audio Transcripts"), QStringLiteral("Are you sure you want to proceed with replacing existing text?"),
                QStringLiteral("Audio Transcripts")))
            return;
        FOption = 0;
        SetModalResult(mrOk);
    });
    // Amend closes at once, without the question that Overwrite asks.
    connect(btnAmend, &QPushButton::clicked, this, [this] {
        FOption = 1;
        SetModalResult(mrOk);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        FOption = -1;
        SetModalResult(mrCancel);
    });
}

void TKalmoraAudioTranscriptsDialogForm::ReplaceAll()
{
    const QString find = edtFind->text();
    // An empty find text must stop here, because QString::replace would match it between all the
    // characters.
    if (memTranscripts->toPlainText().isEmpty() || find.isEmpty())
        return;
    QString text = memTranscripts->toPlainText();
    // One pass over the text, in which inserted text is not searched again: replacing "mg" by
    // "mg/ml" ends after one round. "Pain, pain" with "pain" to "ache" gives "ache, ache".
    text.replace(find, edtReplace->text(), Qt::CaseInsensitive);
    // Setting the text anew also drops the editor's undo history and cursor position.
    memTranscripts->setPlainText(text);
    edtFind->clear();
    edtReplace->clear();
}

int TKalmoraAudioTranscriptsDialogForm::Execute(QString &ATranscripts, bool AReadOnly)
{
    if (ATranscripts.isEmpty())
        return -1;
    // The form may be shown again, so the last answer must not survive into this one.
    FOption = -1;
    memTranscripts->setPlainText(ATranscripts);
    memTranscripts->setReadOnly(AReadOnly);
    // The read-only view gives the editor more height, as the find and replace box is hidden.
    memTranscripts->setMinimumHeight(AReadOnly ? 620 : 512);
    for (QWidget *w : std::initializer_list<QWidget *>{grpFindReplace, btnOverwrite, btnAmend})
        w->setVisible(!AReadOnly);
    btnCancel->setText(AReadOnly ? QStringLiteral("Close") : QStringLiteral("Cancel"));
    // Covers closing the window without a button, where no click handler has set FOption.
    if (ShowModal() != mrOk)
        FOption = -1;
    // Happens after a cancel as well, so the caller should look at the answer before using the
    // text.
    if (!AReadOnly)
        ATranscripts = memTranscripts->toPlainText();
    return FOption;
}
