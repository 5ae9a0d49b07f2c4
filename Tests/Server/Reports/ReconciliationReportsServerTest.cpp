// The daily reconciliation's queries for a user who reports on himself,
// against the demo data: he reads his own provider's rows whatever provider
// the screen sends.
#include "DemoServerTest.h"

namespace ReconciliationReportsServerTestLocal {

class ReconciliationReportsServer : public TDemoServerTest
{
protected:
    struct TCase
    {
        const char *Func;
        TParams Extra;
        QStringList Fields;
    };
    const QList<TCase> Cases{
        {"RevenueSummary",
         {{"IncludeProducts", "Y"}, {"UsePredictiveValues", "N"}, {"UseActualFeeCode", "Y"}},
         {"FEE_CODE", "AMOUNT", "TOTAL_CLIENTAMOUNT", "TOTAL_PAYORAMOUNT"}},
        {"ProviderAttnSummary",
         {{"DateType", 2}, {"ExcludeAdjustments", "N"}, {"IncludeRoomEquip", "Y"}, {"IncludeProducts", "Y"},
          {"UsePredictiveValues", "N"}, {"RebookNotCancel", "N"}},
         {"PROVIDER_NAME", "NEW_NUMBER", "ATTEND_NUMBER", "REVENUE_AMOUNT", "COLLECTED_AMOUNT"}},
        {"ActivityDetail", {{"DateType", 2}}, {"GROUP_ID", "CLIENT_NAME", "FILE_NUMBER"}},
        {"ClientsWithBalance", {}, {"CLIENT_ID", "BALANCE_DUE"}},
        {"BillingReconciliation", {{"ShowNoMatched", "N"}, {"NoMissingVisitCounts", "N"}},
         {"CLIENT_NAME", "APPOINTMENT_DATE", "PROVIDER_NAME", "NO_VISIT"}},
        {"TimeDiscrepancies", {}, {"CLIENT_ID", "SERVICE_DATE", "DISCREPANCY"}},
    };

    int User = 1; // the signed-in user, whom "UserID" names
    QStringList Run(const TCase &ACase, int AProvider)
    {
        const QDate today = QDate::currentDate();
        TParams params{{"StartDate", today.addDays(-400)}, {"EndDate", today.addDays(7)}, {"ProviderID", AProvider},
                       {"DivisionID", -1},                 {"LocationID", -1},             {"ZoneID", -1},
                       {"ActionID", 30260},                {"UserID", User}};
        params += ACase.Extra;
        return Rows(ACase.Func, params, ACase.Fields);
    }

    // The referral sources' counts, which the summary gives for every provider.
    QStringList ActivitySummary()
    {
        const QDate today = QDate::currentDate();
        return Rows("ActivitySummary",
                    {{"StartDate", today.addDays(-400)},
                     {"EndDate", today.addDays(7)},
                     {"DateType", 2},
                     {"DivisionID", -1},
                     {"LocationID", -1},
                     {"ZoneID", -1},
                     {"ActionID", 30260},
                     {"UserID", 1}},
                    {"GROUP_ID", "DESCRIPTION", "ITEM_COUNT"});
    }

    void ReportOnHimself(const QString &AProvider)
    {
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = %1 WHERE NAME = "
                                   "'admin'")
                        .arg(AProvider));
    }
};

} // namespace ReconciliationReportsServerTestLocal

using namespace ReconciliationReportsServerTestLocal;

