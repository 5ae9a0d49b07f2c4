// "Customize Email Appointment/Invoice Notification": per office the e-mail
// templates of appointment notifications, waiting-list offers, invoices,
// receipts and statements, and the practice's SMTP account with a test.
#pragma once

#include "KalmoraAppointmentNotification.h"
#include "Shell/KalmoraSettingsDialogs.h"
#include "Catalogue/KalmoraModules.h"

#include <QStringList>

class QComboBox;
class QPlainTextEdit;
class TKComboBox;
class TKMemo;
class TKPasswordEdit;
class TKSpinEdit;
class TKTextEdit;

class TKalmoraCustomEmailDialogModuleForm : public TKalmoraSettingsDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCustomEmailDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TDataSource *dsEmailSettings = nullptr; // the location grids
    TKDataSource *dsEmailSetting = nullptr; // the selected office's controls
    TKDataSource *dsSMTP = nullptr;
    TKCustomPage *tshAppointment = nullptr;
    TKCustomPage *tshAccount = nullptr;
    TKTextEdit *edtSMTPHost = nullptr;
    TKSpinEdit *edtSMTPPort = nullptr;
    TKTextEdit *edtSMTPUserName = nullptr;
    TKPasswordEdit *edtSMTPPassword = nullptr;
    TKComboBox *cbxSSLType = nullptr;
    QPushButton *btnTestAccount = nullptr;
    QPlainTextEdit *memTestLog = nullptr;

    void pgcSettingsChange();
    void btnTestAccountClick();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void PostEdits() override;

private:
    void AddTemplatePages();
    void BuildAccountPage();
    void AddTemplatePage(const QString &ACaption, const char *AFrom, const char *AFullName, const char *AUseName,
                         const QString &AUseNameCaption, const char *ASubject, const char *AHeader,
                         const char *AFooter, bool AAppointment);
    // The account typed on the tab (password as the box holds it).
    TKalmoraMailAccount TypedAccount() const;
    // The stored account, its password masked, with nothing but the mask in
    // the password box: only the server can sign in with it.
    bool IsStoredMaskedAccount(const TKalmoraMailAccount &ATyped) const;
    QList<TKDBGrid *> FLocationGrids;
    TKalmoraMailAccount FStoredAccount; // as the account tab loaded it
};

class TKalmoraCustomEmailDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_Z_6"); }
    static int ID() { return KalmoraScreens::CustomizeEmailNotificationSettings; }
    static QString Category() { return QStringLiteral("SETTINGS"); }
    static QString Caption() { return QStringLiteral("Customize Email Appointment/Invoice Notification..."); }
    static int SmallImageIndex() { return 31; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraCustomEmailDialogModuleForm>(); }
};

