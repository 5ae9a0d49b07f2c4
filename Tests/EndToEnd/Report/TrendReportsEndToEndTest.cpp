// The revenue and referral trends against the development server: the
// month columns and filters of their handlers, and both reports opened from
// the Reports menu over the demo year, previewed and read back from the PDF.
#include "DB.h"
#include "Classic/KalmoraPayorRevenueTrendReport.h"
#include "Classic/KalmoraReferralTrendReport.h"
#include "Classic/KalmoraRevenueTrendReport.h"
#include "Classic/Report.ClassicOptions.h"
#include "ReportEndToEndSupport.h"
#include "ReportPages.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>

namespace TrendReportsEndToEndTestLocal {

// Fixture for trend reports whose figures must be known exactly. It adds one fee with four charges
// and three payment lines to the server's data. Tests then ask a handler for that fee or its payor
// and compare the answer with fixed strings built by Months. The preview tests drive the real
// option screens instead and read the text of the PDF that the preview leaves behind.
class TrendReports : public TReportPreviewEndToEnd
{
protected:
    // The base set-up comes first because the inserts need its Server, and the sign-in comes last,
    // so the client starts with the rows already there. A fatal failure while signing in ends
    // SetUp, and the test body is then not run.
    void SetUp() override
    {
        TReportPreviewEndToEnd::SetUp();
        // A fee of the test's own, charged in the first, second and last month of the window from March 2025 and after it.
        Server.Exec(QStringLiteral("INSERT INTO FEE (ID, CODE, DESCRIPTION, LEDGERACCOUNT_ID, FEE_TYPEID, RATE, IS_PRODUCT, "
                                   "DELETED) VALUES (3795, '97750', 'Functional test', 1, 2, 50, 'N', 'N')"));
        // In a window from 1 March 2025 to 28 February 2026, March is month 1, April month 2 and
        // February month 12, so the first three charges land in columns 1, 2 and 12. The fourth
        // lies one day past the end and must not show up. Only the March charge belongs to
        // location 1, which lets a location filter remove exactly one column.
        const struct
        {
            int ID, Location;
            const char *Day, *Amount;
        } charges[] = {{3795, 1, "2025-03-05", "50"}, {3796, 2, "2025-04-10", "70"}, {3797, 2, "2026-02-27", "30"},
                       {3798, 2, "2026-03-01", "90"}};
        // Each charge's ID is used again as the ID of its TRANSACTION_FEE row, and the payments
        // below refer to the fees by these numbers. Change one and the other must follow.
        for (const auto &c : charges) {
            Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                                       "PROVIDER_ID, SERVICELOCATION_ID, VISITS, QUANTITY, UNITS, AMOUNT, CHARGED, "
                                       "CREATED_BY) VALUES (?, 3700, ?, 3795, 'Functional test', 221, ?, 1, 1, 1, ?, ?, 1)"),
                        {c.ID, QString::fromLatin1(c.Day), c.Location, QString::fromLatin1(c.Amount),
                         QString::fromLatin1(c.Amount)});
            // The payor of the test pays the charges.
            Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS, "
                                       "POSTED) VALUES (?, ?, 70902, ?, 1, 1, 'Y')"),
                        {c.ID, c.ID, QString::fromLatin1(c.Amount)});
        }
        // A cheque in April 2025 pays the March charge and $40 of the April one; a write-off takes $10 more.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, PARTY_ID, INCIDENT_ID, LOCATION_ID, "
                                   "PAYMENT_DATE, PAYMENTMETHOD_ID, AMOUNT, WRITE_OFF, COMMITTED) VALUES (3795, 3700, 70902, "
                                   "3700, 2, '2025-04-20', 1, 90, 'N', 'Y'), (3796, 3700, 70902, 3700, 2, '2025-04-21', 1, 10, "
                                   "'Y', 'Y')"));
        // The cheque's 90 is split 50 and 40 over fees 3795 and 3796, and the write-off's 10 goes
        // to fee 3796. The payor trend expects 90 without adjustments, 100 with them and a third
        // of 100 per fee paid, so these amounts and the number of rows are tied to that test.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (ID, PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT) VALUES (3795, 3795, "
                                   "3795, 50), (3796, 3795, 3796, 40), (3797, 3796, 3796, 10)"));
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // The month columns with a value of the rows whose AKey column is AName, as "month:value".
    QStringList Months(const QString &AFunc, const QString &AKey, const QString &AName, const QStringList &ANames,
                       const QVariantList &AValues)
    {
        // The caller owns the data set that OpenQuery returns, so it is held in a smart pointer
        // and freed on each way out.
        std::unique_ptr<TDataSet> ds(Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), AFunc, ANames, AValues));
        QStringList months;
        // A missing answer gets a text of its own. An empty list would equal the expectation of
        // the cases where a filter leaves nothing, and a failed call would pass as a good one.
        if (!ds)
            return {QStringLiteral("no answer")};
        // Reading goes on after a match, so a name that comes back in two rows adds its months
        // twice and fails the comparison.
        for (ds->First(); !ds->Eof(); ds->Next()) {
            if (ds->FieldByName(AKey)->AsString() != AName)
                continue;
            // The columns count from the start of the window, not from January: with a March
            // start, MONTH1 is March and MONTH12 the February after.
            for (int m = 1; m <= 12; ++m) {
                const Currency v = ds->FieldByName(QStringLiteral("MONTH%1").arg(m))->AsCurrency();
                // Zero months are left out, so a row full of zeros and a row that is absent both
                // give an empty list.
                if (!v.IsZero())
                    months << QStringLiteral("%1:%2").arg(m).arg(v.ToString());
            }
        }
        return months;
    }
};

} // namespace TrendReportsEndToEndTestLocal

