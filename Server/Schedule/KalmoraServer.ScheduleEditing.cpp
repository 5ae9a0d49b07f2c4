// Changes of booked appointments on the development server: statuses,
// check-in and check-out, confirming, deleting (one or a series), notes and
// scheduling notes, the move to the waiting list, moving, copying,
// resizing, describing, colouring and repeating an appointment, its detail,
// the appointment reasons, and the services an arrival posts with the batch
// they go into. A day whose timesheet was started takes no change (-1) but
// a confirmation; every change tells the location's books.
#include "Schedule/KalmoraServer.Schedule.h"

#include "Accounts/KalmoraServer.Ledger.h"
#include "Accounts/KalmoraServer.PostingRights.h"
#include "DateUtils.h"
#include "Exceptions.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

namespace KalmoraServerScheduleEditingArea {

using TCall = TKalmoraServer::TCall;

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
constexpr int BookRight = KalmoraActionRights::BookAppointments;
constexpr int NoteRight = KalmoraActionRights::AppointmentNotes;
constexpr int DeleteRight = KalmoraActionRights::DeleteAppointments;
constexpr int BlockRight = KalmoraActionRights::BookBlockings;
constexpr int DeleteBlockRight = KalmoraActionRights::DeleteBlockings;
constexpr int StatusRight = KalmoraActionRights::ChangeAppointmentStatus;
constexpr int BookModule = KalmoraScreens::Schedule;
constexpr int TimeSheetPostRight = KalmoraActionRights::PostTimesheet;
constexpr int NoteQuickServiceRight = KalmoraActionRights::QuickServicesOfProgressNotes;
constexpr int DocumentQuickServiceRight = KalmoraActionRights::QuickServicesOfDocuments;
constexpr int RecurringChargesPostRight = KalmoraActionRights::ProcessRecurringCharges;
constexpr int AmountsRight = KalmoraActionRights::SeeAmounts;

constexpr auto Reply = KalmoraServerAreaHelpers::Value;

QString Now()
{
    return ScheduleStamp();
}

void Require(TKalmoraServer &server, const TKalmoraServerSession &ASession, int ARight, int ALocation)
{
    if (!server.HasRight(ASession, {ARight}, 0x8000, ALocation))
        throw Exception(QStringLiteral("Access denied: you may not change this office's schedule."));
}

// The appointment a change names: its office, day, kind and resources.
// The timesheet of the office's day was started: its book is closed.
bool TimesheetStarted(TKalmoraServer &server, int ALocation, const QDate &ADate, const QList<int> &AResources)
{
    bool closed = false;
    server.Run([&](QSqlDatabase &db) { closed = ScheduleDayClosed(db, ALocation, ADate, AResources); });
    return closed;
}

// A change the book sends without reading a refusal of its own raises the
// closed day's text instead, so the user is told.
void RefuseOnClosedDay(TKalmoraServer &server, int ALocation, const QDate &ADate, const QList<int> &AResources)
{
    if (TimesheetStarted(server, ALocation, ADate, AResources))
        throw Exception(ScheduleDayClosedText());
}

void Changed(TKalmoraServer &server, int ALocation, const TCall &call)
{
    PublishScheduleUpdate(server, ALocation, call.Session);
}

// The statuses whose contact-log entry takes the practice's category for
// cancelled, rebooked and no-show appointments.
bool MissedVisit(const QString &AStatus)
{
    return AStatus.size() == 1 && QStringLiteral("XTRN").contains(AStatus);
}

// An entry in the client's contact log, the one his record and the contact
// log screens list: the title over the note, dated today, by the signed-in
// user; a missed visit's entry filed under the practice's default category.
void LogContact(QSqlDatabase &db, int AClient, const QString &ATitle, const QString &ANote, const TCall &call,
                bool AMissedVisit = false)
{
    if (AClient <= 0)
        return;
    QVariant category;
    if (AMissedVisit
        && TKalmoraServer::TableColumns(db, QStringLiteral("KALMORA")).contains(QLatin1String("DEFAULT_CONTACTLOG_CATEGORYID")))
        if (const int id = SQLScalar(db, QStringLiteral("SELECT DEFAULT_CONTACTLOG_CATEGORYID FROM KALMORA ORDER BY ID LIMIT 1"))
                               .toInt();
            id > 0)
            category = id;
    QStringList parts;
    for (const QString &part : {ATitle.trimmed(), ANote.trimmed()})
        if (!part.isEmpty())
            parts << part;
    const QString comment = parts.join(QStringLiteral("\r\n"));
    SQLExec(db,
            QStringLiteral("INSERT INTO CONTACT_LOG (ID, CONTACT_ID, CONTACT_DATE, COMMENTCATEGORY_ID, COMMENT, USER_ID, "
                           "COMPLETED) VALUES (?, ?, ?, ?, ?, ?, 'N')"),
            {KalmoraServerSecuritySequences::NextTableID(db, QStringLiteral("CONTACT_LOG")), AClient,
             QDate::currentDate().toString(Qt::ISODate), category, comment.left(4096), call.Session.UserID});
}

// ---------------------------------------------------------------------------
// Status, check-in and check-out, confirming, deleting

// Positional: appointment, status, check-in minute, note, add to the contact
// log (Y/N), the log's title. As a query (the finder's bulk change) the same
// named plus "UserID", answering the appointment's row. -1 when the day's
// timesheet was started, 0 when the appointment is gone, else 1.
TSOAReply ChangeAppointmentStatus(TKalmoraServer &server, TCall &call)
{
    const bool query = call.HasParam(QStringLiteral("ApptID"));
    const auto value = [&](int AIndex, const char *AName) {
        return query ? call.Param(QString::fromLatin1(AName)) : call.Arg(AIndex);
    };
    const TScheduleAppointment a = ScheduleReadAppointment(server, VarToInt(value(0, "ApptID")));
    const QString status = VarToStr(value(1, "Status")).trimmed().toUpper();
    int result = 0;
    if (a.ID > 0 && !a.Block() && status.size() == 1 && QStringLiteral("PACXTLNRH").contains(status)) {
        Require(server, call.Session, StatusRight, a.Location);
        // A desk whose book is out of date may send the status another desk
        // already set: taking it again would log, text and note it twice.
        // The finder's bulk change skips such a row; the book is told.
        if (status == a.Status.trimmed().toUpper()) {
            if (!query)
                throw Exception(QStringLiteral("The appointment already has this status."));
        } else if (TimesheetStarted(server, a.Location, a.Date, {a.Resource, a.Room, a.Equipment}))
            result = -1;
        else {
            const int sentCheckIn = VarToInt(value(2, "CheckInTime"));
            const QString note = VarToStr(value(3, "Note"));
            server.Run([&](QSqlDatabase &db) {
                // An arrival records the check-in time only where the practice
                // asks for it, as the book shows it.
                const int checkIn =
                    status == QLatin1String("A") &&
                            SQLScalar(db, QStringLiteral("SELECT COALESCE(AUTO_CHECKINTIME_WHEN_ARRIVED, 'N') FROM KALMORA "
                                                         "ORDER BY ID LIMIT 1"))
                                    .toString() == QLatin1String("Y")
                        ? sentCheckIn
                        : 0;
                // A cancelled or rebooked appointment given back a status
                // that holds its time takes it only while it is still free,
                // as a booking would; the hours it was booked within stay
                // its own, as an undelete's do.
                if (ScheduleStatusFreesSlot(a.Status) && !ScheduleStatusFreesSlot(status))
                    ScheduleCheckSlot(
                        db, TScheduleSlot::Kept(a.ID, a.Date, a.Start, a.Duration, {a.Resource, a.Room, a.Equipment}));
                db.transaction();
                SQLExec(db,
                        QStringLiteral("UPDATE APPOINTMENT SET STATUS = ?, CHECKIN_TIME = CASE WHEN ? > 0 THEN ? ELSE "
                                       "CHECKIN_TIME END, LASTSTATUS_STAMP = ?, LASTSTATUS_USERNAME = ? WHERE ID = ?"),
                        {status, checkIn, checkIn, Now(), call.Session.UserName, a.ID});
                if (note != a.Notes)
                    SQLExec(db, QStringLiteral("UPDATE APPOINTMENT SET NOTES = ? WHERE ID = ?"), {note, a.ID});
                ScheduleStampNote(db, a.ID, a.Notes, note, call.Session.UserName);
                if (VarToStr(value(4, "AddNoteToContactLog")) == QLatin1String("Y"))
                    LogContact(db, a.Client, VarToStr(value(5, "ContactLogTitle")), note, call, MissedVisit(status));
                CommitTransaction(db);
            });
            result = 1;
            Changed(server, a.Location, call);
        }
    }
    if (!query)
        return Reply(result);
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        r.ResultStream = server.QueryStream(
            db,
            // The client's and the provider's IDs at the messaging service, so
            // the book can tell both of the change.
            QStringLiteral("SELECT A.LOCATION_ID, L.COMPANY_NAME AS LOCATION_NAME, A.CLIENT_ID, A.DESCRIPTION AS "
                           "CLIENT_NAME, A.INCIDENT_ID, C.WC_ID, 'N' AS AUTO_CHARGE, R.PROVIDER_ID, PC.WC_ID AS "
                           "PROVIDER_WCID, R.DESCRIPTION AS PROVIDER_NAME, A.APPOINTMENT_DATE AS APPT_DATE, A.START_TIME "
                           "AS APPT_TIME FROM APPOINTMENT A LEFT JOIN LOCATIONS L ON L.ID = A.LOCATION_ID LEFT JOIN "
                           "RESOURCE R ON R.ID = A.RESOURCE_ID LEFT JOIN CONTACT C ON C.ID = A.CLIENT_ID LEFT JOIN "
                           "CONTACT PC ON PC.ID = R.PROVIDER_ID WHERE A.ID = ? AND ? > 0"),
            {a.ID, result}, ScheduleDeclaredFields(Schedule, QStringLiteral("ChangeAppointmentStatus")),
            call.DefinitionsOnly());
    });
    return r;
}

