// Funding: clients with their funded coverage (authorised amounts and visits,
// what remains, coverage end and renewal) as of a date, filtered by what
// remains, the coverage dates, appointment dates, deductible, approval status,
// payor, provider, division and location; optionally the credit cards that
// expire within a range of months. Printed from the "Funding" template or
// exported as a comma-separated file of 15 columns (16 with the charges).
#pragma once

#include "Kit/Report.TableReport.h"
#include "Currency.h"

#include <QDate>
#include <QStringList>

class TDataSet;

class TKalmoraCustomFundingReport : public TKalmoraTableReport<"M_409">
{
public:
    explicit TKalmoraCustomFundingReport(QObject *AOwner = nullptr);

    // The options; dates default to the day the report is made.
    QDate AsOfDate;
    bool ShowFundingAmount = false;
    Currency FundingFromAmount, FundingToAmount;
    bool ShowRemainingVisits = false;
    int RemainingVisits = 1;
    bool ShowRemainingUnits = false;
    int RemainingUnits = 1;
    bool ShowEndingDate = false;
    QDate EndingDateFrom, EndingDateTo;
    bool ShowRenewingDate = false;
    QDate RenewingDateFrom, RenewingDateTo;
    bool ApplyApptDates = false;
    QDate ApptDateFrom, ApptDateTo;
    bool ShowDeductible = false;
    Currency Deductible;
    bool ShowIncidentPhysician = false;
    bool ShowDiagnosisInfo = false;
    bool ShowFinancials = true;
    bool ShowCreditCardExpireRange = false;
    QString ExpireMonthFrom, ExpireMonthTo, ExpireYearFrom, ExpireYearTo;
    bool ShowAdjusterInfo = false;
    QString ApprovalStatusCode = QStringLiteral("**");
    QString ApprovalStatusName;
    int PayorID = 0;
    QString PayorName;
    int ProviderID = 0, DivisionID = 0, LocationID = 0;
    QString ProviderName, DivisionName, LocationName;

    bool PrepareDatasets(int ABatchIndex) override;
    QString ExportData(TStrings &Dta) override;

    // Whole weeks from the report date to a coverage end, rounded away from
    // zero; empty without an end.
    static QString WeeksRemaining(const QDate &AAsOf, const QDate &AUntil);
    // "Every February and day 29 per year", "Every 2nd day per month", or
    // empty for any other type or a day that is no date.
    static QString RenewalText(const QString &AType, int AMonth, int ADay);
    // "Credit cards expiring between ..." and the two ends as year x 100 + month.
    QString CreditCardExpireDesc() const;
    int ExpireFrom() const;
    int ExpireTo() const;

private:
    // The options switched off travel as zero.
    void ClearOptionsSwitchedOff();
    void AddVariables();
    // The main query's parameters; the export leaves out the detail switches.
    void QueryParams(QStringList &ANames, QVariantList &AValues, bool AExport) const;
    QStringList ExportValues(TDataSet &ARow) const;
};

class TKalmoraFundingReport : public TKalmoraCustomFundingReport
{
public:
    using TKalmoraCustomFundingReport::TKalmoraCustomFundingReport;
};
