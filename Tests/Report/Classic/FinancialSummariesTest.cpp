// The provider performance summary (a batch per page of the summary read
// before the run, each page filtered out of it in row order) and the invoice
// summary's filters as the server takes them.
#include "ClassicDialogTest.h"

#include "DB.h"
#include "Classic/KalmoraInvoiceSummaryReport.h"
#include "Classic/KalmoraProviderPerformanceSummaryReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace FinancialSummariesTestLocal {

// Keeps the rows each batch hands the template instead of printing.
class TRecordingPerformance : public TKalmoraProviderPerformanceSummaryReportForm
{
public:
    using TKalmoraProviderPerformanceSummaryReportForm::TKalmoraProviderPerformanceSummaryReportForm;
    // Grows by one entry for each batch and is never emptied by the form, so a test that runs
    // twice clears it in between.
    QStringList Pages; // "page:row,row" per batch

protected:
    // Stands in for the template step of each batch. It reads the dataset registered as
    // "Performance" at that moment, so what it records is what the template would have been given.
    // A batch of page 1 with rows 1 and 2 becomes "1:1,2"; a batch without rows would be recorded
    // as "0:".
    bool RunTemplate(int) override
    {
        TDataSet *rows = DataSetByName(QStringLiteral("Performance"));
        QStringList ids;
        int page = 0;
        // The ids are taken in the dataset's own order and not sorted here, so a wrong row order
        // shows up in the recorded text.
        for (rows->First(); !rows->Eof(); rows->Next()) {
            page = rows->FieldByName(QStringLiteral("PAGE_ID"))->AsInteger();
            ids << rows->FieldByName(QStringLiteral("ROW_ID"))->AsString();
        }
        Pages << QStringLiteral("%1:%2").arg(page).arg(ids.join(u','));
        return true;
    }
};

using TFakeInvoiceSummary = TNoPrintRun<TKalmoraInvoiceSummaryReportForm>;

class FinancialSummariesTest : public ::testing::Test
{
protected:
    // Runs before each test body, so the rights and the location list are in place before a form
    // is constructed or shown.
    void SetUp() override
    {
        Host.Resources.SignInWith({{30280, 0x8000}, {30045, 0x8000}});
        Host.Resources.Answer("UserLocations", QStringLiteral("Clinic A=1\r\nClinic B=2"));
    }
    // Makes the server's answer from (page, row) pairs, kept in the order given. Each row also
    // gets a provider name derived from its number, such as "Provider 4". An empty list answers a
    // table with no rows.
    void AnswerSummary(const QList<std::pair<int, int>> &APageRows)
    {
        QList<QList<QPair<QString, QVariant>>> rows;
        for (const auto &[page, row] : APageRows)
            rows.append({{QStringLiteral("PAGE_ID"), page}, {QStringLiteral("ROW_ID"), row},
                         {QStringLiteral("PROVIDER_NAME"), QStringLiteral("Provider %1").arg(row)}});
        Host.Resources.Answer("ProviderPerformanceSummary", QVariant(),
                              TFakeResources::Table(QStringLiteral("SERVICE_REPORT"),
                                                    QStringLiteral("ProviderPerformanceSummary"), rows));
    }
    // Looks at the latest call of the function, so after a second run it gives the second run's
    // value.
    QVariant Arg(const char *AFunc, const char *AParam) const { return LastCallArg(Host, AFunc, AParam); }
    // A fixture member outlives the locals of the test body, so the forms are destroyed while the
    // host still exists.
    TScreenHost Host;
};

} // namespace FinancialSummariesTestLocal

using FinancialSummariesTest = FinancialSummariesTestLocal::FinancialSummariesTest;
using TRecordingPerformance = FinancialSummariesTestLocal::TRecordingPerformance;

