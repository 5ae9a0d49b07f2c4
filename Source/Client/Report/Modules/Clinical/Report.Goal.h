// Goal analysis: the treatment goals of clients over seven consecutive weeks
// or months from a start date, each goal's target, initial percentage, the
// percentage reached in each period, the increase or decrease and whether it
// was met, with a summary per goal; exported as a comma-separated list.
// Printed from the "GoalAnalysis" template.
#pragma once

#include "Kit/Report.TableReport.h"

#include <QDate>

#include <array>
#include <optional>

// "Long" for "L", "Short" for "S", else empty.
QString GoalTermText(const QString &ATerm);
// The date as short-date text followed by " %".
QString PeriodColumnTitle(const QDate &ADate);

class TKalmoraCustomGoalReport : public TKalmoraTableReport<"M_464">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    QDate StartDate;
    QString DateType; // "W" weekly periods, "M" monthly periods
    int ClientID = 0; // -1 all, as every ID below
    QString ClientName;
    int ClientStatusID = 0; // 1 active, 0 discharged, -1 both
    QString ClientStatusName;
    int DiagnosisID = 0;
    QString DiagnosisCode;
    int ProviderID = 0;
    QString ProviderName;
    int DivisionID = 0;
    QString DivisionName;
    int LocationID = 0;
    QString LocationName;

    // The period starts d0..d6 and the end date; months keep the day or take
    // the target month's last day. Empty for a date type other than W or M.
    struct TPeriods
    {
        std::array<QDate, 7> Starts;
        QDate End;
    };
    static std::optional<TPeriods> PeriodDates(const QDate &AStart, const QString &ADateType);

    bool PrepareDatasets(int ABatchIndex) override;
    QString ExportData(TStrings &Dta) override;

private:
    void AddDescriptions();
    // The 16 parameters of "GoalAnalysis" and "GoalAnalysisSummary".
    std::pair<QStringList, QVariantList> QueryParams(const TPeriods &APeriods);
};

class TKalmoraGoalAnalysisReport : public TKalmoraCustomGoalReport
{
public:
    using TKalmoraCustomGoalReport::TKalmoraCustomGoalReport;
};
