// The resource day at-a-glance report and its options screen: the resource
// list from the server's JSON (headings, no groups, the All entry unless the
// user is limited), the header texts, the query's eighteen parameters, the
// saved switches and the checks before a run; the day sheets twin; the week
// report's batches per resource and its export.
#include "../ReportScreenSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Scheduling/Report.ResourceDayAtAGlance.h"
#include "Modules/Scheduling/Report.UI.ResourceDayAtAGlance.h"
#include "Modules/Scheduling/Report.ResourceDaySheets.h"
#include "Modules/Scheduling/Report.UI.ResourceDaySheets.h"
#include "Modules/Scheduling/Report.ResourceWeekAtAGlance.h"
#include "Modules/Scheduling/Report.UI.ResourceWeekAtAGlance.h"
#include "StringList.h"

#include <QAction>
#include <QCheckBox>
#include <QDomDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace ResourceDayAtAGlanceReportTestLocal {

using ReportJobSupport::TScriptedResources;

// Four resource types in one answer. Rows with a negative id are headings and can be chosen like a
// resource: -1 for Providers, -2 for Rooms. Ultrasound, of type 2, comes without a heading. Team
// A, the one row of type 3, is here to be dropped, as no expected list has it.
const char *const GymList = R"([{"id":-1,"description":"Providers","resourcetype":0},{"id":5,"description":"Dr. Adams",)"
                            R"("resourcetype":0},{"id":-2,"description":"Rooms","resourcetype":1},{"id":6,"description":)"
                            R"("Gym","resourcetype":1},{"id":7,"description":"Ultrasound","resourcetype":2},{"id":8,)"
                            R"("description":"Team A","resourcetype":3}])";

// The rights given on sign-in are for office 2 alone, so a test moves the screen to office 1 when
// it wants the rights check to refuse a run.
class ResourceDayScreen : public TReportScreenTest
{
protected:
    // Opens the screen through OpenScreen and narrows the result, so it gives null when the
    // module's form is not of this class or derived from it. The week test calls OpenScreen itself
    // and does its own cast.
    TKalmoraResourceDayAtAGlanceReportModuleForm *Open(const QString &AResources, const QJsonObject &AUser = {},
                                                       const QString &ALocations = QStringLiteral("Main=1\r\nRiverside=2"),
                                                       const QString &AModule = QStringLiteral("M_423"))
    {
        return qobject_cast<TKalmoraResourceDayAtAGlanceReportModuleForm *>(OpenScreen(AResources, AUser, ALocations, AModule));
    }
    // The options screen of a resource report module, signed in with the
    // rights of the three reports at Riverside (2).
    TKalmoraResourceReportModuleForm *OpenScreen(const QString &AResources, const QJsonObject &AUser,
                                                 const QString &ALocations, const QString &AModule)
    {
        // Sign-in and both answers are set up before Show, because the screen asks for its offices
        // and resources while it opens. Each right reads as office, dot, report ID: "2.30220" is
        // the day sheets report at office 2.
        SignIn(AUser, {"2.30230", "2.30220", "2.30240"});
        Host.Resources.Answer(QStringLiteral("UserLocations"), ALocations);
        Host.Resources.Answer(QStringLiteral("ReportResources"), AResources);
        return Show<TKalmoraResourceReportModuleForm>(AModule);
    }
    // Gives the lines in their stored "name=value" form, so one comparison covers the texts, the
    // ids and the order.
    static QStringList Items(const TKComboBox *ACombo)
    {
        QStringList out;
        for (int i = 0; i < ACombo->Items()->Count(); ++i)
            out << ACombo->Items()->Strings(i);
        return out;
    }
};

} // namespace ResourceDayAtAGlanceReportTestLocal

using namespace ResourceDayAtAGlanceReportTestLocal;