// Appointment, minute, provider: the time is kept; 1 done, 0 gone; an error
// on a closed day.
TSOAReply CheckInOut(TKalmoraServer &server, TCall &call, bool AOut)
{
    const TScheduleAppointment a = ScheduleReadAppointment(server, VarToInt(call.Arg(0)));
    if (a.ID <= 0 || a.Block())
        return Reply(0);
    Require(server, call.Session, BookRight, a.Location);
    RefuseOnClosedDay(server, a.Location, a.Date, {a.Resource, a.Room, a.Equipment});
    server.Exec(AOut ? QStringLiteral("UPDATE APPOINTMENT SET CHECKOUT_TIME = ? WHERE ID = ?")
                     : QStringLiteral("UPDATE APPOINTMENT SET CHECKIN_TIME = ? WHERE ID = ?"),
                {VarToInt(call.Arg(1)), a.ID});
    Changed(server, a.Location, call);
    return Reply(1);
}

// "Y"/"N", appointment, office. A closed day takes it, as an edit of the
// confirmation alone: its timesheet copied the time, resources, fee and
// client, never whether the visit was confirmed.
TSOAReply ConfirmAppointment(TKalmoraServer &server, TCall &call)
{
    const TScheduleAppointment a = ScheduleReadAppointment(server, VarToInt(call.Arg(1)));
    if (a.ID <= 0 || a.Block())
        return Reply(0);
    Require(server, call.Session, BookRight, a.Location);
    server.Exec(QStringLiteral("UPDATE APPOINTMENT SET CONFIRMED = ? WHERE ID = ?"),
                {BoolToYN(VarToStr(call.Arg(0)) == QLatin1String("Y")), a.ID});
    Changed(server, a.Location, call);
    return Reply(1);
}

// Appointment, the series too (Y/N), the series' last day to delete (0:
// every later one). The rows stay, marked deleted. The answer is the
// client's messaging id when the client has one (its messaging is brought up
// to date), else 0; an error on a closed day.
TSOAReply DeleteAppointment(TKalmoraServer &server, TCall &call)
{
    const TScheduleAppointment a = ScheduleReadAppointment(server, VarToInt(call.Arg(0)));
    if (a.ID <= 0)
        return Reply(0);
    Require(server, call.Session, a.Block() ? DeleteBlockRight : DeleteRight, a.Location);
    RefuseOnClosedDay(server, a.Location, a.Date, {a.Resource, a.Room, a.Equipment});
    const bool series = a.Series > 0 && VarToStr(call.Arg(1)) == QLatin1String("Y");
    const QDate until = ScheduleArgDate(call.Arg(2));
    // No last day: every later member. An empty text, not a null one, which
    // compares as unknown and left every later member in place.
    const QString last = until.isValid() ? IsoDateText(until) : QStringLiteral("");
    server.Run([&](QSqlDatabase &db) {
        const QString mark = QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'Y', DELETE_STAMP = ?, DELETED_BY = ? WHERE ");
        // A later member on a day whose timesheet is started stays where the
        // practice closes such days, as it would refuse its own delete (the
        // one rule of every road: its provider's day in any book of his);
        // one deleted before keeps who deleted it and when.
        if (series) {
            QSqlQuery q =
                SQLExec(db,
                        QStringLiteral("SELECT ID, LOCATION_ID, APPOINTMENT_DATE, RESOURCE_ID, ROOM_RESOURCEID, "
                                       "EQUIPMENT_RESOURCEID FROM APPOINTMENT WHERE RECURRENCE_ID = ? AND "
                                       "APPOINTMENT_DATE >= ? AND (? = '' OR APPOINTMENT_DATE <= ?) AND "
                                       "COALESCE(DELETED, 'N') <> 'Y' AND ID <> ?"),
                        {a.Series, IsoDateText(a.Date), last, last, a.ID});
            QList<QVariant> members;
            while (q.next())
                if (!ScheduleDayClosed(db, q.value(1).toInt(), ScheduleArgDate(q.value(2)),
                                       {q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt()}))
                    members << q.value(0);
            for (const QVariant &member : std::as_const(members))
                SQLExec(db, mark + QStringLiteral("ID = ?"), {Now(), call.Session.UserID, member});
        }
        SQLExec(db, mark + QStringLiteral("ID = ?"), {Now(), call.Session.UserID, a.ID});
    });
    Changed(server, a.Location, call);
    int messaging = 0;
    if (a.Client > 0)
        server.Run([&](QSqlDatabase &db) {
            if (!TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT")).contains(QLatin1String("WC_ID")))
                return;
            QSqlQuery q = SQLExec(db, QStringLiteral("SELECT WC_ID FROM CONTACT WHERE ID = ?"), {a.Client});
            if (q.next())
                messaging = q.value(0).toInt();
        });
    return Reply(messaging > 0 ? messaging : 0);
}

// ---------------------------------------------------------------------------
// Notes and the waiting list

// Appointment, note, add to the contact log (Y/N).
TSOAReply ChangeAppointmentNotes(TKalmoraServer &server, TCall &call)
{
    const TScheduleAppointment a = ScheduleReadAppointment(server, VarToInt(call.Arg(0)));
    if (a.ID <= 0)
        return Reply(0);
    Require(server, call.Session, NoteRight, a.Location);
    const QString note = VarToStr(call.Arg(1));
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("UPDATE APPOINTMENT SET NOTES = ? WHERE ID = ?"),
                {note.isEmpty() ? QVariant() : QVariant(note), a.ID});
        ScheduleStampNote(db, a.ID, a.Notes, note, call.Session.UserName);
        if (VarToStr(call.Arg(2)) == QLatin1String("Y"))
            LogContact(db, a.Client, QStringLiteral("Appointment note"), note, call);
    });
    Changed(server, a.Location, call);
    return Reply(1);
}

