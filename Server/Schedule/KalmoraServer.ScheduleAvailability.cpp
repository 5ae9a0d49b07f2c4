// Free times on the development server: the resources and hours of the
// locations a search covers, the free slots of their resources worked out
// from weekly hours, special shifts and bookings, a treatment plan's weekly
// slot, and the lookups of the booking dialog (the clients and groups to
// book, a provider's resource at an office). A provider column without a
// provider record is known by its own id. Demo data: a treatment plan with
// two weekly slots.
#include "Schedule/KalmoraServer.Schedule.h"

#include "DateUtils.h"
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "SOADataStream.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <map>
#include <tuple>

namespace KalmoraServerScheduleAvailabilityArea {
using KalmoraServerAreaHelpers::IDList;

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::NameValueLines;
using KalmoraServerAreaHelpers::IDArray;
using KalmoraServerAreaHelpers::IDsIn;
using KalmoraServerAreaHelpers::Value;
using KalmoraServerAreaHelpers::FieldRows;

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// The locations' one bind; none for an empty list (the statement says NULL).
QVariantList Binds(const QList<int> &AIDs)
{
    return AIDs.isEmpty() ? QVariantList() : QVariantList{KalmoraServerAreaHelpers::IDArray(AIDs)};
}

// The id a search knows a resource by: a provider's own id for provider
// columns that have one, the resource's id otherwise.
int SearchID(const TScheduleResourceDay &ADay)
{
    return ADay.ResourceType == QLatin1String("P") && ADay.ProviderID > 0 ? ADay.ProviderID : ADay.ResourceID;
}

// ---------------------------------------------------------------- resources and hours

// Parameters Locations (id list) and ResType: the resources of that type
// at those locations, in the book's order.
TSOAReply LocationResources(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("Locations"), QStringLiteral("ResType")});
    const QList<int> locations = IDList(call.Param(QStringLiteral("Locations")));
    const QString type = VarToStr(call.Param(QStringLiteral("ResType"))).trimmed().toUpper();
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Schedule, QStringLiteral("LOCATION_RESOURCES"));
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        QString sql = QStringLiteral(
                          "SELECT CASE WHEN R.RESOURCE_TYPE = 'P' AND COALESCE(R.PROVIDER_ID, 0) > 0 THEN R.PROVIDER_ID "
                          "ELSE R.ID END, R.DESCRIPTION, L.COMPANY_NAME FROM RESOURCE R JOIN LOCATIONS L ON L.ID = "
                          "R.LOCATION_ID WHERE R.LOCATION_ID IN (%1) AND R.RESOURCE_TYPE = ?")
                          .arg(locations.isEmpty() ? QStringLiteral("NULL") : IDsIn());
        if (TKalmoraServer::TableColumns(db, QStringLiteral("RESOURCE")).contains(QLatin1String("DELETED")))
            sql += QStringLiteral(" AND COALESCE(R.DELETED, 'N') <> 'Y'");
        sql += QStringLiteral(" ORDER BY L.COMPANY_NAME, L.ID, COALESCE(R.ORDINAL, 0), R.ID");
        QVariantList binds = Binds(locations);
        binds << type;
        stream = server.QueryStream(db, sql, binds, fields, call.DefinitionsOnly());
    });
    TSOAReply r;
    r.ResultStream = stream;
    return r;
}

// Argument: an id list of locations. One row covering them all: the
// earliest opening, the latest closing, the finest slot and every day one
// of them works.
TSOAReply LocationSchedules(TKalmoraServer &server, TCall &call)
{
    const QList<int> locations = IDList(KalmoraServerAreaHelpers::ParamOrArg(call, QStringLiteral("Locations"), 0));
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Schedule, QStringLiteral("LocationSchedules"));
    return FieldRows(server, call, fields,
                     QStringLiteral("SELECT MIN(START_TIME), MAX(END_TIME), MIN(APPOINTMENT_LABEL_INTERVAL), MAX(MONDAY), "
                                    "MAX(TUESDAY), MAX(WEDNESDAY), MAX(THURSDAY), MAX(FRIDAY), MAX(SATURDAY), MAX(SUNDAY) FROM "
                                    "LOCATION_SCHEDULE WHERE LOCATION_ID IN (%1) HAVING COUNT(*) > 0")
                         .arg(locations.isEmpty() ? QStringLiteral("NULL") : IDsIn()),
                     Binds(locations));
}

