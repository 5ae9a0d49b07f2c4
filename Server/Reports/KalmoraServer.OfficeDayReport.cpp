// The office day at-a-glance report of the development server: one day of a
// location's appointment book for every resource of one kind, a line per
// appointment (the client with the incident unless suppressed, or the
// blocking's description, and the appointment note when asked) under its
// resource with the resource's scheduling notes of the day; resources with
// nothing booked come as one empty line when empty days are shown. Rooms and
// equipment take the appointments booked on them and those that use them.
// The resource day reports list one resource's day (or a kind's, or all) with
// the client's details the switches ask for (what is owed and the funding
// limits among them); their options screens pick the
// resource from "ReportResources". The resource week report prints a week of
// one resource a day per column, and exports it a line per start time.
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Billing/KalmoraServer.Invoices.h"
#include "Accounts/KalmoraServer.Ledger.h"
#include "Reports/KalmoraServer.ReportColumns.h"
#include "Reports/KalmoraServer.ReportMoney.h"
#include "Schedule/KalmoraServer.Schedule.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace KalmoraServerOfficeDayReportArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::DeclareParams;
using KalmoraServerAreaHelpers::IsYes;
using KalmoraServerAreaHelpers::ParamYes;
using KalmoraServerAreaHelpers::ReportRows;

const QString Report = QLatin1String(KalmoraServiceNames::Report);
constexpr int OfficeDayReportID = KalmoraScreens::OfficeDayAtAGlanceReport;
// An appointment of the day that is booked on the resource R or uses it,
// and that the asking user shows (:shown, Shown).
const QString Booked = QStringLiteral("A.APPOINTMENT_DATE = :day AND COALESCE(A.DELETED, 'N') <> 'Y' AND (A.RESOURCE_ID = "
                                      "R.ID OR A.ROOM_RESOURCEID = R.ID OR A.EQUIPMENT_RESOURCEID = R.ID) AND :shown");

// The statement with the appointments the asking user shows on reports: a
// user who does not show cancellations on reports is given none.
QString Shown(TKalmoraServer &server, const TCall &call, QString ASql)
{
    bool cancellations = true;
    server.Run([&](QSqlDatabase &db) {
        cancellations = KalmoraServerAreaHelpers::UserSwitchOn(db, call.Session.UserID, "SCHEDULE_SHOW_CANCEL_ON_REPORT");
    });
    return ASql.replace(QStringLiteral(":shown"), cancellations ? QStringLiteral("1 = 1")
                                                                : QStringLiteral("COALESCE(A.STATUS, '') NOT IN ('X', 'T')"));
}
// The scheduling notes the book shows on the resource R's column of the day.
const QString DailyNotes =
    QStringLiteral("COALESCE(%1, '')").arg(ScheduleDayNotesSql(QStringLiteral("R.ID"), QStringLiteral(":day")));

// The checked values into the statement: a date and whole numbers only.
QString Bound(QString ASql, const QDate &ADay, const QString &AType, const QList<int> &AOffices)
{
    return KalmoraServerAreaHelpers::WithOfficeTests(ASql, AOffices)
        .replace(QStringLiteral(":type"), u'\'' + AType + u'\'')
        .replace(QStringLiteral(":day"), u'\'' + ADay.toString(Qt::ISODate) + u'\'');
}

QDate ProduceDate(const TCall &call)
{
    const QDate day = ScheduleArgDate(call.HasParam(QStringLiteral("ProduceDate")) ? call.Param(QStringLiteral("ProduceDate"))
                                                                                   : QVariant());
    if (!day.isValid())
        throw Exception(QStringLiteral("ProduceDate is missing."));
    return day;
}

// The resources a user who reports on himself may list: his provider's own
// ("R.PROVIDER_ID = n"); every resource ("1 = 1") for everyone else.
QString OwnResources(TKalmoraServer &server, const TCall &call)
{
    const int own = KalmoraServerAreaHelpers::OwnReportProvider(server, call.Session.UserID);
    return own < 0 ? QStringLiteral("1 = 1") : QStringLiteral("R.PROVIDER_ID = %1").arg(own);
}

