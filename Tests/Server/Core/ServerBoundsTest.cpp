// No one caller stops the others: guesses of a password hold back only the
// address they come from, a call's work is bounded however long its ID list,
// idle connections from a few addresses leave a real client its slot, and
// stored files are bounded in size and kind.
#include "../ServerFixture.h"

#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerSignInGuard.h"
#include "ProcessBenchmarkSupport.h"
#include "SOALink.h"
#include "SOAProtocol.h"
#include "Seams.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ServerBoundsTestLocal {

const QString Security = QStringLiteral("SERVICE_SECURITY");

using KProcessBench::CallFrom;
using KProcessBench::LoginRequest;

} // namespace ServerBoundsTestLocal

// ---------------------------------------------------------------- sign-in

// While one address guesses the administrator's password, his own sign-ins
// from another address go through every time, slowed by a second at most;
// the guessing address stays held, even for the right password.
TEST_F(ServerTest, GuessesFromOneAddressNeverLockTheRightPasswordOutFromAnother)
{
    using namespace ServerBoundsTestLocal;
    TKalmoraSignInGuard &guard = Server.SignInGuard();
    guard.Settings.FreeFailures = 3;
    int waited = 0;
    TSeamOverride noted(SignInWaitSeam, std::function<void(int)>([&](int ASeconds) { waited += ASeconds; }));
    const auto signIn = [&](const char *AFrom, const char *APassword) {
        return !CallFrom(Server.Port(), AFrom, LoginRequest(QStringLiteral("admin"), QString::fromLatin1(APassword)))
                    .NewToken.isEmpty();
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 6; ++i)
            EXPECT_FALSE(signIn("127.0.0.2", "guess"));
        const int checks = Server.PasswordChecks();
        EXPECT_FALSE(signIn("127.0.0.2", "s3cret!"));
        EXPECT_EQ(Server.PasswordChecks(), checks) << "the guessing address is held: refused unchecked";
        waited = 0;
        EXPECT_TRUE(signIn("127.0.0.3", "s3cret!"));
        EXPECT_LE(waited, guard.Settings.HeldNameWaitSeconds);
    }
}

// ---------------------------------------------------------------- work per call

// A request's whole time on the database counts against the statement time
// limit, however it spreads its work: over many short statements of one job,
// or over many jobs. It is stopped with the clear error, and what it wrote
// in its transaction is gone.
TEST_F(ServerTest, TheStatementTimeLimitCoversTheWholeCall)
{
    using namespace ServerBoundsTestLocal;
    Server.Exec(QStringLiteral("CREATE TABLE BOUNDS_PROBE (ID INTEGER PRIMARY KEY)"));
    // Each statement counts to 20,000: a millisecond or two, far below the limit.
    const QString shortStatement = QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20000) SELECT COUNT(*) FROM c");
    Server.RegisterFunction(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("BoundsOneJob"),
                            [&](TKalmoraServer &s, TKalmoraServer::TCall &) {
                                RunInTransaction(s, [&](QSqlDatabase &db) {
                                    for (int i = 0; i < 400; ++i) {
                                        SQLExec(db, QStringLiteral("INSERT INTO BOUNDS_PROBE (ID) VALUES (?)"), {i});
                                        SQLScalar(db, shortStatement);
                                    }
                                });
                                return TSOAReply();
                            },
                            SessionWrite("a test's own function"));
    Server.RegisterFunction(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("BoundsManyJobs"),
                            [&](TKalmoraServer &s, TKalmoraServer::TCall &) {
                                for (int i = 0; i < 400; ++i)
                                    s.Scalar(shortStatement);
                                return TSOAReply();
                            },
                            SessionRead("a test's own function"));
    const QString token = CallFrom(Server.Port(), "127.0.0.1", LoginRequest(QStringLiteral("admin"), QStringLiteral("s3cret!")))
                              .NewToken;
    ASSERT_FALSE(token.isEmpty());
    Server.SetStatementTimeLimit(100);
    for (const char *func : {"BoundsOneJob", "BoundsManyJobs"}) {
        SCOPED_TRACE(func);
        TSOARequest r;
        r.Service = QStringLiteral("SERVICE_LOOKUP");
        r.Func = QLatin1String(func);
        r.Token = token;
        const TSOAReply reply = CallFrom(Server.Port(), "127.0.0.1", r);
        EXPECT_FALSE(reply.Ok);
        EXPECT_EQ(reply.ErrorText, StatementStoppedText());
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM BOUNDS_PROBE")).toInt(), 0);
    }
    // The next call has the whole limit again.
    Server.SetStatementTimeLimit(5000);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT 2")).toInt(), 2);
}

