// Timesheets on the development server: one header per provider and day
// (its hours, block length and state: open, "F" finalized, "P" posted) and
// its time blocks, built from the provider's appointments of the day the
// first time the day is opened. Finalized timesheets become charge rows for
// the posting; an entry is charged once a committed charge of its batch
// took it, and a timesheet is posted once every entry is charged, so an
// entry the posting skipped is offered again. Hours move and blocks are
// inserted only where no entry is lost.
#include "Schedule/KalmoraServer.Schedule.h"

#include "DateUtils.h"
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Records/KalmoraServer.Clients.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

namespace KalmoraServerTimesheetsArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::EnsureTable;
using KalmoraServerAreaHelpers::ParamOrArg;
using KalmoraServerAreaHelpers::RequireAccessRight;
using KalmoraServerAreaHelpers::Value;
using KalmoraServerAreaHelpers::FieldRows;

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
constexpr int EditorRight = KalmoraScreens::Timesheets;
constexpr int FinalizeRight = KalmoraActionRights::FinalizeTimesheets;
constexpr int ChangeFinalizedRight = KalmoraActionRights::ChangeFinalizedTimesheets;
constexpr int PostRight = KalmoraActionRights::PostTimesheet;
constexpr int DefaultInterval = 15;
constexpr int MinutesOfADay = 24 * 60;

// The statuses a block can take, caption=code, as the editor offers them.
const char *const States = "OCCURRED=O\r\nCOVERAGE=C\r\nCLIENT CANC=X\r\nTHER CANC=Z\r\nREBOOK=R\r\nOCC SHORT=E\r\n"
                           "NOT OCCURRED=N\r\nCLIENT LATE=L\r\nTHER LATE=W\r\nNO SHOW=S\r\nHOLIDAY=H\r\n"
                           "UNSCHEDULED TIME=U";

// The provider's first resource, where his hours and appointments are kept.
struct TProviderResource
{
    int ID = 0;
    int LocationID = 0;
};

TProviderResource ResourceOf(QSqlDatabase &db, int AProviderID)
{
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT ID, LOCATION_ID FROM RESOURCE WHERE PROVIDER_ID = ? AND "
                                         "COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID LIMIT 1"),
                          {AProviderID});
    TProviderResource r;
    if (q.next()) {
        r.ID = q.value(0).toInt();
        r.LocationID = q.value(1).toInt();
    }
    return r;
}

QString PostedRefusal()
{
    return QStringLiteral("The timesheet has been posted: it can no longer be changed.");
}

int HeaderOf(QSqlDatabase &db, int AProviderID, const QDate &ADay)
{
    return SQLScalar(db,
                     QStringLiteral("SELECT ID FROM TIMESHEET_HEADER WHERE PROVIDER_ID = ? AND TIMESHEET_DATE = ?"),
                     {AProviderID, IsoDateText(ADay)})
        .toInt();
}

// A day without hours falls back to an office day, so a timesheet can
// always be kept.
void DayHours(QSqlDatabase &db, int AResourceID, const QDate &ADay, int &AStart, int &AStop)
{
    AStart = 480;
    AStop = 1020;
    int start = 0, stop = 0;
    if (AResourceID > 0 && ScheduleResourceHours(db, AResourceID, ADay, start, stop) && stop > start) {
        AStart = start;
        AStop = stop;
    }
}

// The blocks of a new timesheet: one per interval; a block inside an
// appointment of the provider (in any book of his) carries it, its client
// and what it was booked with, and ends with it. A visit cancelled or to be
// rebooked left its time free: it fills no block.
void BuildBlocks(QSqlDatabase &db, int AHeaderID, int AProviderID, const QDate &ADay, int AStart, int AStop,
                 int AInterval)
{
    for (int t = AStart; t < AStop; t += AInterval) {
        QSqlQuery a = SQLExec(
            db,
            QStringLiteral("SELECT A.ID, A.START_TIME + A.DURATION AS END_TIME, A.FEE_ID, A.INCIDENT_ID, "
                           "F.DESCRIPTION AS FEE_DESCRIPTION, COALESCE(C.DISPLAY_NAME, TRIM(COALESCE(C.LAST_NAME, '') "
                           "|| ', ' || COALESCE(C.FIRST_NAME, ''))) AS CLIENT_NAME FROM APPOINTMENT A LEFT JOIN "
                           "CONTACT C ON C.ID = A.CLIENT_ID LEFT JOIN FEE F ON F.ID = A.FEE_ID WHERE A.RESOURCE_ID IN "
                           "(SELECT ID FROM RESOURCE WHERE PROVIDER_ID = ? AND COALESCE(DELETED, 'N') <> 'Y') "
                           "AND A.APPOINTMENT_DATE = ? AND A.CLIENT_ID IS NOT NULL AND COALESCE(A.DELETED, 'N') <> "
                           "'Y' AND COALESCE(A.STATUS, '') NOT IN %1 AND A.START_TIME <= ? AND A.START_TIME + "
                           "A.DURATION > ? ORDER BY A.START_TIME, A.ID LIMIT 1")
                .arg(ScheduleFreeingStatusesSql()),
            {AProviderID, IsoDateText(ADay), t, t});
        const TServerRow row(a);
        const bool booked = a.next();
        SQLExec(db,
                QStringLiteral("INSERT INTO TIME_SHEET (TIMESHEET_HEADERID, START_TIME, END_TIME, APPOINTMENT_ID, "
                               "FEE_ID, INCIDENT_ID, ORIGINAL_FEEID, ORIGINAL_INCIDENTID, DESCRIPTION, "
                               "APPOINTMENT_CLIENTNAME, GROUP_INDEX) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                {AHeaderID, t, booked ? row["END_TIME"] : QVariant(std::min(t + AInterval, AStop)),
                 booked ? row["ID"] : QVariant(), booked ? row["FEE_ID"] : QVariant(),
                 booked ? row["INCIDENT_ID"] : QVariant(), booked ? row["FEE_ID"] : QVariant(),
                 booked ? row["INCIDENT_ID"] : QVariant(), booked ? row["FEE_DESCRIPTION"] : QVariant(),
                 booked ? row["CLIENT_NAME"] : QVariant()});
    }
}

// What a fee asks of a block, read from the fee (alias F) and its type
// (alias T): its category ("D" for mileage), whether a client and a comment
// are required, its productivity type (none where a client is required) and
// its form (2 IEP form, 1 IEP, -1 none).
QString FeeRulesSQL(const QString &F, const QString &T, const QString &AAs)
{
    return QStringLiteral("CASE WHEN %1.ID IS NULL THEN NULL WHEN COALESCE(%1.MILEAGE_CODE, 'N') = 'Y' THEN 'D' ELSE "
                          "%2.CATEGORY END AS %3_CATEGORY, CASE WHEN %1.CLIENT_REQUIRED_ON_TIMESHEET = 'Y' THEN 'Y' "
                          "ELSE 'N' END AS %3_CLIENT, CASE WHEN %1.TIMESHEET_COMMENT_REQUIRED = 'Y' THEN 'Y' ELSE 'N' "
                          "END AS %3_COMMENT, CASE WHEN %1.CLIENT_REQUIRED_ON_TIMESHEET = 'Y' THEN NULL ELSE "
                          "%1.PRODUCTIVITY_TYPE END AS %3_PRODUCTIVITY, CASE WHEN %1.IEP_FORM_REQUIRED = 'Y' THEN 2 "
                          "WHEN %1.IEP_REQUIRED = 'Y' THEN 1 ELSE -1 END AS %3_FORM")
        .arg(F, T, AAs);
}

