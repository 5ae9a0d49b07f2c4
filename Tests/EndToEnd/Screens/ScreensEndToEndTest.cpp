// A list screen and a record screen on the screen bases, driven offscreen
// against the development server in-process: load, edit, save, reopen; and
// a record another user holds opens read-only with the holder's name.
#include "Catalogue/KalmoraServices.h"
#include "KalmoraAppTransportClient.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "SampleScreens.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "ClientEndToEnd.h"

#include <gtest/gtest.h>

namespace {

// Drives the two sample screens through a signed-in client against an in-memory server and checks
// both what the screens show and what the database holds. The registrars make the modules known by
// name, which is how Open() asks the manager for them. SetUp gives each test a fresh server with
// four salutations, an office and a user with rights on both modules, and signs in last because
// the sign-in needs all of these. Status texts the screens send to the host are collected in
// Statuses for the tests to compare.
TKalmoraModuleRegistrar<TSalutationListModule> ListRegistrar;
TKalmoraModuleRegistrar<TSalutationDetailModule> DetailRegistrar;

class ScreensEndToEnd : public TClientEndToEnd
{
protected:
    QStringList Statuses;
    int Office = 0;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        Office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        const int user = Server.AddUser(QStringLiteral("front"), QStringLiteral("fr0nt-pw"), QStringLiteral("Fran Front"),
                                        Office);
        for (int id : {TSalutationListModule::ID(), TSalutationDetailModule::ID()})
            Server.SetPrivilege(user, Office, id, 0x8000 | 1 | 2 | 4);
        // The sample screens own the table here.
        Server.SetTableModules(QStringLiteral("SALUTATION"), {TSalutationListModule::ID(), TSalutationDetailModule::ID()});
        // The IDs follow the order of the list: Mr. is 1, Mrs. 2, Ms. 3 and Dr. 4. The tests
        // address records by these numbers.
        int id = 1;
        for (const char *s : {"Mr.", "Mrs.", "Ms.", "Dr."})
            Server.Exec(QStringLiteral("INSERT INTO SALUTATION (ID, DESCRIPTION) VALUES (?, ?)"),
                        {id++, QString::fromLatin1(s)});

        // The host as the main window is to it: host functions recorded.
        OnHostCall = [this](const QString &AFunc, const QVariantList &Args) {
            // Other host calls are dropped. Without arguments, value(0) gives an empty QVariant
            // and so an empty status, not an out-of-range access.
            if (AFunc == QLatin1String("ShowStatus"))
                Statuses << Args.value(0).toString();
        };
        // Fatal assertions in a helper only leave that helper, so the wrapper is needed to stop
        // SetUp here when the sign-in fails.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("front"), QStringLiteral("fr0nt-pw"), Office));
    }

    // Shows the module by name, refreshes it and returns its form. Params holds context names and
    // Args their values, paired by position. The result is null when no module became active or
    // its form is of another class, so callers assert it before use.
    template <class Form>
    Form *Open(const QString &AName, const QStringList &Params = {}, const QVariantList &Args = {})
    {
        Manager->ShowModule(AName, Params, Args);
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        module->Update();
        return qobject_cast<Form *>(module->Form());
    }

    QString Stored(int AID)
    {
        // Asks the server's database directly, so a value still pending in the client's grid or
        // editor is not mistaken for a saved one.
        return Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM SALUTATION WHERE ID = ?"), {AID}).toString();
    }
};

QStringList Descriptions(TKalmoraListModuleForm *AForm)
{
    // Reads through the grid row by row, so the result also shows the display order and not just
    // the contents.
    QStringList out;
    for (int r = 0; r < AForm->grdList->RowCount(); ++r)
        out << AForm->grdList->FieldByName(QStringLiteral("DESCRIPTION"), r);
    return out;
}

} // namespace

