/*
 * Turns each line of Items into one radio button and keeps the checked button, the item index and
 * the bound data sources in step. A user's click goes through TKGroupButton to ButtonClick, which
 * stores the index, unchecks the other buttons and tells the data sources and then the handlers. A
 * value sent by a data source arrives in event and goes through SetAsValue to SetItemIndex. Layout
 * takes two passes in a fixed order: ArrangeButtons sets columns and widths, then RealignButtons
 * sets rows and heights. A button's place in FButtons is also its line number in FItems, so both
 * lists must have the same length.
 */
#include "FormControls/OrbelRadioGroup.h"

#include "DataSource/OrbelDBVersionControl.h"
#include "Exceptions.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>

// ---- TKGroupButton ------------------------------------------------------------------------

TKGroupButton::TKGroupButton(TKRadioGroup *RadioGroup) : QRadioButton(RadioGroup), FGroup(RadioGroup)
{
    // The group keeps the one checked button itself, so that it can also
    // check none.
    setAutoExclusive(false);
    // Stays hidden until ArrangeButtons runs with ShowButtons set, as Loaded does.
    setVisible(false);
    setEnabled(RadioGroup->isEnabled());
    setFont(RadioGroup->font());
    setFocusPolicy(Qt::ClickFocus);
    RadioGroup->FButtons.append(this);
    // Only a click that newly checked the button reaches the group. FInClick stops a handler that
    // clicks this same button again from recursing, and it is cleared on an exception too, or the
    // button would ignore later clicks.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (FInClick || !FClickChecked)
            return;
        FInClick = true;
        try {
            FGroup->ButtonClick(this);
        } catch (...) {
            FInClick = false;
            throw;
        }
        FInClick = false;
    });
}

TKGroupButton::~TKGroupButton()
{
    // Reaches into the group's list, so buttons must be deleted while that list still exists.
    FGroup->FButtons.removeAll(this);
}

// Qt calls this during a click, before it emits clicked, so the result is ready in FClickChecked
// for the handler set up in the constructor. It can check the button but not uncheck it, and a
// read-only group leaves the state as it was.
void TKGroupButton::nextCheckState()
{
    const bool wasChecked = isChecked();
    if (FGroup->CanModify())
        setChecked(true);
    FClickChecked = !wasChecked && isChecked();
}

void TKGroupButton::keyPressEvent(QKeyEvent *Event)
{
    const int key = Event->key();
    // Swallowed here because the base class would treat Space as a click.
    if ((key == Qt::Key_Space || key == Qt::Key_Backspace) && !FGroup->CanModify()) {
        Event->accept();
        return;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Left || key == Qt::Key_Down || key == Qt::Key_Right) {
        // The arrows move among the group's buttons and choose the one they
        // reach (a read-only group refuses the click, the focus still moves).
        if (TKGroupButton *b = FGroup->NeighbourButton(this, key == Qt::Key_Down || key == Qt::Key_Right)) {
            b->setFocus(Qt::TabFocusReason);
            b->click();
        }
        // Accepted even when no neighbour was found, which keeps the base class from moving the
        // focus by its own rules.
        Event->accept();
        return;
    }
    QRadioButton::keyPressEvent(Event);
}

// ---- TKRadioGroup -------------------------------------------------------------------------

TKRadioGroup::TKRadioGroup(QWidget *Parent) : TKGroupBox(Parent)
{
    FItems.OnChange = [this](TStrings *) { ItemsChanged(); };
    // Sets FClientKnown, without which RealignButtons does nothing.
    AdjustClientRect();
}

TKRadioGroup::~TKRadioGroup()
{
    FDestroying = true;
    if (FDataSource)
        FDataSource->UnregisterControl(this);
    if (FVersionControl)
        FVersionControl->UnregisterControl(this);
    // Cut off before the buttons go, so that no late item change can rebuild them.
    FItems.OnChange = nullptr;
    // Deletes the buttons now: left to QWidget's destructor they would go after FButtons, which
    // their own destructors still use.
    SetButtonCount(0);
}

