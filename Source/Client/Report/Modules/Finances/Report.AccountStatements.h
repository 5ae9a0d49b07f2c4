// Account statements: the statements of account to the parties that owe the
// clinic money, a client (or the guardian who pays) or a payor, service- or
// invoice-based; the client and payor IDs go to the server as queues, one
// queue when both lists are the same.
#pragma once

#include "Modules/Finances/Report.Statements.h"

class TKalmoraCustomAccountStatementsReport : public TKalmoraCustomStatementsReport
{
public:
    using TKalmoraCustomStatementsReport::TKalmoraCustomStatementsReport;

    int StatementType = 1; // 1 service-based, 2 invoice-based
    QString PayorIDs;
    bool OnlyInvoicedServices = false;
    bool ShowFeeDetails = false;
    bool OnlyYourPortion = false;
    bool NotShowAdjustments = false;
    bool NotShowPayments = false;
    bool ShowFullSplitInfo = false;
    bool NotZeroStatements = false;
    bool NoProviderLicense = false;

    int ReportID() override;
    bool WriteOptions(QDomElement &Node) override;

protected:
    QString StatementsName() const override;
    QString SummaryKind() const override { return QStringLiteral("Account"); }
    bool BeginQueues() override;
    void StatementParams(QStringList &ANames, QVariantList &AValues) const override;
    void AddVariables() override;
};

class TKalmoraAccountStatementsReport : public TKalmoraCustomAccountStatementsReport
{
public:
    using TKalmoraCustomAccountStatementsReport::TKalmoraCustomAccountStatementsReport;
};
