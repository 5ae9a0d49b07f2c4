// The twelve-month trend dialogs: the window and column titles they send,
// the year buttons, the referral source kinds as the server takes them, the
// products switch of the revenue trend and the office right.
#include "ClassicDialogTest.h"

#include "DB.h"
#include "Classic/KalmoraPayorRevenueTrendReport.h"
#include "Classic/KalmoraReferralTrendReport.h"
#include "Classic/KalmoraRevenueTrendReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace TrendReportsTestLocal {

template <class TForm>
using TFakeRun = TNoPrintRun<TForm>;

class TrendReportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Signs in with one right for each of the three dialogs. The referral trend sends its own,
        // 30150, as ActionID.
        Host.Resources.SignInWith({{30140, 0x8000}, {30150, 0x8000}, {30250, 0x8000}});
        // Serves the tests that call DialogShow directly. A test that opens a further dialog has
        // to call Prime again.
        Prime();
    }
    // The lists of one dialog's showing (each answer is taken once).
    void Prime()
    {
        // Every dialog asks for some of these lists. Queuing all of them lets one Prime serve
        // whichever dialog is shown next.
        Host.Resources.Answer("Description", QStringLiteral("Sports=2"));
        Host.Resources.Answer("Providers", QStringLiteral("Dr Ann=55"));
        Host.Resources.Answer("FeeType", QStringLiteral("Treatment=1"));
        Host.Resources.Answer("UserLocations", QStringLiteral("Clinic A=1\r\nClinic B=2"));
        // The part after the equals sign is a text code, and "~" before it marks everything except
        // that code.
        Host.Resources.Answer("ReferralCategories",
                              QStringLiteral("Physicians=DR\r\nAll but physicians=~DR\r\nClients=PT"));
    }
    QVariant Arg(const char *AFunc, const char *AParam) const { return LastCallArg(Host, AFunc, AParam); }
    // Opens a dialog on a given month and year. Both are set after DialogShow, because the month
    // entries must exist for findData and because showing the dialog writes the current year into
    // the field.
    template <class TForm>
    void Start(TForm &AForm, int AMonth, int AYear)
    {
        Prime();
        AForm.DialogShow();
        AForm.cbxMonth->setCurrentIndex(AForm.cbxMonth->findData(AMonth));
        AForm.edtYear->setText(QString::number(AYear));
    }
    TScreenHost Host;
};

} // namespace TrendReportsTestLocal

using TrendReportsTest = TrendReportsTestLocal::TrendReportsTest;
using TFakeRevenueTrend = TrendReportsTestLocal::TFakeRun<TKalmoraRevenueTrendReportForm>;
using TFakeReferralTrend = TrendReportsTestLocal::TFakeRun<TKalmoraReferralTrendReportForm>;
using TFakePayorRevenueTrend = TrendReportsTestLocal::TFakeRun<TKalmoraPayorRevenueTrendReportForm>;

TEST_F(TrendReportsTest, TheWindowRunsTwelveWholeMonthsFromTheChosenOne)
{
    // The window ends on the last day of the month before the starting one, a year later. March
    // 2024 therefore ends on February 28, 2025, and only a January start stays within one year.
    const struct
    {
        int Month, Year;
        QDate Start, End;
        const char *Header;
    } cases[] = {
        {3, 2024, QDate(2024, 3, 1), QDate(2025, 2, 28), "Mar 24Apr 24May 24Jun 24Jul 24Aug 24Sep 24Oct 24Nov 24Dec 24Jan 25Feb 25"},
        {6, 2025, QDate(2025, 6, 1), QDate(2026, 5, 31), "Jun 25Jul 25Aug 25Sep 25Oct 25Nov 25Dec 25Jan 26Feb 26Mar 26Apr 26May 26"},
        {1, 2026, QDate(2026, 1, 1), QDate(2026, 12, 31), "Jan 26Feb 26Mar 26Apr 26May 26Jun 26Jul 26Aug 26Sep 26Oct 26Nov 26Dec 26"},
    };
    for (const auto &c : cases) {
        // Each row gets new dialogs, so no title or date can remain from the row before.
        TFakeRevenueTrend revenue;
        Start(revenue, c.Month, c.Year);
        ASSERT_TRUE(revenue.Run(2)) << c.Header;
        EXPECT_EQ(Arg("RevenueTrend", "StartDate").toDate(), c.Start);
        EXPECT_EQ(Arg("RevenueTrend", "EndDate").toDate(), c.End);
        const QString header = revenue.FindParam(QStringLiteral("ReportHeader"))->Value.toString();
        EXPECT_EQ(header, QString::fromLatin1(c.Header));
        // The titles have no separator between them, so each must be exactly six characters wide,
        // such as "Mar 24". Twelve of them make 72; a longer or shorter label would shift all that
        // follow.
        EXPECT_EQ(header.size(), 72);
        // The referral trend must arrive at the same window and titles as the revenue trend for
        // the same month and year.
        TFakeReferralTrend referral;
        Start(referral, c.Month, c.Year);
        ASSERT_TRUE(referral.Run(2));
        EXPECT_EQ(Arg("ReferralTrend", "StartDate").toDate(), c.Start);
        EXPECT_EQ(Arg("ReferralTrend", "EndDate").toDate(), c.End);
        EXPECT_EQ(referral.FindParam(QStringLiteral("ReportHeader"))->Value.toString(), QString::fromLatin1(c.Header));
    }
}

