// What the payment dialog reads from the development server, over the demo
// rows: dues that follow the payment ledger to the cent, the payer of the
// services, the incidents of a party's services, a contact's name, payment
// methods with their ledger accounts, and the total of payments to reverse.
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"
#include "DemoServerTest.h"
#include "Catalogue/KalmoraServices.h"
#include "Currency.h"
#include "DB.h"
#include "Exceptions.h"
#include "Variants.h"

#include <gtest/gtest.h>
#include <memory>

namespace PaymentEntryServerTestLocal {

class PaymentEntryServer : public TDemoServerTest
{
protected:
    const QString Lookup = QStringLiteral("SERVICE_LOOKUP");
    const QString Operation = QStringLiteral("SERVICE_OPERATION");

    Currency Due(int AIncident, const QString &AFees, int AParty)
    {
        return VarToCurrency(Client->CallFunc(Operation, QStringLiteral("PartyIncidentAmountDue"), {AIncident, AFees, AParty}));
    }
    QString Call(const QString &AFunc, const QVariantList &AArgs)
    {
        return VarToStr(Client->CallFunc(Lookup, AFunc, AArgs));
    }
    // A ledger payment of a party, applied to a charge line (0: unapplied); answers the line.
    int Pay(int AParty, int AFee, const char *AAmount, bool AVoided = false)
    {
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (PARTY_ID, PAYMENTMETHOD_ID, AMOUNT, VOIDED) VALUES (?, "
                                   "(SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'), ?, ?)"),
                    {AParty, QLatin1String(AAmount), AVoided ? QStringLiteral("Y") : QStringLiteral("N")});
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT) VALUES ((SELECT "
                                   "MAX(ID) FROM PAYMENT_HEADER), ?, ?)"),
                    {AFee > 0 ? QVariant(AFee) : QVariant(), QLatin1String(AAmount)});
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM PAYMENT")).toInt();
    }
    std::unique_ptr<TDataSet> Query(const QString &AService, const QString &AFunc, const QStringList &AParams,
                                    const QVariantList &AArgs)
    {
        return std::unique_ptr<TDataSet>(Client->OpenQuery(AService, AFunc, AParams, AArgs));
    }
};

} // namespace PaymentEntryServerTestLocal

using PaymentEntryServerTestLocal::PaymentEntryServer;

TEST_F(PaymentEntryServer, DuesFollowTheLedgerToTheCent)
{
    // Yusuf Ibrahim owes $110.00 (line 6007) and $46.00 (line 6008); the
    // insurer $88.00, $36.00 and $38.40 of Diego Castillo's services.
    EXPECT_EQ(Due(308, QString(), 109), Currency::Parse("156.00"));
    EXPECT_EQ(Due(-1, QString(), 241), Currency::Parse("162.40"));
    EXPECT_EQ(Due(303, QStringLiteral("6001,6003"), 241), Currency(124));
    EXPECT_EQ(Due(303, QString(), 109), Currency()) << "not his incident";

    Pay(109, 6007, "60.25");
    Pay(109, 6008, "50.00"); // $4.00 too much on this line
    Pay(109, 6007, "10.00", true);
    Pay(109, 0, "5.00");
    EXPECT_EQ(Due(308, QString(), 109), Currency::Parse("49.75")) << "voided and unapplied money pays nothing";
    EXPECT_EQ(Due(308, QStringLiteral("6008"), 109), Currency());
    EXPECT_EQ(VarToStr(Client->CallFunc(Operation, QStringLiteral("PartyIncidentAmountDue"), {308, QString(), 109})),
              Currency::Parse("49.75").ToString()) << "exact decimal text";
    EXPECT_THROW(Due(308, QStringLiteral("6007,x"), 109), Exception);
}

TEST_F(PaymentEntryServer, ThePayerOfTheServicesAndTheIncidentsOfAPartysServices)
{
    EXPECT_EQ(Call(QStringLiteral("IncidentTransactionParty"), {303, QString()}),
              QStringLiteral("Prairie Mutual Insurance=241\r\nCastillo, Diego=103")) << "the insurer first";
    EXPECT_EQ(Call(QStringLiteral("IncidentTransactionParty"), {308, QString()}), QStringLiteral("Ibrahim, Yusuf=109"));
    // Once the insurer has paid its share, the client is the one owed from.
    for (const auto &[fee, amount] : {std::pair{6001, "88.00"}, {6003, "36.00"}, {6005, "38.40"}})
        Pay(241, fee, amount);
    EXPECT_EQ(Call(QStringLiteral("IncidentTransactionParty"), {303, QString()}),
              QStringLiteral("Castillo, Diego=103\r\nPrairie Mutual Insurance=241"));

    EXPECT_EQ(Call(QStringLiteral("PartyIncidents"), {QString(), 241, QStringLiteral("Y"), QStringLiteral("N"),
                                                      QStringLiteral("yyyy-MM-dd")})
                  .section(u'=', 1),
              QStringLiteral("303"));
    EXPECT_EQ(Call(QStringLiteral("PartyIncidents"), {QStringLiteral("6007"), 241, QStringLiteral("Y"),
                                                      QStringLiteral("N"), QString()}),
              QString()) << "a line of another party";

    // The client can always pay himself, after the parties of the rules.
    EXPECT_EQ(Call(QStringLiteral("IncidentBillingParty"), {308, QStringLiteral("Y"), QStringLiteral("Y")}),
              QStringLiteral("Ibrahim, Yusuf=109"));
    EXPECT_TRUE(Call(QStringLiteral("IncidentBillingParty"), {303, QStringLiteral("Y"), QStringLiteral("Y")})
                    .endsWith(QStringLiteral("\r\nCastillo, Diego=103")));
}

