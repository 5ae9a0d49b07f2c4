// The incidents area: a client's episodes of care as the client record's
// Incidents tab reads and changes them (rows with their looked-up names,
// delete, copy, activate), the pick lists of the incident details, the
// referral source search, a first progress note and the incident rate.
//
// Deleting archives: an incident with appointments booked is kept, and a
// client always keeps one incident.
#include "Core/KalmoraServer.DeletedRecords.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Billing/KalmoraServer.Invoices.h"
#include "Clinical/KalmoraServer.ClinicalIntegrity.h"
#include "Practice/KalmoraServer.Payors.h"
#include "Records/KalmoraServer.Clients.h"

#include "Catalogue/KalmoraTableRights.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Currency.h"
#include "KalmoraGlobals.h"
#include "DateUtils.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>

namespace KalmoraServerIncidentsArea {

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);

using TCall = TKalmoraServer::TCall;

using KalmoraServerAreaHelpers::Value;

using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::NameValueLines;
using KalmoraServerAreaHelpers::DeclaredRows;
using KalmoraServerAreaHelpers::FieldRows;
using KalmoraServerAreaHelpers::ParamOrArg;
using KalmoraServerAreaHelpers::IsYes;

QString Now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// ---------------------------------------------------------------- incident rows

// The incident rows with the names the detail page shows, looked up from
// the contacts, colours and divisions; stored fields come from the row.
QByteArray IncidentRows(TKalmoraServer &server, QSqlDatabase &db, const QString &AWhere, const QVariantList &ABinds,
                        bool ADefinitionsOnly)
{
    const QList<TSOAFieldInfo> fields = CatalogueFunctionFields(Contact, QStringLiteral("INCIDENT"));
    const QStringList columns = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT"));
    const QHash<QString, QString> lookups{
        {QStringLiteral("REFERRAL_SOURCE"), QStringLiteral("COALESCE(R.DISPLAY_NAME, R.COMPANY_NAME)")},
        {QStringLiteral("REFERRAL_TYPE"), QStringLiteral("R.CONTACT_TYPE")},
        {QStringLiteral("REFERRAL_PHONE"), QStringLiteral("COALESCE(R.WORK_PHONE, R.HOME_PHONE)")},
        {QStringLiteral("REFERRAL_FAX"), QStringLiteral("R.FAX")},
        {QStringLiteral("INCIDENT_DOCTOR"), QStringLiteral("D.DISPLAY_NAME")},
        {QStringLiteral("DOCTOR_PHONE"), QStringLiteral("D.WORK_PHONE")},
        {QStringLiteral("DOCTOR_FAX"), QStringLiteral("D.FAX")},
        {QStringLiteral("DOCTOR_CREDENTIALS"), QStringLiteral("D.CREDENTIALS")},
        {QStringLiteral("COLOR"), QStringLiteral("AC.COLOR")},
        {QStringLiteral("COLOR_NAME"), QStringLiteral("AC.DESCRIPTION")},
        {QStringLiteral("INCIDENT_DIVISION"), QStringLiteral("DV.DESCRIPTION")},
        {QStringLiteral("DIVISION_BILLINGLOCATIONID"), QStringLiteral("DV.BILLINGLOCATION_ID")},
        {QStringLiteral("CONTACT_TYPE"), QStringLiteral("'PT'")},
    };
    QStringList select;
    for (const TSOAFieldInfo &f : fields) {
        const QString name = f.Name.toUpper();
        if (lookups.contains(name))
            select << lookups.value(name);
        else if (columns.contains(name))
            select << QStringLiteral("I.") + Quoted(name);
        else
            select << QStringLiteral("NULL");
    }
    const QString sql =
        QStringLiteral("SELECT %1 FROM INCIDENT I LEFT JOIN CONTACT R ON R.ID = I.REFERRALSOURCE_ID LEFT JOIN CONTACT D "
                       "ON D.ID = I.INCIDENT_DOCTORID LEFT JOIN APPOINTMENT_COLOR AC ON AC.ID = I.APPOINTMENTCOLOR_ID "
                       "LEFT JOIN DIVISION DV ON DV.ID = I.DIVISION_ID WHERE %2 AND COALESCE(I.DELETED, 'N') <> 'Y' "
                       "ORDER BY I.ID")
            .arg(select.join(QStringLiteral(", ")), AWhere);
    return server.QueryStream(db, sql, ABinds, fields, ADefinitionsOnly);
}

// The incident rows ACondition finds for the one ID parameter AParam (or the first argument).
TSOAReply IncidentsBy(TKalmoraServer &server, TCall &call, const QString &AParam, const QString &ACondition)
{
    CheckParams(call, {AParam});
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        r.ResultStream = IncidentRows(server, db, ACondition, {VarToInt(ParamOrArg(call, AParam, 0))},
                                      call.DefinitionsOnly());
    });
    return r;
}

TSOAReply Incidents(TKalmoraServer &server, TCall &call)
{
    return IncidentsBy(server, call, QStringLiteral("ClientID"), QStringLiteral("I.CLIENT_ID = ?"));
}

TSOAReply IncidentDetail(TKalmoraServer &server, TCall &call)
{
    return IncidentsBy(server, call, QStringLiteral("IncidentID"), QStringLiteral("I.ID = ?"));
}

