// Buttons inside the right edge of an edit: the owner-drawn button, the
// container that holds and sizes the buttons, the edit with such a container
// and the published edit with one glyph button that fires OnButtonClick
// (screens open a look-up next to the field with it). The combo box, date and
// spin edits put their own buttons in the same kind of container.
#pragma once

#include "Editors/OrbelEdit.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class QTimer;
class TKCustomButtonEdit;

class TKEditButton : public QWidget
{
    Q_OBJECT
public:
    // Inside a container the button starts one pixel smaller than the
    // container's height in both directions, else 17 x 21.
    explicit TKEditButton(QWidget *AOwner = nullptr);
    ~TKEditButton() override;

    TKCustomButtonEdit *Edit() const { return FEdit; }
    void SetEdit(TKCustomButtonEdit *Value) { FEdit = Value; }
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    bool MouseOverButton() const { return FMouseOverButton; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    bool Themed() const { return FThemed; }
    void SetThemed(bool Value);
    // Auto-repeat while held: first after InitialDelay ms, then every Delay ms.
    bool RepeatClicks() const { return FRepeatClicks; }
    void SetRepeatClicks(bool Value) { FRepeatClicks = Value; }
    quint16 InitialDelay() const { return FInitialDelay; }
    void SetInitialDelay(quint16 Value) { FInitialDelay = Value; }
    quint16 Delay() const { return FDelay; }
    void SetDelay(quint16 Value) { FDelay = Value; }
    QTimer *RepeatTimer() const { return FRepeatTimer; }

    const QImage &Glyph() const { return FGlyph; }
    void SetGlyph(const QImage &Value);
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);
    // clDefault: the edit's colour.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    // Fires OnClick.
    virtual void Click();
    // Where the container puts the button (it passes its height - 1 twice).
    virtual void SetButtonBounds(int AWidth, int AHeight);

    TNotifyEvent OnClick;
    // A left press on the enabled button, after it went down.
    TNotifyEvent OnMouseDown;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    friend class TKEditButtonContainer;

    // Paints the face and narrows Rect to the content area.
    virtual void DrawBackground(QPainter &Canvas, QRect &Rect);
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();
    // One tick of the repeat timer.
    void RepeatTimerTick();
    void DrawGlyph(QPainter &Canvas, const QRect &Content);
    float ScaleFactor() const;

    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;

    TKCustomButtonEdit *FEdit = nullptr;
    bool FDown = false;
    bool FDragging = false;
    bool FFlat = true;
    bool FMouseOverButton = false;
    bool FRepeatClicks = false;
    QTimer *FRepeatTimer = nullptr;
    quint16 FInitialDelay = 400;
    quint16 FDelay = 100;
    bool FThemed = true;
    QImage FGlyph;
    bool FScaleImages = true;
    int FImageIndex = -1;
    QList<QImage> FImages;
    TColor FColor = clBtnFace;
};

class TKEditButtonContainer : public QWidget
{
    Q_OBJECT
public:
    // Inside a button edit it starts as the edit's height minus 4 square,
    // else 17 x 21.
    explicit TKEditButtonContainer(QWidget *AOwner = nullptr);

    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    bool Themed() const { return FThemed; }
    void SetThemed(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // The buttons it holds, in creation order.
    QList<TKEditButton *> Buttons() const;

    virtual void ArrangeButtons();
    void UpdateButtonWidths();

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

    bool FFlat = true;
    bool FThemed = true;
    TColor FColor = clWindow;
};

class TKCustomButtonEdit : public TKCustomEdit
{
    Q_OBJECT
public:
    explicit TKCustomButtonEdit(QWidget *Parent = nullptr);
    ~TKCustomButtonEdit() override;

    TKEditButtonContainer *ButtonContainer() const { return FButtonContainer; }
    // clDefault: the edit's colour.
    TColor ButtonColor() const { return FButtonColor; }
    void SetButtonColor(TColor Value);
    bool ButtonEnabled() const { return FButtonEnabled; }
    void SetButtonEnabled(bool Value);
    // Focuses the edit when it can, then fires OnButtonClick.
    void ButtonClick() { DoButtonClick(); }

    TNotifyEvent OnButtonClick;

protected:
    // Creates the buttons in the container; each concrete edit calls its own
    // once from its constructor.
    virtual void CreateButtons(TKEditButtonContainer *Container) {}
    virtual void DoButtonClick();
    void UpdateButtonLayout();

    QRect GetEditingRect() const override;
    void ColorChanged() override;
    void FlatChanged(bool Value) override;
    void ThemedChanged(bool Value) override;
    void resizeEvent(QResizeEvent *Event) override;

    TKEditButtonContainer *FButtonContainer = nullptr;
    TColor FButtonColor = clWindow;
    bool FButtonEnabled = true;
};

class TKButtonEdit : public TKCustomButtonEdit
{
    Q_OBJECT
public:
    explicit TKButtonEdit(QWidget *Parent = nullptr);

    TKEditButton *Button() const { return FButton; }
    const QImage &Glyph() const { return FGlyph; }
    void SetGlyph(const QImage &Value);
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);

protected:
    void CreateButtons(TKEditButtonContainer *Container) override;

private:
    QImage FGlyph;
    int FImageIndex = -1;
    QList<QImage> FImages;
    TKEditButton *FButton = nullptr;
    bool FScaleImages = true;
};
