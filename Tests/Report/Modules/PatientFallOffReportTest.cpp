// The patient fall-off report and its options screen: the parameters of the
// main and export queries, the header texts, the export file, the provider,
// division and location lists, and the checks before a run.
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"
#include "../ReportJobSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Scheduling/Report.PatientFallOff.h"
#include "Modules/Scheduling/Report.UI.PatientFallOff.h"
#include "StringList.h"

#include <QCheckBox>
#include <QAction>
#include <QCheckBox>
#include <QJsonObject>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace PatientFallOffReportTestLocal {

using ReportJobSupport::TScriptedResources;

// The columns of the scripted export table, in order. A row needs exactly 22 values to match them.
// COUNTRY_ID is read with the rest but has no column of its own in the file, which has 21.
const QStringList ExportFields{"SALUTATION", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "HOME_PHONE", "WORK_PHONE",
                               "STREET", "CITY", "REGION", "COUNTRY_ID", "POSTAL_CODE", "HOME_EMAIL", "WORK_EMAIL",
                               "LAST_ATTENDED", "LAST_STATUS", "DAYS_ATTEND", "DAYS_NOSHOW", "DAYS_CANCEL",
                               "TOTAL_CHARGE", "DIVISION_NAME", "PRIMARYPROVIDER_LASTNAME",
                               "PRIMARYPROVIDER_FIRSTNAME"};

// Gives both fixtures of this file the same report side: user 7, title location 1 and a postal
// code caption. The title location decides whether a chosen location needs a title query of its
// own, and the caption turns up as a column heading in the export.
void ScriptResources(TScriptedResources &R, bool AMultipleSites)
{
    R.Session().UserID = 7;
    R.SetTitleLocationID(1);
    R.GlobalSettings()->SetAllowMultipleSites(AMultipleSites);
    R.GlobalSettings()->SetPostalCodeCaption(QStringLiteral("Zip Code"));
}

// Tests the report without a screen. SetUp fills the fields that the options form would otherwise
// set, a test changes the ones it is about, and PrepareDatasets or Export then sends the queries,
// which R records.
class PatientFallOffReport : public ::testing::Test
{
protected:
    // Declared before Report because members are destroyed in reverse order: the report keeps a
    // pointer to these resources and has to go first.
    TScriptedResources R;
    TKalmoraPatientFallOffReport Report;
    void SetUp() override
    {
        ScriptResources(R, true);
        Report.SetResources(&R);
        Report.SinceDate = QDate(2026, 11, 15);
        Report.LastVisitDate = QDate(2026, 1, 1);
        Report.ProviderID = 11;
        Report.ProviderName = QStringLiteral("Lee, Ann");
        // -1 stands for all, for divisions as for providers and locations.
        Report.DivisionID = -1;
        Report.DivisionName = QStringLiteral("All Divisions");
        Report.LocationID = 2;
        Report.LocationName = QStringLiteral("Riverside");
    }
    // Writes the export into a string list and returns its lines, the heading first. The check on
    // the returned name is an EXPECT, so a wrong name fails the test but the lines still come
    // back.
    QStringList Export()
    {
        TStringList lines;
        EXPECT_EQ(Report.ExportData(lines), QStringLiteral("PatientFallOff"));
        return lines.ToQStringList();
    }
};

} // namespace PatientFallOffReportTestLocal

using namespace PatientFallOffReportTestLocal;

