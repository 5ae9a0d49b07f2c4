// Class-less drawing routines shared by every painted control: colour
// arithmetic, frames, gradients, aligned text, scaled pictures, the one-line
// mini-markup renderer and the HTML colour names.
//
// A canvas is a QPainter handed in by the caller. As on the controls' canvas,
// the pen colour is also the font colour of text, and a brush whose style is
// not Qt::NoBrush paints the background behind text (opaque text). Routines
// leave pen, brush and font changed where their comment says so.
#pragma once

#include "Graphics/OrbelTypes.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

class QFont;
class QImage;
class QIODevice;
class QPainter;
class QWidget;

// ---- Colours in their stored form (conversion and mix: Colors.h) ----------

// Colour constant names ("clBtnFace"), matched without regard to case.
bool IdentToColor(const QString &Ident, TColor &Color);
bool ColorToIdent(TColor Color, QString &Ident);
// A constant name or a number (decimal or "$" hexadecimal in BBGGRR order);
// anything else raises EConvertError.
TColor StringToColor(const QString &Text);
// The constant name when there is one, else "$" and eight hexadecimal digits.
QString ColorToString(TColor Color);

// ---- Colour arithmetic ------------------------------------------------------

TColor InterpolateColor(TColor Color1, TColor Color2, double T);
// Hue, saturation and luminance on a 0..240 scale.
void ColorToHLS(TColor Color, quint8 &H, quint8 &S, quint8 &L);
TColor HLSToColor(quint8 H, quint8 S, quint8 L);

// ---- Frames (each returns the rect left inside what it drew) ---------------

QRect InsetRectSides(const QRect &Rect, quint8 Sides, int Amount);
void DrawRectSides(QPainter &Canvas, const QRect &Rect, TColor LeftTopColor, TColor RightBottomColor,
                   quint8 Sides, QRect &Inner);
void DrawFrameCorners(QPainter &Canvas, const QRect &Rect, TColor Color1, TColor Color2, quint8 Sides);
void DrawRidgeFrame(QPainter &Canvas, const QRect &Rect, TColor Color1, TColor Color2, quint8 Sides,
                    QRect &Inner);
void DrawColorFrame(QPainter &Canvas, const QRect &Rect, TKFrameStyle Style, TColor Color, int Width,
                    quint8 Sides, QRect &Inner);
void DrawSystemBevel(QPainter &Canvas, const QRect &Rect, TKFrameStyle Style, quint8 Sides, QRect &Inner);
void DrawSystemFrame(QPainter &Canvas, const QRect &Rect, TKFrameStyle Style, TColor Color, quint8 Sides,
                     QRect &Inner);
void DrawShadedFrame(QPainter &Canvas, const QRect &Rect, TKFrameStyle Style, TColor Color, quint8 Sides,
                     QRect &Inner);
void DrawControlFrame(QPainter &Canvas, const QRect &Rect, TKFrameStyle Style, TColor BackColor,
                      TColor FrameColor, quint8 Sides, QRect &Inner);
void DrawButtonFace(QPainter &Canvas, const QRect &Rect, bool Pressed);
// Solid: a frame in the highlight colour (the brush stays set to it);
// otherwise the dotted focus rectangle, drawn inverting.
void DrawFocusFrame(QPainter &Canvas, const QRect &Rect, bool Solid);

// ---- Gradients --------------------------------------------------------------

void DrawVerticalGradient(QPainter &Canvas, const QRect &Rect, TColor TopColor, TColor BottomColor);
void DrawHorizontalGradient(QPainter &Canvas, const QRect &Rect, TColor LeftColor, TColor RightColor);
// Banded gradient: kinds 0 and 2 lay the bands left to right, others top to
// bottom; kinds above 1 run from Color2 to Color1.
void MakeGradientBitmap(int Width, int Height, TColor Color1, TColor Color2, quint8 BandCount, quint8 Kind,
                        bool Dither, QImage &Bitmap);
void DrawGlassGradient(QPainter &Canvas, const QRect &Rect, TColor GlossColor, TColor TopColor,
                       TColor BottomColor, int GlossHeight);
void DrawGlassGlow(QPainter &Canvas, const QRect &Rect, TColor GlossColor, TColor TopColor, TColor BottomColor,
                   TColor GlowColor, int GlowAlpha, int GlossHeight);

