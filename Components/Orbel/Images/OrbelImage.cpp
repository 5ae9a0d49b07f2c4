/*
 * Implements widgets that show a picture or image-list entry, a caption beside an image, a picture
 * with numbered round markers, and a pad for freehand drawing. Setters store a value and then
 * either measure again or just request a repaint, while the paint handlers work out positions from
 * the current state. In the picture widgets the picture's OnChange leads to PictureChanged, and
 * FDrawing keeps changes raised during painting from requesting another paint. Markers are kept as
 * ratios of the picture's size, so they hold their place at any scale. The drawing pad paints into
 * its own image, which the paint handler copies to the screen.
 */
#include "Images/OrbelImage.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"
#include "Exceptions.h"

#include <QBuffer>
#include <QEvent>
#include <QFontMetrics>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

namespace {
// Rounds a length after scaling, for example 16 at 1.25 gives 20. A factor of exactly 1 returns
// the value without any arithmetic.
int Scaled(int Value, float Factor)
{
    return Factor == 1.0f ? Value : KRound(Value * double(Factor));
}
} // namespace

// ---- TKImage ------------------------------------------------------------------------

TKImage::TKImage(QWidget *Parent) : QWidget(Parent)
{
    resize(32, 32);
    // Changes made directly on the picture thus get the same resizing and repainting as the
    // setters.
    FPicture.OnChange = [this] { PictureChanged(); };
}

void TKImage::SetCenter(bool Value)
{
    if (FCenter == Value)
        return;
    FCenter = Value;
    PictureChanged();
}

void TKImage::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    PictureChanged();
}

void TKImage::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    PictureChanged();
}

void TKImage::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    PictureChanged();
}

void TKImage::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    PictureChanged();
}

void TKImage::SetScaleImages(bool Value)
{
    if (FScaleImages == Value)
        return;
    FScaleImages = Value;
    update();
}

void TKImage::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    update();
}

void TKImage::SetScaleFactor(float Value)
{
    if (FScaleFactor == Value)
        return;
    FScaleFactor = Value;
    update();
}

QImage &TKImage::Canvas()
{
    // An empty picture first becomes a white bitmap of the control's size, so there is something
    // to draw on. At least one pixel each way is needed, since a QImage with a zero side is null.
    if (!FPicture.HasGraphic()) {
        QImage Bitmap(qMax(1, width()), qMax(1, height()), QImage::Format_RGB32);
        Bitmap.fill(Qt::white);
        FPicture.SetBitmap(Bitmap);
    }
    // Other kinds of graphic are refused with an exception, so callers must be ready for one when
    // the picture was not a bitmap.
    if (FPicture.Kind() != TKGraphicKind::gkBitmap)
        throw Exception(QStringLiteral("Can only modify an image if it contains a bitmap"));
    return FPicture.BitmapImage();
}

// Answers whether the control may take the picture's size. On false the two outputs are left
// untouched, so the caller has to set them beforehand.
bool TKImage::CanAutoSize(int &NewWidth, int &NewHeight) const
{
    // Forms scale their controls themselves; a picture must not undo that.
    if (FScaleFactor != 1.0f || FPicture.Empty())
        return false;
    NewWidth = FPicture.Width();
    NewHeight = FPicture.Height();
    return true;
}

void TKImage::PictureChanged()
{
    if (FAutoSize && !FPicture.Empty()) {
        // Starts from the current size, which is the fallback for the outputs of CanAutoSize.
        int W = width(), H = height();
        if (CanAutoSize(W, H))
            resize(W, H);
    }
    // Metafiles and icons keep their own transparency. For the rest, the comparison is what ends
    // the recursion: on the second pass both flags agree and SetTransparent is not called again.
    const TKGraphicKind Kind = FPicture.Kind();
    if (Kind != TKGraphicKind::gkNone && Kind != TKGraphicKind::gkMetafile && Kind != TKGraphicKind::gkIcon &&
        FPicture.Transparent() != FTransparent)
        FPicture.SetTransparent(FTransparent); // comes back here once
    // An image-list entry is drawn instead of the picture and rarely fills
    // the control, so only a picture that is really drawn may cover it.
    const bool Covers = !ImageListEntryValid() && !FPicture.Empty() && !FPicture.Transparent() &&
                        !FPicture.Image().hasAlphaChannel() && FPicture.Width() >= width() &&
                        FPicture.Height() >= height();
    // This attribute tells Qt that the widget paints all its pixels, so Qt does not clear the
    // background first. Setting it while part of the control stays unpainted would leave old
    // pixels there.
    setAttribute(Qt::WA_OpaquePaintEvent, Covers);
    // Requesting an update from within painting would schedule another paint each time.
    if (!FDrawing)
        update();
}