// Drives the report without a screen: the fields are set by hand and the scripted resources record
// the query it sends.
TEST(ResourceDayAtAGlanceTexts, TheResourceLineAndTheEighteenParameters)
{
    TScriptedResources r;
    r.Session().UserID = 7;
    r.SetTitleLocationID(1);
    // The ids 0 to -3 stand for whole groups and have fixed texts. ResourceName is "Gym" in every
    // round, yet only id 6 may show it, which proves that the id decides the text and not the
    // name.
    const std::pair<int, const char *> resources[] = {
        {-1, "All Providers"}, {-2, "All Rooms"}, {-3, "All Equipment"}, {0, "All Resources"}, {6, "Resource: Gym"}};
    for (const auto &[id, desc] : resources) {
        TKalmoraResourceDayAtAGlanceReport report;
        report.SetResources(&r);
        report.ProduceDate = QDate(2026, 12, 7);
        report.ResourceID = id;
        report.ResourceName = QStringLiteral("Gym");
        report.LocationID = 2;
        report.LocationName = QStringLiteral("Riverside");
        // Two switches are on because they travel differently. SuppressPhoneNumber goes to the
        // server as "SuppressPhoneNO=Y", while IncludeBirthdate reaches only the template's
        // parameters and has no place among the eighteen sent.
        report.SuppressPhoneNumber = true;
        report.IncludeBirthdate = true;
        // PrepareDatasets both fills the template parameters and sends the query, so it has to
        // come before the FindParam and Last checks below.
        ASSERT_TRUE(report.PrepareDatasets(0));
        EXPECT_EQ(report.FindParam(QStringLiteral("ResourceDesc"))->Value.toString(), QLatin1String(desc));
        EXPECT_EQ(report.FindParam(QStringLiteral("LocationDesc"))->Value.toString(), QStringLiteral("Location: Riverside"));
        EXPECT_EQ(report.FindParam(QStringLiteral("ProduceDate"))->Value.toString(), QStringLiteral("Monday, December 07, 2026"));
        EXPECT_TRUE(report.FindParam(QStringLiteral("IncludeBirthdate"))->Value.toBool());
        // The full list is compared, so a renamed, added or moved parameter fails here. Switches
        // go out as Y or N, the date in ISO form although the header spells it out, and a group id
        // such as -2 is sent unchanged.
        EXPECT_EQ(TScriptedResources::Pairs(*r.Last(QStringLiteral("ResourceDayAtAGlance"))),
                  (QStringList{"ProduceDate=2026-12-07", QStringLiteral("ResourceID=%1").arg(id),
                               "SuppressIncidentInformation=N", "IncludeBalances=N", "IncludeFundingLimits=N",
                               "SuppressPhoneNO=Y", "IncludeEmails=N", "ShowDivisionInfo=N", "ShowClientNotes=N",
                               "ShowClientAddress=N", "ShowDiagnosisInfo=N", "IncludeRefPhysician=N",
                               "IncludeFutureAppts=N", "ShowColorScheme=N", "ShowFeeCode=N", "ShowOverdueEval=N",
                               "LocationID=2", "UserID=7"}));
    }
}

