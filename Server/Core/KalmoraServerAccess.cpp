/*
 * Builds the entries that say who may call a server function, and the screen lists those entries
 * name. The factories fill a TKalmoraAccess through the shared Entry helper, and its const
 * modifiers return changed copies, so calls chain and the entry they start from stays as it was.
 * Rights, tables and resolvers are only recorded here; the closure from OrNewRecord runs later,
 * when a request is at hand. The view lists are function statics made on first use, so one may
 * call another that is defined further down.
 */
#include "Core/KalmoraServerAccess.h"
#include "Catalogue/KalmoraActionRights.h"

#include "SOAProtocol.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <algorithm>

const char *TKalmoraAccess::KindName() const
{
    switch (Kind) {
    case TKalmoraFunctionKind::Open:
        return "open";
    case TKalmoraFunctionKind::Read:
        return "read";
    case TKalmoraFunctionKind::Write:
        return "write";
    case TKalmoraFunctionKind::Report:
        return "report";
    // Unset leaves the switch rather than returning, so it shares the last return with a value
    // outside the enumerators.
    case TKalmoraFunctionKind::Unset:
        break;
    }
    return "unset";
}

// AAlso is copied with any chain of its own, so a temporary may be passed. Also is one slot that
// this call sets anew: three rights together are nested, as in a.And(b.And(c)).
TKalmoraAccess TKalmoraAccess::And(const TKalmoraAccess &AAlso) const
{
    TKalmoraAccess both = *this;
    both.Also = std::make_shared<const TKalmoraAccess>(AAlso);
    return both;
}

TKalmoraAccess TKalmoraAccess::NamingCaller() const
{
    TKalmoraAccess a = *this;
    a.UserParam = TKalmoraUserParam::Caller;
    return a;
}

// An explicit value here wins over the default that UserParamOf works out from the kind and the
// service.
TKalmoraAccess TKalmoraAccess::ChoosingUser() const
{
    TKalmoraAccess a = *this;
    a.UserParam = TKalmoraUserParam::Chosen;
    return a;
}

TKalmoraAccess TKalmoraAccess::AtRecordsOffice() const
{
    TKalmoraAccess a = *this;
    a.AtRecordOffice = true;
    return a;
}

TKalmoraAccess TKalmoraAccess::NamingRows(int AArg) const
{
    TKalmoraAccess a = *this;
    a.RowsArg = AArg;
    return a;
}

// Only the pointer is kept, so ATitle must outlive the entry and its copies; a string literal
// does.
TKalmoraAccess TKalmoraAccess::Titled(const char *ATitle) const
{
    TKalmoraAccess a = *this;
    a.Title = ATitle;
    return a;
}

// Appends, so repeated calls add up; an action named twice is dropped later, in Actions.
TKalmoraAccess TKalmoraAccess::AlsoRunAs(std::initializer_list<int> AActions) const
{
    TKalmoraAccess a = *this;
    a.RunAs.insert(a.RunAs.end(), AActions);
    return a;
}

// Collects module IDs in order of first appearance and ignores the masks. With Rights on 4 and 6,
// RunAs {6, 9} and an Also entry with a right on 9 and 11, the answer is 4, 6, 9, 11. Rights that
// come from Table or Resolve are not part of it.
std::vector<int> TKalmoraAccess::Actions() const
{
    std::vector<int> actions;
    const auto add = [&actions](int AAction) {
        if (std::find(actions.begin(), actions.end(), AAction) == actions.end())
            actions.push_back(AAction);
    };
    // Follows the Also links until an entry has none; the pointers are borrowed from the chain
    // this entry keeps alive.
    for (const TKalmoraAccess *a = this; a; a = a->Also.get()) {
        for (const TKalmoraRight &r : a->Rights)
            add(r.Module);
        for (int action : a->RunAs)
            add(action);
    }
    return actions;
}

