/*
 * Binds grid columns to dataset fields and gives each kind of column its text rules, cell editor,
 * render and handler. A field arrives through SetFieldName or SetField, and FieldUpdate then
 * copies caption, alignment, visibility and, for numbers, precision from it. For painting, a raw
 * cell string passes through the column's own formatting and then the base GetDisplayText; hints
 * take a similar path without the text before and after. For editing, CreateCellEditor makes the
 * control, BeginEditing loads the column's current settings into it, and ApplyField writes a value
 * to the field.
 */
#include "Grid/OrbelDBColumns.h"

#include "DB.h"
#include "DateUtils.h"
#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "FieldFormat.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelColumnHandlers.h"
#include "Grid/OrbelDBGrid.h"
#include "Grid/OrbelDBRenders.h"
#include "ListControls/OrbelComboBox.h"

#include <QLocale>


namespace {
// The precision a floating-point field declares (0 for other fields).
// The digits a number mask shows after its decimal point ("$#,##0.00": 2).
int MaskDecimals(const QString &AMask)
{
    // Without a point indexOf gives -1 and the loop guard stops at once, so "#,##0" counts 0.
    // Counting ends at the first character that is neither 0 nor #, so a suffix adds nothing:
    // "0.0# kg" gives 2.
    const int point = AMask.indexOf(QLatin1Char('.'));
    int decimals = 0;
    for (int i = point + 1; point >= 0 && i < AMask.size() && (AMask[i] == QLatin1Char('0') || AMask[i] == QLatin1Char('#')); ++i)
        ++decimals;
    return decimals;
}

int FieldPrecision(TField *F)
{
    // The cast also yields null for a null field, so callers get 0 both for no field and for a
    // field of another class.
    auto *Float = dynamic_cast<TFloatField *>(F);
    return Float ? Float->Precision : 0;
}
} // namespace

// ---- Base ----------------------------------------------------------------------------------

TKDBCustomColumn::TKDBCustomColumn(QObject *AOwner) : TKCustomColumn(AOwner) {}

TKDBGrid *TKDBCustomColumn::DBGrid() const
{
    // Null while the column has no grid or sits in a grid of another class; callers must test for
    // it.
    return qobject_cast<TKDBGrid *>(Grid());
}

void TKDBCustomColumn::SetFieldName(const QString &Value)
{
    if (FFieldName == Value)
        return;
    // Without a data grid there is no dataset to search, so only the name is kept and no field is
    // bound here.
    TKDBGrid *G = DBGrid();
    if (!G) {
        FFieldName = Value;
        return;
    }
    // Stays null for an empty name, a missing dataset or an unknown field; SetField then unbinds
    // the column.
    TField *F = nullptr;
    if (!Value.isEmpty() && G->DataLink()->DataSet())
        F = G->DataLink()->DataSet()->FindField(Value);
    // The name must be stored before SetField: when no field was found, SetField leaves the name
    // alone and may use it as the caption.
    FFieldName = Value;
    SetField(F);
}

// Binds the column to a field, or unbinds it on null. The caption is emptied only if it still
// equals the one taken from the old field, so that FieldUpdate can fill it again: "Name" becomes
// "City" with the new field, while a caption set by hand to "Client" stays. The old pointer is
// only tested for null, never followed.
void TKDBCustomColumn::SetField(TField *Value)
{
    // A caption that only mirrored the old field's name follows the new field.
    if (FField && Header()->Caption() == FFieldCaption)
        Header()->SetCaption(QString());
    FField = Value;
    FFieldCaption.clear();
    if (FField) {
        // The field's own name replaces the stored one, which keeps both in step when SetField is
        // called directly.
        FFieldName = FField->FieldName();
        FFieldCaption = FField->DisplayName();
        // Virtual call: number columns also take their precision here. It runs after the caption
        // was emptied, since it fills only an empty one.
        FieldUpdate(FField);
    } else if (Header()->Caption().isEmpty())
        Header()->SetCaption(FFieldName);
    Refresh(kgaNone);
}

void TKDBCustomColumn::SetDBOptions(TKColumnDBOptions Value)
{
    if (FDBOptions == Value)
        return;
    FDBOptions = Value;
    // Switching the link on applies the field's settings at once instead of at the next binding.
    // Switching it off restores nothing; the values taken earlier remain.
    if (Value.Contains(kdaLinkField))
        FieldUpdate(FField);
}

