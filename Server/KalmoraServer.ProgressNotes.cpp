// The progress note editor on the development server: one note with the
// names and flags worked out from its client, incident and goal sheets,
// stepping through a client's notes, the checks made before a note is
// completed, and completing or signing it.
#include "KalmoraServer.h"

#include "Exceptions.h"
#include "KalmoraServerArea.h"
#include "KalmoraServerCatalogue.h"
#include "KalmoraServerDB.h"
#include "Variants.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

namespace KalmoraServerProgressNotesArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");
const QString Lookup = QStringLiteral("SERVICE_LOOKUP");

// A date sent as a date, a date-time or ISO text.
QDate DayOf(const QVariant &AValue)
{
    if (AValue.typeId() == QMetaType::QDate)
        return AValue.toDate();
    if (AValue.typeId() == QMetaType::QDateTime)
        return AValue.toDateTime().date();
    const QString text = VarToStr(AValue);
    const QDate iso = QDate::fromString(text.left(10), Qt::ISODate);
    return iso.isValid() ? iso : VarToDateTime(AValue).date();
}

QString IsoDay(const QDate &ADate)
{
    return ADate.toString(Qt::ISODate);
}

// A live note (not archived).
const char *const LiveNote = "COALESCE(N.DELETED, 'N') <> 'Y'";

// "PROGRESSNOTE_DETAIL" ("ID"): the note with its caption, incident name,
// overall status, client and the goals flag (N: no goal sheet that day).
TSOAReply ProgressNoteDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ID")});
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Documentation, QStringLiteral("PROGRESSNOTE_DETAIL"));
    QStringList select;
    for (const TSOAFieldInfo &f : fields) {
        const QString n = f.Name.toUpper();
        if (n == QLatin1String("KIND"))
            select << QStringLiteral("CASE WHEN N.ANNOTATION = 'Y' THEN 1 ELSE 0 END");
        else if (n == QLatin1String("GOAL"))
            select << QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM INCIDENT_GOAL_HEADER H WHERE H.INCIDENT_ID = "
                                     "N.INCIDENT_ID AND H.SERVICE_DATE = N.SERVICE_DATE AND COALESCE(H.DELETED, 'N') <> 'Y') "
                                     "THEN 'Y' ELSE 'N' END");
        else if (n == QLatin1String("DISPLAY_NAME"))
            select << QStringLiteral("COALESCE(C.DISPLAY_NAME, TRIM(COALESCE(C.LAST_NAME, '') || ', ' || "
                                     "COALESCE(C.FIRST_NAME, '')))");
        else if (n == QLatin1String("INCIDENT"))
            select << QStringLiteral("I.DESCRIPTION");
        else if (n == QLatin1String("STATUS"))
            select << QStringLiteral("COALESCE(N.NOTE_STATUS, N.STATUS_PRIMARY)");
        else if (n == QLatin1String("CLIENT_ID"))
            select << QStringLiteral("I.CLIENT_ID");
        else if (n == QLatin1String("STORAGE_ID"))
            select << QStringLiteral("NULL");
        else if (n == QLatin1String("CLIENT_PORTAL"))
            select << QStringLiteral("COALESCE(N.CLIENT_PORTAL, 'N')");
        else
            select << QStringLiteral("N.") + n;
    }
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1 FROM PROGRESS_NOTE N LEFT JOIN INCIDENT I ON I.ID = N.INCIDENT_ID LEFT JOIN "
                           "CONTACT C ON C.ID = I.CLIENT_ID WHERE N.ID = ? AND %2")
                .arg(select.join(QStringLiteral(", ")), QLatin1String(LiveNote)),
            {VarToInt(call.Param(QStringLiteral("ID")))}, fields, call.DefinitionsOnly());
    });
    return r;
}

// "ProgressNoteExists" (note): true while the note is there and not archived.
TSOAReply ProgressNoteExists(TKalmoraServer &server, TCall &call)
{
    return Value(server
                     .Scalar(QStringLiteral("SELECT COUNT(*) FROM PROGRESS_NOTE N WHERE N.ID = ? AND %1")
                                 .arg(QLatin1String(LiveNote)),
                             {VarToInt(call.Arg(0))})
                     .toInt()
                 > 0);
}

