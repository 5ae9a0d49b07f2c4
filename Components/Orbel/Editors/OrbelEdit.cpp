/*
 * Runs an edit as an outer widget that draws the frame and keeps the value, around an inner
 * QLineEdit or QPlainTextEdit that holds the visible text. The inner window passes keys, focus
 * changes, presses and painting to its owner; a key goes through KeyDown, then KeyPress, and only
 * what both leave over reaches Qt's own handling. Text changes come back through
 * WindowTextChanged, which calls Change unless FUpdating marks them as made by code. FText is the
 * current value, FOldText the one Escape returns to and FModified whether they differ. Focus,
 * enabled state and border style then decide colour, font and geometry.
 */
#include "Editors/OrbelEdit.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Exceptions.h"
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <functional>
#include <type_traits>

// Must be called from inside a catch block: it rethrows the current exception to sort it by type,
// and a bare throw with no exception in flight ends the program. EAbort ends silently, the other
// two kinds show their message.
void HandleEditException()
{
    try {
        throw;
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        ShowExceptionMessageBox(e.Message());
    } catch (const std::exception &e) {
        ShowExceptionMessageBox(QString::fromUtf8(e.what()));
    }
}

// Text is what was typed, Digits the string being completed. With Precision 2 and a point as
// Separator, "5" and "5." both become "5.00" and ".5" becomes "0.5"; decimals already there are
// not filled up.
void PadDecimalPlaces(QString &Digits, const QString &Text, QChar Separator, int Precision)
{
    if (Precision == 0)
        return;
    if (Text.startsWith(Separator))
        Digits.prepend(u'0');
    else if (Digits.endsWith(Separator))
        Digits += QString(Precision, u'0');
    if (!Text.contains(Separator))
        Digits += Separator + QString(Precision, u'0');
}

// ---- The edit windows --------------------------------------------------------------
// A line or a memo that hands keys, focus, clicks and painting to the edit that owns it.

template <class TBase>
class TKEditWindow : public TBase
{
public:
    explicit TKEditWindow(TKCustomEdit *Owner) : TBase(Owner), FOwner(Owner) {}
    // Null once the owner's destructor has begun, so each handler tests it before calling back.
    TKCustomEdit *FOwner;

protected:
    bool event(QEvent *Event) override
    {
        // The owner sees a key press before Qt does; true means it is used up and the base class
        // never gets it.
        if (FOwner && Event->type() == QEvent::KeyPress && FOwner->HandleWindowKey(static_cast<QKeyEvent *>(Event)))
            return true;
        // Only the line replaces Qt's context menu with the owner's; the memo keeps the standard
        // one.
        if constexpr (std::is_same_v<TBase, QLineEdit>) {
            if (FOwner && Event->type() == QEvent::ContextMenu) {
                FOwner->ShowEditMenu(static_cast<QContextMenuEvent *>(Event)->globalPos());
                return true;
            }
        }
        return TBase::event(Event);
    }
    void focusInEvent(QFocusEvent *Event) override
    {
        // The base class goes first, so the owner's handlers find the window already in its new
        // focus state and may change the selection.
        TBase::focusInEvent(Event);
        if (FOwner)
            FOwner->WindowFocusChanged(true, Event->reason());
    }
    void focusOutEvent(QFocusEvent *Event) override
    {
        TBase::focusOutEvent(Event);
        if (FOwner)
            FOwner->WindowFocusChanged(false, Event->reason());
    }
    void mousePressEvent(QMouseEvent *Event) override
    {
        // The flag was set when this same press brought the focus in. It is read and cleared
        // before the base class runs, so only the first press counts as the entering one.
        const bool first = FOwner && FOwner->FEnteredByMouse;
        if (FOwner)
            FOwner->FEnteredByMouse = false;
        // The base class places the caret and drops the selection, so the owner may select
        // everything only after it; the other way round the selection would be lost at once.
        TBase::mousePressEvent(Event);
        if (FOwner && Event->button() == Qt::LeftButton)
            FOwner->WindowMousePressed(first);
    }
    void paintEvent(QPaintEvent *Event) override
    {
        // The overlay needs a painter of its own, opened after the base class has finished, so
        // that it lies over the normal text.
        TBase::paintEvent(Event);
        if (FOwner) {
            QPainter p(PaintTarget());
            FOwner->PaintWindowOverlay(p);
        }
    }

    // What of a pasted or dropped text the owner's memo takes.
    QString FittedInsertion(const QString &AText) const { return FOwner ? FOwner->FitMemoInsertion(AText) : AText; }

private:
    // A memo paints its text on its viewport; the overlay goes there too.
    QWidget *PaintTarget()
    {
        // A scroll area's paint event belongs to its viewport, and a painter on the frame widget
        // would not be allowed there.
        if constexpr (std::is_base_of_v<QAbstractScrollArea, TBase>)
            return this->viewport();
        else
            return this;
    }
};

class TKEditLineWindow final : public TKEditWindow<QLineEdit>
{
public:
    explicit TKEditLineWindow(TKCustomEdit *Owner) : TKEditWindow(Owner) { setFrame(false); }
};

class TKEditMemoWindow final : public TKEditWindow<QPlainTextEdit>
{
public:
    explicit TKEditMemoWindow(TKCustomEdit *Owner) : TKEditWindow(Owner) { setFrameShape(QFrame::NoFrame); }

protected:
    // A paste or a drop takes what fits the memo's MaxLength, as typing does.
    void insertFromMimeData(const QMimeData *Source) override
    {
        // Data without text can't be measured against MaxLength and is left to the base class.
        if (!Source || !Source->hasText()) {
            TKEditWindow::insertFromMimeData(Source);
            return;
        }
        const QString fitted = FittedInsertion(Source->text());
        // When nothing fits, nothing is inserted, so a selection that the paste would have
        // replaced stays as it is.
        if (!fitted.isEmpty())
            insertPlainText(fitted);
    }
};

namespace {

// The character a key produces, as the edit's character handling sees it;
// null for keys that produce none.
QChar KeyCharOf(const QKeyEvent *Event, int Key)
{
    // Works on the key code that KeyDown left, not on the event's own, so a handler that changes
    // the code also changes the character. Delete gives null: it was dealt with in KeyDown and the
    // window does the deleting.
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(u'\r');
    case Qt::Key_Escape:
        return QChar(0x1B);
    case Qt::Key_Backspace:
        return QChar(0x08);
    case Qt::Key_Tab:
        return QChar(u'\t');
    case Qt::Key_Delete:
        return QChar();
    default:
        break;
    }
    const QString text = Event->text();
    // Keys with no text, or with more than one UTF-16 unit, count as producing no character and go
    // to the window without passing KeyPress.
    if (text.size() != 1 || text.at(0).unicode() == 0x7F)
        return QChar();
    return text.at(0);
}

