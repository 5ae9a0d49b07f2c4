// A row's field values as the reports read them: the server answers of one
// report differ in their columns, so a field the dataset lacks reads as empty
// (and a Null amount or number as zero) instead of raising an error.
#pragma once

#include "Currency.h"
#include "DB.h"

#include <QString>

namespace KalmoraFieldValues {

inline QString Text(TDataSet &ARow, const char *AField)
{
    const TField *f = ARow.FindField(QLatin1String(AField));
    return f ? f->AsString() : QString();
}

inline Currency Money(TDataSet &ARow, const char *AField)
{
    const TField *f = ARow.FindField(QLatin1String(AField));
    return f && !f->IsNull() ? f->AsCurrency() : Currency();
}

inline int Number(TDataSet &ARow, const char *AField)
{
    const TField *f = ARow.FindField(QLatin1String(AField));
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

inline QString Text(TDataSet *ARow, const char *AField)
{
    return Text(*ARow, AField);
}

inline int Number(TDataSet *ARow, const char *AField)
{
    return Number(*ARow, AField);
}

} // namespace KalmoraFieldValues
