// The billing sheets of the development server. "BillingSheetsAppts" lists
// the client appointments of a range of days to print a sheet for (an office,
// a resource or all, a client or all, by client name or by time);
// "GridResources" the resources that have any, and "GridBillingSheets" a
// resource's clients for the grid page. A sheet reads its appointment
// ("BillingSheets", the notes only where asked), the incident's diagnoses,
// the fee codes to tick, the office's sheet picture and the client's next
// appointments ("BillingSheetsDiagnosis", "BillingSheetsFeeCode",
// "BillingSheetsJPEG", "PendingAppt"). The report's right is checked at the office.
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Reports/KalmoraServer.ReportMoney.h"
#include "Reports/KalmoraServer.ReportColumns.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Schedule/KalmoraServer.Schedule.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

namespace KalmoraServerBillingSheetsArea {

using namespace KalmoraServerAreaHelpers;
using TCall = TKalmoraServer::TCall;
using TRow = QHash<QString, QVariant>;

const QString Report = QLatin1String(KalmoraServiceNames::Report);
constexpr int BillingSheetsReportID = KalmoraScreens::BillingSheetsReport;
const QString Live = QStringLiteral("COALESCE(A.DELETED, 'N') <> 'Y' AND COALESCE(A.CLIENT_ID, 0) > 0 AND A.STATUS NOT IN "
                                    "('X', 'T', 'N', 'R')");

// The appointments A (resource R, client C) of the range and the filters.
QString Appointments(TKalmoraServer &server, const TCall &call, QVariantList &ABinds)
{
    QStringList where{Live, QStringLiteral("A.APPOINTMENT_DATE BETWEEN ? AND ?")};
    ABinds << ParamDay(call, QStringLiteral("ProduceFrom")) << ParamDay(call, QStringLiteral("ProduceTo"));
    for (const auto &[param, column] : {std::pair{"ClientID", "A.CLIENT_ID"}, std::pair{"LocationID", "A.LOCATION_ID"}})
        KalmoraServerAreaHelpers::AddIDCondition(call, QLatin1String(param), QStringLiteral("%1 = ?").arg(QLatin1String(column)),
                                                 where, ABinds);
    // A resource is the appointment's own book, or its room or equipment.
    const int resource = ParamID(call, QStringLiteral("ResourceID"));
    if (resource > 0) {
        where << QStringLiteral("? IN (A.RESOURCE_ID, COALESCE(A.ROOM_RESOURCEID, 0), COALESCE(A.EQUIPMENT_RESOURCEID, 0))");
        ABinds << resource;
    }
    return QStringLiteral("FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID LEFT JOIN CONTACT C ON C.ID = "
                          "A.CLIENT_ID LEFT JOIN FEE FE ON FE.ID = A.FEE_ID WHERE ") +
           where.join(QStringLiteral(" AND "));
}

// The practice's country (CountryID above 0): an appointment booked with a
// fee of another country's schedule belongs to that country's offices, as
// its fee codes do; fees of every country stay.
QString CountryCondition(const TCall &call, QVariantList &ABinds)
{
    const int country = ParamID(call, QStringLiteral("CountryID"));
    if (country <= 0)
        return QString();
    ABinds << country;
    return QStringLiteral(" AND COALESCE(FE.COUNTRY_ID, 0) IN (0, ?)");
}

// The rows of AColumns over the appointments, ordered by client name or by
// time (ShowOrder 2); the inner query names what the order reads.
QString Ordered(const TCall &call, const QString &AColumns, const QString &AInner)
{
    return QStringLiteral("SELECT %1 FROM (SELECT A.ID AS APPT_ID, A.APPOINTMENT_DATE AS APPT_DAY, A.START_TIME AS "
                          "APPT_TIME, %2) ORDER BY %3")
        .arg(AColumns, AInner,
             ParamID(call, QStringLiteral("ShowOrder")) == 2
                 ? QStringLiteral("APPT_DAY, APPT_TIME, CLIENT_NAME COLLATE NOCASE, APPT_ID")
                 : QStringLiteral("CLIENT_NAME COLLATE NOCASE, APPT_DAY, APPT_TIME, APPT_ID"));
}

TSOAReply Appts(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"ProduceFrom", "ProduceTo", "ClientID", "ResourceID", "ShowOrder", "LocationID", "ActionID", "UserID"});
    QVariantList binds;
    const QString from = Appointments(server, call, binds);
    return ReportRows(server, call,
                      Ordered(call, QStringLiteral("APPT_ID AS APPOINTMENT_ID, RESOURCE_ID"),
                              QStringLiteral("A.RESOURCE_ID, %1 AS CLIENT_NAME %2").arg(PartyNameSql(QStringLiteral("C")), from)),
                      binds);
}

