// No one caller stops the others: guesses of a password hold back only the
// address they come from, a call's work is bounded however long its ID list,
// idle connections from a few addresses leave a real client its slot, and
// stored files are bounded in size and kind.
#include "../ServerFixture.h"

#include "Core/KalmoraServerSignInGuard.h"
#include "ProcessBenchmarkSupport.h"
#include "SOALink.h"
#include "SOAProtocol.h"
#include "Seams.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <vector>

namespace ServerBoundsTestLocal {

const QString Security = QStringLiteral("SERVICE_SECURITY");

// One request on a connection of its own from a loopback address of its own
// (the server counts 127.0.0.2 apart from 127.0.0.3).
TSOAReply CallFrom(const char *AFrom, int APort, const TSOARequest &ARequest)
{
    std::unique_ptr<TSOASocket> socket = KProcessBench::ConnectFrom(AFrom, APort);
    if (!socket)
        return TSOAReply::Error(QStringLiteral("no connection from ") + QLatin1String(AFrom));
    TSOALink link(std::move(socket));
    try {
        link.Send(ARequest.Encode());
        return TSOAReply::Decode(link.Receive());
    } catch (const std::exception &e) {
        return TSOAReply::Error(QString::fromLocal8Bit(e.what()));
    }
}

TSOARequest LoginRequest(const QString &AName, const QString &APassword)
{
    TSOARequest r;
    r.Service = Security;
    r.Func = QStringLiteral("Login");
    r.Args = {AName, APassword, QStringLiteral("127.0.0.1"), 0, QDateTime::currentDateTime(), 2};
    return r;
}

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
        return !CallFrom(AFrom, Server.Port(), LoginRequest(QStringLiteral("admin"), QString::fromLatin1(APassword)))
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
