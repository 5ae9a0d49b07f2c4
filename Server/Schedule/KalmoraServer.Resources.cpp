// The resources of the appointment book on the development server: the
// resource lists with their order and duplicate marks, the weekly rows of a
// resource (seven rows offered while it has none), the duplicate checks of
// the resource screen, the member drop-down and archiving resources that
// have no future appointments, copying weekly hours, special shifts and
// days off. The records themselves are saved by the
// generic apply of their tables.
#include "Schedule/KalmoraServer.Schedule.h"

#include "Exceptions.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServer.DeletedRecords.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace KalmoraServerResourcesLocal {

using TCall = TKalmoraServer::TCall;

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);

using KalmoraServerAreaHelpers::Value;
using KalmoraServerAreaHelpers::FieldRows;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::ParamOrArg;

QList<TSOAFieldInfo> Fields(const QString &AService, const QString &AFunc)
{
    return ScheduleDeclaredFields(AService, AFunc);
}

const QString Live = QStringLiteral("COALESCE(R.DELETED, 'N') <> 'Y'");

// Another live resource of the type at the location with the same upper-case
// description (or, for providers, the same provider) is a duplicate.
const QString DuplicateOf = QStringLiteral(
    "EXISTS (SELECT 1 FROM RESOURCE D WHERE D.ID <> R.ID AND D.RESOURCE_TYPE = R.RESOURCE_TYPE AND D.LOCATION_ID = "
    "R.LOCATION_ID AND COALESCE(D.DELETED, 'N') <> 'Y' AND (CASE WHEN R.RESOURCE_TYPE = 'P' THEN D.PROVIDER_ID = "
    "R.PROVIDER_ID ELSE UPPER(TRIM(D.DESCRIPTION)) = UPPER(TRIM(R.DESCRIPTION)) END))");

// Parameters LocationID (below 1: every location) and ResourceType; in the
// book's order, by location, then ORDINAL and ID.
TSOAReply ResourceList(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("LocationID"), QStringLiteral("ResourceType")});
    const int location = VarToInt(ParamOrArg(call, QStringLiteral("LocationID"), 0));
    const QString type = VarToStr(ParamOrArg(call, QStringLiteral("ResourceType"), 1)).trimmed().toUpper();
    QString sql = QStringLiteral(
                      "SELECT R.ID, R.RESOURCE_TYPE, R.LOCATION_ID, R.PROVIDER_ID, R.DESCRIPTION, R.ORDINAL, "
                      "R.ALWAYS_AVAILABLE, R.MIN_DURATION, R.MAX_OCCUPANCY, L.COMPANY_NAME, L.CODE, CASE WHEN %1 "
                      "THEN 'Y' ELSE 'N' END FROM RESOURCE R JOIN LOCATIONS L ON L.ID = R.LOCATION_ID WHERE ")
                      .arg(DuplicateOf) +
                  Live;
    QVariantList binds;
    if (location > 0) {
        sql += QStringLiteral(" AND R.LOCATION_ID = ?");
        binds << location;
    }
    if (!type.isEmpty()) {
        sql += QStringLiteral(" AND R.RESOURCE_TYPE = ?");
        binds << type;
    }
    sql += QStringLiteral(" ORDER BY L.COMPANY_NAME, L.ID, COALESCE(R.ORDINAL, 0), R.ID");
    return FieldRows(server, call, Fields(Schedule, QStringLiteral("RESOURCE")), sql, binds);
}

// Parameters ResourceID, ResourceType, LocationID. A resource without rows
// at the location (a new one among them) is offered one row per week day
// with the location's hours, so the screen only fills in times; groups have
// no weekly hours. Stored rows always carry an ID (the row's own when the
// table has no ID column) and offered rows none, so the screen knows which
// rows a save must insert.
TSOAReply ResourceSchedule(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ResourceID"), QStringLiteral("ResourceType"), QStringLiteral("LocationID")});
    const int resource = VarToInt(ParamOrArg(call, QStringLiteral("ResourceID"), 0));
    const QString type = VarToStr(ParamOrArg(call, QStringLiteral("ResourceType"), 1)).trimmed().toUpper();
    const int location = VarToInt(ParamOrArg(call, QStringLiteral("LocationID"), 2));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const QString columns =
            (TKalmoraServer::TableColumns(db, QStringLiteral("RESOURCE_SCHEDULE")).contains(QLatin1String("ID"))
                 ? QStringLiteral("ID")
                 : QStringLiteral("ROWID")) +
            QStringLiteral(", LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, WEEK, START_TIME, END_TIME, LUNCH, WEB_BOOKING");
        const QList<TSOAFieldInfo> fields = Fields(Schedule, QStringLiteral("RESOURCE_SCHEDULE"));
        const int stored = SQLScalar(db,
                                     QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ? AND "
                                                    "LOCATION_ID = ?"),
                                     {resource, location})
                               .toInt();
        if (stored > 0 || type == QLatin1String("G") || location < 1) {
            reply.ResultStream = server.QueryStream(
                db,
                QStringLiteral("SELECT %1 FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ? AND LOCATION_ID = ? ORDER BY "
                               "WEEK")
                    .arg(columns),
                {resource, location}, fields, call.DefinitionsOnly());
            return;
        }
        // Sunday (0) to Saturday (6), open days with the location's hours.
        reply.ResultStream = server.QueryStream(
            db,
            QStringLiteral(
                "WITH RECURSIVE D(WEEK) AS (SELECT 0 UNION ALL SELECT WEEK + 1 FROM D WHERE WEEK < 6) SELECT NULL, ?, "
                "?, ?, D.WEEK, CASE WHEN D.WEEK BETWEEN 1 AND 5 THEN S.START_TIME END, CASE WHEN D.WEEK BETWEEN 1 AND "
                "5 THEN S.END_TIME END, NULL, 'N' FROM D LEFT JOIN LOCATION_SCHEDULE S ON S.LOCATION_ID = ? ORDER BY "
                "D.WEEK"),
            {location, resource, type, location}, fields, call.DefinitionsOnly());
    });
    return reply;
}

