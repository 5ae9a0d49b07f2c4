// The columns of the data-aware grid: each binds to one field of the grid's
// dataset by name, turns the field's value into cell and hint text and writes
// an accepted value back into the field.
#pragma once

#include "Grid/OrbelVirtualColumn.h"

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
    // The bound field's display name as the header took it: letting a field
    // go never reads it, as it may already be gone with its dataset.
    QString FFieldCaption;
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
    // By the field's type (dates and times, money), else by the names.
    TKColumnContent ContentKind() const override;

    bool AutoExecute = false;
    QString EmptyCaption;
    QString TextBefore;
    QString TextAfter;
    bool StripLineFeed = true;

    QString GetDisplayText(int ARow, const QString &Value) override;
    // The cell editor takes no more characters than the field holds.
    void BeginEditing() override;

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

protected:
    TKCustomEdit *CreateCellEditor() override;
};

class TKDBDateColumn : public TKDBTextColumn
{
    Q_OBJECT
public:
    explicit TKDBDateColumn(QObject *AOwner = nullptr);
    TKColumnContent ContentKind() const override { return TKColumnContent::Key; }
    QString DisplayFormat;
    QString DateEmptyCaption; // the date column's own empty caption
    bool HideWhenEmpty = false;
    QString GetDisplayText(int ARow, const QString &Value) override;
    QString GetHintText(int ARow, const QString &Value) override;
    void BeginEditing() override {}

protected:
    QString FormatDate(const QString &Value) const;
    TKCustomEdit *CreateCellEditor() override;
    TKColumnRender *CreateColumnRender() override;
    TKColumnHandler *CreateColumnHandler() override;
};

enum class TKDBComboStyle { kbsDropdown, kbsDropdownList, kbsText };

using TKColumnAcceptListItemEvent = std::function<void(QObject *Sender, int Index, bool &Accept)>;

class TKDBComboBoxColumn : public TKDBTextColumn, public TKColumnDropDownList
{
    Q_OBJECT
public:
    explicit TKDBComboBoxColumn(QObject *AOwner = nullptr);
    void Assign(const TKCustomColumn &Source) override;
    TKDBComboStyle Style = TKDBComboStyle::kbsDropdown;
    void SetDisplayMode(TKDisplayMode Value);
    TColor DropdownBorderColor = clHighlight;
    TColor DropdownHighlightColor = clHighlight;
    int ImageIndex = -1;
    int ItemHeight = 16;
    bool ParseHTMLTags = false;
    // Lines "display text=stored value".
    QStringList Items;

    // The editor's list events while it is open; the editor is the sender.
    TKColumnAcceptListItemEvent OnAcceptListItem;

    QString GetDisplayText(int ARow, const QString &Value) override;
    QString GetHintText(int ARow, const QString &Value) override;
    void BeginEditing() override;
    void ChangeScale(int M, int D) override;
    // The display text of a stored value (empty when no item holds it).
    QString LookupText(const QString &Value) const;

protected:
    TKCustomEdit *CreateCellEditor() override;
    TKColumnRender *CreateColumnRender() override;
    TKColumnHandler *CreateColumnHandler() override;
};

using TKButtonColumnClickEvent = std::function<void(QObject *Sender, const QString &AText)>;

// A text cell with a button square at its right end.
class TKDBButtonColumn : public TKDBTextColumn
{
    Q_OBJECT
public:
    explicit TKDBButtonColumn(QObject *AOwner = nullptr);
    void Assign(const TKCustomColumn &Source) override;
    // A glyph without an alpha channel turns its bottom-left colour transparent.
    const QImage &Glyph() const { return FGlyph; }
    void SetGlyph(const QImage &Value);
    int ImageIndex = -1;
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    bool ScaleImages = true;
    TKButtonColumnClickEvent OnButtonClick;

    void ButtonClick(const QString &AText);
    void BeginEditing() override;

protected:
    TKCustomEdit *CreateCellEditor() override;
    TKColumnRender *CreateColumnRender() override;
    TKColumnHandler *CreateColumnHandler() override;

private:
    QImage FGlyph;
    QList<QImage> FImages;
};

