/*
 * Implements the grid's columns, their header and footer parts, the collection that lays them out,
 * and the drawing of cell text. The collection keeps two lists: FItems gives a column its index,
 * FPositions its place on screen. UpdateColumns derives left edges, visible indexes and the fixed
 * width from FPositions, so it has to run after a change of width, visibility or order;
 * ResizeColumns spreads the free width over the auto-size columns. Column setters report through
 * Notify to registered listeners and through Changed to the collection's OnColumnChange. Deleting
 * a column also takes it out of its collection.
 */
#include "Grid/OrbelColumns.h"

#include "Editors/OrbelEdit.h"
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelCustomGridControl.h"

#include <QFontMetrics>
#include <initializer_list>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QVarLengthArray>
#include <cmath>
#include <QPainter>
#include <QPolygon>
#include <QWidget>

// ---- TKColumnPart ---------------------------------------------------------------------------

TKColumnPart::TKColumnPart(TKCustomColumn *AColumn, TColor AColor)
    : FColumn(AColumn), FColor(AColor), FFont(DefaultKFont()), FGroupTitleFont(DefaultKFont())
{
}

TKColumnPart::~TKColumnPart() = default;

// Goes through the setters, so each value that differs raises its own refresh or event, while
// equal values stay quiet.
void TKColumnPart::Assign(const TKColumnPart &Source)
{
    if (&Source == this)
        return;
    SetAlignment(Source.FAlignment);
    SetCaption(Source.FCaption);
    SetColor(Source.FColor);
    SetDisplayMode(Source.FDisplayMode);
    SetFont(Source.FFont);
    SetGroupTitleFont(Source.FGroupTitleFont);
}

// The request travels from the part to its column, on to the collection and from there to the
// grid. It ends quietly where one of these links is null.
void TKColumnPart::RefreshColumn()
{
    if (FColumn)
        FColumn->Refresh(kgaNone);
}

void TKColumnPart::DoChange()
{
    if (OnChange)
        OnChange(FColumn);
}

// Listeners of the column learn of a new caption by kcnCaptionChange, sent after the field is
// stored and before the repaint. OnChange is not raised here.
void TKColumnPart::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    if (FColumn)
        FColumn->Notify(kcnCaptionChange);
    RefreshColumn();
}

void TKColumnPart::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    RefreshColumn();
}

// Generates setters that ignore an unchanged value and otherwise store it, repaint and raise
// OnChange, in that order, so that both steps already see the new value. Setters that follow other
// rules are written out by hand.
#define KPART_SETTER(Name, Type, Field)                                                                          \
    void TKColumnPart::Set##Name(Type Value)                                                                     \
    {                                                                                                            \
        if (Field == Value)                                                                                      \
            return;                                                                                              \
        Field = Value;                                                                                           \
        RefreshColumn();                                                                                         \
        DoChange();                                                                                              \
    }

KPART_SETTER(Alignment, TAlignment, FAlignment)
KPART_SETTER(VerticalAlignment, TKVerticalAlignment, FVerticalAlignment)
KPART_SETTER(DisplayMode, TKDisplayMode, FDisplayMode)
KPART_SETTER(GroupTitle, const QString &, FGroupTitle)
KPART_SETTER(GroupID, int, FGroupID)
KPART_SETTER(Margin, int, FMargin)
KPART_SETTER(ImageIndex, int, FImageIndex)
KPART_SETTER(ScaleImages, bool, FScaleImages)
#undef KPART_SETTER

void TKColumnPart::SetImages(const QList<QImage> &Value)
{
    // The lists are not compared, so each call repaints and raises OnChange, even when the images
    // are the same.
    FImages = Value;
    RefreshColumn();
    DoChange();
}

void TKColumnPart::SetFont(const TKFont &Value)
{
    if (FFont == Value)
        return;
    // No repaint is requested directly. For a part built by a column, OnChange leads to
    // PartChanged, which reports the new font to the collection.
    FFont = Value;
    DoChange();
}

void TKColumnPart::SetGroupTitleFont(const TKFont &Value)
{
    if (FGroupTitleFont == Value)
        return;
    FGroupTitleFont = Value;
    DoChange();
}

void TKColumnPart::SetPicture(const QImage &Value)
{
    FPicture = Value;
    // A plain bitmap becomes transparent in the colour of its bottom-left pixel.
    if (!FPicture.isNull() && !FPicture.hasAlphaChannel()) {
        // ARGB32 stores one QRgb per pixel, which the raw access to the scan lines relies on.
        // Setting the alpha bits in both the key and the pixel makes this a comparison of colour
        // alone, and a match is written as 0, fully transparent. An image that already has an
        // alpha channel skips this block.
        QImage Img = FPicture.convertToFormat(QImage::Format_ARGB32);
        const QRgb Key = Img.pixel(0, Img.height() - 1) | 0xFF000000u;
        for (int Y = 0; Y < Img.height(); ++Y) {
            auto *Line = reinterpret_cast<QRgb *>(Img.scanLine(Y));
            for (int X = 0; X < Img.width(); ++X)
                if ((Line[X] | 0xFF000000u) == Key)
                    Line[X] = 0;
        }
        FPicture = Img;
    }
    DoChange();
}

// Changes the fonts in place by M / D and raises no event. The column's ChangeScale calls it for
// the header and the footer.
void TKColumnPart::ScaleFonts(int M, int D)
{
    FFont.Scale(M, D);
    FGroupTitleFont.Scale(M, D);
}

TKColumnHeader::TKColumnHeader(TKCustomColumn *AColumn) : TKColumnPart(AColumn, clDefault) {}

void TKColumnHeader::SetOrientation(TKHeaderOrientation Value)
{
    if (FOrientation == Value)
        return;
    FOrientation = Value;
    if (FColumn)
        FColumn->Refresh(kgaHeader);
    DoChange();
}

TKColumnFooter::TKColumnFooter(TKCustomColumn *AColumn) : TKColumnPart(AColumn, clWindow) {}

// The source may be any part. A header passes on just the shared values; the formula kind is taken
// over from another footer alone.
void TKColumnFooter::Assign(const TKColumnPart &Source)
{
    TKColumnPart::Assign(Source);
    if (auto *F = dynamic_cast<const TKColumnFooter *>(&Source))
        SetFormulaKind(F->FFormulaKind);
}

void TKColumnFooter::SetFormulaKind(TKFormulaKind Value)
{
    if (FFormulaKind == Value)
        return;
    FFormulaKind = Value;
    DoChange();
}

void TKColumnFooter::SetFormulaValue(double Value)
{
    // Also a change between NaN and a number, which never compare equal.
    if (FFormulaValue == Value)
        return;
    // Storing NaN over NaN gets here too, so OnChange is raised again on each such call.
    FFormulaValue = Value;
    DoChange();
}

void TKColumnFooter::SetDisplayFormat(const QString &Value)
{
    if (FDisplayFormat == Value)
        return;
    FDisplayFormat = Value;
    DoChange();
}

// ---- Render and handler --------------------------------------------------------------------

TKColumnElement::~TKColumnElement() = default;