// The blocks of a timesheet in the columns the editor reads; what the fees
// ask comes from the fee booked and the fee charged.
QString TimeSheetRowsSQL()
{
    return QStringLiteral(
               "SELECT ID, STATUS, FEE_ID, INCIDENT_ID, COMMENT, START_MILE, STOP_MILE, MILEAGE_COMMENT, "
               "TIMESHEET_DATE, START_TIME, END_TIME, DESCRIPTION, APPOINTMENT_CLIENTNAME, APPOINTMENT_ID, "
               "GROUP_INDEX, F_CATEGORY, F_CLIENT, ORIGINAL_FEEID, ORIGINAL_INCIDENTID, O_CATEGORY, O_CLIENT, "
               "ORIGINAL_DISCHARGEDATE, DONE, TIMESHEETACTIVITY_HEADERID, TIMESHEET_HEADERID, F_COMMENT, O_COMMENT, "
               "F_PRODUCTIVITY, O_PRODUCTIVITY, F_FORM, DISCHARGED FROM (SELECT T.ID, T.STATUS, T.FEE_ID, "
               "T.INCIDENT_ID, T.COMMENT, T.START_MILE, T.STOP_MILE, T.MILEAGE_COMMENT, H.TIMESHEET_DATE, "
               "T.START_TIME, T.END_TIME, T.DESCRIPTION, T.APPOINTMENT_CLIENTNAME, T.APPOINTMENT_ID, T.GROUP_INDEX, "
               "T.ORIGINAL_FEEID, T.ORIGINAL_INCIDENTID, OI.DISCHARGE_DATE AS ORIGINAL_DISCHARGEDATE, "
               "COALESCE(H.STATUS, '') AS DONE, COALESCE((SELECT MIN(A.ID) FROM TIMESHEET_ACTIVITYHEADER A WHERE "
               "A.PROVIDER_ID = H.PROVIDER_ID AND A.TIMESHEET_DATE = H.TIMESHEET_DATE AND A.INCIDENT_ID = "
               "T.INCIDENT_ID AND COALESCE(A.DELETED, 'N') <> 'Y'), 0) AS TIMESHEETACTIVITY_HEADERID, H.ID AS "
               "TIMESHEET_HEADERID, "
               "CASE WHEN I.DISCHARGE_DATE IS NULL THEN 'N' ELSE 'Y' END AS DISCHARGED, %1, %2 FROM TIME_SHEET T "
               "JOIN TIMESHEET_HEADER H ON H.ID = T.TIMESHEET_HEADERID LEFT JOIN FEE F ON F.ID = T.FEE_ID LEFT JOIN "
               "FEE_TYPE FT ON FT.ID = F.FEE_TYPEID LEFT JOIN FEE OFE ON OFE.ID = T.ORIGINAL_FEEID LEFT JOIN "
               "FEE_TYPE OFT ON OFT.ID = OFE.FEE_TYPEID LEFT JOIN INCIDENT I ON I.ID = T.INCIDENT_ID LEFT JOIN "
               "INCIDENT OI ON OI.ID = T.ORIGINAL_INCIDENTID WHERE H.ID = ?) ORDER BY START_TIME, ID")
        .arg(FeeRulesSQL(QStringLiteral("F"), QStringLiteral("FT"), QStringLiteral("F")),
             FeeRulesSQL(QStringLiteral("OFE"), QStringLiteral("OFT"), QStringLiteral("O")));
}

// The provider whose timesheets the caller may open, change and post:
// every provider's (-1) for a user who sees all records, else his own (0
// when he is none).
int OwnTimesheetProvider(TKalmoraServer &server, const TKalmoraServerSession &ASession)
{
    int provider = -1;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery u = SQLExec(db,
                              QStringLiteral("SELECT COALESCE(VIEW_TYPE, 'A'), COALESCE(PROVIDER_ID, 0) FROM "
                                             "KALMORA_USERS WHERE ID = ?"),
                              {ASession.UserID});
        if (u.next() && u.value(0).toString().toUpper() != QLatin1String("A"))
            provider = u.value(1).toInt();
    });
    return provider;
}

// Whether the hours lie within one day (minutes of the day, the stop after the start).
bool HoursOfADay(int AStart, int AStop)
{
    return AStart >= 0 && AStop > AStart && AStop <= MinutesOfADay;
}

// Whether a timesheet may be made for the provider: a provider's contact that
// is not archived.
bool ProviderExists(QSqlDatabase &db, int AProviderID)
{
    return SQLScalar(db,
                     QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = ? AND CONTACT_TYPE = 'PR' AND "
                                    "COALESCE(DELETED, 'N') <> 'Y'"),
                     {AProviderID})
               .toInt()
           > 0;
}

// With the practice's "no new timesheet while one remains unfinalized" on, a
// provider's new day waits until his open one is finalized, whichever road
// (date change, provider switch, a call of its own) asks for it.
void RefuseWhileAnotherIsOpen(QSqlDatabase &db, int AProviderID, const QDate &ADay)
{
    if (!KalmoraServerAreaHelpers::PracticeFlag(db, "TIMESHEET_NONEWIFUNLOCKEXISTS"))
        return;
    const QVariant open = SQLScalar(db,
                                    QStringLiteral("SELECT MIN(TIMESHEET_DATE) FROM TIMESHEET_HEADER WHERE PROVIDER_ID = ? "
                                                   "AND TIMESHEET_DATE <> ? AND COALESCE(STATUS, '') = ''"),
                                    {AProviderID, IsoDateText(ADay)});
    if (open.isValid() && !open.isNull())
        throw Exception(QStringLiteral("The provider has timesheet (%1) remains unfinalized.")
                            .arg(ScheduleArgDate(open).toString(Qt::ISODate)));
}

// "TIME_SHEET" (ProviderID, ScheduleDate, StartTime, StopTime, UserID): the
// day's blocks, the timesheet made from the schedule when the day has none.
// Only a provider's day is made, within the day's minutes: what one screen
// shows, however the call is sent.
TSOAReply TimeSheet(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate"), QStringLiteral("StartTime"),
                       QStringLiteral("StopTime"), QStringLiteral("UserID")});
    const int provider = VarToInt(ParamOrArg(call, QStringLiteral("ProviderID"), 0));
    const QDate day = ScheduleArgDate(ParamOrArg(call, QStringLiteral("ScheduleDate"), 1));
    int start = VarToInt(ParamOrArg(call, QStringLiteral("StartTime"), 2));
    int stop = VarToInt(ParamOrArg(call, QStringLiteral("StopTime"), 3));
    // Rights are read before the database is held: they read it too.
    const bool mayStart = server.HasRight(call.Session, {EditorRight}, 0x8000);
    if (const int own = OwnTimesheetProvider(server, call.Session);
        !call.DefinitionsOnly() && own >= 0 && provider > 0 && provider != own)
        throw Exception(QStringLiteral("You can't open/edit other providers' time sheet other than yours"));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        int header = 0;
        if (!call.DefinitionsOnly() && provider > 0 && day.isValid()) {
            header = HeaderOf(db, provider, day);
            if (header <= 0) {
                if (!mayStart)
                    throw Exception(QStringLiteral("You are not allowed to start a timesheet."));
                if (!ProviderExists(db, provider))
                    throw Exception(QStringLiteral("Provider <%1> not found.").arg(provider));
                RefuseWhileAnotherIsOpen(db, provider, day);
                const TProviderResource resource = ResourceOf(db, provider);
                if (stop <= start)
                    DayHours(db, resource.ID, day, start, stop);
                if (!HoursOfADay(start, stop))
                    throw Exception(QStringLiteral("A timesheet's hours lie within one day."));
                db.transaction();
                SQLExec(db,
                        QStringLiteral("INSERT INTO TIMESHEET_HEADER (LOCATION_ID, RESOURCE_ID, PROVIDER_ID, "
                                       "TIMESHEET_DATE, START_TIME, STOP_TIME, INTERVAL, STATUS) VALUES (?, ?, ?, ?, "
                                       "?, ?, ?, '')"),
                        {resource.LocationID, resource.ID, provider, IsoDateText(day), start, stop, DefaultInterval});
                header = HeaderOf(db, provider, day);
                BuildBlocks(db, header, provider, day, start, stop, DefaultInterval);
                CommitTransaction(db);
            }
        }
        reply.ResultStream = server.QueryStream(db, TimeSheetRowsSQL(), {header},
                                                ScheduleDeclaredFields(Schedule, QStringLiteral("TIME_SHEET")),
                                                call.DefinitionsOnly());
    });
    return reply;
}

// "TIMESHEET_HEADER" (TimeSheetHeaderID): the hours and block length.
TSOAReply TimeSheetHeader(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("TimeSheetHeaderID")});
    const int header = VarToInt(ParamOrArg(call, QStringLiteral("TimeSheetHeaderID"), 0));
    return FieldRows(server, call, ScheduleDeclaredFields(Schedule, QStringLiteral("TIMESHEET_HEADER")),
        QStringLiteral("SELECT START_TIME, STOP_TIME, COALESCE(INTERVAL, 15) FROM TIMESHEET_HEADER WHERE ID = ?"),
        {header});
}

// Empty blocks of a timesheet from AFrom up to ATo.
void AddEmptyBlocks(QSqlDatabase &db, int AHeaderID, int AFrom, int ATo, int AInterval)
{
    for (int t = AFrom; t < ATo; t += AInterval)
        SQLExec(db,
                QStringLiteral("INSERT INTO TIME_SHEET (TIMESHEET_HEADERID, START_TIME, END_TIME, GROUP_INDEX) VALUES "
                               "(?, ?, ?, 0)"),
                {AHeaderID, t, std::min(t + AInterval, ATo)});
}

