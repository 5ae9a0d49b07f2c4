// Booking on the development server: new appointments and blockings (one or
// a series by recurrence code and end) checked per resource against its
// hours, special shifts and bookings, changes of one appointment or
// blocking, the booking warnings of "CheckAppointment", the details the
// editor and the book read (incident, appointment, payor authorisation),
// and the waiting-list entries offered for freed time. Demo data: fees with
// durations and waiting-list entries that fit a free demo slot.
#include "Schedule/KalmoraServer.Schedule.h"

#include "DateUtils.h"
#include "Exceptions.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace KalmoraServerScheduleBookingArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::Value;
using KalmoraServerAreaHelpers::ValueAndRows;
using KalmoraServerAreaHelpers::ColumnOrNull;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::FieldRows;

// Each handler is registered under one of these service names, and the handler passes the same
// name to ScheduleDeclaredFields to find its columns. WAITLISTING_DETAIL belongs to Operation and
// WAITINGLIST_EMAILSETTINGS to Lookup; the other handlers here use Schedule. The two uses have to
// agree when a handler is moved.
const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
// Book asks for one of these three rights at the request's office. The waiting list right stands
// in for BookRight only when WaitingListVisit accepts the request; a blocking is judged by
// BlockRight alone.
constexpr int BookRight = KalmoraActionRights::BookAppointments;
constexpr int BlockRight = KalmoraActionRights::BookBlockings;
constexpr int WaitingListRight = KalmoraActionRights::AddToWaitingList;
constexpr int BookModule = KalmoraScreens::Schedule;
// A series never runs longer than this, whatever end it asks for.
constexpr int MaxOccurrences = 400;

// Returns quietly when the session holds the right at the office and throws otherwise, so callers
// need no result to test. Call it before entering server.Run, as Book and the two updates do,
// because rights are read outside the database's lock.
void CheckBookingRight(TKalmoraServer &server, const TKalmoraServerSession &ASession, int ARight, int ALocation)
{
    if (!server.HasRight(ASession, {ARight}, 0x8000, ALocation))
        throw Exception(QStringLiteral("Access denied: you may not book in this office."));
}

// ---------------------------------------------------------------------------
// Series and the free/occupied check

struct TRequest
{
    // The values of one booking request after ReadRequest has filled in the defaults. An ID counts
    // as given only when it is above 0, so 0 and -1 both mean "none" in the checks and in the
    // insert.
    bool Blocking = false;
    int LocationID = 0;
    int IncidentID = 0;
    // An invalid QDate means "not given". SeriesDates takes the expiry date before the end date as
    // the last day, and BookingRequestProblem refuses a request without a start date.
    QDate StartDate, EndDate, ExpiryDate;
    // Both are minutes, the start counted from midnight: 900 is 15 * 60, three in the afternoon.
    // Slot ends are worked out as StartTime + Duration.
    int StartTime = 0, Duration = 0;
    QString EndPeriod;
    int EndDuration = 0;
    QString Description;
    bool Confirmed = false;
    int ColorID = -1, FeeID = -1, WaitingListID = -1, TreatmentPlanDayID = -1;
    QString Status;
    QString Notes;
    // The order matters: InsertAppointment takes the first given one as the main resource, and
    // ScheduleSlotAnswer checks them in this order, so the first that refuses is the one named in
    // a conflict.
    int Resources[3] = {-1, -1, -1}; // provider, room, equipment
    QString RecurrenceType;
    int RecurrenceDay = 0, RecurrenceWeek = 0;
    // Indexed by QDate::dayOfWeek() - 1, because Qt numbers Monday as 1 and Sunday as 7.
    bool Days[7] = {}; // Monday .. Sunday
    // "1" books over other bookings, "2" books nothing when any date is refused; with another
    // value the free dates are booked and the refused ones reported.
    QString BookOption;
    bool CopyNotes = false;
    int TreatmentLocationID = -1;
    bool AtHome = false, TeleHealth = false, DoNotCount = false;
};

// Turns the request's JSON into a TRequest without refusing anything: a missing key, or a value of
// the wrong JSON type, takes the default. A number sent as text, such as "30", is not converted,
// and a flag has to be a JSON true, not "Y". Whether the result can be booked is judged later by
// BookingRequestProblem.
TRequest ReadRequest(const QJsonObject &o, bool ABlocking)
{
    // Dates travel as day numbers. The fraction, if there is one, is cut off, and a missing, zero
    // or negative number gives an invalid QDate, which the rest of the code reads as "no date".
    auto day = [&](const char *k) {
        const qint64 n = qint64(o.value(QLatin1String(k)).toDouble());
        return n > 0 ? DayNumberToDate(double(n)) : QDate();
    };
    // The default is 0 for quantities and times; the optional IDs pass -1. IncidentID keeps 0,
    // which the later "> 0" tests treat the same way.
    auto num = [&](const char *k, int ADefault = 0) { return o.value(QLatin1String(k)).toInt(ADefault); };
    TRequest r;
    r.Blocking = ABlocking;
    r.LocationID = num("locationid");
    r.IncidentID = num("incidentid");
    r.StartDate = day("startdate");
    r.EndDate = day("enddate");
    r.ExpiryDate = day("expirydate");
    r.StartTime = num("starttime");
    r.Duration = num("duration");
    r.EndPeriod = o.value(QStringLiteral("endperiod")).toString();
    r.EndDuration = num("endduration");
    r.Description = o.value(QStringLiteral("description")).toString();
    r.Confirmed = o.value(QStringLiteral("confirmed")).toBool();
    r.ColorID = num("colorid", -1);
    r.FeeID = num("feeid", -1);
    r.WaitingListID = num("waitinglistid", -1);
    r.TreatmentPlanDayID = num("treatmentplanscheduleid", -1);
    // A blocking is stored as an appointment row with status "B", whatever status the request
    // names. CheckAppointment relies on that letter to leave blockings out of the client's
    // bookings.
    r.Status = ABlocking ? QStringLiteral("B") : o.value(QStringLiteral("status")).toString(QStringLiteral("P"));
    r.Notes = o.value(QStringLiteral("notes")).toString();
    r.Resources[0] = num("presourceid", -1);
    r.Resources[1] = num("rresourceid", -1);
    r.Resources[2] = num("eresourceid", -1);
    // Without a recurrence code the request is a single booking: "1" matches none of the series
    // codes in SeriesDates and falls through to its last branch.
    r.RecurrenceType = o.value(QStringLiteral("recurrencetype")).toString(QStringLiteral("1"));
    r.RecurrenceDay = num("recurrenceday");
    r.RecurrenceWeek = num("recurrenceweek");
    // The names stand in Monday-to-Sunday order so that position d fills Days[d]; another order
    // would shift the weekdays of a weekly series.
    static const char *const days[7] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    for (int d = 0; d < 7; ++d)
        r.Days[d] = o.value(QLatin1String(days[d])).toBool();
    r.BookOption = o.value(QStringLiteral("bookoption")).toString(QStringLiteral("0"));
    r.CopyNotes = o.value(QStringLiteral("copynotes")).toBool();
    r.TreatmentLocationID = num("treatmentlocationid", -1);
    r.AtHome = o.value(QStringLiteral("athome")).toBool();
    r.TeleHealth = o.value(QStringLiteral("telehealth")).toBool();
    r.DoNotCount = o.value(QStringLiteral("donotcountasavailabletime")).toBool();
    return r;
}

// The days of the series from the start to its last day (the end date, or
// the expiry date when given). "W" runs weekly on the flagged days, "2" to
// "4" every second to fourth week on them, "P" every N weeks, "D" monthly on
// a day of the month, "X" monthly in the N-th week; "1" once.
QList<QDate> SeriesDates(const TRequest &r)
{
    // Only works out dates; hours, bookings and closed days are looked at later in FreeDates. The
    // dates come out in ascending order, which BookDates needs because it stores the last one as
    // the end of the series. The list can be empty, for instance when no flagged weekday falls
    // between the start and the last day.
    QList<QDate> out;
    const QDate start = r.StartDate;
    // Book has already refused a request without a date, but WaitingListVisit and
    // ScheduleSeriesDates can come here without that check.
    if (!start.isValid())
        return out;
    // The expiry date wins over the end date when both are given. With neither, or with a last day
    // before the start, the range shrinks to the start day alone, so the loops below still end.
    QDate last = r.ExpiryDate.isValid() ? r.ExpiryDate : r.EndDate;
    if (!last.isValid() || last < start)
        last = start;
    const QString code = r.RecurrenceType;
    const auto flagged = [&](const QDate &d) { return r.Days[d.dayOfWeek() - 1]; };
    // A weekly series without any flagged weekday repeats on the weekday of its start instead of
    // yielding nothing.
    bool anyDay = false;
    for (bool b : r.Days)
        anyDay = anyDay || b;
    if (code == QLatin1String("W") || code == QLatin1String("2") || code == QLatin1String("3") ||
        code == QLatin1String("4")) {
        // "W" steps by one week; for the other codes the digit itself is the step, so "3" keeps
        // one week in three.
        const int every = code == QLatin1String("W") ? 1 : code.toInt();
        // Weeks are counted from the Monday of the start's week, not from the start, so that all
        // flagged days of one calendar week are kept or skipped together. Example: code "2", start
        // Wednesday the 5th, Monday and Friday flagged. The week begins on Monday the 3rd; Friday
        // the 7th is in week 0 and kept, the 10th and 14th are in week 1 and skipped, and Monday
        // the 17th (14 / 7 = 2) is kept again.
        const QDate weekStart = start.addDays(-(start.dayOfWeek() - 1));
        for (QDate d = start; d <= last && out.size() < MaxOccurrences; d = d.addDays(1)) {
            const qint64 week = weekStart.daysTo(d) / 7;
            if (week % every == 0 && (anyDay ? flagged(d) : d.dayOfWeek() == start.dayOfWeek()))
                out << d;
        }
    } else if (code == QLatin1String("P")) {
        // At least one week: a step of 0 would stay on the start day and fill the list with the
        // same date up to MaxOccurrences. The weekday flags play no part here; the series stays on
        // the start's weekday.
        const int every = std::max(1, r.RecurrenceWeek);
        for (QDate d = start; d <= last && out.size() < MaxOccurrences; d = d.addDays(7 * every))
            out << d;
    } else if (code == QLatin1String("D")) {
        // Without a day of the month the start's own day is used.
        const int dayOfMonth = r.RecurrenceDay > 0 ? r.RecurrenceDay : start.day();
        // The loop walks the first days of the months, not the booked days, since adding a month
        // to the 31st would be moved back to a shorter month's last day and the series would
        // drift.
        for (QDate m(start.year(), start.month(), 1); m <= last && out.size() < MaxOccurrences; m = m.addMonths(1)) {
            // A month without that day gives an invalid date and is skipped, not moved: day 31
            // from January to April books 31 January and 31 March only. The range test also drops
            // a day of the first month that lies before the start.
            const QDate d(m.year(), m.month(), dayOfMonth);
            if (d.isValid() && d >= start && d <= last)
                out << d;
        }
    } else if (code == QLatin1String("X")) {
        // Held to 1 to 4, so 0 means the first week and 5 the fourth. The first such weekday lies
        // on day 7 at the latest, and 7 + 21 = 28 exists in every month, so the date worked out
        // below stays inside its month.
        const int week = std::clamp(r.RecurrenceWeek, 1, 4);
        for (QDate m(start.year(), start.month(), 1); m <= last && out.size() < MaxOccurrences; m = m.addMonths(1)) {
            // Finds the first day of the month that has the start's weekday, then moves on by
            // whole weeks. With a start on Tuesday the 20th and week 2, the second Tuesday lies
            // between the 8th and the 14th, before the start, so the series begins in the next
            // month and the start day itself is not booked.
            QDate d = m;
            while (d.dayOfWeek() != start.dayOfWeek())
                d = d.addDays(1);
            d = d.addDays(7 * (week - 1));
            if (d >= start && d <= last)
                out << d;
        }
    } else {
        // Code "1" and any code not named above give the start day alone; the end date has no
        // effect.
        out << start;
    }
    return out;
}