TEST_F(TrendReportsTest, TheYearButtonsNeverMakeANegativeYear)
{
    TFakeRevenueTrend form;
    form.DialogShow();
    EXPECT_EQ(form.edtYear->text(), QString::number(QDate::currentDate().year()));
    // The minus button stops at 0, and neither button touches a text that is no number: an empty
    // field stays empty and "abc" stays "abc".
    const struct
    {
        const char *Year;
        QPushButton *Button;
        const char *After;
    } cases[] = {{"0", form.btnMinusYear, "0"},   {"0", form.btnAddYear, "1"},     {"1", form.btnMinusYear, "0"},
                 {"2024", form.btnAddYear, "2025"}, {"", form.btnAddYear, ""},    {"abc", form.btnMinusYear, "abc"}};
    for (const auto &c : cases) {
        // Sets the text directly, so that "abc" gets into the field at all.
        form.edtYear->setText(QString::fromLatin1(c.Year));
        c.Button->click();
        EXPECT_EQ(form.edtYear->text(), QString::fromLatin1(c.After)) << c.Year;
    }
    form.edtYear->clear();
    EXPECT_FALSE(form.btnPreview->isEnabled()) << "no year, no run";
}

TEST_F(TrendReportsTest, ReferralKindsGoAsTheServerTakesThem)
{
    // A kind is sent as two values. A plain code goes through as CategoryType, with physician type
    // 1 for "DR" and -1 for "PT". "All but physicians" has no code of its own to send, so it
    // becomes "**" for all categories together with physician type 2.
    const struct
    {
        const char *Kind, *CategoryType;
        int PhysicianTypeID;
        const char *Desc;
    } cases[] = {{"~DR", "**", 2, "Category: All but physicians"},
                 {"DR", "DR", 1, "Category: Physicians"},
                 {"PT", "PT", -1, "Category: Clients"}};
    for (const auto &c : cases) {
        TFakeReferralTrend form;
        // The dialog takes its lists when it is shown, so queuing them after it is constructed is
        // early enough.
        Prime();
        form.DialogShow();
        // The entries of this combo carry text codes, so the lookup value has to be a QString.
        form.cbxReferralSourceType->setCurrentIndex(form.cbxReferralSourceType->findData(QString::fromLatin1(c.Kind)));
        ASSERT_TRUE(form.Run(2)) << c.Kind;
        EXPECT_EQ(Arg("ReferralTrend", "CategoryType").toString(), QString::fromLatin1(c.CategoryType)) << c.Kind;
        EXPECT_EQ(Arg("ReferralTrend", "PhysicianTypeID").toInt(), c.PhysicianTypeID) << c.Kind;
        EXPECT_EQ(form.FindParam(QStringLiteral("CategoryDesc"))->Value.toString(), QString::fromLatin1(c.Desc));
    }
    // No kind is chosen here, which checks the entry the dialog opens on and its description
    // without the "Category:" prefix.
    TFakeReferralTrend all;
    Prime();
    all.DialogShow();
    all.chkShowAddress->setChecked(true);
    ASSERT_TRUE(all.Run(2));
    EXPECT_EQ(all.FindParam(QStringLiteral("CategoryDesc"))->Value.toString(), QStringLiteral("All Categories"));
    EXPECT_EQ(Arg("ReferralTrend", "ShowAddress").toString(), QStringLiteral("Y"));
    EXPECT_EQ(Arg("ReferralTrend", "ActionID").toInt(), 30150);
}

