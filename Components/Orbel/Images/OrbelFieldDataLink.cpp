/*
 * Binds a control to one named field of a dataset and relays events both ways through
 * std::function hooks. The nested link receives the dataset layer's notifications and forwards
 * them to its owner, which looks the field up again, tells the control to reload, or asks it for
 * its changed value. FField is a cached pointer that UpdateField alone replaces, and FModified
 * decides whether a write-back reaches the control at all.
 */
#include "Images/OrbelFieldDataLink.h"

#include "DB.h"
#include "Exceptions.h"
#include "Kalmora.Resources.Core.h"

class TKFieldDataLink::TLink : public TDataLink
{
public:
    explicit TLink(TKFieldDataLink *Owner) : FOwner(Owner) {}
    using TDataLink::Edit;

protected:
    void ActiveChanged() override
    {
        // The field is looked up first, so an OnActiveChange handler already sees the new Field().
        FOwner->UpdateField();
        if (FOwner->OnActiveChange)
            FOwner->OnActiveChange();
    }
    void LayoutChanged() override
    {
        FOwner->UpdateField();
        TDataLink::LayoutChanged();
    }
    void EditingChanged() override
    {
        if (FOwner->OnEditingChange)
            FOwner->OnEditingChange();
    }
    void RecordChanged(TField *Field) override { FOwner->RecordChanged(Field); }
    void UpdateData() override { FOwner->UpdateData(); }

private:
    TKFieldDataLink *FOwner;
};

TKFieldDataLink::TKFieldDataLink() : FLink(std::make_unique<TLink>(this)) {}

// Defined here, where TLink is complete, because unique_ptr must be able to delete it.
TKFieldDataLink::~TKFieldDataLink() = default;

TDataSource *TKFieldDataLink::DataSource() const
{
    return FLink->DataSource();
}

void TKFieldDataLink::SetDataSource(TDataSource *Value)
{
    FLink->SetDataSource(Value);
    UpdateField();
}

void TKFieldDataLink::SetFieldName(const QString &Value)
{
    if (FFieldName == Value)
        return;
    FFieldName = Value;
    UpdateField();
}

bool TKFieldDataLink::ReadOnly() const
{
    return FLink->ReadOnly();
}

void TKFieldDataLink::SetReadOnly(bool Value)
{
    FLink->SetReadOnly(Value);
}

bool TKFieldDataLink::Active() const
{
    return FLink->Active();
}

bool TKFieldDataLink::Editing() const
{
    return FLink->Editing();
}

bool TKFieldDataLink::CanModify() const
{
    return !FLink->ReadOnly() && FField && FField->CanModify();
}

bool TKFieldDataLink::Edit()
{
    if (CanModify())
        FLink->Edit();
    // Answers the link's state after the attempt, so a refused edit is not mistaken for success.
    return FLink->Editing();
}

void TKFieldDataLink::Reset()
{
    RecordChanged(nullptr);
}

void TKFieldDataLink::UpdateRecord()
{
    FLink->UpdateRecord();
}

bool TKFieldDataLink::TryUpdateRecord()
{
    try {
        FLink->UpdateRecord();
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (const Exception &E) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Error"), E.Message(), QString());
        return false;
    }
}

void TKFieldDataLink::UpdateField()
{
    // A closed link, an empty name or a missing dataset all leave null, which drops a stale
    // pointer.
    TField *Field = nullptr;
    if (FLink->Active() && !FFieldName.isEmpty())
        if (TDataSet *DS = FLink->DataSet())
            Field = DS->FindField(FFieldName);
    if (Field == FField)
        return;
    // Stored before the notification because OnDataChange handlers read the field through this
    // link.
    FField = Field;
    RecordChanged(nullptr);
}

void TKFieldDataLink::RecordChanged(TField *Changed)
{
    // Null stands for the whole record; a change to some other field is ignored.
    if (Changed && Changed != FField)
        return;
    if (OnDataChange)
        OnDataChange();
    // Cleared after the handler, so loading the record's value does not count as a user change.
    FModified = false;
}

void TKFieldDataLink::UpdateData()
{
    if (!FModified)
        return;
    if (FField && OnUpdateData)
        OnUpdateData();
    // Not reached when OnUpdateData throws, so the value stays marked as modified.
    FModified = false;
}

bool TKFieldDataLink::FieldIsBlob() const
{
    return FField && FField->IsBlob();
}

bool TKFieldDataLink::FieldIsNull() const
{
    return !FField || FField->IsNull();
}

QByteArray TKFieldDataLink::FieldBytes() const
{
    return FField ? FField->AsBytes() : QByteArray();
}

void TKFieldDataLink::SetFieldBytes(const QByteArray &Value)
{
    if (FField)
        FField->SetAsBytes(Value);
}

void TKFieldDataLink::ClearField()
{
    if (FField)
        FField->Clear();
}

QString TKFieldDataLink::FieldDisplayLabel() const
{
    return FField ? FField->DisplayLabel() : QString();
}

bool TKFieldDataLink::DataSetEditing() const
{
    TDataSet *DS = FLink->DataSet();
    return DS && (DS->State() == dsEdit || DS->State() == dsInsert);
}
