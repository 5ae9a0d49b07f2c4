// An end-to-end fixture on the demo database, signed in as the administrator,
// whose opened files are only listed, never handed to a desktop program.
#pragma once

#include "ClientEndToEnd.h"
#include "Practice/KalmoraContactDocuments.h"

#include <QStringList>

class TOpenerEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        KalmoraDocumentOpener() = [this](QWidget *, const QString &AFile) { Opened << AFile; };
    }
    void TearDown() override
    {
        KalmoraDocumentOpener() = nullptr;
        TClientEndToEnd::TearDown();
    }

    QStringList Opened;
};
