// The quality-measure registry's encounters: the services posting a quality
// data code (a fee marked IS_PQRS) in a date range and billing location, with
// what the registry request needs (the visit's own fee code, the incident's
// first diagnosis and payor, the provider's NPI, the billing office's tax
// number and registry account), and their post to the registry, which the
// server makes with the office's account: the registry password never leaves
// the server. Only the registry's encounter ID and the submission's status
// are stored back on the service. (The unit loads its demo after the
// offices' rows exist, which its name's place in link order keeps.)
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"

#include "Catalogue/KalmoraSecretColumns.h"
#include "DateUtils.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "KalmoraHTTPS.h"
#include "KalmoraPatient360.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QJsonDocument>
#include <QSqlQuery>

namespace KalmoraServerQualityRegistryArea {

using namespace KalmoraServerAreaHelpers;
using TCall = TKalmoraServer::TCall;

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
constexpr int SubmissionRight = KalmoraActionRights::SubmitMIPSToPatient360;

// The column each field of "Patient360" is read from; the three stored
// columns are named with their table, everything else is answered only.
struct TPatient360Column
{
    const char *Field;
    const char *Select;
    const char *Origin;
};
const TPatient360Column Columns[] = {
    {"ID", "T.ID", "SERVICE_TRANSACTION.ID"},
    {"PATIENT360_ID", "T.PATIENT360_ID", "SERVICE_TRANSACTION.PATIENT360_ID"},
    {"PATIENT360_EMAIL", "A.PATIENT360_EMAIL", ""},
    {"PATIENT360_PASSWORD", "A.PATIENT360_PASSWORD", ""},
    {"MEASURE_NUMBER", "M.MEASURE_NUMBER", ""},
    {"NPI", nullptr, ""}, // the provider's NPI (ProviderNpiSql)
    {"TIN", "A.BUSINESS_NUMBER", ""},
    {"CLIENT_NAME", "C.LAST_NAME || ', ' || C.FIRST_NAME", ""},
    {"CLIENT_ID", "I.CLIENT_ID", ""},
    {"BIRTH_DATE", "CL.BIRTH_DATE", ""},
    {"MIN_AGE", "0", ""},
    {"CLIENT_AGE",
     "CAST((JULIANDAY(T.SERVICE_DATE) - JULIANDAY(CL.BIRTH_DATE)) / 365.25 AS INTEGER)", ""},
    {"SERVICE_DATE", "T.SERVICE_DATE", ""},
    {"PAYOR",
     "(SELECT COALESCE(NULLIF(PA.DISPLAY_NAME, ''), PA.COMPANY_NAME) FROM INCIDENT_BILLINGRULE R JOIN PAYOR P ON P.ID = "
     "R.PARTY_ID JOIN CONTACT PA ON PA.ID = P.ID WHERE R.INCIDENT_ID = I.ID AND COALESCE(R.DELETED, 'N') <> 'Y' ORDER "
     "BY R.ORDINAL, R.ID LIMIT 1)",
     ""},
    // The visit's own service on the same day: the first that reports no measure.
    {"ENCOUNTER",
     "(SELECT VF.CODE FROM SERVICE_TRANSACTION V JOIN FEE VF ON VF.ID = V.FEE_ID WHERE V.INCIDENT_ID = T.INCIDENT_ID "
     "AND V.SERVICE_DATE = T.SERVICE_DATE AND COALESCE(VF.IS_PQRS, 'N') <> 'Y' AND COALESCE(VF.IS_FUNCTIONAL, 'N') <> "
     "'Y' ORDER BY V.ID LIMIT 1)",
     ""},
    {"NUMERATOR", "F.CODE", ""},
    {"STATUS", "T.PATIENT360_STATUS", "SERVICE_TRANSACTION.PATIENT360_STATUS"},
    {"DIAG_CODE",
     "(SELECT D.CODE FROM INCIDENT_DIAGNOSIS DG JOIN DIAGNOSIS D ON D.ID = DG.DIAGNOSIS_ID WHERE DG.INCIDENT_ID = I.ID "
     "AND COALESCE(DG.DELETED, 'N') <> 'Y' ORDER BY DG.ORDINAL, DG.ID LIMIT 1)",
     ""},
    {"MODIFIER1", "T.MODIFIER1", ""},
    {"MODIFIER2", "T.MODIFIER2", ""},
    {"MODIFIER3", "T.MODIFIER3", ""},
    {"MODIFIER4", "T.MODIFIER4", ""},
};

// "Patient360" (StartDate, EndDate, BillingLocationID; -1 for every office):
// the quality data codes posted in the range and not yet accepted by the
// registry, by date, for a user who may submit. The office's registry
// password reads as the mask for everybody (empty when the office has none):
// the server posts with it ("PostPatient360").
TSOAReply Encounters(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("BillingLocationID")});
    if (!call.DefinitionsOnly())
        RequireAccessRight(server, call, SubmissionRight, QStringLiteral("submit quality measures"));
    QList<TSOAFieldInfo> fields;
    QStringList select;
    const QList<TSOAFieldInfo> &declared = CatalogueFunctionFields(Lookup, QStringLiteral("Patient360"));
    for (const TPatient360Column &c : Columns) {
        const auto it = std::find_if(declared.begin(), declared.end(), [&](const TSOAFieldInfo &f) {
            return f.Name.compare(QLatin1String(c.Field), Qt::CaseInsensitive) == 0;
        });
        if (it == declared.end())
            throw Exception(QStringLiteral("Patient360 does not declare %1.").arg(QLatin1String(c.Field)));
        TSOAFieldInfo f = *it;
        f.Origin = QString::fromLatin1(c.Origin);
        fields << f;
        select << (f.Name.compare(QLatin1String("PATIENT360_PASSWORD"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("CASE WHEN COALESCE(%1, '') = '' THEN '' ELSE '%2' END")
                             .arg(QString::fromLatin1(c.Select), KalmoraSecretMask())
                       : c.Select ? QString::fromLatin1(c.Select)
                                  : ProviderNpiSql(QStringLiteral("T.PROVIDER_ID")));
    }
    const int location = call.HasParam(QStringLiteral("BillingLocationID"))
                             ? VarToInt(call.Param(QStringLiteral("BillingLocationID")))
                             : -1;
    const QVariantList binds{IsoDateText(VarToDateTime(call.Param(QStringLiteral("StartDate"))).date()),
                             IsoDateText(VarToDateTime(call.Param(QStringLiteral("EndDate"))).date()), location,
                             location};
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1 FROM SERVICE_TRANSACTION T JOIN FEE F ON F.ID = T.FEE_ID JOIN INCIDENT I ON I.ID = "
            "T.INCIDENT_ID JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CLIENT CL ON CL.ID = I.CLIENT_ID "
            "LEFT JOIN CONTACT PR ON PR.ID = T.PROVIDER_ID LEFT JOIN LOCATION A ON A.ID = "
            "I.BILLINGLOCATION_ID LEFT JOIN PATIENT360_MEASURE M ON M.FEE_CODE = F.CODE WHERE "
            "F.IS_PQRS = 'Y' AND T.SERVICE_DATE BETWEEN ? AND ? AND (? = -1 OR I.BILLINGLOCATION_ID = ?) "
            "AND COALESCE(T.PATIENT360_ID, 0) = 0 AND COALESCE(I.DELETED, 'N') <> 'Y' ORDER BY "
            "T.SERVICE_DATE, T.ID")
            .arg(select.join(QStringLiteral(", "))),
        binds);
}

