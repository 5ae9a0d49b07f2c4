/*
 * Turns a screen caption, the system's printers and the fax entries into titles, job IDs, list
 * items and fault messages, and writes export lines to a text file. The helpers in the namespace
 * work from their arguments alone. The writer centres on SaveExportFile, which settles the folder
 * and name, writes the file and calls the small dialog methods wherever the user has to decide. A
 * save that succeeds leaves its path in FLastFile.
 */
#include "Kit/KalmoraReportOptions.h"

#include "Shell/KalmoraResources.h"
#include "KalmoraSMTPClient.h"
#include "Encoding.h"
#include "Kit/KalmoraCustomReport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QUrl>

namespace KalmoraReportOptions {

// Works on a copy and takes out "options" in any case, wherever it stands, even inside a longer
// word; only the outer blanks are trimmed.
QString ReportTitle(const QString &ACaption)
{
    static const QRegularExpression options(QStringLiteral("options"), QRegularExpression::CaseInsensitiveOption);
    return QString(ACaption).remove(options).trimmed();
}

QString JobID(const QString &ACaption, const QDateTime &ANow)
{
    // The time adds 17 digits down to the millisecond, which keeps apart two jobs of the same
    // title.
    QString text = ReportTitle(ACaption) + ANow.toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    text = text.toUpper();
    QString id;
    for (QChar c : std::as_const(text))
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            id += c;
    // Cut from the left, so the time at the end survives and a long title loses its beginning: at
    // most 47 title characters remain beside the 17 digits.
    return id.right(64);
}

// Each item is "shown text=value", and a system printer has its name on both sides. The fax entry
// comes last, and only when the key has the form of an e-mail address.
QStringList PrinterItems(const QStringList &ASystemPrinters, const QString &AFaxKey)
{
    QStringList items;
    for (const QString &p : ASystemPrinters)
        items << p + u'=' + p;
    if (IsPlausibleEmailAddress(AFaxKey))
        items << QStringLiteral("Kalmora Fax=") + FaxPrinterValue;
    return items;
}

// Gives the message of the first failing check, or an empty string when the entries pass. The
// responsible party counts only while the contact log is on, and then needs an ID above 0.
QString FaxPanelFault(const QString &ARecipientName, const QString &AFaxNumber, bool AContactLogEnabled,
                      int AResponsiblePartyID)
{
    if (ARecipientName.trimmed().isEmpty())
        return QStringLiteral("Recipient name is missing");
    // Ten digits once the dashes and blanks are gone, not ten characters.
    QString digits;
    for (QChar c : AFaxNumber)
        if (c.isDigit())
            digits += c;
    // A number typed with a leading 1 has eleven digits and is refused here.
    if (digits.size() != 10)
        return QStringLiteral("Recipient fax number must be exactly 10 digits");
    if (AContactLogEnabled && AResponsiblePartyID <= 0)
        return QStringLiteral("Resposible party is missing");
    return QString();
}

} // namespace KalmoraReportOptions

QString TKalmoraExportFileWriter::ChooseFile(const QString &AFolder, const QString &AName, int AFilterIndex,
                                             const QString &)
{
    const QStringList filters{QStringLiteral("Export File (*.CSV)"), QStringLiteral("Text File (*.TXT)"),
                              QStringLiteral("All Files (*.*)")};
    // The filter index counts from 1; one outside the list gives an empty string, so no filter is
    // preselected.
    QString selected = filters.value(AFilterIndex - 1);
    // The dialog's own overwrite question is off because SaveExportFile asks it; otherwise the
    // user would answer twice. A cancelled dialog gives an empty name.
    return QFileDialog::getSaveFileName(nullptr, QStringLiteral("Export File"), QDir(AFolder).filePath(AName),
                                        filters.join(QStringLiteral(";;")), &selected,
                                        QFileDialog::DontConfirmOverwrite);
}

