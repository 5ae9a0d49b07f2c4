/*
 * Holds the signed-in user: identity, personal settings and rights per office and module. Signin
 * fills the identity from a JSON reply and creates settings with their initial values; the
 * settings row and the permission rows are then read from data sets by separate Load calls, and
 * Signout drops everything again. Rights live in a sorted list whose keys read "office.module" and
 * whose object slots carry a bit mask instead of a pointer. Questions about rights look up such a
 * key, report themselves to a hook if one is installed, and find nothing without a session. Two of
 * the settings are guarded by a mutex.
 */
#include "KalmoraClasses.User.h"

#include "DB.h"
#include "Exceptions.h"
#include "StringList.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cstdint>

namespace KalmoraSettingsReader {

// Like the other readers here, it takes the value from the set's current row and raises when the
// column does not exist.
QString SettingText(TDataSet *ds, const QString &Column)
{
    return ds->FieldByName(Column)->AsString();
}

int SettingInt(TDataSet *ds, const QString &Column)
{
    return ds->FieldByName(Column)->AsInteger();
}

// Accepts a real boolean column or a text flag. Text is trimmed and compared without regard to
// case, so " y " is true; an empty text is false.
bool SettingBool(TDataSet *ds, const QString &Column)
{
    TField *f = ds->FieldByName(Column);
    if (f->DataType() == ftBoolean)
        return f->AsBoolean();
    const QString s = f->AsString().trimmed().toUpper();
    if (s == QLatin1String("Y") || s == QLatin1String("T"))
        return true;
    if (s.isEmpty() || s == QLatin1String("N") || s == QLatin1String("F"))
        return false;
    // Any other text, "YES" or "1" for example, raises instead of passing as false. The message
    // shows the text as stored, before trimming.
    throw Exception(QStringLiteral("'%1' is not a valid boolean value for %2").arg(f->AsString(), Column));
}

// Reads the value as currency and narrows it to float last, so about seven significant digits
// remain.
float SettingSeconds(TDataSet *ds, const QString &Column)
{
    // Fixed point with four decimals on the server.
    return float(ds->FieldByName(Column)->AsCurrency().ToDouble());
}

// Blank is judged on the trimmed text, but the text itself is returned untrimmed: three spaces
// give the fallback, while " a " comes back with its spaces.
QString TextOr(TDataSet *ds, const QString &Column, const QString &Fallback)
{
    const QString s = SettingText(ds, Column);
    return s.trimmed().isEmpty() ? Fallback : s;
}

// Zero and negative numbers both count as "not set". With a fallback of 3, a stored 0 or -2 gives
// 3 and a stored 5 stays 5.
int PositiveOr(TDataSet *ds, const QString &Column, int Fallback)
{
    const int v = SettingInt(ds, Column);
    return v > 0 ? v : Fallback;
}

} // namespace KalmoraSettingsReader

using namespace KalmoraSettingsReader;

// ------------------------------------------------------------ user settings

TKalmoraUserSettings::TKalmoraUserSettings() : FIntegrations(std::make_unique<TStringList>()) {}

TKalmoraUserSettings::~TKalmoraUserSettings() = default;

// One mutex, FUpdating, covers this flag and ShowRefreshOnClientListing. Load and ToJson touch the
// remaining settings without it.
bool TKalmoraUserSettings::BellOnReminders() const
{
    QMutexLocker g(&FUpdating);
    return FBellOnReminders;
}

void TKalmoraUserSettings::SetBellOnReminders(bool Value)
{
    QMutexLocker g(&FUpdating);
    FBellOnReminders = Value;
}

bool TKalmoraUserSettings::ShowRefreshOnClientListing() const
{
    QMutexLocker g(&FUpdating);
    return FShowRefreshOnClientListing;
}

// Takes the same lock as the getter. Code inside the class should also write the flag through this
// method, as Load does, or the lock protects nothing.
void TKalmoraUserSettings::SetShowRefreshOnClientListing(bool Value)
{
    QMutexLocker g(&FUpdating);
    FShowRefreshOnClientListing = Value;
}