namespace {
// Glyphs and advances of the Latin range of one font on one device.
struct TGlyphCache
{
    // The arrays are indexed by character code and cover 592 characters, up to U+024F. Glyph index
    // 0 means that the font has no glyph for the character.
    static constexpr int Range = 0x250;
    QRawFont Raw;
    int Ascent = 0;
    int Height = 0;
    bool Underline = false, StrikeOut = false, Overline = false;
    quint32 Glyph[Range];
    qreal Advance[Range];
    QVarLengthArray<quint32, 3> Ellipsis;
    QVarLengthArray<qreal, 3> EllipsisAdvance;
    qreal EllipsisWidth = 0;
};

// Looks in two places. The font, device and resolution of the previous call are compared first, so
// a run of cells in one font does not build the string key; after that the hash is asked. The
// returned pointer is valid until a later call empties the cache, so fetch it again for each text
// instead of keeping it.
TGlyphCache *GlyphCacheFor(const QFont &Font, QPaintDevice *Device)
{
    static QFont LastFont;
    static QPaintDevice *LastDevice = nullptr;
    static int LastDpi = 0;
    static TGlyphCache *Last = nullptr;
    const int Dpi = Device ? Device->logicalDpiY() : 0;
    if (Last && Device == LastDevice && Dpi == LastDpi && Font == LastFont)
        return Last;

    // Kept for the whole run and never destroyed: freed at exit, the caches'
    // fonts would outlive the application's font database, and a hash of
    // pointers destroyed at exit loses them (the leak check reports it).
    static auto &Caches = *new QHash<QString, TGlyphCache *>;
    const QString Key = Font.key() + QLatin1Char('@') + QString::number(Dpi);
    TGlyphCache *C = Caches.value(Key);
    if (!C) {
        // At 64 entries the whole cache is dropped, not just the oldest entry. Last may then point
        // at a deleted entry, but it is replaced before the function returns.
        if (Caches.size() >= 64) {
            qDeleteAll(Caches);
            Caches.clear();
        }
        C = new TGlyphCache;
        const QFont OnDevice = Device ? QFont(Font, Device) : Font;
        C->Raw = QRawFont::fromFont(OnDevice);
        const QFontMetrics M(OnDevice);
        C->Ascent = M.ascent();
        C->Height = M.height();
        C->Underline = Font.underline();
        C->StrikeOut = Font.strikeOut();
        C->Overline = Font.overline();
        QString All;
        All.reserve(TGlyphCache::Range);
        for (int I = 0; I < TGlyphCache::Range; ++I)
            All.append(QChar(char16_t(I)));
        int N = TGlyphCache::Range;
        // The arrays have no initialisers of their own, so they are cleared for the case that the
        // raw font is invalid or the lookup fails.
        std::fill(std::begin(C->Glyph), std::end(C->Glyph), 0u);
        std::fill(std::begin(C->Advance), std::end(C->Advance), 0.0);
        if (C->Raw.isValid() && C->Raw.glyphIndexesForChars(All.constData(), TGlyphCache::Range, C->Glyph, &N)) {
            QPointF Advances[TGlyphCache::Range];
            C->Raw.advancesForGlyphIndexes(C->Glyph, Advances, TGlyphCache::Range);
            for (int I = 0; I < TGlyphCache::Range; ++I)
                C->Advance[I] = Advances[I].x();
            // The font's own ellipsis character is preferred; a font without it gets three full
            // stops. EllipsisWidth is the sum of the advances either way, so stops 3 pixels wide
            // give 9.
            quint32 Dots = 0;
            int One = 1;
            const QChar Ellipsis(char16_t(0x2026));
            if (C->Raw.glyphIndexesForChars(&Ellipsis, 1, &Dots, &One) && Dots != 0) {
                QPointF A;
                C->Raw.advancesForGlyphIndexes(&Dots, &A, 1);
                C->Ellipsis.append(Dots);
                C->EllipsisAdvance.append(A.x());
            } else {
                for (int I = 0; I < 3; ++I) {
                    C->Ellipsis.append(C->Glyph[int('.')]);
                    C->EllipsisAdvance.append(C->Advance[int('.')]);
                }
            }
            for (qreal A : C->EllipsisAdvance)
                C->EllipsisWidth += A;
        }
        Caches.insert(Key, C);
    }
    LastFont = Font;
    LastDevice = Device;
    LastDpi = Dpi;
    Last = C;
    return C;
}

// Draws a single line of text from cached glyphs; answers False (nothing
// drawn) when the text needs the full text engine.
bool DrawCachedGlyphs(QPainter &ACanvas, const QString &S, const QRect &ARect, TAlignment Alignment,
                      TKVerticalAlignment VAlign, bool Ellipsis, const QColor &Back)
{
    TGlyphCache *G = GlyphCacheFor(ACanvas.font(), ACanvas.device());
    if (!G || !G->Raw.isValid())
        return false;
    // The buffers are static to spare an allocation for each cell, which also means that two
    // threads must not draw through here at once. The 3 extra places hold an ellipsis made of
    // three stops, the longest there is.
    static QVarLengthArray<quint32, 128> Glyphs;
    static QVarLengthArray<QPointF, 128> Positions;
    const int N = int(S.size());
    Glyphs.resize(N + 3);
    Positions.resize(N + 3);
    qreal W = 0;
    const QChar *Chars = S.constData();
    for (int K = 0; K < N; ++K) {
        const char16_t C = Chars[K].unicode();
        // A character beyond the range, a control character such as a tab, or one without a glyph
        // sends the whole text to the full text engine. Nothing has been painted at this point, so
        // the caller can start afresh.
        if (C >= TGlyphCache::Range || C < 0x20 || G->Glyph[C] == 0)
            return false;
        Glyphs[K] = G->Glyph[C];
        Positions[K] = QPointF(W, 0);
        W += G->Advance[C];
    }
    int Count = N;
    if (Ellipsis && W > ARect.width()) {
        // As many glyphs as fit together with the ellipsis.
        const qreal Room = ARect.width() - G->EllipsisWidth;
        while (Count > 0 && Positions[Count - 1].x() + G->Advance[Chars[Count - 1].unicode()] > Room)
            --Count;
        W = Count > 0 ? Positions[Count - 1].x() + G->Advance[Chars[Count - 1].unicode()] : 0;
        for (int I = 0; I < G->Ellipsis.size(); ++I) {
            Glyphs[Count] = G->Ellipsis[I];
            Positions[Count] = QPointF(W, 0);
            W += G->EllipsisAdvance[I];
            ++Count;
        }
    }
    // Rounded up, so that a fractional advance at the end still counts for the background and for
    // the clip test.
    const int Width = int(std::ceil(W));
    int X = ARect.x();
    if (Alignment == taRightJustify)
        X = ARect.x() + ARect.width() - Width;
    else if (Alignment == taCenter)
        X = ARect.x() + (ARect.width() - Width) / 2;
    int Y = ARect.y();
    if (VAlign == kvaMiddle)
        Y = ARect.y() + (ARect.height() - G->Height) / 2;
    else if (VAlign == kvaBottom)
        Y = ARect.y() + ARect.height() - G->Height;
    if (Back.isValid())
        ACanvas.fillRect(QRect(X, Y, Width, G->Height).intersected(ARect), Back);
    // Text that fits needs no clipping, which saves a save and restore of the painter for the
    // common cell.
    const bool Clip = Width > ARect.width() || G->Height > ARect.height();
    if (Clip) {
        ACanvas.save();
        ACanvas.setClipRect(ARect, Qt::IntersectClip);
    }
    QGlyphRun Run;
    Run.setRawFont(G->Raw);
    // setRawData does not copy the arrays: the run reads the static buffers, so they must stay
    // unchanged until drawGlyphRun has returned.
    Run.setRawData(Glyphs.constData(), Positions.constData(), Count);
    Run.setUnderline(G->Underline);
    Run.setStrikeOut(G->StrikeOut);
    Run.setOverline(G->Overline);
    ACanvas.drawGlyphRun(QPointF(X, Y + G->Ascent), Run);
    if (Clip)
        ACanvas.restore();
    ACanvas.setBrush(Qt::SolidPattern);
    return true;
}
} // namespace