using TrendReports = TrendReportsEndToEndTestLocal::TrendReports;

// Runs the handler once without a filter and then with one filter at a time, so a wrong figure
// points at a single filter.
TEST_F(TrendReports, TheRevenueTrendSumsEachMonthOfTheWindowWithEveryFilter)
{
    // Names and values are parallel lists. A case appends its own to both, so they must stay equal
    // in length and order.
    const QStringList head{QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ActionID")};
    const QVariantList window{QDate(2025, 3, 1), QDate(2026, 2, 28), 30140};
    // The north office loses only the 50 of March, which was charged at location 1. With
    // ShowDataType 2 the same months hold counts in place of money, one charge each. The filters
    // for another service, fee type or provider name values that differ from the seeded 3795, 2
    // and 221, so nothing may remain.
    const struct
    {
        const char *Case;
        QStringList Names;
        QVariantList Values;
        QStringList Expected;
    } cases[] = {
        {"every office", {}, {}, {QStringLiteral("1:50"), QStringLiteral("2:70"), QStringLiteral("12:30")}},
        {"the north office", {QStringLiteral("LocationID")}, {2}, {QStringLiteral("2:70"), QStringLiteral("12:30")}},
        {"treatments", {QStringLiteral("ShowDataType")}, {2}, {QStringLiteral("1:1"), QStringLiteral("2:1"), QStringLiteral("12:1")}},
        {"its service", {QStringLiteral("ServiceID")}, {3795}, {QStringLiteral("1:50"), QStringLiteral("2:70"), QStringLiteral("12:30")}},
        {"another service", {QStringLiteral("ServiceID")}, {1}, {}},
        {"another fee type", {QStringLiteral("FeeTypeID")}, {1}, {}},
        {"another provider", {QStringLiteral("ProviderID")}, {222}, {}},
        {"another division", {QStringLiteral("DivisionID")}, {3}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Months(QStringLiteral("RevenueTrend"), QStringLiteral("FEE_CODE"), QStringLiteral("97750"), head + c.Names,
                         window + c.Values),
                  c.Expected)
            << c.Case;
    // A product counts only when products are asked for.
    Server.Exec(QStringLiteral("UPDATE FEE SET IS_PRODUCT = 'Y' WHERE ID = 3795"));
    // The fee becomes a product only after the loop, because the cases above expect it to count
    // without asking for products. With "N" the row must vanish or hold zeros; a call without an
    // answer would fail here too, since its list is not empty.
    EXPECT_TRUE(Months(QStringLiteral("RevenueTrend"), QStringLiteral("FEE_CODE"), QStringLiteral("97750"),
                       head + QStringList{QStringLiteral("IncludeProducts")}, window + QVariantList{QStringLiteral("N")})
                    .isEmpty());
    // With "Y" the three charged months are back. Only their number is compared here, as the
    // amounts were checked above.
    EXPECT_EQ(Months(QStringLiteral("RevenueTrend"), QStringLiteral("FEE_CODE"), QStringLiteral("97750"),
                     head + QStringList{QStringLiteral("IncludeProducts")}, window + QVariantList{QStringLiteral("Y")})
                  .size(),
              3);
}

// Follows two referral sources through each filter, so a case shows both what the filter keeps and
// what it drops.
TEST_F(TrendReports, TheReferralTrendCountsReferralsBySourceKind)
{
    // The window covers the twelve full months before the current one. On 15 June 2025 it would
    // run from 1 June 2024 to 31 May 2025. It moves with the clock while the expected columns are
    // fixed, so the referrals behind them have to move along with it.
    const QDate start = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-12);
    const QStringList head{QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ActionID")};
    const QVariantList window{start, start.addYears(1).addDays(-1), 30150};
    const QString ortiz = QStringLiteral("Ortiz, Lena"), westside = QStringLiteral("Westside Fitness");
    // The category cases send CategoryType and PhysicianTypeID together. By assessment date both
    // sources move one column to the right, from 1 to 2 and from 2 to 3, which shows that DateType
    // picks the date that is counted.
    const struct
    {
        const char *Case;
        QStringList Names;
        QVariantList Values;
        QStringList Ortiz, Westside;
    } cases[] = {
        {"every kind", {}, {}, {QStringLiteral("1:1")}, {QStringLiteral("2:1")}},
        {"all but physicians", {QStringLiteral("CategoryType"), QStringLiteral("PhysicianTypeID")}, {QStringLiteral("**"), 2}, {}, {QStringLiteral("2:1")}},
        {"physicians", {QStringLiteral("CategoryType"), QStringLiteral("PhysicianTypeID")}, {QStringLiteral("DR"), 1}, {QStringLiteral("1:1")}, {}},
        {"other contacts", {QStringLiteral("CategoryType"), QStringLiteral("PhysicianTypeID")}, {QStringLiteral("XX"), -1}, {}, {QStringLiteral("2:1")}},
        {"by contact date", {QStringLiteral("DateType")}, {2}, {QStringLiteral("1:1")}, {QStringLiteral("2:1")}},
        {"by assessment date", {QStringLiteral("DateType")}, {3}, {QStringLiteral("2:1")}, {QStringLiteral("3:1")}},
        {"the north office", {QStringLiteral("LocationID")}, {2}, {}, {QStringLiteral("2:1")}},
        {"another division", {QStringLiteral("DivisionID")}, {3}, {}, {}},
        {"the fitness club's contact category", {QStringLiteral("CategoryType"), QStringLiteral("PhysicianTypeID")}, {QStringLiteral("C3799"), -1}, {}, {QStringLiteral("2:1")}},
        {"another contact category", {QStringLiteral("CategoryType"), QStringLiteral("PhysicianTypeID")}, {QStringLiteral("C3798"), -1}, {}, {}},
    };
    // The club's contact category, as "ReferralCategories" offers it ("C" and its ID).
    Server.Exec(QStringLiteral("UPDATE CONTACT SET CONTACTCATEGORY_ID = 3799 WHERE COMPANY_NAME = 'Westside Fitness'"));
    // The club has its category before the first case runs, so the earlier cases also prove that
    // having one does not take it out of "every kind" or "other contacts".
    for (const auto &c : cases) {
        EXPECT_EQ(Months(QStringLiteral("ReferralTrend"), QStringLiteral("REFERRALSOURCE"), ortiz, head + c.Names,
                         window + c.Values),
                  c.Ortiz)
            << c.Case;
        EXPECT_EQ(Months(QStringLiteral("ReferralTrend"), QStringLiteral("REFERRALSOURCE"), westside, head + c.Names,
                         window + c.Values),
                  c.Westside)
            << c.Case;
    }
    // The lookup is checked for one piece of its text only, so other categories in the answer do
    // not matter.
    EXPECT_TRUE(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ReferralCategories"), {})
                    .toString()
                    .contains(QStringLiteral("=~DR")));
}

TEST_F(TrendReports, AUserPreviewsBothTrendsOfTheDemoYearFromTheReportsMenu)
{
    const QDate start = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-12);
    auto *revenue = OpenFromMenu<TKalmoraRevenueTrendReportForm>("M_413", "REPORTS", "Operations", "Revenue Trend Report...");
    ASSERT_TRUE(revenue);
    Manager->ActiveModule()->Update();
    // The month is found by the number stored with the item, not by its position. If no item holds
    // it, findData gives -1 and the box ends up with no selection.
    revenue->cbxMonth->setCurrentIndex(revenue->cbxMonth->findData(start.month()));
    revenue->edtYear->setText(QString::number(start.year()));
    revenue->cbxLocation->setCurrentIndex(0); // all offices
    ASSERT_TRUE(revenue->actPreview->isEnabled());
    revenue->actPreview->trigger();
    // One preview must have been recorded, and no other. The assertion stops the test before it
    // reads a PDF that was not written.
    ASSERT_EQ(Modes, QList<int>{2});
    QString text = ReportPdfText(PreviewPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Revenue Trend"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("97112")));
    // The first column's title is a short month and a two-digit year, such as "Mar 25" for March
    // 2025. The C locale keeps the expected name English whatever the machine's language.
    EXPECT_TRUE(text.contains(QLocale::c().monthName(start.month(), QLocale::ShortFormat) + u' ' +
                              QString::number(start.year() % 100)));
    Manager->ActiveModule()->Close();

    auto *referral =
        OpenFromMenu<TKalmoraReferralTrendReportForm>("M_417", "REPORTS", "Marketing", "Referral Trend Report...");
    ASSERT_TRUE(referral);
    Manager->ActiveModule()->Update();
    referral->cbxMonth->setCurrentIndex(referral->cbxMonth->findData(start.month()));
    referral->edtYear->setText(QString::number(start.year()));
    referral->cbxLocation->setCurrentIndex(0);
    referral->actPreview->trigger();
    // Modes keeps growing through the test, so the second preview makes it two entries long.
    ASSERT_EQ(Modes.size(), 2);
    text = ReportPdfText(PreviewPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Referral Trend"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ortiz, Lena")));
    EXPECT_TRUE(text.contains(QStringLiteral("Westside Fitness")));
    EXPECT_TRUE(text.contains(QStringLiteral("Physicians")));
    // Messages gather in Shown during the whole test, so this one check at the end covers both
    // reports.
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
}

