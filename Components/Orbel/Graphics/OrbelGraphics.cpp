/*
 * Paints with QPainter on behalf of controls that keep colours as packed integers: frames,
 * gradients, text, scaled pictures and a small tag markup. Symbolic colours pass through
 * ColorToRGB before their channels are used, and the HLS conversions supply the lighter and darker
 * shades for frames. Frames are built from one-pixel rings, each returning the rectangle inside it
 * for the next ring or the caller's content. Pictures go through the resampler first and are then
 * blended or drawn. Markup tags change the canvas font, pen and brush, and the text between them
 * goes through the same text routine as plain text. Several routines leave the pen or brush
 * changed, so callers should set their own before drawing on.
 */
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"

#include "Exceptions.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QIODevice>
#include <QPainter>
#include <QPalette>
#include <QRandomGenerator>

#include <cmath>

namespace {

struct TColorIdent
{
    TColor Color;
    const char *Name;
};

// Searched from the top in both directions, by name and by value. If two constants have the same
// value, the earlier row decides which name is stored.
const TColorIdent ColorIdents[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"}, {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"}, {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"}, {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"}, {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"}, {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"}, {clInfoText, "clInfoText"},
    {clMenu, "clMenu"}, {clMenuBar, "clMenuBar"}, {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"}, {clNone, "clNone"}, {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"},
};

// Red sits in the lowest byte and blue in the third, the reverse of an HTML colour or a QRgb.
// These helpers only cut out bits, so a symbolic colour must go through ColorToRGB first.
inline int RedOf(TColor C) { return C & 0xFF; }
inline int GreenOf(TColor C) { return (C >> 8) & 0xFF; }
inline int BlueOf(TColor C) { return (C >> 16) & 0xFF; }
// Channels must already be 0 to 255, because nothing is masked and a larger value would spill into
// its neighbour. RGBOf(255, 128, 0) gives 0x0080FF.
inline TColor RGBOf(int R, int G, int B) { return TColor(R | (G << 8) | (B << 16)); }
// Reads "$hex", "0x" hex or a decimal integer the way the runtime's integer
// conversion does; hexadecimal may fill all 32 bits.
bool TryStrToInt(const QString &Text, qint32 &Value)
{
    // Value is written only on success, so a caller may not read it after a false result.
    QString S = Text.trimmed();
    if (S.isEmpty())
        return false;
    bool Negative = false;
    // The sign comes off before the prefix is tested, so "-$10" is read as hexadecimal and gives
    // -16.
    if (S.startsWith(QLatin1Char('-')) || S.startsWith(QLatin1Char('+'))) {
        Negative = S.startsWith(QLatin1Char('-'));
        S.remove(0, 1);
    }
    bool Ok = false;
    qint64 V;
    if (S.startsWith(QLatin1Char('$')) || S.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // More than eight hex digits cannot fit 32 bits and are refused here. A bare "$" or "0x"
        // is refused as well.
        const QString Hex = S.mid(S.startsWith(QLatin1Char('$')) ? 1 : 2);
        if (Hex.isEmpty() || Hex.size() > 8)
            return false;
        // The digits are read as unsigned and then reinterpreted as signed, so "$80000005" becomes
        // -2147483643 instead of failing as too large.
        V = qint64(Hex.toUInt(&Ok, 16));
        if (Ok)
            V = qint32(quint32(V));
    } else {
        V = S.toLongLong(&Ok, 10);
        // The magnitude may be one higher with a minus sign: "-2147483648" is accepted while
        // "2147483648" is not.
        if (Ok && (V > 0x7FFFFFFFLL + (Negative ? 1 : 0)))
            return false;
    }
    if (!Ok)
        return false;
    Value = qint32(Negative ? -V : V);
    return true;
}

// ---- Frame helpers (lines exclude their end point, as on the controls' canvas)

void SetPenColor(QPainter &Canvas, TColor Color)
{
    // Replaces the whole pen, whereas the overload taking a QColor keeps the pen's width and
    // style. The frame lines are filled rectangles and do not use this pen, but it stays set on
    // the canvas afterwards.
    QPen Pen(ColorToQColor(Color));
    Pen.setWidth(1);
    Pen.setStyle(Qt::SolidLine);
    Canvas.setPen(Pen);
}

// Covers X to X + W - 1 and Y to Y + H - 1. Callers pass differences of edges unchecked, so an
// empty or inverted span has to draw nothing.
void FillSpan(QPainter &Canvas, int X, int Y, int W, int H, const QColor &C)
{
    if (W > 0 && H > 0)
        Canvas.fillRect(X, Y, W, H, C);
}

void SetPixel(QPainter &Canvas, int X, int Y, TColor Color) { Canvas.fillRect(X, Y, 1, 1, ColorToQColor(Color)); }

// Returns the inner rectangle instead of filling an out parameter, so that nested rings can be
// written as Inner = DrawRing(Canvas, Inner, ...).
QRect DrawRing(QPainter &Canvas, const QRect &Rect, TColor LeftTop, TColor RightBottom, quint8 Sides)
{
    QRect Inner;
    DrawRectSides(Canvas, Rect, LeftTop, RightBottom, Sides, Inner);
    return Inner;
}

// ---- Pixel helpers ------------------------------------------------------------

inline TColor FromArgb(QRgb P) { return RGBOf(qRed(P), qGreen(P), qBlue(P)); }
// Moves red from the lowest byte of a TColor to bits 16 to 23 of a QRgb. Copying the integer
// directly would swap red and blue.
inline QRgb ToArgb(TColor C, int A) { return qRgba(RedOf(C), GreenOf(C), BlueOf(C), A); }

QImage GrayscaleCopy(const QImage &Source)
{
    // The conversion guarantees four bytes per pixel with straight alpha, which the QRgb cast
    // below depends on. It also leaves the caller's image unchanged.
    QImage Img = Source.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Img.height(); ++Y) {
        auto *Line = reinterpret_cast<QRgb *>(Img.scanLine(Y));
        for (int X = 0; X < Img.width(); ++X) {
            const QRgb P = Line[X];
            // The weights add up to 100, so white stays 255 and greys keep their value. Pure red
            // gives 255 * 30 / 100 = 76.
            const int G = (qRed(P) * 30 + qGreen(P) * 59 + qBlue(P) * 11) / 100;
            Line[X] = qRgba(G, G, G, qAlpha(P));
        }
    }
    return Img;
}

// The painter's target as an image, when the canvas can be read back pixel by
// pixel; Offset receives the painter's translation.
QImage *ReadableTarget(QPainter &Canvas, QPoint &Offset)
{
    // Works out whether a canvas position maps one to one onto a pixel of a QImage. The returned
    // pointer is the painter's own device, so it must not be deleted.
    const QTransform &T = Canvas.deviceTransform();
    // Scaling or rotation would break the one-to-one mapping, so anything beyond a translation
    // yields null and the caller needs another way to draw.
    if (T.type() > QTransform::TxTranslate || Canvas.device() == nullptr
        || Canvas.device()->devType() != QInternal::Image)
        return nullptr;
    QImage *Img = static_cast<QImage *>(Canvas.device());
    if (Img->depth() != 32)
        return nullptr;
    // A fractional translation is cut to whole pixels.
    Offset = QPoint(int(T.dx()), int(T.dy()));
    return Img;
}

// Mitchell-Netravali kernel (B = C = 1/3).
double Mitchell(double X)
{
    // The weight is 8/9 at distance 0 and 1/18 at distance 1, where both pieces meet, and falls to
    // 0 at distance 2. Between 1 and 2 it dips below zero, for example about -0.035 at 1.5, so
    // weighted sums can leave the 0 to 255 range and must be clamped by the caller.
    constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
    X = std::fabs(X);
    if (X < 1.0)
        return ((12 - 9 * B - 6 * C) * X * X * X + (-18 + 12 * B + 6 * C) * X * X + (6 - 2 * B)) / 6.0;
    if (X < 2.0)
        return ((-B - 6 * C) * X * X * X + (6 * B + 30 * C) * X * X + (-12 * B - 48 * C) * X + (8 * B + 24 * C))
            / 6.0;
    return 0.0;
}

// The source pixels that make up one destination pixel along one axis. Weights[K] belongs to
// source index First + K; First can be negative and the last index can pass the end, so the reader
// clamps.
struct TContrib
{
    int First = 0;
    std::vector<double> Weights;
};

// Builds one weight list for each destination position. Both sizes must be above zero, since they
// are used as divisors.
std::vector<TContrib> Contributions(int SrcSize, int DstSize)
{
    std::vector<TContrib> Result(DstSize);
    const double Scale = double(DstSize) / SrcSize;
    // When shrinking, the kernel is widened so that each source pixel still contributes. For 100
    // to 50 pixels, Scale is 0.5, the reach becomes 4 source pixels and distances are multiplied
    // by 0.5 before the kernel is evaluated.
    const double Width = Scale < 1.0 ? 2.0 / Scale : 2.0;
    const double Stretch = Scale < 1.0 ? Scale : 1.0;
    for (int I = 0; I < DstSize; ++I) {
        // Maps the middle of a destination pixel to source coordinates. At Scale 0.5, pixel 0
        // lands at 0.5 / 0.5 - 0.5 = 0.5, halfway between source pixels 0 and 1, and takes indexes
        // -4 to 5.
        const double Center = (I + 0.5) / Scale - 0.5;
        const int Lo = int(std::floor(Center - Width)), Hi = int(std::ceil(Center + Width));
        TContrib &C = Result[I];
        C.First = Lo;
        double Sum = 0;
        for (int J = Lo; J <= Hi; ++J) {
            const double W = Mitchell((J - Center) * Stretch);
            C.Weights.push_back(W);
            Sum += W;
        }
        // Scaling the weights to a sum of 1 keeps a flat area at its exact brightness, as the
        // sampled kernel values rarely add up to 1 on their own.
        if (Sum != 0)
            for (double &W : C.Weights)
                W /= Sum;
    }
    return Result;
}

// ---- Markup helpers -------------------------------------------------------------

