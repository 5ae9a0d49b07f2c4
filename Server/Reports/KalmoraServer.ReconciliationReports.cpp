// The revenue and reconciliation reports of the development server: the
// revenue summary by fee, provider (and, when asked, room and equipment)
// attendance with what each earned and collected, new and
// discharged incidents, clients with a balance, the billing reconciliation
// (attended appointments without a charge or without a visit count) and
// time discrepancies between the book and the charges. Every query takes
// the period, the provider, division, location and zone filters; its entry
// names the rights of the reports that ask for it. A user who reports on
// himself reads his own provider's rows only.
// Its demo needs clients, fees, payors and payment methods, so this unit
// registers after their units (areas register in link order).
#include "Accounts/KalmoraServer.Payments.h"
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Currency.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

#include <tuple>

namespace KalmoraServerReconciliationReportsArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::DeclareParams;
using KalmoraServerAreaHelpers::ParamID;
using KalmoraServerAreaHelpers::ReportRows;
using KalmoraServerAreaHelpers::PersonNameSql;

const QString Report = QLatin1String(KalmoraServiceNames::Report);

// The filters every query of this unit shares.
struct TFilter
{
    QString Start, End;
    int Provider = -1, Division = -1, Zone = -1, DateType = 2;
    QList<int> Offices; // every office when empty
    // The provider a user who reports on himself is kept to; -1 for everyone else.
    int Own = -1;
};

const auto Day = KalmoraServerAreaHelpers::ParamDay;
const auto Flag = KalmoraServerAreaHelpers::ParamYes;

QStringList Names(std::initializer_list<const char *> ANames)
{
    QStringList names;
    for (const char *name : ANames)
        names << QLatin1String(name);
    return names;
}

// The parameter names shared by most functions: period, filters and the caller.
const QStringList Common = Names({"StartDate", "EndDate", "ProviderID", "DivisionID", "LocationID", "ZoneID",
                                  "ActionID", "UserID"});

TFilter ReadFilter(TKalmoraServer &server, const TCall &call, const QStringList &AParams)
{
    DeclareParams(call, AParams);
    TFilter f;
    f.Start = Day(call, QStringLiteral("StartDate"));
    f.End = Day(call, QStringLiteral("EndDate"));
    f.Provider = ParamID(call, QStringLiteral("ProviderID"));
    f.Division = ParamID(call, QStringLiteral("DivisionID"));
    f.Offices = KalmoraServerAreaHelpers::ReportOfficeList(call, QStringLiteral("LocationID"));
    f.Zone = ParamID(call, QStringLiteral("ZoneID"));
    if (call.HasParam(QStringLiteral("DateType")))
        f.DateType = ParamID(call, QStringLiteral("DateType"));
    f.Own = KalmoraServerAreaHelpers::OwnReportProvider(server, call.Session.UserID);
    return f;
}

// The conditions on a provider column: the provider asked for and, for a
// user who reports on himself, his own provider whatever was asked (all
// providers are then his alone; another provider is nobody).
QStringList ProviderWhere(const TFilter &f, const QString &AColumn)
{
    QStringList where;
    if (f.Provider > 0)
        where << QStringLiteral("%1 = %2").arg(AColumn).arg(f.Provider);
    if (f.Own >= 0)
        where << QStringLiteral("%1 = %2").arg(AColumn).arg(f.Own);
    return where;
}

// The conditions on an incident I (division), its client's contact C (zone)
// and a location column.
QStringList Where(const TFilter &f, const QString &ALocation)
{
    QStringList where;
    if (f.Division > 0)
        where << QStringLiteral("I.DIVISION_ID = %1").arg(f.Division);
    if (!f.Offices.isEmpty())
        where << KalmoraServerAreaHelpers::OfficeCondition(ALocation, f.Offices);
    if (f.Zone > 0)
        where << QStringLiteral("C.ZONE_ID = %1").arg(f.Zone);
    return where;
}

QString Conditions(QStringList AWhere)
{
    AWhere.removeAll(QString());
    return AWhere.isEmpty() ? QStringLiteral("1 = 1") : AWhere.join(QStringLiteral(" AND "));
}