// An ID list of any length is one bound value wherever a call takes one:
// 260,000 IDs (more than this system's SQLite takes bound values) answer
// like the few that exist; a bind mark each failed after minutes of binding.
TEST(ServerBoundsDemo, IDListsOfAnyLengthAnswerLikeShortOnes)
{
    using namespace ServerBoundsTestLocal;
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
#ifdef KALMORA_SANITIZED
    // A sanitizer makes splitting and matching 260,000 IDs about ten times
    // slower, beyond a request's database time on a busy machine.
    server.SetStatementTimeLimit(60000);
#endif
    const QString admin =
        CallFrom(server.Port(), "127.0.0.1", LoginRequest(QStringLiteral("admin"), QStringLiteral("admin"))).NewToken;
    ASSERT_FALSE(admin.isEmpty());
    const auto padded = [](const QStringList &AIDs) {
        QStringList ids = AIDs;
        for (int n = 900000; ids.size() < 260000; ++n)
            ids << QString::number(n);
        return ids.join(QLatin1Char(','));
    };
    const auto call = [&](const char *AService, const char *AFunc, const QVariantList &AArgs) {
        TSOARequest r;
        r.Service = QLatin1String(AService);
        r.Func = QLatin1String(AFunc);
        r.Args = AArgs;
        r.Token = admin;
        const TSOAReply reply = CallFrom(server.Port(), "127.0.0.1", r);
        EXPECT_TRUE(reply.Ok) << AFunc << ": " << reply.ErrorText.toStdString();
        return reply.Value.toString();
    };
    QStringList parts;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT ID FROM BODYPART WHERE COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID "
                                                 "LIMIT 2"));
        while (q.next())
            parts << q.value(0).toString();
    });
    ASSERT_EQ(parts.size(), 2);
    const QString tag = QStringLiteral("TBL_BODYPART");
    EXPECT_EQ(call("SERVICE_HOUSEKEEPING", "ArchiveRecord", {tag, padded(parts)}), QStringLiteral("2"));
    EXPECT_EQ(call("SERVICE_HOUSEKEEPING", "RestoreRecord", {tag, padded(parts)}), QStringLiteral("2"));
    call("SERVICE_HOUSEKEEPING", "ArchiveRecord", {tag, parts.join(QLatin1Char(','))});
    EXPECT_EQ(call("SERVICE_CONTACT", "RecoverRecord", {tag, padded(parts)}), QStringLiteral("2"));

    // The unbilled services of an incident among named charge lines.
    int incident = 0;
    QStringList fees;
    server.Run([&](QSqlDatabase &db) {
        incident = SQLScalar(db, QStringLiteral("SELECT T.INCIDENT_ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T "
                                                "ON T.ID = F.TRANSACTION_ID GROUP BY T.INCIDENT_ID ORDER BY COUNT(*) DESC "
                                                "LIMIT 1"))
                       .toInt();
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT F.ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = "
                                                 "F.TRANSACTION_ID WHERE T.INCIDENT_ID = ?"),
                              {incident});
        while (q.next())
            fees << q.value(0).toString();
    });
    const QString few = call("SERVICE_OPERATION", "GetUnbilledServiceCountByIncident", {incident, fees.join(QLatin1Char(','))});
    EXPECT_EQ(call("SERVICE_OPERATION", "GetUnbilledServiceCountByIncident", {incident, padded(fees)}), few);
    // Payment lines that are none of the client's: nothing to take back.
    EXPECT_EQ(call("SERVICE_OPERATION", "UnapplyPayments", {padded({})}), QStringLiteral("0"));
}

// ---------------------------------------------------------------- connection slots

