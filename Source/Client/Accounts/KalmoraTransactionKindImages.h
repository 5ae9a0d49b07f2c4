// Pictures of the account rows' transaction kinds.
#pragma once

#include <QImage>
#include <QList>

// Indexed by kind (service, fee line, tax, transfer from, invoice, payment,
// unapplied header, overpayment, transfer to, -, remittance, voided): a
// letter on the kind's colour, since the theme has no icon for them.
const QList<QImage> &KalmoraTransactionKindImages();
