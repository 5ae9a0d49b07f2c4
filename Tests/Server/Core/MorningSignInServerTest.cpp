// A clinic behind one router: its 50 staff open their connections at the
// same moment, all from one address, and each signs in with his password.
#include "../ServerFixture.h"
#include "../../Support/ProcessBenchmarkSupport.h"

#include <QDateTime>

#include <memory>
#include <vector>

// Every connection is open before any sign-in is answered: none is closed to
// make room for the next, and all 50 sign in (the last opened first, so that
// the server has taken every connection by the time the first is asked).
TEST_F(ServerTest, FiftyStaffBehindOneAddressAllSignInAtOnce)
{
    constexpr int Staff = 50;
    std::vector<std::unique_ptr<KProcessBench::TRawClient>> connections;
    for (int i = 0; i < Staff; ++i)
        connections.push_back(std::make_unique<KProcessBench::TRawClient>(Server.Port(), "127.0.0.2"));
    TSOARequest login;
    login.Service = QStringLiteral("SERVICE_SECURITY");
    login.Func = QStringLiteral("Login");
    login.Args = {QStringLiteral("clerk"),      QStringLiteral("clerkpw"),
                  QStringLiteral("127.0.0.2"),  Office,
                  QDateTime::currentDateTime(), 2};
    int signedIn = 0;
    QStringList refused;
    for (int i = Staff - 1; i >= 0; --i) {
        const TSOAReply r = connections[size_t(i)]->Call(login);
        if (r.Ok && !r.NewToken.isEmpty())
            ++signedIn;
        else
            refused << QStringLiteral("%1: %2").arg(i).arg(r.ErrorText);
    }
    EXPECT_EQ(signedIn, Staff) << refused.join(u'\n').toStdString();
}