// Keeps 2 pixels free on the left and the right; a cell 100 pixels wide leaves 96 for the text.
QRect TKColumnRender::GetTextRect(const QRect &ARect)
{
    return ARect.adjusted(2, 0, -2, 0);
}

// There are three ways to draw. Word wrap goes to DrawCanvasText, a single line is offered to the
// glyph cache, and what the cache declines is measured and drawn with the painter's own font
// metrics. Without a column the text sits at the top left and is shortened with an ellipsis. Each
// way that draws leaves the brush solid.
void TKColumnRender::DrawCellText(QPainter &ACanvas, const QString &AText, const QRect &ARect)
{
    if (AText.isEmpty() || ARect.width() <= 0 || ARect.height() <= 0)
        return;
    TAlignment Alignment = taLeftJustify;
    TKVerticalAlignment VAlign = kvaTop;
    TKWrapKind Wrap = kwkEllipsis;
    if (FColumn) {
        Alignment = FColumn->Alignment();
        VAlign = FColumn->VerticalAlignment();
        Wrap = FColumn->WrapKind();
    }
    const QColor Back = TextBkColor == clNone ? QColor() : ColorToQColor(TextBkColor);

    if (Wrap == kwkWordWrap) {
        quint32 Flags = DT::NoPrefix | DT::WordBreak;
        if (Alignment == taRightJustify)
            Flags |= DT::Right;
        else if (Alignment == taCenter)
            Flags |= DT::Center;
        if (BidiMode)
            Flags |= DT::RtlReading;
        QRect R = ARect;
        ACanvas.setBrush(Back.isValid() ? QBrush(Back) : QBrush(Qt::NoBrush));
        DrawCanvasText(ACanvas, R, AText, Flags);
        ACanvas.setBrush(Qt::SolidPattern);
        return;
    }

    QString S = AText;
    if (S.contains(QLatin1Char('\n')) || S.contains(QLatin1Char('\r'))) {
        // The CR LF pair has to be replaced first; handled one character at a time it would leave
        // two blanks instead of one.
        S.replace(QLatin1String("\r\n"), QLatin1String(" "));
        S.replace(QLatin1Char('\r'), QLatin1Char(' '));
        S.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    // The single-line case is the hot path of every grid paint: Latin text is
    // measured and drawn from cached glyphs, without a layout pass. The
    // glyphs carry no line, so struck-out or underlined text is drawn whole.
    const bool Decorated = ACanvas.font().strikeOut() || ACanvas.font().underline();
    if (!BidiMode && !Decorated && DrawCachedGlyphs(ACanvas, S, ARect, Alignment, VAlign, Wrap == kwkEllipsis, Back))
        return;

    const QFontMetrics Metrics = ACanvas.fontMetrics();
    int W = Metrics.horizontalAdvance(S);
    if (Wrap == kwkEllipsis && W > ARect.width()) {
        // In right-to-left mode the text is cut at its left end. The width is measured again
        // because alignment, background and the clip test all depend on the shortened text.
        S = Metrics.elidedText(S, BidiMode ? Qt::ElideLeft : Qt::ElideRight, ARect.width());
        W = Metrics.horizontalAdvance(S);
    }
    int X = ARect.x();
    if (Alignment == taRightJustify)
        X = ARect.x() + ARect.width() - W;
    else if (Alignment == taCenter)
        X = ARect.x() + (ARect.width() - W) / 2;
    const int H = Metrics.height();
    int Y = ARect.y();
    if (VAlign == kvaMiddle)
        Y = ARect.y() + (ARect.height() - H) / 2;
    else if (VAlign == kvaBottom)
        Y = ARect.y() + ARect.height() - H;
    if (Back.isValid())
        ACanvas.fillRect(QRect(X, Y, W, H).intersected(ARect), Back);
    const bool Clip = W > ARect.width() || H > ARect.height();
    if (Clip) {
        ACanvas.save();
        ACanvas.setClipRect(ARect, Qt::IntersectClip);
    }
    if (BidiMode)
        ACanvas.setLayoutDirection(Qt::RightToLeft);
    // drawText expects the baseline and not the top of the line, hence the added ascent.
    ACanvas.drawText(X, Y + Metrics.ascent(), S);
    if (BidiMode)
        ACanvas.setLayoutDirection(Qt::LeftToRight);
    if (Clip)
        ACanvas.restore();
    ACanvas.setBrush(Qt::SolidPattern);
}

// Paints a small triangle in the top right corner. With a right edge of 100 and a top of 20 its
// corners are (95, 20), (99, 20) and (99, 24).
void TKColumnRender::DrawHintMark(QPainter &ACanvas, const QRect &ARect)
{
    const int R = RectRight(ARect), T = ARect.y();
    const QColor Red = ColorToQColor(clRed);
    ACanvas.setPen(Red);
    ACanvas.setBrush(Red);
    ACanvas.drawPolygon(QPolygon({QPoint(R - 5, T), QPoint(R - 1, T), QPoint(R - 1, T + 4)}));
}

// clNone and clDefault leave the cell as it is. A client cell is filled, any other cell just gets
// a frame one pixel wide. drawRect puts its right and bottom lines one pixel beyond the given
// size, hence the adjustment by -1. Both branches leave the brush in the cell's colour.
void TKColumnRender::DrawBackground(QPainter &ACanvas, const QRect &ARect, TColor CellColor, bool ClientCell)
{
    if (CellColor == clNone || CellColor == clDefault)
        return;
    const QColor C = ColorToQColor(CellColor);
    ACanvas.setBrush(C);
    if (ClientCell) {
        ACanvas.fillRect(ARect, C);
    } else {
        ACanvas.setPen(C);
        ACanvas.setBrush(Qt::NoBrush);
        ACanvas.drawRect(ARect.adjusted(0, 0, -1, -1));
        ACanvas.setBrush(C);
    }
}

// The sender is null, so a listener has to know by itself which handler it is attached to.
void TKColumnHandler::DoChange()
{
    if (OnChange)
        OnChange(nullptr);
}

void TKColumnHandler::DoExpand()
{
    if (OnExpand)
        OnExpand(nullptr);
}

// ---- TKCustomColumn ----------------------------------------------------------------------------

TKCustomColumn::TKCustomColumn(QObject *AOwner) : QObject(AOwner), FFont(DefaultKFont())
{
    // Both parts report back into PartChanged through lambdas that hold this column. The
    // destructor deletes the parts together with the column, so the captured pointer does not
    // outlive it.
    FFooter = new TKColumnFooter(this);
    FFooter->OnChange = [this](QObject *) { PartChanged(FFooter); };
    FHeader = new TKColumnHeader(this);
    FHeader->OnChange = [this](QObject *) { PartChanged(FHeader); };
    SetColumnType(kctText);
}

// Leaves the collection first, while header and footer still exist, because the removal lays out
// the other columns and raises events. The inplace control is not deleted here.
TKCustomColumn::~TKCustomColumn()
{
    if (FColumns)
        FColumns->RemoveColumn(this);
    delete FFooter;
    FFooter = nullptr;
    delete FHeader;
    FHeader = nullptr;
    delete FRender;
    FRender = nullptr;
    delete FHandler;
    FHandler = nullptr;
    delete FEditor.data();
}

void TKCustomColumn::PartChanged(TKColumnPart *Part)
{
    Changed(Part == FHeader ? kccHeader : kccUndefined);
}

// Works through the setters, and their order matters: SetFont clears the parent font flag, so
// SetParentFont has to follow it. If that turns the flag on again, the column takes the font of
// its own grid instead of the source's. Event handlers and registered listeners are not copied.
void TKCustomColumn::Assign(const TKCustomColumn &Source)
{
    if (&Source == this)
        return;
    SetAlignment(Source.FAlignment);
    SetCharCase(Source.FCharCase);
    SetColor(Source.FColor);
    SetCursor(Source.FCursor);
    SetDrawingOptions(Source.FDrawingOptions);
    SetFont(Source.FFont);
    FFooter->Assign(*Source.FFooter);
    FHeader->Assign(*Source.FHeader);
    SetMaxLength(Source.FMaxLength);
    SetOptions(Source.FOptions);
    SetParentFont(Source.FParentFont);
    SetPosition(Source.FPosition);
    SetVerticalAlignment(Source.FVerticalAlignment);
    SetVisible(Source.FVisible);
    SetWidth(Source.FWidth);
    SetWrapKind(Source.FWrapKind);
    Data = Source.Data;
}

void TKCustomColumn::Changed(TKColumnChangeKind ChangeKind, int Param)
{
    if (FColumns)
        FColumns->DoColumnChange(this, ChangeKind, Param);
}

bool TKCustomColumn::GridReading() const
{
    TKCustomGridControl *G = Grid();
    return G && G->Loading();
}

QString TKCustomColumn::CheckedText() const
{
    const TKCustomGridControl *G = Grid();
    return G ? G->TrueString : QStringLiteral("True");
}

QString TKCustomColumn::UncheckedText() const
{
    const TKCustomGridControl *G = Grid();
    return G ? G->FalseString : QStringLiteral("False");
}

TKCustomGridControl *TKCustomColumn::Grid() const
{
    return FColumns ? FColumns->Grid() : nullptr;
}

void TKCustomColumn::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Notify(kcnAlignChange);
    Changed(kccUndefined);
}

