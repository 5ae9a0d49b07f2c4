// The compensation report's definition: one batch per provider of the
// period (services without one in a batch of their own), its 14 query
// parameters, the provider's layout of the summaries, and the fixed-layout
// export file.
#include "../ReportJobSupport.h"

#include "DB.h"
#include "MemTable.h"
#include "Modules/Operations/Report.Compensation.h"
#include "StringList.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace CompensationReportTestLocal {

using ReportJobSupport::TScriptedResources;

// One service row, with its amounts as text that the currency fields convert. The remaining
// columns get fixed values in CompensationRows.
struct TRow
{
    const char *Fee, *Description, *Ledger, *Service, *Compensation, *Margin;
};

// Builds the 18-column table that the report's queries answer with. The table is allocated here
// and handed over to the caller.
TDataSet *CompensationRows(const QList<TRow> &ARows)
{
    auto *t = new TMemTable;
    // AppendRecord below fills by position, so its values must follow the order in which these
    // four groups define the fields: nine texts, four amounts, four integers and the date. A field
    // inserted here needs a value at the same place there.
    for (const char *f : {"FEE_CODE", "FEE_DESCRIPTION", "QUANTITY_DESCRIPTION", "LEDGER_CODE", "LEDGER_ACCOUNT",
                          "DIVISION_NAME", "LOCATION_CODE", "PROVIDER_EMPNO", "REVENUE_ACCOUNT"})
        t->FieldDefs().Add(QLatin1String(f), ftString, 64);
    for (const char *f : {"SERVICE_AMOUNT", "COMPENSATION_AMOUNT", "MARGIN_AMOUNT", "QUANTITY"})
        t->FieldDefs().Add(QLatin1String(f), ftCurrency);
    for (const char *f : {"DURATION", "DURATION_FLAG", "DIVISION_ID", "REFERENCE_NO"})
        t->FieldDefs().Add(QLatin1String(f), ftInteger);
    t->FieldDefs().Add(QStringLiteral("SERVICE_DATE"), ftDate);
    t->CreateDataSet();
    // Incremented before use, so the first row gets reference 71, the number the export test
    // expects.
    int reference = 70;
    for (const TRow &r : ARows)
        t->AppendRecord({QLatin1String(r.Fee), QLatin1String(r.Description), QStringLiteral("Items"),
                         QLatin1String(r.Ledger), QLatin1String(r.Ledger), QStringLiteral("Harbor Clinic"),
                         QStringLiteral("1"), QStringLiteral("E-17"), QStringLiteral("Y"), QLatin1String(r.Service),
                         QLatin1String(r.Compensation), QLatin1String(r.Margin), 1, 30, 1, 5, ++reference,
                         QDate(2023, 11, 9)});
    // Puts the cursor back on the first row, because appending leaves it on the last one.
    t->First();
    return t;
}

// Turns the chosen fields into one text per row, such as 4000|100|100, in the data set's own
// order, so the comparisons check sorting as well as sums. The cursor is left at the end.
QStringList Rows(TDataSet *ADataSet, std::initializer_list<const char *> AFields)
{
    QStringList rows;
    for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next()) {
        QStringList cells;
        for (const char *f : AFields)
            cells << ADataSet->FieldByName(QLatin1String(f))->AsString();
        rows << cells.join(u'|');
    }
    return rows;
}