// ---------------------------------------------------------------- free slots

struct TSearch
{
    QList<int> Locations;
    QDate First, Last;
    QString Type;
    QSet<int> Resources; // search ids; empty: all of the type
    int DayStart[8] = {}; // 1 Monday .. 7 Sunday; 0: an empty cell
    int DayEnd[8] = {};
    int Duration = 0;
    int FeeID = 0; // -1 or 0: any fee
    bool Weekly = false;
    bool AllTogether = false;
};

struct TBusy
{
    int Start, End;
};

// A free slot of one resource; Date is null in weekly answers.
struct TSlot
{
    QDate Date;
    int Weekday = 0;
    QString LocationName;
    int LocationID = 0;
    int Ordinal = 0;
    int SearchID = 0;
    int ResourceID = 0;
    QString ResourceName;
    int Time = 0;
    int Interval = 0;
};

// The slots of a working day a search may take: slot starts from the day's
// first at the location's interval; the day's cells bound the first and the
// last start (a missing end cell: the end of the day).
QList<int> SlotStarts(const TScheduleResourceDay &ADay, int AInterval, int AFrom, int ATo)
{
    QList<int> starts;
    for (int t = ADay.StartTime; t + AInterval <= ADay.EndTime; t += AInterval)
        if (t >= AFrom && (ATo <= 0 || t <= ATo))
            starts << t;
    return starts;
}

bool IsFree(const QList<TBusy> &ABusy, int AStart, int AEnd)
{
    for (const TBusy &b : ABusy)
        if (b.Start < AEnd && b.End > AStart)
            return false;
    return true;
}

// The weekdays (1 Monday .. 7 Sunday) the location opens; none without hours.
std::array<bool, 8> OpenDays(QSqlDatabase &db, int ALocation)
{
    std::array<bool, 8> open{};
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY, SUNDAY FROM "
                                         "LOCATION_SCHEDULE WHERE LOCATION_ID = ?"),
                          {ALocation});
    if (q.next()) {
        const TServerRow row(q);
        static const char *const names[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
        for (int d = 0; d < 7; ++d)
            open[size_t(d + 1)] = row.Str(QString::fromLatin1(names[d])).trimmed().toUpper() == QLatin1String("Y");
    }
    return open;
}

// A fee kept for some provider types is searched with providers of those
// types only (a type deleted from the fee no longer counts); rooms,
// equipment and fees for anyone are not filtered.
class TFeeFilter
{
public:
    TFeeFilter(QSqlDatabase &db, int AFee)
        : FDb(db)
    {
        if (AFee > 0)
            FTypes = KalmoraServerRows::SQLIntColumn(
                db, QStringLiteral("SELECT PROVIDERTYPE_ID FROM FEE_PROVIDERTYPE WHERE FEE_ID = ? AND "
                                   "COALESCE(DELETED, 'N') <> 'Y'"),
                    {AFee});
    }
    bool Excludes(const TScheduleResourceDay &ADay)
    {
        if (FTypes.isEmpty() || ADay.ResourceType != QLatin1String("P"))
            return false;
        if (!FProviderTypes.contains(ADay.ProviderID))
            FProviderTypes.insert(ADay.ProviderID,
                                  SQLScalar(FDb, QStringLiteral("SELECT PROVIDERTYPE_ID FROM PROVIDER WHERE ID = ?"),
                                            {ADay.ProviderID})
                                      .toInt());
        return !FTypes.contains(FProviderTypes.value(ADay.ProviderID));
    }

private:
    QSqlDatabase &FDb;
    QList<int> FTypes;
    QHash<int, int> FProviderTypes;
};

