/*
 * Implements the change reporting and painting of the frame and picture settings. Setters drop a
 * value equal to the current one; otherwise they store it and report through Changed, which stays
 * silent while an update is open. Painting only reads the settings and leaves the drawing to the
 * shared graphics routines.
 */
#include "Containers/OrbelClasses.h"

#include "Graphics/OrbelGraphics.h"

#include <QPainter>

// ---- TKGraphicObject -------------------------------------------------------

void TKGraphicObject::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    ColorChanged();
}

void TKGraphicObject::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    if (FUpdateCount < 1)
        Changed();
}

// Colour changes pass through this virtual step, so a descendant can treat them differently from
// other changes.
void TKGraphicObject::ColorChanged()
{
    if (FUpdateCount < 1)
        Changed();
}

// ---- TKFrame ---------------------------------------------------------------------

void TKFrame::SetStyle(TKFrameStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    Changed();
}

void TKFrame::SetBorders(quint8 Value)
{
    // Masking comes before the comparison, so a value differing only in bits outside the side set
    // counts as unchanged.
    Value &= Sides::All;
    if (FBorders == Value)
        return;
    FBorders = Value;
    Changed();
}

int TKFrame::BorderWidth() const
{
    switch (FStyle) {
    case kfsNone: return 0;
    case kfsFlat: return 1;
    default: return 2;
    }
}

void TKFrame::Assign(const TKFrame &Source)
{
    if (&Source == this)
        return;
    // Without this bracket each differing setting would report separately, up to four times.
    // EndUpdate reports once even when nothing differed, or leaves it to an outer update still
    // open.
    BeginUpdate();
    SetColor(Source.FColor);
    SetTransparent(Source.FTransparent);
    SetStyle(Source.FStyle);
    SetBorders(Source.FBorders);
    EndUpdate();
}

void TKFrame::PaintTo(QPainter &ACanvas, QRect &ARect, TColor AFaceColor) const
{
    if (FStyle == kfsNone)
        return;
    // Starts as the full rectangle and is handed over separately, so the outer bounds stay intact
    // while the frame is drawn.
    QRect Inner = ARect;
    DrawControlFrame(ACanvas, ARect, FStyle, AFaceColor, FColor, FBorders, Inner);
    ARect = Inner;
}

void TKFrame::DoChange()
{
    if (FUpdateCount < 1 && OnChange)
        OnChange(this);
}

// ---- TKImageObject ----------------------------------------------------------------

TKImageObject::TKImageObject()
{
    // The picture's own change reports through the same handler.
    FPicture.OnChange = [this] { DoChange(); };
}

void TKImageObject::SetAlignment(TKImageAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Changed();
}

void TKImageObject::SetLayout(TKImageLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    Changed();
}

void TKImageObject::DoChange()
{
    if (OnChange)
        OnChange(this);
}

void TKImageObject::PaintTo(QPainter &ACanvas, const QRect &ARect, float Scale) const
{
    if (!FPicture.HasGraphic())
        return;
    DrawAlignedGraphic(ACanvas, FPicture.DrawImage(), ARect, FAlignment, FLayout, true, Scale);
}
