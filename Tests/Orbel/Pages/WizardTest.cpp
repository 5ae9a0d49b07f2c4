/*
 * Drives a wizard through its button controls and checks which page is active, how the button bar
 * is laid out and which handlers run. The fixture builds a welcome, a custom and a complete page
 * in that order, and Loaded leaves the first one active. What a page says about its visible and
 * enabled buttons decides the bar while that page is shown, so several tests activate a page
 * before measuring. A click on Next or Finish reaches the page's handler first; if that doesn't
 * stop it, the wizard's handler runs and the page changes or the dialog closes.
 */
#include "Wizard/OrbelWizard.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using K = TKWizardButtonKind;

class WizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pages are created in the order Next walks through them, and Loaded comes after they
        // all exist. The tests rely on starting at First without activating it themselves.
        Wizard = std::make_unique<TKWizard>();
        Wizard->resize(500, 360);
        First = new TKWizardWelcomePage(Wizard.get());
        Middle = new TKWizardCustomPage(Wizard.get());
        Last = new TKWizardCompletePage(Wizard.get());
        Wizard->Loaded();
    }
    TKWizardButtonControl *Button(K Kind) const { return Wizard->ButtonControl(Kind); }
    QRect Geometry(K Kind) const { return Button(Kind)->geometry(); }

    std::unique_ptr<TKWizard> Wizard;
    // Plain pointers into the wizard: the fixture never deletes the pages, and they are valid only
    // as long as Wizard is.
    TKWizardWelcomePage *First = nullptr;
    TKWizardCustomPage *Middle = nullptr;
    TKWizardCompletePage *Last = nullptr;
};

} // namespace

TEST_F(WizardTest, PageWithoutButtonsHidesTheBar)
{
    EXPECT_EQ(Wizard->ActivePage(), First);
    EXPECT_EQ(Wizard->ButtonBarHeight(), 42);
    EXPECT_EQ(First->geometry().height(), 360 - 42);
    Middle->SetVisibleButtons({});
    Wizard->SetActivePage(Middle);
    EXPECT_EQ(Wizard->ButtonBarHeight(), 0);
    EXPECT_FALSE(Wizard->ButtonBarVisible());
    EXPECT_EQ(Middle->geometry().height(), 360);
    // With the bar gone its buttons are laid out with no height, so none can show over the page,
    // which now fills all 360 pixels.
    EXPECT_EQ(Geometry(K::bkNext).height(), 0);
    // Giving the active page buttons again brings the bar back.
    Middle->SetVisibleButtons({K::bkBack, K::bkCancel});
    EXPECT_EQ(Wizard->ButtonBarHeight(), 42);
    EXPECT_EQ(Middle->geometry().height(), 360 - 42);
}

TEST_F(WizardTest, BackStaysDisabledOnTheFirstPage)
{
    EXPECT_TRUE(First->EnabledButtons().Contains(K::bkNext));
    EXPECT_FALSE(Button(K::bkBack)->isEnabled());
    EXPECT_TRUE(Button(K::bkNext)->isEnabled());
    EXPECT_TRUE(Button(K::bkNext)->isDefault());
    EXPECT_FALSE(First->EnabledButtons().Contains(K::bkBack));
    Button(K::bkNext)->click();
    EXPECT_EQ(Wizard->ActivePage(), Middle);
    EXPECT_TRUE(Button(K::bkBack)->isEnabled());
    Button(K::bkBack)->click();
    EXPECT_EQ(Wizard->ActivePage(), First);
    EXPECT_FALSE(Button(K::bkBack)->isEnabled());
    // Even when the page enables the whole set, Back stays disabled, since there is no page before
    // the first. The button's state is thus more than a copy of the page's set.
    First->SetEnabledButtons(AllWizardButtons());
    EXPECT_FALSE(Button(K::bkBack)->isEnabled());
}

// After Next and Back the page shown says so and its first field has the
// focus (the pages take no tab stop, and their fields were made after every page).
TEST_F(WizardTest, NextAndBackTellThePageAndFocusItsFirstField)
{
    // The fields are made in the reverse order of their pages, so the order of creation can't by
    // chance give the expected focus.
    auto *MiddleField = new QLineEdit(Middle);
    auto *FirstField = new QLineEdit(First);
    int Told = 0;
    Middle->OnPage = [&](QObject *) { ++Told; };
    Wizard->show();
    QApplication::setActiveWindow(Wizard.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Wizard.get()));
    Button(K::bkNext)->click();
    ASSERT_EQ(Wizard->ActivePage(), Middle);
    EXPECT_EQ(Told, 1);
    EXPECT_EQ(QApplication::focusWidget(), MiddleField);
    Button(K::bkBack)->click();
    EXPECT_EQ(QApplication::focusWidget(), FirstField);
}

