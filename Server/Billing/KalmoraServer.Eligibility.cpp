// The eligibility area: the row an X12 270 eligibility request is built from
// (payor, client, policy holder, provider, envelope and the clinic's
// clearing-house account), and the invoices of a client or payor found by
// date or number for reprinting.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"

#include "Exceptions.h"
#include "Kalmora3rdPartyClients.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

#include <utility>

// The schedule area's reader of date arguments (dates, day numbers or ISO text).
namespace KalmoraServerScheduleLocal {
QDate ArgDate(const QVariant &v);
}

namespace KalmoraServerEligibilityArea {

using namespace KalmoraServerAreaHelpers;

using TCall = TKalmoraServer::TCall;

// The eligibility request is the client record's: its screen right.
constexpr int ClientRecordRight = KalmoraScreens::ClientRecord;

void RequireEligibilityRight(TKalmoraServer &server, const TCall &call)
{
    if (!server.HasRight(call.Session, {ClientRecordRight}, 0x8000, 0))
        throw Exception(QStringLiteral("You have no right to request insurance eligibility."));
}

// The expression of every field an eligibility request is built from.
// A pure data table (field, expression): it stays whole, as the request's layout.
const QHash<QString, QString> &EligibilityColumns()
{
    static const QHash<QString, QString> select{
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
        {QStringLiteral("PROVIDER_NPI"), ProviderNpiSql(QStringLiteral("I.PRIMARY_PROVIDERID"))},
        {QStringLiteral("INTERCHANGE_CONTROLNUMBER"), QStringLiteral("?")},
        {QStringLiteral("GROUP_CONTROLNUMBER"), QStringLiteral("?")},
        {QStringLiteral("TRANSACTION_CONTROL_NUMBER"), QStringLiteral("?")},
        // The payor's own clearing house; 0 when it has none.
        {QStringLiteral("CLEARINGHOUSE_ID"), QStringLiteral("COALESCE(E.ID, 0)")},
        {QStringLiteral("RUNNING_MODE"), QStringLiteral("COALESCE(NULLIF(E.RUNNING_MODE, ''), 'T')")},
        {QStringLiteral("SECURITY_INFO_QUALIFIER"),
         QStringLiteral("CASE WHEN COALESCE(E.SECURITY_INFO, '') = '' THEN '00' ELSE '01' END")},
        {QStringLiteral("SECURITY_INFO"), QStringLiteral("E.SECURITY_INFO")},
        {QStringLiteral("SENDER_CODE"), QStringLiteral("E.SENDER_CODE")},
        {QStringLiteral("SENDER_QUALIFIER"), QStringLiteral("COALESCE(NULLIF(E.SENDER_QUALIFIER, ''), 'ZZ')")},
        {QStringLiteral("SENDER_DUNS"), QStringLiteral("E.SENDER_DUNS")},
        {QStringLiteral("RECEIVER_CODE"), QStringLiteral("E.RECEIVER_CODE")},
        {QStringLiteral("RECEIVER_QUALIFIER"), QStringLiteral("COALESCE(NULLIF(E.RECEIVER_QUALIFIER, ''), 'ZZ')")},
        {QStringLiteral("RECEIVER_DUNS"), QStringLiteral("E.RECEIVER_DUNS")},
        {QStringLiteral("SUBMITTER_ID"), QStringLiteral("E.SENDER_CODE")},
        {QStringLiteral("RECEIVER_ID"), QStringLiteral("E.RECEIVER_CODE")},
        {QStringLiteral("SUBMISSION_STAMP"), QStringLiteral("?")},
        {QStringLiteral("CLRHS_URL"), QStringLiteral("E.WEB_API_ADDRESS")},
        {QStringLiteral("CLRHS_USERNAME"), QStringLiteral("E.WEB_API_USERNAME")},
        {QStringLiteral("CLRHS_PASSWORD"), QStringLiteral("E.WEB_API_PASSWORD")},
        // Plan coverage as of today.
        {QStringLiteral("COVERAGE_DATETYPE"), QStringLiteral("'291'")},
        {QStringLiteral("COVERAGE_DATEFROM"), QStringLiteral("?")},
        {QStringLiteral("COVERAGE_DATETO"), QStringLiteral("NULL")},
    };
    return select;
}

// The control number the next eligibility request goes out with.
int NextControlNumber(QSqlDatabase &db)
{
    return SQLScalar(db, QStringLiteral("SELECT COALESCE(MAX(VALUE), 0) + 1 FROM SEQUENCES WHERE NAME = 'SEQ_EDI270'"))
               .toInt();
}

// A posted request has used its interchange's control number (ISA13, its
// separator the fourth character): the sequence moves past it. A request
// whose envelope cannot be read uses the next number. Two requests read at
// once carry the same number: the second post is refused, so no two
// interchanges reach the clearing house under one number.
void UseControlNumber(QSqlDatabase &db, const QString &AData)
{
    qint64 used = 0;
    if (AData.startsWith(QLatin1String("ISA")) && AData.size() > 3) {
        const QStringList elements = AData.section(QLatin1Char('~'), 0, 0).split(AData.at(3));
        bool ok = false;
        used = elements.value(13).trimmed().toLongLong(&ok);
        if (!ok)
            used = 0;
    }
    if (used <= 0)
        used = NextControlNumber(db);
    else if (used < NextControlNumber(db))
        throw Exception(QStringLiteral("The eligibility request's control number %1 was used already. Check the "
                                       "eligibility again.")
                            .arg(used));
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_EDI270', 0)"));
    SQLExec(db, QStringLiteral("UPDATE SEQUENCES SET VALUE = MAX(VALUE, ?) WHERE NAME = 'SEQ_EDI270'"), {used});
}

// "InsuranceEligibility" (IncidentID, PayorID): one row for a payor of the
// incident's rules, none otherwise. The row is the client's and his policy's:
// only a user of the client record reads it.
TSOAReply InsuranceEligibility(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("IncidentID"), QStringLiteral("PayorID")});
    if (!call.DefinitionsOnly())
        RequireEligibilityRight(server, call);
    const int incident = VarToInt(call.Param(QStringLiteral("IncidentID")));
    const int payor = VarToInt(call.Param(QStringLiteral("PayorID")));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        const QList<TSOAFieldInfo> fields =
            CatalogueFunctionFields(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("InsuranceEligibility"));
        // The envelope's control numbers: the next of one sequence, which
        // the request moves on when it is posted (a read writes nothing).
        const int control = NextControlNumber(db);
        const QHash<QString, QString> &select = EligibilityColumns();
        QStringList columns;
        QVariantList binds;
        const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
        for (const TSOAFieldInfo &f : fields) {
            const QString name = f.Name.toUpper();
            const QString pick = select.value(name, QStringLiteral("NULL"));
            columns << pick;
            if (pick == QLatin1String("?"))
                binds << (name.endsWith(QLatin1String("NUMBER")) ? QVariant(control) : QVariant(now));
        }
        // The payor binds before the incident in the statement.
        binds << payor << incident;
        r.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1 FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CLIENT CL ON CL.ID = "
                           "I.CLIENT_ID JOIN INCIDENT_BILLINGRULE R ON R.INCIDENT_ID = I.ID AND R.PARTY_ID = ? "
                           "AND COALESCE(R.DELETED, 'N') <> 'Y' JOIN CONTACT PA ON PA.ID = R.PARTY_ID LEFT JOIN PAYOR P "
                           "ON P.ID = PA.ID LEFT JOIN INCIDENT_POLICYCLAIM PC ON PC.INCIDENT_ID = I.ID AND PC.PAYOR_ID = "
                           "PA.ID LEFT JOIN CONTACT H ON H.ID = PC.POLICYHOLDER_CONTACTID LEFT JOIN CONTACT PR ON PR.ID "
                           "= I.PRIMARY_PROVIDERID LEFT JOIN "
                           "CLEARING_HOUSE E ON E.ID = P.CLEARINGHOUSE_ID AND COALESCE(E.DELETED, 'N') <> 'Y' WHERE "
                           "I.ID = ? LIMIT 1")
                .arg(columns.join(QStringLiteral(", "))),
            binds, fields, call.DefinitionsOnly());
    });
    return r;
}

