// The revenue report against scripted server answers: the parameters each
// query sends, the batches of a provider or payor run and the report type of
// their summary batch, the header texts, the totals and local summaries,
// the export file in both layouts, and the Velmara edition's revenue queue.
#include "MemTable.h"
#include "Modules/Operations/Report.Revenue.h"
#include "../ReportJobSupport.h"
#include "../ReportScreenSupport.h"
#include "Modules/Operations/Report.UI.Revenue.h"
#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"

#include <QAction>
#include <QPainter>
#include "Variants.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTime>
#include <gtest/gtest.h>

namespace RevenueReportTestLocal {

using ReportJobSupport::TScriptedResources;
using TQuery = TKalmoraCustomRevenueReport::TQuery;

// A "Revenue" row: client, payor type, amount and revenue flag.
struct TShare
{
    int Client;
    // Client charges are summed from "PT" rows and payor charges from "PA" rows. The amount is
    // text, so that it reaches the currency column without passing through a floating-point
    // number.
    const char *PayorType, *Amount;
    // 1 lets a row count; 0 keeps it out of the totals and marks it in the export.
    int Flag = 1;
    int Incident = 1;
};

// Fills in everything a test does not care about. All rows share one fee type, office, division,
// ledger account and provider, so a local summary over counted rows has exactly one row and the
// tests can expect 1 or 0.
TDataSet *RevenueTable(const QList<TShare> &ARows)
{
    auto *t = new TMemTable;
    // AppendRecord below passes its values by position, so a column added or moved here needs the
    // same change there.
    const std::pair<const char *, TFieldType> fields[] = {
        {"CLIENT_ID", ftInteger},  {"INCIDENT_ID", ftInteger}, {"PAYOR_TYPE", ftString},  {"AMOUNT", ftCurrency},
        {"REVENUE_FLAG", ftInteger}, {"FEETYPE_ID", ftInteger}, {"FEETYPE_DESCRIPTION", ftString},
        {"LOCATION_ID", ftInteger}, {"LOCATION_NAME", ftString}, {"DIVISION_CODE", ftString},
        {"DIVISION_NAME", ftString}, {"LEDGER_CODE", ftString}, {"LEDGER_ACCOUNT", ftString},
        {"PROVIDER_ID", ftInteger}, {"PROVIDER_NAME", ftString}, {"U_QUANTITY", ftCurrency},
        {"V_QUANTITY", ftInteger}, {"I_QUANTITY", ftInteger}, {"DURATION", ftInteger}, {"ADMIN_DURATION", ftInteger},
        {"DURATION_HRS", ftCurrency}, {"ADMIN_DURATION_HRS", ftCurrency}, {"RECORD_ID", ftInteger}, {"RVU", ftCurrency}};
    // Only the text columns need a size; the definitions must be complete before CreateDataSet
    // builds the table from them.
    for (const auto &[name, type] : fields)
        t->FieldDefs().Add(QLatin1String(name), type, type == ftString ? 64 : 0);
    t->CreateDataSet();
    int record = 0;
    for (const TShare &s : ARows)
        t->AppendRecord({s.Client, s.Incident, QLatin1String(s.PayorType), QString::fromLatin1(s.Amount), s.Flag, 1,
                         QStringLiteral("Treatment"), 2, QStringLiteral("Riverside"), QStringLiteral("E"),
                         QStringLiteral("East"), QStringLiteral("4000"), QStringLiteral("Treatment revenue"), 9,
                         QStringLiteral("Vance, Rosa"), 1, 1, 1, 30, 0, 0.5, 0, ++record, 0});
    // Appending leaves the cursor on the last row, so it is put back for a reader that starts
    // where the table stands.
    t->First();
    return t;
}

class RevenueReport : public ::testing::Test
{
protected:
    // Declared before Report and therefore destroyed after it. The report can still call the
    // server from its destructor to give back a queue, so this order has to stay.
    TScriptedResources R;
    // Held by pointer so that a test can destroy the report early and look at the calls this
    // causes.
    std::unique_ptr<TKalmoraRevenueReport> Report = std::make_unique<TKalmoraRevenueReport>();

