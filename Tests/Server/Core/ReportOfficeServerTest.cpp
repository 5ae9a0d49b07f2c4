// The report office rule, over every report function of the registry: a user
// whose right holds at some offices but not all runs each report for "All
// Locations" as its options screen sends it (-1, or no office where the
// function takes none) and for each of his offices. Each run is served and
// shows the rows of his offices only: a third office without rows is his as
// well, so his run for all offices answers what his own office's run answers,
// and nothing of the office where he holds no right.
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"

#include "SOADataStream.h"
#include "SOAPool.h"
#include "Variants.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>

namespace ReportOfficeServerTestLocal {

class ReportOffices : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    TSOAConnectionPool Pool;
    int Own = 0, Other = 0, Third = 0, User = 0;
    QString Token;
    TServerFunctionValues Values;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Own = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
        Other = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM LOCATIONS")).toInt();
        ASSERT_NE(Own, Other) << "the demo has two offices";
        Third = Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        User = Server.AddUser(QStringLiteral("oneoffice"), QStringLiteral("One#Office2026"), QString(), Own);
        ActivateLocalPool(Pool, Server.Port());
        SignIn();
        Values = DemoFunctionValues(Server);
        Values.insert(QStringLiteral("USERID"), User);
        Values.insert(QStringLiteral("SECURITYUSERID"), User);
    }

    void SignIn()
    {
        TSOARequest r;
        r.Service = QStringLiteral("SERVICE_SECURITY");
        r.Func = QStringLiteral("Login");
        r.Args = {QStringLiteral("oneoffice"), QStringLiteral("One#Office2026"), QStringLiteral("127.0.0.1"), Own,
                  QDateTime::currentDateTime(), 2};
        Token = Pool.Call(r).NewToken;
        ASSERT_FALSE(Token.isEmpty());
    }

    // The user's rights become the report's (the first of each group), at
    // AOffices only; false when the entry needs none.
    bool GrantAt(const QList<int> &AOffices, const TKalmoraAccess &AAccess, const TSOARequest &ARequest)
    {
        Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE USER_ID = ?"), {User});
        TKalmoraServerSession session;
        session.UserID = User;
        session.LocationID = Own;
        const std::optional<TKalmoraServer::TRightGroups> groups = Server.CallRights(AAccess, ARequest, session);
        if (!groups)
            return false;
        for (int office : AOffices)
            for (const std::vector<TKalmoraRight> &group : *groups)
                if (!group.empty())
                    Server.SetPrivilege(User, office, group.front().Module,
                                        group.front().Mask & ~KalmoraRightBits::AnyOf);
        return true;
    }

    TSOAReply Send(TSOARequest ARequest)
    {
        TKalmoraServerSession session;
        if (!Server.FindSession(Token, session))
            SignIn();
        ARequest.Token = Token;
        return Pool.Call(ARequest);
    }
};

// The request with its office parameter (when it sends one) set to AOffice.
TSOARequest AtOffice(TSOARequest ARequest, const char *AParam, int AOffice)
{
    for (TSOAParam &p : ARequest.Params)
        if (AParam && p.Name.compare(QLatin1String(AParam), Qt::CaseInsensitive) == 0)
            p.Value = AOffice;
    return ARequest;
}

