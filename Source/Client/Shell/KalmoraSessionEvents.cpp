#include "Shell/KalmoraSessionEvents.h"

#include "Exceptions.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraMain.h"
#include "Shell/KalmoraSignIn.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>

#include <unistd.h>

namespace {
QPointer<TKalmoraMainForm> TheMainForm;

const QString Login1Service = QStringLiteral("org.freedesktop.login1");
const QString Login1Path = QStringLiteral("/org/freedesktop/login1");
const QString Login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

TKalmoraSessionEvents::TKalmoraSessionEvents(QObject *AParent)
    : QObject(AParent)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        if (auto *gui = qobject_cast<QGuiApplication *>(app)) {
            // The desktop asks every program to save before the session ends;
            // a signed-in user is signed out so his session does not linger
            // on the server.
            connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) {
                if (OnSessionEnding)
                    OnSessionEnding();
            });
        }
    }
    WatchLoginManager();
}

TKalmoraSessionEvents::~TKalmoraSessionEvents()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    if (FPowerNotify)
        QDBusConnection::systemBus().disconnect(Login1Service, Login1Path, Login1Manager,
                                                QStringLiteral("PrepareForSleep"), this,
                                                SLOT(PrepareForSleep(bool)));
    ReleaseSleepDelayLock();
}

void TKalmoraSessionEvents::WatchLoginManager()
{
    // Without a system bus or a login manager on it (containers, test runs)
    // suspend and resume reach the window only as the link check after the
    // next input.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusConnectionInterface *daemon = bus.interface();
    if (!daemon || !daemon->isServiceRegistered(Login1Service).value())
        return;
    FPowerNotify = bus.connect(Login1Service, Login1Path, Login1Manager, QStringLiteral("PrepareForSleep"), this,
                               SLOT(PrepareForSleep(bool)));
    if (FPowerNotify)
        TakeSleepDelayLock();
}

void TKalmoraSessionEvents::TakeSleepDelayLock()
{
    if (!FPowerNotify || FSleepLock >= 0)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Login1Service, Login1Path, Login1Manager,
                                                       QStringLiteral("Inhibit"));
    QString who = QCoreApplication::applicationName();
    if (who.isEmpty())
        who = QStringLiteral("Kalmora");
    call << QStringLiteral("sleep") << who << QStringLiteral("Signing the user out before sleep")
         << QStringLiteral("delay");
    // Asked without waiting: the window must never hang on the bus.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *AWatcher) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *AWatcher;
        if (!reply.isError() && reply.value().isValid() && FSleepLock < 0)
            FSleepLock = ::dup(reply.value().fileDescriptor());
        AWatcher->deleteLater();
    });
}

void TKalmoraSessionEvents::ReleaseSleepDelayLock()
{
    if (FSleepLock >= 0) {
        ::close(FSleepLock);
        FSleepLock = -1;
    }
}

void TKalmoraSessionEvents::PrepareForSleep(bool AStarting)
{
    PowerNotice(AStarting);
    // Awake again: the next sleep is held for the sign-out as well.
    if (!AStarting)
        TakeSleepDelayLock();
}

void TKalmoraSessionEvents::PowerNotice(bool AStarting)
{
    // The notice may come from another thread; the handlers run on ours.
    QMetaObject::invokeMethod(
        this,
        [this, AStarting] {
            if (AStarting) {
                if (OnSuspend)
                    OnSuspend();
                // Queued behind what the handler posted (the sign-out), so
                // the computer sleeps only once that has run.
                QMetaObject::invokeMethod(this, [this] { ReleaseSleepDelayLock(); }, Qt::QueuedConnection);
            } else if (OnResume) {
                OnResume();
            }
        },
        Qt::QueuedConnection);
}

bool TKalmoraSessionEvents::IsUserInput(int AEventType)
{
    switch (AEventType) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

bool TKalmoraSessionEvents::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Every widget of a window sees the same input once more as it bubbles
    // up; only events aimed at widgets or windows count.
    if (IsUserInput(AEvent->type()) && OnUserInput && (AWatched->isWidgetType() || AWatched->isWindowType()))
        OnUserInput();
    return QObject::eventFilter(AWatched, AEvent);
}

void KalmoraHandleApplicationException(const std::exception &E)
{
    if (dynamic_cast<const EAbort *>(&E))
        return;
    if (const auto *soa = dynamic_cast<const ESOAError *>(&E); soa && soa->ErrorCode() == -1 && TheMainForm) {
        TheMainForm->HandleSessionLost(soa->Message());
        return;
    }
    if (KalmoraCustomResources)
        KalmoraCustomResources->RaiseException(E);
}

int KalmoraRunMainWindow()
{
    TKalmoraMainForm form;
    TheMainForm = &form;
    // A copy beyond the workstation's limit hands over to a running one.
    if (!form.CheckRunningCopies())
        return 0;
    form.show();
    // The first show asks for the user, once the window is on screen.
    QTimer::singleShot(0, &form, [&form] { form.SignIn(); });
    return QApplication::exec();
}
