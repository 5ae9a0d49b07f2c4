// What the clients area offers the other areas of the development server.
#pragma once

class QSqlDatabase;

// Whether a client (or group) still has appointments to come, services to
// invoice, invoices with a balance or unapplied payments: such a client may
// not be archived, by whatever call.
bool KalmoraClientMustStay(QSqlDatabase &db, int AClientID);