TKalmoraUserParam TKalmoraAccess::UserParamOf(const QString &AService) const
{
    if (UserParam != TKalmoraUserParam::Default)
        return UserParam;
    // Either test is enough for Caller: a Read entry registered under the report service gets it
    // as well, whatever the case of the service name.
    return Kind == TKalmoraFunctionKind::Report || AService.compare(QLatin1String(KalmoraServiceNames::Report), Qt::CaseInsensitive) == 0
               ? TKalmoraUserParam::Caller
               : TKalmoraUserParam::Own;
}

namespace KalmoraScreens {

// The list is built once and handed out by reference, so callers share one vector. ContactViews
// starts from it and ClientWork from that, so a screen added here gains the rights given through
// those lists too.
const std::vector<int> &ClientViews()
{
    static const std::vector<int> views{ClientList,   ClientRecord,    ClientInvoices, ClientServices, ClientDocuments,
                                        ClientNotes,  NoteEditor,      DocumentEditor, ClientAccountSummary,
                                        ClientPayments, Schedule,      Notes,          WaitingList,    WaitingListEntry,
                                        GroupRecord,  GoalSheets};
    return views;
}

// PostingViews, InvoiceViews and ContactViews all start from this list, and through them
// ClientWork and MailingViews contain it. One ID more here widens every entry made from any of the
// five.
const std::vector<int> &AccountViews()
{
    static const std::vector<int> views{ClientInvoices, ClientServices, ClientAccountSummary, ClientPayments,
                                        PayorInvoices,  PayorServices,  PayorPayments,        KalmoraActionRights::Payments};
    return views;
}

const std::vector<int> &ClinicalViews()
{
    // The client record keeps documents too (its owners' map says so).
    static const std::vector<int> views{ClientDocuments, ClientNotes, NoteEditor, DocumentEditor, Notes, ClientRecord};
    return views;
}

const std::vector<int> &PostingViews()
{
    static const std::vector<int> views =
        With(AccountViews(), {KalmoraActionRights::NewTreatment, Schedule, KalmoraActionRights::BookAppointments, KalmoraActionRights::QuickServicesOfProgressNotes, KalmoraActionRights::QuickServicesOfDocuments, KalmoraScreens::Timesheets, KalmoraActionRights::PostTimesheet, KalmoraScreens::RecurringCharge});
    return views;
}

const std::vector<int> &InvoiceViews()
{
    static const std::vector<int> views = With(AccountViews(), {KalmoraActionRights::ClientInvoicing, KalmoraActionRights::PayorInvoicing, KalmoraActionRights::ProduceInvoices, KalmoraActionRights::ReproduceInvoices, PayorList});
    return views;
}

// The three lists overlap, since each contains the account views; With keeps the first of each ID,
// so the result has no repeats from the merging.
const std::vector<int> &ClientWork()
{
    static const std::vector<int> views = With(With(With(ContactViews(), PostingViews()), InvoiceViews()),
                                               {KalmoraActionRights::SubmitMIPSToPatient360, KalmoraActionRights::DischargeIncident, KalmoraActionRights::ImportWordTemplate, KalmoraScreens::WordIntegration, KalmoraScreens::PendingForms, KalmoraScreens::WebAppointments, KalmoraScreens::WebPayments});
    return views;
}

// MailingViews takes its reports from this list, so a new report screen has to be added here
// before its users can mail under that right.
const std::vector<int> &ReportViews()
{
    static const std::vector<int> views{
        KalmoraScreens::AccountsReceivableByInvoiceReport, KalmoraScreens::AccountsReceivableLagReport, KalmoraScreens::AccountsReceivableWorklistReport, KalmoraScreens::UnpaidServicesReport, KalmoraScreens::ClientListingReport, KalmoraScreens::InvoiceJournalReport, KalmoraScreens::InvoiceSummaryReport, KalmoraScreens::PaymentJournalReport, KalmoraScreens::PaymentApplicationReport, KalmoraScreens::RevenueReport, KalmoraScreens::CompensationByProviderReport, KalmoraScreens::CompensationByFeeTypeReport, KalmoraScreens::UnbilledServicesReport, KalmoraScreens::ReferralReport, KalmoraScreens::PhysicianAppointmentTrackingReport,
        KalmoraScreens::GeneralLedgerPostingAndAuditTrailReport, KalmoraScreens::FundingReport, KalmoraScreens::RevenueTrendReport, KalmoraScreens::ReferralTrendReport, KalmoraScreens::TreatmentStatisticsReport, KalmoraScreens::OperationsSummaryReport, KalmoraScreens::ProgressNoteStatusReport, KalmoraScreens::ProgressNoteReport, KalmoraScreens::PatientFallOffReport, KalmoraScreens::BillingSheetsReport, KalmoraScreens::OfficeDayAtAGlanceReport, KalmoraScreens::ResourceDaySheetsReport, KalmoraScreens::ResourceDayAtAGlanceReport, KalmoraScreens::ResourceWeekAtAGlanceReport, KalmoraScreens::PayorRevenueTrendReport,
        KalmoraScreens::DailyReconciliationReport, KalmoraScreens::ClientAttendanceReport, KalmoraScreens::ProviderPerformanceSummaryReport, KalmoraScreens::DocumentsOnFileReport, KalmoraScreens::TimesheetStatusReport, KalmoraScreens::TimesheetReport, KalmoraScreens::TimesheetRecapReport, KalmoraScreens::PayrollReport, KalmoraScreens::GroupAttendanceReport, KalmoraScreens::GroupSchedulingWorksheetReport, KalmoraScreens::InventoryListingReport, KalmoraScreens::ClientMissingFieldsReport, KalmoraScreens::InventoryAdjustmentReport, KalmoraScreens::TestResultAnalysisReport, KalmoraScreens::TaskStatusReport,
        KalmoraScreens::PatientCalendarReport, KalmoraScreens::GoalAnalysisReport, KalmoraScreens::ProviderCalendarReport, KalmoraScreens::AccountStatementsReport, KalmoraScreens::ClientStatementsReport, KalmoraScreens::ClientProfileReport, KalmoraScreens::AppointmentSearchResultsReport, KalmoraScreens::WaitingListReport, KalmoraScreens::ReprintEDI835RemittanceReport, KalmoraScreens::BodyPartsReport, KalmoraScreens::DiagnosticCodesReport, KalmoraScreens::DischargeCategoriesReport, KalmoraScreens::InjuriesReport, KalmoraScreens::CollectionStatusReport, KalmoraScreens::FeeListingReport,
        KalmoraScreens::LedgerAccountsReport, KalmoraScreens::ModifiersReport, KalmoraScreens::PaymentMethodsReport, KalmoraScreens::ServiceLocationsReport, KalmoraScreens::ContactCategoriesReport, KalmoraScreens::DivisionsReport, KalmoraScreens::ProviderListingReport, KalmoraScreens::PayorListingReport, KalmoraScreens::PhysicianListingReport, KalmoraScreens::OtherContactlistingReport, KalmoraScreens::DocumentsReport, KalmoraScreens::ReminderListReport, KalmoraScreens::ContactLogRecapReport, KalmoraScreens::ContactLogFollowupReport, KalmoraScreens::AppointmentReminderListReport,
        KalmoraScreens::ClientAccountSummaryReport, KalmoraScreens::DistrictsReport, KalmoraScreens::GoalListingReport, KalmoraScreens::FunctionalityLevelsReport, KalmoraScreens::SatisfactionsReport, KalmoraScreens::TasksReport, KalmoraScreens::LocationsReport, KalmoraScreens::GroupCodesListingReport, KalmoraScreens::ComplianceReport, KalmoraScreens::InsuranceEligibilityReport, KalmoraScreens::UserActivitiesReport, KalmoraScreens::UserLoginLogoffReport, KalmoraScreens::ClientLabelsReport, KalmoraScreens::PayorLabelsReport, KalmoraScreens::PhysicianLabelsReport,
        KalmoraScreens::OtherContactLabelsReport};
    return views;
}

const std::vector<int> &MailingViews()
{
    static const std::vector<int> views =
        With(With(ReportViews(), InvoiceViews()), {Schedule, WaitingList, WaitingListEntry, KalmoraScreens::WebAppointments, KalmoraActionRights::EmailAppointmentNotification, KalmoraActionRights::PhoneCallAppointmentNotification});
    return views;
}

// The client and account lists share four names, the client's invoices, services, account summary
// and payments, so 16 and 8 names merge to 20 before the others are added.
const std::vector<int> &ContactViews()
{
    static const std::vector<int> views =
        With(With(ClientViews(), AccountViews()), {PayorList, PayorRecord, DoctorList, DoctorRecord, OtherContactList,
                                                   OtherContactRecord, ContactLogs, KalmoraScreens::Providers, KalmoraScreens::ProviderDetail, KalmoraScreens::DoctorActivityByDocument, KalmoraScreens::ProviderActivityByDocument, KalmoraScreens::PayorActivityByDocument,
                                                   KalmoraScreens::OtherContactActivityByDocument, KalmoraScreens::Timesheets, KalmoraActionRights::PostTimesheet});
    return views;
}

// Copies the span into a vector, the form the factories take; an empty span gives an empty list.
std::vector<int> ExportRights(int AModuleID)
{
    const std::span<const int> rights = KalmoraExportRights(AModuleID);
    return std::vector<int>(rights.begin(), rights.end());
}

// Keeps AViews as it is, in order, and checks each ID of AMore against the growing result, so
// repeats within AMore go too: {3, 5} with {5, 7, 7} gives {3, 5, 7}.
std::vector<int> With(const std::vector<int> &AViews, const std::vector<int> &AMore)
{
    std::vector<int> all = AViews;
    for (int m : AMore)
        if (std::find(all.begin(), all.end(), m) == all.end())
            all.push_back(m);
    return all;
}

std::vector<int> With(const std::vector<int> &AViews, std::initializer_list<int> AExtra)
{
    // The explicit vector selects the other overload; passing AExtra itself would make this
    // function call itself without end.
    return With(AViews, std::vector<int>(AExtra));
}

} // namespace KalmoraScreens

