// "Reproduce Invoice(s)" of the client and payor screens: the invoices of
// chosen contacts printed again.
#pragma once

#include <QList>
#include <QStringList>

class TKalmoraEmbeddedModuleForm;

// Asks the reprint dialog, gathers each contact's invoices by date or by
// number range (behind the wait box with AWaitBox), tells the user when there
// are none, and prints them again, sorted by number when the dialog asks.
// False when cancelled or none were found.
bool ReproduceContactInvoices(TKalmoraEmbeddedModuleForm &AForm, const QList<int> &AContactIDs, bool AWaitBox);

// Sorts "number=style" invoice lines by their invoice number as a number:
// as text, invoice 1000 would come before invoice 901.
void SortInvoiceLinesByNumber(QStringList &ALines);