TEST_F(WizardTest, StopInThePageHandlerKeepsThePage)
{
    int WizardNext = 0, PageNext = 0;
    bool Stop = true;
    Wizard->SetOnNextButtonClick([&](QObject *) { ++WizardNext; });
    // Stop is captured by reference, so flipping the local later changes the handler's answer
    // without setting it again. The sender is the page, not the wizard.
    First->OnNextButtonClick = [&](QObject *Sender, bool &AStop) {
        EXPECT_EQ(Sender, First);
        ++PageNext;
        AStop = Stop;
    };
    Button(K::bkNext)->click();
    EXPECT_EQ(Wizard->ActivePage(), First);
    EXPECT_EQ(PageNext, 1);
    EXPECT_EQ(WizardNext, 0);
    Stop = false;
    Button(K::bkNext)->click();
    EXPECT_EQ(Wizard->ActivePage(), Middle);
    EXPECT_EQ(WizardNext, 1);
}

TEST_F(WizardTest, SelectPageEventMayRedirect)
{
    // To is a reference to the target pointer, so assigning it redirects the change. The condition
    // limits this to the step from First to Middle and leaves any other change alone.
    Wizard->OnSelectPage = [&](QObject *, TKWizardCustomPage *From, TKWizardCustomPage *&To) {
        if (From == First && To == Middle)
            To = Last;
    };
    Button(K::bkNext)->click();
    EXPECT_EQ(Wizard->ActivePage(), Last);
    // The buttons follow the page actually reached: Finish replaces Next and also takes over as
    // the default button.
    EXPECT_FALSE(Button(K::bkFinish)->isHidden());
    EXPECT_TRUE(Button(K::bkNext)->isHidden());
    EXPECT_TRUE(Button(K::bkFinish)->isDefault());
}

// The bar is filled from the right: Cancel spans 417 to 491, Next ends 10 pixels before it and so
// spans 332 to 406, and Back spans 256 to 330. QRect::right() is the last pixel inside, hence the
// + 1 when comparing with a neighbour's left edge.
TEST_F(WizardTest, ButtonBarLayout)
{
    const int Right = 500 - 8;
    // Back, Next, Cancel: Cancel at the right margin, Next 10 left of it, Back 1 left of Next.
    EXPECT_EQ(Geometry(K::bkCancel), QRect(Right - 75, 360 - 42 + 10, 75, 25));
    EXPECT_EQ(Geometry(K::bkNext).right() + 1, Geometry(K::bkCancel).left() - 10);
    EXPECT_EQ(Geometry(K::bkBack).right() + 1, Geometry(K::bkNext).left() - 1);

    // Next and Finish: Finish 1 left of Cancel, Next 10 left of Finish.
    Wizard->SetActivePage(Last);
    Last->SetVisibleButtons({K::bkBack, K::bkNext, K::bkFinish, K::bkCancel, K::bkHelp, K::bkStart});
    EXPECT_EQ(Geometry(K::bkFinish).right() + 1, Geometry(K::bkCancel).left() - 1);
    EXPECT_EQ(Geometry(K::bkNext).right() + 1, Geometry(K::bkFinish).left() - 10);
    EXPECT_EQ(Geometry(K::bkHelp).left(), 8);
    // Help and Start are placed from the left instead: margin 8, Help's width 75 and a gap of 10
    // put Start at 93.
    EXPECT_EQ(Geometry(K::bkStart).left(), 8 + 75 + 10);

    // Only Finish: 10 left of Cancel.
    Last->SetVisibleButtons({K::bkFinish, K::bkCancel});
    EXPECT_EQ(Geometry(K::bkFinish).right() + 1, Geometry(K::bkCancel).left() - 10);
    // A wider button moves its neighbours.
    Wizard->ButtonCancel().SetWidth(100);
    EXPECT_EQ(Geometry(K::bkCancel).left(), Right - 100);
    EXPECT_EQ(Geometry(K::bkFinish).right() + 1, Right - 100 - 10);
}

