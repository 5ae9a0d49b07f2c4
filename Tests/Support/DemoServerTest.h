// Server tests against the development server on an in-memory database with
// its demo rows, driven through the real transport by the demo administrator
// signed in at office 1.
#pragma once

#include "Core/KalmoraServer.h"
#include "TransportSignIn.h"

#include <QDate>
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

    // The Monday of the demo's appointment week, the week that holds today.
    static QDate DemoMonday()
    {
        const QDate today = QDate::currentDate();
        return today.addDays(1 - today.dayOfWeek());
    }
    // The demo dates Okafor's two invoiced services back from today (45 and 130 days); a test of
    // fixed periods pins them to fixed days, so she stays out of November whatever the day.
    void PinOkaforsServices()
    {
        Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET SERVICE_DATE = CASE ID WHEN 5242 THEN '2026-10-30' "
                                   "ELSE '2026-08-06' END WHERE ID IN (5242, 5243)"));
    }

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(
            SignInTransport(Client, Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};