// New hours or blocks change the timesheet as a save of it would: the same
// rules on finalized and posted days, and on a day another user has locked.
void GuardHeaderWrite(QSqlDatabase &db, const TKalmoraServer::TRowGuard &AGuard, int AHeaderID,
                      const QStringList &AColumns, const QVariantList &AValues)
{
    if (AGuard)
        AGuard(db, {TKalmoraServer::TRowWrite::TKind::Update, QStringLiteral("TIMESHEET_HEADER"), {QStringLiteral("ID")},
                    {AHeaderID}, AColumns, AValues});
}

// "AdjustTimeSheet" (header, start, stop, "N"): new hours for a timesheet.
// 0 not found, -2 when blocks holding entries lie outside the new hours
// (nothing changes), 1 done: blocks outside go, missing ones are added.
TSOAReply AdjustTimeSheet(TKalmoraServer &server, TCall &call)
{
    RequireAccessRight(server, call, EditorRight, QStringLiteral("change timesheets"));
    const int header = VarToInt(call.Arg(0));
    const int start = VarToInt(call.Arg(1));
    const int stop = VarToInt(call.Arg(2));
    const TKalmoraServer::TRowGuard guard = server.RowGuard(QStringLiteral("TIMESHEET_HEADER"), call.Session);
    int result = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery h = SQLExec(db, QStringLiteral("SELECT START_TIME, STOP_TIME, COALESCE(INTERVAL, 15) FROM "
                                                 "TIMESHEET_HEADER WHERE ID = ?"),
                              {header});
        if (!h.next() || !HoursOfADay(start, stop))
            return;
        GuardHeaderWrite(db, guard, header, {QStringLiteral("START_TIME"), QStringLiteral("STOP_TIME")}, {start, stop});
        const int oldStart = h.value(0).toInt(), oldStop = h.value(1).toInt(), interval = h.value(2).toInt();
        const QString outside = QStringLiteral("TIMESHEET_HEADERID = ? AND (START_TIME < ? OR START_TIME >= ?)");
        if (SQLScalar(db,
                      QStringLiteral("SELECT COUNT(*) FROM TIME_SHEET WHERE %1 AND (COALESCE(STATUS, '') <> '' OR "
                                     "COALESCE(FEE_ID, 0) > 0 OR COALESCE(INCIDENT_ID, 0) > 0 OR COALESCE(COMMENT, '') "
                                     "<> '')")
                          .arg(outside),
                      {header, start, stop})
                .toInt()
            > 0) {
            result = -2;
            return;
        }
        db.transaction();
        SQLExec(db, QStringLiteral("DELETE FROM TIME_SHEET WHERE %1").arg(outside), {header, start, stop});
        AddEmptyBlocks(db, header, start, std::min(oldStart, stop), interval);
        AddEmptyBlocks(db, header, std::max(oldStop, start), stop, interval);
        SQLExec(db, QStringLiteral("UPDATE TIMESHEET_HEADER SET START_TIME = ?, STOP_TIME = ? WHERE ID = ?"),
                {start, stop, header});
        CommitTransaction(db);
        result = 1;
    });
    return Value(result);
}

// "InsertTimeSheet" (header, start, duration, incident, fee): blocks for an
// entry of that length within the timesheet's hours; the first new block's
// ID, 0 when nothing fits.
TSOAReply InsertTimeSheet(TKalmoraServer &server, TCall &call)
{
    RequireAccessRight(server, call, EditorRight, QStringLiteral("change timesheets"));
    const int header = VarToInt(call.Arg(0));
    const int start = VarToInt(call.Arg(1));
    const int duration = VarToInt(call.Arg(2));
    // -1: the new blocks carry no incident or fee yet.
    const int incident = VarToInt(call.Arg(3));
    const int fee = VarToInt(call.Arg(4));
    const TKalmoraServer::TRowGuard guard = server.RowGuard(QStringLiteral("TIME_SHEET"), call.Session);
    int first = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery h = SQLExec(db, QStringLiteral("SELECT START_TIME, STOP_TIME, COALESCE(INTERVAL, 15) FROM "
                                                 "TIMESHEET_HEADER WHERE ID = ? AND COALESCE(STATUS, '') <> 'P'"),
                              {header});
        if (!h.next() || duration <= 0 || start < h.value(0).toInt() || start + duration > h.value(1).toInt())
            return;
        if (guard)
            guard(db, {TKalmoraServer::TRowWrite::TKind::Insert, QStringLiteral("TIME_SHEET"), {}, {},
                       {QStringLiteral("TIMESHEET_HEADERID")}, {header}});
        const int interval = h.value(2).toInt();
        db.transaction();
        for (int t = start; t < start + duration; t += interval) {
            SQLExec(db,
                    QStringLiteral("INSERT INTO TIME_SHEET (TIMESHEET_HEADERID, START_TIME, END_TIME, INCIDENT_ID, FEE_ID, "
                                   "GROUP_INDEX) VALUES (?, ?, ?, ?, ?, 0)"),
                    {header, t, start + duration, incident > 0 ? QVariant(incident) : QVariant(),
                     fee > 0 ? QVariant(fee) : QVariant()});
            if (first == 0)
                first = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
        }
        CommitTransaction(db);
    });
    return Value(first);
}

// "FinalizeTimeSheet" (TimeSheetHeaderID, UserID): finalizes an open
// timesheet and opens a finalized one again. RESULT 1 done, -1 posted
// already, -3 a block without status, -5 not found, -6 with FEE_ID a block's
// fee that timesheets may not charge.
TSOAReply FinalizeTimeSheet(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("TimeSheetHeaderID"), QStringLiteral("UserID")});
    const int header = VarToInt(ParamOrArg(call, QStringLiteral("TimeSheetHeaderID"), 0));
    const bool mayFinalize = server.HasRight(call.Session, {FinalizeRight}, 0x8000);
    const bool mayReopen = server.HasRight(call.Session, {ChangeFinalizedRight}, 0x8000);
    const int own = OwnTimesheetProvider(server, call.Session);
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        int result = 0;
        QVariant fee;
        const QVariant state =
            SQLScalar(db, QStringLiteral("SELECT COALESCE(STATUS, '') FROM TIMESHEET_HEADER WHERE ID = ?"), {header});
        if (!call.DefinitionsOnly() && own >= 0 && state.isValid()
            && SQLScalar(db, QStringLiteral("SELECT COALESCE(PROVIDER_ID, 0) FROM TIMESHEET_HEADER WHERE ID = ?"), {header})
                       .toInt()
                   != own)
            throw Exception(QStringLiteral("You can't open/edit other providers' time sheet other than yours"));
        if (!call.DefinitionsOnly() && !state.isValid())
            result = -5;
        else if (!call.DefinitionsOnly()) {
            const QString status = state.toString();
            if (status == QLatin1String("P"))
                result = -1;
            else if (status == QLatin1String("F")) {
                if (!mayReopen)
                    throw Exception(QStringLiteral("You are not allowed to unfinalize a timesheet."));
                SQLExec(db, QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = '' WHERE ID = ?"), {header});
                result = 1;
            } else {
                if (!mayFinalize)
                    throw Exception(QStringLiteral("You are not allowed to finalize a timesheet."));
                const int open = SQLScalar(db,
                                           QStringLiteral("SELECT COUNT(*) FROM TIME_SHEET WHERE TIMESHEET_HEADERID "
                                                          "= ? AND COALESCE(STATUS, '') = ''"),
                                           {header})
                                     .toInt();
                fee = SQLScalar(db,
                                QStringLiteral("SELECT T.FEE_ID FROM TIME_SHEET T JOIN FEE F ON F.ID = T.FEE_ID WHERE "
                                               "T.TIMESHEET_HEADERID = ? AND F.NOT_ALLOWED_ON_TIMESHEET_ENTRY = 'Y' "
                                               "ORDER BY T.START_TIME, T.ID LIMIT 1"),
                                {header});
                result = open > 0 ? -3 : fee.isValid() && !fee.isNull() ? -6 : 1;
                if (result == 1)
                    SQLExec(db,
                            QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = 'F', FINALIZED_BY = ?, FINALIZED_AT "
                                           "= ? WHERE ID = ?"),
                            {call.Session.UserID, QDateTime::currentDateTime(), header});
            }
        }
        reply.ResultStream = server.QueryStream(db, QStringLiteral("SELECT ?, ?, NULL, NULL"), {result, fee},
                                                ScheduleDeclaredFields(Schedule, QStringLiteral("FinalizeTimeSheet")),
                                                call.DefinitionsOnly());
    });
    return reply;
}

