// Representative arguments for every function the development server
// registers, for the test that runs them all against the demo database.
// Every function is called with a row of demo IDs; every query gets the named
// parameters the screens and reports send it, from a table, valued by name
// from the demo database.
#pragma once

#include "Core/KalmoraServer.h"
#include "SOAProtocol.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

struct TServerFunctionArguments
{
    QVariantList Args;       // a call's positional arguments
    QList<TSOAParam> Params; // a query's named parameters
    // Calls that pick a table by an argument: one call per table.
    QList<QVariantList> ArgRows = {};
};

// Values by parameter name (upper case), read from the demo database.
using TServerFunctionValues = QHash<QString, QVariant>;

TServerFunctionValues DemoFunctionValues(TKalmoraServer &AServer);
TServerFunctionArguments FunctionArguments(const QString &AKey, const TServerFunctionValues &AValues);
// A value of the demo database for a parameter by its name alone (an ID of
// the table it names, a day near today, a flag set), for a parameter a
// function declares that no screen's call is known to send.
QVariant DemoValueByName(TKalmoraServer &AServer, const QString &AName);
// Functions not run, each with why: they end the session or change the
// password the run signs in with.
const QHash<QString, QString> &SkippedFunctions();
// Prints what a run over the registry's functions of AKind (a read's run
// takes the reports too) left out of ACovered: each skipped one with why, and
// the rest, which AWhy says why of.
void PrintLeftOut(TKalmoraServer &AServer, TKalmoraFunctionKind AKind, const QSet<QString> &ACovered, const char *AWhy);

class TSOAConnectionPool;

// A refusal for want of a right, whoever made it: the dispatcher or a
// handler's own finer check (a lock of another kind, another office).
bool RightsRefusal(const TSOAReply &AReply);

// One request to the function AKey ("SERVICE.FUNC"): a query sends the named
// parameters, a call the positional arguments.
TSOARequest FunctionRequest(const QString &AKey, const QString &AToken, const TServerFunctionArguments &AArgs,
                            TSOARequest::TKind AKind);
TSOAReply SendFunction(TSOAConnectionPool &APool, const QString &AKey, const QString &AToken,
                       const TServerFunctionArguments &AArgs, TSOARequest::TKind AKind);

// What is wrong with a report function's named parameters, asked as queries
// of a server whose read check is on, after the function ran once (so that
// it declared them): it takes a parameter it does not declare, or ends
// without reading one it declares when sent AArgs' parameters and every
// other it declares (valued by name). Empty when sound.
QStringList ParameterFaults(TKalmoraServer &AServer, TSOAConnectionPool &APool, const QString &AKey,
                            const QString &AToken, const TServerFunctionArguments &AArgs);

// The parameter faults of a run over every function, gathered per function
// so that each lists every declared parameter it never read.
struct TParameterFindings
{
    void Add(const QString &AFault);
    QStringList Faults() const;

private:
    QHash<QString, QSet<QString>> Unread;
    QStringList Other;
};
