// Every screen name the program launches is a registered screen. This walks
// the client's sources for the names handed to the launchers (Launch,
// LaunchModule, ShowModule, InsertModule, PrintListing, LocateInList,
// OpenReport, the registration checks), the name constants they use, and the
// "M_..." names of menu and action tables, and looks each up in the registry
// of this program, which links every screen as the program does. Names of
// screens that later work brings are listed once, with the reason, below.
#include "SourceRoot.h"
#include "Modules/OrbelCustomModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>
#include <map>

namespace ModuleNamesTest {

struct TLaterScreen
{
    const char *Name;
    const char *Reason;
};

// Screens launched today that no unit registers yet; each row goes when the
// screen lands (the test fails on a row whose screen is registered).
const TLaterScreen LaterScreens[] = {
    {"M_0_L", "base of the quick service entry: only its note and document screens are registered"},
};

// The text without its line comments (a "//" inside a string stays).
QString WithoutLineComments(const QString &AText)
{
    QString out;
    out.reserve(AText.size());
    bool quoted = false;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (quoted) {
            if (c == u'\\' && i + 1 < AText.size()) {
                out += c;
                out += AText.at(++i);
                continue;
            }
            quoted = c != u'"';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'/' && i + 1 < AText.size() && AText.at(i + 1) == u'/') {
            while (i < AText.size() && AText.at(i) != u'\n')
                ++i;
            out += u'\n';
            continue;
        }
        out += c;
    }
    return out;
}

// The first argument of the call whose "(" is at AOpen, up to its comma or ")".
QString FirstArgument(const QString &AText, qsizetype AOpen)
{
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = AOpen + 1; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (quoted) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'(' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u'}') {
            if (depth-- == 0)
                return AText.mid(AOpen + 1, i - AOpen - 1);
        } else if (c == u',' && depth == 0) {
            return AText.mid(AOpen + 1, i - AOpen - 1);
        }
    }
    return {};
}

// Where each launched name is used: name -> "file:line".
using TUses = std::map<QString, QString>;

void Add(TUses &AUses, const QString &AName, const QString &AFile, const QString &AText, qsizetype AAt)
{
    if (!AUses.count(AName))
        AUses[AName] = QStringLiteral("%1:%2").arg(AFile).arg(AText.left(AAt).count(u'\n') + 1);
}

void Collect(const QString &AFile, const QString &ARaw, TUses &AUses)
{
    static const QRegularExpression call(
        QStringLiteral(R"(\b(Launch|LaunchModule|ShowModule|InsertModule|PrintListing|LocateInList|OpenReport|)"
                       R"(CreateModuleByName|ModuleByName|IsModuleNameRegistered)\s*\()"));
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression identifier(QStringLiteral(R"(^\s*(?:[A-Za-z_]\w*(?:::|\.|->))*([A-Za-z_]\w*)\s*$)"));
    static const QRegularExpression tableName(QStringLiteral(R"re("(M_[0-9A-Z]+(?:_[0-9A-Z]+)*)")re"));
    const QString text = WithoutLineComments(ARaw);
    for (auto m = call.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch c = m.next();
        const QString argument = FirstArgument(text, c.capturedEnd() - 1);
        for (auto l = literal.globalMatch(argument); l.hasNext();)
            Add(AUses, l.next().captured(1), AFile, text, c.capturedStart());
        // A name constant of the same file.
        const QRegularExpressionMatch id = identifier.match(argument);
        if (!id.hasMatch())
            continue;
        const QRegularExpression definition(
            QStringLiteral(R"re(\b%1\s*(?:=|\(|\{)\s*(?:QStringLiteral\s*\(\s*)?"([^"]+)")re").arg(id.captured(1)));
        for (auto d = definition.globalMatch(text); d.hasNext();)
            Add(AUses, d.next().captured(1), AFile, text, c.capturedStart());
    }
    for (auto m = tableName.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch t = m.next();
        Add(AUses, t.captured(1), AFile, text, t.capturedStart());
    }
}

TUses LaunchedNames(const QString &ARoot)
{
    TUses uses;
    QDirIterator it(ARoot + QStringLiteral("/Source/Client"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            Collect(QDir(ARoot).relativeFilePath(path), QString::fromUtf8(file.readAll()), uses);
    }
    return uses;
}

} // namespace ModuleNamesTest

TEST(ModuleNames, EveryLaunchedScreenNameIsRegistered)
{
    using namespace ModuleNamesTest;
    const QString root = SourceRoot();
    ASSERT_FALSE(root.isEmpty()) << "the build names no clone beside " << QCoreApplication::applicationDirPath().toStdString();
    const TUses uses = LaunchedNames(root);
    // The walk finds the launchers at all: the client record and a report.
    ASSERT_TRUE(uses.count(QStringLiteral("M_0_1")));
    ASSERT_TRUE(uses.count(QStringLiteral("ContactLogRecap")));
    QSet<QString> later;
    for (const TLaterScreen &s : LaterScreens) {
        const QString name = QString::fromLatin1(s.Name);
        later.insert(name);
        EXPECT_FALSE(IsModuleNameRegistered(name)) << s.Name << " is registered now: remove its row (" << s.Reason << ")";
        EXPECT_TRUE(uses.count(name)) << s.Name << " is launched nowhere any more: remove its row";
    }
    for (const auto &[name, where] : uses) {
        if (!later.contains(name)) {
            EXPECT_TRUE(IsModuleNameRegistered(name)) << name.toStdString() << " (" << where.toStdString() << ")";
        }
    }
}