void TKDBCustomColumn::FieldUpdate(TField *AField)
{
    if (!AField)
        return;
    // An existing caption wins over the field's display name, whether or not the column is linked
    // to the field.
    if (Header()->Caption().isEmpty())
        Header()->SetCaption(AField->DisplayName());
    // Only a linked column lets the field overrule its alignment and visibility. The cast goes
    // through int, so both alignment enums must keep the same numeric values.
    if (FDBOptions.Contains(kdaLinkField)) {
        SetAlignment(TAlignment(int(AField->Alignment())));
        SetVisible(AField->Visible());
    }
}

// An unbound column and a field that refuses changes are not editable. Among blob fields only the
// two memo types pass, as their content is text that a cell can edit.
bool TKDBCustomColumn::GetIsFieldEditable() const
{
    if (!FField || !FField->CanModify())
        return false;
    const TFieldType T = FField->DataType();
    return !FField->IsBlob() || T == ftMemo || T == ftWideMemo;
}

TKColumnState TKDBCustomColumn::ColumnState() const
{
    // All four must agree: the column is enabled, the field accepts edits, the kind of column
    // supports editing, and the user option allows it. One refusal gives an empty state.
    if (Enabled() && IsFieldEditable() && ColumnStyle().Contains(kcsCanEdit) && Options().Contains(kcoCanEdit))
        return {kceEditable};
    return {};
}

void TKDBCustomColumn::ApplyField(const QString &Value)
{
    if (!FField)
        return;
    // An empty text clears the field rather than storing an empty string. The check box column
    // overrides this, because its unchecked text may be empty.
    if (Value.isEmpty())
        FField->Clear();
    else
        FField->SetAsString(Value);
}

// ---- Collection ----------------------------------------------------------------------------

TKDBCustomColumn *TKDBColumns::Add(TKColumnClass ColumnClass, bool AutoDelete)
{
    // The result is null when the class given does not create a data column, so callers must test
    // it; the option is then not set either.
    auto *C = qobject_cast<TKDBCustomColumn *>(TKColumns::Add(ColumnClass));
    if (C && AutoDelete) {
        // DBOptions returns a copy, so the changed set has to go back through SetDBOptions.
        TKColumnDBOptions O = C->DBOptions();
        O.Include(kdaAutoDelete);
        C->SetDBOptions(O);
    }
    return C;
}

void TKDBColumns::AddColumn(TKDBCustomColumn *AColumn, bool AutoDelete)
{
    // The option is set before the column joins the collection, so it is already in place when the
    // base class takes the column in.
    if (AutoDelete) {
        TKColumnDBOptions O = AColumn->DBOptions();
        O.Include(kdaAutoDelete);
        AColumn->SetDBOptions(O);
    }
    TKColumns::AddColumn(AColumn);
}

// ---- Text ----------------------------------------------------------------------------------

TKColumnContent TKDBTextColumn::ContentKind() const
{
    // The field's type decides first. Types not listed, such as strings, fall through to the
    // names, as does a column without a field.
    if (const TField *F = Field()) {
        switch (F->DataType()) {
        case ftDate:
        case ftTime:
        case ftDateTime:
            return TKColumnContent::Key;
        case ftCurrency:
        case ftBCD:
            return TKColumnContent::Amount;
        default:
            break;
        }
    }
    // The names are tried in order: field name, object name, caption. The first one that is
    // recognised wins, so a caption counts only when the other two say nothing.
    for (const QString &Name : {FieldName(), objectName(), Header()->Caption()}) {
        const TKColumnContent Kind = KColumnContentByName(Name);
        if (Kind != TKColumnContent::Other)
            return Kind;
    }
    return TKColumnContent::Other;
}

TKDBTextColumn::TKDBTextColumn(QObject *AOwner) : TKDBCustomColumn(AOwner)
{
    SetColumnType(kctText);
    SetSortType(kstAlphabetic);
    SetDefaultValue(QString());
    TKColumnOptions O = Options();
    // Added to the options the base constructor set, not put in their place.
    O.Include(kcoShowTextFitHint);
    SetOptions(O);
}

