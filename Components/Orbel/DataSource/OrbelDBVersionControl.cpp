/*
 * Keeps two lists of name=value lines, the loaded texts and the pending ones, and moves values
 * between them, the bound controls and a dataset. A control's report enters through NotifyChange,
 * which compares it with the loaded text, adjusts the pending list, tells the other controls and
 * ends in DoChange. ApplyChanges writes the pending values to the dataset and then makes them the
 * loaded ones, while Refresh reads the fields back and pushes them out. Refresh, Clear and
 * CancelChanges push with the updating flag up, so a control that reports back during the push
 * changes nothing.
 */
#include "DataSource/OrbelDBVersionControl.h"

#include "DB.h"
#include "Exceptions.h"
#include "Messages.h"

#include <QMetaProperty>
#include <QWidget>

QString CheckBoxTrueString = QStringLiteral("True");
QString CheckBoxFalseString = QStringLiteral("False");

bool ReadDataSourceMessage(QEvent *Event, QString &Tag, QString &Value)
{
    if (!Event || (int(Event->type()) != CM_DATASOURCEVALUE && int(Event->type()) != CM_DATASOURCECHANGE))
        return false;
    auto *m = TMessageEvent::Cast(Event);
    if (!m)
        return false;
    // An invalid variant and an empty text both come out as the empty string, so callers need no
    // separate test for "every tag" or "no value".
    Tag = m->WData.isValid() ? m->WData.toString() : QString();
    Value = m->LData.isValid() ? m->LData.toString() : QString();
    return true;
}

bool ReadDataSourceMessage(QEvent *Event, QString &Tag, QString &Value, bool &Pushed)
{
    // On false the output arguments keep whatever the caller had in them.
    if (!ReadDataSourceMessage(Event, Tag, Value))
        return false;
    Pushed = int(Event->type()) == CM_DATASOURCEVALUE;
    return true;
}

bool DataSourceTagMatches(const QString &Tag, const QString &FieldName)
{
    // Field names compare without regard to case, so a message for "NAME" reaches a control bound
    // to "Name".
    return Tag.isEmpty() || Tag.compare(FieldName, Qt::CaseInsensitive) == 0;
}

// ---- TKCustomDataSource -----------------------------------------------------------

TKCustomDataSource::TKCustomDataSource(QObject *AOwner)
    : QObject(AOwner)
{
}

TKCustomDataSource::~TKCustomDataSource()
{
    FDestroying = true;
    // Controls keep a guarded pointer to us; nothing to tell them.
    for (const QPointer<QWidget> &c : std::as_const(FControls))
        if (c)
            disconnect(c, nullptr, this, nullptr);
}

void TKCustomDataSource::RegisterControl(QWidget *AControl)
{
    if (!AControl)
        return;
    // A second entry for the same control would deliver each message to it twice.
    for (const QPointer<QWidget> &c : std::as_const(FControls))
        if (c == AControl)
            return;
    FControls.append(AControl);
    // By the time destroyed() arrives the guarded pointer is already null:
    // drop every null entry.
    connect(AControl, &QObject::destroyed, this, [this] { FControls.removeAll(QPointer<QWidget>()); });
}

void TKCustomDataSource::UnregisterControl(QWidget *AControl)
{
    if (!AControl)
        return;
    // Runs backwards because removeAt shifts the later entries down by one.
    for (int i = FControls.size() - 1; i >= 0; --i)
        if (FControls.at(i) == AControl)
            FControls.removeAt(i);
    disconnect(AControl, &QObject::destroyed, this, nullptr);
}

QList<QWidget *> TKCustomDataSource::Controls() const
{
    QList<QWidget *> list;
    for (const QPointer<QWidget> &c : FControls)
        if (c)
            list.append(c);
    return list;
}

void TKCustomDataSource::SendToControls(int Msg, const QVariant &Tag, const QVariant &Value, QWidget *Except)
{
    // A copy: a control may register or leave while it handles the message.
    const QList<QPointer<QWidget>> controls = FControls;
    // The guarded pointer is tested again at each step, since an earlier receiver may have deleted
    // a later one. A control that unregisters during the loop is still in the copy and still gets
    // this message.
    for (const QPointer<QWidget> &c : controls)
        if (c && c != Except)
            SendMessage(c, Msg, 0, 0, Tag, Value);
}