// Arguments: the resource itself (not counted), type, location and the
// upper-case description; the number of other live resources so named.
TSOAReply DuplicatesByDescription(TKalmoraServer &server, TCall &call)
{
    return Value(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE R WHERE R.ID <> ? AND R.RESOURCE_TYPE = ? "
                                              "AND R.LOCATION_ID = ? AND UPPER(TRIM(R.DESCRIPTION)) = UPPER(TRIM(?)) "
                                              "AND ") +
                                   Live,
                               {VarToInt(call.Arg(0)), VarToStr(call.Arg(1)), VarToInt(call.Arg(2)),
                                VarToStr(call.Arg(3))})
                     .toInt());
}

TSOAReply DuplicatesByProvider(TKalmoraServer &server, TCall &call)
{
    return Value(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE R WHERE R.ID <> ? AND R.RESOURCE_TYPE = ? "
                                              "AND R.LOCATION_ID = ? AND R.PROVIDER_ID = ? AND ") +
                                   Live,
                               {VarToInt(call.Arg(0)), VarToStr(call.Arg(1)), VarToInt(call.Arg(2)),
                                VarToInt(call.Arg(3))})
                     .toInt());
}

// Copying a provider's week to the other locations; setting the order of a
// location's resource lists.
constexpr int CopyScheduleRight = KalmoraActionRights::CopyProviderSchedules;
constexpr int OrderRight = KalmoraActionRights::ResourceOrder;

// The lists' order is the ordering right's at the list's office.
void CheckOrderRight(TKalmoraServer &server, const TKalmoraServerSession &ASession, int ALocation)
{
    // A list of no office is ordered under the right at the login office.
    if (!server.HasRight(ASession, {OrderRight}, 0x8000, ALocation > 0 ? ALocation : -1))
        throw Exception(QStringLiteral("Access denied: you may not change the order of this location's resources."));
}

// Swaps the positions of two resources of one list: 1, or 0 when either is
// gone or they belong to different lists.
TSOAReply ChangeResourceOrder(TKalmoraServer &server, TCall &call)
{
    const int first = VarToInt(call.Arg(0)), second = VarToInt(call.Arg(1));
    // Both are of one list (checked below), so the first one's office is the list's.
    const int location = server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM RESOURCE WHERE ID = ?"), {first}).toInt();
    CheckOrderRight(server, call.Session, location);
    int result = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT ID, COALESCE(ORDINAL, ID) AS ORDINAL, RESOURCE_TYPE, LOCATION_ID "
                                             "FROM RESOURCE WHERE ID IN (?, ?)"),
                              {first, second});
        QHash<int, int> ordinal;
        QSet<QString> lists;
        const TServerRow row(q);
        while (q.next()) {
            ordinal.insert(row.Int(QStringLiteral("ID")), row.Int(QStringLiteral("ORDINAL")));
            lists.insert(row.Str(QStringLiteral("RESOURCE_TYPE")) + QLatin1Char('/') + row.Str(QStringLiteral("LOCATION_ID")));
        }
        if (first == second || ordinal.size() != 2 || lists.size() != 1)
            return;
        int a = ordinal.value(first), b = ordinal.value(second);
        if (a == b) // never numbered apart: the IDs give them distinct places
            a = first, b = second;
        SQLExec(db, QStringLiteral("UPDATE RESOURCE SET ORDINAL = ? WHERE ID = ?"), {b, first});
        SQLExec(db, QStringLiteral("UPDATE RESOURCE SET ORDINAL = ? WHERE ID = ?"), {a, second});
        result = 1;
    });
    if (result > 0)
        PublishScheduleUpdate(server, 0, call.Session);
    return Value(result);
}

