// The provider split of a charge: the checks of the split-info dialog on OK
// (a provider on every row, a total within the charge, deleted rows left
// out) and how the rows become the charge's splits, the rest going to the
// performing provider.
#include "../Shell/ScreenBases/FakeScreenResources.h"
#include "Accounts/KalmoraSplitInfoDialog.h"
#include "DB.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.Charges.h"
#include "LocaleFormat.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QAction>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace KalmoraSplitInfoDialogTestLocal {

// Runs the real dialog without a modal loop: ShowModal calls the test's steps and then reports the
// result they left.
class TStepSplitInfo : public TKalmoraSplitInfoDialogForm
{
public:
    using TKalmoraSplitInfoDialogForm::TKalmoraSplitInfoDialogForm;
    std::function<void(TStepSplitInfo &)> Steps;
    TModalResult ShowModal() override
    {
        if (Steps)
            Steps(*this);
        // Anything but mrOk is reported as Cancel, so a press of OK that a check refused ends the
        // run as a cancelled one.
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }
    // A new row for the provider with the amount typed.
    void Row(int AProvider, const char *AAmount)
    {
        actNewSplitInfo->trigger();
        // Counted after the trigger, so the index is that of the row just added; counted before,
        // it would name the row above.
        const int row = grdSplits->RowCount() - 1;
        SetRowProvider(row, AProvider);
        SetRowAmount(row, QString::fromLatin1(AAmount));
    }
};

constexpr int A = 11, B = 22;

struct TCase
{
    const char *Name;
    std::function<void(TStepSplitInfo &)> Rows;
    const char *Hint;                       // empty: OK closes the dialog
    std::vector<std::pair<int, const char *>> Splits; // the charge's splits after OK
    int Footer;                             // the amount footer before OK: what OK counts
};

} // namespace KalmoraSplitInfoDialogTestLocal

TEST(KalmoraSplitInfoDialog, OKChecksTheRowsAndTheRestGoesToThePerformingProvider)
{
    using namespace KalmoraSplitInfoDialogTestLocal;
    TFakeScreenResources resources;
    // The charge is 250 and its performing provider is B, so A with 100 leaves 150 for B, and in
    // the third case A with 200 leaves 50.
    const TCase cases[] = {
        {"one split", [](TStepSplitInfo &D) { D.Row(A, "100"); }, "", {{A, "100"}, {B, "150"}}, 100},
        {"over the charge",
         [](TStepSplitInfo &D) {
             D.Row(A, "200");
             D.Row(B, "100");
         },
         "Amount can not exceed the total amount of $250.00",
         {},
         300},
        {"a deleted row does not count",
         [](TStepSplitInfo &D) {
             D.Row(A, "200");
             D.Row(B, "100");
             // The row added last is flagged and then deleted, which takes B's 100 out of the
             // total: 300 falls to 200, within the charge again.
             D.actSelectSplitInfo->trigger();
             D.actDeleteSplitInfo->trigger();
         },
         "",
         {{A, "200"}, {B, "50"}},
         200},
        {"a row without provider", [](TStepSplitInfo &D) { D.Row(0, "10"); }, "Provider is missing.", {}, 10},
        {"no rows", [](TStepSplitInfo &) {}, "Fee split info is required", {}, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TKalmoraCharge charge(0, -1);
        charge.SetTreatingProviderID(B);
        charge.SetAmount(Currency(250));
        charge.Amount4 = Currency(250);
        // Owned here and declared before the dialog, so it outlives it; the dialog fills it and
        // ApplySplitInfoRows reads it afterwards.
        std::unique_ptr<TDataSet> table(TFakeResources::Table(QStringLiteral("SERVICE_OPERATION"),
                                                              QStringLiteral("SERVICE_SPLITINFO")));
        TStepSplitInfo dialog;
        QString hint, footer;
        dialog.Steps = [&](TStepSplitInfo &D) {
            // Starts the case from an empty grid, which "no rows" depends on.
            D.grdSplits->ClearRows(true);
            c.Rows(D);
            footer = D.grdSplits->Columns()->GetItem(TStepSplitInfo::colAmount)->Footer()->Caption();
            D.btnOK->click();
            hint = D.HintText();
        };
        const bool ok = dialog.Execute(charge.Amount(), table.get());
        EXPECT_EQ(hint, QString::fromLatin1(c.Hint));
        EXPECT_EQ(footer, LocaleFormat::FormatMoney(Currency(c.Footer), 2));
        // An empty hint text has its terminator first, so the comparison is true just for the
        // cases that should close with OK.
        EXPECT_EQ(ok, *c.Hint == 0);
        if (!ok)
            continue;
        ApplySplitInfoRows(charge, table.get());
        // Asserted because the loop below indexes c.Splits by the charge's own count, and an extra
        // split would read past the vector's end.
        ASSERT_EQ(charge.SplitInfoCount(), int(c.Splits.size()));
        for (int i = 0; i < charge.SplitInfoCount(); ++i) {
            EXPECT_EQ(charge.GetSplitInfo(i)->ProviderID, c.Splits[i].first);
            EXPECT_EQ(charge.GetSplitInfo(i)->Amount, Currency::Parse(QString::fromLatin1(c.Splits[i].second)));
        }
    }
}
