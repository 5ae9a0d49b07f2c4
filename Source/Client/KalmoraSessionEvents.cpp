#include "KalmoraSessionEvents.h"

#include "Exceptions.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraMain.h"
#include "KalmoraSignIn.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>

std::function<std::unique_ptr<TKalmoraSignInLoop>()> KalmoraSignInLoopFactory;

namespace {
QPointer<TKalmoraMainForm> TheMainForm;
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
    // The power manager's sleep signal needs the desktop message bus, which
    // this build does not link; suspend and resume then reach the window
    // only as the link check after the next input.
    FPowerNotify = false;
}

TKalmoraSessionEvents::~TKalmoraSessionEvents()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void TKalmoraSessionEvents::PowerNotice(bool AStarting)
{
    // The notice may come from another thread; the handlers run on ours.
    QMetaObject::invokeMethod(
        this,
        [this, AStarting] {
            if (AStarting && OnSuspend)
                OnSuspend();
            else if (!AStarting && OnResume)
                OnResume();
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
    form.show();
    // The first show asks for the user, once the window is on screen.
    QTimer::singleShot(0, &form, [&form] { form.SignIn(); });
    return QApplication::exec();
}
