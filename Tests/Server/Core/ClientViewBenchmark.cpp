// What a limited user's view of the clients costs in a large clinic: the
// client list, the pick list, one client's detail and a search by name, for
// the administrator, a user whose rights hold at the first office only and
// the demo clinician who sees her own clients, on the demo with 50,000
// clients more (half of them at each office, one in fifty hers); and the
// administrator's list while two limited users' lists run beside it (goal:
// each limited user within 2x the administrator's time, the administrator's
// list beside them unchanged). The database is a file, as the server keeps
// it (its log lets reads go on beside each other); KALMORA_BENCH_DATABASE=
// :memory: measures the in-memory database the tests use, where every job
// takes its turn on the database thread.
#include "Core/KalmoraServer.h"
#include "SOAPool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// 50,000 clients more, half at each office, one in fifty the demo clinician's.
void AddClients(TKalmoraServer &Server)
{
    const QString seq = QStringLiteral("WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 50000) ");
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, LOCATION_ID, "
                               "HOME_PHONE) ")
                + seq
                + QStringLiteral("SELECT 500000 + i, 'PT', 'Bench' || i, 'Client', 'Bench' || i || ', Client', 1 + i % 2, "
                                 "'555-' || (1000000 + i) FROM seq"));
    Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, LOCATION_ID) ") + seq
                + QStringLiteral("SELECT 500000 + i, 1 + i % 2 FROM seq"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, PRIMARY_PROVIDERID, DESCRIPTION) ") + seq
                + QStringLiteral("SELECT 500000 + i, 500000 + i, CASE WHEN i % 50 = 0 THEN 221 ELSE 222 END, 'Back pain' "
                                 "FROM seq"));
}

struct TClinic
{
    QTemporaryDir Folder;
    TKalmoraServer Server;
    TSOAConnectionPool Pool;
    QHash<QString, QString> Tokens;

    TClinic()
    {
        Server.LastVisitStoreSeconds = 1 << 30;
        const QString database = qEnvironmentVariableIsEmpty("KALMORA_BENCH_DATABASE")
                                     ? Folder.filePath(QStringLiteral("clinic.db"))
                                     : qEnvironmentVariable("KALMORA_BENCH_DATABASE");
        Server.Start(database, 0, true);
        const int one = Server.AddUser(QStringLiteral("firstonly"), QStringLiteral("First#2026"), QStringLiteral("Fay First"), 1);
        Server.Exec(QStringLiteral("INSERT INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, ACCESS_PRIVILEGE, "
                                   "ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE) SELECT ?, 1, ACTION_ID, "
                                   "MAX(ACCESS_PRIVILEGE), MAX(ADD_PRIVILEGE), MAX(EDIT_PRIVILEGE), MAX(DELETE_PRIVILEGE) "
                                   "FROM KALMORA_PRIVILEGES WHERE LOCATION_ID = 1 AND USER_ID = (SELECT ID FROM "
                                   "KALMORA_USERS WHERE NAME = 'admin') GROUP BY ACTION_ID"),
                    {one});
        AddClients(Server);
        TSOAPoolSettings settings = Pool.Settings();
        settings.Port = Server.Port();
        settings.Retries = 1;
        Pool.SetSettings(settings);
        Pool.Activate();
        for (const auto &[user, password] : {std::pair{"admin", "admin"}, std::pair{"firstonly", "First#2026"},
                                              std::pair{"cadams", "Claire#2026"}}) {
            TSOARequest r;
            r.Service = QStringLiteral("SERVICE_SECURITY");
            r.Func = QStringLiteral("Login");
            r.Args = {QString::fromLatin1(user), QString::fromLatin1(password), QStringLiteral("127.0.0.1"), 1,
                      QDateTime::currentDateTime(), 2};
            Tokens.insert(QString::fromLatin1(user), Pool.Call(r).NewToken);
        }
    }

    TSOAReply Call(const QString &AUser, int ARead)
    {
        TSOARequest r;
        r.Token = Tokens.value(AUser);
        switch (ARead) {
        case 0: // the client list, every office
            r.Service = QStringLiteral("SERVICE_CONTACT");
            r.Func = QStringLiteral("ClientListingByRev");
            r.Args = {0, -1, QVariant()};
            break;
        case 1: // the pick list of clients
            r.Service = QStringLiteral("SERVICE_LOOKUP");
            r.Func = QStringLiteral("Contact");
            r.Args = {QStringLiteral("PT")};
            break;
        case 2: // one client's detail
            r.Kind = TSOARequest::rkQuery;
            r.Service = QStringLiteral("SERVICE_CONTACT");
            r.Func = QStringLiteral("CONTACT_DETAIL");
            r.Statement = QStringLiteral("@CONTACT_DETAIL");
            r.Params = {TSOAParam{QStringLiteral("ContactID"), 0, 101}};
            break;
        default: // a search by name
            r.Service = QStringLiteral("SERVICE_CONTACT");
            r.Func = QStringLiteral("SearchClient");
            r.Args = {1, QStringLiteral("Bench12"), 0, 0};
            break;
        }
        return Pool.Call(r);
    }
};

TClinic &Clinic()
{
    static TClinic clinic;
    return clinic;
}

const char *const Users[] = {"admin", "firstonly", "cadams"};

void BM_ClientViewRead(benchmark::State &AState)
{
    TClinic &clinic = Clinic();
    const QString user = QString::fromLatin1(Users[AState.range(0)]);
    for (auto _ : AState) {
        const TSOAReply reply = clinic.Call(user, int(AState.range(1)));
        if (!reply.Ok)
            AState.SkipWithError(reply.ErrorText.toUtf8().constData());
    }
}
// Users: 0 admin, 1 first office only, 2 own clients. Reads: 0 list, 1 pick list, 2 detail, 3 search.
BENCHMARK(BM_ClientViewRead)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}})
    ->ArgNames({"user", "read"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The administrator's list while the two limited users list their clients
// over and over. Each list has been made once before the clock runs (the
// limited users' views are worked out on their first call), so that alone
// and beside compare the same steady work.
void BM_AdminListBesideLimitedLists(benchmark::State &AState)
{
    TClinic &clinic = Clinic();
    clinic.Call(QStringLiteral("admin"), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> warm{0};
    std::vector<std::thread> others;
    for (int i = 0; i < int(AState.range(0)); ++i)
        others.emplace_back([&clinic, &stop, &warm, i] {
            clinic.Call(QString::fromLatin1(Users[1 + i % 2]), 0);
            ++warm;
            while (!stop)
                clinic.Call(QString::fromLatin1(Users[1 + i % 2]), 0);
        });
    while (warm < int(others.size()))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (auto _ : AState)
        clinic.Call(QStringLiteral("admin"), 0);
    stop = true;
    for (std::thread &t : others)
        t.join();
}
BENCHMARK(BM_AdminListBesideLimitedLists)
    ->Arg(0)
    ->Arg(2)
    ->ArgName("beside")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3);

// The demo server started again on a demo file with the 50,000 clients
// (goal: it starts, within the time a request may take).
void BM_DemoRestartOnLargeFile(benchmark::State &AState)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("large-demo.db"));
    {
        TKalmoraServer first;
        first.Start(file, 0, true);
        AddClients(first);
        first.Stop();
    }
    for (auto _ : AState) {
        TKalmoraServer again;
        try {
            again.Start(file, 0, true);
        } catch (const std::exception &e) {
            AState.SkipWithError(e.what());
            break;
        }
        AState.PauseTiming();
        again.Stop();
        AState.ResumeTiming();
    }
}
BENCHMARK(BM_DemoRestartOnLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
