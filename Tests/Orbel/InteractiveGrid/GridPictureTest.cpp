/*
 * Builds a grid with seven columns of different kinds and three rows, shows it and saves what it
 * paints as a picture. The prefix DISABLED_ makes gtest skip it in a normal run. Nothing about the
 * look is checked: the test fails only when the picture cannot be saved.
 */
#include "InteractiveGridFixtures.h"

#include <QApplication>
#include <gtest/gtest.h>

// Renders a grid with every column kind to /tmp/kalmora-interactive-grid.png
// for a look by eye; run with --gtest_also_run_disabled_tests.
TEST(GridPicture, DISABLED_WritesAPicture)
{
    TMemoryGrid Grid;
    Grid.SetOptions(Grid.Options() + kgoGrid + kgoIndicator + kgoSelectRow + kgoFooter);
    auto *Tree = Grid.AddColumn<TKTreeColumn>();
    Tree->SetWidth(24);
    auto *Name = Grid.AddColumn<TKTextColumn>();
    Name->Header()->SetCaption(QStringLiteral("Client"));
    Name->SetWidth(120);
    Name->SetSorted(true);
    auto *Amount = Grid.AddColumn<TKNumberColumn>();
    Amount->Header()->SetCaption(QStringLiteral("Balance"));
    Amount->SetAlignment(taRightJustify);
    Amount->SetFormatMask(QStringLiteral("#,0.00"));
    auto *Date = Grid.AddColumn<TKDateColumn>();
    Date->Header()->SetCaption(QStringLiteral("Last visit"));
    Date->SetOptions(Date->Options() + kcoCanEdit);
    auto *Status = Grid.AddColumn<TKComboBoxColumn>();
    Status->Header()->SetCaption(QStringLiteral("Status"));
    Status->SetItems({QStringLiteral("Active=A"), QStringLiteral("Discharged=D")});
    Status->SetOptions(Status->Options() + kcoCanEdit);
    auto *Flag = Grid.AddColumn<TKCheckBoxColumn>();
    Flag->Header()->SetCaption(QStringLiteral("Paid"));
    Flag->SetAlignment(taCenter);
    Flag->SetWidth(50);
    auto *Note = Grid.AddColumn<TKHTMLColumn>();
    Note->Header()->SetCaption(QStringLiteral("Note"));
    Note->SetWidth(140);
    // The first text of each row belongs to the tree column and stays empty. A and D are the
    // values behind the captions in the Status items.
    Grid.SetData({{"", "Adams, Ann", "1250.5", "2026-03-04", "A", "True", "<b>new</b> client"},
                  {"", "Baker, Bob", "0", "2026-02-11", "D", "False", "<font color=red>overdue</font>"},
                  {"", "Carter, Cy", "-12.25", "2025-12-30", "A", "True", "<i>call back</i>"}});
    // Adds the third row to whatever is already selected, so the picture shows a selected row
    // without any click.
    Grid.OnGetSelected = [](QObject *, int Index, bool &Selected) { Selected = Selected || Index == 2; };
    Grid.resize(720, 200);
    Grid.show();
    // Lets the pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(Grid.grab().save(QStringLiteral("/tmp/kalmora-interactive-grid.png")));
}
