/*
 * Implements a wizard control: pages that paint their own header, watermark, panel, image and
 * caption, above a bar of navigation buttons. Painting hands one rectangle from part to part by
 * reference, and parts cut off the space they use, so the order of calls makes the layout;
 * ClientRect has to leave out the same space. A click asks the active page's handler, which may
 * stop it, then may close the dialog, fires the button's own event and finally changes the page.
 * When the active page or its button sets change, the bar's height, button positions and states
 * are worked out again.
 */
#include "Wizard/OrbelWizard.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"

#include <QDialog>
#include <QFontMetrics>
#include <QtMath>
#include <QPainter>

TKWizardButtonSet AllWizardButtons()
{
    // Pages start with this set as their enabled buttons, so a page disables a button by leaving
    // its kind out.
    return {TKWizardButtonKind::bkStart, TKWizardButtonKind::bkLast,   TKWizardButtonKind::bkBack,
            TKWizardButtonKind::bkNext,  TKWizardButtonKind::bkFinish, TKWizardButtonKind::bkCancel,
            TKWizardButtonKind::bkHelp};
}

namespace {

quint32 AlignmentFlags(TAlignment Alignment)
{
    // The result is combined with other DT flags by the callers. Left is also the fallback for a
    // value outside the enumeration.
    switch (Alignment) {
    case taRightJustify:
        return DT::Right;
    case taCenter:
        return DT::Center;
    default:
        return DT::Left;
    }
}

} // namespace

// ---- TKWizardGraphicObject ------------------------------------------------------------------------

void TKWizardGraphicObject::SetVisible(bool Value)
{
    // The field is changed before VisibleChanged runs, because a repaint started there reads it.
    if (FVisible == Value)
        return;
    FVisible = Value;
    VisibleChanged();
}

// ---- TKWizardPageTitle ------------------------------------------------------------------------------

TKWizardPageTitle::TKWizardPageTitle(TKWizardPageHeader *AHeader) : FHeader(AHeader), FFont(DefaultKFont())
{
    // While FTransparent is set, PaintTo skips its fill and the header's colour shows through;
    // FColor matters only after that is turned off.
    FColor = clWindow;
    FTransparent = true;
}

void TKWizardPageTitle::SetText(const QString &Value)
{
    if (FText == Value)
        return;
    FText = Value;
    Changed();
}

void TKWizardPageTitle::SetAnchors(quint8 Value)
{
    if (FAnchors == Value)
        return;
    FAnchors = Value;
    Changed();
}

void TKWizardPageTitle::SetAnchorPlacement(int Value)
{
    if (FAnchorPlacement == Value)
        return;
    FAnchorPlacement = Value;
    Changed();
}

void TKWizardPageTitle::SetIndent(int Value)
{
    if (FIndent == Value)
        return;
    FIndent = Value;
    Changed();
}

void TKWizardPageTitle::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Changed();
}

void TKWizardPageTitle::SetFont(const TKFont &Value)
{
    // While the header follows the page's font, the new font is dropped without notice; turn
    // ParentFont off first. There is no test for an equal font, so setting the same one again
    // still reports a change.
    if (FHeader && FHeader->ParentFont())
        return;
    FFont = Value;
    Changed();
}

// A title has no page of its own, so it passes the change to its header, whose DoChange repaints
// the page.
void TKWizardPageTitle::DoChange()
{
    if (FHeader)
        FHeader->Changed();
}

// Starts from the size of the text on one line and stretches it towards the anchored right and
// bottom edges. Example: area 300 by 60 at 0,0, text 80 by 16, placement 10, indent 5, anchors
// left, top and right. The box moves to 10,10, its right edge goes from 90 to 290, and the indent
// leaves 15 to 285 across and 10 to 26 down.
QRect TKWizardPageTitle::GetTextRect(QPainter &ACanvas, const QRect &ARect) const
{
    const QFontMetricsF Metrics(FFont, ACanvas.device());
    QRect R(ARect.topLeft(), QSize(qCeil(Metrics.horizontalAdvance(FText)), qCeil(Metrics.height())));
    const int AP = FAnchorPlacement;
    // Without the left or top anchor the box still starts at the area's corner; the anchor only
    // adds the placement.
    if (FAnchors & Sides::Left)
        R.translate(AP, 0);
    if (FAnchors & Sides::Top)
        R.translate(0, AP);
    int Left = R.left(), Top = R.top(), Right = RectRight(R), Bottom = RectBottom(R);
    // The right and bottom anchors move just that edge, so the box is stretched and not shifted.
    if (FAnchors & Sides::Right)
        Right = RectRight(ARect) - AP;
    if (FAnchors & Sides::Bottom)
        Bottom = RectBottom(ARect) - AP;
    Left += FIndent;
    Right -= FIndent;
    // The text may be wider or higher than the area, so both far edges are held inside it.
    Right = qMin(Right, RectRight(ARect));
    Bottom = qMin(Bottom, RectBottom(ARect));
    // Keeps the size from going negative in a narrow area: with Left 15 and Right 8, Right becomes
    // 15 and the width 0.
    return RectFromEdges(Left, Top, qMax(Left, Right), qMax(Top, Bottom));
}

