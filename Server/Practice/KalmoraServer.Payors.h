// What the payors area offers the other areas of the development server.
#pragma once

class QSqlDatabase;

// Whether a payor still has services to invoice, invoices with a balance or
// unapplied payments: such a payor may not be archived.
bool KalmoraPayorHasOpenBilling(QSqlDatabase &db, int APayorID);
