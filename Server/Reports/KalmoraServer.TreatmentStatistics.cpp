// The treatment statistics report on the development server: one row per
// incident (episode of care) with its dates, visits, charges and payments,
// and four summaries of the same incidents (by diagnosis, discharge code,
// division and number of visits). Every filter of the report's options is
// applied; "-1" (or 0) of an ID filter means all.
#include "Core/KalmoraServer.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Core/KalmoraServerArea.h"

#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>

namespace KalmoraServerTreatmentStatisticsArea {

using namespace KalmoraServerAreaHelpers;
using TCall = TKalmoraServer::TCall;

const QString Report = QLatin1String(KalmoraServiceNames::Report);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// The parameters each function reads; any other is refused.
const QStringList SummaryParams{
    QStringLiteral("ServiceFrom"),    QStringLiteral("ServiceTo"),           QStringLiteral("DischargeFrom"),
    QStringLiteral("DischargeTo"),    QStringLiteral("BaseOnPrimaryDiagnosis"), QStringLiteral("UsePredictiveAmount"),
    QStringLiteral("OnlyZeroClients"), QStringLiteral("ClientStatusID"),     QStringLiteral("DischargeCategoryID"),
    QStringLiteral("BodyPartID"),     QStringLiteral("DiagnosisID"),         QStringLiteral("InjuryID"),
    QStringLiteral("PayorID"),        QStringLiteral("ProviderID"),          QStringLiteral("ReferralID"),
    QStringLiteral("DivisionID"),     QStringLiteral("LocationID"),          QStringLiteral("ZoneID"),
    QStringLiteral("ActionID"),       QStringLiteral("UserID")};

QStringList WithCostDetails()
{
    QStringList params = SummaryParams;
    params.insert(params.indexOf(QStringLiteral("OnlyZeroClients")) + 1, QStringLiteral("ShowCostDetails"));
    return params;
}

QStringList DetailParams()
{
    QStringList params = WithCostDetails();
    params.insert(params.indexOf(QStringLiteral("DischargeTo")) + 1, QStringLiteral("ShowIncidentPhysician"));
    params.insert(params.indexOf(QStringLiteral("ShowIncidentPhysician")) + 1, QStringLiteral("ShowDischargeComment"));
    params.insert(params.indexOf(QStringLiteral("ShowCostDetails")) + 1, QStringLiteral("IncludeDischargeProvider"));
    return params;
}

// The options of one call, read once; texts that reach the statement are
// only ISO days and Y/N flags made here.
struct TOptions
{
    QString ServiceFrom, ServiceTo, DischargeFrom, DischargeTo;
    bool PrimaryOnly = false, Predictive = false, ZeroClients = false, Physician = false, Comment = false,
         DischargeProvider = false;
    // What the client and the payors were charged, paid and adjusted: the
    // detail's cost lines, empty without it. The summaries count incidents
    // and visits only, so it changes none of their lines.
    bool CostDetails = false;
    int Status = -1;
    int DischargeCategory = -1, BodyPart = -1, Diagnosis = -1, Injury = -1, Payor = -1, Provider = -1, Referral = -1,
        Division = -1, Zone = -1;
    QList<int> Offices; // every office when empty
};

QString Day(const TCall &call, const QString &AName, const QDate &AFallback)
{
    const QDate d = KalmoraServerAreaHelpers::ParamDate(call, AName);
    return (d.isValid() ? d : AFallback).toString(Qt::ISODate);
}

bool Flag(const TCall &call, const QString &AName)
{
    if (!call.HasParam(AName))
        return false;
    const QVariant v = call.Param(AName);
    return v.typeId() == QMetaType::Bool ? v.toBool() : IsYes(v);
}

TOptions ReadOptions(const TCall &call)
{
    TOptions o;
    o.ServiceFrom = Day(call, QStringLiteral("ServiceFrom"), QDate(1900, 1, 1));
    o.ServiceTo = Day(call, QStringLiteral("ServiceTo"), QDate::currentDate());
    o.DischargeFrom = Day(call, QStringLiteral("DischargeFrom"), QDate(1900, 1, 1));
    o.DischargeTo = Day(call, QStringLiteral("DischargeTo"), QDate::currentDate());
    o.PrimaryOnly = Flag(call, QStringLiteral("BaseOnPrimaryDiagnosis"));
    o.Predictive = Flag(call, QStringLiteral("UsePredictiveAmount"));
    o.ZeroClients = Flag(call, QStringLiteral("OnlyZeroClients"));
    o.Physician = Flag(call, QStringLiteral("ShowIncidentPhysician"));
    o.Comment = Flag(call, QStringLiteral("ShowDischargeComment"));
    o.DischargeProvider = Flag(call, QStringLiteral("IncludeDischargeProvider"));
    o.CostDetails = Flag(call, QStringLiteral("ShowCostDetails"));
    o.Status = call.HasParam(QStringLiteral("ClientStatusID")) ? VarToInt(call.Param(QStringLiteral("ClientStatusID")))
                                                                 : -1;
    o.DischargeCategory = ParamID(call, QStringLiteral("DischargeCategoryID"));
    o.BodyPart = ParamID(call, QStringLiteral("BodyPartID"));
    o.Diagnosis = ParamID(call, QStringLiteral("DiagnosisID"));
    o.Injury = ParamID(call, QStringLiteral("InjuryID"));
    o.Payor = ParamID(call, QStringLiteral("PayorID"));
    o.Provider = ParamID(call, QStringLiteral("ProviderID"));
    o.Referral = ParamID(call, QStringLiteral("ReferralID"));
    o.Division = ParamID(call, QStringLiteral("DivisionID"));
    o.Offices = KalmoraServerAreaHelpers::ReportOfficeList(call, QStringLiteral("LocationID"));
    o.Zone = ParamID(call, QStringLiteral("ZoneID"));
    return o;
}

QString Quote(const QString &AText)
{
    return QLatin1Char('\'') + AText + QLatin1Char('\'');
}

// The services of incident I counted by the report: those in the service range.
QString ServiceRange(const TOptions &o, const QString &AAlias)
{
    // A service still in an uncommitted batch is no visit yet, as it is no charge.
    return QStringLiteral("substr(%1.SERVICE_DATE, 1, 10) BETWEEN %2 AND %3 AND %4")
        .arg(AAlias, Quote(o.ServiceFrom), Quote(o.ServiceTo), KalmoraPaymentLedger::PostedServiceCondition(AAlias));
}

// The visits of incident I among its services AServices (a condition on T):
// the days it was seen, so a visit billed with two fee codes is one visit.
QString VisitsSql(const QString &AServices)
{
    return QStringLiteral("(SELECT COUNT(DISTINCT substr(T.SERVICE_DATE, 1, 10)) FROM SERVICE_TRANSACTION T WHERE "
                          "T.INCIDENT_ID = I.ID AND %1)")
        .arg(AServices);
}

// What the ledger charged on the live lines of incident I's services
// AServices (a condition on T) whose payer satisfies AParty ("= I.CLIENT_ID",
// "<> I.CLIENT_ID", or "IS NOT NULL" for all), at the predictive amounts when
// asked; AWrittenOff sums those lines' write-offs instead.
QString Charged(bool APredictive, const QString &AParty, const QString &AServices, bool AWrittenOff = false)
{
    using namespace KalmoraPaymentLedger;
    const QString amount = AWrittenOff ? LineAppliedSql(TApplied::WriteOffs, QStringLiteral("F"))
                                       : LineChargedSql(APredictive, QStringLiteral("F"), QStringLiteral("I.CLIENT_ID"));
    return QStringLiteral("(SELECT %1 FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID WHERE "
                          "T.INCIDENT_ID = I.ID AND %2 AND %3 AND F.PARTY_ID %4)")
        .arg(ExactSumSql(amount), LiveChargeLineCondition(), AServices, AParty);
}

// The incidents the options choose: INCIDENT I joined to its client C.
QString IncidentFilter(QSqlDatabase &db, const TOptions &o)
{
    const QString discharged = QStringLiteral("COALESCE(I.DISCHARGE_DATE, '') <> ''");
    const QString dischargedInRange = QStringLiteral("(%1 AND substr(I.DISCHARGE_DATE, 1, 10) BETWEEN %2 AND %3)")
                                          .arg(discharged, Quote(o.DischargeFrom), Quote(o.DischargeTo));
    // An active incident counts when it began or was treated within the service range.
    const QString activeInRange =
        QStringLiteral("(NOT %1 AND (substr(COALESCE(I.CONTACT_DATE, ''), 1, 10) BETWEEN %2 AND %3 OR EXISTS (SELECT 1 "
                       "FROM SERVICE_TRANSACTION T WHERE T.INCIDENT_ID = I.ID AND %4)))")
            .arg(discharged, Quote(o.ServiceFrom), Quote(o.ServiceTo), ServiceRange(o, QStringLiteral("T")));
    QStringList where{QStringLiteral("COALESCE(I.DELETED, 'N') <> 'Y'")};
    where << (o.Status == 1   ? activeInRange
              : o.Status == 0 ? dischargedInRange
                              : QStringLiteral("(%1 OR %2)").arg(activeInRange, dischargedInRange));
    auto id = [&where](int AValue, const QString &ACondition) {
        if (AValue > 0)
            where << ACondition.arg(AValue);
    };
    id(o.DischargeCategory, QStringLiteral("I.DISCHARGE_CATEGORYID = %1"));
    id(o.Provider, QStringLiteral("I.PRIMARY_PROVIDERID = %1"));
    id(o.Referral, QStringLiteral("I.REFERRALSOURCE_ID = %1"));
    id(o.Division, QStringLiteral("I.DIVISION_ID = %1"));
    if (!o.Offices.isEmpty())
        where << KalmoraServerAreaHelpers::OfficeCondition(QStringLiteral("I.SERVICELOCATION_ID"), o.Offices);
    if (o.Zone > 0)
        where << (TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT")).contains(QLatin1String("ZONE_ID"))
                      ? QStringLiteral("C.ZONE_ID = %1").arg(o.Zone)
                      : QStringLiteral("0"));
    QStringList diagnosis;
    if (o.BodyPart > 0)
        diagnosis << QStringLiteral("D.BODYPART_ID = %1").arg(o.BodyPart);
    if (o.Diagnosis > 0)
        diagnosis << QStringLiteral("D.DIAGNOSIS_ID = %1").arg(o.Diagnosis);
    if (o.Injury > 0)
        diagnosis << QStringLiteral("D.INJURY_ID = %1").arg(o.Injury);
    if (!diagnosis.isEmpty()) {
        if (o.PrimaryOnly)
            diagnosis << QStringLiteral("D.ID = (SELECT D2.ID FROM INCIDENT_DIAGNOSIS D2 WHERE D2.INCIDENT_ID = I.ID AND "
                                        "COALESCE(D2.DELETED, 'N') <> 'Y' ORDER BY COALESCE(D2.ORDINAL, D2.ID), D2.ID "
                                        "LIMIT 1)");
        where << QStringLiteral("EXISTS (SELECT 1 FROM INCIDENT_DIAGNOSIS D WHERE D.INCIDENT_ID = I.ID AND "
                                "COALESCE(D.DELETED, 'N') <> 'Y' AND %1)")
                     .arg(diagnosis.join(QStringLiteral(" AND ")));
    }
    if (o.Payor > 0)
        where << QStringLiteral("EXISTS (SELECT 1 FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = "
                                "F.TRANSACTION_ID WHERE T.INCIDENT_ID = I.ID AND F.PARTY_ID = %1 AND %2)")
                     .arg(QString::number(o.Payor), KalmoraPaymentLedger::LiveChargeLineCondition());
    // The client's balance as the ledger owes it: charged less paid, written
    // off and the unapplied money his account shows.
    if (o.ZeroClients)
        where << QStringLiteral("(%1) = 0").arg(KalmoraPaymentLedger::IncidentOwedSql(QStringLiteral("I.ID"), true));
    return where.join(QStringLiteral(" AND "));
}

// One row per incident, the columns the catalogue declares, in its order.
QString DetailSelect(QSqlDatabase &db, const TOptions &o)
{
    const QString services = ServiceRange(o, QStringLiteral("T"));
    // The charges are the ledger's of the services in the range, so the
    // client's and the payors' add up to the treatment total.
    const auto charged = [&](const QString &AParty, bool AWrittenOff = false) {
        return Charged(o.Predictive, AParty, services, AWrittenOff);
    };
    const QString paid = KalmoraPaymentLedger::IncidentReceivedSql(QStringLiteral("I.ID"), QStringLiteral("%1 I.CLIENT_ID"));
    const QString name = QStringLiteral("COALESCE(NULLIF(%1.DISPLAY_NAME, ''), TRIM(COALESCE(%1.LAST_NAME, '') || ', ' || "
                                        "COALESCE(%1.FIRST_NAME, ''), ', '))");
    const auto cost = [&o](const QString &AValue) { return o.CostDetails ? AValue : QStringLiteral("NULL"); };
    const QStringList columns{
        QStringLiteral("I.ID"),
        name.arg(QStringLiteral("C")),
        QStringLiteral("I.DESCRIPTION"),
        o.Physician ? name.arg(QStringLiteral("DR")) : QStringLiteral("NULL"),
        o.Physician ? QStringLiteral("DR.WORK_PHONE") : QStringLiteral("NULL"),
        name.arg(QStringLiteral("PR")),
        QStringLiteral("I.INJURY_DATE"),
        QStringLiteral("CAST(julianday(I.CONTACT_DATE) - julianday(I.INJURY_DATE) AS INTEGER)"),
        QStringLiteral("I.CONTACT_DATE"),
        QStringLiteral("CAST(julianday(I.ASSESSMENT_DATE) - julianday(I.CONTACT_DATE) AS INTEGER)"),
        QStringLiteral("I.ASSESSMENT_DATE"),
        QStringLiteral("NULLIF(I.DISCHARGE_DATE, '')"),
        QStringLiteral("DC.CODE"),
        VisitsSql(services),
        charged(QStringLiteral("IS NOT NULL")),
        QStringLiteral("(SELECT ROUND((julianday(MAX(T.SERVICE_DATE)) - julianday(MIN(T.SERVICE_DATE))) / 7.0, 2) FROM "
                       "SERVICE_TRANSACTION T WHERE T.INCIDENT_ID = I.ID AND %1)")
            .arg(services),
        o.Comment ? QStringLiteral("I.DISCHARGE_COMMENT") : QStringLiteral("NULL"),
        cost(charged(QStringLiteral("= I.CLIENT_ID"))),
        cost(QStringLiteral("(%1)").arg(paid.arg(QStringLiteral("=")))),
        cost(charged(QStringLiteral("<> I.CLIENT_ID"))),
        cost(QStringLiteral("(%1)").arg(paid.arg(QStringLiteral("<>")))),
        cost(charged(QStringLiteral("<> I.CLIENT_ID"), true)),
        QStringLiteral("DV.CODE"),
        QStringLiteral("DV.DESCRIPTION"),
        o.DischargeProvider ? name.arg(QStringLiteral("DP")) : QStringLiteral("NULL"),
    };
    return QStringLiteral("SELECT %1 FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CONTACT DR ON DR.ID = "
                          "I.INCIDENT_DOCTORID LEFT JOIN CONTACT PR ON PR.ID = I.PRIMARY_PROVIDERID LEFT JOIN CONTACT DP "
                          "ON DP.ID = I.DISCHARGE_PROVIDERID LEFT JOIN DISCHARGE_CATEGORY DC ON DC.ID = "
                          "I.DISCHARGE_CATEGORYID LEFT JOIN DIVISION DV ON DV.ID = I.DIVISION_ID WHERE %2")
        .arg(columns.join(QStringLiteral(", ")), IncidentFilter(db, o));
}

TSOAReply Stream(TKalmoraServer &server, TCall &call, const QStringList &AParams,
                 const std::function<QString(QSqlDatabase &, const TOptions &)> &ASql)
{
    DeclareParams(call, AParams);
    const TOptions options = ReadOptions(call);
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        reply.ResultStream = server.QueryStream(db, ASql(db, options), {},
                                                CatalogueFunctionFields(Report, call.Request.Func),
                                                call.DefinitionsOnly());
    });
    return reply;
}

