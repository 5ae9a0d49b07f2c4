// The treatment statistics count what was given: a service still in an
// uncommitted batch is no visit, no week of treatment and no sign of an
// active incident, and a payor's deleted charge line chooses no incident; a
// visit is a day the client was seen, however many fee codes it was billed with.
#include "DemoServerTest.h"

#include <QDate>
#include <QRegularExpression>

namespace TreatmentStatisticsServerTestLocal {

class TreatmentStatisticsServer : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(SignInHolding(QStringLiteral("stats"), {30160}));
        // Paul Anderson's incidents, begun long before November: 9401 with a
        // posted visit on 2 November and one still in a batch on 23 November,
        // and a fund's charge line that was deleted; 9402 with a batched visit alone.
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME) VALUES (9409, 'IN', 'Anvil Fund')"));
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, CONTACT_DATE, "
                                   "DELETED) VALUES (9401, 101, 'Ankle', 1, '2025-01-06', 'N'), (9402, 101, 'Wrist', 1, "
                                   "'2025-01-06', 'N')"));
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, AMOUNT, BATCH_ID, "
                                   "BATCH_COMMITTED) VALUES (9821, 9401, '2026-11-02', '50.00', NULL, NULL), (9822, 9401, "
                                   "'2026-11-23', '50.00', 9401, 'N'), (9823, 9402, '2026-11-09', '50.00', 9401, 'N')"));
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, DELETED) VALUES (9921, "
                                   "9821, 101, '50.00', 'N'), (9922, 9822, 101, '50.00', 'N'), (9923, 9823, 101, '50.00', "
                                   "'N'), (9924, 9821, 9409, '10.00', 'Y')"));
    }

    // The November parameters of the detail (ADetail) or of a summary.
    static TParams November(int APayor, int ADivision, bool ADetail)
    {
        TParams p{{"ServiceFrom", QDate(2026, 11, 1)}, {"ServiceTo", QDate(2026, 11, 30)},
                  {"DischargeFrom", QDate(2026, 11, 1)}, {"DischargeTo", QDate(2026, 11, 30)}};
        if (ADetail)
            p << TParams{{"ShowIncidentPhysician", "N"}, {"ShowDischargeComment", "N"}};
        p << TParams{{"BaseOnPrimaryDiagnosis", "N"}, {"UsePredictiveAmount", "N"}, {"OnlyZeroClients", "N"},
                     {"ShowCostDetails", "N"}};
        if (ADetail)
            p << TParams{{"IncludeDischargeProvider", "N"}};
        return p << TParams{{"ClientStatusID", 1}, {"DischargeCategoryID", -1}, {"BodyPartID", -1}, {"DiagnosisID", -1},
                            {"InjuryID", -1}, {"PayorID", APayor}, {"ProviderID", -1}, {"ReferralID", -1},
                            {"DivisionID", ADivision}, {"LocationID", -1}, {"ZoneID", -1}, {"ActionID", 30160}};
    }
    QStringList Incidents(int APayor)
    {
        QStringList rows = Rows("TreatmentStatistics", November(APayor, -1, true), {"INCIDENT_ID", "VISITS", "TREATMENT_WEEKS"});
        return rows.filter(QRegularExpression(QStringLiteral("^940")));
    }
};

} // namespace TreatmentStatisticsServerTestLocal

using namespace TreatmentStatisticsServerTestLocal;

TEST_F(TreatmentStatisticsServer, BatchedServicesAndDeletedChargeLinesCountForNothing)
{
    const QStringList all = Incidents(-1);
    ASSERT_EQ(all.size(), 1) << all.join(u' ').toStdString();
    EXPECT_TRUE(all.first().startsWith(QStringLiteral("9401|1|0"))) << all.first().toStdString();
    EXPECT_EQ(Incidents(9409), QStringList()) << "the fund's only line was deleted";
    EXPECT_EQ(Incidents(101).size(), 1);
}

// Incident 9401 was seen on 2 and 16 November; the first visit was billed
// with two fee codes. Its VISITS and the summary by visit count the days,
// as the incident's posted services say.
TEST_F(TreatmentStatisticsServer, AVisitBilledWithTwoFeeCodesIsOneVisit)
{
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DIVISION_ID = 9490 WHERE ID = 9401"));
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, AMOUNT) VALUES (9825, 9401, "
                               "'2026-11-02', '30.00'), (9826, 9401, '2026-11-16', '50.00')"));
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, DELETED) VALUES (9925, "
                               "9825, 101, '30.00', 'N'), (9926, 9826, 101, '50.00', 'N')"));
    const int days = Server.Scalar(QStringLiteral("SELECT COUNT(DISTINCT SERVICE_DATE) FROM SERVICE_TRANSACTION WHERE "
                                                  "INCIDENT_ID = 9401 AND BATCH_ID IS NULL"))
                         .toInt();
    const QStringList detail = Incidents(-1);
    const QStringList byVisit =
        Rows("TreatmentStatisticsSumByVisit", November(-1, 9490, false), {"VISIT_NO", "PATIENT_COUNT"});
    std::printf("Visit days of incident 9401: %d; VISITS: %s; summary by visit: %s\n", days,
                qPrintable(detail.join(u' ')), qPrintable(byVisit.join(u' ')));
    ASSERT_EQ(detail.size(), 1);
    EXPECT_EQ(detail.first().section(u'|', 1, 1).toInt(), days);
    EXPECT_EQ(byVisit, QStringList{QStringLiteral("%1|1").arg(days)});
}

// The demo's discharged knee replacement (incident 305): its three visits
// are charged, so the statistics show what they came to, not $0.
TEST_F(TreatmentStatisticsServer, TheDemosVisitsCarryTheirCharges)
{
    TParams p = November(-1, -1, true);
    for (auto &[name, value] : p)
        if (qstrcmp(name, "ServiceFrom") == 0 || qstrcmp(name, "DischargeFrom") == 0)
            value = QDate(2026, 1, 1);
        else if (qstrcmp(name, "ServiceTo") == 0 || qstrcmp(name, "DischargeTo") == 0)
            value = QDate(2026, 12, 31);
        else if (qstrcmp(name, "ClientStatusID") == 0)
            value = 0; // the discharged incidents
    const QStringList rows = Rows("TreatmentStatistics", p, {"INCIDENT_ID", "VISITS", "TREATMENT_TOTAL"})
                                 .filter(QRegularExpression(QStringLiteral("^305\\|")));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().section(u'|', 1, 1).toInt(), 3) << rows.first().toStdString();
    EXPECT_DOUBLE_EQ(rows.first().section(u'|', 2, 2).toDouble(), 206.0) << rows.first().toStdString();
}
