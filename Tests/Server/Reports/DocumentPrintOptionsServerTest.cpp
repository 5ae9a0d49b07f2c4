// The print options of the clinical documents and daily notes, each run on
// the demo data off and on: the payors' ID lines in the terms of the
// practice's country, the signature lines, the compact note's services,
// goals and test results, the captions' minutes, the notes an office
// chooses, the goals of the day, the discharge range of the test results,
// the treatment statistics' cost lines and the attendance sheets' payor.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>

namespace DocumentPrintOptionsServerTestLocal {

using TParams = TDemoReportParams;

class DocumentPrintOptionsServer : public TDemoServerTest
{
protected:
    DocumentPrintOptionsServer() { NullText = QStringLiteral("<null>"); }
};

const QString USPayor = QStringLiteral("Blue Prairie Health  Member ID: XJH448120  Group #: G-2210");
const QString OtherPayor = QStringLiteral("Blue Prairie Health  Policy #: BPH-448120");

TParams Note(int ANote, const char *APayor, const char *AUS, const char *APhysician, const char *AClient)
{
    return {{"NoteID", ANote},
            {"ShowBodyChart", "N"},
            {"IncludePayorID", QLatin1String(APayor)},
            {"IncludePhysicianSign", QLatin1String(APhysician)},
            {"IncludeClientSignature", QLatin1String(AClient)},
            {"IsUSEdition", QLatin1String(AUS)}};
}

TParams Compact(const char *ANotes, const char *AServices, const char *AGoals, const char *ANoMet, const char *AToday,
                const char *ATests, const char *ALocationCode)
{
    return {{"NoteIDs", QLatin1String(ANotes)},
            {"ServiceType", QLatin1String(AServices)},
            {"PrintGoals", QLatin1String(AGoals)},
            {"NoMetGoals", QLatin1String(ANoMet)},
            {"TodayGoalsOnly", QLatin1String(AToday)},
            {"PrintTestResults", QLatin1String(ATests)},
            {"IncludePayorID", "Y"},
            {"DisplayOrder", 0},
            {"IncludePhysicianSign", "Y"},
            {"IncludeLocationCode", QLatin1String(ALocationCode)},
            {"IsUSEdition", "N"}};
}

} // namespace DocumentPrintOptionsServerTestLocal

using namespace DocumentPrintOptionsServerTestLocal;

// Paul Anderson's evaluations: his insurer's identifiers under the header
// only where asked, a member ID and group number in the United States, the
// policy number elsewhere; his signature only where asked.
TEST_F(DocumentPrintOptionsServer, EveryDocumentPrintsThePayorIDsWhereAsked)
{
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET SIGNATURE = X'89504E47' WHERE ID BETWEEN 801 AND 805"));
    const std::pair<const char *, int> documents[] = {{"InitialEvaluation", 801},  {"CervicalEvaluation", 802},
                                                      {"LumbarEvaluation", 803},   {"ReEvaluation", 804},
                                                      {"DischargeSummary", 805},   {"CustomizedDocumentHeader", 801}};
    const QStringList fields{"PAYOR_ID_INFO"};
    for (const auto &[function, document] : documents) {
        SCOPED_TRACE(function);
        const auto run = [&, function = function, document = document](const char *APayor, const char *AUS, const char *ASignature) {
            return Rows(function,
                        {{"DocumentID", document}, {"IncludePayorID", QLatin1String(APayor)},
                         {"IncludeClientSignature", QLatin1String(ASignature)}, {"IsUSEdition", QLatin1String(AUS)}},
                        {"PAYOR_ID_INFO", "CLIENT_SIGNATURE"});
        };
        EXPECT_EQ(run("N", "Y", "N"), QStringList{"<null>|<null>"});
        EXPECT_EQ(run("Y", "Y", "N"), QStringList{USPayor + "|<null>"});
        EXPECT_EQ(run("Y", "N", "N"), QStringList{OtherPayor + "|<null>"});
        const QStringList signedOne = run("N", "N", "Y");
        ASSERT_EQ(signedOne.size(), 1);
        EXPECT_NE(signedOne[0], QStringLiteral("<null>|<null>"));
        EXPECT_TRUE(Refusal(function, {{"DocumentID", document}, {"IncludePayorID", "yes"}, {"IncludeClientSignature", "N"},
                                       {"IsUSEdition", "N"}})
                        .contains(QLatin1String("IncludePayorID")));
    }
}

