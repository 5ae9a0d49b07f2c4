/*
 * Feeds the printout of a reader log: the log file is split into a one-column memory table, which
 * goes to the report together with the names of the files concerned. The module carries those
 * names, and PrepareData reads them each time it runs.
 */
#include "Classic/Kalmora999ReaderReport.h"

#include "MemTable.h"

#include <QFile>
#include <QVBoxLayout>

namespace Kalmora999ReaderReportLocal {

const TKalmoraModuleRegistrar<TKalmora999ReaderReportModule> Registrar;

// The log's lines as rows of LINE; a log that cannot be read gives no rows.
TMemTable *LogLines(const QString &AFileName)
{
    auto *rows = new TMemTable;
    rows->FieldDefs().Add(QStringLiteral("LINE"), ftWideString, 1024);
    rows->CreateDataSet();
    QFile file(AFileName);
    // Failure gives an empty table, not null, so the report still receives a data set with its
    // LINE column.
    if (AFileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return rows;
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Drops the final line end, which would otherwise print as an empty last row: "a\r\nb\r\n"
    // becomes "a\nb" and gives two rows.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    for (const QString &line : text.split(QLatin1Char('\n')))
        rows->AppendRecord({line});
    // Appending leaves the cursor on the last row, so it is put back for the reader.
    rows->First();
    return rows;
}

} // namespace Kalmora999ReaderReportLocal

TKalmora999ReaderReportForm::TKalmora999ReaderReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("Kalmora999ReaderReportForm"));
    setWindowTitle(QStringLiteral("999 Implementation Acknowledgment Options"));
    GeneralLayout->addStretch();
}

TKalmora999ReaderReportModule *TKalmora999ReaderReportForm::Choices() const
{
    // Null when the module is absent or of another class; PrepareData then passes empty names.
    return qobject_cast<TKalmora999ReaderReportModule *>(Module());
}

bool TKalmora999ReaderReportForm::PrepareData(int AMode)
{
    TKalmora999ReaderReportModule *m = Choices();
    const QString log = m ? m->FLogDataFile : QString();
    AddParam(QStringLiteral("LogDataFile"), rptString, log);
    AddParam(QStringLiteral("A999File"), rptString, m ? m->FA999File : QString());
    AddParam(QStringLiteral("A277CAFile"), rptString, m ? m->FA277CAFile : QString());
    AddDataSet(QStringLiteral("AcknowledgementLog"), Kalmora999ReaderReportLocal::LogLines(log));
    return TKalmoraReportDialog::PrepareData(AMode);
}
