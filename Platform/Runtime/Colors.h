// Colours in the form the client stores and compares them (0x00BBGGRR, red in
// the low byte), the named constants, the one conversion to and from QColor
// and the channel mix the themes are computed with.
#pragma once

#include <QtGlobal>

class QColor;

// A colour as the client stores and compares it: red in the low byte. A
// negative value is a system colour whose low byte indexes the system colour
// table; it is resolved (ColorToRGB) before any arithmetic.
using TColor = qint32;

constexpr TColor clSystemColor = TColor(0xFF000000u);
constexpr TColor clNone = 0x1FFFFFFF;    // nothing is painted
constexpr TColor clDefault = 0x20000000; // ask the next source in a colour chain

// Whether a colour leaves the choice to someone else: nothing painted, or the
// next source in the chain.
constexpr bool ColorUnset(TColor C) { return C == clNone || C == clDefault; }

// A computed channel brought back into 0..255.
constexpr int ClampByte(int V) { return V < 0 ? 0 : V > 255 ? 255 : V; }

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

// System colours: clSystemColor plus the index of the system colour table.
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;

// Resolves a system colour (negative value) through the application palette;
// any other value is returned as it is.
TColor ColorToRGB(TColor Color);
// The QColor of a stored colour (system colours resolved); clNone gives a
// fully transparent colour.
QColor ColorToQColor(TColor Color);
// The stored form of a QColor (alpha dropped).
TColor QColorToColor(const QColor &Color);

// Alpha (clamped to 0..255) is the weight of Color1; each channel is divided
// by 256, so Alpha 255 gives Color1 at 255/256 of its value.
TColor BlendColors(TColor Color1, TColor Color2, int Alpha);
// The same mix without the clamp; Alpha must be 0..255.
TColor BlendColorsChecked(TColor Color1, TColor Color2, int Alpha);
