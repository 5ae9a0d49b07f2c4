/*
 * Answers questions about a program file's version texts, such as its product name or file
 * version. LoadBlock checks on first use that the file named is the running executable, takes the
 * table from BuildVersionBlock and keeps it in FBlock until SetFileName drops it. LangCharSet,
 * GetValue and GetLocalValue load the block themselves, so callers need no order of calls, but
 * each of them throws for a file that is not this program.
 */
#include "Application/OrbelVersionInfo.h"

#include "KalmoraVersion.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
const QString TranslationPath = QStringLiteral("\\VarFileInfo\\Translation");

// A program of this build: the running one, or any file that is the same
// executable (a copy under another name carries no block we could read).
bool IsBuildProgram(const QString &FileName)
{
    const QString Own = QCoreApplication::applicationFilePath();
    if (Own.isEmpty() || FileName.isEmpty())
        return false;
    // Canonical paths resolve links, so a symbolic link to the running program counts as the same
    // file. A missing file has an empty canonical path, hence the check that it exists.
    const QFileInfo A(FileName), B(Own);
    return A.exists() && A.canonicalFilePath() == B.canonicalFilePath();
}
} // namespace

TKVersionInfo::TKVersionInfo(QObject *Owner) : QObject(Owner)
{
    FFileName = QCoreApplication::applicationFilePath();
}

void TKVersionInfo::SetFileName(const QString &Value)
{
    if (FFileName == Value)
        return;
    FFileName = Value;
    // The next read loads again and checks the new file.
    FBlock.reset();
    FLangCharSet.clear();
}

QHash<QString, QString> TKVersionInfo::BuildVersionBlock()
{
    // US English, Unicode: the one translation our programs carry.
    const QString Lang = QStringLiteral("040904B0");
    // Keys are whole block paths, the form GetLocalValue builds.
    const QString Prefix = QStringLiteral("\\StringFileInfo\\") + Lang + QLatin1Char('\\');
    const QString Program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QHash<QString, QString> Block;
    Block.insert(TranslationPath, Lang);
    Block.insert(Prefix + QStringLiteral("CompanyName"), QString());
    Block.insert(Prefix + QStringLiteral("FileDescription"), QStringLiteral("Kalmora"));
    Block.insert(Prefix + QStringLiteral("FileVersion"), QStringLiteral(KALMORA_VERSION));
    Block.insert(Prefix + QStringLiteral("InternalName"), Program);
    Block.insert(Prefix + QStringLiteral("LegalCopyright"), QString());
    Block.insert(Prefix + QStringLiteral("OriginalFilename"), Program);
    Block.insert(Prefix + QStringLiteral("ProductName"), QStringLiteral("Kalmora"));
    Block.insert(Prefix + QStringLiteral("ProductVersion"), QStringLiteral(KALMORA_VERSION));
    Block.insert(Prefix + QStringLiteral("Comments"), QStringLiteral(KALMORA_VERSION_COMMENT));
    return Block;
}

void TKVersionInfo::LoadBlock()
{
    if (FBlock)
        return;
    if (!IsBuildProgram(FFileName))
        throw Exception(QStringLiteral("Error in detecting VersionInfo size!"));
    QHash<QString, QString> Block = BuildVersionBlock();
    if (Block.isEmpty())
        throw Exception(QStringLiteral("Error in detecting VersionInfo!"));
    // Must come before the move below, which empties the local Block. A throw above leaves FBlock
    // unset, so the next call tries again.
    FLangCharSet = Block.value(TranslationPath).toUpper();
    FBlock = std::move(Block);
}

QString TKVersionInfo::LangCharSet()
{
    LoadBlock();
    return FLangCharSet;
}

bool TKVersionInfo::GetValue(const QString &ValueName, QString &Value)
{
    LoadBlock();
    auto It = FBlock->constFind(ValueName);
    if (It == FBlock->constEnd())
        return false;
    // Value is left as it was when the name is not found.
    Value = It.value();
    return true;
}

QString TKVersionInfo::GetLocalValue(const QString &ValueName)
{
    LoadBlock();
    // Without a translation table no text entry can be addressed.
    if (FLangCharSet.isEmpty())
        return QString();
    QString Value;
    // "FileVersion" is looked up as "\StringFileInfo\040904B0\FileVersion". A missing entry and an
    // empty one both come back as an empty string.
    if (!GetValue(QStringLiteral("\\StringFileInfo\\") + FLangCharSet + QLatin1Char('\\') + ValueName, Value))
        return QString();
    return Value;
}
