// The funding report and its options screen: weeks remaining and renewal
// texts, the parameters of the main, credit-card and export queries with the
// options switched off sent as zero, the export file with and without the
// charges, the filter check boxes and the checks before a run.
#include "../ReportScreenSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Operations/Report.Funding.h"
#include "Modules/Operations/Report.UI.Funding.h"
#include "StringList.h"

#include <QAction>
#include <QCheckBox>
#include <gtest/gtest.h>

namespace FundingReportTestLocal {

using ReportJobSupport::TScriptedResources;

// Test rows are filled by position, so the cells in each row must follow exactly this order.
const QStringList FundingExportFields{"FIRST_NAME",   "LAST_NAME",  "HOME_EMAIL", "WORK_EMAIL",  "INCIDENT_DESC",
                               "PAYOR_NAME",   "TOTAL_AMOUNT", "COST_AMOUNT", "VISITS",    "UNIQUE_DATES",
                               "UNTIL_DATE",   "RENEW_DAY",  "RENEW_MONTH", "RENEW_TYPE", "SERVICE_DATE"};

// Prepares a report with a fixed date, one provider and all payors, divisions and locations. The
// resources are declared ahead of the report that points to them, so they are destroyed after it.
class FundingReport : public ::testing::Test
{
protected:
    TScriptedResources R;
    TKalmoraFundingReport Report;
    void SetUp() override
    {
        // This number comes back as UserID in the parameters of the main query.
        R.Session().UserID = 7;
        R.SetTitleLocationID(1);
        R.GlobalSettings()->SetAllowMultipleSites(true);
        Report.SetResources(&R);
        // A fixed date keeps the expected weeks and the AsOfDate parameter independent of the day
        // the tests run.
        Report.AsOfDate = QDate(2026, 12, 1);
        // -1 selects all payors. The name is stored with its angle brackets, and the PayorDesc
        // parameter shows it without them.
        Report.PayorID = -1;
        Report.PayorName = QStringLiteral("<All Payors>");
        Report.ProviderID = 221;
        Report.ProviderName = QStringLiteral("Adams, Claire");
        Report.DivisionID = -1;
        Report.LocationID = -1;
    }
    // Runs the export and hands back its lines, header first. Each use also checks the returned
    // name.
    QStringList Export()
    {
        TStringList lines;
        EXPECT_EQ(Report.ExportData(lines), QStringLiteral("Funding"));
        return lines.ToQStringList();
    }
    // The result of FindParam is used directly, so the name must be one that the report has.
    QString Param(const char *AName) const { return Report.FindParam(QLatin1String(AName))->Value.toString(); }
};

} // namespace FundingReportTestLocal

using namespace FundingReportTestLocal;

TEST(FundingTexts, WeeksRemainingAndRenewal)
{
    // Days are divided by seven and any remainder counts as a full week in the direction of the
    // sign: 15 days give 3, 1 day gives 1, and -8 days give -2. Exact multiples such as 14 or -7
    // stay as they are.
    const QDate asOf(2026, 12, 1);
    // Whole weeks rounded away from zero.
    const std::pair<int, const char *> weeks[] = {{14, "2"}, {15, "3"}, {-3, "-1"}, {7, "1"}, {8, "2"},
                                                  {1, "1"},  {0, "0"},  {-7, "-1"}, {-8, "-2"}};
    for (const auto &[days, text] : weeks)
        EXPECT_EQ(TKalmoraFundingReport::WeeksRemaining(asOf, asOf.addDays(days)), QLatin1String(text)) << days;
    // Without an end date there is no number to show, so the text is empty and not "0".
    EXPECT_EQ(TKalmoraFundingReport::WeeksRemaining(asOf, QDate()), QString());
    // A yearly renewal needs a real month and day. February 29 is accepted although it is missing
    // in most years, while February 30, day 0 and month 0 give an empty text. A monthly renewal
    // ignores the month, so 2 and 0 both work, and the type "N" gives no text at all.
    struct
    {
        const char *Type;
        int Month, Day;
        const char *Text;
    } renewals[] = {
        {"Y", 2, 29, "Every February and day 29 per year"},
        {"Y", 2, 30, ""},
        {"Y", 3, 0, ""},
        {"Y", 0, 5, ""},
        {"M", 2, 2, "Every 2nd day per month"},
        {"M", 0, 11, "Every 11th day per month"},
        {"M", 0, 1, "Every 1st day per month"},
        {"M", 0, 3, "Every 3rd day per month"},
        {"M", 0, 22, "Every 22th day per month"},
        {"N", 2, 2, ""},
    };
    for (const auto &r : renewals)
        EXPECT_EQ(TKalmoraFundingReport::RenewalText(QLatin1String(r.Type), r.Month, r.Day), QLatin1String(r.Text))
            << r.Type << r.Month << '/' << r.Day;
}

