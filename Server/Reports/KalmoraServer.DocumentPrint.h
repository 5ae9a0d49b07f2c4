// The print options every printed clinical document and daily note shares,
// read in one step of their header: the payors' ID lines (in the terms of
// the practice's country) and the physician's and client's signature lines.
#pragma once

#include "Core/KalmoraServer.h"

#include <QString>

namespace KalmoraDocumentPrint {

struct TOptions
{
    // "IncludePayorID": the payors' ID lines under the header.
    bool PayorID = false;
    // "IsUSEdition": a United States practice names a payor's member ID and
    // group number; any other its policy and claim numbers.
    bool USEdition = false;
    // "IncludePhysicianSign": the physician's name under his signature line.
    bool PhysicianSign = false;
    // "IncludeClientSignature": the client's (or authorised person's) signature.
    bool ClientSignature = false;
};

// The options of the four the call's function declares; each "Y" or "N"
// (or not sent: off), any other value is refused.
TOptions ReadOptions(const TKalmoraServer::TCall &call);

// PAYOR_ID_INFO of the incident AIncident (an SQL expression): one line per
// payor of its live billing rules, in their order, with the identifiers its
// policy claim keeps; NULL without the option or without a payor.
QString PayorIDInfoSql(const TOptions &AOptions, const QString &AIncident);

} // namespace KalmoraDocumentPrint