QString TKCustomDataSource::Displayed(const QString &Stored) const
{
    return Stored.compare(FNullString, Qt::CaseInsensitive) == 0 ? QString() : Stored;
}

void TKCustomDataSource::NotifyChange(QWidget *Sender, const QString &ATag, const QString &Value)
{
    // Controls may report a change while they take a pushed value; such an echo must not become a
    // pending change.
    if (FUpdating || !FEnabled)
        return;
    if (!ATag.isEmpty()) {
        const QString stored = Value.isEmpty() ? FNullString : Value;
        // A tag that was never loaded counts as loaded empty, so typing and
        // deleting again leaves nothing pending.
        const int oldIndex = FOldVersions.IndexOfName(ATag);
        const QString old = oldIndex >= 0 ? FOldVersions.ValueFromIndex(oldIndex) : FNullString;
        // With "A" loaded, a report of "B" becomes pending and a later report of "A" deletes that
        // entry again. The comparison is case-sensitive, so "a" against "A" is a change.
        if (old != stored) {
            FNewVersions.SetValues(ATag, stored);
        } else {
            const int i = FNewVersions.IndexOfName(ATag);
            if (i >= 0)
                FNewVersions.Delete(i);
        }
    }
    {
        // The flag covers only the sending. It is restored before DoChange, so an OnChange handler
        // can report further changes and have them recorded.
        TUpdatingScope scope(this);
        SendToControls(CM_DATASOURCECHANGE, ATag.isEmpty() ? QVariant() : QVariant(ATag),
                       Value.isEmpty() ? QVariant() : QVariant(Value), Sender);
    }
    DoChange();
}

// Unlike NotifyChange this does not compare with the loaded value, so a text equal to it is
// pending all the same.
void TKCustomDataSource::SetChange(const QString &ATag, const QString &Value, bool CreateNew)
{
    if (!FEnabled)
        return;
    const QString stored = Value.isEmpty() ? FNullString : Value;
    const int i = FNewVersions.IndexOfName(ATag);
    if (i >= 0) {
        FNewVersions.SetValueFromIndex(i, stored);
        DoChange();
    } else if (CreateNew) {
        FNewVersions.Add(ATag + FNewVersions.NameValueSeparator() + stored);
        DoChange();
    }
}

void TKCustomDataSource::RemoveChange(const QString &ATag)
{
    const int i = FNewVersions.IndexOfName(ATag);
    if (i >= 0)
        FNewVersions.Delete(i);
    // Fires even when the tag had nothing pending.
    DoChange();
}

bool TKCustomDataSource::Modified(const QString &ATagName) const
{
    if (ATagName.isEmpty())
        return FNewVersions.Count() > 0;
    return FNewVersions.IndexOfName(ATagName) >= 0;
}

void TKCustomDataSource::ApplyChanges()
{
    // OnPrepare runs before the pending list is read, so its handler can still add or alter
    // changes. With nothing pending and no force option it is not called at all.
    if (FNewVersions.Count() > 0 || FOptions.testFlag(kvcoForceApplyChanges)) {
        DoPrepare();
        DoApplyChanges();
    }
}

void TKCustomDataSource::CancelChanges()
{
    TUpdatingScope scope(this);
    // Every loaded tag is sent, changed or not, with the text from the loaded list.
    for (int i = 0; i < FOldVersions.Count(); ++i) {
        const QString value = Displayed(FOldVersions.ValueFromIndex(i));
        SendToControls(CM_DATASOURCEVALUE, FOldVersions.Names(i), value.isEmpty() ? QVariant() : QVariant(value));
    }
    FNewVersions.Clear();
}

void TKCustomDataSource::Clear()
{
    {
        TUpdatingScope scope(this);
        // The message without a tag also empties controls whose tag was never loaded; the loop
        // below then sends the defaults tag by tag.
        SendToControls(CM_DATASOURCEVALUE, QVariant(), QVariant());
        // By name: an empty NullString drops lines from the list as it goes.
        QStringList tags;
        for (int i = 0; i < FOldVersions.Count(); ++i)
            tags.append(FOldVersions.Names(i));
        for (const QString &tag : std::as_const(tags)) {
            FOldVersions.SetValues(tag, FNullString);
            QString def = FDefaultValues.Values(tag);
            // The handler receives the listed default, or an empty text if there is none, and may
            // replace it.
            if (OnRequestDefaultValue)
                OnRequestDefaultValue(this, tag, def);
            FOldVersions.SetValues(tag, def.isEmpty() ? FNullString : def);
            SendToControls(CM_DATASOURCEVALUE, tag, def.isEmpty() ? QVariant() : QVariant(def));
        }
    }
    if (OnRefresh)
        OnRefresh(this);
}

