// The contact log recap's options and query, and the listing reports of
// areas, surveys, tasks and offices; the template run is faked.
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"

#include "DB.h"
#include "Classic/KalmoraContactLogRecapReport.h"
#include "Classic/KalmoraListingReports.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace PracticeReportsTestLocal {

// Replaces only the template step, so Run still checks the options, sends the query and fills the
// parameters as the real dialog does.
template <class TForm>
class TFakeRun : public TForm
{
public:
    using TForm::TForm;
    // Counts how often Run got as far as the template, which shows that a run was not refused
    // earlier.
    int Runs = 0;

protected:
    bool RunTemplate(int) override
    {
        ++Runs;
        return true;
    }
};

class PracticeReportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Host.Resources.SignInWith({{32190, 0x8000}});
        // Each line is a caption and its id; a test that looks up category 2 gets "Letter".
        Host.Resources.Answer("Description", QStringLiteral("Letter=2\r\nPhone call=1"));
        Host.Resources.Answer("Users", QStringLiteral("admin=1\r\ntester=7"));
    }
    // Looks up an argument of the latest ContactLog call by its parameter name, using the position
    // in Params as the index into Args. It gives an invalid QVariant when there was no such call
    // or no such parameter.
    QVariant Arg(const char *AParam) const
    {
        const TFakeCall *call = Host.Resources.LastCall("ContactLog");
        const int at = call ? int(call->Params.indexOf(QString::fromLatin1(AParam))) : -1;
        return at >= 0 ? call->Args.value(at) : QVariant();
    }
    TScreenHost Host;
};

} // namespace PracticeReportsTestLocal

using PracticeReportsTest = PracticeReportsTestLocal::PracticeReportsTest;
using TFakeRecap = PracticeReportsTestLocal::TFakeRun<TKalmoraContactLogRecapReportForm>;

TEST_F(PracticeReportsTest, RecapByNoteDateNeedsAStartNotAfterTheEnd)
{
    TFakeRecap form;
    form.DialogShow();
    // The start is one day after the end. Further down both are 3/10, which is allowed: the range
    // may be a single day.
    form.edtStartDate->setText("3/10/2026");
    form.edtEndDate->setText("3/9/2026");
    EXPECT_FALSE(form.btnPrint->isEnabled());
    EXPECT_FALSE(form.btnPreview->isEnabled());
    // Run must refuse on its own and not rely on the disabled buttons; the call count of 0 shows
    // that it stopped before the query.
    EXPECT_FALSE(form.Run(1));
    EXPECT_EQ(Host.Resources.CallCount("ContactLog"), 0);
    form.edtEndDate->setText("3/10/2026");
    EXPECT_TRUE(form.btnPrint->isEnabled());
    // By note date an empty or unreadable end keeps print and preview off.
    for (const char *end : {"", "3/32/2026", "soon"}) {
        // "3/32/2026" has the form of a date but names no real day, so it must be refused just
        // like "soon".
        form.edtEndDate->setText(QString::fromLatin1(end));
        EXPECT_FALSE(form.btnPrint->isEnabled()) << end;
        EXPECT_FALSE(form.btnPreview->isEnabled()) << end;
    }
    // Makes the range valid again, so that what follows depends only on the switch to the
    // follow-up date and the cleared start.
    form.edtEndDate->setText("3/31/2026");
    EXPECT_TRUE(form.btnPrint->isEnabled());
    form.rbxByFollowupDate->setChecked(true);
    form.edtStartDate->clear();
    // By follow-up date the start may be empty, unlike by note date.
    EXPECT_TRUE(form.btnPreview->isEnabled());
}

TEST_F(PracticeReportsTest, RecapByFollowUpDateWithOnlyTheEndIsDateTypeTwo)
{
    TFakeRecap form;
    form.DialogShow();
    form.rbxByFollowupDate->setChecked(true);
    // With the start empty only an upper limit remains, which is sent as date type 2 with 0 in
    // place of the missing start.
    form.edtStartDate->clear();
    form.edtEndDate->setText("4/30/2026");
    EXPECT_TRUE(form.Run(2));
    EXPECT_EQ(form.Runs, 1);
    EXPECT_EQ(Arg("DateType"), 2);
    EXPECT_EQ(Arg("StartDate"), 0);
    EXPECT_EQ(Arg("EndDate").toDate(), QDate(2026, 4, 30));
    EXPECT_EQ(form.FindParam("datetype")->Value, 2);
    // The report prints the date as it was typed, while the query above gets a real date.
    EXPECT_EQ(form.FindParam("EndDate")->Value, "4/30/2026");

    form.edtEndDate->clear();
    EXPECT_TRUE(form.Run(1));
    // With both dates empty the type falls to 0 and the end is sent as 0 too, so no date limits
    // the list.
    EXPECT_EQ(Arg("DateType"), 0);
    EXPECT_EQ(Arg("EndDate"), 0);
}