TEST_F(TrendReports, ThePayorRevenueTrendShowsRevenueVisitsAndCollectionsPerPayor)
{
    const QStringList head{QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ActionID"),
                           QStringLiteral("ServiceID"), QStringLiteral("DetailBy")};
    // Limiting the handler to service 3795 keeps the payor's other revenue out of the sums.
    const QVariantList window{QDate(2025, 3, 1), QDate(2026, 2, 28), 30250, 3795};
    // Collections count in the month of the payment, not of the charge: the cheque of 20 April
    // covers the March charge too, yet all 90 stands in column 2. Adjustments add the write-off's
    // 10. The last case is that 100 divided by the three payment lines, 33.3333; dividing by the
    // two fees paid would give 50.
    const struct
    {
        const char *Case;
        int DetailBy;
        QStringList Expected;
    } cases[] = {
        {"revenue", 1, {QStringLiteral("1:50"), QStringLiteral("2:70"), QStringLiteral("12:30")}},
        {"visits", 0, {QStringLiteral("1:1"), QStringLiteral("2:1"), QStringLiteral("12:1")}},
        {"collections without adjustments", 2, {QStringLiteral("2:90")}},
        {"collections with adjustments", 3, {QStringLiteral("2:100")}},
        {"collections per fee paid", -3, {QStringLiteral("2:33.3333")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Months(QStringLiteral("PayorRevenueTrend"), QStringLiteral("PAYOR_NAME"), QStringLiteral("Northwind Mutual"),
                         head, window + QVariantList{c.DetailBy}),
                  c.Expected)
            << c.Case;

    auto *form = OpenFromMenu<TKalmoraPayorRevenueTrendReportForm>("M_411", "REPORTS", "Operations", "Payor Revenue Trend...");
    ASSERT_TRUE(form);
    Manager->ActiveModule()->Update();
    // The screen is set to the same March 2025 start as the handler calls above, so the first
    // month title is known to be "Mar 25".
    form->cbxMonth->setCurrentIndex(form->cbxMonth->findData(3));
    form->edtYear->setText(QStringLiteral("2025"));
    form->cbxLocation->setCurrentIndex(0);
    form->actPreview->trigger();
    ASSERT_EQ(Modes, QList<int>{2});
    const QString text = ReportPdfText(PreviewPdf);
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Payor Revenue Trend"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Northwind Mutual")));
    EXPECT_TRUE(text.contains(QStringLiteral("Mar 25")));
}

