// The signed-in user with his rights per office, and his own settings.
#pragma once

#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>

#include "Seams.h"

class TDataSet;
class TField;
class TStringList;

// Readers of one settings row, shared by the global and the user settings.
// A column the row lacks raises the dataset's "Field ... not found" error.
namespace KalmoraSettingsReader {
QString SettingText(TDataSet *ds, const QString &Column);
int SettingInt(TDataSet *ds, const QString &Column);
// "Y"/"T" true, "N"/"F"/"" false, either case; any other text raises.
bool SettingBool(TDataSet *ds, const QString &Column);
float SettingSeconds(TDataSet *ds, const QString &Column);
// The text, or the fallback when it is empty.
QString TextOr(TDataSet *ds, const QString &Column, const QString &Fallback);
// The number, or the fallback when it is 0 or below.
int PositiveOr(TDataSet *ds, const QString &Column, int Fallback);
} // namespace KalmoraSettingsReader

class TKalmoraUserSettings
{
public:
    TKalmoraUserSettings();
    ~TKalmoraUserSettings();
    TKalmoraUserSettings(const TKalmoraUserSettings &) = delete;
    TKalmoraUserSettings &operator=(const TKalmoraUserSettings &) = delete;

    // Reads the current row of "SERVICE_LOOKUP" "UserSettings".
    void Load(TDataSet *ds);
    QJsonObject ToJson() const;

    // name=program lines of the external programs the user may start.
    const TStringList &Integrations() const { return *FIntegrations; }