TEST_F(FundingReport, TheQueriesCarryTheirParametersAndSwitchedOffOptionsTravelAsZero)
{
    // The one count filter that is switched on, so its 3 reaches the query, while the 4 units
    // below are replaced by 0.
    Report.ShowRemainingVisits = true;
    Report.RemainingVisits = 3;
    Report.FundingFromAmount = Currency(100); // switched off: sent as 0
    Report.RemainingUnits = 4;                // switched off
    Report.ApplyApptDates = false;             // its dates travel as they are
    Report.ApptDateFrom = QDate(2026, 11, 1);
    Report.ShowCreditCardExpireRange = true;
    // Month and year are kept as text and joined to a year-month number for the query: "11" and
    // "2024" become 202411, and "2" and "2025" become 202502 with the month padded. The
    // description uses the text as it is, hence "2/2025".
    Report.ExpireMonthFrom = QStringLiteral("11");
    Report.ExpireYearFrom = QStringLiteral("2024");
    Report.ExpireMonthTo = QStringLiteral("2");
    Report.ExpireYearTo = QStringLiteral("2025");
    ASSERT_TRUE(Report.PrepareDatasets(0));
    // Last() gives the latest request of that name, so it has to be read again after each further
    // run.
    const auto *main = R.Last(QStringLiteral("Funding"));
    ASSERT_TRUE(main);
    EXPECT_EQ(main->Service, QStringLiteral("SERVICE_REPORT"));
    // Names, values and order are all compared, 30 pairs in total. ApptDateTo and ShowFinancials
    // are not set in this test, so today's date and Y are the report's own defaults. The unset
    // ending and renewing dates travel as empty text, not as zero.
    EXPECT_EQ(TScriptedResources::Pairs(*main),
              (QStringList{"AsOfDate=2026-12-01", "ApprovalStatusCode=**", "PayorID=-1", "ShowAdjusterInfo=N",
                           "ShowFundingAmount=N", "FundingFromAmount=0", "FundingToAmount=0", "ShowRemainingVisits=Y",
                           "RemainingVisits=3", "ShowRemainingUnits=N", "RemainingUnits=0", "ShowEndingDate=N",
                           "EndingDateFrom=", "EndingDateTo=", "ShowRenewingDate=N", "RenewingDateFrom=",
                           "RenewingDateTo=", "ApplyApptDates=N", "ApptDateFrom=2026-11-01",
                           "ApptDateTo=" + QDate::currentDate().toString(Qt::ISODate), "ShowDeductibleAmount=N",
                           "DeductibleAmount=0", "ShowIncidentPhysician=N", "ShowDiagnosisInfo=N", "ShowFinancials=Y",
                           "ProviderID=221", "DivisionID=-1", "LocationID=-1", "ActionID=30130", "UserID=7"}));
    const auto *cards = R.Last(QStringLiteral("FeeListingCreditCard"));
    ASSERT_TRUE(cards);
    EXPECT_EQ(TScriptedResources::Pairs(*cards), (QStringList{"ExpireFrom=202411", "ExpireTo=202502"}));
    EXPECT_EQ(Param("CreditCardExpireDesc"), QStringLiteral("Credit cards expiring between 11/2024 and 2/2025"));
    EXPECT_EQ(Param("ProviderDesc"), QStringLiteral("Provider: Adams, Claire"));
    // The brackets of "<All Payors>" are gone here, and the code "**" is spelled out as all
    // statuses in the next check.
    EXPECT_EQ(Param("PayorDesc"), QStringLiteral("All Payors"));
    EXPECT_EQ(Param("ApprovalStatusDesc"), QStringLiteral("All Approval Status"));
    // With the ending date filter off the description is empty, so nothing about it is printed.
    EXPECT_EQ(Param("CoverageEndingDates"), QString());
    EXPECT_EQ(Param("EndingDate"), QString());

    // The export leaves out the detail switches.
    Export();
    // The export uses a query of its own, so the parameters of the main query checked above say
    // nothing about this one.
    const auto *exp = R.Last(QStringLiteral("FundingExp"));
    ASSERT_TRUE(exp);
    // Three fewer than the 30 of the main query. The two checks below name two of those left out.
    EXPECT_EQ(exp->Params.size(), 27);
    EXPECT_FALSE(exp->Params.contains(QStringLiteral("ShowAdjusterInfo")));
    EXPECT_FALSE(exp->Params.contains(QStringLiteral("ShowIncidentPhysician")));

    // Without the range the cards travel as 0 and have no description.
    Report.ShowCreditCardExpireRange = false;
    Report.ShowEndingDate = true;
    Report.EndingDateFrom = QDate(2026, 12, 1);
    Report.EndingDateTo = QDate(2026, 12, 31);
    // The second run on the same report also shows that the card description of the first run is
    // replaced by an empty one and does not linger.
    ASSERT_TRUE(Report.PrepareDatasets(0));
    EXPECT_EQ(TScriptedResources::Pairs(*R.Last(QStringLiteral("FeeListingCreditCard"))),
              (QStringList{"ExpireFrom=0", "ExpireTo=0"}));
    EXPECT_EQ(Param("CreditCardExpireDesc"), QString());
    EXPECT_EQ(Param("CoverageEndingDates"),
              QStringLiteral("Coverage ending date from 12/1/2026 to 12/31/2026"));
}

