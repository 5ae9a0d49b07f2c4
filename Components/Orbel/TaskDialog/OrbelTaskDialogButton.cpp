/*
 * Draws and operates a button whose caption can be a heading with smaller lines below it, and
 * offers the matching text splitting and measuring. Painting and measuring share
 * SplitCommandLinkText, so both break a caption at the same places. Mouse and key input ends in
 * Click, which runs the handler and may then close the surrounding dialog with the button's modal
 * result. Hover, press, focus and enabled state are evaluated afresh in each paint, so the event
 * handlers merely record state and request a repaint.
 */
#include "TaskDialog/OrbelTaskDialogButton.h"

#include "Graphics/OrbelGraphics.h"

#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Two characters, a backslash and the letter n, not a line feed.
const QString Marker = QStringLiteral("\\n");

// Text size as the button draws it: "&" marks an accelerator, "&&" is one "&".
QSize TextSize(const QFont &Font, const QString &Text)
{
    return QFontMetrics(Font).size(Qt::TextShowMnemonic | Qt::TextSingleLine | Qt::TextExpandTabs, Text);
}

// Depends on the font alone, so an empty line advances the painting position as far as a filled
// one.
int GhHeight(const QFont &Font)
{
    return QFontMetrics(Font).size(Qt::TextSingleLine, QStringLiteral("gh")).height();
}

// Lines break at the marker or a carriage return; a bare line feed is no break.
bool IsMultiLine(const QString &Text)
{
    return HasLineBreakMarker(Text) || Text.contains(QLatin1Char('\r'));
}

} // namespace

// Only the first marker is examined, and a colon before it rules out breaks at markers for the
// whole text. In C:\new the marker is found at index 2 after the colon, so the path stays in one
// piece.
bool HasLineBreakMarker(const QString &Text)
{
    const qsizetype p = Text.indexOf(Marker);
    return p >= 0 && !(p > 0 && Text.at(p - 1) == QLatin1Char(':'));
}

// Yields at least one entry, a single empty line for empty text. Blank lines between two breaks
// are kept, while breaks made of whitespace characters at either end vanish with the first trim.
void SplitCommandLinkText(const QString &Text, QStringList &Lines)
{
    Lines.clear();
    const QString s = Text.trimmed();
    const bool markers = HasLineBreakMarker(s);
    QString line;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (markers && c == QLatin1Char('\\') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('n')) {
            Lines << line.trimmed();
            line.clear();
            ++i;
        } else if (c == QLatin1Char('\r')) {
            // A line break is CR LF or CR; only the LF of a pair goes with it.
            Lines << line.trimmed();
            line.clear();
            if (c == QLatin1Char('\r') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            line += c;
        }
    }
    Lines << line.trimmed();
}

// A single line gets its bare text size; padding is added only for several lines. With a heading
// of 100 x 16 and body lines of 140 x 13 and 90 x 13, the width is the largest of 108, 148 and 98,
// and the height is 26 + 15 + 15, giving 148 x 56. The picture is not included.
QSize MeasureCommandLinkText(const QString &Caption, const QFont &HeadingFont, const QFont &BodyFont)
{
    if (!IsMultiLine(Caption))
        return TextSize(HeadingFont, Caption);
    QStringList lines;
    SplitCommandLinkText(Caption, lines);
    const QSize first = TextSize(HeadingFont, lines.value(0));
    int w = first.width() + 8;
    int h = first.height() + 10;
    for (int i = 1; i < lines.size(); ++i) {
        const QSize sz = TextSize(BodyFont, lines.at(i));
        h += sz.height() + 2;
        w = qMax(w, sz.width() + 8);
    }
    return QSize(w, h);
}

TKTaskDialogButton::TKTaskDialogButton(QWidget *AOwner)
    : QWidget(AOwner)
    , FHeadingFont(DefaultFontName, DefaultFontSize)
{
    resize(22, 23);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Without tracking, Qt sends move events only while a mouse button is held, and OnMouseMove
    // would miss plain hovering.
    setMouseTracking(true);
}

TKTaskDialogButton::~TKTaskDialogButton() = default;

