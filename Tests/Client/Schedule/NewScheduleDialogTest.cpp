// The dialog that books found times: the listed times, what a client, a
// treatment-plan slot or a group brings along, the blocking page, and the
// checks of "Book".
#include "../Shell/ScreenBases/ScreenFixtures.h"
#include "KalmoraClasses.Schedule.h"
#include "Schedule/KalmoraNewScheduleDialog.h"
#include "StringList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace NewScheduleDialogTestLocal {

// Builds the one-row table that a faked call answers with. Each pair is a field name and its
// value, and a field that isn't listed is left unset. Post comes before First so that the row is
// stored and the table stands on it when the dialog reads it.
TMemTable *Row(const char *AService, const char *AFunc, const QList<std::pair<const char *, QVariant>> &AValues)
{
    TMemTable *t = TFakeResources::Table(QLatin1String(AService), QLatin1String(AFunc));
    t->Append();
    for (const auto &[name, value] : AValues)
        t->FieldByName(QLatin1String(name))->SetValue(value);
    t->Post();
    t->First();
    return t;
}

// Shared ground for the tests. A test queues its times and the service answers, sets OnShow to
// play the user, then calls one of the dialog's Add methods, which reaches OnShow through the
// modal seam instead of opening a real modal loop.
class NewScheduleDialog : public ::testing::Test
{
protected:
    TScreenHost Host;
    // Owns the times. Schedules holds only bare pointers to the same objects, so an entry here
    // must live as long as the list is handed to a dialog.
    std::vector<std::unique_ptr<TKalmoraAvailableSchedule>> Times;
    TStringList Schedules;
    // Counts how often the modal seam ran, which lets a test prove that a dialog was never shown.
    int Shown = 0;

    void SetUp() override
    {
        Host.Resources.SignInWith({{21010, 0x8007}}, 3);
        // The hook captures this and reads OnShow only when it runs, so a test may swap OnShow
        // between two dialogs. With no OnShow set the dialog counts as cancelled.
        Seams::Set(KalmoraScheduleSeams::NewScheduleDialogModal,
                   std::function<TModalResult(TKalmoraNewScheduleDialogForm &)>([this](TKalmoraNewScheduleDialogForm &d) {
            ++Shown;
            return OnShow ? OnShow(d) : mrCancel;
        }));
    }
    // The installed hook points at this fixture, so it has to be cleared before the fixture goes
    // away.
    void TearDown() override { Seams::Set(KalmoraScheduleSeams::NewScheduleDialogModal, {}); }
    std::function<TModalResult(TKalmoraNewScheduleDialogForm &)> OnShow;

    // A negative ADayOfWeek makes a single time on March 4, 2026; any other value makes a weekly
    // one with a null date. So -1 is listed as "Wednesday, March 4, 2026" and 3 as "Every
    // Wednesday".
    void AddTime(int ALocation, const QString &ALocationName, int ADayOfWeek, int ATime)
    {
        auto s = std::make_unique<TKalmoraAvailableSchedule>();
        s->LocationID = ALocation;
        s->LocationName = ALocationName;
        s->DayOfWeek = ADayOfWeek;
        s->AvailableDate = ADayOfWeek < 0 ? QDate(2026, 3, 4) : QDate();
        s->AvailableTime = ATime;
        s->ResourceName = QStringLiteral("Room 2");
        // Must come before the move below, which leaves s empty. The size is also read before the
        // push, so the entries are named "0", "1" and so on.
        Schedules.AddObject(QString::number(Times.size()), s.get());
        Times.push_back(std::move(s));
    }
    // Answers the contact lookup for ID 100. The display name differs from the "Ida Stone" of the
    // client lists, so a test can tell which of the two sources the dialog took the name from.
    void AnswerClient(const char *AType = "PT")
    {
        Host.Resources.Answer(QStringLiteral("CONTACT_DETAIL"), QVariant(),
                              Row("SERVICE_CONTACT", "CONTACT_DETAIL",
                                  {{"ID", 100}, {"CONTACT_TYPE", AType}, {"DISPLAY_NAME", "Back Class"}}));
    }
};

} // namespace NewScheduleDialogTestLocal