bool TKalmoraExportFileWriter::AskOverwrite(const QString &AText)
{
    return QMessageBox::question(nullptr, QStringLiteral("Export File"), AText) == QMessageBox::Yes;
}

void TKalmoraExportFileWriter::ShowError(const QString &AText)
{
    QMessageBox::critical(nullptr, QStringLiteral("Export File"), AText);
}

bool TKalmoraExportFileWriter::AskRetry(const QString &AText)
{
    return QMessageBox::warning(nullptr, QStringLiteral("Export File"), AText, QMessageBox::Retry | QMessageBox::Cancel)
           == QMessageBox::Retry;
}

void TKalmoraExportFileWriter::OpenFile(const QString &AFileName)
{
    // Through the central data module, which says so when nothing opens the type.
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->OpenFile(nullptr, AFileName);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(AFileName));
}

// False means the user cancelled, declined or gave up retrying, or an existing file could not be
// removed; FLastFile then keeps its earlier value. Without AAsk an existing file is replaced
// without a question.
bool TKalmoraExportFileWriter::SaveExportFile(const QString &AFileName, const QStringList &ALines, bool AOpen,
                                              bool AAsk)
{
    QString name = AFileName;
    // Upper case with its dot, so "aging.csv" gives ".CSV" and the comparisons below needn't care
    // about case.
    const QString ext = QFileInfo(name).suffix().isEmpty() ? QString() : u'.' + QFileInfo(name).suffix().toUpper();
    // Made when missing; the user's own export folder when it cannot be.
    QString folder = ExportPath;
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        folder = TKalmoraCustomReport::DefaultExportPath();
        QDir().mkpath(folder);
    }
    QString file;
    if (AAsk) {
        QString defaultExt = QStringLiteral("*") + ext;
        if (ext.isEmpty()) {
            name += QStringLiteral(".CSV");
            defaultExt = QStringLiteral("*.CSV");
        }
        // ext stays empty even after ".CSV" was added to the name, so the empty case must pick
        // filter 1 too; ".PDF", for one, gets 3.
        const int filterIndex = ext == QLatin1String(".TXT") ? 2 : (ext.isEmpty() || ext == QLatin1String(".CSV")) ? 1 : 3;
        file = ChooseFile(folder, QFileInfo(name).fileName(), filterIndex, defaultExt);
        if (file.isEmpty())
            return false;
        if (QFileInfo::exists(file)) {
            if (!AskOverwrite(QStringLiteral("File \"%1\" exists. \rDo you want to overwrite it?  ").arg(file)))
                return false;
            // Removing the old file first shows that it is held open before any writing starts.
            if (!QFile::remove(file)) {
                ShowError(QStringLiteral("File \"%1\" is being used by another process. \rPlease close it and try "
                                         "again later. ")
                              .arg(file));
                return false;
            }
        }
    } else {
        if (ext.isEmpty())
            name += QStringLiteral(".CSV");
        // Only the file name part is used; a path in AFileName gives way to the folder chosen
        // above.
        file = QDir(folder).filePath(QFileInfo(name).fileName());
    }
    // Each retry opens and truncates the file anew, so a partly written attempt leaves nothing
    // behind in the next one.
    for (;;) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // The ANSI code page, as the spreadsheets and imports that read these files expect.
            QByteArray bytes;
            for (const QString &line : ALines)
                bytes += TEncoding::ANSI()->GetBytes(line + QStringLiteral("\r\n"));
            // The flush brings out a failure of buffered data, such as a full disk, while a retry
            // can still be offered.
            if (f.write(bytes) == bytes.size() && f.flush())
                break;
        }
        if (!AskRetry(QStringLiteral("File \"%1\" is opened. \rPlease close it and try again later. ").arg(file)))
            return false;
    }
    FLastFile = file;
    // The file object went out of scope with the loop, so the file is closed before another
    // program opens it.
    if (AOpen)
        OpenFile(file);
    return true;
}