// An incident's client (his contact row) with the incident's division and
// service location.
TSOAReply IncidentClient(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID")});
    return DeclaredRows(server, call, Contact, QStringLiteral("INCIDENT_CLIENT"), QStringLiteral("C"),
                        QStringLiteral("CONTACT"),
                        {{QStringLiteral("DIVISION_ID"), QStringLiteral("I.DIVISION_ID")},
                         {QStringLiteral("SERVICELOCATION_ID"), QStringLiteral("I.SERVICELOCATION_ID")}},
                        QStringLiteral("FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID WHERE I.ID = ? AND "
                                       "COALESCE(I.DELETED, 'N') <> 'Y'"),
                        {VarToInt(ParamOrArg(call, QStringLiteral("IncidentID"), 0))});
}

// "DeleteIncidents" (IDs joined by ","): archives each incident that may go
// and answers how many went. Kept: an incident with appointments booked,
// services not yet invoiced, unpaid invoices or overpayments, and the
// client's last incident.
TSOAReply DeleteIncidents(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT"), 2);
    const QStringList ids = VarToStr(call.Arg(0)).split(QLatin1Char(','), Qt::SkipEmptyParts);
    int deleted = 0;
    server.Run([&](QSqlDatabase &db) {
        const bool appointments = !TKalmoraServer::TableColumns(db, QStringLiteral("APPOINTMENT")).isEmpty();
        for (const QString &text : ids) {
            bool ok = false;
            const int id = text.trimmed().toInt(&ok);
            if (!ok || id <= 0)
                continue;
            const QVariant client = SQLScalar(
                db, QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ? AND COALESCE(DELETED, 'N') <> 'Y'"), {id});
            if (client.isNull())
                continue;
            const int others = SQLScalar(db,
                                         QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE CLIENT_ID = ? AND ID <> ? "
                                                        "AND COALESCE(DELETED, 'N') <> 'Y'"),
                                         {client, id})
                                   .toInt();
            if (others == 0 || KalmoraOpenBilling(db, QStringLiteral("INCIDENT_ID"), id).Any())
                continue;
            if (appointments
                && SQLScalar(db,
                             QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE INCIDENT_ID = ? AND "
                                            "COALESCE(DELETED, 'N') <> 'Y'"),
                             {id})
                           .toInt()
                       > 0)
                continue;
            KalmoraDeletedRecords::MarkRecords(db, QStringLiteral("INCIDENT"), {id}, call.Session.UserID, false);
            SQLExec(db, QStringLiteral("UPDATE CLIENT SET ACTIVE_INCIDENTID = NULL WHERE ACTIVE_INCIDENTID = ?"), {id});
            ++deleted;
        }
    });
    return Value(deleted);
}

// "ArchivePartyRecord" (client IDs joined by ","): archives each client that
// may go and answers how many went. Kept: a client with appointments still
// to come, services not yet invoiced, unpaid invoices or overpayments.
TSOAReply ArchivePartyRecord(TKalmoraServer &server, TCall &call)
{
    const QStringList ids = VarToStr(call.Arg(0)).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Payors go by the payor screen's right and their own rule (still
    // billed, unpaid or overpaid ones stay); clients by the client record's.
    // Clients and groups go each by the screen that keeps their kind.
    // A client goes under the delete right at his own office.
    QSet<int> payors;
    QSet<std::pair<QString, int>> kinds;
    server.Run([&](QSqlDatabase &db) {
        for (const QString &text : ids)
            if (const int id = text.trimmed().toInt(); id > 0) {
                const QString kind =
                    SQLScalar(db, QStringLiteral("SELECT CONTACT_TYPE FROM CONTACT WHERE ID = ?"), {id}).toString();
                if (kind == QLatin1String("PA"))
                    payors.insert(id);
                else if (kind == QLatin1String("PT") || kind == QLatin1String("GP"))
                    kinds.insert({kind, SQLScalar(db,
                                                  QStringLiteral("SELECT COALESCE(LOCATION_ID, -1) FROM CLIENT WHERE "
                                                                 "ID = ?"),
                                                  {id})
                                            .toInt()});
            }
    });
    if (!payors.isEmpty())
        server.CheckWriteRight(call.Session, QStringLiteral("PAYOR"), 4);
    for (const auto &[kind, office] : std::as_const(kinds))
        if (!server.HasRight(call.Session, KalmoraContactTypeModules(kind), KalmoraRightBits::Delete,
                             office > 0 ? office : -1))
            throw Exception(
                server.WriteRefusal(QStringLiteral("delete"), server.TableModules(QStringLiteral("CLIENT"))));
    int archived = 0;
    server.Run([&](QSqlDatabase &db) {
        for (int id : std::as_const(payors)) {
            if (KalmoraPayorHasOpenBilling(db, id))
                continue;
            archived += KalmoraDeletedRecords::MarkRecords(db, QStringLiteral("CONTACT"), {id}, call.Session.UserID, false);
        }
        for (const QString &text : ids) {
            bool ok = false;
            const int id = text.trimmed().toInt(&ok);
            if (!ok || id <= 0 || payors.contains(id) || KalmoraClientMustStay(db, id))
                continue;
            // Groups are clients too, refused for the same reasons; the
            // contact row and the client row go together.
            const QString kind = SQLScalar(db, QStringLiteral("SELECT CONTACT_TYPE FROM CONTACT WHERE ID = ?"), {id}).toString();
            if (kind != QLatin1String("PT") && kind != QLatin1String("GP"))
                continue;
            if (KalmoraDeletedRecords::MarkRecords(db, QStringLiteral("CONTACT"), {id}, call.Session.UserID, false) > 0)
                ++archived;
        }
    });
    return Value(archived);
}

int NextIncidentID(QSqlDatabase &db)
{
    return KalmoraServerSecuritySequences::NextTableID(db, QStringLiteral("INCIDENT"));
}