// One row per posted charge of the period that passes the filters: the
// charge, its client and payor shares as the ledger charges them (payors' at
// what they are expected to pay, with APredictive), its fee and provider.
// Deleted shares count for nothing, and a charge whose shares are all
// deleted is no charge.
QString Charges(const TFilter &f, bool AProducts, bool APredictive = false)
{
    using namespace KalmoraPaymentLedger;
    QStringList where = Where(f, QStringLiteral("COALESCE(T.SERVICELOCATION_ID, I.SERVICELOCATION_ID)"));
    where << QStringLiteral("T.SERVICE_DATE BETWEEN '%1' AND '%2'").arg(f.Start, f.End) << PostedServiceCondition();
    where << ProviderWhere(f, QStringLiteral("T.PROVIDER_ID"));
    if (!AProducts)
        where << QStringLiteral("COALESCE(F.IS_PRODUCT, 'N') <> 'Y'");
    where << QStringLiteral("(EXISTS (SELECT 1 FROM TRANSACTION_FEE L WHERE L.TRANSACTION_ID = T.ID AND "
                            "COALESCE(L.DELETED, 'N') <> 'Y') OR NOT EXISTS (SELECT 1 FROM TRANSACTION_FEE D WHERE "
                            "D.TRANSACTION_ID = T.ID))");
    const QString share = QStringLiteral("(SELECT %1 FROM TRANSACTION_FEE TF WHERE TF.TRANSACTION_ID = T.ID AND "
                                         "TF.PARTY_ID %2 I.CLIENT_ID AND COALESCE(TF.DELETED, 'N') <> 'Y')");
    return QStringLiteral(
               "SELECT T.ID, T.SERVICE_DATE, T.PROVIDER_ID, T.APPOINTMENT_ID, T.INCIDENT_ID, I.CLIENT_ID, T.FEE_ID, F.CODE AS "
               "FEE_CODE, "
               "COALESCE(F.DESCRIPTION, T.DESCRIPTION) AS FEE_DESCRIPTION, COALESCE(T.UNITS, 0) AS UNITS, "
               "COALESCE(T.VISITS, 0) AS VISITS, COALESCE(T.DURATION, 0) AS DURATION, %2 AS CLIENT_AMOUNT, "
               "%3 AS PAYOR_AMOUNT FROM SERVICE_TRANSACTION T JOIN INCIDENT I ON I.ID = T.INCIDENT_ID JOIN CONTACT C ON "
               "C.ID = I.CLIENT_ID LEFT JOIN FEE F ON F.ID = T.FEE_ID WHERE %1")
        .arg(Conditions(where),
             share.arg(ExactSumSql(LineChargedSql(QStringLiteral("TF"))), QStringLiteral("=")),
             share.arg(ExactSumSql(LineChargedSql(APredictive, QStringLiteral("TF"), QStringLiteral("I.CLIENT_ID"))),
                       QStringLiteral("<>")));
}

// The summary's rows: each charge's shares by the code they are billed
// under (a payor's own code for the fee unless the actual fee code is asked
// for); the charge's units, visits, minutes and its count as a fee item go
// with the code of its first share, so they add up once.
QString SummaryShares(const TCall &call, const TFilter &f)
{
    using KalmoraPaymentLedger::LineChargedSql;
    const bool predictive = Flag(call, QStringLiteral("UsePredictiveValues"));
    const QString code = Flag(call, QStringLiteral("UseActualFeeCode"))
                             ? QStringLiteral("X.FEE_CODE")
                             : KalmoraServerAreaHelpers::PayorFeeCodeSql(QStringLiteral("TF"), QStringLiteral("X.FEE_ID"),
                                                                         QStringLiteral("X.CLIENT_ID"),
                                                                         QStringLiteral("X.FEE_CODE"));
    return QStringLiteral(
               "SELECT ID, INCIDENT_ID, CLIENT_ID, FEE_CODE, FEE_DESCRIPTION, MAX(FIRST) * UNITS AS UNITS, MAX(FIRST) "
               "* VISITS AS VISITS, MAX(FIRST) * DURATION AS DURATION, MAX(FIRST) AS FEE_ITEM, %5 AS "
               "CLIENT_AMOUNT, %6 AS PAYOR_AMOUNT FROM (SELECT X.ID, X.INCIDENT_ID, X.CLIENT_ID, %2 AS "
               "FEE_CODE, X.FEE_DESCRIPTION, X.UNITS, X.VISITS, X.DURATION, CASE WHEN TF.ID IS NULL OR TF.ID = (SELECT "
               "MIN(Y.ID) FROM TRANSACTION_FEE Y WHERE Y.TRANSACTION_ID = X.ID AND COALESCE(Y.DELETED, 'N') <> 'Y') "
               "THEN 1 ELSE 0 END AS FIRST, CASE WHEN TF.PARTY_ID = X.CLIENT_ID THEN %4 ELSE 0 END AS "
               "CLIENT_PART, CASE WHEN TF.PARTY_ID <> X.CLIENT_ID THEN %3 ELSE 0 END AS PAYOR_PART FROM (%1) X LEFT "
               "JOIN TRANSACTION_FEE TF ON TF.TRANSACTION_ID = X.ID AND COALESCE(TF.DELETED, 'N') <> 'Y') GROUP BY ID, "
               "FEE_CODE, FEE_DESCRIPTION")
        .arg(Charges(f, Flag(call, QStringLiteral("IncludeProducts"))), code,
             LineChargedSql(predictive, QStringLiteral("TF"), QStringLiteral("X.CLIENT_ID")),
             LineChargedSql(QStringLiteral("TF")), KalmoraPaymentLedger::ExactSumSql(QStringLiteral("CLIENT_PART")),
             KalmoraPaymentLedger::ExactSumSql(QStringLiteral("PAYOR_PART")));
}

