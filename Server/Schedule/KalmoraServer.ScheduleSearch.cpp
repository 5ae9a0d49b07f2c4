// The appointment finder on the development server: appointments and
// blockings searched by office, resource, client, incident, division,
// status, colour scheme, date range, clients without services, deleted rows
// and web bookings, in date order either way; and the undeleting of a
// deleted appointment or blocking. Demo data: a deleted appointment and a
// deleted blocking of the coming week, to undelete from the finder.
#include "Accounts/KalmoraServer.Ledger.h"
#include "Schedule/KalmoraServer.Schedule.h"

#include "DateUtils.h"
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "SOAGlobals.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>

namespace KalmoraServerScheduleSearchArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::ColumnOrNull;
using KalmoraServerAreaHelpers::Value;
using KalmoraServerAreaHelpers::IsYes;

// The four handlers registered below and the field declarations of the search all go under this
// one service name.
const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
// This right is used twice: Register asks for it before a search, and SearchLocations tests it
// again office by office.
constexpr int FinderModule = KalmoraActionRights::FindAppointments;
constexpr int UndeleteRight = KalmoraActionRights::UndeleteAppointments;
constexpr int UndeleteBlockRight = KalmoraActionRights::UndeleteBlockings;

// The offices the caller may search: the one asked for, or every office the
// finder is open to the caller at.
QList<int> SearchLocations(TKalmoraServer &server, const TCall &call, int ALocation)
{
    QList<int> all;
    server.Run([&](QSqlDatabase &db) {
        // A DELETED that is NULL counts as not deleted, so an office whose flag was never set
        // stays searchable.
        all << KalmoraServerRows::SQLIntColumn(
            db, QStringLiteral("SELECT ID FROM LOCATIONS WHERE COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID"));
    });
    QList<int> result;
    // An ALocation of 0 or less means every office. The right is tested per office even when one
    // is named: asking for office 2 without the right there gives an empty list, which
    // FinderFilter turns into a search that finds nothing rather than one over all offices.
    for (int location : all)
        if ((ALocation <= 0 || location == ALocation) && server.HasRight(call.Session, {FinderModule}, 0x8000, location))
            result << location;
    return result;
}