// The result is set before OnClick so that the handler can change it. If the button carries 6 and
// the handler sets the dialog's result to 0, the comparison fails and the dialog stays open. The
// visibility test avoids finishing a dialog the handler has already closed. Outside a QDialog only
// the handler runs.
void TKTaskDialogButton::Click()
{
    QDialog *form = qobject_cast<QDialog *>(window());
    if (form)
        form->setResult(FModalResult);
    if (OnClick)
        OnClick(this);
    // As with a push button, a modal result closes the dialog once the click
    // handler has run; the dialog may still refuse to close.
    if (form && form->isVisible() && FModalResult != 0 && form->result() == FModalResult)
        form->done(FModalResult);
}

// Repaints but does not resize; a caller that needs room for a longer caption has to measure it
// and set the size.
void TKTaskDialogButton::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    update();
}

void TKTaskDialogButton::SetBorderColorHot(TColor Value)
{
    FBorderColorHot = Value;
    update();
}

void TKTaskDialogButton::SetBorderColorDown(TColor Value)
{
    FBorderColorDown = Value;
    update();
}

void TKTaskDialogButton::SetHeadingFont(const TKFont &Value)
{
    FHeadingFont = Value;
    update();
}

void TKTaskDialogButton::SetFontColor(TColor Value)
{
    FFontColor = Value;
    update();
}

void TKTaskDialogButton::SetPicture(const QPixmap &Value)
{
    FGlyph = Value;
    update();
}

void TKTaskDialogButton::SetPictureDisabled(const QPixmap &Value)
{
    FGlyphDisabled = Value;
    update();
}

// Later tests override earlier ones: pressed beats hot, disabled removes both, and focus finally
// applies the pressed colour even when the mouse is elsewhere. The result clNone means that no
// border is drawn.
TColor TKTaskDialogButton::CurrentBorderColor() const
{
    TColor c = clNone;
    if (FMouseDown)
        c = FBorderColorDown;
    else if (FMouseInControl)
        c = FBorderColorHot;
    if (!isEnabled())
        c = clNone;
    if (hasFocus())
        c = FBorderColorDown;
    return c;
}

// Each state falls back to the normal picture when it has none of its own; a pressed button
// without a pressed picture tries the hot one first. The reference points to a member, so it must
// not be kept beyond the next picture change.
const QPixmap &TKTaskDialogButton::CurrentPicture() const
{
    if (!isEnabled())
        return FGlyphDisabled.isNull() ? FGlyph : FGlyphDisabled;
    if (FMouseDown && !FGlyphDown.isNull())
        return FGlyphDown;
    if (FMouseInControl && !FGlyphHot.isNull())
        return FGlyphHot;
    return FGlyph;
}

// Returns the upper-case character after the first single "&", or a null character if there is
// none. In "R&&D &x" the doubled pair is skipped as one unit and the answer is X. An "&" at the
// very end has no successor and is ignored.
QChar TKTaskDialogButton::Accelerator() const
{
    for (qsizetype i = 0; i + 1 < FCaption.size(); ++i) {
        if (FCaption.at(i) != QLatin1Char('&'))
            continue;
        if (FCaption.at(i + 1) != QLatin1Char('&'))
            return FCaption.at(i + 1).toUpper();
        ++i; // "&&" is a literal ampersand
    }
    return QChar();
}

void TKTaskDialogButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    int x = 2;
    const QPixmap &pic = CurrentPicture();
    if (!pic.isNull()) {
        const int pw = pic.width();
        const int ph = pic.height();
        const int px = FCaption.isEmpty() ? (r.width() - pw) / 2 : 4;
        p.drawPixmap(px, (r.height() - ph) / 2, pic);
        // Text starts 3 pixels after the picture: with a caption and a picture 16 wide, at 4 + 16
        // + 3 = 23.
        x = px + pw + 3;
    }

    const bool enabled = isEnabled();
    const QColor headingColor = ColorToQColor(enabled ? FHeadingFont.Color : clSilver);
    const QColor bodyColor = ColorToQColor(enabled ? FFontColor : clSilver);
    // Must match the flags in TextSize, or drawn text would differ in width from what was
    // measured.
    const int flags = Qt::TextShowMnemonic | Qt::TextSingleLine | Qt::TextExpandTabs;
    if (!FCaption.isEmpty()) {
        if (!IsMultiLine(FCaption)) {
            p.setFont(FHeadingFont);
            p.setPen(headingColor);
            p.drawText(QRect(x, 0, r.width() - x, r.height()), flags | Qt::AlignLeft | Qt::AlignVCenter, FCaption);
        } else {
            QStringList lines;
            SplitCommandLinkText(FCaption, lines);
            const QSize block = MeasureCommandLinkText(FCaption, FHeadingFont, font());
            // Centres the measured block: a button 60 high with a block of 44 starts its heading
            // at 8 + 2 = 10.
            int top = (r.height() - block.height()) / 2 + 2;
            for (int i = 0; i < lines.size(); ++i) {
                const QFont &f = i == 0 ? FHeadingFont : font();
                p.setFont(f);
                p.setPen(i == 0 ? headingColor : bodyColor);
                const int lh = QFontMetrics(f).height();
                p.drawText(QRect(x, top, r.width() - x, lh), flags | Qt::AlignLeft | Qt::AlignTop, lines.at(i));
                top += GhHeight(f) + (i == 0 ? 4 : 2);
            }
        }
    }

    const TColor border = CurrentBorderColor();
    if (border != clNone) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(ColorToQColor(border));
        p.setBrush(Qt::NoBrush);
        // Moving in by half a pixel keeps the one-pixel outline inside the widget; at a width of
        // 100 it runs from 0.5 to 99.5.
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }
}

void TKTaskDialogButton::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton) {
        FMouseDown = true;
        update();
    }
    if (OnMouseDown)
        OnMouseDown(this, Event);
}

void TKTaskDialogButton::mouseReleaseEvent(QMouseEvent *Event)
{
    // Saved first because the flag is cleared before the click is decided. A click needs a left
    // press and a release within the button, so dragging off it cancels. Click comes last, as it
    // may close the dialog.
    const bool wasDown = FMouseDown;
    if (Event->button() == Qt::LeftButton) {
        FMouseDown = false;
        update();
    }
    if (OnMouseUp)
        OnMouseUp(this, Event);
    if (wasDown && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        Click();
}

void TKTaskDialogButton::mouseMoveEvent(QMouseEvent *Event)
{
    if (OnMouseMove)
        OnMouseMove(this, Event);
}

// Qt delivers the second press of a fast pair as a double click. Treating it as a press lets the
// following release count as a second click; with OnDblClick set, that release does not click.
void TKTaskDialogButton::mouseDoubleClickEvent(QMouseEvent *Event)
{
    if (OnDblClick)
        OnDblClick(this);
    else
        mousePressEvent(Event);
}

void TKTaskDialogButton::enterEvent(QEnterEvent *)
{
    FMouseInControl = true;
    if (FAutoFocus && isEnabled() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    update();
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TKTaskDialogButton::leaveEvent(QEvent *)
{
    FMouseInControl = false;
    update();
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TKTaskDialogButton::focusInEvent(QFocusEvent *Event)
{
    QWidget::focusInEvent(Event);
    update();
}

void TKTaskDialogButton::focusOutEvent(QFocusEvent *Event)
{
    QWidget::focusOutEvent(Event);
    update();
}

void TKTaskDialogButton::keyPressEvent(QKeyEvent *Event)
{
    switch (Event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The Enter key of the numeric pad reports KeypadModifier, so it has to be admitted
        // besides the unmodified keys.
        if (Event->modifiers() == Qt::NoModifier || Event->modifiers() == Qt::KeypadModifier) {
            Click();
            // Returning leaves the event accepted, so the dialog does not also act on Enter
            // through its default button. Other keys go to the base class, which lets Escape reach
            // the dialog.
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(Event);
}

void TKTaskDialogButton::changeEvent(QEvent *Event)
{
    // Both changes affect painting: the enabled state selects picture and text colours, and the
    // widget font draws the lines below the heading.
    if (Event->type() == QEvent::EnabledChange || Event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(Event);
}
