// Clinical documents on the development server: one document record with the
// names and flags its editor shows, completing and signing it per provider,
// and locking a signed document once its PDF is stored under its own ID.
#include "Core/KalmoraServer.h"

#include "Clinical/KalmoraServer.ClinicalIntegrity.h"
#include "Exceptions.h"
#include "KalmoraGlobals.h"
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

namespace KalmoraServerClinicalDocumentsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);

// A document still in the client's record.
const char *const LiveDocument = "COALESCE(D.DELETED, 'N') <> 'Y'";

// The overall status is the least complete of the two sides that sign; the
// co-provider's side counts only while there is a co-provider.
int Completeness(const QString &AStatus)
{
    if (AStatus == QLatin1String("C"))
        return 2;
    return AStatus == QLatin1String("U") ? 1 : 0;
}

QString OverallStatus(const QString &APrimary, const QString &ASecondary, int ACoProvider)
{
    const QString first = APrimary.isEmpty() ? QStringLiteral("X") : APrimary;
    if (ACoProvider > 0 && Completeness(ASecondary) < Completeness(first))
        return ASecondary.isEmpty() ? QStringLiteral("X") : ASecondary;
    return first;
}

// The column expression of one field of "DOCUMENT_DETAIL".
QString DetailColumn(const QString &AName)
{
    static const QHash<QString, QString> derived{
        {QStringLiteral("DOCUMENTNAME_ID"), QStringLiteral("COALESCE(D.DOCUMENTNAME_ID, 0)")},
        {QStringLiteral("CONTACT_NAME"),
         QStringLiteral("COALESCE(NULLIF(C.DISPLAY_NAME, ''), TRIM(COALESCE(C.LAST_NAME, '') || ', ' || "
                        "COALESCE(C.FIRST_NAME, '')))")},
        {QStringLiteral("OLD_STYLE"), QStringLiteral("COALESCE(D.OLD_STYLE, 'N')")},
        {QStringLiteral("INCIDENT"), QStringLiteral("I.DESCRIPTION")},
        {QStringLiteral("DOCUMENT_NAME"),
         QStringLiteral("CASE COALESCE(D.DOCUMENTNAME_ID, 0) WHEN -1 THEN 'General Evaluation' WHEN -2 THEN "
                        "'Cervical Evaluation' WHEN -3 THEN 'Lumbar Evaluation' WHEN -4 THEN 'Re-Evaluation' WHEN -5 "
                        "THEN 'Discharge Summary' ELSE D.DESCRIPTION END")},
        {QStringLiteral("STATUS"), QStringLiteral("COALESCE(D.STATUS, D.STATUS_PRIMARY)")},
        // Published while it points at a stored file, as the notes are.
        {QStringLiteral("CLIENT_PORTAL"),
         QStringLiteral("CASE WHEN COALESCE(D.STORAGE_ID, 0) > 0 THEN 'Y' ELSE 'N' END")},
        {QStringLiteral("DOC_STAMP"), QStringLiteral("D.CREATE_DATE")},
        {QStringLiteral("LOCKED"), QStringLiteral("COALESCE(D.LOCKED, 'N')")},
    };
    return derived.value(AName, QStringLiteral("D.") + AName);
}

// "DOCUMENT_DETAIL" ("DocumentID"): the document with its client's name,
// incident, kind and overall status.
TSOAReply DocumentDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("DocumentID")});
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Documentation, QStringLiteral("DOCUMENT_DETAIL"));
    QStringList select;
    for (const TSOAFieldInfo &f : fields)
        select << DetailColumn(f.Name.toUpper());
    return FieldRows(server, call, fields,
                     QStringLiteral("SELECT %1 FROM DOCUMENT D LEFT JOIN CONTACT C ON C.ID = D.CONTACT_ID LEFT JOIN "
                                    "INCIDENT I ON I.ID = D.INCIDENT_ID WHERE D.ID = ? AND %2")
                         .arg(select.join(QStringLiteral(", ")), QLatin1String(LiveDocument)),
                     {VarToInt(call.Param(QStringLiteral("DocumentID")))});
}