TEST_F(PatientFallOffReport, TheQueriesCarryTheirParametersInOrder)
{
    // Two rows of 22 empty values are enough, since only their number matters here: the patient
    // count in the header is taken from the export rows, so it becomes 2.
    R.DataSets.insert(QStringLiteral("PatientFallOffExp"), [] {
        return TScriptedResources::Table(ExportFields, {QStringList(22, QString()), QStringList(22, QString())});
    });
    // Both switches are turned on to bring out the difference between the queries: the main one
    // sends ShowClientNotes=Y and ShowEmails=Y, while the export sends ShowClientNotes=N and has
    // no ShowEmails parameter.
    Report.ShowEmails = true;
    Report.ShowClientNotes = true;
    ASSERT_TRUE(Report.PrepareDatasets(0));
    // Ordering by client name is the default, and the order selects the query's name rather than a
    // parameter. Turning it off further down leads to PatientFallOffByLastAttended.
    const auto *main = R.Last(QStringLiteral("PatientFallOffByClientName"));
    ASSERT_TRUE(main);
    EXPECT_EQ(main->Service, QStringLiteral("SERVICE_REPORT"));
    // The order matters as much as the values, because another test reads LocationID by its
    // position, index 12. ActionID is the number that also keys the report's right in the
    // permission table.
    EXPECT_EQ(TScriptedResources::Pairs(*main),
              (QStringList{"SinceDate=2026-11-15", "LastVisitDate=2026-01-01", "ReportType=1", "ShowClientNotes=Y",
                           "ShowIncidentPhysician=N", "ShowDiagnosisInfo=N", "ShowFinancials=Y",
                           "IncludeNoServiceClients=N", "ShowEmails=Y", "ProviderID=11", "ProviderTypeID=1",
                           "DivisionID=-1", "LocationID=2", "ActionID=30190", "UserID=7"}));
    const auto *exp = R.Last(QStringLiteral("PatientFallOffExp"));
    ASSERT_TRUE(exp);
    EXPECT_EQ(TScriptedResources::Pairs(*exp),
              (QStringList{"SinceDate=2026-11-15", "LastVisitDate=2026-01-01", "ReportType=1", "ShowClientNotes=N",
                           "ShowIncidentPhysician=N", "ShowDiagnosisInfo=N", "ShowFinancials=Y",
                           "IncludeNoServiceClients=N", "ProviderID=11", "ProviderTypeID=1", "DivisionID=-1",
                           "LocationID=2", "ActionID=30190", "UserID=7"}));
    EXPECT_EQ(Report.FindParam(QStringLiteral("PatientCount"))->Value.toInt(), 2);
    EXPECT_EQ(Report.FindParam(QStringLiteral("ProviderDesc"))->Value.toString(),
              QStringLiteral("Managing Provider: Lee, Ann"));
    EXPECT_EQ(Report.FindParam(QStringLiteral("LocationDesc"))->Value.toString(), QStringLiteral("Riverside"));
    EXPECT_TRUE(Report.DataSetByName(QStringLiteral("PatientFallOff")) == nullptr)
        << "the script answers no main dataset";

    // Ordered by last attended date, with an empty export.
    R.DataSets.insert(QStringLiteral("PatientFallOffExp"), [] { return TScriptedResources::Table(ExportFields, {}); });
    Report.OrderByClientName = false;
    ASSERT_TRUE(Report.PrepareDatasets(0));
    EXPECT_TRUE(R.Last(QStringLiteral("PatientFallOffByLastAttended")));
    EXPECT_EQ(Report.FindParam(QStringLiteral("PatientCount"))->Value.toInt(), 0);
    EXPECT_EQ(Export().size(), 1) << "the header alone";
}

TEST_F(PatientFallOffReport, TheHeaderShowsAChosenLocationAndNoneInASingleSitePractice)
{
    // The title location is 1. Choosing 2 therefore takes two title queries, one for each, while 1
    // or -1 adds none. The name stays "Riverside" in every row, so the last row shows that a
    // single site blanks the header text even when a name is set.
    struct
    {
        bool MultipleSites;
        int Location;
        int TitleQueries; // the title location's own, and a chosen other one
        int SentLocation;
        const char *Desc;
    } cases[] = {
        {true, 2, 2, 2, "Riverside"},
        {true, 1, 1, 1, "Riverside"},
        {true, -1, 1, -1, "Riverside"},
        {false, -1, 1, -1, ""},
    };
    for (const auto &c : cases) {
        // The report and its resources are shared by all rows, so the recorded calls are cleared
        // to make the counts below those of one pass.
        R.Calls.clear();
        R.GlobalSettings()->SetAllowMultipleSites(c.MultipleSites);
        Report.LocationID = c.Location;
        Report.LocationName = QStringLiteral("Riverside");
        ASSERT_TRUE(Report.PrepareDatasets(0));
        EXPECT_EQ(R.CountOf(QStringLiteral("ReportTitleInfo")), c.TitleQueries) << c.Location;
        // The last title query is for the chosen location if that is not the title's own, and
        // otherwise for location 1; -1 is never sent as a title location.
        EXPECT_EQ(R.Last(QStringLiteral("ReportTitleInfo"))->Args, QVariantList{c.Location > 1 ? c.Location : 1});
        EXPECT_EQ(R.Last(QStringLiteral("PatientFallOffByClientName"))->Args.value(12).toInt(), c.SentLocation);
        EXPECT_EQ(Report.FindParam(QStringLiteral("LocationDesc"))->Value.toString(), QLatin1String(c.Desc));
    }
    // Without resources nothing is registered.
    TKalmoraPatientFallOffReport alone;
    EXPECT_FALSE(alone.PrepareDatasets(0));
    EXPECT_EQ(alone.DataSetCount(), 0);
}

