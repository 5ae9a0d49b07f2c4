// A data-aware grid without kdoBufferRecords over a thousand records: it holds
// only the rows that fit, and scrolling, paging and the row keys move the
// dataset while the rows shown follow it.
#include "DBGridFixtures.h"

#include <QApplication>
#include <QMap>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace DBGridWindowTestLocal {

struct TWindowedGrid : TGridTable
{
    TKDBCustomColumn *Name = nullptr;

    explicit TWindowedGrid(bool Buffered = false) : TGridTable(1000)
    {
        Name = Grid->Columns()->Add<TKDBTextColumn>();
        Name->SetFieldName(QStringLiteral("NAME"));
        Name->SetOptions(Name->Options() + kcoCanEdit);
        Name->SetWidth(200);
        Grid->SetDBOptions(Buffered ? TKDBOptions{kdoAddColumns, kdoBufferRecords} : TKDBOptions{kdoAddColumns});
        Grid->show();
        QApplication::processEvents();
        Attach();
    }
    int Buffer() const { return Grid->DataLink()->BufferCount(); }
    // The record the dataset stands on.
    int Record() const { return Table->RecNo() - 1; }
    QString Shown(int Row) const { return Grid->Cells(Name->Index(), Row); }
    static QString NameOf(int Record) { return QStringLiteral("Name %1").arg(Record); }
    void Scroll(int Code) { Grid->ScrollMessage(kskVertical, Code); }
    void Thumb(int Position)
    {
        QScrollBar *Bar = Grid->SystemBar(kskVertical);
        const QSignalBlocker Block(Bar);
        Bar->setSliderPosition(Position);
        Scroll(SB::ThumbTrack);
    }
    // The first shown row, the scroll position, the painted and read text
    // and the dataset agree.
    void ExpectShowing(int Top)
    {
        QMap<int, QString> Painted;
        Grid->OnCellFormatting = [&](QObject *, int, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
            Painted[ARow] = AText;
        };
        Grid->Paint();
        Grid->OnCellFormatting = nullptr;
        EXPECT_EQ(Painted.firstKey(), Top);
        EXPECT_EQ(Painted.value(Top), NameOf(Top));
        EXPECT_EQ(Painted.value(Top + Buffer() - 1), NameOf(Top + Buffer() - 1));
        EXPECT_EQ(Grid->FirstRow(), Top);
        EXPECT_EQ(Grid->VertScrollBar()->Position(), Top);
        EXPECT_EQ(Shown(Top), NameOf(Top));
        EXPECT_EQ(Shown(Top + Buffer() - 1), NameOf(Top + Buffer() - 1));
        EXPECT_EQ(Grid->CurrentRow(), Record());
        EXPECT_GE(Record(), Top);
        EXPECT_LT(Record(), Top + Buffer());
    }
};

} // namespace DBGridWindowTestLocal

using namespace DBGridWindowTestLocal;

TEST(DBGridWindow, AWindowedGridBuffersOnlyTheRowsThatFit)
{
    TWindowedGrid Buffered(true);
    EXPECT_EQ(Buffered.Buffer(), 1000);

    TWindowedGrid T;
    const int Fit = T.Grid->GetVisibleCount();
    ASSERT_GT(Fit, 5);
    EXPECT_EQ(T.Buffer(), Fit);
    EXPECT_EQ(T.Grid->RowCount(), 1000);
    T.ExpectShowing(0);
    // Rows past the window are read all the same.
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("NAME"), 999), TWindowedGrid::NameOf(999));
    EXPECT_EQ(T.Record(), 0);

    // A taller body holds more rows, a shorter one fewer.
    T.Grid->resize(600, 800);
    QApplication::processEvents();
    EXPECT_GT(T.Buffer(), Fit);
    EXPECT_EQ(T.Buffer(), T.Grid->GetVisibleCount());
    T.Grid->resize(600, 200);
    QApplication::processEvents();
    EXPECT_LT(T.Buffer(), Fit);
    EXPECT_EQ(T.Buffer(), T.Grid->GetVisibleCount());
    T.ExpectShowing(0);
}

