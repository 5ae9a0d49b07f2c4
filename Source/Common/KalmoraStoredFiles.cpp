/*
 * Checks a file type against a fixed set of kinds, built on the first call and kept for later
 * ones.
 */
#include "KalmoraStoredFiles.h"

#include <QSet>

bool KalmoraOpenableFileType(const QString &AType)
{
    // The kinds of the import's file list and the picture table, and the exports' CSV.
    static const QSet<QString> kinds = {
        QStringLiteral("PDF"),  QStringLiteral("DOC"),  QStringLiteral("DOCX"), QStringLiteral("RTF"),
        QStringLiteral("XLS"),  QStringLiteral("XLSX"), QStringLiteral("JPEG"), QStringLiteral("JPG"),
        QStringLiteral("PNG"),  QStringLiteral("TIF"),  QStringLiteral("TIFF"), QStringLiteral("BMP"),
        QStringLiteral("WPD"),  QStringLiteral("PUB"),  QStringLiteral("TXT"),  QStringLiteral("HTM"),
        QStringLiteral("HTML"), QStringLiteral("MOV"),  QStringLiteral("MP4"),  QStringLiteral("WMV"),
        QStringLiteral("MP3"),  QStringLiteral("WAV"),  QStringLiteral("CSV"),
    };
    // The set holds upper case only, so the type is raised first: "pdf" passes, while ".pdf" with
    // its dot and an empty type do not.
    return kinds.contains(AType.toUpper());
}