bool IsReturnKey(int Key)
{
    return Key == Qt::Key_Return || Key == Qt::Key_Enter;
}

} // namespace

// ---- TKCustomEdit --------------------------------------------------------------------

TKCustomEdit::TKCustomEdit(QWidget *Parent)
    : QWidget(Parent)
{
    Init(false);
}

TKCustomEdit::TKCustomEdit(QWidget *Parent, bool MultiLine)
    : QWidget(Parent)
{
    Init(MultiLine);
}

// Shared by both constructors. Exactly one of FLineEdit and FMemoEdit is set here and FEditWindow
// points to the same object; the other methods choose their branch by testing these pointers.
// Virtual calls made from here reach this class's versions, as a derived edit isn't constructed
// yet, so a derived edit with its own editing area has to lay itself out afterwards.
void TKCustomEdit::Init(bool MultiLine)
{
    FScaleDpi = logicalDpiX();
    if (MultiLine) {
        auto *memo = new TKEditMemoWindow(this);
        FMemoEdit = memo;
        FEditWindow = memo;
        connect(memo, &QPlainTextEdit::textChanged, this, &TKCustomEdit::WindowTextChanged);
    } else {
        auto *line = new TKEditLineWindow(this);
        FLineEdit = line;
        FEditWindow = line;
        connect(line, &QLineEdit::textChanged, this, [this] { WindowTextChanged(); });
    }
    FEditWindow->setFocusPolicy(Qt::StrongFocus);
    // Focus given to the outer widget lands in the inner window, which reports it back through
    // WindowFocusChanged.
    setFocusProxy(FEditWindow);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);

    FEnabledFont = DefaultKFont();
    FDisabledFont = DefaultKFont();
    FDisabledFont.Color = clBtnShadow;
    FFont = FEnabledFont;
    resize(121, 21);
    UpdateFont();
    UpdateColor();
    // A widget that isn't shown yet gets its resize event only later, so the inner window is
    // placed explicitly.
    UpdateEditRect();
}

TKCustomEdit::~TKCustomEdit()
{
    // Unregistering comes first, while this is still a complete edit for the data source to deal
    // with.
    if (FDataSource)
        FDataSource->UnregisterControl(this);
    // The edit windows outlive this body by a little; they must not call back.
    disconnect(FEditWindow, nullptr, this, nullptr);
    // The inner window is a child that QWidget's destructor deletes, when the members of this
    // class are already gone. With FOwner null, a late focus or paint event stops in the window.
    if (auto *l = dynamic_cast<TKEditLineWindow *>(FEditWindow))
        l->FOwner = nullptr;
    if (auto *m = dynamic_cast<TKEditMemoWindow *>(FEditWindow))
        m->FOwner = nullptr;
}

// ---- value and text ------------------------------------------------------------------

QString TKCustomEdit::GetAsValue() const
{
    return FText;
}

// Sets a value from code: it becomes the new FOldText too, so the edit counts as unchanged and
// Escape returns to it. Neither OnChange nor the data source hears of it; ChangeValue is the
// variant that tells them.
void TKCustomEdit::SetAsValue(const QString &Value)
{
    // An equal value leaves FOldText and the window's text alone.
    if (Value == FText)
        return;
    TUpdatingScope scope(this);
    FText = Value;
    FOldText = Value;
    SetWindowTextQuiet(FormatDisplayText(Value));
}

// Sets a value as if the user had entered it. The data source hears of it before OnChange fires,
// while Change does it the other way round.
void TKCustomEdit::ChangeValue(const QString &Value)
{
    SetAsValue(Value);
    NotifyDataSource();
    FModified = FText != FOldText;
    DoChange();
}

// Unlike SetAsValue this leaves FOldText alone, so the new text can count as a change that Escape
// undoes. The window shows Value whole, while FText keeps only the characters in FCharSet.
void TKCustomEdit::SetText(const QString &Value)
{
    TUpdatingScope scope(this);
    SetWindowTextQuiet(Value);
    FText = FilterChars(Value);
}

QString TKCustomEdit::FilterChars(const QString &Text) const
{
    // An empty set means no restriction, not that nothing is allowed.
    if (FCharSet.IsEmpty())
        return Text;
    QString result;
    result.reserve(Text.size());
    for (QChar c : Text)
        if (FCharSet.Contains(c))
            result += c;
    return result;
}

QString TKCustomEdit::FormatDisplayText(const QString &Text) const
{
    if (FDisplayFormat.isEmpty())
        return Text;
    bool valid = true;
    return ApplyEditMask(FDisplayFormat, Text, valid, QChar(u'*'));
}

void TKCustomEdit::SetDisplayFormat(const QString &Value)
{
    if (FDisplayFormat == Value)
        return;
    FDisplayFormat = Value;
    // A focused edit shows its text without the format; DoExit applies the new one when the focus
    // leaves.
    if (!FFocused) {
        TUpdatingScope scope(this);
        SetWindowTextQuiet(FormatDisplayText(FilterChars(FText)));
    }
}

