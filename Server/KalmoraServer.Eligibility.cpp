// The eligibility area: the row an X12 270 eligibility request is built from
// (payor, client, policy holder, provider, envelope and the clinic's
// clearing-house account), and the invoices of a client or payor found by
// date or number for reprinting.
#include "KalmoraServer.h"
#include "KalmoraServerArea.h"

#include "KalmoraServerCatalogue.h"
#include "KalmoraServerDB.h"
#include "Variants.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

// The schedule area's reader of date arguments (dates, day numbers or ISO text).
namespace KalmoraServerScheduleLocal {
// Declared by hand because the definition lives with the schedule area; the namespace, name and
// parameter have to stay the same there, or the link fails.
QDate ArgDate(const QVariant &v);
}

namespace KalmoraServerEligibilityArea {

using namespace KalmoraServerAreaHelpers;

using TCall = TKalmoraServer::TCall;

// "InsuranceEligibility" (IncidentID, PayorID): one row for a payor of the
// incident's rules, none otherwise.
TSOAReply InsuranceEligibility(TKalmoraServer &server, TCall &call)
{
    // Names are compared without regard to case, and one unknown name stops the request before a
    // control number is used up. A missing parameter passes this loop.
    for (const TSOAParam &p : call.Request.Params)
        if (p.Name.compare(QLatin1String("IncidentID"), Qt::CaseInsensitive) != 0
            && p.Name.compare(QLatin1String("PayorID"), Qt::CaseInsensitive) != 0)
            throw Exception(QStringLiteral("Unknown parameter <%1> of %2.").arg(p.Name, call.Request.Func));
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const int payor = VarToInt(call.Param(QStringLiteral("PayorID")));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QList<TSOAFieldInfo> fields =
            CatalogueFunctionFields(QStringLiteral("SERVICE_REPORT"), QStringLiteral("InsuranceEligibility"));
        // The envelope's control numbers come from one sequence.
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_EDI270', 0)"));
        // The insert above makes sure the counter row exists, so the first request on a new
        // counter gets 0 + 1 = 1. The number is taken before the main query runs, so a request
        // that finds no row uses one up too, and gaps in the sequence are normal.
        SQLExec(db, QStringLiteral("UPDATE SEQUENCES SET VALUE = VALUE + 1 WHERE NAME = 'SEQ_EDI270'"));
        const int control = SQLScalar(db, QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = 'SEQ_EDI270'")).toInt();
        // Maps a catalogue field to the SQL that fills it; a bare ? marks a value this function
        // supplies itself. The insured columns fall back to the client when no policy holder is
        // recorded. The relation code follows suit: a missing relationship counts as F and gives
        // 18, X12's code for self.
        const QHash<QString, QString> select{
            {QStringLiteral("PAYOR_NAME"), QStringLiteral("COALESCE(NULLIF(PA.DISPLAY_NAME, ''), PA.COMPANY_NAME)")},
            {QStringLiteral("PAYOR_IDENTIFIER"), QStringLiteral("P.IDENTIFIER")},
            {QStringLiteral("CLIENT_FIRSTNAME"), QStringLiteral("C.FIRST_NAME")},
            {QStringLiteral("CLIENT_LASTNAME"), QStringLiteral("C.LAST_NAME")},
            {QStringLiteral("CLIENT_MIDDLENAME"), QStringLiteral("C.MIDDLE_NAME")},
            {QStringLiteral("CLIENT_BIRTHDATE"), QStringLiteral("CL.BIRTH_DATE")},
            {QStringLiteral("CLIENT_GENDER"), QStringLiteral("CL.GENDER")},
            {QStringLiteral("INSURED_FIRSTNAME"), QStringLiteral("COALESCE(H.FIRST_NAME, C.FIRST_NAME)")},
            {QStringLiteral("INSURED_LASTNAME"), QStringLiteral("COALESCE(H.LAST_NAME, C.LAST_NAME)")},
            {QStringLiteral("INSURED_MIDDLENAME"), QStringLiteral("COALESCE(H.MIDDLE_NAME, C.MIDDLE_NAME)")},
            {QStringLiteral("INSURED_BIRTHDATE"), QStringLiteral("COALESCE(PC.POLICYHOLDER_BIRTHDATE, CL.BIRTH_DATE)")},
            {QStringLiteral("INSURED_GENDER"), QStringLiteral("COALESCE(PC.POLICYHOLDER_GENDER, CL.GENDER)")},
            {QStringLiteral("INSURED_IDNUMBER"), QStringLiteral("PC.ID_NUMBER")},
            {QStringLiteral("INSURED_RELATIONCODE"),
             QStringLiteral("CASE COALESCE(PC.POLICYHOLDER_RELATIONSHIP, 'F') WHEN 'F' THEN '18' WHEN 'S' THEN '01' "
                            "WHEN 'P' THEN '19' ELSE 'G8' END")},
            {QStringLiteral("PROVIDER_ENTITY"), QStringLiteral("'1'")},
            {QStringLiteral("PROVIDER_FIRSTNAME"), QStringLiteral("PR.FIRST_NAME")},
            {QStringLiteral("PROVIDER_LASTNAME"), QStringLiteral("PR.LAST_NAME")},
            {QStringLiteral("PROVIDER_NPI"), QStringLiteral("PR.LICENSE")},
            {QStringLiteral("INTERCHANGE_CONTROLNUMBER"), QStringLiteral("?")},
            {QStringLiteral("GROUP_CONTROLNUMBER"), QStringLiteral("?")},
            {QStringLiteral("TRANSACTION_CONTROL_NUMBER"), QStringLiteral("?")},
            {QStringLiteral("CLEARINGHOUSE_ID"), QStringLiteral("E.ID")},
            {QStringLiteral("RUNNING_MODE"), QStringLiteral("COALESCE(E.RUNNING_MODE, 'T')")},
            {QStringLiteral("SECURITY_INFO_QUALIFIER"), QStringLiteral("'00'")},
            {QStringLiteral("SENDER_CODE"), QStringLiteral("E.SENDER_CODE")},
            {QStringLiteral("SENDER_QUALIFIER"), QStringLiteral("'ZZ'")},
            {QStringLiteral("RECEIVER_CODE"), QStringLiteral("E.RECEIVER_CODE")},
            {QStringLiteral("RECEIVER_QUALIFIER"), QStringLiteral("'ZZ'")},
            {QStringLiteral("SUBMITTER_ID"), QStringLiteral("E.SENDER_CODE")},
            {QStringLiteral("RECEIVER_ID"), QStringLiteral("E.RECEIVER_CODE")},
            {QStringLiteral("SUBMISSION_STAMP"), QStringLiteral("?")},
            {QStringLiteral("CLRHS_URL"), QStringLiteral("E.URL")},
            {QStringLiteral("CLRHS_USERNAME"), QStringLiteral("E.USERNAME")},
            {QStringLiteral("CLRHS_PASSWORD"), QStringLiteral("E.PASSWORD")},
            {QStringLiteral("COVERAGE_DATETYPE"), QStringLiteral("'RD8'")},
            {QStringLiteral("COVERAGE_DATEFROM"), QStringLiteral("?")},
            {QStringLiteral("COVERAGE_DATETO"), QStringLiteral("?")},
        };
        QStringList columns;
        QVariantList binds;
        // Read once, so the submission stamp and both coverage dates carry the same moment.
        const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
        // The SELECT list is built in the catalogue's field order, and each ? adds its bind in the
        // same pass, which keeps placeholders and values in step. A field with no entry in the map
        // still gets a NULL column, so the later ones don't shift.
        for (const TSOAFieldInfo &f : fields) {
            const QString name = f.Name.toUpper();
            const QString pick = select.value(name, QStringLiteral("NULL"));
            columns << pick;
            // The name's ending picks the value: GROUP_CONTROLNUMBER gets the counter,
            // SUBMISSION_STAMP the time. The test is for the whole text, so an expression that
            // merely contains a ? would get no bind.
            if (pick == QLatin1String("?"))
                binds << (name.endsWith(QLatin1String("NUMBER")) ? QVariant(control) : QVariant(now));
        }
        // The payor binds before the incident in the statement.
        binds << payor << incident;
        // The plain joins decide whether there is a row: the incident, its client's contact, and
        // an undeleted billing rule with the payor and the payor's contact must exist. A missing
        // policy, provider or clearing house doesn't cost the row, as those are left joins. LIMIT
        // 1 keeps one row when several rules or policies match.
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1 FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CLIENT CL ON CL.ID = "
                           "I.CLIENT_ID JOIN INCIDENT_BILLINGRULE R ON R.INCIDENT_ID = I.ID AND R.PARTY_ID = ? "
                           "AND COALESCE(R.DELETED, 'N') <> 'Y' JOIN CONTACT PA ON PA.ID = R.PARTY_ID LEFT JOIN PAYOR P "
                           "ON P.ID = PA.ID LEFT JOIN INCIDENT_POLICYCLAIM PC ON PC.INCIDENT_ID = I.ID AND PC.PAYOR_ID = "
                           "PA.ID LEFT JOIN CONTACT H ON H.ID = PC.POLICYHOLDER_CONTACTID LEFT JOIN CONTACT PR ON PR.ID "
                           "= I.PRIMARY_PROVIDERID LEFT JOIN ELIGIBILITY_CLEARINGHOUSE E ON E.ID = (SELECT MIN(ID) FROM "
                           "ELIGIBILITY_CLEARINGHOUSE) WHERE I.ID = ? LIMIT 1")
                .arg(columns.join(QStringLiteral(", "))),
            binds, fields, call.DefinitionsOnly());
    });
    return r;
}

