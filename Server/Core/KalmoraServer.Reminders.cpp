// User reminders on the development server: the reminder list and detail,
// saving and deleting, the signed-in user's pending reminders as JSON and
// the answers of the reminder window. Every change publishes the update
// topic with the user it concerns, so that user's window reschedules.
#include "Core/KalmoraServer.h"

#include "DateUtils.h"
#include "Exceptions.h"
#include "KalmoraGlobals.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>

namespace KalmoraServerRemindersArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::Value;
using KalmoraServerAreaHelpers::ValueAndRows;
using KalmoraServerAreaHelpers::FieldRows;
using KalmoraServerAreaHelpers::ParamOrArg;

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString UpdateTopic = QStringLiteral("MSG.KALMORA.CLIENT.INSTANTREMINDERS.UPDATE");

// Date-times are kept as ISO text; the client sends them as date-times or
// as day numbers.
QVariant StoredTime(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    QDateTime t;
    if (v.typeId() == QMetaType::QDateTime)
        t = v.toDateTime();
    else if (v.typeId() == QMetaType::QDate)
        t = v.toDate().startOfDay();
    else {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok) {
            if (d == 0)
                return QVariant();
            t = DayNumberToDateTime(d);
        } else
            t = QDateTime::fromString(v.toString(), Qt::ISODate);
    }
    return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))) : QVariant();
}

double DayNumber(const QVariant &stored)
{
    const QDateTime t = QDateTime::fromString(stored.toString(), Qt::ISODateWithMs);
    return t.isValid() ? DateTimeToDayNumber(t) : 0.0;
}