// The finder's answer fields as expressions over the search's joins; a
// contact or fee column this database lacks reads as NULL.
QHash<QString, QString> FinderColumns(QSqlDatabase &db)
{
    // The columns are looked up at each search because databases differ in which of them they
    // have, and naming a missing one would make the whole statement fail.
    const QStringList contact = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT"));
    const QStringList fee = TKalmoraServer::TableColumns(db, QStringLiteral("FEE"));
    const auto contactCol = [&](const char *AName) {
        return ColumnOrNull(contact, QStringLiteral("C"), QString::fromLatin1(AName));
    };
    // The two-argument TRIM strips commas and spaces at both ends. 'Doe' without a first name
    // becomes 'Doe, ' and then 'Doe'. With both names empty only ', ' is left, which trims to ''
    // and then to NULL, so that DESCRIPTION below can fall back on the appointment's own text.
    const QString clientName =
        contact.contains(QLatin1String("LAST_NAME"))
            ? QStringLiteral("NULLIF(TRIM(COALESCE(C.LAST_NAME, '') || ', ' || COALESCE(C.FIRST_NAME, ''), ', '), '')")
            : QStringLiteral("NULL");
    // Keys are the answer's field names, values are SQL over the aliases A, C, R, RR, RE, L, I,
    // AC, F and U, which the FROM clause in SearchAppointments defines; a new alias here needs a
    // join there. In RESOURCE_NAME, ', ' joined to a NULL description is NULL and becomes '', so a
    // missing room leaves no stray comma. An appointment's own COLOR wins over that of its colour
    // scheme.
    return {
        {QStringLiteral("ID"), QStringLiteral("A.ID")},
        {QStringLiteral("SCHEDULE_DATE"), QStringLiteral("A.APPOINTMENT_DATE")},
        {QStringLiteral("START_TIME"), QStringLiteral("A.START_TIME")},
        {QStringLiteral("DURATION"), QStringLiteral("A.DURATION")},
        {QStringLiteral("DESCRIPTION"),
         QStringLiteral("CASE WHEN A.STATUS = 'B' THEN A.DESCRIPTION ELSE COALESCE(%1, A.DESCRIPTION) END")
             .arg(clientName)},
        {QStringLiteral("RESOURCE_NAME"),
         QStringLiteral("TRIM(COALESCE(R.DESCRIPTION, '') || COALESCE(', ' || RR.DESCRIPTION, '') || "
                        "COALESCE(', ' || RE.DESCRIPTION, ''), ', ')")},
        {QStringLiteral("STATUS"), QStringLiteral("A.STATUS")},
        {QStringLiteral("COLOR"), QStringLiteral("COALESCE(A.COLOR, AC.COLOR)")},
        {QStringLiteral("FIRST_NAME"), contactCol("FIRST_NAME")},
        {QStringLiteral("LAST_NAME"), contactCol("LAST_NAME")},
        {QStringLiteral("SALUTATION"), contactCol("SALUTATION")},
        {QStringLiteral("HOME_PHONE"), contactCol("HOME_PHONE")},
        {QStringLiteral("WORK_PHONE"), contactCol("WORK_PHONE")},
        {QStringLiteral("FILE_NUMBER"), contactCol("FILE_NUMBER")},
        {QStringLiteral("LOCATION_ID"), QStringLiteral("A.LOCATION_ID")},
        {QStringLiteral("LOCATION"), QStringLiteral("L.COMPANY_NAME")},
        {QStringLiteral("NOTES"), QStringLiteral("A.NOTES")},
        {QStringLiteral("DELETED"), QStringLiteral("COALESCE(A.DELETED, 'N')")},
        {QStringLiteral("FEE_CODE"), ColumnOrNull(fee, QStringLiteral("F"), QStringLiteral("CODE"))},
        {QStringLiteral("LASTSTATUS_STAMP"), QStringLiteral("A.LASTSTATUS_STAMP")},
        {QStringLiteral("LASTSTATUS_USERNAME"), QStringLiteral("A.LASTSTATUS_USERNAME")},
        {QStringLiteral("DELETE_STAMP"), QStringLiteral("A.DELETE_STAMP")},
        {QStringLiteral("DELETE_BY"), QStringLiteral("U.NAME")},
        {QStringLiteral("COLOR_DESCRIPTION"), QStringLiteral("AC.DESCRIPTION")},
        {QStringLiteral("SHOW_ON_PENDING"), QStringLiteral("'Y'")},
        {QStringLiteral("WEB_BYCLIENT"), QStringLiteral("COALESCE(A.WEB_BYCLIENT, 'N')")},
        {QStringLiteral("INCIDENT"), QStringLiteral("I.DESCRIPTION")}};
}

// A search's conditions and their binds: the offices, dates, resource,
// client, incident, division, status, colour and the kinds of rows asked for.
struct TFinderFilter
{
    // Conditions that the search joins with AND; each has to hold on its own, so one containing OR
    // needs its own brackets.
    QStringList Where;
    // The values for the question marks in Where, matched purely by position.
    QVariantList Binds;
};

