// Whose services the demo's staff post, change and remove, asked of the
// development server with the program's own requests: a clinician posts his
// own provider's services and no other provider's (a new one at any amount,
// its charge lines, a credit line or a split on a posted one, its commit,
// its change and removal, the service row itself); the biller posts every
// provider's at the price, without credit lines; the front desk posts what
// an arriving appointment stands for. A note of another provider takes the
// right to other providers' notes for its text and its services. Every
// refusal leaves every row as it was.
#include "../ServerFixture.h"
#include "ServerFunctionArguments.h"
#include "Core/KalmoraServerDB.h"
#include "SOADataStream.h"
#include "Variants.h"

#include <QDate>
#include <sqlite3.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

namespace PostingRightsServerTestLocal {

// The functions that write services, their charge lines or splits under the
// posting rights: each is a road of the clinician's test below.
const QStringList PostingCalls = {
    QStringLiteral("SERVICE_OPERATION.CREATETRANSACTION"),     QStringLiteral("SERVICE_OPERATION.CREATETRANSACTIONFEE"),
    QStringLiteral("SERVICE_OPERATION.CREATESPLITINFO"),       QStringLiteral("SERVICE_OPERATION.UPDATETRANSACTIONSTATISTIC"),
    QStringLiteral("SERVICE_OPERATION.COMMITTRANSACTION"),     QStringLiteral("SERVICE_OPERATION.COMMITTRANSACTIONS"),
    QStringLiteral("SERVICE_OPERATION.UPDATETRANSACTION"),     QStringLiteral("SERVICE_OPERATION.DELETETRANSACTION"),
    QStringLiteral("SERVICE_OPERATION.DELETETRANSACTIONS"),    QStringLiteral("SERVICE_OPERATION.DELETEBATCHTRANSACTION"),
    QStringLiteral("SERVICE_OPERATION.ROLLBACKTRANSACTIONS"),  QStringLiteral("SERVICE_OPERATION.COMMITPQRSFUNCTRANSACTIONS"),
    QStringLiteral("SERVICE_OPERATION.APPLYINTERESTS"),        QStringLiteral("SERVICE_DOCUMENTATION.CREATENOTEFEE"),
    QStringLiteral("SERVICE_HOUSEKEEPING.DELETERECORD"),
};

// The other functions that write those rows, and why no posting right is theirs.
const QHash<QString, const char *> &NotPosting()
{
    static const QHash<QString, const char *> reasons = {
        {QStringLiteral("SERVICE_OPERATION.TRANSFERBALANCE"),
         "moves what a charge line owes to another party: the service, its amount and its provider stay"},
        {QStringLiteral("SERVICE_OPERATION.DELETETRANSFERS"),
         "takes such a transfer back to the line it came from: the service, its amount and its provider stay"},
        {QStringLiteral("SERVICE_OPERATION.SETSERVICECOMMENTS"),
         "the account's comment on a service and its claim attachment flag, which the account views write for any "
         "service they show (the screens ask no posting right for it)"},
    };
    return reasons;
}

class PostingRights : public TDemoSignedInTest
{
protected:
    static inline const QString Operation = QStringLiteral("SERVICE_OPERATION");
    static inline const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");
    // Demo services of a provider no demo user is: 5302 posted for $45, a
    // pending one made here; and his note.
    static constexpr int PostedService = 5302;
    static constexpr int PendingService = 2100000001, PendingBatch = 2100000002;
    static constexpr int OthersNote = 2100000011;
    int OwnProvider = 0, OtherProvider = 0, Incident = 0, Fee = 0;

    QList<std::pair<QString, QString>> Users() const override
    {
        return {{QStringLiteral("maria"), QStringLiteral("Maria#2026")},
                {QStringLiteral("cadams"), QStringLiteral("Claire#2026")},
                {QStringLiteral("jpatel"), QStringLiteral("Jay#2026")},
                {QStringLiteral("admin"), QStringLiteral("admin")}};
    }