TSOAReply GridResources(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"ProduceFrom", "ProduceTo", "ClientID", "ResourceID", "CountryID", "LocationID", "ActionID", "UserID"});
    QVariantList binds;
    QString from = Appointments(server, call, binds);
    from += CountryCondition(call, binds);
    return ReportRows(server, call,
                      QStringLiteral("SELECT RESOURCE_ID, RESOURCE_NAME FROM (SELECT DISTINCT R.ID AS RESOURCE_ID, "
                                     "R.DESCRIPTION AS RESOURCE_NAME, R.ORDINAL %1) ORDER BY ORDINAL, RESOURCE_NAME, "
                                     "RESOURCE_ID")
                          .arg(from),
                      binds);
}

TSOAReply GridSheets(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"ProduceFrom", "ProduceTo", "ShowOrder", "ClientID", "ResourceID", "CountryID", "LocationID",
                       "ActionID", "UserID"});
    QVariantList binds;
    QString from = Appointments(server, call, binds);
    from += CountryCondition(call, binds);
    return ReportRows(server, call,
                      Ordered(call,
                              QStringLiteral("RESOURCE_ID, RESOURCE_NAME, RESOURCE_TYPE, CLIENT_ID, CLIENT_NAME, FEE_CODE"),
                              QStringLiteral("R.ID AS RESOURCE_ID, R.DESCRIPTION AS RESOURCE_NAME, R.RESOURCE_TYPE, "
                                             "A.CLIENT_ID, %1 AS CLIENT_NAME, FE.CODE AS FEE_CODE %2")
                                  .arg(PartyNameSql(QStringLiteral("C")), from)),
                      binds);
}