// Finds where the image goes: a valid image-list entry wins over the picture, and with neither the
// result is empty. The list entry follows the scale factor only when FScaleImages is set, whereas
// the picture follows it regardless.
QRect TKImage::DrawnRect() const
{
    const float F = FScaleFactor;
    QSize Size;
    if (ImageListEntryValid()) {
        const QImage &I = FImages.at(FImageIndex);
        Size = FScaleImages ? QSize(ScaleByFactor(I.width(), F), ScaleByFactor(I.height(), F)) : I.size();
    } else if (!FPicture.Empty()) {
        Size = QSize(ScaleByFactor(FPicture.Width(), F), ScaleByFactor(FPicture.Height(), F));
    } else {
        return QRect();
    }
    // In a control 100 wide, an image 40 wide starts at (100 - 40) / 2 = 30, while one 140 wide
    // would start at -20 and is raised to 0.
    QPoint At(0, 0);
    // A centred picture larger than the control starts at the corner.
    if (FCenter)
        At = QPoint(qMax(0, (width() - Size.width()) / 2), qMax(0, (height() - Size.height()) / 2));
    return QRect(At, Size);
}

void TKImage::paintEvent(QPaintEvent *)
{
    // Set for the whole paint so that PictureChanged, if the picture reports a change meanwhile,
    // does not ask for a repaint.
    FDrawing = true;
    QPainter P(this);
    if (FColor != clNone)
        P.fillRect(rect(), ColorToQColor(FColor));
    // Only the corner of this rectangle is used; the drawing helpers receive the factor and the
    // unscaled image.
    const QRect R = DrawnRect();
    if (ImageListEntryValid()) {
        if (FScaleImages)
            DrawScaledImageListImage(P, R.x(), R.y(), FImages, FImageIndex, isEnabled(), FScaleFactor);
        else
            DrawScaledImageListImage(P, R.x(), R.y(), FImages, FImageIndex, isEnabled(), 1.0f);
    } else if (!FPicture.Empty()) {
        DrawScaledGraphic(P, R.x(), R.y(), FPicture.DrawImage(), isEnabled(), FScaleFactor);
    }
    FDrawing = false;
}

// ---- TKImageLabel --------------------------------------------------------------------

TKImageLabel::TKImageLabel(QWidget *Parent) : QWidget(Parent)
{
    // The font has to be set before AdjustBounds, which measures the caption with it.
    FFont = DefaultKFont();
    AdjustBounds();
}

void TKImageLabel::SetImageLeft(int Value)
{
    if (FImageLeft == Value)
        return;
    FImageLeft = Value;
    AdjustBounds();
    update();
}

void TKImageLabel::SetImageTop(int Value)
{
    if (FImageTop == Value)
        return;
    FImageTop = Value;
    AdjustBounds();
    update();
}

void TKImageLabel::SetIdent(int Value)
{
    if (FIdent == Value)
        return;
    FIdent = Value;
    AdjustBounds();
    update();
}

void TKImageLabel::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    // A repaint is enough because AdjustBounds reserves room for the first image in the list,
    // whichever one is selected.
    update();
}

void TKImageLabel::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    AdjustBounds();
    update();
}

void TKImageLabel::SetScaleImages(bool Value)
{
    if (FScaleImages == Value)
        return;
    FScaleImages = Value;
    update();
}

void TKImageLabel::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    AdjustBounds();
    update();
}

void TKImageLabel::SetFont(const TKFont &Value)
{
    FFont = Value;
    AdjustBounds();
    update();
}

