// The declared actions of the schedule and clinical screens, and the names
// only they use. Included at the end of KalmoraScreenActions.h.
#pragma once
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

namespace KalmoraScreenNames {
inline constexpr char WaitingList[] = "M_A_4";
inline constexpr char WaitingListEntry[] = "M_X_3";
} // namespace KalmoraScreenNames

namespace KalmoraRightModules {
inline constexpr int WaitingList = KalmoraScreens::WaitingList;
inline constexpr int WaitingListEntry = KalmoraScreens::WaitingListEntry;
inline constexpr int WaitingListReport = KalmoraScreens::WaitingListReport;
inline constexpr int AppointmentFinder = KalmoraActionRights::FindAppointments;
inline constexpr int ClientTexting = KalmoraActionRights::SendMessages;
} // namespace KalmoraRightModules

namespace KalmoraFunctionNames {
inline constexpr char ChangeWaitingListOrder[] = "ChangeWaitingListOrder";
} // namespace KalmoraFunctionNames

namespace KalmoraTableNames {
inline constexpr char WaitingList[] = "WAITING_LIST";
inline constexpr char WaitingListSchedule[] = "WAITINGLIST_SCHEDULE";
} // namespace KalmoraTableNames

namespace KalmoraRecordTags {
inline constexpr char WaitingList[] = "TBL_WAITINGLIST";
inline constexpr char WaitingListSchedule[] = "TBL_WAITINGLIST_SCHEDULE";
} // namespace KalmoraRecordTags