TEST_F(FundingReport, TheExportWritesFifteenColumnsOrSixteenWithTheCharges)
{
    // 15 days is just over two weeks, so the "Weeks Remaining" column must read 3.
    const QDate until = Report.AsOfDate.addDays(15);
    // The handler builds a new table for each request, so the second export below reads the same
    // rows from the start again.
    R.DataSets.insert(QStringLiteral("FundingExp"), [until] {
        return TScriptedResources::Table(
            FundingExportFields,
            {{"Lucie", "Moreau", "lucie@example.test", "", "Ankle sprain", "Orchard \"Benefit\" Trust", "900",
              "337.5", "10", "4", until.toString(QStringLiteral("M/d/yyyy")), "15", "0", "M", "11/1/2026"},
             {"Bao", "Tran", "", "", "Tennis elbow, left", "", "0", "0", "0", "0", "", "29", "2", "Y", ""}});
    });
    const QStringList lines = Export();
    ASSERT_EQ(lines.size(), 3);
    // Headings with a blank in them are quoted, while single words such as Payor, Visits and
    // Charges are not.
    EXPECT_EQ(lines[0], QStringLiteral("\"Patient First Name\",\"Patient Last Name\",\"Home Email\",\"Work Email\","
                                       "\"Incident Description\",Payor,\"Total Auth $\",\"Total Remain $\","
                                       "\"Total Auth Visits\",\"Total Remain Visits\",\"Covered Until\","
                                       "\"Weeks Remaining\",\"Coverage Renewal\",\"First Service Date\",Visits,Charges"));
    // The remaining values are derived: 900 less 337.5 leaves 562.5, and 10 visits less 4 used
    // leave 6. Quotes inside the payor's name are doubled as CSV requires. The last two columns
    // are numbers and stay unquoted.
    EXPECT_EQ(lines[1], "\"Lucie\",\"Moreau\",\"lucie@example.test\",\"\",\"Ankle sprain\",\"Orchard \"\"Benefit\"\" "
                        "Trust\",\"900\",\"562.5\",\"10\",\"6\",\"" +
                            until.toString(QStringLiteral("M/d/yyyy")) +
                            "\",\"3\",\"Every 15th day per month\",\"11/1/2026\",4,337.5");
    // Authorised totals of zero are written as empty text, and so are the remainders that depend
    // on them, while the plain visit and charge columns still show 0. The comma in "Tennis elbow,
    // left" stays within its quotes.
    EXPECT_EQ(lines[2], QStringLiteral("\"Bao\",\"Tran\",\"\",\"\",\"Tennis elbow, left\",\"\",\"\",\"\",\"\",\"\",\"\","
                                       "\"\",\"Every February and day 29 per year\",\"\",0,0"));
    // Financial data was on until here, which gave sixteen columns. Switching it off drops Charges
    // from the header and 337.5 from the row, so that both end with the visits.
    Report.ShowFinancials = false;
    const QStringList without = Export();
    EXPECT_TRUE(without[0].endsWith(QStringLiteral(",Visits"))) << without[0].toStdString();
    EXPECT_TRUE(without[1].endsWith(QStringLiteral("\"11/1/2026\",4"))) << without[1].toStdString();
}