TEST(PatientFallOffTexts, ProviderDescriptionsAndStatusWords)
{
    // Kind 1 is the managing provider and kind 2 the last one. The prefix is dropped for -1, since
    // "All Providers" stands alone, but kept for 0, which is a real choice of no provider. An
    // empty name gives an empty text instead of a bare prefix.
    struct
    {
        int Kind, ID;
        const char *Name, *Expected;
    } providers[] = {
        {1, 0, "<NO PROVIDER>", "Managing Provider: <NO PROVIDER>"},
        {1, 11, "Lee, Ann", "Managing Provider: Lee, Ann"},
        {1, -1, "All Providers", "All Providers"},
        {2, 11, "Lee, Ann", "Last Provider: Lee, Ann"},
        {2, -1, "All Providers", "All Providers"},
        {2, 11, "", ""},
    };
    for (const auto &p : providers) {
        TKalmoraPatientFallOffReport report;
        report.ProviderTypeID = p.Kind;
        report.ProviderID = p.ID;
        report.ProviderName = QLatin1String(p.Name);
        EXPECT_EQ(report.ProviderDescription(), QLatin1String(p.Expected)) << p.Kind << ' ' << p.ID;
    }
    // The words come in a fixed order, not in that of the letters: "H,P,R" starts with H, yet Hold
    // is written last. A repeated letter counts once, so "T,L,L" gives Late a single time, and an
    // unknown letter adds nothing.
    const std::pair<const char *, const char *> statuses[] = {
        {"H,P,R", "Pending/Rebooked/Hold"},
        {"T,L,L", "Therapist Cancelled/Late"},
        {"N,X,N", "Client Cancelled/Not attend"},
        {"C,A", "Arrived/Complete"},
        {"Q", ""},
        {"", ""},
    };
    for (const auto &[letters, words] : statuses)
        EXPECT_EQ(TKalmoraPatientFallOffReport::StatusWords(QLatin1String(letters)), QLatin1String(words)) << letters;
}

