// The accounts receivable report definition over its work queue: the
// batches call's one row sets the passes; each pass asks for its batch, and
// only the last one fills the division summary.
#include "../ReportJobSupport.h"

#include "DB.h"
#include "Modules/Finances/Report.AccountsReceivable.h"

#include <gtest/gtest.h>

namespace AccountsReceivableReportTestLocal {

using ReportJobSupport::TScriptedResources;

// Holds the report and the scripted resources it asks. R is declared before Report, so it is built
// first and destroyed last, and the address given to SetResources outlives the report.
class AccountsReceivableReport : public ::testing::Test
{
protected:
    TScriptedResources R;
    TKalmoraAccountsReceivableReport Report;
    void SetUp() override
    {
        R.Session().UserID = 7;
        R.SetTitleLocationID(1);
        // The number that comes back as the queue's ID: it returns below as QueueID=41.
        R.Answers.insert(QStringLiteral("BeginQueue"), 41);
        Report.SetResources(&R);
        Report.AsOfDate = QDate(2026, 12, 10);
    }
    // ARows is captured by copy, because the table is built only when the query runs, after the
    // caller's list may be gone.
    void Batches(const QList<QStringList> &ARows)
    {
        R.DataSets.insert(QStringLiteral("ARBatches"),
                          [ARows] { return TScriptedResources::Table({QStringLiteral("TOTAL_BATCHES")}, ARows); });
    }
    // False stands for a variable set to false and for one that does not exist.
    bool Param(const char *AName) const
    {
        const TKalmoraReportParam *p = Report.FindParam(QLatin1String(AName));
        return p && p->Value.toBool();
    }
};

} // namespace AccountsReceivableReportTestLocal

using namespace AccountsReceivableReportTestLocal;

TEST_F(AccountsReceivableReport, ThreeBatchesAreThreePassesAndTheLastSumsTheDivisions)
{
    Batches({{QStringLiteral("3")}});
    ASSERT_TRUE(Report.BeforePrepare());
    ASSERT_EQ(Report.BatchCount(), 3);
    for (int batch = 0; batch < 3; ++batch) {
        SCOPED_TRACE(batch + 1);
        // Without this, Last and CountOf would also see the calls of the passes before.
        R.Calls.clear();
        Report.PrepareDatasets(batch);
        const auto *rows = R.Last(QStringLiteral("AccountsReceivableByInvoice"));
        ASSERT_TRUE(rows);
        // The pass index counts from 0 and BatchID from 1: pass 2 sends BatchID=3 of
        // TotalBatches=3.
        EXPECT_EQ(TScriptedResources::Pairs(*rows),
                  (QStringList{QStringLiteral("QueueID=41"), QStringLiteral("BatchID=%1").arg(batch + 1),
                               QStringLiteral("TotalBatches=3")}));
        EXPECT_EQ(R.CountOf(QStringLiteral("ARDivisionSummary")), batch == 2 ? 1 : 0);
        EXPECT_EQ(Param("IsFirstBatch"), batch == 0);
        EXPECT_EQ(Param("IsLastBatch"), batch == 2);
    }
}

TEST_F(AccountsReceivableReport, AnAnswerOfTwoRowsPreparesNothing)
{
    Batches({{QStringLiteral("3")}, {QStringLiteral("3")}});
    Report.BeforePrepare();
    EXPECT_EQ(Report.BatchCount(), 0);
}

TEST_F(AccountsReceivableReport, UnchangedOptionsKeepTheQueueAndAChangedOneReplacesIt)
{
    Batches({{QStringLiteral("1")}});
    // Finds a value by its name's place in the newest batches call; -99 tells a call never made
    // from a sent 0.
    const auto sent = [this](const char *AName) {
        const auto *call = R.Last(QStringLiteral("ARBatches"));
        return call ? call->Args.value(call->Params.indexOf(QLatin1String(AName))).toInt() : -99;
    };
    ASSERT_TRUE(Report.BeforePrepare());
    // The second run with the same options must reuse queue 41, so BeginQueue stays at one call.
    ASSERT_TRUE(Report.BeforePrepare());
    EXPECT_EQ(R.CountOf(QStringLiteral("BeginQueue")), 1);
    EXPECT_EQ(R.Last(QStringLiteral("BeginQueue"))->Args.value(0).toString(), QStringLiteral("30010"));
    EXPECT_EQ(sent("QueueID"), 41);
    EXPECT_EQ(sent("QueuePreviousID"), 0);
    Report.UseShade = !Report.UseShade;
    ASSERT_TRUE(Report.BeforePrepare());
    EXPECT_EQ(R.CountOf(QStringLiteral("BeginQueue")), 1) << "shading is no part of the queue";
    // The new answer is scripted before the option changes, so that the replacing queue is 42 and
    // 41 travels as the previous one.
    R.Answers.insert(QStringLiteral("BeginQueue"), 42);
    Report.OverDueDays = 60;
    ASSERT_TRUE(Report.BeforePrepare());
    EXPECT_EQ(R.CountOf(QStringLiteral("BeginQueue")), 2);
    EXPECT_EQ(sent("QueueID"), 42);
    EXPECT_EQ(sent("QueuePreviousID"), 41);
}