// Note (0 or less: a new one), office, day, text: the day's note of the
// office; answers its id. Only a live note of that office is changed: a note
// another user archived meanwhile, or one of an office the right was not
// asked at, leaves its row as it is and the text becomes a new note.
TSOAReply ChangeSchedulingNotes(TKalmoraServer &server, TCall &call)
{
    int id = VarToInt(call.Arg(0));
    const int location = VarToInt(call.Arg(1));
    const QDate day = ScheduleArgDate(call.Arg(2));
    if (location <= 0 || !day.isValid())
        throw Exception(QStringLiteral("A scheduling note needs an office and a day."));
    Require(server, call.Session, NoteRight, location);
    server.Run([&](QSqlDatabase &db) {
        if (id > 0 && SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM SCHEDULING_NOTE WHERE ID = ? AND LOCATION_ID = ? "
                                                   "AND COALESCE(DELETED, 'N') <> 'Y'"),
                                {id, location})
                              .toInt() > 0) {
            SQLExec(db, QStringLiteral("UPDATE SCHEDULING_NOTE SET NOTES = ? WHERE ID = ?"), {VarToStr(call.Arg(3)), id});
            return;
        }
        SQLExec(db,
                QStringLiteral("INSERT INTO SCHEDULING_NOTE (LOCATION_ID, RESOURCE_ID, NOTE_DATE, NOTES, ENTERED_BY, "
                               "CREATE_STAMP) VALUES (?, 0, ?, ?, ?, ?)"),
                {location, IsoDateText(day), VarToStr(call.Arg(3)), call.Session.UserID, Now()});
        id = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
    });
    Changed(server, location, call);
    return Reply(id);
}

// Appointment, note, contact log (Y/N), the log's title: the appointment is
// cancelled by the client and waits on the list; answers the entry's id.
TSOAReply MoveToWaitingList(TKalmoraServer &server, TCall &call)
{
    const TScheduleAppointment a = ScheduleReadAppointment(server, VarToInt(call.Arg(0)));
    if (a.ID <= 0 || a.Block())
        return Reply(0);
    Require(server, call.Session, StatusRight, a.Location);
    // A desk whose book is out of date may move a visit another desk already
    // cancelled: moving it again would put the client on the list twice and
    // rewrite who cancelled it. The book reloads on the refusal.
    const QString status = a.Status.trimmed().toUpper();
    if (status == QLatin1String("X") || status == QLatin1String("T"))
        throw Exception(QStringLiteral("The appointment is already cancelled."));
    if (TimesheetStarted(server, a.Location, a.Date, {a.Resource, a.Room, a.Equipment}))
        return Reply(-1);
    const QString note = VarToStr(call.Arg(1));
    int entry = 0;
    server.Run([&](QSqlDatabase &db) {
        db.transaction();
        SQLExec(db,
                QStringLiteral("UPDATE APPOINTMENT SET STATUS = 'X', NOTES = ?, LASTSTATUS_STAMP = ?, "
                               "LASTSTATUS_USERNAME = ? WHERE ID = ?"),
                {note, Now(), call.Session.UserName, a.ID});
        ScheduleStampNote(db, a.ID, a.Notes, note, call.Session.UserName);
        entry = KalmoraServerSecuritySequences::NextTableID(db, QStringLiteral("WAITING_LIST"));
        SQLExec(db,
                QStringLiteral("INSERT INTO WAITING_LIST (ID, CLIENT_ID, INCIDENT_ID, REQUEST_DATE, SERVICELOCATION_ID, "
                               "DURATION, START_TIME, COMMENTS, SCHEDULED) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'N')"),
                {entry, a.Client > 0 ? QVariant(a.Client) : QVariant(), a.Incident > 0 ? QVariant(a.Incident) : QVariant(),
                 IsoDateText(QDate::currentDate()), a.Location, a.Duration, a.Start, note});
        if (VarToStr(call.Arg(2)) == QLatin1String("Y"))
            LogContact(db, a.Client, VarToStr(call.Arg(3)), note, call, true);
        CommitTransaction(db);
    });
    Changed(server, a.Location, call);
    return Reply(entry);
}

// ---------------------------------------------------------------------------
// Moving, copying, resizing, describing, colouring

// A copy of an appointment or blocking (a paste, a new member of its
// series): what it is carries over (client, incident, resources, time,
// fee, colour, note, visit kind), what happened to the original visit does
// not. It starts pending (a blocking stays one), unconfirmed, neither called
// nor e-mailed nor queued for a call, not checked in or out, with no status
// history, nothing done for it yet and booked by the copier now. A paste
// stands outside the original's series. The copy's ID.
int FreshCopy(QSqlDatabase &db, int AID, const TCall &call, bool AInSeries)
{
    const QStringList columns = TKalmoraServer::TableColumns(db, QStringLiteral("APPOINTMENT"));
    const QString now = Now();
    const QHash<QString, QVariant> fresh{{QStringLiteral("CONFIRMED"), QStringLiteral("N")},
                                         {QStringLiteral("PHONE_CALLED"), QStringLiteral("N")},
                                         {QStringLiteral("EMAILED"), QStringLiteral("N")},
                                         {QStringLiteral("PHONECALL_MESSAGE"), QVariant()},
                                         {QStringLiteral("CHECKIN_TIME"), QVariant()},
                                         {QStringLiteral("CHECKOUT_TIME"), QVariant()},
                                         {QStringLiteral("LASTSTATUS_STAMP"), QVariant()},
                                         {QStringLiteral("LASTSTATUS_USERNAME"), QVariant()},
                                         {QStringLiteral("CLIENTPAYMENT_DONE"), QVariant()},
                                         {QStringLiteral("PROGRESSNOTE_DONE"), QStringLiteral("N")},
                                         {QStringLiteral("DOCUMENT_DONE"), QVariant()},
                                         {QStringLiteral("SERVICE_DONE"), QVariant()},
                                         {QStringLiteral("WEB_BYCLIENT"), QVariant()},
                                         {QStringLiteral("DELETED"), QStringLiteral("N")},
                                         {QStringLiteral("DELETE_STAMP"), QVariant()},
                                         {QStringLiteral("DELETED_BY"), QVariant()},
                                         {QStringLiteral("CREATE_STAMP"), now},
                                         {QStringLiteral("USER_NAME"), call.Session.UserName},
                                         {QStringLiteral("UPDATE_STAMP"), now},
                                         {QStringLiteral("UPDATED_USERNAME"), call.Session.UserName}};
    QStringList copied, set;
    QVariantList binds;
    for (const QString &c : columns) {
        if (c == QLatin1String("ID") || (!AInSeries && c == QLatin1String("RECURRENCE_ID")))
            continue;
        copied << c;
        if (fresh.contains(c)) {
            set << c + QStringLiteral(" = ?");
            binds << fresh.value(c);
        }
    }
    SQLExec(db, QStringLiteral("INSERT INTO APPOINTMENT (%1) SELECT %1 FROM APPOINTMENT WHERE ID = ?")
                    .arg(copied.join(QStringLiteral(", "))),
            {AID});
    const int id = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
    set << QStringLiteral("STATUS = CASE WHEN STATUS = 'B' THEN 'B' ELSE 'P' END");
    binds << id;
    SQLExec(db, QStringLiteral("UPDATE APPOINTMENT SET %1 WHERE ID = ?").arg(set.join(QStringLiteral(", "))), binds);
    return id;
}

