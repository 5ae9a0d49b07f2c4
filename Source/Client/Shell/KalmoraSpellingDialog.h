// The spelling dialog: walks the misspelt words of one or more text editors,
// offering suggestions, and changes, ignores or learns each word. Several
// editors are checked as one sequence, which ends with one message.
#pragma once

#include <functional>

#include "Shell/KalmoraDialog.h"

#include <QSet>

class QLineEdit;
class QListWidget;
class QPushButton;
class TKalmoraSpellChecker;

class TKalmoraSpellingDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    enum TAnswer { saCancel, saChange, saIgnore, saAdd };

    explicit TKalmoraSpellingDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLineEdit *edtNotFound = nullptr;
    QLineEdit *edtChangeTo = nullptr;
    QListWidget *lstSuggestions = nullptr;
    QPushButton *btnChange = nullptr;
    QPushButton *btnIgnore = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnCancel = nullptr;

    // Asks about one word; AReplacement is the chosen spelling on saChange.
    TAnswer Ask(const QString &AWord, const QStringList &ASuggestions, QString &AReplacement);

private:
    TAnswer FAnswer = saCancel;
};

// One checking sequence: Start, Check for each editor, Stop. Stop shows the
// end message unless the user cancelled.
class TKalmoraSpellCheckRun
{
public:
    explicit TKalmoraSpellCheckRun(TKalmoraSpellChecker &AChecker);
    void Start();
    // Checks a QTextEdit, QPlainTextEdit or QLineEdit word by word; false
    // when cancelled (the rest of the sequence is then skipped).
    bool Check(QWidget *AEdit);
    void Stop();
    bool Cancelled() const { return FCancelled; }

private:
    bool CheckLine(QLineEdit *AEdit);
    bool AskAbout(TKalmoraSpellingDialogForm &ADialog, const QString &AWord,
                  const std::function<void(const QString &)> &AReplace);
    TKalmoraSpellChecker &FChecker;
    bool FCancelled = false;
    bool FRunning = false;
};

// The end of a checking sequence: "Spelling Check" / "The spelling check is completed".
void SpellCheckShowEndMessage();

// A dialog's "Spell Check" over its editors: while the scope lasts the
// button shows (only with dictionaries installed), runs one sequence over
// the editors, and their misspelt words are underlined as they are typed.
class TKalmoraSpellCheckScope
{
public:
    TKalmoraSpellCheckScope(QPushButton *AButton, QList<QWidget *> AEdits);
    ~TKalmoraSpellCheckScope();
    TKalmoraSpellCheckScope(const TKalmoraSpellCheckScope &) = delete;
    TKalmoraSpellCheckScope &operator=(const TKalmoraSpellCheckScope &) = delete;
    bool Active() const { return FChecker != nullptr; }

private:
    TKalmoraSpellChecker *FChecker = nullptr;
    QList<QWidget *> FEdits;
    QMetaObject::Connection FClick;
};
