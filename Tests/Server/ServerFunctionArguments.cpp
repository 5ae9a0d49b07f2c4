/*
 * Supplies arguments for calling server functions by key, where a key is the service and function
 * name in upper case joined by a dot. DemoFunctionValues reads usable IDs from the server's
 * database once, and FunctionArguments then picks from those values for each key. SkippedFunctions
 * holds the keys of calls that would disturb the session or the password a test relies on.
 */
#include "ServerFunctionArguments.h"

#include <QStringList>

namespace ServerFunctionArgumentsLocal {

// The named parameters of the queries that check them, as the screens send
// them; every other function gets a row of demo IDs as its arguments.
const QHash<QString, QStringList> &QueryParameters()
{
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("SERVICE_SCHEDULE.APPOINTMENTDETAIL"), {QStringLiteral("ApptID")}},
        {QStringLiteral("SERVICE_SCHEDULE.APPOINTMENT_DETAIL"), {QStringLiteral("ApptID")}},
        {QStringLiteral("SERVICE_SCHEDULE.INCIDENT_DETAIL"), {QStringLiteral("IncidentID")}},
        {QStringLiteral("SERVICE_SCHEDULE.RESOURCE_AUTHORIZED"), {QStringLiteral("IncidentID"), QStringLiteral("ResourceID")}},
        {QStringLiteral("SERVICE_OPERATION.CLIENT_ACTIVEINCIDENT"), {QStringLiteral("ClientID")}},
        {QStringLiteral("SERVICE_OPERATION.SERVICE_CHARGE"),
         {QStringLiteral("IncidentID"), QStringLiteral("FeeID"), QStringLiteral("ServiceDate"),
          QStringLiteral("CheckModifiers"), QStringLiteral("TransactionID")}},
    };
    return table;
}

} // namespace ServerFunctionArgumentsLocal

TServerFunctionValues DemoFunctionValues(TKalmoraServer &AServer)
{
    const auto first = [&AServer](const char *ASql) { return AServer.Scalar(QString::fromLatin1(ASql)); };
    TServerFunctionValues v;
    v.insert(QStringLiteral("ID"), 1);
    // The lowest ID makes the choice repeatable; the condition passes over appointments without a
    // client.
    v.insert(QStringLiteral("APPTID"), first("SELECT MIN(ID) FROM APPOINTMENT WHERE CLIENT_ID > 0"));
    v.insert(QStringLiteral("CLIENTID"), first("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PT'"));
    v.insert(QStringLiteral("INCIDENTID"), first("SELECT MIN(ID) FROM INCIDENT"));
    v.insert(QStringLiteral("RESOURCEID"), first("SELECT MIN(ID) FROM RESOURCE"));
    v.insert(QStringLiteral("FEEID"), first("SELECT MIN(ID) FROM FEE"));
    v.insert(QStringLiteral("SERVICEDATE"), QDate::currentDate());
    v.insert(QStringLiteral("CHECKMODIFIERS"), QStringLiteral("Y"));
    v.insert(QStringLiteral("TRANSACTIONID"), -1);
    return v;
}

TServerFunctionArguments FunctionArguments(const QString &AKey, const TServerFunctionValues &AValues)
{
    TServerFunctionArguments a;
    // Positional arguments are the same for each key: eight copies of the value under ID, which
    // DemoFunctionValues sets to 1.
    a.Args = QVariantList(8, AValues.value(QStringLiteral("ID")));
    // A key missing from the table yields an empty list, so Params stays empty.
    for (const QString &name : ServerFunctionArgumentsLocal::QueryParameters().value(AKey)) {
        TSOAParam p;
        p.Name = name;
        // Values are stored under upper-case names, so ApptID is looked up as APPTID. A parameter
        // added to the table needs a matching value in DemoFunctionValues.
        p.Value = AValues.value(name.toUpper());
        a.Params << p;
    }
    return a;
}

const QSet<QString> &SkippedFunctions()
{
    // Lookups are case-sensitive, so entries must be in upper case.
    static const QSet<QString> skipped = {
        QStringLiteral("SERVICE_SECURITY.LOGIN"),           // signs in; the test's own sign-in uses it
        QStringLiteral("SERVICE_SECURITY.LOGOUT"),          // ends the session
        QStringLiteral("SERVICE_SECURITY.SETUSERPASSWORD"), // would change the administrator's password
        QStringLiteral("SERVICE_SECURITY.CHANGEPASSWORD"),
    };
    return skipped;
}
