// Sign-in, sign-out, idle auto-logout and the session events of the main
// window.
#include "Shell/KalmoraMain.h"

#include "Exceptions.h"
#include "Finally.h"
#include "KalmoraAppTransportClient.h"
#include "Shell/KalmoraAvailableServersDialog.h"
#include "Shell/KalmoraChangePasswordDialog.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraInstantReminders.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSessionEvents.h"
#include "Shell/KalmoraSignIn.h"
#include "KalmoraVersion.h"
#include "Messages.h"
#include "Modules/OrbelFormContainer.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace {

const QString InstantRemindersTopic = QStringLiteral("MSG.KALMORA.CLIENT.INSTANTREMINDERS.UPDATE");
const QString Security = QLatin1String(KalmoraServiceNames::Security);
const QString ResetTitle = QStringLiteral("Reset Password");

TKalmoraGlobalResources *Resources()
{
    return dynamic_cast<TKalmoraGlobalResources *>(KalmoraCustomResources);
}

TKalmoraUser *SignedInUser()
{
    TKalmoraUser *user = KalmoraCustomResources ? KalmoraCustomResources->User() : nullptr;
    return user && user->ID() > 0 ? user : nullptr;
}

void Subscribe(QObject *AWindow, bool ASubscribe)
{
    if (auto *res = Resources())
        if (auto *client = res->TransportClient()) {
            if (ASubscribe)
                client->SubscribeMessage(InstantRemindersTopic, AWindow);
            else
                client->UnsubscribeMessage(InstantRemindersTopic, AWindow);
        }
}

void ShowPasswordResetFailed()
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(
            mtError, ResetTitle, QStringLiteral("Falied to reset password."),
            QStringLiteral("Access Denied, the user name/password combination doesn't match with what's in the "
                           "system."));
}

// Restores the arrow however the block it guards is left.
struct TWaitCursor
{
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// ---------------------------------------------------------------------------
// Signing in.

void TKalmoraMainForm::SignIn()
{
    if (!KalmoraCustomResources)
        return;
    FSessionEnding = false;
    std::unique_ptr<TKalmoraSignInLoop> loop =
        Seams::Call(SignInLoopSeam, [] { return std::make_unique<TKalmoraSignInLoop>(); });
    if (!loop || loop->Execute() <= 0)
        return; // cancelled: the window stays signed out
    // The window counts as signed in even when starting the modules fails, so
    // that "Sign out" can clean up.
    TFinally activate{[this] { FActived = true; }};
    TWaitCursor wait;
    ModuleMgr->Start();
    Subscribe(this, true);
    if (InstantReminders)
        InstantReminders->SignedIn();
}

void TKalmoraMainForm::ModuleMgrStart()
{
    if (pnlWorkSpace)
        pnlWorkSpace->update();
    setWindowTitle(SignedInCaption());
    UpdateSettings({});
    ShowSignedInLook();
}

// ---------------------------------------------------------------------------
// Signing out.

// A save the server refuses is offered for discarding, as when the screen is
// left: the user is never held signed in by it.
void TKalmoraMainForm::SignOut()
{
    if (auto *form = ActiveEmbeddedForm(); form && (!form->SendOrDiscardChanges() || !form->CheckDataIntegrity()))
        return;
    SignOutUser();
}

void TKalmoraMainForm::SignOutUser()
{
    if (!FActived)
        return;
    // Saved first: a save that fails leaves the session whole, still signed
    // in and receiving news, not half signed out.
    if (auto *form = ActiveEmbeddedForm())
        form->ApplyChanges();
    TFinally deactivate{[this] { FActived = false; }};
    Subscribe(this, false);
    if (InstantReminders)
        InstantReminders->SignedOut();
    ModuleMgr->Stop();
    ResetMainWindow();
    if (auto *res = Resources()) {
        if (!res->Token().isEmpty()) {
            res->SignOut();
            AutoLogout({false});
            res->Stop();
        }
    } else if (KalmoraCustomResources && !KalmoraCustomResources->Token().isEmpty()) {
        KalmoraCustomResources->SignOut();
        AutoLogout({false});
    }
    // The idle timer never outlives the session, also without a token.
    if (AutoLogoutTimer->isActive())
        AutoLogout({false});
    FNotes.Clear();
    if (auto *res = Resources())
        res->ClearDataSets();
    setWindowTitle(BaseCaption());
}

void TKalmoraMainForm::HandleSessionLost(const QString &AMessage)
{
    QString text = AMessage;
    text.remove(QStringLiteral("(SERVER)"));
    text = text.trimmed();
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Kalmora V") + QStringLiteral(KALMORA_VERSION),
                                            text, QString());
    // The session is gone on the server: nothing is saved, every step runs
    // even when one before it fails.
    const auto quietly = [](const std::function<void()> &AStep) {
        try {
            AStep();
        } catch (...) {
        }
    };
    quietly([this] { Subscribe(this, false); });
    // The reminders of the lost session stop with it: a window left open would
    // otherwise answer "UpdateReminder" as whoever signs in next.
    quietly([this] {
        if (InstantReminders)
            InstantReminders->SignedOut();
    });
    quietly([this] { ModuleMgr->Stop(); });
    quietly([this] { ResetMainWindow(); });
    quietly([this] {
        if (KalmoraCustomResources && !KalmoraCustomResources->Token().isEmpty()) {
            KalmoraCustomResources->SignOut();
            AutoLogout({false});
            if (auto *res = Resources())
                res->Stop();
        }
    });
    quietly([this] { AutoLogout({false}); });
    FNotes.Clear();
    quietly([] {
        if (auto *res = Resources())
            res->ClearDataSets();
    });
    FActived = false;
    SignIn();
}

