// Unapplied money moved to another incident, as the cashier who moves and
// voids payments sees it: the money was received once, so the ledger's
// debits and the payment journal count it once; voiding the payment it came
// from takes the moved money with it.
#include "Accounts/KalmoraServer.Payments.h"
#include "Core/KalmoraServer.h"
#include "Currency.h"
#include "DB.h"
#include "DemoServerTest.h"
#include "KalmoraAppTransportClient.h"
#include "TransportSignIn.h"
#include "Variants.h"

#include <gtest/gtest.h>

#include <memory>

namespace MovedPaymentServerTestLocal {

const QString MovedOp = QStringLiteral("SERVICE_OPERATION");

class MovedPaymentServer : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        // Every method posts to a ledger account, so every payment is a debit.
        Server.Exec(QStringLiteral("UPDATE PAYMENTMETHOD SET LEDGERACCOUNT_ID = (SELECT MIN(ID) FROM LEDGERACCOUNT) WHERE "
                                   "LEDGERACCOUNT_ID IS NULL"));
        // Transfer unapplied payments, delete payments, the ledger trail, the payment journal.
        ASSERT_NO_FATAL_FAILURE(SignInHolding(QStringLiteral("cashier"), {20045, 20014, 30120, 30050}));
        Source = Server.Scalar(QStringLiteral("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                              "P.PAYMENTHEADER_ID WHERE H.DESCRIPTION = 'Overpaid co-payment'"))
                     .toInt();
        SourceHeader = Server.Scalar(QStringLiteral("SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE ID = ?"), {Source}).toInt();
    }

    Currency Unapplied(int AClient)
    {
        Currency value;
        Server.Run([&](QSqlDatabase &db) {
            value = KalmoraPaymentLedger::Unapplied(db, QStringLiteral("CLIENT_ID"), AClient);
        });
        return value;
    }
    // A report's money column summed over its rows, for the whole demo's span.
    Currency Total(const char *AFunction, const QStringList &AParams, const char *AField,
                   const QDate &AFrom = QDate(2000, 1, 1), const QDate &ATo = QDate(2100, 1, 1))
    {
        QStringList names{QStringLiteral("StartDate"), QStringLiteral("EndDate")};
        QVariantList values{AFrom, ATo};
        for (const QString &p : AParams) {
            names << p;
            values << (p == QLatin1String("PayorRange") ? QVariant(3) : QVariant(-1));
        }
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QLatin1String(AFunction), names, values));
        Currency sum;
        for (ds->First(); !ds->Eof(); ds->Next())
            sum += VarToCurrency(ds->FieldByName(QLatin1String(AField))->Value());
        return sum;
    }
    Currency Debits(const QDate &AFrom = QDate(2000, 1, 1), const QDate &ATo = QDate(2100, 1, 1))
    {
        return Total("GeneralLedgerPostingAuditTrailAccounts",
                     {QStringLiteral("DateType"), QStringLiteral("LedgerAccountID"), QStringLiteral("LocationID"),
                      QStringLiteral("ZoneID"), QStringLiteral("UserID")},
                     "DEBITS_AMOUNT", AFrom, ATo);
    }
    Currency Journal()
    {
        return Total("PaymentJournalSummaryByMethod",
                     {QStringLiteral("DateType"), QStringLiteral("PayorRange"), QStringLiteral("PaymentMethodID")},
                     "AMOUNT");
    }
    int Move(int AIncident, const char *AAmount)
    {
        return VarToInt(Client->CallFunc(MovedOp, QStringLiteral("TransferPayment"),
                                         {Source, AIncident, QString::fromLatin1(AAmount), 1}));
    }
    bool Voided(int AHeader)
    {
        return Server.Scalar(QStringLiteral("SELECT VOIDED FROM PAYMENT_HEADER WHERE ID = ?"), {AHeader}).toString()
               == QLatin1String("Y");
    }

    int Source = 0, SourceHeader = 0;
};

} // namespace MovedPaymentServerTestLocal

using namespace MovedPaymentServerTestLocal;

TEST_F(MovedPaymentServer, MovedMoneyIsReceivedOnceInTheLedgerAndTheJournal)
{
    ASSERT_GT(Source, 0);
    const Currency debits = Debits(), journal = Journal();
    ASSERT_GT(debits, Currency());
    const Currency from = Unapplied(104), to = Unapplied(101);
    const int entry = Move(301, "10");
    ASSERT_GT(entry, 0);
    EXPECT_EQ(Unapplied(104), from - Currency(10));
    EXPECT_EQ(Unapplied(101), to + Currency(10));
    EXPECT_EQ(Debits(), debits) << "no money came in";
    EXPECT_EQ(Journal(), journal) << "no payment was received";
}

TEST_F(MovedPaymentServer, VoidingAPaymentTakesTheMoneyMovedFromItWithIt)
{
    ASSERT_GT(Source, 0);
    const Currency from = Unapplied(104), to = Unapplied(101);
    const Currency held =
        VarToCurrency(Server.Scalar(QStringLiteral("SELECT AMOUNT FROM PAYMENT_HEADER WHERE ID = ?"), {SourceHeader}));
    Currency sourceUnapplied;
    Server.Run([&](QSqlDatabase &db) { sourceUnapplied = KalmoraPaymentLedger::HeaderUnapplied(db, SourceHeader); });
    const Currency debits = Debits();
    const int entry = Move(301, "10");
    ASSERT_GT(entry, 0);
    // Moved on once more, to a third incident of the same family.
    const int onward = Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENT WHERE PAYMENTHEADER_ID = ?"), {entry}).toInt();
    const int further = VarToInt(Client->CallFunc(MovedOp, QStringLiteral("TransferPayment"), {onward, 304, QStringLiteral("4"), 1}));
    ASSERT_GT(further, 0);
    Client->CallFunc(MovedOp, QStringLiteral("VoidPaymentHeader"), {SourceHeader, QString(), -1, QString(), QString(), 1});
    EXPECT_TRUE(Voided(SourceHeader));
    EXPECT_TRUE(Voided(entry)) << "the money moved from it";
    EXPECT_TRUE(Voided(further)) << "and moved on from there";
    EXPECT_EQ(Unapplied(101), to) << "the target holds none of it";
    EXPECT_EQ(Unapplied(104), from - sourceUnapplied) << "the voided payment holds nothing";
    EXPECT_EQ(Debits(), debits - held);
}

// A payment voided later stays in the ledger of the period it was received
// in, so a trail printed then still agrees; the void is posted back on its day.
TEST_F(MovedPaymentServer, AVoidedPaymentStaysInItsPeriodAndIsPostedBackOnTheDayOfTheVoid)
{
    ASSERT_GT(Source, 0);
    const QDate received(2026, 1, 15), today = QDate::currentDate();
    ASSERT_LT(received, today);
    Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET PAYMENT_DATE = ? WHERE ID = ?"),
                {received.toString(Qt::ISODate), SourceHeader});
    const Currency held =
        VarToCurrency(Server.Scalar(QStringLiteral("SELECT AMOUNT FROM PAYMENT_HEADER WHERE ID = ?"), {SourceHeader}));
    const Currency thatDay = Debits(received, received), todays = Debits(today, today);
    ASSERT_GE(thatDay, held);

    Client->CallFunc(MovedOp, QStringLiteral("VoidPaymentHeader"),
                     {SourceHeader, QString(), -1, QString(), QString(), 1});
    ASSERT_TRUE(Voided(SourceHeader));
    EXPECT_EQ(Debits(received, received), thatDay);
    EXPECT_EQ(Debits(today, today), todays - held);
}
