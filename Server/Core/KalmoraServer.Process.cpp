// What the screen framework asks of the development server beyond the
// security area's process locks: a client's active incident, whether the
// signed-in user may see a client, and the log of who viewed or changed a
// client record.
#include "Core/KalmoraServer.h"

#include "Exceptions.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>

namespace KalmoraServerProcessArea {

using TCall = TKalmoraServer::TCall;

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);

void CreateSchema(TKalmoraServer &server)
{
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS CONTACT_VIEW_LOG (ID INTEGER PRIMARY KEY, CONTACT_ID "
                               "INTEGER NOT NULL, USER_ID INTEGER, SESSION_ID INTEGER, LOG_STAMP DATETIME, "
                               "CLIENT_STAMP DATETIME, LOG_KIND INTEGER, LOG_REFERENCE INTEGER)"));
}

// The declared result fields of a function, empty when it is not declared.
QList<TSOAFieldInfo> DeclaredFields(const QString &AService, const QString &AFunc)
{
    for (const TCatalogueFunction &f : ServerCataloguePlan().Functions)
        if (f.Service.compare(AService, Qt::CaseInsensitive) == 0 && f.Func.compare(AFunc, Qt::CaseInsensitive) == 0)
            return f.Fields;
    return {};
}

QString Column(const QString &AAlias, const QString &AName)
{
    return AAlias + QStringLiteral(".\"") + AName + QLatin1Char('"');
}

// "CLIENT_ACTIVEINCIDENT" (ClientID; IncidentID and LocationID optional):
// one row for the client with its active incident, none for an unknown
// client. The active incident is the one asked for, else the one the user
// made active, else the newest open one (at the location when one is given),
// else the newest.
TSOAReply ClientActiveIncident(TKalmoraServer &server, TCall &call)
{
    const QList<TSOAFieldInfo> fields = DeclaredFields(Operation, QStringLiteral("CLIENT_ACTIVEINCIDENT"));
    const int clientID = VarToInt(call.Param(QStringLiteral("ClientID")));
    const int incidentID = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const int locationID = VarToInt(call.Param(QStringLiteral("LocationID")));
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        const QStringList contact = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT"));
        const QStringList client = TKalmoraServer::TableColumns(db, QStringLiteral("CLIENT"));
        const QStringList incident = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT"));
        if (contact.isEmpty() || incident.isEmpty())
            throw Exception(QStringLiteral("Table <CONTACT> or <INCIDENT> not found."));
        // Values that describe the person come from the contact first.
        static const QSet<QString> personal = {QStringLiteral("DELETED"),    QStringLiteral("CONTACT_TYPE"),
                                               QStringLiteral("GENDER"),     QStringLiteral("WC_ID"),
                                               QStringLiteral("HOME_EMAIL"), QStringLiteral("WORK_EMAIL"),
                                               QStringLiteral("ON_HOLD")};
        const auto nameOf = [&](const QString &first, const QString &middle, const QString &last, bool lastFirst) {
            const QString f = QStringLiteral("COALESCE(C.\"%1\", '')").arg(first);
            const QString m = contact.contains(middle) ? QStringLiteral("COALESCE(C.\"%1\", '')").arg(middle)
                                                      : QStringLiteral("''");
            const QString l = QStringLiteral("COALESCE(C.\"%1\", '')").arg(last);
            if (lastFirst)
                return QStringLiteral("TRIM(%1 || CASE WHEN %2 <> '' THEN ', ' || %2 ELSE '' END)").arg(l, f);
            // The full name reads as every screen writes a person: last name
            // first, with the middle name.
            return QStringLiteral("TRIM(%1 || CASE WHEN TRIM(%2 || ' ' || %3) <> '' THEN ', ' || TRIM(%2 || ' ' || %3) "
                                  "ELSE '' END)")
                .arg(l, f, m);
        };
        QStringList select;
        for (const TSOAFieldInfo &field : fields) {
            const QString name = field.Name.toUpper();
            QString expr = QStringLiteral("NULL");
            if (name == QLatin1String("LAST_INCIDENTID"))
                expr = QStringLiteral("I.ID");
            else if (name == QLatin1String("DISPLAY_NAME") && contact.contains(QLatin1String("LAST_NAME")))
                expr = nameOf(QStringLiteral("FIRST_NAME"), QStringLiteral("MIDDLE_NAME"), QStringLiteral("LAST_NAME"),
                              true);
            else if (name == QLatin1String("DISPLAY_FULLNAME") && contact.contains(QLatin1String("LAST_NAME")))
                expr = nameOf(QStringLiteral("FIRST_NAME"), QStringLiteral("MIDDLE_NAME"), QStringLiteral("LAST_NAME"),
                              false);
            else if (personal.contains(name) && contact.contains(name))
                expr = Column(QStringLiteral("C"), name);
            else if (personal.contains(name) && client.contains(name))
                expr = Column(QStringLiteral("CL"), name);
            else if (incident.contains(name) && name != QLatin1String("ID"))
                expr = Column(QStringLiteral("I"), name);
            else if (client.contains(name) && name != QLatin1String("ID"))
                expr = Column(QStringLiteral("CL"), name);
            else if (contact.contains(name) && name != QLatin1String("ID"))
                expr = Column(QStringLiteral("C"), name);
            select << expr;
        }
        QStringList order;
        QVariantList binds;
        QString pick = QStringLiteral("X.\"CLIENT_ID\" = C.ID");
        if (incident.contains(QLatin1String("DELETED")))
            pick += QStringLiteral(" AND COALESCE(X.\"DELETED\", 'N') <> 'Y'");
        if (incidentID > 0) {
            pick += QStringLiteral(" AND X.ID = ?");
            binds << incidentID;
        }
        // The incident the user made active comes first, as the client's
        // record shows it.
        if (incidentID <= 0 && client.contains(QLatin1String("ACTIVE_INCIDENTID")))
            order << QStringLiteral("(X.ID = COALESCE((SELECT A.\"ACTIVE_INCIDENTID\" FROM CLIENT A WHERE A.ID = "
                                    "X.\"CLIENT_ID\"), 0)) DESC");
        if (incident.contains(QLatin1String("DISCHARGE_DATE")))
            order << QStringLiteral("(X.\"DISCHARGE_DATE\" IS NULL) DESC");
        if (locationID > 0 && incident.contains(QLatin1String("SERVICELOCATION_ID"))) {
            order << QStringLiteral("(X.\"SERVICELOCATION_ID\" = ?) DESC");
            binds << locationID;
        }
        order << QStringLiteral("X.ID DESC");
        const QString clientJoin = client.isEmpty() ? QString() : QStringLiteral(" LEFT JOIN CLIENT CL ON CL.ID = C.ID");
        const QString sql = QStringLiteral("SELECT %1 FROM CONTACT C%2 LEFT JOIN INCIDENT I ON I.ID = (SELECT X.ID "
                                           "FROM INCIDENT X WHERE %3 ORDER BY %4 LIMIT 1) WHERE C.ID = ?")
                                .arg(select.join(QStringLiteral(", ")), clientJoin, pick,
                                     order.join(QStringLiteral(", ")));
        binds << clientID;
        reply.ResultStream = server.QueryStream(db, sql, binds, fields, call.DefinitionsOnly());
    });
    return reply;
}

