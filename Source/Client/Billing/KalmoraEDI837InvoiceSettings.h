// "EDI837 Invoice Settings...": the HCFA dialog for invoice setting 8 with
// what the 837P claim files need besides: the clinic-wide settings (file
// naming, the remittance payment types, the pay-to address), the discharge
// status codes and the clearing houses with their envelope identities and
// SFTP accounts. The claim rows read the same records on the server.
#pragma once

#include "KalmoraHCFAInvoiceSettings.h"
#include "Catalogue/KalmoraModules.h"

class TKMemo;
class TKTextEdit;

class TKalmora837InvoiceSettingModuleForm : public TKalmoraHCFAInvoiceSettingModuleForm
{
    Q_OBJECT
public:
    explicit TKalmora837InvoiceSettingModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmora837InvoiceSettingModuleForm() override;

    int InvoiceSettingID() const override { return 8; }

    TKDataSource *dsGlobal = nullptr;
    TDataSource *dsDischarge = nullptr;
    TDataSource *dsClearingHouses = nullptr;

    TKCustomPage *tshDischarge = nullptr;
    TKCustomPage *tshClearingHouses = nullptr;

    TKCheckBox *chkAutoAssign = nullptr;
    QGroupBox *gbxRemittance = nullptr;
    TKComboBox *cbxCheckType = nullptr;
    TKComboBox *cbxWriteOffType = nullptr;
    TKComboBox *cbxDepositType = nullptr;
    TKComboBox *cbxOtherType = nullptr;
    TKComboBox *cbxNonPaymentType = nullptr;
    TKTextEdit *edtWriteOffDescription = nullptr;
    QGroupBox *gbxPayTo = nullptr;
    TKTextEdit *edtPayToName = nullptr;
    TKMemo *memPayToStreet = nullptr;
    TKTextEdit *edtPayToCity = nullptr;
    TKComboBox *cbxPayToState = nullptr;
    TKTextEdit *edtPayToZip = nullptr;
    TKCheckBox *chkExcludeName = nullptr;
    TKCheckBox *chkDisableLoop2420C = nullptr;

    TKDBGrid *grdDischarge = nullptr;
    TKDBGrid *grdClearingHouses = nullptr;

    TCustomActionList *actClearingHouses = nullptr;
    TCustomAction *actNewClearingHouse = nullptr;
    TCustomAction *actFlagClearingHouse = nullptr;
    TCustomAction *actUnflagClearingHouse = nullptr;
    TCustomAction *actFlagAllClearingHouses = nullptr;
    TCustomAction *actUnflagAllClearingHouses = nullptr;
    TCustomAction *actDeleteClearingHouses = nullptr;

    // The IDs of the flagged clearing houses, sorted.
    QStringList FSelections;

    bool IsClearingHouseFlagged(int ARow) const { return IsRowFlagged(grdClearingHouses, FSelections, ARow); }
    void SetClearingHouseFlag(int ARow, bool AFlagged);

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    bool OpenPage(TKCustomPage *APage) override;
    void PostEdits() override;

private:
    void AdaptHCFAPages();
    void BuildGeneralGroups();
    QGroupBox *BuildRemittanceGroup(QWidget *AParent);
    QGroupBox *BuildPayToGroup(QWidget *AParent);
    void BuildClearingHousePage();
    void BuildClearingHouseActions();
};

class TKalmora837InvoiceSettingModule : public TKalmoraHCFAInvoiceSettingModule
{
    Q_OBJECT
public:
    using TKalmoraHCFAInvoiceSettingModule::TKalmoraHCFAInvoiceSettingModule;
    static int ID() { return KalmoraScreens::EDI837InvoiceSettings; }
    static QString ModuleName() { return QStringLiteral("M_Z_J"); }
    static QString Caption() { return QStringLiteral("EDI837 Invoice Settings..."); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmora837InvoiceSettingModuleForm>(); }
};
