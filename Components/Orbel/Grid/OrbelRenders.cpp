/*
 * Paints a grid in two layers: the style renders draw headers, footers, splitters and the
 * indicator column on the shared Canvas painter, and the column renders draw single cells on a
 * painter passed to them. A style's DrawHeader goes to DrawHeaderBoxes, which picks colours, calls
 * back the style's PaintHeaderBox, gives the event handlers their turn and ends in the base
 * DrawHeader. Colours resolve through fallback chains from column to render to grid control.
 * Column renders check the column's kind by dynamic_cast, take their text area from GetTextRect
 * and share check box and drop-down painting through KCellPaint.
 */
#include "Grid/OrbelRenders.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelCellPaint.h"
#include "Grid/OrbelCustomGridControl.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Colors.h"
#include "DisplayScale.h"
#include "Exceptions.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

namespace {

// A two-point line without its end point, as the canvas draws lines.
void Line(QPainter &P, int X1, int Y1, int X2, int Y2)
{
    // A line whose two points coincide has no pixel left once its end is excluded, so nothing is
    // drawn.
    if (X1 == X2 && Y1 == Y2)
        return;
    // QPainter draws both end points with a thin pen, so the end is pulled back one pixel towards
    // the start: from x 2 to x 6 the pixels 2 to 5 are painted. Slanted lines keep their end
    // point; the calls in this file pass horizontal or vertical ones.
    if (X1 == X2)
        P.drawLine(X1, Y1, X2, Y2 > Y1 ? Y2 - 1 : Y2 + 1);
    else if (Y1 == Y2)
        P.drawLine(X1, Y1, X2 > X1 ? X2 - 1 : X2 + 1, Y2);
    else
        P.drawLine(X1, Y1, X2, Y2);
}

// A polyline: every point but the last is drawn.
void PolyLine(QPainter &P, std::initializer_list<QPoint> Points)
{
    // Points into the initializer list, whose array lives until the call returns. The end pixel
    // that one segment leaves out is painted as the start of the next, so corners have no gaps.
    const QPoint *Prev = nullptr;
    for (const QPoint &Pt : Points) {
        if (Prev)
            Line(P, Prev->x(), Prev->y(), Pt.x(), Pt.y());
        Prev = &Pt;
    }
}

void SetPen(QPainter &P, TColor C)
{
    // Width 0 and the cosmetic flag keep the line one device pixel thick whatever transform the
    // painter carries, which the pixel arithmetic of the boxes and arrows relies on.
    QPen Pen(ColorToQColor(C));
    Pen.setWidth(0);
    Pen.setCosmetic(true);
    P.setPen(Pen);
}

void Pixel(QPainter &P, int X, int Y, TColor C)
{
    // Filling a 1 by 1 rectangle leaves the current pen alone, so pixels can be mixed in between
    // lines that share one SetPen call.
    P.fillRect(QRect(X, Y, 1, 1), ColorToQColor(C));
}

void UseFont(QPainter &P, const TKFont &F)
{
    // Text takes its colour from the pen, so font and pen are set together. A later SetPen changes
    // the text colour too, and this has to be called again before drawing more text.
    P.setFont(F);
    SetPen(P, F.Color);
}

// The standard format routine with the caption as its one string argument.
QString FormatCaption(const QString &Format, const QString &Caption)
{
    QString Result;
    for (int I = 0; I < Format.size(); ++I) {
        const QChar C = Format.at(I);
        // An ordinary character, or a percent sign that ends the format, is copied as it stands.
        if (C != QLatin1Char('%') || I + 1 >= Format.size()) {
            Result += C;
            continue;
        }
        if (Format.at(I + 1) == QLatin1Char('%')) {
            Result += QLatin1Char('%');
            ++I;
            continue;
        }
        // Skips index, width, alignment and precision between the percent sign and the letter.
        // They have no effect: "%-10.5s" inserts the whole caption without padding or cutting.
        int J = I + 1;
        while (J < Format.size() && (Format.at(J).isDigit() || Format.at(J) == QLatin1Char(':') ||
                                     Format.at(J) == QLatin1Char('-') || Format.at(J) == QLatin1Char('.')))
            ++J;
        if (J < Format.size() && Format.at(J).toLower() == QLatin1Char('s')) {
            Result += Caption;
            I = J;
        } else {
            Result += C;
        }
    }
    return Result;
}
} // namespace

// ---- TKStyleRender ------------------------------------------------------------------------------

TKStyleRender::TKStyleRender(QObject *AOwner) : QObject(AOwner) {}

TKStyleRender::~TKStyleRender() = default;

// Copies drawing mode, display media and colours. The colours go through their setters rather than
// straight into the fields; Canvas and the event handlers are not touched.
void TKStyleRender::Assign(const TKStyleRender &Source)
{
    if (&Source == this)
        return;
    DefaultDrawing = Source.DefaultDrawing;
    DisplayMedia = Source.DisplayMedia;
    SetFocusedCellColor(Source.FFocusedCellColor);
    SetFocusedCellTextColor(Source.FFocusedCellTextColor);
    SetFooterColor(Source.FFooterColor);
    SetFooterSplitterColor(Source.FFooterSplitterColor);
    SetGridColor(Source.FGridColor);
    SetGridLineColor(Source.FGridLineColor);
    SetHeaderColor(Source.FHeaderColor);
    SetHighlightColor(Source.FHighlightColor);
    SetHighlightTextColor(Source.FHighlightTextColor);
    SetInactiveHighlightColor(Source.FInactiveHighlightColor);
    SetInactiveHighlightTextColor(Source.FInactiveHighlightTextColor);
    SetInactiveSelectionColor(Source.FInactiveSelectionColor);
    SetInactiveSelectionTextColor(Source.FInactiveSelectionTextColor);
    SetIndicatorColor(Source.FIndicatorColor);
    SetInputColor(Source.FInputColor);
    SetInputSplitterColor(Source.FInputSplitterColor);
    SetSelectionColor(Source.FSelectionColor);
    SetSelectionTextColor(Source.FSelectionTextColor);
}

TKCustomGridControl *TKStyleRender::GridOf(QWidget *AGrid)
{
    // Gives null for a null widget as well as for one that is not a grid control, so callers test
    // the result before using it.
    return qobject_cast<TKCustomGridControl *>(AGrid);
}

TKCustomGridControl *TKStyleRender::GridOf(TKCustomColumn *Column)
{
    return Column ? Column->Grid() : nullptr;
}

float TKStyleRender::ScaleOf(TKCustomColumn *Column) const
{
    TKCustomGridControl *G = GridOf(Column);
    // Without a grid there is no scale to ask for, and sizes stay as given.
    return G ? G->ScaleFactor() : 1.0f;
}

// Zero when default drawing is off, when the output is not the screen or when there is no column.
// A themed, text-only header gets a fixed 11; the others use the header's own margin.
int TKStyleRender::GetDrawValue(TKCustomColumn *Column) const
{
    if (!DefaultDrawing || DisplayMedia != kdmScreen || !Column)
        return 0;
    if (EnableThemes && Column->Header()->DisplayMode() == kdmTextOnly)
        return 11;
    return Column->Header()->Margin();
}

// Looks for the first colour that is set: the column's header, this render's header colour, this
// render's grid colour, then the control's header colour and its general colour. Without a grid
// control the result can still be unset, so callers have to cope with that.
TColor TKStyleRender::GetHeaderColor(TKCustomColumn *Column) const
{
    TColor C = Column ? Column->Header()->Color() : clDefault;
    if (ColorUnset(C))
        C = FHeaderColor;
    if (ColorUnset(C))
        C = FGridColor;
    TKCustomGridControl *G = GridOf(Column);
    if (ColorUnset(C) && G)
        C = G->HeaderColor();
    if (ColorUnset(C) && G)
        C = G->Color();
    return C;
}

void TKStyleRender::InvertRect(const QRect &R)
{
    if (!Canvas || R.isEmpty())
        return;
    // The raster operation flips the pixels already on the canvas and ignores the source colour;
    // black merely marks the area. It must therefore run after everything it is to invert, and
    // save and restore keep the composition mode from leaking into later drawing.
    Canvas->save();
    Canvas->setCompositionMode(QPainter::RasterOp_NotDestination);
    Canvas->fillRect(R, Qt::black);
    Canvas->restore();
}