void TKDBTextColumn::Assign(const TKCustomColumn &Source)
{
    // The text settings are copied only from a text column or a class derived from it. The base
    // Assign runs for any source, so the common settings are copied either way.
    if (auto *S = qobject_cast<const TKDBTextColumn *>(&Source)) {
        AutoExecute = S->AutoExecute;
        EmptyCaption = S->EmptyCaption;
        TextAfter = S->TextAfter;
        TextBefore = S->TextBefore;
        StripLineFeed = S->StripLineFeed;
    }
    TKDBCustomColumn::Assign(Source);
}

QString TKDBTextColumn::TextRules(const QString &Value) const
{
    // The empty caption is returned as it is, without the text before and after. A non-empty value
    // gets both: with "(" and ")" the value "a\r\nb" becomes "(a b)".
    if (Value.isEmpty())
        return EmptyCaption;
    QString Text = Value;
    // Only the pair of carriage return and line feed becomes a space; a lone line feed is left in
    // the text.
    if (StripLineFeed)
        Text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return TextBefore + Text + TextAfter;
}

QString TKDBTextColumn::GetDisplayText(int ARow, const QString &Value)
{
    return TKDBCustomColumn::GetDisplayText(ARow, TextRules(Value));
}

TKCustomEdit *TKDBTextColumn::CreateCellEditor()
{
    return new TKTextEdit;
}

TKColumnRender *TKDBTextColumn::CreateColumnRender()
{
    return new TKDBTextColumnRender(this);
}

// ---- Phone ---------------------------------------------------------------------------------

QString TKDBPhoneColumn::GetDisplayText(int ARow, const QString &Value)
{
    // An empty value skips FormatPhone and reaches TextRules still empty, so the empty caption
    // appears.
    return TKDBCustomColumn::GetDisplayText(ARow, TextRules(Value.isEmpty() ? Value : FormatPhone(Value)));
}

QString TKDBPhoneColumn::GetHintText(int ARow, const QString &Value)
{
    return TKDBCustomColumn::GetHintText(ARow, Value.isEmpty() ? EmptyCaption : FormatPhone(Value));
}

TKCustomEdit *TKDBPhoneColumn::CreateCellEditor()
{
    return new TKPhoneEdit;
}

// ---- Date ----------------------------------------------------------------------------------

TKDBDateColumn::TKDBDateColumn(QObject *AOwner) : TKDBTextColumn(AOwner)
{
    SetColumnType(kctDate);
    SetSortType(kstDate);
}

namespace {
// A cell text read as a date-time ("date", "time" or "date time"). Built in
// UTC: only the date and the time of day are shown, and a local-time value
// asks the time-zone database on every construction, which a grid painting
// thousands of cells cannot afford (nor can a midnight inside a DST gap be lost).
bool ReadCellDateTime(const QString &Text, QDateTime &Value)
{
    const QString S = Text.trimmed();
    if (S.isEmpty())
        return false;
    // The first space separates date from time. Failing that, a T at index 10 does, as in
    // "2024-03-05T10:30", where the date takes exactly ten characters.
    int Split = S.indexOf(QLatin1Char(' '));
    if (Split < 0 && S.indexOf(QLatin1Char('T')) == 10)
        Split = 10;
    QDate D;
    QTime T;
    // With no separator the text is tried as a date first and only then as a time. A date gets
    // midnight as its time.
    if (Split < 0) {
        if (FieldFormat::ParseDate(S, D)) {
            Value = QDateTime(D, QTime(0, 0), Qt::UTC);
            return true;
        }
        if (FieldFormat::ParseTime(S, T)) {
            // A time alone needs some date to form a date-time; it gets 1899-12-30, day zero of
            // the Delphi date-time count.
            Value = QDateTime(QDate(1899, 12, 30), T, Qt::UTC);
            return true;
        }
        return false;
    }
    // Both halves must parse, otherwise the whole text is refused and Value is left untouched.
    // Split + 1 steps over the separator.
    if (!FieldFormat::ParseDate(S.left(Split), D) || !FieldFormat::ParseTime(S.mid(Split + 1), T))
        return false;
    Value = QDateTime(D, T, Qt::UTC);
    return true;
}
} // namespace