// "CopyCreateIncident" (incident, "N", prefix of the new description): a new
// incident of the same client with the same details; its ID, 0 when the
// incident is unknown.
TSOAReply CopyCreateIncident(TKalmoraServer &server, TCall &call)
{
    // Copying makes an incident of a record the screen edits: its edit right.
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT"), 2);
    const int source = VarToInt(call.Arg(0));
    const QString prefix = VarToStr(call.Arg(2));
    int id = 0;
    server.Run([&](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                      {source})
                .toInt()
            == 0)
            return;
        // Dates of the episode's own course start afresh.
        static const QStringList fresh{QStringLiteral("ID"), QStringLiteral("DESCRIPTION"),
                                       QStringLiteral("CREATE_STAMP"), QStringLiteral("USER_ID"),
                                       QStringLiteral("DISCHARGE_DATE"), QStringLiteral("DISCHARGE_STARTDATE"),
                                       QStringLiteral("DISCHARGE_CATEGORYID"), QStringLiteral("DISCHARGE_COMMENT"),
                                       QStringLiteral("DISCHARGE_PROVIDERID"), QStringLiteral("CONTACT_DATE"),
                                       QStringLiteral("DELETED"), QStringLiteral("DELETE_STAMP"),
                                       QStringLiteral("DELETED_BY")};
        QStringList copied;
        for (const QString &c : TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT")))
            if (!fresh.contains(c))
                copied << Quoted(c);
        InTransaction(db, [&] {
            id = NextIncidentID(db);
            SQLExec(db,
                    QStringLiteral("INSERT INTO INCIDENT (ID, DESCRIPTION, CREATE_STAMP, USER_ID, CONTACT_DATE, DELETED, "
                                   "%1) SELECT ?, SUBSTR(? || COALESCE(DESCRIPTION, ''), 1, 128), ?, ?, ?, 'N', %1 FROM "
                                   "INCIDENT WHERE ID = ?")
                        .arg(copied.join(QStringLiteral(", "))),
                    {id, prefix, Now(), call.Session.UserID, QDate::currentDate().toString(Qt::ISODate), source});
        });
    });
    return Value(id);
}

// "ActivateClientIncident" (client, incident): the incident other screens
// use when none is named; answers it, 0 when it is not the client's.
TSOAReply ActivateClientIncident(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("CLIENT"), 2);
    const int client = VarToInt(call.Arg(0));
    const int incident = VarToInt(call.Arg(1));
    int result = 0;
    server.Run([&](QSqlDatabase &db) {
        if (SQLScalar(db,
                      QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = ? AND CLIENT_ID = ? AND "
                                     "COALESCE(DELETED, 'N') <> 'Y'"),
                      {incident, client})
                .toInt()
            == 0)
            return;
        SQLExec(db, QStringLiteral("UPDATE CLIENT SET ACTIVE_INCIDENTID = ? WHERE ID = ?"), {incident, client});
        result = incident;
    });
    return Value(result);
}

// "DivisionBillingLocation" (division): the billing location the division
// imposes, -1 when none.
TSOAReply DivisionBillingLocation(TKalmoraServer &server, TCall &call)
{
    const QVariant v = server.Scalar(
        QStringLiteral("SELECT BILLINGLOCATION_ID FROM DIVISION WHERE ID = ? AND BILLINGLOCATION_ID > 0"),
        {VarToInt(call.Arg(0))});
    return Value(v.isNull() ? -1 : v.toInt());
}

// ---------------------------------------------------------------- contacts

// "CONTACT" (ContactType), "CONTACTBYNAME" (ContactType, Name in upper
// case: names that start with it), "CONTACTBYPHONE" (ContactType, Phone:
// numbers that hold its digits).
TSOAReply ContactRows(TKalmoraServer &server, TCall &call, const QString &AFunc, const QString &AFilterParam)
{
    QStringList known{QStringLiteral("ContactType")};
    if (!AFilterParam.isEmpty())
        known << AFilterParam;
    CheckParams(call, known);
    const QString type = VarToStr(ParamOrArg(call, QStringLiteral("ContactType"), 0)).trimmed().toUpper();
    QString where = QStringLiteral("C.CONTACT_TYPE = ? AND COALESCE(C.DELETED, 'N') <> 'Y'");
    QVariantList binds{type};
    if (AFilterParam == QLatin1String("Name")) {
        where += QStringLiteral(" AND (UPPER(COALESCE(C.DISPLAY_NAME, '')) LIKE ? || '%' ESCAPE '\\' OR "
                                "UPPER(COALESCE(C.LAST_NAME, '')) LIKE ? || '%' ESCAPE '\\' OR "
                                "UPPER(COALESCE(C.COMPANY_NAME, '')) LIKE ? || '%' ESCAPE '\\')");
        const QString name = LikeLiteral(VarToStr(ParamOrArg(call, AFilterParam, 1)).trimmed().toUpper());
        binds << name << name << name;
    } else if (AFilterParam == QLatin1String("Phone")) {
        QString digits;
        for (const QChar c : VarToStr(ParamOrArg(call, AFilterParam, 1)))
            if (c.isDigit())
                digits += c;
        where += QStringLiteral(" AND (COALESCE(C.WORK_PHONE, '') LIKE '%' || ? || '%' OR COALESCE(C.HOME_PHONE, "
                                "'') LIKE '%' || ? || '%')");
        binds << digits << digits;
    }
    return DeclaredRows(server, call, Contact, AFunc, QStringLiteral("C"), QStringLiteral("CONTACT"),
                        {{QStringLiteral("DISPLAY_NAME"),
                          QStringLiteral("COALESCE(C.DISPLAY_NAME, TRIM(COALESCE(C.LAST_NAME, '') || ', ' || "
                                         "COALESCE(C.FIRST_NAME, ''), ', '), C.COMPANY_NAME)")}},
                        QStringLiteral("FROM CONTACT C WHERE %1 ORDER BY COALESCE(C.DISPLAY_NAME, C.COMPANY_NAME) "
                                       "COLLATE NOCASE")
                            .arg(where),
                        binds);
}

