// Key columns (dates, codes, names) and amounts are widened to their content
// when the grid first paints rows, every column to its caption, amounts stand
// right-aligned, and the description column takes the width left over or
// gives some back.
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelScrollControl.h"
#include "Grid/OrbelVirtualColumn.h"
#include "MemTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

namespace ContentColumnsTest {

// The widths every fitting case is tried at.
struct TWidthCase
{
    const char *Name;
    int Width;
};
const TWidthCase WidthCases[] = {{"room to spare", 900}, {"too narrow", 300}};

struct TGrid
{
    TKGrid Grid;
    TKDateColumn *Date;
    TKTextColumn *Code, *Description, *Other;
    TKNumberColumn *Amount;
    TGrid()
    {
        Grid.SetOptions({kgoGrid, kgoHeader});
        const auto column = [](auto *AColumn, const char *AName, const char *ACaption, int AWidth) {
            AColumn->setObjectName(QString::fromLatin1(AName));
            AColumn->Header()->SetCaption(QString::fromLatin1(ACaption));
            AColumn->SetWidth(AWidth);
            return AColumn;
        };
        Date = column(Grid.AddColumn<TKDateColumn>(), "colServiceDate", "Date", 30);
        Code = column(Grid.AddColumn<TKTextColumn>(), "colFeeCode", "Code", 20);
        Description = column(Grid.AddColumn<TKTextColumn>(), "colDescription", "Description", 150);
        Amount = column(Grid.AddColumn<TKNumberColumn>(), "colAmount", "Amount Charged", 20);
        Other = column(Grid.AddColumn<TKTextColumn>(), "colProvider", "Provider", 40);
        Grid.AddRow(2, nullptr, false);
        Grid.SetCells(1, 0, QStringLiteral("97110-GP-59"));
        Grid.SetCells(2, 0, QStringLiteral("Therapeutic exercise"));
        Grid.SetCells(3, 0, QStringLiteral("1234.5"));
        Grid.SetCells(4, 0, QStringLiteral("a provider with a long name"));
    }
    int Total() const
    {
        int w = 0;
        for (int c = 0; c < Grid.Columns()->Count(); ++c)
            w += Grid.Columns()->GetItem(c)->Width();
        return w;
    }
    void Show(int AWidth = 900)
    {
        Grid.resize(AWidth, 200);
        Grid.show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(); // the first paint reads the layout and fits
    }
    int Text(TKCustomColumn *C, int ARow) const
    {
        return QFontMetrics(C->Font()).horizontalAdvance(C->GetDisplayText(ARow, Grid.Cells(C->Index(), ARow)));
    }
};

TEST(ContentColumns, KeysAndAmountsFitTheirContentAndTheDescriptionTakesTheRest)
{
    for (const TWidthCase &c : WidthCases) {
        SCOPED_TRACE(c.Name);
        TGrid g;
        g.Show(c.Width);
        EXPECT_GE(g.Code->Width(), g.Text(g.Code, 0));
        EXPECT_GE(g.Amount->Width(), QFontMetrics(g.Amount->Header()->Font()).horizontalAdvance(QStringLiteral("Amount Charged")));
        EXPECT_GE(g.Amount->Width(), g.Text(g.Amount, 0));
        EXPECT_GE(g.Date->Width(), QFontMetrics(g.Date->Header()->Font()).horizontalAdvance(QStringLiteral("Date")));
        EXPECT_EQ(g.Amount->Alignment(), taRightJustify);
        EXPECT_EQ(g.Amount->Header()->Alignment(), taRightJustify) << "the caption stands over the figures";
        EXPECT_EQ(g.Code->Alignment(), taLeftJustify);
        EXPECT_EQ(g.Code->Header()->Alignment(), taLeftJustify);
        EXPECT_GE(g.Other->Width(), g.Text(g.Other, 0));
        if (c.Width == 900) {
            EXPECT_GE(g.Description->Width(), g.Text(g.Description, 0));
            EXPECT_EQ(g.Total(), g.Grid.InnerWidth()) << "the description takes the rest";
        } else {
            EXPECT_GT(g.Grid.HorzScrollBar()->Max(), 0)
                << "without room the grid scrolls sideways, so a column of no known kind shows its rows whole too";
            EXPECT_LT(g.Description->Width(), 150) << "the description gives room back";
        }
        EXPECT_GE(g.Description->Width(), 60);
    }
}

// A dialog often grows after its grids first show rows: the description
// keeps taking the rest as the grid widens and gives it back as it narrows
// (down to a width where every column's content still fits).
TEST(ContentColumns, TheDescriptionFollowsTheGridsWidth)
{
    TGrid g;
    g.Show(600);
    const int fitted = g.Description->Width();
    for (const int width : {900, 600}) {
        g.Grid.resize(width, 200);
        QCoreApplication::processEvents();
        EXPECT_EQ(g.Total(), g.Grid.InnerWidth()) << width;
    }
    EXPECT_EQ(g.Description->Width(), fitted);
}

// A pane too narrow for every column (a settings grid of nineteen): the
// description keeps the width its text needs, also when the grid narrows
// later, and the grid scrolls sideways instead; a very long memo claims no
// more than a few dozen characters, nor does a long path in a plain column.
TEST(ContentColumns, ATooNarrowPaneScrollsRatherThanCutTheDescription)
{
    TGrid g;
    g.Grid.AddRow(1, nullptr, false);
    g.Grid.SetCells(g.Description->Index(), 0, QStringLiteral("Heartland EDI Gateway, therapeutic exercise"));
    g.Grid.SetCells(g.Description->Index(), 2, QStringLiteral("A memo that goes on ").repeated(20));
    g.Grid.SetCells(g.Other->Index(), 1, QStringLiteral("/outbound/claims").repeated(20));
    g.Show(300);
    EXPECT_GE(g.Description->Width(), g.Text(g.Description, 0));
    EXPECT_LT(g.Description->Width(), g.Text(g.Description, 2) / 2) << "capped";
    EXPECT_GE(g.Other->Width(), g.Text(g.Other, 0)) << "the grid scrolls anyway";
    EXPECT_LT(g.Other->Width(), g.Text(g.Other, 1) / 2) << "capped";
    EXPECT_GT(g.Grid.HorzScrollBar()->Max(), 0) << "the columns past the edge stay within reach";
    g.Grid.resize(200, 200);
    QCoreApplication::processEvents();
    EXPECT_GE(g.Description->Width(), g.Text(g.Description, 0)) << "a narrower pane keeps the floor";
}

// A pane with room to spare: a long path beyond the cap takes what the
// description does not need, and the description keeps its text whole.
TEST(ContentColumns, RoomTheDescriptionDoesNotNeedGoesToTextBeyondTheCap)
{
    TGrid g;
    const QString path = QStringLiteral("/tmp/test_EndToEnd_Clinical-CdBoDF/exercise-diary.txt");
    g.Grid.SetCells(g.Other->Index(), 0, path + path.mid(1));
    g.Show(1400);
    EXPECT_GE(g.Other->Width(), g.Text(g.Other, 0)) << "shown whole";
    EXPECT_GE(g.Description->Width(), g.Text(g.Description, 0));
    EXPECT_EQ(g.Total(), g.Grid.InnerWidth()) << "the description takes the rest";
    TGrid filling;
    filling.Description->SetOptions(filling.Description->Options() + kcoAutoSize);
    filling.Grid.SetCells(filling.Other->Index(), 0, path + path.mid(1));
    filling.Show(1400);
    EXPECT_GE(filling.Other->Width(), filling.Text(filling.Other, 0)) << "beside a description that fills the rest";
    EXPECT_GE(filling.Description->Width(), filling.Text(filling.Description, 0));
    TGrid narrow;
    narrow.Grid.SetCells(narrow.Other->Index(), 0, path.repeated(20));
    narrow.Show(900);
    EXPECT_LT(narrow.Other->Width(), narrow.Text(narrow.Other, 0)) << "more than the room spared: cut";
    EXPECT_GE(narrow.Description->Width(), narrow.Text(narrow.Description, 0));
}

// A pane where the keys, the amount and the description fit but a plain
// column's text does not: the grid scrolls sideways rather than cut it.
TEST(ContentColumns, ContentThatDoesNotFitIsScrolledToNotCut)
{
    TGrid g;
    g.Show(480);
    for (TKCustomColumn *c : {static_cast<TKCustomColumn *>(g.Other), static_cast<TKCustomColumn *>(g.Description)})
        EXPECT_GE(c->Width(), g.Text(c, 0)) << c->Header()->Caption().toStdString();
    EXPECT_GT(g.Grid.HorzScrollBar()->Max(), 0);
}

// A description that shares out the rest by itself (auto-size) spares room
// for a plain column that would cut its rows, and still ends at the edge.
TEST(ContentColumns, AnAutoSizedDescriptionSparesRoomForACutColumn)
{
    TGrid g;
    g.Description->SetOptions(g.Description->Options() + kcoAutoSize);
    g.Show(900);
    EXPECT_GE(g.Other->Width(), g.Text(g.Other, 0));
    EXPECT_GE(g.Description->Width(), g.Text(g.Description, 0));
    EXPECT_EQ(g.Total(), g.Grid.InnerWidth());
}

// A list without a description column (a payment list: name, date, amount,
// codes, office) gives the rest to its last plain text column, which only
// ever widens.
TEST(ContentColumns, WithoutADescriptionTheLastPlainColumnTakesTheRest)
{
    for (const TWidthCase &c : WidthCases) {
        SCOPED_TRACE(c.Name);
        TGrid g;
        g.Description->SetVisible(false);
        g.Show(c.Width);
        int visible = 0;
        for (int i = 0; i < g.Grid.Columns()->Count(); ++i) {
            if (TKCustomColumn *col = g.Grid.Columns()->GetItem(i); col->Visible())
                visible += col->Width();
        }
        if (c.Width == 900) {
            EXPECT_EQ(visible, g.Grid.InnerWidth()) << "the provider column takes the rest";
        }
        const int caption = QFontMetrics(g.Other->Header()->Font()).horizontalAdvance(QStringLiteral("Provider")) + 12;
        EXPECT_GE(g.Other->Width(), qMax(40, caption)) << "never narrower than before";
    }
}

// A list of names alone (no description, no plain column) gives the rest to
// its last name column.
TEST(ContentColumns, AListOfNamesGivesTheRestToItsLastName)
{
    TGrid g;
    g.Description->SetVisible(false);
    g.Other->SetVisible(false);
    g.Show(900);
    int visible = 0;
    for (int i = 0; i < g.Grid.Columns()->Count(); ++i)
        if (TKCustomColumn *col = g.Grid.Columns()->GetItem(i); col->Visible())
            visible += col->Width();
    EXPECT_EQ(visible, g.Grid.InnerWidth());
    EXPECT_GT(g.Code->Width(), g.Text(g.Code, 0) + 100);
}

// A key column's footer (the unit under a total quantity) is shown whole.
TEST(ContentColumns, AKeyColumnShowsItsFooterWhole)
{
    TGrid g;
    g.Grid.SetOptions(g.Grid.Options() + kgoFooter);
    TKFont bold = g.Code->Footer()->Font();
    bold.setBold(true);
    g.Code->Footer()->SetFont(bold);
    g.Code->Footer()->SetCaption(QStringLiteral("service(s) and visit(s)"));
    g.Show();
    EXPECT_GE(g.Code->Width(), QFontMetrics(bold).horizontalAdvance(QStringLiteral("service(s) and visit(s)")));
}

// A grid without rows still shows every caption whole: a narrow column is
// widened, a column that fills the rest is never shared out below it, and the
// header is as tall as a caption of two lines needs.
TEST(ContentColumns, AnEmptyGridShowsEveryCaptionWhole)
{
    TKGrid grid;
    const auto column = [&grid](const char *ACaption, int AWidth) {
        auto *c = grid.AddColumn<TKTextColumn>();
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetWidth(AWidth);
        return c;
    };
    TKTextColumn *narrow = column("Responsible Party", 30);
    TKTextColumn *rest = column("Charged To", 160);
    rest->SetOptions(rest->Options() + kcoAutoSize);
    column("Provider", 400);
    TKTextColumn *twoLines = column("Modifier\nRequired", 64);
    grid.resize(300, 120);
    grid.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QFontMetrics fm(narrow->Header()->Font());
    EXPECT_GE(narrow->Width(), fm.horizontalAdvance(QStringLiteral("Responsible Party")));
    EXPECT_GE(rest->Width(), fm.horizontalAdvance(QStringLiteral("Charged To")));
    EXPECT_GE(grid.HeaderSize(), 2 * QFontMetrics(twoLines->Header()->Font()).lineSpacing())
        << "the header shows both lines of a caption";
}

// A header with caption groups is laid out by its screen: a caption of two
// lines under a group title leaves its height alone.
TEST(ContentColumns, AGroupedHeaderKeepsItsHeight)
{
    TKGrid grid;
    for (const char *caption : {"Modifier\nRequired", "Units"}) {
        auto *c = grid.AddColumn<TKTextColumn>();
        c->Header()->SetCaption(QString::fromLatin1(caption));
        c->Header()->SetGroupTitle(QStringLiteral("Billing"));
    }
    const int height = grid.HeaderSize();
    grid.resize(300, 120);
    grid.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(grid.HeaderSize(), height);
}

// An autosized key column shares the width but never drops below its content.
TEST(ContentColumns, AnAutosizedKeyColumnKeepsItsContentWidth)
{
    TGrid g;
    g.Code->SetOptions(g.Code->Options() + kcoAutoSize);
    g.Grid.resize(600, 200);
    g.Grid.FitContentColumns();
    const int content = g.Code->ContentWidth();
    ASSERT_GT(content, 0);
    g.Grid.show();
    g.Grid.resize(120, 200);
    QCoreApplication::processEvents();
    EXPECT_GE(g.Code->Width(), content);
    // The columns its floor pushes past the right edge stay within reach.
    EXPECT_GT(g.Grid.HorzScrollBar()->Max(), 0);
}

// The account views' layout: a column that fills the rest (who a charge goes
// to) keeps only what its content needs when a quantity or a description
// would be cut, and a sorted column's caption stays clear of its arrow.
TEST(ContentColumns, CutColumnsTakeTheRoomAFillingColumnDoesNotNeed)
{
    for (const TWidthCase &c : WidthCases) {
        SCOPED_TRACE(c.Name);
        TGrid g;
        g.Grid.SetOptions(g.Grid.Options() + kgoFooter);
        TKTextColumn *chargedTo = g.Grid.AddColumn<TKTextColumn>();
        chargedTo->Header()->SetCaption(QStringLiteral("Charged To"));
        chargedTo->SetWidth(160);
        chargedTo->SetOptions(chargedTo->Options() + kcoAutoSize);
        TKTextColumn *quantity = g.Grid.AddColumn<TKTextColumn>();
        quantity->Header()->SetCaption(QStringLiteral("Quantity"));
        quantity->SetWidth(40);
        g.Grid.SetCells(chargedTo->Index(), 0, QStringLiteral("Riverbend Workers Fund"));
        g.Grid.SetCells(quantity->Index(), 0, QStringLiteral("1 item(s), 1 unit(s), 30 min(s)"));
        g.Description->SetWidth(40);
        g.Description->Footer()->SetCaption(QStringLiteral("<  TOTALS  >"));
        g.Date->SetSorted(true);
        g.Show(c.Width);
        EXPECT_GE(quantity->Width(), g.Text(quantity, 0)) << "a quantity is never cut";
        EXPECT_GE(chargedTo->Width(), g.Text(chargedTo, 0));
        const QFontMetrics header(g.Date->Header()->Font());
        EXPECT_GE(g.Date->Width(), header.horizontalAdvance(QStringLiteral("Date")) + 20) << "room for the sort arrow";
        if (c.Width == 900) {
            EXPECT_GE(g.Description->Width(), g.Text(g.Description, 0));
            EXPECT_GE(g.Other->Width(), g.Text(g.Other, 0));
            EXPECT_LT(chargedTo->Width(), 160 + 300) << "the description, not the filling column, takes the rest";
        }
    }
}

// A column laid out far wider than its content gives the surplus to a column
// that cuts its text, even where the pane has no spare room of its own.
TEST(ContentColumns, AWideColumnGivesItsSurplusToACutOne)
{
    TGrid g;
    auto *tree = g.Grid.AddColumn<TKTreeColumn>();
    tree->SetWidth(22);
    tree->SetPosition(0);
    g.Code->SetWidth(500);
    g.Show(600);
    EXPECT_EQ(tree->Width(), 22) << "a tree column draws buttons, not text: it gives nothing";
    EXPECT_GE(g.Other->Width(), g.Text(g.Other, 0));
    EXPECT_GE(g.Code->Width(), g.Text(g.Code, 0));
    EXPECT_LT(g.Code->Width(), 500);
}

// Two columns that fill the rest (a name and a description) share it so the
// description's text shows whole where the name does not need its share.
TEST(ContentColumns, FillingColumnsShareTheRestByWhatTheirTextNeeds)
{
    TGrid g;
    TKTextColumn *name = g.Grid.AddColumn<TKTextColumn>();
    name->Header()->SetCaption(QStringLiteral("Client Name"));
    name->SetWidth(400);
    g.Grid.SetCells(name->Index(), 0, QStringLiteral("Ann Lee"));
    for (TKCustomColumn *c : {static_cast<TKCustomColumn *>(name), static_cast<TKCustomColumn *>(g.Description)})
        c->SetOptions(c->Options() + kcoAutoSize);
    g.Description->SetWidth(40);
    g.Grid.SetCells(g.Description->Index(), 0, QStringLiteral("Therapeutic exercise, thirty minutes"));
    g.Show(900);
    EXPECT_GE(g.Description->Width(), g.Text(g.Description, 0));
    EXPECT_GE(name->Width(), g.Text(name, 0));
    EXPECT_LE(g.Total(), g.Grid.InnerWidth() + 2) << "no column pushed out of the pane";
}

// An editable drop-down key column keeps its text clear of its arrow.
TEST(ContentColumns, ADropDownKeyColumnLeavesRoomForItsArrow)
{
    TGrid g;
    auto *fee = g.Grid.AddColumn<TKComboBoxColumn>();
    fee->Header()->SetCaption(QStringLiteral("Fee Code"));
    fee->SetWidth(40);
    fee->SetOptions(fee->Options() + kcoCanEdit);
    fee->SetItems({QStringLiteral("BRACE-RENT - Knee brace rental (monthly)=7")});
    g.Grid.SetCells(fee->Index(), 0, QStringLiteral("7"));
    g.Show();
    EXPECT_GE(fee->Width(), g.Text(fee, 0) + g.Grid.RowHeight());
}

// A column edge the user drags is saved to the grid's layout file at once and
// comes back, ahead of content fitting, when the grid shows again; a grid
// with another file (another user's), or with a damaged one, is fitted.
TEST(ContentColumns, DraggedWidthsAreKeptInTheLayoutFileAndWinOverFitting)
{
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("Users/1/Layouts/grid.ini"));
    const TSeamOverride seam(GridLayoutFileSeam,
                             std::function<QString(const TKCustomGridControl *)>([&](const TKCustomGridControl *) { return file; }));
    int description = 0;
    {
        TGrid g;
        g.Show();
        ASSERT_EQ(g.Grid.LayoutFile(), file);
        EXPECT_TRUE(g.Grid.Options().Contains(kgoColumnResizing)) << "kept widths can be dragged";
        ASSERT_GT(g.Code->Width(), 30);
        EXPECT_FALSE(QFile::exists(file)) << "nothing is kept before the user drags";
        const int edge = g.Code->Left() + g.Code->Width();
        g.Grid.MouseDown(Qt::LeftButton, {ssLeft}, edge, 5);
        g.Grid.MouseMove({ssLeft}, g.Code->Left() + 30, 5);
        g.Grid.MouseUp(Qt::LeftButton, {}, g.Code->Left() + 30, 5);
        ASSERT_EQ(g.Code->Width(), 30);
        EXPECT_TRUE(QFile::exists(file));
        description = g.Description->Width();
    }
    {
        TGrid g;
        g.Show();
        EXPECT_TRUE(g.Grid.UserWidths());
        EXPECT_EQ(g.Code->Width(), 30) << "narrower than its content, as the user left it";
        EXPECT_EQ(g.Description->Width(), description);
        EXPECT_EQ(g.Amount->Alignment(), taRightJustify);
    }
    const QString kept = file;
    for (const char *other : {"another user's file", "a damaged file"}) {
        SCOPED_TRACE(other);
        if (QByteArray(other) == "a damaged file") {
            QFile f(kept);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[Common]\r\nColumnsCount=5\r\n[Columns Sizes]\r\nColumn0=x\r\n");
            file = kept;
        } else {
            file = dir.filePath(QStringLiteral("Users/2/Layouts/grid.ini"));
        }
        TGrid g;
        g.Show();
        EXPECT_FALSE(g.Grid.UserWidths());
        EXPECT_GE(g.Code->Width(), g.Text(g.Code, 0));
    }
    // A grid whose screen sizes the columns itself keeps no layout at all.
    file = kept;
    TGrid g;
    g.Grid.SetKeepUserWidths(false);
    g.Show();
    EXPECT_TRUE(g.Grid.LayoutFile().isEmpty());
    EXPECT_FALSE(g.Grid.Options().Contains(kgoColumnResizing));
}