// X and Y are the top left of the arrow. The themed arrow is a filled triangle 9 pixels wide and 5
// high; the classic one is a stepped outline in shadow and highlight, 8 wide and 7 high. Pen, and
// brush when themed, stay changed afterwards.
void TKStyleRender::DrawSortArrow(int X, int Y, bool Ascending)
{
    if (!Canvas)
        return;
    QPainter &P = *Canvas;
    if (EnableThemes) {
        const QColor Grey = ColorToQColor(clGrayText);
        P.setPen(Grey);
        P.setBrush(Grey);
        if (Ascending)
            P.drawPolygon(QPolygon({QPoint(X, Y + 4), QPoint(X + 4, Y), QPoint(X + 8, Y + 4)}));
        else
            P.drawPolygon(QPolygon({QPoint(X, Y), QPoint(X + 4, Y + 4), QPoint(X + 8, Y)}));
        return;
    }
    if (Ascending) {
        // The shadow pen draws the base and the left steps, the highlight pen the right steps. The
        // last point at Y - 1 is not painted, so the tip ends at row Y.
        SetPen(P, clBtnShadow);
        PolyLine(P, {{X + 7, Y + 6}, {X, Y + 6}, {X, Y + 5}, {X + 1, Y + 5}, {X + 1, Y + 3}, {X + 2, Y + 3},
                     {X + 2, Y + 1}, {X + 3, Y + 1}, {X + 3, Y - 1}});
        SetPen(P, clBtnHighlight);
        PolyLine(P, {{X + 7, Y + 5}, {X + 6, Y + 5}, {X + 6, Y + 3}, {X + 5, Y + 3}, {X + 5, Y + 1}, {X + 4, Y + 1},
                     {X + 4, Y - 1}});
    } else {
        // The mirror image of the ascending arrow: the base lies on row Y and the tip ends on row
        // Y + 6, as the final point at Y + 7 is left out.
        SetPen(P, clBtnShadow);
        PolyLine(P, {{X + 7, Y}, {X, Y}, {X, Y + 1}, {X + 1, Y + 1}, {X + 1, Y + 3}, {X + 2, Y + 3}, {X + 2, Y + 5},
                     {X + 3, Y + 5}, {X + 3, Y + 7}});
        SetPen(P, clBtnHighlight);
        PolyLine(P, {{X + 7, Y + 1}, {X + 6, Y + 1}, {X + 6, Y + 3}, {X + 5, Y + 3}, {X + 5, Y + 5}, {X + 4, Y + 5},
                     {X + 4, Y + 7}});
    }
}

// Draws the bottom and right edges alone, so that adjoining cells are parted by one line instead
// of two. Callers that fill the cell first leave the last column and row free for it.
void TKStyleRender::DrawFrame(TKCustomColumn *, const QRect &R, TColor Color)
{
    if (!Canvas)
        return;
    SetPen(*Canvas, Color);
    const int L = R.x(), T = R.y(), Rt = RectRight(R), B = RectBottom(R);
    Line(*Canvas, L, B - 1, Rt - 1, B - 1);
    Line(*Canvas, Rt - 1, T, Rt - 1, B + 1);
}

// Takes the column's footer colour, then the render's, then the control's footer colour and
// general colour. If none is set, nothing is filled and the pixels below stay visible.
void TKStyleRender::DrawFooterBackground(TKCustomColumn *Column, const QRect &R)
{
    if (!Canvas)
        return;
    TColor C = Column ? Column->Footer()->Color() : clDefault;
    if (ColorUnset(C))
        C = FFooterColor;
    TKCustomGridControl *G = GridOf(Column);
    if (ColorUnset(C) && G)
        C = G->FooterColor();
    if (ColorUnset(C) && G)
        C = G->Color();
    if (ColorUnset(C))
        return;
    Canvas->fillRect(R, ColorToQColor(C));
}

void TKStyleRender::FillFooterSplitter(QWidget *AGrid, const QRect &R)
{
    if (!Canvas)
        return;
    // The control's colours are consulted just when the render has none: splitter colour, footer
    // colour, general colour, in that order.
    TColor C = FFooterSplitterColor;
    TKCustomGridControl *G = GridOf(AGrid);
    if (G) {
        if (ColorUnset(C))
            C = G->FooterSplitterColor();
        if (ColorUnset(C))
            C = G->FooterColor();
        if (ColorUnset(C))
            C = G->Color();
    }
    if (ColorUnset(C))
        return;
    Canvas->fillRect(R, ColorToQColor(C));
}

void TKStyleRender::DrawFooterSplitter(QWidget *AGrid, const QRect &R)
{
    // The handler runs first and suppresses the default fill by setting Handled. Handled must
    // start as false, since a handler that does nothing leaves it as it was.
    bool Handled = false;
    if (OnDrawFooterSplitter && Canvas)
        OnDrawFooterSplitter(this, AGrid, *Canvas, R, Handled);
    if (!Handled)
        FillFooterSplitter(AGrid, R);
}

void TKStyleRender::DrawInputSplitter(QWidget *AGrid, const QRect &R)
{
    if (!Canvas)
        return;
    // This chain stops at the control's splitter colour; it does not go on to the general grid
    // colour, so with both unset no splitter is painted.
    TColor C = FInputSplitterColor;
    TKCustomGridControl *G = GridOf(AGrid);
    if (ColorUnset(C) && G)
        C = G->InputSplitterColor();
    if (ColorUnset(C))
        return;
    Canvas->fillRect(R, ColorToQColor(C));
}

TColor TKStyleRender::IndicatorFill(QWidget *AGrid) const
{
    TColor C = FIndicatorColor;
    TKCustomGridControl *G = GridOf(AGrid);
    if (ColorUnset(C) && G)
        C = G->IndicatorColor();
    // Ends the chain in the button face colour, so callers can fill with the result without
    // testing for an unset colour.
    if (ColorUnset(C))
        C = clBtnFace;
    return C;
}

void TKStyleRender::DrawIndicatorBox(QWidget *AGrid, const QRect &R)
{
    if (Canvas)
        Canvas->fillRect(R, ColorToQColor(IndicatorFill(AGrid)));
}

// Returns the top left of the header image, or the start of the caption when no image is shown.
// The caption is measured with the canvas's current font, so the header font must be selected
// first, as DrawHeaderBoxes does. Column must not be null.
QPoint TKStyleRender::HeaderImagePosition(TKCustomColumn *Column, const QRect &R) const
{
    TKColumnHeader *H = Column->Header();
    const float F = ScaleOf(Column);
    int P = 0;
    if (H->DisplayMode() != kdmImageOnly && Canvas) {
        const QFontMetrics M = Canvas->fontMetrics();
        // The room the caption takes along the x axis: its text width when horizontal, one font
        // height when vertical, plus a gap of 2.
        P = (H->Orientation() == khoHorizontal ? M.horizontalAdvance(H->Caption()) : M.height()) + 2;
    }
    // A picture counts when it is not empty, a list image when its index lies within the list.
    // DrawHeader uses the same test, and the two must agree or image and position would not match.
    const bool ShowsImage = (H->DisplayMode() == kdmImageOnly || H->DisplayMode() == kdmTextAndImage) &&
                            ((!H->Picture().isNull() && !H->Picture().size().isEmpty()) ||
                             (H->HasImages() && H->ImageIndex() >= 0 && H->ImageIndex() < H->Images().size()));
    const int Margin = H->Margin();
    const int L = R.x(), T = R.y(), Rt = RectRight(R), B = RectBottom(R);
    const int SortShift = Column->Sorted() ? 31 : 0;
    if (!ShowsImage) {
        switch (H->Alignment()) {
        case taRightJustify:
            return QPoint(Rt - P - SortShift, T);
        case taCenter:
            return QPoint(L + R.width() / 2 - P / 2, T);
        default:
            return QPoint(L + Margin, T);
        }
    }
    int W, Ht;
    if (H->HasImages()) {
        // The first image stands for the size of the whole list. first() needs a non-empty list,
        // so HasImages() must hold before it is called.
        const QSize S = H->Images().first().size();
        W = H->ScaleImages() ? ScaleByFactor(S.width(), F) : S.width();
        Ht = H->ScaleImages() ? ScaleByFactor(S.height(), F) : S.height();
    } else {
        W = ScaleByFactor(H->Picture().width(), F);
        Ht = ScaleByFactor(H->Picture().height(), F);
    }
    // Top and bottom alignment keep the margin; otherwise the image is centred. A 16 pixel image
    // in a 24 pixel header starts 4 pixels down.
    int Y;
    switch (H->VerticalAlignment()) {
    case kvaTop:
        Y = T + Margin;
        break;
    case kvaBottom:
        Y = B - Ht - Margin;
        break;
    default:
        Y = T + (R.height() - Ht) / 2;
        break;
    }
    int X;
    switch (H->Alignment()) {
    case taRightJustify:
        X = Rt - W - P - Margin - SortShift;
        break;
    case taCenter:
        // Image and caption are centred as one block: in a header from x 100 with width 80, an
        // image 16 wide and P of 42 give 100 + 40 - 29 = 111.
        X = L + R.width() / 2 - (W + P) / 2;
        break;
    default:
        X = L + Margin;
        break;
    }
    return QPoint(X, Y);
}