// A daily note: the payor lines, the physician under his signature line and
// the client's signature each only where asked.
TEST_F(DocumentPrintOptionsServer, TheDailyNotePrintsItsHeaderAndSignatureLinesWhereAsked)
{
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET SIGNATURE = X'89504E47' WHERE ID = 901"));
    const QStringList fields{"PAYOR_ID_INFO", "PHYSICIAN_DISPLAYNAME", "CLIENT_SIGNATURE"};
    const auto first = [&](const TParams &AParams) {
        const QStringList rows = Rows("ProgressNote", AParams, fields);
        return rows.isEmpty() ? QString() : rows.first();
    };
    EXPECT_EQ(first(Note(901, "N", "Y", "N", "N")), QStringLiteral("<null>|<null>|<null>"));
    EXPECT_EQ(first(Note(901, "Y", "Y", "N", "N")), USPayor + QStringLiteral("|<null>|<null>"));
    EXPECT_EQ(first(Note(901, "Y", "N", "Y", "N")), OtherPayor + QStringLiteral("|Patel, Ravi|<null>"));
    EXPECT_TRUE(first(Note(901, "N", "N", "N", "Y")).startsWith(QLatin1String("<null>|<null>|")));
    EXPECT_NE(first(Note(901, "N", "N", "N", "Y")), QStringLiteral("<null>|<null>|<null>"));
}

// The compact note repeats a note for each service the service type prints,
// names the place of service only where asked, and marks the goals and test
// results it has to print under the goal filters.
TEST_F(DocumentPrintOptionsServer, TheCompactNoteFollowsItsServiceGoalAndTestOptions)
{
    Server.Exec(QStringLiteral("UPDATE PROGRESSNOTE_SERVICE SET SERVICELOCATION_ID = 1 WHERE PROGRESSNOTE_ID = 906"));
    const QStringList services{"NOTE_ID", "FEE_CODE", "LOCATION_CODE"};
    EXPECT_EQ(Rows("CompactProgressNote", Compact("906", "N", "N", "N", "N", "N", "N"), services),
              QStringList{"906|<null>|<null>"});
    const QStringList all = Rows("CompactProgressNote", Compact("906", "Y", "N", "N", "N", "N", "N"), services);
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all[0].endsWith(QLatin1String("|<null>")));
    EXPECT_TRUE(Rows("CompactProgressNote", Compact("906", "D", "N", "N", "N", "N", "Y"), services)[0].endsWith(
        QLatin1String("|11")));
    // A service another provider performed is left out of the note provider's own.
    Server.Exec(QStringLiteral("UPDATE PROGRESSNOTE_SERVICE SET SERVICETRANSACTION_ID = (SELECT MIN(ID) FROM "
                               "SERVICE_TRANSACTION WHERE COALESCE(PROVIDER_ID, 0) NOT IN (0, 221)) WHERE ID = 9061"));
    EXPECT_EQ(Rows("CompactProgressNote", Compact("906", "P", "N", "N", "N", "N", "N"), services).size(), 1);
    EXPECT_EQ(Rows("ProgressNoteServices", {{"NoteID", 906}, {"ServiceType", "P"}, {"IncludeLocationCode", "Y"}},
                   {"FEE_CODE", "LOCATION_CODE"})
                  .size(),
              1);
    EXPECT_EQ(Rows("ProgressNoteServices", {{"NoteID", 906}, {"ServiceType", "Y"}, {"IncludeLocationCode", "N"}},
                   {"LOCATION_CODE"}),
              (QStringList{"<null>", "<null>"}));
    EXPECT_TRUE(Refusal("CompactProgressNote", Compact("906", "Z", "N", "N", "N", "N", "N")).contains(QLatin1String("ServiceType")));

    // Note 902 has the day's goal sheet (three goals worked on, none met) and a test sheet; 901 neither.
    const QStringList marks{"NOTE_ID", "HAS_GOALS", "HAS_TESTRESULTS"};
    EXPECT_EQ(Rows("CompactProgressNote", Compact("901,902", "N", "Y", "N", "N", "Y", "N"), marks),
              (QStringList{"901|N|N", "902|Y|Y"}));
    EXPECT_EQ(Rows("CompactProgressNote", Compact("901,902", "N", "N", "N", "N", "N", "N"), marks),
              (QStringList{"901|N|N", "902|N|N"}));
    Server.Exec(QStringLiteral("UPDATE INCIDENT_GOAL SET MET = 'Y' WHERE INCIDENTGOALHEADER_ID = 2"));
    EXPECT_EQ(Rows("CompactProgressNote", Compact("902", "N", "Y", "N", "N", "N", "N"), marks), QStringList{"902|Y|N"});
    EXPECT_EQ(Rows("CompactProgressNote", Compact("902", "N", "Y", "Y", "N", "N", "N"), marks), QStringList{"902|N|N"});
    Server.Exec(QStringLiteral("UPDATE INCIDENT_GOAL SET MET = 'N', TODAY = 'N' WHERE INCIDENTGOALHEADER_ID = 2"));
    EXPECT_EQ(Rows("CompactProgressNote", Compact("902", "N", "Y", "N", "Y", "N", "N"), marks), QStringList{"902|N|N"});
    EXPECT_EQ(Rows("CompactProgressNote", Compact("902", "N", "Y", "N", "N", "N", "N"), marks), QStringList{"902|Y|N"});
}

