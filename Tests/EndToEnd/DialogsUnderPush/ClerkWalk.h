// What the screen walks of this folder share: a clerk who holds at the first
// office what the demo gives there, the screens walked (the book, every list,
// every account view) and each opened on a demo record as the user opens it.
#pragma once

#include "ClientEndToEnd.h"
#include "EventLoopWait.h"

#include "Accounts/KalmoraCustomActivitiesModule.h"
#include "Accounts/KalmoraPayorAccountView.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Shell/KalmoraListModule.h"

#include <QCoreApplication>

namespace KalmoraClerkWalk {

// Actions left alone: they leave the program or the screen.
inline bool LeavesTheScreen(const TCustomAction *AAction)
{
    const QString text = AAction->objectName() + u' ' + AAction->text();
    for (const char *word : {"close", "exit", "logout", "log off", "sign out", "help"})
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// The screens walked: the book, every list and every account view.
enum class TKind
{
    Book,
    List,
    AccountView
};

inline bool Walked(TKCustomModuleClass AClass, TKind &AKind)
{
    const QMetaObject *form = AClass->FormClass() ? AClass->FormClass()->MetaObject() : nullptr;
    if (!form)
        return false;
    if (form->inherits(&TKalmoraScheduleModuleForm::staticMetaObject))
        AKind = TKind::Book;
    else if (form->inherits(&TKalmoraListModuleForm::staticMetaObject))
        AKind = TKind::List;
    else if (form->inherits(&TKalmoraCustomActivitiesModuleForm::staticMetaObject))
        AKind = TKind::AccountView;
    else
        return false;
    return true;
}

} // namespace KalmoraClerkWalk

class TClerkWalk : public TClientEndToEnd
{
protected:
    // The demo server with a second office and the clerk.
    void StartWithClerk()
    {
        Server.LastVisitStoreSeconds = 1 << 30;
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        const int clerk =
            Server.AddUser(QStringLiteral("clerk"), QStringLiteral("Cl3rk#2026"), QStringLiteral("Cleo Clerk"), 1);
        Server.Exec(QStringLiteral(
                        "INSERT OR REPLACE INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, ACCESS_PRIVILEGE, "
                        "ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, PRIVILEGE_TYPE) SELECT ?, 1, ACTION_ID, "
                        "ACCESS_PRIVILEGE, ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, PRIVILEGE_TYPE FROM "
                        "KALMORA_PRIVILEGES WHERE USER_ID = (SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin') "
                        "AND LOCATION_ID = 1"),
                    {clerk});
    }

    // The clerk signed in at the first office, opening only what his rights open.
    void SignInAsClerk()
    {
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("clerk"), QStringLiteral("Cl3rk#2026"), 1));
        Res->LoadSettings();
        Manager->OnAuthenticateModule = [this](TKModuleManager *, TKCustomModuleClass AClass, bool &AAllow) {
            AAllow = AClass
                     && (AClass->ID() < 1 || TKalmoraModuleMenus::IsAlwaysAllowedModule(AClass->ID())
                         || Res->User()->Granted(AClass->ID(), KALMORA_PERMISSION_ACCESS, -1));
        };
    }

    // Opens the screen, an account view on a demo client or payor, and waits
    // for its first load; its form, or null.
    TKCustomModuleForm *ShowWalked(TKCustomModuleClass AClass, KalmoraClerkWalk::TKind AKind)
    {
        CloseScreens();
        QStringList params;
        QVariantList args;
        const QMetaObject *form = AClass->FormClass()->MetaObject();
        if (AKind == KalmoraClerkWalk::TKind::AccountView
            && form->inherits(&TKalmoraPayorAccountViewForm::staticMetaObject)) {
            params = {QStringLiteral("PayorID")};
            args = {274};
        } else if (AKind == KalmoraClerkWalk::TKind::AccountView) {
            params = {QStringLiteral("ClientID"), QStringLiteral("IncidentID")};
            args = {104, 304};
        }
        try {
            Manager->ShowModule(AClass->ModuleName(), params, args);
        } catch (const std::exception &) {
            return nullptr;
        }
        TKCustomModule *m = Manager->ActiveModule();
        auto *shown = m ? qobject_cast<TKCustomModuleForm *>(m->Form()) : nullptr;
        if (!shown || m->metaObject() != AClass->MetaObject())
            return nullptr;
        shown->show();
        auto *embedded = qobject_cast<TKalmoraEmbeddedModuleForm *>(shown);
        WaitFor([embedded] { return !embedded || !embedded->IsUpdating(); }, 5000);
        return shown;
    }

    void CloseScreens()
    {
        for (int i = 0; i < 20 && Manager && Manager->ActiveModule(); ++i)
            Manager->Close();
        QCoreApplication::processEvents();
    }
};