// The appointment's line: client and incident, or the blocking's description.
QString AppointmentInfo(bool AIncident, bool ANote)
{
    return QStringLiteral("TRIM(COALESCE(TRIM(COALESCE(C.LAST_NAME, '') || COALESCE(', ' || NULLIF(C.FIRST_NAME, ''), "
                          "'')), '') || %1 || CASE WHEN A.CLIENT_ID IS NULL THEN COALESCE(A.DESCRIPTION, '') ELSE '' "
                          "END %2)")
        .arg(AIncident ? QStringLiteral("COALESCE(' - ' || NULLIF(I.DESCRIPTION, ''), '')") : QStringLiteral("''"),
             ANote ? QStringLiteral("|| COALESCE(' (' || NULLIF(A.NOTES, '') || ')', '')") : QString());
}

TSOAReply OfficeDayAtAGlance(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("ProduceDate"), QStringLiteral("SuppressIncidentInformation"),
                       QStringLiteral("ShowEmptyDays"), QStringLiteral("ShowApptNote"), QStringLiteral("ResourceType"),
                       QStringLiteral("LocationID"), QStringLiteral("UserID")});
    const QDate day = ProduceDate(call);
    const QString type = VarToStr(call.Param(QStringLiteral("ResourceType"))).toUpper();
    if (type != u"P" && type != u"R" && type != u"E")
        throw Exception(QStringLiteral("Unknown resource type <%1>.").arg(type));
    const QList<int> offices = KalmoraServerAreaHelpers::ReportOfficeList(call, QStringLiteral("LocationID"));
    // A user who reports on himself sees his own resources' day, as in the
    // week's and the resource lists' reports.
    const QString own = OwnResources(server, call);
    const QString resources = QStringLiteral("FROM RESOURCE R WHERE COALESCE(R.DELETED, 'N') <> 'Y' AND R.RESOURCE_TYPE = "
                                             ":type AND (:loc <= 0 OR R.LOCATION_ID = :loc) AND ") + own;
    QString sql = QStringLiteral("SELECT A.START_TIME, %1 AS APPOINTMENT_INFO, R.DESCRIPTION AS RESOURCE_DESCRIPTION, "
                                 "%2 AS DAILY_NOTES, R.ORDINAL AS O1, R.ID AS O2 %3 JOIN APPOINTMENT A ON %4 LEFT JOIN "
                                 "CONTACT C ON C.ID = A.CLIENT_ID LEFT JOIN INCIDENT I ON I.ID = A.INCIDENT_ID")
                      .arg(AppointmentInfo(!ParamYes(call, QStringLiteral("SuppressIncidentInformation")),
                                           ParamYes(call, QStringLiteral("ShowApptNote"))),
                           DailyNotes, QStringLiteral("FROM RESOURCE R"), Booked);
    sql += QStringLiteral(" WHERE COALESCE(R.DELETED, 'N') <> 'Y' AND R.RESOURCE_TYPE = :type AND (:loc <= 0 OR "
                          "R.LOCATION_ID = :loc) AND ") + own;
    if (ParamYes(call, QStringLiteral("ShowEmptyDays")))
        sql += QStringLiteral(" UNION ALL SELECT NULL, '', R.DESCRIPTION, %1, R.ORDINAL, R.ID %2 AND NOT EXISTS (SELECT 1 "
                              "FROM APPOINTMENT A WHERE %3)")
                   .arg(DailyNotes, resources, Booked);
    sql = QStringLiteral("SELECT START_TIME, APPOINTMENT_INFO, RESOURCE_DESCRIPTION, DAILY_NOTES FROM (%1) ORDER BY O1, "
                         "O2, START_TIME")
              .arg(sql);
    // The values are checked above: a type letter, a number and a date.
    sql = Shown(server, call, Bound(sql, day, type, offices));
    return ReportRows(server, call, sql, {});
}

