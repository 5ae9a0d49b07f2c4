// Shows a dictation's transcript for review before it is used (find and
// replace, then overwrite or amend), or a record's transcript history read-only.
#pragma once

#include "Shell/KalmoraDialog.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TKalmoraAudioTranscriptsDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraAudioTranscriptsDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QPlainTextEdit *memTranscripts = nullptr;
    QGroupBox *grpFindReplace = nullptr;
    QLineEdit *edtFind = nullptr;
    QLineEdit *edtReplace = nullptr;
    QPushButton *btnReplaceAll = nullptr;
    QPushButton *btnOverwrite = nullptr;
    QPushButton *btnAmend = nullptr;
    QPushButton *btnCancel = nullptr;

    // Answers -1 (cancelled or closed), 0 (overwrite) or 1 (amend); when not
    // read-only the edited text is written back into ATranscripts. An empty
    // text answers -1 without showing anything.
    int Execute(QString &ATranscripts, bool AReadOnly);

    // Every occurrence of the find text, in any letter case, replaced.
    void ReplaceAll();

private:
    int FOption = -1;
};
