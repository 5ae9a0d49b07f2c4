// The money texts client reports print beside a client's incident: what is
// owed on it, the client's own part, and the funding limits of its billing
// rules with what they used.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

class QSqlDatabase;

namespace KalmoraReportMoney {

// Sets BALANCE_DESCRIPTION and PATIENT_RESPONSIBILITY (with ABalances) and
// FUNDING_DESCRIPTION (with AFunding) of a report row for the client's
// incident; each empty where nothing is owed or limited, and all left alone
// without an incident.
void AddTexts(QSqlDatabase &db, QHash<QString, QVariant> &ARow, int AClient, int AIncident, bool ABalances,
              bool AFunding);

} // namespace KalmoraReportMoney