void TKStyleRender::DrawHeader(TKCustomColumn *Column, const QRect &R)
{
    if (!Canvas || !Column)
        return;
    QPainter &C = *Canvas;
    TKColumnHeader *H = Column->Header();
    const float F = ScaleOf(Column);
    const bool ShowsImage = (H->DisplayMode() == kdmImageOnly || H->DisplayMode() == kdmTextAndImage) &&
                            ((!H->Picture().isNull() && !H->Picture().size().isEmpty()) ||
                             (H->HasImages() && H->ImageIndex() >= 0 && H->ImageIndex() < H->Images().size()));
    const QPoint At = HeaderImagePosition(Column, R);
    // Q is where a vertical caption begins: at the computed position, or 2 pixels to the right of
    // the image when there is one.
    int Q = At.x();
    if (ShowsImage) {
        int W;
        if (H->HasImages()) {
            const int IW = H->Images().first().width();
            W = H->ScaleImages() ? ScaleByFactor(IW, F) : IW;
            DrawScaledImageListImage(C, At.x(), At.y(), H->Images(), H->ImageIndex(), true,
                                     H->ScaleImages() ? F : 1.0f);
        } else {
            W = ScaleByFactor(H->Picture().width(), F);
            DrawScaledGraphic(C, At.x(), At.y(), H->Picture(), true, F);
        }
        Q = At.x() + W + 2;
    }
    if (H->DisplayMode() != kdmImageOnly) {
        // Padded on both sides as a cell is, so a right-aligned caption keeps
        // clear of the divider; the sort arrow keeps its own room.
        const int Right = RectRight(R) - H->Margin() - (Column->Sorted() && DefaultDrawing ? 15 : 0);
        if (H->Orientation() == khoHorizontal)
            DrawAlignedText(C, RectFromEdges(R.x() + H->Margin(), R.y(), Right, RectBottom(R)), H->Alignment(),
                            H->VerticalAlignment(), H->Caption(), BiDiMode);
        else
            DrawVerticalText(C, RectFromEdges(Q, R.y(), RectRight(R), RectBottom(R)), H->Caption());
    }
    // With default drawing off, image and caption are still painted, but the sort arrow and the
    // focus inversion are left out.
    if (!DefaultDrawing)
        return;
    // The arrow starts 15 pixels from the right edge, the room the caption gave up above. Its 7
    // rows are centred: a header 21 high puts it 7 pixels down.
    if (Column->Sorted())
        DrawSortArrow(RectRight(R) - 15, R.y() + (R.height() - 7) / 2, Column->SortKind() == kskAscending);
    // Comes last because it flips the pixels painted so far. A column standing alone is inverted
    // one pixel beyond its left and top edges; otherwise the last column and row, where the
    // divider lies, are spared.
    if (Column->Focused() && StyleAttributes().Contains(ksdaInvertFocus)) {
        if (Column->IsAlone())
            InvertRect(RectFromEdges(R.x() - 1, R.y() - 1, RectRight(R), RectBottom(R)));
        else
            InvertRect(RectFromEdges(R.x(), R.y(), RectRight(R) - 1, RectBottom(R)));
    }
}

// Centres a group title over the part of the group that can be seen and inverts that part when
// focused. GR is a copy, so cutting it here does not affect the caller's box.
void TKStyleRender::DrawHeaderCaption(TKCustomColumn *Column, QRect GR, bool Focused, const QString &Caption)
{
    if (Caption.isEmpty() || !Canvas)
        return;
    QPainter &C = *Canvas;
    TKColumnHeader *H = Column->Header();
    const QFontMetrics M = C.fontMetrics();
    const int T = (H->Orientation() == khoHorizontal ? M.horizontalAdvance(Caption) : M.height()) + 2;
    if (TKCustomGridControl *G = GridOf(Column)) {
        const QRect Client = G->ClientRect();
        int L = GR.x(), Rt = RectRight(GR);
        // Cut to the client area sideways, so a partly scrolled-out group keeps its title in view.
        // A group from 0 to 300 in a client 200 wide, with a text width of 60, starts its title at
        // 70 and not at 120.
        Rt = qMin(Rt, RectRight(Client));
        L = qMax(L, Client.x());
        GR = RectFromEdges(L, GR.y(), Rt, RectBottom(GR));
    }
    const int X = GR.x() + (GR.width() - T) / 2;
    const QRect TextRect = RectFromEdges(X, GR.y(), RectRight(GR), RectBottom(GR));
    // The text area is narrower than T exactly when the visible group is. With 40 pixels visible
    // and T at 60, X lies 10 left of the group and the area is 50 wide, so neither title nor focus
    // inversion is drawn.
    if (TextRect.width() < T)
        return;
    if (H->Orientation() == khoHorizontal)
        DrawAlignedText(C, TextRect, taLeftJustify, kvaMiddle, Caption, BiDiMode);
    else
        DrawVerticalText(C, TextRect, Caption);
    if (Focused && StyleAttributes().Contains(ksdaInvertFocus)) {
        if (Column->IsAlone())
            InvertRect(RectFromEdges(GR.x() - 1, GR.y() - 1, RectRight(GR), RectBottom(GR)));
        else
            InvertRect(RectFromEdges(GR.x(), GR.y(), RectRight(GR) - 1, RectBottom(GR)));
    }
}

// Paints the group band first, then the column's own header below it. Both follow the same order:
// colouring handler, box, font, formatting handler, drawing handler, default drawing. The box has
// to precede the text or it would cover it, and the font has to be chosen before the formatting
// handler so that the handler can override it.
void TKStyleRender::DrawHeaderBoxes(TKCustomColumn *Column, QRect R, bool Flat)
{
    if (!Canvas || !Column)
        return;
    QPainter &C = *Canvas;
    TKColumnHeader *H = Column->Header();
    // Starts as the whole header; GetGroupHeaderRect is given it to narrow down to the band, along
    // with the flag for a focused group.
    QRect GR = R;
    bool GroupFocused = false;
    const bool Group = Column->GetGroupHeaderRect(GR, GroupFocused);
    if (Group && !H->GroupTitle().isEmpty()) {
        TColor Color = GetHeaderColor(Column);
        TColor Border = Flat ? FGridLineColor : clNone;
        if (OnColumnHeaderColoring)
            OnColumnHeaderColoring(this, Column, GroupFocused, true, Color, Border);
        PaintHeaderBox(Column, GR, Border, Color);
        UseFont(C, H->GroupTitleFont());
        QString Text = H->GroupTitle();
        if (OnColumnHeaderFormatting)
            OnColumnHeaderFormatting(this, Column, C, GroupFocused, true, Text);
        bool Handled = false;
        if (OnDrawColumnHeader)
            OnDrawColumnHeader(this, Column, C, GR, Text, true, Handled);
        if (!Handled)
            DrawHeaderCaption(Column, GR, GroupFocused, Text);
    }
    // The band's height comes off the top even when its title is empty, so headers within a group
    // line up. setTop keeps the bottom edge: a header 40 high with a band of 18 leaves a box 22
    // high.
    if (Group && GR.height() < R.height())
        R.setTop(R.y() + GR.height());

    TColor Color = GetHeaderColor(Column);
    TColor Border = Flat ? FGridLineColor : clNone;
    // Flat styles report the column's own focus to the colouring handler as well; the others
    // report the group's focus alone.
    const bool Focused = Flat ? (GroupFocused || Column->Focused()) : GroupFocused;
    if (OnColumnHeaderColoring)
        OnColumnHeaderColoring(this, Column, Focused, false, Color, Border);
    PaintHeaderBox(Column, R, Border, Color);
    UseFont(C, H->Font());
    QString Text = H->Caption();
    if (OnColumnHeaderFormatting)
        OnColumnHeaderFormatting(this, Column, C, Column->Focused(), false, Text);
    bool Handled = false;
    if (OnDrawColumnHeader)
        OnDrawColumnHeader(this, Column, C, R, Text, false, Handled);
    // Named explicitly as the base version: the derived DrawHeader methods call this method, so a
    // virtual call here would come straight back and never end.
    if (!Handled)
        TKStyleRender::DrawHeader(Column, R);
}