// Numbers the live resources of a type at a location alphabetically.
TSOAReply SortResource(TKalmoraServer &server, TCall &call)
{
    const QString type = VarToStr(call.Arg(0)).trimmed().toUpper();
    const int location = VarToInt(call.Arg(1));
    CheckOrderRight(server, call.Session, location);
    int result = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT R.ID FROM RESOURCE R WHERE R.RESOURCE_TYPE = ? AND R.LOCATION_ID "
                                             "= ? AND ") +
                                  Live + QStringLiteral(" ORDER BY UPPER(R.DESCRIPTION), R.ID"),
                              {type, location});
        QList<int> ids;
        while (q.next())
            ids << q.value(0).toInt();
        for (int i = 0; i < ids.size(); ++i)
            SQLExec(db, QStringLiteral("UPDATE RESOURCE SET ORDINAL = ? WHERE ID = ?"), {i + 1, ids[i]});
        result = 1;
    });
    PublishScheduleUpdate(server, location, call.Session);
    return Value(result);
}

// Arguments: the type letter and the location; lines "name=ID" of its live
// resources in list order.
TSOAReply ResourcesByType(TKalmoraServer &server, TCall &call)
{
    // A location below 1 asks for the type at every location.
    const int location = VarToInt(call.Arg(1));
    return Value(KalmoraServerAreaHelpers::NameValueLines(
        server,
        QStringLiteral("SELECT R.DESCRIPTION, R.ID FROM RESOURCE R WHERE R.RESOURCE_TYPE = ? AND (R.LOCATION_ID = ? OR ? "
                       "< 1) AND ") +
            Live + QStringLiteral(" ORDER BY R.LOCATION_ID, COALESCE(R.ORDINAL, 0), R.ID"),
        {VarToStr(call.Arg(0)).trimmed().toUpper(), location, location}));
}

// Arguments: a comma list of resource IDs and "N". Archives each resource
// without appointments from today on; answers how many were archived.
TSOAReply ArchiveResources(TKalmoraServer &server, TCall &call)
{
    QList<int> ids;
    for (const QString &part : VarToStr(call.Arg(0)).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const int id = part.trimmed().toInt(); id > 0 && !ids.contains(id))
            ids << id;
    // Each resource is deleted under the right at its own office, every one
    // of them before any goes.
    const std::vector<TKalmoraRight> deleting = server.TableRights(QStringLiteral("RESOURCE"), KalmoraRightBits::Delete);
    for (const int id : std::as_const(ids)) {
        const int location = server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM RESOURCE WHERE ID = ?"), {id}).toInt();
        if (!server.HoldsRight(call.Session, deleting, location > 0 ? location : -1))
            throw Exception(
                server.WriteRefusal(QStringLiteral("delete"), server.TableModules(QStringLiteral("RESOURCE"))));
    }
    int archived = 0;
    QSet<int> locations;
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    server.Run([&](QSqlDatabase &db) {
        for (const int id : ids) {
            const int future =
                SQLScalar(db,
                          QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE (RESOURCE_ID = ? OR ROOM_RESOURCEID = "
                                         "? OR EQUIPMENT_RESOURCEID = ?) AND APPOINTMENT_DATE >= ? AND "
                                         "COALESCE(DELETED, 'N') <> 'Y'"),
                          {id, id, id, today})
                    .toInt();
            if (future > 0)
                continue;
            if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM RESOURCE WHERE ID = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                          {id})
                        .toInt()
                    > 0
                && KalmoraDeletedRecords::MarkRecords(db, QStringLiteral("RESOURCE"), {id}, call.Session.UserID, false) > 0) {
                ++archived;
                locations.insert(SQLScalar(db, QStringLiteral("SELECT LOCATION_ID FROM RESOURCE WHERE ID = ?"), {id})
                                     .toInt());
            }
        }
    });
    for (const int location : locations)
        PublishScheduleUpdate(server, location, call.Session);
    return Value(archived);
}

