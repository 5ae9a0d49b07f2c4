// Payroll: hours per provider over a pay period from the finalized
// timesheets, printed from the "Payroll" template or exported as the
// comma-separated file a payroll system reads (thirteen columns in the
// Velmara edition, twelve in the others).
#pragma once

#include "Modules/Timesheet/Report.Timesheets.h"

#include <QDate>
#include <QStringList>

#include "Currency.h"

class TDataSet;

class TKalmoraCustomPayrollReport : public TKalmoraTimesheetRangeReport
{
public:
    explicit TKalmoraCustomPayrollReport(QObject *AOwner = nullptr);

    Currency HoursInPayPeriod;
    bool ShowSummaryOnly = false; // only with all providers

    bool PrepareDatasets(int ABatchIndex) override;
    QString ExportData(TStrings &Dta) override;

    // The export file's lines for the rows of "PayrollExp": a payroll system
    // reads them with a strict CSV reader, so hours carry "." decimals without
    // grouping, 0 hours is an empty cell and quotes inside names are doubled.
    static QStringList ExportLines(TDataSet &ARows, bool AVelmara);
    // Hours as the export writes them: "7.50", "1234.50", empty for 0.
    static QString HoursText(const Currency &AHours);

private:
    // The query's parameters, in the order the server reads them.
    static QStringList PayrollParamNames();
    QVariantList QueryValues() const;
};

class TKalmoraPayrollReport : public TKalmoraCustomPayrollReport
{
public:
    using TKalmoraCustomPayrollReport::TKalmoraCustomPayrollReport;
};
