// The client and the server name a service by its constant of
// Catalogue/KalmoraServiceNames.h and a right by its constant of
// Catalogue/KalmoraModules.h or Catalogue/KalmoraActionRights.h, so a misspelt
// or renamed one fails to compile: this walks the sources for a service's name
// or a right's number written out in code.
#include "Catalogue/KalmoraServices.h"

#include "SourceRoot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace NamedServicesTest {

// These paths are relative to the source root and use forward slashes, the form
// QDir::relativeFilePath gives, because Lines compares them exactly when it exempts a file. The
// two rights headers are also opened through them, so a moved header needs its path changed here.
const QLatin1String ServiceNamesHeader("Source/Common/Catalogue/KalmoraServiceNames.h");
const QLatin1String ModulesHeader("Source/Common/Catalogue/KalmoraModules.h");
const QLatin1String ActionRightsHeader("Source/Common/Catalogue/KalmoraActionRights.h");

// A file that cannot be opened gives an empty text and so no matches, not an error. Text mode
// turns Windows line ends into a single newline, which the line counting in Lines builds on.
QString Contents(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

// The text with its comments blanked and, unless AKeepStrings, the contents of
// its string and character literals too; line breaks stay where they were.
QString CodeOnly(const QString &AText, bool AKeepStrings)
{
    // The copy is overwritten one character for one, so every offset in it is also valid in AText.
    // Lines depends on that when it finds a match in the blanked code and cuts the line to report
    // from the original text.
    QString code = AText;
    const auto blank = [&code](qsizetype AFrom, qsizetype ATo) {
        // The second bound matters for a backslash that is the last character of the text: the
        // literal scan then steps two places and hands over an end beyond the text.
        for (qsizetype k = AFrom; k < ATo && k < code.size(); ++k)
            if (code[k] != QLatin1Char('\n'))
                code[k] = QLatin1Char(' ');
    };
    const qsizetype n = AText.size();
    qsizetype i = 0;
    while (i < n) {
        const QStringView rest = QStringView(AText).mid(i);
        if (rest.startsWith(u"//")) {
            // The line break itself is left for the next round; a comment on the last line has
            // none, so it runs to the end of the text.
            const qsizetype end = AText.indexOf(QLatin1Char('\n'), i);
            blank(i, end < 0 ? n : end);
            i = end < 0 ? n : end;
        } else if (rest.startsWith(u"/*")) {
            const qsizetype end = AText.indexOf(QLatin1String("*/"), i + 2);
            blank(i, end < 0 ? n : end + 2);
            i = end < 0 ? n : end + 2;
        } else if (rest.startsWith(u"R\"") && (i == 0 || !AText[i - 1].isLetterOrNumber())) {
            // A raw string needs its own branch because quotes, backslashes and line breaks inside
            // it do not end it. The closing mark is rebuilt from the delimiter between the quote
            // and the bracket: R"re( has its bracket at i + 4, so two characters are taken and the
            // end sought is )re".
            const qsizetype open = AText.indexOf(QLatin1Char('('), i);
            const QString close = QLatin1Char(')') + AText.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype end = AText.indexOf(close, open);
            const qsizetype stop = end < 0 ? n : end + close.size();
            if (!AKeepStrings)
                blank(i, stop);
            i = stop;
        } else if (AText[i] == QLatin1Char('"') || (AText[i] == QLatin1Char('\'') && (i == 0 || !AText[i - 1].isLetterOrNumber()))) {
            // An apostrophe right after a letter or digit does not get here, so the separator in
            // 10'011 does not open a character literal and swallow the code behind it.
            const QChar quote = AText[i];
            qsizetype j = i + 1;
            // A backslash skips the character after it, so an escaped quote does not end the
            // literal. Stopping at the line break limits an unclosed quote to its own line.
            while (j < n && AText[j] != quote && AText[j] != QLatin1Char('\n'))
                j += AText[j] == QLatin1Char('\\') ? 2 : 1;
            // The quotes themselves stay in place, only what stands between them is blanked.
            if (!AKeepStrings)
                blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return code;
}

// "file:line: text" for every match of AExpression in the code of the
// production sources (but AExempt) that AWritesOut takes.
QStringList Lines(const QString &ARoot, const QRegularExpression &AExpression, bool AKeepStrings,
                  const QStringList &AExempt, const std::function<bool(const QString &)> &AWritesOut)
{
    const QDir root(ARoot);
    QStringList found;
    // The tests lie outside these three folders, so the names and numbers they write out on
    // purpose are not reported.
    for (const char *folder : {"Source", "Components", "Server"}) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = root.relativeFilePath(path);
            if (AExempt.contains(relative))
                continue;
            const QString text = Contents(path);
            const QString code = CodeOnly(text, AKeepStrings);
            auto matches = AExpression.globalMatch(code);
            // The first capture group is what AWritesOut judges, so an expression passed in must
            // have one, and it should hold the bare name or number without quotes.
            while (matches.hasNext()) {
                const QRegularExpressionMatch m = matches.next();
                if (!AWritesOut(m.captured(1)))
                    continue;
                // On the first line no earlier line break is found, and -1 + 1 gives 0, the start
                // of the text. The line number is the count of line breaks before that start plus
                // one: a match on the third line has two before it and is reported as 3.
                const qsizetype start = text.lastIndexOf(QLatin1Char('\n'), m.capturedStart()) + 1;
                found.append(QStringLiteral("%1:%2: %3")
                                 .arg(relative)
                                 .arg(text.left(start).count(QLatin1Char('\n')) + 1)
                                 .arg(text.mid(start, text.indexOf(QLatin1Char('\n'), start) - start).trimmed()));
            }
        }
    }
    return found;
}

// The numbers the rights' constants declare.
QSet<int> DeclaredRightNumbers(const QString &ARoot)
{
    // Only this exact spelling counts: single spaces, a plain decimal number and the semicolon
    // right behind it. A constant declared in another form is missing from the set, and its number
    // is then not looked for.
    static const QRegularExpression constant(QStringLiteral(R"(constexpr int \w+ = (\d+);)"));
    QSet<int> numbers;
    for (const QString &header : {QString(ModulesHeader), QString(ActionRightsHeader)}) {
        auto matches = constant.globalMatch(Contents(QDir(ARoot).filePath(header)));
        while (matches.hasNext())
            numbers.insert(matches.next().captured(1).toInt());
    }
    return numbers;
}

} // namespace NamedServicesTest