// Expects the set to stand on the user's row and needs every column named here. A missing column
// or an invalid flag raises midway: settings above that line already have new values, those below
// keep the old ones.
void TKalmoraUserSettings::Load(TDataSet *ds)
{
    FShowNotesInListView = SettingBool(ds, QStringLiteral("SHOW_NOTESINLISTVIEW"));
    FShowCoverageNotes = SettingBool(ds, QStringLiteral("SHOW_COVERAGENOTES"));
    FShowReceivableNotes = SettingBool(ds, QStringLiteral("SHOW_RECEIVABLENOTES"));
    FDefaultScheduleResourceID = SettingInt(ds, QStringLiteral("SCHEDULE_RESOURCEID"));
    FFeeAssociatedEnabled = SettingBool(ds, QStringLiteral("ENABLE_ASSOCIATEDFEERECOGNITION"));
    // The number of lines can never be zero or negative after loading; such a value becomes 3.
    FMaxNotesLines = PositiveOr(ds, QStringLiteral("NOTES_MAX_LINES"), 3);
    FScheduleShowOneDayAtTime = SettingBool(ds, QStringLiteral("SCHEDULE_ONEDAY_AT_A_TIME"));
    FAutoChargeUpon = SettingText(ds, QStringLiteral("SCHEDULE_CREATETRANSACTION_ON"));
    FProgressNoteFontName = SettingText(ds, QStringLiteral("PROGRESSNOTE_FONT_NAME"));
    FProgressNoteFontSize = SettingInt(ds, QStringLiteral("PROGRESSNOTE_FONT_SIZE"));
    FScheduleShowAllClients = SettingBool(ds, QStringLiteral("SCHEDULE_SHOWALLCLIENT"));
    FScheduleShowDatesOnReport = SettingBool(ds, QStringLiteral("SCHEDULE_SHOW_DATES_ON_REPORT"));
    FClientListingDefaultToAllLocations = SettingBool(ds, QStringLiteral("CLIENTLISTING_ALLLOCATIONS"));
    FScheduleEmailSingleAppointment = SettingBool(ds, QStringLiteral("SCHEDULE_EMAILSINGLEAPPOINTMENT"));
    FScheduleDefaultToAllOperatingHours = SettingBool(ds, QStringLiteral("SCHEDULE_DEFAULTTOALLHOURS"));
    FStartUpScreen = SettingText(ds, QStringLiteral("STARTUP_SCREEN"));
    // Read as text although its name sounds like a switch, so values other than Y and N come
    // through unchanged.
    FScheduleShowDischargedClients = SettingText(ds, QStringLiteral("SCHEDULE_INCLUDEDISCHARGECLIENT"));
    FScheduleNeedConfirmWhenMovingAppt = SettingBool(ds, QStringLiteral("SCHEDULE_CONFIRM_WHENMOVINGAPPT"));
    // Uses the locking setter, as BELL_ON_REMINDERS does further down, because this flag is read
    // under the mutex. The column is read before the lock is taken, so the lock is held only for
    // the assignment.
    SetShowRefreshOnClientListing(SettingBool(ds, QStringLiteral("CLIENTLISTING_SHOWREFRESH")));
    FShowRefreshOnSchedule = SettingBool(ds, QStringLiteral("SCHEDULE_SHOWREFRESH"));
    FSortDocListByCreateDate = SettingBool(ds, QStringLiteral("DOC_SORTBY_CREATEDATE"));
    FUseShadeColor = SettingBool(ds, QStringLiteral("USE_SHADECOLOR"));
    FNumberOfLastNotes = SettingInt(ds, QStringLiteral("SHOW_LASTPROGRESSNOTE_NUMBER"));
    FTriggerWaitingList = SettingBool(ds, QStringLiteral("TRIGGER_WAITINGLIST"));
    FReportDefaultToAllLocation = SettingBool(ds, QStringLiteral("REPORT_DEFAULT_ALLLOCATION"));
    FScheduleShowTreatmentLocation = SettingBool(ds, QStringLiteral("SCHEDULE_SHOWTREATMENTLOCATION"));
    FDoNotCountAsAvailableTime = SettingBool(ds, QStringLiteral("DONOT_COUNT_AS_AVAILABLE"));
    FScheduleShowCurrentTime = SettingBool(ds, QStringLiteral("SCHEDULER_SHOW_CURRENTTIME"));
    FApplyOverpaymentStatus = SettingBool(ds, QStringLiteral("STATUS_APPLYOVERPAYMENT"));
    SetBellOnReminders(SettingBool(ds, QStringLiteral("BELL_ON_REMINDERS")));
    FAutoLogoutInterval = SettingInt(ds, QStringLiteral("AUTOLOGOUT_INTERVAL"));
    FMultiPaymentEntryOrder = SettingText(ds, QStringLiteral("MULTI_PAYMENT_ENTRY_ORDER"));
    FAutoExpandPhrases = SettingBool(ds, QStringLiteral("AUTO_EXPAND_PHRASES"));
    FParagraphEditingOption = SettingText(ds, QStringLiteral("PARAGRAPH_EDITING_OPTION"));
    FShowParagraphPreviews = SettingBool(ds, QStringLiteral("SHOW_PARAGRAPH_PREVIEWS"));
    FClientlistingRestorePosition = SettingBool(ds, QStringLiteral("CLIENTLISTING_RESTOREPOSITION"));
    FScheduleAutoZoom = SettingBool(ds, QStringLiteral("SCHEDULE_AUTOZOOM"));
    // A switch that starts on: off only when the row says "N" (no row: on).
    FScheduleShowEmailFlags = SettingText(ds, QStringLiteral("SCHEDULE_SETEMAILFLAGS")).trimmed().toUpper() != u"N";
    FLogWiredClient = SettingBool(ds, QStringLiteral("WIREDCLIENT_LOG"));
    FProgressNoteTimeInOutOption = SettingText(ds, QStringLiteral("PROGRESSNOTE_TIMEINOUT_OPTION"));
    FAlwaysUseFullServiceEntryScreen = SettingBool(ds, QStringLiteral("USE_FULL_SERVICE_ENTRY_ONLY"));
    FScheduleChargesAndDailyNotesExclusive = SettingBool(ds, QStringLiteral("SKD_CHARGE_DAILYNOTES_EXCLUSIVE"));
    FEnhancedF5Screens = SettingBool(ds, QStringLiteral("ENHANCED_F5_SCREENS"));
    FAIEnabled = SettingBool(ds, QStringLiteral("AI_ENABLED"));

    // Programs the user may start: both name and program must be given.
    FIntegrations->Clear();
    // Reads the column pairs INTEGRATION_NAME1 and INTEGRATION_PROGRAM1 up to number 8 and stores
    // each complete pair as "name=program". Incomplete pairs leave no gap: if pair 2 lacks a
    // program, pair 3 becomes the second entry, so a position in the list is not a column number.
    for (int n = 1; n <= 8; ++n) {
        const QString name = SettingText(ds, QStringLiteral("INTEGRATION_NAME%1").arg(n));
        const QString program = SettingText(ds, QStringLiteral("INTEGRATION_PROGRAM%1").arg(n));
        if (!name.isEmpty() && !program.isEmpty())
            FIntegrations->Add(name + QLatin1Char('=') + program);
    }
}

