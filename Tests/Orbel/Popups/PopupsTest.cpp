// Drop-down lists, calendars and balloons are windows of their own. They
// belong to the window of the control they open from, so a modal dialog lets
// the mouse reach them (the clicks here travel the window system's way,
// where a window outside the modal one is blocked), and they open on the
// screen that holds that window without running off it. Two screens stand
// side by side: a laptop's and, right of it, a desktop monitor's.
#include "Calendar/OrbelCalendars.h"
#include "FormControls/OrbelBalloonHint.h"
#include "LayoutCheck.h"
#include "ListControls/OrbelComboBox.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace PopupsTestLocal {

const bool TwoScreens = UseOffscreenScreens({LaptopScreen, DesktopScreen});

class PopupsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Dialog.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A modal dialog of ASize at AOffset from the top-left of AScreen.
    void ShowModalDialog(const QRect &AScreen, const QPoint &AOffset, const QSize &ASize = QSize(300, 120))
    {
        ASSERT_TRUE(TwoScreens) << "the screens are the offscreen platform's";
        Dialog = std::make_unique<QDialog>();
        Dialog->setScreen(ScreenWithGeometry(AScreen));
        Dialog->setGeometry(QRect(AScreen.topLeft() + AOffset, ASize));
        Dialog->setWindowModality(Qt::ApplicationModal);
        Dialog->show();
        QApplication::setActiveWindow(Dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Dialog.get()));
    }

    // A click at APoint of APopup as the window system delivers it.
    static void SystemClick(QWidget *APopup, const QPoint &APoint)
    {
        ASSERT_TRUE(APopup->windowHandle());
        QTest::mouseClick(APopup->windowHandle(), Qt::LeftButton, {}, APoint);
    }

    std::unique_ptr<QDialog> Dialog;
};

TKComboBox *NewCombo(QWidget *AParent)
{
    auto *combo = new TKComboBox(AParent);
    combo->setGeometry(10, 10, 150, 22);
    combo->SetStyle(kbsDropdownList);
    combo->SetItems({QStringLiteral("Room 1=1"), QStringLiteral("Room 2=2"), QStringLiteral("Gym=3")});
    return combo;
}

TKCalendarEdit *NewDateEdit(QWidget *AParent)
{
    auto *edit = new TKCalendarEdit(AParent);
    edit->setGeometry(10, 10, 120, 22);
    edit->SetAsDate(QDate(2026, 3, 5));
    return edit;
}

// A popup belongs to the dialog holding its control and lies on that
// dialog's screen.
void ExpectOwnedAndOnScreen(QWidget *APopup, QDialog *ADialog, const QRect &AScreen)
{
    ASSERT_TRUE(APopup);
    ASSERT_TRUE(APopup->isWindow());
    ASSERT_TRUE(APopup->parentWidget());
    EXPECT_EQ(APopup->parentWidget()->window(), ADialog);
    EXPECT_TRUE(AScreen.contains(APopup->geometry())) << "popup at " << APopup->geometry().x() << ','
                                                      << APopup->geometry().y() << ' ' << APopup->width() << 'x'
                                                      << APopup->height();
}

// In New Appointment's room list and a report screen's date box alike, a
// click on the open drop-down picks, with the dialog modal.
TEST_F(PopupsTest, AClickPicksFromADropDownOfAModalDialog)
{
    ShowModalDialog(LaptopScreen, QPoint(200, 200));
    TKComboBox *combo = NewCombo(Dialog.get());
    combo->show();
    combo->EditWindow()->setFocus();
    combo->DropDown();
    TKComboBoxDropDownList *list = combo->DropDownList();
    ExpectOwnedAndOnScreen(list, Dialog.get(), LaptopScreen);
    SystemClick(list, list->ItemRect(2).center());
    EXPECT_EQ(combo->AsValue(), QStringLiteral("3"));
    EXPECT_FALSE(combo->DropDownList());

    TKCalendarEdit *edit = NewDateEdit(Dialog.get());
    edit->move(10, 50);
    edit->show();
    edit->EditWindow()->setFocus();
    edit->DropDown();
    TKCustomDropdownCalendar *calendar = edit->Calendar();
    ExpectOwnedAndOnScreen(calendar, Dialog.get(), LaptopScreen);
    const int cell = int(calendar->CalendarMonthInfo().indexOf(QDate(2026, 3, 20)));
    ASSERT_GE(cell, 0);
    SystemClick(calendar, calendar->CellRect(cell).center());
    EXPECT_EQ(edit->AsDate(), QDate(2026, 3, 20));
    EXPECT_FALSE(edit->Calendar());
}