const char *const SearchDays[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// The search's parameters; the range is cut to a year, the longest a search walks.
TSearch ReadSearch(TCall &call)
{
    QStringList known{QStringLiteral("Locations"), QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                      QStringLiteral("ResType"),   QStringLiteral("Resources"), QStringLiteral("Duration"),
                      QStringLiteral("FeeID"),     QStringLiteral("ShowOnlyAllAvailable"), QStringLiteral("AllAvailable")};
    for (const char *d : SearchDays)
        known << QString::fromLatin1(d) + QStringLiteral("StartTime") << QString::fromLatin1(d) + QStringLiteral("EndTime");
    CheckParams(call, known);

    TSearch s;
    s.Locations = IDList(call.Param(QStringLiteral("Locations")));
    s.First = ScheduleArgDate(call.Param(QStringLiteral("StartDate")));
    s.Last = ScheduleArgDate(call.Param(QStringLiteral("EndDate")));
    s.Type = VarToStr(call.Param(QStringLiteral("ResType"))).trimmed().toUpper();
    for (int id : IDList(call.Param(QStringLiteral("Resources"))))
        s.Resources.insert(id);
    for (int d = 0; d < 7; ++d) {
        s.DayStart[d + 1] = VarToInt(call.Param(QString::fromLatin1(SearchDays[d]) + QStringLiteral("StartTime")));
        s.DayEnd[d + 1] = VarToInt(call.Param(QString::fromLatin1(SearchDays[d]) + QStringLiteral("EndTime")));
    }
    s.Duration = VarToInt(call.Param(QStringLiteral("Duration")));
    s.FeeID = VarToInt(call.Param(QStringLiteral("FeeID")));
    s.Weekly = VarToStr(call.Param(QStringLiteral("ShowOnlyAllAvailable"))) == QLatin1String("Y");
    s.AllTogether = VarToStr(call.Param(QStringLiteral("AllAvailable"))) == QLatin1String("Y");
    if (s.First.isValid() && s.Last.isValid() && s.Last > s.First.addYears(1))
        s.Last = s.First.addYears(1);
    return s;
}

// The location's slot length (15 minutes without a book).
int SlotInterval(QSqlDatabase &db, int ALocation)
{
    return std::max(1, SQLScalar(db,
                                 QStringLiteral("SELECT COALESCE(MAX(APPOINTMENT_LABEL_INTERVAL), 15) FROM "
                                                "LOCATION_SCHEDULE WHERE LOCATION_ID = ?"),
                                 {ALocation})
                           .toInt());
}

// Bookings of the range by resource and day (ISO date).
using TBusyTimes = QHash<QPair<int, QString>, QList<TBusy>>;
TBusyTimes BusyTimes(QSqlDatabase &db, const TSearch &s)
{
    TBusyTimes busy;
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT RESOURCE_ID, ROOM_RESOURCEID, EQUIPMENT_RESOURCEID, "
                                         "APPOINTMENT_DATE, START_TIME, START_TIME + DURATION AS END_TIME FROM APPOINTMENT "
                                         "WHERE COALESCE(DELETED, 'N') <> 'Y' AND STATUS NOT IN %1 AND "
                                         "APPOINTMENT_DATE >= ? AND APPOINTMENT_DATE <= ?")
                              .arg(ScheduleFreeingStatusesSql()),
                          {IsoDateText(s.First), IsoDateText(s.Last)});
    const TServerRow booked(q);
    while (q.next())
        for (const char *column : {"RESOURCE_ID", "ROOM_RESOURCEID", "EQUIPMENT_RESOURCEID"})
            if (const int id = booked.Int(QLatin1String(column)); id > 0)
                busy[{id, booked.Str(QStringLiteral("APPOINTMENT_DATE")).left(10)}]
                    << TBusy{booked.Int(QStringLiteral("START_TIME")), booked.Int(QStringLiteral("END_TIME"))};
    return busy;
}

