/*
 * Keeps the three theme colours and paints one line of a colour list. The colours have usable
 * values from program start and are blended again by InitThemeColors; the drawing does not use
 * them, only the list, the painter's state and its arguments.
 */
#include "KalmoraGlobals.Colors.h"

#include "DisplayScale.h"
#include "StringList.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QRect>

namespace {

constexpr TColor ThemeTint = 0xF4EFEC;
constexpr TColor ThemeBorderTint = 0xE9DED8;

// The selection fill of the program's owner-drawn lists.
const QColor SelectionFill(94, 129, 172);

} // namespace

// Only this colour changes its input later: clWhite here, clWindow in InitThemeColors.
TColor ThemeWindowColor = BlendColorsChecked(clWhite, ThemeTint, 250);
TColor ThemeLightColor = BlendColorsChecked(clWhite, ThemeTint, 240);
TColor ThemeBorderColor = BlendColorsChecked(clBlack, ThemeBorderTint, 15);

void InitThemeColors()
{
    ThemeWindowColor = BlendColors(clWindow, ThemeTint, 250);
    ThemeLightColor = BlendColors(clWhite, ThemeTint, 240);
    ThemeBorderColor = BlendColors(clBlack, ThemeBorderTint, 15);
}

void DrawColorListItem(TStrings &Strings, QPainter &Canvas, const QRect &Rect, TColor DefaultColor, float Scale,
                       bool Selected, int Index)
{
    Canvas.save();
    // The brush the caller has set is the background of an unselected line, so it is read before
    // the code below replaces it.
    if (Selected)
        Canvas.fillRect(Rect, SelectionFill);
    else
        Canvas.fillRect(Rect, Canvas.brush().style() == Qt::NoBrush
                                  ? QGuiApplication::palette().color(QPalette::Base)
                                  : Canvas.brush().color());
    if (Index >= 0 && Index < Strings.Count()) {
        // The object pointer is the colour value itself and is never dereferenced. Black counts as
        // "not set", so a line cannot show a black swatch.
        TColor Swatch = TColor(reinterpret_cast<quintptr>(Strings.Objects(Index)));
        if (Swatch == clBlack)
            Swatch = DefaultColor;
        if (Swatch == clBlack)
            Swatch = clWhite;
        // The swatch runs from one pixel inside the left and top edges to 16
        // scaled pixels from the left and one pixel above the bottom.
        const QRect Box(Rect.left() + 1, Rect.top() + 1, ScaleByFactor(16, Scale) - 1, Rect.height() - 2);
        Canvas.fillRect(Box, ColorToQColor(Swatch));
        Canvas.setPen(ColorToQColor(clBtnShadow));
        Canvas.setBrush(Qt::NoBrush);
        // A one-pixel pen draws one pixel beyond the width and height given, hence the shrinking
        // by one.
        Canvas.drawRect(Box.adjusted(0, 0, -1, -1));

        const QString Line = Strings.Strings(Index);
        const QString Caption = Line.contains(QLatin1Char('=')) ? Strings.Names(Index) : Line;
        Canvas.setPen(Selected ? Qt::white : Qt::black);
        const QFontMetrics Metrics(Canvas.font());
        // drawText expects the baseline; adding the ascent puts the top of the text one pixel
        // below the edge.
        Canvas.drawText(Rect.left() + ScaleByFactor(20, Scale), Rect.top() + 1 + Metrics.ascent(), Caption);
    }
    if (Selected) {
        Canvas.setPen(QPen(Qt::white, 1, Qt::DotLine));
        Canvas.setBrush(Qt::NoBrush);
        Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
    }
    Canvas.restore();
}
