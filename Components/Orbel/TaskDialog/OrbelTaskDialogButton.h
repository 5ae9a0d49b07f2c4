// The flat, owner-drawn button of the task dialog: command links (a bold
// heading, description lines and an arrow picture) and the round
// expand/collapse button. It carries a modal result like a push button, and
// the caption routines here split and measure command-link captions.
#pragma once

#include "Graphics/OrbelTypes.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QFont>
#include <QPixmap>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <functional>

class QFontMetrics;

// True when the text holds the two characters backslash and n, unless the
// first such pair directly follows a colon (a path like C:\new is not split).
bool HasLineBreakMarker(const QString &Text);
// The lines of a command-link caption: split at each backslash-n marker and
// at each line break, the whole text and every line trimmed of spaces.
void SplitCommandLinkText(const QString &Text, QStringList &Lines);
// Width and height of a caption's text block: one heading line, or a heading
// line (+ 8 wide, + 10 high) followed by body lines (each + 2 high).
QSize MeasureCommandLinkText(const QString &Caption, const QFont &HeadingFont, const QFont &BodyFont);

class TKTaskDialogButton : public QWidget
{
    Q_OBJECT
public:
    explicit TKTaskDialogButton(QWidget *AOwner = nullptr);
    ~TKTaskDialogButton() override;

    // Sets the dialog's result to ModalResult, then fires OnClick; a
    // non-zero result then closes the dialog (which may still refuse).
    virtual void Click();

    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    bool AutoFocus() const { return FAutoFocus; }
    void SetAutoFocus(bool Value) { FAutoFocus = Value; }
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value) { FBorderColor = Value; }
    TColor BorderColorHot() const { return FBorderColorHot; }
    void SetBorderColorHot(TColor Value);
    TColor BorderColorDown() const { return FBorderColorDown; }
    void SetBorderColorDown(TColor Value);
    // The first caption line's font and colour.
    const TKFont &HeadingFont() const { return FHeadingFont; }
    void SetHeadingFont(const TKFont &Value);
    // The further lines use the widget's font in this colour.
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor Value);
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }
    const QPixmap &Picture() const { return FGlyph; }
    void SetPicture(const QPixmap &Value);
    const QPixmap &PictureHot() const { return FGlyphHot; }
    void SetPictureHot(const QPixmap &Value) { FGlyphHot = Value; }
    const QPixmap &PictureDown() const { return FGlyphDown; }
    void SetPictureDown(const QPixmap &Value) { FGlyphDown = Value; }
    const QPixmap &PictureDisabled() const { return FGlyphDisabled; }
    void SetPictureDisabled(const QPixmap &Value);

    bool MouseInControl() const { return FMouseInControl; }
    bool MouseDown() const { return FMouseDown; }
    // The border colour the current state paints (clNone: no border).
    TColor CurrentBorderColor() const;
    // The picture the current state paints (may be null).
    const QPixmap &CurrentPicture() const;
    // The accelerator character of the caption ("&x"), or a null character.
    QChar Accelerator() const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    std::function<void(QObject *Sender, QMouseEvent *Event)> OnMouseDown;
    std::function<void(QObject *Sender, QMouseEvent *Event)> OnMouseMove;
    std::function<void(QObject *Sender, QMouseEvent *Event)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    QString FCaption;
    QPixmap FGlyph;
    QPixmap FGlyphHot;
    QPixmap FGlyphDown;
    QPixmap FGlyphDisabled;
    TKFont FHeadingFont;
    TColor FFontColor = clWindowText;
    bool FMouseInControl = false;
    bool FMouseDown = false;
    bool FAutoFocus = false;
    TColor FBorderColor = clNone;
    TColor FBorderColorHot = clNone;
    TColor FBorderColorDown = clNone;
    int FModalResult = 0;
};
