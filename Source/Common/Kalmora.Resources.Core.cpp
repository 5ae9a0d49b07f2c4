/*
 * Keeps one application-wide object with the practice's settings, the signed-in user, the session
 * and the default values for new rows. SignIn logs in through the transport client, fills the
 * session and the user, loads the rights and starts messaging. It does not read the settings:
 * LoadSettings does that, and it needs a signed-in user to get past the practice's part to the
 * user's settings and the defaults. The defaults are worked out from the practice's settings, the
 * user and the country together, so they are built last. SignOut drops what belongs to the user
 * and leaves the practice's settings loaded. The message and wait methods here show nothing, so
 * the sign-in also runs without a window.
 */
#include "Kalmora.Resources.Core.h"

#include "FieldFormat.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "KalmoraUtils.h"
#include "Catalogue/KalmoraServices.h"
#include "MemTable.h"
#include "StringList.h"
#include "Variants.h"

#include <QCursor>
#include <QDate>
#include <QGuiApplication>
#include <memory>

using namespace KalmoraSettingsReader;

// Points at the first resources object constructed while no other held the place. An object
// created later does not replace it, nor does it move up when the first one is destroyed.
TKalmoraCustomResources *KalmoraCustomResources = nullptr;

namespace {

// Turns each row into an "ID=format" line, so that a format can be looked up by the country's
// number as a name. It walks the data set to its end; the caller still owns and frees it.
void LoadFormats(TStringList &AList, TDataSet *ds, const QString &AColumn)
{
    AList.Clear();
    for (ds->First(); !ds->Eof(); ds->Next())
        AList.Add(ds->FieldByName(QStringLiteral("ID"))->AsString() + QLatin1Char('=')
                  + ds->FieldByName(AColumn)->AsString());
}

// Keeps one line per column: a name already in the list, in whatever case, has its value replaced
// where it stands. After "COUNTRY_ID=1", setting "country_id" to 2 changes that line instead of
// adding another. The later of two settings for one column therefore wins.
void SetDefaultValue(TStringList &AList, const QString &AColumn, const QString &AValue)
{
    const QString name = AColumn.trimmed();
    for (int i = 0; i < AList.Count(); ++i)
        if (AList.Names(i).compare(name, Qt::CaseInsensitive) == 0) {
            AList.SetValueFromIndex(i, AValue.trimmed());
            return;
        }
    // An empty value still gets its line, as "NAME=", so the column is listed without a value.
    AList.Add(name + QLatin1Char('=') + AValue.trimmed());
}
} // namespace

// --------------------------------------------------------- global settings

// Steps in the order of the settings row: a failing setting leaves those
// read before it loaded (see the header).
void TKalmoraGlobalSettings::Load(TDataSet *ds)
{
    LoadCaptions(ds);
    LoadEntryRules(ds);
    LoadScheduleRules(ds);
    LoadNoteCaptions(ds);
    LoadClientRules(ds);
    LoadNoteRules(ds);
    LoadSystemAndMessaging(ds);
}

// Besides filling the fields, this step hands the postal code mask to a global function. Loading a
// second settings object therefore changes the mask used outside it too.
void TKalmoraGlobalSettings::LoadCaptions(TDataSet *ds)
{
    FEdition = SettingInt(ds, QStringLiteral("EDITION"));
    FPostalCodeCaption = SettingText(ds, QStringLiteral("POSTALCODE_CAPTION"));
    FPostalCodeFormat = SettingText(ds, QStringLiteral("POSTALCODE_FORMAT"));
    // A postal code formatted without a mask of its own takes the practice's.
    ::SetPostalCodeFormat(FPostalCodeFormat);
    FRegionCaption = SettingText(ds, QStringLiteral("REGION_CAPTION"));
    FSSNCaption = SettingText(ds, QStringLiteral("SSN_CAPTION"));
    FSSNFormat = SettingText(ds, QStringLiteral("SSN_FORMAT"));
    FCurrencyCode = SettingText(ds, QStringLiteral("CURRENCY_CODE"));
    // The labels read with TextOr bring a wording of their own to fall back on; the captions above
    // are taken as the row has them.
    FOccupationLabel = TextOr(ds, QStringLiteral("LABEL_OCCUPATION"), QStringLiteral("Occupation"));
    FSupervisorLabel = TextOr(ds, QStringLiteral("LABEL_SUPERVISOR"), QStringLiteral("Supervisor"));
    FApptLaterLabel = TextOr(ds, QStringLiteral("APPT_LABEL_LATER"), QStringLiteral("Late"));
    FApptRebookLabel = TextOr(ds, QStringLiteral("APPT_LABEL_REBOOK"), QStringLiteral("Rebook"));
    FApptHoldLabel = TextOr(ds, QStringLiteral("APPT_LABEL_HOLD"), QStringLiteral("Hold"));
}