// ---------------------------------------------------------------- notes

// The note sections a user may have brought forward into each new note: his
// setting, the section's rich text and its plain copy.
struct TBroughtForward
{
    const char *Setting, *Rich, *Text;
};
const TBroughtForward BroughtForward[] = {{"BRINGFORWARD_SUBJECTIVE", "SUBJECTIVE", "SUBJECTIVE_TEXT"},
                                          {"BRINGFORWARD_OBJECTIVE", "OBJECTIVE", "OBJECTIVE_TEXT"},
                                          {"BRINGFORWARD_ASSESSMENT", "ASSESSMENT", "ASSESSMENT_TEXT"},
                                          {"BRINGFORWARD_PLAN", "PLAN_NOTE", "PLAN_TEXT"}};

// The sections the user brings forward, each as the incident's last live
// note up to the day wrote it (an annotation is no visit's note, and a note
// saved with the section empty holds nothing to bring); nothing when he
// brings none forward.
QList<std::pair<QString, QVariant>> SectionsBroughtForward(QSqlDatabase &db, int AUser, int AIncident, const QString &ADay)
{
    QList<std::pair<QString, QVariant>> out;
    const QStringList notes = TKalmoraServer::TableColumns(db, QStringLiteral("PROGRESS_NOTE"));
    for (const TBroughtForward &b : BroughtForward) {
        if (!notes.contains(QLatin1String(b.Rich)) || !notes.contains(QLatin1String(b.Text))
            || !IsYes(KalmoraServerAreaHelpers::UserValue(db, AUser, b.Setting)))
            continue;
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT %1, %2 FROM PROGRESS_NOTE WHERE INCIDENT_ID = ? AND SERVICE_DATE <= ? "
                                             "AND COALESCE(DELETED, 'N') <> 'Y' AND COALESCE(ANNOTATION, 'N') <> 'Y' AND "
                                             "TRIM(COALESCE(%1, '')) <> '' ORDER BY SERVICE_DATE DESC, ID DESC LIMIT 1")
                                  .arg(QLatin1String(b.Rich), QLatin1String(b.Text)),
                              {AIncident, ADay});
        if (q.next()) {
            out.append({QLatin1String(b.Rich), q.value(0)});
            out.append({QLatin1String(b.Text), q.value(1)});
        }
    }
    return out;
}

// "CreateProgressNote" (incident, provider or -1, co-provider or -1, date,
// "Y"/"N", kind, appointment or -1): a new, incomplete note of the provider
// given (the appointment book passes the booked one), else of the
// incident's primary provider; kind 1 makes an annotation. -1 when there is
// no provider, -3 when the note is another provider's and the user may not
// work on other providers' notes, -2 when "Y" asks for a check and that
// provider already has a live note of the incident that day. Each section
// the signed-in user brings forward starts as the incident's last note wrote it.
// From the book (an appointment given), unless the practice enables several
// notes a day, the provider's live note of that client and day is answered
// instead of a second one.
TSOAReply CreateProgressNote(TKalmoraServer &server, TCall &call)
{
    const KalmoraServerClinicalIntegrity::TClinicalRights rights =
        KalmoraServerClinicalIntegrity::RightsOf(server, call.Session);
    const TKalmoraServer::TRowGuard guard = server.RowGuard(QStringLiteral("PROGRESS_NOTE"), call.Session);
    const int incident = VarToInt(call.Arg(0));
    const QDate given = DateOf(VarToDateTime(call.Arg(3)));
    const QString day = (given.isValid() ? given : QDate::currentDate()).toString(Qt::ISODate);
    const bool checkDay = IsYes(call.Arg(4));
    const auto positive = [](const QVariant &AValue) { return VarToInt(AValue) > 0 ? QVariant(VarToInt(AValue)) : QVariant(); };
    int result = -1;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        const int provider =
            VarToInt(call.Arg(1)) > 0
                ? VarToInt(call.Arg(1))
                : SQLScalar(db, QStringLiteral("SELECT PRIMARY_PROVIDERID FROM INCIDENT WHERE ID = ?"), {incident}).toInt();
        if (provider <= 0)
            return;
        if (!KalmoraServerClinicalIntegrity::MayWorkOnNoteOf(rights, {provider})) {
            result = -3;
            return;
        }
        if (VarToInt(call.Arg(6)) > 0 && VarToInt(call.Arg(5)) != 1
            && !KalmoraServerAreaHelpers::PracticeFlag(db, "PROGRESSNOTE_APPOINTMENTBASED")) {
            const int existing =
                SQLScalar(db, QStringLiteral("SELECT MIN(N.ID) FROM PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = N.INCIDENT_ID "
                                             "WHERE I.CLIENT_ID = (SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?) AND "
                                             "N.PROVIDER_ID = ? AND N.SERVICE_DATE = ? AND COALESCE(N.DELETED, 'N') <> 'Y' "
                                             "AND COALESCE(N.ANNOTATION, 'N') <> 'Y'"),
                          {incident, provider, day})
                    .toInt();
            if (existing > 0) {
                result = existing;
                return;
            }
        }
        if (checkDay && SQLScalar(db,
                                  QStringLiteral("SELECT COUNT(*) FROM PROGRESS_NOTE WHERE INCIDENT_ID = ? AND PROVIDER_ID = ? "
                                                 "AND SERVICE_DATE = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                                  {incident, provider, day})
                                .toInt()
                            > 0) {
            result = -2;
            return;
        }
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_PROGRESSNOTE', "
                                   "(SELECT COALESCE(MAX(ID), 0) FROM PROGRESS_NOTE))"));
        // The sequence steps over notes numbered by other means (demo rows).
        SQLExec(db, QStringLiteral("UPDATE SEQUENCES SET VALUE = MAX(VALUE, (SELECT COALESCE(MAX(ID), 0) FROM "
                                   "PROGRESS_NOTE)) + 1 WHERE NAME = 'SEQ_PROGRESSNOTE'"));
        const int id = SQLScalar(db, QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = 'SEQ_PROGRESSNOTE'")).toInt();
        const QStringList columns = TKalmoraServer::TableColumns(db, QStringLiteral("PROGRESS_NOTE"));
        QStringList names{QStringLiteral("ID"), QStringLiteral("INCIDENT_ID")};
        QVariantList values{id, incident};
        const auto add = [&](const char *AColumn, const QVariant &AValue) {
            if (columns.contains(QLatin1String(AColumn))) {
                names << QString::fromLatin1(AColumn);
                values << AValue;
            }
        };
        add("SERVICE_DATE", day);
        add("PROVIDER_ID", provider);
        add("CO_PROVIDERID", positive(call.Arg(2)));
        add("CLIENT_ID", SQLScalar(db, QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {incident}));
        add("STATUS_PRIMARY", QStringLiteral("X"));
        add("NOTE_STATUS", QStringLiteral("X"));
        add("ANNOTATION", BoolToYN(VarToInt(call.Arg(5)) == 1));
        add("APPOINTMENT_ID", positive(call.Arg(6)));
        add("CREATE_STAMP", Now());
        if (VarToInt(call.Arg(5)) != 1)
            for (const auto &[column, value] : SectionsBroughtForward(db, call.Session.UserID, incident, day))
                if (!names.contains(column)) {
                    names << column;
                    values << value;
                }
        if (guard)
            guard(db, {TKalmoraServer::TRowWrite::TKind::Insert, QStringLiteral("PROGRESS_NOTE"),
                       QStringList{QStringLiteral("ID")}, QVariantList{id}, names, values});
        SQLExec(db,
                QStringLiteral("INSERT INTO PROGRESS_NOTE (%1) VALUES (%2)")
                    .arg(names.join(QStringLiteral(", ")), QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                values);
        result = id;
    });
    return Value(result);
}

