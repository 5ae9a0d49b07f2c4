// The smaller lists of an incident's pages: the outcome measures it reports
// (the measure list and the import of the practice's default measures), and
// the answers of its discharge survey and its tasks with the texts of their
// questions. An incident's survey holds one row per question of the
// practice's survey list; the rows are made when the survey is first read
// by a user who may write them, so that answers are saved as edits.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"

#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QSqlQuery>

namespace KalmoraServerIncidentPagesArea {

using namespace KalmoraServerAreaHelpers;
using TCall = TKalmoraServer::TCall;

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);

// "COALESCE(<alias>.DELETED, 'N') <> 'Y'" when the table keeps archive marks, else a true condition.
QString NotArchived(QSqlDatabase &db, const QString &ATable, const QString &AAlias)
{
    return TKalmoraServer::TableColumns(db, ATable).contains(QLatin1String("DELETED"))
               ? QStringLiteral("COALESCE(%1.DELETED, 'N') <> 'Y'").arg(AAlias)
               : QStringLiteral("1 = 1");
}

// "Measures": every measure, the ones no longer used marked, by name.
TSOAReply Measures(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {});
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT M.ID, M.DESCRIPTION, COALESCE(M.NO_LONGER_USED, 'N') FROM MEASURE M WHERE %1 "
                           "ORDER BY M.DESCRIPTION, M.ID")
                .arg(NotArchived(db, QStringLiteral("MEASURE"), QStringLiteral("M"))),
            {}, CatalogueFunctionFields(Lookup, QStringLiteral("Measures")), call.DefinitionsOnly());
    });
    return r;
}

// "ImportMeasures" (incident): the practice's default measures still in use
// that the incident does not report yet; answers how many were added.
TSOAReply ImportMeasures(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT_MEASURE"), 1);
    const int incident = VarToInt(call.Arg(0));
    int added = 0;
    server.Run([&](QSqlDatabase &db) {
        if (!SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = ?"), {incident}).toInt())
            throw Exception(QStringLiteral("Incident %1 not found.").arg(incident));
        QSqlQuery q = SQLExec(
            db,
            QStringLiteral("SELECT M.ID FROM MEASURE M WHERE COALESCE(M.DEFAULT_TO_IMPORT, 'N') = 'Y' AND "
                           "COALESCE(M.NO_LONGER_USED, 'N') <> 'Y' AND %1 AND NOT EXISTS (SELECT 1 FROM INCIDENT_MEASURE "
                           "X WHERE X.INCIDENT_ID = ? AND X.MEASURE_GROUPID = M.ID AND %2) ORDER BY M.ID")
                .arg(NotArchived(db, QStringLiteral("MEASURE"), QStringLiteral("M")),
                     NotArchived(db, QStringLiteral("INCIDENT_MEASURE"), QStringLiteral("X"))),
            {incident});
        QList<int> measures;
        while (q.next())
            measures << q.value(0).toInt();
        if (measures.isEmpty())
            return;
        InTransaction(db, [&] {
            // The rows take their IDs from the sequence the screen's new rows use.
            for (int measure : measures) {
                const int id = KalmoraServerSecuritySequences::NextTableID(db, QStringLiteral("INCIDENT_MEASURE"));
                SQLExec(db, QStringLiteral("INSERT INTO INCIDENT_MEASURE (ID, INCIDENT_ID, MEASURE_GROUPID) VALUES (?, ?, ?)"),
                        {id, incident, measure});
                ++added;
            }
        });
    });
    return Value(added);
}

// "INCIDENT_SATISFACTION" (IncidentID): the incident's survey, one row per
// question of the survey list in its order, with the question's code and text.
TSOAReply Surveys(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    // Questions added to the list since are made rows only for a user who may write them.
    const bool makeRows = !call.DefinitionsOnly() && incident > 0
                          && server.HasRight(call.Session, server.TableModules(QStringLiteral("INCIDENT_SATISFACTION")), 1);
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QString questions = NotArchived(db, QStringLiteral("SATISFACTION"), QStringLiteral("S"));
        if (makeRows)
            SQLExec(db,
                    QStringLiteral("INSERT OR IGNORE INTO INCIDENT_SATISFACTION (INCIDENT_ID, SATISFACTION_ID) SELECT I.ID, "
                                   "S.ID FROM INCIDENT I JOIN SATISFACTION S ON %1 WHERE I.ID = ?")
                        .arg(questions),
                    {incident});
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT A.INCIDENT_ID, A.SATISFACTION_ID, A.ANSWER, S.CODE, S.DESCRIPTION FROM "
                           "INCIDENT_SATISFACTION A JOIN SATISFACTION S ON S.ID = A.SATISFACTION_ID WHERE A.INCIDENT_ID = ? "
                           "ORDER BY COALESCE(S.ORDINAL, 0), S.ID"),
            {incident}, CatalogueFunctionFields(Contact, QStringLiteral("INCIDENT_SATISFACTION")), call.DefinitionsOnly());
    });
    return r;
}