// Turns the raw cell text into the shown date. Empty or unreadable text gives an empty string,
// which TextRules turns into EmptyCaption in the cell. DateEmptyCaption is returned here only for
// an invalid date or day number 0 with HideWhenEmpty set, and in the cell it still gets the text
// before and after.
QString TKDBDateColumn::FormatDate(const QString &Value) const
{
    if (Value.isEmpty())
        return QString();
    QDateTime D;
    if (!ReadCellDateTime(Value, D))
        return QString();
    if ((!D.isValid() || DateTimeToDayNumber(D) == 0) && HideWhenEmpty)
        return DateEmptyCaption;
    if (!D.isValid())
        return QString();
    // Without a DisplayFormat only the date part is shown and a time of day is dropped; a format
    // receives the full date-time.
    return DisplayFormat.isEmpty() ? FieldFormat::DisplayDate(D.date()) : FieldFormat::FormatDateTime(DisplayFormat, D);
}

QString TKDBDateColumn::GetDisplayText(int ARow, const QString &Value)
{
    return TKDBCustomColumn::GetDisplayText(ARow, TextRules(FormatDate(Value)));
}

QString TKDBDateColumn::GetHintText(int ARow, const QString &Value)
{
    // An empty value shows DateEmptyCaption in the hint whatever HideWhenEmpty says, while the
    // cell shows EmptyCaption.
    return TKDBCustomColumn::GetHintText(ARow, Value.isEmpty() ? DateEmptyCaption : FormatDate(Value));
}

// The date column overrides BeginEditing with an empty body, so the text column's length limit is
// not applied to this editor.
TKCustomEdit *TKDBDateColumn::CreateCellEditor()
{
    return new TKCalendarEdit;
}

TKColumnRender *TKDBDateColumn::CreateColumnRender()
{
    return new TKDBDateColumnRender(this);
}

TKColumnHandler *TKDBDateColumn::CreateColumnHandler()
{
    return new TKDBDateColumnHandler(this);
}

// ---- Combo box -----------------------------------------------------------------------------

TKDBComboBoxColumn::TKDBComboBoxColumn(QObject *AOwner) : TKDBTextColumn(AOwner) {}

void TKDBComboBoxColumn::Assign(const TKCustomColumn &Source)
{
    if (auto *S = qobject_cast<const TKDBComboBoxColumn *>(&Source)) {
        Style = S->Style;
        // Written straight to the member, so this line asks for no repaint as SetDisplayMode
        // would.
        FDisplayMode = S->FDisplayMode;
        DropdownColor = S->DropdownColor;
        DropDownCount = S->DropDownCount;
        DropDownWidth = S->DropDownWidth;
        DropdownHighlightColor = S->DropdownHighlightColor;
        ParseHTMLTags = S->ParseHTMLTags;
        ItemHeight = S->ItemHeight;
        FImages = S->FImages;
        ImageIndex = S->ImageIndex;
        Items = S->Items;
    }
    TKDBTextColumn::Assign(Source);
}

void TKDBComboBoxColumn::SetDisplayMode(TKDisplayMode Value)
{
    if (FDisplayMode == Value)
        return;
    FDisplayMode = Value;
    Refresh(kgaBody);
}

// Finds the display text for a stored value. Each item splits at its first '=', and the part
// before it is cut at the first '|': with "Paris|France=FR" the value "fr" gives "Paris". Case is
// ignored, the first match wins, and items without '=' are skipped.
QString TKDBComboBoxColumn::LookupText(const QString &Value) const
{
    for (const QString &Item : Items) {
        const int Eq = Item.indexOf(QLatin1Char('='));
        if (Eq < 0 || Item.mid(Eq + 1).compare(Value, Qt::CaseInsensitive) != 0)
            continue;
        QString Text = Item.left(Eq);
        const int Bar = Text.indexOf(QLatin1Char('|'));
        if (Bar >= 0)
            Text.truncate(Bar);
        return ParseHTMLTags ? StripMarkupTags(Text) : Text;
    }
    return QString();
}

QString TKDBComboBoxColumn::GetDisplayText(int ARow, const QString &Value)
{
    // Free text is shown as stored. The other styles show the looked-up text, so a value that no
    // item holds counts as empty and gets EmptyCaption.
    const QString Text = Style == TKDBComboStyle::kbsText ? Value : LookupText(Value);
    return TKDBCustomColumn::GetDisplayText(ARow, TextRules(Text));
}