const char *const DayNames[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

// The recurrence in words, from a row that selects ListColumns.
QString RecurrenceString(const TServerRow &ARow)
{
    const QString rec = ARow.Str(QStringLiteral("RECURRENCE"));
    const int day = ARow.Int(QStringLiteral("REMIND_DAY"));
    if (rec == QLatin1String("W")) {
        QStringList days;
        for (const char *name : DayNames)
            if (ARow.Flag(QLatin1String(name))) {
                const QString n = QString::fromLatin1(name);
                days << n.left(1) + n.mid(1).toLower();
            }
        return QStringLiteral("Every ") + days.join(QStringLiteral(", "));
    }
    if (rec == QLatin1String("D"))
        return QStringLiteral("Day %1 of each month").arg(day);
    if (rec == QLatin1String("M")) {
        const int m = qBound(1, ARow.Int(QStringLiteral("REMIND_MONTH")), 12);
        return QStringLiteral("Every %1 %2").arg(QLocale::c().monthName(m)).arg(day);
    }
    return QStringLiteral("Once");
}

void Notify(TKalmoraServer &server, const QSet<int> &AUsers)
{
    for (int user : AUsers)
        server.Publish(UpdateTopic, {user});
}

// The users a reminder reaches: one user, or every user who holds a right at
// the location (his own rows or his role's), archived users left out.
QList<int> Recipients(QSqlDatabase &db, int AUser, int ALocation)
{
    if (AUser > 0)
        return {AUser};
    return KalmoraServerRows::SQLIntColumn(
        db,
        QStringLiteral("SELECT U.ID FROM KALMORA_USERS U WHERE COALESCE(U.DELETED, 'N') <> 'Y' AND EXISTS (SELECT 1 "
                       "FROM KALMORA_PRIVILEGES P WHERE P.LOCATION_ID = ? AND (P.ACCESS_PRIVILEGE = 'Y' OR "
                       "P.ADD_PRIVILEGE = 'Y' OR P.EDIT_PRIVILEGE = 'Y' OR P.DELETE_PRIVILEGE = 'Y') AND ((P.USER_ID = "
                       "U.ID AND COALESCE(P.PRIVILEGE_TYPE, '') <> 'R') OR (P.USER_ID = %1 AND P.PRIVILEGE_TYPE = "
                       "'R'))) ORDER BY U.ID")
            .arg(KalmoraRoleOfUserSql(QStringLiteral("U.ID"))),
        {ALocation});
}

const QString ListColumns = QStringLiteral(
    "RECURRENCE, MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY, SUNDAY, REMIND_MONTH, REMIND_DAY");

// Rows of one user's pending (or completed) reminders, with the recurrence
// in words; with a range, only those due (or completed) within it, bounds
// included. The report leaves out ID and CREATE_STAMP.
QByteArray ReminderRows(TKalmoraServer &server, TCall &call, int AUser, bool ACompleted, const QVariant &AFrom,
                        const QVariant &ATo, bool AReport)
{
    QList<TSOAFieldInfo> fields;
    if (!AReport)
        fields << TSOAFieldInfo{QStringLiteral("ID"), ftInteger, 0, QString(), false, false};
    fields << TSOAFieldInfo{QStringLiteral("NOTES"), ftString, 1024, QString(), false, false}
           << TSOAFieldInfo{QStringLiteral("TRIGGER_TIME"), ftDateTime, 0, QString(), false, false}
           << TSOAFieldInfo{QStringLiteral("RECURRENCE_STRING"), ftString, 1024, QString(), false, false}
           << TSOAFieldInfo{QStringLiteral("ENTERED_BY"), ftString, 32, QString(), false, false};
    if (!AReport)
        fields << TSOAFieldInfo{QStringLiteral("CREATE_STAMP"), ftDateTime, 0, QString(), false, false};
    const QString timeColumn = ACompleted ? QStringLiteral("COMPLETED_TIME") : QStringLiteral("TRIGGER_TIME");
    QString where = QStringLiteral("REMIND_TO = ? AND COMPLETED = ?");
    QVariantList binds{AUser, BoolToYN(ACompleted)};
    // Stored times are ISO texts of one length, so text order is time order.
    if (AFrom.isValid()) {
        where += QStringLiteral(" AND %1 >= ?").arg(timeColumn);
        binds << AFrom;
    }
    if (ATo.isValid()) {
        where += QStringLiteral(" AND %1 <= ?").arg(timeColumn);
        binds << ATo;
    }
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        // The recurrence text is worked out here, so the rows are built in a
        // temporary table the stream then reads with the declared types.
        SQLExec(db, QStringLiteral("DROP TABLE IF EXISTS temp.REMINDER_ROWS"));
        SQLExec(db, QStringLiteral("CREATE TEMP TABLE REMINDER_ROWS (ID INTEGER, NOTES VARCHAR(1024), TRIGGER_TIME "
                                   "DATETIME, RECURRENCE_STRING VARCHAR(1024), ENTERED_BY VARCHAR(32), CREATE_STAMP "
                                   "DATETIME)"));
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT ID, NOTES, %1 AS DUE_TIME, %2, ENTERED_BY, CREATE_STAMP FROM "
                                             "USER_REMINDERS WHERE %3 ORDER BY %1, ID")
                                  .arg(timeColumn, ListColumns, where),
                              binds);
        const TServerRow row(q);
        while (q.next())
            SQLExec(db, QStringLiteral("INSERT INTO temp.REMINDER_ROWS VALUES (?, ?, ?, ?, ?, ?)"),
                    {row[QStringLiteral("ID")], row[QStringLiteral("NOTES")], row[QStringLiteral("DUE_TIME")],
                     RecurrenceString(row), row[QStringLiteral("ENTERED_BY")], row[QStringLiteral("CREATE_STAMP")]});
        stream = server.QueryStream(db,
                                    AReport ? QStringLiteral("SELECT NOTES, TRIGGER_TIME, RECURRENCE_STRING, ENTERED_BY "
                                                             "FROM temp.REMINDER_ROWS")
                                            : QStringLiteral("SELECT ID, NOTES, TRIGGER_TIME, RECURRENCE_STRING, "
                                                             "ENTERED_BY, CREATE_STAMP FROM temp.REMINDER_ROWS"),
                                    {}, fields, call.DefinitionsOnly());
        SQLExec(db, QStringLiteral("DROP TABLE temp.REMINDER_ROWS"));
    });
    return stream;
}

TSOAReply ReminderList(TKalmoraServer &server, TCall &call)
{
    const QVariant userArg = ParamOrArg(call, QStringLiteral("UserID"), 0);
    const int user = userArg.isValid() ? VarToInt(userArg) : call.Session.UserID;
    const bool completed = VarToInt(ParamOrArg(call, QStringLiteral("ViewOption"), 1)) == 1;
    return ValueAndRows(QVariant(), ReminderRows(server, call, user, completed, QVariant(), QVariant(), false));
}

