// Theme colours and the owner drawing of colour lists.
#include "KalmoraGlobals.h"
#include "StringList.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

TEST(KalmoraThemeColors, ComputedFromTheWindowColour)
{
    const QPalette Saved = QGuiApplication::palette();
    QPalette White = Saved;
    White.setColor(QPalette::Active, QPalette::Base, Qt::white);
    QGuiApplication::setPalette(White);
    InitThemeColors();
    EXPECT_EQ(ThemeWindowColor, TColor(0xFDFDFD));
    EXPECT_EQ(ThemeLightColor, TColor(0xFDFDFC));
    EXPECT_EQ(ThemeBorderColor, TColor(0xDAD0CA));

    // A tinted window colour gives a tinted theme window colour.
    QPalette Cream = Saved;
    Cream.setColor(QPalette::Active, QPalette::Base, QColor(0xF0, 0xE0, 0xD0)); // stored as 0xD0E0F0
    QGuiApplication::setPalette(Cream);
    InitThemeColors();
    EXPECT_EQ(ThemeWindowColor, BlendColors(TColor(0xD0E0F0), 0xF4EFEC, 250));
    QGuiApplication::setPalette(Saved);
    InitThemeColors();
}

TEST(KalmoraThemeColors, ColorListItemDrawsSwatchFromTheLineOrTheDefault)
{
    TStringList Lines;
    Lines.AddObject("Red=1", reinterpret_cast<void *>(quintptr(0x0000FF)));
    Lines.AddObject("Default=2", nullptr);
    auto SwatchOf = [&](int Index, TColor Default, bool Selected) {
        QImage Canvas(120, 18, QImage::Format_RGB32);
        Canvas.fill(Qt::white);
        QPainter P(&Canvas);
        P.setBrush(Qt::white);
        DrawColorListItem(Lines, P, Canvas.rect(), Default, 1.0f, Selected, Index);
        P.end();
        return std::make_pair(Canvas.pixelColor(8, 9), Canvas);
    };
    EXPECT_EQ(SwatchOf(0, clBlack, false).first, QColor(255, 0, 0));
    EXPECT_EQ(SwatchOf(1, 0x00FF00, false).first, QColor(0, 255, 0));
    EXPECT_EQ(SwatchOf(1, clBlack, false).first, QColor(Qt::white)) << "both black: white";
    // Selected: the selection fill right of the swatch.
    const QImage Selected = SwatchOf(0, clBlack, true).second;
    EXPECT_EQ(Selected.pixelColor(100, 9), QColor(94, 129, 172));
    // The swatch grows with the scale, the caption moves with it.
    QImage Wide(120, 18, QImage::Format_RGB32);
    Wide.fill(Qt::white);
    QPainter P(&Wide);
    DrawColorListItem(Lines, P, Wide.rect(), clBlack, 2.0f, false, 0);
    P.end();
    EXPECT_EQ(Wide.pixelColor(25, 9), QColor(255, 0, 0));
    // An index outside the list draws no swatch.
    EXPECT_EQ(SwatchOf(5, 0x00FF00, false).first, QColor(Qt::white));
}

} // namespace
