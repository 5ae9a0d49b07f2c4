// The figures of the reports that count something, each held against a
// count of the rows its caption names, made by a query of this test's own.
// Seeded are the cases that tell a count of the rows it names from a count
// of something else: a visit billed with two fee codes, a deleted incident
// with a visit, later appointments cancelled, missed and rebooked beside a
// booked one, and an injury whose ID is also a diagnosis's. Each compared
// figure is printed with the count it was held against.
#include "DemoServerTest.h"
#include "RevenueReportParams.h"

#include <QDate>

#include <vector>

namespace ReportCountsServerTestLocal {

class ReportCountsServer : public TDemoServerTest
{
protected:
    // Anderson's November incident of division 9590: seen on 2 November
    // (two fee codes) and 16 November; his deleted incident of the same
    // division was seen on 9 November.
    static constexpr int Incident = 9501, Deleted = 9502, Division = 9590, Paul = 101;
    // Vance's incident of the East Clinic's revenue day, whose injury shares its ID with a diagnosis.
    static constexpr int RevenueIncident = 70811;
    const QDate RevenueDay = QDate::currentDate().addDays(-2);
    int User = 0;

    void SetUp() override
    {
        TDemoServerTest::SetUp();
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, CONTACT_DATE, "
                                   "DIVISION_ID, DELETED) VALUES (?, ?, 'Ankle', 1, '2025-01-06', ?, 'N'), (?, ?, 'Wrist', 1, "
                                   "'2025-01-06', ?, 'Y')"),
                    {Incident, Paul, Division, Deleted, Paul, Division});
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, AMOUNT) VALUES (9831, ?, "
                                   "'2026-11-02', '50.00'), (9832, ?, '2026-11-02', '30.00'), (9833, ?, '2026-11-16', "
                                   "'50.00'), (9834, ?, '2026-11-09', '50.00')"),
                    {Incident, Incident, Incident, Deleted});
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, DELETED) VALUES (9931, "
                                   "9831, ?, '50.00', 'N'), (9932, 9832, ?, '30.00', 'N'), (9933, 9833, ?, '50.00', 'N'), "
                                   "(9934, 9834, ?, '50.00', 'N')"),
                    {Paul, Paul, Paul, Paul});
        const QDate monday = DemoMonday();
        for (const auto &[days, status] : {std::pair{14, "P"}, std::pair{15, "X"}, std::pair{16, "N"}, std::pair{17, "R"}})
            Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, APPOINTMENT_DATE, "
                                       "START_TIME, DURATION, STATUS, DELETED) SELECT 1, MIN(ID), ?, ?, 600, 30, ?, 'N' FROM "
                                       "RESOURCE WHERE LOCATION_ID = 1"),
                        {Paul, monday.addDays(days).toString(Qt::ISODate), QString::fromLatin1(status)});
        Server.Exec(QStringLiteral("INSERT OR IGNORE INTO DIAGNOSIS (ID, CODE, DESCRIPTION) VALUES (732, 'M99.9', "
                                   "'Shares its number with the strain')"));
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (INCIDENT_ID, DIAGNOSIS_ID, BODYPART_ID, INJURY_ID, "
                                   "ORDINAL, DELETED) VALUES (?, (SELECT MIN(ID) FROM DIAGNOSIS), 722, 732, 1, 'N')"),
                    {RevenueIncident});
        // The reports' own user: their rights at every office, nothing else.
        User = SignInHolding(QStringLiteral("counter"), {30160, 30230, 30070});
    }

    int Count(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds).toInt(); }
    QString Text(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds).toString(); }

    // The treatment statistics' parameters for November in the division.
    TParams Statistics(bool ADetail) const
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
                            {"InjuryID", -1}, {"PayorID", -1}, {"ProviderID", -1}, {"ReferralID", -1},
                            {"DivisionID", Division}, {"LocationID", -1}, {"ZoneID", -1}, {"ActionID", 30160}};
    }

    // The revenue report's diagnosis summary (1 body parts, 2 injuries, 3 diagnoses) of the East Clinic's day.
    QStringList RevenueSummary(int AIndex, const QString &AField)
    {
        const int division =
            Server.Scalar(QStringLiteral("SELECT ID FROM DIVISION WHERE DESCRIPTION = 'East Clinic'")).toInt();
        QMap<QString, QVariant> all = RevenueReportParams(RevenueDay, division);
        all.insert(QStringLiteral("SecurityUserID"), User);
        all.insert(QStringLiteral("ShowDiagnosisInfo"), QStringLiteral("Y"));
        all.insert(QStringLiteral("DiagIndex"), AIndex);
        for (const char *other : {"ShowDeletedItems", "IncludeSalesTaxes", "SplitFee", "ShowBillingProvider",
                                  "IncludeComments", "ShowUser", "HideEntryDate", "UseActualFeeCode"})
            all.remove(QLatin1String(other));
        std::vector<QByteArray> names;
        for (const QString &name : all.keys())
            names.push_back(name.toLatin1());
        TParams p;
        for (const QByteArray &name : names)
            p.append({name.constData(), all.value(QString::fromLatin1(name))});
        return Rows("RevenueSummaryByDiagnosis", p, {AField});
    }
    // The codes of ATable the revenue day's incidents in the East Clinic carry through AColumn, in code order.
    QStringList DayCodes(const char *ATable, const char *AColumn)
    {
        return Text(QStringLiteral("SELECT GROUP_CONCAT(CODE, ' ') FROM (SELECT DISTINCT G.CODE FROM INCIDENT_DIAGNOSIS D "
                                   "JOIN %1 G ON G.ID = D.%2 JOIN INCIDENT I ON I.ID = D.INCIDENT_ID JOIN DIVISION DV ON "
                                   "DV.ID = I.DIVISION_ID WHERE DV.DESCRIPTION = 'East Clinic' AND COALESCE(D.DELETED, 'N') "
                                   "<> 'Y' AND EXISTS (SELECT 1 FROM SERVICE_TRANSACTION T WHERE T.INCIDENT_ID = I.ID AND "
                                   "T.SERVICE_DATE = ?) ORDER BY G.CODE)")
                        .arg(QLatin1String(ATable), QLatin1String(AColumn)),
                    {RevenueDay.toString(Qt::ISODate)})
            .split(u' ', Qt::SkipEmptyParts);
    }
    // Paul's "# of future appointments booked" on the demo Monday's day report.
    QStringList FutureBooked(const char *AFunc)
    {
        TParams p{{"ProduceDate", DemoMonday()}, {"ResourceID", 0}};
        for (const char *flag : {"SuppressIncidentInformation", "IncludeBalances", "IncludeFundingLimits", "SuppressPhoneNO",
                                 "IncludeEmails", "ShowDivisionInfo", "ShowClientNotes", "ShowClientAddress",
                                 "ShowDiagnosisInfo", "IncludeRefPhysician", "IncludeFutureAppts", "ShowColorScheme",
                                 "ShowFeeCode", "ShowOverdueEval"})
            p << std::pair{flag, QVariant(QString::fromLatin1(qstrcmp(flag, "IncludeFutureAppts") == 0 ? "Y" : "N"))};
        p << TParams{{"LocationID", 1}, {"UserID", User}};
        QStringList counts;
        for (const QString &row : Rows(AFunc, p, {"CLIENT_NAME", "FUTUREAPPT_COUNT"}))
            if (row.startsWith(QLatin1String("Anderson, Paul|")))
                counts << row.section(u'|', 1);
        counts.removeDuplicates();
        return counts;
    }
};

} // namespace ReportCountsServerTestLocal

