// The waiting list on the development server: the list of an office (or of
// every office the user may open it at) in its waiting order, the name
// search, the order change of two entries, the entry types, and the waiting
// list report that matches the entries' preferred days and times against the
// chosen weekdays and time of day. The entries and their preferred times
// are saved by the generic apply of the entry screen's datasets; an entry
// booked from the waiting list is marked SCHEDULED by the booking itself.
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

#include <QDate>
#include <QSqlQuery>

namespace KalmoraServerWaitingListArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::ColumnOrNull;
using KalmoraServerAreaHelpers::NameValueLines;
using KalmoraServerAreaHelpers::Value;

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Report = QLatin1String(KalmoraServiceNames::Report);

constexpr int ListModule = KalmoraScreens::WaitingList;
constexpr int EntryModule = KalmoraScreens::WaitingListEntry;
constexpr int ReportModule = KalmoraScreens::WaitingListReport;

// The client's name as the lists show it: the display name, else "Last, First".
QString ClientName(const QStringList &AContact)
{
    const QString built = AContact.contains(QLatin1String("LAST_NAME"))
                              ? QStringLiteral("TRIM(COALESCE(C.LAST_NAME, '') || ', ' || COALESCE(C.FIRST_NAME, ''), ', ')")
                              : QStringLiteral("NULL");
    return QStringLiteral("COALESCE(NULLIF(C.DISPLAY_NAME, ''), %1)").arg(built);
}

// The offices a location argument stands for: the one given, or for 0 and
// below every office where the caller holds the module's access.
QList<int> Offices(TKalmoraServer &server, const TCall &call, int ALocation, int AModule)
{
    QList<int> offices;
    if (ALocation > 0)
        return {ALocation};
    QList<int> all;
    server.Run([&](QSqlDatabase &db) {
        all << KalmoraServerRows::SQLIntColumn(
            db, QStringLiteral("SELECT ID FROM LOCATIONS WHERE COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID"));
    });
    for (int id : all)
        if (server.HasRight(call.Session, {AModule}, 0x8000, id))
            offices << id;
    return offices;
}