void TKalmoraGlobalSettings::LoadEntryRules(TDataSet *ds)
{
    FAllowMultipleSites = SettingBool(ds, QStringLiteral("MULTIPLE_SITE"));
    FEnforceBillingRule = SettingBool(ds, QStringLiteral("ENFORCE_BILLINGRULE"));
    FAllowMultipleEntries = SettingBool(ds, QStringLiteral("MULTIPLE_ENTRIES"));
    FApplyOverpaymentAfterEntry = SettingText(ds, QStringLiteral("ENTRY_APPLYOVERPAYMENT"));
    // The fallback of 2 travels on: PayorDefaults writes this ID into the invoice style columns of
    // a new payor.
    FDefaultPayorInvoiceStyleID = PositiveOr(ds, QStringLiteral("DEFAULTPAYOR_INVOICESTYLEID"), 2);
    FFirstDayOfWeek = SettingInt(ds, QStringLiteral("FIRSTDAYOFWEEK"));
    FDisableProgressNoteWhenCompleteSigned = SettingBool(ds, QStringLiteral("PROGRESSNOTE_READONLY_COMPLETED"));
    FDisableDocumentWhenCompleteSigned = SettingBool(ds, QStringLiteral("DOCUMENT_READONLY_COMPLETED"));
    FAutoFileNumber = SettingBool(ds, QStringLiteral("AUTO_FILENUMBER"));
    FAlwaysUseMultiServicePaymentPanel = SettingBool(ds, QStringLiteral("USE_MULTIPLE_PAYMENT_PANEL"));
    FAutoCheckInTimeWhenArrived = SettingBool(ds, QStringLiteral("AUTO_CHECKINTIME_WHEN_ARRIVED"));
    FDivisionRequired = SettingBool(ds, QStringLiteral("DIVISION_REQUIRED"));
    FReferralSourceRequired = SettingBool(ds, QStringLiteral("REFERRALSOURCE_REQUIRED"));
    FReferralDateRequired = SettingBool(ds, QStringLiteral("REFERRALDATE_REQUIRED"));
    FGroupEnabled = SettingBool(ds, QStringLiteral("GROUP_ENABLED"));
    FTimeSheetEnabled = SettingBool(ds, QStringLiteral("TIMESHEET_ENABLED"));
}

void TKalmoraGlobalSettings::LoadScheduleRules(TDataSet *ds)
{
    // The numbers are the colours used when the row holds no positive value. Blocking and group
    // share one fallback, so the two look alike until the practice sets them apart.
    FDefaultAppointmentColor = PositiveOr(ds, QStringLiteral("SCHEDULE_APPOINTMENT_COLOR"), 0x80FFFF);
    FDefaultBlockingColor = PositiveOr(ds, QStringLiteral("SCHEDULE_BLOCKING_COLOR"), 0x800080);
    FDefaultUnavailableColor = PositiveOr(ds, QStringLiteral("SCHEDULE_UNAVAILABLE_COLOR"), 0xD8D8D8);
    FDefaultGroupColor = PositiveOr(ds, QStringLiteral("SCHEDULE_GROUP_COLOR"), 0x800080);
    FNotAllowChangeTimeSheetAppt = SettingBool(ds, QStringLiteral("SCHEDULE_NOTCHANGETIMESHEETAPPT"));
    // IncidentDefaults reads this flag to choose between "A" and no for DO_NOT_INVOICE on a new
    // incident.
    FClientAutoInvoice = SettingBool(ds, QStringLiteral("CLIENT_AUTO_INVOICE"));
    FNeedCommentForAppointmentCancellation = SettingBool(ds, QStringLiteral("COMMENT_FOR_CANCELLED_APPT"));
    FNeedCommentForAppointmentNoShow = SettingBool(ds, QStringLiteral("COMMENT_FOR_NOSHOW"));
    FForceContactLog = SettingBool(ds, QStringLiteral("FORCE_CONTACTLOG"));
    FEnablePQRSFuncAutomation = SettingBool(ds, QStringLiteral("ENABLE_PQRSFUNC_AUTOMATION"));
    // The row says whether payment information is shown, while the field says whether it is
    // hidden, so the value is turned round: a true PAYMENT_INFO gives false here.
    FHideClientPaymentInfo = !SettingBool(ds, QStringLiteral("PAYMENT_INFO"));
}

void TKalmoraGlobalSettings::LoadNoteCaptions(TDataSet *ds)
{
    FSubjectiveCaption = TextOr(ds, QStringLiteral("SUBJECTIVE_CAPTION"), QStringLiteral("Subject"));
    FObjectiveCaption = TextOr(ds, QStringLiteral("OBJECTIVE_CAPTION"), QStringLiteral("Objective"));
    FAssessmentCaption = TextOr(ds, QStringLiteral("ASSESSMENT_CAPTION"), QStringLiteral("Assessment"));
    FPlanCaption = TextOr(ds, QStringLiteral("PLAN_CAPTION"), QStringLiteral("Plan"));
    FSOAPCaption = TextOr(ds, QStringLiteral("SOAP_CAPTION"), QStringLiteral("SOAP"));
    FTreatmentNoteReportTitle = TextOr(ds, QStringLiteral("TREATMENTNOTE_REPORT_TITLE"), QStringLiteral("TREATMENT NOTE"));
}

