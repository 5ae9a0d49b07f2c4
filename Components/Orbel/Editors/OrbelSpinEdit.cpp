/*
 * Splits a numeric edit into its text rules and its two arrows. No number is stored: GetAsValue
 * derives the value from the window text on each read, through FilterChars and FormatDisplayText,
 * so the current limits and precision apply at once. ValidateChar judges typed keys before they
 * reach the text. The arrows call DoStep, which reads that value, moves it and hands the result to
 * ChangeValue; SetMin and SetMax use ChangeValue too when a new limit alters the value.
 */
#include "Editors/OrbelSpinEdit.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"
#include "LocaleFormat.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>

// ---- TKArrowButton ----------------------------------------------------------------------

TKArrowButton::TKArrowButton(bool Up, QWidget *AOwner)
    : TKEditButton(AOwner)
    , FUp(Up)
{
}

void TKArrowButton::SetArrowColor(TColor Value)
{
    if (FArrowColor != Value) {
        FArrowColor = Value;
        update();
    }
}

void TKArrowButton::SetButtonBounds(int AWidth, int AHeight)
{
    // The integer division leaves the odd pixel above: a height of 21 gives 11 rows to the upper
    // arrow and 10 to the lower, which starts at row 11.
    const int upper = AHeight - AHeight / 2;
    if (FUp)
        setGeometry(0, 0, AWidth, upper);
    else
        setGeometry(0, upper, AWidth, AHeight / 2);
}

void TKArrowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    DrawBackground(p, r);
    // The triangle covers 2 * s + 1 columns and s + 1 rows, hence the subtractions that centre it.
    // At scale 1, s is 3 and the arrow is 7 by 4 pixels.
    const int s = qRound(3 * ScaleFactor());
    const int left = r.x(), top = r.y(), right = RectRight(r), bottom = RectBottom(r);
    const int x0 = left + (right - left - 2 * s - 1) / 2;
    const int y = top + (bottom - top - s - 1) / 2;
    QPolygon triangle;
    if (FUp) {
        const int y1 = y + s;
        triangle << QPoint(x0, y1) << QPoint(x0 + s, y1 - s) << QPoint(x0 + 2 * s, y1);
    } else {
        triangle << QPoint(x0, y) << QPoint(x0 + s, y + s) << QPoint(x0 + 2 * s, y);
    }
    const QColor c = ColorToQColor(FArrowColor);
    p.setPen(c);
    p.setBrush(c);
    p.drawPolygon(triangle);
}

// ---- TKSpinEdit -----------------------------------------------------------------------------

TKSpinEdit::TKSpinEdit(QWidget *Parent)
    : TKCustomButtonEdit(Parent)
    , FDecimalSeparator(FormatSettings().DecimalSeparator)
{
    // The minus sign is left out of the set because it is valid only in front; FilterChars puts a
    // leading one back itself.
    FCharSet = TKCharSet::Range(u'0', u'9');
    FCharSet.Include(FDecimalSeparator);
    // CreateButtons is virtual, and a call made while the base class is being constructed would
    // not reach this override.
    CreateButtons(FButtonContainer);
}

TKSpinEdit::~TKSpinEdit()
{
    delete FUpButton;
    delete FDownButton;
}

void TKSpinEdit::CreateButtons(TKEditButtonContainer *Container)
{
    FUpButton = new TKUpButton(Container);
    FDownButton = new TKDownButton(Container);
    FUpButton->OnClick = [this](QObject *) { StepUp(); };
    FDownButton->OnClick = [this](QObject *) { StepDown(); };
    // The casts give the list one element type; two different pointer types could not be deduced.
    for (TKEditButton *b : {static_cast<TKEditButton *>(FUpButton), static_cast<TKEditButton *>(FDownButton)}) {
        b->SetEdit(this);
        b->SetThemed(FThemed);
        b->setEnabled(true);
        b->show();
        b->SetColor(FButtonColor);
        b->SetRepeatClicks(false);
    }
    // Both arrows must get the same height, since each works out its own half from it. A container
    // 22 high passes 21, split into 11 and 10.
    FUpButton->SetButtonBounds(Container->width(), Container->height() - 1);
    FDownButton->SetButtonBounds(Container->width(), Container->height() - 1);
}

QString TKSpinEdit::FilterChars(const QString &Text) const
{
    const QChar s = FDecimalSeparator;
    QString result;
    result.reserve(Text.size() + FPrecision + 2);
    for (QChar c : Text)
        if (FCharSet.Contains(c))
            result += c;
    // Text without a digit or separator ends here, before any padding, so a lone minus sign also
    // counts as empty.
    if (result.isEmpty())
        return result;
    PadDecimalPlaces(result, Text, s, FPrecision);
    if (Text.startsWith(u'-') && !result.startsWith(u'-'))
        result.prepend(u'-');
    return result;
}