// Idle sockets from a few addresses, each within its address's share, take
// no more than the guests' part of the slots: a real client still connects
// (in place of an idle socket of the address that holds the most), signs in
// and works, and a signed-in connection keeps its slot however many more come.
TEST(ServerBoundsSlots, IdleSocketsOfAFewAddressesLeaveARealClientItsSlot)
{
    using namespace ServerBoundsTestLocal;
    TKalmoraServer server;
    server.ConnectionSettings().MaxConnections = 16; // four an address
    server.Start(QStringLiteral(":memory:"), 0);
    const int office = server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
    server.AddUser(QStringLiteral("admin"), QStringLiteral("s3cret!"), QStringLiteral("Ada Admin"), office);
    std::vector<std::unique_ptr<TSOASocket>> idle;
    const auto flood = [&](int AFirst, int ALast) {
        for (int a = AFirst; a <= ALast; ++a)
            for (int i = 0; i < 4; ++i)
                if (auto s = KProcessBench::ConnectFrom(QStringLiteral("127.0.0.%1").arg(a).toLatin1().constData(),
                                                        server.Port()))
                    idle.push_back(std::move(s));
    };
    flood(2, 5);
    ASSERT_EQ(idle.size(), 16u);
    // A sign-in on a connection of its own, kept for the calls after it.
    std::unique_ptr<TSOASocket> socket = KProcessBench::ConnectFrom("127.0.0.1", server.Port());
    ASSERT_TRUE(socket);
    TSOALink link(std::move(socket));
    const auto call = [&](const TSOARequest &ARequest) {
        try {
            link.Send(ARequest.Encode());
            return TSOAReply::Decode(link.Receive());
        } catch (const std::exception &e) {
            return TSOAReply::Error(QString::fromLocal8Bit(e.what()));
        }
    };
    const TSOAReply signedIn = call(LoginRequest(QStringLiteral("admin"), QStringLiteral("s3cret!")));
    ASSERT_FALSE(signedIn.NewToken.isEmpty()) << signedIn.ErrorText.toStdString();
    // Eight more addresses open idle sockets: the signed-in connection stays.
    flood(6, 13);
    TSOARequest version;
    version.Service = Security;
    version.Func = QStringLiteral("ServerVersion");
    version.Token = signedIn.NewToken;
    EXPECT_EQ(call(version).Value.toString(), TKalmoraServer::Version);
    // And a client starting now connects, signs in and works.
    TKalmoraAppTransportClient client;
    client.Start(QStringLiteral("127.0.0.1"), server.Port());
    client.Login(QStringLiteral("admin"), QStringLiteral("s3cret!"), office, 2);
    ASSERT_FALSE(client.Session().isEmpty());
    EXPECT_EQ(client.CallFunc(Security, QStringLiteral("ServerVersion"), {}).toString(), TKalmoraServer::Version);
}