TEST(DBGridWindow, ScrollBarRequestsMoveTheDataSetAndTheShownRowsFollow)
{
    TWindowedGrid T;
    const int N = T.Buffer();
    const int Page = T.Grid->VertScrollBar()->LargeChange();
    ASSERT_GT(Page, 0);
    const struct
    {
        const char *What;
        std::function<void(TWindowedGrid &)> Do;
        int Top;
    } Cases[] = {
        {"line down", [](TWindowedGrid &G) { G.Scroll(SB::LineDown); }, 1},
        {"page down", [](TWindowedGrid &G) { G.Scroll(SB::PageDown); }, 1 + Page},
        {"thumb", [](TWindowedGrid &G) { G.Thumb(500); }, 500},
        {"line up", [](TWindowedGrid &G) { G.Scroll(SB::LineUp); }, 499},
        {"page up", [](TWindowedGrid &G) { G.Scroll(SB::PageUp); }, 499 - Page},
        {"bottom", [](TWindowedGrid &G) { G.Scroll(SB::Bottom); }, 1000 - N},
        {"line down at the end", [](TWindowedGrid &G) { G.Scroll(SB::LineDown); }, 1000 - N},
        {"row into view", [](TWindowedGrid &G) { G.Grid->ScrollToRow(700); }, 700},
        {"row below into view", [](TWindowedGrid &G) { G.Grid->ScrollToRow(900); }, 901 - N},
        {"thumb up", [](TWindowedGrid &G) { G.Thumb(20); }, 20},
        {"top", [](TWindowedGrid &G) { G.Scroll(SB::Top); }, 0},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.What);
        C.Do(T);
        T.ExpectShowing(C.Top);
        EXPECT_EQ(T.Buffer(), N);
    }
}

TEST(DBGridWindow, KeysPastTheWindowsEdgeMoveTheDataSet)
{
    TWindowedGrid T;
    const int N = T.Buffer();
    // Down from the last shown row brings the next record in at the bottom.
    for (int I = 0; I < N - 1; ++I)
        QTest::keyClick(T.Grid.get(), Qt::Key_Down);
    T.ExpectShowing(0);
    EXPECT_EQ(T.Record(), N - 1);
    QTest::keyClick(T.Grid.get(), Qt::Key_Down);
    T.ExpectShowing(1);
    EXPECT_EQ(T.Record(), N);

    // A page on and back again.
    QTest::keyClick(T.Grid.get(), Qt::Key_PageDown);
    EXPECT_EQ(T.Record(), 2 * N);
    T.ExpectShowing(N + 1);
    QTest::keyClick(T.Grid.get(), Qt::Key_PageUp);
    EXPECT_EQ(T.Record(), N);
    T.ExpectShowing(N);

    // Up from the first shown row brings the record above in at the top.
    T.Thumb(300);
    while (T.Record() > 300)
        QTest::keyClick(T.Grid.get(), Qt::Key_Up);
    T.ExpectShowing(300);
    QTest::keyClick(T.Grid.get(), Qt::Key_Up);
    T.ExpectShowing(299);
    EXPECT_EQ(T.Record(), 299);
}

TEST(DBGridWindow, EditingAShownRowWritesItsRecord)
{
    TWindowedGrid T;
    T.Thumb(500);
    // The current record in the middle of the window.
    for (int I = 0; I < T.Buffer() / 2; ++I)
        QTest::keyClick(T.Grid.get(), Qt::Key_Up);
    const int Current = T.Record();
    ASSERT_GT(Current, 500);

    // A change by row number, inside the window and far outside it.
    T.Grid->ApplyChange(QStringLiteral("NAME"), 502, QStringLiteral("Inside"));
    T.Grid->ApplyChange(QStringLiteral("NAME"), 10, QStringLiteral("Outside"));
    EXPECT_EQ(T.Record(), Current);
    T.ExpectShowing(500);
    for (const auto &[Record, Name] : {std::pair{502, "Inside"}, {10, "Outside"}, {501, "Name 501"}, {11, "Name 11"}}) {
        T.Table->SetRecNo(Record + 1);
        EXPECT_EQ(T.Table->FieldByName(QStringLiteral("NAME"))->AsString(), QString::fromLatin1(Name)) << Record;
    }
    T.Thumb(500);
    T.ExpectShowing(500);

    // The in-place editor on the current row.
    const int Row = T.Grid->CurrentRow();
    T.Grid->EditCell(T.Name->Index(), Row, true);
    ASSERT_TRUE(T.Grid->InplaceEdit());
    T.Grid->InplaceEdit()->SetAsValue(QStringLiteral("Typed"));
    T.Grid->ApplyChanges();
    EXPECT_EQ(T.Shown(Row), QStringLiteral("Typed"));
    EXPECT_EQ(T.Record(), Row);
    EXPECT_EQ(T.Table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Typed"));
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("NAME"), Row - 1), TWindowedGrid::NameOf(Row - 1));
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("NAME"), Row + 1), TWindowedGrid::NameOf(Row + 1));
}