// "ReportResources" (location, filter, deleted too, user): a JSON array of the
// office's resources by kind, each kind under its heading (-1 providers, -2
// rooms, -3 equipment); "resourcetype" 0 provider, 1 room, 2 equipment, 3 group.
TSOAReply ReportResources(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::DeclareParams(call, {});
    const int location = VarToInt(call.Arg(0));
    const bool deleted = VarToStr(call.Arg(2)).trimmed().toUpper() == u"Y";
    static const std::pair<const char *, const char *> kinds[] = {{"P", "Providers"}, {"R", "Rooms"}, {"E", "Equipment"}};
    const QString own = OwnResources(server, call);
    QJsonArray answer;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT ID, DESCRIPTION, RESOURCE_TYPE FROM RESOURCE R WHERE (:del = 1 OR COALESCE(DELETED, "
                                 "'N') <> 'Y') AND (:loc <= 0 OR LOCATION_ID = :loc) AND %1 ORDER BY CASE RESOURCE_TYPE "
                                 "WHEN 'P' THEN 0 WHEN 'R' THEN 1 WHEN 'E' THEN 2 ELSE 3 END, ORDINAL, ID")
                      .arg(own));
        q.bindValue(QStringLiteral(":del"), deleted ? 1 : 0);
        q.bindValue(QStringLiteral(":loc"), location);
        if (!q.exec())
            throw Exception(q.lastError().text());
        int heading = -1; // the last kind given its heading
        while (q.next()) {
            int kind = 3;
            for (int i = 0; i < 3; ++i)
                kind = q.value(2).toString() == QLatin1String(kinds[i].first) ? i : kind;
            if (kind < 3 && kind != heading)
                answer.append(QJsonObject{{"id", -(kind + 1)}, {"description", QLatin1String(kinds[kind].second)},
                                          {"resourcetype", kind}});
            heading = kind < 3 ? kind : heading;
            answer.append(QJsonObject{{"id", q.value(0).toInt()}, {"description", q.value(1).toString()},
                                      {"resourcetype", kind}});
        }
    });
    return KalmoraServerAreaHelpers::Value(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}

// The switches of a resource day report, each read once.
struct TDayOptions
{
    bool SuppressIncident = false, Balances = false, Funding = false, SuppressPhones = false, Emails = false,
         Division = false, Notes = false, Address = false, Diagnosis = false, Physician = false, FutureAppts = false,
         Colors = false, FeeCode = false, OverdueOnly = false;
    // The asking user shows the next physician's visit and evaluation dates
    // on reports (his scheduling setting).
    bool Dates = false;
};

TDayOptions DayOptions(TKalmoraServer &server, const TCall &call)
{
    const auto on = [&call](const char *AFlag) { return ParamYes(call, QLatin1String(AFlag)); };
    TDayOptions o;
    o.SuppressIncident = on("SuppressIncidentInformation");
    o.Balances = on("IncludeBalances");
    o.Funding = on("IncludeFundingLimits");
    o.SuppressPhones = on("SuppressPhoneNO");
    o.Emails = on("IncludeEmails");
    o.Division = on("ShowDivisionInfo");
    o.Notes = on("ShowClientNotes");
    o.Address = on("ShowClientAddress");
    o.Diagnosis = on("ShowDiagnosisInfo");
    o.Physician = on("IncludeRefPhysician");
    o.FutureAppts = on("IncludeFutureAppts");
    o.Colors = on("ShowColorScheme");
    o.FeeCode = on("ShowFeeCode");
    o.OverdueOnly = on("ShowOverdueEval");
    const int user = KalmoraServerAreaHelpers::ParamID(call, QStringLiteral("UserID"), call.Session.UserID);
    o.Dates = IsYes(server.Scalar(QStringLiteral("SELECT SCHEDULE_SHOW_DATES_ON_REPORT FROM USER_SETTINGS WHERE USERID = ?"),
                                  {user > 0 ? user : call.Session.UserID}));
    return o;
}

