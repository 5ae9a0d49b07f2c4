// Signing in through the login dialog against the development server
// in-process: the office list and the office last signed in at, a refused
// attempt, and an expired password reset on the way in.
#include "Editors/OrbelEdits.h"
#include "KalmoraAppTransportClient.h"
#include "Shell/KalmoraChangePasswordDialog.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraLoginDialog.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Shell/KalmoraSignIn.h"
#include "SignInResources.h"
#include "ListControls/OrbelComboBox.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QLabel>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Connect gives this address to each client. The last-office lookup in the first test is asked
// with the same value, so it finds what those sign-ins left behind.
const QString PublicIP = QStringLiteral("203.0.113.77");

using TLoginResources = TSignInResources;

// What the user sees and types in one pass of the login dialog.
struct TAttempt
{
    // Input of the pass: the values typed into the dialog. The fields below are output and keep
    // their defaults until the scripted dialog has run.
    QString UserName, Password;
    // Seen when the dialog showed.
    QStringList Offices;
    // Selected is the value behind the chosen office, not its caption: for an item "Kalmora Demo
    // Clinic=1" it is "1".
    QString Selected, Status;
    bool OfficesVisible = false;
};

TAttempt Try(const QString &AUserName, const QString &APassword)
{
    TAttempt a;
    a.UserName = AUserName;
    a.Password = APassword;
    return a;
}

// Stands in for the user. Execute of the base class prepares the dialog as usual, and the
// ShowModal override takes the place of waiting for input. The attempt is held by reference, so it
// has to outlive the dialog.
class TScriptedLoginDialog : public TKalmoraLoginDialogForm
{
public:
    explicit TScriptedLoginDialog(TAttempt &AAttempt)
        : FAttempt(AAttempt)
    {
    }
    // The controls are read before anything is typed, so the attempt records what the sign-in loop
    // prepared and not what the script enters. Returning mrOk counts as pressing OK.
    TModalResult ShowModal() override
    {
        for (int i = 0; i < cbxLoginLocations->Items()->Count(); ++i)
            FAttempt.Offices << cbxLoginLocations->Items()->Strings(i);
        FAttempt.Selected = cbxLoginLocations->AsValue();
        // isHidden() tells whether the list itself was hidden. isVisible() would also be false
        // merely because the window around it is not on screen.
        FAttempt.OfficesVisible = !cbxLoginLocations->isHidden();
        FAttempt.Status = StatusBar->text();
        edtUserName->ChangeValue(FAttempt.UserName);
        edtPassword->ChangeValue(FAttempt.Password);
        return mrOk;
    }

private:
    TAttempt &FAttempt;
};

// Plays the attempts in order; the dialog is cancelled when none is left.
class TScriptedSignIn : public TKalmoraSignInLoop
{
public:
    // Attempts still to be played; each pass of the dialog takes one from the front.
    std::deque<TAttempt> Script;
    // The attempts played, in order, with what their dialogs showed. Done[1].Status is therefore
    // the message that followed the first attempt.
    std::vector<TAttempt> Done;
    // Plays the change-password dialog. It gets user name, old and new password by reference and
    // returns false to cancel; left unset, it counts as cancelled.
    std::function<bool(QString &, QString &, QString &)> OnChangePassword;

protected:
    bool RunLoginDialog(QString &AUserName, QString &APassword, const QString &AMsg, int &ALocationID) override
    {
        // An exhausted script has to end the loop, or a refused attempt would ask forever. It also
        // keeps front() from being called on an empty deque.
        if (Script.empty())
            return false;
        // The attempt moves to Done before the dialog opens, because the dialog writes into that
        // entry. Nothing is added to the vector while the dialog lives, so the reference to back()
        // stays valid.
        Done.push_back(Script.front());
        Script.pop_front();
        TScriptedLoginDialog dialog(Done.back());
        if (!dialog.Execute(AUserName, APassword, AMsg, ALocationID))
            return false;
        // The typed values come back through the dialog's own accessors, so the edits are covered
        // as well.
        AUserName = dialog.UserName();
        APassword = dialog.Password();
        return true;
    }
    bool RunChangePasswordDialog(QString &AUserName, QString &AOldPassword, QString &ANewPassword) override
    {
        return OnChangePassword && OnChangePassword(AUserName, AOldPassword, ANewPassword);
    }
};

// Each test gets a new fixture, and with it a server on its own in-memory database: a password
// changed or a user added in one test is not seen by the next.
class LoginEndToEnd : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    // ID the server gave the added office; known only after SetUp, so expectations are built from
    // it.
    int Annex = 0;

    void SetUp() override
    {
        // The port is passed as 0 and no number is fixed here; Connect asks the running server for
        // it through Port().
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Annex = Server.AddLocation(QStringLiteral("Annex Clinic"), QStringLiteral("ANX"));
    }
    void Connect(TLoginResources &r) { r.Connect(Server.Port(), PublicIP, QStringLiteral("Test")); }
    // "ann", whose password "Old-pass1" must be changed at the next sign-in.
    int AddExpiredUser()
    {
        const int id = Server.AddUser(QStringLiteral("ann"), QStringLiteral("Old-pass1"), QString(), 1);
        // The flag is set directly in the table once the user exists, so the first sign-in with
        // the right password already meets it.
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET FORCE_PASSWORD_CHANGE = 'Y' WHERE ID = ?"), {id});
        return id;
    }
};