TSOAReply RevenueSummary(TKalmoraServer &server, TCall &call)
{
    using KalmoraPaymentLedger::ExactSumOverSql;
    using KalmoraPaymentLedger::ExactSumSql;
    const TFilter f = ReadFilter(server, call,
                                 Common + Names({"IncludeProducts", "UsePredictiveValues", "UseActualFeeCode"}));
    const QString all = QStringLiteral("()");
    return ReportRows(server, call,
                      QStringLiteral(
                          "SELECT FEE_CODE, FEE_DESCRIPTION, U_QUANTITY, V_QUANTITY, I_QUANTITY, DURATION, 0, AMOUNT, "
                          "FEE_ITEMS, CASE WHEN %5 = 0 THEN 0 ELSE ROUND(AMOUNT * 100.0 / %5, 2) END, SUM(I_QUANTITY) "
                          "OVER (), (SELECT COUNT(DISTINCT X.CLIENT_ID) FROM (%1) X), "
                          "SUM(U_QUANTITY) OVER (), SUM(V_QUANTITY) OVER (), SUM(FEE_ITEMS) OVER (), SUM(DURATION) OVER "
                          "(), 0, %6, %7 FROM (SELECT FEE_CODE, "
                          "FEE_DESCRIPTION, SUM(UNITS) AS U_QUANTITY, SUM(VISITS) AS V_QUANTITY, COUNT(DISTINCT "
                          "INCIDENT_ID) AS I_QUANTITY, SUM(DURATION) AS DURATION, %2 AS AMOUNT, SUM(FEE_ITEM) AS "
                          "FEE_ITEMS, %3 AS CLIENT_AMOUNT, %4 AS PAYOR_AMOUNT FROM (%1) GROUP BY FEE_CODE, "
                          "FEE_DESCRIPTION) ORDER BY FEE_CODE")
                          .arg(SummaryShares(call, f), ExactSumSql(QStringLiteral("CLIENT_AMOUNT + PAYOR_AMOUNT")),
                               ExactSumSql(QStringLiteral("CLIENT_AMOUNT")), ExactSumSql(QStringLiteral("PAYOR_AMOUNT")),
                               ExactSumOverSql(QStringLiteral("AMOUNT"), all),
                               ExactSumOverSql(QStringLiteral("CLIENT_AMOUNT"), all),
                               ExactSumOverSql(QStringLiteral("PAYOR_AMOUNT"), all)));
}

// The date of an incident the referral counts by: 1 referral, 2 contact, 3 assessment.
QString ReferralDate(int ADateType)
{
    return ADateType == 1 ? QStringLiteral("I.REFERRAL_DATE")
                          : ADateType == 3 ? QStringLiteral("I.ASSESSMENT_DATE") : QStringLiteral("I.CONTACT_DATE");
}

// Whom a row of the attendance summary counts for: a provider (a contact P)
// or, when rooms and equipment are asked for, a room or a piece of
// equipment (a resource P). Each condition ties the row to an appointment A,
// to a service T or to a row X of the charges.
struct TAttendee
{
    QString Name, Booked, Charged, Charges;
    bool Provider = true;
};

TAttendee ProviderAttendee()
{
    return {PersonNameSql(QStringLiteral("P")), QStringLiteral("R.PROVIDER_ID = P.ID"), QStringLiteral("T.PROVIDER_ID = P.ID"),
            QStringLiteral("X.PROVIDER_ID = P.ID"), true};
}

// A room or equipment counts the appointments booked on it or using it, and
// the services charged for those appointments.
TAttendee ResourceAttendee()
{
    const QString uses = QStringLiteral("(SELECT U.ID FROM APPOINTMENT U WHERE U.RESOURCE_ID = P.ID OR U.ROOM_RESOURCEID = "
                                        "P.ID OR U.EQUIPMENT_RESOURCEID = P.ID)");
    return {QStringLiteral("P.DESCRIPTION"),
            QStringLiteral("(A.RESOURCE_ID = P.ID OR A.ROOM_RESOURCEID = P.ID OR A.EQUIPMENT_RESOURCEID = P.ID)"),
            QStringLiteral("T.APPOINTMENT_ID IN ") + uses, QStringLiteral("X.APPOINTMENT_ID IN ") + uses, false};
}