void TKCustomColumn::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    Notify(kcnColorChange);
    Changed(kccUndefined);
}

void TKCustomColumn::SetCursor(Qt::CursorShape Value)
{
    if (FCursor == Value)
        return;
    FCursor = Value;
    Changed(kccUndefined);
}

// At most one column of a collection is the default. Turning it on clears the flag of the others
// directly, and no event is raised for either.
void TKCustomColumn::SetDefault(bool Value)
{
    if (FDefault == Value)
        return;
    FDefault = Value;
    if (Value && FColumns)
        for (TKCustomColumn *C : FColumns->FItems)
            if (C != this)
                C->FDefault = false;
}

void TKCustomColumn::SetDrawingOptions(TKDrawingOptions Value)
{
    if (FDrawingOptions == Value)
        return;
    FDrawingOptions = Value;
    Notify(kcnDrawingChange);
    Changed(kccUndefined);
}

void TKCustomColumn::SetFont(const TKFont &Value)
{
    if (FFont == Value)
        return;
    FFont = Value;
    // A font of its own ends the link to the grid's font. Code that wants to keep the link writes
    // FFont directly, as TKColumns::Add does.
    FParentFont = false;
    Changed(kccUndefined);
}

void TKCustomColumn::SetGroupID(int Value)
{
    if (FGroupID == Value)
        return;
    FGroupID = Value;
    Changed(kccHeader);
}

// From here on the column positions the control and shows or hides it together with itself.
// Passing null just drops the link and leaves the old control as it was.
void TKCustomColumn::SetInplaceControl(QWidget *Value)
{
    if (FInplaceControl == Value)
        return;
    FInplaceControl = Value;
    if (Value) {
        UpdateInplaceControl();
        Value->setVisible(FVisible);
    }
}

void TKCustomColumn::SetInputColor(TColor Value)
{
    if (FInputColor == Value)
        return;
    FInputColor = Value;
    Notify(kcnColorChange);
    Changed(kccUndefined);
}

void TKCustomColumn::SetOptions(TKColumnOptions Value)
{
    // A column kind sets its options while it is built, before it joins a grid.
    if (!FColumns) {
        FOptions = Value;
        return;
    }
    // One column at most carries kcoSearchColumn. The previous holder loses it through this same
    // setter, so its listeners are told as well; the nested call does not ask for the flag and
    // therefore goes no deeper.
    if (Value.Contains(kcoSearchColumn) && !FOptions.Contains(kcoSearchColumn))
        for (TKCustomColumn *C : FColumns->FItems)
            if (C != this && C->FOptions.Contains(kcoSearchColumn))
                C->SetOptions(C->FOptions - kcoSearchColumn);
    // A loading grid just gets the options stored. Otherwise the widths are shared out again from
    // this column on, unless auto-size was set before and stays set.
    const bool AutoSizeKept = FOptions.Contains(kcoAutoSize) && Value.Contains(kcoAutoSize);
    FOptions = Value;
    if (GridReading())
        return;
    if (!AutoSizeKept)
        FColumns->ResizeColumns(this, true);
    Changed(kccUndefined);
    Notify(kcnOptionsChange);
}

// Turning the flag on copies the grid's font once, straight into the field, since SetFont would
// clear the flag again. Without a grid the flag alone changes.
void TKCustomColumn::SetParentFont(bool Value)
{
    if (FParentFont == Value)
        return;
    FParentFont = Value;
    if (Value && FColumns && FColumns->Grid())
        FFont = FColumns->Grid()->Font();
}

void TKCustomColumn::SetPosition(int Value)
{
    if (FPosition == Value)
        return;
    // ChangePosition throws for a position outside the list before it moves anything, and
    // FPosition then keeps its old value. A loading grid or a column without a collection just
    // stores the number.
    if (FColumns && !GridReading()) {
        FColumns->ChangePosition(FPosition, Value);
        Changed(kccPosition);
    }
    FPosition = Value;
}

// Sorting by one column first ends it for the others, so listeners receive kccUnsorted before
// kccSorted. A column that is already sorted passes through both when it is set again. A column
// outside a collection cannot be turned on, and a style with kcsDisableSorting ignores both
// directions.
void TKCustomColumn::SetSorted(bool Value)
{
    if (ColumnStyle().Contains(kcsDisableSorting))
        return;
    if (Value) {
        if (!FColumns)
            return;
        for (TKCustomColumn *C : FColumns->FItems)
            if (C->FSorted)
                C->SetSorted(false);
        FSorted = true;
        Changed(kccSorted);
    } else {
        FSorted = false;
        Changed(kccUnsorted);
    }
}

void TKCustomColumn::SetSortKind(TKSortKind Value)
{
    if (FSortKind == Value)
        return;
    FSortKind = Value;
    Changed(kccSortTypeChange);
}

void TKCustomColumn::SetSortType(TKSortType Value)
{
    if (FSortType == Value)
        return;
    FSortType = Value;
    Changed(kccSortTypeChange);
}

void TKCustomColumn::SetTextBkColor(TColor Value)
{
    if (FTextBkColor == Value)
        return;
    FTextBkColor = Value;
    Notify(kcnColorChange);
    Changed(kccUndefined);
}

void TKCustomColumn::SetVerticalAlignment(TKVerticalAlignment Value)
{
    if (FVerticalAlignment == Value)
        return;
    FVerticalAlignment = Value;
    Changed(kccUndefined);
}

void TKCustomColumn::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    if (FInplaceControl)
        FInplaceControl->setVisible(Value);
    Notify(kcnVisibleChange);
    // Inside a collection the widths of all auto-size columns are shared out anew, because a
    // hidden column frees its width and a shown one takes it back. While FReading is set, the
    // flag, the control and the notification are all that is handled.
    if (FReading || !FColumns)
        return;
    FColumns->UpdateColumns(false);
    FColumns->ResizeColumns(nullptr, false);
    Changed(kccVisible);
}