// "DOCUMENT_STORAGE" ("DocumentID"): the document's portal mark with what
// publishing and locking check.
TSOAReply DocumentStorage(TKalmoraServer &server, TCall &call)
{
    return CatalogueRowsOfID(
        server, call, Documentation, QStringLiteral("DOCUMENT_STORAGE"), QStringLiteral("DocumentID"),
        QStringLiteral("SELECT D.ID, D.CLIENTPORTAL_DATE, D.STORAGE_ID, D.INCIDENT_ID, COALESCE(D.DOCUMENTNAME_ID, 0), "
                       "D.DOC_DATE, COALESCE(D.STATUS, D.STATUS_PRIMARY), D.FILE_TYPE, COALESCE(D.LOCKED, 'N') FROM "
                       "DOCUMENT D WHERE D.ID = ? AND %1")
            .arg(QLatin1String(LiveDocument)));
}

// "SignDocument" (document, provider or -1, co-provider or -1, doctor,
// status, moment): stores the letter of the side that signs (the provider's
// when the second value is not -1) and answers the overall status; empty when
// the document is not there. Who may set which status is the document
// editor's rule; a signed document keeps its providers and doctor.
TSOAReply SignDocument(TKalmoraServer &server, TCall &call)
{
    using namespace KalmoraServerClinicalIntegrity;
    server.CheckWriteRight(call.Session, QStringLiteral("DOCUMENT"), 2);
    const int document = VarToInt(call.Arg(0));
    const int provider = VarToInt(call.Arg(1));
    const int coProvider = VarToInt(call.Arg(2));
    const QVariant doctor = VarToInt(call.Arg(3)) > 0 ? call.Arg(3) : QVariant();
    const QString letter = VarToStr(call.Arg(4)).trimmed().toUpper();
    if (letter != QLatin1String("C") && letter != QLatin1String("U") && letter != QLatin1String("X"))
        throw Exception(QStringLiteral("Invalid document status <%1>.").arg(letter));
    const QDateTime moment = call.Arg(5).isValid() ? VarToDateTime(call.Arg(5)) : QDateTime::currentDateTime();
    const QVariant stamp = letter == QLatin1String("C")
                               ? QVariant(moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                               : QVariant();
    const bool primary = provider != -1;
    const TClinicalRights rights = RightsOf(server, call.Session);
    QString answer;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery d = SQLExec(db, QStringLiteral("SELECT D.STATUS_PRIMARY, D.STATUS_SECONDARY, D.CO_PROVIDERID FROM "
                                                 "DOCUMENT D WHERE D.ID = ? AND %1")
                                      .arg(QLatin1String(LiveDocument)),
                              {document});
        if (!d.next())
            return;
        // A side signed is signed once: signing it again would move its stamp.
        if (letter == QLatin1String("C") && d.value(primary ? 0 : 1).toString() == QLatin1String("C"))
            throw Exception(QStringLiteral("Document %1 is signed already.").arg(document));
        CheckDocumentStatus(db, rights, {document, primary, primary ? provider : coProvider, letter});
        TKalmoraServer::TRowWrite header;
        header.Table = QStringLiteral("DOCUMENT");
        header.KeyColumns = QStringList{QStringLiteral("ID")};
        header.Key = QVariantList{document};
        header.Columns = QStringList{QStringLiteral("DOCTOR_ID")};
        header.Values = QVariantList{doctor};
        if (primary && provider > 0) {
            header.Columns << QStringLiteral("PROVIDER_ID");
            header.Values << provider;
        } else if (!primary) {
            header.Columns << QStringLiteral("CO_PROVIDERID");
            header.Values << (coProvider > 0 ? QVariant(coProvider) : QVariant());
        }
        CheckWrite(db, rights, header);
        QString first = d.value(0).toString(), second = d.value(1).toString();
        int co = d.value(2).toInt();
        InTransaction(db, [&] {
            if (primary) {
                first = letter;
                SQLExec(db, QStringLiteral("UPDATE DOCUMENT SET STATUS_PRIMARY = ?, PROVIDER_ID = COALESCE(?, "
                                           "PROVIDER_ID), DOCTOR_ID = ?, SIGN_STAMP = ? WHERE ID = ?"),
                        {letter, provider > 0 ? QVariant(provider) : QVariant(), doctor, stamp, document});
            } else {
                second = letter;
                co = coProvider;
                SQLExec(db, QStringLiteral("UPDATE DOCUMENT SET STATUS_SECONDARY = ?, CO_PROVIDERID = ?, DOCTOR_ID = ?, "
                                           "CO_SIGN_STAMP = ? WHERE ID = ?"),
                        {letter, coProvider > 0 ? QVariant(coProvider) : QVariant(), doctor, stamp, document});
            }
            answer = OverallStatus(first, second, co);
            SQLExec(db, QStringLiteral("UPDATE DOCUMENT SET STATUS = ? WHERE ID = ?"), {answer, document});
        });
    });
    return Value(answer);
}

