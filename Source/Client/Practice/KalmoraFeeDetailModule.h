// The record screen of one fee code: its description, ledger account, rate
// rule (flat or per so many items, visits, minutes or units), defaults for
// service entry, the flags that steer service entry and timesheets, the
// taxes charged per office, and on their own tabs the rates individual payors
// pay, the stock per office of a product, the provider types that may bill
// it and what the client portal shows for self-booking.
#pragma once

#include "Shell/KalmoraDetailModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <functional>
#include <initializer_list>
#include <memory>

class QLabel;
class QTableWidget;
class TCustomAction;
class TDataSource;
class TKCheckBox;
class TKComboBox;
class TKControlLabel;
class TKCustomEdit;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKMemo;
class TKNumericEdit;
class TKRadioGroup;
class TKTextEdit;
class TStringList;
class TStrings;

namespace KalmoraFeeDetailModuleLocal {
struct TFeePageGrid;
}

// Makes the record of a new fee (or package) in the source's dataset under a
// new ID from "SEQ_FEECODE", points the list the screen came from at it and
// sets the module's FeeID; answers the ID. The typed values stay pending
// changes of the source, sent by the generic apply.
int KalmoraAppendNewFee(TKalmoraModuleForm *AForm, TKDataSource *ASource, const QString &AListName, bool APackage);

// The flags of a fee screen's sub-grid (payor rates, provider types, package
// items), kept by "ID" in ASelection. AMode 0 flags the current row, 1
// unflags it, 2 flags every row, 3 unflags every row; rows without an ID
// stay as they are. The grid's pending cell edit is posted first.
void KalmoraFlagFeeRows(TKalmoraModuleForm *AForm, TKDBGrid *AGrid, TStrings *ASelection, int AMode);
// A click in the grid's first column makes its row current and toggles its
// flag through AFlag (with mode 0 or 1).
void KalmoraToggleFeeRowOnClick(TKDBGrid *AGrid, TStringList *ASelection, std::function<void(int)> AFlag);
// The four flag actions in mode order, each enabled while the fee is saved
// (AFeeSaved) and the grid has rows, each running AFlag with its mode. AGrid
// is the form's member, read when an action updates: the screens build their
// actions before their grids.
void KalmoraBindFeeFlagActions(std::initializer_list<TCustomAction *> AActions, TKDBGrid *const &AGrid,
                               std::function<bool()> AFeeSaved, std::function<void(int)> AFlag);

// What the fee and the fee package records share: one right, their caption
// and pictures, and the fee they show.
class TKalmoraCustomFeeDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    // 0 or less: a fee not saved yet.
    Q_PROPERTY(int FeeID MEMBER FFeeID)

public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return KalmoraScreens::FeeDetail; }
    static QString DisplayFormat() { return QStringLiteral("%s (Detail)"); }
    static int LargeImageIndex() { return 6; }
    static int SmallImageIndex() { return 3; }

    int FFeeID = -1;
};

class TKalmoraFeeDetailModule : public TKalmoraCustomFeeDetailModule
{
    Q_OBJECT
    Q_PROPERTY(int LocationID MEMBER FLocationID)

public:
    using TKalmoraCustomFeeDetailModule::TKalmoraCustomFeeDetailModule;
    static QString ModuleName() { return QStringLiteral("M_0_7"); }
    static TKCustomModuleFormClass FormClass();

    int FLocationID = 0;
};

// The five rate positions of a rate group: a rate edit and, but for the flat
// fee, the count the rate is per.
struct TKalmoraRateControls
{
    TKRadioGroup *Group = nullptr;
    QList<TKNumericEdit *> Rates;      // one per position, 6 .. 10
    QList<TKNumericEdit *> Extensions; // null for the flat fee
    // Enables the selected position's edits; every edit without a position.
    void Update() const;
    // A click on the group goes on to the rate the user can type into.
    void FocusFirstEnabledRate() const;
};

