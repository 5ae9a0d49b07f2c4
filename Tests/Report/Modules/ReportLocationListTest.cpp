// Which offices an options screen offers: "UserLocations" gets the screen's
// report ID and, where the screen asks for the user's own offices, the
// signed-in user's ID.
#include "../ReportScreenSupport.h"

#include <gtest/gtest.h>

namespace ReportLocationListTestLocal {

class ReportLocationList : public TReportScreenTest
{
};

} // namespace ReportLocationListTestLocal

using ReportLocationListTestLocal::ReportLocationList;

TEST_F(ReportLocationList, TheOfficeListIsAskedForTheScreenAndItsUser)
{
    const struct
    {
        const char *Module;
        QVariantList Args;
    } cases[] = {{"M_409", {30130, 7}}, {"M_428", {32200, 7}}, {"M_408", {30260, 7}},
                 {"M_410", {30170, 7}}, {"M_431", {30180}}};
    for (const auto &c : cases) {
        SignIn({}, {QStringLiteral("2.%1").arg(c.Args.front().toInt())});
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1\r\nRiverside=2"));
        Host.Manager->ShowModule(QLatin1String(c.Module));
        ASSERT_TRUE(Host.Manager->ActiveModule()) << c.Module;
        const auto calls = Host.Resources.CallsOf(QStringLiteral("UserLocations"));
        ASSERT_FALSE(calls.empty()) << c.Module;
        EXPECT_EQ(calls.back().Args, c.Args) << c.Module;
        Host.Manager->CloseModule(QLatin1String(c.Module));
    }
}