// "LogDocument" (progress note or -1, document or -1, time, action 0 viewed
// or 1 added, 0): who opened or added which record when, as the client says.
TSOAReply LogDocument(TKalmoraServer &server, TCall &call)
{
    // Whoever may open a note or document logs that he did (the gate's entry).
    const QDateTime when = VarToDateTime(call.Arg(2));
    server.Exec(QStringLiteral("INSERT INTO DOCUMENT_VIEW_LOG (PROGRESSNOTE_ID, DOCUMENT_ID, VIEW_STAMP, ACTION, "
                               "OTHER_ID, USER_ID) VALUES (?, ?, ?, ?, ?, ?)"),
                {VarToInt(call.Arg(0)), VarToInt(call.Arg(1)),
                 when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : Now(), VarToInt(call.Arg(3)),
                 VarToInt(call.Arg(4)), call.Session.UserID});
    return Value(QVariant());
}

// ---------------------------------------------------------------- rate and booking

// The rate rule that prices a fee: the payor's own, else the fee's.
struct TRateRule
{
    Currency Rate, Units;
    bool Special = false; // the incident's own price for the fee
    int Type = 6, Per = 1;
};

// Reads the rule on the database thread; a payor that does not allow the fee
// refuses it with the error kind the screens know.
TRateRule ReadRateRule(QSqlDatabase &db, int AFee, int APayor, int AIncident)
{
    TRateRule rule;
    Currency specialRate;
    const QString columns = QStringLiteral("RATE, EXTENSIONTYPE_ID, EXTEND_QUANTITY, EXTEND_VISITS, EXTEND_DURATION, "
                                           "EXTEND_UNIT, UNITS");
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT %1, FEE_ALLOWED FROM PAYOR_RATE WHERE FEE_ID = ? AND PAYOR_ID = ? AND "
                                         "? > 0 AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID")
                              .arg(columns),
                          {AFee, APayor, APayor});
    if (q.next() && q.value(7).toString() == QLatin1String("N")) {
        const QString code = SQLScalar(db, QStringLiteral("SELECT CODE FROM FEE WHERE ID = ?"), {AFee}).toString();
        const QString name =
            SQLScalar(db, QStringLiteral("SELECT COALESCE(DISPLAY_NAME, COMPANY_NAME) FROM CONTACT WHERE ID = ?"), {APayor})
                .toString();
        throw Exception(QStringLiteral("exception\r\nEXCEPTION_FEEISNOTAVAILABLE\r\n%1 %s %2").arg(code, name));
    }
    if (!q.isValid()) {
        q = SQLExec(db, QStringLiteral("SELECT %1 FROM FEE WHERE ID = ?").arg(columns), {AFee});
        if (!q.next())
            return rule;
        // Without a payor rate, the incident's own price for the fee is
        // a special price.
        const Currency price = VarToCurrency(SQLScalar(
            db, QStringLiteral("SELECT FEE_PRICE FROM INCIDENT WHERE ID = ? AND FEE_ID = ?"), {AIncident, AFee}));
        if (price > Currency()) {
            rule.Special = true;
            specialRate = price;
        }
    }
    rule.Rate = rule.Special ? specialRate : VarToCurrency(q.value(0));
    rule.Type = q.value(1).isNull() ? 6 : q.value(1).toInt();
    rule.Per = rule.Type >= 7 && rule.Type <= 10 ? q.value(rule.Type - 5).toInt() : 1;
    rule.Units = VarToCurrency(q.value(6));
    return rule;
}