// Free slots per working day of the location's resources the search takes.
std::vector<TSlot> FreeSlots(QSqlDatabase &db, const TSearch &s, int ALocation,
                             const QList<TScheduleResourceDay> &AWorkDays)
{
    const int interval = SlotInterval(db, ALocation);
    const TBusyTimes busy = BusyTimes(db, s);
    std::vector<TSlot> free;
    // An open day's empty cells (0) leave its hours unbounded; a day
    // the location does not open is searched only within its cells.
    const std::array<bool, 8> open = OpenDays(db, ALocation);
    for (const TScheduleResourceDay &d : AWorkDays) {
        const int weekday = d.Date.dayOfWeek();
        if (!open[size_t(weekday)] && s.DayStart[weekday] <= 0 && s.DayEnd[weekday] <= 0)
            continue;
        // A day whose timesheet was started takes no booking: it offers none.
        if (ScheduleDayClosed(db, d.LocationID, d.Date, {d.ResourceID}))
            continue;
        const QList<TBusy> taken = busy.value({d.ResourceID, IsoDateText(d.Date)});
        for (int t : SlotStarts(d, interval, s.DayStart[weekday], s.DayEnd[weekday]))
            if (IsFree(taken, t, t + interval))
                free.push_back({d.Date, weekday, d.LocationName, d.LocationID, d.Ordinal, SearchID(d), d.ResourceID,
                                d.Description, t, interval});
    }
    return free;
}

// Keeps only the times at which every resource searched is free.
void KeepCommonTimes(std::vector<TSlot> &AFree, const QList<TScheduleResourceDay> &AWorkDays)
{
    QHash<QPair<QString, int>, QSet<int>> who;
    QSet<int> resources;
    for (const TScheduleResourceDay &d : AWorkDays)
        resources.insert(d.ResourceID);
    for (const TSlot &f : AFree)
        who[{IsoDateText(f.Date), f.Time}].insert(f.ResourceID);
    AFree.erase(std::remove_if(AFree.begin(), AFree.end(),
                               [&](const TSlot &f) {
                                   return who.value({IsoDateText(f.Date), f.Time}).size() < resources.size();
                               }),
                AFree.end());
}

// Weekly: a time counts (once, without a date) when the resource has it
// free on every date of that weekday in the range.
void AddWeeklySlots(std::vector<TSlot> &AFound, const std::vector<TSlot> &AFree, const TSearch &s)
{
    QHash<int, int> datesOfWeekday;
    for (QDate d = s.First; d <= s.Last; d = d.addDays(1))
        ++datesOfWeekday[d.dayOfWeek()];
    std::map<std::tuple<int, int, int>, int> count; // (resource, weekday, time) -> dates free
    for (const TSlot &f : AFree)
        ++count[{f.ResourceID, f.Weekday, f.Time}];
    QSet<QString> taken;
    for (const TSlot &f : AFree) {
        const QString key = QStringLiteral("%1/%2/%3").arg(f.ResourceID).arg(f.Weekday).arg(f.Time);
        if (count[{f.ResourceID, f.Weekday, f.Time}] < datesOfWeekday.value(f.Weekday) || taken.contains(key))
            continue;
        taken.insert(key);
        TSlot w = f;
        w.Date = QDate();
        AFound.push_back(w);
    }
}

// The free slots of every location searched.
std::vector<TSlot> SearchSlots(QSqlDatabase &db, const TSearch &s)
{
    std::vector<TSlot> found;
    if (!s.First.isValid() || !s.Last.isValid() || s.Last < s.First || s.Locations.isEmpty())
        return found;
    TFeeFilter fee(db, s.FeeID);
    for (int location : s.Locations) {
        QList<TScheduleResourceDay> workDays = ScheduleResourceDays(db, location, s.Type, s.First, s.Last);
        workDays.erase(std::remove_if(workDays.begin(), workDays.end(),
                                      [&](const TScheduleResourceDay &d) {
                                          return (!s.Resources.isEmpty() && !s.Resources.contains(SearchID(d)))
                                                 || fee.Excludes(d);
                                      }),
                       workDays.end());
        std::vector<TSlot> free = FreeSlots(db, s, location, workDays);
        if (s.AllTogether)
            KeepCommonTimes(free, workDays);
        if (s.Weekly)
            AddWeeklySlots(found, free, s);
        else
            found.insert(found.end(), free.begin(), free.end());
    }
    return found;
}

