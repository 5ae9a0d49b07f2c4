// The group reports' options screens print with their own report right: the
// group attendance (pages, headers and rows) and the scheduling worksheet
// answer a user who holds only that right, and refuse one who holds the
// other report's or only the group screens' rights; "All Schools" shows the
// schools where the user holds the worksheet's right.
#include "DemoServerTest.h"

#include <gtest/gtest.h>

namespace GroupReportRightsServerTestLocal {

class GroupReportRights : public TDemoServerTest
{
protected:
    void SignInWith(int AReport, int AOffice = 1)
    {
        const QString name = QStringLiteral("reporter%1at%2").arg(AReport).arg(AOffice);
        const int user = Server.AddUser(name, QStringLiteral("Reporter#2026"), QString(), 1);
        Server.SetPrivilege(user, AOffice, AReport, 0x8000);
        ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), name, QStringLiteral("Reporter#2026"), 1));
    }
};

} // namespace GroupReportRightsServerTestLocal

using namespace GroupReportRightsServerTestLocal;

TEST_F(GroupReportRights, EachGroupReportPrintsWithItsOwnReportRightAlone)
{
    constexpr int Attendance = 30350, Worksheet = 30360;
    const QDate from = DemoMonday(), to = DemoMonday().addDays(6);
    const struct
    {
        const char *Function;
        int Right;
        TParams Params;
    } reports[] = {
        {"GroupAttendancePage",
         Attendance,
         {{"StartDate", from}, {"EndDate", to}, {"GroupID", -1}, {"PayorID", -1}, {"IsVelmara", QStringLiteral("N")}}},
        {"GroupAttendanceHeader",
         Attendance,
         {{"StartDate", from}, {"EndDate", to}, {"GroupID", -1}, {"PayorID", -1}, {"PageID", 1}}},
        {"GroupAttendance",
         Attendance,
         {{"StartDate", from}, {"EndDate", to}, {"GroupID", -1}, {"PayorID", -1}, {"PageID", 1}}},
        {"GroupSchedulingWorksheet",
         Worksheet,
         {{"ProviderID", -1}, {"GroupID", -1}, {"FeeTypeID", -1}, {"PayorID", -1}, {"SchoolID", -1}, {"AreaID", -1}}},
    };
    // The group list and record screens' read right is no report right.
    for (const int held : {Attendance, Worksheet, 10100, 10101}) {
        ASSERT_NO_FATAL_FAILURE(SignInWith(held));
        for (const auto &r : reports) {
            SCOPED_TRACE(std::string(r.Function) + " with " + std::to_string(held));
            const QString refusal = Refusal(r.Function, r.Params);
            if (held == r.Right)
                EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            else
                EXPECT_FALSE(refusal.isEmpty());
        }
    }
}

TEST_F(GroupReportRights, AllSchoolsOfTheWorksheetAreTheSchoolsWhereTheUserMayPrintIt)
{
    const TParams all{{"ProviderID", -1}, {"GroupID", -1}, {"FeeTypeID", -1}, {"PayorID", -1}, {"SchoolID", -1}, {"AreaID", -1}};
    // One group's school moves to the second office: each office has groups.
    const QString first = Rows("GroupSchedulingWorksheet", all, {"INCIDENT_ID"}).value(0);
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET SERVICELOCATION_ID = 2 WHERE ID = ?"), {first.toInt()});
    const QStringList everywhere = Rows("GroupSchedulingWorksheet", all, {"INCIDENT_ID"});
    const auto school = [&](const QString &ARow) {
        return Server.Scalar(QStringLiteral("SELECT SERVICELOCATION_ID FROM INCIDENT WHERE ID = ?"), {ARow.toInt()}).toInt();
    };
    for (const int office : {1, 2}) {
        QStringList expected;
        for (const QString &row : everywhere)
            if (school(row) == office)
                expected << row;
        EXPECT_FALSE(expected.isEmpty()) << office;
        ASSERT_NO_FATAL_FAILURE(SignInWith(30360, office));
        EXPECT_EQ(Rows("GroupSchedulingWorksheet", all, {"INCIDENT_ID"}), expected) << office;
    }
    EXPECT_GT(everywhere.size(), 1);
}