// The reminder report (UserID, StartDate, EndDate): the caller's pending
// reminders next due between the two bounds. "UserID" names the caller, as
// the dispatcher holds every report to.
TSOAReply ReminderReport(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::DeclareParams(
        call, {QStringLiteral("UserID"), QStringLiteral("StartDate"), QStringLiteral("EndDate")});
    return ValueAndRows(QVariant(), ReminderRows(server, call, call.Session.UserID, false,
                                                 StoredTime(call.Param(QStringLiteral("StartDate"))),
                                                 StoredTime(call.Param(QStringLiteral("EndDate"))), true));
}

TSOAReply ReminderDetail(TKalmoraServer &server, TCall &call)
{
    const QVariant idArg =
        call.HasParam(QStringLiteral("ReminderID")) ? call.Param(QStringLiteral("ReminderID")) : call.Arg(0);
    QList<TSOAFieldInfo> fields;
    fields << TSOAFieldInfo{QStringLiteral("ID"), ftInteger, 0, QString(), false, false}
           << TSOAFieldInfo{QStringLiteral("REMIND_TIME"), ftDateTime, 0, QString(), false, false}
           << TSOAFieldInfo{QStringLiteral("NOTES"), ftString, 1024, QString(), false, false}
           << TSOAFieldInfo{QStringLiteral("REMIND_TO"), ftInteger, 0, QString(), false, false}
           << TSOAFieldInfo{QStringLiteral("RECURRENCE"), ftString, 1, QString(), false, false};
    for (const char *d : DayNames)
        fields << TSOAFieldInfo{QString::fromLatin1(d), ftString, 1, QString(), false, false};
    fields << TSOAFieldInfo{QStringLiteral("REMIND_MONTH"), ftInteger, 0, QString(), false, false}
           << TSOAFieldInfo{QStringLiteral("REMIND_DAY"), ftInteger, 0, QString(), false, false}
           << TSOAFieldInfo{QStringLiteral("EXPIRY_DATE"), ftDateTime, 0, QString(), false, false};
    return FieldRows(server, call, fields,
                     QStringLiteral("SELECT ID, REMIND_TIME, NOTES, REMIND_TO, %1, EXPIRY_DATE FROM "
                                    "USER_REMINDERS WHERE ID = ?")
                         .arg(ListColumns),
                     {VarToInt(idArg)});
}