QString TKDBComboBoxColumn::GetHintText(int ARow, const QString &Value)
{
    return TKDBCustomColumn::GetHintText(ARow, Style == TKDBComboStyle::kbsText ? Value : LookupText(Value));
}

void TKDBTextColumn::BeginEditing()
{
    // The base call comes first so that the editor is fetched after the base class has done its
    // part; the limit is set only if there is one.
    TKDBCustomColumn::BeginEditing();
    if (TKCustomEdit *E = Editor())
        E->FitMaxLengthTo(Field());
}

void TKDBComboBoxColumn::BeginEditing()
{
    // This already fits the length limit once, before the style and MaxLength are passed on; the
    // limit is therefore set again further down.
    TKDBTextColumn::BeginEditing();
    auto *E = dynamic_cast<TKComboBox *>(Editor());
    if (!E)
        return;
    E->ClearValue();
    E->SetItems(Items);
    E->SetImages(FImages);
    E->SetImageIndex(ImageIndex);
    E->SetDropdownColor(DropdownColor);
    E->SetDropdownCount(DropDownCount);
    E->SetDropdownWidth(DropDownWidth);
    E->SetDropdownBorderColor(DropdownBorderColor);
    E->SetItemHeight(ItemHeight);
    E->SetItemHighlightColor(DropdownHighlightColor);
    // The column's scoped style enum and the editor's enum share their names but are different
    // types, hence the explicit mapping.
    switch (Style) {
    case TKDBComboStyle::kbsDropdown:
        E->SetStyle(kbsDropdown);
        break;
    case TKDBComboStyle::kbsDropdownList:
        E->SetStyle(kbsDropdownList);
        break;
    case TKDBComboStyle::kbsText:
        E->SetStyle(kbsText);
        break;
    }
    // The limit follows the style just set: only free text takes the field's size.
    E->SetMaxLength(MaxLength());
    E->FitMaxLengthTo(Field());
    E->SetParseHTMLTags(ParseHTMLTags);
    // While the editor is open its list events are the column's.
    E->OnListSource = [this](QObject *Sender, TStrings *AListSource) {
        // The column's handler is looked up when the event fires, so one assigned or removed while
        // the editor is open takes effect. The same holds for the events below.
        if (OnListSource)
            OnListSource(Sender, AListSource);
    };
    // Like the other lambdas, this one keeps a plain pointer to the column, so the column must
    // live as long as the editor can raise events.
    E->OnDrawListItem = [this](QObject *Sender, QPainter &ACanvas, int Index, bool Selected, QRect &ARect,
                               int &AImageIndex, bool &Handled) {
        if (OnDrawListItem)
            OnDrawListItem(Sender, ACanvas, Index, Selected, ARect, AImageIndex, Handled);
    };
    // Accept is passed on by reference; with no handler on the column it keeps the value the
    // editor gave it.
    E->OnAcceptListItem = [this](QObject *Sender, int Index, bool &Accept) {
        if (OnAcceptListItem)
            OnAcceptListItem(Sender, Index, Accept);
    };
    E->OnItemHint = [this](QObject *Sender, int Index, QString &AHint) {
        if (OnItemHint)
            OnItemHint(Sender, Index, AHint);
    };
    E->OnMeasureDropdownWidth = [this](QObject *Sender, int AWidth1, int AWidth2, int &AWidth) {
        if (OnMeasureDropdownWidth)
            OnMeasureDropdownWidth(Sender, AWidth1, AWidth2, AWidth);
    };
}

void TKDBComboBoxColumn::ChangeScale(int M, int D)
{
    TKDBTextColumn::ChangeScale(M, D);
    // Multiplies before dividing, as integer division would lose the fraction: 16 * 120 / 96 gives
    // 20, while 120 / 96 alone would be 1. A zero divisor leaves the height as it is.
    if (D != 0)
        ItemHeight = ItemHeight * M / D;
}

TKCustomEdit *TKDBComboBoxColumn::CreateCellEditor()
{
    return new TKComboBox;
}

TKColumnRender *TKDBComboBoxColumn::CreateColumnRender()
{
    return new TKDBComboBoxColumnRender(this);
}

TKColumnHandler *TKDBComboBoxColumn::CreateColumnHandler()
{
    return new TKDBComboBoxColumnHandler(this);
}

// ---- Button and colour -----------------------------------------------------------------------

