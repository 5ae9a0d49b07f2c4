// The office day at-a-glance report of the development server: one day of a
// location's appointment book for every resource of one kind, a line per
// appointment (the client with the incident unless suppressed, or the
// blocking's description, and the appointment note when asked) under its
// resource with the resource's scheduling notes of the day; resources with
// nothing booked come as one empty line when empty days are shown. Rooms and
// equipment take the appointments booked on them and those that use them.
#include "Exceptions.h"
#include "KalmoraServer.h"
#include "KalmoraServerArea.h"
#include "KalmoraServerCatalogue.h"
#include "KalmoraServer.Schedule.h"
#include "Variants.h"

#include <QSqlQuery>

namespace KalmoraServerOfficeDayReportArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::ParamYes;

const QString Report = QStringLiteral("SERVICE_REPORT");
constexpr int OfficeDayReportID = 30210;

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
    CheckParams(call, {QStringLiteral("ProduceDate"), QStringLiteral("SuppressIncidentInformation"),
                       QStringLiteral("ShowEmptyDays"), QStringLiteral("ShowApptNote"), QStringLiteral("ResourceType"),
                       QStringLiteral("LocationID"), QStringLiteral("UserID")});
    const QDate day = ScheduleArgDate(call.HasParam(QStringLiteral("ProduceDate")) ? call.Param(QStringLiteral("ProduceDate"))
                                                                                   : QVariant());
    if (!day.isValid())
        throw Exception(QStringLiteral("ProduceDate is missing."));
    const QString type = VarToStr(call.Param(QStringLiteral("ResourceType"))).toUpper();
    if (type != u"P" && type != u"R" && type != u"E")
        throw Exception(QStringLiteral("Unknown resource type <%1>.").arg(type));
    const int location = call.HasParam(QStringLiteral("LocationID")) ? VarToInt(call.Param(QStringLiteral("LocationID"))) : -1;
    KalmoraServerAreaHelpers::CheckReportLocation(server, call, OfficeDayReportID, location);
    const QString resources = QStringLiteral("FROM RESOURCE R WHERE COALESCE(R.DELETED, 'N') <> 'Y' AND R.RESOURCE_TYPE = "
                                             ":type AND (:loc <= 0 OR R.LOCATION_ID = :loc)");
    const QString booked = QStringLiteral("A.APPOINTMENT_DATE = :day AND COALESCE(A.DELETED, 'N') <> 'Y' AND (A.RESOURCE_ID = "
                                          "R.ID OR A.ROOM_RESOURCEID = R.ID OR A.EQUIPMENT_RESOURCEID = R.ID)");
    const QString notes = QStringLiteral("COALESCE((SELECT GROUP_CONCAT(N.NOTES, '; ') FROM SCHEDULING_NOTE N WHERE "
                                         "N.RESOURCE_ID = R.ID AND N.NOTE_DATE = :day AND COALESCE(N.DELETED, 'N') <> "
                                         "'Y'), '')");
    QString sql = QStringLiteral("SELECT A.START_TIME, %1 AS APPOINTMENT_INFO, R.DESCRIPTION AS RESOURCE_DESCRIPTION, "
                                 "%2 AS DAILY_NOTES, R.ORDINAL AS O1, R.ID AS O2 %3 JOIN APPOINTMENT A ON %4 LEFT JOIN "
                                 "CONTACT C ON C.ID = A.CLIENT_ID LEFT JOIN INCIDENT I ON I.ID = A.INCIDENT_ID")
                      .arg(AppointmentInfo(!ParamYes(call, QStringLiteral("SuppressIncidentInformation")),
                                           ParamYes(call, QStringLiteral("ShowApptNote"))),
                           notes, QStringLiteral("FROM RESOURCE R"), booked);
    sql += QStringLiteral(" WHERE COALESCE(R.DELETED, 'N') <> 'Y' AND R.RESOURCE_TYPE = :type AND (:loc <= 0 OR "
                          "R.LOCATION_ID = :loc)");
    if (ParamYes(call, QStringLiteral("ShowEmptyDays")))
        sql += QStringLiteral(" UNION ALL SELECT NULL, '', R.DESCRIPTION, %1, R.ORDINAL, R.ID %2 AND NOT EXISTS (SELECT 1 "
                              "FROM APPOINTMENT A WHERE %3)")
                   .arg(notes, resources, booked);
    sql = QStringLiteral("SELECT START_TIME, APPOINTMENT_INFO, RESOURCE_DESCRIPTION, DAILY_NOTES FROM (%1) ORDER BY O1, "
                         "O2, START_TIME")
              .arg(sql);
    // The values are checked above: a type letter, a number and a date.
    sql.replace(QStringLiteral(":type"), u'\'' + type + u'\'')
        .replace(QStringLiteral(":loc"), QString::number(location))
        .replace(QStringLiteral(":day"), u'\'' + day.toString(Qt::ISODate) + u'\'');
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        reply.ResultStream = server.QueryStream(db, sql, {}, CatalogueFunctionFields(Report, call.Request.Func),
                                                call.DefinitionsOnly());
    });
    return reply;
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {{Report, "OfficeDayAtAGlance", OfficeDayAtAGlance}});
}

} // namespace KalmoraServerOfficeDayReportArea

namespace {
const TKalmoraServerAreaRegistrar OfficeDayReportArea({"OfficeDayReport", nullptr,
                                                    KalmoraServerOfficeDayReportArea::Register, nullptr});
} // namespace
