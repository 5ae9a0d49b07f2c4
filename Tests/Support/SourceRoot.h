// The clone a test program was built from, for tests that read its sources
// or demo files: the first folder above the working folder or the program
// that holds the runtime's seam registry (build folders lie inside the
// clone); empty when there is none.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

inline QString SourceRoot()
{
    for (const QString &start : {QDir::currentPath(), QCoreApplication::applicationDirPath()}) {
        QDir dir(start);
        do {
            if (dir.exists(QStringLiteral("Platform/Runtime/Seams.h")) && dir.exists(QStringLiteral("Source/Client")))
                return dir.absolutePath();
        } while (dir.cdUp());
    }
    return {};
}
