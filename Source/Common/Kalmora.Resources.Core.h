// Base of the central data module and of the report resource modules: the
// request API every business class reaches the server through, the session,
// the country and the settings.
//
// The central data module itself (TKalmoraGlobalResources) lives with the
// screens because its messages and wait box are task dialogs and windows.
// Core classes below the screens still need to ask the user a question or
// show an error, so the message operations they use are virtual here and
// the central data module overrides them; without it they answer as if the
// user had dismissed the dialog.
#pragma once

#include "SOAClasses.h"
#include "SOAGlobals.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <exception>
#include <map>
#include <memory>

// The server's services, by the names it registers them under.
namespace KalmoraService {
inline const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
inline const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
inline const QString Security = QLatin1String(KalmoraServiceNames::Security);
} // namespace KalmoraService

class TDataSet;
class TKalmoraAppTransportClient;
class TKalmoraLocalCaches;
class TKalmoraUser;
class TMemTable;
class TStringList;
class QBuffer;

// The practice-wide settings of one country, read from "SERVICE_LOOKUP"
// "GlobalSettings". Empty values of some texts and non-positive colours and
// styles fall back to the program's own defaults.
class TKalmoraGlobalSettings
{
public:
    // Reads the current row; a missing column or a flag that is not a truth
    // value raises, and the settings read before it keep their new values.
    void Load(TDataSet *ds);

