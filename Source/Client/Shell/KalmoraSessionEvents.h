// What the desktop session tells the main window: user input anywhere in the
// program (it resets the idle counter), the end of the desktop session (the
// session manager's commit request) and, where the login manager signals it
// on the system bus, suspend and resume. The main window owns one of these
// while it exists.
#pragma once

#include "Seams.h"

#include <QObject>
#include <functional>
#include <memory>

class TKalmoraSignInLoop;

class TKalmoraSessionEvents : public QObject
{
    Q_OBJECT
public:
    explicit TKalmoraSessionEvents(QObject *AParent = nullptr);
    ~TKalmoraSessionEvents() override;

    // Keyboard or mouse input reached the application.
    std::function<void()> OnUserInput;
    // The desktop session is ending (log-off or shut-down).
    std::function<void()> OnSessionEnding;
    // The computer is about to sleep, or woke up.
    std::function<void()> OnSuspend;
    std::function<void()> OnResume;

    // True when the login manager's sleep signal is being watched; false
    // without a system bus or login manager (containers, tests).
    bool PowerNotificationAvailable() const { return FPowerNotify; }

    // Delivers a power notice ("about to sleep" true, "woke" false) the way
    // the sleep signal does: the handler runs later on this object's thread.
    void PowerNotice(bool AStarting);

    // True for the key and mouse events that count as the user being there.
    static bool IsUserInput(int AEventType);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private Q_SLOTS:
    // The login manager's PrepareForSleep(bool) signal.
    void PrepareForSleep(bool AStarting);

private:
    void WatchLoginManager();
    // A delay lock keeps the computer awake until the sign-out before sleep
    // has run; the login manager waits for it only a few seconds.
    void TakeSleepDelayLock();
    void ReleaseSleepDelayLock();

    bool FPowerNotify = false;
    int FSleepLock = -1; // file descriptor of the delay lock
};

// The sign-in loop the main window runs; tests put one in whose dialogs are
// answered by code. Unset, the real loop with the real dialogs runs.
constexpr TSeam<std::unique_ptr<TKalmoraSignInLoop>()> SignInLoopSeam{"Session.SignInLoop"};

// An error no handler caught reached the event loop: a lost server session
// (middleware code -1) signs the user out and asks him to sign in again,
// the silent abort is dropped, anything else gets the error dialog.
void KalmoraHandleApplicationException(const std::exception &E);

// The main window is created and shown, signs in and runs the message loop;
// answers the exit code. This is the program's RunMainWindow hook.
int KalmoraRunMainWindow();
