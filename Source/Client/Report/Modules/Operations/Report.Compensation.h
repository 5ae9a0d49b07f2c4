// Compensation: what the providers earn for their services in a period,
// read by service, entry, payment or signed-notes date, with totals by ledger
// account, service, fee type and division, for all providers together or one
// batch per provider; printed from the "Compensation" template. Its
// fixed-layout export file ("KMCHEXP.TXT") has one line per compensation row.
#pragma once

#include "Kit/Report.TableReport.h"
#include "LocalSQL.h"
#include "StringList.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>

class TKalmoraCustomCompensationReport : public TKalmoraTableReport<"M_407_1">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    QDate StartDate;
    QDate EndDate;
    // 1 taking place in the period, 2 entered, 3 paid, 4 daily notes signed in it
    int DateType = 0;
    // Date types 3 and 4: the span of the services' dates; 1 and 2: the
    // moment the options were applied.
    QDateTime ServiceFrom;
    QDateTime ServiceTo;
    int ReportType = 0; // 1 details and summary, 2 summary only
    bool IncludeAdjustments = false;
    bool IncludeSalesTaxes = false;
    bool IsProviderVersion = false;
    // The provider's layout: no ledger summary, no margin, no service amounts
    // unless the practice shows them.
    bool HasExtendedSummary = false;
    bool ShowProvidersIndividually = false;
    int ProviderID = 0; // -1 all, as every ID below
    QString ProviderName;
    int ProviderZoneID = 0;
    QString ProviderZoneName;
    int ServiceID = 0;
    QString ServiceName;
    int DivisionID = 0;
    QString DivisionName;
    int LocationID = 0;
    QString LocationName;
    // The module whose screen applied the options: its rights and "ActionID".
    int ModuleID = KalmoraScreens::CompensationByProviderReport;

    const TStringList &ProviderList() const { return FProviderList; }

    bool BeforePrepare() override;
    bool PrepareDatasets(int ABatchIndex) override;
    QString ExportData(TStrings &Dta) override;

private:
    TStringList FProviderList;
    TLocalSQL FLocalSQL;

    // The providers of the period ("<UNASSIGNED PROVIDER>=0" for services
    // without one); answers their number.
    int LoadProviderList();
    void QueryParams(int AProvider, bool ASalesTaxes, QStringList &ANames, QVariantList &AValues) const;
    void AddHeaderParams(const QString &AProviderDesc);
    void AddSummaries();
};

class TKalmoraCompensationReport : public TKalmoraCustomCompensationReport
{
public:
    using TKalmoraCustomCompensationReport::TKalmoraCustomCompensationReport;
};