QString TKCustomEdit::WindowText() const
{
    if (FLineEdit)
        return FLineEdit->text();
    // Qt's memo breaks lines with one character, the value with two: "a", a break and "b" come out
    // as four characters. FitMemoInsertion counts a break as two for the same reason.
    QString text = FMemoEdit->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

void TKCustomEdit::SetWindowText(const QString &Value)
{
    if (FLineEdit) {
        // A longer text from code shows whole: the line edit would cut it.
        if (FMaxLength > 0 && Value.size() > FLineEdit->maxLength())
            FLineEdit->setMaxLength(int(Value.size()));
        FLineEdit->setText(Value);
        // A value set from code reads from its start, as a native edit does;
        // otherwise a narrow box shows only the tail ("ora Demo Clinic").
        if (!FLineEdit->hasFocus())
            FLineEdit->setCursorPosition(0);
        return;
    }
    // Replacing the text of a memo resets its caret and undo history, so an equal text isn't set
    // again.
    if (WindowText() == Value)
        return;
    QString text = Value;
    // The pairs have to go first; if single carriage returns were replaced before them, each pair
    // would turn into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    FMemoEdit->setPlainText(text);
}

void TKCustomEdit::SetWindowTextQuiet(const QString &Value)
{
    TUpdatingScope scope(this);
    SetWindowText(Value);
}

void TKCustomEdit::WindowTextChanged()
{
    // This runs inside a Qt signal, and an exception must not pass through Qt's event loop, so it
    // ends in a message box here.
    try {
        // The limit and TextUpdated follow every change, also those made by code; FUpdating holds
        // back only Change.
        UpdateLineLimit();
        TextUpdated();
        if (FUpdating)
            return;
        Change();
    } catch (...) {
        HandleEditException();
    }
}

void TKCustomEdit::Change()
{
    // FText has to be current before OnChange and the data source are told, as both may read the
    // value back. A handler that sets another text through SetWindowText comes back into this
    // method.
    FText = FilterChars(WindowText());
    FModified = FText != FOldText;
    DoChange();
    NotifyDataSource();
    if (FAutoTab && IsInputComplete(WindowText(), FMaxLength)) {
        // Moves on once this key has been handled.
        QCoreApplication::postEvent(FEditWindow,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")));
    }
}

void TKCustomEdit::DoChange()
{
    if (OnChange)
        OnChange(this);
}

void TKCustomEdit::NotifyDataSource()
{
    // Without a source or a field name the edit works unbound.
    if (FDataSource && !FFieldName.isEmpty())
        FDataSource->NotifyChange(this, FFieldName, DataSourceValue());
}

bool TKCustomEdit::IsInputComplete(const QString &Text, int MaxLength) const
{
    // With a MaxLength of 5 the fifth character completes the input; with 0 it is never complete,
    // so AutoTab does nothing.
    return MaxLength > 0 && Text.size() == MaxLength;
}

int TKCustomEdit::GetTextWidth() const
{
    const QString text = WindowText();
    if (text.isEmpty())
        return 80;
    return QFontMetrics(QApplication::font()).horizontalAdvance(text + QStringLiteral("WW"));
}

void TKCustomEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    setGeometry(ALeft, ATop, AWidth, AHeight);
}

// ---- selection and lines -----------------------------------------------------------

int TKCustomEdit::SelStart() const
{
    // QLineEdit gives -1 as the selection start when nothing is selected; the caret position
    // stands in for it.
    if (FLineEdit)
        return FLineEdit->hasSelectedText() ? FLineEdit->selectionStart() : FLineEdit->cursorPosition();
    return FMemoEdit->textCursor().selectionStart();
}

int TKCustomEdit::SelLength() const
{
    if (FLineEdit)
        return FLineEdit->hasSelectedText() ? int(FLineEdit->selectedText().size()) : 0;
    const QTextCursor c = FMemoEdit->textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void TKCustomEdit::SetSelection(int Start, int Length)
{
    if (FLineEdit) {
        if (Length > 0)
            FLineEdit->setSelection(Start, Length);
        else
            FLineEdit->setCursorPosition(Start);
        return;
    }
    QTextCursor c = FMemoEdit->textCursor();
    // The document counts its closing paragraph mark as a character: "abc" has a count of 4 and
    // its last caret position is 3. Positions outside are pulled into this range.
    const int end = qMax(0, FMemoEdit->document()->characterCount() - 1);
    c.setPosition(qBound(0, Start, end));
    c.setPosition(qBound(0, Start + Length, end), QTextCursor::KeepAnchor);
    FMemoEdit->setTextCursor(c);
}

void TKCustomEdit::SelectAll()
{
    if (FLineEdit)
        FLineEdit->selectAll();
    else
        FMemoEdit->selectAll();
}

int TKCustomEdit::LineCount() const
{
    if (FLineEdit)
        return 1;
    // Counts lines as they are shown: a paragraph wrapped into three lines followed by an empty
    // one gives 4. A paragraph not laid out yet counts as one.
    int lines = 0;
    for (QTextBlock b = FMemoEdit->document()->begin(); b.isValid(); b = b.next())
        lines += qMax(1, b.layout() ? b.layout()->lineCount() : 1);
    return lines;
}

int TKCustomEdit::CaretLine() const
{
    if (FLineEdit)
        return 0;
    // The line of the selection's end, counting wrapped lines.
    const QTextCursor c = FMemoEdit->textCursor();
    const QTextBlock block = FMemoEdit->document()->findBlock(c.selectionEnd());
    // Starts at 0 and adds the shown lines of the paragraphs before the caret's, then the wrapped
    // line inside it. The second line of a second paragraph, after a first one of three lines,
    // gives 3 + 1 = 4.
    int line = 0;
    for (QTextBlock b = FMemoEdit->document()->begin(); b.isValid() && b != block; b = b.next())
        line += qMax(1, b.layout() ? b.layout()->lineCount() : 1);
    if (block.isValid() && block.layout() && block.layout()->lineCount() > 0) {
        const QTextLine tl = block.layout()->lineForTextPosition(c.selectionEnd() - block.position());
        if (tl.isValid())
            line += tl.lineNumber();
    }
    return line;
}

// ---- focus ---------------------------------------------------------------------------

void TKCustomEdit::WindowFocusChanged(bool FocusIn, Qt::FocusReason Reason)
{
    try {
        if (FocusIn) {
            // When the focus returns from a menu or another window, DoExit was never run, so
            // entering again would overwrite FOldText with the half-edited text.
            if (FFocused)
                return;
            // Remembers that a press with the left button brought the focus; BeginEditing then
            // leaves the selecting to the mouse handler.
            FEnteredByMouse = QGuiApplication::mouseButtons() & Qt::LeftButton;
            DoEnter();
        } else {
            // Another window or a menu took the focus for a while: the edit
            // is still the form's active control.
            if (!FFocused || Reason == Qt::ActiveWindowFocusReason || Reason == Qt::PopupFocusReason)
                return;
            DoExit();
        }
    } catch (...) {
        HandleEditException();
    }
}

void TKCustomEdit::DoEnter()
{
    {
        // Swaps the formatted display for the text to edit, without counting as a change. The
        // scope closes before OnEnter, so a text set by that handler isn't silenced by it.
        TUpdatingScope scope(this);
        FOldText = FilterChars(WindowText());
        SetWindowTextQuiet(FOldText);
    }
    FFocused = true;
    if (OnEnter)
        OnEnter(this);
    UpdateColor();
    RedrawBorder();
    // Compared again after OnEnter, which may have changed the text.
    FModified = WindowText() != FOldText;
    BeginEditing();
    ShowHintWindow();
}

void TKCustomEdit::DoExit()
{
    // A copy runs: the handler may detach the edit (a grid closing its
    // in-place editor) and so replace OnExit while it runs.
    if (const TNotifyEvent Exit = OnExit)
        Exit(this);
    // The handler above still saw the plain text, the focused state and FOldText; the display
    // format goes on only now. An in-place edit keeps its plain text.
    if (!FInplaceEdit) {
        TUpdatingScope scope(this);
        SetWindowTextQuiet(FormatDisplayText(WindowText()));
    }
    EndEditing();
    FFocused = false;
    UpdateColor();
    RedrawBorder();
    FOldText.clear();
    HideHintWindow();
}

void TKCustomEdit::BeginEditing()
{
    // After a mouse entry selecting here would be useless, as the press that follows moves the
    // caret; WindowMousePressed does it then.
    if (FAutoSelect && !FEnteredByMouse)
        SelectAll();
}

void TKCustomEdit::EndEditing()
{
}

void TKCustomEdit::WindowMousePressed(bool FirstClick)
{
    if (FirstClick && FAutoSelect)
        SelectAll();
}

// Starts editing with a given character in place of the whole text: "7" leaves "7" with the caret
// behind it, Backspace leaves the edit empty with the caret at 0.
void TKCustomEdit::KeyPressed(QChar Key)
{
    if (Key.unicode() == 0x08)
        SetWindowText(QString());
    else
        SetWindowText(QString(Key));
    SetSelection(qMin(1, int(WindowText().size())), 0);
}

void TKCustomEdit::FocusForward()
{
    // The chosen neighbour is used only while it can take the focus; otherwise Qt's tab order
    // decides.
    QWidget *next = FNextControl;
    if (next && next->isVisible() && next->isEnabled() && next->focusPolicy() != Qt::NoFocus) {
        next->setFocus(Qt::TabFocusReason);
        return;
    }
    focusNextPrevChild(true);
}

void TKCustomEdit::FocusBack()
{
    QWidget *previous = FPreviousControl;
    if (previous && previous->isVisible() && previous->isEnabled() && previous->focusPolicy() != Qt::NoFocus) {
        previous->setFocus(Qt::BacktabFocusReason);
        return;
    }
    focusNextPrevChild(false);
}

// ---- keys ------------------------------------------------------------------------------

bool TKCustomEdit::WantsDialogKeys() const
{
    // Ignores case, so "abc" turned into "ABC" still leaves Enter and Escape to the form.
    // RevertText compares exactly.
    return FilterChars(WindowText()).compare(FOldText, Qt::CaseInsensitive) != 0;
}

bool TKCustomEdit::FormTookDialogKey(QKeyEvent *Event)
{
    QWidget *form = parentWidget();
    if (!form)
        return false;
    // The form gets a copy, so the accepted flag of the original stays untouched when nobody wants
    // the key. It is sent to the parent and not to this edit, which would otherwise get its own
    // key again.
    QKeyEvent copy(Event->type(), Event->key(), Event->modifiers(), Event->text(), Event->isAutoRepeat(),
                   quint16(Event->count()));
    QApplication::sendEvent(form, &copy);
    return copy.isAccepted();
}

// Returns true when the key is used up and false when the window should carry it out itself. Order
// matters: the form's buttons, then KeyDown, then KeyPress. KeyDown uses a key up by setting it to
// 0, KeyPress by setting the character to null.
bool TKCustomEdit::HandleWindowKey(QKeyEvent *Event)
{
    int key = Event->key();
    Qt::KeyboardModifiers shift = Event->modifiers();
    // Qt reports Shift+Tab as a key of its own; KeyDown knows only Tab with Shift.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    try {
        // An unchanged edit leaves Enter and Escape to the form's default
        // and cancel buttons; a changed one takes them.
        const bool dialogKey = (IsReturnKey(key) || key == Qt::Key_Escape)
                               && !(shift & (Qt::ControlModifier | Qt::AltModifier));
        if (dialogKey && !WantsDialogKeys() && FormTookDialogKey(Event)) {
            Event->accept();
            return true;
        }
        int k = key;
        KeyDown(k, shift);
        if (k == 0) {
            Event->accept();
            return true;
        }
        const QChar typed = KeyCharOf(Event, k);
        if (typed.isNull())
            return false;
        QChar c = typed;
        KeyPress(c);
        if (c.isNull()) {
            Event->accept();
            return true;
        }
        // The window would insert the character of the event, so a replaced one, such as "A" for
        // "a" in an upper-case edit, is inserted here and the event ends.
        if (c != typed) {
            if (FLineEdit)
                FLineEdit->insert(QString(c));
            else
                FMemoEdit->insertPlainText(QString(c));
            Event->accept();
            return true;
        }
        return false;
    } catch (...) {
        // The key counts as used up after an error, so that the window doesn't carry out what a
        // handler broke off.
        HandleEditException();
        Event->accept();
        return true;
    }
}

void TKCustomEdit::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    bool handled = false;
    // Two ways to interfere: Key set to 0 uses the key up altogether, while handled skips only
    // this method's own action and lets the key go on to KeyPress and the window.
    PreviewKeyDown(Key, Shift, handled);
    if (Key != 0 && OnKeyDown)
        OnKeyDown(this, Key, Shift);
    if (Key == 0)
        return;
    switch (Key) {
    case Qt::Key_Backspace:
        if (handled)
            break;
        // A read-only edit swallows the key. With the whole text selected it is cleared here, and
        // KeyPress then already works on an empty text.
        if (ReadOnly())
            Key = 0;
        else if (SelLength() == WindowText().size())
            SetWindowText(QString());
        break;
    case Qt::Key_Tab:
        if (!FInplaceEdit) {
            if (Shift & Qt::ShiftModifier)
                FocusBack();
            else
                FocusForward();
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!handled)
            AcceptText(Shift);
        break;
    case Qt::Key_Escape:
        // Escape is used up only if there was something to revert; otherwise it goes on to
        // KeyPress.
        if (!handled && RevertText(Shift))
            Key = 0;
        break;
    case Qt::Key_Left:
        if (!handled && FBrowseKeys.Contains(bkLeft))
            BrowseAway(Key, true);
        break;
    case Qt::Key_Up:
        // In a text of several lines Up leaves only from the first line.
        if (!handled && FBrowseKeys.Contains(bkUp) && !(LineCount() >= 1 && CaretLine() > 0))
            BrowseAway(Key, true);
        break;
    case Qt::Key_Right:
        if (!handled && FBrowseKeys.Contains(bkRight))
            BrowseAway(Key, false);
        break;
    case Qt::Key_Down:
        if (!handled && FBrowseKeys.Contains(bkDown) && !(CaretLine() < LineCount() - 1))
            BrowseAway(Key, false);
        break;
    case Qt::Key_Delete:
        // Like Backspace, Delete changes nothing of a read-only edit.
        if (!handled && ReadOnly()) {
            Key = 0;
        } else if (!handled) {
            // Works out the text as it will be and shows it to DoKeyAction; the window does the
            // real deleting afterwards, unless Key was set to 0 there.
            QString newText = WindowText();
            const int start = SelStart(), length = SelLength();
            if (length > 0)
                newText.remove(start, length);
            else
                newText.remove(start, 1);
            DoKeyAction(Key, Shift, newText, start);
        }
        break;
    default:
        break;
    }
}