// "InvoicesByDate" / "InvoicesByNumber" (party, from, to, division,
// location, -1): "number=style" lines of the party's posted invoices in the
// range, for reprinting.
TSOAReply Invoices(TKalmoraServer &server, TCall &call, bool AByNumber)
{
    // Serves both lookups: AByNumber changes the column tested and how arguments 1 and 2 are read,
    // and nothing else.
    QStringList lines;
    server.Run([&](QSqlDatabase &db) {
        // BETWEEN includes both ends: 100 to 105 takes in 105, the same number twice asks for that
        // one invoice number, and a start above the end finds nothing.
        const QString range = AByNumber ? QStringLiteral("INVOICE_NO BETWEEN ? AND ?")
                                        : QStringLiteral("INVOICE_DATE BETWEEN ? AND ?");
        // Dates are bound as ISO text, year first, so that comparing them as text follows the
        // calendar; numbers are bound as integers.
        const QVariant from = AByNumber ? QVariant(VarToInt(call.Arg(1))) : QVariant(KalmoraServerScheduleLocal::ArgDate(call.Arg(1)).toString(Qt::ISODate));
        const QVariant to = AByNumber ? QVariant(VarToInt(call.Arg(2))) : QVariant(KalmoraServerScheduleLocal::ArgDate(call.Arg(2)).toString(Qt::ISODate));
        // The test for a number above 0 holds for date ranges too, so invoices without a number
        // are left out there. Both lookups sort by invoice date and then ID, so a range of numbers
        // need not come back in number order.
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT INVOICE_NO, INVOICESTYLE_ID FROM INVOICE WHERE PARTY_ID = ? AND %1 "
                                             "AND INVOICE_NO > 0 AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY INVOICE_DATE, ID")
                                  .arg(range),
                              {VarToInt(call.Arg(0)), from, to});
        // Invoice 1042 with style 3 becomes 1042=3; without a style, nothing follows the equals
        // sign.
        while (q.next())
            lines << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    });
    return Value(lines.join(QStringLiteral("\r\n")));
}

