// Expanding every row of a tree grid of 10,000 parents with 5 children each,
// one row at a time as a screen's "expand all" does, and the same inside
// BeginUpdate/EndUpdate. The grid is collapsed again outside the timing.
#include "TreeGridFixtures.h"

#include "../../Support/GridBenchmarkSupport.h"

namespace {
// Times how long it takes to open all parents of a prebuilt tree grid, row by row in one benchmark
// and inside a single update in the other. Both build one TBenchTree and reuse it for all their
// iterations, so CollapseAll has to run, with the clock paused, before ExpandAll; otherwise later
// iterations would find the rows already open.
constexpr int Parents = 10000;
constexpr int Children = 5;

struct TBenchTree
{
    TTreeGrid Grid;

    TBenchTree()
    {
        Grid.SetOptions(Grid.Options() + kgoGrid + kgoIndicator);
        Grid.resize(1024, 768);
        Grid.show();
        Grid.BeginUpdate();
        for (int P = 0; P < Parents; ++P) {
            Grid.AddRow(1, nullptr, false);
            const int Parent = Grid.LastAddedRow();
            Grid.SetCell(1, Parent, QStringLiteral("Parent %1").arg(P));
            Grid.SetCell(2, Parent, QString::number(P));
            for (int C = 0; C < Children; ++C) {
                Grid.AddChildRow(Parent, kcrLast, nullptr);
                Grid.SetCell(1, Grid.LastAddedRow(), QStringLiteral("Child %1").arg(C));
            }
        }
        Grid.EndUpdate();
    }
    void CollapseAll()
    {
        Grid.BeginUpdate();
        // Relies on the order the constructor built: a parent is followed directly by its 5
        // children, so parents sit at rows 0, 6, 12 and so on. A change to that layout must change
        // this step too.
        for (int R = 0; R < Grid.RowCount(); R += Children + 1)
            Grid.SetExpanded(R, false);
        Grid.EndUpdate();
    }
    void ExpandAll()
    {
        for (int R = 0; R < Grid.RowCount(); ++R)
            if (Grid.HasChildren(R))
                Grid.SetExpanded(R, true);
    }
};

void BM_ExpandAll(benchmark::State &State)
{
    TBenchTree B;
    for (auto _ : State) {
        State.PauseTiming();
        B.CollapseAll();
        State.ResumeTiming();
        B.ExpandAll();
        benchmark::DoNotOptimize(B.Grid.VisibleCount());
    }
    // Checked once after the loop, so it costs no measured time: 10,000 * (5 + 1) = 60,000 rows
    // must be visible.
    if (B.Grid.VisibleCount() != Parents * (Children + 1))
        State.SkipWithError("not every row is shown");
}
BENCHMARK(BM_ExpandAll)->Unit(benchmark::kMillisecond);

void BM_ExpandAllInUpdate(benchmark::State &State)
{
    TBenchTree B;
    for (auto _ : State) {
        State.PauseTiming();
        B.CollapseAll();
        State.ResumeTiming();
        B.Grid.BeginUpdate();
        B.ExpandAll();
        B.Grid.EndUpdate();
        benchmark::DoNotOptimize(B.Grid.VisibleCount());
    }
}
BENCHMARK(BM_ExpandAllInUpdate)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    return KGridBench::RunBenchmarks(argc, argv);
}