TEST_F(PatientFallOffReport, TheExportWritesOneCellPerColumnWhateverTheValuesHold)
{
    // The first row has a value in nearly every column, with a comma in the street and a postal
    // code starting with zero. The second leaves many empty and has quotes inside a name.
    R.DataSets.insert(QStringLiteral("PatientFallOffExp"), [] {
        return TScriptedResources::Table(
            ExportFields,
            {{"Ms.", "Emily", "Dawson", "03/14/1985", "2015550142", "", "12 Oak Street, Unit 4", "Hoboken", "NJ", "2",
              "07030", "emily@example.test", "", "11/02/2026", "H,P,R", "12", "1", "2", "1250.5", "Main", "Lee", "Ann"},
             {"", "Anna \"Nan\"", "Price", "", "", "", "9 Elm", "Springfield", "IL", "2", "62704", "", "", "",
              "T,L,L", "3", "0", "1", "0", "", "", ""}});
    });
    // PrepareDatasets is not called before this, so the export has to fetch its own rows.
    const QStringList lines = Export();
    ASSERT_EQ(lines.size(), 3);
    // Fixed headings are quoted when they contain a space, so Street and Charges stand bare. The
    // postal code heading is the caption from the settings, written as it is.
    EXPECT_EQ(lines[0], QStringLiteral(
                            "Salutation,\"First Name\",\"Last Name\",\"Birth Date\",\"Home Phone\",\"Work Phone\","
                            "Street,City,Region,Zip Code,\"Home Email\",\"Work Email\",\"Last Date Attended\","
                            "\"Last Status\",\"# Days Attend\",\"# Days No Show\",\"# Days Cancel\",Charges,"
                            "\"Division Name\",\"Managing Provider Last Name\",\"Managing Provider First Name\""));
    // Text is quoted, while the birth date and the numbers are bare. Ten phone digits become
    // "(201) 555-0142". The code 07030 is written as ="07030", which a spreadsheet evaluates to
    // text, so the leading zero survives.
    EXPECT_EQ(lines[1], QStringLiteral("\"Ms.\",\"Emily\",\"Dawson\",03/14/1985,\"(201) 555-0142\",\"\","
                                       "\"12 Oak Street, Unit 4\",\"Hoboken\",\"NJ\",=\"07030\",\"emily@example.test\","
                                       "\"\",\"11/02/2026\",\"Pending/Rebooked/Hold\",12,1,2,1250.5,\"Main\",\"Lee\","
                                       "\"Ann\""));
    // A quote inside a value is doubled, as CSV requires. An empty birth date leaves nothing
    // between its commas, whereas empty text is written as a pair of quotes. 62704 has no leading
    // zero and needs no equals sign.
    EXPECT_EQ(lines[2], QStringLiteral("\"\",\"Anna \"\"Nan\"\"\",\"Price\",,\"\",\"\",\"9 Elm\",\"Springfield\","
                                       "\"IL\",\"62704\",\"\",\"\",\"\",\"Therapist Cancelled/Late\",3,0,1,0,\"\","
                                       "\"\",\"\""));
}

// ---------------------------------------------------------------- the options screen

namespace PatientFallOffReportTestLocal {

// Tests the options screen with a signed-in user. The order is MultipleSites, then SignIn, then
// Open, because the form reads the settings, rights and list answers while it opens. To try
// another user, a test closes the module and goes through the same steps again. Report then points
// to the resources of the newest screen.
class PatientFallOffScreen : public ::testing::Test
{
protected:
    TScreenHost Host;
    // Read by SignIn for the client side and by the factory for the report side, so it has to be
    // set before either runs.
    bool MultipleSites = true;
    TScriptedResources *Report = nullptr; // the screen's, made by the seam
    TSeamOverride Factory{KalmoraReportSeams::ResourcesFactory,
                          std::function([this]() -> TKalmoraCustomReportResources * {
                              Report = new TScriptedResources;
                              ScriptResources(*Report, MultipleSites);
                              return Report;
                          })};
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function([] {
                               TKalmoraPrinterInfo p;
                               p.Name = QStringLiteral("Front Desk");
                               p.IsDefault = true;
                               return QList<TKalmoraPrinterInfo>{p};
                           })};

    // A user at location 1 with the report's right where given.
    void SignIn(bool ASelfReports, bool AAllLocations, const QList<int> &ARightsAt)
    {
        Host.Resources.GlobalSettings()->SetAllowMultipleSites(MultipleSites);
        Host.Resources.User()->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7},
                                                                        {"name", "tester"},
                                                                        {"loginlocationid", 1},
                                                                        {"viewselfreports", ASelfReports}});
        // Decides where the location list starts: on all locations, or on the login location if
        // the list has it.
        Host.Resources.User()->Settings()->SetReportDefaultToAllLocation(AAllLocations);
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t->FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t->CreateDataSet();
        // One row for each location with the right: {1} gives "1.30190". A location without a row
        // is refused by the checks of a practice with several sites.
        for (int location : ARightsAt)
            t->AppendRecord({QStringLiteral("%1.30190").arg(location), 0x8000});
        t->First();
        Host.Resources.User()->LoadPermissions(t);
        delete t;
    }
    TKalmoraPatientFallOffReportModuleForm *Open(const QString &ALocations = QStringLiteral("Main=1\r\nRiverside=2"))
    {
        // The answers are set again on every call, before the module is shown, because opening the
        // form fills its lists from them.
        Host.Resources.Answer(QStringLiteral("Providers"), QStringLiteral("Lee, Ann=11\r\nPark, Bo=12"));
        Host.Resources.Answer(QStringLiteral("Description"), QStringLiteral("Sports=3"));
        Host.Resources.Answer(QStringLiteral("UserLocations"), ALocations);
        // Opened as the menu opens it: the view initializes once.
        Host.Manager->ShowModule(QStringLiteral("M_422"));
        TKCustomModule *module = Host.Manager->ActiveModule();
        return module ? qobject_cast<TKalmoraPatientFallOffReportModuleForm *>(module->Form()) : nullptr;
    }
    // Returns whole lines such as "Sports=3", so one comparison covers text, id and order.
    static QStringList Items(const TKComboBox *ACombo) { return ACombo->Items()->ToQStringList(); }
};

} // namespace PatientFallOffReportTestLocal

