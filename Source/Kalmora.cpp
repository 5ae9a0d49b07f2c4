// Program entry. Start-up grows with the runtime core; for now it opens the
// application object and exits cleanly so the build and the run script work.
#include <QApplication>

int main(int argc, char *argv[])
{
    // Without TZ the C library re-reads the zone file for every local
    // date-time, which makes date-heavy screens needlessly slow.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalmora"));
    return 0;
}
