// A client's account summary on the development server: what the client and
// the insurers were charged, billed and paid on one incident or on all of the
// client's, what is owed and how old it is, the appointment statistics and
// what was charged in visits, units, hours and items.
//
// Every amount is the ledger's figure of the live charge lines and payments
// (KalmoraServer.Ledger.h), summed in Currency: charged, billed (unbilled the
// rest of charged), paid, written off, owed less the unapplied money. A
// charge line is on the client's side when the client is its payer, else on
// the insurers'. The client profile the printed
// summary heads with is here too.
#include "Core/KalmoraServer.h"

#include "Currency.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "SOADataStream.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <functional>

namespace KalmoraServerAccountSummaryArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::IDArray;
using KalmoraServerAreaHelpers::IDsIn;
using TRow = QHash<QString, QVariant>;

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

// The incidents a summary covers: the one asked for, or (0 or less) all of
// the client's.
QList<int> SummaryIncidents(QSqlDatabase &db, int AClientID, int AIncidentID)
{
    if (AIncidentID > 0)
        return {AIncidentID};
    return KalmoraServerRows::SQLIntColumn(db, QStringLiteral("SELECT ID FROM INCIDENT WHERE CLIENT_ID = ? ORDER BY ID"),
                                           {AClientID});
}

// One side's figures.
struct TSide
{
    bool Seen = false;
    Currency Charged, Billed, Unbilled, Paid, Adjustments, Overpayments, Owed;
    Currency Aging[5]; // current, 30, 60, 90, 120+ days

    TRow Row(const QString &AContactType) const
    {
        return TRow{{QStringLiteral("CONTACT_TYPE"), AContactType},
                    {QStringLiteral("TOTAL_CHARGED"), QVariant::fromValue(Charged)},
                    {QStringLiteral("TOTAL_BILLED"), QVariant::fromValue(Billed)},
                    {QStringLiteral("TOTAL_UNBILLED"), QVariant::fromValue(Unbilled)},
                    {QStringLiteral("TOTAL_PAID"), QVariant::fromValue(Paid)},
                    {QStringLiteral("TOTAL_ADJUSTMENTS"), QVariant::fromValue(Adjustments)},
                    {QStringLiteral("TOTAL_OVERPAYMENTS"), QVariant::fromValue(Overpayments)},
                    {QStringLiteral("BALANCE"), QVariant::fromValue(Owed - Overpayments)},
                    {QStringLiteral("AR_CURRENT"), QVariant::fromValue(Aging[0])},
                    {QStringLiteral("AR_30DAYS"), QVariant::fromValue(Aging[1])},
                    {QStringLiteral("AR_60DAYS"), QVariant::fromValue(Aging[2])},
                    {QStringLiteral("AR_90DAYS"), QVariant::fromValue(Aging[3])},
                    {QStringLiteral("AR_120DAYS"), QVariant::fromValue(Aging[4])}};
    }
};

// Adds the live charge lines of the incidents to their sides; what is owed
// on a billed line ages from the date of its newest live invoice.
void AddChargeLines(QSqlDatabase &db, int AClientID, const QList<int> &AIncidents, TSide &AClient, TSide &AInsurers)
{
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT F.ID, F.PARTY_ID, (SELECT MAX(V.INVOICE_DATE) FROM INVOICE_LINE L "
                                         "JOIN INVOICE V ON V.ID = L.INVOICE_ID WHERE L.TRANSACTIONFEE_ID = F.ID AND "
                                         "COALESCE(V.DELETED, 'N') <> 'Y') AS INVOICE_DATE FROM TRANSACTION_FEE F JOIN "
                                         "SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID WHERE T.INCIDENT_ID IN (%1) AND "
                                         "%2 ORDER BY F.ID")
                              .arg(IDsIn(), KalmoraPaymentLedger::LiveChargeLineCondition()),
                          {IDArray(AIncidents)});
    const TServerRow line(q);
    const QDate today = QDate::currentDate();
    while (q.next()) {
        const KalmoraPaymentLedger::TLineFigures f = KalmoraPaymentLedger::LineFigures(db, line.Int(QStringLiteral("ID")));
        TSide &side = line.Int(QStringLiteral("PARTY_ID")) == AClientID ? AClient : AInsurers;
        side.Seen = true;
        side.Charged += f.Charged;
        side.Billed += f.Billed;
        side.Unbilled += f.Charged - f.Billed;
        side.Paid += f.Paid;
        side.Adjustments += f.WrittenOff;
        side.Owed += f.Due;
        const QDate invoiced = line.Date(QStringLiteral("INVOICE_DATE"));
        if (invoiced.isValid())
            side.Aging[std::clamp<qint64>(invoiced.daysTo(today) / 30, 0, 4)] += f.Due;
    }
}