    int Edition() const { return FEdition; }
    void SetEdition(int Value) { FEdition = Value; }
    QString PostalCodeCaption() const { return FPostalCodeCaption; }
    void SetPostalCodeCaption(const QString &Value) { FPostalCodeCaption = Value; }
    QString PostalCodeFormat() const { return FPostalCodeFormat; }
    void SetPostalCodeFormat(const QString &Value) { FPostalCodeFormat = Value; }
    QString RegionCaption() const { return FRegionCaption; }
    void SetRegionCaption(const QString &Value) { FRegionCaption = Value; }
    QString SSNCaption() const { return FSSNCaption; }
    void SetSSNCaption(const QString &Value) { FSSNCaption = Value; }
    QString SSNFormat() const { return FSSNFormat; }
    void SetSSNFormat(const QString &Value) { FSSNFormat = Value; }
    QString CurrencyCode() const { return FCurrencyCode; }
    void SetCurrencyCode(const QString &Value) { FCurrencyCode = Value; }
    QString OccupationLabel() const { return FOccupationLabel; }
    void SetOccupationLabel(const QString &Value) { FOccupationLabel = Value; }
    QString SupervisorLabel() const { return FSupervisorLabel; }
    void SetSupervisorLabel(const QString &Value) { FSupervisorLabel = Value; }
    QString ApptLaterLabel() const { return FApptLaterLabel; }
    void SetApptLaterLabel(const QString &Value) { FApptLaterLabel = Value; }
    QString ApptRebookLabel() const { return FApptRebookLabel; }
    void SetApptRebookLabel(const QString &Value) { FApptRebookLabel = Value; }
    QString ApptHoldLabel() const { return FApptHoldLabel; }
    void SetApptHoldLabel(const QString &Value) { FApptHoldLabel = Value; }
    bool AllowMultipleSites() const { return FAllowMultipleSites; }
    void SetAllowMultipleSites(bool Value) { FAllowMultipleSites = Value; }
    bool EnforceBillingRule() const { return FEnforceBillingRule; }
    void SetEnforceBillingRule(bool Value) { FEnforceBillingRule = Value; }
    bool AllowMultipleEntries() const { return FAllowMultipleEntries; }
    void SetAllowMultipleEntries(bool Value) { FAllowMultipleEntries = Value; }
    QString ApplyOverpaymentAfterEntry() const { return FApplyOverpaymentAfterEntry; }
    void SetApplyOverpaymentAfterEntry(const QString &Value) { FApplyOverpaymentAfterEntry = Value; }
    int DefaultPayorInvoiceStyleID() const { return FDefaultPayorInvoiceStyleID; }
    void SetDefaultPayorInvoiceStyleID(int Value) { FDefaultPayorInvoiceStyleID = Value; }
    int FirstDayOfWeek() const { return FFirstDayOfWeek; }
    void SetFirstDayOfWeek(int Value) { FFirstDayOfWeek = Value; }
    bool DisableProgressNoteWhenCompleteSigned() const { return FDisableProgressNoteWhenCompleteSigned; }
    void SetDisableProgressNoteWhenCompleteSigned(bool Value) { FDisableProgressNoteWhenCompleteSigned = Value; }
    bool DisableDocumentWhenCompleteSigned() const { return FDisableDocumentWhenCompleteSigned; }
    void SetDisableDocumentWhenCompleteSigned(bool Value) { FDisableDocumentWhenCompleteSigned = Value; }
    bool AutoFileNumber() const { return FAutoFileNumber; }
    void SetAutoFileNumber(bool Value) { FAutoFileNumber = Value; }
    bool AlwaysUseMultiServicePaymentPanel() const { return FAlwaysUseMultiServicePaymentPanel; }
    void SetAlwaysUseMultiServicePaymentPanel(bool Value) { FAlwaysUseMultiServicePaymentPanel = Value; }
    bool AutoCheckInTimeWhenArrived() const { return FAutoCheckInTimeWhenArrived; }
    void SetAutoCheckInTimeWhenArrived(bool Value) { FAutoCheckInTimeWhenArrived = Value; }
    bool DivisionRequired() const { return FDivisionRequired; }
    void SetDivisionRequired(bool Value) { FDivisionRequired = Value; }
    bool ReferralSourceRequired() const { return FReferralSourceRequired; }
    void SetReferralSourceRequired(bool Value) { FReferralSourceRequired = Value; }
    bool ReferralDateRequired() const { return FReferralDateRequired; }
    void SetReferralDateRequired(bool Value) { FReferralDateRequired = Value; }
    bool GroupEnabled() const { return FGroupEnabled; }
    void SetGroupEnabled(bool Value) { FGroupEnabled = Value; }
    bool TimeSheetEnabled() const { return FTimeSheetEnabled; }
    void SetTimeSheetEnabled(bool Value) { FTimeSheetEnabled = Value; }
    int DefaultAppointmentColor() const { return FDefaultAppointmentColor; }
    void SetDefaultAppointmentColor(int Value) { FDefaultAppointmentColor = Value; }
    int DefaultBlockingColor() const { return FDefaultBlockingColor; }
    void SetDefaultBlockingColor(int Value) { FDefaultBlockingColor = Value; }
    int DefaultUnavailableColor() const { return FDefaultUnavailableColor; }
    void SetDefaultUnavailableColor(int Value) { FDefaultUnavailableColor = Value; }
    int DefaultGroupColor() const { return FDefaultGroupColor; }
    void SetDefaultGroupColor(int Value) { FDefaultGroupColor = Value; }
    bool NotAllowChangeTimeSheetAppt() const { return FNotAllowChangeTimeSheetAppt; }
    void SetNotAllowChangeTimeSheetAppt(bool Value) { FNotAllowChangeTimeSheetAppt = Value; }
    bool ClientAutoInvoice() const { return FClientAutoInvoice; }
    void SetClientAutoInvoice(bool Value) { FClientAutoInvoice = Value; }
    bool NeedCommentForAppointmentCancellation() const { return FNeedCommentForAppointmentCancellation; }
    void SetNeedCommentForAppointmentCancellation(bool Value) { FNeedCommentForAppointmentCancellation = Value; }
    bool NeedCommentForAppointmentNoShow() const { return FNeedCommentForAppointmentNoShow; }
    void SetNeedCommentForAppointmentNoShow(bool Value) { FNeedCommentForAppointmentNoShow = Value; }
    bool ForceContactLog() const { return FForceContactLog; }
    void SetForceContactLog(bool Value) { FForceContactLog = Value; }
    bool EnablePQRSFuncAutomation() const { return FEnablePQRSFuncAutomation; }
    void SetEnablePQRSFuncAutomation(bool Value) { FEnablePQRSFuncAutomation = Value; }
    bool HideClientPaymentInfo() const { return FHideClientPaymentInfo; }
    void SetHideClientPaymentInfo(bool Value) { FHideClientPaymentInfo = Value; }
    QString SubjectiveCaption() const { return FSubjectiveCaption; }
    void SetSubjectiveCaption(const QString &Value) { FSubjectiveCaption = Value; }
    QString ObjectiveCaption() const { return FObjectiveCaption; }
    void SetObjectiveCaption(const QString &Value) { FObjectiveCaption = Value; }
    QString AssessmentCaption() const { return FAssessmentCaption; }
    void SetAssessmentCaption(const QString &Value) { FAssessmentCaption = Value; }
    QString PlanCaption() const { return FPlanCaption; }
    void SetPlanCaption(const QString &Value) { FPlanCaption = Value; }
    QString SOAPCaption() const { return FSOAPCaption; }
    void SetSOAPCaption(const QString &Value) { FSOAPCaption = Value; }
    // The treatment note report's title; "TREATMENT NOTE" while the practice set none.
    QString TreatmentNoteReportTitle() const { return FTreatmentNoteReportTitle; }
    void SetTreatmentNoteReportTitle(const QString &Value) { FTreatmentNoteReportTitle = Value; }
    bool ShowClientIntake() const { return FShowClientIntake; }
    void SetShowClientIntake(bool Value) { FShowClientIntake = Value; }
    bool PayorF5F6AllowAllLocations() const { return FPayorF5F6AllowAllLocations; }
    void SetPayorF5F6AllowAllLocations(bool Value) { FPayorF5F6AllowAllLocations = Value; }
    QString DefaultAutoCallPhone() const { return FDefaultAutoCallPhone; }
    void SetDefaultAutoCallPhone(const QString &Value) { FDefaultAutoCallPhone = Value; }
    QString DefaultAutoTextPhone() const { return FDefaultAutoTextPhone; }
    void SetDefaultAutoTextPhone(const QString &Value) { FDefaultAutoTextPhone = Value; }
    bool ClientDeductibleShowOnly() const { return FClientDeductibleShowOnly; }
    void SetClientDeductibleShowOnly(bool Value) { FClientDeductibleShowOnly = Value; }
    bool ForceClientDeductibleShowOnly() const { return FForceClientDeductibleShowOnly; }
    void SetForceClientDeductibleShowOnly(bool Value) { FForceClientDeductibleShowOnly = Value; }
    bool ClientCopayShowOnly() const { return FClientCopayShowOnly; }
    void SetClientCopayShowOnly(bool Value) { FClientCopayShowOnly = Value; }
    bool ForceClientCopayShowOnly() const { return FForceClientCopayShowOnly; }
    void SetForceClientCopayShowOnly(bool Value) { FForceClientCopayShowOnly = Value; }
    bool RequiredTodayGoals() const { return FRequiredTodayGoals; }
    void SetRequiredTodayGoals(bool Value) { FRequiredTodayGoals = Value; }
    QString PQRSFLREntryProtection() const { return FPQRSFLREntryProtection; }
    void SetPQRSFLREntryProtection(const QString &Value) { FPQRSFLREntryProtection = Value; }
    bool TimePerUnitEnabled() const { return FTimePerUnitEnabled; }
    void SetTimePerUnitEnabled(bool Value) { FTimePerUnitEnabled = Value; }
    bool RecordViewLog() const { return FRecordViewLog; }
    void SetRecordViewLog(bool Value) { FRecordViewLog = Value; }
    bool EnforceMinimumDuration() const { return FEnforceMinimumDuration; }
    void SetEnforceMinimumDuration(bool Value) { FEnforceMinimumDuration = Value; }
    bool AllowBookUnavailableTimes() const { return FAllowBookUnavailableTimes; }
    void SetAllowBookUnavailableTimes(bool Value) { FAllowBookUnavailableTimes = Value; }
    bool EMR() const { return FEMR; }
    void SetEMR(bool Value) { FEMR = Value; }
    int ProgressNoteReportStyle() const { return FProgressNoteReportStyle; }
    void SetProgressNoteReportStyle(int Value) { FProgressNoteReportStyle = Value; }
    QString CanBookOnline() const { return FCanBookOnline; }
    void SetCanBookOnline(const QString &Value) { FCanBookOnline = Value; }
    QString CanCancelOnline() const { return FCanCancelOnline; }
    void SetCanCancelOnline(const QString &Value) { FCanCancelOnline = Value; }
    bool RequireLongTermGoal() const { return FRequireLongTermGoal; }
    void SetRequireLongTermGoal(bool Value) { FRequireLongTermGoal = Value; }
    bool SubjectiveTimed() const { return FSubjectiveTimed; }
    void SetSubjectiveTimed(bool Value) { FSubjectiveTimed = Value; }
    bool ObjectiveTimed() const { return FObjectiveTimed; }
    void SetObjectiveTimed(bool Value) { FObjectiveTimed = Value; }
    bool AssessmentTimed() const { return FAssessmentTimed; }
    void SetAssessmentTimed(bool Value) { FAssessmentTimed = Value; }
    bool PlanTimed() const { return FPlanTimed; }
    void SetPlanTimed(bool Value) { FPlanTimed = Value; }
    bool NoPhoneFormat() const { return FNoPhoneFormat; }
    void SetNoPhoneFormat(bool Value) { FNoPhoneFormat = Value; }
    bool TimeCrossChecking() const { return FTimeCrossChecking; }
    void SetTimeCrossChecking(bool Value) { FTimeCrossChecking = Value; }
    bool UseRVU() const { return FUseRVU; }
    void SetUseRVU(bool Value) { FUseRVU = Value; }
    bool MatchingProvider() const { return FMatchingProvider; }
    void SetMatchingProvider(bool Value) { FMatchingProvider = Value; }
    bool AutoCalcDuration() const { return FAutoCalcDuration; }
    void SetAutoCalcDuration(bool Value) { FAutoCalcDuration = Value; }
    bool ScheduleAllowAllLocations() const { return FScheduleAllowAllLocations; }
    void SetScheduleAllowAllLocations(bool Value) { FScheduleAllowAllLocations = Value; }
    int DeadlockRetryCount() const { return FDeadlockRetryCount; }
    float DeadlockRetryInterval() const { return FDeadlockRetryInterval; }
    bool TimeinoutRequired() const { return FTimeinoutRequired; }
    void SetTimeinoutRequired(bool Value) { FTimeinoutRequired = Value; }
    bool ShowCannedDocuments() const { return FShowCannedDocuments; }
    void SetShowCannedDocuments(bool Value) { FShowCannedDocuments = Value; }
    bool ShowCompensationServices() const { return FShowCompensationServices; }
    void SetShowCompensationServices(bool Value) { FShowCompensationServices = Value; }
    bool EnableDocumentLock() const { return FEnableDocumentLock; }
    void SetEnableDocumentLock(bool Value) { FEnableDocumentLock = Value; }
    QString RaceCaption() const { return FRaceCaption; }
    void SetRaceCaption(const QString &Value) { FRaceCaption = Value; }
    bool TextProviderUponApptCancelled() const { return FTextProviderUponApptCancelled; }
    void SetTextProviderUponApptCancelled(bool Value) { FTextProviderUponApptCancelled = Value; }
    bool TextProviderUponApptArrived() const { return FTextProviderUponApptArrived; }
    void SetTextProviderUponApptArrived(bool Value) { FTextProviderUponApptArrived = Value; }
    bool TextClientUponApptCancelled() const { return FTextClientUponApptCancelled; }
    void SetTextClientUponApptCancelled(bool Value) { FTextClientUponApptCancelled = Value; }
    QString CancelFollowUpComment() const { return FCancelFollowUpComment; }
    void SetCancelFollowUpComment(const QString &Value) { FCancelFollowUpComment = Value; }
    bool TextClientUponApptBooked() const { return FTextClientUponApptBooked; }
    void SetTextClientUponApptBooked(bool Value) { FTextClientUponApptBooked = Value; }
    QString ApptBookedMessage() const { return FApptBookedMessage; }
    void SetApptBookedMessage(const QString &Value) { FApptBookedMessage = Value; }

private:
    void LoadCaptions(TDataSet *ds);
    void LoadEntryRules(TDataSet *ds);
    void LoadScheduleRules(TDataSet *ds);
    void LoadNoteCaptions(TDataSet *ds);
    void LoadClientRules(TDataSet *ds);
    void LoadNoteRules(TDataSet *ds);
    void LoadSystemAndMessaging(TDataSet *ds);

