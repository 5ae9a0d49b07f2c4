// The client attendance report and its options screen: the parameters of the
// report and export queries, the header texts, the export file in both
// editions, the defaults and lists of the screen, and the checks before a run.
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"
#include "../ReportJobSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelSpinEdit.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Scheduling/Report.ClientAttendance.h"
#include "Modules/Scheduling/Report.UI.ClientAttendance.h"
#include "StringList.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonObject>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace ClientAttendanceReportTestLocal {

using ReportJobSupport::TScriptedResources;

// The columns in the order of the export query's result, which is not the order of the file:
// MANAGING_PROVIDER is third here and fifth in the written line. Scripted rows must give their
// eleven cells in this order.
const QStringList AttendanceExportFields{"CLIENT_LASTNAME",        "CLIENT_FIRSTNAME",          "MANAGING_PROVIDER",
                               "INITIAL_VISIT_DATE",     "LAST_VISIT_DATE",           "ATTENDED_COUNT",
                               "CLIENT_CANCELLED_COUNT", "THERAPIST_CANCELLED_COUNT", "NOSHOW_COUNT",
                               "REBOOK_COUNT",           "HOLD_COUNT"};

// Used by both fixtures, so that the report alone and the report behind the screen run as the same
// user 7, which the queries send as UserID.
void ScriptAttendanceResources(TScriptedResources &R, bool AMultipleSites)
{
    R.Session().UserID = 7;
    R.SetTitleLocationID(1);
    R.GlobalSettings()->SetAllowMultipleSites(AMultipleSites);
}

// Gives the report a full set of options without the screen. The dates are fixed, so the expected
// parameters can be written out as plain text, and single tests overwrite just the fields they are
// about.
class ClientAttendanceReport : public ::testing::Test
{
protected:
    TScriptedResources R;
    TKalmoraClientAttendanceReport Report;
    void SetUp() override
    {
        ScriptAttendanceResources(R, true);
        Report.SetResources(&R);
        Report.StartDate = QDate(2026, 1, 1);
        Report.EndDate = QDate(2026, 11, 30);
        Report.DateType = 2;
        Report.ReportType = 2;
        Report.FutureStartDate = QDate(2026, 12, 14);
        Report.FutureEndDate = QDate(2026, 12, 20);
        Report.ShowClientNotes = true;
        Report.FutureApptFrom = 1;
        Report.FutureApptTo = 3;
        Report.ProviderID = 11;
        Report.ProviderName = QStringLiteral("Lee, Ann");
        // -1 is the choice of all divisions. It is sent to the queries as it stands and not left
        // out.
        Report.DivisionID = -1;
        Report.DivisionName = QStringLiteral("<All Divisions>");
        Report.LocationID = 2;
        Report.LocationName = QStringLiteral("Riverside");
    }
    // Uses EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. Each call fills a new list, so nothing of an earlier export remains in it.
    QStringList Export()
    {
        TStringList lines;
        EXPECT_EQ(Report.ExportData(lines), QStringLiteral("ClientAttendance"));
        return lines.ToQStringList();
    }
};

} // namespace ClientAttendanceReportTestLocal

using namespace ClientAttendanceReportTestLocal;