// A timed section's caption carries the note's minutes; the compact form's
// captions, over several notes, carry none.
TEST_F(DocumentPrintOptionsServer, CaptionsCarryTheNotesTimedMinutes)
{
    Server.Exec(QStringLiteral("UPDATE KALMORA SET SUBJECTIVE_TIMED = 'Y', OBJECTIVE_TIMED = 'N'"));
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET SUBJECTIVE_DURATION = 15, OBJECTIVE_DURATION = 20 WHERE ID = 901"));
    const QStringList fields{"SUBJECTIVE_CAPTION", "OBJECTIVE_CAPTION"};
    const auto captions = [&](int ANote, const char *ACompact) {
        return Rows("ProgressNoteCaption", {{"NoteID", ANote}, {"IsCompactVersion", QLatin1String(ACompact)}}, fields);
    };
    const QStringList plain = captions(0, "Y");
    ASSERT_EQ(plain.size(), 1);
    const QString subjective = plain[0].section(u'|', 0, 0), objective = plain[0].section(u'|', 1);
    EXPECT_EQ(captions(901, "N"), QStringList{subjective + " (15 min)|" + objective});
    EXPECT_EQ(captions(901, "Y"), plain);
    EXPECT_EQ(captions(902, "N"), plain) << "a note without minutes";
}

// The notes of an office: those of its appointments, else of its clients; the
// dates and status travel with a queue and choose nothing then.
TEST_F(DocumentPrintOptionsServer, TheNotesOfAnOffice)
{
    const auto notes = [&](int AOffice, const char *AStatus) {
        return Rows("ProgressNoteID",
                    {{"NotesQueueID", -1}, {"StartDate", QDate(2026, 1, 1)}, {"EndDate", QDate(2027, 12, 31)},
                     {"StatusCode", QLatin1String(AStatus)}, {"DisplayOrder", 0}, {"ProviderID", -1}, {"PayorID", -1},
                     {"DivisionID", -1}, {"BillingLocationID", -1}, {"GroupNotesByProvider", "N"}, {"IsCompact", "N"},
                     {"IncidentID", -1}, {"LocationID", AOffice}, {"ActionID", 30181}, {"UserID", 1}},
                    {"NOTE_ID"});
    };
    const QStringList all = notes(-1, "*");
    ASSERT_TRUE(all.contains(QStringLiteral("901")));
    Server.Exec(QStringLiteral("UPDATE CLIENT SET LOCATION_ID = 2 WHERE ID = 101"));
    const QStringList north = notes(2, "*");
    EXPECT_TRUE(north.contains(QStringLiteral("901")));
    EXPECT_FALSE(notes(1, "*").contains(QStringLiteral("901")));
    EXPECT_EQ(north.size() + notes(1, "*").size(), all.size());
    EXPECT_TRUE(Refusal("ProgressNoteID", {{"NotesQueueID", -1}, {"StartDate", QVariant()}, {"EndDate", QDate(2027, 1, 1)}})
                    .contains(QLatin1String("StartDate")));
}

