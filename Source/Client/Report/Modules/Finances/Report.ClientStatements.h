// Client statements: per client the services of a date range with the
// insurer's share, what the insurer paid or adjusted and what is left for
// the client, an aging summary, the clinic's header and an optional tear-off
// section; run as the account statements are, on the client queue alone.
#pragma once

#include "Modules/Finances/Report.Statements.h"

class TKalmoraCustomClientStatementsReport : public TKalmoraCustomStatementsReport
{
public:
    using TKalmoraCustomStatementsReport::TKalmoraCustomStatementsReport;

    QString ProviderInfo = QStringLiteral("N"); // N all, X none, Y without the NPI
    bool NoZeroCreditStatements = false;
    bool UseBillingProvider = true;
    bool ShowPayorPaymentDetail = false;
    bool OnlyClientCharges = false;

    int ReportID() override;
    bool WriteOptions(QDomElement &Node) override;

protected:
    QString StatementsName() const override;
    QString SummaryKind() const override { return QStringLiteral("Client"); }
    void StatementParams(QStringList &ANames, QVariantList &AValues) const override;
    void AddVariables() override;
};

class TKalmoraClientStatementsReport : public TKalmoraCustomClientStatementsReport
{
public:
    using TKalmoraCustomClientStatementsReport::TKalmoraCustomClientStatementsReport;
};
