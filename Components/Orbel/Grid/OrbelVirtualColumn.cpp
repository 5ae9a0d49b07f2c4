/*
 * Turns the stored text of grid cells into what a column displays, hints and edits, with one class
 * per kind of column. Display text goes through the kind's own conversion and then up the parent
 * classes, so a date or drop-down value also picks up the text column's caption and affixes, while
 * their hints skip that step. Columns act as factories for their editors, renders and handlers,
 * and BeginEditing copies column settings into the editor once the inherited call has run.
 * Questions to the screen start from a default answer that an assigned event may change. Cell
 * values stay strings throughout, so the number and date readers at the bottom of each path decide
 * what counts as readable.
 */
#include "Grid/OrbelVirtualColumn.h"

#include "Calendar/OrbelCalendars.h"
#include "DateUtils.h"
#include "DisplayScale.h"
#include "Editors/OrbelEdits.h"
#include "FieldFormat.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelColumnHandlers.h"
#include "Grid/OrbelCustomGridControl.h"
#include "Grid/OrbelRenders.h"
#include "ListControls/OrbelComboBox.h"

#include <QFontMetrics>
#include <cmath>
#include <QLocale>
#include <QPainter>

namespace {
// A cell text read as a number: the workstation's form first, then plain.
bool ReadFloat(const QString &Text, double &Value)
{
    // The order decides how a text valid in both forms is read: the second reading is tried only
    // when the first refuses.
    if (FieldFormat::ParseFloat(Text, Value))
        return true;
    bool Ok = false;
    // A failed conversion leaves 0 in Value, which looks like a real zero, so callers must test
    // the result before using it. This reading also accepts words such as "inf" and "nan".
    Value = QLocale::c().toDouble(Text.trimmed(), &Ok);
    return Ok;
}

// Accepts plain decimal digits with an optional sign and nothing else around them but blanks. "12"
// passes, while "12.0", "1,200" and an empty text fail, and so does a number too large for 64
// bits.
bool ReadInteger(const QString &Text, qint64 &Value)
{
    bool Ok = false;
    Value = Text.trimmed().toLongLong(&Ok);
    return Ok;
}
} // namespace

// ---- Text ----------------------------------------------------------------------------------

TKColumnContent TKTextColumn::ContentKind() const
{
    // The object name has priority; the header caption is consulted only when the name gives no
    // known kind. Renaming a column object can therefore change the result even though its caption
    // stays the same.
    const TKColumnContent ByName = KColumnContentByName(objectName());
    return ByName != TKColumnContent::Other ? ByName : KColumnContentByName(Header()->Caption());
}

TKTextColumn::TKTextColumn(QObject *AOwner) : TKCustomColumn(AOwner)
{
    // The date and drop-down columns derive from this class, so these settings are their starting
    // point too. A derived constructor runs later and may replace them, as the date column does
    // with type and sort.
    SetColumnType(kctText);
    SetSortType(kstAlphabetic);
    SetDefaultValue(QString());
    SetOptions(Options() + kcoShowTextFitHint);
}

void TKTextColumn::Assign(const TKCustomColumn &Source)
{
    // A source of another kind fails the cast: the fields of this class then keep their values and
    // only the inherited part is taken over.
    if (auto *S = dynamic_cast<const TKTextColumn *>(&Source)) {
        FEmptyCaption = S->FEmptyCaption;
        FTextBefore = S->FTextBefore;
        FTextAfter = S->FTextAfter;
        FStripLineFeed = S->FStripLineFeed;
    }
    TKCustomColumn::Assign(Source);
}

// Measures the text exactly as given, with the font set on the painter, so the caller must select
// the cell font first. No caption or affix is added here.
int TKTextColumn::GetCellBestFit(QPainter &ACanvas, const QString &Value)
{
    return ACanvas.fontMetrics().horizontalAdvance(Value) + 5;
}

