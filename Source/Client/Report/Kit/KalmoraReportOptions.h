// The pieces of the report option screens that do not need the screen
// itself: the run's job ID, the printer list with the built-in fax, the
// fax panel's checks and the export file writer.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

enum TKalmoraReportState { rsNone, rsPrint, rsPreview, rsDesign, rsFax, rsEmail, rsExport };

namespace KalmoraReportOptions {

// The value of the built-in fax in the printer list.
inline const QString FaxPrinterValue = QStringLiteral("@QVFAX");

// The report's title: a screen's caption without "Options" (any case), trimmed.
QString ReportTitle(const QString &ACaption);
// The report's title, then the time as yyyyMMddhhmmsszzz; upper case,
// letters and digits only, the last 64 characters.
QString JobID(const QString &ACaption, const QDateTime &ANow);
// "name=name" per system printer and "Kalmora Fax=@QVFAX" when the fax key
// is a plausible e-mail address.
QStringList PrinterItems(const QStringList &ASystemPrinters, const QString &AFaxKey);
// The first fault of the fax panel as its hint text; empty when it is complete.
QString FaxPanelFault(const QString &ARecipientName, const QString &AFaxNumber, bool AContactLogEnabled,
                      int AResponsiblePartyID);

} // namespace KalmoraReportOptions

// Writes the lines a report exports (CSV and text files) where the user
// says, asking before it overwrites. The dialogs are virtual so tests answer them.
class TKalmoraExportFileWriter
{
public:
    virtual ~TKalmoraExportFileWriter() = default;

    // The folder files go to, made when missing; the user's own export
    // folder when it cannot be made.
    QString ExportPath;

    bool SaveExportFile(const QString &AFileName, const QStringList &ALines, bool AOpen, bool AAsk);
    // The file the last successful save wrote.
    QString LastFile() const { return FLastFile; }

    static constexpr const char *Filter =
        "Export File (*.CSV)|*.CSV|Text File (*.TXT)|*.TXT|All Files (*.*)|*.*";

protected:
    // The save dialog: the chosen path, empty when cancelled.
    virtual QString ChooseFile(const QString &AFolder, const QString &AName, int AFilterIndex,
                               const QString &ADefaultExt);
    // Yes/No question, titled "Export File".
    virtual bool AskOverwrite(const QString &AText);
    virtual void ShowError(const QString &AText);
    // Retry/Cancel; true for Retry.
    virtual bool AskRetry(const QString &AText);
    // Opens the file with the desktop's default application.
    virtual void OpenFile(const QString &AFileName);

private:
    QString FLastFile;
};
