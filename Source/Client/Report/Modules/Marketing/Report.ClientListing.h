// Client listing: clients and their incidents chosen by a status or date
// range and optional filters (birth-date window, age, assessment dates, a
// linked contact, appointment counts, payor, managing provider, division,
// location), in a detail or summary layout, with client and incident totals
// per division and the gender/age and postal-code summaries; printed from the
// "ClientListing" template or exported one line per client row (70 columns,
// 40 in the Velmara edition).
#pragma once

#include "Kit/Report.TableReport.h"

#include <QDate>
#include <QStringList>

class TDataSet;

class TKalmoraCustomClientListingReport : public TKalmoraTableReport<"M_415">
{
public:
    explicit TKalmoraCustomClientListingReport(QObject *AOwner = nullptr);

    // The query functions, in the order of their parameter columns.
    enum TListingQuery { lqListing, lqSummaryByGender, lqSummaryByPostal, lqExport };

    // 1 active, -1 all, 2 discharged, 3 active, 4 first visit, 5 contact date in the range.
    int ClientsRange = 0;
    QDate DateFrom, DateTo;
    int ReportType = 0; // 1 detail, 2 summary
    bool ShowGenderAgeAnalysis = false;
    bool IncludeDiag = false;
    bool IncludePayor = false;
    bool IncludeEmp = false;
    bool ClientWithoutTRPlan = false;
    bool IncludeAppt = false;
    bool IncludeAllIncidents = false;
    bool IncludeReferralSource = false;
    bool IncludePhysician = false;
    int PostalDigits = -1;
    int BirthMonthFrom = -1, BirthMonthTo = -1, BirthDayFrom = -1, BirthDayTo = -1;
    int AgeFrom = -1, AgeTo = -1;
    QDate AssessStartDate, AssessEndDate; // none: no bound
    QString ContactType;
    int ContactID = 0;
    QString ContactDesc;
    int ApptRange = 0; // 0 none, 1 attended, 2 cancelled/rebooked, 3 no-show
    int ApptCountFrom = 0, ApptCountTo = 0;
    int PayorID = 0;
    QString PayorName;
    int ProviderID = 0; // -1 all, -2 without a managing provider
    QString ProviderName;
    int DivisionID = 0; // -1 all, -2 without a division
    QString DivisionName;
    int LocationID = 0;
    QString LocationName;

    bool PrepareDatasets(int ABatchIndex) override;
    QString ExportData(TStrings &Dta) override;

    // 1 with an assessment start, plus 2 with an end.
    int AssessDateFlag() const;
    // The parameter names and values a query takes, in its order.
    void QueryParams(TListingQuery AQuery, QStringList &ANames, QVariantList &AValues) const;
    // The parameters' positions per query (0: not taken), for the table test.
    static QList<std::pair<QString, QList<int>>> ParameterPositions();
    QString PayorDesc() const;
    QString ProviderDesc() const;
    QString DivisionDesc() const;
    QString LocationDesc() const;

private:
    void AddVariables();
    // The incidents per division as "%d of %s" lines; the totals of clients and incidents.
    QString DivisionSummary(TDataSet *AListing, int &AClients, int &AIncidents);
    QStringList ExportValues(TDataSet &ARow, bool AVelmara) const;
};

class TKalmoraClientListingReport : public TKalmoraCustomClientListingReport
{
public:
    using TKalmoraCustomClientListingReport::TKalmoraCustomClientListingReport;
};
