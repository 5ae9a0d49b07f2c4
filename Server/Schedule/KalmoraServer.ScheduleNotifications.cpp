// Appointment notifications on the development server: the offices' e-mail
// templates and reminder-call accounts (one row per office), the appointments
// to e-mail or phone with their office's template or account on each row, the
// marks that say an appointment was e-mailed or phoned, and the few clinical
// writes the appointment book makes besides (incident dates, group
// attendance, the timesheet check). The e-mail templates live in
// LOCATION_SCHEDULE, where the book, the waiting-list offer and this area all
// read them, so a template saved by the settings dialog is the one mailed.
#include "Schedule/KalmoraServer.Schedule.h"

#include "DateUtils.h"
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace KalmoraServerScheduleNotificationsArea {
using KalmoraServerAreaHelpers::IDList;

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::Value;
using KalmoraServerAreaHelpers::FieldRows;
using KalmoraServerAreaHelpers::IsoDateOrNull;

// The three service names here serve two purposes: they are the keys the handlers are registered
// under in Register, and the names under which the declared field lists are looked up. A handler
// registered under one service must therefore ask for its fields under that same service.
const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

// The same module numbers guard a call twice. Register uses them for the right to call the
// function at all, and CheckAppointmentsRight or UpdateIncident uses them again for the right at
// the office of the rows being written. Changing one of them here moves both checks together.
constexpr int EmailNotificationModule = KalmoraActionRights::EmailAppointmentNotification;
constexpr int PhoneCallModule = KalmoraActionRights::PhoneCallAppointmentNotification;
constexpr int EmailSettingsModule = KalmoraScreens::CustomizeEmailNotificationSettings;
constexpr int PhoneSettingsModule = KalmoraScreens::CustomizePhoneNotificationSettings;
constexpr int IncidentStatusRight = KalmoraActionRights::IncidentStatus;

// The template columns the settings dialog edits besides those the book's
// office settings were made with.
const char *const TemplateColumns[] = {
    "EMAIL_FOOTER_DECLINED TEXT",         "EMAIL_INCLUDERESOURCENAME VARCHAR(1)", "EMAIL_INCLUDEVIRTUALLINK VARCHAR(1)",
    "INVOICE_EMAIL_FROMADDRESS VARCHAR(64)", "INVOICE_EMAIL_FULLNAME VARCHAR(1024)", "INVOICE_EMAIL_USENAME VARCHAR(1)",
    "INVOICE_EMAIL_SUBJECT VARCHAR(1024)", "INVOICE_EMAIL_HEADER TEXT",          "INVOICE_EMAIL_FOOTER TEXT",
    "RECEIPT_EMAIL_FROMADDRESS VARCHAR(64)", "RECEIPT_EMAIL_FULLNAME VARCHAR(1024)", "RECEIPT_EMAIL_USENAME VARCHAR(1)",
    "RECEIPT_EMAIL_SUBJECT VARCHAR(1024)", "RECEIPT_EMAIL_HEADER TEXT",          "RECEIPT_EMAIL_FOOTER TEXT",
    "STATEMENT_EMAIL_FROMADDRESS VARCHAR(64)", "STATEMENT_EMAIL_FULLNAME VARCHAR(1024)",
    "STATEMENT_EMAIL_USENAME VARCHAR(1)", "STATEMENT_EMAIL_SUBJECT VARCHAR(1024)", "STATEMENT_EMAIL_HEADER TEXT",
    "STATEMENT_EMAIL_FOOTER TEXT"};

// Turns a parameter or argument into a date through ScheduleArgDate. Callers must test isValid()
// themselves, because an invalid date means different things to them: NotifyFilter leaves that
// bound out, UpdateGroupAttendance refuses the call, and UpdateIncident passes it on to
// IsoDateOrNull.
QDate DateArg(const QVariant &v)
{
    return ScheduleArgDate(v);
}

// Walks the catalogue plan in order and returns the first function whose service and name both
// match, ignoring case, or nullptr when there is none. The result points into the plan's own list,
// so callers copy the field entries before changing them.
const TCatalogueFunction *Declared(const QString &AService, const QString &AFunc)
{
    for (const TCatalogueFunction &fn : ServerCataloguePlan().Functions)
        if (fn.Service.compare(AService, Qt::CaseInsensitive) == 0 && fn.Func.compare(AFunc, Qt::CaseInsensitive) == 0)
            return &fn;
    return nullptr;
}


// Every appointment written must lie at an office where the caller holds the
// right; the offices of the appointments.
QSet<int> CheckAppointmentsRight(TKalmoraServer &server, const TCall &call, const QList<int> &AIDs, int ARight)
{
    // Maps appointment ID to office. A repeated ID collapses to one entry, and an appointment
    // without an office gets no entry because the query leaves it out. The whole ID list is bound
    // as one value, so the statement text is the same for a list of any length.
    QHash<int, int> offices;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT ID, LOCATION_ID FROM APPOINTMENT WHERE ID IN (%1) AND LOCATION_ID IS "
                                             "NOT NULL")
                                  .arg(KalmoraServerAreaHelpers::IDsIn()),
                              {KalmoraServerAreaHelpers::IDArray(AIDs)});
        while (q.next())
            offices.insert(q.value(0).toInt(), q.value(1).toInt());
    });
    // An ID with no entry is reported as not existing, which covers both a missing row and a row
    // without an office. The check comes before the rights loop and before any write by the
    // callers, so one bad ID stops the whole list and nothing is marked.
    for (int id : AIDs)
        if (!offices.contains(id))
            throw Exception(QStringLiteral("Appointment %1 does not exist.").arg(id));
    QSet<int> locations;
    // The right is asked for each appointment's office, and a single refusal ends the call. The
    // set keeps each office once: appointments 11, 12 and 13 at offices 2, 2 and 5 return {2, 5},
    // so MarkAppointments announces two updates rather than three.
    for (int location : std::as_const(offices)) {
        if (!server.HasRight(call.Session, {ARight}, 0x8000, location))
            throw Exception(QStringLiteral("Access denied."));
        locations << location;
    }
    return locations;
}

