// The version texts of a program file. A program of this build carries its
// version block from the build itself (KalmoraVersion.h); other files have no
// block we can read.
#pragma once

#include "Exceptions.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

class TKVersionInfo : public QObject
{
    Q_OBJECT
public:
    // FileName starts as the running program.
    explicit TKVersionInfo(QObject *Owner = nullptr);

    QString FileName() const { return FFileName; }
    // Drops the block read so far.
    void SetFileName(const QString &Value);

    // "%.4x%.4x" of the first language and code page, upper-case ("040904B0").
    QString LangCharSet();

    QString CompanyName() { return GetLocalValue(QStringLiteral("CompanyName")); }
    QString FileDescription() { return GetLocalValue(QStringLiteral("FileDescription")); }
    QString FileVersion() { return GetLocalValue(QStringLiteral("FileVersion")); }
    QString InternalName() { return GetLocalValue(QStringLiteral("InternalName")); }
    QString LegalCopyright() { return GetLocalValue(QStringLiteral("LegalCopyright")); }
    QString OriginalFilename() { return GetLocalValue(QStringLiteral("OriginalFilename")); }
    QString ProductName() { return GetLocalValue(QStringLiteral("ProductName")); }
    QString ProductVersion() { return GetLocalValue(QStringLiteral("ProductVersion")); }
    QString Comment() { return GetLocalValue(QStringLiteral("Comments")); }

    // Looks a value up by its block path ("\VarFileInfo\Translation",
    // "\StringFileInfo\040904B0\FileVersion"); loads the block first. Raises
    // "Error in detecting VersionInfo size!" for a file without a block.
    bool GetValue(const QString &ValueName, QString &Value);
    // The text at "\StringFileInfo\" + LangCharSet + "\" + ValueName, or empty.
    QString GetLocalValue(const QString &ValueName);

    // The block of the programs of this build, by its value paths.
    static QHash<QString, QString> BuildVersionBlock();

private:
    void LoadBlock();

    QString FFileName;
    std::optional<QHash<QString, QString>> FBlock;
    QString FLangCharSet;
};