void TKImageLabel::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    AdjustBounds();
}

void TKImageLabel::SetShowAccelChar(bool Value)
{
    if (FShowAccelChar == Value)
        return;
    FShowAccelChar = Value;
    AdjustBounds();
    update();
}

void TKImageLabel::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    update();
}

void TKImageLabel::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    update();
}

void TKImageLabel::SetScaleFactor(float Value)
{
    if (FScaleFactor == Value)
        return;
    FScaleFactor = Value;
    AdjustBounds();
    update();
}

// Scales the offsets, the font and the running factor by M / D. With M = 120 and D = 96, an image
// offset of 4 becomes 5 and a factor of 1 becomes 1.25; a later 144 / 120 raises that factor to
// 1.5. A zero divisor is ignored.
void TKImageLabel::ChangeScale(int M, int D)
{
    if (D == 0 || M == D)
        return;
    FImageLeft = KMulDiv(FImageLeft, M, D);
    FImageTop = KMulDiv(FImageTop, M, D);
    FIdent = KMulDiv(FIdent, M, D);
    FScaleFactor = FScaleFactor * float(M) / float(D);
    FFont.Scale(M, D);
    // Measured last, once the offsets, factor and font all have their new values.
    AdjustBounds();
    update();
}

QStringList TKImageLabel::DrawnLines() const
{
    // Splits the caption at line feeds and drops the carriage return of a CR LF pair. Empty lines
    // get a space so they still count as lines: "A", an empty line and "B" give three entries, and
    // an empty caption gives one.
    QStringList Lines = FCaption.split(QLatin1Char('\n'));
    for (QString &Line : Lines) {
        if (Line.endsWith(QLatin1Char('\r')))
            Line.chop(1);
        if (Line.isEmpty() || (FShowAccelChar && Line == QLatin1String("&")))
            Line += QLatin1Char(' ');
    }
    return Lines;
}

int TKImageLabel::PlainWidth(const QString &Line) const
{
    // Measures only what is visible: tags go first, then each ampersand that precedes a character.
    // "&File" is measured as "File" and "A&&B" as "A&B"; an ampersand at the very end has nothing
    // after it and stays.
    QString Plain = StripMarkupTags(Line);
    if (FShowAccelChar)
        Plain.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
    return QFontMetrics(FFont).horizontalAdvance(Plain);
}

QStringList TKImageLabel::WrappedLines(int TextWidth) const
{
    const QStringList Lines = DrawnLines();
    if (!FWordWrap)
        return Lines;
    // Fills each line greedily with as many words as fit. Runs of spaces collapse to one because
    // empty parts are skipped, but a line without words is kept as it is, so blank lines survive
    // wrapping.
    QStringList Out;
    for (const QString &Line : Lines) {
        const QStringList Words = Line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (Words.isEmpty()) {
            Out << Line;
            continue;
        }
        QString Current;
        for (const QString &Word : Words) {
            const QString Candidate = Current.isEmpty() ? Word : Current + QLatin1Char(' ') + Word;
            // With a width of 50, words of 30, 15 and 20 and a space of 4, the first two take 49
            // and the third starts a new line. The test for an empty Current keeps a single word
            // wider than the space on its own line, unbroken, instead of emitting an empty line
            // before it.
            if (!Current.isEmpty() && PlainWidth(Candidate) > TextWidth) {
                Out << Current;
                Current = Word;
            } else {
                Current = Candidate;
            }
        }
        Out << Current;
    }
    return Out;
}

QSize TKImageLabel::TextExtent() const
{
    // Measures the caption without wrapping: the widest line by the sum of the line heights.
    // AdjustBounds uses it only when word wrap is off.
    const QFontMetrics M(FFont);
    int W = 0, H = 0;
    for (const QString &Line : DrawnLines()) {
        W = qMax(W, PlainWidth(Line));
        H += M.height();
    }
    return QSize(W, H);
}