TEST_F(ClientAttendanceReport, TheQueriesCarryTheirParametersInOrder)
{
    ASSERT_TRUE(Report.PrepareDatasets(0));
    const auto *main = R.Last(QStringLiteral("ClientAttendance"));
    ASSERT_TRUE(main);
    EXPECT_EQ(main->Service, QStringLiteral("SERVICE_REPORT"));
    // The list is compared whole, so a moved, missing or added parameter fails. Dates travel as
    // year-month-day and flags as Y or N.
    EXPECT_EQ(TScriptedResources::Pairs(*main),
              (QStringList{"StartDate=2026-01-01", "EndDate=2026-11-30", "DateType=2", "ReportType=2",
                           "FutureStartDate=2026-12-14", "FutureEndDate=2026-12-20", "IncludeDischargeClients=N",
                           "IncludeClientAddress=N", "ShowClientNotes=Y", "ShowBillingRuleNotes=N", "FutureApptFrom=1",
                           "FutureApptTo=3", "ShowEmails=N", "ProviderID=11", "DivisionID=-1", "LocationID=2",
                           "ActionID=30270", "UserID=7"}));
    // Both options are sent to the query above, yet FindParam has to answer null for them: being a
    // query parameter does not make an option a report variable.
    EXPECT_FALSE(Report.FindParam(QStringLiteral("ShowClientNotes"))) << "the note options have no variable";
    EXPECT_FALSE(Report.FindParam(QStringLiteral("ShowBillingRuleNotes")));
    EXPECT_EQ(Report.FindParam(QStringLiteral("FutureApptTo"))->Value.toInt(), 3);

    // The lines are not looked at here; the export is run for the query it sends.
    TStringList lines;
    Report.ExportData(lines);
    const auto *exp = R.Last(QStringLiteral("ClientAttendanceExp"));
    ASSERT_TRUE(exp);
    // The same order as the report query without IncludeClientAddress, ShowClientNotes,
    // ShowBillingRuleNotes and ShowEmails, which leaves 14 of the 18 parameters.
    EXPECT_EQ(TScriptedResources::Pairs(*exp),
              (QStringList{"StartDate=2026-01-01", "EndDate=2026-11-30", "DateType=2", "ReportType=2",
                           "FutureStartDate=2026-12-14", "FutureEndDate=2026-12-20", "IncludeDischargeClients=N",
                           "FutureApptFrom=1", "FutureApptTo=3", "ProviderID=11", "DivisionID=-1", "LocationID=2",
                           "ActionID=30270", "UserID=7"}));
}

TEST_F(ClientAttendanceReport, TheHeaderTextsNameEachFilter)
{
    struct
    {
        // For the provider and the division the ID alone decides: at -1 the text names all of them
        // even though a single name is still set. For the location the name counts too: -1 with a
        // name gives All Locations, and -1 with an empty name gives an empty text.
        int Provider, Division, Location;
        const char *LocationName;
        const char *ProviderDesc, *DivisionDesc, *LocationDesc;
    } cases[] = {
        {-1, -1, -1, "<All Locations>", "All Providers", "All Divisions", "All Locations"},
        {-1, -1, -1, "", "All Providers", "All Divisions", ""},
        {11, 3, 2, "Riverside", "Provider: Lee, Ann", "Division: Sports", "Location: Riverside"},
    };
    for (const auto &c : cases) {
        Report.ProviderID = c.Provider;
        Report.DivisionID = c.Division;
        // Set in every case, also where the division is -1, to show that the name is then ignored.
        // ProviderName likewise keeps Lee, Ann from SetUp.
        Report.DivisionName = QStringLiteral("Sports");
        Report.LocationID = c.Location;
        Report.LocationName = QLatin1String(c.LocationName);
        // The texts are set by this call, so it has to run again after each change of the options.
        ASSERT_TRUE(Report.PrepareDatasets(0));
        EXPECT_EQ(Report.FindParam(QStringLiteral("ProviderDesc"))->Value.toString(), QLatin1String(c.ProviderDesc));
        EXPECT_EQ(Report.FindParam(QStringLiteral("DivisionDesc"))->Value.toString(), QLatin1String(c.DivisionDesc));
        EXPECT_EQ(Report.FindParam(QStringLiteral("LocationDesc"))->Value.toString(), QLatin1String(c.LocationDesc));
    }
}

