// The grid engine's hot paths: a full repaint of a 1920 x 1080 viewport and a
// page scroll over 100,000 rows of 20 columns, painted into an off-screen
// image. The repaint is also run over 1,000 rows: its cost must not grow with
// the row count.
#include "GridFixtures.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {
struct TBenchGrid
{
    TTestGrid Grid;
    QImage Image{1920, 1080, QImage::Format_ARGB32_Premultiplied};

    explicit TBenchGrid(int Rows)
    {
        Grid.SetOptions(Grid.Options() + kgoGrid + kgoIndicator + kgoSelectRow);
        for (int I = 0; I < 20; ++I)
            Grid.Columns()->Add<TTestTextColumn>(QStringLiteral("Column %1").arg(I))->SetWidth(95);
        Grid.SetRows(Rows);
        const int Bar = Grid.verticalScrollBar()->sizeHint().width();
        Grid.resize(1920 + 2 + Bar, 1080 + 2 + Bar);
        Grid.show();
        Grid.SetRows(Rows);
        Grid.SetCurrentRow(3);
    }
    void Paint(const QRect &Clip)
    {
        QPainter P(&Image);
        Grid.PaintTo(P, Clip);
    }
};

void BM_FullRepaint(benchmark::State &State)
{
    TBenchGrid B(int(State.range(0)));
    const QRect All(0, 0, 1920, 1080);
    for (auto _ : State) {
        B.Paint(All);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullRepaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A page down (a page up at the end) and the repaint of the body it uncovers.
void BM_PageScroll(benchmark::State &State)
{
    TBenchGrid B(100000);
    TKScrollBar *Bar = B.Grid.VertScrollBar();
    bool Down = true;
    for (auto _ : State) {
        if (Down && Bar->Position() >= Bar->MaxPosition())
            Down = false;
        else if (!Down && Bar->Position() == 0)
            Down = true;
        if (Down)
            Bar->PageDown();
        else
            Bar->PageUp();
        B.Paint(B.Grid.GetBodyRect().united(QRect(0, B.Grid.GetBodyRect().y(), 12, 1)));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PageScroll)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