// A resource's kind (its type letter) and office; empty for none.
QPair<QString, int> KindOf(TKalmoraServer &server, int AResource)
{
    QPair<QString, int> kind;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT RESOURCE_TYPE, LOCATION_ID FROM RESOURCE WHERE ID = ?"), {AResource});
        if (q.next()) {
            const TServerRow row(q);
            kind = {row.Str(QStringLiteral("RESOURCE_TYPE")), row.Int(QStringLiteral("LOCATION_ID"))};
        }
    });
    return kind;
}

// Appointment, day, start, the resource it leaves, the resource it takes.
// A move answers the office, a copy the new appointment; -1 a started
// timesheet, -2 another kind of resource or another office; an error when the
// new time is taken or outside the resource's hours, or when the appointment
// is gone (another user deleted it): the book would count any answer as moved.
TSOAReply MoveOrCopy(TKalmoraServer &server, TCall &call, bool ACopy)
{
    const TScheduleAppointment a = ScheduleReadAppointment(server, VarToInt(call.Arg(0)));
    if (a.ID <= 0)
        throw Exception(QStringLiteral("The appointment is no longer in the book: another user has deleted it."));
    Require(server, call.Session, a.Block() ? BlockRight : BookRight, a.Location);
    const QDate day = ScheduleArgDate(call.Arg(1));
    const int start = VarToInt(call.Arg(2));
    int from = VarToInt(call.Arg(3));
    const int to = VarToInt(call.Arg(4));
    if (!day.isValid() || to <= 0)
        throw Exception(QStringLiteral("The appointment has no day or resource to go to."));
    if (from <= 0)
        from = a.Resource;
    // The column a paste came from is stale when another desk moved the
    // visit meanwhile: the target is then written over the main resource,
    // so that is the one whose day and time are checked.
    const bool stale = from != a.Resource && from != a.Room && from != a.Equipment;
    const QList<int> takes{a.Resource == from || stale ? to : a.Resource, a.Room == from ? to : a.Room,
                           a.Equipment == from ? to : a.Equipment};
    // A copy leaves its day as it was: only the day it goes to must be open.
    if ((!ACopy && TimesheetStarted(server, a.Location, a.Date, {a.Resource, a.Room, a.Equipment}))
        || TimesheetStarted(server, a.Location, day, takes))
        return Reply(-1);
    const auto oldKind = KindOf(server, from), newKind = KindOf(server, to);
    if (newKind.second != a.Location || oldKind.first != newKind.first)
        return Reply(-2);
    const QString column = from == a.Room ? QStringLiteral("ROOM_RESOURCEID")
                           : from == a.Equipment && from != a.Resource ? QStringLiteral("EQUIPMENT_RESOURCEID")
                                                                       : QStringLiteral("RESOURCE_ID");
    int result = a.Location;
    server.Run([&](QSqlDatabase &db) {
        TScheduleSlot slot;
        slot.Date = day;
        slot.Start = start;
        slot.Duration = a.Duration;
        slot.Resources << takes;
        // a copy stands beside its original
        slot.IgnoreID = ACopy ? 0 : a.ID;
        ScheduleCheckSlot(db, slot);
        int id = a.ID;
        db.transaction();
        if (ACopy) {
            id = FreshCopy(db, a.ID, call, false);
            result = id;
        }
        SQLExec(db, QStringLiteral("UPDATE APPOINTMENT SET APPOINTMENT_DATE = ?, START_TIME = ?, %1 = ?, UPDATE_STAMP = ?, "
                                   "UPDATED_USERNAME = ? WHERE ID = ?")
                        .arg(column),
                {IsoDateText(day), start, to, Now(), call.Session.UserName, id});
        CommitTransaction(db);
    });
    Changed(server, a.Location, call);
    return Reply(result);
}

// Appointment, minutes: 1 done, -1 a closed day; an error when the longer
// time is taken or passes the resource's hours.
TSOAReply ChangeAppointmentDuration(TKalmoraServer &server, TCall &call)
{
    const TScheduleAppointment a = ScheduleReadAppointment(server, VarToInt(call.Arg(0)));
    const int duration = VarToInt(call.Arg(1));
    if (a.ID <= 0 || duration <= 0)
        return Reply(0);
    Require(server, call.Session, a.Block() ? BlockRight : BookRight, a.Location);
    if (TimesheetStarted(server, a.Location, a.Date, {a.Resource, a.Room, a.Equipment}))
        return Reply(-1);
    server.Run([&](QSqlDatabase &db) {
        TScheduleSlot slot;
        slot.Date = a.Date;
        slot.Start = a.Start;
        slot.Duration = duration;
        slot.Resources = {a.Resource, a.Room, a.Equipment};
        slot.IgnoreID = a.ID;
        ScheduleCheckSlot(db, slot);
        SQLExec(db, QStringLiteral("UPDATE APPOINTMENT SET DURATION = ?, UPDATE_STAMP = ?, UPDATED_USERNAME = ? WHERE ID = ?"),
                {duration, Now(), call.Session.UserName, a.ID});
    });
    Changed(server, a.Location, call);
    return Reply(1);
}

// Blocking, text.
TSOAReply ChangeAppointmentDescription(TKalmoraServer &server, TCall &call)
{
    const TScheduleAppointment a = ScheduleReadAppointment(server, VarToInt(call.Arg(0)));
    const QString text = VarToStr(call.Arg(1));
    if (a.ID <= 0 || !a.Block() || text.isEmpty())
        return Reply(0);
    Require(server, call.Session, BlockRight, a.Location);
    server.Exec(QStringLiteral("UPDATE APPOINTMENT SET DESCRIPTION = ? WHERE ID = ?"), {text, a.ID});
    Changed(server, a.Location, call);
    return Reply(1);
}

// Appointment, colour scheme (-1: the default): answers the colour, 0 for
// the default one.
TSOAReply ApplyAppointmentColor(TKalmoraServer &server, TCall &call)
{
    const TScheduleAppointment a = ScheduleReadAppointment(server, VarToInt(call.Arg(0)));
    if (a.ID <= 0)
        return Reply(0);
    Require(server, call.Session, a.Block() ? BlockRight : BookRight, a.Location);
    const int scheme = VarToInt(call.Arg(1));
    const QVariant color = scheme > 0 ? server.Scalar(QStringLiteral("SELECT COLOR FROM APPOINTMENT_COLOR WHERE ID = ?"), {scheme})
                                      : QVariant();
    server.Exec(QStringLiteral("UPDATE APPOINTMENT SET COLOR_ID = ?, COLOR = ? WHERE ID = ?"),
                {scheme > 0 && color.isValid() && !color.isNull() ? QVariant(scheme) : QVariant(), color, a.ID});
    Changed(server, a.Location, call);
    return Reply(VarToInt(color));
}

