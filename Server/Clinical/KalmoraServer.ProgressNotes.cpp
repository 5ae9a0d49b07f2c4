// The progress note editor on the development server: one note with the
// names and flags worked out from its client, incident and goal sheets,
// stepping through a client's notes, the checks made before a note is
// completed, and completing or signing it.
#include "Core/KalmoraServer.h"
#include "Catalogue/KalmoraActionRights.h"

#include "Clinical/KalmoraServer.ClinicalIntegrity.h"
#include "Exceptions.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>

namespace KalmoraServerProgressNotesArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString ClientStorageService = QLatin1String(KalmoraServiceNames::ClientStorage);
// Publishing notes and documents to the client portal, and withdrawing them.
constexpr int PortalRight = KalmoraActionRights::ClientPortalAvailability;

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
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1 FROM PROGRESS_NOTE N LEFT JOIN INCIDENT I ON I.ID = N.INCIDENT_ID LEFT JOIN "
            "CONTACT C ON C.ID = I.CLIENT_ID WHERE N.ID = ? AND %2")
            .arg(select.join(QStringLiteral(", ")), QLatin1String(LiveNote)),
        {VarToInt(call.Param(QStringLiteral("ID")))});
}

// "PROGRESSNOTE_TRANSCRIPTS" ("ProgressNoteID"): the note's dictation history
// as the note assistant keeps it, a zlib stream of the text carried as a memo
// of one character per byte.
TSOAReply ProgressNoteTranscripts(TKalmoraServer &server, TCall &call)
{
    return CatalogueRowsOfID(server, call, Documentation, QStringLiteral("PROGRESSNOTE_TRANSCRIPTS"),
        QStringLiteral("ProgressNoteID"),
        QStringLiteral("SELECT T.TRANSCRIPTS FROM PROGRESSNOTE_TRANSCRIPT T JOIN PROGRESS_NOTE N ON N.ID = "
            "T.PROGRESSNOTE_ID WHERE T.PROGRESSNOTE_ID = ? AND %1")
            .arg(QLatin1String(LiveNote)));
}

// "PROGRESSNOTE_STORAGE" ("ProgressNoteID"): the note's client portal mark
// (the publishing date and the stored PDF's ID) with what publishing checks.
TSOAReply ProgressNoteStorage(TKalmoraServer &server, TCall &call)
{
    return CatalogueRowsOfID(server, call, Documentation, QStringLiteral("PROGRESSNOTE_STORAGE"),
        QStringLiteral("ProgressNoteID"),
        QStringLiteral("SELECT N.ID, N.CLIENTPORTAL_DATE, N.STORAGE_ID, N.INCIDENT_ID, N.SERVICE_DATE, "
            "COALESCE(N.NOTE_STATUS, N.STATUS_PRIMARY) FROM PROGRESS_NOTE N WHERE N.ID = ? AND %1")
            .arg(QLatin1String(LiveNote)));
}

// "CLIENT_STORAGE" ("StorageID"): a file kept for the client portal.
TSOAReply ClientStorage(TKalmoraServer &server, TCall &call)
{
    return CatalogueRowsOfID(server, call, ClientStorageService, QStringLiteral("CLIENT_STORAGE"),
        QStringLiteral("StorageID"),
        QStringLiteral("SELECT ID, DOC_DATE, STORAGE_CONTENT FROM DOC_STORAGE WHERE ID = ?"));
}

// A portal copy being stored (a file no document or note points at yet, the
// note's or document's mark following it) is the publishing right's to add
// or overwrite, beside the owners' bits, which alone stand for any other
// stored file.
std::optional<std::vector<TKalmoraRight>> PortalCopyRights(TKalmoraServer &server,
                                                           const TKalmoraServerSession &ASession,
                                                           const TSOAChangeSet &AChanges, const TSOAChange &AChange)
{
    if (server.HasWriteRight(ASession, server.TableModules(QStringLiteral("DOC_STORAGE")),
                             AChange.Kind == usInserted ? 1 : 2))
        return std::nullopt;
    QVariant id;
    for (qsizetype i = 0; i < AChanges.Fields.size(); ++i)
        if (AChanges.Fields[i].Name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            id = AChange.Kind == usInserted ? AChange.Values.value(i) : AChange.OriginalValues.value(i);
    if (VarToInt(id) <= 0
        || server
               .Scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM DOCUMENT WHERE ID = ? OR STORAGE_ID = ?) OR EXISTS "
                                      "(SELECT 1 FROM PROGRESS_NOTE WHERE STORAGE_ID = ?)"),
                       {id, id, id})
               .toBool())
        return std::nullopt;
    return std::vector<TKalmoraRight>{{PortalRight, KalmoraRightBits::Access}};
}

// Withdrawing from the portal deletes its copy under the publishing right;
// the owners' delete bit deletes any stored file let go of.
std::optional<std::vector<TKalmoraRight>> DeleteStorageRights(TKalmoraServer &server, const TSOARequest &,
                                                              const TKalmoraServerSession &)
{
    std::vector<TKalmoraRight> rights = server.TableRights(QStringLiteral("DOC_STORAGE"), KalmoraRightBits::Delete);
    rights.push_back({PortalRight, KalmoraRightBits::Access});
    return rights;
}

