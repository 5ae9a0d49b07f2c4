// kalmora-server --db FILE|:memory: --port N [--demo]
#include "KalmoraServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>

namespace {
void Quit(int)
{
    QCoreApplication::quit();
}
} // namespace

int main(int argc, char **argv)
{
    // Without TZ the C library re-reads the zone file for every local date-time.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kalmora-server"));
    QCoreApplication::setApplicationVersion(TKalmoraServer::Version);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kalmora development application server"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption db(QStringLiteral("db"), QStringLiteral("SQLite database file, or :memory:"),
                          QStringLiteral("FILE"), QStringLiteral(":memory:"));
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Request port; messaging uses the next one"),
                            QStringLiteral("N"), QStringLiteral("8099"));
    QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on"),
                              QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Load the demo data set"));
    parser.addOptions({db, port, listen, demo});
    parser.process(app);

    bool ok = false;
    const int portNumber = parser.value(port).toInt(&ok);
    if (!ok || portNumber < 0 || portNumber > 65534) {
        std::fprintf(stderr, "kalmora-server: invalid port %s\n", qPrintable(parser.value(port)));
        return 2;
    }

    TKalmoraServer server;
    try {
        server.Start(parser.value(db), portNumber, parser.isSet(demo), parser.value(listen));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kalmora-server: %s\n", e.what());
        return 1;
    }
    std::printf("kalmora-server listening on %s:%d (messaging %d)\n", qPrintable(parser.value(listen)), server.Port(),
                server.MessagingPort());
    std::fflush(stdout);
    std::signal(SIGINT, Quit);
    std::signal(SIGTERM, Quit);
    const int rc = app.exec();
    server.Stop();
    return rc;
}