// The rows of an incident summary ("ClientID", "IncidentID"): ARows adds
// them for the client and incident asked for.
TSOAReply SummaryRows(TKalmoraServer &server, const TCall &call, const QString &AFunc,
                      const std::function<void(QSqlDatabase &, int AClient, int AIncident, QList<TRow> &)> &ARows)
{
    CheckParams(call, {QStringLiteral("ClientID"), QStringLiteral("IncidentID")});
    const int client = VarToInt(call.Param(QStringLiteral("ClientID")));
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) { ARows(db, client, incident, rows); });
    return CatalogueRowsReply(Operation, AFunc, rows, call.DefinitionsOnly());
}

// "INCIDENT_ACCOUNTSUMMARY" ("ClientID", "IncidentID"; 0 or less all the
// client's incidents): a row for the client's side ("PT") and, when the
// insurers have charges or payments, one for theirs.
TSOAReply IncidentAccountSummary(TKalmoraServer &server, TCall &call)
{
    return SummaryRows(server, call, QStringLiteral("INCIDENT_ACCOUNTSUMMARY"),
                       [](QSqlDatabase &db, int client, int incident, QList<TRow> &rows) {
        const QList<int> incidents = SummaryIncidents(db, client, incident);
        if (incidents.isEmpty())
            return;
        TSide own, insurers;
        AddChargeLines(db, client, incidents, own, insurers);
        // The unapplied money the incidents' accounts show: theirs, and the
        // client's money tied to no incident.
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT H.PARTY_ID, P.AMOUNT FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                             "P.PAYMENTHEADER_ID WHERE P.TRANSACTIONFEE_ID IS NULL AND COALESCE(H.WRITE_OFF, "
                                             "'N') <> 'Y' AND %1 AND (H.INCIDENT_ID IN (%2) OR (COALESCE(H.INCIDENT_ID, 0) <= "
                                             "0 AND H.CLIENT_ID = ?))")
                                  .arg(KalmoraPaymentLedger::LiveLineCondition(), IDsIn()),
                              {IDArray(incidents), client});
        while (q.next()) {
            TSide &side = q.value(0).toInt() == client ? own : insurers; // payer, amount
            side.Seen = true;
            side.Overpayments += KalmoraServerRows::StoredMoney(q.value(1));
        }
        rows << own.Row(QStringLiteral("PT"));
        if (insurers.Seen)
            rows << insurers.Row(QStringLiteral("IN"));
    });
}