// A new batch from the sequence every poster draws its batches from.
int NextBatch(QSqlDatabase &db)
{
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_BATCH', 1000)"));
    SQLExec(db, QStringLiteral("UPDATE SEQUENCES SET VALUE = VALUE + 1 WHERE NAME = 'SEQ_BATCH'"));
    return SQLScalar(db, QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = 'SEQ_BATCH'")).toInt();
}

// One service to charge: the blocks of an entry that occurred, with one fee
// and one incident.
struct TChargeEntry
{
    int Header = 0;
    QDate Day;
    int Provider = 0;
    int Location = 0;
    int Fee = 0;
    int Incident = 0;
    int Appointment = 0;
    int End = 0;
    int Duration = 0;
    QString Description;
    QList<int> Blocks;
};

// The entries not charged yet of the finalized timesheets in reach (of one
// timesheet when AHeaderID is above 0), in day and time order.
QList<TChargeEntry> ChargeEntries(QSqlDatabase &db, int AProviderID, const QDate &AUpTo, int AHeaderID = 0)
{
    QSqlQuery q = SQLExec(
        db,
        QStringLiteral("SELECT H.ID AS HEADER_ID, H.TIMESHEET_DATE, H.PROVIDER_ID, H.LOCATION_ID, H.INTERVAL, T.ID, "
                       "T.START_TIME, T.END_TIME, T.FEE_ID, T.INCIDENT_ID, COALESCE(T.APPOINTMENT_ID, 0) AS "
                       "APPOINTMENT_ID, F.DESCRIPTION FROM TIMESHEET_HEADER H JOIN TIME_SHEET T ON "
                       "T.TIMESHEET_HEADERID = H.ID LEFT JOIN FEE F ON F.ID = T.FEE_ID WHERE H.STATUS = 'F' AND "
                       "H.TIMESHEET_DATE <= ? AND (? < 1 OR H.PROVIDER_ID = ?) AND (? < 1 OR H.ID = ?) AND T.STATUS "
                       "IN ('O', 'E') AND T.FEE_ID > 0 AND T.INCIDENT_ID > 0 AND NOT EXISTS (SELECT 1 FROM "
                       "TIMESHEET_CHARGED X WHERE X.TIMESHEET_ID = T.ID) ORDER BY H.TIMESHEET_DATE, H.PROVIDER_ID, "
                       "H.ID, T.START_TIME, T.ID"),
        {IsoDateText(AUpTo), AProviderID, AProviderID, AHeaderID, AHeaderID});
    const TServerRow row(q);
    QList<TChargeEntry> entries;
    while (q.next()) {
        const int start = row.Int(QStringLiteral("START_TIME"));
        const int interval = row.IsNull(QStringLiteral("INTERVAL")) ? DefaultInterval : row.Int(QStringLiteral("INTERVAL"));
        TChargeEntry *last = entries.isEmpty() ? nullptr : &entries.last();
        // A block continues the entry above it when it lies within it with the same fee and incident.
        if (last && last->Header == row.Int(QStringLiteral("HEADER_ID")) && last->Fee == row.Int(QStringLiteral("FEE_ID"))
            && last->Incident == row.Int(QStringLiteral("INCIDENT_ID")) && start < last->End) {
            last->Duration += interval;
            last->Blocks << row.Int(QStringLiteral("ID"));
            continue;
        }
        TChargeEntry e;
        e.Blocks << row.Int(QStringLiteral("ID"));
        e.Header = row.Int(QStringLiteral("HEADER_ID"));
        e.Day = row.Date(QStringLiteral("TIMESHEET_DATE"));
        e.Provider = row.Int(QStringLiteral("PROVIDER_ID"));
        e.Location = row.Int(QStringLiteral("LOCATION_ID"));
        e.Fee = row.Int(QStringLiteral("FEE_ID"));
        e.Incident = row.Int(QStringLiteral("INCIDENT_ID"));
        e.Appointment = row.Int(QStringLiteral("APPOINTMENT_ID"));
        e.End = std::max(row.Int(QStringLiteral("END_TIME")), start + interval);
        e.Duration = interval;
        e.Description = row.Str(QStringLiteral("DESCRIPTION"));
        entries << e;
    }
    return entries;
}

// The minutes an entry is charged for: with the practice's round-up interval
// set, its minutes rounded up to the next multiple of it, unless the
// exceptions name a bill duration for exactly those minutes or the fee is
// never rounded on timesheet posting; without an interval, its minutes.
int BilledMinutes(QSqlDatabase &db, int AMinutes, int AFeeID)
{
    const int interval = VarToInt(KalmoraServerAreaHelpers::PracticeValue(db, "TIMESHEET_ROUNDUP_INTERVAL"));
    if (interval <= 0 || AMinutes <= 0)
        return AMinutes;
    if (KalmoraServerAreaHelpers::IsYes(
            SQLScalar(db, QStringLiteral("SELECT DO_NOT_ROUND_TS_POSTING FROM FEE WHERE ID = ?"), {AFeeID})))
        return AMinutes;
    const QVariant exception = SQLScalar(db,
                                         QStringLiteral("SELECT MIN(BILL_DURATION) FROM TIMESHEET_EXCEPTION WHERE "
                                                        "DURATION = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                                         {AMinutes});
    if (exception.isValid() && !exception.isNull() && exception.toInt() > 0)
        return exception.toInt();
    return (AMinutes + interval - 1) / interval * interval;
}

// Marks the entries of a finalized timesheet that a committed charge of
// ABatch took (same incident, fee, provider, day and length; each charge
// takes one entry) and posts the timesheet when no entry is left uncharged.
// True when it was posted.
bool SettleTimesheet(QSqlDatabase &db, int AHeaderID, int ABatch)
{
    bool charged = true;
    for (const TChargeEntry &e : ChargeEntries(db, -1, QDate(9999, 12, 31), AHeaderID)) {
        const QVariant charge = SQLScalar(
            db,
            QStringLiteral("SELECT MIN(T.ID) FROM SERVICE_TRANSACTION T WHERE T.BATCH_ID = ? AND T.BATCH_COMMITTED = "
                           "'Y' AND T.INCIDENT_ID = ? AND T.FEE_ID = ? AND T.PROVIDER_ID = ? AND "
                           "substr(T.SERVICE_DATE, 1, 10) = ? AND T.DURATION = ? AND NOT EXISTS (SELECT 1 FROM "
                           "TIMESHEET_CHARGED X WHERE X.TRANSACTION_ID = T.ID)"),
            {ABatch, e.Incident, e.Fee, e.Provider, IsoDateText(e.Day), BilledMinutes(db, e.Duration, e.Fee)});
        if (charge.isNull() || charge.toInt() <= 0) {
            charged = false;
            continue;
        }
        for (const int block : e.Blocks)
            SQLExec(db, QStringLiteral("INSERT INTO TIMESHEET_CHARGED (TIMESHEET_ID, TRANSACTION_ID) VALUES (?, ?)"),
                    {block, charge});
    }
    if (charged)
        SQLExec(db, QStringLiteral("UPDATE TIMESHEET_HEADER SET STATUS = 'P' WHERE ID = ? AND STATUS = 'F'"),
                {AHeaderID});
    return charged;
}

// Settles the finalized timesheets that remember ABatch (every batch when
// ABatch is 0); the number posted.
int SettleBatch(QSqlDatabase &db, int ABatch)
{
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT ID, BATCH_ID FROM TIMESHEET_HEADER WHERE STATUS = 'F' AND BATCH_ID > 0 "
                                         "AND (? = 0 OR BATCH_ID = ?) ORDER BY ID"),
                          {ABatch, ABatch});
    QList<QPair<int, int>> headers;
    while (q.next())
        headers << qMakePair(q.value(0).toInt(), q.value(1).toInt());
    int posted = 0;
    for (const auto &[header, batch] : headers)
        posted += SettleTimesheet(db, header, batch) ? 1 : 0;
    return posted;
}

// "TIMESHEET_CHARGE" (ProviderID (-1 all), UpToDate, CheckModifiers): one
// row per service to charge from the finalized timesheets up to the date,
// all in one new batch that the timesheets remember for "PostTimeSheet".
// What an earlier batch committed is settled first, so that a posting whose
// timesheets were never marked charges nothing twice.
TSOAReply TimeSheetCharge(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ProviderID"), QStringLiteral("UpToDate"), QStringLiteral("CheckModifiers")});
    const int provider = VarToInt(ParamOrArg(call, QStringLiteral("ProviderID"), 0));
    const QDate upTo = ScheduleArgDate(ParamOrArg(call, QStringLiteral("UpToDate"), 1));
    if (!call.DefinitionsOnly()) {
        RequireAccessRight(server, call, PostRight, QStringLiteral("post timesheets"));
        // A user who sees only his own records charges only his own days.
        const int own = OwnTimesheetProvider(server, call.Session);
        if (own >= 0 && (own < 1 || provider != own))
            throw Exception(QStringLiteral("You are allowed to post only your own timesheets."));
    }
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        TKalmoraCatalogueRowsWriter writer(Schedule, QStringLiteral("TIMESHEET_CHARGE"));
        if (!call.DefinitionsOnly() && upTo.isValid()) {
            db.transaction();
            SettleBatch(db, 0);
            const QList<TChargeEntry> entries = ChargeEntries(db, provider, upTo);
            const int batch = entries.isEmpty() ? 0 : NextBatch(db);
            for (const TChargeEntry &e : entries) {
                SQLExec(db, QStringLiteral("UPDATE TIMESHEET_HEADER SET BATCH_ID = ? WHERE ID = ?"), {batch, e.Header});
                writer.Add({{QStringLiteral("BATCH_ID"), batch},
                            {QStringLiteral("APPOINTMENT_DATE"), e.Day},
                            {QStringLiteral("INCIDENT_ID"), e.Incident},
                            {QStringLiteral("FEEPACKAGE_ID"), -1},
                            {QStringLiteral("PACKAGE_ID"), -1},
                            {QStringLiteral("SERVICE_FEEID"), e.Fee},
                            {QStringLiteral("FEE_DESCRIPTION"), e.Description},
                            {QStringLiteral("PROVIDER_ID"), e.Provider},
                            {QStringLiteral("SERVICELOCATION_ID"), e.Location},
                            {QStringLiteral("DURATION"), BilledMinutes(db, e.Duration, e.Fee)},
                            {QStringLiteral("QUANTITY"), 1},
                            {QStringLiteral("VISITS"), 1},
                            {QStringLiteral("UNITS"), 1},
                            {QStringLiteral("PROGRESSNOTE_REQUIRED"), QStringLiteral("N")},
                            {QStringLiteral("SPLITINFO_REQUIRED"), QStringLiteral("N")},
                            {QStringLiteral("GROUP_INDEX"), 0},
                            {QStringLiteral("LEAD_PROVIDERID"), e.Provider},
                            {QStringLiteral("ACTUAL_DURATION"), e.Duration},
                            {QStringLiteral("TREATMENTLOCATION_ID"), -1},
                            {QStringLiteral("AT_HOME"), QStringLiteral("N")}});
            }
            CommitTransaction(db);
        }
        reply.ResultStream = writer.Finish();
    });
    return reply;
}