// A colour value (name or number) shown as a swatch beside the button square.
class TKDBColorColumn : public TKDBButtonColumn
{
    Q_OBJECT
public:
    using TKDBButtonColumn::TKDBButtonColumn;

protected:
    TKCustomEdit *CreateCellEditor() override { return nullptr; }
    TKColumnRender *CreateColumnRender() override;
};

// What the number and the number spin columns share: the display rules of a
// number cell and its render.
class TKDBCustomNumberColumn : public TKDBCustomColumn
{
    Q_OBJECT
public:
    explicit TKDBCustomNumberColumn(QObject *AOwner = nullptr);
    TKColumnStyle ColumnStyle() const override { return {kcsCanEdit, kcsFitToLargest, kcsTextFitHint}; }
    TKColumnContent ContentKind() const override { return TKColumnContent::Amount; }
    QString EmptyCaption;
    bool HideWhenZero = false;
    int Precision = 0;
    QString TextBefore;
    QString TextAfter;
    QString GetDisplayText(int ARow, const QString &Value) override;
    QString GetHintText(int ARow, const QString &Value) override;

protected:
    // The number pattern of the display and hint texts; none by default.
    virtual QString NumberMask() const { return QString(); }
    QString FormatValue(const QString &Value, bool WithAffixes) const;
    // Copies the display rules; each kind assigns only from its own kind.
    void AssignNumberRules(const TKDBCustomNumberColumn &Source);
    TKColumnRender *CreateColumnRender() override;
};

class TKDBNumberColumn : public TKDBCustomNumberColumn
{
    Q_OBJECT
public:
    using TKDBCustomNumberColumn::TKDBCustomNumberColumn;
    void Assign(const TKCustomColumn &Source) override;
    bool AllowNegative = false;
    QString FormatMask;
    void FieldUpdate(TField *AField) override;
    void BeginEditing() override;

protected:
    QString NumberMask() const override { return FormatMask; }
    TKCustomEdit *CreateCellEditor() override;
};

// A number edited with a spin edit.
class TKDBNumberSpinColumn : public TKDBCustomNumberColumn
{
    Q_OBJECT
public:
    using TKDBCustomNumberColumn::TKDBCustomNumberColumn;
    void Assign(const TKCustomColumn &Source) override;
    double Max = 0;
    double Min = 0;
    double Step = 1.0;
    void FieldUpdate(TField *AField) override;
    void BeginEditing() override;

protected:
    TKCustomEdit *CreateCellEditor() override;
};

class TKDBCheckBoxColumn : public TKDBCustomColumn, public TKCheckBoxLook
{
    Q_OBJECT
public:
    explicit TKDBCheckBoxColumn(QObject *AOwner = nullptr);
    TKColumnStyle ColumnStyle() const override { return {kcsCanEdit}; }
    void SetImages(const QList<QImage> &Value);
    bool CheckVisibility(int ARow);
    void ApplyField(const QString &Value) override;
    // A one-character flag field holds "Y" and "N" whatever the grid's
    // strings: a tick writes what the field stores and reads what it holds.
    QString CheckedText() const override;
    QString UncheckedText() const override;

protected:
    TKColumnRender *CreateColumnRender() override;
    TKColumnHandler *CreateColumnHandler() override;

private:
    bool FlagField(const QString &AGridText) const;
};

class TKDBImageColumn : public TKDBCustomColumn
{
    Q_OBJECT
public:
    explicit TKDBImageColumn(QObject *AOwner = nullptr);
    void Assign(const TKCustomColumn &Source) override;
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    bool ScaleImages = true;
    bool Transparent = true;
    TKColumnDrawImageEvent OnDrawImage;

    // Lets OnDrawImage change the image and whether it is drawn enabled.
    void DoDrawImage(int ACol, int ARow, QPainter &ACanvas, const QRect &ARect, const QList<QImage> &AImages,
                     int &AIndex, bool &AEnabled);

protected:
    TKColumnRender *CreateColumnRender() override;

private:
    QList<QImage> FImages;
};

enum TKBlobType { btDefault, btOleObject };

class TKDBGraphicColumn : public TKDBCustomColumn
{
    Q_OBJECT
public:
    explicit TKDBGraphicColumn(QObject *AOwner = nullptr);
    TKBlobType BlobType = btDefault;
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);

protected:
    TKColumnRender *CreateColumnRender() override;

private:
    int FBorderWidth = 1;
    int FMargin = 4;
    bool FStretch = false;
};
