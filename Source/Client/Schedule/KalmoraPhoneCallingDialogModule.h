// "Phone Calling": one reminder-call batch per office of the chosen
// appointments goes to the reminder-call service; the appointments it queued
// are marked called and its other answers stored on each appointment. Only
// one user at a time may run it (process lock 20190, record 0).
#pragma once

#include "KalmoraNotificationDialogBase.h"
#include "Seams.h"
#include "Catalogue/KalmoraModules.h"

#include <functional>

class TKalmoraPhoneCall;

class TKalmoraPhoneCallingDialogModuleForm : public TKalmoraNotificationDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraPhoneCallingDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    void btnCallClick();
    void btnPrintClick();
    // Posts one office's lines; true when the service queued some.
    bool SendBatch(const QString &ALines, const QString &AUserName, const QString &APassword);
    // Where the batch copies go ("PhoneCalls" under the workstation's data
    // folder, readable by its owner only).
    static QString BatchFolder();

protected:
    int DialogModuleID() const override { return KalmoraActionRights::PhoneCallAppointmentNotification; }
    QString ResourceTypeArg() const override { return QStringLiteral("P"); }
    bool KeepResource(int, int AType) const override { return AType != 3; }
    QString AllResourcesText() const override { return QStringLiteral("<All Providers>"); }
    QString ResourceLabel() const override { return QStringLiteral("Provider"); }
};

class TKalmoraPhoneCallingModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_B_E"); }
    static int ID() { return KalmoraActionRights::PhoneCallAppointmentNotification; }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Phone Call Appointment Notification..."); }
    static int SmallImageIndex() { return 39; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraPhoneCallingDialogModuleForm>(); }
};

namespace KalmoraScheduleSeams {
// Where the reminder-call batch copies go; unset, BatchFolder's own place.
constexpr TSeam<QString()> PhoneCallBatchFolder{"Schedule.PhoneCalls.BatchFolder"};
} // namespace KalmoraScheduleSeams