// "PostTimeSheet" (batch): the entries the batch's committed charges took
// are marked charged, and the timesheets of the batch with every entry
// charged are posted; the answer counts them. A timesheet with an entry the
// posting skipped stays finalized, to be posted again.
TSOAReply PostTimeSheet(TKalmoraServer &server, TCall &call)
{
    RequireAccessRight(server, call, PostRight, QStringLiteral("post timesheets"));
    const int batch = VarToInt(call.Arg(0));
    int posted = 0;
    if (batch < 1)
        return Value(posted);
    RunInTransaction(server, [&](QSqlDatabase &db) {
        posted = SettleBatch(db, batch);
        // A batch whose timesheets are all posted is posted once: sent again it is told so.
        if (posted == 0
            && SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM TIMESHEET_HEADER WHERE BATCH_ID = ?"), {batch})
                       .toInt()
                   > 0
            && SQLScalar(db,
                         QStringLiteral("SELECT COUNT(*) FROM TIMESHEET_HEADER WHERE BATCH_ID = ? AND COALESCE(STATUS, "
                                        "'') <> 'P'"),
                         {batch})
                       .toInt()
                   == 0)
            throw Exception(QStringLiteral("The timesheets of batch %1 are posted already.").arg(batch));
    });
    return Value(posted);
}

TSOAReply TimesheetExists(TKalmoraServer &server, TCall &call)
{
    return Value(server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TIMESHEET_HEADER WHERE ID = ?"),
                               {VarToInt(call.Arg(0))})
                     .toInt()
                 > 0);
}

TSOAReply TimeSheetStates(TKalmoraServer &, TCall &)
{
    return Value(QString::fromLatin1(States));
}

// "TimeSheetIncidents" (ShowDischarged): the incidents a block can be
// charged to, by client; discharged ones only when asked for. With the
// practice's "only show current incident in drop-downs" on, a client offers
// only his current incident, the one his record shows as active.
TSOAReply TimeSheetIncidents(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ShowDischarged")});
    const bool discharged = VarToStr(ParamOrArg(call, QStringLiteral("ShowDischarged"), 0)) == QLatin1String("Y");
    bool currentOnly = false;
    server.Run([&](QSqlDatabase &db) {
        currentOnly = KalmoraServerAreaHelpers::PracticeFlag(db, "TS_ONLYSHOWCURRENTINCIDENT");
    });
    const QString current =
        currentOnly ? QStringLiteral(" AND I.ID = ") + KalmoraClientActiveIncidentSql(QStringLiteral("I.CLIENT_ID"))
                    : QString();
    return FieldRows(server, call, ScheduleDeclaredFields(Lookup, QStringLiteral("TimeSheetIncidents")),
        QStringLiteral("SELECT I.ID, COALESCE(C.DISPLAY_NAME, C.LAST_NAME || ', ' || COALESCE(C.FIRST_NAME, '')) AS "
            "NAME, I.DESCRIPTION, C.BIRTH_DATE, I.DISCHARGE_DATE FROM INCIDENT I JOIN CONTACT C ON C.ID = "
            "I.CLIENT_ID WHERE COALESCE(I.DELETED, 'N') <> 'Y' AND COALESCE(C.DELETED, 'N') <> 'Y' AND "
            "(? = 1 OR I.DISCHARGE_DATE IS NULL)%1 ORDER BY NAME, I.ID").arg(current),
        {discharged ? 1 : 0});
}

// "FeesByProvider" (country, -1, provider, all fees): the fees a timesheet
// entry may charge, lines "code - description=ID".
TSOAReply FeesByProvider(TKalmoraServer &server, TCall &call)
{
    const int country = VarToInt(call.Arg(0));
    return Value(KalmoraServerAreaHelpers::NameValueLines(
        server,
        QStringLiteral("SELECT COALESCE(CODE, '') || ' - ' || COALESCE(DESCRIPTION, ''), ID FROM FEE WHERE "
                       "COALESCE(DELETED, 'N') <> 'Y' AND COALESCE(IS_PACKAGE, 'N') <> 'Y' AND "
                       "COALESCE(NOT_ALLOWED_ON_TIMESHEET_ENTRY, 'N') <> 'Y' AND (? <= 0 OR COUNTRY_ID IS NULL OR "
                       "COUNTRY_ID = ?) ORDER BY CODE, ID"),
        {country, country}));
}

// "TIMESHEET_DETAIL" (TimeSheetID): a block's client, incident, fee and
// times, as the editor's information balloon shows them; the bill duration
// is what the posting would charge for those minutes.
TSOAReply TimeSheetDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("TimeSheetID")});
    const int block = VarToInt(ParamOrArg(call, QStringLiteral("TimeSheetID"), 0));
    int billed = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT END_TIME - START_TIME, COALESCE(FEE_ID, 0) FROM TIME_SHEET WHERE "
                                                 "ID = ?"),
                              {block});
        if (q.next())
            billed = BilledMinutes(db, q.value(0).toInt(), q.value(1).toInt());
    });
    return FieldRows(server, call, ScheduleDeclaredFields(Schedule, QStringLiteral("TIMESHEET_DETAIL")),
        QStringLiteral("SELECT COALESCE(C.DISPLAY_NAME, TRIM(COALESCE(C.LAST_NAME, '') || ', ' || "
            "COALESCE(C.FIRST_NAME, ''))), I.DESCRIPTION, F.CODE, F.DESCRIPTION, T.START_TIME, "
            "T.END_TIME, T.END_TIME - T.START_TIME, ? FROM TIME_SHEET T LEFT "
            "JOIN INCIDENT I ON I.ID = T.INCIDENT_ID LEFT JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT "
            "JOIN FEE F ON F.ID = T.FEE_ID WHERE T.ID = ?"),
        {billed, block});
}

// "TimeSheetHasActivityGoals" (date, incident, provider): the activities
// and goals kept for that client, provider and day; empty when none.
TSOAReply TimeSheetHasActivityGoals(TKalmoraServer &server, TCall &call)
{
    const QDate day = ScheduleArgDate(call.Arg(0));
    const QVariant id = server.Scalar(QStringLiteral("SELECT MIN(ID) FROM TIMESHEET_ACTIVITYHEADER WHERE TIMESHEET_DATE = "
                                                     "? AND INCIDENT_ID = ? AND PROVIDER_ID = ? AND COALESCE(DELETED, "
                                                     "'N') <> 'Y'"),
                                      {IsoDateText(day), VarToInt(call.Arg(1)), VarToInt(call.Arg(2))});
    return Value(id.isNull() ? QString() : id.toString());
}