// A dialog near the bottom right corner of either screen: its drop-downs
// open above their controls, moved left, on that screen; one in the
// desktop's top left corner opens below, never onto the laptop's screen.
TEST_F(PopupsTest, DropDownsOpenOnTheScreenOfTheirDialogAndStayOnIt)
{
    const struct
    {
        const char *Where;
        QRect Screen;
        QPoint Offset;
    } cases[] = {
        {"laptop, bottom right", LaptopScreen, QPoint(LaptopScreen.width() - 200, LaptopScreen.height() - 60)},
        {"desktop, bottom right", DesktopScreen, QPoint(DesktopScreen.width() - 200, DesktopScreen.height() - 60)},
        {"desktop, top left", DesktopScreen, QPoint(0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Where);
        ShowModalDialog(c.Screen, c.Offset, QSize(200, 60));
        TKComboBox *combo = NewCombo(Dialog.get());
        combo->SetDropdownWidth(400);
        combo->SetItems({QStringLiteral("A room with a name much wider than its combo box=1"), QStringLiteral("Gym=2")});
        combo->show();
        combo->EditWindow()->setFocus();
        combo->DropDown();
        ExpectOwnedAndOnScreen(combo->DropDownList(), Dialog.get(), c.Screen);
        combo->DropDown();

        TKCalendarEdit *edit = NewDateEdit(Dialog.get());
        edit->move(60, 30);
        edit->show();
        edit->EditWindow()->setFocus();
        edit->DropDown();
        ExpectOwnedAndOnScreen(edit->Calendar(), Dialog.get(), c.Screen);
        edit->DropDown();
    }
}

// A validation balloon belongs to its control's dialog, is as wide as its
// text and no wider, and a text longer than the screen is wide wraps so
// that the balloon stays on the screen of its dialog.
TEST_F(PopupsTest, ABalloonFitsItsTextAndTheScreenOfItsDialog)
{
    ShowModalDialog(DesktopScreen, QPoint(DesktopScreen.width() - 300, 300));
    auto *edit = new QWidget(Dialog.get());
    edit->setGeometry(200, 10, 90, 22);
    edit->show();
    TKBalloonHint balloon;
    const QString shortText = QStringLiteral("Template name is missing.");
    balloon.ActivateHint(edit, nullptr, shortText, QStringLiteral("Import Word Template"), 0);
    QWidget *window = balloon.Window();
    ExpectOwnedAndOnScreen(window, Dialog.get(), DesktopScreen);
    const QFontMetrics fm(QApplication::font("QToolTip"));
    EXPECT_LT(window->width(), fm.horizontalAdvance(shortText) + 120) << "no wider than its text and frame";

    const QString longText = QStringLiteral("A field the office requires is empty. ").repeated(60);
    balloon.ActivateHint(edit, nullptr, longText, QStringLiteral("Import Word Template"), 0);
    ExpectOwnedAndOnScreen(balloon.Window(), Dialog.get(), DesktopScreen);
    EXPECT_GT(balloon.Window()->height(), 3 * fm.height()) << "wrapped";
    balloon.CancelHint();
}

} // namespace PopupsTestLocal
