// The payor record: the payor's contact row and its payor row (invoice
// styles, claim-form and electronic-claim preferences, data required at
// service entry, the default coverage rule, interest), its adjusters and its
// numbers per office. A new payor is saved as the pair of rows under one
// contact ID; an existing one row by row. The screen publishes "ProduceInvoices"
// and "ReproduceInvoices" for the Actions menu.
#pragma once

#include "Shell/KalmoraDetailModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <QStringList>
#include <initializer_list>
#include <memory>

// Forward declarations are enough here because the header uses these types through pointers; a
// source file that calls into one of the controls has to include that control's own header.
class QLabel;
class QMenu;
class QToolBar;
class TDataSource;
class TKButtonEdit;
class TKCheckBox;
class TKComboBox;
class TKCustomEdit;
class TKDBButtonColumn;
class TKDBCheckBoxColumn;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKDBImageColumn;
class TKDBPhoneColumn;
class TKDBTextColumn;
class TKMemo;
class TKNumericEdit;
class TKPhoneEdit;
class TKRadioGroup;
class TKSpinEdit;
class TKTextEdit;
class TStringList;

namespace KalmoraPayorDetailModuleLocal {
// Named without a body so that the private builders AddFlags and AddChoice can mention them. A
// source file that calls these builders must define both structs first, since a braced list of an
// incomplete type cannot be filled.
struct TPayorPageGrid;
struct TPayorFlag;
} // namespace KalmoraPayorDetailModuleLocal

// The module half of the screen holds the payor's ID. Q_PROPERTY also makes the ID reachable by
// name, so it can be set or read through QObject without this header. The static functions answer
// without an instance.
class TKalmoraPayorDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    // The payor shown; below 1 a new payor not yet saved.
    Q_PROPERTY(int PayorID MEMBER FPayorID)

public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    // The payor list checks its delete permission against this same KalmoraScreens::PayorRecord
    // number, so the screen's ID and that right change together.
    static int ID() { return KalmoraScreens::PayorRecord; }
    static QString ModuleName() { return QStringLiteral("M_0_B"); }
    // Keep the one %s, the place for the text in front: with "Acme", a printf-style format gives
    // "Acme (Detail)".
    static QString DisplayFormat() { return QStringLiteral("%s (Detail)"); }
    static int LargeImageIndex() { return 8; }
    static int SmallImageIndex() { return 11; }
    static TKCustomModuleFormClass FormClass();

    // Starts at -1, which is below 1, so a module that is never given an ID stands for a new
    // payor. MEMBER binds the property straight to this field: a write by name runs no setter and
    // emits no signal.
    int FPayorID = -1;
};