TKDBButtonColumn::TKDBButtonColumn(QObject *AOwner) : TKDBTextColumn(AOwner) {}

void TKDBButtonColumn::Assign(const TKCustomColumn &Source)
{
    if (auto *S = qobject_cast<const TKDBButtonColumn *>(&Source)) {
        // The setter is reused for its repaint. A glyph that was already keyed has an alpha
        // channel, so it is not keyed a second time.
        SetGlyph(S->FGlyph);
        ScaleImages = S->ScaleImages;
        ImageIndex = S->ImageIndex;
        FImages = S->FImages;
    }
    TKDBTextColumn::Assign(Source);
}

void TKDBButtonColumn::SetGlyph(const QImage &Value)
{
    FGlyph = Value;
    // A null image has no pixel to read, and an image with an alpha channel already carries its
    // own transparency; both are stored unchanged.
    if (!FGlyph.isNull() && !FGlyph.hasAlphaChannel()) {
        // A plain bitmap: its bottom-left pixel is the colour that shows through.
        const QRgb Key = FGlyph.pixel(0, FGlyph.height() - 1);
        // The 32-bit format gives every pixel an alpha value and makes each scan line an array of
        // QRgb, which the cast below relies on.
        FGlyph = FGlyph.convertToFormat(QImage::Format_ARGB32);
        for (int Y = 0; Y < FGlyph.height(); ++Y) {
            auto *Line = reinterpret_cast<QRgb *>(FGlyph.scanLine(Y));
            // Colours are compared without their alpha byte, and a match becomes fully
            // transparent. This applies across the whole image, so the key colour also vanishes
            // inside the drawing.
            for (int X = 0; X < FGlyph.width(); ++X)
                if ((Line[X] & 0x00FFFFFF) == (Key & 0x00FFFFFF))
                    Line[X] = 0;
        }
    }
    Refresh(kgaBody);
}

void TKDBButtonColumn::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    Refresh(kgaBody);
}

void TKDBButtonColumn::ButtonClick(const QString &AText)
{
    if (OnButtonClick)
        OnButtonClick(this, AText);
}

void TKDBButtonColumn::BeginEditing()
{
    TKDBTextColumn::BeginEditing();
    auto *E = dynamic_cast<TKButtonEdit *>(Editor());
    if (!E)
        return;
    E->SetGlyph(FGlyph);
    E->SetScaleImages(ScaleImages);
    E->SetImages(FImages);
    E->SetImageIndex(ImageIndex);
    // The text is read from the editor at the moment of the click, so the handler sees what is
    // being typed and not the stored value. Capturing E is sound because the lambda is held by E
    // itself.
    E->OnButtonClick = [this, E](QObject *) { ButtonClick(E->AsValue()); };
}

TKCustomEdit *TKDBButtonColumn::CreateCellEditor()
{
    return new TKButtonEdit;
}

TKColumnRender *TKDBButtonColumn::CreateColumnRender()
{
    return new TKDBButtonColumnRender(this);
}

TKColumnHandler *TKDBButtonColumn::CreateColumnHandler()
{
    return new TKDBButtonColumnHandler(this);
}

// Only the drawing differs from the button column, whose handler is inherited. The class supplies
// no cell editor.
TKColumnRender *TKDBColorColumn::CreateColumnRender()
{
    return new TKDBColorColumnRender(this);
}

// ---- Number --------------------------------------------------------------------------------

TKDBCustomNumberColumn::TKDBCustomNumberColumn(QObject *AOwner) : TKDBCustomColumn(AOwner)
{
    SetColumnType(kctFloat);
    SetSortType(kstNumeric);
}

// Copies only what both number kinds share; mask, sign, range and step are left to each Assign.
void TKDBCustomNumberColumn::AssignNumberRules(const TKDBCustomNumberColumn &Source)
{
    EmptyCaption = Source.EmptyCaption;
    HideWhenZero = Source.HideWhenZero;
    Precision = Source.Precision;
    TextAfter = Source.TextAfter;
    TextBefore = Source.TextBefore;
}