namespace KalmoraServerAccessLocal {

// Fields not set here keep their defaults, so LocationParam reads "LocationID" and RowsArg -1 for
// every kind. AReason is kept as a pointer and must outlive the entry.
TKalmoraAccess Entry(TKalmoraFunctionKind AKind, std::vector<TKalmoraRight> ARights, const char *AReason = nullptr)
{
    TKalmoraAccess a;
    a.Kind = AKind;
    a.Rights = std::move(ARights);
    a.Reason = AReason;
    return a;
}

// Gives every module the same mask; entries that need different bits per screen go through ReadAny
// or WriteAny.
std::vector<TKalmoraRight> Modules(const std::vector<int> &AModules, int AMask)
{
    std::vector<TKalmoraRight> rights;
    for (int m : AModules)
        rights.push_back({m, AMask});
    return rights;
}

} // namespace KalmoraServerAccessLocal

using KalmoraServerAccessLocal::Entry;
using KalmoraServerAccessLocal::Modules;

// SessionOnly is true for this entry as well, because it has no rights, table or resolver; only
// Kind tells it from a call that needs a session.
TKalmoraAccess OpenCall(const char *AReason)
{
    return Entry(TKalmoraFunctionKind::Open, {}, AReason);
}

TKalmoraAccess SessionRead(const char *AReason)
{
    return Entry(TKalmoraFunctionKind::Read, {}, AReason);
}

