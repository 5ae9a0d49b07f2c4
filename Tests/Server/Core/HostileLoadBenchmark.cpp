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
//   calls made meanwhile each answer within 100 ms;
// - wrong passwords for the administrator from one address twice a second:
//   his own sign-ins from another address all go through (each within 2 s),
//   and another user's calls meanwhile answer within 200 ms;
// - 1,000 idle connections from four addresses, and 750 that sent half a
//   frame: a fresh client still connects, signs in and calls (within 2 s),
//   another user's calls meanwhile within 200 ms;
// - the Front Desk user's calls beyond his screens (a forged report right,
//   reports of every office, writes and a sequence without their rights):
//   each refused, another user's calls meanwhile within 200 ms;
// - stored files: eight large ones sent at once keep the server within
//   400 MB of its start, each answered (stored, or refused with a reply), a
//   70 MB and an empty one refused with a reply, and another user's calls
//   meanwhile within 200 ms.
// Password hashes take their real cost here (19 MiB each).
#include "../../Support/ProcessBenchmarkSupport.h"

#include "KalmoraAppTransportClient.h"
#include "SOADataStream.h"
#include "SOAGlobals.h"
#include "SOALink.h"
#include "SOAProtocol.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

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

using KProcessBench::CallFrom;
using KProcessBench::GoalLines;
using KProcessBench::LoginRequest;
using KProcessBench::ReportGoal;
using KProcessBench::Request;
using KProcessBench::TRawClient;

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
    const QStringList known{QStringLiteral("admin"), QStringLiteral("maria"), QStringLiteral("cadams"),
                            QStringLiteral("dprice"), QStringLiteral("jpatel")};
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
// own, searches the clients again and again on his connection (as the Front
// Desk's screens do); his slowest call made while the long one ran is the
// figure (a call that fails counts as never answered).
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
        Request(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("SearchClient"), {1, QStringLiteral("an"), 0, 1}, other);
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

// ---------------------------------------------------------------- other sessions meanwhile