// One argument, the JSON of the series ("id", "startdate", "enddate",
// "recurrencetype" ... "bookoption", "copynotes"): the appointment repeated
// on the series' other days by the booking option. Answers {"id",
// "conflicts"}.
TSOAReply RecurrAppointment(TKalmoraServer &server, TCall &call)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(VarToStr(call.Arg(0)).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return TSOAReply::Error(QStringLiteral("The series request is not a JSON object."));
    QJsonObject request = doc.object();
    const TScheduleAppointment a = ScheduleReadAppointment(server, request.value(QStringLiteral("id")).toInt());
    if (a.ID <= 0)
        return Reply(QString());
    Require(server, call.Session, a.Block() ? BlockRight : BookRight, a.Location);
    const int duration = request.value(QStringLiteral("duration")).toInt() > 0 ? request.value(QStringLiteral("duration")).toInt()
                                                                               : a.Duration;
    request.insert(QStringLiteral("duration"), duration);
    const QString option = request.value(QStringLiteral("bookoption")).toString();
    const bool copyNotes = request.value(QStringLiteral("copynotes")).toBool();
    QJsonArray conflicts;
    server.Run([&](QSqlDatabase &db) {
        const QList<QDate> dates = ScheduleSeriesDates(request);
        QList<QDate> free;
        const auto conflict = [&](const QDate &d, int rid, const QString &where) {
            conflicts.append(QJsonObject{
                {QStringLiteral("date"), qint64(DateToDayNumber(d))},
                {QStringLiteral("time"), a.Start},
                {QStringLiteral("resource"),
                 SQLScalar(db, QStringLiteral("SELECT DESCRIPTION FROM RESOURCE WHERE ID = ?"), {rid}).toString()},
                {QStringLiteral("location"), where}});
        };
        for (const QDate &d : dates) {
            if (d == a.Date)
                continue;
            // A day the series already holds keeps its own appointment: the
            // series is neither in its own way nor booked twice.
            if (a.Series > 0 &&
                SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE RECURRENCE_ID = ? AND "
                                             "APPOINTMENT_DATE = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                          {a.Series, IsoDateText(d)})
                        .toInt() > 0)
                continue;
            TScheduleSlot slot;
            slot.Date = d;
            slot.Start = a.Start;
            slot.Duration = duration;
            slot.Resources = {a.Resource, a.Room, a.Equipment};
            slot.IgnoreID = a.ID;
            slot.IgnoreSeries = a.Series;
            // booking over conflicts books over other bookings only: a closed
            // day, a day off and a time outside the hours of any of its
            // resources stay refused
            slot.OverBookings = option == QLatin1String("1");
            const TScheduleSlotAnswer answer = ScheduleSlotAnswer(db, a.Location, slot);
            if (answer.Free())
                free << d;
            else
                conflict(d, answer.Resource > 0 ? answer.Resource : a.Resource, answer.Location);
        }
        if (option == QLatin1String("2") && !conflicts.isEmpty())
            return;
        db.transaction();
        int series = a.Series;
        if (series <= 0) {
            series = ScheduleNewSeries(db, request, dates.isEmpty() ? a.Date : dates.last());
            SQLExec(db, QStringLiteral("UPDATE APPOINTMENT SET RECURRENCE_ID = ? WHERE ID = ?"), {series, a.ID});
        }
        for (const QDate &d : free) {
            const int id = FreshCopy(db, a.ID, call, true);
            SQLExec(db,
                    QStringLiteral("UPDATE APPOINTMENT SET APPOINTMENT_DATE = ?, DURATION = ?, NOTES = CASE WHEN ? THEN "
                                   "NOTES END, NOTE_DATE = CASE WHEN ? THEN NOTE_DATE END, NOTE_USERNAME = CASE WHEN ? "
                                   "THEN NOTE_USERNAME END WHERE ID = ?"),
                    {IsoDateText(d), duration, copyNotes, copyNotes, copyNotes, id});
        }
        CommitTransaction(db);
    });
    Changed(server, a.Location, call);
    QJsonObject answer{{QStringLiteral("id"), a.ID}};
    if (!conflicts.isEmpty())
        answer.insert(QStringLiteral("conflicts"), conflicts);
    return Reply(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}

// ---------------------------------------------------------------------------
// Detail and reasons

// "ApptID" (or the first argument): the appointment's detail row; times
// stamped in universal time.
TSOAReply AppointmentDetail(TKalmoraServer &server, TCall &call)
{
    const int id = VarToInt(call.HasParam(QStringLiteral("ApptID")) ? call.Param(QStringLiteral("ApptID")) : call.Arg(0));
    // The amounts go only to a user with the fee amounts right at the
    // appointment's office, as the detail shows them.
    const int office = server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM APPOINTMENT WHERE ID = ?"), {id}).toInt();
    const QString amounts = office > 0 && server.HasRight(call.Session, {AmountsRight}, 0x8000, office)
                                ? QStringLiteral("1")
                                : QStringLiteral("0");
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QStringList contact = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT"));
        const QStringList incident = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT"));
        const auto col = [](const QStringList &AColumns, const QString &AAlias, const char *AName) {
            return AColumns.contains(QLatin1String(AName)) ? AAlias + QLatin1Char('.') + QLatin1String(AName)
                                                           : QStringLiteral("NULL");
        };
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral(
                "SELECT A.ID, A.STATUS, COALESCE(A.DESCRIPTION, %1) AS DESCRIPTION, (SELECT MAX(W.ID) FROM "
                "WEB_APPOINTMENT_REQUEST W WHERE W.APPOINTMENT_ID = A.ID) AS WEB_ID, C.WC_ID, %2 AS FILE_NUMBER, "
                "%3 AS BIRTH_DATE, A.LOCATION_ID, L.COMPANY_NAME AS LOCATION_NAME, A.APPOINTMENT_DATE, A.DURATION, "
                "A.START_TIME, A.START_TIME + A.DURATION AS END_TIME, A.TREATMENT_LOCATION, NULL AS ADDRESS, "
                "%4 AS CONTACT_DATE, %5 AS INCIDENT, F.CODE AS FEE_CODE, F.DESCRIPTION AS FEE_DESCRIPTION, A.CONFIRMED, "
                "R.DESCRIPTION AS PROVIDER, RR.DESCRIPTION AS ROOM, RE.DESCRIPTION AS EQUIPMENT, A.CHECKIN_TIME, "
                "A.CHECKOUT_TIME, CASE WHEN %6 THEN (SELECT %7 FROM SERVICE_TRANSACTION T WHERE T.APPOINTMENT_ID = A.ID "
                "AND %8) END AS CHARGED, CASE WHEN %6 THEN 0 END AS BILLED, CASE WHEN %6 THEN 0 END "
                "AS PAID, (SELECT MIN(N.APPOINTMENT_DATE) FROM APPOINTMENT N WHERE "
                "N.CLIENT_ID = A.CLIENT_ID AND N.APPOINTMENT_DATE > A.APPOINTMENT_DATE AND COALESCE(N.DELETED, 'N') "
                "<> 'Y') AS NEXT_APPOINTMENT_DATE, NULL AS NEXT_APPOINTMENT_TIME, NULL AS NEXT_EVALUATION_DUEDATE, "
                "NULL AS LAST_DOCTOR_VISIT, NULL AS NEXT_DOCTOR_VISIT, A.NOTES, A.NOTE_DATE, A.NOTE_USERNAME, "
                "A.CREATE_STAMP AS APPOINTMENT_STAMP, A.USER_NAME, A.UPDATE_STAMP, A.UPDATED_USERNAME, "
                "A.LASTSTATUS_STAMP, A.LASTSTATUS_USERNAME FROM APPOINTMENT A LEFT JOIN LOCATIONS L ON L.ID = "
                "A.LOCATION_ID LEFT JOIN CONTACT C ON C.ID = A.CLIENT_ID LEFT JOIN INCIDENT I ON I.ID = A.INCIDENT_ID "
                "LEFT JOIN FEE F ON F.ID = A.FEE_ID LEFT JOIN RESOURCE R ON R.ID = A.RESOURCE_ID LEFT JOIN RESOURCE "
                "RR ON RR.ID = A.ROOM_RESOURCEID LEFT JOIN RESOURCE RE ON RE.ID = A.EQUIPMENT_RESOURCEID WHERE A.ID = ?")
                .arg(contact.contains(QLatin1String("LAST_NAME")) ? QStringLiteral("C.LAST_NAME || ', ' || C.FIRST_NAME")
                                                                  : QStringLiteral("NULL"),
                     col(contact, QStringLiteral("C"), "FILE_NUMBER"), col(contact, QStringLiteral("C"), "BIRTH_DATE"),
                     col(incident, QStringLiteral("I"), "CONTACT_DATE"), col(incident, QStringLiteral("I"), "DESCRIPTION"),
                     amounts,
                     // What the appointment's posted services were charged, as the ledger counts it.
                     KalmoraPaymentLedger::ExactSumSql(KalmoraPaymentLedger::ServiceChargedSql(QStringLiteral("T"))),
                     KalmoraPaymentLedger::PostedServiceCondition(QStringLiteral("T"))),
            {id}, call.DefinitionsOnly());
    });
    return r;
}