// The screen puts its All entry with value 0 in front, then takes the server's rows in their order
// with the headings among them, and leaves out type 3. For GymList that makes six lines from six
// rows: one added, one dropped.
TEST_F(ResourceDayScreen, TheResourceListTakesTheServersKindsButNoGroups)
{
    struct
    {
        QString Json;
        QJsonObject User;
        QStringList Items;
        bool Enabled, ReadOnly;
    } cases[] = {
        {QLatin1String(GymList),
         {},
         {"<All Resources>=0", "Providers=-1", "Dr. Adams=5", "Rooms=-2", "Gym=6", "Ultrasound=7"},
         true,
         false},
        // limited to his own: no All entry, and read-only with a provider
        {QStringLiteral(R"([{"id":5,"description":"Dr. Adams","resourcetype":0}])"),
         {{"viewtype", "S"}, {"viewselfreports", true}, {"providerid", 221}},
         {"Dr. Adams=5"},
         false,
         true},
        {QStringLiteral("[]"), {}, {"<All Resources>=0"}, false, false},
    };
    // Every case signs in again with its own user and answer, and closes the module at the end so
    // that the next one starts from a newly opened screen.
    for (const auto &c : cases) {
        TKalmoraResourceDayAtAGlanceReportModuleForm *form = Open(c.Json, c.User);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Resource Day at-a-Glance Options"));
        EXPECT_EQ(form->cbxLocation->AsValue(), QStringLiteral("2"));
        // The first argument is the office chosen on opening and the last is the signed-in user's
        // ID, so the list depends on both.
        EXPECT_EQ(Host.Resources.CallsOf(QStringLiteral("ReportResources")).back().Args,
                  (QVariantList{2, QString(), QStringLiteral("N"), 7}));
        EXPECT_EQ(Items(form->cbxResource), c.Items) << c.Json.toStdString();
        EXPECT_EQ(form->cbxResource->ItemIndex(), 0);
        // Enabled and read-only are separate states. The empty answer leaves only the All entry
        // and a disabled but not read-only box; the limited user's single line is both disabled
        // and read-only.
        EXPECT_EQ(form->cbxResource->isEnabled(), c.Enabled) << c.Json.toStdString();
        EXPECT_EQ(form->cbxResource->ReadOnly(), c.ReadOnly) << c.Json.toStdString();
        // A disabled box still has a value: its one line, the All entry, is chosen, so the options
        // pass and the report gets resource 0.
        if (c.Json == u"[]") {
            ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << form->LastHint().toStdString();
            EXPECT_EQ(static_cast<TKalmoraResourceDayAtAGlanceReport *>(form->MainReport())->ResourceID, 0);
        }
        Host.Manager->CloseModule(QStringLiteral("M_423"));
    }
}

// Starts from a screen that passes and then spoils one thing after another without repairing the
// earlier ones. Each new hint therefore shows which check comes first: produce date before
// location, and location before the resource.
TEST_F(ResourceDayScreen, TheChecksBeforeARunInTheirOrder)
{
    TKalmoraResourceDayAtAGlanceReportModuleForm *form = Open(QLatin1String(GymList));
    ASSERT_TRUE(form);
    form->cbxResource->SetAsInteger(6);
    // ApplyOptions runs the checks and, when they pass, copies the screen's choices into the
    // report. It sends no query, as the check further down confirms.
    ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << form->LastHint().toStdString();
    auto *report = static_cast<TKalmoraResourceDayAtAGlanceReport *>(form->MainReport());
    EXPECT_EQ(report->ResourceID, 6);
    EXPECT_EQ(report->ResourceName, QStringLiteral("Gym"));
    EXPECT_EQ(report->LocationName, QStringLiteral("Riverside"));
    EXPECT_TRUE(report->IncludeFundingLimits && report->ShowDivisionInfo) << "checked by default";
    // Changing the office fetches the resource list again for it, here with 1 as the first
    // argument. The rights cover office 2 only, so the preview below stops at the rights check.
    form->cbxLocation->ChangeValue(QStringLiteral("1"));
    EXPECT_EQ(Host.Resources.CallsOf(QStringLiteral("ReportResources")).back().Args.value(0), QVariant(1));
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("You are not allowed to access Resource Day at-a-Glance report at this location."));
    // An empty office also empties the resource list, so two fields are now missing and the hint
    // has to name the location.
    form->cbxLocation->ChangeValue(QString());
    EXPECT_TRUE(Items(form->cbxResource).isEmpty());
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("Location is missing."));
    // Date, location and resource are all missing now; the date is reported, so its check runs
    // ahead of the others.
    form->edtProduceDate->SetAsValue(QString());
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("Produce date is missing."));
    // None of the three refused previews reached the server.
    EXPECT_FALSE(Report->Last(QStringLiteral("ResourceDayAtAGlance")));
    Host.Manager->CloseModule(QStringLiteral("M_423"));

    // With a single site and no office list the location is not demanded, which lets the checks
    // get as far as the resource. MultipleSites has to be switched before the screen is opened
    // again.
    MultipleSites = false;
    form = Open(QLatin1String(GymList), {}, QString());
    ASSERT_TRUE(form);
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("Resource is missing."));
}

