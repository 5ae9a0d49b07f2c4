// Billing sheets: the options stored in their element order, stored options
// over the defaults while the appointment book's day, client and office stay,
// the grid's detail flags, the "all resources" entry and the diagnoses asked
// for only with injury information.
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"

#include "DB.h"
#include "Classic/KalmoraBillingSheetsReport.h"
#include "Seams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace BillingSheetsReportTestLocal {

// Opens the billing sheets form against scripted resources, with the template source and the
// output replaced for the life of each test. Tests script the answers first, then open the form
// and run it, and finally inspect the recorded calls and the form's parameters.
class BillingSheetsReportTest : public ::testing::Test
{
protected:
    TScreenHost Host;
    QList<int> Runs;
    // Any template name gets the same minimal one-page report, with the name filled in for %1, so
    // the tests do not depend on the layout of real templates.
    TSeamOverride Templates{KalmoraReportSeams::TemplateSource, std::function([](const QString &AName) {
                                return QStringLiteral("<report version=\"1\" name=\"%1\"><page paper=\"Letter\"><data "
                                                      "name=\"D\" height=\"10\"><text left=\"0\" top=\"0\" width=\"180\" "
                                                      "height=\"8\">x</text></data></page></report>")
                                    .arg(AName)
                                    .toUtf8();
                            })};
    // Takes the place of the real output, so a run ends by noting its mode. The lambda holds this
    // fixture's pointer and must not outlive it.
    TSeamOverride Output{KalmoraReportSeams::Output,
                         std::function([this](TKalmoraReportDialog *, int AMode) { Runs << AMode; })};

    // Signs in at office 1 and scripts the lists before a form is opened. The resource answer
    // mixes headings with negative ids, a provider, a room and an entry of type 3, which lets a
    // test see what the form keeps.
    void SetUp() override
    {
        Host.Resources.GlobalSettings()->SetAllowMultipleSites(true);
        Host.Resources.SignInWith({{30200, 0x8000}}, 1);
        Host.Resources.Answer("UserLocations", QStringLiteral("Clinic A=1\r\nClinic B=2"));
        Host.Resources.Answer("ReportResources",
                              QStringLiteral("[{\"id\":-1,\"description\":\"Providers\",\"resourcetype\":0},"
                                             "{\"id\":11,\"description\":\"Dr. Claire Adams\",\"resourcetype\":0},"
                                             "{\"id\":-2,\"description\":\"Rooms\",\"resourcetype\":1},"
                                             "{\"id\":12,\"description\":\"Gym\",\"resourcetype\":1},"
                                             "{\"id\":13,\"description\":\"Tuesday group\",\"resourcetype\":3}]"));
    }
    // Opens the module, passing names and values as parallel lists. The result is null when the
    // module does not open or its form has another type, so callers assert on it before use.
    TKalmoraBillingSheetsReportForm *Open(const QStringList &ANames = {}, const QVariantList &AValues = {})
    {
        TKCustomModule *module = Host.Open(QStringLiteral("M_419"), ANames, AValues);
        return module ? qobject_cast<TKalmoraBillingSheetsReportForm *>(module->Form()) : nullptr;
    }
    // Returns the argument that a recorded call passed under a parameter name. ACall counts from 0
    // among the calls of that function, and a negative value takes the latest. An unknown call or
    // name gives an invalid variant, which toInt() reads as 0.
    QVariant Arg(const char *AFunc, const char *AParam, int ACall = -1) const
    {
        QList<const TFakeCall *> calls;
        for (const TFakeCall &c : Host.Resources.Calls)
            if (c.Func == QLatin1String(AFunc))
                calls << &c;
        // With no matching call the index becomes -1, and QList::value answers a null pointer for
        // it instead of reading out of range.
        const TFakeCall *call = calls.value(ACall < 0 ? calls.size() - 1 : ACall);
        const int at = call ? int(call->Params.indexOf(QString::fromLatin1(AParam))) : -1;
        return at >= 0 ? call->Args.value(at) : QVariant();
    }
    // The option XML is the third argument of the UpdateReportOptions call. The result is empty
    // when nothing was stored.
    QString StoredOptions() const
    {
        const TFakeCall *call = Host.Resources.LastCall(QStringLiteral("UpdateReportOptions"));
        return call ? call->Args.value(2).toString() : QString();
    }
};

} // namespace BillingSheetsReportTestLocal

using BillingSheetsReportTest = BillingSheetsReportTestLocal::BillingSheetsReportTest;

