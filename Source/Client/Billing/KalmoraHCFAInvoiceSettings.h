// "HCFA/eHCFA Invoice Settings...": what the claim form styles need besides
// the invoice itself: the user's output settings of invoice setting 7, the
// codes a payer expects for the clinic's fees, diagnoses, providers, offices
// and payors, and the resubmission codes. The styles read the same records
// through server lookups.
#pragma once

#include "Seams.h"
#include "Shell/KalmoraDialogModule.h"
#include "Shell/KalmoraSettingsDialogs.h"
#include "Catalogue/KalmoraModules.h"

#include <QSet>
#include <QStringList>

class QGroupBox;
class QVBoxLayout;
class TCustomAction;
class TCustomActionList;
class TKButtonEdit;
class TKCheckBox;
class TKComboBox;
class TKNumericEdit;

class TKalmoraHCFAInvoiceSettingModuleForm : public TKalmoraSettingsDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraHCFAInvoiceSettingModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraHCFAInvoiceSettingModuleForm() override;

    // The invoice setting the whole dialog works on.
    virtual int InvoiceSettingID() const { return 7; }

    // The folder picker of the save location (title, current folder); an
    // empty answer keeps the location.
    static constexpr TSeam<QString(QWidget *AParent, const QString &ATitle, const QString &AFolder)> ChooseFolder{
        "Billing.InvoiceSettings.ChooseFolder"};

    TKDataSource *dsInvoice = nullptr;
    TDataSource *dsFees = nullptr;
    TDataSource *dsDiagnoses = nullptr;
    TDataSource *dsProviders = nullptr;
    TDataSource *dsLocations = nullptr;
    TDataSource *dsPayors = nullptr;
    TDataSource *dsCodes = nullptr;

    TKCustomPage *tshGeneral = nullptr;
    TKCustomPage *tshFees = nullptr;
    TKCustomPage *tshDiagnoses = nullptr;
    TKCustomPage *tshProviders = nullptr;
    TKCustomPage *tshLocations = nullptr;
    TKCustomPage *tshPayors = nullptr;
    TKCustomPage *tshCodes = nullptr;

    QGroupBox *gbxRedForm = nullptr;
    QGroupBox *gbxElectronic = nullptr;
    TKNumericEdit *edtHorzOffset = nullptr;
    TKNumericEdit *edtVertOffset = nullptr;
    TKNumericEdit *edtAddressMargin = nullptr;
    TKComboBox *cbxPreviewType = nullptr;
    TKCheckBox *chkSuppressReport = nullptr;
    TKButtonEdit *edtSaveLocation = nullptr;
    TKComboBox *cbxEPreviewType = nullptr;
    TKCheckBox *chkSuppressEReport = nullptr;

    TKDBGrid *grdFees = nullptr;
    TKDBGrid *grdDiagnoses = nullptr;
    TKDBGrid *grdProviders = nullptr;
    TKDBGrid *grdLocations = nullptr;
    TKDBGrid *grdPayors = nullptr;
    TKDBGrid *grdCodes = nullptr;

    TCustomActionList *actCodes = nullptr;
    TCustomAction *actNewCode = nullptr;
    TCustomAction *actFlagCode = nullptr;
    TCustomAction *actUnflagCode = nullptr;
    TCustomAction *actFlagAllCodes = nullptr;
    TCustomAction *actDeselectAllCodes = nullptr;
    TCustomAction *actDeleteCodes = nullptr;

    // The IDs of the flagged resubmission codes.
    QStringList FCodeSelections;

    // Opens a tab's dataset the first time the tab is shown.
    void ShowPage(TKCustomPage *APage);
    void ChooseSaveLocation();
    void DeleteFlaggedCodes();
    bool IsCodeFlagged(int ARow) const;
    void SetCodeFlag(int ARow, bool AFlagged);

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    // Opens the dataset behind a tab; false when the tab has none here.
    virtual bool OpenPage(TKCustomPage *APage);
    bool CanEdit() const;
    int ModuleID() const;
    void OpenGrid(const char *ADataSetName, const char *AFunc, TDataSource *ASource, bool AByCountry = false);
    QWidget *BuildGeneralPage();
    void BuildCodesPage();
    void BuildCodeActions(QVBoxLayout *page);
    void BuildCodesGrid(QVBoxLayout *page);
    void BindCodeActions();
    // Rows flagged by their ID texts (a row without one cannot be flagged).
    static bool IsRowFlagged(TKDBGrid *AGrid, const QStringList &AFlags, int ARow);
    static void SetRowFlag(TKDBGrid *AGrid, QStringList &AFlags, int ARow, bool AFlagged, bool ASorted);
    static void AddFlagColumn(TKDBGrid *AGrid, const QStringList *AFlags);
    void SoftDeleteFlagged(const QString &ADataSetName, TKDBGrid *AGrid, QStringList &AFlags);

private:
    QSet<TKCustomPage *> FOpened;
};

class TKalmoraHCFAInvoiceSettingModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static int ID() { return KalmoraScreens::HCFAInvoiceSettings; }
    static QString ModuleName() { return QStringLiteral("M_Z_I"); }
    static QString Category() { return QStringLiteral("SETTINGS"); }
    static QString Caption() { return QStringLiteral("HCFA/eHCFA Invoice Settings..."); }
    static int SmallImageIndex() { return 31; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraHCFAInvoiceSettingModuleForm>(); }
};