    int FEdition = 0;
    QString FPostalCodeCaption;
    QString FPostalCodeFormat;
    QString FRegionCaption;
    QString FSSNCaption;
    QString FSSNFormat;
    QString FCurrencyCode;
    QString FOccupationLabel;
    QString FSupervisorLabel;
    QString FApptLaterLabel;
    QString FApptRebookLabel;
    QString FApptHoldLabel;
    bool FAllowMultipleSites = false;
    bool FEnforceBillingRule = false;
    bool FAllowMultipleEntries = false;
    QString FApplyOverpaymentAfterEntry;
    int FDefaultPayorInvoiceStyleID = 0;
    int FFirstDayOfWeek = 0;
    bool FDisableProgressNoteWhenCompleteSigned = false;
    bool FDisableDocumentWhenCompleteSigned = false;
    bool FAutoFileNumber = false;
    bool FAlwaysUseMultiServicePaymentPanel = false;
    bool FAutoCheckInTimeWhenArrived = false;
    bool FDivisionRequired = false;
    bool FReferralSourceRequired = false;
    bool FReferralDateRequired = false;
    bool FGroupEnabled = false;
    bool FTimeSheetEnabled = false;
    int FDefaultAppointmentColor = 0;
    int FDefaultBlockingColor = 0;
    int FDefaultUnavailableColor = 0;
    int FDefaultGroupColor = 0;
    bool FNotAllowChangeTimeSheetAppt = false;
    bool FClientAutoInvoice = false;
    bool FNeedCommentForAppointmentCancellation = false;
    bool FNeedCommentForAppointmentNoShow = false;
    bool FForceContactLog = false;
    bool FEnablePQRSFuncAutomation = false;
    bool FHideClientPaymentInfo = false;
    QString FSubjectiveCaption;
    QString FObjectiveCaption;
    QString FAssessmentCaption;
    QString FPlanCaption;
    QString FSOAPCaption;
    QString FTreatmentNoteReportTitle;
    bool FShowClientIntake = false;
    bool FPayorF5F6AllowAllLocations = false;
    QString FDefaultAutoCallPhone;
    QString FDefaultAutoTextPhone;
    bool FClientDeductibleShowOnly = false;
    bool FForceClientDeductibleShowOnly = false;
    bool FClientCopayShowOnly = false;
    bool FForceClientCopayShowOnly = false;
    bool FRequiredTodayGoals = false;
    QString FPQRSFLREntryProtection;
    bool FTimePerUnitEnabled = false;
    bool FRecordViewLog = false;
    bool FEnforceMinimumDuration = false;
    bool FAllowBookUnavailableTimes = false;
    bool FEMR = false;
    int FProgressNoteReportStyle = 0;
    QString FCanBookOnline;
    QString FCanCancelOnline;
    bool FRequireLongTermGoal = false;
    bool FSubjectiveTimed = false;
    bool FObjectiveTimed = false;
    bool FAssessmentTimed = false;
    bool FPlanTimed = false;
    bool FNoPhoneFormat = false;
    bool FTimeCrossChecking = false;
    bool FUseRVU = false;
    bool FMatchingProvider = false;
    bool FAutoCalcDuration = false;
    bool FScheduleAllowAllLocations = false;
    int FDeadlockRetryCount = 0;
    float FDeadlockRetryInterval = 0;
    bool FTimeinoutRequired = false;
    bool FShowCannedDocuments = false;
    bool FShowCompensationServices = false;
    bool FEnableDocumentLock = false;
    QString FRaceCaption;
    bool FTextProviderUponApptCancelled = false;
    bool FTextProviderUponApptArrived = false;
    bool FTextClientUponApptCancelled = false;
    QString FCancelFollowUpComment;
    bool FTextClientUponApptBooked = false;
    QString FApptBookedMessage;
};

