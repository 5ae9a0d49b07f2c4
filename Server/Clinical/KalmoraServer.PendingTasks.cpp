// The signed-in user's documentation to-do list: unfinished progress notes
// and documents, visits of the past that have no progress note, and client
// forms waiting in storage to be attached to a chart. A provider sees their
// own work; a user who is no provider (front desk, supervisor) sees every
// provider's. Forms are those assigned to the user or to nobody.
#include "Core/KalmoraServer.h"

#include "KalmoraGlobals.h"

#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QSqlQuery>

namespace KalmoraServerPendingTasksArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
// The pending tasks list's own screen.
constexpr int PendingTasksScreen = KalmoraActionRights::PendingTasks;

// One statement per kind of task, each giving the catalogue's columns in
// order; "%1" is the client's name, every "?" pair the provider filter.
QString PendingTasksSql()
{
    const QString client = PartyNameSql(QStringLiteral("C"));
    const QString notes = QStringLiteral(
        "SELECT N.ID, N.SERVICE_DATE, -8, 'Progress Note', COALESCE(N.NOTE_STATUS, N.STATUS_PRIMARY, 'X'), I.CLIENT_ID, "
        "%1, N.INCIDENT_ID, I.DESCRIPTION FROM PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = N.INCIDENT_ID LEFT JOIN CONTACT "
        "C ON C.ID = I.CLIENT_ID WHERE COALESCE(N.DELETED, 'N') <> 'Y' AND COALESCE(N.NOTE_STATUS, N.STATUS_PRIMARY, 'X') "
        "<> 'C' AND (:provider <= 0 OR N.PROVIDER_ID = :provider OR N.CO_PROVIDERID = :provider)");
    const QString documents = QStringLiteral(
        "SELECT D.ID, D.DOC_DATE, D.DOCUMENTNAME_ID, D.DESCRIPTION, COALESCE(D.STATUS, D.STATUS_PRIMARY, 'X'), D.CONTACT_ID, "
        "%1, D.INCIDENT_ID, I.DESCRIPTION FROM DOCUMENT D LEFT JOIN INCIDENT I ON I.ID = D.INCIDENT_ID LEFT JOIN CONTACT C "
        "ON C.ID = D.CONTACT_ID WHERE COALESCE(D.DELETED, 'N') <> 'Y' AND COALESCE(D.CONTACT_ID, 0) > 0 AND "
        "COALESCE(D.DOCUMENTNAME_ID, 0) <> 0 AND COALESCE(D.STATUS, D.STATUS_PRIMARY, 'X') <> 'C' AND (:provider <= 0 "
        "OR D.PROVIDER_ID = :provider OR D.CO_PROVIDERID = :provider)");
    // Cancelled, no-show and rescheduled visits and blockings need no note.
    const QString visits = QStringLiteral(
        "SELECT A.ID, A.APPOINTMENT_DATE, -9, 'Progress note for the visit', '?', A.CLIENT_ID, %1, A.INCIDENT_ID, "
        "I.DESCRIPTION FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID JOIN INCIDENT I ON I.ID = "
        "A.INCIDENT_ID LEFT JOIN CONTACT C ON C.ID = A.CLIENT_ID WHERE COALESCE(A.DELETED, 'N') <> 'Y' AND A.STATUS "
        "NOT IN ('X', 'T', 'N', 'R', 'B') AND A.APPOINTMENT_DATE <= :today AND COALESCE(R.PROVIDER_ID, 0) > 0 AND "
        "(:provider <= 0 OR R.PROVIDER_ID = :provider) AND NOT EXISTS (SELECT 1 FROM PROGRESS_NOTE P WHERE "
        "P.INCIDENT_ID = A.INCIDENT_ID AND P.SERVICE_DATE = A.APPOINTMENT_DATE AND COALESCE(P.DELETED, 'N') <> 'Y')");
    const QString forms = QStringLiteral(
        "SELECT D.ID, D.DOC_DATE, 0, D.DESCRIPTION, 'P', NULL, NULL, NULL, NULL FROM DOCUMENT D WHERE "
        "COALESCE(D.DELETED, 'N') <> 'Y' AND COALESCE(D.CONTACT_ID, 0) <= 0 AND COALESCE(D.USER_ID, 0) IN (0, :user) "
        "AND EXISTS (SELECT 1 FROM DOC_STORAGE S WHERE S.ID = D.ID)");
    return QStringLiteral("%1 UNION ALL %2 UNION ALL %3 UNION ALL %4 ORDER BY 2, 1")
        .arg(notes.arg(client), documents.arg(client), visits.arg(client), forms);
}

