// Small objects a component publishes as grouped settings and asks to paint
// themselves into a rectangle: a colour, a frame and a picture with its
// placement. Changes are counted so a batch reports once.
#pragma once

#include "Graphics/OrbelTypes.h"
#include "Images/OrbelPicture.h"

#include <QRect>
#include <functional>

class QObject;
class QPainter;

class TKPersistent
{
public:
    virtual ~TKPersistent() = default;

    void BeginUpdate() { ++FUpdateCount; }
    // The last EndUpdate reports the change.
    void EndUpdate()
    {
        --FUpdateCount;
        if (FUpdateCount < 1)
            Changed();
    }
    int UpdateCount() const { return FUpdateCount; }

protected:
    void Changed()
    {
        if (FUpdateCount < 1)
            DoChange();
    }
    // Descendants report their change here.
    virtual void DoChange() {}

    int FUpdateCount = 0;
};

class TKGraphicObject : public TKPersistent
{
public:
    TKGraphicObject() = default;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);

protected:
    virtual void ColorChanged();

    TColor FColor = clBtnFace;
    bool FTransparent = false;
};

using TKObjectChangeEvent = std::function<void(TKPersistent *Sender)>;

class TKFrame : public TKGraphicObject
{
public:
    TKFrame() = default;

    TKFrameStyle Style() const { return FStyle; }
    void SetStyle(TKFrameStyle Value);
    // Sides as the side set (Sides::Left ... Sides::All).
    quint8 Borders() const { return FBorders; }
    void SetBorders(quint8 Value);
    // 0 for no frame, 1 for a flat one, 2 for every other style.
    int BorderWidth() const;

    // Copies colour, transparency, style and sides inside one update.
    void Assign(const TKFrame &Source);
    // Draws the frame and makes ARect the rectangle left inside it; nothing
    // (and ARect unchanged) for kfsNone.
    void PaintTo(QPainter &ACanvas, QRect &ARect, TColor AFaceColor) const;

    TKObjectChangeEvent OnChange;

protected:
    void DoChange() override;

    TKFrameStyle FStyle = kfsRaised;
    quint8 FBorders = Sides::All;
};

class TKImageObject : public TKPersistent
{
public:
    TKImageObject();
    TKImageObject(const TKImageObject &) = delete;
    TKImageObject &operator=(const TKImageObject &) = delete;

    TKPicture &Picture() { return FPicture; }
    const TKPicture &Picture() const { return FPicture; }
    // Copies the picture.
    void SetPicture(const TKPicture &Value) { FPicture.Assign(Value); }
    TKImageAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TKImageAlignment Value);
    TKImageLayout Layout() const { return FLayout; }
    void SetLayout(TKImageLayout Value);
    // Lives in the picture's graphic: false without one; metafiles and icons
    // keep theirs.
    bool Transparent() const { return FPicture.HasGraphic() && FPicture.Transparent(); }
    void SetTransparent(bool Value) { FPicture.SetTransparent(Value); }

    // Also fires when the picture's content changes.
    TKObjectChangeEvent OnChange;

    // Draws the picture aligned in ARect at the scale factor.
    void PaintTo(QPainter &ACanvas, const QRect &ARect, float Scale) const;

protected:
    void DoChange() override;

    TKPicture FPicture;
    TKImageAlignment FAlignment = kiaStretch;
    TKImageLayout FLayout = kilStretch;
};
