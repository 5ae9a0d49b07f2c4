// The client record opened against the development server with its demo
// data, signed in as the demo administrator (questions answered yes).
#pragma once

#include "../../Support/ClientEndToEnd.h"
#include "Pages/OrbelPageControl.h"
#include "Records/KalmoraClientDetailModule.h"

#include <QApplication>

class TClientRecordEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        PrepareServer();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }
    // Rows a test needs before the sign-in.
    virtual void PrepareServer() {}

    // Opens a client's record (-1: a new client) at the main office, on the
    // Incidents tab when asked.
    TKalmoraClientDetailModuleForm *OpenRecord(int AClientID, bool AIncidents = true)
    {
        Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")},
                            {AClientID, 1});
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraClientDetailModuleForm *>(module->Form()) : nullptr;
        if (form) {
            form->show();
            QApplication::setActiveWindow(form->window());
            QCoreApplication::processEvents();
            if (AIncidents)
                form->pgcDetails->SetActivePage(form->tshIncidents);
        }
        return form;
    }
};