void TKalmoraGlobalSettings::LoadClientRules(TDataSet *ds)
{
    FShowClientIntake = SettingBool(ds, QStringLiteral("SHOW_CLIENT_INTAKE"));
    FPayorF5F6AllowAllLocations = SettingBool(ds, QStringLiteral("PAYOR_F5F6_SHOWALLLOCATIONS"));
    // Both phone choices may be empty here; ContactDefaults puts "X" in their place when it builds
    // the defaults of a new contact.
    FDefaultAutoCallPhone = SettingText(ds, QStringLiteral("DEFAULT_AUTOCALL_PHONE"));
    FDefaultAutoTextPhone = SettingText(ds, QStringLiteral("DEFAULT_AUTOTEXT_PHONE"));
    FClientDeductibleShowOnly = SettingBool(ds, QStringLiteral("DEDUCTIBLE_SHOWONLY"));
    FForceClientDeductibleShowOnly = SettingBool(ds, QStringLiteral("DEDUCTIBLE_SHOWONLY_FORCE"));
    FClientCopayShowOnly = SettingBool(ds, QStringLiteral("COPAY_SHOWONLY"));
    FForceClientCopayShowOnly = SettingBool(ds, QStringLiteral("COPAY_SHOWONLY_FORCE"));
    FRequiredTodayGoals = SettingBool(ds, QStringLiteral("GOAL_REQUIRED"));
    FPQRSFLREntryProtection = SettingText(ds, QStringLiteral("PQRSFLR_ENTRY_PROTECTION"));
}

void TKalmoraGlobalSettings::LoadNoteRules(TDataSet *ds)
{
    FTimePerUnitEnabled = SettingBool(ds, QStringLiteral("ENABLE_TIMEPERUNIT"));
    FRecordViewLog = SettingBool(ds, QStringLiteral("RECORD_VIEWLOG"));
    FEnforceMinimumDuration = SettingBool(ds, QStringLiteral("ENFORCE_MINIMUM_DURATION"));
    FAllowBookUnavailableTimes = SettingBool(ds, QStringLiteral("ALLOW_BOOK_UNAVAILABLETIMES"));
    FEMR = SettingBool(ds, QStringLiteral("EMR"));
    FProgressNoteReportStyle = SettingInt(ds, QStringLiteral("PROGRESSNOTE_REPORT_STYLE"));
    // The two online settings stay text instead of becoming flags, because IncidentDefaults
    // compares the first with the no value and copies the second into the new row as it is.
    FCanBookOnline = SettingText(ds, QStringLiteral("CAN_BOOK_ONLINE"));
    FCanCancelOnline = SettingText(ds, QStringLiteral("CAN_CANCEL_ONLINE"));
    FRequireLongTermGoal = SettingBool(ds, QStringLiteral("REQUIRE_LONGTERM_GOAL"));
    FSubjectiveTimed = SettingBool(ds, QStringLiteral("SUBJECTIVE_TIMED"));
    FObjectiveTimed = SettingBool(ds, QStringLiteral("OBJECTIVE_TIMED"));
    FAssessmentTimed = SettingBool(ds, QStringLiteral("ASSESSMENT_TIMED"));
    FPlanTimed = SettingBool(ds, QStringLiteral("PLAN_TIMED"));
    FNoPhoneFormat = SettingBool(ds, QStringLiteral("NO_PHONE_FORMAT"));
    FTimeCrossChecking = SettingBool(ds, QStringLiteral("TIME_CROSS_CHECKING"));
    FUseRVU = SettingBool(ds, QStringLiteral("USE_RVU"));
    FMatchingProvider = SettingBool(ds, QStringLiteral("ENABLE_PROVIDER_MATCHING"));
    FAutoCalcDuration = SettingBool(ds, QStringLiteral("AUTO_CALC_DURATION"));
    FScheduleAllowAllLocations = SettingBool(ds, QStringLiteral("SCHEDULE_ALLOWALLLOCATIONS"));
}

void TKalmoraGlobalSettings::LoadSystemAndMessaging(TDataSet *ds)
{
    FDeadlockRetryCount = SettingInt(ds, QStringLiteral("DEADLOCK_RETRY_COUNT"));
    FDeadlockRetryInterval = SettingSeconds(ds, QStringLiteral("DEADLOCK_RETRY_INTERVAL"));
    FTimeinoutRequired = SettingBool(ds, QStringLiteral("TIMEINOUT_REQUIRED"));
    FShowCannedDocuments = SettingBool(ds, QStringLiteral("SHOW_CANNED_DOCS"));
    FShowCompensationServices = SettingBool(ds, QStringLiteral("SHOW_COMP_SERVICE"));
    FEnableDocumentLock = SettingBool(ds, QStringLiteral("ENABLE_DOCUMENT_LOCK"));
    FRaceCaption = SettingText(ds, QStringLiteral("RACE_CAPTION"));
    FTextProviderUponApptCancelled = SettingBool(ds, QStringLiteral("WC_TEXT_PROVIDER_APPT_CANCELLED"));
    FTextProviderUponApptArrived = SettingBool(ds, QStringLiteral("WC_TEXT_PROVIDER_APPT_ARRIVED"));
    FTextClientUponApptCancelled = SettingBool(ds, QStringLiteral("WC_TEXT_CLIENT_APPT_CANCELLED"));
    FCancelFollowUpComment = SettingText(ds, QStringLiteral("APPT_CANCEL_FOLLOWUP_COMMENT"));
    FTextClientUponApptBooked = SettingBool(ds, QStringLiteral("WC_TEXT_CLIENT_APPT_BOOKED"));
    FApptBookedMessage = SettingText(ds, QStringLiteral("APPT_BOOKED_MESSAGE"));
}

// --------------------------------------------------------------- resources