// Takes the switches through the whole circle: check boxes to report by ApplyOptions, report to
// XML by WriteOptions, and XML back to the boxes by LoadOptions.
TEST_F(ResourceDayScreen, TheFifteenSwitchesRoundTripAndADisabledOverdueFilterKeepsItsTick)
{
    TKalmoraResourceDayAtAGlanceReportModuleForm *form = Open(QLatin1String(GymList));
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->chkShowOverdueEval->isEnabled()) << "the user's setting is off";
    // Flags() is the shared table of switches: Check is the object name of a box on the form, and
    // Node labels the switch in the failure message. The positions used below, 12 among them, are
    // positions in this table.
    const auto flags = TKalmoraCustomResourceDayAtAGlanceReport::Flags();
    ASSERT_EQ(flags.size(), 15u);
    // Sets each box from its position in the table. findChild gives null for a name the form does
    // not have, so every Check in the table must match a box's object name or this line crashes.
    const auto tick = [&](auto APattern) {
        for (size_t i = 0; i < flags.size(); ++i)
            form->findChild<QCheckBox *>(QLatin1String(flags[i].Check))->setChecked(APattern(i));
    };
    // The same report object is filled by each ApplyOptions below, so the pointer stays useful
    // throughout the test.
    auto *report = static_cast<TKalmoraResourceDayAtAGlanceReport *>(form->MainReport());
    // Ticked by saved options while the user's setting disables it: sent
    // and saved as ticked, so it comes back once the setting is on.
    tick([](size_t i) { return i == 12; });
    // Position 12 is the overdue switch. Its box is disabled here, and the report must take the
    // tick all the same.
    ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << form->LastHint().toStdString();
    EXPECT_TRUE(report->ShowOverdueEval);
    {
        QDomDocument saved;
        QDomElement root = saved.createElement(QStringLiteral("report"));
        saved.appendChild(root);
        ASSERT_TRUE(report->WriteOptions(root));
        // Unticked before loading, so the tick checked below can only have come from the saved
        // XML.
        form->chkShowOverdueEval->setChecked(false);
        form->LoadOptions(saved);
        EXPECT_TRUE(form->chkShowOverdueEval->isChecked());
    }

    // Every other switch on, the overdue one enabled and among them.
    form->chkShowOverdueEval->setEnabled(true);
    // The even positions 0 to 14 are on, eight of the fifteen, and the overdue switch at 12 is one
    // of them.
    tick([](size_t i) { return i % 2 == 0 || i == 12; });
    ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << form->LastHint().toStdString();
    EXPECT_TRUE(report->ShowOverdueEval);
    QDomDocument xml;
    QDomElement node = xml.createElement(QStringLiteral("report"));
    xml.appendChild(node);
    ASSERT_TRUE(report->WriteOptions(node));
    // The opposite pattern goes in before loading. Every box then has to change, and a switch that
    // is not saved or not read back shows up under its node name.
    tick([](size_t i) { return i % 2 != 0; });
    form->LoadOptions(xml);
    for (size_t i = 0; i < flags.size(); ++i)
        EXPECT_EQ(form->findChild<QCheckBox *>(QLatin1String(flags[i].Check))->isChecked(), i % 2 == 0 || i == 12)
            << flags[i].Node;
}

