#include "Modules/Clinical/Report.PhysicianEvaluationTracking.h"

#include "DateUtils.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.LocationText.h"
#include "KalmoraGlobals.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace ReportPhysicianEvaluationTrackingLocal {

// A date the query gets: day 0 for none.
QDate QueryDate(const QDate &ADate)
{
    return ADate.isValid() ? ADate : ZeroDate();
}

} // namespace ReportPhysicianEvaluationTrackingLocal

int TKalmoraCustomPhysicianEvaluationTrackingReport::DateFlag() const
{
    const auto given = [](const QDate &ADate) { return ADate.isValid() && DateToDayNumber(ADate) > 0; };
    return (given(StartDate) ? 1 : 0) + (given(EndDate) ? 2 : 0);
}

bool TKalmoraCustomPhysicianEvaluationTrackingReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportPhysicianEvaluationTrackingLocal;
    // Must come first, as the session's user ID is read through the resources further down.
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, false);
    const QString location = KalmoraChosenLocationText(LocationID, LocationName);
    AddParam(QStringLiteral("DateFlag"), rptInteger, DateFlag());
    // A date not given shows as nothing, not as the first day of the calendar.
    AddHeaderPeriod(StartDate, EndDate);
    AddParam(QStringLiteral("ActionTypeID"), rptInteger, ActionTypeID);
    AddParam(QStringLiteral("ProviderDesc"), rptString,
             FilterText(ProviderID, QStringLiteral("All Providers"), QStringLiteral("Provider: "), ProviderName));
    AddParam(QStringLiteral("DivisionDesc"), rptString,
             FilterText(DivisionID, QStringLiteral("All Divisions"), QStringLiteral("Division: "), DivisionName));
    AddParam(QStringLiteral("LocationDesc"), rptString, location);
    // Names and values pair by position, 11 each; a parameter added to one list needs its value at
    // the same place in the other. DateFlag goes to the query as well as to the template, and the
    // dates pass through QueryDate only here.
    const QStringList names{QStringLiteral("DateFlag"),   QStringLiteral("StartDate"),    QStringLiteral("EndDate"),
                            QStringLiteral("IncludeDischargedClients"), QStringLiteral("OrderBy"),
                            QStringLiteral("ActionTypeID"), QStringLiteral("ProviderID"), QStringLiteral("DivisionID"),
                            QStringLiteral("LocationID"), QStringLiteral("ActionID"),     QStringLiteral("UserID")};
    const QVariantList values{DateFlag(),   QueryDate(StartDate), QueryDate(EndDate), BoolToYN(IncludeDischargedClients),
                              OrderBy,      ActionTypeID,         ProviderID,         DivisionID,
                              LocationID,   ReportID(),           Resources()->Session().UserID};
    AddDataSet(QStringLiteral("PhysicianAppointment"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("PhysicianAppointmentTracking"), names, values));
    return answer;
}