// "UnlockDocument" (document): the document prints from its data again; the
// stored copy stays until the next lock replaces it. Only a document that is
// no longer signed as a whole is unlocked.
TSOAReply UnlockDocument(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("DOCUMENT"), 2);
    const KalmoraServerClinicalIntegrity::TClinicalRights rights =
        KalmoraServerClinicalIntegrity::RightsOf(server, call.Session);
    const int document = VarToInt(call.Arg(0));
    server.Run([&](QSqlDatabase &db) {
        KalmoraServerClinicalIntegrity::CheckDocumentUnlock(db, rights, document);
        SQLExec(db, QStringLiteral("UPDATE DOCUMENT SET LOCKED = 'N', COMPRESSED = 'N' WHERE ID = ? AND "
                                   "COALESCE(DOCUMENTNAME_ID, 0) <> 0"),
                {document});
    });
    return Value(true);
}

// "LockDocument" (document): a completed and signed form whose packed PDF is
// stored under its own ID prints as that PDF from now on. Anything else is
// refused, so a document is never locked without its copy.
TSOAReply LockDocument(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("DOCUMENT"), 2);
    const KalmoraServerClinicalIntegrity::TClinicalRights rights =
        KalmoraServerClinicalIntegrity::RightsOf(server, call.Session);
    const int document = VarToInt(call.Arg(0));
    bool locked = false;
    server.Run([&](QSqlDatabase &db) {
        KalmoraServerClinicalIntegrity::CheckDocumentLock(db, rights, document);
        const bool signedForm = SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM DOCUMENT D WHERE D.ID = ? AND "
                                                             "COALESCE(D.DOCUMENTNAME_ID, 0) <> 0 AND "
                                                             "COALESCE(D.STATUS, D.STATUS_PRIMARY) = 'C' AND %1")
                                                  .arg(QLatin1String(LiveDocument)),
                                          {document})
                                    .toInt()
                                > 0;
        const bool stored = SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = ? AND "
                                                         "LENGTH(STORAGE_CONTENT) > 0"),
                                      {document})
                                .toInt()
                            > 0;
        if (!signedForm || !stored)
            return;
        // Locked once: a lock sent again is told so, never answered as done.
        if (SQLScalar(db, QStringLiteral("SELECT COALESCE(LOCKED, 'N') FROM DOCUMENT WHERE ID = ?"), {document})
                .toString()
            == QLatin1String("Y"))
            throw Exception(QStringLiteral("Document %1 is locked already.").arg(document));
        SQLExec(db, QStringLiteral("UPDATE DOCUMENT SET LOCKED = 'Y', COMPRESSED = 'Y' WHERE ID = ?"), {document});
        locked = true;
    });
    if (!locked)
        throw Exception(QStringLiteral("Only a completed and signed document with its stored copy can be locked."));
    return Value(true);
}

// "TransferDocument" (incident, documents joined by ","): moves the documents
// to another incident of their client; the number moved (none of another
// client's).
TSOAReply TransferDocument(TKalmoraServer &server, TCall &call)
{
    const int target = VarToInt(call.Arg(0));
    const QList<int> ids = IDList(call.Arg(1));
    int moved = 0;
    if (ids.isEmpty())
        return Value(moved);
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("UPDATE DOCUMENT SET INCIDENT_ID = ? WHERE ID IN (%1) AND CONTACT_ID = "
                                                 "(SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?)")
                                      .arg(IDsIn()),
                              {target, IDArray(ids), target});
        moved = q.numRowsAffected();
    });
    return Value(moved);
}

