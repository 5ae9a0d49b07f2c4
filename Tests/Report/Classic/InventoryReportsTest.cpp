// The stock dialogs send the edition's country (2) whatever the practice's,
// and a single product turns the fee description off.
#include "ClassicDialogTest.h"

#include "Classic/KalmoraAuditInventoryReports.h"

#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>

namespace InventoryReportsTestLocal {

// Runs a form of the given type without printing, so both dialogs can share the fixture.
template <class TForm>
using TFakeRun = TNoPrintRun<TForm>;

class InventoryReportsTest : public ::testing::Test
{
protected:
    // Rights for both dialogs and the entries of their lists. Each entry is "text=id", and the id
    // is what a choice sends: 5 for the TENS unit.
    void SetUp() override
    {
        Host.Resources.SignInWith({{30370, 0x8000}, {30390, 0x8000}});
        Host.Resources.Answer("FeeType", QStringLiteral("Supplies=3"));
        Host.Resources.Answer("OtherContacts", QStringLiteral("Prairie Logistics=211"));
        Host.Resources.Answer("Products", QStringLiteral("E0730 - TENS unit=5"));
        Host.Resources.Answer("InventoryAdjustmentTypes", QStringLiteral("Damaged=1"));
        Host.Resources.Answer("UserLocations", QStringLiteral("Clinic A=1"));
    }
    QVariant Arg(const char *AFunc, const char *AParam) const { return LastCallArg(Host, AFunc, AParam); }
    TScreenHost Host;
};

} // namespace InventoryReportsTestLocal

using InventoryReportsTest = InventoryReportsTestLocal::InventoryReportsTest;

// The dialogs call different server functions, so the arguments of one can't be mistaken for those
// of the other.
TEST_F(InventoryReportsTest, BothSendTheEditionsCountry)
{
    InventoryReportsTestLocal::TFakeRun<TKalmoraInventoryListingForm> listing;
    listing.DialogShow();
    ASSERT_TRUE(listing.Run(2));
    EXPECT_EQ(Arg("InventoryListing", "CountryID").toInt(), 2);
    EXPECT_EQ(Arg("InventoryListing", "OnlyItemsBelowLevel").toString(), QStringLiteral("N"));

    InventoryReportsTestLocal::TFakeRun<TKalmoraInventoryAdjustmentForm> adjustments;
    adjustments.DialogShow();
    // Ticked before the product is chosen, so the box is disabled with its tick already set. The
    // "N" sent below shows that a disabled box counts as off.
    adjustments.chkIncludeFeeDescription->setChecked(true);
    // Selects by id and not by position, so the test doesn't depend on where the product stands in
    // the list.
    adjustments.cbxService->setCurrentIndex(adjustments.cbxService->findData(5));
    EXPECT_FALSE(adjustments.chkIncludeFeeDescription->isEnabled());
    ASSERT_TRUE(adjustments.Run(2));
    EXPECT_EQ(Arg("InventoryAdjustment", "CountryID").toInt(), 2);
    EXPECT_EQ(Arg("InventoryAdjustment", "FeeID").toInt(), 5);
    EXPECT_EQ(Arg("InventoryAdjustment", "IncludeFeeDescription").toString(), QStringLiteral("N"))
        << "ticked, but off for one product";
}
