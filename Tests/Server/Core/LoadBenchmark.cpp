// The demo server as a process of its own under a clinic's day at full
// speed: 100 clients, each signed in on a connection of its own (from one of
// 50 loopback addresses, as a clinic's workstations come from theirs), make
// 200 calls each back to back, a mix of what the screens do all day: the
// server's version, the practice settings, the appointment book's resources
// and appointments of the week, a client search, a location search and an ID
// queue made and ended (a write each). Figures printed against their goals
// after the table: no call fails, and 99 in 100 answer within 250 ms.
// Password hashes take their real cost here (19 MiB each).
#include "../../Support/ProcessBenchmarkSupport.h"

#include "SOAGlobals.h"
#include "SOAProtocol.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using KProcessBench::MsSince;
using KProcessBench::ReportGoal;
using KProcessBench::Request;
using KProcessBench::TRawClient;

constexpr int Clients = 100;
constexpr int CallsEach = 200;

// A query with its values in order, as a screen opens one.
TSOARequest Query(const QString &AService, const QString &AFunc, const QVariantList &AValues, const QString &AToken)
{
    TSOARequest r = Request(AService, AFunc, {}, AToken);
    r.Kind = TSOARequest::rkQuery;
    r.Statement = QLatin1Char('@') + AFunc;
    for (const QVariant &v : AValues)
        r.Params.append({QString(), int(VariantToFieldType(v)), v});
    return r;
}

// One client's round of calls, in the order it makes them; the queue's
// number comes from the call that makes the queue.
std::vector<TSOARequest> Round(const QString &AToken, int AOffice)
{
    const QDate today = QDate::currentDate();
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDateTime from = monday.startOfDay(), to = monday.addDays(6).startOfDay();
    const QString schedule = QStringLiteral("SERVICE_SCHEDULE");
    return {
        Request(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {}, AToken),
        Query(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("GlobalSettings"), {}, AToken),
        Query(schedule, QStringLiteral("GetScheduledResources"), {AOffice, 0, from, to, QStringLiteral("P")}, AToken),
        Query(schedule, QStringLiteral("GetAppointments"), {AOffice, 0, QStringLiteral("P"), from, to, 0}, AToken),
        Request(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("SearchClient"), {1, QStringLiteral("an"), 0, AOffice},
                AToken),
        Request(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("SearchLocationByName"), {QStringLiteral("Kalmora"), 0},
                AToken),
        Request(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"), {QStringLiteral("101,102,103,104")},
                AToken),
        Request(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("EndQueue"), {0}, AToken),
    };
}

double Percentile(std::vector<double> AValues, double AShare)
{
    if (AValues.empty())
        return 0;
    std::sort(AValues.begin(), AValues.end());
    return AValues[std::min(AValues.size() - 1, size_t(AShare * double(AValues.size())))];
}