void TKCustomDataSource::ClearTag(const QString &TagName)
{
    SendToControls(CM_DATASOURCEVALUE, TagName.isEmpty() ? QVariant() : QVariant(TagName), QVariant());
    FOldVersions.SetValues(TagName, FNullString);
    FNewVersions.SetValues(TagName, FNullString);
}

void TKCustomDataSource::Refresh()
{
    {
        TUpdatingScope scope(this);
        for (int i = 0; i < FOldVersions.Count(); ++i) {
            const QString tag = FOldVersions.Names(i);
            QString value = Displayed(FOldVersions.ValueFromIndex(i));
            // The handler changes only the text the controls show; the loaded list keeps the
            // original.
            if (OnDisplayValue)
                OnDisplayValue(this, tag, value);
            SendToControls(CM_DATASOURCEVALUE, tag, value.isEmpty() ? QVariant() : QVariant(value));
        }
    }
    FNewVersions.Clear();
    if (OnRefresh)
        OnRefresh(this);
}

void TKCustomDataSource::NewVersionValues(TStrings *AValues) const
{
    if (!AValues)
        return;
    AValues->Clear();
    for (int i = 0; i < FNewVersions.Count(); ++i) {
        const QString tag = FNewVersions.Names(i);
        if (tag.isEmpty())
            continue;
        const QString value = FNewVersions.ValueFromIndex(i);
        // The line is built with the separator of the receiving list, which may differ from the
        // one used here.
        AValues->Add(tag + AValues->NameValueSeparator() + (value == FNullString ? QString() : value));
    }
}

QString TKCustomDataSource::NewValueText() const
{
    return FNewVersions.CommaText();
}

QString TKCustomDataSource::OldValueText() const
{
    return FOldVersions.CommaText();
}

QString TKCustomDataSource::TagNames(int Index) const
{
    if (Index < 0 || Index >= FNewVersions.Count())
        return QString();
    return FNewVersions.Names(Index);
}

QString TKCustomDataSource::NewValues(int Index) const
{
    if (Index < 0 || Index >= FNewVersions.Count())
        return QString();
    return Displayed(FNewVersions.ValueFromIndex(Index));
}

QString TKCustomDataSource::OldValues(const QString &TagName) const
{
    return Displayed(FOldVersions.Values(TagName));
}

void TKCustomDataSource::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    // Works on the list returned by Controls, which holds only live widgets. While disabled,
    // NotifyChange and SetChange also return without recording anything.
    for (QWidget *c : Controls())
        c->setEnabled(Value);
}

void TKCustomDataSource::SetReadOnly(bool Value)
{
    if (FReadOnly == Value)
        return;
    FReadOnly = Value;
    for (QWidget *c : Controls()) {
        // The property is looked up by name, so controls without a writable "ReadOnly" are passed
        // over.
        const int p = c->metaObject()->indexOfProperty("ReadOnly");
        if (p >= 0 && c->metaObject()->property(p).isWritable())
            c->setProperty("ReadOnly", Value);
    }
}

void TKCustomDataSource::DoApplyChanges()
{
    if (FDestroying)
        return;
    // The applied values become the new baseline.
    for (int i = 0; i < FNewVersions.Count(); ++i)
        FOldVersions.SetValues(FNewVersions.Names(i), FNewVersions.ValueFromIndex(i));
    // The pending list is still filled here, so the handler can read TagNames and NewValues;
    // OldValues already returns the applied texts. If the handler throws, the pending entries
    // stay.
    if (OnApplyChanges)
        OnApplyChanges(this);
    FNewVersions.Clear();
}

void TKCustomDataSource::DoChange()
{
    if (OnChange)
        OnChange(this);
}

void TKCustomDataSource::DoPrepare()
{
    if (OnPrepare)
        OnPrepare(this);
}

// ---- TKDataSource -------------------------------------------------------------------

