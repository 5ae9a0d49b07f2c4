#include "TaskDialog/OrbelTaskDialogMarkup.h"

#include "Graphics/OrbelGraphics.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <cstddef>

namespace {

enum TParaAlign { paLeft, paRight, paCenter };

// Drawing state of one pass; the measuring and the painting pass each keep
// their own copy from line to line, so a tag opened on one line still
// applies on the next.
struct TMarkupState
{
    QFont Font;
    TColor FontColor = clWindowText;
    TColor BackColor = clNone;
    bool Sub = false;
    bool Sup = false;
    bool Shadow = false;
    bool Hidden = false;
    bool ErrorMark = false;
    bool ParaBack = false;
    TColor ParaColor = clNone;
    TColor ParaColorTo = clNone;
    int ListLevel = 0;
    TParaAlign Align = paLeft;
    int Indent = 0;
    int Offset = 0; // carried into the next lines as their starting x
    int LinkCounter = 0;
    int ImageCounter = 0;
    bool InLink = false;
    bool LinkStyled = false;
    bool LinkHoverBack = false;
    bool PointOnLink = false;
    QString LinkTarget;
    QPoint LinkStart;
    TColor LinkSavedBack = clNone;
    TColor LinkSavedFont = clNone;
    TColor HiSavedFont = clNone;
    TColor HiSavedBack = clNone;
    TColor FontSavedBack = clNone;
    TColor ParaSavedBack = clNone;
    int Angle = 0;
    int SavedAngle = 0;
};

// What a tag does to the line it stands in.
enum TTagEffect { teNone, teEndLineAfter, teEndLineBefore };

// Everything one call shares between its lines and passes.
struct TMarkupCall
{
    const TKRichMarkupParams *P = nullptr;
    TKRichMarkupResult *R = nullptr;
    QPainter *Canvas = nullptr;
    QRect Rect;
    QFont BaseFont;
    TColor BaseColor = clWindowText;
    bool Prefix = true;
    bool Painting = false; // the current pass draws
    bool Measuring = false;
    int LineTop = 0;
};

// The image under the mouse in the previous call, so that its ALT source can
// be shown on hover.
int GMouseImage = -1;

const QString Nbsp = QStringLiteral("&nbsp;");

QString DisplayText(const QString &Piece, bool Prefix)
{
    QString s = Piece;
    s.replace(QLatin1Char('\t'), QStringLiteral("        "));
    if (!Prefix)
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('&') && i + 1 < s.size())
            ++i;
        else if (s.at(i) == QLatin1Char('&'))
            continue;
        out += s.at(i);
    }
    return out;
}

int TextWidth(const QFont &Font, const QString &Piece, bool Prefix)
{
    return QFontMetrics(Font).horizontalAdvance(DisplayText(Piece, Prefix));
}

int LineHeightOf(const QFont &Font)
{
    return QFontMetrics(Font).lineSpacing();
}

// The value between the first pair of double quotes after Name in the
// upper-cased tag, taken from the tag as written (targets and file names keep
// their case). Empty when there is none.
bool AttrValue(const QString &Upper, const QString &Tag, QLatin1StringView Name, QString &Value, qsizetype From = 0)
{
    const qsizetype n = Upper.indexOf(Name, From);
    if (n < 0)
        return false;
    const qsizetype q1 = Upper.indexOf(QLatin1Char('"'), n + Name.size());
    if (q1 < 0)
        return false;
    const qsizetype q2 = Upper.indexOf(QLatin1Char('"'), q1 + 1);
    if (q2 < 0)
        return false;
    Value = Tag.mid(q1 + 1, q2 - q1 - 1);
    return true;
}

int LeadingNumber(const QString &Value, bool *Clean = nullptr)
{
    const QString v = Value.trimmed();
    qsizetype i = 0;
    while (i < v.size() && v.at(i).isDigit())
        ++i;
    if (Clean)
        *Clean = i > 0 && i == v.size();
    return v.left(i).toInt();
}

TColor ParseColorValue(const QString &Value)
{
    const QString v = Value.trimmed();
    if (v.startsWith(QLatin1Char('#')))
        return HexRGBToColor(v.toUpper());
    return ColorConstantByName(v);
}

int FontSizeOf(int N)
{
    switch (N) {
    case 1: return 8;
    case 2: return 10;
    case 3: return 12;
    case 4: return 14;
    case 5: return 16;
    default: return N;
    }
}