QString InList(const QList<int> &AIDs)
{
    QStringList parts;
    for (int id : AIDs)
        parts << QString::number(id);
    return parts.isEmpty() ? QStringLiteral("(NULL)") : QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

bool YesFlag(const QVariant &AValue)
{
    const QString v = VarToStr(AValue).trimmed().toUpper();
    return v == QLatin1String("Y") || v == QLatin1String("TRUE") || v == QLatin1String("1");
}

// Parameters ActiveList (Y: entries not booked yet), LocationID (0: all the
// user's offices), UserID: the entries in their waiting order.
TSOAReply WaitingListRows(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ActiveList"), QStringLiteral("LocationID"), QStringLiteral("UserID")});
    const bool active = YesFlag(call.Param(QStringLiteral("ActiveList")));
    const QList<int> offices = Offices(server, call, VarToInt(call.Param(QStringLiteral("LocationID"))), ListModule);
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const QStringList contact = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT"));
        const QStringList incident = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT"));
        const bool divisions = !TKalmoraServer::TableColumns(db, QStringLiteral("DIVISION")).isEmpty();
        const bool providers = TKalmoraServer::TableColumns(db, QStringLiteral("PROVIDER")).contains(
                                   QLatin1String("PROVIDERTYPE_ID")) &&
                               !TKalmoraServer::TableColumns(db, QStringLiteral("PROVIDER_TYPE")).isEmpty();
        const QString division = divisions && incident.contains(QLatin1String("DIVISION_ID"))
                                     ? QStringLiteral("(SELECT D.DESCRIPTION FROM DIVISION D WHERE D.ID = I.DIVISION_ID)")
                                     : QStringLiteral("NULL");
        const QString providerType =
            providers ? QStringLiteral("(SELECT T.DESCRIPTION FROM PROVIDER R JOIN PROVIDER_TYPE T ON T.ID = "
                                       "R.PROVIDERTYPE_ID WHERE R.ID = W.PROVIDER_ID)")
                      : QStringLiteral("NULL");
        // A provider who sees only her own provider type in the waiting list
        // keeps the entries for providers of that type and those for anyone.
        QString ownType;
        QVariantList binds;
        if (providers && TKalmoraServer::TableColumns(db, QStringLiteral("PROVIDER"))
                             .contains(QLatin1String("WAITINGLIST_OWN_PROVIDERTYPE"))) {
            QSqlQuery own = SQLExec(db,
                                    QStringLiteral("SELECT R.PROVIDERTYPE_ID FROM KALMORA_USERS U JOIN PROVIDER R ON R.ID = "
                                                   "U.PROVIDER_ID WHERE U.ID = ? AND COALESCE(R.WAITINGLIST_OWN_PROVIDERTYPE, "
                                                   "'N') = 'Y'"),
                                    {call.Session.UserID});
            if (own.next()) {
                ownType = QStringLiteral(" AND (COALESCE(W.PROVIDER_ID, 0) <= 0 OR (SELECT WP.PROVIDERTYPE_ID FROM "
                                         "PROVIDER WP WHERE WP.ID = W.PROVIDER_ID) IS ?)");
                binds << own.value(0);
            }
        }
        const QString sql =
            QStringLiteral(
                "SELECT W.ID, COALESCE(W.ORDINAL, W.ID), W.INCIDENT_ID, W.CLIENT_ID, W.REQUEST_DATE, W.EXPIRY_DATE, "
                "W.DURATION, W.PROVIDER_ID, W.SERVICELOCATION_ID, W.WAITINGLISTTYPE_ID, W.COMMENTS, "
                "COALESCE(W.SCHEDULED, 'N'), W.USER_ID, %1, %2, P.DISPLAY_NAME, %3, %4, U.NAME, "
                "(SELECT T.DESCRIPTION FROM WAITINGLIST_TYPE T WHERE T.ID = W.WAITINGLISTTYPE_ID), %5, %6 "
                "FROM WAITING_LIST W LEFT JOIN CONTACT C ON C.ID = W.CLIENT_ID LEFT JOIN CONTACT P ON P.ID = "
                "W.PROVIDER_ID LEFT JOIN INCIDENT I ON I.ID = W.INCIDENT_ID LEFT JOIN KALMORA_USERS U ON U.ID = "
                "W.USER_ID WHERE COALESCE(W.DELETED, 'N') <> 'Y' AND W.SERVICELOCATION_ID IN %7%8%9 "
                "ORDER BY COALESCE(W.ORDINAL, W.ID), W.ID")
                .arg(ColumnOrNull(incident, QStringLiteral("I"), "DISCHARGE_DATE"), ClientName(contact), division,
                     ColumnOrNull(contact, QStringLiteral("C"), "HOME_PHONE"), providerType, ColumnOrNull(contact, QStringLiteral("C"), "WC_ID"),
                     InList(offices),
                     active ? QStringLiteral(" AND COALESCE(W.SCHEDULED, 'N') <> 'Y'") : QString(), ownType);
        reply.ResultStream = server.QueryStream(db, sql, binds, CatalogueFunctionFields(Schedule, QStringLiteral("WAITING_LIST")),
                                                call.DefinitionsOnly());
    });
    return reply;
}