TEST_F(PatientFallOffScreen, TheProviderListFollowsTheSelfReportsSwitchAndTheProviderKind)
{
    SignIn(false, true, {1, 2});
    TKalmoraPatientFallOffReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Patient Fall-Off Options"));
    // The scripted answer holds only the two names. The screen adds the line for all in front and,
    // for the managing provider, the one for no provider at the end.
    EXPECT_EQ(Items(form->cbxProvider),
              (QStringList{"<All Providers>=-1", "Lee, Ann=11", "Park, Bo=12", "<NO PROVIDER>=0"}));
    EXPECT_EQ(form->cbxProvider->AsInteger(), -1);
    EXPECT_EQ(Host.Resources.CallsOf(QStringLiteral("Description")).front().Args, QVariantList{"DIVISION"});
    EXPECT_EQ(Host.Resources.CallsOf(QStringLiteral("UserLocations")).front().Args, QVariantList{30190});
    EXPECT_EQ(Items(form->cbxDivision), (QStringList{"<All Divisions>=-1", "Sports=3"}));
    EXPECT_EQ(form->edtSinceDate->AsDate(), QDate::currentDate());
    // The last visit date starts on 1 January of the previous year: a screen opened during 2026
    // shows 1 January 2025.
    EXPECT_EQ(form->edtLastVisitDate->AsDate(), QDate(QDate::currentDate().year() - 1, 1, 1));

    // Picks the very line that the next step removes. "No provider" exists only for the managing
    // kind, so the switch to the last provider drops it and the choice falls back to the first
    // line, all providers.
    form->cbxProvider->SetAsInteger(0);
    form->rbxLastProvider->setChecked(true);
    EXPECT_EQ(Items(form->cbxProvider), (QStringList{"<All Providers>=-1", "Lee, Ann=11", "Park, Bo=12"}));
    EXPECT_EQ(form->cbxProvider->ItemIndex(), 0);
    form->rbxManagingProvider->setChecked(true);
    EXPECT_EQ(Items(form->cbxProvider).last(), QStringLiteral("<NO PROVIDER>=0"));
    // Switching back restores the line but not the earlier choice of it.
    EXPECT_EQ(form->cbxProvider->ItemIndex(), 0);

    // The flags are read when the screen opens, so the module is closed before the user signs in
    // again with other ones.
    Host.Manager->CloseModule(QStringLiteral("M_422"));
    SignIn(true, true, {1});
    form = Open();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->cbxProvider->isEnabled());
    // A user limited to their own reports gets neither of the added lines. The list is locked on
    // its first entry, so all providers cannot be chosen.
    EXPECT_EQ(Items(form->cbxProvider), (QStringList{"Lee, Ann=11", "Park, Bo=12"}));
    EXPECT_EQ(form->cbxProvider->AsInteger(), 11);
}

