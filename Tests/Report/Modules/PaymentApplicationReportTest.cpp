// The payment application's report definition run once per provider: the
// providers' answer names the passes, and the payments on services nobody
// provided get a pass of their own under provider 0.
#include "../ReportJobSupport.h"

#include "DB.h"
#include "MemTable.h"
#include "Modules/Finances/Report.PaymentApplication.h"

#include <gtest/gtest.h>

namespace PaymentApplicationReportTestLocal {

using ReportJobSupport::TScriptedResources;

// Gives the report one scripted resources object that answers datasets by name and records the
// calls made to it, so a test can run a pass and then read what was asked. R is declared before
// Report and so outlives it, which matters because the report is handed a pointer to it.
class PaymentApplicationReport : public ::testing::Test
{
protected:
    TScriptedResources R;
    TKalmoraPaymentApplicationReport Report;
    void SetUp() override
    {
        R.Session().UserID = 7;
        R.SetTitleLocationID(1);
        Report.SetResources(&R);
        Report.StartDate = QDate(2026, 12, 1);
        Report.EndDate = QDate(2026, 12, 10);
        Report.ShowApplicationDetails = true;
        Report.ShowClientPayments = true;
        Report.ShowPayorPayments = true;
        Report.ProviderIndividually = true;
        // The choices start at -1, so a ProviderID of 7 or 0 in a pass's query must have come from
        // the providers' answer and not from this setup.
        for (TKalmoraPaymentApplicationReport::TChoice *choice :
             {&Report.Payor, &Report.PayorBillingKind, &Report.Client, &Report.LedgerAccount, &Report.FeeType,
              &Report.PaymentMethod, &Report.Service, &Report.ProviderType, &Report.Network, &Report.Provider,
              &Report.Division, &Report.CollectionStatus, &Report.User, &Report.TreatmentLocation, &Report.Zone,
              &Report.Location})
            choice->ID = -1;
        // Vance, Rosa's service and one without a provider, as the server
        // answers them: the unprovided one with an empty ID and name.
        R.DataSets.insert(QStringLiteral("PaymentApplicationProviders"), [] {
            auto *t = new TMemTable;
            t->FieldDefs().Add(QStringLiteral("PROVIDER_ID"), ftInteger);
            t->FieldDefs().Add(QStringLiteral("PROVIDER_NAME"), ftString, 64);
            t->CreateDataSet();
            t->AppendRecord({7, QStringLiteral("Vance, Rosa")});
            t->AppendRecord({QVariant(), QVariant()});
            t->First();
            return t;
        });
        // The same row answers both passes, since this function takes no arguments; the test
        // therefore judges a pass by the parameters sent, not by the rows returned.
        R.DataSets.insert(QStringLiteral("PaymentApplication"), [] {
            return TScriptedResources::Table(
                {"PAYOR_NAME", "PAYMENT_DESCRIPTION", "PROVIDER_ID", "PROVIDER_NAME", "PAYMENT_STYLE", "DIVISION_ID",
                 "DIVISION_NAME", "PAYMENTMETHOD_ID", "PAYMENTMETHOD_CODE", "PAYMENTMETHOD_DESCRIPTION", "AMOUNT", "RVU"},
                {{"Okafor, Ines", "Cheque 2207", "7", "Vance, Rosa", "P", "1", "South Clinic", "2", "CHQ", "Cheque",
                  "30.00", "0"}});
        });
    }
    QVariant Param(const char *AName) const
    {
        const TKalmoraReportParam *p = Report.FindParam(QLatin1String(AName));
        return p ? p->Value : QVariant(QStringLiteral("<none>"));
    }
};

} // namespace PaymentApplicationReportTestLocal

using namespace PaymentApplicationReportTestLocal;

TEST_F(PaymentApplicationReport, EachProviderIsAPassAndServicesNobodyProvidedAreProviderZero)
{
    // BeforePrepare has to run before the count is read: it asks for the providers, and their two
    // rows give two passes.
    ASSERT_TRUE(Report.BeforePrepare());
    ASSERT_EQ(Report.BatchCount(), 2);
    const auto *providers = R.Last(QStringLiteral("PaymentApplicationProviders"));
    ASSERT_TRUE(providers);
    EXPECT_EQ(providers->Params.size(), 28);
    EXPECT_FALSE(providers->Params.contains(QStringLiteral("SplitTaxes")));
    const struct
    {
        int Provider;
        QString Desc;
    } passes[] = {{7, QStringLiteral("Provider: Vance, Rosa")}, {0, QStringLiteral("Provider: <Unassigned>")}};
    for (int batch = 0; batch < 2; ++batch) {
        // Dropping the earlier calls makes Last answer for this pass alone; otherwise a query
        // skipped in the second pass would be matched by the first pass's call.
        R.Calls.clear();
        ASSERT_TRUE(Report.PrepareDatasets(batch)) << "pass " << batch + 1;
        for (const char *func : {"PaymentApplication", "PaymentApplicationSummaryByServices",
                                 "PaymentApplicationSummaryByFeeTypes"}) {
            const auto *call = R.Last(QLatin1String(func));
            ASSERT_TRUE(call) << func;
            EXPECT_EQ(call->Params.size(), 29) << func;
            // Params and Args run in parallel, so the name's position finds its value. The
            // position is checked before use because value(-1) gives an empty value, whose toInt
            // is 0, and the pass for provider 0 would then succeed without any ProviderID.
            const qsizetype at = call->Params.indexOf(QStringLiteral("ProviderID"));
            ASSERT_GE(at, 0) << func;
            EXPECT_EQ(call->Args.value(at).toInt(), passes[batch].Provider) << func << " pass " << batch + 1;
        }
        EXPECT_EQ(Param("ProviderDesc").toString(), passes[batch].Desc) << "pass " << batch + 1;
    }
}
