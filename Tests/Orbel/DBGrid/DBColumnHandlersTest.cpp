/*
 * Checks how column handlers answer clicks and the Space key in a data-bound grid. Apart from the
 * plain geometry check and the flag-field test, the cases build a HandlerGrid, bind one column to
 * a field, then send mouse presses either inside or outside the square at the cell's right end.
 * Results are read back from the grid: the field text, the current row, the editing state and the
 * kind of in-place editor that was opened.
 */
#include "DBGridFixtures.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelButtonEdit.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelColumnHandlers.h"
#include "ListControls/OrbelComboBox.h"

#include <gtest/gtest.h>

namespace {
// A shown grid over three records with one editable column of kind T bound to a field.
struct HandlerGrid : TGridTable
{
    HandlerGrid() : TGridTable(3) { Grid->show(); }

    // T appears only in the result type, so the caller has to name it, as in Bind<TKDBDateColumn>.
    // Field, options and width are set before Attach runs; the returned column lets a test adjust
    // the rest afterwards.
    template <class T>
    T *Bind(const QString &FieldName)
    {
        auto *C = Grid->Columns()->Add<T>();
        C->SetFieldName(FieldName);
        C->SetOptions(C->Options() + kcoCanEdit);
        C->SetWidth(150);
        Attach();
        return C;
    }
    void Click(const QPoint &P)
    {
        // The press carries ssLeft in its shift set and the release an empty one, both at the same
        // point, so the grid sees a complete click without a drag.
        Grid->MouseDown(Qt::LeftButton, {ssLeft}, P.x(), P.y());
        Grid->MouseUp(Qt::LeftButton, {}, P.x(), P.y());
    }
    QRect Cell(int ARow) const { return Grid->GetCellRect(0, ARow); }
    // The middle of the square at the right end of a cell.
    QPoint InArrow(int ARow) const { return QPoint(RectRight(Cell(ARow)) - 4, Cell(ARow).center().y()); }
    // Twenty pixels from the left edge of a 150-pixel column, which is clear of the arrow square
    // and also of a check box centred near 75.
    QPoint OffArrow(int ARow) const { return QPoint(Cell(ARow).x() + 20, Cell(ARow).center().y()); }
    bool Editing() const { return Grid->GridState().Contains(kgtEditing); }
};
} // namespace

TEST(DBColumnHandlers, ArrowSquareIsAsWideAsTheCellIsHighPlusTwo)
{
    // The result is relative to the cell: the origin 40, 60 drops out. The side is 20 + 2 = 22,
    // the top is -1, and the left is 100 + 1 - 22 = 79, so columns 79 to 100 belong to the square
    // and 78 is the first one outside.
    const QRect Arrow = ColumnHandlerArrowRect(QRect(40, 60, 100, 20));
    EXPECT_EQ(Arrow, QRect(79, -1, 22, 22));
    EXPECT_TRUE(Arrow.contains(100, 10));
    EXPECT_FALSE(Arrow.contains(78, 10));
}

TEST(DBColumnHandlers, SpaceTogglesBetweenTheGridsTrueAndFalseStrings)
{
    HandlerGrid T;
    T.Bind<TKDBCheckBoxColumn>(QStringLiteral("NAME"));
    T.Grid->TrueString = QStringLiteral("Y");
    T.Grid->FalseString = QStringLiteral("N");
    // The true string is matched without regard to case, so "y" counts as ticked and turns into
    // "N". Whatever else the field holds, here "N", "" or "yes", counts as unticked and turns into
    // "Y".
    const struct
    {
        const char *From, *To;
    } Cases[] = {{"y", "N"}, {"Y", "N"}, {"N", "Y"}, {"", "Y"}, {"yes", "Y"}};
    for (const auto &C : Cases) {
        T.Grid->ApplyChange(QStringLiteral("NAME"), 0, QString::fromLatin1(C.From));
        QChar Key(QLatin1Char(' '));
        T.Grid->KeyPress(Key);
        EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("NAME"), 0), QString::fromLatin1(C.To)) << C.From;
    }
}

// A check column on a one-character flag reads and writes "Y" and "N"
// whatever strings the grid was given; on a wider text, the grid's.
TEST(DBColumnHandlers, SpaceOnAFlagFieldWritesTheFlagsOwnLetters)
{
    // No strings are given to the grid, so the 40-wide field uses its defaults, "True" and
    // "False". There "N" is merely a text that isn't "True", hence unticked, and Space writes
    // "True".
    const struct
    {
        int Size;
        const char *From, *To, *Ticked;
    } Cases[] = {{1, "Y", "N", "Y"}, {1, "N", "Y", "Y"}, {1, "", "Y", "Y"}, {40, "True", "False", "True"},
                 {40, "N", "True", "True"}};
    for (const auto &C : Cases) {
        TMemTable Table;
        Table.FieldDefs().Add(QStringLiteral("FLAG"), ftString, C.Size);
        Table.CreateDataSet();
        Table.Append();
        Table.FieldByName(QStringLiteral("FLAG"))->SetAsString(QString::fromLatin1(C.From));
        Table.Post();
        // Table and source are declared before the grid because locals are destroyed in reverse
        // order: the grid goes first, while the data it is bound to still exists.
        TDataSource Source;
        Source.SetDataSet(&Table);
        TTestDBGrid Grid;
        Grid.resize(300, 200);
        auto *Check = Grid.Columns()->Add<TKDBCheckBoxColumn>();
        Check->SetFieldName(QStringLiteral("FLAG"));
        Check->SetOptions(Check->Options() + kcoCanEdit);
        Grid.SetDataSource(&Source);
        EXPECT_EQ(Check->CheckedText(), QString::fromLatin1(C.Ticked)) << C.Size;
        QChar Key(QLatin1Char(' '));
        Grid.KeyPress(Key);
        // The expectation reads the dataset's field and not the grid, so the pending change has to
        // be applied first.
        Grid.ApplyChanges();
        EXPECT_EQ(Table.FieldByName(QStringLiteral("FLAG"))->AsString(), QString::fromLatin1(C.To))
            << C.Size << ' ' << C.From;
    }
}