// Builds conditions and binds side by side. A condition and its values must be appended in the
// same step, because one bind too many or out of turn shifts all that follow. The conditions use
// the aliases of the joins in SearchAppointments and cannot stand in another query without them.
TFinderFilter FinderFilter(QSqlDatabase &db, const TCall &call, const QList<int> &locations)
{
    const auto param = [&](const char *AName) { return call.Param(QString::fromLatin1(AName)); };
    const QStringList incident = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT"));
    const QStringList resource = TKalmoraServer::TableColumns(db, QStringLiteral("RESOURCE"));
    TFinderFilter filter;
    QStringList &where = filter.Where;
    QVariantList &binds = filter.Binds;
    QStringList placeholders;
    // One question mark per office, so offices 1 and 4 give "IN (?,?)". An empty list would give
    // "IN ()", hence the always false "1 = 0" below, which takes no bind.
    for (int location : locations) {
        placeholders << QStringLiteral("?");
        binds << location;
    }
    where << (placeholders.isEmpty() ? QStringLiteral("1 = 0")
                                     : QStringLiteral("A.LOCATION_ID IN (%1)").arg(placeholders.join(QLatin1Char(','))));
    // Both bounds are inclusive, so the same date twice searches that single day. A date that is
    // missing or not valid leaves its side of the range open.
    const QDate start = ScheduleArgDate(param("StartDate"));
    const QDate end = ScheduleArgDate(param("EndDate"));
    if (start.isValid()) {
        where << QStringLiteral("A.APPOINTMENT_DATE >= ?");
        binds << IsoDateText(start);
    }
    if (end.isValid()) {
        where << QStringLiteral("A.APPOINTMENT_DATE <= ?");
        binds << IsoDateText(end);
    }
    // The resource may be booked as the main resource, the room or the equipment. The three
    // question marks are positional, so the same id is bound three times.
    if (const int r = VarToInt(param("ResourceID")); r > 0) {
        where << QStringLiteral("(A.RESOURCE_ID = ? OR A.ROOM_RESOURCEID = ? OR A.EQUIPMENT_RESOURCEID = ?)");
        binds << r << r << r;
    }
    // Kept outside the if because the incident branch below also depends on whether a client was
    // asked for.
    const int client = VarToInt(param("ClientID"));
    if (client > 0) {
        where << QStringLiteral("A.CLIENT_ID = ?");
        binds << client;
    }
    // A named incident is shown whether it is discharged or not, and so are all incidents of a
    // named client. Only a search with neither is narrowed to active incidents, and only where the
    // database has a discharge date to judge by.
    if (const int i = VarToInt(param("IncidentID")); i > 0) {
        where << QStringLiteral("A.INCIDENT_ID = ?");
        binds << i;
    } else if (client <= 0 && incident.contains(QLatin1String("DISCHARGE_DATE"))) {
        where << ScheduleActiveIncidentRows();
    }
    // Without a DIVISION_ID column nothing can belong to the division asked for. The replacement
    // condition still holds one question mark, so the bind below keeps its place: for division 4
    // it reads 4 = -1, which is false for each row.
    if (const int d = VarToInt(param("DivisionID")); d > 0) {
        where << (incident.contains(QLatin1String("DIVISION_ID")) ? QStringLiteral("I.DIVISION_ID = ?")
                                                                   : QStringLiteral("? = -1"));
        binds << d;
    }
    // An empty status or "0" sets no condition. StatusOption 1 turns the test round and finds
    // everything but that status; a row whose STATUS is NULL matches neither form, as SQL compares
    // NULL as unknown.
    const QString status = VarToStr(param("Status")).trimmed().toUpper();
    if (!status.isEmpty() && status != QLatin1String("0")) {
        where << (VarToInt(param("StatusOption")) == 1 ? QStringLiteral("A.STATUS <> ?")
                                                        : QStringLiteral("A.STATUS = ?"));
        binds << status;
    }
    // -1 asks for rows without a colour scheme, whether COLOR_ID is NULL or 0; a positive id asks
    // for that scheme; 0 and other negative values set no condition.
    if (const int color = VarToInt(param("ColorID")); color == -1) {
        where << QStringLiteral("COALESCE(A.COLOR_ID, 0) <= 0");
    } else if (color > 0) {
        where << QStringLiteral("A.COLOR_ID = ?");
        binds << color;
    }
    if (IsYes(param("NewAppointments")))
        // clients who were never seen: no attended visit
        where << QStringLiteral("A.CLIENT_ID > 0 AND NOT EXISTS (SELECT 1 FROM APPOINTMENT X WHERE X.CLIENT_ID = "
                                "A.CLIENT_ID AND X.STATUS IN (%1) AND COALESCE(X.DELETED, 'N') <> 'Y')")
                     .arg(KalmoraPaymentLedger::AttendedStatusList());
    if (!IsYes(param("IncludeDeletedAppointments")))
        where << QStringLiteral("COALESCE(A.DELETED, 'N') <> 'Y'");
    // RESOURCE is left joined, so a row whose resource is not found has a NULL flag here, reads as
    // 'N' and is kept.
    if (!IsYes(param("IncludeDeletedResources")) && resource.contains(QLatin1String("DELETED")))
        where << QStringLiteral("COALESCE(R.DELETED, 'N') <> 'Y'");
    if (IsYes(param("WebApptOnly")))
        where << QStringLiteral("COALESCE(A.WEB_BYCLIENT, 'N') = 'Y'");
    // Whoever asks, never whoever the request names: the grid holds what the printout holds.
    where << ScheduleOwnScheduleRows();
    // Belongs to the single question mark in ScheduleOwnScheduleRows, the last one in the
    // statement. A condition added after it must append its bind after this one too.
    binds << call.Session.UserID;
    return filter;
}

