// The change tracker of the record screens. For each tag (normally a dataset
// field name) it keeps the value as loaded and, for each tag the user
// changed, the pending value; bound controls report user changes to it and
// receive values from it through two control messages. The screen asks what
// changed, applies the changes to its dataset or cancels them.
//
// Values travel as text. An empty value is stored as NullString ("<Null>")
// and handed back to controls and callers as the empty text.
#pragma once

#include "StringList.h"

#include <QFlags>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class QEvent;
class QWidget;
class TDataSet;
class TField;

// Control messages from a data source to its controls, delivered at once.
// WData carries the tag (an invalid QVariant: every tag), LData the value (an
// invalid QVariant: the empty value).
// Take this value: sent by Clear, ClearTag, CancelChanges and Refresh.
constexpr int CM_DATASOURCEVALUE = 0xB07B;
// Another control changed this tag: sent by NotifyChange.
constexpr int CM_DATASOURCECHANGE = 0xB07C;

// How bound check boxes report and recognise their state; the application
// sets "Y" and "N" at start-up.
extern QString CheckBoxTrueString;
extern QString CheckBoxFalseString;

// A received control message: false when Event is none of the two. Tag is
// empty for "every tag", Value empty for the empty value.
bool ReadDataSourceMessage(QEvent *Event, QString &Tag, QString &Value);
// The same, telling a value pushed by the data source (a load or refresh,
// shown even on read-only controls) from a change another control reported.
bool ReadDataSourceMessage(QEvent *Event, QString &Tag, QString &Value, bool &Pushed);
// Whether a control bound under FieldName acts on a message for Tag.
bool DataSourceTagMatches(const QString &Tag, const QString &FieldName);

enum TKVersionControlOption {
    // ApplyChanges runs even when nothing is pending.
    kvcoForceApplyChanges = 0x1,
    // An empty value is written to the dataset as a cleared field and read
    // back as null.
    kvcoNullWhenEmpty = 0x2
};
Q_DECLARE_FLAGS(TKVersionControlOptions, TKVersionControlOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TKVersionControlOptions)

class TKCustomDataSource : public QObject
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;
    using TKTagValueEvent = std::function<void(QObject *Sender, const QString &TagName, QString &Value)>;

    explicit TKCustomDataSource(QObject *AOwner = nullptr);
    ~TKCustomDataSource() override;

    // Registered controls receive the control messages; a control that is
    // destroyed leaves the list by itself.
    void RegisterControl(QWidget *AControl);
    void UnregisterControl(QWidget *AControl);

    // A control reports the new value of its tag: it becomes pending, or
    // stops being pending when it equals the loaded value; every other
    // control is told.
    void NotifyChange(QWidget *Sender, const QString &ATag, const QString &Value);
    // A pending value from code; appended only with CreateNew. No control is
    // told.
    void SetChange(const QString &ATag, const QString &Value, bool CreateNew);
    void RemoveChange(const QString &ATag);
    // Empty tag: whether anything is pending.
    bool Modified(const QString &ATagName = QString()) const;

    void ApplyChanges();
    // The loaded values go back into the controls; nothing stays pending.
    void CancelChanges();
    // Every control is emptied and the loaded values become the defaults;
    // pending changes stay.
    void Clear();
    // Empties one tag in the controls and in both lists, so that it counts as
    // changed.
    void ClearTag(const QString &TagName);
    // Pushes the loaded values into the controls; nothing stays pending.
    virtual void Refresh();
    // The pending changes as name=value lines, empty values empty.
    void NewVersionValues(TStrings *AValues) const;

    virtual void BeginVersioning() {}
    virtual void EndVersioning() {}

    int ChangeCount() const { return FNewVersions.Count(); }
    QString Changes() const { return NewValueText(); }
    QString NewValueText() const;
    QString OldValueText() const;
    QList<QWidget *> Controls() const;
    // The Index-th pending change; empty when out of range.
    QString TagNames(int Index) const;
    QString NewValues(int Index) const;
    QString OldValues(const QString &TagName) const;
    const TStringList &DefaultValues() const { return FDefaultValues; }
    TStringList &DefaultValues() { return FDefaultValues; }
    void SetDefaultValues(const TStrings &Value) { FDefaultValues.Assign(Value); }
    const QString &NullString() const { return FNullString; }
    void SetNullString(const QString &Value) { FNullString = Value; }
    TKVersionControlOptions Options() const { return FOptions; }
    void SetOptions(TKVersionControlOptions Value) { FOptions = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    // Passed to every control that has a "ReadOnly" property.
    void SetReadOnly(bool Value);
    // True while the data source itself pushes values into the controls.
    bool Updating() const { return FUpdating; }

    TNotifyEvent OnPrepare;
    TNotifyEvent OnApplyChanges;
    TNotifyEvent OnChange;
    TNotifyEvent OnRefresh;
    TKTagValueEvent OnDisplayValue;
    TKTagValueEvent OnRequestDefaultValue;

protected:
    virtual void DoApplyChanges();
    virtual void DoChange();
    virtual void DoPrepare();

    // Sends a control message to every registered control but Except, in
    // registration order. A null Tag means every tag, a null Value the empty
    // value.
    void SendToControls(int Msg, const QVariant &Tag, const QVariant &Value, QWidget *Except = nullptr);
    // NullString made empty.
    QString Displayed(const QString &Stored) const;
    bool Destroying() const { return FDestroying; }

    // Sets the updating flag for a scope and restores it, also on a throw.
    class TUpdatingScope
    {
    public:
        explicit TUpdatingScope(TKCustomDataSource *Source) : FSource(Source), FSaved(Source->FUpdating)
        {
            Source->FUpdating = true;
        }
        ~TUpdatingScope() { FSource->FUpdating = FSaved; }
        TUpdatingScope(const TUpdatingScope &) = delete;
        TUpdatingScope &operator=(const TUpdatingScope &) = delete;

    private:
        TKCustomDataSource *FSource;
        bool FSaved;
    };

    QList<QPointer<QWidget>> FControls;
    bool FEnabled = true;
    bool FReadOnly = false;
    TKVersionControlOptions FOptions = kvcoNullWhenEmpty;
    TStringList FOldVersions;
    TStringList FNewVersions;
    TStringList FDefaultValues;
    QString FNullString = QStringLiteral("<Null>");
    bool FUpdating = false;
    bool FDestroying = false;
};

