// What the schedule area of the development server offers the other areas.
#pragma once

#include <QList>
#include <QJsonObject>
#include <QString>

class QDate;
class QSqlDatabase;
class TKalmoraServer;
struct TKalmoraServerSession;
struct TSOAFieldInfo;

// Tells every appointment book showing the location that its schedule
// changed: "MSG.KALMORA.CLIENT.SCHEDULE.UPDATE" with the location and the
// caller's session (the caller's own book ignores it). Every handler that
// changes appointments, blockings, resource hours or scheduling notes calls
// it once the change is stored.
void PublishScheduleUpdate(TKalmoraServer &AServer, int ALocationID, const TKalmoraServerSession &ASession);

// The result fields the catalogue declares for a function, without origins:
// a handler that works its rows out streams them so, and a save of such rows
// goes to the table the client names.
QList<TSOAFieldInfo> ScheduleDeclaredFields(const QString &AService, const QString &AFunc);

// The hours a resource works on a date: its weekly hours of the week day, or
// a special shift of the date in their place; false on a day off or without
// hours.
bool ScheduleResourceHours(QSqlDatabase &db, int AResourceID, const QDate &ADate, int &AStart, int &AEnd);

// Booking (KalmoraServer.ScheduleBooking.cpp): run by the schedule area after
// its own tables, functions and demo rows.
void CreateScheduleBookingSchema(TKalmoraServer &AServer);
void RegisterScheduleBooking(TKalmoraServer &AServer);
void LoadScheduleBookingDemo(TKalmoraServer &AServer);

// A date sent as a date, a stamp, ISO text or a day number; invalid for
// none.
QDate ScheduleDateOf(const QVariant &AValue);

// The days of a series as a booking request ("startdate", "enddate",
// "recurrencetype" ...) describes it, and whether a resource can take a time
// on a day (AClashLocation: the office of the booking in the way).
QList<QDate> ScheduleSeriesDates(const QJsonObject &ARequest);
bool ScheduleSlotOccupied(QSqlDatabase &db, int AResourceID, const QDate &ADate, int AStart, int ADuration,
                          int AIgnoreID, QString &AClashLocation);

// Changes of booked appointments (KalmoraServer.ScheduleEditing.cpp), run
// after the booking's steps.
void CreateScheduleEditingSchema(TKalmoraServer &AServer);
void RegisterScheduleEditing(TKalmoraServer &AServer);
void LoadScheduleEditingDemo(TKalmoraServer &AServer);
