/*
 * Registers the service declaration classes and uses them to give datasets their fields. A new
 * in-memory table, a query about to open and a query of the transport all take the same path: the
 * service is found by name, then its FetchDefinitions fills the dataset. An unknown service raises
 * an exception in the two free functions, but gives false through the registry object.
 */
#include "KalmoraServices.h"

#include "Exceptions.h"
#include "MemTable.h"
#include "SOATransportClient.h"
#include "Service.ClientStorage.h"
#include "Service.Contact.h"
#include "Service.Document.h"
#include "Service.HouseKeeping.h"
#include "Service.Invoice.h"
#include "Service.Lookup.h"
#include "Service.Operation.h"
#include "Service.Report.h"
#include "Service.Schedule.h"
#include "Service.Security.h"
#include "Service.Sequence.h"
#include "Service.Storage.h"

void RegisterKalmoraServices()
{
    RegisterSOAService(SOAServiceClass<TKalmoraSecurityService>());
    RegisterSOAService(SOAServiceClass<TKalmoraSequenceService>());
    RegisterSOAService(SOAServiceClass<TKalmoraStorageService>());
    RegisterSOAService(SOAServiceClass<TKalmoraClientStorageService>());
    RegisterSOAService(SOAServiceClass<TKalmoraHouseKeepingService>());
    RegisterSOAService(SOAServiceClass<TKalmoraLookupService>());
    RegisterSOAService(SOAServiceClass<TKalmoraContactService>());
    RegisterSOAService(SOAServiceClass<TKalmoraInvoiceService>());
    RegisterSOAService(SOAServiceClass<TKalmoraScheduleService>());
    RegisterSOAService(SOAServiceClass<TKalmoraOperationService>());
    RegisterSOAService(SOAServiceClass<TKalmoraDocumentService>());
    RegisterSOAService(SOAServiceClass<TKalmoraReportService>());
}

TMemTable *CreateTable(const QString &AServiceName, const QString &AFunc, QObject *AOwner)
{
    const TSOACustomService *Service = TSOACustomService::GetService(AServiceName);
    if (!Service)
        throw Exception(QStringLiteral("Creating table but service <%1> not found.").arg(AServiceName));
    auto *Table = new TMemTable(AOwner);
    try {
        // An empty table for new records gets the fields only.
        Service->FetchDefinitions(AFunc, Table, false);
        // Comes after the definitions, as the data set is built from the fields they add.
        Table->CreateDataSet();
    } catch (...) {
        // The caller never receives the table when this fails, so it is freed here; with a null
        // AOwner nothing else would free it. The bare throw passes on the original exception.
        delete Table;
        throw;
    }
    return Table;
}

bool PrepareServiceQuery(const QString &AServiceName, const QString &AFunc, TDataSet *AQuery)
{
    const TSOACustomService *Service = TSOACustomService::GetService(AServiceName);
    if (!Service)
        throw Exception(QStringLiteral("Service <%1> not found.").arg(AServiceName));
    // The query is left closed for the caller to open. An unknown service raises before this
    // point, so an open query then stays open.
    if (AQuery->Active())
        AQuery->Close();
    return Service->FetchDefinitions(AFunc, AQuery, true);
}

namespace {

// What the transport asks of the catalogue before a live query opens.
class TKalmoraServiceRegistry : public ISOAServiceRegistry
{
public:
    bool HasService(const QString &AServiceName) const override
    {
        return TSOACustomService::GetService(AServiceName) != nullptr;
    }
    bool FetchDefinitions(const QString &AServiceName, const QString &AFunc, TDataSet *ds) const override
    {
        const TSOACustomService *Service = TSOACustomService::GetService(AServiceName);
        // False stands for an unknown service as well as an undeclared function; HasService tells
        // the two apart.
        return Service && Service->FetchDefinitions(AFunc, ds, true);
    }
};

} // namespace

void InstallKalmoraServiceRegistry()
{
    // Static because the transport is given its address, which must stay valid after this function
    // returns.
    static TKalmoraServiceRegistry Registry;
    SetSOAServiceRegistry(&Registry);
}
