// The back office of the client web portal and the goal and test sheets on
// the development server: requests for appointments clients made online
// (listed, booked into the appointment book, deleted), card payments taken
// online that wait to be applied, the portal's settings lists, and the
// per-visit goal and functional-test sheets of an incident.
#include "Core/KalmoraServer.h"
#include "Accounts/KalmoraServer.Payments.h"
#include "Core/KalmoraServerArea.h"
#include "Schedule/KalmoraServer.Schedule.h"

#include "DateUtils.h"
#include "Exceptions.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QSqlQuery>
#include <utility>

namespace KalmoraServerWebPortalArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::Value;
using KalmoraServerAreaHelpers::ValueAndRows;
using KalmoraServerAreaHelpers::FieldRows;
using KalmoraServerAreaHelpers::IsoDateOrNull;
using KalmoraServerAreaHelpers::IsYes;

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);

constexpr int WebAppointmentModule = KalmoraScreens::WebAppointments;
constexpr int WebPaymentModule = KalmoraScreens::WebPayments;
constexpr int BookWebAppointmentRight = KalmoraActionRights::BookWebAppointments;
constexpr int ApplyWebPaymentRight = KalmoraActionRights::ApplyWebPayments;
constexpr int GoalSheetModule = KalmoraScreens::GoalSheets;

// The declared result fields without their origins: the rows are worked out
// here, and a save of them goes to the table the client names.
QList<TSOAFieldInfo> Fields(const QString &AService, const QString &AFunc)
{
    QList<TSOAFieldInfo> fields = CatalogueFunctionFields(AService, AFunc);
    for (TSOAFieldInfo &f : fields)
        f.Origin.clear();
    return fields;
}

// A date the client sent as a date, a date-time, a day number or ISO text.
QDate DateOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QDate();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        return d > 0 ? DayNumberToDateTime(d).date() : QDate();
    const QString s = v.toString();
    QDate date = QDate::fromString(s.left(10), Qt::ISODate);
    return date;
}

QString NowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void RequireRight(TKalmoraServer &server, const TCall &call, int AModule, int AMask, const QString &AWhat)
{
    if (!server.HasRight(call.Session, {AModule}, AMask))
        throw Exception(QStringLiteral("You have no right to %1.").arg(AWhat));
}

// The name of a contact as lists show it ("Last, First").
const QString ContactName = QStringLiteral(
    "TRIM(COALESCE(C.LAST_NAME, '') || CASE WHEN COALESCE(C.FIRST_NAME, '') <> '' THEN ', ' || C.FIRST_NAME ELSE '' "
    "END)");

// ---- web appointment requests ------------------------------------------

// "WEB_APPOINTMENT" (LocationID, Option, UserID and the sort order as an
// unnamed fourth value): pending requests (Option 0) or the others.
TSOAReply WebAppointments(TKalmoraServer &server, TCall &call)
{
    const int location = VarToInt(call.Param(QStringLiteral("LocationID")));
    const int option = VarToInt(call.Param(QStringLiteral("Option")));
    int sortBy = 0;
    for (const TSOAParam &p : call.Request.Params)
        if (p.Name.isEmpty())
            sortBy = VarToInt(p.Value);
    QStringList where{option == 0 ? QStringLiteral("W.STATUS IN ('P', 'U')")
                                  : QStringLiteral("W.STATUS NOT IN ('P', 'U')")};
    QVariantList binds;
    if (location > 0) {
        where << QStringLiteral("W.LOCATION_ID = ?");
        binds << location;
    }
    const QString order = sortBy == 0 ? QStringLiteral("ASC") : QStringLiteral("DESC");
    const QString sql =
        QStringLiteral("SELECT W.ID, W.CLIENT_ID, W.INCIDENT_ID, I.DESCRIPTION, %1, R.DESCRIPTION, "
                       "W.APPOINTMENT_DATE, W.START_TIME, W.DURATION, W.STATUS, C.HOME_EMAIL, C.WORK_EMAIL, "
                       "L.COMPANY_NAME, W.NOTES FROM WEB_APPOINTMENT_REQUEST W LEFT JOIN CONTACT C ON C.ID = "
                       "W.CLIENT_ID LEFT JOIN INCIDENT I ON I.ID = W.INCIDENT_ID LEFT JOIN RESOURCE R ON R.ID = "
                       "COALESCE(W.RESOURCE_ID, (SELECT X.ID FROM RESOURCE X WHERE X.DESCRIPTION = W.RESOURCE_NAME AND "
                       "COALESCE(X.DELETED, 'N') <> 'Y' ORDER BY X.ID LIMIT 1)) "
                       "LEFT JOIN LOCATIONS L ON L.ID = W.LOCATION_ID WHERE %2 ORDER BY "
                       "W.APPOINTMENT_DATE %3, W.START_TIME %3, W.ID %3")
            .arg(ContactName, where.join(QStringLiteral(" AND ")), order);
    return FieldRows(server, call, Fields(Schedule, QStringLiteral("WEB_APPOINTMENT")), sql, binds);
}

// The mail sender of a location: its schedule settings, else the office's own address.
const QString SenderAddress = QStringLiteral(
    "COALESCE(NULLIF(S.FROM_ADDRESS, ''), L.EMAIL), COALESCE(NULLIF(S.FROM_FULLNAME, ''), L.COMPANY_NAME)");
// A declined request's notice ends with the office's footer for declined
// appointments; an office that wrote none keeps its one footer there.
const QString SenderColumns =
    SenderAddress + QStringLiteral(", COALESCE(NULLIF(TRIM(S.EMAIL_FOOTER_DECLINED), ''), S.EMAIL_FOOTER)");
// The confirmation names the provider only where the office's template asks.
const QString ConfirmedResource = QStringLiteral("CASE WHEN COALESCE(S.EMAIL_INCLUDERESOURCENAME, 'Y') = 'Y' THEN "
                                                 "R.DESCRIPTION END");

