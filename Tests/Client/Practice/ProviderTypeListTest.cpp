// Provider types and their daily activities: the list archives flagged types
// without a question and offers the activities only with their right; the
// dialog swaps the deleted marks of flagged rows, sends nothing on Cancel and
// gives a new activity its key, type and live mark.
#include "../Shell/ScreenBases/ScreenFixtures.h"

#include "DB.h"
#include "Grid/OrbelDBGrid.h"
#include "Practice/KalmoraProviderTypeListModule.h"
#include "StringList.h"

#include <QDateTime>
#include <QLabel>
#include <functional>
#include <gtest/gtest.h>

namespace ProviderTypeListTestLocal {

// Tests the daily-activities dialog and the provider-type list that opens it. The subclass answers
// the modal call with a script and copies the rows handed to SendChanges, since the dialog's data
// set is gone once Execute returns. Activities() and Types() supply the rows, which are queued
// before a dialog or screen opens. The dialog tests then follow flags, deletion and a new row up
// to OK or Cancel, and the list test runs once without and once with the activities right.
class TScriptedActivities : public TKalmoraDailyActivityDialogForm
{
public:
    using TKalmoraDailyActivityDialogForm::TKalmoraDailyActivityDialogForm;
    std::function<TModalResult(TScriptedActivities *)> OnShow;
    int Sent = 0;
    // ID, type and deleted mark of each row, as text, from the latest send.
    QList<QStringList> SentRows;
    TModalResult ShowModal() override { return OnShow ? OnShow(this) : mrCancel; }

protected:
    void SendChanges(TDataSet *ADataSet) override
    {
        ++Sent;
        // Emptied first, so a second send would replace the rows instead of adding to them.
        SentRows.clear();
        // Walks the whole data set, not just its changes, and leaves the cursor at the end.
        for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next())
            SentRows << QStringList{ADataSet->FieldByName("ID")->AsString(),
                                    ADataSet->FieldByName("PROVIDERTYPE_ID")->AsString(),
                                    ADataSet->FieldByName("DELETED")->AsString()};
    }
};

// Activity 1 deleted earlier, activity 2 live, both of type 5.
TDataSet *Activities()
{
    TMemTable *t = TFakeResources::Table("SERVICE_HOUSEKEEPING", "DAILY_ACTIVITIES");
    for (int id : {1, 2}) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(id);
        t->FieldByName("PROVIDERTYPE_ID")->SetAsInteger(5);
        t->FieldByName("DESCRIPTION")->SetAsString(id == 1 ? "Home visits" : "Team meeting");
        t->FieldByName("DELETED")->SetAsString(id == 1 ? "Y" : "N");
        // The live activity keeps a null stamp and user, so the test can tell marks set by the
        // command from loaded ones.
        if (id == 1) {
            t->FieldByName("DELETE_STAMP")->SetAsDateTime(QDateTime(QDate(2026, 11, 2), QTime(8, 0)));
            t->FieldByName("DELETED_BY")->SetAsInteger(3);
        }
        t->Post();
    }
    t->First();
    return t;
}

// ID 6 sits at row 1, which is the row the list test flags and expects to be archived.
TDataSet *Types()
{
    TMemTable *t = TFakeResources::Table("SERVICE_HOUSEKEEPING", "PROVIDER_TYPE");
    for (int id : {5, 6}) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(id);
        t->FieldByName("CODE")->SetAsString(id == 5 ? "PT" : "OT");
        t->FieldByName("DESCRIPTION")->SetAsString(id == 5 ? "Physical therapist" : "Occupational therapist");
        t->Post();
    }
    t->First();
    return t;
}

} // namespace ProviderTypeListTestLocal

using ProviderTypeListTestLocal::Activities;
using ProviderTypeListTestLocal::TScriptedActivities;
using ProviderTypeListTestLocal::Types;

// Flags a deleted and a live activity together, runs the command once and cancels, so the swapped
// marks are seen in the dialog but not sent.
TEST(DailyActivityDialogTest, DeleteSwapsBothMarksAndCancelSendsNothing)
{
    TScreenHost host;
    host.Resources.SignInWith({{12201, 1 | 2 | 4 | 0x8000}});
    host.Resources.Answer("DAILY_ACTIVITIES", QVariant(), Activities());
    TScriptedActivities dialog;
    QString title;
    dialog.OnShow = [&](TScriptedActivities *d) {
        title = d->lblTitle->text();
        // With no row flagged, the delete action has nothing to work on and is not enabled.
        EXPECT_FALSE(d->actDeleteActivities->Update() && d->actDeleteActivities->isEnabled());
        d->ToggleFlag(0);
        d->ToggleFlag(1);
        EXPECT_EQ(d->Selections()->Count(), 2);
        d->actDeleteActivities->Update();
        EXPECT_TRUE(d->actDeleteActivities->isEnabled());
        d->actDeleteActivities->Execute();
        TDataSet *rows = d->Activities();
        // Finds the rows by key, so the checks do not depend on where the command left the cursor.
        EXPECT_TRUE(rows->Locate("ID", 1));
        EXPECT_EQ(rows->FieldByName("DELETED")->AsString(), "N");
        EXPECT_TRUE(rows->FieldByName("DELETE_STAMP")->IsNull());
        EXPECT_TRUE(rows->FieldByName("DELETED_BY")->IsNull());
        EXPECT_TRUE(rows->Locate("ID", 2));
        EXPECT_EQ(rows->FieldByName("DELETED")->AsString(), "Y");
        EXPECT_FALSE(rows->FieldByName("DELETE_STAMP")->IsNull());
        // 7 cannot come from the loaded rows, whose deleted one carries user 3, so the command
        // itself wrote it.
        EXPECT_EQ(rows->FieldByName("DELETED_BY")->AsInteger(), 7);
        EXPECT_EQ(d->Selections()->Count(), 0);
        return TModalResult(mrCancel);
    };
    dialog.Execute(5, "Physical therapist");
    EXPECT_EQ(title, "Daily Activities for Physical therapist");
    const TFakeCall *open = host.Resources.LastCall("DAILY_ACTIVITIES");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->Params, QStringList{"ProviderTypeID"});
    EXPECT_EQ(open->Args, QVariantList{5});
    EXPECT_EQ(dialog.Sent, 0);
    // Execute lets go of its data set before it returns, so callers cannot read the rows
    // afterwards.
    EXPECT_FALSE(dialog.Activities());

    // A type not saved yet has nothing to open.
    dialog.Execute(0, "New");
    // Still the one call from the first run: the key 0 stops Execute before it asks the server.
    EXPECT_EQ(host.Resources.CallCount("DAILY_ACTIVITIES"), 1);
}