class TKalmoraFeeDetailModuleForm : public TKalmoraDetailModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraFeeDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraFeeDetailModuleForm() override;

    TKDataSource *dsFee = nullptr;
    TKDataSource *dsPayorRate = nullptr;
    TDataSource *dsPayorRates = nullptr;
    TDataSource *dsProviderTypes = nullptr;
    TDataSource *dsFeeInventory = nullptr;

    // ---- Fee tab -------------------------------------------------------------------
    TKTextEdit *edtCode = nullptr;
    TKTextEdit *edtDescription = nullptr;
    TKComboBox *cbxLedgerAccount = nullptr;
    TKControlLabel *lblLedgerAccount = nullptr;
    TKComboBox *cbxFeeType = nullptr;
    TKComboBox *cbxLocation = nullptr;
    TKComboBox *cbxPayrollType = nullptr;
    TKComboBox *cbxTimesheetType = nullptr;
    TKNumericEdit *edtDuration = nullptr;
    TKNumericEdit *edtVisits = nullptr;
    TKNumericEdit *edtQuantity = nullptr;
    TKNumericEdit *edtUnits = nullptr;
    TKNumericEdit *edtUnitDuration = nullptr;
    TKNumericEdit *edtPayorUnitDuration = nullptr;
    TKalmoraRateControls Rate;
    QWidget *gbxRate = nullptr;
    TKCheckBox *chkProduct = nullptr;
    TKCheckBox *chkClientRequired = nullptr;
    TKCheckBox *chkIEPRequired = nullptr;
    TKCheckBox *chkIEPFormRequired = nullptr;
    TKMemo *memUsageRule = nullptr;
    QTableWidget *grdTaxes = nullptr;

    // ---- Payor Rates tab -------------------------------------------------------------
    TKDBGrid *grdPayorRates = nullptr;
    TKDBComboBoxColumn *colPayor = nullptr;
    TKalmoraRateControls PayorRate;
    TKalmoraRateControls UsualRate;
    TKNumericEdit *edtRatePerSubsequentUnit = nullptr;
    QLabel *lblRatePerSubsequentUnit = nullptr;
    QList<TKComboBox *> cbxModifiers;
    TCustomActionList *actPayorRates = nullptr;
    // The Payor Rates tab's pop-up menu.
    QMenu *popPayorRates = nullptr;
    TCustomAction *actNewPayorRate = nullptr;
    TCustomAction *actDeletePayorRates = nullptr;
    TCustomAction *actFlagPayorRate = nullptr;
    TCustomAction *actUnflagPayorRate = nullptr;
    TCustomAction *actFlagAllPayorRates = nullptr;
    TCustomAction *actUnflagAllPayorRates = nullptr;

    // ---- Inventory and Provider Types tabs ------------------------------------------
    TKDBGrid *grdInventory = nullptr;
    TKComboBox *cbxSupplier = nullptr;
    TKDBGrid *grdProviderTypes = nullptr;
    TKDBComboBoxColumn *colProviderType = nullptr;
    TCustomAction *actNewProviderType = nullptr;
    TCustomAction *actDeleteProviderTypes = nullptr;
    TCustomAction *actFlagProviderType = nullptr;
    TCustomAction *actUnflagProviderType = nullptr;
    TCustomAction *actFlagAllProviderTypes = nullptr;
    TCustomAction *actUnflagAllProviderTypes = nullptr;

    // ---- Patient Self-Booking tab ---------------------------------------------------------
    TKComboBox *cbxWebOptions = nullptr;
    TKComboBox *cbxWebStartInterval = nullptr;

    TCustomAction *actNewFee = nullptr;
    TCustomAction *actShowFeeList = nullptr;
    TCustomAction *actDeleteFee = nullptr;

    TKCustomPage *tshPayorRates = nullptr;
    TKCustomPage *tshInventory = nullptr;
    TKCustomPage *tshProviderTypes = nullptr;
    TKCustomPage *tshSelfBooking = nullptr;

    int GetFeeID() const;
    QString GetFeeCaption() const;
    void LoadChargeTaxes(int ALocationID);
    void UpdateRateControls();
    void UpdatePayorRateControls();
    void UpdateLedgerAccountMark();
    void LoadPayorRates();
    void LoadPayorModifiers();
    void LoadProviderTypes();
    void LoadFeeInventory();
    // Shows or hides the Inventory tab (and the supplier) for a product or a
    // fee type's category.
    void SetInventoryVisible(bool AProduct, const QString &ACategory);

    // The tax cell's text: "Y", "N" or "" (never set).
    QString TaxCell(int ARow, int ACol) const;
    // A click on a tax cell.
    void ToggleTaxCell(int ARow, int ACol);
    // Whether a payor may be chosen for a new rate (one rate per payor).
    bool CanChoosePayor(int APayorID) const;
    // The payor column accepted a payor for the current row.
    bool AcceptPayor(int APayorID);
    void FlagPayorRate(int AMode); // 0 current, 1 unflag current, 2 all, 3 none
    void FlagProviderType(int AMode);
    TStringList *PayorSelection() const { return FPayorSelection.get(); }
    TStringList *ProviderTypeSelection() const { return FProviderTypeSelection.get(); }
    const QSet<int> &RatePayors() const { return FRatePayors; }
    // The header of the last balloon shown (tests).
    QString LastHint() const { return FLastHint; }

    bool CheckDataIntegrity() override;
    bool Changing(TKCustomModule *AModule, TKCustomModule *DestModule) override;
    void Change(TKCustomModule *AModule) override;
    void ShowCaption(int ACaptionID, const QString &ACaption, int AImageIndex) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void AfterApply(const QString &ADataSetName, bool AAllowed) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // The rate edits show the current row of the rate grid again.
    void ShowCurrentPayorRate();
    void BuildFeeTab();
    void BuildFeeCodeRows(KalmoraFeeDetailModuleLocal::TFeePageGrid &APage);
    void BuildFeeDefaultRows(KalmoraFeeDetailModuleLocal::TFeePageGrid &APage);
    void BuildFeeFlagRows(KalmoraFeeDetailModuleLocal::TFeePageGrid &APage);
    void BuildFeeUsageAndTaxes(KalmoraFeeDetailModuleLocal::TFeePageGrid &APage);
    void BuildPayorRatesTab();
    QWidget *BuildPayorRateGrid();
    QWidget *BuildPayorRateDetail();
    void BuildPayorRateActions();
    void BindPayorRateGrid();
    void BuildInventoryTab();
    void BuildProviderTypesTab();
    void BuildSelfBookingTab();
    void dsFeeChange();
    void dsPayorRateChange();
    void FeeTypeChosen();
    void NewFee();
    void DeleteFee();
    void ShowFeeList();
    void NewPayorRate();
    void DeletePayorRates();
    void NewProviderType();
    void DeleteProviderTypes();
    void PostActiveGrid();
    void ShowFeeTab();
    void ShowRateHint();

    std::unique_ptr<TStringList> FPayorSelection;
    std::unique_ptr<TStringList> FProviderTypeSelection;
    QSet<int> FRatePayors;
    bool FApplySucceeded = false;
    bool FPageGuard = false;
    QString FLastHint;
};
