// Reading a 450 KB note of alternating bold and plain runs into a document
// laid out as the editor's is, and the same note converted to HTML.
#include "RichTextConvert.h"
#include "RichTextSamples.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

void BM_ReadAlternatingBold(benchmark::State &state)
{
    const QByteArray rtf = RichTextSamples::AlternatingBoldRuns(450 * 1024);
    for (auto _ : state) {
        QTextDocument doc;
        doc.setTextWidth(600);
        doc.documentLayout();
        RichText::ReadRTF(rtf, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_ReadAlternatingBold)->Unit(benchmark::kMillisecond);

void BM_RTFToHTMLAlternatingBold(benchmark::State &state)
{
    const QByteArray rtf = RichTextSamples::AlternatingBoldRuns(450 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(RichText::RTFToHTML(rtf));
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_RTFToHTMLAlternatingBold)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
