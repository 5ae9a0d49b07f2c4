// Round trips through the development server on loopback: an empty call
// (goal: under 200 µs median; under 0.1 ms, a few times the floor: a bare
// socket's round trip of the same size, timed in the same run) and a result set of ten fields from the
// server's table into an open client dataset at 10,000, 100,000 and
// 1,000,000 rows, each against the bare SQLite scan of the same table timed
// in the same iterations (goal: within 1.1x at 100k and 1M rows); and the
// start of an in-process server with its catalogue schema.
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerDB.h"
#include "SOAPool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <set>
#include <string>
#include <vector>

namespace {

struct TFixture
{
    TKalmoraServer Server;
    TKalmoraAppTransportClient Client;
    std::set<int> Tables;
    TFixture()
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        const int office = Server.AddLocation(QStringLiteral("Bench"));
        Server.AddUser(QStringLiteral("bench"), QStringLiteral("bench"), QString(), office);
        Client.Start(QStringLiteral("127.0.0.1"), Server.Port());
        Client.Login(QStringLiteral("bench"), QStringLiteral("bench"), office, 2);
    }
    static QString TableName(int rows) { return QStringLiteral("BIG_ROWS_%1").arg(rows); }
    static QString FuncName(int rows) { return QStringLiteral("BigRows%1").arg(rows); }
    // A table of `rows` rows, made on first use and served by its own function.
    void NeedTable(int rows)
    {
        if (!Tables.insert(rows).second)
            return;
        const QString table = TableName(rows);
        Server.Exec(QStringLiteral("CREATE TABLE ") + table
                    + QStringLiteral(" (ID INTEGER PRIMARY KEY, NAME VARCHAR(64), AMOUNT CURRENCY, "
                                     "DAY DATE, STAMP DATETIME, QTY INTEGER, RATE REAL, FLAG BOOLEAN, CODE VARCHAR(16), "
                                     "NOTE VARCHAR(255))"));
        Server.Exec(QStringLiteral("INSERT INTO ") + table
                    + QStringLiteral(" WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < ")
                    + QString::number(rows)
                    + QStringLiteral(") SELECT i, 'Client name ' || i, i * 0.0125, date('2024-01-01', '+' || (i % 365) || ' days'), "
                                     "strftime('%Y-%m-%d %H:%M:%f', '2024-01-01 08:00:00', '+' || (i * 60) || ' seconds'), "
                                     "i % 17, i * 0.5, i & 1, 'C' || (i % 100), CASE WHEN i % 3 THEN NULL ELSE 'note' END "
                                     "FROM seq"));
        Server.RegisterTableFunction(QStringLiteral("SERVICE_REPORT"), FuncName(rows), table, QStringLiteral("ID"), SessionRead("a test's own table"));
    }
};

TFixture &Fixture()
{
    static TFixture f;
    return f;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The floor: stepping the same table with SQLite alone, reading every number
// and copying every text into one buffer, as a bare program would; with
// AByHandle each value is read through its handle, as the server does (one
// call into the connection, and its lock, per value instead of two or three).
// Returns the seconds taken, or a negative number on a wrong row count.
double BareScan(TFixture &f, int ARows, bool AByHandle)
{
    const QByteArray sql = (QStringLiteral("SELECT * FROM ") + TFixture::TableName(ARows) + QStringLiteral(" ORDER BY ID")).toUtf8();
    double seconds = -1;
    f.Server.Run([&](QSqlDatabase &db) {
        const auto start = std::chrono::steady_clock::now();
        sqlite3 *handle = *static_cast<sqlite3 *const *>(db.driver()->handle().constData());
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr);
        std::string out;
        out.reserve(8 << 20);
        qint64 numbers = 0;
        double reals = 0;
        int rows = 0;
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                sqlite3_value *v = AByHandle ? sqlite3_column_value(st, c) : nullptr;
                switch (AByHandle ? sqlite3_value_type(v) : sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    numbers += AByHandle ? sqlite3_value_int64(v) : sqlite3_column_int64(st, c);
                    break;
                case SQLITE_FLOAT:
                    reals += AByHandle ? sqlite3_value_double(v) : sqlite3_column_double(st, c);
                    break;
                case SQLITE_TEXT:
                    if (AByHandle)
                        out.append(reinterpret_cast<const char *>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v)));
                    else
                        out.append(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                   size_t(sqlite3_column_bytes(st, c)));
                    break;
                default:
                    break;
                }
            }
            ++rows;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(numbers);
        benchmark::DoNotOptimize(reals);
        benchmark::DoNotOptimize(out.data());
        seconds = rows == ARows ? SecondsSince(start) : -1;
    });
    return seconds;
}