// "DeleteStorage" (storage): the stored file goes; nothing when it is not there.
// A locked document's own copy is no portal file: deleting it is refused.
// Only a portal copy let go of goes: a file a document or note still points
// at (a stored document's own file, a published copy) is that record's.
TSOAReply DeleteStorage(TKalmoraServer &server, TCall &call)
{
    if (!server.HasRight(call.Session, {PortalRight}, KalmoraRightBits::Access))
        server.CheckWriteRight(call.Session, QStringLiteral("DOC_STORAGE"), 4);
    const TKalmoraServer::TRowGuard guard = server.RowGuard(QStringLiteral("DOC_STORAGE"), call.Session);
    const int storage = VarToInt(call.Arg(0));
    server.Run([&](QSqlDatabase &db) {
        if (guard)
            guard(db, {TKalmoraServer::TRowWrite::TKind::Delete, QStringLiteral("DOC_STORAGE"),
                       QStringList{QStringLiteral("ID")}, QVariantList{storage}, {}, {}});
        if (SQLScalar(db,
                      QStringLiteral("SELECT EXISTS (SELECT 1 FROM DOCUMENT WHERE ID = ? OR STORAGE_ID = ?) OR EXISTS "
                                     "(SELECT 1 FROM PROGRESS_NOTE WHERE STORAGE_ID = ?)"),
                      {storage, storage, storage})
                .toBool())
            throw Exception(QStringLiteral("Stored file %1 belongs to a document or progress note: it is not deleted.")
                                .arg(storage));
        SQLExec(db, QStringLiteral("DELETE FROM DOC_STORAGE WHERE ID = ?"), {storage});
    });
    return Value(true);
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
// service minutes to match the treatment duration and they differ. Who may
// set which status is the note editor's rule; a signed note keeps its
// provider, doctor and minutes.
TSOAReply SignProgressNote(TKalmoraServer &server, TCall &call)
{
    using namespace KalmoraServerClinicalIntegrity;
    server.CheckWriteRight(call.Session, QStringLiteral("PROGRESS_NOTE"), 2);
    const int note = VarToInt(call.Arg(0));
    const int provider = VarToInt(call.Arg(1));
    const int coProvider = VarToInt(call.Arg(2));
    const QString letter = VarToStr(call.Arg(4)).trimmed().toUpper();
    if (letter != QLatin1String("C") && letter != QLatin1String("U") && letter != QLatin1String("X"))
        throw Exception(QStringLiteral("Invalid note status <%1>.").arg(letter));
    const QVariant duration = call.Arg(5);
    const bool primary = provider != -1;
    const TClinicalRights rights = RightsOf(server, call.Session);
    QString answer;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery n = SQLExec(db, QStringLiteral("SELECT STATUS_PRIMARY, STATUS_SECONDARY, CO_PROVIDERID FROM "
                                                 "PROGRESS_NOTE N WHERE N.ID = ? AND %1")
                                      .arg(QLatin1String(LiveNote)),
                              {note});
        if (!n.next())
            return;
        // A side signed is signed once: signing it again would move its moment.
        if (letter == QLatin1String("C") && n.value(primary ? 0 : 1).toString() == QLatin1String("C"))
            throw Exception(QStringLiteral("Progress note %1 is signed already.").arg(note));
        CheckNoteStatus(db, rights, {note, primary, primary ? provider : coProvider, letter});
        const QVariant doctor = VarToInt(call.Arg(3)) > 0 ? call.Arg(3) : QVariant();
        TKalmoraServer::TRowWrite header;
        header.Table = QStringLiteral("PROGRESS_NOTE");
        header.KeyColumns = QStringList{QStringLiteral("ID")};
        header.Key = QVariantList{note};
        if (primary) {
            header.Columns = QStringList{QStringLiteral("PROVIDER_ID"), QStringLiteral("DOCTOR_ID"),
                                         QStringLiteral("TREATMENT_DURATION")};
            header.Values = QVariantList{provider > 0 ? QVariant(provider) : QVariant(), doctor, duration};
        } else {
            header.Columns = QStringList{QStringLiteral("CO_PROVIDERID")};
            header.Values = QVariantList{coProvider > 0 ? QVariant(coProvider) : QVariant()};
        }
        CheckWrite(db, rights, header);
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
        QString first = n.value(0).toString(), second = n.value(1).toString();
        int co = n.value(2).toInt();
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        InTransaction(db, [&] {
            if (primary) {
                first = letter;
                SQLExec(db, QStringLiteral("UPDATE PROGRESS_NOTE SET STATUS_PRIMARY = ?, PROVIDER_ID = ?, DOCTOR_ID = ?, "
                                           "TREATMENT_DURATION = ?, SIGN_TIMESTAMP = CASE WHEN ? = 'C' THEN ? END WHERE "
                                           "ID = ?"),
                        QVariantList{letter} + header.Values + QVariantList{letter, stamp, note});
            } else {
                second = letter;
                co = coProvider;
                SQLExec(db, QStringLiteral("UPDATE PROGRESS_NOTE SET STATUS_SECONDARY = ?, CO_PROVIDERID = ?, "
                                           "SUPERVISOR_SIGN_TIMESTAMP = CASE WHEN ? = 'C' THEN ? END WHERE ID = ?"),
                        {letter, header.Values.value(0), letter, stamp, note});
            }
            answer = first;
            if (co > 0 && Completeness(second) < Completeness(first))
                answer = second.isEmpty() ? QStringLiteral("X") : second;
            SQLExec(db, QStringLiteral("UPDATE PROGRESS_NOTE SET NOTE_STATUS = ? WHERE ID = ?"), {answer, note});
        });
    });
    return Value(answer);
}