// One query of the notification rows: the fields by their expressions over
// the shared joins, the filter, the order.
TSOAReply NotifyQuery(TKalmoraServer &server, const TCall &call, const QList<TSOAFieldInfo> &AFields,
                      const QHash<QString, QString> &AExpressions, const QString &AFrom, const QString &AWhere,
                      const QVariantList &ABinds, const QString &AOrder)
{
    // All four pieces are filled in by one arg() call, so a percent sign inside an expression or
    // filter is not taken for a placeholder. There is no space between AFrom and WHERE, so AFrom
    // has to end with one, as NotifyJoins does. ABinds belongs to the question marks of AWhere;
    // one placed in an expression or in AFrom would come earlier in the text and shift every
    // value.
    return FieldRows(server, call, AFields,
        QStringLiteral("SELECT %1%2WHERE %3 ORDER BY %4").arg(DeclaredSelect(AFields, AExpressions), AFrom, AWhere, AOrder),
        ABinds);
}

// ---------------------------------------------------------------------------
// Settings grids

// "EMAIL_SETTING": one row per office from LOCATION_SCHEDULE, its ID the office.
TSOAReply EmailSetting(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {});
    // The grid's columns come from the catalogue rather than from the table, so the reply keeps
    // its declared shape even where the table lacks a column. Without the declaration there is
    // nothing to build, hence the exception.
    const TCatalogueFunction *fn = Declared(Lookup, QStringLiteral("EMAIL_SETTING"));
    if (!fn)
        throw Exception(QStringLiteral("EMAIL_SETTING is not declared."));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        // The real columns are read first because they decide below which declared fields can be
        // selected. The insert that follows gives each office without a settings row an empty one,
        // so that the join returns it and the dialog can edit it. A request for definitions only
        // skips the insert and writes nothing.
        const QStringList columns = TKalmoraServer::TableColumns(db, QStringLiteral("LOCATION_SCHEDULE"));
        if (!call.DefinitionsOnly())
            SQLExec(db, QStringLiteral("INSERT INTO LOCATION_SCHEDULE (LOCATION_ID) SELECT ID FROM LOCATIONS WHERE ID "
                                       "NOT IN (SELECT LOCATION_ID FROM LOCATION_SCHEDULE)"));
        QList<TSOAFieldInfo> fields;
        QStringList select;
        // The loop variable is a copy, so the changes to Key and Origin stay in this reply and do
        // not reach the shared catalogue. Each pass appends exactly one expression and one field,
        // which keeps the select list and the field list aligned by position.
        for (TSOAFieldInfo f : fn->Fields) {
            const QString name = f.Name.toUpper();
            // Whatever key the catalogue declares is cleared, and only ID becomes the key. It is
            // read from LOCATION_ID, so a changed row is identified by its office.
            f.Key = false;
            if (name == QLatin1String("ID")) {
                select << QStringLiteral("S.LOCATION_ID");
                f.Origin = QStringLiteral("LOCATION_SCHEDULE.LOCATION_ID");
                f.Key = true;
            } else if (name == QLatin1String("LOCATION")) {
                // The office name belongs to LOCATIONS, not to the settings row. Its origin is
                // cleared so that it is not presented as a column of LOCATION_SCHEDULE.
                select << QStringLiteral("L.COMPANY_NAME");
                f.Origin.clear();
            } else if (columns.contains(name)) {
                // The declared name was upper-cased above, and contains() is case-sensitive, so
                // the match is made against the table's column names in upper case.
                select << QStringLiteral("S.") + Quoted(name);
                f.Origin = QStringLiteral("LOCATION_SCHEDULE.") + name;
            } else {
                // A declared field that the table does not have is still sent, as NULL and without
                // an origin. Leaving it out would shift the fields after it, and naming it in the
                // select would make the whole query fail.
                select << QStringLiteral("NULL");
                f.Origin.clear();
            }
            fields << f;
        }
        // The inner join drops a settings row whose office is no longer in LOCATIONS. The office
        // ID after the name gives two offices of the same name a fixed order.
        reply.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1 FROM LOCATION_SCHEDULE S JOIN LOCATIONS L ON L.ID = S.LOCATION_ID ORDER BY "
                           "L.COMPANY_NAME, L.ID")
                .arg(select.join(QStringLiteral(", "))),
            {}, fields, call.DefinitionsOnly());
    });
    return reply;
}

// "PHONE_CALLING": each office's reminder-call account and calling window.
TSOAReply PhoneCalling(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {});
    const TCatalogueFunction *fn = Declared(Lookup, QStringLiteral("PHONE_CALLING"));
    if (!fn)
        throw Exception(QStringLiteral("PHONE_CALLING is not declared."));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        // A new row gets the window 540 to 1080 but no account, so Callable holds its office's
        // calls back for as long as USER_NAME is empty. The subquery leaves out NULL offices for a
        // reason: in SQL, NOT IN against a list containing a NULL is never true, so one such row
        // would stop every insert.
        if (!call.DefinitionsOnly())
            SQLExec(db, QStringLiteral("INSERT INTO PHONE_CALLING (LOCATION_ID, CALLTIME_FROM, CALLTIME_TO) SELECT ID, "
                                       "540, 1080 FROM LOCATIONS WHERE ID NOT IN (SELECT LOCATION_ID FROM PHONE_CALLING "
                                       "WHERE LOCATION_ID IS NOT NULL)"));
        QList<TSOAFieldInfo> fields;
        QStringList select;
        // As in EmailSetting, the fields are copies and each adds one expression at its own
        // position. Here the key is LOCATION_ID itself, under its own name.
        for (TSOAFieldInfo f : fn->Fields) {
            const QString name = f.Name.toUpper();
            f.Key = name == QLatin1String("LOCATION_ID");
            if (name == QLatin1String("DISPLAY_NAME")) {
                select << QStringLiteral("L.COMPANY_NAME");
                f.Origin.clear();
            } else {
                // Every declared field other than DISPLAY_NAME must be a real column of
                // PHONE_CALLING. Unlike EmailSetting there is no NULL in place of a missing one,
                // so a field added to the declaration needs its column in the table as well.
                select << QStringLiteral("P.") + Quoted(name);
                f.Origin = QStringLiteral("PHONE_CALLING.") + name;
            }
            fields << f;
        }
        reply.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1 FROM PHONE_CALLING P JOIN LOCATIONS L ON L.ID = P.LOCATION_ID ORDER BY "
                           "L.COMPANY_NAME, L.ID")
                .arg(select.join(QStringLiteral(", "))),
            {}, fields, call.DefinitionsOnly());
    });
    return reply;
}

