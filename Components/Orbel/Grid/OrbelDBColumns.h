// The columns of the data-aware grid: each binds to one field of the grid's
// dataset by name, turns the field's value into cell and hint text and writes
// an accepted value back into the field.
#pragma once

#include "Grid/OrbelColumns.h"

#include <QStringList>

class TField;
class TKDBGrid;

enum TKColumnDBOption { kdaAutoAssign, kdaAutoDelete, kdaLinkField };
using TKColumnDBOptions = TKEnumSet<TKColumnDBOption>;

class TKDBCustomColumn : public TKCustomColumn
{
    Q_OBJECT
public:
    explicit TKDBCustomColumn(QObject *AOwner = nullptr);

    TField *Field() const { return FField; }
    void SetField(TField *Value);
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &Value);
    TKColumnDBOptions DBOptions() const { return FDBOptions; }
    void SetDBOptions(TKColumnDBOptions Value);
    bool IsFieldEditable() const { return GetIsFieldEditable(); }

    TKColumnState ColumnState() const override;
    TKDBGrid *DBGrid() const;

    virtual bool GetIsFieldEditable() const;
    virtual void FieldUpdate(TField *AField);
    // Writes an accepted value: empty clears the field.
    virtual void ApplyField(const QString &Value);

private:
    TField *FField = nullptr;
    QString FFieldName;
    TKColumnDBOptions FDBOptions{kdaAutoAssign};
};

using TKDBColumnClass = TKColumnClass;

class TKDBColumns : public TKColumns
{
    Q_OBJECT
public:
    using TKColumns::TKColumns;
    TKDBCustomColumn *Add(TKColumnClass ColumnClass, bool AutoDelete);
    template <class T>
    T *Add(bool AutoDelete = false)
    {
        return static_cast<T *>(Add(&CreateColumnOf<T>, AutoDelete));
    }
    void AddColumn(TKDBCustomColumn *AColumn, bool AutoDelete);
    using TKColumns::AddColumn;
    TKDBCustomColumn *Items(int Index) const { return qobject_cast<TKDBCustomColumn *>(GetItem(Index)); }
};

class TKDBTextColumn : public TKDBCustomColumn
{
    Q_OBJECT
public:
    explicit TKDBTextColumn(QObject *AOwner = nullptr);
    void Assign(const TKCustomColumn &Source) override;
    TKColumnStyle ColumnStyle() const override { return {kcsCanEdit, kcsFitToLargest, kcsTextFitHint}; }

    bool AutoExecute = false;
    QString EmptyCaption;
    QString TextBefore;
    QString TextAfter;
    bool StripLineFeed = true;

    QString GetDisplayText(int ARow, const QString &Value) override;

protected:
    // The text column's rules: empty caption, line feeds, text before and after.
    QString TextRules(const QString &Value) const;
    TKCustomEdit *CreateCellEditor() override;
    TKColumnRender *CreateColumnRender() override;
};

class TKDBPhoneColumn : public TKDBTextColumn
{
    Q_OBJECT
public:
    using TKDBTextColumn::TKDBTextColumn;
    QString GetDisplayText(int ARow, const QString &Value) override;
    QString GetHintText(int ARow, const QString &Value) override;
};

class TKDBDateColumn : public TKDBTextColumn
{
    Q_OBJECT
public:
    explicit TKDBDateColumn(QObject *AOwner = nullptr);
    QString DisplayFormat;
    QString DateEmptyCaption; // the date column's own empty caption
    bool HideWhenEmpty = false;
    QString GetDisplayText(int ARow, const QString &Value) override;
    QString GetHintText(int ARow, const QString &Value) override;
    void BeginEditing() override {}

protected:
    QString FormatDate(const QString &Value) const;
    TKColumnRender *CreateColumnRender() override;
};

enum class TKDBComboStyle { kbsDropdown, kbsDropdownList, kbsText };

class TKDBComboBoxColumn : public TKDBTextColumn
{
    Q_OBJECT
public:
    explicit TKDBComboBoxColumn(QObject *AOwner = nullptr);
    void Assign(const TKCustomColumn &Source) override;
    TKDBComboStyle Style = TKDBComboStyle::kbsDropdown;
    TKDisplayMode DisplayMode = kdmTextOnly;
    int DropDownCount = 8;
    int DropDownWidth = 0;
    int ItemHeight = 16;
    bool ParseHTMLTags = false;
    // Lines "display text=stored value".
    QStringList Items;
    QString GetDisplayText(int ARow, const QString &Value) override;
    QString GetHintText(int ARow, const QString &Value) override;
    void ChangeScale(int M, int D) override;
    // The display text of a stored value (empty when no item holds it).
    QString LookupText(const QString &Value) const;

protected:
    TKColumnRender *CreateColumnRender() override;
};

class TKDBNumberColumn : public TKDBCustomColumn
{
    Q_OBJECT
public:
    explicit TKDBNumberColumn(QObject *AOwner = nullptr);
    void Assign(const TKCustomColumn &Source) override;
    TKColumnStyle ColumnStyle() const override { return {kcsCanEdit, kcsFitToLargest, kcsTextFitHint}; }
    bool AllowNegative = false;
    QString EmptyCaption;
    QString FormatMask;
    bool HideWhenZero = false;
    int Precision = 0;
    QString TextBefore;
    QString TextAfter;
    QString GetDisplayText(int ARow, const QString &Value) override;
    QString GetHintText(int ARow, const QString &Value) override;
    void FieldUpdate(TField *AField) override;

protected:
    QString FormatValue(const QString &Value, bool WithAffixes) const;
    TKCustomEdit *CreateCellEditor() override;
    TKColumnRender *CreateColumnRender() override;
};

class TKDBCheckBoxColumn : public TKDBCustomColumn
{
    Q_OBJECT
public:
    explicit TKDBCheckBoxColumn(QObject *AOwner = nullptr);
    TKColumnStyle ColumnStyle() const override { return {kcsCanEdit}; }
    int CheckBoxSize = 13;
    std::function<void(QObject *Sender, int ARow, bool &Allow)> OnCheckVisibility;
    bool CheckVisibility(int ARow);
    void ApplyField(const QString &Value) override;

protected:
    TKColumnRender *CreateColumnRender() override;
};

class TKDBImageColumn : public TKDBCustomColumn
{
    Q_OBJECT
public:
    explicit TKDBImageColumn(QObject *AOwner = nullptr);
    bool Transparent = true;

protected:
    TKColumnRender *CreateColumnRender() override;
};

enum TKBlobType { btDefault, btOleObject };

class TKDBGraphicColumn : public TKDBCustomColumn
{
    Q_OBJECT
public:
    explicit TKDBGraphicColumn(QObject *AOwner = nullptr);
    TKBlobType BlobType = btDefault;
    int BorderWidth = 1;
    int Margin = 4;
    bool Stretch = false;

protected:
    TKColumnRender *CreateColumnRender() override;
};
