// An 835 remittance of 10,000 and 100,000 service lines against the demo
// server: reading the file into the import's rows (segments, dates, CAS
// classification and the ERA payor looked up by name), alone and as the
// import screen reads it, each segment going to its log; saving them as the
// import does, in parts over the transport; and the posting
// ("EDI835_RemittanceByClient", called as the import calls it, a thousand
// lines a call) that checks the batch, finds each line's charge line and
// books payments and write-offs in slices. Goals: reading 10,000 lines under
// 1 s; posting growing linearly (100,000 lines within 12 times the time of
// 10,000); while the rows are saved and posted, another session's calls
// answer within 200 ms (counters other_save_max_ms and other_post_max_ms,
// the slowest of them). The machine is shared, so the posting's CPU time
// (post_cpu_s: client and server, both in this process) is counted beside
// its wall time. Each posting run starts from the same database (the demo's
// rows, on a server started afresh before the run, outside its time), so that the
// figures compare the sizes of the files rather than what earlier runs
// left; one run posts 100,000 lines after 100,000 posted before it, to show
// what the rows already posted cost a posting.
#include "Billing/KalmoraEDI835Reader.h"
#include "Billing/KalmoraEDI835RemittanceDialogModule.h"
#include "Billing/KalmoraEDI835RemittanceRows.h"
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "KalmoraRemittance.h"
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerDB.h"
#include "KalmoraX12.h"
#include "Variants.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <thread>

namespace {

constexpr int SummitRidge = 275, EvansBack = 360;

// A sound interchange paying ALines services numbered from AFirstService,
// five to a claim, each with its line control number and a write-off.
QString Remittance(int ALines, int AFirstService)
{
    TKalmoraX12Writer out;
    out.Add({"ISA", "00", QString(10, ' '), "00", QString(10, ' '), "ZZ", TKalmoraX12Writer::Fixed("SUMMITCR", 15), "ZZ",
             TKalmoraX12Writer::Fixed("KALMORADEMO", 15), "260701", "0805", "^", "00501", "000008001", "0", "P", ":"});
    out.Add({"GS", "HP", "SUMMITCR", "KALMORADEMO", "20260701", "0805", "8001", "X", "005010X221A1"});
    out.Add({"ST", "835", "0001"});
    out.Add({"BPR", "I", QString::number(ALines * 40) + QStringLiteral(".00"), "C", "CHK", "", "", "", "", "", "", "", "", "",
             "", "", "20260701"});
    out.Add({"TRN", "1", "CHK8001", "1999999999"});
    out.Add({"N1", "PR", "Summit Ridge Health"});
    out.Add({"N3", "800 HARBOR DRIVE"});
    out.Add({"N4", "SPRINGFIELD", "IL", "62702"});
    out.Add({"LX", "1"});
    for (int i = 0; i < ALines; ++i) {
        if (i % 5 == 0) {
            out.Add({"CLP", QString::number(9000 + i / 5), "1", "225.00", "200.00", "", "12", "SRH" + QString::number(i)});
            out.Add({"NM1", "QC", "1", "EVANS", "HAROLD", "", "", "", "MI", "SRH5521907"});
        }
        out.Add({"SVC", "HC:97110:GP", "45.00", "40.00"});
        out.Add({"DTM", "472", "20260617"});
        out.Add({"CAS", "CO", "45", "5.00"});
        out.Add({"REF", "6R", QStringLiteral("P%1S%2").arg(SummitRidge).arg(AFirstService + i)});
    }
    out.Add({"SE", QString::number(out.SegmentsSince(2) + 1), "0001"});
    out.Add({"GE", "1", "8001"});
    out.Add({"IEA", "1", "000008001"});
    return out.Text();
}

struct TFixture
{
    TKalmoraServer Server;
    TKalmoraAppTransportClient Client;
    TKalmoraEDI835Settings Settings;
    int EraID = 0, NextService = 20000000, NextRow = 20000000, NextBatch = 20000000;

    TFixture()
    {
        // The import's field sets, which the saves open as a client does.
        InstallKalmoraServiceRegistry();
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Client.Start(QStringLiteral("127.0.0.1"), Server.Port());
        Client.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2);
        const auto method = [this](const char *ACode) {
            return Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = ?"), {QLatin1String(ACode)}).toInt();
        };
        Settings.CheckPaymentTypeID = Settings.DirectDepositPaymentTypeID = Settings.OtherPaymentTypeID = method("CHEQUE");
        Settings.WriteOffTypeID = method("WO");
        Settings.Today = QDate(2026, 7, 1);
        EraID = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM EDI835_PAYOR")).toInt();
    }