// The registry account of a quality data code's service: its billing
// office's, with the registry's address and the service's day.
struct TRegistryAccount
{
    bool Found = false;
    QString Email, Password, Url;
    QDate ServiceDate;
};

TRegistryAccount RegistryAccount(QSqlDatabase &db, int AServiceID)
{
    TRegistryAccount account;
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT A.PATIENT360_EMAIL, A.PATIENT360_PASSWORD, T.SERVICE_DATE FROM "
                                         "SERVICE_TRANSACTION T JOIN FEE F ON F.ID = T.FEE_ID JOIN INCIDENT I ON I.ID = "
                                         "T.INCIDENT_ID LEFT JOIN LOCATION A ON A.ID = I.BILLINGLOCATION_ID WHERE T.ID = ? "
                                         "AND F.IS_PQRS = 'Y'"),
                          {AServiceID});
    if (!q.next())
        return account;
    account.Found = true;
    account.Email = VarToStr(q.value(0)).trimmed();
    account.Password = VarToStr(q.value(1)).trimmed();
    account.ServiceDate = QDate::fromString(VarToStr(q.value(2)).left(10), Qt::ISODate);
    account.Url = VarToStr(SQLScalar(db, QStringLiteral("SELECT VALUE FROM CONNECTOR_SETTINGS WHERE NAME = "
                                                        "'PATIENT360_URL'")))
                      .trimmed();
    return account;
}

// AText with ASecret masked wherever it stands, as typed or as the request
// body carried it (JSON-escaped): a registry that echoes the request must not
// hand the password on.
QString WithoutSecret(QString AText, const QString &ASecret)
{
    if (ASecret.isEmpty())
        return AText;
    const QString body = QString::fromLatin1(KalmoraPatient360::RequestText(QJsonObject{{QStringLiteral("p"), ASecret}}));
    const qsizetype from = body.indexOf(QLatin1String(": \"")) + 3;
    const QString escaped = body.mid(from, body.lastIndexOf(QLatin1Char('"')) - from);
    for (const QString &form : {ASecret, escaped})
        if (!form.isEmpty())
            AText.replace(form, KalmoraSecretMask());
    return AText;
}