    void SetUp() override
    {
        TDemoSignedInTest::SetUp();
        OwnProvider = Scalar("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE NAME = 'cadams'").toInt();
        OtherProvider = Scalar("SELECT PROVIDER_ID FROM SERVICE_TRANSACTION WHERE ID = ?", {PostedService}).toInt();
        Incident = Scalar("SELECT INCIDENT_ID FROM SERVICE_TRANSACTION WHERE ID = ?", {PostedService}).toInt();
        Fee = Scalar("SELECT MIN(ID) FROM FEE WHERE COALESCE(IS_PACKAGE, 'N') <> 'Y'").toInt();
        ASSERT_GT(OwnProvider, 0);
        ASSERT_GT(OtherProvider, 0);
        ASSERT_NE(OwnProvider, OtherProvider);
        ASSERT_GT(Incident, 0);
        // Another provider's service entered but not yet committed, and his
        // note not yet signed (his as provider and co-provider: a note with
        // either unset is open to the editor's edit right).
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                                   "PROVIDER_ID, AMOUNT, AMOUNT_4, BATCH_ID, BATCH_COMMITTED) VALUES (?, ?, DATE('now'), "
                                   "?, 'Therapeutic exercise', ?, '60.00', '60.00', ?, 'N')"),
                    {PendingService, Incident, Fee, OtherProvider, PendingBatch});
        Server.Exec(
            QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, CO_PROVIDERID, "
                           "STATUS_PRIMARY, NOTE_STATUS, SUBJECTIVE_TEXT) VALUES (?, ?, DATE('now'), ?, ?, 'I', 'I', "
                           "'As he wrote it.')"),
            {OthersNote, Incident, OtherProvider, OtherProvider});
    }

    QVariant Scalar(const char *ASql, const QVariantList &ABinds = {})
    {
        return Server.Scalar(QString::fromLatin1(ASql), ABinds);
    }

    void Grant(const char *AUser, int AModule, int AMask)
    {
        Server.SetPrivilege(Scalar("SELECT ID FROM KALMORA_USERS WHERE NAME = ?", {QString::fromLatin1(AUser)}).toInt(),
                            Office, AModule, AMask);
    }

    TSOAReply Call(const QString &AUser, const QString &AService, const char *AFunc, const QVariantList &AArgs)
    {
        TSOARequest r;
        r.Service = AService;
        r.Func = QString::fromLatin1(AFunc);
        r.Args = AArgs;
        r.Token = Tokens.value(AUser);
        Called << (r.Service + QLatin1Char('.') + r.Func).toUpper();
        return Pool.Call(r);
    }
    QSet<QString> Called;

    // "CreateTransaction" as the service entry sends it.
    QVariantList NewService(int AProvider, const QString &AAmount, int AAppointment = -1, int AIncident = 0) const
    {
        QVariantList v(36);
        v[0] = -1;
        v[1] = AIncident > 0 ? AIncident : Incident;
        v[2] = QDate::currentDate();
        v[3] = Fee;
        v[4] = QStringLiteral("Therapeutic exercise");
        v[5] = AProvider;
        v[6] = -1;
        v[7] = 30;
        v[8] = v[9] = v[10] = 1;
        v[11] = v[12] = v[22] = v[23] = v[27] = v[28] = AAmount;
        v[17] = v[18] = QStringLiteral("N");
        v[19] = AAppointment;
        v[20] = -1;
        v[31] = PendingBatch + 1;
        v[32] = v[33] = v[34] = -1;
        v[35] = QString();
        return v;
    }

    static QVariantList ChargeLine(int AService, int AParty, const QString &AAmount)
    {
        return {AService, AParty, AAmount, AAmount, 1, 1, 0, 0, -1, QStringLiteral("N"), AAmount, AAmount,
                QStringLiteral("N"), -1};
    }

    // A save of one row as the screens send it: (field, value before, value after).
    TSOAReply Save(const QString &AUser, const QString &AService, const char *AFunc, const char *ATable,
                   const QList<std::tuple<const char *, QVariant, QVariant>> &AFields, TUpdateStatus AKind)
    {
        TSOAChangeSet set;
        set.TableName = QString::fromLatin1(ATable);
        set.KeyFields = QStringLiteral("ID");
        TSOAChange c;
        c.Kind = AKind;
        for (const auto &[name, before, after] : AFields) {
            const QString field = QString::fromLatin1(name);
            set.Fields.append({field, after.typeId() == QMetaType::Int ? ftInteger : ftString, 0,
                               set.TableName + QLatin1Char('.') + field, field == QLatin1String("ID"), false});
            c.OriginalValues << before;
            c.Values << after;
        }
        set.Changes.push_back(c);
        TSOARequest r;
        r.Kind = TSOARequest::rkResolve;
        r.Service = AService;
        r.Func = QString::fromLatin1(AFunc);
        r.Token = Tokens.value(AUser);
        r.Changes = SOAEncodeChanges(set);
        return Pool.Call(r);
    }

    // The main office charges 2% interest on invoices 30 days overdue, to
    // this provider: Emily Dawson's line of 26 October is overdue.
    void ChargeInterestTo(int AProvider)
    {
        Server.Exec(QStringLiteral("UPDATE LOCATION SET INTEREST_RATE = '2', INTEREST_DUEDAYS = 30, INTEREST_FEEID = ?, "
                                   "INTEREST_MINIMUM_CHARGE = '0', INTEREST_PROVIDERID = ? WHERE ID = 1"),
                    {Fee, AProvider});
    }

    // An appointment booked in another provider's column for an incident,
    // as the book charges it on arrival.
    std::tuple<int, int, int> OthersAppointment()
    {
        int appointment = 0, incident = 0, provider = 0;
        Server.Run([&](QSqlDatabase &db) {
            QSqlQuery r = SQLExec(db, QStringLiteral("SELECT A.ID, A.INCIDENT_ID, R.PROVIDER_ID FROM APPOINTMENT A JOIN "
                                                     "RESOURCE R ON R.ID = A.RESOURCE_ID WHERE A.INCIDENT_ID > 0 AND "
                                                     "R.PROVIDER_ID > 0 AND R.PROVIDER_ID <> ? ORDER BY A.ID LIMIT 1"),
                                  {OwnProvider});
            if (r.next())
                std::tie(appointment, incident, provider) = std::tuple{r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt()};
        });
        return {appointment, incident, provider};
    }
};

} // namespace PostingRightsServerTestLocal

