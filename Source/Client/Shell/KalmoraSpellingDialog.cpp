/*
 * Walks the words of a form's editors, asks the user about each one the checker rejects, and
 * applies the answer. A scope object ties this to a dialog: it attaches live underlining and makes
 * the button run Start, Check for each editor in turn, and Stop. Check finds the words and moves
 * its position past each, while AskAbout shows the dialog and carries out the choice. A cancel is
 * remembered by the run, so it ends the remaining editors too and suppresses the closing message.
 */
#include "Shell/KalmoraSpellingDialog.h"

#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellCheck.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

TKalmoraSpellingDialogForm::TKalmoraSpellingDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraSpellingDialogForm"));
    setWindowTitle(QStringLiteral("Spelling"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    AddDialogTitleStrip(this, outer, QStringLiteral("Spelling"));
    auto *root = new QHBoxLayout;
    root->setContentsMargins(16, 0, 16, 0);
    outer->addLayout(root, 1);
    auto *left = new QFormLayout;
    edtNotFound = new QLineEdit(this);
    edtNotFound->setObjectName(QStringLiteral("edtNotFound"));
    edtNotFound->setReadOnly(true);
    edtChangeTo = new QLineEdit(this);
    edtChangeTo->setObjectName(QStringLiteral("edtChangeTo"));
    lstSuggestions = new QListWidget(this);
    lstSuggestions->setObjectName(QStringLiteral("lstSuggestions"));
    left->addRow(QStringLiteral("Not in dictionary:"), edtNotFound);
    left->addRow(QStringLiteral("Change to:"), edtChangeTo);
    left->addRow(QStringLiteral("Suggestions:"), lstSuggestions);
    root->addLayout(left, 1);
    auto *buttons = new QVBoxLayout;
    // Builds one answer button. The answer is captured by value, since the click comes long after
    // this call has returned.
    const auto button = [this, buttons](QPushButton *&AButton, const char *AName, const char *ACaption, TAnswer AAnswer) {
        AButton = new QPushButton(QString::fromLatin1(ACaption), this);
        AButton->setObjectName(QString::fromLatin1(AName));
        // Without this, a focused button would take over Enter from btnChange, which is made the
        // default below.
        AButton->setAutoDefault(false);
        buttons->addWidget(AButton);
        connect(AButton, &QPushButton::clicked, this, [this, AAnswer] {
            // Stored before the modal result is set, because Ask reads it once the dialog has
            // closed. Change, Ignore and Add all close with mrOk and differ only by this value.
            FAnswer = AAnswer;
            SetModalResult(AAnswer == saCancel ? mrCancel : mrOk);
        });
    };
    button(btnChange, "btnChange", "Change", saChange);
    button(btnIgnore, "btnIgnore", "Ignore", saIgnore);
    button(btnAdd, "btnAdd", "Add", saAdd);
    button(btnCancel, "btnCancel", "Cancel", saCancel);
    buttons->addStretch();
    root->addLayout(buttons);
    btnChange->setDefault(true);
    resize(480, 320);
    // Moving through the suggestions overwrites the replacement text, and that in turn updates the
    // Change button through the next connection.
    connect(lstSuggestions, &QListWidget::currentTextChanged, edtChangeTo, &QLineEdit::setText);
    // A replacement of blanks alone cannot be chosen, so this dialog never deletes a word by
    // changing it to nothing.
    connect(edtChangeTo, &QLineEdit::textChanged, this,
            [this](const QString &AText) { btnChange->setEnabled(!AText.trimmed().isEmpty()); });
}

TKalmoraSpellingDialogForm::TAnswer TKalmoraSpellingDialogForm::Ask(const QString &AWord, const QStringList &ASuggestions,
                                                                    QString &AReplacement)
{
    // Reset for every word, as the same dialog is used again and still holds the previous answer.
    FAnswer = saCancel;
    edtNotFound->setText(AWord);
    // Clearing the list can empty the replacement field through the connection made in the
    // constructor, so that field is filled only afterwards.
    lstSuggestions->clear();
    lstSuggestions->addItems(ASuggestions);
    // Offers the first suggestion, or the word itself when there are none, so the user can correct
    // it by hand.
    edtChangeTo->setText(ASuggestions.value(0, AWord));
    if (!ASuggestions.isEmpty())
        lstSuggestions->setCurrentRow(0);
    // Closing the window without using a button also counts as a cancel.
    if (ShowModal() != mrOk)
        return saCancel;
    // Filled for Ignore and Add as well; the caller must use it only when the answer is saChange.
    AReplacement = edtChangeTo->text().trimmed();
    return FAnswer;
}

TKalmoraSpellCheckRun::TKalmoraSpellCheckRun(TKalmoraSpellChecker &AChecker) : FChecker(AChecker) {}

void TKalmoraSpellCheckRun::Start()
{
    // Forgets an earlier cancel, which would otherwise make every Check return false at once.
    FCancelled = false;
    FRunning = true;
}

namespace {
const QRegularExpression &SpellWord()
{
    // A word must begin with a letter, so an opening quote is left out: "'hello" gives "hello",
    // while "don't" stays whole.
    static const QRegularExpression word(QStringLiteral("[\\p{L}][\\p{L}']*"));
    return word;
}
} // namespace

// Asks about one word: a change goes through AReplace, an added word to the
// user's dictionary. False when the user cancelled the whole check.
bool TKalmoraSpellCheckRun::AskAbout(TKalmoraSpellingDialogForm &ADialog, const QString &AWord,
                                     const std::function<void(const QString &)> &AReplace)
{
    QString replacement;
    switch (ADialog.Ask(AWord, FChecker.Suggest(AWord), replacement)) {
    case TKalmoraSpellingDialogForm::saCancel:
        // Remembered beyond this editor: later Check calls return false and Stop stays silent.
        FCancelled = true;
        return false;
    case TKalmoraSpellingDialogForm::saChange:
        // Accepting the unchanged word leaves the text alone, so the editor sees no needless edit.
        if (!replacement.isEmpty() && replacement != AWord)
            AReplace(replacement);
        break;
    case TKalmoraSpellingDialogForm::saAdd:
        // Later occurrences now pass the checker. Ignore stores nothing, so the same word is asked
        // about again where it next appears.
        FChecker.AddWord(AWord);
        break;
    case TKalmoraSpellingDialogForm::saIgnore:
        break;
    }
    return true;
}

// A one-line edit, word by word: a change replaces the word through the
// edit, as typing would.
bool TKalmoraSpellCheckRun::CheckLine(QLineEdit *AEdit)
{
    // A read-only field counts as finished, not as cancelled, so the run goes on to the next
    // editor.
    if (AEdit->isReadOnly())
        return true;
    TKalmoraSpellingDialogForm dialog;
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch found = SpellWord().match(AEdit->text(), from);
        if (!found.hasMatch())
            return true;
        const QString text = found.captured();
        // Moves past the word before it is judged. A match holds at least one letter, so the
        // position always advances and the loop ends.
        from = found.capturedEnd();
        if (FChecker.Check(text))
            continue;
        AEdit->setSelection(int(found.capturedStart()), int(text.size()));
        const bool goOn = AskAbout(dialog, text, [&](const QString &AReplacement) {
            // The dialog took the focus, and with it the edit's selection.
            AEdit->setSelection(int(found.capturedStart()), int(text.size()));
            // Inserting over a selection replaces it.
            AEdit->insert(AReplacement);
            // Continues after the replacement, which is not checked itself. Changing "alot" at 0
            // to "a lot" resumes at 5 instead of 4, the end of the old word.
            from = found.capturedStart() + AReplacement.size();
        });
        if (!goOn)
            return false;
    }
}