// Notes named through a queue print as named, deleted ones too (the list of
// deleted notes prints its flagged ones); the criteria keep live notes only.
TEST_F(DocumentPrintOptionsServer, NamedNotesPrintAsNamedAndTheCriteriaOnlyLiveOnes)
{
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET DELETED = 'Y' WHERE ID IN (903, 905)"));
    // A user holding the notes' print right alone.
    const int user = SignInHolding(QStringLiteral("notes"), {30181});
    ASSERT_GT(user, 0);
    const int queue =
        Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"), {QStringLiteral("903,905")})
            .toInt();
    ASSERT_GT(queue, 0);
    const auto notes = [&](int AQueue) {
        return Rows("ProgressNoteID",
                    {{"NotesQueueID", AQueue},
                     {"StartDate", QDate(2000, 1, 1)},
                     {"EndDate", QDate(2099, 12, 31)},
                     {"StatusCode", "*"},
                     {"DisplayOrder", 0},
                     {"ProviderID", -1},
                     {"PayorID", -1},
                     {"DivisionID", -1},
                     {"BillingLocationID", -1},
                     {"GroupNotesByProvider", "N"},
                     {"IsCompact", "N"},
                     {"IncidentID", -1},
                     {"LocationID", -1},
                     {"ActionID", 30181},
                     {"UserID", user}},
                    {"NOTE_ID"});
    };
    EXPECT_EQ(notes(queue), (QStringList{QStringLiteral("903"), QStringLiteral("905")}));
    const QStringList live = notes(-1);
    EXPECT_FALSE(live.contains(QStringLiteral("903")));
    EXPECT_FALSE(live.contains(QStringLiteral("905")));
    EXPECT_TRUE(live.contains(QStringLiteral("901")));
}

// The goals of a document's day: those it states, then its incident's sheet
// of that day, only those worked on that day where asked.
TEST_F(DocumentPrintOptionsServer, StatisticsGoalsOfTheDay)
{
    const auto goals = [&](const char *AToday) {
        return Rows("StatisticsGoals", {{"DocumentID", 804}, {"TodayGoalsOnly", QLatin1String(AToday)}},
                    {"GOAL_DESCRIPTION", "TODAY"});
    };
    const QStringList all = goals("N");
    Server.Exec(QStringLiteral("UPDATE INCIDENT_GOAL SET TODAY = 'N' WHERE INCIDENTGOALHEADER_ID = 1 AND DESCRIPTION LIKE 'Sit%'"));
    const QStringList allAfter = goals("N");
    EXPECT_EQ(allAfter.size(), all.size());
    const QStringList today = goals("Y");
    EXPECT_EQ(today.size(), all.size() - 2) << "the sheet's two goals not worked on that day";
    for (const QString &row : today)
        EXPECT_TRUE(row.endsWith(QLatin1String("|Y"))) << row.toStdString();
}

