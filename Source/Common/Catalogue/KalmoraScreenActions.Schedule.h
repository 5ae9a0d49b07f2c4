// The declared actions of the schedule and clinical screens, and the names
// only they use. Included at the end of KalmoraScreenActions.h.
#pragma once
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <utility>

namespace KalmoraScreenNames {
// These codes are the first field of each declaration below and come back in FullyDeclared at the
// end. The screen has to be part of an action's identity, because action names repeat between
// screens: "actFindAppointment" belongs to the waiting list, its entry and the book, and
// "actToday" to both the book and the note editor, each with a right of its own.
inline constexpr char WaitingList[] = "M_A_4";
inline constexpr char WaitingListEntry[] = "M_X_3";
inline constexpr char AppointmentBook[] = "M_A_3";
inline constexpr char ProgressNoteEditor[] = "M_0_J";
} // namespace KalmoraScreenNames

namespace KalmoraRightModules {
// The initializer must stay qualified. Inside this namespace a bare WaitingList would name the
// constant being declared, not the screen's number. The same word is also a screen code, a table
// name and a record tag in the sibling namespaces, so the declarations below always write the
// namespace out.
inline constexpr int WaitingList = KalmoraScreens::WaitingList;
inline constexpr int WaitingListEntry = KalmoraScreens::WaitingListEntry;
inline constexpr int WaitingListReport = KalmoraScreens::WaitingListReport;
// The finder and texting rights come from KalmoraActionRights, not from KalmoraScreens like their
// neighbours. The book and the note editor use FindAppointments and SendMessages directly, so
// these aliases must keep the same values, or one feature would ask different rights depending on
// the screen it is started from.
inline constexpr int AppointmentFinder = KalmoraActionRights::FindAppointments;
inline constexpr int ClientTexting = KalmoraActionRights::SendMessages;
inline constexpr int Book = KalmoraScreens::Schedule;
} // namespace KalmoraRightModules

namespace KalmoraFunctionNames {
// The namespace is open: ArchiveRecord and CreateProgressNote, used further down, belong to it
// too, so a name added here must not repeat one of those. KALMORA_BOOK_WRITE pastes its FUNCTION
// argument after this namespace, so a function it uses has to have its constant here under exactly
// that identifier.
inline constexpr char ChangeWaitingListOrder[] = "ChangeWaitingListOrder";
inline constexpr char ChangeAppointmentStatus[] = "ChangeAppointmentStatus";
inline constexpr char CheckIn[] = "CheckIn";
inline constexpr char CheckOut[] = "CheckOut";
inline constexpr char ConfirmAppointment[] = "ConfirmAppointment";
inline constexpr char DeleteAppointment[] = "DeleteAppointment";
inline constexpr char ChangeAppointmentNotes[] = "ChangeAppointmentNotes";
inline constexpr char ChangeSchedulingNotes[] = "ChangeSchedulingNotes";
inline constexpr char MoveToWaitingList[] = "MoveToWaitingList";
inline constexpr char MoveAppointment[] = "MoveAppointment";
inline constexpr char CopyAppointment[] = "CopyAppointment";
// The value has a double r, while the screen's action is "actRecurAppointment". The two are
// separate strings with separate uses, and the compiler ties neither to the other, so a change of
// spelling here would go unnoticed when building.
inline constexpr char RecurrAppointment[] = "RecurrAppointment";
inline constexpr char AddAppointment[] = "AddAppointment";
inline constexpr char AddBlocking[] = "AddBlocking";
inline constexpr char UpdateAppointment[] = "UpdateAppointment";
inline constexpr char UpdateBlocking[] = "UpdateBlocking";
inline constexpr char EmailAppointment[] = "EmailAppointment";
inline constexpr char PhoneCall[] = "PhoneCall";
inline constexpr char UpdateGroupAttendance[] = "UpdateGroupAttendance";
inline constexpr char UpdateIncident[] = "UpdateIncident";
inline constexpr char UpdateRecord[] = "UpdateRecord";
inline constexpr char UpdateInsigUrl[] = "UpdateInsigUrl";
} // namespace KalmoraFunctionNames

namespace KalmoraTableNames {
// Table names say which records a write touches. They matter most for general functions such as
// ArchiveRecord, which is declared below with WAITING_LIST, WAITINGLIST_SCHEDULE and
// SCHEDULING_NOTE, where the function name alone would not tell the cases apart.
inline constexpr char WaitingList[] = "WAITING_LIST";
inline constexpr char WaitingListSchedule[] = "WAITINGLIST_SCHEDULE";
inline constexpr char Appointment[] = "APPOINTMENT";
inline constexpr char SchedulingNote[] = "SCHEDULING_NOTE";
inline constexpr char Incident[] = "INCIDENT";
inline constexpr char Contact[] = "CONTACT";
} // namespace KalmoraTableNames

namespace KalmoraRecordTags {
// A tag can't be built by putting "TBL_" before the table name. That works for CONTACT, but
// WAITING_LIST goes with TBL_WAITINGLIST, and SCHEDULING_NOTE with TBL_SCHEDUELINGNOTE. Take the
// tag from here and keep its spelling as it stands.
inline constexpr char WaitingList[] = "TBL_WAITINGLIST";
inline constexpr char WaitingListSchedule[] = "TBL_WAITINGLIST_SCHEDULE";
inline constexpr char SchedulingNote[] = "TBL_SCHEDUELINGNOTE";
inline constexpr char Contact[] = "TBL_CONTACT";
} // namespace KalmoraRecordTags

