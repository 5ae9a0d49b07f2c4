// The main window's stay of a user against the development server
// in-process: the sign-in loop with the login dialog answered by code, the
// modules and caption of a signed-in window, the idle sign-out and the
// sign-out that ends the server session.
#include "Catalogue/KalmoraServices.h"
#include "Editors/OrbelEdits.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraInstantReminders.h"
#include "Shell/KalmoraLoginDialog.h"
#include "Shell/KalmoraMain.h"
#include "Modules/OrbelCustomModule.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Shell/KalmoraSessionEvents.h"
#include "Shell/KalmoraSignIn.h"
#include "SignInResources.h"
#include "KalmoraVersion.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QCoreApplication>
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

namespace {

using TSessionResources = TSignInResources;

// Each pass of the login dialog takes the next user name and password and
// notes the status line it showed; with none left the dialog is cancelled.
struct TScript
{
    std::deque<QPair<QString, QString>> Attempts;
    QStringList Statuses;
};

class TAnsweredLoginDialog : public TKalmoraLoginDialogForm
{
public:
    TAnsweredLoginDialog(TScript &AScript)
        : FScript(AScript)
    {
    }
    TModalResult ShowModal() override
    {
        FScript.Statuses << StatusBar->text();
        const auto attempt = FScript.Attempts.front();
        FScript.Attempts.pop_front();
        edtUserName->ChangeValue(attempt.first);
        edtPassword->ChangeValue(attempt.second);
        return mrOk;
    }

private:
    TScript &FScript;
};

class TAnsweredSignIn : public TKalmoraSignInLoop
{
public:
    explicit TAnsweredSignIn(TScript &AScript)
        : FScript(AScript)
    {
    }

protected:
    bool RunLoginDialog(QString &AUserName, QString &APassword, const QString &AMsg, int &ALocationID) override
    {
        if (FScript.Attempts.empty()) {
            FScript.Statuses << AMsg;
            return false;
        }
        TAnsweredLoginDialog dialog(FScript);
        if (!dialog.Execute(AUserName, APassword, AMsg, ALocationID))
            return false;
        AUserName = dialog.UserName();
        APassword = dialog.Password();
        return true;
    }

private:
    TScript &FScript;
};

class SessionEndToEnd : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    TScript Script;
    std::unique_ptr<TSessionResources> Res;
    std::unique_ptr<TKalmoraMainForm> W;

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Res = std::make_unique<TSessionResources>();
        ASSERT_NO_FATAL_FAILURE(
            Res->Connect(Server.Port(), QStringLiteral("203.0.113.5"), QStringLiteral("Test Server")));
        Seams::Set<std::unique_ptr<TKalmoraSignInLoop>()>(
            SignInLoopSeam, [this] { return std::make_unique<TAnsweredSignIn>(Script); });
        W = std::make_unique<TKalmoraMainForm>();
        W->show();
    }
    void TearDown() override
    {
        W.reset();
        Seams::Set(SignInLoopSeam, {});
        Res.reset();
    }
};

TEST_F(SessionEndToEnd, RefusedThenSignedInThenSignedOut)
{
    Script.Attempts = {{QStringLiteral("admin"), QStringLiteral("wrong")}, {QStringLiteral("admin"), QStringLiteral("admin")}};
    W->SignIn();
    ASSERT_EQ(Script.Statuses.size(), 2);
    EXPECT_EQ(Script.Statuses[1], QStringLiteral(" Access denied."));
    ASSERT_TRUE(W->FActived);
    EXPECT_GT(Res->User()->ID(), 0);
    EXPECT_EQ(Server.SessionCount(), 1);
    EXPECT_TRUE(W->windowTitle().contains(QStringLiteral(", Server: Test Server, Current User: ")))
        << W->windowTitle().toStdString();
    EXPECT_FALSE(W->actSignIn->isEnabled());
    EXPECT_TRUE(W->actSignout->isEnabled());
    EXPECT_TRUE(W->actResetPassword->isEnabled());
    // Every top menu the user can see is open to him (a hidden menu, such as
    // the forms menu of this build, stays disabled with its action).
    for (QAction *a : W->MainMenu->actions())
        if (a->isVisible()) {
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        }

    W->SignOut();
    EXPECT_FALSE(W->FActived);
    EXPECT_TRUE(Res->Token().isEmpty());
    EXPECT_EQ(Server.SessionCount(), 0);
    EXPECT_TRUE(W->actSignIn->isEnabled());
    EXPECT_FALSE(W->actSignout->isEnabled());
    EXPECT_EQ(W->windowTitle(), W->BaseCaption());

    // "Sign in" works again after the link was closed at the sign-out.
    Script.Attempts = {{QStringLiteral("admin"), QStringLiteral("admin")}};
    W->actSignIn->trigger();
    EXPECT_TRUE(W->FActived);
    EXPECT_EQ(Server.SessionCount(), 1);
    W->SignOut();
}

