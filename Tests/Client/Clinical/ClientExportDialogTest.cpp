// The bulk export dialogs without a server connection.
#include "../Shell/ScreenBases/FakeScreenResources.h"
#include "Clinical/KalmoraProgressNoteExportDialogModule.h"
#include "Clinical/KalmoraStorageExportDialogModule.h"

#include <QPushButton>
#include <gtest/gtest.h>

// The resources module is there but has no transport client: every client's
// export would fail, so Export stays off.
TEST(ClientExportDialog, ExportStaysOffWithoutTheServerConnection)
{
    TFakeScreenResources resources;
    ASSERT_EQ(resources.TransportClient(), nullptr);
    TKalmoraStorageExportDialogModuleForm storage;
    TKalmoraProgressNoteExportDialogModuleForm notes;
    for (TKalmoraClientExportDialogModuleForm *form : std::initializer_list<TKalmoraClientExportDialogModuleForm *>{&storage, &notes}) {
        ASSERT_TRUE(form->OnViewInitialize);
        form->OnViewInitialize(form, nullptr);
        EXPECT_FALSE(form->btnExport->isEnabled()) << form->windowTitle().toStdString();
        EXPECT_TRUE(form->btnDone->isEnabled());
    }
}