TKalmoraCustomResources::TKalmoraCustomResources(QObject *parent)
    : QObject(parent)
    , FLocalSQL(CreateSOALocalSQL())
    , FGlobalSettings(std::make_unique<TKalmoraGlobalSettings>())
    , FPostalCodeFormats(std::make_unique<TStringList>())
    , FSSNFormats(std::make_unique<TStringList>())
    , FUser(std::make_unique<TKalmoraUser>())
{
    // A further object, such as a report's own resources, must not take the place of the one the
    // application already uses.
    if (!KalmoraCustomResources)
        KalmoraCustomResources = this;
    // The caches receive a pointer to this object, so they are created last, when the other
    // members and the global pointer are in place.
    FCaches = std::make_unique<TKalmoraLocalCaches>(this);
}

TKalmoraCustomResources::~TKalmoraCustomResources()
{
    // The caches hold a pointer to this object and go first, while everything they might still
    // reach through it is alive.
    FCaches.reset();
    // Only the object that holds the global place clears it; a short-lived second one leaves the
    // pointer alone when it is destroyed.
    if (KalmoraCustomResources == this)
        KalmoraCustomResources = nullptr;
}

// Without a window to show it in, a message counts as cancelled (mrCancel).
int TKalmoraCustomResources::ShowMessage(TMsgDlgType, const QString &, const QString &, const QString &)
{
    return 2;
}

// With nobody to ask, the answer is no, so a caller that acts only on a yes does nothing.
bool TKalmoraCustomResources::ShowConfirmation(const QString &, const QString &, const QString &, bool)
{
    return false;
}

// Unlike a confirmation, this answers true, so a caller that goes on only after a true answer is
// not stopped for want of a window.
bool TKalmoraCustomResources::ShowValidation(const QString &, const QString &)
{
    return true;
}

// The wait calls do nothing here, which lets code that brackets long work with them run without a
// window.
void TKalmoraCustomResources::BeginWait(const QString &, int, int, bool, bool) {}
void TKalmoraCustomResources::EndWait(bool) {}
void TKalmoraCustomResources::WaitForNext() {}

// SignIn reports its refusals through this method. Where it is not overridden the text is dropped,
// and the negative result is the only sign of failure.
void TKalmoraCustomResources::ShowBillBoard(const QString &) {}
// Despite its name, this version throws nothing. SignIn calls it from its handlers and counts on
// coming back to finish the sign-in.
void TKalmoraCustomResources::RaiseException(const std::exception &) {}

// ---------------------------------------------------------------- settings

void TKalmoraCustomResources::LoadSettings()
{
    // A missing answer of the practice's settings ends only that step; the
    // user's settings and the default values follow whenever a user is signed
    // in (a report's own resources have none and load only the practice's).
    LoadPracticeSettings();
    if (FUser->ID() <= 0)
        return;
    std::unique_ptr<TDataSet> ds(
        OpenQuery(KalmoraService::Lookup, QStringLiteral("UserSettings"), {QStringLiteral("UserID")}, {FUser->ID()}));
    // Without an answer the default values are not rebuilt either: lists from an earlier load stay
    // as they were, and with none built GetDBDefaultValues keeps returning null.
    if (!ds)
        return;
    ds->First();
    if (FUser->Settings())
        FUser->Settings()->Load(ds.get());
    ds.reset();
    // This must follow both loads, because the defaults copy values out of the practice's settings
    // and the user. A setting changed afterwards reaches new rows only after another build.
    BuildDBDefaultValues();
}

// Runs three queries in a row, and a null answer ends the method there: without the settings row
// neither format list is read, and without the postal codes the SSN formats are not. What was
// loaded before stays. An exception is not caught here and also keeps LoadSettings from reaching
// the user's part.
void TKalmoraCustomResources::LoadPracticeSettings()
{
    TDataSet *ds = OpenQuery(KalmoraService::Lookup, QStringLiteral("GlobalSettings"), {QStringLiteral("CountryID")},
                             {FCountryID});
    if (!ds)
        return;
    {
        // The guard owns the data set, so it is freed even when a setting fails to load. The inner
        // block ends its life before the pointer is used again for the next query.
        const std::unique_ptr<TDataSet> g(ds);
        ds->First();
        FGlobalSettings->Load(ds);
    }
    // The lists are filled afresh: appending on every load would keep a
    // changed format behind the country's first, stale line.
    ds = OpenQuery(KalmoraService::Lookup, QStringLiteral("PostalCodeFormat"), QStringList(), QVariantList());
    if (!ds)
        return;
    {
        const std::unique_ptr<TDataSet> g(ds);
        LoadFormats(*FPostalCodeFormats, ds, QStringLiteral("POSTALCODE_FORMAT"));
    }
    ds = OpenQuery(KalmoraService::Lookup, QStringLiteral("SSNFormat"), QStringList(), QVariantList());
    if (ds) {
        const std::unique_ptr<TDataSet> g(ds);
        LoadFormats(*FSSNFormats, ds, QStringLiteral("SSN_FORMAT"));
    }
}

// A country below 1 means none was given and gets the practice's own mask, as does the practice's
// country. With FCountryID at 1, the numbers 0 and 1 both return the setting, while 2 is looked up
// as the line "2=..." in the list that LoadPracticeSettings filled.
QString TKalmoraCustomResources::PostalCodeFormat(int ACountryID) const
{
    if (ACountryID < 1 || ACountryID == FCountryID)
        return FGlobalSettings->PostalCodeFormat();
    return FPostalCodeFormats->Values(QString::number(ACountryID));
}