namespace KalmoraScreenActions {

// The waiting list: its entries' rights are held at the office the list
// shows (the record office the screen passes); what only opens another
// screen reaches nothing itself.
inline constexpr TKalmoraScreenAction WaitingListNew{
    KalmoraScreenNames::WaitingList, "actNewRecord", KalmoraRightModules::WaitingListEntry, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Record, {}, {}};
inline constexpr TKalmoraScreenAction WaitingListPrint{
    KalmoraScreenNames::WaitingList, "actPrint", KalmoraRightModules::WaitingListReport, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Record, {}, {}};
inline constexpr TKalmoraScreenAction WaitingListMoveUp{
    KalmoraScreenNames::WaitingList, "actMoveUp", KalmoraRightModules::WaitingListEntry, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Record,
    {KalmoraFunctionNames::ChangeWaitingListOrder}, {KalmoraTableNames::WaitingList}};
inline constexpr TKalmoraScreenAction WaitingListMoveDown{
    KalmoraScreenNames::WaitingList, "actMoveDown", KalmoraRightModules::WaitingListEntry, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Record,
    {KalmoraFunctionNames::ChangeWaitingListOrder}, {KalmoraTableNames::WaitingList}};
inline constexpr TKalmoraScreenAction WaitingListDelete{
    KalmoraScreenNames::WaitingList, "actDeleteRecords", KalmoraRightModules::WaitingListEntry,
    KALMORA_PERMISSION_DELETE, TKalmoraActionOffice::Record,
    {KalmoraFunctionNames::ArchiveRecord}, {KalmoraTableNames::WaitingList}};
inline constexpr TKalmoraScreenAction WaitingListFindAppointment{
    KalmoraScreenNames::WaitingList, "actFindAppointment", KalmoraRightModules::AppointmentFinder,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingListSearchTimes{
    KalmoraScreenNames::WaitingList, "actSearchAvailableTimes", KalmoraRightModules::AppointmentFinder,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingListClientDetail{
    KalmoraScreenNames::WaitingList, "actClientDetail", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Record, {}, {}};
inline constexpr TKalmoraScreenAction WaitingListTextMessage{
    KalmoraScreenNames::WaitingList, "actTextMessage", KalmoraRightModules::ClientTexting, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {}, {}};
// Finding a client by name and flagging rows need only the screen itself.
inline constexpr TKalmoraScreenAction WaitingListSearchClient{
    KalmoraScreenNames::WaitingList, "actSearchClient", KalmoraRightModules::WaitingList, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingListFlag{
    KalmoraScreenNames::WaitingList, "actSelectCurrent", KalmoraRightModules::WaitingList, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingListUnflag{
    KalmoraScreenNames::WaitingList, "actDeselectCurrent", KalmoraRightModules::WaitingList, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingListFlagAll{
    KalmoraScreenNames::WaitingList, "actSelectAll", KalmoraRightModules::WaitingList, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingListUnflagAll{
    KalmoraScreenNames::WaitingList, "actDeselectAll", KalmoraRightModules::WaitingList, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {}, {}};


// The waiting list entry: its rights are held at the office the user signed
// in at. A new entry or schedule day is stored by the screen's save.
inline constexpr TKalmoraScreenAction WaitingEntryNew{
    KalmoraScreenNames::WaitingListEntry, "actNewWaitingList", KalmoraRightModules::WaitingListEntry,
    KALMORA_PERMISSION_ADD, TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingEntryFindAppointment{
    KalmoraScreenNames::WaitingListEntry, "actFindAppointment", KalmoraRightModules::AppointmentFinder,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingEntrySearchTimes{
    KalmoraScreenNames::WaitingListEntry, "actSearchAvailableTimes", KalmoraRightModules::AppointmentFinder,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingEntryDelete{
    KalmoraScreenNames::WaitingListEntry, "actDeleteWaitingList", KalmoraRightModules::WaitingListEntry,
    KALMORA_PERMISSION_DELETE, TKalmoraActionOffice::Login,
    {KalmoraFunctionNames::ArchiveRecord}, {KalmoraTableNames::WaitingList}};
inline constexpr TKalmoraScreenAction WaitingEntryNewSchedule{
    KalmoraScreenNames::WaitingListEntry, "actNewSchedule", KalmoraRightModules::WaitingListEntry,
    KALMORA_PERMISSION_EDIT, TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingEntryDeleteSchedules{
    KalmoraScreenNames::WaitingListEntry, "actDeleteSchedules", KalmoraRightModules::WaitingListEntry,
    KALMORA_PERMISSION_EDIT, TKalmoraActionOffice::Login,
    {KalmoraFunctionNames::ArchiveRecord}, {KalmoraTableNames::WaitingListSchedule}};
inline constexpr TKalmoraScreenAction WaitingEntryFlag{
    KalmoraScreenNames::WaitingListEntry, "actSelectSchedule", KalmoraRightModules::WaitingListEntry,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingEntryUnflag{
    KalmoraScreenNames::WaitingListEntry, "actDeselectSchedule", KalmoraRightModules::WaitingListEntry,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingEntryFlagAll{
    KalmoraScreenNames::WaitingListEntry, "actSelectAllSchedules", KalmoraRightModules::WaitingListEntry,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingEntryUnflagAll{
    KalmoraScreenNames::WaitingListEntry, "actDeselectAllSchedules", KalmoraRightModules::WaitingListEntry,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}};

} // namespace KalmoraScreenActions

// The schedule and clinical screens' declared actions, and those of their
// screens that are fully declared; listed with the others'.
namespace KalmoraScheduleScreenActions {
inline constexpr const TKalmoraScreenAction *Declared[] = {
    &KalmoraScreenActions::WaitingListNew,          &KalmoraScreenActions::WaitingListPrint,
    &KalmoraScreenActions::WaitingListMoveUp,       &KalmoraScreenActions::WaitingListMoveDown,
    &KalmoraScreenActions::WaitingListDelete,       &KalmoraScreenActions::WaitingListFindAppointment,
    &KalmoraScreenActions::WaitingListSearchTimes,  &KalmoraScreenActions::WaitingListClientDetail,
    &KalmoraScreenActions::WaitingListTextMessage,  &KalmoraScreenActions::WaitingListSearchClient,
    &KalmoraScreenActions::WaitingListFlag,         &KalmoraScreenActions::WaitingListUnflag,
    &KalmoraScreenActions::WaitingListFlagAll,      &KalmoraScreenActions::WaitingListUnflagAll,
    &KalmoraScreenActions::WaitingEntryNew,         &KalmoraScreenActions::WaitingEntryFindAppointment,
    &KalmoraScreenActions::WaitingEntrySearchTimes, &KalmoraScreenActions::WaitingEntryDelete,
    &KalmoraScreenActions::WaitingEntryNewSchedule, &KalmoraScreenActions::WaitingEntryDeleteSchedules,
    &KalmoraScreenActions::WaitingEntryFlag,        &KalmoraScreenActions::WaitingEntryUnflag,
    &KalmoraScreenActions::WaitingEntryFlagAll,     &KalmoraScreenActions::WaitingEntryUnflagAll,
};
inline constexpr const char *FullyDeclared[] = {KalmoraScreenNames::WaitingList, KalmoraScreenNames::WaitingListEntry};
} // namespace KalmoraScheduleScreenActions
