// One user fills nothing the others need: the records he holds locked and
// the IDs his lists queue are bounded over all his sessions, what a session
// held goes a few minutes after its connection dropped (not at the session's
// timeout), and reading a timesheet stores one day of an existing provider
// at most. Each as the demo's users call the server, rows compared before
// and after.
#include "../ServerFixture.h"

#include "Catalogue/KalmoraServices.h"
#include "DateUtils.h"
#include "Variants.h"

#include <QDate>
#include <QDateTime>

namespace FairShareServerTestLocal {

const QString Security = QStringLiteral("SERVICE_SECURITY");
const QString Operation = QStringLiteral("SERVICE_OPERATION");
const QString Schedule = QStringLiteral("SERVICE_SCHEDULE");
constexpr int NoteEditor = 10016;
// The bounds of the ID lists a user's screens queue ("BeginQueue"): one list,
// and every list of his sessions together.
constexpr int QueueIDsPerCall = 100000;
constexpr int QueueIDsPerUser = 250000;
constexpr int QueueIDsOnServer = 1000000;

// A granted lock answers no holder.
bool Granted(const TSOAReply &AReply)
{
    return AReply.Ok && VarToStr(AReply.Value).isEmpty();
}

QString IDList(int ACount)
{
    QStringList ids;
    ids.reserve(ACount);
    for (int i = 1; i <= ACount; ++i)
        ids << QString::number(i);
    return ids.join(QLatin1Char(','));
}

} // namespace FairShareServerTestLocal

class FairShareServer : public TDemoSignedInTest
{
protected:
    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        TDemoSignedInTest::SetUp();
    }

    QList<std::pair<QString, QString>> Users() const override
    {
        return {{QStringLiteral("admin"), QStringLiteral("admin")},
                {QStringLiteral("cadams"), QStringLiteral("Claire#2026")},
                {QStringLiteral("dprice"), QStringLiteral("Dana#2026")},
                {QStringLiteral("maria"), QStringLiteral("Maria#2026")},
                {QStringLiteral("jpatel"), QStringLiteral("Jay#2026")}};
    }

    TSOAReply Call(const QString &AToken, const QString &AService, const QString &AFunc, const QVariantList &AArgs)
    {
        TSOARequest r;
        r.Service = AService;
        r.Func = AFunc;
        r.Token = AToken;
        r.Args = AArgs;
        return Pool.Call(r);
    }

    // A read with named parameters, as a screen opens it.
    TSOAReply Query(const QString &AToken, const QString &AService, const QString &AFunc,
                    const QList<std::pair<const char *, QVariant>> &AParams)
    {
        TSOARequest r;
        r.Kind = TSOARequest::rkQuery;
        r.Service = AService;
        r.Func = AFunc;
        r.Statement = QLatin1Char('@') + AFunc;
        r.Token = AToken;
        for (const auto &[name, value] : AParams)
            r.Params.append(TSOAParam{QString::fromLatin1(name), ftUnknown, value});
        return Pool.Call(r);
    }

    // Another session of the user, signed in beside the fixture's.
    QString SecondSession(const QString &AUser, const QString &APassword)
    {
        const TSOAReply r = Call(QString(), FairShareServerTestLocal::Security, QStringLiteral("Login"),
                                 {AUser, APassword, QStringLiteral("127.0.0.1"), Office, QDateTime::currentDateTime(), 2});
        EXPECT_FALSE(r.NewToken.isEmpty()) << r.ErrorText.toStdString();
        return r.NewToken;
    }

    TSOAReply LockNote(const QString &AToken, int ARecord)
    {
        return Call(AToken, FairShareServerTestLocal::Security, QStringLiteral("LockProcess"),
                    {FairShareServerTestLocal::NoteEditor, ARecord, QDateTime::currentDateTime()});
    }

    int Rows(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds).toInt(); }
    int LocksOf(const char *AUser)
    {
        return Rows(QStringLiteral("SELECT COUNT(*) FROM PROCESS_LOCKS WHERE USER_ID = (SELECT ID FROM KALMORA_USERS "
                                   "WHERE NAME = ?)"),
                    {QString::fromLatin1(AUser)});
    }
};

