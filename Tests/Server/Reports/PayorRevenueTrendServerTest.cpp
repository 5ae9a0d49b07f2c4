// The payor revenue trend's two versions over the Harbor Clinic's payor:
// the monthly version spreads the year from the chosen month over twelve
// columns, the date range version gives the range's one figure and no
// month columns.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>

namespace PayorRevenueTrendServerTestLocal {
class PayorRevenueTrendServer : public TDemoServerTest
{
};
} // namespace PayorRevenueTrendServerTestLocal

using PayorRevenueTrendServerTestLocal::PayorRevenueTrendServer;

TEST_F(PayorRevenueTrendServer, TheDateRangeVersionHasNoMonthColumns)
{
    const QDate day = QDate::currentDate().addDays(-3);
    const int division = Server.Scalar(QStringLiteral("SELECT ID FROM DIVISION WHERE DESCRIPTION = 'Harbor Clinic'")).toInt();
    const auto rows = [&](int AReportType, const QDate &AEnd) {
        const std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            Report, QStringLiteral("PayorRevenueTrend"),
            {"StartDate", "EndDate", "DateType", "ReportType", "DetailBy", "ServiceID", "DivisionID", "LocationID",
             "ActionID", "UserID"},
            {day, AEnd, 1, AReportType, 1, -1, division, -1, 30250, 1}));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << QStringList{ds->FieldByName(QStringLiteral("PAYOR_NAME"))->AsString(),
                               ds->FieldByName(QStringLiteral("MONTH1"))->AsString(),
                               ds->FieldByName(QStringLiteral("MONTH2"))->AsString(),
                               ds->FieldByName(QStringLiteral("TOTAL_AMOUNT"))->AsString()}
                       .join(u'|');
        return out;
    };
    // Northwind Mutual's three services of the day ($105.00); the client's own shares are his.
    EXPECT_TRUE(rows(1, day.addYears(1).addDays(-1)).contains(QStringLiteral("Northwind Mutual|105|0|105")))
        << rows(1, day.addYears(1).addDays(-1)).join(u'\n').toStdString();
    EXPECT_TRUE(rows(2, day).contains(QStringLiteral("Northwind Mutual|||105"))) << rows(2, day).join(u'\n').toStdString();
}