// Keys are the member names with their leading F, so renaming a key changes the output for whoever
// reads it.
QJsonObject TKalmoraUserSettings::ToJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("FShowNotesInListView"), FShowNotesInListView);
    o.insert(QStringLiteral("FShowCoverageNotes"), FShowCoverageNotes);
    o.insert(QStringLiteral("FShowReceivableNotes"), FShowReceivableNotes);
    o.insert(QStringLiteral("FDefaultScheduleResourceID"), FDefaultScheduleResourceID);
    o.insert(QStringLiteral("FFeeAssociatedEnabled"), FFeeAssociatedEnabled);
    o.insert(QStringLiteral("FMaxNotesLines"), FMaxNotesLines);
    o.insert(QStringLiteral("FScheduleShowOneDayAtTime"), FScheduleShowOneDayAtTime);
    o.insert(QStringLiteral("FAutoChargeUpon"), FAutoChargeUpon);
    o.insert(QStringLiteral("FProgressNoteFontName"), FProgressNoteFontName);
    o.insert(QStringLiteral("FProgressNoteFontSize"), FProgressNoteFontSize);
    o.insert(QStringLiteral("FScheduleShowAllClients"), FScheduleShowAllClients);
    o.insert(QStringLiteral("FScheduleShowDatesOnReport"), FScheduleShowDatesOnReport);
    o.insert(QStringLiteral("FClientListingDefaultToAllLocations"), FClientListingDefaultToAllLocations);
    o.insert(QStringLiteral("FScheduleEmailSingleAppointment"), FScheduleEmailSingleAppointment);
    o.insert(QStringLiteral("FScheduleDefaultToAllOperatingHours"), FScheduleDefaultToAllOperatingHours);
    o.insert(QStringLiteral("FStartUpScreen"), FStartUpScreen);
    o.insert(QStringLiteral("FScheduleShowDischargedClients"), FScheduleShowDischargedClients);
    o.insert(QStringLiteral("FScheduleNeedConfirmWhenMovingAppt"), FScheduleNeedConfirmWhenMovingAppt);
    // This flag and BellOnReminders are fetched through their getters to take the lock. Each is
    // locked on its own, so the two values need not come from the same moment.
    o.insert(QStringLiteral("FShowRefreshOnClientListing"), ShowRefreshOnClientListing());
    o.insert(QStringLiteral("FShowRefreshOnSchedule"), FShowRefreshOnSchedule);
    o.insert(QStringLiteral("FSortDocListByCreateDate"), FSortDocListByCreateDate);
    o.insert(QStringLiteral("FUseShadeColor"), FUseShadeColor);
    o.insert(QStringLiteral("FNumberOfLastNotes"), FNumberOfLastNotes);
    o.insert(QStringLiteral("FTriggerWaitingList"), FTriggerWaitingList);
    o.insert(QStringLiteral("FReportDefaultToAllLocation"), FReportDefaultToAllLocation);
    o.insert(QStringLiteral("FScheduleShowTreatmentLocation"), FScheduleShowTreatmentLocation);
    o.insert(QStringLiteral("FDoNotCountAsAvailableTime"), FDoNotCountAsAvailableTime);
    o.insert(QStringLiteral("FScheduleShowCurrentTime"), FScheduleShowCurrentTime);
    o.insert(QStringLiteral("FApplyOverpaymentStatus"), FApplyOverpaymentStatus);
    o.insert(QStringLiteral("FBellOnReminders"), BellOnReminders());
    o.insert(QStringLiteral("FAutoLogoutInterval"), FAutoLogoutInterval);
    o.insert(QStringLiteral("FMultiPaymentEntryOrder"), FMultiPaymentEntryOrder);
    o.insert(QStringLiteral("FAutoExpandPhrases"), FAutoExpandPhrases);
    o.insert(QStringLiteral("FParagraphEditingOption"), FParagraphEditingOption);
    o.insert(QStringLiteral("FShowParagraphPreviews"), FShowParagraphPreviews);
    o.insert(QStringLiteral("FClientlistingRestorePosition"), FClientlistingRestorePosition);
    o.insert(QStringLiteral("FScheduleAutoZoom"), FScheduleAutoZoom);
    o.insert(QStringLiteral("FScheduleShowEmailFlags"), FScheduleShowEmailFlags);
    o.insert(QStringLiteral("FLogWiredClient"), FLogWiredClient);
    o.insert(QStringLiteral("FProgressNoteTimeInOutOption"), FProgressNoteTimeInOutOption);
    o.insert(QStringLiteral("FAlwaysUseFullServiceEntryScreen"), FAlwaysUseFullServiceEntryScreen);
    o.insert(QStringLiteral("FScheduleChargesAndDailyNotesExclusive"), FScheduleChargesAndDailyNotesExclusive);
    o.insert(QStringLiteral("FEnhancedF5Screens"), FEnhancedF5Screens);
    o.insert(QStringLiteral("FAIEnabled"), FAIEnabled);
    // The pairs go out as an array of "name=program" texts, not as nested objects.
    o.insert(QStringLiteral("FIntegrations"), QJsonArray::fromStringList(FIntegrations->ToQStringList()));
    return o;
}

