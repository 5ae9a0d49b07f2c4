/*
 * Checks how the grid follows a small in-memory table through its data source: columns and rows on
 * activation, reads and writes by row number, records appended by moving down, default values, row
 * swaps and footer sums. Each test builds its own TGridTable, so no state passes between tests.
 * Columns a test wants to place itself must be added before the dataset reaches the grid, since a
 * grid without columns makes them from the fields at that moment. Many checks compare the grid's
 * view with the table's record count or active record, because both must agree after each step.
 */
#include "DBGridFixtures.h"

#include <gtest/gtest.h>

TEST(DBGrid, ActivationCreatesTypedColumnsAndDeactivationRemovesThem)
{
    TGridTable T(3, false);
    TKDBTextColumn *Placed = T.Grid->Columns()->Add<TKDBTextColumn>();
    Placed->SetFieldName(QStringLiteral("NAME"));
    // With the placed column deleted the grid has none again, so activation below creates one for
    // each of the five fields instead of keeping a single placed one.
    T.Grid->Columns()->Delete(0);
    EXPECT_EQ(T.Grid->Columns()->Count(), 0);
    T.Attach();
    // The source is attached but has no dataset yet, so there are no rows.
    EXPECT_EQ(T.Grid->RowCount(), 0);
    T.Activate();
    ASSERT_EQ(T.Grid->Columns()->Count(), 5);
    EXPECT_TRUE(qobject_cast<TKDBTextColumn *>(T.Grid->Columns()->Items(0)));
    EXPECT_TRUE(qobject_cast<TKDBNumberColumn *>(T.Grid->Columns()->Items(1)));
    EXPECT_TRUE(qobject_cast<TKDBNumberColumn *>(T.Grid->Columns()->Items(2)));
    EXPECT_TRUE(qobject_cast<TKDBCheckBoxColumn *>(T.Grid->Columns()->Items(3)));
    EXPECT_TRUE(qobject_cast<TKDBDateColumn *>(T.Grid->Columns()->Items(4)));
    EXPECT_EQ(T.Grid->Columns()->Items(0)->Header()->Caption(), QStringLiteral("NAME"));
    EXPECT_EQ(T.Grid->RowCount(), 3);
    EXPECT_EQ(T.Names(), QStringLiteral("Name 0,Name 1,Name 2"));
    // Column 1 is AGE, and the fixture gives row 2 the value 20 + 2.
    EXPECT_EQ(T.Grid->GetCells(1, 2), QStringLiteral("22"));

    T.Deactivate();
    EXPECT_EQ(T.Grid->Columns()->Count(), 0);
    EXPECT_EQ(T.Grid->RowCount(), 0);
}

TEST(DBGrid, FormColumnsStayUnboundAfterDeactivation)
{
    TGridTable T(2, false);
    auto *C = T.Grid->Columns()->Add<TKDBTextColumn>();
    C->SetFieldName(QStringLiteral("NAME"));
    C->Header()->SetCaption(QStringLiteral("Patient"));
    T.Attach();
    T.Activate();
    ASSERT_EQ(T.Grid->Columns()->Count(), 1);
    EXPECT_EQ(C->Field(), T.Table->FindField(QStringLiteral("NAME")));
    EXPECT_EQ(C->Header()->Caption(), QStringLiteral("Patient"));
    T.Deactivate();
    ASSERT_EQ(T.Grid->Columns()->Count(), 1);
    // The placed column outlives the deactivation, but its field belongs to the table and must be
    // let go.
    EXPECT_EQ(C->Field(), nullptr);
}

TEST(DBGrid, RowCountCountsTheRecordBeingInserted)
{
    TGridTable T(2);
    T.Attach();
    EXPECT_EQ(T.Grid->RowCount(), 2);
    // The record is not posted yet, still the grid must already show a row for it; Cancel takes
    // that row away again.
    T.Table->Append();
    EXPECT_EQ(T.Grid->RowCount(), 3);
    T.Table->Cancel();
    EXPECT_EQ(T.Grid->RowCount(), 2);
}

TEST(DBGrid, FieldByNameReadsARowAndRestoresTheActiveRecord)
{
    TGridTable T(3);
    T.Attach();
    T.Grid->SetCurrentRow(1);
    EXPECT_EQ(T.Table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Name 1"));
    // Row -1 means the current row, here row 1. A row past the end or an unknown field gives an
    // empty string instead of failing.
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("NAME"), -1), QStringLiteral("Name 1"));
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("NAME"), 2), QStringLiteral("Name 2"));
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("NAME"), 3), QString());
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("NOPE"), 0), QString());
    // The read of row 2 above must leave the table on record 1, or later edits would land in the
    // wrong record.
    EXPECT_EQ(T.Table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Name 1"));
    EXPECT_FALSE(T.Grid->IsEmpty());

    // Writes go to rows 0 and 2 while row 1 is current; the last check shows that the active
    // record is still row 1. The empty text clears AGE.
    T.Grid->ApplyChange(QStringLiteral("NAME"), 0, QStringLiteral("Changed"));
    T.Grid->ApplyChange(QStringLiteral("AGE"), 2, QString());
    EXPECT_EQ(T.Names(), QStringLiteral("Changed,Name 1,Name 2"));
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("AGE"), 2), QString());
    EXPECT_EQ(T.Table->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Name 1"));
}

