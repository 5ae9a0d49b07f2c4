/*
 * Runs an edit with a drop-down list whose items are plain lines or "caption=value" pairs, keeping
 * shown text, value and item index in step. Values set by code go through SetAsValue and change
 * the text quietly, while typing, picking and deleting go through ApplyCompletion,
 * AcceptListSelection or DoKeyAction and report through ChangeItemIndex. The list is built anew on
 * each DropDown and given up in FreeList, so FList is null whenever it is closed. It takes no
 * focus: keys stay with the edit and are handed on from there. An application-wide event filter,
 * installed only while the list is open, closes it on outside clicks.
 */
#include "ListControls/OrbelComboBox.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelPopupShadow.h"
#include "Graphics/OrbelUtils.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QDropEvent>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>

namespace {

// Sizes at another display scale, rounded half away from zero.
int MulDivScaled(int Value, int M, int D)
{
    // The product is taken in 64 bits so it cannot overflow. 15 at 5/4 is 75, and (75 + 2) / 4
    // gives 19; -15 gives -19. D must not be zero, which ChangeScale rules out before calling.
    const qint64 P = qint64(Value) * M;
    return int(P >= 0 ? (P + D / 2) / D : (P - D / 2) / D);
}

} // namespace

namespace {

// The parts of a "name=value" line; a line without "=" has neither.
QString PairName(const QString &Line)
{
    const int eq = Line.indexOf(u'=');
    return eq < 0 ? QString() : Line.left(eq);
}

QString PairValue(const QString &Line)
{
    // Everything after the first "=" is the value, further "=" signs included; ValuePart then
    // narrows it to what follows the last one.
    const int eq = Line.indexOf(u'=');
    return eq < 0 ? QString() : Line.mid(eq + 1);
}

bool SameText(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

bool IsDark(TColor Color)
{
    const QColor c = ColorToQColor(Color);
    // Weighted brightness from 0 to 255: pure red comes to about 76 and is dark, pure green to
    // about 150 and is light.
    return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue() <= 128;
}

} // namespace

// ---- pop-up edit -----------------------------------------------------------------------

TKCustomPopupEdit::TKCustomPopupEdit(QWidget *Parent)
    : TKCustomButtonEdit(Parent)
{
}

void TKCustomPopupEdit::ButtonMouseDown()
{
    QWidget *window = EditWindow();
    if (window->focusPolicy() != Qt::NoFocus && isEnabled() && isVisible()) {
        if (!window->hasFocus()) {
            window->setFocus(Qt::MouseFocusReason);
            // The focus change and its handlers run here, before the check below, so a handler
            // that takes the focus back stops the opening.
            QCoreApplication::processEvents();
            // The focus did not arrive: the opening is abandoned.
            if (!window->hasFocus())
                return;
        }
        DropDown();
    } else if (window->hasFocus()) {
        // An edit that takes no focus by policy, or is disabled or hidden, opens only if it
        // already holds the focus.
        DropDown();
    }
}

void TKCustomPopupEdit::DropDown()
{
    // Each opening starts with a close-up, so OnCloseUp fires with Cancel true before OnDropDown.
    // FDropDown stays false here; the combo's DropDown sets it once its list is up.
    FDropDown = false;
    CloseUp(true);
    HideHintWindow();
    if (OnDropDown)
        OnDropDown(this);
}

void TKCustomPopupEdit::CloseUp(bool Cancel)
{
    // Only state and notification: the pop-up window is not touched, so callers get rid of it
    // first.
    FDropDown = false;
    SelectAll();
    if (OnCloseUp)
        OnCloseUp(this, Cancel);
}

void TKCustomPopupEdit::WatchOutsideClicks(bool Watch)
{
    // The filter sits on the application because an outside click goes to some other widget. It
    // must come off when the pop-up goes, or each event of the program would keep passing through
    // here.
    if (Watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TKCustomPopupEdit::eventFilter(QObject *Watched, QEvent *Event)
{
    // Another window came up over the edit's (a reminder, a message): the
    // pop-up closes as on a click elsewhere rather than stay stuck above it.
    if (Event->type() == QEvent::WindowDeactivate && Watched == window()) {
        QWidget *popup = PopupWindow();
        const QWidget *now = QApplication::activeWindow();
        // No active window at all, as when another program comes to the front, does not close the
        // pop-up, and neither does a window belonging to the pop-up.
        if (popup && now && now != popup && !popup->isAncestorOf(now)) {
            // Qt does not support exceptions passing through its event delivery, so they are
            // handled on the spot, here and in the other filter branches.
            try {
                CancelPopup();
            } catch (...) {
                HandleEditException();
            }
        }
    }
    if (Event->type() == QEvent::MouseButtonPress && Watched->isWidgetType()) {
        QWidget *popup = PopupWindow();
        auto *w = static_cast<QWidget *>(Watched);
        // A press travels up to the parents of the widget under the mouse:
        // judged by where it happened, not by who sees it.
        const QPoint at = static_cast<QMouseEvent *>(Event)->globalPosition().toPoint();
        // Inside means the edit, its children, the pop-up or its children, or a position over
        // either rectangle. The position test covers a press that reaches a parent or the window
        // underneath.
        const bool inside = w == this || isAncestorOf(w) || (popup && (w == popup || popup->isAncestorOf(w)))
                            || rect().contains(mapFromGlobal(at))
                            || (popup && popup->rect().contains(popup->mapFromGlobal(at)));
        if (popup && !inside) {
            try {
                CancelPopup();
            } catch (...) {
                HandleEditException();
            }
        }
    }
    return TKCustomButtonEdit::eventFilter(Watched, Event);
}

void TKCustomPopupEdit::EnabledChanged()
{
    // The button container may not exist yet, hence the test. A disabled edit hides its button
    // unless FKeepButtonWhenDisabled is set.
    if (FButtonContainer)
        FButtonContainer->setVisible(isEnabled() || FKeepButtonWhenDisabled);
}

void TKCustomPopupEdit::SetKeepButtonWhenDisabled(bool Value)
{
    FKeepButtonWhenDisabled = Value;
    EnabledChanged();
}

// ---- drop-down button ----------------------------------------------------------------

TKDropdownButton::TKDropdownButton(QWidget *AOwner)
    : TKEditButton(AOwner)
{
}

void TKDropdownButton::SetArrowColor(TColor Value)
{
    if (Value != FArrowColor) {
        FArrowColor = Value;
        update();
    }
}

void TKDropdownButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    DrawBackground(p, r);
    // s is half the arrow's width and also its height, at least 3 pixels. In a button 17 wide, s =
    // 3 gives l = 5, so the points lie at 5, 8 and 11, centred.
    const int s = qMax(3, ScaleByFactor(3, ScaleFactor()));
    const int l = r.left() + (r.width() - 2 * s - 1) / 2;
    const int t = r.top() + (r.height() - s - 1) / 2;
    // The arrow follows the combo's colour; ArrowColor only counts without one.
    const TColor back = FEdit ? FEdit->Color() : FArrowColor;
    // White on a dark background and black on a light one; a disabled button takes the palette's
    // disabled text colour instead.
    QColor mark = IsDark(back) ? Qt::white : Qt::black;
    if (!isEnabled())
        mark = palette().color(QPalette::Disabled, QPalette::WindowText);
    p.setPen(mark);
    p.setBrush(mark);
    const QPoint pts[3] = {QPoint(l, t), QPoint(l + s, t + s), QPoint(l + 2 * s, t)};
    p.drawPolygon(pts, 3);
}

// ---- drop-down list ------------------------------------------------------------------

// A window of its own owned by the combo: the window system then counts it
// as part of the combo's window, so a modal dialog holding the combo lets
// clicks through to the list.
TKComboBoxDropDownList::TKComboBoxDropDownList(TKCustomComboBox *AControl)
    : TKCustomListBox(AControl), FControl(AControl)
{
    // The list must not take the focus: losing it would run the combo's DoExit, which closes the
    // list. Keys therefore stay with the edit, and PreviewKeyDown forwards them.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    new TKPopupShadow(this);
}

int TKComboBoxDropDownList::VisibleRowCount() const
{
    const int count = GetItemCount();
    // Up to 8 items all show, and an empty list still gets one row. Beyond that DropdownCount is
    // the limit: with 12, a list of 20 shows 12 rows and a list of 10 shows 10.
    if (count <= 8)
        return qMax(1, count);
    if (!FControl)
        return 8;
    return count >= FControl->DropdownCount() ? FControl->DropdownCount() : count;
}

void TKComboBoxDropDownList::PopupPosition(int Width, int Height, QPoint &Point) const
{
    Point = DropDownPosition(FControl, Width, Height);
}

void TKComboBoxDropDownList::ItemsChanged()
{
    TKCustomListBox::ItemsChanged();
    MeasureWidth();
}

void TKComboBoxDropDownList::MeasureWidth()
{
    const QFontMetrics fm(font());
    int w1 = 0, w2 = 0;
    // Only the caption is measured, split at "|" into two columns. "Red|Warm=1" loses "=1", then
    // "Red" counts for the first column and "Warm" for the second.
    for (int i = 0; i < FItems->Count(); ++i) {
        QString text = FItems->Strings(i);
        const int eq = text.indexOf(u'=');
        if (eq >= 0)
            text.truncate(eq);
        if (FParseHTMLTags)
            text = StripMarkupTags(text);
        const int bar = text.indexOf(u'|');
        w1 = qMax(w1, fm.horizontalAdvance(bar < 0 ? text : text.left(bar)));
        if (bar >= 0)
            w2 = qMax(w2, fm.horizontalAdvance(text.mid(bar + 1)));
    }
    // The first column is fixed only when some row has a second one; the 16 extra pixels are part
    // of that second column's width.
    if (w2 > 0) {
        SetColumnWidth(w1);
        w2 += 16;
    }
    int width = w1 + w2;
    if (!FImages.isEmpty())
        width += ImageSize().width();
    // The handler sees both column widths and has the last word on the total.
    if (FControl && FControl->OnMeasureDropdownWidth)
        FControl->OnMeasureDropdownWidth(FControl, w1, w2, width);
    FDropdownWidth = width;
}

void TKComboBoxDropDownList::Popup(int X, int Y)
{
    // The maximum is applied after the minimum and so wins: a combo 200 wide with a drop-down
    // width of 120 gets a list 120 wide.
    int w = FIdent + FDropdownWidth + 4;
    if (FMinWidth > 0 && w < FMinWidth)
        w = FMinWidth;
    if (FMaxWidth > 0 && w > FMaxWidth)
        w = FMaxWidth;
    if (w <= 0)
        return;
    const int h = VisibleRowCount() * FItemHeight + 4;
    const int sbw = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A scroll bar would cover part of the rows, so the list grows by its width, if need be beyond
    // FMaxWidth.
    if (GetItemCount() > VisibleRowCount() && w - sbw < FIdent + FDropdownWidth + 4)
        w += sbw + 2;
    QPoint at(X, Y);
    // The pair (-1, -1) asks for the position that belongs to the combo; other coordinates are
    // taken as given, before the one-pixel shift below.
    if (X == -1 && Y == -1)
        PopupPosition(w, h, at);
    if (FControl && FControl->InplaceEdit())
        at.rx() -= 1;
    else
        at.ry() -= 1;
    setGeometry(at.x(), at.y(), w, h);
    show();
}

void TKComboBoxDropDownList::mousePressEvent(QMouseEvent *Event)
{
    TKCustomListBox::mousePressEvent(Event);
    int row = ItemAtPos(Event->position().toPoint());
    // A press below the last row counts as a press on that row. It picks only if that row is the
    // selected one after the base class has handled the press.
    if (row < 0)
        row = GetItemCount() - 1;
    if (FClicked && row >= 0 && row == FItemIndex && OnClickListBox)
        OnClickListBox(this);
}

// ---- combo box -----------------------------------------------------------------------

TKCustomComboBox::TKCustomComboBox(QWidget *Parent)
    : TKCustomPopupEdit(Parent)
{
    FItems = new TKEditStrings();
    // Each change of the items looks the current value up again, so a value set before its items
    // gets its caption once they arrive.
    FItems->OnChange = [this](TStrings *) { SyncValueWithItems(); };
    FAutoSelect = true;
    CreateButtons(FButtonContainer);
    EditWindow()->installEventFilter(this);
}

TKCustomComboBox::~TKCustomComboBox()
{
    // The list goes first, and FList is cleared so PopupWindow answers null to events still
    // arriving. OnChange is cut off before the items go, so their deletion cannot call back into a
    // half-destroyed combo.
    delete FList;
    FList = nullptr;
    FItems->OnChange = nullptr;
    delete FItems;
}

void TKCustomComboBox::CreateButtons(TKEditButtonContainer *Container)
{
    FButton = new TKDropdownButton(Container);
    FButton->SetEdit(this);
    FButton->OnMouseDown = [this](QObject *) { ButtonMouseDown(); };
    FButton->SetArrowColor(FArrowColor);
    FButton->SetThemed(FThemed);
    FButton->SetColor(FButtonColor);
    FButton->show();
    Container->ArrangeButtons();
}

QString TKCustomComboBox::ValuePart(const QString &Text)
{
    // Takes what follows the last "=", or the whole text without one: "a=b=5" gives "5" and "5"
    // stays "5". It can therefore be applied again without harm.
    const int eq = Text.lastIndexOf(u'=');
    return eq < 0 ? Text : Text.mid(eq + 1);
}

QString TKCustomComboBox::DisplayCaption(const QString &Caption) const
{
    QString text = Caption;
    // Only the first column is shown, so "Red|Warm" becomes "Red". Markup tags are stripped after
    // that.
    const int bar = text.indexOf(u'|');
    if (bar >= 0)
        text.truncate(bar);
    if (FParseHTMLTags)
        text = StripMarkupTags(text);
    return text;
}

QString TKCustomComboBox::ItemValue(int Index) const
{
    // An index out of range gives an empty value, so ChangeItemIndex can ask for item -1.
    if (Index < 0 || Index >= FItems->Count())
        return QString();
    const QString line = FItems->Strings(Index);
    if (FStyle == kbsText)
        return line;
    return ValuePart(PairValue(line));
}

int TKCustomComboBox::IndexOfValue(const QString &Value) const
{
    // The first match wins, ignoring case. Lines without "=" never match, which is why text-style
    // lookups use IndexOfShownText.
    for (int i = 0; i < FItems->Count(); ++i) {
        const QString line = FItems->Strings(i);
        if (line.contains(u'=') && SameText(ValuePart(PairValue(line)), Value))
            return i;
    }
    return -1;
}

int TKCustomComboBox::IndexOfShownText(const QString &Text) const
{
    for (int i = 0; i < FItems->Count(); ++i) {
        const QString line = FItems->Strings(i);
        const QString shown = FStyle == kbsText ? line : DisplayCaption(line.contains(u'=') ? PairName(line) : line);
        if (SameText(shown, Text))
            return i;
    }
    return -1;
}

QString TKCustomComboBox::GetAsValue() const
{
    return ValuePart(FValue);
}

int TKCustomComboBox::AsInteger() const
{
    if (FStyle == kbsText)
        return -1;
    bool ok = false;
    // -1 stands for text style and for values that are not numbers, and cannot be told apart from
    // a stored -1.
    const int v = AsValue().toInt(&ok);
    return ok ? v : -1;
}

void TKCustomComboBox::SelectItem(int Index)
{
    // Index must be valid. FText keeps the whole caption, second column included, while the window
    // shows only DisplayCaption; FValue is left to the caller and no event fires.
    FItemIndex = Index;
    FText = PairName(FItems->Strings(Index));
    FOldText = FText;
    SetWindowTextQuiet(DisplayCaption(FText));
}

void TKCustomComboBox::SetAsValue(const QString &Value)
{
    TUpdatingScope scope(this);
    // An empty item list is filled from the source before the comparison below, so this happens
    // even when the value stays the same.
    if (FItems->Count() == 0 && OnListSource)
        OnListSource(this, FItems);
    if (Value == FValue)
        return;
    FValue = Value;
    FOldValue = Value;
    if (FStyle == kbsText && !Value.isEmpty()) {
        FText = Value;
        FOldText = Value;
        SetWindowTextQuiet(Value);
        // In text style any value is kept and shown; the index only tells whether it is also a
        // line of the list.
        FItemIndex = -1;
        for (int i = 0; i < FItems->Count(); ++i)
            if (SameText(FItems->Strings(i), Value)) {
                FItemIndex = i;
                break;
            }
        return;
    }
    if (!Value.isEmpty()) {
        int index = IndexOfValue(Value);
        if (index < 0 && OnItemNotFound) {
            // The handler may supply a caption for an unknown value: "Tea" for 7 adds the line
            // "Tea=7" and selects it. An empty caption leaves the value without an item.
            QString caption;
            OnItemNotFound(this, Value, caption);
            if (!caption.isEmpty())
                index = FItems->Add(caption + u'=' + Value);
        }
        if (index >= 0) {
            SelectItem(index);
            return;
        }
    }
    // The window goes blank, but FValue keeps the unknown value unless FResetValueWhenNotInList is
    // set, so it can still find its item when the items change.
    FItemIndex = -1;
    SetWindowTextQuiet(QString());
    if (FResetValueWhenNotInList) {
        FValue.clear();
        FText.clear();
    }
    FOldValue = FValue;
    FOldText = FText;
}

void TKCustomComboBox::SyncValueWithItems()
{
    // SetAsValue and FillDropDownList change the items themselves and set text and index on their
    // own; reacting here as well would interfere with them.
    if (FUpdating)
        return;
    TUpdatingScope scope(this);
    if (FStyle == kbsText) {
        FText = FValue;
        SetWindowTextQuiet(FValue);
        const int i = IndexOfShownText(FValue);
        if (i >= 0)
            FItemIndex = i;
        return;
    }
    // A value missing from the new items leaves text and index as they were.
    const int i = FValue.isEmpty() ? -1 : IndexOfValue(FValue);
    if (i >= 0)
        SelectItem(i);
}

void TKCustomComboBox::SetItems(const TStrings &Value)
{
    FItems->Assign(Value);
    // SetAsValue returns early on an equal value, so an empty FValue must be replaced first or the
    // window and index would not be reset.
    if (AsValue().isEmpty()) {
        FValue = QStringLiteral("\x01"); // forces the empty value to be applied again
        SetAsValue(QString());
    }
}

void TKCustomComboBox::SetItems(const QStringList &Value)
{
    TStringList list(Value);
    SetItems(list);
}

void TKCustomComboBox::SetItemIndex(int Value)
{
    if (Value >= 0 && Value < FItems->Count()) {
        const QString line = FItems->Strings(Value);
        // The choice goes through the value, so of two lines with the same value the first is
        // selected whichever index was given. An index out of range clears the combo.
        SetAsValue(FStyle == kbsText ? line : ValuePart(PairValue(line)));
    } else {
        SetAsValue(QString());
    }
}

bool TKCustomComboBox::ItemExists(const QString &Value)
{
    // The source fills a copy, so asking changes neither the items nor the selection.
    TStringList copy;
    copy.Assign(*FItems);
    if (OnListSource)
        OnListSource(this, &copy);
    for (int i = 0; i < copy.Count(); ++i)
        if (SameText(PairValue(copy.Strings(i)), Value))
            return true;
    return false;
}

void TKCustomComboBox::ClearValue()
{
    // FOldValue and FOldText stay, so RevertText can bring the cleared value back.
    TUpdatingScope scope(this);
    FText.clear();
    FValue.clear();
    SetWindowTextQuiet(QString());
    FItemIndex = -1;
}

void TKCustomComboBox::Clear()
{
    SetWindowTextQuiet(QString());
    FItems->Clear();
    if (FList)
        FList->Items()->Clear();
}

void TKCustomComboBox::SetItemHeight(int Value)
{
    FItemHeight = Value;
    if (FList)
        FList->SetItemHeight(Value);
}

void TKCustomComboBox::SetArrowColor(TColor Value)
{
    FArrowColor = Value;
    if (FButton)
        FButton->SetArrowColor(Value);
}

void TKCustomComboBox::SetParseHTMLTags(bool Value)
{
    FParseHTMLTags = Value;
    if (FList)
        FList->SetParseHTMLTags(Value);
}

void TKCustomComboBox::SetScaleImages(bool Value)
{
    FScaleImages = Value;
    if (FList)
        FList->SetScaleImages(Value);
}

// ---- the list ------------------------------------------------------------------------

QWidget *TKCustomComboBox::PopupWindow() const
{
    return FList;
}

void TKCustomComboBox::CancelPopup()
{
    // The list goes before the notification, so an OnCloseUp handler already finds no pop-up.
    FreeList();
    CloseUp(true);
}

void TKCustomComboBox::FreeList()
{
    if (!FList)
        return;
    WatchOutsideClicks(false);
    // Closed now, also where no close-up follows (hiding, end of editing).
    FDropDown = false;
    TKComboBoxDropDownList *list = FList;
    // Cleared before hiding, so events raised by hide() and nested calls find no list and return
    // at the check above.
    FList = nullptr;
    list->hide();
    // The handlers hold a pointer to the combo. The list lives on until its deferred deletion and
    // must not call back in that time.
    list->OnClickListBox = nullptr;
    list->OnChanging = nullptr;
    list->OnDrawItem = nullptr;
    list->OnItemHint = nullptr;
    // Deleting at once is not possible: a pick arrives from the list's own mousePressEvent, which
    // is still running when AcceptListSelection gets here.
    list->deleteLater();
}

void TKCustomComboBox::ChangeScale(int M, int D)
{
    if (M == D || D == 0)
        return;
    // 200 at 120/96 becomes 250. A width of 0, which stands for an automatic maximum, stays 0.
    FDropdownWidth = MulDivScaled(FDropdownWidth, M, D);
    SetItemHeight(MulDivScaled(FItemHeight, M, D));
    TKCustomPopupEdit::ChangeScale(M, D);
}

void TKCustomComboBox::CloseUp(bool Cancel)
{
    TKCustomPopupEdit::CloseUp(Cancel);
}

void TKCustomComboBox::DropDown()
{
    TKCustomPopupEdit::DropDown();
    // A second DropDown while the list is open closes it, so the button works as a toggle.
    if (FList) {
        FreeList();
        CloseUp(true);
        return;
    }
    auto *list = NewDropDownList();
    FList = list;
    // Filled before its events are wired, so filling reaches none of the combo's list handlers.
    // Measuring must come before Popup, which works from the measured width.
    const int select = FillDropDownList(list);
    WireDropDownList(list);
    list->MeasureWidth();
    list->Popup(-1, -1);
    WatchOutsideClicks(true);
    {
        // Selecting the row is no pick: the combo's handler stays out.
        auto changing = list->OnChanging;
        list->OnChanging = nullptr;
        list->SetItemIndex(select);
        list->OnChanging = changing;
    }
    SelectAll();
    // Set only now because the inherited DropDown cleared it. OnDropDown has fired before the list
    // was built; OnDropdown fires once it is on screen.
    FDropDown = true;
    if (OnDropdown)
        OnDropdown(this);
}

// The list in the combo's item look, at least as wide as the combo.
TKComboBoxDropDownList *TKCustomComboBox::NewDropDownList()
{
    auto *list = new TKComboBoxDropDownList(this);
    list->SetItemHeight(FItemHeight);
    list->SetNameValuePair(FStyle != kbsText);
    list->SetImageIndex(FImageIndex);
    list->SetHighlightColor(FItemHighlightColor);
    list->SetImages(FImages);
    list->SetScaleImages(FScaleImages);
    list->setFont(Font());
    QPalette palette = list->palette();
    // A QFont carries no colour, so the combo's text colour goes through the palette.
    palette.setColor(list->foregroundRole(), ColorToQColor(Font().Color));
    list->setPalette(palette);
    list->SetParseHTMLTags(FParseHTMLTags);
    list->SetColor(FDropdownColor);
    list->SetFlatBorderColor(FDropdownBorderColor);
    list->SetMinWidth(width());
    // Without a set drop-down width the list may grow to six times the combo's width: 150 allows
    // 900.
    list->SetMaxWidth(FDropdownWidth < 1 ? 6 * width() : FDropdownWidth);
    return list;
}

// The list's rows from the items (or the list source): plain lines, or
// "caption=value" rows without empty captions, a value not found added
// through OnItemNotFound. Answers the row of the current value, or -1.
int TKCustomComboBox::FillDropDownList(TKComboBoxDropDownList *list)
{
    int select = -1;
    TUpdatingScope scope(this);
    TStringList copy;
    // The source and the row handler work on a copy. Only when the combo has no items of its own
    // does it take the copy over, so later lookups by value have lines to search.
    copy.Assign(*FItems);
    const QString key = ValuePart(FValue);
    FItems->BeginUpdate();
    list->Items()->BeginUpdate();
    list->Items()->Clear();
    if (OnListSource)
        OnListSource(this, &copy);
    if (FItems->Count() == 0)
        FItems->Assign(copy);
    if (FStyle == kbsText) {
        for (int i = 0; i < copy.Count(); ++i) {
            list->Items()->AddObject(copy.Strings(i), copy.Objects(i));
            if (select < 0 && SameText(copy.Strings(i), key))
                select = list->Items()->Count() - 1;
        }
    } else {
        for (int i = 0; i < copy.Count(); ++i) {
            const QString line = copy.Strings(i);
            QString name, value;
            if (line.contains(u'=')) {
                name = PairName(line);
                value = ValuePart(PairValue(line));
            } else {
                // A line without "=" serves as its own value, so "Red" becomes the row "Red=Red".
                name = value = line;
            }
            // Skipped lines make the list's row numbers differ from the item indexes, so a row
            // must not be used as an index without a lookup.
            if (name.isEmpty())
                continue;
            if (OnGetListItemSource)
                OnGetListItemSource(this, i, name, value);
            value = value.trimmed();
            // A row with an empty value carries its caption as value, while the comparison below
            // still uses the empty one.
            list->Items()->AddObject(name + u'=' + (value.isEmpty() ? name : value), copy.Objects(i));
            if (select < 0 && SameText(value, key))
                select = list->Items()->Count() - 1;
        }
        // A value without a row gets one of its own, captioned by the handler, so the list can
        // show it as selected. The row goes into the list only, not into the items.
        if (select < 0 && !FValue.isEmpty() && OnItemNotFound) {
            QString caption;
            OnItemNotFound(this, FValue, caption);
            FText = caption;
            select = list->Items()->Add(caption + u'=' + FValue);
        }
    }
    list->Items()->EndUpdate();
    FItems->EndUpdate();
    return select;
}

// The list's events reach the combo's.
void TKCustomComboBox::WireDropDownList(TKComboBoxDropDownList *list)
{
    // The combo's handlers are looked up when an event fires, so one assigned while the list is
    // open still counts. Hints alone pass on the list's sender instead of the combo.
    list->OnDrawItem = [this](QObject *, QPainter &C, int I, bool S, QRect &R, int &Img, bool &H) {
        if (OnDrawListItem)
            OnDrawListItem(this, C, I, S, R, Img, H);
    };
    list->OnChanging = [this](QObject *, int From, int &To, bool &Accept) {
        if (OnChangingItem)
            OnChangingItem(this, From, To, Accept);
    };
    list->OnItemHint = [this](QObject *Sender, int I, QString &Hint) {
        if (OnItemHint)
            OnItemHint(Sender, I, Hint);
    };
    list->OnClickListBox = [this](QObject *) { AcceptListSelection(); };
}

void TKCustomComboBox::AcceptListSelection()
{
    if (!FList)
        return;
    const int row = FList->ItemIndex();
    QString name, value;
    // Enter without a selected row leaves a text-style list open; in the other styles it goes on
    // with an empty caption and value, which clears the combo.
    if (row < 0) {
        if (FStyle == kbsText)
            return;
    } else {
        const QString line = FList->Items()->Strings(row);
        if (FStyle == kbsText) {
            name = line;
            value = line;
        } else {
            name = PairName(line);
            value = ValuePart(PairValue(line));
        }
    }
    // The row has been read by now; after this the list is gone. A read-only combo merely closes.
    FreeList();
    if (!ReadOnly()) {
        bool accept = true;
        // A refused row closes the list and leaves value and text alone.
        if (OnAcceptListItem)
            OnAcceptListItem(this, row, accept);
        if (!accept) {
            CloseUp(false);
            return;
        }
        // Value and text are both set before the window text, so handlers reached from there
        // already see the new pair.
        FValue = value;
        FText = name;
        SetWindowText(DisplayCaption(FText));
        // The list's rows may skip or rewrite lines: the item is found by its value.
        int index = FStyle == kbsText ? IndexOfShownText(value) : IndexOfValue(value);
        // The fallback covers rows whose value the lookup cannot find. For a cleared selection it
        // leaves -1.
        if (index < 0 && row < FItems->Count())
            index = row;
        ChangeItemIndex(FText, index);
    }
    CloseUp(false);
}

void TKCustomComboBox::ChangeItemIndex(const QString &Caption, int Index)
{
    // No event fires while the index stays the same, so going from one free text to another, both
    // -1, is not reported from here.
    if (Index == FItemIndex)
        return;
    // Both values are read before any handler runs. OnChangeValue still sees the old FItemIndex;
    // NotifyDataSource and OnListItemChange come after the switch.
    const QString oldValue = ItemValue(FItemIndex);
    const QString newValue = ItemValue(Index);
    if (OnChangeValue)
        OnChangeValue(this, oldValue, newValue);
    FItemIndex = Index;
    NotifyDataSource();
    if (OnListItemChange)
        OnListItemChange(this, Caption);
}

void TKCustomComboBox::EndEditing()
{
    // Closes without a close-up, so ending the edit fires no OnCloseUp.
    FreeList();
    TKCustomPopupEdit::EndEditing();
}

void TKCustomComboBox::KeyPressed(QChar Key)
{
    // The typed key replaces the whole text: the window is emptied first, then the key goes the
    // usual way.
    SetWindowText(QString());
    QChar key = Key;
    KeyPress(key);
}

// ---- typing ----------------------------------------------------------------------------

QString TKCustomComboBox::FindCompletion(const QString &Prefix)
{
    if (Prefix.isEmpty())
        return QString();
    TStringList copy;
    // With the list open its rows are searched, since the position found is also used to select a
    // row there.
    copy.Assign(FList ? static_cast<const TStrings &>(*FList->Items()) : static_cast<const TStrings &>(*FItems));
    if (OnListSource)
        OnListSource(this, &copy);
    for (int i = 0; i < copy.Count(); ++i) {
        bool allowed = true;
        if (OnSearchListItem)
            OnSearchListItem(this, i, allowed);
        if (!allowed)
            continue;
        const QString line = copy.Strings(i);
        const QString result = FStyle == kbsText ? line : (line.contains(u'=') ? PairName(line) : line);
        // The prefix is compared with the caption as shown, but the whole caption is returned so a
        // second column is not lost.
        if (!DisplayCaption(result).startsWith(Prefix, Qt::CaseInsensitive))
            continue;
        bool accept = true;
        // OnAcceptListItem is also asked for candidates during typing, not just for a pick from
        // the list; a refusal moves the search on to the next line.
        if (OnAcceptListItem)
            OnAcceptListItem(this, i, accept);
        if (!accept)
            continue;
        if (FList)
            FList->SetItemIndex(i);
        return result;
    }
    // With no match the open list loses its selection, so Enter cannot pick a row that no longer
    // fits the text.
    if (FList)
        FList->SetItemIndex(-1);
    return QString();
}

bool TKCustomComboBox::ApplyCompletion(const QString &Prefix, int Caret)
{
    const QString found = FindCompletion(Prefix);
    if (found.isEmpty())
        return false;
    // Text and value are updated before SetWindowText and ChangeItemIndex, whose handlers may read
    // them.
    FText = found;
    const QString shown = DisplayCaption(FText);
    const int index = IndexOfShownText(shown);
    if (FStyle == kbsText)
        FValue = shown;
    else if (index >= 0)
        FValue = ValuePart(PairValue(FItems->Strings(index)));
    SetWindowText(shown);
    ChangeItemIndex(shown, index);
    // The completed tail is selected so the next key replaces it: "Ber" completed to "Berlin" with
    // the caret at 3 selects the last 3 letters.
    SetSelection(Caret, qMax(0, int(shown.size()) - Caret));
    return true;
}

void TKCustomComboBox::CheckNewText(QChar &Key, QString &NewText, int NewCaret)
{
    // Backspace over a selection steps one left as well, so a completed
    // caption steps back a letter instead of completing the same caption again.
    if (Key.unicode() == 0x08 && SelLength() > 0 && NewCaret > 0)
        --NewCaret;
    if (NewCaret > 0) {
        if (!ApplyCompletion(NewText, NewCaret)) {
            // Free text past MaxLength is refused, as an edit refuses it: the
            // value and the text shown stay alike.
            if (FStyle == kbsText && MaxLength() > 0 && NewText.size() > MaxLength() && NewText.size() > WindowText().size()) {
                Key = QChar();
                return;
            }
            // In text style the typed text is its own value and belongs to no item. Other styles
            // keep the old text and at most show a hint.
            if (FStyle == kbsText) {
                FValue = NewText;
                FText = NewText;
                SetWindowText(NewText);
                ChangeItemIndex(NewText, -1);
                SetSelection(NewCaret, 0);
            } else if (!FRefusedKeyHint.isEmpty()) {
                ShowMessageHint(FRefusedKeyHint);
            }
        }
        // The combo sets the text itself; a key that matches no caption is refused.
        Key = QChar();
        return;
    }
    // With the caret at the start there is no prefix to complete. The text after it is selected
    // and the key is left to take effect.
    SetSelection(qMax(0, NewCaret), qMax(0, int(WindowText().size()) - qMax(0, NewCaret)));
}

void TKCustomComboBox::PreviewKeyDown(int &Key, Qt::KeyboardModifiers Shift, bool &Handled)
{
    // A drop-down-list combo too: the caption Backspace blanks must not leave its value behind.
    if (Key == Qt::Key_Backspace && !ReadOnly()) {
        const int len = WindowText().size();
        // True when everything is selected or the selection reaches the end of the text. The value
        // goes first; if the remaining prefix still matches a caption, ApplyCompletion sets it
        // again.
        if (SelLength() == len || (SelLength() > 0 && SelStart() + SelLength() >= len)) {
            FText.clear();
            FValue.clear();
            ChangeItemIndex(QString(), -1);
            if (FList)
                FList->SetItemIndex(-1);
        }
        return;
    }
    if (!FList)
        return;
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        AcceptListSelection();
        // A key of 0 marks it as used up.
        Key = 0;
    } else if (Key == Qt::Key_Escape) {
        FreeList();
        CloseUp(true);
        Key = 0;
    } else if (Key != Qt::Key_Left && Key != Qt::Key_Right) {
        // Characters still reach the type-ahead; the list takes its keys.
        FList->KeyDown(Key, Shift);
    }
}

void TKCustomComboBox::DoKeyAction(int &Key, Qt::KeyboardModifiers Shift, const QString &NewText, int SelStart)
{
    if (Key == Qt::Key_Escape) {
        // Escape returns to the value held on entry and finds its item by that value. The window
        // text is not touched here; RevertText sets it afterwards.
        FText = NewText;
        FValue = FOldValue;
        const int index = IndexOfValue(ValuePart(FOldValue));
        ChangeItemIndex(index >= 0 ? DisplayCaption(PairName(FItems->Strings(index))) : NewText, index);
        return;
    }
    if (Key == Qt::Key_Delete) {
        // Deleting the last of the text clears the value too, so nothing hidden stays behind an
        // empty window.
        if (NewText.isEmpty()) {
            FText.clear();
            FValue.clear();
            SetWindowText(QString());
            ChangeItemIndex(QString(), -1);
            Key = 0;
            return;
        }
        // In the pair styles only the text before the caret counts as prefix: deleting "r" from
        // "Berlin" leaves "Belin", and "Be" is completed again.
        const QString prefix = (FStyle == kbsText || SelStart <= 0) ? NewText : NewText.left(SelStart);
        if (!ApplyCompletion(prefix, SelStart)) {
            if (FStyle == kbsText) {
                FText = NewText;
                FValue = NewText;
                SetWindowText(NewText);
                ChangeItemIndex(NewText, -1);
                SetSelection(SelStart, 0);
            } else {
                // No caption begins with what is left, so the current one is applied again and the
                // deletion is in effect refused.
                ApplyCompletion(FText, SelStart);
            }
        }
        Key = 0;
        return;
    }
    TKCustomPopupEdit::DoKeyAction(Key, Shift, NewText, SelStart);
}

bool TKCustomComboBox::RevertText(Qt::KeyboardModifiers Shift)
{
    // False tells the caller there was nothing to undo; text and value must both match the entry
    // state.
    if (WindowText() == DisplayCaption(FOldText) && FValue == FOldValue)
        return false;
    int key = Qt::Key_Escape;
    const QString text = FOldText;
    DoKeyAction(key, Shift, text, SelStart());
    // The Escape branch above changes value and index only, so the old caption is put back in the
    // window here.
    SetWindowText(DisplayCaption(text));
    FText = text;
    if (FAutoSelect)
        SelectAll();
    return true;
}

void TKCustomComboBox::Change()
{
    // The caption and value are kept by the combo itself.
    FModified = FValue != FOldValue;
    DoChange();
    NotifyDataSource();
}

void TKCustomComboBox::DoEnter()
{
    // The revert point stays the shown caption the edit took on entry: the
    // item's second column would make an untouched combo read as changed.
    TKCustomPopupEdit::DoEnter();
    FOldValue = FValue;
}

void TKCustomComboBox::DoExit()
{
    if (FList) {
        // An open list counts as cancelled and reports its close-up before the inherited exit
        // runs.
        FreeList();
        CloseUp(true);
    }
    TKCustomPopupEdit::DoExit();
}

void TKCustomComboBox::hideEvent(QHideEvent *Event)
{
    // Without this the list, a window of its own, would stay on screen when the combo is hidden.
    FreeList();
    TKCustomPopupEdit::hideEvent(Event);
}

void TKCustomComboBox::ColorChanged()
{
    TKCustomPopupEdit::ColorChanged();
    // The arrow is black or white depending on the combo's colour, so the button has to be painted
    // again.
    if (FButton)
        FButton->update();
}

void TKCustomComboBox::PasteText(const QString &Text)
{
    const QString pasted = Text.trimmed();
    QString value = pasted;
    if (FStyle != kbsText) {
        // The text is tried as a value first and as a caption second: with "Tea=7" both "7" and
        // "tea" give 7. Text matching neither goes to SetAsValue as an unknown value.
        int index = IndexOfValue(pasted);
        if (index < 0)
            index = IndexOfShownText(pasted);
        if (index >= 0)
            value = ValuePart(PairValue(FItems->Strings(index)));
    }
    SetAsValue(value);
    // SetAsValue works quietly, so the data source and the change event are told here.
    NotifyDataSource();
    DoChange();
}

void TKCustomComboBox::PasteFromMenu()
{
    PasteText(QApplication::clipboard()->text());
}

bool TKCustomComboBox::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == EditWindow()) {
        if (Event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(Event);
            // While the list is open Enter and Escape belong to it, not to
            // the form's default and cancel buttons.
            const int code = key->key();
            if (FList && (code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Escape)) {
                try {
                    int k = code;
                    KeyDown(k, key->modifiers());
                } catch (...) {
                    HandleEditException();
                }
                // Swallowed even after an error, so the form's default button does not react as
                // well.
                return true;
            }
            if (key->matches(QKeySequence::Paste) && !ReadOnly()) {
                try {
                    PasteText(QApplication::clipboard()->text());
                } catch (...) {
                    HandleEditException();
                }
                // The line edit must not paste too, or its text would go in beside the value just
                // set.
                return true;
            }
            // Cut goes the way the menu's Cut goes: the selection copied, then
            // deleted as the Delete key deletes it, so the value follows the text.
            if (key->matches(QKeySequence::Cut) && !ReadOnly()) {
                // Only plainly shown text is copied, so a password field gives nothing to the
                // clipboard.
                if (auto *line = qobject_cast<QLineEdit *>(EditWindow()); line && line->hasSelectedText()
                                                                           && line->echoMode() == QLineEdit::Normal) {
                    try {
                        QApplication::clipboard()->setText(line->selectedText());
                        int k = Qt::Key_Delete;
                        KeyDown(k, Qt::NoModifier);
                        // KeyDown sets k to 0 when the combo has done the deletion itself;
                        // otherwise the line edit deletes the selection.
                        if (k != 0)
                            line->del();
                    } catch (...) {
                        HandleEditException();
                    }
                }
                return true;
            }
        } else if (Event->type() == QEvent::Drop && !ReadOnly()) {
            // Dropped text is taken as pasted text: a value of the list, never a caption beside it.
            auto *drop = static_cast<QDropEvent *>(Event);
            if (drop->mimeData() && drop->mimeData()->hasText()) {
                try {
                    PasteText(drop->mimeData()->text());
                } catch (...) {
                    HandleEditException();
                }
                drop->acceptProposedAction();
                return true;
            }
        } else if ((Event->type() == QEvent::MouseButtonRelease || Event->type() == QEvent::MouseButtonPress)
                   && static_cast<QMouseEvent *>(Event)->button() == Qt::MiddleButton) {
            // The X selection pasted by the middle button is pasted text like any other: the line
            // edit would show it as a caption while the value stayed the old one.
            if (Event->type() == QEvent::MouseButtonRelease && !ReadOnly()
                && QApplication::clipboard()->supportsSelection()) {
                try {
                    PasteText(QApplication::clipboard()->text(QClipboard::Selection));
                } catch (...) {
                    HandleEditException();
                }
            }
            // Press and release of the middle button are both swallowed, even when nothing is
            // pasted, so the line edit never inserts the selection on its own.
            return true;
        } else if (Event->type() == QEvent::MouseButtonPress && FStyle == kbsDropdownList) {
            if (static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
                // Queued so the list opens after the press has been dealt with; if the combo is
                // destroyed first, Qt drops the call.
                QMetaObject::invokeMethod(this, [this] { DropDown(); }, Qt::QueuedConnection);
            }
        } else if (Event->type() == QEvent::Wheel && FList) {
            // The wheel scrolls the open list although the mouse is over the edit.
            QApplication::sendEvent(FList, Event);
            return true;
        }
    }
    // The other events, including those of other widgets while the application is watched, go to
    // the pop-up edit's filter, which closes the list on outside clicks.
    return TKCustomPopupEdit::eventFilter(Watched, Event);
}