// The day sheets twin: its own caption, rights message, server function and
// the two extra switches its template reads.
TEST_F(ResourceDayScreen, TheDaySheetsScreenRunsItsOwnQueryWithThePhoneAndEmailSwitches)
{
    // Open casts to the day at-a-glance form first, so this works only as long as the day sheets
    // form derives from it; otherwise the pointer is null and the test stops at the assertion.
    auto *form = qobject_cast<TKalmoraResourceDaySheetsReportModuleForm *>(
        Open(QLatin1String(GymList), {}, QStringLiteral("Main=1\r\nRiverside=2"), QStringLiteral("M_424")));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Resource Day Sheets Options"));
    form->cbxResource->SetAsInteger(6);
    form->chkSuppressPhoneNumber->setChecked(true);
    form->chkIncludeEmails->setChecked(true);
    form->edtProduceDate->SetAsDate(QDate(2026, 12, 7));
    ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << form->LastHint().toStdString();
    // A dynamic_cast, as the form shares a base with its twin: it gives null if the screen made
    // the twin's report instead of its own.
    auto *report = dynamic_cast<TKalmoraResourceDaySheetsReport *>(form->MainReport());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->ReportID(), 30220);
    EXPECT_EQ(report->ReportName(0), QStringLiteral("ResourceDaySheets"));
    ASSERT_TRUE(report->PrepareDatasets(0));
    // Collects the template's parameters by name. A missing one is skipped rather than reported,
    // and then the joined text below no longer matches.
    QStringList variables;
    for (const char *name : {"ProduceDate", "SuppressPhoneNO", "ShowClientAddress", "ShowDiagnosisInfo",
                             "IncludeFundingLimits", "IncludeEmails", "IncludeFutureAppts", "IncludeBirthdate",
                             "ResourceDesc", "LocationDesc"})
        if (const auto *param = report->FindParam(QLatin1String(name)))
            variables << QLatin1String(name) + u'=' + param->Value.toString();
    // IncludeFundingLimits is true although the test never ticks it, as that box starts checked;
    // the other true values come from the two boxes ticked above.
    EXPECT_EQ(variables.join(u'|'), QStringLiteral("ProduceDate=Monday, December 07, 2026|SuppressPhoneNO=true|"
                                                   "ShowClientAddress=false|ShowDiagnosisInfo=false|"
                                                   "IncludeFundingLimits=true|IncludeEmails=true|IncludeFutureAppts=false|"
                                                   "IncludeBirthdate=false|ResourceDesc=Resource: Gym|"
                                                   "LocationDesc=Location: Riverside"));
    const auto *query = Report->Last(QStringLiteral("ResourceDaySheets"));
    ASSERT_TRUE(query);
    const QStringList pairs = TScriptedResources::Pairs(*query);
    // The same number of parameters as its twin sends, under its own function name.
    EXPECT_EQ(pairs.size(), 18);
    EXPECT_TRUE(pairs.contains(QStringLiteral("SuppressPhoneNO=Y")) && pairs.contains(QStringLiteral("IncludeEmails=Y")))
        << pairs.join(u' ').toStdString();

    // The right for this report was given at office 2 only, so office 1 is refused with the day
    // sheets' own wording.
    form->cbxLocation->ChangeValue(QStringLiteral("1"));
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("You are not allowed to access Resource Day Sheets report at this location."));
}