// ---------------------------------------------------------------------------
// Passwords and servers.

void TKalmoraMainForm::ResetPassword()
{
    TKalmoraUser *user = SignedInUser();
    if (!user || FLocked)
        return;
    if (auto *form = ActiveEmbeddedForm(); form && !form->CheckDataIntegrity())
        return;
    ModuleMgr->Deactivate();
    TFinally reactivate{[mgr = ModuleMgr] { mgr->Activate(); }};
    QString name = user->Name(), oldPassword, newPassword;
    TKalmoraChangePasswordDialogForm dialog(this);
    if (!dialog.Execute(name, oldPassword, newPassword))
        return;
    const int changed =
        VarToInt(KalmoraCustomResources->CallFunc(Security, QStringLiteral("ChangePassword"),
                                                  {name, oldPassword, newPassword}));
    if (changed <= 0) {
        ShowPasswordResetFailed();
        return;
    }
    KalmoraCustomResources->ShowMessage(mtInformation, ResetTitle,
                                        QStringLiteral("Please use the new password to login."), QString());
    SignOutUser();
}

void TKalmoraMainForm::AvailableServers()
{
    if (FLocked)
        return;
    ModuleMgr->Deactivate();
    TFinally reactivate{[mgr = ModuleMgr] { mgr->Activate(); }};
    QString name, host;
    int port = 0;
    TKalmoraAvailableServersDialogForm dialog(this);
    dialog.Execute(false, false, name, host, port);
}