// What the row's attendee collected in the period: the live payments (and,
// unless left out, write-offs) dated in it that were applied to the charge
// lines of its posted services passing the filters.
QString Collected(const TCall &call, const TFilter &f, const TAttendee &AWho)
{
    using namespace KalmoraPaymentLedger;
    QStringList where = Where(f, QStringLiteral("COALESCE(T.SERVICELOCATION_ID, I.SERVICELOCATION_ID)"));
    where << AWho.Charged << LiveChargeLineCondition(QStringLiteral("TF"), QStringLiteral("T"))
          << QStringLiteral("COALESCE(P2.DELETED, 'N') <> 'Y'") << LiveHeaderCondition(QStringLiteral("H"))
          << QStringLiteral("H.PAYMENT_DATE BETWEEN '%1' AND '%2'").arg(f.Start, f.End);
    if (Flag(call, QStringLiteral("ExcludeAdjustments")))
        where << QStringLiteral("COALESCE(H.WRITE_OFF, 'N') <> 'Y'");
    if (!Flag(call, QStringLiteral("IncludeProducts")))
        where << QStringLiteral("COALESCE(FE.IS_PRODUCT, 'N') <> 'Y'");
    return QStringLiteral("(SELECT %1 FROM PAYMENT P2 JOIN PAYMENT_HEADER H ON H.ID = P2.PAYMENTHEADER_ID JOIN "
                          "TRANSACTION_FEE TF ON TF.ID = P2.TRANSACTIONFEE_ID JOIN SERVICE_TRANSACTION T ON T.ID = "
                          "TF.TRANSACTION_ID JOIN INCIDENT I ON I.ID = T.INCIDENT_ID JOIN CONTACT C ON C.ID = I.CLIENT_ID "
                          "LEFT JOIN FEE FE ON FE.ID = T.FEE_ID WHERE %2)")
        .arg(ExactSumSql(QStringLiteral("P2.AMOUNT")), Conditions(where));
}

// The attendance summary's columns for one kind of attendee P.
QString AttendanceColumns(const TCall &call, const TFilter &f, const TAttendee &AWho)
{
    const QString appointments =
        QStringLiteral("(SELECT COUNT(*) FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID LEFT JOIN INCIDENT "
                       "I ON I.ID = A.INCIDENT_ID LEFT JOIN CONTACT C ON C.ID = A.CLIENT_ID WHERE %1 "
                       "AND COALESCE(A.DELETED, 'N') <> 'Y' AND A.APPOINTMENT_DATE BETWEEN '%2' AND '%3' AND %4 AND "
                       "A.STATUS IN (%5))")
            .arg(AWho.Booked, f.Start, f.End, Conditions(Where(f, QStringLiteral("A.LOCATION_ID"))));
    // Rooms and equipment open and close no incidents.
    const QString incidentWhere = Conditions(Where(f, QStringLiteral("I.SERVICELOCATION_ID")));
    const auto incidents = [&](const QString &ADate) {
        return AWho.Provider ? QStringLiteral("(SELECT COUNT(*) FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID WHERE "
                                              "I.PRIMARY_PROVIDERID = P.ID AND %1 BETWEEN '%2' AND '%3' AND %4 AND "
                                              "COALESCE(I.DELETED, 'N') <> 'Y')")
                                   .arg(ADate, f.Start, f.End, incidentWhere)
                             : QStringLiteral("0");
    };
    const QString revenue = QStringLiteral("(SELECT %3 FROM (%1) X WHERE %2)")
                                .arg(Charges(f, Flag(call, QStringLiteral("IncludeProducts")),
                                             Flag(call, QStringLiteral("UsePredictiveValues"))),
                                     AWho.Charges,
                                     KalmoraPaymentLedger::ExactSumSql(QStringLiteral("X.CLIENT_AMOUNT + X.PAYOR_AMOUNT")));
    const bool rebookNotCancel = Flag(call, QStringLiteral("RebookNotCancel"));
    return QStringLiteral("%1 AS PROVIDER_NAME, %2 AS NEW_NUMBER, %3 AS DISCHARED_NUMBER, %4 AS ATTEND_NUMBER, "
                          "COALESCE(%5, 0) AS REVENUE_AMOUNT, %12 AS COLLECTED_AMOUNT, %6 AS CLIENT_CANCELLED_NUMBER, %7 AS "
                          "THERAPIST_CANCELLED_NUMBER, %8 AS NOSHOW_NUMBER, %9 AS REBOOK_NUMBER, %10 AS HOLD_NUMBER, %11 "
                          "AS PENDING_NUMBER")
        .arg(AWho.Name, incidents(ReferralDate(f.DateType)), incidents(QStringLiteral("I.DISCHARGE_DATE")),
             appointments.arg(KalmoraPaymentLedger::AttendedStatusList()), revenue,
             appointments.arg(rebookNotCancel ? QStringLiteral("'X'") : QStringLiteral("'X', 'R'")),
             appointments.arg(QStringLiteral("'T'")), appointments.arg(QStringLiteral("'N'")))
        .arg(appointments.arg(QStringLiteral("'R'")), appointments.arg(QStringLiteral("'H'")),
             appointments.arg(QStringLiteral("'P'")), Collected(call, f, AWho));
}