TEST(DBGrid, DownFromTheLastRowAppendsOneRecordUntilItIsEdited)
{
    TGridTable T(2);
    T.Attach();
    T.Grid->SetOptions(T.Grid->Options() + kgoUseDefaultValues);
    // Entries have the form field=value and are applied here together with the kgoUseDefaultValues
    // option set above.
    T.Grid->DefaultValues = {QStringLiteral("AGE=44")};
    T.Grid->SetCurrentRow(1);
    T.Grid->NextRow({});
    EXPECT_EQ(T.Table->RecordCount(), 3);
    EXPECT_TRUE(T.Grid->Appended());
    EXPECT_EQ(T.Grid->CurrentRow(), 2);
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("AGE"), 2), QStringLiteral("44"));
    // The appended record is still untouched, so a second step down adds nothing and the count
    // stays at 3.
    T.Grid->NextRow({});
    EXPECT_EQ(T.Table->RecordCount(), 3);

    // Up from the untouched record takes it away again.
    T.Grid->PriorRow({});
    EXPECT_EQ(T.Table->RecordCount(), 2);
    EXPECT_FALSE(T.Grid->Appended());

    // Once a cell of the new record was edited, Down appends again.
    T.Grid->SetCurrentRow(1);
    T.Grid->NextRow({});
    ASSERT_EQ(T.Table->RecordCount(), 3);
    // A value set through the grid counts as an edit, so the next step down may append a fourth
    // record.
    T.Grid->SetCell(0, 2, QStringLiteral("Typed"));
    T.Grid->NextRow({});
    EXPECT_EQ(T.Table->RecordCount(), 4);
}

TEST(DBGrid, ApplyChangesDropsAnUntouchedAppendedRecord)
{
    TGridTable T(2);
    T.Attach();
    T.Grid->SetCurrentRow(1);
    T.Grid->NextRow({});
    ASSERT_EQ(T.Table->RecordCount(), 3);
    // Applying the edits must not leave behind a blank record that the user only moved onto.
    T.Grid->ApplyChanges();
    EXPECT_EQ(T.Table->RecordCount(), 2);
    EXPECT_FALSE(T.Grid->Appended());
}

TEST(DBGrid, ColumnDefaultBeatsTheListAndEmptyClears)
{
    TGridTable T(1);
    auto *Name = T.Grid->Columns()->Add<TKDBTextColumn>();
    // Lower case on purpose: the column must still bind to NAME, and its default must win over the
    // list's NAME entry.
    Name->SetFieldName(QStringLiteral("name"));
    Name->SetDefaultValue(QStringLiteral("From column"));
    auto *Age = T.Grid->Columns()->Add<TKDBNumberColumn>();
    Age->SetFieldName(QStringLiteral("AGE"));
    T.Attach();
    T.Grid->SetOptions(T.Grid->Options() + kgoUseDefaultValues);
    T.Grid->DefaultValues = {QStringLiteral("NAME=From list"), QStringLiteral("AGE=7"),
                             QStringLiteral("FEE=3.5")};
    QStringList Seen;
    T.Grid->OnDefaultValue = [&](QObject *, const QString &FieldName, QString &Value) {
        // The handler is asked for every field in table order, also for those without a column
        // (FEE) or without any default (PAID, SEEN). Clearing the value leaves the field empty,
        // although the list offers 3.5.
        Seen << FieldName;
        if (FieldName == QStringLiteral("FEE"))
            Value.clear();
    };
    T.Grid->SetCurrentRow(0);
    T.Grid->NextRow({});
    ASSERT_EQ(T.Table->RecordCount(), 2);
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("NAME"), 1), QStringLiteral("From column"));
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("AGE"), 1), QStringLiteral("7"));
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("FEE"), 1), QString());
    EXPECT_EQ(Seen, (QStringList{"NAME", "AGE", "FEE", "PAID", "SEEN"}));
}

TEST(DBGrid, SwapRowsExchangesValuesKeepingEmptyAndUnderscore)
{
    TGridTable T(2);
    T.Attach();
    // An underscore is an ordinary value and must survive the swap, as must the empty AGE of row
    // 1.
    T.Grid->ApplyChange(QStringLiteral("NAME"), 0, QStringLiteral("_"));
    T.Grid->ApplyChange(QStringLiteral("AGE"), 1, QString());
    T.Grid->OnSwappingRows = [](QObject *, int, int, const QString &Name, QString &, bool &Allow) {
        // Refusing one field leaves only that field in place: NAME and AGE change rows, while FEE
        // in row 0 stays 10.5.
        Allow = Name != QStringLiteral("FEE");
    };
    T.Grid->SwapRows(0, 1);
    EXPECT_EQ(T.Names(), QStringLiteral("Name 1,_"));
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("AGE"), 0), QString());
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("AGE"), 1), QStringLiteral("20"));
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("FEE"), 0), QStringLiteral("10.5"));
}

TEST(DBGrid, FooterAggregates)
{
    TGridTable T(3);
    T.Attach();
    TKCustomColumn *Fee = T.Grid->Columns()->Items(2);
    // While the footer has no formula set, the result is 0 even though a sum is asked for.
    EXPECT_EQ(T.Grid->CalculateColumn(Fee, kfkSum, false), 0.0);
    Fee->Footer()->SetFormulaKind(kfkSum);
    EXPECT_DOUBLE_EQ(T.Grid->CalculateColumn(Fee, kfkSum, false), 63.0);
    // The kind passed in decides the result, not the footer's own, which is still the sum: 10.5 +
    // 21 + 31.5 = 63, and 63 / 3 = 21.
    EXPECT_DOUBLE_EQ(T.Grid->CalculateColumn(Fee, kfkAverage, true), 21.0);
    EXPECT_DOUBLE_EQ(T.Grid->CalculateColumn(Fee, kfkMaximum, false), 31.5);
    EXPECT_DOUBLE_EQ(T.Grid->CalculateColumn(Fee, kfkMinimum, false), 10.5);
    EXPECT_DOUBLE_EQ(T.Grid->CalculateColumn(Fee, kfkCount, false), 3);
    EXPECT_DOUBLE_EQ(T.Grid->CalculateColumn(Fee, kfkDistinct, false), 3);
}
