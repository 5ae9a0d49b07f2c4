// The routines the runtime core and the controls share: colour mix and
// conversion, edit masks and the display scale.
#include "Colors.h"
#include "DisplayScale.h"
#include "EditMask.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <limits>

namespace {

TEST(RuntimeShared, ApplyEditMask)
{
    struct Case
    {
        const char *Mask, *Text, *Expected;
        bool Valid;
    };
    const Case Cases[] = {
        {"(999) 999-9999", "2125551234", "(212) 555-1234", true},
        {"(999) 999-9999", "21255", "(212) 55_-____", false},
        {"(999) 999-9999", "(212) 555-1234", "(212) 555-1234", true}, // typed literals are consumed
        {"99999{-9999}", "12345", "12345", true},
        {"99999{-9999}", "123456789", "12345-6789", true},
        {"X9X 9X9", "k1a 2b3", "K1A 2B3", true}, // spaces typed are dropped, the mask's kept
        {"xx", "AB", "ab", true},
        {"999", "12345", "12345", true},  // text beyond the mask is appended
        {"999", "1a", "1__", false},
        {"", "abc", "abc", true},
        {"999", "", "", true},
    };
    for (const Case &C : Cases) {
        bool Valid = false;
        const QString Result = ApplyEditMask(QString::fromUtf8(C.Mask), QString::fromUtf8(C.Text), Valid, '_');
        EXPECT_EQ(Result, QString::fromUtf8(C.Expected)) << C.Mask << " / " << C.Text;
        EXPECT_EQ(Valid, C.Valid) << C.Mask << " / " << C.Text;
    }
}

TEST(RuntimeShared, ScaleByFactorNeverShrinks)
{
    EXPECT_EQ(ScaleByFactor(16, 1.5f), 24);
    EXPECT_EQ(ScaleByFactor(16, 0.75f), 16);
    EXPECT_EQ(ScaleByFactor(16, 1.0f), 16);
    EXPECT_EQ(ScaleByFactor(15, 1.25f), 19); // 18.75 rounds up
    EXPECT_EQ(ScaleByFactor(16, std::numeric_limits<float>::quiet_NaN()), 16);
}

TEST(RuntimeShared, BlendColorsDividesBy256AndClampsAlpha)
{
    EXPECT_EQ(BlendColors(clWhite, clBlack, 255), TColor(0xFEFEFE));
    EXPECT_EQ(BlendColors(clWhite, clBlack, 300), BlendColors(clWhite, clBlack, 255));
    EXPECT_EQ(BlendColors(clBlack, clWhite, -5), TColor(0xFEFEFE)); // 255/256 of Color2
    EXPECT_EQ(BlendColors(clBlack, clWhite, -5), BlendColors(clBlack, clWhite, 0));
    // Channels stay apart: full blue and full red do not leak into green.
    EXPECT_EQ(BlendColors(clBlue, clRed, 128), TColor(0x7F007E));
    EXPECT_EQ(BlendColorsChecked(TColor(0x102030), TColor(0x302010), 64),
              TColor(((0x10 * 64 + 0x30 * 191) >> 8) << 16 | ((0x20 * 64 + 0x20 * 191) >> 8) << 8
                     | ((0x30 * 64 + 0x10 * 191) >> 8)));
}

TEST(RuntimeShared, SystemColoursResolveThroughThePalette)
{
    const QColor Face = QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
    EXPECT_EQ(ColorToRGB(clBtnFace), QColorToColor(Face));
    EXPECT_EQ(ColorToQColor(clBtnFace), Face);
    // Blending uses the resolved colour, never the raw negative value.
    EXPECT_EQ(BlendColors(clBtnFace, clWhite, 128), BlendColors(QColorToColor(Face), clWhite, 128));
    EXPECT_EQ(ColorToRGB(clRed), clRed);
}

} // namespace