// The widgets and actions are null pointers until they are created, so code that may run early has
// to reckon with null. The record comes from two data sources, dsContact and dsPayor; the
// adjusters and the payor numbers have their own, dsAdjusters and dsGroup.
class TKalmoraPayorDetailModuleForm : public TKalmoraDetailModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPayorDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    // Declared here and defined in the source file because TStringList is just forward-declared
    // above. Destroying the unique_ptr members needs the complete type, so an inline or defaulted
    // destructor could fail to compile in a file that does not include StringList.h.
    ~TKalmoraPayorDetailModuleForm() override;

    // ---- the record -----------------------------------------------------------
    TKDataSource *dsContact = nullptr;
    TKDataSource *dsPayor = nullptr;
    TKCustomPage *tshDataPreferences = nullptr;
    TKCustomPage *tshBillingPreferences = nullptr;
    TKCustomPage *tshHCFAPreferences = nullptr;
    TKCustomPage *tshEDIPreferences = nullptr;
    TKCustomPage *tshAdjusters = nullptr;
    TKCustomPage *tshPayorNumbers = nullptr;
    TKCustomPage *tshDefaultBillingRule = nullptr;
    TKCustomPage *tshInterest = nullptr;

    TKTextEdit *edtCompanyName = nullptr;
    TKTextEdit *edtContactName = nullptr;
    TKTextEdit *edtIdentifier = nullptr;
    TKMemo *edtStreet = nullptr;
    TKTextEdit *edtCity = nullptr;
    TKComboBox *cbxRegion = nullptr;
    TKTextEdit *edtPostalCode = nullptr;
    TKComboBox *cbxCountry = nullptr;
    TKComboBox *cbxZone = nullptr;
    TKPhoneEdit *edtWorkPhone = nullptr;
    TKPhoneEdit *edtFax = nullptr;
    TKPhoneEdit *edtOtherPhone = nullptr;
    TKButtonEdit *edtWorkEmail = nullptr;
    TKButtonEdit *edtWebSite = nullptr;
    TKComboBox *cbxPrimaryInvoiceStyle = nullptr;
    TKComboBox *cbxBillingKind = nullptr;
    TKComboBox *cbxSubsequentInvoiceStyle = nullptr;
    TKComboBox *cbxClearingHouse = nullptr;
    QWidget *lblClearingHouse = nullptr;
    TKComboBox *cbxNetwork = nullptr;

    TKCheckBox *chkAlwaysCharge = nullptr;
    TKCheckBox *chkServiceLocationRequired = nullptr;
    TKCheckBox *chkNotBillFromClient = nullptr;
    TKComboBox *cbxGroupAttendance = nullptr;
    QWidget *lblGroupAttendance = nullptr;
    QWidget *gbxUSBillingPreferences = nullptr;
    TKCheckBox *chkShowLastDoctorVisit = nullptr;
    TKTextEdit *edtPrefixText = nullptr;
    TKComboBox *cbxDateFormatBox19 = nullptr;
    TKCheckBox *chkHCFAIncludeBox32 = nullptr;
    TKCheckBox *chkHCFAExcludeBox32 = nullptr;
    TKComboBox *cbxPayToState = nullptr;
    TKTextEdit *edtPayToZip = nullptr;

    TKRadioGroup *rbxCoverageRenewal = nullptr;
    TKComboBox *cbxRenewalMonths = nullptr;
    TKSpinEdit *edtRenewalDay = nullptr;
    TKCheckBox *chkAcceptAssignment = nullptr;
    TKCheckBox *chkPaymentToClient = nullptr;

    TKNumericEdit *edtInterestDueDays = nullptr;
    TKNumericEdit *edtInterestRate = nullptr;
    TKNumericEdit *edtInterestMinimum = nullptr;
    TKComboBox *cbxInterestFee = nullptr;
    TKComboBox *cbxInterestProvider = nullptr;
    TKCheckBox *chkInterestAutoBilled = nullptr;

    // The check boxes of payor-row flags, by field (a field on two tabs: the first).
    QHash<QString, TKCheckBox *> FlagBoxes;

    // ---- adjusters and payor numbers ------------------------------------------------
    TDataSource *dsAdjusters = nullptr;
    TKDBGrid *grdAdjusters = nullptr;
    TKDBImageColumn *colFlag = nullptr;
    TKDBComboBoxColumn *colSalutation = nullptr;
    TKDBTextColumn *colFirstName = nullptr;
    TKDBTextColumn *colLastName = nullptr;
    TKDBPhoneColumn *colPhone = nullptr;
    TKDBPhoneColumn *colOtherPhone = nullptr;
    TKDBPhoneColumn *colFax = nullptr;
    TKDBButtonColumn *colEmail = nullptr;
    TDataSource *dsGroup = nullptr;
    TKDBGrid *grdGroupNumbers = nullptr;
    TKDBTextColumn *colNPI = nullptr;
    TKDBCheckBoxColumn *colEDI2010AA = nullptr;
    TCustomActionList *actAdjusters = nullptr;
    TCustomAction *actNewAdjuster = nullptr;
    TCustomAction *actEditAdjuster = nullptr;
    TCustomAction *actSelectAdjuster = nullptr;
    TCustomAction *actDeselectAdjuster = nullptr;
    TCustomAction *actSelectAllAdjusters = nullptr;
    TCustomAction *actDeselectAllAdjusters = nullptr;
    TCustomAction *actPrintAdjusterLabels = nullptr;
    TCustomAction *actDeleteAdjusters = nullptr;
    QMenu *popAdjusters = nullptr;

    // ---- public actions ------------------------------------------------------------------
    TCustomAction *actNewPayor = nullptr;
    TCustomAction *actPrintAccountStatements = nullptr;
    TCustomAction *actPrintLabel = nullptr;
    TCustomAction *actProduceInvoices = nullptr;
    TCustomAction *actActivityByServices = nullptr;
    TCustomAction *actActivityByInvoices = nullptr;
    TCustomAction *actActivityByPayment = nullptr;
    TCustomAction *actPayorContactLogs = nullptr;
    TCustomAction *actDocuments = nullptr;
    TCustomAction *actDeletePayor = nullptr;

    // ---- Actions menu --------------------------------------------------------------------
    Q_INVOKABLE QVariant ProduceInvoices(const QVariantList &Args);
    // Q_INVOKABLE puts both methods in the meta-object, so they can be called by name with a
    // variant list and answer with a variant. A changed name or signature breaks such a call at
    // run time, not at compile time.
    Q_INVOKABLE QVariant ReproduceInvoices(const QVariantList &Args);

    // ---- operations ----------------------------------------------------------------------
    int GetPayorID() const;
    QString DisplayName() const;
    void NewPayor();
    void DeletePayor();
    // The rules of a picked primary (or subsequent) style.
    void cbxPrimaryInvoiceStyleListItemChange();
    void cbxSubsequentInvoiceStyleListItemChange();
    void UpdateClearingHouse();
    void chkHCFAIncludeBox32Change();
    void chkHCFAExcludeBox32Change();
    void chkShowLastDoctorVisitChange();
    void rbxCoverageRenewalChange();
    void cbxRenewalMonthsListItemChange();
    void cbxCountryListItemChange();
    void RefreshFieldWarnings();
    // Whether a label shows the warning image (for the field's edit).
    bool FieldWarned(TKCustomEdit *AEdit) const;
    void LoadAdjusters();
    void LoadPayorNumbers();
    void NewAdjuster();
    void EditAdjuster();
    void FlagAdjusters(bool AFlag, bool AAll);
    void PrintAdjusterLabels();
    void DeleteAdjusters();
    void ClearAdjusterFlags();

    // These two getters lend the raw pointer while the form keeps ownership, so a caller must not
    // delete the list or hold it beyond the form's life.
    TStringList *SelectedAdjusters() const { return FSelectedAdjusters.get(); }
    TStringList *DefaultValues() const { return FDefaultValues.get(); }
    int AdjusterID() const { return FAdjusterID; }

    // ---- overrides ------------------------------------------------------------------------
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void ShowCaption(int ACaptionID, const QString &ACaption, int AImageIndex) override;
    // AOption and AImageIndex are references, so the caller's values stand wherever the override
    // does not write them; the bool result is separate from both.
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void Change(TKCustomModule *AModule) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    void BuildPayorTab();
    void BuildPreferenceTabs();
    void BuildDataPreferencesTab();
    void BuildBillingPreferencesTab();
    void BuildHCFAPreferencesTab();
    void BuildEDIPreferencesTab();
    // APage comes in by non-const reference, so builders called one after another for the same
    // page can share its state. The braced list of flags lives for the call, so an entry needed
    // later has to be copied.
    void AddFlags(KalmoraPayorDetailModuleLocal::TPayorPageGrid &APage,
                  std::initializer_list<KalmoraPayorDetailModuleLocal::TPayorFlag> AFlags);
    TKComboBox *AddChoice(KalmoraPayorDetailModuleLocal::TPayorPageGrid &APage, const char *ACaption, const char *AName,
                          const char *AField, const QStringList &AItems);
    void BuildBillingRuleTab();
    void BuildInterestTab();
    void BuildAdjustersTab();
    void BuildAdjusterActions();
    QWidget *BuildAdjusterGrid();
    void BindAdjusterGrid();
    void BuildPayorNumbersTab();
    void BuildPublicActions();
    void PairChanged(TKDataSource *ASource);
    void ApplyRecordDefaults();
    void ApplyNewPayorID();
    void ShowPayorNotes();
    int SelectedStyle(TKComboBox *ACombo) const;

    std::unique_ptr<TStringList> FSelectedAdjusters;
    std::unique_ptr<TStringList> FDefaultValues;
    int FAdjusterID = -1;
    QString FPostalMask;
    // Keyed by object name and not by pointer, so the names of the edits have to differ and stay
    // fixed: two edits without a name would share the one entry for the empty string.
    QHash<QString, bool> FWarned; // edit object name -> warning shown
};