// The counts a rule's type prices: flat, or per so many items, visits,
// minutes or units.
struct TRateCounts
{
    int Quantity, Visits, Duration;
    Currency Units;
};

Currency PricedAmount(const Currency &ARate, const TRateRule &ARule, const TRateCounts &ACounts)
{
    const Currency divisor(std::max(1, ARule.Per));
    switch (ARule.Type) {
    case 7: return ARate * ACounts.Quantity / divisor;
    case 8: return ARate * ACounts.Visits / divisor;
    case 9: return ARate * ACounts.Duration / divisor;
    case 10: return ARate * ACounts.Units / divisor;
    default: return ARate;
    }
}

// "INCIDENT_RATE": the payor's own rate rule for the fee before the fee's; the
// rate given replaces the rule's rate. The rule's type prices the counts: flat,
// or per so many items, visits, minutes or units. A payor that does not allow
// the fee refuses it with the error kind the screens know.
TSOAReply IncidentRate(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("FeePackageID"), QStringLiteral("FeeID"),
                       QStringLiteral("Rate"), QStringLiteral("Duration"), QStringLiteral("Visits"),
                       QStringLiteral("Quantity"), QStringLiteral("Units"), QStringLiteral("PayorID")});
    const QList<TSOAFieldInfo> fields = CatalogueFunctionFields(Operation, QStringLiteral("INCIDENT_RATE"));
    const QVariant given = call.Param(QStringLiteral("Rate"));
    const int fee = VarToInt(call.Param(QStringLiteral("FeeID")));
    const int payor = VarToInt(call.Param(QStringLiteral("PayorID")));
    TRateCounts counts{VarToInt(call.Param(QStringLiteral("Quantity"))), VarToInt(call.Param(QStringLiteral("Visits"))),
                       VarToInt(call.Param(QStringLiteral("Duration"))), VarToCurrency(call.Param(QStringLiteral("Units")))};
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    TRateRule rule;
    server.Run([&](QSqlDatabase &db) { rule = ReadRateRule(db, fee, payor, incident); });
    const Currency rate = VarIsNull(given) ? rule.Rate : VarToCurrency(given);
    if (counts.Units <= Currency())
        counts.Units = rule.Units;
    const Currency amount = PricedAmount(rate, rule, counts);
    const Currency charge = amount.RoundToCents();
    const Currency hourly = counts.Duration > 0 ? charge * 60 / counts.Duration : Currency();
    QStringList select;
    QVariantList binds;
    for (const TSOAFieldInfo &f : fields) {
        const QString name = f.Name.toUpper();
        select << QStringLiteral("?");
        if (name == QLatin1String("RATE"))
            binds << charge.ToString();
        else if (name == QLatin1String("RATE_4"))
            binds << amount.RoundTo(4).ToString();
        else if (name == QLatin1String("RATE_UNITS"))
            binds << counts.Units.ToString();
        else if (name == QLatin1String("HOURLY_RATE"))
            binds << hourly.ToString();
        else if (name == QLatin1String("EXTENSIONTYPE_ID"))
            binds << rule.Type;
        else if (name == QLatin1String("SPECIAL"))
            binds << BoolToYN(rule.Special && VarIsNull(given));
        else
            binds << QVariant();
    }
    return FieldRows(server, call, fields, QStringLiteral("SELECT %1").arg(select.join(QStringLiteral(", "))), binds);
}

// ---------------------------------------------------------------- outside services

// "PhysiotecID" (contact): the contact's ID at the home-exercise platform, 0 when none.
TSOAReply PhysiotecID(TKalmoraServer &server, TCall &call)
{
    int id = 0;
    server.Run([&](QSqlDatabase &db) {
        if (TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT")).contains(QLatin1String("PHYSIOTEC_ID")))
            id = SQLScalar(db, QStringLiteral("SELECT PHYSIOTEC_ID FROM CONTACT WHERE ID = ?"), {VarToInt(call.Arg(0))})
                     .toInt();
    });
    return Value(id);
}

// "DisconnectWiredClient" (client, or client IDs joined by ","): the clients
// are no longer linked to the client-messaging service.
TSOAReply DisconnectWiredClient(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("CONTACT"), 2);
    for (const QString &id : VarToStr(call.Arg(0)).split(QLatin1Char(','), Qt::SkipEmptyParts))
        server.Exec(QStringLiteral("UPDATE CONTACT SET WC_ID = NULL WHERE ID = ? AND CONTACT_TYPE = 'PT'"),
                    {id.trimmed().toInt()});
    return Value(QVariant());
}

// ---------------------------------------------------------------- pick lists

