// The receivables lag and worklist options: the twelve-month service range,
// the contact-log categories and their days, the office right and the title
// block of a chosen office.
#include "ClassicDialogTest.h"

#include "DB.h"
#include "Classic/KalmoraAccountsReceivableLagReport.h"
#include "Classic/KalmoraAccountsReceivableWorkListReport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace ReceivablesOptionsTestLocal {

template <class TForm>
using TFakeRun = TNoPrintRun<TForm>;

class ReceivablesOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Host.Resources.SignInWith({{30015, 0x8000}, {30016, 0x8000}});
        // "Description" is answered twice, here and two lines below. The answers are used up in
        // the order they were queued, so this order has to match the order in which the dialog
        // asks for its lists.
        Host.Resources.Answer("Description", QStringLiteral("Sports=2"));
        Host.Resources.Answer("UserLocations", QStringLiteral("Clinic A=1\r\nClinic B=2"));
        Host.Resources.Answer("Description", QStringLiteral("Zone A=1"));
        Host.Resources.Answer("CommentCategory", QStringLiteral("Phone call=2"));
    }
    QVariant Arg(const char *AFunc, const char *AParam) const { return LastCallArg(Host, AFunc, AParam); }
    TScreenHost Host;
};

} // namespace ReceivablesOptionsTestLocal

using ReceivablesOptionsTest = ReceivablesOptionsTestLocal::ReceivablesOptionsTest;
using TFakeLag = ReceivablesOptionsTestLocal::TFakeRun<TKalmoraAccountsReceivableLagReportForm>;
using TFakeWorklist = ReceivablesOptionsTestLocal::TFakeRun<TKalmoraAccountsReceivableWorkListReportForm>;

TEST_F(ReceivablesOptionsTest, TheServiceRangeSpansAtMostTwelveCalendarMonths)
{
    TFakeLag form;
    form.DialogShow();
    // The dialog opens on the current calendar year, so the expected dates are built from today's
    // date.
    const int year = QDate::currentDate().year();
    EXPECT_EQ(form.edtServiceFrom->text(), QStringLiteral("1/1/%1").arg(year));
    EXPECT_EQ(form.edtPaymentTo->text(), QStringLiteral("12/31/%1").arg(year));
    const struct
    {
        const char *From, *To;
        // Months counts the calendar months touched, not the days. From 1/15/2024 to 1/1/2025 is
        // less than a year but touches January twice, so it makes 13 and is refused.
        int Months;
        bool Runs;
    } cases[] = {{"1/15/2024", "1/1/2025", 13, false}, {"1/1/2024", "12/31/2024", 12, true},
                 {"3/1/2024", "2/28/2025", 12, true},  {"12/31/2024", "1/1/2024", 12, false}};
    for (const auto &c : cases) {
        // Both fields are set before anything is checked, so the state between the two edits, half
        // old row and half new, plays no part.
        form.edtServiceFrom->setText(QString::fromLatin1(c.From));
        form.edtServiceTo->setText(QString::fromLatin1(c.To));
        EXPECT_EQ(form.TotalMonths(), c.Months) << c.From;
        EXPECT_EQ(form.btnPrint->isEnabled(), c.Runs) << c.From << " - " << c.To;
        EXPECT_EQ(form.btnPreview->isEnabled(), c.Runs) << c.From << " - " << c.To;
    }
    // The last row left a reversed range in the fields, and Run needs a valid one.
    form.edtServiceFrom->setText(QStringLiteral("1/1/2024"));
    form.edtServiceTo->setText(QStringLiteral("12/31/2024"));
    ASSERT_TRUE(form.Run(1));
    EXPECT_EQ(Arg("AccountsReceivableLag", "ServiceFrom").toDate(), QDate(2024, 1, 1));
    // An unticked option is sent as the text "N", not as a false value.
    EXPECT_EQ(Arg("AccountsReceivableLag", "ExcludeAdjustment").toString(), QStringLiteral("N"));
    EXPECT_EQ(form.FindParam(QStringLiteral("TotalMonths"))->Value.toInt(), 12);
    EXPECT_EQ(form.FindParam(QStringLiteral("PayorDesc"))->Value.toString(), QStringLiteral("All Payors"));
    // The user's own office heads the report with the standard title block only.
    EXPECT_EQ(Host.Resources.CallCount("ReportTitleInfo"), 1);
}