// A browse key takes the focus to the previous or next control; in a grid's
// cell the grid moves instead.
void TKCustomEdit::BrowseAway(int &Key, bool Back)
{
    // Cleared before the focus moves, so the caret doesn't move as well.
    Key = 0;
    if (FInplaceEdit)
        return;
    if (Back)
        FocusBack();
    else
        FocusForward();
}

// Decides whether a typed character gets in, and which one: read-only check, letter case,
// ValidateChar, OnKeyPress, CheckNewText, the memo's limit and FilterKey, in this order. Null
// means refused. In a memo with MaxLength 10 and 9 characters stored, a letter still fits, but
// Enter would make 9 + 2 = 11 and is refused.
void TKCustomEdit::KeyPress(QChar &Key)
{
    HideHintWindow();
    // KeyDown has already moved the focus for Tab; the character must not get into the text.
    if (Key == u'\t')
        Key = QChar();
    if (!Key.isNull()) {
        const char16_t code = Key.unicode();
        // Copying stays possible in a read-only edit.
        if (ReadOnly() && (code >= 32 || code == 0x08 || code == 22 || code == 24)) {
            Key = QChar();
        } else if (code >= 32 && code != 0x7F) {
            // The case is changed before ValidateChar, so the character set is asked about the
            // letter that will really be inserted.
            if (FCharCase == TEditCharCase::ecUpperCase)
                Key = Key.toUpper();
            else if (FCharCase == TEditCharCase::ecLowerCase)
                Key = Key.toLower();
            ValidateChar(Key, WindowText(), SelStart());
        }
    }
    // Called for a refused character too, with a null Key. The handler may put in another
    // character, which is why the code is read again below.
    if (OnKeyPress)
        OnKeyPress(this, Key);
    const char16_t code = Key.unicode();
    // Ctrl+C, Ctrl+V and Ctrl+X arrive as codes 3, 22 and 24. The window carries them out itself,
    // and they change no text that could be worked out here.
    if (Key.isNull() || code == 3 || code == 22 || code == 24)
        return;
    // Builds the text as the key would leave it: "x" typed at position 2 of "1234" gives "12x34"
    // with the caret at 3, Backspace there gives "134" with the caret at 1. CheckNewText can so
    // judge the result before the window changes.
    QString newText = WindowText();
    const int start = SelStart(), length = SelLength();
    int caret = start;
    if (code == 0x08) {
        if (length > 0) {
            newText.remove(start, length);
        } else if (start > 0) {
            newText.remove(start - 1, 1);
            caret = start - 1;
        }
    } else if (code >= 32 && code != 0x7F) {
        newText.replace(start, length, Key);
        caret = start + 1;
    }
    CheckNewText(Key, newText, caret);
    // Enter starts a line stored as two characters, in place of the selection.
    if (!Key.isNull() && FMemoEdit && FMaxLength > 0
        && ((code >= 32 && newText.size() > FMaxLength) || (code == u'\r' && newText.size() - length + 2 > FMaxLength)))
        Key = QChar();
    if (!Key.isNull())
        FilterKey(Key);
}

