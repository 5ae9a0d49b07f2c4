// Actions the client screens of the clinical area share.
#pragma once

#include "Shell/KalmoraActionRows.h"

#include <functional>

class TKalmoraEmbeddedModuleForm;

// The client's account views as actions: activity by service (F5), by
// invoice (F6) and by payment, each enabled by the user's access to that
// view and opened on the screen's client and incident; hinted as the
// screen's other actions are.
void AddClientAccountViewActions(TCustomActionList *AList, TKalmoraEmbeddedModuleForm *AForm,
                                 const std::function<bool(int ARight)> &AAccess, const std::function<int()> &AClient,
                                 const std::function<int()> &AIncident,
                                 TKalmoraActionHint AHint = TKalmoraActionHint::None);