// The period's attendance, revenue and collections per provider; with
// "IncludeRoomEquip" the rooms and equipment follow the providers (unless one
// provider is chosen: his figures alone), each with its appointments and the
// services charged for them. A row with nothing to tell is left out.
TSOAReply ProviderAttnSummary(TKalmoraServer &server, TCall &call)
{
    const TFilter f = ReadFilter(server, call,
                                 Common + Names({"DateType", "ExcludeAdjustments", "IncludeRoomEquip", "IncludeProducts",
                                                 "UsePredictiveValues", "RebookNotCancel"}));
    QString rows = QStringLiteral("SELECT 0 AS KIND, 0 AS ORDINAL, %1 FROM CONTACT P WHERE P.CONTACT_TYPE = 'PR' AND %2")
                       .arg(AttendanceColumns(call, f, ProviderAttendee()), Conditions(ProviderWhere(f, QStringLiteral("P.ID"))));
    // Rooms and equipment serve every provider: not for one provider's figures.
    if (Flag(call, QStringLiteral("IncludeRoomEquip")) && f.Provider <= 0 && f.Own < 0)
        rows += QStringLiteral(" UNION ALL SELECT CASE P.RESOURCE_TYPE WHEN 'R' THEN 1 ELSE 2 END, P.ORDINAL, %1 FROM "
                               "RESOURCE P WHERE P.RESOURCE_TYPE IN ('R', 'E') AND COALESCE(P.DELETED, 'N') <> 'Y'")
                    .arg(AttendanceColumns(call, f, ResourceAttendee()));
    return ReportRows(server, call,
                      QStringLiteral("SELECT PROVIDER_NAME, NEW_NUMBER, DISCHARED_NUMBER, ATTEND_NUMBER, REVENUE_AMOUNT, "
                                     "COLLECTED_AMOUNT, CLIENT_CANCELLED_NUMBER, THERAPIST_CANCELLED_NUMBER, NOSHOW_NUMBER, "
                                     "REBOOK_NUMBER, HOLD_NUMBER, PENDING_NUMBER FROM (%1) WHERE NEW_NUMBER + DISCHARED_NUMBER "
                                     "+ ATTEND_NUMBER + REVENUE_AMOUNT + COLLECTED_AMOUNT + CLIENT_CANCELLED_NUMBER + "
                                     "THERAPIST_CANCELLED_NUMBER + NOSHOW_NUMBER + REBOOK_NUMBER + HOLD_NUMBER + "
                                     "PENDING_NUMBER <> 0 ORDER BY KIND, CASE WHEN KIND = 0 THEN PROVIDER_NAME END COLLATE "
                                     "NOCASE, ORDINAL, PROVIDER_NAME COLLATE NOCASE")
                          .arg(rows));
}

// The incidents opened (GROUP_ID 1, by the referral date type) and
// discharged (2) in the period that pass the filters, a row each.
QString ActivityRows(const TFilter &f)
{
    QStringList where = Where(f, QStringLiteral("I.SERVICELOCATION_ID"));
    where << ProviderWhere(f, QStringLiteral("I.PRIMARY_PROVIDERID"));
    const QString part = QStringLiteral("SELECT %1 AS GROUP_ID, %2 AS CLIENT_NAME, CL.FILE_NUMBER, DV.DESCRIPTION AS "
                                        "DIVISION_NAME, %3 AS REFERRAL_SOURCE, '' AS DISCHARGE_STATUS, 1 AS COUNT_FLAG "
                                        "FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID JOIN CLIENT CL ON CL.ID = "
                                        "I.CLIENT_ID LEFT JOIN DIVISION DV ON DV.ID = I.DIVISION_ID LEFT JOIN CONTACT RS "
                                        "ON RS.ID = I.REFERRALSOURCE_ID WHERE %4 BETWEEN '%5' AND '%6' AND %7 AND "
                                        "COALESCE(I.DELETED, 'N') <> 'Y'");
    const QString source = QStringLiteral("COALESCE(NULLIF(%1, ''), RS.COMPANY_NAME, '')").arg(PersonNameSql(QStringLiteral("RS")));
    return part.arg(QStringLiteral("1"), PersonNameSql(QStringLiteral("C")), source, ReferralDate(f.DateType), f.Start, f.End,
                    Conditions(where)) +
           QStringLiteral(" UNION ALL ") +
           part.arg(QStringLiteral("2"), PersonNameSql(QStringLiteral("C")), source, QStringLiteral("I.DISCHARGE_DATE"), f.Start,
                    f.End, Conditions(where));
}

