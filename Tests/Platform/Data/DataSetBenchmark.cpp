// The in-memory table with a million result rows of ten mixed fields:
// appending, a full scan, a locate on a plain string field, a two-field sort
// and the memory a row costs.
#include "MemTable.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <limits>

namespace {

constexpr int Rows = 1000000;

std::unique_ptr<TMemTable> NewTable()
{
    auto t = std::make_unique<TMemTable>();
    auto &d = t->FieldDefs();
    d.Add("ID", ftInteger);
    d.Add("CLIENT_ID", ftLargeint);
    d.Add("NAME", ftWideString, 40);
    d.Add("CODE", ftString, 10);
    d.Add("AMOUNT", ftCurrency);
    d.Add("RATE", ftFloat);
    d.Add("VISIT", ftDate);
    d.Add("START_TIME", ftDateTime);
    d.Add("ACTIVE", ftBoolean);
    d.Add("NOTES", ftWideMemo);
    t->CreateDataSet();
    return t;
}

// Raw payload of row i: the values' own bytes (text as UTF-16).
qint64 Fill(TMemTable &t, int rows)
{
    TField *f[10];
    for (int i = 0; i < 10; ++i)
        f[i] = t.Fields()[i];
    const QDate day(2024, 1, 1);
    qint64 payload = 0;
    t.SetLogChanges(false); // a loaded result set is not a change
    t.DisableControls();
    for (int i = 0; i < rows; ++i) {
        const QString name = QStringLiteral("Client %1").arg(i);
        const QString code = QStringLiteral("C%1").arg(i % 1000);
        t.Append();
        f[0]->SetAsInteger(i);
        f[1]->SetAsLargeInt(qint64(i) * 7);
        f[2]->SetAsString(name);
        f[3]->SetAsString(code);
        f[4]->SetAsCurrency(Currency::FromRaw(qint64(i % 100000) * 125));
        f[5]->SetAsFloat(i * 0.5);
        f[6]->SetValue(day.addDays(i % 365));
        f[7]->SetAsDateTime(QDateTime(day.addDays(i % 365), QTime(8 + i % 9, (i % 4) * 15)));
        f[8]->SetAsBoolean(i % 2 == 0);
        if (i % 3 == 0)
            f[9]->SetAsString(QStringLiteral("Follow-up"));
        t.Post();
        payload += 4 + 8 + name.size() * 2 + code.size() * 2 + 8 + 8 + 4 + 8 + 1 + (i % 3 == 0 ? 18 : 0);
    }
    t.EnableControls();
    t.SetLogChanges(true);
    return payload;
}

TMemTable &Shared()
{
    static std::unique_ptr<TMemTable> table = [] {
        auto t = NewTable();
        Fill(*t, Rows);
        return t;
    }();
    return *table;
}

void BM_AppendRows(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto t = NewTable();
        state.ResumeTiming();
        Fill(*t, Rows);
        benchmark::DoNotOptimize(t->RecordCount());
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_AppendRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScanAllFields(benchmark::State &state)
{
    TMemTable &t = Shared();
    TField *f[10];
    for (int i = 0; i < 10; ++i)
        f[i] = t.Fields()[i];
    for (auto _ : state) {
        qint64 sum = 0;
        qint64 chars = 0;
        Currency total;
        double rate = 0;
        t.DisableControls();
        t.First();
        while (!t.Eof()) {
            sum += f[0]->AsInteger() + f[1]->AsLargeInt();
            chars += f[2]->AsString().size() + f[3]->AsString().size() + f[9]->AsString().size();
            total += f[4]->AsCurrency();
            rate += f[5]->AsFloat();
            // Date-times read as day numbers, the form they are computed in.
            sum += f[6]->AsDate().day() + qint64(f[7]->AsFloat());
            sum += f[8]->AsBoolean();
            t.Next();
        }
        t.EnableControls();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(rate);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_ScanAllFields)->Unit(benchmark::kMillisecond);

void BM_LocateString(benchmark::State &state)
{
    TMemTable &t = Shared();
    const QString wanted = QStringLiteral("Client %1").arg(Rows - 10);
    for (auto _ : state) {
        t.First();
        bool found = t.Locate("NAME", wanted);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LocateString)->Unit(benchmark::kMillisecond);

void BM_SortTwoFields(benchmark::State &state)
{
    TMemTable &t = Shared();
    for (auto _ : state) {
        t.SetIndexFieldNames("CODE;AMOUNT:D");
        state.PauseTiming();
        t.SetIndexFieldNames("");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SortTwoFields)->Unit(benchmark::kMillisecond)->Iterations(3);

// Heap bytes per row beyond the values' own bytes.
void BM_MemoryPerRow(benchmark::State &state)
{
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        auto t = NewTable();
        const qint64 payload = Fill(*t, Rows);
        const size_t after = mallinfo2().uordblks;
        const double perRow = double(after - before) / Rows;
        state.counters["bytes_per_row"] = perRow;
        state.counters["payload_per_row"] = double(payload) / Rows;
        state.counters["overhead_per_row"] = perRow - double(payload) / Rows;
    }
}
BENCHMARK(BM_MemoryPerRow)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Without TZ, every local date-time conversion makes the C library look
    // at /etc/localtime again; the client's own main sets it the same way.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // Keep freed memory in the heap, and touch it once: first use of fresh
    // pages costs far more on some virtual machines than the table's own
    // work, and would hide it. The memory figure is unaffected.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    {
        auto warm = NewTable();
        Fill(*warm, Rows);
        warm->SetIndexFieldNames("CODE;AMOUNT:D");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