// "BOOK_WEB_APPOINTMENT" (WebID, Token): books a pending request into the
// appointment book (status "B") and answers what the notices need; no row
// when the request is not pending any more.
TSOAReply BookWebAppointment(TKalmoraServer &server, TCall &call)
{
    if (call.DefinitionsOnly())
        return ValueAndRows(QVariant(), TSOADataStreamWriter(Fields(Schedule, QStringLiteral("BOOK_WEB_APPOINTMENT"))).Finish());
    RequireRight(server, call, BookWebAppointmentRight, 0x8000, QStringLiteral("book web appointments"));
    const int webID = VarToInt(call.Param(QStringLiteral("WebID")));
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        if (!db.transaction())
            throw Exception(QStringLiteral("Cannot start a transaction"));
        try {
            // The request's resource, by ID or by the name the portal gave.
            SQLExec(db,
                    QStringLiteral("UPDATE WEB_APPOINTMENT_REQUEST SET RESOURCE_ID = (SELECT X.ID FROM RESOURCE X WHERE "
                                   "X.DESCRIPTION = RESOURCE_NAME) WHERE ID = ? AND RESOURCE_ID IS NULL"),
                    {webID});
            QSqlQuery w = SQLExec(db,
                                  QStringLiteral("SELECT LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                                                 "APPOINTMENT_DATE, START_TIME, DURATION, NOTES FROM "
                                                 "WEB_APPOINTMENT_REQUEST WHERE ID = ? AND STATUS = 'P'"),
                                  {webID});
            int apptID = 0;
            if (w.next() && (w.value(1).isNull() || w.value(5).toInt() <= 0)) {
                // No provider or no hour to book at: the request cannot be
                // booked as asked.
                SQLExec(db, QStringLiteral("UPDATE WEB_APPOINTMENT_REQUEST SET STATUS = 'U' WHERE ID = ?"), {webID});
            } else if (w.isValid()) {
                // A request goes into the book as a booking does: onto a day
                // whose timesheet is open, a free time within the hours.
                TScheduleSlot slot;
                slot.Date = QDate::fromString(w.value(4).toString().left(10), Qt::ISODate);
                slot.Start = w.value(5).toInt();
                slot.Duration = w.value(6).toInt();
                slot.Resources = {w.value(1).toInt()};
                if (ScheduleDayClosed(db, w.value(0).toInt(), slot.Date, slot.Resources))
                    throw Exception(ScheduleDayClosedText());
                ScheduleCheckSlot(db, slot);
                QSqlQuery ins = SQLExec(
                    db,
                    QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                                   "APPOINTMENT_DATE, START_TIME, DURATION, STATUS, NOTES, WEB_BYCLIENT, CREATE_STAMP) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, 'P', ?, 'Y', ?)"),
                    {w.value(0), w.value(1), w.value(2), w.value(3), w.value(4), w.value(5), w.value(6), w.value(7),
                     ScheduleStamp()});
                apptID = ins.lastInsertId().toInt();
                SQLExec(db,
                        QStringLiteral("UPDATE WEB_APPOINTMENT_REQUEST SET STATUS = 'B', APPOINTMENT_ID = ?, "
                                       "PROCESSED_BY = ?, PROCESS_STAMP = ? WHERE ID = ?"),
                        {apptID, call.Session.UserID, NowText(), webID});
            }
            const QString sql = QStringLiteral(
                "SELECT W.ID, W.CLIENT_ID, W.LOCATION_ID, W.APPOINTMENT_DATE, W.START_TIME, %2, "
                "C.FIRST_NAME, C.HOME_EMAIL, C.WORK_EMAIL, %1, NULL, NULL, S.EMAIL_FOOTER, "
                "TRIM(COALESCE(C.FIRST_NAME, '') || ' ' || COALESCE(C.LAST_NAME, '')), NULL, PC.WC_ID, C.WC_ID, "
                "W.DURATION, R.PROVIDER_ID, COALESCE(PC.FIRST_NAME, R.DESCRIPTION), "
                "COALESCE(NULLIF(TRIM(COALESCE(PC.FIRST_NAME, '') || ' ' || COALESCE(PC.LAST_NAME, '')), ''), "
                "R.DESCRIPTION), TRIM(COALESCE(C.FIRST_NAME, '') || ' ' || COALESCE(C.LAST_NAME, '')), W.INCIDENT_ID, "
                "L.COMPANY_NAME FROM WEB_APPOINTMENT_REQUEST W LEFT JOIN CONTACT C ON C.ID = W.CLIENT_ID LEFT JOIN "
                "RESOURCE R ON R.ID = W.RESOURCE_ID LEFT JOIN CONTACT PC ON PC.ID = R.PROVIDER_ID LEFT JOIN LOCATIONS "
                "L ON L.ID = W.LOCATION_ID LEFT JOIN LOCATION_SCHEDULE S ON S.LOCATION_ID = W.LOCATION_ID WHERE W.ID "
                "= ? AND ? > 0")
                                    .arg(SenderAddress, ConfirmedResource);
            stream = server.QueryStream(db, sql, {webID, apptID}, Fields(Schedule, QStringLiteral("BOOK_WEB_APPOINTMENT")));
            CommitTransaction(db);
        } catch (...) {
            db.rollback();
            throw;
        }
    });
    return ValueAndRows(QVariant(), stream);
}

// "DeleteWebAppointment" (WebAppts, Token): marks the requests deleted ("X")
// and answers one row per request for its cancellation notice.
TSOAReply DeleteWebAppointment(TKalmoraServer &server, TCall &call)
{
    const QList<TSOAFieldInfo> fields = Fields(Schedule, QStringLiteral("DeleteWebAppointment"));
    if (call.DefinitionsOnly())
        return ValueAndRows(QVariant(), TSOADataStreamWriter(fields).Finish());
    RequireRight(server, call, WebAppointmentModule, 4, QStringLiteral("delete web appointments"));
    const QList<int> ids = KalmoraServerAreaHelpers::IDList(call.Param(QStringLiteral("WebAppts")));
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        if (ids.isEmpty()) {
            stream = TSOADataStreamWriter(fields).Finish();
            return;
        }
        const QString in = KalmoraServerAreaHelpers::IDsIn();
        const QVariantList binds{KalmoraServerAreaHelpers::IDArray(ids)};
        stream = server.QueryStream(
            db,
            QStringLiteral("SELECT W.LOCATION_ID, W.APPOINTMENT_DATE, W.START_TIME, C.WC_ID, C.FIRST_NAME, "
                           "C.HOME_EMAIL, C.WORK_EMAIL, %1 FROM WEB_APPOINTMENT_REQUEST W LEFT JOIN CONTACT C ON C.ID "
                           "= W.CLIENT_ID LEFT JOIN LOCATIONS L ON L.ID = W.LOCATION_ID LEFT JOIN LOCATION_SCHEDULE S "
                           "ON S.LOCATION_ID = W.LOCATION_ID WHERE W.ID IN (%2) AND W.STATUS IN ('P', 'U') ORDER BY W.ID")
                .arg(SenderColumns, in),
            binds, fields);
        SQLExec(db,
                QStringLiteral("UPDATE WEB_APPOINTMENT_REQUEST SET STATUS = 'X', PROCESSED_BY = ?, PROCESS_STAMP = ? "
                               "WHERE ID IN (%1) AND STATUS IN ('P', 'U')")
                    .arg(in),
                QVariantList{call.Session.UserID, NowText()} + binds);
    });
    return ValueAndRows(QVariant(), stream);
}

// "CheckWebAppointment": who is to be reminded of requests still waiting:
// the users who may book them, while any is pending.
TSOAReply CheckWebAppointment(TKalmoraServer &server, TCall &call)
{
    return FieldRows(server, call, Fields(Schedule, QStringLiteral("CheckWebAppointment")),
                     QStringLiteral("SELECT DISTINCT P.USER_ID FROM KALMORA_PRIVILEGES P WHERE P.ACTION_ID = ? AND "
                                    "P.ACCESS_PRIVILEGE = 'Y' AND COALESCE(P.PRIVILEGE_TYPE, '') <> 'R' AND EXISTS (SELECT 1 "
                                    "FROM WEB_APPOINTMENT_REQUEST WHERE STATUS = 'P') ORDER BY 1"),
                     {WebAppointmentModule});
}

// ---- pending web payments ------------------------------------------------

// "WEB_PAYMENT" (Option, LocationID): pending (Option 0) or applied payments.
TSOAReply WebPayments(TKalmoraServer &server, TCall &call)
{
    const int option = VarToInt(call.Param(QStringLiteral("Option")));
    const int location = VarToInt(call.Param(QStringLiteral("LocationID")));
    QStringList where{option == 0 ? QStringLiteral("P.POST_STAMP IS NULL") : QStringLiteral("P.POST_STAMP IS NOT NULL")};
    QVariantList binds;
    if (location > 0) {
        where << QStringLiteral("P.LOCATION_ID = ?");
        binds << location;
    }
    return FieldRows(server, call, Fields(Operation, QStringLiteral("WEB_PAYMENT")),
                     QStringLiteral("SELECT P.ID, P.CLIENT_ID, %1, P.CREATE_STAMP, P.APPROVED_AMOUNT, P.POST_STAMP, U.NAME, "
                                    "P.SALE_ID, P.APPROVAL_CODE, L.COMPANY_NAME FROM WEB_PENDING_PAYMENT P LEFT JOIN CONTACT C "
                                    "ON C.ID = P.CLIENT_ID LEFT JOIN KALMORA_USERS U ON U.ID = P.POSTED_BY LEFT JOIN LOCATIONS "
                                    "L ON L.ID = P.LOCATION_ID WHERE %2 ORDER BY P.CREATE_STAMP, P.ID")
                         .arg(ContactName, where.join(QStringLiteral(" AND "))),
                     binds);
}