// "PROGRESS_NOTE" (ClientID, IncidentID, ProviderID, Status, UserID): the
// notes of a client's incidents, newest first; incident and provider 0 take
// all; Status "*" takes every live note, "#" the deleted ones, a letter the
// live notes of that overall status.
TSOAReply ProgressNoteList(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ClientID"), QStringLiteral("IncidentID"), QStringLiteral("ProviderID"),
                       QStringLiteral("Status"), QStringLiteral("UserID")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const int provider = VarToInt(call.Param(QStringLiteral("ProviderID")));
    QString status = VarToStr(call.Param(QStringLiteral("Status"))).trimmed().toUpper();
    QStringList where{QStringLiteral("I.CLIENT_ID = ?")};
    QVariantList binds{VarToInt(call.Param(QStringLiteral("ClientID")))};
    if (incident > 0) {
        where << QStringLiteral("N.INCIDENT_ID = ?");
        binds << incident;
    }
    if (provider > 0) {
        where << QStringLiteral("N.PROVIDER_ID = ?");
        binds << provider;
    }
    if (status == QLatin1String("#")) {
        where << QStringLiteral("COALESCE(N.DELETED, 'N') = 'Y'");
    } else {
        where << QLatin1String(LiveNote);
        if (!status.isEmpty() && status != QLatin1String("*")) {
            where << QStringLiteral("COALESCE(N.NOTE_STATUS, N.STATUS_PRIMARY) = ?");
            binds << status;
        }
    }
    const QString name = QStringLiteral("(SELECT COALESCE(P.DISPLAY_NAME, TRIM(COALESCE(P.FIRST_NAME, '') || ' ' || "
                                        "COALESCE(P.LAST_NAME, ''))) FROM CONTACT P WHERE P.ID = N.%1)");
    // In the catalogue's field order.
    const QString sql =
        QStringLiteral("SELECT N.ID, N.INCIDENT_ID, N.SERVICE_DATE, %1, %2, Q.UNITS, CASE WHEN Q.UNITS IS NULL THEN NULL "
                       "ELSE 'unit(s)' END, NULL, COALESCE(N.NOTE_STATUS, N.STATUS_PRIMARY), I.DESCRIPTION, "
                       "COALESCE(N.ANNOTATION, 'N'), I.CONTACT_DATE, NULLIF(TRIM(N.COMMENTS), ''), CASE WHEN EXISTS "
                       "(SELECT 1 FROM INCIDENT_GOAL_HEADER H WHERE H.INCIDENT_ID = N.INCIDENT_ID AND H.SERVICE_DATE = "
                       "N.SERVICE_DATE AND COALESCE(H.DELETED, 'N') <> 'Y') THEN 'Y' ELSE 'N' END, CASE WHEN "
                       "COALESCE(N.STORAGE_ID, 0) >= 1 THEN 'Y' ELSE 'N' END FROM "
                       "PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = N.INCIDENT_ID LEFT JOIN (SELECT PROGRESSNOTE_ID, "
                       "SUM(UNITS) AS UNITS FROM PROGRESSNOTE_SERVICE GROUP BY PROGRESSNOTE_ID) Q ON Q.PROGRESSNOTE_ID = "
                       "N.ID WHERE %3 ORDER BY N.SERVICE_DATE DESC, N.ID DESC")
            .arg(name.arg(QStringLiteral("PROVIDER_ID")), name.arg(QStringLiteral("CO_PROVIDERID")),
                 where.join(QStringLiteral(" AND ")));
    return CatalogueRows(server, call, Documentation, QStringLiteral("PROGRESS_NOTE"), sql, binds);
}

// "LAST_NOTES" (IncidentID, SOAP, CurrentNoteID, UserID): one section ("S",
// "O", "A" or "P") of the incident's other live notes, newest first, as many
// as the user's "# of previous notes" asks (five when unset): the start of
// its plain text and its RTF.
TSOAReply LastNotes(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID"), QStringLiteral("SOAP"), QStringLiteral("CurrentNoteID"),
                       QStringLiteral("UserID")});
    static const QHash<QString, std::pair<const char *, const char *>> sections{
        {QStringLiteral("S"), {"SUBJECTIVE", "SUBJECTIVE_TEXT"}},
        {QStringLiteral("O"), {"OBJECTIVE", "OBJECTIVE_TEXT"}},
        {QStringLiteral("A"), {"ASSESSMENT", "ASSESSMENT_TEXT"}},
        {QStringLiteral("P"), {"PLAN_NOTE", "PLAN_TEXT"}}};
    const auto section = sections.constFind(VarToStr(call.Param(QStringLiteral("SOAP"))).trimmed().toUpper());
    if (section == sections.constEnd())
        return TSOAReply::Error(QStringLiteral("Unknown note section \"%1\".")
                                    .arg(VarToStr(call.Param(QStringLiteral("SOAP")))));
    const int user = VarToInt(call.Param(QStringLiteral("UserID")));
    const int wanted = server.Scalar(QStringLiteral("SELECT SHOW_LASTPROGRESSNOTE_NUMBER FROM USER_SETTINGS WHERE USERID = ?"),
                                     {user})
                           .toInt();
    const QString sql = QStringLiteral("SELECT N.ID, N.SERVICE_DATE, SUBSTR(N.%1, 1, 64), N.%2 FROM PROGRESS_NOTE N WHERE "
                                       "N.INCIDENT_ID = ? AND N.ID <> ? AND %3 ORDER BY N.SERVICE_DATE DESC, N.ID DESC "
                                       "LIMIT ?")
                            .arg(QLatin1String(section->second), QLatin1String(section->first), QLatin1String(LiveNote));
    return CatalogueRows(server, call, Documentation, QStringLiteral("LAST_NOTES"),
        sql,
        {VarToInt(call.Param(QStringLiteral("IncidentID"))),
            VarToInt(call.Param(QStringLiteral("CurrentNoteID"))), wanted > 0 ? wanted : 5});
}

// "CLIENT_EXPORT": the clients with live progress notes or live stored
// files (ID), in ID order: the note export and the storage export share it.
TSOAReply ClientExport(TKalmoraServer &server, TCall &call)
{
    return CatalogueRows(server, call, Lookup, QStringLiteral("CLIENT_EXPORT"),
        QStringLiteral("SELECT I.CLIENT_ID FROM PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = N.INCIDENT_ID WHERE "
            "%1 AND I.CLIENT_ID > 0 UNION SELECT D.CONTACT_ID FROM DOCUMENT D JOIN DOC_STORAGE S ON S.ID "
            "= D.ID JOIN CLIENT CL ON CL.ID = D.CONTACT_ID WHERE COALESCE(D.DOCUMENTNAME_ID, 0) = 0 AND "
            "COALESCE(D.DELETED, 'N') <> 'Y' ORDER BY 1")
            .arg(QLatin1String(LiveNote)),
        {});
}

