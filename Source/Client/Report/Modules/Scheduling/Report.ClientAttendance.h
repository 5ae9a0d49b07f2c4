// Client attendance: clients whose last, initial or any visit falls in a
// report period, with their appointments booked in a future period
// (optionally only those with a given number of them), for a managing
// provider, a division and a location, counted from services or from the
// appointment book; printed from the "ClientAttendance" template or exported
// as attendance counts per client.
#pragma once

#include "Kit/Report.TableReport.h"

#include <QDate>
#include <QStringList>

class TDataSet;

class TKalmoraCustomClientAttendanceReport : public TKalmoraTableReport<"M_420">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    // The options; ApplyOptions fills every one before a run.
    QDate StartDate;
    QDate EndDate;
    int DateType = 1;   // 1 last visit, 2 initial visit, 3 any visit
    int ReportType = 1; // 1 service-based, 2 scheduler-based
    QDate FutureStartDate;
    QDate FutureEndDate;
    bool IncludeDischargeClients = false;
    bool IncludeClientAddress = false;
    bool ShowClientNotes = false;
    bool ShowBillingRuleNotes = false;
    bool ShowEmails = false;
    int FutureApptFrom = -1; // -1 and -1: any number of future appointments
    int FutureApptTo = -1;
    int ProviderID = -1;
    QString ProviderName;
    int DivisionID = -1;
    QString DivisionName;
    int LocationID = -1;
    QString LocationName;

    bool PrepareDatasets(int ABatchIndex) override;
    QString ExportData(TStrings &Dta) override;

    // The header's filter lines.
    QString ProviderDescription() const;
    QString DivisionDescription() const;
    QString LocationDescription() const;

private:
    QStringList ExportValues(TDataSet &ARow, bool AWithProvider) const;
};

class TKalmoraClientAttendanceReport : public TKalmoraCustomClientAttendanceReport
{
public:
    using TKalmoraCustomClientAttendanceReport::TKalmoraCustomClientAttendanceReport;
};
