// The clinical status and goal reports: a run of documents alone lists them,
// and for a user who reports on himself the demo's ankle incident (304) with
// its goal sheets and its evaluation written by Lena Adams (221) is seen only
// by its own providers.
#include "DemoServerTest.h"

#include "DB.h"

#include <QDate>

namespace ClinicalReportsServerTestLocal {

// Compares row counts of two reports before and after the admin user is limited to his own work.
// The goal and document helpers build fixed parameter lists and share one counting helper, so
// between calls only the user's row in the database differs. That row stays changed until the test
// switches it back.
class ClinicalReportsServer : public TDemoServerTest
{
protected:
    int Count(const char *AFunc, const QStringList &ANames, const QVariantList &AValues)
    {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QLatin1String(AFunc), ANames, AValues));
        return ds->RecordCount();
    }
    // Names and values grow in step, sixteen each, and must keep the same order.
    int Goals()
    {
        QStringList names;
        QVariantList values;
        const QDate today = QDate::currentDate();
        for (int i = 1; i <= 7; ++i) {
            names << QStringLiteral("StartDate%1").arg(i);
            // Weekly starts from 35 days back (i = 1) to 7 days ahead (i = 7: -35 + 42). The end
            // date, 13 days ahead, closes the seventh week.
            values << today.addDays(-35 + 7 * (i - 1));
        }
        names << "EndDate" << "ClientID" << "ClientStatusID" << "DiagnosisID" << "ProviderID" << "DivisionID"
              << "LocationID" << "ActionID" << "UserID";
        values << today.addDays(13) << -1 << -1 << -1 << -1 << -1 << -1 << 30700 << 1;
        return Count("GoalAnalysis", names, values);
    }
    int Documents()
    {
        const QDate today = QDate::currentDate();
        return Count("ProgressNoteStatus",
                     {"StartDate", "EndDate", "DateType", "DocKind", "StatusCode", "DocTypeID", "ProviderID", "DivisionID",
                      "LocationID", "ActionID", "UserID"},
                     {today.addDays(-60), today, 1, 2, "*", -1, -1, -1, -1, 30180, 1});
    }
    // A QVariant lets the caller pass a literal ID or a scalar straight from a query.
    void ReportsOnHimself(const QVariant &AProvider)
    {
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = ? WHERE NAME = 'admin'"),
                    {AProvider});
    }
};

} // namespace ClinicalReportsServerTestLocal

using ClinicalReportsServerTestLocal::ClinicalReportsServer;

TEST_F(ClinicalReportsServer, ADocumentsOnlyRunListsThemAndASelfReporterSeesOnlyHisOwnGoalsAndDocuments)
{
    // Unrestricted counts, taken before the switch; they must be above zero or the zeros expected
    // later would prove nothing.
    const int goals = Goals(), documents = Documents();
    ASSERT_GT(goals, 0);
    ASSERT_GT(documents, 0);
    ReportsOnHimself(99999);
    EXPECT_EQ(Goals(), 0);
    EXPECT_EQ(Documents(), 0);
    ReportsOnHimself(Server.Scalar(QStringLiteral("SELECT PRIMARY_PROVIDERID FROM INCIDENT WHERE ID = 304")));
    EXPECT_EQ(Goals(), goals);
    ReportsOnHimself(221);
    // Other providers may have written some of the documents counted at first, so only a non-empty
    // result is required, not the full count.
    EXPECT_GT(Documents(), 0);
    // Only the flag is reset; PROVIDER_ID stays 221. The fatal ASSERTs all come before the first
    // switch, so none can skip this line.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'N' WHERE NAME = 'admin'"));
}