void TKCustomEdit::ValidateChar(QChar &Key, const QString &Text, int SelStart)
{
    if (!FCharSet.IsEmpty() && !FCharSet.Contains(Key))
        Key = QChar();
}

void TKCustomEdit::FilterKey(QChar &Key)
{
    // KeyDown has done the work of Enter and Escape; with the character dropped, HandleWindowKey
    // ends the key.
    if (Key == u'\r' || Key.unicode() == 0x1B)
        Key = QChar();
}

// Called with the text that Enter, Escape or Delete will leave. The base version acts on Enter
// alone, and only if bkEnter is among the browse keys.
void TKCustomEdit::DoKeyAction(int &Key, Qt::KeyboardModifiers Shift, const QString &NewText, int SelStart)
{
    if (IsReturnKey(Key) && FBrowseKeys.Contains(bkEnter))
        FocusForward();
}

bool TKCustomEdit::RevertText(Qt::KeyboardModifiers Shift)
{
    if (FilterChars(WindowText()) == FOldText)
        return false;
    // DoKeyAction hears of it while the window still holds the edited text.
    int key = Qt::Key_Escape;
    DoKeyAction(key, Shift, FOldText, SelStart());
    // A user change: the data source hears that the value is back.
    SetWindowText(FOldText);
    FText = FilterChars(WindowText());
    if (FAutoSelect)
        SelectAll();
    // True tells KeyDown that Escape did something and is used up.
    return true;
}

void TKCustomEdit::PasteFromMenu()
{
    if (FLineEdit)
        FLineEdit->paste();
}

