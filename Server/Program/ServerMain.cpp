// kalmora-server --db FILE|:memory: --port N [--demo] [--cert FILE --key FILE [--require-encryption]]
//                [--max-frame MIB] [--max-connections N] [--max-per-address N] [--idle-timeout SECONDS]
#include "KalmoraServer.h"

#include "SOACrypt.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <malloc.h>
#include <cstdlib>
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
    // Blocks of a megabyte or more come from the system and go back to it when
    // freed: a large request must not leave the server grown for good (the
    // allocator's own threshold rises with every large block freed, after
    // which such blocks stay in its heaps).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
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
    QCommandLineOption cert(QStringLiteral("cert"),
                            QStringLiteral("Server certificate (PEM) for TLS; clients verify it against their Client.cer"),
                            QStringLiteral("FILE"));
    QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Private key (PEM) of the certificate"),
                           QStringLiteral("FILE"));
    QCommandLineOption requireTls(QStringLiteral("require-encryption"),
                                  QStringLiteral("Refuse connections without TLS (needs --cert and --key)"));
    const TSOAServerSettings defaults;
    QCommandLineOption maxFrame(QStringLiteral("max-frame"), QStringLiteral("Largest request frame in MiB"),
                                QStringLiteral("MIB"), QString::number(defaults.FrameLimit >> 20));
    QCommandLineOption maxConnections(QStringLiteral("max-connections"),
                                      QStringLiteral("Most connections at once on each port"), QStringLiteral("N"),
                                      QString::number(defaults.MaxConnections));
    QCommandLineOption maxPerAddress(QStringLiteral("max-per-address"),
                                     QStringLiteral("Most connections at once from one address on each port "
                                                    "(0: a quarter of --max-connections)"),
                                     QStringLiteral("N"), QString::number(defaults.MaxConnectionsPerAddress));
    QCommandLineOption idleTimeout(QStringLiteral("idle-timeout"),
                                   QStringLiteral("Seconds a request connection may stay silent"),
                                   QStringLiteral("SECONDS"), QString::number(defaults.IdleTimeout / 1000));
    QCommandLineOption lockout(QStringLiteral("lockout-failures"),
                               QStringLiteral("Failed sign-ins of one name in a minute that lock the user (0: never)"),
                               QStringLiteral("count"), QStringLiteral("0"));
    parser.addOptions({db, port, listen, demo, cert, key, requireTls, maxFrame, maxConnections, maxPerAddress,
                       idleTimeout, lockout});
    parser.process(app);

    bool ok = false;
    const int portNumber = parser.value(port).toInt(&ok);
    if (!ok || portNumber < 0 || portNumber > 65534) {
        std::fprintf(stderr, "kalmora-server: invalid port %s\n", qPrintable(parser.value(port)));
        return 2;
    }

    TKalmoraServer server;
    auto number = [&](const QCommandLineOption &o, int low, int high) {
        bool valid = false;
        const int v = parser.value(o).toInt(&valid);
        if (!valid || v < low || v > high) {
            std::fprintf(stderr, "kalmora-server: invalid --%s %s\n", qPrintable(o.names().first()),
                         qPrintable(parser.value(o)));
            std::exit(2);
        }
        return v;
    };
    TSOAServerSettings &limits = server.ConnectionSettings();
    limits.FrameLimit = uint32_t(number(maxFrame, 1, 1023)) << 20;
    limits.MaxConnections = number(maxConnections, 1, 1000000);
    limits.MaxConnectionsPerAddress = number(maxPerAddress, 0, 1000000);
    limits.IdleTimeout = number(idleTimeout, 1, 86400 * 7) * 1000;
    server.SignInGuard().Settings.LockoutFailures = number(lockout, 0, 1000);
    if (parser.isSet(cert) != parser.isSet(key) || (parser.isSet(requireTls) && !parser.isSet(cert))) {
        std::fprintf(stderr, "kalmora-server: --cert and --key go together (and --require-encryption needs them)\n");
        return 2;
    }
    try {
        if (parser.isSet(cert)) {
            auto read = [](const QString &path) {
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly))
                    throw std::runtime_error(("cannot read " + path).toStdString());
                return f.readAll();
            };
            server.SetCertificate(read(parser.value(cert)), read(parser.value(key)), parser.isSet(requireTls));
        }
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
