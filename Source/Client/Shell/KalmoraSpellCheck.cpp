/*
 * Checks words against any number of hunspell dictionaries plus one list of the user's own words,
 * and underlines misspelt words in attached editors. Dictionaries are only registered at first;
 * Spellers loads the outstanding ones when a word is checked or suggestions are wanted. The user's
 * words are fed into every speller, whether it is loaded before or after the word was added. Each
 * attached editor gets a highlighter that calls back into the checker, so the checker must outlive
 * it.
 */
#include "Shell/KalmoraSpellCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSyntaxHighlighter>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <hunspell/hunspell.hxx>

namespace {

class TSpellHighlighter : public QSyntaxHighlighter
{
public:
    TSpellHighlighter(QTextDocument *ADoc, const TKalmoraSpellChecker *AChecker)
        : QSyntaxHighlighter(ADoc), FChecker(AChecker)
    {
    }

protected:
    // Qt calls this for each block whose text changed, so only edited paragraphs are checked again
    // while typing.
    void highlightBlock(const QString &text) override
    {
        // Letters and apostrophes make a word and everything else splits it: "don't" stays whole,
        // while "room12b" gives "room" and "b". Static, so the pattern is compiled once.
        static const QRegularExpression word(QStringLiteral("[\\p{L}']+"));
        QTextCharFormat fmt;
        fmt.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        fmt.setUnderlineColor(Qt::red);
        auto it = word.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            if (!FChecker->Check(m.captured()))
                setFormat(int(m.capturedStart()), int(m.capturedLength()), fmt);
        }
    }

private:
    const TKalmoraSpellChecker *FChecker;
};

}

TKalmoraSpellChecker::TKalmoraSpellChecker() = default;

TKalmoraSpellChecker::~TKalmoraSpellChecker()
{
    // The highlighters use this checker, so they go before its members do. A QPointer is null if
    // the document has already deleted its highlighter, and deleting null does nothing.
    for (auto it = FHighlighters.begin(); it != FHighlighters.end(); ++it)
        delete it.value().data();
}

void TKalmoraSpellChecker::SetDictionaryFolder(const QString &AFolder)
{
    FDictionaryFolder = AFolder;
    LoadUserWords();
}

void TKalmoraSpellChecker::ClearMainDictionaries()
{
    // Both lists must be emptied together because speller i belongs to dictionary i. The user's
    // words stay and are given to the spellers loaded later.
    FMainDictionaries.clear();
    FSpellers.clear();
}

bool TKalmoraSpellChecker::AddMainDictionary(const QString &ADicFile)
{
    // Only the presence of both files is tested here; their contents are not read until Spellers
    // needs them.
    const QFileInfo dic(ADicFile);
    if (!dic.isFile() || !QFileInfo(AffixFile(dic.filePath())).isFile())
        return false;
    // Read on first use: loading a dictionary took a sixth of the start-up.
    FMainDictionaries << dic.filePath();
    return true;
}

QString TKalmoraSpellChecker::AffixFile(const QString &ADicFile)
{
    const QFileInfo dic(ADicFile);
    // completeBaseName drops only the last suffix, so "med.v2.dic" is paired with "med.v2.aff".
    return dic.path() + QLatin1Char('/') + dic.completeBaseName() + QStringLiteral(".aff");
}

const std::vector<std::unique_ptr<Hunspell>> &TKalmoraSpellChecker::Spellers() const
{
    // The number of loaded spellers is also the index of the next dictionary to load. With three
    // dictionaries and one speller, this loads indexes 1 and 2; when the counts match it costs
    // nothing.
    while (FSpellers.size() < size_t(FMainDictionaries.size())) {
        const QString &dic = FMainDictionaries.at(qsizetype(FSpellers.size()));
        auto speller = std::make_unique<Hunspell>(QFile::encodeName(AffixFile(dic)).constData(),
                                                  QFile::encodeName(dic).constData());
        for (const QString &w : std::as_const(FUserWords))
            speller->add(w.toStdString());
        FSpellers.push_back(std::move(speller));
    }
    return FSpellers;
}