// "ApplyWebPendingPayment" (ID): posts a pending payment to the client's
// account with the portal's payment method of its office. Answers the ID
// applied, 0 when there is no such pending payment, -1 when the office has
// no payment method for portal payments; one applied already is refused.
TSOAReply ApplyWebPendingPayment(TKalmoraServer &server, TCall &call)
{
    RequireRight(server, call, ApplyWebPaymentRight, 0x8000, QStringLiteral("apply web payments"));
    bool ok = false;
    const int id = VarToStr(call.Arg(0)).trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("Invalid pending payment ID: %1").arg(VarToStr(call.Arg(0))));
    int answer = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT P.LOCATION_ID, G.XCHARGE_PAYMENTMETHOD, P.CLIENT_ID, P.APPROVED_AMOUNT, "
                                             "P.CREATE_STAMP, P.SALE_ID, P.APPROVAL_CODE FROM WEB_PENDING_PAYMENT P "
                                             "LEFT JOIN WEB_PAYMENT_GATEWAY G ON G.ID = P.LOCATION_ID WHERE P.ID = ? "
                                             "AND P.POST_STAMP IS NULL"),
                              {id});
        if (!q.next()) {
            // Applied once: a second run (another desk, a list not reloaded) is told why nothing happened.
            if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM WEB_PENDING_PAYMENT WHERE ID = ? AND POST_STAMP IS NOT NULL"),
                          {id})
                    .toInt()
                > 0)
                throw Exception(QStringLiteral("The pending payment %1 was applied already.").arg(id));
            return;
        }
        const int method = q.value(1).toInt();
        if (method <= 0) {
            answer = -1;
            return;
        }
        // Applying puts the card payment on the client's account, as money
        // of the client not yet applied to a charge; the pending row only
        // records that it was taken over.
        KalmoraServerPaymentsArea::THeader h;
        h.ClientID = q.value(2);
        h.PartyID = q.value(2);
        h.LocationID = q.value(0);
        h.Date = KalmoraServerPaymentsArea::LedgerDate(q.value(4));
        h.MethodID = method;
        h.Amount = VarToCurrency(q.value(3));
        h.Description = QStringLiteral("Online payment");
        h.ReceiptID = VarToStr(q.value(5));
        h.XCResult = VarToStr(q.value(6));
        InTransaction(db, [&] {
            const int header = KalmoraServerPaymentsArea::AddHeader(db, h, call.Session.UserID);
            if (h.Amount != Currency())
                KalmoraServerPaymentsArea::AddLine(db, header, 0, h.Amount, call.Session.UserID);
            SQLExec(db,
                    QStringLiteral("UPDATE WEB_PENDING_PAYMENT SET POST_STAMP = ?, POSTED_BY = ?, PAYMENTMETHOD_ID = ? "
                                   "WHERE ID = ?"),
                    {NowText(), call.Session.UserID, method, id});
        });
        answer = id;
    });
    return Value(answer);
}

// ---- portal settings -----------------------------------------------------

// A settings list whose rows the area keeps in ATable: the fields named in
// AStored are saved there, the others are only shown. Reading writes
// nothing: the rows of each office and fee are made with the office or fee
// (PortalRowsSchema).
TSOAReply StoredList(TKalmoraServer &server, TCall &call, const QString &AFunc, const QString &ATable,
                     const QStringList &AStored, const QString &ASelect)
{
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        QList<TSOAFieldInfo> fields = CatalogueFunctionFields(Lookup, AFunc);
        for (TSOAFieldInfo &f : fields)
            f.Origin = AStored.contains(f.Name) ? ATable + QLatin1Char('.') + f.Name : QString();
        stream = server.QueryStream(db, ASelect, {}, fields, call.DefinitionsOnly());
    });
    return ValueAndRows(QVariant(), stream);
}

// "PENDINGPAYMENT_EXISTS": one row per online payment not applied yet.
TSOAReply PendingPaymentExists(TKalmoraServer &server, TCall &call)
{
    return FieldRows(server, call, Fields(Lookup, QStringLiteral("PENDINGPAYMENT_EXISTS")),
                     QStringLiteral("SELECT ID FROM WEB_PENDING_PAYMENT WHERE POST_STAMP IS NULL ORDER BY ID"),
                     {});
}

// ---- goal and test sheets ---------------------------------------------------

// The header of an incident's sheet on a date, made on first open; 0 for
// an unknown incident or no date.
int SheetHeader(QSqlDatabase &db, const QString &ATable, int AIncident, const QDate &ADate, const QVariantList &AExtra)
{
    if (AIncident <= 0 || !ADate.isValid()
        || SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = ?"), {AIncident}).toInt() == 0)
        return 0;
    const QVariant have = SQLScalar(db,
                                    QStringLiteral("SELECT ID FROM %1 WHERE INCIDENT_ID = ? AND SERVICE_DATE = ? AND "
                                                   "COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID LIMIT 1")
                                        .arg(ATable),
                                    {AIncident, IsoDateOrNull(ADate)});
    if (have.isValid() && !have.isNull())
        return have.toInt();
    if (AExtra.isEmpty()) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("INSERT INTO %1 (INCIDENT_ID, SERVICE_DATE, LAST_MODIFIED, DELETED) VALUES "
                                             "(?, ?, ?, 'N')")
                                  .arg(ATable),
                              {AIncident, IsoDateOrNull(ADate), NowText()});
        return q.lastInsertId().toInt();
    }
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("INSERT INTO %1 (INCIDENT_ID, SERVICE_DATE, IEP_EXPIRY_DATE, "
                                         "TRIANNUAL_DUE_DATE, LAST_MODIFIED, DELETED) VALUES (?, ?, ?, ?, ?, 'N')")
                              .arg(ATable),
                          {AIncident, IsoDateOrNull(ADate), AExtra.value(0), AExtra.value(1), NowText()});
    return q.lastInsertId().toInt();
}

// "INCIDENT_GOAL_HEADER" (IncidentID, ServiceDate, IEPExpiryDate,
// TriannualDueDate): the sheet's header, made on first open. NEW_GOAL is
// "Y" while the incident has no earlier goal sheet.
TSOAReply GoalHeader(TKalmoraServer &server, TCall &call)
{
    const QList<TSOAFieldInfo> fields = Fields(Documentation, QStringLiteral("INCIDENT_GOAL_HEADER"));
    if (call.DefinitionsOnly())
        return ValueAndRows(QVariant(), TSOADataStreamWriter(fields).Finish());
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const QDate date = DateOf(call.Param(QStringLiteral("ServiceDate")));
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        const int id = SheetHeader(db, QStringLiteral("INCIDENT_GOAL_HEADER"), incident, date,
                                   {IsoDateOrNull(DateOf(call.Param(QStringLiteral("IEPExpiryDate")))),
                                    IsoDateOrNull(DateOf(call.Param(QStringLiteral("TriannualDueDate"))))});
        stream = server.QueryStream(
            db,
            QStringLiteral("SELECT H.ID, H.INCIDENT_ID, H.SERVICE_DATE, H.IEP_EXPIRY_DATE, H.TRIANNUAL_DUE_DATE, "
                           "H.LAST_MODIFIED, CASE WHEN EXISTS (SELECT 1 FROM INCIDENT_GOAL_HEADER X WHERE "
                           "X.INCIDENT_ID = H.INCIDENT_ID AND X.SERVICE_DATE < H.SERVICE_DATE AND COALESCE(X.DELETED, "
                           "'N') <> 'Y') THEN 'N' ELSE 'Y' END FROM INCIDENT_GOAL_HEADER H WHERE H.ID = ?"),
            {id}, fields);
    });
    return ValueAndRows(QVariant(), stream);
}

TSOAReply TestHeader(TKalmoraServer &server, TCall &call)
{
    const QList<TSOAFieldInfo> fields = Fields(Documentation, QStringLiteral("INCIDENT_TEST_HEADER"));
    if (call.DefinitionsOnly())
        return ValueAndRows(QVariant(), TSOADataStreamWriter(fields).Finish());
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const QDate date = DateOf(call.Param(QStringLiteral("ServiceDate")));
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        const int id = SheetHeader(db, QStringLiteral("INCIDENT_TEST_HEADER"), incident, date, {});
        stream = server.QueryStream(db,
                                    QStringLiteral("SELECT ID, INCIDENT_ID, SERVICE_DATE, LAST_MODIFIED FROM "
                                                   "INCIDENT_TEST_HEADER WHERE ID = ?"),
                                    {id}, fields);
    });
    return ValueAndRows(QVariant(), stream);
}

