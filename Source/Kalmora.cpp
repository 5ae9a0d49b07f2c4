// Program entry: the application object, the null-tolerant runtime, then the
// main routine. The shell plugs in the server selection and the main window,
// which asks for the user and opens his start-up screen.
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSessionEvents.h"
#include "Shell/KalmoraStartup.h"
#include "Shell/KalmoraWidgetProbe.h"
#include "KalmoraVersion.h"

#include <QApplication>
#include <clocale>
#include <QTextStream>

namespace {

// Errors that escape an event handler end up here instead of ending the
// program: a lost session signs out, others get the error dialog.
class TKalmoraApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *AReceiver, QEvent *AEvent) override
    {
        try {
            return QApplication::notify(AReceiver, AEvent);
        } catch (const std::exception &e) {
            try {
                KalmoraHandleApplicationException(e);
            } catch (...) {
                // The report itself failed; the program carries on.
            }
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // Without TZ the C library re-reads the zone file for every local
    // date-time, which makes date-heavy screens needlessly slow.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    TKalmoraApplication app(argc, argv);
    // Qt takes the C library's locale from the desktop; numbers written by C
    // code (the spreadsheet writer, printf-style formats) must keep the point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Kalmora"));
    QApplication::setApplicationVersion(QStringLiteral(KALMORA_VERSION));
    // A test on a virtual display asks where the widgets are (read only).
    if (const QString probe = qEnvironmentVariable("KALMORA_WIDGET_PROBE"); !probe.isEmpty())
        KalmoraStartWidgetProbe(probe);

    try {
        TKalmoraShellHooks hooks = KalmoraDefaultShellHooks();
        // The main window signs the user in and runs until it is closed.
        hooks.RunMainWindow = KalmoraRunMainWindow;
        return KalmoraMain(QApplication::arguments().mid(1), hooks);
    } catch (const EAbort &) {
        return 1; // the user already chose to stop
    } catch (const std::exception &e) {
        // An error that ends start-up is reported once, on the error stream.
        QTextStream(stderr) << "Kalmora: " << ExceptionMessage(e) << Qt::endl;
        return 1;
    }
}
