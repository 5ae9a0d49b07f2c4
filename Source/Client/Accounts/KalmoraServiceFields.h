// What the service dialogs read from a service row beyond single fields
// (those go through FieldValue).
#pragma once

class TDataSet;
class TKalmoraCharge;

namespace KalmoraServiceFields {

// What a service row says of a charge's counts, flags and modifiers (its
// extension type read from ATypeField).
void ReadChargeCounts(TKalmoraCharge &c, TDataSet *ds, const char *ATypeField, bool AEMR);

} // namespace KalmoraServiceFields