// Sets the width and moves the columns after it, but does not share out widths again.
// ResizeColumns depends on that: it calls this method for each auto-size column and would
// otherwise call itself. Values below 8 become 8. The event carries the difference, so going from
// 100 to 130 reports 30, and asking for 3 on a column that is 8 wide reports nothing.
void TKCustomColumn::SetSilentWidth(int Value)
{
    if (Value == FSilentWidth)
        return;
    const int Old = FWidth;
    FSilentWidth = qMax(8, Value);
    FWidth = FSilentWidth;
    if (FReading || !FColumns)
        return;
    FColumns->UpdateColumns(false);
    if (FWidth != Old)
        Changed(kccWidth, FWidth - Old);
}

// Sharing out starts behind this column, so the width just set is kept and the auto-size columns
// to its right take up the difference.
void TKCustomColumn::SetWidth(int Value)
{
    SetSilentWidth(Value);
    if (FColumns)
        FColumns->ResizeColumns(this, false);
}

void TKCustomColumn::SetName(const QString &Value)
{
    if (objectName() == Value)
        return;
    setObjectName(Value);
    Notify(kcnCaptionChange);
}

int TKCustomColumn::Index() const
{
    return FColumns ? FColumns->IndexOf(this) : -1;
}

void TKCustomColumn::SetIndex(int Value)
{
    if (FColumns)
        FColumns->MoveColumn(Index(), Value);
}

// FLeft does not include scrolling. Columns placed before FixedCols stay put; for the others an
// FLeft of 300 at scroll position 120 gives 180.
int TKCustomColumn::AbsoluteLeft() const
{
    TKCustomGridControl *G = Grid();
    if (!G || !FColumns)
        return FLeft;
    if (FColumns->PositionOf(this) >= G->FixedCols())
        return FLeft - G->HorzScrollBar()->Position();
    return FLeft;
}

// Spans the grid's body, from below the header to above the footer and its splitter, as far as
// these are switched on. The left edge takes scrolling into account.
QRect TKCustomColumn::ClientRect() const
{
    TKCustomGridControl *G = Grid();
    if (!G)
        return QRect();
    const int L = AbsoluteLeft();
    const int Top = G->Options().Contains(kgoHeader) ? G->HeaderSize() : 0;
    int Bottom = G->ClientHeight();
    if (G->Options().Contains(kgoFooter))
        Bottom -= G->FooterSize() + G->FooterSplitterSize();
    return RectFromEdges(L, Top, L + FWidth, Bottom);
}

// Left and right come from the column, top and bottom from the grid's bar. The splitter is cut off
// at the top of the footer but at the bottom of the input row.
QRect TKCustomColumn::GetMemberRect(TKColumnMemberKind ColumnMemberKind) const
{
    TKCustomGridControl *G = Grid();
    if (!G)
        return QRect();
    const int L = AbsoluteLeft();
    const int R = L + FWidth;
    switch (ColumnMemberKind) {
    case kckHeader: {
        const QRect B = G->GetHeaderRect();
        return RectFromEdges(L, B.y(), R, RectBottom(B));
    }
    case kckFooter: {
        const QRect B = G->GetFooterRect();
        return RectFromEdges(L, B.y() + G->FooterSplitterSize(), R, RectBottom(B));
    }
    case kckInput: {
        const QRect B = G->GetInputRect();
        return RectFromEdges(L, B.y(), R, RectBottom(B) - G->InputSplitterSize());
    }
    case kckIndicator: {
        // The strip is shared by all columns: the column's share is empty.
        return QRect();
    }
    default:
        return QRect();
    }
}

// Goes by visible columns, so the one visible column among hidden ones counts as alone.
// FVisibleIndex must be up to date, which UpdateColumns takes care of.
TKColumnLocation TKCustomColumn::Location() const
{
    if (!FColumns)
        return kclAlone;
    const int N = FColumns->VisibleCount();
    if (N == 1)
        return kclAlone;
    if (FVisibleIndex == 0)
        return kclLeftSide;
    if (FVisibleIndex == N - 1)
        return kclRightSide;
    return kclMiddle;
}

bool TKCustomColumn::IsAlone() const
{
    return !FColumns || FColumns->VisibleCount() == 1;
}

bool TKCustomColumn::IsClipped() const
{
    return FColumns && FColumns->Clipped(this);
}

bool TKCustomColumn::Focused() const
{
    TKCustomGridControl *G = Grid();
    return G && G->FocusedColumn() == this;
}

bool TKCustomColumn::Hover() const
{
    TKCustomGridControl *G = Grid();
    return G && G->HoverColumn() == this;
}

bool TKCustomColumn::Selected() const
{
    TKCustomGridControl *G = Grid();
    return G && Index() == G->CurrentColumn();
}

// Three conditions have to meet: the column is enabled, its style allows editing, and its options
// include kcoCanEdit.
TKColumnState TKCustomColumn::ColumnState() const
{
    if (FEnabled && ColumnStyle().Contains(kcsCanEdit) && FOptions.Contains(kcoCanEdit))
        return {kceEditable};
    return {};
}

// The flag is set before the editor is created and also covers a null result, so a column kind
// without an editor is asked just once. Render and Handler follow the same pattern. A new editor
// starts hidden and without auto-select; BeginEditing hands it the column's settings.
TKCustomEdit *TKCustomColumn::Editor()
{
    if (!FEditorMade) {
        FEditorMade = true;
        FEditor = CreateCellEditor();
        if (FEditor) {
            FEditor->SetInplaceEdit(true);
            FEditor->SetAutoSelect(false);
            FEditor->hide();
        }
    }
    return FEditor.data();
}

TKColumnRender *TKCustomColumn::Render()
{
    if (!FRenderMade) {
        FRenderMade = true;
        FRender = CreateColumnRender();
    }
    return FRender;
}

TKColumnHandler *TKCustomColumn::Handler()
{
    if (!FHandlerMade) {
        FHandlerMade = true;
        FHandler = CreateColumnHandler();
    }
    return FHandler;
}

// Writes the fields directly, so neither the lower limit nor the events of SetWidth apply, and the
// collection has to lay out the columns afterwards. Going from 96 to 144 dots per inch, a width of
// 64 becomes 96.
void TKCustomColumn::ChangeScale(int M, int D)
{
    if (M == D)
        return;
    FHeader->ScaleFonts(M, D);
    FFont.Scale(M, D);
    FFooter->ScaleFonts(M, D);
    FWidth = KMulDiv(FWidth, M, D);
    FSilentWidth = KMulDiv(FSilentWidth, M, D);
    FDefaultWidth = KMulDiv(FDefaultWidth, M, D);
}

// Looks for words inside the upper-cased name, and the first match wins, so the order of the tests
// is part of the rules. CHARGED TO has to be tried before CHARGED, or it would count as an amount.
// BALANCE DATE is an amount because amounts come before dates. NOTE STATUS is refused as a
// description, matches nothing further down and ends as Other.
TKColumnContent KColumnContentByName(const QString &AName)
{
    const QString N = AName.toUpper();
    if (N.isEmpty())
        return TKColumnContent::Other;
    const auto any = [&N](std::initializer_list<const char *> AWords) {
        for (const char *W : AWords)
            if (N.contains(QLatin1String(W)))
                return true;
        return false;
    };
    // A short description is a label of a few words, read like a code.
    if (any({"SHORT_DESC", "SHORT DESC", "SHORTDESC"}))
        return TKColumnContent::Key;
    // A note's status is a word or two, not the note.
    if (any({"DESCRIPTION", "DESCR", "COMMENT", "NOTE"}) && !any({"STATUS"}))
        return TKColumnContent::Description;
    // Who a charge, or a balance moved on, goes to is a name, not an amount.
    if (any({"CHARGED TO", "CHARGED_TO", "CHARGEDTO", "PAID BY", "PAID_BY", "PAIDBY", "BALANCE TO", "BALANCE_TO",
             "TRANSFER TO", "TRANSFER_TO", "TRANSFERTO"}))
        return TKColumnContent::Key;
    if (any({"AMOUNT", "BALANCE", "CHARGED", "PAID", "TOTAL", "PRICE", "COST"}))
        return TKColumnContent::Amount;
    // A quantity reads like a code: "1 item(s), 2 unit(s)".
    if (any({"DATE", "TIME", "CODE", "NAME", "QUANTITY"}))
        return TKColumnContent::Key;
    return TKColumnContent::Other;
}

