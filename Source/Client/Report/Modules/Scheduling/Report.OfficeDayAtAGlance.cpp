/*
 * Prepares one day of the appointment book for printing. PrepareDatasets needs resources, runs the
 * base step, sets the title location, passes the header lines built by the small text methods and
 * adds the one query that fetches the schedule.
 */
#include "Modules/Scheduling/Report.OfficeDayAtAGlance.h"

#include "FieldFormat.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.LocationText.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDateTime>

QString TKalmoraCustomOfficeDayAtAGlanceReport::ResourceDescription() const
{
    // "P" and "R" are tested in turn and whatever remains, an empty type included, reads as
    // equipment.
    const QString kind = ResourceType == u"P"   ? QStringLiteral("All Providers")
                         : ResourceType == u"R" ? QStringLiteral("All Rooms")
                                                : QStringLiteral("All Equipment");
    return QStringLiteral("Resource: ") + kind;
}

QString TKalmoraCustomOfficeDayAtAGlanceReport::LocationDescription() const
{
    return KalmoraChosenLocationText(LocationID, LocationName);
}

QString TKalmoraCustomOfficeDayAtAGlanceReport::ProduceDateText(const QDate &ADate)
{
    // An invalid date leaves the header line empty; a valid one is taken at the start of its day
    // because the formatter works on a date with a time.
    return ADate.isValid() ? FieldFormat::FormatDateTime(QStringLiteral("dddd, mmmm dd, yyyy"), ADate.startOfDay())
                           : QString();
}

bool TKalmoraCustomOfficeDayAtAGlanceReport::PrepareDatasets(int ABatchIndex)
{
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, false);
    AddParam(QStringLiteral("ProduceDate"), rptString, ProduceDateText(ProduceDate));
    AddParam(QStringLiteral("ResourceDesc"), rptString, ResourceDescription());
    AddParam(QStringLiteral("LocationDesc"), rptString, LocationDescription());
    AddParam(QStringLiteral("ShowApptNote"), rptBoolean, ShowApptNote);
    // Names and values pair up by position. The day and the note switch go out twice: as text and
    // boolean for the header, as date and BoolToYN value for the query.
    const QStringList names{QStringLiteral("ProduceDate"),  QStringLiteral("SuppressIncidentInformation"),
                            QStringLiteral("ShowEmptyDays"), QStringLiteral("ShowApptNote"),
                            QStringLiteral("ResourceType"), QStringLiteral("LocationID"),
                            QStringLiteral("UserID")};
    const QVariantList values{ProduceDate,          BoolToYN(SuppressIncidentInfo), BoolToYN(ShowEmptyDays),
                              BoolToYN(ShowApptNote), ResourceType,                 LocationID,
                              Resources()->Session().UserID};
    AddDataSet(QStringLiteral("ScheduleResource"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("OfficeDayAtAGlance"), names, values));
    return answer;
}