bool TKalmoraSpellCheckRun::Check(QWidget *AEdit)
{
    if (FCancelled)
        return false;
    if (auto *line = qobject_cast<QLineEdit *>(AEdit))
        return CheckLine(line);
    auto *rich = qobject_cast<QTextEdit *>(AEdit);
    auto *plain = qobject_cast<QPlainTextEdit *>(AEdit);
    QTextDocument *document = rich ? rich->document() : plain ? plain->document() : nullptr;
    // Unsupported and read-only widgets answer true, so one of them in the list does not stop the
    // check.
    if (!document || (rich && rich->isReadOnly()) || (plain && plain->isReadOnly()))
        return true;
    const QRegularExpression &word = SpellWord();
    TKalmoraSpellingDialogForm dialog;
    int from = 0;
    for (;;) {
        QTextCursor found = document->find(word, from);
        if (found.isNull())
            return true;
        // Taken before the text can change, and used as it stands when the word is accepted,
        // ignored or added.
        from = found.selectionEnd();
        const QString text = found.selectedText();
        if (FChecker.Check(text))
            continue;
        // The word shows selected while it is asked about.
        if (rich)
            rich->setTextCursor(found);
        else
            plain->setTextCursor(found);
        const bool goOn = AskAbout(dialog, text, [&](const QString &AReplacement) {
            found.insertText(AReplacement); // keeps the word's format
            // The cursor stands behind the inserted text. With "alot" at 10 changed to "a lot",
            // the search resumes at 15.
            from = found.position();
        });
        if (!goOn)
            return false;
    }
}

void TKalmoraSpellCheckRun::Stop()
{
    // Makes a Stop without a Start, or a second one, do nothing, so the end message appears at
    // most once per run.
    if (!FRunning)
        return;
    FRunning = false;
    if (!FCancelled)
        SpellCheckShowEndMessage();
}

void SpellCheckShowEndMessage()
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtInformation, QStringLiteral("Spelling Check"),
                                            QStringLiteral("The spelling check is completed"), QString());
}

TKalmoraSpellCheckScope::TKalmoraSpellCheckScope(QPushButton *AButton, QList<QWidget *> AEdits)
    : FEdits(std::move(AEdits))
{
    // Without installed dictionaries the button is hidden and the constructor leaves early: no
    // highlighter is attached and no click is connected.
    const bool spelling = KalmoraGlobalResources && KalmoraGlobalResources->DictionariesInstalled();
    if (AButton) {
        AButton->setVisible(spelling);
        AButton->setEnabled(spelling);
    }
    if (!spelling)
        return;
    FChecker = KalmoraGlobalResources->SpellCheck();
    for (QWidget *edit : std::as_const(FEdits))
        FChecker->AttachEdit(edit);
    // The handler captures the checker and the list of editors instead of the scope. The editors
    // are plain pointers and must still exist when the button is clicked. The button is the
    // context object, so its deletion also ends the connection.
    if (AButton)
        FClick = QObject::connect(AButton, &QPushButton::clicked, AButton, [checker = FChecker, edits = FEdits] {
            TKalmoraSpellCheckRun run(*checker);
            run.Start();
            for (QWidget *edit : edits)
                if (!run.Check(edit))
                    break;
            // Reached after a cancel as well; Stop itself decides whether the completion message
            // is due.
            run.Stop();
        });
}

TKalmoraSpellCheckScope::~TKalmoraSpellCheckScope()
{
    // Disconnected first, so no click can start a run once the scope is going away. If no button
    // was connected, this has no effect.
    QObject::disconnect(FClick);
    if (FChecker)
        for (QWidget *edit : std::as_const(FEdits))
            FChecker->DetachEdit(edit);
}