// "PostPatient360" (ServiceID, Body, RequestID): posts the encounter of a
// quality data code's service, as the client built it (a JSON object without
// the account), to the registry's year of the service with the account of
// its billing office. Answers the registry's reply; an error status or a
// failed post is the error. Neither holds the password. A resend under its
// request ID answers as the first post did without posting again.
TSOAReply PostEncounter(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    RequireAccessRight(server, call, SubmissionRight, QStringLiteral("submit quality measures"));
    const QVariantList values{VarToInt(call.Arg(0)), VarToStr(call.Arg(1))};
    return server.ActOnce(call, VarToStr(call.Arg(2)), values, [&] {
        TRegistryAccount account;
        server.Run([&](QSqlDatabase &db) { account = RegistryAccount(db, values[0].toInt()); });
        if (!account.Found)
            return TSOAReply::Error(QStringLiteral("The service reports no quality measure."));
        if (account.Email.isEmpty() || account.Password.isEmpty())
            return TSOAReply::Error(QStringLiteral("Invalid Patient 360 Email/Password"));
        if (account.Url.isEmpty())
            return TSOAReply::Error(QStringLiteral("The address of Patient 360 is not set."));
        const QJsonDocument encounter = QJsonDocument::fromJson(values[1].toString().toUtf8());
        if (!encounter.isObject() || encounter.object().isEmpty())
            return TSOAReply::Error(QStringLiteral("The encounter is no JSON object."));
        const QJsonObject body = KalmoraPatient360::WithAccount(encounter.object(), account.Email, account.Password);
        try {
            TKalmoraHTTPSClient client;
            client.SetTimeout(60);
            client.Post(account.Url + KalmoraPatient360::EncountersPath(account.ServiceDate),
                        QStringLiteral("application/json"), QString::fromLatin1(KalmoraPatient360::RequestText(body)));
            return Value(WithoutSecret(QString::fromUtf8(client.ResponseBytes()), account.Password));
        } catch (const Exception &e) {
            return TSOAReply::Error(WithoutSecret(e.Message().isEmpty() ? QStringLiteral("Patient 360 could not be reached.")
                                                                        : e.Message(),
                                                  account.Password));
        }
    });
}

void CreateSchema(TKalmoraServer &server)
{
    server.EnsureColumn(QStringLiteral("SERVICE_TRANSACTION"), QStringLiteral("PATIENT360_ID"), QStringLiteral("INTEGER"));
    server.EnsureColumn(QStringLiteral("SERVICE_TRANSACTION"), QStringLiteral("PATIENT360_STATUS"),
                        QStringLiteral("VARCHAR(1024)"));
    // The registry's measure number each quality data code reports.
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS PATIENT360_MEASURE (FEE_CODE VARCHAR(16) PRIMARY KEY, "
                               "MEASURE_NUMBER VARCHAR(8))"));
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
        {Lookup, "Patient360", Encounters, ReadRight({SubmissionRight})},
        {QLatin1String(KalmoraServiceNames::Report), "PostPatient360", PostEncounter,
         WriteRight({SubmissionRight}, KalmoraRightBits::Access)},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("PostPatient360"),
                            KalmoraServerArguments::Declared({"-"}));
}

// The registry's measures of the demo's quality data codes, two reporting
// codes more, the main office's registry account and tax number. No services
// of the demo post these codes: the demo's services feed the reports' own
// expected figures.
void LoadDemo(TKalmoraServer &server)
{
    RunInTransaction(server, [&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO PATIENT360_MEASURE (FEE_CODE, MEASURE_NUMBER) VALUES "
                                   "('G8417', '128'), ('G8418', '128'), ('G8420', '128'), ('G8421', '128'), "
                                   "('G8422', '128'), ('4004F', '226'), ('1036F', '226'), ('G9906', '226'), "
                                   "('G9907', '226'), ('G9908', '226'), ('G9909', '226'), ('1100F', '155')"));
        for (const auto &[code, description] :
             {std::pair{"G8420", "BMI is documented within normal parameters and no follow-up plan is required"},
              std::pair{"4004F", "Patient screened for tobacco use and received tobacco cessation intervention"}})
            SQLExec(db,
                    QStringLiteral("INSERT INTO FEE (CODE, DESCRIPTION, RATE, LOCATION_ID, COUNTRY_ID, TIMED_FEECODE, "
                                   "IS_PACKAGE, EXTENSIONTYPE_ID, IS_PQRS, IS_FUNCTIONAL, DELETED) SELECT ?, ?, '0.01', "
                                   "0, 2, 'N', 'N', 6, 'Y', 'N', 'N' WHERE NOT EXISTS (SELECT 1 FROM FEE WHERE CODE = ?)"),
                    {QString::fromLatin1(code), QString::fromLatin1(description), QString::fromLatin1(code)});
        SQLExec(db, QStringLiteral("UPDATE LOCATION SET PATIENT360_EMAIL = 'mips@kalmora-demo.test', "
                                   "PATIENT360_PASSWORD = 'demo360' WHERE ID = 1 AND PATIENT360_EMAIL IS NULL"));
        SQLExec(db, QStringLiteral("UPDATE LOCATION SET BUSINESS_NUMBER = '987654321' WHERE ID = 1 AND "
                                   "BUSINESS_NUMBER IS NULL"));
    });
}

} // namespace KalmoraServerQualityRegistryArea

namespace {
const TKalmoraServerAreaRegistrar QualityRegistryArea({"Patient360", KalmoraServerQualityRegistryArea::CreateSchema,
                                                  KalmoraServerQualityRegistryArea::Register,
                                                  KalmoraServerQualityRegistryArea::LoadDemo});
} // namespace