TKDataSource::TKDataSource(QObject *AOwner)
    : TKCustomDataSource(AOwner)
{
}

TKDataSource::~TKDataSource() = default;

TDataSet *TKDataSource::DataSet() const
{
    // The pointer is stored as a guarded QObject and becomes null when the dataset is deleted. The
    // cast holds because SetDataSet is the one place that fills it, with a TDataSet.
    return static_cast<TDataSet *>(FDataSet.data());
}

void TKDataSource::SetDataSet(TDataSet *Value)
{
    FDataSet = Value;
    HookNewRecords(Value);
    // Cleared here because Refresh returns at once without a dataset and, for a closed one, pushes
    // whatever the list holds. Texts of the previous dataset would otherwise survive.
    FOldVersions.Clear();
    Refresh();
}

void TKDataSource::HookNewRecords(TDataSet *Value)
{
    // Every new record of the dataset takes the defaults, whoever appends it
    // (a screen's own Append, a grid, an edit of an empty dataset): they are
    // what the controls showed for it.
    if (!Value)
        return;
    FHookedDataSets.removeAll(QPointer<QObject>());
    // A dataset that was bound before still carries the hook. Hooking it again would chain a
    // second handler and fill each new record twice.
    if (FHookedDataSets.contains(Value))
        return;
    FHookedDataSets.append(Value);
    // The handler lives in the dataset: it runs only while the dataset does.
    QPointer<TKDataSource> self(this);
    // The earlier handler runs first, so a default overwrites what it put into the same field. The
    // hook stays installed after a switch to another dataset, and the DataSet() test keeps it idle
    // then.
    Value->OnNewRecord = [self, previous = Value->OnNewRecord](TDataSet &D) {
        if (previous)
            previous(D);
        if (self && self->DataSet() == &D)
            self->InitDataSet();
    };
}

bool TKDataSource::Edit()
{
    TDataSet *ds = DataSet();
    if (!ds)
        return false;
    ds->Edit();
    return true;
}

void TKDataSource::Post()
{
    if (TDataSet *ds = DataSet())
        ds->Post();
}

bool TKDataSource::Append()
{
    TDataSet *ds = DataSet();
    if (!ds)
        return false;
    ds->Append();
    if (OnAppend)
        OnAppend(this, ds);
    return true;
}

void TKDataSource::InitDataSet()
{
    TDataSet *ds = DataSet();
    if (!ds || FDefaultValues.Count() == 0)
        return;
    for (int i = 0; i < FDefaultValues.Count(); ++i) {
        const QString tag = FDefaultValues.Names(i);
        QString value = FDefaultValues.ValueFromIndex(i);
        // The handler works on a copy, so a default it computes for this record does not alter the
        // list.
        if (OnRequestDefaultValue)
            OnRequestDefaultValue(this, tag, value);
        value = Displayed(value);
        // A table's defaults may name columns the dataset does not carry.
        TField *field = ds->FindField(tag);
        if (!field)
            continue;
        if (value.isEmpty() && FOptions.testFlag(kvcoNullWhenEmpty))
            field->Clear();
        else
            field->SetText(value);
    }
}

TField *TKDataSource::FieldByName(const QString &FieldName) const
{
    TDataSet *ds = DataSet();
    return ds ? ds->FindField(FieldName) : nullptr;
}

bool TKDataSource::IsEmpty() const
{
    TDataSet *ds = DataSet();
    return !ds || ds->IsEmpty();
}

bool TKDataSource::Available() const
{
    return !IsEmpty();
}

QVariant TKDataSource::ValueByName(const QString &FieldName) const
{
    QVariant result;
    TDataSet *ds = DataSet();
    if (!ds)
        return result;
    // Later steps override earlier ones: with 5 in the field, "5" loaded and "7" pending, the
    // result is the text "7". The field's own typed value survives only when the tag is in neither
    // list.
    if (TField *field = ds->FindField(FieldName))
        result = field->Value();
    int i = FOldVersions.IndexOfName(FieldName);
    if (i >= 0)
        result = FOldVersions.ValueFromIndex(i);
    i = FNewVersions.IndexOfName(FieldName);
    if (i >= 0)
        result = FNewVersions.ValueFromIndex(i);
    if (!result.isValid())
        return QVariant();
    if (result.typeId() == QMetaType::QString) {
        QString text = result.toString();
        // The stored empty value reads as the empty text, which is null
        // where empty means null.
        if (!FNullString.isEmpty() && text.compare(FNullString, Qt::CaseInsensitive) == 0)
            text.clear();
        // An empty text is returned either as an invalid variant or as a valid, non-null empty
        // string, depending on the option.
        if (text.isEmpty())
            return FOptions.testFlag(kvcoNullWhenEmpty) ? QVariant() : QVariant(QString(""));
        return text;
    }
    return result;
}