// Rows that arrive after the first fitting (a reload, a row added, a node
// expanded) widen a key column they would cut, once the changes settle;
// widths the user dragged and widths that are data stay as they are.
struct TArrivalCase
{
    const char *Name;
    std::function<void(TGrid &)> Before; // ahead of the first showing
    std::function<void(TGrid &)> Arrive; // the rows that come later
    bool Widens;
};

void DragCodeTo30(TGrid &g)
{
    const int edge = g.Code->Left() + g.Code->Width();
    g.Grid.MouseDown(Qt::LeftButton, {ssLeft}, edge, 5);
    g.Grid.MouseMove({ssLeft}, g.Code->Left() + 30, 5);
    g.Grid.MouseUp(Qt::LeftButton, {}, g.Code->Left() + 30, 5);
}

const QString LongCode = QStringLiteral("97110-GP-59-KX-CHECK-PAYMENT-REFUND");

void AppendLongCode(TGrid &g)
{
    g.Grid.AddRow(1, nullptr, false);
    g.Grid.SetCells(g.Code->Index(), g.Grid.RowCount() - 1, LongCode);
}

void ReloadWithLongCode(TGrid &g)
{
    g.Grid.BeginUpdate();
    g.Grid.ClearRows(false);
    for (int r = 0; r < 3; ++r)
        AppendLongCode(g);
    g.Grid.EndUpdate();
}