// All providers give him what an administrator gets for his provider (so the
// practice-wide summaries show him his own figures), another provider gives
// nothing, and without a provider of his own he reads nothing at all.
TEST_F(ReconciliationReportsServer, AUserWhoReportsOnHimselfReadsOnlyHisOwnProvidersRows)
{
    const int own = 221, other = 222;
    // A charge a quarter hour longer than the visit booked, for one attended
    // visit of his and one of another provider.
    Server.Exec(QStringLiteral(
                    "INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, SERVICELOCATION_ID, "
                    "DURATION, VISITS, AMOUNT, CHARGED) SELECT 9100 + A.ID, (SELECT MIN(I.ID) FROM INCIDENT I WHERE "
                    "I.CLIENT_ID = A.CLIENT_ID), A.APPOINTMENT_DATE, R.PROVIDER_ID, 1, A.DURATION + 15, 1, '10.00', "
                    "'10.00' FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID WHERE A.ID IN (SELECT MIN(B.ID) "
                    "FROM APPOINTMENT B JOIN RESOURCE S ON S.ID = B.RESOURCE_ID WHERE B.STATUS IN ('A', 'C', 'L') AND "
                    "B.CLIENT_ID > 0 AND S.PROVIDER_ID IS NOT NULL GROUP BY S.PROVIDER_ID = ?)"),
                {own});
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS) SELECT T.ID, "
                               "I.CLIENT_ID, '10.00', 1 FROM SERVICE_TRANSACTION T JOIN INCIDENT I ON I.ID = T.INCIDENT_ID "
                               "WHERE T.ID > 9100 AND T.ID NOT IN (SELECT TRANSACTION_ID FROM TRANSACTION_FEE)"));
    QMap<QString, QStringList> his;
    for (const TCase &c : Cases) {
        his[QLatin1String(c.Func)] = Run(c, own);
        EXPECT_FALSE(his[QLatin1String(c.Func)].isEmpty()) << c.Func << ": the demo holds rows of his";
        EXPECT_NE(Run(c, -1), his[QLatin1String(c.Func)]) << c.Func << ": the demo holds other providers' rows";
    }
    const QStringList everyone = ActivitySummary();
    ReportOnHimself(QString::number(own));
    for (const TCase &c : Cases) {
        EXPECT_EQ(Run(c, -1), his[QLatin1String(c.Func)]) << c.Func;
        EXPECT_EQ(Run(c, other), QStringList()) << c.Func;
    }
    // The summary counts the incidents the detail lists.
    int listed = 0, counted = 0;
    for (const QString &row : his[QStringLiteral("ActivityDetail")])
        listed += row.startsWith(QLatin1String("1|")) || row.startsWith(QLatin1String("2|"));
    const QStringList summary = ActivitySummary();
    for (const QString &row : summary)
        counted += row.section(u'|', 2).toInt();
    EXPECT_NE(summary, everyone);
    EXPECT_EQ(counted, listed);
    ReportOnHimself(QStringLiteral("NULL"));
    for (const TCase &c : Cases)
        EXPECT_EQ(Run(c, -1), QStringList()) << c.Func << ": no provider of his own";
    EXPECT_EQ(ActivitySummary(), QStringList());
}

// A visit whose only charges of the day were deleted, or wait in a batch not
// committed, was not treated: the reconciliation lists it, run by a user
// holding the report's right alone.
TEST_F(ReconciliationReportsServer, DeletedAndUncommittedChargesAreNoTreatment)
{
    ASSERT_NO_FATAL_FAILURE(User = SignInHolding(QStringLiteral("recon"), {30260}));
    // An attended visit of the demo with no charge of its client that day.
    const QVariant visit = Server.Scalar(QStringLiteral(
        "SELECT MIN(A.ID) FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID WHERE A.STATUS IN ('A', 'C', 'L') AND "
        "A.CLIENT_ID > 0 AND R.PROVIDER_ID IS NOT NULL AND A.APPOINTMENT_DATE <= date('now') AND NOT EXISTS (SELECT 1 FROM "
        "SERVICE_TRANSACTION T JOIN INCIDENT I ON I.ID = T.INCIDENT_ID WHERE I.CLIENT_ID = A.CLIENT_ID AND T.SERVICE_DATE "
        "= A.APPOINTMENT_DATE)"));
    ASSERT_GT(visit.toInt(), 0);
    // The visits listed as not treated.
    const auto untreated = [&] {
        int count = 0;
        for (const QString &row : Run({"BillingReconciliation",
                                       {{"ShowNoMatched", "N"}, {"NoMissingVisitCounts", "N"}},
                                       {"APPOINTMENT_DATE", "NO_VISIT"}},
                                      -1))
            count += row.endsWith(QLatin1String("|N"));
        return count;
    };
    const int before = untreated();
    ASSERT_GT(before, 0);
    // A service of the visit's day, its one charge line deleted.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, "
                               "SERVICELOCATION_ID, DURATION, VISITS, AMOUNT) SELECT 9701, (SELECT MIN(I.ID) FROM INCIDENT I "
                               "WHERE I.CLIENT_ID = A.CLIENT_ID), A.APPOINTMENT_DATE, R.PROVIDER_ID, 1, A.DURATION, 1, "
                               "'10.00' FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID WHERE A.ID = ?"),
                {visit});
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, DELETED) SELECT 9701, "
                               "I.CLIENT_ID, '10.00', 1, 'Y' FROM SERVICE_TRANSACTION T JOIN INCIDENT I ON I.ID = "
                               "T.INCIDENT_ID WHERE T.ID = 9701"));
    EXPECT_EQ(untreated(), before) << "its charge deleted";
    // The line live again, the service in a batch still being entered.
    Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET DELETED = 'N' WHERE TRANSACTION_ID = 9701"));
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET BATCH_ID = 1, BATCH_COMMITTED = 'N' WHERE ID = 9701"));
    EXPECT_EQ(untreated(), before) << "its batch not committed";
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET BATCH_COMMITTED = 'Y' WHERE ID = 9701"));
    EXPECT_LT(untreated(), before) << "posted";
}
