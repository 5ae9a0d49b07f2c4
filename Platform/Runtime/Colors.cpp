#include "Colors.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <iterator>

namespace {

// ---- System colour table ------------------------------------------------------

struct TSysColor
{
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// Index of the system colour table -> the palette entry that plays its part.
const TSysColor SysColors[] = {
    {QPalette::Active, QPalette::Window},          // 0 scroll bar
    {QPalette::Active, QPalette::Dark},            // 1 desktop
    {QPalette::Active, QPalette::Highlight},       // 2 active caption
    {QPalette::Inactive, QPalette::Mid},           // 3 inactive caption
    {QPalette::Active, QPalette::Window},          // 4 menu
    {QPalette::Active, QPalette::Base},            // 5 window
    {QPalette::Active, QPalette::Dark},            // 6 window frame
    {QPalette::Active, QPalette::WindowText},      // 7 menu text
    {QPalette::Active, QPalette::Text},            // 8 window text
    {QPalette::Active, QPalette::HighlightedText}, // 9 caption text
    {QPalette::Active, QPalette::Window},          // 10 active border
    {QPalette::Inactive, QPalette::Window},        // 11 inactive border
    {QPalette::Active, QPalette::Mid},             // 12 application work space
    {QPalette::Active, QPalette::Highlight},       // 13 highlight
    {QPalette::Active, QPalette::HighlightedText}, // 14 highlight text
    {QPalette::Active, QPalette::Button},          // 15 button face
    {QPalette::Active, QPalette::Dark},            // 16 button shadow
    {QPalette::Disabled, QPalette::Text},          // 17 grey text
    {QPalette::Active, QPalette::ButtonText},      // 18 button text
    {QPalette::Inactive, QPalette::WindowText},    // 19 inactive caption text
    {QPalette::Active, QPalette::Light},           // 20 button highlight
    {QPalette::Active, QPalette::Shadow},          // 21 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},        // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText},     // 23 info text
    {QPalette::Active, QPalette::ToolTipBase},     // 24 info background
    {QPalette::Active, QPalette::Window},          // 25 (unused)
    {QPalette::Active, QPalette::Link},            // 26 hot light
    {QPalette::Active, QPalette::Highlight},       // 27 gradient active caption
    {QPalette::Inactive, QPalette::Midlight},      // 28 gradient inactive caption
    {QPalette::Active, QPalette::Highlight},       // 29 menu highlight
    {QPalette::Active, QPalette::Window},          // 30 menu bar
};

inline int RedOf(TColor C) { return C & 0xFF; }
inline int GreenOf(TColor C) { return (C >> 8) & 0xFF; }
inline int BlueOf(TColor C) { return (C >> 16) & 0xFF; }
inline TColor RGBOf(int R, int G, int B) { return TColor(R | (G << 8) | (B << 16)); }

} // namespace

TColor ColorToRGB(TColor Color)
{
    if (Color >= 0)
        return Color;
    const int Index = Color & 0xFF;
    if (Index >= int(std::size(SysColors)))
        return clBlack;
    const QPalette Palette = QGuiApplication::palette();
    return QColorToColor(Palette.color(SysColors[Index].Group, SysColors[Index].Role));
}

QColor ColorToQColor(TColor Color)
{
    if (Color == clNone)
        return QColor(Qt::transparent);
    const TColor C = ColorToRGB(Color);
    return QColor(RedOf(C), GreenOf(C), BlueOf(C));
}

TColor QColorToColor(const QColor &Color)
{
    const QColor C = Color.toRgb();
    return RGBOf(C.red(), C.green(), C.blue());
}

TColor BlendColors(TColor Color1, TColor Color2, int Alpha)
{
    Alpha = qBound(0, Alpha, 255);
    return BlendColorsChecked(Color1, Color2, Alpha);
}

TColor BlendColorsChecked(TColor Color1, TColor Color2, int Alpha)
{
    Q_ASSERT(Alpha >= 0 && Alpha < 256);
    const quint32 A = quint32(ColorToRGB(Color1)), B = quint32(ColorToRGB(Color2));
    const quint32 W1 = quint32(Alpha), W2 = 255u - quint32(Alpha);
    // Red and blue in one multiplication: no product reaches the next channel.
    const quint32 RB = (((A & 0x00FF00FFu) * W1 + (B & 0x00FF00FFu) * W2) >> 8) & 0x00FF00FFu;
    const quint32 G = (((A & 0x0000FF00u) * W1 + (B & 0x0000FF00u) * W2) >> 8) & 0x0000FF00u;
    return TColor(RB | G);
}
