// The report office rule, over every report function of the registry: a user
// whose right holds at one office of two runs each report for "All
// Locations" as its options screen sends it (-1, or no office where the
// function takes none). Each is served, checked at his login office as the
// screen checks it, and shows exactly the rows it shows for his own office:
// nothing of the office where he holds no right.
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"

#include "SOADataStream.h"
#include "SOAPool.h"
#include "Variants.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace ReportOfficeServerTestLocal {

class ReportOffices : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    TSOAConnectionPool Pool;
    int Own = 0, Other = 0, User = 0;
    QString Token;
    TServerFunctionValues Values;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Own = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
        Other = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM LOCATIONS")).toInt();
        ASSERT_NE(Own, Other) << "the demo has two offices";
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
    // his own office only; false when the entry needs none.
    bool GrantAtOwnOffice(const TKalmoraAccess &AAccess, const TSOARequest &ARequest)
    {
        Server.Exec(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE USER_ID = ?"), {User});
        TKalmoraServerSession session;
        session.UserID = User;
        session.LocationID = Own;
        const std::optional<TKalmoraServer::TRightGroups> groups = Server.CallRights(AAccess, ARequest, session);
        if (!groups)
            return false;
        for (const std::vector<TKalmoraRight> &group : *groups)
            if (!group.empty())
                Server.SetPrivilege(User, Own, group.front().Module, group.front().Mask & ~KalmoraRightBits::AnyOf);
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

TEST_F(ReportOffices, EveryReportForAllOfficesServesAUserOfOneOfficeHisOfficesRowsOnly)
{
    QStringList faults;
    int served = 0, narrowed = 0;
    for (const QString &key : Server.FunctionKeys()) {
        if (SkippedFunctions().contains(key))
            continue;
        const qsizetype dot = key.indexOf(QLatin1Char('.'));
        const TKalmoraAccess access = Server.FunctionAccess(key.left(dot), key.mid(dot + 1));
        if (access.Kind != TKalmoraFunctionKind::Report || access.SessionOnly())
            continue;
        TServerFunctionArguments args = FunctionArguments(key, Values);
        for (TSOARequest::TKind kind : {TSOARequest::rkCall, TSOARequest::rkQuery}) {
            const TSOARequest asSent = FunctionRequest(key, Token, args, kind);
            try {
                if (!GrantAtOwnOffice(access, asSent))
                    continue;
            } catch (const Exception &) {
                continue; // the call names nothing the entry knows: an argument check
            }
            const QString name = key + (kind == TSOARequest::rkQuery ? QStringLiteral(" (query)") : QString());
            const TSOAReply all = Send(AtOffice(asSent, access.LocationParam, -1));
            if (RightsRefusal(all)) {
                faults << name + QStringLiteral(": ") + all.ErrorText;
                continue;
            }
            ++served;
            if (const int rows = RowsOfOffice(all, Other); rows > 0)
                faults << name + QStringLiteral(": %1 rows of the other office").arg(rows);
            const TSOAReply own = Send(AtOffice(asSent, access.LocationParam, Own));
            if (all.Ok != own.Ok || all.ResultStream != own.ResultStream || all.Value != own.Value)
                faults << name + QStringLiteral(": all offices answer other than his own office (%1 / %2)")
                                     .arg(all.ErrorText, own.ErrorText);
            else if (all.Ok && SendsOffice(asSent, access.LocationParam))
                ++narrowed;
        }
    }
    EXPECT_GT(served, 150);
    EXPECT_GT(narrowed, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(u'\n').toStdString();
}

// The office he chose is checked as chosen: the other office is refused in
// the words of the options screen, his own served; the reports that take no
// office run where he signed in.
TEST_F(ReportOffices, AReportIsCheckedAtTheOfficeChosenOrWhereTheUserSignedIn)
{
    for (int right : {30310, 30330, 30090})
        Server.SetPrivilege(User, Own, right, KalmoraRightBits::Access);
    const auto query = [&](const char *AFunc, QList<TSOAParam> AParams) {
        TSOARequest q;
        q.Kind = TSOARequest::rkQuery;
        q.Service = QStringLiteral("SERVICE_REPORT");
        q.Func = QString::fromLatin1(AFunc);
        q.Statement = QLatin1Char('@') + q.Func;
        q.Params = AParams;
        return Send(q);
    };
    const auto at = [&](int AOffice) {
        QList<TSOAParam> params =
            FunctionArguments(QStringLiteral("SERVICE_REPORT.UnbilledServicesBatches"), Values).Params;
        params.removeIf([](const TSOAParam &p) { return p.Name.compare(QLatin1String("LocationID"), Qt::CaseInsensitive) == 0; });
        params << TSOAParam{QStringLiteral("LocationID"), 0, AOffice};
        return params;
    };
    EXPECT_EQ(query("UnbilledServicesBatches", at(Other)).ErrorText,
              QStringLiteral("You are not allowed to access Unbilled Services report at this location."));
    for (int office : {Own, -1}) {
        const TSOAReply reply = query("UnbilledServicesBatches", at(office));
        EXPECT_TRUE(reply.Ok) << office << ": " << reply.ErrorText.toStdString();
    }
    const QDate today = QDate::currentDate();
    const QList<TSOAParam> period{{QStringLiteral("StartDate"), 0, today.addDays(-30)},
                                  {QStringLiteral("EndDate"), 0, today},
                                  {QStringLiteral("ProviderID"), 0, -1}};
    for (const char *func : {"Payroll", "PayrollExp", "Timesheet"}) {
        QList<TSOAParam> params = period;
        if (QLatin1String(func) != QLatin1String("Timesheet"))
            params << TSOAParam{QStringLiteral("HoursInPayPeriod"), 0, 80};
        const TSOAReply reply = query(func, params);
        EXPECT_TRUE(reply.Ok) << func << ": " << reply.ErrorText.toStdString();
    }
}