using namespace NewScheduleDialogTestLocal;

TEST_F(NewScheduleDialog, TimesOfTwoLocationsListBothAndAskForIncidentsOfAnyLocation)
{
    AddTime(3, QStringLiteral("Northgate"), -1, 540);
    AddTime(7, QStringLiteral("Eastside"), 3, 600);
    AnswerClient();
    Host.Resources.Answer(QStringLiteral("ScheduleClients"), QStringLiteral("Ida Stone=100\r\nOla Berg=101"));
    Host.Resources.Answer(QStringLiteral("ClientActiveIncidents"), QStringLiteral("Knee (01/02/2026)=5"));
    Host.Resources.Answer(QStringLiteral("CLIENT_ACTIVEINCIDENT"), QVariant(),
                          Row("SERVICE_OPERATION", "CLIENT_ACTIVEINCIDENT", {{"LAST_INCIDENTID", 5}}));
    Host.Resources.Answer(QStringLiteral("INCIDENT_DETAIL"), QVariant(),
                          Row("SERVICE_CONTACT", "INCIDENT_DETAIL", {{"SERVICELOCATION_ID", 3}}));
    Host.Resources.Answer(QStringLiteral("FeesByType"), QStringLiteral("97110 - Exercise=41"));
    OnShow = [](TKalmoraNewScheduleDialogForm &d) {
        // Times at locations 3 and 7 have no single location in common, so the dialog reports -1
        // and keeps the location column visible.
        EXPECT_EQ(d.LocationID(), -1);
        EXPECT_FALSE(d.grdAvailableTimes->isColumnHidden(3));
        EXPECT_EQ(d.grdAvailableTimes->item(0, 0)->text(), QStringLiteral("Wednesday, March 4, 2026"));
        EXPECT_EQ(d.grdAvailableTimes->item(1, 0)->text(), QStringLiteral("Every Wednesday"));
        EXPECT_EQ(d.grdAvailableTimes->item(1, 3)->text(), QStringLiteral("Eastside"));
        EXPECT_EQ(d.grdAvailableTimes->horizontalHeaderItem(0)->text(), QStringLiteral("Date (3/1/2026 - 5/31/2026)"));
        EXPECT_EQ(d.edtDuration->text(), QStringLiteral("45 min(s)"));
        EXPECT_TRUE(d.cbxClients->isEnabled());
        d.btnOKClick();
        return d.ModalResult();
    };
    // The start values differ from the expected results, so the checks below pass only if the
    // dialog wrote each of them: fee goes from 0 to -1 and treatmentLocation from 9 to -1.
    int incident = -1, fee = 0, treatmentLocation = 9;
    QString name, notes;
    ASSERT_TRUE(TKalmoraNewScheduleDialogForm().AddAppointment(&Schedules, -1, 100, QDate(2026, 3, 1), QDate(2026, 5, 31),
                                                              45, incident, fee, treatmentLocation, name, notes));
    // The -1 for "no single location" is passed on as the third argument, while the client list
    // gets both IDs joined as "3,7".
    EXPECT_EQ(Host.Resources.LastCall(QStringLiteral("ClientActiveIncidents"))->Args.value(2), QVariant(-1));
    EXPECT_EQ(Host.Resources.LastCall(QStringLiteral("ScheduleClients"))->Args.value(0), QVariant(QStringLiteral("3,7")));
    EXPECT_EQ(incident, 5);
    // A fee was on offer (41), but none was picked, so -1 comes back.
    EXPECT_EQ(fee, -1);
    EXPECT_EQ(treatmentLocation, -1);
    EXPECT_EQ(name, QStringLiteral("Ida Stone"));
}