// "PROGRESSNOTE_EXPORT" (ClientID): the client's live notes with their
// sections, oldest first.
TSOAReply ProgressNoteExport(TKalmoraServer &server, TCall &call)
{
    return CatalogueRowsOfID(server, call, Lookup, QStringLiteral("PROGRESSNOTE_EXPORT"), QStringLiteral("ClientID"),
        QStringLiteral("SELECT N.ID, N.SUBJECTIVE, N.OBJECTIVE, N.ASSESSMENT, N.PLAN_NOTE, N.SUBJECTIVE_TEXT, "
            "N.OBJECTIVE_TEXT, N.ASSESSMENT_TEXT, N.PLAN_TEXT FROM PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = "
            "N.INCIDENT_ID WHERE I.CLIENT_ID = ? AND %1 ORDER BY N.SERVICE_DATE, N.ID")
            .arg(QLatin1String(LiveNote)));
}

// "TransferProgressNote" (incident, comma list of notes): moves the notes to
// another incident of the same client; the number moved.
TSOAReply TransferProgressNote(TKalmoraServer &server, TCall &call)
{
    const int target = VarToInt(call.Arg(0));
    const QList<int> notes = IDList(call.Arg(1));
    // Moving a note leaves what was written and signed as it was: the
    // transfer right moves any provider's note, signed or not, as the list
    // and the editor (whose provider box a signed note disables) offer it.
    int moved = 0;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("UPDATE PROGRESS_NOTE SET INCIDENT_ID = ? WHERE ID IN (%1) AND INCIDENT_ID IN "
                                             "(SELECT S.ID FROM INCIDENT S JOIN INCIDENT T ON T.CLIENT_ID = S.CLIENT_ID WHERE "
                                             "T.ID = ?)")
                                  .arg(IDsIn()),
                              {target, IDArray(notes), target});
        moved = q.numRowsAffected();
    });
    return Value(moved);
}

// ---------------------------------------------------------------------------
// The paragraph library: categories and their paragraphs, shared (provider
// below 1) or private to one provider, kept in the order the users set.

// Rows a provider may see: shared ones and the provider's own.
QString VisibleTo(const char *AAlias)
{
    return QStringLiteral("(COALESCE(%1.PROVIDER_ID, -1) < 1 OR %1.PROVIDER_ID = ?)").arg(QLatin1String(AAlias));
}

QString LiveRow(const char *AAlias)
{
    return QStringLiteral("COALESCE(%1.DELETED, 'N') <> 'Y'").arg(QLatin1String(AAlias));
}

QVariant ProviderOrNull(const QVariant &AValue)
{
    return VarToInt(AValue) > 0 ? QVariant(VarToInt(AValue)) : QVariant();
}

TSOAReply ParagraphQuery(TKalmoraServer &server, TCall &call, const char *AFunc, const QString &AParam,
                         const QString &ASql, const QVariantList &ABinds)
{
    CheckParams(call, {AParam});
    return CatalogueRows(server, call, Documentation, QLatin1String(AFunc), ASql, ABinds);
}

// "PARAGRAPH" ("ProviderID"): every category the provider may use with its
// paragraphs; a category without paragraphs comes as one row without ID.
TSOAReply Paragraphs(TKalmoraServer &server, TCall &call)
{
    const int provider = VarToInt(call.Param(QStringLiteral("ProviderID")));
    return ParagraphQuery(
        server, call, "PARAGRAPH", QStringLiteral("ProviderID"),
        QStringLiteral("SELECT D.ID, C.ID AS CATEGORY_ID, D.DESCRIPTION, C.DESCRIPTION AS CATEGORY, C.PROVIDER_ID AS "
                       "CATEGORY_PROVIDERID, D.PARAGRAPH_TEXT, D.PROVIDER_ID FROM PARAGRAPH_CATEGORY C LEFT JOIN "
                       "PARAGRAPH_DETAIL D ON D.CATEGORY_ID = C.ID AND %1 AND %2 WHERE %3 AND %4 ORDER BY C.POSITION, "
                       "C.ID, D.POSITION, D.ID")
            .arg(LiveRow("D"), VisibleTo("D"), LiveRow("C"), VisibleTo("C")),
        {provider, provider});
}

TSOAReply ParagraphDetail(TKalmoraServer &server, TCall &call)
{
    return ParagraphQuery(server, call, "PARAGRAPH_DETAIL", QStringLiteral("ParagraphID"),
                          QStringLiteral("SELECT C.PROVIDER_ID AS CATEGORY_PROVIDERID, D.PROVIDER_ID AS "
                                         "PARAGRAPH_PROVIDERID, D.CATEGORY_ID, C.DESCRIPTION AS CATEGORY_DESCRIPTION, "
                                         "D.DESCRIPTION, D.PARAGRAPH_TEXT FROM PARAGRAPH_DETAIL D LEFT JOIN "
                                         "PARAGRAPH_CATEGORY C ON C.ID = D.CATEGORY_ID WHERE D.ID = ? AND %1")
                              .arg(LiveRow("D")),
                          {VarToInt(call.Param(QStringLiteral("ParagraphID")))});
}

TSOAReply ParagraphCategoryDetail(TKalmoraServer &server, TCall &call)
{
    return ParagraphQuery(server, call, "PARAGRAPH_CATEGORY", QStringLiteral("CategoryID"),
                          QStringLiteral("SELECT C.DESCRIPTION, C.PROVIDER_ID FROM PARAGRAPH_CATEGORY C WHERE C.ID = ? "
                                         "AND %1")
                              .arg(LiveRow("C")),
                          {VarToInt(call.Param(QStringLiteral("CategoryID")))});
}

TSOAReply ParagraphFees(TKalmoraServer &server, TCall &call)
{
    return ParagraphQuery(server, call, "PARAGRAPH_FEE", QStringLiteral("ParagraphID"),
                          QStringLiteral("SELECT P.ID, P.PARAGRAPH_ID, P.FEE_ID, P.UNITS, F.DESCRIPTION FROM "
                                         "PARAGRAPH_FEE P LEFT JOIN FEE F ON F.ID = P.FEE_ID WHERE P.PARAGRAPH_ID = ? "
                                         "ORDER BY P.ID"),
                          {VarToInt(call.Param(QStringLiteral("ParagraphID")))});
}

int NextID(QSqlDatabase &db, const char *ATable)
{
    return KalmoraServerSecuritySequences::NextTableID(db, QLatin1String(ATable));
}