const QString GoalColumns = QStringLiteral(
    "G.ID, G.INCIDENTGOALHEADER_ID, G.GOAL_ID, G.DESCRIPTION, G.TARGET_PERCENTAGE, G.MET, G.MET_DATE, "
    "G.MET_PERCENTAGE, G.GOAL_TERM, G.START_DATE, G.END_DATE, G.ORDINAL, G.COMMENTS, G.TODAY, G.DURATION, G.DELETED, "
    "G.DELETE_STAMP, G.DELETED_BY, G.UPDATED, G.SHOW_GOAL, GC.CODE, "
    // the score this goal reached at the incident's previous sheet
    "(SELECT P.MET_PERCENTAGE FROM INCIDENT_GOAL P JOIN INCIDENT_GOAL_HEADER PH ON PH.ID = P.INCIDENTGOALHEADER_ID "
    "WHERE PH.INCIDENT_ID = H.INCIDENT_ID AND PH.SERVICE_DATE < H.SERVICE_DATE AND P.GOAL_ID = G.GOAL_ID AND "
    "COALESCE(P.DELETED, 'N') <> 'Y' ORDER BY PH.SERVICE_DATE DESC LIMIT 1), ");

QByteArray GoalRows(TKalmoraServer &server, QSqlDatabase &db, int AHeader, const QString &ANew, bool ADefinitionsOnly)
{
    return server.QueryStream(db,
                              QStringLiteral("SELECT %1 %2 FROM INCIDENT_GOAL G JOIN INCIDENT_GOAL_HEADER H ON H.ID = "
                                             "G.INCIDENTGOALHEADER_ID LEFT JOIN GOAL GC ON GC.ID = G.GOAL_ID WHERE "
                                             "G.INCIDENTGOALHEADER_ID = ? ORDER BY G.ORDINAL, G.ID")
                                  .arg(GoalColumns, ANew),
                              {AHeader}, Fields(Documentation, QStringLiteral("INCIDENT_GOALS")), ADefinitionsOnly);
}

// "INCIDENT_GOALS" (IncidentGoalHeaderID, UserID): the rows of a sheet.
TSOAReply Goals(TKalmoraServer &server, TCall &call)
{
    const int header = VarToInt(call.Param(QStringLiteral("IncidentGoalHeaderID")));
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        stream = GoalRows(server, db, header, QStringLiteral("'N'"), call.DefinitionsOnly());
    });
    return ValueAndRows(QVariant(), stream);
}

// "INCIDENTGOALS_CREATENEW" (IncidentGoalHeaderID, UserID): a new sheet
// is offered the goals still open on the incident's last sheet before it
// (one that holds goals: a sheet opened and left empty is no plan),
// marked new and numbered below 1. Nothing is stored here: the sheet's save
// inserts what the user keeps, so a cancelled sheet leaves no goals behind.
// A sheet that already holds goals shows them as stored. A user who brings
// the therapeutic interventions forward gets each goal's last ones.
TSOAReply GoalsCreateNew(TKalmoraServer &server, TCall &call)
{
    const int header = VarToInt(call.Param(QStringLiteral("IncidentGoalHeaderID")));
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        const bool interventions =
            IsYes(KalmoraServerAreaHelpers::UserValue(db, call.Session.UserID, "BRINGFORWARD_GOAL_COMMENTS"));
        const bool stored =
            call.DefinitionsOnly()
            || SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT_GOAL WHERE INCIDENTGOALHEADER_ID = ?"),
                         {header})
                       .toInt()
                   > 0;
        if (stored) {
            stream = GoalRows(server, db, header, QStringLiteral("'N'"), call.DefinitionsOnly());
            return;
        }
        stream = server.QueryStream(
            db,
            QStringLiteral(
                "SELECT -ROW_NUMBER() OVER (ORDER BY G.ORDINAL, G.ID), H.ID, G.GOAL_ID, G.DESCRIPTION, "
                "G.TARGET_PERCENTAGE, 'N', NULL, NULL, G.GOAL_TERM, G.START_DATE, NULL, G.ORDINAL, %1, 'N', NULL, "
                "'N', NULL, NULL, 'N', G.SHOW_GOAL, GC.CODE, G.MET_PERCENTAGE, 'Y' FROM INCIDENT_GOAL_HEADER H JOIN "
                "INCIDENT_GOAL G ON G.INCIDENTGOALHEADER_ID = (SELECT P.ID FROM INCIDENT_GOAL_HEADER P WHERE "
                "P.INCIDENT_ID = H.INCIDENT_ID AND P.SERVICE_DATE < H.SERVICE_DATE AND COALESCE(P.DELETED, 'N') <> 'Y' "
                "AND EXISTS (SELECT 1 FROM INCIDENT_GOAL X WHERE X.INCIDENTGOALHEADER_ID = P.ID AND COALESCE(X.DELETED, 'N') <> 'Y') ORDER BY P.SERVICE_DATE DESC, P.ID DESC LIMIT 1) LEFT JOIN GOAL GC ON GC.ID = G.GOAL_ID WHERE H.ID = "
                "? AND COALESCE(G.DELETED, 'N') <> 'Y' AND COALESCE(G.MET, 'N') <> 'Y' AND G.END_DATE IS NULL ORDER "
                "BY G.ORDINAL, G.ID")
                .arg(interventions ? QStringLiteral("G.COMMENTS") : QStringLiteral("NULL")),
            {header}, Fields(Documentation, QStringLiteral("INCIDENT_GOALS")));
    });
    return ValueAndRows(QVariant(), stream);
}

// "INCIDENT_TESTS" (IncidentTestHeaderID).
TSOAReply Tests(TKalmoraServer &server, TCall &call)
{
    const int header = VarToInt(call.Param(QStringLiteral("IncidentTestHeaderID")));
    return FieldRows(server, call, Fields(Documentation, QStringLiteral("INCIDENT_TESTS")),
                     QStringLiteral("SELECT ID, INCIDENTTESTHEADER_ID, FUNCTIONALTEST_ID, SCORE, DELETED, "
                                    "DELETE_STAMP, DELETED_BY FROM INCIDENT_TEST WHERE "
                                    "INCIDENTTESTHEADER_ID = ? ORDER BY ID"),
                     {header});
}

// "INCIDENT_GOALTESTS" (ClientID, IncidentID, Options): the goal sheets
// (Options 0) or test sheets of a client, of one incident or of all.
TSOAReply GoalTests(TKalmoraServer &server, TCall &call)
{
    const int client = VarToInt(call.Param(QStringLiteral("ClientID")));
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const bool tests = VarToInt(call.Param(QStringLiteral("Options"))) != 0;
    QVariantList binds{client};
    QString where = QStringLiteral("I.CLIENT_ID = ? AND COALESCE(H.DELETED, 'N') <> 'Y'");
    if (incident > 0) {
        where += QStringLiteral(" AND H.INCIDENT_ID = ?");
        binds << incident;
    }
    const QString sql =
        tests ? QStringLiteral("SELECT H.ID, H.SERVICE_DATE, H.INCIDENT_ID, I.DESCRIPTION, NULL, NULL, 'Y', "
                               "H.LAST_MODIFIED, 'N' FROM INCIDENT_TEST_HEADER H JOIN INCIDENT I ON I.ID = "
                               "H.INCIDENT_ID WHERE %1 ORDER BY H.SERVICE_DATE DESC, H.ID DESC")
                    .arg(where)
              : QStringLiteral("SELECT H.ID, H.SERVICE_DATE, H.INCIDENT_ID, I.DESCRIPTION, H.IEP_EXPIRY_DATE, "
                               "H.TRIANNUAL_DUE_DATE, 'Y', H.LAST_MODIFIED, COALESCE(H.MOST_RECENT, 'N') FROM "
                               "INCIDENT_GOAL_HEADER H JOIN INCIDENT I ON I.ID = H.INCIDENT_ID WHERE %1 ORDER BY "
                               "H.SERVICE_DATE DESC, H.ID DESC")
                    .arg(where);
    return FieldRows(server, call, Fields(Documentation, QStringLiteral("INCIDENT_GOALTESTS")), sql, binds);
}