struct THTMLColor
{
    const char *Name;
    const char *Value;
};

// Names must be lower case because the lookup lowers the query and then compares exactly. Values
// must be "#" followed by six digits in red, green, blue order, since HTMLColorToColor drops the
// first character and parses the rest. "transparent" resolves to white.
const THTMLColor HTMLColors[] = {
    {"transparent", "#FFFFFF"},
    {"aliceblue", "#F0F8FF"}, {"antiquewhite", "#FAEBD7"}, {"aqua", "#00FFFF"}, {"aquamarine", "#7FFFD4"},
    {"azure", "#F0FFFF"}, {"beige", "#F5F5DC"}, {"bisque", "#FFE4C4"}, {"black", "#000000"},
    {"blanchedalmond", "#FFEBCD"}, {"blue", "#0000FF"}, {"blueviolet", "#8A2BE2"}, {"brown", "#A52A2A"},
    {"burlywood", "#DEB887"}, {"cadetblue", "#5F9EA0"}, {"chartreuse", "#7FFF00"}, {"chocolate", "#D2691E"},
    {"coral", "#FF7F50"}, {"cornflowerblue", "#6495ED"}, {"cornsilk", "#FFF8DC"}, {"crimson", "#DC143C"},
    {"cyan", "#00FFFF"}, {"darkblue", "#00008B"}, {"darkcyan", "#008B8B"}, {"darkgoldenrod", "#B8860B"},
    {"darkgray", "#A9A9A9"}, {"darkgreen", "#006400"}, {"darkkhaki", "#BDB76B"}, {"darkmagenta", "#8B008B"},
    {"darkolivegreen", "#556B2F"}, {"darkorange", "#FF8C00"}, {"darkorchid", "#9932CC"}, {"darkred", "#8B0000"},
    {"darksalmon", "#E9967A"}, {"darkseagreen", "#8FBC8F"}, {"darkslateblue", "#483D8B"},
    {"darkslategray", "#2F4F4F"}, {"darkturquoise", "#00CED1"}, {"darkviolet", "#9400D3"},
    {"deeppink", "#FF1493"}, {"deepskyblue", "#00BFFF"}, {"dimgray", "#696969"}, {"dodgerblue", "#1E90FF"},
    {"firebrick", "#B22222"}, {"floralwhite", "#FFFAF0"}, {"forestgreen", "#228B22"}, {"fuchsia", "#FF00FF"},
    {"gainsboro", "#DCDCDC"}, {"ghostwhite", "#F8F8FF"}, {"gold", "#FFD700"}, {"goldenrod", "#DAA520"},
    {"gray", "#808080"}, {"green", "#008000"}, {"greenyellow", "#ADFF2F"}, {"honeydew", "#F0FFF0"},
    {"hotpink", "#FF69B4"}, {"indianred", "#CD5C5C"}, {"indigo", "#4B0082"}, {"ivory", "#FFFFF0"},
    {"khaki", "#F0E68C"}, {"lavender", "#E6E6FA"}, {"lavenderblush", "#FFF0F5"}, {"lawngreen", "#7CFC00"},
    {"lemonchiffon", "#FFFACD"}, {"lightblue", "#ADD8E6"}, {"lightcoral", "#F08080"}, {"lightcyan", "#E0FFFF"},
    {"lightgoldenrodyellow", "#FAFAD2"}, {"lightgreen", "#90EE90"}, {"lightgrey", "#D3D3D3"},
    {"lightpink", "#FFB6C1"}, {"lightsalmon", "#FFA07A"}, {"lightseagreen", "#20B2AA"},
    {"lightskyblue", "#87CEFA"}, {"lightslategray", "#778899"}, {"lightsteelblue", "#B0C4DE"},
    {"lightyellow", "#FFFFE0"}, {"lime", "#00FF00"}, {"limegreen", "#32CD32"}, {"linen", "#FAF0E6"},
    {"magenta", "#FF00FF"}, {"maroon", "#800000"}, {"mediumaquamarine", "#66CDAA"}, {"mediumblue", "#0000CD"},
    {"mediumorchid", "#BA55D3"}, {"mediumpurple", "#9370DB"}, {"mediumseagreen", "#3CB371"},
    {"mediumslateblue", "#7B68EE"}, {"mediumspringgreen", "#00FA9A"}, {"mediumturquoise", "#48D1CC"},
    {"mediumvioletred", "#C71585"}, {"midnightblue", "#191970"}, {"mintcream", "#F5FFFA"},
    {"mistyrose", "#FFE4E1"}, {"moccasin", "#FFE4B5"}, {"navajowhite", "#FFDEAD"}, {"navy", "#000080"},
    {"oldlace", "#FDF5E6"}, {"olive", "#808000"}, {"olivedrab", "#6B8E23"}, {"orange", "#FFA500"},
    {"orangered", "#FF4500"}, {"orchid", "#DA70D6"}, {"palegoldenrod", "#EEE8AA"}, {"palegreen", "#98FB98"},
    {"paleturquoise", "#AFEEEE"}, {"palevioletred", "#DB7093"}, {"papayawhip", "#FFEFD5"},
    {"peachpuff", "#FFDAB9"}, {"peru", "#CD853F"}, {"pink", "#FFC0CB"}, {"plum", "#DDA0DD"},
    {"powderblue", "#B0E0E6"}, {"purple", "#800080"}, {"red", "#FF0000"}, {"rosybrown", "#BC8F8F"},
    {"royalblue", "#4169E1"}, {"saddlebrown", "#8B4513"}, {"salmon", "#FA8072"}, {"sandybrown", "#F4A460"},
    {"seagreen", "#2E8B57"}, {"seashell", "#FFF5EE"}, {"sienna", "#A0522D"}, {"silver", "#C0C0C0"},
    {"skyblue", "#87CEEB"}, {"slateblue", "#6A5ACD"}, {"slategray", "#708090"}, {"snow", "#FFFAFA"},
    {"springgreen", "#00FF7F"}, {"steelblue", "#4682B4"}, {"tan", "#D2B48C"}, {"teal", "#008080"},
    {"thistle", "#D8BFD8"}, {"tomato", "#FF6347"}, {"turquoise", "#40E0D0"}, {"violet", "#EE82EE"},
    {"wheat", "#F5DEB3"}, {"white", "#FFFFFF"}, {"whitesmoke", "#F5F5F5"}, {"yellow", "#FFFF00"},
    {"yellowgreen", "#9ACD32"},
};
// Adding or removing a row stops the build until this count is changed too.
static_assert(sizeof(HTMLColors) / sizeof(HTMLColors[0]) == 141, "141 colour names");

// Name is matched exactly, so "&AMP;" is not recognised. Text is a UTF-16 string that replaces the
// entity in the decoded text.
struct TEntity
{
    const char *Name;
    const char16_t *Text;
};

// "&" and ";" excluded. Symbol entities decode to their real characters.
const TEntity Entities[] = {
    {"amp", u"&"}, {"lt", u"<"}, {"gt", u">"}, {"quot", u"\""}, {"apos", u"'"}, {"nbsp", u" "},
    {"copy", u"\u00A9"}, {"trade", u"\u2122"}, {"plusmn", u"\u00B1"}, {"brvbar", u"|"},
    {"deg", u"\u00B0"}, {"para", u"\u00B6"}, {"car", u"\n"}, {"ret", u"\r"},
};

} // namespace

// ---- Colours in their stored form -------------------------------------------

bool IdentToColor(const QString &Ident, TColor &Color)
{
    // Case is ignored, which the markup relies on because it lowers its tag words before they get
    // here. Color stays untouched when no name matches.
    for (const TColorIdent &I : ColorIdents)
        if (Ident.compare(QLatin1String(I.Name), Qt::CaseInsensitive) == 0) {
            Color = I.Color;
            return true;
        }
    return false;
}

bool ColorToIdent(TColor Color, QString &Ident)
{
    // Compares the stored value itself, without resolving it, so a system colour is found under
    // its own name and not under the RGB value it currently stands for.
    for (const TColorIdent &I : ColorIdents)
        if (I.Color == Color) {
            Ident = QLatin1String(I.Name);
            return true;
        }
    return false;
}

TColor StringToColor(const QString &Text)
{
    // Names are tried first, then numbers, so both "clRed" and "$0000FF" give a colour. Text that
    // is neither raises EConvertError.
    TColor C;
    if (IdentToColor(Text.trimmed(), C))
        return C;
    qint32 V;
    if (TryStrToInt(Text, V))
        return V;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
}

QString ColorToString(TColor Color)
{
    QString Ident;
    if (ColorToIdent(Color, Ident))
        return Ident;
    // Unnamed colours become "$" and eight digits, blue before green before red: 0x123456 is
    // written as "$00123456". The unsigned cast turns a negative value into its 32-bit pattern, so
    // -1 becomes "$FFFFFFFF", which StringToColor reads back as -1.
    return QStringLiteral("$%1").arg(quint32(Color), 8, 16, QLatin1Char('0')).toUpper();
}

// ---- Colour arithmetic ------------------------------------------------------

TColor InterpolateColor(TColor Color1, TColor Color2, double T)
{
    // Symbolic colours are resolved first, since their stored bits are not channels and mixing
    // them would give meaningless results.
    const TColor A = ColorToRGB(Color1), B = ColorToRGB(Color2);
    // T is the share of Color2: 0 returns Color1 and 1 returns Color2. Channels 0 and 255 at T =
    // 0.25 give 63.75, rounded to 64.
    auto Mix = [T](int C1, int C2) { return ClampByte(int(std::nearbyint((1.0 - T) * C1 + T * C2))); };
    return RGBOf(Mix(RedOf(A), RedOf(B)), Mix(GreenOf(A), GreenOf(B)), Mix(BlueOf(A), BlueOf(B)));
}

