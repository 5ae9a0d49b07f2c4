// The record screen of one security role: its name, view type with the
// five view-self restrictions, the users that have it, and its privileges
// per location in four tabs. A new role takes its ID from "SEQ_USER" at its
// first save; until then its privileges are shown read-only.
#pragma once

#include "Shell/KalmoraDetailModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QList>

class QGroupBox;
class QPushButton;
class QVBoxLayout;
class TDataSource;
class TKCheckBox;
class TKComboBox;
class TKControlLabel;
class TKDBGrid;
class TKDataSource;
class TKTextEdit;
class TKalmoraPrivilegeTab;

class TKalmoraSecurityRoleDetailModuleForm : public TKalmoraDetailModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraSecurityRoleDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraSecurityRoleDetailModuleForm() override;

    // ---- components ---------------------------------------------------------
    TKDataSource *dsRole = nullptr;
    TDataSource *dsUsers = nullptr;
    TKControlLabel *lblRoleName = nullptr;
    TKTextEdit *edtRoleName = nullptr;
    TKControlLabel *lblViewTypes = nullptr;
    TKComboBox *cbxViewTypes = nullptr;
    TKCheckBox *chkViewSelfReports = nullptr;
    TKCheckBox *chkViewSelfSchedules = nullptr;
    TKCheckBox *chkViewSelfClients = nullptr;
    TKCheckBox *chkViewSelfProgressNotes = nullptr;
    TKCheckBox *chkViewSelfContactLogs = nullptr;
    QPushButton *btnCopyRole = nullptr;
    QGroupBox *grpUsers = nullptr;
    TKDBGrid *grdRoleUsers = nullptr;

    // The privilege tabs, in the order Data, Functions, Reports, Settings.
    TKalmoraPrivilegeTab *tabData = nullptr;
    TKalmoraPrivilegeTab *tabFunctions = nullptr;
    TKalmoraPrivilegeTab *tabReports = nullptr;
    TKalmoraPrivilegeTab *tabSettings = nullptr;

    TCustomAction *actNewRole = nullptr;
    TCustomAction *actShowRoleList = nullptr;
    TCustomAction *actDeleteRole = nullptr;
    // On btnCopyRole only, not on the toolbar.
    TCustomAction *actCopyRoles = nullptr;

    // The role shown (the module's RoleID; -1 without a module).
    int RoleID() const;
    // The five view-self check boxes.
    QList<TKCheckBox *> ViewSelfBoxes() const;
    // The tab of a page index (1 to 4), null for the General tab.
    TKalmoraPrivilegeTab *PrivilegeTab(int APageIndex) const;
    // The caption of a role: its stored name for an ID above 0, else the
    // typed name or "New Role".
    QString RoleCaption(int ARoleID) const;

    // ---- overrides ------------------------------------------------------------
    void Change(TKCustomModule *AModule) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled) override;
    void ShowCaption(int ACaptionID, const QString &ACaption, int AImageIndex) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;

    // ---- handlers ---------------------------------------------------------------
    void dsRoleChange();
    void pgcDetailsChanging();
    void PageChanged();
    void cbxViewTypesListItemChange();
    void actNewRoleExecute();
    void actNewRoleUpdate();
    void actShowRoleListExecute();
    void actShowRoleListUpdate();
    void actDeleteRoleExecute();
    void actDeleteRoleUpdate();
    void actCopyRolesExecute();
    void actCopyRolesUpdate();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    void BuildGeneralPage();
    QVBoxLayout *BuildRoleColumn();
    QGroupBox *BuildUsersGroup();
    void BuildPrivilegeTabs();
    void CreateActions();
    void InitRoleFields();
    void SetRoleID(int AID);
    // Enables the view-self boxes for "S" (when the role may be edited) and
    // disables them for "A", unticking them first when AUncheck.
    void ApplyViewTypeRule(bool AUncheck);

    QList<TKalmoraPrivilegeTab *> FTabs;
    // While the screen loads, a page change loads no privileges.
    bool FInitializing = false;
};

class TKalmoraSecurityRoleDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    // The role shown; -1 or less for a role not saved yet.
    Q_PROPERTY(int RoleID MEMBER FRoleID)

public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return KalmoraScreens::SecurityRoleDetail; }
    static QString ModuleName() { return QStringLiteral("M_0_V"); }
    static int LargeImageIndex() { return 23; }
    static int SmallImageIndex() { return 38; }
    static QString DisplayFormat() { return QStringLiteral("%s (Detail)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraSecurityRoleDetailModuleForm>(); }

    int FRoleID = -1;
};
