// The office day at-a-glance report and its options screen: the query's
// parameters, the header texts, the day's text, the location the screen
// starts on and the checks before a run.
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"
#include "../ReportJobSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Scheduling/Report.OfficeDayAtAGlance.h"
#include "Modules/Scheduling/Report.UI.OfficeDayAtAGlance.h"
#include "StringList.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QJsonObject>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace OfficeDayAtAGlanceReportTestLocal {

using ReportJobSupport::TScriptedResources;

// Runs the office day screen with a chosen login location, set of rights and site setting.
// MultipleSites has to be set before Open, which signs the user in, loads the rights, scripts the
// location list and only then shows the module. The form's own main report takes the options, and
// Report records the queries that the report side sends.
class OfficeDayScreen : public ::testing::Test
{
protected:
    TScreenHost Host;
    bool MultipleSites = true;
    TScriptedResources *Report = nullptr; // the screen's, made by the seam
    // The lambda reads MultipleSites when the screen asks for its resources, not when the fixture
    // is built, so a test can still change the flag in its body.
    TSeamOverride Factory{KalmoraReportSeams::ResourcesFactory,
                          std::function([this]() -> TKalmoraCustomReportResources * {
                              Report = new TScriptedResources;
                              Report->Session().UserID = 7;
                              Report->SetTitleLocationID(1);
                              Report->GlobalSettings()->SetAllowMultipleSites(MultipleSites);
                              return Report;
                          })};
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function([] {
                               TKalmoraPrinterInfo p;
                               p.Name = QStringLiteral("Front Desk");
                               p.IsDefault = true;
                               return QList<TKalmoraPrinterInfo>{p};
                           })};

    // A user at a login location with the report's right where given.
    TKalmoraOfficeDayAtAGlanceReportModuleForm *Open(int ALoginLocation, const QList<int> &ARightsAt)
    {
        // The client side and the report side hold separate settings objects. Both get the same
        // flag, here and in the factory, so that screen and report agree about the sites.
        Host.Resources.GlobalSettings()->SetAllowMultipleSites(MultipleSites);
        Host.Resources.User()->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7},
                                                                        {"name", "tester"},
                                                                        {"loginlocationid", ALoginLocation}});
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t->FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t->CreateDataSet();
        // Each right is a row keyed by location and report number: {1, 2} gives "1.30210" and
        // "2.30210". An empty list loads a table without rows, which is a user without the right
        // anywhere.
        for (int location : ARightsAt)
            t->AppendRecord({QStringLiteral("%1.30210").arg(location), 0x8000});
        t->First();
        Host.Resources.User()->LoadPermissions(t);
        // The table is deleted straight after loading, so the user object must have taken what it
        // needs by then.
        delete t;
        // This has to come before ShowModule, because the screen picks its starting location from
        // the list while it opens.
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1\r\nRiverside=2"));
        Host.Manager->ShowModule(QStringLiteral("M_421"));
        TKCustomModule *module = Host.Manager->ActiveModule();
        return module ? qobject_cast<TKalmoraOfficeDayAtAGlanceReportModuleForm *>(module->Form()) : nullptr;
    }
};

} // namespace OfficeDayAtAGlanceReportTestLocal

using namespace OfficeDayAtAGlanceReportTestLocal;