// "ValidateIncidentGoalTests" (goal header, new-goal flag, test header):
// drops a sheet left without any goal or test row, so that sheets opened
// and left empty do not pile up. The flag is "Y" only for the first sheet of
// an incident that the user saved: that one stays even while empty.
TSOAReply ValidateGoalTests(TKalmoraServer &server, TCall &call)
{
    const int goalHeader = VarToInt(call.Arg(0));
    const int testHeader = VarToInt(call.Arg(2));
    if (IsYes(call.Arg(1)))
        return Value(0);
    // Every close of a sheet asks this, a viewer's too; an empty sheet holds
    // nothing to lose, and is dropped for one who may make sheets or delete
    // them. Anyone else leaves it as it is.
    const auto mayDrop = [&](const QString &ATable) {
        const QList<int> owners = server.TableModules(ATable);
        return server.HasWriteRight(call.Session, owners, 1) || server.HasWriteRight(call.Session, owners, 4);
    };
    if (!mayDrop(QStringLiteral("INCIDENT_GOAL_HEADER")) || !mayDrop(QStringLiteral("INCIDENT_TEST_HEADER")))
        return Value(0);
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db,
                QStringLiteral("UPDATE INCIDENT_GOAL_HEADER SET DELETED = 'Y', DELETE_STAMP = ?, DELETED_BY = ? WHERE "
                               "ID = ? AND NOT EXISTS (SELECT 1 FROM INCIDENT_GOAL WHERE INCIDENTGOALHEADER_ID = ?) AND "
                               "NOT EXISTS (SELECT 1 FROM INCIDENT_TEST WHERE INCIDENTTESTHEADER_ID = ?)"),
                {NowText(), call.Session.UserID, goalHeader, goalHeader, testHeader});
        SQLExec(db,
                QStringLiteral("UPDATE INCIDENT_TEST_HEADER SET DELETED = 'Y', DELETE_STAMP = ?, DELETED_BY = ? WHERE "
                               "ID = ? AND NOT EXISTS (SELECT 1 FROM INCIDENT_TEST WHERE INCIDENTTESTHEADER_ID = ?) AND "
                               "NOT EXISTS (SELECT 1 FROM INCIDENT_GOAL WHERE INCIDENTGOALHEADER_ID = ?)"),
                {NowText(), call.Session.UserID, testHeader, testHeader, goalHeader});
    });
    return Value(0);
}

// "IncidentGoalStatus" (IncidentID, ServiceDate): "C" once the incident is
// discharged before that date (its sheets are closed), else "O".
bool SheetClosed(QSqlDatabase &db, int AIncident, const QDate &ADate)
{
    const QDate d = DateOf(SQLScalar(db, QStringLiteral("SELECT DISCHARGE_DATE FROM INCIDENT WHERE ID = ?"), {AIncident}));
    return d.isValid() && (!ADate.isValid() || d < ADate);
}

TSOAReply GoalStatus(TKalmoraServer &server, TCall &call)
{
    const int incident = VarToInt(call.Arg(0));
    const QDate date = DateOf(call.Arg(1));
    bool closed = false;
    server.Run([&](QSqlDatabase &db) { closed = SheetClosed(db, incident, date); });
    return Value(closed ? QStringLiteral("C") : QStringLiteral("O"));
}

// The portal's rows of each office (its card gateway account, its place in
// the portal's order) and of each fee (its place in the order) are made with
// the office or fee, whichever save makes it, so that the settings dialog's
// lists are plain reads. Offices and fees of a database made before are
// given theirs here, fees in code order.
void PortalRowsSchema(TKalmoraServer &server)
{
    server.Exec(QStringLiteral("INSERT INTO WEB_PAYMENT_GATEWAY (ID) SELECT ID FROM LOCATIONS L WHERE NOT EXISTS "
                               "(SELECT 1 FROM WEB_PAYMENT_GATEWAY G WHERE G.ID = L.ID)"));
    server.Exec(QStringLiteral("INSERT INTO LOCATION_WEBORDERS (LOCATION_ID) SELECT L.ID FROM LOCATIONS L WHERE NOT "
                               "EXISTS (SELECT 1 FROM LOCATION_WEBORDERS W WHERE W.LOCATION_ID = L.ID) ORDER BY L.ID"));
    server.Exec(QStringLiteral("INSERT INTO FEE_WEBORDERS (FEE_ID) SELECT F.ID FROM FEE F WHERE NOT EXISTS (SELECT 1 "
                               "FROM FEE_WEBORDERS W WHERE W.FEE_ID = F.ID) ORDER BY F.CODE"));
    server.Exec(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS LOCATIONS_PORTAL_ROWS AFTER INSERT ON LOCATIONS BEGIN "
        "INSERT INTO WEB_PAYMENT_GATEWAY (ID) SELECT NEW.ID WHERE NOT EXISTS (SELECT 1 FROM WEB_PAYMENT_GATEWAY WHERE "
        "ID = NEW.ID); INSERT INTO LOCATION_WEBORDERS (LOCATION_ID) SELECT NEW.ID WHERE NOT EXISTS (SELECT 1 FROM "
        "LOCATION_WEBORDERS WHERE LOCATION_ID = NEW.ID); END"));
    server.Exec(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS FEE_PORTAL_ROWS AFTER INSERT ON FEE BEGIN INSERT INTO FEE_WEBORDERS (FEE_ID) "
        "SELECT NEW.ID WHERE NOT EXISTS (SELECT 1 FROM FEE_WEBORDERS WHERE FEE_ID = NEW.ID); END"));
}

void CreateSchema(TKalmoraServer &server)
{
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS WEB_APPOINTMENT_REQUEST (ID INTEGER PRIMARY KEY, CLIENT_ID INTEGER NOT NULL, "
        "INCIDENT_ID INTEGER, LOCATION_ID INTEGER NOT NULL, RESOURCE_ID INTEGER, APPOINTMENT_DATE DATE NOT NULL, "
        "RESOURCE_NAME VARCHAR(128), START_TIME INTEGER, DURATION INTEGER, NOTES VARCHAR(1024), STATUS VARCHAR(1) NOT "
        "NULL DEFAULT 'P', "
        "APPOINTMENT_ID INTEGER, CREATE_STAMP DATETIME, PROCESSED_BY INTEGER, PROCESS_STAMP DATETIME)"));
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS WEB_PENDING_PAYMENT (ID INTEGER PRIMARY KEY, CLIENT_ID INTEGER NOT NULL, "
        "LOCATION_ID INTEGER, CREATE_STAMP DATETIME, APPROVED_AMOUNT NUMERIC, SALE_ID VARCHAR(16), APPROVAL_CODE "
        "VARCHAR(16), POST_STAMP DATETIME, POSTED_BY INTEGER, PAYMENTMETHOD_ID INTEGER)"));
    // The card gateway account of each office (its ID is the office's).
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS WEB_PAYMENT_GATEWAY (ID INTEGER PRIMARY KEY, XCHARGE_AUTHKEY VARCHAR(32), "
        "XCHARGE_WEBID VARCHAR(16), XCHARGE_TERMINALID VARCHAR(16), XCHARGE_EMAIL VARCHAR(64), XCHARGE_PAYMENTMETHOD "
        "INTEGER, XCHARGE_WEB_USERID INTEGER)"));
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS FEE_WEBORDERS (ID INTEGER PRIMARY KEY, FEE_ID INTEGER)"));
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS LOCATION_WEBORDERS (ID INTEGER PRIMARY KEY, LOCATION_ID INTEGER)"));
    for (const char *table : {"INCIDENT_GOAL_HEADER", "INCIDENT_TEST_HEADER"}) {
        server.EnsureColumn(QString::fromLatin1(table), QStringLiteral("DELETED"), QStringLiteral("VARCHAR(1)"));
        server.EnsureColumn(QString::fromLatin1(table), QStringLiteral("DELETE_STAMP"), QStringLiteral("DATETIME"));
        server.EnsureColumn(QString::fromLatin1(table), QStringLiteral("DELETED_BY"), QStringLiteral("INTEGER"));
    }
    server.AllowChanges(QStringLiteral("WEB_PAYMENT_GATEWAY"));
    server.AllowChanges(QStringLiteral("FEE_WEBORDERS"));
    server.AllowChanges(QStringLiteral("LOCATION_WEBORDERS"));
    PortalRowsSchema(server);
}