// Without the financial data the server sends no used amount (Null): the
// remaining amount is not known, so it is not shown as the whole authorisation.
TEST_F(FundingReport, WithoutFinancialDataTheRemainingAmountStaysEmpty)
{
    R.DataSets.insert(QStringLiteral("FundingExp"), [] {
        TDataSet *t = TScriptedResources::Table(FundingExportFields, {{"Lucie", "Moreau", "", "", "Ankle sprain", "Orchard",
                                                                       "900", "", "10", "4", "", "15", "0", "M", ""}});
        // The table is filled from strings, so the field is cleared explicitly to make it Null and
        // not merely an empty entry. A dataset accepts the change only between Edit and Post.
        t->Edit();
        t->FieldByName(QStringLiteral("COST_AMOUNT"))->Clear();
        t->Post();
        return t;
    });
    Report.ShowFinancials = false;
    const QStringList lines = Export();
    ASSERT_EQ(lines.size(), 2);
    // The middle value is the remaining amount. Treating Null as zero would put 900 there.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"900\",\"\",\"10\""))) << lines[1].toStdString();
}

// ---------------------------------------------------------------- the options screen

namespace FundingReportTestLocal {

// Opens the options screen as a signed-in user, with the server's lists scripted. The tests of the
// screen all start from Open().
class FundingScreen : public TReportScreenTest
{
protected:
    // A right is written as office, dot, action: the default allows action 30130, the ActionID
    // sent with the main query, at office 2 only. The location check in the tests below depends on
    // this.
    TKalmoraFundingReportModuleForm *Open(const QStringList &ARights = {QStringLiteral("2.30130")})
    {
        SignIn({}, ARights);
        // The answers must be in place before Show(), since the screen asks for its lists while it
        // opens. Each entry is the shown name, "=", and the value.
        Host.Resources.Answer(QStringLiteral("Providers"), QStringLiteral("Adams, Claire=221"));
        Host.Resources.Answer(QStringLiteral("Contact"), QStringLiteral("Orchard Benefit Trust=3520"));
        Host.Resources.Answer(QStringLiteral("Description"), QStringLiteral("West Clinic=3500"));
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1\r\nRiverside=2"));
        // The same module name is needed later to close the screen again.
        return Show<TKalmoraFundingReportModuleForm>(QStringLiteral("M_409"));
    }
};

} // namespace FundingReportTestLocal

