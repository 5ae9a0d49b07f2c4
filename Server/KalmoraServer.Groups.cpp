// The therapy groups area: a group is a contact of type "GP" with a client
// row under the same ID and one incident whose treatment plan holds the
// group's weekly schedule days. Served here: the group's incident row.
#include "KalmoraServer.h"
#include "KalmoraServerArea.h"

#include "KalmoraServerCatalogue.h"
#include "KalmoraServerDB.h"
#include "Variants.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>
#include <QTime>

namespace KalmoraServerGroupsArea {

using namespace KalmoraServerAreaHelpers;
using TCall = TKalmoraServer::TCall;

const QString Contact = QStringLiteral("SERVICE_CONTACT");

// The group's incident: its first one that was not archived.
const QString GroupIncidentOf =
    QStringLiteral("(SELECT MIN(X.ID) FROM INCIDENT X WHERE X.CLIENT_ID = %1 AND COALESCE(X.DELETED, 'N') <> 'Y')");
// The incident's treatment plan.
const QString PlanOf = QStringLiteral("(SELECT MIN(P.ID) FROM INCIDENT_TREATMENTPLAN P WHERE P.INCIDENT_ID = %1 AND "
                                      "COALESCE(P.DELETED, 'N') <> 'Y')");






TSOAReply Rows(TKalmoraServer &server, const TCall &call, const QString &AService, const QString &AFunc,
               const QString &ASql, const QVariantList &ABinds)
{
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        r.ResultStream = server.QueryStream(db, ASql, ABinds, CatalogueFunctionFields(AService, AFunc),
                                            call.DefinitionsOnly());
    });
    return r;
}

// ---------------------------------------------------------------- the group record

// "GROUP_INCIDENT" (GroupID): the group's incident with its treatment plan
// and the client row's fee type and usual fee; no row without an incident.
TSOAReply GroupIncident(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("GroupID")});
    return Rows(server, call, Contact, QStringLiteral("GROUP_INCIDENT"),
                QStringLiteral("SELECT I.CLIENT_ID, I.ID, I.DESCRIPTION, I.SERVICELOCATION_ID, I.TREATMENTLOCATION_ID, "
                               "I.FUNCTIONALITYLEVEL_ID, I.APPOINTMENTCOLOR_ID, P.ID, P.FREQ, P.DURATION_PERIOD, "
                               "P.PAYOR_ID, P.EXPIRY_DATE, I.DISCHARGE_DATE, I.DISCHARGE_CATEGORYID, "
                               "I.DISCHARGE_PROVIDERID, I.DISCHARGE_COMMENT, C.GROUP_FEETYPEID, C.GROUP_FEEID FROM "
                               "INCIDENT I LEFT JOIN CLIENT C ON C.ID = I.CLIENT_ID LEFT JOIN INCIDENT_TREATMENTPLAN P "
                               "ON P.ID = %1 WHERE I.ID = %2")
                    .arg(PlanOf.arg(QStringLiteral("I.ID")), GroupIncidentOf.arg(QStringLiteral("?"))),
                {call.Param(QStringLiteral("GroupID"))});
}

// ---------------------------------------------------------------- area

void CreateSchema(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        // Records 2's treatment plans; the group's plan adds its frequency.
        SQLExec(db, QStringLiteral(
                        "CREATE TABLE IF NOT EXISTS INCIDENT_TREATMENTPLAN (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                        "INCIDENT_ID INTEGER, FEE_ID INTEGER, VISITS INTEGER, UNITS INTEGER, PAYOR_ID INTEGER, REF_NO "
                        "VARCHAR(64), COMMENTS TEXT, EFFECTIVE_DATE DATE, START_DATE DATE, EXPIRY_DATE DATE, "
                        "CONTRACT_START DATE, CONTRACT_END DATE, CONTACT_TYPE VARCHAR(2), DELETED VARCHAR(1), FEE_CODE "
                        "VARCHAR(16), FREQ INTEGER, DURATION_PERIOD VARCHAR(1))"));
        const QStringList have = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT_TREATMENTPLAN"));
        if (!have.contains(QLatin1String("FREQ")))
            TKalmoraServer::EnsureColumn(db, QStringLiteral("INCIDENT_TREATMENTPLAN"), QStringLiteral("FREQ"),
                                         QStringLiteral("INTEGER"));
        if (!have.contains(QLatin1String("DURATION_PERIOD")))
            TKalmoraServer::EnsureColumn(db, QStringLiteral("INCIDENT_TREATMENTPLAN"),
                                         QStringLiteral("DURATION_PERIOD"), QStringLiteral("VARCHAR(1)"));
    });
}

void Register(TKalmoraServer &server)
{
    server.RegisterFunction(Contact, QStringLiteral("GROUP_INCIDENT"), GroupIncident);
}

} // namespace KalmoraServerGroupsArea

namespace {
const TKalmoraServerAreaRegistrar GroupsArea({"Groups", KalmoraServerGroupsArea::CreateSchema,
                                              KalmoraServerGroupsArea::Register, nullptr});
} // namespace