TEST_F(ClientAttendanceReport, TheExportHasElevenColumnsOrTenInTheVelmaraEdition)
{
    // The scripted table stays until it is replaced, so the exports of both editions read the same
    // two rows. The first has a name with quotes in it, the second has empty texts and zero
    // counts.
    R.DataSets.insert(QStringLiteral("ClientAttendanceExp"), [] {
        return TScriptedResources::Table(AttendanceExportFields,
                                         {{"Price", "Anna \"Nan\"", "Lee, Ann", "03/14/2026", "11/02/2026", "12", "1",
                                           "2", "3", "0", "1"},
                                          {"Dawson", "Emily", "", "", "", "0", "0", "0", "0", "0", "0"}});
    });
    QStringList lines = Export();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("\"Patient Last Name\",\"Patient First Name\",\"First Visit\",\"Last Visit\","
                                       "\"Managing Provider\",\"# Completed/Late/Arrived\",\"# Client Cancelled\","
                                       "\"# Therapist Cancelled\",\"# No Show\",\"# Rebook\",\"# Hold\""));
    // Texts are quoted and a quote inside them is doubled, so Anna "Nan" is written as "Anna
    // ""Nan""". The six counts stand bare, and the provider moves behind the two dates.
    EXPECT_EQ(lines[1], QStringLiteral("\"Price\",\"Anna \"\"Nan\"\"\",\"03/14/2026\",\"11/02/2026\",\"Lee, Ann\","
                                       "12,1,2,3,0,1"));
    // Empty texts still write their pair of quotes and zero counts write 0, so the line keeps its
    // eleven columns.
    EXPECT_EQ(lines[2], QStringLiteral("\"Dawson\",\"Emily\",\"\",\"\",\"\",0,0,0,0,0,0"));

    // The edition is read at each export, so the same report object changes its layout without new
    // options.
    R.GlobalSettings()->SetEdition(1);
    lines = Export();
    ASSERT_EQ(lines.size(), 3);
    // Nine commas make ten columns; counting them works because no caption has a comma of its own.
    EXPECT_EQ(lines[0].count(u','), 9);
    EXPECT_FALSE(lines[0].contains(QStringLiteral("Managing Provider")));
    EXPECT_EQ(lines[1], QStringLiteral("\"Price\",\"Anna \"\"Nan\"\"\",\"03/14/2026\",\"11/02/2026\",12,1,2,3,0,1"));

    // The edition is still 1 here, so the single line is the header of ten columns.
    R.DataSets.insert(QStringLiteral("ClientAttendanceExp"), [] { return TScriptedResources::Table(AttendanceExportFields, {}); });
    EXPECT_EQ(Export().size(), 1) << "a result without rows writes the header alone";
}

// ---------------------------------------------------------------- the options screen

namespace ClientAttendanceReportTestLocal {

// Runs the real options screen over two sets of scripted answers: Host.Resources serves the form's
// lists and the user's rights, and Report serves the queries of the report itself. A test signs in
// first and opens the screen after that.
class ClientAttendanceScreen : public ::testing::Test
{
protected:
    TScreenHost Host;
    // Null until the factory has run, and replaced each time it runs again, so it has to be read
    // anew after each Open. The fixture does not delete it.
    TScriptedResources *Report = nullptr; // the screen's, made by the seam
    // The function captures this in order to leave the pointer in Report, which is how a test can
    // see the calls made by the form's own report.
    TSeamOverride Factory{KalmoraReportSeams::ResourcesFactory,
                          std::function([this]() -> TKalmoraCustomReportResources * {
                              Report = new TScriptedResources;
                              ScriptAttendanceResources(*Report, true);
                              return Report;
                          })};
    // One default printer is answered here, so the tests do not depend on the printers of the
    // machine.
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function([] {
                               TKalmoraPrinterInfo p;
                               p.Name = QStringLiteral("Front Desk");
                               p.IsDefault = true;
                               return QList<TKalmoraPrinterInfo>{p};
                           })};

