// Readers of a service's dataset fields that take a missing field or Null as
// empty: the service dialogs read rows of several server answers whose
// columns differ.
#pragma once

#include "Currency.h"
#include "DB.h"

namespace KalmoraServiceFields {

inline int Int(TDataSet *ds, const char *AField)
{
    TField *f = ds->FindField(QLatin1String(AField));
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

inline QString Str(TDataSet *ds, const char *AField)
{
    TField *f = ds->FindField(QLatin1String(AField));
    return f ? f->AsString() : QString();
}

inline bool YN(TDataSet *ds, const char *AField)
{
    return Str(ds, AField).trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

inline Currency Money(TDataSet *ds, const char *AField)
{
    TField *f = ds->FindField(QLatin1String(AField));
    return f && !f->IsNull() ? f->AsCurrency() : Currency();
}

} // namespace KalmoraServiceFields
