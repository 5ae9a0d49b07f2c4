// The client record: the client's own data on the Client, Demographics,
// Payment Info and Guardian tabs, the client's contacts, and the Incidents
// tab whose pages come with the incident screens. The client's two rows
// (contact and client) and the guardian's two rows are tracked as pairs:
// a record not saved yet sends both rows together, a saved one only the
// row that changed.
#pragma once

#include "Catalogue/KalmoraScreenActions.h"
#include "Colors.h"
#include "Editors/OrbelEdits.h"
#include "KalmoraClasses.Schedule.h"
#include "Shell/KalmoraDetailModule.h"
#include "Seams.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <functional>
#include <initializer_list>
#include <QSet>
#include <memory>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;
class TKButtonEdit;
class QLabel;
class QPushButton;
class TDataSource;
class TKCalendarEdit;
class TKCheckBox;
class TKComboBox;
class TKCustomEdit;
class TKDBGrid;
class TKDBImage;
class TKDBImageColumn;
class TKButtonEdit;
class TKNumericEdit;
class QStackedWidget;
class TKDBTextColumn;
class TKDBComboBoxColumn;
class TKMemo;
class TKPasswordEdit;
class TKRadioGroup;
class TKalmoraDiagnosisGrid;
class TKalmoraIncidentListGrid;
class TKalmoraTreatmentPlan;
class TKGrid;
class TKSpinEdit;
class QGroupBox;
class QDate;
class TStringList;

namespace KalmoraClientDetailModuleIncidents {
struct TDetailColumns;
}
struct TKalmoraRecordPageGrid;
class TKalmoraBodyMap;
class QIODevice;
class QToolBar;

// A stored card's account number: only its last four digits show while the
// edit is not being edited.
class TKalmoraCardNumberEdit : public TKTextEdit
{
public:
    explicit TKalmoraCardNumberEdit(QWidget *AParent = nullptr);
    QString FormatDisplayText(const QString &AText) const override;

protected:
    void DoEnter() override;
};

class TKalmoraClientDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    // 0 or below: a new client not saved yet.
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int PayorID MEMBER FPayorID)
    Q_PROPERTY(int LocationID MEMBER FLocationID)
    Q_PROPERTY(int SubActivePage MEMBER FSubActivePage)

public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return KalmoraScreens::ClientRecord; }
    static QString ModuleName() { return QStringLiteral("M_0_1"); }
    static int GroupID() { return 1; }
    static QString DisplayFormat() { return QStringLiteral("%s (Detail)"); }
    static int LargeImageIndex() { return 24; }
    static int SmallImageIndex() { return 8; }
    static TKCustomModuleFormClass FormClass();

    int FClientID = 0;
    int FIncidentID = 0;
    int FPayorID = 0;
    int FLocationID = 0;
    int FSubActivePage = 0;
};