    bool ShowNotesInListView() const { return FShowNotesInListView; }
    void SetShowNotesInListView(bool Value) { FShowNotesInListView = Value; }
    bool ShowCoverageNotes() const { return FShowCoverageNotes; }
    void SetShowCoverageNotes(bool Value) { FShowCoverageNotes = Value; }
    bool ShowReceivableNotes() const { return FShowReceivableNotes; }
    void SetShowReceivableNotes(bool Value) { FShowReceivableNotes = Value; }
    int DefaultScheduleResourceID() const { return FDefaultScheduleResourceID; }
    void SetDefaultScheduleResourceID(int Value) { FDefaultScheduleResourceID = Value; }
    bool FeeAssociatedEnabled() const { return FFeeAssociatedEnabled; }
    void SetFeeAssociatedEnabled(bool Value) { FFeeAssociatedEnabled = Value; }
    int MaxNotesLines() const { return FMaxNotesLines; }
    void SetMaxNotesLines(int Value) { FMaxNotesLines = Value; }
    bool ScheduleShowOneDayAtTime() const { return FScheduleShowOneDayAtTime; }
    void SetScheduleShowOneDayAtTime(bool Value) { FScheduleShowOneDayAtTime = Value; }
    QString AutoChargeUpon() const { return FAutoChargeUpon; }
    void SetAutoChargeUpon(const QString &Value) { FAutoChargeUpon = Value; }
    QString ProgressNoteFontName() const { return FProgressNoteFontName; }
    void SetProgressNoteFontName(const QString &Value) { FProgressNoteFontName = Value; }
    int ProgressNoteFontSize() const { return FProgressNoteFontSize; }
    void SetProgressNoteFontSize(int Value) { FProgressNoteFontSize = Value; }
    bool ScheduleShowAllClients() const { return FScheduleShowAllClients; }
    void SetScheduleShowAllClients(bool Value) { FScheduleShowAllClients = Value; }
    bool ScheduleShowDatesOnReport() const { return FScheduleShowDatesOnReport; }
    void SetScheduleShowDatesOnReport(bool Value) { FScheduleShowDatesOnReport = Value; }
    bool ClientListingDefaultToAllLocations() const { return FClientListingDefaultToAllLocations; }
    void SetClientListingDefaultToAllLocations(bool Value) { FClientListingDefaultToAllLocations = Value; }
    bool ScheduleEmailSingleAppointment() const { return FScheduleEmailSingleAppointment; }
    void SetScheduleEmailSingleAppointment(bool Value) { FScheduleEmailSingleAppointment = Value; }
    bool ScheduleDefaultToAllOperatingHours() const { return FScheduleDefaultToAllOperatingHours; }
    void SetScheduleDefaultToAllOperatingHours(bool Value) { FScheduleDefaultToAllOperatingHours = Value; }
    QString StartUpScreen() const { return FStartUpScreen; }
    void SetStartUpScreen(const QString &Value) { FStartUpScreen = Value; }
    QString ScheduleShowDischargedClients() const { return FScheduleShowDischargedClients; }
    void SetScheduleShowDischargedClients(const QString &Value) { FScheduleShowDischargedClients = Value; }
    bool ScheduleNeedConfirmWhenMovingAppt() const { return FScheduleNeedConfirmWhenMovingAppt; }
    void SetScheduleNeedConfirmWhenMovingAppt(bool Value) { FScheduleNeedConfirmWhenMovingAppt = Value; }
    bool ShowRefreshOnClientListing() const;
    void SetShowRefreshOnClientListing(bool Value);
    bool ShowRefreshOnSchedule() const { return FShowRefreshOnSchedule; }
    void SetShowRefreshOnSchedule(bool Value) { FShowRefreshOnSchedule = Value; }
    bool SortDocListByCreateDate() const { return FSortDocListByCreateDate; }
    void SetSortDocListByCreateDate(bool Value) { FSortDocListByCreateDate = Value; }
    bool UseShadeColor() const { return FUseShadeColor; }
    void SetUseShadeColor(bool Value) { FUseShadeColor = Value; }
    int NumberOfLastNotes() const { return FNumberOfLastNotes; }
    void SetNumberOfLastNotes(int Value) { FNumberOfLastNotes = Value; }
    bool TriggerWaitingList() const { return FTriggerWaitingList; }
    void SetTriggerWaitingList(bool Value) { FTriggerWaitingList = Value; }
    bool ReportDefaultToAllLocation() const { return FReportDefaultToAllLocation; }
    void SetReportDefaultToAllLocation(bool Value) { FReportDefaultToAllLocation = Value; }
    bool ScheduleShowTreatmentLocation() const { return FScheduleShowTreatmentLocation; }
    void SetScheduleShowTreatmentLocation(bool Value) { FScheduleShowTreatmentLocation = Value; }
    bool DoNotCountAsAvailableTime() const { return FDoNotCountAsAvailableTime; }
    void SetDoNotCountAsAvailableTime(bool Value) { FDoNotCountAsAvailableTime = Value; }
    bool ScheduleShowCurrentTime() const { return FScheduleShowCurrentTime; }
    void SetScheduleShowCurrentTime(bool Value) { FScheduleShowCurrentTime = Value; }
    bool ApplyOverpaymentStatus() const { return FApplyOverpaymentStatus; }
    void SetApplyOverpaymentStatus(bool Value) { FApplyOverpaymentStatus = Value; }
    bool BellOnReminders() const;
    void SetBellOnReminders(bool Value);
    int AutoLogoutInterval() const { return FAutoLogoutInterval; }
    void SetAutoLogoutInterval(int Value) { FAutoLogoutInterval = Value; }
    QString MultiPaymentEntryOrder() const { return FMultiPaymentEntryOrder; }
    void SetMultiPaymentEntryOrder(const QString &Value) { FMultiPaymentEntryOrder = Value; }
    bool AutoExpandPhrases() const { return FAutoExpandPhrases; }
    void SetAutoExpandPhrases(bool Value) { FAutoExpandPhrases = Value; }
    QString ParagraphEditingOption() const { return FParagraphEditingOption; }
    void SetParagraphEditingOption(const QString &Value) { FParagraphEditingOption = Value; }
    bool ShowParagraphPreviews() const { return FShowParagraphPreviews; }
    void SetShowParagraphPreviews(bool Value) { FShowParagraphPreviews = Value; }
    bool ClientlistingRestorePosition() const { return FClientlistingRestorePosition; }
    void SetClientlistingRestorePosition(bool Value) { FClientlistingRestorePosition = Value; }
    bool ScheduleAutoZoom() const { return FScheduleAutoZoom; }
    void SetScheduleAutoZoom(bool Value) { FScheduleAutoZoom = Value; }
    // The book's e-mailed mark: on unless the user turns it off.
    bool ScheduleShowEmailFlags() const { return FScheduleShowEmailFlags; }
    void SetScheduleShowEmailFlags(bool Value) { FScheduleShowEmailFlags = Value; }
    bool LogWiredClient() const { return FLogWiredClient; }
    void SetLogWiredClient(bool Value) { FLogWiredClient = Value; }
    QString ProgressNoteTimeInOutOption() const { return FProgressNoteTimeInOutOption; }
    void SetProgressNoteTimeInOutOption(const QString &Value) { FProgressNoteTimeInOutOption = Value; }
    bool AlwaysUseFullServiceEntryScreen() const { return FAlwaysUseFullServiceEntryScreen; }
    void SetAlwaysUseFullServiceEntryScreen(bool Value) { FAlwaysUseFullServiceEntryScreen = Value; }
    bool ScheduleChargesAndDailyNotesExclusive() const { return FScheduleChargesAndDailyNotesExclusive; }
    void SetScheduleChargesAndDailyNotesExclusive(bool Value) { FScheduleChargesAndDailyNotesExclusive = Value; }
    bool EnhancedF5Screens() const { return FEnhancedF5Screens; }
    bool AIEnabled() const { return FAIEnabled; }

private:
    // The reminder timer of the main window reads these two from its own
    // thread.
    mutable QMutex FUpdating;
    std::unique_ptr<TStringList> FIntegrations;
    bool FShowNotesInListView = false;
    bool FShowCoverageNotes = false;
    bool FShowReceivableNotes = false;
    int FDefaultScheduleResourceID = 0;
    bool FFeeAssociatedEnabled = false;
    int FMaxNotesLines = 0;
    bool FScheduleShowOneDayAtTime = false;
    QString FAutoChargeUpon;
    QString FProgressNoteFontName;
    int FProgressNoteFontSize = 0;
    bool FScheduleShowAllClients = false;
    bool FScheduleShowDatesOnReport = false;
    bool FClientListingDefaultToAllLocations = false;
    bool FScheduleEmailSingleAppointment = false;
    bool FScheduleDefaultToAllOperatingHours = false;
    QString FStartUpScreen;
    QString FScheduleShowDischargedClients;
    bool FScheduleNeedConfirmWhenMovingAppt = false;
    bool FShowRefreshOnClientListing = false;
    bool FShowRefreshOnSchedule = false;
    bool FSortDocListByCreateDate = false;
    bool FUseShadeColor = false;
    int FNumberOfLastNotes = 0;
    bool FTriggerWaitingList = false;
    bool FReportDefaultToAllLocation = false;
    bool FScheduleShowTreatmentLocation = false;
    bool FDoNotCountAsAvailableTime = false;
    bool FScheduleShowCurrentTime = false;
    bool FApplyOverpaymentStatus = false;
    bool FBellOnReminders = false;
    int FAutoLogoutInterval = 0;
    QString FMultiPaymentEntryOrder;
    bool FAutoExpandPhrases = false;
    QString FParagraphEditingOption;
    bool FShowParagraphPreviews = false;
    bool FClientlistingRestorePosition = true;
    bool FScheduleAutoZoom = false;
    bool FScheduleShowEmailFlags = true;
    bool FLogWiredClient = false;
    QString FProgressNoteTimeInOutOption;
    bool FAlwaysUseFullServiceEntryScreen = false;
    bool FScheduleChargesAndDailyNotesExclusive = false;
    bool FEnhancedF5Screens = false;
    bool FAIEnabled = false;
};