// -------------------------------------------------------------------- user

namespace {

// Takes a number or a number written as text: 12 and "12" both give 12. A missing key, null or
// text that is no number gives 0, which Signin relies on to refuse a reply without a user id.
int JsonInt(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString().toInt();
    return v.toInt();
}

// Turns a whole number into its digits, so 17 becomes "17". Missing keys, null and booleans give
// an empty text.
QString JsonText(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        return QString::number(v.toInteger());
    return v.toString();
}

// Accepts the three ways a flag may arrive: as text, as a number or as a JSON boolean. Text counts
// as true only for Y, T or TRUE in either case, so the text "1" is false while the number 1 is
// true. A missing key is false.
bool JsonBool(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString()) {
        const QString s = v.toString().trimmed().toUpper();
        return s == QLatin1String("Y") || s == QLatin1String("T") || s == QLatin1String("TRUE");
    }
    if (v.isDouble())
        return v.toInt() != 0;
    return v.toBool();
}

// Stores the mask itself in the list's pointer slot, which saves an allocation per right. The
// result points at nothing and must never be dereferenced or deleted. Going through intptr_t gives
// the integer the pointer's width.
void *MaskObject(int mask)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(mask));
}

// Undoes MaskObject. The value began as an int, so narrowing it back loses nothing.
int ObjectMask(void *object)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(object));
}