// Arguments: a provider's resource and the user. Its weekly rows replace
// those of the same provider's resources at the other locations. One row per
// such resource: RESOURCE_ID below 1 where the user may not change it there.
TSOAReply CopyResourceSchedule(TKalmoraServer &server, TCall &call)
{
    const int resource = VarToInt(call.Arg(0));
    const QList<TSOAFieldInfo> fields = Fields(Schedule, QStringLiteral("COPY_RESOURCESCHEDULE"));
    TSOAReply reply;
    if (call.DefinitionsOnly()) {
        server.Run([&](QSqlDatabase &db) {
            reply.ResultStream = server.QueryStream(db, QStringLiteral("SELECT 0, '', 0, '' WHERE 0"), {}, fields, true);
        });
        return reply;
    }
    struct TTarget
    {
        int ID, LocationID;
        QString Description, LocationName;
    };
    QList<TTarget> targets;
    int sourceLocation = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT R.ID, R.LOCATION_ID, R.DESCRIPTION, L.COMPANY_NAME FROM RESOURCE S "
                                             "JOIN RESOURCE R ON R.PROVIDER_ID = S.PROVIDER_ID AND R.RESOURCE_TYPE = 'P' "
                                             "AND R.LOCATION_ID <> S.LOCATION_ID JOIN LOCATIONS L ON L.ID = "
                                             "R.LOCATION_ID WHERE S.ID = ? AND S.RESOURCE_TYPE = 'P' AND "
                                             "COALESCE(S.PROVIDER_ID, 0) > 0 AND ") +
                                  Live + QStringLiteral(" ORDER BY L.COMPANY_NAME, R.ID"),
                              {resource});
        const TServerRow row(q);
        while (q.next())
            targets << TTarget{row.Int(QStringLiteral("ID")), row.Int(QStringLiteral("LOCATION_ID")),
                               row.Str(QStringLiteral("DESCRIPTION")), row.Str(QStringLiteral("COMPANY_NAME"))};
        sourceLocation = SQLScalar(db, QStringLiteral("SELECT LOCATION_ID FROM RESOURCE WHERE ID = ?"), {resource}).toInt();
    });
    // The copy right counts at the office whose week is copied, as the
    // detail screen asks for it there.
    if (!server.HasRight(call.Session, {CopyScheduleRight}, 0x8000, sourceLocation))
        throw Exception(QStringLiteral("Access denied: you may not copy this resource's schedule to other locations."));
    QStringList rows;
    QVariantList binds;
    QList<int> copied;
    for (const TTarget &t : targets) {
        const bool allowed = server.HasRight(call.Session, {KalmoraScreens::ResourceDetail}, 2, t.LocationID);
        rows << QStringLiteral("SELECT ?, ?, ?, ?");
        binds << (allowed ? t.ID : 0) << t.Description << t.LocationID << t.LocationName;
        if (allowed)
            copied << t.ID;
    }
    server.Run([&](QSqlDatabase &db) {
        db.transaction();
        for (const TTarget &t : targets) {
            if (!copied.contains(t.ID))
                continue;
            SQLExec(db, QStringLiteral("DELETE FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ? AND LOCATION_ID = ?"),
                    {t.ID, t.LocationID});
            SQLExec(db,
                    QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, WEEK, "
                                   "START_TIME, END_TIME, LUNCH, WEB_BOOKING) SELECT ?, ?, RESOURCE_TYPE, WEEK, "
                                   "START_TIME, END_TIME, LUNCH, WEB_BOOKING FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = "
                                   "? AND LOCATION_ID = ?"),
                    {t.LocationID, t.ID, resource, sourceLocation});
        }
        CommitTransaction(db);
        reply.ResultStream = server.QueryStream(
            db, rows.isEmpty() ? QStringLiteral("SELECT 0, '', 0, '' WHERE 0") : rows.join(QStringLiteral(" UNION ALL ")),
            binds, fields, false);
    });
    for (const TTarget &t : targets)
        if (copied.contains(t.ID))
            PublishScheduleUpdate(server, t.LocationID, call.Session);
    return reply;
}

// A resource's live twins of the same provider at the other locations.
QList<QPair<int, int>> ProviderTwins(QSqlDatabase &db, int AResourceID)
{
    QList<QPair<int, int>> result;
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT R.ID, R.LOCATION_ID FROM RESOURCE S JOIN RESOURCE R ON R.PROVIDER_ID = "
                                         "S.PROVIDER_ID AND R.RESOURCE_TYPE = 'P' AND R.ID <> S.ID AND R.LOCATION_ID <> "
                                         "S.LOCATION_ID WHERE S.ID = ? AND S.RESOURCE_TYPE = 'P' AND "
                                         "COALESCE(S.PROVIDER_ID, 0) > 0 AND ") +
                              Live,
                          {AResourceID});
    const TServerRow row(q);
    while (q.next())
        result << qMakePair(row.Int(QStringLiteral("ID")), row.Int(QStringLiteral("LOCATION_ID")));
    return result;
}