class CompensationReport : public ::testing::Test
{
protected:
    TScriptedResources R;
    TKalmoraCompensationReport Report;
    void SetUp() override
    {
        R.Session().UserID = 7;
        R.SetTitleLocationID(1);
        Report.SetResources(&R);
        Report.StartDate = QDate(2026, 12, 1);
        Report.EndDate = QDate(2026, 12, 10);
        Report.DateType = 3;
        // These are points in time, not plain dates, and reach the server with midnight written
        // out: 2026-11-01T00:00:00.000.
        Report.ServiceFrom = QDate(2026, 11, 1).startOfDay();
        Report.ServiceTo = QDate(2026, 11, 30).startOfDay();
        Report.ReportType = 1;
        Report.IncludeSalesTaxes = true;
        for (int *id : {&Report.ProviderID, &Report.ProviderZoneID, &Report.ServiceID, &Report.DivisionID,
                        &Report.LocationID})
            *id = -1;
        // Two services share a fee code and a ledger, so grouping has something to add up. The
        // compensation totals 60 + 40 + 5 = 105 and the services 120 + 80 + 25 = 225. Each run of
        // the query builds a new table.
        R.DataSets.insert(QStringLiteral("CompensationReport"), [] {
            return CompensationRows({{"97112", "Neuromuscular re-education", "4000", "120.00", "60.00", "60.00"},
                                     {"97112", "Neuromuscular re-education", "4000", "80.00", "40.00", "40.00"},
                                     {"97035", "Ultrasound", "4100", "25.00", "5.00", "20.00"}});
        });
    }
    QVariant Param(const char *AName) const
    {
        const TKalmoraReportParam *p = Report.FindParam(QLatin1String(AName));
        return p ? p->Value : QVariant(QStringLiteral("<none>"));
    }
};

} // namespace CompensationReportTestLocal

using namespace CompensationReportTestLocal;

TEST_F(CompensationReport, EachProviderAndTheUnassignedServicesAreABatch)
{
    Report.ShowProvidersIndividually = true;
    R.DataSets.insert(QStringLiteral("CompensationProviders"), [] {
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("PROVIDER_ID"), ftInteger);
        t->FieldDefs().Add(QStringLiteral("PROVIDER_NAME"), ftString, 64);
        t->CreateDataSet();
        t->AppendRecord({11, QStringLiteral("Hale, Simone")});
        t->AppendRecord({12, QStringLiteral("Moss, Dana")});
        // Services without a provider arrive as a row whose ID is null, not as a missing row.
        t->AppendRecord({QVariant(), QStringLiteral("<UNASSIGNED PROVIDER>")});
        t->First();
        return t;
    });
    // BeforePrepare loads the provider list that the batches come from, so it has to run before
    // BatchCount is asked and before a batch is prepared.
    ASSERT_TRUE(Report.BeforePrepare());
    ASSERT_EQ(Report.BatchCount(), 3);
    const auto *providers = R.Last(QStringLiteral("CompensationProviders"));
    ASSERT_TRUE(providers);
    // Argument 6 is IncludeSalesTaxes. The fixture turns the taxes on, yet the list query must
    // still send N.
    EXPECT_EQ(providers->Args.value(6).toString(), QStringLiteral("N")) << "the provider list never adds sales taxes";
    // Argument 7 is ProviderID. The list is asked for with -1, that is without a provider filter,
    // and the batches then narrow it.
    EXPECT_EQ(providers->Args.value(7).toInt(), -1);
    // The null ID becomes 0 in the batch's query. It must not become -1, which would fetch the
    // services of all providers into the batch meant for unassigned ones.
    const std::pair<int, const char *> batches[] = {
        {11, "Provider: Hale, Simone"}, {12, "Provider: Moss, Dana"}, {0, "Provider: <UNASSIGNED PROVIDER>"}};
    for (int b = 0; b < 3; ++b) {
        ASSERT_TRUE(Report.PrepareDatasets(b));
        const auto *rows = R.Last(QStringLiteral("CompensationReport"));
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->Args.value(7).toInt(), batches[b].first) << b;
        EXPECT_EQ(Param("ProviderDesc").toString(), QLatin1String(batches[b].second)) << b;
    }
}