    // A user at location 1 with the report's right where given.
    void SignIn(const QList<int> &ARightsAt)
    {
        Host.Resources.GlobalSettings()->SetAllowMultipleSites(true);
        // Login location 1 is what the screen later offers as its chosen location.
        Host.Resources.User()->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7},
                                                                        {"name", "tester"},
                                                                        {"loginlocationid", 1},
                                                                        {"viewselfreports", false}});
        // The rights are built as a table: fields first, then CreateDataSet, then the records.
        // Location 1 gives the record "1.30270", and a location that is not listed gets no record
        // and so no right.
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t->FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t->CreateDataSet();
        for (int location : ARightsAt)
            t->AppendRecord({QStringLiteral("%1.30270").arg(location), 0x8000});
        // Appending leaves the table on its last record, so it is moved back for the reading.
        t->First();
        Host.Resources.User()->LoadPermissions(t);
        // The table belongs to this function, so the permissions must have been read by now.
        delete t;
    }
    // The answers are scripted before ShowModule, because the form fills its lists while it opens.
    // The result is null when no module is active or its form is of another type, so each test
    // asserts it before use.
    TKalmoraClientAttendanceReportModuleForm *Open()
    {
        Host.Resources.Answer(QStringLiteral("Providers"), QStringLiteral("Lee, Ann=11\r\nPark, Bo=12"));
        Host.Resources.Answer(QStringLiteral("Description"), QStringLiteral("Sports=3"));
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1\r\nRiverside=2"));
        Host.Manager->ShowModule(QStringLiteral("M_420"));
        TKCustomModule *module = Host.Manager->ActiveModule();
        return module ? qobject_cast<TKalmoraClientAttendanceReportModuleForm *>(module->Form()) : nullptr;
    }
    // A refusal is reported with the form's hint, but the report is returned all the same. It is
    // the form's own object and not a copy.
    TKalmoraClientAttendanceReport *Applied(TKalmoraClientAttendanceReportModuleForm *AForm)
    {
        EXPECT_TRUE(AForm->ApplyOptions(AForm->MainReport(), rsPreview)) << AForm->LastHint().toStdString();
        return static_cast<TKalmoraClientAttendanceReport *>(AForm->MainReport());
    }
    // Each entry reads as its text, an equals sign and its value, as in "Lee, Ann=11".
    static QStringList Items(const TKComboBox *ACombo) { return ACombo->Items()->ToQStringList(); }
};

} // namespace ClientAttendanceReportTestLocal

TEST_F(ClientAttendanceScreen, StartsWithItsDefaultsAndLists)
{
    SignIn({1});
    TKalmoraClientAttendanceReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Client Attendance Options"));
    const QDate today = QDate::currentDate();
    // The first of January 28 years back: a screen opened in 2026 starts at January 1, 1998.
    EXPECT_EQ(form->edtStartDate->AsDate(), QDate(today.year() - 28, 1, 1));
    EXPECT_EQ(form->edtEndDate->AsDate(), today);
    // The future range begins the day after the ending date, so the two default ranges do not
    // overlap. Opened in 2026 it runs to December 31, 2126.
    EXPECT_EQ(form->edtFutureStartDate->AsDate(), today.addDays(1));
    EXPECT_EQ(form->edtFutureEndDate->AsDate(), QDate(today.year() + 100, 12, 31));
    EXPECT_TRUE(form->rbxByLastVisitDate->isChecked());
    EXPECT_TRUE(form->rbxServiceBased->isChecked());
    EXPECT_FALSE(form->edtFutureApptFrom->isEnabled());
    EXPECT_TRUE(form->actExport->isVisible());
    EXPECT_EQ(Items(form->cbxProvider), (QStringList{"<All Providers>=-1", "Lee, Ann=11", "Park, Bo=12"}));
    // The first call of each list is checked. The locations are asked for with the report's action
    // number and the user, so the list can depend on the right.
    EXPECT_EQ(Host.Resources.CallsOf(QStringLiteral("Description")).front().Args, (QVariantList{"DIVISION", -1}));
    EXPECT_EQ(Host.Resources.CallsOf(QStringLiteral("UserLocations")).front().Args, (QVariantList{30270, 7}));
    EXPECT_EQ(Items(form->cbxDivision), (QStringList{"<All Divisions>=-1", "Sports=3"}));
    EXPECT_EQ(form->cbxLocation->AsInteger(), 1);

    const TKalmoraClientAttendanceReport *report = Applied(form);
    // The box for future appointments starts unticked, and both bounds then go out as -1.
    EXPECT_EQ(report->FutureApptFrom, -1);
    EXPECT_EQ(report->FutureApptTo, -1);
    EXPECT_EQ(report->DateType, 1);
    EXPECT_EQ(report->ProviderName, QStringLiteral("<All Providers>")) << "the shown text, All entry included";
    EXPECT_EQ(report->LocationName, QStringLiteral("Main"));
}

