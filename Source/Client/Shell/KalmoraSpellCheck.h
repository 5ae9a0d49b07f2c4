// The spelling checker behind the note and comment editors, on hunspell.
// Main dictionaries are hunspell pairs (NAME.aff + NAME.dic); the user's own
// words go to a plain word list in the workstation's dictionary folder.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class Hunspell;
class QWidget;
class QSyntaxHighlighter;

class TKalmoraSpellChecker
{
public:
    TKalmoraSpellChecker();
    ~TKalmoraSpellChecker();

    // Where the user dictionary lives (and where extra main dictionaries may be put).
    const QString &DictionaryFolder() const { return FDictionaryFolder; }
    void SetDictionaryFolder(const QString &AFolder);
    // Paths of the .dic files in use; each needs its .aff beside it.
    const QStringList &MainDictionaries() const { return FMainDictionaries; }
    void ClearMainDictionaries();
    // False when the pair cannot be read.
    bool AddMainDictionary(const QString &ADicFile);
    // The user dictionary "Custom.dic" of the dictionary folder.
    QString UserDictionaryFile() const;

    // True for a word every dictionary misses only when at least one main
    // dictionary is loaded; without any, every word passes.
    bool Check(const QString &AWord) const;
    QStringList Suggest(const QString &AWord) const;
    // Adds a word to the user dictionary (kept in its file).
    void AddWord(const QString &AWord);

    // Live checking: misspelt words of the editor are underlined while attached.
    // Takes a QTextEdit or a QPlainTextEdit.
    void AttachEdit(QWidget *AEdit);
    void DetachEdit(QWidget *AEdit);
    bool Attached(QWidget *AEdit) const { return FHighlighters.contains(AEdit); }

private:
    void LoadUserWords();
    static QString AffixFile(const QString &ADicFile);
    // The spellers of the main dictionaries, each read on first use.
    const std::vector<std::unique_ptr<Hunspell>> &Spellers() const;
    QString FDictionaryFolder;
    QStringList FMainDictionaries;
    mutable std::vector<std::unique_ptr<Hunspell>> FSpellers; // the first ones of FMainDictionaries
    QStringList FUserWords;
    QHash<QWidget *, QPointer<QSyntaxHighlighter>> FHighlighters;
};
