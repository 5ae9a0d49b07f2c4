// The idle auto-logout of the main window, driven tick by tick, and the
// input that keeps a user signed in.
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraMain.h"
#include "Shell/KalmoraSessionEvents.h"
#include "Shell/KalmoraSignIn.h"

#include "ServerlessResources.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <memory>
#include <gtest/gtest.h>

namespace {

// No server: every request answers Null; the user is signed in by hand.
class TIdleResources : public TServerlessResources
{
public:
    QStringList Called;
    QVariant CallFunc(const QString &, const QString &F, const QVariantList &) override
    {
        Called << F;
        return QVariant();
    }
    void LoadSettings() override {}
    void SignInUser(int AAutoLogoutMinutes)
    {
        User()->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7}, {"name", "tester"}, {"loginlocationid", 1}});
        User()->Settings()->SetAutoLogoutInterval(AAutoLogoutMinutes);
    }
};

class AutoLogout : public ::testing::Test
{
protected:
    TIdleResources Res;
    std::unique_ptr<TKalmoraMainForm> W;
    void SetUp() override
    {
        W = std::make_unique<TKalmoraMainForm>();
        W->show();
        Res.SignInUser(1);
        W->FActived = true;
        W->AutoLogout({true});
    }
    void TearDown() override { W.reset(); }
    void Tick(int n)
    {
        for (int i = 0; i < n; ++i)
            W->AutoLogoutTimerTimer();
    }
    // Delivers the posted auto-logout message and lets queued closes run.
    void Deliver()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(AutoLogout, HostFunctionStartsAndStopsTheIdleTimer)
{
    EXPECT_TRUE(W->AutoLogoutTimer->isActive());
    EXPECT_EQ(W->AutoLogoutTimer->interval(), 20000);
    EXPECT_EQ(W->FIdleLimit, 60);
    EXPECT_FALSE(W->AutoLogout({}).isValid());
    EXPECT_TRUE(W->AutoLogoutTimer->isActive()) << "no argument changes nothing";
    W->AutoLogout({false});
    EXPECT_FALSE(W->AutoLogoutTimer->isActive());
    EXPECT_EQ(W->FIdleLimit, 0);

    // Without an interval the timer never runs.
    Res.User()->Settings()->SetAutoLogoutInterval(0);
    W->AutoLogout({true});
    EXPECT_FALSE(W->AutoLogoutTimer->isActive());
}

TEST_F(AutoLogout, SignsOutAtTheLimitAfterClosingDialogsOneByOne)
{
    Tick(2);
    EXPECT_EQ(W->FIdleCounter, 40);
    EXPECT_TRUE(W->AutoLogoutTimer->isActive());

    // Two dialogs stand in front of the window when the limit is reached.
    auto *first = new QDialog(W.get());
    first->setWindowModality(Qt::ApplicationModal);
    first->show();
    auto *second = new QDialog(W.get());
    second->setWindowModality(Qt::ApplicationModal);
    second->show();

    Tick(1);
    EXPECT_FALSE(W->AutoLogoutTimer->isActive()) << "the timer stops at the limit";
    Deliver();
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(W->FActived);

    W->HandleAutoLogoutMessage();
    Deliver();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(W->FActived);

    W->HandleAutoLogoutMessage();
    EXPECT_FALSE(W->FActived);
    EXPECT_TRUE(W->actSignIn->isEnabled());
    EXPECT_FALSE(W->actSignout->isEnabled());
}

// With the program in the background no window is active: a window of its
// own left open (a report preview) is still closed before the sign-out.
TEST_F(AutoLogout, InTheBackgroundAnOpenWindowIsClosedBeforeTheSignOut)
{
    Tick(2);
    std::unique_ptr<QWidget> preview(new QWidget(nullptr, Qt::Window));
    preview->show();
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    Tick(1);
    Deliver();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_TRUE(W->FActived);
    W->HandleAutoLogoutMessage();
    EXPECT_FALSE(W->FActived);
}

TEST_F(AutoLogout, AnyKeyOrMouseInputResetsTheCounter)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    for (QEvent *e : {static_cast<QEvent *>(&key), static_cast<QEvent *>(&move), static_cast<QEvent *>(&click)}) {
        Tick(2);
        ASSERT_EQ(W->FIdleCounter, 40);
        QCoreApplication::sendEvent(W->pnlWorkSpace ? W->pnlWorkSpace : W.get(), e);
        EXPECT_EQ(W->FIdleCounter, 0) << int(e->type());
    }
    // A paint or timer event is not the user.
    Tick(2);
    QEvent other(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(W.get(), &other);
    EXPECT_EQ(W->FIdleCounter, 40);
    Tick(1);
    Deliver();
    EXPECT_FALSE(W->FActived);
}

TEST_F(AutoLogout, DesktopSessionEndSignsOutQuietly)
{
    W->HandleEndSession(false);
    EXPECT_TRUE(W->FActived) << "a cancelled end of the session changes nothing";
    W->HandleSessionLogoff();
    EXPECT_TRUE(W->FSessionEnding);
    EXPECT_FALSE(W->FActived);
    EXPECT_FALSE(W->AutoLogoutTimer->isActive());
}

TEST_F(AutoLogout, SleepNoticeSignsOutAndWakeKeepsTheUser)
{
    auto *events = W->findChild<TKalmoraSessionEvents *>(QStringLiteral("SessionEvents"));
    ASSERT_NE(events, nullptr);
    if (!QDBusConnection::systemBus().isConnected()) {
        EXPECT_FALSE(events->PowerNotificationAvailable()) << "no system bus: the power notice stays off";
    }

    // Waking up checks the link only; the user stays.
    events->PowerNotice(false);
    Deliver();
    EXPECT_TRUE(W->FActived);
    EXPECT_TRUE(W->AutoLogoutTimer->isActive());

    // The notice arrives like the bus signal: nothing happens before the
    // event loop runs it, then the user is signed out.
    events->PowerNotice(true);
    EXPECT_TRUE(W->FActived);
    Deliver();
    EXPECT_FALSE(W->FActived);
    EXPECT_FALSE(W->AutoLogoutTimer->isActive());
}

} // namespace