struct TConflict
{
    // One refused date as the caller is told of it: the time is the request's start in minutes,
    // and the location is filled only when another booking was in the way.
    QDate Date;
    int Time = 0;
    QString Resource;
    QString Location;
};

QString ResourceName(QSqlDatabase &db, int AResourceID)
{
    return SQLScalar(db, QStringLiteral("SELECT DESCRIPTION FROM RESOURCE WHERE ID = ?"), {AResourceID}).toString();
}

// Why a resource cannot take the slot's time on its date: no hours that
// day, a start outside them (unless the practice books outside them; the book
// asks about the start alone, so a visit may run past the end of the day), or
// another booking there that its status does not free (not the slot's own
// appointment or series).
TScheduleSlotAnswer::TKind Blocked(QSqlDatabase &db, int AResourceID, const TScheduleSlot &ASlot, QString &AClashLocation)
{
    using TKind = TScheduleSlotAnswer::TKind;
    // Cleared first, so a caller that reuses one string for several resources does not keep the
    // office of an earlier clash. It is filled only for the answer Booked.
    AClashLocation.clear();
    int from = 0, to = 0;
    if (ASlot.Hours) {
        // A day without hours is refused even where the practice books outside the hours; that
        // setting concerns only the start time tested next.
        if (!ScheduleResourceHours(db, AResourceID, ASlot.Date, from, to))
            return TKind::NoHours;
        // The end of the hours is not a possible start. With hours from 480 to 1020 a start at
        // 1020 is refused, while 1005 for 30 minutes passes although it ends at 1035.
        if ((ASlot.Start < from || ASlot.Start >= to) &&
            !KalmoraServerAreaHelpers::PracticeFlag(db, "ALLOW_BOOK_UNAVAILABLETIMES"))
            return TKind::OutsideHours;
    }
    // Placed after the tests of the hours on purpose: booking over others skips only the search
    // for a clash, not the day off or the working time.
    if (ASlot.OverBookings)
        return TKind::Free;
    // Two times clash when each starts before the other ends, so bookings may touch. Against a
    // booking from 600 to 630, a slot at 615 clashes (600 < 645 and 630 > 615), while one at 630
    // does not (630 > 630 is false). The resource is looked for in all three columns, because a
    // room or a piece of equipment may be another booking's side resource or the main one. An
    // ignored series of 0 or less switches that exception off.
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT L.COMPANY_NAME AS LOCATION_NAME FROM APPOINTMENT A LEFT JOIN LOCATIONS L ON L.ID = "
                                         "A.LOCATION_ID WHERE COALESCE(A.DELETED, 'N') <> 'Y' AND A.STATUS NOT IN "
                                         "%1 AND A.APPOINTMENT_DATE = ? AND A.ID <> ? AND (? <= 0 OR "
                                         "COALESCE(A.RECURRENCE_ID, 0) <> ?) AND (A.RESOURCE_ID = ? OR "
                                         "A.ROOM_RESOURCEID = ? OR A.EQUIPMENT_RESOURCEID = ?) AND A.START_TIME < ? AND "
                                         "A.START_TIME + A.DURATION > ? LIMIT 1")
                              .arg(ScheduleFreeingStatusesSql()),
                          {IsoDateText(ASlot.Date), ASlot.IgnoreID, ASlot.IgnoreSeries, ASlot.IgnoreSeries, AResourceID,
                           AResourceID, AResourceID, ASlot.Start + ASlot.Duration, ASlot.Start});
    // One row is enough to refuse, hence the LIMIT 1; which of several clashing bookings gives the
    // location name is left open.
    if (!q.next())
        return TKind::Free;
    AClashLocation = TServerRow(q).Str(QStringLiteral("LOCATION_NAME"));
    return TKind::Booked;
}

bool Occupied(QSqlDatabase &db, int AResourceID, const TScheduleSlot &ASlot, QString &AClashLocation)
{
    // Folds the kinds of refusal into yes or no: no hours and outside the hours count as occupied
    // too, not only a clash with another booking.
    return Blocked(db, AResourceID, ASlot, AClashLocation) != TScheduleSlotAnswer::TKind::Free;
}

// Builds a slot from loose values for callers without one. What is not set here, such as the
// ignored series and the overbooking flag, keeps the defaults of TScheduleSlot.
bool Occupied(QSqlDatabase &db, int AResourceID, const QDate &ADate, int AStart, int ADuration, int AIgnoreID,
              QString &AClashLocation)
{
    TScheduleSlot slot;
    slot.Date = ADate;
    slot.Start = AStart;
    slot.Duration = ADuration;
    slot.IgnoreID = AIgnoreID;
    return Occupied(db, AResourceID, slot, AClashLocation);
}

// Only a practice that asks it ("Do not allow scheduler changes for
// timesheet-entered days") closes a day's book once its timesheet starts.
bool DayClosed(QSqlDatabase &db, int ALocation, const QDate &ADate, const QList<int> &AResources = {})
{
    // The practice's setting is asked first; where it is off no day counts as closed and the
    // timesheets are not read.
    if (!KalmoraServerAreaHelpers::PracticeFlag(db, "SCHEDULE_NOTCHANGETIMESHEETAPPT"))
        return false;
    // Collects one placeholder per real resource. Zeros and negative IDs stand for "none" and are
    // dropped, so callers can pass the three columns of an appointment as they are.
    QStringList named;
    QVariantList resources;
    for (int r : AResources)
        if (r > 0) {
            named << QStringLiteral("?");
            resources << r;
        }
    const QString day = IsoDateText(ADate);
    // Without a named resource there is no provider to compare, so any timesheet of the office on
    // that date closes the day.
    if (named.isEmpty())
        return SQLScalar(db,
                         QStringLiteral("SELECT COUNT(*) FROM TIMESHEET_HEADER WHERE LOCATION_ID = ? AND "
                                        "SUBSTR(TIMESHEET_DATE, 1, 10) = ?"),
                         {ALocation, day})
                   .toInt()
               > 0;
    // A timesheet is one provider's day: it closes each of his columns,
    // whichever office or book it stands in; one naming nobody closes the
    // office's day.
    const QString in = named.join(u',');
    // The order follows the placeholders: date, office, then the resource IDs twice, because %1
    // stands twice in the text and arg() replaces both. With two resources that makes six values.
    QVariantList binds{day, ALocation};
    binds << resources << resources;
    // A timesheet closes the day in one of three ways: it names neither provider nor resource and
    // belongs to this office, it names one of the resources, or its provider owns one of them. The
    // last two do not look at the office, so a timesheet written elsewhere closes the provider's
    // columns here as well.
    return SQLScalar(
               db,
               QStringLiteral("SELECT COUNT(*) FROM TIMESHEET_HEADER H WHERE SUBSTR(H.TIMESHEET_DATE, 1, 10) = ? "
                              "AND ((COALESCE(H.PROVIDER_ID, 0) <= 0 AND COALESCE(H.RESOURCE_ID, 0) <= 0 AND "
                              "H.LOCATION_ID = ?) OR H.RESOURCE_ID IN (%1) OR (COALESCE(H.PROVIDER_ID, 0) > 0 AND "
                              "H.PROVIDER_ID IN (SELECT PROVIDER_ID FROM RESOURCE WHERE ID IN (%1))))")
                   .arg(in),
               binds)
               .toInt()
           > 0;
}

QJsonObject ConflictJson(const TConflict &c)
{
    // The date goes back as a day number, the form in which the request sent its own dates.
    return QJsonObject{{QStringLiteral("date"), qint64(DateToDayNumber(c.Date))},
                       {QStringLiteral("time"), c.Time},
                       {QStringLiteral("resource"), c.Resource},
                       {QStringLiteral("location"), c.Location}};
}

// Stores the rule of a series and returns the ID its appointments share as RECURRENCE_ID. The end
// date stored is ALast as the caller worked it out, not the request's end date; the expiry date
// stays NULL when none was given.
int NewSeries(QSqlDatabase &db, const TRequest &r, const QDate &ALast)
{
    SQLExec(db,
            QStringLiteral("INSERT INTO APPOINTMENT_RECURRENCE (RECURRENCE, RECURRENCE_DAY, RECURRENCE_WEEK, MONDAY, "
                           "TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY, SUNDAY, END_DURATION, END_PERIOD, "
                           "END_DATE, EXPIRY_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {r.RecurrenceType, r.RecurrenceDay, r.RecurrenceWeek, BoolToYN(r.Days[0]), BoolToYN(r.Days[1]),
             BoolToYN(r.Days[2]), BoolToYN(r.Days[3]), BoolToYN(r.Days[4]), BoolToYN(r.Days[5]), BoolToYN(r.Days[6]),
             r.EndDuration, r.EndPeriod, IsoDateText(ALast),
             r.ExpiryDate.isValid() ? QVariant(IsoDateText(r.ExpiryDate)) : QVariant()});
    // Has to follow the INSERT directly on the same connection, as another insert in between would
    // change the answer. ID is the table's INTEGER PRIMARY KEY, so the row ID is the ID.
    return SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
}

// Why a request cannot be booked at all: no date, no duration or no
// resource; empty when it can.
QString BookingRequestProblem(const TRequest &r)
{
    // The date and duration are tested before the resources, so a request lacking both is told
    // about the date or duration. One resource of any kind is enough: the loop leaves with an
    // empty text at the first it finds.
    if (!r.StartDate.isValid() || r.Duration < 1)
        return QStringLiteral("The booking has no date or no duration.");
    for (int rid : r.Resources)
        if (rid > 0)
            return QString();
    return QStringLiteral("No resource is given for the booking.");
}

// The dates of ADates every resource is free on (over other bookings too
// when the booking option books over conflicts); each date's first refusal
// goes into AConflicts; AClosed counts the dates refused as closed days.
QList<QDate> FreeDates(QSqlDatabase &db, const TRequest &r, const QList<QDate> &ADates, QJsonArray &AConflicts,
                       int &AClosed)
{
    // Each date is judged against what is stored now; nothing is written until BookDates runs. A
    // refused date adds exactly one entry to AConflicts, and Book relies on that when it compares
    // the closed days with the number of conflicts.
    QList<QDate> free;
    const bool overbook = r.BookOption == QLatin1String("1");
    for (const QDate &d : ADates) {
        TScheduleSlot slot;
        slot.Date = d;
        slot.Start = r.StartTime;
        slot.Duration = r.Duration;
        slot.Resources = {r.Resources[0], r.Resources[1], r.Resources[2]};
        // Booking over conflicts books over other bookings only: a closed
        // day, a day off and a time outside the hours of any of its
        // resources stay refused.
        slot.OverBookings = overbook;
        // The office is passed, so closed days are tested as well; ScheduleCheckSlot passes 0
        // instead and leaves that test to its caller.
        const TScheduleSlotAnswer answer = ScheduleSlotAnswer(db, r.LocationID, slot);
        if (answer.Free()) {
            free << d;
            continue;
        }
        AClosed += answer.Kind == TScheduleSlotAnswer::TKind::DayClosed ? 1 : 0;
        // A closed day is refused before any resource is looked at, so its answer names none. The
        // conflict then shows the first resource the request gives: provider, else room, else
        // equipment.
        int rid = answer.Resource;
        for (int i = 0; rid <= 0 && i < 3; ++i)
            rid = r.Resources[i];
        AConflicts.append(ConflictJson({d, r.StartTime, ResourceName(db, rid), answer.Location}));
    }
    return free;
}

// What every occurrence of a booking shares.
struct TBookingRow
{
    // A reference, not a copy: the request has to outlive this row. BookDates builds it on the
    // stack and uses it only inside its transaction.
    const TRequest &Request;
    bool Blocking;
    int ClientID;
    // The colour's own value, looked up once by BookDates and stored beside COLOR_ID; a null
    // QVariant leaves the column empty.
    QVariant Color;
    // 0 for a booking that belongs to no series; it is then stored as NULL.
    int SeriesID;
    QString UserName;
};