int TKImageLabel::TextLeft() const
{
    // Without a valid image the text starts at the left edge, and the image offset and gap are
    // ignored. Otherwise an offset of 2, an image of 16 at 1.5 and a gap of 4 put the text at 2 +
    // 24 + 4 = 30.
    if (!ImageValid())
        return 0;
    const float F = FScaleImages ? FScaleFactor : 1.0f;
    return FImageLeft + Scaled(FImages.at(FImageIndex).width(), F) + FIdent;
}

QList<QRect> TKImageLabel::LineRects() const
{
    const int Left = TextLeft();
    const int Avail = qMax(0, width() - Left);
    const QStringList Lines = WrappedLines(Avail);
    // The lines are placed vertically as one block. Two lines of 15 in a label 60 high start at 15
    // when centred and at 30 at the bottom. A block taller than the label gives a negative start,
    // so its first lines are cut off.
    const int LineHeight = QFontMetrics(FFont).height();
    const int Block = LineHeight * int(Lines.size());
    int Top = 0;
    if (FLayout == tlCenter)
        Top = (height() - Block) / 2;
    else if (FLayout == tlBottom)
        Top = height() - Block;
    QList<QRect> Rects;
    for (const QString &Line : Lines) {
        // Alignment works within the space right of the image. In a label 200 wide with Left at
        // 30, text 70 wide starts at 30 + (170 - 70) / 2 = 80 when centred and at 130 when
        // right-aligned.
        const int W = PlainWidth(Line);
        int X = Left;
        if (FAlignment == taCenter)
            X = Left + (Avail - W) / 2;
        else if (FAlignment == taRightJustify)
            X = width() - W;
        // Each rectangle runs on to the label's right edge instead of ending with the text.
        Rects << QRect(X, Top, width() - X, LineHeight);
        Top += LineHeight;
    }
    return Rects;
}

// Fits the label to its content and does nothing unless FAutoSize is set, so setters can call it
// freely.
void TKImageLabel::AdjustBounds()
{
    if (!FAutoSize)
        return;
    const float F = FScaleImages ? FScaleFactor : 1.0f;
    // Room is kept for the first image even when the current index selects none, so the size does
    // not jump as the index changes.
    const int Glyph = FImages.isEmpty() ? 0 : Scaled(FImages.first().width(), F) + FImageLeft + FIdent;
    int W, H;
    if (FWordWrap) {
        // A wrapping label keeps its width and grows or shrinks in height.
        W = width();
        H = QFontMetrics(FFont).height() * int(WrappedLines(qMax(0, W - Glyph)).size());
    } else {
        const QSize Text = TextExtent();
        W = Glyph + Text.width();
        H = Text.height();
    }
    // The label must also be tall enough for the image including its top offset, even beside a
    // single short line.
    if (!FImages.isEmpty())
        H = qMax(H, Scaled(FImages.first().height(), F) + FImageTop);
    resize(W, H);
}

void TKImageLabel::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    // Alignment only moves lines within the existing bounds, so no new measurement is needed.
    update();
}

void TKImageLabel::SetLayout(TTextLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    update();
}

void TKImageLabel::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    AdjustBounds();
    update();
}

void TKImageLabel::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    // Enabled and disabled captions are drawn differently, so the switch needs a repaint.
    if (Event->type() == QEvent::EnabledChange)
        update();
}

void TKImageLabel::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    if (!FTransparent)
        P.fillRect(rect(), ColorToQColor(FColor));
    if (ImageValid()) {
        const float F = FScaleImages ? FScaleFactor : 1.0f;
        DrawScaledImageListImage(P, FImageLeft, FImageTop, FImages, FImageIndex, isEnabled(), F);
    }
    // When accelerators are not shown, NoPrefix makes ampersands ordinary characters, in step with
    // PlainWidth, which then leaves them in.
    const quint32 Flags = DT::SingleLine | (FShowAccelChar ? 0 : DT::NoPrefix);
    // The same width as in LineRects, so both lists break alike and text and rectangle pair up by
    // index.
    const QStringList Lines = WrappedLines(qMax(0, width() - TextLeft()));
    const QList<QRect> Rects = LineRects();
    for (qsizetype I = 0; I < Lines.size() && I < Rects.size(); ++I) {
        const QString &Line = Lines.at(I);
        const QRect &R = Rects.at(I);
        if (isEnabled()) {
            P.setFont(FFont);
            P.setPen(ColorToQColor(FFont.Color));
            P.setBrush(Qt::NoBrush);
            DrawMarkupText(&P, R, Line, Flags);
        } else {
            // A disabled caption looks engraved: a highlight copy one pixel right and down, then
            // the shadow copy over it. Reversing the order would put the highlight on top. Font
            // and pen are set again so the second pass does not depend on what the first left in
            // the painter.
            P.setFont(FFont);
            P.setPen(ColorToQColor(clBtnHighlight));
            P.setBrush(Qt::NoBrush);
            DrawMarkupText(&P, R.translated(1, 1), Line, Flags);
            P.setFont(FFont);
            P.setPen(ColorToQColor(clBtnShadow));
            DrawMarkupText(&P, R, Line, Flags);
        }
    }
}

