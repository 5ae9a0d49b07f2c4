// Result sets of "SERVICE_SEQUENCE": new record identifiers from named sequences.
#include "Service.Sequence.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace {

const TSOAFieldDecl GetValue_Fields[] = {
    {"ID", ftInteger},
};

const TSOAFieldSetDecl SequenceFieldSets[] = {
    {"GetValue", GetValue_Fields},
};

// Function, field set, tables, key fields, index fields.
const TSOAFunctionDecl SequenceFunctions[] = {
    {"GetValue", "GetValue"},
};

} // namespace

TKalmoraSequenceService::TKalmoraSequenceService()
    : TKalmoraClientService(PrefServiceName())
{
    Declare(SequenceFieldSets, SequenceFunctions);
}

QString TKalmoraSequenceService::PrefServiceName()
{
    return QLatin1String(KalmoraServiceNames::Sequence);
}