// The document IDs of the print screen's entries ("ID=nameID[.TYPE]").
QVariant EntryIDs(const QVariant &AEntries)
{
    QStringList ids;
    for (const QString &entry : VarToStr(AEntries).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << entry.section(QLatin1Char('='), 0, 0);
    return ids.join(QLatin1Char(','));
}

// "DocumentsInOrder": the documents in print order (by date, then ID), each
// locked one prefixed with "-", and their lock state: 0 none locked, 1 all,
// 2 some. As a query ("DocumentIDs", a comma list of IDs) one row of RESULT
// and LOCKED_STATUS; as the print screen's plain call (its entries' comma
// text) the lock state alone. Unknown IDs are left out, so the answer then
// no longer fits the list asked about.
TSOAReply DocumentsInOrder(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("DocumentIDs")});
    const bool query = call.HasParam(QStringLiteral("DocumentIDs"));
    const QList<int> ids = IDList(query ? call.Param(QStringLiteral("DocumentIDs")) : EntryIDs(call.Arg(0)));
    QStringList ordered;
    int locked = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT D.ID, COALESCE(D.LOCKED, 'N') FROM DOCUMENT D WHERE D.ID IN (%1) "
                                                 "AND %2 ORDER BY D.DOC_DATE, D.ID")
                                      .arg(IDsIn(), QLatin1String(LiveDocument)),
                              {IDArray(ids)});
        while (q.next()) {
            const bool isLocked = q.value(1).toString() == QLatin1String("Y");
            locked += isLocked ? 1 : 0;
            ordered << (isLocked ? QStringLiteral("-") : QString()) + q.value(0).toString();
        }
    });
    const int state = locked == 0 ? 0 : locked == ordered.size() ? 1 : 2;
    if (!query)
        return Value(state);
    return CatalogueRows(server, call, QLatin1String(KalmoraServiceNames::Report), QStringLiteral("DocumentsInOrder"),
                         QStringLiteral("SELECT ?, ?"), {ordered.join(QLatin1Char(',')), state});
}

// A built-in form's own records ("CANNED_DOCUMENT", "DISCHARGE_SUMMARY", ...)
// share the document's ID: ("DocumentID") answers the one row of that table.
// A document that has none yet (made before its form kept one) answers an
// empty row under its ID, which its first save stores: reading never writes.
TSOAReply FormRecord(TKalmoraServer &server, TCall &call, const QString &ATable, const QString &AFunction)
{
    CheckParams(call, {QStringLiteral("DocumentID")});
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Documentation, AFunction);
    QStringList select;
    for (const TSOAFieldInfo &f : fields)
        select << (f.Name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("D.ID")
                       : QStringLiteral("R.\"%1\"").arg(f.Name.toUpper()));
    return FieldRows(server, call, fields,
                     QStringLiteral("SELECT %1 FROM DOCUMENT D LEFT JOIN %2 R ON R.ID = D.ID WHERE D.ID = ? AND %3")
                         .arg(select.join(QStringLiteral(", ")), ATable, QLatin1String(LiveDocument)),
                     {VarToInt(call.Param(QStringLiteral("DocumentID")))});
}

