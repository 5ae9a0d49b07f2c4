// The scheduled resource lists against the development server: each list
// shows its type at the chosen office in the book's order, moving a row
// swaps everything but the position, and deleting archives only what has no
// future appointments.
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Schedule/KalmoraResourceDetailModule.h"
#include "Schedule/KalmoraResourceListModule.h"
#include "Variants.h"

#include "ClientEndToEnd.h"

#include <QComboBox>
#include <QDate>
#include <gtest/gtest.h>

namespace {

// Drives the list forms through the real client, signed in to an in-memory server, and compares
// what the grid shows with what the database holds. SetUp seeds two offices and signs in at
// OfficeA. The tests then open a list by module name with Open, act on its form and read the grid
// back with Rows. The server, the module manager and the captured messages come from the base
// fixture, so a change made through a form can be checked in SQL and the other way round.
class ResourceListEndToEnd : public TClientEndToEnd
{
protected:
    int OfficeA = 0, OfficeB = 0;
    int Gym = 0, Pool = 0, Spa = 0;

    // Offices, privileges and resources are in place before the sign-in, so the client starts with
    // the full data. Gym, Pool and Spa keep their ids for the tests; Lab and Laser are there to
    // show up if a list ignores office or type.
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        OfficeA = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        OfficeB = Server.AddLocation(QStringLiteral("Clinic B"), QStringLiteral("B"));
        const int admin = Server.AddUser(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), QString(), OfficeA);
        // The same rights are given at both offices, because the tests switch a list from OfficeA
        // to OfficeB.
        for (int office : {OfficeA, OfficeB}) {
            for (int id : {11160, 11161})
                Server.SetPrivilege(admin, office, id, 0x8000 | 1 | 2 | 4);
            Server.SetPrivilege(admin, office, 21111, 0x8000);
        }
        Gym = Resource(QStringLiteral("R"), OfficeA, QStringLiteral("Gym"), 1);
        Pool = Resource(QStringLiteral("R"), OfficeA, QStringLiteral("Pool"), 2);
        Spa = Resource(QStringLiteral("R"), OfficeA, QStringLiteral("Spa"), 3);
        Resource(QStringLiteral("R"), OfficeB, QStringLiteral("Lab"), 1);
        Resource(QStringLiteral("E"), OfficeA, QStringLiteral("Laser"), 1);
        // A fatal failure inside SignIn ends SetUp here, and the test body is then not run against
        // a client without a session.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), OfficeA, true));
    }
    // Returns the new row's id by reading the highest ID, which relies on ids growing and on no
    // other insert coming in between. Ordinals count per type and office, so Gym, Lab and Laser
    // can each have 1.
    int Resource(const QString &AType, int ALocation, const QString &AName, int AOrdinal)
    {
        Server.Exec(QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, ORDINAL) VALUES (?, "
                                   "?, ?, ?)"),
                    {AType, ALocation, AName, AOrdinal});
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM RESOURCE")).toInt();
    }
    // Gives null when no module became active or when its form is of another class, so callers
    // assert the result before using it.
    TKalmoraResourceListModuleForm *Open(const QString &AModuleName)
    {
        Manager->ShowModule(AModuleName, {}, {});
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TKalmoraResourceListModuleForm *>(module->Form()) : nullptr;
    }
    // "description:ORDINAL" of the grid's rows.
    static QStringList Rows(TKalmoraResourceListModuleForm *AForm)
    {
        QStringList seen;
        for (int r = 0; r < AForm->grdList->RowCount(); ++r)
            seen << AForm->grdList->FieldByName(QStringLiteral("DESCRIPTION"), r) + QLatin1Char(':') +
                        AForm->grdList->FieldByName(QStringLiteral("ORDINAL"), r);
        return seen;
    }
};

} // namespace

TEST_F(ResourceListEndToEnd, AnEmptyOfficeListKeepsTheContextOffice)
{
    auto *form = Open(QStringLiteral("M_7_6"));
    ASSERT_TRUE(form);
    // The user's offices for the list are gone: the office the screen had stands.
    Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE ACTION_ID = 11160"));
    // Runs the view's setup a second time, now that the office choices for this list have been
    // deleted on the server.
    form->DoViewInitialize();
    EXPECT_EQ(form->cbxLocations->count(), 0);
    // With an empty combo box the office cannot come from a selection; it has to survive in the
    // module's LocationID property, and the rows below are still those of OfficeA.
    EXPECT_EQ(form->Module()->property("LocationID").toInt(), OfficeA);
    EXPECT_EQ(Rows(form), (QStringList{"Gym:1", "Pool:2", "Spa:3"}));
}