using namespace ReportCountsServerTestLocal;

TEST_F(ReportCountsServer, EveryCountedFigureCountsTheRowsItsCaptionNames)
{
    const int visitDays = Count(QStringLiteral("SELECT COUNT(DISTINCT SERVICE_DATE) FROM SERVICE_TRANSACTION WHERE "
                                               "INCIDENT_ID = ?"),
                                {Incident});
    const int liveIncidents =
        Count(QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE DIVISION_ID = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
              {Division});
    const int booked = Count(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE CLIENT_ID = ? AND APPOINTMENT_DATE > ? "
                                            "AND COALESCE(DELETED, 'N') = 'N' AND STATUS NOT IN ('X', 'T', 'N', 'R', 'H', "
                                            "'B')"),
                             {Paul, DemoMonday().toString(Qt::ISODate)});
    const QStringList detail = Rows("TreatmentStatistics", Statistics(true), {"INCIDENT_ID", "VISITS"});
    const struct
    {
        QString Figure;
        QString Printed, Counted;
    } figures[] = {
        {QStringLiteral("Treatment statistics: VISITS of incident %1").arg(Incident),
         detail.filter(QStringLiteral("%1|").arg(Incident)).value(0).section(u'|', 1), QString::number(visitDays)},
        {QStringLiteral("Treatment statistics: incidents of division %1 (one deleted)").arg(Division),
         QString::number(detail.size()), QString::number(liveIncidents)},
        {QStringLiteral("Treatment statistics, summary by visit: incidents by their visits"),
         Rows("TreatmentStatisticsSumByVisit", Statistics(false), {"VISIT_NO", "PATIENT_COUNT"}).join(u' '),
         QStringLiteral("%1|%2").arg(visitDays).arg(liveIncidents)},
        {QStringLiteral("Resource day at-a-glance: future appointments booked of Paul Anderson"),
         FutureBooked("ResourceDayAtAGlance").join(u' '), QString::number(booked)},
        {QStringLiteral("Revenue, summary by injury: codes"), RevenueSummary(2, QStringLiteral("CODE")).join(u' '),
         DayCodes("INJURY", "INJURY_ID").join(u' ')},
        {QStringLiteral("Revenue, summary by diagnosis: codes"), RevenueSummary(3, QStringLiteral("CODE")).join(u' '),
         DayCodes("DIAGNOSIS", "DIAGNOSIS_ID").join(u' ')},
        {QStringLiteral("Revenue, summary by body part: codes"), RevenueSummary(1, QStringLiteral("CODE")).join(u' '),
         DayCodes("BODYPART", "BODYPART_ID").join(u' ')},
    };
    for (const auto &f : figures) {
        std::printf("[          ] %s: printed \"%s\", counted \"%s\"\n", qPrintable(f.Figure), qPrintable(f.Printed),
                    qPrintable(f.Counted));
        EXPECT_EQ(f.Printed, f.Counted) << f.Figure.toStdString();
    }
}