TEST_F(NewScheduleDialog, ATreatmentPlanSlotOrAGroupBringItsIncidentAndFeeAndLocksTheChoices)
{
    AddTime(3, QStringLiteral("Northgate"), 1, 600);
    TStringList locations;
    locations.Add(QStringLiteral("3"));
    AnswerClient();
    Host.Resources.Answer(QStringLiteral("TREATMENTPLANSCHEDULE_DETAIL"), QVariant(),
                          Row("SERVICE_SCHEDULE", "TREATMENTPLANSCHEDULE_DETAIL",
                              {{"INCIDENT_ID", 5}, {"FEE_TYPEID", 2}, {"FEE_ID", 41}, {"TREATMENTLOCATION_ID", 8}}));
    Host.Resources.Answer(QStringLiteral("ScheduleClients"), QStringLiteral("Ida Stone=100"));
    Host.Resources.Answer(QStringLiteral("ClientActiveIncidents"), QStringLiteral("Knee=5"));
    Host.Resources.Answer(QStringLiteral("INCIDENT_DETAIL"), QVariant(),
                          Row("SERVICE_CONTACT", "INCIDENT_DETAIL", {{"SERVICELOCATION_ID", 3}}));
    Host.Resources.Answer(QStringLiteral("FeesByType"), QStringLiteral("97110 - Exercise=41\r\n97112 - Balance=42"));
    // All three choices are locked because the plan slot has settled them. Fee 41 is preselected
    // out of the two listed, and with one location its column is hidden.
    OnShow = [](TKalmoraNewScheduleDialogForm &d) {
        EXPECT_EQ(d.LocationID(), 3);
        EXPECT_TRUE(d.grdAvailableTimes->isColumnHidden(3));
        EXPECT_FALSE(d.cbxClients->isEnabled());
        EXPECT_FALSE(d.cbxIncidents->isEnabled());
        EXPECT_FALSE(d.cbxFeeCodes->isEnabled());
        EXPECT_EQ(d.cbxFeeCodes->currentText(), QStringLiteral("97110 - Exercise"));
        d.btnOKClick();
        return d.ModalResult();
    };
    int incident = -1, fee = 0, treatmentLocation = -1;
    QString name, notes;
    ASSERT_TRUE(TKalmoraNewScheduleDialogForm().AddAppointmentByProvider(&locations, &Schedules, 9, 100, QDate(), QDate(),
                                                                        30, incident, fee, treatmentLocation, name, notes));
    EXPECT_EQ(incident, 5);
    EXPECT_EQ(fee, 41);
    EXPECT_EQ(treatmentLocation, 8);
    // The third argument is the FEE_TYPEID of the plan row, so the fee list is limited to the
    // plan's type.
    EXPECT_EQ(Host.Resources.LastCall(QStringLiteral("FeesByType"))->Args.value(2), QVariant(2));

    // A group without a plan: its group incident, with the fee list of that fee type.
    AnswerClient("GP");
    Host.Resources.Answer(QStringLiteral("GROUP_INCIDENT"), QVariant(),
                          Row("SERVICE_CONTACT", "GROUP_INCIDENT", {{"INCIDENT_ID", 6}, {"FEE_TYPEID", 4}, {"FEE_ID", 42}}));
    Host.Resources.Answer(QStringLiteral("ClientActiveIncidents"), QStringLiteral("Back class=6"));
    Host.Resources.Answer(QStringLiteral("INCIDENT_DETAIL"), QVariant(),
                          Row("SERVICE_CONTACT", "INCIDENT_DETAIL", {{"SERVICELOCATION_ID", 3}}));
    Host.Resources.Answer(QStringLiteral("FeesByType"), QStringLiteral("97112 - Balance=42"));
    OnShow = [](TKalmoraNewScheduleDialogForm &d) {
        // The name comes from the contact's own DISPLAY_NAME, since the client list isn't fetched
        // for a group.
        EXPECT_EQ(d.cbxClients->currentText(), QStringLiteral("Back Class"));
        EXPECT_FALSE(d.cbxClients->isEnabled());
        EXPECT_FALSE(d.cbxIncidents->isEnabled());
        EXPECT_FALSE(d.cbxFeeCodes->isEnabled());
        d.btnOKClick();
        return d.ModalResult();
    };
    // Reset so that the results of the first dialog can't satisfy the checks of the second. The
    // treatment location is not reset and not checked here.
    incident = -1;
    fee = 0;
    ASSERT_TRUE(TKalmoraNewScheduleDialogForm().AddAppointmentByProvider(&locations, &Schedules, -1, 100, QDate(), QDate(),
                                                                        30, incident, fee, treatmentLocation, name, notes));
    EXPECT_EQ(incident, 6);
    EXPECT_EQ(fee, 42);
    EXPECT_EQ(Host.Resources.LastCall(QStringLiteral("FeesByType"))->Args.value(2), QVariant(4));
    // Still the one call made by the first dialog.
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("ScheduleClients")), 1);

    // Without the contact's record nothing is shown.
    Shown = 0;
    // No new CONTACT_DETAIL answer is set for this call, so the case relies on the two earlier
    // ones having been used up by the dialogs before it.
    EXPECT_FALSE(TKalmoraNewScheduleDialogForm().AddAppointmentByProvider(&locations, &Schedules, -1, 100, QDate(), QDate(),
                                                                         30, incident, fee, treatmentLocation, name, notes));
    EXPECT_EQ(Shown, 0);
}