TSOAReply Detail(TKalmoraServer &server, TCall &call)
{
    return Stream(server, call, DetailParams(), [](QSqlDatabase &db, const TOptions &o) {
        // By division, as the report groups them, then by patient.
        return DetailSelect(db, o) + QStringLiteral(" ORDER BY DV.DESCRIPTION COLLATE NOCASE, 2 COLLATE NOCASE, I.ID");
    });
}

TSOAReply SumByDiagnosis(TKalmoraServer &server, TCall &call)
{
    return Stream(server, call, SummaryParams, [&call](QSqlDatabase &db, const TOptions &o) {
        const QString primary = o.PrimaryOnly
                                    ? QStringLiteral(" AND D.ID = (SELECT D2.ID FROM INCIDENT_DIAGNOSIS D2 WHERE "
                                                     "D2.INCIDENT_ID = S.ID AND COALESCE(D2.DELETED, 'N') <> 'Y' ORDER BY "
                                                     "COALESCE(D2.ORDINAL, D2.ID), D2.ID LIMIT 1)")
                                    : QString();
        // The catalogue gives this summary the discharge summary's fields too.
        const QHash<QString, QString> expressions{{QStringLiteral("DIAGNOSIS_TYPE"), QStringLiteral("G.CODE")},
                                                  {QStringLiteral("TREATMENT_COUNT"), QStringLiteral("COUNT(DISTINCT S.ID)")},
                                                  {QStringLiteral("TREATMENT_AMOUNT"), KalmoraPaymentLedger::ExactSumSql(QStringLiteral("S.TOTAL"))},
                                                  {QStringLiteral("CODE"), QStringLiteral("G.CODE")},
                                                  {QStringLiteral("DESCRIPTION"), QStringLiteral("MAX(G.DESCRIPTION)")},
                                                  {QStringLiteral("PATIENT_COUNT"), QStringLiteral("COUNT(DISTINCT S.ID)")}};
        const QString columns = DeclaredSelect(CatalogueFunctionFields(Report, call.Request.Func), expressions);
        return QStringLiteral("WITH S AS (%1) SELECT %3 FROM S JOIN INCIDENT_DIAGNOSIS D ON D.INCIDENT_ID = S.ID AND "
                              "COALESCE(D.DELETED, 'N') <> 'Y'%2 JOIN DIAGNOSIS G ON G.ID = D.DIAGNOSIS_ID GROUP BY "
                              "G.CODE ORDER BY G.CODE")
            .arg(QStringLiteral("SELECT I.ID, %1 AS TOTAL FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID WHERE %2")
                     .arg(Charged(o.Predictive, QStringLiteral("IS NOT NULL"), ServiceRange(o, QStringLiteral("T"))),
                          IncidentFilter(db, o)),
                 primary, columns);
    });
}

