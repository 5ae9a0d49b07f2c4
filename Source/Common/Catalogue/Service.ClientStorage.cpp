// Result sets of "SERVICE_CLIENTSTORAGE": the dated documents that a client's portal shows.
#include "Service.ClientStorage.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace {

const TSOAFieldDecl CLIENT_STORAGE_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"DOC_DATE", ftDate, 0, "", "DOC_DATE"},
    {"STORAGE_CONTENT", ftBlob, 0, "", "STORAGE_CONTENT"},
};

const TSOAFieldSetDecl ClientStorageFieldSets[] = {
    {"CLIENT_STORAGE", CLIENT_STORAGE_Fields},
};

// Function, field set, tables, key fields, index fields.
const TSOAFunctionDecl ClientStorageFunctions[] = {
    {"CLIENT_STORAGE", "CLIENT_STORAGE", "DOC_STORAGE", "ID"},
};

} // namespace

TKalmoraClientStorageService::TKalmoraClientStorageService()
    : TKalmoraClientService(PrefServiceName())
{
    Declare(ClientStorageFieldSets, ClientStorageFunctions);
}

QString TKalmoraClientStorageService::PrefServiceName()
{
    return QLatin1String(KalmoraServiceNames::ClientStorage);
}