// Arguments: active only ("Y"/"N"), location (0: all the user's), the name
// typed. The IDs of the entries whose client's last, first or display name
// starts with the text, one per line, in the list's order.
TSOAReply SearchWaitingListClient(TKalmoraServer &server, TCall &call)
{
    const bool active = YesFlag(call.Arg(0));
    const QList<int> offices = Offices(server, call, VarToInt(call.Arg(1)), ListModule);
    const QString text = VarToStr(call.Arg(2)).trimmed();
    if (text.isEmpty())
        return Value(QString());
    QStringList ids;
    server.Run([&](QSqlDatabase &db) {
        const QStringList contact = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT"));
        QStringList match{ClientName(contact) + QStringLiteral(" LIKE ? ESCAPE '\\'")};
        for (const char *column : {"LAST_NAME", "FIRST_NAME"})
            if (contact.contains(QLatin1String(column)))
                match << QStringLiteral("C.%1 LIKE ? ESCAPE '\\'").arg(QLatin1String(column));
        const QString pattern = LikeLiteral(text) + QLatin1Char('%');
        QVariantList binds;
        for (qsizetype i = 0; i < match.size(); ++i)
            binds << pattern;
        QSqlQuery q = SQLExec(
            db,
            QStringLiteral("SELECT W.ID FROM WAITING_LIST W JOIN CONTACT C ON C.ID = W.CLIENT_ID WHERE "
                           "COALESCE(W.DELETED, 'N') <> 'Y' AND W.SERVICELOCATION_ID IN %1%2 AND (%3) ORDER BY "
                           "COALESCE(W.ORDINAL, W.ID), W.ID")
                .arg(InList(offices), active ? QStringLiteral(" AND COALESCE(W.SCHEDULED, 'N') <> 'Y'") : QString(),
                     match.join(QStringLiteral(" OR "))),
            binds);
        while (q.next())
            ids << q.value(0).toString();
    });
    return Value(ids.join(QStringLiteral("\r\n")));
}

// Arguments: the entry moved and its neighbour. The two exchange their
// places in the order; 1 when done, 0 when either is unknown or they lie at
// different offices.
TSOAReply ChangeWaitingListOrder(TKalmoraServer &server, TCall &call)
{
    const int moved = VarToInt(call.Arg(0)), other = VarToInt(call.Arg(1));
    int location = 0, otherLocation = -1;
    server.Run([&](QSqlDatabase &db) {
        location = SQLScalar(db, QStringLiteral("SELECT SERVICELOCATION_ID FROM WAITING_LIST WHERE ID = ?"), {moved}).toInt();
        otherLocation =
            SQLScalar(db, QStringLiteral("SELECT SERVICELOCATION_ID FROM WAITING_LIST WHERE ID = ?"), {other}).toInt();
    });
    if (moved == other || location <= 0 || location != otherLocation)
        return Value(0);
    if (!server.HasRight(call.Session, {EntryModule}, 2, location))
        throw Exception(QStringLiteral("Access denied: you may not change the waiting list of this office."));
    RunInTransaction(server, [&](QSqlDatabase &db) {
        const QVariant a =
            SQLScalar(db, QStringLiteral("SELECT COALESCE(ORDINAL, ID) FROM WAITING_LIST WHERE ID = ?"), {moved});
        const QVariant b =
            SQLScalar(db, QStringLiteral("SELECT COALESCE(ORDINAL, ID) FROM WAITING_LIST WHERE ID = ?"), {other});
        SQLExec(db, QStringLiteral("UPDATE WAITING_LIST SET ORDINAL = ? WHERE ID = ?"), {b, moved});
        SQLExec(db, QStringLiteral("UPDATE WAITING_LIST SET ORDINAL = ? WHERE ID = ?"), {a, other});
    });
    return Value(1);
}

// Whether a preferred time (-1 or none: any day; no start or end: open)
// fits the weekday set and the minute of the day (-1: any time).
bool PreferredTimeFits(const QVariant &ADay, const QVariant &AStart, const QVariant &AEnd, int ADays, int ATime)
{
    const int day = ADay.isNull() ? -1 : ADay.toInt();
    if (day >= 1 && !(KalmoraServerAreaHelpers::WeekdayBit(day) & ADays))
        return false;
    if (day < 1 && ADays <= 0)
        return false;
    if (ATime < 0)
        return true;
    const int start = AStart.isNull() ? 0 : AStart.toInt();
    const int end = AEnd.isNull() || AEnd.toInt() <= 0 ? 1440 : AEnd.toInt();
    return ATime >= start && ATime < end;
}

// What the waiting-list report asks for.
struct TWaitingListFilter
{
    int Days = 0, Range = 0, Type = 0, Time = -1, Provider = 0;
    bool ExcludeDischarged = false;
    QList<int> Offices;
};

