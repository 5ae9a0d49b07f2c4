// Program entry: the application object, the null-tolerant runtime, then the
// main routine. The shell plugs in the server selection and the main window.
#include "KalmoraResources.h"
#include "KalmoraStartup.h"
#include "KalmoraVersion.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Without TZ the C library re-reads the zone file for every local
    // date-time, which makes date-heavy screens needlessly slow.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalmora"));
    QApplication::setApplicationVersion(QStringLiteral(KALMORA_VERSION));

    try {
        return KalmoraMain(QApplication::arguments().mid(1), KalmoraDefaultShellHooks());
    } catch (const EAbort &) {
        return 1; // the user already chose to stop
    } catch (const std::exception &e) {
        // An error that ends start-up is reported once, on the error stream.
        QTextStream(stderr) << "Kalmora: " << ExceptionMessage(e) << Qt::endl;
        return 1;
    }
}
