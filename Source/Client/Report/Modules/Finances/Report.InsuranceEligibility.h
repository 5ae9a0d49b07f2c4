// Insurance eligibility: a payor's answer (an X12 271) to an eligibility
// request, one line per benefit of each subscriber under a heading naming
// the payor and the requesting provider. Printed from the
// "InsuranceEligibility" template.
#pragma once

#include "Kit/Report.TableReport.h"

class TKalmoraCustomInsuranceEligibilityReport : public TKalmoraTableReport<"InsuranceEligibility">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    int InterchangeControlNumber = 0;
    int GroupControlNumber = 0;
    int TransactionControlNumber = 0;
    QString PayerID;
    QString PayerName;
    QString ProviderFirstName;
    QString ProviderLastName;
    QString ProviderEntity;
    QString ProviderNPI;
    QString EDI271Response; // trimmed

    bool PrepareDatasets(int ABatchIndex) override;

private:
    // The "EDI271" rows: one per benefit of each subscriber, in order.
    void FillRows(TDataSet &ATable) const;
};

class TKalmoraInsuranceEligibilityReport : public TKalmoraCustomInsuranceEligibilityReport
{
public:
    using TKalmoraCustomInsuranceEligibilityReport::TKalmoraCustomInsuranceEligibilityReport;
};