// The conditions on the entries W (and their incident I) the filter keeps.
QString WaitingListWhere(const TWaitingListFilter &AFilter, const QStringList &AIncidentColumns, QVariantList &ABinds)
{
    const QString today = IsoDateText(QDate::currentDate());
    QStringList where{QStringLiteral("COALESCE(W.DELETED, 'N') <> 'Y'"),
                      QStringLiteral("W.SERVICELOCATION_ID IN ") + InList(AFilter.Offices)};
    if (AFilter.Range == 1) {
        where << QStringLiteral("(W.EXPIRY_DATE IS NULL OR W.EXPIRY_DATE >= ?)");
        ABinds << today;
    } else if (AFilter.Range == 2) {
        where << QStringLiteral("W.EXPIRY_DATE < ?");
        ABinds << today;
    }
    if (AFilter.Type > 0) {
        where << QStringLiteral("W.WAITINGLISTTYPE_ID = ?");
        ABinds << AFilter.Type;
    }
    if (AFilter.Provider > 0) {
        where << QStringLiteral("W.PROVIDER_ID = ?");
        ABinds << AFilter.Provider;
    }
    if (AFilter.ExcludeDischarged && AIncidentColumns.contains(QLatin1String("DISCHARGE_DATE")))
        where << QStringLiteral("I.DISCHARGE_DATE IS NULL");
    return where.join(QStringLiteral(" AND "));
}

