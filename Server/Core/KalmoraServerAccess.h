// What each server function is and who may call it: one entry per function,
// given where the function is registered (RegisterHandlers rows,
// RegisterFunction, RegisterTableFunction). The dispatcher checks the entry
// before the handler runs; a function registered without one stops the
// server from being made. The rights are the client's: module IDs (a screen,
// or a number that guards one action) held per office with the bits below.
//
// Kinds:
//   read   - answers rows or values; needs the access right of a screen that
//            shows them, at the caller's office;
//   write  - changes rows; needs the right (and bits) of a screen that makes
//            the change, at the caller's office;
//   report - a report's rows; needs the report's access right at the office
//            it runs for ("LocationID"); run for all of them (0, -1 or no
//            office named), the right at some office, and it then shows the
//            rows of the offices where the caller holds it (the gate's
//            CheckReportOffices, the handlers' ReportOfficeList);
//   open   - answered without a session (sign-in, the version, the offices).
// A read or write that any signed-in user may call names why in its Reason
// (a pick list every screen fills, the caller's own rows): never empty.
#pragma once

#include "Catalogue/KalmoraModules.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class TKalmoraServer;
struct TKalmoraServerSession;
struct TSOARequest;

// Bits of a right, as the client tests them.
namespace KalmoraRightBits {
constexpr int Add = 1;
constexpr int Edit = 2;
constexpr int Delete = 4;
constexpr int Access = 0x8000;
// With this flag a mask asks for one of its bits, not all of them.
constexpr int AnyOf = 0x10000;
constexpr int AddOrEdit = AnyOf | Add | Edit;
constexpr int AnyChange = AnyOf | Add | Edit | Delete;
} // namespace KalmoraRightBits

// One right a call may hold: the module and the bits it needs there.
struct TKalmoraRight
{
    int Module = 0;
    int Mask = KalmoraRightBits::Access;
};

using TKalmoraRightResolver = std::function<std::optional<std::vector<TKalmoraRight>>(
    TKalmoraServer &, const TSOARequest &, const TKalmoraServerSession &)>;

// The stored table a write reaches and the rows of it the call names (the
// record operations name their table by a tag and the rows by their keys).
struct TKalmoraNamedRows
{
    QString Table;
    QList<QVariant> IDs;
};
using TKalmoraRowsResolver = std::function<TKalmoraNamedRows(const TSOARequest &)>;

enum class TKalmoraFunctionKind : unsigned char
{
    Unset,
    Open,
    Read,
    Write,
    Report
};

// What a call's named parameter "UserID" names. Reports send the signed-in
// user's ID ("SecurityUserID" too, wherever it is sent), which the server
// already knows: the dispatcher refuses a call that names another user. The
// reports whose options pick a user to filter by (the entering user of a
// journal) take that choice as "UserID"; their handlers read it. Outside the
// reports a function's own rules decide (a reminder's addressee).
enum class TKalmoraUserParam : unsigned char
{
    Default, // Caller for a report or a "SERVICE_REPORT" function, Own for any other
    Own,
    Caller,
    Chosen
};

struct TKalmoraAccess
{
    TKalmoraFunctionKind Kind = TKalmoraFunctionKind::Unset;
    // Any one of these suffices; none (and no table or resolver): a session is enough.
    std::vector<TKalmoraRight> Rights;
    // Generic functions over a catalogue table: the rights of the screens
    // that own the table (KalmoraTableRights, SetTableModules), with these bits.
    QString Table;
    int TableMask = 0;
    // Rights that follow from what the call names (the table "ArchiveRecord"
    // archives from), decided by the server's own maps, never by a right the
    // caller sends; nullopt: this call needs a session only (the caller's own
    // row), as Reason says.
    TKalmoraRightResolver Resolve;
    // Why a session alone (or, for open functions, nothing) is enough.
    const char *Reason = nullptr;
    // Report: the parameter that names the office it runs for; null for a
    // listing that is no office's (code tables), checked at the caller's.
    const char *LocationParam = "LocationID";
    // A second right the call needs as well (an action's right and the
    // record screen's edit right, say).
    std::shared_ptr<const TKalmoraAccess> Also;
    // What the call's "UserID" names (above).
    TKalmoraUserParam UserParam = TKalmoraUserParam::Default;
    // The call acts on one record (an appointment) whose handler asks the
    // right at the record's office: the gate asks it at one office at least,
    // never at the login office (a user may work on another office's book).
    bool AtRecordOffice = false;
    // Report: its title as its options screen words the refusal, "You are
    // not allowed to access <Title> report at this location."; null: "this".
    const char *Title = nullptr;
    // A write whose table or rows follow from what it is sent: the table a
    // screen action's entry must name, and the rows whose clients' offices
    // an action held at the record's office is checked at.
    TKalmoraRowsResolver Rows;
    // A write of its Table's rows that names them by this argument, their
    // keys separated by commas (-1: none).
    int RowsArg = -1;
    // Report: actions its callers name besides its rights' modules (a
    // summary another report's screen runs as the report it sums up); they
    // grant nothing.
    std::vector<int> RunAs;