// Named parameters of the finder's search; date order ascending or not.
TSOAReply SearchAppointments(TKalmoraServer &server, TCall &call, bool ADescending)
{
    // UserID is among the accepted names, but the search does not read it: the user whose view
    // counts is taken from the session.
    const QStringList known{QStringLiteral("LocationID"),      QStringLiteral("ResourceID"),
                            QStringLiteral("ClientID"),        QStringLiteral("IncidentID"),
                            QStringLiteral("DivisionID"),      QStringLiteral("StatusOption"),
                            QStringLiteral("Status"),          QStringLiteral("ColorID"),
                            QStringLiteral("StartDate"),       QStringLiteral("EndDate"),
                            QStringLiteral("NewAppointments"), QStringLiteral("IncludeDeletedAppointments"),
                            QStringLiteral("IncludeDeletedResources"), QStringLiteral("UserID"),
                            QStringLiteral("WebApptOnly")};
    CheckParams(call, known);
    const auto param = [&](const char *AName) { return call.Param(QString::fromLatin1(AName)); };
    // Both directions use the field list of the ascending search, so their answers have the same
    // columns and differ in row order only.
    const QList<TSOAFieldInfo> fields = ScheduleDeclaredFields(Schedule, QStringLiteral("SEARCH_APPOINTMENT_ASC"));
    const QList<int> locations = SearchLocations(server, call, VarToInt(param("LocationID")));
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        const QHash<QString, QString> columns = FinderColumns(db);
        const QString select = DeclaredSelect(fields, columns, TDeclaredName::AsDeclared);
        const TFinderFilter filter = FinderFilter(db, call, locations);
        // The id settles ties between rows of the same date and start, so repeated searches list
        // them alike. DESC stands on all three keys because in SQL it applies to one key only;
        // this makes the descending list the exact reverse of the ascending one.
        const QString order = ADescending ? QStringLiteral("A.APPOINTMENT_DATE DESC, A.START_TIME DESC, A.ID DESC")
                                          : QStringLiteral("A.APPOINTMENT_DATE, A.START_TIME, A.ID");
        // Left joins keep rows that lack a client, room, fee or incident, as blockings do. RR and
        // RE skip an id equal to the main resource: with resource 5 and room 5 the name appears
        // once, not as "Room A, Room A". The three texts go into one arg call, which fills %1 to
        // %3 in a single pass and does not expand markers inside the inserted texts.
        stream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1 FROM APPOINTMENT A LEFT JOIN CONTACT C ON C.ID = A.CLIENT_ID LEFT JOIN LOCATIONS "
                           "L ON L.ID = A.LOCATION_ID LEFT JOIN RESOURCE R ON R.ID = A.RESOURCE_ID LEFT JOIN RESOURCE "
                           "RR ON RR.ID = A.ROOM_RESOURCEID AND RR.ID <> A.RESOURCE_ID LEFT JOIN RESOURCE RE ON RE.ID = "
                           "A.EQUIPMENT_RESOURCEID AND RE.ID <> A.RESOURCE_ID LEFT JOIN INCIDENT I ON I.ID = "
                           "A.INCIDENT_ID LEFT JOIN APPOINTMENT_COLOR AC ON AC.ID = A.COLOR_ID LEFT JOIN FEE F ON F.ID "
                           "= A.FEE_ID LEFT JOIN KALMORA_USERS U ON U.ID = A.DELETED_BY WHERE %2 ORDER BY %3")
                .arg(select, filter.Where.join(QStringLiteral(" AND ")), order),
            filter.Binds, fields, call.DefinitionsOnly());
    });
    TSOAReply r;
    r.ResultStream = stream;
    return r;
}

