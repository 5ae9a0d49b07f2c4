// Plugs the service entry with its quality-measure entry, the payment,
// produce-invoice, reprint and new-contact dialogs into the runners every
// screen's billing actions call
// (KalmoraBillingDialogs.h) and the appointment book's adjusting of a
// service it could not charge, and its incident measures.
// The program does it while it loads; a test calls it to use the real dialogs.
#pragma once

void RegisterAccountsDialogRunners();