// Another user on a connection of his own, from an address of his own,
// searching the clients again and again on a thread of its own while a
// benchmark's load runs; his slowest call is the figure (a call that fails
// counts as never answered).
class TBystander
{
public:
    TBystander(int APort, const QString &AToken) : FClient(APort, "127.0.0.3")
    {
        FCall = Request(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("SearchClient"), {1, QStringLiteral("an"), 0, 1},
                        AToken);
        FThread = std::thread([this] {
            while (!FStop) {
                const auto begin = Clock::now();
                const TSOAReply r = FClient.Call(FCall);
                const double ms = r.Ok ? MsSince(begin) : 1e9;
                if (!r.Ok && FFailure.isEmpty())
                    FFailure = r.ErrorText;
                FSlowest = std::max(FSlowest.load(), ms);
                ++FCalls;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~TBystander() { Stop(); }
    void Stop()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
    }
    double Slowest() const { return FSlowest; }
    int Calls() const { return FCalls; }
    // Why the first call that failed did (read once stopped).
    QString Failure() const { return FFailure; }

private:
    TRawClient FClient;
    TSOARequest FCall;
    std::atomic<bool> FStop{false};
    std::atomic<double> FSlowest{0};
    std::atomic<int> FCalls{0};
    QString FFailure;
    std::thread FThread;
};

void ReportBystander(const std::string &AWhile, const std::vector<double> &ASlowest, int ACalls,
                     const QString &AFailure = {})
{
    const double slowest = ASlowest.empty() ? 0 : *std::max_element(ASlowest.begin(), ASlowest.end());
    ReportGoal("another user's calls while " + AWhile + ", slowest of " + std::to_string(ACalls), slowest, 200, "ms",
               AFailure.isEmpty() ? std::string() : "a call failed: \"" + AFailure.toStdString() + "\"");
}

// ---------------------------------------------------------------- refused calls

// A query with named parameters, as a report's options screen sends one.
TSOARequest Query(const QString &AService, const QString &AFunc, const QList<std::pair<const char *, QVariant>> &AParams,
                  const QString &AToken)
{
    TSOARequest r = Request(AService, AFunc, {}, AToken);
    r.Kind = TSOARequest::rkQuery;
    r.Statement = QLatin1Char('@') + AFunc;
    for (const auto &[name, value] : AParams)
        r.Params.append({QString::fromLatin1(name), int(VariantToFieldType(value)), value});
    return r;
}

// What the Front Desk user may send with the program's own requests but not
// do through its screens, back to back from his own address for the whole
// iteration: a report read with a forged action ID, a report of every office
// (he holds no report right), incidents deleted, a note moved to another
// incident, a sequence pushed past the IDs a row holds, and the
// administrator's queue ended (answered, and held to his own rows). Each but
// the last must be refused; another user's slowest call meanwhile is the figure.
void BM_RefusedCallsWhileAnotherUserCalls(benchmark::State &state)
{
    std::vector<double> bystanders;
    int refused = 0, answered = 0, sent = 0, calls = 0, wrongs = 0;
    QString wrong, failure;
    for (auto _ : state) {
        KProcessBench::TDemoServer server;
        if (Skip(state, server))
            return;
        const QString admin = SignIn(server.Port(), "127.0.0.1", QStringLiteral("admin"), QStringLiteral("admin"));
        const QString desk = SignIn(server.Port(), "127.0.0.2", QStringLiteral("maria"), QStringLiteral("Maria#2026"));
        const QString other = SignIn(server.Port(), "127.0.0.3", QStringLiteral("cadams"), QStringLiteral("Claire#2026"));
        if (admin.isEmpty() || desk.isEmpty() || other.isEmpty()) {
            state.SkipWithError("sign-in refused");
            return;
        }
        TRawClient administrator(server.Port(), "127.0.0.1");
        const TSOAReply queue = administrator.Call(Request(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                                           {QStringLiteral("101,102")}, admin));
        const QDate today = QDate::currentDate();
        const QString report = QStringLiteral("SERVICE_REPORT");
        const std::vector<TSOARequest> attacks{
            Query(report, QStringLiteral("RevenueByClient"),
                  {{"StartDate", today.addYears(-1)}, {"EndDate", today}, {"LocationID", 1}, {"ActionID", 10011}}, desk),
            Query(report, QStringLiteral("ClientAttendance"),
                  {{"StartDate", today.addYears(-1)}, {"EndDate", today}, {"FutureStartDate", today},
                   {"FutureEndDate", today.addMonths(1)}, {"LocationID", 0}},
                  desk),
            Request(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("DeleteIncidents"), {QStringLiteral("301")}, desk),
            Request(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("TransferProgressNote"), {301, 1}, desk),
            Request(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"), {QStringLiteral("SEQ_BATCH"), 2147483000},
                    desk),
            Request(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("EndQueue"), {queue.Value}, desk),
        };
        TBystander bystander(server.Port(), other);
        TRawClient attacker(server.Port(), "127.0.0.2");
        const auto begin = Clock::now();
        while (MsSince(begin) < 5000)
            for (size_t i = 0; i < attacks.size(); ++i) {
                const TSOAReply r = attacker.Call(attacks[i]);
                ++sent;
                const bool last = i + 1 == attacks.size();
                if (!r.Ok && !last)
                    ++refused;
                else if (r.Ok && last)
                    ++answered;
                else {
                    ++wrongs;
                    wrong = attacks[i].Func + QStringLiteral(": ") + (r.Ok ? QStringLiteral("went through") : r.ErrorText);
                }
            }
        bystander.Stop();
        bystanders.push_back(bystander.Slowest());
        calls += bystander.Calls();
        if (failure.isEmpty())
            failure = bystander.Failure();
        state.SetIterationTime(MsSince(begin) / 1000);
    }
    ReportGoal("Front Desk's calls beyond his screens not refused (or a queue end not answered), of " + std::to_string(sent),
               wrongs, 0, "calls",
               std::to_string(refused) + " refused, " + std::to_string(answered) + " queue ends answered"
                   + (wrong.isEmpty() ? "" : "; last wrong: " + wrong.toStdString()));
    ReportBystander("Front Desk's refused calls ran", bystanders, calls, failure);
}
BENCHMARK(BM_RefusedCallsWhileAnotherUserCalls)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- sign-in from a second address

// A peer sends wrong passwords for "admin" from one address twice a second
// for the whole iteration; the administrator signs in with his password from
// another address every two seconds, each timed. Every one of his sign-ins
// must go through: the guesses hold the name back only at their own address.
void BM_SignInWhileAnotherAddressGuesses(benchmark::State &state)
{
    std::vector<double> signIns, bystanders;
    int refused = 0, guesses = 0, calls = 0;
    QString failure;
    for (auto _ : state) {
        KProcessBench::TDemoServer server;
        if (Skip(state, server))
            return;
        const QString other = SignIn(server.Port(), "127.0.0.3", QStringLiteral("maria"), QStringLiteral("Maria#2026"));
        TBystander bystander(server.Port(), other);
        std::atomic<bool> stop{false};
        std::thread guesser([&] {
            for (int i = 0; !stop; ++i) {
                CallFrom(server.Port(), "127.0.0.2", LoginRequest(QStringLiteral("admin"), QStringLiteral("guess%1").arg(i)));
                ++guesses;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
        std::this_thread::sleep_for(std::chrono::seconds(5)); // the name is held by now
        double total = 0;
        for (int i = 0; i < 8; ++i) {
            const auto begin = Clock::now();
            const bool in = !SignIn(server.Port(), "127.0.0.4", QStringLiteral("admin"), QStringLiteral("admin")).isEmpty();
            const double ms = MsSince(begin);
            refused += in ? 0 : 1;
            signIns.push_back(in ? ms : 1e9);
            total += ms;
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
        stop = true;
        guesser.join();
        bystander.Stop();
        bystanders.push_back(bystander.Slowest());
        calls += bystander.Calls();
        if (failure.isEmpty())
            failure = bystander.Failure();
        state.SetIterationTime(total / 1000);
    }
    const double slowest = *std::max_element(signIns.begin(), signIns.end());
    state.counters["signin_median_ms"] = Median(signIns);
    state.counters["signin_max_ms"] = slowest;
    state.counters["refused"] = refused;
    ReportGoal("the administrator's sign-ins from another address while one address guesses his password, slowest of "
                   + std::to_string(signIns.size()),
               slowest, 2000, "ms",
               "median " + std::to_string(int(Median(signIns))) + " ms, " + std::to_string(refused) + " refused, "
                   + std::to_string(guesses) + " guesses");
    ReportBystander("the guesses ran", bystanders, calls, failure);
}
BENCHMARK(BM_SignInWhileAnotherAddressGuesses)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- idle connections

// AHeld connections from four addresses, opened with AOpen (idle ones, or
// ones that sent half a frame), then a client from a fifth address connects,
// signs in and calls, timed from its connection to the answer of the call.
void SignInBesideHeldConnections(benchmark::State &state, int AHeld, const char *AWhat,
                                 std::unique_ptr<TSOASocket> (*AOpen)(const char *, int))
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &files); // the server started below inherits it
    if (files.rlim_cur < 1200) {
        state.SkipWithError("this process may not open 1,200 files");
        return;
    }
    std::vector<double> clients, bystanders;
    int failed = 0, calls = 0;
    QString failure;
    for (auto _ : state) {
        KProcessBench::TDemoServer server;
        if (Skip(state, server))
            return;
        const QString other = SignIn(server.Port(), "127.0.0.3", QStringLiteral("maria"), QStringLiteral("Maria#2026"));
        TBystander bystander(server.Port(), other);
        std::vector<std::unique_ptr<TSOASocket>> held;
        const char *const from[] = {"127.0.1.1", "127.0.1.2", "127.0.1.3", "127.0.1.4"};
        for (int i = 0; i < AHeld; ++i)
            if (auto socket = AOpen(from[i % 4], server.Port()))
                held.push_back(std::move(socket));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto begin = Clock::now();
        TRawClient client(server.Port(), "127.0.0.5");
        const TSOAReply in = client.Call(LoginRequest(QStringLiteral("admin"), QStringLiteral("admin")));
        const TSOAReply version = client.Call(Request(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"),
                                                      {}, in.NewToken));
        const double ms = MsSince(begin);
        const bool ok = !in.NewToken.isEmpty() && version.Ok;
        failed += ok ? 0 : 1;
        clients.push_back(ok ? ms : 1e9);
        bystander.Stop();
        bystanders.push_back(bystander.Slowest());
        calls += bystander.Calls();
        if (failure.isEmpty())
            failure = bystander.Failure();
        state.SetIterationTime(ms / 1000);
    }
    const double slowest = *std::max_element(clients.begin(), clients.end());
    state.counters["client_max_ms"] = slowest;
    state.counters["failed"] = failed;
    ReportGoal("a fresh client's sign-in and call beside " + std::to_string(AHeld) + " " + AWhat
                   + " from four addresses, slowest of " + std::to_string(clients.size()),
               slowest, 2000, "ms", std::to_string(failed) + " failed");
    ReportBystander(std::string("the ") + AWhat + " stood", bystanders, calls, failure);
}

// 250 idle connections from each of four addresses (the thousand slots the server has).
void BM_IdleConnectionsFromFourAddresses(benchmark::State &state)
{
    SignInBesideHeldConnections(state, 1000, "idle connections", KProcessBench::ConnectFrom);
}
BENCHMARK(BM_IdleConnectionsFromFourAddresses)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// 750 connections from four addresses, each with half a sign-in frame sent
// (as many as the server's guests may hold).
void BM_HalfSentConnectionsFromFourAddresses(benchmark::State &state)
{
    SignInBesideHeldConnections(state, 750, "half-sent connections", KProcessBench::HalfSentFrom);
}
BENCHMARK(BM_HalfSentConnectionsFromFourAddresses)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- stored files

// A save of one stored file (ABytes of content that packs no further) as the
// storage dialog sends it.
TSOARequest StoredFileSave(const QString &AToken, int AID, const QByteArray &AContent)
{
    TSOAChangeSet set;
    set.TableName = QStringLiteral("DOC_STORAGE");
    set.KeyFields = QStringLiteral("ID");
    set.Fields = {{QStringLiteral("ID"), ftInteger, 0, QStringLiteral("DOC_STORAGE.ID"), true, false},
                  {QStringLiteral("STORAGE_CONTENT"), ftBlob, 0, QStringLiteral("DOC_STORAGE.STORAGE_CONTENT"), false, false}};
    TSOAChange c;
    c.Kind = usInserted;
    c.Values = {AID, AContent};
    set.Changes.push_back(c);
    TSOARequest r = Request(QStringLiteral("SERVICE_STORAGE"), QStringLiteral("STORAGE_DETAIL"), {}, AToken);
    r.Kind = TSOARequest::rkResolve;
    r.Changes = SOAEncodeChanges(set);
    return r;
}

QByteArray Incompressible(qsizetype ABytes)
{
    QByteArray bytes(ABytes, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), ABytes / 4);
    return bytes;
}

// ACount stored files of AMegabytes each sent at once by a signed-in user,
// each on a connection of its own (signed in already, as a client's pooled
// connection is) from an address of its own: the server's peak above its
// start, how each was answered, and another user's slowest call meanwhile.
void Uploads(benchmark::State &state, int ACount, int AMegabytes, const std::string &AWhat)
{
    const QByteArray content = Incompressible(qsizetype(AMegabytes) << 20);
    std::vector<double> growth, bystanders, answers;
    int stored = 0, refused = 0, cut = 0, calls = 0;
    QString refusal, failure;
    for (auto _ : state) {
        KProcessBench::TDemoServer server;
        if (Skip(state, server))
            return;
        const QString admin = SignIn(server.Port(), "127.0.0.1", QStringLiteral("admin"), QStringLiteral("admin"));
        const QString other = SignIn(server.Port(), "127.0.0.3", QStringLiteral("maria"), QStringLiteral("Maria#2026"));
        std::vector<std::unique_ptr<TRawClient>> senders;
        std::vector<TSOARequest> saves;
        for (int i = 0; i < ACount; ++i) {
            const QByteArray from = QStringLiteral("127.0.2.%1").arg(i + 1).toLatin1();
            senders.push_back(std::make_unique<TRawClient>(server.Port(), from.constData()));
            senders.back()->Call(Request(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {}, admin));
            saves.push_back(StoredFileSave(admin, 990000 + i, content));
        }
        TBystander bystander(server.Port(), other);
        const double start = KProcessBench::StatusMb(QString::number(server.Pid()), "VmRSS");
        server.ResetPeak();
        std::vector<TSOAReply> replies(static_cast<size_t>(ACount));
        std::vector<double> ms(static_cast<size_t>(ACount));
        std::vector<std::thread> threads;
        const auto begin = Clock::now();
        for (int i = 0; i < ACount; ++i)
            threads.emplace_back([&, i] {
                const auto sent = Clock::now();
                replies[size_t(i)] = senders[size_t(i)]->Call(saves[size_t(i)]);
                ms[size_t(i)] = MsSince(sent);
            });
        for (std::thread &t : threads)
            t.join();
        const double all = MsSince(begin);
        bystander.Stop();
        growth.push_back(KProcessBench::StatusMb(QString::number(server.Pid()), "VmHWM") - start);
        bystanders.push_back(bystander.Slowest());
        calls += bystander.Calls();
        if (failure.isEmpty())
            failure = bystander.Failure();
        for (size_t i = 0; i < replies.size(); ++i) {
            const TSOAReply &r = replies[i];
            answers.push_back(ms[i]);
            if (r.Ok) {
                ++stored;
            } else if (r.ErrorText.startsWith(QLatin1String("no connection")) || r.ErrorText.contains(QLatin1String("failed"))
                       || r.ErrorText.contains(QLatin1String("reset")) || r.ErrorText.contains(QLatin1String("closed"))) {
                ++cut;
                refusal = r.ErrorText;
            } else {
                ++refused;
                refusal = r.ErrorText;
            }
        }
        state.SetIterationTime(all / 1000);
    }
    const double peak = *std::max_element(growth.begin(), growth.end());
    state.counters["peak_growth_MB"] = peak;
    state.counters["stored"] = stored;
    state.counters["refused"] = refused;
    state.counters["cut"] = cut;
    std::string note = std::to_string(stored) + " stored, " + std::to_string(refused) + " refused with a reply, "
                       + std::to_string(cut) + " cut; slowest answer " + std::to_string(int(*std::max_element(answers.begin(), answers.end())))
                       + " ms";
    if (!refusal.isEmpty())
        note += "; \"" + refusal.toStdString() + "\"";
    ReportGoal(AWhat + ": the server's peak above its start, most of " + std::to_string(growth.size()) + " runs", peak, 400,
               "MB", note);
    ReportBystander(AWhat + " went in", bystanders, calls, failure);
}

void BM_EightStoredFilesAtOnce(benchmark::State &state)
{
    Uploads(state, 8, 45, "eight 45 MB stored files at once");
}
BENCHMARK(BM_EightStoredFilesAtOnce)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EightOversizeStoredFilesAtOnce(benchmark::State &state)
{
    Uploads(state, 8, 60, "eight 60 MB stored files at once");
}
BENCHMARK(BM_EightOversizeStoredFilesAtOnce)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StoredFileTooLargeToSend(benchmark::State &state)
{
    Uploads(state, 1, 70, "a 70 MB stored file");
}
BENCHMARK(BM_StoredFileTooLargeToSend)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EmptyStoredFile(benchmark::State &state)
{
    Uploads(state, 1, 0, "an empty stored file");
}
BENCHMARK(BM_EmptyStoredFile)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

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