// ---------------------------------------------------------------------------
// Appointments to notify

// The filters both notification lists share; binds follow the text.
struct TNotifyFilter
{
    QString Where;
    // One value per question mark of Where, in the order in which they appear there. Text added to
    // Where later must either hold no question mark, as in EmailFilter and PhoneCallsReport, or
    // add its value at the same place in the order.
    QVariantList Binds;
};

// Builds the conditions and their values side by side: each step that adds a question mark also
// adds its value, so the two lists cannot drift apart. LocationID 3 with ResourceID 7, for
// example, adds one condition on the office and one on the resource, and leaves the binds 3, 7, 7,
// 7.
TNotifyFilter NotifyFilter(const TCall &call, bool AWithEmailed)
{
    // The names passed to CheckParams. IgnoreEmailed joins them only for the list that supports
    // it, so the phone list and the reports do not declare a parameter they would not act on.
    QStringList known{QStringLiteral("StartDate"),  QStringLiteral("EndDate"),  QStringLiteral("LocationID"),
                      QStringLiteral("ResourceID"), QStringLiteral("DivisionID"), QStringLiteral("ClientID"),
                      QStringLiteral("NewClientOnly")};
    if (AWithEmailed)
        known << QStringLiteral("IgnoreEmailed");
    CheckParams(call, known);
    TNotifyFilter f;
    // These conditions apply to every request. A NULL in DELETED counts as not deleted, while a
    // NULL status or client fails its comparison and drops the appointment.
    QStringList w{QStringLiteral("COALESCE(A.DELETED, 'N') <> 'Y'"), QStringLiteral("A.STATUS = 'P'"),
                  QStringLiteral("A.CLIENT_ID > 0")};
    const QDate start = DateArg(call.Param(QStringLiteral("StartDate")));
    const QDate end = DateArg(call.Param(QStringLiteral("EndDate")));
    // Either bound may be missing, which leaves that side open. Both ends are inclusive, so the
    // same day given as start and end selects that one day. The dates are bound as ISO text, which
    // sorts in calendar order.
    if (start.isValid()) {
        w << QStringLiteral("A.APPOINTMENT_DATE >= ?");
        f.Binds << start.toString(Qt::ISODate);
    }
    if (end.isValid()) {
        w << QStringLiteral("A.APPOINTMENT_DATE <= ?");
        f.Binds << end.toString(Qt::ISODate);
    }
    // An ID of zero or below means no restriction, here and for the resource, division and client
    // that follow, so a caller can send -1 for all offices.
    const int location = VarToInt(call.Param(QStringLiteral("LocationID")));
    if (location > 0) {
        w << QStringLiteral("A.LOCATION_ID = ?");
        f.Binds << location;
    }
    const int resource = VarToInt(call.Param(QStringLiteral("ResourceID")));
    if (resource > 0) {
        // A resource can be booked as the appointment's own resource, as its room or as its
        // equipment. The one ID is compared with all three columns and is therefore bound three
        // times.
        w << QStringLiteral("(A.RESOURCE_ID = ? OR A.ROOM_RESOURCEID = ? OR A.EQUIPMENT_RESOURCEID = ?)");
        f.Binds << resource << resource << resource;
    }
    const int division = VarToInt(call.Param(QStringLiteral("DivisionID")));
    if (division > 0) {
        // The division is known only through the incident. With this filter on, an appointment
        // without an incident has a NULL here and drops out, although the left join would
        // otherwise keep it.
        w << QStringLiteral("I.DIVISION_ID = ?");
        f.Binds << division;
    }
    const int client = VarToInt(call.Param(QStringLiteral("ClientID")));
    if (client > 0) {
        w << QStringLiteral("A.CLIENT_ID = ?");
        f.Binds << client;
    }
    // A new client has no appointment before the ones asked about.
    if (VarToStr(call.Param(QStringLiteral("NewClientOnly"))) == QLatin1String("Y")) {
        w << QStringLiteral("NOT EXISTS (SELECT 1 FROM APPOINTMENT E WHERE E.CLIENT_ID = A.CLIENT_ID AND "
                            "COALESCE(E.DELETED, 'N') <> 'Y' AND E.STATUS <> 'B' AND E.APPOINTMENT_DATE < ?)");
        // The cut-off is the start of the period, or today when no start is given. A client whose
        // first two appointments both lie inside the period is still new, because neither is
        // before its start. An earlier appointment that is deleted or has status B does not count
        // against the client.
        f.Binds << (start.isValid() ? start : QDate::currentDate()).toString(Qt::ISODate);
    }
    if (AWithEmailed && VarToStr(call.Param(QStringLiteral("IgnoreEmailed"))) == QLatin1String("Y"))
        w << QStringLiteral("COALESCE(A.EMAILED, 'N') <> 'Y'");
    f.Where = w.join(QStringLiteral(" AND "));
    return f;
}

// The filter of the e-mail list: a practice that does not allow e-mails for
// rooms and equipment e-mails only appointments booked for a provider or a
// group (R, the appointment's own resource, of NotifyJoins).
TNotifyFilter EmailFilter(TKalmoraServer &server, const TCall &call, bool AWithEmailed)
{
    // The practice flag is read separately, and its condition is appended after the shared ones.
    // It contains no question mark, so the binds need no change.
    TNotifyFilter f = NotifyFilter(call, AWithEmailed);
    bool rooms = true;
    // With the flag off, the test looks only at the resource type of the appointment's own
    // resource. A provider's appointment that also reserves a room is therefore still mailed. An
    // appointment without a resource, or whose resource has no type, counts as P and stays in.
    server.Run([&](QSqlDatabase &db) { rooms = KalmoraServerAreaHelpers::PracticeFlag(db, "EMAIL_APPT_FOR_ROOM_EQP"); });
    if (!rooms)
        f.Where += QStringLiteral(" AND COALESCE(R.RESOURCE_TYPE, 'P') NOT IN ('R', 'E')");
    return f;
}