// "TIMESHEET_ACTIVITY_HEADER" (TimeSheetActivityHeaderID, Token): the client,
// incident and day of an activities-and-goals record.
TSOAReply TimeSheetActivityHeader(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("TimeSheetActivityHeaderID"), QStringLiteral("Token")});
    const int id = VarToInt(ParamOrArg(call, QStringLiteral("TimeSheetActivityHeaderID"), 0));
    return FieldRows(server, call, ScheduleDeclaredFields(Schedule, QStringLiteral("TIMESHEET_ACTIVITY_HEADER")),
        QStringLiteral("SELECT A.CLIENT_ID, A.INCIDENT_ID, A.TIMESHEET_DATE, C.DISPLAY_NAME, A.COMMENTS, CASE WHEN "
            "A.PROVIDER_ID = (SELECT PROVIDER_ID FROM KALMORA_USERS WHERE ID = ?) THEN 'Y' ELSE 'N' END "
            "FROM TIMESHEET_ACTIVITYHEADER A LEFT JOIN CONTACT C ON C.ID = A.CLIENT_ID WHERE A.ID = ? AND "
            "COALESCE(A.DELETED, 'N') <> 'Y'"),
        {call.Session.UserID, id});
}

// "GROUP_ATTENDANCE" (IncidentID, ApptDate): the active members of the
// group whose incident it is, and whether the day's attendance ticks them.
TSOAReply GroupAttendance(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("ApptDate")});
    const int incident = VarToInt(ParamOrArg(call, QStringLiteral("IncidentID"), 0));
    const QDate day = ScheduleArgDate(ParamOrArg(call, QStringLiteral("ApptDate"), 1));
    return FieldRows(server, call, ScheduleDeclaredFields(Schedule, QStringLiteral("GROUP_ATTENDANCE")),
        QStringLiteral("SELECT M.ID, COALESCE(C.DISPLAY_NAME, TRIM(COALESCE(M.LAST_NAME, '') || ', ' || "
            "COALESCE(M.FIRST_NAME, ''))), CASE WHEN ',' || REPLACE(COALESCE(A.MEMBERS, ''), ' ', '') || "
            "',' LIKE '%,' || M.ID || ',%' THEN 'Y' ELSE 'N' END FROM INCIDENT I JOIN GROUP_MEMBER M ON "
            "M.GROUP_ID = I.CLIENT_ID AND COALESCE(M.DELETED, 'N') <> 'Y' AND COALESCE(M.INACTIVED, 'N') "
            "<> 'Y' LEFT JOIN CONTACT C ON C.ID = M.CLIENT_ID LEFT JOIN GROUP_ATTENDANCE A ON "
            "A.INCIDENT_ID = I.ID AND A.ATTENDANCE_DATE = ? WHERE I.ID = ? ORDER BY M.ID"),
        {IsoDateText(day), incident});
}

// "GroupMemberActiveIncident" (member): the member's client's open incident,
// 0 for a member who is not a client.
TSOAReply GroupMemberActiveIncident(TKalmoraServer &server, TCall &call)
{
    const int member = VarToInt(call.Arg(0));
    return FieldRows(server, call, ScheduleDeclaredFields(Lookup, QStringLiteral("GroupMemberActiveIncident")),
        QStringLiteral("SELECT COALESCE((SELECT MAX(I.ID) FROM GROUP_MEMBER M JOIN INCIDENT I ON I.CLIENT_ID = "
            "M.CLIENT_ID WHERE M.ID = ? AND I.DISCHARGE_DATE IS NULL AND COALESCE(I.DELETED, 'N') <> "
            "'Y'), 0)"),
        {member});
}

// ---------------------------------------------------------------------------
// Activities and goals: per client, provider and day, the activities done
// and the client's goals they served, with a comment. A record opened for
// editing is made at once and forgotten again when it is left unsaved.

// The record's lists: (function, query of the record's ID or of none).
const char *const ActivityQueries[][2] = {
    {"TIMESHEET_ACTIVITY_DETAIL",
     "SELECT ACTIVITY_ID FROM TIMESHEET_ACTIVITYDETAIL WHERE HEADER_ID = ? ORDER BY ACTIVITY_ID"},
    {"TIMESHEET_ACTIVITY_GOALS",
     "SELECT INCIDENTGOAL_ID FROM TIMESHEET_ACTIVITYGOAL WHERE HEADER_ID = ? ORDER BY INCIDENTGOAL_ID"},
    // The activity catalogue.
    {"TIMESHEET_ACTIVITIES",
     "SELECT ID, DESCRIPTION FROM TIMESHEET_ACTIVITY WHERE COALESCE(DELETED, 'N') <> 'Y' ORDER BY DESCRIPTION, ID"},
    // The goals of the record's incident.
    {"TIMESHEET_INCIDENTGOALS",
     "SELECT G.INCIDENTGOALHEADER_ID, G.ID, G.DESCRIPTION FROM TIMESHEET_ACTIVITYHEADER A JOIN INCIDENT_GOAL_HEADER H ON "
     "H.INCIDENT_ID = A.INCIDENT_ID JOIN INCIDENT_GOAL G ON G.INCIDENTGOALHEADER_ID = H.ID WHERE A.ID = ? AND "
     "COALESCE(G.DELETED, 'N') <> 'Y' AND COALESCE(H.DELETED, 'N') <> 'Y' ORDER BY H.ID, G.ID"},
};

void RegisterActivityQueries(TKalmoraServer &server)
{
    for (const auto &q : ActivityQueries) {
        const QString func = QString::fromLatin1(q[0]);
        const QString sql = QString::fromLatin1(q[1]);
        server.RegisterFunction(Schedule, func, [func, sql](TKalmoraServer &s, TCall &call) {
            CheckParams(call, {QStringLiteral("TimeSheetActivityHeaderID"), QStringLiteral("ShowOnly")});
            const int header = VarToInt(ParamOrArg(call, QStringLiteral("TimeSheetActivityHeaderID"), 0));
            const QVariantList binds = sql.contains(QLatin1Char('?')) ? QVariantList{header} : QVariantList{};
            return FieldRows(s, call, ScheduleDeclaredFields(Schedule, func), sql, binds);
        }, ReadRight({EditorRight, PostRight, KalmoraScreens::Schedule}));
    }
}

// "CreateTimeSheetActivities" (date, incident, provider, "Y" editable): the
// record of that client, provider and day, made when missing and editable;
// a user who sees only his own records makes and edits his own provider's.
TSOAReply CreateTimeSheetActivities(TKalmoraServer &server, TCall &call)
{
    const QDate day = ScheduleArgDate(call.Arg(0));
    const int incident = VarToInt(call.Arg(1));
    const int provider = VarToInt(call.Arg(2));
    const bool editable = VarToStr(call.Arg(3)) == QLatin1String("Y");
    if (editable)
        RequireAccessRight(server, call, EditorRight, QStringLiteral("change timesheets"));
    if (const int own = OwnTimesheetProvider(server, call.Session);
        editable && !call.DefinitionsOnly() && own >= 0 && provider != own)
        throw Exception(QStringLiteral("You can't open/edit other providers' time sheet other than yours"));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const QString find = QStringLiteral("SELECT MIN(ID) FROM TIMESHEET_ACTIVITYHEADER WHERE TIMESHEET_DATE = ? AND "
                                            "INCIDENT_ID = ? AND PROVIDER_ID = ? AND COALESCE(DELETED, 'N') <> 'Y'");
        const QVariantList key{IsoDateText(day), incident, provider};
        QVariant id = SQLScalar(db, find, key);
        if ((!id.isValid() || id.isNull()) && editable && !call.DefinitionsOnly() && incident > 0 && day.isValid()) {
            SQLExec(db,
                    QStringLiteral("INSERT INTO TIMESHEET_ACTIVITYHEADER (CLIENT_ID, INCIDENT_ID, PROVIDER_ID, "
                                   "TIMESHEET_DATE, COMMENTS, UNSAVED) SELECT CLIENT_ID, ID, ?, ?, '', 'Y' FROM INCIDENT "
                                   "WHERE ID = ?"),
                    {provider, IsoDateText(day), incident});
            id = SQLScalar(db, find, key);
        }
        reply.ResultStream = server.QueryStream(db, QStringLiteral("SELECT ?"), {id.isNull() ? 0 : id.toInt()},
                                                ScheduleDeclaredFields(Schedule, QStringLiteral("CreateTimeSheetActivities")),
                                                call.DefinitionsOnly());
    });
    return reply;
}

