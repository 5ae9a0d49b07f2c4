// The library's buttons: the flat or shaded speed button with an image and a
// mini-markup caption, the button composed from image lists (borders, face
// and one image per look) whose look may be shared, the glass-look button that stays selected and is
// exclusive among its siblings of one group, and the colour shading routines
// they share.
#pragma once

#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelGridTypes.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

// Each channel times (100 - Percent) div 100; the top byte is kept.
TColor DarkenColor(TColor Color, int Percent);
// Each channel 255 - (255 - channel) times (100 - Percent) div 100.
TColor LightenColor(TColor Color, int Percent);

class TKSpeedButton : public QWidget
{
    Q_OBJECT
public:
    explicit TKSpeedButton(QWidget *Parent = nullptr);

    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    // Buttons of one parent with the same non-zero index stay down one at a time.
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
    bool Themed() const { return FThemed; }
    void SetThemed(bool Value);
    // In the themed look the parent's background shows round the button.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    bool ShowDisabled() const { return FShowDisabled; }
    void SetShowDisabled(bool Value);
    bool DarkenFaceColor() const { return FDarkenFaceColor; }
    void SetDarkenFaceColor(bool Value);
    TColor FlatBorderColor() const { return FFlatBorderColor; }
    void SetFlatBorderColor(TColor Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);
    const QImage &Glyph() const { return FGlyph; }
    void SetGlyph(const QImage &Value);
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int DisabledImageIndex() const { return FDisabledImageIndex; }
    void SetDisabledImageIndex(int Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);

    virtual void Click();

    TNotifyEvent OnClick;

protected:
    // A descendant draws image and caption itself and answers true.
    virtual bool CustomDrawContent(QPainter &Canvas, const QRect &Rect) { return false; }
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    // The plain look's frame and face; Inner comes back as the rect inside the frame.
    void DrawPlainFace(QPainter &Canvas, bool Up, QRect &Inner);
    void DrawContent(QPainter &Canvas, QRect Content, bool Disabled);

    bool FFlat = false;
    bool FDown = false;
    bool FPressed = false;
    // The pressed button shows up while the mouse is dragged outside it.
    bool FPressedOutside = false;
    bool FMouseOver = false;
    int FGroupIndex = 0;
    bool FAllowAllUp = false;
    bool FThemed = true;
    bool FTransparent = true;
    int FBorderWidth = 1;
    bool FScaleImages = true;
    bool FShowDisabled = false;
    bool FDarkenFaceColor = true;
    TColor FFlatBorderColor = clBtnShadow;
    TColor FColor = clWindow;
    QImage FGlyph;
    QList<QImage> FImages;
    int FImageIndex = -1;
    int FDisabledImageIndex = -1;
    QString FCaption;
    TKFont FFont;
};

class TKGlassButton : public QWidget
{
    Q_OBJECT
public:
    explicit TKGlassButton(QWidget *Parent = nullptr);