// The client is joined strictly, so an appointment whose client has no CONTACT row is not listed.
// Incident, resource, provider and template are left joins: when one is missing, the appointment
// stays and those columns are NULL. One settings row per office keeps this at one row per
// appointment. The spaces at both ends matter, as the callers put their text directly against it.
const QString NotifyJoins = QStringLiteral(
    " FROM APPOINTMENT A JOIN CONTACT C ON C.ID = A.CLIENT_ID LEFT JOIN INCIDENT I ON I.ID = A.INCIDENT_ID LEFT JOIN "
    "RESOURCE R ON R.ID = A.RESOURCE_ID LEFT JOIN CONTACT P ON P.ID = R.PROVIDER_ID LEFT JOIN LOCATION_SCHEDULE S ON "
    "S.LOCATION_ID = A.LOCATION_ID ");

// One row per appointment with its office's template; the rows of one client
// and office follow one another, as the dialog makes one message of them.
// The template's flags are applied here: no first name without
// EMAIL_USECLIENTNAME, no resource without EMAIL_INCLUDERESOURCENAME, no link
// without EMAIL_INCLUDEVIRTUALLINK.
TSOAReply EmailAppointments(TKalmoraServer &server, TCall &call)
{
    // Passing true makes this the one list that accepts IgnoreEmailed. Without that parameter,
    // appointments already mailed are returned again, so a caller who wants each one mailed once
    // has to send it as Y.
    const TNotifyFilter f = EmailFilter(server, call, true);
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Schedule, QStringLiteral("EMAIL_APPOINTMENTS"));
    // Expressions by declared field name. The three CASE expressions give NULL for anything but Y,
    // which includes an office without a settings row, so a resource name, first name or link
    // leaves the server only when the template asks for it. P is the contact of the resource's
    // provider, while C is the client.
    const QHash<QString, QString> expr{
        {QStringLiteral("ID"), QStringLiteral("A.ID")},
        {QStringLiteral("CLIENT_ID"), QStringLiteral("A.CLIENT_ID")},
        {QStringLiteral("LOCATION_ID"), QStringLiteral("A.LOCATION_ID")},
        {QStringLiteral("APPOINTMENT_DATE"), QStringLiteral("A.APPOINTMENT_DATE")},
        {QStringLiteral("START_TIME"), QStringLiteral("A.START_TIME")},
        {QStringLiteral("RESOURCE_NAME"),
         QStringLiteral("CASE WHEN S.EMAIL_INCLUDERESOURCENAME = 'Y' THEN R.DESCRIPTION END")},
        {QStringLiteral("CLIENT_FIRSTNAME"), QStringLiteral("CASE WHEN S.EMAIL_USECLIENTNAME = 'Y' THEN C.FIRST_NAME END")},
        {QStringLiteral("HOME_EMAIL"), QStringLiteral("C.HOME_EMAIL")},
        {QStringLiteral("WORK_EMAIL"), QStringLiteral("C.WORK_EMAIL")},
        {QStringLiteral("FROM_ADDRESS"), QStringLiteral("S.FROM_ADDRESS")},
        {QStringLiteral("FROM_FULLNAME"), QStringLiteral("S.FROM_FULLNAME")},
        {QStringLiteral("EMAIL_SUBJECT"), QStringLiteral("S.EMAIL_SUBJECT")},
        {QStringLiteral("EMAIL_HEADER"), QStringLiteral("S.EMAIL_HEADER")},
        {QStringLiteral("EMAIL_FOOTER"), QStringLiteral("S.EMAIL_FOOTER")},
        {QStringLiteral("DISPLAY_NAME"), QStringLiteral("C.DISPLAY_NAME")},
        {QStringLiteral("VIRTUAL_LINK"),
         QStringLiteral("CASE WHEN S.EMAIL_INCLUDEVIRTUALLINK = 'Y' THEN A.TELEHEALTH_URL END")},
        {QStringLiteral("WC_ID"), QStringLiteral("C.WC_ID")},
        {QStringLiteral("PROVIDER"), QStringLiteral("P.DISPLAY_NAME")},
        {QStringLiteral("APPT_DURATION"), QStringLiteral("A.DURATION")},
        {QStringLiteral("PROVIDER_ID"), QStringLiteral("R.PROVIDER_ID")},
        {QStringLiteral("CLIENT_NAME"), QStringLiteral("C.DISPLAY_NAME")}};
    return NotifyQuery(server, call, fields, expr, NotifyJoins, f.Where, f.Binds,
                       QStringLiteral("A.CLIENT_ID, A.LOCATION_ID, A.APPOINTMENT_DATE, A.START_TIME, A.ID"));
}

// The phone the client takes reminder calls on ("W" work, "O" other, else home).
const QString CallPhone = QStringLiteral(
    "CASE C.AUTOCALL_PHONE WHEN 'W' THEN C.WORK_PHONE WHEN 'O' THEN C.OTHER_PHONE ELSE C.HOME_PHONE END");

// The select list shared by PHONE_CALLS and APPOINTMENT_PHONECALL, so both return rows of the same
// shape. It refers to PC, which NotifyJoins does not contain, so a query using it must join
// PHONE_CALLING under that alias. LEAD_DAYS is the whole number of days from the server's local
// today, sent as text: three days ahead gives 3, while today and past days give 0.
QString PhoneCallSelect(const QList<TSOAFieldInfo> &AFields)
{
    const QHash<QString, QString> expr{
        {QStringLiteral("ID"), QStringLiteral("A.ID")},
        {QStringLiteral("APPOINTMENT_DATE"), QStringLiteral("A.APPOINTMENT_DATE")},
        {QStringLiteral("START_TIME"), QStringLiteral("A.START_TIME")},
        {QStringLiteral("CLIENT_FIRSTNAME"), QStringLiteral("C.FIRST_NAME")},
        {QStringLiteral("CLIENT_PHONE"), CallPhone},
        // the service's message and lead-days codes: a reminder, days ahead
        {QStringLiteral("MESSAGE_STR"), QStringLiteral("'REMINDER'")},
        {QStringLiteral("LEAD_DAYS"),
         QStringLiteral("CAST(MAX(0, CAST(julianday(A.APPOINTMENT_DATE) - julianday(date('now', 'localtime')) AS "
                        "INTEGER)) AS TEXT)")},
        {QStringLiteral("CALLTIME_FROM"), QStringLiteral("PC.CALLTIME_FROM")},
        {QStringLiteral("CALLTIME_TO"), QStringLiteral("PC.CALLTIME_TO")},
        {QStringLiteral("CLIENT_ID"), QStringLiteral("A.CLIENT_ID")},
        {QStringLiteral("LOCATION_ID"), QStringLiteral("A.LOCATION_ID")},
        {QStringLiteral("USER_NAME"), QStringLiteral("PC.USER_NAME")},
        {QStringLiteral("PASS_WORD"), QStringLiteral("PC.PASS_WORD")}};
    return DeclaredSelect(AFields, expr);
}