// What each field of a resource day line is; a field not named here comes
// empty, and so does one whose switch is off. The evaluation due date comes,
// with the user's dates, only when it has passed by the day if only overdue
// evaluations are asked for.
QHash<QString, QString> ResourceDayExpressions(const TDayOptions &o)
{
    using KalmoraReportColumns::IncidentDiagnosisSql;
    using KalmoraReportColumns::TDiagnosisItem;
    const auto when = [](bool AOn, const QString &AExpr) { return AOn ? AExpr : QStringLiteral("NULL"); };
    const QString evaluation = o.OverdueOnly ? QStringLiteral("CASE WHEN I.NEXT_EVALUATION_DUEDATE <= :day THEN "
                                                              "I.NEXT_EVALUATION_DUEDATE END")
                                             : QStringLiteral("I.NEXT_EVALUATION_DUEDATE");
    return {{QStringLiteral("START_TIME"), QStringLiteral("A.START_TIME")},
            {QStringLiteral("CLIENT_NAME"), AppointmentInfo(false, false)},
            {QStringLiteral("BIRTH_DATE"), QStringLiteral("C.BIRTH_DATE")},
            {QStringLiteral("STREET"), when(o.Address, QStringLiteral("C.STREET"))},
            {QStringLiteral("CITY"), when(o.Address, QStringLiteral("C.CITY"))},
            {QStringLiteral("REGION"), when(o.Address, QStringLiteral("(SELECT RG.CODE FROM REGIONS RG WHERE RG.ID = "
                                                                      "C.REGION_ID)"))},
            {QStringLiteral("POSTAL_CODE"), when(o.Address, QStringLiteral("C.POSTAL_CODE"))},
            {QStringLiteral("FILE_NUMBER"), QStringLiteral("C.FILE_NUMBER")},
            {QStringLiteral("CONFIRMED"), QStringLiteral("A.CONFIRMED")},
            {QStringLiteral("EMAILED"), QStringLiteral("A.EMAILED")},
            {QStringLiteral("PHONE_CALLED"), QStringLiteral("A.PHONE_CALLED")},
            {QStringLiteral("HOME_PHONE"), when(!o.SuppressPhones, QStringLiteral("C.HOME_PHONE"))},
            {QStringLiteral("WORK_PHONE"), when(!o.SuppressPhones, QStringLiteral("C.WORK_PHONE"))},
            {QStringLiteral("OTHER_PHONE"), when(!o.SuppressPhones, QStringLiteral("C.OTHER_PHONE"))},
            {QStringLiteral("HOME_EMAIL"), when(o.Emails, QStringLiteral("C.HOME_EMAIL"))},
            {QStringLiteral("WORK_EMAIL"), when(o.Emails, QStringLiteral("C.WORK_EMAIL"))},
            {QStringLiteral("RESOURCE_DESCRIPTION"), QStringLiteral("R.DESCRIPTION")},
            {QStringLiteral("INCIDENT_DESCRIPTION"), when(!o.SuppressIncident, QStringLiteral("I.DESCRIPTION"))},
            {QStringLiteral("DIVISION_NAME"),
             when(o.Division, QStringLiteral("(SELECT DV.DESCRIPTION FROM DIVISION DV WHERE DV.ID = I.DIVISION_ID)"))},
            {QStringLiteral("REFERRING_PHYSICIAN"),
             when(o.Physician, QStringLiteral("(SELECT %1 FROM CONTACT DR WHERE DR.ID = I.INCIDENT_DOCTORID)")
                                   .arg(KalmoraServerAreaHelpers::PersonNameSql(QStringLiteral("DR"))))},
            {QStringLiteral("CONTACT_NOTES"), when(o.Notes, KalmoraReportColumns::ContactNotesSql(QStringLiteral("A.CLIENT_ID")))},
            {QStringLiteral("APPOINTMENT_NOTES"), QStringLiteral("A.NOTES")},
            {QStringLiteral("DAILY_NOTES"), DailyNotes},
            {QStringLiteral("EVAL_DUE_DATE"), when(o.Dates, evaluation)},
            {QStringLiteral("NEXT_DOCTOR_VISIT"), when(o.Dates, QStringLiteral("I.NEXT_DOCTOR_VISIT"))},
            {QStringLiteral("DURATION"), QStringLiteral("A.DURATION")},
            {QStringLiteral("DELETED"), QStringLiteral("COALESCE(A.DELETED, 'N')")},
            // The appointment's own fee and colour, else its incident's.
            {QStringLiteral("FEE_CODE"),
             when(o.FeeCode, QStringLiteral("(SELECT FE.CODE FROM FEE FE WHERE FE.ID = COALESCE(NULLIF(A.FEE_ID, 0), "
                                            "I.FEE_ID))"))},
            {QStringLiteral("DIAGNOSTIC_CODES"),
             when(o.Diagnosis, IncidentDiagnosisSql(QStringLiteral("I.ID"), TDiagnosisItem::DiagnosisCode))},
            {QStringLiteral("BODY_PARTS"), when(o.Diagnosis, IncidentDiagnosisSql(QStringLiteral("I.ID"), TDiagnosisItem::BodyPart))},
            {QStringLiteral("INJURY_CODES"),
             when(o.Diagnosis, IncidentDiagnosisSql(QStringLiteral("I.ID"), TDiagnosisItem::InjuryCode))},
            {QStringLiteral("COLOR_SCHEME"),
             when(o.Colors, QStringLiteral("(SELECT AC.DESCRIPTION FROM APPOINTMENT_COLOR AC WHERE AC.ID = "
                                           "COALESCE(NULLIF(A.COLOR_ID, 0), I.APPOINTMENTCOLOR_ID))"))},
            {QStringLiteral("TREATMENT_LOCATION"), QStringLiteral("A.TREATMENT_LOCATION")},
            {QStringLiteral("AT_HOME"), QStringLiteral("A.AT_HOME")},
            {QStringLiteral("FUTUREAPPT_COUNT"),
             when(o.FutureAppts, QStringLiteral("(SELECT COUNT(*) FROM APPOINTMENT F WHERE F.CLIENT_ID = A.CLIENT_ID AND "
                                                "F.APPOINTMENT_DATE > :day AND COALESCE(F.DELETED, 'N') <> 'Y' AND "
                                                "F.STATUS IN (%1))")
                                     .arg(KalmoraPaymentLedger::BookedStatusList()))},
            {QStringLiteral("APPOINTMENT_ID"), QStringLiteral("A.ID")}};
}