// Rights are held per office under the key "location.module" with a mask.
constexpr int KALMORA_PERMISSION_ADD = 1;
constexpr int KALMORA_PERMISSION_EDIT = 2;
constexpr int KALMORA_PERMISSION_DELETE = 4;
constexpr int KALMORA_PERMISSION_ACCESS = 0x8000;

// Told of every right a screen asks of the signed-in user: the module, the
// bits asked (0: the whole mask read) and the office (the login office for
// none). Tests learn from it which right an action is enabled on.
constexpr TSeam<void(int AModuleID, int APermission, int ALocationID)> RightAskedSeam{"User.RightAsked"};

class TKalmoraUser
{
public:
    TKalmoraUser();
    ~TKalmoraUser();
    TKalmoraUser(const TKalmoraUser &) = delete;
    TKalmoraUser &operator=(const TKalmoraUser &) = delete;

    // Fills the user from the login answer; true when "userid" is above 0.
    bool Signin(const QString &ASession, const QJsonObject &AUser);
    // Back to the signed-out values; rights emptied, settings freed.
    void Signout();
    // Rebuilds the rights from the rows of "UserPermissions", from the
    // current row on.
    void LoadPermissions(TDataSet *ds);
    void ClearPermissions();

    // The mask of a right, 0 when none. A location of 0 or below means the
    // login location.
    int Privileges(int ModuleID, int LocationID) const;
    bool Granted(int ModuleID, int Permission, int LocationID) const;
    // Every listed office must grant the permission; an empty list asks only
    // whether someone is signed in.
    bool Granted(int ModuleID, int Permission, const QStringList &Locations) const;
    // Whether the user may open anything at all at the office (0 or below:
    // the login office).
    bool HoldsAccessAt(int LocationID) const;