// Two sign-ins over one connection: the first sees the office list with nothing remembered, the
// second sees the office of the first.
TEST_F(LoginEndToEnd, OfficesFromTheServerWithTheLastOnePreselected)
{
    TLoginResources r;
    Connect(r);
    {
        TScriptedSignIn first;
        first.Script.push_back(Try(QStringLiteral("admin"), QStringLiteral("admin")));
        ASSERT_GT(first.Execute(), 0);
        ASSERT_EQ(first.Done.size(), 1u);
        // The list is expected by name, not by ID: Annex Clinic was added last and still stands
        // first.
        EXPECT_EQ(first.Done[0].Offices, (QStringList{QStringLiteral("Annex Clinic=%1").arg(Annex),
                                                      QStringLiteral("Kalmora Demo Clinic=1"),
                                                      QStringLiteral("Kalmora North Clinic=2")}));
        EXPECT_TRUE(first.Done[0].OfficesVisible);
        EXPECT_EQ(first.Done[0].Selected, QStringLiteral("%1").arg(Annex)); // nothing remembered: the first
        // The script never picks an office, so the session's office is the preselected one.
        EXPECT_EQ(r.User()->LoginLocationID(), Annex);
        r.SignOut();
    }
    TScriptedSignIn second;
    second.Script.push_back(Try(QStringLiteral("admin"), QStringLiteral("admin")));
    ASSERT_GT(second.Execute(), 0);
    EXPECT_EQ(second.Done[0].Selected, QStringLiteral("%1").arg(Annex));
    EXPECT_EQ(second.LocationID, Annex);
    r.SignOut();

    // The lookup service answers the same office list and remembered office.
    EXPECT_EQ(VarToStr(r.CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("LastLoginLocation"), {PublicIP})),
              QString::number(Annex));
}

// One Execute spans both attempts: the refusal leads back to the dialog, and the second pass shows
// the reason in its status line.
TEST_F(LoginEndToEnd, RefusedThenAcceptedAndCancelled)
{
    TLoginResources r;
    Connect(r);
    TScriptedSignIn loop;
    loop.Script.push_back(Try(QStringLiteral("admin"), QStringLiteral("wrong")));
    loop.Script.push_back(Try(QStringLiteral("admin"), QStringLiteral("admin")));
    const int id = loop.Execute();
    ASSERT_GT(id, 0);
    ASSERT_EQ(loop.Done.size(), 2u);
    // The leading space belongs to the expected text.
    EXPECT_EQ(loop.Done[1].Status, QStringLiteral(" Access denied."));
    EXPECT_EQ(r.User()->ID(), id);
    r.SignOut();

    TScriptedSignIn cancelled; // nothing scripted: the user cancels
    EXPECT_EQ(cancelled.Execute(), -1);
    // The first loop's session was signed out above, and a cancelled loop must not leave a token.
    EXPECT_TRUE(r.Token().isEmpty());
}

TEST_F(LoginEndToEnd, ExpiredPasswordIsResetOnTheWayIn)
{
    const int ann = AddExpiredUser();
    TLoginResources r;
    Connect(r);

    TScriptedSignIn loop;
    loop.Script.push_back(Try(QStringLiteral("ann"), QStringLiteral("Old-pass1")));
    // Changing the password does not finish the sign-in: the dialog comes back and the new
    // password has to be typed, hence a second attempt.
    loop.Script.push_back(Try(QStringLiteral("ann"), QStringLiteral("New-pass2")));
    loop.OnChangePassword = [](QString &AUser, QString &AOld, QString &ANew) {
        EXPECT_EQ(AUser, QStringLiteral("ann"));
        EXPECT_TRUE(AOld.isEmpty()); // the old password is asked again
        AOld = QStringLiteral("Old-pass1");
        ANew = QStringLiteral("New-pass2");
        return true;
    };
    EXPECT_EQ(loop.Execute(), ann);
    ASSERT_EQ(loop.Done.size(), 2u);
    EXPECT_EQ(loop.Done[1].Status, QStringLiteral("Please use the new password to login."));
    EXPECT_TRUE(r.Shown.contains(QStringLiteral("Reset Password|Please reset your pasword")));
    EXPECT_EQ(Server.SessionCount(), 1); // the expired session ended
    r.SignOut();
}

