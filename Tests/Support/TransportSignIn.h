// Tests that drive the development server through the real transport: a
// transport client signed in as a user, and a request API over it that keeps
// the messages the user would see. Server tests use it too, so nothing here
// needs the client library.
#pragma once

#include "Catalogue/KalmoraServices.h"
#include "KalmoraAppTransportClient.h"
#include "TransportResources.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// The request API straight over the transport client; messages kept as
// "instruction | content".
class TMessageTransportResources : public TTransportResourcesBase
{
public:
    explicit TMessageTransportResources(TKalmoraAppTransportClient &AClient) : TTransportResourcesBase(AClient) {}

    int ShowMessage(TMsgDlgType, const QString &, const QString &Instruction, const QString &Content) override
    {
        Messages << Instruction + QStringLiteral(" | ") + Content;
        return 1;
    }

    QStringList Messages;
};

// Builds a transport client to the server at APort on this machine and signs
// AUser in at ALocation; call through ASSERT_NO_FATAL_FAILURE.
inline void SignInTransport(std::unique_ptr<TKalmoraAppTransportClient> &AClient, int APort, const QString &AUser,
                            const QString &APassword, int ALocation)
{
    InstallKalmoraServiceRegistry();
    AClient = std::make_unique<TKalmoraAppTransportClient>();
    AClient->SetHeartbeatInterval(60);
    AClient->Start(QStringLiteral("localhost"), APort);
    AClient->Login(AUser, APassword, ALocation, 2);
    ASSERT_FALSE(AClient->Session().isEmpty());
}
