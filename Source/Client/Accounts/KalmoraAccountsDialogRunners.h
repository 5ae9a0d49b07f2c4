// Plugs the produce-invoice, reprint and new-contact dialogs into the
// runners every screen's billing actions call (KalmoraBillingDialogs.h).
// The program does it while it loads; a test calls it to use the real dialogs.
#pragma once

void RegisterAccountsDialogRunners();