TEST_F(PatientFallOffScreen, TheLocationListFollowsTheSiteSwitchAndTheUsersDefault)
{
    // The login location is always 1. The second row finds it in the list and starts there. The
    // third offers only Riverside=2, so the screen falls back to all locations, -1. The last is a
    // single site, where the list shows 1 but is disabled.
    struct
    {
        bool MultipleSites, AllLocations;
        const char *Locations;
        bool Enabled;
        int Chosen;
        QList<int> Rights; // a single site checks no rights
    } cases[] = {
        {true, true, "Main=1\r\nRiverside=2", true, -1, {1, 2}},
        {true, false, "Main=1\r\nRiverside=2", true, 1, {1, 2}},
        {true, false, "Riverside=2", true, -1, {1, 2}},
        {false, false, "Main=1\r\nRiverside=2", false, 1, {}},
    };
    for (const auto &c : cases) {
        MultipleSites = c.MultipleSites;
        SignIn(false, c.AllLocations, c.Rights);
        TKalmoraPatientFallOffReportModuleForm *form = Open(QLatin1String(c.Locations));
        ASSERT_TRUE(form);
        EXPECT_EQ(form->cbxLocation->isEnabled(), c.Enabled) << c.Locations;
        EXPECT_EQ(form->cbxLocation->AsInteger(), c.Chosen) << c.Locations;
        ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview));
        auto *report = static_cast<TKalmoraPatientFallOffReport *>(form->MainReport());
        // A disabled list does not count: in the single-site row it shows 1, yet the report gets
        // -1 and an empty name.
        EXPECT_EQ(report->LocationID, c.Enabled ? c.Chosen : -1);
        EXPECT_EQ(report->LocationName,
                  !c.Enabled ? QString() : c.Chosen > 0 ? QStringLiteral("Main") : QStringLiteral("All Locations"));
        Host.Manager->CloseModule(QStringLiteral("M_422"));
    }
}

TEST_F(PatientFallOffScreen, ChecksStopARunWithTheirHintBeforeAnyReportQuery)
{
    // With the login and the right both at location 1, the freshly opened screen has no failing
    // value, so the one change made in each row is the sole cause of its hint.
    SignIn(false, false, {1});
    struct
    {
        std::function<void(TKalmoraPatientFallOffReportModuleForm *)> Change;
        const char *Hint;
        const char *Control;
    } cases[] = {
        {[](auto *f) { f->edtSinceDate->SetAsValue(QString()); }, "Date is missing.", "edtSinceDate"},
        {[](auto *f) { f->edtLastVisitDate->SetAsValue(QString()); }, "Date is missing.", "edtLastVisitDate"},
        {[](auto *f) {
             // The switch has to come first: changing the provider kind refills the list and
             // selects its first line, which would undo a cleared choice.
             f->rbxLastProvider->setChecked(true);
             f->cbxProvider->SetItemIndex(-1);
         },
         "Last provider is missing.", "cbxProvider"},
        {[](auto *f) { f->cbxProvider->SetItemIndex(-1); }, "Managing provider is missing.", "cbxProvider"},
        {[](auto *f) { f->cbxDivision->SetItemIndex(-1); }, "Division is missing.", "cbxDivision"},
        {[](auto *f) { f->cbxLocation->SetAsInteger(2); },
         "You are not allowed to access Patient Fall-Off report at this location.", "cbxLocation"},
        {[](auto *f) { f->cbxLocation->SetItemIndex(-1); }, "Location is missing.", "cbxLocation"},
    };
    for (const auto &c : cases) {
        TKalmoraPatientFallOffReportModuleForm *form = Open();
        ASSERT_TRUE(form);
        c.Change(form);
        // Moves away from the first page, where the checked controls are, so that the check below
        // can show a failed run bringing that page back to the front.
        form->pgcOptions->SetActivePageIndex(1);
        // Goes through the action rather than ApplyOptions, since the test is about the whole run
        // stopping: no query is sent and the state is back at rsNone.
        form->actPreview->trigger();
        EXPECT_EQ(form->LastHint(), QLatin1String(c.Hint));
        ASSERT_TRUE(form->LastHintControl());
        EXPECT_EQ(form->LastHintControl()->objectName(), QLatin1String(c.Control)) << c.Hint;
        EXPECT_EQ(form->pgcOptions->ActivePageIndex(), 0) << c.Hint;
        EXPECT_FALSE(Report->Last(QStringLiteral("PatientFallOffByClientName"))) << c.Hint;
        EXPECT_FALSE(Report->Last(QStringLiteral("PatientFallOffExp"))) << c.Hint;
        EXPECT_EQ(form->State(), rsNone);
        Host.Manager->CloseModule(QStringLiteral("M_422"));
    }
    // With the right at location 2 the run goes ahead; "All Locations" is never checked.
    SignIn(false, false, {2});
    // -1 has no row in the permission table, so it passes only because all locations is exempt
    // from the check on rights.
    for (int location : {2, -1}) {
        TKalmoraPatientFallOffReportModuleForm *form = Open();
        ASSERT_TRUE(form);
        form->cbxLocation->SetAsInteger(location);
        EXPECT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << location;
        Host.Manager->CloseModule(QStringLiteral("M_422"));
    }
}

