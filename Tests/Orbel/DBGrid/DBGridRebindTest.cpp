// A grid must let go of everything it took from a dataset (columns, fields,
// row counts, current row) before it shows another one: a list that reloads
// frees the rows it showed a moment ago. Run under valgrind to see stale reads.
#include "DBGridFixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct TFieldSpec
{
    const char *Name;
    TFieldType Type;
};

// A table of the given fields; row R holds "<field>-<R>" in string fields and
// R * 10 + the field's index in number fields.
std::unique_ptr<TMemTable> MakeTable(std::initializer_list<TFieldSpec> Fields, int Rows)
{
    auto T = std::make_unique<TMemTable>();
    for (const TFieldSpec &F : Fields)
        T->FieldDefs().Add(QString::fromLatin1(F.Name), F.Type, F.Type == ftString ? 30 : 0);
    T->CreateDataSet();
    for (int R = 0; R < Rows; ++R) {
        T->Append();
        for (int I = 0; I < T->FieldCount(); ++I) {
            TField *F = T->Fields()[I];
            if (F->DataType() == ftString)
                F->SetAsString(QStringLiteral("%1-%2").arg(F->FieldName()).arg(R));
            else
                F->SetAsInteger(R * 10 + I);
        }
        T->Post();
    }
    T->First();
    return T;
}

std::unique_ptr<TMemTable> TableA(int Rows)
{
    return MakeTable({{"ID", ftInteger}, {"NAME", ftString}, {"OLDONLY", ftString}}, Rows);
}

std::unique_ptr<TMemTable> TableB(int Rows)
{
    return MakeTable({{"CODE", ftString}, {"NAME", ftString}, {"VISITS", ftInteger}}, Rows);
}

// What a grid shows: one line per row, display texts joined by "|", and the
// texts the painting handed to the cell formatting.
struct TShown
{
    QStringList Rows;
    std::map<std::pair<int, int>, QString> Painted;
};

TShown Shown(TTestDBGrid &Grid)
{
    TShown S;
    for (int R = 0; R < Grid.RowCount(); ++R) {
        QStringList Cells;
        for (int C = 0; C < Grid.Columns()->Count(); ++C)
            Cells << Grid.Columns()->Items(C)->GetDisplayText(R, Grid.Cells(C, R));
        S.Rows << Cells.join(QLatin1Char('|'));
    }
    Grid.OnCellFormatting = [&S](QObject *, int ACol, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        S.Painted[{ACol, ARow}] = AText;
    };
    Grid.Paint();
    Grid.OnCellFormatting = nullptr;
    return S;
}

std::string ColumnNames(TTestDBGrid &Grid)
{
    QStringList L;
    for (int C = 0; C < Grid.Columns()->Count(); ++C)
        L << Grid.Columns()->Items(C)->FieldName() + QLatin1Char('/') + Grid.Columns()->Items(C)->Header()->Caption();
    return L.join(QLatin1Char(' ')).toStdString();
}

// One grid that makes its columns from the fields, one with columns placed on
// the form: NAME (own caption) and CODE, which only the second table has.
struct TTwoGrids
{
    TTestDBGrid Auto;
    TTestDBGrid Placed;
    TKDBTextColumn *PlacedName;
    TKDBTextColumn *PlacedCode;

    TTwoGrids()
    {
        Auto.resize(600, 400);
        Placed.resize(600, 400);
        PlacedName = Placed.Columns()->Add<TKDBTextColumn>();
        PlacedName->SetFieldName(QStringLiteral("NAME"));
        PlacedName->Header()->SetCaption(QStringLiteral("Patient"));
        PlacedCode = Placed.Columns()->Add<TKDBTextColumn>();
        PlacedCode->SetFieldName(QStringLiteral("CODE"));
    }
    void Attach(TDataSource *Source)
    {
        Auto.SetDataSource(Source);
        Placed.SetDataSource(Source);
    }
};

// B's rows as the grids must show them.
std::string RowsOfB(int Rows, bool Placed)
{
    QStringList L;
    for (int R = 0; R < Rows; ++R)
        L << (Placed ? QStringLiteral("NAME-%1|CODE-%1").arg(R)
                     : QStringLiteral("CODE-%1|NAME-%1|%2").arg(R).arg(R * 10 + 2));
    return L.join(QLatin1Char(' ')).toStdString();
}

void ExpectShowsB(TTwoGrids &G, TMemTable *B, int Rows)
{
    EXPECT_EQ(ColumnNames(G.Auto), "CODE/CODE NAME/NAME VISITS/VISITS");
    EXPECT_TRUE(qobject_cast<TKDBNumberColumn *>(G.Auto.Columns()->Items(2)));
    for (int C = 0; C < G.Auto.Columns()->Count(); ++C)
        EXPECT_EQ(G.Auto.Columns()->Items(C)->Field(), B->Fields()[C]);
    ASSERT_EQ(G.Placed.Columns()->Count(), 2);
    EXPECT_EQ(G.PlacedName->Field(), B->FindField(QStringLiteral("NAME")));
    EXPECT_EQ(G.PlacedCode->Field(), B->FindField(QStringLiteral("CODE")));
    EXPECT_EQ(G.PlacedName->Header()->Caption(), QStringLiteral("Patient"));

    for (bool Placed : {false, true}) {
        SCOPED_TRACE(Placed ? "placed columns" : "created columns");
        TTestDBGrid &Grid = Placed ? G.Placed : G.Auto;
        EXPECT_EQ(Grid.RowCount(), Rows);
        EXPECT_EQ(Grid.CurrentRow(), 0);
        EXPECT_EQ(Grid.IsEmpty(), Rows == 0);
        const TShown S = Shown(Grid);
        EXPECT_EQ(S.Rows.join(QLatin1Char(' ')).toStdString(), RowsOfB(Rows, Placed));
        EXPECT_EQ(int(S.Painted.size()), Rows * Grid.Columns()->Count());
        for (const auto &[Cell, Text] : S.Painted)
            EXPECT_EQ(Text.toStdString(), Grid.Cells(Cell.first, Cell.second).toStdString())
                << Cell.first << "," << Cell.second;
        if (Rows > 0) {
            EXPECT_EQ(Grid.FieldByName(QStringLiteral("CODE"), Rows - 1).toStdString(),
                      QStringLiteral("CODE-%1").arg(Rows - 1).toStdString());
        }
    }
}

} // namespace