// ID, location, user (-1: every user of the location), reminder time, text,
// recurrence, Monday .. Sunday, month, day, trigger time, expiry date and
// the client's time. A new reminder for all users of a location becomes one
// row per user, so each can answer his own.
TSOAReply CreateUpdateReminder(TKalmoraServer &server, TCall &call)
{
    const int id = VarToInt(call.Arg(0));
    const int location = VarToInt(call.Arg(1));
    const int user = VarToInt(call.Arg(2));
    QVariantList values{StoredTime(call.Arg(3)), VarToStr(call.Arg(4)).left(1024), VarToStr(call.Arg(5))};
    for (int i = 0; i < 7; ++i)
        values << BoolToYN(VarToStr(call.Arg(6 + i)) == QLatin1String("Y"));
    values << VarToInt(call.Arg(13)) << VarToInt(call.Arg(14)) << StoredTime(call.Arg(15)) << StoredTime(call.Arg(16));
    // A reminder to oneself is one's own; one to other users, or a change of
    // another's, needs the right to write reminders.
    const bool forSelf = user == call.Session.UserID
                         && (id <= 0
                             || server.Scalar(QStringLiteral("SELECT REMIND_TO FROM USER_REMINDERS WHERE ID = ?"), {id})
                                        .toInt()
                                    == call.Session.UserID);
    if (!forSelf)
        server.CheckWriteRight(call.Session, QStringLiteral("USER_REMINDERS"), id > 0 ? 2 : 1);
    QSet<int> touched;
    server.Run([&](QSqlDatabase &db) {
        const QString enteredBy =
            SQLScalar(db, QStringLiteral("SELECT NAME FROM KALMORA_USERS WHERE ID = ?"), {call.Session.UserID})
                .toString();
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        InTransaction(db, [&] {
            // Everyone the reminder is to reach; nobody is a failure, never a
            // reminder stored for no one.
            QList<int> recipients = user > 0 || location > 0 ? Recipients(db, user, location) : QList<int>();
            if ((user > 0 || location > 0) && recipients.isEmpty())
                throw Exception(QStringLiteral("No user holds a right at the chosen office."));
            if (id > 0) {
                const QVariant old = SQLScalar(db, QStringLiteral("SELECT REMIND_TO FROM USER_REMINDERS WHERE ID = ?"), {id});
                if (!old.isValid())
                    throw Exception(QStringLiteral("Reminder %1 does not exist.").arg(id));
                touched << old.toInt();
                // Edited to all users of an office: the reminder stays its old
                // recipient's when he is one of them, and each other user of
                // the office gets his own copy, as a new one would.
                int to = old.toInt();
                if (!recipients.isEmpty())
                    to = recipients.contains(to) ? to : recipients.first();
                recipients.removeAll(to);
                QVariantList binds = values;
                binds << to << id;
                SQLExec(db,
                        QStringLiteral("UPDATE USER_REMINDERS SET REMIND_TIME = ?, NOTES = ?, RECURRENCE = ?, MONDAY = ?, "
                                       "TUESDAY = ?, WEDNESDAY = ?, THURSDAY = ?, FRIDAY = ?, SATURDAY = ?, SUNDAY = ?, "
                                       "REMIND_MONTH = ?, REMIND_DAY = ?, TRIGGER_TIME = ?, EXPIRY_DATE = ?, "
                                       "REMIND_TO = ?, COMPLETED = 'N', COMPLETED_TIME = NULL WHERE ID = ?"),
                        binds);
                touched << to;
            }
            if (id <= 0 || user <= 0) {
                for (int to : std::as_const(recipients)) {
                    QVariantList binds = values;
                    binds << to << enteredBy << stamp;
                    SQLExec(db,
                            QStringLiteral("INSERT INTO USER_REMINDERS (REMIND_TIME, NOTES, RECURRENCE, MONDAY, TUESDAY, "
                                           "WEDNESDAY, THURSDAY, FRIDAY, SATURDAY, SUNDAY, REMIND_MONTH, REMIND_DAY, "
                                           "TRIGGER_TIME, EXPIRY_DATE, REMIND_TO, ENTERED_BY, CREATE_STAMP) VALUES "
                                           "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            binds);
                    touched << to;
                }
            }
        });
    });
    Notify(server, touched);
    return Value(QVariant());
}

TSOAReply DeleteReminders(TKalmoraServer &server, TCall &call)
{
    QList<int> ids;
    for (const QString &s : VarToStr(call.Arg(0)).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = s.trimmed().toInt(&ok);
        if (ok)
            ids << id;
    }
    // Reminders to oneself or entered by oneself are one's own; any other
    // needs the right to delete reminders.
    for (int id : ids) {
        const QVariant own = server.Scalar(QStringLiteral("SELECT COUNT(*) FROM USER_REMINDERS WHERE ID = ? AND (REMIND_TO = ? "
                                                          "OR UPPER(COALESCE(ENTERED_BY, '')) = UPPER(?))"),
                                           {id, call.Session.UserID, call.Session.UserName});
        const QVariant exists = server.Scalar(QStringLiteral("SELECT COUNT(*) FROM USER_REMINDERS WHERE ID = ?"), {id});
        if (exists.toInt() > 0 && own.toInt() == 0) {
            server.CheckWriteRight(call.Session, QStringLiteral("USER_REMINDERS"), 4);
            break;
        }
    }
    QSet<int> touched;
    server.Run([&](QSqlDatabase &db) {
        db.transaction();
        for (int id : ids) {
            const QVariant to = SQLScalar(db, QStringLiteral("SELECT REMIND_TO FROM USER_REMINDERS WHERE ID = ?"), {id});
            if (to.isValid())
                touched << to.toInt();
            SQLExec(db, QStringLiteral("DELETE FROM USER_REMINDERS WHERE ID = ?"), {id});
        }
        CommitTransaction(db);
    });
    Notify(server, touched);
    return Value(QVariant());
}

// The caller's pending reminders, earliest first, as the reminder window reads them.
TSOAReply InstantReminders(TKalmoraServer &server, TCall &call)
{
    QJsonArray list;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT ID, NOTES, REMIND_TIME, TRIGGER_TIME, ENTERED_BY, EXPIRY_DATE, %1 "
                                             "FROM USER_REMINDERS WHERE REMIND_TO = ? AND COMPLETED = 'N' AND "
                                             "TRIGGER_TIME IS NOT NULL ORDER BY TRIGGER_TIME, ID")
                                  .arg(ListColumns),
                              {call.Session.UserID});
        const TServerRow row(q);
        while (q.next()) {
            QJsonObject o{{QStringLiteral("id"), row.Int(QStringLiteral("ID"))},
                          {QStringLiteral("notes"), row.Str(QStringLiteral("NOTES"))},
                          {QStringLiteral("remind_time"), DayNumber(row[QStringLiteral("REMIND_TIME")])},
                          {QStringLiteral("trigger_time"), DayNumber(row[QStringLiteral("TRIGGER_TIME")])},
                          {QStringLiteral("entered_by"), row.Str(QStringLiteral("ENTERED_BY"))},
                          {QStringLiteral("expiry_date"), DayNumber(row[QStringLiteral("EXPIRY_DATE")])},
                          {QStringLiteral("recurrence"), row.Str(QStringLiteral("RECURRENCE"))},
                          {QStringLiteral("remind_month"), row.Int(QStringLiteral("REMIND_MONTH"))},
                          {QStringLiteral("remind_day"), row.Int(QStringLiteral("REMIND_DAY"))}};
            for (const char *day : DayNames)
                o.insert(QString::fromLatin1(day).toLower(), row.Str(QLatin1String(day)));
            list.append(o);
        }
    });
    return Value(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

// The answers of the reminder window: a next trigger time per reminder, 0
// when the reminder is done. Only the caller's own reminders are touched.
TSOAReply UpdateReminder(TKalmoraServer &server, TCall &call)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(VarToStr(call.Arg(0)).toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray())
        return TSOAReply::Error(QStringLiteral("The reminder answers could not be read."));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    server.Run([&](QSqlDatabase &db) {
        db.transaction();
        try {
            for (const QJsonValue &v : doc.array()) {
                const QJsonObject o = v.toObject();
                const int id = o.value(QStringLiteral("id")).toInt();
                const double next = o.value(QStringLiteral("nexttriggertime")).toDouble();
                if (next > 0)
                    SQLExec(db,
                            QStringLiteral("UPDATE USER_REMINDERS SET TRIGGER_TIME = ? WHERE ID = ? AND REMIND_TO = ?"),
                            {StoredTime(next), id, call.Session.UserID});
                else
                    SQLExec(db,
                            QStringLiteral("UPDATE USER_REMINDERS SET COMPLETED = 'Y', COMPLETED_TIME = ? WHERE ID = ? "
                                           "AND REMIND_TO = ?"),
                            {stamp, id, call.Session.UserID});
            }
            CommitTransaction(db);
        } catch (...) {
            // All answers or none: a half-written set would show some reminders again and lose others.
            db.rollback();
            throw;
        }
    });
    // The user's other workstations reschedule too.
    Notify(server, {call.Session.UserID});
    return Value(QVariant());
}