// One appointment's sheet; the notes, physician and e-mail addresses only where asked.
// The visit number counts the incident's booked and attended visits up to this
// one, by day and time, so sheets printed ahead for a series number on; a
// visit without an incident has none.
TSOAReply Sheet(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"AppointmentID", "ResourceID", "ShowIncidentPhysician", "IncludeEmails", "ShowClientNotes",
                       "ShowBillingRuleNotes", "ShowPayorNotes", "ShowScheduleNotes", "ShowAppointmentNotes", "LocationID",
                       "ActionID", "UserID"});
    const auto when = [&call](const char *AFlag, const QString &AExpr) {
        return ParamYes(call, QLatin1String(AFlag)) ? AExpr : QStringLiteral("NULL");
    };
    const bool billingRuleNotes = ParamYes(call, QStringLiteral("ShowBillingRuleNotes"));
    // The sheet of a room or equipment names that resource; a resource the
    // appointment does not use has no sheet of it.
    const int resource = ParamID(call, QStringLiteral("ResourceID"));
    const QString sql =
        QStringLiteral(
            "SELECT A.ID AS APPOINTMENT_ID, A.APPOINTMENT_DATE, A.START_TIME, %1 AS PROVIDER_NAME, PC.CREDENTIALS AS "
            "PROVIDER_CREDENTIALS, P.LICENSE AS PROVIDER_LICENSE, %2 AS CLIENT_NAME, C.GENDER AS CLIENT_GENDER, C.BIRTH_DATE "
            "AS CLIENT_BIRTHDAY, C.FILE_NUMBER, A.CONFIRMED, 'N' AS CONTINUED, C.HOME_PHONE, C.WORK_PHONE, C.OTHER_PHONE, %3 "
            "AS HOME_EMAIL, %4 AS WORK_EMAIL, COALESCE(SR.DESCRIPTION, R.DESCRIPTION) AS RESOURCE_DESCRIPTION, I.DESCRIPTION AS INCIDENT_DESCRIPTION, "
            "NULL AS BALANCE_DESCRIPTION, NULL AS FUNDING_DESCRIPTION, NULL AS PATIENT_RESPONSIBILITY, %5 AS CONTACT_NOTES, "
            "%6 AS APPOINTMENT_NOTES, %7 AS DAILY_NOTES, %8 AS PAYOR_NOTES, A.DURATION, CASE WHEN "
            "I.INJURY_DATE IS NULL THEN 'N' ELSE 'Y' END AS SHOW_INJURYDATE, 'N' AS SHOW_GRADUALONSET, CASE WHEN EXISTS "
            "(SELECT 1 FROM INCIDENT_DIAGNOSIS D WHERE D.INCIDENT_ID = I.ID AND COALESCE(D.DELETED, 'N') <> 'Y') THEN 'Y' "
            "ELSE 'N' END AS SHOW_DIAGNOSIS, CASE WHEN I.ID IS NULL THEN NULL ELSE 1 + (SELECT COUNT(*) FROM APPOINTMENT V "
            "WHERE V.INCIDENT_ID = A.INCIDENT_ID AND V.ID <> A.ID AND COALESCE(V.DELETED, 'N') <> 'Y' AND V.STATUS IN "
            "('P', 'A', 'C', 'L') AND (V.APPOINTMENT_DATE < A.APPOINTMENT_DATE OR (V.APPOINTMENT_DATE = "
            "A.APPOINTMENT_DATE AND (V.START_TIME < A.START_TIME OR (V.START_TIME = A.START_TIME AND V.ID < A.ID))))) "
            "END AS VISIT_NUMBER, I.INJURY_DATE, %9 AS INCIDENT_PHYSICIAN, RM.DESCRIPTION AS "
            "ROOM_DESCRIPTION, EQ.DESCRIPTION AS EQUIPMENT_DESCRIPTION, R.RESOURCE_TYPE, A.CLIENT_ID, A.INCIDENT_ID FROM "
            "APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID LEFT JOIN CONTACT C ON C.ID = A.CLIENT_ID LEFT JOIN "
            "INCIDENT I ON I.ID = A.INCIDENT_ID LEFT JOIN CONTACT PC ON PC.ID = R.PROVIDER_ID LEFT JOIN PROVIDER P ON P.ID "
            "= R.PROVIDER_ID LEFT JOIN CONTACT DR ON DR.ID = I.INCIDENT_DOCTORID LEFT JOIN RESOURCE RM ON RM.ID = "
            "A.ROOM_RESOURCEID LEFT JOIN RESOURCE EQ ON EQ.ID = A.EQUIPMENT_RESOURCEID LEFT JOIN RESOURCE SR ON SR.ID = ? "
            "WHERE A.ID = ? AND COALESCE(A.DELETED, 'N') <> 'Y' AND (? <= 0 OR ? IN (A.RESOURCE_ID, "
            "COALESCE(A.ROOM_RESOURCEID, 0), COALESCE(A.EQUIPMENT_RESOURCEID, 0)))")
            .arg(PartyNameSql(QStringLiteral("PC")), PartyNameSql(QStringLiteral("C")),
                 when("IncludeEmails", QStringLiteral("C.HOME_EMAIL")), when("IncludeEmails", QStringLiteral("C.WORK_EMAIL")),
                 when("ShowClientNotes", KalmoraReportColumns::ContactNotesSql(QStringLiteral("A.CLIENT_ID"))),
                 when("ShowAppointmentNotes", QStringLiteral("A.NOTES")),
                 when("ShowScheduleNotes",
                      ScheduleDayNotesSql(QStringLiteral("A.RESOURCE_ID"), QStringLiteral("A.APPOINTMENT_DATE"))),
                 when("ShowPayorNotes",
                      KalmoraReportColumns::ContactNotesSql(QStringLiteral("SELECT B.PARTY_ID FROM BILLING_RULE B WHERE "
                                                                           "B.INCIDENT_ID = A.INCIDENT_ID AND B.PARTY_ID "
                                                                           "<> A.CLIENT_ID"))))
            // No physician on the incident is no name at all, not the joined empty name parts.
            .arg(when("ShowIncidentPhysician",
                      QStringLiteral("CASE WHEN DR.ID IS NULL THEN NULL ELSE NULLIF(%1, ',') END")
                          .arg(PartyNameSql(QStringLiteral("DR")))));
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, sql, {resource, ParamID(call, QStringLiteral("AppointmentID")), resource, resource});
        const TServerRow sheet(q);
        while (q.next()) {
            TRow row;
            for (const TSOAFieldInfo &f : CatalogueFunctionFields(Report, call.Request.Func))
                row.insert(f.Name.toUpper(), sheet[f.Name.toUpper()]);
            // What is owed and the funding limits stand with the billing rules' notes.
            KalmoraReportMoney::AddTexts(db, row, sheet.Int(QStringLiteral("CLIENT_ID")),
                                         sheet.Int(QStringLiteral("INCIDENT_ID")),
                                         billingRuleNotes, billingRuleNotes);
            rows << row;
        }
    });
    return CatalogueRowsReply(Report, call.Request.Func, rows, call.DefinitionsOnly());
}