using PostingRightsServerTestLocal::NotPosting;
using PostingRightsServerTestLocal::PostingCalls;
using PostingRightsServerTestLocal::PostingRights;

// Each road a clinician without the rights to other providers' services (and
// to amounts) and to other providers' notes took to another provider's
// services and note: every one refused, no row changed. The account view's
// own writes (update, delete, the service row) are asked with the right to
// edit and delete on the client's account, so that only the provider stands
// in the way.
TEST_F(PostingRights, AClinicianTouchesNoOtherProvidersServiceOrNote)
{
    Grant("cadams", 10012, 0x8000 | 7);
    const int paragraph = Scalar("SELECT MIN(PARAGRAPH_ID) FROM PARAGRAPH_FEE WHERE FEE_ID > 0").toInt();
    ASSERT_GT(paragraph, 0);
    const QString cadams = QStringLiteral("cadams");
    Grant("cadams", 20011, 0x8000);
    Grant("cadams", 22700, 0x8000);
    ChargeInterestTo(OtherProvider);
    const struct
    {
        const char *What;
        std::function<TSOAReply()> Send;
    } roads[] = {
        {"a new service for another provider at $9,999",
         [&] {
             return Call(cadams, Operation, "CreateTransaction", NewService(OtherProvider, QStringLiteral("9999.00")));
         }},
        {"a charge line of another provider's pending service",
         [&] {
             return Call(cadams, Operation, "CreateTransactionFee",
                         ChargeLine(PendingService, 112, QStringLiteral("60.00")));
         }},
        {"the commit of another provider's service",
         [&] {
             return Call(cadams, Operation, "CommitTransaction", {PendingService, QStringLiteral("Y"), 0});
         }},
        {"the commit of another provider's batch",
         [&] {
             return Call(cadams, Operation, "CommitTransactions", {PendingBatch, QStringLiteral("Y"), 0});
         }},
        {"a -$45 credit line on another provider's posted service",
         [&] {
             return Call(cadams, Operation, "CreateTransactionFee",
                         ChargeLine(PostedService, 112, QStringLiteral("-45.00")));
         }},
        {"a split to himself on another provider's posted service",
         [&] {
             return Call(cadams, Operation, "CreateSplitInfo",
                         {PostedService, OwnProvider, QStringLiteral("45.00"), QStringLiteral("45.00")});
         }},
        {"statistics of another provider's service",
         [&] {
             return Call(cadams, Operation, "UpdateTransactionStatistic", {PendingService, QStringLiteral("1")});
         }},
        {"the details of another provider's service",
         [&] {
             return Call(cadams, Operation, "UpdateTransaction",
                         {PendingService, QStringLiteral("Mine now"), OwnProvider, -1, -1, QStringLiteral("N"),
                          QStringLiteral("N"), QString(), QString(), QString(), QString(), QStringLiteral("Y")});
         }},
        {"the removal of another provider's service",
         [&] { return Call(cadams, Operation, "DeleteTransaction", {PendingService}); }},
        {"the removal of another provider's services from the account",
         [&] {
             return Call(cadams, Operation, "DeleteTransactions",
                         {QStringLiteral("%1,%2").arg(PendingService).arg(PostedService)});
         }},
        {"the removal of another provider's batch",
         [&] { return Call(cadams, Operation, "DeleteBatchTransaction", {PendingBatch}); }},
        {"the roll-back of another provider's batch",
         [&] { return Call(cadams, Operation, "RollbackTransactions", {PendingBatch}); }},
        {"the quality-measure commit of another provider's batch",
         [&] { return Call(cadams, Operation, "CommitPQRSFuncTransactions", {PendingBatch}); }},
        {"interest charged as another provider's service",
         [&] {
             return Call(cadams, Operation, "ApplyInterests", {QDate::currentDate(), QString()});
         }},
        {"the removal of another provider's service as a record",
         [&] {
             return Call(cadams, QStringLiteral("SERVICE_HOUSEKEEPING"), "DeleteRecord",
                         {QStringLiteral("TBL_TRANSACTION"), PendingService});
         }},
        {"the service row saved with his own description",
         [&] {
             return Save(cadams, Operation, "TRANSACTION", "SERVICE_TRANSACTION",
                         {{"ID", PendingService, PendingService},
                          {"DESCRIPTION", QStringLiteral("Therapeutic exercise"), QStringLiteral("Mine now")}},
                         usModified);
         }},
        {"the service row handed to himself",
         [&] {
             return Save(cadams, Operation, "TRANSACTION", "SERVICE_TRANSACTION",
                         {{"ID", PendingService, PendingService}, {"PROVIDER_ID", OtherProvider, OwnProvider}},
                         usModified);
         }},
        {"the service row deleted",
         [&] {
             return Save(cadams, Operation, "TRANSACTION", "SERVICE_TRANSACTION",
                         {{"ID", PendingService, PendingService}}, usDeleted);
         }},
        {"the text of another provider's unsigned note",
         [&] {
             return Save(cadams, Documentation, "PROGRESSNOTE_DETAIL", "PROGRESS_NOTE",
                         {{"ID", OthersNote, OthersNote},
                          {"SUBJECTIVE_TEXT", QStringLiteral("As he wrote it."), QStringLiteral("Rewritten.")}},
                         usModified);
         }},
        {"a paragraph's services added to another provider's note",
         [&] {
             return Call(cadams, Documentation, "CreateNoteFee", {OthersNote, paragraph, QStringLiteral("Y")});
         }},
        {"a service row inserted into another provider's note",
         [&] {
             return Save(cadams, Documentation, "PROGRESSNOTE_SERVICE", "PROGRESSNOTE_SERVICE",
                         {{"ID", QVariant(), 2100000021},
                          {"PROGRESSNOTE_ID", QVariant(), OthersNote},
                          {"FEE_ID", QVariant(), Fee}},
                         usInserted);
         }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.What);
        const QByteArray before = DatabaseHash(Server);
        const TSOAReply reply = road.Send();
        // The notes' refusal is the editor's own text ("You are not allow to ...").
        EXPECT_TRUE(RightsRefusal(reply) || (!reply.Ok && reply.ErrorText.contains(QLatin1String("not allow to"))))
            << (reply.Ok ? "answered" : reply.ErrorText.toStdString());
        EXPECT_EQ(DatabaseHash(Server), before);
    }
    for (const QString &call : PostingCalls)
        EXPECT_TRUE(Called.contains(call)) << call.toStdString() << " is no road here";
}