// Connections that have not signed in hold their slots for seconds only: a
// socket that sends nothing and one that sends half a frame are closed. And
// while a few addresses hold every slot guests may have with half-sent
// frames, a sign-in from another address is served.
TEST(ServerBoundsSlots, HalfSentConnectionsAreClosedSoonAndLeaveASignInFromAnotherAddressItsSlot)
{
    using namespace ServerBoundsTestLocal;
    TKalmoraServer server;
    server.ConnectionSettings().MaxConnections = 64; // 48 guests at most, 16 an address
    server.Start(QStringLiteral(":memory:"), 0);
    const int office = server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
    server.AddUser(QStringLiteral("admin"), QStringLiteral("s3cret!"), QStringLiteral("Ada Admin"), office);
    std::vector<std::unique_ptr<TSOASocket>> held;
    for (const char *from : {"127.0.2.1", "127.0.2.2", "127.0.2.3", "127.0.2.4"})
        for (int i = 0; i < 16; ++i)
            if (auto s = KProcessBench::HalfSentFrom(from, server.Port()))
                held.push_back(std::move(s));
    std::unique_ptr<TSOASocket> silent = KProcessBench::ConnectFrom("127.0.2.5", server.Port());
    ASSERT_TRUE(silent);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the server has read what they sent
    const TSOAReply signedIn = CallFrom(server.Port(), "127.0.2.9", LoginRequest(QStringLiteral("admin"), QStringLiteral("s3cret!")));
    EXPECT_FALSE(signedIn.NewToken.isEmpty()) << signedIn.ErrorText.toStdString();
    // Each is closed by the server, long before a signed-in caller's frame would be.
    const auto allClosed = [&] {
        if (!KProcessBench::ClosedByServer(*silent))
            return false;
        return std::all_of(held.begin(), held.end(), [](const auto &s) { return KProcessBench::ClosedByServer(*s); });
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!allClosed() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(allClosed());
}

// ---------------------------------------------------------------- stored files

namespace ServerBoundsTestLocal {

// A save of one new row of ATable through the function, as the client sends it.
TSOARequest SaveRow(const QString &AService, const QString &AFunc, const QString &AToken, const QString &ATable,
                    const QList<std::pair<const char *, QVariant>> &AValues)
{
    TSOAChangeSet set;
    set.TableName = ATable;
    set.KeyFields = QStringLiteral("ID");
    TSOAChange c;
    c.Kind = usInserted;
    for (const auto &[name, value] : AValues) {
        const QString field = QLatin1String(name);
        const TFieldType type = value.typeId() == QMetaType::QByteArray ? ftBlob
                                : value.typeId() == QMetaType::Int     ? ftInteger
                                                                       : ftString;
        set.Fields.append({field, type, 0, ATable + QLatin1Char('.') + field, field == QLatin1String("ID"), false});
        c.Values << value;
    }
    set.Changes.push_back(c);
    return SaveRequest(AToken, AService, AFunc, set);
}

} // namespace ServerBoundsTestLocal

// A stored file is refused with a clear reply, and nothing is written, when
// it is empty or beyond 50 MB; one too large to send at all is passed over
// and answered on the same connection, which goes on working. A record
// without a file (its properties only) is kept, as the storage dialogs save it.
TEST(ServerBoundsDemo, StoredFilesAreRefusedEmptyOrTooLarge)
{
    using namespace ServerBoundsTestLocal;
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    std::unique_ptr<TSOASocket> socket = KProcessBench::ConnectFrom("127.0.0.1", server.Port());
    ASSERT_TRUE(socket);
    TSOALink link(std::move(socket));
    const auto call = [&](const TSOARequest &ARequest) {
        try {
            link.Send(ARequest.Encode());
            return TSOAReply::Decode(link.Receive());
        } catch (const std::exception &e) {
            return TSOAReply::Error(QStringLiteral("cut: ") + QString::fromLocal8Bit(e.what()));
        }
    };
    const QString admin = call(LoginRequest(QStringLiteral("admin"), QStringLiteral("admin"))).NewToken;
    ASSERT_FALSE(admin.isEmpty());
    const auto stored = [&] { return server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE")).toInt(); };
    const int before = stored();
    const struct
    {
        const char *Case;
        qsizetype Bytes; // -1: no content at all
        const char *Refusal; // the reply's start; null: stored
    } cases[] = {
        {"an empty file", 0, "The file is empty"},
        {"a file just beyond the limit", (qsizetype(50) << 20) + 1, "The file is too large to store (50.0 MB)"},
        {"a file too large to send", qsizetype(70) << 20, "The request is too large (70.0 MB)"},
        {"a record without a file", -1, nullptr},
        {"a file of a megabyte", qsizetype(1) << 20, nullptr},
    };
    int id = 990000, kept = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        const QVariant content = c.Bytes < 0 ? QVariant() : QVariant(QByteArray(c.Bytes, 'x'));
        const TSOAReply r = call(SaveRow(QStringLiteral("SERVICE_STORAGE"), QStringLiteral("STORAGE_DETAIL"), admin,
                                         QStringLiteral("DOC_STORAGE"), {{"ID", ++id}, {"STORAGE_CONTENT", content}}));
        if (c.Refusal) {
            EXPECT_FALSE(r.Ok);
            EXPECT_TRUE(r.ErrorText.startsWith(QLatin1String(c.Refusal))) << r.ErrorText.toStdString();
        } else {
            EXPECT_TRUE(r.Ok) << r.ErrorText.toStdString();
            ++kept;
        }
        EXPECT_EQ(stored(), before + kept);
    }
    TSOARequest version;
    version.Service = Security;
    version.Func = QStringLiteral("ServerVersion");
    version.Token = admin;
    EXPECT_EQ(call(version).Value.toString(), TKalmoraServer::Version);
}

// A stored file is written on a connection of its own, in one transaction:
// while it waits to commit, the database thread still reads (and never sees
// it), a write there makes it step aside and start over, and a file whose
// save fails half way leaves no row. The file stored reads back byte for byte.
TEST(ServerBoundsDemo, AStoredFileIsNeverSeenHalfWrittenAndHoldsNoOneUp)
{
    using namespace ServerBoundsTestLocal;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TKalmoraServer server;
    server.Start(dir.filePath(QStringLiteral("kalmora.sqlite")), 0, true);
    const QString admin =
        CallFrom(server.Port(), "127.0.0.1", LoginRequest(QStringLiteral("admin"), QStringLiteral("admin"))).NewToken;
    ASSERT_FALSE(admin.isEmpty());
    QByteArray content(qsizetype(6) << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char((i * 7919) >> 3);
    const auto save = [&](int AID) {
        return CallFrom(server.Port(), "127.0.0.1",
                        SaveRow(QStringLiteral("SERVICE_STORAGE"), QStringLiteral("STORAGE_DETAIL"), admin,
                                QStringLiteral("DOC_STORAGE"), {{"ID", AID}, {"STORAGE_CONTENT", content}}));
    };
    const auto rows = [&](int AID) {
        return server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = ?"), {AID}).toInt();
    };
    // Each time the file is written, before it commits: the test's turn.
    std::mutex lock;
    std::condition_variable changed;
    int written = 0;
    bool go = false;
    std::function<void()> atWritten;
    TSeamOverride seam(LargeWriteDoneSeam, std::function<void(const std::atomic<bool> &)>([&](const std::atomic<bool> &AGiveWay) {
                           std::unique_lock l(lock);
                           ++written;
                           changed.notify_all();
                           changed.wait(l, [&] { return go; });
                           // The first time, until the write waiting for it asks it to step aside.
                           for (int i = 0; written == 1 && !AGiveWay && i < 60000; ++i)
                               changed.wait_for(l, std::chrono::milliseconds(1));
                           if (atWritten)
                               atWritten();
                       }));
    const auto waitWritten = [&](int ATimes) {
        std::unique_lock l(lock);
        return changed.wait_for(l, std::chrono::seconds(60), [&] { return written >= ATimes; });
    };
    const auto release = [&] {
        std::lock_guard l(lock);
        go = true;
        changed.notify_all();
    };

    {
        SCOPED_TRACE("a file stored while another user reads and writes");
        TSOAReply reply;
        std::thread upload([&] { reply = save(990201); });
        ASSERT_TRUE(waitWritten(1));
        EXPECT_EQ(rows(990201), 0); // read while the file waits to commit
        std::thread note([&] {
            server.Exec(QStringLiteral("INSERT INTO DOC_STORAGE (ID, STORAGE_CONTENT) VALUES (990299, x'4B')"));
        });
        release(); // the file steps aside for the write, then is written again
        note.join();
        upload.join();
        EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
        EXPECT_EQ(written, 2);
        EXPECT_EQ(rows(990299), 1);
        EXPECT_EQ(server.Scalar(QStringLiteral("SELECT STORAGE_CONTENT FROM DOC_STORAGE WHERE ID = 990201")).toByteArray(),
                  content);
    }
    {
        SCOPED_TRACE("a file whose save fails half way");
        atWritten = [] { throw Exception(QStringLiteral("The connection was cut.")); };
        const int before = server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE")).toInt();
        const TSOAReply reply = save(990202);
        EXPECT_FALSE(reply.Ok);
        EXPECT_TRUE(reply.ErrorText.contains(QLatin1String("The connection was cut."))) << reply.ErrorText.toStdString();
        EXPECT_EQ(rows(990202), 0);
        EXPECT_EQ(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE")).toInt(), before);
    }
}

// A stored file's type is one the program opens (or none, a file without an
// extension): launchers, programs and a type hiding one behind a NUL are
// refused with nothing written.
TEST(ServerBoundsDemo, StoredFilesAreOfTheKindsTheProgramOpens)
{
    using namespace ServerBoundsTestLocal;
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    const QString admin =
        CallFrom(server.Port(), "127.0.0.1", LoginRequest(QStringLiteral("admin"), QStringLiteral("admin"))).NewToken;
    ASSERT_FALSE(admin.isEmpty());
    const int client = server.Scalar(QStringLiteral("SELECT MIN(CONTACT_ID) FROM DOCUMENT")).toInt();
    const auto documents = [&] { return server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT")).toInt(); };
    const struct
    {
        QString Type;
        bool Kept;
    } cases[] = {
        {QStringLiteral("exe"), false},         {QStringLiteral("desktop"), false},
        {QString::fromUtf8("PDF\0.exe", 8), false}, {QStringLiteral("SH"), false},
        {QStringLiteral("PDF"), true},         {QStringLiteral("docx"), true},
        {QStringLiteral("JPEG"), true},        {QString(), true},
    };
    int id = 990100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Type.toStdString());
        const int before = documents();
        const TSOAReply r = CallFrom(
            server.Port(), "127.0.0.1",
            SaveRow(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("DOCUMENT_DETAIL"), admin,
                    QStringLiteral("DOCUMENT"),
                    {{"ID", ++id}, {"CONTACT_ID", client}, {"FILE_TYPE", c.Type}, {"COMPRESSED", QStringLiteral("N")}}));
        EXPECT_EQ(r.Ok, c.Kept) << r.ErrorText.toStdString();
        if (!c.Kept) {
            EXPECT_TRUE(r.ErrorText.startsWith(QLatin1String("Files of this kind are not stored")))
                << r.ErrorText.toStdString();
        }
        EXPECT_EQ(documents(), before + (c.Kept ? 1 : 0));
    }
}

// Large requests of signed-in callers that arrive together take turns within
// the server's budget for requests in hand, each answered; none is cut.
TEST(ServerBoundsDemo, LargeSavesArrivingTogetherTakeTurnsWithinTheBudget)
{
    using namespace ServerBoundsTestLocal;
    TKalmoraServer server;
    server.ConnectionSettings().FrameBudget = int64_t(3) << 20; // one of the saves at a time
    server.Start(QStringLiteral(":memory:"), 0, true);
    const QString admin =
        CallFrom(server.Port(), "127.0.0.1", LoginRequest(QStringLiteral("admin"), QStringLiteral("admin"))).NewToken;
    ASSERT_FALSE(admin.isEmpty());
    TSOARequest version;
    version.Service = Security;
    version.Func = QStringLiteral("ServerVersion");
    version.Token = admin;
    std::vector<std::unique_ptr<TSOALink>> links;
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<TSOASocket> socket = KProcessBench::ConnectFrom("127.0.0.1", server.Port());
        ASSERT_TRUE(socket);
        links.push_back(std::make_unique<TSOALink>(std::move(socket)));
        links.back()->Send(version.Encode()); // a client's connection, signed in already
        ASSERT_TRUE(TSOAReply::Decode(links.back()->Receive()).Ok);
    }
    std::vector<QString> answers(links.size());
    std::vector<std::thread> senders;
    for (size_t i = 0; i < links.size(); ++i)
        senders.emplace_back([&, i] {
            try {
                links[i]->Send(SaveRow(QStringLiteral("SERVICE_STORAGE"), QStringLiteral("STORAGE_DETAIL"), admin,
                                       QStringLiteral("DOC_STORAGE"),
                                       {{"ID", 990200 + int(i)}, {"STORAGE_CONTENT", QByteArray(2 << 20, 'x')}})
                                   .Encode());
                const TSOAReply r = TSOAReply::Decode(links[i]->Receive());
                answers[i] = r.Ok ? QStringLiteral("stored") : r.ErrorText;
            } catch (const std::exception &e) {
                answers[i] = QStringLiteral("cut: ") + QString::fromLocal8Bit(e.what());
            }
        });
    for (std::thread &t : senders)
        t.join();
    EXPECT_EQ(answers, std::vector<QString>(links.size(), QStringLiteral("stored")));
}

// A stored file goes into its row whole, however large, or not at all: new
// and replaced contents read back byte for byte, and a save that fails after
// its file was written leaves no row of it, in memory and in a database file
// (whose log is copied into the file beside the database thread).
TEST(ServerBoundsFiles, AStoredFileIsKeptWholeOrNotAtAll)
{
    using namespace ServerBoundsTestLocal;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString &database : {QStringLiteral(":memory:"), dir.filePath(QStringLiteral("files.sqlite"))}) {
        SCOPED_TRACE(database.toStdString());
        TKalmoraServer server;
        server.Start(database, 0);
        const int office = server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        const int admin = server.AddUser(QStringLiteral("admin"), QStringLiteral("s3cret!"), QString(), office);
        for (int module : server.TableModules(QStringLiteral("DOC_STORAGE")))
            server.SetPrivilege(admin, office, module, 0x8000 | 1 | 2 | 4);
        const QString token =
            CallFrom(server.Port(), "127.0.0.1", LoginRequest(QStringLiteral("admin"), QStringLiteral("s3cret!"))).NewToken;
        ASSERT_FALSE(token.isEmpty());
        // Contents whose every slice differs, of a size no slice divides.
        const auto content = [](qsizetype ABytes, char ASeed) {
            QByteArray bytes(ABytes, Qt::Uninitialized);
            for (qsizetype i = 0; i < ABytes; ++i)
                bytes[i] = char(ASeed + i * 7 + i / 4093);
            return bytes;
        };
        // Rows of DOC_STORAGE as the storage dialog saves them: ID and content.
        const auto save = [&](const std::vector<TSOAChange> &AChanges) {
            TSOAChangeSet set;
            set.TableName = QStringLiteral("DOC_STORAGE");
            set.KeyFields = QStringLiteral("ID");
            set.Fields = {{QStringLiteral("ID"), ftInteger, 0, QStringLiteral("DOC_STORAGE.ID"), true, false},
                          {QStringLiteral("STORAGE_CONTENT"), ftBlob, 0, QStringLiteral("DOC_STORAGE.STORAGE_CONTENT"),
                           false, false}};
            set.Changes = AChanges;
            TSOARequest r;
            r.Kind = TSOARequest::rkResolve;
            r.Service = QStringLiteral("SERVICE_STORAGE");
            r.Func = QStringLiteral("STORAGE_DETAIL");
            r.Token = token;
            r.Changes = SOAEncodeChanges(set);
            return CallFrom(server.Port(), "127.0.0.1", r);
        };
        const auto row = [](TUpdateStatus AKind, const QVariantList &AValues, const QVariantList &AOriginal = {}) {
            TSOAChange c;
            c.Kind = AKind;
            c.Values = AValues;
            c.OriginalValues = AOriginal;
            return c;
        };
        const auto stored = [&](int AID) {
            return server.Scalar(QStringLiteral("SELECT STORAGE_CONTENT FROM DOC_STORAGE WHERE ID = ?"), {AID}).toByteArray();
        };
        const QByteArray first = content((qsizetype(9) << 20) + 12345, 1), second = content((qsizetype(5) << 20) + 7, 2);
        const TSOAReply added = save({row(usInserted, {990300, first})});
        ASSERT_TRUE(added.Ok) << added.ErrorText.toStdString();
        EXPECT_TRUE(stored(990300) == first);
        const TSOAReply replaced = save({row(usModified, {990300, second}, {990300, first})});
        ASSERT_TRUE(replaced.Ok) << replaced.ErrorText.toStdString();
        EXPECT_TRUE(stored(990300) == second);
        // The second row's ID is taken: the first row's file, written by
        // then, goes with the save.
        const int rows = server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE")).toInt();
        const TSOAReply refused = save({row(usInserted, {990301, first}), row(usInserted, {990300, second})});
        EXPECT_FALSE(refused.Ok);
        EXPECT_EQ(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE")).toInt(), rows);
        EXPECT_TRUE(stored(990300) == second);
    }
}