// The card gateway account of each office.
TSOAReply WebportalZarirudarireds(TKalmoraServer &s, TCall &call)
{
    return StoredList(
        s, call, QStringLiteral("WEBPORTAL_ZARIRUDARIREDS"), QStringLiteral("WEB_PAYMENT_GATEWAY"),
        {QStringLiteral("ID"), QStringLiteral("XCHARGE_AUTHKEY"), QStringLiteral("XCHARGE_WEBID"),
         QStringLiteral("XCHARGE_TERMINALID"), QStringLiteral("XCHARGE_EMAIL"), QStringLiteral("XCHARGE_PAYMENTMETHOD"),
         QStringLiteral("XCHARGE_WEB_USERID")},
        QStringLiteral("SELECT G.ID, G.XCHARGE_AUTHKEY, G.XCHARGE_WEBID, G.XCHARGE_TERMINALID, G.XCHARGE_EMAIL, "
                       "G.XCHARGE_PAYMENTMETHOD, G.XCHARGE_WEB_USERID, L.COMPANY_NAME FROM WEB_PAYMENT_GATEWAY G JOIN "
                       "LOCATIONS L ON L.ID = G.ID WHERE COALESCE(L.DELETED, 'N') <> 'Y' ORDER BY L.COMPANY_NAME"));
}

// The portal's colours, each named by what it paints.
TSOAReply WebColors(TKalmoraServer &s, TCall &call)
{
    return StoredList(s, call, QStringLiteral("WEB_COLORS"), QStringLiteral("WEB_COLORS"),
                      {QStringLiteral("ID"), QStringLiteral("COLOR")},
                      QStringLiteral("SELECT ID, COLOR, CASE ID WHEN 1 THEN 'Header' WHEN 2 THEN 'Background' WHEN 3 "
                                     "THEN 'Buttons' WHEN 4 THEN 'Text' ELSE 'Colour ' || ID END FROM WEB_COLORS "
                                     "ORDER BY ID"));
}

// What the portal offers, in the stored order; the order rows follow the
// fees and offices as they come.
TSOAReply WebportalFees(TKalmoraServer &s, TCall &call)
{
    return StoredList(s, call, QStringLiteral("WEBPORTAL_FEES"), QStringLiteral("FEE_WEBORDERS"),
                      {QStringLiteral("ID"), QStringLiteral("FEE_ID")},
                      QStringLiteral("SELECT W.ID, W.FEE_ID, F.CODE, F.DESCRIPTION, W.ID FROM FEE_WEBORDERS W JOIN "
                                     "FEE F ON F.ID = W.FEE_ID WHERE COALESCE(F.DELETED, 'N') <> 'Y' ORDER BY W.ID"));
}

TSOAReply WebportalLocations(TKalmoraServer &s, TCall &call)
{
    return StoredList(s, call, QStringLiteral("WEBPORTAL_LOCATIONS"), QStringLiteral("LOCATION_WEBORDERS"),
                      {QStringLiteral("ID"), QStringLiteral("LOCATION_ID")},
                      QStringLiteral("SELECT W.ID, W.LOCATION_ID, L.COMPANY_NAME, W.ID FROM LOCATION_WEBORDERS W "
                                     "JOIN LOCATIONS L ON L.ID = W.LOCATION_ID ORDER BY W.ID"));
}

// "GoalList" (incident): the goal codes of the incident's provider type,
// and those kept for every type; all of them for an incident without a type.
TSOAReply GoalList(TKalmoraServer &s, TCall &call)
{
    return Value(KalmoraServerAreaHelpers::NameValueLines(s,
                          QStringLiteral("SELECT COALESCE(G.CODE, '') || ' - ' || COALESCE(G.DESCRIPTION, ''), G.ID FROM "
                                         "GOAL G WHERE COALESCE(G.DELETED, 'N') <> 'Y' AND (COALESCE(G.PROVIDERTYPE_ID, "
                                         "0) = 0 OR COALESCE((SELECT I.PROVIDERTYPE_ID FROM INCIDENT I WHERE I.ID = ?), "
                                         "0) IN (0, G.PROVIDERTYPE_ID)) ORDER BY G.CODE"),
                          {VarToInt(call.Arg(0))}));
}

TSOAReply FunctionalTests(TKalmoraServer &s, TCall &)
{
    return Value(KalmoraServerAreaHelpers::NameValueLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM FUNCTIONAL_TEST WHERE COALESCE(DELETED, "
                                            "'N') <> 'Y' ORDER BY DESCRIPTION")));
}

TSOAReply DescriptionByID(TKalmoraServer &s, TCall &call)
{
    const QString kind = VarToStr(call.Arg(0)).trimmed().toUpper();
    const QString table = kind == QLatin1String("GOAL")             ? QStringLiteral("GOAL")
                          : kind == QLatin1String("FUNCTIONALTEST") ? QStringLiteral("FUNCTIONAL_TEST")
                          : kind == QLatin1String("FEE")            ? QStringLiteral("FEE")
                                                                    : QString();
    if (table.isEmpty())
        throw Exception(QStringLiteral("Unknown description kind: %1").arg(kind));
    return Value(VarToStr(s.Scalar(QStringLiteral("SELECT DESCRIPTION FROM %1 WHERE ID = ?").arg(table),
                                    {VarToInt(call.Arg(1))})));
}

// A goal or test row of a sheet is deleted by marking it: marking it, or
// taking the mark back, is a delete of the sheet's and needs its delete
// right, whichever save carries it.
void CheckSheetRowMark(QSqlDatabase &db, const TKalmoraServer::TRowWrite &AWrite)
{
    const qsizetype at = AWrite.Columns.indexOf(QStringLiteral("DELETED"));
    if (at < 0 || at >= AWrite.Values.size())
        return;
    const QString stored = AWrite.Kind == TKalmoraServer::TRowWrite::TKind::Update
                               ? VarToStr(AWrite.StoredValue(db, QStringLiteral("DELETED")))
                               : QString();
    const auto marked = [](const QString &AValue) { return AValue == QLatin1String("Y"); };
    if (marked(VarToStr(AWrite.Values.at(at))) != marked(stored))
        throw Exception(QStringLiteral("You have no right to delete or restore the rows of a goal sheet."));
}

// A sheet dated after its incident's discharge is closed ("IncidentGoalStatus"
// "C"): its rows stay as they are.
void CheckSheetOpen(QSqlDatabase &db, const char *AHeaderColumn, const char *AHeaderTable,
                    const TKalmoraServer::TRowWrite &AWrite)
{
    QVariant header;
    if (AWrite.Kind == TKalmoraServer::TRowWrite::TKind::Insert) {
        header = AWrite.Values.value(AWrite.Columns.indexOf(QLatin1String(AHeaderColumn)));
    } else {
        header = AWrite.StoredValue(db, QLatin1String(AHeaderColumn));
    }
    QSqlQuery q = SQLExec(db, QStringLiteral("SELECT INCIDENT_ID, SERVICE_DATE FROM %1 WHERE ID = ?").arg(QLatin1String(AHeaderTable)),
                          {header});
    if (q.next() && SheetClosed(db, q.value(0).toInt(), DateOf(q.value(1))))
        throw Exception(QStringLiteral("The sheet is closed: its incident was discharged before the sheet's date."));
}

void GuardSheetRows(TKalmoraServer &server)
{
    const struct
    {
        const char *Table, *HeaderColumn, *HeaderTable;
    } sheets[] = {{"INCIDENT_GOAL", "INCIDENTGOALHEADER_ID", "INCIDENT_GOAL_HEADER"},
                  {"INCIDENT_TEST", "INCIDENTTESTHEADER_ID", "INCIDENT_TEST_HEADER"}};
    for (const auto &sheet : sheets)
        server.GuardRows(QLatin1String(sheet.Table), [sheet](TKalmoraServer &s, const TKalmoraServerSession &ASession) {
            const bool mayDelete = s.HasRight(ASession, {GoalSheetModule}, 4);
            return TKalmoraServer::TRowGuard([sheet, mayDelete](QSqlDatabase &db, const TKalmoraServer::TRowWrite &AWrite) {
                CheckSheetOpen(db, sheet.HeaderColumn, sheet.HeaderTable, AWrite);
                if (!mayDelete)
                    CheckSheetRowMark(db, AWrite);
            });
        });
}

