// A payment entry of the account views posted to the development server:
// what the apply-payments dialog returns (applied amounts, a write-off and a
// transfer to the client) goes through "ApplyPayments" and "TransferBalance",
// and the ledger's balances read back to the cent.
#include "Accounts/KalmoraCustomActivitiesModule.h"
#include "KalmoraClasses.Charges.h"
#include "Shell/KalmoraModule.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "StringList.h"
#include "Variants.h"

#include "ClientEndToEnd.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace PaymentPostingEndToEndLocal {

// Adds no behaviour of its own, only an ID, a name and a form class. The form is the stock one, so
// the test drives the posting code the account views inherit.
class TLedgerActivitiesModule : public TKalmoraCustomActivitiesModule
{
    Q_OBJECT
public:
    using TKalmoraCustomActivitiesModule::TKalmoraCustomActivitiesModule;
    static int ID() { return 99481; }
    static QString ModuleName() { return QStringLiteral("T_LEDGER_ACTIVITIES"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraCustomActivitiesModuleForm>(); }
};
// Constructed at namespace scope, before any test runs. The test later opens the module by the
// string that ModuleName() returns, so the two must stay identical.
TKalmoraModuleRegistrar<TLedgerActivitiesModule> LedgerActivitiesModuleRegistrar;

// Amounts are parsed from text so that no binary floating-point rounding creeps into comparisons
// made to the cent.
Currency Money(const char *AText) { return Currency::Parse(QString::fromLatin1(AText)); }

class PaymentPostingEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        // The database lives in memory, and the server must be running before the inserts below
        // can reach it.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // Paul Anderson's low back pain: four services of his own and his insurer's share of a fifth.
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, AMOUNT) VALUES (9801, "
                                   "301, '2026-11-02', '80.15'), (9802, 301, '2026-11-09', '62.30'), (9803, 301, "
                                   "'2026-11-16', '45.00'), (9804, 301, '2026-11-23', '30.00'), (9805, 301, "
                                   "'2026-11-30', '40.00')"));
        // Each fee equals the full amount of its service, so the expected balances follow from
        // these figures. The first four are owed by party 101; 9905 is owed by 241, which makes it
        // the one to transfer.
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (9901, 9801, "
                                   "101, '80.15'), (9902, 9802, 101, '62.30'), (9903, 9803, 101, '45.00'), (9904, 9804, "
                                   "101, '30.00'), (9905, 9805, 241, '40.00')"));
        // A fatal assertion inside SignIn would only leave that helper; this wrapper ends SetUp
        // too, and the test body is then skipped.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
    void TearDown() override
    {
        // The hook installed by the test captures its locals by reference, and those are gone by
        // now, so it is cleared before the base class tears down.
        KalmoraActivitiesDialogs() = TKalmoraActivitiesDialogs();
        TClientEndToEnd::TearDown();
    }

    // MIN yields one row even if several methods share a code; with no match it is NULL, which
    // converts to 0.
    int Method(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = ?"), {QLatin1String(ACode)}).toInt();
    }
    // Run hands the database to a callback, so the result is carried out through a captured local.
    template <typename F> Currency Ledger(F ARead)
    {
        Currency value;
        Server.Run([&](QSqlDatabase &db) { value = ARead(db); });
        return value;
    }
    Currency Due(int AFee)
    {
        return Ledger([&](QSqlDatabase &db) { return KalmoraPaymentLedger::FeeLineDue(db, AFee); });
    }
};

} // namespace PaymentPostingEndToEndLocal

using namespace PaymentPostingEndToEndLocal;