// Hue, saturation and lightness all come out on a scale of 0 to 240. Pure red gives H 0, S 240, L
// 120, and pure blue gives H 160.
void ColorToHLS(TColor Color, quint8 &H, quint8 &S, quint8 &L)
{
    const TColor C = ColorToRGB(Color);
    const double R = RedOf(C) / 255.0, G = GreenOf(C) / 255.0, B = BlueOf(C) / 255.0;
    const double Max = std::max({R, G, B}), Min = std::min({R, G, B});
    double Hue = 0, Sat = 0;
    const double Lum = (Max + Min) / 2;
    // Greys have no hue, so hue and saturation stay 0. Skipping the block also avoids dividing by
    // a zero difference.
    if (Max != Min) {
        const double D = Max - Min;
        // The divisor is the largest spread possible at this lightness, so a fully saturated
        // colour reaches 1 at dark and light levels alike.
        Sat = Lum < 0.5 ? D / (Max + Min) : D / (2 - Max - Min);
        // The strongest channel picks the base of the hue in sixths of the circle (red 0, green 2,
        // blue 4), and the other two shift it by up to one sixth either way.
        if (R == Max)
            Hue = (G - B) / D;
        else if (G == Max)
            Hue = 2 + (B - R) / D;
        else
            Hue = 4 + (R - G) / D;
        Hue /= 6;
        // Reds leaning towards blue come out negative and are wrapped round the circle. (255, 0,
        // 128) gives about -0.084, which becomes 0.916 and H = 220.
        if (Hue < 0)
            Hue += 1;
    }
    H = quint8(std::nearbyint(Hue * 240));
    S = quint8(std::nearbyint(Sat * 240));
    L = quint8(std::nearbyint(Lum * 240));
}

TColor HLSToColor(quint8 H, quint8 S, quint8 L)
{
    // Hue is divided by 239 while the other two are divided by 240, so H = 239 completes the
    // circle and lands on red again.
    const double Hue = H / 239.0, Sat = S / 240.0, Lum = L / 240.0;
    const double V = Lum < 0.5 ? Lum * (1 + Sat) : Lum + Sat - Lum * Sat;
    // V is the strongest channel and a divisor below, so black has to be returned before that
    // division.
    if (V <= 0)
        return clBlack;
    // M is the weakest channel and V the strongest. The remaining channel moves between them
    // within each sixth of the circle, rising as Up or falling as Down.
    const double M = 2 * Lum - V, SV = (V - M) / V, H6 = 6 * Hue;
    const int Sextant = int(H6);
    const double F = H6 - Sextant, VSF = V * SV * F, Up = M + VSF, Down = V - VSF;
    double R, G, B;
    // The default branch serves sextant 0 and also sextant 6, which a hue of 239 or 240 reaches.
    switch (Sextant) {
    case 1: R = Down; G = V; B = M; break;
    case 2: R = M; G = V; B = Up; break;
    case 3: R = M; G = Down; B = V; break;
    case 4: R = Up; G = M; B = V; break;
    case 5: R = V; G = M; B = Down; break;
    default: R = V; G = Up; B = M; break;
    }
    // The cap at 1.0 stops a lightness above 240 or a rounding excess from producing more than 255
    // and spilling into the next channel.
    auto Byte = [](double X) { return int(std::nearbyint(std::min(X, 1.0) * 255)); };
    return RGBOf(Byte(R), Byte(G), Byte(B));
}

// ---- Frames -------------------------------------------------------------------

QRect InsetRectSides(const QRect &Rect, quint8 Sides, int Amount)
{
    // Right and bottom edges are exclusive here: the last column of a rectangle is R - 1. A large
    // Amount on a small rectangle can make the edges cross, and nothing here prevents it.
    int L = Rect.x(), T = Rect.y(), R = RectRight(Rect), B = RectBottom(Rect);
    if (Sides & Sides::Left)
        L += Amount;
    if (Sides & Sides::Top)
        T += Amount;
    if (Sides & Sides::Right)
        R -= Amount;
    if (Sides & Sides::Bottom)
        B -= Amount;
    return RectFromEdges(L, T, R, B);
}

void DrawRectSides(QPainter &Canvas, const QRect &Rect, TColor LeftTopColor, TColor RightBottomColor, quint8 Sides,
                   QRect &Inner)
{
    // The left and top sides are drawn before the right and bottom ones, so the shared top right
    // and bottom left corner pixels take RightBottomColor. Swapping the two halves would change
    // the look of each bevel.
    const int L = Rect.x(), T = Rect.y(), R = RectRight(Rect), B = RectBottom(Rect);
    SetPenColor(Canvas, LeftTopColor);
    const QColor LT = ColorToQColor(LeftTopColor);
    if (Sides & Sides::Left)
        FillSpan(Canvas, L, T, 1, B - T, LT);
    if (Sides & Sides::Top)
        FillSpan(Canvas, L, T, R - L, 1, LT);
    SetPenColor(Canvas, RightBottomColor);
    const QColor RB = ColorToQColor(RightBottomColor);
    if (Sides & Sides::Right)
        FillSpan(Canvas, R - 1, T, 1, B - T, RB);
    if (Sides & Sides::Bottom)
        FillSpan(Canvas, L, B - 1, R - L, 1, RB);
    // Only the sides that were drawn move inwards, so content can run right up to an edge without
    // a line.
    Inner = InsetRectSides(Rect, Sides, 1);
}

void DrawFrameCorners(QPainter &Canvas, const QRect &Rect, TColor Color1, TColor Color2, quint8 Sides)
{
    // Fills the single pixels that the two offset rings of DrawRidgeFrame leave bare. The rings
    // are one pixel shorter than the full rectangle in each direction, so line ends and two
    // corners would otherwise show the background.
    const int L = Rect.x(), T = Rect.y(), R = RectRight(Rect), B = RectBottom(Rect);
    const bool Left = Sides & Sides::Left, Top = Sides & Sides::Top;
    const bool Right = Sides & Sides::Right, Bottom = Sides & Sides::Bottom;
    // With both neighbouring sides present, the pixel at R - 1, T lies outside both rings: one
    // starts a row lower and the other ends a column earlier.
    if (Right)
        SetPixel(Canvas, R - 1, T, Color2);
    else if (Top)
        SetPixel(Canvas, R - 1, T, Color1);
    if (Bottom)
        SetPixel(Canvas, L, B - 1, Color2);
    else if (Left)
        SetPixel(Canvas, L, B - 1, Color1);
    // With no left side, the inner top line would begin at L + 1. This pixel extends it to the
    // edge, and the three cases below do the same for the other open ends.
    if (Top && !Left)
        SetPixel(Canvas, L, T + 1, Color2);
    if (Left && !Top)
        SetPixel(Canvas, L + 1, T, Color2);
    if (Bottom && !Right)
        SetPixel(Canvas, R - 1, B - 2, Color1);
    if (Right && !Bottom)
        SetPixel(Canvas, R - 2, B - 1, Color1);
}

void DrawRidgeFrame(QPainter &Canvas, const QRect &Rect, TColor Color1, TColor Color2, quint8 Sides, QRect &Inner)
{
    const int L = Rect.x(), T = Rect.y(), R = RectRight(Rect), B = RectBottom(Rect);
    // The corners go first so that the rings can paint over them.
    DrawFrameCorners(Canvas, Rect, Color1, Color2, Sides);
    // Two one-pixel rings offset diagonally by one pixel give the carved look. In a 10 by 10
    // rectangle at 0, the Color2 ring covers columns 1 to 9 and the Color1 ring columns 0 to 8.
    // Color1 is drawn second and therefore wins where they cross, for example at L + 1, B - 2.
    DrawRing(Canvas, RectFromEdges(L + 1, T + 1, R, B), Color2, Color2, Sides);
    DrawRing(Canvas, RectFromEdges(L, T, R - 1, B - 1), Color1, Color1, Sides);
    Inner = InsetRectSides(Rect, Sides, 2);
}

void DrawColorFrame(QPainter &Canvas, const QRect &Rect, TKFrameStyle Style, TColor Color, int Width, quint8 Sides,
                    QRect &Inner)
{
    // Set before the early return so that a style without a frame reports the full rectangle as
    // usable.
    Inner = Rect;
    if (Style == kfsNone)
        return;
    quint8 H, S, L;
    ColorToHLS(Color, H, S, L);
    // Halves the lightness for the dark shade and adds half for the light one, capped at 240. L =
    // 120 gives 60 and 180; L = 200 would give 300 and is held at 240, which is white.
    const TColor Darker = HLSToColor(H, S, quint8(L - L / 2));
    const TColor Lighter = HLSToColor(H, S, quint8(std::min(L + L / 2, 240)));
    switch (Style) {
    // The two ridge styles are two pixels wide whatever Width says, and they set Inner themselves.
    case kfsGroove:
        DrawRidgeFrame(Canvas, Rect, Darker, Lighter, Sides, Inner);
        return;
    case kfsBump:
        DrawRidgeFrame(Canvas, Rect, Lighter, Darker, Sides, Inner);
        return;
    default:
        break;
    }
    // Light is taken to come from the top left: a raised frame is lighter there and a lowered one
    // darker. Flat uses Color on all sides.
    const TColor LT = Style == kfsFlat ? Color : Style == kfsLowered ? Darker : Lighter;
    const TColor RB = Style == kfsFlat ? Color : Style == kfsLowered ? Lighter : Darker;
    // Each ring is drawn just inside the previous one. A Width of 0 or less draws nothing and
    // leaves Inner equal to Rect.
    for (int I = 0; I < Width; ++I)
        Inner = DrawRing(Canvas, Inner, LT, RB, Sides);
}

void DrawSystemBevel(QPainter &Canvas, const QRect &Rect, TKFrameStyle Style, quint8 Sides, QRect &Inner)
{
    // The outer ring is drawn first and its result feeds the inner one, so the bevel takes two
    // pixels on each drawn side. Other styles draw nothing and return Rect.
    Inner = Rect;
    if (Style == kfsLowered) {
        Inner = DrawRing(Canvas, Inner, clBtnShadow, clBtnHighlight, Sides);
        Inner = DrawRing(Canvas, Inner, clBtnText, cl3DLight, Sides);
    } else if (Style == kfsRaised) {
        Inner = DrawRing(Canvas, Inner, clBtnHighlight, clBtnText, Sides);
        Inner = DrawRing(Canvas, Inner, cl3DLight, clBtnShadow, Sides);
    }
}