bool SendsOffice(const TSOARequest &ARequest, const char *AParam)
{
    for (const TSOAParam &p : ARequest.Params)
        if (AParam && p.Name.compare(QLatin1String(AParam), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The rows of an answer that name AOffice in an office column.
int RowsOfOffice(const TSOAReply &AReply, int AOffice)
{
    if (AReply.ResultStream.isEmpty())
        return 0;
    static const QRegularExpression office(QStringLiteral("^(SERVICE|BILLING)?LOCATION_ID$"),
                                           QRegularExpression::CaseInsensitiveOption);
    try {
        TSOADataStreamReader rows(AReply.ResultStream);
        QList<int> columns;
        for (qsizetype i = 0; i < rows.Fields().size(); ++i)
            if (office.match(rows.Fields()[i].Name).hasMatch())
                columns << int(i);
        int found = 0;
        QVariantList values(rows.Fields().size());
        while (rows.NextRow(values.data()))
            for (int c : std::as_const(columns))
                if (VarToInt(values[c]) == AOffice) {
                    ++found;
                    break;
                }
        return found;
    } catch (const ESOAError &) {
        return 0; // not a result set (a file, a template)
    }
}

} // namespace ReportOfficeServerTestLocal

using namespace ReportOfficeServerTestLocal;

TEST_F(ReportOffices, EveryReportServesAUserOfSomeOfficesForAllOfficesAndEachOfHisWithHisOfficesRowsOnly)
{
    QStringList faults;
    QSet<QString> covered, live, runs;
    QStringList unanswered; // refused for the arguments made up here, not for a right
    int narrowed = 0;
    // Run with the demo's records chosen, and with every choice of a record
    // left at "All" as the options screens send it: a report narrowed to one
    // client or provider may hold no row of the other office to leave out.
    TServerFunctionValues every = Values;
    for (auto it = every.begin(); it != every.end(); ++it)
        if (it.key().endsWith(QLatin1String("ID")) && it.key() != QLatin1String("ID")
            && !QStringList{QStringLiteral("QUEUEID"), QStringLiteral("BATCHID"), QStringLiteral("SECURITYUSERID"),
                            QStringLiteral("REPORTID")}
                    .contains(it.key()))
            it.value() = -1;
    for (const QString &key : Server.FunctionKeys()) {
        if (SkippedFunctions().contains(key))
            continue;
        const qsizetype dot = key.indexOf(QLatin1Char('.'));
        const TKalmoraAccess access = Server.FunctionAccess(key.left(dot), key.mid(dot + 1));
        if (access.Kind != TKalmoraFunctionKind::Report || access.SessionOnly())
            continue;
        for (const auto &[chosen, values] : {std::pair{QStringLiteral(""), &Values},
                                             std::pair{QStringLiteral(", every record"), &every}})
        for (TSOARequest::TKind kind : {TSOARequest::rkCall, TSOARequest::rkQuery}) {
            TServerFunctionArguments args = FunctionArguments(key, *values);
            const TSOARequest asSent = FunctionRequest(key, Token, args, kind);
            try {
                if (!GrantAt({Own}, access, asSent))
                    continue;
            } catch (const Exception &) {
                continue; // the call names nothing the entry knows: an argument check
            }
            const QString function = key + (kind == TSOARequest::rkQuery ? QStringLiteral(" (query)") : QString());
            const QString name = function + chosen;
            runs << name;
            // What his own office shows: the rows each other run must answer.
            const TSOAReply own = Send(AtOffice(asSent, access.LocationParam, Own));
            if (RightsRefusal(own)) {
                faults << name + QStringLiteral(" at his office: ") + own.ErrorText;
                continue;
            }
            const auto check = [&](const QString &AWhat, const TSOAReply &AReply) {
                if (RightsRefusal(AReply))
                    faults << name + QStringLiteral(" %1: ").arg(AWhat) + AReply.ErrorText;
                else if (const int rows = RowsOfOffice(AReply, Other); rows > 0)
                    faults << name + QStringLiteral(" %1: %2 rows of the other office").arg(AWhat).arg(rows);
                else if (AReply.Ok != own.Ok || AReply.ResultStream != own.ResultStream || AReply.Value != own.Value)
                    faults << name + QStringLiteral(" %1: answers other than his own office (%2 / %3)")
                                         .arg(AWhat, AReply.ErrorText, own.ErrorText);
                else
                    return true;
                return false;
            };
            const bool one = check(QStringLiteral("for all offices, right at one"),
                                   Send(AtOffice(asSent, access.LocationParam, -1)));
            GrantAt({Own, Third}, access, asSent);
            const bool several = check(QStringLiteral("for all offices, right at two of three"),
                                       Send(AtOffice(asSent, access.LocationParam, -1)));
            if (SendsOffice(asSent, access.LocationParam)) {
                check(QStringLiteral("at his office, right at two of three"),
                      Send(AtOffice(asSent, access.LocationParam, Own)));
                if (const TSOAReply third = Send(AtOffice(asSent, access.LocationParam, Third)); RightsRefusal(third))
                    faults << name + QStringLiteral(" at his third office: ") + third.ErrorText;
                narrowed += one && several && own.Ok;
            }
            // The control: a user of all three offices is answered the other
            // office's rows as well, so "nothing of it" above was not for
            // want of rows to leave out.
            GrantAt({Own, Other, Third}, access, asSent);
            const TSOAReply all = Send(AtOffice(asSent, access.LocationParam, -1));
            if (RightsRefusal(all))
                faults << name + QStringLiteral(" for all offices, right at all three: ") + all.ErrorText;
            else if (all.Ok && own.Ok && (all.ResultStream != own.ResultStream || all.Value != own.Value))
                live << function;
            if (!own.Ok)
                unanswered << name;
            covered << key;
        }
    }
    QStringList unseen;
    for (const QString &name : std::as_const(runs))
        if (!name.contains(u',') && !live.contains(name))
            unseen << name;
    unseen.sort();
    std::printf("[          ] %d report functions (%d runs) for all offices and each office of a user of two of three "
                "(%d narrowed by an office parameter); %d calls of them answer a user of all three offices more than "
                "his, the other office's rows left out for him; %d answer the same, the demo holding no row of the "
                "other office they list: %s\n",
                int(covered.size()), int(runs.size()), narrowed, int(live.size()), int(unseen.size()),
                qPrintable(unseen.join(u' ')));
    // Those runs compare two refusals only: the report screens' own runs, with
    // the options they send, are ReportHeaderOffices' test.
    std::printf("[          ] %d runs refused for their made-up arguments (not for a right): %s\n",
                int(unanswered.size()), qPrintable(unanswered.join(u' ')));
    EXPECT_GT(covered.size(), 100);
    EXPECT_GT(narrowed, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(u'\n').toStdString();
}

// A user of both offices who chooses one gets what a user of that office
// alone gets: each report that takes an office shows the rows of the office
// chosen, never those of his other office.
TEST_F(ReportOffices, AReportAtTheOfficeChosenAnswersAsForAUserOfThatOfficeAlone)
{
    QStringList faults;
    int compared = 0;
    for (const QString &key : Server.FunctionKeys()) {
        if (SkippedFunctions().contains(key))
            continue;
        const qsizetype dot = key.indexOf(QLatin1Char('.'));
        const TKalmoraAccess access = Server.FunctionAccess(key.left(dot), key.mid(dot + 1));
        if (access.Kind != TKalmoraFunctionKind::Report || access.SessionOnly())
            continue;
        const TServerFunctionArguments args = FunctionArguments(key, Values);
        for (TSOARequest::TKind kind : {TSOARequest::rkCall, TSOARequest::rkQuery}) {
            const TSOARequest asSent = FunctionRequest(key, Token, args, kind);
            if (!SendsOffice(asSent, access.LocationParam))
                continue;
            try {
                if (!GrantAt({Own}, access, asSent))
                    continue;
            } catch (const Exception &) {
                continue;
            }
            const QString name = key + (kind == TSOARequest::rkQuery ? QStringLiteral(" (query)") : QString());
            const TSOARequest atOwn = AtOffice(asSent, access.LocationParam, Own);
            const TSOAReply alone = Send(atOwn);
            GrantAt({Own, Other}, access, asSent);
            const TSOAReply both = Send(atOwn);
            if (const int rows = RowsOfOffice(both, Other); rows > 0)
                faults << name + QStringLiteral(": %1 rows of the other office").arg(rows);
            else if (both.Ok != alone.Ok || both.ResultStream != alone.ResultStream || both.Value != alone.Value)
                faults << name + QStringLiteral(": answers other than for a user of the office alone (%1 / %2)")
                                     .arg(both.ErrorText, alone.ErrorText);
            compared += alone.Ok;
        }
    }
    std::printf("[          ] %d report functions at the office chosen compared\n", compared);
    EXPECT_GT(compared, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(u'\n').toStdString();
}

// The office he chose is checked as chosen: the other office is refused in
// the words of the options screen, under the report's title even where its
// entry names none; his own office and all offices are served, and so are
// the reports that take no office. A user who holds the right nowhere is
// refused every run.
TEST_F(ReportOffices, AReportIsRefusedAtAnOfficeWithoutTheRightAndForAllOfficesOnlyWhereItHoldsNowhere)
{
    const auto query = [&](const char *AFunc, QList<TSOAParam> AParams) {
        TSOARequest q;
        q.Kind = TSOARequest::rkQuery;
        q.Service = QStringLiteral("SERVICE_REPORT");
        q.Func = QString::fromLatin1(AFunc);
        q.Statement = QLatin1Char('@') + q.Func;
        q.Params = AParams;
        return Send(q);
    };
    const auto at = [&](const char *AFunc, int AOffice) {
        QList<TSOAParam> params =
            FunctionArguments(QStringLiteral("SERVICE_REPORT.") + QLatin1String(AFunc), Values).Params;
        params.removeIf([](const TSOAParam &p) { return p.Name.compare(QLatin1String("LocationID"), Qt::CaseInsensitive) == 0; });
        params << TSOAParam{QStringLiteral("LocationID"), 0, AOffice};
        return params;
    };
    const QDate today = QDate::currentDate();
    const QList<TSOAParam> period{{QStringLiteral("StartDate"), 0, today.addDays(-30)},
                                  {QStringLiteral("EndDate"), 0, today},
                                  {QStringLiteral("ProviderID"), 0, -1}};
    const auto payroll = [&](const char *AFunc) {
        QList<TSOAParam> params = period;
        if (QLatin1String(AFunc) != QLatin1String("Timesheet"))
            params << TSOAParam{QStringLiteral("HoursInPayPeriod"), 0, 80};
        return query(AFunc, params);
    };
    const struct
    {
        const char *Func;
        const char *Refusal;
    } offices[] = {
        {"UnbilledServicesBatches", "You are not allowed to access Unbilled Services report at %1."},
        {"PatientFallOffByClientName", "You are not allowed to access Patient Fall-Off report at %1."},
    };
    for (const auto &c : offices) {
        EXPECT_EQ(query(c.Func, at(c.Func, Other)).ErrorText, QString::fromLatin1(c.Refusal).arg("this location"));
        EXPECT_EQ(query(c.Func, at(c.Func, -1)).ErrorText, QString::fromLatin1(c.Refusal).arg("any location"));
    }
    for (const char *func : {"Payroll", "PayrollExp", "Timesheet"})
        EXPECT_TRUE(RightsRefusal(payroll(func))) << func;
    for (int right : {30310, 30330, 30090, 30190})
        for (int office : {Own, Third})
            Server.SetPrivilege(User, office, right, KalmoraRightBits::Access);
    for (const auto &c : offices)
        for (int office : {Own, Third, -1}) {
            const TSOAReply reply = query(c.Func, at(c.Func, office));
            EXPECT_TRUE(reply.Ok) << c.Func << " at " << office << ": " << reply.ErrorText.toStdString();
        }
    for (const char *func : {"Payroll", "PayrollExp", "Timesheet"}) {
        const TSOAReply reply = payroll(func);
        EXPECT_TRUE(reply.Ok) << func << ": " << reply.ErrorText.toStdString();
    }
}

// A biller of both offices who runs the receivables at one office sees that
// office's invoices alone, as a biller of that office alone does.
TEST_F(ReportOffices, TheReceivablesAtOneOfficeListThatOfficesInvoicesWhateverOfficesTheBillerHolds)
{
    const auto invoices = [&](int AOffice) {
        const auto query = [&](const char *AFunc, const QList<TSOAParam> &AParams) {
            TSOARequest q;
            q.Kind = TSOARequest::rkQuery;
            q.Service = QStringLiteral("SERVICE_REPORT");
            q.Func = QString::fromLatin1(AFunc);
            q.Statement = QLatin1Char('@') + q.Func;
            q.Params = AParams;
            return Send(q);
        };
        const TSOAReply batches = query("ARBatches", {{QStringLiteral("QueueID"), 0, 77},
                                                      {QStringLiteral("AsOfDate"), 0, QDate::currentDate().addYears(1)},
                                                      {QStringLiteral("LocationID"), 0, AOffice}});
        EXPECT_TRUE(batches.Ok) << batches.ErrorText.toStdString();
        QStringList numbers;
        const int count = [&] {
            TSOADataStreamReader rows(batches.ResultStream);
            QVariantList values(rows.Fields().size());
            return rows.NextRow(values.data()) ? VarToInt(values.value(0)) : 0;
        }();
        for (int batch = 1; batch <= count; ++batch) {
            const TSOAReply page = query("AccountsReceivableByInvoice",
                                         {{QStringLiteral("QueueID"), 0, 77}, {QStringLiteral("BatchID"), 0, batch}});
            EXPECT_TRUE(page.Ok) << page.ErrorText.toStdString();
            TSOADataStreamReader rows(page.ResultStream);
            qsizetype at = -1;
            for (qsizetype i = 0; i < rows.Fields().size(); ++i)
                if (rows.Fields()[i].Name.compare(QLatin1String("INVOICE_NUMBER"), Qt::CaseInsensitive) == 0)
                    at = i;
            QVariantList values(rows.Fields().size());
            while (rows.NextRow(values.data()))
                if (at >= 0 && !VarToStr(values[at]).isEmpty())
                    numbers << VarToStr(values[at]);
        }
        numbers.sort();
        return numbers;
    };
    Server.SetPrivilege(User, Own, 30010, KalmoraRightBits::Access);
    const QStringList alone = invoices(Own);
    Server.SetPrivilege(User, Other, 30010, KalmoraRightBits::Access);
    EXPECT_EQ(invoices(Own), alone);
    const QStringList other = invoices(Other);
    EXPECT_TRUE(other.contains(QStringLiteral("95301"))) << other.join(u' ').toStdString(); // the fund's $88 invoice
    for (const QString &number : other)
        EXPECT_FALSE(alone.contains(number)) << number.toStdString();
}

// A report counted into a queue by one call and read batch by batch by the
// next: run for all offices by a biller of two offices of three, the queue
// holds the unbilled services of his offices alone, what his own office's run
// holds; a biller of every office queues the other office's as well.
TEST_F(ReportOffices, UnbilledServicesForAllOfficesQueueTheServicesOfHisOfficesOnly)
{
    const auto query = [&](const char *AFunc, const QList<TSOAParam> &AParams) {
        TSOARequest q;
        q.Kind = TSOARequest::rkQuery;
        q.Service = QStringLiteral("SERVICE_REPORT");
        q.Func = QString::fromLatin1(AFunc);
        q.Statement = QLatin1Char('@') + q.Func;
        q.Params = AParams;
        return Send(q);
    };
    int queue = 80;
    // The service of each row queued, sorted.
    const auto unbilled = [&](int AOffice) {
        ++queue;
        const QDate today = QDate::currentDate();
        const TSOAReply batches = query("UnbilledServicesBatches", {{QStringLiteral("QueueID"), 0, queue},
                                                                   {QStringLiteral("AsOfDate"), 0, today},
                                                                   {QStringLiteral("UpUntilDate"), 0, today},
                                                                   {QStringLiteral("PriorToDate"), 0, QDate(1900, 1, 1)},
                                                                   {QStringLiteral("LocationID"), 0, AOffice}});
        EXPECT_TRUE(batches.Ok) << batches.ErrorText.toStdString();
        QStringList services;
        const int count = [&] {
            TSOADataStreamReader rows(batches.ResultStream);
            QVariantList values(rows.Fields().size());
            return rows.NextRow(values.data()) ? VarToInt(values.value(0)) : 0;
        }();
        for (int batch = 1; batch <= count; ++batch) {
            const TSOAReply page =
                query("UnbilledServices", {{QStringLiteral("QueueID"), 0, queue}, {QStringLiteral("BatchID"), 0, batch}});
            EXPECT_TRUE(page.Ok) << page.ErrorText.toStdString();
            TSOADataStreamReader rows(page.ResultStream);
            qsizetype at = -1;
            for (qsizetype i = 0; i < rows.Fields().size(); ++i)
                if (rows.Fields()[i].Name.compare(QLatin1String("SERVICETRANSACTION_ID"), Qt::CaseInsensitive) == 0)
                    at = i;
            QVariantList values(rows.Fields().size());
            while (rows.NextRow(values.data()))
                if (at >= 0)
                    services << VarToStr(values[at]);
        }
        services.sort();
        return services;
    };
    for (int office : {Own, Third})
        Server.SetPrivilege(User, office, 30090, KalmoraRightBits::Access);
    const QStringList own = unbilled(Own);
    EXPECT_FALSE(own.isEmpty());
    EXPECT_EQ(unbilled(-1).join(u' '), own.join(u' '));
    Server.SetPrivilege(User, Other, 30090, KalmoraRightBits::Access);
    const QStringList every = unbilled(-1);
    EXPECT_GT(every.size(), own.size()) << "the other office has unbilled services of its own";
}

// Reports whose filters pass the office choice on themselves, run over the
// year before today as their options screens send them: for all offices a
// user of two of three gets what his own office's run answers, while a user
// of all three gets the other office's rows as well (so there were rows to
// leave out).
TEST_F(ReportOffices, TheJournalsLedgerTrailAndBillingSheetsForAllOfficesLeaveOutTheOfficeWithoutHisRight)
{
    const QDate today = QDate::currentDate(), yearBack = today.addYears(-1);
    const auto ids = [](std::initializer_list<const char *> ANames) {
        QList<TSOAParam> params;
        for (const char *name : ANames)
            params << TSOAParam{QString::fromLatin1(name), 0, -1};
        return params;
    };
    const QList<TSOAParam> period{{QStringLiteral("StartDate"), 0, yearBack}, {QStringLiteral("EndDate"), 0, today}};
    const QList<TSOAParam> byService{{QStringLiteral("DateType"), 0, 1}};
    const QList<TSOAParam> journal =
        period + byService
        + QList<TSOAParam>{{QStringLiteral("StartFrom"), 0, yearBack}, {QStringLiteral("EndTo"), 0, today},
                           {QStringLiteral("PayorRange"), 0, 3}, {QStringLiteral("PaymentMethodStyleID"), 0, 3},
                           {QStringLiteral("ShowReversalsOnly"), 0, QStringLiteral("N")},
                           {QStringLiteral("PaymentDesc"), 0, QString()},
                           {QStringLiteral("ShowDeletedPayments"), 0, QStringLiteral("N")},
                           {QStringLiteral("ShowUserAndStamp"), 0, QStringLiteral("N")}}
        + ids({"PayorID", "ClientID", "LedgerAccountID", "PaymentMethodID", "ProviderID", "CollectionStatusID", "DivisionID",
               "NetworkID", "ZoneID", "UserID"});
    const QList<TSOAParam> invoices =
        period + byService + ids({"PayorID", "ClientID", "InvoiceStyleID", "ProviderID", "DivisionID", "ZoneID", "UserID"});
    const QList<TSOAParam> ledger = period + byService + ids({"LedgerAccountID", "ZoneID", "UserID"});
    const QList<TSOAParam> sheets{{QStringLiteral("ProduceFrom"), 0, yearBack},
                                  {QStringLiteral("ProduceTo"), 0, today},
                                  {QStringLiteral("ShowOrder"), 0, 0},
                                  {QStringLiteral("ClientID"), 0, -1},
                                  {QStringLiteral("ResourceID"), 0, -1}};
    const struct
    {
        const char *Func;
        QList<TSOAParam> Params;
    } reports[] = {
        {"InvoiceJournal", invoices},
        {"InvoiceJournalFeeType", invoices},
        {"PaymentJournal", journal},
        {"PaymentJournalSummaryByMethod", journal},
        {"GeneralLedgerPostingAuditTrail", ledger},
        {"GeneralLedgerPostingAuditTrailAccounts", ledger},
        {"BillingSheetsAppts", sheets},
    };
    for (const auto &r : reports) {
        SCOPED_TRACE(r.Func);
        const auto at = [&](int AOffice) {
            TSOARequest q;
            q.Kind = TSOARequest::rkQuery;
            q.Service = QStringLiteral("SERVICE_REPORT");
            q.Func = QString::fromLatin1(r.Func);
            q.Statement = QLatin1Char('@') + q.Func;
            q.Params = r.Params;
            q.Params << TSOAParam{QStringLiteral("LocationID"), 0, AOffice};
            if (QByteArray(r.Func) != "BillingSheetsAppts")
                q.Params << TSOAParam{QStringLiteral("SecurityUserID"), 0, User};
            return q;
        };
        const TKalmoraAccess access = Server.FunctionAccess(QStringLiteral("SERVICE_REPORT"), QString::fromLatin1(r.Func));
        ASSERT_TRUE(GrantAt({Own, Third}, access, at(-1)));
        const TSOAReply own = Send(at(Own)), all = Send(at(-1));
        ASSERT_TRUE(own.Ok) << own.ErrorText.toStdString();
        ASSERT_TRUE(all.Ok) << all.ErrorText.toStdString();
        EXPECT_EQ(all.ResultStream, own.ResultStream) << "all offices answered other rows than his own office";
        GrantAt({Own, Other, Third}, access, at(-1));
        const TSOAReply every = Send(at(-1));
        ASSERT_TRUE(every.Ok) << every.ErrorText.toStdString();
        EXPECT_NE(every.ResultStream, own.ResultStream) << "the other office holds no row this report lists";
    }
}

// Task status takes no office and timesheet status takes the sign-in office:
// both list the tasks, days and timesheets of his offices only, and the
// office chosen leaves out another office's timesheet of the same provider.
TEST_F(ReportOffices, TaskAndTimesheetStatusListOnlyTheOfficesOfHisRight)
{
    const QDate today = QDate::currentDate(), yearBack = today.addYears(-1);
    const QString recently = today.addDays(-3).toString(Qt::ISODate);
    for (int office : {Own, Other}) {
        const int incident =
            Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT WHERE BILLINGLOCATION_ID = ? AND COALESCE(DELETED, "
                                         "'N') <> 'Y' AND DISCHARGE_DATE IS NULL"),
                          {office})
                .toInt();
        ASSERT_GT(incident, 0) << office;
        Server.Exec(QStringLiteral("UPDATE INCIDENT SET CONTACT_DATE = NULL WHERE ID = ?"), {incident});
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT_TASK (INCIDENT_ID, TASK_ID, TASK_DATE, APPLICABLE, TASK_COMMENT) "
                                   "VALUES (?, (SELECT MIN(ID) FROM TASK), ?, 'Y', 'Done')"),
                    {incident, recently});
        // The same provider keeps a timesheet at each office, on days of its own.
        Server.Exec(QStringLiteral("INSERT INTO TIMESHEET_HEADER (ID, LOCATION_ID, TIMESHEET_DATE, PROVIDER_ID, START_TIME, "
                                   "STOP_TIME, INTERVAL, STATUS) VALUES ((SELECT COALESCE(MAX(ID), 0) + 1 FROM "
                                   "TIMESHEET_HEADER), ?, ?, 221, 480, 1020, 15, 'F')"),
                    {office, today.addDays(office == Own ? -8 : -9).toString(Qt::ISODate)});
    }
    const auto request = [&](const char *AFunc, int AOffice) {
        TSOARequest q;
        q.Kind = TSOARequest::rkQuery;
        q.Service = QStringLiteral("SERVICE_REPORT");
        q.Func = QString::fromLatin1(AFunc);
        q.Statement = QLatin1Char('@') + q.Func;
        if (q.Func == QLatin1String("TaskStatus"))
            q.Params = {{QStringLiteral("TaskID"), 0, -1},
                        {QStringLiteral("TaskTypeID"), 0, 1},
                        {QStringLiteral("StartDate"), 0, yearBack},
                        {QStringLiteral("EndDate"), 0, today},
                        {QStringLiteral("ExcludeDischargedPatients"), 0, QStringLiteral("N")},
                        {QStringLiteral("DivisionID"), 0, -1},
                        {QStringLiteral("ContactFrom"), 0, yearBack},
                        {QStringLiteral("ContactTo"), 0, today}};
        else
            q.Params = {{QStringLiteral("StartDate"), 0, yearBack},   {QStringLiteral("EndDate"), 0, today},
                        {QStringLiteral("ProviderID"), 0, -1},        {QStringLiteral("StatusFlag"), 0, QStringLiteral("*")},
                        {QStringLiteral("LocationID"), 0, AOffice},   {QStringLiteral("ActionID"), 0, 30300},
                        {QStringLiteral("UserID"), 0, User}};
        return q;
    };
    const struct
    {
        const char *Func;
        bool TakesOffice;
    } reports[] = {{"TaskStatus", false}, {"TimesheetStatus", true}};
    for (const auto &r : reports) {
        SCOPED_TRACE(r.Func);
        const TKalmoraAccess access = Server.FunctionAccess(QStringLiteral("SERVICE_REPORT"), QString::fromLatin1(r.Func));
        const auto answer = [&](const QList<int> &AHeld, int AOffice) {
            EXPECT_TRUE(GrantAt(AHeld, access, request(r.Func, AOffice)));
            const TSOAReply reply = Send(request(r.Func, AOffice));
            EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
            return reply.ResultStream;
        };
        // A user of his first office alone is answered what he is for all of his.
        const QByteArray own = answer({Own}, r.TakesOffice ? Own : -1);
        EXPECT_EQ(answer({Own, Third}, -1), own) << "his offices answered rows of the office without his right";
        const QByteArray every = answer({Own, Other, Third}, -1);
        EXPECT_NE(every, own) << "a user of all three offices got no more than one of the first (the other office's "
                                 "rows shown to him, or none to leave out)";
        if (r.TakesOffice)
            EXPECT_EQ(answer({Own, Other, Third}, Own), own) << "his office answered another office's timesheet";
    }
}
