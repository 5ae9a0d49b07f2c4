// Start-up and the request API against the development server in-process:
// the build check and its switches, a refused connection, deadlock retries
// and server error kinds through the real transport.
#include "KalmoraAppTransportClient.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// Runs the client's start-up and service calls against a server inside the test process and checks
// what the user would be shown. Each test shapes the answer of SERVICE_SECURITY.ServerVersion,
// with a fixed version or a forced failure, then calls Start or CallFunc on a resources object
// whose dialogs and pauses are recorded instead of shown or waited for. Start answers 1 when
// running, 0 when the connection is refused and -1 when the version check stops it. CallFunc needs
// a Start that returned 1, so the later tests pass -nover to get past the check.
struct TShown
{
    QString Title, Instruction, Content;
};

// Replaces the two hooks that would block a test, the task dialog and the pause, and lets a test
// set the deadlock retry values directly.
class TE2EResources : public TKalmoraGlobalResources
{
public:
    explicit TE2EResources(const QStringList &AArguments)
        : TKalmoraGlobalResources(AArguments)
    {
        // Answers are used up front to back, one per dialog. With none left the dialog is
        // cancelled, so an unexpected question ends instead of hanging the test.
        TaskDialogRunner = [this](TKTaskDialog &d) {
            Shown.push_back({d.Title(), d.Instruction(), d.Content()});
            if (Answers.empty())
                return mrCancel;
            const int a = Answers.front();
            Answers.erase(Answers.begin());
            return a;
        };
        Pause = [this](int ms) { Pauses.push_back(ms); };
    }
    std::vector<TShown> Shown;
    std::vector<int> Answers;
    std::vector<int> Pauses;
    // Zero in both retry fields leaves the built-in values in force: the deadlock test sees four
    // pauses of 1000 ms with them.
    int RetryCount = 0;
    double RetryInterval = 0;

protected:
    int DeadlockRetryCount() const override { return RetryCount; }
    double DeadlockRetryInterval() const override { return RetryInterval; }
};

// GoogleTest builds a new fixture for each test, so handlers and failures set on one server never
// reach the next test.
class StartupEndToEnd : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    void SetUp() override { Server.Start(QStringLiteral(":memory:"), 0); }
    void ServeVersion(const QString &AVersion)
    {
        // Registering again replaces the handler while the server runs. The function's present
        // access is read and passed back, so only the answer changes. The handler holds its own
        // copy of the version because it outlives this call.
        Server.RegisterFunction(
            QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"),
            [AVersion](TKalmoraServer &, TKalmoraServer::TCall &) {
                TSOAReply r;
                r.Value = AVersion;
                return r;
            },
            Server.FunctionAccess(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion")));
    }
    int StartWith(TE2EResources &r, const QString &AClientVersion)
    {
        // Must be set before Start, which compares it with the server's answer.
        r.ProgramFileVersion = [AClientVersion] { return AClientVersion; };
        return r.Start(2, QStringLiteral("Test Server"), QStringLiteral("127.0.0.1"), Server.Port());
    }
};

TEST_F(StartupEndToEnd, BuildCheck)
{
    ServeVersion(QStringLiteral("3.0.0.1235"));
    {
        // -Debug does not switch the check off: client build 1234 is below 1235, so an upgrade is
        // asked for.
        TE2EResources r({QStringLiteral("-Debug")});
        EXPECT_EQ(StartWith(r, QStringLiteral("3.0.0.1234")), -1);
        ASSERT_EQ(r.Shown.size(), 1u);
        EXPECT_EQ(r.Shown[0].Title, QStringLiteral("Validating..."));
        EXPECT_EQ(r.Shown[0].Instruction, QStringLiteral("Invalid Application Version"));
        EXPECT_EQ(r.Shown[0].Content, QStringLiteral("This app needs to be upgraded to version 3.0.0.1235.\r\n"));
        EXPECT_EQ(r.ServerName(), QStringLiteral("Test Server"));
        EXPECT_EQ(r.CountryID(), 2);
    }
    {
        TE2EResources r({});
        EXPECT_EQ(StartWith(r, QStringLiteral("3.0.0.1236")), -1);
        EXPECT_EQ(r.Shown.at(0).Content, QStringLiteral("This app needs to be downgraded to version 3.0.0.1235.\r\n"));
    }
    {
        // The same mismatch as in the first block, 1234 against 1235, now passes without a dialog.
        TE2EResources r({QStringLiteral("-nover")});
        EXPECT_EQ(StartWith(r, QStringLiteral("3.0.0.1234")), 1);
        EXPECT_TRUE(r.Shown.empty());
        EXPECT_TRUE(r.DictionariesInstalled());
        // Started: calls reach the server.
        EXPECT_EQ(VarToStr(r.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {})),
                  QStringLiteral("3.0.0.1235"));
        r.Stop();
    }
}

TEST_F(StartupEndToEnd, BuildsCompareAsNumbers)
{
    struct TCase
    {
        const char *Client;
        const char *Server;
        int Expected;
    };
    // Only the part after the last dot counts, read as a number: 0123 equals 123, and 1234 matches
    // 9.9.1234 although the leading parts differ.
    for (const TCase &c : {TCase{"3.0.0.1234", "3.0.0.1234", 1}, TCase{"3.0.0.0123", "3.0.0.123", 1},
                           TCase{"1234", "9.9.1234", 1}, TCase{"3.0.0.7", "7", 1}}) {
        ServeVersion(QString::fromLatin1(c.Server));
        TE2EResources r({});
        EXPECT_EQ(StartWith(r, QString::fromLatin1(c.Client)), c.Expected) << c.Client << " " << c.Server;
        EXPECT_TRUE(r.Shown.empty());
    }
    // A last part that is no number raises an exception rather than counting as a mismatch.
    ServeVersion(QStringLiteral("3.0.0.beta"));
    TE2EResources r({});
    EXPECT_THROW(StartWith(r, QStringLiteral("3.0.0.1")), EKalmoraException);
}

