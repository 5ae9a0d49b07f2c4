// The bottom row of the account dialogs whose OK checks the entry first
// (the provider and payor splits, applying several payments).
#pragma once

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class TKalmoraDialogForm;
struct TKalmoraDialogButtons;

// Ends ARow (holding what stands at its left, if anything) with OK and
// Cancel at the right and puts it under ARoot; OK runs AOnOK instead of
// closing at once.
TKalmoraDialogButtons AddCheckedButtonRow(TKalmoraDialogForm &AForm, QBoxLayout *ARoot, QHBoxLayout *ARow,
                                          const std::function<void()> &AOnOK);