// Shifts are part of editing a resource: the screen offers new, changed and
// deleted shifts with the edit right, and so does the server, at the
// resource's office and, when the change reaches its provider's twins, at
// each of theirs, before anything is written.
void CheckShiftOffices(TKalmoraServer &server, const TKalmoraServerSession &ASession, int AResource, bool AOthers)
{
    QList<int> offices;
    server.Run([&](QSqlDatabase &db) {
        offices << SQLScalar(db, QStringLiteral("SELECT LOCATION_ID FROM RESOURCE WHERE ID = ?"), {AResource}).toInt();
        if (AOthers)
            for (const QPair<int, int> &twin : ProviderTwins(db, AResource))
                offices << twin.second;
    });
    const std::vector<TKalmoraRight> editing = server.TableRights(QStringLiteral("RESOURCE_SHIFT"), KalmoraRightBits::Edit);
    for (const int office : std::as_const(offices))
        if (!server.HoldsRight(ASession, editing, office > 0 ? office : -1))
            throw Exception(
                server.WriteRefusal(QStringLiteral("edit"), server.TableModules(QStringLiteral("RESOURCE_SHIFT"))));
}

// What a shift request asks; a change of one shift (ShiftID above 0) is for its first date only.
struct TShiftRequest
{
    int Shift = 0, Resource = 0;
    QDate First, Last;
    QVariant Start, End; // Null on a day off or without a time
    bool DayOff = false, Replace = false, OtherLocations = false;
};

TShiftRequest ReadShiftRequest(TCall &call)
{
    TShiftRequest r;
    r.Shift = VarToInt(ParamOrArg(call, QStringLiteral("ShiftID"), 0));
    r.Resource = VarToInt(ParamOrArg(call, QStringLiteral("ResourceID"), 1));
    r.First = VarToDateTime(ParamOrArg(call, QStringLiteral("ShiftStartDate"), 2)).date();
    r.Last = VarToDateTime(ParamOrArg(call, QStringLiteral("ShiftEndDate"), 3)).date();
    const int start = VarToInt(ParamOrArg(call, QStringLiteral("StartTime"), 4));
    const int end = VarToInt(ParamOrArg(call, QStringLiteral("EndTime"), 5));
    r.DayOff = VarToStr(ParamOrArg(call, QStringLiteral("DayOff"), 6)) == QLatin1String("Y");
    r.Replace = VarToStr(ParamOrArg(call, QStringLiteral("ReplaceExisting"), 7)) == QLatin1String("Y");
    r.OtherLocations = VarToStr(ParamOrArg(call, QStringLiteral("ApplyToOtherLocations"), 8)) == QLatin1String("Y");
    if (!r.Last.isValid() || r.Last < r.First || r.Shift > 0)
        r.Last = r.First;
    r.Start = r.DayOff || start < 0 ? QVariant() : QVariant(start);
    r.End = r.DayOff || end < 0 ? QVariant() : QVariant(end);
    return r;
}

// One date's shift of one resource (ATarget: resource, location): the
// shift changed in place, or a new one over the one there when it may be
// replaced. False when the date already has a shift that stays.
bool WriteShift(QSqlDatabase &db, const TShiftRequest &r, const QString &AType, const QPair<int, int> &ATarget,
                const QString &ADay)
{
    const auto &[id, location] = ATarget;
    const int existing = SQLScalar(db,
                                   QStringLiteral("SELECT ID FROM RESOURCE_SHIFT WHERE RESOURCE_ID = ? AND "
                                                  "LOCATION_ID = ? AND SHIFT_DATE = ? AND ID <> ?"),
                                   {id, location, ADay, r.Shift})
                             .toInt();
    if (existing > 0 && !r.Replace)
        return false;
    if (existing > 0)
        SQLExec(db, QStringLiteral("DELETE FROM RESOURCE_SHIFT WHERE ID = ?"), {existing});
    if (r.Shift > 0 && id == r.Resource)
        SQLExec(db,
                QStringLiteral("UPDATE RESOURCE_SHIFT SET SHIFT_DATE = ?, SHIFT_STARTTIME = ?, SHIFT_ENDTIME "
                               "= ?, DAY_OFF = ? WHERE ID = ? AND RESOURCE_ID = ?"),
                {ADay, r.Start, r.End, BoolToYN(r.DayOff), r.Shift, id});
    else
        SQLExec(db,
                QStringLiteral("INSERT INTO RESOURCE_SHIFT (ID, LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, "
                               "SHIFT_DATE, SHIFT_STARTTIME, SHIFT_ENDTIME, DAY_OFF) VALUES (?, ?, ?, ?, ?, ?, "
                               "?, ?)"),
                {KalmoraServerSecuritySequences::NextTableID(db, QStringLiteral("RESOURCE_SHIFT")), location, id, AType,
                 ADay, r.Start, r.End, BoolToYN(r.DayOff)});
    return true;
}