TEST_F(ReceivablesOptionsTest, CategoriesOnNoneDisableTheirDaysWhichAreStillSent)
{
    TFakeWorklist form;
    form.DialogShow();
    // The combo opens on "<NONE>" although its first entry is "<All Categories>", so index 0 must
    // not be taken for "no category".
    EXPECT_EQ(form.cbxContactLogCategory1->currentText(), QStringLiteral("<NONE>"));
    EXPECT_EQ(form.cbxContactLogCategory1->itemText(0), QStringLiteral("<All Categories>"));
    EXPECT_EQ(form.edtOverDueDays->text(), QStringLiteral("0"));
    EXPECT_FALSE(form.edtContactLogDate1->isEnabled());
    EXPECT_FALSE(form.edtContactLogDate2->isEnabled());
    // setText also works on a disabled field. The dates are given here to show that the query
    // sends them even when no category uses them.
    form.edtContactLogDate1->setText(QStringLiteral("4/2/2025"));
    form.edtContactLogDate2->setText(QStringLiteral("4/3/2025"));
    // setText passes by the check on typed characters, so a word can reach the field. It must be
    // sent as 0 and not stop the run.
    form.edtOverDueDays->setText(QStringLiteral("thirty"));
    ASSERT_TRUE(form.Run(1));
    // "<NONE>" goes to the query as category 0.
    EXPECT_EQ(Arg("AccountsReceivableWorklist", "ContactLogCategoryID1").toInt(), 0);
    EXPECT_EQ(Arg("AccountsReceivableWorklist", "ContactLogDate1").toDate(), QDate(2025, 4, 2));
    EXPECT_EQ(Arg("AccountsReceivableWorklist", "ContactLogDate2").toDate(), QDate(2025, 4, 3));
    EXPECT_EQ(Arg("AccountsReceivableWorklist", "OverdueDays").toInt(), 0);

    // Each category controls only its own date: choosing the second one leaves the first date
    // disabled.
    form.cbxContactLogCategory2->setCurrentIndex(form.cbxContactLogCategory2->findData(2));
    EXPECT_FALSE(form.edtContactLogDate1->isEnabled());
    EXPECT_TRUE(form.edtContactLogDate2->isEnabled());
    // Index 0 is "<All Categories>". It counts as a choice, so its date is enabled.
    form.cbxContactLogCategory1->setCurrentIndex(0);
    EXPECT_TRUE(form.edtContactLogDate1->isEnabled()) << "all categories";
}

TEST_F(ReceivablesOptionsTest, AnOfficeWithoutTheRightKeepsTheReportClosedAndAnotherBringsItsTitle)
{
    // The user signs in at office 2 and holds the rights there. Office 1 is in the list too, but
    // the user has no right to the report in it.
    Host.Resources.SignInWith({{30016, 0x8000}, {30015, 0x8000}}, 2);
    TFakeWorklist form;
    form.DialogShow();
    form.cbxLocation->setEnabled(true);
    form.cbxLocation->setCurrentIndex(form.cbxLocation->findData(1));
    form.UpdatePrintStyle();
    EXPECT_FALSE(form.btnPrint->isEnabled());
    EXPECT_FALSE(form.btnPreview->isEnabled());
    // The missing right shows only in the disabled buttons; choosing such an office must not bring
    // up a message.
    EXPECT_TRUE(Host.Resources.Messages.isEmpty());
    // Going back to the login office must open the report again, so the refusal is not kept from
    // the earlier choice.
    form.cbxLocation->setCurrentIndex(form.cbxLocation->findData(2));
    form.UpdatePrintStyle();
    ASSERT_TRUE(form.Run(1));
    EXPECT_EQ(Host.Resources.CallCount("ReportTitleInfo"), 1) << "the login office adds no title of its own";
}

// "Overdue Days" is a count: typed signs and letters stay out of it.
TEST_F(ReceivablesOptionsTest, OverdueDaysTakeNoSign)
{
    TFakeWorklist form;
    form.DialogShow();
    // The field opens with "0"; without clearing it first the typed digits would join that zero.
    form.edtOverDueDays->clear();
    // Real key events are needed here because setText does not apply the check on typed input. Of
    // "-3x0" the sign and the letter are dropped, which leaves "30".
    QTest::keyClicks(form.edtOverDueDays, QStringLiteral("-3x0"));
    EXPECT_EQ(form.edtOverDueDays->text(), QStringLiteral("30"));
    ASSERT_TRUE(form.Run(1));
    EXPECT_EQ(Arg("AccountsReceivableWorklist", "OverdueDays").toInt(), 30);
}
