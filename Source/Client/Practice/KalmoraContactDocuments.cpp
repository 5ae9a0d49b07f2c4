#include "Practice/KalmoraContactDocuments.h"

#include "DB.h"
#include "FieldFormat.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

namespace KalmoraContactDocumentsLocal {

std::unique_ptr<QTemporaryDir> &ViewFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

} // namespace KalmoraContactDocumentsLocal

QImage DocumentBadge(const QString &AText, const QColor &AColor)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(AColor.darker(140));
    p.setBrush(AText.isEmpty() ? QColor(Qt::white) : AColor);
    p.drawRoundedRect(QRectF(1.5, 0.5, 13, 15), 2, 2);
    if (!AText.isEmpty()) {
        QFont f;
        f.setPixelSize(6);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, AText);
    }
    return image;
}

int DocumentFileTypeImage(const QString &AFileType, int AOther)
{
    static const struct
    {
        const char *Types[6];
        int Image;
    } table[] = {
        {{"PDF"}, 1},
        {{"DOC", "DOCX", "RTF"}, 2},
        {{"XLS", "XLSX"}, 3},
        {{"JPEG", "JPG", "PNG", "TIFF", "TIF", "BMP"}, 4},
        {{"WPD"}, 5},
        {{"PUB"}, 6},
        {{"TXT"}, 7},
        {{"HTM", "HTML"}, 8},
        {{"MOV", "MP4", "WMV", "MP3", "WAV"}, 9},
    };
    for (const auto &row : table)
        for (const char *type : row.Types)
            if (type && AFileType == QLatin1String(type))
                return row.Image;
    return AOther;
}

const QList<QImage> &DocumentFileTypeImages()
{
    const auto Badge = DocumentBadge;
    static const QList<QImage> images{
        Badge(QString(), Qt::white),                       Badge(QStringLiteral("PDF"), QColor(200, 40, 40)),
        Badge(QStringLiteral("DOC"), QColor(40, 90, 180)), Badge(QStringLiteral("XLS"), QColor(30, 130, 60)),
        Badge(QStringLiteral("IMG"), QColor(150, 80, 170)), Badge(QStringLiteral("WPD"), QColor(60, 110, 160)),
        Badge(QStringLiteral("PUB"), QColor(20, 120, 120)), Badge(QStringLiteral("TXT"), QColor(110, 110, 110)),
        Badge(QStringLiteral("WEB"), QColor(220, 120, 20)), Badge(QStringLiteral("AV"), QColor(90, 60, 140))};
    return images;
}

QString ViewedDocumentsFolder()
{
    auto &folder = KalmoraContactDocumentsLocal::ViewFolder();
    if (!folder) {
        // Stored files may be clinical records: their copies are this user's
        // alone (QTemporaryDir makes the folder owner-only) and go at the end.
        const QString base = GetTempFolder().isEmpty() ? QDir::tempPath() + QLatin1Char('/') : GetTempFolder();
        folder = std::make_unique<QTemporaryDir>(base + QStringLiteral("KalmoraDocuments-XXXXXX"));
        if (!folder->isValid()) {
            folder.reset();
            return QString();
        }
        QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { RemoveViewedDocuments(); });
    }
    return folder->path() + QLatin1Char('/');
}

void RemoveViewedDocuments()
{
    KalmoraContactDocumentsLocal::ViewFolder().reset();
}

QString WriteViewedDocument(const QByteArray &AContent, bool ACompressed, const QString &AFileType,
                            const QString &APrefix)
{
    const QString folder = ViewedDocumentsFolder();
    if (folder.isEmpty())
        return QString();
    QByteArray content = AContent;
    if (ACompressed)
        DecompressStream(content);
    const QString stem = folder + APrefix
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    // The stored type becomes the extension only as plain letters and digits:
    // a type with a path in it would write the copy outside the folder.
    QString type;
    for (const QChar c : AFileType)
        if (c.unicode() < 128 && c.isLetterOrNumber() && type.size() < 16)
            type += c;
    const QString extension = type.isEmpty() ? QString() : QLatin1Char('.') + type;
    // Two copies written within one millisecond get names of their own: the
    // first may still be open in its program.
    QString name = stem + extension;
    QFile file(name);
    for (int n = 2; !file.open(QIODevice::WriteOnly | QIODevice::NewOnly); ++n) {
        if (n > 1000)
            return QString();
        name = stem + QLatin1Char('-') + QString::number(n) + extension;
        file.setFileName(name);
    }
    constexpr qsizetype Block = 1048576;
    for (qsizetype at = 0; at < content.size(); at += Block)
        if (file.write(content.constData() + at, qMin(Block, content.size() - at)) < 0)
            return QString();
    file.close();
    return name;
}

TKalmoraDocumentOpener &KalmoraDocumentOpener()
{
    static TKalmoraDocumentOpener opener;
    return opener;
}

void OpenDocumentFile(QWidget *AParent, const QString &AFileName)
{
    if (const TKalmoraDocumentOpener &opener = KalmoraDocumentOpener())
        opener(AParent, AFileName);
    else if (KalmoraGlobalResources)
        KalmoraGlobalResources->OpenFile(AParent, AFileName);
}

TKalmoraDocumentFileChooser &KalmoraDocumentFileChooser()
{
    static TKalmoraDocumentFileChooser chooser = [](QWidget *AParent, const QString &AStartFile,
                                                    const QString &AFilter) {
        QFileDialog dialog(AParent);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(AFilter.split(QStringLiteral(";;")));
        const QStringList filters = dialog.nameFilters();
        // The "All files" entry is the one chosen at first.
        if (filters.size() >= 10)
            dialog.selectNameFilter(filters.at(9));
        if (!AStartFile.isEmpty()) {
            dialog.setDirectory(QFileInfo(AStartFile).absolutePath());
            dialog.selectFile(QFileInfo(AStartFile).fileName());
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    return chooser;
}

QString DocumentListDateText(const TField *AField)
{
    if (!AField || AField->IsNull())
        return QString();
    const QDate d = AField->Value().toDate();
    return d.isValid() ? FieldFormat::DisplayDate(d) : AField->AsString();
}