TEST_F(ResourceListEndToEnd, RoomsShowPerOfficeAndMoveKeepingTheirPositions)
{
    auto *form = Open(QStringLiteral("M_7_6"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->actNewRecord->text(), QStringLiteral("Add a new room"));
    EXPECT_EQ(Rows(form), (QStringList{"Gym:1", "Pool:2", "Spa:3"}));

    form->grdList->SetCurrentRow(0);
    // Moves the current row one place down: Gym and Pool trade ordinals 1 and 2, so the positions
    // still read 1, 2, 3 from the top.
    form->MoveResource(1);
    EXPECT_EQ(Rows(form), (QStringList{"Pool:1", "Gym:2", "Spa:3"}));
    // Looked up by id in the database, which shows that the swap was stored and not just redrawn
    // in the grid.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ORDINAL FROM RESOURCE WHERE ID = ?"), {Gym}).toInt(), 2);
    // Up again: the list shows the move as the server made it, the moved row current.
    form->grdList->SetCurrentRow(1);
    form->MoveResource(-1);
    EXPECT_EQ(Rows(form), (QStringList{"Gym:1", "Pool:2", "Spa:3"}));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ORDINAL FROM RESOURCE WHERE ID = ?"), {Gym}).toInt(), 1);
    // The current row has to follow Gym back to the top; staying on row 1 would leave Pool
    // selected, and a further move would shift the wrong room.
    EXPECT_EQ(form->grdList->FieldByName(QStringLiteral("ID"), form->grdList->CurrentRow()), QString::number(Gym));

    form->cbxLocations->setCurrentIndex(form->cbxLocations->findData(OfficeB));
    // The office is passed to the load explicitly, with the combo box set to the same office first
    // so that both agree.
    form->LoadList(OfficeB, form->ListGroupIndex());
    EXPECT_EQ(Rows(form), (QStringList{"Lab:1"}));

    auto *equipment = Open(QStringLiteral("M_7_3"));
    ASSERT_TRUE(equipment);
    // Laser belongs to OfficeA, so the newly opened list starts there and not at the OfficeB just
    // chosen in the rooms list.
    EXPECT_EQ(Rows(equipment), (QStringList{"Laser:1"}));
}

TEST_F(ResourceListEndToEnd, DeletingKeepsRoomsWithFutureAppointments)
{
    // The appointment is tied to Pool through ROOM_RESOURCEID alone, as 999 is none of the seeded
    // resources. Two days ahead keeps it in the future even if midnight passes during the test.
    // The start, 600, is 10:00 in minutes.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, ROOM_RESOURCEID, APPOINTMENT_DATE, "
                               "START_TIME, DURATION) VALUES (?, 999, ?, ?, 600, 30)"),
                {OfficeA, Pool, QDate::currentDate().addDays(2).toString(Qt::ISODate)});
    auto *form = Open(QStringLiteral("M_7_6"));
    ASSERT_TRUE(form);
    // The ids go in as one comma-separated list. The call returns true although Pool is refused:
    // one blocked room does not stop Gym and Spa from being archived.
    EXPECT_TRUE(form->DeleteRecords(QStringLiteral("%1,%2,%3").arg(Gym).arg(Pool).arg(Spa)));
    EXPECT_EQ(Res->Shown.join(QLatin1Char('\n')).trimmed().toStdString(),
              "Failed to delete resource(s)!|Sorry, The resource(s) cannot be deleted since future appointment(s) exist.");
    Res->Shown.clear();
    form->LoadList(OfficeA, form->ListGroupIndex());
    // Pool keeps ordinal 2 after its neighbours are gone; the remaining rows are not renumbered.
    EXPECT_EQ(Rows(form), (QStringList{"Pool:2"}));
}

TEST_F(ResourceListEndToEnd, CaptionBarSwitchesToAnotherListAtTheSameOffice)
{
    // The group exists at OfficeB only, so it can appear in the groups list only if the office is
    // carried over from the rooms list.
    Resource(QStringLiteral("G"), OfficeB, QStringLiteral("Back school"), 1);
    auto *rooms = Open(QStringLiteral("M_7_6"));
    ASSERT_TRUE(rooms);
    rooms->cbxLocations->setCurrentIndex(rooms->cbxLocations->findData(OfficeB));
    rooms->LoadList(OfficeB, rooms->ListGroupIndex());
    QString option;
    int image = -1;
    // Asked with index 0, the form fills in the option that stands for the list now shown.
    rooms->ModuleOptions(0, option, image);
    EXPECT_EQ(option, QStringLiteral("Scheduled Rooms=1"));
    // Kept for comparing addresses later. After the switch neither this pointer nor rooms is
    // dereferenced, since the old module has left the manager by then.
    TKCustomModule *roomModule = Manager->ActiveModule();

    option = QStringLiteral("Scheduled Groups=3");
    // Passing the groups option performs the switch, and the result is false even though it
    // worked; success is read from the active module instead.
    EXPECT_FALSE(rooms->ModuleOptions(3, option, image));
    TKCustomModule *active = Manager->ActiveModule();
    ASSERT_TRUE(active && active != roomModule);
    EXPECT_EQ(active->ClassType()->ModuleName(), QStringLiteral("M_7_4"));
    auto *groups = qobject_cast<TKalmoraResourceListModuleForm *>(active->Form());
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->LocationID(), OfficeB);
    EXPECT_EQ(Rows(groups), (QStringList{"Back school:1"}));
    // The rooms list has to be replaced, not left open behind the groups list.
    for (int i = 0; i < Manager->ActiveCount(); ++i)
        EXPECT_NE(Manager->GetActiveModules(i), roomModule);
}

TEST_F(ResourceListEndToEnd, ShowAllGoesBackToTheListOnTheResource)
{
    auto *rooms = Open(QStringLiteral("M_7_6"));
    ASSERT_TRUE(rooms);
    // Remembered so that the way back can be told apart from opening a second rooms list.
    TKCustomModule *listModule = Manager->ActiveModule();
    rooms->OpenResourceDetail(Pool, QStringLiteral("R"), OfficeA);
    auto *detail = qobject_cast<TKalmoraResourceDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->ResourceID(), Pool);
    detail->ShowAll();
    EXPECT_EQ(Manager->ActiveModule(), listModule);
    // The list receives the id of the resource whose detail was open, which is how it knows the
    // row to return to.
    EXPECT_EQ(listModule->GetContexts(QStringLiteral("ContextID")).toInt(), Pool);
}