// Every function of the registry that, run as the administrator with the
// demo's values, writes a row of a service, its charge lines or its splits
// is a posting call (refused above to a clinician for another provider's
// services) or says why it takes no posting right.
TEST_F(PostingRights, EveryFunctionThatWritesServicesIsAPostingCallOrSaysWhyNot)
{
    static const std::set<std::string> serviceTables = {"SERVICE_TRANSACTION", "TRANSACTION_FEE", "SERVICE_SPLITINFO"};
    struct TWritten
    {
        std::mutex Lock;
        bool Any = false;
    } written;
    const auto hook = [](void *AWritten, int, const char *, const char *ATable, sqlite3_int64) {
        if (serviceTables.count(QByteArray(ATable).toUpper().toStdString())) {
            auto *w = static_cast<TWritten *>(AWritten);
            const std::lock_guard lock(w->Lock);
            w->Any = true;
        }
    };
    ChargeInterestTo(OtherProvider);
    const int postedLine = Scalar("SELECT MIN(ID) FROM TRANSACTION_FEE WHERE TRANSACTION_ID = ?", {PostedService}).toInt();
    ASSERT_GT(postedLine, 0);
    // Each function is sent the demo's values, then every value naming the
    // pending service, its batch, a charge line, or today (and no option).
    const auto same = [](const QVariant &AValue) { return QVariantList(8, AValue); };
    const QList<QVariantList> named = {same(PendingService), same(PendingBatch), same(postedLine),
                                       QVariantList{QDate::currentDate(), QString()}};
    Server.Run([&](QSqlDatabase &db) { sqlite3_update_hook(SQLiteHandle(db), hook, &written); });
    const TServerFunctionValues values = DemoFunctionValues(Server);
    QString token = Tokens.value(QStringLiteral("admin"));
    QStringList writers;
    for (const QString &key : Server.FunctionKeys()) {
        const qsizetype dot = key.indexOf(QLatin1Char('.'));
        if (SkippedFunctions().contains(key)
            || Server.FunctionAccess(key.left(dot), key.mid(dot + 1)).Kind != TKalmoraFunctionKind::Write)
            continue;
        TServerFunctionArguments args = FunctionArguments(key, values);
        QList<QVariantList> rows = (args.ArgRows.isEmpty() ? QList<QVariantList>{args.Args} : args.ArgRows) + named;
        // A new service takes no ID for its day or its minutes: it is sent as the service entry sends it.
        if (key.compare(QLatin1String("SERVICE_OPERATION.CreateTransaction"), Qt::CaseInsensitive) == 0)
            rows << NewService(OtherProvider, QStringLiteral("60.00"));
        bool wrote = false;
        for (TSOARequest::TKind kind : {TSOARequest::rkCall, TSOARequest::rkQuery})
            for (const QVariantList &row : rows) {
                args.Args = row;
                // The pending service as it was, whatever the call before did.
                Server.Exec(QStringLiteral("INSERT OR IGNORE INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, "
                                           "FEE_ID, PROVIDER_ID, AMOUNT) VALUES (?, ?, DATE('now'), ?, ?, '60.00')"),
                            {PendingService, Incident, Fee, OtherProvider});
                Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET BATCH_ID = ?, BATCH_COMMITTED = 'N' WHERE ID = ?"),
                            {PendingBatch, PendingService});
                {
                    const std::lock_guard lock(written.Lock);
                    written.Any = false;
                }
                if (SendFunction(Pool, key, token, args, kind).ErrorCode == ESOAError::SessionGoneCode) {
                    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin")));
                    token = Tokens.value(QStringLiteral("admin"));
                }
                const std::lock_guard lock(written.Lock);
                wrote = wrote || written.Any;
            }
        if (wrote)
            writers << key.toUpper();
    }
    Server.Run([](QSqlDatabase &db) { sqlite3_update_hook(SQLiteHandle(db), nullptr, nullptr); });
    EXPECT_TRUE(writers.contains(QStringLiteral("SERVICE_OPERATION.CREATETRANSACTION"))) << "the run posts no service";
    QStringList unexplained;
    for (const QString &key : std::as_const(writers))
        if (!PostingCalls.contains(key) && !NotPosting().contains(key))
            unexplained << key;
    EXPECT_TRUE(unexplained.isEmpty()) << unexplained.join(QStringLiteral("\n")).toStdString();
}