TEST(DBColumnHandlers, OnlyAClickOnAVisibleBoxToggles)
{
    HandlerGrid T;
    auto *Check = T.Bind<TKDBCheckBoxColumn>(QStringLiteral("NAME"));
    Check->SetAlignment(taCenter);
    T.Grid->TrueString = QStringLiteral("Y");
    T.Grid->FalseString = QStringLiteral("N");
    T.Grid->ApplyChange(QStringLiteral("NAME"), 1, QStringLiteral("N"));
    // This click lands beside the box: it makes row 1 current but leaves "N" alone. Row 1 stays
    // current from here on, which is why the later Space is aimed at it.
    T.Click(T.OffArrow(1));
    EXPECT_EQ(T.Grid->CurrentRow(), 1);
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("NAME"), 1), QStringLiteral("N"));
    EXPECT_FALSE(T.Editing());
    T.Click(T.Cell(1).center());
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("NAME"), 1), QStringLiteral("Y"));

    // A row without a box ignores clicks and Space alike.
    Check->OnCheckVisibility = [](QObject *, int ARow, bool &Allow) { Allow = ARow != 1; };
    T.Click(T.Cell(1).center());
    QChar Key(QLatin1Char(' '));
    T.Grid->KeyPress(Key);
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("NAME"), 1), QStringLiteral("Y"));
}

TEST(DBColumnHandlers, ComboArrowOpensTheEditorWithTheListDroppedElsewhereOnlySelects)
{
    HandlerGrid T;
    auto *Combo = T.Bind<TKDBComboBoxColumn>(QStringLiteral("NAME"));
    Combo->Items = {QStringLiteral("Painful=PL"), QStringLiteral("Painless=PS")};
    T.Click(T.OffArrow(1));
    EXPECT_EQ(T.Grid->CurrentRow(), 1);
    EXPECT_FALSE(T.Editing());

    // One click has to do three things: move from row 1 to row 2, start editing there and drop the
    // list. EditingCell gives the column as x and the row as y.
    T.Click(T.InArrow(2));
    EXPECT_EQ(T.Grid->CurrentRow(), 2);
    ASSERT_TRUE(T.Editing());
    EXPECT_EQ(T.Grid->EditingCell(), QPoint(0, 2));
    auto *Editor = dynamic_cast<TKComboBox *>(T.Grid->InplaceEdit());
    ASSERT_NE(Editor, nullptr);
    EXPECT_TRUE(Editor->IsDropdown());
    EXPECT_EQ(Editor->Items()->Count(), 2);
    Editor->CloseUp(true);
}

TEST(DBColumnHandlers, DateArrowDropsTheCalendarElsewhereOpensThePlainEditor)
{
    HandlerGrid T;
    for (int R = 0; R < 3; ++R) {
        T.Table->Edit();
        T.Table->FieldByName(QStringLiteral("SEEN"))->SetAsDateTime(QDateTime(QDate(2024, 3, R + 1), QTime()));
        T.Table->Post();
        T.Table->Next();
    }
    // Filling the dates moved the cursor through the records, so it is put back on the first one
    // before the grid is bound.
    T.Table->First();
    T.Bind<TKDBDateColumn>(QStringLiteral("SEEN"));
    T.Click(T.OffArrow(1));
    ASSERT_TRUE(T.Editing());
    auto *Editor = dynamic_cast<TKCalendarEdit *>(T.Grid->InplaceEdit());
    ASSERT_NE(Editor, nullptr);
    EXPECT_FALSE(Editor->IsDropdown());

    // The first edit is ended before the counter is hooked up, so only what the arrow click stores
    // is counted.
    T.Grid->EndEditing();
    int Changes = 0;
    T.Grid->OnChange = [&](QObject *, int, int) { ++Changes; };
    const QString Before = T.Grid->FieldByName(QStringLiteral("SEEN"), 2);
    T.Click(T.InArrow(2));
    EXPECT_EQ(Changes, 1); // the cell's value is stored once more before the calendar opens
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("SEEN"), 2), Before);
    Editor = dynamic_cast<TKCalendarEdit *>(T.Grid->InplaceEdit());
    ASSERT_NE(Editor, nullptr);
    EXPECT_TRUE(Editor->IsDropdown());
    Editor->CloseUp(true);
}

TEST(DBColumnHandlers, ButtonSquareFiresTheColumnsButtonClickWithTheCellText)
{
    HandlerGrid T;
    auto *Button = T.Bind<TKDBButtonColumn>(QStringLiteral("NAME"));
    QStringList Clicked;
    Button->OnButtonClick = [&](QObject *, const QString &AText) { Clicked << AText; };
    T.Click(T.OffArrow(1));
    EXPECT_TRUE(Clicked.isEmpty());
    T.Click(T.InArrow(2));
    // The text comes from the clicked row 2, although row 1 was current before the click.
    EXPECT_EQ(Clicked, QStringList{QStringLiteral("Name 2")});
    EXPECT_NE(dynamic_cast<TKButtonEdit *>(T.Grid->InplaceEdit()), nullptr);
}
