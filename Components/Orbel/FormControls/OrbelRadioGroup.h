// A group box holding one radio button per line of Items. Every line is a
// caption, "=" and a value; the group reports and accepts the value (AsValue)
// and binds it to a change-tracking data source under FieldName. Buttons are
// laid out in Columns of equal width, each ButtonHeight tall, placed
// vertically by ButtonAlignment.
#pragma once

#include "FormControls/OrbelGroupBox.h"

#include "StringList.h"

#include <QPointer>
#include <QRadioButton>

#include "DataSource/OrbelDBVersionControl.h"
class TKRadioGroup;

enum TKRadioButtonAlignment { kraTop, kraBottom, kraCenter, kraBlock };

class TKGroupButton : public QRadioButton
{
    Q_OBJECT
public:
    // Only the group makes its buttons.
    explicit TKGroupButton(TKRadioGroup *RadioGroup);
    ~TKGroupButton() override;

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    TKRadioGroup *FGroup;
    bool FInClick = false;
    // The last click checked the button; a click on the checked one changes nothing.
    bool FClickChecked = false;
    friend class TKRadioGroup;
};

class TKRadioGroup : public TKGroupBox
{
    Q_OBJECT
    // A read-only data source sets it by name, as on every bound control.
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
public:
    explicit TKRadioGroup(QWidget *Parent = nullptr);
    ~TKRadioGroup() override;

    // The value part of the chosen line; writing chooses the first line whose
    // value matches without regard to case (none: -1).
    QString AsValue() const;
    void SetAsValue(const QString &Value);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    TStringList &Items() { return FItems; }
    void SetItems(const TStrings &Value) { FItems.Assign(Value); }
    int Columns() const { return FColumns; }
    void SetColumns(int Value);
    TKRadioButtonAlignment ButtonAlignment() const { return FButtonAlignment; }
    void SetButtonAlignment(TKRadioButtonAlignment Value);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    bool ShowButtonCaption() const { return FShowButtonCaption; }
    void SetShowButtonCaption(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    QString FieldName() const { return FDataField; }
    void SetFieldName(const QString &Value) { FDataField = Value; }
    TKCustomDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TKCustomDataSource *Value);
    TKCustomDataSource *VersionControl() const { return FVersionControl; }
    void SetVersionControl(TKCustomDataSource *Value);

    int ButtonCount() const { return int(FButtons.size()); }
    // Raises EListError outside the list.
    QRadioButton *GetButtons(int Index) const;
    bool GetButtonEnabled(int Index) const;
    void SetButtonEnabled(int Index, bool Value);
    QFont *GetButtonFont(int Index) const;

    // Called once the form has built the group: shows the buttons.
    void Loaded();
    virtual bool CanModify() const { return !FReadOnly; }
    virtual void RealignButtons();
    void ArrangeButtons(bool ShowButtons);

    // Caption and value parts of a line; no "=": both empty.
    static QString LineCaption(const QString &Line);
    static QString LineValue(const QString &Line);

    TNotifyEvent OnChange;
    TNotifyEvent OnClick;

protected:
    void AdjustClientRect() override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    bool event(QEvent *Event) override;

private:
    friend class TKGroupButton;
    void ItemsChanged();
    void UpdateButtons();
    void SetButtonCount(int Count);
    void ButtonClick(TKGroupButton *Button);
    // The next (or previous) button from Button that can take the focus,
    // round the ends; null when no other can.
    TKGroupButton *NeighbourButton(TKGroupButton *Button, bool Next) const;
    void Changed();
    void SetCheckedQuiet(int Index);

    QList<TKGroupButton *> FButtons;
    TStringList FItems;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FReading = false;
    bool FUpdating = false;
    TKRadioButtonAlignment FButtonAlignment = kraTop;
    int FButtonHeight = 20;
    QRect FClientRect;
    bool FClientKnown = false;
    int FMargin = 0;
    bool FShowButtonCaption = true;
    QString FDataField;
    QPointer<TKCustomDataSource> FVersionControl;
    bool FReadOnly = false;
    QPointer<TKCustomDataSource> FDataSource;
    bool FDestroying = false;
};
