// Resource week at-a-glance: one week of the appointment book, a batch per
// resource the server lists for the chosen one (a resource, a kind or all),
// printed a day per column from the "ResourceWeekAtAGlance" template; the
// export writes one resource's week as a comma-separated file, a column per
// day and a line per start time.
#pragma once

#include "Kit/Report.TableReport.h"

#include <QDate>
#include <QStringList>

class TKalmoraCustomResourceWeekAtAGlanceReport : public TKalmoraTableReport<"M_425">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    // The options; ApplyOptions fills every one before a run.
    QDate FirstDateOfWeek;
    QDate LastDateOfWeek;
    bool SuppressIncidentInfo = false;
    int LocationID = 0;
    QString LocationName;
    int ResourceID = 0; // 0 all resources; -1, -2, -3 all providers, rooms, equipment
    QString ResourceName;

    // The resource IDs of the run, one per batch.
    const QStringList &ResourceList() const { return FResourceList; }

    bool BeforePrepare() override;
    bool PrepareDatasets(int ABatchIndex) override;
    QString ExportData(TStrings &Dta) override;

    // The export's file name for a resource: path separators and characters
    // a file name cannot hold become "_".
    QString ExportFileName(const QString &AResourceDescription);

private:
    // The parameters the queries share, with the resource of the query.
    QVariantList SharedValues(int AResourceID) const;

    QStringList FResourceList;
};

class TKalmoraResourceWeekAtAGlanceReport : public TKalmoraCustomResourceWeekAtAGlanceReport
{
public:
    using TKalmoraCustomResourceWeekAtAGlanceReport::TKalmoraCustomResourceWeekAtAGlanceReport;
};
