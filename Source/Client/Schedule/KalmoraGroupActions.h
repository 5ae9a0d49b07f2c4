// The toolbar steps the group list and the group record share: a plain action
// with its shortcut, a separator, and the group's activity screens.
#pragma once

#include "Shell/KalmoraEmbeddedModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QKeySequence>
#include <QString>

#include <functional>

namespace KalmoraGroupActions {

// A new action of the list, with its shortcut when AKey is set.
inline TCustomAction *Add(TCustomActionList *AList, const char *AName, const char *ACaption, int AKey = 0)
{
    TCustomAction *action = AList->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
    if (AKey)
        action->setShortcut(QKeySequence(AKey));
    return action;
}

inline void Separator(TCustomActionList *AList)
{
    AList->Add(QString(), QStringLiteral("-"));
}

// An action that opens a screen on the group: made by the screen, which
// decides when it is enabled and what it does before opening.
using TLauncher = std::function<TCustomAction *(const char *AName, const char *ACaption, int AKey, int ARight,
                                                std::function<void(int AGroup)> AOpen)>;

// The group's activity screens, services to goals, each opened on the group as
// its client; the services' and invoices' captions are the screen's own.
template <class TForm>
void AddActivityLaunchers(TForm *AForm, const TLauncher &ALaunch, const char *AServices, const char *AInvoices)
{
    AForm->actActivityByService = ALaunch("actActivityByService", AServices, Qt::Key_F5, KalmoraScreens::ClientServices,
                                          [AForm](int G) { AForm->OpenClientServices(G, -1); });
    AForm->actActivityByInvoice = ALaunch("actActivityByInvoice", AInvoices, Qt::Key_F6, KalmoraScreens::ClientInvoices,
                                          [AForm](int G) { AForm->OpenClientInvoices(G, -1); });
    AForm->actActivityByPayment = ALaunch("actActivityByPayment", "Activity by payment", 0, KalmoraScreens::ClientPayments,
                                          [AForm](int G) { AForm->OpenClientPayments(G, -1); });
    AForm->actActivityByProgressNote =
        ALaunch("actActivityByProgressNote", "Activity by progress note", Qt::Key_F7, KalmoraScreens::ClientNotes,
                [AForm](int G) { AForm->OpenClientProgressNotes(G, -1, QStringLiteral("*")); });
    AForm->actActivityByDocument = ALaunch("actActivityByDocument", "Activity by document", Qt::Key_F8, KalmoraScreens::ClientDocuments,
                                           [AForm](int G) { AForm->OpenClientDocuments(G, -1); });
    AForm->actGroupContactLogs =
        ALaunch("actGroupContactLogs", "Contact logs", 0, KalmoraScreens::ContactLogs, [AForm](int G) { AForm->OpenContactLogs(G); });
    AForm->actActivityByGoal = ALaunch("actActivityByGoal", "Activity by goal", 0, KalmoraScreens::GoalSheets,
                                       [AForm](int G) { AForm->OpenClientGoals(G, -1); });
}

} // namespace KalmoraGroupActions