TEST_F(ClientAttendanceScreen, TheFutureAppointmentBoundsCountOnlyWithTheBoxTicked)
{
    SignIn({1});
    TKalmoraClientAttendanceReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    // 4 to 3 is a reversed range on purpose: it must do no harm while the box is unticked and must
    // stop the run once it is ticked.
    form->edtFutureApptFrom->SetAsValue(QStringLiteral("4"));
    form->edtFutureApptTo->SetAsValue(QStringLiteral("3"));
    EXPECT_EQ(Applied(form)->FutureApptFrom, -1) << "unticked, whatever the numbers hold";
    // click acts as the user does and emits clicked, which setChecked would not.
    form->chkFutureAppts->click();
    EXPECT_TRUE(form->edtFutureApptFrom->isEnabled());
    EXPECT_TRUE(form->edtFutureApptTo->isEnabled());
    // Goes through the preview action and not straight to ApplyOptions, so that the next lines can
    // show that a refused run sends no query.
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("The future appointment range is invalid."));
    EXPECT_EQ(form->LastHintControl(), form->edtFutureApptTo);
    EXPECT_FALSE(Report->Last(QStringLiteral("ClientAttendance")));
    // Equal bounds are a valid range: 3 to 3 asks for exactly three.
    form->edtFutureApptFrom->SetAsValue(QStringLiteral("3"));
    const TKalmoraClientAttendanceReport *report = Applied(form);
    EXPECT_EQ(report->FutureApptFrom, 3);
    EXPECT_EQ(report->FutureApptTo, 3);
    form->chkFutureAppts->click();
    EXPECT_FALSE(form->edtFutureApptFrom->isEnabled());
}

TEST_F(ClientAttendanceScreen, ChecksStopARunWithTheirHintBeforeAnyReportQuery)
{
    // The right is given at location 1 only, which makes location 2 in the last case a refused
    // one.
    SignIn({1});
    struct
    {
        // Spoils one field of a form whose defaults would pass, so the hint belongs to that field.
        // The date cases build on the defaults: a start of tomorrow is later than the end of
        // today, and a future end of today is earlier than the future start of tomorrow.
        std::function<void(TKalmoraClientAttendanceReportModuleForm *)> Change;
        const char *Hint;
        const char *Control;
    } cases[] = {
        {[](auto *f) { f->edtStartDate->SetAsValue(QString()); }, "Start date is missing.", "edtStartDate"},
        {[](auto *f) { f->edtEndDate->SetAsValue(QString()); }, "End date is missing.", "edtEndDate"},
        {[](auto *f) { f->edtStartDate->SetAsDate(QDate::currentDate().addDays(1)); },
         "The ending date cannot be earlier than starting date.", "edtEndDate"},
        {[](auto *f) { f->edtFutureStartDate->SetAsValue(QString()); }, "Start date is missing.", "edtFutureStartDate"},
        {[](auto *f) { f->edtFutureEndDate->SetAsValue(QString()); }, "End date is missing.", "edtFutureEndDate"},
        {[](auto *f) { f->edtFutureEndDate->SetAsDate(QDate::currentDate()); },
         "The ending date cannot be earlier than starting date.", "edtFutureEndDate"},
        {[](auto *f) { f->cbxProvider->SetItemIndex(-1); }, "Provider is missing.", "cbxProvider"},
        {[](auto *f) { f->cbxDivision->SetItemIndex(-1); }, "Division is missing.", "cbxDivision"},
        {[](auto *f) { f->cbxLocation->SetItemIndex(-1); }, "Location is missing.", "cbxLocation"},
        {[](auto *f) { f->cbxLocation->SetAsInteger(2); },
         "You are not allowed to access Client Attendance report at this location.", "cbxLocation"},
    };
    // Each case opens its own screen and closes it at the end, so no spoiled field is carried into
    // the next case.
    for (const auto &c : cases) {
        TKalmoraClientAttendanceReportModuleForm *form = Open();
        ASSERT_TRUE(form);
        c.Change(form);
        form->actPreview->trigger();
        EXPECT_EQ(form->LastHint(), QLatin1String(c.Hint));
        // Asserted because the next line reads the control's name through this pointer.
        ASSERT_TRUE(form->LastHintControl()) << c.Hint;
        EXPECT_EQ(form->LastHintControl()->objectName(), QLatin1String(c.Control)) << c.Hint;
        EXPECT_FALSE(Report->Last(QStringLiteral("ClientAttendance"))) << c.Hint;
        Host.Manager->CloseModule(QStringLiteral("M_420"));
    }
}
