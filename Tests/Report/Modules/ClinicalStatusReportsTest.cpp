// The goal analysis and the document and progress note status report
// definitions: the seven periods (months ending early take the month's last
// day), the parameters and texts the server and template receive, the goal
// export's columns, and the single-site and document-type rules of the
// status report.
#include "../ReportJobSupport.h"

#include "FieldFormat.h"
#include "Modules/Clinical/Report.DocumentProgressNoteStatus.h"
#include "Modules/Clinical/Report.Goal.h"
#include "StringList.h"

#include <gtest/gtest.h>

namespace ClinicalStatusReportsTestLocal {

using ReportJobSupport::TScriptedResources;

QVariant ParamOf(const TKalmoraCustomReport &AReport, const char *AName)
{
    const TKalmoraReportParam *p = AReport.FindParam(QLatin1String(AName));
    return p ? p->Value : QVariant(QStringLiteral("<none>"));
}

// Sets up a weekly goal report from 10 June 2024 with its six filters open; tests change a single
// value and prepare or export again. R is declared before Report because the report is handed a
// pointer to it: members are destroyed in reverse order, so the resources outlive the report.
class GoalAnalysisReport : public ::testing::Test
{
protected:
    TScriptedResources R;
    TKalmoraGoalAnalysisReport Report;
    void SetUp() override
    {
        R.Session().UserID = 7;
        R.SetTitleLocationID(1);
        Report.SetResources(&R);
        Report.StartDate = QDate(2024, 6, 10);
        Report.DateType = QStringLiteral("W");
        // The value -1 means no filter and goes to the server as it stands, for example
        // ClientID=-1. Zero can't be used for this, because 0 is a real client status in the tests
        // below.
        for (int *id : {&Report.ClientID, &Report.ClientStatusID, &Report.DiagnosisID, &Report.ProviderID,
                        &Report.DivisionID, &Report.LocationID})
            *id = -1;
        // With the status ID at -1 the report is expected to print "All Status", so this name must
        // not show up in the text. It matters only once an ID is chosen.
        Report.ClientStatusName = QStringLiteral("Both");
    }
};

} // namespace ClinicalStatusReportsTestLocal

using namespace ClinicalStatusReportsTestLocal;

TEST(GoalAnalysisPeriods, WeeksAndCalendarMonthsFromTheStartDate)
{
    const struct
    {
        QDate Start;
        const char *Type;
        // Starts two to seven. Months are counted from the first start, not from the one before:
        // 31 January 2023 gives 28 February and then 31 March again. Stepping from the shortened
        // date would give 28 March and fail here.
        std::array<QDate, 6> Later;
        // The last day of the seventh period, which is the day before an eighth would start. From
        // 1 March 2026, 49 days lead to 19 April, so the end is 18 April; from 31 October 2023,
        // seven months lead to 31 May, so it is 30 May.
        QDate End;
    } cases[] = {
        {QDate(2023, 10, 31), "M",
         {QDate(2023, 11, 30), QDate(2023, 12, 31), QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2024, 3, 31),
          QDate(2024, 4, 30)},
         QDate(2024, 5, 30)},
        {QDate(2023, 1, 31), "M",
         {QDate(2023, 2, 28), QDate(2023, 3, 31), QDate(2023, 4, 30), QDate(2023, 5, 31), QDate(2023, 6, 30),
          QDate(2023, 7, 31)},
         QDate(2023, 8, 30)},
        {QDate(2026, 3, 1), "W",
         {QDate(2026, 3, 8), QDate(2026, 3, 15), QDate(2026, 3, 22), QDate(2026, 3, 29), QDate(2026, 4, 5),
          QDate(2026, 4, 12)},
         QDate(2026, 4, 18)},
        {QDate(2024, 6, 10), "W",
         {QDate(2024, 6, 17), QDate(2024, 6, 24), QDate(2024, 7, 1), QDate(2024, 7, 8), QDate(2024, 7, 15),
          QDate(2024, 7, 22)},
         QDate(2024, 7, 28)},
    };
    for (const auto &c : cases) {
        const auto periods = TKalmoraCustomGoalReport::PeriodDates(c.Start, QLatin1String(c.Type));
        // The result is empty for an unknown period kind, so it has to be checked before it is
        // dereferenced.
        ASSERT_TRUE(periods);
        EXPECT_EQ(periods->Starts[0], c.Start);
        // Starts[0] is the start date itself, so Later[i] is compared with Starts[i + 1], up to
        // index 6.
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(periods->Starts[i + 1], c.Later[i]) << c.Type << ' ' << i;
        EXPECT_EQ(periods->End, c.End) << c.Type;
    }
    // A kind that is neither W nor M gives no dates at all rather than falling back to one of
    // them.
    EXPECT_FALSE(TKalmoraCustomGoalReport::PeriodDates(QDate(2024, 6, 10), QStringLiteral("D")));
}