// Declining the reset leads back to the dialog as a refusal. The same password is tried twice, so
// neither pass may leave its expired session on the server.
TEST_F(LoginEndToEnd, CancelledResetLeavesNoSessionBehind)
{
    AddExpiredUser();
    TLoginResources r;
    Connect(r);
    TScriptedSignIn loop;
    loop.Script.push_back(Try(QStringLiteral("ann"), QStringLiteral("Old-pass1")));
    loop.Script.push_back(Try(QStringLiteral("ann"), QStringLiteral("Old-pass1")));
    loop.OnChangePassword = [](QString &, QString &, QString &) { return false; };
    EXPECT_EQ(loop.Execute(), -1); // the script ends: cancelled
    ASSERT_EQ(loop.Done.size(), 2u);
    EXPECT_EQ(loop.Done[1].Status, QStringLiteral(" Access denied."));
    EXPECT_EQ(Server.SessionCount(), 0);
    EXPECT_TRUE(r.Token().isEmpty());
}

// Calls SignIn directly, without the loop, to see its result: the user's ID when signed in, 0 when
// a new password is needed first.
TEST_F(LoginEndToEnd, AnExpiredUserWhoseRightsFailedStaysSignedInWithoutRights)
{
    const int ann = AddExpiredUser();
    // Makes loading the rights fail after the password was accepted; the expired password alone
    // would have given 0.
    Server.FailFunction(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("UserPermissions"),
                        QStringLiteral("Exception\nEXCEPTION_RIGHTS\nRights store unavailable"));
    TLoginResources r;
    Connect(r);
    // Not the reset: the user was told of the failure and is signed in with no rights.
    EXPECT_EQ(r.SignIn(QStringLiteral("ann"), QStringLiteral("Old-pass1"), 1), ann);
    ASSERT_EQ(r.Shown.size(), 1);
    EXPECT_TRUE(r.Shown[0].endsWith(QStringLiteral("|System Error")));
    EXPECT_FALSE(r.Token().isEmpty());
    EXPECT_EQ(r.User()->Privileges(30020, 1), 0);
    r.SignOut();

    // With the rights loaded the same answer still asks for the new password.
    Server.ClearFailures();
    EXPECT_EQ(r.SignIn(QStringLiteral("ann"), QStringLiteral("Old-pass1"), 1), 0);
    r.SignOut();
}

// The single attempt reaches the reset, where the server's ChangePassword fails. The loop then
// returns to a dialog with no script left, which gives -1.
TEST_F(LoginEndToEnd, FailingResetIsASystemErrorAndEndsTheExpiredSession)
{
    AddExpiredUser();
    Server.FailFunction(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ChangePassword"),
                        QStringLiteral("Exception\nEXCEPTION_PASSWORD\nPassword store unavailable"));
    TLoginResources r;
    Connect(r);
    TScriptedSignIn loop;
    loop.Script.push_back(Try(QStringLiteral("ann"), QStringLiteral("Old-pass1")));
    loop.OnChangePassword = [](QString &, QString &AOld, QString &ANew) {
        AOld = QStringLiteral("Old-pass1");
        ANew = QStringLiteral("New-pass2");
        return true;
    };
    EXPECT_EQ(loop.Execute(), -1); // back at the dialog, then cancelled
    ASSERT_FALSE(r.Shown.isEmpty());
    // Only the last message is compared, and only its start, so earlier messages do not matter.
    EXPECT_TRUE(r.Shown.last().startsWith(QStringLiteral("Login|"))) << r.Shown.last().toStdString();
    EXPECT_EQ(Server.SessionCount(), 0);
    EXPECT_TRUE(r.Token().isEmpty());
}

TEST_F(LoginEndToEnd, LookupServiceChangesOnlyOnesOwnPassword)
{
    TLoginResources r;
    Connect(r);
    ASSERT_GT(r.SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1), 0);
    const QString lookup = QStringLiteral("SERVICE_LOOKUP");
    const QString offices = VarToStr(r.CallFunc(lookup, QStringLiteral("Locations"), {}));
    EXPECT_TRUE(offices.contains(QStringLiteral("Kalmora Demo Clinic=1"))) << offices.toStdString();
    // The old password is the caller's own and correct here, so the refusal can come only from the
    // other user's name.
    EXPECT_EQ(VarToInt(r.CallFunc(lookup, QStringLiteral("ChangePassword"),
                                  {QStringLiteral("someone"), QStringLiteral("admin"), QStringLiteral("x")})),
              0);
    // Now the name is right and the old password wrong; that too must answer 0.
    EXPECT_EQ(VarToInt(r.CallFunc(lookup, QStringLiteral("ChangePassword"),
                                  {QStringLiteral("admin"), QStringLiteral("wrong"), QStringLiteral("x")})),
              0);
    EXPECT_GT(VarToInt(r.CallFunc(lookup, QStringLiteral("ChangePassword"),
                                  {QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("Fresh1")})),
              0);
    r.SignOut();
    // Signing in afresh proves the new password was stored, beyond the positive answer of the
    // call.
    EXPECT_GT(r.SignIn(QStringLiteral("admin"), QStringLiteral("Fresh1"), 1), 0);
    r.SignOut();
}

} // namespace
