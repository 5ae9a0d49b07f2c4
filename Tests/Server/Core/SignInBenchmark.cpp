// A clinic's morning: 50 staff sign in at the same moment with their right
// passwords, on the demo server as a process of its own at the real password
// cost (19 MiB, two passes each). Once from 50 addresses (a clinic's own network), once
// from one address (a clinic behind one router). The figures: how many signed
// in (goal: all 50) and the 99th percentile of the sign-ins' times, each timed
// from its connection to the answer (goal: within 2 s). Run it on two cores
// as the goal is set: `taskset -c 0,1 build-bench/Tests/bench_SignInBenchmark`.
#include "../../Support/ProcessBenchmarkSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void MorningSignIns(benchmark::State &state, bool AOneAddress)
{
    const std::pair<const char *, const char *> staff[] = {{"admin", "admin"},
                                                           {"maria", "Maria#2026"},
                                                           {"cadams", "Claire#2026"},
                                                           {"dprice", "Dana#2026"},
                                                           {"jpatel", "Jay#2026"}};
    constexpr int Count = 50;
    std::vector<double> times;
    int signedIn = 0, tries = 0;
    for (auto _ : state) {
        KProcessBench::TDemoServer server;
        if (!server.Ready()) {
            state.SkipWithError(server.Error().toStdString().c_str());
            return;
        }
        std::vector<double> ms(Count, 0);
        std::vector<char> ok(Count, 0);
        std::atomic<bool> go{false};
        std::vector<std::thread> people;
        for (int i = 0; i < Count; ++i)
            people.emplace_back([&, i] {
                const QByteArray from =
                    AOneAddress ? QByteArray("127.0.0.2") : QStringLiteral("127.0.2.%1").arg(i + 1).toLatin1();
                const auto &[name, password] = staff[i % 5];
                while (!go)
                    std::this_thread::yield();
                const auto begin = Clock::now();
                const TSOAReply r =
                    KProcessBench::CallFrom(server.Port(), from.constData(),
                                            KProcessBench::LoginRequest(QLatin1String(name), QLatin1String(password)));
                ms[size_t(i)] = KProcessBench::MsSince(begin);
                ok[size_t(i)] = r.Ok && !r.NewToken.isEmpty();
            });
        go = true;
        for (std::thread &t : people)
            t.join();
        tries += Count;
        signedIn += int(std::count(ok.begin(), ok.end(), 1));
        times.insert(times.end(), ms.begin(), ms.end());
        state.SetIterationTime(*std::max_element(ms.begin(), ms.end()) / 1000);
    }
    std::sort(times.begin(), times.end());
    const double p99 = times[size_t(std::ceil(0.99 * double(times.size()))) - 1];
    state.counters["signed_in"] = signedIn;
    state.counters["p99_ms"] = p99;
    state.counters["median_ms"] = KProcessBench::Median(times);
    const std::string from = AOneAddress ? "one address" : "50 addresses";
    KProcessBench::ReportGoal("50 sign-ins at once from " + from + ": refused", double(tries - signedIn), 0, "",
                              std::to_string(signedIn) + " of " + std::to_string(tries) + " signed in");
    KProcessBench::ReportGoal("50 sign-ins at once from " + from + ": 99th percentile", p99, 2000, "ms",
                              "median " + std::to_string(int(KProcessBench::Median(times))) + " ms");
}

void BM_MorningSignInsFromFiftyAddresses(benchmark::State &state)
{
    MorningSignIns(state, false);
}
BENCHMARK(BM_MorningSignInsFromFiftyAddresses)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MorningSignInsFromOneAddress(benchmark::State &state)
{
    MorningSignIns(state, true);
}
BENCHMARK(BM_MorningSignInsFromOneAddress)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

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