// The reasons as "text=id" lines.
TSOAReply AppointmentReasons(TKalmoraServer &server, TCall &)
{
    return Reply(KalmoraServerAreaHelpers::NameValueLines(
        server, QStringLiteral("SELECT SHORT_DESCRIPTION, ID FROM APPOINTMENT_REASON WHERE COALESCE(DELETED, 'N') <> 'Y' "
                               "ORDER BY SHORT_DESCRIPTION")));
}

TSOAReply AppointmentReason(TKalmoraServer &server, TCall &call)
{
    return Reply(VarToStr(
        server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM APPOINTMENT_REASON WHERE ID = ?"), {VarToInt(call.Arg(0))})));
}

// ---------------------------------------------------------------------------
// Charging

// "ApptID", "CheckModifiers": the services an appointment posts, one row per
// fee (a package's fees each, in their order, with the item's own counts and
// rate; a single fee leaves the rate to the payor's rules), with the open
// batch of the appointment's earlier services when there is one, and whether
// the incident has diagnosis, body part and injury codes chosen.
TSOAReply AppointmentCharge(TKalmoraServer &server, TCall &call)
{
    const int id = VarToInt(call.Param(QStringLiteral("ApptID")));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QStringList fee = TKalmoraServer::TableColumns(db, QStringLiteral("FEE"));
        const QStringList incident = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT"));
        const auto modifier = [&fee](int AIndex) {
            const QString own = QStringLiteral("MODIFIER%1").arg(AIndex);
            return QStringLiteral("CASE WHEN P.ID IS NULL THEN %1 ELSE P.MODIFIER_CODE%2 END")
                .arg(AIndex <= 2 && fee.contains(own) ? QStringLiteral("F.") + own : QStringLiteral("NULL"))
                .arg(AIndex);
        };
        const auto chosen = [](const char *AColumn) {
            return QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM INCIDENT_DIAGNOSIS X WHERE X.INCIDENT_ID = "
                                  "A.INCIDENT_ID AND COALESCE(X.DELETED, 'N') <> 'Y' AND X.%1 > 0) THEN 'Y' ELSE 'N' END")
                .arg(QLatin1String(AColumn));
        };
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral(
                "SELECT A.INCIDENT_ID, A.APPOINTMENT_DATE AS SERVICE_DATE, CASE WHEN P.ID IS NULL THEN 0 ELSE PF.ID END "
                "AS FEEPACKAGE_ID, CASE WHEN P.ID IS NULL THEN NULL ELSE PF.ID END AS PACKAGE_ID, F.ID AS FEE_ID, "
                "F.DESCRIPTION AS FEE_DESCRIPTION, R.PROVIDER_ID, %1 AS BILLINGPROVIDER_ID, COALESCE(A.LOCATION_ID, -1) "
                "AS SERVICELOCATION_ID, P.RATE, CASE WHEN P.ID IS NULL THEN A.DURATION ELSE P.DURATION END AS "
                "DURATION, COALESCE(P.QUANTITY, 1) AS QUANTITY, COALESCE(P.VISITS, 1) AS VISITS, COALESCE(P.UNITS, 1) "
                "AS UNITS, %2 AS MODIFIER_CODE1, %3 AS MODIFIER_CODE2, %4 AS MODIFIER_CODE3, %5 AS MODIFIER_CODE4, "
                "'N' AS PROGRESSNOTE_REQUIRED, 'N' AS SPLITINFO_REQUIRED, CASE WHEN P.ID IS NULL THEN 0 ELSE (SELECT "
                "COUNT(*) FROM FEE_PACKAGE Q WHERE Q.PACKAGE_ID = P.PACKAGE_ID AND COALESCE(Q.DELETED, 'N') <> 'Y' "
                "AND (COALESCE(Q.ORDINAL, 0) < COALESCE(P.ORDINAL, 0) OR (COALESCE(Q.ORDINAL, 0) = COALESCE(P.ORDINAL, "
                "0) AND Q.ID <= P.ID))) END AS GROUP_INDEX, A.LOCATION_ID, A.TREATMENTLOCATION_ID, COALESCE(A.AT_HOME, "
                "'N') AS AT_HOME, (SELECT MAX(T.BATCH_ID) FROM SERVICE_TRANSACTION T WHERE T.APPOINTMENT_ID = A.ID AND "
                "COALESCE(T.BATCH_COMMITTED, 'N') <> 'Y') AS BATCH_ID, A.START_TIME, %6 AS DIAGNOSIS_SELECTED, %7 AS "
                "BODYPART_SELECTED, %8 AS INJURY_SELECTED, A.ID AS APPOINTMENT_ID, NULL AS PROGRESSNOTESERVICE_ID, "
                "NULL AS DOCUMENTSERVICE_ID, NULL AS COMMENTS FROM APPOINTMENT A JOIN FEE PF ON PF.ID = A.FEE_ID LEFT "
                "JOIN FEE_PACKAGE P ON PF.IS_PACKAGE = 'Y' AND P.PACKAGE_ID = PF.ID AND COALESCE(P.DELETED, 'N') <> "
                "'Y' JOIN FEE F ON F.ID = COALESCE(P.FEE_ID, PF.ID) LEFT JOIN RESOURCE R ON R.ID = A.RESOURCE_ID LEFT "
                "JOIN INCIDENT I ON I.ID = A.INCIDENT_ID WHERE A.ID = ? AND A.INCIDENT_ID > 0 AND "
                "(COALESCE(PF.IS_PACKAGE, 'N') <> 'Y' OR P.ID IS NOT NULL) AND NOT EXISTS (SELECT 1 FROM "
                "SERVICE_TRANSACTION T WHERE T.APPOINTMENT_ID = A.ID AND T.FEE_ID = F.ID AND "
                "COALESCE(T.BATCH_COMMITTED, 'N') = 'Y') ORDER BY COALESCE(P.ORDINAL, 0), P.ID")
                .arg(incident.contains(QLatin1String("BILLINGPROVIDER_ID")) ? QStringLiteral("I.BILLINGPROVIDER_ID")
                                                                            : QStringLiteral("R.PROVIDER_ID"),
                     modifier(1), modifier(2), modifier(3), modifier(4), chosen("DIAGNOSIS_ID"), chosen("BODYPART_ID"),
                     chosen("INJURY_ID")),
            {id}, ScheduleDeclaredFields(Operation, QStringLiteral("APPOINTMENT_CHARGE")), call.DefinitionsOnly());
    });
    return r;
}

// Services are posted from the book and from the screens that own them
// (recurring charges, service entry, timesheet posting).
void CheckMayPostServices(TKalmoraServer &server, const TCall &call)
{
    server.CheckMayPostServices(call.Session);
}

