/*
 * Drives a list box hosted in a dialog through mouse, keys and direct calls, and checks which row
 * ends up selected and what is painted or shown. MakeList fills a list with numbered rows, and its
 * height decides how many rows make a page, which the key and scrolling tests rely on. Tests that
 * depend on window events call Show first; the others work on a list that is not on screen.
 */
#include "ListFixtures.h"

#include "ListControls/OrbelListBox.h"

#include <QScrollBar>

namespace {

class ListBoxTest : public ListControlTest
{
protected:
    TKListBox *MakeList(int Rows, int Height = 300)
    {
        auto *list = Add<TKListBox>(10);
        list->resize(150, Height);
        for (int i = 0; i < Rows; ++i)
            list->Items()->Add(QStringLiteral("Row %1").arg(i));
        return list;
    }
};

TEST_F(ListBoxTest, ClickBelowTheLastRowSelectsTheLastRow)
{
    TKListBox *list = MakeList(3);
    Show();
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(20, 250));
    EXPECT_EQ(list->ItemIndex(), 2);
}

TEST_F(ListBoxTest, RowImagesAreGreyedWhileTheListIsDisabled)
{
    TKListBox *list = MakeList(2);
    QImage red(12, 12, QImage::Format_ARGB32);
    red.fill(QColor(220, 30, 30));
    list->SetImages({red});
    list->SetImageIndex(0);
    const QRect row = list->ItemRect(0);
    const QPoint at(row.left() + 6, row.top() + row.height() / 2);
    QColor c = list->grab().toImage().pixelColor(at);
    // Proves that the sampled pixel lies on the image. Without this, the grey check below would
    // also pass on a white background.
    EXPECT_EQ(c, QColor(220, 30, 30));
    list->setEnabled(false);
    c = list->grab().toImage().pixelColor(at);
    EXPECT_EQ(c.red(), c.green());
    EXPECT_EQ(c.green(), c.blue());
}

TEST_F(ListBoxTest, ItemIndexAtTheRowCountBecomesNoRowAndFiresOnChange)
{
    TKListBox *list = MakeList(4);
    list->SetItemIndex(1);
    int changes = 0;
    // Attached after row 1 was selected, so the count covers just the step from row 1 to no row.
    list->OnChange = [&](QObject *) { ++changes; };
    list->SetItemIndex(4);
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(changes, 1);
}

TEST_F(ListBoxTest, RefusedSeparatorRowsAreSkippedByTheNavigationKeys)
{
    // Rows 0 and 9 and every third row are separators.
    TKListBox *list = MakeList(10, 4 * 16 + 4);
    list->OnChanging = [](QObject *, int, int &To, bool &Accept) { Accept = To % 3 != 0 && To != 9; };
    list->SetItemIndex(1);
    struct Case
    {
        int From;
        Qt::Key Key;
        int Expected;
    };
    // The 68 pixels of height hold four 16-pixel rows, so a page key moves by three: 1 + 3 = 4 and
    // 8 - 3 = 5. The other keys meet a refused row and go on: Down from 2 passes 3 and ends on 4,
    // End turns back from 9 to 8, Home from 0 to 1.
    const Case cases[] = {
        {2, Qt::Key_Down, 4}, {1, Qt::Key_PageDown, 4}, {1, Qt::Key_End, 8},
        {8, Qt::Key_Home, 1}, {4, Qt::Key_Up, 2},       {8, Qt::Key_PageUp, 5},
    };
    for (const Case &c : cases) {
        list->SetItemIndex(c.From);
        // KeyDown takes the key by reference and sets it to 0 once handled, so it works on a copy
        // of the table's value.
        int key = c.Key;
        list->KeyDown(key, Qt::NoModifier);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(list->ItemIndex(), c.Expected) << "from " << c.From << " key " << c.Key;
    }
}

TEST_F(ListBoxTest, RowsThatAllFitNeedNoScrollingAndTheViewFollowsTheSelection)
{
    TKListBox *list = MakeList(5);
    Show();
    EXPECT_EQ(list->VertScrollBar()->maximum(), 0);
    EXPECT_EQ(list->TopIndex(), 0);

    TKListBox *longList = MakeList(50, 10 * 16 + 4);
    // The dialog is already on screen, and Qt does not show a child added after that by itself.
    longList->show();
    longList->SetItemIndex(30);
    EXPECT_LE(longList->TopIndex(), 30);
    EXPECT_GT(longList->TopIndex() + longList->ItemsPerPage(), 30);
    EXPECT_EQ(longList->ItemAtPos(longList->ItemRect(30).center()), 30);
}

TEST_F(ListBoxTest, SecondColumnStartsPastTheFirstColumnWidth)
{
    TKListBox *list = MakeList(1);
    list->SetColumnWidth(100);
    EXPECT_EQ(list->SecondColumnOffset(), 116);
}

TEST_F(ListBoxTest, OnlyATruncatedRowShowsItsTextInATooltip)
{
    TKListBox *list = Add<TKListBox>(10);
    list->resize(80, 100);
    list->Items()->Add(QStringLiteral("Short"));
    list->Items()->Add(QStringLiteral("A row far too long to fit into this narrow list"));
    Show();
    QTest::mouseMove(list, list->ItemRect(0).center());
    EXPECT_FALSE(list->SingleHintWindow()->isVisible());
    QTest::mouseMove(list, list->ItemRect(1).center());
    EXPECT_TRUE(list->SingleHintWindow()->isVisible());
    EXPECT_EQ(list->SingleHintWindow()->HintText(), list->Items()->Strings(1));
}

} // namespace