void ExpandToLongCode(TGrid &g)
{
    g.Grid.AddChildRow(0, kcrLast, nullptr);
    g.Grid.SetCells(g.Code->Index(), 1, LongCode);
    g.Grid.SetExpanded(0, true);
}

TEST(ContentColumns, RowsArrivingLaterWidenACutKeyColumn)
{
    const auto nothing = [](TGrid &) {};
    const TArrivalCase cases[] = {
        {"a row appended", nothing, AppendLongCode, true},
        {"the rows reloaded", nothing, ReloadWithLongCode, true},
        {"a node expanded", nothing, ExpandToLongCode, true},
        {"a width the user dragged, then a reload",
         [](TGrid &g) { g.Grid.SetOptions(g.Grid.Options() + kgoColumnResizing); }, ReloadWithLongCode, false},
        {"widths that are data", [](TGrid &g) { g.Grid.SetFitContentOnShow(false); }, AppendLongCode, false},
    };
    for (const TArrivalCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TGrid g;
        c.Before(g);
        g.Show();
        if (g.Grid.Options().Contains(kgoColumnResizing))
            DragCodeTo30(g);
        std::vector<int> widths;
        for (int i = 0; i < g.Grid.Columns()->Count(); ++i)
            widths.push_back(g.Grid.Columns()->GetItem(i)->Width());
        c.Arrive(g);
        for (int i = 0; i < 2; ++i)
            QCoreApplication::processEvents();
        const int need = QFontMetrics(g.Code->Font()).horizontalAdvance(LongCode);
        if (c.Widens) {
            EXPECT_GE(g.Code->Width(), need);
            EXPECT_EQ(g.Total(), g.Grid.InnerWidth()) << "the description still takes the rest";
        } else {
            EXPECT_LT(g.Code->Width(), need);
            for (int i = 0; i < g.Grid.Columns()->Count(); ++i)
                EXPECT_EQ(g.Grid.Columns()->GetItem(i)->Width(), widths[size_t(i)]) << i;
        }
    }
}