// Batch, "Y", 0: the batch's services are posted for good, their charge
// lines with them (the posters create the lines unposted). Every poster
// (book, recurring charges, service entry, timesheets) commits through here.
TSOAReply CommitTransactions(TKalmoraServer &server, TCall &call)
{
    const int batch = VarToInt(call.Arg(0));
    CheckMayPostServices(server, call);
    RunInTransaction(server, [&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("UPDATE SERVICE_TRANSACTION SET BATCH_COMMITTED = 'Y' WHERE BATCH_ID = ?"), {batch});
        SQLExec(db, QStringLiteral("UPDATE TRANSACTION_FEE SET POSTED = 'Y' WHERE TRANSACTION_ID IN (SELECT ID FROM "
                                   "SERVICE_TRANSACTION WHERE BATCH_ID = ?)"),
                {batch});
    });
    return Reply(1);
}

// Batch[, services]: its services not yet committed are removed with their
// fee lines. With a comma list of services only those of them go: a poster
// that charged into a batch already holding services of an earlier attempt
// takes back only its own.
TSOAReply DeleteBatchTransaction(TKalmoraServer &server, TCall &call)
{
    using namespace KalmoraServerAreaHelpers;
    const int batch = VarToInt(call.Arg(0));
    const bool listed = !VarToStr(call.Arg(1)).trimmed().isEmpty();
    const QList<int> services = PositiveIDList(call.Arg(1));
    CheckMayPostServices(server, call);
    if (listed && services.isEmpty())
        return Reply(1);
    QString pending = QStringLiteral("SELECT ID FROM SERVICE_TRANSACTION WHERE BATCH_ID = ? AND "
                                     "COALESCE(BATCH_COMMITTED, 'N') <> 'Y'");
    QVariantList binds{batch};
    if (listed) {
        pending += QStringLiteral(" AND ID IN (%1)").arg(IDsIn());
        binds << IDArray(services);
    }
    RunInTransaction(server, [&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("DELETE FROM TRANSACTION_FEE WHERE TRANSACTION_ID IN (%1)").arg(pending), binds);
        SQLExec(db, QStringLiteral("DELETE FROM SERVICE_TRANSACTION WHERE ID IN (%1)").arg(pending), binds);
    });
    return Reply(1);
}

// ---------------------------------------------------------------------------
// Area

void CreateSchema(TKalmoraServer &server)
{
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS TIMESHEET_HEADER (ID INTEGER PRIMARY KEY, LOCATION_ID INTEGER, "
                               "RESOURCE_ID INTEGER, TIMESHEET_DATE DATE)"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS APPOINTMENT_REASON (ID INTEGER PRIMARY KEY, SHORT_DESCRIPTION "
                               "VARCHAR(256), DESCRIPTION VARCHAR(1024), DELETED VARCHAR(1))"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SCHEDULE_CONTACT_LOG (ID INTEGER PRIMARY KEY, CLIENT_ID INTEGER, "
                               "TITLE VARCHAR(256), NOTES VARCHAR(1024), USER_NAME VARCHAR(32), CREATE_STAMP DATETIME)"));
    for (const char *column : {"UPDATE_STAMP DATETIME", "UPDATED_USERNAME VARCHAR(32)", "LASTSTATUS_STAMP DATETIME",
                               "LASTSTATUS_USERNAME VARCHAR(32)", "USER_NAME VARCHAR(32)"}) {
        const QString c = QString::fromLatin1(column);
        server.EnsureColumn(QStringLiteral("APPOINTMENT"), c.section(QLatin1Char(' '), 0, 0), c.section(QLatin1Char(' '), 1));
    }
    server.EnsureColumn(QStringLiteral("SCHEDULING_NOTE"), QStringLiteral("DELETED"), QStringLiteral("VARCHAR(1)"));
    server.EnsureColumn(QStringLiteral("SCHEDULING_NOTE"), QStringLiteral("DELETE_STAMP"), QStringLiteral("DATETIME"));
    server.EnsureColumn(QStringLiteral("SCHEDULING_NOTE"), QStringLiteral("DELETED_BY"), QStringLiteral("INTEGER"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SERVICE_TRANSACTION (ID INTEGER PRIMARY KEY)"));
    server.EnsureColumn(QStringLiteral("SERVICE_TRANSACTION"), QStringLiteral("BATCH_COMMITTED"), QStringLiteral("VARCHAR(1)"));
}

void Register(TKalmoraServer &server)
{
    // The rows each change names, so that a screen action is asked at their office.
    const char *const Appointments = "APPOINTMENT";
    KalmoraServerAreaHelpers::RegisterHandlers(server,
                                               {
                                                   {Schedule, "ChangeAppointmentStatus", ChangeAppointmentStatus,
                                                    ScheduleChange({StatusRight}, Appointments, 0)},
                                               });
    KalmoraServerAreaHelpers::RegisterHandlers(
        server, {
                    {Schedule, "CheckIn", [](TKalmoraServer &s, TCall &c) { return CheckInOut(s, c, false); },
                     ScheduleChange({BookRight}, Appointments, 0)},
                    {Schedule, "CheckOut", [](TKalmoraServer &s, TCall &c) { return CheckInOut(s, c, true); },
                     ScheduleChange({BookRight}, Appointments, 0)},
                });
    KalmoraServerAreaHelpers::RegisterHandlers(
        server,
        {
            {Schedule, "ConfirmAppointment", ConfirmAppointment, ScheduleChange({BookRight}, Appointments, 1)},
            {Schedule, "DeleteAppointment", DeleteAppointment,
             ScheduleChange({DeleteRight, DeleteBlockRight}, Appointments, 0)},
            {Schedule, "ChangeAppointmentNotes", ChangeAppointmentNotes, ScheduleChange({NoteRight}, Appointments, 0)},
            {Schedule, "ChangeSchedulingNotes", ChangeSchedulingNotes,
             ScheduleChange({NoteRight}, "SCHEDULING_NOTE", 0)},
            {Schedule, "MoveToWaitingList", MoveToWaitingList, ScheduleChange({StatusRight}, Appointments, 0)},
        });
    KalmoraServerAreaHelpers::RegisterHandlers(
        server, {
                    {Schedule, "MoveAppointment", [](TKalmoraServer &s, TCall &c) { return MoveOrCopy(s, c, false); },
                     ScheduleChange({BookRight, BlockRight}, Appointments, 0)},
                    {Schedule, "CopyAppointment", [](TKalmoraServer &s, TCall &c) { return MoveOrCopy(s, c, true); },
                     ScheduleChange({BookRight, BlockRight}, Appointments, 0)},
                });
    KalmoraServerAreaHelpers::RegisterHandlers(
        server,
        {
            {Schedule, "ChangeAppointmentDuration", ChangeAppointmentDuration,
             ScheduleChange({BookRight, BlockRight}, Appointments, 0)},
            {Schedule, "ChangeAppointmentDescription", ChangeAppointmentDescription,
             ScheduleChange({BlockRight}, Appointments, 0)},
            {Schedule, "RecurrAppointment", RecurrAppointment, ScheduleChange({BookRight, BlockRight})},
            {Schedule, "ApplyAppointmentColor", ApplyAppointmentColor,
             ScheduleChange({BookRight, BlockRight}, Appointments, 0)},
            {Schedule, "AppointmentDetail", AppointmentDetail,
             ReadRight({BookModule, KalmoraActionRights::FindAppointments})},
            {Lookup, "AppointmentReasons", AppointmentReasons, SessionRead("a code list the screens pick from")},
            {Lookup, "AppointmentReason", AppointmentReason, SessionRead("a code of a code list")},
            {Operation, "APPOINTMENT_CHARGE", AppointmentCharge, ReadRight(KalmoraScreens::PostingViews())},
            {Operation, "CommitTransactions", CommitTransactions, KalmoraServicePosting::BatchWrite(PostingWrite())},
            {Operation, "DeleteBatchTransaction", DeleteBatchTransaction,
             KalmoraServicePosting::BatchWrite(PostingWrite())},
        });
    using KalmoraServerArguments::Declared;
    server.DeclareArguments(Schedule, QStringLiteral("ChangeAppointmentDuration"),
                            Declared({"Appointment=id!", "Duration=minutes"}));
    server.DeclareArguments(Schedule, QStringLiteral("ChangeAppointmentNotes"),
                            Declared({"Appointment=id!", "APPOINTMENT.NOTES", "-"}));
    server.DeclareArguments(Schedule, QStringLiteral("ChangeSchedulingNotes"),
                            Declared({"Note=id", "Location=id!", "Day=date", "SCHEDULING_NOTE.NOTES"}));
    for (const char *move : {"MoveAppointment", "CopyAppointment"})
        server.DeclareArguments(Schedule, QLatin1String(move),
                                Declared({"Appointment=id!", "Day=date", "Start=minutes", "From=id", "To=id"}));
    server.DeclareArguments(Schedule, QStringLiteral("RecurrAppointment"),
                            {KalmoraServerArguments::JsonFields(
                                "Series", Declared({"id=id!", "startdate=date", "enddate=date", "expirydate=date",
                                                    "duration=minutes", "endduration=quantity", "recurrenceday=integer",
                                                    "recurrenceweek=integer"}))});
    server.DeclareArguments(Schedule, QStringLiteral("ChangeAppointmentStatus"),
                            Declared({"Appointment=id!", "APPOINTMENT.STATUS", "CheckIn=minutes", "APPOINTMENT.NOTES", "-",
                                      "Title=text:255"}));
    for (const char *check : {"CheckIn", "CheckOut"})
        server.DeclareArguments(Schedule, QLatin1String(check),
                                Declared({"Appointment=id!", "Minute=minutes", "Provider=id"}));
    server.DeclareArguments(Schedule, QStringLiteral("ConfirmAppointment"), Declared({"-", "Appointment=id!", "Location=id"}));
    server.DeclareArguments(Schedule, QStringLiteral("DeleteAppointment"), Declared({"Appointment=id!", "-", "Until=date"}));
    server.DeclareArguments(Schedule, QStringLiteral("ApplyAppointmentColor"), Declared({"Appointment=id!", "Scheme=id"}));
    server.DeclareArguments(Schedule, QStringLiteral("MoveToWaitingList"), Declared({"Appointment=id!"}));
    server.DeclareArguments(Schedule, QStringLiteral("ChangeAppointmentDescription"),
                            Declared({"Blocking=id!", "APPOINTMENT.DESCRIPTION"}));
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("CommitTransactions"),
                            KalmoraServerArguments::Declared({"Batch=id", "-", "-"}));
    server.DeclareArguments(Operation, QStringLiteral("DeleteBatchTransaction"),
                            KalmoraServerArguments::Declared({"Batch=id", "Services=ids"}));
}

void LoadDemo(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT_REASON")).toInt() == 0)
        server.Exec(QStringLiteral(
            "INSERT INTO APPOINTMENT_REASON (SHORT_DESCRIPTION, DESCRIPTION) VALUES ('Illness', 'The client is ill.'), "
            "('Work', 'The client cannot leave work.'), ('Transport', 'The client has no transport.'), ('Weather', "
            "'The weather keeps the client at home.')"));
    if (!server.MakingDemo())
        return;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        if (!TKalmoraServer::TableColumns(db, QStringLiteral("FEE")).contains(QLatin1String("RATE")))
            return;
        // The demo's appointments stand for a fee with a price, and their
        // clients pay for them: marking one arrived posts it.
        SQLExec(db, QStringLiteral("UPDATE FEE SET RATE = 60 WHERE RATE IS NULL OR RATE = 0"));
        SQLExec(db, QStringLiteral("UPDATE APPOINTMENT SET FEE_ID = (SELECT MIN(ID) FROM FEE) WHERE FEE_ID IS NULL AND "
                                   "INCIDENT_ID > 0 AND STATUS <> 'B'"));
        const QStringList rule = TKalmoraServer::TableColumns(db, QStringLiteral("BILLING_RULE"));
        if (rule.contains(QLatin1String("RULE_PERCENTAGE")))
            SQLExec(db,
                    QStringLiteral("INSERT INTO BILLING_RULE (ID, INCIDENT_ID, ORDINAL, CLIENT_ID, PARTY_ID, PARTY_NAME, "
                                   "RULE_PERCENTAGE, RULE_ACTION, ALWAYS_CHARGE, DIAGNOSIS_REQUIRED, BODYPART_REQUIRED, "
                                   "INJURY_REQUIRED, SERVICELOCATION_REQUIRED, CHARGE_TO_CLIENT_ONLY, TAX_EXEMPT, "
                                   "ENABLE_CCI_CHECKING, MAX_DEDUCTIBLE) SELECT 800000 + I.ID, I.ID, 1, I.CLIENT_ID, "
                                   "I.CLIENT_ID, 'Client', 100, 'C', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', -1 FROM "
                                   "INCIDENT I WHERE I.CLIENT_ID > 0 AND NOT EXISTS (SELECT 1 FROM BILLING_RULE B "
                                   "WHERE B.INCIDENT_ID = I.ID)"));
    });
}

} // namespace KalmoraServerScheduleEditingArea

