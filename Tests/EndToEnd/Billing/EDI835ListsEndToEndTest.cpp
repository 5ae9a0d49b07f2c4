// The two lists that steer the remittance import, against the demo: claim
// codes edited in place and archived, ERA payors re-linked to payor contacts.
#include "Billing/KalmoraEDI835Lists.h"
#include "Billing/KalmoraEDI835SelectPayorDialog.h"
#include "ClientEndToEnd.h"
#include "ModalSteps.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace EDI835ListsEndToEndLocal {

// Each test gets its own fixture object, so SetUp runs again before each one, and edits or
// deletions made in one test are not there for the next.
class EDI835Lists : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A fatal failure inside SignIn would only leave SignIn itself. The macro makes SetUp stop
        // too, and GoogleTest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }
};

} // namespace EDI835ListsEndToEndLocal

using EDI835ListsEndToEnd = EDI835ListsEndToEndLocal::EDI835Lists;

TEST_F(EDI835ListsEndToEnd, ANewClaimCodeIsSavedAndFlaggedCodesAreArchived)
{
    auto *list = OpenFromMenu<TKalmoraEDI835ClaimCodeListModuleForm>("M_5_3", "HOUSEKEEPING", "Financial", "EDI835 Claim Codes");
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->dsGrid->DataSet());
    EXPECT_EQ(list->dsGrid->DataSet()->RecordCount(), 4);
    // Items are "label=value" pairs. The two negative values are pseudo methods that frame the
    // real ones, first and last in the list.
    EXPECT_EQ(list->colPaymentTypes->Items.first(), QStringLiteral("<Do not pay>=-1"));
    EXPECT_EQ(list->colPaymentTypes->Items.last(), QStringLiteral("<Transfer to next payor>=-2"));
    // The expected value is looked up by code, so the check does not depend on which ID the demo
    // gives the cheque method.
    EXPECT_TRUE(list->colPaymentTypes->Items.contains(QStringLiteral("Cheque=%1").arg(
        Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CHEQUE'")).toInt())));

    // A new code takes its ID from the sequence and does not pay until told.
    list->actNewRecord->Execute();
    // Executing the action leaves the new record current, so this row is the one edited below, and
    // its ID finds the same record again in SQL.
    const int row = list->grdList->CurrentRow();
    const int id = list->grdList->FieldByName(QStringLiteral("ID"), row).toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(list->grdList->FieldByName(QStringLiteral("PAYMENTMETHOD_ID"), row), QStringLiteral("-1"));
    // The cell stores the value -1, and the column turns it into the label of the matching item.
    EXPECT_EQ(list->colPaymentTypes->GetDisplayText(row, QStringLiteral("-1")), QStringLiteral("<Do not pay>"));
    list->grdList->SetCell(list->colClaimCode->Index(), row, QStringLiteral("PR"));
    list->grdList->SetCell(list->colReasonCode->Index(), row, QStringLiteral("3"));
    ASSERT_TRUE(list->ApplyChanges());
    // Joining the three columns lets one comparison cover both edited cells and the untouched
    // default: PR, 3 and -1 give "PR*3=-1".
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CLAIM_CODE || '*' || REASON_CODE || '=' || PAYMENTMETHOD_ID FROM "
                                           "EDI835_CLAIMCODES WHERE ID = ?"),
                            {id})
                  .toString(),
              QStringLiteral("PR*3=-1"));

    // Two flagged codes are archived together.
    const int other = Server.Scalar(QStringLiteral("SELECT ID FROM EDI835_CLAIMCODES WHERE CLAIM_CODE = 'OA'")).toInt();
    // Locate makes the record current, so CurrentRow then gives the grid row to flag. The
    // assertion stops the test before a failed lookup can flag some other row.
    for (int flagged : {id, other}) {
        ASSERT_TRUE(list->dsGrid->DataSet()->Locate(QStringLiteral("ID"), flagged));
        list->grdList->SetSelected(list->grdList->CurrentRow(), true);
    }
    list->actDeleteRecords->Execute();
    // Archiving keeps the rows and sets DELETED to 'Y', so both must still be found by ID.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM EDI835_CLAIMCODES WHERE DELETED = 'Y' AND ID IN (?, ?)"),
                            {id, other})
                  .toInt(),
              2);
    // Four demo codes plus the new one, less the two archived, leaves 3.
    EXPECT_EQ(list->dsGrid->DataSet()->RecordCount(), 3);
}

