#include "SourceRoot.h"

#include <QCoreApplication>
#include <QDir>

QString SourceRoot()
{
    // Relative to the programs' folder: the same text in every clone whose
    // build folder lies where the scripts put it, so the compiler cache hits.
    const QDir root(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral(KALMORA_SOURCE_ROOT)));
    if (!root.exists(QStringLiteral("Platform/Runtime/Seams.h")) || !root.exists(QStringLiteral("Source/Client")))
        return {};
    return QDir::cleanPath(root.absolutePath());
}
