// The library's group boxes. TKGroupBox draws one of six looks (a framed box,
// a line under the caption, a coloured title bar, a label tab, plain side
// lines, nothing), shows a picture, blends a gradient over its content and can
// disable all of its children together. TKGroupBoxEx keeps the framed look and
// adds only the picture and the children's enabling.
#pragma once

#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelGridTypes.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class TKControlGradient;

enum TKGroupBoxStyle { kgbDefault, kgbTopline, kgbGroupBar, kgbNoBorders, kgbNone, kgbLabelBar };

// Keeps which children were enabled when a box was disabled, so that enabling
// it again restores exactly those.
class TKChildEnabler
{
public:
    void Disable(QWidget *Box);
    void Enable(QWidget *Box);

private:
    QList<QPointer<QWidget>> FEnabledList;
};

class TKGroupBox : public QWidget
{
    Q_OBJECT
public:
    explicit TKGroupBox(QWidget *Parent = nullptr);
    ~TKGroupBox() override;

    TKGroupBoxStyle Style() const { return FStyle; }
    void SetStyle(TKGroupBoxStyle Value);
    quint8 Borders() const { return FBorders; }
    void SetBorders(quint8 Value);
    TColor FlatBorderColor() const { return FFlatBorderColor; }
    void SetFlatBorderColor(TColor Value);
    TColor LabelColor() const { return FLabelColor; }
    void SetLabelColor(TColor Value);
    bool DisableAllChild() const { return FDisableAllChild; }
    void SetDisableAllChild(bool Value) { FDisableAllChild = Value; }
    const QImage &Glyph() const { return FGlyph; }
    void SetGlyph(const QImage &Value);
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int GlyphLeft() const { return FGlyphLeft; }
    void SetGlyphLeft(int Value);
    int GlyphTop() const { return FGlyphTop; }
    void SetGlyphTop(int Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);
    TKControlGradient *Gradient() const { return FGradient; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentBackground() const { return FParentBackground; }
    void SetParentBackground(bool Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);

    // The caption rectangle at an origin: the caption ("Pg" when empty) on one
    // line, widened by 2 on each side and 1 taller.
    QRect CaptionRect(int X, int Y) const;
    // Where aligned children go; also the widget's contents rectangle.
    virtual QRect ClientRect() const;
    void ChangeScale(int M, int D);

protected:
    // The client area changed (style, font, caption, size).
    virtual void AdjustClientRect();
    void paintEvent(QPaintEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    // Steps of paintEvent: the frame of a style; R, C and CR as paintEvent names them.
    void PaintTopline(QPainter &p, QRect &r, QRect &c, QRect &cr);
    void PaintGroupBar(QPainter &p, QRect &r, QRect &cr);
    void PaintLabelBar(QPainter &p, QRect &r, QRect &cr);

    TKGroupBoxStyle FStyle = kgbDefault;
    quint8 FBorders = Sides::All;
    TColor FFlatBorderColor = 12570832;
    TColor FLabelColor = 14933472;
    bool FDisableAllChild = false;
    TKChildEnabler FEnabler;
    QImage FGlyph;
    QList<QImage> FImages;
    int FImageIndex = -1;
    int FGlyphLeft = 15;
    int FGlyphTop = 15;
    bool FScaleImages = true;
    TKControlGradient *FGradient = nullptr;
    QString FCaption;
    TColor FColor = clBtnFace;
    bool FParentBackground = true;
    TKFont FFont;
};

class TKGroupBoxEx : public QWidget
{
    Q_OBJECT
public:
    explicit TKGroupBoxEx(QWidget *Parent = nullptr);

    const QImage &Glyph() const { return FGlyph; }
    void SetGlyph(const QImage &Value);
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int GlyphLeft() const { return FGlyphLeft; }
    void SetGlyphLeft(int Value);
    int GlyphTop() const { return FGlyphTop; }
    void SetGlyphTop(int Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    void ChangeScale(int M, int D);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    TKChildEnabler FEnabler;
    QImage FGlyph;
    QList<QImage> FImages;
    int FImageIndex = -1;
    int FGlyphLeft = 15;
    int FGlyphTop = 15;
    bool FScaleImages = true;
    QString FCaption;
};

// The framed look of a plain group box: an etched frame whose top runs
// through the caption's middle, the caption at the left.
void DrawDefaultGroupFrame(QPainter &Canvas, const QRect &Rect, const QString &Caption, const QFont &Font,
                           bool Enabled);
