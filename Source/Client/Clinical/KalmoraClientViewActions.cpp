#include "Clinical/KalmoraClientViewActions.h"

#include "Shell/KalmoraEmbeddedModule.h"
#include "Catalogue/KalmoraModules.h"

void AddClientAccountViewActions(TCustomActionList *AList, TKalmoraEmbeddedModuleForm *AForm,
                                 const std::function<bool(int ARight)> &AAccess, const std::function<int()> &AClient,
                                 const std::function<int()> &AIncident, TKalmoraActionHint AHint)
{
    AddActionRows(AList, {
        {nullptr, "actActivityByService", "Activity by service", nullptr, -1, [AAccess] { return AAccess(KalmoraScreens::ClientServices); },
         [=] { AForm->OpenClientServices(AClient(), AIncident()); }, QKeySequence(Qt::Key_F5)},
        {nullptr, "actActivityByInvoice", "Activity by invoice", nullptr, -1, [AAccess] { return AAccess(KalmoraScreens::ClientInvoices); },
         [=] { AForm->OpenClientInvoices(AClient(), AIncident()); }, QKeySequence(Qt::Key_F6)},
        {nullptr, "actActivityByPayment", "Activity by payment", nullptr, -1, [AAccess] { return AAccess(KalmoraScreens::ClientPayments); },
         [=] { AForm->OpenClientPayments(AClient(), AIncident()); }},
    }, AHint);
}
