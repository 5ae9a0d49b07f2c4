// The treatment statistics' "Show clients with $0 balances only", run by a
// user holding the report's right alone: a client owes nothing once his
// charges are paid or written off, as the ledger owes it.
#include "DemoServerTest.h"

#include "DB.h"
#include "Variants.h"

#include <QDate>

namespace ZeroBalanceServerTestLocal {

// Checks that an incident enters the zero-balance list once payments and write-offs together cover
// its charge. SetUp creates incident 9301 with a single $50.00 charge line, 9911; Pay books an
// amount against that line, and Listed runs the report with OnlyZeroClients on and looks for the
// incident. Payments add up within the test, so the order of the Pay and Listed calls matters.
class ZeroBalanceServer : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        // A fatal failure inside the helper would return from the helper alone; the macro stops
        // SetUp as well. The right 30160 is the ActionID that Listed sends.
        ASSERT_NO_FATAL_FAILURE(SignInHolding(QStringLiteral("stats"), {30160}));
        // Paul Anderson's new incident: one visit of $50.00 he pays himself.
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, CONTACT_DATE, "
                                   "DELETED) VALUES (9301, 101, 'Ankle', 1, '2026-11-02', 'N')"));
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, AMOUNT) VALUES (9811, "
                                   "9301, '2026-11-02', '50.00')"));
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (9911, 9811, "
                                   "101, '50.00')"));
    }
    // A header of the client for the incident with one line on the visit.
    void Pay(int AID, const char *AAmount, bool AWriteOff)
    {
        // The id is looked up by code, so the test does not depend on how the demo numbers its
        // payment methods.
        const int method = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = ?"),
                                         {QLatin1String(AWriteOff ? "WO" : "CASH")})
                               .toInt();
        // The write-off differs from cash in both its method and the WRITE_OFF flag. The header is
        // written as committed and not voided, and the line below refers to it through AID.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, "
                                   "PAYMENT_DATE, PAYMENTMETHOD_ID, AMOUNT, WRITE_OFF, VOIDED, COMMITTED) VALUES (?, 101, "
                                   "9301, 101, 1, '2026-11-03', ?, ?, ?, 'N', 'Y')"),
                    {AID, method, QLatin1String(AAmount), QLatin1String(AWriteOff ? "Y" : "N")});
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES (?, "
                                   "9911, ?, 'N')"),
                    {AID, QLatin1String(AAmount)});
    }
    bool Listed()
    {
        // One field is asked for, so a row is the bare incident id and contains() matches it
        // whole.
        const QStringList rows =
            Rows("TreatmentStatistics",
                 {{"ServiceFrom", QDate(2026, 11, 1)}, {"ServiceTo", QDate(2026, 11, 30)}, {"DischargeFrom", QDate(2026, 11, 1)},
                  {"DischargeTo", QDate(2026, 11, 30)}, {"ShowIncidentPhysician", "N"}, {"ShowDischargeComment", "N"},
                  {"BaseOnPrimaryDiagnosis", "N"}, {"UsePredictiveAmount", "N"}, {"OnlyZeroClients", "Y"},
                  {"ShowCostDetails", "N"}, {"IncludeDischargeProvider", "N"}, {"ClientStatusID", 1},
                  {"DischargeCategoryID", -1}, {"BodyPartID", -1}, {"DiagnosisID", -1}, {"InjuryID", -1}, {"PayorID", -1},
                  {"ProviderID", -1}, {"ReferralID", -1}, {"DivisionID", -1}, {"LocationID", -1}, {"ZoneID", -1},
                  {"ActionID", 30160}},
                 {"INCIDENT_ID"});
        return rows.contains(QStringLiteral("9301"));
    }
};

} // namespace ZeroBalanceServerTestLocal

using namespace ZeroBalanceServerTestLocal;

TEST_F(ZeroBalanceServer, AClientWhoseChargesArePaidOrWrittenOffHasAZeroBalance)
{
    EXPECT_FALSE(Listed()) << "he owes $50.00";
    Pay(9951, "30.00", false);
    EXPECT_FALSE(Listed()) << "he owes $20.00";
    // 50.00 - 30.00 - 20.00 = 0, reached by a payment and a write-off together.
    Pay(9952, "20.00", true);
    EXPECT_TRUE(Listed()) << "paid $30.00, the rest written off";
}
