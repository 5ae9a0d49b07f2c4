// The demo server as a process of its own under the loads an attacker can
// make, each figure printed against its goal after the table:
// - 32 wrong passwords at once: the server's peak memory above its start
//   (goal: within 300 MB) and a fresh client's sign-in made meanwhile
//   (goal: within 2 s);
// - wrong passwords for known and for unknown names in pairs, each from an
//   address of its own so that no back-off counts: the median of the pairs'
//   ratios within 10 %;
// - a call with 100,000 IDs and a search with a 49 KB pattern of wildcards:
//   each answers or fails with a clear error within 1 s, and another user's
//   calls made meanwhile each answer within 100 ms.
// Password hashes take their real cost here (64 MiB each).
#include "../../Support/ProcessBenchmarkSupport.h"

#include "KalmoraAppTransportClient.h"
#include "SOALink.h"
#include "SOAProtocol.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using KProcessBench::Median;
using KProcessBench::MsSince;

// Figures against their goals, printed after the benchmarks' own table.
std::vector<std::string> &GoalLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void ReportGoal(const std::string &AWhat, double AFigure, double AGoal, const char *AUnit, const std::string &ANote = {})
{
    char line[512];
    std::snprintf(line, sizeof line, "%s: %.1f %s (goal: within %.0f %s) %s%s", AWhat.c_str(), AFigure, AUnit, AGoal,
                  AUnit, AFigure <= AGoal ? "met" : "MISSED", ANote.empty() ? "" : ("; " + ANote).c_str());
    GoalLines().push_back(line);
}

TSOARequest Request(const QString &AService, const QString &AFunc, const QVariantList &AArgs, const QString &AToken = {})
{
    TSOARequest r;
    r.Service = AService;
    r.Func = AFunc;
    r.Args = AArgs;
    r.Token = AToken;
    return r;
}

TSOARequest LoginRequest(const QString &AName, const QString &APassword)
{
    return Request(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Login"),
                   {AName, APassword, QStringLiteral("127.0.0.1"), 0, QDateTime::currentDateTime(), 2});
}

// A connection from one address, kept for many calls as a client keeps it.
class TRawClient
{
public:
    TRawClient(int APort, const char *AFrom) : FFrom(AFrom)
    {
        if (auto socket = KProcessBench::ConnectFrom(AFrom, APort))
            FLink = std::make_unique<TSOALink>(std::move(socket));
    }
    // ASent, when given, is set once the request is on its way.
    TSOAReply Call(const TSOARequest &ARequest, std::atomic<bool> *ASent = nullptr)
    {
        if (!FLink)
            return TSOAReply::Error(QStringLiteral("no connection from ") + QLatin1String(FFrom));
        try {
            FLink->Send(ARequest.Encode());
            if (ASent)
                *ASent = true;
            return TSOAReply::Decode(FLink->Receive());
        } catch (const std::exception &e) {
            return TSOAReply::Error(QString::fromLocal8Bit(e.what()));
        }
    }

private:
    const char *FFrom;
    std::unique_ptr<TSOALink> FLink;
};

// One call on a connection of its own from AFrom.
TSOAReply CallFrom(int APort, const char *AFrom, const TSOARequest &ARequest)
{
    return TRawClient(APort, AFrom).Call(ARequest);
}

bool Skip(benchmark::State &state, const KProcessBench::TDemoServer &AServer)
{
    if (AServer.Ready())
        return false;
    state.SkipWithError(AServer.Error().toStdString().c_str());
    return true;
}

// ---------------------------------------------------------------- sign-in