void DrawSystemFrame(QPainter &Canvas, const QRect &Rect, TKFrameStyle Style, TColor Color, quint8 Sides,
                     QRect &Inner)
{
    // Color matters for the flat style alone, because the others use system colours. The flat
    // frame takes one pixel from the content on each drawn side, the others two.
    Inner = Rect;
    switch (Style) {
    case kfsFlat: Inner = DrawRing(Canvas, Rect, Color, Color, Sides); break;
    case kfsGroove: DrawRidgeFrame(Canvas, Rect, clBtnShadow, clBtnHighlight, Sides, Inner); break;
    case kfsBump: DrawRidgeFrame(Canvas, Rect, clBtnHighlight, clBtnShadow, Sides, Inner); break;
    case kfsLowered:
    case kfsRaised: DrawSystemBevel(Canvas, Rect, Style, Sides, Inner); break;
    default: break;
    }
}

void DrawShadedFrame(QPainter &Canvas, const QRect &Rect, TKFrameStyle Style, TColor Color, quint8 Sides,
                     QRect &Inner)
{
    Inner = Rect;
    if (Style == kfsNone)
        return;
    quint8 H, S, L;
    ColorToHLS(Color, H, S, L);
    // The shades hang on a brightness 46 steps above the colour's own, capped at 240, which is
    // reached from L = 194. For L = 100 this gives A = 146, Half = 73 and Quarter = 36.
    const int A = L >= 194 ? 240 : L + 46;
    const TColor Full = HLSToColor(H, S, quint8(A)), Half = HLSToColor(H, S, quint8(A / 2));
    const TColor Quarter = HLSToColor(H, S, quint8(A / 4)), Own = HLSToColor(H, S, L);
    switch (Style) {
    case kfsFlat: Inner = DrawRing(Canvas, Rect, Color, Color, Sides); break;
    case kfsLowered:
        // Four shades are spread over two rings. Lowered puts the dark ones at the top left, and
        // raised uses the mirrored arrangement.
        Inner = DrawRing(Canvas, Rect, Half, Own, Sides);
        Inner = DrawRing(Canvas, Inner, Quarter, Full, Sides);
        break;
    case kfsRaised:
        Inner = DrawRing(Canvas, Rect, Full, Quarter, Sides);
        Inner = DrawRing(Canvas, Inner, Own, Half, Sides);
        break;
    case kfsGroove: DrawRidgeFrame(Canvas, Rect, Half, Full, Sides, Inner); break;
    case kfsBump: DrawRidgeFrame(Canvas, Rect, Full, Half, Sides, Inner); break;
    default: break;
    }
}

void DrawControlFrame(QPainter &Canvas, const QRect &Rect, TKFrameStyle Style, TColor BackColor, TColor FrameColor,
                      quint8 Sides, QRect &Inner)
{
    // The outer two pixels are first painted in BackColor on all four sides, whatever Sides says.
    // This wipes an earlier frame, including one on a side that no longer has a line.
    const QRect Ring = DrawRing(Canvas, Rect, BackColor, BackColor, Sides::All);
    DrawRing(Canvas, Ring, BackColor, BackColor, Sides::All);
    Inner = Rect;
    if (Style == kfsNone)
        return;
    quint8 H, S, L;
    // The background decides how the frame is shaded, not the frame colour. Pure white gives L =
    // 240 and selects the system colours, while (254, 254, 254) already gives 239 and selects
    // shades derived from FrameColor.
    ColorToHLS(BackColor, H, S, L);
    if (L == 240)
        DrawSystemFrame(Canvas, Rect, Style, FrameColor, Sides, Inner);
    else
        DrawShadedFrame(Canvas, Rect, Style, FrameColor, Sides, Inner);
}

void DrawButtonFace(QPainter &Canvas, const QRect &Rect, bool Pressed)
{
    // The face covers the area inside the one-pixel border. Pressed changes just the right and
    // bottom lines, so the content does not move.
    Canvas.fillRect(InsetRectSides(Rect, Sides::All, 1), ColorToQColor(clBtnFace));
    DrawRing(Canvas, Rect, clBtnHighlight, Pressed ? clWindowFrame : clBtnShadow, Sides::All);
}

void DrawFocusFrame(QPainter &Canvas, const QRect &Rect, bool Solid)
{
    const int L = Rect.x(), T = Rect.y(), R = RectRight(Rect), B = RectBottom(Rect);
    // An empty rectangle has no border, and the R - 1 and B - 1 positions below would fall outside
    // it.
    if (R <= L || B <= T)
        return;
    if (Solid) {
        const QColor C = ColorToQColor(clHighlight);
        // The fills use C directly, but this brush remains on the canvas after the return.
        // DrawCanvasText paints a background from the current brush, so a caller that draws text
        // next must reset it.
        Canvas.setBrush(QBrush(C, Qt::SolidPattern));
        FillSpan(Canvas, L, T, R - L, 1, C);
        FillSpan(Canvas, L, B - 1, R - L, 1, C);
        FillSpan(Canvas, L, T, 1, B - T, C);
        FillSpan(Canvas, R - 1, T, 1, B - T, C);
        return;
    }
    // Every other pixel of the border inverted, so drawing it twice removes it.
    const QPainter::CompositionMode Mode = Canvas.compositionMode();
    // Combining white with a pixel by XOR inverts its colour channels. The previous mode is put
    // back at the end, otherwise later drawing would be inverted as well.
    Canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor White(Qt::white);
    for (int X = L; X < R; X += 2) {
        Canvas.fillRect(X, T, 1, 1, White);
        // In a rectangle one pixel high, the top and bottom rows are the same. Inverting it twice
        // would make the dots vanish, so the second row is skipped; the column loop guards a
        // one-pixel width the same way.
        if (B - 1 > T)
            Canvas.fillRect(X, B - 1, 1, 1, White);
    }
    // Row T was handled above, so the columns start two pixels further down, which keeps the
    // every-other-pixel rhythm, and stop before the bottom row. In a 5 by 5 rectangle the rows get
    // x = 0, 2, 4 and the columns just y = 2.
    for (int Y = T + 2; Y < B - 1; Y += 2) {
        Canvas.fillRect(L, Y, 1, 1, White);
        if (R - 1 > L)
            Canvas.fillRect(R - 1, Y, 1, 1, White);
    }
    Canvas.setCompositionMode(Mode);
}

// ---- Gradients ----------------------------------------------------------------

void DrawVerticalGradient(QPainter &Canvas, const QRect &Rect, TColor TopColor, TColor BottomColor)
{
    const int H = RectBottom(Rect) - Rect.y();
    if (H <= 0)
        return;
    for (int Y = Rect.y(); Y < RectBottom(Rect); ++Y) {
        // The share is the row offset divided by the full height, so BottomColor itself is never
        // reached: four rows use 0, 0.25, 0.5 and 0.75. The pen is left at the last row's colour.
        const TColor C = InterpolateColor(TopColor, BottomColor, double(Y - Rect.y()) / H);
        SetPenColor(Canvas, C);
        FillSpan(Canvas, Rect.x(), Y, Rect.width(), 1, ColorToQColor(C));
    }
}

void DrawHorizontalGradient(QPainter &Canvas, const QRect &Rect, TColor LeftColor, TColor RightColor)
{
    const int W = RectRight(Rect) - Rect.x();
    if (W <= 0)
        return;
    for (int X = Rect.x(); X < RectRight(Rect); ++X) {
        // Steps column by column as the vertical version does by row, so the last column stops one
        // step short of RightColor.
        const TColor C = InterpolateColor(LeftColor, RightColor, double(X - Rect.x()) / W);
        SetPenColor(Canvas, C);
        FillSpan(Canvas, X, Rect.y(), 1, Rect.height(), ColorToQColor(C));
    }
}