// The test results of discharged clients count the discharge range; the
// range travels unused otherwise, and must be there when counted.
TEST_F(DocumentPrintOptionsServer, TestResultsCountTheDischargeRangeOnlyForDischargedClients)
{
    const auto run = [&](const char *AFunction, const char *ADischarged, const QVariant &AFrom, const QVariant &ATo) {
        return Rows(AFunction,
                    {{"StartDate", QDate(2020, 1, 1)}, {"EndDate", QDate(2030, 1, 1)},
                     {"DischargedPatientsOnly", QLatin1String(ADischarged)}, {"DischargedFrom", AFrom},
                     {"DischargedTo", ATo}, {"ManagingProviderID", -1}, {"PayorID", -1}, {"ClientID", -1},
                     {"DivisionID", -1}, {"FuncTestID", -1}, {"LocationID", -1}, {"ActionID", 30430}, {"UserID", 1}},
                    {});
    };
    for (const char *function : {"TestResultAnalysis", "TestResultAnalysisExp"}) {
        SCOPED_TRACE(function);
        const QStringList all = run(function, "N", QDate(2099, 1, 1), QDate(2099, 2, 1));
        ASSERT_FALSE(all.isEmpty());
        EXPECT_EQ(run(function, "N", QVariant(), QVariant()), all);
        EXPECT_TRUE(run(function, "Y", QDate(2099, 1, 1), QDate(2099, 2, 1)).isEmpty());
        Server.Exec(QStringLiteral("UPDATE INCIDENT SET DISCHARGE_DATE = '2026-12-01' WHERE ID IN (SELECT D.INCIDENT_ID "
                                   "FROM DOCUMENT D JOIN DOCUMENT_FUNCTIONALTEST R ON R.DOCUMENT_ID = D.ID)"));
        EXPECT_EQ(run(function, "Y", QDate(2026, 11, 1), QDate(2026, 12, 31)), all);
        EXPECT_TRUE(Refusal(function, {{"StartDate", QDate(2020, 1, 1)}, {"EndDate", QDate(2030, 1, 1)},
                                       {"DischargedPatientsOnly", "Y"}, {"DischargedFrom", QVariant()},
                                       {"DischargedTo", QVariant()}})
                        .contains(QLatin1String("discharge dates")));
    }
}

// The treatment statistics' cost lines (what the client and the payors were
// charged and paid) only with the cost details.
TEST_F(DocumentPrintOptionsServer, TreatmentStatisticsShowCostsOnlyWithTheDetails)
{
    const auto run = [&](const char *ACosts) {
        return Rows("TreatmentStatistics",
                    {{"ServiceFrom", QDate(2020, 1, 1)}, {"ServiceTo", QDate(2030, 1, 1)}, {"DischargeFrom", QDate(2020, 1, 1)},
                     {"DischargeTo", QDate(2030, 1, 1)}, {"ShowIncidentPhysician", "N"}, {"ShowDischargeComment", "N"},
                     {"BaseOnPrimaryDiagnosis", "N"}, {"UsePredictiveAmount", "N"}, {"OnlyZeroClients", "N"},
                     {"ShowCostDetails", QLatin1String(ACosts)}, {"IncludeDischargeProvider", "N"},
                     {"ClientStatusID", -1}, {"DischargeCategoryID", -1}, {"BodyPartID", -1}, {"DiagnosisID", -1},
                     {"InjuryID", -1}, {"PayorID", -1}, {"ProviderID", -1}, {"ReferralID", -1}, {"DivisionID", -1},
                     {"LocationID", -1}, {"ZoneID", -1}, {"ActionID", 30160}, {"UserID", 1}},
                    {"INCIDENT_ID", "VISITS", "CLIENT_CHARGED", "PAYOR_CHARGED"});
    };
    const QStringList with = run("Y"), without = run("N");
    ASSERT_FALSE(with.isEmpty());
    ASSERT_EQ(with.size(), without.size());
    bool charged = false;
    for (qsizetype i = 0; i < with.size(); ++i) {
        EXPECT_EQ(without[i], with[i].section(u'|', 0, 1) + QStringLiteral("|<null>|<null>"));
        charged = charged || !with[i].contains(QLatin1String("<null>"));
    }
    EXPECT_TRUE(charged);
}

// The attendance sheets' payor is a choice of the Velmara edition only.
TEST_F(DocumentPrintOptionsServer, TheAttendanceSheetsPayorIsAnEditionChoice)
{
    const auto pages = [&](int APayor, const char *AEdition) {
        return Rows("GroupAttendancePage",
                    {{"StartDate", DemoMonday()}, {"EndDate", DemoMonday().addDays(27)}, {"GroupID", -1},
                     {"PayorID", APayor}, {"IsVelmara", QLatin1String(AEdition)}},
                    {"GROUP_ID"});
    };
    const QStringList all = pages(-1, "N");
    EXPECT_EQ(pages(-1, "Y"), all);
    EXPECT_TRUE(pages(999999, "Y").isEmpty()) << "a payor no group bills";
    EXPECT_TRUE(Refusal("GroupAttendancePage", {{"StartDate", DemoMonday()}, {"EndDate", DemoMonday()}, {"GroupID", -1},
                                                {"PayorID", 251}, {"IsVelmara", "N"}})
                    .contains(QLatin1String("Velmara")));
}