    TKalmoraEDI835Reader NewReader()
    {
        TKalmoraEDI835Reader reader(Settings);
        reader.NextID = [this](const QString &) { return NextRow++; };
        reader.EDI835Payors.insert(QStringLiteral("SUMMIT RIDGE HEALTH"), EraID);
        reader.MatchPayor = [](const QString &, const QString &, const QString &) { return -1; };
        return reader;
    }

    // ALines charge lines of Summit Ridge Health on Harold Evans's back, due in full.
    int AddServices(int ALines)
    {
        const int first = NextService;
        NextService += ALines;
        Server.Run([&](QSqlDatabase &db) {
            db.transaction();
            for (int i = first; i < first + ALines; ++i) {
                SQLExec(db, QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                                           "PROVIDER_ID, QUANTITY, UNITS, AMOUNT, CHARGED) VALUES (?, ?, '2026-06-17', (SELECT "
                                           "MIN(ID) FROM FEE WHERE CODE = '97110'), 'Therapeutic exercise', 222, 1, 1, 45, 45)"),
                        {i, EvansBack});
                SQLExec(db, QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                           "(?, ?, ?, 45, 'Y')"),
                        {i, i, SummitRidge});
            }
            db.commit();
        });
        return first;
    }

    // The reader's rows under a new batch, saved as the import saves them.
    int StoreRows(const TKalmoraEDI835Reader &AReader)
    {
        const int batch = NextBatch++;
        TKalmoraRemittanceRowSaver saver;
        saver.Open = [this](const QString &AFunc) -> TDataSet * {
            return Client.OpenQuery(QStringLiteral("SERVICE_OPERATION"), AFunc, QStringList(), QVariantList());
        };
        saver.Apply = [this](const QString &AFunc, TDataSet *ARows) {
            Client.ApplyChange(QStringLiteral("SERVICE_OPERATION.") + AFunc, ARows);
        };
        saver.Save(AReader, batch, QDateTime::currentDateTime());
        return batch;
    }

    // Posts the batch as the import does, a call at a time until none is left.
    void Post(int ABatch, const QString &AInterchange)
    {
        while (VarToInt(Client.CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("EDI835_RemittanceByClient"),
                                        {ABatch, AInterchange, QStringLiteral("N"), 1, QStringLiteral("N"),
                                         KalmoraRemittance::PostLinesPerCall})) > 0) {
        }
    }
};

std::unique_ptr<TFixture> &FixtureSlot()
{
    static std::unique_ptr<TFixture> fixture;
    return fixture;
}

TFixture &Fixture()
{
    std::unique_ptr<TFixture> &f = FixtureSlot();
    if (!f)
        f = std::make_unique<TFixture>();
    return *f;
}

// A new server on the database the first one started with (the demo's rows,
// nothing posted): in-memory servers start from a copy of it.
TFixture &FreshFixture()
{
    std::unique_ptr<TFixture> &f = FixtureSlot();
    f.reset();
    f = std::make_unique<TFixture>();
    return *f;
}

void BM_RemittanceRead(benchmark::State &AState)
{
    const int lines = int(AState.range(0));
    const QString text = Remittance(lines, 1);
    for (auto _ : AState) {
        TKalmoraEDI835Reader reader = Fixture().NewReader();
        if (!reader.Read(text) || int(reader.Lines.size()) != lines)
            AState.SkipWithError("the file was not read");
        benchmark::DoNotOptimize(reader.Lines.data());
    }
    AState.SetItemsProcessed(AState.iterations() * lines);
}

// The reading as the import screen does it: every segment to the screen's
// log (a fixed-pitch text box, off screen), the window serviced as it fills.
void BM_RemittanceReadLogged(benchmark::State &AState)
{
    const int lines = int(AState.range(0));
    const QString text = Remittance(lines, 1);
    for (auto _ : AState) {
        QPlainTextEdit box;
        box.setReadOnly(true);
        TKalmoraEDI835Reader reader = Fixture().NewReader();
        {
            TKalmoraSegmentLog log(&box);
            reader.OnSegment = [&log](int, const QString &ASegment) { log.Add(ASegment); };
            if (!reader.Read(text) || int(reader.Lines.size()) != lines)
                AState.SkipWithError("the file was not read");
            log.Flush();
        }
        if (box.blockCount() < lines)
            AState.SkipWithError("the log lacks segments");
    }
    AState.SetItemsProcessed(AState.iterations() * lines);
}