// Diego Castillo's services are charged to Prairie Mutual and to him, while
// his incident's one billing rule names Midwest Workers Comp: whoever the
// services are charged to may be chosen to pay for them.
TEST_F(PaymentEntryServer, TheWhoListOffersEveryPartyTheServicesAreChargedTo)
{
    EXPECT_EQ(Call(QStringLiteral("IncidentBillingParty"), {303, QStringLiteral("Y"), QStringLiteral("Y")}),
              QStringLiteral("Midwest Workers Comp=253\r\nPrairie Mutual Insurance=241\r\nCastillo, Diego=103"));
    EXPECT_EQ(Call(QStringLiteral("IncidentBillingParty"), {303, QStringLiteral("N"), QStringLiteral("Y")}),
              QStringLiteral("Midwest Workers Comp=253\r\nPrairie Mutual Insurance=241"));
    // The rules alone where only they count (the policy and claim page).
    EXPECT_EQ(Call(QStringLiteral("IncidentBillingParty"), {303, QStringLiteral("N"), QStringLiteral("N")}),
              QStringLiteral("Midwest Workers Comp=253"));
    // A deleted charge line owes nothing: its party is not offered for it.
    Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET DELETED = 'Y' WHERE PARTY_ID = 241"));
    EXPECT_EQ(Call(QStringLiteral("IncidentBillingParty"), {303, QStringLiteral("N"), QStringLiteral("Y")}),
              QStringLiteral("Midwest Workers Comp=253"));
}

TEST_F(PaymentEntryServer, NamesMethodsAndTheTotalOfPaymentsToReverse)
{
    std::unique_ptr<TDataSet> name = Query(Lookup, QStringLiteral("DisplayName"), {QStringLiteral("ContactID")}, {241});
    ASSERT_TRUE(name && !name->IsEmpty());
    EXPECT_EQ(name->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString(), QStringLiteral("Prairie Mutual Insurance"));
    EXPECT_EQ(name->FieldByName(QStringLiteral("CONTACT_TYPE"))->AsString(), QStringLiteral("PA"));
    EXPECT_EQ(Call(QStringLiteral("DisplayName"), {109}), QStringLiteral("Ibrahim, Yusuf"));
    EXPECT_THROW(Query(Lookup, QStringLiteral("DisplayName"), {QStringLiteral("PartyID")}, {241}), Exception);

    const QString methods = Call(QStringLiteral("PaymentTypes"), {QString(), -1, -1, 2});
    const int cash = Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENTMETHOD WHERE CODE = 'CASH'")).toInt();
    EXPECT_TRUE(methods.contains(QStringLiteral("Cash=%1").arg(cash))) << methods.toStdString();
    EXPECT_FALSE(Call(QStringLiteral("PaymentTypes"), {QString(), -1, -1, 1}).contains(QStringLiteral("Visa")))
        << "the demo's cards are of another country";
    Server.Exec(QStringLiteral("UPDATE PAYMENTMETHOD SET DELETED = 'Y' WHERE CODE = 'CHEQUE'"));
    EXPECT_FALSE(Call(QStringLiteral("PaymentTypes"), {QString(), -1, -1, 2}).contains(QStringLiteral("Cheque")));
    std::unique_ptr<TDataSet> method = Query(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("PAYMENT_METHOD"),
                                             {QStringLiteral("PaymentMethodID")}, {cash});
    ASSERT_TRUE(method && !method->IsEmpty());
    EXPECT_GT(method->FieldByName(QStringLiteral("LEDGERACCOUNT_ID"))->AsInteger(), 0);

    const auto total = [this](const QString &AIDs) {
        return Query(Operation, QStringLiteral("PaymentAmount"), {QStringLiteral("Payments")}, {AIDs});
    };
    const int a = Pay(109, 6007, "20.10"), b = Pay(109, 0, "0.05"), c = Pay(241, 6001, "8.00"), v = Pay(109, 6008, "1", true);
    std::unique_ptr<TDataSet> one = total(QStringLiteral("%1,%2,%3").arg(a).arg(b).arg(v));
    ASSERT_TRUE(one && !one->IsEmpty());
    EXPECT_EQ(VarToCurrency(one->FieldByName(QStringLiteral("AMOUNT"))->Value()), Currency::Parse("20.15"));
    EXPECT_EQ(one->FieldByName(QStringLiteral("PARTY_ID"))->AsInteger(), 109);
    EXPECT_EQ(one->FieldByName(QStringLiteral("PAYMENTMETHOD_ID"))->AsInteger(), cash);
    std::unique_ptr<TDataSet> two = total(QStringLiteral("%1,%2").arg(a).arg(c));
    ASSERT_TRUE(two && !two->IsEmpty());
    EXPECT_EQ(two->FieldByName(QStringLiteral("PARTY_ID"))->AsInteger(), 0) << "two parties";
    std::unique_ptr<TDataSet> none = total(QString::number(v));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->IsEmpty()) << "a voided payment is nothing to reverse";
}
