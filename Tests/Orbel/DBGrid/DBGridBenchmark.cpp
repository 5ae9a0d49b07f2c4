// The data-aware grid over 100,000 records: activating the dataset (columns
// made from the fields, the whole dataset taken into the link's buffer) and
// painting the first screen, and a page scroll with the repaint of the body
// it uncovers. Painted into an off-screen 1920 x 1080 image.
#include "DBGridFixtures.h"

#include "../../Support/GridBenchmarkSupport.h"

namespace {
constexpr int Rows = 100000;

struct TBenchDBGrid
{
    TGridTable T{0, false};
    KGridBench::TViewport View;

    TBenchDBGrid()
    {
        TMemTable &Table = *T.Table;
        TField *Name = Table.FieldByName(QStringLiteral("NAME"));
        TField *Age = Table.FieldByName(QStringLiteral("AGE"));
        TField *Fee = Table.FieldByName(QStringLiteral("FEE"));
        TField *Paid = Table.FieldByName(QStringLiteral("PAID"));
        TField *Seen = Table.FieldByName(QStringLiteral("SEEN"));
        Table.DisableControls();
        for (int I = 0; I < Rows; ++I) {
            Table.Append();
            Name->SetAsString(QStringLiteral("Client %1").arg(I));
            Age->SetAsInteger(20 + I % 60);
            Fee->SetAsFloat(10.25 * (I % 100));
            Paid->SetAsBoolean(I % 2 == 0);
            Seen->SetAsDateTime(QDateTime(QDate(2024, 1, 1).addDays(I % 365), QTime()));
            Table.Post();
        }
        Table.EnableControls();
        Table.First();
        T.Grid->SetOptions(T.Grid->Options() + kgoGrid + kgoIndicator + kgoHeader + kgoSelectRow);
        KGridBench::TViewport::Fit(*T.Grid);
        T.Attach();
    }
    void Paint(const QRect &Clip) { View.Paint(*T.Grid, Clip); }
};

// Made on first use and freed before the application object goes.
std::unique_ptr<TBenchDBGrid> Shared;
TBenchDBGrid &Bench()
{
    if (!Shared)
        Shared = std::make_unique<TBenchDBGrid>();
    return *Shared;
}

void BM_ActivateAndPaintFirstScreen(benchmark::State &State)
{
    TBenchDBGrid &B = Bench();
    const QRect All(0, 0, KGridBench::ViewWidth, KGridBench::ViewHeight);
    for (auto _ : State) {
        State.PauseTiming();
        B.T.Deactivate();
        State.ResumeTiming();
        B.T.Activate();
        B.Paint(All);
        benchmark::ClobberMemory();
    }
    State.counters["rows"] = B.T.Grid->RowCount();
}
BENCHMARK(BM_ActivateAndPaintFirstScreen)->Unit(benchmark::kMillisecond);

// A page down (a page up at the end) and the repaint of the body it uncovers.
void BM_PageScroll(benchmark::State &State)
{
    TBenchDBGrid &B = Bench();
    B.T.Activate();
    bool Down = true;
    for (auto _ : State) {
        KGridBench::PageStep(*B.T.Grid->VertScrollBar(), Down);
        B.Paint(B.T.Grid->GetBodyRect());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PageScroll)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    return KGridBench::RunBenchmarks(argc, argv, [] { Shared.reset(); });
}