// Asks the server on each call; nothing is kept here, so a caller that needs the regions
// repeatedly should hold on to the text.
QString TKalmoraCustomResources::GetCountryRegions(int ACountryID)
{
    return VarToStr(CallFunc(KalmoraService::Lookup, QStringLiteral("CountryRegions"), {ACountryID}));
}

// Returns the server's queue number, to be given back to EndQueue. A blank list returns 0 without
// a call to the server.
int TKalmoraCustomResources::BeginQueue(const QString &IDlist)
{
    if (IDlist.trimmed().isEmpty())
        return 0;
    return VarToInt(CallFunc(KalmoraService::Operation, QStringLiteral("BeginQueue"), {IDlist}));
}

// Numbers of 0 or less are ignored, so a caller can pass on whatever BeginQueue returned,
// including the 0 for a blank list.
void TKalmoraCustomResources::EndQueue(int QueueID)
{
    if (QueueID > 0)
        CallFunc(KalmoraService::Operation, QStringLiteral("EndQueue"), {QueueID});
}

TMemTable *TKalmoraCustomResources::CreateTable(const QString &AServiceName, const QString &AFunc)
{
    // The leading colons reach the global function; the bare name would find this method instead.
    // This object goes along as the third argument.
    return ::CreateTable(AServiceName, AFunc, this);
}

// ------------------------------------------------------------ default values

TStringList *TKalmoraCustomResources::GetDBDefaultValues(const QString &AName) const
{
    // There are no lists before the first build and after a sign-out, so callers have to expect
    // null even for a table that has defaults.
    if (!FDBDefaultValues)
        return nullptr;
    // The map's keys are upper case, so the name is raised before the search: "client" finds the
    // list of CLIENT.
    const auto it = FDBDefaultValues->find(AName.toUpper());
    // The map keeps ownership of the list. The pointer is good only until the next
    // BuildDBDefaultValues or FreeDBDefaultValues, so it should not be stored or deleted.
    return it == FDBDefaultValues->end() ? nullptr : it->second.get();
}

// Destroys the map with its lists, which ends every pointer handed out by GetDBDefaultValues.
void TKalmoraCustomResources::FreeDBDefaultValues()
{
    FDBDefaultValues.reset();
}