void TKWizardPageTitle::PaintTo(QPainter &ACanvas, QRect &ARect)
{
    if (!FVisible || !FHeader || !FHeader->Page())
        return;
    // The painter is shared with the parts drawn later, so font, pen and brush are restored at the
    // end.
    ACanvas.save();
    ACanvas.setFont(FFont);
    const QRect Box = GetTextRect(ACanvas, ARect);
    if (!FTransparent)
        ACanvas.fillRect(Box, ColorToQColor(FColor));
    ACanvas.setPen(ColorToQColor(FFont.Color));
    ACanvas.setBrush(Qt::NoBrush);
    // A copy, as the text call can write to its rectangle; Box is still needed for its bottom edge
    // below.
    QRect R = Box;
    DrawCanvasText(ACanvas, R, FText, DT::WordBreak | DT::NoPrefix | AlignmentFlags(FAlignment));
    ACanvas.restore();
    // Moves the caller's top edge below this box, so the subtitle starts where the title ends. A
    // hidden title returns earlier and leaves the whole area to the subtitle.
    ARect.setTop(RectBottom(Box));
}

// ---- TKWizardPageObject -------------------------------------------------------------------------------

void TKWizardPageObject::SetPage(TKWizardCustomPage *Value)
{
    if (FPage == Value)
        return;
    FPage = Value;
    // Also runs when the page is set to null, so PageAttached has to cope with having no page.
    PageAttached();
}

void TKWizardPageObject::DoChange()
{
    // Without a page a change is just stored; it shows once a page paints the object.
    if (FPage)
        FPage->Repaint();
}

// ---- TKWizardPageHeader -------------------------------------------------------------------------------

TKWizardPageHeader::TKWizardPageHeader() : FTitle(this), FSubtitle(this)
{
    // The fields are written directly, not through the setters, so no change is reported while the
    // header is still being built.
    FColor = clWindow;
    FTitle.FText = QStringLiteral("Title");
    // The title stretches across the header but keeps its one-line height; the subtitle, anchored
    // on all sides, fills what is left below it.
    FTitle.FAnchors = Sides::Left | Sides::Top | Sides::Right;
    FTitle.FFont.setPointSize(12);
    FTitle.FFont.setBold(true);
    FSubtitle.FText = QStringLiteral("Subtitle");
    FSubtitle.FAnchors = Sides::All;
}

void TKWizardPageHeader::SetHeight(int Value)
{
    if (FHeight == Value)
        return;
    FHeight = Value;
    Changed();
}

void TKWizardPageHeader::SetParentFont(bool Value)
{
    if (FParentFont == Value)
        return;
    FParentFont = Value;
    // Turning this on takes over the page's font family at once. Turning it off leaves the fonts
    // as they are and lets SetFont work again.
    if (Value)
        ApplyPageFont();
    Changed();
}

void TKWizardPageHeader::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    Changed();
}

void TKWizardPageHeader::SetImageOffset(int Value)
{
    if (FImageOffset == Value)
        return;
    FImageOffset = Value;
    Changed();
}

void TKWizardPageHeader::SetImageAlignment(TKImageAlignment Value)
{
    if (FImageAlignment == Value)
        return;
    FImageAlignment = Value;
    Changed();
}

void TKWizardPageHeader::SetShowDivider(bool Value)
{
    if (FShowDivider == Value)
        return;
    FShowDivider = Value;
    Changed();
}

void TKWizardPageHeader::SetScaleImages(bool Value)
{
    if (FScaleImages == Value)
        return;
    FScaleImages = Value;
    Changed();
}

void TKWizardPageHeader::ApplyPageFont()
{
    if (!FPage)
        return;
    // Only the family is copied, so the title keeps its own size and bold face.
    const QString Family = FPage->PageFont().family();
    FTitle.FFont.setFamily(Family);
    FSubtitle.FFont.setFamily(Family);
}

void TKWizardPageHeader::PageAttached()
{
    ApplyPageFont();
}

void TKWizardPageHeader::VisibleChanged()
{
    if (FPage)
        FPage->Repaint();
}

// Returns the place of the header image, or an empty rectangle when there is none to draw, which
// PaintTo uses as its test.
QRect TKWizardPageHeader::GetImageRect(const QRect &ABox) const
{
    TKWizard *Wizard = FPage ? FPage->Wizard() : nullptr;
    if (!Wizard || Wizard->HeaderImages().isEmpty() || FImageIndex < 0 || FImageIndex >= Wizard->HeaderImages().size())
        return QRect();
    const float F = FScaleImages ? FPage->ScaleFactor() : 1.0f;
    const QImage &First = Wizard->HeaderImages().first();
    // The first image sets the size for every index, so the images in the list are expected to be
    // of equal size.
    const int W = ScaleByFactor(First.width(), F), H = ScaleByFactor(First.height(), F);
    // Centres the image in height: a box 60 high and an image 48 high leave 6 pixels above.
    const int Y = ABox.top() + (ABox.height() - H) / 2;
    // RectRight is the edge just past the box, so in a box 400 wide starting at 0 an image 48 wide
    // starts at 400 - 4 - 48 = 348. The offset then moves it right when positive, for either
    // alignment.
    int X = FImageAlignment == kiaLeft ? ABox.left() : RectRight(ABox) - 4 - W;
    X += FImageOffset;
    return QRect(X, Y, W, H);
}