// The category a paragraph goes into: the one chosen, or a new one (ID -1)
// placed last; 0 when the chosen one is gone or the new one has no name.
int ParagraphCategoryFor(QSqlDatabase &db, int ACategory, const QString &AText, const QVariant &AProvider)
{
    if (ACategory > 0)
        return SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM PARAGRAPH_CATEGORY C WHERE C.ID = ? AND %1")
                                 .arg(LiveRow("C")),
                         {ACategory})
                           .toInt()
                       > 0
                   ? ACategory
                   : 0;
    if (AText.trimmed().isEmpty())
        return 0;
    const int id = NextID(db, "PARAGRAPH_CATEGORY");
    SQLExec(db, QStringLiteral("INSERT INTO PARAGRAPH_CATEGORY (ID, DESCRIPTION, PROVIDER_ID, POSITION, DELETED) VALUES "
                               "(?, ?, ?, ?, 'N')"),
            {id, AText.trimmed().left(128), ProviderOrNull(AProvider), id});
    return id;
}

// "CreateParagraph" (category provider, paragraph provider, category, category
// text, description, text) and "UpdateParagraph" (paragraph first): the
// paragraph's ID, 0 when it cannot be stored.
int StoreParagraph(TKalmoraServer &server, TCall &call, int AParagraph, int AFirst)
{
    const QString description = VarToStr(call.Arg(AFirst + 4)).trimmed().left(128);
    if (description.isEmpty())
        return 0;
    int answer = 0;
    server.Run([&](QSqlDatabase &db) {
        const int category = ParagraphCategoryFor(db, VarToInt(call.Arg(AFirst + 2)), VarToStr(call.Arg(AFirst + 3)),
                                                  call.Arg(AFirst));
        if (category <= 0)
            return;
        const QVariantList values{category, description, VarToStr(call.Arg(AFirst + 5)),
                                  ProviderOrNull(call.Arg(AFirst + 1))};
        if (AParagraph > 0) {
            QSqlQuery q = SQLExec(db, QStringLiteral("UPDATE PARAGRAPH_DETAIL SET CATEGORY_ID = ?, DESCRIPTION = ?, "
                                                     "PARAGRAPH_TEXT = ?, PROVIDER_ID = ? WHERE ID = ? AND %1")
                                          .arg(LiveRow("PARAGRAPH_DETAIL")),
                                  values + QVariantList{AParagraph});
            answer = q.numRowsAffected() > 0 ? AParagraph : 0;
            return;
        }
        answer = NextID(db, "PARAGRAPH_DETAIL");
        SQLExec(db, QStringLiteral("INSERT INTO PARAGRAPH_DETAIL (CATEGORY_ID, DESCRIPTION, PARAGRAPH_TEXT, PROVIDER_ID, "
                                   "ID, POSITION, DELETED) VALUES (?, ?, ?, ?, ?, ?, 'N')"),
                values + QVariantList{answer, answer});
    });
    return answer;
}

TSOAReply CreateParagraph(TKalmoraServer &server, TCall &call)
{
    return Value(StoreParagraph(server, call, 0, 0));
}

TSOAReply UpdateParagraph(TKalmoraServer &server, TCall &call)
{
    const int paragraph = VarToInt(call.Arg(0));
    return Value(paragraph > 0 ? StoreParagraph(server, call, paragraph, 1) : 0);
}

// "UpdateParagraphCategory" (category, description, provider): the
// category's ID, 0 when it is gone or the description is empty.
TSOAReply UpdateParagraphCategory(TKalmoraServer &server, TCall &call)
{
    const int category = VarToInt(call.Arg(0));
    const QString description = VarToStr(call.Arg(1)).trimmed().left(128);
    if (description.isEmpty())
        return Value(0);
    int changed = 0;
    server.Run([&](QSqlDatabase &db) {
        changed = SQLExec(db, QStringLiteral("UPDATE PARAGRAPH_CATEGORY SET DESCRIPTION = ?, PROVIDER_ID = ? WHERE ID = ? "
                                             "AND %1")
                                  .arg(LiveRow("PARAGRAPH_CATEGORY")),
                          {description, ProviderOrNull(call.Arg(2)), category})
                      .numRowsAffected();
    });
    return Value(changed > 0 ? category : 0);
}

// Two rows of a table trade places: 0 on success, -1 when one is missing.
TSOAReply SwitchPositions(TKalmoraServer &server, TCall &call, const QString &ATable)
{
    server.CheckWriteRight(call.Session, ATable, 2);
    const int first = VarToInt(call.Arg(0)), second = VarToInt(call.Arg(1));
    int answer = -1;
    server.Run([&](QSqlDatabase &db) {
        const QString position = QStringLiteral("SELECT COALESCE(POSITION, ID) FROM %1 WHERE ID = ?").arg(ATable);
        const QVariant a = SQLScalar(db, position, {first}), b = SQLScalar(db, position, {second});
        if (first == second || !a.isValid() || a.isNull() || !b.isValid() || b.isNull())
            return;
        const QString set = QStringLiteral("UPDATE %1 SET POSITION = ? WHERE ID = ?").arg(ATable);
        SQLExec(db, set, {b, first});
        SQLExec(db, set, {a, second});
        answer = 0;
    });
    return Value(answer);
}

TSOAReply SwitchParagraphPosition(TKalmoraServer &server, TCall &call)
{
    return SwitchPositions(server, call, QStringLiteral("PARAGRAPH_DETAIL"));
}

TSOAReply SwitchCategoryPosition(TKalmoraServer &server, TCall &call)
{
    return SwitchPositions(server, call, QStringLiteral("PARAGRAPH_CATEGORY"));
}

// "GetFormattedParagraph" (paragraph, client): the paragraph's text to insert
// into a client's record; the stock paragraphs hold plain text, so the text
// as stored (empty for a paragraph archived meanwhile).
TSOAReply GetFormattedParagraph(TKalmoraServer &server, TCall &call)
{
    return Value(server.Scalar(QStringLiteral("SELECT PARAGRAPH_TEXT FROM PARAGRAPH_DETAIL D WHERE D.ID = ? AND %1")
                                   .arg(LiveRow("D")),
                               {VarToInt(call.Arg(0))})
                     .toString());
}

