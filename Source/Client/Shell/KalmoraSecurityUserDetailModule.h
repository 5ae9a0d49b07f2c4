// The record screen of one user account: name and password, full name,
// role, the provider the account stands for, default locations, view type
// with the view-self restrictions, note-paragraph editing, the two-factor
// e-mail, remote-access and password-change flags, unlocking, and the
// user's own privileges per location.
//
// The account is checked before anything of it is sent: the name must be
// free and a typed password must keep the practice's password rules. The
// password is write-only: the record never carries it, the edit starts empty
// and only a typed password is sent, once the record itself is stored.
#pragma once

#include "Shell/KalmoraDetailModule.h"
#include "Shell/KalmoraWarningHint.h"
#include "Catalogue/KalmoraModules.h"

class QPushButton;
class TKCheckBox;
class TKComboBox;
class TKControlLabel;
class TKCustomDataSource;
class TKPasswordEdit;
class TKSpeedButton;
class TKTextEdit;
class TKalmoraPrivilegeTab;

class TKalmoraSecurityUserDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    // -1 or less: an account not saved yet.
    Q_PROPERTY(int UserID MEMBER FUserID)

public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return KalmoraScreens::SecurityUserDetail; }
    static QString ModuleName() { return QStringLiteral("M_0_U"); }
    static int LargeImageIndex() { return 22; }
    static int SmallImageIndex() { return 37; }
    static QString DisplayFormat() { return QString(); }
    static TKCustomModuleFormClass FormClass();

    int FUserID = -1;
};

class TKalmoraSecurityUserDetailModuleForm : public TKalmoraDetailModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraSecurityUserDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraSecurityUserDetailModuleForm() override;

    // The right that allows unlocking accounts (no screen carries this ID).
    static constexpr int UnlockRightID = KalmoraActionRights::UnlockUserAccounts;

    TKDataSource *dsUser = nullptr;
    // The typed password; never bound to the record.
    TKCustomDataSource *dsPassword = nullptr;

    TKControlLabel *lblUserName = nullptr;
    TKTextEdit *edtUserName = nullptr;
    TKControlLabel *lblPassword = nullptr;
    TKPasswordEdit *edtPassword = nullptr;
    TKSpeedButton *btnShowPassword = nullptr;
    TKControlLabel *lblFullName = nullptr;
    TKTextEdit *edtFullName = nullptr;
    TKControlLabel *lblRoles = nullptr;
    TKComboBox *cbxRoles = nullptr;
    TKControlLabel *lblProviders = nullptr;
    TKComboBox *cbxProviders = nullptr;
    TKControlLabel *lblServiceLocations = nullptr;
    TKComboBox *cbxServiceLocations = nullptr;
    TKControlLabel *lblBillingLocations = nullptr;
    TKComboBox *cbxBillingLocations = nullptr;
    TKControlLabel *lblViewTypes = nullptr;
    TKComboBox *cbxViewTypes = nullptr;
    TKCheckBox *chkViewSelfReports = nullptr;
    TKCheckBox *chkViewSelfSchedules = nullptr;
    TKCheckBox *chkViewSelfClients = nullptr;
    TKCheckBox *chkViewSelfProgressNotes = nullptr;
    TKCheckBox *chkViewSelfContactLogs = nullptr;
    TKControlLabel *lblParagraphEditingOption = nullptr;
    TKComboBox *cbxParagraphEditingOption = nullptr;
    TKControlLabel *lbl2FAEmail = nullptr;
    TKTextEdit *edt2FAEmail = nullptr;
    TKCheckBox *chkDisallowRemoteAccess = nullptr;
    TKCheckBox *chkForcePasswordChange = nullptr;
    QPushButton *btnUnlock = nullptr;

    // The user's own privileges, one tab per category.
    TKalmoraPrivilegeTab *tabData = nullptr;
    TKalmoraPrivilegeTab *tabFunctions = nullptr;
    TKalmoraPrivilegeTab *tabReports = nullptr;
    TKalmoraPrivilegeTab *tabSettings = nullptr;

    TCustomAction *actNewUser = nullptr;
    TCustomAction *actShowUserList = nullptr;
    TCustomAction *actDeleteUser = nullptr;

    int UserID() const;
    // The privilege tab on a page (1 to 4), null for the General page.
    TKalmoraPrivilegeTab *PrivilegeTab(int APageIndex) const;
    // The five view-self boxes, in the order of their fields.
    QList<TKCheckBox *> ViewSelfBoxes() const;

    // ---- embedded screen slots ----------------------------------------------
    bool CheckDataIntegrity() override;
    bool Changing(TKCustomModule *AModule, TKCustomModule *DestModule) override;
    void Change(TKCustomModule *AModule) override;
    void ShowCaption(int ACaptionID, const QString &ACaption, int AImageIndex) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled) override;

    // ---- handlers -----------------------------------------------------------
    void dsUserChange(QObject *Sender);
    void pgcDetailsChanging(QObject *Sender, bool &AllowChange);
    void pgcDetailsChange(QObject *Sender);
    void cbxRolesListItemChange(QObject *Sender, const QString &AText);
    void cbxViewTypesListItemChange(QObject *Sender, const QString &AText);
    void cbxProvidersListSource(QObject *Sender, TStrings *AListSource);
    void cbxServiceLocationsListSource(QObject *Sender, TStrings *AListSource);
    void btnShowPasswordClick(QObject *Sender);
    void btnUnlockClick();
    void actNewUserExecute(TCustomAction *Sender);
    void actNewUserUpdate(TCustomAction *Sender);
    void actShowUserListExecute(TCustomAction *Sender);
    void actShowUserListUpdate(TCustomAction *Sender);
    void actDeleteUserExecute(TCustomAction *Sender);
    void actDeleteUserUpdate(TCustomAction *Sender);

    // The warning hint shown at a field, empty when none is shown.
    QString FieldHint() const { return FFieldHint.Text(); }
    QWidget *FieldHintControl() const { return FFieldHint.Control(); }

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    virtual void ShowFieldHint(QWidget *AControl, const QString &AMessage);
    virtual void HideFieldHint();

private:
    struct TGeneralRows;
    void BuildGeneralPage();
    void BuildAccountRows(TGeneralRows &ARows);
    void BuildDefaultRows(TGeneralRows &ARows);
    void BuildAccessRows(TGeneralRows &ARows);
    void BindGeneralPage();
    void BuildPrivilegeTabs();
    void BuildActions();
    // The account checks; shows the first fault and answers false.
    bool ValidateUserRecord(bool AForSave);
    // The duplicate-name check alone (leaving the General tab).
    bool CheckUserName();
    bool PasswordTyped() const;
    QString UserCaption(int AUserID) const;
    void ApplyViewTypeRule(const QString &AViewType, bool AUncheck);
    void ShowGeneralTab(QWidget *AFocus);
    // The default values of a new account; a location ID above 0 is the
    // only location there is.
    void InitDefaultValues(int AOnlyLocationID = 0);

    TKalmoraWarningHint FFieldHint{TKalmoraWarningHint::TStyle::OwnBalloon};
    QStringList FLocations;
    QList<TKalmoraPrivilegeTab *> FTabs;
    // Set while the screen turns pages itself: no save, no check.
    bool FPageGuard = false;
};