TEST_F(TrendReportsTest, ProductsFollowTheServiceAndTheOfficeNeedsTheRight)
{
    TFakeRevenueTrend form;
    form.DialogShow();
    // Replaces the service list once the dialog has been shown, so that the rows below can rely on
    // these three ids.
    TKalmoraReportDialog::FillOptionList(form.cbxService, QStringList{QStringLiteral("<All Services>=-1"),
                                                                       QStringLiteral("Ultrasound=1"),
                                                                       QStringLiteral("Exercise=3")});
    // Only with all services does the tick decide what is sent. For a single service the box is
    // disabled and its tick is ignored: service 3 sends "Y" although unticked, and service 1 sends
    // "N" although ticked.
    const struct
    {
        int Service;
        bool Ticked, Enabled;
        const char *Sent;
    } cases[] = {{-1, true, true, "Y"}, {-1, false, true, "N"}, {3, false, false, "Y"}, {1, true, false, "N"}};
    for (const auto &c : cases) {
        form.cbxService->setCurrentIndex(form.cbxService->findData(c.Service));
        form.chkIncludeProducts->setChecked(c.Ticked);
        // Called directly, so that the state of the box is up to date for the chosen service
        // before it is checked.
        form.UpdatePrintStyle();
        EXPECT_EQ(form.chkIncludeProducts->isEnabled(), c.Enabled) << c.Service;
        ASSERT_TRUE(form.Run(1));
        EXPECT_EQ(Arg("RevenueTrend", "IncludeProducts").toString(), QString::fromLatin1(c.Sent)) << c.Service;
    }

    // The second office, where the user holds no report right: no Print, no Preview, no message.
    TFakeRevenueTrend office;
    // The first dialog of this test has already used up the lists queued by SetUp.
    Prime();
    office.DialogShow();
    office.cbxLocation->setEnabled(true);
    office.cbxLocation->setCurrentIndex(office.cbxLocation->findData(2));
    office.UpdatePrintStyle();
    EXPECT_FALSE(office.btnPreview->isEnabled());
    // Office 1, where the right is held, must turn the preview on again after the refused office.
    office.cbxLocation->setCurrentIndex(office.cbxLocation->findData(1));
    office.UpdatePrintStyle();
    EXPECT_TRUE(office.btnPreview->isEnabled());
}