// "PostEligibility"(ClearingHouseID, Data, RequestID): posts an X12 270 the
// client record built to the clearing house with the clinic's account there,
// whose password never leaves the server. Answers the clearing house's reply
// whatever its HTTP status; a post that fails is the error.
TSOAReply PostEligibility(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    RequireEligibilityRight(server, call);
    const QVariantList values{VarToInt(call.Arg(0)), VarToStr(call.Arg(1))};
    return server.ActOnce(call, VarToStr(call.Arg(2)), values, [&] {
        QString url, user, password;
        RunInTransaction(server, [&](QSqlDatabase &db) { UseControlNumber(db, values[1].toString()); });
        server.Run([&](QSqlDatabase &db) {
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("SELECT WEB_API_ADDRESS, WEB_API_USERNAME, WEB_API_PASSWORD FROM "
                                                 "CLEARING_HOUSE WHERE ID = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                                  {values[0]});
            if (q.next()) {
                url = VarToStr(q.value(0));
                user = VarToStr(q.value(1));
                password = VarToStr(q.value(2));
            }
        });
        try {
            TKalmoraHTTPSClient client;
            client.SetTimeout(900);
            client.SetResponseNoException(true);
            return Value(client.Post(url, QString(), EligibilityPostBody(user, password, values[1].toString())));
        } catch (const Exception &e) {
            return TSOAReply::Error(e.Message().isEmpty() ? QStringLiteral("The clearing house could not be reached.")
                                                          : e.Message());
        }
    });
}

// "InvoicesByDate" / "InvoicesByNumber" (contact, from, to, division,
// location, -1): "number=style" lines of the posted invoices in the range
// that bill the contact, or, for a client, that bill anyone for the client
// (her claims to her payors are hers to send again), of the division and
// billing office named, for reprinting.
TSOAReply Invoices(TKalmoraServer &server, TCall &call, bool AByNumber)
{
    QStringList lines;
    server.Run([&](QSqlDatabase &db) {
        const QString range = AByNumber ? QStringLiteral("INVOICE_NO BETWEEN ? AND ?")
                                        : QStringLiteral("INVOICE_DATE BETWEEN ? AND ?");
        const QVariant from = AByNumber ? QVariant(VarToInt(call.Arg(1))) : QVariant(KalmoraServerScheduleLocal::ArgDate(call.Arg(1)).toString(Qt::ISODate));
        const QVariant to = AByNumber ? QVariant(VarToInt(call.Arg(2))) : QVariant(KalmoraServerScheduleLocal::ArgDate(call.Arg(2)).toString(Qt::ISODate));
        // The division of the invoice's incident, and the billing office the
        // invoice carries or its incident names (an invoice may carry its
        // office while its incident names none); -1 (or 0) for any.
        QString narrowed;
        QVariantList binds{VarToInt(call.Arg(0)), VarToInt(call.Arg(0)), from, to};
        if (const int division = VarToInt(call.Arg(3)); division > 0) {
            narrowed += QStringLiteral(" AND I.DIVISION_ID = ?");
            binds << division;
        }
        if (const int office = VarToInt(call.Arg(4)); office > 0) {
            narrowed += QStringLiteral(" AND (V.BILLINGLOCATION_ID = ? OR I.BILLINGLOCATION_ID = ?)");
            binds << office << office;
        }
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT V.INVOICE_NO, V.INVOICESTYLE_ID FROM INVOICE V LEFT JOIN INCIDENT I ON "
                                             "I.ID = V.INCIDENT_ID WHERE (V.PARTY_ID = ? OR V.CLIENT_ID = ?) AND V.%1 AND "
                                             "V.INVOICE_NO > 0 AND COALESCE(V.DELETED, 'N') <> 'Y'%2 ORDER BY "
                                             "V.INVOICE_DATE, V.ID")
                                  .arg(range, narrowed),
                              binds);
        while (q.next())
            lines << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    });
    return Value(lines.join(QStringLiteral("\r\n")));
}