TEST_F(BillingSheetsReportTest, SheetsPerAppointmentStoreTheOptionsInTheirOrderAndAskNoDiagnosisWithoutInjuries)
{
    TKalmoraBillingSheetsReportForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->edtProduceFrom->text(), QDate::currentDate().toString(QStringLiteral("M/d/yyyy")));
    EXPECT_EQ(form->cbxClient->currentText(), QStringLiteral("<All Clients>"));
    EXPECT_TRUE(form->cbxClient->isEnabled());
    // The resources of the login office under their headings, groups left out, all of them first as 0.
    QStringList resources;
    // Joins the shown text and the stored value of an entry, so a single comparison covers
    // wording, ids and order.
    for (int i = 0; i < form->cbxResource->count(); ++i)
        resources << form->cbxResource->itemText(i) + u'=' + form->cbxResource->itemData(i).toString();
    EXPECT_EQ(resources, (QStringList{"<All Resources>=0", "Providers=-1", "Dr. Claire Adams=11", "Rooms=-2", "Gym=12"}));
    // The list was asked for with office 1, the one that SetUp signed in to.
    EXPECT_EQ(Host.Resources.LastCall(QStringLiteral("ReportResources"))->Args.value(0).toInt(), 1);

    form->chkShowInjuryInfo->setChecked(false);
    // Entries are looked up by their stored value, so the test does not depend on their position.
    // Value 2 is the one that opens the field for the number of future appointments.
    form->cbxShowWith->setCurrentIndex(form->cbxShowWith->findData(2));
    EXPECT_TRUE(form->edtAppts->isEnabled());
    form->edtAppts->setText(QStringLiteral("3"));
    // Must be scripted before Run, which fetches the appointments. The two rows differ in both
    // ids, so a swapped pair would show.
    Host.Resources.Answer("BillingSheetsAppts", QVariant(),
                          TFakeResources::Table(QStringLiteral("SERVICE_REPORT"), QStringLiteral("BillingSheetsAppts"),
                                                {{{QStringLiteral("APPOINTMENT_ID"), 501}, {QStringLiteral("RESOURCE_ID"), 11}},
                                                 {{QStringLiteral("APPOINTMENT_ID"), 502}, {QStringLiteral("RESOURCE_ID"), 12}}}));
    ASSERT_TRUE(form->Run(2));
    // Each row becomes "appointment=resource", and these pairs drive the sheets that follow.
    EXPECT_EQ(form->Appointments(), (QStringList{"501=11", "502=12"}));
    // The untouched choices travel as their stored values: 0 for all resources and -1 for all
    // clients.
    EXPECT_EQ(Arg("BillingSheetsAppts", "ResourceID").toInt(), 0);
    EXPECT_EQ(Arg("BillingSheetsAppts", "ClientID").toInt(), -1);
    // The sheets are requested in row order: call 0 belongs to appointment 501, and call 1 to
    // appointment 502 with resource 12.
    EXPECT_EQ(Arg("BillingSheets", "AppointmentID", 0).toInt(), 501);
    EXPECT_EQ(Arg("BillingSheets", "ResourceID", 1).toInt(), 12);
    EXPECT_EQ(Arg("PendingAppt", "FutureAppts").toInt(), 3);
    // With injury information off the diagnosis query is skipped altogether, yet the Diagnosis
    // dataset still exists and is empty.
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("BillingSheetsDiagnosis")), 0);
    TDataSet *diagnosis = form->DataSetByName(QStringLiteral("Diagnosis"));
    ASSERT_TRUE(diagnosis);
    EXPECT_TRUE(diagnosis->IsEmpty());
    EXPECT_EQ(form->FindParam(QStringLiteral("ReportStyle"))->Value.toString(), QStringLiteral("S"));
    EXPECT_EQ(form->FindParam(QStringLiteral("AppointmentCount"))->Value.toInt(), 2);
    // The whole string is compared, so the order of the elements counts as much as their values.
    // The N in showinjury, the 2 in showwith and the 3 in futureappointments come from the choices
    // made above; the others were left as the form opened.
    EXPECT_EQ(StoredOptions(),
              QStringLiteral("<report name=\"BillingSheets\"><reporttype>0</reporttype><showpatientsignature>N</showpatientsignature>"
                             "<showincidentphysician>Y</showincidentphysician><showprovidersignature>N</showprovidersignature>"
                             "<showclientnotes>Y</showclientnotes><showbillingrulenotes>Y</showbillingrulenotes>"
                             "<showpayornotes>Y</showpayornotes><showschedulenotes>Y</showschedulenotes>"
                             "<showappointmentnotes>Y</showappointmentnotes><showinjury>N</showinjury>"
                             "<displayorder>0</displayorder><showwith>2</showwith><futureappointments>3</futureappointments>"
                             "<includeemails>N</includeemails></report>"));
}