// What a reminder call needs: an account and a calling window at the office,
// the client's first name and a phone, a client who takes automated calls.
const QString Callable = QStringLiteral(
    " AND COALESCE(TRIM(PC.USER_NAME), '') <> '' AND PC.CALLTIME_FROM > 0 AND PC.CALLTIME_TO > 0 AND "
    "COALESCE(TRIM(C.FIRST_NAME), '') <> '' AND COALESCE(TRIM(%1), '') <> '' AND COALESCE(C.AUTOCALL_PHONE, '') <> 'X'");

// "PHONE_CALLS": the appointments not yet phoned, one office's rows together.
TSOAReply PhoneCalls(TKalmoraServer &server, TCall &call)
{
    // Unlike EmailAppointments this applies no room and equipment rule, as it takes the shared
    // filter directly.
    const TNotifyFilter f = NotifyFilter(call, false);
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Schedule, QStringLiteral("PHONE_CALLS"));
    // The join to PHONE_CALLING is strict, so an office without an account row has no calls to
    // make. Callable goes in last, with the phone expression already filled in, so the phone
    // tested for being empty is the very one sent as CLIENT_PHONE. If the chosen phone is empty,
    // the row is dropped and no other number is tried.
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1%2JOIN PHONE_CALLING PC ON PC.LOCATION_ID = A.LOCATION_ID WHERE %3 AND "
            "COALESCE(A.PHONE_CALLED, 'N') <> 'Y'%4 ORDER BY A.LOCATION_ID, A.APPOINTMENT_DATE, "
            "A.START_TIME, A.ID")
            .arg(PhoneCallSelect(fields), NotifyJoins, f.Where, Callable.arg(CallPhone)),
        f.Binds);
}

// "APPOINTMENT_PHONECALL": one appointment's reminder-call row, none when
// something the call needs is missing.
TSOAReply AppointmentPhoneCall(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ApptID")});
    // The fields are those of PHONE_CALLS on purpose, as the row is handled like one from that
    // list.
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Schedule, QStringLiteral("PHONE_CALLS"));
    // The appointment is picked by its ID alone, with Callable as the only further test. Dates and
    // PHONE_CALLED play no part, so an appointment that was already phoned can be returned for
    // another call. No row means that the account, window, name or phone is missing, or that the
    // client takes no automated calls.
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1%2JOIN PHONE_CALLING PC ON PC.LOCATION_ID = A.LOCATION_ID WHERE A.ID = ?%3")
            .arg(PhoneCallSelect(fields), NotifyJoins, Callable.arg(CallPhone)),
        {VarToInt(call.Param(QStringLiteral("ApptID")))});
}

// The appointments of a comma list of IDs marked done in AColumn ("Y"), by a
// caller with the notification screen's right at their offices.
TSOAReply MarkAppointments(TKalmoraServer &server, TCall &call, int AModule, const char *AColumn)
{
    // Only the first argument is read, and the offices come from the appointments themselves
    // rather than from the caller.
    const QList<int> ids = IDList(call.Arg(0));
    // The rights are checked for the whole list before the update, so a refusal leaves no
    // appointment marked. The offices it returns are needed below to announce the change.
    const QSet<int> locations = CheckAppointmentsRight(server, call, ids, AModule);
    server.Run([&](QSqlDatabase &db) {
        // AColumn becomes part of the SQL text because a column name cannot be bound. It must stay
        // a fixed name from the code, as in the two callers, and never come from a request.
        // Marking an appointment again changes nothing, so a repeated call does no harm.
        SQLExec(db,
                QStringLiteral("UPDATE APPOINTMENT SET %1 = 'Y' WHERE ID IN (%2)")
                    .arg(QLatin1String(AColumn), KalmoraServerAreaHelpers::IDsIn()),
                {KalmoraServerAreaHelpers::IDArray(ids)});
    });
    // The update is announced after the write, once per office, so that whoever reloads the
    // schedule on hearing of it finds the marks in place.
    for (int location : std::as_const(locations))
        PublishScheduleUpdate(server, location, call.Session);
    return Value(QVariant());
}

// "EmailAppointment" (IDs): the appointments of a message that went out.
TSOAReply EmailAppointment(TKalmoraServer &server, TCall &call)
{
    return MarkAppointments(server, call, EmailNotificationModule, "EMAILED");
}

// "PhoneCall" (IDs, location or -1): the appointments the service queued.
TSOAReply PhoneCall(TKalmoraServer &server, TCall &call)
{
    return MarkAppointments(server, call, PhoneCallModule, "PHONE_CALLED");
}

// "SetAppointmentMessage" (ID, text): the service's answer for a call it did not queue.
TSOAReply SetAppointmentMessage(TKalmoraServer &server, TCall &call)
{
    const QList<int> ids = IDList(call.Arg(0));
    // The argument goes through the same list parser as the marking calls, so it could hold
    // several IDs. The message is the answer for one call, which is why any other count is refused
    // before a right is checked or a row touched.
    if (ids.size() != 1)
        throw Exception(QStringLiteral("One appointment ID is expected."));
    CheckAppointmentsRight(server, call, ids, PhoneCallModule);
    server.Run([&](QSqlDatabase &db) {
        // The text is cut to 1024 characters, the length PHONECALL_MESSAGE is declared with in
        // CreateSchema, since SQLite does not enforce that length itself. PHONE_CALLED is left
        // alone, so the appointment stays in PHONE_CALLS and can be tried again.
        SQLExec(db, QStringLiteral("UPDATE APPOINTMENT SET PHONECALL_MESSAGE = ? WHERE ID = ?"),
                {VarToStr(call.Arg(1)).left(1024), ids.first()});
    });
    return Value(QVariant());
}

// ---------------------------------------------------------------------------
// Reports

