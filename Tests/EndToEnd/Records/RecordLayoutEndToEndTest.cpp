// The client record opened against the development server fits a screen
// 1024 pixels wide: no tab asks for more than the work space beside the side
// bar, so nothing on it is cut off at the window's edge.
#include "ClientRecordEndToEnd.h"

#include <gtest/gtest.h>

namespace {

class RecordLayoutEndToEnd : public TClientRecordEndToEnd
{
};

TEST_F(RecordLayoutEndToEnd, EveryTabOfTheRecordFitsTheWorkSpaceOfA1024PixelScreen)
{
    TKalmoraClientDetailModuleForm *form = OpenRecord(1, false);
    ASSERT_NE(form, nullptr);
    // The side bar of the main window takes about 200 pixels of the 1024.
    constexpr int WorkSpace = 1024 - 200;
    EXPECT_LE(form->minimumSizeHint().width(), WorkSpace);
    for (int i = 0; i < form->pgcDetails->PageCount(); ++i) {
        TKCustomPage *page = form->pgcDetails->Pages(i);
        form->pgcDetails->SetActivePage(page);
        QCoreApplication::processEvents();
        EXPECT_LE(page->minimumSizeHint().width(), WorkSpace) << page->objectName().toStdString();
    }
}

} // namespace