    // Sets up a plain run that tests then change field by field: one day, report type 1, client
    // order, amounts shown and no filters.
    void SetUp() override
    {
        R.Session().UserID = 7;
        R.SetCountryID(2);
        R.SetTitleLocationID(1);
        R.GlobalSettings()->SetPostalCodeCaption(QStringLiteral("Zip Code"));
        // Every run reads its rows; a test gives the rows it is about.
        for (const char *func : {"RevenueByClient", "RevenueByEntryDate", "RevenueProvidersByClient",
                                 "RevenueProvidersByEntryDate"})
            R.DataSets.insert(QLatin1String(func), [] { return RevenueTable({}); });
        Report->SetResources(&R);
        Report->StartDate = Report->EndDate = QDate(2026, 12, 1);
        Report->DateType = 1;
        Report->ReportType = 1;
        // "C" leads to the queries by client and "T" to those by entry date.
        Report->DisplayOrder = QStringLiteral("C");
        Report->ShowFinancials = true;
        // -1 means no filter for these ids. Taking their addresses lets one loop reset them, and a
        // test that sets one knows the others do not narrow the query.
        for (int *id : {&Report->ProviderTypeID, &Report->ProviderID, &Report->PayorID, &Report->ClientID,
                        &Report->LedgerAccountID, &Report->FeeTypeID, &Report->PackageID, &Report->ServiceID,
                        &Report->ReferralSourceID, &Report->BodyPartID, &Report->DiagnosticCodeID,
                        &Report->DivisionID, &Report->NetworkID, &Report->LocationID, &Report->ServiceLocationID,
                        &Report->TreatmentLocationID, &Report->ZoneID, &Report->UserID, &Report->BillingStatusID})
            *id = -1;
    }

    // An unknown parameter gives an invalid QVariant, which converts to 0, false or an empty text
    // instead of failing.
    QVariant Param(const char *AName) const
    {
        const TKalmoraReportParam *p = Report->FindParam(QLatin1String(AName));
        return p ? p->Value : QVariant();
    }
    // What the last call of AFunc sent for AName.
    QVariant Sent(const char *AFunc, const char *AName) const
    {
        // Looks at the latest call only, so a test has to check a run before it starts the next
        // one. The two marker texts tell a query that was not called from one that lacks the
        // parameter.
        const ReportJobSupport::TCallRecord *call = R.Last(QLatin1String(AFunc));
        if (!call)
            return QVariant(QStringLiteral("<not called>"));
        // Params and Args run in parallel: the position of the name is the position of its value.
        const qsizetype i = call->Params.indexOf(QLatin1String(AName));
        return i < 0 ? QVariant(QStringLiteral("<not sent>")) : call->Args.value(i);
    }
    // -1 means that there is no such dataset, which keeps it apart from one that exists and is
    // empty.
    int Rows(const char *ADataSet) const
    {
        TDataSet *ds = Report->DataSetByName(QLatin1String(ADataSet));
        return ds ? ds->RecordCount() : -1;
    }
};

} // namespace RevenueReportTestLocal

using namespace RevenueReportTestLocal;

// Checks the count and a few fixed places for each query. A name inserted or removed changes the
// count and moves the places behind it. QueueID closes the last four lists, while the provider and
// payor lists end with SecurityUserID and have no queue at that place.
TEST(RevenueReportParams, EachQuerySendsItsNamesInItsOrder)
{
    const struct
    {
        TQuery Query;
        int Count;
        std::vector<std::pair<int, const char *>> Places; // 1-based
    } cases[] = {
        {TQuery::Providers, 32, {{1, "StartDate"}, {9, "SplitFee"}, {10, "ShowDeletedItems"}, {13, "PayorID"}, {32, "SecurityUserID"}}},
        {TQuery::Payors, 31, {{9, "ShowDeletedItems"}, {12, "ProviderID"}, {16, "ServiceID"}, {31, "SecurityUserID"}}},
        {TQuery::Main, 47, {{8, "ShowDiagnosisInfo"}, {15, "UsePredictiveValues"}, {45, "ActionID"}, {47, "QueueID"}}},
        {TQuery::FeeSummary, 39, {{9, "ShowFinancials"}, {13, "ActualDuration"}, {15, "UseActualFeeCode"}, {39, "QueueID"}}},
        {TQuery::DiagnosisSummary, 40, {{1, "DiagIndex"}, {14, "DurationType"}, {40, "QueueID"}}},
        {TQuery::Export, 48, {{17, "ShowBillingProvider"}, {47, "IsUSEdition"}, {48, "QueueID"}}},
    };
    for (const auto &c : cases) {
        const QStringList names = TKalmoraCustomRevenueReport::ParamNames(c.Query);
        EXPECT_EQ(names.size(), c.Count) << int(c.Query);
        // The places count from 1 and the list from 0. value() gives an empty text beyond the end,
        // so a list that is too short fails the comparison instead of crashing.
        for (const auto &[place, name] : c.Places)
            EXPECT_EQ(names.value(place - 1), QLatin1String(name)) << int(c.Query) << " at " << place;
    }
}