// Kinds of the standard messages.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

class TKalmoraCustomResources : public QObject
{
public:
    explicit TKalmoraCustomResources(QObject *parent = nullptr);
    ~TKalmoraCustomResources() override;

    // Global settings and formats, then the signed-in user's settings and
    // the default values of new records.
    virtual void LoadSettings();

    // The request API; the central data module implements it with the
    // liveness check and the retry loop. Datasets returned are owned by the
    // transport client; the caller frees them when done.
    virtual QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args) = 0;
    // The function's value and its result stream (nullptr when none); the
    // caller owns the stream.
    virtual QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args,
                              std::unique_ptr<QBuffer> &AStream) = 0;
    virtual TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                                const QVariantList &Args) = 0;
    virtual TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args) = 0;
    virtual QVariant OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args,
                               TDataSet *&ds) = 0;
    virtual TDataSet *CreateQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                                  const QVariantList &Args) = 0;

    // Standard messages (overridden by the central data module).
    virtual int ShowMessage(TMsgDlgType DlgType, const QString &Title, const QString &Instruction,
                            const QString &Content);
    virtual bool ShowConfirmation(const QString &ATitle, const QString &AContent, const QString &AInstruction,
                                  bool AContinue = false);
    bool ShowConfirmation(const QString &AContent, bool AContinue = false)
    {
        return ShowConfirmation(QStringLiteral("Confirmation"), AContent, QStringLiteral("Confirmation"), AContinue);
    }
    virtual bool ShowValidation(const QString &Instruction, const QString &Content);
    virtual void BeginWait(const QString &Prompt, int Min = 0, int Max = 0, bool ShowProgress = false,
                           bool ShowProgressLabel = false);
    virtual void EndWait(bool ForceTerminate = false);
    virtual void WaitForNext();

    // The message board (a text shown modally) and the "System Error" report
    // of an error nobody handled.
    virtual void ShowBillBoard(const QString &AText);
    virtual void RaiseException(const std::exception &E);

    // The server link; the central data module owns it, other resources
    // objects (report modules, tests) have none.
    virtual TKalmoraAppTransportClient *TransportClient() const { return nullptr; }

    // Signs the user in at an office: the user ID, 0 when his password has
    // expired (he is signed in and must change it), below 0 when refused.
    int SignIn(const QString &UserName, const QString &Password, int LocationID);
    // Ends the session; safe when nobody is signed in.
    void SignOut();
    // The transport client's session token, empty when none.
    QString Token() const;
    TKalmoraUser *User() const { return FUser.get(); }
    TKalmoraLocalCaches *Caches() const { return FCaches.get(); }

    // The default column values of new records of a table (any case); nullptr
    // outside a signed-in session's loaded settings. The list stays ours.
    TStringList *GetDBDefaultValues(const QString &AName) const;

    // The postal-code edit mask of a country (the global one for 0 and the
    // own country).
    QString PostalCodeFormat(int ACountryID) const;
    QString GetCountryRegions(int ACountryID);
    // Hands a comma-separated ID list to the server once; later calls name it
    // by the queue ID answered. 0 for an empty list.
    int BeginQueue(const QString &IDlist);
    void EndQueue(int QueueID);
    // An empty in-memory table, owned by this module, with the declared
    // fields of the function.
    TMemTable *CreateTable(const QString &AServiceName, const QString &AFunc);

    TKalmoraGlobalSettings *GlobalSettings() const { return FGlobalSettings.get(); }
    TStringList *PostalCodeFormats() const { return FPostalCodeFormats.get(); }
    TStringList *SSNFormats() const { return FSSNFormats.get(); }

    TSOALocalSQL *LocalSQL() const { return FLocalSQL.get(); }
    int CountryID() const { return FCountryID; }
    void SetCountryID(int value) { FCountryID = value; }
    TSOASession &Session() { return FSession; }
    const TSOASession &Session() const { return FSession; }

protected:
    void BuildDBDefaultValues();
    // The practice's settings and the postal-code and SSN formats.
    void LoadPracticeSettings();
    void FreeDBDefaultValues();

    int FCountryID = 2;
    std::unique_ptr<TSOALocalSQL> FLocalSQL;
    TSOASession FSession;
    std::unique_ptr<TKalmoraGlobalSettings> FGlobalSettings;
    std::unique_ptr<TStringList> FPostalCodeFormats;
    std::unique_ptr<TStringList> FSSNFormats;
    std::unique_ptr<TKalmoraUser> FUser;
    std::unique_ptr<TKalmoraLocalCaches> FCaches;
    // Table name in upper case -> name=value lines; absent outside a session.
    std::unique_ptr<std::map<QString, std::unique_ptr<TStringList>>> FDBDefaultValues;
};

// The program-wide reference to the central data module (or, in a report
// resource module's tests, to any resources object); set by the constructor
// of the first resources object and cleared when that one goes.
extern TKalmoraCustomResources *KalmoraCustomResources;

// The country of the signed-in practice; 2 when nobody is signed in.
inline int KalmoraPracticeCountry()
{
    return KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 2;
}