// Each iteration on a fresh server, so that no back-off of an earlier one
// counts: 32 wrong passwords (known names and made-up ones) sent at once from
// one address; once all are on their way, a client from another address
// signs in as the demo administrator, timed from its connection to the answer.
void BM_ParallelWrongPasswords(benchmark::State &state)
{
    std::vector<double> growth, signIn;
    int accepted = 0;
    for (auto _ : state) {
        KProcessBench::TDemoServer server;
        if (Skip(state, server))
            return;
        const double start = KProcessBench::StatusMb(QString::number(server.Pid()), "VmRSS");
        server.ResetPeak();
        // Each try's flag is set once it is on its way, or has given up;
        // a try the server drops counts as refused.
        std::vector<std::atomic<bool>> sent(32);
        std::vector<std::thread> tries;
        for (int i = 0; i < 32; ++i)
            tries.emplace_back([&, i] {
                TRawClient(server.Port(), "127.0.0.2")
                    .Call(LoginRequest(i % 2 ? QStringLiteral("guess%1").arg(i) : QStringLiteral("maria"),
                                       QStringLiteral("wrong%1").arg(i)),
                          &sent[size_t(i)]);
                sent[size_t(i)] = true;
            });
        while (!std::all_of(sent.begin(), sent.end(), [](const std::atomic<bool> &AFlag) { return AFlag.load(); }))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto begin = Clock::now();
        TKalmoraAppTransportClient client;
        client.Start(QStringLiteral("127.0.0.1"), server.Port());
        client.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2);
        const double ms = MsSince(begin);
        accepted += client.Session().isEmpty() ? 0 : 1;
        for (std::thread &t : tries)
            t.join();
        signIn.push_back(ms);
        growth.push_back(KProcessBench::StatusMb(QString::number(server.Pid()), "VmHWM") - start);
        state.SetIterationTime(ms / 1000);
    }
    const double peak = *std::max_element(growth.begin(), growth.end());
    const double slowest = *std::max_element(signIn.begin(), signIn.end());
    state.counters["peak_growth_MB"] = peak;
    state.counters["signin_median_ms"] = Median(signIn);
    state.counters["signin_max_ms"] = slowest;
    const std::string runs = std::to_string(signIn.size()) + " runs";
    ReportGoal("32 parallel wrong passwords: the server's peak above its start, most of " + runs, peak, 300, "MB");
    ReportGoal("meanwhile a fresh client's sign-in, slowest of " + runs, slowest, 2000, "ms",
               "median " + std::to_string(int(Median(signIn))) + " ms, " + std::to_string(accepted) + " signed in");
}
BENCHMARK(BM_ParallelWrongPasswords)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Wrong passwords for the five demo names and for made-up ones in pairs, each
// from an address of its own; every name stays within its free failures, so
// both kinds take the path of a first mistake. The figure is the median of
// each pair's unknown time over its known one, so that a change of the
// machine's load between pairs counts for neither.
void BM_UnknownAgainstKnownName(benchmark::State &state)
{
    const QStringList known{QStringLiteral("admin"), QStringLiteral("maria"), QStringLiteral("dkim"),
                            QStringLiteral("sobrien"), QStringLiteral("jpatel")};
    std::vector<double> knownMs, unknownMs, ratios;
    int refused = 0, address = 0;
    for (auto _ : state) {
        KProcessBench::TDemoServer server;
        if (Skip(state, server))
            return;
        for (int i = 0; i < 20; ++i) {
            double pair[2] = {0, 0}; // known, unknown
            for (const bool isKnown : {i % 2 == 0, i % 2 != 0}) {
                const QString name = isKnown ? known[i % known.size()] : QStringLiteral("nobody%1").arg(address);
                const QByteArray from = QStringLiteral("127.0.1.%1").arg(++address % 250 + 1).toLatin1();
                const auto begin = Clock::now();
                const TSOAReply r =
                    CallFrom(server.Port(), from.constData(), LoginRequest(name, QStringLiteral("wrong%1").arg(i)));
                pair[isKnown ? 0 : 1] = MsSince(begin);
                refused += r.Ok && r.NewToken.isEmpty() ? 1 : 0;
            }
            knownMs.push_back(pair[0]);
            unknownMs.push_back(pair[1]);
            ratios.push_back(pair[1] / pair[0]);
        }
    }
    const double k = Median(knownMs), u = Median(unknownMs), ratio = Median(ratios);
    state.counters["known_median_ms"] = k;
    state.counters["unknown_median_ms"] = u;
    state.counters["unknown_over_known"] = ratio;
    char note[200];
    std::snprintf(note, sizeof note, "unknown/known %.3f (median of %zu pairs); known %.1f ms, unknown %.1f ms; %d of %zu refused",
                  ratio, ratios.size(), k, u, refused, knownMs.size() + unknownMs.size());
    ReportGoal("an unknown name's sign-in against a known one's, difference", 100 * std::abs(ratio - 1), 10, "%", note);
}
BENCHMARK(BM_UnknownAgainstKnownName)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- long database requests