QString TKTextColumn::GetDisplayText(int ARow, const QString &Value)
{
    QString Text;
    // The caption for an empty cell stands alone, without the affixes. Derived columns rely on
    // this by passing an empty string when they have nothing to show.
    if (Value.isEmpty()) {
        Text = FEmptyCaption;
    } else {
        Text = Value;
        // Only the pair of carriage return and line feed becomes a blank; a single line feed
        // stays. The affixes are joined afterwards, so line breaks inside them are kept.
        if (FStripLineFeed)
            Text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        // This kind has always put TextAfter in front and TextBefore behind.
        Text = FTextAfter + Text + FTextBefore;
    }
    return TKCustomColumn::GetDisplayText(ARow, Text);
}

TKCustomEdit *TKTextColumn::CreateCellEditor()
{
    return new TKTextEdit;
}

TKColumnRender *TKTextColumn::CreateColumnRender()
{
    return new TKTextColumnRender(this);
}

// ---- Number --------------------------------------------------------------------------------

TKNumberColumn::TKNumberColumn(QObject *AOwner) : TKCustomColumn(AOwner)
{
    SetColumnType(kctFloat);
    SetSortType(kstNumeric);
}

void TKNumberColumn::Assign(const TKCustomColumn &Source)
{
    if (auto *S = dynamic_cast<const TKNumberColumn *>(&Source)) {
        FAllowNegative = S->FAllowNegative;
        FPrecision = S->FPrecision;
        FEmptyCaption = S->FEmptyCaption;
        FFormatMask = S->FFormatMask;
        FTextBefore = S->FTextBefore;
        FTextAfter = S->FTextAfter;
        FHideWhenZero = S->FHideWhenZero;
    }
    TKCustomColumn::Assign(Source);
}

void TKNumberColumn::SetEmptyCaption(const QString &Value)
{
    // An unchanged value returns early, so setting the same text again causes no repaint. The
    // other setters of this column follow the same pattern.
    if (FEmptyCaption == Value)
        return;
    FEmptyCaption = Value;
    Refresh(kgaBody);
}

void TKNumberColumn::SetFormatMask(const QString &Value)
{
    if (FFormatMask == Value)
        return;
    FFormatMask = Value;
    Refresh(kgaBody);
}

void TKNumberColumn::SetTextBefore(const QString &Value)
{
    if (FTextBefore == Value)
        return;
    FTextBefore = Value;
    Refresh(kgaBody);
}

void TKNumberColumn::SetTextAfter(const QString &Value)
{
    if (FTextAfter == Value)
        return;
    FTextAfter = Value;
    Refresh(kgaBody);
}

void TKNumberColumn::SetHideWhenZero(bool Value)
{
    if (FHideWhenZero == Value)
        return;
    FHideWhenZero = Value;
    Refresh(kgaBody);
}

// Has two paths: a fractional one, taken for AsFloat or whenever a mask is set, and a whole number
// one. On both, empty input and a hidden zero give EmptyCaption without affixes, and unreadable
// text gives an empty string, also without affixes.
QString FormatNumberCellText(const QString &Value, bool AsFloat, const QString &FormatMask, bool HideWhenZero,
                             const QString &EmptyCaption, const QString &Before, const QString &After)
{
    if (Value.isEmpty())
        return EmptyCaption;
    // A mask decides the decimals whatever the precision: a money column must never show
    // cents as nothing.
    if (AsFloat || !FormatMask.isEmpty()) {
        double X = 0;
        if (!ReadFloat(Value, X))
            return QString();
        // The test is on the exact value before formatting. A value of 0.001 is not hidden, even
        // if the mask leaves no visible digit of it.
        if (HideWhenZero && X == 0)
            return EmptyCaption;
        // Without a mask the shortest digits that read back to the same number are used, so 0.1
        // stays 0.1. The column's precision does not limit the decimals here.
        return Before +
               // The program's number format (that of FormatSettings), not the desktop's.
               (FormatMask.isEmpty() ? QLocale(QLocale::English, QLocale::UnitedStates).toString(X, 'g', QLocale::FloatingPointShortest)
                                     : FieldFormat::FormatFloat(FormatMask, X)) +
               After;
    }
    qint64 N = 0;
    // Reading as an integer first keeps every digit of large numbers. 9007199254740993 survives
    // this way, but would lose its last digit on a detour through double.
    if (!ReadInteger(Value, N)) {
        // A column of whole numbers shows a stored fraction rounded, never blank.
        double X = 0;
        // The limit lies just below 2 to the power of 53 (about 9.007e15), up to which a double
        // holds every whole number exactly, and it keeps the rounding far from overflow. The
        // finite test is needed for NaN, which would slip through the size comparison.
        if (!ReadFloat(Value, X) || !std::isfinite(X) || std::abs(X) > 9e15)
            return QString();
        N = qRound64(X);
    }
    // Here the test follows the rounding, unlike on the fractional path. A stored "0.4" becomes 0
    // and is hidden, while "2.7" becomes 3 and is shown.
    if (HideWhenZero && N == 0)
        return EmptyCaption;
    return Before + QString::number(N) + After;
}

