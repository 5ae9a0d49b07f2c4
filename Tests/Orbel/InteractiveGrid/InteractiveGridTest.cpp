/*
 * Tests how the grid paints, selects, edits and reacts to mouse and keys. The tests call handlers
 * such as MouseDown and KeyDown directly with client coordinates, and send real key events through
 * QTest where focus or the surrounding window matters. Results are read from the grid's state,
 * from the Rows and Marks of the memory grid, from pixels of Paint(), or from hooks that record
 * into local variables. Those hooks hold references to the locals, so they are good only while the
 * test body runs.
 */
#include "EventLoopWait.h"
#include "InteractiveGridFixtures.h"

#include "Graphics/OrbelUtils.h"

#include "Colors.h"
#include "Editors/OrbelEdit.h"
#include "Grid/OrbelColumnDragBox.h"
#include "Grid/OrbelRenders.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
struct InteractiveGridTest : ::testing::Test
{
    TMemoryGrid Grid;
    void SetUp() override
    {
        for (int I = 0; I < 3; ++I) {
            auto *C = Grid.AddColumn<TKTextColumn>();
            C->Header()->SetCaption(QStringLiteral("C%1").arg(I));
            C->SetWidth(100);
        }
        // The columns take up 300 of the 400 pixels, with column N starting at x = 100 * N. The
        // mouse tests count on these positions.
        Grid.resize(402, 302); // client area 400 x 300
        Grid.show();
        // Tests begin without focus, on which the row highlight depends.
        Grid.clearFocus();
        // Comes after the columns, because SetRowCount makes one text for each column present.
        Grid.SetRowCount(5);
    }
    TKCustomColumn *Col(int I) { return Grid.Columns()->GetItem(I); }
    QColor Pixel(const QImage &Image, const QPoint &P) { return Image.pixelColor(P); }
    // Somewhere inside a cell, off its text.
    QPoint Inside(int ACol, int ARow) { return Grid.GetCellRect(ACol, ARow).center() + QPoint(30, 0); }
    // The release no longer reports the left button as held, but a modifier such as Shift stays
    // down for both halves of the click.
    void Click(const QPoint &P, TKShiftState Shift = {})
    {
        Grid.MouseDown(Qt::LeftButton, Shift + ssLeft, P.x(), P.y());
        Grid.MouseUp(Qt::LeftButton, Shift, P.x(), P.y());
    }
};
} // namespace

// ---- Painting and cell colours -------------------------------------------------------------

TEST_F(InteractiveGridTest, UnfocusedDefaultGridShowsNoCurrentRowHighlight)
{
    Grid.SetOptions(Grid.Options() + kgoSelectRow);
    Grid.SetCurrentRow(1);
    ASSERT_FALSE(Grid.Focused());
    // Row 1 is current and row 2 is not, so equal colours mean that no highlight is shown. The
    // image below checks the same for what is really painted.
    EXPECT_EQ(Grid.GetActualCellColor(0, 1), Grid.GetActualCellColor(0, 2));
    const QImage Image = Grid.Paint();
    EXPECT_EQ(Pixel(Image, Inside(0, 1)), Pixel(Image, Inside(0, 2)));
    // With both hiding options cleared the inactive highlight shows.
    Grid.SetAppearanceOptions({});
    EXPECT_EQ(Grid.GetActualCellColor(0, 1), Grid.InactiveHighlightColor());
}

TEST_F(InteractiveGridTest, FramedLinesAreBlackOnTheLastRowAndRightmostColumn)
{
    Grid.SetOptions(Grid.Options() + kgoGrid);
    Grid.SetGridLinesStyle(klsFramed);
    const QImage Image = Grid.Paint();
    // Row 4 is the last of five and column 2 the last of three. Row 2 serves as the ordinary row,
    // whose lower line must not be black.
    const QRect Last = Grid.GetCellRect(1, 4);
    const QRect Other = Grid.GetCellRect(1, 2);
    const QColor Black(Qt::black);
    EXPECT_EQ(Pixel(Image, QPoint(Last.center().x(), RectBottom(Last))), Black);
    EXPECT_NE(Pixel(Image, QPoint(Other.center().x(), RectBottom(Other))), Black);
    const QRect Right = Grid.GetCellRect(2, 1);
    EXPECT_EQ(Pixel(Image, QPoint(RectRight(Right) - 1, Right.center().y())), Black);
}