QString TKDBCustomNumberColumn::FormatValue(const QString &Value, bool WithAffixes) const
{
    // Only whether Precision is above 0 is passed on, so 2 and 4 make the same call. The mask
    // comes from a virtual method, which is empty unless a derived column supplies one.
    return FormatNumberCellText(Value, Precision > 0, NumberMask(), HideWhenZero, EmptyCaption,
                                WithAffixes ? TextBefore : QString(), WithAffixes ? TextAfter : QString());
}

QString TKDBCustomNumberColumn::GetDisplayText(int ARow, const QString &Value)
{
    return TKDBCustomColumn::GetDisplayText(ARow, FormatValue(Value, true));
}

QString TKDBCustomNumberColumn::GetHintText(int ARow, const QString &Value)
{
    return TKDBCustomColumn::GetHintText(ARow, FormatValue(Value, false));
}

TKColumnRender *TKDBCustomNumberColumn::CreateColumnRender()
{
    return new TKDBNumberColumnRender(this);
}

void TKDBNumberColumn::Assign(const TKCustomColumn &Source)
{
    if (auto *S = qobject_cast<const TKDBNumberColumn *>(&Source)) {
        AssignNumberRules(*S);
        AllowNegative = S->AllowNegative;
        FormatMask = S->FormatMask;
    }
    TKDBCustomColumn::Assign(Source);
}

void TKDBNumberColumn::FieldUpdate(TField *AField)
{
    TKDBCustomColumn::FieldUpdate(AField);
    // Precision follows the field only in a linked column and only for floating-point storage;
    // otherwise the value already set stays. A float-stored field that is not a TFloatField sets
    // it to 0.
    if (AField && DBOptions().Contains(kdaLinkField) && StorageKindOf(AField->DataType()) == TStorageKind::Float)
        Precision = FieldPrecision(AField);
}

// Loads the sign rule and the decimals into the editor. With Precision 0 and the mask "$#,##0.00"
// the editor accepts 2 decimals; a Precision of 3 would win over the mask.
void TKDBNumberColumn::BeginEditing()
{
    TKDBCustomColumn::BeginEditing();
    if (auto *E = dynamic_cast<TKNumericEdit *>(Editor())) {
        E->SetAllowNegative(AllowNegative);
        // A money column without a precision of its own takes the decimals its mask shows:
        // an editor of whole numbers would refuse the cents the cell shows.
        E->SetPrecision(Precision > 0 ? Precision : MaskDecimals(FormatMask));
    }
}

TKCustomEdit *TKDBNumberColumn::CreateCellEditor()
{
    return new TKNumericEdit;
}

// ---- Number spin ---------------------------------------------------------------------------

void TKDBNumberSpinColumn::Assign(const TKCustomColumn &Source)
{
    if (auto *S = qobject_cast<const TKDBNumberSpinColumn *>(&Source)) {
        AssignNumberRules(*S);
        Max = S->Max;
        Min = S->Min;
        Step = S->Step;
    }
    TKDBCustomColumn::Assign(Source);
}

void TKDBNumberSpinColumn::FieldUpdate(TField *AField)
{
    TKDBCustomColumn::FieldUpdate(AField);
    // An unlinked column keeps the range and precision set by hand; in a linked one, every update
    // from a numeric field overwrites them.
    if (!AField || !DBOptions().Contains(kdaLinkField))
        return;
    // Fields here carry no value range of their own: 0 and 0 leave the spin edit unlimited.
    switch (StorageKindOf(AField->DataType())) {
    case TStorageKind::Float:
        Max = Min = 0;
        Precision = FieldPrecision(AField);
        break;
    // Whole-number fields allow no decimals, so a precision left from an earlier float field is
    // reset.
    case TStorageKind::Integer:
        Max = Min = 0;
        Precision = 0;
        break;
    default:
        break;
    }
}

void TKDBNumberSpinColumn::BeginEditing()
{
    TKDBCustomColumn::BeginEditing();
    // The settings are handed over each time editing begins, so a change to Max, Min or Step
    // counts from the next edit.
    if (auto *E = dynamic_cast<TKSpinEdit *>(Editor())) {
        E->SetMax(Max);
        E->SetMin(Min);
        E->SetPrecision(Precision);
        E->SetStep(Step);
    }
}

TKCustomEdit *TKDBNumberSpinColumn::CreateCellEditor()
{
    return new TKSpinEdit;
}

// ---- Check box -----------------------------------------------------------------------------