TEST_F(PracticeReportsTest, RecapAllInEveryComboSendsMinusOne)
{
    TFakeRecap form;
    form.DialogShow();
    EXPECT_EQ(form.cbxCategory->currentText(), "<All Categories>");
    EXPECT_TRUE(form.Run(1));
    const TFakeCall *call = Host.Resources.LastCall("ContactLog");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->Service, "SERVICE_REPORT");
    // The whole list is compared, so a parameter that is added, dropped or moved fails here. Arg
    // also depends on names and values standing at the same positions.
    EXPECT_EQ(call->Params,
              (QStringList{"ContactID", "ContactType", "DateType", "StartDate", "EndDate", "DisplayOrder", "CategoryID",
                           "IncludeNoFollowUpDate", "IncludePhoneNumber", "LocationID", "ActionID", "SecurityUserID",
                           "AssignedByID", "ResponsiblePartyID"}));
    // Here -1 is the date type of the choice the dialog opens with, not an "all" value as in the
    // three lines below.
    EXPECT_EQ(Arg("DateType"), -1);
    EXPECT_EQ(Arg("CategoryID"), -1);
    EXPECT_EQ(Arg("AssignedByID"), -1);
    EXPECT_EQ(Arg("ResponsiblePartyID"), -1);
    EXPECT_EQ(Arg("ActionID"), 32190);
    // The contact type is text, so its "all" value is "**" and not -1.
    EXPECT_EQ(Arg("ContactType"), "**");
    // The angle brackets of the combo entry are left out of the printed description. A chosen
    // category is printed with a prefix instead, as in "Category: Letter".
    EXPECT_EQ(form.FindParam("CategoryDesc")->Value, "All Categories");
    EXPECT_EQ(form.FindParam("AssignedbyDesc")->Value, "All Users");
    EXPECT_EQ(form.FindParam("ResponsiblePartyDesc")->Value, "All Responsible Parties");

    form.cbxCategory->setCurrentIndex(form.cbxCategory->findData(2));
    EXPECT_TRUE(form.Run(1));
    EXPECT_EQ(Arg("CategoryID"), 2);
    EXPECT_EQ(form.FindParam("CategoryDesc")->Value, "Category: Letter");
}

TEST_F(PracticeReportsTest, OfficeListingByDistrict)
{
    PracticeReportsTestLocal::TFakeRun<TKalmoraLocationReportForm> form;
    // The districts must be queued before DialogShow, which fills the combo from them.
    Host.Resources.Answer("OfficeDistricts", QStringLiteral("Downtown=3\r\nNorth=1"));
    form.DialogShow();
    EXPECT_TRUE(form.Run(1));
    // Reads the latest call each time it is used, so after the second Run it gives the second
    // query's district.
    const auto district = [this] { return Host.Resources.LastCall("Offices")->Args.value(0); };
    EXPECT_EQ(Host.Resources.LastCall("Offices")->Params, QStringList{"DistrictID"});
    EXPECT_EQ(district(), -1);
    EXPECT_EQ(form.FindParam("DistrictDesc")->Value, "All Districts");
    form.cbxDistrict->setCurrentIndex(form.cbxDistrict->findData(1));
    EXPECT_TRUE(form.Run(1));
    EXPECT_EQ(district(), 1);
    EXPECT_EQ(form.FindParam("DistrictDesc")->Value, "District: North");
}

TEST_F(PracticeReportsTest, TableListingsRegisterTheirQueryAsMaintenanceData)
{
    const struct
    {
        const char *Query;
        // Each listing is a different class, so the table holds functions that create them behind
        // their common base. The caller owns the new dialog.
        std::function<TKalmoraReportDialog *()> Make;
        const char *Report;
    } cases[] = {
        {"DISTRICT", [] { return new PracticeReportsTestLocal::TFakeRun<TKalmoraDistrictsReportForm>; }, "Districts"},
        {"SATISFACTION", [] { return new PracticeReportsTestLocal::TFakeRun<TKalmoraSatisfactionsReportForm>; },
         "Satisfactions"},
        {"TASK", [] { return new PracticeReportsTestLocal::TFakeRun<TKalmoraTasksReportForm>; }, "Tasks"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Query);
        std::unique_ptr<TKalmoraReportDialog> form(c.Make());
        // A table without rows is enough: the test is about how the data is registered, not what
        // it holds.
        Host.Resources.Answer(QString::fromLatin1(c.Query), QVariant(),
                              TFakeResources::Table("SERVICE_HOUSEKEEPING", QString::fromLatin1(c.Query)));
        // Run works here without DialogShow, as these listings have no options to fill and send
        // their query without parameters.
        EXPECT_TRUE(form->Run(2));
        EXPECT_TRUE(form->DataSetByName("MaintenanceData"));
        EXPECT_TRUE(Host.Resources.LastCall(QString::fromLatin1(c.Query))->Params.isEmpty());
        EXPECT_EQ(form->ReportName(0), c.Report);
    }
}
