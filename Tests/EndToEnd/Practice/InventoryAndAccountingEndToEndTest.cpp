// Inventory adjustments and the accounting set-up against the development
// server with its demo data: the adjustment dialog checks its fields in
// order, the stock moves and the list finds the new adjustment; the
// accounting settings save the practice's and the user's rows apart; a new
// payment method is a payment of the build's country.
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraAccountingSetup.h"
#include "Practice/KalmoraFeeDetailModule.h"
#include "Practice/KalmoraInventoryAdjustmentListModule.h"
#include "StringList.h"
#include "Variants.h"

#include "ClientEndToEnd.h"

#include <QDate>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace InventoryAndAccountingEndToEndLocal {

// Replaces the modal loop with a script, so the dialog can be driven without a user. Whatever
// OnShow returns is what the code that opened the dialog sees as its modal result; with no script
// set, the dialog counts as cancelled.
class TScriptedAdjustment : public TKalmoraInventoryAdjustmentDialogForm
{
public:
    using TKalmoraInventoryAdjustmentDialogForm::TKalmoraInventoryAdjustmentDialogForm;
    std::function<TModalResult(TScriptedAdjustment *)> OnShow;
    TModalResult ShowModal() override { return OnShow ? OnShow(this) : mrCancel; }
};

class InventoryAndAccountingEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        // The server has to be running before SignIn, which logs in against it.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A fatal assertion inside a helper only returns from that helper. The wrapper makes SetUp
        // stop as well, and GoogleTest then skips the test body instead of running it without a
        // session.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }
    // Returns null both when no module is active and when the active module's form is not a TForm,
    // so callers assert the pointer before using it.
    template <class TForm>
    TForm *Open(const QString &AName, const QStringList &AParams = {}, const QVariantList &AArgs = {})
    {
        Manager->ShowModule(AName, AParams, AArgs);
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }
    int Product()
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = 'E0730'")).toInt();
    }
};

} // namespace InventoryAndAccountingEndToEndLocal

using InventoryAndAccountingEndToEnd = InventoryAndAccountingEndToEndLocal::InventoryAndAccountingEndToEnd;
using InventoryAndAccountingEndToEndLocal::TScriptedAdjustment;

TEST_F(InventoryAndAccountingEndToEnd, AnAdjustmentIsCheckedInOrderMovesTheStockAndIsFoundInTheList)
{
    auto *list = Open<TKalmoraInventoryAdjustmentListModuleForm>(QStringLiteral("M_B_Y"));
    ASSERT_TRUE(list);
    QStringList hints;
    // The factory must be in place before NewAdjustment asks for a dialog. The lambdas capture
    // locals of this test by reference, which holds because the script runs while NewAdjustment is
    // still on the stack.
    list->DialogFactory = [&](QObject *) {
        auto *d = new TScriptedAdjustment;
        d->OnShow = [&](TScriptedAdjustment *dlg) {
            // Each call expects a refusal and records the hint with the control it points at, such
            // as "Location is missing.@cbxLocation". Filling one gap between calls makes the next
            // field in the order show itself.
            const auto check = [&] {
                EXPECT_FALSE(dlg->Validate());
                hints << dlg->LastHint() + QLatin1Char('@') + dlg->LastHintControl()->objectName();
            };
            check();
            dlg->cbxLocation->SetAsInteger(1);
            // The null date empties the field explicitly, so the date refusal does not depend on
            // what the dialog opened with.
            dlg->edtDate->SetAsDate(QDate());
            check();
            dlg->edtDate->SetAsDate(QDate(2026, 12, 10));
            check();
            dlg->cbxProduct->SetAsInteger(Product());
            // Choosing the type is not enough: the next refusal still reads "Adjustment type is
            // missing." and points at cbxStock, which is filled in the step after it.
            dlg->cbxType->SetItemIndex(0);
            check();
            dlg->cbxStock->SetAsValue(QStringLiteral("-1"));
            check();
            // A quantity of 0 moves nothing: it is no quantity.
            dlg->edtQuantity->SetAsValue(QStringLiteral("0"));
            check();
            dlg->edtQuantity->SetAsValue(QStringLiteral("3"));
            EXPECT_TRUE(dlg->Validate());
            // Ends the dialog as accepted, which leads NewAdjustment to store the row queried
            // below.
            return TModalResult(mrOk);
        };
        return d;
    };
    list->NewAdjustment();
    // The quantity is refused twice, once untouched and once as 0, so six entries cover five kinds
    // of gap.
    EXPECT_EQ(hints, (QStringList{QStringLiteral("Location is missing.@cbxLocation"),
                                  QStringLiteral("Adjustment date is missing.@edtDate"),
                                  QStringLiteral("Product code is missing.@cbxProduct"),
                                  QStringLiteral("Adjustment type is missing.@cbxStock"),
                                  QStringLiteral("Quantity is missing.@edtQuantity"),
                                  QStringLiteral("Quantity is missing.@edtQuantity")}));
    // MAX over an empty table is NULL, which converts to 0, so the assertion below stops the test
    // when nothing was stored.
    const int id = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INVENTORY_ADJUSTMENT")).toInt();
    ASSERT_GT(id, 0);
    // Joining the columns checks them in one comparison: "-1/3/1" is the stock choice -1, the
    // quantity 3 and the location 1 entered in the script.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ADJUSTMENT_METHOD || '/' || QUANTITY || '/' || LOCATION_ID FROM "
                                           "INVENTORY_ADJUSTMENT WHERE ID = ?"),
                            {id})
                  .toString(),
              QStringLiteral("-1/3/1"));
    EXPECT_EQ(list->grdList->FieldByName(QStringLiteral("ID"), list->grdList->CurrentRow()).toInt(), id);
    SaveShot(list, "35-inventory-adjustments", {1100, 720});

    // Choosing an office in the bar lists that office alone, without the location column.
    EXPECT_TRUE(list->colLocation->Visible());
    list->cbxLocations->DropDown();
    ASSERT_TRUE(list->cbxLocations->DropDownList());
    const TStrings *offices = list->cbxLocations->DropDownList()->Items();
    int office = 0;
    // Entries end in "=" and the office's ID. Matching "=1" with the sign keeps out an ID such as
    // 11. Without a match the index ends equal to Count, and the assertion below stops before it
    // is used.
    while (office < offices->Count() && !offices->Strings(office).endsWith(QLatin1String("=1")))
        ++office;
    ASSERT_LT(office, offices->Count());
    list->cbxLocations->DropDownList()->SetItemIndex(office);
    list->cbxLocations->AcceptListSelection();
    EXPECT_EQ(list->Module()->GetContexts(QStringLiteral("LocationID")).toInt(), 1);
    EXPECT_FALSE(list->colLocation->Visible());

    // The product's Inventory tab shows the stock left.
    auto *fee = Open<TKalmoraFeeDetailModuleForm>(QStringLiteral("M_0_7"),
                                                  {QStringLiteral("FeeID"), QStringLiteral("ActivePage")}, {Product(), 3});
    ASSERT_TRUE(fee);
    // Rows are collected as location:quantity, so the check depends neither on their order nor on
    // other locations. The expected "1:9" rests on the demo stock and on the quantity of 3
    // adjusted above; changing either changes it.
    QStringList stock;
    for (int r = 0; r < fee->grdInventory->RowCount(); ++r)
        stock << fee->grdInventory->FieldByName(QStringLiteral("LOCATION_ID"), r) + QLatin1Char(':')
                     + fee->grdInventory->FieldByName(QStringLiteral("QTY_ONHAND"), r);
    EXPECT_TRUE(stock.contains(QStringLiteral("1:9"))) << stock.join(QLatin1Char(' ')).toStdString();
}