namespace KalmoraScreenActions {

// The waiting list: its entries' rights are held at the office the list
// shows (the record office the screen passes); what only opens another
// screen reaches nothing itself.
inline constexpr TKalmoraScreenAction WaitingListNew{
    KalmoraScreenNames::WaitingList, "actNewRecord", KalmoraRightModules::WaitingListEntry, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Record, {}, {}};
// Printing asks the report's own module, so the right to see or edit entries does not cover it.
inline constexpr TKalmoraScreenAction WaitingListPrint{
    KalmoraScreenNames::WaitingList, "actPrint", KalmoraRightModules::WaitingListReport, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Record, {}, {}};
// The order is part of the entries, so moving asks the entry module's edit bit rather than the
// access to the list that flagging asks. The two braces at the end are the functions the action
// sends and the tables those functions write.
inline constexpr TKalmoraScreenAction WaitingListMoveUp{
    KalmoraScreenNames::WaitingList, "actMoveUp", KalmoraRightModules::WaitingListEntry, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Record,
    {KalmoraFunctionNames::ChangeWaitingListOrder}, {KalmoraTableNames::WaitingList}};
// Up and down name the same function and table and differ only in the action name. The declaration
// does not carry the direction, and a change to the right or the write of one belongs in the other
// too.
inline constexpr TKalmoraScreenAction WaitingListMoveDown{
    KalmoraScreenNames::WaitingList, "actMoveDown", KalmoraRightModules::WaitingListEntry, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Record,
    {KalmoraFunctionNames::ChangeWaitingListOrder}, {KalmoraTableNames::WaitingList}};
// The delete bit is asked, but the write is ArchiveRecord on WAITING_LIST. There is no delete
// function for the waiting list among the names above.
inline constexpr TKalmoraScreenAction WaitingListDelete{
    KalmoraScreenNames::WaitingList, "actDeleteRecords", KalmoraRightModules::WaitingListEntry,
    KALMORA_PERMISSION_DELETE, TKalmoraActionOffice::Record,
    {KalmoraFunctionNames::ArchiveRecord}, {KalmoraTableNames::WaitingList}};
// The office changes here from Record to Login: the finder's right is asked where the user signed
// in, not at the office the list shows. Someone with the right only at the list's office therefore
// does not meet this declaration. The book asks the same right at Record instead.
inline constexpr TKalmoraScreenAction WaitingListFindAppointment{
    KalmoraScreenNames::WaitingList, "actFindAppointment", KalmoraRightModules::AppointmentFinder,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingListSearchTimes{
    KalmoraScreenNames::WaitingList, "actSearchAvailableTimes", KalmoraRightModules::AppointmentFinder,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}};
// Opening the client goes back to the Record office, because the client record is read for the
// office the list shows and not for the one signed in at.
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
// Flagging names no function and no table, so it needs no more than access to the list. What is
// then done with the flagged rows, such as deleting them, asks its own right through its own
// declaration.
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
// Same right, bit and office as WaitingListFindAppointment. Only the screen code separates the
// two, since the action name is identical.
inline constexpr TKalmoraScreenAction WaitingEntryFindAppointment{
    KalmoraScreenNames::WaitingListEntry, "actFindAppointment", KalmoraRightModules::AppointmentFinder,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}};
inline constexpr TKalmoraScreenAction WaitingEntrySearchTimes{
    KalmoraScreenNames::WaitingListEntry, "actSearchAvailableTimes", KalmoraRightModules::AppointmentFinder,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}};
// The write matches WaitingListDelete, ArchiveRecord on WAITING_LIST under the delete bit, but the
// office is Login instead of Record. The same user may thus be allowed to delete an entry from one
// screen and not from the other when the two offices differ.
inline constexpr TKalmoraScreenAction WaitingEntryDelete{
    KalmoraScreenNames::WaitingListEntry, "actDeleteWaitingList", KalmoraRightModules::WaitingListEntry,
    KALMORA_PERMISSION_DELETE, TKalmoraActionOffice::Login,
    {KalmoraFunctionNames::ArchiveRecord}, {KalmoraTableNames::WaitingList}};
// A schedule day counts as a change to its entry, so this asks the edit bit, not the add bit. A
// user with edit but without add can give an existing entry another day, yet can't start a new
// entry.
inline constexpr TKalmoraScreenAction WaitingEntryNewSchedule{
    KalmoraScreenNames::WaitingListEntry, "actNewSchedule", KalmoraRightModules::WaitingListEntry,
    KALMORA_PERMISSION_EDIT, TKalmoraActionOffice::Login, {}, {}};
// Removing days is an edit of the entry as well, so the delete bit is not asked although the write
// is ArchiveRecord. The table is WAITINGLIST_SCHEDULE: naming WAITING_LIST here would declare the
// archiving of the entry itself.
inline constexpr TKalmoraScreenAction WaitingEntryDeleteSchedules{
    KalmoraScreenNames::WaitingListEntry, "actDeleteSchedules", KalmoraRightModules::WaitingListEntry,
    KALMORA_PERMISSION_EDIT, TKalmoraActionOffice::Login,
    {KalmoraFunctionNames::ArchiveRecord}, {KalmoraTableNames::WaitingListSchedule}};
// Flagging a day asks access to the entry module, where the list's flags ask access to the list
// module. Each screen's flags need only that screen's own right.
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

// The appointment book: what works on an appointment or a day of a column is
// held at the book's office (its "LocationID", the appointment's), and each
// write names the appointment it changes, so the server asks it there.
// clang-format off
#define KALMORA_BOOK_WRITE(NAME, ACTION, MODULE, FUNCTION, TABLE)                                                      \
    inline constexpr TKalmoraScreenAction NAME{KalmoraScreenNames::AppointmentBook, ACTION, MODULE,                    \
                                               KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Record,                 \
                                               {KalmoraFunctionNames::FUNCTION}, {KalmoraTableNames::TABLE}}