void MakeGradientBitmap(int Width, int Height, TColor Color1, TColor Color2, quint8 BandCount, quint8 Kind,
                        bool Dither, QImage &Bitmap)
{
    // At least two bands are needed because BandCount - 1 is a divisor below. With fewer, Bitmap
    // keeps its old content, whereas an empty size replaces it with a null image.
    if (BandCount < 2)
        return;
    if (Width <= 0 || Height <= 0) {
        Bitmap = QImage();
        return;
    }
    Bitmap = QImage(Width, Height, QImage::Format_RGB888);
    Bitmap.fill(ColorToQColor(Color1));

    // Kinds 0 and 1 run from Color1 to Color2 and higher kinds run in reverse. Together with
    // Horizontal below, 0 and 2 lay the bands left to right and the rest top to bottom.
    const TColor From = ColorToRGB(Kind <= 1 ? Color1 : Color2), To = ColorToRGB(Kind <= 1 ? Color2 : Color1);
    std::vector<QRgb> Bands(BandCount);
    for (int I = 0; I < BandCount; ++I) {
        // Dividing by BandCount - 1 makes the first band exactly From and the last exactly To.
        // Five bands from 0 to 255 give 0, 64, 128, 191 and 255.
        auto Step = [&](int F, int T) { return F + int(std::nearbyint(double(I) * (T - F) / (BandCount - 1))); };
        Bands[I] = qRgb(Step(RedOf(From), RedOf(To)), Step(GreenOf(From), GreenOf(To)), Step(BlueOf(From), BlueOf(To)));
    }
    const bool Horizontal = Kind == 0 || Kind == 2; // bands laid left to right
    const int Length = Horizontal ? Width : Height;
    auto Put = [&Bitmap](int X, int Y, QRgb C) {
        // The format stores three bytes per pixel in the order red, green, blue, hence X * 3.
        // Changing the image format means changing this and the copies below.
        uchar *P = Bitmap.scanLine(Y) + X * 3;
        P[0] = uchar(qRed(C));
        P[1] = uchar(qGreen(C));
        P[2] = uchar(qBlue(C));
    };
    for (int I = 0; I < BandCount; ++I) {
        // Band limits are computed from the whole length each time, so rounding does not add up
        // and the bands meet without gaps. Ten pixels in three bands give 0 to 2, 3 to 5 and 6 to
        // 9. The 64-bit product avoids overflow, and with more bands than pixels some bands are
        // simply empty.
        const int Start = int(qint64(I) * Length / BandCount), Stop = int(qint64(I + 1) * Length / BandCount);
        for (int P = Start; P < Stop; ++P) {
            if (Horizontal)
                for (int Y = 0; Y < Height; ++Y)
                    Put(P, Y, Bands[I]);
            else
                for (int X = 0; X < Width; ++X)
                    Put(X, P, Bands[I]);
        }
    }
    if (!Dither)
        return;

    // Ragged leading edges in a 16-pixel strip, then the strip is repeated.
    QRandomGenerator *Random = QRandomGenerator::global();
    // Slightly more than one band length, which is how far a band's colour may stray past its end.
    // For 100 pixels and five bands this is 25, against a band of 20.
    const int Reach = Length / (BandCount - 1);
    // Only this narrow strip gets random pixels. The copies below reuse it across the image, which
    // saves random numbers and loop passes.
    const int Strip = std::min(16, Horizontal ? Height : Width);
    for (int I = 1; I < BandCount; ++I) {
        const int Start = int(qint64(I) * Length / BandCount);
        for (int Row = 0; Row < Strip; ++Row)
            for (int S = 0; S <= Reach; ++S) {
                // bounded(S) yields 0 to S - 1, and S grows through the loop, so small offsets are
                // hit more often. The previous band's colour is therefore dense at the border and
                // thins out beyond it.
                const int P = Start + (S > 0 ? int(Random->bounded(S)) : 0);
                // The last band starts at 80 in the 100-pixel example and an offset of 24 would
                // reach 104, so positions past the end are dropped.
                if (P < 0 || P >= Length)
                    continue;
                if (Horizontal)
                    Put(P, Row, Bands[I - 1]);
                else
                    Put(Row, P, Bands[I - 1]);
            }
    }
    if (Horizontal) {
        // Copies the first 16 rows down the image, so they must be finished by now. With a height
        // of 40, K = 1 fills rows 16 to 31 and K = 2 stops at row 39.
        for (int K = 1; K <= Height / 16; ++K)
            for (int Row = 0; Row < 16 && 16 * K + Row < Height; ++Row)
                memcpy(Bitmap.scanLine(16 * K + Row), Bitmap.constScanLine(Row), size_t(Width) * 3);
    } else {
        for (int Y = 0; Y < Height; ++Y) {
            uchar *Line = Bitmap.scanLine(Y);
            for (int K = 1; K <= Width / 16; ++K) {
                // The last copy may be partial, or empty when Width is a multiple of 16. Count
                // never exceeds 16, so source and target do not overlap and memcpy is allowed.
                const int Count = std::min(16, Width - 16 * K);
                if (Count > 0)
                    memcpy(Line + 16 * K * 3, Line, size_t(Count) * 3);
            }
        }
    }
}

namespace {

// Shared by the two glass routines, which check for an empty rectangle before calling. Each row
// has a single colour, and DrawGlassGlow depends on that.
QImage GlassImage(const QRect &Rect, TColor GlossColor, TColor TopColor, TColor BottomColor, int GlossHeight)
{
    const int W = Rect.width(), H = Rect.height();
    QImage Img(W, H, QImage::Format_RGB32);
    for (int Y = 0; Y < H; ++Y) {
        // The blend weight grows with the row: in a height of 100, row 0 passes 0, row 50 passes
        // 128 and row 99 passes 252.
        TColor C = BlendColors(BottomColor, TopColor, int(std::nearbyint(double(Y) / H * 255)));
        // A second blend with the gloss colour applies to the upper rows, with a weight that stays
        // below half: for GlossHeight 20, row 19 passes 121. The condition also keeps a
        // GlossHeight of 0 from being used as a divisor.
        if (Y < GlossHeight)
            C = BlendColors(C, GlossColor, int(std::nearbyint(double(Y) / (2.0 * GlossHeight) * 255)));
        const QRgb P = ToArgb(C, 255);
        auto *Line = reinterpret_cast<QRgb *>(Img.scanLine(Y));
        std::fill(Line, Line + W, P);
    }
    return Img;
}

} // namespace

void DrawGlassGradient(QPainter &Canvas, const QRect &Rect, TColor GlossColor, TColor TopColor, TColor BottomColor,
                       int GlossHeight)
{
    // An image of zero or negative size cannot be built, so nothing is drawn.
    if (Rect.width() <= 0 || Rect.height() <= 0)
        return;
    Canvas.drawImage(Rect.topLeft(), GlassImage(Rect, GlossColor, TopColor, BottomColor, GlossHeight));
}

void DrawGlassGlow(QPainter &Canvas, const QRect &Rect, TColor GlossColor, TColor TopColor, TColor BottomColor,
                   TColor GlowColor, int GlowAlpha, int GlossHeight)
{
    if (Rect.width() <= 0 || Rect.height() <= 0)
        return;
    QImage Img = GlassImage(Rect, GlossColor, TopColor, BottomColor, GlossHeight);
    const int Half = Rect.width() / 2;
    const TColor Glow = ColorToRGB(GlowColor);
    for (int Y = 0; Y < Img.height(); ++Y) {
        auto *Line = reinterpret_cast<QRgb *>(Img.scanLine(Y));
        // Read before the inner loop overwrites the row. The first pixel stands for the whole row
        // because GlassImage fills rows with one colour.
        const TColor Row = FromArgb(Line[0]);
        for (int X = 0; X < Img.width(); ++X) {
            // The weight is lowest in the middle column and rises by 2 per pixel to both sides.
            // With a width of 200 and GlowAlpha 60 it is 60 at X = 100, 160 at X = 50, and held at
            // 255 from 98 pixels out.
            int A = 2 * std::abs(Half - X) + GlowAlpha;
            ClampInt(A, 0, 255);
            Line[X] = ToArgb(BlendColorsChecked(Row, Glow, A), 255);
        }
    }
    Canvas.drawImage(Rect.topLeft(), Img);
}

// ---- Text -----------------------------------------------------------------------