TEST_F(SessionEndToEnd, UnreadableAnswerIsASystemErrorAndCancelStaysSignedOut)
{
    Server.RegisterFunction(
        QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Login"),
        [](TKalmoraServer &, TKalmoraServer::TCall &) {
            TSOAReply r;
            r.Value = QStringLiteral("not json");
            return r;
        },
        Server.FunctionAccess(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Login")));
    Script.Attempts = {{QStringLiteral("admin"), QStringLiteral("admin")}};
    W->SignIn();
    ASSERT_EQ(Script.Statuses.size(), 2);
    EXPECT_EQ(Script.Statuses[1], QStringLiteral("System Error"));
    ASSERT_FALSE(Res->Shown.isEmpty());
    EXPECT_TRUE(Res->Shown.last().startsWith(QStringLiteral("Login|"))) << Res->Shown.last().toStdString();
    EXPECT_FALSE(W->FActived);
}

TEST_F(SessionEndToEnd, IdleLimitSignsTheUserOutOnTheServer)
{
    Script.Attempts = {{QStringLiteral("admin"), QStringLiteral("admin")}};
    W->SignIn();
    ASSERT_TRUE(W->FActived);
    Res->User()->Settings()->SetAutoLogoutInterval(1);
    W->AutoLogout({true});
    ASSERT_TRUE(W->AutoLogoutTimer->isActive());
    for (int i = 0; i < 3; ++i)
        W->AutoLogoutTimerTimer();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(W->FActived);
    EXPECT_EQ(Server.SessionCount(), 0);
    EXPECT_FALSE(W->AutoLogoutTimer->isActive());
}

TEST_F(SessionEndToEnd, LostSessionSignsOutAndAsksAgain)
{
    Script.Attempts = {{QStringLiteral("admin"), QStringLiteral("admin")}};
    W->SignIn();
    ASSERT_TRUE(W->FActived);
    Script.Statuses.clear();
    ASSERT_TRUE(W->InstantReminders);
    W->InstantReminders->SignedIn();
    ASSERT_TRUE(W->InstantReminders->TimerActive());
    W->HandleSessionLost(QStringLiteral("(SERVER) Session expired "));
    EXPECT_FALSE(W->FActived);
    EXPECT_FALSE(W->InstantReminders->TimerActive()) << "the lost session's reminders stop with it";
    EXPECT_EQ(Script.Statuses.size(), 1) << "the login dialog came back (and was cancelled)";
    EXPECT_TRUE(Res->Shown.contains(QStringLiteral("Kalmora V%1|Session expired").arg(KALMORA_VERSION)));
}


// A clinician's save the server refuses, waiting on the open client record:
// "Sign out" and "Exit" offer to discard it. Kept, he stays wholly signed in
// (session, news); discarded, he is signed out on the server and the row is
// as stored.
TEST_F(SessionEndToEnd, ARefusedSaveLetsTheUserDiscardItAndSignOut)
{
    (void)ModuleClassOf<TKalmoraClientDetailModule>();
    bool discard = false;
    Res->TaskDialogRunner = [&](TKTaskDialog &d) {
        const QString text = d.Instruction() + QLatin1Char(' ') + d.Content();
        Res->Shown << d.Title() + QLatin1Char('|') + text;
        if (!text.contains(QStringLiteral("discard")))
            return mrOk;
        return discard ? mrYes : mrNo;
    };
    Script.Attempts = {{QStringLiteral("cadams"), QStringLiteral("Claire#2026")}};
    W->SignIn();
    ASSERT_TRUE(W->FActived);
    const int client = Server.Scalar(QStringLiteral("SELECT MIN(I.CLIENT_ID) FROM INCIDENT I JOIN CLIENT CL ON CL.ID = "
                                                    "I.CLIENT_ID AND CL.LOCATION_ID = 1 WHERE I.PRIMARY_PROVIDERID = 221"))
                           .toInt();
    ASSERT_GT(client, 0);
    const QString city = Server.Scalar(QStringLiteral("SELECT CITY FROM CONTACT WHERE ID = ?"), {client}).toString();
    W->ModuleMgr->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {client, 1});
    TKCustomModule *module = W->ModuleMgr->ActiveModule();
    auto *record = module ? qobject_cast<TKalmoraClientDetailModuleForm *>(module->Form()) : nullptr;
    ASSERT_TRUE(record);
    Server.Exec(QStringLiteral("CREATE TRIGGER REFUSE_CONTACT BEFORE UPDATE ON CONTACT BEGIN SELECT RAISE(ABORT, "
                               "'The record is locked by another user.'); END"));
    record->edtCity->ChangeValue(QStringLiteral("Quillton"));
    ASSERT_TRUE(record->IsModified());

    for (QAction *leave : {W->actSignout, W->actExit}) {
        SCOPED_TRACE(leave->text().toStdString());
        Res->Shown.clear();
        try {
            leave->trigger();
        } catch (const std::exception &) {
            // As the application's handler would: told, and the window stays.
        }
        EXPECT_TRUE(Res->Shown.filter(QStringLiteral("discard")).size() == 1) << Res->Shown.join(u'\n').toStdString();
        EXPECT_TRUE(W->FActived);
        EXPECT_TRUE(W->isVisible());
        EXPECT_EQ(Server.SessionCount(), 1);
        EXPECT_TRUE(record->IsModified()) << "the edit is kept";
    }
    discard = true;
    W->actSignout->trigger();
    EXPECT_FALSE(W->FActived);
    EXPECT_TRUE(Res->Token().isEmpty());
    EXPECT_EQ(Server.SessionCount(), 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CITY FROM CONTACT WHERE ID = ?"), {client}).toString(), city);
    Server.Exec(QStringLiteral("DROP TRIGGER REFUSE_CONTACT"));
}
} // namespace