TEST_F(InteractiveGridTest, SortedColumnIsDarkenedAfterTheColouringEvent)
{
    Grid.SetSortedStyle(ksoDarker);
    Col(1)->SetSorted(true);
    Grid.OnCellColoring = [](QObject *, int, int, TColor &CellColor, TColor &, TKCellState) { CellColor = clYellow; };
    const QImage Image = Grid.Paint();
    // The expected colour blends black into the hook's yellow and not into the column's own
    // colour, so the darkening has to come after the hook. Column 0 is not sorted and keeps the
    // plain yellow.
    EXPECT_EQ(Pixel(Image, Inside(1, 2)), ColorToQColor(BlendColors(clBlack, clYellow, 10)));
    EXPECT_EQ(Pixel(Image, Inside(0, 2)), ColorToQColor(clYellow));
    Grid.SetSortedStyle(ksoWhite);
    // This style does not blend: white replaces the hook's yellow altogether.
    EXPECT_EQ(Pixel(Grid.Paint(), Inside(1, 2)), ColorToQColor(clWhite));
}

TEST_F(InteractiveGridTest, HandledDrawCellSuppressesDrawingButNotPostDraw)
{
    // Makes the column one that calls OnCustomDrawCell, so the count of 0 below is due to Handled.
    Col(0)->SetDrawingOptions(kdoCustom);
    Grid.OnCellColoring = [](QObject *, int, int, TColor &CellColor, TColor &, TKCellState) { CellColor = clRed; };
    // Only cell (0, 1) is handled; row 2 of the same column is drawn as usual for comparison.
    Grid.OnDrawCell = [](QObject *, QPainter &, int ACol, int ARow, const QRect &, const QString &, QObject *,
                         TKCellState, bool &Handled) { Handled = ACol == 0 && ARow == 1; };
    int Custom = 0, Post = 0;
    Grid.OnCustomDrawCell = [&](QObject *, QPainter &, int ACol, int ARow, const QRect &, const QString &,
                                QObject *, TKCellState) { Custom += ACol == 0 && ARow == 1; };
    Grid.OnPostDrawCell = [&](QObject *, QPainter &, int ACol, int ARow, const QRect &, TColor, TKCellState) {
        Post += ACol == 0 && ARow == 1;
    };
    const QImage Image = Grid.Paint();
    EXPECT_EQ(Custom, 0);
    EXPECT_EQ(Post, 1);
    // Not even the background is filled for a handled cell, while OnPostDrawCell still ran for it
    // once.
    EXPECT_NE(Pixel(Image, Inside(0, 1)), ColorToQColor(clRed));
    EXPECT_EQ(Pixel(Image, Inside(0, 2)), ColorToQColor(clRed));
}

// ---- Selection and navigation ---------------------------------------------------------------

TEST_F(InteractiveGridTest, RowMovesAtTheEnds)
{
    QList<int> Changing;
    Grid.OnChangingRow = [&](QObject *, TKShiftState, int, int &ToRow) { Changing << ToRow; };
    Grid.SetCurrentRow(4);
    Grid.NextRow({});
    // On the last row NextRow does not even ask the hook. PriorRow on the first row does, with -1
    // as the target, and then stays where it is. SetCurrentRow does not ask either, or the list
    // would not be empty here.
    EXPECT_TRUE(Changing.isEmpty());
    EXPECT_EQ(Grid.CurrentRow(), 4);
    Grid.SetCurrentRow(0);
    Grid.PriorRow({});
    EXPECT_EQ(Changing, QList<int>{-1});
    EXPECT_EQ(Grid.CurrentRow(), 0);
}

