// Production code keeps no behaviour that tests swap: replaceable behaviour is a
// seam of Platform/Runtime/Seams.h. This walks the sources and names every
// declaration that brings such a hook back.
#include "SourceRoot.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

namespace NoStaticTestHooksTest {

struct THookPattern
{
    const char *What;
    const char *Expression;
};

const THookPattern HookPatterns[] = {
    {"static hook", R"(\bstatic\b.*Hook)"},
    {"static std::function", R"(\bstatic\s+(inline\s+)?(const\s+)?std::function\s*<)"},
    {"dialog runner setter", R"(\bSet\w*DialogRunner\b|\bstatic\b.*\bDialogRunner\b)"},
    {"static clock", R"(\bstatic\b.*\bClock\s*\()"},
};

// "file:line: what: text" for every production line that declares a hook.
QStringList HookLines(const QString &ARoot)
{
    QList<QRegularExpression> expressions;
    for (const THookPattern &p : HookPatterns)
        expressions.append(QRegularExpression(QString::fromLatin1(p.Expression)));
    QStringList found;
    const QDir root(ARoot);
    for (const char *folder : {"Source", "Components", "Platform", "Server"})
    {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
        {
            const QString path = it.next();
            const QString relative = root.relativeFilePath(path);
            if (relative.startsWith(QStringLiteral("Platform/Runtime/Seams.")))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            {
                found.append(relative + QStringLiteral(": unreadable"));
                continue;
            }
            QTextStream in(&file);
            for (int lineNo = 1; !in.atEnd(); ++lineNo)
            {
                QString line = in.readLine();
                // A comment may name what it warns against.
                const qsizetype comment = line.indexOf(QStringLiteral("//"));
                if (comment >= 0)
                    line.truncate(comment);
                for (qsizetype i = 0; i < expressions.size(); ++i)
                    if (expressions[i].match(line).hasMatch())
                        found.append(QStringLiteral("%1:%2: %3: %4")
                                         .arg(relative)
                                         .arg(lineNo)
                                         .arg(QString::fromLatin1(HookPatterns[i].What), line.trimmed()));
            }
        }
    }
    return found;
}

} // namespace NoStaticTestHooksTest

// Enabled once every area swaps its behaviour through seams.
TEST(SourceTree, NoStaticTestHooks)
{
    const QString root = SourceRoot();
    ASSERT_FALSE(root.isEmpty()) << "the build names no clone beside " << QCoreApplication::applicationDirPath().toStdString();
    const QStringList hooks = NoStaticTestHooksTest::HookLines(root);
    EXPECT_TRUE(hooks.isEmpty()) << "declare a seam (Platform/Runtime/Seams.h) instead of:\n"
                                 << hooks.join(QLatin1Char('\n')).toStdString();
}