// One occurrence; the notes go on the first only unless asked to be copied.
// The new appointment's ID.
int InsertAppointment(QSqlDatabase &db, const TBookingRow &b, const QDate &ADate, bool AFirst)
{
    const TRequest &r = b.Request;
    // AFirst means the first occurrence actually booked. When the first date asked for is refused,
    // the notes move to the next one that is free.
    const bool notes = AFirst || r.CopyNotes;
    // One stamp for creation, last change and note, so a new booking shows the same moment in the
    // three columns.
    const QString now = ScheduleStamp();
    // The main resource goes into RESOURCE_ID and is not repeated in the room or equipment column.
    // Provider 4, room 7 and equipment 9 are stored as 4, 7, 9; room 7 with equipment 9 as 7,
    // NULL, 9; equipment 9 alone as 9, NULL, NULL. StoredResources follows the same rule for
    // changes, so the two have to stay alike. The values must keep the order of the column list,
    // as they are bound by position.
    SQLExec(
        db,
        QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, ROOM_RESOURCEID, EQUIPMENT_RESOURCEID, "
                       "CLIENT_ID, INCIDENT_ID, APPOINTMENT_DATE, START_TIME, DURATION, STATUS, DESCRIPTION, COLOR, "
                       "COLOR_ID, NOTES, NOTE_DATE, NOTE_USERNAME, CONFIRMED, TREATMENTLOCATION_ID, AT_HOME, "
                       "TELEHEALTH, DO_NOT_COUNT_AS_AVAILABLE, RECURRENCE_ID, FEE_ID, CREATE_STAMP, USER_NAME, "
                       "UPDATE_STAMP, UPDATED_USERNAME) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {r.LocationID,
         // the book places a booking by its main resource
         r.Resources[0] > 0   ? r.Resources[0]
         : r.Resources[1] > 0 ? r.Resources[1]
                              : r.Resources[2],
         r.Resources[0] > 0 && r.Resources[1] > 0 ? QVariant(r.Resources[1]) : QVariant(),
         (r.Resources[0] > 0 || r.Resources[1] > 0) && r.Resources[2] > 0 ? QVariant(r.Resources[2]) : QVariant(),
         b.ClientID > 0 ? QVariant(b.ClientID) : QVariant(), r.IncidentID > 0 ? QVariant(r.IncidentID) : QVariant(),
         IsoDateText(ADate), r.StartTime, r.Duration, r.Status, b.Blocking ? QVariant(r.Description) : QVariant(),
         b.Color, r.ColorID > 0 ? QVariant(r.ColorID) : QVariant(), notes ? QVariant(r.Notes) : QVariant(),
         !r.Notes.isEmpty() && notes ? QVariant(now) : QVariant(),
         !r.Notes.isEmpty() && notes ? QVariant(b.UserName) : QVariant(), BoolToYN(r.Confirmed),
         r.TreatmentLocationID > 0 ? QVariant(r.TreatmentLocationID) : QVariant(), BoolToYN(r.AtHome),
         BoolToYN(r.TeleHealth), BoolToYN(r.DoNotCount), b.SeriesID > 0 ? QVariant(b.SeriesID) : QVariant(),
         r.FeeID > 0 ? QVariant(r.FeeID) : QVariant(), now,
         // Who booked it, its last change until another comes.
         b.UserName, now, b.UserName});
    return SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
}

// Books the free dates in one transaction (a series when the request makes
// more than one date) and marks the waiting list entry scheduled. The first
// appointment's ID.
int BookDates(QSqlDatabase &db, const TRequest &r, bool ABlocking, const QList<QDate> &ADates,
              const QList<QDate> &AFree, const QString &AUserName)
{
    // Only an appointment takes the client of its incident; for a blocking, or without an
    // incident, 0 is kept and stored as NULL.
    int client = 0;
    if (!ABlocking && r.IncidentID > 0)
        client = SQLScalar(db, QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {r.IncidentID}).toInt();
    // Read before the transaction and shared by all occurrences, so the colour is looked up once
    // and not per date.
    QVariant color;
    if (r.ColorID > 0)
        color = SQLScalar(db, QStringLiteral("SELECT COLOR FROM APPOINTMENT_COLOR WHERE ID = ?"), {r.ColorID});
    int firstID = 0;
    // The series row, the appointments and the marks on the waiting list and the treatment plan
    // belong together; storing part of them would leave, say, an entry marked scheduled without
    // its visit.
    InTransaction(db, [&] {
        // Judged by the dates asked for, not by the free ones: of four weekly dates with three
        // refused, the one booked still gets a series. The last date asked for becomes the end of
        // the series, even if that date was refused.
        const int series = ADates.size() > 1 ? NewSeries(db, r, ADates.last()) : 0;
        const TBookingRow row{r, ABlocking, client, color, series, AUserName};
        for (const QDate &d : AFree) {
            // firstID stays 0 until one insert has succeeded, so it marks the first occurrence and
            // is also the ID returned to the caller.
            const bool first = firstID == 0;
            const int id = InsertAppointment(db, row, d, first);
            if (first)
                firstID = id;
        }
        // Marks the entry so that SearchWaitingList stops offering it and a later Book of the same
        // entry is refused.
        if (!ABlocking && r.WaitingListID > 0)
            SQLExec(db, QStringLiteral("UPDATE WAITING_LIST SET SCHEDULED = 'Y' WHERE ID = ?"), {r.WaitingListID});
        // A treatment plan's day booked from the finder is scheduled now; only
        // a day of the booked incident's plans.
        if (!ABlocking && r.TreatmentPlanDayID > 0 && firstID > 0)
            SQLExec(
                db,
                QStringLiteral("UPDATE TREATMENTPLAN_DAY SET SCHEDULED = 'Y' WHERE ID = ? AND (INCIDENT_ID = ? OR "
                               "TREATMENTPLAN_ID IN (SELECT ID FROM INCIDENT_TREATMENTPLAN WHERE INCIDENT_ID = ?))"),
                {r.TreatmentPlanDayID, r.IncidentID, r.IncidentID});
    });
    return firstID;
}

// A resource of another office cannot carry the booking (-5).
bool ResourcesOfLocation(QSqlDatabase &db, int ALocation, const QList<int> &AResources)
{
    // IDs of 0 or less are skipped as "none", so a list without real resources passes. An ID that
    // does not exist is refused like one of another office. Book and CheckEdit turn the false into
    // their own answer.
    for (int rid : AResources)
        if (rid > 0 &&
            SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM RESOURCE WHERE ID = ? AND LOCATION_ID = ?"), {rid, ALocation})
                    .toInt() == 0)
            return false;
    return true;
}

// The waiting list's right books one visit of an entry of the request's
// office for that entry's client, and nothing more.
bool WaitingListVisit(TKalmoraServer &server, const TRequest &r)
{
    // The series is expanded here to count its dates: a weekly code whose range holds one date
    // still counts as one visit, while two dates or none do not qualify.
    if (r.Blocking || r.WaitingListID <= 0 || SeriesDates(r).size() != 1)
        return false;
    bool fits = false;
    server.Run([&](QSqlDatabase &db) {
        // The incident is joined from the request's ID and not from the entry, because the point
        // is to compare the two clients. A missing incident gives a NULL client, read as 0, which
        // cannot equal the entry's client since that one must be above 0.
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT W.SERVICELOCATION_ID, W.CLIENT_ID, I.CLIENT_ID FROM WAITING_LIST W "
                                                 "LEFT JOIN INCIDENT I ON I.ID = ? WHERE W.ID = ?"),
                              {r.IncidentID, r.WaitingListID});
        fits = q.next() && q.value(0).toInt() == r.LocationID && q.value(1).toInt() > 0
               && q.value(2).toInt() == q.value(1).toInt();
    });
    return fits;
}

