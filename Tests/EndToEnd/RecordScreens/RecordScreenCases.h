// The record screens the program registers, each with a demo record to open
// it on and what to type into a new record of it: shared by the walks over
// the record screens.
#pragma once

#include "Modules/OrbelCustomModule.h"
#include "Shell/KalmoraDetailModule.h"

#include <QApplication>
#include <cstring>

namespace RecordScreenCases {

// Shows the record screen AModule on the record AID (named by AIDContext), at the first
// office where the screen also takes one, shown and active as a user meets it.
inline TKalmoraDetailModuleForm *ShowRecordScreen(TKModuleManager &AManager, const char *AModule,
                                                  const char *AIDContext, TKCustomModuleClass AClass, int AID)
{
    QStringList params{QString::fromLatin1(AIDContext)};
    QVariantList args{AID};
    if (AClass->MetaObject()->indexOfProperty("LocationID") >= 0 && std::strcmp(AIDContext, "LocationID") != 0) {
        params << QStringLiteral("LocationID");
        args << 1;
    }
    AManager.ShowModule(QString::fromLatin1(AModule), params, args);
    TKCustomModule *m = AManager.ActiveModule();
    auto *form = m ? qobject_cast<TKalmoraDetailModuleForm *>(m->Form()) : nullptr;
    if (form) {
        form->show();
        QApplication::setActiveWindow(form->window());
        QCoreApplication::processEvents();
    }
    return form;
}

// How to reach a record of a screen and make a new one there.
struct TRecordCase
{
    const char *Module;
    const char *IDContext;
    // The demo record opened: the first ID this answers.
    const char *OpenSql;
    const char *NewAction;
    // "control=value" entries typed into the new record, ";"-separated.
    const char *Typed;
};

inline const TRecordCase Cases[] = {
    {"M_0_1", "ClientID", "SELECT 104", "actNewClient", "edtFirstName=Nora;edtLastName=Quill"},
    {"M_0_B", "PayorID", "SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PA' AND COALESCE(DELETED, 'N') <> 'Y'",
     "actNewPayor", "edtCompanyName=Quill Mutual"},
    {"M_0_C", "ProviderID", "SELECT MIN(ID) FROM PROVIDER", "actNewProvider", "edtFirstName=Nora;edtLastName=Quill"},
    {"M_0_5", "DoctorID", "SELECT MIN(ID) FROM DOCTOR", "actNewDoctor", "edtFirstName=Nora;edtLastName=Quill"},
    {"M_0_A", "ContactID", "SELECT MIN(ID) FROM OTHER", "actNewContact", "edtFirstName=Nora;edtLastName=Quill"},
    {"M_0_9", "LocationID", "SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'LO' AND COALESCE(DELETED, 'N') <> 'Y'",
     "actNewLocation", "edtCompanyName=Quill Street Clinic"},
    {"M_X_D", "LocationID", "SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'TL' AND COALESCE(DELETED, 'N') <> 'Y'",
     "actNewLocation", "edtCompanyName=Quill Pool"},
    {"M_0_7", "FeeID", "SELECT MIN(ID) FROM FEE WHERE COALESCE(IS_PACKAGE, 'N') <> 'Y'", "actNewFee",
     "edtCode=97750;edtDescription=Physical performance test"},
    {"M_0_8", "FeeID", "SELECT MIN(ID) FROM FEE WHERE IS_PACKAGE = 'Y'", "actNewPackage",
     "edtCode=PKG-Q;edtDescription=Quill package"},
    {"M_0_G", "ResourceID", "SELECT MIN(ID) FROM RESOURCE", "actNewResource", "edtDescription=Quill room"},
    {"M_X_4", "GID",
     "SELECT MIN(C.ID) FROM CONTACT C JOIN INCIDENT I ON I.CLIENT_ID = C.ID WHERE C.CONTACT_TYPE = 'GP' AND "
     "COALESCE(C.DELETED, 'N') <> 'Y' AND I.SERVICELOCATION_ID > 0",
     "actNewGroup", "edtName=Quill group"},
    {"M_X_3", "WaitingListID", "SELECT MIN(ID) FROM WAITING_LIST", "actNewWaitingList", "cbxClients=101;edtComments=Quill"},
    {"M_0_U", "UserID", "SELECT MIN(ID) FROM KALMORA_USERS", "actNewUser", "edtUserName=nquill;edtFullName=Nora Quill"},
    {"M_0_V", "RoleID", "SELECT MIN(ID) FROM KALMORA_ROLES", "actNewRole", "edtRoleName=Quill role"},
};

} // namespace RecordScreenCases