// One resource's day (ID above 0), a kind's (-1 providers, -2 rooms, -3
// equipment) or every resource's (0) at an office, a line per appointment.
TSOAReply ResourceDay(TKalmoraServer &server, TCall &call, int AReportID)
{
    DeclareParams(call, {"ProduceDate", "ResourceID", "SuppressIncidentInformation", "IncludeBalances", "IncludeFundingLimits",
                       "SuppressPhoneNO", "IncludeEmails", "ShowDivisionInfo", "ShowClientNotes", "ShowClientAddress",
                       "ShowDiagnosisInfo", "IncludeRefPhysician", "IncludeFutureAppts", "ShowColorScheme", "ShowFeeCode",
                       "ShowOverdueEval", "LocationID", "UserID"});
    const QDate day = ProduceDate(call);
    const int resource = VarToInt(call.Param(QStringLiteral("ResourceID")));
    const QList<int> offices = KalmoraServerAreaHelpers::ReportOfficeList(call, QStringLiteral("LocationID"));
    const TDayOptions options = DayOptions(server, call);
    if (resource < -3)
        throw Exception(QStringLiteral("Unknown resource <%1>.").arg(resource));
    const QList<TSOAFieldInfo> fields = CatalogueFunctionFields(Report, call.Request.Func);
    const QHash<QString, QString> expressions = ResourceDayExpressions(options);
    // With the client and incident the money texts are of.
    const QString columns = DeclaredSelect(fields, expressions, TDeclaredName::Upper, TDeclaredAlias::Named) +
                            QStringLiteral(", A.CLIENT_ID AS DAY_CLIENT_ID, A.INCIDENT_ID AS DAY_INCIDENT_ID");
    static const char *const types[] = {"E", "R", "P"};
    const QString which = (resource > 0    ? QStringLiteral("R.ID = %1").arg(resource)
                           : resource == 0 ? QStringLiteral("1 = 1")
                                           : QStringLiteral("R.RESOURCE_TYPE = :type"))
                          + QStringLiteral(" AND ") + OwnResources(server, call);
    const QString sql = Shown(server, call, Bound(QStringLiteral("SELECT %1 FROM RESOURCE R JOIN APPOINTMENT A ON %2 LEFT JOIN CONTACT C ON C.ID = "
                                             "A.CLIENT_ID LEFT JOIN INCIDENT I ON I.ID = A.INCIDENT_ID WHERE COALESCE(R.DELETED, "
                                             "'N') <> 'Y' AND %3 AND (:loc <= 0 OR R.LOCATION_ID = :loc) ORDER BY R.ORDINAL, "
                                             "R.ID, A.START_TIME, A.ID")
                                  .arg(columns, Booked, which),
                              day, QLatin1String(types[qBound(0, resource + 3, 2)]), offices));
    QList<QHash<QString, QVariant>> rows;
    server.Run([&](QSqlDatabase &db) {
        rows = KalmoraInvoiceRows(db, sql);
        for (QHash<QString, QVariant> &row : rows)
            KalmoraReportMoney::AddTexts(db, row, row.value(QStringLiteral("DAY_CLIENT_ID")).toInt(),
                                         row.value(QStringLiteral("DAY_INCIDENT_ID")).toInt(), options.Balances,
                                         options.Funding);
    });
    return CatalogueRowsReply(Report, call.Request.Func, rows, call.DefinitionsOnly());
}

TSOAReply ResourceDayAtAGlance(TKalmoraServer &server, TCall &call)
{
    return ResourceDay(server, call, KalmoraScreens::ResourceDayAtAGlanceReport);
}

TSOAReply ResourceDaySheets(TKalmoraServer &server, TCall &call)
{
    return ResourceDay(server, call, KalmoraScreens::ResourceDaySheetsReport);
}