// Precision counts only as zero or not zero: zero selects the whole number path unless a mask is
// set. The actual number of decimals goes to the editor in BeginEditing.
QString TKNumberColumn::FormatValue(const QString &Value, bool WithAffixes) const
{
    return FormatNumberCellText(Value, FPrecision != 0, FFormatMask, FHideWhenZero, FEmptyCaption,
                                WithAffixes ? FTextBefore : QString(), WithAffixes ? FTextAfter : QString());
}

QString TKNumberColumn::GetDisplayText(int ARow, const QString &Value)
{
    return TKCustomColumn::GetDisplayText(ARow, FormatValue(Value, true));
}

QString TKNumberColumn::GetHintText(int ARow, const QString &Value)
{
    // The hint shows the bare number without affixes, but a mask, a hidden zero and the empty
    // caption act as in the cell.
    return TKCustomColumn::GetHintText(ARow, FormatValue(Value, false));
}

void TKNumberColumn::BeginEditing()
{
    TKCustomColumn::BeginEditing();
    // The editor is fetched after the inherited call, which has to come first. The cast skips
    // these settings when there is no editor or it is of another kind.
    if (auto *E = dynamic_cast<TKNumericEdit *>(Editor())) {
        E->SetPrecision(FPrecision);
        E->SetAllowNegative(FAllowNegative);
    }
}

TKCustomEdit *TKNumberColumn::CreateCellEditor()
{
    return new TKNumericEdit;
}

TKColumnRender *TKNumberColumn::CreateColumnRender()
{
    return new TKNumericColumnRender(this);
}

// ---- Date ----------------------------------------------------------------------------------

TKDateColumn::TKDateColumn(QObject *AOwner) : TKTextColumn(AOwner)
{
    // Runs after the text column's constructor and replaces its type and sort; the empty default
    // value and the text fit hint option remain.
    SetColumnType(kctDate);
    SetSortType(kstDate);
}

void TKDateColumn::SetDisplayFormat(const QString &Value)
{
    if (FDisplayFormat == Value)
        return;
    FDisplayFormat = Value;
    Refresh(kgaBody);
}

void TKDateColumn::SetHideWhenEmpty(bool Value)
{
    if (FHideWhenEmpty == Value)
        return;
    FHideWhenEmpty = Value;
    Refresh(kgaBody);
}

void TKDateColumn::SetDateEmptyCaption(const QString &Value)
{
    if (FDateEmptyCaption == Value)
        return;
    FDateEmptyCaption = Value;
    Refresh(kgaBody);
}

// Tries a written date first, then a plain day number such as "45000.5". A true result means the
// text was readable, not that the date is valid, so ConvertDate still checks validity. After
// false, Value must not be used.
bool TKDateColumn::ReadDateTime(const QString &Text, QDateTime &Value)
{
    Value = QDateTime();
    if (FieldFormat::ParseDateTime(Text.trimmed(), Value))
        return true;
    double Day = 0;
    bool Ok = false;
    Day = QLocale::c().toDouble(Text.trimmed(), &Ok);
    if (!Ok)
        return false;
    Value = DayNumberToDateTime(Day);
    return true;
}