int DrawCanvasText(QPainter &Canvas, QRect &Rect, const QString &Text, quint32 Flags)
{
    // Draws or, with CalcRect, just measures; in both cases the text height is returned. Rect is
    // changed only when measuring, where it receives the size of the text.
    const bool Single = Flags & DT::SingleLine;
    int QtFlags = (Flags & DT::Right) ? Qt::AlignRight : (Flags & DT::Center) ? Qt::AlignHCenter : Qt::AlignLeft;
    // Vertical alignment counts for single-line text alone. The markup code therefore adds
    // SingleLine whenever it asks for centre or bottom.
    if (Single)
        QtFlags |= (Flags & DT::Bottom) ? Qt::AlignBottom : (Flags & DT::VCenter) ? Qt::AlignVCenter : Qt::AlignTop;
    else
        QtFlags |= Qt::AlignTop;
    if (Single)
        QtFlags |= Qt::TextSingleLine;
    if (Flags & DT::WordBreak)
        QtFlags |= Qt::TextWordWrap;
    if (Flags & DT::ExpandTabs)
        QtFlags |= Qt::TextExpandTabs;
    // Unless NoPrefix is given, "&" marks the next character as a shortcut and is not shown
    // itself.
    if (!(Flags & DT::NoPrefix))
        QtFlags |= Qt::TextShowMnemonic;

    QString S = Text;
    if (Single) {
        // The pair "\r\n" must be replaced before its single characters, or one line break would
        // turn into two spaces here and two line breaks in the other branch.
        S.replace(QLatin1String("\r\n"), QLatin1String(" "));
        S.replace(QLatin1Char('\r'), QLatin1Char(' '));
        S.replace(QLatin1Char('\n'), QLatin1Char(' '));
    } else {
        S.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        S.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    const QFontMetrics Metrics(Canvas.font());
    // Each line is shortened by itself. Wrapped text is left alone because it continues on the
    // next line, and a measurement has to see the full text.
    if ((Flags & DT::EndEllipsis) && !(Flags & DT::WordBreak) && !(Flags & DT::CalcRect)) {
        QStringList Lines = S.split(QLatin1Char('\n'));
        for (QString &Line : Lines)
            Line = Metrics.elidedText(Line, Qt::ElideRight, std::max(Rect.width(), 0), QtFlags & Qt::TextShowMnemonic);
        S = Lines.join(QLatin1Char('\n'));
    }

    // Kept so that the direction can be put back below; right-to-left reading applies to this call
    // alone.
    const Qt::LayoutDirection Direction = Canvas.layoutDirection();
    if (Flags & DT::RtlReading)
        Canvas.setLayoutDirection(Qt::RightToLeft);
    int Height;
    if (Flags & DT::CalcRect) {
        // Measures in a box about a million pixels high so that height is no limit. The vertical
        // flags are removed because only the size is wanted, and the width is at least 1 for an
        // empty Rect.
        const QRect Bounds = Metrics.boundingRect(QRect(Rect.x(), Rect.y(), std::max(Rect.width(), 1), 1 << 20),
                                                  QtFlags & ~(Qt::AlignBottom | Qt::AlignVCenter), S);
        Height = Bounds.height();
        // Wrapped text measures as wide as its widest line, not as the room
        // it was given: a balloon wrapped at the screen's width is no wider
        // than its text.
        Rect = QRect(Rect.x(), Rect.y(), Bounds.width(), Height);
    } else {
        // A set brush means a text background: it is painted behind the measured text, not across
        // the whole Rect, and clipped to Rect. The returned height is that of the full text even
        // if it does not fit.
        const QRect Bounds = Canvas.boundingRect(Rect, QtFlags, S);
        Height = Bounds.height();
        if (Canvas.brush().style() != Qt::NoBrush)
            Canvas.fillRect(Bounds.intersected(Rect), Canvas.brush().color());
        Canvas.drawText(Rect, QtFlags, S);
    }
    Canvas.setLayoutDirection(Direction);
    return Height;
}

int CanvasTextWidth(QPainter &Canvas, const QString &Text)
{
    // The advance is the distance to where the next character would start, which is what
    // DrawMarkupText needs to place its runs side by side.
    return QFontMetrics(Canvas.font()).horizontalAdvance(Text);
}

void DrawAlignedText(QPainter &Canvas, const QRect &Rect, TAlignment Alignment, TKVerticalAlignment VerticalAlignment,
                     const QString &Text, bool RightToLeft)
{
    quint32 Flags = DT::NoPrefix | DT::EndEllipsis;
    if (Alignment == taRightJustify)
        Flags |= DT::Right;
    else if (Alignment == taCenter)
        Flags |= DT::Center;
    if (RightToLeft)
        Flags |= DT::RtlReading;

    // The room is far wider than any normal text and no wrapping is requested, so this measures
    // the lines as they are.
    QRect Measure(0, 0, 1 << 24, 0);
    const int TextHeight = DrawCanvasText(Canvas, Measure, Text, Flags | DT::CalcRect);
    // Only the top edge moves. A text 16 high in a rectangle 40 high starts 12 lower for the
    // middle; a text taller than the rectangle starts above it.
    QRect R = Rect;
    if (VerticalAlignment == kvaMiddle)
        R.setTop(R.top() + (Rect.height() - TextHeight) / 2);
    else if (VerticalAlignment == kvaBottom)
        R.setTop(RectBottom(Rect) - TextHeight);
    QBrush Brush = Canvas.brush();
    // Without a brush, DrawCanvasText paints no background behind the text.
    Canvas.setBrush(Qt::NoBrush);
    DrawCanvasText(Canvas, R, Text, Flags);
    // The brush colour is restored, but the style becomes solid whatever it was on entry.
    Brush.setStyle(Qt::SolidPattern);
    Canvas.setBrush(Brush);
}

void DrawVerticalText(QPainter &Canvas, const QRect &Rect, const QString &Text)
{
    // This happens before save(), so the cleared brush stays in place after restore().
    Canvas.setBrush(Qt::NoBrush);
    // Width and height are swapped because the text is laid out along the rectangle's height.
    const QRect Turned(0, 0, Rect.height(), Rect.width());
    Canvas.save();
    // Moves the origin to the bottom left corner and turns it a quarter anticlockwise, so text
    // runs upwards and its lines stack to the right. The move must come before the turn, or the
    // offset would be applied along the turned axes. A local point (x, y) lands at (left + y,
    // bottom - x).
    Canvas.translate(Rect.x(), RectBottom(Rect));
    Canvas.rotate(-90);
    QFont Font = Canvas.font();
    Font.setStyleStrategy(QFont::PreferOutline);
    Canvas.setFont(Font);
    Canvas.drawText(Turned, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Text);
    Canvas.restore();
}

int FontLineHeight(const QFont &Font) { return QFontMetrics(Font).height() + 2; }

// Uses the current pen and includes both end points, unlike the frame helpers.
void DrawLine(QPainter &Canvas, int X1, int Y1, int X2, int Y2) { Canvas.drawLine(X1, Y1, X2, Y2); }

// ---- Pictures -------------------------------------------------------------------

QImage ResampleMitchell(const QImage &Source, int Width, int Height)
{
    // An empty source or target gives a null image, which callers pass on to drawing code that has
    // to cope with it.
    if (Source.isNull() || Width <= 0 || Height <= 0)
        return QImage();
    // Premultiplied colour weighs each pixel by its opacity. With straight alpha, the hidden
    // colour of transparent pixels would bleed into the edges as coloured fringes.
    const QImage Src = Source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int SW = Src.width(), SH = Src.height();
    // The weights depend on the column or row alone, so one table per axis serves the whole image.
    const auto Cx = Contributions(SW, Width), Cy = Contributions(SH, Height);

    // Horizontal pass into premultiplied floats, then vertical.
    std::vector<float> Mid(size_t(Width) * SH * 4);
    // The first pass changes the width and keeps the source height. Its results stay as unrounded,
    // unclamped floats in the order alpha, red, green, blue, so that rounding happens once, after
    // the second pass.
    for (int Y = 0; Y < SH; ++Y) {
        const auto *Line = reinterpret_cast<const QRgb *>(Src.constScanLine(Y));
        for (int X = 0; X < Width; ++X) {
            double A = 0, R = 0, G = 0, B = 0;
            const TContrib &C = Cx[X];
            for (size_t K = 0; K < C.Weights.size(); ++K) {
                // Indexes outside the image repeat the border pixel, so the edges neither darken
                // nor fade.
                const int SX = std::clamp(C.First + int(K), 0, SW - 1);
                const QRgb P = Line[SX];
                const double W = C.Weights[K];
                A += W * qAlpha(P);
                R += W * qRed(P);
                G += W * qGreen(P);
                B += W * qBlue(P);
            }
            float *M = &Mid[(size_t(Y) * Width + X) * 4];
            M[0] = float(A);
            M[1] = float(R);
            M[2] = float(G);
            M[3] = float(B);
        }
    }
    QImage Result(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (int Y = 0; Y < Height; ++Y) {
        auto *Line = reinterpret_cast<QRgb *>(Result.scanLine(Y));
        const TContrib &C = Cy[Y];
        for (int X = 0; X < Width; ++X) {
            double V[4] = {0, 0, 0, 0};
            for (size_t K = 0; K < C.Weights.size(); ++K) {
                const int SY = std::clamp(C.First + int(K), 0, SH - 1);
                const float *M = &Mid[(size_t(SY) * Width + X) * 4];
                for (int I = 0; I < 4; ++I)
                    V[I] += C.Weights[K] * M[I];
            }
            // The negative parts of the kernel can push a sum below 0 or above 255 next to sharp
            // edges, so alpha is rounded and clamped.
            const int A = ClampByte(int(std::lround(V[0])));
            // A premultiplied channel may not exceed its alpha. Without this cap, overshoot would
            // give invalid pixels that turn wrong in the conversion to straight alpha below.
            auto Ch = [A](double Value) { return std::min(ClampByte(int(std::lround(Value))), A); };
            Line[X] = qRgba(Ch(V[1]), Ch(V[2]), Ch(V[3]), A);
        }
    }
    return Result.convertToFormat(QImage::Format_ARGB32);
}

void DrawScaledGraphic(QPainter &Canvas, int X, int Y, const QImage &Graphic, bool Enabled, float Factor)
{
    if (Graphic.isNull())
        return;
    // An alpha channel is taken as the sign of a PNG-like picture, and the rest of the routine
    // branches on it. It is read from the original because the scaled image always has an alpha
    // channel.
    const bool Png = Graphic.hasAlphaChannel();
    const QImage Source = (!Enabled && Png) ? GrayscaleCopy(Graphic) : Graphic;
    if (Factor == 1.0f) {
        Canvas.drawImage(X, Y, Source);
        return;
    }
    // ResampleMitchell returns straight ARGB32, whatever came in.
    const QImage Scaled = ResampleMitchell(Source.hasAlphaChannel() ? Source
                                                                    : Source.convertToFormat(QImage::Format_ARGB32),
                                           ScaleByFactor(Source.width(), Factor),
                                           ScaleByFactor(Source.height(), Factor));
    if (Png) {
        Canvas.drawImage(X, Y, Scaled);
        return;
    }
    // The bottom left pixel supplies the colour that DrawGrayedBitmap blends against.
    const TColor Transparent = FromArgb(Scaled.pixel(0, Scaled.height() - 1));
    if (Enabled)
        DrawAlphaBitmap(Canvas, X, Y, Scaled);
    else
        DrawGrayedBitmap(Canvas, X, Y, Scaled, Transparent);
}

void DrawScaledImageListImage(QPainter &Canvas, int X, int Y, const QList<QImage> &ImageList, int Index,
                              bool Enabled, float Factor)
{
    // An index outside the list, such as -1 for no image, draws nothing.
    if (Index < 0 || Index >= ImageList.size())
        return;
    const QImage &Image = ImageList.at(Index);
    if (Factor == 1.0f) {
        if (!Image.isNull())
            Canvas.drawImage(X, Y, Enabled ? Image : GrayscaleCopy(Image));
        return;
    }
    // Giving an image without alpha an alpha channel makes DrawScaledGraphic treat it like a PNG,
    // so a disabled one is turned grey with GrayscaleCopy.
    DrawScaledGraphic(Canvas, X, Y, Image.hasAlphaChannel() ? Image : Image.convertToFormat(QImage::Format_ARGB32),
                      Enabled, Factor);
}

void DrawAlignedGraphic(QPainter &Canvas, const QImage &Graphic, const QRect &Rect, TKImageAlignment Alignment,
                        TKImageLayout Layout, bool Enabled, float Factor)
{
    if (Graphic.isNull())
        return;
    const int W = ScaleByFactor(Graphic.width(), Factor), H = ScaleByFactor(Graphic.height(), Factor);
    int L = Rect.x(), T = Rect.y(), R = RectRight(Rect), B = RectBottom(Rect);
    // Alignment moves the picture only if there is free room. A picture as wide as the rectangle
    // or wider starts at the left edge and extends past the right.
    if ((Alignment == kiaRight || Alignment == kiaCenter) && W < R - L) {
        const int Free = R - L - W;
        if (Alignment == kiaRight) {
            L += Free;
        } else {
            // Both edges move in, so that the span L to R still fits the picture when the other
            // axis is stretched. With 100 pixels of room and a picture of 30, L moves right by 35
            // and R left by 35.
            L += Free / 2;
            R -= Free / 2;
        }
    }
    if ((Layout == kilBottom || Layout == kilCenter) && H < B - T) {
        const int Free = B - T - H;
        if (Layout == kilBottom) {
            T += Free;
        } else {
            T += Free / 2;
            B -= Free / 2;
        }
    }
    // A scaled picture keeps its proportions, so the stretch settings apply at factor 1 alone. R
    // and B are used in that stretch case and nowhere else.
    if (Factor != 1.0f)
        DrawScaledGraphic(Canvas, L, T, Graphic, Enabled, Factor);
    else if (Alignment == kiaStretch || Layout == kilStretch)
        Canvas.drawImage(RectFromEdges(L, T, R, B), Graphic);
    else
        Canvas.drawImage(L, T, Graphic);
}

void ScaleGraphicToStream(QIODevice &Stream, const QImage &Graphic, float Factor)
{
    if (Graphic.isNull())
        return;
    // The original decides the file format. Out cannot be asked later, as scaling always adds an
    // alpha channel and an opaque bitmap would then be saved as a PNG.
    const bool Png = Graphic.hasAlphaChannel();
    QImage Out = Graphic;
    if (Factor != 1.0f)
        Out = ResampleMitchell(Png ? Graphic : Graphic.convertToFormat(QImage::Format_ARGB32),
                               ScaleByFactor(Graphic.width(), Factor), ScaleByFactor(Graphic.height(), Factor));
    // Writing starts at the beginning whatever the position was, so the stream must support
    // seeking.
    Stream.seek(0);
    Out.save(&Stream, Png ? "PNG" : "BMP");
}

void DrawAlphaBitmap(QPainter &Canvas, int X, int Y, const QImage &Bitmap)
{
    if (Bitmap.isNull())
        return;
    if (!Bitmap.hasAlphaChannel()) {
        Canvas.drawImage(X, Y, Bitmap);
        return;
    }
    const QImage Src = Bitmap.convertToFormat(QImage::Format_ARGB32);
    QPoint Offset;
    // Blending by hand needs to read the pixels beneath. If the canvas is not a plain 32-bit
    // image, the painter composes the alpha itself.
    QImage *Target = ReadableTarget(Canvas, Offset);
    if (!Target) {
        Canvas.drawImage(X, Y, Src);
        return;
    }
    // The pixel's own alpha weighs it against what the canvas shows.
    QImage Copy(Src.size(), QImage::Format_ARGB32);
    for (int J = 0; J < Src.height(); ++J) {
        const auto *In = reinterpret_cast<const QRgb *>(Src.constScanLine(J));
        auto *Out = reinterpret_cast<QRgb *>(Copy.scanLine(J));
        // Adding the painter's translation turns canvas coordinates into pixel positions of the
        // target image.
        const int TY = Y + J + Offset.y();
        for (int I = 0; I < Src.width(); ++I) {
            const int TX = X + I + Offset.x();
            // Pixels that fall outside the target blend against black; reading them from the image
            // would be out of range.
            const TColor Back = Target->rect().contains(TX, TY) ? FromArgb(Target->pixel(TX, TY)) : clBlack;
            const int A = qAlpha(In[I]);
            // The blend already contains the background, so the result is opaque. The whole copy
            // is finished before it is drawn, which means the target is not changed while it is
            // being read.
            Out[I] = ToArgb(BlendColorsChecked(FromArgb(In[I]), Back, A), 255);
        }
    }
    Canvas.drawImage(X, Y, Copy);
}

void DrawGrayedBitmap(QPainter &Canvas, int X, int Y, const QImage &Bitmap, TColor Color)
{
    if (Bitmap.isNull())
        return;
    QImage Copy = Bitmap.convertToFormat(QImage::Format_ARGB32);
    const TColor Back = ColorToRGB(Color);
    for (int J = 0; J < Copy.height(); ++J) {
        auto *Line = reinterpret_cast<QRgb *>(Copy.scanLine(J));
        for (int I = 0; I < Copy.width(); ++I) {
            const QRgb P = Line[I];
            // A plain average, not the weighted grey of GrayscaleCopy: pure red gives 85 here and
            // 76 there.
            const int G = (qRed(P) + qGreen(P) + qBlue(P)) / 3;
            // Alpha is used twice: it mixes the grey with Color and is also kept in the pixel, so
            // the painter applies it again when drawing.
            Line[I] = ToArgb(BlendColorsChecked(RGBOf(G, G, G), Back, qAlpha(P)), qAlpha(P));
        }
    }
    Canvas.drawImage(X, Y, Copy);
}

// ---- Mini-markup and colour names ------------------------------------------

void DecodeMarkupEntities(QString &Text)
{
    // Each pass starts again at the first "&", so a decoded result can be decoded once more:
    // "&amp;lt;" becomes "&lt;" and then "<". Every replacement is shorter than the entity it
    // replaces, so the loop ends.
    for (;;) {
        const int Amp = Text.indexOf(QLatin1Char('&'));
        if (Amp < 0)
            return;
        const int Semi = Text.indexOf(QLatin1Char(';'), Amp + 1);
        // Without a semicolon the name runs to the end of the text, so "a &lt" still becomes "a
        // <".
        const int End = Semi < 0 ? Text.size() : Semi;
        // This is a view into Text and becomes invalid with the replace below, where only the
        // table entry is used.
        const QStringView Name = QStringView(Text).mid(Amp + 1, End - Amp - 1);
        const TEntity *Found = nullptr;
        for (const TEntity &E : Entities)
            if (Name == QLatin1String(E.Name)) {
                Found = &E;
                break;
            }
        if (!Found)
            return; // an unknown name stops the decoding
        Text.replace(Amp, (Semi < 0 ? End : End + 1) - Amp, QString::fromUtf16(Found->Text));
    }
}

QString LookupHTMLColorName(const QString &Name)
{
    // The name is not trimmed, so surrounding spaces prevent a match. An empty result means
    // unknown.
    const QString N = Name.toLower();
    for (const THTMLColor &C : HTMLColors)
        if (N == QLatin1String(C.Name))
            return QLatin1String(C.Value);
    return QString();
}

TColor HTMLColorToColor(const QString &Text)
{
    const QString V = LookupHTMLColorName(Text);
    qint32 N;
    if (!V.isEmpty()) {
        // Skips the "#" and reads six hex digits, red first.
        N = qint32(V.mid(1).toUInt(nullptr, 16));
    } else if (!TryStrToInt(Text, N)) {
        // Failure is reported as clNone without an exception, and MarkupColor checks for that
        // value. Text beginning with "#" also ends here, since it is neither a name nor a number;
        // ParseHexColor handles that form.
        return clNone;
    }
    // Swaps red and blue to get from HTML order to TColor order: darkorange, 0xFF8C00, becomes
    // 0x008CFF. A plain number is taken as red, green, blue in the same way.
    return TColor(((N & 0xFF) << 16) | (N & 0xFF00) | ((N >> 16) & 0xFF));
}

QString ColorToHTMLColor(TColor Color)
{
    // A system colour is resolved first, so the text holds its current RGB value. 0x008CFF is
    // written as "#FF8C00".
    const TColor C = ColorToRGB(Color);
    return QStringLiteral("#%1%2%3")
        .arg(RedOf(C), 2, 16, QLatin1Char('0'))
        .arg(GreenOf(C), 2, 16, QLatin1Char('0'))
        .arg(BlueOf(C), 2, 16, QLatin1Char('0'))
        .toUpper();
}

TColor ParseHexColor(const QString &Text)
{
    // The first character is dropped without a check, so the caller must make sure it is "#".
    const QString S = Text.mid(1).toUpper();
    auto Byte = [&S, &Text](int At) {
        bool Ok = false;
        const QString Part = S.mid(At, 2);
        // Each channel needs exactly two digits, so the short form "#FFF" fails at the second
        // channel. Characters after the sixth digit are ignored.
        const int V = Part.size() == 2 ? Part.toInt(&Ok, 16) : 0;
        // toInt accepts a sign, so "+F" would pass as a number without this test.
        if (!Ok || Part.startsWith(QLatin1Char('+')) || Part.startsWith(QLatin1Char('-')))
            throw EConvertError(QStringLiteral("'%1' is not a valid colour value").arg(Text));
        return V;
    };
    return RGBOf(Byte(0), Byte(2), Byte(4));
}

namespace {

// The Start fields keep what was in force before the first tag, and closing a tag returns to them,
// not to the value of an enclosing tag. Current font, pen and brush live on the canvas itself; the
// current alignment is held in H and V.
struct TMarkupState
{
    QPainter *Canvas;
    QFont StartFont;
    QColor StartPenColor;
    QBrush StartBrush;
    quint32 StartH, StartV;
    // DT flag bits, combined with the remaining flags for each run. Zero means left and top.
    quint32 H, V;
};

// The value after "=", one pair of double quotes removed and trimmed.
QString TagValue(const QString &Word, int KeyLength)
{
    // Skips the key and its "=". Words are split at spaces before they get here, so a value ends
    // at its first space even inside quotes.
    QString V = Word.mid(KeyLength + 1);
    if (V.startsWith(QLatin1Char('"')))
        V.remove(0, 1);
    if (V.endsWith(QLatin1Char('"')))
        V.chop(1);
    return V.trimmed();
}

bool KeyedWord(const QString &Word, const char *Key, QString &Value, bool &Closing)
{
    const QLatin1String K(Key);
    // Closing requires exactly "/key". Value is left as it was in that case, so the handlers look
    // at Closing first.
    Closing = Word.size() == K.size() + 1 && Word.startsWith(QLatin1Char('/')) && Word.mid(1) == K;
    if (Closing)
        return true;
    // The "=" must follow the key at once, which keeps a longer word that merely begins with a key
    // from matching.
    if (Word.startsWith(K) && Word.size() > K.size() && Word.at(K.size()) == QLatin1Char('=')) {
        Value = TagValue(Word, K.size());
        return true;
    }
    return false;
}

// A colour of a "color=" or "bgcolor=" value; false when it cannot be read.
bool MarkupColor(const QString &Value, bool Names, TColor &Color)
{
    try {
        // Words arrive in lower case, so "clRed" is seen as "clred"; StringToColor ignores case.
        if (Value.startsWith(QLatin1String("cl")))
            Color = StringToColor(Value);
        else if (Value.startsWith(QLatin1Char('#')))
            Color = ParseHexColor(Value);
        else if (Names)
            Color = HTMLColorToColor(Value);
        else
            return false;
    } catch (const EConvertError &) {
        // A wrong colour in a text must not interrupt painting, so the conversion error ends here.
        return false;
    }
    // clNone counts as unreadable, because HTMLColorToColor returns it on failure. Color has
    // already been overwritten then, so callers use it only after true.
    return Color != clNone;
}

void SetPenColor(QPainter &Canvas, const QColor &Color)
{
    // Changes the colour of the existing pen and keeps its width and style, unlike the TColor
    // overload.
    QPen Pen = Canvas.pen();
    Pen.setColor(Color);
    Canvas.setPen(Pen);
}

void ApplyAlign(TMarkupState &M, const QString &Value, bool Closing)
{
    // A closing word, an empty value and an unknown value all return to the alignment the caller
    // asked for.
    if (Closing || Value.isEmpty())
        M.H = M.StartH;
    else
        M.H = Value == QLatin1String("left") ? 0u
            : Value == QLatin1String("right") ? DT::Right
            : Value == QLatin1String("center") ? DT::Center : M.StartH;
}

void ApplyVAlign(TMarkupState &M, const QString &Value, bool Closing)
{
    // Centre and bottom carry SingleLine because DrawCanvasText ignores vertical alignment without
    // it.
    if (Closing || Value.isEmpty())
        M.V = M.StartV;
    else
        M.V = Value == QLatin1String("top") ? 0u
            : Value == QLatin1String("center") ? (DT::VCenter | DT::SingleLine)
            : Value == QLatin1String("bottom") ? (DT::Bottom | DT::SingleLine) : M.StartV;
}

void ApplyBackColor(TMarkupState &M, const QString &Value, bool Closing)
{
    // The brush becomes the background that DrawCanvasText paints behind each following run.
    TColor Color;
    // Table names are not read here; anything unreadable means the start brush.
    if (!Closing && !Value.isEmpty() && MarkupColor(Value, false, Color))
        M.Canvas->setBrush(QBrush(ColorToQColor(Color), Qt::SolidPattern));
    else
        M.Canvas->setBrush(M.StartBrush);
}

void ApplyFontName(TMarkupState &M, const QString &Value, bool Closing)
{
    // Starts from the current font, so size and styles set by other tags survive.
    QFont F = M.Canvas->font();
    F.setFamily(Closing || Value.isEmpty() ? M.StartFont.family() : Value);
    M.Canvas->setFont(F);
}

void ApplyFontSize(TMarkupState &M, const QString &Value, bool Closing)
{
    QFont F = M.Canvas->font();
    bool Ok = false;
    const int Size = Value.toInt(&Ok);
    // A closing word has an empty value, and an unreadable number is treated the same: the start
    // size returns.
    if (Closing || Value.isEmpty() || !Ok) {
        // A font is sized in points or in pixels, and the point size is negative for the latter.
        // Restoring the wrong unit would lose the original size.
        if (M.StartFont.pointSizeF() > 0)
            F.setPointSizeF(M.StartFont.pointSizeF());
        else
            F.setPixelSize(M.StartFont.pixelSize());
    }
    else if (Size > 0) // a size of 0 or less is ignored
        F.setPointSize(Size);
    M.Canvas->setFont(F);
}

void ApplyPenColor(TMarkupState &M, const QString &Value, bool Closing)
{
    TColor Color;
    if (Closing || Value.isEmpty())
        SetPenColor(*M.Canvas, M.StartPenColor);
    else if (MarkupColor(Value, true, Color))
        SetPenColor(*M.Canvas, ColorToQColor(Color));
    // an unreadable colour leaves the current one
}

// "b", "i", "u", "s" (or "strikeout") and their closing words; false for any other word.
bool ApplyStyleWord(TMarkupState &M, const QString &Word)
{
    struct TStyleWord
    {
        const char *On, *Alt;
        int Bit;
    };
    // Alt is a second spelling accepted for the same style, both when opening and when closing.
    static const TStyleWord Styles[] = {{"b", nullptr, 0}, {"i", nullptr, 1}, {"u", nullptr, 2}, {"s", "strikeout", 3}};
    for (const TStyleWord &S : Styles) {
        const bool On = Word == QLatin1String(S.On) || (S.Alt && Word == QLatin1String(S.Alt));
        const bool Off = (Word.startsWith(QLatin1Char('/')) && Word.mid(1) == QLatin1String(S.On))
            || (S.Alt && Word.startsWith(QLatin1Char('/')) && Word.mid(1) == QLatin1String(S.Alt));
        if (!On && !Off)
            continue;
        QFont F = M.Canvas->font();
        switch (S.Bit) {
        // Closing goes back to the start font's setting, so "/b" leaves text bold if the font was
        // bold to begin with.
        case 0: F.setBold(On ? true : M.StartFont.bold()); break;
        case 1: F.setItalic(On ? true : M.StartFont.italic()); break;
        case 2: F.setUnderline(On ? true : M.StartFont.underline()); break;
        default: F.setStrikeOut(On ? true : M.StartFont.strikeOut()); break;
        }
        M.Canvas->setFont(F);
        return true;
    }
    return false;
}

// A word of a tag ("key=value", "/key" or a style word) applied to the
// canvas; false for a word the markup does not know.
bool ApplyTagWord(TMarkupState &M, const QString &Word)
{
    // No style word reads as a keyed word, so the order of the two kinds does not matter.
    static const struct
    {
        const char *Key;
        void (*Apply)(TMarkupState &M, const QString &Value, bool Closing);
    } Keyed[] = {{"align", ApplyAlign},   {"valign", ApplyVAlign}, {"bgcolor", ApplyBackColor},
                 {"font", ApplyFontName}, {"size", ApplyFontSize}, {"color", ApplyPenColor}};
    QString Value;
    bool Closing = false;
    for (const auto &K : Keyed)
        if (KeyedWord(Word, K.Key, Value, Closing)) {
            // The word counts as known even if its value could not be used, so a tag with a bad
            // value is not printed as text.
            K.Apply(M, Value, Closing);
            return true;
        }
    return ApplyStyleWord(M, Word);
}

} // namespace

void DrawMarkupText(QPainter *Canvas, const QRect &Rect, const QString &Text, quint32 Flags)
{
    if (!Canvas || Text.isEmpty())
        return;
    // The starting state is recorded before any tag is applied. Nothing is put back at the end, so
    // the canvas keeps what the last tags left set.
    TMarkupState M{Canvas, Canvas->font(), Canvas->pen().color(), Canvas->brush(), 0, 0, 0, 0};
    M.StartH = (Flags & DT::Right) ? DT::Right : (Flags & DT::Center) ? DT::Center : 0u;
    M.StartV = (Flags & DT::Bottom) ? (DT::Bottom | DT::SingleLine)
             : (Flags & DT::VCenter) ? (DT::VCenter | DT::SingleLine) : 0u;
    M.H = M.StartH;
    M.V = M.StartV;
    // Alignment bits are removed because M.H and M.V supply them for each run; left in, the
    // caller's alignment would be mixed with the one a tag sets.
    const quint32 Rest = Flags & ~quint32(DT::Center | DT::Right | DT::VCenter | DT::Bottom);

    QRect Work = Rect;
    auto DrawRun = [&](const QString &Run) {
        // DrawCanvasText takes its rectangle by reference and may change it, so it works on a
        // copy.
        QRect R = Work;
        DrawCanvasText(*Canvas, R, Run, M.H | M.V | Rest);
        // The next run starts where this one ended. The right edge stays, so right-aligned or
        // centred runs are placed in the room that remains.
        Work.setLeft(Work.left() + CanvasTextWidth(*Canvas, Run));
    };

    QString S = Text;
    // Each pass handles the text before a tag and then the tag. "a<b>c</b>" draws "a", turns bold
    // on, then draws "c" in bold and returns to the start weight.
    while (!S.isEmpty()) {
        const int Lt = S.indexOf(QLatin1Char('<')), Gt = S.indexOf(QLatin1Char('>'));
        // A tag needs "<", at least one character, and the first ">" after it. "<>" is plain text.
        const bool Tag = Lt >= 0 && Gt > Lt + 1;
        QString Run;
        int Cut;
        if (Tag) {
            Run = S.left(Lt);
            Cut = Gt;
        } else {
            // When a ">" comes before any complete tag, the text up to and including it is drawn
            // as it is, so the next pass can find tags behind it. Without a ">" the rest is drawn
            // at once.
            Cut = Gt >= 0 ? Gt : S.size() - 1;
            Run = S.left(Cut + 1);
        }
        if (!Run.isEmpty()) {
            if (Tag)
                DecodeMarkupEntities(Run);
            DrawRun(Run);
        }
        if (Tag) {
            QString Content = S.mid(Lt + 1, Gt - Lt - 1);
            // Kept because Content is consumed word by word below, and the tag may still have to
            // be shown as text.
            const QString Whole = QLatin1Char('<') + Content + QLatin1Char('>');
            bool Known = false;
            QString FirstWord;
            while (!Content.isEmpty()) {
                const int Space = Content.indexOf(QLatin1Char(' '));
                const QString Word = (Space < 0 ? Content : Content.left(Space)).toLower().trimmed();
                // Cutting at each space lets one tag carry several settings, as in "size=12
                // color=red". Double spaces give empty words, which are skipped.
                Content = Space < 0 ? QString() : Content.mid(Space + 1);
                if (Word.isEmpty())
                    continue;
                // The first word identifies the tag for the check below, where anything from "="
                // on is cut off.
                if (FirstWord.isEmpty())
                    FirstWord = Word;
                // The call stands on the right of |=, so each word is applied even after an
                // earlier one was recognised.
                Known |= ApplyTagWord(M, Word);
            }
            // A pair of angle brackets that is no tag of ours is ordinary text;
            // tags that plain-text stripping removes are dropped here as well.
            if (!Known && MarkupTagKind(FirstWord.section(QLatin1Char('='), 0, 0)) == 0)
                DrawRun(Whole);
        }
        // Cut is at least 0, so each pass removes one character or more and the loop ends.
        S.remove(0, Cut + 1);
    }
}