// The week of a call: its first day and the number of days (1 to 7).
std::pair<QDate, int> WeekOf(const TCall &call)
{
    const QDate start = ScheduleArgDate(call.HasParam(QStringLiteral("StartDate")) ? call.Param(QStringLiteral("StartDate"))
                                                                                   : QVariant());
    const QDate end = ScheduleArgDate(call.HasParam(QStringLiteral("EndDate")) ? call.Param(QStringLiteral("EndDate"))
                                                                               : QVariant());
    if (!start.isValid() || !end.isValid() || end < start)
        throw Exception(QStringLiteral("The week is missing."));
    return {start, int(qMin<qint64>(start.daysTo(end) + 1, 7))};
}

// The checked week, resource and location into a statement.
QString WeekBound(QString ASql, const QDate &AStart, int ADays, int AResource, const QList<int> &AOffices)
{
    return KalmoraServerAreaHelpers::WithOfficeTests(ASql, AOffices)
        .replace(QStringLiteral(":end"), u'\'' + AStart.addDays(ADays - 1).toString(Qt::ISODate) + u'\'')
        .replace(QStringLiteral(":start"), u'\'' + AStart.toString(Qt::ISODate) + u'\'')
        .replace(QStringLiteral(":days"), QString::number(ADays))
        .replace(QStringLiteral(":res"), QString::number(AResource));
}

// An appointment of the week that is booked on the resource R or uses it.
QString BookedInWeek()
{
    return QString(Booked).replace(QStringLiteral("A.APPOINTMENT_DATE = :day"),
                                   QStringLiteral("A.APPOINTMENT_DATE BETWEEN :start AND :end"));
}

// Which resources a chosen ID stands for: one (above 0), a kind (-1 providers,
// -2 rooms, -3 equipment) or all (0).
QString ResourceChoice(int AResource)
{
    static const char *const types[] = {"E", "R", "P"};
    if (AResource > 0)
        return QStringLiteral("R.ID = %1").arg(AResource);
    if (AResource == 0)
        return QStringLiteral("1 = 1");
    return QStringLiteral("R.RESOURCE_TYPE = '%1'").arg(QLatin1String(types[qBound(0, AResource + 3, 2)]));
}

struct TWeekCall
{
    QDate Start;
    int Days = 7;
    int Resource = 0;
    QList<int> Offices; // every office when empty
    // The resources the caller may list (OwnResources).
    QString Own;
};

// The week report's shared parameters, checked, with the caller's right.
TWeekCall WeekCall(TKalmoraServer &server, TCall &call, const QStringList &ANames)
{
    DeclareParams(call, ANames);
    TWeekCall week;
    std::tie(week.Start, week.Days) = WeekOf(call);
    week.Resource = VarToInt(call.Param(QStringLiteral("ResourceID")));
    week.Offices = KalmoraServerAreaHelpers::ReportOfficeList(call, QStringLiteral("LocationID"));
    if (week.Resource < -3)
        throw Exception(QStringLiteral("Unknown resource <%1>.").arg(week.Resource));
    week.Own = OwnResources(server, call);
    // One resource's week is shown only when it is one the caller may list.
    if (week.Resource > 0
        && server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE R WHERE R.ID = ? AND %1").arg(week.Own), {week.Resource})
                   .toInt()
               == 0)
        throw Exception(QStringLiteral("You are allowed to report only on your own resources."));
    return week;
}

TSOAReply WeekQuery(TKalmoraServer &server, TCall &call, const TWeekCall &AWeek, const QString &ASql)
{
    const QString sql = Shown(server, call, WeekBound(ASql, AWeek.Start, AWeek.Days, AWeek.Resource, AWeek.Offices));
    return ReportRows(server, call, sql, {});
}

// The resources the chosen one stands for that have an appointment in the
// week, in the office's order.
TSOAReply WeekResourceList(TKalmoraServer &server, TCall &call)
{
    const TWeekCall week = WeekCall(server, call, {"StartDate", "EndDate", "ResourceID", "LocationID", "UserID"});
    return WeekQuery(server, call, week,
                     QStringLiteral("SELECT R.ID AS RESOURCE_ID, R.DESCRIPTION AS RESOURCE_DESCRIPTION FROM RESOURCE R WHERE "
                                    "COALESCE(R.DELETED, 'N') <> 'Y' AND %1 AND (:loc <= 0 OR R.LOCATION_ID = :loc) AND "
                                    "EXISTS (SELECT 1 FROM APPOINTMENT A WHERE %2) AND %3 ORDER BY CASE R.RESOURCE_TYPE "
                                    "WHEN 'P' THEN 0 WHEN 'R' THEN 1 WHEN 'E' THEN 2 ELSE 3 END, R.ORDINAL, R.ID")
                         .arg(ResourceChoice(week.Resource), BookedInWeek(), week.Own));
}