void RegisterPickLists(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        // Suggestions of a free-text box: the texts themselves, one a line.
        {Lookup, "IncidentDescriptions", [](TKalmoraServer &s, TCall &) {
            return Value(KalmoraServerAreaHelpers::IDLines(
                s, QStringLiteral("SELECT DESCRIPTION FROM INCIDENT_DESCRIPTIONS WHERE COALESCE(DELETED, 'N') <> 'Y' "
                                  "ORDER BY DESCRIPTION")));
        }, SessionRead("a code list the screens pick from")},
        {Lookup, "ProviderTypes", [](TKalmoraServer &s, TCall &) {
            return Value(NameValueLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM PROVIDER_TYPE WHERE "
                                                          "COALESCE(DELETED, 'N') <> 'Y' ORDER BY DESCRIPTION")));
        }, SessionRead("a code list the screens pick from")},
        {Lookup, "GetDivisions", [](TKalmoraServer &s, TCall &) {
            return Value(NameValueLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM DIVISION WHERE COALESCE(DELETED, "
                                                          "'N') <> 'Y' ORDER BY DESCRIPTION")));
        }, SessionRead("a code list the screens pick from")},
        {Lookup, "UserLocations_CodeName", [](TKalmoraServer &s, TCall &) {
            return Value(NameValueLines(s, QStringLiteral("SELECT TRIM(COALESCE(CODE, '') || ' - ' || COALESCE(COMPANY_NAME, "
                                                          "''), ' -'), ID FROM LOCATIONS WHERE COALESCE(DELETED, 'N') <> "
                                                          "'Y' ORDER BY CODE, ID")));
        }, SessionRead("the offices the caller holds rights at")},
        {Lookup, "TreatmentLocations", [](TKalmoraServer &s, TCall &) {
            // The treatment locations are contacts of type "TL" (the providers area keeps them).
            return Value(NameValueLines(s, QStringLiteral("SELECT COMPANY_NAME, ID FROM CONTACT WHERE CONTACT_TYPE = 'TL' "
                                                          "AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY COMPANY_NAME")));
        }, SessionRead("the treatment locations a booking picks from")},
        {Lookup, "BillableProviders", [](TKalmoraServer &s, TCall &) {
            return Value(NameValueLines(s, QStringLiteral("SELECT COALESCE(DISPLAY_NAME, LAST_NAME), ID FROM CONTACT WHERE "
                                                          "CONTACT_TYPE = 'PR' AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY 1")));
        }, SessionRead("the providers a charge is billed under")},
        {Lookup, "LevelOfFunactionality", [](TKalmoraServer &s, TCall &) {
            return Value(NameValueLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM FUNCTIONALITY_LEVEL WHERE COALESCE(DELETED, "
                                                          "'N') <> 'Y' ORDER BY ID")));
        }, SessionRead("a code list the screens pick from")},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "DivisionBillingLocation", DivisionBillingLocation, SessionRead("the billing office of a division")},
    });
}

// ---------------------------------------------------------------- area

void CreateIncidentsSchema(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS DOCUMENT_VIEW_LOG (ID INTEGER PRIMARY KEY, PROGRESSNOTE_ID "
                                   "INTEGER, DOCUMENT_ID INTEGER, VIEW_STAMP DATETIME, ACTION INTEGER, OTHER_ID INTEGER, "
                                   "USER_ID INTEGER)"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS FUNCTIONALITY_LEVEL (ID INTEGER PRIMARY KEY, DESCRIPTION "
                                   "VARCHAR(128))"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS DIVISION (ID INTEGER PRIMARY KEY, CODE VARCHAR(16), "
                                   "DESCRIPTION VARCHAR(128), BILLINGLOCATION_ID INTEGER, DELETED VARCHAR(1))"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS PROGRESS_NOTE (ID INTEGER PRIMARY KEY, INCIDENT_ID "
                                   "INTEGER, SERVICE_DATE DATE, PROVIDER_ID INTEGER)"));
        for (const char *table : {"INCIDENT_DESCRIPTIONS", "PROVIDER_TYPE"})
            SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY, DESCRIPTION VARCHAR(128))")
                            .arg(QString::fromLatin1(table)));
        const auto ensure = [&](const char *ATable, const char *AColumn, const char *AType) {
            if (!TKalmoraServer::TableColumns(db, QString::fromLatin1(ATable)).contains(QLatin1String(AColumn)))
                TKalmoraServer::EnsureColumn(db, QString::fromLatin1(ATable), QString::fromLatin1(AColumn),
                                             QString::fromLatin1(AType));
        };
        // A log kept before the note and the action had columns of their own.
        ensure("DOCUMENT_VIEW_LOG", "PROGRESSNOTE_ID", "INTEGER");
        ensure("DOCUMENT_VIEW_LOG", "ACTION", "INTEGER");
        ensure("CLIENT", "ACTIVE_INCIDENTID", "INTEGER");
        ensure("CONTACT", "WC_ID", "INTEGER");
        ensure("CONTACT", "PHYSIOTEC_ID", "INTEGER");
        for (const char *table : {"INCIDENT_DESCRIPTIONS", "PROVIDER_TYPE", "DIVISION"})
            ensure(table, "DELETED", "VARCHAR(1)");
        ensure("DIVISION", "BILLINGLOCATION_ID", "INTEGER");
        for (const char *column : {"REFERRALSOURCE_ID", "INCIDENT_DOCTORID", "APPOINTMENTCOLOR_ID", "DIVISION_ID"})
            ensure("INCIDENT", column, "INTEGER");
    });
}