// The nine statuses, each one "ChangeAppointmentStatus" under the status right.
KALMORA_BOOK_WRITE(BookPending, "actPending", KalmoraActionRights::ChangeAppointmentStatus, ChangeAppointmentStatus, Appointment);
// The macro fixes the screen, the access bit and the Record office, so an action that needs
// another bit or office can't use it. MODULE is pasted as a full expression, but FUNCTION and
// TABLE are bare names that the macro qualifies. The macro leaves out the final semicolon, so each
// use must supply it.
KALMORA_BOOK_WRITE(BookArrived, "actArrived", KalmoraActionRights::ChangeAppointmentStatus, ChangeAppointmentStatus, Appointment);
KALMORA_BOOK_WRITE(BookComplete, "actComplete", KalmoraActionRights::ChangeAppointmentStatus, ChangeAppointmentStatus, Appointment);
// The two cancellations are separate statuses with separate letters, X for the client and T for
// the therapist in BookStatusAction. Their declarations are otherwise equal, so the letter alone
// decides which action is picked.
KALMORA_BOOK_WRITE(BookClientCancelled, "actClientCancelled", KalmoraActionRights::ChangeAppointmentStatus, ChangeAppointmentStatus, Appointment);
KALMORA_BOOK_WRITE(BookTherapistCancelled, "actTherapistCancelled", KalmoraActionRights::ChangeAppointmentStatus, ChangeAppointmentStatus, Appointment);
KALMORA_BOOK_WRITE(BookLate, "actLate", KalmoraActionRights::ChangeAppointmentStatus, ChangeAppointmentStatus, Appointment);
KALMORA_BOOK_WRITE(BookNoShow, "actNoShow", KalmoraActionRights::ChangeAppointmentStatus, ChangeAppointmentStatus, Appointment);
KALMORA_BOOK_WRITE(BookRebook, "actRebook", KalmoraActionRights::ChangeAppointmentStatus, ChangeAppointmentStatus, Appointment);
// A status added after this one also needs its letter in the table of BookStatusAction and its
// address in Declared. Without the letter the lookup returns null for it, and the compiler reports
// neither omission.
KALMORA_BOOK_WRITE(BookHold, "actHold", KalmoraActionRights::ChangeAppointmentStatus, ChangeAppointmentStatus, Appointment);
// Moving to the waiting list shares the status right but sends its own function, so it has no
// letter in BookStatusAction. The table is APPOINTMENT, the record the right is asked for, even
// though the action's name speaks of the waiting list.
KALMORA_BOOK_WRITE(BookMoveToWaitingList, "actMoveToWaitingList", KalmoraActionRights::ChangeAppointmentStatus, MoveToWaitingList, Appointment);
// Check-in, check-out and confirmation ask the booking right, not the status right. A user who
// holds only ChangeAppointmentStatus can mark an appointment as arrived through BookArrived but
// does not meet the declaration for checking it in.
KALMORA_BOOK_WRITE(BookCheckIn, "actCheckIn", KalmoraActionRights::BookAppointments, CheckIn, Appointment);
KALMORA_BOOK_WRITE(BookCheckOut, "actCheckout", KalmoraActionRights::BookAppointments, CheckOut, Appointment);
KALMORA_BOOK_WRITE(BookConfirm, "actConfirmAppointment", KalmoraActionRights::BookAppointments, ConfirmAppointment, Appointment);
// The two kinds of note share one right but not one table: the appointment note is a change to
// APPOINTMENT, and the scheduling note is a change to SCHEDULING_NOTE.
KALMORA_BOOK_WRITE(BookAppointmentNote, "actAddEditAppointmentNote", KalmoraActionRights::AppointmentNotes, ChangeAppointmentNotes, Appointment);
KALMORA_BOOK_WRITE(BookSchedulingNote, "actAddEditSchedulingNote", KalmoraActionRights::AppointmentNotes, ChangeSchedulingNotes, SchedulingNote);
// The right is the same one that adding or editing the note asks, with the access bit and no
// delete bit. Whoever may write a scheduling note may therefore also remove it.
KALMORA_BOOK_WRITE(BookDeleteSchedulingNote, "actDeleteSchedulingNote", KalmoraActionRights::AppointmentNotes, ArchiveRecord, SchedulingNote);
KALMORA_BOOK_WRITE(BookNewAppointment, "actNewAppointment", KalmoraActionRights::BookAppointments, AddAppointment, Appointment);
// The quick form must keep the same right, function and table as BookNewAppointment. If they
// drifted apart, one of the two ways to book would ask for something the other does not.
KALMORA_BOOK_WRITE(BookQuickNewAppointment, "actQuickNewAppointment", KalmoraActionRights::BookAppointments, AddAppointment, Appointment);
// Blockings have a right and a function of their own but are stored in APPOINTMENT like
// appointments. The table therefore can't tell which right applies, which is why the actions
// further down that work on both kinds of row carry two rights.
KALMORA_BOOK_WRITE(BookNewBlocking, "actNewBlocking", KalmoraActionRights::BookBlockings, AddBlocking, Appointment);
KALMORA_BOOK_WRITE(BookQuickNewBlocking, "actQuickNewBlocking", KalmoraActionRights::BookBlockings, AddBlocking, Appointment);
// Each way of notifying has its own right, so permission to e-mail does not include permission to
// phone, and the booking right includes neither.
KALMORA_BOOK_WRITE(BookEmailNotification, "actEmailNotification", KalmoraActionRights::EmailAppointmentNotification, EmailAppointment, Appointment);
KALMORA_BOOK_WRITE(BookPhoneCall, "actPhoneCall", KalmoraActionRights::PhoneCallAppointmentNotification, PhoneCall, Appointment);
KALMORA_BOOK_WRITE(BookUpdateIncident, "actUpdateIncident", KalmoraActionRights::IncidentStatus, UpdateIncident, Incident);
// UpdateRecord is a general function, so the CONTACT table is what narrows this write. It is also
// the one write in this group that names the contact and not the appointment, note or incident.
KALMORA_BOOK_WRITE(BookWiredClient, "actWiredClient", KalmoraActionRights::MessagingServiceRegistration, UpdateRecord, Contact);
#undef KALMORA_BOOK_WRITE
// Deleting asks the appointment's delete right, or the blocking's; editing,
// moving, copying and recurring the appointment's booking right, or the
// blocking's.
#define KALMORA_BOOK_EITHER(NAME, ACTION, MODULE, OR_MODULE, ...)                                                      \
    inline constexpr TKalmoraScreenAction NAME{KalmoraScreenNames::AppointmentBook, ACTION, MODULE,                    \
                                               KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Record,                 \
                                               {__VA_ARGS__}, {KalmoraTableNames::Appointment}, OR_MODULE}
