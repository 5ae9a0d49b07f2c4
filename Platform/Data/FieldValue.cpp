/*
 * Reads and writes a row's fields by name. The accessors reach the field through Find, so a
 * missing dataset and a missing field are handled in one place. Numbers, money and dates ask
 * IsNull before they convert; Yes builds on Text, and SetComposed on Fitted.
 */
#include "FieldValue.h"

#include "DB.h"

namespace FieldValue {

TField *Find(const TDataSet *ARow, const char *AField)
{
    return ARow ? ARow->FindField(QLatin1String(AField)) : nullptr;
}

QString Text(const TDataSet *ARow, const char *AField)
{
    const TField *f = Find(ARow, AField);
    return f ? f->AsString() : QString();
}

int Integer(const TDataSet *ARow, const char *AField)
{
    const TField *f = Find(ARow, AField);
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

Currency Money(const TDataSet *ARow, const char *AField)
{
    const TField *f = Find(ARow, AField);
    return f && !f->IsNull() ? f->AsCurrency() : Currency();
}

QDate Date(const TDataSet *ARow, const char *AField)
{
    const TField *f = Find(ARow, AField);
    return f && !f->IsNull() ? f->AsDate() : QDate();
}

QDateTime DateTime(const TDataSet *ARow, const char *AField)
{
    const TField *f = Find(ARow, AField);
    return f && !f->IsNull() ? f->AsDateTime() : QDateTime();
}

bool Yes(const TDataSet *ARow, const char *AField)
{
    return Text(ARow, AField).trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

void Set(TDataSet *ARow, const char *AField, const QVariant &AValue)
{
    if (TField *f = Find(ARow, AField))
        f->SetValue(AValue);
}

// The mark counts towards the width: "abcdefgh" fitted to 5 becomes four letters and the mark.
QString Fitted(const QString &AText, int AWidth)
{
    if (AWidth <= 0 || AText.size() <= AWidth)
        return AText;
    static const QString mark = QString(QChar(0x2026));
    return AText.left(AWidth - mark.size()) + mark;
}

void SetComposed(TDataSet *ARow, const char *AField, const QString &AText)
{
    // Only the two string types hand over their size; for others the width is 0, which Fitted
    // takes as no limit.
    if (TField *f = Find(ARow, AField))
        f->SetAsString(Fitted(AText, f->DataType() == ftString || f->DataType() == ftWideString ? f->Size() : 0));
}

} // namespace FieldValue
