// A grouped report of 1,000, 10,000 and 50,000 rows in 4 groups: prepared
// and written as PDF (goal: under 0.5 s at 10,000 rows, linear beyond), and
// from the preview's creation to its first page painted.
#include "Currency.h"
#include "MemTable.h"
#include "ReportEngine.h"
#include "ReportExport.h"
#include "ReportPages.h"
#include "ReportPreview.h"

#include <QApplication>
#include <QBuffer>

#include <map>
#include <memory>

#include <benchmark/benchmark.h>

namespace ReportBenchmarkLocal {

// The name Detail must match the one given to AddDataSet. SUM(Detail.AMOUNT) serves twice: in the
// group footer for one provider, in the summary for the whole report. [TotalPages] is known only
// when the last row has been laid out.
const char *const Grouped = R"(<report version="1" name="Revenue">
  <page paper="Letter" left="15" top="12" right="15" bottom="12">
    <pageHeader height="10"><text left="0" top="0" width="120" height="7" size="12" bold="true">Revenue by provider</text></pageHeader>
    <data dataset="Detail" height="5">
      <text left="0" top="0" width="25" height="5">[Detail.ROWNO]</text>
      <text left="30" top="0" width="60" height="5">[Detail.CLIENT]</text>
      <text left="95" top="0" width="25" height="5" format="mm/dd/yyyy">[Detail.VISIT]</text>
      <text left="130" top="0" width="40" height="5" align="right" format="%m">[Detail.AMOUNT]</text>
      <group condition="Detail.PROVIDER" repeatHeader="true">
        <header height="8"><text left="0" top="1" width="150" height="6" bold="true">Provider: [Detail.PROVIDER]</text></header>
        <footer height="8">
          <text left="0" top="1" width="100" height="6" format="%m">Total [Detail.PROVIDER]: [SUM(Detail.AMOUNT)]</text>
          <text left="120" top="1" width="60" height="6">Count: [COUNT()]</text>
        </footer>
      </group>
    </data>
    <reportSummary height="10"><text left="0" top="2" width="100" height="6" format="%m">Grand total: [SUM(Detail.AMOUNT)]</text></reportSummary>
    <pageFooter height="8"><text left="0" top="2" width="180" height="5" align="center">Page [Page] of [TotalPages]</text></pageFooter>
  </page>
</report>)";

// Rows in 4 providers, made once per size.
TMemTable &Rows(int count)
{
    // The tables live until the program ends, so the pointers handed to AddDataSet outlast the
    // reports using them.
    static std::map<int, std::unique_ptr<TMemTable>> tables;
    // A new count puts an empty pointer in the map; t refers to that slot, so filling it below
    // keeps the table for later calls.
    std::unique_ptr<TMemTable> &t = tables[count];
    if (t)
        return *t;
    t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("ROWNO"), ftString, 10);
    t->FieldDefs().Add(QStringLiteral("PROVIDER"), ftString, 30);
    t->FieldDefs().Add(QStringLiteral("CLIENT"), ftString, 40);
    t->FieldDefs().Add(QStringLiteral("VISIT"), ftDate);
    t->FieldDefs().Add(QStringLiteral("AMOUNT"), ftCurrency);
    t->CreateDataSet();
    // Rounded up so that no fifth provider appears: 10 rows give 3 per provider, thus 3, 3, 3 and
    // 1, where plain division would give 2 and five providers.
    const int perProvider = (count + 3) / 4;
    // Rows of one provider lie together: with 1,000 rows, i = 249 is still Provider 1 and i = 250
    // starts Provider 2. Dates start over after the 366 days of 2024.
    for (int i = 0; i < count; ++i)
        t->AppendRecord({QStringLiteral("R%1").arg(i + 1, 5, 10, QLatin1Char('0')), QStringLiteral("Provider %1").arg(i / perProvider + 1),
                         QStringLiteral("Client %1").arg(i + 1), QDate(2024, 1, 1).addDays(i % 366),
                         CurrencyToVariant(Currency::FromRaw(qint64(i % 997) * 1234 + 500))});
    return *t;
}

// Table and template are made ready before the loop and stay out of the timing. Each pass prepares
// afresh and writes to memory, so no disk is measured.
void BM_GroupedReportToPdf(benchmark::State &state)
{
    TKReport r;
    r.AddDataSet(QStringLiteral("Detail"), &Rows(int(state.range(0))));
    r.LoadFromXml(Grouped);
    int pages = 0;
    for (auto _ : state) {
        r.PrepareReport();
        QByteArray pdf;
        QBuffer b(&pdf);
        b.open(QIODevice::WriteOnly);
        ExportReportPDF(r.PreparedPages(), b, TKPdfExportOptions());
        pages = r.PreparedPages().Count();
        benchmark::DoNotOptimize(pdf.size());
    }
    state.counters["pages"] = pages;
    // kIsRate divides by the measured time: 3 passes of 10,000 rows in 1.5 s show as 20,000.
    state.counters["rows_per_s"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GroupedReportToPdf)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Same setup as the PDF benchmark without the export, so the difference between the two is roughly
// the cost of writing the PDF.
void BM_PrepareOnly(benchmark::State &state)
{
    TKReport r;
    r.AddDataSet(QStringLiteral("Detail"), &Rows(int(state.range(0))));
    r.LoadFromXml(Grouped);
    for (auto _ : state)
        r.PrepareReport();
}
BENCHMARK(BM_PrepareOnly)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

// From the preview's creation over prepared pages to the first page painted.
void BM_PreviewFirstPage(benchmark::State &state)
{
    TKReport r;
    r.AddDataSet(QStringLiteral("Detail"), &Rows(10000));
    r.LoadFromXml(Grouped);
    r.PrepareReport();
    for (auto _ : state) {
        // A new preview each pass, so nothing painted earlier is reused; its destruction falls
        // inside the timed body too. grab() renders the page view at once, whereas show() alone
        // would leave painting to an event loop that does not run here.
        TKReportPreview preview;
        preview.SetReport(&r);
        preview.show();
        benchmark::DoNotOptimize(preview.PageView()->grab());
    }
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace ReportBenchmarkLocal

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which picks the platform plugin; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the programs do: local date-times without re-reading the zone file.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // Qt takes its own options out of argc and argv first, then the benchmark library reads the
    // rest. The preview is a widget and needs the application to exist.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