TSOAReply Diagnosis(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"AppointmentID"});
    return ReportRows(server, call,
                      QStringLiteral("SELECT G.CODE, G.DESCRIPTION FROM INCIDENT_DIAGNOSIS D JOIN APPOINTMENT A ON "
                                     "A.INCIDENT_ID = D.INCIDENT_ID JOIN DIAGNOSIS G ON G.ID = D.DIAGNOSIS_ID WHERE A.ID = ? "
                                     "AND COALESCE(D.DELETED, 'N') <> 'Y' ORDER BY COALESCE(D.ORDINAL, D.ID), D.ID"),
                      {ParamID(call, QStringLiteral("AppointmentID"))});
}

// With the billing information (ShowWith 1): the fees the provider ticks on
// a sheet (his compensation's sheet fees, else every service of the practice).
TSOAReply FeeCodes(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"AppointmentID", "CountryID", "ShowWith"});
    const QString provider = QStringLiteral("(SELECT R.PROVIDER_ID FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID "
                                            "WHERE A.ID = :appt)");
    // Only the practice's country's schedule (and fees of every country).
    QString sql = QStringLiteral(
        "SELECT F.CODE, F.DESCRIPTION, F.UNIT_DESCRIPTION AS UNIT, NULL AS USAGE_RULE FROM FEE F WHERE :show = 1 AND "
        "COALESCE(F.DELETED, 'N') <> 'Y' AND COALESCE(F.IS_PRODUCT, 'N') <> 'Y' AND (:country <= 0 OR COALESCE("
        "F.COUNTRY_ID, 0) IN (0, :country)) AND (F.ID IN (SELECT M.FEE_ID FROM "
        "COMPENSATION M WHERE M.PROVIDER_ID = %1 AND M.BILLING_SHEET = 'Y') OR NOT EXISTS (SELECT 1 FROM COMPENSATION M "
        "WHERE M.PROVIDER_ID = %1 AND M.BILLING_SHEET = 'Y')) ORDER BY F.CODE")
                      .arg(provider);
    const int country = ParamID(call, QStringLiteral("CountryID"));
    const QVariantList binds{ParamID(call, QStringLiteral("ShowWith")), ParamID(call, QStringLiteral("AppointmentID"))};
    server.Run([&](QSqlDatabase &db) {
        if (!TKalmoraServer::TableColumns(db, QStringLiteral("FEE")).contains(QStringLiteral("UNIT_DESCRIPTION")))
            sql.replace(QStringLiteral("F.UNIT_DESCRIPTION"), QStringLiteral("NULL"));
    });
    sql.replace(QStringLiteral(":show"), QStringLiteral("?"))
        .replace(QStringLiteral(":country"), QStringLiteral("?"))
        .replace(QStringLiteral(":appt"), QStringLiteral("?"));
    // The country and the appointment are bound once per reference.
    return ReportRows(server, call, sql, {binds.at(0), country, country, binds.at(1), binds.at(1)});
}