// ---- TKChartXY --------------------------------------------------------------------------

QPoint TKChartXYItem::Coordinate() const
{
    // The marker's position in unscaled picture pixels, with fractions cut off: ratios 0.25 and
    // 0.5 on a 200 x 100 picture give (50, 50). Without a picture the answer is (-1, -1), which
    // ItemRect takes as having no position.
    if (!FChart || FChart->ChartWidth() <= 0 || FChart->ChartHeight() <= 0)
        return QPoint(-1, -1);
    return QPoint(int(FChart->ChartWidth() * FXRatio), int(FChart->ChartHeight() * FYRatio));
}

TKChartXY::TKChartXY(QWidget *Parent) : QWidget(Parent)
{
    FFont = DefaultKFont();
    resize(105, 105);
    FPicture.OnChange = [this] { PictureChanged(); };
}

TKChartXY::~TKChartXY()
{
    // The chart owns its items, including those whose pointers AddItem has returned.
    qDeleteAll(FItems);
}

void TKChartXY::Repaint()
{
    // Held back between BeginUpdate-style nesting; EndUpdate makes up for it with one update when
    // the count returns to zero.
    if (FUpdateCount == 0)
        update();
}

void TKChartXY::PictureChanged()
{
    // These hold the unscaled size and go to zero with an empty picture, which also takes the
    // markers off the screen through Coordinate.
    FChartWidth = FPicture.Empty() ? 0 : FPicture.Width();
    FChartHeight = FPicture.Empty() ? 0 : FPicture.Height();
    // A 200 x 100 picture at a factor of 1.5 makes the control 300 x 150.
    if (FAutoSize && !FPicture.Empty())
        resize(ScaleByFactor(FChartWidth, FScaleFactor), ScaleByFactor(FChartHeight, FScaleFactor));
    if (!FDrawing)
        Repaint();
}

void TKChartXY::SetStretch(bool Value)
{
    if (FStretch == Value)
        return;
    FStretch = Value;
    PictureChanged();
}

void TKChartXY::SetCenter(bool Value)
{
    if (FCenter == Value)
        return;
    FCenter = Value;
    PictureChanged();
}

void TKChartXY::SetIncrementalDisplay(bool Value)
{
    if (FIncrementalDisplay == Value)
        return;
    FIncrementalDisplay = Value;
    PictureChanged();
}

void TKChartXY::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    PictureChanged();
}

void TKChartXY::SetProportional(bool Value)
{
    if (FProportional == Value)
        return;
    FProportional = Value;
    PictureChanged();
}

void TKChartXY::SetDisplayNumber(bool Value)
{
    if (FDisplayNumber == Value)
        return;
    FDisplayNumber = Value;
    Repaint();
}

void TKChartXY::SetXYColor(TColor Value)
{
    if (FXYColor == Value)
        return;
    FXYColor = Value;
    Repaint();
}

void TKChartXY::SetXYHotSpotColor(TColor Value)
{
    if (FXYHotSpotColor == Value)
        return;
    FXYHotSpotColor = Value;
    Repaint();
}

void TKChartXY::SetXYSize(int Value)
{
    if (FXYSize == Value)
        return;
    FXYSize = Value;
    Repaint();
}