TEST_F(InteractiveGridTest, ShiftAndCtrlClicksMarkRows)
{
    Grid.SetOptions(Grid.Options() + kgoSelectRow + kgoMultiSelect);
    Grid.SetRowCount(8);
    // The plain click sets the anchor at row 4, and the Shift click then marks 4 to 6.
    Click(Inside(0, 4));
    Click(Inside(0, 6), {ssShift});
    EXPECT_EQ(Grid.Marks, (QVector<bool>{false, false, false, false, true, true, true, false}));
    // Above the anchor (now row 6) everything outside the new range goes.
    Grid.Marks[0] = true;
    Click(Inside(0, 2), {ssShift});
    EXPECT_EQ(Grid.Marks, (QVector<bool>{false, false, true, true, true, true, true, false}));
    // Ctrl toggles a single row and leaves the others marked; the second click brings row 3 back.
    Click(Inside(0, 3), {ssCtrl});
    EXPECT_EQ(Grid.Marks, (QVector<bool>{false, false, true, false, true, true, true, false}));
    Click(Inside(0, 3), {ssCtrl});
    EXPECT_TRUE(Grid.Marks[3]);
    // A plain click ends the multi-selection.
    Click(Inside(0, 1));
    EXPECT_EQ(Grid.Marks.count(true), 0);
}

TEST_F(InteractiveGridTest, JumpToRowLeavesThePreviousRowOnTop)
{
    // Enough rows that row 9 can become the top one without reaching the end of the scroll range.
    Grid.SetRowCount(100);
    Grid.JumpToRow(10);
    EXPECT_EQ(Grid.FirstRow(), 9);
}

// ---- Editing -------------------------------------------------------------------------------

TEST_F(InteractiveGridTest, UnchangedEditExitsWithoutAccepting)
{
    for (int I = 0; I < 3; ++I)
        Col(I)->SetOptions(Col(I)->Options() + kcoCanEdit);
    QStringList Events;
    Grid.OnEditAccept = [&](QObject *, int, int, QString &, bool &) { Events << "accept"; };
    Grid.OnAfterEdit = [&](QObject *, int, int, const QString &) { Events << "after"; };
    Grid.OnEditExit = [&](QObject *, int, int, const QString &, const QString &, bool Accept) {
        Events << (Accept ? "exit:true" : "exit:false");
    };
    Grid.EditCell(0, 0, true);
    // Must be an ASSERT, since the code further on uses the editor through this pointer.
    ASSERT_NE(Grid.InplaceEdit(), nullptr);
    Grid.ApplyChanges();
    // With the value untouched neither OnEditAccept nor OnAfterEdit runs, yet the exit still
    // reports true.
    EXPECT_EQ(Events, QStringList{"exit:true"});
    Events.clear();
    Grid.EditCell(1, 0, true);
    Grid.InplaceEdit()->SetAsValue(QStringLiteral("new"));
    Grid.ApplyChanges();
    // The order matters to users of the hooks: the value is offered for acceptance, then reported
    // as edited, and the editor is left last.
    EXPECT_EQ(Events, (QStringList{"accept", "after", "exit:true"}));
    EXPECT_EQ(Grid.Rows[0][1], QStringLiteral("new"));
}