// The week's appointments of the resource R, numbered within each day.
QString WeekAppointments(bool AIncident)
{
    return QStringLiteral("SELECT A.APPOINTMENT_DATE AS DAY, A.START_TIME, %1 AS INFO, ROW_NUMBER() OVER (PARTITION BY "
                          "A.APPOINTMENT_DATE ORDER BY A.START_TIME, A.ID) AS K FROM RESOURCE R JOIN APPOINTMENT A ON %2 "
                          "LEFT JOIN CONTACT C ON C.ID = A.CLIENT_ID LEFT JOIN INCIDENT I ON I.ID = A.INCIDENT_ID WHERE "
                          "R.ID = :res AND (:loc <= 0 OR R.LOCATION_ID = :loc)")
        .arg(AppointmentInfo(AIncident, false), BookedInWeek());
}

// The scheduling notes the book shows on the resource's column of a day.
QString WeekDayNotes(const QString &ADay)
{
    return ScheduleDayNotesSql(QStringLiteral(":res"), ADay);
}

// One resource's week as cells a day per column, read across: the first line
// heads each day (START_TIME -1, the day's notes as its text), then the k-th
// appointment of each day, an empty cell where a day has fewer.
TSOAReply ResourceWeekAtAGlance(TKalmoraServer &server, TCall &call)
{
    const TWeekCall week = WeekCall(
        server, call, {"StartDate", "EndDate", "ResourceID", "SuppressIncidentInformation", "LocationID", "UserID"});
    QStringList notes;
    for (int i = 0; i < 7; ++i)
        notes << QStringLiteral("%1 AS SCHEDULING_NOTE%2")
                     .arg(WeekDayNotes(QStringLiteral("date(:start, '+%1 day')").arg(i)))
                     .arg(i + 1);
    const QString sql =
        QStringLiteral("WITH RECURSIVE DAYS(D, DAY) AS (SELECT 0, :start UNION ALL SELECT D + 1, date(DAY, '+1 day') FROM "
                       "DAYS WHERE D + 1 < :days), APPTS AS (%1), LINES(K) AS (SELECT 0 UNION ALL SELECT K + 1 FROM LINES "
                       "WHERE K < (SELECT COALESCE(MAX(K), 0) FROM APPTS)) SELECT DAYS.DAY AS APPOINTMENT_DATE, CASE WHEN "
                       "LINES.K = 0 THEN -1 ELSE APPTS.START_TIME END AS START_TIME, CASE WHEN LINES.K = 0 THEN "
                       "COALESCE(%2, '') ELSE COALESCE(APPTS.INFO, '') END AS APPOINTMENT_INFO, (SELECT DESCRIPTION FROM "
                       "RESOURCE WHERE ID = :res) AS RESOURCE_DESCRIPTION, %3, (SELECT COUNT(*) FROM DAYS ND WHERE %4 IS NOT "
                       "NULL) AS NOTES_COUNT FROM LINES CROSS JOIN DAYS LEFT JOIN APPTS ON APPTS.DAY = DAYS.DAY AND "
                       "APPTS.K = LINES.K WHERE EXISTS (SELECT 1 FROM RESOURCE R WHERE R.ID = :res AND (:loc <= 0 OR "
                       "R.LOCATION_ID = :loc)) ORDER BY LINES.K, DAYS.D")
            .arg(WeekAppointments(!ParamYes(call, QStringLiteral("SuppressIncidentInformation"))),
                 WeekDayNotes(QStringLiteral("DAYS.DAY")), notes.join(QStringLiteral(", ")),
                 WeekDayNotes(QStringLiteral("ND.DAY")));
    return WeekQuery(server, call, week, sql);
}

