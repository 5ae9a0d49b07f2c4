// The waiting list report's options: the weekday set and its menu, the time
// of day, the provider of a user who sees only his own reports, and what
// the report's query is sent.
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"

#include "DB.h"
#include "Classic/KalmoraWaitingListReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QPushButton>
#include <gtest/gtest.h>

namespace WaitingListReportTestLocal {

// Keeps Run's own checks and its query, and leaves out only the template.
class TFakeRunForm : public TKalmoraWaitingListReportForm
{
public:
    using TKalmoraWaitingListReportForm::TKalmoraWaitingListReportForm;

protected:
    // Returning true lets Run succeed whenever the options and the query went through.
    bool RunTemplate(int) override { return true; }
};

class WaitingListReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Host.Resources.SignInWith({{31070, 0x8000}});
        Host.Resources.Answer("Description", QStringLiteral("New=1\r\nChange=2"));
        Host.Resources.Answer("Providers", QStringLiteral("Dr Ann=55\r\nDr Ben=56"));
        // The dialog opens on office 1, and a test below relies on that for LocationID and its
        // description.
        Host.Resources.Answer("UserLocations", QStringLiteral("Clinic A=1\r\nClinic B=2"));
    }
    // Finds an argument of the latest WaitingList call by its parameter name. The result is an
    // invalid QVariant when the query was not sent or has no such parameter.
    QVariant Arg(const char *AParam) const
    {
        const TFakeCall *call = Host.Resources.LastCall("WaitingList");
        const int at = call ? int(call->Params.indexOf(QString::fromLatin1(AParam))) : -1;
        return at >= 0 ? call->Args.value(at) : QVariant();
    }
    TScreenHost Host;
};

} // namespace WaitingListReportTestLocal

using WaitingListReportTest = WaitingListReportTestLocal::WaitingListReportTest;
using TFakeWaitingListReport = WaitingListReportTestLocal::TFakeRunForm;

TEST_F(WaitingListReportTest, WeekdaysMakeTheSetAndNoneDisablesPrinting)
{
    TFakeWaitingListReport form;
    form.DialogShow();
    // No weekday is ticked when the dialog opens, and an empty set can't be printed.
    EXPECT_FALSE(form.btnPrint->isEnabled());
    EXPECT_FALSE(form.btnPreview->isEnabled());
    // Run refuses by itself as well, before any query is sent.
    EXPECT_FALSE(form.Run(1));
    EXPECT_EQ(Host.Resources.CallCount("WaitingList"), 0);

    // click is used rather than setChecked so that the box behaves as it does for a user.
    form.chkWednesday->click();
    form.chkSunday->click();
    EXPECT_TRUE(form.btnPrint->isEnabled());
    ASSERT_TRUE(form.Run(2));
    // Each weekday is one bit, counted from Sunday as 1, so Wednesday is 8 and the two make 9.
    EXPECT_EQ(Arg("DayOfWeeks"), 9);
    form.actReverseSelection->trigger();
    ASSERT_TRUE(form.Run(1));
    // Reversing turns over all seven bits: 127 - 9 = 118, the five days that were not ticked.
    EXPECT_EQ(Arg("DayOfWeeks"), 118);
    form.actSelectAll->trigger();
    EXPECT_EQ(form.DayOfWeeks(), 127);
    form.actClearAll->trigger();
    EXPECT_EQ(form.DayOfWeeks(), 0);
    // Clearing by the menu must turn off the preview just as an untouched dialog does.
    EXPECT_FALSE(form.btnPreview->isEnabled());
}

TEST_F(WaitingListReportTest, TimeOfDayAndTheOtherChoicesAreSentAsChosen)
{
    TFakeWaitingListReport form;
    form.DialogShow();
    // A weekday is needed before Run will go through; which one makes no difference here.
    form.chkMonday->click();
    // A day has 288 steps of five minutes, and "<Any Time>" is one entry more.
    EXPECT_EQ(form.cbxTimeOfDay->count(), 289);
    EXPECT_EQ(form.cbxTimeOfDay->currentText(), QStringLiteral("<Any Time>"));
    EXPECT_EQ(form.cbxClientRange->currentText(), QStringLiteral("Non-Expired Clients"));
    EXPECT_EQ(form.cbxProvider->currentText(), QStringLiteral("<All Providers>"));
    EXPECT_EQ(form.cbxLocation->currentData().toInt(), 1);
    ASSERT_TRUE(form.Run(1));
    // "Any time" is sent as -1, because 0 would be a valid time: midnight.
    EXPECT_EQ(Arg("TimeOfDay"), -1);
    EXPECT_EQ(Arg("ClientRange"), 1);
    EXPECT_EQ(Arg("ProviderID"), -1);
    EXPECT_EQ(Arg("LocationID"), 1);
    EXPECT_EQ(Arg("ActionID"), 31070);
    EXPECT_EQ(Arg("ExcludeDischargedPatients"), QStringLiteral("N"));
    EXPECT_EQ(form.FindParam("ClientRangeDesc")->Value, QStringLiteral("Client Wait Status: Non-Expired Clients"));
    EXPECT_EQ(form.FindParam("ServiceLocationDesc")->Value, QStringLiteral("Location: Clinic A"));

    // The entries carry minutes from midnight, so 570 is 9:30 in the morning.
    form.cbxTimeOfDay->setCurrentIndex(form.cbxTimeOfDay->findData(570));
    form.cbxWaitingListType->setCurrentIndex(form.cbxWaitingListType->findData(2));
    // The first entry is "any status", sent as -1. The dialog opens on the non-expired clients
    // instead, which are sent as 1.
    form.cbxClientRange->setCurrentIndex(0);
    form.chkExcludeDischargedPatients->setChecked(true);
    ASSERT_TRUE(form.Run(1));
    EXPECT_EQ(Arg("TimeOfDay"), 570);
    EXPECT_EQ(Arg("WaitingListTypeID"), 2);
    EXPECT_EQ(Arg("ClientRange"), -1);
    EXPECT_EQ(Arg("ExcludeDischargedPatients"), QStringLiteral("Y"));
    EXPECT_EQ(form.FindParam("ClientRangeDesc")->Value, QStringLiteral("Client Wait Status: Any Status"));
    EXPECT_EQ(form.FindParam("WaitingListTypeDesc")->Value, QStringLiteral("Waiting List Type: Change"));
    // The report gets a true or false value, while the query gets the same choice as "Y" or "N".
    EXPECT_EQ(form.FindParam("ExcludeDischargedPatients")->Value, true);
}

TEST_F(WaitingListReportTest, AProviderWhoSeesOnlyHisReportsGetsOnlyHimself)
{
    // Signs in with the full user data, because this test needs the own-reports setting and the
    // provider id 55 that belongs to user 7.
    Host.Resources.User()->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7},
                                                                    {"name", "ann"},
                                                                    {"loginlocationid", 1},
                                                                    {"viewtype", "S"},
                                                                    {"viewselfreports", true},
                                                                    {"providerid", 55}});
    TFakeWaitingListReport form;
    form.DialogShow();
    // The list is asked for with the user's id, 7, and not with his provider id.
    EXPECT_EQ(Host.Resources.LastCall("Providers")->Args, (QVariantList{7}));
    // The entry for all providers must be missing altogether; if it were merely unselected, other
    // providers' data would still be on offer.
    EXPECT_EQ(form.cbxProvider->findText(QStringLiteral("<All Providers>")), -1);
    EXPECT_EQ(form.cbxProvider->currentData().toInt(), 55);
    // Locked on the user's own entry, although the faked answer lists a second provider.
    EXPECT_FALSE(form.cbxProvider->isEnabled());
}
