// Payment application: how client and payor payments (and, on request,
// adjustments and unapplied money) were applied to services in a date
// range, with summaries by service, fee type, division, payment method,
// payment description and provider; one pass for all or one per provider,
// and a comma-separated export of the application lines.
#pragma once

#include "Kit/KalmoraCustomReport.h"
#include "LocalSQL.h"
#include "Modules/Finances/Report.AccountsReceivable.h"
#include "StringList.h"

#include <QDate>

#include <memory>

class TKalmoraCustomPaymentApplicationReport : public TKalmoraCustomReport
{
public:
    using TChoice = TKalmoraCustomAccountsReceivableReport::TChoice;

    explicit TKalmoraCustomPaymentApplicationReport(QObject *AOwner = nullptr);

    // The passes: a provider's name, "=" and its ID, one a line.
    TStringList ProviderList;
    QDate StartDate;
    QDate EndDate;
    int DateType = 1; // 1 date of payment, 2 of application, 3 of entry
    QDate PerformedFrom;
    QDate PerformedTo;
    bool ShowApplicationDetails = false;
    bool ShowProviderSummaryOnly = false;
    bool ShowClientPayments = false;
    bool ShowPayorPayments = false;
    bool SplitTaxes = false;
    bool OnlySubTotals = false;
    bool ShowSummaryByDescription = false;
    bool IncludeUnappliedPayments = false;
    bool IncludePerformedServices = false;
    bool UsePredictiveValues = false;
    bool ProviderIndividually = false;
    bool IncludeAdjustments = false;
    QString PaymentDescription;
    TChoice Payor, PayorBillingKind, Client, LedgerAccount, FeeType, PaymentMethod, Service, ProviderType, Network,
        Provider, Division, CollectionStatus, User, TreatmentLocation, Zone, Location;

    // 1 client payments only, 2 payor payments only, 3 both.
    int PayorRange() const { return (ShowClientPayments ? 1 : 0) + (ShowPayorPayments ? 2 : 0); }
    // The server's match pattern of a payment description (blank ! # % , . /
    // separate words).
    static QString PaymentDescPattern(const QString &ADescription);

    bool BeforePrepare() override;
    bool PrepareDatasets(int ABatchIndex) override;
    QString ExportData(TStrings &Dta) override;
    int ReportID() override;
    QString ReportName(int BatchIndex) override;

private:
    // The query parameters; AProvider -2 leaves "SplitTaxes" out and sends
    // the chosen provider (the providers query), -1 sends the chosen provider.
    void QueryParams(int AProvider, bool AEndBeforeStart, QStringList &ANames, QVariantList &AValues) const;
    void AddDescriptions(int ABatchIndex, int AProvider);
    void AddLocalSummaries();
    TLocalSQL FLocalSQL;
};

class TKalmoraPaymentApplicationReport : public TKalmoraCustomPaymentApplicationReport
{
public:
    using TKalmoraCustomPaymentApplicationReport::TKalmoraCustomPaymentApplicationReport;
};