// "AppointmentLength" (date, client, provider): the minutes of the client's
// first appointment that day with the provider's resource (any resource when
// the provider has none); 0 when there is none.
TSOAReply AppointmentLength(TKalmoraServer &server, TCall &call)
{
    const QDate day = DayOf(call.Arg(0));
    if (!day.isValid())
        return Value(0);
    return Value(VarToInt(server.Scalar(
        QStringLiteral("SELECT A.DURATION FROM APPOINTMENT A WHERE A.CLIENT_ID = ? AND A.APPOINTMENT_DATE = ? AND "
                       "COALESCE(A.DELETED, 'N') <> 'Y' AND (? < 1 OR NOT EXISTS (SELECT 1 FROM RESOURCE R WHERE "
                       "R.PROVIDER_ID = ?) OR A.RESOURCE_ID IN (SELECT R.ID FROM RESOURCE R WHERE R.PROVIDER_ID = ?)) "
                       "ORDER BY A.START_TIME LIMIT 1"),
        {VarToInt(call.Arg(1)), IsoDay(day), VarToInt(call.Arg(2)), VarToInt(call.Arg(2)), VarToInt(call.Arg(2))})));
}

// "NextProgressNote" (note, direction): the client's note before (-1) or
// after (1) it by date and ID, or the client's note of today (0); -1 when
// there is none.
TSOAReply NextProgressNote(TKalmoraServer &server, TCall &call)
{
    const int note = VarToInt(call.Arg(0));
    const int direction = VarToInt(call.Arg(1));
    const QString clientOf = QStringLiteral("(SELECT I.CLIENT_ID FROM PROGRESS_NOTE X JOIN INCIDENT I ON I.ID = "
                                            "X.INCIDENT_ID WHERE X.ID = ?)");
    const QString base = QStringLiteral("SELECT N.ID FROM PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = N.INCIDENT_ID "
                                        "WHERE I.CLIENT_ID = %1 AND %2")
                             .arg(clientOf, QLatin1String(LiveNote));
    QVariant id;
    if (direction == 0)
        id = server.Scalar(base + QStringLiteral(" AND N.SERVICE_DATE = ? ORDER BY N.ID LIMIT 1"),
                           {note, IsoDay(QDate::currentDate())});
    else {
        const QString current = QStringLiteral("(SELECT SERVICE_DATE FROM PROGRESS_NOTE WHERE ID = ?)");
        id = direction < 0
                 ? server.Scalar(base + QStringLiteral(" AND (N.SERVICE_DATE < %1 OR (N.SERVICE_DATE = %1 AND N.ID < ?)) "
                                                      "ORDER BY N.SERVICE_DATE DESC, N.ID DESC LIMIT 1")
                                            .arg(current),
                                 {note, note, note, note})
                 : server.Scalar(base + QStringLiteral(" AND (N.SERVICE_DATE > %1 OR (N.SERVICE_DATE = %1 AND N.ID > ?)) "
                                                      "ORDER BY N.SERVICE_DATE, N.ID LIMIT 1")
                                            .arg(current),
                                 {note, note, note, note});
    }
    return Value(id.isValid() && !id.isNull() ? id.toInt() : -1);
}

// "CheckTodayGoals" (incident, date): 1 with a goal sheet of the incident
// that day, -1 without.
TSOAReply CheckTodayGoals(TKalmoraServer &server, TCall &call)
{
    const int found = server
                          .Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_GOAL_HEADER WHERE INCIDENT_ID = ? AND "
                                                 "SERVICE_DATE = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                                  {VarToInt(call.Arg(0)), IsoDay(DayOf(call.Arg(1)))})
                          .toInt();
    return Value(found > 0 ? 1 : -1);
}

// "CheckProgressNoteTimeInOut" (note, time in, time out): 1 when a time given
// differs from the start or end of the client's appointment of the note's
// day, 0 when they match or there is no appointment.
TSOAReply CheckProgressNoteTimeInOut(TKalmoraServer &server, TCall &call)
{
    const int note = VarToInt(call.Arg(0));
    const int timeIn = VarToInt(call.Arg(1));
    const int timeOut = VarToInt(call.Arg(2));
    int result = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT A.START_TIME, A.START_TIME + A.DURATION FROM PROGRESS_NOTE N JOIN "
                                             "INCIDENT I ON I.ID = N.INCIDENT_ID JOIN APPOINTMENT A ON A.CLIENT_ID = "
                                             "I.CLIENT_ID AND A.APPOINTMENT_DATE = N.SERVICE_DATE AND COALESCE(A.DELETED, "
                                             "'N') <> 'Y' WHERE N.ID = ? ORDER BY A.START_TIME LIMIT 1"),
                              {note});
        if (!q.next())
            return;
        if ((timeIn > 0 && timeIn != q.value(0).toInt()) || (timeOut > 0 && timeOut != q.value(1).toInt()))
            result = 1;
    });
    return Value(result);
}

