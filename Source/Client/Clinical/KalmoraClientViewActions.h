// Actions the client screens of the clinical area share.
#pragma once

#include "Shell/KalmoraActionRows.h"

#include <functional>

class TKalmoraEmbeddedModuleForm;
struct TKalmoraScreenAction;

// The screen's declared actions opening the client's account views.
struct TKalmoraClientAccountViewActions
{
    const TKalmoraScreenAction &ByService, &ByInvoice, &ByPayment;
};

// The client's account views as actions: activity by service (F5), by
// invoice (F6) and by payment, each offered from its declaration (AOffers)
// and opened on the screen's client and incident; hinted as the screen's
// other actions are.
void AddClientAccountViewActions(TCustomActionList *AList, TKalmoraEmbeddedModuleForm *AForm,
                                 const std::function<bool(const TKalmoraScreenAction &)> &AOffers,
                                 const TKalmoraClientAccountViewActions &AActions, const std::function<int()> &AClient,
                                 const std::function<int()> &AIncident,
                                 TKalmoraActionHint AHint = TKalmoraActionHint::None);
