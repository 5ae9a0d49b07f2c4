// Result sets of "SERVICE_STORAGE": stored files kept as binary contents under a storage identifier.
#include "Service.Storage.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace {

const TSOAFieldDecl STORAGE_DETAIL_Fields[] = {
    {"ID", ftInteger, 0, "", "ID"},
    {"STORAGE_CONTENT", ftBlob, 0, "", "STORAGE_CONTENT"},
};

const TSOAFieldSetDecl StorageFieldSets[] = {
    {"STORAGE_DETAIL", STORAGE_DETAIL_Fields},
};

// Function, field set, tables, key fields, index fields.
const TSOAFunctionDecl StorageFunctions[] = {
    {"STORAGE_DETAIL", "STORAGE_DETAIL", "DOC_STORAGE", "ID"},
};

} // namespace

TKalmoraStorageService::TKalmoraStorageService()
    : TKalmoraClientService(PrefServiceName())
{
    Declare(StorageFieldSets, StorageFunctions);
}

QString TKalmoraStorageService::PrefServiceName()
{
    return QLatin1String(KalmoraServiceNames::Storage);
}