// "CreateNoteFee" (note, paragraph, "Y"): the paragraph's text to insert;
// with "Y" and a live note, the paragraph's fees become services of the note.
TSOAReply CreateNoteFee(TKalmoraServer &server, TCall &call)
{
    const int note = VarToInt(call.Arg(0));
    const int paragraph = VarToInt(call.Arg(1));
    const bool addFees = IsYes(call.Arg(2));
    QString text;
    bool fees = false, live = false;
    server.Run([&](QSqlDatabase &db) {
        text = SQLScalar(db, QStringLiteral("SELECT PARAGRAPH_TEXT FROM PARAGRAPH_DETAIL D WHERE D.ID = ? AND %1")
                                 .arg(LiveRow("D")),
                         {paragraph})
                   .toString();
        fees = SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM PARAGRAPH_FEE WHERE PARAGRAPH_ID = ? AND FEE_ID > 0"),
                         {paragraph})
                   .toInt()
               > 0;
        live = SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM PROGRESS_NOTE N WHERE N.ID = ? AND %1")
                                 .arg(QLatin1String(LiveNote)),
                         {note})
                   .toInt()
               > 0;
    });
    if (!addFees || !fees || !live)
        return Value(text);
    server.CheckWriteRight(call.Session, QStringLiteral("PROGRESSNOTE_SERVICE"), 1);
    // Services of a signed note were signed with it.
    const TKalmoraServer::TRowGuard guard = server.RowGuard(QStringLiteral("PROGRESSNOTE_SERVICE"), call.Session);
    RunInTransaction(server, [&](QSqlDatabase &db) {
        if (guard)
            guard(db, {TKalmoraServer::TRowWrite::TKind::Insert, QStringLiteral("PROGRESSNOTE_SERVICE"),
                       QStringList{QStringLiteral("ID")}, QVariantList{QVariant()}, QStringList{QStringLiteral("PROGRESSNOTE_ID")},
                       QVariantList{note}});
        // Each service draws its own ID: a run of IDs past the counter would
        // take the ones the screens draw next.
        QSqlQuery fees =
            SQLExec(db,
                    QStringLiteral("SELECT P.ID FROM PARAGRAPH_FEE P WHERE P.PARAGRAPH_ID = ? AND P.FEE_ID > 0 "
                                   "ORDER BY P.ID"),
                    {paragraph});
        QList<int> paragraphFees;
        while (fees.next())
            paragraphFees << fees.value(0).toInt();
        for (const int paragraphFee : std::as_const(paragraphFees))
            SQLExec(
                db,
                QStringLiteral("INSERT INTO PROGRESSNOTE_SERVICE (ID, PROGRESSNOTE_ID, FEE_ID, UNITS, DURATION) SELECT "
                               "?, ?, P.FEE_ID, COALESCE(P.UNITS, 1), F.DURATION FROM PARAGRAPH_FEE P LEFT JOIN FEE "
                               "F ON F.ID = P.FEE_ID WHERE P.ID = ?"),
                {NextID(db, "PROGRESSNOTE_SERVICE"), note, paragraphFee});
    });
    return Value(text);
}

