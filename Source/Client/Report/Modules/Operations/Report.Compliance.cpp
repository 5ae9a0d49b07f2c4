/*
 * Fills the compliance report for printing: header texts and switches go in as parameters, then
 * one query supplies the rows under the dataset name "Compliance". The option fields feed both
 * halves, so the printed filter lines and the queried rows describe the same selection. They have
 * to be set before PrepareDatasets runs.
 */
#include "Modules/Operations/Report.Compliance.h"

#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.LocationText.h"
#include "Catalogue/KalmoraServiceNames.h"

bool TKalmoraCustomComplianceReport::PrepareDatasets(int ABatchIndex)
{
    if (!Resources())
        return false;
    // The base result is kept and returned at the end; whether the query found rows does not
    // change it.
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, false);
    const QString location = KalmoraChosenLocationText(LocationID, LocationName);
    AddParam(QStringLiteral("EffectiveDate"), rptString, HeaderDate(EffectiveDate));
    AddParam(QStringLiteral("OnlyShowDeficientClients"), rptBoolean, OnlyShowDeficientClients);
    AddParam(QStringLiteral("ProviderDesc"), rptString,
             FilterText(ProviderID, QStringLiteral("All Providers"), QStringLiteral("Provider: "), ProviderName));
    AddParam(QStringLiteral("DivisionDesc"), rptString,
             FilterText(DivisionID, QStringLiteral("All Divisions"), QStringLiteral("Division: "), DivisionName));
    AddParam(QStringLiteral("LocationDesc"), rptString, location);
    AddParam(QStringLiteral("ZoneDesc"), rptString,
             FilterText(ZoneID, QStringLiteral("All Zones"), QStringLiteral("Zone: "), ZoneName));
    // Names and values are matched by position, so a new filter goes into both lists at the same
    // place; here zone comes before location.
    const QStringList names{QStringLiteral("EffectiveDate"), QStringLiteral("OnlyShowDeficientClients"),
                            QStringLiteral("ProviderID"),    QStringLiteral("DivisionID"),
                            QStringLiteral("ZoneID"),        QStringLiteral("LocationID"),
                            QStringLiteral("ActionID"),      QStringLiteral("UserID")};
    const QVariantList values{EffectiveDate, BoolToYN(OnlyShowDeficientClients), ProviderID, DivisionID, ZoneID,
                              LocationID,    ReportID(),  Resources()->Session().UserID};
    AddDataSet(QStringLiteral("Compliance"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("Compliance"), names, values));
    return answer;
}