namespace KalmoraResourcesCore {
// What the defaults of a new row depend on: the practice's settings, the
// signed-in user and the practice's country.
struct TDefaultContext {
    // Settings and user are references, not copies, so a context must not outlive the resources
    // object. BuildDBDefaultValues keeps it only for the length of one build.
    const TKalmoraGlobalSettings &Settings;
    const TKalmoraUser &User;
    QString Country;
    QString Y = YesString;
    QString N = NoString;
};

// Sets several columns in one call. Values may be any text, not just yes or no, and go through
// SetDefaultValue, so a column repeated further on overwrites the earlier value.
void Flags(TStringList &l, std::initializer_list<std::pair<const char *, QString>> values)
{
    for (const auto &[column, value] : values)
        SetDefaultValue(l, QLatin1String(column), value);
}

void ContactDefaults(TStringList &l, const TDefaultContext &c)
{
    SetDefaultValue(l, QStringLiteral("IS_MIDDLE_PREFERRED"), c.N);
    SetDefaultValue(l, QStringLiteral("COUNTRY_ID"), c.Country);
    // Without a region the column gets no line at all, rather than a 0 that would point at no
    // region.
    if (c.User.RegionID() > 0)
        SetDefaultValue(l, QStringLiteral("REGION_ID"), QString::number(c.User.RegionID()));
    const QString callPhone = c.Settings.DefaultAutoCallPhone();
    const QString textPhone = c.Settings.DefaultAutoTextPhone();
    SetDefaultValue(l, QStringLiteral("AUTOCALL_PHONE"), callPhone.isEmpty() ? QStringLiteral("X") : callPhone);
    SetDefaultValue(l, QStringLiteral("AUTOTEXT_PHONE"), textPhone.isEmpty() ? QStringLiteral("X") : textPhone);
}

// The signed-in user's ID is written into the list itself. The list therefore belongs to one user,
// which is why SignOut throws the defaults away.
void ClientDefaults(TStringList &l, const TDefaultContext &c)
{
    Flags(l, {{"RELATIONSHIP_IS_SPOUSE", c.N}, {"HOMEEMAIL_CONTACT", c.Y}, {"WORKEMAIL_CONTACT", c.Y},
              {"USER_ID", QString::number(c.User.ID())}, {"ATTENDANCE_REQUIRED", c.N},
              {"CARD1_IS_PRIMARY", c.N}, {"CARD2_IS_PRIMARY", c.N}, {"NOT_RETAIN_CREDITCARD_INFO", c.N},
              {"IS_PROVIDER", c.N}, {"ARCHIVE_EXISTS", c.N}, {"WEB_APPROVED", c.Y}, {"ON_HOLD", c.N}});
}

void ProviderDefaults(TStringList &l, const TDefaultContext &c)
{
    Flags(l, {{"CAN_NOT_BILL", c.N}, {"SUPERVISOR_SIGNATURE_REQUIRED", c.N}, {"INACTIVED", c.N}, {"AI_ENABLED", c.N},
              {"WAITINGLIST_OWN_PROVIDERTYPE", c.N}});
}

void PayorDefaults(TStringList &l, const TDefaultContext &c)
{
    const int styleID = c.Settings.DefaultPayorInvoiceStyleID();
    // One setting fills both columns: with style 5, the primary and the subsequent style are both
    // "5". At 0 or below, neither column gets a line.
    if (styleID > 0) {
        SetDefaultValue(l, QStringLiteral("PRIMARY_INVOICESTYLEID"), QString::number(styleID));
        SetDefaultValue(l, QStringLiteral("SUBSEQUENT_INVOICESTYLEID"), QString::number(styleID));
    }
    // Most columns start at no, but some start at yes or at a code, such as DIAGNOSIS_REQUIRED at
    // yes and DIAGNOSTIC_CODING_SYSTEM at "10". Several names are negative, so a no there switches
    // the behaviour on; read the name before adding or changing a line.
    Flags(l, {{"ALWAYS_CHARGE", c.N},
              {"DIAGNOSIS_REQUIRED", c.Y},
              {"SERVICELOCATION_REQUIRED", c.Y},
              {"HCFA_BOX26_SHOW", QStringLiteral("FO")},
              {"BODYPART_REQUIRED", c.N},
              {"INJURY_REQUIRED", c.N},
              {"PAYMENT_TO_CLIENT", c.N},
              {"NOTBILL_FROM_CLIENT", c.N},
              {"TAX_EXEMPT", c.N},
              {"SHOW_TOTALFEE_ONLY", c.N},
              {"SHOW_LASTVISIT_DATE", c.N},
              {"BILLED_UNDER_MANAGINGPROVIDER", c.N},
              {"HCFA_33_SHOW", QStringLiteral("B")},
              {"INCLUDE_DATE_SIGNED_IN_BOX31", c.N},
              {"SHOW_CLIENT_SIGNATURE_DATE", c.N},
              {"HCFA_33AB_SHOW", QStringLiteral("B")},
              {"DATEFORMAT_IN_BOX19", QStringLiteral("mm/dd/yyyy")},
              {"BILLINGRULE_ACCEPTASSIGNMENT", c.Y},
              {"BILLINGRULE_RENEWTYPE", c.N},
              {"BILLINGRULE_TAKEACTION", QStringLiteral("R0")},
              {"BILLINGRULE_WARNING", c.N},
              {"ONE_DATE_PER_CLAIM_FORM", c.N},
              {"ONE_PROVIDER_PER_CLAIM_FORM", c.N},
              {"SEND_OTHER", c.N},
              {"ENABLE_BOX_24H", c.N},
              {"FORCE_BOX29_TOBE_0", c.N},
              {"ENABLE_CCI_CHECKING", c.N},
              {"USE_SSN_IN_BOX25", c.N},
              {"EDI837_SUPERVISINGPROVIDER", c.N},
              {"HCFA_NOT_INCLUDE_TAXONOMY_CODE", c.N},
              {"SEND_RENDERINGPROVIDER", c.Y},
              {"DO_NOT_SHOW_PROVIDERINFO", c.N},
              {"NOT_BILL_IFEXISTS_OPENED_PNOTES", c.N},
              {"NOT_INCLUDE_SUBSEQUENT_PAYOR", c.N},
              {"INTEREST_AUTOBILLED", c.N},
              {"HCFA_NOT_SHOW_PAYORINFO", c.N},
              {"PQRSFUNC_REQUIRED", c.N},
              {"SHOW_PRIMARYID_IN_BOX9A", c.N},
              {"HCFA_INCLUDE_BOX32", c.N},
              {"HIDE_CLIENT_INFO", c.N},
              {"HCFA_ENABLE_BOX30", c.N},
              {"HCFA_SEND_FLR", c.N},
              {"EDI837_CLIENTPAIDAMT_ONLOOP2300", c.N},
              {"DIAGNOSTIC_CODING_SYSTEM", QStringLiteral("10")},
              {"INCIDENT_PHYSICIAN_REQUIRED", c.Y},
              {"NOT_SHOW_SERVICEOFFICE_NPI", c.N},
              {"BOX14_INJURYDATE", c.N},
              {"EDI_SSN_2010CA", c.N},
              {"EDI_NOT_ADJUST_TO_NEGATIVE", c.Y},
              {"EDI_EXCLUDE_NAME", c.N},
              {"EDI_EXCLUDE_ADJUSTMENT", c.N},
              {"EXCLUDE_MIPS_IN_CLAIMS", c.N},
              {"AUTO_PREDICTIVE_WRITEOFF", c.N},
              {"EXCLUDE_LOOP2310C", c.N},
              {"INCLUDE_TIMEINOUT", c.N},
              {"EDI_INCLUDE_CLAIMNUMBER", c.N},
              {"USE_TREATMENTPLAN_AUTHINFO", c.Y},
              {"SEND_BOTH_DN_DK", c.N},
              {"INCLUDE_SERVICEDATE_RANGE", c.N}});
}

void IncidentDefaults(TStringList &l, const TDefaultContext &c)
{
    SetDefaultValue(l, QStringLiteral("DESCRIPTION"), QStringLiteral("New Incident"));
    // Both conditions are needed: a user with another view type, or without a provider of his own,
    // leaves the primary provider without a default.
    if (c.User.ViewType() == QLatin1String("S") && c.User.ProviderID() > 0)
        SetDefaultValue(l, QStringLiteral("PRIMARY_PROVIDERID"), QString::number(c.User.ProviderID()));
    Flags(l, {{"SAME_AS_FAMILYDOCTOR", c.N}, {"REFERRAL_SAME_AS_DOCTOR", c.N},
              {"REFERRAL_SAME_AS_INCIDENTDOCTOR", c.N}});
    // The date is the day on which the lists are built, stored as text in the short date format,
    // not worked out again for each new incident.
    SetDefaultValue(l, QStringLiteral("CONTACT_DATE"),
                    FieldFormat::FormatDateTime(FieldFormat::ShortDateFormat,
                                                QDateTime(QDate::currentDate(), QTime(0, 0))));
    if (c.User.BillingLocationID() > 0)
        SetDefaultValue(l, QStringLiteral("BILLINGLOCATION_ID"), QString::number(c.User.BillingLocationID()));
    const TKalmoraUser &u = c.User;
    // Unlike the billing location, this column always gets a line. A service location of 7 gives
    // "7"; with 0 there and a login location of 4 it gives "4".
    SetDefaultValue(l, QStringLiteral("SERVICELOCATION_ID"),
                    QString::number(u.ServiceLocationID() < 1 ? u.LoginLocationID() : u.ServiceLocationID()));
    // WEB_BOOKING is no only when the practice's setting equals the no value exactly; other text,
    // even empty, gives yes. CANCEL_ONLINE instead copies the practice's text, trimmed.
    Flags(l, {{"DO_NOT_INVOICE", c.Settings.ClientAutoInvoice() ? QStringLiteral("A") : c.N},
              {"SHOW_CLIENTRESPONSIBLE", c.N},
              {"DO_NOT_PRODUCE_STATEMENT", c.N},
              {"GRADUAL_ONSET", c.N},
              {"NO_FURTHER_CONTACT", c.N},
              {"AT_HOME", c.N},
              {"CHARGE_INTEREST", c.N},
              {"EXTENDED_SCHOOL_YEAR", c.N},
              {"WEB_BOOKING", c.Settings.CanBookOnline() == c.N ? c.N : c.Y},
              {"CANCEL_ONLINE", c.Settings.CanCancelOnline().trimmed()},
              {"WEB_ALLOW_BOOK_ALLFEECODES", c.Y},
              {"WEB_ALLOW_BOOK_ALLPROVIDERS", c.Y}});
}

// The fee type and the ledger account are fixed IDs written here, not settings, so they have to
// match the records on the server. PROGRESSNOTE_REQUIRED is the one flag that starts at yes.
void FeeDefaults(TStringList &l, const TDefaultContext &c)
{
    Flags(l, {{"FEE_TYPEID", QStringLiteral("2")},
              {"LEDGERACCOUNT_ID", QStringLiteral("6")},
              {"CAN_MODIFY_DESCRIPTION", c.N},
              {"COUNTRY_ID", c.Country},
              {"IS_PRODUCT", c.N},
              {"PROGRESSNOTE_REQUIRED", c.Y},
              {"CLIENT_REQUIRED_ON_TIMESHEET", c.N},
              {"SPLITINFO_REQUIRED", c.N},
              {"CHARGEABLE_TO_CLIENT", c.N},
              {"DO_NOT_SHOW_ON_SCHEDULE_REPORT", c.N},
              {"TIMED_FEECODE", c.N},
              {"DONOT_SHOWDURATION", c.N},
              {"DONOT_SHOWDATE", c.N},
              {"IS_PQRS", c.N},
              {"IS_FUNCTIONAL", c.N},
              {"NOT_SHOW_ON_FLATRATE_INVOICES", c.N},
              {"EXCLUDE_FROM_PAYROLL", c.N},
              {"IS_ADMIN", c.N},
              {"MILEAGE_CODE", c.N},
              {"DO_NOT_ROUND_TS_POSTING", c.N},
              {"TIMESHEET_COMMENT_REQUIRED", c.N},
              {"NOT_ALLOWED_ON_TIMESHEET_ENTRY", c.N},
              {"IEP_REQUIRED", c.N},
              {"IEP_FORM_REQUIRED", c.N},
              {"TELETHERAPY", c.N}});
}

// Uses neither the settings nor the user, so a new location starts the same for everybody: open
// Monday to Friday, closed at the weekend.
void LocationDefaults(TStringList &l, const TDefaultContext &c)
{
    Flags(l, {{"MONDAY", c.Y},
              {"TUESDAY", c.Y},
              {"WEDNESDAY", c.Y},
              {"THURSDAY", c.Y},
              {"FRIDAY", c.Y},
              {"SATURDAY", c.N},
              {"SUNDAY", c.N},
              {"APPOINTMENT_LABEL_INTERVAL", QStringLiteral("15")},
              {"NAME_INCLUDED_IN_LOGO", c.N},
              {"USED_FOR_BILLINGLOCATION", c.N},
              {"SSN", c.N},
              {"INTEREST_AUTOBILLED", c.N},
              {"EMAIL_INCLUDEVIRTUALLINK", c.N}});
}

using TDefaultsStep = void (*)(TStringList &, const TDefaultContext &);
} // namespace KalmoraResourcesCore