// "ParagraphCategory" (provider): "description=ID" lines of the categories
// the provider may use, in the library's order.
TSOAReply ParagraphCategoryLookup(TKalmoraServer &server, TCall &call)
{
    return Value(NameValueLines(server,
                                QStringLiteral("SELECT C.DESCRIPTION, C.ID FROM PARAGRAPH_CATEGORY C WHERE %1 AND %2 "
                                               "ORDER BY C.POSITION, C.ID")
                                    .arg(LiveRow("C"), VisibleTo("C")),
                                {VarToInt(call.Arg(0))}, QStringLiteral("\n")));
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
                     {"APPOINTMENT_ID", "INTEGER"},
                     {"STORAGE_ID", "INTEGER"},
                     {"DELETED", "VARCHAR(1) DEFAULT 'N'"}});
        // The client portal's files are kept with the date they were stored.
        EnsureTable(db, QStringLiteral("DOC_STORAGE"), {{"DOC_DATE", "DATE"}, {"STORAGE_CONTENT", "BLOB"}});
        EnsureTable(db, QStringLiteral("PROGRESSNOTE_TRANSCRIPT"),
                    {{"PROGRESSNOTE_ID", "INTEGER"}, {"TRANSCRIPTS", "TEXT"}});
        EnsureTable(db, QStringLiteral("PARAGRAPH_CATEGORY"),
                    {{"DESCRIPTION", "VARCHAR(128)"}, {"PROVIDER_ID", "INTEGER"}, {"POSITION", "INTEGER"},
                     {"DELETED", "VARCHAR(1)"}});
        EnsureTable(db, QStringLiteral("PARAGRAPH_DETAIL"),
                    {{"CATEGORY_ID", "INTEGER"},
                     {"DESCRIPTION", "VARCHAR(128)"},
                     {"PARAGRAPH_TEXT", "TEXT"},
                     {"PROVIDER_ID", "INTEGER"},
                     {"POSITION", "INTEGER"},
                     {"DELETED", "VARCHAR(1)"}});
        EnsureTable(db, QStringLiteral("PARAGRAPH_FEE"),
                    {{"PARAGRAPH_ID", "INTEGER"}, {"FEE_ID", "INTEGER"}, {"UNITS", "INTEGER"}});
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
    RegisterHandlers(
        server,
        {
            {Documentation, "PROGRESSNOTE_DETAIL", ProgressNoteDetail, ReadRight(KalmoraScreens::ClinicalViews())},
            {Documentation, "PROGRESSNOTE_TRANSCRIPTS", ProgressNoteTranscripts,
             ReadRight(KalmoraScreens::ClinicalViews())},
            {Documentation, "PROGRESSNOTE_STORAGE", ProgressNoteStorage,
             ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraActionRights::ClientPortalAvailability}))},
            {ClientStorageService, "CLIENT_STORAGE", ClientStorage,
             ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraActionRights::ClientPortalAvailability}))},
            {ClientStorageService, "DeleteStorage", DeleteStorage,
             ResolvedRight(TKalmoraFunctionKind::Write, DeleteStorageRights)},
            {Documentation, "CheckTodayGoals", CheckTodayGoals, ReadRight(KalmoraScreens::ClinicalViews())},
            {Documentation, "CheckProgressNoteTimeInOut", CheckProgressNoteTimeInOut,
             ReadRight(KalmoraScreens::ClinicalViews())},
            {Documentation, "SignProgressNote", SignProgressNote,
             TableWrite(QStringLiteral("PROGRESS_NOTE"), KalmoraRightBits::Edit)},
            {Documentation, "PROGRESS_NOTE", ProgressNoteList, ReadRight(KalmoraScreens::ClinicalViews())},
            {Documentation, "LAST_NOTES", LastNotes, ReadRight(KalmoraScreens::ClinicalViews())},
            {Lookup, "CLIENT_EXPORT", ClientExport,
             ReadRight(KalmoraScreens::With(KalmoraScreens::ExportRights(KalmoraActionRights::StorageExport),
                                            KalmoraScreens::ExportRights(KalmoraActionRights::ProgressNoteExport)))},
            {Lookup, "PROGRESSNOTE_EXPORT", ProgressNoteExport,
             ReadRight(KalmoraScreens::ExportRights(KalmoraActionRights::ProgressNoteExport))},
            {QLatin1String(KalmoraServiceNames::Operation), "TransferProgressNote", TransferProgressNote,
             WriteRight({KalmoraActionRights::TransferProgressNotes}, KalmoraRightBits::Access)},
            {Lookup, "ProgressNoteExists", ProgressNoteExists, ReadRight(KalmoraScreens::ClinicalViews())},
            {Lookup, "AppointmentLength", AppointmentLength, ReadRight(KalmoraScreens::ClinicalViews())},
            {Lookup, "NextProgressNote", NextProgressNote, ReadRight(KalmoraScreens::ClinicalViews())},
            {Documentation, "PARAGRAPH", Paragraphs,
             ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::Timesheets}))},
            {Documentation, "PARAGRAPH_DETAIL", ParagraphDetail,
             ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::Timesheets}))},
            {Documentation, "PARAGRAPH_CATEGORY", ParagraphCategoryDetail,
             ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::Timesheets}))},
            {Documentation, "PARAGRAPH_FEE", ParagraphFees,
             ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::Timesheets}))},
            // The paragraph dialogs write under the paragraphs' own
            // right, which every editor offers them on.
            {Documentation, "CreateParagraph", CreateParagraph,
             WriteRight({KalmoraActionRights::EditParagraphs}, KalmoraRightBits::Access)},
            {Documentation, "UpdateParagraph", UpdateParagraph,
             WriteRight({KalmoraActionRights::EditParagraphs}, KalmoraRightBits::Access)},
            {Documentation, "UpdateParagraphCategory", UpdateParagraphCategory,
             WriteRight({KalmoraActionRights::EditParagraphs}, KalmoraRightBits::Access)},
            {Documentation, "SwitchParagraphPosition", SwitchParagraphPosition,
             TableWrite(QStringLiteral("PARAGRAPH_DETAIL"), KalmoraRightBits::Edit)},
            {Documentation, "SwitchCategoryPosition", SwitchCategoryPosition,
             TableWrite(QStringLiteral("PARAGRAPH_CATEGORY"), KalmoraRightBits::Edit)},
            {Documentation, "CreateNoteFee", CreateNoteFee,
             TableWrite(QStringLiteral("PROGRESS_NOTE"), KalmoraRightBits::Edit)},
            {Documentation, "GetFormattedParagraph", GetFormattedParagraph,
             ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::Timesheets}))},
            {Lookup, "ParagraphCategory", ParagraphCategoryLookup,
             ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::Timesheets}))},
        });
    server.SetEditRule(QStringLiteral("DOC_STORAGE"), PortalCopyRights);
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(ClientStorageService, QStringLiteral("DeleteStorage"),
                            KalmoraServerArguments::Declared({"Storage=id!"}));
    server.DeclareArguments(Documentation, QStringLiteral("SignProgressNote"),
                            KalmoraServerArguments::Declared({"Note=id!", "Provider=id", "CoProvider=id",
                                                              "Doctor=id@CONTACT", "-", "Duration=minutes", "-"}));
    server.DeclareArguments(Documentation, QStringLiteral("CreateParagraph"),
                            KalmoraServerArguments::Declared({"-", "Provider=id", "Category=id", "-",
                                                              "Description=text:128", "-"}));
    server.DeclareArguments(Documentation, QStringLiteral("UpdateParagraph"),
                            KalmoraServerArguments::Declared({"Paragraph=id!", "-", "Provider=id", "Category=id", "-",
                                                              "Description=text:128", "-"}));
    server.DeclareArguments(Documentation, QStringLiteral("UpdateParagraphCategory"),
                            KalmoraServerArguments::Declared({"Category=id", "Description=text:128", "Provider=id"}));
    server.DeclareArguments(Documentation, QStringLiteral("SwitchParagraphPosition"),
                            KalmoraServerArguments::Declared({"First=id", "Second=id"}));
    server.DeclareArguments(Documentation, QStringLiteral("SwitchCategoryPosition"),
                            KalmoraServerArguments::Declared({"First=id", "Second=id"}));
    server.DeclareArguments(Documentation, QStringLiteral("CreateNoteFee"),
                            KalmoraServerArguments::Declared({"Note=id", "Paragraph=id", "-"}));
    server.DeclareArguments(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("TransferProgressNote"),
                            KalmoraServerArguments::Declared({"Incident=id!@INCIDENT", "Notes=ids"}));
}