QString TKSpinEdit::FormatDisplayText(const QString &Text) const
{
    if (Text.isEmpty())
        return Text;
    const QString v = FilterChars(Text);
    if (v.isEmpty())
        return v;
    if (FPrecision != 0) {
        double x = 0;
        if (!LocaleFormat::TextToFloat(v, x))
            return v;
        // Rounding comes before the limits, so the comparison sees the number that would be shown.
        // With FMax 10 and one decimal place, 12.34 becomes 12.3 and then 10.
        x = LocaleFormat::RoundHalfEven(x, FPrecision);
        if (FMin != 0 && x < FMin)
            x = FMin;
        else if (FMax != 0 && x > FMax)
            x = FMax;
        return LocaleFormat::FormatFixed(x, FPrecision);
    }
    // Without decimals the fraction is cut, not rounded: 12.7 gives 12. Digits that do not fit a
    // qlonglong come back as they are, without a limit check.
    const int sep = int(v.indexOf(FDecimalSeparator));
    const QString whole = sep >= 0 ? v.left(sep) : v;
    bool ok = false;
    const qlonglong n = whole.toLongLong(&ok);
    if (!ok)
        return whole;
    if (FMin != 0 && double(n) < FMin)
        return QString::number(qlonglong(std::nearbyint(FMin)));
    if (FMax != 0 && double(n) > FMax)
        return QString::number(qlonglong(std::nearbyint(FMax)));
    return whole;
}

QString TKSpinEdit::GetAsValue() const
{
    return FilterChars(FormatDisplayText(WindowText()));
}

void TKSpinEdit::SetAsValue(const QString &Value)
{
    TUpdatingScope scope(this);
    // An in-place edit takes the text unformatted; GetAsValue still applies the limits when the
    // value is read.
    SetWindowTextQuiet(Value.isEmpty() || FInplaceEdit ? Value : FormatDisplayText(Value));
}

void TKSpinEdit::ValidateChar(QChar &Key, const QString &Text, int SelStart)
{
    // The base class judges first and may clear the key, in which case nothing is left to check.
    TKCustomButtonEdit::ValidateChar(Key, Text, SelStart);
    if (Key.isNull())
        return;
    // Judged on what stays of the text: a typed key replaces the selection.
    QString rest = Text;
    rest.remove(SelStart, SelLength());
    if (Key == u'-' && (rest.contains(u'-') || SelStart != 0)) {
        Key = QChar();
        return;
    }
    const QChar s = FDecimalSeparator;
    if (FPrecision <= 0) {
        if (Key == s)
            Key = QChar();
        return;
    }
    if (Key == s && rest.contains(s)) {
        Key = QChar();
        return;
    }
    // p is the index just after the separator, or 0 without one. With two places and the caret at
    // the end of 1.25, p is 2 and two digits follow, so another is refused; with the 5 selected
    // only one remains and the key passes. Digits before the separator are not restricted here.
    const int p = int(rest.indexOf(s)) + 1;
    if (p > 0 && SelStart >= p && rest.size() - p >= FPrecision)
        Key = QChar();
}

void TKSpinEdit::SetMin(double Value)
{
    if (FMin == Value)
        return;
    // AsValue must be read on both sides of the assignment, because it applies the limit itself.
    // With the text 3 and a new minimum of 5 it answers 3, then 5, and 5 is reported. An empty
    // edit stays empty.
    const QString before = AsValue();
    FMin = Value;
    const QString after = AsValue();
    if (!after.isEmpty() && after != before)
        ChangeValue(after);
}

void TKSpinEdit::SetMax(double Value)
{
    if (FMax == Value)
        return;
    const QString before = AsValue();
    FMax = Value;
    const QString after = AsValue();
    if (!after.isEmpty() && after != before)
        ChangeValue(after);
}

void TKSpinEdit::DoStep(bool Up)
{
    // A read-only edit (by itself or through a read-only data source) keeps
    // its value whatever arrow or key is pressed.
    if (ReadOnly())
        return;
    if (!Focused() && isEnabled() && isVisible())
        setFocus(Qt::MouseFocusReason);
    // This value is already limited and rounded, so a step starts from what the edit reports, not
    // from raw text. An empty edit has nothing to step from.
    const QString v = AsValue();
    if (v.isEmpty())
        return;
    double x = 0;
    if (FPrecision != 0) {
        if (!LocaleFormat::TextToFloat(v, x))
            return;
        x = LocaleFormat::RoundHalfEven(x, FPrecision);
    } else {
        const int sep = int(v.indexOf(FDecimalSeparator));
        bool ok = false;
        x = double((sep >= 0 ? v.left(sep) : v).toLongLong(&ok));
        if (!ok)
            return;
    }
    double result = Up ? x + FStep : x - FStep;
    // The sum is rounded to the edit's places, so that repeated steps never
    // drift by a binary remainder; whole numbers drop a fractional step.
    result = FPrecision == 0 ? std::trunc(result) : LocaleFormat::RoundHalfEven(result, FPrecision);
    // Only the limit in the direction of travel is tested. With FMax 10 and a step of 3, going up
    // from 9 gives 12 and ends at 10.
    if (Up && FMax != 0 && result > FMax)
        result = FMax;
    else if (!Up && FMin != 0 && result < FMin)
        result = FMin;
    ChangeValue(LocaleFormat::FloatToText(result, 15));
    if (FAutoSelect)
        SelectAll();
}