TSOAReply ApptNotificationReport(TKalmoraServer &server, TCall &call)
{
    // Takes the e-mail filter without IgnoreEmailed, because the report shows mailed and unmailed
    // appointments together and tells them apart by the EMAILED column. A mark that was never set
    // is shown as N.
    const TNotifyFilter f = EmailFilter(server, call, false);
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Operation, QStringLiteral("ApptNotification"));
    const QHash<QString, QString> expr{{QStringLiteral("APPOINTMENT_DATE"), QStringLiteral("A.APPOINTMENT_DATE")},
                                       {QStringLiteral("START_TIME"), QStringLiteral("A.START_TIME")},
                                       {QStringLiteral("RESOURCE_NAME"), QStringLiteral("R.DESCRIPTION")},
                                       {QStringLiteral("CLIENT_NAME"), QStringLiteral("C.DISPLAY_NAME")},
                                       {QStringLiteral("HOME_EMAIL"), QStringLiteral("C.HOME_EMAIL")},
                                       {QStringLiteral("WORK_EMAIL"), QStringLiteral("C.WORK_EMAIL")},
                                       {QStringLiteral("EMAILED"), QStringLiteral("COALESCE(A.EMAILED, 'N')")}};
    return NotifyQuery(server, call, fields, expr, NotifyJoins, f.Where, f.Binds,
                       QStringLiteral("A.APPOINTMENT_DATE, A.START_TIME, C.DISPLAY_NAME, A.ID"));
}

// Lists the appointments a call was attempted for: those marked as phoned and those carrying an
// answer from SetAppointmentMessage. Callable is not applied, so an appointment stays in the
// report even if the office's account or the client's phone has been emptied since.
TSOAReply PhoneCallsReport(TKalmoraServer &server, TCall &call)
{
    const TNotifyFilter f = NotifyFilter(call, false);
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Operation, QStringLiteral("PhoneCalls"));
    // The mark wins over the message in COMMENTS. An appointment refused at first and queued later
    // still holds the old message but shows Queued. CLIENT_PHONE is the client's present choice of
    // phone, not a record of the number that was called.
    const QHash<QString, QString> expr{{QStringLiteral("APPOINTMENT_DATE"), QStringLiteral("A.APPOINTMENT_DATE")},
                                       {QStringLiteral("START_TIME"), QStringLiteral("A.START_TIME")},
                                       {QStringLiteral("RESOURCE_NAME"), QStringLiteral("R.DESCRIPTION")},
                                       {QStringLiteral("CLIENT_NAME"), QStringLiteral("C.DISPLAY_NAME")},
                                       {QStringLiteral("CLIENT_PHONE"), CallPhone},
                                       {QStringLiteral("COMMENTS"),
                                        QStringLiteral("CASE WHEN A.PHONE_CALLED = 'Y' THEN 'Queued' ELSE "
                                                       "A.PHONECALL_MESSAGE END")}};
    return NotifyQuery(server, call, fields, expr, NotifyJoins,
                       f.Where + QStringLiteral(" AND (A.PHONE_CALLED = 'Y' OR A.PHONECALL_MESSAGE IS NOT NULL)"), f.Binds,
                       QStringLiteral("A.APPOINTMENT_DATE, A.START_TIME, C.DISPLAY_NAME, A.ID"));
}

// ---------------------------------------------------------------------------
// Clinical writes of the book

// "UpdateIncident" (incident, next doctor visit, next evaluation due date,
// assessment date): 1 when stored. A date of 0 or none clears it.
TSOAReply UpdateIncident(TKalmoraServer &server, TCall &call)
{
    const int incident = VarToInt(call.Arg(0));
    int done = 0;
    // COALESCE separates two cases that would otherwise look alike: an incident without a service
    // location gives 0, while a missing incident gives no value and is refused below.
    const QVariant location = server.Scalar(
        QStringLiteral("SELECT COALESCE(SERVICELOCATION_ID, 0) FROM INCIDENT WHERE ID = ?"), {incident});
    if (!location.isValid() || location.isNull())
        throw Exception(QStringLiteral("Incident %1 does not exist.").arg(incident));
    // An incident without a location has no office to check against, so -1 is passed instead. With
    // location 4 the right is asked at office 4, and with 0 it is asked with -1.
    if (!server.HasRight(call.Session, {IncidentStatusRight}, 0x8000, location.toInt() > 0 ? location.toInt() : -1))
        throw Exception(QStringLiteral("Access denied."));
    // All three dates are written on every call. A caller who changes only one must send the other
    // two as they stand, or they are cleared.
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("UPDATE INCIDENT SET NEXT_DOCTOR_VISIT = ?, NEXT_EVALUATION_DUEDATE = ?, "
                                             "ASSESSMENT_DATE = ? WHERE ID = ?"),
                              {IsoDateOrNull(DateArg(call.Arg(1))), IsoDateOrNull(DateArg(call.Arg(2))),
                               IsoDateOrNull(DateArg(call.Arg(3))), incident});
        // The driver may report -1 when the row count is unknown, and only a count above zero is
        // answered as stored. An incident deleted between the check and the update gives 0.
        done = q.numRowsAffected() > 0 ? 1 : 0;
    });
    return Value(done);
}

// "UpdateGroupAttendance" (group incident, day, attending members text);
// refused once a posted timesheet charged the group's day.
TSOAReply UpdateGroupAttendance(TKalmoraServer &server, TCall &call)
{
    const int incident = VarToInt(call.Arg(0));
    const QDate day = DateArg(call.Arg(1));
    // The day is half of the key of GROUP_ATTENDANCE and also finds the appointment below, so
    // nothing can be done without it.
    if (!day.isValid())
        throw Exception(QStringLiteral("The attendance needs a date."));
    // The call names only an incident and a day, so the office for the rights check is taken from
    // an appointment of that group which is not deleted. This also proves that the group met on
    // that day: without such an appointment no attendance can be stored.
    const QVariant location =
        server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM APPOINTMENT WHERE INCIDENT_ID = ? AND APPOINTMENT_DATE = ? "
                                     "AND COALESCE(DELETED, 'N') <> 'Y' LIMIT 1"),
                      {incident, day.toString(Qt::ISODate)});
    if (!location.isValid() || location.isNull())
        throw Exception(QStringLiteral("No group appointment of incident %1 on that day.").arg(incident));
    if (!server.HasRight(call.Session, {KalmoraActionRights::BookAppointments}, 2, location.toInt()))
        throw Exception(QStringLiteral("Access denied."));
    server.Run([&](QSqlDatabase &db) {
        // The book offers it whatever the timesheets say.
        ScheduleRefusePostedDay(db, day, -1, incident);
        // The posted-day check has to come first, since its exception is what keeps this statement
        // from running. The replace relies on the primary key over incident and day: saving the
        // same day again overwrites the members and the user, so a day has one row, and the full
        // member text must be sent each time.
        SQLExec(db, QStringLiteral("INSERT OR REPLACE INTO GROUP_ATTENDANCE (INCIDENT_ID, ATTENDANCE_DATE, MEMBERS, "
                                   "USER_ID) VALUES (?, ?, ?, ?)"),
                {incident, day.toString(Qt::ISODate), VarToStr(call.Arg(2)), call.Session.UserID});
    });
    return Value(QVariant());
}