TEST_F(PaymentPostingEndToEnd, AnEntryWithAWriteOffAndATransferMovesTheBalancesToTheCent)
{
    // rows owns the transactions while fees holds bare pointers to them. Heap allocation keeps
    // those addresses valid as the vector grows, and rows, declared first, is destroyed last.
    std::vector<std::unique_ptr<TKalmoraTransaction>> rows;
    TStringList fees;
    for (int id : {9901, 9902, 9903, 9904, 9905}) {
        rows.push_back(std::make_unique<TKalmoraTransaction>());
        rows.back()->ID = id;
        fees.AddObject(QString::number(id), rows.back().get());
    }
    const int cash = Method("CASH"), writeOff = Method("WO");
    // What the apply-payments dialog hands back.
    KalmoraActivitiesDialogs().ApplyByIncident = [&](QObject *, TStrings *, int AIncident, int AClient, int &APartyID,
                                                     TKalmoraPayment &ARegular, TKalmoraPayment &AWriteOff, QDateTime &,
                                                     QString &ADescription) {
        EXPECT_EQ(AIncident, 301);
        APartyID = AClient;
        ARegular.TypeID = cash;
        ARegular.Date = QDate(2026, 12, 1);
        // Has to match the three applied amounts below: 80.15 + 62.30 + 45.00 = 187.45.
        ARegular.Amount = Money("187.45");
        ARegular.Description = QStringLiteral("M\u00fcller family");
        rows[0]->Applied = QStringLiteral("80.15");
        rows[1]->Applied = QStringLiteral("62.30");
        rows[2]->Applied = QStringLiteral("45.00");
        AWriteOff.TypeID = writeOff;
        AWriteOff.Date = ARegular.Date;
        AWriteOff.Amount = Money("12.50");
        // Same figure as the write-off total above; it leaves 30.00 - 12.50 = 17.50 due on fee
        // 9904.
        rows[3]->WriteOff = Money("12.50");
        // No real party ID: the transfer is expected to land on the client, 101.
        rows[4]->TransferPartyID = -1;
        ADescription = QStringLiteral("denied by the insurer");
        return true;
    };
    Manager->ShowModule(QStringLiteral("T_LEDGER_ACTIVITIES"), {}, {});
    auto *form = Manager->ActiveModule() ? qobject_cast<TKalmoraCustomActivitiesModuleForm *>(Manager->ActiveModule()->Form())
                                         : nullptr;
    ASSERT_TRUE(form);
    // Both totals are read before posting, so the checks measure only the change this entry makes.
    const Currency paid = Ledger([](QSqlDatabase &db) { return KalmoraPaymentLedger::IncidentPaid(db, 301); });
    const Currency adjusted = Ledger([](QSqlDatabase &db) { return KalmoraPaymentLedger::IncidentAdjustments(db, 301); });

    EXPECT_TRUE(form->RecordIncidentPayment(301, 101, &fees));

    EXPECT_EQ(Ledger([](QSqlDatabase &db) { return KalmoraPaymentLedger::IncidentPaid(db, 301); }) - paid, Money("187.45"));
    EXPECT_EQ(Ledger([](QSqlDatabase &db) { return KalmoraPaymentLedger::IncidentAdjustments(db, 301); }) - adjusted,
              Money("12.50"));
    EXPECT_EQ(Due(9901), Currency());
    EXPECT_EQ(Due(9902), Currency());
    EXPECT_EQ(Due(9903), Currency());
    EXPECT_EQ(Due(9904), Money("17.50"));
    EXPECT_EQ(Due(9905), Currency()) << "moved to the client";
    // The transferred share becomes a new fee row that points back to 9905 through SOURCE_ID,
    // while 9905 itself drops to zero.
    const int moved = Server.Scalar(QStringLiteral("SELECT ID FROM TRANSACTION_FEE WHERE SOURCE_ID = 9905")).toInt();
    EXPECT_EQ(Due(moved), Money("40"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT F.PARTY_ID || '|' || B.COMMENTS FROM BALANCE_TRANSFER B JOIN TRANSACTION_FEE "
                                           "F ON F.ID = B.TARGET_TRANSACTIONFEE_ID WHERE B.TRANSACTIONFEE_ID = 9905"))
                  .toString(),
              QStringLiteral("101|denied by the insurer"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM PAYMENT_HEADER WHERE AMOUNT = '187.45'")).toString(),
              QStringLiteral("M\u00fcller family"));
    // The hook filled these fields during the call, so finding them empty shows that posting reset
    // the rows.
    for (const auto &r : rows) {
        EXPECT_TRUE(r->Applied.isEmpty());
        EXPECT_EQ(r->WriteOff, Currency());
        EXPECT_EQ(r->TransferPartyID, 0);
    }
}

#include "PaymentPostingEndToEndTest.moc"