// Moves a control's binding (its data source or version control) to Value:
// unregistered from the one it held, registered with the new one.
void RebindControl(QPointer<TKCustomDataSource> &Binding, TKCustomDataSource *Value, QWidget *AControl);

class TKDataSource : public TKCustomDataSource
{
    Q_OBJECT
public:
    using TKDataSetEvent = std::function<void(QObject *Sender, TDataSet *ADataSet)>;
    using TKDataSetAppendEvent = TKDataSetEvent;
    using TKDataSetApplyFieldValueEvent = std::function<void(QObject *Sender, const QString &AFieldName,
                                                             const QString &OldValue, QString &NewValue,
                                                             bool &Allow)>;

    explicit TKDataSource(QObject *AOwner = nullptr);
    ~TKDataSource() override;

    TDataSet *DataSet() const;
    // Loads the old values from the dataset's current record and pushes them
    // into the controls (the defaults when the dataset is empty).
    void SetDataSet(TDataSet *Value);
    // A name by which the owning screen refers to the dataset.
    const QString &DataSetName() const { return FDataSetName; }
    void SetDataSetName(const QString &Value) { FDataSetName = Value; }
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool Value) { FAutoCommit = Value; }

    bool Edit();
    void Post();
    // Appends a record and fires OnAppend. Every record appended to the
    // dataset (by this call or any other) is filled with the defaults.
    bool Append();
    // Writes the defaults into the dataset's current record; a default of a
    // field the dataset lacks is left out.
    void InitDataSet();
    TField *FieldByName(const QString &FieldName) const;
    bool IsEmpty() const;
    bool Available() const;
    // The value the screen sees: pending, else loaded, else the field's.
    QVariant ValueByName(const QString &FieldName) const;

    void Refresh() override;

    TKDataSetEvent OnDataSetEmpty;
    TKDataSetAppendEvent OnAppend;
    TKDataSetApplyFieldValueEvent OnApplyFieldValue;

protected:
    void DoApplyChanges() override;
    void DoChange() override;

private:
    void HookNewRecords(TDataSet *Value);

    bool FAutoCommit = false;
    QString FDataSetName;
    QPointer<QObject> FDataSet;
    // The datasets whose new records this source fills (each hooked once).
    QList<QPointer<QObject>> FHookedDataSets;
};