// A run by payor makes one batch for each payor in the server's list and adds one over all of them
// at the end; two payors give three batches.
TEST_F(RevenueReport, PayorByPayorClosesWithTheSummaryBatch)
{
    R.DataSets.insert(QStringLiteral("RevenuePayors"), [] {
        return TScriptedResources::Table({"PAYOR_ID", "PAYOR_NAME"}, {{"31", "Acme Mutual"}, {"32", "Blue Shield"}});
    });
    Report->PayorIndividually = true;
    // Each pair is the chosen report type and the type its closing batch must use: 3 stays 3,
    // while 4, 1 and 5 turn into 2.
    const std::pair<int, int> types[] = {{4, 2}, {3, 3}, {1, 2}, {5, 2}};
    for (const auto &[type, summary] : types) {
        Report->ReportType = type;
        // The same report prepares again in every round, so the count of three also shows that the
        // list is rebuilt and not extended.
        ASSERT_TRUE(Report->BeforePrepare());
        ASSERT_EQ(Report->BatchCount(), 3);
        EXPECT_EQ(Report->PayorList().Strings(2), QStringLiteral("All Payors=-1"));
        // Batch 0 is Acme Mutual: it keeps the chosen type and sends that payor's id, 31.
        Report->PrepareDatasets(0);
        EXPECT_EQ(Param("ReportType").toInt(), type) << "a payor's own batch";
        EXPECT_EQ(Param("PayorDesc").toString(), QStringLiteral("Payor: Acme Mutual"));
        EXPECT_EQ(VarToInt(Sent("RevenueByClient", "PayorID")), 31);
        // Batch 2 is the closing one, entered in the list as "All Payors=-1". Only here may the
        // report type differ from the chosen one.
        Report->PrepareDatasets(2);
        EXPECT_EQ(Param("ReportType").toInt(), summary) << type;
        EXPECT_EQ(Param("PayorDesc").toString(), QStringLiteral("All Payors"));
    }
    // An empty list and a missing one are different results. With no rows BeforePrepare succeeds
    // and leaves zero batches; with no dataset it returns false.
    R.DataSets.insert(QStringLiteral("RevenuePayors"),
                      [] { return TScriptedResources::Table({"PAYOR_ID", "PAYOR_NAME"}, {}); });
    ASSERT_TRUE(Report->BeforePrepare());
    EXPECT_EQ(Report->BatchCount(), 0) << "no rows, no summary batch";
    R.DataSets.remove(QStringLiteral("RevenuePayors"));
    EXPECT_FALSE(Report->BeforePrepare()) << "no dataset at all";
}

