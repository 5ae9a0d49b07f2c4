// What the grid benchmarks share: an off-screen 1920 x 1080 viewport the grid
// is sized to and painted into, the page-scroll walk over all rows, and the
// program's main with the application object widgets need. Benchmark programs
// are not given Tests/Support as an include folder: include this by its path.
#pragma once

#include "Grid/OrbelCustomGridControl.h"
#include "Grid/OrbelScrollControl.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace KGridBench {

constexpr int ViewWidth = 1920;
constexpr int ViewHeight = 1080;

// The viewport image a grid paints into.
struct TViewport
{
    QImage Image{ViewWidth, ViewHeight, QImage::Format_ARGB32_Premultiplied};

    // Resizes the grid so that its client area beside the scroll bars is the
    // viewport, and shows it.
    static void Fit(TKCustomGridControl &Grid)
    {
        const int Bar = Grid.verticalScrollBar()->sizeHint().width();
        Grid.resize(ViewWidth + 2 + Bar, ViewHeight + 2 + Bar);
        Grid.show();
    }
    void Paint(TKCustomGridControl &Grid, const QRect &Clip)
    {
        QPainter P(&Image);
        Grid.PaintTo(P, Clip);
    }
};

// One step of a walk up and down all rows: a page down, or a page up from the
// end until the top is reached again.
inline void PageStep(TKScrollBar &Bar, bool &Down)
{
    if (Down && Bar.Position() >= Bar.MaxPosition())
        Down = false;
    else if (!Down && Bar.Position() == 0)
        Down = true;
    if (Down)
        Bar.PageDown();
    else
        Bar.PageUp();
}

// The benchmarks' main, off screen unless told otherwise. Release frees what
// must go before the application object.
inline int RunBenchmarks(int argc, char **argv, void (*Release)() = nullptr)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Release)
        Release();
    return 0;
}

} // namespace KGridBench