TEST_F(BillingSheetsReportTest, FromTheBookStoredOptionsWinButTheDayClientAndOfficeStayAndTheGridSendsNoDetails)
{
    // Signs in again, this time at office 2, replacing the office 1 of SetUp before the form is
    // opened.
    Host.Resources.SignInWith({{30200, 0x8000}}, 2);
    Host.Resources.Answer("DisplayName", QStringLiteral("Harper, Quinn"));
    // Stored choices that the grid must partly ignore: showwith, showinjury and showclientnotes
    // are set here but are expected to be off in the run below.
    Host.Resources.Answer("ReportOptions",
                          QStringLiteral("<report name=\"BillingSheets\"><reporttype>1</reporttype><showwith>2</showwith>"
                                         "<futureappointments>5</futureappointments><showinjury>Y</showinjury>"
                                         "<showclientnotes>Y</showclientnotes><showpatientsignature>Y</showpatientsignature>"
                                         "</report>"));
    // The two lists are matched by position: client 3700, 10 March 2025 and office 2.
    TKalmoraBillingSheetsReportForm *form = Open({QStringLiteral("ClientID"), QStringLiteral("ProduceDate"), QStringLiteral("LocationID")},
                                                 {3700, QDateTime(QDate(2025, 3, 10), QTime(0, 0)), 2});
    ASSERT_TRUE(form) << Host.Resources.Messages.join(u'\n').toStdString();
    EXPECT_TRUE(form->rbxGridStyle->isChecked());
    EXPECT_EQ(form->edtAppts->text(), QStringLiteral("5"));
    EXPECT_TRUE(form->chkShowPatientSignature->isChecked());
    // The single day handed over fills both ends of the date range.
    EXPECT_EQ(form->edtProduceFrom->text(), QStringLiteral("3/10/2025"));
    EXPECT_EQ(form->edtProduceTo->text(), QStringLiteral("3/10/2025"));
    // The client handed over is the sole entry and is locked, under the name that the DisplayName
    // answer gave.
    EXPECT_EQ(form->cbxClient->count(), 1);
    EXPECT_EQ(form->cbxClient->currentText(), QStringLiteral("Harper, Quinn"));
    EXPECT_FALSE(form->cbxClient->isEnabled());
    EXPECT_EQ(form->cbxLocation->currentData().toInt(), 2);
    // The grid's detail boxes are off, whatever they hold.
    EXPECT_FALSE(form->chkShowClientNotes->isEnabled());
    EXPECT_FALSE(form->cbxShowWith->isEnabled());

    Host.Resources.Answer("GridResources", QVariant(),
                          TFakeResources::Table(QStringLiteral("SERVICE_REPORT"), QStringLiteral("GridResources"),
                                                {{{QStringLiteral("RESOURCE_ID"), 11},
                                                  {QStringLiteral("RESOURCE_NAME"), QStringLiteral("Dr. Claire Adams")}}}));
    ASSERT_TRUE(form->Run(2));
    // The grid is batched by resource, as "name=id", where the sheets are listed by appointment.
    EXPECT_EQ(form->ResourceBatches(), QStringList{QStringLiteral("Dr. Claire Adams=11")});
    EXPECT_EQ(Arg("GridResources", "ClientID").toInt(), 3700);
    EXPECT_EQ(Arg("GridResources", "LocationID").toInt(), 2);
    EXPECT_EQ(Arg("GridResources", "ProduceFrom").toDate(), QDate(2025, 3, 10));
    EXPECT_EQ(Arg("GridBillingSheets", "ResourceID").toInt(), 11);
    // These flags must reach the template as N even though the stored options asked for injury
    // information and client notes.
    for (const char *flag : {"ShowIncidentPhysician", "ShowClientNotes", "ShowBillingRuleNotes", "ShowPayorNotes",
                             "ShowScheduleNotes", "ShowAppointmentNotes", "ShowInjuryInfo"})
        EXPECT_EQ(form->FindParam(QLatin1String(flag))->Value.toString(), QStringLiteral("N")) << flag;
    // The signature flags are not among those cleared: the patient's follows the stored Y, while
    // the therapist's, absent from the stored options, stays off.
    EXPECT_TRUE(form->FindParam(QStringLiteral("ShowPatientSignature"))->Value.toBool());
    EXPECT_FALSE(form->FindParam(QStringLiteral("ShowTherapistSignature"))->Value.toBool());
    // The stored 2 is sent as 0, in line with the disabled "show with" box.
    EXPECT_EQ(form->FindParam(QStringLiteral("ShowWith"))->Value.toInt(), 0);
    EXPECT_EQ(form->FindParam(QStringLiteral("ClientDesc"))->Value.toString(), QStringLiteral("Client: Harper, Quinn"));
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("BillingSheetsDiagnosis")), 0);
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("BillingSheets")), 0) << "the grid reads no sheet";
    // The login office heads the grid with the standard title alone.
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("ReportTitleInfo")), 1);
}

TEST_F(BillingSheetsReportTest, AnOfficeWithoutTheRightKeepsPrintingClosedWithoutAMessage)
{
    // The right comes with a sign-in at office 2, so the form opens with previewing allowed.
    // Choosing office 1 afterwards must close both buttons, and silently.
    Host.Resources.SignInWith({{30200, 0x8000}}, 2);
    Host.Resources.Answer("UserLocations", QStringLiteral("Clinic A=1\r\nClinic B=2"));
    TKalmoraBillingSheetsReportForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->btnPreview->isEnabled());
    // Value 1 is Clinic A, the office other than the one signed in to.
    form->cbxLocation->setCurrentIndex(form->cbxLocation->findData(1));
    EXPECT_FALSE(form->btnPrint->isEnabled());
    EXPECT_FALSE(form->btnPreview->isEnabled());
    EXPECT_TRUE(Host.Resources.Messages.isEmpty());
}