// Rebuilds the lists of all tables from scratch, so no line from another user or an older setting
// survives. Lists fetched before the call are destroyed by it.
void TKalmoraCustomResources::BuildDBDefaultValues()
{
    using namespace KalmoraResourcesCore;
    if (!FDBDefaultValues)
        FDBDefaultValues = std::make_unique<std::map<QString, std::unique_ptr<TStringList>>>();
    FDBDefaultValues->clear();
    const TDefaultContext context{*FGlobalSettings, *FUser, QString::number(FCountryID)};
    // Pairs each table with the function that fills its list. A new table needs a function and an
    // entry here, with the name in upper case, or GetDBDefaultValues will not find it.
    const std::pair<const char *, TDefaultsStep> tables[] = {
        {"CONTACT", ContactDefaults}, {"CLIENT", ClientDefaults},     {"PROVIDER", ProviderDefaults},
        {"PAYOR", PayorDefaults},     {"INCIDENT", IncidentDefaults}, {"FEE", FeeDefaults},
        {"LOCATION", LocationDefaults}};
    for (const auto &[table, step] : tables) {
        auto l = std::make_unique<TStringList>();
        step(*l, context);
        (*FDBDefaultValues)[QLatin1String(table)] = std::move(l);
    }
}

// ----------------------------------------------------------------- sign-in

