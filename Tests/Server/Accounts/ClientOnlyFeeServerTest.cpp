// A fee chargeable to the client only: the charge rules give no payor a
// share of it, the server refuses a payor's charge line of it whoever posts
// it, and the invoice run bills no payor for it.
#include "../ServerFixture.h"
#include "DemoServerTest.h"

#include "DB.h"
#include "Variants.h"

#include <QDate>

#include <memory>

namespace ClientOnlyFeeServerTestLocal {

const QString FeeOp = QStringLiteral("SERVICE_OPERATION");

class ClientOnlyFeeServer : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        Fee = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM FEE")).toInt();
        Server.Exec(QStringLiteral("UPDATE FEE SET CHARGEABLE_TO_CLIENT = 'Y' WHERE ID = ?"), {Fee});
        // Diego Castillo's insured incident (client 103, payors 241 and 253): a visit of that fee.
        Server.Exec(QStringLiteral("UPDATE INCIDENT_BILLINGRULE SET DELETED = 'Y' WHERE INCIDENT_ID = 303"));
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL) VALUES "
                                   "(303, 103, 241, 1), (303, 103, 253, 2)"));
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, FEE_ID, SERVICE_DATE, AMOUNT) VALUES "
                                   "(9821, 303, ?, '2026-11-20', '70.00')"),
                    {Fee});
    }
    int Fee = 0;
    static constexpr int NewTreatment = 20010;
    static constexpr int InvoiceRun = 20020;
};

} // namespace ClientOnlyFeeServerTestLocal

using namespace ClientOnlyFeeServerTestLocal;

TEST_F(ClientOnlyFeeServer, NoPayorIsChargedOrInvoicedForAClientOnlyFee)
{
    // Posted by a clerk holding only the new-treatment screen's right.
    SignInHolding(QStringLiteral("poster"), {NewTreatment});
    std::unique_ptr<TDataSet> rules(Client->OpenQuery(
        FeeOp, QStringLiteral("BILLING_RULES"),
        {QStringLiteral("TransactionID"), QStringLiteral("IncidentID"), QStringLiteral("ServiceDate"), QStringLiteral("FeeID")},
        {-1, 303, QDate(2026, 11, 20), Fee}));
    ASSERT_TRUE(rules);
    QStringList only;
    for (rules->First(); !rules->Eof(); rules->Next())
        only << rules->FieldByName(QStringLiteral("PARTY_ID"))->AsString() + u'=' +
                    rules->FieldByName(QStringLiteral("CHARGE_TO_CLIENT_ONLY"))->AsString();
    EXPECT_EQ(only, (QStringList{"241=Y", "253=Y", "103=N"}));
    rules.reset(); // read over the connection the biller's sign-in below replaces

    // A payor's line is refused and changes nothing; the client's is taken.
    const auto line = [&](int AParty) {
        QVariantList values{9821, AParty, QStringLiteral("70.00"), QStringLiteral("70.00"), 1, 1};
        while (values.size() < 14)
            values << QVariant();
        return values;
    };
    const QByteArray before = DatabaseHash(Server);
    EXPECT_ANY_THROW(Client->CallFunc(FeeOp, QStringLiteral("CreateTransactionFee"), line(241)));
    EXPECT_EQ(DatabaseHash(Server), before);
    EXPECT_GT(VarToInt(Client->CallFunc(FeeOp, QStringLiteral("CreateTransactionFee"), line(103))), 0);

    // A payor's line kept from before the fee was marked is billed to nobody
    // by a biller holding only the invoice run's right.
    SignInHolding(QStringLiteral("biller"), {InvoiceRun});
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (9931, 9821, 241, "
                               "'10.00')"));
    Client->CallFunc(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("ProcessIncidentInvoice"),
                     {51, 303, -1, -1, QVariant(), QString(), -1, 0, QVariant(), QVariant(), QDate(2026, 12, 1), -1,
                      QStringLiteral("Y"), QString(), -1});
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = L.INVOICE_ID WHERE "
                                           "V.BATCH_ID = 51 AND L.TRANSACTIONFEE_ID = 9931")).toInt(),
              0);
    EXPECT_GT(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = L.INVOICE_ID "
                                           "JOIN TRANSACTION_FEE F ON F.ID = L.TRANSACTIONFEE_ID WHERE V.BATCH_ID = 51 AND "
                                           "F.TRANSACTION_ID = 9821")).toInt(),
              0) << "the client's share is invoiced";
}