TEST_F(NewScheduleDialog, ABlockingNeedsADescriptionAndAFeeNamesIt)
{
    AddTime(3, QStringLiteral("Northgate"), -1, 540);
    OnShow = [](TKalmoraNewScheduleDialogForm &d) {
        d.cbxBlockingFeeCodes->addItem(QStringLiteral("ADMIN - Admin time"), 51);
        // Adding the first item to an empty combo box selects it, so the selection is taken back
        // and the description cleared to start from a blank form.
        d.cbxBlockingFeeCodes->setCurrentIndex(-1);
        d.edtDescription->clear();
        EXPECT_FALSE(d.grdAvailableTimes->isColumnHidden(3)); // a room search shows the location
        EXPECT_EQ(d.windowTitle(), QStringLiteral("New Blocking"));
        EXPECT_TRUE(d.chkDoNotCountAsAvailableTime->isChecked());
        d.btnOKClick();
        // A refused "Book" leaves the result at mrNone, which keeps the dialog open, and gives its
        // reason as a hint.
        EXPECT_EQ(d.ModalResult(), mrNone);
        EXPECT_EQ(d.LastHint(), QStringLiteral("Block description is missing."));
        // Picking a fee copies its text into the description and locks the field; dropping the fee
        // unlocks it again for free text.
        d.cbxBlockingFeeCodes->setCurrentIndex(0);
        EXPECT_EQ(d.edtDescription->text(), QStringLiteral("ADMIN - Admin time"));
        EXPECT_FALSE(d.edtDescription->isEnabled());
        d.cbxBlockingFeeCodes->setCurrentIndex(-1);
        EXPECT_TRUE(d.edtDescription->isEnabled());
        d.edtDescription->setText(QStringLiteral("Team meeting"));
        d.chkDoNotCountAsAvailableTime->setChecked(false);
        d.btnOKClick();
        return d.ModalResult();
    };
    // Both fee and doNotCount start with values other than the expected ones, so an untouched
    // output would fail: fee ends at -1 because the fee was deselected before booking.
    int fee = 0;
    QString description, notes;
    bool doNotCount = true;
    ASSERT_TRUE(TKalmoraNewScheduleDialogForm().AddBlocking(&Schedules, QStringLiteral("R"), QDate(), QDate(), 30, fee,
                                                           description, notes, doNotCount));
    EXPECT_EQ(description, QStringLiteral("Team meeting"));
    EXPECT_EQ(fee, -1);
    EXPECT_FALSE(doNotCount);
}
