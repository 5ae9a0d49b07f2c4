// The appointment calendars of the development server: the months from the
// start date's to the end date's, a row per week (Sunday first) of each
// month, each day's cell its day number and a line per appointment of that
// day (time and provider for a client's calendar, time and client for a
// provider's); days of a neighbouring month stay empty.
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Schedule/KalmoraServer.Schedule.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>

namespace KalmoraServerCalendarReportArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::DeclareParams;
using KalmoraServerAreaHelpers::ParamYes;
using KalmoraServerAreaHelpers::ReportRows;

const QString Report = QLatin1String(KalmoraServiceNames::Report);

// An appointment's start as "9:00 am".
const QString TimeText = QStringLiteral("printf('%d:%02d %s', CASE WHEN (A.START_TIME / 60) % 12 = 0 THEN 12 ELSE "
                                        "(A.START_TIME / 60) % 12 END, A.START_TIME % 60, CASE WHEN A.START_TIME < 720 "
                                        "THEN 'am' ELSE 'pm' END)");

QDate DateParam(const TCall &call, const char *AName)
{
    const QDate day = ScheduleArgDate(call.HasParam(QLatin1String(AName)) ? call.Param(QLatin1String(AName)) : QVariant());
    if (!day.isValid())
        throw Exception(QStringLiteral("%1 is missing.").arg(QLatin1String(AName)));
    return day;
}

// The calendar rows over the appointments AFilter picks, each shown as ALine.
TSOAReply Calendar(TKalmoraServer &server, TCall &call, int AReportID, const QString &AFilter, const QString &ALine)
{
    const QDate start = DateParam(call, "StartDate");
    const QDate end = DateParam(call, "EndDate");
    if (end < start)
        throw Exception(QStringLiteral("The appointment date range is invalid."));
    const QList<int> offices = KalmoraServerAreaHelpers::ReportOfficeList(call, QStringLiteral("LocationID"));
    QStringList days;
    for (int i = 0; i < 7; ++i)
        days << QStringLiteral("CASE WHEN strftime('%Y-%m', date(WS, '+%1 day')) = strftime('%Y-%m', M) THEN "
                               "CAST(strftime('%d', date(WS, '+%1 day')) AS INTEGER) || COALESCE(char(10) || (SELECT TXT "
                               "FROM CELLS WHERE DAY = date(WS, '+%1 day')), '') ELSE '' END AS DAY%2")
                    .arg(i)
                    .arg(i + 1);
    QString sql =
        QStringLiteral("WITH RECURSIVE MONTHS(M) AS (SELECT date(:start, 'start of month') UNION ALL SELECT date(M, "
                       "'+1 month') FROM MONTHS WHERE date(M, '+1 month') <= :end), WEEKS(M, WS) AS (SELECT M, date(M, '-' "
                       "|| strftime('%w', M) || ' day') FROM MONTHS UNION ALL SELECT M, date(WS, '+7 day') FROM WEEKS WHERE "
                       "date(WS, '+7 day') < date(M, '+1 month')), CELLS(DAY, TXT) AS (SELECT DAY, GROUP_CONCAT(LINE, "
                       "char(10)) FROM (SELECT A.APPOINTMENT_DATE AS DAY, %1 || ' ' || %2 AS LINE FROM APPOINTMENT A LEFT "
                       "JOIN CONTACT C ON C.ID = A.CLIENT_ID LEFT JOIN RESOURCE R ON R.ID = A.RESOURCE_ID WHERE "
                       "A.APPOINTMENT_DATE BETWEEN :start AND :end AND COALESCE(A.DELETED, 'N') <> 'Y' AND (:loc <= 0 OR "
                       "A.LOCATION_ID = :loc) AND %3 %4 ORDER BY A.APPOINTMENT_DATE, A.START_TIME, A.ID) GROUP BY DAY) "
                       "SELECT CAST(strftime('%Y', M) AS INTEGER) * 100 + CAST(strftime('%m', M) AS INTEGER) AS MONTH_ID, "
                       "WS AS WEEK_START_DATE, date(WS, '+6 day') AS WEEK_END_DATE, %5 FROM WEEKS ORDER BY M, WS")
            .arg(TimeText, ALine, AFilter,
                 ParamYes(call, QStringLiteral("ExcludeCancelled")) ? QStringLiteral("AND A.STATUS NOT IN ('X', 'T')")
                                                                    : QString(),
                 days.join(QStringLiteral(", ")));
    // The values are checked: two dates and a whole number.
    sql = KalmoraServerAreaHelpers::WithOfficeTests(sql, offices);
    sql.replace(QStringLiteral(":start"), u'\'' + start.toString(Qt::ISODate) + u'\'')
        .replace(QStringLiteral(":end"), u'\'' + end.toString(Qt::ISODate) + u'\'');
    return ReportRows(server, call, sql, {});
}

// A client's appointments, each with its provider.
TSOAReply PatientCalendar(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {"StartDate", "EndDate", "ExcludeCancelled", "ClientID", "LocationID", "ActionID", "UserID"});
    const int client = VarToInt(call.Param(QStringLiteral("ClientID")));
    return Calendar(server, call, KalmoraScreens::PatientCalendarReport, QStringLiteral("A.CLIENT_ID = %1").arg(client),
                    QStringLiteral("COALESCE(R.DESCRIPTION, '')"));
}

// A provider's appointments (those on the resources linked to him), each with
// its client (or the blocking's text).
TSOAReply ProviderCalendar(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call,
                {"StartDate", "EndDate", "ExcludeCancelled", "NoLastName", "ProviderID", "LocationID", "ActionID", "UserID"});
    const int provider = VarToInt(call.Param(QStringLiteral("ProviderID")));
    // A user who reports on himself prints only his own calendar.
    if (const int own = KalmoraServerAreaHelpers::OwnReportProvider(server, call.Session.UserID); own >= 0 && provider != own)
        throw Exception(QStringLiteral("You are allowed to report only on yourself."));
    const QString client = ParamYes(call, QStringLiteral("NoLastName"))
                               ? QStringLiteral("COALESCE(C.FIRST_NAME, '')")
                               : QStringLiteral("TRIM(COALESCE(C.LAST_NAME, '') || COALESCE(', ' || NULLIF(C.FIRST_NAME, "
                                                "''), ''))");
    return Calendar(server, call, KalmoraScreens::ProviderCalendarReport, QStringLiteral("R.PROVIDER_ID = %1").arg(provider),
                    QStringLiteral("CASE WHEN A.CLIENT_ID IS NULL THEN COALESCE(A.DESCRIPTION, '') ELSE %1 END").arg(client));
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(
        server, {{Report, "PatientCalendar", PatientCalendar,
                  ReportRight({KalmoraScreens::PatientCalendarReport})}, {Report, "ProviderCalendar", ProviderCalendar, ReportRight({KalmoraScreens::ProviderCalendarReport})}});
}

} // namespace KalmoraServerCalendarReportArea

namespace {
const TKalmoraServerAreaRegistrar CalendarReportArea({"CalendarReport", nullptr, KalmoraServerCalendarReportArea::Register,
                                                      nullptr});
} // namespace