TKalmoraAccess SessionWrite(const char *AReason)
{
    return Entry(TKalmoraFunctionKind::Write, {}, AReason);
}

TKalmoraAccess ReadRight(std::initializer_list<int> AModules)
{
    return ReadRight(std::vector<int>(AModules));
}

// The list must not be empty when a right is meant: without rights, table or resolver the entry
// counts as SessionOnly.
TKalmoraAccess ReadRight(const std::vector<int> &AModules)
{
    return Entry(TKalmoraFunctionKind::Read, Modules(AModules, KalmoraRightBits::Access));
}

// Masks are taken as given, so a read may hang on a change bit; a right written with its module
// alone asks for Access.
TKalmoraAccess ReadAny(std::initializer_list<TKalmoraRight> ARights)
{
    return Entry(TKalmoraFunctionKind::Read, ARights);
}

TKalmoraAccess WriteRight(std::initializer_list<int> AModules, int AMask)
{
    return WriteRight(std::vector<int>(AModules), AMask);
}

// The mask decides how bits combine: Add | Edit is 3 and asks for both, while AddOrEdit is
// 0x10003, whose AnyOf flag makes either one enough.
TKalmoraAccess WriteRight(const std::vector<int> &AModules, int AMask)
{
    return Entry(TKalmoraFunctionKind::Write, Modules(AModules, AMask));
}

