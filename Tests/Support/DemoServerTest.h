// Server tests against the development server on an in-memory database with
// its demo rows, driven through the real transport by the demo administrator
// signed in at office 1.
#pragma once

#include "KalmoraServer.h"
#include "TransportSignIn.h"

#include <gtest/gtest.h>
#include <memory>

class TDemoServerTest : public ::testing::Test
{
protected:
    // The report service most server tests call; a test's own file-level
    // constant of the same name would clash with another's in a unity batch.
    static inline const QString Report = QStringLiteral("SERVICE_REPORT");
    TKalmoraServer Server;
    std::unique_ptr<TKalmoraAppTransportClient> Client;

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(
            SignInTransport(Client, Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};