TEST_F(ScreensEndToEnd, ListLoadsEditsSavesAndReloads)
{
    auto *list = Open<TSalutationListForm>(QStringLiteral("M_T_SALUTATIONS"));
    ASSERT_TRUE(list);
    EXPECT_EQ(Descriptions(list), QStringList({"Mr.", "Mrs.", "Ms.", "Dr."}));
    // value() gives an empty string when no status has arrived yet, so the check fails cleanly
    // where last() on an empty list would not be allowed.
    EXPECT_EQ(Statuses.value(Statuses.size() - 1), "4 salutation(s)");
    EXPECT_EQ(list->colDescription->Header()->Caption(), "Description");
    EXPECT_FALSE(list->IsModified());

    // Row numbers start at 0, so row 3 is "Dr.", the record with ID 4 that Stored(4) reads
    // afterwards.
    list->grdList->ApplyChange(QStringLiteral("DESCRIPTION"), 3, QStringLiteral("Prof."));
    EXPECT_TRUE(list->IsModified(QStringLiteral("List.Salutation")));
    ASSERT_TRUE(list->ApplyChanges());
    EXPECT_EQ(Stored(4), "Prof.");

    // Reopening reads the server again; the current row is kept.
    list->Module()->SetContexts(QStringLiteral("ContextID"), 3);
    // ContextID was just set to 3, so after the reload the dataset should stand on "Ms.", the
    // record with that ID.
    list->Module()->Update();
    EXPECT_EQ(Descriptions(list), QStringList({"Mr.", "Mrs.", "Ms.", "Prof."}));
    EXPECT_EQ(list->dsGrid->DataSet()->FieldByName(QStringLiteral("ID"))->AsInteger(), 3);

    // Flag two and delete: they are archived and gone from the list.
    list->grdList->SetSelected(0, true);
    // Rows 0 and 2 are "Mr." and "Ms.", which leaves "Mrs." and "Prof." once both are deleted.
    list->grdList->SetSelected(2, true);
    EXPECT_EQ(Statuses.last(), "4 salutation(s) (2 flagged)");
    EXPECT_TRUE(list->actDeleteRecords->Execute());
    EXPECT_EQ(Descriptions(list), QStringList({"Mrs.", "Prof."}));
    EXPECT_EQ(Statuses.last(), "2 salutation(s)");
}

TEST_F(ScreensEndToEnd, RecordEditsAreSavedAndSeenOnReopening)
{
    // SalutationID is set to 2, so the form opens on "Mrs.".
    auto *detail = Open<TSalutationDetailForm>(QStringLiteral("M_T_SALUTATION"), {"SalutationID"}, {2});
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->edtDescription->AsValue(), "Mrs.");
    EXPECT_EQ(detail->lblDescription->Caption(), " Description");
    EXPECT_EQ(detail->edtDescription->MaxLength(), 128);
    EXPECT_FALSE(detail->edtDescription->ReadOnly());
    EXPECT_TRUE(detail->Module()->GetContexts(QStringLiteral("LockedBy")).toString().isEmpty());

    detail->edtDescription->ChangeValue(QStringLiteral("Mx."));
    EXPECT_TRUE(detail->IsModified(QStringLiteral("Salutation.Detail")));
    // Leaving the screen saves without asking.
    ASSERT_TRUE(detail->Changing(detail->Module(), nullptr));
    EXPECT_EQ(Stored(2), "Mx.");

    // Loads the record again into the same form, which shows that the saved text comes back from
    // the server and that the reload itself does not count as an edit.
    detail->Module()->Update();
    EXPECT_EQ(detail->edtDescription->AsValue(), "Mx.");
    EXPECT_FALSE(detail->IsModified());
}

TEST_F(ScreensEndToEnd, RecordHeldByAnotherUserOpensReadOnly)
{
    const int other = Server.AddUser(QStringLiteral("olga"), QStringLiteral("0lga-pw"), QStringLiteral("Olga Other"),
                                     Office);
    TKalmoraAppTransportClient second;
    second.SetHeartbeatInterval(60);
    second.Start(QStringLiteral("127.0.0.1"), Server.Port());
    second.Login(QStringLiteral("olga"), QStringLiteral("0lga-pw"), Office, 2);
    // An empty session means the second login failed. Going on would make the later lock checks
    // fail for the wrong reason.
    ASSERT_FALSE(second.Session().isEmpty());
    ASSERT_GT(other, 0);
    Server.SetPrivilege(other, Office, TSalutationDetailModule::ID(), 0x8000 | 2); // may edit, so locks
    // An empty answer means the lock was granted; otherwise it would be the holder's name. The
    // module ID and record 3 are the same pair the detail form will ask for, which is what makes
    // the two collide.
    EXPECT_TRUE(second.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("LockProcess"),
                                {TSalutationDetailModule::ID(), 3, QDateTime::currentDateTime()})
                    .toString()
                    .isEmpty());

    auto *detail = Open<TSalutationDetailForm>(QStringLiteral("M_T_SALUTATION"), {"SalutationID"}, {3});
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->Module()->GetContexts(QStringLiteral("LockedBy")).toString(), "olga");
    EXPECT_TRUE(detail->edtDescription->ReadOnly());

    // Once released, the record opens for editing again.
    second.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("UnlockProcess"),
                    {TSalutationDetailModule::ID(), 3});
    // Initialises the open form again, so it asks for the lock a second time. Now it gets an empty
    // holder, and the read-only state from the first opening is lifted.
    detail->Module()->Update();
    EXPECT_TRUE(detail->Module()->GetContexts(QStringLiteral("LockedBy")).toString().isEmpty());
    EXPECT_FALSE(detail->edtDescription->ReadOnly());
    second.Stop();
}