// Named parameters ShiftID (-1: new), ResourceID, ShiftStartDate,
// ShiftEndDate, StartTime, EndTime (-1: none), DayOff, ReplaceExisting,
// ApplyToOtherLocations. One shift per date of the range (and per twin at
// the other locations when asked); a date that already has a shift is
// refused unless it is to be replaced. Answers the refused dates.
TSOAReply SetResourceShift(TKalmoraServer &server, TCall &call)
{
    const QList<TSOAFieldInfo> fields = Fields(Schedule, QStringLiteral("SetResourceShift"));
    TSOAReply reply;
    if (call.DefinitionsOnly()) {
        server.Run([&](QSqlDatabase &db) {
            reply.ResultStream = server.QueryStream(db, QStringLiteral("SELECT NULL WHERE 0"), {}, fields, true);
        });
        return reply;
    }
    CheckParams(call, {QStringLiteral("ShiftID"), QStringLiteral("ResourceID"), QStringLiteral("ShiftStartDate"),
                       QStringLiteral("ShiftEndDate"), QStringLiteral("StartTime"), QStringLiteral("EndTime"),
                       QStringLiteral("DayOff"), QStringLiteral("ReplaceExisting"),
                       QStringLiteral("ApplyToOtherLocations")});
    const TShiftRequest request = ReadShiftRequest(call);
    CheckShiftOffices(server, call.Session, request.Resource, request.OtherLocations);
    if (!request.First.isValid())
        throw Exception(QStringLiteral("The shift has no date."));
    QStringList failed;
    QSet<int> locations;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery r = SQLExec(db, QStringLiteral("SELECT LOCATION_ID, RESOURCE_TYPE FROM RESOURCE WHERE ID = ?"),
                              {request.Resource});
        if (!r.next())
            throw Exception(QStringLiteral("The resource does not exist."));
        const TServerRow row(r);
        const QString type = row.Str(QStringLiteral("RESOURCE_TYPE"));
        QList<QPair<int, int>> targets{qMakePair(request.Resource, row.Int(QStringLiteral("LOCATION_ID")))};
        if (request.OtherLocations)
            targets += ProviderTwins(db, request.Resource);
        InTransaction(db, [&] {
            for (QDate d = request.First; d <= request.Last; d = d.addDays(1)) {
                const QString day = d.toString(Qt::ISODate);
                for (const QPair<int, int> &target : targets) {
                    if (WriteShift(db, request, type, target, day))
                        locations.insert(target.second);
                    else if (!failed.contains(day))
                        failed << day;
                }
            }
        });
        QStringList rows;
        QVariantList binds;
        for (const QString &day : failed) {
            rows << QStringLiteral("SELECT ?");
            binds << day;
        }
        reply.ResultStream = server.QueryStream(
            db, rows.isEmpty() ? QStringLiteral("SELECT NULL WHERE 0") : rows.join(QStringLiteral(" UNION ALL ")), binds,
            fields, false);
    });
    for (const int location : locations)
        PublishScheduleUpdate(server, location, call.Session);
    return reply;
}

QList<int> IdList(const QVariant &AValue)
{
    QList<int> ids;
    for (const QString &part : VarToStr(AValue).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const int id = part.trimmed().toInt(); id > 0 && !ids.contains(id))
            ids << id;
    return ids;
}

// A comma list of shifts: how many live appointments their resources have
// on their dates; cancelled and rebooked ones are not booked time.
TSOAReply CheckShifts(TKalmoraServer &server, TCall &call)
{
    int booked = 0;
    server.Run([&](QSqlDatabase &db) {
        for (const int id : IdList(call.Arg(0)))
            booked += SQLScalar(db,
                                QStringLiteral("SELECT COUNT(*) FROM RESOURCE_SHIFT S JOIN APPOINTMENT A ON "
                                               "A.APPOINTMENT_DATE = S.SHIFT_DATE AND (A.RESOURCE_ID = S.RESOURCE_ID OR "
                                               "A.ROOM_RESOURCEID = S.RESOURCE_ID OR A.EQUIPMENT_RESOURCEID = "
                                               "S.RESOURCE_ID) WHERE S.ID = ? AND COALESCE(A.DELETED, 'N') <> 'Y' AND "
                                               "COALESCE(A.STATUS, '') NOT IN %1")
                                    .arg(ScheduleFreeingStatusesSql()),
                                {id})
                          .toInt();
    });
    return Value(booked);
}

