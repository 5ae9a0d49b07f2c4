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
#include <functional>
#include <tuple>

namespace PostingRightsServerTestLocal {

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
                {QStringLiteral("jpatel"), QStringLiteral("Jay#2026")}};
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
        // note not yet signed.
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                                   "PROVIDER_ID, AMOUNT, AMOUNT_4, BATCH_ID, BATCH_COMMITTED) VALUES (?, ?, DATE('now'), "
                                   "?, 'Therapeutic exercise', ?, '60.00', '60.00', ?, 'N')"),
                    {PendingService, Incident, Fee, OtherProvider, PendingBatch});
        Server.Exec(QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, STATUS_PRIMARY, "
                                   "NOTE_STATUS, SUBJECTIVE_TEXT) VALUES (?, ?, DATE('now'), ?, 'I', 'I', 'As he wrote it.')"),
                    {OthersNote, Incident, OtherProvider});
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
        return Pool.Call(r);
    }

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
    Grant("cadams", 21200, 0x8000);
    const QString cadams = QStringLiteral("cadams");
    // Another incident of the same client, where a note may be moved.
    const int otherIncident = 2100000031;
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID) SELECT ?, CLIENT_ID FROM INCIDENT WHERE ID = ?"),
                {otherIncident, Incident});
    const struct
    {
        const char *What;
        std::function<TSOAReply()> Send;
    } roads[] = {
        {"another provider's note moved to another incident",
         [&] { return Call(cadams, Operation, "TransferProgressNote", {otherIncident, QString::number(OthersNote)}); }},
        {"a new service for another provider at $9,999",
         [&] { return Call(cadams, Operation, "CreateTransaction", NewService(OtherProvider, QStringLiteral("9999.00"))); }},
        {"a charge line of another provider's pending service",
         [&] { return Call(cadams, Operation, "CreateTransactionFee", ChargeLine(PendingService, 112, QStringLiteral("60.00"))); }},
        {"the commit of another provider's service",
         [&] { return Call(cadams, Operation, "CommitTransaction", {PendingService, QStringLiteral("Y"), 0}); }},
        {"the commit of another provider's batch",
         [&] { return Call(cadams, Operation, "CommitTransactions", {PendingBatch, QStringLiteral("Y"), 0}); }},
        {"a -$45 credit line on another provider's posted service",
         [&] { return Call(cadams, Operation, "CreateTransactionFee", ChargeLine(PostedService, 112, QStringLiteral("-45.00"))); }},
        {"a split to himself on another provider's posted service",
         [&] { return Call(cadams, Operation, "CreateSplitInfo", {PostedService, OwnProvider, QStringLiteral("45.00"),
                                                                 QStringLiteral("45.00")}); }},
        {"statistics of another provider's service",
         [&] { return Call(cadams, Operation, "UpdateTransactionStatistic", {PendingService, QStringLiteral("1")}); }},
        {"the details of another provider's service",
         [&] { return Call(cadams, Operation, "UpdateTransaction", {PendingService, QStringLiteral("Mine now"), OwnProvider,
                                                                   -1, -1, QStringLiteral("N"), QStringLiteral("N"),
                                                                   QString(), QString(), QString(), QString(),
                                                                   QStringLiteral("Y")}); }},
        {"the removal of another provider's service",
         [&] { return Call(cadams, Operation, "DeleteTransaction", {PendingService}); }},
        {"the removal of another provider's service as a record",
         [&] { return Call(cadams, QStringLiteral("SERVICE_HOUSEKEEPING"), "DeleteRecord",
                           {QStringLiteral("TBL_TRANSACTION"), PendingService}); }},
        {"the service row saved with his own description",
         [&] { return Save(cadams, Operation, "TRANSACTION", "SERVICE_TRANSACTION",
                           {{"ID", PendingService, PendingService},
                            {"DESCRIPTION", QStringLiteral("Therapeutic exercise"), QStringLiteral("Mine now")}},
                           usModified); }},
        {"the service row handed to himself",
         [&] { return Save(cadams, Operation, "TRANSACTION", "SERVICE_TRANSACTION",
                           {{"ID", PendingService, PendingService}, {"PROVIDER_ID", OtherProvider, OwnProvider}},
                           usModified); }},
        {"the service row deleted",
         [&] { return Save(cadams, Operation, "TRANSACTION", "SERVICE_TRANSACTION", {{"ID", PendingService, PendingService}},
                           usDeleted); }},
        {"the text of another provider's unsigned note",
         [&] { return Save(cadams, Documentation, "PROGRESSNOTE_DETAIL", "PROGRESS_NOTE",
                           {{"ID", OthersNote, OthersNote},
                            {"SUBJECTIVE_TEXT", QStringLiteral("As he wrote it."), QStringLiteral("Rewritten.")}},
                           usModified); }},
        {"a paragraph's services added to another provider's note",
         [&] { return Call(cadams, Documentation, "CreateNoteFee", {OthersNote, paragraph, QStringLiteral("Y")}); }},
        {"a service row inserted into another provider's note",
         [&] { return Save(cadams, Documentation, "PROGRESSNOTE_SERVICE", "PROGRESSNOTE_SERVICE",
                           {{"ID", QVariant(), 2100000021}, {"PROGRESSNOTE_ID", QVariant(), OthersNote},
                            {"FEE_ID", QVariant(), Fee}},
                           usInserted); }},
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
}

// The same roads for his own provider's services and notes stay open, and
// so do another provider's with the rights to them: the biller enters any
// provider's service at its price, the front desk posts what an arriving
// appointment of another provider's column stands for, a clinician with the
// right to other providers' notes writes in one.
TEST_F(PostingRights, OwnServicesAndTheCallersThatPostForEveryProviderKeepWorking)
{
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

    const int billed = post(jpatel, NewService(OtherProvider, QStringLiteral("60.00")));
    EXPECT_TRUE(Call(jpatel, Operation, "CommitTransaction", {billed, QStringLiteral("Y"), 0}).Ok);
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
                                    {"SUBJECTIVE_TEXT", QStringLiteral("As he wrote it."), QStringLiteral("Seen by Dr Adams.")}},
                                   usModified);
    EXPECT_TRUE(written.Ok) << written.ErrorText.toStdString();
    EXPECT_EQ(Scalar("SELECT SUBJECTIVE_TEXT FROM PROGRESS_NOTE WHERE ID = ?", {OthersNote}).toString(),
              QStringLiteral("Seen by Dr Adams."));
}