// Find searches by halving and depends on the sorted order, so a list must pass through here
// before it is searched. Case handling is set first, so that the sorting already uses the
// comparison that Find will use.
void SortedNoCase(TStringList &list)
{
    list.SetCaseSensitive(false);
    list.SetSorted(true);
    list.SetDuplicates(dupIgnore);
}

} // namespace

TKalmoraUser::TKalmoraUser()
    : FPermissions(std::make_unique<TStringList>())
    , FPermissionLocations(std::make_unique<TStringList>())
{
    SortedNoCase(*FPermissions);
    SortedNoCase(*FPermissionLocations);
    // Gives a new user the same state as one who has signed out. The two lists must exist by now,
    // since Signout clears them.
    Signout();
}

TKalmoraUser::~TKalmoraUser() = default;

// Takes the identity from the reply and tells whether it names a user, meaning an id above 0. The
// id, session and session id are stored in either case; the rest is read only for a valid user.
// Permissions are not touched here and come from LoadPermissions.
bool TKalmoraUser::Signin(const QString &ASession, const QJsonObject &AUser)
{
    FID = JsonInt(AUser, "userid");
    FSession = ASession;
    FSessionID = JsonInt(AUser, "sessionid");
    if (FID > 0) {
        FMaxLocations = JsonInt(AUser, "max_loc");
        FName = JsonText(AUser, "name");
        FFullName = JsonText(AUser, "fullname");
        FServiceLocationID = JsonInt(AUser, "servicelocationid");
        FLoginLocationID = JsonInt(AUser, "loginlocationid");
        FBillingLocationID = JsonInt(AUser, "billinglocationid");
        FRegionID = JsonInt(AUser, "regionid");
        FProviderID = JsonInt(AUser, "providerid");
        FViewType = JsonText(AUser, "viewtype");
        FSelfReports = JsonBool(AUser, "viewselfreports");
        FSelfSchedule = JsonBool(AUser, "viewselfschedules");
        FSelfClients = JsonBool(AUser, "viewselfclients");
        FDuration = JsonInt(AUser, "duration");
        // These two do not come from the reply: each sign-in starts the client listing from the
        // same fixed choice.
        FClientListingOption = 1;
        FClientListingLocationID = 0;
        FScheduleLastClientID = JsonInt(AUser, "scheduleclientid");
        FScheduleLastLocationID = JsonInt(AUser, "schedulelocationid");
    }
    // Replaces any earlier settings object, so pointers to the old one are dead after this. The
    // new one has its initial values until its own Load has read a row.
    FSettings = std::make_unique<TKalmoraUserSettings>();
    return FID > 0;
}

