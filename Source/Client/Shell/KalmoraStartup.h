// The program's main routine after the application object exists: the
// central data module, the server-selection loop, Start, and the main window.
// The server-selection dialog and the main window belong to the shell, which
// supplies them as hooks; without them the routine ends cleanly.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TKalmoraGlobalResources;

struct TKalmoraShellHooks
{
    // The server-selection dialog: false ends the program.
    std::function<bool(bool AutoConnect, bool AllowConnect, QString &AServerName, QString &AHost, int &APort)>
        SelectServer;
    // Creates the main window and runs the message loop; answers the exit code.
    std::function<int()> RunMainWindow;
    // Prepares the new data module (splash factory, dialog runner, ...).
    std::function<void(TKalmoraGlobalResources &)> Configure;
    // Pause after the dialog closed, before connecting.
    std::function<void(int AMilliseconds)> Pause;
};

// Hooks filled with the shell's own parts (the server-selection dialog); the
// program passes these.
TKalmoraShellHooks KalmoraDefaultShellHooks();

// Answers the program's exit code. Errors raised by Start end the program
// through the caller (the data module is freed first).
int KalmoraMain(const QStringList &AArguments, const TKalmoraShellHooks &AHooks);
