// The real main window of a clinic's working day, signed in through its own
// sign-in dialog against the development server in-process, and the keys and
// typing of its user.
#pragma once

#include "Editors/OrbelEdits.h"
#include "EventLoopWait.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Messages.h"
#include "Core/KalmoraServer.h"
#include "Catalogue/KalmoraServices.h"
#include "ModalSteps.h"
#include "Shell/KalmoraLoginDialog.h"
#include "Shell/KalmoraMain.h"
#include "Shell/KalmoraModuleMenus.h"
#include "SignInResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "UserTyping.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace ClinicDayMainWindow {

// The second program's ear for one kind of change message: the office each
// message names.
class TChangeWatcher : public QObject
{
public:
    explicit TChangeWatcher(int AMessage) : FMessage(AMessage) {}
    QList<qintptr> Locations;
    bool event(QEvent *AEvent) override
    {
        if (TMessageEvent *m = TMessageEvent::Cast(AEvent, FMessage)) {
            Locations << m->WParam;
            return true;
        }
        return QObject::event(AEvent);
    }

private:
    int FMessage;
};

// Questions are answered yes, as the user of the day answers them; every
// other message is kept and fails the step that did not expect it.
class TDayResources : public TSignInResources
{
public:
    TDayResources()
    {
        TaskDialogRunner = [this](TKTaskDialog &d) {
            if (d.Title() == QLatin1String("Confirmation")) {
                Questions << d.Content();
                return int(mrYes);
            }
            Shown << d.Title() + QLatin1Char('|') + d.Instruction();
            Contents << d.Content();
            return int(mrOk);
        };
    }
    QStringList Questions;
    QStringList Contents; // the text under each message kept in Shown
};

class TMainWindowDay : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    std::unique_ptr<TDayResources> Res;
    std::unique_ptr<TKalmoraMainForm> W;

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        Server.Start(QStringLiteral(":memory:"), 0, true);
    }
    // Shows the main window and signs the user (the administrator unless
    // named) in through its "Sign in" and the sign-in dialog, typed as a
    // user types, at the office picked there (the demo's main office unless
    // named).
    void StartDay(const QString &AUser = QStringLiteral("admin"), const QString &APassword = QStringLiteral("admin"),
                  int AOffice = 1)
    {
        Res = std::make_unique<TDayResources>();
        ASSERT_NO_FATAL_FAILURE(Res->Connect(Server.Port(), QStringLiteral("203.0.113.5"), QStringLiteral("Test")));
        W = std::make_unique<TKalmoraMainForm>();
        W->resize(1400, 900);
        W->show();
        QApplication::setActiveWindow(W.get());
        WhenShown<TKalmoraLoginDialogForm>([AUser, APassword, AOffice](TKalmoraLoginDialogForm *D) {
            Type(D->edtUserName, AUser);
            Type(D->edtPassword, APassword);
            D->cbxLoginLocations->ChangeValue(QString::number(AOffice));
            QTest::mouseClick(D->btnOK, Qt::LeftButton);
        });
        ASSERT_TRUE(W->actSignIn->isEnabled());
        W->actSignIn->trigger();
        ASSERT_TRUE(W->FActived) << "signed in through the dialog";
        ASSERT_GT(Res->User()->ID(), 0);
        ASSERT_EQ(Res->User()->LoginLocationID(), AOffice);
        QApplication::setActiveWindow(W.get());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        EndDay();
        Server.Stop();
    }
    // Signs out through the main window's "Sign out", which ends the session
    // on the server.
    void EndDay()
    {
        BeforeEndDay();
        if (W && W->FActived) {
            // A screen still reading its rows keeps the main window suspended
            // and "Sign out" with it: the day ends once the reading has; when
            // it never does, the session still ends, so no test leaves one.
            EXPECT_TRUE(WaitFor([this] { return !W->FLocked; })) << "a screen keeps the main window suspended";
            if (W->FLocked)
                W->Resume({});
            W->actSignout->trigger();
            EXPECT_FALSE(W->FActived);
            EXPECT_EQ(Server.SessionCount(), 0) << "the session ends on the server";
        }
        W.reset();
        if (Res) {
            EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
        }
        Res.reset();
    }

    // Types into an edit of a window as a user does.
    static void Type(QWidget *AEdit, const QString &AText) { TypeAsUser(AEdit, AText); }
    // A key pressed on a screen of the main window, where the focus is; no
    // menu has been opened for it.
    void PressKey(QWidget *AScreen, Qt::Key AKey)
    {
        QApplication::setActiveWindow(W.get());
        AScreen->setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : AScreen, AKey);
        QApplication::processEvents();
    }

    // A second program signed in as the administrator, listening for ATopic
    // with AWatcher; call through ASSERT_NO_FATAL_FAILURE.
    void StartOtherProgram(TKalmoraAppTransportClient &AOther, const QString &ATopic, QObject *AWatcher)
    {
        AOther.Start(QStringLiteral("localhost"), Server.Port());
        ASSERT_FALSE(AOther.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2).isEmpty());
        AOther.StartMessaging(QStringLiteral("127.0.0.1"), Server.MessagingPort());
        AOther.SubscribeMessage(ATopic, AWatcher);
        ASSERT_TRUE(WaitFor([&] { return Server.MessagingSubscriberCount(ATopic, AOther.Session()) == 1; }));
    }

    // What a test's own screens let go of before the window closes.
    virtual void BeforeEndDay() {}

    // Opens a screen as its menu item does; the form it shows.
    template <class T> T *OpenScreen(const QString &AModuleName)
    {
        TKalmoraMenuAction *item = W->ModuleMenus->ModuleAction(AModuleName);
        if (!item) {
            ADD_FAILURE() << AModuleName.toStdString() << " has no menu item";
            return nullptr;
        }
        W->ModuleMenus->UpdateActions();
        item->trigger();
        QApplication::processEvents();
        TKCustomModule *module = W->ModuleMgr->ActiveModule();
        return module ? qobject_cast<T *>(module->Form()) : nullptr;
    }
    // The screen the main window shows now.
    template <class T> T *Showing() const
    {
        TKCustomModule *module = W->ModuleMgr->ActiveModule();
        return module ? qobject_cast<T *>(module->Form()) : nullptr;
    }
};

} // namespace ClinicDayMainWindow