// The second right goes last because it is the final field of the action, which the other
// declarations leave at its default. The functions come through the variadic part of the macro and
// are written fully qualified, so a use may pass one, two or a null; the table is always
// APPOINTMENT.
KALMORA_BOOK_EITHER(BookDeleteAppointment, "actDeleteAppointment", KalmoraActionRights::DeleteAppointments,
                    KalmoraActionRights::DeleteBlockings, KalmoraFunctionNames::DeleteAppointment);
// Differs from BookDeleteAppointment only in the action name. Both send DeleteAppointment whether
// the row is an appointment or a blocking, so the two declarations need to change together.
KALMORA_BOOK_EITHER(BookDeleteAppointmentBlocking, "actDeleteAppointmentBlocking", KalmoraActionRights::DeleteAppointments,
                    KalmoraActionRights::DeleteBlockings, KalmoraFunctionNames::DeleteAppointment);
// Two functions and two rights are listed, but the declaration does not pair them. That
// UpdateAppointment goes with the booking right and UpdateBlocking with the blocking right depends
// on the kind of row and can't be read from these fields.
KALMORA_BOOK_EITHER(BookEditAppointment, "actEditAppointment", KalmoraActionRights::BookAppointments,
                    KalmoraActionRights::BookBlockings, KalmoraFunctionNames::UpdateAppointment, KalmoraFunctionNames::UpdateBlocking);
// Paste is the step that writes, so it names both outcomes, a move and a copy. Cut and copy below
// ask the same two rights, so a user who can't paste is not offered the first half of the
// operation under looser terms.
KALMORA_BOOK_EITHER(BookPaste, "actPasteAppointmentBlocking", KalmoraActionRights::BookAppointments,
                    KalmoraActionRights::BookBlockings, KalmoraFunctionNames::MoveAppointment, KalmoraFunctionNames::CopyAppointment);
KALMORA_BOOK_EITHER(BookRecur, "actRecurAppointment", KalmoraActionRights::BookAppointments,
                    KalmoraActionRights::BookBlockings, KalmoraFunctionNames::RecurrAppointment);
// Cutting and copying only fill the clipboard the paste sends.
KALMORA_BOOK_EITHER(BookCut, "actCutAppointmentBlocking", KalmoraActionRights::BookAppointments,
                    KalmoraActionRights::BookBlockings, nullptr);
// The null stands where a function name would be, as the macro needs an argument there. The macro
// still fills in APPOINTMENT, so a table in a declaration does not by itself mean that the action
// writes; look at the function. Code that reads the functions has to accept a null entry.
KALMORA_BOOK_EITHER(BookCopy, "actCopyAppointmentBlocking", KalmoraActionRights::BookAppointments,
                    KalmoraActionRights::BookBlockings, nullptr);
#undef KALMORA_BOOK_EITHER

// What opens another screen, report or dialog, moves the day or the view or
// reads, under the right that screen or the book's Part asks, at the book's
// office or the one signed in at; the screen opened sends its own writes.
#define KALMORA_BOOK_OPENS(NAME, ACTION, MODULE, OFFICE)                                                               \
    inline constexpr TKalmoraScreenAction NAME{KalmoraScreenNames::AppointmentBook, ACTION, MODULE,                    \
                                               KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::OFFICE, {}, {}}
