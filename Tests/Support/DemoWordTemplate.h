// The demo Word template (the one scripts/run.sh puts in the templates
// folder) copied into the templates folder of a program folder of the test's
// own, which stays the program's folder while the object lives.
#pragma once

#include "KalmoraUtils.h"
#include "SourceRoot.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

class TDemoWordTemplate
{
public:
    TDemoWordTemplate()
    {
        if (!FDir.isValid())
            return;
        SetProgramFolderOverride(FDir.path() + QLatin1Char('/'));
        QDir().mkpath(GetTemplatesFolder());
        const QString file = GetTemplatesFolder() + QStringLiteral("Work Note.docx");
        if (QFile::copy(SourceRoot() + QStringLiteral("/Server/Demo/Templates/Work Note.docx"), file))
            FFile = file;
    }
    ~TDemoWordTemplate() { SetProgramFolderOverride(QString()); }
    TDemoWordTemplate(const TDemoWordTemplate &) = delete;
    TDemoWordTemplate &operator=(const TDemoWordTemplate &) = delete;

    // The template's full name; empty when it could not be put there.
    const QString &File() const { return FFile; }

private:
    QTemporaryDir FDir;
    QString FFile;
};
