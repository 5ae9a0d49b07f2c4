// The appointment book on the development server: each location's book
// settings, the resource columns of a day or week (weekly hours, a special
// shift of the date in their place, the day's scheduling note), the
// appointments in the order the book places them, the next working date,
// the resource selector's list, the colour schemes and the incident lines of
// a client. Demo data: two offices with providers, a room, equipment and a
// group, and a busy current week.
#include "Schedule/KalmoraServer.Schedule.h"

#include "DateUtils.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServerArea.h"
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <tuple>

namespace KalmoraServerScheduleLocal {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::Value;
using KalmoraServerAreaHelpers::ValueAndRows;
using KalmoraServerAreaHelpers::FieldRows;

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString UpdateTopic = QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE");

// Dates arrive as dates, date-times, day numbers or ISO text.
QDate ArgDate(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QDate();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    case QMetaType::QString: {
        const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
        if (d.isValid())
            return d;
        break;
    }
    default:
        break;
    }
    bool ok = false;
    const double n = v.toDouble(&ok);
    return ok && n > 0 ? DayNumberToDate(n) : QDate();
}

TSOAFieldInfo Field(const QString &AName, TFieldType AType, int ASize = 0)
{
    TSOAFieldInfo f;
    f.Name = AName;
    f.DataType = AType;
    f.Size = ASize;
    return f;
}

// The result fields the catalogue declares for a function, as this area
// streams them (no origins: the rows are worked out here).
QList<TSOAFieldInfo> DeclaredFields(const QString &AService, const QString &AFunc)
{
    QList<TSOAFieldInfo> fields;
    for (const TCatalogueFunction &fn : ServerCataloguePlan().Functions)
        if (fn.Service.compare(AService, Qt::CaseInsensitive) == 0 && fn.Func.compare(AFunc, Qt::CaseInsensitive) == 0) {
            fields = fn.Fields;
            break;
        }
    for (TSOAFieldInfo &f : fields)
        f.Origin.clear();
    return fields;
}

// Resource type letter of an "all of a type" selector value (-1 .. -4).
QString TypeOfAll(int AResourceID)
{
    switch (AResourceID) {
    case -1: return QStringLiteral("P");
    case -2: return QStringLiteral("R");
    case -3: return QStringLiteral("E");
    case -4: return QStringLiteral("G");
    default: return QString();
    }
}

int TypeNumber(const QString &ALetter)
{
    static const QString letters = QStringLiteral("PREG");
    return ALetter.size() == 1 ? int(letters.indexOf(ALetter.at(0))) : -1;
}

struct TResource
{
    int ID = 0;
    QString Type;
    int LocationID = 0;
    QString LocationName;
    int ProviderID = 0;
    QString Description;
    int GroupID = 0;
    int Order = 0; // position in the book's column order within a day
    bool Suspended = false; // marked temporarily unavailable on its record
};

// A resource working on a date: one column of the book.
struct TColumn
{
    const TResource *Resource = nullptr;
    QDate Date;
    int StartTime = 0;
    int EndTime = 0;
    int NoteID = 0;
    QString Note;
};

// The resources a selector value shows, in column order: by location name,
// then ordinal and ID. Location below 1: all locations (AOffices: of those
// offices only, BookOffices).
std::vector<TResource> SelectedResources(QSqlDatabase &db, int ALocationID, int AResourceID, const QString &AType,
                                         const QList<int> &AOffices = {})
{
    QString sql = QStringLiteral(
        "SELECT R.ID, R.RESOURCE_TYPE, R.LOCATION_ID, L.COMPANY_NAME, R.PROVIDER_ID, R.DESCRIPTION, "
        "COALESCE(R.GROUP_ID, 0) AS GROUP_ID, %1 AS SUSPENDED FROM RESOURCE R JOIN LOCATIONS L ON L.ID = "
        "R.LOCATION_ID WHERE 1 = 1");
    const QStringList columns = TKalmoraServer::TableColumns(db, QStringLiteral("RESOURCE"));
    sql = sql.arg(columns.contains(QLatin1String("TEMPORARILY_SUSPEND")) ? QStringLiteral("R.TEMPORARILY_SUSPEND")
                                                                          : QStringLiteral("NULL"));
    QVariantList binds;
    if (columns.contains(QLatin1String("DELETED")))
        sql += QStringLiteral(" AND COALESCE(R.DELETED, 'N') <> 'Y'");
    if (ALocationID > 0) {
        sql += QStringLiteral(" AND R.LOCATION_ID = ?");
        binds << ALocationID;
    } else if (!AOffices.isEmpty()) {
        sql += QStringLiteral(" AND ") + KalmoraServerAreaHelpers::OfficeCondition(QStringLiteral("R.LOCATION_ID"), AOffices);
    }
    const QString type = AResourceID < 0 ? TypeOfAll(AResourceID) : AType;
    if (AResourceID > 0) {
        sql += QStringLiteral(" AND R.ID = ?");
        binds << AResourceID;
    } else if (!type.isEmpty()) {
        sql += QStringLiteral(" AND R.RESOURCE_TYPE = ?");
        binds << type;
    }
    sql += QStringLiteral(" ORDER BY L.COMPANY_NAME, L.ID, COALESCE(R.ORDINAL, 0), R.ID");
    std::vector<TResource> result;
    QSqlQuery q = SQLExec(db, sql, binds);
    const TServerRow row(q);
    while (q.next()) {
        TResource r;
        r.ID = row.Int(QStringLiteral("ID"));
        r.Type = row.Str(QStringLiteral("RESOURCE_TYPE"));
        r.LocationID = row.Int(QStringLiteral("LOCATION_ID"));
        r.LocationName = row.Str(QStringLiteral("COMPANY_NAME"));
        r.ProviderID = row.Int(QStringLiteral("PROVIDER_ID"));
        r.Description = row.Str(QStringLiteral("DESCRIPTION"));
        r.GroupID = row.Int(QStringLiteral("GROUP_ID"));
        r.Suspended = KalmoraServerAreaHelpers::IsYes(row.Value(QStringLiteral("SUSPENDED")));
        r.Order = int(result.size());
        result.push_back(r);
    }
    return result;
}

// Weekly hours (start, end) by resource and week day (0 Sunday .. 6 Saturday).
using TWeeklyHours = QHash<QPair<int, int>, QPair<int, int>>;
TWeeklyHours WeeklyHours(QSqlDatabase &db, const QHash<int, const TResource *> &AByID)
{
    TWeeklyHours weekly;
    QSqlQuery w = SQLExec(db, QStringLiteral("SELECT RESOURCE_ID, WEEK, START_TIME, END_TIME FROM RESOURCE_SCHEDULE"));
    const TServerRow hours(w);
    while (w.next()) {
        const int resource = hours.Int(QStringLiteral("RESOURCE_ID"));
        if (AByID.contains(resource))
            weekly.insert({resource, hours.Int(QStringLiteral("WEEK"))},
                          {hours.Int(QStringLiteral("START_TIME")), hours.Int(QStringLiteral("END_TIME"))});
    }
    return weekly;
}

struct TShift
{
    int Start, End;
    bool DayOff;
};

// Special shifts of the range by resource and day (ISO date).
QHash<QPair<int, QString>, TShift> Shifts(QSqlDatabase &db, const QDate &AStart, const QDate &AEnd)
{
    QHash<QPair<int, QString>, TShift> shifts;
    QSqlQuery s = SQLExec(db,
                          QStringLiteral("SELECT RESOURCE_ID, SHIFT_DATE, SHIFT_STARTTIME, SHIFT_ENDTIME, DAY_OFF FROM "
                                         "RESOURCE_SHIFT WHERE SHIFT_DATE >= ? AND SHIFT_DATE <= ?"),
                          {IsoDateText(AStart), IsoDateText(AEnd)});
    const TServerRow shift(s);
    while (s.next())
        shifts.insert({shift.Int(QStringLiteral("RESOURCE_ID")), shift.Str(QStringLiteral("SHIFT_DATE")).left(10)},
                      {shift.Int(QStringLiteral("SHIFT_STARTTIME")), shift.Int(QStringLiteral("SHIFT_ENDTIME")),
                       shift.Flag(QStringLiteral("DAY_OFF"))});
    return shifts;
}

