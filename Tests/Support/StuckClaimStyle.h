// An invoice style standing in for an electronic claim, for tests of what a
// refused void leaves behind.
#pragma once

#include "Billing/KalmoraInvoiceStyle.h"

#include <QString>

// An electronic claim the clearing house refuses to void.
class TStuckClaim : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    bool Invalidate(const QString &) override { return false; }
};