// The wizard is a child of a dialog on the stack, which deletes it. The button's modal result
// becomes the dialog's result, so a caller can tell Finish (1) from Cancel (2, which the test
// never sets).
TEST(Wizard, FinishClosesTheDialogWithItsResultUnlessStopped)
{
    QDialog Dialog;
    Dialog.resize(500, 360);
    auto *Wizard = new TKWizard(&Dialog);
    Wizard->resize(500, 360);
    auto *Welcome = new TKWizardWelcomePage(Wizard);
    auto *Complete = new TKWizardCompletePage(Wizard);
    Wizard->Loaded();
    Wizard->ButtonFinish().SetCaption(QStringLiteral("Import"));
    Wizard->ButtonFinish().SetModalResult(1);
    Wizard->SetActivePage(Complete);
    ASSERT_EQ(Wizard->ActivePage(), Complete);
    EXPECT_EQ(Wizard->ButtonControl(K::bkFinish)->text(), QStringLiteral("Import"));

    bool Stop = true;
    QStringList Events;
    Complete->OnFinishButtonClick = [&](QObject *, bool &AStop) {
        Events << QStringLiteral("page");
        AStop = Stop;
    };
    Wizard->SetOnFinishButtonClick([&](QObject *) { Events << QStringLiteral("wizard"); });
    Dialog.show();
    Wizard->ButtonControl(K::bkFinish)->click();
    EXPECT_TRUE(Dialog.isVisible());
    Stop = false;
    Wizard->ButtonControl(K::bkFinish)->click();
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(Dialog.result(), 1);
    // The first click yields only "page" because it was stopped; the second yields "page" and then
    // "wizard". A stop therefore holds back both the wizard's handler and the closing.
    EXPECT_EQ(Events, (QStringList{"page", "page", "wizard"}));

    // Finish has closed the dialog, so it is shown again to give Cancel something to close.
    Dialog.show();
    Wizard->ButtonControl(K::bkCancel)->click();
    EXPECT_EQ(Dialog.result(), 2);
    (void)Welcome;
}

// The image is centred in the 70 pixels of header, (70 - 32) / 2 = 19. Aligned right it ends 4
// pixels before the edge; aligned left, an offset of 6 is its x.
TEST_F(WizardTest, HeaderImageSitsInsideTheHeaderAndNarrowsTheText)
{
    QImage Icon(32, 32, QImage::Format_ARGB32);
    Icon.fill(Qt::red);
    Wizard->SetHeaderImages({Icon});
    Middle->Header().SetImageIndex(0);
    const QRect Box(0, 0, 500, 70);
    EXPECT_EQ(Middle->Header().GetImageRect(Box), QRect(500 - 4 - 32, 19, 32, 32));
    Middle->Header().SetImageAlignment(kiaLeft);
    Middle->Header().SetImageOffset(6);
    EXPECT_EQ(Middle->Header().GetImageRect(Box), QRect(6, 19, 32, 32));
    // The list holds one image, so index 1 is out of range. The result is an empty rectangle,
    // which callers must be ready for.
    Middle->Header().SetImageIndex(1);
    EXPECT_TRUE(Middle->Header().GetImageRect(Box).isEmpty());
    // Welcome pages keep the watermark's strip free of child controls.
    EXPECT_EQ(First->ClientRect().left(), 164);
    EXPECT_EQ(Middle->ClientRect().top(), 70);
}

TEST_F(WizardTest, AnInteriorPagePaintsItsHeaderAboveItsControls)
{
    QImage Icon(32, 32, QImage::Format_ARGB32);
    Icon.fill(Qt::red);
    Wizard->SetHeaderImages({Icon});
    Middle->Header().SetImageIndex(0);
    Middle->Header().Title().SetText(QStringLiteral("Select Word Document"));
    Wizard->SetActivePage(Middle);
    // Worked out once while the header is visible, so the same pixel is compared before and after
    // hiding it.
    const QRect image = Middle->Header().GetImageRect(QRect(0, 0, Middle->width(), Middle->Header().Height()));
    ASSERT_FALSE(image.isEmpty());
    // Grabs the page anew at each call, so it sees the current state. The icon is solid red, so
    // its centre pixel is enough to tell whether it was painted.
    const auto red = [this, &image] { return Middle->grab().toImage().pixelColor(image.center()) == QColor(Qt::red); };
    EXPECT_TRUE(red()) << "the header with its image is painted";
    Middle->Header().SetVisible(false);
    EXPECT_FALSE(red()) << "a hidden header leaves the page plain";
}