// Here the office is the parameter and the bit is fixed at access, so actions that need the add or
// edit bit, or a second right, are written out in full below. OFFICE is the bare enumerator,
// Record or Login, which the macro qualifies.
KALMORA_BOOK_OPENS(BookActivityByService, "actActivityByService", KalmoraScreens::ClientServices, Record);
KALMORA_BOOK_OPENS(BookActivityByInvoice, "actActivityByInvoice", KalmoraScreens::ClientInvoices, Record);
KALMORA_BOOK_OPENS(BookActivityByPayment, "actActivityByPayment", KalmoraScreens::ClientPayments, Record);
// The action name differs from the editor's "actActivityByProgressNote", though both ask access to
// ClientNotes. Look the action up by its exact name on each screen, not by the pattern of its
// neighbours.
KALMORA_BOOK_OPENS(BookActivityByNote, "actClientProgressNotes", KalmoraScreens::ClientNotes, Record);
KALMORA_BOOK_OPENS(BookActivityByDocument, "actActivityByDocument", KalmoraScreens::ClientDocuments, Record);
KALMORA_BOOK_OPENS(BookActivityByGoal, "actActivityByGoal", KalmoraScreens::GoalSheets, Record);
KALMORA_BOOK_OPENS(BookContactLogs, "actClientContactLogs", KalmoraScreens::ContactLogs, Record);
KALMORA_BOOK_OPENS(BookAccountSummary, "actClientAccountSummary", KalmoraScreens::ClientAccountSummary, Record);
KALMORA_BOOK_OPENS(BookClientDetail, "actClientDetail", KalmoraScreens::ClientRecord, Record);
KALMORA_BOOK_OPENS(BookNewTreatment, "actNewTreatment", KalmoraActionRights::NewTreatment, Record);
KALMORA_BOOK_OPENS(BookPayment, "actPayment", KalmoraActionRights::Payments, Record);
// The finder is asked at the book's office here, but at the signed-in office from the waiting
// list, its entry and the note editor.
KALMORA_BOOK_OPENS(BookFindAppointment, "actFindAppointment", KalmoraActionRights::FindAppointments, Record);
KALMORA_BOOK_OPENS(BookAppointmentLabel, "actPrintAppointmentLabel", KalmoraScreens::ClientLabelsReport, Record);
// Billing sheets ask their right at the signed-in office, unlike the label and statement reports
// around them, which ask at the book's office. Take care not to level them when editing the group.
KALMORA_BOOK_OPENS(BookBillingSheets, "actPrintBillingSheets", KalmoraScreens::BillingSheetsReport, Login);
KALMORA_BOOK_OPENS(BookClientStatements, "actPrintClientStatements", KalmoraScreens::ClientStatementsReport, Record);
KALMORA_BOOK_OPENS(BookAccountStatements, "actPrintAccountStatements", KalmoraScreens::AccountStatementsReport, Record);
KALMORA_BOOK_OPENS(BookICD9ToICD10, "actICD9toICD10", KalmoraActionRights::ConvertICD9ToICD10, Login);
KALMORA_BOOK_OPENS(BookFoto, "actFoto", KalmoraActionRights::OutcomeSurvey, Record);
KALMORA_BOOK_OPENS(BookHomeExercise, "actLaunchPhysiotec", KalmoraActionRights::HomeExercisePlatform, Login);
KALMORA_BOOK_OPENS(BookTimeSheet, "actTimeSheet", KalmoraScreens::Timesheets, Record);
KALMORA_BOOK_OPENS(BookDischarge, "actDischargeClient", KalmoraActionRights::DischargeIncident, Record);
KALMORA_BOOK_OPENS(BookMessaging, "actMessaging", KalmoraActionRights::SendMessages, Record);
// Checking the waiting list asks the right to add to it, while BookMoveToWaitingList asks the
// status right. Holding one does not give the other.
KALMORA_BOOK_OPENS(BookCheckWaitingList, "actCheckWaitingList", KalmoraActionRights::AddToWaitingList, Record);
// The book's own: what every user who has it open may do (the detail, the
// days, the views, the empty launchers, teletherapy's link, the incident's
// measures and the group's attendance, which the Part offers to all).
KALMORA_BOOK_OPENS(BookAppointmentDetail, "actShowApptDetail", KalmoraScreens::Schedule, Login);
// Moving through days and weeks asks again for the right that opened the book, at the signed-in
// office. A declaration is still needed for each, because the screen is listed as fully declared.
KALMORA_BOOK_OPENS(BookToday, "actToday", KalmoraScreens::Schedule, Login);
KALMORA_BOOK_OPENS(BookNextDay, "actNextDay", KalmoraScreens::Schedule, Login);
KALMORA_BOOK_OPENS(BookPreviousDay, "actPreviousDay", KalmoraScreens::Schedule, Login);
KALMORA_BOOK_OPENS(BookNextWeek, "actNextWeek", KalmoraScreens::Schedule, Login);
KALMORA_BOOK_OPENS(BookLastWeek, "actLastWeek", KalmoraScreens::Schedule, Login);
KALMORA_BOOK_OPENS(BookRefresh, "actRefresh", KalmoraScreens::Schedule, Login);
// This name starts with "btn" and not "act" like the others here, so code that handles the names
// can't rely on the prefix.
KALMORA_BOOK_OPENS(BookCurrentClientMode, "btnCurrentClientMode", KalmoraScreens::Schedule, Login);
KALMORA_BOOK_OPENS(BookNewClientProfile, "actNewClientProfile", KalmoraScreens::Schedule, Login);
KALMORA_BOOK_OPENS(BookTelus, "actTelus", KalmoraScreens::Schedule, Login);
KALMORA_BOOK_OPENS(BookLaunchTeletherapy, "actLaunchTeletherapy", KalmoraScreens::Schedule, Login);
KALMORA_BOOK_OPENS(BookIncidentMeasure, "actIncidentMeasure", KalmoraScreens::Schedule, Login);
KALMORA_BOOK_OPENS(BookGroupAttendance, "actGroupAttendance", KalmoraScreens::Schedule, Login);
#undef KALMORA_BOOK_OPENS
// A new client asks the client record's add bit, a new incident its edit
// bit; invoicing either invoicing right.
inline constexpr TKalmoraScreenAction BookNewClient{
    KalmoraScreenNames::AppointmentBook, "actNewClient", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Record, {}, {}};
// Asks the same bit as BookNewClient, because starting from an incident still creates a client
// record.
inline constexpr TKalmoraScreenAction BookNewClientForIncident{
    KalmoraScreenNames::AppointmentBook, "actNewClientForIncident", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Record, {}, {}};