// The booking: every occurrence checked per resource; by the booking
// option the free ones are booked and the others reported ("0"), all are
// booked ("1"), or nothing is booked when any conflicts ("2").
TSOAReply Book(TKalmoraServer &server, TCall &call, bool ABlocking)
{
    // Two ways to refuse: text that is no JSON object, or a request without an office, comes back
    // as a service error, while a booking that cannot be made comes back as a normal answer with
    // id 0 and its reason in "error". A missing right throws.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(VarToStr(call.Arg(0)).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return TSOAReply::Error(QStringLiteral("The booking request is not a JSON object."));
    const TRequest r = ReadRequest(doc.object(), ABlocking);
    if (r.LocationID <= 0)
        return TSOAReply::Error(QStringLiteral("The booking has no location."));
    // The narrow right is asked only when the user lacks BookRight and the request is one fitting
    // visit from the waiting list. Someone with the waiting list right alone who sends two dates
    // therefore reaches the first branch and is refused there, with BookRight as the right asked
    // for.
    if (ABlocking || server.HasRight(call.Session, {BookRight}, 0x8000, r.LocationID) || !WaitingListVisit(server, r))
        CheckBookingRight(server, call.Session, ABlocking ? BlockRight : BookRight, r.LocationID);
    else
        CheckBookingRight(server, call.Session, WaitingListRight, r.LocationID);
    // id 0 with an empty error is the starting point; the steps below fill in one or the other.
    // Dates refused in a booking that partly succeeds are listed under "conflicts" while "error"
    // stays empty.
    QJsonObject answer{{QStringLiteral("id"), 0}, {QStringLiteral("error"), QString()}};
    if (const QString problem = BookingRequestProblem(r); !problem.isEmpty()) {
        answer.insert(QStringLiteral("error"), problem);
        return Value(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
    }
    int firstID = 0;
    QJsonArray conflicts;
    // The checks and the booking run in one pass under the database's lock, so the free dates
    // found are still free when they are written. A return inside the lambda ends only the lambda:
    // firstID stays 0 and the answer is still built below.
    server.Run([&](QSqlDatabase &db) {
        // The right was asked at the request's office: its resources must be that office's too.
        if (!ResourcesOfLocation(db, r.LocationID, {r.Resources[0], r.Resources[1], r.Resources[2]})) {
            answer.insert(QStringLiteral("error"),
                          QStringLiteral("The appointment's resource(s) are not the location's scheduled resource(s)."));
            return;
        }
        // Two desks may offer the same entry; the second booking of it is refused.
        if (!ABlocking && r.WaitingListID > 0
            && SQLScalar(db, QStringLiteral("SELECT COALESCE(SCHEDULED, 'N') FROM WAITING_LIST WHERE ID = ?"),
                         {r.WaitingListID})
                       .toString()
                   == QLatin1String("Y")) {
            answer.insert(QStringLiteral("error"), QStringLiteral("The waiting list item was booked already."));
            return;
        }
        // The full list is kept beside the free one because BookDates needs it to decide whether
        // this is a series and where it ends.
        const QList<QDate> dates = SeriesDates(r);
        int closedDays = 0;
        const QList<QDate> free = FreeDates(db, r, dates, conflicts, closedDays);
        // True only if every refusal was a closed day. With five dates, two of them closed and one
        // taken, the counts are 2 and 3, so the general text is used.
        const bool closed = closedDays > 0 && closedDays == conflicts.size();
        // A started timesheet is the reason the book names when it is the
        // only one, not a taken time.
        const QString why = closed ? ScheduleDayClosedText() : QStringLiteral("The time is not available.");
        // Option "2" stops at any conflict, before looking at what is free. For the other options
        // the booking fails only when no date is left, which also covers a series that yields no
        // dates at all; then there is an error but no conflict list.
        if (r.BookOption == QLatin1String("2") && !conflicts.isEmpty())
            answer.insert(QStringLiteral("error"),
                          closed ? why : QStringLiteral("The time is not available; nothing was booked."));
        else if (free.isEmpty())
            answer.insert(QStringLiteral("error"), why);
        else
            firstID = BookDates(db, r, ABlocking, dates, free, call.Session.UserName);
    });
    answer.insert(QStringLiteral("id"), firstID);
    if (!conflicts.isEmpty())
        answer.insert(QStringLiteral("conflicts"), conflicts);
    // Sent after server.Run has finished and only when something was stored, so the other screens
    // are not told to reload for a refused booking.
    if (firstID > 0)
        PublishScheduleUpdate(server, r.LocationID, call.Session);
    return Value(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}

// ---------------------------------------------------------------------------
// Changes


// The stored resources of a change's provider, room and equipment
// arguments: the main one (the column the book shows it in), the room beside
// a provider, the equipment beside either.
QList<int> StoredResources(int AProvider, int ARoom, int AEquipment)
{
    // The order of preference is provider, room, equipment. Given 4, 7, 9 the result is 4, 7, 9;
    // given 0, 7, 9 it is 7, 0, 9; given 0, 0, 9 it is 9, 0, 0. A 0 marks an unused place, which
    // the slot check and DayClosed skip.
    const int main = AProvider > 0 ? AProvider : ARoom > 0 ? ARoom : AEquipment;
    return {main, AProvider > 0 && ARoom > 0 ? ARoom : 0, main != AEquipment && AEquipment > 0 ? AEquipment : 0};
}

// A change of a booked appointment or blocking: -1 when it changes the
// time, resources, fee or client on a closed day (its timesheet copied
// them) or moves onto one; raises, as
// booking refuses, when the new time or resources cannot take it; 0 when it
// may be stored.
int CheckChange(QSqlDatabase &db, const TScheduleAppointment &AOld, const TScheduleSlot &ANew, bool ACopiedChanged)
{
    // The old and new resources are compared as sorted sets without the zeros, so that an empty
    // place or a different order does not count as a change. {4, 0, 9} and {9, 4, 0} are equal,
    // {4, 7} and {4} are not.
    QList<int> before{AOld.Resource, AOld.Room, AOld.Equipment}, after = ANew.Resources;
    for (QList<int> *l : {&before, &after}) {
        l->removeAll(0);
        std::sort(l->begin(), l->end());
    }
    const bool moved = ANew.Date != AOld.Date;
    const bool slot = moved || ANew.Start != AOld.Start || ANew.Duration != AOld.Duration || before != after;
    // The unsorted original is kept for the timesheet check, since a day may be closed for the old
    // resources and open for the new ones, or the other way round.
    const QList<int> old{AOld.Resource, AOld.Room, AOld.Equipment};
    // Both sides of a change are tested: the old day with the old resources, and the new day with
    // the new ones. An edit that touches neither the slot nor the fee or incident skips these
    // tests, so a note, a colour or the confirmation can still be changed after the timesheet was
    // started.
    if (((slot || ACopiedChanged)
         && (DayClosed(db, AOld.Location, AOld.Date, old) || DayClosed(db, AOld.Location, ANew.Date, ANew.Resources)))
        || (moved && DayClosed(db, AOld.Location, ANew.Date, ANew.Resources)))
        return -1;
    // An unchanged time stays as booked (perhaps over a conflict).
    if (slot)
        ScheduleCheckSlot(db, ANew);
    return 0;
}

// The resources an edit of an appointment or a blocking names (provider,
// room and equipment, arguments 5 to 7), and its new time (date, start and
// duration from ATimeArg) checked as booking checks it: 0 when the edit may
// be written, else its answer (-5 resources not of the office, -1 a closed
// day; a taken time raises). AIncidentArg: the incident's argument, -1 for
// a blocking.
int CheckEdit(QSqlDatabase &db, TCall &call, const TScheduleAppointment &AOld, int ATimeArg, int AFeeArg,
              int AIncidentArg, int &AProvider, int &ARoom, int &AEquipment)
{
    // Both update calls carry their resources in arguments 5 to 7, while their other positions
    // differ and come in as parameters. The three are handed back to the caller, which stores them
    // after a 0.
    AProvider = VarToInt(call.Arg(5));
    ARoom = VarToInt(call.Arg(6));
    AEquipment = VarToInt(call.Arg(7));
    // Measured against the office the appointment is stored under, the one whose right was
    // checked, and not against an office named in the call.
    if (!ResourcesOfLocation(db, AOld.Location, {AProvider, ARoom, AEquipment}))
        return -5;
    TScheduleSlot slot;
    // The date, start and duration stand side by side: from argument 2 for an appointment and from
    // argument 1 for a blocking.
    slot.Date = ScheduleArgDate(call.Arg(ATimeArg));
    slot.Start = VarToInt(call.Arg(ATimeArg + 1));
    slot.Duration = VarToInt(call.Arg(ATimeArg + 2));
    slot.Resources = StoredResources(AProvider, ARoom, AEquipment);
    // Without this the appointment would clash with its own stored time, for example when it moves
    // by only ten minutes.
    slot.IgnoreID = AOld.ID;
    // Both sides are raised to at least 0, because "no fee" may come as 0 or -1; a change from 0
    // to -1 is none. The incident below is compared the same way.
    const bool fee = std::max(0, VarToInt(call.Arg(AFeeArg))) != std::max(0, AOld.Fee);
    const bool incident =
        AIncidentArg >= 0 && std::max(0, VarToInt(call.Arg(AIncidentArg))) != std::max(0, AOld.Incident);
    // Keeps the answer to 0 or below, since callers treat anything under 0 as a refusal.
    return std::min(0, CheckChange(db, AOld, slot, fee || incident));
}

// Which of what "Copy these changes to all recurring appointments" copies
// the edit changed.
struct TSeriesChange
{
    // Set by UpdateAppointment from the values before and after the edit. With all three false
    // CopyToSeries has nothing to do.
    bool Fee = false, Color = false, Note = false;
};

// The fee, colour and note an edit changed, copied to the other live
// members of its series (AValues: fee, colour ID, colour, note). Each member
// keeps what the edit left alone, its own note among them. A member on a day
// whose timesheet was started takes no fee change, as its own edit would
// refuse it: a change that carries one leaves that member as it is.
void CopyToSeries(QSqlDatabase &db, int AID, int ASeries, const TSeriesChange &AChange, const QVariantList &AValues,
                  const QString &AUserName)
{
    // The SET list and its values grow in step, since they are bound by position. A change of the
    // fee alone gives "FEE_ID = ?" with one value; fee and colour together give three of each.
    QStringList set;
    QVariantList binds;
    if (AChange.Fee) {
        set << QStringLiteral("FEE_ID = ?");
        binds << AValues[0];
    }
    if (AChange.Color) {
        // The colour's ID and its copied value change together, or the book could show a colour
        // that does not match the ID.
        set << QStringLiteral("COLOR_ID = ?") << QStringLiteral("COLOR = ?");
        binds << AValues[1] << AValues[2];
    }
    if (AChange.Note) {
        // An emptied note also clears its date and author; otherwise the copies carry the current
        // time and the user who made the edit.
        const QString note = AValues[3].toString();
        set << QStringLiteral("NOTES = ?") << QStringLiteral("NOTE_DATE = ?") << QStringLiteral("NOTE_USERNAME = ?");
        binds << note << (note.isEmpty() ? QVariant() : QVariant(ScheduleStamp()))
              << (note.isEmpty() ? QVariant() : QVariant(AUserName));
    }
    // Needed before building the statement: an empty SET list would be invalid SQL.
    if (set.isEmpty())
        return;
    // Leaves out the edited appointment, which its own UPDATE has already written, and the deleted
    // members.
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT ID, LOCATION_ID, APPOINTMENT_DATE, RESOURCE_ID, ROOM_RESOURCEID, "
                                         "EQUIPMENT_RESOURCEID FROM APPOINTMENT WHERE RECURRENCE_ID = ? "
                                         "AND ID <> ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                          {ASeries, AID});
    // The IDs are gathered first and written afterwards, so the table is not changed while the
    // query over it is still being read.
    QList<int> members;
    // Made once before the loop; it reads the row on which the query stands at the time of each
    // call.
    const TServerRow member(q);
    while (q.next())
        if (!AChange.Fee
            || !DayClosed(db, member.Int(QStringLiteral("LOCATION_ID")),
                          QDate::fromString(member.Str(QStringLiteral("APPOINTMENT_DATE")).left(10), Qt::ISODate),
                          {member.Int(QStringLiteral("RESOURCE_ID")), member.Int(QStringLiteral("ROOM_RESOURCEID")),
                           member.Int(QStringLiteral("EQUIPMENT_RESOURCEID"))}))
            members << member.Int(QStringLiteral("ID"));
    // Each statement gets its own copy of the values with the member's ID added for the closing
    // WHERE, so the shared list does not grow from member to member.
    for (const int m : members)
        SQLExec(db, QStringLiteral("UPDATE APPOINTMENT SET %1 WHERE ID = ?").arg(set.join(QStringLiteral(", "))),
                QVariantList(binds) << m);
}

// Arguments: appointment, incident, date, start, duration, provider, room and
// equipment resource, colour, notes, confirmed, fee, treatment location, at
// home, teletherapy, the whole series (Y/N). 1 done, -1 a closed day, -5
// resources not of the office, 0 when the appointment is gone; an error when
// the new time is taken or outside the hours.
TSOAReply UpdateAppointment(TKalmoraServer &server, TCall &call)
{
    // The stored appointment is read first, because its office decides which right is needed, and
    // its time, resources, fee, incident and notes are what the edit is compared with.
    const int id = VarToInt(call.Arg(0));
    const TScheduleAppointment old = ScheduleReadAppointment(server, id);
    // A blocking is turned away here just as UpdateBlocking turns away an appointment; a wrong
    // kind gets the same 0 as an appointment that is gone.
    if (old.ID <= 0 || old.Block())
        return Value(0);
    const int location = old.Location;
    const int series = old.Series;
    const QString oldNotes = old.Notes;
    int result = 0;
    // The rights are read outside the database's lock.
    CheckBookingRight(server, call.Session, BookRight, location);
    server.Run([&](QSqlDatabase &db) {
        int p = 0, rr = 0, e = 0;
        // The numbers are argument positions: time from 2, fee at 11, incident at 1. The check
        // stands before the transaction, so a refusal, or the exception for a taken time, leaves
        // no transaction open.
        if (const int refused = CheckEdit(db, call, old, 2, 11, 1, p, rr, e); refused < 0) {
            result = refused;
            return;
        }
        const int incident = VarToInt(call.Arg(1));
        // Without an incident, or when none is found, this is 0 and bound as NULL; COALESCE in the
        // UPDATE then keeps the client already stored, while the incident itself is cleared.
        const int client = incident > 0
                               ? SQLScalar(db, QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {incident}).toInt()
                               : 0;
        // An ID of 0 or less removes the colour: both the ID and the copied colour value are then
        // written as NULL.
        const int colorID = VarToInt(call.Arg(8));
        const QVariant color = colorID > 0 ? SQLScalar(db, QStringLiteral("SELECT COLOR FROM APPOINTMENT_COLOR WHERE ID = ?"),
                                                      {colorID})
                                           : QVariant();
        const QString notes = VarToStr(call.Arg(9));
        const int fee = VarToInt(call.Arg(11));
        const int main = p > 0 ? p : rr > 0 ? rr : e;
        // Has to be read before the UPDATE below; afterwards the column holds the new colour and
        // the series copy would see no change.
        const int oldColorID =
            SQLScalar(db, QStringLiteral("SELECT COALESCE(COLOR_ID, 0) FROM APPOINTMENT WHERE ID = ?"), {id}).toInt();
        // Covers the appointment, its note's stamp and the copies to the series, so that the
        // copies are not stored without the edit they come from.
        db.transaction();
        // The main resource and the two side columns are filled by the rule of InsertAppointment
        // and StoredResources. Sending room 7 alone puts 7 in RESOURCE_ID and NULL in
        // ROOM_RESOURCEID. The values follow the order of the SET list, with the ID last.
        SQLExec(db,
                QStringLiteral("UPDATE APPOINTMENT SET INCIDENT_ID = ?, CLIENT_ID = COALESCE(?, CLIENT_ID), "
                               "APPOINTMENT_DATE = ?, START_TIME = ?, DURATION = ?, RESOURCE_ID = ?, ROOM_RESOURCEID = ?, "
                               "EQUIPMENT_RESOURCEID = ?, COLOR_ID = ?, COLOR = ?, NOTES = ?, CONFIRMED = ?, FEE_ID = ?, "
                               "TREATMENTLOCATION_ID = ?, AT_HOME = ?, TELEHEALTH = ? WHERE ID = ?"),
                {incident > 0 ? QVariant(incident) : QVariant(), client > 0 ? QVariant(client) : QVariant(),
                 IsoDateText(ScheduleArgDate(call.Arg(2))), VarToInt(call.Arg(3)), VarToInt(call.Arg(4)), main,
                 p > 0 && rr > 0 ? QVariant(rr) : QVariant(), main != e && e > 0 ? QVariant(e) : QVariant(),
                 colorID > 0 ? QVariant(colorID) : QVariant(), color, notes, VarToStr(call.Arg(10)),
                 fee > 0 ? QVariant(fee) : QVariant(), VarToInt(call.Arg(12)) > 0 ? call.Arg(12) : QVariant(),
                 VarToStr(call.Arg(13)), VarToStr(call.Arg(14)), id});
        ScheduleStampNote(db, id, oldNotes, notes, call.Session.UserName);
        // Only the fee, the colour and the note travel to the series, and each only if this edit
        // changed it. A new time, resource or incident stays with the one appointment even when
        // "Y" is sent.
        if (series > 0 && VarToStr(call.Arg(15)) == QLatin1String("Y")) {
            TSeriesChange change;
            change.Fee = std::max(0, fee) != std::max(0, old.Fee);
            change.Color = std::max(0, colorID) != std::max(0, oldColorID);
            change.Note = notes != oldNotes;
            // The order is fixed by CopyToSeries, which reads the values by position: fee, colour
            // ID, colour, note.
            CopyToSeries(db, id, series, change, {fee > 0 ? QVariant(fee) : QVariant(),
                                                  colorID > 0 ? QVariant(colorID) : QVariant(), color, notes},
                         call.Session.UserName);
        }
        CommitTransaction(db);
        result = 1;
    });
    // Runs after the database work has ended and only for a stored change; a refusal of -1 or -5
    // is returned without a notice.
    if (result > 0)
        PublishScheduleUpdate(server, location, call.Session);
    return Value(result);
}

// Arguments: blocking, date, start, duration, description, provider, room
// and equipment resource, colour, notes, fee, does not count as available
// time (Y/N). 1 done, -1 a closed day, -5 resources not of the office, 0
// when it is gone; an error when the new time is taken.
TSOAReply UpdateBlocking(TKalmoraServer &server, TCall &call)
{
    // Takes the same path as UpdateAppointment, with other argument positions and without an
    // incident or copies to a series.
    const int id = VarToInt(call.Arg(0));
    const TScheduleAppointment old = ScheduleReadAppointment(server, id);
    if (old.ID <= 0 || !old.Block())
        return Value(0);
    const int location = old.Location;
    int result = 0;
    CheckBookingRight(server, call.Session, BlockRight, location);
    server.Run([&](QSqlDatabase &db) {
        int p = 0, rr = 0, e = 0;
        // Time from argument 1 and fee at 10. The -1 says there is no incident argument, so for a
        // blocking only a changed slot or fee is held against a closed day.
        if (const int refused = CheckEdit(db, call, old, 1, 10, -1, p, rr, e); refused < 0) {
            result = refused;
            return;
        }
        const int colorID = VarToInt(call.Arg(8));
        const int fee = VarToInt(call.Arg(10));
        const int main = p > 0 ? p : rr > 0 ? rr : e;
        db.transaction();
        // The colour is looked up inside the statement. When the lookup finds nothing, because no
        // ID was sent or it is unknown, COALESCE keeps the colour value already stored. That is
        // why colorID is bound twice: once for COLOR_ID and once for the lookup.
        SQLExec(db,
                QStringLiteral("UPDATE APPOINTMENT SET APPOINTMENT_DATE = ?, START_TIME = ?, DURATION = ?, DESCRIPTION = "
                               "?, RESOURCE_ID = ?, ROOM_RESOURCEID = ?, EQUIPMENT_RESOURCEID = ?, COLOR_ID = ?, COLOR = "
                               "COALESCE((SELECT COLOR FROM APPOINTMENT_COLOR WHERE ID = ?), COLOR), NOTES = ?, FEE_ID = "
                               "?, DO_NOT_COUNT_AS_AVAILABLE = ? WHERE ID = ?"),
                {IsoDateText(ScheduleArgDate(call.Arg(1))), VarToInt(call.Arg(2)), VarToInt(call.Arg(3)),
                 VarToStr(call.Arg(4)), main,
                 p > 0 && rr > 0 ? QVariant(rr) : QVariant(), main != e && e > 0 ? QVariant(e) : QVariant(),
                 colorID > 0 ? QVariant(colorID) : QVariant(), colorID, VarToStr(call.Arg(9)),
                 fee > 0 ? QVariant(fee) : QVariant(), VarToStr(call.Arg(11)), id});
        // Compares against the notes read before the UPDATE; by now the row itself holds the new
        // text.
        ScheduleStampNote(db, id, old.Notes, VarToStr(call.Arg(9)), call.Session.UserName);
        CommitTransaction(db);
        result = 1;
    });
    if (result > 0)
        PublishScheduleUpdate(server, location, call.Session);
    return Value(result);
}

// ---------------------------------------------------------------------------
// Checks and details

// Parameters IncidentID, ResourceID, ApptDate, ApptTime, ApptID: one row per
// warning. -1 the provider is not the incident's managing provider (while
// the practice asks for that warning); -2 the
// client has another booking that day; -5 one at the same time; -3 the date
// lies past the end of a policy of the incident; -6 past the end of every
// one of them (an incident without policies is private pay: no warning);
// -4 the incident is discharged.
TSOAReply CheckAppointment(TKalmoraServer &server, TCall &call)
{
    // Collects warning codes and returns them as rows; nothing is refused or stored here, so what
    // a warning means for the booking is up to the caller. One call can return several codes at
    // once, for example -1, -5 and -4.
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("ResourceID"), QStringLiteral("ApptDate"),
                       QStringLiteral("ApptTime"), QStringLiteral("ApptID")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const int resource = VarToInt(call.Param(QStringLiteral("ResourceID")));
    const QDate date = ScheduleArgDate(call.Param(QStringLiteral("ApptDate")));
    const int time = VarToInt(call.Param(QStringLiteral("ApptTime")));
    const int appt = VarToInt(call.Param(QStringLiteral("ApptID")));
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Schedule, QStringLiteral("CheckAppointment"));
    QList<int> codes;
    // A request for definitions only, or one without an incident, skips the checks and returns the
    // columns with no rows.
    if (!call.DefinitionsOnly() && incident > 0)
        server.Run([&](QSqlDatabase &db) {
            // The two optional columns are read through ColumnOrNull, so a database without them
            // simply yields no such warning instead of a failing query.
            const QStringList cols = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT"));
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("SELECT CLIENT_ID, %1 AS PRIMARY_PROVIDERID, %2 AS DISCHARGE_DATE FROM "
                                                 "INCIDENT I WHERE ID = ?")
                                      .arg(ColumnOrNull(cols, QStringLiteral("I"), "PRIMARY_PROVIDERID"),
                                           ColumnOrNull(cols, QStringLiteral("I"), "DISCHARGE_DATE")),
                                  {incident});
            if (!q.next())
                return;
            const TServerRow row(q);
            const int client = row.Int(QStringLiteral("CLIENT_ID"));
            const int managing = row.Int(QStringLiteral("PRIMARY_PROVIDERID"));
            // Any date that is set counts as discharged; it is not compared with the date of the
            // appointment.
            const bool discharged =
                !row.IsNull(QStringLiteral("DISCHARGE_DATE")) && !row.Str(QStringLiteral("DISCHARGE_DATE")).isEmpty();
            // The warning is the practice's to switch off.
            if (managing > 0 && resource > 0
                && KalmoraServerAreaHelpers::PracticeFlag(db, "APPOINTMENT_INCIDENTPROVIDER")) {
                // A room or a device has no provider to compare, so the warning needs a provider
                // on both sides.
                const int provider =
                    SQLScalar(db, QStringLiteral("SELECT PROVIDER_ID FROM RESOURCE WHERE ID = ?"), {resource}).toInt();
                if (provider > 0 && provider != managing)
                    codes << -1;
            }
            if (client > 0 && date.isValid()) {
                // A practice that does not check conflicts at other locations
                // weighs only the client's appointments at the booking's own:
                // the provider's office, else the incident's.
                QString here;
                // The office, if one is needed, is added at the end, because its condition is
                // appended after the other three placeholders. The appointment's own ID is bound
                // to leave it out when an existing booking is being changed.
                QVariantList binds{client, IsoDateText(date), appt};
                if (KalmoraServerAreaHelpers::PracticeFlag(db, "SCHEDULE_NOTCHECKOTHERCONFLICTS")) {
                    // The resource's office comes first and the incident's is the fallback. If
                    // neither gives one, no condition is added and the client's appointments at
                    // all offices count, as they do with the setting off.
                    int office = resource > 0 ? SQLScalar(db, QStringLiteral("SELECT LOCATION_ID FROM RESOURCE WHERE ID = ?"),
                                                          {resource})
                                                    .toInt()
                                              : 0;
                    if (office <= 0 && cols.contains(QLatin1String("SERVICELOCATION_ID")))
                        office = SQLScalar(db, QStringLiteral("SELECT SERVICELOCATION_ID FROM INCIDENT WHERE ID = ?"),
                                           {incident})
                                     .toInt();
                    if (office > 0) {
                        here = QStringLiteral(" AND LOCATION_ID = ?");
                        binds << office;
                    }
                }
                // Blockings and statuses that free their time are left out here, the latter by the
                // same list that the clash search uses.
                QSqlQuery same = SQLExec(db,
                                         QStringLiteral("SELECT START_TIME, DURATION FROM APPOINTMENT WHERE CLIENT_ID = ? "
                                                        "AND APPOINTMENT_DATE = ? AND ID <> ? AND STATUS <> 'B' AND "
                                                        "STATUS NOT IN %1 AND COALESCE(DELETED, 'N') <> 'Y'")
                                                 .arg(ScheduleFreeingStatusesSql()) +
                                             here,
                                         binds);
                bool sameDay = false, sameTime = false;
                const TServerRow other(same);
                while (same.next()) {
                    sameDay = true;
                    const int s = other.Int(QStringLiteral("START_TIME")), e = s + other.Int(QStringLiteral("DURATION"));
                    // Only the start is tested, as the parameters carry no duration. With another
                    // visit from 600 to 630, a start at 615 lies inside and leads to -5, while 630
                    // lies outside and leaves it at the same-day warning.
                    sameTime = sameTime || (time >= s && time < e);
                }
                // The closer warning replaces the wider one: a visit at the same time is on the
                // same day too, but only -5 is reported.
                if (sameTime)
                    codes << -5;
                else if (sameDay)
                    codes << -2;
            }
            if (date.isValid() && TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT_POLICYCLAIM"))
                                      .contains(QLatin1String("COVERAGE_END_DATE"))) {
                // A policy without an end date counts as running, and one ending on the
                // appointment's own day still covers it, because only an earlier end is counted.
                QSqlQuery p = SQLExec(db,
                                      QStringLiteral("SELECT COUNT(*) AS POLICIES, SUM(CASE WHEN COVERAGE_END_DATE IS NOT "
                                                     "NULL AND COVERAGE_END_DATE < ? THEN 1 ELSE 0 END) AS ENDED FROM "
                                                     "INCIDENT_POLICYCLAIM WHERE INCIDENT_ID = ?"),
                                      {IsoDateText(date), incident});
                const TServerRow count(p);
                const int policies = p.next() ? count.Int(QStringLiteral("POLICIES")) : 0;
                // Over no rows SUM gives NULL rather than 0, so the count of policies is asked
                // first.
                const int ended = policies > 0 ? count.Int(QStringLiteral("ENDED")) : 0;
                // With two policies of which one has ended the result is -3 alone; when both have
                // ended, -3 and -6 are returned together.
                if (ended > 0)
                    codes << -3;
                if (policies > 0 && ended == policies)
                    codes << -6;
            }
            if (discharged)
                codes << -4;
        });
    TSOADataStreamWriter w(fields);
    for (int c : codes)
        w.AddRow({c});
    return ValueAndRows(QVariant(), w.Finish());
}

