// The timesheet reports: the status report (which providers initialized,
// finalized and posted their timesheets), the timesheet report (the blocks
// of one or more timesheets, with mileage; also the editor's print of the
// shown day) and the recap (time by status over a period, optionally one
// report per provider, with the time summed by status).
#pragma once

#include "Kit/KalmoraCustomReport.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <utility>

// What every timesheet report chooses, the schedule dates and the provider;
// the report's row of the module table gives its ID and template.
class TKalmoraTimesheetRangeReport : public TKalmoraCustomReport
{
public:
    TKalmoraTimesheetRangeReport(const char16_t *AModule, QObject *AOwner);

    QDate StartDate;
    QDate EndDate;
    int ProviderID = -1; // -1 all
    QString ProviderName;

    int ReportID() override;
    QString ReportName(int BatchIndex) override;

protected:
    // "All Providers", or "Provider: " and the name.
    static QString ProviderDesc(int AProviderID, const QString &AName);
    // The StartDate and EndDate parameters as the report's header shows them.
    void AddDateParams();

private:
    const char16_t *FModule;
};

class TKalmoraTimesheetStatusReport : public TKalmoraTimesheetRangeReport
{
public:
    explicit TKalmoraTimesheetStatusReport(QObject *AOwner = nullptr) : TKalmoraTimesheetRangeReport(u"M_434", AOwner) {}

    QString StatusFlag = QStringLiteral("*");
    QString StatusName;
    int LocationID = 0; // the user's login location, for the report's right there

    bool PrepareDatasets(int ABatchIndex) override;
};

class TKalmoraTimesheetReport : public TKalmoraTimesheetRangeReport
{
public:
    explicit TKalmoraTimesheetReport(QObject *AOwner = nullptr) : TKalmoraTimesheetRangeReport(u"M_435", AOwner) {}

    // The editor's print: the shown day of the shown provider, without the options.
    bool FromEditor = false;
    QString WarnMileage; // the box's text; empty: no warning

    bool PrepareDatasets(int ABatchIndex) override;
};

class TKalmoraTimesheetRecapReport : public TKalmoraTimesheetRangeReport
{
public:
    explicit TKalmoraTimesheetRecapReport(QObject *AOwner = nullptr) : TKalmoraTimesheetRangeReport(u"M_436", AOwner) {}

    int PayorID = -1;
    QString PayorName;
    int ClientID = -1;
    QString ClientName;
    int LocationID = -1;
    QString LocationName;
    int AreaID = -1;
    QString AreaName;
    QString StatusCodes = QStringLiteral("*");
    bool MileageVersion = false;
    bool ShowServiceLocation = false;
    bool IncludeClientSubtotals = false;
    bool IncludePayorInfo = false;
    // One report per provider of the chosen blocks (all providers only).
    bool ProvidersIndividually = false;

    // Counts the providers afresh for every run when they go one a report.
    bool BeforePrepare() override;
    bool PrepareDatasets(int ABatchIndex) override;

    // The providers of the last count, name and ID ("<UNASSIGNED PROVIDER>", 0 for none).
    const QList<std::pair<QString, int>> &ProviderList() const { return FProviderList; }
    // The status codes of the ticked lines: "*" for all thirteen, empty for none.
    static QString StatusCodesOf(const QString &ATicked);

private:
    QVariantList QueryValues(int AProvider) const;
    static QStringList RecapParamNames();
    QList<std::pair<QString, int>> FProviderList;
};
