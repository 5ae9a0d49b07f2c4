// A test that signs the screens' users in one after another. The screens
// find the signed-in user through the resources the program holds, so the
// last user's screens close and his resources go before the next signs in.
#pragma once
#include "ClientEndToEnd.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

class TScreenUsersEndToEnd : public TClientEndToEnd
{
protected:
    void TearDown() override
    {
        CloseScreens();
        TClientEndToEnd::TearDown();
    }

    void SignInAs(const QString &AUser, const QString &APassword, int AOffice)
    {
        CloseScreens();
        Manager.reset();
        Res.reset();
        ASSERT_NO_FATAL_FAILURE(SignIn(AUser, APassword, AOffice, true));
        Res->LoadSettings();
    }

    void CloseScreens()
    {
        if (!Manager)
            return;
        for (int i = 0; i < 20 && Manager->ActiveModule(); ++i)
            Manager->Close();
        QCoreApplication::processEvents();
        if (Res)
            Res->Shown.clear();
    }
};
