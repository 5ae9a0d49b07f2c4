// The progress and treatment note print options: note mode prints the notes
// given without checks or filters, period mode checks its dates, the compact
// layout and the service choice switch boxes off (and what they send), and
// the fax recipients come from the incident, the client or the one note.
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"
#include "../ReportJobSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Clinical/Report.ProgressNote.h"
#include "Modules/Clinical/Report.UI.ProgressNote.h"
#include "Modules/Clinical/Report.UI.TreatmentNote.h"
#include "StringList.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace NoteReportScreensTestLocal {

using ReportJobSupport::TScriptedResources;

// Runs the note screens against scripted data. Host plays the client side, with its signed-in user
// and list answers, while the two overrides supply the report side's resources and printer. A test
// opens a form through Open, lets ApplyOptions fill a report that the test itself owns, and then
// reads the report's fields and the calls recorded in Report.
class NoteReportScreens : public ::testing::Test
{
protected:
    TScreenHost Host;
    TScriptedResources *Report = nullptr; // the screen's, made by the seam
    // The lambda captures the fixture, so Report is set again whenever a screen asks for its
    // resources and then points to the newest object. It stays null until that happens, and the
    // fixture never deletes it.
    TSeamOverride Factory{KalmoraReportSeams::ResourcesFactory, std::function([this]() -> TKalmoraCustomReportResources * {
                              Report = new TScriptedResources;
                              Report->Session().UserID = 7;
                              return Report;
                          })};
    // A fixed list with one default printer keeps the tests independent of the printers installed
    // on the machine.
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function([] {
                               TKalmoraPrinterInfo p;
                               p.Name = QStringLiteral("Front Desk");
                               p.IsDefault = true;
                               return QList<TKalmoraPrinterInfo>{p};
                           })};

    void SetUp() override
    {
        Host.Resources.User()->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7}, {"loginlocationid", 1}});
        // List answers are lines of text and id, so "Lee, Ann=11" shows a name and yields 11. They
        // are set before a test opens its screen.
        Host.Resources.Answer(QStringLiteral("Providers"), QStringLiteral("Lee, Ann=11"));
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1"));
    }
    template <class TForm>
    TForm *Open(const char *AName, const QString &ANotes = QString(), int AClient = 0, int AIncident = 0)
    {
        // The test is for a null string, not an empty one: leaving out ANotes opens the screen
        // without parameters, in period mode, and AClient and AIncident are then ignored. The
        // result is null when no module opens or its form is not a TForm, so callers assert it
        // first.
        TKCustomModule *module =
            ANotes.isNull()
                ? Host.Open(QLatin1String(AName))
                : Host.Open(QLatin1String(AName), {QStringLiteral("ProgressNotes"), QStringLiteral("ClientID"),
                                                   QStringLiteral("IncidentID")},
                            {ANotes, AClient, AIncident});
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }
};

} // namespace NoteReportScreensTestLocal

using namespace NoteReportScreensTestLocal;