// "name=ID" lines of the users, for the edit mode of the reminder dialog.
TSOAReply UserLines(TKalmoraServer &server, TCall &)
{
    return Value(KalmoraServerAreaHelpers::NameValueLines(
        server, QStringLiteral("SELECT COALESCE(NULLIF(FULL_NAME, ''), NAME), ID FROM KALMORA_USERS WHERE "
                               "COALESCE(DELETED, 'N') <> 'Y' ORDER BY 1")));
}

// The same users as rows ID, NAME, DISPLAY_NAME, for the add mode.
TSOAReply UserRows(TKalmoraServer &server, TCall &call)
{
    QList<TSOAFieldInfo> fields{TSOAFieldInfo{QStringLiteral("ID"), ftInteger, 0, QString(), false, false},
                                TSOAFieldInfo{QStringLiteral("NAME"), ftString, 32, QString(), false, false},
                                TSOAFieldInfo{QStringLiteral("DISPLAY_NAME"), ftString, 64, QString(), false, false}};
    return FieldRows(server, call, fields,
                     QStringLiteral("SELECT ID, NAME, FULL_NAME FROM KALMORA_USERS WHERE COALESCE(DELETED, 'N') <> 'Y' "
                                    "ORDER BY NAME"),
                     {});
}

TSOAReply Users(TKalmoraServer &server, TCall &call)
{
    // A query (named parameters or a definitions request) wants rows; a plain call wants lines.
    if (call.Request.Kind == TSOARequest::rkQuery)
        return UserRows(server, call);
    return UserLines(server, call);
}