QImage ImageFromSource(const TMarkupCall &C, const QString &Source)
{
    const QString up = Source.toUpper();
    const double scale = C.Canvas && C.Canvas->device() ? C.Canvas->device()->logicalDpiX() / 96.0 : 1.0;
    if (up.startsWith(QLatin1String("IDX:"))) {
        const int idx = LeadingNumber(Source.mid(4));
        if (!C.P->Images || idx < 0 || idx >= C.P->Images->size())
            return QImage();
        QImage img = C.P->Images->at(idx);
        if (scale != 1.0 && !img.isNull())
            img = img.scaled(qRound(img.width() * scale), qRound(img.height() * scale), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
        return img;
    }
    const bool small = up.startsWith(QLatin1String("SSYS:"));
    if (small || up.startsWith(QLatin1String("LSYS:"))) {
        const int size = qRound((small ? 16 : 32) * scale);
        QFileIconProvider provider;
        const QString name = Source.mid(5);
        const QFileInfo fi(name);
        QIcon icon = fi.exists() ? provider.icon(fi) : provider.icon(QFileIconProvider::File);
        return icon.pixmap(size, size).toImage();
    }
    return QImage();
}

// The whole rectangle's width the lines may use.
int BoxWidth(const TMarkupCall &C)
{
    return C.Rect.width() - 1;
}

struct TLineInfo
{
    int Width = 0;
    int Height = 0;
    int SubAllowance = 0;
    int SupAllowance = 0;
    TParaAlign Align = paLeft;
    int Indent = 0;
};

// The tag handlers, by the letters that tell them apart.
namespace OrbelTaskDialogMarkupTags {

// One tag being applied: the call, the state and the running figures of the
// line it stands in (see ProcessTag).
struct TTagStep
{
    TMarkupCall &C;
    TMarkupState &S;
    const QString &Tag;
    const QString U; // the tag upper-cased
    int &X;
    int &LineHeight;
    int &Lift;
    int LineBottom;
    int &LiCount;
    bool LineHasContent;

    // Tag colours are applied while painting.
    bool Colors() const { return !C.P->NoColors && C.Painting; }
    QChar At(qsizetype I) const { return U.size() > I ? U.at(I) : QChar(); }
    bool Attr(const char *Name, QString &Value) const { return AttrValue(U, Tag, QLatin1StringView(Name), Value); }
};

using TTagHandler = TTagEffect (*)(TTagStep &T);

// A tag's handler by the letter that tells it (the second letter of an
// opening tag, the third of a closing one).
struct TTagRow
{
    char Letter;
    TTagHandler Handler;
};

// The text between the first pair of double quotes at or after From.
bool QuotedValue(const QString &Text, qsizetype From, QString &Value)
{
    const qsizetype q1 = Text.indexOf(QLatin1Char('"'), From);
    const qsizetype q2 = q1 >= 0 ? Text.indexOf(QLatin1Char('"'), q1 + 1) : -1;
    if (q2 <= q1)
        return false;
    Value = Text.mid(q1 + 1, q2 - q1 - 1);
    return true;
}

// The quoted value after the first Letter of the upper-cased tag at or after From.
bool LetterValue(const TTagStep &T, QLatin1Char Letter, qsizetype From, QString &Value)
{
    const qsizetype p = T.U.indexOf(Letter, From);
    return p >= 0 && QuotedValue(T.U, p, Value);
}

// ---- closing tags

TTagEffect CloseLink(TTagStep &T)
{
    TMarkupCall &C = T.C;
    TMarkupState &S = T.S;
    if (S.InLink) {
        if (C.Painting && S.LinkStyled) {
            S.Font.setUnderline(false);
            if (S.LinkHoverBack)
                S.BackColor = S.LinkSavedBack;
        }
        if (!C.P->NoColors)
            S.FontColor = C.BaseColor;
        const QRect linkRect = QRect(S.LinkStart, QPoint(C.Rect.left() + 1 + T.X, T.LineBottom)).normalized();
        if (!C.Measuring && S.PointOnLink) {
            C.R->LinkRect = linkRect;
            C.R->LinkIndex = S.LinkCounter - 1;
        }
        if (C.Painting && C.Canvas && S.LinkCounter - 1 == C.P->FocusLink)
            DrawFocusFrame(*C.Canvas, linkRect, false);
    }
    S.InLink = false;
    S.LinkStyled = false;
    S.PointOnLink = false;
    return teNone;
}

TTagEffect CloseBold(TTagStep &T)
{
    if (T.U == QLatin1String("</B>"))
        T.S.Font.setBold(false);
    else
        T.S.FontColor = T.C.BaseColor; // </BL>
    return teNone;
}

TTagEffect CloseFont(TTagStep &T)
{
    const QFont &base = T.C.BaseFont;
    T.S.Font.setFamily(base.family());
    if (base.pointSizeF() > 0)
        T.S.Font.setPointSizeF(base.pointSizeF());
    else
        T.S.Font.setPixelSize(base.pixelSize());
    if (T.Colors()) {
        T.S.FontColor = T.C.BaseColor;
        T.S.BackColor = T.S.FontSavedBack;
    }
    return teNone;
}

TTagEffect CloseHighlight(TTagStep &T)
{
    if (T.C.Painting) {
        T.S.FontColor = T.S.HiSavedFont;
        T.S.BackColor = T.S.HiSavedBack;
    }
    return teNone;
}

TTagEffect CloseParagraph(TTagStep &T)
{
    if (T.C.Painting) {
        T.S.BackColor = T.S.ParaSavedBack;
        T.S.ParaBack = false;
    }
    return teEndLineAfter;
}

// </SUB>, </SUP>, </SHAD> and </S>.
TTagEffect CloseS(TTagStep &T)
{
    if (T.U.startsWith(QLatin1String("</SU"))) {
        T.S.Sub = false;
        T.S.Sup = false;
    } else if (T.U.startsWith(QLatin1String("</SH"))) {
        T.S.Shadow = false;
    } else {
        T.S.Font.setStrikeOut(false);
    }
    return teNone;
}

// </U> ends underlining, </UL> a list level.
TTagEffect CloseU(TTagStep &T)
{
    if (T.U == QLatin1String("</U>") || T.S.ListLevel == 0)
        T.S.Font.setUnderline(false);
    else
        --T.S.ListLevel;
    return teNone;
}

const TTagRow ClosingTags[] = {
    {'A', CloseLink},
    {'B', CloseBold},
    {'E', [](TTagStep &T) { T.S.ErrorMark = false; return teNone; }},
    {'F', CloseFont},
    {'H', CloseHighlight},
    {'I', [](TTagStep &T) { T.S.Font.setItalic(false); return teNone; }},
    {'L', [](TTagStep &) { return teEndLineAfter; }},
    {'O', [](TTagStep &T) { T.S.Offset = 0; return teNone; }},
    {'P', CloseParagraph},
    {'R', [](TTagStep &T) { T.S.Angle = T.S.SavedAngle; return teNone; }},
    {'S', CloseS},
    {'U', CloseU},
    {'Z', [](TTagStep &T) { T.S.Hidden = false; return teNone; }},
};

// ---- opening tags

TTagEffect OpenLink(TTagStep &T)
{
    TMarkupCall &C = T.C;
    TMarkupState &S = T.S;
    ++S.LinkCounter;
    const int index = S.LinkCounter - 1;
    QString target;
    QuotedValue(T.Tag, 0, target);
    const bool hovered = index == C.P->HoverLink;
    S.LinkStyled = false;
    if (C.Painting && (!C.P->HoverOnly || hovered)) {
        S.LinkStyled = true;
        S.Font.setUnderline(true);
        S.LinkSavedBack = S.BackColor;
        S.LinkHoverBack = hovered && C.P->HoverBackColor != clNone;
        if (S.LinkHoverBack)
            S.BackColor = C.P->HoverBackColor;
        if (hovered && C.P->HoverFontColor != clNone)
            S.FontColor = C.P->HoverFontColor;
    }
    if (!C.P->NoColors && !(hovered && C.P->HoverFontColor != clNone))
        S.FontColor = C.P->LinkColor;
    S.InLink = true;
    S.PointOnLink = false;
    S.LinkTarget = target;
    S.LinkStart = QPoint(C.Rect.left() + 1 + T.X, C.LineTop);
    if (C.Painting && index == C.P->FocusLink)
        C.R->FocusAnchor = target;
    return teNone;
}

// <BODY>: a plain or graded background and a picture in a top corner, from
// this line down.
void PaintBodyBackground(TTagStep &T)
{
    TMarkupCall &C = T.C;
    QString bg, to, dir;
    const QRect area(C.Rect.left(), C.LineTop, C.Rect.width(), C.Rect.bottom() - C.LineTop + 1);
    if (T.Attr("BGCOLOR", bg)) {
        if (T.Attr("BGCOLORTO", to))
            FillGradientSteps(*C.Canvas, area, ParseColorValue(bg.toUpper()), ParseColorValue(to.toUpper()),
                              !T.Attr("DIR", dir) || dir.toUpper() == QLatin1String("H"));
        else
            C.Canvas->fillRect(area, ColorToQColor(ParseColorValue(bg.toUpper())));
    }
    QString src;
    if (T.Attr("BACKGROUND", src) || T.Attr("BGTOPLEFT", src)) {
        const QImage img = ImageFromSource(C, src);
        if (!img.isNull())
            C.Canvas->drawImage(C.Rect.left(), C.LineTop, img);
    } else if (T.Attr("BGTOPRIGHT", src)) {
        const QImage img = ImageFromSource(C, src);
        if (!img.isNull())
            C.Canvas->drawImage(C.Rect.right() + 1 - img.width(), C.LineTop, img);
    }
}

// <B>, <BL>ink, <BODY> and <BR>.
TTagEffect OpenB(TTagStep &T)
{
    const QChar c2 = T.At(2);
    if (c2 == QLatin1Char('>')) {
        T.S.Font.setBold(true);
    } else if (c2 == QLatin1Char('L')) {
        if (!T.C.P->BlinkPhase)
            T.S.FontColor = clWindow;
    } else if (c2 == QLatin1Char('O')) {
        if (T.Colors() && T.C.Canvas)
            PaintBodyBackground(T);
    } else if (c2 == QLatin1Char('R')) {
        if (T.C.Measuring)
            T.C.R->PlainText += QLatin1Char('\r');
        return teEndLineAfter;
    }
    return teNone;
}

TTagEffect OpenFont(TTagStep &T)
{
    QString v;
    if (T.Attr("FACE", v))
        T.S.Font.setFamily(v);
    if (T.Attr(" COLOR", v) && !T.C.P->NoColors)
        T.S.FontColor = ParseColorValue(v.toUpper());
    if (T.Attr("BGCOLOR", v) && T.Colors()) {
        T.S.FontSavedBack = T.S.BackColor;
        T.S.BackColor = ParseColorValue(v.toUpper());
    }
    if (T.Attr("SIZE", v)) {
        const int n = LeadingNumber(v);
        if (n > 0)
            T.S.Font.setPointSize(FontSizeOf(n));
    }
    return teNone;
}

// <HI>ghlight and the <HR> rule.
TTagEffect OpenH(TTagStep &T)
{
    TMarkupCall &C = T.C;
    const QChar c2 = T.At(2);
    if (c2 == QLatin1Char('I')) {
        if (C.Painting) {
            T.S.HiSavedFont = T.S.FontColor;
            T.S.HiSavedBack = T.S.BackColor;
            T.S.BackColor = clHighlight;
            T.S.FontColor = clHighlightText;
        }
    } else if (c2 == QLatin1Char('R')) {
        if (C.Painting && C.Canvas) {
            C.Canvas->setPen(QPen(Qt::black, 1));
            C.Canvas->drawLine(C.Rect.left(), T.LineBottom + 1, C.Rect.right(), T.LineBottom + 1);
        }
        return teEndLineAfter;
    }
    return teNone;
}

// <IND X="n">: moves on to n, never back.
void Indent(TTagStep &T)
{
    QString val;
    LetterValue(T, QLatin1Char('X'), 0, val);
    bool clean = false;
    const int nx = LeadingNumber(val, &clean);
    if (clean && nx > T.X)
        T.X = nx;
}

// Where an image lifts the line's text: to its top, its middle, or (wrapping) not at all.
void AlignTextToImage(TTagStep &T)
{
    const int textH = LineHeightOf(T.S.Font);
    if (T.U.contains(QLatin1String("ALIGN=\"TOP")))
        T.Lift = T.LineHeight - textH;
    else if (T.U.contains(QLatin1String("ALIGN=\"MIDDLE")))
        T.Lift = (T.LineHeight - textH) / 2;
    if (T.U.contains(QLatin1String("WRAP"))) {
        T.LineHeight = textH;
        T.Lift = 0;
    }
}

// <IMG SRC="..." ALT="...">: the ALT picture while the mouse is over it; a
// picture that does not fit goes to the next line, unless it is wider than the box.
TTagEffect PlaceImage(TTagStep &T)
{
    TMarkupCall &C = T.C;
    TMarkupState &S = T.S;
    ++S.ImageCounter;
    const int imageIndex = S.ImageCounter - 1;
    QString src;
    T.Attr("SRC", src);
    QString alt;
    if (imageIndex == GMouseImage && T.Attr("ALT", alt))
        src = alt;
    const QImage img = ImageFromSource(C, src);
    if (img.isNull())
        return teNone;
    QSize sz = img.size();
    if (C.P->Printing)
        sz = QSize(qRound(sz.width() * C.P->ScaleFactor), qRound(sz.height() * C.P->ScaleFactor));
    const int boxW = BoxWidth(C);
    if (C.Measuring && T.LineHasContent && T.X + sz.width() > boxW && sz.width() < boxW)
        return teEndLineBefore;
    const QRect ir(C.Rect.left() + 1 + T.X, T.LineBottom - sz.height(), sz.width(), sz.height());
    if (!C.Measuring && ir.contains(C.P->Point)) {
        if (S.InLink) {
            C.R->Anchor = S.LinkTarget;
            C.R->LinkIndex = S.LinkCounter - 1;
            C.R->Hit = true;
            S.PointOnLink = true;
        }
        GMouseImage = imageIndex;
    }
    if (C.Painting && C.Canvas) {
        if (C.P->Printing)
            C.Canvas->drawImage(ir, img);
        else
            C.Canvas->drawImage(ir.topLeft(), img);
    }
    T.X += sz.width();
    T.LineHeight = qMax(T.LineHeight, sz.height());
    AlignTextToImage(T);
    return teNone;
}

// <I>, <IND> and <IMG>.
TTagEffect OpenI(TTagStep &T)
{
    const QChar c2 = T.At(2);
    if (c2 == QLatin1Char('>'))
        T.S.Font.setItalic(true);
    else if (c2 == QLatin1Char('N'))
        Indent(T);
    else if (c2 == QLatin1Char('M'))
        return PlaceImage(T);
    return teNone;
}

// <LI>: a bullet per list level; a second item on a line starts the next.
TTagEffect OpenListItem(TTagStep &T)
{
    TMarkupCall &C = T.C;
    TMarkupState &S = T.S;
    ++T.LiCount;
    if (T.LiCount > 1)
        return teEndLineBefore;
    const int textX = 12 * qMax(1, S.ListLevel);
    if (C.Painting && C.Canvas && !S.Hidden) {
        const QString bullet = (S.ListLevel % 2 == 1) ? QString(QChar(0x2022)) : QString(QChar(0x25E6));
        C.Canvas->setFont(S.Font);
        C.Canvas->setPen(ColorToQColor(S.FontColor));
        const QFontMetrics fm(S.Font);
        C.Canvas->drawText(QPoint(C.Rect.left() + 1 + textX - 12, T.LineBottom - fm.descent()), bullet);
    }
    T.X = qMax(T.X, textX);
    return teNone;
}

// <OFF X="n">: this and the following lines start at n.
TTagEffect OpenOffset(TTagStep &T)
{
    QString val;
    if (T.At(2) == QLatin1Char('F') && LetterValue(T, QLatin1Char('X'), 2, val)) {
        T.X = LeadingNumber(val);
        T.S.Offset = T.X;
    }
    return teNone;
}

TTagEffect OpenParagraph(TTagStep &T)
{
    TMarkupState &S = T.S;
    QString v;
    if (T.Attr("ALIGN", v)) {
        const QString a = v.toUpper();
        if (a.contains(QLatin1String("RIGHT")))
            S.Align = paRight;
        else if (a.contains(QLatin1String("LEFT")))
            S.Align = paLeft;
        else if (a.contains(QLatin1String("CENTER")))
            S.Align = paCenter;
    }
    if (T.Attr("INDENT", v))
        S.Indent = LeadingNumber(v);
    if (T.Colors() && T.Attr("BGCOLOR", v)) {
        S.ParaSavedBack = S.BackColor;
        S.ParaBack = true;
        S.ParaColor = ParseColorValue(v.toUpper());
        S.ParaColorTo = T.Attr("BGCOLORTO", v) ? ParseColorValue(v.toUpper()) : clNone;
    }
    return teNone;
}

// <R A="degrees">: rotated text until </R>.
TTagEffect OpenRotation(TTagStep &T)
{
    QString val;
    if (LetterValue(T, QLatin1Char('A'), 2, val)) {
        T.S.SavedAngle = T.S.Angle;
        T.S.Angle = LeadingNumber(val);
    }
    return teNone;
}

// <S>trike, <SHAD>ow, <SUB> and <SUP>.
TTagEffect OpenS(TTagStep &T)
{
    const QChar c2 = T.At(2);
    if (c2 == QLatin1Char('>'))
        T.S.Font.setStrikeOut(true);
    else if (c2 == QLatin1Char('H'))
        T.S.Shadow = true;
    else if (T.U == QLatin1String("<SUB>"))
        T.S.Sub = true;
    else if (T.U == QLatin1String("<SUP>"))
        T.S.Sup = true;
    return teNone;
}

// <U> underlines; <UL> opens a list level on a line of its own.
TTagEffect OpenU(TTagStep &T)
{
    if (T.At(2) == QLatin1Char('>')) {
        T.S.Font.setUnderline(true);
        return teNone;
    }
    ++T.S.ListLevel;
    return teEndLineAfter;
}

const TTagRow OpeningTags[] = {
    {'A', OpenLink},
    {'B', OpenB},
    {'E', [](TTagStep &T) { T.S.ErrorMark = T.S.ErrorMark || T.C.Painting; return teNone; }},
    {'F', OpenFont},
    {'H', OpenH},
    {'I', OpenI},
    {'L', OpenListItem},
    {'O', OpenOffset},
    {'P', OpenParagraph},
    {'R', OpenRotation},
    {'S', OpenS},
    {'U', OpenU},
    {'Z', [](TTagStep &T) { T.S.Hidden = true; return teNone; }},
};

template <std::size_t N>
TTagHandler HandlerOf(const TTagRow (&Rows)[N], QChar Letter)
{
    for (const TTagRow &row : Rows)
        if (Letter == QLatin1Char(row.Letter))
            return row.Handler;
    return nullptr;
}

} // namespace OrbelTaskDialogMarkupTags

// A tag's effect on the state: the handler its letter names, none for an
// unknown tag. X is the running position inside the line (relative to the
// line's left); LineHeight may rise (images).
TTagEffect ProcessTag(TMarkupCall &C, TMarkupState &S, const QString &Tag, int &X, int &LineHeight, int &Lift,
                      int LineBottom, int &LiCount, bool LineHasContent)
{
    namespace Tags = OrbelTaskDialogMarkupTags;
    Tags::TTagStep step{C, S, Tag, Tag.toUpper(), X, LineHeight, Lift, LineBottom, LiCount, LineHasContent};
    const bool closing = step.U.startsWith(QLatin1String("</"));
    const Tags::TTagHandler handler = closing ? Tags::HandlerOf(Tags::ClosingTags, step.At(2))
                                              : Tags::HandlerOf(Tags::OpeningTags, step.At(1));
    return handler ? handler(step) : teNone;
}

QString DecodePiece(const QString &Raw)
{
    QString s = Raw;
    s.replace(Nbsp, QStringLiteral(" "), Qt::CaseInsensitive);
    s.replace(QLatin1String("&lt;"), QStringLiteral("<"), Qt::CaseInsensitive);
    s.replace(QLatin1String("&gt;"), QStringLiteral(">"), Qt::CaseInsensitive);
    return s;
}

// Length of the next text piece at the front of Text (which does not start
// with "<"): up to and including the first space when wrapping and a space
// comes before the next tag, else everything before the next tag.
qsizetype PieceLength(const QString &Text, bool WordWrap)
{
    const qsizetype lt = Text.indexOf(QLatin1Char('<'));
    qsizetype end = lt < 0 ? Text.size() : lt;
    if (WordWrap) {
        const qsizetype sp = Text.indexOf(QLatin1Char(' '));
        if (sp >= 0 && sp < end)
            end = sp + 1;
    }
    return end;
}

// Running figures of the line the measuring pass is taking.
struct TMeasuredLine
{
    TLineInfo Info;
    int X = 0;
    int Trailing = 0;
    bool Content = false;    // a piece or an image stands on the line
    bool EndsInSpace = true; // the last piece ended a word
    int LiCount = 0;
    int Lift = 0;
};

// Takes the text piece at the front of Text onto the line; false when it
// starts the next line instead.
bool TakePiece(TMarkupCall &C, TMarkupState &S, QString &Text, QString &Line, TMeasuredLine &M)
{
    const qsizetype len = PieceLength(Text, C.P->WordWrap);
    const QString raw = Text.left(len);
    const QString piece = DecodePiece(raw);
    if (S.Hidden) {
        C.R->PlainText += piece;
        Text.remove(0, len);
        return true;
    }
    const int w = TextWidth(S.Font, piece, C.Prefix);
    const bool space = piece.endsWith(QLatin1Char(' '));
    const int spaceW = space ? TextWidth(S.Font, QStringLiteral(" "), false) : 0;
    if (C.P->WordWrap && M.Content && M.EndsInSpace && M.X + w - spaceW > BoxWidth(C))
        return false;
    Text.remove(0, len);
    Line += raw;
    C.R->PlainText += piece;
    if (!piece.isEmpty()) {
        const int h = LineHeightOf(S.Font);
        M.Info.Height = qMax(M.Info.Height, h);
        if (S.Sub)
            M.Info.SubAllowance = qMax(M.Info.SubAllowance, h / 4);
        if (S.Sup)
            M.Info.SupAllowance = qMax(M.Info.SupAllowance, h / 4);
    }
    M.X += w;
    M.Trailing = spaceW;
    M.Content = true;
    M.EndsInSpace = space;
    return true;
}

// Takes the tag at the front of Text onto the line; false when the line ends
// with it or before it.
bool TakeTag(TMarkupCall &C, TMarkupState &S, QString &Text, QString &Line, TMeasuredLine &M)
{
    const qsizetype gt = Text.size() <= 2 ? -1 : Text.indexOf(QLatin1Char('>'));
    if (gt < 0) { // a lone "<", "<" and one character at the end, or a tag that never closes ends the text
        Text.clear();
        return false;
    }
    const QString tag = Text.left(gt + 1);
    TTagEffect effect = teNone;
    if (tag.size() >= 3) {
        const TMarkupState before = S;
        const int xBefore = M.X;
        const int hBefore = M.Info.Height;
        effect = ProcessTag(C, S, tag, M.X, M.Info.Height, M.Lift, 0, M.LiCount, M.Content);
        if (effect == teEndLineBefore) {
            S = before;
            M.X = xBefore;
            M.Info.Height = hBefore;
            if (M.Content)
                return false;
            // Alone on the line it has to go here, or the text never ends.
            M.LiCount = 0;
            effect = ProcessTag(C, S, tag, M.X, M.Info.Height, M.Lift, 0, M.LiCount, false);
        }
        if (tag.size() > 3 && tag.at(1).toUpper() == QLatin1Char('I') && tag.at(2).toUpper() == QLatin1Char('M'))
            M.Content = true;
    }
    Text.remove(0, gt + 1);
    Line += tag;
    return effect != teEndLineAfter;
}

// Measuring pass: takes one line off the front of Text into Line.
TLineInfo MeasureLine(TMarkupCall &C, TMarkupState &S, QString &Text, QString &Line)
{
    TMeasuredLine m;
    m.Info.Indent = S.Indent;
    m.Info.Height = LineHeightOf(S.Font);
    m.X = S.Offset;
    C.Measuring = true;
    C.Painting = false;
    while (!Text.isEmpty()) {
        const bool more = Text.at(0) != QLatin1Char('<') ? TakePiece(C, S, Text, Line, m) : TakeTag(C, S, Text, Line, m);
        if (!more)
            break;
    }
    m.Info.Width = qMax(0, m.X - m.Trailing);
    m.Info.Align = S.Align;
    return m.Info;
}

void DrawErrorMark(QPainter &P, int Left, int Right, int Bottom)
{
    P.setPen(QPen(Qt::red, 1));
    int x = Left & ~1;
    bool up = true;
    while (x < Right) {
        const int y1 = up ? Bottom : Bottom - 2;
        const int y2 = up ? Bottom - 2 : Bottom;
        P.drawLine(x, y1, x + 2, y2);
        x += 2;
        up = !up;
    }
}

// A paragraph's plain or graded background across the rectangle's width.
void FillParagraphBand(const TMarkupCall &C, const TMarkupState &S, const QRect &Box)
{
    const QRect band(C.Rect.left(), Box.top(), C.Rect.width(), Box.height());
    if (S.ParaColorTo != clNone)
        FillGradientSteps(*C.Canvas, band, S.ParaColor, S.ParaColorTo, true);
    else
        C.Canvas->fillRect(band, ColorToQColor(S.ParaColor));
}

// Draws one text piece standing on Bottom, with its background, shadow and
// error mark; without wrapping a piece that runs past the rectangle ends in
// an ellipsis. Answers the width drawn.
int DrawPiece(const TMarkupCall &C, const TMarkupState &S, const QString &Piece, int Left, int Bottom, int Width)
{
    QPainter &p = *C.Canvas;
    const QFontMetrics fm(S.Font);
    const int h = fm.lineSpacing();
    QString shown = Piece;
    int w = Width;
    int flags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine | Qt::TextExpandTabs;
    if (C.Prefix)
        flags |= Qt::TextShowMnemonic;
    if (!C.P->WordWrap && Left + w > C.Rect.right() + 1) {
        shown = fm.elidedText(DisplayText(Piece, C.Prefix), Qt::ElideRight, qMax(0, C.Rect.right() + 1 - Left));
        flags &= ~Qt::TextShowMnemonic;
        w = fm.horizontalAdvance(shown);
    }
    p.setFont(S.Font);
    if (S.BackColor != clNone)
        p.fillRect(QRect(Left, Bottom - h, w, h), ColorToQColor(S.BackColor));
    auto draw = [&](int dx, int dy, const QColor &color) {
        p.setPen(color);
        if (S.Angle != 0) {
            p.save();
            p.translate(Left + dx, Bottom - fm.descent() + dy);
            p.rotate(-S.Angle);
            p.drawText(QPoint(0, 0), DisplayText(shown, (flags & Qt::TextShowMnemonic) != 0));
            p.restore();
        } else {
            p.drawText(QRect(Left + dx, Bottom - h + dy, w + 2, h), flags, shown);
        }
    };
    if (S.Shadow)
        draw(C.P->ShadowOffset, C.P->ShadowOffset, ColorToQColor(C.P->ShadowColor));
    draw(0, 0, ColorToQColor(S.FontColor));
    if (S.ErrorMark)
        DrawErrorMark(p, Left, Left + w, Bottom - 1);
    return w;
}

// Painting pass over one line's text in its box (drawing, or hit-testing only).
void PaintLine(TMarkupCall &C, TMarkupState &S, const QString &Line, const QRect &Box, const TLineInfo &Info)
{
    C.Measuring = false;
    C.Painting = !C.P->NoPainting && C.Canvas;
    const int textBottom = Box.bottom() + 1 - Info.SubAllowance;
    int x = S.Offset;
    int lineHeight = Info.Height;
    int lift = 0;
    int liCount = 0;
    QString text = Line;

    if (C.Painting && S.ParaBack)
        FillParagraphBand(C, S, Box);

    while (!text.isEmpty()) {
        if (text.at(0) == QLatin1Char('<')) {
            const qsizetype gt = text.indexOf(QLatin1Char('>'));
            if (gt < 0)
                break;
            const QString tag = text.left(gt + 1);
            text.remove(0, gt + 1);
            if (tag.size() < 3)
                continue;
            const bool paraBefore = S.ParaBack;
            ProcessTag(C, S, tag, x, lineHeight, lift, textBottom, liCount, true);
            if (C.Painting && S.ParaBack && !paraBefore)
                FillParagraphBand(C, S, Box);
            continue;
        }
        const qsizetype len = PieceLength(text, C.P->WordWrap);
        const QString piece = DecodePiece(text.left(len));
        text.remove(0, len);
        if (S.Hidden || piece.isEmpty())
            continue;

        int w = TextWidth(S.Font, piece, C.Prefix);
        const int h = QFontMetrics(S.Font).lineSpacing();
        int bottom = textBottom - lift;
        if (S.Sup)
            bottom -= Info.SupAllowance;
        if (S.Sub)
            bottom += Info.SubAllowance;
        const int left = Box.left() + x;
        if (S.InLink && QRect(left, bottom - h, w, h).contains(C.P->Point)) {
            C.R->Anchor = S.LinkTarget;
            C.R->LinkIndex = S.LinkCounter - 1;
            C.R->Hit = true;
            S.PointOnLink = true;
        }
        if (C.Painting)
            w = DrawPiece(C, S, piece, left, bottom, w);
        x += w;
    }
}

// The markup with its entities for ampersands and quotes resolved, the first
// "<#...>" opened up, carriage returns as line breaks and line feeds dropped.
QString PreparedMarkup(const QString &Text)
{
    QString s = Text;
    while (s.contains(QLatin1Char('&'))) {
        const qsizetype amp = s.indexOf(QLatin1String("&amp;"), 0, Qt::CaseInsensitive);
        if (amp >= 0)
            s.replace(amp, 5, QStringLiteral("&&"));
        const qsizetype quot = s.indexOf(QLatin1String("&quot;"), 0, Qt::CaseInsensitive);
        if (quot >= 0)
            s.replace(quot, 6, QStringLiteral("\""));
        if (amp < 0 && quot < 0)
            break;
    }
    const qsizetype hash = s.indexOf(QLatin1String("<#"));
    if (hash >= 0) {
        s.remove(hash, 1);
        const qsizetype gt = s.indexOf(QLatin1Char('>'), hash);
        if (gt >= 0)
            s.remove(gt, 1);
    }
    s.replace(QLatin1Char('\r'), QStringLiteral("<BR>"));
    s.remove(QLatin1Char('\n'));
    return s;
}

// The box of a measured line whose top is Top: aligned and indented within Rect.
QRect LineBox(const QRect &Rect, const TLineInfo &Info, int Top)
{
    int left = Rect.left() + 1;
    if (Info.Align == paRight && Rect.right() + 1 - Info.Width > left)
        left = Rect.right() + 1 - Info.Width;
    else if (Info.Align == paCenter)
        left += qMax(0, (Rect.width() - Info.Width) / 2);
    left += Info.Indent;
    const int lineHeight = Info.Height + Info.SubAllowance + Info.SupAllowance;
    return QRect(left, Top, qMax(0, Rect.right() + 1 - left), lineHeight);
}

} // namespace