void Register(TKalmoraServer &server)
{
    GuardSheetRows(server);
    server.SetTableModules(QStringLiteral("WEB_APPOINTMENT_REQUEST"), {WebAppointmentModule});
    server.SetTableModules(QStringLiteral("WEB_PENDING_PAYMENT"), {WebPaymentModule});
    server.SetTableModules(QStringLiteral("WEB_PAYMENT_GATEWAY"), {KalmoraScreens::CustomizeClientPortalSettings});
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Schedule, "WEB_APPOINTMENT", WebAppointments, ReadRight({WebAppointmentModule})},
        {Schedule, "BOOK_WEB_APPOINTMENT", BookWebAppointment,
         WriteRight({BookWebAppointmentRight}, KalmoraRightBits::Access)},
        {Schedule, "DeleteWebAppointment", DeleteWebAppointment,
         WriteRight({WebAppointmentModule}, KalmoraRightBits::Delete)},
        {Schedule, "CheckWebAppointment", CheckWebAppointment, ReadRight({WebAppointmentModule})},
        {Operation, "WEB_PAYMENT", WebPayments, ReadRight({WebPaymentModule})},
        {Operation, "ApplyWebPendingPayment", ApplyWebPendingPayment,
         WriteRight({ApplyWebPaymentRight}, KalmoraRightBits::Access)},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "WEBPORTAL_ZARIRUDARIREDS", WebportalZarirudarireds, ReadRight({KalmoraScreens::CustomizeClientPortalSettings})},
        {Lookup, "WEB_COLORS", WebColors, ReadRight({KalmoraScreens::CustomizeClientPortalSettings})},
        {Lookup, "WEBPORTAL_FEES", WebportalFees, ReadRight({KalmoraScreens::CustomizeClientPortalSettings})},
        {Lookup, "WEBPORTAL_LOCATIONS", WebportalLocations, ReadRight({KalmoraScreens::CustomizeClientPortalSettings})},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "PENDINGPAYMENT_EXISTS", PendingPaymentExists, ReadRight({KalmoraScreens::CustomizeClientPortalSettings})},
    });

    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Documentation, "INCIDENT_GOAL_HEADER", GoalHeader,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {GoalSheetModule, KalmoraActionRights::ImportWordTemplate, KalmoraScreens::WordIntegration}))},
        {Documentation, "INCIDENT_TEST_HEADER", TestHeader,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {GoalSheetModule, KalmoraActionRights::ImportWordTemplate, KalmoraScreens::WordIntegration}))},
        {Documentation, "INCIDENT_GOALS", Goals,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {GoalSheetModule, KalmoraActionRights::ImportWordTemplate, KalmoraScreens::WordIntegration}))},
        {Documentation, "INCIDENTGOALS_CREATENEW", GoalsCreateNew,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {GoalSheetModule, KalmoraActionRights::ImportWordTemplate, KalmoraScreens::WordIntegration}))},
        {Documentation, "INCIDENT_TESTS", Tests,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {GoalSheetModule, KalmoraActionRights::ImportWordTemplate, KalmoraScreens::WordIntegration}))},
        {Documentation, "INCIDENT_GOALTESTS", GoalTests,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {GoalSheetModule, KalmoraActionRights::ImportWordTemplate, KalmoraScreens::WordIntegration}))},
        {Documentation, "ValidateIncidentGoalTests", ValidateGoalTests,
         TableWrite(QStringLiteral("INCIDENT_GOAL_HEADER"), KalmoraRightBits::Access)
             .And(TableWrite(QStringLiteral("INCIDENT_TEST_HEADER"), KalmoraRightBits::Access))},
        {Lookup, "IncidentGoalStatus", GoalStatus, SessionRead("a code list the screens pick from")},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "GoalList", GoalList, SessionRead("a code list the screens pick from")},
        {Lookup, "FunctionalTests", FunctionalTests, SessionRead("a code list the screens pick from")},
        {Lookup, "DescriptionByID", DescriptionByID, SessionRead("the description of a code")},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("ApplyWebPendingPayment"),
                            KalmoraServerArguments::Declared({"Pending=id!"}));
    server.DeclareArguments(Schedule, QStringLiteral("BOOK_WEB_APPOINTMENT"), KalmoraServerArguments::Declared({"WebID=id!"}));
    server.DeclareArguments(Schedule, QStringLiteral("DeleteWebAppointment"), KalmoraServerArguments::Declared({"WebAppts=ids"}));
    server.DeclareArguments(Documentation, QStringLiteral("ValidateIncidentGoalTests"),
                            KalmoraServerArguments::Declared({"GoalHeader=id", "-", "TestHeader=id"}));
}

// ---- demo data ---------------------------------------------------------------

// The clients' appointment requests of the last and the coming days.
void LoadDemoRequests(TKalmoraServer &server, const QDate &today)
{
    const struct
    {
        int Client, Incident, Location;
        const char *Resource;
        int Days, Start, Duration;
        const char *Status, *Notes;
    } requests[] = {
        {101, 301, 1, "Dr. Claire Adams", 3, 600, 30, "P", "Follow-up for my back, mornings suit me best."},
        {103, 303, 1, "Ben Carter, PT", 5, 570, 45, "P", "Knee exercises review."},
        {102, 302, 1, "", 6, 0, 30, "P", "Any time on Thursday."},
        {109, 308, 2, "Dana Price, PT", 4, 840, 30, "P", ""},
        {107, 306, 1, "Chloe Ng, OT", 2, 660, 60, "U", "The requested hour was taken."},
        {112, 310, 2, "Dana Price, PT", -2, 540, 30, "B", ""},
        {106, 0, 1, "Dr. Claire Adams", -5, 720, 30, "X", "Cancelled by the clinic."},
    };
    int n = 0;
    for (const auto &r : requests)
        server.Exec(QStringLiteral("INSERT INTO WEB_APPOINTMENT_REQUEST (CLIENT_ID, INCIDENT_ID, LOCATION_ID, "
                                   "RESOURCE_NAME, APPOINTMENT_DATE, START_TIME, DURATION, NOTES, STATUS, CREATE_STAMP) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {r.Client, r.Incident > 0 ? QVariant(r.Incident) : QVariant(), r.Location,
                     *r.Resource ? QVariant(QString::fromLatin1(r.Resource)) : QVariant(), IsoDateOrNull(today.addDays(r.Days)), r.Start,
                     r.Duration, QString::fromLatin1(r.Notes), QString::fromLatin1(r.Status),
                     QDateTime(today.addDays(-1 - n++), QTime(9, 15)).toString(Qt::ISODate)});
}

// The main office's e-mail sender and the card payments taken on the portal, one posted.
void LoadDemoPortalPayments(TKalmoraServer &server, const QDate &today)
{
    server.Exec(QStringLiteral("INSERT INTO LOCATION_SCHEDULE (LOCATION_ID, FROM_ADDRESS, FROM_FULLNAME, EMAIL_FOOTER) "
                               "SELECT 1, 'front.desk@kalmora-demo.example', 'Kalmora Demo Clinic', 'Kalmora Demo "
                               "Clinic - 217 555 0100' WHERE NOT EXISTS (SELECT 1 FROM LOCATION_SCHEDULE WHERE "
                               "LOCATION_ID = 1)"));
    const struct
    {
        int Client, Location, Days;
        const char *Amount, *Sale, *Approval;
        bool Posted;
    } payments[] = {
        {101, 1, 1, "85.00", "S-10021", "A7731", false},
        {103, 1, 2, "120.50", "S-10022", "A7745", false},
        {108, 2, 1, "40.00", "S-10023", "A7750", false},
        {102, 1, 6, "60.00", "S-10010", "A7702", true},
    };
    const QVariant admin = server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'"));
    for (const auto &p : payments) {
        const QDateTime made(today.addDays(-p.Days), QTime(14, 5));
        server.Exec(QStringLiteral("INSERT INTO WEB_PENDING_PAYMENT (CLIENT_ID, LOCATION_ID, CREATE_STAMP, "
                                   "APPROVED_AMOUNT, SALE_ID, APPROVAL_CODE, POST_STAMP, POSTED_BY) VALUES (?, ?, ?, ?, "
                                   "?, ?, ?, ?)"),
                    {p.Client, p.Location, made.toString(Qt::ISODate), QString::fromLatin1(p.Amount),
                     QString::fromLatin1(p.Sale), QString::fromLatin1(p.Approval),
                     p.Posted ? QVariant(made.addDays(1).toString(Qt::ISODate)) : QVariant(),
                     p.Posted ? admin : QVariant()});
    }
}