// Another session's small calls, one after the other, while it runs: the
// slowest answer in milliseconds, and how many took longer than 200 ms.
// CPU seconds of the whole process so far.
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class TOtherSession
{
public:
    explicit TOtherSession(int APort)
        : FThread([this, APort] {
              TKalmoraAppTransportClient client;
              client.Start(QStringLiteral("127.0.0.1"), APort);
              client.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2);
              FReady = true;
              while (!FDone) {
                  QElapsedTimer t;
                  t.start();
                  client.CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("LastRemittanceDirectory"), {8, 1});
                  const double ms = double(t.nsecsElapsed()) / 1e6;
                  for (double slowest = FSlowest; ms > slowest && !FSlowest.compare_exchange_weak(slowest, ms);) {
                  }
                  ++FCalls;
                  if (ms > 200)
                      ++FOver;
              }
          })
    {
        while (!FReady)
            std::this_thread::yield();
    }
    ~TOtherSession()
    {
        FDone = true;
        FThread.join();
    }
    // The slowest answer since the last call.
    double TakeSlowest() { return FSlowest.exchange(0); }
    int Calls() const { return FCalls; }
    int Over() const { return FOver; }

private:
    std::atomic<bool> FReady{false}, FDone{false};
    std::atomic<double> FSlowest{0};
    std::atomic<int> FCalls{0}, FOver{0};
    std::thread FThread;
};

// Posts range(0) lines, after range(1) lines posted before (not timed),
// from the fixture's database.
void BM_RemittancePost(benchmark::State &AState)
{
    const int lines = int(AState.range(0)), before = int(AState.range(1));
    double saveSeconds = 0, postCpu = 0, slowestSave = 0, slowestPost = 0, calls = 0, over = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        TFixture &f = FreshFixture();
        if (before > 0) {
            TKalmoraEDI835Reader earlier = f.NewReader();
            earlier.Read(Remittance(before, f.AddServices(before)));
            f.Post(f.StoreRows(earlier), earlier.InterchangeNumber);
        }
        const int first = f.AddServices(lines);
        TKalmoraEDI835Reader reader = f.NewReader();
        reader.Read(Remittance(lines, first));
        TOtherSession other(f.Server.Port());
        QElapsedTimer saving;
        saving.start();
        const int batch = f.StoreRows(reader);
        saveSeconds += double(saving.nsecsElapsed()) / 1e9;
        slowestSave = std::max(slowestSave, other.TakeSlowest());
        const double cpu = ProcessCpuSeconds();
        AState.ResumeTiming();
        f.Post(batch, reader.InterchangeNumber);
        AState.PauseTiming();
        postCpu += ProcessCpuSeconds() - cpu;
        slowestPost = std::max(slowestPost, other.TakeSlowest());
        calls += other.Calls();
        over += other.Over();
        if (f.Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE WHERE BATCH_ID = ? AND APPLIED = 'Y'"), {batch}).toInt() !=
            lines)
            AState.SkipWithError("not every line was posted");
        AState.ResumeTiming();
    }
    AState.counters["save_s"] = saveSeconds / double(AState.iterations());
    AState.counters["post_cpu_s"] = postCpu / double(AState.iterations());
    AState.counters["other_save_max_ms"] = slowestSave;
    AState.counters["other_post_max_ms"] = slowestPost;
    AState.counters["other_calls"] = calls;
    AState.counters["other_over_200ms"] = over;
    AState.SetItemsProcessed(AState.iterations() * lines);
}

BENCHMARK(BM_RemittanceRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_RemittanceReadLogged)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
// The posting runs on the server's threads: rates by wall time.
BENCHMARK(BM_RemittancePost)->Args({10000, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_RemittancePost)->Args({100000, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_RemittancePost)->Args({100000, 100000})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The demo server starts before any timing.
    Fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The server and its client go before the application does.
    FixtureSlot().reset();
    return 0;
}