// A clinician locks note after note from two sessions: past the bound every
// lock is refused and nothing is written. His connections drop, and a few
// minutes later (not at the session's timeout) the note's author saves his
// own note through the note's dataset as the editor does, which the other
// clinician's lock refused until then. The clinician's session lasts, with
// nothing held.
TEST_F(FairShareServer, OneUsersLocksAreBoundedAndGoAFewMinutesAfterHisConnectionDrops)
{
    // Every client in her view: a note out of it is not hers to lock at all (ClientScopeServerTest).
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_CLIENTS = 'N' WHERE NAME = 'dprice'"));
    using namespace FairShareServerTestLocal;
    const QString clinician = Tokens.value(QStringLiteral("dprice"));
    const QString second = SecondSession(QStringLiteral("dprice"), QStringLiteral("Dana#2026"));
    ASSERT_TRUE(Granted(LockNote(clinician, 903)));
    for (int record = 1; record < TKalmoraServer::MaxLocksPerUser; ++record) {
        const TSOAReply r = LockNote(record % 2 ? second : clinician, 100000 + record);
        ASSERT_TRUE(Granted(r)) << record << ' ' << r.ErrorText.toStdString();
    }
    QByteArray before = DatabaseHash(Server);
    for (const QString &token : {clinician, second}) {
        const TSOAReply past = LockNote(token, 200000);
        EXPECT_FALSE(past.Ok) << "a lock past the bound is refused, never granted";
    }
    EXPECT_EQ(DatabaseHash(Server), before);
    EXPECT_EQ(LocksOf("dprice"), TKalmoraServer::MaxLocksPerUser);
    EXPECT_TRUE(Granted(LockNote(clinician, 903))) << "a lock he holds is his again";
    ASSERT_GT(VarToInt(Call(second, Operation, QStringLiteral("BeginQueue"), {QStringLiteral("101,102,103")}).Value), 0);

    // The author, on his own client.
    TKalmoraAppTransportClient author;
    author.Start(QStringLiteral("localhost"), Server.Port());
    author.Login(QStringLiteral("cadams"), QStringLiteral("Claire#2026"), Office, 2);
    ASSERT_FALSE(author.Session().isEmpty());
    const auto save = [&](const QString &AText) {
        std::unique_ptr<TDataSet> note(author.OpenQuery(QStringLiteral("SERVICE_DOCUMENTATION"),
                                                        QStringLiteral("PROGRESSNOTE_DETAIL"), {QStringLiteral("ID")}, {903}));
        note->First();
        note->Edit();
        note->FieldByName(QStringLiteral("SUBJECTIVE_TEXT"))->SetAsString(AText);
        note->Post();
        author.ApplyChange(QStringLiteral("SERVICE_DOCUMENTATION.PROGRESSNOTE_DETAIL"), note.get());
    };
    const auto text = [&] { return Server.Scalar(QStringLiteral("SELECT SUBJECTIVE_TEXT FROM PROGRESS_NOTE WHERE ID = 903")); };
    const QVariant written = text();
    before = DatabaseHash(Server);
    EXPECT_ANY_THROW(save(QStringLiteral("Walks without stiffness.")));
    EXPECT_EQ(DatabaseHash(Server), before);
    EXPECT_EQ(text(), written);

    // Both of his sessions fall silent: no call, no messaging heartbeat.
    Server.AdvanceClock(TKalmoraServer::DroppedConnectionSeconds + 60);
    EXPECT_NO_THROW(save(QStringLiteral("Walks without stiffness.")));
    EXPECT_EQ(text().toString(), QStringLiteral("Walks without stiffness."));
    EXPECT_EQ(LocksOf("dprice"), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ID_QUEUES WHERE SESSION_ID IN (SELECT ID FROM KALMORA_SESSIONS "
                                  "WHERE TOKEN IN (?, ?))"),
                   {clinician, second}),
              0);
    // Back, he works on with the room he had.
    EXPECT_TRUE(Call(clinician, Security, QStringLiteral("Heartbeat"), {}).Ok);
    for (int record = 1; record <= TKalmoraServer::MaxLocksPerUser; ++record)
        ASSERT_TRUE(Granted(LockNote(clinician, 300000 + record))) << record;
}

// The IDs of every list a user's sessions queue count together: a list that
// would take him past his bound is refused from any of his sessions, another
// user's lists are his own, and an ended list gives its room back.
TEST_F(FairShareServer, TheIDsOfAUsersQueuesCountTogetherAgainstHisBound)
{
    using namespace FairShareServerTestLocal;
    static_assert(2 * QueueIDsPerCall <= QueueIDsPerUser && 3 * QueueIDsPerCall > QueueIDsPerUser);
    const QString first = Tokens.value(QStringLiteral("dprice"));
    const QString second = SecondSession(QStringLiteral("dprice"), QStringLiteral("Dana#2026"));
    const QString list = IDList(QueueIDsPerCall);
    const auto begin = [&](const QString &AToken) {
        return VarToInt(Call(AToken, Operation, QStringLiteral("BeginQueue"), {list}).Value);
    };
    const int queue = begin(first);
    ASSERT_GT(queue, 0);
    ASSERT_GT(begin(second), 0);
    const QByteArray before = DatabaseHash(Server);
    EXPECT_LT(begin(first), 0);
    EXPECT_LT(begin(second), 0);
    EXPECT_EQ(DatabaseHash(Server), before);
    EXPECT_GT(begin(Tokens.value(QStringLiteral("cadams"))), 0);
    Call(first, Operation, QStringLiteral("EndQueue"), {queue});
    EXPECT_GT(begin(second), 0);
}

