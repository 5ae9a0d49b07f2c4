/*
 * Prepares the header variables and the one query of a person's calendar. PrepareDatasets runs the
 * base step, then the title location, the variables and the query, while the derived report
 * supplies its module row, header variable and own parameters through virtual methods. Query names
 * and values travel in two parallel lists matched by position.
 */
#include "Modules/Scheduling/Report.AppointmentCalendar.h"

#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.LocationText.h"
#include "Kit/Report.Modules.h"
#include "Modules/Scheduling/Report.OfficeDayAtAGlance.h"
#include "KalmoraGlobals.h"
#include "Catalogue/KalmoraServiceNames.h"

TKalmoraCustomAppointmentCalendarReport::TKalmoraCustomAppointmentCalendarReport(QObject *AOwner)
    : TKalmoraCustomReport(AOwner)
{
}

int TKalmoraCustomAppointmentCalendarReport::ReportID()
{
    return KalmoraReportModuleRow(ModuleName()).ID;
}

QString TKalmoraCustomAppointmentCalendarReport::ReportName(int)
{
    // The module row's first template names both the report and the server query; without one,
    // value(0) yields an empty name.
    return KalmoraReportModuleTemplates(KalmoraReportModuleRow(ModuleName())).value(0);
}

bool TKalmoraCustomAppointmentCalendarReport::PrepareDatasets(int ABatchIndex)
{
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, false);
    AddParam(QStringLiteral("StartDate"), rptDate, StartDate);
    AddParam(QStringLiteral("EndDate"), rptDate, EndDate);
    const auto [person, name] = PersonVariable();
    AddParam(person, rptString, name);
    AddParam(QStringLiteral("LocationID"), rptString, QString::number(LocationID));
    AddParam(QStringLiteral("LocationDesc"), rptString,
             KalmoraChosenLocationText(LocationID, LocationName));
    QStringList names{QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ExcludeCancelled")};
    QVariantList values{StartDate, EndDate, BoolToYN(ExcludeCancelled)};
    // A derived report must append equally many names and values here, or the location, action and
    // user after them shift.
    AddPersonParams(names, values);
    names << QStringLiteral("LocationID") << QStringLiteral("ActionID") << QStringLiteral("UserID");
    values << LocationID << ReportID() << Resources()->Session().UserID;
    AddDataSet(ReportName(ABatchIndex), CreateQuery(QLatin1String(KalmoraServiceNames::Report), ReportName(ABatchIndex), names, values));
    return answer;
}
