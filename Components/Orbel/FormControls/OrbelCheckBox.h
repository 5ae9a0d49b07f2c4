// The owner-drawn check box of the screens: a flat square box in its own
// colours with a drawn check mark (or image-list glyphs), a caption, a
// read-only switch, arrow-key navigation and binding to a change-tracking data
// source under a field name, whose values are CheckBoxTrueString and
// CheckBoxFalseString.
#pragma once

#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelGridTypes.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "DataSource/OrbelDBVersionControl.h"

enum TKCheckControlOption { coKeyUp, coKeyDown };
using TKCheckControlOptions = TKEnumSet<TKCheckControlOption>;

class TKCheckControl : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
public:
    explicit TKCheckControl(QWidget *Parent = nullptr);
    ~TKCheckControl() override;

    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    int CheckBoxSize() const { return FCheckBoxSize; }
    void SetCheckBoxSize(int Value);
    int Space() const { return FSpace; }
    void SetSpace(int Value);
    bool WordBreak() const { return FWordBreak; }
    void SetWordBreak(bool Value);
    TKCheckControlOptions Options() const { return FOptions; }
    void SetOptions(TKCheckControlOptions Value) { FOptions = Value; }
    TKFont DisabledFont() const { return FDisabledFont; }
    void SetDisabledFont(const TKFont &Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentBackground() const { return FParentBackground; }
    void SetParentBackground(bool Value);

    // Repaints are held back until EndUpdate (a flag, not a counter).
    void BeginUpdate() { FIsLocked = true; }
    void EndUpdate();
    // The box, the gap and the caption on one line (a word-breaking caption
    // may wrap down to its longest word), so a layout never cuts the caption.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The click of mouse and keys: flips the state unless read-only.
    virtual void Click();
    void ChangeScale(int M, int D);

    TNotifyEvent OnChange;
    TNotifyEvent OnClick;

protected:
    // Draws the box at the left of Rect and moves Rect's left edge past it.
    virtual void DrawCheck(QPainter &Canvas, QRect &Rect) = 0;
    virtual void Change();
    virtual void Redraw();
    // A value from the data source (or code) without the read-only check.
    void StoreChecked(bool Value);

    void paintEvent(QPaintEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

    bool FClicking = false;
    bool FChecked = false;
    int FCheckBoxSize = 13;
    int FSpace = 4;
    TKFont FDisabledFont;
    TKFont FFont;
    bool FIsLocked = false;
    TKCheckControlOptions FOptions{coKeyUp, coKeyDown};
    bool FReadOnly = false;
    bool FWordBreak = false;
    bool FParentBackground = true;
    TColor FColor = clWindow;
    QString FCaption;
};

class TKCheckBox : public TKCheckControl
{
    Q_OBJECT
public:
    explicit TKCheckBox(QWidget *Parent = nullptr);
    ~TKCheckBox() override;

    TColor EnableColor() const { return FEnableColor; }
    void SetEnableColor(TColor Value);
    TColor DisableColor() const { return FDisableColor; }
    void SetDisableColor(TColor Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    TColor FocusedBorderColor() const { return FFocusedBorderColor; }
    void SetFocusedBorderColor(TColor Value) { FFocusedBorderColor = Value; }
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int CheckImageIndex() const { return FCheckImageIndex; }
    void SetCheckImageIndex(int Value);
    int CheckDisabledImageIndex() const { return FCheckDisabledImageIndex; }
    void SetCheckDisabledImageIndex(int Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);

    TKCustomDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TKCustomDataSource *Value);
    TKCustomDataSource *VersionControl() const { return FVersionControl; }
    void SetVersionControl(TKCustomDataSource *Value);
    QString FieldName() const { return FDataField; }
    void SetFieldName(const QString &Value) { FDataField = Value; }

    // The built-in 7 x 7 check mark, black on transparent.
    static QImage CheckMarkImage();

protected:
    void DrawCheck(QPainter &Canvas, QRect &Rect) override;
    void Change() override;
    bool event(QEvent *Event) override;

private:
    TColor FEnableColor = clWhite;
    TColor FDisableColor = clBtnFace;
    TColor FFocusedBorderColor = 8671512;
    TColor FBorderColor = clBtnShadow;
    QPointer<TKCustomDataSource> FVersionControl;
    QPointer<TKCustomDataSource> FDataSource;
    QString FDataField;
    bool FScaleImages = true;
    int FImageIndex = -1;
    int FCheckImageIndex = -1;
    int FCheckDisabledImageIndex = -1;
    QList<QImage> FImages;
};
