// A client signed in to the development server in-process, for end-to-end
// tests of screens: the client's own central data module (no version check,
// no pauses) and a module manager whose server calls go to it, as the main
// window's are. Every message the user would see is kept and fails the test
// at its end. Kept apart from TransportResources.h: that one serves server
// tests too, which do not link the client.
#pragma once

#include "Catalogue/KalmoraServices.h"
#include "KalmoraResources.h"
#include "KalmoraServer.h"
#include "Modules/OrbelCustomModule.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class TEndToEndResources : public TKalmoraGlobalResources
{
public:
    TEndToEndResources()
        : TKalmoraGlobalResources({QStringLiteral("-nover")})
    {
        TaskDialogRunner = [this](TKTaskDialog &d) {
            if (AnswerQuestions && d.Title() == QLatin1String("Confirmation"))
                return int(mrYes);
            Shown << d.Instruction() + QLatin1Char('|') + d.Content();
            return int(mrCancel);
        };
        Pause = [](int) {};
    }
    // Questions are answered yes instead of being kept.
    bool AnswerQuestions = false;
    QStringList Shown;
};

class TClientEndToEnd : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    std::unique_ptr<TEndToEndResources> Res;
    std::unique_ptr<TKModuleManager> Manager;
    // Host functions (the empty service) the screens call; dropped when unset.
    std::function<void(const QString &AFunc, const QVariantList &Args)> OnHostCall;

    // Signs in once the server (started by the test's SetUp) has its data;
    // call through ASSERT_NO_FATAL_FAILURE.
    void SignIn(const QString &AUser, const QString &APassword, int ALocationID, bool AAnswerQuestions = false)
    {
        InstallKalmoraServiceRegistry();
        Res = std::make_unique<TEndToEndResources>();
        Res->AnswerQuestions = AAnswerQuestions;
        ASSERT_EQ(Res->Start(2, QStringLiteral("Test"), QStringLiteral("127.0.0.1"), Server.Port()), 1);
        ASSERT_GT(Res->SignIn(AUser, APassword, ALocationID), 0);
        Manager = std::make_unique<TKModuleManager>();
        Manager->OnModuleCallFunc = [this](TKModuleManager *, TKCustomModule *, const QString &AService,
                                           const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            if (!AService.isEmpty())
                Result = Res->CallFunc(AService, AFunc, Args);
            else if (OnHostCall)
                OnHostCall(AFunc, Args);
        };
    }

    // With KALMORA_SCREENSHOT_DIR set (scripts/screenshots.sh), a screen is
    // saved there as a picture (at ASize when one is given).
    static void SaveShot(QWidget *AWidget, const char *AName, const QSize &ASize = QSize())
    {
        const QString dir = qEnvironmentVariable("KALMORA_SCREENSHOT_DIR");
        if (dir.isEmpty() || !AWidget)
            return;
        if (ASize.isValid())
            AWidget->resize(ASize);
        AWidget->grab().save(dir + QLatin1Char('/') + QLatin1String(AName) + QStringLiteral(".png"));
    }

    void TearDown() override
    {
        Manager.reset();
        if (Res) {
            for (const QString &m : Res->Shown)
                ADD_FAILURE() << m.toStdString();
            Res->SignOut();
            Res.reset();
        }
        Server.Stop();
    }
};
