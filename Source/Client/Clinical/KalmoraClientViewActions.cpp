/*
 * Puts a client's three account views into an action list as rows that differ in caption, shortcut
 * and the form method they open. Whether a row is offered, and for which client and incident it
 * opens, is asked through callbacks when needed rather than fixed here. One list can therefore
 * stay in place while the screen moves on to another client.
 */
#include "Clinical/KalmoraClientViewActions.h"

#include "Shell/KalmoraEmbeddedModule.h"
#include "Catalogue/KalmoraScreenActions.h"

void AddClientAccountViewActions(TCustomActionList *AList, TKalmoraEmbeddedModuleForm *AForm,
                                 const std::function<bool(const TKalmoraScreenAction &)> &AOffers,
                                 const TKalmoraClientAccountViewActions &AActions, const std::function<int()> &AClient,
                                 const std::function<int()> &AIncident, TKalmoraActionHint AHint)
{
    // The callbacks keep these addresses and AForm after this function has returned, so the
    // declarations behind AActions and the form itself must outlive the actions in AList.
    const TKalmoraScreenAction *byService = &AActions.ByService, *byInvoice = &AActions.ByInvoice,
                               *byPayment = &AActions.ByPayment;
    AddActionRows(AList,
                  {
                      {nullptr, byService->Action, "Activity by service", nullptr, -1,
                       [AOffers, byService] { return AOffers(*byService); },
                       [=] { AForm->OpenClientServices(AClient(), AIncident()); }, QKeySequence(Qt::Key_F5)},
                      {nullptr, byInvoice->Action, "Activity by invoice", nullptr, -1,
                       [AOffers, byInvoice] { return AOffers(*byInvoice); },
                       [=] { AForm->OpenClientInvoices(AClient(), AIncident()); }, QKeySequence(Qt::Key_F6)},
                      {nullptr, byPayment->Action, "Activity by payment", nullptr, -1,
                       [AOffers, byPayment] { return AOffers(*byPayment); },
                       [=] { AForm->OpenClientPayments(AClient(), AIncident()); }},
                  },
                  AHint);
}