// "CheckTimeSheet" (ProviderID, ScheduleDate): another day of the provider
// whose timesheet is still open, the hours a timesheet of the day covers
// (its own, or the provider's working hours), the block length, the day's
// timesheet (0 when none) and the first earlier working day left without a
// timesheet since the provider kept his first one.
TSOAReply CheckTimeSheet(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate")});
    const int provider = VarToInt(call.Param(QStringLiteral("ProviderID")));
    const QDate day = DateArg(call.Param(QStringLiteral("ScheduleDate")));
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Schedule, QStringLiteral("CheckTimeSheet"));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        // Both hours stay 0 when the provider has no resource or the day is invalid, and the query
        // then returns 0 for them unless the day has a timesheet of its own.
        int start = 0, stop = 0;
        // A provider may own several resources. The lowest ID that is not deleted is taken, so the
        // same one supplies the working hours each time.
        const QVariant resource = SQLScalar(
            db, QStringLiteral("SELECT ID FROM RESOURCE WHERE PROVIDER_ID = ? AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY "
                               "ID LIMIT 1"),
            {provider});
        if (resource.isValid() && !resource.isNull() && day.isValid())
            ScheduleResourceHours(db, resource.toInt(), day, start, stop);
        const QString iso = day.toString(Qt::ISODate);
        // The numbered parameters let four values serve all their repeated uses. Joining from a
        // one-row subquery gives a row even when the day has no timesheet: the hours then come
        // from the resource, the block is 15 and the timesheet is 0. For the last column, with
        // timesheets on days 1 and 3, appointments on days 1 to 5 and day 5 asked about, days 2
        // and 4 qualify and day 2 is returned. A provider without timesheets gets NULL there.
        reply.ResultStream = server.QueryStream(
            db,
            QStringLiteral(
                "SELECT (SELECT MIN(TIMESHEET_DATE) FROM TIMESHEET_HEADER WHERE PROVIDER_ID = ?1 AND TIMESHEET_DATE "
                "<> ?2 AND COALESCE(STATUS, '') = ''), COALESCE(H.START_TIME, ?3), COALESCE(H.STOP_TIME, ?4), "
                "COALESCE(H.INTERVAL, 15), COALESCE(H.ID, 0), (SELECT MIN(A.APPOINTMENT_DATE) FROM APPOINTMENT A "
                "JOIN RESOURCE R ON R.ID = A.RESOURCE_ID WHERE R.PROVIDER_ID = ?1 AND A.CLIENT_ID IS NOT NULL AND "
                "COALESCE(A.DELETED, 'N') <> 'Y' AND A.APPOINTMENT_DATE < ?2 AND A.APPOINTMENT_DATE > (SELECT "
                "MIN(TIMESHEET_DATE) FROM TIMESHEET_HEADER WHERE PROVIDER_ID = ?1) AND NOT EXISTS (SELECT 1 FROM "
                "TIMESHEET_HEADER X WHERE X.PROVIDER_ID = ?1 AND X.TIMESHEET_DATE = A.APPOINTMENT_DATE)) FROM "
                "(SELECT 1) LEFT JOIN TIMESHEET_HEADER H ON H.PROVIDER_ID = ?1 AND H.TIMESHEET_DATE = ?2"),
            {provider, iso, start, stop}, fields, call.DefinitionsOnly());
    });
    return reply;
}

// ---------------------------------------------------------------------------
// Area

void CreateSchema(TKalmoraServer &AServer)
{
    // Each entry is a column name, one space and its type. The text is split at the first space,
    // so RECEIPT_EMAIL_HEADER TEXT gives the name RECEIPT_EMAIL_HEADER and the type TEXT. A new
    // entry must keep that form.
    for (const char *column : TemplateColumns) {
        const QString c = QString::fromLatin1(column);
        AServer.EnsureColumn(QStringLiteral("LOCATION_SCHEDULE"), c.section(QLatin1Char(' '), 0, 0),
                             c.section(QLatin1Char(' '), 1));
    }
    AServer.EnsureColumn(QStringLiteral("APPOINTMENT"), QStringLiteral("PHONECALL_MESSAGE"), QStringLiteral("VARCHAR(1024)"));
    // The key over incident and day is what makes the INSERT OR REPLACE in UpdateGroupAttendance
    // overwrite a day's attendance. Without it each save would add another row.
    AServer.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS GROUP_ATTENDANCE (INCIDENT_ID INTEGER NOT NULL, "
                                "ATTENDANCE_DATE DATE NOT NULL, MEMBERS TEXT, USER_ID INTEGER, PRIMARY KEY (INCIDENT_ID, "
                                "ATTENDANCE_DATE))"));
}

