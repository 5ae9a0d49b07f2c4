// The group reports' options screens print with their own report right: the
// group attendance (pages, headers and rows) and the scheduling worksheet
// answer a user who holds only that right, and refuse one who holds the
// other report's.
#include "DemoServerTest.h"

#include <gtest/gtest.h>

namespace GroupReportRightsServerTestLocal {

class GroupReportRights : public TDemoServerTest
{
protected:
    void SignInWith(int AReport)
    {
        const QString name = QStringLiteral("reporter%1").arg(AReport);
        const int user = Server.AddUser(name, QStringLiteral("Reporter#2026"), QString(), 1);
        Server.SetPrivilege(user, 1, AReport, 0x8000);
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
    for (const int held : {Attendance, Worksheet}) {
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
