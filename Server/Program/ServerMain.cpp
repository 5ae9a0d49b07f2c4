// kalmora-server --db FILE|:memory: --port N [--demo] [--cert FILE --key FILE [--require-encryption]]
//                [--max-frame MIB] [--max-connections N] [--max-per-address N] [--idle-timeout SECONDS]
#include "Core/KalmoraServer.h"

#include "SOACrypt.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <malloc.h>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>

namespace {
void Quit(int)
{
    QCoreApplication::quit();
}

// The program's command-line options, in the order the help lists them.
struct TServerOptions
{
    QCommandLineOption Db, Port, Listen, Demo, Cert, Key, RequireTls, MaxFrame, MaxConnections, MaxPerAddress,
        IdleTimeout, Lockout;
};

// The initialisers fill TServerOptions by position, and as its members share one type a swapped
// pair would still compile. A new option goes into the struct and into this list at the same
// place, and into the addOptions call in main.
TServerOptions ServerOptions()
{
    // The limits are shown in the units of the command line and turned back by ApplyLimits: bytes
    // to MiB, milliseconds to seconds. A FrameLimit of 67108864 bytes would read as 64.
    const TSOAServerSettings defaults;
    return {
        QCommandLineOption(QStringLiteral("db"), QStringLiteral("SQLite database file, or :memory:"),
                           QStringLiteral("FILE"), QStringLiteral(":memory:")),
        QCommandLineOption(QStringLiteral("port"), QStringLiteral("Request port; messaging uses the next one"),
                           QStringLiteral("N"), QStringLiteral("8099")),
        QCommandLineOption(QStringLiteral("listen"), QStringLiteral("Address to listen on"), QStringLiteral("ADDRESS"),
                           QStringLiteral("127.0.0.1")),
        QCommandLineOption(QStringLiteral("demo"), QStringLiteral("Load the demo data set")),
        QCommandLineOption(QStringLiteral("cert"),
                           QStringLiteral("Server certificate (PEM) for TLS; clients verify it against their Client.cer"),
                           QStringLiteral("FILE")),
        QCommandLineOption(QStringLiteral("key"), QStringLiteral("Private key (PEM) of the certificate"),
                           QStringLiteral("FILE")),
        QCommandLineOption(QStringLiteral("require-encryption"),
                           QStringLiteral("Refuse connections without TLS (needs --cert and --key)")),
        QCommandLineOption(QStringLiteral("max-frame"), QStringLiteral("Largest request frame in MiB"),
                           QStringLiteral("MIB"), QString::number(defaults.FrameLimit >> 20)),
        QCommandLineOption(QStringLiteral("max-connections"), QStringLiteral("Most connections at once on each port"),
                           QStringLiteral("N"), QString::number(defaults.MaxConnections)),
        QCommandLineOption(QStringLiteral("max-per-address"),
                           QStringLiteral("Most connections at once from one address on each port "
                                          "(0: a quarter of --max-connections)"),
                           QStringLiteral("N"), QString::number(defaults.MaxConnectionsPerAddress)),
        QCommandLineOption(QStringLiteral("idle-timeout"), QStringLiteral("Seconds a request connection may stay silent"),
                           QStringLiteral("SECONDS"), QString::number(defaults.IdleTimeout / 1000)),
        QCommandLineOption(QStringLiteral("lockout-failures"),
                           QStringLiteral("Failed sign-ins of one name in a minute that lock the user (0: never)"),
                           QStringLiteral("count"), QStringLiteral("0")),
    };
}

// A whole number option within its range; the program ends on any other value.
int OptionNumber(const QCommandLineParser &AParser, const QCommandLineOption &AOption, int ALow, int AHigh)
{
    bool valid = false;
    const int v = AParser.value(AOption).toInt(&valid);
    // toInt gives 0 for text it cannot read or that overflows, so the flag is needed beside the
    // range: "abc" for --max-per-address would otherwise pass as a valid 0.
    if (!valid || v < ALow || v > AHigh) {
        std::fprintf(stderr, "kalmora-server: invalid --%s %s\n", qPrintable(AOption.names().first()),
                     qPrintable(AParser.value(AOption)));
        // Status 2 tells of a bad command line, as main's own checks do; status 1 is for a server
        // that failed to start.
        std::exit(2);
    }
    return v;
}

// Called before StartServer so that the limits stand when listening begins. An option left out
// goes through the same range check with its default, so a default outside its range here would
// end the program.
void ApplyLimits(TKalmoraServer &AServer, const QCommandLineParser &AParser, const TServerOptions &AOptions)
{
    TSOAServerSettings &limits = AServer.ConnectionSettings();
    // The highest value, 1023 MiB, becomes 1072693248 bytes, just below two to the power of
    // thirty.
    limits.FrameLimit = uint32_t(OptionNumber(AParser, AOptions.MaxFrame, 1, 1023)) << 20;
    limits.MaxConnections = OptionNumber(AParser, AOptions.MaxConnections, 1, 1000000);
    limits.MaxConnectionsPerAddress = OptionNumber(AParser, AOptions.MaxPerAddress, 0, 1000000);
    // Seven days are 604800 seconds or 604800000 milliseconds, which fits a 32-bit int; a higher
    // top would have to stay below 2147483 seconds.
    limits.IdleTimeout = OptionNumber(AParser, AOptions.IdleTimeout, 1, 86400 * 7) * 1000;
    AServer.SignInGuard().Settings.LockoutFailures = OptionNumber(AParser, AOptions.Lockout, 0, 1000);
}

QByteArray ReadPemFile(const QString &APath)
{
    QFile f(APath);
    // Throwing here lets StartServer report the path and give up, instead of handing an empty
    // certificate or key on.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + APath).toStdString());
    return f.readAll();
}

// Takes the certificate, when given, and starts listening; false (said on
// the error output) when either fails.
bool StartServer(TKalmoraServer &AServer, const QCommandLineParser &AParser, const TServerOptions &AOptions,
                 int APort)
{
    try {
        // The certificate is set before Start opens the ports. When a PEM file cannot be read or
        // SetCertificate throws, Start is not reached.
        if (AParser.isSet(AOptions.Cert))
            AServer.SetCertificate(ReadPemFile(AParser.value(AOptions.Cert)), ReadPemFile(AParser.value(AOptions.Key)),
                                   AParser.isSet(AOptions.RequireTls));
        AServer.Start(AParser.value(AOptions.Db), APort, AParser.isSet(AOptions.Demo), AParser.value(AOptions.Listen));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kalmora-server: %s\n", e.what());
        return false;
    }
    return true;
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
    const TServerOptions options = ServerOptions();
    parser.addOptions({options.Db, options.Port, options.Listen, options.Demo, options.Cert, options.Key,
                       options.RequireTls, options.MaxFrame, options.MaxConnections, options.MaxPerAddress,
                       options.IdleTimeout, options.Lockout});
    // process ends the program by itself for --help, --version and options it does not know, so
    // the code below runs only with a command line that parsed.
    parser.process(app);

    bool ok = false;
    const int portNumber = parser.value(options.Port).toInt(&ok);
    // Messaging takes the port after this one, so 65534 is the highest that leaves a valid
    // neighbour, 65535.
    if (!ok || portNumber < 0 || portNumber > 65534) {
        std::fprintf(stderr, "kalmora-server: invalid port %s\n", qPrintable(parser.value(options.Port)));
        return 2;
    }

    TKalmoraServer server;
    ApplyLimits(server, parser, options);
    // The first comparison is true when exactly one of the two files is named; the second catches
    // --require-encryption with neither.
    if (parser.isSet(options.Cert) != parser.isSet(options.Key)
        || (parser.isSet(options.RequireTls) && !parser.isSet(options.Cert))) {
        std::fprintf(stderr, "kalmora-server: --cert and --key go together (and --require-encryption needs them)\n");
        return 2;
    }
    if (!StartServer(server, parser, options, portNumber))
        return 1;
    std::printf("kalmora-server listening on %s:%d (messaging %d)\n", qPrintable(parser.value(options.Listen)),
                server.Port(), server.MessagingPort());
    // Standard output to a pipe or file is buffered in blocks: without the flush a program waiting
    // for this line would not see it while the event loop runs.
    std::fflush(stdout);
    std::signal(SIGINT, Quit);
    std::signal(SIGTERM, Quit);
    const int rc = app.exec();
    // Reached when the event loop ends, while the application object still exists: app is declared
    // before server and so is destroyed after it.
    server.Stop();
    return rc;
}
