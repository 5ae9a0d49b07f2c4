// What the schedule area of the development server offers the other areas.
#pragma once

#include "Core/KalmoraServerAccess.h"

#include <QDate>
#include <QList>
#include <QJsonObject>
#include <QString>

class QVariant;
class QSqlDatabase;
class TKalmoraServer;
struct TKalmoraServerArea;
struct TKalmoraServerSession;
struct TSOAFieldInfo;

// Tells every appointment book showing the location that its schedule
// changed: "MSG.KALMORA.CLIENT.SCHEDULE.UPDATE" with the location and the
// caller's session (the caller's own book ignores it). Every handler that
// changes appointments, blockings, resource hours or scheduling notes calls
// it once the change is stored.
void PublishScheduleUpdate(TKalmoraServer &AServer, int ALocationID, const TKalmoraServerSession &ASession);

// The entry of a change to the appointment book: one of the book's action
// rights (booking 21010, blocking 21013, ...), as the book's actions ask for
// them; the handlers check the one the change needs at the appointment's
// office too. The book's own add right is no stand-in for any of them.
TKalmoraAccess ScheduleChange(std::initializer_list<int> AActionRights);
// The same for a change that names its rows of ATable by argument AArg (IDs
// separated by commas): a screen action held at the record's office is
// asked there, at the office each row is kept for.
TKalmoraAccess ScheduleChange(std::initializer_list<int> AActionRights, const char *ATable, int AArg);
// AAccess naming its rows of ATable by argument AArg, as above.
TKalmoraAccess NamingScheduleRows(TKalmoraAccess AAccess, const char *ATable, int AArg);

// The result fields the catalogue declares for a function, without origins:
// a handler that works its rows out streams them so, and a save of such rows
// goes to the table the client names.
QList<TSOAFieldInfo> ScheduleDeclaredFields(const QString &AService, const QString &AFunc);

// A date argument as it arrives: a date, a date-time, a day number or ISO
// text; invalid for none.
QDate ScheduleArgDate(const QVariant &AValue);

// The book's stamps (a note's date, a status's, a booking's), on every road
// alike: universal time, written without a zone as every stamp of the tables.
QString ScheduleStamp();

// The hours a resource works on a date: its weekly hours of the week day, or
// a special shift of the date in their place; false on a day off or without
// hours.
bool ScheduleResourceHours(QSqlDatabase &db, int AResourceID, const QDate &ADate, int &AStart, int &AEnd);

// The working days of the resources of a location (below 1: all) and type
// (empty: all) from AFirst to ALast, as the book shows them: by date, then in
// the book's column order.
struct TScheduleResourceDay
{
    int ResourceID = 0;
    QString ResourceType;
    int ProviderID = 0;
    QString Description;
    int LocationID = 0;
    QString LocationName;
    int Ordinal = 0; // the column's place within its location
    QDate Date;
    int StartTime = 0;
    int EndTime = 0;
};
QList<TScheduleResourceDay> ScheduleResourceDays(QSqlDatabase &db, int ALocationID, const QString &AType,
                                                 const QDate &AFirst, const QDate &ALast);

// The book's parts in units of their own, run by the schedule area after its
// own tables, functions and demo rows, in this order (their tables and
// columns extend the book's): booking (KalmoraServer.ScheduleBooking.cpp),
// notifications (KalmoraServer.ScheduleNotifications.cpp), changes of booked
// appointments (KalmoraServer.ScheduleEditing.cpp), and free times, location
// resources, treatment-plan slots and the booking dialog's lookups
// (KalmoraServer.ScheduleAvailability.cpp).
extern const TKalmoraServerArea ScheduleBookingPart;
extern const TKalmoraServerArea ScheduleNotificationsPart;
extern const TKalmoraServerArea ScheduleEditingPart;
extern const TKalmoraServerArea ScheduleAvailabilityPart;
// One stored appointment or blocking (status "B") as the handlers that
// change or undelete it read it.
struct TScheduleAppointment
{
    int ID = 0, Location = 0, Resource = 0, Room = 0, Equipment = 0, Client = 0, Incident = 0, Start = 0,
        Duration = 0, Series = 0, Fee = 0;
    QDate Date;
    QString Status, Notes;
    bool Block() const { return Status == QLatin1String("B"); }
};
// The live appointment AID, or with ADeleted the deleted one; ID 0 when there is none.
TScheduleAppointment ScheduleReadAppointment(TKalmoraServer &AServer, int AID, bool ADeleted = false);

// The note's date and author after a change wrote ANote over AStored, the
// one rule of every road that writes an appointment's or blocking's note: a
// note changed to a text is stamped now (universal time) by AUserName, an
// emptied one has neither, one left as stored keeps its stamp.
void ScheduleStampNote(QSqlDatabase &db, int AID, const QString &AStored, const QString &ANote,
                       const QString &AUserName);

// The days of a series as a booking request ("startdate", "enddate",
// "recurrencetype" ...) describes it, and whether a resource can take a time
// on a day (AClashLocation: the office of the booking in the way).
QList<QDate> ScheduleSeriesDates(const QJsonObject &ARequest);
bool ScheduleSlotOccupied(QSqlDatabase &db, int AResourceID, const QDate &ADate, int AStart, int ADuration,
                          int AIgnoreID, QString &AClashLocation);

