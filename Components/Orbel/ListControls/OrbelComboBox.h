// The pop-up edit base (a button edit whose button opens something below the
// edit) and the library's combo box: items are lines of a caption, "=" and a
// value; the combo shows the caption of the item whose value is its value,
// lets the user pick from a drop-down list or type a caption with type-ahead,
// and reports the value, never the caption, to its data source.
#pragma once

#include "Editors/OrbelButtonEdit.h"
#include "ListControls/OrbelListBox.h"

class TKCustomComboBox;

using TKEditCloseUpEvent = std::function<void(QObject *Sender, bool Cancel)>;
using TKListItemSourceEvent =
    std::function<void(QObject *Sender, int Index, QString &ItemName, QString &ItemValue)>;
using TKAcceptListItemEvent = std::function<void(QObject *Sender, int Index, bool &Accept)>;
using TKEditListItemChangeEvent = std::function<void(QObject *Sender, const QString &AText)>;
using TKListSourceEvent = std::function<void(QObject *Sender, TStrings *AListSource)>;
using TKEditChangeValueEvent =
    std::function<void(QObject *Sender, const QString &OldValue, const QString &NewValue)>;
using TKListItemNotFoundEvent = std::function<void(QObject *Sender, const QString &Value, QString &AText)>;
using TKMeasureDropdownWidthEvent =
    std::function<void(QObject *Sender, int AWidth1, int AWidth2, int &AWidth)>;

enum TKComboBoxStyle { kbsDropdown, kbsDropdownList, kbsText };

class TKCustomPopupEdit : public TKCustomButtonEdit
{
    Q_OBJECT
public:
    explicit TKCustomPopupEdit(QWidget *Parent = nullptr);

    bool IsDropdown() const { return FDropDown; }
    // The drop-down button's mouse-down: focus the edit, then DropDown.
    virtual void ButtonMouseDown();
    // Every override calls this first: it reports a cancelled close-up.
    virtual void DropDown();
    virtual void CloseUp(bool Cancel);

    TKEditCloseUpEvent OnCloseUp;
    // The user asked for the pop-up (a second ask closes it again).
    TNotifyEvent OnDropDown;

    // The button shows only while the edit is enabled, unless kept: a
    // selector that shows a choice the user cannot change still reads as one.
    bool KeepButtonWhenDisabled() const { return FKeepButtonWhenDisabled; }
    void SetKeepButtonWhenDisabled(bool Value);

protected:
    void EnabledChanged() override;
    // A pop-up edit shows a picked caption or a formatted value, not the
    // stored text: the field's size is no limit for it.
    bool TakesFieldSize() const override { return false; }
    // The open pop-up window, null while closed.
    virtual QWidget *PopupWindow() const { return nullptr; }
    // Closes the pop-up without a pick, as a click elsewhere does.
    virtual void CancelPopup() {}
    // A click outside the edit and its pop-up cancels the pop-up: watched
    // from opening to closing.
    void WatchOutsideClicks(bool Watch);
    bool eventFilter(QObject *Watched, QEvent *Event) override;

    bool FDropDown = false;
    bool FKeepButtonWhenDisabled = false;
};

class TKDropdownButton : public TKEditButton
{
    Q_OBJECT
public:
    explicit TKDropdownButton(QWidget *AOwner = nullptr);

    TColor ArrowColor() const { return FArrowColor; }
    void SetArrowColor(TColor Value);

protected:
    void paintEvent(QPaintEvent *Event) override;

    TColor FArrowColor = clBlack;
};

// The borderless top-level list a combo drops down; it never takes the
// activation, so the combo keeps the focus while the user picks.
class TKComboBoxDropDownList : public TKCustomListBox
{
    Q_OBJECT
public:
    explicit TKComboBoxDropDownList(TKCustomComboBox *AControl);

    TKCustomComboBox *Control() const { return FControl; }
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int Value) { FMinWidth = Value; }
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int Value) { FMaxWidth = Value; }
    int DropdownWidth() const { return FDropdownWidth; }

    virtual int VisibleRowCount() const;
    virtual void PopupPosition(int Width, int Height, QPoint &Point) const;
    void Popup(int X, int Y);
    void MeasureWidth();

    TNotifyEvent OnClickListBox;

protected:
    void ItemsChanged() override;
    bool WantsFocusRect(bool Selected) const override { return Selected; }
    void mousePressEvent(QMouseEvent *Event) override;

    TKCustomComboBox *FControl;
    int FDropdownWidth = 0;
    int FMinWidth = 0;
    int FMaxWidth = 0;
};

class TKCustomComboBox : public TKCustomPopupEdit
{
    Q_OBJECT
public:
    explicit TKCustomComboBox(QWidget *Parent = nullptr);
    ~TKCustomComboBox() override;

    QString GetAsValue() const override;
    void SetAsValue(const QString &Value) override;
    int AsInteger() const;
    void SetAsInteger(int Value) { SetAsValue(QString::number(Value)); }
    QString AsText() const { return FText; }

    TKEditStrings *Items() const { return FItems; }
    void SetItems(const TStrings &Value);
    void SetItems(const QStringList &Value);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    bool ValueExists() const { return FItemIndex >= 0 && FItemIndex < FItems->Count(); }
    bool ItemExists(const QString &Value);
    // Empties caption, value and text without events.
    void ClearValue();
    // Empties the text, the items and an open list's rows.
    void Clear();

    TKComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TKComboBoxStyle Value) { FStyle = Value; }
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    TColor ItemHighlightColor() const { return FItemHighlightColor; }
    void SetItemHighlightColor(TColor Value) { FItemHighlightColor = Value; }
    int DropdownCount() const { return FDropdownCount; }
    void SetDropdownCount(int Value) { FDropdownCount = Value; }
    int DropdownWidth() const { return FDropdownWidth; }
    void SetDropdownWidth(int Value) { FDropdownWidth = Value; }
    TColor DropdownColor() const { return FDropdownColor; }
    void SetDropdownColor(TColor Value) { FDropdownColor = Value; }
    TColor DropdownBorderColor() const { return FDropdownBorderColor; }
    void SetDropdownBorderColor(TColor Value) { FDropdownBorderColor = Value; }
    TColor ArrowColor() const { return FArrowColor; }
    void SetArrowColor(TColor Value);
    bool ResetValueWhenNotInList() const { return FResetValueWhenNotInList; }
    void SetResetValueWhenNotInList(bool Value) { FResetValueWhenNotInList = Value; }
    // Shown beside the box when a typed key matches no caption and is
    // refused (a time list says what a time must be); none when empty.
    QString RefusedKeyHint() const { return FRefusedKeyHint; }
    void SetRefusedKeyHint(const QString &Value) { FRefusedKeyHint = Value; }
    bool ParseHTMLTags() const { return FParseHTMLTags; }
    void SetParseHTMLTags(bool Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value) { FImages = Value; }
    TKDropdownButton *Button() const { return FButton; }
    // The open list, null while closed.
    TKComboBoxDropDownList *DropDownList() const { return FList; }

    void DropDown() override;
    // Scales DropdownWidth and ItemHeight.
    void ChangeScale(int M, int D) override;
    void CloseUp(bool Cancel) override;
    void EndEditing() override;
    // A key typed on a grid cell that starts editing: the text empties and
    // the key goes through the type-ahead as if typed here.
    void KeyPressed(QChar Key) override;
    // A pick of the open list's selected row (a click or Enter).
    void AcceptListSelection();
    // The first item (after OnSearchListItem and OnAcceptListItem) whose
    // shown text starts with Prefix; empty when none.
    QString FindCompletion(const QString &Prefix);
    // Pasted text: resolved to an item by value, then by caption, and the
    // item's value reported.
    void PasteText(const QString &Text);

    // The text shown for an item's caption: up to the first "|", markup
    // removed when ParseHTMLTags.
    QString DisplayCaption(const QString &Caption) const;
    // The text after the last "=".
    static QString ValuePart(const QString &Text);

    TKListItemSourceEvent OnGetListItemSource;
    TKAcceptListItemEvent OnAcceptListItem;
    TKAcceptListItemEvent OnSearchListItem;
    TKEditListItemChangeEvent OnListItemChange;
    TKCustomScrollListDrawItemEvent OnDrawListItem;
    TKListSourceEvent OnListSource;
    TKCustomScrollListChangingEvent OnChangingItem;
    TKEditChangeValueEvent OnChangeValue;
    TKListItemNotFoundEvent OnItemNotFound;
    TKCustomScrollListItemHintEvent OnItemHint;
    TNotifyEvent OnDropdown;
    TKMeasureDropdownWidthEvent OnMeasureDropdownWidth;

protected:
    void CreateButtons(TKEditButtonContainer *Container) override;
    void PreviewKeyDown(int &Key, Qt::KeyboardModifiers Shift, bool &Handled) override;
    void CheckNewText(QChar &Key, QString &NewText, int NewCaret) override;
    // A free-text combo stores what the user typed.
    bool TakesFieldSize() const override { return FStyle == kbsText; }
    void DoKeyAction(int &Key, Qt::KeyboardModifiers Shift, const QString &NewText, int SelStart) override;
    bool RevertText(Qt::KeyboardModifiers Shift) override;
    bool IsInputComplete(const QString &, int) const override { return false; }
    void Change() override;
    void DoEnter() override;
    void DoExit() override;
    void ColorChanged() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    // The edit menu's Paste resolves the text as Ctrl+V does.
    void PasteFromMenu() override;

    void SyncValueWithItems();
    void ChangeItemIndex(const QString &Caption, int Index);
    // Makes item Index current (ItemIndex, FText, revert point, text).
    void SelectItem(int Index);
    int IndexOfValue(const QString &Value) const;
    int IndexOfShownText(const QString &Text) const;
    QString ItemValue(int Index) const;
    // Frees the open list (later: it may be handling its own event).
    void FreeList();
    // Steps of DropDown.
    TKComboBoxDropDownList *NewDropDownList();
    int FillDropDownList(TKComboBoxDropDownList *list);
    void WireDropDownList(TKComboBoxDropDownList *list);
    // Completion of Prefix applied to the text, caret at Caret.
    bool ApplyCompletion(const QString &Prefix, int Caret);
    QWidget *PopupWindow() const override;
    void CancelPopup() override;

    QString FOldValue;
    QString FValue;
    bool FScaleImages = true;
    int FImageIndex = -1;
    QList<QImage> FImages;
    TKDropdownButton *FButton = nullptr;
    TKComboBoxDropDownList *FList = nullptr;
    TKComboBoxStyle FStyle = kbsDropdown;
    TKEditStrings *FItems = nullptr;
    int FItemIndex = -1;
    int FItemHeight = 16;
    TColor FItemHighlightColor = clHighlight;
    int FDropdownCount = 8;
    int FDropdownWidth = 0;
    TColor FDropdownColor = 0xFFFFFF;
    TColor FDropdownBorderColor = clHighlight;
    TColor FArrowColor = clBlack;
    bool FResetValueWhenNotInList = false;
    QString FRefusedKeyHint;
    bool FParseHTMLTags = false;
};

class TKComboBox : public TKCustomComboBox
{
    Q_OBJECT
public:
    explicit TKComboBox(QWidget *Parent = nullptr) : TKCustomComboBox(Parent) {}
};