// The portal's payment gateway, booking rules, colours and policies.
void LoadDemoPortalSettings(TKalmoraServer &server)
{
    // The main office takes portal payments by card; the north office has
    // no payment method set up yet. The office's row came with the office;
    // an account set up already stays.
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO WEB_PAYMENT_GATEWAY (ID) VALUES (1)"));
    server.Exec(QStringLiteral("UPDATE WEB_PAYMENT_GATEWAY SET XCHARGE_AUTHKEY = 'demo-key', XCHARGE_WEBID = 'WEB01', "
                               "XCHARGE_TERMINALID = 'T001', XCHARGE_EMAIL = 'payments@kalmora-demo.example', "
                               "XCHARGE_PAYMENTMETHOD = COALESCE((SELECT MIN(ID) FROM CLIENTS_CARD_TYPE), 1) WHERE ID = 1 "
                               "AND XCHARGE_AUTHKEY IS NULL AND XCHARGE_PAYMENTMETHOD IS NULL"));
    server.Exec(QStringLiteral("UPDATE KALMORA_WEB SET CAN_BOOK = 'A', CAN_CANCEL = 'Y', CAN_CHANGE_CONTACT = 'N', "
                               "FINANCIAL_OPTION = 'C', SHOW_BILLED_ONLY = 'Y', ALLOW_REGISTRATION = 'Y', MAX_WEEKS = 8, "
                               "CONFIRMATION_REQUIRED = 'Y', CONTACT_MESSAGE = 'Call us at 217 555 0100 with any "
                               "question.', CONFIRMATION_MESSAGE = 'Thank you, we will confirm your request shortly.', "
                               "ZARIRUDARIRED_LOCATION = 'B', PATIENT_POLICY = 'Please arrive 10 minutes early.'"));
    server.Run([](QSqlDatabase &db) {
        if (TKalmoraServer::TableColumns(db, QStringLiteral("WEB_COLORS")).isEmpty())
            return;
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM WEB_COLORS")).toInt() == 0)
            SQLExec(db, QStringLiteral("INSERT INTO WEB_COLORS (ID, COLOR) VALUES (1, 8388608), (2, 16777215), (3, "
                                       "32768), (4, 0)"));
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM WEB_POLICY")).toInt() == 0)
            SQLExec(db, QStringLiteral("INSERT INTO WEB_POLICY (POLICY_NAME, POLICY_WORDING, DELETED) VALUES "
                                       "('Privacy', 'Your records are kept private.', 'N'), ('Late cancellation', "
                                       "'Appointments cancelled within 24 hours may be charged.', 'N')"));
    });
}

// Goal codes and functional tests. Another area may have filled the code
// tables first: add ours by code.
void LoadDemoGoalCodes(TKalmoraServer &server)
{
    for (const auto &[code, description] :
         {std::pair{"LTG1", "Return to full work duties"}, std::pair{"STG1", "Sit for 30 minutes without pain"},
          std::pair{"STG2", "Lift 10 kg from floor to waist"}, std::pair{"LTG2", "Walk 2 km without rest"}})
        server.Exec(QStringLiteral("INSERT INTO GOAL (CODE, DESCRIPTION) SELECT ?, ? WHERE NOT EXISTS "
                                   "(SELECT 1 FROM GOAL WHERE CODE = ?)"),
                    {QString::fromLatin1(code), QString::fromLatin1(description), QString::fromLatin1(code)});
    for (const char *test : {"Oswestry Disability Index", "Timed Up and Go (s)", "Straight Leg Raise (deg)"})
        server.Exec(QStringLiteral("INSERT INTO FUNCTIONAL_TEST (DESCRIPTION) SELECT ? WHERE NOT EXISTS "
                                   "(SELECT 1 FROM FUNCTIONAL_TEST WHERE DESCRIPTION = ?)"),
                    {QString::fromLatin1(test), QString::fromLatin1(test)});
}

// Two visits' goal sheets and a test sheet of Paul Anderson's back.
void LoadDemoGoalSheets(TKalmoraServer &server, const QDate &today)
{
    const QDate first = today.addDays(-14), second = today.addDays(-7);
    server.Exec(QStringLiteral("INSERT INTO INCIDENT_GOAL_HEADER (INCIDENT_ID, SERVICE_DATE, LAST_MODIFIED, "
                               "MOST_RECENT, DELETED) VALUES (301, ?, ?, 'N', 'N'), (301, ?, ?, 'Y', 'N')"),
                {IsoDateOrNull(first), QDateTime(first, QTime(10, 30)).toString(Qt::ISODate), IsoDateOrNull(second),
                 QDateTime(second, QTime(11, 0)).toString(Qt::ISODate)});
    const int h1 = server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT_GOAL_HEADER")).toInt();
    const int h2 = server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT_GOAL_HEADER")).toInt();
    auto goal = [&](const char *ACode) {
        return server.Scalar(QStringLiteral("SELECT ID FROM GOAL WHERE CODE = ?"), {QString::fromLatin1(ACode)});
    };
    int ordinal = 1;
    for (int header : {h1, h2}) {
        const bool later = header == h2;
        const struct
        {
            const char *Code, *Term, *Today;
            const char *Target, *Met;
        } goals[] = {{"LTG1", "L", "Y", "100.00", later ? "60.00" : "40.00"},
                     {"STG1", "S", "Y", "100.00", later ? "80.00" : "50.00"},
                     {"STG2", "S", later ? "Y" : "N", "100.00", later ? "30.00" : "0.00"}};
        for (const auto &g : goals)
            server.Exec(QStringLiteral("INSERT INTO INCIDENT_GOAL (INCIDENTGOALHEADER_ID, GOAL_ID, DESCRIPTION, "
                                       "TARGET_PERCENTAGE, MET_PERCENTAGE, GOAL_TERM, START_DATE, ORDINAL, TODAY, "
                                       "DURATION, MET, DELETED, UPDATED, SHOW_GOAL) SELECT ?, ID, DESCRIPTION, ?, ?, ?, "
                                       "?, ?, ?, 15, 'N', 'N', 'Y', 'Y' FROM GOAL WHERE ID = ?"),
                        {header, QString::fromLatin1(g.Target), QString::fromLatin1(g.Met),
                         QString::fromLatin1(g.Term), IsoDateOrNull(first), ordinal++, QString::fromLatin1(g.Today),
                         goal(g.Code)});
    }
    server.Exec(QStringLiteral("INSERT INTO INCIDENT_TEST_HEADER (INCIDENT_ID, SERVICE_DATE, LAST_MODIFIED, DELETED) "
                               "VALUES (301, ?, ?, 'N')"),
                {IsoDateOrNull(second), QDateTime(second, QTime(11, 5)).toString(Qt::ISODate)});
    const int t = server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT_TEST_HEADER")).toInt();
    server.Exec(QStringLiteral("INSERT INTO INCIDENT_TEST (INCIDENTTESTHEADER_ID, FUNCTIONALTEST_ID, SCORE, DELETED) "
                               "SELECT ?, ID, CASE WHEN DESCRIPTION LIKE 'Oswestry%' THEN 34 ELSE 12.5 END, 'N' FROM "
                               "FUNCTIONAL_TEST"),
                {t});
}

void LoadDemo(TKalmoraServer &server)
{
    // The demo's clients, incidents and resources come from other areas,
    // which may load after this one: rows name them by ID and by name only.
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM WEB_APPOINTMENT_REQUEST")).toInt() > 0)
        return;
    const QDate today = QDate::currentDate();
    LoadDemoRequests(server, today);
    LoadDemoPortalPayments(server, today);
    LoadDemoPortalSettings(server);
    LoadDemoGoalCodes(server);
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_GOAL_HEADER")).toInt() == 0)
        LoadDemoGoalSheets(server, today);
}

const TKalmoraServerAreaRegistrar Registrar({"WebPortal", CreateSchema, Register, LoadDemo});

} // namespace KalmoraServerWebPortalArea
