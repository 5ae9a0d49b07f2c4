// The client's central data module for end-to-end tests of signing in: no
// version check, no pauses, and every message answered OK and kept as
// "title|instruction" so the test can check what the user was told.
#pragma once

#include "Catalogue/KalmoraServices.h"
#include "KalmoraAppTransportClient.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QStringList>
#include <gtest/gtest.h>

class TSignInResources : public TKalmoraGlobalResources
{
public:
    TSignInResources()
        : TKalmoraGlobalResources({QStringLiteral("-nover")})
    {
        // As the program does at start-up: without the service catalogue the
        // user's rights cannot be asked for.
        InstallKalmoraServiceRegistry();
        TaskDialogRunner = [this](TKTaskDialog &d) {
            Shown << d.Title() + QLatin1Char('|') + d.Instruction();
            return mrOk;
        };
        Pause = [](int) {};
    }
    QStringList Shown;

    // Connects to the in-process server at APort under AServerName. The
    // workstation's public address would otherwise be asked of web services
    // on every sign-in: slow, or stuck until time-out, without a network.
    // Call through ASSERT_NO_FATAL_FAILURE where the test must stop on failure.
    void Connect(int APort, const QString &APublicIP, const QString &AServerName)
    {
        Client()->PublicIPAddress = [APublicIP] { return APublicIP; };
        ASSERT_EQ(Start(2, AServerName, QStringLiteral("127.0.0.1"), APort), 1);
    }
};