QString TKRadioGroup::LineCaption(const QString &Line)
{
    // The first "=" splits the line, so "A=B=C" has the caption "A" and the value "B=C".
    const int p = int(Line.indexOf(u'='));
    return p < 0 ? QString() : Line.left(p);
}

QString TKRadioGroup::LineValue(const QString &Line)
{
    const int p = int(Line.indexOf(u'='));
    return p < 0 ? QString() : Line.mid(p + 1);
}

QString TKRadioGroup::AsValue() const
{
    if (FItemIndex >= 0 && FItemIndex < FItems.Count())
        return LineValue(FItems.Strings(FItemIndex));
    return QString();
}

void TKRadioGroup::SetAsValue(const QString &Value)
{
    // A line without "=" counts as having an empty value, so an empty Value can choose such a
    // line.
    int index = -1;
    for (int i = 0; i < FItems.Count(); ++i)
        if (LineValue(FItems.Strings(i)).compare(Value, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    SetItemIndex(index);
}

void TKRadioGroup::SetItemIndex(int Value)
{
    if (FReading) {
        FItemIndex = Value;
        return;
    }
    // With three buttons 7 becomes 2 and -5 becomes -1. With no buttons the upper bound is -1 as
    // well, so nothing can be chosen.
    Value = qBound(-1, Value, ButtonCount() - 1);
    if (Value == FItemIndex)
        return;
    if (FItemIndex >= 0 && FItemIndex < ButtonCount())
        FButtons.at(FItemIndex)->setChecked(false);
    FItemIndex = Value;
    if (FItemIndex >= 0) {
        TKGroupButton *b = FButtons.at(FItemIndex);
        b->setChecked(true);
        // Checking a button clicks it, as a user's check would.
        ButtonClick(b);
    }
    // ButtonClick is skipped for -1 and returns early in a read-only group or during a pushed
    // update, so the new value is reported from here in those cases.
    Changed();
}

// setChecked does not emit clicked, so ButtonClick is not entered from here. An Index of -1
// unchecks every button.
void TKRadioGroup::SetCheckedQuiet(int Index)
{
    for (int i = 0; i < FButtons.size(); ++i)
        FButtons.at(i)->setChecked(i == Index);
}

void TKRadioGroup::ButtonClick(TKGroupButton *Button)
{
    if (FUpdating || !CanModify())
        return;
    // Stored before Changed, which reads the value to report through FItemIndex.
    FItemIndex = int(FButtons.indexOf(Button));
    SetCheckedQuiet(FItemIndex);
    Changed();
    if (OnChange)
        OnChange(this);
    if (OnClick)
        OnClick(this);
}

TKGroupButton *TKRadioGroup::NeighbourButton(TKGroupButton *Button, bool Next) const
{
    const int count = int(FButtons.size());
    const int from = int(FButtons.indexOf(Button));
    // Adding count before the second % keeps the index positive: with four buttons, one step back
    // from 0 gives -1, then 3. The loop ends before it would come back to Button itself.
    for (int step = 1; from >= 0 && step < count; ++step) {
        TKGroupButton *b = FButtons.at(((Next ? from + step : from - step) % count + count) % count);
        if (b->isEnabled() && b->isVisibleTo(this))
            return b;
    }
    return nullptr;
}

void TKRadioGroup::Changed()
{
    if (FDestroying)
        return;
    if (FVersionControl && !FDataField.isEmpty())
        FVersionControl->NotifyChange(this, FDataField, AsValue());
    if (FDataSource && !FDataField.isEmpty())
        FDataSource->NotifyChange(this, FDataField, AsValue());
}

void TKRadioGroup::ItemsChanged()
{
    if (FReading)
        return;
    // Keeps the index inside a shortened list: index 4 becomes 2 when three lines are left, and -1
    // when none are.
    if (FItemIndex >= FItems.Count())
        FItemIndex = FItems.Count() - 1;
    UpdateButtons();
}

void TKRadioGroup::UpdateButtons()
{
    // Must come first, since the loop below reads one line of FItems for each button.
    SetButtonCount(FItems.Count());
    for (int i = 0; i < FButtons.size(); ++i)
        FButtons.at(i)->setText(FShowButtonCaption ? LineCaption(FItems.Strings(i)) : QString());
    if (FItemIndex >= 0) {
        const bool saved = FUpdating;
        FUpdating = true;
        SetCheckedQuiet(FItemIndex);
        FUpdating = saved;
    } else {
        SetCheckedQuiet(-1);
    }
    ArrangeButtons(false);
    RealignButtons();
    update();
}

// Neither loop touches FButtons directly: a button adds itself in its constructor and removes
// itself in its destructor. Deleting from the end leaves the indexes of the others unchanged.
void TKRadioGroup::SetButtonCount(int Count)
{
    // New buttons follow in tab order by creation and take no tab stop.
    while (FButtons.size() < Count)
        new TKGroupButton(this);
    while (FButtons.size() > Count)
        delete FButtons.last();
}

QRadioButton *TKRadioGroup::GetButtons(int Index) const
{
    if (Index < 0 || Index >= FButtons.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FButtons.at(Index);
}

bool TKRadioGroup::GetButtonEnabled(int Index) const
{
    return Index >= 0 && Index < FButtons.size() && FButtons.at(Index)->isEnabled();
}

void TKRadioGroup::SetButtonEnabled(int Index, bool Value)
{
    if (Index >= 0 && Index < FButtons.size())
        FButtons.at(Index)->setEnabled(Value);
}

QFont *TKRadioGroup::GetButtonFont(int Index) const
{
    if (Index < 0 || Index >= FButtons.size())
        return nullptr;
    // The button's own font object; changing it needs setFont to show.
    static thread_local QFont font;
    // The pointer leads to a copy that all groups on this thread share, so the next call
    // overwrites it.
    font = FButtons.at(Index)->font();
    return &font;
}

void TKRadioGroup::SetColumns(int Value)
{
    // The lower bound matters because the layout divides by FColumns.
    Value = qBound(1, Value, 16);
    if (Value == FColumns)
        return;
    FColumns = Value;
    ArrangeButtons(false);
    RealignButtons();
    update();
}

void TKRadioGroup::SetButtonAlignment(TKRadioButtonAlignment Value)
{
    if (Value == FButtonAlignment)
        return;
    FButtonAlignment = Value;
    RealignButtons();
}

void TKRadioGroup::SetButtonHeight(int Value)
{
    if (Value == FButtonHeight)
        return;
    FButtonHeight = Value;
    ArrangeButtons(false);
    RealignButtons();
}

void TKRadioGroup::SetMargin(int Value)
{
    if (Value == FMargin)
        return;
    FMargin = Value;
    ArrangeButtons(false);
    RealignButtons();
}

void TKRadioGroup::SetShowButtonCaption(bool Value)
{
    if (Value == FShowButtonCaption)
        return;
    FShowButtonCaption = Value;
    // Texts are set before ArrangeButtons, which measures them for the button widths.
    for (int i = 0; i < FButtons.size(); ++i)
        FButtons.at(i)->setText(Value ? LineCaption(FItems.Strings(i)) : QString());
    ArrangeButtons(false);
    RealignButtons();
}

void TKRadioGroup::SetDataSource(TKCustomDataSource *Value)
{
    RebindControl(FDataSource, Value, this);
}

void TKRadioGroup::SetVersionControl(TKCustomDataSource *Value)
{
    RebindControl(FVersionControl, Value, this);
}

void TKRadioGroup::Loaded()
{
    ArrangeButtons(true);
    RealignButtons();
}

void TKRadioGroup::ArrangeButtons(bool ShowButtons)
{
    if (FButtons.isEmpty() || FReading)
        return;
    const QFontMetrics fm(font());
    const int t = fm.height();
    // Rounds up, and the buttons fill one column after another: 7 buttons in 3 columns need 3
    // rows, so button 4 lands in column 1, row 1. At a width of 300 and no margin a column is 96
    // wide and column 1 starts at 104, or at 100 when mirrored for right-to-left.
    const int rows = (ButtonCount() + FColumns - 1) / FColumns;
    const int bw = (width() - FMargin - 10) / FColumns;
    const int i0 = height() - t - 5;
    const int bh = i0 / rows;
    const int topMargin = (i0 % rows) / 2 + t + 1;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < FButtons.size(); ++i) {
        TKGroupButton *b = FButtons.at(i);
        b->setFont(font());
        b->setLayoutDirection(layoutDirection());
        int l = 8 + (i / rows) * bw;
        if (rtl)
            l = width() - l - bw;
        const QString caption = b->text();
        const int w = !caption.isEmpty() && FShowButtonCaption ? fm.horizontalAdvance(caption) + 28 : 16;
        b->setGeometry(FMargin + l, (i % rows) * bh + topMargin, w, bh);
        if (ShowButtons)
            b->setVisible(true);
    }
}

void TKRadioGroup::RealignButtons()
{
    if (!FClientKnown || FButtons.isEmpty())
        return;
    // A hidden widget hears of its new size only when shown: ask afresh.
    FClientRect = ClientRect();
    const int top = FClientRect.top();
    const int bottom = FClientRect.top() + FClientRect.height();
    const int rows = (ButtonCount() + FColumns - 1) / FColumns;
    const int bh = FButtonHeight;
    for (int i = 0; i < FButtons.size(); ++i) {
        const int k = i % rows;
        int y = top;
        // For a client area 104 high from 0, three rows and a button height of 20, the rows start
        // at 0, 20, 40 (top), 40, 60, 80 (bottom), 20, 40, 60 (centre) or 6, 40, 73 (block, each
        // centred in its third).
        switch (FButtonAlignment) {
        case kraTop:
            y = top + k * bh;
            break;
        case kraBottom:
            y = bottom - rows * bh - 4 + k * bh;
            break;
        case kraCenter:
            y = top + (bottom - top - rows * bh - 4) / 2 + k * bh;
            break;
        case kraBlock:
            y = top + ((2 * k + 1) * (bottom - top - 4)) / (2 * rows) - bh / 2;
            break;
        }
        TKGroupButton *b = FButtons.at(i);
        // Keeps the x and width that ArrangeButtons chose.
        b->setGeometry(b->x(), y, b->width(), bh);
    }
}

void TKRadioGroup::AdjustClientRect()
{
    TKGroupBox::AdjustClientRect();
    FClientRect = ClientRect();
    FClientKnown = true;
    RealignButtons();
}

void TKRadioGroup::resizeEvent(QResizeEvent *Event)
{
    TKGroupBox::resizeEvent(Event);
    ArrangeButtons(false);
    RealignButtons();
}

void TKRadioGroup::changeEvent(QEvent *Event)
{
    TKGroupBox::changeEvent(Event);
    // Button widths are measured with the group's font, and the buttons take that font over in
    // ArrangeButtons.
    if (Event->type() == QEvent::FontChange) {
        ArrangeButtons(false);
        RealignButtons();
    }
}

bool TKRadioGroup::event(QEvent *Event)
{
    QString tag, value;
    bool pushed = false;
    if (ReadDataSourceMessage(Event, tag, value, pushed)) {
        const bool saved = FUpdating;
        // Makes ButtonClick return at once, so a pushed value does not fire OnChange or OnClick.
        // The old flag is put back on an exception too.
        if (pushed)
            FUpdating = true;
        try {
            if (DataSourceTagMatches(tag, FDataField) && value.compare(AsValue(), Qt::CaseInsensitive) != 0)
                SetAsValue(value);
        } catch (...) {
            FUpdating = saved;
            throw;
        }
        FUpdating = saved;
        return true;
    }
    return TKGroupBox::event(Event);
}