TEST(SourceTree, ClientAndServerNameEachServiceByItsConstant)
{
    const QString root = SourceRoot();
    ASSERT_FALSE(root.isEmpty());
    // Strings are kept because the name is sought inside one. The quotes belong to the pattern, so
    // the literal must consist of the name alone; a longer text that merely mentions a service
    // does not match.
    const QStringList lines = NamedServicesTest::Lines(
        root, QRegularExpression(QStringLiteral(R"re("(SERVICE_\w+)")re")), true,
        {NamedServicesTest::ServiceNamesHeader},
        // A column such as "SERVICE_DATE" is no service.
        [](const QString &AName) { return TSOACustomService::GetService(AName) != nullptr; });
    EXPECT_TRUE(lines.isEmpty()) << "name the service by KalmoraServiceNames (Catalogue/KalmoraServiceNames.h):\n"
                                 << lines.join(QLatin1Char('\n')).toStdString();
}

TEST(SourceTree, ClientAndServerNameEachRightByItsConstant)
{
    const QString root = SourceRoot();
    ASSERT_FALSE(root.isEmpty());
    const QSet<int> rights = NamedServicesTest::DeclaredRightNumbers(root);
    // Without this check an empty set, from a moved header or a changed form of declaration, would
    // let the test pass without comparing anything.
    ASSERT_TRUE(rights.contains(10011)) << "the client record's right is declared";
    // The look-arounds demand five digits standing alone: 10011 matches, while 100110, 10011.5,
    // x10011 and 10'011 do not. Strings are blanked here, so a number within a text is no finding.
    // The two headers are exempt because they hold the declarations themselves.
    const QStringList lines = NamedServicesTest::Lines(
        root, QRegularExpression(QStringLiteral(R"((?<![\w.'])(\d{5})(?![\w.']))")), false,
        {NamedServicesTest::ModulesHeader, NamedServicesTest::ActionRightsHeader},
        [&rights](const QString &ANumber) { return rights.contains(ANumber.toInt()); });
    EXPECT_TRUE(lines.isEmpty()) << "name the right by its constant (Catalogue/KalmoraModules.h, KalmoraActionRights.h):\n"
                                 << lines.join(QLatin1Char('\n')).toStdString();
}