// The 6 extra pixels cover the 4 that GetTextRect takes away and leave 2 spare. Text 40 pixels
// wide asks for 46; an empty text gets 8, the least that SetSilentWidth allows.
int TKCustomColumn::GetCellBestFit(QPainter &ACanvas, const QString &Value)
{
    return qMax(8, ACanvas.fontMetrics().horizontalAdvance(Value) + 6);
}

QString TKCustomColumn::GetDisplayText(int ARow, const QString &Value)
{
    QString Text = Value;
    if (OnDisplayText)
        OnDisplayText(this, ARow, Text);
    return Text;
}

QString TKCustomColumn::GetHintText(int, const QString &Value)
{
    return Value;
}

// The editor is created once and kept, so the column's current settings are copied into it at each
// start of editing. A column without an editor does nothing here.
void TKCustomColumn::BeginEditing()
{
    TKCustomEdit *E = Editor();
    if (!E)
        return;
    E->SetFlatBorderColor(clWhite);
    E->SetAlignment(FAlignment);
    E->SetVerticalAlignment(FVerticalAlignment);
    E->SetMaxLength(FMaxLength);
    E->SetCharCase(FCharCase);
    E->SetFont(FFont);
}

// Walks FPositions, so the next column is the next one on screen and not the next index. Hidden
// columns are skipped, disabled ones too unless AllowDisabled is set, and null marks the end.
// PrevColumn does the same to the left.
TKCustomColumn *TKCustomColumn::NextColumn(bool AllowDisabled) const
{
    if (!FColumns)
        return nullptr;
    const int P = FColumns->PositionOf(this);
    if (P < 0)
        return nullptr;
    for (int I = P + 1; I < FColumns->Count(); ++I) {
        TKCustomColumn *C = FColumns->FPositions.at(I);
        if (C->FVisible && (AllowDisabled || C->FEnabled))
            return C;
    }
    return nullptr;
}

TKCustomColumn *TKCustomColumn::PrevColumn(bool AllowDisabled) const
{
    if (!FColumns)
        return nullptr;
    const int P = FColumns->PositionOf(this);
    if (P < 0)
        return nullptr;
    for (int I = P - 1; I >= 0; --I) {
        TKCustomColumn *C = FColumns->FPositions.at(I);
        if (C->FVisible && (AllowDisabled || C->FEnabled))
            return C;
    }
    return nullptr;
}

namespace {
// Any one match is enough: the header titles without regard to case, the header group IDs, or the
// columns' own group IDs. An ID counts from 0 up, so two columns at -1 are not joined by it.
bool SameGroup(const TKCustomColumn *A, const TKCustomColumn *B)
{
    const TKColumnHeader *HA = A->Header(), *HB = B->Header();
    if (!HA || !HB)
        return false;
    if (HA->GroupTitle().compare(HB->GroupTitle(), Qt::CaseInsensitive) == 0)
        return true;
    if (HA->GroupID() >= 0 && HA->GroupID() == HB->GroupID())
        return true;
    return A->GroupID() >= 0 && A->GroupID() == B->GroupID();
}
} // namespace

// Grows ARect over the visible neighbours of the same group, first to the right and then to the
// left. Each walk ends at the first column of another group, so a group is an unbroken run on
// screen. Focused tells whether one of the neighbours taken in has the focus.
bool TKCustomColumn::GetGroupHeaderRect(QRect &ARect, bool &Focused) const
{
    Focused = false;
    if (!FHeader)
        return false;
    if (FHeader->GroupTitle().isEmpty() && FGroupID < 0)
        return false;
    const int Half = ARect.height() / 2;
    bool Untitled = FHeader->GroupTitle().isEmpty();

    auto Take = [&](const TKCustomColumn *C) {
        ARect = ARect.united(C->GetMemberRect(kckHeader));
        if (!C->Header()->GroupTitle().isEmpty())
            Untitled = false;
        if (C->Focused())
            Focused = true;
    };
    for (const TKCustomColumn *C = NextColumn(true); C && C->Header() && SameGroup(this, C);
         C = C->NextColumn(true))
        Take(C);
    for (const TKCustomColumn *C = PrevColumn(true); C && C->Header() && SameGroup(this, C);
         C = C->PrevColumn(true))
        Take(C);
    // As soon as one column of the group has a title, the group takes the upper half of the
    // header. The half is measured on the rectangle as it was passed in: 40 high gives 20. A group
    // without a title keeps the full height.
    if (!Untitled)
        ARect.setHeight(Half);
    return true;
}

void TKCustomColumn::GetHint(int X, int Y, QRect &ARect, QString &Text)
{
    if (OnHint)
        OnHint(this, X, Y, ARect, Text);
}

// An editor with an empty character set accepts each key, and a column without an editor accepts
// none. Characters above code 255 are refused before the set is asked.
bool TKCustomColumn::IsKeyValid(QChar Key)
{
    TKCustomEdit *E = Editor();
    if (!E)
        return false;
    if (E->CharSet().IsEmpty())
        return true;
    return Key.unicode() <= 255 && E->CharSet().Contains(Key);
}

void TKCustomColumn::Refresh(TKGridArea GridArea)
{
    if (FColumns)
        FColumns->UpdateColumn(this, GridArea);
}

// Object serves as a tag for UnregisterNotification, which drops all records that carry it.
// Registering twice with one tag therefore means two calls for each notification.
void TKCustomColumn::RegisterNotification(const void *Object, const TKColumnNotifyProc &ANotify)
{
    FNotifications.append({Object, ANotify});
}

void TKCustomColumn::UnregisterNotification(const void *Object)
{
    FNotifications.removeIf([Object](const TNotifyRecord &R) { return R.Object == Object; });
}

void TKCustomColumn::Notify(TKColumnNotifyOperation Operation)
{
    // The loop runs over a copy, so a listener may register or unregister while it is being called
    // without disturbing the iteration.
    const QList<TNotifyRecord> Records = FNotifications;
    for (const TNotifyRecord &R : Records)
        if (R.Proc)
            R.Proc(this, Operation);
}

void TKCustomColumn::DoCellClick(int ARow)
{
    if (OnCellClick)
        OnCellClick(this, ARow);
}

void TKCustomColumn::DoCellColoring(int ARow, TColor &CellColor, TColor &GridColor, TKCellState CellState)
{
    if (OnCellColoring)
        OnCellColoring(this, ARow, CellColor, GridColor, CellState);
}

void TKCustomColumn::DoCellFormatting(int ARow, QString &AText, TColor &TextColor, QFont &FontStyle,
                                      TKCellState CellState)
{
    if (OnCellFormatting)
        OnCellFormatting(this, ARow, AText, TextColor, FontStyle, CellState);
}

void TKCustomColumn::DoEdit(int ARow, const QString &Value)
{
    if (OnEdit)
        OnEdit(this, ARow, Value);
}

// Value and Accept are references: a listener can rewrite the entry or refuse it. Without a
// listener both keep what the caller put in.
void TKCustomColumn::DoEditAccept(int ARow, QString &Value, bool &Accept)
{
    if (OnEditAccept)
        OnEditAccept(this, ARow, Value, Accept);
}

