// The schedule settings dialog against the development server: the default
// resources exclude each other, colour schemes are soft-deleted and restored,
// the datasets go out in name order, and a saved switch reopens changed and
// takes effect where the settings are read.
#include "DB.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Core/KalmoraServer.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Schedule/KalmoraCustomScheduleDialogModule.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include "ClientEndToEnd.h"

#include <QApplication>
#include <QColor>
#include <QListWidget>
#include <QStackedWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Records the order in which the datasets are sent; the colour dialog answers
// with a set colour.
class TRecordingScheduleDialog : public TKalmoraCustomScheduleDialogModuleForm
{
public:
    // Names in the order the calls come in, compared at the end with an alphabetical list. A name
    // is added before the save runs, so a dataset whose save fails is listed too.
    QStringList Applied;
    // Red 0x11, green 0x22, blue 0x33. The settings keep a colour as an integer with red in the
    // low byte, so this answer is expected back from the database as 0x332211.
    QColor Answer = QColor(0x11, 0x22, 0x33);
    // Notes the name and then lets the inherited method do the real work. Without that second call
    // nothing would reach the server, and the database checks after OK would fail.
    void ApplyDataSet(const QString &AName, TDataSet *ADataSet, bool &AHandled) override
    {
        Applied << AName;
        TKalmoraCustomScheduleDialogModuleForm::ApplyDataSet(AName, ADataSet, AHandled);
    }

protected:
    // Takes the place of the modal colour dialog, which would otherwise wait for a user. Returning
    // true reports a chosen colour, so ChangeDefaultColor goes on and keeps it.
    bool PickColor(QColor &AColor, bool) override
    {
        AColor = Answer;
        return true;
    }
};

// Starts an in-memory server with one office, one administrator, a provider, a room and a colour
// scheme, and signs in. Tests act on the dialog and read the outcome straight from the tables, not
// from the dialog's own state.
class ScheduleSettingsEndToEnd : public TClientEndToEnd
{
protected:
    int Office = 0;
    int Admin = 0;
    int Room = 0;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        Office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        Admin = Server.AddUser(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), QString(), Office);
        Server.SetPrivilege(Admin, Office, 40050, 0x8000 | 1 | 2 | 4);
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES ('P', ?, "
                                   "'Dr. Ann'), ('R', ?, 'Gym')"),
                    {Office, Office});
        Room = Server.Scalar(QStringLiteral("SELECT ID FROM RESOURCE WHERE RESOURCE_TYPE = 'R'")).toInt();
        // The ID is fixed at 5 so that the delete test can locate this row without looking it up
        // first.
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT_COLOR (ID, DESCRIPTION, COLOR, DELETED) VALUES (5, 'Eval', "
                                   "255, 'N')"));
        // A fatal failure inside SignIn returns from SignIn alone; the wrapper makes SetUp stop
        // here too instead of going on without a session.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), Office, true));
        // Makes sure the user has a settings row, since the UPDATE after it would change nothing
        // without one. A row that already exists is left as it is.
        Server.Exec(QStringLiteral("INSERT OR IGNORE INTO USER_SETTINGS (USERID) VALUES (?)"), {Admin});
        Server.Exec(QStringLiteral("UPDATE USER_SETTINGS SET SCHEDULE_DEFAULTPROVIDERID = -1 WHERE USERID = ?"), {Admin});
    }
    // A column name cannot be bound as a parameter, so it is put into the SQL text; the user ID is
    // bound. The value comes from the server, so it shows what was really saved.
    QVariant UserSetting(const char *AColumn)
    {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM USER_SETTINGS WHERE USERID = ?").arg(QLatin1String(AColumn)),
                             {Admin});
    }
    QVariant GlobalSetting(const char *AColumn)
    {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM KALMORA WHERE ID = 1").arg(QLatin1String(AColumn)));
    }
};

} // namespace