void RegisterIncidents(TKalmoraServer &server)
{
    const TKalmoraAccess contactsByKind = ResolvedRight(TKalmoraFunctionKind::Read, ClientContactTypes(),
                                                        "the contacts of a kind other than clients, which the lists pick from");
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Contact, "INCIDENT", Incidents, ReadRight(KalmoraScreens::ClientWork())},
        {Contact, "INCIDENT_DETAIL", IncidentDetail, ReadRight(KalmoraScreens::ClientWork())},
        {Contact, "INCIDENT_CLIENT", IncidentClient, ReadRight(KalmoraScreens::ClientWork())},
        {Contact, "DeleteIncidents", DeleteIncidents,
         WriteRight({KalmoraActionRights::DeleteIncident}, KalmoraRightBits::Access).And(TableWrite(QStringLiteral("INCIDENT"), KalmoraRightBits::Edit))},
        {Contact, "CopyCreateIncident", CopyCreateIncident,
         WriteRight({KalmoraActionRights::CopyIncident}, KalmoraRightBits::Access).And(TableWrite(QStringLiteral("INCIDENT"), KalmoraRightBits::Edit))},
        {Contact, "ActivateClientIncident", ActivateClientIncident,
         TableWrite(QStringLiteral("CLIENT"), KalmoraRightBits::Edit)},
        {Contact, "ArchivePartyRecord", ArchivePartyRecord,
         WriteRight({KalmoraScreens::ClientRecord, KalmoraScreens::GroupRecord, KalmoraScreens::PayorRecord}, KalmoraRightBits::Delete)},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Contact, "CONTACT", [](TKalmoraServer &s, TCall &c) {
            return ContactRows(s, c, QStringLiteral("CONTACT"), QString());
        }, contactsByKind},
        {Contact, "CONTACTBYNAME", [](TKalmoraServer &s, TCall &c) {
            return ContactRows(s, c, QStringLiteral("CONTACTBYNAME"), QStringLiteral("Name"));
        }, contactsByKind},
        {Contact, "CONTACTBYPHONE", [](TKalmoraServer &s, TCall &c) {
            return ContactRows(s, c, QStringLiteral("CONTACTBYPHONE"), QStringLiteral("Phone"));
        }, contactsByKind},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Documentation, "CreateProgressNote", CreateProgressNote,
         TableWrite(QStringLiteral("PROGRESS_NOTE"), KalmoraRightBits::Add)},
        {Documentation, "LogDocument", LogDocument,
         TableWrite(QStringLiteral("DOCUMENT_VIEW_LOG"), KalmoraRightBits::Access)},
        {Operation, "INCIDENT_RATE", IncidentRate, ReadRight(KalmoraScreens::PostingViews())},
        {Lookup, "PhysiotecID", PhysiotecID, ReadRight(KalmoraScreens::ClientWork())},
        {Contact, "DisconnectWiredClient", DisconnectWiredClient,
         WriteRight({KalmoraActionRights::DisconnectWiredClient}, KalmoraRightBits::Access).And(TableWrite(QStringLiteral("CONTACT"), KalmoraRightBits::Edit))},
    });
    RegisterPickLists(server);
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Contact, QStringLiteral("ActivateClientIncident"),
                            KalmoraServerArguments::Declared({"Client=id!", "Incident=id"}));
    server.DeclareArguments(Contact, QStringLiteral("ArchivePartyRecord"),
                            KalmoraServerArguments::Declared({"Clients=ids"}));
    server.DeclareArguments(Contact, QStringLiteral("CopyCreateIncident"),
                            KalmoraServerArguments::Declared({"Incident=id!", "-", "Prefix=text:128"}));
    server.DeclareArguments(Documentation, QStringLiteral("CreateProgressNote"),
                            KalmoraServerArguments::Declared({"Incident=id!@INCIDENT", "Provider=id", "CoProvider=id",
                                                              "Date=date", "-", "Kind=integer",
                                                              "Appointment=id@APPOINTMENT"}));
    server.DeclareArguments(Contact, QStringLiteral("DeleteIncidents"),
                            KalmoraServerArguments::Declared({"Incidents=ids"}));
    server.DeclareArguments(Contact, QStringLiteral("DisconnectWiredClient"),
                            KalmoraServerArguments::Declared({"Clients=ids"}));
    server.DeclareArguments(Documentation, QStringLiteral("LogDocument"),
                            KalmoraServerArguments::Declared({"Note=id", "Document=id", "-", "Action=integer",
                                                              "Other=integer"}));
}

void LoadIncidentsDemo(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT_DESCRIPTIONS")).toInt() > 0)
            return;
        InTransaction(db, [&] {
            // Neurology bills through the second office.
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO DIVISION (ID, CODE, DESCRIPTION, DELETED) VALUES (1, "
                                       "'ORTHO', 'Orthopaedics', 'N'), (2, 'SPORT', 'Sports Injuries', 'N'), (3, "
                                       "'NEURO', 'Neurology', 'N')"));
            SQLExec(db, QStringLiteral("UPDATE DIVISION SET BILLINGLOCATION_ID = 2 WHERE ID = 3 AND BILLINGLOCATION_ID "
                                       "IS NULL"));
            SQLExec(db, QStringLiteral("INSERT INTO INCIDENT_DESCRIPTIONS (ID, DESCRIPTION) VALUES (1, 'Low back pain'), "
                                       "(2, 'Neck pain'), (3, 'Post-operative rehabilitation'), (4, 'Sports injury'), "
                                       "(5, 'Work injury')"));
            SQLExec(db, QStringLiteral("INSERT INTO PROVIDER_TYPE (ID, DESCRIPTION) VALUES (1, 'Physical therapist'), (2, "
                                       "'Occupational therapist')"));
            SQLExec(db, QStringLiteral("INSERT INTO FUNCTIONALITY_LEVEL (ID, DESCRIPTION) VALUES (1, 'Independent'), "
                                       "(2, 'Assisted'), (3, 'Dependent')"));
        });
    });
}

} // namespace KalmoraServerIncidentsArea

namespace {
const TKalmoraServerAreaRegistrar IncidentsArea({"Incidents", KalmoraServerIncidentsArea::CreateIncidentsSchema,
                                                 KalmoraServerIncidentsArea::RegisterIncidents,
                                                 KalmoraServerIncidentsArea::LoadIncidentsDemo});
} // namespace