// The scheduling notes of the range (ID, text): a resource's by resource and
// day; a note of the office's day (no resource) by location and day, for
// every column of that day.
struct TScheduleNotes
{
    QHash<QPair<int, QString>, QPair<int, QString>> OfResource, OfLocation;

    QPair<int, QString> Of(const TResource &AResource, const QString &ADay) const
    {
        const QPair<int, QString> none{0, QString()};
        return OfResource.value({AResource.ID, ADay}, OfLocation.value({AResource.LocationID, ADay}, none));
    }
};

TScheduleNotes ScheduleNotes(QSqlDatabase &db, const QDate &AStart, const QDate &AEnd)
{
    TScheduleNotes notes;
    QSqlQuery n = SQLExec(db,
                          QStringLiteral("SELECT RESOURCE_ID, NOTE_DATE, ID, NOTES, LOCATION_ID FROM SCHEDULING_NOTE "
                                         "WHERE NOTE_DATE >= ? AND NOTE_DATE <= ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                          {IsoDateText(AStart), IsoDateText(AEnd)});
    const TServerRow note(n);
    while (n.next()) {
        const int resource = note.Int(QStringLiteral("RESOURCE_ID"));
        const QString day = note.Str(QStringLiteral("NOTE_DATE")).left(10);
        const QPair<int, QString> text{note.Int(QStringLiteral("ID")), note.Str(QStringLiteral("NOTES"))};
        if (resource > 0)
            notes.OfResource.insert({resource, day}, text);
        else
            notes.OfLocation.insert({note.Int(QStringLiteral("LOCATION_ID")), day}, text);
    }
    return notes;
}

// The columns of the dates from AStart to AEnd: a resource works on a date
// by its weekly hours of that week day, unless a special shift of the date
// takes their place (or makes it a day off).
std::vector<TColumn> ScheduledColumns(QSqlDatabase &db, const std::vector<TResource> &AResources, const QDate &AStart,
                                      const QDate &AEnd)
{
    std::vector<TColumn> result;
    if (AResources.empty() || !AStart.isValid() || !AEnd.isValid() || AEnd < AStart)
        return result;
    QHash<int, const TResource *> byID;
    for (const TResource &r : AResources)
        byID.insert(r.ID, &r);
    const TWeeklyHours weekly = WeeklyHours(db, byID);
    const QHash<QPair<int, QString>, TShift> shifts = Shifts(db, AStart, AEnd);
    const TScheduleNotes notes = ScheduleNotes(db, AStart, AEnd);

    for (QDate d = AStart; d <= AEnd; d = d.addDays(1)) {
        const QString day = IsoDateText(d);
        const int week = d.dayOfWeek() % 7;
        for (const TResource &r : AResources) {
            TColumn c;
            c.Resource = &r;
            c.Date = d;
            const auto shift = shifts.constFind({r.ID, day});
            if (shift != shifts.constEnd()) {
                if (shift->DayOff)
                    continue;
                c.StartTime = shift->Start;
                c.EndTime = shift->End;
            } else {
                const auto hours = weekly.constFind({r.ID, week});
                if (hours == weekly.constEnd())
                    continue;
                c.StartTime = hours->first;
                c.EndTime = hours->second;
            }
            const QPair<int, QString> note = notes.Of(r, day);
            if (note.first > 0) {
                c.NoteID = note.first;
                c.Note = note.second;
            }
            result.push_back(c);
        }
    }
    return result;
}

// The offices the book shows for all locations (a location below 1): those
// where the caller may open the book, whatever the screen sent; none for one
// location.
QList<int> BookOffices(TKalmoraServer &server, const TKalmoraServer::TCall &call, int ALocationID)
{
    if (ALocationID > 0)
        return {};
    const QList<int> offices = server.OfficesWithRight(call.Session, {KalmoraScreens::Schedule});
    return offices.isEmpty() ? QList<int>{-1} : offices;
}

// Arguments: location (-1 all), resource selector value, first and last
// date, resource type letter.
TSOAReply GetScheduledResources(TKalmoraServer &server, TCall &call)
{
    const int location = VarToInt(call.Arg(0));
    const int resource = VarToInt(call.Arg(1));
    const QDate start = ArgDate(call.Arg(2));
    const QDate end = ArgDate(call.Arg(3));
    const QString type = VarToStr(call.Arg(4));
    const QList<TSOAFieldInfo> fields = DeclaredFields(Schedule, QStringLiteral("GetScheduledResources"));
    TSOADataStreamWriter w(fields);
    const QList<int> offices = BookOffices(server, call, location);
    if (!call.DefinitionsOnly())
        server.Run([&](QSqlDatabase &db) {
            const std::vector<TResource> resources = SelectedResources(db, location, resource, type, offices);
            for (const TColumn &c : ScheduledColumns(db, resources, start, end)) {
                const TResource &r = *c.Resource;
                const bool group = r.Type == QLatin1String("G");
                const QHash<QString, QVariant> row{
                    {QStringLiteral("RESOURCE_ID"), r.ID},
                    {QStringLiteral("PROVIDER_ID"), r.ProviderID > 0 ? QVariant(r.ProviderID) : QVariant()},
                    {QStringLiteral("RESOURCE_DATE"), c.Date},
                    {QStringLiteral("WEEK"), c.Date.dayOfWeek() % 7},
                    {QStringLiteral("DESCRIPTION"), r.Description},
                    {QStringLiteral("START_TIME"), c.StartTime},
                    {QStringLiteral("END_TIME"), c.EndTime},
                    {QStringLiteral("LOCATION_ID"), r.LocationID},
                    {QStringLiteral("LOCATION_NAME"), r.LocationName},
                    {QStringLiteral("ORDINAL"), r.Order},
                    {QStringLiteral("SCHEDULINGNOTE_ID"), c.NoteID > 0 ? QVariant(c.NoteID) : QVariant()},
                    {QStringLiteral("SCHEDULINGNOTE"), c.Note},
                    {QStringLiteral("GROUP_NAME"), group ? QVariant(r.Description) : QVariant()},
                    {QStringLiteral("GROUP_ID"), group ? r.GroupID : 0}};
                QVariantList values;
                for (const TSOAFieldInfo &f : fields)
                    values << row.value(f.Name);
                w.AddRow(values);
            }
        });
    return ValueAndRows(QVariant(), w.Finish());
}

// The fields the book reads from an appointment row: the declared ones and
// the messaging, web and teletherapy flags the appointment record also reads.
const QList<TSOAFieldInfo> &AppointmentFields()
{
    static const QList<TSOAFieldInfo> fields = [] {
        QList<TSOAFieldInfo> f = DeclaredFields(Schedule, QStringLiteral("GetAppointments"));
        const QList<TSOAFieldInfo> extra{Field(QStringLiteral("WC"), ftString, 1),
                                         Field(QStringLiteral("WEB_BYCLIENT"), ftString, 1),
                                         Field(QStringLiteral("TELEHEALTH"), ftString, 1),
                                         Field(QStringLiteral("TELEHEALTH_URL"), ftString, 1024)};
        for (const TSOAFieldInfo &e : extra) {
            bool present = false;
            for (const TSOAFieldInfo &i : f)
                present = present || i.Name == e.Name;
            if (!present)
                f << e;
        }
        return f;
    }();
    return fields;
}

// The appointments of the range (of one location above 0) with their
// client's names and e-mails, office name, messaging ids, web request and
// the client's last appointment date.
QSqlQuery BookAppointments(QSqlDatabase &db, int ALocation, const QDate &AStart, const QDate &AEnd,
                           const QList<int> &AOffices)
{
    QString sql = QStringLiteral(
        "SELECT A.*, C.FIRST_NAME AS C_FIRST, C.LAST_NAME AS C_LAST, C.DISPLAY_NAME AS C_DISPLAY, C.CONTACT_TYPE AS "
        "C_TYPE, C.HOME_EMAIL AS "
        "C_HOME_EMAIL, C.WORK_EMAIL AS C_WORK_EMAIL, L.COMPANY_NAME AS L_NAME, F.LAST_DATE AS C_LAST_DATE, "
        // the client's and the provider's IDs at the messaging service, and the web request it came from
        "C.WC_ID, CASE WHEN C.WC_ID > 0 THEN 'Y' ELSE 'N' END AS WC, PC.WC_ID AS PROVIDER_WCID, PC.FIRST_NAME AS "
        "PROVIDER_FIRSTNAME, PC.LAST_NAME AS PROVIDER_LASTNAME, WR.WEB_ID, %1 AS FEETYPE_COLOR "
        "FROM APPOINTMENT A LEFT JOIN CONTACT C ON C.ID = A.CLIENT_ID LEFT JOIN RESOURCE RP ON RP.ID = "
        "A.RESOURCE_ID LEFT JOIN CONTACT PC ON PC.ID = RP.PROVIDER_ID LEFT JOIN (SELECT APPOINTMENT_ID, MAX(ID) AS "
        "WEB_ID FROM WEB_APPOINTMENT_REQUEST WHERE APPOINTMENT_ID > 0 GROUP BY APPOINTMENT_ID) WR ON "
        "WR.APPOINTMENT_ID = A.ID LEFT JOIN LOCATIONS L ON L.ID = "
        // each client's last appointment, worked out once and not per row
        "A.LOCATION_ID LEFT JOIN (SELECT CLIENT_ID, MAX(APPOINTMENT_DATE) AS LAST_DATE FROM APPOINTMENT WHERE "
        "CLIENT_ID IS NOT NULL AND COALESCE(DELETED, 'N') <> 'Y' GROUP BY CLIENT_ID) F ON F.CLIENT_ID = A.CLIENT_ID "
        "WHERE COALESCE(A.DELETED, 'N') <> 'Y' AND A.APPOINTMENT_DATE >= ? AND A.APPOINTMENT_DATE <= ?");
    // A practice that lets the fee type's colour override the incident's
    // shows an appointment whose fee's type has a colour in that colour.
    const bool feeTypeColor = KalmoraServerAreaHelpers::PracticeFlag(db, "SCHEDULE_USE_FEETYPECOLOR") &&
                              TKalmoraServer::TableColumns(db, QStringLiteral("FEE")).contains(QLatin1String("FEE_TYPEID")) &&
                              TKalmoraServer::TableColumns(db, QStringLiteral("FEE_TYPE")).contains(QLatin1String("COLOR"));
    sql = sql.arg(feeTypeColor ? QStringLiteral("CASE WHEN A.STATUS <> 'B' THEN (SELECT FT.COLOR FROM FEE FF JOIN FEE_TYPE "
                                                "FT ON FT.ID = FF.FEE_TYPEID WHERE FF.ID = A.FEE_ID) END")
                               : QStringLiteral("NULL"));
    QVariantList binds{IsoDateText(AStart), IsoDateText(AEnd)};
    if (ALocation > 0) {
        sql += QStringLiteral(" AND A.LOCATION_ID = ?");
        binds << ALocation;
    } else if (!AOffices.isEmpty()) {
        sql += QStringLiteral(" AND ") + KalmoraServerAreaHelpers::OfficeCondition(QStringLiteral("A.LOCATION_ID"), AOffices);
    }
    return SQLExec(db, sql, binds);
}

// What an answer field of the book holds: the column of its own name, or a
// value worked out for the row and its resource column.
enum class TBookValue
{
    Stored,
    ResourceID,
    Description,
    EndTime,
    GroupID,
    GroupName,
    ResourceName,
    ProviderID,
    ProviderResourceID,
    FirstName,
    ContactType,
    HomeEmail,
    WorkEmail,
    LocationName,
    FutureAppointments,
    AppointmentDate,
    Color
};

// Each answer field's kind, worked out once and not per row.
std::vector<TBookValue> BookValueKinds(const QList<TSOAFieldInfo> &AFields)
{
    static const QHash<QString, TBookValue> computed{
        {QStringLiteral("RESOURCE_ID"), TBookValue::ResourceID},
        {QStringLiteral("DESCRIPTION"), TBookValue::Description},
        {QStringLiteral("END_TIME"), TBookValue::EndTime},
        {QStringLiteral("GROUP_ID"), TBookValue::GroupID},
        {QStringLiteral("GROUP_NAME"), TBookValue::GroupName},
        {QStringLiteral("RESOURCE_NAME"), TBookValue::ResourceName},
        {QStringLiteral("PROVIDER_ID"), TBookValue::ProviderID},
        {QStringLiteral("PROVIDER_RESOURCEID"), TBookValue::ProviderResourceID},
        {QStringLiteral("FIRST_NAME"), TBookValue::FirstName},
        {QStringLiteral("CONTACT_TYPE"), TBookValue::ContactType},
        {QStringLiteral("HOME_EMAIL"), TBookValue::HomeEmail},
        {QStringLiteral("WORK_EMAIL"), TBookValue::WorkEmail},
        {QStringLiteral("LOCATION_NAME"), TBookValue::LocationName},
        {QStringLiteral("FUTURE_APPOINTMENTS"), TBookValue::FutureAppointments},
        {QStringLiteral("APPOINTMENT_DATE"), TBookValue::AppointmentDate},
        {QStringLiteral("COLOR"), TBookValue::Color}};
    std::vector<TBookValue> kinds;
    kinds.reserve(size_t(AFields.size()));
    for (const TSOAFieldInfo &f : AFields)
        kinds.push_back(computed.value(f.Name, TBookValue::Stored));
    return kinds;
}

// The statement's columns the book reads, found by name once per answer
// (the book reads thousands of rows); Source holds each answer field's own
// column, -1 where the statement has none.
struct TBookColumns
{
    TBookColumns(const QSqlRecord &ARecord, const QList<TSOAFieldInfo> &AFields)
    {
        const auto at = [&](const char *AName) { return ARecord.indexOf(QLatin1String(AName)); };
        Resource = at("RESOURCE_ID");
        Room = at("ROOM_RESOURCEID");
        Equipment = at("EQUIPMENT_RESOURCEID");
        Date = at("APPOINTMENT_DATE");
        Start = at("START_TIME");
        Duration = at("DURATION");
        Status = at("STATUS");
        Description = at("DESCRIPTION");
        Client = at("CLIENT_ID");
        First = at("C_FIRST");
        Last = at("C_LAST");
        Type = at("C_TYPE");
        LocationName = at("L_NAME");
        Display = at("C_DISPLAY");
        ID = at("ID");
        HomeEmail = at("C_HOME_EMAIL");
        WorkEmail = at("C_WORK_EMAIL");
        LastDate = at("C_LAST_DATE");
        FeeTypeColor = at("FEETYPE_COLOR");
        for (const TSOAFieldInfo &f : AFields)
            Source.push_back(ARecord.indexOf(f.Name));
    }
    int Resource, Room, Equipment, Date, Start, Duration, Status, Description, Client, First, Last, Type,
        LocationName, Display, ID, HomeEmail, WorkEmail, LastDate, FeeTypeColor;
    std::vector<int> Source;
};

// A blocking's or appointment's own description; an appointment without
// one shows its client, "Last, First" or the one name a group or an imported
// record is kept under.
QString BookDescription(const QSqlQuery &q, const TBookColumns &c)
{
    QString description = q.value(c.Description).toString();
    if (!description.isEmpty() || q.value(c.Status).toString() == QLatin1String("B"))
        return description;
    const QString last = q.value(c.Last).toString(), first = q.value(c.First).toString();
    description = first.isEmpty() ? last : last + QStringLiteral(", ") + first;
    return description.isEmpty() ? q.value(c.Display).toString() : description;
}

// One appointment in one of its resource columns.
struct TBookEntry
{
    const QSqlQuery &Query;
    const TBookColumns &Columns;
    const TResource &Resource;
    QString Day;
    QString Description;
};

QVariant BookValue(TBookValue AKind, int AField, const TBookEntry &e)
{
    const QSqlQuery &q = e.Query;
    const TBookColumns &c = e.Columns;
    const TResource &r = e.Resource;
    switch (AKind) {
    case TBookValue::ResourceID:
        return r.ID;
    case TBookValue::Description:
        return e.Description;
    case TBookValue::EndTime:
        return q.value(c.Start).toInt() + q.value(c.Duration).toInt();
    case TBookValue::GroupID:
        return r.Type == QLatin1String("G") ? r.GroupID : 0;
    case TBookValue::GroupName:
        return r.Type == QLatin1String("G") ? QVariant(r.Description) : QVariant();
    case TBookValue::ResourceName:
        return r.Description;
    case TBookValue::ProviderID:
        return r.ProviderID > 0 ? QVariant(r.ProviderID) : QVariant();
    case TBookValue::ProviderResourceID:
        return r.Type == QLatin1String("P") ? QVariant(r.ID) : QVariant();
    case TBookValue::FirstName:
        return q.value(c.First);
    case TBookValue::ContactType:
        return q.value(c.Type);
    case TBookValue::HomeEmail:
        return q.value(c.HomeEmail);
    case TBookValue::WorkEmail:
        return q.value(c.WorkEmail);
    case TBookValue::LocationName:
        return q.value(c.LocationName);
    case TBookValue::FutureAppointments:
        return BoolToYN(q.value(c.Client).toInt() > 0 && q.value(c.LastDate).toString() > e.Day);
    case TBookValue::AppointmentDate:
        return QDate::fromString(e.Day, Qt::ISODate);
    case TBookValue::Color:
        if (c.FeeTypeColor >= 0 && !q.value(c.FeeTypeColor).isNull())
            return q.value(c.FeeTypeColor);
        break;
    case TBookValue::Stored:
        break;
    }
    const int source = c.Source[size_t(AField)];
    return source >= 0 ? q.value(source) : QVariant();
}

// A row of the answer and where the book places it.
// Cancelled by the client or by the therapist.
bool IsCancellation(const QVariant &AStatus)
{
    const QString s = VarToStr(AStatus);
    return s == QLatin1String("X") || s == QLatin1String("T");
}

struct TBookRow
{
    int Column, Start, ID;
    QVariantList Values;
};

// Arguments: location (-1 all), resource selector value, resource type,
// first and last date, the current minute of the day. Rows come in the
// book's column order (date, then resource), each column's by start time;
// an appointment with a room or equipment as well comes once per resource.
TSOAReply GetAppointments(TKalmoraServer &server, TCall &call)
{
    const int location = VarToInt(call.Arg(0));
    const int resource = VarToInt(call.Arg(1));
    const QString type = VarToStr(call.Arg(2));
    const QDate start = ArgDate(call.Arg(3));
    const QDate end = ArgDate(call.Arg(4));
    const QList<TSOAFieldInfo> &fields = AppointmentFields();
    TSOADataStreamWriter w(fields);
    if (call.DefinitionsOnly())
        return ValueAndRows(QVariant(), w.Finish());
    const QList<int> offices = BookOffices(server, call, location);
    server.Run([&](QSqlDatabase &db) {
        const std::vector<TResource> resources = SelectedResources(db, location, resource, type, offices);
        const std::vector<TColumn> columns = ScheduledColumns(db, resources, start, end);
        QHash<QPair<QString, int>, int> columnOrder; // (date, resource) -> position
        for (size_t i = 0; i < columns.size(); ++i)
            columnOrder.insert({IsoDateText(columns[i].Date), columns[i].Resource->ID}, int(i));
        QHash<int, const TResource *> byID;
        for (const TResource &r : resources)
            byID.insert(r.ID, &r);

        // A user who does not show cancellations on screen is sent none.
        const bool cancellations =
            KalmoraServerAreaHelpers::UserSwitchOn(db, call.Session.UserID, "SCHEDULE_SHOW_CANCEL_ON_SCREEN");
        QSqlQuery q = BookAppointments(db, location, start, end, offices);
        const TBookColumns c(q.record(), fields);
        const int status = q.record().indexOf(QStringLiteral("STATUS"));
        // A user who hides the messaging service's icon is sent no client as
        // using it; the client's ID at the service ("WC_ID") still comes.
        const bool wired = KalmoraServerAreaHelpers::UserSwitchOn(db, call.Session.UserID, "SCHEDULE_SHOW_WIREDCLIENT");
        int wc = -1;
        for (int i = 0; i < int(fields.size()); ++i)
            if (fields[i].Name == QLatin1String("WC"))
                wc = i;
        const std::vector<TBookValue> kinds = BookValueKinds(fields);
        std::vector<TBookRow> rows;
        while (q.next()) {
            if (!cancellations && IsCancellation(q.value(status)))
                continue;
            const QString day = q.value(c.Date).toString().left(10);
            const QString description = BookDescription(q, c);
            for (int col : {c.Resource, c.Room, c.Equipment}) {
                const int rid = col >= 0 ? q.value(col).toInt() : 0;
                const auto pos = columnOrder.constFind({day, rid});
                if (rid <= 0 || pos == columnOrder.constEnd())
                    continue;
                const TBookEntry entry{q, c, *byID.value(rid), day, description};
                QVariantList v;
                v.reserve(int(fields.size()));
                for (size_t i = 0; i < kinds.size(); ++i)
                    v << BookValue(kinds[i], int(i), entry);
                if (!wired && wc >= 0)
                    v[wc] = QStringLiteral("N");
                rows.push_back({*pos, q.value(c.Start).toInt(), q.value(c.ID).toInt(), v});
            }
        }
        std::stable_sort(rows.begin(), rows.end(), [](const TBookRow &a, const TBookRow &b) {
            return std::tie(a.Column, a.Start, a.ID) < std::tie(b.Column, b.Start, b.ID);
        });
        for (const TBookRow &r : rows)
            w.AddRow(r.Values);
    });
    return ValueAndRows(QVariant(), w.Finish());
}

// The book settings of one location (parameter LocationID): its hours,
// slot length, appointment e-mail template and working days; no row for a
// location without a book.
TSOAReply LocationSchedule(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::CheckParams(call, {QStringLiteral("LocationID")});
    // All locations (-1) are shown in the hours of the caller's office.
    int location = VarToInt(KalmoraServerAreaHelpers::ParamOrArg(call, QStringLiteral("LocationID"), 0));
    if (location <= 0)
        location = call.Session.LocationID;
    const QList<TSOAFieldInfo> fields = DeclaredFields(Schedule, QStringLiteral("LOCATION_SCHEDULE"));
    QStringList select;
    for (const TSOAFieldInfo &f : fields) {
        const bool ofLocation = f.Name == QLatin1String("COMPANY_NAME") || f.Name == QLatin1String("STREET") ||
                                f.Name == QLatin1String("AREA") || f.Name == QLatin1String("WORK_PHONE");
        select << (ofLocation ? QStringLiteral("L.") : QStringLiteral("S.")) + f.Name;
    }
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        const QStringList locationColumns = TKalmoraServer::TableColumns(db, QStringLiteral("LOCATIONS"));
        for (QString &s : select)
            if (s.startsWith(QLatin1String("L.")) && !locationColumns.contains(s.mid(2)))
                s = QStringLiteral("NULL");
        stream = server.QueryStream(db,
                                    QStringLiteral("SELECT %1 FROM LOCATION_SCHEDULE S JOIN LOCATIONS L ON L.ID = "
                                                   "S.LOCATION_ID WHERE S.LOCATION_ID = ?")
                                        .arg(select.join(QStringLiteral(", "))),
                                    {location}, fields, call.DefinitionsOnly());
    });
    return ValueAndRows(QVariant(), stream);
}