// The paragraph library: two shared categories and one of the demo
// provider's own; the home programme carries a fee.
void LoadParagraphDemo(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PARAGRAPH_CATEGORY")).toInt() > 0)
        return;
    server.Exec(QStringLiteral("INSERT INTO PARAGRAPH_CATEGORY (ID, DESCRIPTION, PROVIDER_ID, POSITION, DELETED) VALUES "
                               "(1, 'Exercise', NULL, 1, 'N'), (2, 'Education', NULL, 2, 'N'), (3, 'My phrases', 221, 3, "
                               "'N')"));
    server.Exec(QStringLiteral(
        "INSERT INTO PARAGRAPH_DETAIL (ID, CATEGORY_ID, DESCRIPTION, PARAGRAPH_TEXT, PROVIDER_ID, POSITION, DELETED) VALUES "
        "(1, 1, 'Home exercise program', 'Home exercise program reviewed and updated; client demonstrated correct "
        "technique.', NULL, 1, 'N'), (2, 1, 'Core stability', 'Core stability exercises performed with good control.', "
        "NULL, 2, 'N'), (3, 2, 'Posture advice', 'Educated client on sitting posture and workstation set-up.', NULL, 3, "
        "'N'), (4, 3, 'Tolerated well', 'Client tolerated treatment well with no adverse reaction.', 221, 4, 'N')"));
    server.Exec(QStringLiteral("INSERT INTO PARAGRAPH_FEE (ID, PARAGRAPH_ID, FEE_ID, UNITS) SELECT 1, 1, MIN(ID), 1 FROM "
                               "FEE WHERE COALESCE(IS_PACKAGE, 'N') <> 'Y' HAVING MIN(ID) IS NOT NULL"));
}

// Two more notes for the notes list: Susan Baker's signed visit published
// on the client portal and a note of Paul Anderson's deleted since.
void LoadListDemo(TKalmoraServer &server, const QString &ARtf)
{
    const QDate today = QDate::currentDate();
    const QString s = QStringLiteral("Bending without pain; lifting 10 kg."), p = QStringLiteral("Discharge planning.");
    server.Exec(QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, STATUS_PRIMARY, "
                               "NOTE_STATUS, TIME_IN, TIME_OUT, TREATMENT_DURATION, SUBJECTIVE, PLAN_NOTE, SUBJECTIVE_TEXT, "
                               "PLAN_TEXT, SIGN_TIMESTAMP, CLIENT_PORTAL, CLIENTPORTAL_DATE, COMMENTS, DELETED) VALUES (904, "
                               "302, ?, 222, 'C', 'C', 540, 585, 45, ?, ?, ?, ?, ?, 'Y', ?, 'Shared with the client.', 'N')"),
                {IsoDay(today.addDays(-5)), ARtf.arg(s), ARtf.arg(p), s, p, IsoDay(today.addDays(-5)) + QStringLiteral(" 10:00:00"),
                 IsoDay(today.addDays(-4))});
    // A note is published while it points at its stored PDF; the demo keeps
    // an empty one (withdrawing it deletes it).
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO DOC_STORAGE (ID, DOC_DATE) VALUES (9041, ?)"),
                {IsoDay(today.addDays(-4))});
    server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET STORAGE_ID = 9041 WHERE ID = 904"));
    server.Exec(QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, STATUS_PRIMARY, "
                               "NOTE_STATUS, SUBJECTIVE_TEXT, DELETED) VALUES (905, 301, ?, 221, 'X', 'X', 'Entered for the "
                               "wrong client.', 'Y')"),
                {IsoDay(today.addDays(-4))});
}

// Paul Anderson's low back pain: three notes on consecutive days around the
// goal sheet of a week ago (the goal sheets' demo), the first signed, the
// last written before plain-text copies were kept.
void LoadDemo(TKalmoraServer &server)
{
    LoadParagraphDemo(server);
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PROGRESS_NOTE WHERE ID BETWEEN 901 AND 903")).toInt() > 0)
        return;
    // The demo practice keeps its clinical records here and dictates through
    // the note assistant. A completed and signed note stays as it was signed.
    // Note and document headings name the office where the incident is
    // served, and the book starts a note for each appointment.
    server.Exec(QStringLiteral("UPDATE KALMORA SET EMR = 'Y', PROGRESSNOTE_READONLY_COMPLETED = 'Y', "
                               "REPORT_DOC_USE_SERVICELOCATION = 'Y', PROGRESSNOTE_APPOINTMENTBASED = 'Y' WHERE ID = 1"));
    server.Exec(QStringLiteral("UPDATE KALMORA_WEB SET APIKEY = 'demo-4f7a9c21e5b8' WHERE APIKEY IS NULL"));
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
    // The second visit was dictated; the assistant keeps its transcript as a
    // memo text of one character per byte of the zlib stream (qCompress puts
    // the length before the stream).
    server.Exec(QStringLiteral("INSERT INTO PROGRESSNOTE_TRANSCRIPT (ID, PROGRESSNOTE_ID, TRANSCRIPTS) VALUES (1, 902, ?)"),
                {QString::fromLatin1(
                    qCompress(QByteArrayLiteral("Pain down to four out of ten, sleeping better. Progress to bridging."))
                        .mid(4))});
    LoadListDemo(server, rtf);
    // Where the first visit hurt.
    server.Exec(QStringLiteral("INSERT INTO PROGRESSNOTE_BODYMAP (PROGRESSNOTE_ID, COORD_X, COORD_Y, PAIN_LEVEL, "
                               "SYMPTOM_SHARP, SYMPTOM_DULLACHE, SYMPTOM_NUMB, SYMPTOM_SHOOTING, SYMPTOM_BURNING, "
                               "SYMPTOM_TINGLING, HOW_OFTEN, SYMPTOM_DESCRIPTION) VALUES (901, 0.375, 0.47, 6, 'Y', 'N', "
                               "'N', 'N', 'N', 'N', 3, 'Sharp pain when bending forward')"));
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_PROGRESSNOTE', 905)"));
    server.Exec(QStringLiteral("UPDATE SEQUENCES SET VALUE = 905 WHERE NAME = 'SEQ_PROGRESSNOTE' AND VALUE < 905"));
}

const TKalmoraServerAreaRegistrar Registrar({"ProgressNotes", CreateSchema, Register, LoadDemo});

} // namespace KalmoraServerProgressNotesArea