// Order matters: background, then frame, then the drawing handler, and picture and text last,
// unless the handler reports the footer as handled.
void TKStyleRender::DrawFooter(TKCustomColumn *Column, const QRect &R, bool Grid)
{
    if (!Canvas || !Column)
        return;
    QPainter &C = *Canvas;
    TKColumnFooter *Ft = Column->Footer();
    UseFont(C, Ft->Font());
    QRect Back = R;
    // Leaves the last column and row to the frame drawn next.
    if (Grid)
        Back = R.adjusted(0, 0, -1, -1);
    DrawFooterBackground(Column, Back);
    if (Grid)
        DrawFrame(Column, R, clBtnFace);
    QRect ER = R;
    bool Handled = false;
    if (OnDrawColumnFooter)
        OnDrawColumnFooter(this, Column, C, ER, Grid, Handled);
    if (Handled)
        return;
    int X = R.x() + Ft->Margin();
    const TKDisplayMode Mode = Ft->DisplayMode();
    if ((Mode == kdmImageOnly || Mode == kdmTextAndImage) && !Ft->Picture().isNull()) {
        const float F = ScaleOf(Column);
        const int W = ScaleByFactor(Ft->Picture().width(), F);
        const int H = ScaleByFactor(Ft->Picture().height(), F);
        DrawScaledGraphic(C, R.x() + Ft->Margin(), R.y() + (R.height() - H) / 2, Ft->Picture(), true, F);
        // The text moves right by the scaled picture width plus a gap of 2.
        X += W + 2;
    }
    if (Mode == kdmTextAndImage || Mode == kdmTextOnly) {
        // An empty display format shows the caption as it is; otherwise the caption replaces each
        // string placeholder in the format.
        const QString Text =
            Ft->DisplayFormat().isEmpty() ? Ft->Caption() : FormatCaption(Ft->DisplayFormat(), Ft->Caption());
        // Selected once more because the frame may have changed the pen and the handler may have
        // changed both font and pen since the first call.
        UseFont(C, Ft->Font());
        // A right-aligned total keeps clear of its divider, as a cell's amount does.
        DrawAlignedText(C, RectFromEdges(X + Ft->Margin(), R.y(), RectRight(R) - Ft->Margin(), RectBottom(R)),
                        Ft->Alignment(), Ft->VerticalAlignment(), Text, BiDiMode);
    }
}

// The left edge is taken as x 0, not from R, so the indicator column must be the leftmost thing on
// the canvas.
void TKStyleRender::DrawIndicator(QWidget *AGrid, const QRect &R, int Index, bool Selected, bool Highlighted)
{
    if (!Canvas)
        return;
    QPainter &C = *Canvas;
    const int T = R.y(), Rt = RectRight(R), B = RectBottom(R);
    C.fillRect(RectFromEdges(1, T + 1, Rt - 1, B), ColorToQColor(IndicatorFill(AGrid)));
    SetPen(C, clBtnHighlight);
    Line(C, 0, T, 0, B + 1);
    // The first row gets an unbroken top edge. Later rows have both top corners set to the face
    // colour, which separates the row buttons from each other.
    if (Index < 1) {
        Line(C, 1, T, Rt - 1, T);
    } else {
        Pixel(C, 1, T, clBtnFace);
        Pixel(C, Rt - 2, T, clBtnFace);
        SetPen(C, clBtnHighlight);
        Line(C, 2, T, Rt - 2, T);
    }
    Pixel(C, 1, B - 1, clBtnFace);
    Pixel(C, Rt - 2, B - 1, clBtnFace);
    SetPen(C, clBtnShadow);
    Line(C, Rt - 1, T, Rt - 1, B);
    Line(C, 2, B - 1, Rt - 2, B - 1);
    if (Selected) {
        // A filled triangle pointing right, centred in a box 6 wide and 11 high: its tip lies 5
        // pixels to the right of and 5 below the box's top left.
        const QPoint P = AlignBoxInRect(6, 11, 0, R, taCenter, kvaMiddle);
        const QColor Text = ColorToQColor(clWindowText);
        C.setPen(Text);
        C.setBrush(Text);
        C.drawPolygon(QPolygon({P, QPoint(P.x() + 5, P.y() + 5), QPoint(P.x(), P.y() + 10)}));
    }
    // Flips the finished indicator, mark included, so it has to stay the last step.
    if (Highlighted)
        InvertRect(R);
}

// Column colour, render colour, control colour, then white, so the input area is always filled.
// With a grid and a selected cell the fill stops one pixel short at the right and bottom, where
// the highlight frame goes.
void TKStyleRender::DrawInput(TKCustomColumn *Column, const QRect &R, bool ShowGrid, bool Selected, bool)
{
    if (!Canvas)
        return;
    TColor C = Column ? Column->InputColor() : clDefault;
    if (ColorUnset(C))
        C = FInputColor;
    TKCustomGridControl *G = GridOf(Column);
    if (ColorUnset(C) && G)
        C = G->InputColor();
    if (ColorUnset(C))
        C = clWhite;
    if (ShowGrid && Selected) {
        Canvas->fillRect(R.adjusted(0, 0, -1, -1), ColorToQColor(C));
        DrawFrame(Column, R, clHighlight);
    } else {
        Canvas->fillRect(R, ColorToQColor(C));
    }
}

void TKStyleRender::DrawInactiveHeader(QWidget *AGrid, const QRect &R)
{
    if (!Canvas)
        return;
    TKCustomGridControl *G = GridOf(AGrid);
    // The control's own colour takes precedence here; the render's grid colour serves just when
    // AGrid is not a grid control.
    Canvas->fillRect(R, ColorToQColor(G ? G->Color() : FGridColor));
}

void TKStyleRender::DrawCaption(QPainter &ACanvas, const QRect &TextRect, const QString &Caption, bool MultiLine)
{
    // Ampersands are drawn literally, and text that does not fit ends in an ellipsis.
    quint32 Flags = DT::NoPrefix | DT::EndEllipsis | DT::VCenter;
    if (!MultiLine)
        Flags |= DT::SingleLine;
    if (BiDiMode)
        Flags |= DT::RtlReading;
    QRect R = TextRect;
    ACanvas.setBrush(Qt::NoBrush);
    DrawCanvasText(ACanvas, R, Caption, Flags);
    // Leaves a solid black brush behind, whatever brush was set before the call; callers that need
    // their own brush must set it again.
    ACanvas.setBrush(Qt::SolidPattern);
}

// ---- TKDefaultStyleRender -----------------------------------------------------------------------

TKStyleRenderAttributes TKDefaultStyleRender::GetStyleAttributes() const
{
    // The two looks exclude each other: themed headers react to the mouse, classic ones show focus
    // by inversion, which the base drawing performs just when ksdaInvertFocus is present.
    return EnableThemes ? TKStyleRenderAttributes{ksdaHoverEnabled} : TKStyleRenderAttributes{ksdaInvertFocus};
}

// Frames the cell with a raised header box and ignores the colour passed in. The box begins 4
// pixels above R, which puts its top edge outside the cell, and it fills its interior, so it also
// covers a background painted before.
void TKDefaultStyleRender::DrawFrame(TKCustomColumn *Column, const QRect &R, TColor)
{
    QRect Box = R;
    Box.setTop(R.y() - 4);
    DrawHeaderBox(Column, Box);
}

void TKDefaultStyleRender::DrawIndicatorBox(QWidget *, const QRect &R)
{
    if (Canvas)
        DrawButtonFace(*Canvas, R, false);
}

void TKDefaultStyleRender::DrawHeader(TKCustomColumn *Column, const QRect &R)
{
    DrawHeaderBoxes(Column, R, false);
}

void TKDefaultStyleRender::DrawIndicator(QWidget *AGrid, const QRect &R, int Index, bool Selected, bool Highlighted)
{
    TKStyleRender::DrawIndicator(AGrid, R, Index, Selected, Highlighted);
}

void TKDefaultStyleRender::DrawInactiveHeader(QWidget *AGrid, const QRect &R)
{
    TKStyleRender::DrawInactiveHeader(AGrid, R);
}

// The two colours passed in are not used in this style: the themed box paints no fill, and the
// classic box works out its own.
void TKDefaultStyleRender::PaintHeaderBox(TKCustomColumn *Column, const QRect &R, TColor, TColor)
{
    if (EnableThemes)
        DrawThemedHeaderBox(Column, R);
    else
        DrawHeaderBox(Column, R);
}

// The themed header keeps its plain face; a divider in the grid's line
// colour keeps a right-aligned caption apart from its neighbour's.
void TKDefaultStyleRender::DrawThemedHeaderBox(TKCustomColumn *Column, const QRect &R)
{
    // The divider belongs to the grid lines, so a grid without kgoGrid gets none.
    TKCustomGridControl *G = GridOf(Column);
    if (!Canvas || !G || !G->Options().Contains(kgoGrid))
        return;
    SetPen(*Canvas, G->GridLinesColor());
    // Leaves 4 pixels free at both ends: in a header 20 high it covers rows 4 to 15, because the
    // end row 16 is not painted.
    Line(*Canvas, RectRight(R) - 1, R.y() + 4, RectRight(R) - 1, RectBottom(R) - 4);
}