// The client's first, next and last visits that were not cancelled (NULL
// each when appointments name no client).
QStringList VisitColumns(const QStringList &AAppointmentColumns)
{
    if (!AAppointmentColumns.contains(QLatin1String("CLIENT_ID")))
        return {QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL")};
    const QString today = IsoDateText(QDate::currentDate());
    QString visits = QStringLiteral("FROM APPOINTMENT A WHERE A.CLIENT_ID = W.CLIENT_ID");
    if (AAppointmentColumns.contains(QLatin1String("STATUS")))
        visits += QStringLiteral(" AND COALESCE(A.STATUS, '') NOT IN ('C', 'X', 'B')");
    if (AAppointmentColumns.contains(QLatin1String("DELETED")))
        visits += QStringLiteral(" AND COALESCE(A.DELETED, 'N') <> 'Y'");
    return {QStringLiteral("(SELECT MIN(A.APPOINTMENT_DATE) ") + visits + QLatin1Char(')'),
            QStringLiteral("(SELECT MIN(A.APPOINTMENT_DATE) ") + visits +
                QStringLiteral(" AND A.APPOINTMENT_DATE >= '%1')").arg(today),
            QStringLiteral("(SELECT MAX(A.APPOINTMENT_DATE) ") + visits +
                QStringLiteral(" AND A.APPOINTMENT_DATE < '%1')").arg(today)};
}

// The entries the filter keeps, in waiting order, one column per value the
// report shows of an entry.
QSqlQuery WaitingEntries(QSqlDatabase &db, const TWaitingListFilter &AFilter)
{
    const QStringList contact = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT"));
    const QStringList incident = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT"));
    const bool divisions = !TKalmoraServer::TableColumns(db, QStringLiteral("DIVISION")).isEmpty() &&
                           incident.contains(QLatin1String("DIVISION_ID"));
    const QStringList visits = VisitColumns(TKalmoraServer::TableColumns(db, QStringLiteral("APPOINTMENT")));
    QVariantList binds;
    const QString where = WaitingListWhere(AFilter, incident, binds);
    return SQLExec(
        db,
        QStringLiteral(
            "SELECT W.ID, %1 AS CLIENT_NAME, %2 AS HOME_PHONE, %3 AS WORK_PHONE, %4 AS HOME_EMAIL, %5 AS "
            "WORK_EMAIL, I.DESCRIPTION AS INCIDENT, %6 AS DIVISION, W.REQUEST_DATE, W.EXPIRY_DATE, "
            "L.COMPANY_NAME AS LOCATION, P.DISPLAY_NAME AS PROVIDER, (SELECT T.DESCRIPTION FROM "
            "WAITINGLIST_TYPE T WHERE T.ID = W.WAITINGLISTTYPE_ID) AS WAITING_TYPE, W.DURATION, "
            "COALESCE(W.SCHEDULED, 'N') AS SCHEDULED, W.COMMENTS, %7 AS FIRST_VISIT, %8 AS NEXT_VISIT, %9 AS "
            "LAST_VISIT FROM WAITING_LIST W LEFT JOIN CONTACT C ON C.ID = W.CLIENT_ID LEFT JOIN CONTACT P ON "
            "P.ID = W.PROVIDER_ID LEFT JOIN INCIDENT I ON I.ID = W.INCIDENT_ID LEFT JOIN LOCATIONS L ON L.ID = "
            "W.SERVICELOCATION_ID WHERE %10 ORDER BY COALESCE(W.ORDINAL, W.ID), W.ID")
            .arg(ClientName(contact), ColumnOrNull(contact, QStringLiteral("C"), "HOME_PHONE"),
                 ColumnOrNull(contact, QStringLiteral("C"), "WORK_PHONE"),
                 ColumnOrNull(contact, QStringLiteral("C"), "HOME_EMAIL"),
                 ColumnOrNull(contact, QStringLiteral("C"), "WORK_EMAIL"),
                 divisions ? QStringLiteral("(SELECT D.DESCRIPTION FROM DIVISION D WHERE D.ID = I.DIVISION_ID)")
                           : QStringLiteral("NULL"),
                 visits[0], visits[1], visits[2])
            .arg(where),
        binds);
}

// An entry's preferred times as (week day, start, end); one of Nulls when
// it has none, as it waits for any time.
QList<QVariantList> PreferredTimes(QSqlDatabase &db, const QVariant &AEntryID)
{
    QList<QVariantList> times;
    QSqlQuery t = SQLExec(db,
                          QStringLiteral("SELECT DAY_OF_WEEK, START_TIME, END_TIME FROM WAITINGLIST_SCHEDULE WHERE "
                                         "WAITINGLIST_ID = ? AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY "
                                         "COALESCE(DAY_OF_WEEK, 0), START_TIME, ID"),
                          {AEntryID});
    const TServerRow preferred(t);
    while (t.next())
        times << QVariantList{preferred[QStringLiteral("DAY_OF_WEEK")], preferred[QStringLiteral("START_TIME")],
                              preferred[QStringLiteral("END_TIME")]};
    if (times.isEmpty())
        times << QVariantList{QVariant(), QVariant(), QVariant()};
    return times;
}

// The report's rows: one per entry and preferred time that fits the
// weekdays and time of day (an entry without preferred times waits for any),
// with the client's first, next and last appointments.
TSOAReply WaitingListReport(TKalmoraServer &server, TCall &call)
{
    KalmoraServerAreaHelpers::DeclareParams(call, {QStringLiteral("DayOfWeeks"), QStringLiteral("ExcludeDischargedPatients"),
                       QStringLiteral("ClientRange"), QStringLiteral("WaitingListTypeID"), QStringLiteral("TimeOfDay"),
                       QStringLiteral("ProviderID"), QStringLiteral("LocationID"), QStringLiteral("ActionID"),
                       QStringLiteral("UserID")});
    TWaitingListFilter filter;
    filter.Days = VarToInt(call.Param(QStringLiteral("DayOfWeeks")));
    filter.ExcludeDischarged = YesFlag(call.Param(QStringLiteral("ExcludeDischargedPatients")));
    filter.Range = VarToInt(call.Param(QStringLiteral("ClientRange")));
    filter.Type = VarToInt(call.Param(QStringLiteral("WaitingListTypeID")));
    filter.Time = call.Param(QStringLiteral("TimeOfDay")).isNull() ? -1 : VarToInt(call.Param(QStringLiteral("TimeOfDay")));
    filter.Provider = VarToInt(call.Param(QStringLiteral("ProviderID")));
    filter.Offices = Offices(server, call, VarToInt(call.Param(QStringLiteral("LocationID"))), ReportModule);
    const QList<TSOAFieldInfo> fields = CatalogueFunctionFields(Report, QStringLiteral("WaitingList"));
    TSOADataStreamWriter w(fields);
    if (!call.DefinitionsOnly())
        server.Run([&](QSqlDatabase &db) {
            QSqlQuery q = WaitingEntries(db, filter);
            const TServerRow row(q);
            const auto value = [&row](const char *AName) { return row[QLatin1String(AName)]; };
            while (q.next()) {
                const QString comments = row.Str(QStringLiteral("COMMENTS"));
                for (const QVariantList &p : PreferredTimes(db, value("ID"))) {
                    if (!PreferredTimeFits(p[0], p[1], p[2], filter.Days, filter.Time))
                        continue;
                    w.AddRow({value("ID"), value("CLIENT_NAME"), value("HOME_PHONE"), value("WORK_PHONE"),
                              value("HOME_EMAIL"), value("WORK_EMAIL"), value("INCIDENT"), value("DIVISION"),
                              value("REQUEST_DATE"), value("EXPIRY_DATE"), value("LOCATION"), value("PROVIDER"), p[0],
                              p[1], p[2], value("WAITING_TYPE"), value("DURATION"), !row.Flag(QStringLiteral("SCHEDULED")),
                              !comments.trimmed().isEmpty(), comments, value("FIRST_VISIT"), value("NEXT_VISIT"),
                              value("LAST_VISIT")});
                }
            }
        });
    TSOAReply reply;
    reply.ResultStream = w.Finish();
    return reply;
}

// Changing the order writes the two entries it is sent: the edit right is
// held at their office (the handler asks it there), wherever the user
// signed in, and so is a screen action's.
TKalmoraAccess OrderChange()
{
    TKalmoraAccess access = WriteRight({EntryModule}, KalmoraRightBits::Edit).AtRecordsOffice();
    access.Rows = [](const TSOARequest &ARequest) {
        return TKalmoraNamedRows{QStringLiteral("WAITING_LIST"), {ARequest.Args.value(0), ARequest.Args.value(1)}};
    };
    return access;
}

void CreateSchema(TKalmoraServer &server)
{
    // The waiting order; rows saved without one wait behind by their ID.
    server.EnsureColumn(QStringLiteral("WAITING_LIST"), QStringLiteral("ORDINAL"), QStringLiteral("INTEGER"));
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Schedule, "WAITING_LIST", WaitingListRows, ReadRight({ListModule, EntryModule})},
        {Schedule, "SearchWaitingListClient", SearchWaitingListClient, ReadRight({ListModule, EntryModule})},
        {Schedule, "ChangeWaitingListOrder", ChangeWaitingListOrder, OrderChange()},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "WaitingListTypes", [](TKalmoraServer &s, TCall &) {
            return Value(NameValueLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM WAITINGLIST_TYPE WHERE "
                                                          "COALESCE(DELETED, 'N') <> 'Y' ORDER BY DESCRIPTION")));
        }, SessionRead("a code list the screens pick from")},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Report, "WaitingList", WaitingListReport, ReportRight({ReportModule})},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Schedule, QStringLiteral("ChangeWaitingListOrder"),
                            KalmoraServerArguments::Declared({"Moved=id", "Other=id"}));
}