// BeforePrepare asks for the resources that have something to print and makes one batch of each;
// PrepareDatasets(batch) then runs the week query for that batch's resource.
TEST(ResourceWeekAtAGlanceJob, ABatchPerListedResourceAndNoReportWithoutOne)
{
    TScriptedResources r;
    r.Session().UserID = 7;
    r.SetTitleLocationID(1);
    TKalmoraResourceWeekAtAGlanceReport report;
    report.SetResources(&r);
    report.FirstDateOfWeek = QDate(2026, 12, 7);
    report.LastDateOfWeek = QDate(2026, 12, 13);
    report.LocationID = 2;
    report.LocationName = QStringLiteral("Riverside");
    report.SuppressIncidentInfo = true;
    // The entry is a function that builds a table on request, so the answer can be replaced later
    // in the test by assigning another one.
    r.DataSets[QStringLiteral("WeekResourceList")] = [] {
        return TScriptedResources::Table({"RESOURCE_ID", "RESOURCE_DESCRIPTION"}, {{"5", "Dr. Adams"}, {"6", "Gym"}, {"9", "Pool"}});
    };
    ASSERT_TRUE(report.BeforePrepare());
    // ResourceID was not set on the report, so the list is asked for with 0, which stands for all
    // resources.
    EXPECT_EQ(TScriptedResources::Pairs(*r.Last(QStringLiteral("WeekResourceList"))),
              (QStringList{"StartDate=2026-12-07", "EndDate=2026-12-13", "ResourceID=0", "LocationID=2", "UserID=7"}));
    EXPECT_EQ(report.BatchCount(), 3);
    EXPECT_EQ(report.ResourceList(), (QStringList{"5", "6", "9"}));
    // The header describes the choice and the query the batch: all three batches are headed "All
    // Resources", while batch 1, for example, asks for ResourceID 6.
    for (int batch = 0; batch < 3; ++batch) {
        ASSERT_TRUE(report.PrepareDatasets(batch));
        EXPECT_EQ(report.FindParam(QStringLiteral("ResourceDesc"))->Value.toString(), QStringLiteral("All Resources"));
        EXPECT_EQ(report.FindParam(QStringLiteral("StartDate"))->Value.toString(), QStringLiteral("Monday, December 07, 2026"));
        EXPECT_EQ(report.FindParam(QStringLiteral("EndDate"))->Value.toString(), QStringLiteral("Sunday, December 13, 2026"));
        EXPECT_EQ(TScriptedResources::Pairs(*r.Last(QStringLiteral("ResourceWeekAtAGlance"))),
                  (QStringList{"StartDate=2026-12-07", "EndDate=2026-12-13",
                               QStringLiteral("ResourceID=%1").arg(report.ResourceList()[batch]),
                               "SuppressIncidentInformation=Y", "LocationID=2", "UserID=7"}));
    }
    r.DataSets[QStringLiteral("WeekResourceList")] = [] {
        return TScriptedResources::Table({"RESOURCE_ID", "RESOURCE_DESCRIPTION"}, {});
    };
    // An empty list makes BeforePrepare return false, and the three ids of the first run must be
    // gone, so no batch of an earlier run is left over.
    EXPECT_FALSE(report.BeforePrepare());
    EXPECT_TRUE(report.ResourceList().isEmpty());
}