// Draws a raised button: fill, highlight at the top and left, shadow at the bottom and right.
// Where the column sits in its row decides which side edges run the full height and which have
// softened corners.
void TKDefaultStyleRender::DrawHeaderBox(TKCustomColumn *Column, const QRect &R)
{
    if (!Canvas || !Column)
        return;
    QPainter &C = *Canvas;
    // The render's header colour, else the part's; with both unset the rest
    // of the header colour chain decides, so a box is never painted in an
    // undefined colour.
    TColor Fill = HeaderColor();
    if (ColorUnset(Fill))
        Fill = Column->Header()->Color();
    if (ColorUnset(Fill))
        Fill = GetHeaderColor(Column);
    // Colours the softened corner pixels: the header part's own colour, or the fill when the part
    // has none.
    TColor PartColor = Column->Header()->Color();
    if (ColorUnset(PartColor))
        PartColor = Fill;
    // The one pixel rim is left out of the fill because the edge lines below cover it.
    C.fillRect(R.adjusted(1, 1, -1, -1), ColorToQColor(Fill));
    const int L = R.x(), T = R.y(), Rt = RectRight(R), B = RectBottom(R);
    const TKColumnLocation Loc = Column->Location();
    // A lone column has no neighbours, so its four edges are drawn in full.
    if (Loc == kclAlone) {
        SetPen(C, clBtnHighlight);
        Line(C, L, T, Rt, T);
        Line(C, L, T, L, B);
        SetPen(C, clBtnShadow);
        Line(C, Rt - 1, T, Rt - 1, B);
        Line(C, L, B - 1, Rt, B - 1);
        return;
    }
    SetPen(C, clBtnHighlight);
    Line(C, L, T, Rt, T);
    // The leftmost column closes its left edge fully. Others shorten it and tone down the pixel
    // next to each end: with T at 0 and B at 20, the highlight covers rows 2 to 17 and rows 1 and
    // 18 take the part colour.
    if (Loc == kclLeftSide) {
        Line(C, L, T + 1, L, B - 1);
    } else {
        Line(C, L, T + 2, L, B - 2);
        Pixel(C, L, T + 1, PartColor);
        Pixel(C, L, B - 2, PartColor);
    }
    SetPen(C, clBtnShadow);
    Line(C, L, B - 1, Rt, B - 1);
    // The same rule mirrored: just the rightmost column has an unbroken right edge.
    if (Loc == kclRightSide) {
        Line(C, Rt - 1, T, Rt - 1, B - 1);
    } else {
        Line(C, Rt - 1, T + 2, Rt - 1, B - 2);
        Pixel(C, Rt - 1, T + 1, PartColor);
        Pixel(C, Rt - 1, B - 2, PartColor);
    }
}

// ---- TKFlatStyleRender ------------------------------------------------------------------------

void TKFlatStyleRender::SetBorderColor(TColor Value)
{
    // An unchanged value returns early, so Changed() runs just for a real change.
    if (FBorderColor == Value)
        return;
    FBorderColor = Value;
    Changed();
}

void TKFlatStyleRender::DrawIndicatorBox(QWidget *AGrid, const QRect &R)
{
    if (!Canvas)
        return;
    TKStyleRender::DrawIndicatorBox(AGrid, R);
    SetPen(*Canvas, FBorderColor);
    // Runs down the right edge and back along the bottom. The last point lies one pixel left of
    // the rectangle because end points are not painted; this way the bottom line still reaches its
    // first column.
    PolyLine(*Canvas, {{RectRight(R) - 1, R.y()}, {RectRight(R) - 1, RectBottom(R) - 1}, {R.x() - 1, RectBottom(R) - 1}});
}

void TKFlatStyleRender::DrawHeader(TKCustomColumn *Column, const QRect &R)
{
    // The flat flag makes DrawHeaderBoxes offer the render's grid line colour as border and count
    // the column's own focus for colouring.
    DrawHeaderBoxes(Column, R, true);
}

// Row index, selection and highlight make no difference in this style: each row gets the same fill
// with a right and a bottom line.
void TKFlatStyleRender::DrawIndicator(QWidget *AGrid, const QRect &R, int, bool, bool)
{
    if (!Canvas)
        return;
    Canvas->fillRect(R, ColorToQColor(IndicatorFill(AGrid)));
    SetPen(*Canvas, FBorderColor);
    PolyLine(*Canvas, {{RectRight(R) - 1, R.y()}, {RectRight(R) - 1, RectBottom(R) - 1}, {R.x() - 1, RectBottom(R) - 1}});
}

void TKFlatStyleRender::PaintHeaderBox(TKCustomColumn *Column, const QRect &R, TColor ABorderColor, TColor FillColor)
{
    // An unset line colour takes the grid's own line colour.
    if (ColorUnset(ABorderColor)) {
        TKCustomGridControl *G = GridOf(Column);
        ABorderColor = G ? G->GridLinesColor() : clBtnFace;
    }
    DrawFlatBox(Column, R, ABorderColor, FillColor);
}

void TKFlatStyleRender::DrawFlatBox(TKCustomColumn *, const QRect &R, TColor ABorderColor, TColor FillColor)
{
    if (!Canvas)
        return;
    // An unset fill leaves the canvas as it is, and clNone as border colour leaves out the lines.
    // The two are independent, so a box may have either one alone.
    if (!ColorUnset(FillColor))
        Canvas->fillRect(R, ColorToQColor(FillColor));
    if (ABorderColor == clNone)
        return;
    SetPen(*Canvas, ABorderColor);
    PolyLine(*Canvas, {{RectRight(R) - 1, R.y()}, {RectRight(R) - 1, RectBottom(R) - 1}, {R.x() - 1, RectBottom(R) - 1}});
}

// ---- TKFlatStyleExRender ----------------------------------------------------------------------

void TKFlatStyleExRender::DrawFooterBackground(TKCustomColumn *Column, const QRect &R)
{
    // The column's footer colour acts as a switch: when it is unset nothing is painted, and when
    // it is set the fixed shades below are used instead of it.
    if (!Canvas || !Column || ColorUnset(Column->Footer()->Color()))
        return;
    QPainter &C = *Canvas;
    C.fillRect(R, ColorToQColor(0x00D8E9EC));
    static const TColor Shades[9] = {0x00CADCDF, 0x00C0D6D9, 0x00C7DBDD, 0x00CDE1E3, 0x00D1E4E7,
                                     0x00D3E6EA, 0x00D4E8EB, 0x00D6E8EB, 0x00D6E8EB};
    // Nine one-pixel lines climb from the bottom edge over the flat fill, with Shades[0] lowest,
    // to form a shadow.
    for (int I = 0; I < 9; ++I) {
        SetPen(C, Shades[I]);
        Line(C, R.x(), RectBottom(R) - I, RectRight(R), RectBottom(R) - I);
    }
}

void TKFlatStyleExRender::FillFooterSplitter(QWidget *, const QRect &R)
{
    if (!Canvas)
        return;
    static const TColor Shades[5] = {0x00859395, 0x00B0BDBF, 0x00C5D4D7, 0x00D4E5E8, 0x00D9EBEE};
    // Five lines downward from the top of R, one shade each. Rows below the fifth are not painted,
    // and R's height is not consulted.
    for (int I = 0; I < 5; ++I) {
        SetPen(*Canvas, Shades[I]);
        Line(*Canvas, R.x(), R.y() + I, RectRight(R), R.y() + I);
    }
}

// ---- TKGlassyStyleRender ----------------------------------------------------------------------

void TKGlassyStyleRender::DrawFlatBox(TKCustomColumn *Column, const QRect &R, TColor ABorderColor, TColor FillColor)
{
    // The flat box comes first because the gloss is laid over its fill.
    TKFlatStyleExRender::DrawFlatBox(Column, R, ABorderColor, FillColor);
    if (!Canvas)
        return;
    // Leaves out the top row and the right and bottom lines, so the gloss does not paint over the
    // border just drawn. A box too small to have an inside gets no gloss.
    const QRect Inner = RectFromEdges(R.x(), R.y() + 1, RectRight(R) - 1, RectBottom(R) - 1);
    if (Inner.isEmpty())
        return;
    // The gloss is based on the render's header colour, or on the header colour chain when that is
    // unset, and not on FillColor.
    TColor Gloss = HeaderColor();
    if (ColorUnset(Gloss))
        Gloss = GetHeaderColor(Column);
    if (Shine)
        DrawGlassGlow(*Canvas, Inner, Gloss, ForeColor, BackColor, ShineColor, Brighten, GlowHeight);
    else
        DrawGlassGradient(*Canvas, Inner, Gloss, ForeColor, BackColor, GlowHeight);
}

// ---- Cell renders of the column kinds -----------------------------------------------------------

bool IsDarkColor(TColor Color)
{
    // Weighs the channels by perceived brightness, green most and blue least. Pure red comes to
    // about 76 and counts as dark; pure green comes to about 150 and counts as light.
    const QColor C = ColorToQColor(Color);
    return 0.299 * C.red() + 0.587 * C.green() + 0.114 * C.blue() <= 128;
}