// Each iteration times the bare scan and then the measured step on the same
// table, so that the ratio holds both under the same load; the counters are
// medians.
template <typename Step>
void AgainstBareScan(benchmark::State &state, Step step)
{
    TFixture &f = Fixture();
    const int rows = int(state.range(0));
    f.NeedTable(rows);
    std::vector<double> bare, measured;
    for (auto _ : state) {
        const double floor = BareScan(f, rows, false);
        if (floor < 0) {
            state.SkipWithError("wrong row count");
            break;
        }
        bare.push_back(floor);
        const double seconds = step(f, rows);
        if (seconds < 0) {
            state.SkipWithError("wrong result set");
            break;
        }
        measured.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["median_ms"] = Median(measured) * 1e3;
    state.counters["bare_ms"] = Median(bare) * 1e3;
    state.counters["x_bare"] = Median(bare) > 0 ? Median(measured) / Median(bare) : 0;
}

// Server query to an open client dataset (its memory per row reported too).
void BM_LargeResultSet(benchmark::State &state)
{
    double bytesPerRow = 0;
    AgainstBareScan(state, [&](TFixture &f, int rows) {
        const auto start = std::chrono::steady_clock::now();
        TSOAClientQuery *q = f.Client.OpenQuery(QStringLiteral("SERVICE_REPORT"), TFixture::FuncName(rows), {});
        const double seconds = SecondsSince(start);
        const bool right = q && q->RecordCount() == rows && q->FieldCount() == 10;
        if (q)
            bytesPerRow = double(q->MemoryUsage()) / rows;
        delete q;
        return right ? seconds : -1;
    });
    state.counters["client_bytes_per_row"] = bytesPerRow;
}
BENCHMARK(BM_LargeResultSet)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(7)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The server's share: reading the table and writing the stream in one buffer.
void BM_ServerQueryStream(benchmark::State &state)
{
    AgainstBareScan(state, [](TFixture &f, int rows) {
        const QString sql = QStringLiteral("SELECT * FROM ") + TFixture::TableName(rows);
        double seconds = 0;
        f.Server.Run([&](QSqlDatabase &db) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(f.Server.QueryStream(db, sql, {}, false, TFixture::TableName(rows), QStringLiteral("ID")));
            seconds = SecondsSince(start);
        });
        return seconds;
    });
}
BENCHMARK(BM_ServerQueryStream)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(7)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The scan by handle against the plain one.
void BM_BareSQLiteScanByHandle(benchmark::State &state)
{
    AgainstBareScan(state, [](TFixture &f, int rows) { return BareScan(f, rows, true); });
}
BENCHMARK(BM_BareSQLiteScanByHandle)->Arg(100000)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EmptyCall(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.Client.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Heartbeat"), {}));
}
BENCHMARK(BM_EmptyCall)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same empty call through the request pool the server tests and the
// limited-view benchmark call with (a signed-in token on a kept connection).
void BM_EmptyCallThroughPool(benchmark::State &state)
{
    TFixture &f = Fixture();
    TSOAConnectionPool pool;
    TSOAPoolSettings settings = pool.Settings();
    settings.Port = f.Server.Port();
    settings.Retries = 1;
    pool.SetSettings(settings);
    pool.Activate();
    TSOARequest login;
    login.Service = QStringLiteral("SERVICE_SECURITY");
    login.Func = QStringLiteral("Login");
    login.Args = {QStringLiteral("bench"), QStringLiteral("bench"), QStringLiteral("127.0.0.1"), 1,
                  QDateTime::currentDateTime(), 2};
    TSOARequest beat;
    beat.Token = pool.Call(login).NewToken;
    beat.Service = QStringLiteral("SERVICE_SECURITY");
    beat.Func = QStringLiteral("Heartbeat");
    for (auto _ : state)
        if (!pool.Call(beat).Ok)
            state.SkipWithError("refused");
}
BENCHMARK(BM_EmptyCallThroughPool)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The floor of an empty call: a request of the same size over a loopback
// socket to a thread that answers it, with nothing between.
void BM_BareSocketRoundTrip(benchmark::State &state)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(at);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof(at)) != 0 || listen(listener, 1) != 0
        || getsockname(listener, reinterpret_cast<sockaddr *>(&at), &size) != 0) {
        state.SkipWithError("no loopback socket");
        return;
    }
    constexpr int Bytes = 160; // about an empty call's request and answer
    std::thread echo([listener] {
        const int peer = accept(listener, nullptr, nullptr);
        char buffer[Bytes];
        for (;;) {
            ssize_t got = 0;
            while (got < Bytes) {
                const ssize_t n = read(peer, buffer + got, size_t(Bytes - got));
                if (n <= 0)
                    break;
                got += n;
            }
            if (got < Bytes || write(peer, buffer, Bytes) != Bytes)
                break;
        }
        close(peer);
    });
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    if (connect(client, reinterpret_cast<sockaddr *>(&at), sizeof(at)) != 0)
        state.SkipWithError("no connection");
    char buffer[Bytes] = {};
    for (auto _ : state) {
        if (write(client, buffer, Bytes) != Bytes)
            break;
        for (ssize_t got = 0; got < Bytes;) {
            const ssize_t n = read(client, buffer + got, size_t(Bytes - got));
            if (n <= 0)
                break;
            got += n;
        }
    }
    close(client);
    echo.join();
    close(listener);
}
BENCHMARK(BM_BareSocketRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What every in-process test pays: a server on ":memory:" with the
// catalogue's tables created, started and stopped.
void BM_StartMemoryServer(benchmark::State &state)
{
    for (auto _ : state) {
        TKalmoraServer server;
        server.Start(QStringLiteral(":memory:"), 0);
        server.Stop();
    }
}
BENCHMARK(BM_StartMemoryServer)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // As the programs do: local date-times without re-reading the zone file.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
