// Picture controls of the forms: a picture or one image of an image list
// drawn at the display's scale; a label with a glyph and mini-markup text; a
// picture on which the user places numbered markers (kept as ratios of the
// picture size so they survive scaling); and a signature pad.
#pragma once

#include "FormControls/OrbelLabel.h"
#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelGridTypes.h"
#include "Images/OrbelPicture.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class QIODevice;
class QPainter;

// ---- TKImage ----------------------------------------------------------------------

class TKImage : public QWidget
{
    Q_OBJECT
public:
    explicit TKImage(QWidget *Parent = nullptr);

    TKPicture &Picture() { return FPicture; }
    // Copies the picture.
    void SetPicture(const TKPicture &Value) { FPicture.Assign(Value); }
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    float ScaleFactor() const { return FScaleFactor; }
    void SetScaleFactor(float Value);

    // The bitmap to draw on: a new one of the control's size when there is no
    // graphic. Raises for any other kind of graphic.
    QImage &Canvas();
    // Answers whether a size change is allowed and which size it becomes.
    bool CanAutoSize(int &NewWidth, int &NewHeight) const;
    // Where the image-list entry or the picture is drawn.
    QRect DrawnRect() const;

protected:
    virtual void PictureChanged();
    void paintEvent(QPaintEvent *Event) override;

private:
    bool ImageListEntryValid() const { return FImageIndex >= 0 && FImageIndex < FImages.size(); }

    TKPicture FPicture;
    bool FCenter = false;
    bool FTransparent = false;
    bool FAutoSize = false;
    QList<QImage> FImages;
    int FImageIndex = -1;
    bool FScaleImages = true;
    TColor FColor = clNone;
    float FScaleFactor = 1.0f;
    bool FDrawing = false;
};

// ---- TKImageLabel -------------------------------------------------------------------

class TKImageLabel : public QWidget
{
    Q_OBJECT
public:
    explicit TKImageLabel(QWidget *Parent = nullptr);

