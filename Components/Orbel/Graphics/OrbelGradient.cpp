/*
 * Turns text lists of colours and opacities into the keys of a gradient, and paints that gradient
 * for a control or as a widget of its own. A change to a list fires its OnChange handler, which
 * clears the matching keys and builds them afresh, so keys set by other means last only until the
 * next change of that list. TKControlGradient also derives its second point from the size of its
 * control and leaves it to outside code to call UpdateStretch after a resize. TKCustomGradient
 * repaints itself, and in two of its styles reads the colours straight from the list instead of
 * the keys.
 */
#include "Graphics/OrbelGradient.h"
#include "Graphics/OrbelGraphics.h"

#include "Exceptions.h"

#include <QEvent>
#include <QPainter>

namespace {

// The colour part of a list line: the text before "=", or the whole line.
bool LineColorPart(const QString &Line, TColor &Color)
{
    try {
        Color = StringToColor(Line.section(QLatin1Char('='), 0, 0).trimmed());
        return true;
    } catch (const EConvertError &) {
        return false;
    }
}

// Without "=" the result is a null string, whose toInt fails; the callers tell a missing step from
// a step of 0 that way.
QString StepPart(const QString &Line)
{
    const int Eq = Line.indexOf(QLatin1Char('='));
    return Eq < 0 ? QString() : Line.mid(Eq + 1).trimmed();
}

} // namespace

void GradientColorKeysFromList(TKColorGradient &Gradient, const TStrings &Lines, TColor EmptyColor)
{
    Gradient.BeginUpdate();
    Gradient.ClearColorKeys();
    const int Count = Lines.Count();
    TColor Color;
    if (Count >= 2) {
        // The division comes first: four lines give 250 - 1 = 249, so lines without steps land at
        // 0, 249, 498 and 747.
        const int DefaultStep = 1000 / Count - 1;
        int Position = 0;
        for (int I = 0; I < Count; ++I) {
            const QString Line = Lines.Strings(I);
            // The first key sits at 0 whatever step its line holds.
            if (I > 0) {
                bool Ok = false;
                const int Step = StepPart(Line).toInt(&Ok);
                Position += Ok ? Step : DefaultStep;
                // Positions end at 999, so this line and those after it give no key: steps of 600
                // and 400 reach 1000 and drop the third line.
                if (Position >= 1000)
                    break;
            }
            // The step has been added by now, so a skipped line still moves the later keys: an
            // unreadable line with step 300, then one with 200, puts the latter at 500.
            if (!LineColorPart(Line, Color))
                continue;
            TKGradientColorKey *Key = Gradient.AddColorKey();
            Key->SetPosition(Position);
            Key->SetColor(Color);
        }
    } else if (Count == 1) {
        if (LineColorPart(Lines.Strings(0), Color))
            Gradient.AddColorKey()->SetColor(Color);
    } else if (EmptyColor != clNone) {
        Gradient.AddColorKey()->SetColor(EmptyColor);
    }
    Gradient.EndUpdate();
}

// Unlike the colour list, the first line's step counts and a missing step adds 0: "128=100" then
// "256=400" gives keys at 100 and 500. An unreadable opacity becomes 256, and larger values are
// cut to 256.
void GradientOpacityKeysFromList(TKColorGradient &Gradient, const TStrings &Lines)
{
    Gradient.BeginUpdate();
    Gradient.ClearOpacityKeys();
    int Position = 0;
    for (int I = 0; I < Lines.Count(); ++I) {
        const QString Line = Lines.Strings(I);
        bool Ok = false;
        const int Step = StepPart(Line).toInt(&Ok);
        Position += Ok ? Step : 0;
        if (Position >= 1000)
            break;
        const int Opacity = Line.section(QLatin1Char('='), 0, 0).trimmed().toInt(&Ok);
        TKGradientOpacityKey *Key = Gradient.AddOpacityKey();
        Key->SetPosition(Position);
        Key->SetOpacity(Ok ? std::min(Opacity, 256) : 256);
    }
    Gradient.EndUpdate();
}

// ---- TKControlGradient ------------------------------------------------------------

TKControlGradient::TKControlGradient(QWidget *AControl, const std::vector<TColor> &AColors)
    : TKColorGradient(AColors), FControl(AControl)
{
    FColors.OnChange = [this](TStrings *) { ColorsChanged(); };
    FOpacities.OnChange = [this](TStrings *) { OpacitiesChanged(); };
}

// The handlers capture this, so they are detached before the lists and the base class are
// destroyed.
TKControlGradient::~TKControlGradient()
{
    FColors.OnChange = nullptr;
    FOpacities.OnChange = nullptr;
}

// Does nothing, not even DoChange, once the control is gone, as the QPointer is then null. With
// gsCustom the points stay as set.
void TKControlGradient::UpdateStretch()
{
    if (!FControl)
        return;
    switch (FStretch) {
    case gsLeftToRight:
        FPoint2X = FControl->width();
        FPoint2Y = FPoint1Y;
        break;
    case gsTopToBottom:
        FPoint2X = FPoint1X;
        FPoint2Y = FControl->height();
        break;
    case gsLeftTopToRightBottom:
    case gsLeftBottomToRightTop:
        FPoint2X = FControl->width();
        FPoint2Y = FControl->height();
        break;
    case gsCustom:
        break;
    }
    DoChange();
}

void TKControlGradient::Draw(QPainter &ACanvas, const QRect &ARect)
{
    Blend(ACanvas, ARect, QPoint(FPoint1X, FPoint1Y), QPoint(FPoint2X, FPoint2Y), FGradientStyle, FDithering,
          FGradientOptions, ColorIterations());
}

