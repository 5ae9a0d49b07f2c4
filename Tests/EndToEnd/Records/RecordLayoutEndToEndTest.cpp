// The client record opened against the development server fits a screen
// 1024 pixels wide: no tab asks for more than the work space beside the side
// bar, so nothing on it is cut off at the window's edge.
#include "ClientRecordEndToEnd.h"

#include <QCoreApplication>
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

TEST_F(RecordLayoutEndToEnd, AccountNumbersAndEmailsFitTheirBoxes)
{
    TKalmoraClientDetailModuleForm *form = OpenRecord(1, false);
    ASSERT_NE(form, nullptr);
    form->resize(1366 - 200, 768 - 120);
    form->show();
    // The longest texts these boxes commonly hold, at 1366 pixels: a grouped card number and a full address.
    const QString card = QStringLiteral("4111 1111 1111 1111");
    const QString email = QStringLiteral("firstname.lastname@example.com");
    const struct
    {
        TKCustomPage *Page;
        QWidget *Box;
        const QString &Text;
    } boxes[] = {{form->tsPaymentInfo, form->Card1.AccountNo, card},
                 {form->tsPaymentInfo, form->Card2.AccountNo, card},
                 {form->tshGeneral, form->edtHomeEmail, email},
                 {form->tshGeneral, form->edtWorkEmail, email}};
    for (const auto &b : boxes) {
        form->pgcDetails->SetActivePage(b.Page);
        QCoreApplication::processEvents();
        EXPECT_GE(b.Box->contentsRect().width(), b.Box->fontMetrics().horizontalAdvance(b.Text) + 8)
            << b.Box->objectName().toStdString();
    }
}

} // namespace