// "CheckOwnerShip" (ClientID, -1): whether the client is in the caller's
// view (his offices' clients; his own with a view of his own clients).
TSOAReply CheckOwnerShip(TKalmoraServer &server, TCall &call)
{
    TSOAReply r;
    r.Value = server.MaySeeClient(call.Session, VarToInt(call.Arg(0)));
    return r;
}

// "LogContact" (ClientID, the client's time, kind, reference): one line of
// the record's view log; answers its ID.
TSOAReply LogContact(TKalmoraServer &server, TCall &call)
{
    const int clientID = VarToInt(call.Arg(0));
    if (clientID <= 0)
        return TSOAReply::Error(QStringLiteral("Invalid client ID <%1>.").arg(VarToStr(call.Arg(0))));
    QVariant id;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("INSERT INTO CONTACT_VIEW_LOG (CONTACT_ID, USER_ID, SESSION_ID, LOG_STAMP, "
                                             "CLIENT_STAMP, LOG_KIND, LOG_REFERENCE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                              {clientID, call.Session.UserID, call.Session.ID, QDateTime::currentDateTime(),
                               call.Arg(1), VarToInt(call.Arg(2)), VarToInt(call.Arg(3))});
        id = q.lastInsertId();
    });
    TSOAReply r;
    r.Value = id.toInt();
    return r;
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        // The pending forms' import proposes the chosen client's incident too,
        // and the word templates' merge fills in the client's.
        {Operation, "CLIENT_ACTIVEINCIDENT", ClientActiveIncident,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClientViews(), {KalmoraActionRights::ImportPendingForms, KalmoraScreens::WordIntegration}))},
        {Operation, "CheckOwnerShip", CheckOwnerShip,
         SessionRead("whether the caller's own view of clients takes in the client")},
        {Contact, "LogContact", LogContact, SessionWrite("logs the record the caller viewed")},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Contact, QStringLiteral("LogContact"),
                            KalmoraServerArguments::Declared({"Client=id!@CONTACT", "-", "Kind=integer",
                                                              "Reference=integer"}));
}

const TKalmoraServerAreaRegistrar Registrar({"Process", CreateSchema, Register, nullptr});

} // namespace