TSOAReply ActivityDetail(TKalmoraServer &server, TCall &call)
{
    const TFilter f = ReadFilter(server, call, Common + Names({"DateType"}));
    return ReportRows(server, call, ActivityRows(f) + QStringLiteral(" ORDER BY 1, 2 COLLATE NOCASE"));
}

// The same incidents counted by referral source within each group, with
// the group's total; for every provider (a user who reports on himself: his
// own).
TSOAReply ActivitySummary(TKalmoraServer &server, TCall &call)
{
    const TFilter f = ReadFilter(server, call,
                                 Names({"StartDate", "EndDate", "DateType", "DivisionID", "LocationID", "ZoneID",
                                        "ActionID", "UserID"}));
    return ReportRows(server, call,
                      QStringLiteral("SELECT GROUP_ID, DESCRIPTION, ITEM_COUNT, SUM(ITEM_COUNT) OVER (PARTITION BY "
                                     "GROUP_ID) AS TOTAL_NUMBER, ROW_NUMBER() OVER (ORDER BY GROUP_ID, DESCRIPTION COLLATE "
                                     "NOCASE) AS ROW_ID FROM (SELECT GROUP_ID, COALESCE(NULLIF(REFERRAL_SOURCE, ''), '<No "
                                     "referral source>') AS DESCRIPTION, SUM(COUNT_FLAG) AS ITEM_COUNT FROM (%1) GROUP BY "
                                     "1, 2) ORDER BY ROW_ID")
                          .arg(ActivityRows(f)));
}

// The clients of the period's charges whose own part of an incident is
// owed: what the ledger says the client's lines owe, less the client's
// unapplied money on the account.
TSOAReply ClientsWithBalance(TKalmoraServer &server, TCall &call)
{
    const TFilter f = ReadFilter(server, call, Common);
    return ReportRows(server, call,
                      QStringLiteral(
                          "SELECT CLIENT_ID, CLIENT_NAME, INCIDENT_DESCRIPTION, BALANCE_DUE FROM (SELECT I.CLIENT_ID, %1 "
                          "AS CLIENT_NAME, I.DESCRIPTION AS INCIDENT_DESCRIPTION, %3 AS BALANCE_DUE FROM INCIDENT I JOIN "
                          "CONTACT C ON C.ID = I.CLIENT_ID WHERE I.ID IN (SELECT X.INCIDENT_ID FROM (%2) X)) WHERE "
                          "BALANCE_DUE > 0 ORDER BY CLIENT_NAME COLLATE NOCASE")
                          .arg(PersonNameSql(QStringLiteral("C")), Charges(f, true),
                               KalmoraPaymentLedger::IncidentOwedSql(QStringLiteral("I.ID"), true)));
}

// Attended appointments of the period that pass the filters, with the
// charges of their client on their day.
QString AttendedVisits(const TFilter &f)
{
    QStringList where = Where(f, QStringLiteral("A.LOCATION_ID"));
    where << QStringLiteral("A.APPOINTMENT_DATE BETWEEN '%1' AND '%2'").arg(f.Start, f.End)
          << QStringLiteral("A.STATUS IN (%1) AND COALESCE(A.DELETED, 'N') <> 'Y' AND A.CLIENT_ID > 0")
                 .arg(KalmoraPaymentLedger::AttendedStatusList());
    where << ProviderWhere(f, QStringLiteral("R.PROVIDER_ID"));
    // The client's services of the day that count: posted, not deleted.
    const QString day = QStringLiteral("FROM SERVICE_TRANSACTION T JOIN INCIDENT TI ON TI.ID = T.INCIDENT_ID WHERE "
                                       "TI.CLIENT_ID = A.CLIENT_ID AND T.SERVICE_DATE = A.APPOINTMENT_DATE AND %1")
                            .arg(KalmoraPaymentLedger::LiveServiceCondition(QStringLiteral("T")));
    return QStringLiteral(
               "SELECT A.ID, A.APPOINTMENT_DATE, A.CLIENT_ID, A.DURATION, R.PROVIDER_ID, I.DESCRIPTION AS "
               "INCIDENT_DESCRIPTION, %1 AS CLIENT_NAME, %2 AS PROVIDER_NAME, L.COMPANY_NAME AS TREATMENT_LOCATION, "
               "(SELECT COUNT(*) %4) AS CHARGES, (SELECT COUNT(*) %4 AND T.PROVIDER_ID = R.PROVIDER_ID) AS OWN_CHARGES, "
               "(SELECT SUM(COALESCE(T.VISITS, 0)) %4) AS VISITS, (SELECT SUM(COALESCE(T.DURATION, 0)) %4) AS BILLED "
               "FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID JOIN CONTACT C ON C.ID = A.CLIENT_ID LEFT "
               "JOIN CONTACT P ON P.ID = R.PROVIDER_ID LEFT JOIN INCIDENT I ON I.ID = A.INCIDENT_ID LEFT JOIN CONTACT L "
               "ON L.ID = A.LOCATION_ID WHERE %3")
        .arg(PersonNameSql(QStringLiteral("C")), PersonNameSql(QStringLiteral("P")), Conditions(where), day);
}