// Entries at two offices: the booking demo's two at the first office get
// their order and preferred times, and the second office gets one that
// expired and one of a discharged client.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        const int main = SQLScalar(db, QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
        if (main <= 0)
            return;
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM WAITINGLIST_SCHEDULE")).toInt() > 0)
            return; // already there
        InTransaction(db, [&] {
            const int second =
                SQLScalar(db, QStringLiteral("SELECT COALESCE(MIN(ID), ?) FROM LOCATIONS WHERE ID > ?"), {main, main})
                    .toInt();
            const int admin = SQLScalar(db, QStringLiteral("SELECT MIN(ID) FROM KALMORA_USERS")).toInt();
            const QVariant type = SQLScalar(db, QStringLiteral("SELECT MIN(ID) FROM WAITINGLIST_TYPE"));
            const QDate today = QDate::currentDate();
            // One client still in care whose wait ran out, and one already
            // discharged (the demo's own discharge, not one made here).
            const auto pick = [&db](bool ADischarged) {
                QSqlQuery q = SQLExec(
                    db, QStringLiteral("SELECT I.CLIENT_ID, MAX(I.ID) AS INCIDENT_ID FROM INCIDENT I JOIN CONTACT C ON C.ID = "
                                       "I.CLIENT_ID WHERE C.CONTACT_TYPE = 'PT' AND I.DISCHARGE_DATE IS %1 NULL AND "
                                       "NOT EXISTS (SELECT 1 FROM WAITING_LIST W WHERE W.CLIENT_ID = I.CLIENT_ID) "
                                       "GROUP BY I.CLIENT_ID ORDER BY I.CLIENT_ID DESC LIMIT 1")
                            .arg(ADischarged ? QStringLiteral("NOT") : QString()));
                const TServerRow row(q);
                return q.next() ? qMakePair(row[QStringLiteral("CLIENT_ID")], row[QStringLiteral("INCIDENT_ID")])
                                : qMakePair(QVariant(), QVariant());
            };
            for (const bool expired : {true, false}) {
                const auto client = pick(!expired);
                if (client.first.isNull())
                    continue;
                SQLExec(db,
                        QStringLiteral("INSERT INTO WAITING_LIST (CLIENT_ID, INCIDENT_ID, REQUEST_DATE, EXPIRY_DATE, "
                                       "SERVICELOCATION_ID, DURATION, COMMENTS, SCHEDULED, USER_ID, WAITINGLISTTYPE_ID) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, 'N', ?, ?)"),
                        {client.first, client.second, IsoDateText(today.addDays(expired ? -40 : -3)),
                         expired ? QVariant(IsoDateText(today.addDays(-5))) : QVariant(IsoDateText(today.addDays(30))), second,
                         expired ? 45 : 30,
                         expired ? QStringLiteral("Asked for mornings; no word since.")
                                 : QStringLiteral("Discharged, wants a check-up."),
                         admin > 0 ? QVariant(admin) : QVariant(), type});
            }
            SQLExec(db, QStringLiteral("UPDATE WAITING_LIST SET ORDINAL = ID WHERE ORDINAL IS NULL"));
            SQLExec(db, QStringLiteral("UPDATE WAITING_LIST SET USER_ID = ? WHERE USER_ID IS NULL"),
                    {admin > 0 ? QVariant(admin) : QVariant()});
            // Preferred times: weekday afternoons for the first, Tuesday and
            // Thursday mornings for the others, any time for the rest.
            QSqlQuery entries = SQLExec(db, QStringLiteral("SELECT ID FROM WAITING_LIST ORDER BY ORDINAL"));
            int n = 0;
            while (entries.next()) {
                const QVariant id = entries.value(0);
                if (n == 0) {
                    for (int day = 1; day <= 5; ++day)
                        SQLExec(db, QStringLiteral("INSERT INTO WAITINGLIST_SCHEDULE (WAITINGLIST_ID, DAY_OF_WEEK, "
                                                   "START_TIME, END_TIME, PREFERRED_TYPE) VALUES (?, ?, 780, 1020, 'I')"),
                                {id, day});
                } else {
                    SQLExec(db, QStringLiteral("INSERT INTO WAITINGLIST_SCHEDULE (WAITINGLIST_ID, DAY_OF_WEEK, "
                                               "START_TIME, END_TIME, PREFERRED_TYPE) VALUES (?, 2, 480, 720, 'I'), (?, "
                                               "4, 480, 720, 'G')"),
                            {id, id});
                }
                ++n;
            }
        });
    });
}

const TKalmoraServerAreaRegistrar Registrar({"WaitingList", CreateSchema, Register, LoadDemo});

} // namespace KalmoraServerWaitingListArea