// An incident is treated as a change to an existing client, hence the edit bit. For example, a
// user with edit but not add on ClientRecord meets this declaration but not
// BookNewClientForIncident.
inline constexpr TKalmoraScreenAction BookNewIncident{
    KalmoraScreenNames::AppointmentBook, "actNewIncident", KalmoraScreens::ClientRecord, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Record, {}, {}};
// The trailing PayorInvoicing is the alternative right, so a user with either kind of invoicing
// meets the declaration. It has to follow the two empty braces, since the fields are filled by
// position.
inline constexpr TKalmoraScreenAction BookInvoicing{
    KalmoraScreenNames::AppointmentBook, "actInvoicing", KalmoraActionRights::ClientInvoicing, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Record, {}, {}, KalmoraActionRights::PayorInvoicing};
// A new progress note asks the note editor's add bit.
inline constexpr TKalmoraScreenAction BookNewProgressNote{
    KalmoraScreenNames::AppointmentBook, "actNewClientProgressNote", KalmoraScreens::NoteEditor, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Record, {KalmoraFunctionNames::CreateProgressNote}, {KalmoraTableNames::ProgressNote}};
// The status action that sets a status letter; null for none.
inline const TKalmoraScreenAction *BookStatusAction(QChar ALetter)
{
    // The table can be constexpr and is built only once, because the actions it points to have
    // static storage and fixed addresses. They must be declared above this function. Each letter
    // appears once, so the order of the pairs does not affect the result.
    static constexpr std::pair<char16_t, const TKalmoraScreenAction *> statuses[] = {
        {u'P', &BookPending}, {u'A', &BookArrived},  {u'C', &BookComplete}, {u'X', &BookClientCancelled},
        {u'T', &BookTherapistCancelled}, {u'L', &BookLate}, {u'N', &BookNoShow}, {u'R', &BookRebook},
        {u'H', &BookHold}};
    // A linear search that compares the exact character. For 'N' it passes P, A, C, X, T and L and
    // returns BookNoShow at the seventh pair. Case counts, so 'n' matches nothing.
    for (const auto &[letter, action] : statuses)
        if (ALetter == QChar(letter))
            return action;
    // Reached for a letter outside the table, including a null QChar. The caller must test for
    // null before reading the right or the function from the result.
    return nullptr;
}
// Sending to teletherapy stores the visit's link the service answers.
inline constexpr TKalmoraScreenAction BookSendToTeletherapy{
    KalmoraScreenNames::AppointmentBook, "actSendToTeletherapy", KalmoraScreens::Schedule, KALMORA_PERMISSION_ACCESS,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::UpdateInsigUrl}, {KalmoraTableNames::Appointment}};
// clang-format on

// The progress note editor: its shortcuts to the client's other screens
// and its moves to the client's other notes, under the rights those screens
// ask at the office signed in at; an annotation is a new note of the
// client's under the editor's add bit.
// clang-format off
#define KALMORA_NOTE_OPENS(NAME, ACTION, MODULE, BITS)                                                                 \
    inline constexpr TKalmoraScreenAction NAME{KalmoraScreenNames::ProgressNoteEditor, ACTION, MODULE, BITS,           \
                                               TKalmoraActionOffice::Login, {}, {}}
