// A resources module without a server for the main window: the screen bases'
// fake (requests recorded and answered from prepared answers per function,
// the user signed in with the rights a test gives), with questions answered
// yes and no settings to load.
#pragma once

#include "../ScreenBases/FakeScreenResources.h"

using TMainCall = TScreenCall;

class TFakeMainResources : public TFakeScreenResources
{
public:
    TFakeMainResources() { ConfirmAnswer = true; }

    void LoadSettings() override {}
};