// Appointment or blocking id: the row comes back unless its time has been
// booked meanwhile (an error naming the busy resource) or its day is closed. Appointments answer
// the client's messaging id when done (0 without one), -1 when there is
// nothing to undelete; blockings 1 when done, 0 otherwise.
TSOAReply Undelete(TKalmoraServer &server, TCall &call, bool ABlocking)
{
    // The row is read first because its kind and office decide all that follows. An appointment's
    // id sent to UndeleteBlocking ends at the test below with 0, so the right to undelete one kind
    // cannot be used on the other.
    const TScheduleAppointment row = ScheduleReadAppointment(server, VarToInt(call.Arg(0)), true);
    if (row.ID <= 0 || row.Block() != ABlocking)
        return Value(ABlocking ? 0 : -1);
    // The right must be held at the office stored in the row, not one named by the caller.
    if (!server.HasRight(call.Session, {ABlocking ? UndeleteBlockRight : UndeleteRight}, 0x8000, row.Location))
        throw Exception(ABlocking ? QStringLiteral("Access denied: you may not undelete blockings of this office.")
                                  : QStringLiteral("Access denied: you may not undelete appointments of this office."));
    // The checks come before the update: an exception from either leaves the row deleted, and it
    // also skips the publishing further down.
    server.Run([&](QSqlDatabase &db) {
        if (ScheduleDayClosed(db, row.Location, row.Date, {row.Resource, row.Room, row.Equipment}))
            throw Exception(ScheduleDayClosedText());
        // A cancelled appointment comes back cancelled: it takes no time.
        if (!ScheduleStatusFreesSlot(row.Status))
            ScheduleCheckSlot(db, TScheduleSlot::Kept(row.ID, row.Date, row.Start, row.Duration,
                                                      {row.Resource, row.Room, row.Equipment}));
        // The deletion stamp and user are cleared along with the flag, so the finder shows no
        // leftovers of the deletion. Status, time and resources stay as they were.
        SQLExec(db, QStringLiteral("UPDATE APPOINTMENT SET DELETED = 'N', DELETE_STAMP = NULL, DELETED_BY = NULL WHERE "
                                   "ID = ?"),
                {row.ID});
    });
    // Sent once the update has gone through, for appointments and blockings alike, with the row's
    // own office.
    PublishScheduleUpdate(server, row.Location, call.Session);
    if (ABlocking)
        return Value(1);
    // Stays 0 when CONTACT has no WC_ID column, when the appointment has no client, or when the
    // client's WC_ID is NULL, which toInt reads as 0.
    int messaging = 0;
    server.Run([&](QSqlDatabase &db) {
        if (!TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT")).contains(QLatin1String("WC_ID")))
            return;
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT C.WC_ID FROM APPOINTMENT A JOIN CONTACT C ON C.ID = A.CLIENT_ID "
                                                 "WHERE A.ID = ?"),
                              {row.ID});
        if (q.next())
            messaging = q.value(0).toInt();
    });
    // A negative id is answered as 0 because -1 already tells the caller that there was nothing to
    // undelete.
    return Value(messaging > 0 ? messaging : 0);
}

void Register(TKalmoraServer &server)
{
    // Each pair of operations shares one function and differs in the flag its lambda passes. The
    // undelete rights are tied to the record's office here, and Undelete tests the same right
    // again on the row it has read.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Schedule, "SEARCH_APPOINTMENT_ASC", [](TKalmoraServer &s, TCall &c) { return SearchAppointments(s, c, false); },
         ReadRight({FinderModule})},
        {Schedule, "SEARCH_APPOINTMENT_DEC", [](TKalmoraServer &s, TCall &c) { return SearchAppointments(s, c, true); },
         ReadRight({FinderModule})},
        {Schedule, "UndeleteAppointment", [](TKalmoraServer &s, TCall &c) { return Undelete(s, c, false); },
         WriteRight({UndeleteRight}, KalmoraRightBits::Access).AtRecordsOffice()},
        {Schedule, "UndeleteBlocking", [](TKalmoraServer &s, TCall &c) { return Undelete(s, c, true); },
         WriteRight({UndeleteBlockRight}, KalmoraRightBits::Access).AtRecordsOffice()},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Schedule, QStringLiteral("UndeleteAppointment"),
                            KalmoraServerArguments::Declared({"Appointment=id!"}));
    server.DeclareArguments(Schedule, QStringLiteral("UndeleteBlocking"),
                            KalmoraServerArguments::Declared({"Blocking=id!"}));
}

