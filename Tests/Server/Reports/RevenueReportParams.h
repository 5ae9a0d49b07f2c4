// The parameters of a revenue report run over one day of one division, as
// the report's screen sends them with every other filter at "all" and its
// financial data shown.
#pragma once

#include <QDate>
#include <QMap>
#include <QString>
#include <QVariant>

inline QMap<QString, QVariant> RevenueReportParams(const QDate &ADay, int ADivision)
{
    QMap<QString, QVariant> p{{"StartDate", ADay},       {"EndDate", ADay},          {"DateType", 1},
                              {"StartFrom", ADay},       {"EndTo", ADay},            {"ProviderKind", "T"},
                              {"LocationKind", "S"},     {"ShowDeletedItems", "N"},  {"IncludeProducts", "Y"},
                              {"ShowFinancials", "Y"},
                              {"UsePredictiveValues", "N"}, {"DivisionID", ADivision}, {"ActionID", 30070},
                              {"SecurityUserID", 1},     {"QueueID", -1}};
    for (const char *id : {"ProviderTypeID", "ProviderID", "PayorID", "ClientID", "LedgerAccountID", "PackageID",
                           "ServiceID", "FeeTypeID", "ReferralSourceID", "BodyPartID", "DiagnosticCodeID", "NetworkID",
                           "LocationID", "ServiceLocationID", "ZoneID", "TreatmentLocationID", "BillingStatusID", "UserID"})
        p.insert(QLatin1String(id), -1);
    return p;
}