// ---- Text and lines ---------------------------------------------------------

// Text-drawing format flags of the canvas text call.
namespace DT {
constexpr quint32 Left = 0x0;
constexpr quint32 Center = 0x1;
constexpr quint32 Right = 0x2;
constexpr quint32 VCenter = 0x4;
constexpr quint32 Bottom = 0x8;
constexpr quint32 WordBreak = 0x10;
constexpr quint32 SingleLine = 0x20;
constexpr quint32 ExpandTabs = 0x40;
constexpr quint32 CalcRect = 0x400;
constexpr quint32 NoPrefix = 0x800;
constexpr quint32 EndEllipsis = 0x8000;
constexpr quint32 RtlReading = 0x20000;
} // namespace DT

// The canvas text call: draws Text into Rect with the format flags above in
// the painter's font and pen colour; vertical placement applies to single-line
// text only; without NoPrefix "&" marks the next character. With CalcRect
// nothing is drawn and Rect receives the text's extent. Returns the text height.
int DrawCanvasText(QPainter &Canvas, QRect &Rect, const QString &Text, quint32 Flags);
// Width of Text in the canvas font.
int CanvasTextWidth(QPainter &Canvas, const QString &Text);

// Leaves the brush solid (not as it was).
void DrawAlignedText(QPainter &Canvas, const QRect &Rect, TAlignment Alignment,
                     TKVerticalAlignment VerticalAlignment, const QString &Text, bool RightToLeft);
// Text running upwards from the rect's bottom-left corner; leaves the brush clear.
void DrawVerticalText(QPainter &Canvas, const QRect &Rect, const QString &Text);
int FontLineHeight(const QFont &Font);
void DrawLine(QPainter &Canvas, int X1, int Y1, int X2, int Y2);

// ---- Pictures ---------------------------------------------------------------
// A picture with an alpha channel takes the part of a PNG image; one without
// takes the part of a plain bitmap (its bottom-left pixel is its transparent
// colour when it is scaled). An image list is a list of equally sized images.

void DrawScaledGraphic(QPainter &Canvas, int X, int Y, const QImage &Graphic, bool Enabled, float Factor);
void DrawScaledImageListImage(QPainter &Canvas, int X, int Y, const QList<QImage> &ImageList, int Index,
                              bool Enabled, float Factor);
void DrawAlignedGraphic(QPainter &Canvas, const QImage &Graphic, const QRect &Rect, TKImageAlignment Alignment,
                        TKImageLayout Layout, bool Enabled, float Factor);
// Writes the picture resampled by Factor at the stream's start: PNG for a
// picture with alpha, a 32-bit bitmap otherwise (the stream is not truncated).
void ScaleGraphicToStream(QIODevice &Stream, const QImage &Graphic, float Factor);
// A 32-bit picture is blended by its own alpha over what the canvas shows.
void DrawAlphaBitmap(QPainter &Canvas, int X, int Y, const QImage &Bitmap);
// Grey of each pixel blended with Color by the pixel's alpha.
void DrawGrayedBitmap(QPainter &Canvas, int X, int Y, const QImage &Bitmap, TColor Color);
// Mitchell resampling to the given size (the picture is kept as 32-bit ARGB).
QImage ResampleMitchell(const QImage &Source, int Width, int Height);

// ---- Mini-markup and colour names ------------------------------------------

// One canvas line of markup text: tags switch alignment, colours, font and
// style for the text that follows. Flags are text-drawing format flags; the
// alignment bits (1, 2, 4, 8) set the starting alignment. The canvas keeps the
// font, pen and brush the last tags left.
void DrawMarkupText(QPainter *Canvas, const QRect &Rect, const QString &Text, quint32 Flags);
void DecodeMarkupEntities(QString &Text);
// "#RRGGBB" of a colour name, empty when the name is unknown.
QString LookupHTMLColorName(const QString &Name);
// A colour name or a number read as 0xRRGGBB; clNone when unreadable.
TColor HTMLColorToColor(const QString &Text);
QString ColorToHTMLColor(TColor Color);
// "#RRGGBB"; raises EConvertError for anything else.
TColor ParseHexColor(const QString &Text);