// Five users who hold no right queue all they may: once the server's room is
// taken, each user still gets his even share of it and no more, so the last
// of them is held to his share and a clinician who works with his screens
// still queues his list. Their room comes back when they sign out.
TEST_F(FairShareServer, UsersWithoutRightsCannotShutOthersOutOfTheQueues)
{
    using namespace FairShareServerTestLocal;
    static_assert(4 * QueueIDsPerUser == QueueIDsOnServer);
    const QString full = IDList(QueueIDsPerCall), half = IDList(QueueIDsPerCall / 2);
    const auto begin = [&](const QString &AToken, const QString &AList) {
        return VarToInt(Call(AToken, Operation, QStringLiteral("BeginQueue"), {AList}).Value);
    };
    QStringList idle;
    for (int i = 1; i <= 5; ++i) {
        const QString name = QStringLiteral("idle%1").arg(i);
        Server.AddUser(name, QStringLiteral("Idle#2026"), name, Office);
        idle << SecondSession(name, QStringLiteral("Idle#2026"));
    }
    for (int i = 0; i < 4; ++i)
        for (const QString *list : {&full, &full, &half})
            ASSERT_GT(begin(idle[i], *list), 0) << i;
    // The room is taken: the fifth gets a fifth of it, not a list more.
    EXPECT_GT(begin(idle[4], full), 0);
    EXPECT_GT(begin(idle[4], full), 0);
    const QStringList sessions{QStringLiteral("KALMORA_SESSIONS"), QStringLiteral("ID_QUEUES")};
    const auto queued = [&] { return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM ID_QUEUES")).toLongLong(); };
    const QByteArray before = DatabaseHash(Server, sessions);
    const qlonglong queuedBefore = queued();
    EXPECT_LT(begin(idle[4], half), 0);
    EXPECT_EQ(DatabaseHash(Server, sessions), before);
    EXPECT_LE(queued(), queuedBefore);
    // The clinician's list of his own, up to his sixth of the room.
    const QString clinician = Tokens.value(QStringLiteral("cadams"));
    EXPECT_GT(begin(clinician, full), 0);
    EXPECT_LT(begin(clinician, full), 0);
    // They sign out: their room is everyone's again.
    for (const QString &token : idle)
        Call(token, Security, QStringLiteral("Logout"), {});
    EXPECT_GT(begin(clinician, full), 0);
}

// "TIME_SHEET" makes the day's timesheet when it has none: only for a
// provider that exists, and only within the day's minutes (a block every 15
// minutes), however the call is sent; new hours for it stay within the day.
// The timesheet screen's own read makes the day.
TEST_F(FairShareServer, ReadingATimesheetStoresOneDayOfAnExistingProviderAtMost)
{
    using namespace FairShareServerTestLocal;
    const QString admin = Tokens.value(QStringLiteral("admin"));
    const QDate day = QDate::currentDate().addYears(2);
    const auto open = [&](int AProvider, int AStart, int AStop) {
        return Query(admin, Schedule, QStringLiteral("TIME_SHEET"),
                     {{"ProviderID", AProvider},
                      {"ScheduleDate", QVariant(day.startOfDay())},
                      {"StartTime", AStart},
                      {"StopTime", AStop},
                      {"UserID", Rows(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'"))}});
    };
    const struct
    {
        const char *What;
        int Provider, Start, Stop;
    } refused[] = {
        {"a provider that does not exist", 987654, 480, 600},
        {"a client, not a provider", 101, 480, 600},
        {"the hours of many days", 221, 0, 600000},
        {"hours before the day", 221, -600000, 600},
        {"hours past midnight", 221, 1200, 1500},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.What);
        const QByteArray before = DatabaseHash(Server);
        EXPECT_FALSE(open(c.Provider, c.Start, c.Stop).Ok);
        EXPECT_EQ(DatabaseHash(Server), before);
    }
    const TSOAReply made = open(221, 480, 600);
    ASSERT_TRUE(made.Ok) << made.ErrorText.toStdString();
    const int header = Rows(QStringLiteral("SELECT ID FROM TIMESHEET_HEADER WHERE PROVIDER_ID = 221 AND TIMESHEET_DATE = ?"),
                            {IsoDateText(day)});
    ASSERT_GT(header, 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ?"), {header}), 8);
    const QByteArray before = DatabaseHash(Server);
    const TSOAReply adjusted =
        Call(admin, Schedule, QStringLiteral("AdjustTimeSheet"), {header, 480, 600000, QStringLiteral("N")});
    EXPECT_EQ(VarToInt(adjusted.Value), 0) << adjusted.ErrorText.toStdString();
    EXPECT_EQ(DatabaseHash(Server), before);
}