// "PENDING_TASKS" ("UserID").
TSOAReply PendingTasks(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("UserID")});
    const int user = VarToInt(call.Param(QStringLiteral("UserID")));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const int provider =
            SQLScalar(db, QStringLiteral("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE ID = ?"), {user}).toInt();
        QString sql = PendingTasksSql();
        // Positional binds keep to the server's one query path.
        QVariantList binds;
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        for (qsizetype at = sql.indexOf(QLatin1Char(':')); at >= 0; at = sql.indexOf(QLatin1Char(':'), at)) {
            qsizetype end = at + 1;
            while (end < sql.size() && sql.at(end).isLetter())
                ++end;
            const QString name = sql.mid(at + 1, end - at - 1);
            binds << (name == QLatin1String("user") ? QVariant(user)
                      : name == QLatin1String("today") ? QVariant(today)
                                                      : QVariant(provider));
            sql.replace(at, end - at, QStringLiteral("?"));
        }
        r.ResultStream = server.QueryStream(db, sql, binds, CatalogueFunctionFields(Documentation, call.Request.Func),
                                            call.DefinitionsOnly());
    });
    return r;
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {{Documentation, "PENDING_TASKS", PendingTasks,
                               ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {PendingTasksScreen}))}});
}

// Provider 221's open work on Paul Anderson's low back pain (incident 301)
// beyond what the notes, documents and appointment book demos leave open
// (visits of this week have no notes): a re-evaluation and a customized
// progress report to finish, and an intake form waiting to be attached.
void LoadDemo(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = 301")).toInt() == 0
        || server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE ID BETWEEN 60800 AND 60899")).toInt() > 0)
        return;
    const QDate today = QDate::currentDate();
    const auto day = [&](int ADaysAgo) { return today.addDays(-ADaysAgo).toString(Qt::ISODate); };
    server.Exec(QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, PROVIDER_ID, DESCRIPTION, DOC_DATE, "
                               "STATUS_PRIMARY, STATUS, DOCUMENTNAME_ID, COMPRESSED, LOCKED, USER_ID, DELETED) VALUES "
                               "(60801, 101, 301, 221, 'Re-Evaluation', ?, 'X', 'X', -4, 'N', 'N', 1, 'N'), (60802, 101, "
                               "301, 221, 'Progress Report to Physician', ?, 'U', 'U', 60802, 'N', 'N', 1, 'N')"),
                {day(3), day(2)});
    server.Exec(QStringLiteral("INSERT OR IGNORE INTO CANNED_DOCUMENT (ID, CHIEF_COMPLAINT) VALUES (60801, 'Low back "
                               "pain after lifting')"));
    // An intake questionnaire the client filled in at home; assigned to nobody.
    server.Exec(QStringLiteral("INSERT INTO DOCUMENT (ID, DESCRIPTION, DOC_DATE, STATUS_PRIMARY, COMPRESSED, FILE_TYPE, "
                               "DELETED) VALUES (60803, 'Intake questionnaire', ?, 'C', 'Y', 'PDF', 'N')"),
                {day(1)});
    QByteArray form = DemoPdf(QStringLiteral("Intake questionnaire"));
    CompressStream(form, 3);
    server.Exec(QStringLiteral("INSERT OR REPLACE INTO DOC_STORAGE (ID, DOC_DATE, STORAGE_CONTENT) VALUES (60803, ?, ?)"),
                {day(1), form});
}

const TKalmoraServerAreaRegistrar Registrar({"PendingTasks", nullptr, Register, LoadDemo, true});

} // namespace KalmoraServerPendingTasksArea