void TKCustomColumn::DoEditExit(int ARow, const QString &OldValue, const QString &NewValue, bool Accept)
{
    if (OnEditExit)
        OnEditExit(this, ARow, OldValue, NewValue, Accept);
}

void TKCustomColumn::DoAfterEdit(int ARow, const QString &Value)
{
    if (OnAfterEdit)
        OnAfterEdit(this, ARow, Value);
}

void TKCustomColumn::DoBeforeEdit(int ARow, bool &Accept)
{
    if (OnBeforeEdit)
        OnBeforeEdit(this, ARow, Accept);
}

// Centres the control vertically in the input row and makes it one pixel narrower than the column.
// A row of 24 and a control of 20 give an offset of 2 plus the fixed 1. A control taller than the
// row starts at the top instead of reaching up into the header.
void TKCustomColumn::UpdateInplaceControl()
{
    TKCustomGridControl *G = Grid();
    if (!FInplaceControl || !G)
        return;
    QWidget *C = FInplaceControl;
    // The control is a sibling of the grid; its client area starts inside the frame.
    const QPoint Origin = G->viewport()->mapTo(G, QPoint(0, 0)) + G->pos();
    C->move(Origin.x() + FLeft + 1,
            Origin.y() + G->HeaderSize() + qMax(0, (G->InputSize() - C->height()) / 2) + 1);
    C->resize(FWidth - 1, C->height());
}

// ---- TKColumns -----------------------------------------------------------------------------------

TKColumns::TKColumns(TKCustomGridControl *AOwner) : QObject(AOwner), FGrid(AOwner)
{
    // Gives the grid a way to have the columns laid out again without knowing this class's lists.
    // The screen order is not touched, so the positions need no renumbering.
    if (FGrid)
        FGrid->SetUpdateColumnsHook([this] { UpdateColumns(false); });
}

TKColumns::~TKColumns()
{
    // With this flag set, the RemoveColumn call in each column's destructor just unlinks the
    // column and stops before the layout and the events. The columns have to go here, while the
    // lists they unlink from still exist.
    FDestroying = true;
    while (!FItems.isEmpty())
        delete FItems.takeLast();
    FPositions.clear();
}

bool TKColumns::OwnerGoing() const
{
    return FDestroying || !FGrid || FGrid->Destroying();
}

int TKColumns::VisibleCount() const
{
    int N = 0;
    for (const TKCustomColumn *C : FItems)
        if (C->FVisible)
            ++N;
    return N;
}

int TKColumns::ClientWidth() const
{
    int W = 0;
    for (const TKCustomColumn *C : FItems)
        if (C->FVisible)
            W += C->FWidth;
    return W;
}

TKCustomColumn *TKColumns::First() const
{
    for (TKCustomColumn *C : FPositions)
        if (C->FVisible)
            return C;
    return nullptr;
}

TKCustomColumn *TKColumns::Last() const
{
    for (int I = FPositions.size() - 1; I >= 0; --I)
        if (FPositions.at(I)->FVisible)
            return FPositions.at(I);
    return nullptr;
}

// The value is not checked against the number of columns; UpdateColumns stops at the end of the
// list when it is larger.
void TKColumns::SetFixedCols(int Value)
{
    FFixedCols = Value;
    UpdateColumns(false);
}

// An index out of range gives null here, whereas GetPositionItem throws for it.
TKCustomColumn *TKColumns::GetItem(int Index) const
{
    return Exists(Index) ? FItems.at(Index) : nullptr;
}

