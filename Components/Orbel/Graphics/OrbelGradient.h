// Gradients bound to controls: TKControlGradient gives a control (caption bar,
// group box) a colour gradient whose end points follow the control's size;
// TKGradient is the gradient strip placed on forms (title strips, separators).
// Colour lists hold lines of a colour, "=" and a step in thousandths from the
// previous key; opacity lists lines of an opacity (256 opaque), "=" and a step.
#pragma once

#include "Graphics/OrbelColorGradients.h"

#include "StringList.h"

#include <QPointer>
#include <QWidget>

enum TKGradientStretch { gsLeftToRight, gsTopToBottom, gsLeftTopToRightBottom, gsLeftBottomToRightTop, gsCustom };

// Rebuild a gradient's keys from list lines. A colour list of one line gives
// one key of its colour; an empty one gives a key of EmptyColor unless it is
// clNone. Lines whose colour cannot be read are left out.
void GradientColorKeysFromList(TKColorGradient &Gradient, const TStrings &Lines, TColor EmptyColor);
void GradientOpacityKeysFromList(TKColorGradient &Gradient, const TStrings &Lines);

class TKControlGradient : public TKColorGradient
{
public:
    explicit TKControlGradient(QWidget *AControl, const std::vector<TColor> &AColors = {});
    ~TKControlGradient() override;

    QWidget *Control() const { return FControl; }
    // Point2 follows the control's size by the stretch (Point1 never moves).
    void UpdateStretch();
    // Blends the gradient over ARect; the owning controls call it only when
    // Enabled and with more than one colour key.
    void Draw(QPainter &ACanvas, const QRect &ARect);
    void Assign(const TKColorGradient &Source) override;

    TKGradientStretch Stretch() const { return FStretch; }
    void SetStretch(TKGradientStretch Value);
    int Point1X() const { return FPoint1X; }
    int Point1Y() const { return FPoint1Y; }
    int Point2X() const { return FPoint2X; }
    int Point2Y() const { return FPoint2Y; }
    void SetPoint1X(int Value) { SetPoint(FPoint1X, Value); }
    void SetPoint1Y(int Value) { SetPoint(FPoint1Y, Value); }
    void SetPoint2X(int Value) { SetPoint(FPoint2X, Value); }
    void SetPoint2Y(int Value) { SetPoint(FPoint2Y, Value); }
    TKColorGradientStyle GradientStyle() const { return FGradientStyle; }
    void SetGradientStyle(TKColorGradientStyle Value);
    TKColorGradientOptions GradientOptions() const { return FGradientOptions; }
    void SetGradientOptions(TKColorGradientOptions Value);
    bool Dithering() const { return FDithering; }
    void SetDithering(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Watched: a change rebuilds the keys.
    TStringList &Colors() { return FColors; }
    void SetColors(const TStrings &Value) { FColors.Assign(Value); }
    TStringList &Opacities() { return FOpacities; }
    void SetOpacities(const TStrings &Value) { FOpacities.Assign(Value); }

private:
    void SetPoint(int &Field, int Value);
    void ColorsChanged();
    void OpacitiesChanged();

    QPointer<QWidget> FControl;
    TKGradientStretch FStretch = gsLeftToRight;
    int FPoint1X = 0, FPoint1Y = 0, FPoint2X = 0, FPoint2Y = 0;
    TKColorGradientStyle FGradientStyle = kgsRadial;
    TKColorGradientOptions FGradientOptions = 0;
    bool FDithering = false;
    bool FEnabled = false;
    TStringList FColors;
    TStringList FOpacities;
};

class TKCustomGradient : public QWidget
{
public:
    explicit TKCustomGradient(QWidget *Parent = nullptr);
    ~TKCustomGradient() override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    TStringList &Colors() { return FColors; }
    void SetColors(const TStrings &Value) { FColors.Assign(Value); }
    TStringList &Opacities() { return FOpacities; }
    void SetOpacities(const TStrings &Value) { FOpacities.Assign(Value); }
    TKColorGradient &Gradient() { return FGradient; }
    void SetGradient(const TKColorGradient &Value) { FGradient.Assign(Value); }
    bool Dithering() const { return FDithering; }
    void SetDithering(bool Value) { SetField(FDithering, Value); }
    TKColorGradientStyle GradientStyle() const { return FGradientStyle; }
    void SetGradientStyle(TKColorGradientStyle Value) { SetField(FGradientStyle, Value); }
    TKColorGradientOptions GradientOptions() const { return FGradientOptions; }
    void SetGradientOptions(TKColorGradientOptions Value) { SetField(FGradientOptions, Value); }
    int Point1X() const { return FPoint1X; }
    int Point1Y() const { return FPoint1Y; }
    int Point2X() const { return FPoint2X; }
    int Point2Y() const { return FPoint2Y; }
    void SetPoint1X(int Value) { SetField(FPoint1X, Value); }
    void SetPoint1Y(int Value) { SetField(FPoint1Y, Value); }
    void SetPoint2X(int Value) { SetField(FPoint2X, Value); }
    void SetPoint2Y(int Value) { SetField(FPoint2Y, Value); }

protected:
    virtual void Paint(QPainter &Canvas);
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    template <typename T> void SetField(T &Field, T Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        update();
    }
    void ColorsChanged();
    TColor LineColor(int Index) const;

    TColor FColor = clBtnFace;
    TColor FBorderColor = clNone;
    TStringList FColors;
    TStringList FOpacities;
    TKColorGradient FGradient;
    bool FDithering = false;
    TKColorGradientStyle FGradientStyle = kgsRadial;
    TKColorGradientOptions FGradientOptions = 0;
    int FPoint1X = 0, FPoint1Y = 0, FPoint2X = 192, FPoint2Y = 64;
};

class TKGradient : public TKCustomGradient
{
public:
    using TKCustomGradient::TKCustomGradient;
};
