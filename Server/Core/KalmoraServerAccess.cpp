#include "Core/KalmoraServerAccess.h"
#include "Catalogue/KalmoraActionRights.h"

#include "SOAProtocol.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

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
    case TKalmoraFunctionKind::Unset:
        break;
    }
    return "unset";
}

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

TKalmoraAccess TKalmoraAccess::Titled(const char *ATitle) const
{
    TKalmoraAccess a = *this;
    a.Title = ATitle;
    return a;
}

TKalmoraAccess TKalmoraAccess::AlsoRunAs(std::initializer_list<int> AActions) const
{
    TKalmoraAccess a = *this;
    a.RunAs.insert(a.RunAs.end(), AActions);
    return a;
}

std::vector<int> TKalmoraAccess::Actions() const
{
    std::vector<int> actions;
    const auto add = [&actions](int AAction) {
        if (std::find(actions.begin(), actions.end(), AAction) == actions.end())
            actions.push_back(AAction);
    };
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
    return Kind == TKalmoraFunctionKind::Report || AService.compare(QLatin1String(KalmoraServiceNames::Report), Qt::CaseInsensitive) == 0
               ? TKalmoraUserParam::Caller
               : TKalmoraUserParam::Own;
}

namespace KalmoraScreens {

const std::vector<int> &ClientViews()
{
    static const std::vector<int> views{ClientList,   ClientRecord,    ClientInvoices, ClientServices, ClientDocuments,
                                        ClientNotes,  NoteEditor,      DocumentEditor, ClientAccountSummary,
                                        ClientPayments, Schedule,      Notes,          WaitingList,    WaitingListEntry,
                                        GroupRecord,  GoalSheets};
    return views;
}

const std::vector<int> &AccountViews()
{
    static const std::vector<int> views{ClientInvoices, ClientServices, ClientAccountSummary, ClientPayments,
                                        PayorInvoices,  PayorServices,  PayorPayments,        Payments};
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
        With(AccountViews(), {NewTreatment, Schedule, 21010, 20100, 20101, 21160, 21190, 10200});
    return views;
}

const std::vector<int> &InvoiceViews()
{
    static const std::vector<int> views = With(AccountViews(), {20020, 20021, ProduceInvoices, 20060, PayorList});
    return views;
}

const std::vector<int> &ClientWork()
{
    static const std::vector<int> views = With(With(With(ContactViews(), PostingViews()), InvoiceViews()),
                                               {20600, 21140, 21150, 50020, 50030, 10800, 10801});
    return views;
}

const std::vector<int> &ReportViews()
{
    static const std::vector<int> views{
        30010, 30015, 30016, 30020, 30030, 30040, 30045, 30050, 30060, 30070, 30080, 30081, 30090, 30100, 30110,
        30120, 30130, 30140, 30150, 30160, 30170, 30180, 30181, 30190, 30200, 30210, 30220, 30230, 30240, 30250,
        30260, 30270, 30280, 30290, 30300, 30310, 30320, 30330, 30350, 30360, 30370, 30380, 30390, 30430, 30500,
        30600, 30700, 30800, 31010, 31015, 31020, 31040, 31070, 31080, 32010, 32020, 32030, 32040, 32050, 32060,
        32070, 32080, 32090, 32100, 32110, 32120, 32130, 32140, 32150, 32160, 32170, 32180, 32190, 32200, 32210,
        32220, 32230, 32240, 32250, 32260, 32270, 32280, 32290, 32400, 32500, 32510, 32520, 33010, 33020, 33030,
        33050};
    return views;
}

const std::vector<int> &MailingViews()
{
    static const std::vector<int> views =
        With(With(ReportViews(), InvoiceViews()), {Schedule, WaitingList, WaitingListEntry, 10800, 20150, 20190});
    return views;
}

const std::vector<int> &ContactViews()
{
    static const std::vector<int> views =
        With(With(ClientViews(), AccountViews()), {PayorList, PayorRecord, DoctorList, DoctorRecord, OtherContactList,
                                                   OtherContactRecord, ContactLogs, 11150, 11151, 10300, 10400, 10500,
                                                   10600, 21160, 21190});
    return views;
}

std::vector<int> ExportRights(int AModuleID)
{
    const std::span<const int> rights = KalmoraExportRights(AModuleID);
    return std::vector<int>(rights.begin(), rights.end());
}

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
    return With(AViews, std::vector<int>(AExtra));
}

} // namespace KalmoraScreens

namespace KalmoraServerAccessLocal {

TKalmoraAccess Entry(TKalmoraFunctionKind AKind, std::vector<TKalmoraRight> ARights, const char *AReason = nullptr)
{
    TKalmoraAccess a;
    a.Kind = AKind;
    a.Rights = std::move(ARights);
    a.Reason = AReason;
    return a;
}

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

TKalmoraAccess ReadRight(const std::vector<int> &AModules)
{
    return Entry(TKalmoraFunctionKind::Read, Modules(AModules, KalmoraRightBits::Access));
}

TKalmoraAccess ReadAny(std::initializer_list<TKalmoraRight> ARights)
{
    return Entry(TKalmoraFunctionKind::Read, ARights);
}

TKalmoraAccess WriteRight(std::initializer_list<int> AModules, int AMask)
{
    return WriteRight(std::vector<int>(AModules), AMask);
}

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
    a.LocationParam = ALocationParam;
    return a;
}

TKalmoraAccess TableRead(const QString &ATable)
{
    TKalmoraAccess a = Entry(TKalmoraFunctionKind::Read, {});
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

TKalmoraAccess TKalmoraAccess::OrNewRecord(const char *AIDParam, std::initializer_list<TKalmoraRight> ANew) const
{
    TKalmoraAccess a = *this;
    a.Resolve = [param = QString::fromLatin1(AIDParam), added = std::vector<TKalmoraRight>(ANew),
                 own = Resolve](TKalmoraServer &AServer, const TSOARequest &ARequest,
                                const TKalmoraServerSession &ASession) -> std::optional<std::vector<TKalmoraRight>> {
        std::vector<TKalmoraRight> rights;
        if (own) {
            const std::optional<std::vector<TKalmoraRight>> resolved = own(AServer, ARequest, ASession);
            if (!resolved)
                return std::nullopt;
            rights = *resolved;
        }
        for (const TSOAParam &p : ARequest.Params)
            if (p.Name.compare(param, Qt::CaseInsensitive) == 0 && VarToInt(p.Value) <= 0)
                rights.insert(rights.end(), added.begin(), added.end());
        return rights;
    };
    return a;
}

TKalmoraAccess ResolvedRight(TKalmoraFunctionKind AKind, TKalmoraRightResolver AResolve, const char *AReason)
{
    TKalmoraAccess a = Entry(AKind, {}, AReason);
    a.Resolve = std::move(AResolve);
    return a;
}