TSOAReply BillingReconciliation(TKalmoraServer &server, TCall &call)
{
    const TFilter f = ReadFilter(server, call, Common + Names({"ShowNoMatched", "NoMissingVisitCounts"}));
    // A missing treatment: no charge that day (or none by the booked provider
    // when asked); a missing visit count: charges without a visit.
    QString missing = QStringLiteral("V.CHARGES = 0");
    if (Flag(call, QStringLiteral("ShowNoMatched")))
        missing = QStringLiteral("V.OWN_CHARGES = 0");
    const QString visits = Flag(call, QStringLiteral("NoMissingVisitCounts"))
                               ? QStringLiteral("0")
                               : QStringLiteral("V.CHARGES > 0 AND COALESCE(V.VISITS, 0) = 0");
    return ReportRows(server, call,
                      QStringLiteral("SELECT V.CLIENT_NAME, V.APPOINTMENT_DATE, V.PROVIDER_NAME, V.INCIDENT_DESCRIPTION, "
                                     "CASE WHEN %2 THEN 'N' ELSE 'Y' END AS NO_VISIT, V.TREATMENT_LOCATION FROM (%1) V WHERE "
                                     "(%2) OR (%3) ORDER BY V.APPOINTMENT_DATE, V.CLIENT_NAME COLLATE NOCASE")
                          .arg(AttendedVisits(f), missing, visits));
}

TSOAReply TimeDiscrepancies(TKalmoraServer &server, TCall &call)
{
    const TFilter f = ReadFilter(server, call, Common);
    return ReportRows(server, call,
                      QStringLiteral("SELECT V.CLIENT_ID, V.CLIENT_NAME, V.INCIDENT_DESCRIPTION, V.PROVIDER_NAME AS "
                                     "PROVIDER_NAMES, V.APPOINTMENT_DATE AS SERVICE_DATE, V.DURATION AS SCHEDULED_TIME, "
                                     "V.BILLED AS BILLED_TIME, V.BILLED - V.DURATION AS DISCREPANCY FROM (%1) V WHERE "
                                     "V.CHARGES > 0 AND COALESCE(V.BILLED, 0) <> COALESCE(V.DURATION, 0) ORDER BY "
                                     "V.APPOINTMENT_DATE, V.CLIENT_NAME COLLATE NOCASE")
                          .arg(AttendedVisits(f)));
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
                                                           // Run as the revenue report it sums up.
                                                           {Report, "RevenueSummary", RevenueSummary,
                                                            ReportRight({KalmoraScreens::OperationsSummaryReport, KalmoraScreens::DailyReconciliationReport}).AlsoRunAs({KalmoraScreens::RevenueReport})},
                                                           {Report, "ProviderAttnSummary", ProviderAttnSummary,
                                                            ReportRight({KalmoraScreens::OperationsSummaryReport, KalmoraScreens::DailyReconciliationReport})},
                                                           {Report, "ActivityDetail", ActivityDetail,
                                                            ReportRight({KalmoraScreens::DailyReconciliationReport})},
                                                           {Report, "ActivitySummary", ActivitySummary,
                                                            ReportRight({KalmoraScreens::OperationsSummaryReport, KalmoraScreens::DailyReconciliationReport})},
                                                           {Report, "ClientsWithBalance", ClientsWithBalance,
                                                            ReportRight({KalmoraScreens::DailyReconciliationReport})},
                                                           {Report, "BillingReconciliation", BillingReconciliation,
                                                            ReportRight({KalmoraScreens::DailyReconciliationReport})},
                                                           {Report, "TimeDiscrepancies", TimeDiscrepancies,
                                                            ReportRight({KalmoraScreens::DailyReconciliationReport})},
                                                       });
}