// Parameter IncidentID: the incident with its colour, its client's
// messaging ID and what a booking takes from it.
TSOAReply IncidentDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID")});
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Schedule, QStringLiteral("INCIDENT_DETAIL"));
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        const QStringList cols = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT"));
        const QStringList contact = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT"));
        // One expression per declared field, in the declared order, since the result is written
        // out against that same list. A field the database lacks becomes NULL and still keeps its
        // place.
        QStringList select;
        for (const TSOAFieldInfo &f : fields) {
            if (f.Name == QLatin1String("COLOR"))
                select << QStringLiteral("AC.COLOR");
            else if (f.Name == QLatin1String("WC_ID"))
                select << ColumnOrNull(contact, QStringLiteral("C"), "WC_ID");
            else
                select << ColumnOrNull(cols, QStringLiteral("I"), f.Name.toLatin1().constData());
        }
        // Without the column the join can match nothing, but the alias AC must still exist because
        // the COLOR field refers to it; the colour then comes out as NULL.
        const QString colorJoin = cols.contains(QLatin1String("APPOINTMENTCOLOR_ID"))
                                      ? QStringLiteral("LEFT JOIN APPOINTMENT_COLOR AC ON AC.ID = I.APPOINTMENTCOLOR_ID")
                                      : QStringLiteral("LEFT JOIN APPOINTMENT_COLOR AC ON 1 = 0");
        stream = server.QueryStream(db,
                                    QStringLiteral("SELECT %1 FROM INCIDENT I LEFT JOIN CONTACT C ON C.ID = I.CLIENT_ID "
                                                   "%2 WHERE I.ID = ?")
                                        .arg(select.join(QStringLiteral(", ")), colorJoin),
                                    {VarToInt(call.Param(QStringLiteral("IncidentID")))}, fields,
                                    call.DefinitionsOnly());
    });
    return ValueAndRows(QVariant(), stream);
}