// "INCIDENT_APPOINTMENTSUMMARY" ("ClientID", "IncidentID"): the first and
// last visits attended, the next one booked and the appointments by status.
TSOAReply IncidentAppointmentSummary(TKalmoraServer &server, TCall &call)
{
    return SummaryRows(server, call, QStringLiteral("INCIDENT_APPOINTMENTSUMMARY"),
                       [](QSqlDatabase &db, int client, int incident, QList<TRow> &rows) {
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QSqlQuery q = SQLExec(
            db,
            QStringLiteral("SELECT MIN(CASE WHEN STATUS IN (%1) THEN APPOINTMENT_DATE END) AS FIRST_VISIT_DATE, "
                           "MAX(CASE WHEN STATUS IN (%1) THEN APPOINTMENT_DATE END) AS LAST_VISIT_DATE, "
                           "MIN(CASE WHEN STATUS = 'P' AND APPOINTMENT_DATE >= ? THEN APPOINTMENT_DATE END) AS "
                           "NEXT_VISIT_DATE, SUM(STATUS = 'P' AND APPOINTMENT_DATE >= ?) AS FUTURE_APPOINTMENTS, "
                           "SUM(STATUS IN (%1)) AS ATTEND_APPOINTMENTS, SUM(STATUS = 'X') AS "
                           "CLIENT_CANCEL_APPOINTMENTS, SUM(STATUS = 'T') AS THERAPIST_CANCEL_APPOINTMENTS, "
                           "SUM(STATUS = 'N') AS NOSHOW_APPOINTMENTS FROM APPOINTMENT WHERE CLIENT_ID = ? AND (? <= 0 OR "
                           "INCIDENT_ID = ?) AND COALESCE(DELETED, 'N') <> 'Y'")
                .arg(KalmoraPaymentLedger::AttendedStatusList()),
            {today, today, client, incident, incident});
        if (!q.next())
            return;
        const TServerRow a(q);
        TRow row;
        for (const char *date : {"FIRST_VISIT_DATE", "LAST_VISIT_DATE", "NEXT_VISIT_DATE"})
            if (const QDate d = a.Date(QLatin1String(date)); d.isValid())
                row.insert(QLatin1String(date), d);
        for (const char *count : {"FUTURE_APPOINTMENTS", "ATTEND_APPOINTMENTS", "CLIENT_CANCEL_APPOINTMENTS",
                                  "THERAPIST_CANCEL_APPOINTMENTS", "NOSHOW_APPOINTMENTS"})
            row.insert(QLatin1String(count), a.Int(QLatin1String(count)));
        rows << row;
    });
}

// "INCIDENT_CHARGESUMMARY" ("ClientID", "IncidentID"): the posted services
// counted the way each is charged: items (7), minutes (9, as hours), units
// (10), else visits (a service entered without a count of visits, as a timed
// visit is, is one visit).
TSOAReply IncidentChargeSummary(TKalmoraServer &server, TCall &call)
{
    return SummaryRows(server, call, QStringLiteral("INCIDENT_CHARGESUMMARY"),
                       [](QSqlDatabase &db, int client, int incident, QList<TRow> &rows) {
        const QList<int> incidents = SummaryIncidents(db, client, incident);
        int visits = 0, units = 0, items = 0, minutes = 0;
        if (!incidents.isEmpty()) {
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("SELECT COALESCE(T.EXTENSIONTYPE_ID, F.EXTENSIONTYPE_ID, 0), "
                                                 "COALESCE(NULLIF(T.VISITS, 0), 1), COALESCE(T.UNITS, 0), COALESCE(T.QUANTITY, 0), "
                                                 "COALESCE(T.DURATION, 0) FROM SERVICE_TRANSACTION T LEFT JOIN FEE F ON F.ID "
                                                 "= T.FEE_ID WHERE T.INCIDENT_ID IN (%1) AND (T.BATCH_COMMITTED = 'Y' OR "
                                                 "T.BATCH_ID IS NULL)")
                                      .arg(IDsIn()),
                                  {IDArray(incidents)});
            // kind, visits, units, quantity, minutes
            while (q.next())
                switch (q.value(0).toInt()) {
                case 7: items += q.value(3).toInt(); break;
                case 9: minutes += q.value(4).toInt(); break;
                case 10: units += q.value(2).toInt(); break;
                default: visits += q.value(1).toInt(); break;
                }
        }
        rows << TRow{{QStringLiteral("TOTAL_VISITS"), visits},
                     {QStringLiteral("TOTAL_UNITS"), QVariant::fromValue(Currency(units))},
                     {QStringLiteral("TOTAL_DURATIONS"), QVariant::fromValue(Currency(minutes) / 60)},
                     {QStringLiteral("TOTAL_QUANTITY"), items}};
    });
}

