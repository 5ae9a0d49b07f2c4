// Layout controls around the module area: the splitter drawn as a gradient
// bar with a grip, and the header panel with its coloured caption strip, a
// clickable glyph and a border of its own colour.
#pragma once

#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelControls.h"
#include "Grid/OrbelGridTypes.h"
#include "Images/OrbelPicture.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

// A bar that resizes the control beside it when dragged. Its side decides
// the direction: a top or bottom splitter moves up and down.
class TKSplitter : public QWidget
{
    Q_OBJECT
public:
    explicit TKSplitter(QWidget *Parent = nullptr);

    TKAlign Align() const { return FAlign; }
    void SetAlign(TKAlign Value);
    int MinSize() const { return FMinSize; }
    void SetMinSize(int Value) { FMinSize = qMax(1, Value); }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor FromColor() const { return FFromColor; }
    void SetFromColor(TColor Value);
    TColor ToColor() const { return FToColor; }
    void SetToColor(TColor Value);
    TKPicture &HandleGlyph() { return FHandleGlyph; }
    // Copies the picture.
    void SetHandleGlyph(const TKPicture &Value) { FHandleGlyph.Assign(Value); }
    float ScaleFactor() const { return FScaleFactor; }
    void SetScaleFactor(float Value);

    // Where the grip is drawn in the client area.
    QRect HandleRect() const;
    // The control the splitter resizes: the sibling on its aligned side.
    QWidget *ResizeControl() const;

    TNotifyEvent OnMoved;

protected:
    bool Horizontal() const { return FAlign == TKAlign::alTop || FAlign == TKAlign::alBottom; }
    QImage HandleImage() const;
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    TKAlign FAlign = TKAlign::alLeft;
    int FMinSize = 30;
    TColor FColor = clGradientActiveCaption;
    TColor FFromColor = clHighlight;
    TColor FToColor = clHotLight;
    TKPicture FHandleGlyph;
    float FScaleFactor = 1.0f;
    QPointer<QWidget> FDragControl;
    QPoint FDownPos;
    QSize FDownSize;
    QPoint FDownSelf;
};

class TKHeaderPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TKHeaderPanel(QWidget *Parent = nullptr);

    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    const QImage &Glyph() const { return FGlyph; }
    // Copies the bitmap; its bottom-left pixel becomes its transparent colour.
    void SetGlyph(const QImage &Value);
    TColor HeaderColor() const { return FHeaderColor; }
    void SetHeaderColor(TColor Value);
    TKFont HeaderFont() const { return FHeaderFont; }
    void SetHeaderFont(const TKFont &Value);
    int HeaderSize() const { return FHeaderSize; }
    void SetHeaderSize(int Value);
    TColor HeaderLineColor() const { return FHeaderLineColor; }
    void SetHeaderLineColor(TColor Value);
    int HeaderBlend() const { return FHeaderBlend; }
    // Kept in 0..255.
    void SetHeaderBlend(int Value);
    bool ShowHeader() const { return FShowHeader; }
    void SetShowHeader(bool Value);
    bool Themed() const { return FThemed; }
    void SetThemed(bool Value);

    // The area children are placed in, in widget coordinates.
    QRect ClientArea() const;
    // Strip and glyph in client coordinates (inside the border).
    QRect HeaderRect() const;
    QRect GlyphRect() const;
    // Multiplies header size and header font size by M / D.
    void ChangeScale(int M, int D);

    TNotifyEvent OnGlyphClick;
    TNotifyEvent OnHeaderClick;

protected:
    virtual void GlyphClick();
    virtual void HeaderClick();
    // Frames the outer rectangle BorderWidth times in BorderColor.
    virtual void PaintBorder(QPainter &P);
    void UpdateMargins();
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    TColor FBorderColor = clBlack;
    int FBorderWidth = 1;
    QString FCaption;
    TColor FColor = clWindow;
    QImage FGlyph;
    TColor FHeaderColor = clHighlight;
    TKFont FHeaderFont;
    int FHeaderSize = 24;
    TColor FHeaderLineColor = clNone;
    int FHeaderBlend = 170;
    bool FShowHeader = true;
    bool FThemed = true;
    bool FHeaderMouseDown = false;
};
