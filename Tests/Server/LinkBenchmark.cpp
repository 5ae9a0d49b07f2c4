// Round trips through the development server on loopback: an empty call
// (goal: under 200 µs median) and a 100,000-row result set of ten fields
// from the server's table into an open client dataset (goal: under 300 ms);
// and the start of an in-process server with its catalogue schema.
#include "KalmoraAppTransportClient.h"
#include "KalmoraServer.h"
#include "KalmoraServerDB.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

namespace {

// Measures one shared in-memory server and its logged-in client at several depths: an empty call,
// a full result set opened by the client, the server's stream alone, and a bare SQLite scan of the
// same table. The fixture fills BIG_ROWS once and registers it as the BigRows function before the
// client connects, so the later cases read the same 100,000 rows. The difference between two
// neighbouring figures is the cost of the layer between them. Starting a server is timed
// separately, on servers of its own.
struct TFixture
{
    TKalmoraServer Server;
    TKalmoraAppTransportClient Client;
    TFixture()
    {
        // Port 0 leaves the choice of a free port to the system; the client asks for the chosen
        // one with Server.Port() below.
        Server.Start(QStringLiteral(":memory:"), 0);
        const int office = Server.AddLocation(QStringLiteral("Bench"));
        Server.AddUser(QStringLiteral("bench"), QStringLiteral("bench"), QString(), office);
        Server.Exec(QStringLiteral("CREATE TABLE BIG_ROWS (ID INTEGER PRIMARY KEY, NAME VARCHAR(64), AMOUNT CURRENCY, "
                                   "DAY DATE, STAMP DATETIME, QTY INTEGER, RATE REAL, FLAG BOOLEAN, CODE VARCHAR(16), "
                                   "NOTE VARCHAR(255))"));
        Server.Run([](QSqlDatabase &db) {
            // One transaction and one prepared statement serve all the inserts. Without the
            // transaction SQLite would commit after each of the 100,000 rows, and the setup would
            // take far longer.
            db.transaction();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO BIG_ROWS VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
            // The values follow from i, so each run reads the same data. For i = 400: amount 5.0,
            // day 2024-02-05 (400 % 365 = 35 days on), stamp 14:40 on 1 January (400 minutes after
            // 08:00), quantity 9, rate 200, flag 0, code C0.
            for (int i = 1; i <= 100000; ++i) {
                q.addBindValue(i);
                q.addBindValue(QStringLiteral("Client name %1").arg(i));
                q.addBindValue(i * 0.0125);
                q.addBindValue(base.date().addDays(i % 365).toString(Qt::ISODate));
                q.addBindValue(base.addSecs(i * 60).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
                q.addBindValue(i % 17);
                q.addBindValue(i * 0.5);
                q.addBindValue(i & 1);
                q.addBindValue(QStringLiteral("C%1").arg(i % 100));
                // Two rows of three hold NULL here, so the readers meet empty values too: i = 3
                // stores the text, i = 4 and 5 do not.
                q.addBindValue(i % 3 ? QVariant() : QVariant(QStringLiteral("note")));
                q.exec();
            }
            db.commit();
        });
        Server.RegisterTableFunction(QStringLiteral("SERVICE_REPORT"), QStringLiteral("BigRows"),
                                     QStringLiteral("BIG_ROWS"), QStringLiteral("ID"));
        Client.Start(QStringLiteral("127.0.0.1"), Server.Port());
        Client.Login(QStringLiteral("bench"), QStringLiteral("bench"), office, 2);
    }
};

TFixture &Fixture()
{
    // Built on the first call and shared afterwards. The benchmarks call this before their timed
    // loop, so filling the table is not counted in any figure.
    static TFixture f;
    return f;
}

void BM_EmptyCall(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.Client.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Heartbeat"), {}));
}
// Five repetitions reported as aggregates give the median that the goal is stated in.
BENCHMARK(BM_EmptyCall)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LargeResultSet(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state) {
        // The caller owns the query and deletes it within the loop, so freeing the 100,000 rows is
        // part of the measured time.
        TSOAClientQuery *q = f.Client.OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("BigRows"), {});
        // The null test comes first, so a failed open is reported and not dereferenced; the delete
        // below accepts null as well.
        if (!q || q->RecordCount() != 100000 || q->FieldCount() != 10)
            state.SkipWithError("wrong result set");
        delete q;
    }
}
BENCHMARK(BM_LargeResultSet)->Unit(benchmark::kMillisecond)->Iterations(5);