class TKalmoraClientDetailModuleForm : public TKalmoraDetailModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraClientDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraClientDetailModuleForm() override;

    // Tabs, in this order.
    TKCustomPage *tshDemographics = nullptr;
    TKCustomPage *tsPaymentInfo = nullptr;
    TKCustomPage *tshGuardian = nullptr;
    TKCustomPage *tshContacts = nullptr;
    TKCustomPage *tshIncidents = nullptr;
    // The incident pages' buttons (the pages come with the incident screens).
    QWidget *pnlIncidentButtons = nullptr;

    TKDataSource *dsContact = nullptr;
    TKDataSource *dsClient = nullptr;
    TKDataSource *dsGuardianContact = nullptr;
    TKDataSource *dsGuardian = nullptr;
    TDataSource *dsContacts = nullptr;
    // The client row's picture.
    TDataSource *dsPhoto = nullptr;

    // Client tab.
    TKComboBox *cbxSalutation = nullptr;
    TKTextEdit *edtFirstName = nullptr;
    TKTextEdit *edtMiddleName = nullptr;
    TKTextEdit *edtLastName = nullptr;
    TKCheckBox *chkMiddlePreferred = nullptr;
    TKCheckBox *chkWebApproved = nullptr;
    TKMemo *edtStreet = nullptr;
    TKTextEdit *edtCity = nullptr;
    TKComboBox *cbxRegion = nullptr;
    TKTextEdit *edtPostalCode = nullptr;
    TKComboBox *cbxCountry = nullptr;
    TKPhoneEdit *edtHomePhone = nullptr;
    TKPhoneEdit *edtWorkPhone = nullptr;
    TKPhoneEdit *edtOtherPhone = nullptr;
    TKPhoneEdit *edtFax = nullptr;
    TKComboBox *cbxAutoCallPhone = nullptr;
    TKComboBox *cbxAutoTextPhone = nullptr;
    TKButtonEdit *edtHomeEmail = nullptr;
    TKButtonEdit *edtWorkEmail = nullptr;
    TKCheckBox *chkHomeEmailContact = nullptr;
    TKCheckBox *chkWorkEmailContact = nullptr;
    TKMemo *edtComments = nullptr;
    TKTextEdit *edtEmergencyFirstName = nullptr;
    TKTextEdit *edtEmergencyLastName = nullptr;
    TKTextEdit *edtEmergencyRelationship = nullptr;
    TKPhoneEdit *edtEmergencyPhone = nullptr;
    TKCheckBox *chkSpouse = nullptr;
    TKComboBox *cbxFamilyDoctor = nullptr;
    QLabel *lblDoctorPhone = nullptr;
    QLabel *lblDoctorFax = nullptr;
    QLabel *lblDoctorCredentials = nullptr;

    // Demographics tab.
    TKTextEdit *edtFileNumber = nullptr;
    QPushButton *btnAutoGenerate = nullptr;
    QPushButton *btnCheckDuplicate = nullptr;
    TKCalendarEdit *edtBirthDate = nullptr;
    TKComboBox *cbxGender = nullptr;
    TKComboBox *cbxMaritalStatus = nullptr;
    TKTextEdit *edtSSN = nullptr;
    TKTextEdit *edtPreferLanguage = nullptr;
    TKComboBox *cbxRace = nullptr;
    TKMemo *edtAllergies = nullptr;
    TKCheckBox *chkOnHold = nullptr;
    TKTextEdit *edtPreferredPronoun = nullptr;
    TKComboBox *cbxEmploymentStatus = nullptr;
    TKComboBox *cbxEmployer = nullptr;
    QLabel *lblEmployerPhone = nullptr;
    QLabel *lblEmployerFax = nullptr;
    TKTextEdit *edtOccupation = nullptr;
    TKTextEdit *edtJobTitle = nullptr;
    TKTextEdit *edtSupervisor = nullptr;
    TKDBImage *imgPhoto = nullptr;
    TCustomActionList *actPhoto = nullptr;
    TCustomAction *actLoadPhoto = nullptr;
    TCustomAction *actClearPhoto = nullptr;
    TCustomAction *actScanner = nullptr;
    TKTextEdit *edtWebUserName = nullptr;
    TKPasswordEdit *edtWebPassword = nullptr;
    QPushButton *btnShowPassword = nullptr;

    // Payment Info tab: two stored cards.
    struct TCardControls
    {
        TKComboBox *Type = nullptr;
        TKTextEdit *AccountNo = nullptr;
        TKComboBox *Month = nullptr;
        TKComboBox *Year = nullptr;
        TKPasswordEdit *SecurityCode = nullptr;
        TKTextEdit *Name = nullptr;
        TKComboBox *BillingAddress = nullptr;
        TKCheckBox *IsPrimary = nullptr;
    };
    TCardControls Card1, Card2;
    TKCheckBox *chkNotRetainCard = nullptr;
    TKMemo *edtPaymentNote = nullptr;

    // Guardian tab.
    TKComboBox *cbxGuardianSalutation = nullptr;
    TKTextEdit *edtGuardianFirstName = nullptr;
    TKTextEdit *edtGuardianMiddleName = nullptr;
    TKTextEdit *edtGuardianLastName = nullptr;
    TKMemo *edtGuardianStreet = nullptr;
    TKTextEdit *edtGuardianCity = nullptr;
    TKComboBox *cbxGuardianRegion = nullptr;
    TKTextEdit *edtGuardianPostalCode = nullptr;
    TKComboBox *cbxGuardianCountry = nullptr;
    TKPhoneEdit *edtGuardianHomePhone = nullptr;
    TKPhoneEdit *edtGuardianWorkPhone = nullptr;
    TKPhoneEdit *edtGuardianOtherPhone = nullptr;
    TKPhoneEdit *edtGuardianFax = nullptr;
    TKButtonEdit *edtGuardianHomeEmail = nullptr;
    TKButtonEdit *edtGuardianWorkEmail = nullptr;
    TKCheckBox *chkGuardianSameAsClient = nullptr;
    QPushButton *btnClearGuardian = nullptr;
    TKTextEdit *edtGuardianSSN = nullptr;
    TKCalendarEdit *edtGuardianBirthDate = nullptr;
    TKComboBox *cbxGuardianGender = nullptr;
    TKMemo *edtGuardianNote = nullptr;

    // Contacts tab.
    TKDBGrid *grdContacts = nullptr;
    TKDBImageColumn *colContactFlag = nullptr;
    TKDBComboBoxColumn *colContactName = nullptr;
    TKDBTextColumn *colReferenceNo = nullptr;
    TKDBComboBoxColumn *colIncident = nullptr;
    TKDBTextColumn *colCategory = nullptr;
    TKDBTextColumn *colContactInfo = nullptr;
    TCustomActionList *actClientContact = nullptr;
    TCustomAction *actAddContact = nullptr;
    TCustomAction *actFlagContact = nullptr;
    TCustomAction *actUnflagContact = nullptr;
    TCustomAction *actFlagAllContacts = nullptr;
    TCustomAction *actUnflagAllContacts = nullptr;
    TCustomAction *actNewContact = nullptr;
    TCustomAction *actPrintContactLabels = nullptr;
    TCustomAction *actDeleteContacts = nullptr;
    // The grid's pop-up menu, filled as it opens.
    QMenu *popContacts = nullptr;
    void PrepareContactsPopup();
    // The flag column's picture of a row: 2 flagged, -1 not.
    int ContactFlagImage(int ARow) const;
    // The family-doctor and employer pickers' buttons.
    TCustomActionList *actContacts = nullptr;
    TCustomAction *actNewFamilyDoctor = nullptr;
    TCustomAction *actEditFamilyDoctor = nullptr;
    TCustomAction *actNewEmployer = nullptr;
    TCustomAction *actEditEmployer = nullptr;

    // ---- operations --------------------------------------------------------------
    int GetClientID() const;
    int GetIncidentID() const;
    // The offices the record's declared actions are offered at: the
    // client's own for his rows, the current incident's for the incident's.
    int ClientOffice() const;
    int IncidentOffice() const;
    int GuardianContactID() const { return FGuardianContactID; }
    bool AutoCheckDuplicates() const { return FAutoCheckDuplicates; }
    void GetClientCaption(int AClientID, int &AImageIndex, QString &ACaption) const;
    bool CreateNewClient();
    void CreateNewGuardian();
    void LoadGuardian();
    void CopyClientToGuardian();
    void LoadClientContacts();
    void ClearAllSelections();
    void CheckClientContactFields();
    void CheckGuardianContactFields();
    // The policy holder's postal code, phones and e-mails (the policy page calls it).
    void CheckPolicyHolderContactFields();
    void ShowContactLabels(int AContactID, QLabel *APhone, QLabel *AFax, QLabel *ACredentials, QLabel *ACompany);
    void ShowDoctorLabels(int ADoctorID, QLabel *APhone, QLabel *AFax, QLabel *ACredentials);
    static void ShowDoctorCredentials(QLabel *ALabel, const QString &ACredentials, const QString &ALicense);
    void ShowLoadedContactLabels();
    // "T: (555) 123-4567  F: ..." from "phone;fax".
    static QString TelephoneInfo(const QString &AInfo);
    // The shared checks of the field marks.
    static bool ValidEmail(const QString &AText);

    // The fields marked faulty by the last checks (edit object names).
    const QSet<QString> &MarkedFields() const { return FMarked; }
    // The hint a faulty edit shows when hovered, empty for a sound one.
    QString FieldHint(TKCustomEdit *AEdit) const;
    // Flagged rows of the contacts grid.
    TStringList *Selection() const { return FSelection.get(); }
    bool DeleteClientContacts();
    // A name chosen in the contacts grid brings its category and telephone info.
    void colNameEdit(const QString &AContactID);


    // ---- Incidents tab (KalmoraClientDetailModule.Incidents.cpp) ------------------
    // The selector bar: the client's incidents and the buttons of pages 2 to 10.
    QWidget *pnlIncidentSelector = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    // Pages 1 to 10 (no tabs; the buttons and the selector choose them).
    QStackedWidget *pgcIncidents = nullptr;
    QWidget *tshIncidentList = nullptr;
    QWidget *tshStatistics = nullptr;
    QWidget *tshTreatmentPlans = nullptr;
    QWidget *tshBillingRules = nullptr;
    QWidget *tshPolicyClaim = nullptr;
    QWidget *tshDischarge = nullptr;
    QWidget *tshTasks = nullptr;
    QWidget *tshIntake = nullptr;
    QWidget *tshAuthProviders = nullptr;
    QWidget *tshIncidentWeb = nullptr;
    // The page buttons by page number (2 to 10; null for 1).
    QPushButton *IncidentPageButton(int APage) const;
    TDataSource *dsIncidents = nullptr;
    TKDataSource *dsIncident = nullptr;
    TKDBGrid *grdIncidents = nullptr;
    TKDBImageColumn *colIncidentFlag = nullptr;
    TKDBTextColumn *colIncidentDescription = nullptr;
    TKDBImageColumn *colIncidentActive = nullptr;
    TCustomActionList *actIncidents = nullptr;
    TCustomAction *actNewIncident = nullptr;
    TCustomAction *actSelectIncident = nullptr;
    TCustomAction *actDeselectIncident = nullptr;
    TCustomAction *actSelectAllIncidents = nullptr;
    TCustomAction *actDeselectAllIncidents = nullptr;
    TCustomAction *actCopyCreateIncident = nullptr;
    TCustomAction *actDeleteIncidents = nullptr;
    // Public actions the incident tab adds to the screen's toolbar.
    TCustomAction *actNewProgressNote = nullptr;
    TCustomAction *actSearchAppointment = nullptr;
    TCustomAction *actDischargeClient = nullptr;
    // Incident details on dsIncident.
    TKTextEdit *edtIncidentNumber = nullptr;
    TKComboBox *cbxIncidentDescription = nullptr;
    TKComboBox *cbxWebDescription = nullptr;
    TKComboBox *cbxPrimaryProvider = nullptr;
    TKComboBox *cbxProviderType = nullptr;
    TKComboBox *cbxCauseOfInjury = nullptr;
    TKComboBox *cbxPlaceOfInjury = nullptr;
    TKComboBox *cbxPreviousIncident = nullptr;
    TKComboBox *cbxIncidentDoctor = nullptr;
    QLabel *lblIncidentDoctorPhone = nullptr;
    QLabel *lblIncidentDoctorFax = nullptr;
    QLabel *lblIncidentDoctorCredentials = nullptr;
    TCustomActionList *actIncidentDoctor = nullptr;
    TCustomAction *actAddIncidentDoctor = nullptr;
    TCustomAction *actEditIncidentDoctor = nullptr;
    TKCheckBox *chkSameAsFamilyDoctor = nullptr;
    TKButtonEdit *edtReferralSource = nullptr;
    QLabel *lblReferralPhone = nullptr;
    QLabel *lblReferralFax = nullptr;
    QLabel *lblReferralCompany = nullptr;
    TKCalendarEdit *edtReferralDate = nullptr;
    TKCheckBox *chkReferralSameAsDoctor = nullptr;
    TKCheckBox *chkReferralSameAsIncidentDoctor = nullptr;
    TKComboBox *cbxUsualFee = nullptr;
    TKNumericEdit *edtUsualFeePrice = nullptr;
    TKComboBox *cbxBillingProvider = nullptr;
    TKNumericEdit *edtUsualDuration = nullptr;
    TKComboBox *cbxCollectionRep = nullptr;
    TKComboBox *cbxCollectionStatus = nullptr;
    TKComboBox *cbxDivision = nullptr;
    TKComboBox *cbxAppointmentColor = nullptr;
    TKComboBox *cbxBillingLocation = nullptr;
    TKComboBox *cbxServiceLocation = nullptr;
    TKComboBox *cbxTreatmentLocation = nullptr;
    TKCheckBox *chkAtHome = nullptr;
    TKCheckBox *chkShowClientResponsible = nullptr;
    TKCheckBox *chkDoNotProduceStatement = nullptr;
    TKComboBox *cbxDoNotInvoice = nullptr;
    TKCheckBox *chkChargeInterest = nullptr;
    // On the portal page: whether web booking may use other fee codes.
    TKCheckBox *chkWebAllowAllFeeCodes = nullptr;

    void LoadIncidents();
    void LoadIncidentSelector(bool ARefreshDetails);
    void SelectIncident(int AIncidentID, int ALocationID);
    void RefreshIncidentSelectorItem();
    bool ValidateIncident();
    // The selector's choice of an incident (false: refused, the old one stays).
    bool ChooseIncident(int AIndex);
    void ShowIncidentPage(int APage);
    // The first control of a page opened by its button takes the focus.
    void FocusIncidentPage(int APage);
    void IncidentPageButtonClick(int APage);
    void NewIncident();
    void DeleteIncidents();
    void CopyCreateIncident();
    // A click on the active column of a grid row.
    void ActivateIncident(int ARow);
    void NewProgressNote();
    void RefreshIncidentDetails();
    // Whether the client shown has an incident row the details stand on.
    bool HasIncidentRow() const;
    void LockIncidentDetails();
    void ClearReferralSource();
    void ChooseReferralSource();
    void ReferralSameAs(bool AFamilyDoctor);
    void IncidentDoctorChanged();
    void DivisionChanged();
    void UsualFeeChanged();
    void AppointmentColorChanged();
    void ColorAppointmentCombo(quint32 AColor);
    void AddIncidentDoctor();
    // Flagged incidents (IDs); the active mark and the flag images of a row.
    TStringList *IncidentSelection() const { return FIncidentSelection.get(); }
    int IncidentActiveImage(int ARow) const;
    int IncidentFlagImage(int ARow) const;
    // The client's active incident as the record holds it.
    int LastIncidentID() const;
    // Replaces the referral source dialog (tests); same arguments as its Execute.
    std::function<bool(int &, QString &, QString &, QString &, QString &)> OnReferralSourceDialog;


    // ---- public actions (KalmoraClientDetailModule.Actions.cpp) ---------------------
    TCustomAction *actNewClient = nullptr;
    TCustomAction *actPrintProfile = nullptr;
    TCustomAction *actPrintAccountStatements = nullptr;
    TCustomAction *actPrintClientStatements = nullptr;
    TCustomAction *actPrintLabel = nullptr;
    TCustomAction *actNewTreatment = nullptr;
    TCustomAction *actProduceInvoice = nullptr;
    TCustomAction *actMakePayment = nullptr;
    TCustomAction *actActivityByService = nullptr;
    TCustomAction *actActivityByInvoice = nullptr;
    TCustomAction *actActivityByPayment = nullptr;
    TCustomAction *actActivityByProgressNote = nullptr;
    TCustomAction *actActivityByDocument = nullptr;
    TCustomAction *actClientContactLogs = nullptr;
    TCustomAction *actActivityByGoal = nullptr;
    TCustomAction *actClientSchedule = nullptr;
    TCustomAction *actClientAccountSummary = nullptr;
    TCustomAction *actLaunchPhysiotec = nullptr;
    TCustomAction *actRegisterPhysiotecClient = nullptr;
    TCustomAction *actShowPhysiotecClientInfo = nullptr;
    TCustomAction *actBodyMap = nullptr;
    TCustomAction *actWiredClient = nullptr;
    TCustomAction *actMessaging = nullptr;
    TCustomAction *actDeleteClient = nullptr;
    void NewClient();
    void DeleteClient();
    void PrintClientProfile();
    void PrintChosenIncidentStatements();
    void PrintShownContactLabel();
    bool NewTreatmentAllowed() const;
    void NewTreatmentForClient();
    void MakeClientPayment();
    void ProduceClientInvoice();
    // Operations the main window's action modules and document menu call by
    // name; a first argument of -1 asks whether the operation is available.
    Q_INVOKABLE QVariant NewTreatment(const QVariantList &Args);
    Q_INVOKABLE QVariant ProduceInvoices(const QVariantList &Args);
    Q_INVOKABLE QVariant ProducePayments(const QVariantList &Args);
    Q_INVOKABLE QVariant ShowWordDocument(const QVariantList &Args);

    // ---- outside services (KalmoraClientDetailModule.Outside.cpp) -------------------
    TCustomAction *actFoto = nullptr;
    void RegisterPhysiotecClient();
    void ShowPhysiotecClientInfo();
    bool OpenPhysiotec(std::unique_ptr<TKalmoraWibbiClient> &APlatform);
    void LaunchPhysiotec();
    void RegisterFotoPatient();
    void SendWiredClient();
    void SendMessages();
    // Shows the home-exercise actions when the platform is set up for the client's office.
    void UpdatePhysiotecActions();
    // The home-exercise locale of a preferred language.
    static QString PhysiotecLocale(const QString &APreferLanguage);
    Q_INVOKABLE QVariant DisconnectWiredClient(const QVariantList &Args);
    // Sends the client again after a saved discharge.
    void AfterApply(const QString &ADataSetName, bool AAllowed) override;

    // ---- billing rules and policy/claim pages (KalmoraClientDetailModule.BillingRules.cpp,
    //      KalmoraClientDetailModule.Policies.cpp) ----------------------------------------
    // Sets the updating flag for a scope and leaves it as found, so that a
    // page loader called while the frame updates does not end its update.
    class TPageUpdating
    {
    public:
        explicit TPageUpdating(TKalmoraClientDetailModuleForm *AForm) : FForm(AForm), FWas(AForm->IsUpdating())
        {
            AForm->BeginUpdate();
        }
        ~TPageUpdating()
        {
            if (!FWas)
                FForm->EndUpdate();
        }
        TPageUpdating(const TPageUpdating &) = delete;
        TPageUpdating &operator=(const TPageUpdating &) = delete;

    private:
        TKalmoraClientDetailModuleForm *FForm;
        bool FWas;
    };
    // Loads an incident page (2 to 10) for the current incident.
    void LoadIncidentPage(int APage);
    // The page number showing in pgcIncidents (1 to 10).
    int ShownIncidentPage() const;
    // The "Policy/Claim" button's test: the incident's billing parties are
    // filled in; without any the user is told and the incident grid keeps the focus.
    bool CanShowPolicyClaim();
    TDataSource *dsBillingRules = nullptr;
    TKDataSource *dsBillingRule = nullptr;
    TKDBGrid *grdBillingRules = nullptr;
    TKDBImageColumn *colBillingRuleFlag = nullptr;
    TKDBComboBoxColumn *colParty = nullptr;
    TCustomActionList *actBillingRules = nullptr;
    TCustomAction *actNewBillingRule = nullptr;
    TCustomAction *actSelectBillingRule = nullptr;
    TCustomAction *actDeselectBillingRule = nullptr;
    TCustomAction *actSelectAllBillingRules = nullptr;
    TCustomAction *actDeselectAllBillingRules = nullptr;
    TCustomAction *actMoveDown = nullptr;
    TCustomAction *actMoveUp = nullptr;
    TCustomAction *actDeleteBillingRule = nullptr;
    QGroupBox *grpPayorPortion = nullptr;
    QGroupBox *grpClientPortion = nullptr;
    QGroupBox *grpPartyInformation = nullptr;
    QGroupBox *grpUnitedStates = nullptr;
    QGroupBox *grpCanada = nullptr;
    TKNumericEdit *edtPercentage = nullptr;
    TKNumericEdit *edtTotalAmount = nullptr;
    TKCheckBox *chkTotalAmountIncludeTax = nullptr;
    TKNumericEdit *edtAmountPerDay = nullptr;
    TKCheckBox *chkAmountPerDayIncludeTax = nullptr;
    TKNumericEdit *edtVisits = nullptr;
    TKNumericEdit *edtUnits = nullptr;
    TKNumericEdit *edtUnitsPerDay = nullptr;
    TKNumericEdit *edtCoPay = nullptr;
    TKCheckBox *chkCoPayShowOnly = nullptr;
    TKNumericEdit *edtDeductible = nullptr;
    TKCheckBox *chkDeductibleShowOnly = nullptr;
    TKCalendarEdit *edtCoverageFrom = nullptr;
    TKCalendarEdit *edtCoverageTo = nullptr;
    TKComboBox *cbxTakeAction = nullptr;
    TKCheckBox *chkWarning = nullptr;
    TKCheckBox *chkBenefitsAutoCoordinated = nullptr;
    TKCheckBox *chkInactive = nullptr;
    TKCheckBox *chkManualReviewRequired = nullptr;
    TKTextEdit *edtPartyStreet = nullptr;
    TKTextEdit *edtPartyCity = nullptr;
    TKTextEdit *edtPartyPhone = nullptr;
    TKTextEdit *edtPartyFax = nullptr;
    TKCheckBox *chkAcceptAssignment = nullptr;
    TKComboBox *cbxMedicareType = nullptr;
    TKTextEdit *edtBox24H = nullptr;
    TKCheckBox *chkEPSDT = nullptr;
    TKCheckBox *chkReferralRequired = nullptr;
    TKCheckBox *chkPaymentToClient = nullptr;
    TKComboBox *cbxPaymentTo = nullptr;
    TKCheckBox *chkProvincialPlanExhausted = nullptr;
    TKCheckBox *chkSignBenefitForm = nullptr;
    TKCheckBox *chkSignElectronicForm = nullptr;
    TKRadioGroup *rbxCoverageRenewal = nullptr;
    TKComboBox *cbxRenewMonth = nullptr;
    TKSpinEdit *edtRenewDay = nullptr;
    TKComboBox *cbxRenewDay = nullptr;
    QLabel *lblYearlyRenewalRequired = nullptr;
    QLabel *lblMonthlyRenewalRequired = nullptr;
    void BuildBillingRulesPage();
    void BuildBillingRulesToolbar(QWidget *APage, QVBoxLayout *AColumn);
    void BuildBillingRulesGrid(QWidget *APage, QHBoxLayout *ARow);
    QWidget *BuildPayorPortionGroup(QWidget *ADetails);
    QWidget *BuildClientPortionGroup(QWidget *ADetails);
    QWidget *BuildCoverageDateGroup(QWidget *ADetails);
    QWidget *BuildRuleExceededGroup(QWidget *ADetails);
    QWidget *BuildPartyInformationGroup(QWidget *ADetails);
    QWidget *BuildUnitedStatesGroup(QWidget *ADetails);
    QWidget *BuildCanadaGroup(QWidget *ADetails);
    QWidget *BuildRenewalGroup(QWidget *ADetails);
    void HookBillingRuleEvents();
    void BuildBillingRuleActions();
    void BuildPolicyClaimPage();
    QWidget *BuildClaimDetailsGroup(QWidget *ABody);
    QWidget *BuildAdjusterGroup(QWidget *ABody);
    QWidget *BuildPolicyHolderGroup(QWidget *ABody);
    void HookPolicyClaimEvents();
    void LoadBillingRules();
    // The detail source's refresh: groups, captions and renewal controls of the current rule.
    void ShowBillingRule();
    void NewBillingRule();
    void DeleteBillingRules();
    void MoveBillingRule(bool ADown);
    void FlagBillingRules(bool AFlag, bool AAll);
    // A party chosen in the "Name" column fills the rule from the party's defaults.
    void ChooseBillingParty(int APartyID);
    void CoverageRenewalChanged();
    void RenewalMonthChanged();
    void UpdateRenewalNotes();
    int BillingRuleFlagImage(int ARow) const;
    // The default value of a field of a new rule (empty: none).
    QString BillingRuleDefault(const QString &AFieldName);
    // The end of a party's default coverage: the duration counted in days
    // (years 365, weeks 7, months 30) after the first valid of the dates.
    static QDate CoverageEnd(int ADuration, const QString &APeriod, const QDate &AStart, const QDate &AAssessment,
                             const QDate &AToday);
    int GetPayorID() const;

    TKComboBox *cbxParty = nullptr;
    TKDataSource *dsPolicyClaim = nullptr;
    TKDataSource *dsPolicyHolder = nullptr;
    TKTextEdit *edtPolicyNumber = nullptr;
    TKTextEdit *edtGroupNumber = nullptr;
    TKTextEdit *edtIDNumber = nullptr;
    TKTextEdit *edtClaimNumber = nullptr;
    TKTextEdit *edtReferralNumber = nullptr;
    TKTextEdit *edtMedicareTrackingNumber = nullptr;
    TKRadioGroup *rbxPreapproval = nullptr;
    TKCalendarEdit *edtPreapprovalDate = nullptr;
    TKComboBox *cbxAdjuster = nullptr;
    QLabel *lblAdjusterPhone = nullptr;
    QLabel *lblAdjusterFax = nullptr;
    TCustomActionList *actAdjusters = nullptr;
    TCustomAction *actAddAdjuster = nullptr;
    TCustomAction *actEditAdjuster = nullptr;
    TKRadioGroup *rbxPolicyHolder = nullptr;
    TKComboBox *cbxHolderGender = nullptr;
    TKCalendarEdit *edtHolderBirthDate = nullptr;
    TKTextEdit *edtHolderEmployer = nullptr;
    TKComboBox *cbxHolderRelationship = nullptr;
    TKTextEdit *edtHolderSSN = nullptr;
    TKComboBox *cbxHolderSalutation = nullptr;
    TKTextEdit *edtHolderFirstName = nullptr;
    TKTextEdit *edtHolderMiddleName = nullptr;
    TKCheckBox *chkHolderMiddlePreferred = nullptr;
    TKTextEdit *edtHolderLastName = nullptr;
    TKTextEdit *edtHolderStreet = nullptr;
    TKTextEdit *edtHolderCity = nullptr;
    TKComboBox *cbxHolderRegion = nullptr;
    TKTextEdit *edtHolderPostalCode = nullptr;
    TKComboBox *cbxHolderCountry = nullptr;
    TKPhoneEdit *edtHolderHomePhone = nullptr;
    TKPhoneEdit *edtHolderWorkPhone = nullptr;
    TKTextEdit *edtHolderHomeEmail = nullptr;
    TKTextEdit *edtHolderWorkEmail = nullptr;
    QPushButton *btnCopyPolicyClaim = nullptr;
    QPushButton *btnInsuranceEligibility = nullptr;
    // Fills the payor combo with the incident's billing parties; false when it has none.
    bool FillPolicyParties();
    void ShowPolicyClaim();
    void LoadPolicyClaim(int APayorID);
    void LoadPolicyHolder(int AContactID, const QString &AContactType);
    void PolicyHolderTypeChanged();
    void ChoosePolicyParty();
    void CreateNewPolicyHolder();
    void CompletePolicyClaim();
    // The claim row (made when missing, preapproval "NO") takes the holder.
    void WritePolicyHolder(const QString &AContactType, int AContactID);
    void AddAdjuster();
    void EditAdjuster();
    void ShowAdjusterLabels(const QString &APhone, const QString &AFax);
    void CopyPolicyClaimToInvoices();
    // The pages' buttons and edit rights (privileges 10033 and 10031).
    void CheckIncidentPageRights(int ALocationID);
    // The copy question ("Process": true); tests answer it.
    virtual bool ExecuteCopyPolicyClaimDialog();

    // ---- statistics page (KalmoraClientDetailModule.Diagnoses.cpp) -----------------------
    TKCalendarEdit *edtInjuryDate = nullptr;
    TKCalendarEdit *edtContactDate = nullptr;
    TKCalendarEdit *edtAssessmentDate = nullptr;
    TKCheckBox *chkGradualOnset = nullptr;
    TKCalendarEdit *edtLastDoctorVisit = nullptr;
    TKCalendarEdit *edtNextDoctorVisit = nullptr;
    TKCalendarEdit *edtNextEvalDueDate = nullptr;
    TKCalendarEdit *edtLastXRayDate = nullptr;
    TKComboBox *cbxFunctionalityLevel = nullptr;
    TDataSource *dsDiagnoses = nullptr;
    TKDBGrid *grdDiagnoses = nullptr;
    TKalmoraDiagnosisGrid *Diagnoses = nullptr;
    TCustomActionList *actIncidentDiagnosis = nullptr;
    TCustomAction *actNewDiagnosis = nullptr;
    TCustomAction *actSelectDiagnosis = nullptr;
    TCustomAction *actDeselectDiagnosis = nullptr;
    TCustomAction *actSelectAllDiagnosis = nullptr;
    TCustomAction *actDeselectAllDiagnosis = nullptr;
    TCustomAction *actICD9ToICD10 = nullptr;
    TCustomAction *actMoveDownDiagnosis = nullptr;
    TCustomAction *actMoveUpDiagnosis = nullptr;
    TCustomAction *actDeleteIncidentDiagnosis = nullptr;
    void BuildStatisticsPage();
    QVBoxLayout *BuildKeyDatesColumn();
    void BuildDiagnosisActions();
    void BindDiagnosisGrid();
    void LoadIncidentStatistics();
    void DeleteIncidentDiagnoses();
    void ConvertICD9ToICD10();
    // Replace the 7th-letter dialog and the delisted-code question (tests).
    std::function<void(int ADiagnosisID, int &AID, QString &ALetter)> OnRecurrenceDialog;
    std::function<bool()> OnDelistedQuestion;
    // The ICD-9 to ICD-10 conversion dialog for an incident (true: converted);
    // tests replace it (none: the conversion dialog runs).
    static constexpr TSeam<bool(TKalmoraModuleForm *AForm, int AIncidentID)> ICD9ToICD10Dialog{
        "Records.ClientDetail.ICD9ToICD10Dialog"};

    // ---- treatment plans page (KalmoraClientDetailModule.TreatmentPlans.cpp) ---------------
    TKGrid *grdTreatmentPlan = nullptr;
    TCustomActionList *actTreatmentPlans = nullptr;
    TCustomAction *actNewTreatmentPlan = nullptr;
    TCustomAction *actEditTreatmentPlan = nullptr;
    TCustomAction *actSelectTreatmentPlan = nullptr;
    TCustomAction *actDeselectTreatmentPlan = nullptr;
    TCustomAction *actSelectAllTreatmentPlans = nullptr;
    TCustomAction *actDeselectAllTreatmentPlans = nullptr;
    TCustomAction *actDeleteTreatmentPlan = nullptr;
    TKNumericEdit *edtFreqTotalVisitsAllowed = nullptr;
    TKNumericEdit *edtFreqVisitsAllowed = nullptr;
    TKNumericEdit *edtFreqInThisManyDays = nullptr;
    TKCalendarEdit *edtFreqEndDate = nullptr;
    // The plans shown, one per grid row, in row order.
    std::vector<std::unique_ptr<TKalmoraTreatmentPlan>> FTreatmentPlans;
    std::unique_ptr<TStringList> FTreatmentPlanSelection;
    // 0 as delivered, 1/2 authorization date up/down, 3/4 end date, 5/6 funding source.
    int FTreatmentPlanSortBy = 0;
    void BuildTreatmentPlansPage();
    void BuildTreatmentPlanActions();
    QWidget *BuildTreatmentPlanGrid();
    QWidget *BuildFrequencyGroup();
    void LoadTreatmentPlans(int AIncidentID);
    void SortTreatmentPlans(int ACol);
    void NewTreatmentPlan();
    void EditTreatmentPlan();
    void DeleteTreatmentPlans();
    void FlagTreatmentPlans(bool AFlag, bool AAll);
    bool TreatmentPlanFlagged(int ARow) const;
    void FlagTreatmentPlan(int ARow, bool AFlag);
    // The plan of a grid row, null when none.
    TKalmoraTreatmentPlan *TreatmentPlanAt(int ARow) const;
    // Background and text colours of a plan cell (no colour: the grid's own).
    void TreatmentPlanCellColors(int ACol, int ARow, TColor &ABackground, TColor &AText) const;
    // The plan dialog (true: OK); tests answer it.
    std::function<bool(TKalmoraTreatmentPlan *APlan, bool ANew)> OnTreatmentPlanDialog;
    // The delete question (true: Yes); tests answer it.
    std::function<bool()> OnDeleteTreatmentPlansQuestion;

    // ---- body map and joining groups (KalmoraClientDetailModule.BodyMap.cpp) ----------------
    TCustomAction *actJoinGroups = nullptr;
    void BuildBodyMapAction();
    void BuildJoinGroupsAction(QToolBar *AToolBar);
    // The marks of the current incident in the body-map dialog; "Save" sends
    // every mark and stores the chart's picture with the incident.
    void ShowBodyMap();
    void actJoinGroupsExecute();
    // Replace the body-map and join-group dialogs (tests).
    std::function<bool(const QString &ACaption, std::vector<std::unique_ptr<TKalmoraBodyMap>> &AMarks, int APermission,
                       QIODevice *AChart)>
        OnBodyMapDialog;
    std::function<bool(const QStringList &AGroups, QString &AJoinGroups)> OnJoinGroupDialog;

    // ---- eligibility and invoice reproduction (KalmoraClientDetailModule.Eligibility.cpp) ----
    // The "Insurance Eligibility" button: the 270 request of the chosen payor,
    // posted off the screen's thread, its 271 answer shown in the eligibility report.
    void InsuranceEligibility();
    Q_INVOKABLE QVariant ReproduceInvoices(const QVariantList &Args);

    // ---- tasks, intake and portal pages (KalmoraClientDetailModule.Tasks.cpp) ----------------
    TDataSource *dsTasks = nullptr;
    TKDBGrid *grdTasks = nullptr;
    TKCheckBox *chkWebBooking = nullptr;
    TKCheckBox *chkCancelOnline = nullptr;
    TKCheckBox *chkWebAllowAllProviders = nullptr;
    void BuildTasksPage();
    void LoadIncidentTasks();
    // The task row's "Applicable" box may change only without a comment and a completion date.
    bool TaskApplicableEditable(int ARow) const;
    // A comment or completion date makes the task applicable.
    void TaskEdited(int ARow);
    void ShowIncidentIntake();
    void ShowIncidentWeb();

    // ---- measures and authorized providers (KalmoraClientDetailModule.Measures.cpp) ----------
    TDataSource *dsMeasures = nullptr;
    TKDBGrid *grdMeasures = nullptr;
    TKalmoraIncidentListGrid *Measures = nullptr;
    TCustomActionList *actIncidentMeasures = nullptr;
    TCustomAction *actNewMeasure = nullptr;
    TCustomAction *actSelectCurrentMeasure = nullptr;
    TCustomAction *actDeselectCurrentMeasure = nullptr;
    TCustomAction *actSelectAllMeasures = nullptr;
    TCustomAction *actDeselectAllMeasures = nullptr;
    TCustomAction *actImportMeasures = nullptr;
    TCustomAction *actDeleteMeasures = nullptr;
    TDataSource *dsProviders = nullptr;
    TKDBGrid *grdProviders = nullptr;
    TKalmoraIncidentListGrid *Providers = nullptr;
    TCustomActionList *actIncidentProviders = nullptr;
    TCustomAction *actNewProvider = nullptr;
    TCustomAction *actSelectProvider = nullptr;
    TCustomAction *actDeselectProvider = nullptr;
    TCustomAction *actSelectAllProviders = nullptr;
    TCustomAction *actDeselectAllProviders = nullptr;
    TCustomAction *actDeleteProviders = nullptr;
    std::unique_ptr<TStringList> FMeasureSelection;
    std::unique_ptr<TStringList> FProviderSelection;
    // Group IDs of the measures no longer used (drawn grey, never chosen).
    QSet<QString> FRetiredMeasures;
    // The "MIPS/Functional Measures" group of the statistics page.
    QWidget *BuildMeasuresGroup(QWidget *AParent);
    void BuildAuthProvidersPage();
    // The measure list and the incident's measures (after its diagnoses).
    void LoadIncidentMeasures();
    void LoadIncidentProviders();
    void ImportMeasures();
    void DeleteMeasures();
    void DeleteProviders();
    // Opens an incident page's rows for the current incident, registers them
    // under AName and shows them in the grid; false when no dataset came.
    bool ShowIncidentRows(const QString &AService, const QString &AFunc, const QString &AName, TDataSource *ASource,
                          TKDBGrid *AGrid);
    // The new, flag and delete actions of a flagged incident list and the
    // grid's pop-up menu of them with the screen's public actions.
    void WireIncidentList(TKalmoraIncidentListGrid *AList, TCustomActionList *AActions, TStringList *ASelection,
                          const TKalmoraScreenAction &ANewAction, const TKalmoraScreenAction &ADeleteAction,
                          const std::function<void()> &ADelete);
    // A right-click on the grid offers AActions, then the public actions.
    void AttachActionsPopup(QWidget *AGrid, TCustomActionList *AActions);

    // ---- discharge and intake pages (KalmoraClientDetailModule.Discharge.cpp) ----------------
    TKCalendarEdit *edtDischargeDate = nullptr;
    TKComboBox *cbxDischargeStatus = nullptr;
    TKMemo *edtDischargeComment = nullptr;
    TKCalendarEdit *edtSurveySent = nullptr;
    TKCalendarEdit *edtSurveyReturn = nullptr;
    TKMemo *edtSurveyComment = nullptr;
    TKComboBox *cbxDischargeProvider = nullptr;
    TKCheckBox *chkNoFurtherContact = nullptr;
    TKCalendarEdit *edtDischargeStartDate = nullptr;
    TDataSource *dsSurveys = nullptr;
    TKDBGrid *grdSurveys = nullptr;
    void BuildDischargePage();
    void BuildIntakePage();
    void FillDischargeLookups();
    void LoadIncidentSurveys();

    // ---- handlers -------------------------------------------------------------------
    void btnClearGuardianClick();
    void btnAutoGenerateClick();
    // The duplicate check beside the birth date (Actions unit).
    void BuildDuplicateCheck(QWidget *AParent, QGridLayout *AGrid, int ARow, int AColumn);
    void UpdateDuplicateCheck();
    void CheckDuplicates();
    void chkCardIsPrimaryChange(bool AFirst);
    void cbxCountryListItemChange();
    void cbxGuardianCountryListItemChange();
    void chkGuardianSameAsClientClick();
    void actLoadPhotoExecute();
    void actClearPhotoExecute();
    void actScannerExecute();
    // The button of an e-mail edit writes to its address.
    void edtHomeEmailButtonClick(TKButtonEdit *AEdit);

    // ---- overrides ----------------------------------------------------------------------
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled) override;
    void ShowCaption(int ACaptionID, const QString &ACaption, int AImageIndex) override;
    void EventOccurred(int AEventID, int AEventResult) override;
    bool CheckDataIntegrity() override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void Change(TKCustomModule *AModule) override;
    void CheckEditRights(int ALocationID) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    // The duplicate question; tests answer it.
    virtual int AskDuplicate();
    // A hint at a faulty edit (the central data module's balloon).
    virtual void ShowFieldHint(QWidget *AControl, const QString &AHeader, const QString &AMessage);
    // The message of a refused request (an error box).
    virtual void ShowError(const QString &ATitle, const QString &AInstruction, const QString &AContent);
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void pgcDetailsIncidentsTabPressed();
    void CommitVisibleEdits();
    void WireContactEdits();
    // The practice works at more than one site (its incidents choose their locations).
    bool MultipleSites() const;
    // The incident tab's warnings and questions; tests answer them.
    virtual void ShowWarning(const QString &ATitle, const QString &AInstruction, const QString &AContent);
    // "Fix NOW" (true) or "Fix LATER" (false) for missing required fields.
    virtual bool FixRequiredFieldsNow(const QString &AContent);
    // The referral source dialog: true on OK with the chosen contact.
    virtual bool ExecuteReferralSourceDialog(int &AContactID, QString &AContactType, QString &AContactName,
                                             QString &AWorkPhone, QString &AFax);
    // The open-picture dialog of "Load client photo"; tests answer it.
    virtual bool ChoosePhotoFile(QString &AFileName);
    // Hands "mailto:" and the address to the system's mail program.
    virtual void OpenMailTo(const QString &AAddress);

