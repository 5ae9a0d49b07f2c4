#include "SourceRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

QString SourceRoot()
{
    // Relative to the programs' folder: the same text in every clone whose
    // build folder lies where the scripts put it, so the compiler cache hits.
    const QDir root(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral(KALMORA_SOURCE_ROOT)));
    if (!root.exists(QStringLiteral("Platform/Runtime/Seams.h")) || !root.exists(QStringLiteral("Source/Client")))
        return {};
    return QDir::cleanPath(root.absolutePath());
}

const QHash<QString, QString> &ProgramSources()
{
    static const QHash<QString, QString> sources = [] {
        QHash<QString, QString> out;
        const QString root = SourceRoot();
        for (const char *folder : {"Server", "Source", "Platform", "Components"}) {
            QDirIterator it(root + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile f(path);
                if (f.open(QIODevice::ReadOnly))
                    out.insert(path.mid(root.size() + 1), QString::fromUtf8(f.readAll()));
            }
        }
        return out;
    }();
    return sources;
}