// Arguments: location, resource selector value, the current date and 1 or
// -1. The nearest date after (before) it on which the selection has a
// column, within a year; 0 when there is none.
TSOAReply NextDate(TKalmoraServer &server, TCall &call)
{
    const int location = VarToInt(call.Arg(0));
    const int resource = VarToInt(call.Arg(1));
    const QDate current = ArgDate(call.Arg(2));
    const int step = VarToInt(call.Arg(3)) < 0 ? -1 : 1;
    double answer = 0;
    const QList<int> offices = BookOffices(server, call, location);
    if (current.isValid())
        server.Run([&](QSqlDatabase &db) {
            const std::vector<TResource> resources = SelectedResources(db, location, resource, QString(), offices);
            const QDate first = step > 0 ? current.addDays(1) : current.addDays(-366);
            const QDate last = step > 0 ? current.addDays(366) : current.addDays(-1);
            const std::vector<TColumn> columns = ScheduledColumns(db, resources, first, last);
            if (!columns.empty())
                answer = DateToDayNumber(step > 0 ? columns.front().Date : columns.back().Date);
        });
    return Value(answer);
}

// Arguments: location, a resource type letter ("G" counts as "P") or an
// empty text for all types, "Y" to list suspended resources too, the user.
// A JSON array of the selector's lines: per resource type present, the line
// for all of them (negative id), then each.
TSOAReply Resources(TKalmoraServer &server, TCall &call)
{
    const int location = VarToInt(call.Arg(0));
    QString only = VarToStr(call.Arg(1)).trimmed().toUpper();
    if (only == QLatin1String("G"))
        only = QStringLiteral("P");
    const int onlyType = only.isEmpty() ? -1 : TypeNumber(only);
    const bool withSuspended = KalmoraServerAreaHelpers::IsYes(call.Arg(2));
    static const char *const allNames[4] = {"All Providers", "All Rooms", "All Equipment", "All Groups"};
    // Every office's resources ("All Locations") are those of the offices
    // where the caller's rights hold: another office's column finds nothing.
    const TKalmoraServer::TClientLimits limits = server.ClientLimits(call.Session);
    const QList<int> offices = location <= 0 && limits.ByOffice ? limits.Offices : QList<int>();
    if (location <= 0 && limits.ByOffice && offices.isEmpty())
        return Value(QStringLiteral("[]"));
    QJsonArray answer;
    server.Run([&](QSqlDatabase &db) {
        const std::vector<TResource> resources = SelectedResources(db, location, 0, QString(), offices);
        for (int t = 0; t < 4; ++t) {
            bool first = true;
            if (onlyType >= 0 && t != onlyType)
                continue;
            for (const TResource &r : resources) {
                if (TypeNumber(r.Type) != t || (r.Suspended && !withSuspended))
                    continue;
                if (first) {
                    answer.append(QJsonObject{{QStringLiteral("resourcetype"), t},
                                              {QStringLiteral("description"), QString::fromLatin1(allNames[t])},
                                              {QStringLiteral("id"), -1 - t}});
                    first = false;
                }
                answer.append(QJsonObject{{QStringLiteral("resourcetype"), t},
                                          {QStringLiteral("description"), r.Description},
                                          {QStringLiteral("id"), r.ID}});
            }
        }
    });
    return Value(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}

// The colour schemes of appointments, by name.
TSOAReply AppointmentColors(TKalmoraServer &server, TCall &call)
{
    const QList<TSOAFieldInfo> fields = DeclaredFields(Lookup, QStringLiteral("APPOINTMENT_COLOR"));
    return FieldRows(server, call, fields,
                     QStringLiteral("SELECT ID, COLOR, DESCRIPTION FROM APPOINTMENT_COLOR WHERE "
                                    "COALESCE(DELETED, 'N') <> 'Y' ORDER BY DESCRIPTION, ID"),
                     {});
}

// Arguments: client, "Y" to list discharged incidents too, location (-1
// any), the client's short date format. Lines "description (date)=ID";
// discharged ones enclosed in "{*" and "*}".
TSOAReply ClientActiveIncidents(TKalmoraServer &server, TCall &call)
{
    const int client = VarToInt(call.Arg(0));
    const bool discharged = VarToStr(call.Arg(1)) == QLatin1String("Y");
    const int location = VarToInt(call.Arg(2));
    QString format = VarToStr(call.Arg(3));
    if (format.isEmpty())
        format = QStringLiteral("MM/dd/yyyy");
    format.replace(QLatin1Char('m'), QLatin1Char('M'));
    QStringList lines;
    server.Run([&](QSqlDatabase &db) {
        QString sql = QStringLiteral("SELECT ID, DESCRIPTION, CONTACT_DATE, DISCHARGE_DATE FROM INCIDENT WHERE CLIENT_ID = ?");
        QVariantList binds{client};
        if (TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT")).contains(QLatin1String("DELETED")))
            sql += QStringLiteral(" AND COALESCE(DELETED, 'N') <> 'Y'");
        if (location > 0) {
            sql += QStringLiteral(" AND SERVICELOCATION_ID = ?");
            binds << location;
        }
        sql += QStringLiteral(" ORDER BY CONTACT_DATE DESC, ID DESC");
        QSqlQuery q = SQLExec(db, sql, binds);
        const TServerRow row(q);
        while (q.next()) {
            const bool closed = !row.IsNull(QStringLiteral("DISCHARGE_DATE")) &&
                                !row.Str(QStringLiteral("DISCHARGE_DATE")).isEmpty();
            if (closed && !discharged)
                continue;
            QString caption = row.Str(QStringLiteral("DESCRIPTION"));
            const QDate date = ArgDate(row[QStringLiteral("CONTACT_DATE")]);
            if (date.isValid())
                caption += QStringLiteral(" (") + KalmoraServerAreaHelpers::ClientDateText(date, format) + QLatin1Char(')');
            if (closed)
                caption = QStringLiteral("{*") + caption + QStringLiteral("*}");
            lines << caption + QLatin1Char('=') + row.Str(QStringLiteral("ID"));
        }
    });
    return Value(lines.join(QStringLiteral("\r\n")));
}

// The book's parts in their own units, after the book's own steps.
const TKalmoraServerArea *const ScheduleParts[] = {&ScheduleBookingPart, &ScheduleNotificationsPart,
                                                   &ScheduleEditingPart, &ScheduleAvailabilityPart};

void LoadSchedulePartsDemo(TKalmoraServer &server)
{
    for (const TKalmoraServerArea *part : ScheduleParts)
        part->LoadDemo(server);
}

void CreateScheduleSchema(TKalmoraServer &server)
{
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS LOCATION_SCHEDULE (LOCATION_ID INTEGER PRIMARY KEY, START_TIME INTEGER, END_TIME "
        "INTEGER, APPOINTMENT_LABEL_INTERVAL INTEGER, EMAIL_SUBJECT VARCHAR(1024), EMAIL_HEADER TEXT, EMAIL_FOOTER TEXT, "
        "FROM_ADDRESS VARCHAR(64), FROM_FULLNAME VARCHAR(1024), EMAIL_USECLIENTNAME VARCHAR(1), MONDAY VARCHAR(1), "
        "TUESDAY VARCHAR(1), WEDNESDAY VARCHAR(1), THURSDAY VARCHAR(1), FRIDAY VARCHAR(1), SATURDAY VARCHAR(1), SUNDAY "
        "VARCHAR(1), LAST_SCHEDULE_DATE DATE)"));
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS SCHEDULING_NOTE (ID INTEGER PRIMARY KEY, LOCATION_ID INTEGER, RESOURCE_ID INTEGER "
        "NOT NULL, NOTE_DATE DATE NOT NULL, NOTES VARCHAR(1024), ENTERED_BY INTEGER, CREATE_STAMP DATETIME)"));
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS APPOINTMENT (ID INTEGER PRIMARY KEY, LOCATION_ID INTEGER NOT NULL, RESOURCE_ID "
        "INTEGER NOT NULL, ROOM_RESOURCEID INTEGER, EQUIPMENT_RESOURCEID INTEGER, CLIENT_ID INTEGER, INCIDENT_ID "
        "INTEGER, APPOINTMENT_DATE DATE NOT NULL, START_TIME INTEGER NOT NULL, DURATION INTEGER NOT NULL, STATUS "
        "VARCHAR(1) NOT NULL DEFAULT 'P', DESCRIPTION VARCHAR(128), COLOR INTEGER, COLOR_ID INTEGER, NOTES "
        "VARCHAR(1024), NOTE_DATE DATETIME, NOTE_USERNAME VARCHAR(32), CONFIRMED VARCHAR(1) DEFAULT 'N', PHONE_CALLED "
        "VARCHAR(1) DEFAULT 'N', EMAILED VARCHAR(1) DEFAULT 'N', CHECKIN_TIME INTEGER, CHECKOUT_TIME INTEGER, "
        "CLIENT_IN_BILLINGRULE VARCHAR(1), CLIENTPAYMENT_DONE VARCHAR(1), PROGRESSNOTE_DONE VARCHAR(1) DEFAULT 'N', "
        "DOCUMENT_DONE VARCHAR(1), SERVICE_DONE VARCHAR(1), WEB_BYCLIENT VARCHAR(1), TELEHEALTH VARCHAR(1), "
        "TELEHEALTH_URL VARCHAR(1024), TREATMENT_LOCATION VARCHAR(128), TREATMENTLOCATION_ID INTEGER, "
        "DO_NOT_COUNT_AS_AVAILABLE VARCHAR(1), RECURRENCE_ID INTEGER, FEE_ID INTEGER, ON_HOLD VARCHAR(1), "
        "CLIENT_IS_DELETED VARCHAR(1), DISCHARGED VARCHAR(1), GENDER VARCHAR(1), DELETED VARCHAR(1) DEFAULT 'N', "
        "DELETE_STAMP DATETIME, DELETED_BY INTEGER, CREATE_STAMP DATETIME)"));
    server.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS APPOINTMENT_BY_DATE ON APPOINTMENT (APPOINTMENT_DATE, "
                               "LOCATION_ID)"));
    server.EnsureColumn(QStringLiteral("RESOURCE"), QStringLiteral("ORDINAL"), QStringLiteral("INTEGER"));
    server.EnsureColumn(QStringLiteral("RESOURCE"), QStringLiteral("GROUP_ID"), QStringLiteral("INTEGER"));
    server.EnsureColumn(QStringLiteral("INCIDENT"), QStringLiteral("CONTACT_DATE"), QStringLiteral("DATE"));
    server.EnsureColumn(QStringLiteral("INCIDENT"), QStringLiteral("DISCHARGE_DATE"), QStringLiteral("DATE"));
    for (const TKalmoraServerArea *part : ScheduleParts)
        part->CreateSchema(server);
}