namespace {
using KCellPaint::ImageListSize;
using KCellPaint::S;

// The small calendar drawn at the right end of editable date cells.
QImage MakeCalendarGlyph()
{
    // A new QImage holds undefined pixels, so it has to be cleared before painting. The
    // transparent ground lets the cell's colour show around the rings.
    QImage G(10, 10, QImage::Format_ARGB32_Premultiplied);
    G.fill(Qt::transparent);
    QPainter P(&G);
    P.fillRect(QRect(0, 1, 10, 9), QColor(0x40, 0x40, 0x40));
    P.fillRect(QRect(1, 4, 8, 5), Qt::white);
    P.fillRect(QRect(2, 0, 1, 2), QColor(0x40, 0x40, 0x40));
    P.fillRect(QRect(7, 0, 1, 2), QColor(0x40, 0x40, 0x40));
    // Sets six dots for the days, at x 2, 4 and 6 on rows 5 and 7.
    for (int Y = 5; Y <= 7; Y += 2)
        for (int X = 2; X <= 7; X += 2)
            P.fillRect(QRect(X, Y, 1, 1), QColor(0x40, 0x40, 0x40));
    return G;
}
} // namespace

void TKTextColumnRender::DrawText(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText)
{
    // The text area comes from GetTextRect, which the date and combo box renders redefine to keep
    // text away from their glyphs. Without a column the raw text is drawn.
    const QRect TR = GetTextRect(ARect);
    DrawCellText(ACanvas, FColumn ? FColumn->GetDisplayText(ARow, AText) : AText, TR);
}

void TKTextColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *)
{
    // The cast gives null for a missing column as well as for one of another kind, and then
    // nothing is drawn.
    if (dynamic_cast<TKTextColumn *>(FColumn))
        DrawText(ACanvas, ARow, ARect, AText);
}

void TKNumericColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *)
{
    if (dynamic_cast<TKNumberColumn *>(FColumn))
        DrawText(ACanvas, ARow, ARect, AText);
}

TKDateColumnRender::TKDateColumnRender(TKCustomColumn *AColumn) : TKTextColumnRender(AColumn)
{
    // Drawn once, when the first date render is built. QImage shares its pixels between copies, so
    // each further render costs almost nothing.
    static const QImage Calendar = MakeCalendarGlyph();
    Glyph = Calendar;
}

QRect TKDateColumnRender::GetTextRect(const QRect &ARect)
{
    QRect R = TKTextColumnRender::GetTextRect(ARect);
    // An editable cell gives up a square as wide as the cell is high at its right end, the place
    // where Paint centres the calendar: a cell 20 high loses 20 pixels of text width.
    if (FColumn && FColumn->Options().Contains(kcoCanEdit))
        R.setRight(R.right() - ARect.height());
    return R;
}

void TKDateColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *)
{
    if (FColumn && FColumn->Options().Contains(kcoCanEdit) && !Glyph.isNull()) {
        const int H = ARect.height();
        const int W = S(this, Glyph.width()), GH = S(this, Glyph.height());
        // Centred in the square at the right end: with a height of 20 and a glyph 10 wide at scale
        // 1, it starts 15 pixels before the right edge.
        DrawScaledGraphic(ACanvas, RectRight(ARect) - H + (H - W) / 2, ARect.y() + (H - GH) / 2, Glyph, true,
                          ScaleFactor);
    }
    DrawText(ACanvas, ARow, ARect, AText);
}

QRect TKComboBoxColumnRender::GetTextRect(const QRect &ARect)
{
    const QRect R = TKTextColumnRender::GetTextRect(ARect);
    auto *C = dynamic_cast<TKComboBoxColumn *>(FColumn);
    return C ? KCellPaint::DropDownTextRect(this, R, ARect, *C) : R;
}

void TKComboBoxColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText,
                                   QObject *AData)
{
    auto *C = dynamic_cast<TKComboBoxColumn *>(FColumn);
    if (!C)
        return;
    // In image-only mode the text is skipped, while the list image and the arrow are still
    // painted.
    if (C->DisplayMode() != kdmImageOnly)
        TKTextColumnRender::Paint(ACanvas, ARow, ARect, AText, AData);
    KCellPaint::PaintDropDownParts(this, ACanvas, ARect, *C, C->ImageIndex());
}

const QImage &TKCheckBoxColumnRender::CheckMark()
{
    // Built on the first call and then shared by all callers; the reference stays valid until the
    // program ends.
    static const QImage Mark = [] {
        QImage M(7, 7, QImage::Format_ARGB32_Premultiplied);
        M.fill(Qt::transparent);
        // A tick three pixels thick: down from the left, then up to the right.
        for (int X = 0; X < 7; ++X) {
            // Each column from 0 to 6 has its own case, so the -1 is always replaced. Column 2 is
            // the lowest point, filling rows 4 to 6, which just fits the 7 rows.
            int Top = -1;
            switch (X) {
            case 0: Top = 2; break;
            case 1: Top = 3; break;
            case 2: Top = 4; break;
            case 3: Top = 3; break;
            case 4: Top = 2; break;
            case 5: Top = 1; break;
            case 6: Top = 0; break;
            }
            for (int Y = Top; Y < Top + 3 && Y < 7; ++Y)
                M.setPixel(X, Y, qRgba(0, 0, 0, 255));
        }
        return M;
    }();
    return Mark;
}

void TKCheckBoxColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *)
{
    auto *C = dynamic_cast<TKCheckBoxColumn *>(FColumn);
    if (C && C->CheckVisibility(ARow))
        KCellPaint::PaintCheckBox(this, ACanvas, ARect, AText, *C);
}

void TKImageColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *)
{
    auto *C = dynamic_cast<TKImageColumn *>(FColumn);
    if (!C)
        return;
    bool Ok = false;
    // The cell text is the image's index. Blanks around it are ignored; empty text and text that
    // is not a number both become -1, which shows no image.
    int Index = (AText.isEmpty() ? QStringLiteral("-1") : AText).trimmed().toInt(&Ok);
    if (!Ok)
        Index = -1;
    if (C->Images().isEmpty() || Index < 0 || Index >= C->Images().size())
        return;
    bool Enabled = true;
    // The column's hook runs before the image is drawn. DrawImage checks the index against the
    // list again before reading from it.
    C->DoDrawImage(C->Index(), ARow, ACanvas, ARect, C->Images(), Index, Enabled);
    DrawImage(ACanvas, ARect, C->ScaleImages(), Enabled, Index, C->Images());
}

void TKImageColumnRender::DrawImage(QPainter &Canvas, const QRect &R, bool ScaleImages, bool Enabled, int Index,
                                    const QList<QImage> &Images)
{
    if (Images.isEmpty() || Index < 0 || Index >= Images.size())
        return;
    const QSize Z = ImageListSize(Images);
    const TAlignment A = FColumn ? FColumn->Alignment() : taLeftJustify;
    const TKVerticalAlignment V = FColumn ? FColumn->VerticalAlignment() : kvaMiddle;
    // The same size must serve for aligning and for drawing, so scaled images are aligned by their
    // scaled size and unscaled ones by their natural size. Without a column the image goes left
    // and middle.
    if (ScaleImages) {
        const QPoint P = AlignBoxInRect(S(this, Z.width()), S(this, Z.height()), 2, R, A, V);
        DrawScaledImageListImage(Canvas, P.x(), P.y(), Images, Index, Enabled, ScaleFactor);
    } else {
        const QPoint P = AlignBoxInRect(Z.width(), Z.height(), 2, R, A, V);
        DrawScaledImageListImage(Canvas, P.x(), P.y(), Images, Index, Enabled, 1.0f);
    }
}

// Finds the largest rectangle of the graphic's proportions that fits in R, centred in the
// direction with room to spare. A graphic 200 by 50 in an area 100 by 50 has ratios 0.5 and 1, so
// it becomes 100 by 25 and starts 13 pixels down. Small graphics are enlarged the same way.
QRect TKGraphicColumnRender::ProportionalRect(const QRect &R, const QSize &Graphic)
{
    // An empty graphic would lead to a division by zero below.
    if (Graphic.isEmpty())
        return QRect();
    const double RW = double(R.width()) / Graphic.width();
    const double RH = double(R.height()) / Graphic.height();
    const double F = RH > RW ? RW : RH;
    const int W = KRound(Graphic.width() * F), H = KRound(Graphic.height() * F);
    int Left = R.x(), Top = R.y();
    if (RH > RW)
        Top = R.y() + R.height() / 2 - H / 2;
    else
        Left = R.x() + R.width() / 2 - W / 2;
    return QRect(Left, Top, W, H);
}

void TKGraphicColumnRender::DrawGraphic(QPainter &Canvas, const QRect &R, const QImage &Graphic, int Margin,
                                        int BorderWidth, bool Stretch)
{
    if (Graphic.isNull() || Graphic.size().isEmpty())
        return;
    const QRect IR = R.adjusted(Margin, Margin, -Margin, -Margin);
    if (BorderWidth > 0) {
        const QColor B = ColorToQColor(Highlighted ? clHighlightText : clBtnFace);
        QRect F = IR;
        // Each round grows the frame by one pixel outside the image area, into the margin. The
        // border stays within the cell as long as BorderWidth does not exceed Margin.
        for (int I = 0; I < BorderWidth; ++I) {
            F.adjust(-1, -1, 1, 1);
            Canvas.fillRect(QRect(F.x(), F.y(), F.width(), 1), B);
            Canvas.fillRect(QRect(F.x(), RectBottom(F) - 1, F.width(), 1), B);
            Canvas.fillRect(QRect(F.x(), F.y(), 1, F.height()), B);
            Canvas.fillRect(QRect(RectRight(F) - 1, F.y(), 1, F.height()), B);
        }
    }
    // Stretching fills the area regardless of proportions; otherwise the aspect ratio is kept.
    Canvas.drawImage(Stretch ? IR : ProportionalRect(IR, Graphic.size()), Graphic);
}

void TKHTMLColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *)
{
    auto *C = dynamic_cast<TKHTMLColumn *>(FColumn);
    if (!C)
        return;
    // The column's two tag strings are joined to the cell text before parsing, so markup in them
    // takes effect on the whole cell.
    DrawHTMLText(ACanvas, ARow, C->TagBefore() + AText + C->TagAfter(), ARect);
}

// Reads the text one character at a time, either inside or outside a tag. Text collects in Pending
// and is drawn as soon as a tag opens, so it still gets the font and pen in force before that tag.
// X and Y are the top left of the next run; lines change at a break tag and are not wrapped.
void TKHTMLColumnRender::DrawHTMLText(QPainter &ACanvas, int ARow, const QString &AText, const QRect &ARect)
{
    int X = ARect.x() + 2, Y = ARect.y() + 1, LineHeight = 0;
    bool InTag = false, Closing = false, InAttribute = false, InValue = false, Applied = false;
    QString Tag, Attribute, Value, Pending;
    // Tags change the painter's font and pen; the matching restore keeps these changes out of the
    // next cell.
    ACanvas.save();
    ACanvas.setBrush(Qt::NoBrush);
    auto Flush = [&] {
        if (Pending.isEmpty())
            return;
        // Measured anew for each run because a tag may have changed the font. Y is the top of the
        // line, so the ascent is added to reach the baseline; LineHeight keeps the tallest run for
        // the next line break.
        const QFontMetrics M(ACanvas.font());
        ACanvas.drawText(X, Y + M.ascent(), Pending);
        X += M.horizontalAdvance(Pending);
        LineHeight = qMax(LineHeight, M.height());
        Pending.clear();
    };
    // Runs at each space and at the closing bracket, thus once per attribute. A font tag with
    // color and size is applied three times: without an attribute, with color, then with size.
    // Applied lets just the first of these change the nesting counter.
    auto Apply = [&] {
        ApplyHTMLTag(ACanvas, ARow, ARect, Tag, Attribute, Value, Closing, !Applied, X, Y, LineHeight);
        Applied = true;
    };
    for (const QChar Ch : AText) {
        if (!InTag) {
            if (Ch == QLatin1Char('<')) {
                InTag = true;
                Tag.clear();
                Attribute.clear();
                Value.clear();
                Applied = false;
                Flush();
            } else {
                Pending.append(Ch);
            }
            continue;
        }
        if (Ch == QLatin1Char('>')) {
            Apply();
            InTag = Closing = InAttribute = InValue = false;
        } else if (Ch == QLatin1Char(' ')) {
            // A space ends the tag name or the previous attribute, so what has been gathered is
            // applied before the buffers are emptied for the next one.
            Apply();
            Attribute.clear();
            Value.clear();
            InValue = false;
            InAttribute = true;
        } else if (Ch == QLatin1Char('=')) {
            InValue = true;
            InAttribute = false;
            Value.clear();
        } else if (Ch == QLatin1Char('/')) {
            Closing = true;
        } else if (InValue) {
            Value.append(Ch);
        } else if (InAttribute) {
            Attribute.append(Ch);
        } else {
            Tag.append(Ch);
        }
    }
    // Draws the text after the last tag. A tag still open at the end of the string is dropped
    // without being applied or shown.
    Flush();
    ACanvas.restore();
}

namespace OrbelRenders {

// The tags the HTML column knows, by their counter's index.
enum THTMLTag { htNone, htLink, htBold, htBreak, htFont, htItalic, htUnderline, htStrike };

// Compares without regard to case. The two strike-out spellings give the same kind and so share
// one counter.
THTMLTag HTMLTagOf(const QString &Tag)
{
    static const struct
    {
        const char *Name;
        THTMLTag Kind;
    } Tags[] = {{"a", htLink},   {"b", htBold},      {"br", htBreak}, {"font", htFont},
                {"i", htItalic}, {"u", htUnderline}, {"s", htStrike}, {"strike", htStrike}};
    const QString T = Tag.toLower();
    for (const auto &Row : Tags)
        if (T == QLatin1String(Row.Name))
            return Row.Kind;
    return htNone;
}

} // namespace OrbelRenders

void TKHTMLColumnRender::ApplyHTMLTag(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &Tag,
                                      const QString &Attribute, QString Value, bool Closing, bool FirstApplication,
                                      int &X, int &Y, int &LineHeight)
{
    using namespace OrbelRenders;
    const THTMLTag Kind = HTMLTagOf(Tag);
    // An unknown tag has no effect, though its characters are still kept out of the visible text.
    if (Kind == htNone)
        return;
    // Removes one double quote at each end, so quoted and bare attribute values are treated alike.
    if (Value.startsWith(QLatin1Char('"')))
        Value.remove(0, 1);
    if (Value.endsWith(QLatin1Char('"')))
        Value.chop(1);
    // Counts how deeply a tag is nested, and the effect lasts while the count is at least 1. Two
    // opening bold tags and one closing give 1, still bold; the second closing gives 0.
    if (FirstApplication)
        FCounters[Kind] += Closing ? -1 : 1;
    const bool On = FCounters[Kind] >= 1;
    QFont F = ACanvas.font();
    switch (Kind) {
    case htLink:
        F.setUnderline(On);
        ACanvas.setPen(ColorToQColor(On ? TColor(0x00FF0000) : clWindowText));
        break;
    case htBold:
        F.setBold(On);
        break;
    case htItalic:
        F.setItalic(On);
        break;
    case htUnderline:
        F.setUnderline(On);
        break;
    case htStrike:
        F.setStrikeOut(On);
        break;
    case htBreak:
        // Moves down by the tallest run of the line just finished and back to the left start,
        // which must match the starting X in DrawHTMLText. The font is unchanged, hence the early
        // return.
        Y += LineHeight;
        LineHeight = 0;
        X = ARect.x() + 2;
        return;
    case htFont:
        if (Closing) {
            // Closing a font tag goes straight back to the column's font and colour. When there is
            // no column, the reference keeps the temporary default font alive to the end of this
            // block.
            const TKFont &CF = FColumn ? FColumn->Font() : TKFont();
            ACanvas.setFont(CF);
            ACanvas.setPen(ColorToQColor(CF.Color));
            return;
        }
        // Name and size are changed in F, which the setFont at the end puts into effect; a colour
        // goes directly to the pen.
        ApplyFontAttribute(ACanvas, ARow, ARect, Attribute.toLower(), Value, F);
        break;
    default:
        break;
    }
    ACanvas.setFont(F);
}

// A <font> tag's colour (the selection's text colour on a selected row), name or size.
void TKHTMLColumnRender::ApplyFontAttribute(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &A,
                                            QString Value, QFont &F)
{
    if (A == QLatin1String("color")) {
        // On a selected row the markup's colour is ignored, as it might not be readable against
        // the selection.
        if (Selected) {
            ACanvas.setPen(ColorToQColor(HighlightedTextColor));
        } else {
            if (OnHTMLFontColor)
                OnHTMLFontColor(nullptr, ACanvas, ARow, ARect, Value);
            const TColor C = HTMLColorToColor(Value);
            // A value that yields clNone leaves the current pen in place.
            if (C != clNone)
                ACanvas.setPen(ColorToQColor(C));
        }
    } else if (A == QLatin1String("name")) {
        F.setFamily(Value);
    } else if (A == QLatin1String("size")) {
        bool Ok = false;
        const int Size = Value.toInt(&Ok);
        // Text that is not a whole number raises an exception, while zero and negative sizes are
        // passed over and keep the present size.
        if (!Ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Value));
        if (Size > 0)
            F.setPointSize(Size);
    }
}

