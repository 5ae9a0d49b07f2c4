// Painting costs of the gradients: one table build per paint, one look-up per pixel.
#include "Graphics/OrbelColorGradients.h"
#include "Graphics/OrbelGraphics.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

void BM_GradientBlend(benchmark::State &State)
{
    // Three colours and a falling opacity, so that both kinds of keys take part and pixels are
    // really mixed.
    TKColorGradient G({clNavy, clSkyBlue, clWhite});
    G.AssignOpacities({256, 128});
    QImage Img(400, 300, QImage::Format_RGB32);
    Img.fill(Qt::white);
    const bool Dithered = State.range(0) != 0;
    for (auto _ : State) {
        QPainter P(&Img);
        G.Blend(P, Img.rect(), QPoint(0, 0), QPoint(400, 300), kgsLinear, Dithered, 0, 1);
    }
    // Counts pixels, 400 · 300 = 120000 per pass, so rates compare across image sizes.
    State.SetItemsProcessed(State.iterations() * Img.width() * Img.height());
}
// Argument 0 measures the plain blend, 1 the dithered one.
BENCHMARK(BM_GradientBlend)->Arg(0)->Arg(1);

void BM_GlassGlow(benchmark::State &State)
{
    QImage Img(200, 24, QImage::Format_RGB32);
    for (auto _ : State) {
        QPainter P(&Img);
        DrawGlassGlow(P, Img.rect(), clWhite, clSkyBlue, clNavy, clYellow, 127, 10);
    }
    State.SetItemsProcessed(State.iterations() * Img.width() * Img.height());
}
BENCHMARK(BM_GlassGlow);

// Sets no item count, so the figure is the time for a whole bitmap.
void BM_BandedGradientDithered(benchmark::State &State)
{
    QImage Bitmap;
    for (auto _ : State)
        MakeGradientBitmap(300, 200, clNavy, clWhite, 32, 0, true, Bitmap);
}
BENCHMARK(BM_BandedGradientDithered);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which loads the platform plugin; offscreen needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
