// The client's side of the service declarations: the base of its declaration
// classes, and what the rest of the client builds from them.
#pragma once

#include "SOAService.h"

class QObject;
class TMemTable;

class TKalmoraCustomService : public TSOACustomService
{
public:
    using TSOACustomService::TSOACustomService;
};

// Registers the declaration classes of the twelve server services. The
// registry calls it once, before it is first read.
void RegisterKalmoraServices();

// An empty in-memory table, owned by AOwner, with the fields declared for a
// function (fields only: no table names, key or index fields). An undeclared
// function gives a table without fields; an unknown service raises
// "Creating table but service <NAME> not found.".
TMemTable *CreateTable(const QString &AServiceName, const QString &AFunc, QObject *AOwner = nullptr);

// Prepares a query before it opens: gives it the declared fields, table
// names, key fields and index fields of its function. False when the
// function is not declared (the server then describes the fields); an
// unknown service raises "Service <NAME> not found.".
bool PrepareServiceQuery(const QString &AServiceName, const QString &AFunc, TDataSet *AQuery);

// Makes the transport's live queries take their definitions from these
// declarations (the central data module calls it once at start-up).
void InstallKalmoraServiceRegistry();