// The demo clearing house answers eligibility inquiries for the demo's
// insurer: its envelope codes and web account (the URL leads nowhere).
void LoadDemo(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT INTO CLEARING_HOUSE (INVOICESETTING_ID, DESCRIPTION, DELETED) SELECT 8, "
                                   "'Prairie Claims Exchange', 'N' WHERE NOT EXISTS (SELECT 1 FROM CLEARING_HOUSE WHERE "
                                   "DESCRIPTION = 'Prairie Claims Exchange')"));
        SQLExec(db, QStringLiteral("UPDATE CLEARING_HOUSE SET SENDER_CODE = 'KALMORADEMO', SENDER_QUALIFIER = 'ZZ', "
                                   "RECEIVER_CODE = 'PRAIRIECX', RECEIVER_QUALIFIER = 'ZZ', RUNNING_MODE = 'T', "
                                   "WEB_API_ADDRESS = 'https://eligibility.prairie-claims.invalid/realtime', "
                                   "WEB_API_USERNAME = 'demo', WEB_API_PASSWORD = 'demo' WHERE DESCRIPTION = "
                                   "'Prairie Claims Exchange' AND COALESCE(SENDER_CODE, '') = ''"));
        SQLExec(db, QStringLiteral("UPDATE PAYOR SET CLEARINGHOUSE_ID = (SELECT MIN(ID) FROM CLEARING_HOUSE WHERE "
                                   "DESCRIPTION = 'Prairie Claims Exchange'), IDENTIFIER = COALESCE(NULLIF(IDENTIFIER, ''), "
                                   "'BPH01') WHERE ID = 251 AND CLEARINGHOUSE_ID IS NULL"));
    });
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
        {QLatin1String(KalmoraServiceNames::Report), "InsuranceEligibility", InsuranceEligibility,
         ReadRight({KalmoraScreens::ClientRecord, KalmoraScreens::InsuranceEligibilityReport})},
        {QLatin1String(KalmoraServiceNames::Report), "PostEligibility", PostEligibility,
         WriteRight({KalmoraScreens::ClientRecord}, KalmoraRightBits::Access)},
    });
    RegisterHandlers(server, {
        {QLatin1String(KalmoraServiceNames::Lookup), "InvoicesByDate", [](TKalmoraServer &s, TCall &c) { return Invoices(s, c, false); },
         ReadRight(KalmoraScreens::InvoiceViews())},
        {QLatin1String(KalmoraServiceNames::Lookup), "InvoicesByNumber", [](TKalmoraServer &s, TCall &c) { return Invoices(s, c, true); },
         ReadRight(KalmoraScreens::InvoiceViews())},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("PostEligibility"),
                            KalmoraServerArguments::Declared({"ClearingHouse=id!@CLEARING_HOUSE", "-", "-"}));
}

} // namespace KalmoraServerEligibilityArea

namespace {
const TKalmoraServerAreaRegistrar EligibilityArea({"Eligibility", nullptr, KalmoraServerEligibilityArea::Register,
                                                   KalmoraServerEligibilityArea::LoadDemo});
} // namespace