// "name=ID" lines of the offices where the caller may open the module
// passed (access bit 0x8000, own or role right); every office without one.
TSOAReply UserLocations(TKalmoraServer &server, TCall &call)
{
    const int module = VarToInt(call.Arg(0));
    if (module <= 0)
        return Value(KalmoraServerAreaHelpers::NameValueLines(
            server, QStringLiteral("SELECT COMPANY_NAME, ID FROM LOCATIONS WHERE COALESCE(DELETED, 'N') <> 'Y' ORDER BY "
                                   "COMPANY_NAME")));
    return Value(KalmoraServerAreaHelpers::NameValueLines(
        server,
        QStringLiteral("SELECT COMPANY_NAME, ID FROM LOCATIONS L WHERE COALESCE(L.DELETED, 'N') <> 'Y' AND EXISTS "
                       "(SELECT 1 FROM KALMORA_PRIVILEGES P WHERE "
                       "P.LOCATION_ID = L.ID AND P.ACTION_ID = ? AND P.ACCESS_PRIVILEGE = 'Y' AND (P.USER_ID = ? OR "
                       "(P.USER_ID = %1 AND COALESCE(P.PRIVILEGE_TYPE, '') = 'R'))) ORDER BY COMPANY_NAME")
            .arg(KalmoraRoleOfUserSql()),
        {module, call.Session.UserID, call.Session.UserID}));
}

void CreateRemindersSchema(TKalmoraServer &server)
{
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS USER_REMINDERS (ID INTEGER PRIMARY KEY, REMIND_TIME DATETIME, NOTES VARCHAR(1024), "
        "REMIND_TO INTEGER NOT NULL, RECURRENCE VARCHAR(1), MONDAY VARCHAR(1), TUESDAY VARCHAR(1), WEDNESDAY "
        "VARCHAR(1), THURSDAY VARCHAR(1), FRIDAY VARCHAR(1), SATURDAY VARCHAR(1), SUNDAY VARCHAR(1), REMIND_MONTH "
        "INTEGER, REMIND_DAY INTEGER, TRIGGER_TIME DATETIME, EXPIRY_DATE DATETIME, ENTERED_BY VARCHAR(32), "
        "CREATE_STAMP DATETIME, COMPLETED VARCHAR(1) NOT NULL DEFAULT 'N', COMPLETED_TIME DATETIME)"));
}

void RegisterReminders(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "REMINDER", ReminderList,
         ResolvedRight(TKalmoraFunctionKind::Read, OwnUserOr(QStringLiteral("UserID"), 0, {KalmoraScreens::Reminders}),
                       "the caller's own reminders; reading moves none on (the reminder window's answers do)")},
        {Lookup, "InstantReminders", InstantReminders, SessionRead("the caller's own reminders that fall due")},
        {Operation, "REMINDER_DETAIL", ReminderDetail, ReadRight({KalmoraScreens::Reminders})},
        {Operation, "CreateUpdateReminder", CreateUpdateReminder,
         SessionWrite("a reminder to the caller himself; another user's needs the reminders' right, checked here")},
        {Operation, "DeleteReminders", DeleteReminders,
         SessionWrite("the caller's own reminders; another user's need the reminders' right, checked on each")},
        {Operation, "UpdateReminder", UpdateReminder,
         SessionWrite("moves on or dismisses the caller's own reminder that fell due")},
        {Lookup, "Users", Users, SessionRead("the users a reminder, log or list is assigned to")},
        {Lookup, "UserLocations", UserLocations, SessionRead("the offices the caller holds rights at")},
        {QLatin1String(KalmoraServiceNames::Report), "ReminderList", ReminderReport,
         ReportRight({KalmoraScreens::ReminderListReport, KalmoraScreens::Reminders}, nullptr)},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("CreateUpdateReminder"),
                            KalmoraServerArguments::Declared({"Reminder=id", "Location=id@LOCATIONS",
                                                              "User=id@KALMORA_USERS", "-", "Text=text:1024", "-", "-",
                                                              "-", "-", "-", "-", "-", "-", "Month=integer",
                                                              "Day=integer", "-", "-"}));
    server.DeclareArguments(Operation, QStringLiteral("DeleteReminders"),
                            KalmoraServerArguments::Declared({"Reminders=ids"}));
    server.DeclareArguments(Operation, QStringLiteral("UpdateReminder"), KalmoraServerArguments::Declared({"-"}));
}

// ---- demo data ---------------------------------------------------------
// The administrator's reminders in a demo: one-time and recurring, pending and
// done. None is due when the server starts, so a first sign-in is not met by
// the reminder window; one falls due about ten minutes later to show it.