// A source that is a plain TKColorGradient gives only what the base class copies. FControl is
// never taken over.
void TKControlGradient::Assign(const TKColorGradient &Source)
{
    BeginUpdate();
    TKColorGradient::Assign(Source);
    if (auto *S = dynamic_cast<const TKControlGradient *>(&Source)) {
        FStretch = S->FStretch;
        FPoint1X = S->FPoint1X;
        FPoint1Y = S->FPoint1Y;
        FPoint2X = S->FPoint2X;
        FPoint2Y = S->FPoint2Y;
        FGradientStyle = S->FGradientStyle;
        FGradientOptions = S->FGradientOptions;
        FDithering = S->FDithering;
        // FStretch must be copied before this, since ColorsChanged reads it. Unless the stretch is
        // gsCustom, that handler then sets point 2 from this object's own control, not the
        // source's.
        FColors.Assign(S->FColors);
        FOpacities.Assign(S->FOpacities);
        FEnabled = S->FEnabled;
    }
    EndUpdate();
}

void TKControlGradient::SetStretch(TKGradientStretch Value)
{
    if (Value == FStretch)
        return;
    FStretch = Value;
    UpdateStretch();
    DoChange();
}

// Outside gsCustom the stretch has the last word: with gsLeftToRight on a control 200 wide,
// setting Point2X to 50 ends at 200, and setting Point1Y to 5 takes Point2Y to 5 as well.
void TKControlGradient::SetPoint(int &Field, int Value)
{
    if (Value == Field)
        return;
    Field = Value;
    if (FStretch != gsCustom)
        UpdateStretch();
    DoChange();
}

void TKControlGradient::SetGradientStyle(TKColorGradientStyle Value)
{
    if (Value == FGradientStyle)
        return;
    FGradientStyle = Value;
    DoChange();
}

void TKControlGradient::SetGradientOptions(TKColorGradientOptions Value)
{
    if (Value == FGradientOptions)
        return;
    FGradientOptions = Value;
    DoChange();
}

void TKControlGradient::SetDithering(bool Value)
{
    if (Value == FDithering)
        return;
    FDithering = Value;
    DoChange();
}

void TKControlGradient::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    DoChange();
}

void TKControlGradient::ColorsChanged()
{
    // Holds the update open past the inner EndUpdate of the list function, until point 2 is set
    // too. With clNone, an emptied list leaves no colour keys.
    BeginUpdate();
    GradientColorKeysFromList(*this, FColors, clNone);
    if (FStretch != gsCustom)
        UpdateStretch();
    EndUpdate();
}

void TKControlGradient::OpacitiesChanged() { GradientOpacityKeysFromList(*this, FOpacities); }

// ---- TKCustomGradient -------------------------------------------------------------

TKCustomGradient::TKCustomGradient(QWidget *Parent) : QWidget(Parent), FGradient({clBtnFace})
{
    // Matches the initial second point (192, 64); later resizing leaves the points alone.
    resize(192, 64);
    FColors.OnChange = [this](TStrings *) { ColorsChanged(); };
    FOpacities.OnChange = [this](TStrings *) { GradientOpacityKeysFromList(FGradient, FOpacities); };
    FGradient.OnChange = [this](TKColorGradient *) { update(); };
}

TKCustomGradient::~TKCustomGradient()
{
    FColors.OnChange = nullptr;
    FOpacities.OnChange = nullptr;
    FGradient.OnChange = nullptr;
}

void TKCustomGradient::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    // FColor is the key colour when the list is empty, so the keys have to be rebuilt as well as
    // the widget repainted.
    ColorsChanged();
}

void TKCustomGradient::SetBorderColor(TColor Value) { SetField(FBorderColor, Value); }

void TKCustomGradient::ColorsChanged()
{
    GradientColorKeysFromList(FGradient, FColors, FColor);
    update();
}

// A missing or unreadable line falls back to FColor, so a list of one readable line fades from its
// colour to FColor.
TColor TKCustomGradient::LineColor(int Index) const
{
    TColor C;
    if (Index < FColors.Count() && LineColorPart(FColors.Strings(Index), C))
        return C;
    return FColor;
}

void TKCustomGradient::Paint(QPainter &Canvas)
{
    const QRect Client = rect();
    if (isEnabled()) {
        // These two styles use only the colours of the first two lines; steps, opacities, points,
        // options and dithering have no effect on them.
        if (FGradientStyle == kgsNormal)
            DrawHorizontalGradient(Canvas, Client, LineColor(0), LineColor(1));
        else if (FGradientStyle == kgsVertical)
            DrawVerticalGradient(Canvas, Client, LineColor(0), LineColor(1));
        else
            FGradient.Blend(Canvas, Client, QPoint(FPoint1X, FPoint1Y), QPoint(FPoint2X, FPoint2Y), FGradientStyle,
                            FDithering, FGradientOptions, FGradient.ColorIterations());
    } else {
        Canvas.fillRect(Client, ColorToQColor(FColor));
    }
    // Drawn last, so that the fill does not cover it, and for a disabled widget too.
    if (FBorderColor != clNone) {
        QRect Inner;
        DrawRectSides(Canvas, Client, FBorderColor, FBorderColor, Sides::All, Inner);
    }
}

void TKCustomGradient::paintEvent(QPaintEvent *)
{
    QPainter Canvas(this);
    Paint(Canvas);
}

void TKCustomGradient::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    update();
}

void TKCustomGradient::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    // Paint swaps the gradient for a flat FColor fill when the widget is disabled.
    if (Event->type() == QEvent::EnabledChange)
        update();
}