// The same roads for his own provider's services and notes stay open, and
// so do another provider's with the rights to them: the biller enters any
// provider's service at its price, the front desk posts what an arriving
// appointment of another provider's column stands for, a clinician with the
// right to other providers' notes writes in one.
TEST_F(PostingRights, OwnServicesAndTheCallersThatPostForEveryProviderKeepWorking)
{
    // Every client in the clinician's view: what it leaves out is not written at all (ClientScopeServerTest).
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_CLIENTS = 'N' WHERE NAME = 'cadams'"));
    const QString cadams = QStringLiteral("cadams"), jpatel = QStringLiteral("jpatel"), maria = QStringLiteral("maria");
    const auto post = [&](const QString &AUser, const QVariantList &AService) {
        const TSOAReply created = Call(AUser, Operation, "CreateTransaction", AService);
        EXPECT_TRUE(created.Ok) << created.ErrorText.toStdString();
        const int service = created.Value.toInt();
        EXPECT_GT(service, 0);
        const TSOAReply line = Call(AUser, Operation, "CreateTransactionFee", ChargeLine(service, 112, QStringLiteral("60.00")));
        EXPECT_TRUE(line.Ok) << line.ErrorText.toStdString();
        return service;
    };
    const int own = post(cadams, NewService(OwnProvider, QStringLiteral("60.00")));
    const TSOAReply committed = Call(cadams, Operation, "CommitTransaction", {own, QStringLiteral("Y"), 0});
    EXPECT_TRUE(committed.Ok) << committed.ErrorText.toStdString();
    // His own batch's quality measures committed and rolled back, his own
    // service removed from the account, interest charged as his.
    Grant("cadams", 10012, 0x8000 | 7);
    Grant("cadams", 20011, 0x8000);
    Grant("cadams", 22700, 0x8000);
    QVariantList measures = NewService(OwnProvider, QStringLiteral("60.00"));
    measures[31] = PendingBatch + 2;
    const int measure = post(cadams, measures);
    for (const auto &[func, args] : {std::pair{"CommitPQRSFuncTransactions", QVariantList{PendingBatch + 2}},
                                     std::pair{"RollbackTransactions", QVariantList{PendingBatch + 2}},
                                     std::pair{"DeleteTransactions", QVariantList{QString::number(own)}}}) {
        const TSOAReply reply = Call(cadams, Operation, func, args);
        EXPECT_TRUE(reply.Ok) << func << ": " << reply.ErrorText.toStdString();
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID IN (?, ?)", {own, measure}).toInt(), 0);
    ChargeInterestTo(OwnProvider);
    const TSOAReply interest = Call(cadams, Operation, "ApplyInterests", {QDate::currentDate(), QString()});
    EXPECT_TRUE(interest.Ok) << interest.ErrorText.toStdString();
    EXPECT_GT(interest.Value.toInt(), 0);

    const int billed = post(jpatel, NewService(OtherProvider, QStringLiteral("60.00")));
    EXPECT_TRUE(Call(jpatel, Operation, "CommitTransaction", {billed, QStringLiteral("Y"), 0}).Ok);
    // The biller charges interest as any provider.
    Grant("jpatel", 22700, 0x8000);
    ChargeInterestTo(OtherProvider);
    const TSOAReply charged = Call(jpatel, Operation, "ApplyInterests", {QDate::currentDate().addDays(1), QString()});
    EXPECT_TRUE(charged.Ok) << charged.ErrorText.toStdString();
    EXPECT_GT(Scalar("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE PROVIDER_ID = ? AND SERVICE_DATE = ?",
                     {OtherProvider, QDate::currentDate().addDays(1).toString(Qt::ISODate)})
                  .toInt(),
              0);
    // A share above the service's amount, or a credit line, is a change of
    // amounts the biller may not make.
    const QByteArray before = DatabaseHash(Server);
    for (const char *amount : {"60.01", "-45.00"})
        EXPECT_TRUE(RightsRefusal(Call(jpatel, Operation, "CreateTransactionFee",
                                       ChargeLine(PendingService, 112, QLatin1String(amount)))))
            << amount;
    EXPECT_EQ(DatabaseHash(Server), before);
    // A posted service's lines change by editing it, for everyone.
    EXPECT_FALSE(Call(jpatel, Operation, "CreateTransactionFee", ChargeLine(billed, 112, QStringLiteral("0.00"))).Ok);

    const auto [appointment, incident, provider] = OthersAppointment();
    ASSERT_GT(appointment, 0);
    EXPECT_TRUE(RightsRefusal(Call(maria, Operation, "CreateTransaction", NewService(provider, QStringLiteral("60.00"), -1, incident))))
        << "no appointment: another provider's service";
    const int arrived = post(maria, NewService(provider, QStringLiteral("60.00"), appointment, incident));
    const TSOAReply batch = Call(maria, Operation, "CommitTransactions", {PendingBatch + 1, QStringLiteral("Y"), 0});
    EXPECT_TRUE(batch.Ok) << batch.ErrorText.toStdString();
    EXPECT_EQ(Scalar("SELECT BATCH_COMMITTED FROM SERVICE_TRANSACTION WHERE ID = ?", {arrived}).toString(), QStringLiteral("Y"));

    Grant("cadams", 21502, 0x8000);
    const TSOAReply written = Save(cadams, Documentation, "PROGRESSNOTE_DETAIL", "PROGRESS_NOTE",
                                   {{"ID", OthersNote, OthersNote},
                                    {"SUBJECTIVE_TEXT", QStringLiteral("As he wrote it."), QStringLiteral("Seen by Dr Kim.")}},
                                   usModified);
    EXPECT_TRUE(written.Ok) << written.ErrorText.toStdString();
    EXPECT_EQ(Scalar("SELECT SUBJECTIVE_TEXT FROM PROGRESS_NOTE WHERE ID = ?", {OthersNote}).toString(),
              QStringLiteral("Seen by Dr Kim."));
}