// By date (weekday), then the book's order of locations and resources,
// then time: the slots of one resource on one day follow each other.
void SortSlots(std::vector<TSlot> &ASlots, const TSearch &s)
{
    std::stable_sort(ASlots.begin(), ASlots.end(), [&](const TSlot &a, const TSlot &b) {
        const auto key = [&](const TSlot &x) {
            return std::make_tuple(s.Weekly ? 0 : x.Date.toJulianDay(), s.Weekly ? x.Weekday : 0, x.LocationName,
                                   x.LocationID, x.Ordinal, x.ResourceID, x.Time);
        };
        return key(a) < key(b);
    });
}

// One answer row of a slot, in the declared fields' order.
QVariantList SlotRow(const QList<TSOAFieldInfo> &AFields, const TSlot &f, const TSearch &s)
{
    QVariantList row;
    for (const TSOAFieldInfo &field : AFields) {
        const QString &n = field.Name;
        if (n == QLatin1String("LOCATION_NAME")) row << f.LocationName;
        else if (n == QLatin1String("LOCATION_ID")) row << f.LocationID;
        else if (n == QLatin1String("INTERVAL")) row << f.Interval;
        else if (n == QLatin1String("ORDINAL")) row << f.Ordinal;
        else if (n == QLatin1String("RESOURCE_ID")) row << f.SearchID;
        else if (n == QLatin1String("RESOURCE_NAME")) row << f.ResourceName;
        else if (n == QLatin1String("APPT_DATE")) row << (f.Date.isValid() ? QVariant(f.Date) : QVariant());
        else if (n == QLatin1String("DAY_OF_WEEK")) row << f.Weekday;
        else if (n == QLatin1String("APPT_TIME")) row << f.Time;
        // A dated time is booked on its own date, a weekly one through the range.
        else if (n == QLatin1String("START_DATE")) row << (f.Date.isValid() ? f.Date : s.First);
        else if (n == QLatin1String("END_DATE")) row << (f.Date.isValid() ? f.Date : s.Last);
        else if (n == QLatin1String("DURATION")) row << s.Duration;
        else row << QVariant();
    }
    return row;
}

TSOAReply ResourceAllocation(TKalmoraServer &server, TCall &call)
{
    const TSearch s = ReadSearch(call);
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Schedule, QStringLiteral("RESOURCE_ALLOCATION"));
    std::vector<TSlot> found;
    server.Run([&](QSqlDatabase &db) { found = SearchSlots(db, s); });
    SortSlots(found, s);
    TSOADataStreamWriter w(fields);
    if (!call.DefinitionsOnly())
        for (const TSlot &f : found)
            w.AddRow(SlotRow(fields, f, s));
    TSOAReply r;
    r.ResultStream = w.Finish();
    return r;
}

// ---------------------------------------------------------------- treatment plan slot