void RegisterSchedule(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Schedule, "GetScheduledResources", GetScheduledResources, ReadRight({KalmoraScreens::Schedule})},
        {Schedule, "GetAppointments", GetAppointments, ReadRight({KalmoraScreens::Schedule})},
        {Schedule, "LOCATION_SCHEDULE", LocationSchedule,
         SessionRead("an office's opening hours, which the booking screens show")},
        {Schedule, "NextDate", NextDate, ReadRight({KalmoraScreens::Schedule})},
        {Lookup, "Resources", Resources, SessionRead("the resources every booking screen shows")},
        {Lookup, "APPOINTMENT_COLOR", AppointmentColors, SessionRead("the appointment colours the screens pick from")},
        {Lookup, "ClientActiveIncidents", ClientActiveIncidents, ReadRight(KalmoraScreens::ClientWork())},
    });
    for (const TKalmoraServerArea *part : ScheduleParts)
        part->Register(server);
}

// ---- demo data ---------------------------------------------------------

int IdByName(TKalmoraServer &server, const QString &ASql, const QVariantList &ABinds)
{
    return server.Scalar(ASql, ABinds).toInt();
}

int InsertReturningID(QSqlDatabase &db, const QString &ASql, const QVariantList &ABinds)
{
    QSqlQuery q = SQLExec(db, ASql, ABinds);
    return q.lastInsertId().toInt();
}