// One report goes through several sets of choices. The call counts add up over the whole test, so
// the order of the runs matters for the numbers expected.
TEST_F(RevenueReport, QueriesAndHeaderTextsFollowTheChoices)
{
    R.DataSets.insert(QStringLiteral("RevenueProviders"),
                      [] { return TScriptedResources::Table({"PROVIDER_ID", "PROVIDER_NAME"}, {{"9", "Vance, Rosa"}}); });
    Report->ProviderIndividually = true;
    // Two choices pick the query together: running by provider selects the "RevenueProviders" pair
    // and "T" the entry-date one of the two. The provider sent, 9, comes from the list fetched by
    // BeforePrepare.
    Report->DisplayOrder = QStringLiteral("T");
    ASSERT_TRUE(Report->BeforePrepare());
    Report->PrepareDatasets(0);
    EXPECT_EQ(R.CountOf(QStringLiteral("RevenueProvidersByEntryDate")), 1);
    EXPECT_EQ(VarToInt(Sent("RevenueProvidersByEntryDate", "ProviderID")), 9);

    Report->ProviderIndividually = false;
    Report->DisplayOrder = QStringLiteral("C");
    // A package and a service are both set. The package wins in the run: its queries send
    // ServiceID -1 and the header names the package.
    Report->PackageID = 4;
    Report->PackageName = QStringLiteral("Back Care");
    Report->ServiceID = 7;
    Report->FeeTypeID = 3;
    Report->FeeTypeName = QStringLiteral("Massage");
    // -2 is the entry for all physicians; the header drops the angle brackets of its list text.
    Report->ReferralSourceID = -2;
    Report->ReferralSourceName = QStringLiteral("<Physicians>");
    Report->PrepareDatasets(0);
    EXPECT_EQ(R.CountOf(QStringLiteral("RevenueByClient")), 1);
    for (const char *func : {"RevenueByClient", "RevenueFeeSummary", "RevenueSummaryByDiagnosis"})
        EXPECT_EQ(VarToInt(Sent(func, "ServiceID")), -1) << func;
    EXPECT_EQ(Param("ServiceDesc").toString(), QStringLiteral("Fee Package: Back Care"));
    EXPECT_EQ(Param("ReferralSourceDesc").toString(), QStringLiteral("Physicians"));
    // Switched on just for BeforePrepare, so that the provider list is asked for, and off again
    // for what follows. The 7 it sends shows that the run above did not overwrite the report's own
    // ServiceID.
    Report->ProviderIndividually = true;
    ASSERT_TRUE(Report->BeforePrepare());
    Report->ProviderIndividually = false;
    EXPECT_EQ(VarToInt(Sent("RevenueProviders", "ServiceID")), 7) << "the batch list asks for the chosen service";
    TStringList lines;
    // The export also sends the chosen service, although a package is set.
    Report->ExportData(lines);
    EXPECT_EQ(VarToInt(Sent("RevenueExp", "ServiceID")), 7);

    // With neither package nor service the text falls back to the fee type, "All " followed by its
    // name.
    Report->PackageID = -1;
    Report->ServiceID = -1;
    Report->PrepareDatasets(0);
    EXPECT_EQ(Param("ServiceDesc").toString(), QStringLiteral("All Massage"));
    // Each PrepareDatasets asks for the diagnosis summary with DiagIndex 1 to 3, so the last call
    // has 3. Three such runs in this test make nine calls; the exports and batch lists add none.
    EXPECT_EQ(VarToInt(Sent("RevenueSummaryByDiagnosis", "DiagIndex")), 3);
    EXPECT_EQ(R.CountOf(QStringLiteral("RevenueSummaryByDiagnosis")), 9) << "three summaries a run";
}

// Works on four rows, the last with revenue flag 0. Its 60.00, its client 3 and its incident 3
// must not show up in any total.
TEST_F(RevenueReport, TotalsAndSummariesCountLiveRowsOnly)
{
    R.DataSets.insert(QStringLiteral("RevenueByClient"), [] {
        return RevenueTable({{1, "PT", "0.10"}, {2, "PT", "0.20", 1, 2}, {2, "PA", "5.00", 1, 2}, {3, "PT", "60.00", 0, 3}});
    });
    Report->PrepareDatasets(0);
    // 0.10 and 0.20 must give exactly 0.30, which holds in Currency but not in binary floating
    // point. The payor's 5.00 is kept apart and joins only in the total of 5.30.
    EXPECT_EQ(Param("TotalClientCharge").value<Currency>(), Currency::Parse(QStringLiteral("0.30")));
    EXPECT_EQ(Param("TotalPayorCharge").value<Currency>(), Currency::Parse(QStringLiteral("5.00")));
    EXPECT_EQ(Param("TotalAmount").value<Currency>(), Currency::Parse(QStringLiteral("5.30")));
    // Client 2 has two counted rows but counts once, and so does incident 2, which makes two of
    // each.
    EXPECT_EQ(Param("TotalClients").toInt(), 2);
    EXPECT_EQ(Param("TotalIncidents").toInt(), 2);
    EXPECT_FALSE(Param("NoFinancial").toBool());
    EXPECT_EQ(Rows("SumByFeeType"), 1);
    EXPECT_EQ(Rows("SumByProviders"), 0) << "details and summary have no provider summary";

    const struct
    {
        int Type, Location;
        // Expected row counts of the five local summaries. Type 5 has ledger accounts and
        // providers, type 3 providers only, and type 2 the rest. The summary by office appears
        // only while no single office is chosen.
        int FeeType, Place, Division, Ledger, Providers;
    } cases[] = {{5, -1, 0, 0, 0, 1, 1}, {3, -1, 0, 0, 0, 0, 1}, {2, 2, 1, 0, 1, 1, 0}, {2, -1, 1, 1, 1, 1, 0}};
    // The rounds share one report, so a 0 after an earlier 1 also shows that a summary is emptied
    // when the new type does not use it.
    for (const auto &c : cases) {
        Report->ReportType = c.Type;
        Report->LocationID = c.Location;
        Report->PrepareDatasets(0);
        EXPECT_EQ(Rows("SumByFeeType"), c.FeeType) << c.Type << "/" << c.Location;
        EXPECT_EQ(Rows("SumByLocation"), c.Place) << c.Type << "/" << c.Location;
        EXPECT_EQ(Rows("SumByDivision"), c.Division) << c.Type << "/" << c.Location;
        EXPECT_EQ(Rows("SumByLedgerAccount"), c.Ledger) << c.Type << "/" << c.Location;
        EXPECT_EQ(Rows("SumByProviders"), c.Providers) << c.Type << "/" << c.Location;
    }

    // The server still answers with the same rows, yet without financials the report leaves
    // amounts and client count at zero and tells the template through NoFinancial.
    Report->ShowFinancials = false;
    Report->PrepareDatasets(0);
    EXPECT_TRUE(Param("NoFinancial").toBool());
    EXPECT_EQ(Param("TotalAmount").value<Currency>(), Currency());
    EXPECT_EQ(Param("TotalClients").toInt(), 0);
}