// The table may stay empty: the eligibility row then has NULL account columns and running mode T.
// With several accounts, the one with the lowest ID is used.
void CreateSchema(TKalmoraServer &server)
{
    // The clinic's account at its clearing house for real-time eligibility.
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ELIGIBILITY_CLEARINGHOUSE (ID INTEGER PRIMARY KEY, URL "
                               "VARCHAR(256), USERNAME VARCHAR(64), PASSWORD VARCHAR(32), SENDER_CODE VARCHAR(16), "
                               "RECEIVER_CODE VARCHAR(16), RUNNING_MODE VARCHAR(1))"));
}

void Register(TKalmoraServer &server)
{
    server.RegisterFunction(QStringLiteral("SERVICE_REPORT"), QStringLiteral("InsuranceEligibility"), InsuranceEligibility);
    // A registered handler takes the server and the call, so lambdas add the third argument that
    // tells the two invoice lookups apart.
    server.RegisterFunction(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoicesByDate"),
                            [](TKalmoraServer &s, TCall &c) { return Invoices(s, c, false); });
    server.RegisterFunction(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoicesByNumber"),
                            [](TKalmoraServer &s, TCall &c) { return Invoices(s, c, true); });
}

} // namespace KalmoraServerEligibilityArea

namespace {
// The null pointer stands where the discharge area passes its demo loader; this area has no demo
// rows of its own.
const TKalmoraServerAreaRegistrar EligibilityArea({"Eligibility", KalmoraServerEligibilityArea::CreateSchema,
                                                   KalmoraServerEligibilityArea::Register, nullptr});
} // namespace