// How complete a status letter is: X (incomplete) < U < C (signed).
int Completeness(const QString &ALetter)
{
    if (ALetter == QLatin1String("C"))
        return 2;
    return ALetter == QLatin1String("U") ? 1 : 0;
}

// "SignProgressNote" (note, provider, co-provider, doctor, letter, treatment
// duration, now): stores the letter on the provider's side (provider given)
// or the co-provider's (provider -1) and answers the note's overall status,
// the less complete side of the two; "!" when the practice forces the note's
// service minutes to match the treatment duration and they differ.
TSOAReply SignProgressNote(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("PROGRESS_NOTE"), 2);
    const int note = VarToInt(call.Arg(0));
    const int provider = VarToInt(call.Arg(1));
    const int coProvider = VarToInt(call.Arg(2));
    const QString letter = VarToStr(call.Arg(4)).trimmed().toUpper();
    if (letter != QLatin1String("C") && letter != QLatin1String("U") && letter != QLatin1String("X"))
        throw Exception(QStringLiteral("Invalid note status <%1>.").arg(letter));
    const QVariant duration = call.Arg(5);
    QString answer;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery n = SQLExec(db, QStringLiteral("SELECT STATUS_PRIMARY, STATUS_SECONDARY, CO_PROVIDERID FROM "
                                                 "PROGRESS_NOTE N WHERE N.ID = ? AND %1")
                                      .arg(QLatin1String(LiveNote)),
                              {note});
        if (!n.next())
            return;
        const bool force = SQLScalar(db, QStringLiteral("SELECT FORCE_DURATION_MATCH FROM KALMORA WHERE ID = 1")).toString()
                           == QLatin1String("Y");
        if (force && letter == QLatin1String("C")) {
            const int services = SQLScalar(db, QStringLiteral("SELECT COALESCE(SUM(DURATION), 0) FROM "
                                                              "PROGRESSNOTE_SERVICE WHERE PROGRESSNOTE_ID = ?"),
                                           {note})
                                     .toInt();
            if (services != VarToInt(duration)) {
                answer = QStringLiteral("!");
                return;
            }
        }
        const bool primary = provider != -1;
        QString first = n.value(0).toString(), second = n.value(1).toString();
        int co = n.value(2).toInt();
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (primary) {
            first = letter;
            SQLExec(db, QStringLiteral("UPDATE PROGRESS_NOTE SET STATUS_PRIMARY = ?, PROVIDER_ID = ?, DOCTOR_ID = ?, "
                                       "TREATMENT_DURATION = ?, SIGN_TIMESTAMP = CASE WHEN ? = 'C' THEN ? END WHERE ID = ?"),
                    {letter, provider > 0 ? QVariant(provider) : QVariant(), VarToInt(call.Arg(3)) > 0 ? call.Arg(3) : QVariant(),
                     duration, letter, stamp, note});
        } else {
            second = letter;
            co = coProvider;
            SQLExec(db, QStringLiteral("UPDATE PROGRESS_NOTE SET STATUS_SECONDARY = ?, CO_PROVIDERID = ?, "
                                       "SUPERVISOR_SIGN_TIMESTAMP = CASE WHEN ? = 'C' THEN ? END WHERE ID = ?"),
                    {letter, coProvider > 0 ? QVariant(coProvider) : QVariant(), letter, stamp, note});
        }
        answer = first;
        if (co > 0 && Completeness(second) < Completeness(first))
            answer = second.isEmpty() ? QStringLiteral("X") : second;
        SQLExec(db, QStringLiteral("UPDATE PROGRESS_NOTE SET NOTE_STATUS = ? WHERE ID = ?"), {answer, note});
    });
    return Value(answer);
}

