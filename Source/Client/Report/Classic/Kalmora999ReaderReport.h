// The printout of the acknowledgement reader's log: the log lines, one a row,
// in a fixed-pitch font, under the names of the files they explain.
#pragma once

#include "Classic/KalmoraReportDialog.h"

class TKalmora999ReaderReportModule;

class TKalmora999ReaderReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmora999ReaderReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QString ReportName(int) override { return QStringLiteral("999Reader"); }
    bool PrepareData(int AMode) override;

private:
    TKalmora999ReaderReportModule *Choices() const;
};

class TKalmora999ReaderReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
    Q_PROPERTY(QString LogDataFile MEMBER FLogDataFile)
    Q_PROPERTY(QString A999File MEMBER FA999File)
    Q_PROPERTY(QString A277CAFile MEMBER FA277CAFile)
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static QString ModuleName() { return QStringLiteral("Reader999"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QStringLiteral("999 Implementation Acknowledgment Options"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmora999ReaderReportForm>(); }

    QString FLogDataFile; // the log, UTF-8, one line a row
    QString FA999File;    // the files read, comma-separated
    QString FA277CAFile;
};