TEST_F(GoalAnalysisReport, BothQueriesGetTheSixteenParametersAndTheVariablesNameTheFirstDateStartDate)
{
    ASSERT_TRUE(Report.PrepareDatasets(0));
    const auto *goal = R.Last(QStringLiteral("GoalAnalysis"));
    ASSERT_TRUE(goal);
    // The pairs are compared as an ordered list, so moving a parameter fails as surely as a wrong
    // value. Seven starts, the end, six filters, the action and the user make sixteen.
    EXPECT_EQ(TScriptedResources::Pairs(*goal),
              (QStringList{"StartDate1=2024-06-10", "StartDate2=2024-06-17", "StartDate3=2024-06-24",
                           "StartDate4=2024-07-01", "StartDate5=2024-07-08", "StartDate6=2024-07-15",
                           "StartDate7=2024-07-22", "EndDate=2024-07-28", "ClientID=-1", "ClientStatusID=-1",
                           "DiagnosisID=-1", "ProviderID=-1", "DivisionID=-1", "LocationID=-1", "ActionID=30700",
                           "UserID=7"}));
    ASSERT_TRUE(R.Last(QStringLiteral("GoalAnalysisSummary")));
    // The summary has to cover the same periods and filters as the detail rows, or the two parts
    // of the report would disagree.
    EXPECT_EQ(R.Last(QStringLiteral("GoalAnalysisSummary"))->Args, goal->Args);
    // The template knows the first date as StartDate, while the query calls it StartDate1. Later
    // dates keep their number in both places.
    EXPECT_EQ(ParamOf(Report, "StartDate").toDate(), QDate(2024, 6, 10));
    EXPECT_EQ(ParamOf(Report, "StartDate7").toDate(), QDate(2024, 7, 22));
    EXPECT_EQ(ParamOf(Report, "ClientStatusDesc").toString(), QStringLiteral("All Status"));
    EXPECT_EQ(ParamOf(Report, "LocationDesc").toString(), QString()) << "no location list, no location line";

    // Status 0 counts as a choice, so the text changes from "All Status" to the prefix followed by
    // the name.
    Report.ClientStatusID = 0;
    Report.ClientStatusName = QStringLiteral("Discharged");
    // The angle brackets of the list entry are dropped in the printed text, and no "Location:"
    // prefix is added while the ID is still -1.
    Report.LocationName = QStringLiteral("<All Locations>");
    ASSERT_TRUE(Report.PrepareDatasets(0));
    EXPECT_EQ(ParamOf(Report, "ClientStatusDesc").toString(), QStringLiteral("Client Status: Discharged"));
    EXPECT_EQ(ParamOf(Report, "LocationDesc").toString(), QStringLiteral("All Locations"));
}

TEST_F(GoalAnalysisReport, AnUnknownPeriodKindPreparesNothingAndExportsNothing)
{
    Report.DateType = QStringLiteral("D");
    EXPECT_FALSE(Report.PrepareDatasets(0));
    TStringList lines;
    // The export still returns its name when the period kind is unknown; the caller can tell that
    // nothing was exported only from the empty line list.
    EXPECT_EQ(Report.ExportData(lines), QStringLiteral("GoalAnalysis"));
    EXPECT_EQ(lines.Count(), 0);
    // Neither the preparation nor the export may reach the server, since there are no dates to
    // send.
    EXPECT_FALSE(R.Last(QStringLiteral("GoalAnalysis")));
}

TEST_F(GoalAnalysisReport, ExportTitlesThePeriodsAndSpellsTheTermAndMetFlag)
{
    QStringList fields{"CLIENT_NAME", "DIAG_CODE1", "PROVIDER_NAME", "GOAL_CODE", "GOAL_DESCRIPTION", "GOAL_TERM",
                       "TARGET_PERCENT"};
    // PERCENT0 fills the "Initial %" column and PERCENT1 to PERCENT7 the seven periods. With the
    // seven fields before and the two after, each row below needs 17 values in this order.
    for (int i = 0; i <= 7; ++i)
        fields << QStringLiteral("PERCENT%1").arg(i);
    fields << "INC_DEC_PERCENT" << "MET_ID";
    // The table is built when the query runs, so the lambda holds its own copy of the field names.
    R.DataSets.insert(QStringLiteral("GoalAnalysis"), [fields] {
        return TScriptedResources::Table(
            fields, {{"Dawson, Emily", "S93.4", "Adams, Claire", "ROM1", "Full ankle range of motion", "X", "100", "40",
                      "40", "55", "", "", "", "", "", "15", "1"},
                     {"Anderson, Paul", "M54.5", "Adams, Claire", "STG1", "Sit \"upright\"", "S", "100", "50", "80", "",
                      "", "", "", "", "", "30", "0"}});
    });
    TStringList lines;
    // No PrepareDatasets call comes first: the export works out the periods and runs its query by
    // itself.
    EXPECT_EQ(Report.ExportData(lines), QStringLiteral("GoalAnalysis"));
    ASSERT_EQ(lines.Count(), 3);
    QStringList periods;
    for (int week = 0; week < 7; ++week)
        periods << u'"' + PeriodColumnTitle(QDate(2024, 6, 10).addDays(7 * week)) + u'"';
    // The header check below builds its titles with the same helper, so this line pins the
    // helper's own format: the display date, a space and a percent sign.
    EXPECT_EQ(periods[0], QStringLiteral("\"%1 %\"").arg(FieldFormat::DisplayDate(QDate(2024, 6, 10))));
    EXPECT_EQ(lines[0], QStringLiteral("Client,\"Diag Code 1\",Provider,\"Goal Code\",\"Goal Description\",\"Short/Long\","
                                       "\"Target %\",\"Initial %\",%1,\"Increase/Decrease %\",\"Met\"")
                            .arg(periods.join(u',')));
    // The unknown term X becomes an empty cell instead of being passed through, and a MET_ID of 1
    // reads Yes.
    EXPECT_EQ(lines[1], QStringLiteral("\"Dawson, Emily\",\"S93.4\",\"Adams, Claire\",\"ROM1\",\"Full ankle range of "
                                       "motion\",\"\",\"100\",\"40\",\"40\",\"55\",\"\",\"\",\"\",\"\",\"\",\"15\",\"Yes\""));
    // Quotes inside a value are doubled, as CSV requires; the term S reads Short and a MET_ID of 0
    // reads No.
    EXPECT_EQ(lines[2], QStringLiteral("\"Anderson, Paul\",\"M54.5\",\"Adams, Claire\",\"STG1\",\"Sit \"\"upright\"\"\","
                                       "\"Short\",\"100\",\"50\",\"80\",\"\",\"\",\"\",\"\",\"\",\"\",\"30\",\"No\""));
    EXPECT_EQ(GoalTermText(QStringLiteral("L")), QStringLiteral("Long"));
}