void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        EnsureTable(db, QStringLiteral("PROGRESS_NOTE"),
                    {{"NOTE_STATUS", "VARCHAR(1)"},
                     {"ANNOTATION", "VARCHAR(1)"},
                     {"CLIENT_PORTAL", "VARCHAR(1)"},
                     {"SIGN_TIMESTAMP", "DATETIME"},
                     {"SUPERVISOR_SIGN_TIMESTAMP", "DATETIME"},
                     {"CREATE_STAMP", "DATETIME"},
                     {"DELETED", "VARCHAR(1) DEFAULT 'N'"}});
        // The sign-in reads the fee recognition the documentation settings
        // write under another name: the two columns move together.
        const QStringList columns = TKalmoraServer::TableColumns(db, QStringLiteral("USER_SETTINGS"));
        if (!columns.contains(QStringLiteral("ENABLE_FEERECOGNITION"))
            || !columns.contains(QStringLiteral("ENABLE_ASSOCIATEDFEERECOGNITION")))
            return;
        for (const char *event : {"INSERT", "UPDATE OF ENABLE_FEERECOGNITION"})
            SQLExec(db, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS PROGRESSNOTES_FEES_%1 AFTER %2 ON USER_SETTINGS "
                                       "WHEN NEW.ENABLE_ASSOCIATEDFEERECOGNITION IS NOT NEW.ENABLE_FEERECOGNITION BEGIN "
                                       "UPDATE USER_SETTINGS SET ENABLE_ASSOCIATEDFEERECOGNITION = "
                                       "NEW.ENABLE_FEERECOGNITION WHERE USERID = NEW.USERID; END")
                            .arg(QLatin1String(event).left(6), QLatin1String(event)));
    });
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
                                 {Documentation, "PROGRESSNOTE_DETAIL", ProgressNoteDetail},
                                 {Documentation, "CheckTodayGoals", CheckTodayGoals},
                                 {Documentation, "CheckProgressNoteTimeInOut", CheckProgressNoteTimeInOut},
                                 {Documentation, "SignProgressNote", SignProgressNote},
                                 {Lookup, "ProgressNoteExists", ProgressNoteExists},
                                 {Lookup, "AppointmentLength", AppointmentLength},
                                 {Lookup, "NextProgressNote", NextProgressNote},
                             });
}

// Paul Anderson's low back pain: three notes on consecutive days around the
// goal sheet of a week ago (the goal sheets' demo), the first signed, the
// last written before plain-text copies were kept.
void LoadDemo(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PROGRESS_NOTE WHERE ID BETWEEN 901 AND 903")).toInt() > 0)
        return;
    // The demo practice keeps its clinical records here.
    server.Exec(QStringLiteral("UPDATE KALMORA SET EMR = 'Y' WHERE ID = 1"));
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = 301")).toInt() == 0)
        return;
    const QDate today = QDate::currentDate();
    const QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 %1}");
    struct TDemoNote
    {
        int ID, DaysAgo;
        const char *Status, *Subjective, *Plan;
        bool PlainText;
    };
    const TDemoNote notes[] = {
        {901, 8, "C", "Lower back pain 6/10 after lifting boxes.", "Core stability twice a day.", true},
        {902, 7, "U", "Pain down to 4/10, sleeping better.", "Progress to bridging.", true},
        {903, 6, "X", "Stiff in the morning, eases after walking.", "Review lifting technique.", false},
    };
    for (const TDemoNote &n : notes) {
        const QString s = QString::fromLatin1(n.Subjective), p = QString::fromLatin1(n.Plan);
        server.Exec(QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, STATUS_PRIMARY, "
                                   "NOTE_STATUS, TIME_IN, TIME_OUT, TREATMENT_DURATION, SUBJECTIVE, PLAN_NOTE, "
                                   "SUBJECTIVE_TEXT, PLAN_TEXT, DELETED) VALUES (?, 301, ?, 221, ?, ?, 540, 585, 45, ?, ?, "
                                   "?, ?, 'N')"),
                    {n.ID, IsoDay(today.addDays(-n.DaysAgo)), QString::fromLatin1(n.Status),
                     QString::fromLatin1(n.Status), rtf.arg(s), rtf.arg(p), n.PlainText ? QVariant(s) : QVariant(),
                     n.PlainText ? QVariant(p) : QVariant()});
    }
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_PROGRESSNOTE', 903)"));
    server.Exec(QStringLiteral("UPDATE SEQUENCES SET VALUE = 903 WHERE NAME = 'SEQ_PROGRESSNOTE' AND VALUE < 903"));
}

const TKalmoraServerAreaRegistrar Registrar({"ProgressNotes", CreateSchema, Register, LoadDemo});

} // namespace KalmoraServerProgressNotesArea