const TKalmoraServerArea ScheduleEditingPart{"ScheduleEditing", KalmoraServerScheduleEditingArea::CreateSchema,
                                              KalmoraServerScheduleEditingArea::Register,
                                              KalmoraServerScheduleEditingArea::LoadDemo};

void ScheduleStampNote(QSqlDatabase &db, int AID, const QString &AStored, const QString &ANote,
                       const QString &AUserName)
{
    if (ANote == AStored)
        return;
    const bool empty = ANote.isEmpty();
    SQLExec(db, QStringLiteral("UPDATE APPOINTMENT SET NOTE_DATE = ?, NOTE_USERNAME = ? WHERE ID = ?"),
            {empty ? QVariant() : QVariant(KalmoraServerScheduleEditingArea::Now()),
             empty ? QVariant() : QVariant(AUserName), AID});
}

// Services are posted from the book and from the screens that own them
// (recurring charges, service entry, timesheet posting); every step of a
// posting ("CreateTransaction", its fee lines, the commit) asks the same.
// Service entry (New Treatment), the quick service entry of a progress note
// or a document and the processing of recurring charges are offered to those
// with their rights.
std::vector<TKalmoraRight> TKalmoraServer::ServicePostingRights()
{
    using namespace KalmoraServerScheduleEditingArea;
    std::vector<TKalmoraRight> rights{{BookRight, KalmoraRightBits::Access},
                                      {BookModule, KalmoraRightBits::Add},
                                      {TimeSheetPostRight, KalmoraRightBits::Access},
                                      {KalmoraActionRights::NewTreatment, KalmoraRightBits::Access},
                                      {NoteQuickServiceRight, KalmoraRightBits::Access},
                                      {DocumentQuickServiceRight, KalmoraRightBits::Access},
                                      {RecurringChargesPostRight, KalmoraRightBits::Access}};
    for (int module : TableModules(QStringLiteral("SERVICE_TRANSACTION")))
        rights.push_back({module, KalmoraRightBits::Add});
    return rights;
}

void TKalmoraServer::CheckMayPostServices(const TKalmoraServerSession &ASession)
{
    if (!HoldsRight(ASession, ServicePostingRights(), ASession.LocationID))
        throw Exception(QStringLiteral("Access denied: you may not post services."));
}