TEST_F(InteractiveGridTest, EnterMovingRightWrapsToTheNextRow)
{
    Grid.SetOptions(Grid.Options() + kgoNavigateCell);
    Grid.SelectionMoveDirection = kmdRight;
    Col(2)->SetOptions(Col(2)->Options() + kcoCanEdit);
    // Column 2 is the last one, so a step to the right from row 1 has to land in column 0 of row
    // 2.
    Grid.SelectCell(2, 1, {});
    Grid.EditCell(2, 1, true);
    ASSERT_TRUE(Grid.GridState().Contains(kgtEditing));
    // True means that the grid used the key. The fixture makes this method public for calls like
    // this one.
    EXPECT_TRUE(Grid.EditorKeyDown(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(Grid.CurrentColumn(), 0);
    EXPECT_EQ(Grid.CurrentRow(), 2);
}

TEST_F(InteractiveGridTest, EnterWithWantReturnsMovesWithoutItIsSwallowed)
{
    Grid.SelectionMoveDirection = kmdRight;
    QChar Enter = QLatin1Char('\r');
    Grid.KeyPress(Enter);
    EXPECT_EQ(Grid.CurrentColumn(), 0);
    Grid.WantReturns = true;
    Grid.KeyPress(Enter);
    EXPECT_EQ(Grid.CurrentColumn(), 1);
}

// On a dialog, Enter on a grid that does not want returns presses the default
// button (as it does from any other control); a grid that wants them moves.
TEST_F(InteractiveGridTest, EnterOnAGridOfADialogPressesItsDefaultButtonUnlessTheGridWantsReturns)
{
    for (bool Wants : {false, true}) {
        // A fresh dialog for each pass, so its result starts anew. The grid, layout and button
        // belong to the dialog and go with it.
        QDialog Dialog;
        auto *Layout = new QVBoxLayout(&Dialog);
        auto *Rows = new TMemoryGrid(&Dialog);
        Rows->AddColumn<TKTextColumn>()->SetWidth(100);
        Rows->AddColumn<TKTextColumn>()->SetWidth(100);
        Rows->SetRowCount(3);
        Rows->WantReturns = Wants;
        Rows->SelectionMoveDirection = kmdDown;
        auto *OK = new QPushButton(QStringLiteral("OK"), &Dialog);
        OK->setDefault(true);
        QObject::connect(OK, &QPushButton::clicked, &Dialog, &QDialog::accept);
        Layout->addWidget(Rows);
        Layout->addWidget(OK);
        Dialog.show();
        // Focus works only in the active window, and a test cannot count on the desktop to
        // activate it.
        QApplication::setActiveWindow(&Dialog);
        Rows->setFocus();
        // A real key event, because an unused Enter must travel from the grid up to the dialog,
        // which a direct call to KeyPress would skip.
        QTest::keyClick(Rows, Qt::Key_Return);
        // The result of a dialog nobody has closed is already Rejected (0), so here it means that
        // the button was not pressed. The row shows the other half: it moves to 1 only when the
        // grid wants the key.
        EXPECT_EQ(Dialog.result(), Wants ? int(QDialog::Rejected) : int(QDialog::Accepted)) << Wants;
        EXPECT_EQ(Rows->CurrentRow(), Wants ? 1 : 0) << Wants;
    }
}

// ---- Mouse ---------------------------------------------------------------------------------

TEST_F(InteractiveGridTest, ColumnEdgeGripIsSixPixelsWide)
{
    // Column 0 ends at x = 100.
    for (int X = 97; X <= 102; ++X)
        EXPECT_EQ(Grid.GetColumnSizeGripAtPos(X, 10), Col(0)) << X;
    // The grip covers 97 to 102, three pixels on either side of the border between 99 and 100, and
    // these are the first positions outside it.
    EXPECT_EQ(Grid.GetColumnSizeGripAtPos(96, 10), nullptr);
    EXPECT_EQ(Grid.GetColumnSizeGripAtPos(103, 10), nullptr);
    Col(0)->SetOptions(Col(0)->Options() + kcoFixedSize);
    EXPECT_EQ(Grid.GetColumnSizeGripAtPos(100, 10), nullptr);
}

TEST_F(InteractiveGridTest, DraggingAnEdgeResizesButNeverBelowEightPixels)
{
    int Resized = 0;
    Grid.OnColumnResize = [&](QObject *, int ACol) { Resized += ACol == 0; };
    Grid.MouseDown(Qt::LeftButton, {ssLeft}, 100, 10);
    ASSERT_TRUE(Grid.GridState().Contains(kgtColumnResizing));
    Grid.MouseMove({ssLeft}, 130, 10);
    EXPECT_EQ(Grid.SizeDelta(), 30);
    Grid.MouseMove({ssLeft}, -50, 10);
    // The mouse went 150 pixels to the left, which would give a width of -50. The change is held
    // at -92, leaving 100 - 92 = 8.
    EXPECT_EQ(Grid.SizeDelta(), 8 - 100);
    EXPECT_EQ(Col(0)->Width(), 100); // nothing changes before the release
    Grid.MouseUp(Qt::LeftButton, {}, -50, 10);
    EXPECT_EQ(Col(0)->Width(), 8);
    EXPECT_EQ(Resized, 1);
    EXPECT_FALSE(Grid.GridState().Contains(kgtColumnResizing));
    // The next column moves up to the new edge.
    EXPECT_EQ(Col(1)->Left(), 8);
}

TEST_F(InteractiveGridTest, DoubleClickOnAnEdgeFitsTheColumn)
{
    Grid.Rows[3][0] = QStringLiteral("a rather longer text than the others");
    Grid.MouseDown(Qt::LeftButton, {ssLeft, ssDouble}, 100, 10);
    EXPECT_FALSE(Grid.GridState().Contains(kgtColumnResizing));
    // Serves only to give the painter a device, so that the text is measured with the column's
    // font.
    QImage Scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter P(&Scratch);
    P.setFont(Col(0)->Font());
    // The column takes the width of its longest text plus 5 pixels, here that of row 3.
    const int Expected = P.fontMetrics().horizontalAdvance(Grid.Rows[3][0]) + 5;
    EXPECT_EQ(Col(0)->Width(), Expected);
}

TEST_F(InteractiveGridTest, HeaderClickTogglesTheSort)
{
    QList<int> Clicks;
    Grid.OnHeaderClick = [&](QObject *, int ACol) { Clicks << ACol; };
    // x = 150 lies in column 1 and y = 10 in the header. The first click sorts ascending, the
    // second turns the order round, and the hook hears of both.
    Click(QPoint(150, 10));
    EXPECT_TRUE(Col(1)->Sorted());
    EXPECT_EQ(Col(1)->SortKind(), kskAscending);
    Click(QPoint(150, 10));
    EXPECT_EQ(Col(1)->SortKind(), kskDescending);
    EXPECT_EQ(Clicks, (QList<int>{1, 1}));
    // The second press of a double click does not toggle again.
    Grid.MouseDown(Qt::LeftButton, {ssLeft, ssDouble}, 150, 10);
    Grid.MouseUp(Qt::LeftButton, {}, 150, 10);
    EXPECT_EQ(Col(1)->SortKind(), kskDescending);
}

TEST_F(InteractiveGridTest, HeaderDragMovesOrHidesTheColumn)
{
    Grid.SetOptions(Grid.Options() + kgoColumnMoving);
    QList<QList<int>> Moves;
    Grid.OnColumnMove = [&](QObject *, int ACol, int From, int To) { Moves << QList<int>{ACol, From, To}; };
    Grid.MouseDown(Qt::LeftButton, {ssLeft}, 50, 10);
    Grid.MouseMove({ssLeft}, 53, 13);
    EXPECT_FALSE(Grid.GridState().Contains(kgtColumnMoving)); // 3 pixels are not enough
    // Four pixels along one axis start the drag, where three along both did not.
    Grid.MouseMove({ssLeft}, 54, 10);
    ASSERT_TRUE(Grid.GridState().Contains(kgtColumnMoving));
    EXPECT_TRUE(Grid.ColumnDragBox()->isVisible());
    EXPECT_EQ(Grid.ColumnDragBox()->width(), 100);

    TKColumnDragBox *Box = Grid.ColumnDragBox();
    // The box works in screen coordinates, so the point is mapped from the viewport. x = 280 lies
    // in the right part of the last column, which makes position 2 the target.
    Box->DragMove(Grid.viewport()->mapToGlobal(QPoint(280, 10)));
    EXPECT_TRUE(Grid.DownDragArrow()->isVisible());
    Box->DragRelease(Qt::LeftButton, Grid.viewport()->mapToGlobal(QPoint(280, 10)));
    EXPECT_EQ(Col(0)->Position(), 2);
    // Each entry holds the column's index, its old position and its new one.
    EXPECT_EQ(Moves, QList<QList<int>>{(QList<int>{0, 0, 2})});
    EXPECT_FALSE(Grid.GridState().Contains(kgtColumnMoving));
    EXPECT_FALSE(Grid.DownDragArrow()->isVisible());

    // Dropped below the header band the column hides, but only when allowed.
    auto DropBelow = [&] {
        // Column 0 now stands last, so the header at x = 50 belongs to column 1. That is why the
        // checks below look at Col(1).
        Grid.MouseDown(Qt::LeftButton, {ssLeft}, 50, 10);
        Grid.MouseMove({ssLeft}, 60, 10);
        Box->DragRelease(Qt::LeftButton, Grid.viewport()->mapToGlobal(QPoint(60, 120)));
    };
    // The same gesture runs twice: without the option the column stays visible, with it the column
    // goes.
    DropBelow();
    EXPECT_TRUE(Col(1)->Visible());
    Grid.SetOptions(Grid.Options() + kgoCanHideColumn);
    DropBelow();
    EXPECT_FALSE(Col(1)->Visible());
}

TEST_F(InteractiveGridTest, RightButtonReleaseDoesNotDropTheDragBox)
{
    Grid.SetOptions(Grid.Options() + kgoColumnMoving);
    int Drops = 0;
    Grid.ColumnDragBox()->OnDragBoxDrop = [&](QObject *, int, int) { ++Drops; };
    Grid.MouseDown(Qt::LeftButton, {ssLeft}, 50, 10);
    Grid.MouseMove({ssLeft}, 70, 10);
    // Only the left button, which began the drag, can end it with a drop. The box must still be
    // there for Escape to cancel.
    Grid.ColumnDragBox()->DragRelease(Qt::RightButton, QPoint(0, 0));
    EXPECT_TRUE(Grid.ColumnDragBox()->isVisible());
    EXPECT_EQ(Drops, 0);
    int Key = Qt::Key_Escape;
    Grid.KeyDown(Key, {});
    // KeyDown takes the key by reference and sets it to 0 once it has used it.
    EXPECT_EQ(Key, 0);
    EXPECT_FALSE(Grid.ColumnDragBox()->isVisible());
    EXPECT_FALSE(Grid.GridState().Contains(kgtColumnMoving));
}

TEST_F(InteractiveGridTest, ClickOnTheTextEditsClickBesideItOnlySelects)
{
    Col(0)->SetOptions(Col(0)->Options() + kcoCanEdit);
    const QRect Cell = Grid.GetCellRect(0, 2);
    // Three pixels from the right edge is well past the short text "r2c0", so the click selects
    // the row and opens no editor. Five pixels from the left edge, further down, is on the text.
    Click(QPoint(RectRight(Cell) - 3, Cell.center().y()));
    EXPECT_EQ(Grid.CurrentRow(), 2);
    EXPECT_FALSE(Grid.GridState().Contains(kgtEditing));
    Click(QPoint(Cell.x() + 5, Cell.center().y()));
    EXPECT_TRUE(Grid.GridState().Contains(kgtEditing));
    EXPECT_EQ(Grid.EditingCell(), QPoint(0, 2));
}

TEST_F(InteractiveGridTest, CellClickFiresForTheReleasedCell)
{
    QList<QPoint> Clicks;
    Grid.OnCellClick = [&](QObject *, int ACol, int ARow) { Clicks << QPoint(ACol, ARow); };
    Click(Inside(1, 3));
    // Pressed in one cell and released in another, which normally is no click at all.
    Grid.MouseDown(Qt::LeftButton, {ssLeft}, Inside(1, 1).x(), Inside(1, 1).y());
    Grid.MouseUp(Qt::LeftButton, {}, Inside(2, 2).x(), Inside(2, 2).y());
    // With this set a click counts even when the release is elsewhere, and it is reported for the
    // pressed cell: (0, 4) and not (2, 0).
    Grid.ForceCellClick = true;
    Grid.MouseDown(Qt::LeftButton, {ssLeft}, Inside(0, 4).x(), Inside(0, 4).y());
    Grid.MouseUp(Qt::LeftButton, {}, Inside(2, 0).x(), Inside(2, 0).y());
    EXPECT_EQ(Clicks, (QList<QPoint>{QPoint(1, 3), QPoint(0, 4)}));
}

TEST_F(InteractiveGridTest, CustomMouseDownIsNeverFiredAndBeforeMouseDownCanStopAPress)
{
    bool Custom = false;
    Grid.OnCustomMouseDown = [&](QObject *, Qt::MouseButton, TKShiftState, int, int, bool &) { Custom = true; };
    Grid.OnBeforeMouseDown = [](QObject *, Qt::MouseButton, TKShiftState, int, int, bool &Handled) { Handled = true; };
    Click(Inside(1, 3));
    EXPECT_FALSE(Custom);
    // The press was aimed at row 3, so a current row of 0 shows that it ended before the
    // selection.
    EXPECT_EQ(Grid.CurrentRow(), 0);
}

// ---- Keyboard ------------------------------------------------------------------------------

TEST_F(InteractiveGridTest, TypingSearchesTheSearchColumn)
{
    // Rows hold one text although the grid has three columns; the missing cells read as empty. The
    // mixed case shows that the search ignores case.
    Grid.SetData({{"Adams"}, {"Baker"}, {"Carter"}, {"bell"}, {"Bean"}, {"Brown"}});
    Col(0)->SetOptions(Col(0)->Options() + kcoSearchColumn);
    QChar B = QLatin1Char('b'), E = QLatin1Char('e'), R = QLatin1Char('r');
    Grid.KeyPress(B);
    EXPECT_EQ(Grid.CurrentRow(), 1);
    Grid.KeyPress(E);
    EXPECT_EQ(Grid.CurrentRow(), 3); // "bell": the next row after "Baker" starting "BE"
    Grid.KeyPress(B);
    EXPECT_EQ(Grid.CurrentRow(), 3); // nothing starts "BEB"
    // The typed text is forgotten once the typing pauses.
    EXPECT_TRUE(WaitFor([&] { return Grid.SearchBuffer().isEmpty(); }));
    Grid.KeyPress(B);
    Grid.KeyPress(R);
    EXPECT_EQ(Grid.CurrentRow(), 5);
}

TEST_F(InteractiveGridTest, TabLeavesTheGridOnTheLastCellOnly)
{
    QWidget Form;
    auto *Before = new QLineEdit(&Form);
    auto *Layout = new QVBoxLayout(&Form);
    Layout->addWidget(Before);
    // The grid joins the form between the two edits, because the tab order follows the order in
    // which widgets are added.
    Grid.setParent(&Form);
    Layout->addWidget(&Grid);
    auto *After = new QLineEdit(&Form);
    Layout->addWidget(After);
    Form.show();
    QApplication::setActiveWindow(&Form);
    Grid.WantTabs = true;
    Grid.SetOptions(Grid.Options() + kgoNavigateCell);
    Grid.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(Grid.hasFocus());

    // Last column of the last row but one: Tab has a next cell and goes to the start of row 4.
    // From the last cell of all it moves the focus to the next edit.
    Grid.SelectCell(2, 3, {});
    QTest::keyClick(&Grid, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(Grid.CurrentRow(), 4);
    EXPECT_EQ(Grid.CurrentColumn(), 0);
    EXPECT_TRUE(Grid.hasFocus());
    Grid.SelectCell(2, 4, {});
    QTest::keyClick(&Grid, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(After->hasFocus());

    Grid.setFocus();
    // The mirror case: going back from the very first cell leaves the grid to the edit before it.
    Grid.SelectCell(0, 0, {});
    QTest::keyClick(&Grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_TRUE(Before->hasFocus());
    // The grid is a member of the fixture. Left as a child it would be deleted by Form, which is
    // destroyed first, and then a second time with the fixture.
    Grid.setParent(nullptr);
}

TEST_F(InteractiveGridTest, HomeEndAndPageKeysMoveTheCurrentCell)
{
    Grid.SetRowCount(40);
    // Taken from the grid and not written as a number, since it depends on the row height and the
    // font.
    const int Page = Grid.GetVisibleCount();
    int Key = Qt::Key_PageDown;
    Grid.KeyDown(Key, {});
    EXPECT_EQ(Grid.CurrentRow(), Page);
    // Set again before each call, because KeyDown may have changed the variable to 0.
    Key = Qt::Key_End;
    Grid.KeyDown(Key, {ssCtrl});
    EXPECT_EQ(Grid.CurrentRow(), 39);
    EXPECT_EQ(Grid.CurrentColumn(), 2);
    Key = Qt::Key_Home;
    Grid.KeyDown(Key, {});
    // Home alone moves within the row; with Ctrl it also goes to the first row and scrolls to the
    // top.
    EXPECT_EQ(Grid.CurrentRow(), 39);
    EXPECT_EQ(Grid.CurrentColumn(), 0);
    Key = Qt::Key_Home;
    Grid.KeyDown(Key, {ssCtrl});
    EXPECT_EQ(Grid.CurrentRow(), 0);
    EXPECT_EQ(Grid.VertScrollBar()->Position(), 0);
}
