// The measures list against the demo server: opened from Housekeeping, fee
// codes offered from the measure fees, only the Default tick editable and
// saved, measures no longer used drawn grey, the list's actions hidden.
#include "Billing/KalmoraMeasureListModule.h"
#include "ClientEndToEnd.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"

#include <QTest>
#include <gtest/gtest.h>

namespace MeasureListEndToEndLocal {

// Drives the measures form as a signed-in administrator over an in-memory demo server. Mouse and
// key events go to the grid itself, so the test goes through the same editing path as a user. A
// measure is first turned into a grid row by its ID, and that row is then used for clicking,
// reading and colouring. What was saved is read back by SQL from the server, apart from the grid's
// own copy.
class MeasureListEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }
    int RowOf(TKalmoraMeasureListModuleForm *AForm, int AID)
    {
        // Searching by ID keeps the test independent of the list's sort order. A missing measure
        // gives -1, so callers assert the row before they use it.
        for (int r = 0; r < AForm->grdList->RowCount(); ++r)
            if (AForm->grdList->FieldByName(QStringLiteral("ID"), r).toInt() == AID)
                return r;
        return -1;
    }
    void Click(TKalmoraMeasureListModuleForm *AForm, TKCustomColumn *AColumn, int ARow)
    {
        const QRect cell = AForm->grdList->GetCellRect(AColumn->Index(), ARow);
        QTest::mouseClick(AForm->grdList->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

} // namespace MeasureListEndToEndLocal

using MeasureListEndToEnd = MeasureListEndToEndLocal::MeasureListEndToEnd;

TEST_F(MeasureListEndToEnd, OnlyDefaultIsEditedAndSavedAndUnusedMeasuresAreGrey)
{
    auto *form = OpenFromMenu<TKalmoraMeasureListModuleForm>("M_1_A", "HOUSEKEEPING", "Clinical", "Measures");
    ASSERT_TRUE(form);
    // The clicks aim at the centres of cells, so the form is sized, shown and its pending events
    // handled before any cell is located.
    form->resize(1400, 500);
    form->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->dsGrid->DataSet());
    EXPECT_EQ(form->dsGrid->DataSet()->RecordCount(), 4);
    ASSERT_EQ(form->FeeCodeColumns.size(), 8);
    EXPECT_TRUE(form->FeeCodeColumns.first()->Items.contains(QStringLiteral("G8978=G8978")));
    EXPECT_EQ(form->FeeCodeColumns.first()->Header()->GroupTitle(), QStringLiteral("Initial"));
    for (TCustomAction *a : {form->actNewRecord, form->actDeleteRecords, form->actSelectAll, form->actPrint})
        EXPECT_FALSE(a->Visible());

    const int falls = RowOf(form, 3);
    ASSERT_GE(falls, 0);
    // A fee-code cell opens no editor and keeps its value.
    Click(form, form->FeeCodeColumns.last(), falls);
    // Had the click opened an editor, this X would go into it and the comparison below would fail.
    QTest::keyClicks(form->grdList->viewport(), QStringLiteral("X"));
    EXPECT_EQ(form->grdList->FieldByName(QStringLiteral("EVERY_VISIT_FEECODE"), falls), QStringLiteral("1100F"));
    // The Default tick changes and is saved.
    Click(form, form->colDefault, falls);
    EXPECT_EQ(form->grdList->FieldByName(QStringLiteral("DEFAULT_TO_IMPORT"), falls), QStringLiteral("Y"));
    ASSERT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DEFAULT_TO_IMPORT FROM MEASURE WHERE ID = 3")).toString(), "Y");
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT EVERY_VISIT_FEECODE FROM MEASURE WHERE ID = 3")).toString(), "1100F");

    // Measure 4 is no longer used: grey in every column.
    for (const int id : {4, 1}) {
        const int row = RowOf(form, id);
        ASSERT_GE(row, 0);
        for (int col = 0; col < form->grdList->Columns()->Count(); ++col) {
            QString text;
            TColor color = clWindowText;
            QFont font;
            // The handler is called directly with the normal text colour preset. Measure 1 is the
            // control: grey must be true in each column for 4 and false in each for 1.
            form->grdList->OnCellFormatting(form->grdList, col, row, text, color, font, TKCellState{});
            EXPECT_EQ(color == clBtnShadow, id == 4) << id << " column " << col;
        }
    }
    SaveShot(form, "measure-list");
}
