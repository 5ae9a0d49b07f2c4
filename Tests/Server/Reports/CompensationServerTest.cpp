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
    QStringList Paid(const char *AAdjustments)
    {
        const int division =
            Server.Scalar(QStringLiteral("SELECT ID FROM DIVISION WHERE DESCRIPTION = 'Harbor Clinic'")).toInt();
        const QStringList names{"StartDate", "EndDate", "DateType", "ServiceFrom", "ServiceTo", "IncludeAdjustments",
                                "IncludeSalesTaxes", "ProviderID", "ZoneID", "ServiceID", "DivisionID", "LocationID",
                                "ActionID", "UserID"};
        const std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            Report, QStringLiteral("CompensationReport"), names,
            {Day, Day, 3, Day.addDays(-30), Day, QLatin1String(AAdjustments), "N", 70904, -1, -1, division, -1, 30080, 1}));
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