TEST_F(TrendReportsTest, ThePayorRevenueTrendTakesItsHeaderFromMonthAndYearInBothVersions)
{
    TFakePayorRevenueTrend form;
    Start(form, 3, 2024);
    ASSERT_TRUE(form.Run(1));
    EXPECT_EQ(Arg("PayorRevenueTrend", "StartDate").toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(Arg("PayorRevenueTrend", "EndDate").toDate(), QDate(2025, 2, 28));
    // Report type 1 is the version by month and year, type 2 the one by date range.
    EXPECT_EQ(Arg("PayorRevenueTrend", "ReportType").toInt(), 1);
    EXPECT_EQ(form.FindParam(QStringLiteral("DateDesc"))->Value.toString(), QStringLiteral("March, 2024"));

    form.rbxDateRangeVersion->setChecked(true);
    // isVisibleTo tells whether the field would be seen if the form were, so the check doesn't
    // depend on the window being on screen.
    EXPECT_FALSE(form.cbxMonth->isVisibleTo(&form));
    EXPECT_TRUE(form.edtStartDate->isVisibleTo(&form));
    form.edtStartDate->setText(QStringLiteral("7/4/2024"));
    // One day before the start, the smallest reversal possible.
    form.edtEndDate->setText(QStringLiteral("7/3/2024"));
    EXPECT_FALSE(form.btnPreview->isEnabled()) << "a reversed range";
    form.edtEndDate->setText(QStringLiteral("9/30/2024"));
    ASSERT_TRUE(form.Run(1));
    EXPECT_EQ(Arg("PayorRevenueTrend", "StartDate").toDate(), QDate(2024, 7, 4));
    EXPECT_EQ(Arg("PayorRevenueTrend", "EndDate").toDate(), QDate(2024, 9, 30));
    EXPECT_EQ(Arg("PayorRevenueTrend", "ReportType").toInt(), 2);
    // The column titles still come from the month and year chosen before the switch, March 2024,
    // although the dates sent are in July and September. Two titles of six characters make the 12
    // compared here.
    EXPECT_EQ(form.FindParam(QStringLiteral("ReportHeader"))->Value.toString().left(12), QStringLiteral("Mar 24Apr 24"));
    EXPECT_EQ(form.FindParam(QStringLiteral("DateDesc"))->Value.toString(), QStringLiteral("7/4/2024 to 9/30/2024"));

    // What the details show: visits 0, revenue 1, collections 2 without and 3 with adjustments, negated per visit.
    const struct
    {
        QRadioButton *By;
        bool Exclude, PerVisit;
        int DetailBy;
    } cases[] = {{form.rbxShowDetailsByRevenue, false, false, 1}, {form.rbxShowDetailsByCollections, true, false, 2},
                 {form.rbxShowDetailsByCollections, false, true, -3}, {form.rbxShowDetailsByVisits, true, true, 0},
                 {form.rbxShowDetailsByRevenue, true, true, -1}};
    for (const auto &c : cases) {
        // Checking one radio button clears the others of its group, so a row needs to set only its
        // own.
        c.By->setChecked(true);
        // Both boxes are set in every row, to false as well, so no row takes over a tick from the
        // one before.
        form.chkExcludeAdjustments->setChecked(c.Exclude);
        form.chkShowDataByVisits->setChecked(c.PerVisit);
        ASSERT_TRUE(form.Run(1));
        EXPECT_EQ(Arg("PayorRevenueTrend", "DetailBy").toInt(), c.DetailBy) << c.By->objectName().toStdString();
    }
}

// The year takes no sign; one that is no number runs the current year, and
// the payor trend's date range needs both its days.
TEST_F(TrendReportsTest, TheYearTakesNoSignAndAnUnreadableOneRunsTheCurrentYear)
{
    TFakeRevenueTrend revenue;
    TFakeReferralTrend referral;
    TFakePayorRevenueTrend payor;
    // A generic lambda, so that one body serves three dialog classes. A failed ASSERT in it leaves
    // only the lambda, and the checks of the other dialogs still run.
    const auto check = [&](auto &AForm, const char *AFunc) {
        Prime();
        AForm.DialogShow();
        // January makes the expected start simply January 1 of the year that is used.
        AForm.cbxMonth->setCurrentIndex(AForm.cbxMonth->findData(1));
        // The field opens with the current year, which the typed digits would otherwise be added
        // to.
        AForm.edtYear->clear();
        // The keys pass through the check on typed input, which drops the minus sign.
        QTest::keyClicks(AForm.edtYear, QStringLiteral("-2024"));
        EXPECT_EQ(AForm.edtYear->text(), QStringLiteral("2024")) << AFunc;
        // Placed with setText, since typing would not let the letter in. The field is not empty,
        // so the buttons stay on, and the run falls back to the current year.
        AForm.edtYear->setText(QStringLiteral("20x4"));
        EXPECT_TRUE(AForm.btnPreview->isEnabled()) << AFunc;
        ASSERT_TRUE(AForm.Run(2)) << AFunc;
        EXPECT_EQ(Arg(AFunc, "StartDate").toDate(), QDate(QDate::currentDate().year(), 1, 1)) << AFunc;
        // An empty year, unlike an unreadable one, stops the run.
        AForm.edtYear->clear();
        EXPECT_FALSE(AForm.btnPreview->isEnabled()) << AFunc;
    };
    check(revenue, "RevenueTrend");
    check(referral, "ReferralTrend");
    check(payor, "PayorRevenueTrend");
    // The check above left the year empty. The preview still comes on with both dates given, so
    // the date range version doesn't need a year.
    payor.rbxDateRangeVersion->setChecked(true);
    payor.edtStartDate->setText(QStringLiteral("7/4/2024"));
    payor.edtEndDate->setText(QStringLiteral("9/30/2024"));
    EXPECT_TRUE(payor.btnPreview->isEnabled());
    // Only the end is removed, so a start alone must not be enough.
    payor.edtEndDate->clear();
    EXPECT_FALSE(payor.btnPrint->isEnabled()) << "no end, no run";
    EXPECT_FALSE(payor.btnPreview->isEnabled());
}