TColor ColorConstantByName(const QString &Name)
{
    static const struct
    {
        const char *Name;
        TColor Color;
    } table[] = {
        {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
        {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
        {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
        {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
        {"clBackground", clBackground}, {"clActiveCaption", clActiveCaption},
        {"clInactiveCaption", clInactiveCaption}, {"clMenu", clMenu}, {"clWindow", clWindow},
        {"clWindowFrame", clWindowFrame}, {"clMenuText", clMenuText}, {"clWindowText", clWindowText},
        {"clCaptionText", clCaptionText}, {"clActiveBorder", clActiveBorder},
        {"clInactiveBorder", clInactiveBorder}, {"clAppWorkSpace", clAppWorkSpace},
        {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText}, {"clBtnFace", clBtnFace},
        {"clBtnShadow", clBtnShadow}, {"clGrayText", clGrayText}, {"clBtnText", clBtnText},
        {"clInactiveCaptionText", clInactiveCaptionText}, {"clBtnHighlight", clBtnHighlight},
        {"cl3DDkShadow", cl3DDkShadow}, {"cl3DLight", cl3DLight}, {"clInfoText", clInfoText},
        {"clInfoBk", clInfoBk},
    };
    const QString n = Name.trimmed();
    for (const auto &e : table)
        if (n.compare(QLatin1String(e.Name), Qt::CaseInsensitive) == 0)
            return e.Color;
    return clBlack;
}

TColor HexRGBToColor(const QString &Text)
{
    const QString s = Text.trimmed();
    if (s.size() < 7 || s.at(0) != QLatin1Char('#'))
        return clBlack;
    bool ok = false;
    const uint rgb = s.mid(1, 6).toUInt(&ok, 16);
    if (!ok)
        return clBlack;
    const uint r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return TColor(r | (g << 8) | (b << 16));
}

void FillGradientSteps(QPainter &Canvas, const QRect &Rect, TColor StartColor, TColor EndColor, bool Horizontal)
{
    if (Rect.isEmpty())
        return;
    const QColor a = ColorToQColor(StartColor);
    const QColor b = ColorToQColor(EndColor);
    const int steps = 64;
    const int length = Horizontal ? Rect.width() : Rect.height();
    Canvas.save();
    Canvas.setClipRect(Rect, Qt::IntersectClip);
    for (int i = 0; i < steps; ++i) {
        const QColor c(a.red() + qRound(i * (b.red() - a.red()) / double(steps)),
                       a.green() + qRound(i * (b.green() - a.green()) / double(steps)),
                       a.blue() + qRound(i * (b.blue() - a.blue()) / double(steps)));
        const int from = i * length / steps;
        const int to = (i + 1) * length / steps + 1; // one pixel wider than its share
        const QRect band = Horizontal ? QRect(Rect.left() + from, Rect.top(), to - from, Rect.height())
                                      : QRect(Rect.left(), Rect.top() + from, Rect.width(), to - from);
        Canvas.fillRect(band, c);
    }
    Canvas.restore();
}

bool DrawRichMarkup(QPainter *Canvas, const QString &Text, const QRect &Rect, const TKRichMarkupParams &Params,
                    TKRichMarkupResult &Result)
{
    Result = TKRichMarkupResult();
    TMarkupCall C;
    C.P = &Params;
    C.R = &Result;
    C.Canvas = Canvas;
    C.Rect = Rect;
    C.BaseFont = Params.Font;
    C.BaseColor = Params.FontColor;
    if (Canvas) {
        Canvas->save();
        Canvas->setBackgroundMode(Qt::TransparentMode);
        Canvas->setBrush(Qt::NoBrush);
    }

    // A text holding " & " is drawn as it stands; otherwise "&" marks an
    // accelerator and "&&" draws one ampersand.
    C.Prefix = !Text.contains(QLatin1String(" & "));
    QString s = PreparedMarkup(Text);

    TMarkupState measure;
    measure.Font = Params.Font;
    measure.FontColor = Params.FontColor;
    TMarkupState paint = measure;

    const int gh = LineHeightOf(Params.Font);
    int top = Rect.top();
    int total = 0;
    bool anyLine = false;
    while (!s.isEmpty()) {
        QString line;
        C.LineTop = top;
        const int lineStartLength = int(s.size());
        TLineInfo info = MeasureLine(C, measure, s, line);
        if (s.size() == lineStartLength && line.isEmpty())
            s.remove(0, 1); // nothing could be taken: never loop on it
        info.Height += Params.LineSpacing;
        const QRect box = LineBox(Rect, info, top);
        const int lineHeight = box.height();
        if (!Params.MeasureOnly) {
            C.LineTop = top;
            PaintLine(C, paint, line, box, info);
        }
        if (info.Width > 0 && info.Width + 2 > Result.Width)
            Result.Width = info.Width + 2;
        top += lineHeight;
        total += lineHeight;
        anyLine = true;
        if (!Params.MeasureOnly && Rect.bottom() + 1 < top + gh)
            break; // the rest lies below the rectangle
    }
    Result.Height = anyLine ? total : gh;
    Result.LinkCount = measure.LinkCounter;

    if (Canvas)
        Canvas->restore();
    return Result.Hit;
}