    bool SessionOnly() const { return Rights.empty() && Table.isEmpty() && !Resolve; }
    const char *KindName() const;
    // This entry, needing AAlso's rights as well.
    TKalmoraAccess And(const TKalmoraAccess &AAlso) const;
    // This entry, its "UserID" naming the caller (a report's heading) or a
    // user the report filters by.
    TKalmoraAccess NamingCaller() const;
    TKalmoraAccess ChoosingUser() const;
    // This entry, its handler asking the right at the office of the record
    // the call names (AtRecordOffice).
    TKalmoraAccess AtRecordsOffice() const;
    // This write entry, naming its rows by argument AArg (RowsArg).
    TKalmoraAccess NamingRows(int AArg) const;
    // This read entry, answering a new record's empty row (its AIDParam 0 or
    // less) to the holders of ANew too: a new record's dialog reads it from
    // the screen that offers the record's add right (a new client from the book).
    TKalmoraAccess OrNewRecord(const char *AIDParam, std::initializer_list<TKalmoraRight> ANew) const;
    // This report entry, refused under its own title.
    TKalmoraAccess Titled(const char *ATitle) const;
    // This report entry, run as these actions too (RunAs).
    TKalmoraAccess AlsoRunAs(std::initializer_list<int> AActions) const;
    // The report actions ("ActionID") a call of this entry may name: its own
    // modules, those of the rights it needs as well and RunAs.
    std::vector<int> Actions() const;
    // What "UserID" names for a function of the service.
    TKalmoraUserParam UserParamOf(const QString &AService) const;
};

// The screens' view lists the entries name (their IDs: Catalogue/KalmoraModules.h).
namespace KalmoraScreens {
// The screens that show a client by name with his incidents: what any of
// them shows of a client, each may read.
const std::vector<int> &ClientViews();
// The screens that show what a client was charged, paid and owes.
const std::vector<int> &AccountViews();
// The screens that show a client's progress notes and documents.
const std::vector<int> &ClinicalViews();
// The screens that post or edit charges: the account views, new treatment,
// the appointment book's arrivals, quick services, timesheets, recurring charges.
const std::vector<int> &PostingViews();
// Every screen that shows a contact of any kind (client, payor, doctor,
// other contact, provider) with its record or documents, and the timesheets
// that name their providers and clients.
const std::vector<int> &ContactViews();
// The screens that produce, reproduce or print invoices and claims, with the
// account views they are produced from.
const std::vector<int> &InvoiceViews();
// Every screen that works with a client's incidents: the contact views, the
// posting screens and the clinical and billing dialogs opened from them.
const std::vector<int> &ClientWork();
// Every report screen (its options screen's module ID).
const std::vector<int> &ReportViews();
// Every screen that mails through the practice's account: every report
// (its e-mail delivery), the statements and invoices, the appointment book's
// and the waiting list's notifications, the web requests.
const std::vector<int> &MailingViews();
// The rights an export of the Actions menu reads its records under
// (KalmoraExportRights), as the menu offers it.
std::vector<int> ExportRights(int AModuleID);
// Every screen a list of these and AExtra together.
std::vector<int> With(const std::vector<int> &AViews, std::initializer_list<int> AExtra);
std::vector<int> With(const std::vector<int> &AViews, const std::vector<int> &AMore);
} // namespace KalmoraScreens

// The entries, by kind (global: every registration row names them).

// Answered without a session.
TKalmoraAccess OpenCall(const char *AReason);
// A read any signed-in user may make, and why.
TKalmoraAccess SessionRead(const char *AReason);
// A write of the caller's own rows (his session, settings, locks, a number
// drawn from a counter) that needs no screen's right, and why.
TKalmoraAccess SessionWrite(const char *AReason);
// A read for the screens with these modules (access right at the caller's office).
TKalmoraAccess ReadRight(std::initializer_list<int> AModules);
TKalmoraAccess ReadRight(const std::vector<int> &AModules);
TKalmoraAccess ReadAny(std::initializer_list<TKalmoraRight> ARights);
// A write for the screens with these modules and bits (KalmoraRightBits).
TKalmoraAccess WriteRight(std::initializer_list<int> AModules, int AMask);
TKalmoraAccess WriteRight(const std::vector<int> &AModules, int AMask);
TKalmoraAccess WriteAny(std::initializer_list<TKalmoraRight> ARights);
// A report of these report screens, at the office named by ALocationParam
// (when it names none, at some office, its rows then limited to the offices
// where the right holds); a null ALocationParam: a report that takes no
// office, run where the right holds somewhere (a listing of no office's rows
// applies nothing; ReportOfficeCondition limits one that has office rows).
TKalmoraAccess ReportRight(std::initializer_list<int> AModules, const char *ALocationParam = "LocationID");
TKalmoraAccess ReportRight(const std::vector<int> &AModules, const char *ALocationParam = "LocationID");
// Generic reads and writes of a catalogue table: its owners' rights.
TKalmoraAccess TableRead(const QString &ATable);
TKalmoraAccess TableWrite(const QString &ATable, int AMask);
// Rights decided by what the call names (see TKalmoraAccess::Resolve);
// AReason says when a session is enough.
TKalmoraAccess ResolvedRight(TKalmoraFunctionKind AKind, TKalmoraRightResolver AResolve,
                             const char *AReason = nullptr);