// This macro is the reverse of the book's: the office is fixed at Login and the bits are a
// parameter. Moving between notes asks only access to the editor, since the user stays in the same
// screen.
KALMORA_NOTE_OPENS(NotePrevious, "actPrevious", KalmoraScreens::NoteEditor, KALMORA_PERMISSION_ACCESS);
// Shares its action name with BookToday, but asks the note editor's right instead of the
// schedule's.
KALMORA_NOTE_OPENS(NoteToday, "actToday", KalmoraScreens::NoteEditor, KALMORA_PERMISSION_ACCESS);
KALMORA_NOTE_OPENS(NoteNext, "actNext", KalmoraScreens::NoteEditor, KALMORA_PERMISSION_ACCESS);
// The shortcuts from here down ask the same modules as their counterparts in the book, which
// mostly ask at the Record office. With different offices a user may thus open a client's services
// from the book and not from the editor, or the other way round.
KALMORA_NOTE_OPENS(NoteActivityByService, "actActivityByService", KalmoraScreens::ClientServices, KALMORA_PERMISSION_ACCESS);
KALMORA_NOTE_OPENS(NoteActivityByInvoice, "actActivityByInvoice", KalmoraScreens::ClientInvoices, KALMORA_PERMISSION_ACCESS);
KALMORA_NOTE_OPENS(NoteActivityByNote, "actActivityByProgressNote", KalmoraScreens::ClientNotes, KALMORA_PERMISSION_ACCESS);
KALMORA_NOTE_OPENS(NoteActivityByDocument, "actActivityByDocument", KalmoraScreens::ClientDocuments, KALMORA_PERMISSION_ACCESS);
KALMORA_NOTE_OPENS(NoteActivityByPayment, "actActivityByPayment", KalmoraScreens::ClientPayments, KALMORA_PERMISSION_ACCESS);
KALMORA_NOTE_OPENS(NoteActivityByGoal, "actActivityByGoal", KalmoraScreens::GoalSheets, KALMORA_PERMISSION_ACCESS);
KALMORA_NOTE_OPENS(NoteContactLogs, "actContactLogs", KalmoraScreens::ContactLogs, KALMORA_PERMISSION_ACCESS);
KALMORA_NOTE_OPENS(NoteAccountSummary, "actAccountSummary", KalmoraScreens::ClientAccountSummary, KALMORA_PERMISSION_ACCESS);
// Asks the schedule's own access, the right the book itself stands under, so a user who may write
// notes but not open the schedule does not meet it.
KALMORA_NOTE_OPENS(NoteClientSchedule, "actClientSchedule", KalmoraScreens::Schedule, KALMORA_PERMISSION_ACCESS);
KALMORA_NOTE_OPENS(NoteSearchAppointments, "actSearchAppointments", KalmoraActionRights::FindAppointments, KALMORA_PERMISSION_ACCESS);
KALMORA_NOTE_OPENS(NotePrintLabel, "actPrintLabel", KalmoraScreens::ClientLabelsReport, KALMORA_PERMISSION_ACCESS);
KALMORA_NOTE_OPENS(NoteAccountStatements, "actPrintAccountStatements", KalmoraScreens::AccountStatementsReport, KALMORA_PERMISSION_ACCESS);
KALMORA_NOTE_OPENS(NoteClientStatements, "actPrintClientStatements", KalmoraScreens::ClientStatementsReport, KALMORA_PERMISSION_ACCESS);
KALMORA_NOTE_OPENS(NoteMakePayment, "actMakePayment", KalmoraActionRights::Payments, KALMORA_PERMISSION_ACCESS);
KALMORA_NOTE_OPENS(NoteSendMessages, "actSendMessages", KalmoraActionRights::SendMessages, KALMORA_PERMISSION_ACCESS);
// Login here and in the book alike, so this shortcut asks exactly the same from both screens.
KALMORA_NOTE_OPENS(NoteHomeExercise, "actLaunchPhysiotec", KalmoraActionRights::HomeExercisePlatform, KALMORA_PERMISSION_ACCESS);
// The goals dialog adds the incident's goals; the measures, which the Part
// offers always, need only the editor.
KALMORA_NOTE_OPENS(NoteGoals, "actGoals", KalmoraScreens::GoalSheets, KALMORA_PERMISSION_ADD);
// The same action name in the book asks access to the schedule. In each case the measures ask only
// for the screen they are started from, so the module must follow the screen.
KALMORA_NOTE_OPENS(NoteIncidentMeasure, "actIncidentMeasure", KalmoraScreens::NoteEditor, KALMORA_PERMISSION_ACCESS);
#undef KALMORA_NOTE_OPENS
// Written out because the macro above has no place for a second right. It pairs the same two
// invoicing rights as BookInvoicing, but asks them at the signed-in office.
inline constexpr TKalmoraScreenAction NoteProduceInvoice{
    KalmoraScreenNames::ProgressNoteEditor, "actProduceInvoice", KalmoraActionRights::ClientInvoicing,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}, KalmoraActionRights::PayorInvoicing};
// The bit, function and table match BookNewProgressNote, since an annotation is stored as a note
// of its own and not as an edit. Only the screen, the action name and the office differ, so a
// change in how notes are created concerns both.
inline constexpr TKalmoraScreenAction NoteAnnotation{
    KalmoraScreenNames::ProgressNoteEditor, "actAnnotation", KalmoraScreens::NoteEditor, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::CreateProgressNote}, {KalmoraTableNames::ProgressNote}};
// clang-format on

} // namespace KalmoraScreenActions

