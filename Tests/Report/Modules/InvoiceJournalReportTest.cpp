// The invoice journal's report definition: the invoices counted once each,
// what the service and ledger summaries leave out, an empty batch, one batch
// per provider with the chosen office's header in each, and the header texts.
#include "../ReportJobSupport.h"

#include "DB.h"
#include "MemTable.h"
#include "Modules/Finances/Report.InvoiceJournal.h"

#include <gtest/gtest.h>

namespace InvoiceJournalReportTestLocal {

using ReportJobSupport::TScriptedResources;

// Journal rows: invoice number, fee code, amount, revenue flag, ledger code
// (empty for none) and provider.
struct TLine
{
    int Invoice;
    const char *Fee, *Amount;
    int Revenue;
    const char *Ledger;
};

// Builds a new table on each call. The fee code also serves as its description and the ledger code
// as its account; the quantities are fixed at 1 and the duration at 30, since the tests here look
// only at codes and amounts.
TDataSet *JournalRows(const QList<TLine> &ALines)
{
    auto *t = new TMemTable;
    t->FieldDefs().Add(QStringLiteral("INVOICE_NUMBER"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("FEE_CODE"), ftString, 16);
    t->FieldDefs().Add(QStringLiteral("FEE_DESCRIPTION"), ftString, 64);
    t->FieldDefs().Add(QStringLiteral("AMOUNT"), ftCurrency);
    t->FieldDefs().Add(QStringLiteral("U_QUANTITY"), ftCurrency);
    t->FieldDefs().Add(QStringLiteral("V_QUANTITY"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("I_QUANTITY"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("DURATION"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("RECORD_ID"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("REVENUE_FLAG"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("LEDGER_CODE"), ftString, 16);
    t->FieldDefs().Add(QStringLiteral("LEDGER_ACCOUNT"), ftString, 64);
    t->CreateDataSet();
    // Numbers the records from 1, so two otherwise equal lines, such as the two 97112 lines of
    // invoice 901, still differ in RECORD_ID.
    int record = 0;
    for (const TLine &l : ALines) {
        // An empty code is stored as null, not as an empty string, to stand for a line that has no
        // ledger account.
        const QVariant ledger = *l.Ledger ? QVariant(QLatin1String(l.Ledger)) : QVariant();
        // The values go in by position and must follow the order of the field definitions above.
        t->AppendRecord({l.Invoice, QLatin1String(l.Fee), QLatin1String(l.Fee), QLatin1String(l.Amount), 1, 1, 1, 30,
                         ++record, l.Revenue, ledger, ledger});
    }
    t->First();
    return t;
}

// Gives each row as "key=amount" with two decimals, for example "97112=80.00", in the order of the
// data set, so the comparisons also check the sorting.
QStringList Rows(TDataSet *ADataSet, const char *AKey)
{
    QStringList rows;
    for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next())
        rows << ADataSet->FieldByName(QLatin1String(AKey))->AsString() + u'=' +
                    ADataSet->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency().FormatFloat(QStringLiteral("0.00"));
    return rows;
}

class InvoiceJournalReport : public ::testing::Test
{
protected:
    // R comes before Report, so it is still alive when Report, which is given its address in
    // SetUp, is destroyed.
    TScriptedResources R;
    TKalmoraInvoiceJournalReport Report;
    void SetUp() override
    {
        R.Session().UserID = 7;
        // Differs from the location 2 chosen in the batch test, so a title asked for 2 there
        // cannot have come from this setting.
        R.SetTitleLocationID(1);
        Report.SetResources(&R);
        Report.StartDate = QDate(2026, 12, 1);
        Report.EndDate = QDate(2026, 12, 10);
        Report.DateType = 1;
        Report.ReportType = 1;
        Report.ShowIndividualServices = true;
        // -1 stands for no choice in each of these filters; a test then sets just the ones it is
        // about.
        for (int *id : {&Report.PayorID, &Report.ClientID, &Report.InvoiceStyleID, &Report.ProviderID,
                        &Report.DivisionID, &Report.LocationID, &Report.UserID, &Report.ZoneID})
            *id = -1;
        // A function is registered rather than a table, so the rows are built when the query is
        // asked for. The four lines cover a repeated service, a line without a ledger code and a
        // non-revenue line that does have one.
        R.DataSets.insert(QStringLiteral("InvoiceJournal"), [] {
            return JournalRows({{901, "97112", "40.00", 1, "4000"},
                                {901, "97112", "40.00", 1, "4000"},
                                {901, "97035", "25.00", 1, ""},
                                {902, "ADMIN", "60.00", 0, "9000"}});
        });
    }
    QVariant Param(const char *AName) const
    {
        const TKalmoraReportParam *p = Report.FindParam(QLatin1String(AName));
        return p ? p->Value : QVariant(QStringLiteral("<none>"));
    }
};

} // namespace InvoiceJournalReportTestLocal

using namespace InvoiceJournalReportTestLocal;

// Invoice 901 has three lines and 902 has one, so the total is 2 and not 4. The two 97112 lines
// add up to 80.00. ADMIN has ledger code 9000 but no revenue flag, so it is missing from both
// summaries; 97035 has no ledger code, so it is missing from the ledger summary only.
TEST_F(InvoiceJournalReport, CountsInvoicesOnceAndLeavesNonRevenueAndUnledgeredLinesOutOfTheirSummaries)
{
    ASSERT_TRUE(Report.BeforePrepare());
    EXPECT_EQ(Report.BatchCount(), 1);
    ASSERT_TRUE(Report.PrepareDatasets(0));
    EXPECT_EQ(Param("TotalInvoices").toInt(), 2);
    TDataSet *services = Report.DataSetByName(QStringLiteral("SummaryByServices"));
    ASSERT_TRUE(services);
    // 97035 comes first although the journal lists 97112 before it: the summary is in order of fee
    // code.
    EXPECT_EQ(Rows(services, "FEE_CODE"), (QStringList{"97035=25.00", "97112=80.00"}))
        << "the non-revenue line is listed in the journal only";
    TDataSet *ledgers = Report.DataSetByName(QStringLiteral("SummaryByLedgerAccount"));
    ASSERT_TRUE(ledgers);
    EXPECT_EQ(Rows(ledgers, "LEDGER_CODE"), QStringList{"4000=80.00"}) << "a line without a ledger code is left out";
    const auto *journal = R.Last(QStringLiteral("InvoiceJournal"));
    ASSERT_TRUE(journal);
    // Names, values and order are all compared. The batch test reads the provider by its place in
    // this list, so a parameter added before ProviderID moves that index.
    EXPECT_EQ(TScriptedResources::Pairs(*journal),
              (QStringList{"StartDate=2026-12-01", "EndDate=2026-12-10", "DateType=1", "PayorID=-1", "ClientID=-1",
                           "InvoiceStyleID=-1", "ProviderID=-1", "DivisionID=-1", "LocationID=-1", "ZoneID=-1",
                           "UserID=-1", "ActionID=30040", "SecurityUserID=7"}));
    ASSERT_TRUE(R.Last(QStringLiteral("InvoiceJournalFeeType")));
    // The fee type query must cover the same selection as the journal, or its figures would not
    // belong to the listed invoices.
    EXPECT_EQ(R.Last(QStringLiteral("InvoiceJournalFeeType"))->Params, journal->Params);
}

TEST_F(InvoiceJournalReport, AnEmptyBatchGivesNoPagesAndNoSummaries)
{
    // Takes the place of the rows registered in SetUp under the same name.
    R.DataSets.insert(QStringLiteral("InvoiceJournal"), [] { return JournalRows({}); });
    EXPECT_FALSE(Report.PrepareDatasets(0));
    EXPECT_EQ(Param("TotalInvoices").toString(), QStringLiteral("<none>"));
    EXPECT_FALSE(R.Last(QStringLiteral("InvoiceJournalFeeType")));
}

TEST_F(InvoiceJournalReport, EachProviderIsABatchAndEveryBatchCarriesTheChosenOffice)
{
    Report.ProviderIndividually = true;
    Report.LocationID = 2;
    Report.LocationName = QStringLiteral("Harbor");
    // Two providers make two batches, in the order of these rows.
    R.DataSets.insert(QStringLiteral("InvoiceJournalProviders"), [] {
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("PROVIDER_ID"), ftInteger);
        t->FieldDefs().Add(QStringLiteral("PROVIDER_NAME"), ftString, 64);
        t->CreateDataSet();
        t->AppendRecord({11, QStringLiteral("Hale, Simone")});
        t->AppendRecord({12, QStringLiteral("Moss, Dana")});
        t->First();
        return t;
    });
    // BeforePrepare comes before BatchCount, since the number of batches depends on the providers
    // returned.
    ASSERT_TRUE(Report.BeforePrepare());
    ASSERT_EQ(Report.BatchCount(), 2);
    const QStringList expected[] = {{"11", "Provider: Hale, Simone"}, {"12", "Provider: Moss, Dana"}};
    for (int batch = 0; batch < 2; ++batch) {
        // Forgets the calls of the batch before. Without it Last() could find batch 0's title call
        // while batch 1 is checked, and a header missing from the second batch would go unnoticed.
        R.Calls.clear();
        ASSERT_TRUE(Report.PrepareDatasets(batch));
        const auto *journal = R.Last(QStringLiteral("InvoiceJournal"));
        ASSERT_TRUE(journal);
        // Argument 6 is ProviderID, counted from StartDate as 0: 11 for the first batch and 12 for
        // the second, although the report's own ProviderID is still -1.
        EXPECT_EQ(journal->Args.value(6).toString(), expected[batch][0]);
        EXPECT_EQ(Param("ProviderDesc").toString(), expected[batch][1]);
        const auto *title = R.Last(QStringLiteral("ReportTitleInfo"));
        ASSERT_TRUE(title) << "batch " << batch;
        EXPECT_EQ(title->Args.value(0).toInt(), 2) << "batch " << batch;
        EXPECT_EQ(Param("LocationDesc").toString(), QStringLiteral("Location: Harbor"));
    }
}

TEST_F(InvoiceJournalReport, HeaderTextsNameTheChoicesOrTheirAllEntries)
{
    Report.InvoiceStyleID = 2;
    Report.InvoiceStyleName = QStringLiteral("Generic invoice");
    Report.UserID = 4;
    Report.UserName = QStringLiteral("Berg, Ida");
    Report.ZoneID = 3;
    Report.ZoneName = QStringLiteral("North");
    ASSERT_TRUE(Report.PrepareDatasets(0));
    // A filter left at -1 prints its "All" text and a chosen one prints a label with its name. The
    // location is the exception: without a choice its text is empty, not an "All" entry.
    const std::pair<const char *, const char *> texts[] = {
        {"PayorDesc", "All Payors"},
        {"ClientDesc", "All Clients"},
        {"InvoiceStyleDesc", "Invoice Style: Generic invoice"},
        {"ProviderDesc", "All Providers"},
        {"DivisionDesc", "All Divisions"},
        {"LocationDesc", ""},
        {"UserDesc", "Entered by: Berg, Ida"},
        {"ZoneDesc", "Zone: North"},
    };
    for (const auto &[name, text] : texts)
        EXPECT_EQ(Param(name).toString(), QLatin1String(text)) << name;
}
