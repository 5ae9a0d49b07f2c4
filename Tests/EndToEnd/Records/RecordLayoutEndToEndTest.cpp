// The client record opened against the development server fits a screen
// 1024 pixels wide: no tab asks for more than the work space beside the side
// bar, so nothing on it is cut off at the window's edge.
#include "ClientRecordEndToEnd.h"
#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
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
    constexpr int PolicyClaim = 5; // the Incidents tab's page of the payor's policy and holder
    const struct
    {
        TKCustomPage *Page;
        QWidget *Box;
        const QString &Text;
        int IncidentPage = 0;
    } boxes[] = {{form->tsPaymentInfo, form->Card1.AccountNo, card},
                 {form->tsPaymentInfo, form->Card2.AccountNo, card},
                 {form->tshGeneral, form->edtHomeEmail, email},
                 {form->tshGeneral, form->edtWorkEmail, email},
                 {form->tshGuardian, form->edtGuardianHomeEmail, email},
                 {form->tshGuardian, form->edtGuardianWorkEmail, email},
                 {form->tshIncidents, form->edtHolderHomeEmail, email, PolicyClaim},
                 {form->tshIncidents, form->edtHolderWorkEmail, email, PolicyClaim}};
    for (const auto &b : boxes) {
        form->pgcDetails->SetActivePage(b.Page);
        if (b.IncidentPage > 0)
            form->IncidentPageButtonClick(b.IncidentPage);
        QCoreApplication::processEvents();
        EXPECT_GE(b.Box->contentsRect().width(), b.Box->fontMetrics().horizontalAdvance(b.Text) + 8)
            << b.Box->objectName().toStdString();
    }
}

// The incident list with the current incident's details, the billing rules
// beside the chosen rule, and the payor's policy with its holder, never scroll sideways in the work space of a 1366 or
// a 1024 pixel screen: their groups sit side by side when they fit and one
// under the other when not.
TEST_F(RecordLayoutEndToEnd, TheIncidentsTabNeverScrollsSideways)
{
    TKalmoraClientDetailModuleForm *form = OpenRecord(101);
    ASSERT_NE(form, nullptr);
    auto *scroll = form->findChild<QScrollArea *>(QStringLiteral("sbxIncidents"));
    ASSERT_NE(scroll, nullptr);
    const struct
    {
        int Page;
        const char *Left;
        const char *Right;
    } pages[] = {{1, "pnlIncidentDetailsLeft", "pnlIncidentDetailsRight"},
                 {4, "pnlBillingRuleLeft", "pnlBillingRuleRight"},
                 {5, "pnlPolicyClaimLeft", "grpPolicyHolder"}};
    for (const int width : {1366 - 200, 1024 - 200}) {
        form->resize(width, 768 - 120);
        for (const auto &p : pages) {
            form->IncidentPageButtonClick(p.Page);
            QCoreApplication::processEvents();
            const QString at = QStringLiteral("page %1 at %2").arg(p.Page).arg(width);
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << at.toStdString();
            auto *left = form->findChild<QWidget *>(QString::fromLatin1(p.Left));
            auto *right = form->findChild<QWidget *>(QString::fromLatin1(p.Right));
            ASSERT_TRUE(left && right) << at.toStdString();
            // The columns settle once the page's heights for its width are known.
            const bool wide = width > 1024 - 200;
            if (wide)
                WaitFor([&] { return left->mapTo(form, QPoint()).y() == right->mapTo(form, QPoint()).y(); }, 2000);
            const QRect l(left->mapTo(form, QPoint()), left->size()), r(right->mapTo(form, QPoint()), right->size());
            EXPECT_FALSE(l.intersects(r)) << at.toStdString();
            EXPECT_LE(r.right(), scroll->viewport()->mapTo(form, QPoint()).x() + scroll->viewport()->width())
                << at.toStdString();
            // Side by side on the wider screen where they fit; stacked on the narrower.
            if (wide) {
                EXPECT_EQ(l.top(), r.top()) << at.toStdString();
            } else if (p.Page != 5) {
                EXPECT_GT(r.top(), l.bottom()) << at.toStdString();
            }
        }
    }
}

} // namespace