void TKWizardPageHeader::PaintTo(QPainter &ACanvas, QRect &ARect)
{
    if (!FVisible)
        return;
    // The box has the header's own height, whatever height the caller's area has.
    const QRect Box(ARect.left(), ARect.top(), ARect.width(), FHeight);
    if (!FTransparent)
        ACanvas.fillRect(Box, ColorToQColor(FColor));
    if (FPage) {
        if (FShowDivider) {
            QRect Inner;
            DrawSystemFrame(ACanvas, Box, kfsGroove, clBtnFace, Sides::Bottom, Inner);
        }
        QRect TextArea = Box;
        const QRect Image = GetImageRect(Box);
        if (!Image.isEmpty()) {
            // Not null here, since GetImageRect returns a filled rectangle only when the page has
            // a wizard.
            TKWizard *Wizard = FPage->Wizard();
            const float F = FScaleImages ? FPage->ScaleFactor() : 1.0f;
            DrawScaledImageListImage(ACanvas, Image.left(), Image.top(), Wizard->HeaderImages(), FImageIndex, true, F);
            // The text gets the side the image leaves free. QRect::setRight takes the last pixel
            // inside, hence the 1 taken from the image's left edge.
            if (FImageAlignment == kiaLeft)
                TextArea.setLeft(RectRight(Image));
            else
                TextArea.setRight(Image.left() - 1);
        }
        // The title must come first: it moves the top of TextArea down, and the subtitle is placed
        // in the rest.
        FTitle.PaintTo(ACanvas, TextArea);
        FSubtitle.PaintTo(ACanvas, TextArea);
    }
    // The parts painted later start below the header. ClientRect of the page leaves out the same
    // height, and the two must stay in step.
    ARect.setTop(ARect.top() + FHeight);
}

// ---- TKWizardWaterMark ---------------------------------------------------------------------------------

TKWizardWaterMark::TKWizardWaterMark()
{
    FColor = clActiveCaption;
    // The handler holds this object's address, so the watermark must not be copied or moved
    // afterwards. The header's titles are tied to their header in the same way.
    FImage.OnChange = [this](TKPersistent *) { Changed(); };
}

void TKWizardWaterMark::SetAlign(TKWizardLeftRight Value)
{
    if (FAlign == Value)
        return;
    FAlign = Value;
    VisibleChanged();
}

void TKWizardWaterMark::SetWidth(int Value)
{
    if (FWidth == Value)
        return;
    FWidth = Value;
    Changed();
}

void TKWizardWaterMark::SetBorderWidth(int Value)
{
    if (FBorderWidth == Value)
        return;
    FBorderWidth = Value;
    Changed();
}

void TKWizardWaterMark::VisibleChanged()
{
    if (FPage)
        FPage->Repaint();
}