void TKChartXY::SetItemIndex(int Value)
{
    if (FItemIndex == Value)
        return;
    // Any value is accepted, and one that matches no marker highlights nothing. OnSelectItem is
    // not raised here; the mouse and delete handlers raise it themselves.
    FItemIndex = Value;
    Repaint();
}

void TKChartXY::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    PictureChanged();
}

void TKChartXY::SetFont(const TKFont &Value)
{
    FFont = Value;
    Repaint();
}

void TKChartXY::SetScaleFactor(float Value)
{
    if (FScaleFactor == Value)
        return;
    FScaleFactor = Value;
    PictureChanged();
}

TKChartXYItem *TKChartXY::Items(int AIndex) const
{
    // Gives null for an index out of range, which DeleteItem relies on to ignore such calls.
    return AIndex >= 0 && AIndex < FItems.size() ? FItems.at(AIndex) : nullptr;
}

TKChartXYItem *TKChartXY::AddItem(double XRatio, double YRatio, QObject *AData)
{
    auto *Item = new TKChartXYItem(this);
    Item->FXRatio = XRatio;
    Item->FYRatio = YRatio;
    Item->FData = AData;
    FItems.append(Item);
    Repaint();
    return Item;
}

void TKChartXY::DeleteItem(int AIndex)
{
    if (FReadOnly)
        return;
    TKChartXYItem *Item = Items(AIndex);
    if (!Item)
        return;
    // Taken now because the later OnSelectItem call still needs the position after the item has
    // been deleted.
    const QPoint At = Item->Coordinate();
    bool Allow = true;
    if (OnDeleteItem)
        OnDeleteItem(this, At.x(), At.y(), AIndex, Item, Allow);
    if (!Allow)
        return;
    // Leaves the list before it is deleted, so the list does not hold a dangling pointer when a
    // handler runs.
    FItems.removeAt(AIndex);
    delete Item;
    // Deleting the selected marker clears the selection and reports -1 with no item. Deleting an
    // earlier one shifts the index: with 4 selected, removing 1 makes it 3, without an event.
    if (FItemIndex == AIndex) {
        FItemIndex = -1;
        if (OnSelectItem)
            OnSelectItem(this, At.x(), At.y(), -1, nullptr);
    } else if (FItemIndex > AIndex) {
        // The selection stays on the same marker.
        --FItemIndex;
    }
    Repaint();
}

void TKChartXY::DeleteAll()
{
    qDeleteAll(FItems);
    FItems.clear();
    Repaint();
}

void TKChartXY::EndUpdate()
{
    // A surplus call is ignored, so the count cannot become negative and block repainting.
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0)
        update();
}

QRect TKChartXY::ItemRect(const TKChartXYItem *Item, bool IsScaled) const
{
    if (!Item)
        return QRect();
    // The radius is half the scaled marker size, or 4 when that comes to nothing. A size of 10 at
    // 1.5 scales to 15 and gives a radius of 7, so a marker at (50, 50) is centred on (75, 75)
    // with edges at 68 and 82.
    const float F = IsScaled ? FScaleFactor : 1.0f;
    int R = Scaled(FXYSize, F) / 2;
    if (R <= 0)
        R = 4;
    QPoint C = Item->Coordinate();
    if (C.x() < 0 || C.y() < 0)
        return QRect();
    C = QPoint(Scaled(C.x(), F), Scaled(C.y(), F));
    return RectFromEdges(C.x() - R, C.y() - R, C.x() + R, C.y() + R);
}

QRect TKChartXY::PictureRect() const
{
    QRect R(0, 0, ScaleByFactor(FChartWidth, FScaleFactor), ScaleByFactor(FChartHeight, FScaleFactor));
    // Unlike TKImage, a centred picture larger than the control gets a negative offset, so it is
    // cut on both sides: 140 in 100 starts at -20.
    if (FCenter)
        R.translate((width() - R.width()) / 2, (height() - R.height()) / 2);
    return R;
}