void TKDataSource::Refresh()
{
    TDataSet *ds = DataSet();
    if (!ds)
        return;
    // The fields of a closed dataset are not read; the texts already loaded are pushed again.
    if (!ds->Active()) {
        TKCustomDataSource::Refresh();
        return;
    }
    FOldVersions.Clear();
    for (TField *field : ds->Fields()) {
        QString text;
        try {
            // A null field and a field with an empty text both end up as FNullString in the loaded
            // list.
            if (!field->IsNull())
                text = field->AsString();
        } catch (const std::exception &e) {
            const QString message = dynamic_cast<const Exception *>(&e)
                                        ? static_cast<const Exception &>(e).Message()
                                        : QString::fromUtf8(e.what());
            // Thrown anew so that the message names the field that could not be read.
            throw Exception(QStringLiteral("TKDataSource, Field< ") + field->FieldName() + QStringLiteral(">: ")
                            + message);
        }
        FOldVersions.Add(field->FieldName() + FOldVersions.NameValueSeparator()
                         + (text.isEmpty() ? FNullString : text));
    }
    // The loop above must run for an empty dataset too, because Clear takes the tags it resets to
    // defaults from the loaded list.
    if (!ds->IsEmpty())
        TKCustomDataSource::Refresh();
    else
        Clear();
}

void TKDataSource::DoApplyChanges()
{
    TDataSet *ds = DataSet();
    // Without an open dataset only the lists move: the pending texts become the loaded ones.
    if (!ds || !ds->Active()) {
        TKCustomDataSource::DoApplyChanges();
        return;
    }
    if (ds->IsEmpty()) {
        // The handler may append a record here. If the dataset is still empty afterwards, nothing
        // is applied and the changes stay pending.
        if (OnDataSetEmpty)
            OnDataSetEmpty(this, ds);
        if (ds->IsEmpty())
            return;
    }
    // A forced apply with nothing pending skips Edit and Post but still reaches the base method
    // and OnApplyChanges.
    if (FNewVersions.Count() > 0) {
        try {
            ds->Edit();
            for (int i = 0; i < FNewVersions.Count(); ++i) {
                const QString tag = FNewVersions.Names(i);
                TField *field = ds->FindField(tag);
                if (!field)
                    continue;
                QString newValue = Displayed(FNewVersions.ValueFromIndex(i));
                bool allow = true;
                // The handler sees the loaded and the new text and may replace the new one or,
                // through allow, keep the field from being written.
                if (OnApplyFieldValue)
                    OnApplyFieldValue(this, tag, OldValues(tag), newValue, allow);
                if (!allow)
                    continue;
                if (newValue.isEmpty() && FOptions.testFlag(kvcoNullWhenEmpty))
                    field->Clear();
                else
                    field->SetText(newValue);
            }
            ds->Post();
        } catch (...) {
            // A failed write or Post must not leave the record open for editing. The pending list
            // is untouched at this point, so the changes can be applied again.
            if (ds->State() == dsEdit || ds->State() == dsInsert)
                ds->Cancel();
            throw;
        }
    }
    // Comes after Post, so the loaded values move on only once the dataset has accepted the
    // record.
    TKCustomDataSource::DoApplyChanges();
}

void TKDataSource::DoChange()
{
    // Applies before OnChange fires, so after a successful commit the handler finds the pending
    // list already cleared.
    if (FAutoCommit)
        ApplyChanges();
    TKCustomDataSource::DoChange();
}

void RebindControl(QPointer<TKCustomDataSource> &Binding, TKCustomDataSource *Value, QWidget *AControl)
{
    if (Binding == Value)
        return;
    // The guarded pointer is null if the former source was deleted, and then there is nothing to
    // leave.
    if (Binding)
        Binding->UnregisterControl(AControl);
    Binding = Value;
    if (Value)
        Value->RegisterControl(AControl);
}