// The timesheet of the office's day was started and the practice closes such
// days (SCHEDULE_NOTCHANGETIMESHEETAPPT): its book takes no booking and no
// change of a booking's time, resources or fee that day.
// A timesheet is one provider's day: with AResources named (the booking's
// provider, room, equipment) only a timesheet of one of them closes it, and
// one naming no resource closes the office's day.
bool ScheduleDayClosed(QSqlDatabase &db, int ALocationID, const QDate &ADate, const QList<int> &AResources = {});
// What the book says of such a day.
QString ScheduleDayClosedText();

// The statuses whose appointment leaves its time free: cancelled by the
// client ("X") or the therapist ("T") and to be rebooked ("R"). Every
// booking check, the free-time search, the shift check and the same-day
// warning read this one list. As an SQL list ('X', 'T', 'R') and per letter.
QString ScheduleFreeingStatusesSql();
bool ScheduleStatusFreesSlot(const QString &AStatus);

// A time a booked appointment or blocking is to take: every road into a
// slot (booking, quick booking, waiting list, the finder, move, copy,
// resize, edit, series, undelete, a status that takes its time back) asks
// ScheduleSlotAnswer, so none lets in what booking refuses.
struct TScheduleSlot
{
    QDate Date;
    int Start = 0, Duration = 0;
    QList<int> Resources;  // provider, room, equipment; 0 or less for none
    int IgnoreID = 0;      // the appointment itself
    int IgnoreSeries = 0;  // its series, when it is being repeated
    bool Hours = true;     // within the resources' hours too
    bool OverBookings = false; // booked over other bookings ("Allow overbooking"): only the day and the hours count

    // The time appointment AID already holds, taken again (an undelete, a status back from a
    // cancellation): only another booking stands in the way; the hours may have changed since,
    // but the time was booked within them.
    static TScheduleSlot Kept(int AID, const QDate &ADate, int AStart, int ADuration, const QList<int> &AResources)
    {
        TScheduleSlot slot;
        slot.Date = ADate;
        slot.Start = AStart;
        slot.Duration = ADuration;
        slot.Resources = AResources;
        slot.IgnoreID = AID;
        slot.Hours = false;
        return slot;
    }
};
// The booking rules for one time, in one place. A day whose timesheet was
// started (ALocation's) takes nothing; a resource that does not work that
// day has no time; a time before or after a working day's hours is taken
// unless the practice allows booking outside them ("Allow appointments to
// be booked before or after schedule start/stop time",
// ALLOW_BOOK_UNAVAILABLETIMES, the value the book asks its question from);
// another appointment of the time takes it unless its status frees it.
struct TScheduleSlotAnswer
{
    enum class TKind { Free, DayClosed, NoHours, OutsideHours, Booked };
    TKind Kind = TKind::Free;
    int Resource = 0;  // the first resource that cannot take the time
    QString Location;  // the office of the booking in the way
    bool Free() const { return Kind == TKind::Free; }
};
// ALocation <= 0 leaves the started-timesheet day to the caller.
TScheduleSlotAnswer ScheduleSlotAnswer(QSqlDatabase &db, int ALocation, const TScheduleSlot &ASlot);
// Raises the error the book shows with the slot's times ("exception",
// the kind of resource, the text) for the first resource that cannot take
// the time: outside its hours or booked by another appointment.
void ScheduleCheckSlot(QSqlDatabase &db, const TScheduleSlot &ASlot);
// Whether one resource can take the time (false: free), as above.
bool ScheduleSlotTaken(QSqlDatabase &db, int AResourceID, const TScheduleSlot &ASlot, QString &AClashLocation);

// The finder's "All Active Incidents" (no client and no incident chosen):
// the condition that keeps rows of discharged incidents out, over the
// appointment A and its incident I, for its grid and its printout alike.
QString ScheduleActiveIncidentRows();

// A user who sees only his own schedule finds and prints only his own provider's
// appointments: the condition over the appointment's resource R, one bind, the user's ID.
QString ScheduleOwnScheduleRows();

// The scheduling notes a resource's column of the book shows on a day, as
// one text ("a; b", Null when none): the resource's own notes of the day,
// else its office's note of the day (the book's notes name no resource).
// AResource and ADay are SQL expressions.
QString ScheduleDayNotesSql(const QString &AResource, const QString &ADay);

// A posted timesheet is charged: what it charged for stays as it was, the
// group's attendance of the day (a posted timesheet of the day holding the
// group's incident) and a provider's activities and goals of his posted day
// alike. Raises the timesheet's refusal. AProviderID <= 0: any provider.
void ScheduleRefusePostedDay(QSqlDatabase &db, const QDate &ADay, int AProviderID, int AIncidentID);

// A new series row of a booking request's recurrence (its weekdays, end and
// expiry), ending on ALast: its ID.
int ScheduleNewSeries(QSqlDatabase &db, const QJsonObject &ARequest, const QDate &ALast);