// Resets ids to -1, which no valid user has, and empties the session, the value Mask and the other
// checks test first.
void TKalmoraUser::Signout()
{
    FID = -1;
    FSession.clear();
    FSessionID = -1;
    FMaxLocations = -1;
    FName.clear();
    FFullName.clear();
    FServiceLocationID = -1;
    FLoginLocationID = -1;
    FBillingLocationID = -1;
    FRegionID = -1;
    FProviderID = -1;
    FViewType.clear();
    // The three self flags go back to true, not false, unlike what a reply without these keys
    // would give in Signin.
    FSelfReports = true;
    FSelfSchedule = true;
    FSelfClients = true;
    FDuration = -1;
    FClientListingOption = -1;
    FClientListingLocationID = 0;
    FScheduleLastClientID = -1;
    FScheduleLastLocationID = -1;
    FPermissions->Clear();
    FPermissionLocations->Clear();
    // From here to the next Signin there are no settings, so code that reaches for them must test
    // for null first, as ToJson does.
    FSettings.reset();
}

// Rebuilds both lists from the rows, starting at the set's current row and leaving it at the end.
// Row order matters, because a later row for the same key replaces an earlier one: "3.40" with
// mask 5 and then "3.40" with mask 0 leaves no right for that key.
void TKalmoraUser::LoadPermissions(TDataSet *ds)
{
    SortedNoCase(*FPermissions);
    SortedNoCase(*FPermissionLocations);
    FPermissions->Clear();
    FPermissionLocations->Clear();
    // The two fields are looked up once before the loop; they follow the set from row to row.
    TField *idField = ds->FieldByName(QStringLiteral("SECURITY_ID"));
    TField *maskField = ds->FieldByName(QStringLiteral("PRIVILEGE"));
    while (!ds->Eof()) {
        const int mask = maskField->AsInteger();
        const QString key = idField->AsString().toUpper();
        const int dot = key.indexOf(QLatin1Char('.'));
        // The office is the part before the first dot, "12" for "12.40". A key without a dot, or
        // one starting with it, names no office but is still kept as a permission.
        if (dot > 0) {
            const QString location = key.left(dot);
            int at;
            // The office is recorded whatever the mask is, and it stays even if a row with mask 0
            // removes its right.
            if (!FPermissionLocations->Find(location, at))
                FPermissionLocations->Add(location);
        }
        int index;
        // The index is valid only if the key was found and only until the list changes, so it is
        // used straight away below.
        const bool present = FPermissions->Find(key, index);
        // A mask of 0 is never stored, so a key in the list means at least one right. Storing it
        // would change no answer but would list the key in ToJson.
        if (mask != 0) {
            if (present)
                FPermissions->SetObjects(index, MaskObject(mask));
            else
                FPermissions->AddObject(key, MaskObject(mask));
        } else if (present) {
            FPermissions->Delete(index);
        }
        ds->Next();
    }
}

void TKalmoraUser::ClearPermissions()
{
    FPermissions->Clear();
    FPermissionLocations->Clear();
}

// Returns all rights for one module at one office as bits, or 0 without a session or a matching
// key. The other checks on a single office build on it.
int TKalmoraUser::Mask(int ModuleID, int LocationID) const
{
    if (FSession.isEmpty())
        return 0;
    // Zero or a negative number stands for the office the user logged in at. With login office 3,
    // asking for module 40 at office 0 looks up "3.40".
    if (LocationID <= 0)
        LocationID = FLoginLocationID;
    int index;
    if (FPermissions->Find(QStringLiteral("%1.%2").arg(LocationID).arg(ModuleID), index))
        return ObjectMask(FPermissions->Objects(index));
    return 0;
}

// Tells an installed hook which right was asked for, and does nothing when there is none. It
// returns nothing and so cannot change the answer. The office is resolved the same way as in Mask,
// so the hook sees the one really looked up.
void TKalmoraUser::Asked(int ModuleID, int Permission, int LocationID) const
{
    if (const auto asked = Seams::Find(RightAskedSeam))
        asked(ModuleID, Permission, LocationID > 0 ? LocationID : FLoginLocationID);
}

int TKalmoraUser::Privileges(int ModuleID, int LocationID) const
{
    // The 0 tells the hook that no single right was tested, since the caller gets the whole mask.
    Asked(ModuleID, 0, LocationID);
    return Mask(ModuleID, LocationID);
}

