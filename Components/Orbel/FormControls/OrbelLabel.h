// The plain text label with an optional soft drop shadow (dialog titles),
// the shadow text routine it shares with the caption bar, and the caption in
// front of an input control: it sits beside its control and
// follows it in position, size, visibility and enabled state, shows the focus
// colours while the control has the keyboard focus, and gives the control the
// focus when clicked. Its background is a tab rounded on the side away from
// the control.
#pragma once

#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelGridTypes.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

// Luminance 0.299 R + 0.587 G + 0.114 B above 128 (system colours resolved).
bool IsLightColor(TColor Color);
// Per channel (c1 + c2) div 2 (system colours resolved).
TColor AverageColors(TColor Color1, TColor Color2);

enum TKLabelShape { klsRect, klsRoundRect };
// Scoped: the grid has line positions with the same value names.
enum class TKLabelPosition { klpLeft, klpTop, klpRight, klpBottom };
enum TTextLayout { tlTop, tlCenter, tlBottom };

// Draws Text with Format (DT flags) into Rect over a blurred shadow moved by
// the offsets; Opaque (0..100) is the share of ShadowColor mixed into what
// lies under the shadow. ShadowColor is never clNone (callers then draw plain
// text). On a picture canvas the pixels under Rect are mixed and blurred in
// place; on any other canvas the shadow is laid over it as a layer.
void DrawShadowText(QPainter &Canvas, const QString &Text, const QRect &Rect, quint32 Format, int Opaque,
                    int VertOffset, int HorzOffset, TColor ShadowColor);

class TKCustomLabel : public QWidget
{
    Q_OBJECT
public:
    explicit TKCustomLabel(QWidget *Parent = nullptr);

    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor Value);
    int ShadowHorzOffset() const { return FShadowHorzOffset; }
    void SetShadowHorzOffset(int Value);
    int ShadowVertOffset() const { return FShadowVertOffset; }
    void SetShadowVertOffset(int Value);
    int ShadowOpaque() const { return FShadowOpaque; }
    void SetShadowOpaque(int Value);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);

    // Measures (Flags with DT::CalcRect: Rect receives the extent, shadow
    // included) or draws the text.
    virtual void DoDrawText(QPainter &Canvas, QRect &Rect, quint32 Flags);
    // Sets the size to the measured text when AutoSize is on.
    void AdjustBounds();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    quint32 TextFlags() const;

    TColor FShadowColor = clNone;
    int FShadowHorzOffset = 2;
    int FShadowVertOffset = 2;
    int FShadowOpaque = 30;
    QString FCaption;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FAutoSize = true;
    bool FShowAccelChar = true;
    bool FTransparent = false;
    bool FPressed = false;
    TColor FColor = clBtnFace;
    TKFont FFont;
};

class TKLabel : public TKCustomLabel
{
    Q_OBJECT
public:
    using TKCustomLabel::TKCustomLabel;
};

class TKCustomControlLabel : public QWidget
{
    Q_OBJECT
public:
    explicit TKCustomControlLabel(QWidget *Parent = nullptr);
    ~TKCustomControlLabel() override;

    // In a layout the label asks for its whole caption (its corner and picture too).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QWidget *FocusControl() const { return FFocusControl; }
    void SetFocusControl(QWidget *Value);
    TKLabelPosition Position() const { return FPosition; }
    void SetPosition(TKLabelPosition Value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    TKLabelShape Shape() const { return FShape; }
    void SetShape(TKLabelShape Value);
    int CircleSize() const { return FCircleSize; }
    void SetCircleSize(int Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    bool ShowDisabled() const { return FShowDisabled; }
    void SetShowDisabled(bool Value);
    QString TrailingString() const { return FTrailingString; }
    void SetTrailingString(const QString &Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool HalfShade() const { return FHalfShade; }
    void SetHalfShade(bool Value);
    bool Underline() const { return FUnderline; }
    void SetUnderline(bool Value);
    TColor UnderlineColor() const { return FUnderlineColor; }
    void SetUnderlineColor(TColor Value);
    TColor FocusedColor() const { return FFocusedColor; }
    void SetFocusedColor(TColor Value);
    TColor FocusedFontColor() const { return FFocusedFontColor; }
    void SetFocusedFontColor(TColor Value);
    TColor DisableColor() const { return FDisableColor; }
    void SetDisableColor(TColor Value);
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool Highlight() const { return FHighlight; }
    void SetHighlight(bool Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);

    // The caption as drawn: one trailing colon removed.
    QString DisplayText() const;
    // Whether the bound control (or a window inside it) has the focus.
    bool ControlFocused() const;
    // Scales spacing and corner size by M / D without moving the control.
    void ChangeScale(int M, int D);

    TNotifyEvent OnClick;

protected:
    // The label follows the control; the control follows the label.
    void PlaceLabel();
    void PlaceControl();
    virtual void Click();

    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void moveEvent(QMoveEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void FocusChanged();
    void LabelBoundsChanged();
    // Steps of paintEvent.
    void InsetForCorners(int A, QRect &S, QRect &T) const;
    void ChooseColors(TColor &Back, TColor &FontColor, bool &Fill) const;
    void FillShape(QPainter &P, const QRect &S, int A, TColor Back) const;
    quint32 CaptionFlags(const QString &Text) const;
    void PaintTrailingString(QPainter &P, const QRect &T, const QString &Text, quint32 Flags) const;

    bool FUpdating = false;
    bool FHighlight = false;
    QPointer<QWidget> FFocusControl;
    int FSpacing = 0;
    int FCircleSize = 3;
    TKLabelShape FShape = klsRoundRect;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlCenter;
    bool FShowAccelChar = false;
    bool FShowDisabled = true;
    QString FTrailingString;
    bool FTransparent = true;
    TKLabelPosition FPosition = TKLabelPosition::klpLeft;
    TColor FFocusedColor = clHighlight;
    TColor FFocusedFontColor = clHighlightText;
    QList<QImage> FImages;
    int FImageIndex = -1;
    bool FScaleImages = true;
    bool FHalfShade = false;
    bool FUnderline = false;
    TColor FUnderlineColor = clBtnShadow;
    TColor FDisableColor = clBtnFace;
    TColor FColor = clBtnFace;
    bool FAutoSize = false;
    bool FScaling = false;
    bool FPressed = false;
    QString FCaption;
    TKFont FFont;
    QMetaObject::Connection FFocusConnection;
};

class TKControlLabel : public TKCustomControlLabel
{
    Q_OBJECT
public:
    using TKCustomControlLabel::TKCustomControlLabel;
};
