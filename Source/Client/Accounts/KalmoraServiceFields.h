// Readers of a service's dataset fields that take a missing field or Null as
// empty: the service dialogs and the account screens read rows of several
// server answers whose columns differ. Money is the one reader of an amount.
#pragma once

#include "Currency.h"
#include "DB.h"

class TKalmoraCharge;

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

// What a service row says of a charge's counts, flags and modifiers (its
// extension type read from ATypeField).
void ReadChargeCounts(TKalmoraCharge &c, TDataSet *ds, const char *ATypeField, bool AEMR);

} // namespace KalmoraServiceFields