TEST_F(RevenueReport, ExportLayoutsCellsAndWhatItLeavesBehind)
{
    // The answer holds six columns only, while the file has its full set of headings. The two rows
    // differ where a cell has a special form: check-in time, revenue flag, and names with commas
    // and quotes.
    R.DataSets.insert(QStringLiteral("RevenueExp"), [] {
        auto *t = static_cast<TMemTable *>(TScriptedResources::Table(
            {"CLIENT_NAME", "USER_NAME", "CHECKIN_TIME", "REVENUE_FLAG", "DIVISION_NAME", "MODIFIER_CODE1"},
            {{"Ng, Ada", "B", "615", "0", "East", "GP"}, {"Lund, \"Tom\"", "B", "0", "1", "East", ""}}));
        return t;
    });
    Report->ShowUser = true;
    Report->ProviderIndividually = true;
    // Set to the opposite of what the export needs. ExportData changes the report itself: it turns
    // the billing provider on and the runs by provider and payor off, and these values stay after
    // it returns.
    Report->ShowBillingProvider = false;
    TStringList lines;
    EXPECT_EQ(Report->ExportData(lines), QStringLiteral("Revenue"));
    EXPECT_TRUE(Report->ShowBillingProvider);
    EXPECT_FALSE(Report->ProviderIndividually);
    EXPECT_FALSE(Report->PayorIndividually);
    EXPECT_EQ(Sent("RevenueExp", "IsUSEdition").toString(), QStringLiteral("Y"));
    EXPECT_EQ(Sent("RevenueExp", "ShowBillingProvider").toString(), QStringLiteral("Y"));
    ASSERT_EQ(lines.Count(), 3);

    // The text goes through a CSV parser because the names contain commas and quotes; a plain
    // split would move every later cell.
    const QList<QStringList> rows = ReportJobSupport::CsvRows(lines.Text());
    ASSERT_EQ(rows.size(), 3);
    // The last five of the 65 columns are the user column and four modifiers, from position 60 on.
    EXPECT_EQ(rows[0].size(), 65);
    const QStringList header = rows[0], first = rows[1], second = rows[2];
    EXPECT_EQ(header.mid(60), (QStringList{"User/Entry Info", "Modifier 1", "Modifier 2", "Modifier 3", "Modifier 4"}));
    // This heading is the postal code caption from the global settings, which SetUp sets.
    EXPECT_EQ(header.value(10), QStringLiteral("Zip Code"));
    EXPECT_EQ(header.value(13), QStringLiteral("Provider NPI #"));
    EXPECT_EQ(first.value(0), QStringLiteral("Ng, Ada")) << "one field";
    EXPECT_EQ(second.value(0), QStringLiteral("Lund, \"Tom\""));
    // Check-in is stored in minutes after midnight: 615 is 10 times 60 plus 15, so "10:15 am". A 0
    // counts as no time and leaves the cell empty.
    EXPECT_EQ(first.value(31), QStringLiteral("10:15 am"));
    EXPECT_EQ(second.value(31), QString());
    // The X marks the row whose revenue flag is 0; a counted row has an empty cell.
    EXPECT_EQ(first.value(58), QStringLiteral("X"));
    EXPECT_EQ(second.value(58), QString());
    EXPECT_EQ(first.value(60), QStringLiteral("Entered by: B"));
    EXPECT_EQ(first.value(61), QStringLiteral("GP"));

    // The Velmara layout: no race, the modifiers after the division, the user last.
    R.GlobalSettings()->SetEdition(1);
    lines.Clear();
    EXPECT_EQ(Report->ExportData(lines), QStringLiteral("TherapyService"));
    // A plain split is enough for the heading line and keeps the quotes. It shows that a heading
    // with a space is quoted and a single word such as Division is not.
    const QStringList velmara = lines.Strings(0).split(u',');
    ASSERT_EQ(velmara.size(), 64);
    EXPECT_EQ(velmara.value(58), QStringLiteral("Division"));
    EXPECT_EQ(velmara.value(59), QStringLiteral("\"Modifier 1\""));
    EXPECT_EQ(velmara.value(63), QStringLiteral("\"User/Entry Info\""));
}

