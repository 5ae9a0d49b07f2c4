// The quality-measure registry's encounters: the services posting a quality
// data code (a fee marked IS_PQRS) in a date range and billing location, with
// what the registry request needs (the visit's own fee code, the incident's
// first diagnosis and payor, the provider's NPI, the billing office's tax
// number and registry account). Only the registry's encounter ID and the
// submission's status are stored back on the service. (The unit loads its
// demo after the offices' rows exist, which its name's place in link order
// keeps.)
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"

#include "DateUtils.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"

#include <QSqlQuery>

namespace KalmoraServerQualityRegistryArea {

using namespace KalmoraServerAreaHelpers;
using TCall = TKalmoraServer::TCall;

const QString Lookup = QStringLiteral("SERVICE_LOOKUP");
constexpr int SubmissionRight = 20600;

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
    {"NPI", "PR.LICENSE", ""},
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
// registry, by date. The rows carry the office's registry password, so only
// a user who may submit sees them.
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
        select << QString::fromLatin1(c.Select);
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
    });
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