// The list screens reload this way: the source gets the new rows, the old
// ones are freed at once; or a grid is pointed at another open source.
TEST(DBGridRebind, GridsFollowTheirSourceToAnotherOpenDataSet)
{
    struct TCase
    {
        int RowsA, RowsB;
        bool SwitchGridSource;
    };
    for (const TCase &Case : {TCase{4, 2, false}, TCase{1, 6, false}, TCase{3, 0, false}, TCase{4, 2, true},
                              TCase{0, 3, true}}) {
        SCOPED_TRACE(testing::Message() << Case.RowsA << " -> " << Case.RowsB
                                        << (Case.SwitchGridSource ? " (grid source)" : " (source dataset)"));
        auto A = TableA(Case.RowsA);
        auto B = TableB(Case.RowsB);
        TDataSource SourceA, SourceB;
        SourceA.SetDataSet(A.get());
        TTwoGrids G;
        // Outlived by the grids: a grid being destroyed reports nothing.
        std::vector<std::pair<TDataSet *, bool>> Changes;
        G.Auto.OnDataSetChange = [&Changes](QObject *, TDataSet *DS, bool Active) { Changes.push_back({DS, Active}); };
        G.Attach(&SourceA);
        ASSERT_EQ(G.Auto.Columns()->Count(), 3);
        EXPECT_EQ(G.Auto.RowCount(), Case.RowsA);
        if (Case.RowsA > 0)
            G.Auto.SetCurrentRow(Case.RowsA - 1);
        Shown(G.Auto);
        Shown(G.Placed);
        Changes.clear();

        if (Case.SwitchGridSource) {
            SourceB.SetDataSet(B.get());
            G.Attach(&SourceB);
        } else {
            SourceA.SetDataSet(B.get());
        }
        A.reset();

        // The grid let go of A before it took up B.
        EXPECT_EQ(Changes, (std::vector<std::pair<TDataSet *, bool>>{{nullptr, false}, {B.get(), true}}))
            << Changes.size();
        ExpectShowsB(G, B.get(), Case.RowsB);
    }
}

TEST(DBGridRebind, ReopenedDataSetShowsItsNewFieldsAndRows)
{
    for (bool Disabled : {false, true}) {
        SCOPED_TRACE(Disabled ? "controls disabled" : "controls enabled");
        auto T = TableA(3);
        TDataSource Source;
        Source.SetDataSet(T.get());
        TTwoGrids G;
        G.Attach(&Source);
        G.Auto.SetCurrentRow(2);
        Shown(G.Auto);

        // A reload into the same object: the fields made at the last open go.
        if (Disabled)
            T->DisableControls();
        T->Close();
        T->FieldDefs().Clear();
        T->FieldDefs().Add(QStringLiteral("CODE"), ftString, 30);
        T->FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
        T->FieldDefs().Add(QStringLiteral("VISITS"), ftInteger);
        auto Fresh = TableB(2);
        T->CreateDataSet();
        for (Fresh->First(); !Fresh->Eof(); Fresh->Next()) {
            T->Append();
            for (int I = 0; I < T->FieldCount(); ++I)
                T->Fields()[I]->SetAsString(Fresh->Fields()[I]->AsString());
            T->Post();
        }
        T->First();
        if (Disabled)
            T->EnableControls();

        ExpectShowsB(G, T.get(), 2);
    }
}

TEST(DBGridRebind, FreedDataSetLeavesTheSourceAndTheGrid)
{
    auto A = TableA(3);
    TDataSource Source;
    Source.SetDataSet(A.get());
    TTwoGrids G;
    G.Attach(&Source);
    Shown(G.Placed);
    A.reset();

    EXPECT_EQ(Source.DataSet(), nullptr);
    EXPECT_EQ(Source.State(), dsInactive);
    for (TTestDBGrid *Grid : {&G.Auto, &G.Placed}) {
        EXPECT_FALSE(Grid->IsDataSetAvailable());
        EXPECT_TRUE(Grid->IsEmpty());
        EXPECT_EQ(Grid->RowCount(), 0);
        EXPECT_EQ(Grid->FieldByName(QStringLiteral("NAME")), nullptr);
        EXPECT_TRUE(Shown(*Grid).Painted.empty());
    }
    EXPECT_EQ(G.Auto.Columns()->Count(), 0);
    EXPECT_EQ(G.PlacedName->Field(), nullptr);

    // The same source takes up the next dataset.
    auto B = TableB(2);
    Source.SetDataSet(B.get());
    ExpectShowsB(G, B.get(), 2);
}
