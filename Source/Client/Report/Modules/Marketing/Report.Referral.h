// Referral/association: where clients came from. The referrals of a period
// by referral source (a referral category and its contacts, or the clients'
// family or incident physicians), with client counts, visits and, on
// request, revenue or collections per source, as details with a summary or
// as the summary alone; printed from the "Referral" template or exported as
// one line per referred incident (28 values, 29 with the revenue).
#pragma once

#include "Kit/Report.TableReport.h"

#include <QDate>
#include <QStringList>

class TDataSet;

class TKalmoraCustomReferralReport : public TKalmoraTableReport<"M_416">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    // The options; an empty date is none.
    QDate StartDate, EndDate;
    int DateType = 0;       // 1 referral, 2 contact, 3 assessment date, 4 initial contact date only
    bool ShowDetailsAndSummary = false;
    int DateFields = 0;     // 1 a start date, plus 2 an end date
    int DataType = 0;       // 1 revenue, 2 collections without adjustments, 3 collections
    bool ShowAddress = false;
    int AdditionalInfo = 0; // 1 family physician, plus 2 incident physician
    bool ShowFinancials = false;
    QString CategoryType;
    int CategoryTypeID = 0;
    QString CategoryTypeName;
    int PhysicianTypeID = 0;
    int ClientKind = 0;
    QString ClientKindName;
    int ReferralID = 0; // -1 all, -2 clients without a referral source
    QString ReferralName;
    int DivisionID = 0;
    QString DivisionName;
    int LocationID = 0;
    QString LocationName;
    int ZoneID = 0;
    QString ZoneName;

    bool PrepareDatasets(int ABatchIndex) override;
    QString ExportData(TStrings &Dta) override;

    // The header's category and referral texts.
    std::pair<QString, QString> CategoryAndReferralDesc() const;

private:
    // The server parameters; the export leaves out the address and physician switches.
    void QueryParams(QStringList &ANames, QVariantList &AValues, bool AExport) const;
    void AddVariables();
    QStringList ExportValues(TDataSet &ARow) const;
};

class TKalmoraReferralReport : public TKalmoraCustomReferralReport
{
public:
    using TKalmoraCustomReferralReport::TKalmoraCustomReferralReport;
};