    QJsonObject ToJson() const;

    int ID() const { return FID; }
    void SetID(int Value) { FID = Value; }
    const QString &Session() const { return FSession; }
    int SessionID() const { return FSessionID; }
    void SetSessionID(int Value) { FSessionID = Value; }
    const QString &Name() const { return FName; }
    void SetName(const QString &Value) { FName = Value; }
    const QString &FullName() const { return FFullName; }
    void SetFullName(const QString &Value) { FFullName = Value; }
    int ProviderID() const { return FProviderID; }
    int ServiceLocationID() const { return FServiceLocationID; }
    int BillingLocationID() const { return FBillingLocationID; }
    int LoginLocationID() const { return FLoginLocationID; }
    int Duration() const { return FDuration; }
    const QString &ViewType() const { return FViewType; }
    bool SelfReports() const { return FSelfReports; }
    bool SelfSchedule() const { return FSelfSchedule; }
    bool SelfClients() const { return FSelfClients; }
    int RegionID() const { return FRegionID; }
    void SetRegionID(int Value) { FRegionID = Value; }
    int MaxLocations() const { return FMaxLocations; }
    int ClientListingOption() const { return FClientListingOption; }
    int ClientListingLocationID() const { return FClientListingLocationID; }
    // The client list's choices, kept while the user stays signed in.
    void SetClientListingOption(int Value) { FClientListingOption = Value; }
    void SetClientListingLocationID(int Value) { FClientListingLocationID = Value; }
    int ScheduleLastClientID() const { return FScheduleLastClientID; }
    void SetScheduleLastClientID(int Value) { FScheduleLastClientID = Value; }
    int ScheduleLastLocationID() const { return FScheduleLastLocationID; }
    void SetScheduleLastLocationID(int Value) { FScheduleLastLocationID = Value; }
    // Empty until the next sign-in; nullptr after sign-out.
    TKalmoraUserSettings *Settings() const { return FSettings.get(); }

    // The rights lists (read by the privileges screens and tests).
    const TStringList &Permissions() const { return *FPermissions; }
    const TStringList &PermissionLocations() const { return *FPermissionLocations; }

private:
    int Mask(int ModuleID, int LocationID) const;
    void Asked(int ModuleID, int Permission, int LocationID) const;

    int FID = -1;
    QString FSession;
    int FSessionID = -1;
    int FMaxLocations = -1;
    QString FName;
    QString FFullName;
    int FServiceLocationID = -1;
    int FLoginLocationID = -1;
    int FBillingLocationID = -1;
    int FRegionID = -1;
    int FProviderID = -1;
    QString FViewType;
    bool FSelfReports = true;
    bool FSelfSchedule = true;
    bool FSelfClients = true;
    int FDuration = -1;
    int FClientListingOption = -1;
    int FClientListingLocationID = 0;
    int FScheduleLastClientID = -1;
    int FScheduleLastLocationID = -1;
    std::unique_ptr<TKalmoraUserSettings> FSettings;
    std::unique_ptr<TStringList> FPermissions;
    std::unique_ptr<TStringList> FPermissionLocations;
};