// Paints from back to front: level lines, expand box, then the text. The text comes after restore,
// so it does not inherit the pens and brushes used for the lines.
void TKTreeColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *)
{
    auto *C = dynamic_cast<TKTreeColumn *>(FColumn);
    if (!C)
        return;
    const int H = ARect.height();
    ACanvas.save();
    const QColor Gray = ColorToQColor(clGrayText);
    if (C->ShowLines()) {
        ACanvas.setPen(Gray);
        int XLast = ARect.x();
        for (int K = 0; K < Level; ++K) {
            // One vertical line per level, 19 pixels apart and starting 6 in, both scaled. Level 2
            // at scale 1 gives x 6 and 25. The lines span the full cell height so that they join
            // those of the rows above and below.
            XLast = ARect.x() + K * S(this, 19) + S(this, 6);
            ACanvas.drawLine(XLast, ARect.y(), XLast, RectBottom(ARect) - 1);
        }
        if (Level > 0) {
            const int Y = KRound(ARect.y() + H / 2.0) - S(this, 1);
            // The short branch starts at the innermost vertical line, the last one set in the
            // loop, so it is drawn just when there is at least one level.
            ACanvas.drawLine(XLast, Y, XLast + S(this, 15) - 1, Y);
        }
    }
    if (C->CheckVisibility(ChildCount, ARow)) {
        QRect B = C->GetTreeBoxRect(ARect, Level);
        // Odd sides give the box a true middle pixel, so the plus sign can be centred: a width of
        // 10 becomes 11.
        if (B.width() % 2 == 0)
            B.setWidth(B.width() + 1);
        if (B.height() % 2 == 0)
            B.setHeight(B.height() + 1);
        if (C->ShowLines() && Expanded) {
            ACanvas.setPen(Gray);
            // Links an expanded node to its children: the line goes from below the box to the
            // bottom of the cell.
            ACanvas.drawLine(B.x() + S(this, 4), RectBottom(B), B.x() + S(this, 4), RectBottom(ARect) - 1);
        }
        const int ImageIndex = Expanded ? C->CollaspeImageIndex() : C->ExpandImageIndex();
        const QList<QImage> &L = C->Images();
        // Three ways to draw the box, in order of preference: the system theme, the column's image
        // for the current state if its index is valid, and a hand-drawn box.
        if (ThemesActive() && C->UseTheme) {
            DrawThemedBackground(Handle, ACanvas, B, QStringLiteral("treeview"), 2, Expanded ? 2 : 1);
        } else if (!L.isEmpty() && ImageIndex >= 0 && ImageIndex < L.size()) {
            if (C->ScaleImages())
                DrawScaledImageListImage(ACanvas, B.x(), B.y(), L, ImageIndex, true, ScaleFactor);
            else
                ACanvas.drawImage(B.x(), B.y(), L.at(ImageIndex));
        } else {
            // Shrinks the area to about 8 scaled pixels. A box 19 wide gets an inset of 5 and ends
            // up 9 wide, with its middle at offset 4.
            const int Inset = (B.width() - S(this, 8)) / 2;
            B.adjust(Inset, Inset, -Inset, -Inset);
            ACanvas.setBrush(Qt::white);
            ACanvas.setPen(Gray);
            // An outlined rectangle covers one pixel more than its given size, hence the minus one
            // on both sides.
            ACanvas.drawRect(QRect(B.x(), B.y(), B.width() - 1, B.height() - 1));
            ACanvas.setPen(Qt::black);
            const int MidX = B.x() + B.width() / 2, MidY = B.y() + B.height() / 2;
            ACanvas.drawLine(B.x() + S(this, 2), MidY, RectRight(B) - S(this, 2) - 1, MidY);
            // The upright stroke turns the minus into a plus, so just collapsed nodes get it.
            if (!Expanded)
                ACanvas.drawLine(MidX, B.y() + S(this, 2), MidX, RectBottom(B) - S(this, 2) - 1);
        }
    }
    ACanvas.restore();
    DrawCellText(ACanvas, C->GetDisplayText(ARow, AText), GetTextRect(ARect));
}

// ---- Parts shared with the data-aware renders ------------------------------------------------

void KCellPaint::PaintCheckBox(const TKColumnRender *R, QPainter &ACanvas, const QRect &ARect, const QString &AText,
                               const TKCheckBoxLook &Box)
{
    // The alignment and the checked text come from the column without a null test, so callers must
    // make sure the render has one.
    const TKCustomColumn *C = R->Column();
    const QList<QImage> &L = Box.Images();
    int W, H;
    // The box size comes from the fixed size if it is at least 1, else from the image list, else
    // from a default of 13, each scaled as its source requires.
    if (Box.CheckBoxSize >= 1) {
        W = H = S(R, Box.CheckBoxSize);
    } else if (!L.isEmpty()) {
        const QSize Z = ImageListSize(L);
        W = Box.ScaleImages ? S(R, Z.width()) : Z.width();
        H = Box.ScaleImages ? S(R, Z.height()) : Z.height();
    } else {
        W = H = S(R, 13);
    }
    QPoint P = AlignBoxInRect(W, H, 1, ARect, C->Alignment(), C->VerticalAlignment());
    // A position before the canvas origin is moved back to the cell's own left or top edge.
    if (P.x() < 0)
        P.setX(ARect.x());
    if (P.y() < 0)
        P.setY(ARect.y());
    ACanvas.save();
    // The framed box is drawn just for a fixed size; without one, the state image or the tick
    // stands alone.
    if (Box.CheckBoxSize >= 1) {
        ACanvas.setBrush(ColorToQColor(Box.BoxColor));
        ACanvas.setPen(ColorToQColor(Box.BorderColor));
        ACanvas.drawRect(QRect(P.x(), P.y(), W - 1, H - 1));
    }
    // Compared without regard to case; text that differs from the checked text, empty text
    // included, counts as unchecked unless the checked text is empty too.
    const bool Checked = AText.compare(C->CheckedText(), Qt::CaseInsensitive) == 0;
    // Images replace the built-in tick entirely: with a list present, an index outside it draws no
    // mark at all, even when checked.
    if (!L.isEmpty()) {
        const int Index = Checked ? Box.CheckImageIndex : Box.ImageIndex;
        if (Index >= 0 && Index < L.size()) {
            const QSize Z = ImageListSize(L);
            // Centred in the box: a state image as large as the box covers it.
            if (Box.ScaleImages) {
                const int IW = S(R, Z.width()), IH = S(R, Z.height());
                DrawScaledImageListImage(ACanvas, P.x() + (W - IW) / 2, P.y() + (H - IH) / 2, L, Index, true,
                                         R->ScaleFactor);
            } else {
                ACanvas.drawImage(P.x() + (W - Z.width()) / 2, P.y() + (H - Z.height()) / 2, L.at(Index));
            }
        }
    } else if (Checked) {
        const QImage &M = TKCheckBoxColumnRender::CheckMark();
        if (Box.ScaleImages) {
            const int GW = S(R, M.width()), GH = S(R, M.height());
            // Centred in the box: a 7 pixel tick in a box of 13 at scale 1 sits 3 pixels in from
            // the left and top.
            DrawScaledGraphic(ACanvas, P.x() + (W - GW) / 2, P.y() + (H - GH) / 2, M, true, R->ScaleFactor);
        } else {
            ACanvas.drawImage(P.x() + (W - M.width()) / 2, P.y() + (H - M.height()) / 2, M);
        }
    }
    ACanvas.restore();
}

// Computes the text area that matches PaintDropDownParts, so the two must change together: room on
// the left for the list image and, when editable, a square on the right for the arrow.
QRect KCellPaint::DropDownTextRect(const TKColumnRender *R, QRect TextRect, const QRect &ARect,
                                   const TKColumnDropDownList &List)
{
    if (!List.Images().isEmpty() && List.DisplayMode() != kdmTextOnly)
        TextRect.setLeft(TextRect.left() + ImageListSize(List.Images()).width() + 11);
    if (R->Column()->Options().Contains(kcoCanEdit))
        TextRect.setRight(TextRect.right() - ARect.height());
    return TextRect;
}

void KCellPaint::PaintDropDownParts(const TKColumnRender *R, QPainter &ACanvas, const QRect &ARect,
                                    const TKColumnDropDownList &List, int ImageIndex)
{
    const int H = ARect.height();
    if (List.DisplayMode() != kdmTextOnly && !List.Images().isEmpty()) {
        const QList<QImage> &L = List.Images();
        // Centred by its own height. An index outside the list shows no image, though the room for
        // it stays reserved.
        if (ImageIndex >= 0 && ImageIndex < L.size())
            ACanvas.drawImage(ARect.x() + 4, ARect.y() + (H - L.at(ImageIndex).height()) / 2, L.at(ImageIndex));
    }
    if (R->Column()->Options().Contains(kcoCanEdit)) {
        // The arrow is 2 B wide and B high. With a cell 20 high and B at 3, it starts 13 pixels
        // before the right edge and 8 below the top.
        const int B = S(R, 3);
        const int X = RectRight(ARect) - H + (H - B) / 2 - 1;
        const int Y = ARect.y() + (H - B - 5) / 2 + 2;
        // White on a dark cell background and black on a light one, so the arrow stays visible in
        // selected rows too.
        const QColor Mark = IsDarkColor(R->BkColor) ? QColor(Qt::white) : QColor(Qt::black);
        ACanvas.save();
        ACanvas.setPen(Mark);
        ACanvas.setBrush(Mark);
        ACanvas.drawPolygon(QPolygon({QPoint(X, Y), QPoint(X + B, Y + B), QPoint(X + 2 * B, Y)}));
        ACanvas.restore();
    }
}
