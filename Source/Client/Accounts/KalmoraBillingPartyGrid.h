// The grid of who pays a charge, shared by the new-service dialog and its
// manual split: one row per paying party of the incident (the row's Tag the
// party, its TagStr the party's tax exemption), the party's share ("Amount",
// the only column typed in), one column per tax of the incident's office,
// "Total", "Visits" and "Units".
#pragma once

#include "Currency.h"

#include <QString>
#include <vector>

class TKGrid;
class TKalmoraBillingRuleEntry;
class TKalmoraCharge;
class TKalmoraDialogForm;

// Rebuilds the columns; the index of "Total". Without the office's taxes
// only "Charged to" and "Amount" exist.
int SetupBillingPartyGrid(TKalmoraDialogForm &AForm, TKGrid *AGrid, int IncidentID, bool AAmountsVisible);
// The parties of the incident's rules, in billing order.
void LoadBillingPartyRows(TKalmoraDialogForm &AForm, TKGrid *AGrid, int IncidentID);
// Each party's share, taxes, total, visits and units over the charges.
// False when a tax list could not be read (the grid is then partly filled).
bool CalculateBillingPartyRows(TKalmoraDialogForm &AForm, TKGrid *AGrid, int ATotalColumn,
                               const std::vector<TKalmoraCharge *> &ACharges);

// An amount as typed: blanks, a dollar sign and thousands separators
// allowed; anything unreadable is 0.
Currency ParseTypedAmount(const QString &AText);

// A party's share typed by hand: none of the charge takes the party's
// visits, units, deductible and co-pay away, all of it gives it the charge's
// visits and units without deductible or co-pay; anything between leaves them.
void SetPartyShare(TKalmoraBillingRuleEntry &AEntry, const TKalmoraCharge &ACharge, Currency AShare);