TEST(RevenueEnteredBy, DateAndTimeOnlyWhenKnown)
{
    const QDate day(2026, 12, 1);
    // Takes the date's text from the function itself by cutting off the known beginning, so the
    // test does not depend on the date format.
    const QString date = TKalmoraCustomRevenueReport::EnteredByText(QStringLiteral("A"), day, QTime())
                             .mid(QStringLiteral("Entered by: A on ").size());
    EXPECT_FALSE(date.isEmpty());
    EXPECT_EQ(TKalmoraCustomRevenueReport::EnteredByText(QStringLiteral("A"), day, QTime(10, 5)),
              QStringLiteral("Entered by: A on ") + date + QStringLiteral(" at 10:05:00"));
    // Without a valid date the "on" part disappears as a whole, and the time follows the name
    // directly.
    EXPECT_EQ(TKalmoraCustomRevenueReport::EnteredByText(QStringLiteral("B"), QDate(), QTime(10, 5)),
              QStringLiteral("Entered by: B at 10:05:00"));
}

// The report holds one queue at a time. Taking a new one gives the old one back, and the
// destructor gives back the last, so every id fetched is returned exactly once.
TEST_F(RevenueReport, TheVelmaraQueueIsTakenPerResetAndGivenBackOnce)
{
    R.GlobalSettings()->SetEdition(1);
    R.Answers.insert(QStringLiteral("RevenueQueueID"), 41);
    Report->RespectMaxDurations = true;
    ASSERT_TRUE(Report->BeforePrepare());
    EXPECT_EQ(Report->QueueID(), 41);
    EXPECT_EQ(R.CountOf(QStringLiteral("RevenueQueueID")), 1);
    // Nothing is given back on the first fetch, as no queue was held before it.
    EXPECT_EQ(R.CountOf(QStringLiteral("RemoveRevenueQueue")), 0);
    // The run uses the queue it already holds: it sends 41 and does not fetch another, which the
    // count of two after the export confirms.
    Report->PrepareDatasets(0);
    EXPECT_EQ(VarToInt(Sent("RevenueByClient", "QueueID")), 41);

    R.Answers.insert(QStringLiteral("RevenueQueueID"), 42);
    TStringList lines;
    // The export starts with a fetch of its own. It receives 42, and 41 goes back to the server.
    Report->ExportData(lines);
    EXPECT_EQ(R.CountOf(QStringLiteral("RevenueQueueID")), 2);
    ASSERT_EQ(R.CountOf(QStringLiteral("RemoveRevenueQueue")), 1);
    EXPECT_EQ(R.Last(QStringLiteral("RemoveRevenueQueue"))->Args, QVariantList{QStringLiteral("41")});
    // Destroying the report is the step under test here. R is still alive and records the call.
    Report.reset();
    ASSERT_EQ(R.CountOf(QStringLiteral("RemoveRevenueQueue")), 2) << "the last queue goes with the report";
    EXPECT_EQ(R.Last(QStringLiteral("RemoveRevenueQueue"))->Args, QVariantList{QStringLiteral("42")});
}

