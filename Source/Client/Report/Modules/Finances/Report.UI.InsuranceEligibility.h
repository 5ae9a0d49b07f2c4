// The insurance eligibility print: opened by the client record with the
// payor's 271 answer and the request's details; only the "Printer" page.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

// Holds no fields because nothing is entered here; ApplyOptions takes the report's data from the
// module each time it runs.
class TKalmoraInsuranceEligibilityReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraInsuranceEligibilityReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;
};

// MEMBER makes the private fields reachable by property name. The form's ApplyOptions asks for the
// same names as plain strings, so renaming a property means changing the string there too; the
// compiler will not notice a mismatch.
class TKalmoraInsuranceEligibilityReportModule
    : public TKalmoraTableReportModule<"InsuranceEligibility", TKalmoraInsuranceEligibilityReportModuleForm>
{
    Q_OBJECT
    Q_PROPERTY(int InterchangeControlNumber MEMBER FInterchangeControlNumber)
    Q_PROPERTY(int GroupControlNumber MEMBER FGroupControlNumber)
    Q_PROPERTY(int TransactionControlNumber MEMBER FTransactionControlNumber)
    Q_PROPERTY(QString PayerID MEMBER FPayerID)
    Q_PROPERTY(QString PayerName MEMBER FPayerName)
    Q_PROPERTY(QString ProviderFirstName MEMBER FProviderFirstName)
    Q_PROPERTY(QString ProviderLastName MEMBER FProviderLastName)
    Q_PROPERTY(QString ProviderEntity MEMBER FProviderEntity)
    Q_PROPERTY(QString ProviderNPI MEMBER FProviderNPI)
    Q_PROPERTY(QString EDI271Response MEMBER FEDI271Response)
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;

private:
    // Zero cannot be told apart from a number that was never set, for this field and the two
    // below.
    int FInterchangeControlNumber = 0;
    int FGroupControlNumber = 0;
    int FTransactionControlNumber = 0;
    QString FPayerID, FPayerName, FProviderFirstName, FProviderLastName, FProviderEntity, FProviderNPI;
    // Keeps the answer as it was set; only the copy given to the report is trimmed.
    QString FEDI271Response;
};