// "DischargeIncidentByDocument" (document): discharges the document's
// incident as of today under its provider, with the discharge summary's
// reason when it gives one. Answers the client's ID when the incident was
// discharged now, 0 when there was nothing to discharge (no such document,
// no incident, or discharged already).
TSOAReply DischargeIncidentByDocument(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT"), 2);
    const int document = VarToInt(call.Arg(0));
    int client = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery d = SQLExec(db, QStringLiteral("SELECT D.INCIDENT_ID, D.CONTACT_ID, D.PROVIDER_ID, S.DISCHARGE_REASON2 "
                                                 "FROM DOCUMENT D JOIN INCIDENT I ON I.ID = D.INCIDENT_ID AND "
                                                 "I.DISCHARGE_DATE IS NULL LEFT JOIN DISCHARGE_SUMMARY S ON S.ID = D.ID "
                                                 "WHERE D.ID = ? AND %1")
                                      .arg(QLatin1String(LiveDocument)),
                              {document});
        if (!d.next())
            return;
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QVariant reason = d.value(3).toInt() > 0 ? d.value(3) : QVariant();
        SQLExec(db, QStringLiteral("UPDATE INCIDENT SET DISCHARGE_STARTDATE = COALESCE(DISCHARGE_STARTDATE, ?), "
                                   "DISCHARGE_DATE = ?, DISCHARGE_PROVIDERID = ?, DISCHARGE_CATEGORYID = "
                                   "COALESCE(?, DISCHARGE_CATEGORYID) WHERE ID = ?"),
                {today, today, d.value(2), reason, d.value(0)});
        client = d.value(1).toInt();
    });
    // The client lists listen by the office of the clients that changed.
    if (client > 0)
        server.Publish(
            QStringLiteral("MSG.KALMORA.CLIENT.PATIENT.UPDATE"),
            {server.Scalar(QStringLiteral("SELECT COALESCE(LOCATION_ID, 0) FROM CLIENT WHERE ID = ?"), {client})
                 .toInt(),
             0});
    return Value(client);
}

// The built-in forms' own records by kind, each keyed by the document's ID.
QString OwnRecordTable(int AKind)
{
    static const char *const tables[] = {"INIT_EVALUATION", "CERVICAL_EVALUATION", "LUMBAR_EVALUATION", "RE_EVALUATION",
                                         "DISCHARGE_SUMMARY"};
    return AKind <= -1 && AKind >= -5 ? QString::fromLatin1(tables[-AKind - 1]) : QString();
}

QString KindTitle(int AKind)
{
    static const char *const titles[] = {"Initial Evaluation", "Cervical Evaluation", "Lumbar Evaluation",
                                         "Re-Evaluation", "Discharge Summary"};
    return AKind <= -1 && AKind >= -5 ? QString::fromLatin1(titles[-AKind - 1]) : QString();
}

// A discharge summary starts from the goals of the incident's latest
// document that has any, none met yet: its goal grids take no new rows.
void CopyLatestGoals(QSqlDatabase &db, int AIncident, int ADocument)
{
    QSqlQuery goals = SQLExec(
        db, QStringLiteral("SELECT G.GOAL_TEXT, G.KIND FROM DOCUMENT_GOALS G WHERE G.DOCUMENT_ID = (SELECT D.ID FROM "
                           "DOCUMENT D WHERE D.INCIDENT_ID = ? AND D.ID <> ? AND %1 AND EXISTS (SELECT 1 FROM "
                           "DOCUMENT_GOALS X WHERE X.DOCUMENT_ID = D.ID) ORDER BY D.DOC_DATE DESC, D.ID DESC LIMIT 1) "
                           "ORDER BY G.KIND, G.ID")
                .arg(QLatin1String(LiveDocument)),
        {AIncident, ADocument});
    QList<std::pair<QVariant, QVariant>> rows;
    while (goals.next())
        rows.append({goals.value(0), goals.value(1)});
    for (const auto &[text, kind] : rows)
        SQLExec(
            db,
            QStringLiteral("INSERT INTO DOCUMENT_GOALS (ID, DOCUMENT_ID, GOAL_TEXT, KIND, MET) VALUES (?, ?, ?, "
                           "?, 'N')"),
            {KalmoraServerSecuritySequences::NextTableID(db, QStringLiteral("DOCUMENT_GOALS")), ADocument, text, kind});
}