void TKWizardWaterMark::PaintTo(QPainter &ACanvas, QRect &ARect)
{
    if (!FVisible)
        return;
    QRect Strip;
    // Cuts the strip off the caller's area as well. With an area 500 wide and FWidth 160, a left
    // strip covers 0 to 159 and the area then starts at 160; a right strip starts at 340 and the
    // area ends at pixel 339.
    if (FAlign == TKWizardLeftRight::alLeft) {
        Strip = QRect(ARect.left(), ARect.top(), FWidth, ARect.height());
        ARect.setLeft(ARect.left() + FWidth);
    } else {
        Strip = QRect(RectRight(ARect) - FWidth, ARect.top(), FWidth, ARect.height());
        ARect.setRight(ARect.right() - FWidth);
    }
    // The border is left unpainted, so the page's background shows around the strip; the space cut
    // from the area still includes it.
    const QRect Inner = Strip.adjusted(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    if (!FTransparent)
        ACanvas.fillRect(Inner, ColorToQColor(FColor));
    FImage.PaintTo(ACanvas, Inner, 1.0f);
}

// ---- TKWizardPagePanel ------------------------------------------------------------------------------------

TKWizardPagePanel::TKWizardPagePanel()
{
    FColor = clBtnFace;
    // Set directly, as no page is attached yet that could repaint. A page shows no panel until it
    // is made visible.
    FVisible = false;
    FFrame.OnChange = [this](TKPersistent *) { Changed(); };
}

void TKWizardPagePanel::SetBorderPlacement(int Value)
{
    if (FBorderPlacement == Value)
        return;
    FBorderPlacement = Value;
    Changed();
}

void TKWizardPagePanel::PaintTo(QPainter &ACanvas, QRect &ARect)
{
    if (!FVisible)
        return;
    // Shrinks the caller's rectangle too, so the caption drawn next stays within the panel. A
    // hidden panel returns earlier and leaves the area whole.
    ARect.adjust(FBorderPlacement, FBorderPlacement, -FBorderPlacement, -FBorderPlacement);
    if (!FTransparent)
        ACanvas.fillRect(ARect, ColorToQColor(FColor));
    // Drawn after the fill, which would otherwise cover it.
    FFrame.PaintTo(ACanvas, ARect, FColor);
}

// ---- TKWizardCustomPage ------------------------------------------------------------------------------------

TKWizardCustomPage::TKWizardCustomPage(QWidget *Parent)
    : TKCustomWizardPage(Parent), FEnabledButtons(AllWizardButtons()), FFont(DefaultKFont())
{
    // Attaching the page makes the header read the page's font at once, so FFont has to be
    // initialized before this, as the initializer list does.
    FHeader.SetPage(this);
    FPanel.SetPage(this);
    FImage.OnChange = [this](TKPersistent *) { update(); };
}

TKWizardCustomPage::~TKWizardCustomPage()
{
    // Leave the control while the page is still whole: its handlers see a page.
    if (PageControl())
        SetPageControl(nullptr);
}

TKWizard *TKWizardCustomPage::Wizard() const
{
    // Null when the page is in no control or in one of another type, so callers test the result.
    return qobject_cast<TKWizard *>(PageControl());
}

void TKWizardCustomPage::SetEnabledButtons(TKWizardButtonSet Value)
{
    if (FEnabledButtons == Value)
        return;
    FEnabledButtons = Value;
    // The bar shows the active page's buttons alone; a page in the background just keeps its set
    // until it is activated. False means the visible set is unchanged, so the states are refreshed
    // without a new layout.
    if (TKWizard *W = Wizard(); W && Actived())
        W->ActivePageButtonsChanged(this, false);
}

void TKWizardCustomPage::SetVisibleButtons(TKWizardButtonSet Value)
{
    if (FVisibleButtons == Value)
        return;
    FVisibleButtons = Value;
    if (TKWizard *W = Wizard(); W && Actived())
        W->ActivePageButtonsChanged(this, true);
}

void TKWizardCustomPage::SetCaptionAlignment(TAlignment Value)
{
    if (FCaptionAlignment == Value)
        return;
    FCaptionAlignment = Value;
    update();
}

void TKWizardCustomPage::SetCaptionLayout(TTextLayout Value)
{
    if (FCaptionLayout == Value)
        return;
    FCaptionLayout = Value;
    update();
}

void TKWizardCustomPage::SetCaptionPlacement(int Value)
{
    // A negative distance is ignored and the old value kept.
    if (Value < 0 || FCaptionPlacement == Value)
        return;
    FCaptionPlacement = Value;
    update();
}

void TKWizardCustomPage::SetShowCaption(bool Value)
{
    if (FShowCaption == Value)
        return;
    FShowCaption = Value;
    update();
}

void TKWizardCustomPage::SetPageFont(const TKFont &Value)
{
    FFont = Value;
    // The header's titles copy the family, so they have to be refreshed here; no later step does
    // it.
    if (FHeader.ParentFont())
        FHeader.ApplyPageFont();
    update();
}

void TKWizardCustomPage::CaptionChanged()
{
    TKCustomWizardPage::CaptionChanged();
    update();
}

// The area left for child controls. It leaves out the header by the same height PaintTo moves
// down, and nothing while the header is hidden.
QRect TKWizardCustomPage::ClientRect() const
{
    QRect R = rect();
    if (FHeader.Visible())
        R.setTop(R.top() + FHeader.Height());
    return R;
}

void TKWizardCustomPage::ChangeScale(int M, int D)
{
    // Equal values change nothing, and D is the divisor, so zero is turned away.
    if (M == D || D == 0)
        return;
    // Sizes grow by M / D: with 144 and 96 a placement of 8 becomes 12. Most fields are written
    // directly, so they do not each ask for a repaint; one update follows at the end.
    FCaptionPlacement = KMulDiv(FCaptionPlacement, M, D);
    FHeader.FHeight = KMulDiv(FHeader.FHeight, M, D);
    FHeader.FImageOffset = KMulDiv(FHeader.FImageOffset, M, D);
    for (TKWizardPageTitle *T : {&FHeader.Title(), &FHeader.Subtitle()}) {
        T->FIndent = KMulDiv(T->FIndent, M, D);
        T->FFont.Scale(M, D);
    }
    FPanel.SetBorderPlacement(KMulDiv(FPanel.BorderPlacement(), M, D));
    FPixelsPerInch = KMulDiv(FPixelsPerInch, M, D);
    update();
}

void TKWizardCustomPage::DrawBackground(QPainter &ACanvas, const QRect &ARect)
{
    // The header takes the top of the page, as ClientRect leaves it free.
    FPaintRect = ARect;
    // Moves the top of FPaintRect below the header. DrawPage continues with that rectangle, so
    // this method has to run first in a paint.
    FHeader.PaintTo(ACanvas, FPaintRect);
}

void TKWizardCustomPage::DrawPage(QPainter &ACanvas, const QRect &ARect)
{
    // A null rectangle means no background has been drawn yet, and the given area is used whole.
    QRect R = FPaintRect.isNull() ? ARect : FPaintRect;
    // The order is from back to front: image, panel, then the caption in the area the panel has
    // shrunk.
    FImage.PaintTo(ACanvas, R, ScaleFactor());
    FPanel.PaintTo(ACanvas, R);
    DrawCaption(ACanvas, R);
}

void TKWizardCustomPage::DrawCaption(QPainter &ACanvas, const QRect &ARect)
{
    ACanvas.save();
    ACanvas.setFont(FFont);
    ACanvas.setPen(ColorToQColor(FFont.Color));
    ACanvas.setBrush(Qt::NoBrush);
    // A caption of nothing but blanks counts as empty.
    if (FShowCaption && !Caption().trimmed().isEmpty()) {
        QRect R = ARect.adjusted(FCaptionPlacement, FCaptionPlacement, -FCaptionPlacement, -FCaptionPlacement);
        const quint32 Flags = DT::WordBreak | AlignmentFlags(FCaptionAlignment);
        // With CalcRect the text call writes the needed size into its rectangle and draws nothing,
        // so it gets a copy and R keeps the available area.
        QRect Measure = R;
        DrawCanvasText(ACanvas, Measure, Caption(), Flags | DT::CalcRect);
        // The spare height decides the vertical place: an area 100 high and text 30 high leave 70,
        // so centred text moves down by 35 and bottom text by 70. Text higher than the area gives
        // a negative value and stays at the top.
        const int Free = R.height() - Measure.height();
        if (Free > 1) {
            if (FCaptionLayout == tlCenter)
                R.setTop(R.top() + Free / 2);
            else if (FCaptionLayout == tlBottom)
                R.setTop(R.top() + Free);
        }
        DrawCanvasText(ACanvas, R, Caption(), Flags);
    }
    ACanvas.restore();
}

// ---- Welcome and completion pages -----------------------------------------------------------------------------

TKWizardWelcomePage::TKWizardWelcomePage(QWidget *Parent) : TKWizardCustomPage(Parent)
{
    // The base constructor has attached the header and panel; the watermark belongs to this class
    // and is attached here.
    FWaterMark.SetPage(this);
    Header().Title().SetText(QStringLiteral("Welcome"));
    Header().SetShowDivider(false);
    SetColor(clWindow);
}

TKWizardWelcomePage::~TKWizardWelcomePage()
{
    // The base destructor does the same, but by then the watermark is gone and virtual calls no
    // longer reach this class. Leaving the control here lets its handlers still meet a full
    // welcome page.
    if (PageControl())
        SetPageControl(nullptr);
}

QRect TKWizardWelcomePage::ClientRect() const
{
    // The base takes off the header; the watermark's width then comes off its side, matching what
    // its PaintTo cuts away.
    QRect R = TKWizardCustomPage::ClientRect();
    if (FWaterMark.Visible()) {
        if (FWaterMark.Align() == TKWizardLeftRight::alLeft)
            R.setLeft(R.left() + FWaterMark.Width());
        else
            R.setRight(R.right() - FWaterMark.Width());
    }
    return R;
}

void TKWizardWelcomePage::ChangeScale(int M, int D)
{
    // The base makes the same test but returns only from its own part, so it is repeated here to
    // protect the watermark's width.
    if (M != D && D != 0)
        FWaterMark.SetWidth(KMulDiv(FWaterMark.Width(), M, D));
    TKWizardCustomPage::ChangeScale(M, D);
}

void TKWizardWelcomePage::DrawBackground(QPainter &ACanvas, const QRect &ARect)
{
    FPaintRect = ARect;
    // The watermark comes first and so takes the full page height; the header gets the width that
    // is left. In the other order the header would span the page and the watermark start below it.
    FWaterMark.PaintTo(ACanvas, FPaintRect);
    Header().PaintTo(ACanvas, FPaintRect);
}

TKWizardCompletePage::TKWizardCompletePage(QWidget *Parent) : TKWizardWelcomePage(Parent)
{
    // Replaces the text the welcome constructor has just set.
    Header().Title().SetText(QStringLiteral("Complete"));
    // Next is left out, so UpdateButtons can make Finish the default button here.
    SetVisibleButtons({TKWizardButtonKind::bkBack, TKWizardButtonKind::bkFinish, TKWizardButtonKind::bkCancel});
}

// ---- Buttons ------------------------------------------------------------------------------------------------------

TKWizardButtonControl::TKWizardButtonControl(TKWizard *AWizard, TKWizardButtonKind AKind)
    : QPushButton(AWizard), FWizard(AWizard), FKind(AKind)
{
    struct TFace
    {
        const char *Caption;
        int Width;
        bool Visible;
        bool Enabled;
        TKWizardLeftRight Side;
    };
    // Indexed by the button kind, so the rows must stand in the order of TKWizardButtonKind:
    // start, last, back, next, finish, cancel, help. A new kind needs a row in the matching place.
    static const TFace Faces[] = {
        {"To &Start Page", 85, false, true, TKWizardLeftRight::alLeft},
        {"To &Last Page", 85, false, true, TKWizardLeftRight::alLeft},
        {"< &Back", 75, true, false, TKWizardLeftRight::alRight},
        {"&Next >", 75, true, false, TKWizardLeftRight::alRight},
        {"&Finish", 75, false, true, TKWizardLeftRight::alRight},
        {"Cancel", 75, true, true, TKWizardLeftRight::alRight},
        {"&Help", 75, false, true, TKWizardLeftRight::alLeft},
    };
    const TFace &Face = Faces[int(AKind)];
    setText(QString::fromLatin1(Face.Caption));
    resize(Face.Width, 25);
    // These are starting states; UpdateButtons sets both again from the active page.
    setVisible(Face.Visible);
    setEnabled(Face.Enabled);
    FAlignment = Face.Side;
    // In a QDialog, Qt would otherwise let a focused push button become the default by itself.
    // UpdateButtons makes that choice here.
    setAutoDefault(false);
    // A value other than 0 makes StandardClick close the surrounding dialog with it, so Cancel
    // does so without a handler.
    if (AKind == TKWizardButtonKind::bkCancel)
        ModalResult = 2;
}

QString TKWizardNavigateButton::Caption() const
{
    // The wrapper may have no control; its getters then give an empty or zero value, and its
    // setters do nothing.
    return FControl ? FControl->text() : QString();
}

void TKWizardNavigateButton::SetCaption(const QString &Value)
{
    if (FControl)
        FControl->setText(Value);
}

int TKWizardNavigateButton::ModalResult() const
{
    return FControl ? FControl->ModalResult : 0;
}

void TKWizardNavigateButton::SetModalResult(int Value)
{
    if (FControl)
        FControl->ModalResult = Value;
}

int TKWizardNavigateButton::Width() const
{
    return FControl ? FControl->width() : 0;
}

void TKWizardNavigateButton::SetWidth(int Value)
{
    if (!FControl || FControl->width() == Value)
        return;
    FControl->resize(Value, FControl->height());
    // The buttons are placed side by side from their widths, so one new width moves its
    // neighbours.
    if (FControl->Wizard())
        FControl->Wizard()->LayoutButtons();
}

// ---- TKWizard ----------------------------------------------------------------------------------------------------------

TKWizard::TKWizard(QWidget *Parent) : TKCustomWizardPageControl(Parent)
{
    FImage.OnChange = [this](TKPersistent *) { update(); };
    // The buttons are added in the order of their kinds, because ButtonControl uses the kind as
    // the index. The loop ends at bkHelp, which must stay the last kind.
    for (int I = 0; I <= int(TKWizardButtonKind::bkHelp); ++I) {
        const auto Kind = TKWizardButtonKind(I);
        TKWizardButtonControl *Button = CreateButton(Kind);
        Button->resize(Button->width(), S(25));
        // Kind is captured by value, as the loop variable is gone when the click comes. The
        // buttons are children of the wizard, so Qt deletes them with it.
        connect(Button, &QPushButton::clicked, this, [this, Kind] { ButtonClick(Kind); });
        FNavigateButtons.push_back(std::make_unique<TKWizardNavigateButton>(Button));
    }
    // Gives the bar its height and the buttons their places before there is any page.
    PageChanged();
}

TKWizard::~TKWizard() = default;

TKWizardButtonControl *TKWizard::CreateButton(TKWizardButtonKind Kind)
{
    return new TKWizardButtonControl(this, Kind);
}

TKWizardButtonControl *TKWizard::ButtonControl(TKWizardButtonKind Kind) const
{
    const int I = int(Kind);
    // A kind outside the list gives null instead of reading past its end.
    return I >= 0 && I < int(FNavigateButtons.size()) ? FNavigateButtons[I]->Control() : nullptr;
}

TKWizardCustomPage *TKWizard::ActiveWizardPage() const
{
    return qobject_cast<TKWizardCustomPage *>(ActivePage());
}

void TKWizard::SetButtonClick(TKWizardButtonKind Kind, TNotifyEvent Value)
{
    if (TKWizardButtonControl *B = ButtonControl(Kind))
        B->OnClick = std::move(Value);
}

void TKWizard::SetButtonBarHeight(int Value)
{
    // There is no test for an equal height on purpose of the callers: PageChanged passes the same
    // height for most pages and relies on the buttons being laid out and updated again.
    FButtonBarHeight = Value;
    RealignWizardPages();
    LayoutButtons();
    UpdateButtons();
    update();
}

void TKWizard::SetShowDivider(bool Value)
{
    if (FShowDivider == Value)
        return;
    FShowDivider = Value;
    update();
}

bool TKWizard::ShowRouteMap() const
{
    // isHidden is true only for a widget hidden explicitly, so the answer is also right before the
    // window is first shown, when isVisible would be false.
    return PageSelector() && !PageSelector()->isHidden();
}

void TKWizard::SetShowRouteMap(bool Value)
{
    if (!PageSelector() || ShowRouteMap() == Value)
        return;
    PageSelector()->setVisible(Value);
    // The base layout runs first, so that the page geometry set afterwards, which leaves room for
    // the button bar, is the one that stands.
    Realign();
    RealignWizardPages();
}

void TKWizard::SetHeaderImages(const QList<QImage> &Value)
{
    FHeaderImages = Value;
    if (ActivePage())
        ActivePage()->update();
}

QRect TKWizard::WizardPageRect() const
{
    QRect R = PageRect();
    if (ButtonBarVisible())
        R.setHeight(qMax(0, R.height() - FButtonBarHeight));
    return R;
}

void TKWizard::RealignWizardPages()
{
    const QRect R = WizardPageRect();
    // Covers the hidden pages too, so a page has the right size when it is shown later.
    for (int I = 0; I < PageCount(); ++I)
        if (TKCustomWizardPage *P = Page(I))
            P->setGeometry(R);
}

void TKWizard::Loaded()
{
    TKCustomWizardPageControl::Loaded();
    PageChanged();
}

void TKWizard::PageChanging(TKCustomWizardPage *Current, TKCustomWizardPage *&NewPage)
{
    if (!OnSelectPage)
        return;
    TKWizardCustomPage *ToPage = qobject_cast<TKWizardCustomPage *>(NewPage);
    OnSelectPage(this, qobject_cast<TKWizardCustomPage *>(Current), ToPage);
    // The handler's choice is written back, so it can lead to another page than the one asked for.
    NewPage = ToPage;
}

void TKWizard::PageChanged()
{
    TKWizardCustomPage *Page = ActiveWizardPage();
    // A page with no visible buttons gets a height of 0, which removes the bar. Without a page the
    // bar stays, since LayoutButtons has a default set for that case.
    SetButtonBarHeight(!Page || !Page->VisibleButtons().IsEmpty() ? S(42) : 0);
}

void TKWizard::ActivePageButtonsChanged(TKWizardCustomPage *Page, bool VisibleSet)
{
    // A page in the background must not change the bar that belongs to the active one.
    if (Page != ActiveWizardPage())
        return;
    if (VisibleSet)
        PageChanged();
    else
        UpdateButtons();
}

void TKWizard::LayoutButtons()
{
    if (FNavigateButtons.empty())
        return;
    if (!ButtonBarVisible()) {
        for (auto &N : FNavigateButtons)
            N->Control()->setGeometry(0, 0, N->Control()->width(), 0);
        return;
    }
    TKWizardCustomPage *Page = ActiveWizardPage();
    // UpdateButtons uses the same set when there is no page; the two must agree, or buttons would
    // show without a place.
    const TKWizardButtonSet Visible =
        Page ? Page->VisibleButtons()
             : TKWizardButtonSet{TKWizardButtonKind::bkBack, TKWizardButtonKind::bkNext, TKWizardButtonKind::bkCancel};
    // At scale 1 with a bar of 42 in a wizard 400 high, the buttons start at 400 - 42 + 8 + 2 =
    // 368 and end at 393.
    const int Top = height() - FButtonBarHeight + S(8) + 2;
    const int H = S(25);
    const int Wide = S(8) + 2;
    struct TSlot
    {
        TKWizardButtonKind Kind;
        int Gap;
    };
    // The left group runs to the right. At scale 1 a Help button 75 wide stands at 8, Start 85
    // wide at 8 + 75 + 10 = 93, and Last at 93 + 85 + 1 = 179. A button that is not visible takes
    // no space.
    int X = S(8);
    for (const TSlot &Slot : {TSlot{TKWizardButtonKind::bkHelp, Wide}, TSlot{TKWizardButtonKind::bkStart, 1},
                              TSlot{TKWizardButtonKind::bkLast, 0}}) {
        if (!Visible.Contains(Slot.Kind))
            continue;
        TKWizardButtonControl *B = ButtonControl(Slot.Kind);
        B->setGeometry(X, Top, B->width(), H);
        X += B->width() + Slot.Gap;
    }
    // With both buttons shown, Finish joins Cancel and the wide gap goes between Finish and Next;
    // otherwise the wide gap sets Cancel apart.
    const bool Both = Visible.Contains(TKWizardButtonKind::bkNext) && Visible.Contains(TKWizardButtonKind::bkFinish);
    // The right group runs to the left, beginning with Cancel. In a wizard 500 wide with buttons
    // of 75, Cancel stands at 417, Next at 492 - 75 - 10 - 75 = 332 and Back at 256.
    X = width() - S(8);
    for (const TSlot &Slot : {TSlot{TKWizardButtonKind::bkCancel, Both ? 1 : Wide},
                              TSlot{TKWizardButtonKind::bkFinish, Both ? Wide : 1},
                              TSlot{TKWizardButtonKind::bkNext, 1}, TSlot{TKWizardButtonKind::bkBack, 0}}) {
        if (!Visible.Contains(Slot.Kind))
            continue;
        TKWizardButtonControl *B = ButtonControl(Slot.Kind);
        B->setGeometry(X - B->width(), Top, B->width(), H);
        X -= B->width() + Slot.Gap;
    }
}

void TKWizard::UpdateButtons()
{
    if (FNavigateButtons.empty())
        return;
    TKWizardCustomPage *Page = ActiveWizardPage();
    TKWizardButtonSet Enabled{TKWizardButtonKind::bkCancel};
    TKWizardButtonSet Visible{TKWizardButtonKind::bkBack, TKWizardButtonKind::bkNext, TKWizardButtonKind::bkCancel};
    if (Page) {
        // The first page has nowhere to go back to, now or later.
        if (Page == GetFirstPage())
            Page->FEnabledButtons.Exclude(TKWizardButtonKind::bkBack);
        // Read after Back has been taken out above. That step writes to the field, because
        // SetEnabledButtons would call back into this method for the active page.
        Enabled = Page->EnabledButtons();
        Visible = Page->VisibleButtons();
    }
    for (auto &N : FNavigateButtons) {
        TKWizardButtonControl *B = N->Control();
        B->setVisible(Visible.Contains(B->Kind()));
        B->setEnabled(Enabled.Contains(B->Kind()));
        // Cleared on every button first, so that at most one default is left after the choice
        // below.
        B->setDefault(false);
    }
    TKWizardButtonControl *Next = ButtonControl(TKWizardButtonKind::bkNext);
    TKWizardButtonControl *Finish = ButtonControl(TKWizardButtonKind::bkFinish);
    // Next goes before Finish when both can be used. isHidden works here before the window is
    // shown, too.
    if (!Next->isHidden() && Next->isEnabled())
        Next->setDefault(true);
    else if (!Finish->isHidden() && Finish->isEnabled())
        Finish->setDefault(true);
}

void TKWizard::StandardClick(TKWizardButtonControl *Button)
{
    // The result counts only when the wizard's window is a QDialog; elsewhere Cancel just fires
    // its event. OnClick still runs after the dialog has been closed.
    if (Button->ModalResult != 0)
        if (auto *Dialog = qobject_cast<QDialog *>(window()))
            Dialog->done(Button->ModalResult);
    if (Button->OnClick)
        Button->OnClick(Button);
}

void TKWizard::ButtonClick(TKWizardButtonKind Kind)
{
    TKWizardButtonControl *Button = ButtonControl(Kind);
    if (!Button)
        return;
    TKWizardCustomPage *Page = ActiveWizardPage();
    // Holds which of the page's handlers fits the button, so the test and the call are written
    // once below.
    TKWizardButtonClickEvent TKWizardCustomPage::*Handler = nullptr;
    switch (Kind) {
    case TKWizardButtonKind::bkStart:
        Handler = &TKWizardCustomPage::OnStartButtonClick;
        break;
    case TKWizardButtonKind::bkLast:
        Handler = &TKWizardCustomPage::OnLastButtonClick;
        break;
    case TKWizardButtonKind::bkBack:
        Handler = &TKWizardCustomPage::OnBackButtonClick;
        break;
    case TKWizardButtonKind::bkNext:
        Handler = &TKWizardCustomPage::OnNextButtonClick;
        break;
    case TKWizardButtonKind::bkFinish:
        Handler = &TKWizardCustomPage::OnFinishButtonClick;
        break;
    case TKWizardButtonKind::bkCancel:
        Handler = &TKWizardCustomPage::OnCancelButtonClick;
        break;
    // Returns before the page handler and StandardClick, so the button's own OnClick does not run
    // for Help either.
    case TKWizardButtonKind::bkHelp:
        // No help system on this platform: nothing to show.
        return;
    }
    // The page's handler may set this to cancel the click; then no dialog closes, no OnClick runs
    // and the page stays.
    bool Stop = false;
    if (Page && Handler && Page->*Handler)
        (Page->*Handler)(Page, Stop);
    if (Stop)
        return;
    // Runs before the page changes, so OnClick still finds the page on which the button was
    // pressed.
    StandardClick(Button);
    switch (Kind) {
    case TKWizardButtonKind::bkStart:
        SelectFirstPage();
        break;
    case TKWizardButtonKind::bkLast:
        SelectLastPage();
        break;
    case TKWizardButtonKind::bkBack:
        SelectPriorPage();
        break;
    case TKWizardButtonKind::bkNext:
        SelectNextPage();
        break;
    // Finish and Cancel do not move to another page; their work is done in StandardClick and the
    // handlers.
    default:
        break;
    }
}

void TKWizard::ChangeScale(int M, int D)
{
    if (M == D || D == 0)
        return;
    // Has to come before S is used below, which reads the new value.
    FPixelsPerInch = KMulDiv(FPixelsPerInch, M, D);
    FButtonBarHeight = KMulDiv(FButtonBarHeight, M, D);
    for (int I = 0; I < PageCount(); ++I)
        if (auto *P = qobject_cast<TKWizardCustomPage *>(Page(I)))
            P->ChangeScale(M, D);
    for (auto &N : FNavigateButtons)
        N->Control()->resize(KMulDiv(N->Control()->width(), M, D), S(25));
    // The pages and the bar have new sizes now, so geometry, button places and states follow in
    // the same order as in SetButtonBarHeight.
    RealignWizardPages();
    LayoutButtons();
    UpdateButtons();
    update();
}

void TKWizard::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    P.fillRect(rect(), ColorToQColor(Color()));
    // The image is laid over the whole wizard, the button bar's area included, and the divider is
    // drawn on top of it.
    FImage.PaintTo(P, rect(), ScaleFactor());
    if (ButtonBarVisible() && FShowDivider) {
        QRect Inner;
        DrawSystemFrame(P, QRect(0, height() - FButtonBarHeight, width(), FButtonBarHeight), kfsGroove, clBtnFace,
                        Sides::Top, Inner);
    }
}

void TKWizard::resizeEvent(QResizeEvent *Event)
{
    // The base handles the new size first; the pages are then fitted above the bar and the buttons
    // moved to the new edges. Their states do not depend on the size, so UpdateButtons is not
    // needed.
    TKCustomWizardPageControl::resizeEvent(Event);
    RealignWizardPages();
    LayoutButtons();
}