// The server's share: reading the table and writing the stream.
void BM_ServerQueryStream(benchmark::State &state)
{
    TFixture &f = Fixture();
    for (auto _ : state)
        f.Server.Run([&](QSqlDatabase &db) {
            // Runs on the server's own connection without the client, which leaves out the
            // transport and the building of the client dataset.
            benchmark::DoNotOptimize(f.Server.QueryStream(db, QStringLiteral("SELECT * FROM BIG_ROWS"), {}, false,
                                                          QStringLiteral("BIG_ROWS"), QStringLiteral("ID")));
        });
}
BENCHMARK(BM_ServerQueryStream)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor of the two above: stepping the same table with SQLite alone,
// reading every number and copying every text into one buffer, as a bare
// program would.
void BareScan(benchmark::State &state, bool AByHandle)
{
    // Both variants do the same work on the same rows and differ in how a value is fetched, so
    // their figures can be compared directly.
    TFixture &f = Fixture();
    std::string out;
    for (auto _ : state)
        f.Server.Run([&](QSqlDatabase &db) {
            // Qt's handle is a QVariant holding a sqlite3 pointer. constData gives the address of
            // that pointer, hence the cast to a pointer to a pointer and the dereference.
            sqlite3 *handle = *static_cast<sqlite3 *const *>(db.driver()->handle().constData());
            sqlite3_stmt *st = nullptr;
            // Preparing is timed with the scan. If it failed, st would stay null, the loop would
            // read no row and the row count check would report it.
            sqlite3_prepare_v2(handle, "SELECT * FROM BIG_ROWS ORDER BY ID", -1, &st, nullptr);
            out.clear();
            // Eight MiB are reserved up front, and the string lives outside the timed loop, so
            // growing the buffer does not distort the passes.
            out.reserve(8 << 20);
            qint64 numbers = 0;
            double reals = 0;
            int rows = 0;
            const int columns = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                if (AByHandle) {
                    for (int c = 0; c < columns; ++c) {
                        // One call fetches the value's handle; its type, number or text are then
                        // read from the handle and not from the statement.
                        sqlite3_value *v = sqlite3_column_value(st, c);
                        switch (sqlite3_value_type(v)) {
                        case SQLITE_INTEGER:
                            numbers += sqlite3_value_int64(v);
                            break;
                        case SQLITE_FLOAT:
                            reals += sqlite3_value_double(v);
                            break;
                        case SQLITE_TEXT:
                            out.append(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                       size_t(sqlite3_value_bytes(v)));
                            break;
                        // NULL notes end up here and add nothing, but their row is still counted.
                        default:
                            break;
                        }
                    }
                    ++rows;
                    continue;
                }
                for (int c = 0; c < columns; ++c) {
                    switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER:
                        numbers += sqlite3_column_int64(st, c);
                        break;
                    case SQLITE_FLOAT:
                        reals += sqlite3_column_double(st, c);
                        break;
                    case SQLITE_TEXT:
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
            // Guards against a scan that ended early and would look fast.
            if (rows != 100000)
                state.SkipWithError("wrong row count");
            // The sums and the buffer are used nowhere else; marking them as needed keeps the
            // compiler from dropping the reads that fill them.
            benchmark::DoNotOptimize(numbers);
            benchmark::DoNotOptimize(reals);
            benchmark::DoNotOptimize(out.data());
        });
}
void BM_BareSQLiteScan(benchmark::State &state)
{
    BareScan(state, false);
}
BENCHMARK(BM_BareSQLiteScan)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same reading each value through its handle, as the server does: one
// call into the connection (and its lock) per value instead of two or three.
void BM_BareSQLiteScanByHandle(benchmark::State &state)
{
    BareScan(state, true);
}
BENCHMARK(BM_BareSQLiteScanByHandle)->Unit(benchmark::kMillisecond)->Iterations(5);

// What every in-process test pays: a server on ":memory:" with the
// catalogue's tables created, started and stopped.
void BM_StartMemoryServer(benchmark::State &state)
{
    // The server is built and destroyed inside the loop, so its construction and destruction count
    // along with start and stop.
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
    // The application object has to exist before a benchmark touches Qt's SQL drivers. That holds
    // because the fixture is first built from a benchmark's body, and those run from
    // RunSpecifiedBenchmarks below.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