void BM_HundredClientsMixedCalls(benchmark::State &state)
{
    std::vector<double> all;
    std::vector<std::vector<double>> kinds(Round({}, 1).size());
    int errors = 0;
    QString firstError;
    double seconds = 0;
    for (auto _ : state) {
        KProcessBench::TDemoServer server;
        if (!server.Ready()) {
            state.SkipWithError(server.Error().toStdString().c_str());
            return;
        }
        // Sign-ins first, as a clinic's morning: each client on its own connection.
        std::vector<std::unique_ptr<TRawClient>> clients;
        std::vector<QString> tokens(Clients);
        {
            std::vector<std::thread> signIns;
            clients.resize(Clients);
            // Four at a time, the hashing slots the server has, each client
            // connecting as it signs in (a connection silent before its
            // sign-in is closed soon); a sign-in told the server is busy
            // tries again, as the client does.
            std::atomic<int> next{0};
            for (int w = 0; w < 4; ++w)
                signIns.emplace_back([&] {
                    for (int i = next++; i < Clients; i = next++) {
                        const QByteArray from = QStringLiteral("127.0.3.%1").arg(i % 50 + 1).toLatin1();
                        clients[size_t(i)] = std::make_unique<TRawClient>(server.Port(), from.constData());
                        for (int attempt = 0; attempt < 3 && tokens[size_t(i)].isEmpty(); ++attempt)
                            tokens[size_t(i)] = clients[size_t(i)]
                                                    ->Call(KProcessBench::LoginRequest(QStringLiteral("admin"),
                                                                                       QStringLiteral("admin")))
                                                    .NewToken;
                    }
                });
            for (std::thread &t : signIns)
                t.join();
        }
        if (std::count(tokens.begin(), tokens.end(), QString()) > 0) {
            state.SkipWithError("a sign-in was refused");
            return;
        }
        std::vector<std::vector<double>> times(Clients);
        std::vector<std::vector<std::vector<double>>> byKind(Clients, std::vector<std::vector<double>>(Round({}, 1).size()));
        std::vector<int> failed(Clients, 0);
        std::vector<QString> why(Clients);
        std::vector<std::thread> threads;
        std::atomic<bool> go{false};
        for (int i = 0; i < Clients; ++i)
            threads.emplace_back([&, i] {
                std::vector<TSOARequest> round = Round(tokens[size_t(i)], 1);
                while (!go)
                    std::this_thread::yield();
                for (int n = 0; n < CallsEach; ++n) {
                    TSOARequest &call = round[size_t(n) % round.size()];
                    const auto begin = Clock::now();
                    const TSOAReply r = clients[size_t(i)]->Call(call);
                    const double ms = MsSince(begin);
                    times[size_t(i)].push_back(ms);
                    byKind[size_t(i)][size_t(n) % round.size()].push_back(ms);
                    if (!r.Ok) {
                        ++failed[size_t(i)];
                        why[size_t(i)] = call.Func + QStringLiteral(": ") + r.ErrorText;
                    } else if (call.Func == QLatin1String("BeginQueue")) {
                        round[size_t(n + 1) % round.size()].Args = {r.Value};
                    }
                }
            });
        const auto begin = Clock::now();
        go = true;
        for (std::thread &t : threads)
            t.join();
        const double ms = MsSince(begin);
        seconds += ms / 1000;
        for (int i = 0; i < Clients; ++i) {
            all.insert(all.end(), times[size_t(i)].begin(), times[size_t(i)].end());
            errors += failed[size_t(i)];
            for (size_t k = 0; k < byKind[size_t(i)].size(); ++k)
                kinds[k].insert(kinds[k].end(), byKind[size_t(i)][k].begin(), byKind[size_t(i)][k].end());
            if (firstError.isEmpty())
                firstError = why[size_t(i)];
        }
        state.SetIterationTime(ms / 1000);
    }
    const double p50 = Percentile(all, 0.50), p99 = Percentile(all, 0.99);
    const double slowest = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
    state.counters["calls"] = double(all.size());
    state.counters["errors"] = errors;
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["max_ms"] = slowest;
    state.counters["calls_per_s"] = seconds > 0 ? double(all.size()) / seconds : 0;
    char note[256];
    std::snprintf(note, sizeof note, "median %.1f ms, slowest %.0f ms, %.0f calls a second", p50, slowest,
                  seconds > 0 ? double(all.size()) / seconds : 0);
    ReportGoal(std::to_string(Clients) + " clients x " + std::to_string(CallsEach) + " mixed calls: 99th percentile", p99,
               250, "ms", note);
    const std::vector<TSOARequest> round = Round({}, 1);
    for (size_t k = 0; k < kinds.size(); ++k) {
        char line[256];
        std::snprintf(line, sizeof line, "  %s: median %.1f ms, 99th percentile %.1f ms", qPrintable(round[k].Func),
                      Percentile(kinds[k], 0.50), Percentile(kinds[k], 0.99));
        KProcessBench::GoalLines().push_back(line);
    }
    ReportGoal("calls failed of " + std::to_string(all.size()), errors, 0, "calls",
               firstError.isEmpty() ? std::string() : "first: " + firstError.toStdString());
}
BENCHMARK(BM_HundredClientsMixedCalls)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string &line : KProcessBench::GoalLines())
        std::printf("%s\n", line.c_str());
    return 0;
}