// "INCIDENT_TASK" (IncidentID): the incident's tasks with their descriptions, in the task list's order.
TSOAReply Tasks(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID")});
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    return CatalogueRows(server, call, Contact, QStringLiteral("INCIDENT_TASK"),
        QStringLiteral("SELECT T.INCIDENT_ID, T.TASK_ID, T.DUE_DATE, T.NOTIFY_DATE, T.TASK_DATE, T.APPLICABLE, "
            "T.TASK_COMMENT, K.DESCRIPTION FROM INCIDENT_TASK T LEFT JOIN TASK K ON K.ID = T.TASK_ID WHERE "
            "T.INCIDENT_ID = ? ORDER BY COALESCE(K.ORDINAL, 0), T.TASK_ID"),
        {incident});
}

void CreateSchema(TKalmoraServer &server)
{
    // The catalogue's measure table carries only its key and import mark.
    server.EnsureColumn(QStringLiteral("MEASURE"), QStringLiteral("DESCRIPTION"), QStringLiteral("VARCHAR(128)"));
    server.EnsureColumn(QStringLiteral("MEASURE"), QStringLiteral("NO_LONGER_USED"), QStringLiteral("VARCHAR(1)"));
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
        {Lookup, "Measures", Measures, SessionRead("the quality measures an incident picks from")},
        // An incident's measures are added under the record's edit right.
        {Housekeeping, "ImportMeasures", ImportMeasures,
         TableWrite(QStringLiteral("INCIDENT_MEASURE"), KalmoraRightBits::Edit)},
        {Contact, "INCIDENT_SATISFACTION", Surveys,
         ReadRight({KalmoraScreens::ClientRecord, KalmoraScreens::GroupRecord})},
        {Contact, "INCIDENT_TASK", Tasks, ReadRight({KalmoraScreens::ClientRecord, KalmoraScreens::GroupRecord})},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Housekeeping, QStringLiteral("ImportMeasures"),
                            KalmoraServerArguments::Declared({"Incident=id!"}));
}

// The practice's measures (group 1 is the one Diego Castillo's knee reports
// at discharge), the measures Paul Anderson's back and Diego's knee report,
// and the two providers authorized to treat Paul's back.
void LoadDemo(TKalmoraServer &server)
{
    RunInTransaction(server, [&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO MEASURE (ID, DESCRIPTION, DEFAULT_TO_IMPORT, NO_LONGER_USED) "
                                   "VALUES (1, 'Functional Limitation - Mobility', 'Y', 'N'), (2, 'Pain Assessment "
                                   "and Follow-Up', 'Y', 'N'), (3, 'Falls: Risk Assessment', 'N', 'N'), (4, "
                                   "'Functional Limitation - Self Care', 'Y', 'Y')"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INCIDENT_MEASURE (ID, INCIDENT_ID, MEASURE_GROUPID) VALUES "
                                   "(401, 301, 2), (402, 303, 1)"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INCIDENT_PROVIDER (ID, INCIDENT_ID, PROVIDER_ID) VALUES "
                                   "(451, 301, 221), (452, 301, 222)"));
    });
}

} // namespace KalmoraServerIncidentPagesArea

namespace {
const TKalmoraServerAreaRegistrar IncidentPagesArea({"IncidentPages", KalmoraServerIncidentPagesArea::CreateSchema,
                                                     KalmoraServerIncidentPagesArea::Register,
                                                     KalmoraServerIncidentPagesArea::LoadDemo});
} // namespace