// Incidents counted by the code and description of a code table they point at.
TSOAReply CountByCode(TKalmoraServer &server, TCall &call, const QString &ATable, const QString &AColumn)
{
    return Stream(server, call, WithCostDetails(), [&](QSqlDatabase &db, const TOptions &o) {
        return QStringLiteral("SELECT COALESCE(X.CODE, ''), COALESCE(X.DESCRIPTION, ''), COUNT(*) FROM INCIDENT I JOIN "
                              "CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN %1 X ON X.ID = I.%2 WHERE %3 GROUP BY 1, 2 "
                              "ORDER BY 1, 2")
            .arg(ATable, AColumn, IncidentFilter(db, o));
    });
}

TSOAReply SumByDischarge(TKalmoraServer &server, TCall &call)
{
    return CountByCode(server, call, QStringLiteral("DISCHARGE_CATEGORY"), QStringLiteral("DISCHARGE_CATEGORYID"));
}

TSOAReply SumByDivision(TKalmoraServer &server, TCall &call)
{
    return CountByCode(server, call, QStringLiteral("DIVISION"), QStringLiteral("DIVISION_ID"));
}

TSOAReply SumByVisit(TKalmoraServer &server, TCall &call)
{
    return Stream(server, call, WithCostDetails(), [](QSqlDatabase &db, const TOptions &o) {
        return QStringLiteral("SELECT V, COUNT(*) FROM (SELECT %1 AS V FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID "
                              "WHERE %2) GROUP BY V ORDER BY V")
            .arg(VisitsSql(ServiceRange(o, QStringLiteral("T"))), IncidentFilter(db, o));
    });
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
        {Report, "TreatmentStatistics", Detail, ReportRight({KalmoraScreens::TreatmentStatisticsReport})},
        {Report, "TreatmentStatisticsSumByDiagnosis", SumByDiagnosis, ReportRight({KalmoraScreens::TreatmentStatisticsReport})},
        {Report, "TreatmentStatisticsSumByDischarge", SumByDischarge, ReportRight({KalmoraScreens::TreatmentStatisticsReport})},
        {Report, "TreatmentStatisticsSumByDivision", SumByDivision, ReportRight({KalmoraScreens::TreatmentStatisticsReport})},
        {Report, "TreatmentStatisticsSumByVisit", SumByVisit, ReportRight({KalmoraScreens::TreatmentStatisticsReport})},
    });
    RegisterHandlers(server, {
        {Lookup, "DischargeCategory", [](TKalmoraServer &s, TCall &) {
            return Value(NameValueLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM DISCHARGE_CATEGORY WHERE "
                                                          "COALESCE(DELETED, 'N') <> 'Y' ORDER BY DESCRIPTION")));
        }, SessionRead("a code list a report's options pick from")},
    });
}