TEST_F(StartupEndToEnd, FailedVersionCallEndsTheProgram)
{
    Server.FailFunction(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"),
                        QStringLiteral("Exception\nEXCEPTION_VERSION\nNo version here"));
    TE2EResources r({});
    EXPECT_EQ(StartWith(r, QStringLiteral("3.0.0.1")), -1);
    ASSERT_EQ(r.Shown.size(), 1u);
    EXPECT_EQ(r.Shown[0].Title, QStringLiteral("Validating..."));
    // During the check the server's text is shown whole, kind line included; it is not split as
    // ParseServerError would do.
    EXPECT_EQ(r.Shown[0].Instruction, QStringLiteral("Exception\nEXCEPTION_VERSION\nNo version here"));
}

TEST_F(StartupEndToEnd, RefusedConnectionAnswersZero)
{
    int port = 0;
    {
        // Listening on port 0 gets a free port from the system. Leaving the block closes the
        // listener, so the connection below is refused.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        port = s.serverPort();
    }
    TE2EResources r({});
    EXPECT_EQ(r.Start(2, QStringLiteral("Gone"), QStringLiteral("127.0.0.1"), port), 0);
    ASSERT_EQ(r.Shown.size(), 1u);
    EXPECT_EQ(r.Shown[0].Title, QStringLiteral("Starting..."));
    EXPECT_EQ(r.Shown[0].Instruction, QStringLiteral("Failed to connect to Quorvane Server"));
    // A later Start on a live server begins from a clean client.
    EXPECT_EQ(StartWith(r, TKalmoraServer::Version), 1);
}

TEST_F(StartupEndToEnd, DeadlockRetriesThroughTheTransport)
{
    TE2EResources r({QStringLiteral("-nover")});
    ASSERT_EQ(StartWith(r, QString()), 1);
    // Supplies the version seen in the dialog title below, as the program started with an empty
    // one.
    r.SetVersion(QStringLiteral("3.0.0.1"));
    Server.FailFunction(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"),
                        QStringLiteral("deadlock\nlock conflict on no wait transaction"));
    // The failure stays in force for every attempt, and with no answers queued the final question
    // is cancelled, which surfaces as EAbort.
    EXPECT_THROW(r.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {}), EAbort);
    EXPECT_EQ(r.Pauses, (std::vector<int>{1000, 1000, 1000, 1000}));
    ASSERT_EQ(r.Shown.size(), 1u);
    EXPECT_EQ(r.Shown[0].Title, QStringLiteral("Kalmora V3.0.0.1 (SERVICE_SECURITY.ServerVersion)"));
    EXPECT_EQ(r.Shown[0].Instruction, QStringLiteral("System Error"));
    // The first line, "deadlock", is dropped and only the rest is shown.
    EXPECT_EQ(r.Shown[0].Content, QStringLiteral("lock conflict on no wait transaction\r\n"));

    r.Shown.clear();
    r.Pauses.clear();
    // A count of 1 means a single attempt: the question comes at once, with no pause before it.
    r.RetryCount = 1;
    r.RetryInterval = 0.25;
    EXPECT_THROW(r.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {}), EAbort);
    EXPECT_TRUE(r.Pauses.empty());
    EXPECT_EQ(r.Shown.size(), 1u);

    // Retry after the question pauses for the interval, then the call succeeds.
    r.Shown.clear();
    r.Answers = {100};
    // Clears the failure while the question is open, so the attempt after answer 100 (retry)
    // reaches the real handler.
    r.TaskDialogRunner = [&](TKTaskDialog &) {
        Server.ClearFailures();
        return 100;
    };
    EXPECT_EQ(VarToStr(r.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {})),
              TKalmoraServer::Version);
    // 0.25 seconds become 250 ms, paused once between the answer and the new attempt.
    EXPECT_EQ(r.Pauses, std::vector<int>{250});
}

TEST_F(StartupEndToEnd, KindedServerErrorReachesTheCaller)
{
    TE2EResources r({QStringLiteral("-nover")});
    ASSERT_EQ(StartWith(r, QString()), 1);
    // Three lines: a marker, the kind, then the message for the user.
    const QString text = QStringLiteral("Exception\nEXCEPTION_MIN_DURATION\nToo short");
    Server.FailFunction(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), text);
    try {
        r.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {});
        FAIL() << "no error";
    } catch (const EKalmoraException &e) {
        QString message, kind;
        ParseServerError(e.Message(), message, kind);
        EXPECT_EQ(kind, QStringLiteral("EXCEPTION_MIN_DURATION"));
        EXPECT_EQ(message, QStringLiteral("Too short"));
    }
    EXPECT_TRUE(r.Shown.empty());

    // Text without a kind line, sent with code -1, must arrive as the transport's own error with
    // its code intact.
    Server.FailFunction(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"),
                        QStringLiteral("Session expired"), -1);
    try {
        r.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), {});
        FAIL() << "no error";
    } catch (const EKalmoraException &) {
        FAIL() << "parsed";
    } catch (const ESOAError &e) {
        EXPECT_EQ(e.ErrorCode(), -1);
    }
    EXPECT_TRUE(r.Shown.empty());
}

}
