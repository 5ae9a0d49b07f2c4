// The compensation report's rows paid in the period: what Simone Hale earns
// on the Harbor Clinic's services counts the adjustments written off them
// only when asked.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>

namespace CompensationServerTestLocal {

class CompensationServer : public TDemoServerTest
{
protected:
    const QDate Day = QDate::currentDate().addDays(-3);

    // The compensation of the rows paid on the day, for services of the last month.
    QStringList Paid(const char *AAdjustments, int AProvider = 70904)
    {
        const int division =
            Server.Scalar(QStringLiteral("SELECT ID FROM DIVISION WHERE DESCRIPTION = 'Harbor Clinic'")).toInt();
        const QStringList names{"StartDate", "EndDate", "DateType", "ServiceFrom", "ServiceTo", "IncludeAdjustments",
                                "IncludeSalesTaxes", "ProviderID", "ZoneID", "ServiceID", "DivisionID", "LocationID",
                                "ActionID", "UserID"};
        const std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            Report, QStringLiteral("CompensationReport"), names,
            {Day, Day, 3, Day.addDays(-30), Day, QLatin1String(AAdjustments), "N", AProvider, -1, -1, division, -1, 30080, 1}));
        QStringList rows;
        for (ds->First(); !ds->Eof(); ds->Next())
            rows << ds->FieldByName(QStringLiteral("SERVICE_AMOUNT"))->AsString() + u' ' +
                        ds->FieldByName(QStringLiteral("COMPENSATION_AMOUNT"))->AsString();
        return rows;
    }
};

} // namespace CompensationServerTestLocal

using namespace CompensationServerTestLocal;

// Aiden Kerr pays $100.00 of his $120.00 service on the day and the rest is
// written off; his $80.00 service is not paid at all.
TEST_F(CompensationServer, PaidInThePeriodCountsAdjustmentsOnlyWhenAsked)
{
    for (const auto &[amount, writeOff] : {std::pair{"100.00", "N"}, std::pair{"20.00", "Y"}}) {
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                                   "AMOUNT, WRITE_OFF, COMMITTED) VALUES (70901, 70911, 70901, 1, ?, ?, ?, 'Y')"),
                    {Day.toString(Qt::ISODate), QLatin1String(amount), QLatin1String(writeOff)});
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES "
                                   "(last_insert_rowid(), 709450, ?, 'N')"),
                    {QLatin1String(amount)});
    }
    EXPECT_EQ(Paid("N"), QStringList{"100 50"});
    EXPECT_EQ(Paid("Y"), QStringList{"120 60"});
}

// Paid in the period is what the ledger counts as paid by its last day less
// what it counted the day before: an earlier payment is not the period's.
// A user who reports on himself sees only what his own services earn.
TEST_F(CompensationServer, PaidInThePeriodLeavesEarlierPaymentsOutAndASelfReporterSeesOnlyHisOwn)
{
    for (const auto &[day, amount] : {std::pair{Day.addDays(-1), "30.00"}, std::pair{Day, "70.00"}}) {
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                                   "AMOUNT, WRITE_OFF, COMMITTED) VALUES (70901, 70911, 70901, 1, ?, ?, 'N', 'Y')"),
                    {day.toString(Qt::ISODate), QLatin1String(amount)});
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES "
                                   "(last_insert_rowid(), 709450, ?, 'N')"),
                    {QLatin1String(amount)});
    }
    EXPECT_EQ(Paid("N"), QStringList{"70 35"});
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = 70905 WHERE NAME = 'admin'"));
    EXPECT_TRUE(Paid("N").isEmpty());
    EXPECT_TRUE(Paid("N", -1).isEmpty());
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 70904 WHERE NAME = 'admin'"));
    EXPECT_EQ(Paid("N", -1), QStringList{"70 35"});
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'N' WHERE NAME = 'admin'"));
}