// A data-aware grid whose rows are read anew in the same number (a list
// reloaded after a save) widens a key column they would cut; an edit of a
// row in place is not measured.
void FillCodes(TMemTable &ATable, const QString &ACode)
{
    for (int r = 0; r < 2; ++r) {
        ATable.Append();
        ATable.FieldByName(QStringLiteral("CODE"))->SetAsString(ACode);
        ATable.Post();
    }
}

TEST(ContentColumns, RowsReadAnewInTheSameNumberWidenACutKeyColumn)
{
    const std::pair<const char *, std::function<void(TMemTable &)>> cases[] = {
        {"reloaded",
         [](TMemTable &t) {
             t.DisableControls();
             t.EmptyTable();
             FillCodes(t, LongCode);
             t.EnableControls();
         }},
        {"edited in place",
         [](TMemTable &t) {
             t.Edit();
             t.FieldByName(QStringLiteral("CODE"))->SetAsString(LongCode);
             t.Post();
         }},
    };
    for (const auto &[name, change] : cases) {
        SCOPED_TRACE(name);
        TMemTable table;
        table.FieldDefs().Add(QStringLiteral("CODE"), ftString, 60);
        table.FieldDefs().Add(QStringLiteral("DESCRIPTION"), ftString, 60);
        table.CreateDataSet();
        FillCodes(table, QStringLiteral("97110"));
        TDataSource source;
        source.SetDataSet(&table);
        TKDBGrid grid;
        auto *code = grid.AddColumn<TKDBTextColumn>();
        code->SetFieldName(QStringLiteral("CODE"));
        code->Header()->SetCaption(QStringLiteral("Code"));
        grid.AddColumn<TKDBTextColumn>()->SetFieldName(QStringLiteral("DESCRIPTION"));
        grid.SetDataSource(&source);
        grid.resize(600, 200);
        grid.show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        const int fitted = code->Width();
        change(table);
        for (int i = 0; i < 2; ++i)
            QCoreApplication::processEvents();
        const int need = QFontMetrics(code->Font()).horizontalAdvance(LongCode);
        if (QByteArray(name) == "reloaded") {
            EXPECT_GE(code->Width(), need);
        } else {
            EXPECT_EQ(code->Width(), fitted);
        }
        grid.SetDataSource(nullptr);
    }
}