TEST_F(CompensationReport, QueriesTakeTheFourteenParametersAndTheSummariesAddUp)
{
    // The module ID is what the server receives as ActionID.
    Report.ModuleID = 30081;
    ASSERT_TRUE(Report.PrepareDatasets(0));
    const auto *rows = R.Last(QStringLiteral("CompensationReport"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(TScriptedResources::Pairs(*rows),
              (QStringList{"StartDate=2026-12-01", "EndDate=2026-12-10", "DateType=3", "ServiceFrom=2026-11-01T00:00:00.000",
                           "ServiceTo=2026-11-30T00:00:00.000", "IncludeAdjustments=N", "IncludeSalesTaxes=Y",
                           "ProviderID=-1", "ZoneID=-1", "ServiceID=-1", "DivisionID=-1", "LocationID=-1",
                           "ActionID=30081", "UserID=7"}));
    // The fee type query must select the same services as the main one, or its figures would not
    // match the rest of the report.
    EXPECT_EQ(R.Last(QStringLiteral("CompensationReportFeeType"))->Params, rows->Params);
    EXPECT_EQ(Param("TotalAmount").value<Currency>(), Currency::Parse(QStringLiteral("105")));
    // Ledger 4000 joins two rows: compensation 60 + 40 and margin 60 + 40. Ledger 4100 has the
    // single ultrasound row.
    EXPECT_EQ(Rows(Report.DataSetByName(QStringLiteral("ByLedger")), {"LEDGER_CODE", "COMPENSATION_AMOUNT", "MARGIN_AMOUNT"}),
              (QStringList{"4000|100|100", "4100|5|20"}));
    EXPECT_EQ(Rows(Report.DataSetByName(QStringLiteral("ByDivision")), {"DIVISION_NAME", "SERVICE_AMOUNT"}),
              QStringList{"Harbor Clinic|225"});
}

TEST_F(CompensationReport, TheProvidersLayoutHasNoLedgerSummaryNoMarginAndServiceAmountsOnlyWhereShown)
{
    Report.IsProviderVersion = true;
    Report.HasExtendedSummary = true;
    // The same report is prepared twice. The setting has to be read again each time and the
    // summaries rebuilt: compensation for 97112 stays 100 and would be 200 if the second run added
    // to the first.
    for (const bool shown : {false, true}) {
        R.GlobalSettings()->SetShowCompensationServices(shown);
        ASSERT_TRUE(Report.PrepareDatasets(0));
        // The ledger summary still exists in this layout, but has no rows.
        EXPECT_TRUE(Report.DataSetByName(QStringLiteral("ByLedger"))->IsEmpty());
        // Rows come sorted by fee code, although 97035 is appended last. The margin is 0 even
        // though the source rows carry one, and the service amount, 120 + 80 = 200 for 97112,
        // appears only when the setting allows it.
        EXPECT_EQ(Rows(Report.DataSetByName(QStringLiteral("ByService")),
                       {"FEE_CODE", "COMPENSATION_AMOUNT", "SERVICE_AMOUNT", "MARGIN_AMOUNT"}),
                  shown ? QStringList({"97035|5|25|0", "97112|100|200|0"}) : QStringList({"97035|5|0|0", "97112|100|0|0"}));
        EXPECT_EQ(Param("ShowServiceAmount").toBool(), shown);
        EXPECT_TRUE(Param("ProviderVersion").toBool());
    }
}

TEST_F(CompensationReport, TheExportFileHasNineQuotedValuesALineThatACsvReaderKeepsWhole)
{
    // The export runs a query of its own, so the fixture's rows for the report don't reach the
    // file.
    R.DataSets.insert(QStringLiteral("CompensationExpReport"), [] {
        return CompensationRows({{"97112", "Knee \"B\" review", "4000", "2000", "1234.5", "0"},
                                 {"97035", "Refund, partial", "4100", "0", "-0.75", "0"}});
    });
    TStringList lines;
    EXPECT_EQ(Report.ExportData(lines), QStringLiteral("KMCHEXP.TXT"));
    // Two rows give two lines: the file has no header.
    ASSERT_EQ(lines.Count(), 2);
    // The date is written as month, day and year without separators, so 9 November 2023 becomes
    // 11092023. The amount is the compensation, not the service amount of 2000, with an explicit
    // sign and two decimals: 1234.5 becomes +1234.50.
    EXPECT_EQ(lines.Strings(0), QStringLiteral("\"S\",\"1\",\"E-17\",\"11092023\",\"Knee \"\"B\"\" review\",\"+1234.50\","
                                               "\"4000\",\"71\",\"Y\""));
    EXPECT_TRUE(lines.Strings(1).contains(QStringLiteral("\"-0.75\""))) << lines.Strings(1).toStdString();
    QStringList read;
    // Reads the file back and notes each line's value count and fifth value. A quote left
    // undoubled or a comma outside quotes would split the description and change the count from 9.
    for (const QStringList &row : ReportJobSupport::CsvRows(lines.Text()))
        read << QString::number(row.size()) + u' ' + row.value(4);
    EXPECT_EQ(read,
              (QStringList{"9 Knee \"B\" review", "9 Refund, partial"}));
}