TEST(DailyActivityDialogTest, NewActivityIsSavedWithItsTypeAndLiveOnOk)
{
    TScreenHost host;
    host.Resources.SignInWith({{12201, 1 | 2 | 0x8000}});
    host.Resources.Answer("DAILY_ACTIVITIES", QVariant(), Activities());
    // The key the new activity will receive; the dialog asks for it through the sequence call
    // checked below.
    host.Resources.Answer("GetValue", 77);
    TScriptedActivities dialog;
    dialog.OnShow = [](TScriptedActivities *d) {
        // No delete right: flagged rows stay as they are.
        d->SetFlag(true, true);
        EXPECT_EQ(d->Selections()->Count(), 2);
        d->actDeleteActivities->Update();
        EXPECT_FALSE(d->actDeleteActivities->isEnabled());
        d->actAddActivity->Update();
        EXPECT_TRUE(d->actAddActivity->isEnabled());
        d->actAddActivity->Execute();
        // Adding makes the new row current, so the description goes into it and not into a loaded
        // activity.
        d->grdActivities->SetCell(1, d->grdActivities->CurrentRow(), QStringLiteral("Equipment checks"));
        return TModalResult(mrOk);
    };
    dialog.Execute(5, "");
    EXPECT_EQ(host.Resources.LastCall("GetValue")->Args, (QVariantList{"SEQ_DAILYACTIVITY", 1}));
    ASSERT_EQ(dialog.Sent, 1);
    // The two loaded activities and the new one; the row already marked deleted is part of the
    // send too.
    ASSERT_EQ(dialog.SentRows.size(), 3);
    // 77 is the sequence value, 5 the type passed to Execute, and "N" the live mark set without
    // the user's help.
    EXPECT_EQ(dialog.SentRows.last(), (QStringList{"77", "5", "N"}));
    // The flagged row went through unchanged, which shows that the flags alone alter nothing.
    EXPECT_EQ(dialog.SentRows.first(), (QStringList{"1", "5", "Y"}));
}

TEST(ProviderTypeListTest, FlaggedTypesAreArchivedAtOnceAndActivitiesNeedTheirRight)
{
    // Both passes have the same rights on the list itself, so a difference in the activities
    // action comes from the second right.
    for (const bool activitiesRight : {false, true}) {
        SCOPED_TRACE(activitiesRight);
        TScreenHost host;
        QList<QPair<int, int>> rights{{12200, 1 | 2 | 4 | 0x8000}};
        if (activitiesRight)
            rights << qMakePair(12201, 0x8000);
        host.Resources.SignInWith(rights);
        for (int i = 0; i < 3; ++i)
            host.Resources.Answer("PROVIDER_TYPE", QVariant(), Types());
        TKCustomModule *module = host.Open("M_2_8");
        ASSERT_TRUE(module);
        auto *form = qobject_cast<TKalmoraProviderTypeListModuleForm *>(module->Form());
        ASSERT_TRUE(form);
        EXPECT_EQ(host.LastStatus(), "2 type(s)");
        EXPECT_EQ(form->actDeleteRecords->Hint(), "Delete selected provider type(s)");
        EXPECT_FALSE(form->actPrint->isVisible());
        form->actDailyActivities->Update();
        EXPECT_EQ(form->actDailyActivities->isEnabled(), activitiesRight);

        form->grdList->SetSelected(1, true);
        // The handler takes the key by reference and sets it to 0 to say it was used, so the grid
        // does not act on it again.
        int key = Qt::Key_Delete;
        form->grdList->OnKeyDown(form->grdList, key, {});
        EXPECT_EQ(key, 0);
        ASSERT_EQ(host.Resources.CallCount("ArchiveRecord"), 1);
        EXPECT_EQ(host.Resources.LastCall("ArchiveRecord")->Args, (QVariantList{"TBL_PROVIDERTYPE", "6"}));
        // Archiving runs from the key press alone, without asking the user first.
        EXPECT_TRUE(host.Resources.Questions.isEmpty());
    }
}
