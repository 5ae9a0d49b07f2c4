// Office day at-a-glance: one day of a location's appointment book for all
// resources of one kind (providers, rooms or equipment), printed from the
// "OfficeDayAtAGlance" template.
#pragma once

#include "Kit/Report.TableReport.h"

#include <QDate>

class TKalmoraCustomOfficeDayAtAGlanceReport : public TKalmoraTableReport<"M_421">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    // The options; ApplyOptions fills every one before a run.
    QDate ProduceDate;
    bool SuppressIncidentInfo = false;
    bool ShowEmptyDays = false;
    bool ShowApptNote = false;
    int LocationID = 0;
    QString LocationName;
    QString ResourceType; // "P" providers, "R" rooms, "E" equipment

    bool PrepareDatasets(int ABatchIndex) override;

    // The header's lines.
    QString ResourceDescription() const;
    QString LocationDescription() const;
    // A day as the header names it: "Monday, December 07, 2026".
    static QString ProduceDateText(const QDate &ADate);
};

class TKalmoraOfficeDayAtAGlanceReport : public TKalmoraCustomOfficeDayAtAGlanceReport
{
public:
    using TKalmoraCustomOfficeDayAtAGlanceReport::TKalmoraCustomOfficeDayAtAGlanceReport;
};