TKDBCheckBoxColumn::TKDBCheckBoxColumn(QObject *AOwner) : TKDBCustomColumn(AOwner)
{
    SetColumnType(kctBoolean);
    SetSortType(kstBoolean);
    SetDefaultValue(QString());
}

bool TKDBCheckBoxColumn::CheckVisibility(int ARow)
{
    // The box is visible unless a handler sets Allow to false for that row.
    bool Allow = true;
    if (OnCheckVisibility)
        OnCheckVisibility(this, ARow, Allow);
    return Allow;
}

void TKDBCheckBoxColumn::ApplyField(const QString &Value)
{
    // The false string may be empty: it is still what the screen asked to store.
    if (Field())
        Field()->SetAsString(Value);
}

bool TKDBCheckBoxColumn::FlagField(const QString &AGridText) const
{
    // True only for a bound string field of size 1 when the grid's text is longer than one
    // character and would not fit: "True" qualifies, "T" or "1" does not.
    const TField *F = Field();
    return F && (F->DataType() == ftString || F->DataType() == ftWideString || F->DataType() == ftFixedChar)
           && F->Size() == 1 && AGridText.size() > 1;
}

QString TKDBCheckBoxColumn::CheckedText() const
{
    // The grid's text is used unless it cannot fit the flag field. Checked and unchecked texts are
    // tested separately, so "True" and "0" give "Y" and "0".
    const QString Text = TKDBCustomColumn::CheckedText();
    return FlagField(Text) ? QStringLiteral("Y") : Text;
}

QString TKDBCheckBoxColumn::UncheckedText() const
{
    const QString Text = TKDBCustomColumn::UncheckedText();
    return FlagField(Text) ? QStringLiteral("N") : Text;
}

void TKDBCheckBoxColumn::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    Refresh(kgaBody);
}

TKColumnRender *TKDBCheckBoxColumn::CreateColumnRender()
{
    return new TKDBCheckBoxColumnRender(this);
}

TKColumnHandler *TKDBCheckBoxColumn::CreateColumnHandler()
{
    return new TKDBCheckBoxColumnHandler(this);
}

// ---- Image and graphic ---------------------------------------------------------------------

TKDBImageColumn::TKDBImageColumn(QObject *AOwner) : TKDBCustomColumn(AOwner)
{
    SetColumnType(kctInteger);
    SetSortType(kstNumeric);
}

void TKDBImageColumn::Assign(const TKCustomColumn &Source)
{
    if (auto *S = qobject_cast<const TKDBImageColumn *>(&Source)) {
        Transparent = S->Transparent;
        ScaleImages = S->ScaleImages;
        FImages = S->FImages;
    }
    TKDBCustomColumn::Assign(Source);
}

void TKDBImageColumn::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
    Refresh(kgaBody);
}

void TKDBImageColumn::DoDrawImage(int ACol, int ARow, QPainter &ACanvas, const QRect &ARect,
                                  const QList<QImage> &AImages, int &AIndex, bool &AEnabled)
{
    // The handler gets a temporary copy of the rectangle, so the caller's stays as it was. Changes
    // to AIndex and AEnabled go back to the caller, and without a handler both keep their values.
    if (OnDrawImage)
        OnDrawImage(this, ACol, ARow, ACanvas, QRect(ARect), AImages, AIndex, AEnabled);
}

TKColumnRender *TKDBImageColumn::CreateColumnRender()
{
    return new TKDBImageColumnRender(this);
}

TKDBGraphicColumn::TKDBGraphicColumn(QObject *AOwner) : TKDBCustomColumn(AOwner)
{
    SetColumnType(kctGraphic);
    SetSortType(kstAlphabetic);
    SetDefaultValue(QString());
}

// Like the margin and stretch setters below, this does not compare with the old value, so each
// call asks for a repaint of the body.
void TKDBGraphicColumn::SetBorderWidth(int Value)
{
    FBorderWidth = Value;
    Refresh(kgaBody);
}

void TKDBGraphicColumn::SetMargin(int Value)
{
    FMargin = Value;
    Refresh(kgaBody);
}

void TKDBGraphicColumn::SetStretch(bool Value)
{
    FStretch = Value;
    Refresh(kgaBody);
}

TKColumnRender *TKDBGraphicColumn::CreateColumnRender()
{
    return new TKDBGraphicColumnRender(this);
}
