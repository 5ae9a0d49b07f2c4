// The resource record against the development server: a new room is saved
// under an ID of "SEQ_RESOURCE" before its weekly rows, which all carry that
// ID, and reopens with its hours.
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "KalmoraResources.h"
#include "KalmoraServer.h"
#include "Schedule/KalmoraResourceDetailModule.h"
#include "Variants.h"

#include "ClientEndToEnd.h"

#include "TaskDialog/OrbelTaskDialog.h"

#include <QApplication>
#include <QDate>
#include <gtest/gtest.h>

namespace {

class ResourceDetailEndToEnd : public TClientEndToEnd
{
protected:
    int Office = 0;
    int Admin = 0;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        Office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        Admin = Server.AddUser(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), QString(), Office);
        Server.SetPrivilege(Admin, Office, 11161, 0x8000 | 1 | 2 | 4);
        Server.Exec(QStringLiteral("INSERT INTO LOCATION_SCHEDULE (LOCATION_ID, START_TIME, END_TIME) VALUES (?, 480, "
                                   "1020)"),
                    {Office});
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), Office, true));
    }
    TKalmoraResourceDetailModuleForm *Open(int AResourceID)
    {
        Manager->ShowModule(QStringLiteral("M_0_G"),
                            {QStringLiteral("ResourceID"), QStringLiteral("ResourceType"), QStringLiteral("LocationID")},
                            {AResourceID, QStringLiteral("R"), Office});
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraResourceDetailModuleForm *>(module->Form()) : nullptr;
        if (form) {
            form->show();
            QApplication::setActiveWindow(form->window());
            QCoreApplication::processEvents();
        }
        return form;
    }
};

} // namespace

TEST_F(ResourceDetailEndToEnd, NewRoomIsSavedBeforeItsWeeklyRows)
{
    auto *form = Open(-1);
    ASSERT_TRUE(form);
    form->edtDescription->ChangeValue(QStringLiteral("Hydro pool"));
    TDataSet *rows = form->DataSetByName(QStringLiteral("Resource.Schedule"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->RecordCount(), 7);
    ASSERT_TRUE(rows->Locate(QStringLiteral("WEEK"), 2));
    rows->Edit();
    rows->FieldByName(QStringLiteral("START_TIME"))->SetAsInteger(540);
    rows->FieldByName(QStringLiteral("END_TIME"))->SetAsInteger(600);
    rows->Post();
    form->ScheduleEdited();
    ASSERT_TRUE(form->ApplyChanges());

    const int id = form->ResourceID();
    EXPECT_GE(id, 1000); // from the sequence, not the table
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM RESOURCE WHERE ID = ?"), {id}).toString(),
              QStringLiteral("Hydro pool"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT RESOURCE_TYPE FROM RESOURCE WHERE ID = ?"), {id}).toString(),
              QStringLiteral("R"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ? AND "
                                           "LOCATION_ID = ?"),
                            {id, Office})
                  .toInt(),
              7);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID <> ?"), {id}).toInt(),
              0);

    auto *again = Open(id);
    ASSERT_TRUE(again);
    TDataSet *stored = again->DataSetByName(QStringLiteral("Resource.Schedule"));
    ASSERT_TRUE(stored && stored->Locate(QStringLiteral("WEEK"), 2));
    EXPECT_EQ(stored->FieldByName(QStringLiteral("START_TIME"))->AsInteger(), 540);
    EXPECT_EQ(stored->FieldByName(QStringLiteral("END_TIME"))->AsInteger(), 600);
}

TEST_F(ResourceDetailEndToEnd, DuplicatesAskToFixAndARefusedDeleteKeepsTheScreen)
{
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, LOCATION_ID, DESCRIPTION) VALUES (1, 'R', ?, "
                               "'Gym'), (2, 'R', ?, 'Pool')"),
                {Office, Office});
    auto *form = Open(2);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->CheckDataIntegrity());
    form->edtDescription->ChangeValue(QStringLiteral("gym"));
    ASSERT_TRUE(form->IsModified(QStringLiteral("Resource.Detail")));

    // "Fix LATER" goes on
    EXPECT_TRUE(form->CheckDataIntegrity());
    EXPECT_EQ(Res->Shown.join(QLatin1Char('\n')).trimmed(), QStringLiteral("Duplicated resource(s) were found.|"));
    Res->Shown.clear();
    // "Fix NOW" stays
    Res->TaskDialogRunner = [](TKTaskDialog &) { return TaskDialogFirstButtonID; };
    EXPECT_FALSE(form->CheckDataIntegrity());

    // a future appointment refuses the delete; the typed description stays pending
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, ROOM_RESOURCEID, APPOINTMENT_DATE, "
                               "START_TIME, DURATION) VALUES (?, 999, 2, ?, 600, 30)"),
                {Office, QDate::currentDate().addDays(1).toString(Qt::ISODate)});
    QStringList shown;
    Res->TaskDialogRunner = [&shown](TKTaskDialog &d) {
        if (d.Title() == QLatin1String("Confirmation"))
            return int(mrYes);
        shown << d.Instruction();
        return int(mrCancel);
    };
    form->DeleteResource();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Failed to delete resource(s)!")}));
    EXPECT_EQ(Manager->ActiveModule() ? Manager->ActiveModule()->Form() : nullptr, form);
    EXPECT_TRUE(form->IsModified(QStringLiteral("Resource.Detail")));
    EXPECT_EQ(form->ResourceID(), 2);
}

TEST_F(ResourceDetailEndToEnd, ProviderScheduleIsCopiedWhereTheUserMayChangeIt)
{
    const int north = Server.AddLocation(QStringLiteral("North"), QStringLiteral("N"));
    const int south = Server.AddLocation(QStringLiteral("South"), QStringLiteral("S"));
    Server.SetPrivilege(Admin, north, 11161, 0x8000 | 2);
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, LOCATION_ID, PROVIDER_ID, DESCRIPTION, "
                               "ALWAYS_AVAILABLE) VALUES (1, 'P', ?, 70, 'Ann', 'Y'), (2, 'P', ?, 70, 'Ann', 'N'), "
                               "(3, 'P', ?, 70, 'Ann', 'N'), (4, 'P', ?, 71, 'Ben', 'Y')"),
                {Office, north, south, Office});
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, WEEK, "
                               "START_TIME, END_TIME) VALUES (?, 1, 'P', 2, 540, 600)"),
                {Office});
    QStringList shown;
    auto *form = Open(1);
    ASSERT_TRUE(form);
    Res->TaskDialogRunner = [&shown](TKTaskDialog &d) {
        shown << d.Instruction() + QLatin1Char('|') + d.Content().trimmed();
        return int(mrOk);
    };
    form->CopySchedule();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Failed to copy resource schedule to the following location(s):|No "
                                                 "enough permission to copy schedule to location: South")}));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT START_TIME FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = 2 AND "
                                           "LOCATION_ID = ? AND WEEK = 2"),
                            {north})
                  .toInt(),
              540);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = 3")).toInt(), 0);

    shown.clear();
    auto *ben = Open(4);
    ASSERT_TRUE(ben);
    ben->CopySchedule();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Nothing can be copied!|")}));
}