// Parameter ApptID: the appointment with its client, office, provider and
// resources' names and its series.
TSOAReply AppointmentDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ApptID")});
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Schedule, QStringLiteral("APPOINTMENT_DETAIL"));
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        const QStringList appt = TKalmoraServer::TableColumns(db, QStringLiteral("APPOINTMENT"));
        const QStringList contact = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT"));
        // These expressions take precedence over a column of the same name in APPOINTMENT. That
        // matters for ROOM_RESOURCEID and EQUIPMENT_RESOURCEID: for room 7 booked alone the stored
        // room column is NULL, and the expression finds 7 in RESOURCE_ID because that resource is
        // of type 'R', while PROVIDER_RESOURCEID comes out as NULL.
        const QHash<QString, QString> computed{
            {QStringLiteral("END_TIME"), QStringLiteral("A.START_TIME + A.DURATION")},
            // A booking keeps its main resource in RESOURCE_ID whatever its
            // kind (a room or equipment alone as well): each kind is told
            // apart here, so an editor shows and sends back what was booked.
            {QStringLiteral("PROVIDER_RESOURCEID"),
             QStringLiteral("CASE WHEN RP.RESOURCE_TYPE = 'P' THEN A.RESOURCE_ID END")},
            {QStringLiteral("ROOM_RESOURCEID"),
             QStringLiteral("COALESCE(A.ROOM_RESOURCEID, CASE WHEN RP.RESOURCE_TYPE = 'R' THEN A.RESOURCE_ID END)")},
            {QStringLiteral("EQUIPMENT_RESOURCEID"),
             QStringLiteral(
                 "COALESCE(A.EQUIPMENT_RESOURCEID, CASE WHEN RP.RESOURCE_TYPE = 'E' THEN A.RESOURCE_ID END)")},
            {QStringLiteral("LOCATION_NAME"), QStringLiteral("L.COMPANY_NAME")},
            {QStringLiteral("PROVIDER"), QStringLiteral("RP.DESCRIPTION")},
            {QStringLiteral("PROVIDER_ID"), QStringLiteral("RP.PROVIDER_ID")},
            {QStringLiteral("ROOM"),
             QStringLiteral("COALESCE(RR.DESCRIPTION, CASE WHEN RP.RESOURCE_TYPE = 'R' THEN RP.DESCRIPTION END)")},
            {QStringLiteral("EQUIPMENT"),
             QStringLiteral("COALESCE(RE.DESCRIPTION, CASE WHEN RP.RESOURCE_TYPE = 'E' THEN RP.DESCRIPTION END)")},
            {QStringLiteral("INCIDENT"), QStringLiteral("I.DESCRIPTION")},
            {QStringLiteral("RECURRENCE"), QStringLiteral("S.RECURRENCE")},
            {QStringLiteral("RECURRENCE_DAY"), QStringLiteral("S.RECURRENCE_DAY")},
            {QStringLiteral("RECURRENCE_WEEK"), QStringLiteral("S.RECURRENCE_WEEK")},
            {QStringLiteral("END_DURATION"), QStringLiteral("S.END_DURATION")},
            {QStringLiteral("END_PERIOD"), QStringLiteral("S.END_PERIOD")},
            {QStringLiteral("END_DATE"), QStringLiteral("S.END_DATE")},
            {QStringLiteral("FEE_CODE"), QStringLiteral("F.CODE")},
            {QStringLiteral("FEE_DESCRIPTION"), QStringLiteral("F.DESCRIPTION")},
            {QStringLiteral("APPOINTMENT_STAMP"), QStringLiteral("A.CREATE_STAMP")},
            {QStringLiteral("WEB_ID"), QStringLiteral("(SELECT MAX(W.ID) FROM WEB_APPOINTMENT_REQUEST W WHERE "
                                                      "W.APPOINTMENT_ID = A.ID)")}};
        // The weekday flags belong to the series row, so they are read from the recurrence table
        // and are NULL for a single booking.
        static const char *const days[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
        QStringList select;
        for (const TSOAFieldInfo &f : fields) {
            bool day = false;
            for (const char *d : days)
                day = day || f.Name == QLatin1String(d);
            // The order of the tests decides the source: a computed expression first, then the
            // series' weekdays, the appointment's own columns and a few of the client's. A field
            // known to none of them is sent as NULL, so the number of columns still matches the
            // declared list.
            if (computed.contains(f.Name))
                select << computed.value(f.Name);
            else if (day)
                select << QStringLiteral("S.") + f.Name;
            else if (appt.contains(f.Name))
                select << QStringLiteral("A.") + f.Name;
            else if (f.Name == QLatin1String("FILE_NUMBER") || f.Name == QLatin1String("BIRTH_DATE") ||
                     f.Name == QLatin1String("WC_ID") || f.Name == QLatin1String("ON_HOLD"))
                select << ColumnOrNull(contact, QStringLiteral("C"), f.Name.toLatin1().constData());
            else
                select << QStringLiteral("NULL");
        }
        // The outer joins keep the row when something is missing: a blocking without a client, an
        // appointment without a series or fee, or one without a room is still returned.
        stream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1 FROM APPOINTMENT A LEFT JOIN CONTACT C ON C.ID = A.CLIENT_ID LEFT JOIN LOCATIONS "
                           "L ON L.ID = A.LOCATION_ID LEFT JOIN RESOURCE RP ON RP.ID = A.RESOURCE_ID LEFT JOIN RESOURCE "
                           "RR ON RR.ID = A.ROOM_RESOURCEID LEFT JOIN RESOURCE RE ON RE.ID = A.EQUIPMENT_RESOURCEID LEFT "
                           "JOIN INCIDENT I ON I.ID = A.INCIDENT_ID LEFT JOIN APPOINTMENT_RECURRENCE S ON S.ID = "
                           "A.RECURRENCE_ID LEFT JOIN FEE F ON F.ID = A.FEE_ID WHERE A.ID = ?")
                .arg(select.join(QStringLiteral(", "))),
            {VarToInt(call.Param(QStringLiteral("ApptID")))}, fields, call.DefinitionsOnly());
    });
    return ValueAndRows(QVariant(), stream);
}

// Parameters IncidentID, ResourceID: whether the incident's payors let the
// resource's provider treat it. The development server keeps no payor
// authorisations: every provider is authorised.
TSOAReply ResourceAuthorized(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("ResourceID")});
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Schedule, QStringLiteral("RESOURCE_AUTHORIZED"));
    QString provider;
    server.Run([&](QSqlDatabase &db) {
        // The column called PROVIDER carries the resource's description from the schedule, not a
        // name read from a provider table.
        provider = ResourceName(db, VarToInt(call.Param(QStringLiteral("ResourceID"))));
    });
    TSOADataStreamWriter w(fields);
    if (!call.DefinitionsOnly()) {
        QVariantList row;
        // The row is built by field name in the declared order, so it stays right if the catalogue
        // lists the fields in another order; other fields are sent as NULL.
        for (const TSOAFieldInfo &f : fields)
            row << (f.Name == QLatin1String("RESULT")     ? QVariant(QStringLiteral("Y"))
                    : f.Name == QLatin1String("PROVIDER") ? QVariant(provider)
                                                          : QVariant());
        w.AddRow(row);
    }
    return ValueAndRows(QVariant(), w.Finish());
}

// ---------------------------------------------------------------------------
// Waiting list