// One resource's week for the export: a line per start time, the week's
// dates and each day's appointments at that time.
TSOAReply ResourceWeekAtAGlanceExp(TKalmoraServer &server, TCall &call)
{
    const TWeekCall week = WeekCall(server, call, {"StartDate", "EndDate", "ResourceID", "LocationID", "UserID"});
    QStringList dates, data;
    for (int i = 0; i < 7; ++i)
        dates << QStringLiteral("CASE WHEN %1 < :days THEN date(:start, '+%1 day') END AS DATE_%2").arg(i).arg(i + 1);
    for (int i = 0; i < 7; ++i)
        data << QStringLiteral("COALESCE(GROUP_CONCAT(CASE WHEN DAY = date(:start, '+%1 day') THEN INFO END, '; '), '') "
                                  "AS DATA_%2")
                       .arg(i)
                       .arg(i + 1);
    const QString sql = QStringLiteral("WITH APPTS AS (%1) SELECT %2, :days AS TOTAL_DAYS, START_TIME, (SELECT DESCRIPTION "
                                       "FROM RESOURCE WHERE ID = :res) AS RESOURCE_DESCRIPTION, %3 FROM APPTS GROUP BY "
                                       "START_TIME ORDER BY START_TIME")
                            .arg(WeekAppointments(true), dates.join(QStringLiteral(", ")), data.join(QStringLiteral(", ")));
    return WeekQuery(server, call, week, sql);
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {{Report, "OfficeDayAtAGlance", OfficeDayAtAGlance,
                                                         ReportRight({OfficeDayReportID})},
                                                        {Report, "ReportResources", ReportResources,
                                                         SessionRead("the resources of an office a report's options pick from")},
                                                        {Report, "ResourceDayAtAGlance", ResourceDayAtAGlance,
                                                         ReportRight({KalmoraScreens::ResourceDayAtAGlanceReport})},
                                                        {Report, "ResourceDaySheets", ResourceDaySheets,
                                                         ReportRight({KalmoraScreens::ResourceDaySheetsReport})},
                                                        {Report, "WeekResourceList", WeekResourceList,
                                                         ReportRight({KalmoraScreens::ResourceWeekAtAGlanceReport})},
                                                        {Report, "ResourceWeekAtAGlance", ResourceWeekAtAGlance,
                                                         ReportRight({KalmoraScreens::ResourceWeekAtAGlanceReport})},
                                                        {Report, "ResourceWeekAtAGlanceExp", ResourceWeekAtAGlanceExp,
                                                         ReportRight({KalmoraScreens::ResourceWeekAtAGlanceReport})}});
}

// What the day reports print beside the demo book, loaded once the book and
// the clients' incidents exist (this area comes last): on the demo Monday
// Harold Evans comes to Chloe Ng for an evaluation (the appointment's
// colour) that fell due three days before, Susan Baker's is due in two
// weeks, and the administrator shows those dates on reports.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        const QDate today = QDate::currentDate();
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        const auto count = [&db](const char *ASql) { return SQLScalar(db, QLatin1String(ASql)).toInt(); };
        if (count("SELECT COUNT(*) FROM APPOINTMENT WHERE CLIENT_ID = 105 AND INCIDENT_ID = 305") == 0 ||
            count("SELECT COUNT(*) FROM INCIDENT WHERE ID = 305 AND NEXT_EVALUATION_DUEDATE IS NOT NULL") > 0)
            return;
        InTransaction(db, [&] {
            const auto day = [&monday](int ADays) { return monday.addDays(ADays).toString(Qt::ISODate); };
            SQLExec(db, QStringLiteral("UPDATE INCIDENT SET NEXT_EVALUATION_DUEDATE = ?, NEXT_DOCTOR_VISIT = ? WHERE ID = "
                                       "305"),
                    {day(-3), day(10)});
            SQLExec(db, QStringLiteral("UPDATE INCIDENT SET NEXT_EVALUATION_DUEDATE = ? WHERE ID = 302"), {day(14)});
            SQLExec(db, QStringLiteral("UPDATE APPOINTMENT SET COLOR_ID = (SELECT ID FROM APPOINTMENT_COLOR WHERE "
                                       "DESCRIPTION = 'Evaluation') WHERE CLIENT_ID = 105 AND INCIDENT_ID = 305 AND "
                                       "APPOINTMENT_DATE = ?"),
                    {day(0)});
            SQLExec(db, QStringLiteral("UPDATE USER_SETTINGS SET SCHEDULE_SHOW_DATES_ON_REPORT = 'Y' WHERE USERID = "
                                       "(SELECT MIN(ID) FROM KALMORA_USERS WHERE NAME = 'admin')"));
        });
    });
}

} // namespace KalmoraServerOfficeDayReportArea

namespace {
const TKalmoraServerAreaRegistrar OfficeDayReportArea({"OfficeDayReport", nullptr,
                                                    KalmoraServerOfficeDayReportArea::Register,
                                                    KalmoraServerOfficeDayReportArea::LoadDemo});
} // namespace
