// What the desktop session tells the main window: user input anywhere in the
// program (it resets the idle counter), the end of the desktop session (the
// session manager's commit request) and, where a power manager signals it,
// suspend and resume. The main window owns one of these while it exists.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class TKalmoraSignInLoop;

class TKalmoraSessionEvents : public QObject
{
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

    // True when a power manager's sleep signal is being watched.
    bool PowerNotificationAvailable() const { return FPowerNotify; }

    // Delivers a power-manager notice ("about to sleep" true, "woke" false)
    // the way the sleep signal does: posted to the main window's thread.
    void PowerNotice(bool AStarting);

    // True for the key and mouse events that count as the user being there.
    static bool IsUserInput(int AEventType);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    bool FPowerNotify = false;
};

// The sign-in loop the main window runs; tests put one in whose dialogs are
// answered by code. Unset, the real loop with the real dialogs runs.
extern std::function<std::unique_ptr<TKalmoraSignInLoop>()> KalmoraSignInLoopFactory;

// An error no handler caught reached the event loop: a lost server session
// (middleware code -1) signs the user out and asks him to sign in again,
// the silent abort is dropped, anything else gets the error dialog.
void KalmoraHandleApplicationException(const std::exception &E);

// The main window is created and shown, signs in and runs the message loop;
// answers the exit code. This is the program's RunMainWindow hook.
int KalmoraRunMainWindow();