// "UpdateTimeSheetactivitiesAndGoals" (record, comment, activity IDs, goal
// IDs): the record's choices replaced; the record is kept from then on.
TSOAReply UpdateTimeSheetActivitiesAndGoals(TKalmoraServer &server, TCall &call)
{
    RequireAccessRight(server, call, EditorRight, QStringLiteral("change timesheets"));
    const int header = VarToInt(call.Arg(0));
    const int own = OwnTimesheetProvider(server, call.Session);
    int done = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery record = SQLExec(db, QStringLiteral("SELECT TIMESHEET_DATE, COALESCE(PROVIDER_ID, 0) FROM "
                                                      "TIMESHEET_ACTIVITYHEADER WHERE ID = ?"),
                                   {header});
        const bool found = record.next();
        // A user who sees only his own records changes only his own provider's.
        if (found && own >= 0 && record.value(1).toInt() != own)
            throw Exception(QStringLiteral("You can't open/edit other providers' time sheet other than yours"));
        if (found && record.value(1).toInt() > 0)
            ScheduleRefusePostedDay(db, ScheduleArgDate(record.value(0)), record.value(1).toInt(), -1);
        db.transaction();
        done = SQLExec(db, QStringLiteral("UPDATE TIMESHEET_ACTIVITYHEADER SET COMMENTS = ?, UNSAVED = 'N' WHERE ID = ? AND "
                                          "COALESCE(DELETED, 'N') <> 'Y'"),
                       {VarToStr(call.Arg(1)), header})
                   .numRowsAffected();
        if (done > 0) {
            SQLExec(db, QStringLiteral("DELETE FROM TIMESHEET_ACTIVITYDETAIL WHERE HEADER_ID = ?"), {header});
            SQLExec(db, QStringLiteral("DELETE FROM TIMESHEET_ACTIVITYGOAL WHERE HEADER_ID = ?"), {header});
            using KalmoraServerAreaHelpers::IDArray;
            using KalmoraServerAreaHelpers::PositiveIDList;
            SQLExec(db, QStringLiteral("INSERT INTO TIMESHEET_ACTIVITYDETAIL (HEADER_ID, ACTIVITY_ID) SELECT ?, value "
                                       "FROM json_each(?)"),
                    {header, IDArray(PositiveIDList(call.Arg(2)))});
            SQLExec(db, QStringLiteral("INSERT INTO TIMESHEET_ACTIVITYGOAL (HEADER_ID, INCIDENTGOAL_ID) SELECT ?, value "
                                       "FROM json_each(?)"),
                    {header, IDArray(PositiveIDList(call.Arg(3)))});
        }
        CommitTransaction(db);
    });
    return Value(done);
}

// "RollbackTimeSheetActivities" (record): a record never saved goes again.
TSOAReply RollbackTimeSheetActivities(TKalmoraServer &server, TCall &call)
{
    RequireAccessRight(server, call, EditorRight, QStringLiteral("change timesheets"));
    const int header = VarToInt(call.Arg(0));
    int removed = 0;
    server.Run([&](QSqlDatabase &db) {
        removed = SQLExec(db, QStringLiteral("DELETE FROM TIMESHEET_ACTIVITYHEADER WHERE ID = ? AND UNSAVED = 'Y'"), {header})
                      .numRowsAffected();
    });
    return Value(removed);
}

void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        EnsureTable(db, QStringLiteral("TIMESHEET_HEADER"),
                    {{"LOCATION_ID", "INTEGER"}, {"RESOURCE_ID", "INTEGER"}, {"TIMESHEET_DATE", "DATE"},
                     {"PROVIDER_ID", "INTEGER"}, {"START_TIME", "INTEGER"}, {"STOP_TIME", "INTEGER"},
                     {"INTERVAL", "INTEGER"}, {"STATUS", "VARCHAR(1)"}, {"BATCH_ID", "INTEGER"},
                     {"FINALIZED_BY", "INTEGER"}, {"FINALIZED_AT", "DATETIME"}});
        EnsureTable(db, QStringLiteral("TIME_SHEET"),
                    {{"TIMESHEET_HEADERID", "INTEGER"}, {"STATUS", "VARCHAR(1)"}, {"FEE_ID", "INTEGER"},
                     {"INCIDENT_ID", "INTEGER"}, {"COMMENT", "VARCHAR(1024)"}, {"START_MILE", "INTEGER"},
                     {"STOP_MILE", "INTEGER"}, {"MILEAGE_COMMENT", "VARCHAR(1024)"}, {"START_TIME", "INTEGER"},
                     {"END_TIME", "INTEGER"}, {"APPOINTMENT_ID", "INTEGER"}, {"GROUP_INDEX", "INTEGER"},
                     {"ORIGINAL_FEEID", "INTEGER"}, {"ORIGINAL_INCIDENTID", "INTEGER"},
                     {"DESCRIPTION", "VARCHAR(128)"}, {"APPOINTMENT_CLIENTNAME", "VARCHAR(128)"}});
        // The blocks a committed charge took: charged once, never offered again.
        EnsureTable(db, QStringLiteral("TIMESHEET_CHARGED"), {{"TIMESHEET_ID", "INTEGER"}, {"TRANSACTION_ID", "INTEGER"}});
        EnsureTable(db, QStringLiteral("TIMESHEET_ACTIVITYHEADER"),
                    {{"CLIENT_ID", "INTEGER"}, {"INCIDENT_ID", "INTEGER"}, {"PROVIDER_ID", "INTEGER"},
                     {"TIMESHEET_DATE", "DATE"}, {"COMMENTS", "VARCHAR(8192)"}, {"DELETED", "VARCHAR(1)"},
                     {"DELETE_STAMP", "DATETIME"}, {"DELETED_BY", "INTEGER"}, {"UNSAVED", "VARCHAR(1)"}});
        EnsureTable(db, QStringLiteral("TIMESHEET_ACTIVITY"), {{"DESCRIPTION", "VARCHAR(2048)"}, {"DELETED", "VARCHAR(1)"}});
        EnsureTable(db, QStringLiteral("TIMESHEET_ACTIVITYDETAIL"), {{"HEADER_ID", "INTEGER"}, {"ACTIVITY_ID", "INTEGER"}});
        EnsureTable(db, QStringLiteral("TIMESHEET_ACTIVITYGOAL"), {{"HEADER_ID", "INTEGER"}, {"INCIDENTGOAL_ID", "INTEGER"}});
        // A timesheet removed takes its blocks with it.
        SQLExec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS TIMESHEET_HEADER_GONE AFTER DELETE ON "
                                   "TIMESHEET_HEADER BEGIN DELETE FROM TIME_SHEET WHERE TIMESHEET_HEADERID = OLD.ID; "
                                   "END"));
        // A block's ID may come again once it is gone; its mark must not.
        SQLExec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS TIME_SHEET_GONE AFTER DELETE ON TIME_SHEET BEGIN "
                                   "DELETE FROM TIMESHEET_CHARGED WHERE TIMESHEET_ID = OLD.ID; END"));
    });
}

// The timesheet (header ID) a written block or header belongs to; null when
// the row names none.
QVariant WrittenTimesheet(QSqlDatabase &db, const TKalmoraServer::TRowWrite &AWrite)
{
    const bool header = AWrite.Table.compare(QLatin1String("TIMESHEET_HEADER"), Qt::CaseInsensitive) == 0;
    QVariant headerID;
    if (const qsizetype at = AWrite.Columns.indexOf(QLatin1String("TIMESHEET_HEADERID"));
        !header && AWrite.Kind == TKalmoraServer::TRowWrite::TKind::Insert && at >= 0)
        headerID = AWrite.Values.value(at);
    else if (header)
        headerID = AWrite.KeyValue(QStringLiteral("ID"));
    else
        headerID = AWrite.StoredValue(db, QStringLiteral("TIMESHEET_HEADERID"));
    return headerID.isValid() && !headerID.isNull() ? headerID : QVariant();
}