private:
    void BuildClientTab();
    void HookClientTabFields();
    void BuildDemographicsTab();
    void BuildPhotoColumn(TKalmoraRecordPageGrid &g);
    void BuildPaymentTab();
    void BuildGuardianTab();
    void BuildContactsTab();
    void BuildContactsGrid(QVBoxLayout *AColumn);
    void CreateContactActions();
    void AddClientContactRow();
    void BuildContactsButtons(QVBoxLayout *AColumn);
    void BuildContactsPopup();
    void BuildIncidentsTab();
    void BuildIncidentSelector(QWidget *AContent, QVBoxLayout *AColumn);
    void BuildIncidentsToolbar(QVBoxLayout *AListPage);
    void BuildIncidentsGrid(QHBoxLayout *AListRow);
    void BuildIncidentActions();
    void BuildIncidentTabPublicActions();
    void BuildPublicActions();
    void BuildOutsideServiceActions();
    void BuildIncidentDetails(QWidget *AParent);
    void BuildIncidentDetailsGroup(KalmoraClientDetailModuleIncidents::TDetailColumns &R);
    void BuildPhysicianDetailsGroup(KalmoraClientDetailModuleIncidents::TDetailColumns &R);
    void BuildReferralDetailsGroup(KalmoraClientDetailModuleIncidents::TDetailColumns &R);
    void BuildBillingDetailsGroup(KalmoraClientDetailModuleIncidents::TDetailColumns &R);
    void BuildAdministrativeDetailsGroups(KalmoraClientDetailModuleIncidents::TDetailColumns &R);
    void HookIncidentDetailRules();
    void HookPhysicianAndReferralRules();
    void HookIncidentBoxRules();
    void FillIncidentLookups();
    // Lists other users extend (doctors, contacts, providers, statuses) are
    // fetched again whenever they open, so what was added meanwhile can be picked.
    void FetchOnOpen(TKComboBox *ABox, std::function<QStringList()> AFetch);
    void FetchOnOpen(TKDBComboBoxColumn *AColumn, std::function<QStringList()> AFetch);
    QStringList ContactNames();
    QStringList ContactIncidents();
    void ReloadIncidentPage();
    void ShowReferralLabels(int AContactID);
    void BuildPickerActions();
    // A contact added through the new-contact dialog becomes the picker's value.
    void PickNewContact(TKComboBox *APicker, const QStringList &AItems, int AContactID, QLabel *APhone,
                        const QString &APhoneText, QLabel *AFax, const QString &AFaxText);
    void FlagContacts(bool AFlag, bool AAll);
    void UpdateContactActions();
    // Labels that follow the practice's country (postal code, region, SSN, occupation, supervisor).
    void ApplySettingCaptions();
    void PairChanged(TKDataSource *ASource, TKDataSource *APartner, bool ARecordExists);
    void dsClientPairChange(TKDataSource *ASource);
    void dsGuardianPairChange(TKDataSource *ASource);
    void MarkField(TKCustomEdit *AEdit, bool AFaulty);
    void MarkContactFields(TKCustomEdit *APostalCode, std::initializer_list<TKCustomEdit *> APhones,
                           std::initializer_list<TKCustomEdit *> AEmails);
    // The hover hint of a postal-code or phone edit whose text fails.
    void FieldShowHint(QObject *ASender, QList<QImage> &AImages, int &AImageIndex, QString &AMessage);
    static QList<QImage> StatusImages();
    void BuildPhotoActions(QWidget *APage, QGridLayout *AGrid, int ARow, int AColumn);
    // Creates a new client for a picture and logs the view as a save does.
    void CreateNewClientAndLog();
    void StorePhoto(const QByteArray &ABytes);
    // A new client first gets its ID, then the picture.
    void AdoptPhoto(const QByteArray &ABytes);
    // The postal-code mask of the country chosen for a postal-code edit.
    void SetPostalMask(TKCustomEdit *AEdit, const QString &AMask);
    void SetContext(const char *AName, const QVariant &AValue);
    int Context(const char *AName) const;
    void pgcDetailsChanging();
    void ActivePageChanged();
    void LoadLookups();
    void FillExpiryYears();
    int BuildCountry() const;

    int FGuardianContactID = -1;
    bool FAutoCheckDuplicates = false;
    bool FClientDischarged = false;
    // A new incident the screen made the client's active one: stored as
    // such once its row has reached the server.
    int FNewActiveIncident = 0;
    bool FLoading = false;
    int FShownPage = 0;
    QSet<QString> FMarked;
    QHash<const TKCustomEdit *, QString> FPostalMasks;
    std::unique_ptr<TStringList> FSelection;
    std::unique_ptr<TStringList> FIncidentSelection;
    QList<QPushButton *> FIncidentPageButtons; // pages 2 to 10
    QStringList FAppointmentColors;            // "description=ID" lines
    // Reads the colours (and their values) from the server: the lines of the list.
    QStringList FetchAppointmentColors();
    QHash<int, quint32> FAppointmentColorValues;
    // The incident's pick lists and the fetch of each (HookIncidentBoxRules).
    std::vector<std::pair<TKComboBox *, std::function<QStringList()>>> FIncidentLookups;
};