QString TKalmoraSpellChecker::UserDictionaryFile() const
{
    if (FDictionaryFolder.isEmpty())
        return QString();
    return QDir(FDictionaryFolder).filePath(QStringLiteral("Custom.dic"));
}

void TKalmoraSpellChecker::LoadUserWords()
{
    FUserWords.clear();
    QFile f(UserDictionaryFile());
    // A missing file, or no folder at all, simply means there are no user words yet.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QString w = QString::fromUtf8(line).trimmed();
        if (!w.isEmpty())
            FUserWords << w;
    }
    // Only spellers already loaded need the words here; later ones take them from FUserWords in
    // Spellers.
    for (auto &s : FSpellers)
        for (const QString &w : std::as_const(FUserWords))
            s->add(w.toStdString());
}

bool TKalmoraSpellChecker::Check(const QString &AWord) const
{
    if (FMainDictionaries.isEmpty() || AWord.isEmpty())
        return true;
    const std::string w = AWord.toStdString();
    // One dictionary accepting the word is enough, so text may mix the languages or vocabularies
    // of several.
    for (const auto &s : Spellers())
        if (s->spell(w))
            return true;
    return false;
}

QStringList TKalmoraSpellChecker::Suggest(const QString &AWord) const
{
    QStringList result;
    for (const auto &s : Spellers())
        for (const std::string &w : s->suggest(AWord.toStdString())) {
            const QString q = QString::fromStdString(w);
            // Keeps the first occurrence, so suggestions stay in dictionary order: "their, there"
            // followed by "there, three" gives "their, there, three".
            if (!result.contains(q))
                result << q;
        }
    return result;
}

void TKalmoraSpellChecker::AddWord(const QString &AWord)
{
    const QString w = AWord.trimmed();
    if (w.isEmpty() || FUserWords.contains(w))
        return;
    // Memory comes before the file, so the word is accepted for this session even if saving fails.
    FUserWords << w;
    for (auto &s : FSpellers)
        s->add(w.toStdString());
    const QString file = UserDictionaryFile();
    if (file.isEmpty())
        return;
    QDir().mkpath(FDictionaryFolder);
    // QSaveFile replaces the old list only on commit, so an interrupted write does not destroy it.
    // The whole list is written each time.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        out.write(FUserWords.join(QLatin1Char('\n')).toUtf8());
        out.write("\n");
        out.commit();
    }
    // Qt would otherwise recheck only edited blocks, leaving the new word underlined elsewhere.
    for (auto it = FHighlighters.begin(); it != FHighlighters.end(); ++it)
        if (it.value())
            it.value()->rehighlight();
}

void TKalmoraSpellChecker::AttachEdit(QWidget *AEdit)
{
    // A second attach is ignored, so an editor never gets two highlighters.
    if (!AEdit || FHighlighters.contains(AEdit))
        return;
    QTextDocument *doc = nullptr;
    if (auto *t = qobject_cast<QTextEdit *>(AEdit))
        doc = t->document();
    else if (auto *p = qobject_cast<QPlainTextEdit *>(AEdit))
        doc = p->document();
    // A memo of the component library keeps its text editor inside.
    else if (auto *inner = AEdit->findChild<QPlainTextEdit *>())
        doc = inner->document();
    else if (auto *rich = AEdit->findChild<QTextEdit *>())
        doc = rich->document();
    // The document becomes the highlighter's parent and may delete it first, hence the QPointer in
    // the hash. A widget without a text document is not recorded as attached.
    if (doc)
        FHighlighters.insert(AEdit, new TSpellHighlighter(doc, this));
}

void TKalmoraSpellChecker::DetachEdit(QWidget *AEdit)
{
    // take removes the entry and answers null for an editor that was never attached. Deleting the
    // highlighter also removes its underlines.
    if (auto h = FHighlighters.take(AEdit))
        delete h.data();
}
