// The grid engine's hot paths: a full repaint of a 1920 x 1080 viewport and a
// page scroll over 100,000 rows of 20 columns, painted into an off-screen
// image. The repaint is also run over 1,000 rows: its cost must not grow with
// the row count.
#include "GridFixtures.h"

#include "../../Support/GridBenchmarkSupport.h"

namespace {
struct TBenchGrid
{
    TTestGrid Grid;
    KGridBench::TViewport View;

    explicit TBenchGrid(int Rows)
    {
        Grid.SetOptions(Grid.Options() + kgoGrid + kgoIndicator + kgoSelectRow);
        for (int I = 0; I < 20; ++I)
            Grid.Columns()->Add<TTestTextColumn>(QStringLiteral("Column %1").arg(I))->SetWidth(95);
        Grid.SetRows(Rows);
        KGridBench::TViewport::Fit(Grid);
        Grid.SetRows(Rows);
        Grid.SetCurrentRow(3);
    }
    void Paint(const QRect &Clip) { View.Paint(Grid, Clip); }
};

void BM_FullRepaint(benchmark::State &State)
{
    TBenchGrid B(int(State.range(0)));
    const QRect All(0, 0, KGridBench::ViewWidth, KGridBench::ViewHeight);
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
    bool Down = true;
    for (auto _ : State) {
        KGridBench::PageStep(*B.Grid.VertScrollBar(), Down);
        B.Paint(B.Grid.GetBodyRect().united(QRect(0, B.Grid.GetBodyRect().y(), 12, 1)));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PageScroll)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    return KGridBench::RunBenchmarks(argc, argv);
}