void TKChartXY::DrawItems(QPainter &P, bool IsScaled, bool HotSpot)
{
    TKFont F = FFont;
    // The font already has the screen's scale, so drawing in unscaled picture pixels divides it
    // out again: 12 points at 1.5 become 8. This keeps the numbers in proportion to the markers in
    // a saved image.
    if (!IsScaled && FScaleFactor != 0.0f && FScaleFactor != 1.0f)
        F.setPointSizeF(KRound(F.pointSizeF() * 100 / KRound(FScaleFactor * 100)));
    P.setFont(F);
    P.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < FItems.size(); ++i) {
        TKChartXYItem *Item = FItems.at(i);
        const QRect R = ItemRect(Item, IsScaled);
        if (R.isEmpty())
            continue;
        TColor Color = HotSpot && i == FItemIndex ? FXYHotSpotColor : FXYColor;
        const QPoint At = Item->Coordinate();
        if (OnDrawItem)
            OnDrawItem(this, At.x(), At.y(), i, Item, Color);
        P.setPen(QPen(ColorToQColor(Color), 1));
        P.setBrush(ColorToQColor(Color));
        // A one-pixel pen draws the outline one pixel beyond the rectangle's size, so the ellipse
        // is made smaller to stay within R.
        P.drawEllipse(R.adjusted(0, 0, -1, -1));
        if (FDisplayNumber) {
            const QColor C = ColorToQColor(Color);
            // Picks a readable number colour from the weighted brightness of the fill. Pure red
            // comes to about 76 and gets a white number; yellow comes to about 226 and gets a
            // black one.
            const bool Dark = 0.299 * C.red() + 0.587 * C.green() + 0.114 * C.blue() <= 128;
            P.setPen(Dark ? Qt::white : Qt::black);
            P.setBrush(Qt::NoBrush);
            QRect Text = R;
            // Numbers count from one, so the marker at index 0 shows 1.
            DrawCanvasText(P, Text, QString::number(i + 1), DT::Center | DT::VCenter | DT::SingleLine);
        }
    }
}

void TKChartXY::Draw(QPainter &ACanvas, bool HotSpot)
{
    if (!FPicture.Empty()) {
        // White goes underneath so that transparent parts of the picture do not show whatever the
        // canvas held.
        ACanvas.fillRect(QRect(0, 0, FChartWidth, FChartHeight), Qt::white);
        ACanvas.drawImage(0, 0, FPicture.DrawImage());
    }
    DrawItems(ACanvas, false, HotSpot);
}

void TKChartXY::SaveToStream(QIODevice &Stream)
{
    if (FPicture.Empty())
        return;
    QImage Bitmap(FChartWidth, FChartHeight, QImage::Format_RGB32);
    Bitmap.fill(Qt::white);
    {
        // The inner block ends the painter before the bitmap is saved. The selection is not
        // highlighted, so the output does not depend on which marker is selected.
        QPainter P(&Bitmap);
        Draw(P, false);
    }
    Stream.seek(0);
    Bitmap.save(&Stream, "BMP");
}

void TKChartXY::paintEvent(QPaintEvent *)
{
    FDrawing = true;
    QPainter P(this);
    if (!FPicture.Empty()) {
        const QRect R = PictureRect();
        DrawScaledGraphic(P, R.x(), R.y(), FPicture.DrawImage(), isEnabled(), FScaleFactor);
    }
    DrawItems(P, true, true);
    FDrawing = false;
}

void TKChartXY::mouseReleaseEvent(QMouseEvent *Event)
{
    QWidget::mouseReleaseEvent(Event);
    // Raised for every release, before any marker is selected or added, even if the pointer has
    // left the control.
    if (OnMouseUp)
        OnMouseUp(this, Event);
    const QPoint At = Event->position().toPoint();
    if (!rect().contains(At))
        return;
    // The search runs from the first marker, so where markers overlap the lowest index is
    // selected. A hit ends the handling, and no new marker is placed on top.
    for (int i = 0; i < FItems.size(); ++i) {
        if (ItemRect(FItems.at(i), true).contains(At)) {
            SetItemIndex(i);
            if (OnSelectItem)
                OnSelectItem(this, At.x(), At.y(), i, FItems.at(i));
            return;
        }
    }
    // Read-only comes after the search: markers can still be selected, just not added.
    if (FReadOnly || FPicture.Empty())
        return;
    const QRect Pic = PictureRect();
    if (Pic.width() <= 0 || Pic.height() <= 0)
        return;
    auto *Item = new TKChartXYItem(this);
    Item->FXRatio = double(At.x()) / Pic.width();
    Item->FYRatio = double(At.y()) / Pic.height();
    bool Allow = true;
    // The handler sees the item before it joins the list, so a refused one can simply be deleted.
    if (OnNewItem)
        OnNewItem(this, At.x(), At.y(), Item, Allow);
    if (!Allow) {
        delete Item;
        return;
    }
    FItems.append(Item);
    SetItemIndex(int(FItems.size()) - 1);
    // Needed on its own, since SetItemIndex returns early without a repaint if the index already
    // had this value.
    Repaint();
    if (OnSelectItem)
        OnSelectItem(this, At.x(), At.y(), FItemIndex, Item);
}