// Arguments: the resource, a comma list of its shifts and "Y" to delete the
// shifts of the same dates of its twins at the other locations too.
TSOAReply DeleteShifts(TKalmoraServer &server, TCall &call)
{
    const int resource = VarToInt(call.Arg(0));
    const QList<int> ids = IdList(call.Arg(1));
    const bool others = VarToStr(call.Arg(2)) == QLatin1String("Y");
    CheckShiftOffices(server, call.Session, resource, others);
    QSet<int> locations;
    server.Run([&](QSqlDatabase &db) {
        const QList<QPair<int, int>> twins = others ? ProviderTwins(db, resource) : QList<QPair<int, int>>();
        db.transaction();
        for (const int id : ids) {
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("SELECT SHIFT_DATE, LOCATION_ID FROM RESOURCE_SHIFT WHERE ID = ? AND "
                                                 "RESOURCE_ID = ?"),
                                  {id, resource});
            if (!q.next())
                continue;
            const TServerRow row(q);
            const QVariant date = row[QStringLiteral("SHIFT_DATE")];
            locations.insert(row.Int(QStringLiteral("LOCATION_ID")));
            SQLExec(db, QStringLiteral("DELETE FROM RESOURCE_SHIFT WHERE ID = ?"), {id});
            for (const auto &[twin, location] : twins) {
                SQLExec(db, QStringLiteral("DELETE FROM RESOURCE_SHIFT WHERE RESOURCE_ID = ? AND SHIFT_DATE = ?"),
                        {twin, date});
                locations.insert(location);
            }
        }
        CommitTransaction(db);
    });
    for (const int location : locations)
        PublishScheduleUpdate(server, location, call.Session);
    return Value(QVariant());
}

// The number of locations: two or more and a deletion may reach others.
TSOAReply CheckLocations(TKalmoraServer &server, TCall &)
{
    return Value(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS WHERE COALESCE(DELETED, 'N') <> 'Y'")).toInt());
}

void CreateResourcesSchema(TKalmoraServer &server)
{
    server.EnsureColumn(QStringLiteral("RESOURCE"), QStringLiteral("DELETED"), QStringLiteral("VARCHAR(1)"));
    server.EnsureColumn(QStringLiteral("RESOURCE"), QStringLiteral("DELETE_STAMP"), QStringLiteral("DATETIME"));
    server.EnsureColumn(QStringLiteral("RESOURCE"), QStringLiteral("DELETED_BY"), QStringLiteral("INTEGER"));
    // Settings the book's settings dialog writes under one name and the
    // program reads under another, in the same row: one value, kept alike
    // whichever name is written.
    static const struct
    {
        const char *Table, *Written, *Read;
    } twins[] = {{"KALMORA", "SCHEDULE_BOOK_UNAVAILABLETIMES", "ALLOW_BOOK_UNAVAILABLETIMES"},
                 {"USER_SETTINGS", "SCHEDULE_SHOW_TREATMENTLOCATION", "SCHEDULE_SHOWTREATMENTLOCATION"}};
    server.Run([](QSqlDatabase &db) {
        for (const auto &t : twins) {
            const QString table = QLatin1String(t.Table), written = QLatin1String(t.Written),
                          read = QLatin1String(t.Read);
            const QStringList columns = TKalmoraServer::TableColumns(db, table);
            if (!columns.contains(written) || !columns.contains(read))
                continue;
            const QString key = table == QLatin1String("KALMORA") ? QStringLiteral("ID") : QStringLiteral("USERID");
            for (const auto &[from, to] : {std::pair{written, read}, std::pair{read, written}}) {
                SQLExec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_%2 AFTER UPDATE OF %2 ON %1 WHEN NEW.%3 IS "
                                           "NOT NEW.%2 BEGIN UPDATE %1 SET %3 = NEW.%2 WHERE %4 = NEW.%4; END")
                                .arg(table, from, to, key));
                SQLExec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_NEW_%2 AFTER INSERT ON %1 WHEN NEW.%3 IS "
                                           "NULL AND NEW.%2 IS NOT NULL BEGIN UPDATE %1 SET %3 = NEW.%2 WHERE %4 = "
                                           "NEW.%4; END")
                                .arg(table, from, to, key));
            }
        }
        // The settings dialog keeps one default resource of three kinds (a
        // resource, or all of a kind: -1, -2, -3); the book opens on the
        // user's SCHEDULE_RESOURCEID, which follows whichever is chosen.
        const QStringList user = TKalmoraServer::TableColumns(db, QStringLiteral("USER_SETTINGS"));
        if (user.contains(QLatin1String("SCHEDULE_RESOURCEID")) && user.contains(QLatin1String("SCHEDULE_DEFAULTPROVIDERID"))
            && user.contains(QLatin1String("SCHEDULE_DEFAULTROOMID"))
            && user.contains(QLatin1String("SCHEDULE_DEFAULTEQUIPMENTID"))) {
            const QString chosen = QStringLiteral(
                "COALESCE(NULLIF(CAST(NEW.SCHEDULE_DEFAULTPROVIDERID AS INTEGER), 0), "
                "NULLIF(CAST(NEW.SCHEDULE_DEFAULTROOMID AS INTEGER), 0), NULLIF(CAST(NEW.SCHEDULE_DEFAULTEQUIPMENTID AS "
                "INTEGER), 0))");
            for (const QString &event : {QStringLiteral("UPDATE OF SCHEDULE_DEFAULTPROVIDERID, SCHEDULE_DEFAULTROOMID, "
                                                        "SCHEDULE_DEFAULTEQUIPMENTID"),
                                         QStringLiteral("INSERT")})
                SQLExec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS USER_SETTINGS_DEFAULTRESOURCE_%1 AFTER %2 ON "
                                           "USER_SETTINGS WHEN %3 IS NOT NULL BEGIN UPDATE USER_SETTINGS SET "
                                           "SCHEDULE_RESOURCEID = %3 WHERE USERID = NEW.USERID; END")
                                .arg(event.section(u' ', 0, 0), event, chosen));
        }
    });
}