// Parameters LocationID, ClientID, StartDate, StartTime, EndTime, ResourceID,
// ExactMatch (Y/N), UserID: the office's open entries (not booked, not
// expired, for any provider or the resource's) whose wanted time fits the
// free time; an entry without a wanted time starts when the free time does.
// The freed client's own entries are left out. Oldest request first.
TSOAReply SearchWaitingList(TKalmoraServer &server, TCall &call)
{
    // SQL picks the open entries that suit the office, the client and the provider; the comparison
    // with the free time happens in the loop, because an entry without a wanted time takes on the
    // start of the free time. UserID has to be present in the call but is not used to select.
    CheckParams(call, {QStringLiteral("LocationID"), QStringLiteral("ClientID"), QStringLiteral("StartDate"),
                       QStringLiteral("StartTime"), QStringLiteral("EndTime"), QStringLiteral("ResourceID"),
                       QStringLiteral("ExactMatch"), QStringLiteral("UserID")});
    const int location = VarToInt(call.Param(QStringLiteral("LocationID")));
    const int client = VarToInt(call.Param(QStringLiteral("ClientID")));
    const QDate date = ScheduleArgDate(call.Param(QStringLiteral("StartDate")));
    const int start = VarToInt(call.Param(QStringLiteral("StartTime")));
    const int end = VarToInt(call.Param(QStringLiteral("EndTime")));
    const int resource = VarToInt(call.Param(QStringLiteral("ResourceID")));
    const bool exact = VarToStr(call.Param(QStringLiteral("ExactMatch"))) == QLatin1String("Y");
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Schedule, QStringLiteral("SEARCH_WAITINGLIST"));
    TSOADataStreamWriter w(fields);
    if (!call.DefinitionsOnly())
        server.Run([&](QSqlDatabase &db) {
            const QStringList contact = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT"));
            const QStringList incident = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT"));
            // A database without the type table answers with no columns; the type is then sent as
            // NULL instead of being looked up.
            const bool types = !TKalmoraServer::TableColumns(db, QStringLiteral("WAITINGLIST_TYPE")).isEmpty();
            const int provider =
                SQLScalar(db, QStringLiteral("SELECT PROVIDER_ID FROM RESOURCE WHERE ID = ?"), {resource}).toInt();
            // With a practice whose waiting list is provider type based, an
            // entry for a provider also fits the columns of every provider of
            // the same type.
            const bool byType = KalmoraServerAreaHelpers::PracticeFlag(db, "WAITINGLIST_PROVIDERTYPE_BASED") &&
                                TKalmoraServer::TableColumns(db, QStringLiteral("PROVIDER"))
                                    .contains(QLatin1String("PROVIDERTYPE_ID"));
            // Holds one placeholder for the provider, or two when types are compared. The list of
            // values below has to follow suit, which is why the provider is added a second time in
            // that case.
            const QString wanted =
                byType ? QStringLiteral("(W.PROVIDER_ID = ? OR (SELECT WP.PROVIDERTYPE_ID FROM PROVIDER WP WHERE WP.ID = "
                                        "W.PROVIDER_ID) = (SELECT CP.PROVIDERTYPE_ID FROM PROVIDER CP WHERE CP.ID = ?))")
                       : QStringLiteral("W.PROVIDER_ID = ?");
            // The values follow the placeholders from left to right; the provider comes last
            // because its condition, %9, closes the WHERE clause. Without a valid date, expiry is
            // measured against today.
            QVariantList binds{location, IsoDateText(date.isValid() ? date : QDate::currentDate()), client, provider};
            if (byType)
                binds << provider;
            // The name falls back to "last, first"; TRIM takes the stray comma and blank off
            // either end when one of the two is missing. The select list has 17 columns, with
            // START_TIME at index 7 counted from 0, and the two constants below depend on that.
            QSqlQuery q = SQLExec(
                db,
                QStringLiteral(
                    "SELECT W.ID, COALESCE(C.DISPLAY_NAME, TRIM(COALESCE(C.LAST_NAME, '') || ', ' || "
                    "COALESCE(C.FIRST_NAME, ''), ', ')), I.DESCRIPTION, %1, %2, %3, %4, W.START_TIME, W.DURATION, %5, "
                    "W.COMMENTS, %6, %7, %8, C.FIRST_NAME, W.CLIENT_ID, W.INCIDENT_ID FROM WAITING_LIST W LEFT JOIN "
                    "CONTACT C ON C.ID = W.CLIENT_ID LEFT JOIN INCIDENT I ON I.ID = W.INCIDENT_ID WHERE "
                    "W.SERVICELOCATION_ID = ? AND COALESCE(W.SCHEDULED, 'N') <> 'Y' AND COALESCE(W.DELETED, 'N') <> "
                    "'Y' AND (W.EXPIRY_DATE IS NULL OR W.EXPIRY_DATE >= ?) AND COALESCE(W.CLIENT_ID, 0) <> ? AND "
                    "(COALESCE(W.PROVIDER_ID, 0) <= 0 OR %9) ORDER BY W.REQUEST_DATE, W.ID")
                    .arg(ColumnOrNull(contact, QStringLiteral("C"), "HOME_PHONE"),
                         ColumnOrNull(contact, QStringLiteral("C"), "WORK_PHONE"),
                         ColumnOrNull(contact, QStringLiteral("C"), "OTHER_PHONE"),
                         ColumnOrNull(contact, QStringLiteral("C"), "BIRTH_DATE"),
                         types ? QStringLiteral("(SELECT DESCRIPTION FROM WAITINGLIST_TYPE T WHERE T.ID = "
                                                "W.WAITINGLISTTYPE_ID)")
                               : QStringLiteral("NULL"),
                         ColumnOrNull(incident, QStringLiteral("I"), "DISCHARGE_DATE"),
                         ColumnOrNull(contact, QStringLiteral("C"), "HOME_EMAIL"),
                         ColumnOrNull(contact, QStringLiteral("C"), "WC_ID"), wanted),
                binds);
            // The row goes out column for column in the catalogue's order, the
            // wanted start time put in for the stored one.
            constexpr int StartTimeColumn = 7, Columns = 17;
            const TServerRow waiting(q);
            while (q.next()) {
                // Where no time is wanted, the start of the free time is used both for the fit and
                // for the row sent out, so the caller gets a time it can book.
                const int wanted = waiting.IsNull(QStringLiteral("START_TIME")) ? start : waiting.Int(QStringLiteral("START_TIME"));
                // At least one minute, so that an entry without a duration cannot count as fitting
                // when it starts exactly at the end of the free time.
                const int duration = std::max(1, waiting.Int(QStringLiteral("DURATION")));
                // The whole visit has to lie inside the free time. With 840 to 900 free, an entry
                // at 870 for 30 minutes ends at 900 and fits, one at 880 ends at 910 and does not.
                // An exact match also drops the one at 870, while an entry without a wanted time
                // starts at 840 and stays.
                if (wanted < start || wanted + duration > end || (exact && wanted != start))
                    continue;
                QVariantList row;
                for (int i = 0; i < Columns; ++i)
                    row << (i == StartTimeColumn ? QVariant(wanted) : q.value(i));
                w.AddRow(row);
            }
        });
    return ValueAndRows(QVariant(), w.Finish());
}

// Parameter WaitingListID: the entry with its client's name, e-mails and
// messaging ID, and whether it is booked.
TSOAReply WaitlistingDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("WaitingListID")});
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Operation, QStringLiteral("WAITLISTING_DETAIL"));
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        const QStringList contact = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT"));
        // Fields that do not come straight from WAITING_LIST. Any other declared field is taken as
        // a column of that table, so a new field needs either such a column or an entry here.
        const QHash<QString, QString> other{
            {QStringLiteral("LOCATION"), QStringLiteral("L.COMPANY_NAME")},
            {QStringLiteral("PROVIDER"), QStringLiteral("P.DISPLAY_NAME")},
            {QStringLiteral("SCHEDULED"), QStringLiteral("COALESCE(W.SCHEDULED, 'N')")},
            {QStringLiteral("WC_ID"), ColumnOrNull(contact, QStringLiteral("C"), "WC_ID")},
            {QStringLiteral("DISPLAY_NAME"), QStringLiteral("C.DISPLAY_NAME")},
            {QStringLiteral("DESCRIPTION"), QStringLiteral("I.DESCRIPTION")},
            {QStringLiteral("HOME_EMAIL"), ColumnOrNull(contact, QStringLiteral("C"), "HOME_EMAIL")},
            {QStringLiteral("WORK_EMAIL"), ColumnOrNull(contact, QStringLiteral("C"), "WORK_EMAIL")}};
        QStringList select;
        for (const TSOAFieldInfo &f : fields)
            select << other.value(f.Name, QStringLiteral("W.") + f.Name);
        stream = server.QueryStream(db,
                                    QStringLiteral("SELECT %1 FROM WAITING_LIST W LEFT JOIN CONTACT C ON C.ID = "
                                                   "W.CLIENT_ID LEFT JOIN CONTACT P ON P.ID = W.PROVIDER_ID LEFT JOIN "
                                                   "INCIDENT I ON I.ID = W.INCIDENT_ID LEFT JOIN LOCATIONS L ON L.ID = "
                                                   "W.SERVICELOCATION_ID WHERE W.ID = ?")
                                        .arg(select.join(QStringLiteral(", "))),
                                    {VarToInt(call.Param(QStringLiteral("WaitingListID")))}, fields,
                                    call.DefinitionsOnly());
    });
    return ValueAndRows(QVariant(), stream);
}

// Parameter LocationID: the office's waiting-list e-mail template.
TSOAReply WaitingListEmailSettings(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("LocationID")});
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Lookup, QStringLiteral("WAITINGLIST_EMAILSETTINGS"));
    QStringList select;
    // The declared names go into the query unchanged, without a NULL for a missing column; the
    // template's columns must therefore exist in LOCATION_SCHEDULE, and CreateBookingSchema adds
    // them.
    for (const TSOAFieldInfo &f : fields)
        select << f.Name;
    return FieldRows(server, call, fields,
                     QStringLiteral("SELECT %1 FROM LOCATION_SCHEDULE WHERE LOCATION_ID = ?")
                         .arg(select.join(QStringLiteral(", "))),
                     {VarToInt(call.Param(QStringLiteral("LocationID")))});
}

// ---------------------------------------------------------------------------
// Area

void CreateBookingSchema(TKalmoraServer &server)
{
    // Can be run on a database that already has these tables: the table is created only if it is
    // absent, and the other columns are added by name. NewSeries relies on ID being the INTEGER
    // PRIMARY KEY to read back the new series' ID.
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS APPOINTMENT_RECURRENCE (ID INTEGER PRIMARY KEY, RECURRENCE VARCHAR(1), "
        "RECURRENCE_DAY INTEGER, RECURRENCE_WEEK INTEGER, MONDAY VARCHAR(1), TUESDAY VARCHAR(1), WEDNESDAY VARCHAR(1), "
        "THURSDAY VARCHAR(1), FRIDAY VARCHAR(1), SATURDAY VARCHAR(1), SUNDAY VARCHAR(1), END_DURATION INTEGER, "
        "END_PERIOD VARCHAR(1), END_DATE DATE, EXPIRY_DATE DATE)"));
    server.EnsureColumn(QStringLiteral("APPOINTMENT"), QStringLiteral("AT_HOME"), QStringLiteral("VARCHAR(1)"));
    // Each text is split at its first blank into name and type: "SCHEDULED VARCHAR(1)" gives
    // SCHEDULED and VARCHAR(1). The booking, the search and the demo entries use these columns.
    for (const char *column : {"SCHEDULED VARCHAR(1)", "START_TIME INTEGER", "DELETED VARCHAR(1)"}) {
        const QString c = QString::fromLatin1(column);
        server.EnsureColumn(QStringLiteral("WAITING_LIST"), c.section(QLatin1Char(' '), 0, 0), c.section(QLatin1Char(' '), 1));
    }
    for (const char *column : {"FEE_ID", "TREATMENTLOCATION_ID", "PRIMARY_PROVIDERID"})
        server.EnsureColumn(QStringLiteral("INCIDENT"), QString::fromLatin1(column), QStringLiteral("INTEGER"));
    server.EnsureColumn(QStringLiteral("INCIDENT"), QStringLiteral("AT_HOME"), QStringLiteral("VARCHAR(1)"));
    // the last day a policy covers the incident's visits
    server.EnsureColumn(QStringLiteral("INCIDENT_POLICYCLAIM"), QStringLiteral("COVERAGE_END_DATE"), QStringLiteral("DATE"));
    // The sender, subject, header and footer that WaitingListEmailSettings returns and
    // LoadBookingDemo fills in.
    for (const char *column : {"WAITINGLIST_FROM_ADDRESS VARCHAR(64)", "WAITINGLIST_FROM_FULLNAME VARCHAR(1024)",
                               "WAITINGLIST_EMAIL_SUBJECT VARCHAR(1024)", "WAITINGLIST_EMAIL_HEADER TEXT",
                               "WAITINGLIST_EMAIL_FOOTER TEXT", "WAITINGLIST_EMAIL_USECLIENTNAME VARCHAR(1)"}) {
        const QString c = QString::fromLatin1(column);
        server.EnsureColumn(QStringLiteral("LOCATION_SCHEDULE"), c.section(QLatin1Char(' '), 0, 0),
                            c.section(QLatin1Char(' '), 1));
    }
}