// ---- TKSignature -------------------------------------------------------------------------

TKSignature::TKSignature(QWidget *Parent) : QWidget(Parent)
{
    // The paint handler fills the whole rectangle, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 100);
    // The image must exist before Clear, which paints on it.
    FSignature = QImage(100, 100, QImage::Format_RGB32);
    Clear();
}

void TKSignature::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    // A new background colour wipes the drawing, because the strokes and the background share one
    // image.
    Clear();
}

void TKSignature::Clear()
{
    QPainter P(&FSignature);
    P.fillRect(QRect(0, 0, width(), height()), ColorToQColor(FColor));
    P.end();
    // Also ends a stroke in progress, so further moves draw nothing until the next press.
    FPendown = false;
    FEmpty = true;
    update();
}

void TKSignature::SaveToStream(QIODevice &AStream) const
{
    AStream.seek(0);
    FSignature.save(&AStream, "BMP");
}

bool TKSignature::LoadFromStream(QIODevice &AStream)
{
    AStream.seek(0);
    QImageReader Reader(&AStream, "BMP");
    QImage Image;
    // A failed read returns before anything is changed, leaving the present drawing and FEmpty as
    // they were.
    if (!Reader.read(&Image))
        return false;
    FSignature = Image.convertToFormat(QImage::Format_RGB32);
    FEmpty = false;
    update();
    return true;
}

void TKSignature::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    // The signature image may be smaller than the pad, for instance after loading; the fill covers
    // the rest.
    P.fillRect(rect(), ColorToQColor(FColor));
    P.drawImage(0, 0, FSignature);
}

void TKSignature::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton) {
        FPendown = true;
        FLast = Event->position().toPoint();
        QPainter P(&FSignature);
        // A single click leaves a dot.
        P.fillRect(QRect(FLast, QSize(FPenWidth, FPenWidth)), ColorToQColor(FPenColor));
        FEmpty = false;
        update();
    }
    QWidget::mousePressEvent(Event);
}

void TKSignature::mouseMoveEvent(QMouseEvent *Event)
{
    if (FPendown) {
        const QPoint At = Event->position().toPoint();
        QPainter P(&FSignature);
        // Each move adds a segment from the last point to the new one, and round ends close the
        // gaps where thick segments meet at an angle.
        P.setPen(QPen(ColorToQColor(FPenColor), FPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        P.drawLine(FLast, At);
        FLast = At;
        FEmpty = false;
        update();
    }
    QWidget::mouseMoveEvent(Event);
}

void TKSignature::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton) {
        FPendown = false;
        update();
    }
    QWidget::mouseReleaseEvent(Event);
}

void TKSignature::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // A zero width or height is skipped, as it would replace the drawing with a null image.
    if (FSignature.size() == size() || width() <= 0 || height() <= 0)
        return;
    // The drawing is kept; new room shows the pad's colour.
    QImage Resized(size(), QImage::Format_RGB32);
    Resized.fill(ColorToQColor(FColor));
    QPainter P(&Resized);
    // Copied unscaled to the top left corner. Shrinking therefore cuts the drawing for good: going
    // from 200 wide to 100 and back loses the right half.
    P.drawImage(0, 0, FSignature);
    P.end();
    FSignature = Resized;
    update();
}