// The East Clinic's day before yesterday: Rosa Vance charges $120.00 to the
// client and $80.00 to a payor, Tomas Lund $45.50 to the client (both
// entered by the administrator at 10:05), a $60.00 charge is deleted, and
// the client pays $100.00 in cash. A division and a payor of their own keep these
// rows out of what the other demo days and accounts add up to.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE ID = 111")).toInt() == 0 ||
            SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM DIVISION WHERE DESCRIPTION = 'East Clinic'")).toInt() > 0)
            return;
        InTransaction(db, [&] {
            const auto exec = [&db](const char *ASql, const QVariantList &ABinds = {}) {
                return SQLExec(db, QLatin1String(ASql), ABinds);
            };
            exec("INSERT INTO DIVISION (DESCRIPTION) VALUES ('East Clinic')");
            const QVariant division = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()"));
            // Record IDs far above those of the other demo rows and of what tests add.
            const QList<QVariant> providers{70801, 70802};
            const QVariant payor = 70803, incident = 70811;
            for (const auto &[id, last, first] : {std::tuple{70801, "Vance", "Rosa"}, std::tuple{70802, "Lund", "Tomas"}})
                exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, COUNTRY_ID, CITY, "
                     "DELETED) VALUES (?, 'PR', ?, ?, ?, 2, 'Springfield', 'N')",
                     {id, QLatin1String(last), QLatin1String(first),
                      QLatin1String(last) + QStringLiteral(", ") + QLatin1String(first)});
            exec("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, PRIMARY_PROVIDERID, DIVISION_ID, "
                 "SERVICELOCATION_ID, BILLINGLOCATION_ID) VALUES (?, 111, 'Rotator cuff strain', date('now', '-2 "
                 "days'), ?, ?, 2, 2)",
                 {incident, providers[0], division});
            // A payor of its own: the other demo payors' accounts stay as they were.
            exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, COUNTRY_ID, CITY, DELETED) "
                 "VALUES (?, 'PA', 'East Clinic Health Plan', 'East Clinic Health Plan', 2, 'Springfield', 'N')",
                 {payor});
            const struct
            {
                const char *Fee;
                int ID, Provider;
                const char *Client, *Payor;
            } charges[] = {{"97112", 70821, 0, "120.00", "80.00"}, {"97035", 70822, 1, "45.50", ""}};
            for (const auto &c : charges) {
                const QString total = (Currency::Parse(QString::fromLatin1(c.Client)) +
                                       Currency::Parse(*c.Payor ? QString::fromLatin1(c.Payor) : QStringLiteral("0")))
                                          .ToString();
                exec("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                     "PROVIDER_ID, SERVICELOCATION_ID, DURATION, VISITS, QUANTITY, UNITS, AMOUNT, CHARGED, CREATED_BY, "
                     "CREATED_AT) SELECT ?, ?, date('now', '-2 days'), F.ID, F.DESCRIPTION, ?, 2, 30, 1, 1, 1, ?, ?, "
                     "(SELECT MIN(ID) FROM KALMORA_USERS WHERE NAME = 'admin'), date('now', '-2 days') || ' 10:05:00' "
                     "FROM FEE F WHERE F.CODE = ?",
                     {c.ID, incident, providers[c.Provider], total, total, QLatin1String(c.Fee)});
                const QVariant service = c.ID;
                exec("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS) VALUES (?, ?, "
                     "111, ?, 1, 1)",
                     {c.ID * 10, service, QLatin1String(c.Client)});
                if (*c.Payor)
                    exec("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS) VALUES (?, "
                         "?, ?, ?, 0, 0)",
                         {c.ID * 10 + 1, service, payor, QLatin1String(c.Payor)});
            }
            // The deleted charge: its share stays on file, marked deleted, and counts nowhere.
            exec("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, PROVIDER_ID, "
                 "SERVICELOCATION_ID, DURATION, VISITS, QUANTITY, UNITS, AMOUNT, CHARGED, CREATED_AT) SELECT 3401, ?, "
                 "date('now', '-2 days'), F.ID, F.DESCRIPTION, ?, 2, 0, 0, 1, 0, '60.00', '60.00', date('now', '-2 "
                 "days') || ' 10:20:00' FROM FEE F WHERE F.CODE = '97035'",
                 {incident, providers[0]});
            exec("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS, DELETED) VALUES "
                 "(3402, 3401, 111, '60.00', 0, 0, 'Y')");
            exec("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                 "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, COMMITTED) VALUES (70831, 111, ?, 111, 2, date('now', '-2 days'), "
                 "(SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'), '100.00', 'Cash at the desk', 'Y')",
                 {incident});
            // The cash pays the client's part of Vance's visit: the payment's line, as payment entry writes it.
            exec("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, DELETED) VALUES "
                 "(70831, 708210, '100.00', date('now', '-2 days'), 'N')");
        });
    });
}

} // namespace KalmoraServerReconciliationReportsArea

namespace {
const TKalmoraServerAreaRegistrar ReconciliationReportsArea({"ReconciliationReports", nullptr,
                                                    KalmoraServerReconciliationReportsArea::Register,
                                                    KalmoraServerReconciliationReportsArea::LoadDemo});
} // namespace