void TKCustomEdit::ShowEditMenu(const QPoint &AGlobalPos)
{
    QLineEdit *line = FLineEdit;
    if (!line)
        return;
    // The menu's steps run inside Qt's signal handling, so their exceptions have to end here as
    // those of the keys do.
    const auto run = [](const std::function<void()> &AStep) {
        try {
            AStep();
        } catch (...) {
            HandleEditException();
        }
    };
    // As the Delete key: the edit's own handling first, else the line's.
    const auto deleteSelection = [this, line] {
        // In a read-only edit, or when a handler takes the key, KeyDown sets it to 0 and the line
        // deletes nothing.
        int key = Qt::Key_Delete;
        KeyDown(key, Qt::NoModifier);
        if (key != 0)
            line->del();
    };
    const bool editable = !ReadOnly() && isEnabled();
    const bool selected = line->hasSelectedText();
    QMenu menu;
    const auto add = [&menu](const char *AName, const QString &ACaption, QKeySequence::StandardKey AKey, bool AEnabled,
                             const std::function<void()> &AStep) {
        QString caption = ACaption;
        // The text after the tab appears in the menu's shortcut column; it is only shown, the
        // action gets no shortcut of its own.
        if (AKey != QKeySequence::UnknownKey)
            caption += QLatin1Char('\t') + QKeySequence(AKey).toString(QKeySequence::NativeText);
        QAction *a = menu.addAction(caption);
        a->setObjectName(QString::fromLatin1(AName));
        a->setEnabled(AEnabled);
        QObject::connect(a, &QAction::triggered, &menu, AStep);
    };
    if (editable) {
        // Undo goes back to FOldText in one step, as Escape does, not key by key.
        add("edit-undo", QStringLiteral("&Undo"), QKeySequence::Undo, FModified || FilterChars(WindowText()) != FOldText,
            [this, run] { run([this] { RevertText(Qt::NoModifier); }); });
        menu.addSeparator();
        // A masked text can be neither cut nor copied, so the menu doesn't give away a password.
        add("edit-cut", QStringLiteral("Cu&t"), QKeySequence::Cut, selected && line->echoMode() == QLineEdit::Normal,
            [line, run, deleteSelection] {
                // The clipboard is filled first, as deleting takes the selection away.
                QApplication::clipboard()->setText(line->selectedText());
                run(deleteSelection);
            });
    }
    add("edit-copy", QStringLiteral("&Copy"), QKeySequence::Copy, selected && line->echoMode() == QLineEdit::Normal,
        [line] { line->copy(); });
    if (editable) {
        add("edit-paste", QStringLiteral("&Paste"), QKeySequence::Paste, !QApplication::clipboard()->text().isEmpty(),
            [this, run] { run([this] { PasteFromMenu(); }); });
        add("edit-delete", QStringLiteral("Delete"), QKeySequence::UnknownKey, selected,
            [run, deleteSelection] { run(deleteSelection); });
    }
    menu.addSeparator();
    add("select-all", QStringLiteral("Select All"), QKeySequence::SelectAll, !line->text().isEmpty(),
        [line] { line->selectAll(); });
    // Runs until the menu closes, so the local menu outlives its actions. The focus it takes has
    // the popup reason, which WindowFocusChanged ignores: the edit stays entered and FOldText
    // stays valid.
    menu.exec(AGlobalPos);
}

bool TKCustomEdit::AcceptText(Qt::KeyboardModifiers Shift)
{
    // The text becomes the new starting point, so the next Enter can go to the form. This comes
    // before DoKeyAction, which may move the focus: DoExit clears FOldText, and setting it later
    // would leave an old text behind.
    FOldText = FilterChars(WindowText());
    int key = Qt::Key_Return;
    DoKeyAction(key, Shift, WindowText(), SelStart());
    return true;
}

// ---- hint window -----------------------------------------------------------------------

void TKCustomEdit::ShowHintWindow()
{
    if (FHintWindow)
        return;
    QList<QImage> images;
    int index = -1;
    QString message = FHint;
    // The handler may change the message, add images or suppress the hint by emptying the message.
    if (OnShowHint)
        OnShowHint(this, images, index, message);
    if (message.isEmpty())
        return;
    PopupHint(message, images, index);
}

void TKCustomEdit::PopupHint(const QString &AMessage, const QList<QImage> &AImages, int AIndex)
{
    auto *hint = new TKHintWindow(this);
    hint->SetFlat(true);
    hint->SetImages(AImages);
    hint->SetImageIndex(AIndex);
    hint->resize(240, 24);
    hint->SetHintMessage(AMessage);
    FHintWindow = hint;
    hint->Popup(-1, -1);
}

void TKCustomEdit::ShowMessageHint(const QString &AMessage)
{
    // FHintWindow holds one hint only; without this an open one would be overwritten and stay on
    // screen. OnShowHint isn't asked here.
    HideHintWindow();
    PopupHint(AMessage, {}, -1);
}

void TKCustomEdit::HideHintWindow()
{
    if (!FHintWindow)
        return;
    TKHintWindow *hint = FHintWindow;
    // Cleared before hide, so a call that comes back here while the window is hiding finds nothing
    // more to do.
    FHintWindow = nullptr;
    hint->hide();
    // It may be hiding itself right now: free it once that is over.
    hint->deleteLater();
}

bool TKCustomEdit::event(QEvent *Event)
{
    QString tag, value;
    if (ReadDataSourceMessage(Event, tag, value)) {
        // The limit is fitted to the field before its value goes into the window.
        FitMaxLengthToField();
        TUpdatingScope scope(this);
        // A value the edit already has isn't set again, so the notice that follows the user's own
        // typing doesn't disturb text or caret. A different one becomes the new FOldText.
        if (DataSourceTagMatches(tag, FFieldName) && value != AsValue())
            SetAsValue(value);
        return true;
    }
    int oldDpi = 0;
    if (DpiChangeEvent(this, Event, FScaleDpi, oldDpi))
        ChangeScale(FScaleDpi, oldDpi);
    const int type = int(Event->type());
    if (type == WM_SHOWEDITHINT) {
        ShowHintWindow();
        return true;
    }
    if (type == WM_HIDEEDITHINT) {
        HideHintWindow();
        return true;
    }
    return QWidget::event(Event);
}

// ---- data source -------------------------------------------------------------------------

TKCustomDataSource *TKCustomEdit::DataSource() const
{
    return FDataSource;
}

void TKCustomEdit::SetDataSource(TKCustomDataSource *Value)
{
    RebindControl(FDataSource, Value, this);
}

// ---- look ----------------------------------------------------------------------------------

float TKCustomEdit::ScaleFactor() const
{
    // 96 dots per inch is a factor of 1; 144 gives 1.5.
    return float(logicalDpiX()) / 96.0f;
}

int TKCustomEdit::BorderWidth() const
{
    return FBorderStyle == TKEditBorderStyle::bsNone ? 0 : 2;
}

QRect TKCustomEdit::GetEditingRect() const
{
    const int b = BorderWidth();
    // With a border an edit of 121 x 21 leaves 117 x 17 for the inner window, without one the
    // whole area. Derived edits override this to keep room for their buttons.
    return rect().adjusted(b, b, -b, -b);
}