// Parameter TreatmentPlanScheduleID: the weekly slot with its plan's expiry,
// the names of its office and provider and what a booking takes from its
// incident.
TSOAReply TreatmentPlanScheduleDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("TreatmentPlanScheduleID")});
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Schedule, QStringLiteral("TREATMENTPLANSCHEDULE_DETAIL"));
    const QHash<QString, QString> expressions{
        {QStringLiteral("PROVIDER_ID"), QStringLiteral("COALESCE(D.PROVIDER_ID, I.PRIMARY_PROVIDERID)")},
        {QStringLiteral("FEE_ID"), QStringLiteral("COALESCE(D.FEE_ID, I.FEE_ID)")},
        {QStringLiteral("EXPIRY_DATE"), QStringLiteral("P.EXPIRY_DATE")},
        {QStringLiteral("PROVIDER"), QStringLiteral("COALESCE(PR.DISPLAY_NAME, PC.DESCRIPTION)")},
        {QStringLiteral("LOCATION"), QStringLiteral("L.COMPANY_NAME")},
        {QStringLiteral("FEE_TYPEID"), QStringLiteral("F.FEE_TYPEID")},
        {QStringLiteral("TREATMENTLOCATION_ID"), QStringLiteral("I.TREATMENTLOCATION_ID")},
        {QStringLiteral("INCIDENT_ID"), QStringLiteral("COALESCE(D.INCIDENT_ID, P.INCIDENT_ID)")},
        {QStringLiteral("SCHEDULED"), QStringLiteral("COALESCE(D.SCHEDULED, 'N')")}};
    QStringList select;
    for (const TSOAFieldInfo &f : fields)
        select << expressions.value(f.Name, QStringLiteral("D.") + f.Name);
    return FieldRows(server, call, fields,
                     QStringLiteral("SELECT %1 FROM TREATMENTPLAN_DAY D LEFT JOIN INCIDENT_TREATMENTPLAN P ON P.ID = "
                                    "D.TREATMENTPLAN_ID LEFT JOIN INCIDENT I ON I.ID = COALESCE(D.INCIDENT_ID, P.INCIDENT_ID) "
                                    "LEFT JOIN CONTACT PR ON PR.ID = COALESCE(D.PROVIDER_ID, I.PRIMARY_PROVIDERID) AND "
                                    "PR.CONTACT_TYPE = 'PR' LEFT JOIN RESOURCE PC ON PC.ID = COALESCE(D.PROVIDER_ID, "
                                    "I.PRIMARY_PROVIDERID) AND PC.RESOURCE_TYPE = 'P' AND COALESCE(PC.PROVIDER_ID, 0) <= 0 LEFT JOIN "
                                    "LOCATIONS L ON L.ID = D.SERVICELOCATION_ID LEFT JOIN FEE F ON F.ID = COALESCE(D.FEE_ID, "
                                    "I.FEE_ID) WHERE D.ID = ?")
                         .arg(select.join(QStringLiteral(", "))),
                     {VarToInt(call.Param(QStringLiteral("TreatmentPlanScheduleID")))});
}

// ---------------------------------------------------------------- lookups

// Arguments: the locations as an id list, the user, two "N" switches, the
// short date format, 0. "name=ID" lines of the clients and groups one may
// book, by name.
TSOAReply ScheduleClients(TKalmoraServer &server, TCall &)
{
    return Value(NameValueLines(server,
                                QStringLiteral("SELECT DISPLAY_NAME, ID FROM CONTACT WHERE CONTACT_TYPE IN ('PT', 'GP') "
                                               "AND COALESCE(DELETED, 'N') <> 'Y' AND COALESCE(DISPLAY_NAME, '') <> '' "
                                               "ORDER BY DISPLAY_NAME, ID")));
}

// Arguments: provider, location. The provider's column at that office; 0
// when the provider does not work there.
TSOAReply ProviderResourceID(TKalmoraServer &server, TCall &call)
{
    const int provider = VarToInt(call.Arg(0));
    const int location = VarToInt(call.Arg(1));
    int id = 0;
    server.Run([&](QSqlDatabase &db) {
        QString live;
        if (TKalmoraServer::TableColumns(db, QStringLiteral("RESOURCE")).contains(QLatin1String("DELETED")))
            live = QStringLiteral(" AND COALESCE(DELETED, 'N') <> 'Y'");
        // A provider column without a provider record is known by its own id.
        id = SQLScalar(db,
                       QStringLiteral("SELECT ID FROM RESOURCE WHERE RESOURCE_TYPE = 'P' AND LOCATION_ID = ? AND "
                                      "(PROVIDER_ID = ? OR (COALESCE(PROVIDER_ID, 0) <= 0 AND ID = ?))%1 ORDER BY ID "
                                      "LIMIT 1")
                           .arg(live),
                       {location, provider, provider})
                 .toInt();
    });
    return Value(id);
}

// ---------------------------------------------------------------- area

void CreateSchema(TKalmoraServer &server)
{
    // A weekly slot may name the provider who sees the client then.
    server.EnsureColumn(QStringLiteral("TREATMENTPLAN_DAY"), QStringLiteral("PROVIDER_ID"), QStringLiteral("INTEGER"));
}