QString SignIn(int APort, const char *AFrom, const QString &AName, const QString &APassword)
{
    return CallFrom(APort, AFrom, LoginRequest(AName, APassword)).NewToken;
}

// The long call from one user while another user, from an address of his
// own, calls a search of the locations again and again on his connection;
// his slowest call made while the long one ran is the figure (a call that
// fails counts as never answered).
void WhileAnotherUserCalls(benchmark::State &state, const std::string &AWhat, const TSOARequest &ALong)
{
    KProcessBench::TDemoServer server;
    if (Skip(state, server))
        return;
    const QString admin = SignIn(server.Port(), "127.0.0.1", QStringLiteral("admin"), QStringLiteral("admin"));
    const QString other = SignIn(server.Port(), "127.0.0.3", QStringLiteral("maria"), QStringLiteral("Maria#2026"));
    if (admin.isEmpty() || other.isEmpty()) {
        state.SkipWithError("sign-in refused");
        return;
    }
    TSOARequest call = ALong;
    call.Token = admin;
    const TSOARequest small =
        Request(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("SearchLocationByName"), {QStringLiteral("Kalmora"), 0}, other);
    TRawClient caller(server.Port(), "127.0.0.1");
    TRawClient bystander(server.Port(), "127.0.0.3");
    std::vector<double> longMs, otherMs;
    int otherCalls = 0;
    QString outcome;
    for (auto _ : state) {
        // The long call on a thread of its own; the other user calls once it
        // is on its way (at least once, however soon it answers) until it has.
        std::atomic<bool> sent{false}, answered{false};
        TSOAReply r;
        double ms = 0;
        std::thread longCall([&] {
            const auto begin = Clock::now();
            r = caller.Call(call, &sent);
            ms = MsSince(begin);
            answered = true;
        });
        while (!sent && !answered)
            std::this_thread::yield();
        do {
            const auto begin = Clock::now();
            const TSOAReply mine = bystander.Call(small);
            otherMs.push_back(mine.Ok ? MsSince(begin) : 1e9);
            ++otherCalls;
        } while (!answered);
        longCall.join();
        longMs.push_back(ms);
        outcome = r.Ok ? QStringLiteral("answered") : QStringLiteral("refused: \"%1\"").arg(r.ErrorText);
        state.SetIterationTime(ms / 1000);
    }
    const double slowest = longMs.empty() ? 0 : *std::max_element(longMs.begin(), longMs.end());
    const double otherSlowest = otherMs.empty() ? 0 : *std::max_element(otherMs.begin(), otherMs.end());
    state.counters["median_ms"] = Median(longMs);
    state.counters["other_user_max_ms"] = otherSlowest;
    state.counters["other_user_calls"] = otherCalls;
    ReportGoal(AWhat + ", slowest of " + std::to_string(longMs.size()), slowest, 1000, "ms", outcome.toStdString());
    ReportGoal("another user's calls meanwhile, slowest of " + std::to_string(otherCalls), otherSlowest, 100, "ms");
}

void BM_HundredThousandIDs(benchmark::State &state)
{
    QStringList ids{QStringLiteral("4901"), QStringLiteral("4902")};
    for (int n = 300000; ids.size() < 100000; ++n)
        ids << QString::number(n);
    WhileAnotherUserCalls(state, "a call with 100,000 invoice numbers",
                          Request(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoicesClientList"),
                                  {ids.join(QLatin1Char(','))}));
}
BENCHMARK(BM_HundredThousandIDs)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LongSearchPattern(benchmark::State &state)
{
    QString pattern;
    while (pattern.size() < 49000)
        pattern += QStringLiteral("%_a");
    WhileAnotherUserCalls(state, "a contact search with a 49 KB pattern of wildcards",
                          Request(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CONTACTBYNAME"),
                                  {QStringLiteral("LO"), pattern}));
}
BENCHMARK(BM_LongSearchPattern)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string &line : GoalLines())
        std::printf("%s\n", line.c_str());
    return 0;
}