struct TDemoReminder
{
    const char *Notes;
    const char *Recurrence; // "1" once, "W" weekly, "D" monthly, "M" yearly
    const char *Days;       // weekly: seven Y/N flags from Monday
    int Month, Day;
    QDateTime RemindTime;
    bool Completed;
    const char *EnteredBy;
};

QString Stamp(const QDateTime &ATime)
{
    return ATime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void LoadRemindersDemo(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM USER_REMINDERS")).toInt() > 0)
        return; // a demo database keeps the reminders it has
    const int admin = VarToInt(server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
    if (admin <= 0)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    QDateTime soon = now.addSecs(10 * 60);
    soon.setTime(QTime(soon.time().hour(), soon.time().minute())); // on the whole minute
    QDate workday = today.addDays(1); // the staff meeting falls on a weekday
    while (workday.dayOfWeek() > 5)
        workday = workday.addDays(1);
    const TDemoReminder reminders[] = {
        {"Call Mr. Hughes back about moving Thursday's appointment to the afternoon.", "1", "NNNNNNN", 0, 0, soon,
         false, "maria"},
        {"Team meeting at 8:30: review the new intake forms with the front desk.", "1", "NNNNNNN", 0, 0,
         QDateTime(workday, QTime(8, 0)), false, "admin"},
        {"Check the day's cancellations and offer the open slots to the waiting list.", "W", "YNYNYNN", 0, 0,
         QDateTime(today.addDays(-14), QTime(8, 15)), false, "admin"},
        {"Send the monthly statements to clients with open balances.", "D", "NNNNNNN", 0, 1,
         QDateTime(today.addDays(-40), QTime(9, 0)), false, "admin"},
        {"Renew the clinic's professional liability insurance.", "M", "NNNNNNN", 1, 15,
         QDateTime(today.addDays(-200), QTime(10, 0)), false, "admin"},
        {"Order a new box of appointment cards.", "1", "NNNNNNN", 0, 0, QDateTime(today.addDays(-1), QTime(16, 30)),
         true, "admin"},
        {"Book the annual service of the treadmill and the traction table.", "1", "NNNNNNN", 0, 0,
         QDateTime(today.addDays(-6), QTime(11, 0)), true, "maria"},
    };
    // Recurring reminders run next where the reminder window would put them,
    // but not within the first hour: only the ten-minute one shows early.
    const QDateTime later = now.addSecs(60 * 60);
    server.Run([&](QSqlDatabase &db) {
        db.transaction();
        try {
            for (const TDemoReminder &r : reminders) {
                const QString rec = QString::fromLatin1(r.Recurrence);
                QString d[7];
                for (int i = 0; i < 7; ++i)
                    d[i] = QString(QLatin1Char(r.Days[i]));
                QVariantList binds{Stamp(r.RemindTime), QString::fromUtf8(r.Notes), admin, rec};
                for (const QString &flag : d)
                    binds << flag;
                binds << r.Month << r.Day;
                const QDateTime trigger =
                    rec == QLatin1String("1")
                        ? r.RemindTime
                        : NextReminderRun(r.RemindTime, rec, d[0], d[1], d[2], d[3], d[4], d[5], d[6], r.Month,
                                          r.Day, 0, QDateTime(), later);
                const QDateTime created = r.RemindTime < now ? r.RemindTime.addDays(-2) : now.addDays(-1);
                binds << Stamp(trigger) << QString::fromLatin1(r.EnteredBy) << Stamp(created)
                      << BoolToYN(r.Completed)
                      << (r.Completed ? QVariant(Stamp(r.RemindTime.addSecs(5 * 60))) : QVariant());
                SQLExec(db,
                        QStringLiteral("INSERT INTO USER_REMINDERS (REMIND_TIME, NOTES, REMIND_TO, RECURRENCE, MONDAY, "
                                       "TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY, SUNDAY, REMIND_MONTH, "
                                       "REMIND_DAY, TRIGGER_TIME, ENTERED_BY, CREATE_STAMP, COMPLETED, COMPLETED_TIME) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        binds);
            }
            CommitTransaction(db);
        } catch (...) {
            db.rollback();
            throw;
        }
    });
}

const TKalmoraServerAreaRegistrar RemindersArea({"Reminders", CreateRemindersSchema, RegisterReminders,
                                                 LoadRemindersDemo});
} // namespace