// A deleted appointment and a deleted blocking of the coming week at the
// first office, in times the demo book leaves free.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        // No columns means that this database has no APPOINTMENT table, so there is nothing to
        // fill.
        if (TKalmoraServer::TableColumns(db, QStringLiteral("APPOINTMENT")).isEmpty())
            return;
        // One deleted row of whatever kind is enough to stop here, which keeps a repeated load
        // from adding the pair a second time.
        QSqlQuery any = SQLExec(db, QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE DELETED = 'Y'"));
        if (any.next() && any.value(0).toInt() > 0)
            return;
        // a client still in treatment, so that the finder's default search
        // (active incidents) shows the row
        const QString open = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT")).contains(QLatin1String("DISCHARGE_DATE"))
                                 ? QStringLiteral(" AND COALESCE(I.DISCHARGE_DATE, '') = ''")
                                 : QString();
        // The appointment with the lowest id that fits serves as the pattern: its office,
        // resource, client and incident are reused, so the new row refers to records that exist.
        // On an empty book nothing is inserted.
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT A.LOCATION_ID, A.RESOURCE_ID, A.CLIENT_ID, A.INCIDENT_ID FROM "
                                                 "APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID JOIN INCIDENT I ON "
                                                 "I.ID = A.INCIDENT_ID WHERE A.CLIENT_ID > 0 AND R.RESOURCE_TYPE = 'P'%1 "
                                                 "ORDER BY A.ID LIMIT 1")
                                      .arg(open));
        if (!q.next())
            return;
        const TServerRow row(q);
        const int location = row.Int(QStringLiteral("LOCATION_ID")), resource = row.Int(QStringLiteral("RESOURCE_ID"));
        const QDate today = QDate::currentDate();
        // Qt counts Monday as 1 and Sunday as 7, so on a Wednesday this goes back 1 - 3 = -2 days,
        // and on a Sunday 6 days to the Monday before.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        // Ten days after this week's Monday: for Monday the 4th that is Thursday the 14th. Seen
        // from today it lies 4 days ahead on a Sunday and 10 on a Monday, so never in the past.
        const QDate day = monday.addDays(7 + 3); // Thursday of the coming week
        // The two rows are committed together. The test for deleted rows above would otherwise
        // take a single stored row for a finished load and never add the other.
        db.transaction();
        // DESCRIPTION can be NULL because the finder shows the client's name for an appointment.
        // DELETED_BY is not set, so the finder's DELETE_BY comes out empty.
        SQLExec(db,
                QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, APPOINTMENT_DATE, "
                               "START_TIME, DURATION, STATUS, DESCRIPTION, DELETED, DELETE_STAMP) VALUES (?, ?, ?, ?, ?, "
                               "960, 30, 'P', NULL, 'Y', ?)"),
                {location, resource, row[QStringLiteral("CLIENT_ID")], row[QStringLiteral("INCIDENT_ID")], IsoDateText(day),
                 QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))});
        // Starts at 990, where the appointment above ends (960 + 30), so undeleting one does not
        // block the other. It has no incident, yet the default search shows it, as
        // ScheduleActiveIncidentRows lets rows without one through. The colour is stored in the
        // row itself, with no colour scheme.
        SQLExec(db,
                QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, APPOINTMENT_DATE, START_TIME, DURATION, "
                               "STATUS, DESCRIPTION, COLOR, DELETED, DELETE_STAMP) VALUES (?, ?, ?, 990, 30, 'B', "
                               "'Team huddle', ?, 'Y', ?)"),
                {location, resource, IsoDateText(day), 0x808080,
                 QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))});
        CommitTransaction(db);
    });
}

const TKalmoraServerAreaRegistrar Registrar({"ScheduleSearch", nullptr, Register, LoadDemo});

} // namespace KalmoraServerScheduleSearchArea

// Limits users marked VIEW_SELF_SCHEDULES to their own provider's rows. For such a user with
// provider 7, a resource of provider 7 stays, while one of provider 9 or of none (read as 0) drops
// out. Without the mark, or without a provider of their own, the subquery finds nothing and the
// condition holds for every row. The calling query must join RESOURCE as R and bind one user id at
// this position.
QString ScheduleOwnScheduleRows()
{
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM KALMORA_USERS VU WHERE VU.ID = ? AND VU.VIEW_SELF_SCHEDULES = 'Y' "
                          "AND COALESCE(VU.PROVIDER_ID, 0) > 0 AND COALESCE(R.PROVIDER_ID, 0) <> VU.PROVIDER_ID)");
}

// True for rows with no incident, with an incident that no longer exists, or with one whose
// discharge date is NULL or empty. It takes no binds but needs the aliases A and I, with INCIDENT
// left joined, or the first two cases could not occur. The DISCHARGE_DATE column must exist, which
// FinderFilter checks before using this.
QString ScheduleActiveIncidentRows()
{
    return QStringLiteral("(A.INCIDENT_ID IS NULL OR I.ID IS NULL OR COALESCE(I.DISCHARGE_DATE, '') = '')");
}
