// The link of a data-aware control to one field of a data source: it hears
// record changes and is asked to write the control's value back when the
// record is updated. Its header leaves the dataset layer out, so controls
// that include it keep the library's own enumerations.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class TDataSource;
class TField;

class TKFieldDataLink
{
public:
    TKFieldDataLink();
    ~TKFieldDataLink();
    TKFieldDataLink(const TKFieldDataLink &) = delete;
    TKFieldDataLink &operator=(const TKFieldDataLink &) = delete;

    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *Value);
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &Value);
    // The field of that name while the dataset is open, else null.
    TField *Field() const { return FField; }
    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    bool Active() const;
    // The dataset is in edit or insert state and the link may write.
    bool Editing() const;
    // The field may be changed through this link.
    bool CanModify() const;
    // Puts the dataset into edit state when it may; answers Editing.
    bool Edit();
    // The control changed its value: it is written back on UpdateRecord.
    void Modified() { FModified = true; }
    bool IsModified() const { return FModified; }
    // The control takes the record's value again.
    void Reset();
    // Writes a modified value back now; raises what the control raised.
    void UpdateRecord();
    // The same, but a failure is shown to the user and answered with false.
    bool TryUpdateRecord();

    // The field's value as the image control needs it.
    bool FieldIsBlob() const;
    bool FieldIsNull() const;
    QByteArray FieldBytes() const;
    void SetFieldBytes(const QByteArray &Value);
    void ClearField();
    QString FieldDisplayLabel() const;
    // Whether the dataset is in edit or insert state.
    bool DataSetEditing() const;

    std::function<void()> OnDataChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnEditingChange;
    std::function<void()> OnActiveChange;

private:
    class TLink;
    friend class TLink;
    void UpdateField();
    void RecordChanged(TField *Changed);
    void UpdateData();

    std::unique_ptr<TLink> FLink;
    QString FFieldName;
    TField *FField = nullptr;
    bool FModified = false;
};