// "SERVICE_REPORT" "ClientProfile" ("ClientID" one or a comma list,
// "IncidentID", "IncludeIntakeInfo", "IncludeDischarge", "IsVelmara"): one row
// per client with the client's name, file number, address, phones and
// e-mails, the incident (number, dates, physician, referral source, provider,
// division, level of function, school) and its office; the incident's intake
// answers and its discharge only when asked for.
namespace ClientProfileRows {

// Columns of the answer and the expression each is read from (C the client,
// I the incident, D its physician, R its referral source, P its provider, L
// its office).
const std::pair<const char *, const char *> Columns[] = {
    {"CLIENT_NAME", "COALESCE(NULLIF(C.DISPLAY_NAME, ''), TRIM(COALESCE(C.LAST_NAME, '') || ', ' || "
                    "COALESCE(C.FIRST_NAME, '')))"},
    {"FILE_NUMBER", "C.FILE_NUMBER"}, {"GENDER", "C.GENDER"}, {"CLIENT_STREET", "C.STREET"}, {"CLIENT_CITY", "C.CITY"},
    {"CLIENT_REGION", "(SELECT RG.CODE FROM REGIONS RG WHERE RG.ID = C.REGION_ID)"},
    {"CLIENT_POSTALCODE", "C.POSTAL_CODE"}, {"CLIENT_COUNTRYID", "C.COUNTRY_ID"}, {"HOME_PHONE", "C.HOME_PHONE"},
    {"HOME_PHONE2", "C.HOME_PHONE2"}, {"WORK_PHONE", "C.WORK_PHONE"}, {"WORK_PHONE2", "C.WORK_PHONE2"},
    {"OTHER_PHONE", "C.OTHER_PHONE"}, {"OTHER_PHONE2", "C.OTHER_PHONE2"}, {"FAX", "C.FAX"},
    {"HOME_EMAIL", "C.HOME_EMAIL"}, {"WORK_EMAIL", "C.WORK_EMAIL"},
    {"INCIDENT_DESCRIPTION", "I.DESCRIPTION"}, {"INCIDENT_NUMBER", "I.INCIDENT_NUMBER"},
    {"SCHOOL_GRADE", "I.GRADE"}, {"SCHOOL_TEACHER", "I.TEACHER"},
    {"PHYSICIAN_NAME", "D.DISPLAY_NAME"}, {"PHYSICIAN_STREET", "D.STREET"}, {"PHYSICIAN_CITY", "D.CITY"},
    {"PHYSICIAN_REGION", "(SELECT RG.CODE FROM REGIONS RG WHERE RG.ID = D.REGION_ID)"},
    {"PHYSICIAN_POSTALCODE", "D.POSTAL_CODE"}, {"PHYSICIAN_COUNTRYID", "D.COUNTRY_ID"},
    {"PHYSICIAN_PHONE", "D.WORK_PHONE"}, {"PHYSICIAN_FAX", "D.FAX"}, {"PHYSICIAN_LICENSE", "D.LICENSE"},
    {"PHYSICIAN_CRED", "D.CREDENTIALS"}, {"REFERRAL_SOURCE", "R.DISPLAY_NAME"}, {"REFERRAL_PHONE", "R.WORK_PHONE"},
    {"REFERRAL_FAX", "R.FAX"}, {"PROVIDER_NAME", "P.DISPLAY_NAME"},
    {"DIVISION_NAME", "(SELECT V.DESCRIPTION FROM DIVISION V WHERE V.ID = I.DIVISION_ID)"},
    {"LEVEL_OF_FUNC", "(SELECT F.DESCRIPTION FROM FUNCTIONALITY_LEVEL F WHERE F.ID = I.FUNCTIONALITYLEVEL_ID)"},
    {"SERVICELOCATION_NAME", "L.COMPANY_NAME"}, {"SERVICELOCATION_PHONE", "L.WORK_PHONE"},
    {"SERVICELOCATION_STREET", "L.STREET"}, {"SERVICELOCATION_CITY", "L.CITY"},
    {"SERVICELOCATION_REGION", "L.REGION"}, {"SERVICELOCATION_POSTALCODE", "L.POSTAL_CODE"},
    {"SERVICELOCATION_COUNTRYID", "L.COUNTRY_ID"}};
const std::pair<const char *, const char *> Intake[] = {
    {"APPOINTMENTINFO", "I.INTAKE_APPOINTMENTINFO"}, {"PERCEPTION", "I.INTAKE_PERCEPTION"},
    {"PAIN_INTERFERED", "I.INTAKE_PAIN_INTERFERED"}, {"CONDITION_INTERFERED", "I.INTAKE_CONDITION_INTERFERED"},
    {"SYMPTOMS_CAUSE", "I.INTAKE_SYMPTOMS_CAUSE"}, {"MAKE_PAIN_BETTER", "I.INTAKE_MAKE_PAIN_BETTER"},
    {"MAKE_PAIN_WORSE", "I.INTAKE_MAKE_PAIN_WORSE"}, {"SYMPTOMS_STATUS", "I.INTAKE_SYMPTOMS_STATUS"},
    {"SYMPTOMS_WITNESS", "I.INTAKE_SYMPTOMS_WITNESS"}, {"PREVIOUS_TREATMENTS", "I.INTAKE_PREVIOUS_TREATMENTS"},
    {"OTHER", "I.INTAKE_OTHER"}, {"GENERALHEALTH", "I.INTAKE_GENERALHEALTH"},
    {"MEDICALHISTORY", "I.INTAKE_MEDICALHISTORY"}, {"CURRENTMEDICATIONS", "I.INTAKE_CURRENTMEDICATIONS"}};
const std::pair<const char *, const char *> Discharge[] = {
    {"DISCHARGE_STATUS", "(SELECT G.DESCRIPTION FROM DISCHARGE_CATEGORY G WHERE G.ID = I.DISCHARGE_CATEGORYID)"},
    {"DISCHARGE_COMMENT", "I.DISCHARGE_COMMENT"},
    {"DISCHARGE_PROVIDER", "(SELECT X.DISPLAY_NAME FROM CONTACT X WHERE X.ID = I.DISCHARGE_PROVIDERID)"}};
// Dates, each read as a day (intake and discharge ones only when asked for).
const char *const Dates[] = {"BIRTH_DATE:C.BIRTH_DATE", "INJURY_DATE:I.INJURY_DATE", "CONTACT_DATE:I.CONTACT_DATE",
                             "ASSESSMENT_DATE:I.ASSESSMENT_DATE", "IEP_EXPIRY_DATE:I.IEP_EXPIRY_DATE",
                             "REFERRAL_DATE:I.REFERRAL_DATE"};
const char *const IntakeDates[] = {"SYMPTOMS_STARTDATE:I.INTAKE_SYMPTOMS_STARTDATE", "XRAY_DATE:I.INTAKE_XRAY_DATE",
                                   "CTSCAN_DATE:I.INTAKE_CTSCAN_DATE", "MRI:I.INTAKE_MRI", "OTHERDATE:I.INTAKE_OTHERDATE"};
const char *const DischargeDates[] = {"DISCHARGE_DATE:I.DISCHARGE_DATE"};

} // namespace ClientProfileRows

