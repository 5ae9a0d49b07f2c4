#include "Shell/KalmoraStartup.h"

#include "Catalogue/KalmoraServices.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSplashScreen.h"
#include "DataSource/OrbelDBVersionControl.h"

#include <QThread>
#include <memory>

int KalmoraMain(const QStringList &AArguments, const TKalmoraShellHooks &AHooks)
{
    // Queries find their declared fields in the service catalogue.
    InstallKalmoraServiceRegistry();
    // The server stores flags as Y/N; bound check boxes speak the same.
    CheckBoxTrueString = QStringLiteral("Y");
    CheckBoxFalseString = QStringLiteral("N");
    auto resources = std::make_unique<TKalmoraGlobalResources>(AArguments);
    // Start shows the shell's splash; Configure may bring another.
    resources->CreateSplash = [] {
        auto splash = std::make_unique<TKalmoraSplashForm>();
        splash->show();
        return std::unique_ptr<IKalmoraSplash>(std::move(splash));
    };
    if (AHooks.Configure)
        AHooks.Configure(*resources);
    if (!AHooks.SelectServer)
        return 0;

    bool firstTime = true;
    for (;;) {
        QString serverName, host;
        int port = 0;
        if (!AHooks.SelectServer(firstTime, true, serverName, host, port))
            return 0;
        if (AHooks.Pause)
            AHooks.Pause(200);
        else
            QThread::msleep(200);
        const int started = resources->Start(2, serverName, host, port);
        if (started < 0)
            return 0;
        if (started == 1)
            break;
        firstTime = false;
    }
    const int code = AHooks.RunMainWindow ? AHooks.RunMainWindow() : 0;
    // The data module goes last.
    resources.reset();
    return code;
}
