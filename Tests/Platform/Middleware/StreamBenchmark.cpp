// Dataset stream speed: encoding 100,000 rows of ten fields and decoding
// them into a table (goal: 200 MB/s or more, encode and decode together);
// and decoding 100,000 and 1,000,000 rows arriving in 256 KB parts, as a
// large result set comes from the server (goal: the same time per row at
// both sizes).
#include "SOADataStream.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

QList<TSOAFieldInfo> TenFields()
{
    return {{QStringLiteral("ID"), ftInteger, 0, {}, true, false},
            {QStringLiteral("NAME"), ftString, 64, {}, false, false},
            {QStringLiteral("AMOUNT"), ftCurrency, 0, {}, false, false},
            {QStringLiteral("DAY"), ftDate, 0, {}, false, false},
            {QStringLiteral("STAMP"), ftDateTime, 0, {}, false, false},
            {QStringLiteral("QTY"), ftInteger, 0, {}, false, false},
            {QStringLiteral("RATE"), ftFloat, 0, {}, false, false},
            {QStringLiteral("FLAG"), ftBoolean, 0, {}, false, false},
            {QStringLiteral("CODE"), ftString, 16, {}, false, false},
            {QStringLiteral("NOTE"), ftString, 255, {}, false, false}};
}

std::vector<QVariantList> Rows(int n)
{
    std::vector<QVariantList> rows;
    rows.reserve(size_t(n));
    const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < n; ++i)
        rows.push_back({i, QStringLiteral("Client name %1").arg(i), QVariant::fromValue(Currency::FromRaw(i * 125)),
                        base.date().addDays(i % 365), base.addSecs(i * 60), i % 17, i * 0.5, (i & 1) != 0,
                        QStringLiteral("C%1").arg(i % 100), i % 3 ? QVariant() : QVariant(QStringLiteral("note"))});
    return rows;
}

void BM_DataStreamEncodeDecode(benchmark::State &state)
{
    const int n = int(state.range(0));
    const auto rows = Rows(n);
    const auto fields = TenFields();
    qint64 bytes = 0;
    for (auto _ : state) {
        TSOADataStreamWriter w(fields, qsizetype(n) * 80);
        for (const QVariantList &r : rows)
            w.AddRow(r);
        const QByteArray stream = w.Finish();
        TSOAStreamTable t;
        t.LoadFromStream(stream);
        benchmark::DoNotOptimize(t.RecordCount());
        bytes += stream.size() * 2; // written once, read once
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DataStreamEncodeDecode)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_DataStreamDecode(benchmark::State &state)
{
    const int n = int(state.range(0));
    TSOADataStreamWriter w(TenFields(), qsizetype(n) * 80);
    for (const QVariantList &r : Rows(n))
        w.AddRow(r);
    const QByteArray stream = w.Finish();
    for (auto _ : state) {
        TSOAStreamTable t;
        t.LoadFromStream(stream);
        benchmark::DoNotOptimize(t.RecordCount());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * stream.size());
}
BENCHMARK(BM_DataStreamDecode)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(3);

// The rows in parts of about 256 KB, each a stream of its own, as the
// server sends them; time per row and memory per row should not grow with
// the row count.
void BM_DataStreamDecodeParts(benchmark::State &state)
{
    const int n = int(state.range(0));
    std::vector<QByteArray> parts;
    {
        TSOADataStreamWriter w(TenFields(), 320 * 1024);
        for (const QVariantList &r : Rows(n)) {
            w.AddRow(r);
            if (w.Size() >= 256 * 1024)
                parts.push_back(w.TakePart());
        }
        parts.push_back(w.Finish());
    }
    double bytesPerRow = 0;
    for (auto _ : state) {
        TSOAStreamTable t;
        t.LoadFromStreamParts([&](const TSOAPartSink &sink) {
            for (size_t i = 0; i < parts.size(); ++i)
                sink(parts[i], i == 0);
        });
        benchmark::DoNotOptimize(t.RecordCount());
        bytesPerRow = double(t.MemoryUsage()) / n;
    }
    state.counters["ns_per_row"] = benchmark::Counter(double(n) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_row"] = bytesPerRow;
    state.counters["parts"] = double(parts.size());
}
BENCHMARK(BM_DataStreamDecodeParts)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_DataStreamEncode(benchmark::State &state)
{
    const int n = int(state.range(0));
    const auto rows = Rows(n);
    const auto fields = TenFields();
    qint64 bytes = 0;
    for (auto _ : state) {
        TSOADataStreamWriter w(fields, qsizetype(n) * 80);
        for (const QVariantList &r : rows)
            w.AddRow(r);
        bytes += w.Finish().size();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DataStreamEncode)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(3);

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