void Register(TKalmoraServer &server)
{
    // The screens that find free times: the book, the finder, the waiting list, the group record.
    const std::vector<int> finders = {KalmoraScreens::Schedule, KalmoraActionRights::FindAppointments, KalmoraScreens::WaitingList,
                                      KalmoraScreens::WaitingListEntry, KalmoraScreens::GroupRecord};
    const TKalmoraAccess booking = ReadRight(finders);
    // The client record books its own client's plan and visits as well.
    const TKalmoraAccess clientBooking = ReadRight(KalmoraScreens::With(finders, {KalmoraScreens::ClientRecord}));
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Schedule, "LOCATION_RESOURCES", LocationResources, booking},
        {Schedule, "LocationSchedules", LocationSchedules, booking},
        {Schedule, "RESOURCE_ALLOCATION", ResourceAllocation, booking},
        {Schedule, "TREATMENTPLANSCHEDULE_DETAIL", TreatmentPlanScheduleDetail, clientBooking},
        {Lookup, "ScheduleClients", ScheduleClients, clientBooking},
        {Lookup, "ProviderResourceID", ProviderResourceID, SessionRead("the booking resource of a provider")},
    });
}

// The first demo client's incident gets a treatment plan seen by the first
// provider of its office on Mondays at 15:00 and Wednesdays at 14:00 for 30
// minutes over the coming two months.
void LoadDemo(TKalmoraServer &server)
{
    RunInTransaction(server, [&](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM TREATMENTPLAN_DAY")).toInt() == 0) {
            QSqlQuery q = SQLExec(
                db, QStringLiteral("SELECT I.ID, I.SERVICELOCATION_ID, CASE WHEN COALESCE(R.PROVIDER_ID, 0) > 0 THEN "
                                   "R.PROVIDER_ID ELSE R.ID END AS PROVIDER_ID FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID "
                                   "JOIN RESOURCE R ON R.LOCATION_ID = I.SERVICELOCATION_ID AND R.RESOURCE_TYPE = "
                                   "'P' WHERE C.CONTACT_TYPE = "
                                   "'PT' AND COALESCE(I.SERVICELOCATION_ID, 0) > 0 ORDER BY I.ID, R.ORDINAL, R.ID "
                                   "LIMIT 1"));
            if (q.next()) {
                const TServerRow row(q);
                const int incident = row.Int(QStringLiteral("ID"));
                const QDate today = QDate::currentDate();
                SQLExec(db,
                        QStringLiteral("INSERT INTO INCIDENT_TREATMENTPLAN (INCIDENT_ID, VISITS, UNITS, COMMENTS, "
                                       "EFFECTIVE_DATE, START_DATE, EXPIRY_DATE, CONTACT_TYPE, DELETED) VALUES (?, 16, "
                                       "16, 'Twice weekly', ?, ?, ?, 'PA', 'N')"),
                        {incident, IsoDateText(today), IsoDateText(today), IsoDateText(today.addMonths(2))});
                const int plan = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
                for (const auto &[day, time] : {std::pair{1, 900}, std::pair{3, 840}})
                    SQLExec(db,
                            QStringLiteral("INSERT INTO TREATMENTPLAN_DAY (INCIDENT_ID, TREATMENTPLAN_ID, DAY_OF_WEEK, "
                                           "DAY_TIME, DURATION, SERVICELOCATION_ID, SCHEDULED, PROVIDER_ID) VALUES (?, "
                                           "?, ?, ?, 30, ?, 'N', ?)"),
                            {incident, plan, day, time, row[QStringLiteral("SERVICELOCATION_ID")],
                             row[QStringLiteral("PROVIDER_ID")]});
            }
        }
    });
}

} // namespace KalmoraServerScheduleAvailabilityArea

const TKalmoraServerArea ScheduleAvailabilityPart{"ScheduleAvailability",
                                                   KalmoraServerScheduleAvailabilityArea::CreateSchema,
                                                   KalmoraServerScheduleAvailabilityArea::Register,
                                                   KalmoraServerScheduleAvailabilityArea::LoadDemo};
