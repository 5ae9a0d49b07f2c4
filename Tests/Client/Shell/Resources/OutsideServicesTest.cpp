// The data module's doors to the card payments and the outside-service
// connectors: made once, with the shell's dialogs in their seams.
#include "ResourcesTestSupport.h"

#include "Kalmora.Resources.Connectors.h"
#include "KalmoraClasses.Charges.h"

#include <gtest/gtest.h>

TEST(OutsideServices, MadeOnceWithTheShellDialogsInstalled)
{
    TTestResources r;
    TKalmoraOutsideServices &first = r.OutsideServices();
    EXPECT_EQ(&first, &r.OutsideServices());
    EXPECT_TRUE(bool(first.AskText));
    EXPECT_TRUE(bool(first.ShowWiredClientInformation));
}

TEST(OutsideServices, ZeroPaymentNeedsNoCardProcessing)
{
    // No connection: any server call would raise, so passing shows none was made.
    TTestResources r;
    TKalmoraPayment payment;
    payment.Amount = Currency();
    EXPECT_TRUE(r.XChargePurchase(payment));
    EXPECT_TRUE(r.XChargeReturn(payment));
}