void RegisterResources(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Schedule, "RESOURCE", ResourceList, SessionRead("the resources every booking screen shows")},
        {Schedule, "RESOURCE_SCHEDULE", ResourceSchedule, ReadRight({KalmoraScreens::ScheduledEquipment, KalmoraScreens::ResourceDetail})},
        {Schedule, "CheckDuplicatedResourcesByDescription", DuplicatesByDescription, ReadRight({KalmoraScreens::ScheduledEquipment, KalmoraScreens::ResourceDetail})},
        {Schedule, "CheckDuplicatedResourcesByProvider", DuplicatesByProvider, ReadRight({KalmoraScreens::ScheduledEquipment, KalmoraScreens::ResourceDetail})},
        // The order is the ordering right's alone: the lists offer it with
        // that right, and it changes nothing of a resource but its place.
        // Each handler asks it at the office of the list it orders.
        {Schedule, "ChangeResourceOrder", ChangeResourceOrder,
         WriteRight({OrderRight}, KalmoraRightBits::Access).AtRecordsOffice()},
        {Schedule, "SortResource", SortResource, WriteRight({OrderRight}, KalmoraRightBits::Access).AtRecordsOffice()},
        {Schedule, "COPY_RESOURCESCHEDULE", CopyResourceSchedule,
         WriteRight({KalmoraScreens::ResourceDetail}, KalmoraRightBits::Edit).And(WriteRight({CopyScheduleRight}, KalmoraRightBits::Access))},
        {Schedule, "SetResourceShift", SetResourceShift,
         TableWrite(QStringLiteral("RESOURCE_SHIFT"), KalmoraRightBits::Edit).AtRecordsOffice()},
        {Schedule, "CheckShifts", CheckShifts, ReadRight({KalmoraScreens::ScheduledEquipment, KalmoraScreens::ResourceDetail})},
        {Schedule, "DeleteShifts", DeleteShifts,
         TableWrite(QStringLiteral("RESOURCE_SHIFT"), KalmoraRightBits::Edit).AtRecordsOffice()},
        {QLatin1String(KalmoraServiceNames::Contact), "CheckLocations", CheckLocations, ReadRight({KalmoraScreens::ScheduledEquipment, KalmoraScreens::ResourceDetail})},
        {QLatin1String(KalmoraServiceNames::Lookup), "ResourcesByType", ResourcesByType,
         SessionRead("the resources of a kind a list picks from")},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {QLatin1String(KalmoraServiceNames::Housekeeping), "ArchiveResources", ArchiveResources,
         TableWrite(QStringLiteral("RESOURCE"), KalmoraRightBits::Delete).AtRecordsOffice()},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Schedule, QStringLiteral("COPY_RESOURCESCHEDULE"),
                            KalmoraServerArguments::Declared({"Resource=id!", "-"}));
    server.DeclareArguments(Schedule, QStringLiteral("ChangeResourceOrder"),
                            KalmoraServerArguments::Declared({"First=id", "Second=id"}));
    server.DeclareArguments(Schedule, QStringLiteral("DeleteShifts"),
                            KalmoraServerArguments::Declared({"Resource=id!", "Shifts=ids", "-"}));
    server.DeclareArguments(Schedule, QStringLiteral("SetResourceShift"),
                            KalmoraServerArguments::Declared({"ShiftID=id", "ResourceID=id!@RESOURCE", "ShiftStartDate=date",
                                                              "ShiftEndDate=date", "StartTime=integer", "EndTime=integer"}));
    server.DeclareArguments(Schedule, QStringLiteral("SortResource"),
                            KalmoraServerArguments::Declared({"-", "Location=id"}));
    server.DeclareArguments(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveResources"),
                            KalmoraServerArguments::Declared({"Resources=ids"}));
}

// The book's demo resources, hours, shifts and colours come with the
// schedule's demo; the settings dialog's exception grid gets its row here.
void LoadResourcesDemo(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TIMESHEET_EXCEPTION")).toInt() == 0)
        server.Exec(QStringLiteral("INSERT INTO TIMESHEET_EXCEPTION (DURATION, BILL_DURATION, DELETED) VALUES (8, 15, "
                                   "'N')"));
}

const TKalmoraServerAreaRegistrar Registrar({"Resources", CreateResourcesSchema, RegisterResources, LoadResourcesDemo});

} // namespace KalmoraServerResourcesLocal