    bool Selected() const { return FSelected; }
    void SetSelected(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    // Clicks a button that is not selected.
    void Toggle();
    // Selects the button, then OnClick.
    virtual void Click();

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    TColor ButtonColor() const { return FButtonColor; }
    void SetButtonColor(TColor Value);
    TColor ForeColor() const { return FForeColor; }
    void SetForeColor(TColor Value);
    TColor GlowColor() const { return FGlowColor; }
    void SetGlowColor(TColor Value);
    int GlowHeight() const { return FGlowHeight; }
    void SetGlowHeight(int Value);

    TColor ShineColor = 16313054;
    bool ShineWhenMouseOver = true;
    TColor SelectColor = 15268095;
    TColor SelectForeColor = 1151982;
    TColor SelectGlowColor = 10807039;
    TColor SelectShineColor = 15137023;

    TNotifyEvent OnClick;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;

private:
    void DeselectOthers();

    bool FDown = false;
    bool FMouseOver = false;
    bool FSelected = false;
    int FGroupIndex = 0;
    TColor FBorderColor = 0;
    TColor FButtonColor = 15982283;
    TColor FForeColor = 14324043;
    TColor FGlowColor = 15981475;
    int FGlowHeight = 9;
    QString FCaption;
    TKFont FFont;
};

// ---- Image buttons ------------------------------------------------------------

enum TKImageButtonState { kbsUp, kbsDown, kbsExclusive };

class TKCustomImageButton;

// The look of image buttons: a background colour and three image lists (left
// borders, faces, right borders), each holding five images: 0 normal, 1 hot,
// 2 disabled, 3 disabled with the mouse over, 4 pressed.
class TKCustomImageButtonStyle : public QObject
{
    Q_OBJECT
public:
    explicit TKCustomImageButtonStyle(QObject *Owner = nullptr);
    ~TKCustomImageButtonStyle() override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    const QList<QImage> &LeftBorders() const { return FLeftBorders; }
    void SetLeftBorders(const QList<QImage> &Value);
    const QList<QImage> &Faces() const { return FFaces; }
    void SetFaces(const QList<QImage> &Value);
    const QList<QImage> &RightBorders() const { return FRightBorders; }
    void SetRightBorders(const QList<QImage> &Value);

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void RegisterChanges(TKCustomImageButton *Item);
    void UnregisterChanges(TKCustomImageButton *Item);
    // The composed button (sum of the list widths × the faces' height)
    // centred in ARect; ARect itself when the lists give no size.
    QRect GetButtonRect(const QRect &ARect) const;
    void PaintTo(QPainter &ACanvas, const QRect &ARect, int AImageIndex) const;

    // Repaints every registered button unless an update is under way.
    virtual void Changed();

private:
    TColor FColor = clNone;
    QList<QImage> FLeftBorders;
    QList<QImage> FFaces;
    QList<QImage> FRightBorders;
    QList<QPointer<TKCustomImageButton>> FButtons;
    int FUpdateCount = 0;
};

class TKCustomImageButton : public QWidget
{
    Q_OBJECT
public:
    explicit TKCustomImageButton(QWidget *Parent = nullptr);
    ~TKCustomImageButton() override;

    // A style shared by several buttons (not owned); drawn instead of the
    // button's own style while set.
    TKCustomImageButtonStyle *ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TKCustomImageButtonStyle *Value);
    // The button's own style.
    const QList<QImage> &LeftBorders() const { return FDefButtonStyle->LeftBorders(); }
    void SetLeftBorders(const QList<QImage> &Value) { FDefButtonStyle->SetLeftBorders(Value); }
    const QList<QImage> &Faces() const { return FDefButtonStyle->Faces(); }
    void SetFaces(const QList<QImage> &Value) { FDefButtonStyle->SetFaces(Value); }
    const QList<QImage> &RightBorders() const { return FDefButtonStyle->RightBorders(); }
    void SetRightBorders(const QList<QImage> &Value) { FDefButtonStyle->SetRightBorders(Value); }
    TColor ButtonColor() const { return FDefButtonStyle->Color(); }
    void SetButtonColor(TColor Value) { FDefButtonStyle->SetColor(Value); }

    bool Down() const { return FDown; }
    bool MouseInControl() const { return FMouseInControl; }
    TKImageButtonState State() const { return FState; }
    // 4 pressed with the mouse over; else 1 for the mouse over plus 2 when disabled.
    int LookIndex() const;
    // The style that paints: the shared one, else the own one.
    const TKCustomImageButtonStyle &ActiveStyle() const;
    QRect ButtonRect() const { return ActiveStyle().GetButtonRect(rect()); }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void SetMouseInControl(bool Value);

    QPointer<TKCustomImageButtonStyle> FButtonStyle;
    TKCustomImageButtonStyle *FDefButtonStyle;
    bool FDown = false;
    bool FMouseInControl = false;
    TKImageButtonState FState = kbsUp;
    QString FCaption;
    TKFont FFont;
};

class TKImageButton : public TKCustomImageButton
{
    Q_OBJECT
public:
    using TKCustomImageButton::TKCustomImageButton;

    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QList<QImage> FImages;
    int FImageIndex = -1;
};
