// Card payments against the development server through the real transport:
// the card check with the workstation's program settings, the receipt
// sequence and the brand mapping, with a fake card program answering.
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "Core/KalmoraServer.h"
#include "KalmoraXCharge.h"

#include "TransportSignIn.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TTransportResources = TMessageTransportResources;

class CardsServer : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    std::unique_ptr<TKalmoraAppTransportClient> Client;
    std::unique_ptr<TTransportResources> Res;
    QTemporaryDir Temp;
    int UserID = 0;
    int Office = 0;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        const int office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        Office = office;
        UserID = Server.AddUser(QStringLiteral("front"), QStringLiteral("fr0nt!"), QStringLiteral("Fran Front"), office);
        // The payment screen is open to her; recording payments is not.
        Server.SetPrivilege(UserID, office, 20030, 0x8000);
        Server.Exec(QStringLiteral("INSERT INTO PAYMENTMETHOD (ID, CODE, DESCRIPTION, STYLE, COUNTRY_ID, XC) VALUES "
                                   "(1, 'CASH', 'Cash', 'P', 2, NULL), (2, 'VISA', 'Visa', 'P', 2, 'VISA'), "
                                   "(3, 'DEBIT', 'Debit', 'P', 0, 'XCDebitCard'), (4, 'VISACA', 'Visa', 'P', 1, 'VISA')"));

        // The card program: answers an approved sale of what it was asked.
        const QString program = Temp.filePath(QStringLiteral("xc program.sh"));
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n"
                "for a in \"$@\"; do case \"$a\" in /RESULTFILE:*) rf=\"${a#/RESULTFILE:}\";; "
                "/AMOUNT:*) am=\"${a#/AMOUNT:}\";; /USERID:*) u=\"${a#/USERID:}\";; esac; done\n"
                "printf 'RESULT=SUCCESS\\nACCOUNTTYPE=visa\\nACCOUNT=XXXX1111\\nXCACCOUNTID=%s-card\\n"
                "APPROVEDAMOUNT=%s\\n' \"$u\" \"$am\" > \"$rf\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A practice-wide row and one for this user, which wins.
        Server.Exec(QStringLiteral("INSERT INTO XCHARGE_SETTINGS (USER_ID, XC_EXECUTABLE, XC_USERNAME, XC_PASSWORD, "
                                   "XC_RESULTFOLDER) VALUES (0, '/nowhere', 'practice', 'p', '/nowhere'), "
                                   "(?, ?, 'frontdesk', 'pw', ?)"),
                    {UserID, program, Temp.path()});

        ASSERT_NO_FATAL_FAILURE(
            SignInTransport(Client, Server.Port(), QStringLiteral("front"), QStringLiteral("fr0nt!"), office));
        Res = std::make_unique<TTransportResources>(*Client);
        Res->SetCountryID(2);
        Res->User()->SetID(UserID);
        Res->User()->SetName(QStringLiteral("front"));
    }

    void TearDown() override
    {
        Res.reset();
        Client.reset();
        Server.Stop();
    }
};

TEST_F(CardsServer, CardMethodsAreChargedThroughTheUsersProgram)
{
    // Cash needs no card: no receipt number is drawn.
    TKalmoraPayment cash;
    cash.TypeID = 1;
    cash.Amount = Currency(20);
    ASSERT_TRUE(TKalmoraCardPayments(Res.get()).XChargePurchase(cash));
    EXPECT_EQ(cash.ReceiptID, 0);

    TKalmoraPayment visa;
    visa.TypeID = 4; // another country's Visa: the mapping gives this country's
    visa.PartyID = 8;
    visa.Amount = Currency::Parse("42.5");
    EXPECT_TRUE(TKalmoraCardPayments(Res.get()).XChargePurchase(visa)) << Res->Messages.join('\n').toStdString();
    EXPECT_GT(visa.ReceiptID, 0);
    EXPECT_EQ(visa.TypeID, 2);
    EXPECT_EQ(visa.Amount, Currency::Parse("42.5"));
    EXPECT_EQ(visa.XCAccountID, "frontdesk-card");
    EXPECT_TRUE(Res->Messages.isEmpty());

    // The next card payment takes the next receipt number.
    TKalmoraPayment again = visa;
    ASSERT_TRUE(TKalmoraCardPayments(Res.get()).XChargePurchase(again));
    EXPECT_EQ(again.ReceiptID, visa.ReceiptID + 1);

    // This country's card methods first, then those of every country.
    EXPECT_EQ(Res->CallFunc("SERVICE_LOOKUP", "XChargeMappings", {2}).toString(), "VISA=2\r\nXCDebitCard=3");
}

// The card program's account is the caller's own: naming another user in
// the check does not hand out that user's terminal account.
TEST_F(CardsServer, TheCardCheckAnswersWithTheCallersOwnProgramAccount)
{
    const int other = Server.AddUser(QStringLiteral("other"), QStringLiteral("0ther!"), QStringLiteral("Otto Other"), Office);
    Server.Exec(QStringLiteral("INSERT INTO XCHARGE_SETTINGS (USER_ID, XC_EXECUTABLE, XC_USERNAME, XC_PASSWORD, "
                               "XC_RESULTFOLDER) VALUES (?, '/other', 'otherdesk', 'other-pw', '/other')"),
                {other});
    for (const int named : {other, UserID}) {
        SCOPED_TRACE(named);
        std::unique_ptr<TDataSet> ds(Res->OpenQuery(
            QStringLiteral("SERVICE_OPERATION"), QStringLiteral("DetectXCharge"),
            {QStringLiteral("PaymentMethodID"), QStringLiteral("PartyID"), QStringLiteral("UserID")}, {2, 8, named}));
        ASSERT_TRUE(ds && !ds->IsEmpty());
        EXPECT_EQ(ds->FieldByName(QStringLiteral("XC_USERNAME"))->AsString(), QStringLiteral("frontdesk"));
        EXPECT_NE(ds->FieldByName(QStringLiteral("XC_PASSWORD"))->AsString(), QStringLiteral("other-pw"));
        EXPECT_NE(ds->FieldByName(QStringLiteral("XC_EXECUTABLE"))->AsString(), QStringLiteral("/other"));
    }
}

} // namespace

TEST(CardsServerDemo, DemoHasCardMethodsButNoCardProgram)
{
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0, true);
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM PAYMENTMETHOD WHERE XC = 'XCDebitCard'").toInt(), 1);
    EXPECT_EQ(server.Scalar("SELECT COUNT(*) FROM XCHARGE_SETTINGS").toInt(), 0);
    server.Stop();
}