QString TKDateColumn::ConvertDate(const QString &Value) const
{
    // An empty cell is not a zero date. It gives an empty string, which the text column then
    // replaces with its own FEmptyCaption, whereas FDateEmptyCaption belongs to dates that were
    // read but are zero.
    if (Value.isEmpty())
        return QString();
    QDateTime D;
    if (!ReadDateTime(Value, D))
        return QString();
    // An invalid date counts as zero, just like day number 0. Validity is tested first, so an
    // invalid value never reaches the conversion to a day number.
    const bool Zero = !D.isValid() || DateTimeToDayNumber(D) == 0;
    if (Zero && FHideWhenEmpty)
        return FDateEmptyCaption;
    // Reached by an invalid date when zero dates are not hidden. It is shown as day 0, or as
    // ZeroDate at midnight if day 0 itself converts to an invalid value, so the formatting below
    // has a date to work on.
    if (!D.isValid())
        D = DayNumberToDateTime(0).isValid() ? DayNumberToDateTime(0) : QDateTime(ZeroDate(), QTime(0, 0));
    // Without a display format only the date part is shown and the time of day is dropped; a
    // format receives both.
    return FDisplayFormat.isEmpty() ? FieldFormat::DisplayDate(D.date()) : FieldFormat::FormatDateTime(FDisplayFormat, D);
}

QString TKDateColumn::GetDisplayText(int ARow, const QString &Value)
{
    return TKTextColumn::GetDisplayText(ARow, ConvertDate(Value));
}

QString TKDateColumn::GetHintText(int ARow, const QString &Value)
{
    // Goes straight to the base column, past the text column, so the hint carries neither affixes
    // nor FEmptyCaption.
    return TKCustomColumn::GetHintText(ARow, ConvertDate(Value));
}

TKCustomEdit *TKDateColumn::CreateCellEditor()
{
    return new TKCalendarEdit;
}

TKColumnRender *TKDateColumn::CreateColumnRender()
{
    return new TKDateColumnRender(this);
}

// ---- Drop-down list ------------------------------------------------------------------------

TKComboBoxColumn::TKComboBoxColumn(QObject *AOwner) : TKTextColumn(AOwner) {}

void TKComboBoxColumn::Assign(const TKCustomColumn &Source)
{
    if (auto *S = dynamic_cast<const TKComboBoxColumn *>(&Source)) {
        FStyle = S->FStyle;
        FDisplayMode = S->FDisplayMode;
        DropdownColor = S->DropdownColor;
        DropDownCount = S->DropDownCount;
        DropDownWidth = S->DropDownWidth;
        DropDownHighlightColor = S->DropDownHighlightColor;
        ColumnWidth = S->ColumnWidth;
        FParseHTMLTags = S->FParseHTMLTags;
        FItemHeight = S->FItemHeight;
        FImages = S->FImages;
        FImageIndex = S->FImageIndex;
        FItems = S->FItems;
    }
    TKTextColumn::Assign(Source);
}

void TKComboBoxColumn::SetDisplayMode(TKDisplayMode Value)
{
    if (FDisplayMode == Value)
        return;
    FDisplayMode = Value;
    Refresh(kgaNone);
}

// Finds the shown name for a stored value in items of the form name=value, where the name may
// carry further parts after a bar. For "Open|x=1" and the value "1", the name is "Open|x" and the
// result "Open". The comparison is exact, including case and blanks, the first match wins, and no
// match gives an empty string.
QString TKComboBoxColumn::LookupText(const QString &Value) const
{
    for (const QString &Item : FItems) {
        // The split is at the first equals sign, so a value may contain further ones but a name
        // cannot. An item without the sign has an empty value, and the two callers here never look
        // up an empty value.
        const int Eq = Item.indexOf(QLatin1Char('='));
        const QString Name = Eq < 0 ? Item : Item.left(Eq);
        const QString ItemValue = Eq < 0 ? QString() : Item.mid(Eq + 1);
        if (ItemValue != Value)
            continue;
        QString Text = Name;
        const int Bar = Text.indexOf(QLatin1Char('|'));
        if (Bar >= 0)
            Text.truncate(Bar);
        if (FParseHTMLTags)
            Text = StripMarkupTags(Text);
        return Text;
    }
    return QString();
}

QString TKComboBoxColumn::GetDisplayText(int ARow, const QString &Value)
{
    QString Text;
    // With kbsText the cell holds the shown text itself; the other styles hold a value to look up.
    // A value missing from the list ends up as an empty string and so shows the empty caption.
    if (!Value.isEmpty())
        Text = FStyle == TKComboColumnStyle::kbsText ? Value : LookupText(Value);
    return TKTextColumn::GetDisplayText(ARow, Text);
}