    int ImageLeft() const { return FImageLeft; }
    void SetImageLeft(int Value);
    int ImageTop() const { return FImageTop; }
    void SetImageTop(int Value);
    // Gap between glyph and text.
    int Ident() const { return FIdent; }
    void SetIdent(int Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    float ScaleFactor() const { return FScaleFactor; }
    void SetScaleFactor(float Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);

    // Scales glyph position and gap by M / D.
    void ChangeScale(int M, int D);
    // The text's own size without the glyph.
    QSize TextExtent() const;
    // The caption's lines as drawn (an empty line, or a lone "&" while
    // accelerators show, keeps its height with a space).
    QStringList DrawnLines() const;
    // The drawn lines, broken at spaces to fit TextWidth when WordWrap is on
    // (a word wider than TextWidth keeps a line of its own).
    QStringList WrappedLines(int TextWidth) const;
    // Where each line's text starts, after Alignment and Layout, for the
    // current size; the rectangles are one line high.
    QList<QRect> LineRects() const;

protected:
    void AdjustBounds();
    void paintEvent(QPaintEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    bool ImageValid() const { return FImageIndex >= 0 && FImageIndex < FImages.size(); }
    int PlainWidth(const QString &Line) const;
    // Left edge of the text: after the glyph when one is drawn.
    int TextLeft() const;

    int FImageLeft = 0;
    int FImageTop = 0;
    int FIdent = 4;
    int FImageIndex = -1;
    QList<QImage> FImages;
    bool FScaleImages = true;
    QString FCaption;
    TKFont FFont;
    bool FAutoSize = true;
    bool FShowAccelChar = true;
    bool FTransparent = false;
    TColor FColor = clBtnFace;
    float FScaleFactor = 1.0f;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false;
};

// ---- TKChartXY ------------------------------------------------------------------------

class TKChartXY;

class TKChartXYItem
{
public:
    explicit TKChartXYItem(TKChartXY *Chart) : FChart(Chart) {}

    double XRatio() const { return FXRatio; }
    void SetXRatio(double Value) { FXRatio = Value; }
    double YRatio() const { return FYRatio; }
    void SetYRatio(double Value) { FYRatio = Value; }
    // The caller's payload, not owned.
    QObject *Data() const { return FData; }
    void SetData(QObject *Value) { FData = Value; }
    // In unscaled picture pixels; (-1, -1) without a chart or picture size.
    QPoint Coordinate() const;

private:
    friend class TKChartXY;
    TKChartXY *FChart;
    double FXRatio = 0;
    double FYRatio = 0;
    QObject *FData = nullptr;
};

using TKChartXYNewItemEvent = std::function<void(QObject *Sender, int X, int Y, TKChartXYItem *AItem, bool &Allow)>;
using TKChartXYDeleteItemEvent =
    std::function<void(QObject *Sender, int X, int Y, int AIndex, TKChartXYItem *AItem, bool &Allow)>;
using TKChartXYSelectItemEvent = std::function<void(QObject *Sender, int X, int Y, int AIndex, TKChartXYItem *AItem)>;
using TKChartXYDrawItemEvent =
    std::function<void(QObject *Sender, int X, int Y, int AIndex, TKChartXYItem *AItem, TColor &AColor)>;

class TKChartXY : public QWidget
{
    Q_OBJECT
public:
    explicit TKChartXY(QWidget *Parent = nullptr);
    ~TKChartXY() override;

    TKPicture &Picture() { return FPicture; }
    void SetPicture(const TKPicture &Value) { FPicture.Assign(Value); }
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool IncrementalDisplay() const { return FIncrementalDisplay; }
    void SetIncrementalDisplay(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value);
    bool DisplayNumber() const { return FDisplayNumber; }
    void SetDisplayNumber(bool Value);
    int ChartWidth() const { return FChartWidth; }
    int ChartHeight() const { return FChartHeight; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    TColor XYColor() const { return FXYColor; }
    void SetXYColor(TColor Value);
    TColor XYHotSpotColor() const { return FXYHotSpotColor; }
    void SetXYHotSpotColor(TColor Value);
    int XYSize() const { return FXYSize; }
    void SetXYSize(int Value);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);
    float ScaleFactor() const { return FScaleFactor; }
    void SetScaleFactor(float Value);

    int ItemCount() const { return int(FItems.size()); }
    // Null out of range.
    TKChartXYItem *Items(int AIndex) const;

    TKChartXYItem *AddItem(double XRatio, double YRatio, QObject *AData = nullptr);
    void DeleteItem(int AIndex);
    void DeleteAll();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    // The picture unscaled at (0, 0) on white, then the markers unscaled.
    void Draw(QPainter &ACanvas, bool HotSpot);
    // The picture with its markers as a bitmap file from the stream's start.
    void SaveToStream(QIODevice &Stream);
    // A marker's square, scaled or not; empty when its coordinate is negative.
    QRect ItemRect(const TKChartXYItem *Item, bool Scaled) const;
    QRect PictureRect() const;

    TKChartXYNewItemEvent OnNewItem;
    TKChartXYDeleteItemEvent OnDeleteItem;
    TKChartXYSelectItemEvent OnSelectItem;
    TKChartXYDrawItemEvent OnDrawItem;
    std::function<void(QObject *Sender, QMouseEvent *Event)> OnMouseUp;

protected:
    void PictureChanged();
    void DrawItems(QPainter &P, bool Scaled, bool HotSpot);
    void Repaint();
    void paintEvent(QPaintEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    TKPicture FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FIncrementalDisplay = false;
    bool FTransparent = false;
    bool FProportional = false;
    bool FDisplayNumber = true;
    int FChartWidth = 0;
    int FChartHeight = 0;
    bool FReadOnly = false;
    TColor FXYColor = clRed;
    TColor FXYHotSpotColor = clLime;
    int FXYSize = 15;
    int FItemIndex = -1;
    bool FAutoSize = false;
    TKFont FFont;
    float FScaleFactor = 1.0f;
    QList<TKChartXYItem *> FItems;
    int FUpdateCount = 0;
    bool FDrawing = false;
};

// ---- TKSignature ------------------------------------------------------------------------

class TKSignature : public QWidget
{
    Q_OBJECT
public:
    explicit TKSignature(QWidget *Parent = nullptr);

    TColor PenColor() const { return FPenColor; }
    void SetPenColor(TColor Value) { FPenColor = Value; }
    int PenWidth() const { return FPenWidth; }
    void SetPenWidth(int Value) { FPenWidth = qMax(1, Value); }
    TColor Color() const { return FColor; }
    // A new colour clears the pad.
    void SetColor(TColor Value);
    // Nothing drawn or loaded since the last clear.
    bool Empty() const { return FEmpty; }
    const QImage &Signature() const { return FSignature; }

    void Clear();
    // The drawing as a bitmap file from the stream's start.
    void SaveToStream(QIODevice &AStream) const;
    // Reads a bitmap file from the stream's start; false when it holds none.
    bool LoadFromStream(QIODevice &AStream);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    QImage FSignature;
    TColor FPenColor = clBlack;
    int FPenWidth = 1;
    TColor FColor = clWhite;
    bool FPendown = false;
    bool FEmpty = true;
    QPoint FLast;
};