// Creates a built-in form's document on an incident with its canned record
// and its own record. Answers the new ID; 0 for no such incident or, unless
// ASecond, when the incident already has one of that kind; -1 for another
// provider's document without the right to; -2 without a provider.
int CreateBuiltIn(TKalmoraServer &server, TCall &call, int AIncident, int AProvider, int AKind, bool ASecond)
{
    server.CheckWriteRight(call.Session, QStringLiteral("DOCUMENT"), 1);
    if (AKind < -5 || AKind > -1)
        throw Exception(QStringLiteral("Invalid document kind <%1>.").arg(AKind));
    const bool forOthers = server.HasRight(call.Session, {KalmoraActionRights::OtherProvidersDocuments}, 0x8000);
    int answer = 0;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        QSqlQuery incident = SQLExec(db, QStringLiteral("SELECT CLIENT_ID, PRIMARY_PROVIDERID FROM INCIDENT WHERE ID = ?"),
                                     {AIncident});
        if (!incident.next())
            return;
        const int client = incident.value(0).toInt();
        const int provider = AProvider > 0 ? AProvider : incident.value(1).toInt();
        const int own = SQLScalar(db, QStringLiteral("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE ID = ?"),
                                  {call.Session.UserID})
                            .toInt();
        if (provider < 1) {
            answer = -2;
            return;
        }
        if (provider != own && !forOthers) {
            answer = -1;
            return;
        }
        if (!ASecond && SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM DOCUMENT D WHERE D.INCIDENT_ID = ? AND "
                                                     "D.DOCUMENTNAME_ID = ? AND %1")
                                          .arg(QLatin1String(LiveDocument)),
                                  {AIncident, AKind})
                                    .toInt()
                                > 0)
            return;
        const int id = KalmoraServerSecuritySequences::NextTableID(db, QStringLiteral("DOCUMENT"));
        SQLExec(db, QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, PROVIDER_ID, DESCRIPTION, DOC_DATE, "
                                   "STATUS_PRIMARY, STATUS, DOCUMENTNAME_ID, COMPRESSED, LOCKED, OLD_STYLE, USER_ID, "
                                   "CREATE_DATE, DELETED) VALUES (?, ?, ?, ?, ?, ?, 'X', 'X', ?, 'N', 'N', 'N', ?, ?, 'N')"),
                {id, client, AIncident, provider, KindTitle(AKind), QDate::currentDate().toString(Qt::ISODate), AKind,
                 call.Session.UserID, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        SQLExec(db, QStringLiteral("INSERT INTO CANNED_DOCUMENT (ID) VALUES (?)"), {id});
        // The evaluations' own tables come with their forms.
        if (!TKalmoraServer::TableColumns(db, OwnRecordTable(AKind)).isEmpty())
            SQLExec(db, QStringLiteral("INSERT INTO %1 (ID) VALUES (?)").arg(OwnRecordTable(AKind)), {id});
        if (AKind == -5)
            CopyLatestGoals(db, AIncident, id);
        answer = id;
    });
    return answer;
}

// "CreateDocument" (incident, provider, kind -1 to -5, request ID): a
// resent request answers the document its first one made.
TSOAReply CreateDocument(TKalmoraServer &server, TCall &call)
{
    const QVariantList values{VarToInt(call.Arg(0)), VarToInt(call.Arg(1)), VarToInt(call.Arg(2))};
    return server.ActOnce(call, VarToStr(call.Arg(3)), values, [&] {
        return Value(CreateBuiltIn(server, call, values[0].toInt(), values[1].toInt(), values[2].toInt(), false));
    });
}

// "CreateDischargeSummary" (incident, request ID): another discharge summary
// of the incident, under its primary provider; once per request.
TSOAReply CreateDischargeSummary(TKalmoraServer &server, TCall &call)
{
    const QVariantList values{VarToInt(call.Arg(0))};
    return server.ActOnce(call, VarToStr(call.Arg(1)), values,
                          [&] { return Value(CreateBuiltIn(server, call, values[0].toInt(), -1, -5, true)); });
}