QString TKComboBoxColumn::GetHintText(int ARow, const QString &Value)
{
    QString Text;
    if (!Value.isEmpty())
        Text = FStyle == TKComboColumnStyle::kbsText ? Value : LookupText(Value);
    return TKCustomColumn::GetHintText(ARow, Text);
}

void TKComboBoxColumn::BeginEditing()
{
    TKTextColumn::BeginEditing();
    auto *E = dynamic_cast<TKComboBox *>(Editor());
    if (!E)
        return;
    // The column's settings are handed over each time editing begins, so a change made on the
    // column while the editor is open does not reach the editor from here.
    E->ClearValue();
    E->SetItems(FItems);
    E->SetImages(FImages);
    E->SetImageIndex(FImageIndex);
    E->SetDropdownColor(DropdownColor);
    E->SetDropdownCount(DropDownCount);
    E->SetDropdownWidth(DropDownWidth);
    E->SetDropdownBorderColor(DropDownBorderColor);
    E->SetItemHeight(FItemHeight);
    E->SetItemHighlightColor(DropDownHighlightColor);
    // The column and the editor have separate enumerations with the same names. Mapping them case
    // by case keeps this independent of their numeric order; a new style needs a case here.
    switch (FStyle) {
    case TKComboColumnStyle::kbsDropdown:
        E->SetStyle(kbsDropdown);
        break;
    case TKComboColumnStyle::kbsDropdownList:
        E->SetStyle(kbsDropdownList);
        break;
    case TKComboColumnStyle::kbsText:
        E->SetStyle(kbsText);
        break;
    }
    E->SetParseHTMLTags(FParseHTMLTags);
    // The list's events are the column's while its editor is open.
    E->OnListSource = [this](QObject *, TStrings *AListSource) {
        // The column's event is looked up when the list asks, not when editing begins, so a
        // handler assigned later still takes effect. These functions hold a pointer to the column,
        // which must outlive their use.
        if (OnListSource)
            OnListSource(this, AListSource);
    };
    // The senders differ: item hints and item drawing report the editor, while the list source and
    // width events report the column. Handlers that cast the sender depend on this.
    E->OnItemHint = [this, E](QObject *, int Index, QString &AHint) {
        if (OnItemHint)
            OnItemHint(E, Index, AHint);
    };
    E->OnDrawListItem = [this, E](QObject *, QPainter &ACanvas, int Index, bool Selected, QRect &ARect,
                                  int &ImageIndex, bool &Handled) {
        if (OnDrawListItem)
            OnDrawListItem(E, ACanvas, Index, Selected, ARect, ImageIndex, Handled);
    };
    E->OnMeasureDropdownWidth = [this](QObject *, int AWidth1, int AWidth2, int &AWidth) {
        if (OnMeasureDropdownWidth)
            OnMeasureDropdownWidth(this, AWidth1, AWidth2, AWidth);
    };
}

void TKComboBoxColumn::ChangeScale(int M, int D)
{
    TKTextColumn::ChangeScale(M, D);
    // An equal M and D means no change of scale, so the height is left untouched.
    if (M != D)
        FItemHeight = KMulDiv(FItemHeight, M, D);
}

TKCustomEdit *TKComboBoxColumn::CreateCellEditor()
{
    return new TKComboBox;
}

TKColumnRender *TKComboBoxColumn::CreateColumnRender()
{
    return new TKComboBoxColumnRender(this);
}

// ---- Check box -----------------------------------------------------------------------------

TKCheckBoxColumn::TKCheckBoxColumn(QObject *AOwner) : TKCustomColumn(AOwner)
{
    SetColumnType(kctBoolean);
    SetSortType(kstBoolean);
    SetDefaultValue(QString());
}

void TKCheckBoxColumn::SetImages(const QList<QImage> &Value)
{
    FImages = Value;
}

bool TKCheckBoxColumn::CheckVisibility(int ARow)
{
    // A box is visible unless a handler clears the flag for that row.
    bool Allow = true;
    if (OnCheckVisibility)
        OnCheckVisibility(this, ARow, Allow);
    return Allow;
}