TKalmoraAccess WriteAny(std::initializer_list<TKalmoraRight> ARights)
{
    return Entry(TKalmoraFunctionKind::Write, ARights);
}

TKalmoraAccess ReportRight(std::initializer_list<int> AModules, const char *ALocationParam)
{
    return ReportRight(std::vector<int>(AModules), ALocationParam);
}

TKalmoraAccess ReportRight(const std::vector<int> &AModules, const char *ALocationParam)
{
    TKalmoraAccess a = Entry(TKalmoraFunctionKind::Report, Modules(AModules, KalmoraRightBits::Access));
    // Set even when null, since null replaces the default "LocationID" and marks a report that
    // takes no office.
    a.LocationParam = ALocationParam;
    return a;
}

TKalmoraAccess TableRead(const QString &ATable)
{
    TKalmoraAccess a = Entry(TKalmoraFunctionKind::Read, {});
    // Trimmed and upper case, so " payor " and "PAYOR" make the same entry. The name must not be
    // blank: Rights is empty here, and a filled Table is what keeps SessionOnly false.
    a.Table = ATable.trimmed().toUpper();
    a.TableMask = KalmoraRightBits::Access;
    return a;
}

TKalmoraAccess TableWrite(const QString &ATable, int AMask)
{
    TKalmoraAccess a = Entry(TKalmoraFunctionKind::Write, {});
    a.Table = ATable.trimmed().toUpper();
    a.TableMask = AMask;
    return a;
}

// Wraps the resolver the entry already has, so calls can be layered. The fixed Rights stay in the
// copied entry and are not repeated in the resolver's answer.
TKalmoraAccess TKalmoraAccess::OrNewRecord(const char *AIDParam, std::initializer_list<TKalmoraRight> ANew) const
{
    TKalmoraAccess a = *this;
    // The closure outlives this call, so it owns what it needs: the name as a QString, ANew as a
    // vector because the initializer list's array is gone after the call, and a copy of the
    // earlier resolver.
    a.Resolve = [param = QString::fromLatin1(AIDParam), added = std::vector<TKalmoraRight>(ANew),
                 own = Resolve](TKalmoraServer &AServer, const TSOARequest &ARequest,
                                const TKalmoraServerSession &ASession) -> std::optional<std::vector<TKalmoraRight>> {
        std::vector<TKalmoraRight> rights;
        if (own) {
            const std::optional<std::vector<TKalmoraRight>> resolved = own(AServer, ARequest, ASession);
            // No value means that a session is enough for this call; adding rights to it would
            // turn that into a demand for one of them.
            if (!resolved)
                return std::nullopt;
            rights = *resolved;
        }
        // The added rights count only when the parameter is sent with 0 or less: 0 or -1 adds
        // them, 12 or a missing parameter does not. With no earlier resolver the answer is then an
        // empty list, which differs from nullopt.
        for (const TSOAParam &p : ARequest.Params)
            if (p.Name.compare(param, Qt::CaseInsensitive) == 0 && VarToInt(p.Value) <= 0)
                rights.insert(rights.end(), added.begin(), added.end());
        return rights;
    };
    return a;
}

// AResolve must hold a function, since an empty one leaves the entry SessionOnly. AReason covers
// the calls for which the resolver answers nullopt.
TKalmoraAccess ResolvedRight(TKalmoraFunctionKind AKind, TKalmoraRightResolver AResolve, const char *AReason)
{
    TKalmoraAccess a = Entry(AKind, {}, AReason);
    a.Resolve = std::move(AResolve);
    return a;
}
