// Security administration: the role and user lists follow the detail screens'
// rights and search through the server; an account is checked before it is
// sent.
#include "../ScreenBases/ScreenFixtures.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraSecurityLists.h"
#include "Shell/KalmoraSecurityRoleDetail.h"
#include "Shell/KalmoraSecurityUserCheck.h"
#include "SecurityRows.h"
#include "StringList.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a settings set of one posted row. The special-character rule is always written as "Y" or
// "N", so a case that leaves it out still carries an explicit "N" rather than a null.
TMemTable *Settings(int AMinLength, bool ASpecial = false)
{
    auto *t = new TMemTable;
    t->FieldDefs().Add("PW_MIN_LENGTH", ftInteger);
    t->FieldDefs().Add("PW_SPECIAL_CHAR_REQUIRED", ftString, 1);
    t->CreateDataSet();
    t->Append();
    t->FieldByName("PW_MIN_LENGTH")->SetAsInteger(AMinLength);
    t->FieldByName("PW_SPECIAL_CHAR_REQUIRED")->SetAsString(ASpecial ? "Y" : "N");
    t->Post();
    return t;
}

// Rights are pairs of a right number and a bit mask. Sign-in and both answers have to be in place
// before Open, because opening already loads the rows. The result is null when the module doesn't
// open or its form has another class, so callers assert on it before using it.
TKalmoraSecurityUserListModuleForm *OpenUserList(TScreenHost &AHost, const QList<QPair<int, int>> &ARights)
{
    AHost.Resources.SignInWith(ARights);
    // The host loads the view twice: when the module is shown and when it is refreshed.
    for (int i = 0; i < 2; ++i)
        AHost.Resources.Answer("KALMORA_USERS", QVariant(), UserRows({10, 20, 30}));
    TKCustomModule *module = AHost.Open("M_8_2");
    return module ? qobject_cast<TKalmoraSecurityUserListModuleForm *>(module->Form()) : nullptr;
}

} // namespace

TEST(SecurityListTest, NewAndDeleteFollowTheDetailScreensRights)
{
    // The list screen's right (11190) and the detail screen's right (11191) are set apart on
    // purpose. In the first case the list mask holds bits 1 and 4, yet both actions stay off
    // because the detail mask has neither. Bit 1 in the detail mask turns New on, bit 4 turns
    // Delete on.
    struct
    {
        int ListMask, DetailMask;
        bool CanAdd, CanDelete;
    } cases[] = {{1 | 4 | 0x8000, 0x8000, false, false}, {0x8000, 1 | 0x8000, true, false}, {0x8000, 4, false, true}};
    for (const auto &c : cases) {
        TScreenHost host;
        auto *form = OpenUserList(host, {{11190, c.ListMask}, {11191, c.DetailMask}});
        ASSERT_TRUE(form);
        // Enabled is read after Update, which works out the action's state again; without the call
        // the check would see the state from before.
        form->actNewRecord->Update();
        EXPECT_EQ(form->actNewRecord->Enabled(), c.CanAdd) << c.DetailMask;
        form->actDeleteRecords->Update();
        EXPECT_FALSE(form->actDeleteRecords->Enabled()) << "nothing flagged";
        // Delete needs two things at once, the right and a flagged row. Only after this flag can
        // the third case turn true, while the first two must stay false.
        form->grdList->SetSelected(1, true);
        form->actDeleteRecords->Update();
        EXPECT_EQ(form->actDeleteRecords->Enabled(), c.CanDelete) << c.DetailMask;
    }
}

TEST(SecurityListTest, UserSearchSendsUpperCaseAndMarksTheHits)
{
    TScreenHost host;
    auto *form = OpenUserList(host, {{11190, 0x8000}, {11191, 0x8000}});
    ASSERT_TRUE(form);

    form->edtUserNameButtonClick(); // empty edit: nothing is asked
    EXPECT_EQ(host.Resources.CallCount("SearchUser"), 0);

    // The server answers with IDs, one to a line. 30 comes first although it is the last row of
    // the list, so the cursor check below shows that the first ID of the answer is taken and not
    // the topmost hit.
    host.Resources.Answer("SearchUser", QStringLiteral("30\n10"));
    form->edtUserName->setText("ab");
    form->edtUserNameButtonClick();
    const TScreenCall *call = host.Resources.LastCall("SearchUser");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->Args, QVariantList{"AB"});
    EXPECT_EQ(form->SearchResults()->Count(), 2);
    ASSERT_TRUE(form->dsGrid->DataSet());
    EXPECT_EQ(form->dsGrid->DataSet()->FieldByName("ID")->AsInteger(), 30);
    // Row 0 holds ID 10, which is in the answer, and row 1 holds ID 20, which is not.
    EXPECT_TRUE(form->IsSearchHit(0));
    EXPECT_FALSE(form->IsSearchHit(1));

    // Entering a search edit starts over.
    form->edtProvider->setText("x");
    // Entering the user name edit also empties the provider edit, so text from one kind of search
    // can't linger beside the other.
    form->edtUserNameEnter();
    EXPECT_EQ(form->SearchResults()->Count(), 0);
    EXPECT_TRUE(form->edtUserName->text().isEmpty());
    EXPECT_TRUE(form->edtProvider->text().isEmpty());
}