void TKCustomEdit::UpdateEditRect()
{
    FEditWindow->setGeometry(GetEditingRect());
}

TColor TKCustomEdit::FrameColor() const
{
    // The first match wins: no border, then in-place, then themed, and only then the plain flat
    // colours. An in-place edit therefore never shows the focus highlight.
    if (FBorderStyle == TKEditBorderStyle::bsNone)
        return FColor;
    if (FInplaceEdit)
        return FFlatBorderColor;
    if (ThemesActive() && FThemed)
        return isEnabled() && FFocused ? FHighlightBorderColor : TColor(12164479);
    if (!isEnabled())
        return FDisabledFlatBorderColor;
    if (FFocused)
        return FHighlightBorderColor;
    return FFlatBorderColor;
}

void TKCustomEdit::RedrawBorder()
{
    update();
}

void TKCustomEdit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(FColor));
    if (BorderWidth() == 0)
        return;
    QRect inner;
    // Only the flat frame can leave out sides through FBorders; the lowered one is drawn on all
    // four.
    if (FFlat)
        DrawControlFrame(p, rect(), kfsFlat, FColor, FrameColor(), FBorders, inner);
    else
        DrawControlFrame(p, rect(), kfsLowered, FColor, clBtnShadow, Sides::All, inner);
}

void TKCustomEdit::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    UpdateEditRect();
    RedrawBorder();
}

void TKCustomEdit::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::EnabledChange) {
        UpdateColor();
        UpdateFont();
        EnabledChanged();
        RedrawBorder();
        // The disabled text is painted by the inner window, which needs a repaint of its own.
        FEditWindow->update();
    }
}

void TKCustomEdit::PaintWindowOverlay(QPainter &Painter)
{
    DrawEmptyOrDisabledText(Painter);
}

void TKCustomEdit::DrawEmptyOrDisabledText(QPainter &DC)
{
    const QString text = WindowText();
    QString shown;
    // An enabled edit gets an overlay only when it is empty and has a FEmptyString; a disabled one
    // always does, as its text is drawn again in the disabled colours.
    if (isEnabled()) {
        if (!text.isEmpty() || FEmptyString.isEmpty())
            return;
        shown = FPasswordChar.isNull() ? FEmptyString : QString(FEmptyString.size(), FPasswordChar);
    } else {
        shown = text.isEmpty() ? FEmptyString : text;
        // The overlay draws the text itself and so has to mask it as well: six characters become
        // six times FPasswordChar.
        if (!FPasswordChar.isNull() && !text.isEmpty())
            shown = QString(text.size(), FPasswordChar);
    }
    QRect r = FMemoEdit ? FMemoEdit->viewport()->rect().adjusted(4, 4, -4, -4) : FEditWindow->rect().adjusted(2, 0, -2, 0);
    // Covers what the window has painted; otherwise the disabled text would lie over the normal
    // one.
    if (!isEnabled())
        DC.fillRect(FMemoEdit ? FMemoEdit->viewport()->rect() : FEditWindow->rect(), ColorToQColor(FDisabledColor));
    quint32 flags = DT::NoPrefix;
    if (FAlignment == taRightJustify)
        flags |= DT::Right;
    else if (FAlignment == taCenter)
        flags |= DT::Center;
    if (!FMemoEdit)
        flags |= DT::VCenter | DT::SingleLine;
    DC.setFont(FDisabledFont);
    DC.setPen(ColorToQColor(FDisabledFont.Color));
    DC.setBrush(Qt::NoBrush);
    DrawEditText(DC, shown, flags, r);
}

void TKCustomEdit::DrawEditText(QPainter &Canvas, const QString &Text, quint32 Flags, QRect &Rect)
{
    DrawCanvasText(Canvas, Rect, Text, Flags);
}

void TKCustomEdit::UpdateColor()
{
    // Disabled goes before focused. A colour given straight to SetColor lasts only until the next
    // change of focus or enabled state brings this call.
    SetColor(!isEnabled() ? FDisabledColor : FFocused ? FFocusColor : FEnabledColor);
}

void TKCustomEdit::SetColor(TColor Value)
{
    FColor = Value;
    const QColor c = ColorToQColor(Value);
    QPalette pal = FEditWindow->palette();
    // All three groups get the same colour, so Qt doesn't switch to its own when the window is
    // inactive or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, c);
        pal.setColor(group, QPalette::Window, c);
    }
    FEditWindow->setPalette(pal);
    // FColor is already set, so an override can take it over for its buttons.
    ColorChanged();
    update();
}

void TKCustomEdit::UpdateFont()
{
    FFont = isEnabled() ? FEnabledFont : FDisabledFont;
    FEditWindow->setFont(FFont);
    QPalette pal = FEditWindow->palette();
    const QColor text = ColorToQColor(FFont.Color);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::PlaceholderText, ColorToQColor(FDisabledFont.Color));
    }
    FEditWindow->setPalette(pal);
    // The height depends on the font, which has just changed with the enabled state or a setter.
    ApplyAutoHeight();
}

void TKCustomEdit::ApplyAutoHeight()
{
    // A memo's height is free and an in-place edit's is given by its grid, so neither follows the
    // font.
    if (!FAutoSize || FMemoEdit || FInplaceEdit)
        return;
    const int h = sizeHint().height();
    if (height() != h)
        resize(width(), h);
}

QSize TKCustomEdit::sizeHint() const
{
    // A font 13 pixels high with a border gives 13 + 2 * 2 + 4 = 21.
    return QSize(121, QFontMetrics(FFont).height() + 2 * BorderWidth() + 4);
}

QSize TKCustomEdit::minimumSizeHint() const
{
    if (FMemoEdit || FInplaceEdit)
        return QWidget::minimumSizeHint();
    return QSize(24, sizeHint().height());
}

void TKCustomEdit::SetFont(const TKFont &Value)
{
    // As on a form being built: the state fonts take the new face and size.
    FEnabledFont.setFamily(Value.family());
    FDisabledFont.setFamily(Value.family());
    // A font sized in pixels reports -1 here; the state fonts then keep their size.
    if (Value.pointSize() > 0) {
        FEnabledFont.setPointSize(Value.pointSize());
        FDisabledFont.setPointSize(Value.pointSize());
    }
    // Only the enabled font takes the colour; the disabled one keeps its own.
    FEnabledFont.Color = Value.Color;
    UpdateFont();
}

void TKCustomEdit::SetEnabledFont(const TKFont &Value)
{
    FEnabledFont = Value;
    UpdateFont();
}