TKColumnRender *TKCheckBoxColumn::CreateColumnRender()
{
    return new TKCheckBoxColumnRender(this);
}

// ---- Image ---------------------------------------------------------------------------------

TKImageColumn::TKImageColumn(QObject *AOwner) : TKCustomColumn(AOwner)
{
    SetColumnType(kctImage);
    SetSortType(kstNumeric);
    // Cells sort as numbers here, and the default "-1" reads as a number where an empty string
    // would not.
    SetDefaultValue(QStringLiteral("-1"));
}

void TKImageColumn::Assign(const TKCustomColumn &Source)
{
    if (auto *S = dynamic_cast<const TKImageColumn *>(&Source)) {
        FScaleImages = S->FScaleImages;
        Transparent = S->Transparent;
        FImages = S->FImages;
    }
    TKCustomColumn::Assign(Source);
}

void TKImageColumn::SetImages(const QList<QImage> &Value)
{
    // There is no test for an unchanged list as in SetScaleImages, since comparing would go
    // through the pixels of the images; every call refreshes.
    FImages = Value;
    Refresh(kgaBody);
}

void TKImageColumn::SetScaleImages(bool Value)
{
    if (FScaleImages == Value)
        return;
    FScaleImages = Value;
    Refresh(kgaBody);
}

// AIndex and AEnabled are passed by reference, so a handler can choose another image or state for
// the cell. Without a handler the caller's values stand.
void TKImageColumn::DoDrawImage(int ACol, int ARow, QPainter &ACanvas, const QRect &ARect,
                                const QList<QImage> &AImages, int &AIndex, bool &AEnabled)
{
    if (OnDrawImage) {
        const QRect R = ARect;
        OnDrawImage(this, ACol, ARow, ACanvas, R, AImages, AIndex, AEnabled);
    }
}

TKColumnRender *TKImageColumn::CreateColumnRender()
{
    return new TKImageColumnRender(this);
}

// ---- Markup text ---------------------------------------------------------------------------

TKHTMLColumn::TKHTMLColumn(QObject *AOwner) : TKCustomColumn(AOwner)
{
    SetColumnType(kctText);
}

void TKHTMLColumn::SetTagBefore(const QString &Value)
{
    if (FTagBefore == Value)
        return;
    FTagBefore = Value;
    Refresh(kgaNone);
}

void TKHTMLColumn::SetTagAfter(const QString &Value)
{
    if (FTagAfter == Value)
        return;
    FTagAfter = Value;
    Refresh(kgaNone);
}

TKColumnRender *TKHTMLColumn::CreateColumnRender()
{
    auto *R = new TKHTMLColumnRender(this);
    // Screens handle the colour question on the column; the render is the sender.
    R->OnHTMLFontColor = [this](QObject *Sender, QPainter &ACanvas, int ARow, const QRect &ARect, QString &AColor) {
        // Without a handler on the column, AColor stays as the render passed it. The function
        // holds the column's pointer, so the render must not call it after the column is gone.
        if (OnHTMLFontColor)
            OnHTMLFontColor(Sender, ACanvas, ARow, ARect, AColor);
    };
    return R;
}

// ---- Tree ----------------------------------------------------------------------------------

TKTreeColumn::TKTreeColumn(QObject *AOwner) : TKCustomColumn(AOwner)
{
    SetColumnType(kctText);
}

void TKTreeColumn::SetExpandImageIndex(int Value)
{
    if (FExpandImageIndex == Value)
        return;
    FExpandImageIndex = Value;
    Refresh(kgaBody);
}

void TKTreeColumn::SetCollaspeImageIndex(int Value)
{
    if (FCollaspeImageIndex == Value)
        return;
    FCollaspeImageIndex = Value;
    Refresh(kgaBody);
}

void TKTreeColumn::SetScaleImages(bool Value)
{
    if (FScaleImages == Value)
        return;
    FScaleImages = Value;
    Refresh(kgaBody);
}

void TKTreeColumn::SetShowLines(bool Value)
{
    if (FShowLines == Value)
        return;
    FShowLines = Value;
    Refresh(kgaBody);
}