// Makes one change for each of the four datasets, presses OK once, and checks the send order, the
// stored values and what a second dialog reads back.
TEST_F(ScheduleSettingsEndToEnd, DefaultRoomEmptiesTheOtherDefaultsAndOkSendsInNameOrder)
{
    TRecordingScheduleDialog dialog;
    // Opens the datasets and fills the controls. The dialog is built directly here and not through
    // a module, so the test has to make this call itself.
    dialog.OnViewInitialize(&dialog, nullptr);
    ASSERT_TRUE(dialog.DataSetByName(QStringLiteral("Schedule.GlobalSetting")));
    ASSERT_TRUE(dialog.DataSetByName(QStringLiteral("Schedule.UserSetting")));
    ASSERT_TRUE(dialog.DataSetByName(QStringLiteral("Schedule.TimeSheetExceptions")));
    EXPECT_EQ(dialog.cbxRoomResources->Items()->Strings(0), QStringLiteral("By Room=-2"));
    // The fixed "By Room" entry and the one room that SetUp inserted.
    EXPECT_EQ(dialog.cbxRoomResources->Items()->Count(), 2);
    // The -1 that SetUp wrote to SCHEDULE_DEFAULTPROVIDERID. Starting from a filled provider
    // default lets the next step show that choosing a room empties it.
    EXPECT_EQ(dialog.cbxProviderResources->AsValue(), QStringLiteral("-1"));

    dialog.cbxRoomResources->ChangeValue(QStringLiteral("-2"));
    EXPECT_TRUE(dialog.cbxProviderResources->AsValue().isEmpty());
    dialog.Switches.value(QStringLiteral("SCHEDULE_BOOK_UNAVAILABLETIMES"))->Click();
    dialog.Switches.value(QStringLiteral("SCHEDULE_AUTOZOOM"))->Click();
    dialog.Switches.value(QStringLiteral("SCHEDULE_SHOW_TREATMENTLOCATION"))->Click();
    dialog.ChangeDefaultColor(QStringLiteral("SCHEDULE_BLOCKING_COLOR"));

    // the colour schemes load on the first visit of their page
    EXPECT_FALSE(dialog.DataSetByName(QStringLiteral("Schedule.ColorSchemes")));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Changing to the page is what loads the dataset: the name had no dataset just before and must
    // have one right after.
    dialog.pgcCustomScheduler->SetActivePage(dialog.tshColorSchemes);
    TDataSet *colors = dialog.DataSetByName(QStringLiteral("Schedule.ColorSchemes"));
    ASSERT_TRUE(colors);
    // The new row must have its ID and DELETED = 'N' before the user types anything, as the two
    // checks below show.
    dialog.NewRow(dialog.grdColorSchemes);
    EXPECT_GT(colors->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    EXPECT_EQ(colors->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("N"));
    // Field values can be set only while the dataset is in edit state, and Post puts them into the
    // record that OK later sends.
    colors->Edit();
    colors->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Group class"));
    colors->FieldByName(QStringLiteral("COLOR"))->SetAsInteger(0x00C0FF);
    colors->Post();
    TDataSet *exceptions = dialog.DataSetByName(QStringLiteral("Schedule.TimeSheetExceptions"));
    dialog.NewRow(dialog.grdTimeSheetException);
    EXPECT_GT(exceptions->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    EXPECT_EQ(exceptions->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("N"));
    exceptions->Edit();
    exceptions->FieldByName(QStringLiteral("DURATION"))->SetAsInteger(8);
    exceptions->FieldByName(QStringLiteral("BILL_DURATION"))->SetAsInteger(15);
    exceptions->Post();

    dialog.btnOK->click();
    ASSERT_TRUE(dialog.LastError().isEmpty()) << dialog.LastError().toStdString();
    // The order follows the names, not the work done above: the user and global settings were
    // changed first and the colour schemes after them, yet the colour schemes go out first.
    EXPECT_EQ(dialog.Applied,
              (QStringList{QStringLiteral("Schedule.ColorSchemes"), QStringLiteral("Schedule.GlobalSetting"),
                           QStringLiteral("Schedule.TimeSheetExceptions"), QStringLiteral("Schedule.UserSetting")}));
    EXPECT_EQ(UserSetting("SCHEDULE_DEFAULTROOMID").toInt(), -2);
    EXPECT_TRUE(UserSetting("SCHEDULE_DEFAULTPROVIDERID").toString().isEmpty());
    EXPECT_TRUE(UserSetting("SCHEDULE_DEFAULTEQUIPMENTID").toString().isEmpty());
    EXPECT_EQ(UserSetting("SCHEDULE_AUTOZOOM").toString(), QStringLiteral("Y"));
    EXPECT_EQ(GlobalSetting("SCHEDULE_BLOCKING_COLOR").toInt(), 0x332211);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COLOR FROM APPOINTMENT_COLOR WHERE DESCRIPTION = 'Group class'"))
                  .toInt(),
              0x00C0FF);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT BILL_DURATION FROM TIMESHEET_EXCEPTION WHERE DURATION = 8")).toInt(),
              15);

    // The switch is the one the booking rules read, and it reopens ticked.
    Res->LoadSettings();
    EXPECT_TRUE(Res->GlobalSettings()->AllowBookUnavailableTimes());
    // the book reads the treatment location switch at sign-in under its other name
    EXPECT_EQ(UserSetting("SCHEDULE_SHOWTREATMENTLOCATION").toString(), QStringLiteral("Y"));
    // A second dialog has no memory of the first, so what it shows must have come from the server.
    TKalmoraCustomScheduleDialogModuleForm again;
    again.OnViewInitialize(&again, nullptr);
    EXPECT_TRUE(again.Switches.value(QStringLiteral("SCHEDULE_BOOK_UNAVAILABLETIMES"))->Checked());
    EXPECT_EQ(again.cbxRoomResources->AsValue(), QStringLiteral("-2"));
}