struct TDemoResource
{
    const char *Description;
    const char *Type;
    int Start, End;   // weekday hours
    const char *Days; // the days worked, 1 Monday .. 7 Sunday; weekends 9:00 to 13:00
};

struct TDemoAppointment
{
    int Day;         // 0 Monday .. 4 Friday of the current week
    int Resource;    // index into the office's resources
    int Client;      // index into the demo clients, -1 for a blocking
    int Start, Duration;
    const char *Status;
    const char *Flags; // letters: c confirmed, p phoned, e e-mailed, n note, i checked in, o checked out, w web
    const char *Description;
};

// The second office (the clients' demo may have made it already), with the
// administrator's rights of the first.
int DemoSecondOffice(TKalmoraServer &server, int AMain, int AAdmin)
{
    int north = IdByName(server, QStringLiteral("SELECT MIN(ID) FROM LOCATIONS WHERE ID <> ?"), {AMain});
    if (north > 0)
        return north;
    north = server.AddLocation(QStringLiteral("Kalmora North Clinic"), QStringLiteral("NORTH"));
    if (AAdmin > 0)
        server.Exec(QStringLiteral("INSERT OR IGNORE INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, "
                                   "ACCESS_PRIVILEGE, ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, "
                                   "PRIVILEGE_TYPE) SELECT USER_ID, ?, ACTION_ID, ACCESS_PRIVILEGE, ADD_PRIVILEGE, "
                                   "EDIT_PRIVILEGE, DELETE_PRIVILEGE, PRIVILEGE_TYPE FROM KALMORA_PRIVILEGES WHERE "
                                   "USER_ID = ? AND LOCATION_ID = ?"),
                    {north, AAdmin, AMain});
    return north;
}