// Checks the split into batches, the single read behind them and the options sent with it, then
// repeats the run with an empty answer to see that nothing of the first run is left.
TEST_F(FinancialSummariesTest, EachPageOfThePerformanceSummaryIsABatchOfItsOwnRowsInOrder)
{
    TRecordingPerformance form;
    form.DialogShow();
    EXPECT_EQ(form.BatchCount(), 0) << "nothing is read before a run";
    // The pages are interleaved and the rows of pages 1 and 2 come in reverse. Page 1 arrives as
    // 2, 1 and must be handed over as 1, 2; page 2 arrives as 4, 3 and must be handed over as 3,
    // 4.
    AnswerSummary({{1, 2}, {2, 4}, {1, 1}, {2, 3}, {3, 5}});
    form.rbxShowByAssessmentDate->setChecked(true);
    form.chkIncludeCancelRebook->setChecked(false);
    ASSERT_TRUE(form.Run(2));
    EXPECT_EQ(form.Pages, (QStringList{"1:1,2", "2:3,4", "3:5"}));
    // Three batches, yet one call: the pages are cut from one answer and not asked for one at a
    // time.
    EXPECT_EQ(Host.Resources.CallCount("ProviderPerformanceSummary"), 1);
    EXPECT_EQ(Arg("ProviderPerformanceSummary", "DateType").toInt(), 3);
    EXPECT_EQ(Arg("ProviderPerformanceSummary", "IncludeCancelRebook").toString(), QStringLiteral("N"));
    EXPECT_EQ(Arg("ProviderPerformanceSummary", "StartDate").toDate(), QDate::currentDate());

    // A period without providers reads again and prints nothing.
    AnswerSummary({});
    // Emptied so that the check below sees only what the second run records.
    form.Pages.clear();
    form.edtStartDate->setText(QStringLiteral("1/1/2025"));
    EXPECT_FALSE(form.Run(1));
    // The count falls from 3 to 0, so the batches of the earlier run don't survive an empty
    // answer.
    EXPECT_EQ(form.BatchCount(), 0);
    EXPECT_TRUE(form.Pages.isEmpty());
    EXPECT_EQ(Arg("ProviderPerformanceSummary", "StartDate").toDate(), QDate(2025, 1, 1));
}

// Covers the default dates, the ranges that allow a preview, and the exact parameter list of the
// query along with the texts given to the report.
TEST_F(FinancialSummariesTest, TheInvoiceSummarySendsItsFiltersWithTheUserBeforeTheReport)
{
    FinancialSummariesTestLocal::TFakeInvoiceSummary form;
    form.DialogShow();
    const QDate today = QDate::currentDate();
    // Both ranges start from today's date: the invoice range at the first of this month, the
    // service range at the first of this year. In March 2025 that is 3/1/2025 and 1/1/2025,
    // without leading zeros.
    EXPECT_EQ(form.edtInvoiceFrom->text(), QStringLiteral("%1/1/%2").arg(today.month()).arg(today.year()));
    EXPECT_EQ(form.edtServiceFrom->text(), QStringLiteral("1/1/%1").arg(today.year()));
    // One range in the right order, one reversed, and one with each end left empty; only the first
    // may enable Preview.
    const struct
    {
        const char *From, *To;
        bool Runs;
    } ranges[] = {{"3/1/2025", "3/31/2025", true}, {"3/31/2025", "3/1/2025", false}, {"", "3/1/2025", false},
                  {"3/1/2025", "", false}};
    for (const auto &r : ranges) {
        form.edtInvoiceFrom->setText(QString::fromLatin1(r.From));
        form.edtInvoiceTo->setText(QString::fromLatin1(r.To));
        EXPECT_EQ(form.btnPreview->isEnabled(), r.Runs) << r.From << " - " << r.To;
    }
    // The loop leaves the end date empty, which is a range that can't run, so a valid one is
    // entered again before the run.
    form.edtInvoiceFrom->setText(QStringLiteral("3/1/2025"));
    form.edtInvoiceTo->setText(QStringLiteral("3/31/2025"));
    form.chkShowUnpaidInvoicesOnly->setChecked(true);
    ASSERT_TRUE(form.Run(1));
    const TFakeCall *call = Host.Resources.LastCall(QStringLiteral("InvoiceSummary"));
    ASSERT_TRUE(call);
    // Compares the whole list, so a parameter that is added, dropped or moved fails here. UserID
    // and ActionID come last, after the filters.
    EXPECT_EQ(call->Params, (QStringList{"InvoiceFrom", "InvoiceTo", "ServiceFrom", "ServiceTo", "UnpaidOnly", "PayorID",
                                         "ClientID", "DivisionID", "LocationID", "ZoneID", "UserID", "ActionID"}));
    EXPECT_EQ(Arg("InvoiceSummary", "InvoiceTo").toDate(), QDate(2025, 3, 31));
    EXPECT_EQ(Arg("InvoiceSummary", "UnpaidOnly").toString(), QStringLiteral("Y"));
    // No client was chosen, which goes to the server as -1 and to the report as the text "All
    // Clients".
    EXPECT_EQ(Arg("InvoiceSummary", "ClientID").toInt(), -1);
    // The action sent is the number of the report right granted in SetUp.
    EXPECT_EQ(Arg("InvoiceSummary", "ActionID").toInt(), 30045);
    EXPECT_EQ(form.FindParam(QStringLiteral("ClientDesc"))->Value.toString(), QStringLiteral("All Clients"));
    EXPECT_TRUE(form.FindParam(QStringLiteral("ShowUnpaidInvoicesOnly"))->Value.toBool());
}