TKCustomColumn *TKColumns::GetPositionItem(int Index) const
{
    if (Index < 0 || Index >= FPositions.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FPositions.at(Index);
}

// The new column goes to the end of both lists, so the other positions stay right and
// UpdateColumns need not renumber them. The layout is finished before the two kopAdd events go
// out, so their listeners can read the final edges.
void TKColumns::AddColumn(TKCustomColumn *AColumn)
{
    AColumn->FColumns = this;
    FItems.append(AColumn);
    FPositions.append(AColumn);
    AColumn->FPosition = FPositions.size() - 1;
    UpdateColumns(false);
    ResizeColumns(nullptr, false);
    DoChange(kopAdd, -1, -1);
    DoRepaint(kopAdd, -1, -1);
}

// ColumnClass is called as a factory with the collection as owner. The grid's font is written to
// the field because SetFont would end the link to it. If a step throws, deleting the column also
// takes it out of both lists through its destructor.
TKCustomColumn *TKColumns::Add(TKColumnClass ColumnClass, const QString &ACaption)
{
    TKCustomColumn *Column = ColumnClass(this);
    try {
        AddColumn(Column);
        if (FGrid) {
            Column->SetColor(FGrid->Color());
            Column->SetCursor(FGrid->cursor().shape());
            if (Column->FParentFont)
                Column->FFont = FGrid->Font();
        }
        Column->FHeader->SetCaption(ACaption);
    } catch (...) {
        delete Column;
        throw;
    }
    return Column;
}

// Colour, cursor and font go straight into the fields before the column joins, so no events are
// raised for them. InsertColumn puts the column last on screen, and SetPosition then moves it to
// Pos.
TKCustomColumn *TKColumns::Insert(TKColumnClass ColumnClass, int Pos)
{
    TKCustomColumn *Column = ColumnClass(this);
    try {
        if (FGrid) {
            Column->FColor = FGrid->Color();
            Column->FCursor = FGrid->cursor().shape();
            Column->FFont = FGrid->Font();
        }
        InsertColumn(Column, Pos);
        Column->SetPosition(Pos);
    } catch (...) {
        delete Column;
        throw;
    }
    return Column;
}

void TKColumns::InsertColumn(TKCustomColumn *Column, int Pos)
{
    if (!Column)
        return;
    Column->FColumns = this;
    // A position past the end appends: the cells are told where it went.
    const int At = qBound(0, Pos, int(FItems.size()));
    // With three columns a Pos of 10 becomes 3 and a Pos of -2 becomes 0. The column joins
    // FPositions at the end in either case, and UpdateColumns(true) writes its FPosition.
    FItems.insert(At, Column);
    FPositions.append(Column);
    UpdateColumns(true);
    ResizeColumns(nullptr, false);
    DoChange(kopInsert, At, -1);
    DoRepaint(kopInsert, At, -1);
}

// Unlinks the column but does not delete it; its destructor calls this. The index is read before
// the removal because listeners need the old place. When the collection or the grid is being
// destroyed, the method stops after unlinking and touches nothing else.
void TKColumns::RemoveColumn(TKCustomColumn *Column)
{
    const int Index = FItems.indexOf(Column);
    FItems.removeAll(Column);
    FPositions.removeAll(Column);
    Column->FColumns = nullptr;
    if (OwnerGoing())
        return;
    UpdateColumns(true);
    ResizeColumns(nullptr, false);
    if (Index >= 0)
        DoChange(kopDelete, Index, -1);
    DoRepaint(kopDelete, Index, -1);
}

void TKColumns::Delete(int Index)
{
    if (!Exists(Index))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    delete FItems.at(Index);
}

// The loop ends because each delete runs RemoveColumn, which shortens FItems. Unless the owner is
// going, listeners thus see a kopDelete for each column and a single kopClear at the end.
void TKColumns::Clear()
{
    while (!FItems.isEmpty())
        delete FItems.last();
    FItems.clear();
    FPositions.clear();
    DoChange(kopClear, -1, -1);
    DoRepaint(kopClear, -1, -1);
}

// Changes the index order alone; the columns keep their places on screen, which ChangePosition
// moves. An index out of range is ignored.
void TKColumns::MoveColumn(int CurIndex, int NewIndex)
{
    if (!Exists(CurIndex) || !Exists(NewIndex))
        return;
    FItems.move(CurIndex, NewIndex);
    UpdateColumns(false);
    DoChange(kopMove, CurIndex, NewIndex);
    DoRepaint(kopMove, CurIndex, NewIndex);
}

// Changes the order on screen and leaves the indexes alone. Moving position 0 to 2 in A, B, C
// gives B, C, A, after which each FPosition is written anew. The event carries the old position,
// as the new one can be read from the column.
void TKColumns::ChangePosition(int CurPosition, int NewPosition)
{
    if (CurPosition == NewPosition)
        return;
    if (CurPosition < 0 || CurPosition >= FPositions.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(CurPosition));
    if (NewPosition < 0 || NewPosition >= FPositions.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(NewPosition));
    FPositions.move(CurPosition, NewPosition);
    UpdateColumns(true);
    DoColumnChange(FPositions.at(NewPosition), kccPosition, CurPosition);
}

// Sets the flag and the derived values by itself, because SetVisible would lay out all columns
// again for each one it hides.
void TKColumns::HideAll()
{
    for (TKCustomColumn *C : FItems) {
        C->FVisible = false;
        C->FVisibleIndex = -1;
        C->FLeft = 0;
        C->Notify(kcnVisibleChange);
        C->Changed(kccVisible);
    }
    DoRepaint(kopDelete, -1, -1);
}

void TKColumns::UpdateColumn(TKCustomColumn *AColumn, TKGridArea GridArea)
{
    if (FGrid)
        FGrid->RefreshColumn(AColumn, GridArea);
}

// The one place that computes the layout. Going through the screen order, each visible column
// starts where the previous one ended. With a body starting at 12 and widths of 100, 80 (hidden)
// and 50, the left edges are 12 and 112 and the visible indexes 0, -1 and 1. Hidden columns among
// the first FFixedCols positions count as places but add no width. FPosition is rewritten when
// UpdatePosition is set, which is needed after the order or the number of columns has changed.
void TKColumns::UpdateColumns(bool UpdatePosition)
{
    int Fixed = 0;
    for (int P = 0; P < FFixedCols && P < FPositions.size(); ++P)
        if (FPositions.at(P)->FVisible)
            Fixed += FPositions.at(P)->FWidth;
    FFixedWidth = Fixed;

    int X = FGrid ? FGrid->GetBodyRect().x() : 0;
    int N = 0;
    for (int P = 0; P < FPositions.size(); ++P) {
        TKCustomColumn *C = FPositions.at(P);
        if (C->FVisible) {
            C->FLeft = X;
            C->FVisibleIndex = N++;
            C->UpdateInplaceControl();
            X += C->FWidth;
        } else {
            C->FVisibleIndex = -1;
        }
        if (UpdatePosition)
            C->FPosition = P;
    }
    if (FGrid)
        FGrid->UpdateScrollRect();
}

// Shares the free width among the visible auto-size columns in proportion to their present widths,
// starting at Column, just behind it, or at the first column when it is null. With an inner width
// of 700, 100 taken by a fixed-size column and auto-size columns of 100 and 200, 600 remain, which
// gives 200 and 400. No column gets less than its FContentWidth. Nothing happens while the grid
// loads or when no auto-size column has a width.
void TKColumns::ResizeColumns(TKCustomColumn *Column, bool IncludeSelf)
{
    if (FGrid && FGrid->Loading())
        return;
    const int Indicator = FGrid && FGrid->Options().Contains(kgoIndicator) ? FGrid->IndicatorSize() : 0;
    int Start = 0, Left = 0;
    if (Column) {
        const int P = PositionOf(Column);
        if (IncludeSelf) {
            Start = P;
            Left = Column->FLeft - Indicator;
        } else {
            Start = P + 1;
            Left = Column->FLeft + (Column->FVisible ? Column->FWidth : 0) - Indicator;
        }
        if (P < 0)
            return;
    }
    int Available = FGrid ? FGrid->InnerWidth() - Left : 0;
    int Fixed = 0, Total = 0;
    for (int P = Start; P < FPositions.size(); ++P) {
        const TKCustomColumn *C = FPositions.at(P);
        if (!C->FVisible)
            continue;
        if (C->FOptions.Contains(kcoAutoSize))
            Total += C->FWidth;
        else
            Fixed += C->FWidth;
    }
    if (Total <= 0)
        return;
    Available -= Fixed;
    // The list is copied because SetSilentWidth raises width events whose listeners may change the
    // order. Total was summed beforehand, and each column reads its old width before it gets a new
    // one, so earlier assignments do not shift the later shares.
    const QList<TKCustomColumn *> Order = FPositions;
    for (int P = Start; P < Order.size(); ++P) {
        TKCustomColumn *C = Order.at(P);
        if (C->FVisible && C->FOptions.Contains(kcoAutoSize))
            C->SetSilentWidth(qMax(C->FContentWidth, KRound(double(C->FWidth) / Total * Available)));
    }
}

void TKColumns::ChangeScale(int M, int D)
{
    if (M == D)
        return;
    FFixedWidth = KMulDiv(FFixedWidth, M, D);
    for (TKCustomColumn *C : FItems)
        C->ChangeScale(M, D);
    // The columns' left edges follow their new widths.
    UpdateColumns(false);
}

// Case is ignored, and the first match in index order wins.
TKCustomColumn *TKColumns::GetColumn(const QString &Value) const
{
    for (TKCustomColumn *C : FItems)
        if (C->objectName().compare(Value, Qt::CaseInsensitive) == 0)
            return C;
    return nullptr;
}

QString TKColumns::UniqueName(const QString &BaseName) const
{
    // The names live on the grid's owner (its form), or on the grid itself.
    const QObject *Root = FGrid ? (FGrid->parent() ? FGrid->parent() : FGrid) : static_cast<const QObject *>(this);
    // Takes the lowest free number: with Col1 and Col3 in use, the base name Col gives Col2.
    // findChild searches the whole object tree below the root, so names of objects other than
    // columns count as taken too.
    for (int N = 1;; ++N) {
        const QString Name = BaseName + QString::number(N);
        if (Root->objectName() != Name && !Root->findChild<QObject *>(Name))
            return Name;
    }
}

// Fixed columns are not clipped. Another column counts as clipped once its right edge, less the
// scroll position, lies left of the fixed width. With a fixed width of 100, a left edge of 150 and
// a width of 80, scrolling by 140 gives 90 and clips it; scrolling by 120 gives 110 and does not.
bool TKColumns::Clipped(const TKCustomColumn *Column) const
{
    if (!FGrid || !Column)
        return false;
    if (PositionOf(Column) < FFixedCols)
        return false;
    return Column->FLeft + Column->FWidth - FGrid->HorzScrollBar()->Position() < FFixedWidth;
}

// What Param means depends on the kind of change: SetSilentWidth sends the difference in width,
// ChangePosition the old position.
void TKColumns::DoColumnChange(TKCustomColumn *AColumn, TKColumnChangeKind ChangeKind, int Param)
{
    if (OnColumnChange)
        OnColumnChange(this, AColumn, ChangeKind, Param);
}

void TKColumns::DoChange(TKColumnsOperation Operation, int Value1, int Value2)
{
    if (OnChange)
        OnChange(this, Operation, Value1, Value2);
}

// Comes after DoChange for the same operation, so a listener that repaints runs when the change
// listener has already been told.
void TKColumns::DoRepaint(TKColumnsOperation Operation, int Value1, int Value2)
{
    if (OnRepaint)
        OnRepaint(this, Operation, Value1, Value2);
}