TEST_F(InventoryAndAccountingEndToEnd, AccountingSettingsSaveThePracticeAndTheUserApart)
{
    // The form is created and initialised directly instead of through Open, so OnViewInitialize
    // has to run before its datasets are looked up.
    TKalmoraCustomAccountingDialogModuleForm dialog;
    dialog.OnViewInitialize(&dialog, nullptr);
    ASSERT_NE(dialog.DataSetByName(QStringLiteral("Settings.Global")), nullptr);
    ASSERT_NE(dialog.DataSetByName(QStringLiteral("Settings.User")), nullptr);
    // The demo has two offices: multiple sites stay on.
    EXPECT_FALSE(dialog.rgpMultipleSites->GetButtonEnabled(0));
    SaveShot(&dialog, "36-customize-accounting");
    EXPECT_TRUE(dialog.rgpMultipleSites->GetButtonEnabled(1));

    // Counted before the change so that the end of the test can show that saving a user setting
    // added no row to KALMORA.
    const QVariant global = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA"));
    // One click must mark only the user's dataset as modified. The "Y" expected later is the
    // result of this single toggle.
    dialog.chkFullServiceEntry->Click();
    EXPECT_TRUE(dialog.IsModified(QStringLiteral("Settings.User")));
    EXPECT_FALSE(dialog.IsModified(QStringLiteral("Settings.Global")));
    dialog.show();
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.LastError().isEmpty()) << dialog.LastError().toStdString();
    // The row is found through the admin account, the same one SetUp signed in with.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT USE_FULL_SERVICE_ENTRY_ONLY FROM USER_SETTINGS WHERE USERID = "
                                           "(SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin')"))
                  .toString(),
              QStringLiteral("Y"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA")), global);
}

TEST_F(InventoryAndAccountingEndToEnd, ANewPaymentMethodIsAPaymentOfTheBuildsCountry)
{
    auto *list = Open<TKalmoraPaymentMethodListModuleForm>(QStringLiteral("M_5_B"));
    ASSERT_TRUE(list);
    // The style and country are read before any cell is typed, so they are the defaults the new
    // record itself brings.
    list->actNewRecord->Execute();
    const int row = list->grdList->CurrentRow();
    EXPECT_EQ(list->grdList->FieldByName(QStringLiteral("STYLE"), row), QStringLiteral("P"));
    EXPECT_EQ(list->grdList->FieldByName(QStringLiteral("COUNTRY_ID"), row), QStringLiteral("2"));
    // Columns are looked up by field name, so rearranging the grid does not break the test.
    list->grdList->SetCell(list->ColumnIndexOf(QStringLiteral("CODE")), row, QStringLiteral("GIFT"));
    list->grdList->SetCell(list->ColumnIndexOf(QStringLiteral("DESCRIPTION")), row, QStringLiteral("Gift card"));
    ASSERT_TRUE(list->ApplyChanges());
    // Read back from the database rather than the grid, which shows that the defaults were saved
    // too: style P followed by country 2 gives "P2".
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT STYLE || COUNTRY_ID FROM PAYMENTMETHOD WHERE CODE = 'GIFT'")).toString(),
              QStringLiteral("P2"));
    // Without a ledger account the status column marks the method.
    QString status;
    TColor colour;
    QFont font;
    // The formatting handler is called directly and hands back its text through the status
    // reference. The colour and font are there only because the signature needs them.
    list->colStatus->OnCellFormatting(list->colStatus, row, status, colour, font, TKCellState{});
    EXPECT_EQ(status, QStringLiteral("0"));
}