bool TKTreeColumn::AllowExpand(int ARow)
{
    // Expanding is permitted unless a handler refuses it for the row.
    bool Allow = true;
    if (OnBeforeExpand)
        OnBeforeExpand(this, ARow, Allow);
    return Allow;
}

bool TKTreeColumn::CheckVisibility(int AChildCount, int ARow)
{
    // The child count gives only the first answer and a handler may overrule it either way, for
    // example to show the box on a row whose count is still 0.
    bool Allow = AChildCount > 0;
    if (OnCheckVisibility)
        OnCheckVisibility(this, ARow, Allow);
    return Allow;
}

// Places the square expand box: indented by level, centred vertically. At scale 1, a cell at x 10,
// y 40 with height 21 and level 2 gives left 10 + 2 * 16 = 42 and top 40 + (21 - 15) / 2 = 43, 15
// pixels wide and high. The cell width is not considered, so a deep level can lie beyond the right
// edge.
QRect TKTreeColumn::GetTreeBoxRect(const QRect &ARect, int ALevel) const
{
    const TKCustomGridControl *G = Grid();
    // A column not yet in a grid has no scale to ask for and uses 1.
    const float F = G ? G->ScaleFactor() : 1.0f;
    const int Size = ScaleByFactor(15, F), Indent = ScaleByFactor(16, F);
    const int Left = ARect.x() + ALevel * Indent;
    const int Top = ARect.y() + (ARect.height() - Size) / 2;
    return QRect(Left, Top, Size, Size);
}

TKColumnRender *TKTreeColumn::CreateColumnRender()
{
    return new TKTreeColumnRender(this);
}

// ---- Virtual -------------------------------------------------------------------------------

TKVirtualColumn::TKVirtualColumn(QObject *AOwner) : TKCustomColumn(AOwner)
{
    SetColumnType(kctVirtual);
    SetDefaultValue(QString());
    SetOptions(Options() + kcoShowTextFitHint);
}

void TKVirtualColumn::Assign(const TKCustomColumn &Source)
{
    TKCustomColumn::Assign(Source);
    if (auto *S = dynamic_cast<const TKVirtualColumn *>(&Source)) {
        TextBefore = S->TextBefore;
        TextAfter = S->TextAfter;
        AutoExecute = S->AutoExecute;
    }
}

void TKVirtualColumn::DoGetText(int ACol, int ARow, QString &Value)
{
    // Value is both input and output: without a handler it stays as the caller set it.
    if (OnGetText)
        OnGetText(this, ACol, ARow, Value);
}

void TKVirtualColumn::DoSetText(int ACol, int ARow, const QString &Value)
{
    // The column stores nothing itself, so without a handler the new text goes nowhere from here.
    if (OnSetText)
        OnSetText(this, ACol, ARow, Value);
}

TKCustomEdit *TKVirtualColumn::CreateCellEditor()
{
    return new TKTextEdit;
}

TKColumnRender *TKVirtualColumn::CreateColumnRender()
{
    return new TKVirtualColumnRender(this);
}

void TKVirtualColumnRender::Paint(QPainter &ACanvas, int, const QRect &ARect, const QString &AText, QObject *)
{
    auto *C = dynamic_cast<TKVirtualColumn *>(FColumn);
    // Empty text draws nothing, so the affixes never appear on their own.
    if (!C || AText.isEmpty())
        return;
    // The affixes are joined only while painting, with TextBefore in front, which is the reverse
    // of the text column's order.
    DrawCellText(ACanvas, C->TextBefore + AText + C->TextAfter, GetTextRect(ARect));
}

// ---- Cell handlers ---------------------------------------------------------------------------

TKColumnHandler *TKDateColumn::CreateColumnHandler()
{
    // A date column is also a text column; this override gives it its own handler in place of the
    // inherited choice.
    return new TKDateColumnHandler(this);
}

TKColumnHandler *TKComboBoxColumn::CreateColumnHandler()
{
    return new TKComboBoxColumnHandler(this);
}

TKColumnHandler *TKCheckBoxColumn::CreateColumnHandler()
{
    return new TKCheckBoxColumnHandler(this);
}

TKColumnHandler *TKTreeColumn::CreateColumnHandler()
{
    return new TKTreeColumnHandler(this);
}