// With the picture (ShowWith 3): the office's billing sheet picture.
TSOAReply SheetPicture(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"AppointmentID", "ShowWith"});
    bool kept = false;
    server.Run([&](QSqlDatabase &db) {
        kept = TKalmoraServer::TableColumns(db, QStringLiteral("LOCATIONS")).contains(QStringLiteral("BILLING_SHEET"));
    });
    return ReportRows(server, call,
                      QStringLiteral("SELECT %1 AS BILLINGSHEETS_JPEG FROM APPOINTMENT A JOIN LOCATIONS L ON L.ID = "
                                     "A.LOCATION_ID WHERE A.ID = ? AND ? = 3")
                          .arg(kept ? QStringLiteral("L.BILLING_SHEET") : QStringLiteral("NULL")),
                      {ParamID(call, QStringLiteral("AppointmentID")), ParamID(call, QStringLiteral("ShowWith"))});
}

// With the future appointments (ShowWith 2): the client's next ones after this one, at most FutureAppts.
TSOAReply Pending(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"AppointmentID", "ResourceID", "ShowWith", "FutureAppts", "LocationID", "ActionID", "UserID"});
    const int future = ParamID(call, QStringLiteral("FutureAppts"), 0);
    if (future < 0)
        throw Exception(QStringLiteral("Invalid value <%1> of FutureAppts.").arg(future));
    const int count = ParamID(call, QStringLiteral("ShowWith")) == 2 ? future : 0;
    // The sheet's resource, as the sheet itself: one the appointment does not use lists nothing.
    const int resource = ParamID(call, QStringLiteral("ResourceID"));
    return ReportRows(server, call,
                      QStringLiteral("SELECT A.APPOINTMENT_DATE AS SCHEDULE_DATE, A.START_TIME, A.DURATION, L.COMPANY_NAME AS "
                                     "LOCATION_NAME, R.DESCRIPTION AS RESOURCE_NAME FROM APPOINTMENT T JOIN APPOINTMENT A ON "
                                     "A.CLIENT_ID = T.CLIENT_ID AND (A.APPOINTMENT_DATE > T.APPOINTMENT_DATE OR "
                                     "(A.APPOINTMENT_DATE = T.APPOINTMENT_DATE AND A.START_TIME > T.START_TIME)) JOIN RESOURCE "
                                     "R ON R.ID = A.RESOURCE_ID LEFT JOIN LOCATIONS L ON L.ID = A.LOCATION_ID WHERE T.ID = ? "
                                     "AND %1 AND (? <= 0 OR ? IN (T.RESOURCE_ID, COALESCE(T.ROOM_RESOURCEID, 0), "
                                     "COALESCE(T.EQUIPMENT_RESOURCEID, 0))) ORDER BY A.APPOINTMENT_DATE, A.START_TIME LIMIT ?")
                          .arg(Live),
                      {ParamID(call, QStringLiteral("AppointmentID")), resource, resource, count});
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
                                 {Report, "BillingSheetsAppts", Appts, ReportRight({BillingSheetsReportID})},
                                 {Report, "GridResources", GridResources, ReportRight({BillingSheetsReportID})},
                                 {Report, "GridBillingSheets", GridSheets, ReportRight({BillingSheetsReportID})},
                                 {Report, "BillingSheets", Sheet, ReportRight({BillingSheetsReportID})},
                                 {Report, "BillingSheetsDiagnosis", Diagnosis, ReportRight({BillingSheetsReportID})},
                                 {Report, "BillingSheetsFeeCode", FeeCodes, ReportRight({BillingSheetsReportID})},
                                 {Report, "BillingSheetsJPEG", SheetPicture, ReportRight({BillingSheetsReportID})},
                                 {Report, "PendingAppt", Pending, ReportRight({BillingSheetsReportID})},
                             });
}

} // namespace KalmoraServerBillingSheetsArea

namespace {
const TKalmoraServerAreaRegistrar BillingSheetsArea({"BillingSheets", nullptr, KalmoraServerBillingSheetsArea::Register,
                                                     nullptr});
} // namespace