// A right-aligned caption and total are padded from the divider as the
// column's figures are, in the last column too.
TEST(ContentColumns, RightAlignedCaptionsAndTotalsKeepClearOfTheDivider)
{
    TKGrid grid;
    grid.SetOptions({kgoGrid, kgoHeader, kgoFooter});
    auto *name = grid.AddColumn<TKTextColumn>();
    name->setObjectName(QStringLiteral("colName"));
    name->Header()->SetCaption(QStringLiteral("Name"));
    // Figures a screen right-aligns in a column of no known kind.
    auto *billed = grid.AddColumn<TKTextColumn>();
    billed->Header()->SetCaption(QStringLiteral("Billed"));
    billed->SetAlignment(taRightJustify);
    auto *due = grid.AddColumn<TKNumberColumn>();
    due->setObjectName(QStringLiteral("colDue"));
    due->Header()->SetCaption(QStringLiteral("Due"));
    due->Footer()->SetCaption(QStringLiteral("$1,234.50"));
    due->Footer()->SetAlignment(taRightJustify);
    grid.AddRow(1, nullptr, false);
    grid.SetCells(0, 0, QStringLiteral("A client"));
    grid.SetCells(1, 0, QStringLiteral("$88.00"));
    grid.SetCells(2, 0, QStringLiteral("1,234.50"));
    grid.resize(400, 160);
    grid.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(billed->Header()->Alignment(), taRightJustify) << "the caption stands over its figures";
    EXPECT_EQ(due->Header()->Alignment(), taRightJustify);
    EXPECT_EQ(name->Header()->Alignment(), taLeftJustify);
    const QImage shot = grid.viewport()->grab().toImage();
    const QRect cell = grid.GetCellRect(due->Index(), 0);
    const auto rightmostInk = [&](const QRect &ABand) {
        int right = -1;
        for (int y = ABand.top(); y <= ABand.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right() && x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 100)
                    right = qMax(right, x);
        return right;
    };
    const struct
    {
        const char *Name;
        QRect Band;
    } bands[] = {{"header", grid.GetHeaderRect()}, {"footer", grid.GetFooterRect()}, {"cell", cell}};
    for (const auto &b : bands) {
        SCOPED_TRACE(b.Name);
        const int ink = rightmostInk(b.Band);
        ASSERT_GE(ink, cell.left()) << "the text is drawn";
        EXPECT_LE(ink, cell.right() - 2);
    }
}

TEST(ContentColumns, KindsByNameAndCaption)
{
    EXPECT_EQ(KColumnContentByName(QStringLiteral("colServiceDate")), TKColumnContent::Key);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("LAST_NAME")), TKColumnContent::Key);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("Fee Code")), TKColumnContent::Key);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("colBalance")), TKColumnContent::Amount);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("colChargedTo")), TKColumnContent::Key);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("Charged To")), TKColumnContent::Key);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("colCharged")), TKColumnContent::Amount);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("Transfer Balance to")), TKColumnContent::Key);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("TRANSFER_TO")), TKColumnContent::Key);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("colTransferTo")), TKColumnContent::Key);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("Balance Due")), TKColumnContent::Amount);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("DESCRIPTION")), TKColumnContent::Description);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("SHORT_DESCRIPTION")), TKColumnContent::Key);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("Quantity")), TKColumnContent::Key);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("NOTE_STATUS")), TKColumnContent::Other);
    EXPECT_EQ(KColumnContentByName(QStringLiteral("colProvider")), TKColumnContent::Other);
    EXPECT_EQ(KColumnContentByName(QString()), TKColumnContent::Other);
}

} // namespace ContentColumnsTest