TEST(OfficeDayAtAGlanceTexts, TheDayAndTheResourceKinds)
{
    // The day is padded to two digits, so the seventh reads "07".
    EXPECT_EQ(TKalmoraOfficeDayAtAGlanceReport::ProduceDateText(QDate(2026, 12, 7)),
              QStringLiteral("Monday, December 07, 2026"));
    TScriptedResources r;
    r.Session().UserID = 7;
    r.SetTitleLocationID(1);
    const std::pair<const char *, const char *> kinds[] = {
        {"P", "Resource: All Providers"}, {"R", "Resource: All Rooms"}, {"E", "Resource: All Equipment"}};
    for (const auto &[kind, desc] : kinds) {
        // A new report for each kind keeps parameters of the previous pass out of this one. The
        // resources are declared outside the loop and so outlive every report that uses them.
        TKalmoraOfficeDayAtAGlanceReport report;
        report.SetResources(&r);
        report.ProduceDate = QDate(2026, 12, 7);
        report.ShowApptNote = true;
        report.ResourceType = QLatin1String(kind);
        report.LocationID = 2;
        report.LocationName = QStringLiteral("Riverside");
        // PrepareDatasets both registers the header parameters and sends the query, so neither can
        // be checked before this call.
        ASSERT_TRUE(report.PrepareDatasets(0));
        EXPECT_EQ(report.FindParam(QStringLiteral("ResourceDesc"))->Value.toString(), QLatin1String(desc));
        EXPECT_EQ(report.FindParam(QStringLiteral("LocationDesc"))->Value.toString(), QStringLiteral("Location: Riverside"));
        // Comparing the whole list fixes the order of the parameters as well as their values.
        // Switches travel as Y or N and the date in ISO form.
        EXPECT_EQ(TScriptedResources::Pairs(*r.Last(QStringLiteral("OfficeDayAtAGlance"))),
                  (QStringList{"ProduceDate=2026-12-07", "SuppressIncidentInformation=N", "ShowEmptyDays=N",
                               "ShowApptNote=Y", QStringLiteral("ResourceType=") + QLatin1String(kind), "LocationID=2",
                               "UserID=7"}));
    }
}

TEST_F(OfficeDayScreen, StartsOnTheLoginLocationOrTheFirstAndSendsTheResourceKind)
{
    // Login 2 is in the list and is chosen. 0 and -1 name no location, so the first line, Main=1,
    // is taken. 5 stays the value although the list holds only 1 and 2.
    struct
    {
        int Login;
        const char *Chosen; // no fallback to the first line for a login location not listed
    } cases[] = {{2, "2"}, {0, "1"}, {-1, "1"}, {5, "5"}};
    for (const auto &c : cases) {
        TKalmoraOfficeDayAtAGlanceReportModuleForm *form = Open(c.Login, {1, 2});
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Office Day at-a-Glance Options"));
        EXPECT_EQ(form->cbxLocation->AsValue(), QLatin1String(c.Chosen)) << c.Login;
        // Host keeps its calls over all passes, so the newest one is read with back(). It carries
        // the same 30210 that keys the rights, and the user's id.
        EXPECT_EQ(Host.Resources.CallsOf(QStringLiteral("UserLocations")).back().Args, (QVariantList{30210, 7}));
        Host.Manager->CloseModule(QStringLiteral("M_421"));
    }
    // The right is given at location 2 only, so the same form can first pass and later be refused
    // at location 1.
    TKalmoraOfficeDayAtAGlanceReportModuleForm *form = Open(2, {2});
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->grpShowOptions->isHidden());
    form->rbxShowRooms->setChecked(true);
    ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << form->LastHint().toStdString();
    auto *report = static_cast<TKalmoraOfficeDayAtAGlanceReport *>(form->MainReport());
    EXPECT_EQ(report->ResourceType, QStringLiteral("R"));
    EXPECT_EQ(report->LocationID, 2);
    EXPECT_EQ(report->LocationName, QStringLiteral("Riverside"));
    // From here the preview action is used instead of ApplyOptions, so that the whole run is seen
    // to stop: the hint appears and no report query goes out.
    form->cbxLocation->SetAsInteger(1);
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("You are not allowed to access Office Day at-a-Glance report at this location."));
    EXPECT_FALSE(Report->Last(QStringLiteral("OfficeDayAtAGlance")));
    // Location 1 is still chosen and still refused, yet the hint is now about the date, which
    // shows that the date is checked before the right.
    form->edtProduceDate->SetAsValue(QString());
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("Produce date is missing."));
}

TEST_F(OfficeDayScreen, ASingleSiteHidesTheLocationAndChecksNoRight)
{
    MultipleSites = false;
    // No rights are loaded at all, so the successful ApplyOptions below shows that a single site
    // skips that check.
    TKalmoraOfficeDayAtAGlanceReportModuleForm *form = Open(1, {});
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->grpShowOptions->isHidden());
    EXPECT_FALSE(form->cbxLocation->isEnabled());
    ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << form->LastHint().toStdString();
    auto *report = static_cast<TKalmoraOfficeDayAtAGlanceReport *>(form->MainReport());
    // The patient fall-off screen differs here: with a single site it sends -1 instead of the
    // value of its disabled list.
    EXPECT_EQ(report->LocationID, 1) << "the list's value, enabled or not";
    EXPECT_EQ(report->ResourceType, QStringLiteral("P"));
}