// The default resource chosen in the dialog is the one the book opens on
// after the settings reload: one provider, or all rooms.
TEST_F(ScheduleSettingsEndToEnd, TheDefaultResourceChosenIsTheOneTheBookOpensOn)
{
    const int ann = Server.Scalar(QStringLiteral("SELECT ID FROM RESOURCE WHERE DESCRIPTION = 'Dr. Ann'")).toInt();
    // Two rounds on the same server. The second starts with Dr. Ann stored as the default, so
    // choosing the rooms also has to displace her.
    for (const auto &[combo, value] : {std::pair{"provider", ann}, std::pair{"room", -2}}) {
        SCOPED_TRACE(combo);
        TRecordingScheduleDialog dialog;
        dialog.OnViewInitialize(&dialog, nullptr);
        (qstrcmp(combo, "room") == 0 ? dialog.cbxRoomResources : dialog.cbxProviderResources)
            ->ChangeValue(QString::number(value));
        dialog.btnOK->click();
        ASSERT_TRUE(dialog.LastError().isEmpty()) << dialog.LastError().toStdString();
        // SCHEDULE_RESOURCEID is a single column that takes whichever default was chosen: Dr.
        // Ann's ID in the first round and -2 in the second.
        EXPECT_EQ(UserSetting("SCHEDULE_RESOURCEID").toInt(), value);
        Res->LoadSettings();
        EXPECT_EQ(Res->User()->Settings()->DefaultScheduleResourceID(), value);
    }
}

// The same command deletes and restores, depending on the row's DELETED value. The row stays in
// the dataset throughout.
TEST_F(ScheduleSettingsEndToEnd, DeletingAColourTwiceRestoresIt)
{
    TRecordingScheduleDialog dialog;
    dialog.OnViewInitialize(&dialog, nullptr);
    dialog.LoadColorSchemes();
    TDataSet *colors = dialog.DataSetByName(QStringLiteral("Schedule.ColorSchemes"));
    ASSERT_TRUE(colors && colors->Locate(QStringLiteral("ID"), 5));
    // Flags the record that Locate has just made current, so the Locate above decides which colour
    // is deleted.
    dialog.ColorFlags->Flag(true, false);
    dialog.ToggleDeleted(dialog.grdColorSchemes, *dialog.ColorFlags);
    // Toggling uses up the flags, which is why the row is flagged again before it is restored.
    EXPECT_EQ(dialog.ColorFlags->Count(), 0);
    // The row is located again, so the checks don't depend on where the toggle left the cursor.
    ASSERT_TRUE(colors->Locate(QStringLiteral("ID"), 5));
    EXPECT_EQ(colors->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("Y"));
    EXPECT_EQ(colors->FieldByName(QStringLiteral("DELETED_BY"))->AsInteger(), Admin);
    EXPECT_FALSE(colors->FieldByName(QStringLiteral("DELETE_STAMP"))->IsNull());

    dialog.ColorFlags->Flag(true, false);
    dialog.ToggleDeleted(dialog.grdColorSchemes, *dialog.ColorFlags);
    ASSERT_TRUE(colors->Locate(QStringLiteral("ID"), 5));
    EXPECT_EQ(colors->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("N"));
    EXPECT_TRUE(colors->FieldByName(QStringLiteral("DELETE_STAMP"))->IsNull());
    EXPECT_TRUE(colors->FieldByName(QStringLiteral("DELETED_BY"))->IsNull());
    // Deleting and restoring brings the values back to where they were, but the dataset still
    // counts as modified.
    EXPECT_TRUE(dialog.IsModified(QStringLiteral("Schedule.ColorSchemes")));
}

TEST_F(ScheduleSettingsEndToEnd, CategoriesFollowTimesheetsAndRoundUpStaysAtFive)
{
    TRecordingScheduleDialog dialog;
    dialog.OnViewInitialize(&dialog, nullptr);
    // The four categories expected below hold for timesheets switched off, so a different setting
    // must end the test here.
    ASSERT_FALSE(Res->GlobalSettings()->TimeSheetEnabled());
    EXPECT_EQ(dialog.lbxCategory->count(), 4);
    EXPECT_EQ(dialog.lbxCategory->item(2)->text(), QStringLiteral("Reporting"));
    dialog.lbxCategory->setCurrentRow(2);
    EXPECT_EQ(dialog.pgcOptions->currentWidget(), dialog.tsReport);
    // With a minimum and a step of 5 the spin edit moves through 5, 10, 15 and so on.
    EXPECT_EQ(dialog.edtRoundUpInterval->Min(), 5);
    EXPECT_EQ(dialog.edtRoundUpInterval->Step(), 5);
}