// Both offices' book settings (8:00 to 17:00 in 15-minute slots),
// every office in the book, the current time line for the administrator,
// and three colour schemes.
void LoadDemoBookSettings(TKalmoraServer &server, int AMain, int ANorth, int AAdmin)
{
    server.Run([&](QSqlDatabase &db) {
        db.transaction();
        // The first office opens every day of the week, the second on weekdays.
        for (int location : {AMain, ANorth})
            SQLExec(db,
                    QStringLiteral("INSERT OR IGNORE INTO LOCATION_SCHEDULE (LOCATION_ID, START_TIME, END_TIME, "
                                   "APPOINTMENT_LABEL_INTERVAL, EMAIL_SUBJECT, EMAIL_USECLIENTNAME, MONDAY, TUESDAY, "
                                   "WEDNESDAY, THURSDAY, FRIDAY, SATURDAY, SUNDAY) VALUES (?, 480, 1020, 15, 'Your "
                                   "appointment', 'Y', 'Y', 'Y', 'Y', 'Y', 'Y', ?, ?)"),
                    {location, BoolToYN(location == AMain), BoolToYN(location == AMain)});
        if (TKalmoraServer::TableColumns(db, QStringLiteral("KALMORA")).contains(QLatin1String("SCHEDULE_ALLOWALLLOCATIONS")))
            SQLExec(db, QStringLiteral("UPDATE KALMORA SET SCHEDULE_ALLOWALLLOCATIONS = 'Y' WHERE "
                                       "SCHEDULE_ALLOWALLLOCATIONS IS NULL"));
        if (AAdmin > 0 &&
            TKalmoraServer::TableColumns(db, QStringLiteral("USER_SETTINGS")).contains(QLatin1String("SCHEDULER_SHOW_CURRENTTIME")))
            SQLExec(db, QStringLiteral("UPDATE USER_SETTINGS SET SCHEDULER_SHOW_CURRENTTIME = 'Y' WHERE USERID = ? AND "
                                       "SCHEDULER_SHOW_CURRENTTIME IS NULL"),
                    {AAdmin});
        CommitTransaction(db);
    });
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT_COLOR")).toInt() == 0)
        server.Exec(QStringLiteral("INSERT INTO APPOINTMENT_COLOR (DESCRIPTION, COLOR) VALUES ('Evaluation', ?), "
                                   "('Follow-up', ?), ('Urgent', ?)"),
                    {0x80C0FF, 0xC0E8C0, 0x8080F0});
}

// The book's clients: the demo's own when there are some, else a few of
// ours; each with an incident at the main office.
QList<int> DemoBookClients(QSqlDatabase &db, int AMain, const QDate &AMonday)
{
    static const char *const clientNames[][3] = {{"Olivia", "Bennett", "F"}, {"Marcus", "Hale", "M"},
                                                 {"Priya", "Raman", "F"},    {"Tomas", "Lindqvist", "M"},
                                                 {"Grace", "Okafor", "F"},   {"Henry", "Whitfield", "M"}};
    QList<int> clients = KalmoraServerRows::SQLIntColumn(
        db, QStringLiteral("SELECT ID FROM CONTACT WHERE CONTACT_TYPE = 'PT' ORDER BY ID LIMIT 6"));
    if (clients.isEmpty())
        for (const auto &n : clientNames) {
            const QVariantList name{QString::fromLatin1(n[0]), QString::fromLatin1(n[1])};
            int id = SQLScalar(db,
                               QStringLiteral("SELECT ID FROM CONTACT WHERE CONTACT_TYPE = 'PT' AND FIRST_NAME = ? AND "
                                              "LAST_NAME = ?"),
                               name)
                         .toInt();
            if (id <= 0)
                id = InsertReturningID(
                    db, QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES ('PT', ?, ?)"),
                    name);
            clients << id;
        }
    for (int c : clients)
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE CLIENT_ID = ?"), {c}).toInt() == 0)
            SQLExec(db,
                    QStringLiteral("INSERT INTO INCIDENT (CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, CONTACT_DATE) "
                                   "VALUES (?, 'Lower back pain', ?, ?)"),
                    {c, AMain, IsoDateText(AMonday.addDays(-30))});
    return clients;
}