TEST_F(EDI835ListsEndToEnd, MatchingPayorsRelinksTheInsurerToTheCheckedContacts)
{
    auto *list = OpenFromMenu<TKalmoraEDI835PayorListModuleForm>("M_5_4", "HOUSEKEEPING", "Financial", "EDI835 Payors");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->dsGrid->DataSet()->RecordCount(), 1);
    EXPECT_EQ(list->grdList->FieldByName(QStringLiteral("PAYOR_NAME"), 0), QStringLiteral("SUMMIT RIDGE HEALTH"));
    EXPECT_FALSE(list->actNewRecord->Visible());
    list->actMatchPayors->Update();
    ASSERT_TRUE(list->actMatchPayors->isEnabled());
    const int era = list->grdList->FieldByName(QStringLiteral("ID"), 0).toInt();
    QStringList checked;
    QString cancel;
    // The steps are registered before the action runs because they act on the dialog that it
    // opens. They write to locals of the test, which are checked once Execute has returned.
    WhenShown<TKalmoraEDI835SelectPayorDialogForm>([&](TKalmoraEDI835SelectPayorDialogForm *d) {
        cancel = d->btnIgnore->text();
        for (int i = 0; i < d->clbPayors->count(); ++i) {
            QListWidgetItem *item = d->clbPayors->item(i);
            // The state is recorded before this item is ticked below, so the list holds only
            // contacts that the dialog had checked by itself.
            if (item->checkState() == Qt::Checked)
                checked << item->text();
            // Item texts carry an address in brackets after the name, hence the match on a prefix.
            // Its trailing space marks the end of the name.
            if (item->text().startsWith(QLatin1String("Heritage Senior Plan ")))
                item->setCheckState(Qt::Checked);
        }
        d->btnOK->click();
    });
    list->actMatchPayors->Execute();
    // Had the dialog never opened, both locals would still be empty and these two checks would
    // fail.
    EXPECT_EQ(cancel, QStringLiteral("Cancel"));
    EXPECT_EQ(checked, QStringList{QStringLiteral("Summit Ridge Health (800 Harbor Drive, Springfield)")});
    // The inner query sorts the IDs before they are joined, to give the text a fixed order.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID, ',') FROM (SELECT ID FROM PAYOR_ERAGROUP WHERE ERA_ID = ? "
                                           "ORDER BY ID)"),
                            {era})
                  .toString(),
              QStringLiteral("275,276"));
}

// "Matching payors" needs an ERA payor to match and the right to edit the list.
TEST_F(EDI835ListsEndToEnd, MatchingPayorsIsOffOnAnEmptyListAndWithoutTheRightToEdit)
{
    // The cases share one database and run in order. The empty list has to come last, because its
    // deletion is not undone and the others expect one record.
    const struct
    {
        const char *Case;
        bool Empty;
        // The second case differs from the first only in lacking bits 2 and 4: 0x8001 against
        // 0x8007.
        int Mask;
        bool Enabled;
    } cases[] = {
        {"the demo's ERA payor with every right", false, 0x8000 | 1 | 2 | 4, true},
        {"the list open without the right to edit", false, 0x8000 | 1, false},
        {"an empty list", true, 0x8000 | 1 | 2 | 4, false},
    };
    const int admin = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")).toInt();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // The mask is stored before signing out and in again, so the list is opened in a session
        // that began with this case's rights.
        Server.SetPrivilege(admin, 1, TKalmoraEDI835PayorListModule::ID(), c.Mask);
        Res->SignOut();
        ASSERT_GT(Res->SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1), 0);
        if (c.Empty)
            Server.Exec(QStringLiteral("DELETE FROM EDI835_PAYOR"));
        auto *list = OpenFromMenu<TKalmoraEDI835PayorListModuleForm>("M_5_4", "HOUSEKEEPING", "Financial", "EDI835 Payors");
        ASSERT_TRUE(list);
        EXPECT_EQ(list->dsGrid->DataSet()->RecordCount(), c.Empty ? 0 : 1);
        // Update works out the action's state afresh, so isEnabled reflects the list and rights of
        // this case.
        list->actMatchPayors->Update();
        EXPECT_EQ(list->actMatchPayors->isEnabled(), c.Enabled);
        // Closing the module makes the next pass open the list anew, under its own rights and
        // data.
        list->Module()->Close();
    }
}