bool TKalmoraUser::Granted(int ModuleID, int Permission, int LocationID) const
{
    Asked(ModuleID, Permission, LocationID);
    // One shared bit is enough. With a mask of 5, permission 4 is granted and 2 is not, but a
    // combined 6 is granted too, because bit 4 matches. To require several rights at once, ask for
    // each one separately.
    return (Mask(ModuleID, LocationID) & Permission) != 0;
}

// Requires the right at every listed office and stops at the first that lacks it, so the hook
// hears nothing of the offices after that. An empty list has no office to refuse and gives true
// for a user with a session.
bool TKalmoraUser::Granted(int ModuleID, int Permission, const QStringList &Locations) const
{
    if (FSession.isEmpty())
        return false;
    // A listed office where the user holds no such right refuses, so a list
    // can never reach offices the user has no rights at.
    for (const QString &location : Locations) {
        Asked(ModuleID, Permission, location.trimmed().toInt());
        int index;
        // The key is built from the listed text itself, so unlike in Mask an office of 0 is looked
        // up as such and does not turn into the login office. Spaces around the number are
        // dropped, as the stored keys would not match them.
        const QString key = location.trimmed() + QLatin1Char('.') + QString::number(ModuleID);
        if (!FPermissions->Find(key, index) || (ObjectMask(FPermissions->Objects(index)) & Permission) == 0)
            return false;
    }
    return true;
}

// Tells whether the user has the access right for at least one module at the office, whichever
// module that is.
bool TKalmoraUser::HoldsAccessAt(int LocationID) const
{
    if (FSession.isEmpty())
        return false;
    // The dot belongs to the prefix: without it, office 1 would also match the keys of office 12,
    // such as "12.40".
    const QString prefix = QString::number(LocationID > 0 ? LocationID : FLoginLocationID) + QLatin1Char('.');
    // The module is unknown here, so Find cannot help and the list is walked until a key of this
    // office carries the access bit.
    for (int i = 0; i < FPermissions->Count(); ++i)
        if (FPermissions->Strings(i).startsWith(prefix) && (ObjectMask(FPermissions->Objects(i)) & KALMORA_PERMISSION_ACCESS) != 0)
            return true;
    return false;
}

QJsonObject TKalmoraUser::ToJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("FID"), FID);
    o.insert(QStringLiteral("FSession"), FSession);
    o.insert(QStringLiteral("FSessionID"), FSessionID);
    o.insert(QStringLiteral("FMaxLocations"), FMaxLocations);
    o.insert(QStringLiteral("FName"), FName);
    o.insert(QStringLiteral("FFullName"), FFullName);
    o.insert(QStringLiteral("FServiceLocationID"), FServiceLocationID);
    o.insert(QStringLiteral("FLoginLocationID"), FLoginLocationID);
    o.insert(QStringLiteral("FBillingLocationID"), FBillingLocationID);
    o.insert(QStringLiteral("FRegionID"), FRegionID);
    o.insert(QStringLiteral("FProviderID"), FProviderID);
    o.insert(QStringLiteral("FViewType"), FViewType);
    o.insert(QStringLiteral("FSelfReports"), FSelfReports);
    o.insert(QStringLiteral("FSelfSchedule"), FSelfSchedule);
    o.insert(QStringLiteral("FSelfClients"), FSelfClients);
    o.insert(QStringLiteral("FDuration"), FDuration);
    o.insert(QStringLiteral("FClientListingOption"), FClientListingOption);
    o.insert(QStringLiteral("FClientListingLocationID"), FClientListingLocationID);
    o.insert(QStringLiteral("FScheduleLastClientID"), FScheduleLastClientID);
    o.insert(QStringLiteral("FScheduleLastLocationID"), FScheduleLastLocationID);
    // Signed out there are no settings, and the key is then missing rather than null.
    if (FSettings)
        o.insert(QStringLiteral("FSettings"), FSettings->ToJson());
    // Only the "office.module" keys are written. The masks sit in the object slots and do not go
    // out, so the rights cannot be rebuilt from this output.
    o.insert(QStringLiteral("FPermissions"), QJsonArray::fromStringList(FPermissions->ToQStringList()));
    o.insert(QStringLiteral("FPermissionLocations"),
             QJsonArray::fromStringList(FPermissionLocations->ToQStringList()));
    return o;
}