// Resources of an office in their book order, with their hours on the days
// they work; a group resource is its own group.
QList<int> AddDemoResources(QSqlDatabase &db, int ALocation, const TDemoResource *AList, int ACount)
{
    QList<int> ids;
    for (int i = 0; i < ACount; ++i) {
        const TDemoResource &r = AList[i];
        const int id = InsertReturningID(db,
                                         QStringLiteral("INSERT INTO RESOURCE (RESOURCE_TYPE, LOCATION_ID, "
                                                        "DESCRIPTION, ORDINAL) VALUES (?, ?, ?, ?)"),
                                         {QString::fromLatin1(r.Type), ALocation, QString::fromLatin1(r.Description), i + 1});
        if (QLatin1String(r.Type) == QLatin1String("G"))
            SQLExec(db, QStringLiteral("UPDATE RESOURCE SET GROUP_ID = ? WHERE ID = ?"), {id, id});
        for (const char *day = r.Days; *day; ++day) {
            const int week = (*day - '0') % 7; // 0 Sunday .. 6 Saturday
            const bool weekend = week == 0 || week == 6;
            SQLExec(db,
                    QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, "
                                   "WEEK, START_TIME, END_TIME) VALUES (?, ?, ?, ?, ?, ?)"),
                    {ALocation, id, QString::fromLatin1(r.Type), week, weekend ? 540 : r.Start, weekend ? 780 : r.End});
        }
        ids << id;
    }
    return ids;
}

// Each provider column kept for its provider (Dr. Adams's for provider 221), a changed shift, a day off and a
// scheduling note.
void AddDemoShiftsAndNote(QSqlDatabase &db, int AMain, int ANorth, const QList<int> &AMainIDs,
                          const QList<int> &ANorthIDs, const QDate &AMonday, const QDate &AToday)
{
    // Dr. Claire Adams's book is kept for provider 221, who treats the demo clients on it, so the
    // provider's reports find her appointments.
    SQLExec(db,
            QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = (SELECT ID FROM CONTACT WHERE ID = 221 AND "
                           "CONTACT_TYPE = 'PR') WHERE ID = ?"),
            {AMainIDs[0]});
    // Every other provider column is a provider's own book too: a visit completed on it is
    // charged to that provider.
    const QList<QPair<int, int>> books = {{AMainIDs[1], 223}, {AMainIDs[2], 224}, {ANorthIDs[0], 225}};
    for (const auto &[resource, provider] : books)
        SQLExec(db,
                QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = (SELECT ID FROM CONTACT WHERE ID = ? AND "
                               "CONTACT_TYPE = 'PR') WHERE ID = ?"),
                {provider, resource});
    // Ben covers Wednesday afternoon this week instead of his mornings.
    SQLExec(db,
            QStringLiteral("INSERT INTO RESOURCE_SHIFT (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, SHIFT_DATE, "
                           "SHIFT_STARTTIME, SHIFT_ENDTIME, DAY_OFF) VALUES (?, ?, 'P', ?, 780, 960, 'N')"),
            {AMain, AMainIDs[1], IsoDateText(AMonday.addDays(2))});
    // Dana takes next Monday off.
    SQLExec(db,
            QStringLiteral("INSERT INTO RESOURCE_SHIFT (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, SHIFT_DATE, DAY_OFF) "
                           "VALUES (?, ?, 'P', ?, 'Y')"),
            {ANorth, ANorthIDs[0], IsoDateText(AMonday.addDays(7))});
    SQLExec(db,
            QStringLiteral("INSERT INTO SCHEDULING_NOTE (LOCATION_ID, RESOURCE_ID, NOTE_DATE, NOTES) VALUES (?, ?, ?, "
                           "'Staff meeting at 12:30; keep the lunch hour free.')"),
            {AMain, AMainIDs[0], IsoDateText(AToday.dayOfWeek() <= 5 ? AToday : AMonday)});
}

// The main office's busy week: appointments of every status, blockings,
// notes, confirmations, calls, e-mails, check-ins and a web booking
// (the flags letters c, p, e, i, o, n, w).
void AddDemoWeek(QSqlDatabase &db, int ALocation, const QList<int> &AResources, const QList<int> &AClients,
                 const QDate &AMonday)
{
    static const TDemoAppointment appointments[] = {
        {0, 0, 0, 540, 45, "C", "cpeio", ""},       {0, 0, 1, 540, 30, "A", "ci", ""},
        {0, 0, 2, 600, 60, "P", "cn", ""},          {0, 0, -1, 720, 60, "B", "n", "Lunch"},
        {0, 1, 3, 555, 30, "P", "", ""},            {0, 2, 4, 480, 30, "N", "p", ""},
        {0, 3, 0, 540, 45, "C", "", ""},            {1, 0, 5, 510, 30, "P", "pe", ""},
        {1, 0, 1, 510, 45, "P", "w", ""},           {1, 0, 2, 510, 30, "X", "", ""},
        {1, 2, 3, 900, 60, "P", "cen", ""},         {1, 5, 4, 600, 90, "P", "c", "Back Care Class"},
        {1, 4, -1, 780, 120, "B", "", "Maintenance"}, {2, 1, 0, 800, 45, "P", "c", ""},
        {2, 0, 1, 547, 30, "P", "", ""},            {2, 2, 5, 450, 30, "A", "i", ""},
        {3, 0, 2, 660, 30, "L", "", ""},            {3, 2, -1, 480, 60, "B", "", "Admin time"},
        {3, 0, 3, 660, 60, "P", "pce", ""},         {4, 0, 4, 840, 45, "P", "cn", ""},
        {4, 3, 5, 840, 45, "P", "", ""},            {4, 2, 0, 600, 30, "R", "", ""}};
    for (const TDemoAppointment &a : appointments) {
        const QString flags = QString::fromLatin1(a.Flags);
        const bool block = a.Client < 0;
        const int client = block ? 0 : AClients.value(a.Client % AClients.size());
        const int color = block ? 0x808080 : 0;
        SQLExec(db,
                QStringLiteral(
                    "INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, APPOINTMENT_DATE, "
                    "START_TIME, DURATION, STATUS, DESCRIPTION, COLOR, NOTES, NOTE_DATE, NOTE_USERNAME, CONFIRMED, "
                    "PHONE_CALLED, EMAILED, CHECKIN_TIME, CHECKOUT_TIME, WEB_BYCLIENT, CREATE_STAMP) VALUES (?, ?, ?, "
                    "(SELECT MIN(ID) FROM INCIDENT WHERE CLIENT_ID = ?), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "?)"),
                {ALocation,
                 AResources[a.Resource],
                 block ? QVariant() : QVariant(client),
                 client,
                 IsoDateText(AMonday.addDays(a.Day)),
                 a.Start,
                 a.Duration,
                 QString::fromLatin1(a.Status),
                 QString::fromLatin1(a.Description),
                 color ? QVariant(color) : QVariant(),
                 flags.contains(QLatin1Char('n')) ? QVariant(block ? QStringLiteral("Closed for lunch.")
                                                                   : QStringLiteral("Bring the exercise sheet."))
                                                  : QVariant(),
                 flags.contains(QLatin1Char('n')) ? QVariant(QDateTime(AMonday, QTime(8, 0)).toString(Qt::ISODate))
                                                  : QVariant(),
                 flags.contains(QLatin1Char('n')) ? QVariant(QStringLiteral("admin")) : QVariant(),
                 BoolToYN(flags.contains(QLatin1Char('c'))),
                 BoolToYN(flags.contains(QLatin1Char('p'))),
                 BoolToYN(flags.contains(QLatin1Char('e'))),
                 flags.contains(QLatin1Char('i')) ? QVariant(a.Start) : QVariant(),
                 flags.contains(QLatin1Char('o')) ? QVariant(a.Start + a.Duration) : QVariant(),
                 BoolToYN(flags.contains(QLatin1Char('w'))),
                 ScheduleStamp()});
    }
}

