// The rule rows a charge of an incident is split by, as the charge posting
// and the service entry's party list read them.
#pragma once

#include <QString>

namespace KalmoraChargeRules {

// SQL of the incident's rule rows (BILLING_RULE columns, INCIDENT_ID and
// ORDINAL first) and, when they name only payors, the client's own share
// after them: a payor's percentage, deductible and co-pay leave the rest to
// the client, who would otherwise take nothing and leave the whole charge
// on the first payor.
QString IncidentRulesSql(int AIncidentID);

} // namespace KalmoraChargeRules