namespace RevenueReportTestLocal {

// The options screen against scripted lists: the tester is at office 2 with
// the revenue report's right only where a test says.
class RevenueScreen : public TReportScreenTest
{
protected:
    // The lists are scripted before Show, since the screen fills its boxes from them while
    // opening. The referral list mixes headings, with negative ids, and the sources that belong to
    // the heading above them.
    TKalmoraRevenueReportModuleForm *Open(const QStringList &ARights)
    {
        SignIn({}, ARights);
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1\r\nRiverside=2"));
        Host.Resources.Answer(QStringLiteral("Contact"), QStringLiteral("Acme Mutual=31"));
        Host.Resources.Answer(QStringLiteral("RevenueReferralCategories"),
                              QStringLiteral("<All Referral Sources>=-1\r\n<Physicians>=-2\r\nPatel, Ravi=201\r\n"
                                             "<Other Referral Sources>=-3\r\nCity Gym=301"));
        return Show<TKalmoraRevenueReportModuleForm>(QStringLiteral("M_412"));
    }
};

} // namespace RevenueReportTestLocal

// Starting from an opened form, each case spoils one field and expects both the hint and the
// control it points at, so a right text on the wrong box fails too.
TEST_F(RevenueScreen, ChecksInOrderAndALocationWithoutTheRight)
{
    const struct
    {
        // Takes the form as a parameter, so the table can be written before any form exists. The
        // first case, for instance, sets the end date one day before the start date.
        std::function<void(TKalmoraRevenueReportModuleForm *)> Change;
        const char *Hint, *Control;
    } cases[] = {
        {[](auto *f) { f->edtEndDate->SetAsDate(f->edtStartDate->AsDate().addDays(-1)); },
         "The ending date cannot be earlier than starting date.", "edtEndDate"},
        {[](auto *f) { f->cbxReportType->SetItemIndex(-1); }, "Report type is missing.", "cbxReportType"},
        {[](auto *f) { f->cbxLedgerAccount->SetItemIndex(-1); }, "Ledger account must NOT be blank!", "cbxLedgerAccount"},
        {[](auto *f) { f->cbxReferralSource->SetItemIndex(-1); }, "Referral source is missing.", "cbxReferralSource"},
        {[](auto *f) { f->cbxLocation->SetAsInteger(1); },
         "You are not allowed to access Revenue report at this location.", "cbxLocation"},
        {[](auto *f) { f->cbxTreatmentLocation->SetItemIndex(-1); }, "Treatment location is missing",
         "cbxTreatmentLocation"},
    };
    for (const auto &c : cases) {
        // The right covers office 2, so the case that switches to office 1 is refused although an
        // office is chosen.
        TKalmoraRevenueReportModuleForm *form = Open({QStringLiteral("2.30070")});
        ASSERT_TRUE(form);
        c.Change(form);
        form->actPreview->trigger();
        EXPECT_EQ(form->LastHint(), QLatin1String(c.Hint));
        // Stops here when no control was named, as the next line reads its name through the
        // pointer.
        ASSERT_TRUE(form->LastHintControl());
        EXPECT_EQ(form->LastHintControl()->objectName(), QLatin1String(c.Control)) << c.Hint;
    }
}

TEST_F(RevenueScreen, ReferralHeadingsAreDrawnBoldAndTheSourcesUnderThemGetTheirImage)
{
    TKalmoraRevenueReportModuleForm *form = Open({QStringLiteral("2.30070")});
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cbxReferralSource->AsInteger(), -1) << "the first line is chosen";
    // Lines: 0 all, 1 physicians, 2 a physician, 3 other sources, 4 a gym. The
    // list has no headings -4 and -5, so the last section takes the last image.
    const std::pair<int, int> images[] = {{0, -1}, {2, 0}, {4, 3}};
    for (const auto &[line, image] : images)
        EXPECT_EQ(form->ReferralSourceImageIndex(line), image) << line;
    // The handler is called directly and needs something to paint on, so a small picture stands in
    // for the list.
    QImage canvas(200, 20, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    QRect rect(0, 0, 200, 20);
    // Starts at a value that no line is expected to get, so the 3 checked at the end must have
    // been written by the handler.
    int image = 7;
    bool handled = false;
    form->cbxReferralSource->OnDrawListItem(nullptr, painter, 1, false, rect, image, handled);
    EXPECT_TRUE(handled) << "a heading is the screen's to draw";
    // The heading set it to true, so it is cleared before the next line is drawn.
    handled = false;
    // For an ordinary source the handler only supplies the image and leaves handled at false, so
    // the drawing stays with the combo box.
    form->cbxReferralSource->OnDrawListItem(nullptr, painter, 4, false, rect, image, handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(image, 3);
}
