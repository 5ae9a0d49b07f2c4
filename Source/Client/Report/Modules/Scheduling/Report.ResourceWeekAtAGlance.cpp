/*
 * Prints a resource week one batch per resource and exports a week as comma-separated lines. For
 * printing, BeforePrepare must run first: it asks the server which resources the choice covers,
 * keeps their IDs in FResourceList and sets the batch count; PrepareDatasets then looks up its
 * batch's ID there. ExportData uses neither the list nor the batches but runs its own query on the
 * chosen ResourceID. The queries share a block of parameters, SharedNames and SharedValues.
 */
#include "Modules/Scheduling/Report.ResourceWeekAtAGlance.h"

#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.Export.h"
#include "Kit/Report.LocationText.h"
#include "Modules/Scheduling/Report.OfficeDayAtAGlance.h"
#include "Modules/Scheduling/Report.ResourceDayAtAGlance.h"
#include "SOAGlobals.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace ReportResourceWeekAtAGlanceLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

// Paired by position with SharedValues. PrepareDatasets also relies on LocationID standing at
// index 3 when it inserts its extra switch.
const QStringList SharedNames{QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ResourceID"),
                              QStringLiteral("LocationID"), QStringLiteral("UserID")};

// Every export cell between quotes, a quote inside doubled.
QString QuotedLine(const QStringList &ACells)
{
    QStringList cells;
    for (const QString &cell : ACells)
        cells << KalmoraExportCell(cell, TKalmoraExportQuoting::Quoted);
    return cells.join(u',');
}

} // namespace ReportResourceWeekAtAGlanceLocal

QVariantList TKalmoraCustomResourceWeekAtAGlanceReport::SharedValues(int AResourceID) const
{
    return {FirstDateOfWeek, LastDateOfWeek, AResourceID, LocationID, Resources() ? Resources()->Session().UserID : -1};
}

bool TKalmoraCustomResourceWeekAtAGlanceReport::BeforePrepare()
{
    using namespace ReportResourceWeekAtAGlanceLocal;
    // Cleared before any return, so a failed or repeated run keeps no IDs of the run before.
    FResourceList.clear();
    if (!Resources())
        return false;
    const std::unique_ptr<TDataSet> ds(
        OpenQuery(ServiceReport, QStringLiteral("WeekResourceList"), SharedNames, SharedValues(ResourceID)));
    // No listed resource means nothing to print, so the run stops with the batch count untouched.
    if (!ds || ds->IsEmpty())
        return false;
    for (ds->First(); !ds->Eof(); ds->Next())
        FResourceList << ds->FieldByName(QStringLiteral("RESOURCE_ID"))->AsString();
    // Three listed resources give batches 0, 1 and 2, the indexes PrepareDatasets reads the list
    // with.
    SetBatchCount(int(FResourceList.size()));
    return TKalmoraCustomReport::BeforePrepare();
}

bool TKalmoraCustomResourceWeekAtAGlanceReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportResourceWeekAtAGlanceLocal;
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, false);
    AddParam(QStringLiteral("StartDate"), rptString, TKalmoraCustomOfficeDayAtAGlanceReport::ProduceDateText(FirstDateOfWeek));
    AddParam(QStringLiteral("EndDate"), rptString, TKalmoraCustomOfficeDayAtAGlanceReport::ProduceDateText(LastDateOfWeek));
    AddParam(QStringLiteral("AStartDate"), rptDate, FirstDateOfWeek);
    // The chosen resource's line on every batch, not the batch's resource.
    AddParam(QStringLiteral("ResourceDesc"), rptString,
             TKalmoraCustomResourceDayAtAGlanceReport::ResourceText(ResourceID, ResourceName));
    AddParam(QStringLiteral("LocationDesc"), rptString,
             KalmoraChosenLocationText(LocationID, LocationName));
    bool number = false;
    const int resource = FResourceList.value(ABatchIndex).toInt(&number);
    QVariantList values = SharedValues(number ? resource : -1);
    // Both lists take the switch at index 3, giving StartDate, EndDate, ResourceID,
    // SuppressIncidentInformation, LocationID, UserID. Inserting into only one would shift the
    // values against their names.
    values.insert(3, BoolToYN(SuppressIncidentInfo));
    QStringList names = SharedNames;
    names.insert(3, QStringLiteral("SuppressIncidentInformation"));
    AddDataSet(QStringLiteral("ScheduleResource"),
               CreateQuery(ServiceReport, QStringLiteral("ResourceWeekAtAGlance"), names, values));
    return answer;
}

// For " Room 1/2 " the bracketed part becomes "(Room 1_2)". The replacement runs over the whole
// name, so it covers the report name too, and control characters below 0x20 as well.
QString TKalmoraCustomResourceWeekAtAGlanceReport::ExportFileName(const QString &AResourceDescription)
{
    QString name = ReportName(0) + QStringLiteral(" (") + AResourceDescription.trimmed() + QStringLiteral(").csv");
    for (QChar &c : name)
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    return name;
}

QString TKalmoraCustomResourceWeekAtAGlanceReport::ExportData(TStrings &Dta)
{
    using namespace ReportResourceWeekAtAGlanceLocal;
    if (!Resources())
        return QString();
    const std::unique_ptr<TDataSet> ds(
        OpenQuery(ServiceReport, QStringLiteral("ResourceWeekAtAGlanceExp"), SharedNames, SharedValues(ResourceID)));
    if (!ds || ds->IsEmpty())
        return QString();
    // The file name, the day count and the headings come from the first row alone.
    ds->First();
    const QString name = ExportFileName(ds->FieldByName(QStringLiteral("RESOURCE_DESCRIPTION"))->AsString());
    // The server keeps the days within the seven columns it declares.
    const int days = std::clamp(ds->FieldByName(QStringLiteral("TOTAL_DAYS"))->AsInteger(), 0, 7);
    QStringList header;
    for (int i = 1; i <= days; ++i)
        header << ds->FieldByName(QStringLiteral("DATE_%1").arg(i))->AsString();
    // With two days the line is Time and two heading cells; with none it is just Time, without a
    // trailing comma.
    Dta.Add(header.isEmpty() ? QStringLiteral("Time") : QStringLiteral("Time,") + QuotedLine(header));
    // No First here: reading the headings left the cursor on the first row, which is also the
    // first line of data.
    for (; !ds->Eof(); ds->Next()) {
        QStringList cells{TKalmoraCustomReportResources::GetTime(ds->FieldByName(QStringLiteral("START_TIME"))->AsInteger())};
        for (int i = 1; i <= days; ++i)
            cells << ds->FieldByName(QStringLiteral("DATA_%1").arg(i))->AsString();
        Dta.Add(QuotedLine(cells));
    }
    return name;
}