TSOAReply ClientProfile(TKalmoraServer &server, TCall &call)
{
    namespace P = ClientProfileRows;
    KalmoraServerAreaHelpers::DeclareParams(call, {QStringLiteral("ClientID"), QStringLiteral("IncidentID"), QStringLiteral("IncludeIntakeInfo"),
                       QStringLiteral("IncludeDischarge"), QStringLiteral("IsVelmara")});
    const QList<int> clients = KalmoraServerAreaHelpers::IDList(call.Param(QStringLiteral("ClientID")));
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const bool intake = VarToStr(call.Param(QStringLiteral("IncludeIntakeInfo"))) == QLatin1String("Y");
    const bool discharge = VarToStr(call.Param(QStringLiteral("IncludeDischarge"))) == QLatin1String("Y");
    // Both editions print the same profile; a flag that is neither is the caller's mistake.
    KalmoraServerAreaHelpers::YesNoParam(call, QStringLiteral("IsVelmara"));
    QList<std::pair<QString, QString>> texts, days;
    const auto add = [](auto &AList, const auto &ARows) {
        for (const auto &[name, expression] : ARows)
            AList.append({QLatin1String(name), QLatin1String(expression)});
    };
    const auto addDays = [](auto &AList, const auto &ARows) {
        for (const char *row : ARows) {
            const QString text = QLatin1String(row);
            AList.append({text.section(QLatin1Char(':'), 0, 0), text.section(QLatin1Char(':'), 1)});
        }
    };
    add(texts, P::Columns);
    addDays(days, P::Dates);
    if (intake) {
        add(texts, P::Intake);
        addDays(days, P::IntakeDates);
    }
    if (discharge) {
        add(texts, P::Discharge);
        addDays(days, P::DischargeDates);
    }
    QStringList select;
    for (const auto &[name, expression] : texts + days)
        select << expression + QStringLiteral(" AS ") + name;
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        if (clients.isEmpty())
            return;
        QSqlQuery q = SQLExec(
            db,
            QStringLiteral("SELECT %1 FROM CONTACT C LEFT JOIN INCIDENT I ON I.ID = ? AND I.CLIENT_ID = C.ID LEFT JOIN "
                           "CONTACT D ON D.ID = I.INCIDENT_DOCTORID LEFT JOIN CONTACT R ON R.ID = I.REFERRALSOURCE_ID LEFT "
                           "JOIN CONTACT P ON P.ID = I.PRIMARY_PROVIDERID LEFT JOIN LOCATIONS L ON L.ID = "
                           "I.SERVICELOCATION_ID WHERE C.ID IN (%2) ORDER BY C.ID")
                .arg(select.join(QStringLiteral(", ")), IDsIn()),
            {incident, IDArray(clients)});
        const TServerRow c(q);
        while (q.next()) {
            TRow row;
            for (const auto &text : texts)
                row.insert(text.first, c[text.first]);
            for (const auto &day : days)
                if (const QDate d = c.Date(day.first); d.isValid())
                    row.insert(day.first, d);
            rows << row;
        }
    });
    return CatalogueRowsReply(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("ClientProfile"), rows,
                              call.DefinitionsOnly());
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(
        server, {{Operation, "INCIDENT_ACCOUNTSUMMARY", IncidentAccountSummary,
                  ReadRight({KalmoraScreens::ClientAccountSummary, KalmoraScreens::ClientAccountSummaryReport})},
                 {Operation, "INCIDENT_APPOINTMENTSUMMARY", IncidentAppointmentSummary,
                  ReadRight({KalmoraScreens::ClientAccountSummary, KalmoraScreens::ClientAccountSummaryReport})},
                 {Operation, "INCIDENT_CHARGESUMMARY", IncidentChargeSummary,
                  ReadRight({KalmoraScreens::ClientAccountSummary, KalmoraScreens::ClientAccountSummaryReport})},
                 {QLatin1String(KalmoraServiceNames::Report), "ClientProfile", ClientProfile,
                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClientViews(), {KalmoraScreens::ClientProfileReport, KalmoraScreens::ClientAccountSummaryReport}))}});
}

} // namespace KalmoraServerAccountSummaryArea

namespace {
const TKalmoraServerAreaRegistrar AccountSummaryArea({"AccountSummary", nullptr,
                                                      KalmoraServerAccountSummaryArea::Register, nullptr});
} // namespace