void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        EnsureTable(db, QStringLiteral("DOCUMENT"),
                    {{"DOCUMENTNAME_ID", "INTEGER"},
                     {"STATUS", "VARCHAR(1)"},
                     {"LOCKED", "VARCHAR(1) DEFAULT 'N'"},
                     {"OLD_STYLE", "VARCHAR(1) DEFAULT 'N'"},
                     {"SIGN_STAMP", "DATETIME"},
                     {"CO_SIGN_STAMP", "DATETIME"},
                     {"CLIENTPORTAL_DATE", "DATE"},
                     {"STORAGE_ID", "INTEGER"},
                     {"CREATE_DATE", "DATETIME"},
                     {"DELETED", "VARCHAR(1)"}});
    });
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
                                 {Documentation, "DOCUMENT_DETAIL", DocumentDetail,
                                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::DoctorActivityByDocument, KalmoraScreens::ProviderActivityByDocument, KalmoraScreens::PayorActivityByDocument, KalmoraScreens::OtherContactActivityByDocument, KalmoraScreens::DocumentsReport, KalmoraScreens::PendingForms}))},
                                 {Documentation, "DOCUMENT_STORAGE", DocumentStorage,
                                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraActionRights::ClientPortalAvailability}))},
                                 {Documentation, "SignDocument", SignDocument,
                                  TableWrite(QStringLiteral("DOCUMENT"), KalmoraRightBits::Edit)},
                                 {Documentation, "UnlockDocument", UnlockDocument,
                                  TableWrite(QStringLiteral("DOCUMENT"), KalmoraRightBits::Edit)},
                                 // Only the document editor locks, as its user may edit the document.
                                 {Documentation, "LockDocument", LockDocument,
                                  WriteRight({KalmoraScreens::DocumentEditor}, KalmoraRightBits::AddOrEdit)
                                      .And(TableWrite(QStringLiteral("DOCUMENT"), KalmoraRightBits::Edit))},
                                 {QLatin1String(KalmoraServiceNames::Contact), "DischargeIncidentByDocument",
                                  DischargeIncidentByDocument,
                                  TableWrite(QStringLiteral("INCIDENT"), KalmoraRightBits::Edit)},
                                 {QLatin1String(KalmoraServiceNames::Operation), "TransferDocument", TransferDocument,
                                  WriteRight({KalmoraActionRights::TransferDocuments}, KalmoraRightBits::Access)},
                                 {QLatin1String(KalmoraServiceNames::Report), "DocumentsInOrder", DocumentsInOrder,
                                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraScreens::DocumentsReport}))},
                                 {Documentation, "CreateDocument", CreateDocument,
                                  TableWrite(QStringLiteral("DOCUMENT"), KalmoraRightBits::Add)},
                                 {Documentation, "CreateDischargeSummary", CreateDischargeSummary,
                                  TableWrite(QStringLiteral("DOCUMENT"), KalmoraRightBits::Add)},
                             });
    for (const char *table : {"CANNED_DOCUMENT", "DISCHARGE_SUMMARY", "INIT_EVALUATION", "CERVICAL_EVALUATION",
                              "LUMBAR_EVALUATION", "RE_EVALUATION"}) {
        const QString name = QString::fromLatin1(table);
        server.RegisterFunction(
            Documentation, name, [name](TKalmoraServer &s, TCall &call) { return FormRecord(s, call, name, name); },
            ReadRight(KalmoraScreens::ClinicalViews()));
        server.StoreListedRows(name);
    }
    server.AllowChanges(QStringLiteral("DOCUMENT"));
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Documentation, QStringLiteral("SignDocument"),
                            KalmoraServerArguments::Declared({"Document=id!", "Provider=id", "CoProvider=id",
                                                              "Doctor=id@CONTACT", "-", "-"}));
    server.DeclareArguments(Documentation, QStringLiteral("UnlockDocument"),
                            KalmoraServerArguments::Declared({"Document=id!"}));
    server.DeclareArguments(Documentation, QStringLiteral("LockDocument"),
                            KalmoraServerArguments::Declared({"Document=id!"}));
    server.DeclareArguments(Documentation, QStringLiteral("CreateDocument"),
                            KalmoraServerArguments::Declared({"Incident=id!@INCIDENT", "Provider=id", "Kind=integer",
                                                              "-"}));
    server.DeclareArguments(Documentation, QStringLiteral("CreateDischargeSummary"),
                            KalmoraServerArguments::Declared({"Incident=id!@INCIDENT", "-"}));
    server.DeclareArguments(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("TransferDocument"),
                            KalmoraServerArguments::Declared({"Incident=id!@INCIDENT", "Documents=ids"}));
    server.DeclareArguments(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("DischargeIncidentByDocument"),
                            KalmoraServerArguments::Declared({"Document=id!"}));
}