// The schedule and clinical screens' declared actions, and those of their
// screens that are fully declared; listed with the others'.
namespace KalmoraScheduleScreenActions {
// Every action declared above must have its address here. The compiler doesn't notice a missing
// one, and code that goes through this list would not see it. The actions are inline variables, so
// each pointer is the same in every source file that includes the header and equals the one
// BookStatusAction returns. The length comes from the initializer, so no count needs updating.
inline constexpr const TKalmoraScreenAction *Declared[] = {
    &KalmoraScreenActions::WaitingListNew,
    &KalmoraScreenActions::WaitingListPrint,
    &KalmoraScreenActions::WaitingListMoveUp,
    &KalmoraScreenActions::WaitingListMoveDown,
    &KalmoraScreenActions::WaitingListDelete,
    &KalmoraScreenActions::WaitingListFindAppointment,
    &KalmoraScreenActions::WaitingListSearchTimes,
    &KalmoraScreenActions::WaitingListClientDetail,
    &KalmoraScreenActions::WaitingListTextMessage,
    &KalmoraScreenActions::WaitingListSearchClient,
    &KalmoraScreenActions::WaitingListFlag,
    &KalmoraScreenActions::WaitingListUnflag,
    &KalmoraScreenActions::WaitingListFlagAll,
    &KalmoraScreenActions::WaitingListUnflagAll,
    &KalmoraScreenActions::WaitingEntryNew,
    &KalmoraScreenActions::WaitingEntryFindAppointment,
    &KalmoraScreenActions::WaitingEntrySearchTimes,
    &KalmoraScreenActions::WaitingEntryDelete,
    &KalmoraScreenActions::WaitingEntryNewSchedule,
    &KalmoraScreenActions::WaitingEntryDeleteSchedules,
    &KalmoraScreenActions::WaitingEntryFlag,
    &KalmoraScreenActions::WaitingEntryUnflag,
    &KalmoraScreenActions::WaitingEntryFlagAll,
    &KalmoraScreenActions::WaitingEntryUnflagAll,
    &KalmoraScreenActions::BookPending,
    &KalmoraScreenActions::BookArrived,
    &KalmoraScreenActions::BookComplete,
    &KalmoraScreenActions::BookClientCancelled,
    &KalmoraScreenActions::BookTherapistCancelled,
    &KalmoraScreenActions::BookLate,
    &KalmoraScreenActions::BookNoShow,
    &KalmoraScreenActions::BookRebook,
    &KalmoraScreenActions::BookHold,
    &KalmoraScreenActions::BookMoveToWaitingList,
    &KalmoraScreenActions::BookCheckIn,
    &KalmoraScreenActions::BookCheckOut,
    &KalmoraScreenActions::BookConfirm,
    &KalmoraScreenActions::BookAppointmentNote,
    &KalmoraScreenActions::BookSchedulingNote,
    &KalmoraScreenActions::BookDeleteSchedulingNote,
    &KalmoraScreenActions::BookNewAppointment,
    &KalmoraScreenActions::BookQuickNewAppointment,
    &KalmoraScreenActions::BookNewBlocking,
    &KalmoraScreenActions::BookQuickNewBlocking,
    &KalmoraScreenActions::BookEmailNotification,
    &KalmoraScreenActions::BookPhoneCall,
    &KalmoraScreenActions::BookUpdateIncident,
    &KalmoraScreenActions::BookWiredClient,
    &KalmoraScreenActions::BookDeleteAppointment,
    &KalmoraScreenActions::BookDeleteAppointmentBlocking,
    &KalmoraScreenActions::BookEditAppointment,
    &KalmoraScreenActions::BookPaste,
    &KalmoraScreenActions::BookRecur,
    &KalmoraScreenActions::BookCut,
    &KalmoraScreenActions::BookCopy,
    &KalmoraScreenActions::BookActivityByService,
    &KalmoraScreenActions::BookActivityByInvoice,
    &KalmoraScreenActions::BookActivityByPayment,
    &KalmoraScreenActions::BookActivityByNote,
    &KalmoraScreenActions::BookActivityByDocument,
    &KalmoraScreenActions::BookActivityByGoal,
    &KalmoraScreenActions::BookContactLogs,
    &KalmoraScreenActions::BookAccountSummary,
    &KalmoraScreenActions::BookClientDetail,
    &KalmoraScreenActions::BookNewTreatment,
    &KalmoraScreenActions::BookPayment,
    &KalmoraScreenActions::BookFindAppointment,
    &KalmoraScreenActions::BookAppointmentLabel,
    &KalmoraScreenActions::BookBillingSheets,
    &KalmoraScreenActions::BookClientStatements,
    &KalmoraScreenActions::BookAccountStatements,
    &KalmoraScreenActions::BookICD9ToICD10,
    &KalmoraScreenActions::BookFoto,
    &KalmoraScreenActions::BookHomeExercise,
    &KalmoraScreenActions::BookTimeSheet,
    &KalmoraScreenActions::BookDischarge,
    &KalmoraScreenActions::BookMessaging,
    &KalmoraScreenActions::BookCheckWaitingList,
    &KalmoraScreenActions::BookAppointmentDetail,
    &KalmoraScreenActions::BookToday,
    &KalmoraScreenActions::BookNextDay,
    &KalmoraScreenActions::BookPreviousDay,
    &KalmoraScreenActions::BookNextWeek,
    &KalmoraScreenActions::BookLastWeek,
    &KalmoraScreenActions::BookRefresh,
    &KalmoraScreenActions::BookCurrentClientMode,
    &KalmoraScreenActions::BookNewClientProfile,
    &KalmoraScreenActions::BookTelus,
    &KalmoraScreenActions::BookLaunchTeletherapy,
    &KalmoraScreenActions::BookIncidentMeasure,
    &KalmoraScreenActions::BookGroupAttendance,
    &KalmoraScreenActions::BookNewClient,
    &KalmoraScreenActions::BookNewClientForIncident,
    &KalmoraScreenActions::BookNewIncident,
    &KalmoraScreenActions::BookInvoicing,
    &KalmoraScreenActions::BookNewProgressNote,
    &KalmoraScreenActions::BookSendToTeletherapy,
    &KalmoraScreenActions::NotePrevious,
    &KalmoraScreenActions::NoteToday,
    &KalmoraScreenActions::NoteNext,
    &KalmoraScreenActions::NoteActivityByService,
    &KalmoraScreenActions::NoteActivityByInvoice,
    &KalmoraScreenActions::NoteActivityByNote,
    &KalmoraScreenActions::NoteActivityByDocument,
    &KalmoraScreenActions::NoteActivityByPayment,
    &KalmoraScreenActions::NoteActivityByGoal,
    &KalmoraScreenActions::NoteContactLogs,
    &KalmoraScreenActions::NoteAccountSummary,
    &KalmoraScreenActions::NoteClientSchedule,
    &KalmoraScreenActions::NoteSearchAppointments,
    &KalmoraScreenActions::NotePrintLabel,
    &KalmoraScreenActions::NoteAccountStatements,
    &KalmoraScreenActions::NoteClientStatements,
    &KalmoraScreenActions::NoteMakePayment,
    &KalmoraScreenActions::NoteSendMessages,
    &KalmoraScreenActions::NoteHomeExercise,
    &KalmoraScreenActions::NoteGoals,
    &KalmoraScreenActions::NoteIncidentMeasure,
    &KalmoraScreenActions::NoteProduceInvoice,
    &KalmoraScreenActions::NoteAnnotation,
};
// Naming a screen here claims that all of its actions are in Declared, so add a screen only when
// its last action is listed, and add each new action of these four screens to Declared at the same
// time. Every entry of Declared belongs to one of these screens.
inline constexpr const char *FullyDeclared[] = {KalmoraScreenNames::WaitingList, KalmoraScreenNames::WaitingListEntry,
                                                KalmoraScreenNames::AppointmentBook,
                                                KalmoraScreenNames::ProgressNoteEditor};
} // namespace KalmoraScheduleScreenActions
