// The request-async wait box without a server connection: nothing is
// prepared, Start shows nothing and no event fires.
#include "Shell/KalmoraRequestAsyncDialog.h"
#include "Shell/KalmoraResources.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

TEST(RequestAsyncDialog, WithoutAConnectionNothingRunsAndNothingFires)
{
    // The central data module before Start: a transport client, no server.
    TKalmoraGlobalResources res({});
    ASSERT_NE(res.TransportClient(), nullptr);
    QObject screen;
    TKalmoraRequestAsyncDialogForm dlg;
    int started = 0, terminated = 0;
    dlg.OnStart = [&](QObject *) { ++started; };
    dlg.OnTerminate = [&](QObject *) { ++terminated; };

    dlg.CallFunc(&screen, QStringLiteral("Loading clients..."), QStringLiteral("SERVICE_SEQUENCE"),
                 QStringLiteral("GetValue"), {QStringLiteral("SEQ_TEST"), 1});
    EXPECT_EQ(dlg.ProgressLabel()->text(), QStringLiteral("Loading clients..."));
    EXPECT_FALSE(dlg.Prepared());
    dlg.Start();
    dlg.OpenQuery(&screen, QStringLiteral("Loading..."), QStringLiteral("SERVICE_CONTACT"),
                  QStringLiteral("ClientListingByRev"), {QStringLiteral("Rev")}, {0});
    dlg.Start();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(started, 0);
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(dlg.RequestThread(), nullptr);
}
