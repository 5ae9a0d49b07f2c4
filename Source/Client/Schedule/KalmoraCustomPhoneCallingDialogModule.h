// "Phone Calling Settings": per office the account at the reminder-call
// service and the calling window clients are phoned in.
#pragma once

#include "Shell/KalmoraSettingsDialogs.h"
#include "Catalogue/KalmoraModules.h"

#include <QStringList>

class TKalmoraCustomPhoneCallingDialogModuleForm : public TKalmoraSettingsDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCustomPhoneCallingDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TDataSource *dsLocationSettings = nullptr;
    TKDBGrid *grdFacilityNumbers = nullptr;
    QPushButton *btnSetupService = nullptr;
    // "time=minute" lines of the calling window's two lists.
    QStringList TimeSlots;

    void btnSetupServiceClick();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
};

class TKalmoraCustomPhoneCallingDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_Z_7"); }
    static int ID() { return KalmoraScreens::CustomizePhoneNotificationSettings; }
    static QString Category() { return QStringLiteral("SETTINGS"); }
    static QString Caption() { return QStringLiteral("Customize Phone Call Appointment Notification..."); }
    static int SmallImageIndex() { return 31; }
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraCustomPhoneCallingDialogModuleForm>();
    }
};