TEST_F(PatientFallOffScreen, OtherJobsPassTheChecksButGetNoOptions)
{
    SignIn(false, false, {1});
    TKalmoraPatientFallOffReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    form->cbxProvider->SetAsInteger(0);
    form->chkShowEmails->setChecked(true);
    ReportJobSupport::TTestReport other;
    // A report of another type gets true, because the checks pass, but nothing is written. The
    // form's own report is not filled in its place either, so ShowEmails is still off although the
    // box is ticked.
    EXPECT_TRUE(form->ApplyOptions(&other, rsEmail));
    auto *report = static_cast<TKalmoraPatientFallOffReport *>(form->MainReport());
    EXPECT_FALSE(report->ShowEmails);
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview));
    EXPECT_TRUE(report->ShowEmails);
    EXPECT_EQ(report->ProviderID, 0);
    EXPECT_EQ(report->ProviderDescription(), QStringLiteral("Managing Provider: <NO PROVIDER>"));
    // The list line reads "<All Divisions>", but the report gets the name without the brackets.
    // "<NO PROVIDER>" keeps its brackets.
    EXPECT_EQ(report->DivisionName, QStringLiteral("All Divisions"));
    form->cbxProvider->SetAsInteger(-1);
    // The same report can be filled repeatedly: each call overwrites the earlier choice, here 0 by
    // -1, and the description follows.
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview));
    EXPECT_EQ(report->ProviderDescription(), QStringLiteral("All Providers"));
}

TEST_F(PatientFallOffScreen, AViewUpdateKeepsWhatTheUserChose)
{
    SignIn(false, false, {1, 2});
    TKalmoraPatientFallOffReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    // The host shows no window: the first update brings the showing step.
    Host.Manager->ActiveModule()->Update();
    // These values all differ from those the screen opens with: today, managing provider, all
    // providers and location 1. A second initialization would therefore show up in the checks
    // below.
    form->edtSinceDate->SetAsDate(QDate(2026, 11, 15));
    // Comes before the provider is chosen, because the switch resets the provider list to its
    // first line.
    form->rbxLastProvider->setChecked(true);
    form->cbxProvider->SetAsInteger(12);
    form->cbxLocation->SetAsInteger(2);
    form->pgcOptions->SetActivePageIndex(1);
    // Counted after the switch of provider kind, so that only queries caused by the refresh itself
    // would raise the number.
    const int asked = Host.Resources.CallsOf(QStringLiteral("Providers")).size();
    // A refresh of the screen, as every screen gets from the module framework.
    Host.Manager->ActiveModule()->Update();
    EXPECT_EQ(form->edtSinceDate->AsDate(), QDate(2026, 11, 15));
    EXPECT_TRUE(form->rbxLastProvider->isChecked());
    EXPECT_EQ(Items(form->cbxProvider), (QStringList{"<All Providers>=-1", "Lee, Ann=11", "Park, Bo=12"}));
    EXPECT_EQ(form->cbxProvider->AsInteger(), 12);
    EXPECT_EQ(form->cbxLocation->AsInteger(), 2);
    EXPECT_EQ(form->pgcOptions->ActivePageIndex(), 1);
    EXPECT_EQ(Host.Resources.CallsOf(QStringLiteral("Providers")).size(), asked) << "the lists are not filled again";
}