// A posted timesheet is charged and stays as posted; a finalized one changes
// only for those allowed to change finalized timesheets, whatever writes it.
TKalmoraServer::TRowGuard TimesheetGuard(TKalmoraServer &server, const TKalmoraServerSession &ASession)
{
    const bool mayChangeFinalized = server.HasRight(ASession, {ChangeFinalizedRight}, 0x8000);
    const int own = OwnTimesheetProvider(server, ASession);
    return [mayChangeFinalized, own](QSqlDatabase &db, const TKalmoraServer::TRowWrite &AWrite) {
        const QVariant header = WrittenTimesheet(db, AWrite);
        if (!header.isValid())
            return;
        QSqlQuery h = SQLExec(db, QStringLiteral("SELECT COALESCE(STATUS, ''), COALESCE(PROVIDER_ID, 0) FROM "
                                                 "TIMESHEET_HEADER WHERE ID = ?"),
                              {header});
        if (!h.next())
            return;
        if (own >= 0 && h.value(1).toInt() != own)
            throw Exception(QStringLiteral("You can't open/edit other providers' time sheet other than yours"));
        const QString status = h.value(0).toString();
        if (status == QLatin1String("P"))
            throw Exception(PostedRefusal());
        if (status == QLatin1String("F") && !mayChangeFinalized)
            throw Exception(QStringLiteral("You are not allowed to change a finalized timesheet."));
    };
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {{Schedule, "TIME_SHEET", TimeSheet, ReadRight({EditorRight})},
                                                        {Schedule, "FinalizeTimeSheet", FinalizeTimeSheet,
                                                         WriteRight({FinalizeRight, ChangeFinalizedRight}, KalmoraRightBits::Access)},
                                                        {Schedule, "TIMESHEET_HEADER", TimeSheetHeader,
                                                         ReadRight({EditorRight, PostRight})},
                                                        {Schedule, "AdjustTimeSheet", AdjustTimeSheet,
                                                         WriteRight({EditorRight}, KalmoraRightBits::Access)},
                                                        {Schedule, "InsertTimeSheet", InsertTimeSheet,
                                                         WriteRight({EditorRight}, KalmoraRightBits::Access)},
                                                        {Schedule, "TIMESHEET_CHARGE", TimeSheetCharge,
                                                         ReadRight({PostRight})},
                                                        {Schedule, "PostTimeSheet", PostTimeSheet,
                                                         WriteRight({PostRight}, KalmoraRightBits::Access)},
                                                        {Schedule, "TIMESHEET_DETAIL", TimeSheetDetail,
                                                         ReadRight({EditorRight, PostRight})},
                                                        {Schedule, "TimeSheetHasActivityGoals", TimeSheetHasActivityGoals,
                                                         ReadRight({EditorRight, PostRight})},
                                                        {Schedule, "TIMESHEET_ACTIVITY_HEADER", TimeSheetActivityHeader,
                                                         ReadRight({EditorRight, PostRight, KalmoraScreens::Schedule})},
                                                        {Schedule, "GROUP_ATTENDANCE", GroupAttendance,
                                                         ReadRight({EditorRight, KalmoraScreens::Schedule, KalmoraScreens::GroupRecord})},
                                                        {Schedule, "CreateTimeSheetActivities", CreateTimeSheetActivities,
                                                         WriteRight({EditorRight, KalmoraScreens::Schedule}, KalmoraRightBits::Access)},
                                                        {Schedule, "UpdateTimeSheetactivitiesAndGoals",
                                                         UpdateTimeSheetActivitiesAndGoals,
                                                         WriteRight({EditorRight}, KalmoraRightBits::Access)},
                                                        {Schedule, "RollbackTimeSheetActivities", RollbackTimeSheetActivities,
                                                         WriteRight({EditorRight}, KalmoraRightBits::Access)},
                                                        {Lookup, "GroupMemberActiveIncident", GroupMemberActiveIncident,
                                                         ReadRight({EditorRight, KalmoraScreens::Schedule, KalmoraScreens::GroupRecord})},
                                                        {Lookup, "TimesheetExists", TimesheetExists,
                                                         ReadRight({EditorRight, PostRight})},
                                                        {Lookup, "TimeSheetIncidents", TimeSheetIncidents,
                                                         ReadRight({EditorRight, PostRight})},
                                                        {Lookup, "FeesByProvider", FeesByProvider,
                                                         ReadRight({EditorRight, PostRight})},
                                                        {Lookup, "TimeSheetStates", TimeSheetStates,
                                                         ReadRight({EditorRight, PostRight})}});
    RegisterActivityQueries(server);
    // The editor saves its blocks through the generic change set.
    server.AllowChanges(QStringLiteral("TIME_SHEET"));
    server.SetTableModules(QStringLiteral("TIME_SHEET"), {EditorRight});
    server.SetTableModules(QStringLiteral("TIMESHEET_HEADER"), {EditorRight});
    for (const char *table : {"TIME_SHEET", "TIMESHEET_HEADER"})
        server.GuardRows(QString::fromLatin1(table), TimesheetGuard);
    // The editor archives the activities and goals of a client taken off a block.
    server.SetTableModules(QStringLiteral("TIMESHEET_ACTIVITYHEADER"), {EditorRight});
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Schedule, QStringLiteral("AdjustTimeSheet"),
                            KalmoraServerArguments::Declared({"Header=id!", "Start=minutes", "Stop=minutes", "-"}));
    server.DeclareArguments(Schedule, QStringLiteral("CreateTimeSheetActivities"),
                            KalmoraServerArguments::Declared({"Day=date", "Incident=id@INCIDENT", "Provider=id", "-"}));
    server.DeclareArguments(Schedule, QStringLiteral("FinalizeTimeSheet"),
                            KalmoraServerArguments::Declared({"Header=id", "User=id"}));
    server.DeclareArguments(Schedule, QStringLiteral("InsertTimeSheet"),
                            KalmoraServerArguments::Declared({"Header=id!", "Start=minutes", "Duration=minutes",
                                                              "Incident=id@INCIDENT", "Fee=id@FEE"}));
    server.DeclareArguments(Schedule, QStringLiteral("PostTimeSheet"), KalmoraServerArguments::Declared({"Batch=id"}));
    server.DeclareArguments(Schedule, QStringLiteral("RollbackTimeSheetActivities"),
                            KalmoraServerArguments::Declared({"Record=id"}));
    server.DeclareArguments(Schedule, QStringLiteral("UpdateTimeSheetactivitiesAndGoals"),
                            KalmoraServerArguments::Declared({"Record=id!", "Comment=text:8192", "Activities=ids",
                                                              "Goals=ids"}));
}

// The demo's booked clients get a fee, so that a provider's day of
// appointments becomes a timesheet that can be charged.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT INTO TIMESHEET_ACTIVITY (DESCRIPTION, DELETED) SELECT V.D, 'N' FROM (SELECT "
                                   "'Gross motor play' AS D UNION ALL SELECT 'Fine motor tasks' UNION ALL SELECT 'Speech "
                                   "articulation drills' UNION ALL SELECT 'Social skills group') V WHERE NOT EXISTS "
                                   "(SELECT 1 FROM TIMESHEET_ACTIVITY)"));
        if (!server.MakingDemo() || TKalmoraServer::TableColumns(db, QStringLiteral("APPOINTMENT")).isEmpty())
            return;
        // A treatment: not a product, and not of a drive (mileage) fee type.
        SQLExec(db, QStringLiteral("UPDATE APPOINTMENT SET FEE_ID = (SELECT MIN(F.ID) FROM FEE F LEFT JOIN FEE_TYPE T ON "
                                   "T.ID = F.FEE_TYPEID WHERE COALESCE(F.IS_PACKAGE, 'N') <> 'Y' AND COALESCE(F.DELETED, "
                                   "'N') <> 'Y' AND COALESCE(F.IS_PRODUCT, 'N') <> 'Y' AND COALESCE(F.MILEAGE_CODE, 'N') "
                                   "<> 'Y' AND COALESCE(T.CATEGORY, '') <> 'D') WHERE FEE_ID IS NULL AND CLIENT_ID IS "
                                   "NOT NULL"));
    });
}

const TKalmoraServerAreaRegistrar Registrar({"Timesheets", CreateSchema, Register, LoadDemo});

} // namespace KalmoraServerTimesheetsArea

void ScheduleRefusePostedDay(QSqlDatabase &db, const QDate &ADay, int AProviderID, int AIncidentID)
{
    if (!ADay.isValid())
        return;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM TIMESHEET_HEADER H WHERE H.STATUS = 'P' AND H.TIMESHEET_DATE = ?");
    QVariantList binds{IsoDateText(ADay)};
    if (AProviderID > 0) {
        sql += QStringLiteral(" AND H.PROVIDER_ID = ?");
        binds << AProviderID;
    }
    if (AIncidentID > 0) {
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM TIME_SHEET T WHERE T.TIMESHEET_HEADERID = H.ID AND "
                              "T.INCIDENT_ID = ?)");
        binds << AIncidentID;
    }
    if (SQLScalar(db, sql, binds).toInt() > 0)
        throw Exception(KalmoraServerTimesheetsArea::PostedRefusal());
}