void LoadScheduleDemo(TKalmoraServer &server)
{
    // The demo's week runs from Monday to Sunday (the practice's first day of
    // week), the week that holds today.
    const QDate today = QDate::currentDate();
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const int admin = IdByName(server, QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'"), {});
    const int main = IdByName(server, QStringLiteral("SELECT MIN(ID) FROM LOCATIONS"), {});
    if (main <= 0)
        return;
    const int north = DemoSecondOffice(server, main, admin);
    LoadDemoBookSettings(server, main, north, admin);
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RESOURCE")).toInt() > 0) {
        LoadSchedulePartsDemo(server);
        return; // a demo database that has a book keeps it
    }
    server.Run([&](QSqlDatabase &db) {
        db.transaction();
        const QList<int> clients = DemoBookClients(db, main, monday);
        // Resources with their weekday hours and days: the first office keeps
        // two providers on each weekend day; Claire works every day, Ben part time.
        static const TDemoResource mainResources[] = {
            {"Dr. Claire Adams", "P", 480, 1020, "1234567"}, {"Ben Carter, PT", "P", 540, 720, "136"},
            {"Chloe Ng, OT", "P", 480, 1020, "123457"},     {"Treatment Room 1", "R", 480, 1020, "12345"},
            {"Ultrasound Unit", "E", 480, 1020, "12345"},   {"Back Care Class", "G", 600, 780, "12345"}};
        static const TDemoResource northResources[] = {{"Dana Price, PT", "P", 480, 1020, "12345"},
                                                       {"Gym", "R", 480, 1020, "12345"}};
        const QList<int> mainIDs = AddDemoResources(db, main, mainResources, 6);
        const QList<int> northIDs = AddDemoResources(db, north, northResources, 2);
        AddDemoShiftsAndNote(db, main, north, mainIDs, northIDs, monday, today);
        AddDemoWeek(db, main, mainIDs, clients, monday);
        // The second office's week is quieter.
        for (int day = 0; day < 5; ++day)
            SQLExec(db,
                    QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, ROOM_RESOURCEID, CLIENT_ID, "
                                   "APPOINTMENT_DATE, START_TIME, DURATION, STATUS) VALUES (?, ?, ?, ?, ?, ?, 60, 'P')"),
                    {north, northIDs[0], northIDs[1], clients.value(day % clients.size()), IsoDateText(monday.addDays(day)),
                     540 + 60 * day});
        CommitTransaction(db);
    });
    LoadSchedulePartsDemo(server);
}

QList<TSOAFieldInfo> ScheduleDeclaredFieldsOf(const QString &AService, const QString &AFunc)
{
    return DeclaredFields(AService, AFunc);
}

const TKalmoraServerAreaRegistrar Registrar({"Schedule", CreateScheduleSchema, RegisterSchedule, LoadScheduleDemo});

} // namespace KalmoraServerScheduleLocal

TKalmoraAccess ScheduleChange(std::initializer_list<int> AActionRights)
{
    // Every such handler asks the action's right at the appointment's office.
    return WriteRight(AActionRights, KalmoraRightBits::Access).AtRecordsOffice();
}

TKalmoraAccess ScheduleChange(std::initializer_list<int> AActionRights, const char *ATable, int AArg)
{
    return NamingScheduleRows(ScheduleChange(AActionRights), ATable, AArg);
}

TKalmoraAccess NamingScheduleRows(TKalmoraAccess AAccess, const char *ATable, int AArg)
{
    AAccess.Rows = [table = QString::fromLatin1(ATable), AArg](const TSOARequest &ARequest) {
        TKalmoraNamedRows named{table, {}};
        for (const QString &id : ARequest.Args.value(AArg).toString().split(u',', Qt::SkipEmptyParts))
            if (const qlonglong key = id.trimmed().toLongLong(); key > 0)
                named.IDs << key;
        return named;
    };
    return AAccess;
}

void PublishScheduleUpdate(TKalmoraServer &AServer, int ALocationID, const TKalmoraServerSession &ASession)
{
    AServer.Publish(KalmoraServerScheduleLocal::UpdateTopic, {ALocationID, ASession.ID});
}

bool ScheduleResourceHours(QSqlDatabase &db, int AResourceID, const QDate &ADate, int &AStart, int &AEnd)
{
    using namespace KalmoraServerScheduleLocal;
    const std::vector<TResource> resources = SelectedResources(db, 0, AResourceID, QString());
    const std::vector<TColumn> columns = ScheduledColumns(db, resources, ADate, ADate);
    if (columns.empty())
        return false;
    AStart = columns.front().StartTime;
    AEnd = columns.front().EndTime;
    return true;
}

QList<TScheduleResourceDay> ScheduleResourceDays(QSqlDatabase &db, int ALocationID, const QString &AType,
                                                 const QDate &AFirst, const QDate &ALast)
{
    using namespace KalmoraServerScheduleLocal;
    const std::vector<TResource> resources = SelectedResources(db, ALocationID, 0, AType);
    QHash<int, int> ordinals; // column place within the location
    QHash<int, int> counts;
    for (const TResource &r : resources)
        ordinals.insert(r.ID, ++counts[r.LocationID]);
    QList<TScheduleResourceDay> result;
    for (const TColumn &c : ScheduledColumns(db, resources, AFirst, ALast)) {
        TScheduleResourceDay d;
        d.ResourceID = c.Resource->ID;
        d.ResourceType = c.Resource->Type;
        d.ProviderID = c.Resource->ProviderID;
        d.Description = c.Resource->Description;
        d.LocationID = c.Resource->LocationID;
        d.LocationName = c.Resource->LocationName;
        d.Ordinal = ordinals.value(c.Resource->ID);
        d.Date = c.Date;
        d.StartTime = c.StartTime;
        d.EndTime = c.EndTime;
        result << d;
    }
    return result;
}

QList<TSOAFieldInfo> ScheduleDeclaredFields(const QString &AService, const QString &AFunc)
{
    return KalmoraServerScheduleLocal::ScheduleDeclaredFieldsOf(AService, AFunc);
}

QString ScheduleDayNotesSql(const QString &AResource, const QString &ADay)
{
    return QStringLiteral("COALESCE((SELECT GROUP_CONCAT(N.NOTES, '; ') FROM SCHEDULING_NOTE N WHERE N.RESOURCE_ID = %1 AND "
                          "N.NOTE_DATE = %2 AND COALESCE(N.DELETED, 'N') <> 'Y'), (SELECT GROUP_CONCAT(N.NOTES, '; ') FROM "
                          "SCHEDULING_NOTE N WHERE COALESCE(N.RESOURCE_ID, 0) <= 0 AND N.LOCATION_ID = (SELECT "
                          "NR.LOCATION_ID FROM RESOURCE NR WHERE NR.ID = %1) AND N.NOTE_DATE = %2 AND COALESCE(N.DELETED, "
                          "'N') <> 'Y'))")
        .arg(AResource, ADay);
}

QDate ScheduleArgDate(const QVariant &AValue)
{
    return KalmoraServerScheduleLocal::ArgDate(AValue);
}

QString ScheduleStamp()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

TScheduleAppointment ScheduleReadAppointment(TKalmoraServer &AServer, int AID, bool ADeleted)
{
    TScheduleAppointment a;
    AServer.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT ID, LOCATION_ID, RESOURCE_ID, ROOM_RESOURCEID, EQUIPMENT_RESOURCEID, "
                                             "CLIENT_ID, INCIDENT_ID, START_TIME, DURATION, RECURRENCE_ID, FEE_ID, "
                                             "APPOINTMENT_DATE, STATUS, NOTES FROM APPOINTMENT WHERE ID = ? AND "
                                             "COALESCE(DELETED, 'N') %1 'Y'")
                                  .arg(ADeleted ? QStringLiteral("=") : QStringLiteral("<>")),
                              {AID});
        if (!q.next())
            return;
        const TServerRow row(q);
        a.ID = row.Int(QStringLiteral("ID"));
        a.Location = row.Int(QStringLiteral("LOCATION_ID"));
        a.Resource = row.Int(QStringLiteral("RESOURCE_ID"));
        a.Room = row.Int(QStringLiteral("ROOM_RESOURCEID"));
        a.Equipment = row.Int(QStringLiteral("EQUIPMENT_RESOURCEID"));
        a.Client = row.Int(QStringLiteral("CLIENT_ID"));
        a.Incident = row.Int(QStringLiteral("INCIDENT_ID"));
        a.Start = row.Int(QStringLiteral("START_TIME"));
        a.Duration = row.Int(QStringLiteral("DURATION"));
        a.Series = row.Int(QStringLiteral("RECURRENCE_ID"));
        a.Fee = row.Int(QStringLiteral("FEE_ID"));
        a.Date = ScheduleArgDate(row[QStringLiteral("APPOINTMENT_DATE")]);
        a.Status = row.Str(QStringLiteral("STATUS"));
        a.Notes = row.Str(QStringLiteral("NOTES"));
    });
    return a;
}
