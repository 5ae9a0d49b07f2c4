// "Email Appointment(s)": the front desk e-mails every client one reminder of
// the chosen appointments per office, with that office's template, and the
// appointments mailed are marked so.
#pragma once

#include "KalmoraNotificationDialogBase.h"
#include "Catalogue/KalmoraModules.h"

// Forward declarations are enough, as these types appear here only as pointers and references;
// TMessage is defined in the source file.
class TDataSet;
class TKalmoraServerMailClient;
namespace KalmoraEmailApptNotificationDialogModuleLocal {
struct TMessage;
}

class TKalmoraEmailApptNotificationDialogModuleForm : public TKalmoraNotificationDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraEmailApptNotificationDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Created with the form as parent, so Qt deletes it together with the form.
    QCheckBox *chkIncludingEmailed = nullptr;

    void btnEmailClick();
    void btnPrintClick();
    // How many messages the last run sent.
    int SentCount() const { return FSentCount; }

protected:
    // The same value as the module's ID() below; the two must stay equal.
    int DialogModuleID() const override { return KalmoraActionRights::EmailAppointmentNotification; }
    QString ResourceTypeArg() const override { return QString(); }
    // Drops the resource with ID 0 and those of type 3: (12, 1) is kept, (0, 1) and (12, 3) are
    // not.
    bool KeepResource(int AID, int AType) const override { return AID != 0 && AType != 3; }
    QString AllResourcesText() const override { return QStringLiteral("<All Resources>"); }
    QString ResourceLabel() const override { return QStringLiteral("Provider"); }

private:
    void EmailClients(TKalmoraServerMailClient &ASmtp, TDataSet *ARows);
    // AMore is true when another message follows, and decides whether the wait box returns after a
    // failure notice.
    void SendMessage(TKalmoraServerMailClient &ASmtp, const KalmoraEmailApptNotificationDialogModuleLocal::TMessage &m,
                     bool AMore);
    // Set to zero at the start of each run and raised by SendMessage after mailing and marking
    // have both succeeded.
    int FSentCount = 0;
};

// Describes the dialog to the module system through static functions, which can be read without
// creating a module; FormClass() ties it to the form above.
class TKalmoraEmailApptointmentNotificationModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_B_D"); }
    static int ID() { return KalmoraActionRights::EmailAppointmentNotification; }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Email Appointment Notification..."); }
    static bool MenuSeparator() { return true; }
    static int SmallImageIndex() { return 40; }
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraEmailApptNotificationDialogModuleForm>();
    }
};