QString TKalmoraCustomResources::Token() const
{
    // Reads the transport client's current session rather than the copy in FSession, and gives an
    // empty string when there is no client.
    TKalmoraAppTransportClient *tc = TransportClient();
    return tc ? tc->Session() : QString();
}

// Returns the user's ID when signed in, 0 when signed in with an expired password, and a negative
// number when refused or not connected. An unreadable answer is thrown instead.
int TKalmoraCustomResources::SignIn(const QString &UserName, const QString &Password, int LocationID)
{
    // The previous user is signed out first, so that his rights, default values and cached records
    // do not pass to the next one.
    if (FUser->ID() > 0)
        SignOut();
    TKalmoraAppTransportClient *tc = TransportClient();
    if (!tc) {
        ShowBillBoard(QStringLiteral("No connection to the server."));
        return -1;
    }
    QString answer;
    try {
        answer = tc->Login(UserName, Password, LocationID, FCountryID);
    } catch (const std::exception &e) {
        // The library's own exception carries its text as a QString; others offer only bytes,
        // which are read as UTF-8. The server's marker is then cut out, so "(SERVER) Wrong
        // password" is shown as "Wrong password".
        const auto *ke = dynamic_cast<const Exception *>(&e);
        QString text = ke ? ke->Message() : QString::fromUtf8(e.what());
        text.remove(QStringLiteral("(SERVER)"));
        ShowBillBoard(text.trimmed());
        return -1;
    }
    const std::optional<QJsonObject> json = ParseJSON(answer);
    if (!json)
        throw Exception(QStringLiteral("The server's sign-in answer is not readable: %1").arg(answer));
    // A refusal arrives as a user ID of 0 or less: -3 is returned as -3, while 0 becomes -1
    // because 0 has a meaning of its own in the result.
    int result = VarToInt(json->value(QStringLiteral("userid")).toVariant());
    if (result <= 0) {
        // A refusal is always below 0, so callers never take it for an
        // expired password.
        tc->SetSession(QString());
        return result < 0 ? result : -1;
    }
    FSession.ID = VarToInt(json->value(QStringLiteral("sessionid")).toVariant());
    FSession.UserID = result;
    FSession.Token = tc->Session();
    FUser->Signin(tc->Session(), *json);

    // Loading the rights can take a moment on a large practice: hourglass
    // until it is done, whatever happens.
    bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    // Qt stacks override cursors, so this call needs exactly one restore on whichever path
    // follows. Without a GUI application there is no cursor to change.
    if (gui)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    bool rightsLoaded = true;
    try {
        std::unique_ptr<TSOAClientQuery> q(
            tc->BuildQuery(KalmoraService::Security, QStringLiteral("UserPermissions"), {QStringLiteral("Token")},
                           {tc->Session()}));
        if (q) {
            q->Open();
            q->First();
            FUser->LoadPermissions(q.get());
        }
    } catch (const std::exception &e) {
        // Signed in without rights: every screen refuses him.
        FUser->ClearPermissions();
        rightsLoaded = false;
        // The cursor is restored before the report, so that a message window does not appear under
        // the hourglass.
        if (gui)
            QGuiApplication::restoreOverrideCursor();
        RaiseException(e);
        // Marks the cursor as already restored; otherwise the line after the handler would take a
        // second one off the stack.
        gui = false;
    }
    if (gui)
        QGuiApplication::restoreOverrideCursor();
    try {
        // Messaging listens one port above the data connection: with the client on port 8000 it is
        // started on 8001. A failure is only reported, and the user stays signed in.
        tc->StartMessaging(tc->Host(), tc->Port() + 1);
    } catch (const std::exception &e) {
        RaiseException(e);
    }
    // Without rights the user cannot change the password either: he stays
    // signed in (as the report said) instead of being sent to the reset.
    if (rightsLoaded && json->value(QStringLiteral("expired")).toBool())
        result = 0;
    // With an expired password the 0 replaces only the return value: the session and the user are
    // already filled in, and the real ID is in FSession.UserID.
    return result;
}

// Works without a transport client too, in which case only the local state is cleared. The
// practice's settings and the format lists stay loaded.
void TKalmoraCustomResources::SignOut()
{
    if (TKalmoraAppTransportClient *tc = TransportClient())
        tc->Logout();
    FSession.ID = -1;
    FSession.UserID = -1;
    FSession.Token.clear();
    FUser->Signout();
    FreeDBDefaultValues();
    // The caches are emptied but kept, since the same object serves the next user to sign in.
    FCaches->Clear();
}