// The date range version of the screen sends the range as one: the server
// answers no month columns and the printed report shows the range's total
// under no month titles (the monthly version shows them).
TEST_F(TrendReports, ThePayorRevenueTrendsDateRangeVersionPrintsTheRangesTotalOnly)
{
    auto *form = OpenFromMenu<TKalmoraPayorRevenueTrendReportForm>("M_411", "REPORTS", "Operations", "Payor Revenue Trend...");
    ASSERT_TRUE(form);
    Manager->ActiveModule()->Update();
    form->cbxMonth->setCurrentIndex(form->cbxMonth->findData(3));
    form->edtYear->setText(QStringLiteral("2025"));
    form->cbxLocation->setCurrentIndex(0);
    // The service is matched by the ID kept as item data. Without this choice the total could
    // include the payor's other services and would not be the 150 expected below.
    for (int i = 0; i < form->cbxService->count(); ++i)
        if (form->cbxService->itemData(i).toString() == QLatin1String("3795"))
            form->cbxService->setCurrentIndex(i);
    // A click is used because setChecked would not emit the button's clicked signal, which a
    // screen may rely on to switch versions.
    form->rbxDateRangeVersion->click();
    form->edtStartDate->setText(KalmoraClassicOptions::DateText(QDate(2025, 3, 1)));
    form->edtEndDate->setText(KalmoraClassicOptions::DateText(QDate(2026, 2, 28)));
    ASSERT_TRUE(form->actPreview->isEnabled());
    // Pictures are saved only when this variable names a folder; a normal run skips both blocks.
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("payor-revenue-trend-options.png")));
    form->actPreview->trigger();
    ASSERT_EQ(Modes, QList<int>{2});
    const QString text = ReportPdfText(PreviewPdf);
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       QStringLiteral("-singlefile"), PreviewPdf,
                                                       QDir(shots).filePath(QStringLiteral("payor-revenue-trend-preview"))});
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Service: "))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Mar 25"))) << "no month titles: " << text.toStdString();
    // The total is 50 + 70 + 30 = 150; the 90 of 1 March 2026 lies outside the range. Collapsing
    // the spaces makes the comparison independent of the column layout, and comparing the whole
    // line proves that no month figures stand beside the total.
    for (const QString &line : text.split(u'\n')) {
        if (line.contains(QStringLiteral("Northwind Mutual"))) {
            EXPECT_EQ(line.simplified(), QStringLiteral("Northwind Mutual 150.00")) << "the range's total alone";
        }
    }
    // The loop checks nothing when no line names the payor, so his presence is required
    // separately.
    EXPECT_TRUE(text.contains(QStringLiteral("Northwind Mutual"))) << text.toStdString();
}