// Paul Anderson's low back pain (incident 301, Claire Adams): one document of
// each built-in form; the re-evaluation is signed and locked, its copy stored.
void LoadDemo(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = 301")).toInt() == 0
        || server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE ID BETWEEN 801 AND 805")).toInt() > 0)
        return;
    const QDate today = QDate::currentDate();
    struct TDemoDocument
    {
        int ID, Kind, DaysAgo;
        const char *Title, *Status;
    };
    const TDemoDocument documents[] = {
        {801, -1, 30, "Initial Evaluation", "U"},    {802, -2, 29, "Cervical Evaluation", "X"},
        {803, -3, 28, "Lumbar Evaluation", "X"},     {804, -4, 14, "Re-Evaluation", "C"},
        {805, -5, 1, "Discharge Summary", "X"},
    };
    for (const TDemoDocument &d : documents)
        server.Exec(QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, PROVIDER_ID, DESCRIPTION, DOC_DATE, "
                                   "STATUS_PRIMARY, STATUS, DOCUMENTNAME_ID, COMPRESSED, LOCKED, USER_ID, SIGN_STAMP, "
                                   "DELETED) VALUES (?, 101, 301, 221, ?, ?, ?, ?, ?, 'N', 'N', 1, ?, 'N')"),
                    {d.ID, QString::fromLatin1(d.Title), today.addDays(-d.DaysAgo).toString(Qt::ISODate),
                     QString::fromLatin1(d.Status), QString::fromLatin1(d.Status), d.Kind,
                     QLatin1String(d.Status) == QLatin1String("C")
                         ? QVariant(today.addDays(-d.DaysAgo).toString(Qt::ISODate) + QStringLiteral(" 16:30:00"))
                         : QVariant()});
    // Each form's own records, under the document's ID.
    for (const TDemoDocument &d : documents)
        server.Exec(QStringLiteral("INSERT OR IGNORE INTO CANNED_DOCUMENT (ID, CHIEF_COMPLAINT, FREQUENCY_VISITS, "
                                   "FREQUENCY_WEEKS) VALUES (?, 'Low back pain after lifting', '2', 6)"),
                    {d.ID});
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO DISCHARGE_SUMMARY (ID, EVALUATION_OBJECTIVE_FINDINGS, "
                               "DISCHARGE_OBJECTIVE_FINDINGS, HOME_EXERCISE_PROGRAM_ISSUED) VALUES (805, "
                               "'Lumbar flexion limited to 40 degrees.', 'Lumbar flexion 80 degrees, pain free.', 'Y')"));
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO DOCUMENT_GOALS (ID, DOCUMENT_ID, GOAL_TEXT, KIND, MET) VALUES "
                               "(8051, 805, 'Sit for 30 minutes without pain', 0, 'Y'), (8052, 805, 'Return to full "
                               "duty at work', 1, 'N')"));
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_DOCUMENT_GOAL', 8052)"));
    QByteArray copy = DemoPdf(QStringLiteral("Re-Evaluation"));
    CompressStream(copy, 3);
    server.Exec(QStringLiteral("INSERT OR REPLACE INTO DOC_STORAGE (ID, DOC_DATE, STORAGE_CONTENT) VALUES (804, ?, ?)"),
                {today.addDays(-14).toString(Qt::ISODate), copy});
    server.Exec(QStringLiteral("UPDATE DOCUMENT SET LOCKED = 'Y', COMPRESSED = 'Y' WHERE ID = 804"));
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_DOCUMENT', 805)"));
    server.Exec(QStringLiteral("UPDATE SEQUENCES SET VALUE = 805 WHERE NAME = 'SEQ_DOCUMENT' AND VALUE < 805"));
}

const TKalmoraServerAreaRegistrar Registrar({"ClinicalDocuments", CreateSchema, Register, LoadDemo, true});

} // namespace KalmoraServerClinicalDocumentsArea