void TKalmoraMainForm::ConnectToServer()
{
    if (SignedInUser())
        return;
    auto *res = Resources();
    if (!res)
        return;
    for (;;) {
        QString name, host;
        int port = 0;
        TKalmoraAvailableServersDialogForm dialog(this);
        if (!dialog.Execute(false, true, name, host, port))
            return;
        const int started = res->Start(res->CountryID(), name, host, port);
        if (started < 0)
            return;
        if (started == 1) {
            SignIn();
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Idle auto-logout.

QVariant TKalmoraMainForm::AutoLogout(const QVariantList &Args)
{
    if (Args.isEmpty())
        return QVariant();
    if (!VarToBool(Args.at(0))) {
        if (AutoLogoutTimer->isActive()) {
            AutoLogoutTimer->stop();
            FIdleCounter = 0;
            FIdleLimit = 0;
        }
        return QVariant();
    }
    TKalmoraUser *user = SignedInUser();
    if (user && user->Settings() && user->Settings()->AutoLogoutInterval() > 0 && !AutoLogoutTimer->isActive()) {
        FIdleCounter = 0;
        FIdleLimit = user->Settings()->AutoLogoutInterval() * 60;
        AutoLogoutTimer->start();
    }
    return QVariant();
}

void TKalmoraMainForm::SuspendAutoLogout()
{
    AutoLogout({false});
}

void TKalmoraMainForm::ResumeAutoLogout()
{
    AutoLogout({true});
}

void TKalmoraMainForm::AutoLogoutTimerTimer()
{
    FIdleCounter += AutoLogoutTimer->interval() / 1000;
    if (FIdleCounter >= FIdleLimit) {
        AutoLogout({false});
        PostMessage(this, WM_KALMORA_AUTOLOGOUT, 0, 0);
    }
}

void TKalmoraMainForm::HandleAutoLogoutMessage()
{
    // A dialog in front is closed first, one per round, so that each gets
    // its own close handling before the user is signed out.
    QWidget *front = QApplication::activeModalWidget();
    if (!front) {
        QWidget *active = QApplication::activeWindow();
        if (active && active != this && active->isVisible())
            front = active;
    }
    // With the program in the background no window is active: a window of
    // its own still open (a preview, a reminder) is closed first all the same.
    if (!front)
        for (QWidget *w : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = w->windowType();
            if (w != this && w->isVisible() && (type == Qt::Window || type == Qt::Dialog)) {
                front = w;
                break;
            }
        }
    if (!front || front == this || !front->isVisible()) {
        try {
            SignOutUser();
        } catch (...) {
            // The window is signed out anyway; an error here has no one to go to.
        }
        // A click on the work space wakes its look after the sign-out.
        if (pnlWorkSpace) {
            const QPointF pos(1, 1);
            QMouseEvent press(QEvent::MouseButtonPress, pos, pnlWorkSpace->mapToGlobal(pos), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, pos, pnlWorkSpace->mapToGlobal(pos), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(pnlWorkSpace, &press);
            QCoreApplication::sendEvent(pnlWorkSpace, &release);
        }
        FIdleCounter = 0;
        return;
    }
    QMetaObject::invokeMethod(front, "close", Qt::QueuedConnection);
    // The next round comes after the dialog had time to go; the window
    // stays responsive meanwhile.
    QPointer<TKalmoraMainForm> self(this);
    QTimer::singleShot(250, this, [self] {
        if (self)
            PostMessage(self.data(), WM_KALMORA_AUTOLOGOUT, 0, 0);
    });
}

void TKalmoraMainForm::UserInputOccurred()
{
    FIdleCounter = 0;
    if (FCheckingLink || !FActived)
        return;
    FCheckingLink = true;
    TFinally guard{[this] { FCheckingLink = false; }};
    try {
        ResumeAfterReconnect();
    } catch (...) {
        SignOutUser();
        throw;
    }
}

void TKalmoraMainForm::ResumeAfterReconnect()
{
    auto *res = Resources();
    if (!res || res->CheckHeartbeat(true))
        return;
    // The link was down and the forced heartbeat brought it back: the idle
    // timer starts over.
    TKalmoraUser *user = SignedInUser();
    if (user && user->Settings()) {
        FIdleCounter = 0;
        FIdleLimit = 0;
        AutoLogoutTimer->stop();
        if (user->Settings()->AutoLogoutInterval() > 0) {
            FIdleLimit = user->Settings()->AutoLogoutInterval() * 60;
            AutoLogoutTimer->start();
        }
    }
    if (InstantReminders)
        InstantReminders->ResumeAfterReconnect();
}

// ---------------------------------------------------------------------------
// Desktop session and power.

bool TKalmoraMainForm::RegisterSessionNotification()
{
    auto *events = new TKalmoraSessionEvents(this);
    events->setObjectName(QStringLiteral("SessionEvents"));
    events->OnUserInput = [this] {
        try {
            UserInputOccurred();
        } catch (const std::exception &e) {
            // The user is signed out already; the error is reported like any other.
            if (KalmoraCustomResources)
                KalmoraCustomResources->RaiseException(e);
        } catch (...) {
        }
    };
    events->OnSessionEnding = [this] { HandleSessionLogoff(); };
    events->OnSuspend = [this] { PostMessage(this, WM_KALMORA_POWER_SUSPEND, 0, 0); };
    events->OnResume = [this] { PostMessage(this, WM_KALMORA_POWER_RESUME, 0, 0); };
    return true;
}

void TKalmoraMainForm::UnregisterSessionNotification()
{
    delete findChild<TKalmoraSessionEvents *>(QStringLiteral("SessionEvents"), Qt::FindDirectChildrenOnly);
}

void TKalmoraMainForm::HandlePowerSuspend()
{
    if (!FRegisteredSessionNotification)
        return;
    try {
        SignOutUser();
    } catch (...) {
        // The computer goes to sleep whatever failed here.
    }
}

void TKalmoraMainForm::HandlePowerResume()
{
    if (!FRegisteredSessionNotification)
        return;
    try {
        ResumeAfterReconnect();
    } catch (const std::exception &e) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->RaiseException(e);
    }
}

void TKalmoraMainForm::HandleSessionLogoff()
{
    FSessionEnding = true;
    try {
        SignOutUser();
    } catch (...) {
        // The desktop must never be held up by an error here.
    }
}

void TKalmoraMainForm::HandleEndSession(bool AEnding)
{
    if (!AEnding || !FActived)
        return;
    try {
        SignOutUser();
    } catch (...) {
    }
}