// The demo's statistics: discharge codes and diagnoses on the demo incidents
// of both offices, and visits of the discharged ones.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID IN (305, 309)")).toInt() < 2)
            return;
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID BETWEEN 5101 AND 5199"))
                .toInt() > 0)
            return;
        InTransaction(db, [&] {
            const int goals = SQLScalar(db, QStringLiteral("SELECT MIN(ID) FROM DISCHARGE_CATEGORY")).toInt();
            // Only the discharged ones: the open incidents' dates are other areas' demo.
            SQLExec(db, QStringLiteral("UPDATE INCIDENT SET INJURY_DATE = date(CONTACT_DATE, '-9 days'), "
                                       "ASSESSMENT_DATE = date(CONTACT_DATE, '+2 days') WHERE ID IN (305, 309) AND "
                                       "INJURY_DATE IS NULL AND ASSESSMENT_DATE IS NULL"));
            SQLExec(db, QStringLiteral("UPDATE INCIDENT SET DISCHARGE_CATEGORYID = NULLIF(?, 0), DISCHARGE_COMMENT = "
                                       "'Goals met; home programme given.' WHERE ID IN (305, 309) AND "
                                       "DISCHARGE_CATEGORYID IS NULL"),
                    {goals});
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INCIDENT_DIAGNOSIS (ID, INCIDENT_ID, DIAGNOSIS_ID, "
                                       "BODYPART_ID, INJURY_ID, DELETED, ORDINAL) SELECT 611, 305, MIN(ID), 722, 732, "
                                       "'N', 1 FROM DIAGNOSIS HAVING MIN(ID) IS NOT NULL"));
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INCIDENT_DIAGNOSIS (ID, INCIDENT_ID, DIAGNOSIS_ID, "
                                       "BODYPART_ID, INJURY_ID, DELETED, ORDINAL) SELECT 612, 306, MAX(ID), 725, 734, "
                                       "'N', 1 FROM DIAGNOSIS HAVING MAX(ID) IS NOT NULL"));
            const struct
            {
                int ID, Incident, Office;
                const char *Date, *Amount, *Code;
            } visits[] = {
                {5101, 305, 1, "2026-06-03", "110.00", "97161"}, {5102, 305, 1, "2026-06-17", "48.00", "97140"},
                {5103, 305, 1, "2026-07-08", "48.00", "97140"},  {5104, 309, 2, "2026-05-16", "110.00", "97161"},
                {5105, 309, 2, "2026-06-06", "46.00", "97530"},
            };
            for (const auto &v : visits)
                SQLExec(db,
                        QStringLiteral("INSERT OR IGNORE INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, "
                                       "DESCRIPTION, PROVIDER_ID, SERVICELOCATION_ID, QUANTITY, UNITS, AMOUNT, CHARGED, "
                                       "VISITS) VALUES (?, ?, ?, (SELECT MIN(ID) FROM FEE WHERE CODE = ?), 'Treatment', "
                                       "(SELECT PRIMARY_PROVIDERID FROM INCIDENT WHERE ID = ?), ?, 1, 1, ?, ?, 1)"),
                        {v.ID, v.Incident, QString::fromLatin1(v.Date), QString::fromLatin1(v.Code), v.Incident, v.Office,
                         QString::fromLatin1(v.Amount), QString::fromLatin1(v.Amount)});
            // Each visit's charge line, to its client: a visit is charged, and
            // the statistics' treatment totals read the lines.
            for (const auto &v : visits)
                SQLExec(db,
                        QStringLiteral(
                            "INSERT INTO TRANSACTION_FEE (TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS, POSTED) "
                            "SELECT ?, CLIENT_ID, ?, 1, 1, NULL FROM INCIDENT WHERE ID = ? AND NOT EXISTS (SELECT 1 "
                            "FROM TRANSACTION_FEE WHERE TRANSACTION_ID = ?)"),
                        {v.ID, QString::fromLatin1(v.Amount), v.Incident, v.ID});
        });
    });
}

} // namespace KalmoraServerTreatmentStatisticsArea

namespace {
const TKalmoraServerAreaRegistrar TreatmentStatisticsArea({"TreatmentStatistics", nullptr,
                                                           KalmoraServerTreatmentStatisticsArea::Register,
                                                           KalmoraServerTreatmentStatisticsArea::LoadDemo});
} // namespace