TEST(ResourceWeekAtAGlanceJob, TheExportWritesADayPerColumnAndALinePerStartTime)
{
    TScriptedResources r;
    r.Session().UserID = 7;
    TKalmoraResourceWeekAtAGlanceReport report;
    report.SetResources(&r);
    report.ResourceID = 6;
    // Both rows below follow this order: seven dates, the number of days, the start time, the
    // description and then seven texts, one for each date.
    const QStringList fields{"DATE_1", "DATE_2", "DATE_3", "DATE_4", "DATE_5", "DATE_6", "DATE_7", "TOTAL_DAYS",
                             "START_TIME", "RESOURCE_DESCRIPTION", "DATA_1", "DATA_2", "DATA_3", "DATA_4", "DATA_5",
                             "DATA_6", "DATA_7"};
    // Five dates are filled and TOTAL_DAYS is "5", so the file gets five day columns and the sixth
    // and seventh texts are left out.
    const QStringList dates{"2026-12-07", "2026-12-08", "2026-12-09", "2026-12-10", "2026-12-11", "", ""};
    r.DataSets[QStringLiteral("ResourceWeekAtAGlanceExp")] = [&] {
        // The first row starts at minute 780, which is 13 times 60 and gives "01:00 pm". The
        // second has 0, which is written as an empty time. The lambda refers to fields and dates
        // by reference, so both must outlive the export calls.
        return TScriptedResources::Table(
            fields, {dates + QStringList{"5", "780", " Room 1/2 ", "O\"Neil, Ann", "", "Lunch", "", "Baker, Susan", "", ""},
                     dates + QStringList{"5", "0", " Room 1/2 ", "", "Staff meeting", "", "", "", "", ""}});
    };
    TStringList lines;
    // The name comes from the row's description, trimmed and with the slash replaced: " Room 1/2 "
    // becomes "Room 1_2".
    EXPECT_EQ(report.ExportData(lines), QStringLiteral("ResourceWeekAtAGlance (Room 1_2).csv"));
    // Texts are quoted and a quote inside them is doubled, so the comma in O"Neil, Ann stays in
    // one field. The heading Time is the one cell without quotes.
    EXPECT_EQ(lines.ToQStringList(),
              (QStringList{R"(Time,"2026-12-07","2026-12-08","2026-12-09","2026-12-10","2026-12-11")",
                           R"("01:00 pm","O""Neil, Ann","","Lunch","","Baker, Susan")", R"("","","Staff meeting","","","")"}));
    EXPECT_EQ(TScriptedResources::Pairs(*r.Last(QStringLiteral("ResourceWeekAtAGlanceExp"))).value(2),
              QStringLiteral("ResourceID=6"));
    // Characters a file name cannot hold.
    EXPECT_EQ(report.ExportFileName(QStringLiteral("A:B*C?\"D<E>F|G\\H")),
              QStringLiteral("ResourceWeekAtAGlance (A_B_C__D_E_F_G_H).csv"));
    // Without rows there is no file name and no heading line either, so an empty name tells the
    // caller that there is nothing to save.
    r.DataSets[QStringLiteral("ResourceWeekAtAGlanceExp")] = [&] { return TScriptedResources::Table(fields, {}); };
    TStringList none;
    EXPECT_TRUE(report.ExportData(none).isEmpty());
    EXPECT_EQ(none.Count(), 0);
}

// Covers the screen's side of the export: a file is named after one resource, so choices that
// stand for several are refused before the server is asked.
TEST_F(ResourceDayScreen, TheWeekExportIsForOneResourceOnly)
{
    auto *form = qobject_cast<TKalmoraResourceWeekAtAGlanceReportModuleForm *>(
        OpenScreen(QLatin1String(GymList), {}, QStringLiteral("Main=1\r\nRiverside=2"), QStringLiteral("M_425")));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Resource Week at-a-Glance Options"));
    EXPECT_TRUE(form->actExport->isVisible());
    // Six days apart means seven days with both ends counted.
    EXPECT_EQ(form->edtProduceWeek->FirstDateOfWeek().daysTo(form->edtProduceWeek->LastDateOfWeek()), 6);
    // 0 is the All entry and -2 the Rooms heading. Both are valid choices on this screen, but each
    // covers more than one resource.
    for (int id : {0, -2}) {
        form->cbxResource->SetAsInteger(id);
        form->actExport->trigger();
        EXPECT_EQ(form->LastHint(), QStringLiteral("Export is available to a specific resource only.")) << id;
    }
    EXPECT_FALSE(Report->Last(QStringLiteral("ResourceWeekAtAGlanceExp")));
    form->cbxResource->SetAsInteger(6);
    ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << form->LastHint().toStdString();
    auto *report = static_cast<TKalmoraResourceWeekAtAGlanceReport *>(form->MainReport());
    EXPECT_EQ(report->ResourceID, 6);
    // The report takes its dates from the week box, not from a single produce date as the day
    // reports do.
    EXPECT_EQ(report->FirstDateOfWeek, form->edtProduceWeek->FirstDateOfWeek());
    // Office 1 lies outside the rights, and the hint has to name the week report.
    form->cbxLocation->ChangeValue(QStringLiteral("1"));
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("You are not allowed to access Resource Week at-a-Glance report at this location."));
}
