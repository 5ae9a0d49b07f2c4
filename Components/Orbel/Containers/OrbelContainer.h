// A captioned container with optional border lines and a glyph; in one mode
// it carries its enabled state to its children. It hosts the task pane.
#pragma once

#include "FormControls/OrbelLabel.h"
#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelControls.h"
#include "Grid/OrbelGridTypes.h"

#include <QImage>

class QFont;

// With kemAffectChilds the container sets the enabled state on each direct child widget; with
// kemNormal it leaves them to Qt's own inheritance from the parent.
enum class TKEnabledMode { kemAffectChilds, kemNormal };

using TKPaintEvent = std::function<void(QObject *Sender, QRect &Rect, QPainter &ACanvas, QFont &AFont)>;

// Setters that change the room for children (border width, sides, bound lines, glyph) update the
// margins before StateChanged(); a new property of that kind must do the same.
class TKCustomContainer : public TKCustomControlEx
{
    Q_OBJECT
public:
    explicit TKCustomContainer(QWidget *Parent = nullptr);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    quint8 Borders() const { return FBorders; }
    void SetBorders(quint8 Value);
    TKEnabledMode EnabledMode() const { return FEnabledMode; }
    void SetEnabledMode(TKEnabledMode Value);
    bool Focusable() const { return FFocusable; }
    void SetFocusable(bool Value);
    const QImage &Glyph() const { return FGlyph; }
    void SetGlyph(const QImage &Value);
    TKImageLayout GlyphLayout() const { return FGlyphLayout; }
    void SetGlyphLayout(TKImageLayout Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    bool ShowBoundLines() const { return FShowBoundLines; }
    void SetShowBoundLines(bool Value);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool Value);
    // Pixels kept free to the left and right of the caption, held in 0..255.
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);
    // Fits the container around its visible children, keeping the border
    // and glyph margins; without children the size stays.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);

    // The area children are placed in.
    QRect ClientArea() const;
    // Where the caption was last drawn and with which format flags.
    QRect LastCaptionRect() const { return FLastCaptionRect; }
    quint32 LastCaptionFlags() const { return FLastCaptionFlags; }

    // Fires after the children have been updated, and also when EnabledMode changes.
    TNotifyEvent OnEnabledChanged;
    // Called once background and border lines are painted, before glyph and caption, which are
    // placed in the rectangle as the handler leaves it.
    TKPaintEvent OnPaint;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;

protected:
    // An override that does not call this version drops both the passing on to children and
    // OnEnabledChanged.
    virtual void EnabledChanged();
    void DrawCaption(QPainter &P, QRect R);
    // Has to run after a change to any field that ClientArea() reads.
    void UpdateMargins();
    void paintEvent(QPaintEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void childEvent(QChildEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void AdjustSize();

private:
    TAlignment FAlignment = taCenter;
    int FBorderWidth = 0;
    TColor FBorderColor = 0x808080;
    // A set of Sides bits. Lines appear only if a side is set here and FShowBoundLines is true, so
    // the defaults draw none.
    quint8 FBorders = 0;
    TKEnabledMode FEnabledMode = TKEnabledMode::kemNormal;
    bool FFocusable = false;
    // Kept as given; paintEvent() makes the transparent copy.
    QImage FGlyph;
    TKImageLayout FGlyphLayout = kilCenter;
    TTextLayout FLayout = tlCenter;
    bool FShowBoundLines = true;
    bool FShowCaption = false;
    int FSpacing = 5;
    bool FWordWrap = false;
    TColor FColor = clBtnFace;
    TKFont FFont;
    // Stays empty until a caption has been drawn, and is not reset when the caption is switched
    // off.
    QRect FLastCaptionRect;
    quint32 FLastCaptionFlags = 0;
    bool FAutoSize = false;
    // True only while AdjustSize() resizes the container, so that the resulting resize event does
    // not start another fit.
    bool FAdjusting = false;
};

// Adds no behaviour of its own and takes over the base constructors.
class TKContainer : public TKCustomContainer
{
    Q_OBJECT
public:
    using TKCustomContainer::TKCustomContainer;
};