TEST_F(FundingScreen, OpensWithItsListsAndFiltersSwitchTheirEdits)
{
    TKalmoraFundingReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Funding Report Options"));
    EXPECT_EQ(form->edtAsOfDate->AsDate(), QDate::currentDate());
    // The status list starts on "**", the code that the report describes as all statuses.
    EXPECT_EQ(form->cbxApprovalStatus->AsValue(), QStringLiteral("**"));
    EXPECT_EQ(form->cbxApprovalStatus->Items()->Count(), 6);
    // Checks what the screen asked for, as the scripted answer alone would not reveal wrong
    // arguments.
    EXPECT_EQ(Host.Resources.CallsOf(QStringLiteral("Contact")).front().Args, QVariantList{"PA"});
    EXPECT_EQ(Host.Resources.CallsOf(QStringLiteral("Description")).front().Args, (QVariantList{"DIVISION", -1}));
    // The server sent only the second entry. The screen puts the entry for all payors, with the
    // value -1, in front of it.
    EXPECT_EQ(form->cbxPayor->Items()->ToQStringList(), (QStringList{"<All Payors>=-1", "Orchard Benefit Trust=3520"}));
    EXPECT_EQ(form->cbxDivision->AsInteger(), -1);
    // The shown month is padded but its value is not. Choosing a month by value therefore takes
    // "2" and not "02".
    EXPECT_EQ(form->cbxExpireMonthFrom->Items()->Strings(0), QStringLiteral("01=1"));
    EXPECT_EQ(form->edtRemainingVisits->AsValue(), QStringLiteral("1"));
    EXPECT_TRUE(form->chkShowFinancials->isChecked());

    // The edits of a filter are usable only while its check box is set, and one box controls both
    // ends of the range.
    EXPECT_FALSE(form->edtFundingFromAmount->isEnabled());
    form->chkFundingAmount->setChecked(true);
    EXPECT_TRUE(form->edtFundingFromAmount->isEnabled());
    EXPECT_TRUE(form->edtFundingToAmount->isEnabled());
    // A value is entered first so that the check after unticking can tell an emptied edit from one
    // that was never filled.
    form->edtFundingToAmount->SetAsValue(QStringLiteral("50"));
    form->chkFundingAmount->setChecked(false);
    EXPECT_FALSE(form->edtFundingToAmount->isEnabled());
    EXPECT_EQ(form->edtFundingToAmount->AsValue(), QString()) << "clearing empties the edits";
    form->chkCreditCardExpireRange->setChecked(true);
    EXPECT_TRUE(form->cbxExpireMonthTo->isEnabled());
    EXPECT_TRUE(form->edtExpireYearTo->isEnabled());
}

TEST_F(FundingScreen, ChecksStopARunWithTheirHint)
{
    const QDate today = QDate::currentDate();
    // Each case spoils a single setting of a freshly opened screen and names the hint and the
    // control that must receive it. For a list, index -1 means that nothing is chosen, which is an
    // error, unlike the entry for all with the value -1. The last case picks office 1, for which
    // the user has no right.
    struct
    {
        std::function<void(TKalmoraFundingReportModuleForm *)> Change;
        const char *Hint;
        const char *Control;
    } cases[] = {
        {[](auto *f) { f->edtAsOfDate->SetAsValue(QString()); }, "Date is missing.", "edtAsOfDate"},
        {[](auto *f) {
             // The box is ticked first, because ticking and unticking control the state of the
             // edits. A range from 100 to 50 is then refused at its upper end.
             f->chkFundingAmount->setChecked(true);
             f->edtFundingFromAmount->SetAsValue(QStringLiteral("100"));
             f->edtFundingToAmount->SetAsValue(QStringLiteral("50"));
         },
         "Funding amount range is invalid.", "edtFundingToAmount"},
        {[](auto *f) {
             f->chkApplyApptDates->setChecked(true);
             f->edtApptDateFrom->SetAsValue(QString());
         },
         "Appointment start date is missing.", "edtApptDateFrom"},
        {[](auto *f) {
             f->chkEndingDate->setChecked(true);
             f->edtEndingDateTo->SetAsValue(QString());
         },
         "Ending end date is missing.", "edtEndingDateTo"},
        {[today](auto *f) {
             // The range runs from today back to yesterday. Here the hint belongs to the first
             // date, while the amount range points to its second edit.
             f->chkRenewingDate->setChecked(true);
             f->edtRenewingDateFrom->SetAsDate(today);
             f->edtRenewingDateTo->SetAsDate(today.addDays(-1));
         },
         "Renewing date range is invalid.", "edtRenewingDateFrom"},
        {[](auto *f) { f->cbxPayor->SetItemIndex(-1); }, "Payor is missing.", "cbxPayor"},
        {[](auto *f) { f->cbxDivision->SetItemIndex(-1); }, "Division is missing.", "cbxDivision"},
        {[](auto *f) { f->cbxLocation->SetAsInteger(1); },
         "You are not allowed to access Funding report at this location.", "cbxLocation"},
    };
    for (const auto &c : cases) {
        TKalmoraFundingReportModuleForm *form = Open();
        ASSERT_TRUE(form);
        c.Change(form);
        // Moves away from the first page so that the later check on page 0 proves that a failed
        // check brings the user back to it.
        form->pgcOptions->SetActivePageIndex(1);
        form->actPreview->trigger();
        EXPECT_EQ(form->LastHint(), QLatin1String(c.Hint));
        // The control is dereferenced in the next line, so a hint without one ends the test here.
        ASSERT_TRUE(form->LastHintControl()) << c.Hint;
        EXPECT_EQ(form->LastHintControl()->objectName(), QLatin1String(c.Control)) << c.Hint;
        EXPECT_EQ(form->pgcOptions->ActivePageIndex(), 0) << c.Hint;
        // A refused run must not have sent the main query.
        EXPECT_FALSE(Report->Last(QStringLiteral("Funding"))) << c.Hint;
        // Closing the screen lets the next Open() start without the setting this case has spoiled.
        Host.Manager->CloseModule(QStringLiteral("M_409"));
    }
    // Equal dates pass; the chosen office with its right passes.
    TKalmoraFundingReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    // The range check refuses only an end before its start, so a range of a single day is valid.
    form->chkRenewingDate->setChecked(true);
    form->edtRenewingDateFrom->SetAsDate(today);
    form->edtRenewingDateTo->SetAsDate(today);
    // Office 2 is the one named in the default right, so the location check that failed for office
    // 1 lets this one through.
    form->cbxLocation->SetAsInteger(2);
    EXPECT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview)) << form->LastHint().toStdString();
}