void Register(TKalmoraServer &AServer)
{
    // The notification modules may read these two grids as well as the settings modules. Changing
    // the tables is a separate matter, set by the table modules below, so a user who may only send
    // notifications can see a template without the right to save it.
    KalmoraServerAreaHelpers::RegisterHandlers(AServer, {
        {Lookup, "EMAIL_SETTING", EmailSetting, ReadRight({EmailSettingsModule, EmailNotificationModule})},
        {Lookup, "PHONE_CALLING", PhoneCalling, ReadRight({PhoneSettingsModule, PhoneCallModule})},
    });
    // The two grids have no write handler of their own. Their edits arrive as table changes, which
    // is why both tables have to be opened for changes here.
    AServer.AllowChanges(QStringLiteral("LOCATION_SCHEDULE"));
    AServer.AllowChanges(QStringLiteral("PHONE_CALLING"));
    // the book's settings dialog keeps the office hours in the same rows
    AServer.SetTableModules(QStringLiteral("LOCATION_SCHEDULE"), {EmailSettingsModule, KalmoraScreens::CustomizeScheduleSettings});
    AServer.SetTableModules(QStringLiteral("PHONE_CALLING"), {PhoneSettingsModule});
    // The rights given here decide who may call a function. The handlers that write appointments,
    // incidents or attendance check again at the office concerned, which they can only do after
    // looking up the row. A new write of this kind needs both checks.
    KalmoraServerAreaHelpers::RegisterHandlers(
        AServer,
        {
            {Schedule, "EMAIL_APPOINTMENTS", EmailAppointments,
             ReadRight({EmailNotificationModule, KalmoraScreens::Schedule})},
            {Schedule, "PHONE_CALLS", PhoneCalls, ReadRight({PhoneCallModule, KalmoraScreens::Schedule})},
            {Schedule, "APPOINTMENT_PHONECALL", AppointmentPhoneCall,
             ReadRight({PhoneCallModule, KalmoraScreens::Schedule})},
            {Schedule, "EmailAppointment", EmailAppointment,
             NamingScheduleRows(WriteRight({EmailNotificationModule}, KalmoraRightBits::Access), "APPOINTMENT", 0)},
            {Schedule, "PhoneCall", PhoneCall,
             NamingScheduleRows(WriteRight({PhoneCallModule}, KalmoraRightBits::Access), "APPOINTMENT", 0)},
            {Schedule, "SetAppointmentMessage", SetAppointmentMessage,
             WriteRight({PhoneCallModule}, KalmoraRightBits::Access)},
            {Schedule, "UpdateIncident", UpdateIncident,
             NamingScheduleRows(WriteRight({IncidentStatusRight}, KalmoraRightBits::Access), "INCIDENT", 0)},
            {Schedule, "UpdateGroupAttendance", UpdateGroupAttendance,
             WriteRight({KalmoraActionRights::BookAppointments}, KalmoraRightBits::Edit)},
            {Schedule, "CheckTimeSheet", CheckTimeSheet,
             ReadRight({KalmoraScreens::Schedule, KalmoraScreens::Timesheets})},
            {Operation, "ApptNotification", ApptNotificationReport,
             ReadRight({EmailNotificationModule, PhoneCallModule, KalmoraScreens::AppointmentReminderListReport,
                        KalmoraScreens::Schedule})},
            {Operation, "PhoneCalls", PhoneCallsReport,
             ReadRight({EmailNotificationModule, PhoneCallModule, KalmoraScreens::AppointmentReminderListReport,
                        KalmoraScreens::Schedule})},
        });
    // What the writes above are sent, checked before their handlers run.
    AServer.DeclareArguments(Schedule, QStringLiteral("EmailAppointment"),
                             KalmoraServerArguments::Declared({"Appointments=ids"}));
    // The location is declared because callers send it, but the handler does not use it:
    // MarkAppointments takes the offices from the appointments.
    AServer.DeclareArguments(Schedule, QStringLiteral("PhoneCall"),
                             KalmoraServerArguments::Declared({"Appointments=ids", "Location=id"}));
    AServer.DeclareArguments(Schedule, QStringLiteral("SetAppointmentMessage"),
                             KalmoraServerArguments::Declared({"Appointment=ids", "-"}));
    AServer.DeclareArguments(Schedule, QStringLiteral("UpdateIncident"),
                             KalmoraServerArguments::Declared({"Incident=id!", "NextVisit=date", "NextEvaluation=date",
                                                               "Assessment=date"}));
    // The entries describe the arguments by position, so their order has to follow the call.Arg
    // numbers the handler reads: incident 0, day 1, members 2.
    AServer.DeclareArguments(Schedule, QStringLiteral("UpdateGroupAttendance"),
                             KalmoraServerArguments::Declared({"Incident=id!", "Day=date", "-"}));
}

// Every office gets an appointment template and a reminder-call account.
void LoadDemo(TKalmoraServer &AServer)
{
    // what an office's template lacks is filled in, what it has is kept
    AServer.Exec(QStringLiteral(
        "UPDATE LOCATION_SCHEDULE SET EMAIL_SUBJECT = COALESCE(EMAIL_SUBJECT, 'Your coming appointments'), "
        "EMAIL_HEADER = COALESCE(EMAIL_HEADER, 'This is a reminder of your appointments with us:'), EMAIL_FOOTER = "
        "COALESCE(EMAIL_FOOTER, 'Please call us if you cannot come.'), FROM_ADDRESS = COALESCE(FROM_ADDRESS, "
        "'appointments@kalmora.example'), FROM_FULLNAME = COALESCE(FROM_FULLNAME, 'Kalmora Front Desk'), "
        "EMAIL_USECLIENTNAME = COALESCE(EMAIL_USECLIENTNAME, 'Y'), EMAIL_INCLUDERESOURCENAME = "
        "COALESCE(EMAIL_INCLUDERESOURCENAME, 'Y'), EMAIL_INCLUDEVIRTUALLINK = COALESCE(EMAIL_INCLUDEVIRTUALLINK, 'Y')"));
    // Only offices without a row get one, so an account already entered is kept, and so is a row
    // whose account is still empty. The user name is built from the office ID, office3 for office
    // 3, which meets the account test in Callable where the rows made by PhoneCalling do not.
    AServer.Exec(QStringLiteral("INSERT INTO PHONE_CALLING (LOCATION_ID, CALLTIME_FROM, CALLTIME_TO, USER_NAME, "
                                "PASS_WORD) SELECT ID, 540, 1080, 'office' || ID, 'demo' FROM LOCATIONS WHERE ID NOT IN "
                                "(SELECT LOCATION_ID FROM PHONE_CALLING WHERE LOCATION_ID IS NOT NULL)"));
}

} // namespace KalmoraServerScheduleNotificationsArea

// The rest of the server reaches this area through this constant alone. The schema function has to
// run before the demo data, which fills columns such as EMAIL_INCLUDERESOURCENAME that
// CreateSchema ensures, and before the handlers that use GROUP_ATTENDANCE or PHONECALL_MESSAGE are
// called.
const TKalmoraServerArea ScheduleNotificationsPart{"ScheduleNotifications",
                                                    KalmoraServerScheduleNotificationsArea::CreateSchema,
                                                    KalmoraServerScheduleNotificationsArea::Register,
                                                    KalmoraServerScheduleNotificationsArea::LoadDemo};