void TKCustomEdit::SetDisabledFont(const TKFont &Value)
{
    FDisabledFont = Value;
    UpdateFont();
}

void TKCustomEdit::SetEnabledColor(TColor Value)
{
    FEnabledColor = Value;
    UpdateColor();
}

void TKCustomEdit::SetDisabledColor(TColor Value)
{
    FDisabledColor = Value;
    UpdateColor();
}

void TKCustomEdit::SetFocusColor(TColor Value)
{
    FFocusColor = Value;
    if (FFocused)
        UpdateColor();
}

void TKCustomEdit::SetAlignment(TAlignment Value)
{
    FAlignment = Value;
    const Qt::Alignment h = Value == taRightJustify ? Qt::AlignRight : Value == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    if (FLineEdit) {
        FLineEdit->setAlignment(h | Qt::AlignVCenter);
    } else {
        QTextOption option = FMemoEdit->document()->defaultTextOption();
        option.setAlignment(h);
        FMemoEdit->document()->setDefaultTextOption(option);
    }
    FEditWindow->update();
}

void TKCustomEdit::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    ApplyAutoHeight();
}

void TKCustomEdit::SetBorders(quint8 Value)
{
    if (FBorders != Value) {
        FBorders = Value;
        RedrawBorder();
    }
}

void TKCustomEdit::SetBorderStyle(TKEditBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    // The border's width goes into both the inner window's place and the automatic height, so both
    // are worked out again.
    UpdateEditRect();
    ApplyAutoHeight();
    RedrawBorder();
}

void TKCustomEdit::SetEmptyString(const QString &Value)
{
    if (FEmptyString != Value) {
        FEmptyString = Value;
        FEditWindow->update();
    }
}

void TKCustomEdit::SetFlat(bool Value)
{
    if (FFlat == Value)
        return;
    FFlat = Value;
    FlatChanged(Value);
    RedrawBorder();
}

void TKCustomEdit::SetThemed(bool Value)
{
    if (FThemed == Value)
        return;
    FThemed = Value;
    ThemedChanged(Value);
    RedrawBorder();
}

void TKCustomEdit::SetFlatBorderColor(TColor Value)
{
    if (FFlatBorderColor != Value) {
        FFlatBorderColor = Value;
        RedrawBorder();
    }
}

void TKCustomEdit::SetDisabledFlatBorderColor(TColor Value)
{
    if (FDisabledFlatBorderColor != Value) {
        FDisabledFlatBorderColor = Value;
        RedrawBorder();
    }
}

void TKCustomEdit::SetHighlightBorderColor(TColor Value)
{
    if (FHighlightBorderColor != Value) {
        FHighlightBorderColor = Value;
        if (FFocused)
            RedrawBorder();
    }
}

void TKCustomEdit::SetInplaceEdit(bool Value)
{
    FInplaceEdit = Value;
    // The grid sets the size of an in-place edit. Switching back to false doesn't turn the
    // automatic height on again.
    if (Value)
        FAutoSize = false;
}

void TKCustomEdit::SetMaxLength(int Value)
{
    // A negative value counts as 0, which means no limit.
    FMaxLength = qMax(0, Value);
    UpdateLineLimit();
}

void TKCustomEdit::UpdateLineLimit()
{
    if (!FLineEdit)
        return;
    // QLineEdit cuts a text longer than its limit: the limit never goes below
    // the text there is, and comes down to MaxLength as the user shortens it.
    const int limit = FMaxLength > 0 ? qMax(FMaxLength, int(FLineEdit->text().size())) : 32767;
    if (FLineEdit->maxLength() != limit)
        FLineEdit->setMaxLength(limit);
}

void TKCustomEdit::FitMaxLengthToField()
{
    auto *source = qobject_cast<TKDataSource *>(FDataSource.data());
    if (source && !FFieldName.isEmpty())
        FitMaxLengthTo(source->FieldByName(FFieldName));
}

void TKCustomEdit::FitMaxLengthTo(const TField *AField)
{
    // Only stored text fields with a known size set a limit; a number's or date's size says
    // nothing about how many characters may be typed.
    if (!AField || !TakesFieldSize() || AField->Calculated() || AField->Size() <= 0)
        return;
    const TFieldType type = AField->DataType();
    if (type != ftString && type != ftWideString && type != ftFixedChar)
        return;
    // The field can only tighten the limit: for a size of 30 a MaxLength of 50 or none becomes 30,
    // while 20 stays.
    if (FMaxLength <= 0 || FMaxLength > AField->Size())
        SetMaxLength(AField->Size());
}

QString TKCustomEdit::FitMemoInsertion(const QString &AText) const
{
    if (!FMemoEdit || FMaxLength <= 0)
        return AText;
    // Counts as the value is stored, with two characters for each line break.
    const auto stored = [](const QString &AValue) { return int(AValue.size() + AValue.count(u'\n')); };
    QString text = AText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    const QString selected = FMemoEdit->textCursor().selection().toPlainText();
    // The selection will be replaced, so its room is free again. With MaxLength 10, 7 stored and 2
    // of them selected, 5 are left: of "x", break, "y", break, "z" the first three units cost 4
    // and the next break needs 2, so "x", break, "y" goes in.
    int room = FMaxLength - stored(FMemoEdit->toPlainText()) + stored(selected);
    int taken = 0;
    for (; taken < text.size(); ++taken) {
        const int cost = text.at(taken) == u'\n' ? 2 : 1;
        if (cost > room)
            break;
        room -= cost;
    }
    // A pair of surrogates goes whole or not at all.
    if (taken > 0 && taken < text.size() && text.at(taken - 1).isHighSurrogate())
        --taken;
    return text.left(taken);
}

void TKCustomEdit::SetPasswordChar(QChar Value)
{
    FPasswordChar = Value;
    // The line masks typed text with Qt's own character; FPasswordChar itself shows only in the
    // overlay. A memo has no masked mode.
    if (FLineEdit)
        FLineEdit->setEchoMode(Value.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

bool TKCustomEdit::ReadOnly() const
{
    // The inner window alone holds this state, so there is no second flag to keep in step.
    return FLineEdit ? FLineEdit->isReadOnly() : FMemoEdit->isReadOnly();
}

void TKCustomEdit::SetReadOnly(bool Value)
{
    if (FLineEdit)
        FLineEdit->setReadOnly(Value);
    else
        FMemoEdit->setReadOnly(Value);
}