void RegisterBooking(TKalmoraServer &server)
{
    // Both names lead to Book and differ only in the flag. AddAppointment is let in with either of
    // two rights; which one is really needed depends on the request and its office, and Book
    // settles that itself.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Schedule, "AddAppointment", [](TKalmoraServer &s, TCall &c) { return Book(s, c, false); },
         ScheduleChange({BookRight, WaitingListRight})},
        {Schedule, "AddBlocking", [](TKalmoraServer &s, TCall &c) { return Book(s, c, true); },
         ScheduleChange({BlockRight})},
    });
    // The remaining calls. The reading ones are open to several screens because the editor, the
    // appointment finder and the waiting list show the same details.
    KalmoraServerAreaHelpers::RegisterHandlers(
        server, {
                    {Schedule, "UpdateAppointment", UpdateAppointment, ScheduleChange({BookRight}, "APPOINTMENT", 0)},
                    {Schedule, "UpdateBlocking", UpdateBlocking, ScheduleChange({BlockRight}, "APPOINTMENT", 0)},
                    {Schedule, "CheckAppointment", CheckAppointment,
                     ReadRight({BookModule, KalmoraActionRights::FindAppointments, KalmoraScreens::WaitingListEntry})},
                    {Schedule, "INCIDENT_DETAIL", IncidentDetail, ReadRight(KalmoraScreens::ClientWork())},
                    {Schedule, "APPOINTMENT_DETAIL", AppointmentDetail,
                     ReadRight({BookModule, KalmoraActionRights::FindAppointments})},
                    {Schedule, "RESOURCE_AUTHORIZED", ResourceAuthorized,
                     ReadRight({BookModule, KalmoraActionRights::FindAppointments, KalmoraScreens::WaitingListEntry})},
                    {Schedule, "SEARCH_WAITINGLIST", SearchWaitingList,
                     ReadRight({BookModule, KalmoraScreens::WaitingList, KalmoraScreens::WaitingListEntry})},
                    {Operation, "WAITLISTING_DETAIL", WaitlistingDetail,
                     ReadRight({BookModule, KalmoraScreens::WaitingList, KalmoraScreens::WaitingListEntry})},
                    {Lookup, "WAITINGLIST_EMAILSETTINGS", WaitingListEmailSettings,
                     ReadRight({BookModule, KalmoraScreens::WaitingList, KalmoraScreens::WaitingListEntry})},
                });
    // The list goes by position and must match the call.Arg numbers in UpdateAppointment. The "-"
    // holds the place of argument 8, the colour, so that the notes fall on argument 9.
    server.DeclareArguments(Schedule, QStringLiteral("UpdateAppointment"),
                            KalmoraServerArguments::Declared({"Appointment=id!", "Incident=id", "Day=date", "Start=minutes",
                                                              "Duration=minutes", "Provider=id", "Room=id", "Equipment=id",
                                                              "-", "APPOINTMENT.NOTES"}));
    // A booking is sent as one JSON request: its fields hold what an
    // appointment's columns hold, its days are day numbers.
    const TKalmoraArgument request =
        KalmoraServerArguments::JsonFields("Request", KalmoraServerArguments::Declared({"locationid=id!",
                                                                                        "incidentid=id",
                                                                                        "startdate=date",
                                                                                        "enddate=date",
                                                                                        "expirydate=date",
                                                                                        "starttime=minutes",
                                                                                        "duration=minutes",
                                                                                        "endduration=quantity",
                                                                                        "description=text:128",
                                                                                        "colorid=id",
                                                                                        "feeid=id",
                                                                                        "waitinglistid=id",
                                                                                        "treatmentplanscheduleid=id",
                                                                                        "status=text:1",
                                                                                        "notes=text:1024",
                                                                                        "presourceid=id",
                                                                                        "rresourceid=id",
                                                                                        "eresourceid=id",
                                                                                        "recurrenceday=integer",
                                                                                        "recurrenceweek=integer",
                                                                                        "treatmentlocationid=id"}));
    // Both calls take the same single JSON argument. The field names listed above have to be the
    // keys ReadRequest looks for.
    for (const char *book : {"AddAppointment", "AddBlocking"})
        server.DeclareArguments(Schedule, QLatin1String(book), {request});
    // By position again, matching UpdateBlocking: the description is argument 4, the notes 9 and
    // the fee 10, with the "-" for argument 11 at the end.
    server.DeclareArguments(Schedule, QStringLiteral("UpdateBlocking"),
                            KalmoraServerArguments::Declared({"Blocking=id!", "Day=date", "Start=minutes", "Duration=minutes",
                                                              "APPOINTMENT.DESCRIPTION", "Provider=id", "Room=id",
                                                              "Equipment=id", "Color=id", "APPOINTMENT.NOTES", "Fee=id", "-"}));
}

void LoadBookingDemo(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        // The office with the lowest ID carries the demo entries. Without any office the function
        // leaves before a transaction has been opened.
        const int main = SQLScalar(db, QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
        if (main <= 0)
            return;
        // Each step fills only what is still empty: fees without a duration, offices without an
        // e-mail subject, a waiting list without entries. Loading the demo again therefore leaves
        // values that were changed since. For the fees the first matching word decides, so a
        // description with both "assess" and "treat" gets 45 minutes.
        db.transaction();
        // The demo's fees take the time their code says (assessments 45
        // minutes, treatments 30, others 25: a fee below a whole slot).
        if (TKalmoraServer::TableColumns(db, QStringLiteral("FEE")).contains(QLatin1String("DURATION")))
            SQLExec(db, QStringLiteral("UPDATE FEE SET DURATION = CASE WHEN UPPER(DESCRIPTION) LIKE '%ASSESS%' OR "
                                       "UPPER(DESCRIPTION) LIKE '%EVAL%' THEN 45 WHEN UPPER(DESCRIPTION) LIKE '%TREAT%' "
                                       "THEN 30 ELSE 25 END WHERE DURATION IS NULL"));
        // The subject alone decides whether an office is filled; one that has a subject keeps its
        // other template fields, even if they are empty.
        SQLExec(db,
                QStringLiteral("UPDATE LOCATION_SCHEDULE SET WAITINGLIST_EMAIL_SUBJECT = 'An earlier appointment is "
                               "free', WAITINGLIST_EMAIL_HEADER = 'A time has become free in our schedule:', "
                               "WAITINGLIST_EMAIL_FOOTER = 'Please call us to take it.', WAITINGLIST_FROM_ADDRESS = "
                               "'frontdesk@kalmora.example', WAITINGLIST_FROM_FULLNAME = 'Front desk', "
                               "WAITINGLIST_EMAIL_USECLIENTNAME = 'Y' WHERE WAITINGLIST_EMAIL_SUBJECT IS NULL"));
        // Two clients wait for any time of the first office: one at 3 pm
        // for half an hour, one whenever for 45 minutes.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM WAITING_LIST")).toInt() == 0) {
            // Takes the two newest incidents of clients of type 'PT'. With only one such incident
            // there is one entry, with none the list stays empty.
            QSqlQuery q = SQLExec(db, QStringLiteral("SELECT I.CLIENT_ID, I.ID FROM INCIDENT I JOIN CONTACT C ON C.ID = "
                                                     "I.CLIENT_ID WHERE C.CONTACT_TYPE = 'PT' ORDER BY I.ID DESC LIMIT 2"));
            int n = 0;
            const TServerRow incident(q);
            while (q.next()) {
                // The first entry was requested seven days ago, for 900 minutes after midnight and
                // 30 minutes long; the second six days ago, without a time and 45 minutes long.
                // SearchWaitingList sorts by the request date, so the first is offered before the
                // second.
                SQLExec(db,
                        QStringLiteral("INSERT INTO WAITING_LIST (CLIENT_ID, INCIDENT_ID, REQUEST_DATE, SERVICELOCATION_ID, "
                                       "DURATION, START_TIME, COMMENTS, SCHEDULED) VALUES (?, ?, ?, ?, ?, ?, ?, 'N')"),
                        {incident[QStringLiteral("CLIENT_ID")], incident[QStringLiteral("ID")], IsoDateText(QDate::currentDate().addDays(-7 + n)), main, n == 0 ? 30 : 45,
                         n == 0 ? QVariant(900) : QVariant(),
                         n == 0 ? QStringLiteral("Prefers afternoons.") : QString()});
                ++n;
            }
        }
        CommitTransaction(db);
    });
}

} // namespace KalmoraServerScheduleBookingArea

// Hands the area's three steps to the server. The demo data writes to columns that the schema step
// adds, so the schema has to be in place before it is loaded.
const TKalmoraServerArea ScheduleBookingPart{"ScheduleBooking", KalmoraServerScheduleBookingArea::CreateBookingSchema,
                                              KalmoraServerScheduleBookingArea::RegisterBooking,
                                              KalmoraServerScheduleBookingArea::LoadBookingDemo};

QList<QDate> ScheduleSeriesDates(const QJsonObject &ARequest)
{
    using namespace KalmoraServerScheduleBookingArea;
    // Reads the request as an appointment; the dates are the same for a blocking, because
    // SeriesDates looks at neither the kind nor the status. Nothing is checked against the book,
    // so the dates returned may well be taken.
    return SeriesDates(ReadRequest(ARequest, false));
}

// Opens the check by loose values to other parts of the server. True also means a day without
// hours or a start outside them; the clash location is then empty.
bool ScheduleSlotOccupied(QSqlDatabase &db, int AResourceID, const QDate &ADate, int AStart, int ADuration,
                          int AIgnoreID, QString &AClashLocation)
{
    return KalmoraServerScheduleBookingArea::Occupied(db, AResourceID, ADate, AStart, ADuration, AIgnoreID,
                                                      AClashLocation);
}

// The same check for a caller that has a complete slot and so can set the ignored series, the
// hours test and overbooking itself. It looks at the one resource given, not at the slot's own
// list, and does not ask about closed days.
bool ScheduleSlotTaken(QSqlDatabase &db, int AResourceID, const TScheduleSlot &ASlot, QString &AClashLocation)
{
    return KalmoraServerScheduleBookingArea::Occupied(db, AResourceID, ASlot, AClashLocation);
}

// With no positive resource ID in the list the question is about the office as a whole; otherwise
// it is about the days of those resources' providers.
bool ScheduleDayClosed(QSqlDatabase &db, int ALocationID, const QDate &ADate, const QList<int> &AResources)
{
    return KalmoraServerScheduleBookingArea::DayClosed(db, ALocationID, ADate, AResources);
}

// Kept in one place so that each refusal for a closed day reads the same; Book uses it when closed
// days are the sole reason.
QString ScheduleDayClosedText()
{
    return QStringLiteral("Please note that the scheduler for this day cannot be changed since the Timesheet has already "
                          "been initialized.");
}

// The statuses whose appointments no longer hold their time, as a bracketed list to be put
// straight after NOT IN. It must name the same letters as ScheduleStatusFreesSlot, or the queries
// and the code would disagree about which times are free.
QString ScheduleFreeingStatusesSql()
{
    return QStringLiteral("('X', 'T', 'R')");
}

bool ScheduleStatusFreesSlot(const QString &AStatus)
{
    return AStatus == QLatin1String("X") || AStatus == QLatin1String("T") || AStatus == QLatin1String("R");
}

// The common check behind booking and editing. It stops at the first refusal: the closed day
// first, then the resources in the order given, so provider 4 is named even if room 7 is taken
// too. The closed-day answer carries no resource and no location.
TScheduleSlotAnswer ScheduleSlotAnswer(QSqlDatabase &db, int ALocation, const TScheduleSlot &ASlot)
{
    TScheduleSlotAnswer answer;
    // An office of 0 skips this test. ScheduleCheckSlot uses that, as a change has already been
    // tested for closed days by CheckChange.
    if (ALocation > 0 && KalmoraServerScheduleBookingArea::DayClosed(db, ALocation, ASlot.Date, ASlot.Resources)) {
        answer.Kind = TScheduleSlotAnswer::TKind::DayClosed;
        return answer;
    }
    for (int rid : ASlot.Resources) {
        if (rid <= 0)
            continue;
        answer.Kind = KalmoraServerScheduleBookingArea::Blocked(db, rid, ASlot, answer.Location);
        if (!answer.Free()) {
            answer.Resource = rid;
            return answer;
        }
    }
    // Reached when no resource refused the slot. Places holding 0 or less were passed over, so a
    // slot without any resource ends here as well; callers have to make sure one is given.
    return answer;
}

void ScheduleCheckSlot(QSqlDatabase &db, const TScheduleSlot &ASlot)
{
    // Turns a refusal into an exception, where ScheduleSlotAnswer only reports it. An edit
    // concerns one appointment, so there is no list of conflicts to return as there is for a
    // series.
    if (const TScheduleSlotAnswer answer = ScheduleSlotAnswer(db, 0, ASlot); !answer.Free()) {
        const int rid = answer.Resource;
        // The kind of the resource selects the message: 'R' for a room, 'E' for equipment, and
        // anything else is reported as a provider.
        const QString type =
            SQLScalar(db, QStringLiteral("SELECT RESOURCE_TYPE FROM RESOURCE WHERE ID = ?"), {rid}).toString();
        const bool room = type == QLatin1String("R"), equipment = type == QLatin1String("E");
        // Three parts separated by line breaks: the word "exception", a fixed code and a readable
        // text. The code tells the kinds apart without depending on the wording.
        throw Exception(QStringLiteral("exception\r\n%1\r\n%2")
                            .arg(room        ? QStringLiteral("EXCEPTION_ROOMNOTAVAILABLE")
                                 : equipment ? QStringLiteral("EXCEPTION_EQUIPMENTNOTAVAILABLE")
                                             : QStringLiteral("EXCEPTION_PROVIDERNOTAVAILABLE"),
                                 room        ? QStringLiteral("The room is not available")
                                 : equipment ? QStringLiteral("The equipment is not available")
                                             : QStringLiteral("The resource is not available")));
    }
}

int ScheduleNewSeries(QSqlDatabase &db, const QJsonObject &ARequest, const QDate &ALast)
{
    using namespace KalmoraServerScheduleBookingArea;
    // Stores only the rule and returns the new series' ID; the appointments still have to be given
    // that ID by the caller. The kind passed to ReadRequest makes no difference, since NewSeries
    // uses only the recurrence, end and expiry fields.
    return NewSeries(db, ReadRequest(ARequest, false), ALast);
}
