#include "Grid/OrbelDBColumns.h"

#include "DB.h"
#include "DateUtils.h"
#include "Editors/OrbelEdits.h"
#include "FieldFormat.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelDBGrid.h"
#include "Grid/OrbelDBRenders.h"
#include "Grid/OrbelVirtualColumn.h"

#include <QLocale>


// ---- Base ----------------------------------------------------------------------------------

TKDBCustomColumn::TKDBCustomColumn(QObject *AOwner) : TKCustomColumn(AOwner) {}

TKDBGrid *TKDBCustomColumn::DBGrid() const
{
    return qobject_cast<TKDBGrid *>(Grid());
}

void TKDBCustomColumn::SetFieldName(const QString &Value)
{
    if (FFieldName == Value)
        return;
    TKDBGrid *G = DBGrid();
    if (!G) {
        FFieldName = Value;
        return;
    }
    TField *F = nullptr;
    if (!Value.isEmpty() && G->DataLink()->DataSet())
        F = G->DataLink()->DataSet()->FindField(Value);
    FFieldName = Value;
    SetField(F);
}

void TKDBCustomColumn::SetField(TField *Value)
{
    // A caption that only mirrored the old field's name follows the new field.
    if (FField && Header()->Caption() == FField->DisplayName())
        Header()->SetCaption(QString());
    FField = Value;
    if (FField) {
        FFieldName = FField->FieldName();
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
    if (Value.Contains(kdaLinkField))
        FieldUpdate(FField);
}

void TKDBCustomColumn::FieldUpdate(TField *AField)
{
    if (!AField)
        return;
    if (Header()->Caption().isEmpty())
        Header()->SetCaption(AField->DisplayName());
    if (FDBOptions.Contains(kdaLinkField)) {
        SetAlignment(TAlignment(int(AField->Alignment())));
        SetVisible(AField->Visible());
    }
}

bool TKDBCustomColumn::GetIsFieldEditable() const
{
    if (!FField || !FField->CanModify())
        return false;
    const TFieldType T = FField->DataType();
    return !FField->IsBlob() || T == ftMemo || T == ftWideMemo;
}

TKColumnState TKDBCustomColumn::ColumnState() const
{
    if (Enabled() && IsFieldEditable() && ColumnStyle().Contains(kcsCanEdit) && Options().Contains(kcoCanEdit))
        return {kceEditable};
    return {};
}

void TKDBCustomColumn::ApplyField(const QString &Value)
{
    if (!FField)
        return;
    if (Value.isEmpty())
        FField->Clear();
    else
        FField->SetAsString(Value);
}

// ---- Collection ----------------------------------------------------------------------------

TKDBCustomColumn *TKDBColumns::Add(TKColumnClass ColumnClass, bool AutoDelete)
{
    auto *C = qobject_cast<TKDBCustomColumn *>(TKColumns::Add(ColumnClass));
    if (C && AutoDelete) {
        TKColumnDBOptions O = C->DBOptions();
        O.Include(kdaAutoDelete);
        C->SetDBOptions(O);
    }
    return C;
}

void TKDBColumns::AddColumn(TKDBCustomColumn *AColumn, bool AutoDelete)
{
    if (AutoDelete) {
        TKColumnDBOptions O = AColumn->DBOptions();
        O.Include(kdaAutoDelete);
        AColumn->SetDBOptions(O);
    }
    TKColumns::AddColumn(AColumn);
}

// ---- Text ----------------------------------------------------------------------------------

TKDBTextColumn::TKDBTextColumn(QObject *AOwner) : TKDBCustomColumn(AOwner)
{
    SetColumnType(kctText);
    SetSortType(kstAlphabetic);
    SetDefaultValue(QString());
    TKColumnOptions O = Options();
    O.Include(kcoShowTextFitHint);
    SetOptions(O);
}

void TKDBTextColumn::Assign(const TKCustomColumn &Source)
{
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
    if (Value.isEmpty())
        return EmptyCaption;
    QString Text = Value;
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

namespace {
// Ten digits as (999) 999-9999; anything else stays as typed.
QString FormatPhoneText(const QString &Value)
{
    QString D;
    for (QChar C : Value)
        if (C.isDigit())
            D += C;
    if (D.size() != 10)
        return Value;
    return QStringLiteral("(%1) %2-%3").arg(D.left(3), D.mid(3, 3), D.mid(6));
}
} // namespace

QString TKDBPhoneColumn::GetDisplayText(int ARow, const QString &Value)
{
    return TKDBCustomColumn::GetDisplayText(ARow, TextRules(Value.isEmpty() ? Value : FormatPhoneText(Value)));
}

QString TKDBPhoneColumn::GetHintText(int ARow, const QString &Value)
{
    return TKDBCustomColumn::GetHintText(ARow, Value.isEmpty() ? EmptyCaption : FormatPhoneText(Value));
}

// ---- Date ----------------------------------------------------------------------------------

TKDBDateColumn::TKDBDateColumn(QObject *AOwner) : TKDBTextColumn(AOwner)
{
    SetColumnType(kctDate);
    SetSortType(kstDate);
}

QString TKDBDateColumn::FormatDate(const QString &Value) const
{
    if (Value.isEmpty())
        return QString();
    QDateTime D;
    if (!FieldFormat::ParseDateTime(Value.trimmed(), D))
        return QString();
    if ((!D.isValid() || DateTimeToDayNumber(D) == 0) && HideWhenEmpty)
        return DateEmptyCaption;
    if (!D.isValid())
        return QString();
    return FieldFormat::FormatDateTime(DisplayFormat.isEmpty() ? FieldFormat::ShortDateFormat : DisplayFormat, D);
}

QString TKDBDateColumn::GetDisplayText(int ARow, const QString &Value)
{
    return TKDBCustomColumn::GetDisplayText(ARow, TextRules(FormatDate(Value)));
}

QString TKDBDateColumn::GetHintText(int ARow, const QString &Value)
{
    return TKDBCustomColumn::GetHintText(ARow, Value.isEmpty() ? DateEmptyCaption : FormatDate(Value));
}

TKColumnRender *TKDBDateColumn::CreateColumnRender()
{
    return new TKDBTextColumnRender(this);
}

// ---- Combo box -----------------------------------------------------------------------------

TKDBComboBoxColumn::TKDBComboBoxColumn(QObject *AOwner) : TKDBTextColumn(AOwner) {}

void TKDBComboBoxColumn::Assign(const TKCustomColumn &Source)
{
    if (auto *S = qobject_cast<const TKDBComboBoxColumn *>(&Source)) {
        Style = S->Style;
        DisplayMode = S->DisplayMode;
        DropDownCount = S->DropDownCount;
        DropDownWidth = S->DropDownWidth;
        ParseHTMLTags = S->ParseHTMLTags;
        ItemHeight = S->ItemHeight;
        Items = S->Items;
    }
    TKDBTextColumn::Assign(Source);
}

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
    const QString Text = Style == TKDBComboStyle::kbsText ? Value : LookupText(Value);
    return TKDBCustomColumn::GetDisplayText(ARow, TextRules(Text));
}

QString TKDBComboBoxColumn::GetHintText(int ARow, const QString &Value)
{
    return TKDBCustomColumn::GetHintText(ARow, Style == TKDBComboStyle::kbsText ? Value : LookupText(Value));
}

void TKDBComboBoxColumn::ChangeScale(int M, int D)
{
    TKDBTextColumn::ChangeScale(M, D);
    if (D != 0)
        ItemHeight = ItemHeight * M / D;
}

TKColumnRender *TKDBComboBoxColumn::CreateColumnRender()
{
    return new TKDBComboBoxColumnRender(this);
}

// ---- Number --------------------------------------------------------------------------------

TKDBNumberColumn::TKDBNumberColumn(QObject *AOwner) : TKDBCustomColumn(AOwner)
{
    SetColumnType(kctFloat);
    SetSortType(kstNumeric);
}

void TKDBNumberColumn::Assign(const TKCustomColumn &Source)
{
    if (auto *S = qobject_cast<const TKDBNumberColumn *>(&Source)) {
        AllowNegative = S->AllowNegative;
        EmptyCaption = S->EmptyCaption;
        FormatMask = S->FormatMask;
        HideWhenZero = S->HideWhenZero;
        Precision = S->Precision;
        TextAfter = S->TextAfter;
        TextBefore = S->TextBefore;
    }
    TKDBCustomColumn::Assign(Source);
}

QString TKDBNumberColumn::FormatValue(const QString &Value, bool WithAffixes) const
{
    return FormatNumberCellText(Value, Precision > 0, FormatMask, HideWhenZero, EmptyCaption,
                                WithAffixes ? TextBefore : QString(), WithAffixes ? TextAfter : QString());
}

QString TKDBNumberColumn::GetDisplayText(int ARow, const QString &Value)
{
    return TKDBCustomColumn::GetDisplayText(ARow, FormatValue(Value, true));
}

QString TKDBNumberColumn::GetHintText(int ARow, const QString &Value)
{
    return TKDBCustomColumn::GetHintText(ARow, FormatValue(Value, false));
}

void TKDBNumberColumn::FieldUpdate(TField *AField)
{
    TKDBCustomColumn::FieldUpdate(AField);
    if (AField && DBOptions().Contains(kdaLinkField) && StorageKindOf(AField->DataType()) == TStorageKind::Float)
        Precision = 2;
}

TKCustomEdit *TKDBNumberColumn::CreateCellEditor()
{
    return new TKNumericEdit;
}

TKColumnRender *TKDBNumberColumn::CreateColumnRender()
{
    return new TKDBNumberColumnRender(this);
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

TKColumnRender *TKDBCheckBoxColumn::CreateColumnRender()
{
    return new TKDBCheckBoxColumnRender(this);
}

// ---- Image and graphic ---------------------------------------------------------------------

TKDBImageColumn::TKDBImageColumn(QObject *AOwner) : TKDBCustomColumn(AOwner)
{
    SetColumnType(kctInteger);
    SetSortType(kstNumeric);
}

TKColumnRender *TKDBImageColumn::CreateColumnRender()
{
    return new TKImageColumnRender(this);
}

TKDBGraphicColumn::TKDBGraphicColumn(QObject *AOwner) : TKDBCustomColumn(AOwner)
{
    SetColumnType(kctGraphic);
    SetSortType(kstAlphabetic);
    SetDefaultValue(QString());
}

TKColumnRender *TKDBGraphicColumn::CreateColumnRender()
{
    return new TKGraphicColumnRender(this);
}