TEST(DocumentProgressNoteStatusReport, DescriptionsAndTheSingleSiteReset)
{
    const struct
    {
        bool MultipleSites;
        int DocType;
        const char *DocTypeName;
        int Location;
        const char *LocationName;
        const char *DocTypeDesc, *LocationDesc;
        // The location the server must receive, which may differ from the one set. With a single
        // site, location 2 is sent as -1 and its description is empty, so a leftover choice can't
        // narrow the report.
        int SentLocation;
    } cases[] = {
        {false, -1, "", 2, "Harbor", "All Document Types", "", -1},
        {true, 3, "Contract", 2, "Harbor", "Document Type: Contract", "Location: Harbor", 2},
        {true, 0, "All Document Types", -1, "All Locations", "All Document Types", "All Locations", -1},
    };
    for (const auto &c : cases) {
        // Resources and report are new for each case, so Last can't return a query recorded by an
        // earlier one.
        TScriptedResources R;
        R.Session().UserID = 7;
        R.SetTitleLocationID(1);
        R.GlobalSettings()->SetAllowMultipleSites(c.MultipleSites);
        TKalmoraDocumentProgresNoteStatusReport report;
        report.SetResources(&R);
        report.StartDate = QDate(2026, 11, 1);
        report.EndDate = QDate(2026, 11, 30);
        report.DateType = 1;
        // Document kind 1 goes with type -1 and kind 3 with the others. Type 0 is still sent as 0,
        // although its text is "All Document Types" just as for -1.
        report.DocKind = c.DocType == -1 ? 1 : 3;
        report.StatusCode = QStringLiteral("*");
        report.StatusName = QStringLiteral("All Status");
        report.DocTypeID = c.DocType;
        report.DocTypeName = QLatin1String(c.DocTypeName);
        report.ProviderID = 12;
        report.ProviderName = QStringLiteral("Adams, Claire");
        report.DivisionID = -1;
        report.DivisionName = QStringLiteral("All Divisions");
        report.LocationID = c.Location;
        report.LocationName = QLatin1String(c.LocationName);
        report.PrepareDatasets(0);
        EXPECT_EQ(ParamOf(report, "DocTypeDesc").toString(), QLatin1String(c.DocTypeDesc));
        EXPECT_EQ(ParamOf(report, "LocationDesc").toString(), QLatin1String(c.LocationDesc));
        EXPECT_EQ(ParamOf(report, "StatusDesc").toString(), QStringLiteral("All Status"));
        EXPECT_EQ(ParamOf(report, "ProviderDesc").toString(), QStringLiteral("Provider: Adams, Claire"));
        EXPECT_EQ(ParamOf(report, "DivisionDesc").toString(), QStringLiteral("All Divisions"));
        // This report hands the template a date already formatted as display text, while the query
        // below gets it in ISO form.
        EXPECT_EQ(ParamOf(report, "StartDate").toString(), FieldFormat::DisplayDate(QDate(2026, 11, 1)));
        const auto *rows = R.Last(QStringLiteral("ProgressNoteStatus"));
        ASSERT_TRUE(rows);
        EXPECT_EQ(TScriptedResources::Pairs(*rows),
                  (QStringList{"StartDate=2026-11-01", "EndDate=2026-11-30", "DateType=1",
                               QStringLiteral("DocKind=%1").arg(report.DocKind), "StatusCode=*",
                               QStringLiteral("DocTypeID=%1").arg(c.DocType), "ProviderID=12", "DivisionID=-1",
                               QStringLiteral("LocationID=%1").arg(c.SentLocation), "ActionID=30180", "UserID=7"}));
    }
}
