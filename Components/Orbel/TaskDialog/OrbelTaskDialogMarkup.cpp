#include "TaskDialog/OrbelTaskDialogMarkup.h"

#include "Graphics/OrbelGraphics.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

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
bool AttrValue(const QString &Upper, const QString &Tag, const QString &Name, QString &Value, qsizetype From = 0)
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

// A tag's effect on the state. X is the running position inside the line
// (relative to the line's left); LineHeight may rise (images).
TTagEffect ProcessTag(TMarkupCall &C, TMarkupState &S, const QString &Tag, int &X, int &LineHeight, int &Lift,
                      int LineBottom, int &LiCount, bool LineHasContent)
{
    const QString U = Tag.toUpper();
    const bool colors = !C.P->NoColors && C.Painting;
    QString v;

    if (U.startsWith(QLatin1String("</"))) {
        const QChar c = U.size() > 2 ? U.at(2) : QChar();
        switch (c.unicode()) {
        case 'A':
            if (S.InLink) {
                if (C.Painting && S.LinkStyled) {
                    S.Font.setUnderline(false);
                    if (S.LinkHoverBack)
                        S.BackColor = S.LinkSavedBack;
                }
                if (!C.P->NoColors)
                    S.FontColor = C.BaseColor;
                if (!C.Measuring && S.PointOnLink) {
                    C.R->LinkRect = QRect(S.LinkStart, QPoint(C.Rect.left() + 1 + X, LineBottom)).normalized();
                    C.R->LinkIndex = S.LinkCounter - 1;
                }
                if (C.Painting && C.Canvas && S.LinkCounter - 1 == C.P->FocusLink) {
                    const QRect fr = QRect(S.LinkStart, QPoint(C.Rect.left() + 1 + X, LineBottom)).normalized();
                    DrawFocusFrame(*C.Canvas, fr, false);
                }
            }
            S.InLink = false;
            S.LinkStyled = false;
            S.PointOnLink = false;
            break;
        case 'B':
            if (U == QLatin1String("</B>"))
                S.Font.setBold(false);
            else
                S.FontColor = C.BaseColor;
            break;
        case 'E': S.ErrorMark = false; break;
        case 'F':
            S.Font.setFamily(C.BaseFont.family());
            if (C.BaseFont.pointSizeF() > 0)
                S.Font.setPointSizeF(C.BaseFont.pointSizeF());
            else
                S.Font.setPixelSize(C.BaseFont.pixelSize());
            if (colors) {
                S.FontColor = C.BaseColor;
                S.BackColor = S.FontSavedBack;
            }
            break;
        case 'H':
            if (C.Painting) {
                S.FontColor = S.HiSavedFont;
                S.BackColor = S.HiSavedBack;
            }
            break;
        case 'I': S.Font.setItalic(false); break;
        case 'L': return teEndLineAfter;
        case 'O': S.Offset = 0; break;
        case 'P':
            if (C.Painting) {
                S.BackColor = S.ParaSavedBack;
                S.ParaBack = false;
            }
            return teEndLineAfter;
        case 'R': S.Angle = S.SavedAngle; break;
        case 'S':
            if (U.startsWith(QLatin1String("</SU"))) {
                S.Sub = false;
                S.Sup = false;
            } else if (U.startsWith(QLatin1String("</SH"))) {
                S.Shadow = false;
            } else {
                S.Font.setStrikeOut(false);
            }
            break;
        case 'U':
            if (U == QLatin1String("</U>") || S.ListLevel == 0)
                S.Font.setUnderline(false);
            else
                --S.ListLevel;
            break;
        case 'Z': S.Hidden = false; break;
        default: break;
        }
        return teNone;
    }

    const QChar c1 = U.size() > 1 ? U.at(1) : QChar();
    const QChar c2 = U.size() > 2 ? U.at(2) : QChar();
    switch (c1.unicode()) {
    case 'A': {
        ++S.LinkCounter;
        const int index = S.LinkCounter - 1;
        QString target;
        {
            const qsizetype q1 = Tag.indexOf(QLatin1Char('"'));
            const qsizetype q2 = q1 >= 0 ? Tag.indexOf(QLatin1Char('"'), q1 + 1) : -1;
            if (q2 > q1)
                target = Tag.mid(q1 + 1, q2 - q1 - 1);
        }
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
        S.LinkStart = QPoint(C.Rect.left() + 1 + X, C.LineTop);
        if (C.Painting && index == C.P->FocusLink)
            C.R->FocusAnchor = target;
        return teNone;
    }
    case 'B':
        if (c2 == QLatin1Char('>')) {
            S.Font.setBold(true);
        } else if (c2 == QLatin1Char('L')) {
            if (!C.P->BlinkPhase)
                S.FontColor = clWindow;
        } else if (c2 == QLatin1Char('O')) {
            if (colors && C.Canvas) {
                QString bg, to, dir;
                const QRect area(C.Rect.left(), C.LineTop, C.Rect.width(), C.Rect.bottom() - C.LineTop + 1);
                if (AttrValue(U, Tag, QStringLiteral("BGCOLOR"), bg)) {
                    if (AttrValue(U, Tag, QStringLiteral("BGCOLORTO"), to))
                        FillGradientSteps(*C.Canvas, area, ParseColorValue(bg.toUpper()), ParseColorValue(to.toUpper()),
                                          !AttrValue(U, Tag, QStringLiteral("DIR"), dir) || dir.toUpper() == QLatin1String("H"));
                    else
                        C.Canvas->fillRect(area, ColorToQColor(ParseColorValue(bg.toUpper())));
                }
                QString src;
                if (AttrValue(U, Tag, QStringLiteral("BACKGROUND"), src) || AttrValue(U, Tag, QStringLiteral("BGTOPLEFT"), src)) {
                    const QImage img = ImageFromSource(C, src);
                    if (!img.isNull())
                        C.Canvas->drawImage(C.Rect.left(), C.LineTop, img);
                } else if (AttrValue(U, Tag, QStringLiteral("BGTOPRIGHT"), src)) {
                    const QImage img = ImageFromSource(C, src);
                    if (!img.isNull())
                        C.Canvas->drawImage(C.Rect.right() + 1 - img.width(), C.LineTop, img);
                }
            }
        } else if (c2 == QLatin1Char('R')) {
            if (C.Measuring)
                C.R->PlainText += QLatin1Char('\r');
            return teEndLineAfter;
        }
        return teNone;
    case 'E':
        if (C.Painting)
            S.ErrorMark = true;
        return teNone;
    case 'F':
        if (AttrValue(U, Tag, QStringLiteral("FACE"), v))
            S.Font.setFamily(v);
        if (AttrValue(U, Tag, QStringLiteral(" COLOR"), v) && !C.P->NoColors)
            S.FontColor = ParseColorValue(v.toUpper());
        if (AttrValue(U, Tag, QStringLiteral("BGCOLOR"), v) && colors) {
            S.FontSavedBack = S.BackColor;
            S.BackColor = ParseColorValue(v.toUpper());
        }
        if (AttrValue(U, Tag, QStringLiteral("SIZE"), v)) {
            const int n = LeadingNumber(v);
            if (n > 0)
                S.Font.setPointSize(FontSizeOf(n));
        }
        return teNone;
    case 'H':
        if (c2 == QLatin1Char('I')) {
            if (C.Painting) {
                S.HiSavedFont = S.FontColor;
                S.HiSavedBack = S.BackColor;
                S.BackColor = clHighlight;
                S.FontColor = clHighlightText;
            }
        } else if (c2 == QLatin1Char('R')) {
            if (C.Painting && C.Canvas) {
                C.Canvas->setPen(QPen(Qt::black, 1));
                C.Canvas->drawLine(C.Rect.left(), LineBottom + 1, C.Rect.right(), LineBottom + 1);
            }
            return teEndLineAfter;
        }
        return teNone;
    case 'I':
        if (c2 == QLatin1Char('>')) {
            S.Font.setItalic(true);
        } else if (c2 == QLatin1Char('N')) {
            const qsizetype xp = U.indexOf(QLatin1Char('X'));
            QString val;
            if (xp >= 0) {
                const qsizetype q1 = U.indexOf(QLatin1Char('"'), xp);
                const qsizetype q2 = q1 >= 0 ? U.indexOf(QLatin1Char('"'), q1 + 1) : -1;
                if (q2 > q1)
                    val = U.mid(q1 + 1, q2 - q1 - 1);
            }
            bool clean = false;
            const int nx = LeadingNumber(val, &clean);
            if (clean && nx > X)
                X = nx;
        } else if (c2 == QLatin1Char('M')) {
            ++S.ImageCounter;
            const int imageIndex = S.ImageCounter - 1;
            QString src;
            AttrValue(U, Tag, QStringLiteral("SRC"), src);
            QString alt;
            if (imageIndex == GMouseImage && AttrValue(U, Tag, QStringLiteral("ALT"), alt))
                src = alt;
            QImage img = ImageFromSource(C, src);
            if (img.isNull())
                return teNone;
            QSize sz = img.size();
            if (C.P->Printing)
                sz = QSize(qRound(sz.width() * C.P->ScaleFactor), qRound(sz.height() * C.P->ScaleFactor));
            const int boxW = BoxWidth(C);
            if (C.Measuring && LineHasContent && X + sz.width() > boxW && sz.width() < boxW)
                return teEndLineBefore;
            const QRect ir(C.Rect.left() + 1 + X, LineBottom - sz.height(), sz.width(), sz.height());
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
            X += sz.width();
            LineHeight = qMax(LineHeight, sz.height());
            const int textH = LineHeightOf(S.Font);
            if (U.contains(QLatin1String("ALIGN=\"TOP")))
                Lift = LineHeight - textH;
            else if (U.contains(QLatin1String("ALIGN=\"MIDDLE")))
                Lift = (LineHeight - textH) / 2;
            if (U.contains(QLatin1String("WRAP"))) {
                LineHeight = textH;
                Lift = 0;
            }
        }
        return teNone;
    case 'L':
        ++LiCount;
        if (LiCount > 1)
            return teEndLineBefore;
        {
            const int textX = 12 * qMax(1, S.ListLevel);
            if (C.Painting && C.Canvas && !S.Hidden) {
                const QString bullet = (S.ListLevel % 2 == 1) ? QString(QChar(0x2022)) : QString(QChar(0x25E6));
                C.Canvas->setFont(S.Font);
                C.Canvas->setPen(ColorToQColor(S.FontColor));
                const QFontMetrics fm(S.Font);
                C.Canvas->drawText(QPoint(C.Rect.left() + 1 + textX - 12, LineBottom - fm.descent()), bullet);
            }
            X = qMax(X, textX);
        }
        return teNone;
    case 'O':
        if (c2 == QLatin1Char('F')) {
            const qsizetype xp = U.indexOf(QLatin1Char('X'), 2);
            if (xp >= 0) {
                const qsizetype q1 = U.indexOf(QLatin1Char('"'), xp);
                const qsizetype q2 = q1 >= 0 ? U.indexOf(QLatin1Char('"'), q1 + 1) : -1;
                if (q2 > q1) {
                    X = LeadingNumber(U.mid(q1 + 1, q2 - q1 - 1));
                    S.Offset = X;
                }
            }
        }
        return teNone;
    case 'P':
        if (AttrValue(U, Tag, QStringLiteral("ALIGN"), v)) {
            const QString a = v.toUpper();
            if (a.contains(QLatin1String("RIGHT")))
                S.Align = paRight;
            else if (a.contains(QLatin1String("LEFT")))
                S.Align = paLeft;
            else if (a.contains(QLatin1String("CENTER")))
                S.Align = paCenter;
        }
        if (AttrValue(U, Tag, QStringLiteral("INDENT"), v))
            S.Indent = LeadingNumber(v);
        if (colors && AttrValue(U, Tag, QStringLiteral("BGCOLOR"), v)) {
            S.ParaSavedBack = S.BackColor;
            S.ParaBack = true;
            S.ParaColor = ParseColorValue(v.toUpper());
            S.ParaColorTo = AttrValue(U, Tag, QStringLiteral("BGCOLORTO"), v) ? ParseColorValue(v.toUpper()) : clNone;
        }
        return teNone;
    case 'R': {
        const qsizetype ap = U.indexOf(QLatin1Char('A'), 2);
        if (ap >= 0) {
            const qsizetype q1 = U.indexOf(QLatin1Char('"'), ap);
            const qsizetype q2 = q1 >= 0 ? U.indexOf(QLatin1Char('"'), q1 + 1) : -1;
            if (q2 > q1) {
                S.SavedAngle = S.Angle;
                S.Angle = LeadingNumber(U.mid(q1 + 1, q2 - q1 - 1));
            }
        }
        return teNone;
    }
    case 'S':
        if (c2 == QLatin1Char('>'))
            S.Font.setStrikeOut(true);
        else if (c2 == QLatin1Char('H'))
            S.Shadow = true;
        else if (U == QLatin1String("<SUB>"))
            S.Sub = true;
        else if (U == QLatin1String("<SUP>"))
            S.Sup = true;
        return teNone;
    case 'U':
        if (c2 == QLatin1Char('>')) {
            S.Font.setUnderline(true);
            return teNone;
        }
        ++S.ListLevel;
        return teEndLineAfter;
    case 'Z':
        S.Hidden = true;
        return teNone;
    default:
        return teNone;
    }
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

// Measuring pass: takes one line off the front of Text into Line.
TLineInfo MeasureLine(TMarkupCall &C, TMarkupState &S, QString &Text, QString &Line)
{
    TLineInfo info;
    info.Indent = S.Indent;
    info.Height = LineHeightOf(S.Font);
    const int boxW = BoxWidth(C);
    int x = S.Offset;
    int trailing = 0;
    bool content = false;      // a piece or an image stands on the line
    bool endsInSpace = true;   // the last piece ended a word
    int liCount = 0;
    int lift = 0;
    C.Measuring = true;
    C.Painting = false;

    while (!Text.isEmpty()) {
        if (Text.at(0) != QLatin1Char('<')) {
            const qsizetype len = PieceLength(Text, C.P->WordWrap);
            const QString raw = Text.left(len);
            const QString piece = DecodePiece(raw);
            if (S.Hidden) {
                C.R->PlainText += piece;
                Text.remove(0, len);
                continue;
            }
            const int w = TextWidth(S.Font, piece, C.Prefix);
            const bool space = piece.endsWith(QLatin1Char(' '));
            const int spaceW = space ? TextWidth(S.Font, QStringLiteral(" "), false) : 0;
            if (C.P->WordWrap && content && endsInSpace && x + w - spaceW > boxW)
                break; // the piece starts the next line
            Text.remove(0, len);
            Line += raw;
            C.R->PlainText += piece;
            if (!piece.isEmpty()) {
                const int h = LineHeightOf(S.Font);
                info.Height = qMax(info.Height, h);
                if (S.Sub)
                    info.SubAllowance = qMax(info.SubAllowance, h / 4);
                if (S.Sup)
                    info.SupAllowance = qMax(info.SupAllowance, h / 4);
            }
            x += w;
            trailing = spaceW;
            content = true;
            endsInSpace = space;
            continue;
        }
        if (Text.size() <= 2) { // a lone "<", or "<" and one character, at the end
            Text.clear();
            break;
        }
        const qsizetype gt = Text.indexOf(QLatin1Char('>'));
        if (gt < 0) { // a tag that never closes ends the text
            Text.clear();
            break;
        }
        const QString tag = Text.left(gt + 1);
        TTagEffect effect = teNone;
        if (tag.size() >= 3) {
            TMarkupState before = S;
            int xBefore = x;
            int hBefore = info.Height;
            effect = ProcessTag(C, S, tag, x, info.Height, lift, 0, liCount, content);
            if (effect == teEndLineBefore) {
                S = before;
                x = xBefore;
                info.Height = hBefore;
                if (content)
                    break;
                // Alone on the line it has to go here, or the text never ends.
                liCount = 0;
                effect = ProcessTag(C, S, tag, x, info.Height, lift, 0, liCount, false);
            }
            if (tag.size() > 3 && tag.at(1).toUpper() == QLatin1Char('I') && tag.at(2).toUpper() == QLatin1Char('M'))
                content = true;
        }
        Text.remove(0, gt + 1);
        Line += tag;
        if (effect == teEndLineAfter)
            break;
    }
    info.Width = qMax(0, x - trailing);
    info.Align = S.Align;
    return info;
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

    if (C.Painting && S.ParaBack) {
        const QRect band(C.Rect.left(), Box.top(), C.Rect.width(), Box.height());
        if (S.ParaColorTo != clNone)
            FillGradientSteps(*C.Canvas, band, S.ParaColor, S.ParaColorTo, true);
        else
            C.Canvas->fillRect(band, ColorToQColor(S.ParaColor));
    }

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
            if (C.Painting && S.ParaBack && !paraBefore) {
                const QRect band(C.Rect.left(), Box.top(), C.Rect.width(), Box.height());
                if (S.ParaColorTo != clNone)
                    FillGradientSteps(*C.Canvas, band, S.ParaColor, S.ParaColorTo, true);
                else
                    C.Canvas->fillRect(band, ColorToQColor(S.ParaColor));
            }
            continue;
        }
        const qsizetype len = PieceLength(text, C.P->WordWrap);
        const QString piece = DecodePiece(text.left(len));
        text.remove(0, len);
        if (S.Hidden || piece.isEmpty())
            continue;

        const QFontMetrics fm(S.Font);
        int w = TextWidth(S.Font, piece, C.Prefix);
        const int h = fm.lineSpacing();
        int bottom = textBottom - lift;
        if (S.Sup)
            bottom -= Info.SupAllowance;
        if (S.Sub)
            bottom += Info.SubAllowance;
        const int left = Box.left() + x;
        const QRect pieceRect(left, bottom - h, w, h);

        if (S.InLink && pieceRect.contains(C.P->Point)) {
            C.R->Anchor = S.LinkTarget;
            C.R->LinkIndex = S.LinkCounter - 1;
            C.R->Hit = true;
            S.PointOnLink = true;
        }

        if (C.Painting) {
            QPainter &p = *C.Canvas;
            QString shown = piece;
            int flags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine | Qt::TextExpandTabs;
            if (C.Prefix)
                flags |= Qt::TextShowMnemonic;
            if (!C.P->WordWrap && left + w > C.Rect.right() + 1) {
                shown = fm.elidedText(DisplayText(piece, C.Prefix), Qt::ElideRight, qMax(0, C.Rect.right() + 1 - left));
                flags &= ~Qt::TextShowMnemonic;
                w = fm.horizontalAdvance(shown);
            }
            p.setFont(S.Font);
            if (S.BackColor != clNone)
                p.fillRect(QRect(left, bottom - h, w, h), ColorToQColor(S.BackColor));
            auto draw = [&](int dx, int dy, const QColor &color) {
                p.setPen(color);
                if (S.Angle != 0) {
                    p.save();
                    p.translate(left + dx, bottom - fm.descent() + dy);
                    p.rotate(-S.Angle);
                    p.drawText(QPoint(0, 0), DisplayText(shown, (flags & Qt::TextShowMnemonic) != 0));
                    p.restore();
                } else {
                    p.drawText(QRect(left + dx, bottom - h + dy, w + 2, h), flags, shown);
                }
            };
            if (S.Shadow)
                draw(C.P->ShadowOffset, C.P->ShadowOffset, ColorToQColor(C.P->ShadowColor));
            draw(0, 0, ColorToQColor(S.FontColor));
            if (S.ErrorMark)
                DrawErrorMark(p, left, left + w, bottom - 1);
        }
        x += w;
    }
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
        int left = Rect.left() + 1;
        if (info.Align == paRight && Rect.right() + 1 - info.Width > left)
            left = Rect.right() + 1 - info.Width;
        else if (info.Align == paCenter)
            left += qMax(0, (Rect.width() - info.Width) / 2);
        left += info.Indent;
        const int lineHeight = info.Height + info.SubAllowance + info.SupAllowance;
        const QRect box(left, top, qMax(0, Rect.right() + 1 - left), lineHeight);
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