TEST_F(FundingScreen, TheOptionsReachTheReport)
{
    TKalmoraFundingReportModuleForm *form = Open();
    ASSERT_TRUE(form);
    form->chkCreditCardExpireRange->setChecked(true);
    form->cbxExpireMonthFrom->SetAsValue(QStringLiteral("11"));
    form->edtExpireYearFrom->SetAsValue(QStringLiteral("2024"));
    // Chosen by its unpadded value, which is why the description below reads "2/2025" while the
    // number for the query is 202502.
    form->cbxExpireMonthTo->SetAsValue(QStringLiteral("2"));
    form->edtExpireYearTo->SetAsValue(QStringLiteral("2025"));
    // Chosen by number only. The name checked below has to be taken from the scripted contact
    // list.
    form->cbxPayor->SetAsInteger(3520);
    form->cbxApprovalStatus->SetAsValue(QStringLiteral("OK"));
    form->chkRemainingVisits->setChecked(true);
    form->edtRemainingVisits->SetAsValue(QStringLiteral("5"));
    // Fills the report's fields from the screen without starting a run, so they can be read
    // directly afterwards.
    ASSERT_TRUE(form->ApplyOptions(form->MainReport(), rsPreview));
    // The cast is unchecked and relies on this screen's main report being the funding report.
    auto *report = static_cast<TKalmoraFundingReport *>(form->MainReport());
    EXPECT_EQ(report->ExpireFrom(), 202411);
    EXPECT_EQ(report->ExpireTo(), 202502);
    EXPECT_EQ(report->CreditCardExpireDesc(), QStringLiteral("Credit cards expiring between 11/2024 and 2/2025"));
    EXPECT_EQ(report->PayorID, 3520);
    EXPECT_EQ(report->PayorName, QStringLiteral("Orchard Benefit Trust"));
    EXPECT_EQ(report->ApprovalStatusCode, QStringLiteral("OK"));
    // The name comes from the screen's own status list, as the test sets only the code.
    EXPECT_EQ(report->ApprovalStatusName, QStringLiteral("Preapproved as of"));
    EXPECT_TRUE(report->ShowRemainingVisits);
    EXPECT_EQ(report->RemainingVisits, 5);
    // The division was not touched, so the screen's starting choice for all divisions is passed
    // on, brackets included.
    EXPECT_EQ(report->DivisionName, QStringLiteral("<All Divisions>"));
    EXPECT_EQ(report->LocationID, 2) << "the login office";
    EXPECT_EQ(report->LocationName, QStringLiteral("Riverside"));
}