// A search by the edit's button runs once, though its hit takes the focus out
// of the edit; Return is a request of its own.
TEST(SecurityListTest, AButtonSearchWhoseHitTakesTheFocusRunsOnce)
{
    TScreenHost host;
    auto *form = OpenUserList(host, {{11190, 0x8000}, {11191, 0x8000}});
    ASSERT_TRUE(form);
    // Qt gives keyboard focus only inside an active window. Without this wait the hasFocus checks
    // could fail for reasons that have nothing to do with the search.
    QWidget *window = form->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The view's activation, posted by the showing, is over before the user types.
    QCoreApplication::processEvents();

    form->edtUserName->setFocus();
    host.Resources.Answer("SearchUser", QStringLiteral("30"));
    QTest::keyClicks(form->edtUserName, "ab");
    QAction *button = form->edtUserName->findChild<QAction *>(QStringLiteral("edtUserNameButton"));
    ASSERT_TRUE(button);
    // The button's action is triggered while the edit still holds typed text. The events are then
    // processed before counting, so that a second search queued by the loss of focus would show up
    // in the count.
    button->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grdList->hasFocus());
    EXPECT_EQ(host.Resources.CallCount("SearchUser"), 1);

    form->edtUserName->setFocus();
    host.Resources.Answer("SearchUser", QStringLiteral("30"));
    QTest::keyClicks(form->edtUserName, "ab");
    QTest::keyClick(form->edtUserName, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grdList->hasFocus());
    // The count runs on from the first half: one search by the button plus one by Return. Return
    // also moves the focus to the grid, and a search repeated on leaving the edit would make it 3.
    EXPECT_EQ(host.Resources.CallCount("SearchUser"), 2);
    window->hide();
}

// The name is checked first. "abcd" is passed as a typed password, but the settings are never
// requested, so a taken name is the only fault reported.
TEST(SecurityUserCheckTest, DuplicateNameStopsBeforeThePassword)
{
    TScreenHost host;
    TKalmoraModuleForm form;
    host.Resources.Answer("CheckDuplicatedUsers", 1);
    const TKalmoraUserRecordFault f = CheckUserRecord(&form, "jsmith", 12, "abcd", true);
    EXPECT_EQ(f.Field, TKalmoraUserRecordFault::TField::UserName);
    EXPECT_EQ(f.Title, "Security User");
    EXPECT_EQ(f.Instruction, "Invalid user name.");
    EXPECT_EQ(f.Message, "The user name is already used by others.");
    EXPECT_EQ(host.Resources.LastCall("CheckDuplicatedUsers")->Args, (QVariantList{"jsmith", 12}));
    EXPECT_EQ(host.Resources.CallCount("GLOBAL_SETTING"), 0);
}

TEST(SecurityUserCheckTest, PasswordRules)
{
    // A null Settings means that the request for the rules brings back no data set. Typed
    // separates a password emptied by the user, which is held against the rules, from one never
    // touched, which is not. The last special-character case shows that neither a space nor "~"
    // counts as special, while "#" does.
    struct
    {
        TMemTable *Settings;
        QString Password;
        bool Typed;
        QString Message;
    } cases[] = {
        {Settings(8), "abcd", true, "The password must be at least 8 characters long."},
        {Settings(0), "", true, ""},
        {Settings(0, true), "ab#c", true, ""},
        {Settings(0, true), "ab ~c", true, "The password must include at least one special character."},
        // no settings row: fail closed
        {nullptr, "Secret#1", true, KalmoraPasswordRulesUnreadable},
        // nothing typed: the stored password stays and nothing is read
        {nullptr, "", false, ""},
    };
    for (const auto &c : cases) {
        TScreenHost host;
        TKalmoraModuleForm form;
        host.Resources.Answer("CheckDuplicatedUsers", 0);
        host.Resources.Answer("GLOBAL_SETTING", QVariant(), c.Settings);
        const TKalmoraUserRecordFault f = CheckUserRecord(&form, "jsmith", 12, c.Password, c.Typed);
        EXPECT_EQ(f.Message, c.Message) << c.Password.toStdString();
        EXPECT_EQ(f.Failed(), !c.Message.isEmpty());
        // The rules are read once for each typed password, even an empty one, and not at all
        // otherwise.
        EXPECT_EQ(host.Resources.CallCount("GLOBAL_SETTING"), c.Typed ? 1 : 0);
    }
}

TEST(SecurityListTest, RoleListOpensTheRoleDetailForANewRoleOrTheCurrentRow)
{
    TScreenHost host;
    host.Resources.SignInWith({{11200, 0x8000}, {11201, 1 | 0x8000}});
    for (int i = 0; i < 2; ++i)
        host.Resources.Answer("KALMORA_ROLES", QVariant(), UserRows({0, 40}));
    TKCustomModule *list = host.Open("M_8_1");
    ASSERT_TRUE(list);
    auto *form = qobject_cast<TKalmoraSecurityRoleListModuleForm *>(list->Form());
    ASSERT_TRUE(form);

    // OpenCurrentRow works on the data set's current row. An ID of 0 counts as no ID, so the list
    // stays the active module.
    form->OpenCurrentRow(); // the first row has no ID
    EXPECT_EQ(host.Manager->ActiveModule(), list);

    // Moves the cursor to the row with ID 40, which then has to reach the detail module as its
    // RoleID context.
    form->dsGrid->DataSet()->Last();
    form->OpenCurrentRow();
    TKCustomModule *detail = host.Manager->ActiveModule();
    ASSERT_TRUE(detail && detail != list);
    EXPECT_EQ(detail->ClassType()->ModuleName(), "M_0_V");
    EXPECT_EQ(detail->GetContexts("RoleID").toInt(), 40);
    EXPECT_TRUE(qobject_cast<TKalmoraSecurityRoleDetailModuleForm *>(detail->Form()));
}
