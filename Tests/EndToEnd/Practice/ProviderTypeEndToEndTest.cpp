// Daily activities against the development server: only the activities of
// the type asked for come back, deleted ones included; a new activity is
// saved live under its type, and a delete is a mark with its stamp and user
// that a second delete takes back.
#include "DB.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Practice/KalmoraProviderTypeListModule.h"
#include "StringList.h"

#include "ClientEndToEnd.h"

#include <functional>
#include <gtest/gtest.h>

namespace ProviderTypeEndToEndLocal {

// Replaces the modal loop by a script: Execute still runs the dialog's own code around it, while
// OnShow plays the user.
class TScriptedActivities : public TKalmoraDailyActivityDialogForm
{
public:
    using TKalmoraDailyActivityDialogForm::TKalmoraDailyActivityDialogForm;
    std::function<TModalResult(TScriptedActivities *)> OnShow;
    // Without a script the dialog counts as cancelled, so it cannot block waiting for input.
    TModalResult ShowModal() override { return OnShow ? OnShow(this) : mrCancel; }
};

// Starts without demo rows and inserts two provider types with fixed IDs, so the tests can name
// them directly.
class ProviderTypeEndToEnd : public TClientEndToEnd
{
protected:
    int Office = 0;
    int User = 0;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        Office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        User = Server.AddUser(QStringLiteral("lead"), QStringLiteral("le4d-pw"), QString(), Office);
        Server.SetPrivilege(User, Office, 12200, 0x8000 | 1 | 2 | 4);
        Server.SetPrivilege(User, Office, 12201, 0x8000 | 1 | 2 | 4);
        Server.Exec(QStringLiteral("INSERT INTO PROVIDER_TYPE (ID, CODE, DESCRIPTION) VALUES (5, 'PT', 'Physical "
                                   "therapist'), (6, 'OT', 'Occupational therapist')"));
        // One activity for each type: a list for type 5 that showed two rows would have let the
        // other type's through.
        Server.Exec(QStringLiteral("INSERT INTO DAILY_ACTIVITIES (ID, PROVIDERTYPE_ID, DESCRIPTION, DELETED) VALUES "
                                   "(1, 5, 'Team meeting', 'N'), (2, 6, 'Home visits', 'N')"));
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("lead"), QStringLiteral("le4d-pw"), Office, true));
    }
};

} // namespace ProviderTypeEndToEndLocal

using ProviderTypeEndToEnd = ProviderTypeEndToEndLocal::ProviderTypeEndToEnd;
using ProviderTypeEndToEndLocal::TScriptedActivities;

// Runs the same dialog four times with a new script each time: add, delete but cancel, delete and
// restore.
TEST_F(ProviderTypeEndToEnd, ActivitiesAreAddedDeletedAndRestoredUnderTheirType)
{
    TScriptedActivities dialog;
    int newID = 0;
    // Captures by reference so that the new key outlives the script and can be used in the query
    // after the dialog has closed.
    dialog.OnShow = [&](TScriptedActivities *d) {
        EXPECT_EQ(d->Activities()->RecordCount(), 1);
        // Update has to come first, as it sets the enabled state that the next line reads.
        d->actAddActivity->Update();
        EXPECT_TRUE(d->actAddActivity->isEnabled());
        d->actAddActivity->Execute();
        d->grdActivities->SetCell(1, d->grdActivities->CurrentRow(), QStringLiteral("Equipment checks"));
        // The key is there before the save, while the row exists only in the dialog.
        newID = d->grdActivities->FieldByName(QStringLiteral("ID"), d->grdActivities->CurrentRow()).toInt();
        // mrOk is what makes Execute save; the next script shows that mrCancel drops the changes.
        return TModalResult(mrOk);
    };
    dialog.Execute(5, QStringLiteral("Physical therapist"));
    ASSERT_GT(newID, 0);
    // Type, mark and description run together: 5, N and "Equipment checks".
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PROVIDERTYPE_ID || DELETED || DESCRIPTION FROM DAILY_ACTIVITIES "
                                           "WHERE ID = ?"),
                            {newID})
                  .toString(),
              "5NEquipment checks");

    // Delete the team meeting and cancel: the server keeps it live.
    dialog.OnShow = [](TScriptedActivities *d) {
        // The team meeting and the activity saved by the first run.
        EXPECT_EQ(d->Activities()->RecordCount(), 2);
        // Row 0 is the team meeting, as the checks on ID 1 confirm.
        d->ToggleFlag(0);
        d->actDeleteActivities->Update();
        d->actDeleteActivities->Execute();
        return TModalResult(mrCancel);
    };
    dialog.Execute(5, QString());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM DAILY_ACTIVITIES WHERE ID = 1")).toString(), "N");

    dialog.OnShow = [](TScriptedActivities *d) {
        d->ToggleFlag(0);
        d->actDeleteActivities->Update();
        d->actDeleteActivities->Execute();
        return TModalResult(mrOk);
    };
    dialog.Execute(5, QString());
    // Joins the mark, the user who deleted and whether a stamp is set. IS NOT NULL yields 1, so
    // the expected text is Y, the user's ID and 1.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED || '/' || DELETED_BY || '/' || (DELETE_STAMP IS NOT NULL) "
                                           "FROM DAILY_ACTIVITIES WHERE ID = 1"))
                  .toString(),
              QStringLiteral("Y/%1/1").arg(User));

    // The deleted activity still comes back, and a second delete restores it.
    dialog.OnShow = [](TScriptedActivities *d) {
        EXPECT_EQ(d->Activities()->RecordCount(), 2);
        // Moves to activity 1 before the flag is set, so the second delete does not depend on
        // where the row stands in the list.
        EXPECT_TRUE(d->Activities()->Locate(QStringLiteral("ID"), 1));
        d->SetFlag(true, false);
        d->actDeleteActivities->Update();
        d->actDeleteActivities->Execute();
        return TModalResult(mrOk);
    };
    dialog.Execute(5, QString());
    // Joining NULL to a text gives NULL in SQL, so COALESCE puts "-" in its place; "N-" means that
    // the mark and the user are both gone.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED || COALESCE(DELETED_BY, '-') FROM DAILY_ACTIVITIES WHERE "
                                           "ID = 1"))
                  .toString(),
              "N-");
    // The activity of the other type has come through all four runs unchanged.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM DAILY_ACTIVITIES WHERE ID = 2")).toString(), "N");
}