TEST_F(NoteReportScreens, NoteModePrintsTheGivenNotesWithoutChecksOrFilters)
{
    auto *form = Open<TKalmoraProgressNoteReportModuleForm>("ProgressNote", QStringLiteral("41,42,43"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Progress Note Options"));
    EXPECT_TRUE(form->NoteMode());
    EXPECT_TRUE(form->grpDateRange->isHidden());
    for (TKComboBox *list : {form->cbxProvider, form->cbxPayor, form->cbxBillingLocation, form->cbxDivision, form->cbxStatus})
        EXPECT_TRUE(list->isHidden()) << list->objectName().toStdString();
    EXPECT_FALSE(form->cbxServiceType->isHidden());
    // SetUp does script an answer for this list, so a count of zero means that the screen never
    // asked.
    EXPECT_EQ(Host.Resources.CallsOf(QStringLiteral("Providers")).size(), 0u) << "no list is filled";

    TKalmoraProgressNoteReport report;
    ASSERT_TRUE(form->ApplyOptions(&report, rsPreview));
    // The comma-separated text is split into single ids in the order given.
    EXPECT_EQ(report.ProgressNotes, (QStringList{"41", "42", "43"}));
    // Note mode leaves the status empty, where period mode with all statuses sends "*".
    EXPECT_EQ(report.StatusCode, QString());
    // -1 is the value for no filter, so notes given by id are not narrowed any further.
    for (int id : {report.ProviderID, report.PayorID, report.DivisionID, report.BillingLocationID})
        EXPECT_EQ(id, -1);
    EXPECT_FALSE(report.StartDate.isValid());
    EXPECT_EQ(report.ServiceType, QStringLiteral("N")) << "no service choice counts as none";

    // Several notes and neither incident nor client: nobody to fax.
    TStringList recipients;
    EXPECT_EQ(form->GetFaxRecipients(&recipients), 0);
    EXPECT_FALSE(Report->Last(QStringLiteral("FaxRecipientList")));
}

TEST_F(NoteReportScreens, FaxRecipientsComeFromTheIncidentTheClientOrTheOneNote)
{
    // An incident wins over a client, and a client over a single note. The last row gives note 41,
    // client 104 and incident 304, and asks with 304. The second argument goes with the source: 1
    // for the incident, 2 for the client, 8 for the note.
    const struct
    {
        const char *Notes;
        int Client, Incident;
        QVariantList Asked;
    } cases[] = {{"41", 0, 0, {41, 8}}, {"41,42", 104, 0, {104, 2}}, {"41", 104, 304, {304, 1}}};
    for (const auto &c : cases) {
        auto *form = Open<TKalmoraTreatmentNoteReportModuleForm>("TreatmentNote", QLatin1String(c.Notes), c.Client, c.Incident);
        ASSERT_TRUE(form);
        TStringList recipients;
        form->GetFaxRecipients(&recipients);
        // Report belongs to the screen opened in this pass, so it is read before the module
        // closes.
        const auto *asked = Report->Last(QStringLiteral("FaxRecipientList"));
        ASSERT_TRUE(asked) << c.Notes;
        EXPECT_EQ(asked->Args, c.Asked) << c.Notes;
        Host.Manager->CloseModule(QStringLiteral("TreatmentNote"));
    }
}

TEST_F(NoteReportScreens, PeriodModeChecksTheDatesAndAnEqualEndPasses)
{
    auto *form = Open<TKalmoraTreatmentNoteReportModuleForm>("TreatmentNote");
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->NoteMode());
    EXPECT_EQ(form->cbxStatus->AsText(), QStringLiteral("<All Status>"));
    EXPECT_TRUE(form->chkGroupNotesByProvider->isHidden());
    const QDate day(2026, 11, 10);
    form->edtStartDate->SetAsDate(day);
    // The end falls on 9 November, one day before the start, which is the smallest reversed
    // period. The later call sets both to 10 November and passes, so a period of a single day is
    // valid.
    form->edtEndDate->SetAsDate(day.addDays(-1));
    TKalmoraTreatmentNoteReport report;
    EXPECT_FALSE(form->ApplyOptions(&report, rsPreview));
    EXPECT_EQ(form->LastHint(), QStringLiteral("Ending date is invalid"));
    EXPECT_EQ(form->LastHintControl(), form->edtEndDate);
    form->edtEndDate->SetAsDate(day);
    ASSERT_TRUE(form->ApplyOptions(&report, rsPreview));
    EXPECT_EQ(report.StatusCode, QStringLiteral("*"));
    EXPECT_EQ(report.StartDate.date(), day);
    EXPECT_EQ(report.ProviderID, -1);
    EXPECT_FALSE(report.RemoveSpaceLines);
    EXPECT_FALSE(report.GroupNotesByProvider);
}

TEST_F(NoteReportScreens, CompactLayoutAndServicesOfTheNoteOnlySwitchTheirBoxesOff)
{
    auto *form = Open<TKalmoraProgressNoteReportModuleForm>("ProgressNote", QStringLiteral("41"));
    ASSERT_TRUE(form);
    // In Qt, click() raises the clicked signal as well as toggled, as a user's press does, while
    // setChecked() raises only toggled.
    form->chkShowCompactVersion->click();
    for (QCheckBox *box : {form->chkRemoveSpaceLines, form->chkPrintBodyChart, form->chkIncludeClientSignature,
                           form->chkIncludeProviderNameInFooter})
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    // A choice in the list raises its change event.
    const auto choose = [form](const char *AValue) {
        form->cbxServiceType->SetAsValue(QLatin1String(AValue));
        form->cbxServiceType->OnChange(form->cbxServiceType);
    };
    choose("Y");
    EXPECT_TRUE(form->chkIncludeLocationCode->isEnabled());
    // The tick is set while "Y" has the box enabled. The change to "D" then disables it, which
    // gives the ticked but disabled state that ApplyOptions has to read as off.
    form->chkIncludeLocationCode->setChecked(true);
    choose("D");
    EXPECT_FALSE(form->chkIncludeLocationCode->isEnabled());
    EXPECT_FALSE(form->chkNoMetGoals->isEnabled()) << "goal choices only with the goals";
    form->chkPrintGoals->click();
    EXPECT_TRUE(form->chkNoMetGoals->isEnabled());

    TKalmoraProgressNoteReport report;
    ASSERT_TRUE(form->ApplyOptions(&report, rsPreview));
    EXPECT_TRUE(report.CompactVersion);
    // Disabled boxes do not all end as false: this one was never ticked, yet the compact layout
    // forces its option on, while the ticked location code is dropped.
    EXPECT_TRUE(report.RemoveSpaceLines) << "the compact layout removes the line spaces";
    EXPECT_FALSE(report.IncludeLocationCode) << "ticked but disabled";
    EXPECT_EQ(report.ServiceType, QStringLiteral("D"));
    EXPECT_TRUE(report.PrintGoals);
}
