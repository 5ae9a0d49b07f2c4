// The rows of the 837P claim files: one per service line of the batch's
// invoices, an invoice's rows together, every claim value repeated on each
// of its rows. The client lays them out as segments; the values come from
// the invoice, its client, the incident's policy and diagnoses, the line's
// provider and fee, the billed payor with its clearing house, the offices
// and the X-codes of setting 8.
#include "Accounts/KalmoraServer.Ledger.h"
#include "Billing/KalmoraServer.Invoices.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"

#include "KalmoraGlobals.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace KalmoraServerClaimsArea {

using TCall = TKalmoraServer::TCall;
using TRow = QHash<QString, QVariant>;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::CatalogueRows;
const QString Invoice = QLatin1String(KalmoraServiceNames::Invoice);

// The claims of a call: the invoice numbers of its queue, or without a queue
// the batch's invoices of the claim style.
QList<int> ClaimNumbers(QSqlDatabase &db, const TCall &call, int AStyle)
{
    const int queue = call.Param(QStringLiteral("InvoiceQueueID")).toInt();
    QSqlQuery q = queue > 0
                      ? SQLExec(db, QStringLiteral("SELECT ITEM_ID FROM ID_QUEUES WHERE QUEUE_ID = ? ORDER BY rowid"), {queue})
                      : SQLExec(db,
                                QStringLiteral("SELECT INVOICE_NO FROM INVOICE WHERE BATCH_ID = ? AND INVOICESTYLE_ID = ? "
                                               "AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY INVOICE_NO"),
                                {call.Param(QStringLiteral("BatchID")).toInt(), AStyle});
    QList<int> items;
    while (q.next())
        items << q.value(0).toInt();
    return items;
}

// The service's modifiers.
QString LineModifiers()
{
    QStringList columns;
    for (int i = 1; i <= 4; ++i)
        columns << QStringLiteral("T.MODIFIER%1 AS MODIFIER_%1").arg(i);
    return columns.join(QStringLiteral(", "));
}

// The claim's parts beside the invoice: its policy with the policy holder
// (the member is named by the policy's numbers only: our own record number
// would name nobody to the payer, and the claim is held back instead),
// the rendering provider, the billing office with its NPI and tax number (a
// social security number when the office's "SSN" box is ticked), the fee,
// office, payor and discharge X-codes of setting 8, the payor's clearing
// house, the pay-to address (the payor's own where it names one, else the
// practice's) and the client's SSN for a payor that asks for it.
QList<TRow> ClaimLines(QSqlDatabase &db, const QList<int> &ANumbers, const QString &AMoreColumns = QString())
{
    const QString region = QStringLiteral("(SELECT R.CODE FROM REGIONS R WHERE R.ID = %1)");
    // The provider the line is billed under: the incident's managing
    // provider for a payor that bills every service under her, else the
    // treating provider.
    const QString billed = QStringLiteral("(CASE WHEN PY.BILLED_UNDER_MANAGINGPROVIDER = 'Y' AND VI.PRIMARY_PROVIDERID > 0 THEN "
                                          "VI.PRIMARY_PROVIDERID ELSE T.PROVIDER_ID END)");
    // A line the claim carries: a quality-measure (MIPS) code only for a
    // payor that takes them. The total is of the lines carried, as a claim's
    // total must be.
    const auto claimed = [](const QString &ALine) {
        return QStringLiteral("(COALESCE(PY.EXCLUDE_MIPS_IN_CLAIMS, 'N') <> 'Y' OR NOT EXISTS (SELECT 1 FROM SERVICE_TRANSACTION "
                              "MT JOIN FEE MF ON MF.ID = MT.FEE_ID WHERE MT.ID = %1.TRANSACTION_ID AND MF.IS_PQRS = 'Y'))")
            .arg(ALine);
    };
    // What the client paid of the claim's services.
    const QString clientPaid =
        QStringLiteral("(SELECT %1 FROM TRANSACTION_FEE CPF JOIN SERVICE_TRANSACTION CPT ON CPT.ID = CPF.TRANSACTION_ID WHERE "
                       "CPF.PARTY_ID = V.CLIENT_ID AND %2 AND CPF.TRANSACTION_ID IN (SELECT CPL.TRANSACTION_ID FROM "
                       "INVOICE_LINE CPL WHERE CPL.INVOICE_ID = V.ID))")
            .arg(KalmoraPaymentLedger::ExactSumSql(
                     KalmoraPaymentLedger::LineAppliedSql(KalmoraPaymentLedger::TApplied::Payments, QStringLiteral("CPF"))),
                 KalmoraPaymentLedger::LiveChargeLineCondition(QStringLiteral("CPF"), QStringLiteral("CPT")));
    const QString sql = QStringLiteral(
        "SELECT V.INVOICE_NO AS INVOICE_NUMBER, V.INVOICE_DATE, V.CREATE_STAMP AS INVOICE_STAMP, V.BATCH_ID, "
        "V.AMOUNT AS INVOICE_AMOUNT, V.PARTY_ID, V.INCIDENT_ID, V.BILLINGLOCATION_ID AS BILLINGOFFICE_ID, "
        "COALESCE(V.SERVICELOCATION_ID, V.BILLINGLOCATION_ID) AS SERVICEOFFICE_ID, "
        "(SELECT %9 FROM INVOICE_LINE X WHERE X.INVOICE_ID = V.ID AND %13) AS TOTAL_CHARGE, "
        "C.FIRST_NAME AS CLIENT_FIRSTNAME, C.LAST_NAME AS CLIENT_LASTNAME, C.STREET AS CLIENT_STREET, "
        "C.CITY AS CLIENT_CITY, %1 AS CLIENT_REGIONCODE, "
        "C.POSTAL_CODE AS CLIENT_POSTALCODE, C.BIRTH_DATE AS CLIENT_BIRTHDAY, C.GENDER AS CLIENT_GENDER, "
        "COALESCE(NULLIF(C.FILE_NUMBER, ''), C.ID) AS CLIENT_FILENUMBER, "
        "COALESCE(NULLIF(IP.ID_NUMBER, ''), NULLIF(IP.POLICY_NUMBER, '')) AS INSURED_IDNUMBER, "
        "IP.POLICY_NUMBER, IP.GROUP_NUMBER AS PAYOR_GROUPNUMBER, IP.CLAIM_NUMBER AS PAYOR_CLAIMNUMBER, "
        "IP.REFERRAL_NUMBER, IP.MEDICARE_TRACKING_NUMBER, IP.POLICYHOLDER_RELATIONSHIP, "
        "IP.POLICYHOLDER_GENDER, IP.POLICYHOLDER_BIRTHDATE, H.FIRST_NAME AS HOLDER_FIRSTNAME, "
        "H.LAST_NAME AS HOLDER_LASTNAME, H.STREET AS HOLDER_STREET, H.CITY AS HOLDER_CITY, "
        "%2 AS HOLDER_REGIONCODE, H.POSTAL_CODE AS HOLDER_POSTALCODE, H.BIRTH_DATE AS HOLDER_BIRTHDAY, "
        "H.GENDER AS HOLDER_GENDER, "
        "COALESCE(NULLIF(P.COMPANY_NAME, ''), P.DISPLAY_NAME) AS PAYOR_NAME, P.STREET AS PAYOR_STREET, "
        "P.CITY AS PAYOR_CITY, %3 AS PAYOR_REGIONCODE, "
        "P.POSTAL_CODE AS PAYOR_POSTALCODE, COALESCE(NULLIF(YX.EXTERNAL_CODE, ''), P.ID) AS PAYOR_IDENTIFIER, "
        "YX.SUBMITTER_ID AS PAYOR_SUBMITTERID, YX.RECEIVER_ID AS PAYOR_RECEIVERID, "
        "YX.EXTERNAL_TAG_1 AS OTHERINSURED_INSTYPECODE, "
        "O.COMPANY_NAME AS BILLINGPROVIDER_LASTNAME, "
        "O.CODE AS OFFICE_CODE, O.STREET AS BILLINGOFFICE_STREET, O.CITY AS BILLINGOFFICE_CITY, "
        "O.REGION AS BILLINGOFFICE_REGIONCODE, O.POSTAL_CODE AS BILLINGOFFICE_POSTALCODE, "
        "O.WORK_PHONE AS BILLINGOFFICE_PHONE, LX.EXTERNAL_CODE AS PLACE_CODE, OD.PAYOR_NO AS BILLINGOFFICE_NPI, "
        "OD.BUSINESS_NUMBER AS BILLINGLOCATION_TAXID, CASE WHEN OD.SSN = 'Y' THEN 'SY' ELSE 'EI' END AS SSN_EIN, "
        "CH.ID AS CLEARINGHOUSE_ID, CH.DESCRIPTION AS CLEARINGHOUSE_DESCRIPTION, CH.SECURITY_INFO, CH.SENDER_CODE AS "
        "HOUSE_SENDERCODE, CH.SENDER_QUALIFIER AS HOUSE_SENDERQUALIFIER, CH.SENDER_DUNS AS HOUSE_SENDERDUNS, "
        "CH.RECEIVER_CODE AS HOUSE_RECEIVERCODE, CH.RECEIVER_QUALIFIER AS HOUSE_RECEIVERQUALIFIER, "
        "CH.RECEIVER_DUNS AS HOUSE_RECEIVERDUNS, CH.RUNNING_MODE AS HOUSE_RUNNINGMODE, "
        "CASE WHEN %10 THEN COALESCE(NULLIF(TRIM(PY.EDI_LOOP2010AB_NAME), ''), S.COMPANY_NAME) ELSE S.COMPANY_NAME END "
        "AS PAYTO_COMPANY, CASE WHEN %10 THEN PY.EDI_LOOP2010AB_STREET ELSE S.STREET END AS PAYTO_STREET, "
        "CASE WHEN %10 THEN PY.EDI_LOOP2010AB_CITY ELSE S.CITY END AS PAYTO_CITY, "
        "CASE WHEN %10 THEN %11 ELSE %4 END AS PAYTO_REGIONCODE, "
        "CASE WHEN %10 THEN PY.EDI_LOOP2010AB_ZIP ELSE S.POSTAL_CODE END AS PAYTO_POSTALCODE, "
        "S.EDI_EXCLUDE_NAME, S.EDI837_DISABLE_LOOP2420C, PY.EXCLUDE_LOOP2310C, PY.HCFA_INCLUDE_BOX32, PY.SEND_RENDERINGPROVIDER, PY.NOT_INCLUDE_SUBSEQUENT_PAYOR, "
        "PY.DIAGNOSTIC_CODING_SYSTEM, PY.EDI837_SUPERVISINGPROVIDER, PY.NOT_SHOW_SERVICEOFFICE_NPI, PY.EDI_LOOP2010AA, "
        "PY.SEND_BOTH_DN_DK, PY.INCLUDE_SERVICEDATE_RANGE, PY.EDI837_CLIENTPAIDAMT_ONLOOP2300 AS CLIENTPAIDAMT_ONLOOP2300, "
        "CASE WHEN PY.EDI837_CLIENTPAIDAMT_ONLOOP2300 = 'Y' THEN %15 END AS PATIENT_PAID_AMOUNT, "
        "SO.COMPANY_NAME AS SO_NAME, SO.STREET AS SO_STREET, SO.CITY AS SO_CITY, SO.REGION AS SO_REGIONCODE, "
        "SO.POSTAL_CODE AS SO_POSTALCODE, SOD.PAYOR_NO AS SO_NPI, "
        "BPN.GROUP_NUMBER AS OFFICE_PAYORNUMBER, BPN.NPI AS OFFICE_OVERRIDENPI, BPN.EDI_2010AA AS OFFICE_OVERRIDENPI_2010AA, "
        "SPN.GROUP_NUMBER AS SO_PAYORNUMBER, SPN.NPI AS SO_OVERRIDENPI, SPN.USE_PAYORNUMBER_EDI_2301C AS SO_PAYORNUMBER_2310C, "
        "VI.PRIMARY_PROVIDERID AS MANAGINGPROVIDER_ID, %12 AS BILLEDPROVIDER_ID, MP.FIRST_NAME AS MANAGINGPROVIDER_FIRSTNAME, "
        "MP.LAST_NAME AS MANAGINGPROVIDER_LASTNAME, TRIM(COALESCE(MP.FIRST_NAME, '') || ' ' || COALESCE(MP.LAST_NAME, '')) AS "
        "MANAGINGPROVIDER_NAME, %14 AS MANAGINGPROVIDER_NPI, "
        "RD.ID AS PHYSICIAN_ID, TRIM(COALESCE(RD.FIRST_NAME, '') || ' ' || COALESCE(RD.LAST_NAME, '')) AS PHYSICIAN_NAME, "
        "RD.FIRST_NAME AS PHYSICIAN_FIRSTNAME, RD.LAST_NAME AS PHYSICIAN_LASTNAME, "
        "COALESCE(NULLIF(TRIM(RDR.LICENSE), ''), NULLIF(TRIM(RD.LICENSE), '')) AS PHYSICIAN_NPI, "
        "CASE WHEN PY.EDI_SSN_2010CA = 'Y' THEN (SELECT NULLIF(REPLACE(TRIM(CL.SSN), '-', ''), '') FROM CLIENT CL WHERE CL.ID = "
        "V.CLIENT_ID) END AS CLIENT_SSN, "
        "(SELECT DX.EXTERNAL_CODE FROM INCIDENT I JOIN DISCHARGESTATUS_XCODE DX ON DX.DISCHARGESTATUS_ID = "
        "I.DISCHARGE_CATEGORYID AND DX.INVOICESETTING_ID = 8 WHERE I.ID = V.INCIDENT_ID) AS DISCHARGESTATUS_CODE, "
        "L.ID AS SERVICE_ID, L.TRANSACTION_ID, L.SERVICE_DATE, "
        "L.DESCRIPTION AS FEE_DESCRIPTION, L.AMOUNT AS SERVICE_CHARGE, T.UNITS, T.SERVICELOCATION_ID AS LINE_OFFICEID, "
        "%17 AS FEE_CODE, TL.COMPANY_NAME AS TL_NAME, TL.STREET AS TL_STREET, "
        "TL.CITY AS TL_CITY, TL.REGION AS TL_REGIONCODE, TL.POSTAL_CODE AS TL_POSTALCODE, "
        "%5, PC.FIRST_NAME AS PROVIDER_FIRSTNAME, PC.LAST_NAME AS PROVIDER_LASTNAME, "
        "%8 AS PROVIDER_NPI, PR.TAXONOMY_CODE AS PROVIDER_TAXONOMYCODE%7 "
        "FROM INVOICE V JOIN INVOICE_LINE L ON L.INVOICE_ID = V.ID LEFT JOIN CONTACT C ON C.ID = V.CLIENT_ID "
        "LEFT JOIN CONTACT P ON P.ID = V.PARTY_ID LEFT JOIN PAYOR PY ON PY.ID = V.PARTY_ID "
        "LEFT JOIN INCIDENT VI ON VI.ID = V.INCIDENT_ID LEFT JOIN CONTACT MP ON MP.ID = VI.PRIMARY_PROVIDERID "
        "LEFT JOIN CONTACT RD ON RD.ID = VI.INCIDENT_DOCTORID LEFT JOIN DOCTOR RDR ON RDR.ID = RD.ID "
        "LEFT JOIN LOCATIONS SO ON SO.ID = COALESCE(V.SERVICELOCATION_ID, V.BILLINGLOCATION_ID) "
        "LEFT JOIN LOCATION SOD ON SOD.ID = SO.ID "
        "LEFT JOIN LOCATIONS O ON O.ID = V.BILLINGLOCATION_ID LEFT JOIN LOCATION OD ON OD.ID = V.BILLINGLOCATION_ID "
        "LEFT JOIN PAYOR_GROUPNUMBER BPN ON BPN.PAYOR_ID = V.PARTY_ID AND BPN.LOCATION_ID = V.BILLINGLOCATION_ID "
        "LEFT JOIN PAYOR_GROUPNUMBER SPN ON SPN.PAYOR_ID = V.PARTY_ID AND SPN.LOCATION_ID = "
        "COALESCE(V.SERVICELOCATION_ID, V.BILLINGLOCATION_ID) "
        "LEFT JOIN INCIDENT_POLICYCLAIM IP ON IP.INCIDENT_ID = V.INCIDENT_ID AND IP.PAYOR_ID = V.PARTY_ID "
        "LEFT JOIN CONTACT H ON H.ID = IP.POLICYHOLDER_CONTACTID "
        "LEFT JOIN PAYOR_XCODE YX ON YX.PAYOR_ID = V.PARTY_ID AND YX.INVOICESETTING_ID = 8 "
        "LEFT JOIN LOCATION_XCODE LX ON LX.LOCATION_ID = COALESCE(V.SERVICELOCATION_ID, V.BILLINGLOCATION_ID) AND "
        "LX.INVOICESETTING_ID = 8 "
        "LEFT JOIN CLEARING_HOUSE CH ON CH.ID = PY.CLEARINGHOUSE_ID AND COALESCE(CH.DELETED, 'N') <> 'Y' "
        "LEFT JOIN INVOICE_SETTING S ON S.ID = 8 "
        "LEFT JOIN SERVICE_TRANSACTION T ON T.ID = L.TRANSACTION_ID LEFT JOIN FEE F ON F.ID = T.FEE_ID "
        "LEFT JOIN FEE_XCODE FX ON FX.FEE_ID = F.ID AND FX.INVOICESETTING_ID = 8 "
        "LEFT JOIN LOCATIONS TL ON TL.ID = T.SERVICELOCATION_ID LEFT JOIN CONTACT PC ON PC.ID = %12 LEFT JOIN PROVIDER PR ON PR.ID = %12 "
        "WHERE V.INVOICE_NO IN (%6) AND COALESCE(V.DELETED, 'N') <> 'Y' AND %16 ORDER BY V.INVOICE_NO, L.SERVICE_DATE, L.ID")
                            .arg(region.arg(QStringLiteral("C.REGION_ID")), region.arg(QStringLiteral("H.REGION_ID")),
                                 region.arg(QStringLiteral("P.REGION_ID")), region.arg(QStringLiteral("S.REGION_ID")),
                                 LineModifiers(), KalmoraInvoiceNumberList(ANumbers),
                                 AMoreColumns.isEmpty() ? QString() : QStringLiteral(", ") + AMoreColumns,
                                 // The NPI the eligibility request names the provider by, too.
                                 KalmoraServerAreaHelpers::ProviderNpiSql(billed),
                                 KalmoraPaymentLedger::ExactSumSql(QStringLiteral("X.AMOUNT")),
                                 // A payor that names a pay-to address of its own gets it whole.
                                 QStringLiteral("COALESCE(TRIM(PY.EDI_LOOP2010AB_STREET), '') <> ''"),
                                 region.arg(QStringLiteral("PY.EDI_LOOP2010AB_REGIONID")), billed, claimed(QStringLiteral("X")),
                                 KalmoraServerAreaHelpers::ProviderNpiSql(QStringLiteral("VI.PRIMARY_PROVIDERID")), clientPaid,
                                 claimed(QStringLiteral("L")),
                                 // The code the payor's rate shows for the fee, else the
                                 // fee's claim-file code, else its own: every claim output
                                 // reads it from here.
                                 KalmoraServerAreaHelpers::PayorFeeCodeSql(
                                     QStringLiteral("V"), QStringLiteral("T.FEE_ID"), QStringLiteral("V.CLIENT_ID"),
                                     QStringLiteral("COALESCE(NULLIF(FX.EXTERNAL_CODE, ''), F.CODE)")));
    QList<TRow> rows = KalmoraInvoiceRows(db, sql);
    KalmoraInvoiceRowsTyped(rows, {"INVOICE_DATE", "SERVICE_DATE", "CLIENT_BIRTHDAY", "HOLDER_BIRTHDAY", "POLICYHOLDER_BIRTHDATE"},
                            {"INVOICE_AMOUNT", "TOTAL_CHARGE", "SERVICE_CHARGE", "PATIENT_PAID_AMOUNT"});
    return rows;
}

// The incident's diagnosis codes in their order (at most twelve, as a claim
// takes them), each by its setting-8 code where one is kept, with the 7th
// letter its diagnosis row names: a code shorter than six characters is
// filled with "X" up to the letter's place.
QStringList DiagnosisCodes(QSqlDatabase &db, int AIncident)
{
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT COALESCE(NULLIF(X.EXTERNAL_CODE, ''), D.CODE), COALESCE(DR.LETTER_7TH, '') "
                                         "FROM INCIDENT_DIAGNOSIS R JOIN DIAGNOSIS D ON D.ID = R.DIAGNOSIS_ID LEFT JOIN "
                                         "DIAGNOSIS_XCODE X ON X.DIAGNOSIS_ID = D.ID AND X.INVOICESETTING_ID = 8 LEFT JOIN "
                                         "DIAGNOSIS_RECURRENCE DR ON DR.ID = R.DIAGNOSISRECURRENCE_ID WHERE R.INCIDENT_ID = "
                                         "? AND COALESCE(R.DELETED, 'N') <> 'Y' ORDER BY COALESCE(R.ORDINAL, R.ID), R.ID"),
                          {AIncident});
    QStringList codes;
    // The delimiters are the file's own; a code never carries them.
    const QRegularExpression delimiters(QStringLiteral("[*:^~.]"));
    while (q.next() && codes.size() < 12) {
        QString code = q.value(0).toString().remove(delimiters).trimmed();
        const QString letter = q.value(1).toString().remove(delimiters).trimmed().toUpper();
        if (code.isEmpty())
            continue;
        if (letter.size() == 1 && code.size() < 7)
            code = code.leftJustified(6, QLatin1Char('X')) + letter;
        codes << code;
    }
    return codes;
}

// The diagnosis codes of the rows' incidents.
QHash<int, QStringList> IncidentDiagnoses(QSqlDatabase &db, const QList<TRow> &ARows)
{
    QHash<int, QStringList> codes;
    for (const TRow &row : ARows) {
        const int incident = row.value(QStringLiteral("INCIDENT_ID")).toInt();
        if (incident > 0 && !codes.contains(incident))
            codes.insert(incident, DiagnosisCodes(db, incident));
    }
    return codes;
}

// The payor takes diagnoses coded in ICD-9 (its coding system "09"); any
// other choice is ICD-10, the default.
bool IcdNine(const TRow &ARow)
{
    return ARow.value(QStringLiteral("DIAGNOSTIC_CODING_SYSTEM")).toString().trimmed() == QLatin1String("09");
}

// The diagnoses as the ready-made composites of the HI segment, the first as
// the principal diagnosis, qualified as ICD-10 or ICD-9 codes (the older file
// knows ICD-9 qualifiers only).
QString HealthCareCodes(const QStringList &ACodes, bool AIcd10)
{
    QStringList composites;
    for (const QString &code : ACodes) {
        const bool principal = composites.isEmpty();
        composites << (AIcd10 ? (principal ? QStringLiteral("ABK:") : QStringLiteral("ABF:"))
                              : (principal ? QStringLiteral("BK:") : QStringLiteral("BF:"))) +
                          code;
    }
    return composites.join(QLatin1Char('*'));
}

// The policy holder's relationship as the claim's individual relationship
// code: the client is the insured when no other holder is named.
QString RelationCode(const TRow &ARow)
{
    if (ARow.value(QStringLiteral("HOLDER_LASTNAME")).toString().isEmpty())
        return QStringLiteral("18");
    static const QHash<QString, QString> codes = {{QStringLiteral("S"), QStringLiteral("01")},
                                                  {QStringLiteral("P"), QStringLiteral("19")},
                                                  {QStringLiteral("D"), QStringLiteral("53")},
                                                  {QStringLiteral("X"), QStringLiteral("G8")}};
    return codes.value(ARow.value(QStringLiteral("POLICYHOLDER_RELATIONSHIP")).toString(), QStringLiteral("18"));
}

// A value of the row, or the fallback when it is empty.
QVariant Or(const TRow &ARow, const char *AField, const QVariant &AFallback)
{
    const QVariant v = ARow.value(QLatin1String(AField));
    return v.isNull() || v.toString().isEmpty() ? AFallback : v;
}

// The envelope from the payor's clearing house (the office's code where the
// practice keeps none), the submitter and receiver from the payor's codes,
// and the file's control numbers.
void EnvelopeValues(TRow &ARow, qint64 AControl)
{
    const QString office = ARow.value(QStringLiteral("OFFICE_CODE")).toString();
    const QVariant sender = Or(ARow, "HOUSE_SENDERCODE", office);
    const QVariant receiver = Or(ARow, "HOUSE_RECEIVERCODE", QStringLiteral("CLAIMS"));
    ARow[QStringLiteral("SECURITY_INFO_QUALIFIER")] = QStringLiteral("00");
    ARow[QStringLiteral("SENDER_CODE")] = sender;
    ARow[QStringLiteral("SENDER_QUALIFIER")] = Or(ARow, "HOUSE_SENDERQUALIFIER", QStringLiteral("ZZ"));
    ARow[QStringLiteral("SENDER_DUNS")] = Or(ARow, "HOUSE_SENDERDUNS", sender);
    ARow[QStringLiteral("RECEIVER_CODE")] = receiver;
    ARow[QStringLiteral("RECEIVER_QUALIFIER")] = Or(ARow, "HOUSE_RECEIVERQUALIFIER", QStringLiteral("ZZ"));
    ARow[QStringLiteral("RECEIVER_DUNS")] = Or(ARow, "HOUSE_RECEIVERDUNS", receiver);
    ARow[QStringLiteral("RUNNING_MODE")] = Or(ARow, "HOUSE_RUNNINGMODE", QStringLiteral("T"));
    ARow[QStringLiteral("SUBMITTER_ID")] = Or(ARow, "PAYOR_SUBMITTERID", sender);
    ARow[QStringLiteral("RECEIVER_ID")] = Or(ARow, "PAYOR_RECEIVERID", receiver);
    ARow[QStringLiteral("INTERCHANGE_CONTROLNUMBER")] = AControl;
    ARow[QStringLiteral("GROUP_CONTROLNUMBER")] = AControl;
}

// The insured: the client, or the policy's holder.
void InsuredValues(TRow &ARow)
{
    const QString relation = RelationCode(ARow);
    ARow[QStringLiteral("INSURED_RELATIONCODE")] = relation;
    const bool self = relation == QLatin1String("18");
    for (const char *part : {"FIRSTNAME", "LASTNAME", "STREET", "CITY", "REGIONCODE", "POSTALCODE", "BIRTHDAY", "GENDER"})
        ARow[QStringLiteral("INSURED_") + QLatin1String(part)] =
            ARow.value((self ? QStringLiteral("CLIENT_") : QStringLiteral("HOLDER_")) + QLatin1String(part));
    if (!self) {
        ARow[QStringLiteral("INSURED_BIRTHDAY")] = Or(ARow, "POLICYHOLDER_BIRTHDATE", ARow.value(QStringLiteral("HOLDER_BIRTHDAY")));
        ARow[QStringLiteral("INSURED_GENDER")] = Or(ARow, "POLICYHOLDER_GENDER", ARow.value(QStringLiteral("HOLDER_GENDER")));
    }
}

// The pay-to address (its name left out on request), the
// rendering provider of the line and the line's own office where it differs.
void ProviderValues(TRow &ARow)
{
    if (!ARow.value(QStringLiteral("PAYTO_STREET")).toString().isEmpty()) {
        ARow[QStringLiteral("PAYTO_ENTITYTYPE")] = QStringLiteral("2");
        if (ARow.value(QStringLiteral("EDI_EXCLUDE_NAME")).toString() != QLatin1String("Y"))
            ARow[QStringLiteral("PAYTO_NAME")] = ARow.value(QStringLiteral("PAYTO_COMPANY"));
    } else {
        ARow.remove(QStringLiteral("PAYTO_STREET"));
    }
    const QString first = ARow.value(QStringLiteral("PROVIDER_FIRSTNAME")).toString();
    const QString last = ARow.value(QStringLiteral("PROVIDER_LASTNAME")).toString();
    ARow[QStringLiteral("RENDERINGPROVIDER_FIRSTNAME")] = first;
    ARow[QStringLiteral("RENDERINGPROVIDER_LASTNAME")] = last;
    ARow[QStringLiteral("RENDERINGPROVIDER_NAME")] = (first + QLatin1Char(' ') + last).trimmed();
    ARow[QStringLiteral("RENDERINGPROVIDER_PHONE")] = ARow.value(QStringLiteral("BILLINGOFFICE_PHONE"));
    ARow[QStringLiteral("RENDERINGPROVIDER_NPI")] = ARow.value(QStringLiteral("PROVIDER_NPI"));
    ARow[QStringLiteral("RENDERINGPROVIDER_TAXONOMYCODE")] = ARow.value(QStringLiteral("PROVIDER_TAXONOMYCODE"));
    // The rendering provider is named unless she is the billing provider
    // (the same NPI) and the payor does not want her sent then.
    const QString npi = ARow.value(QStringLiteral("PROVIDER_NPI")).toString();
    ARow[QStringLiteral("SHOW_LOOP2310B")] =
        BoolToYN(!npi.isEmpty() && (ARow.value(QStringLiteral("SEND_RENDERINGPROVIDER")).toString() != QLatin1String("N") ||
                                    npi != ARow.value(QStringLiteral("BILLINGOFFICE_NPI")).toString()));
    const int lineOffice = ARow.value(QStringLiteral("LINE_OFFICEID")).toInt();
    if (lineOffice > 0 && lineOffice != ARow.value(QStringLiteral("SERVICEOFFICE_ID")).toInt() &&
        ARow.value(QStringLiteral("EDI837_DISABLE_LOOP2420C")).toString() != QLatin1String("Y")) {
        ARow[QStringLiteral("TREATMENTLOCATION_ID")] = lineOffice;
        ARow[QStringLiteral("TREATMENTLOCATION_ENTITYTYPE")] = QStringLiteral("2");
        for (const char *part : {"NAME", "STREET", "CITY", "REGIONCODE", "POSTALCODE"})
            ARow[QStringLiteral("TREATMENTLOCATION_") + QLatin1String(part)] = ARow.value(QStringLiteral("TL_") + QLatin1String(part));
    }
}

// The service facility of loop 2310C (written where it is not the billing
// office): the service office with its address and NPI, the NPI left out
// where it is the billing office's own and the payor wants it so. The
// submitter carries the same name.
void FacilityValues(TRow &ARow)
{
    ARow[QStringLiteral("SERVICEOFFICE_ENTITYTYPE")] = 2;
    ARow[QStringLiteral("SERVICEOFFICE_NAME")] = Or(ARow, "SO_NAME", ARow.value(QStringLiteral("BILLINGPROVIDER_LASTNAME")));
    for (const char *part : {"STREET", "CITY", "REGIONCODE", "POSTALCODE"})
        ARow[QStringLiteral("SERVICEOFFICE_") + QLatin1String(part)] = ARow.value(QStringLiteral("SO_") + QLatin1String(part));
    const QString npi = ARow.value(QStringLiteral("SO_NPI")).toString().trimmed();
    const bool sameAsBilling = npi == ARow.value(QStringLiteral("BILLINGOFFICE_NPI")).toString().trimmed();
    ARow[QStringLiteral("SERVICEOFFICE_NPI")] =
        sameAsBilling && ARow.value(QStringLiteral("NOT_SHOW_SERVICEOFFICE_NPI")).toString() == QLatin1String("Y") ? QString()
                                                                                                                      : npi;
    // The number this payor knows the service office by, where the payor's
    // numbers of that office ask for it in the facility loop.
    const QString payorNumber = ARow.value(QStringLiteral("SO_PAYORNUMBER")).toString().trimmed();
    if (ARow.value(QStringLiteral("SO_PAYORNUMBER_2310C")).toString() == QLatin1String("Y") && !payorNumber.isEmpty()) {
        ARow[QStringLiteral("SERVICEOFFICE_REFQUALIFIER")] = QStringLiteral("G2");
        ARow[QStringLiteral("SERVICEOFFICE_REFID")] = payorNumber;
    }
}

// The NPI an office is billed under to the claim's payor: the one the
// payor's numbers of the office name in its place, else the office's own.
QVariant OfficeNpi(const TRow &ARow, const char *AOverride, const char *AOwn)
{
    return Or(ARow, AOverride, ARow.value(QLatin1String(AOwn)));
}

// Loop 2010AA names the billing office unless the payor wants the service
// office (where it has an address; the facility loop then has nothing to
// add) or the billing provider: the incident's managing provider as a
// person, at the billing office, where there is one.
void BillingProviderValues(TRow &ARow)
{
    // The payor's numbers of the billing office may put its own NPI for the
    // office in loop 2010AA too.
    if (ARow.value(QStringLiteral("OFFICE_OVERRIDENPI_2010AA")).toString() == QLatin1String("Y"))
        ARow[QStringLiteral("BILLINGOFFICE_NPI")] = OfficeNpi(ARow, "OFFICE_OVERRIDENPI", "BILLINGOFFICE_NPI");
    const QString choice = ARow.value(QStringLiteral("EDI_LOOP2010AA")).toString().trimmed().toUpper();
    if (choice == QLatin1String("SL") && !ARow.value(QStringLiteral("SO_STREET")).toString().trimmed().isEmpty()) {
        ARow[QStringLiteral("BILLINGPROVIDER_LASTNAME")] = Or(ARow, "SO_NAME", ARow.value(QStringLiteral("BILLINGPROVIDER_LASTNAME")));
        for (const char *part : {"STREET", "CITY", "REGIONCODE", "POSTALCODE"})
            ARow[QStringLiteral("BILLINGOFFICE_") + QLatin1String(part)] = ARow.value(QStringLiteral("SO_") + QLatin1String(part));
        ARow[QStringLiteral("BILLINGOFFICE_NPI")] = Or(ARow, "SO_NPI", ARow.value(QStringLiteral("BILLINGOFFICE_NPI")));
        // The facility loop names a place other than loop 2010AA's: here none.
        ARow[QStringLiteral("EXCLUDE_LOOP2310C")] = QStringLiteral("Y");
    } else if (choice == QLatin1String("BP") && !ARow.value(QStringLiteral("MANAGINGPROVIDER_LASTNAME")).toString().isEmpty()) {
        ARow[QStringLiteral("BILLINGOFFICE_ENTITYTYPE")] = QStringLiteral("1");
        ARow[QStringLiteral("BILLINGPROVIDER_LASTNAME")] = ARow.value(QStringLiteral("MANAGINGPROVIDER_LASTNAME"));
        ARow[QStringLiteral("BILLINGPROVIDER_FIRSTNAME")] = ARow.value(QStringLiteral("MANAGINGPROVIDER_FIRSTNAME"));
        ARow[QStringLiteral("BILLINGOFFICE_NPI")] = Or(ARow, "MANAGINGPROVIDER_NPI", ARow.value(QStringLiteral("BILLINGOFFICE_NPI")));
    }
}

// The providers beside the rendering one: the incident's managing provider
// as supervising provider for a payor that asks for her (she supervises
// another's services, never her own); the incident's physician as the
// referring provider, and on every line as the ordering provider too for a
// payor that wants both.
void OtherProviderValues(TRow &ARow)
{
    const int managing = ARow.value(QStringLiteral("MANAGINGPROVIDER_ID")).toInt();
    ARow[QStringLiteral("SHOW_SUPERVISINGPROVIDER")] =
        BoolToYN(ARow.value(QStringLiteral("EDI837_SUPERVISINGPROVIDER")).toString() == QLatin1String("Y") && managing > 0 &&
                 managing != ARow.value(QStringLiteral("BILLEDPROVIDER_ID")).toInt());
    for (const char *part : {"LASTNAME", "FIRSTNAME", "NPI"})
        ARow[QStringLiteral("SUPERVISINGPROVIDER_") + QLatin1String(part)] =
            ARow.value(QStringLiteral("MANAGINGPROVIDER_") + QLatin1String(part));
    ARow[QStringLiteral("SHOW_LOOP2420E")] = BoolToYN(ARow.value(QStringLiteral("SEND_BOTH_DN_DK")).toString() == QLatin1String("Y") &&
                                                      ARow.value(QStringLiteral("PHYSICIAN_ID")).toInt() > 0);
}

// Every value the layout reads: the records' own, and the claim's fixed
// codes where the practice keeps none.
void ClaimValues(TRow &ARow, const QHash<int, QStringList> &ACodes, qint64 AControl, bool A5010)
{
    const auto set = [&ARow](const char *AField, const QVariant &AValue) { ARow[QLatin1String(AField)] = AValue; };
    for (const auto &[field, value] : std::initializer_list<std::pair<const char *, const char *>>{
             {"BILLINGOFFICE_ENTITYTYPE", "2"}, {"PAYOR_SEQUENCECODE", "P"},
             {"INSURED_INSTYPECODE", "CI"}, {"CLAIMFREQUENCY_TYPECODE", "1"}, {"ACCEPT_ASSIGNMENT", "A"},
             {"INSURED_SIGNATURE", "Y"}, {"MEASUREMENT_CODE", "UN"}, {"DIAGNOSIS_POINTER", "1"}, {"INCLUDE_TIMEINOUT", "N"}})
        set(field, QString::fromLatin1(value));
    EnvelopeValues(ARow, AControl);
    InsuredValues(ARow);
    FacilityValues(ARow);
    BillingProviderValues(ARow);
    ProviderValues(ARow);
    OtherProviderValues(ARow);
    set("SERVICE_PLACE", Or(ARow, "PLACE_CODE", QStringLiteral("11")));
    set("UNITS_OR_VISITS", ARow.value(QStringLiteral("UNITS")).toDouble() > 0 ? ARow.value(QStringLiteral("UNITS")) : QVariant(1));
    set("HEALTHCARE_CODES",
        HealthCareCodes(ACodes.value(ARow.value(QStringLiteral("INCIDENT_ID")).toInt()), A5010 && !IcdNine(ARow)));
    // Each line's date as a range of one day for a payor that wants ranges.
    if (ARow.value(QStringLiteral("INCLUDE_SERVICEDATE_RANGE")).toString() == QLatin1String("Y"))
        set("LOOP2400_DTP02", QStringLiteral("RD8"));
    // What the remittance import matches payments against.
    set("LINE_CONTROLNUMBER", QStringLiteral("V%1P%2S%3")
                                  .arg(ARow.value(QStringLiteral("INVOICE_NUMBER")).toInt())
                                  .arg(ARow.value(QStringLiteral("PARTY_ID")).toInt())
                                  .arg(ARow.value(QStringLiteral("TRANSACTION_ID")).toInt()));
}

// The claim names the rendering provider of its first line (or none, the
// billing provider rendering, where she has no NPI). A line another provider
// rendered names its own in loop 2420A, so that no service is billed under a
// provider who did not render it; without an NPI of his own beside the
// claim's provider the claim check holds it back.
void LineProviderValues(QList<TRow> &ARows)
{
    QVariant invoice;
    int claimProvider = 0;
    bool claimNamed = false;
    for (TRow &row : ARows) {
        if (row.value(QStringLiteral("INVOICE_NUMBER")) != invoice) {
            invoice = row.value(QStringLiteral("INVOICE_NUMBER"));
            claimProvider = row.value(QStringLiteral("BILLEDPROVIDER_ID")).toInt();
            claimNamed = row.value(QStringLiteral("SHOW_LOOP2310B")).toString() == QLatin1String("Y");
        }
        const bool own = !row.value(QStringLiteral("PROVIDER_NPI")).toString().trimmed().isEmpty();
        row[QStringLiteral("SHOW_LOOP2420A")] =
            BoolToYN(row.value(QStringLiteral("BILLEDPROVIDER_ID")).toInt() != claimProvider && (own || claimNamed));
    }
}

// "I837P5010", "I837P4010" (InvoiceQueueID, BatchID): a queue of invoice
// numbers, or -1 and the batch. The client reads them once per file it
// writes, so every answer carries interchange and group control numbers of
// its own: a clearing house refuses an interchange number it has seen, and
// one counter for all workstations never hands one out twice.
template <bool A5010>
TSOAReply ClaimRows(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"InvoiceQueueID", "BatchID"});
    // A claim file goes out with the invoices it bills, as its upload does.
    if (!call.DefinitionsOnly())
        server.CheckWriteRight(call.Session, QStringLiteral("INVOICE"), 2);
    QList<TRow> rows;
    QHash<int, QStringList> codes;
    qint64 control = 0;
    server.Run([&](QSqlDatabase &db) {
        rows = ClaimLines(db, ClaimNumbers(db, call, A5010 ? 17 : 9));
        codes = IncidentDiagnoses(db, rows);
        if (!rows.isEmpty() && !call.DefinitionsOnly())
            control = KalmoraServerSecuritySequences::NextSequenceValue(db, QStringLiteral("SEQ_EDI837_INTERCHANGE"), 1);
    });
    for (TRow &row : rows)
        ClaimValues(row, codes, control, A5010);
    LineProviderValues(rows);
    return KalmoraInvoiceRowsAnswer(Invoice, A5010 ? QStringLiteral("I837P5010") : QStringLiteral("I837P4010"), rows);
}

// "EDI837P" (InvoiceQueueID, InvoiceStyleID, BatchID): the submission listing
// printed with the claim file.
TSOAReply SubmissionRows(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"InvoiceQueueID", "InvoiceStyleID", "BatchID"});
    QList<TRow> rows;
    server.Run([&](QSqlDatabase &db) {
        rows = ClaimLines(db, ClaimNumbers(db, call, call.Param(QStringLiteral("InvoiceStyleID")).toInt()));
    });
    for (TRow &row : rows) {
        row[QStringLiteral("CLIENT_NAME")] =
            (row.value(QStringLiteral("CLIENT_FIRSTNAME")).toString() + QLatin1Char(' ') +
             row.value(QStringLiteral("CLIENT_LASTNAME")).toString()).trimmed();
        row[QStringLiteral("CHARGED_AMOUNT")] = row.value(QStringLiteral("SERVICE_CHARGE"));
        row[QStringLiteral("BILLED_AMOUNT")] = row.value(QStringLiteral("SERVICE_CHARGE"));
    }
    return KalmoraInvoiceRowsAnswer(Invoice, QStringLiteral("EDI837P"), rows);
}

// ------------------------------------------------------------- claim forms

// What the CMS-1500 form's boxes need beside the claim file's values: the
// phones and the other policy of the incident.
QString FormColumns()
{
    const QString other = QStringLiteral("(SELECT %1 FROM INCIDENT_POLICYCLAIM OP LEFT JOIN CONTACT OH ON OH.ID = "
                                         "OP.POLICYHOLDER_CONTACTID WHERE OP.INCIDENT_ID = V.INCIDENT_ID AND OP.PAYOR_ID <> "
                                         "V.PARTY_ID ORDER BY OP.PAYOR_ID LIMIT 1)");
    const QString incident = QStringLiteral("(SELECT FI.%1 FROM INCIDENT FI WHERE FI.ID = V.INCIDENT_ID)");
    // The sum of a figure over the live charge lines of the line's service
    // that others than the billed payor pay.
    const auto others = [](KalmoraPaymentLedger::TApplied AKind, const char *AWho) {
        return QStringLiteral("(SELECT ") +
               KalmoraPaymentLedger::ExactSumSql(KalmoraPaymentLedger::LineAppliedSql(AKind, QStringLiteral("PF"))) +
               QStringLiteral(" FROM TRANSACTION_FEE PF WHERE PF.TRANSACTION_ID = L.TRANSACTION_ID AND PF.PARTY_ID <> V.PARTY_ID AND ") +
               QLatin1String(AWho) + QStringLiteral(" AND ") +
               KalmoraPaymentLedger::LiveChargeLineCondition(QStringLiteral("PF"), QStringLiteral("T")) + QLatin1Char(')');
    };
    return QStringList{
        QStringLiteral("V.ID AS INVOICEHEADER_ID"), QStringLiteral("C.HOME_PHONE AS CLIENT_PHONE"),
        QStringLiteral("H.HOME_PHONE AS HOLDER_PHONE"), QStringLiteral("PC.CREDENTIALS AS PROVIDER_CREDENTIALS"),
        other.arg(QStringLiteral("COALESCE(OH.LAST_NAME || ', ' || OH.FIRST_NAME, OH.DISPLAY_NAME)")) +
            QStringLiteral(" AS OTHERPOLICYHOLDER_NAME"),
        other.arg(QStringLiteral("COALESCE(NULLIF(OP.ID_NUMBER, ''), OP.POLICY_NUMBER)")) +
            QStringLiteral(" AS OTHERPOLICYHOLDER_POLICYNUMBER"),
        other.arg(QStringLiteral("OP.GROUP_NUMBER")) + QStringLiteral(" AS OTHERPOLICYHOLDER_GROUPNUMBER"),
        // The payor's choices of what boxes 26, 31, 33 and 33a/33b show.
        QStringLiteral("PY.HCFA_BOX26_SHOW, PY.HCFA_31_SHOW, PY.HCFA_33_SHOW, PY.HCFA_33AB_SHOW"),
        // The incident's dates and cause of injury for boxes 10, 14, 15 and
        // 19, and what the payor wants of them.
        incident.arg(QStringLiteral("CAUSE_OF_LOST")) + QStringLiteral(" AS INCIDENT_CAUSE"),
        incident.arg(QStringLiteral("INJURY_DATE")) + QStringLiteral(" AS INCIDENT_INJURYDATE"),
        incident.arg(QStringLiteral("ASSESSMENT_DATE")) + QStringLiteral(" AS INCIDENT_ASSESSMENTDATE"),
        incident.arg(QStringLiteral("LAST_XRAY_DATE")) + QStringLiteral(" AS INCIDENT_XRAYDATE"),
        incident.arg(QStringLiteral("LAST_DOCTOR_VISIT")) + QStringLiteral(" AS INCIDENT_LASTDOCTORVISIT"),
        QStringLiteral("(SELECT MIN(FT.SERVICE_DATE) FROM SERVICE_TRANSACTION FT WHERE FT.INCIDENT_ID = V.INCIDENT_ID AND %1) "
                       "AS INCIDENT_FIRSTSERVICE")
            .arg(KalmoraPaymentLedger::LiveServiceCondition(QStringLiteral("FT"))),
        QStringLiteral("PY.SEND_OTHER, PY.BOX14_INJURYDATE AS PAYOR_BOX14INJURYDATE, PY.BOX15_SHOW, PY.SHOW_LASTVISIT_DATE, "
                       "PY.PREFIX_TEXT AS PAYOR_PREFIXTEXT, PY.DATEFORMAT_IN_BOX19 AS PAYOR_DATEFORMAT"),
        QStringLiteral("PY.SHOW_CLIENT_SIGNATURE_DATE, PY.INCLUDE_DATE_SIGNED_IN_BOX31, PY.HCFA_NOT_SHOW_PAYORINFO, "
                       "PY.HCFA_NOT_INCLUDE_TAXONOMY_CODE AS PAYOR_NOTAXONOMY, PY.TEXT_NEXTTO_PAYORNAME"),
        // The incident's first payor: the rules' order, as the account views
        // take it; a claim to any other is a subsequent one.
        QStringLiteral("(SELECT R.PARTY_ID FROM INCIDENT_BILLINGRULE R JOIN CONTACT RC ON RC.ID = R.PARTY_ID WHERE "
                       "R.INCIDENT_ID = V.INCIDENT_ID AND R.PARTY_ID <> V.CLIENT_ID AND RC.CONTACT_TYPE <> 'PT' AND "
                       "COALESCE(R.DELETED, 'N') <> 'Y' GROUP BY R.PARTY_ID ORDER BY MIN(COALESCE(R.ORDINAL, R.ID)), "
                       "MIN(R.ID) LIMIT 1) AS FIRST_PAYORID"),
        // Box 29: what others than the payor billed paid on the line's
        // service (the client, other payors) and wrote off, and what the
        // payor wants of it.
        others(KalmoraPaymentLedger::TApplied::Payments, "PF.PARTY_ID = V.CLIENT_ID") + QStringLiteral(" AS CLIENT_PAID"),
        others(KalmoraPaymentLedger::TApplied::Payments, "PF.PARTY_ID <> V.CLIENT_ID") + QStringLiteral(" AS OTHERPAYORS_PAID"),
        others(KalmoraPaymentLedger::TApplied::WriteOffs, "1 = 1") + QStringLiteral(" AS OTHERS_ADJUSTED"),
        QStringLiteral("PY.FORCE_BOX29_TOBE_0"),
    }
        .join(QStringLiteral(", "));
}

// Box 1: the kind of plan, from the payor's insurance type code of setting 8.
QString PlanCategory(const QString &ATypeCode)
{
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("MA"), QStringLiteral("MEDICARE")}, {QStringLiteral("MB"), QStringLiteral("MEDICARE")},
        {QStringLiteral("MC"), QStringLiteral("MEDICAID")}, {QStringLiteral("CH"), QStringLiteral("CHAMPUS")},
        {QStringLiteral("VA"), QStringLiteral("CHAMPVA")},  {QStringLiteral("FI"), QStringLiteral("FECA")},
        {QStringLiteral("WC"), QStringLiteral("OTHER")}};
    return kinds.value(ATypeCode.trimmed().toUpper(), QStringLiteral("GROUP HEALTH PLAN"));
}

QString LastFirst(const TRow &ARow, const char *APrefix)
{
    const QString last = ARow.value(QLatin1String(APrefix) + QStringLiteral("LASTNAME")).toString().trimmed();
    const QString first = ARow.value(QLatin1String(APrefix) + QStringLiteral("FIRSTNAME")).toString().trimmed();
    return first.isEmpty() ? last : last + QStringLiteral(", ") + first;
}

// Box 15's qualifier and date as the payor chose: the initial treatment (the
// incident's first service), the assessment, the injury or the last X-ray;
// nothing where the incident has no such date.
std::pair<int, QVariant> OtherDate(const TRow &ARow)
{
    static const std::pair<const char *, std::pair<int, const char *>> choices[] = {
        {"I", {454, "INCIDENT_FIRSTSERVICE"}},
        {"A", {444, "INCIDENT_ASSESSMENTDATE"}},
        {"J", {439, "INCIDENT_INJURYDATE"}},
        {"X", {455, "INCIDENT_XRAYDATE"}},
    };
    const QString choice = ARow.value(QStringLiteral("BOX15_SHOW")).toString().trimmed().toUpper();
    for (const auto &[code, box] : choices) {
        const QVariant date = ARow.value(QLatin1String(box.second));
        if (choice == QLatin1String(code) && date.toDate().isValid())
            return {box.first, date};
    }
    return {0, QVariant()};
}

// The boxes of the form for one service line; ALine counts the invoice's
// lines from 0, six to a form. APrintImage: the rows are written as the
// print-image file ("eHCFA").
void FormValues(TRow &ARow, const QStringList &ACodes, int ALine, bool A2014, bool APrintImage)
{
    const auto value = [&ARow](const char *AField) { return ARow.value(QLatin1String(AField)); };
    const auto set = [&ARow](const char *AField, const QVariant &AValue) { ARow[QLatin1String(AField)] = AValue; };
    InsuredValues(ARow);
    const QString relation = value("INSURED_RELATIONCODE").toString();
    const bool self = relation == QLatin1String("18");
    set("PAYOR_CATEGORY", PlanCategory(value("OTHERINSURED_INSTYPECODE").toString()));
    const auto ticked = [&ARow](const char *AField) { return ARow.value(QLatin1String(AField)).toString() == QLatin1String("Y"); };
    // The payor's block at the top of the form, left out on request; a
    // payor billed after the incident's first one gets its text beside its name.
    set("NO_PAYORINFO", BoolToYN(ticked("HCFA_NOT_SHOW_PAYORINFO")));
    const int firstPayor = value("FIRST_PAYORID").toInt();
    const QString subsequent = value("TEXT_NEXTTO_PAYORNAME").toString().trimmed();
    if (firstPayor > 0 && firstPayor != value("PARTY_ID").toInt() && !subsequent.isEmpty())
        set("PAYOR_NAME", value("PAYOR_NAME").toString() + QLatin1Char(' ') + subsequent);
    set("POLICY_ID", value("INSURED_IDNUMBER"));
    set("CLIENT_NAME", LastFirst(ARow, "CLIENT_"));
    set("POLICYHOLDER_NAME", LastFirst(ARow, "INSURED_"));
    for (const char *part : {"BIRTHDAY", "GENDER", "STREET", "CITY", "REGIONCODE", "POSTALCODE"})
        ARow[QStringLiteral("POLICYHOLDER_") + QLatin1String(part)] = ARow.value(QStringLiteral("INSURED_") + QLatin1String(part));
    set("POLICYHOLDER_PHONE", self ? value("CLIENT_PHONE") : value("HOLDER_PHONE"));
    // Box 6 marks self "F", spouse "S", child "C" or other.
    set("POLICYHOLDER_RELATION", self ? QStringLiteral("F")
                                 : relation == QLatin1String("01") ? QStringLiteral("S")
                                 : relation == QLatin1String("19") ? QStringLiteral("C")
                                                                   : QStringLiteral("O"));
    // Boxes 9, 9a, 9d and 11d name the incident's other policy unless the
    // payor wants no other payor on its claims.
    if (value("NOT_INCLUDE_SUBSEQUENT_PAYOR").toString() == QLatin1String("Y"))
        for (const char *part : {"NAME", "POLICYNUMBER", "GROUPNUMBER"})
            ARow[QStringLiteral("OTHERPOLICYHOLDER_") + QLatin1String(part)] = QString();
    set("ANOTHERPAYOR_ONFILE", BoolToYN(!value("OTHERPOLICYHOLDER_NAME").toString().isEmpty()));
    set("PHYSICIAN", value("PHYSICIAN_NAME"));
    set("PHYSICIAN_DISPLAYNAME", value("PHYSICIAN_NAME"));
    set("PHYSICIAN_PREFIX", value("PHYSICIAN_NAME").toString().isEmpty() ? QString() : QStringLiteral("DN"));
    // Box 21's indicator: 9 for a payor that takes ICD-9, else 0 (ICD-10).
    set("DIAG_ICD", IcdNine(ARow) ? QStringLiteral("9") : QStringLiteral("0"));
    for (int i = 0; i < (A2014 ? 12 : 4); ++i)
        ARow[QStringLiteral("DIAG_CODE_%1").arg(i + 1)] = ACodes.value(i);
    // The line points at the principal diagnosis, as its claim file line does.
    set("DIAGNOSIS_POINTERS", ACodes.isEmpty() ? QVariant() : A2014 ? QVariant(QStringLiteral("A")) : QVariant(1));
    set("HCFA_SERVICECODEPLACE", Or(ARow, "PLACE_CODE", QStringLiteral("11")));
    set("HCFA_FEECODE", value("FEE_CODE"));
    for (int i = 1; i <= 4; ++i)
        ARow[QStringLiteral("HCFA_MODIFIER%1").arg(i)] = ARow.value(QStringLiteral("MODIFIER_%1").arg(i));
    set("UNITS_OR_VISITS", value("UNITS").toDouble() > 0 ? value("UNITS") : QVariant(1));
    set("INCLUDE_DESCRIPTION", true);
    set("INCLUDE_TIMEINOUT", QStringLiteral("N"));
    // Box 24I/24J carry the provider's taxonomy code unless the payor wants none.
    const bool taxonomy = !ticked("PAYOR_NOTAXONOMY");
    set("HCFA_NOT_INCLUDE_TAXONOMY_CODE", BoolToYN(!taxonomy));
    set("TAXONOMY_CODE", taxonomy ? value("PROVIDER_TAXONOMYCODE") : QVariant(QString()));
    if (taxonomy && !value("PROVIDER_TAXONOMYCODE").toString().isEmpty()) {
        set("ID_QUALIFIER_24I", QStringLiteral("ZZ"));
        set("PROVIDER_ID_NO_24J", value("PROVIDER_TAXONOMYCODE"));
    }
    const bool ssn = value("SSN_EIN").toString() == QLatin1String("SY");
    set("SSN", BoolToYN(ssn));
    set("EIN", BoolToYN(!ssn));
    set("ACCEPT_ASSIGNMENT", QStringLiteral("Y"));
    // Box 29 counts the client's payments and the adjustments unless the
    // payor leaves either out or wants $0; box 30 is what remains.
    const QString box29 = value("FORCE_BOX29_TOBE_0").toString().trimmed().toUpper();
    Currency paid;
    if (box29 != QLatin1String("Y")) {
        paid = VarToCurrency(value("OTHERPAYORS_PAID"));
        if (box29 != QLatin1String("X"))
            paid += VarToCurrency(value("CLIENT_PAID"));
        if (box29 != QLatin1String("Z"))
            paid += VarToCurrency(value("OTHERS_ADJUSTED"));
    }
    set("PAID_AMOUNT", QVariant::fromValue(paid));
    set("BALANCE_DUE", QVariant::fromValue(VarToCurrency(value("SERVICE_CHARGE")) - paid));
    set("HCFA_ENABLE_BOX30", BoolToYN(!A2014));
    const QString provider =
        (value("PROVIDER_FIRSTNAME").toString() + QLatin1Char(' ') + value("PROVIDER_LASTNAME").toString()).trimmed();
    const QString credentials = value("PROVIDER_CREDENTIALS").toString().trimmed();
    const QString treating = credentials.isEmpty() ? provider : provider + QStringLiteral(", ") + credentials;
    // The choices name the incident's managing provider (the billing office
    // where it has none), the clinic (the billing office) or the treating
    // provider; a payor without a choice keeps the form's own.
    const auto choice = [&value](const char *AField) { return value(AField).toString().trimmed().toUpper(); };
    const QVariant managing = Or(ARow, "MANAGINGPROVIDER_NAME", value("BILLINGPROVIDER_LASTNAME"));
    // Box 31: the signer, the words "SIGNATURE ON FILE" or nobody.
    const QString box31 = choice("HCFA_31_SHOW");
    set("PRIMARY_PROVIDER", box31 == QLatin1String("M")   ? managing
                            : box31 == QLatin1String("C") ? value("BILLINGPROVIDER_LASTNAME")
                            : box31 == QLatin1String("Z") ? QVariant(QStringLiteral("SIGNATURE ON FILE"))
                            : box31 == QLatin1String("X") ? QVariant(QString())
                                                          : QVariant(treating));
    // Box 26: the client's file number, the invoice number or both.
    const QString box26 = value("HCFA_BOX26_SHOW").toString().trimmed().toUpper();
    const QString invoiceNumber = value("INVOICE_NUMBER").toString();
    if (box26 == QLatin1String("IN"))
        set("CLIENT_FILENUMBER", invoiceNumber);
    else if (box26 == QLatin1String("FI"))
        set("CLIENT_FILENUMBER", value("CLIENT_FILENUMBER").toString() + QLatin1Char('-') + invoiceNumber);
    // Box 31's date: on the printed form always, in the print-image file
    // when the payor asks for it. Box 12's date only when the payor asks.
    set("INCLUDE_SIGNED_DATE", BoolToYN(!APrintImage || ticked("INCLUDE_DATE_SIGNED_IN_BOX31")));
    set("CLIENT_SIGNATURE_DATE", ticked("SHOW_CLIENT_SIGNATURE_DATE") ? value("INVOICE_DATE") : QVariant());
    // Box 10: the incident's cause of injury; "Other" for a payor that wants
    // it even where the incident names none.
    QString cause = value("INCIDENT_CAUSE").toString().trimmed().toUpper();
    if (cause.isEmpty() && ticked("SEND_OTHER"))
        cause = QStringLiteral("X");
    set("CAUSE_OF_INJURY", cause);
    // Box 14: the injury date; box 15 the other date the payor chose.
    set("INJURY_DATE", value("INCIDENT_INJURYDATE"));
    set("BOX14_INJURYDATE", BoolToYN(ticked("PAYOR_BOX14INJURYDATE")));
    const auto [qualifier, otherDate] = OtherDate(ARow);
    set("BOX15_OTHER_DATE_QUAL", qualifier);
    set("BOX15_OTHER_DATE", otherDate);
    // Box 19: the last doctor visit after the payor's prefix, in its format,
    // only for a payor that asks for it.
    const bool lastVisit = ticked("SHOW_LASTVISIT_DATE");
    set("LAST_DOCTOR_VISIT", lastVisit ? value("INCIDENT_LASTDOCTORVISIT") : QVariant());
    set("PREFIX_TEXT", lastVisit ? value("PAYOR_PREFIXTEXT") : QVariant());
    set("DATEFORMAT_IN_BOX19", lastVisit ? value("PAYOR_DATEFORMAT") : QVariant());
    set("PAYMENT_TO_CLIENT", QStringLiteral("N"));
    // Box 32, the service facility, as the claim file's facility loop: where
    // the service office is not the billing office, or always when the payor
    // asks; never when it asks for it never.
    const bool facility = value("EXCLUDE_LOOP2310C").toString() != QLatin1String("Y") &&
                          (value("SERVICEOFFICE_ID").toInt() != value("BILLINGOFFICE_ID").toInt() ||
                           value("HCFA_INCLUDE_BOX32").toString() == QLatin1String("Y"));
    for (const char *part : {"NAME", "STREET", "CITY", "REGIONCODE", "POSTALCODE"})
        ARow[QStringLiteral("SERVICEOFFICE_") + QLatin1String(part)] =
            facility ? ARow.value(QStringLiteral("SO_") + QLatin1String(part)) : QVariant(QString());
    // Boxes 32a and 33a take the NPI the payor's numbers of the office name
    // in place of the office's own; 32b and 33b the payor's number of it.
    set("SERVICEOFFICE_PAYORNO", facility ? OfficeNpi(ARow, "SO_OVERRIDENPI", "SO_NPI") : QVariant(QString()));
    set("SERVICEOFFICE_BILLINGNUMBER", facility ? value("SO_PAYORNUMBER") : QVariant(QString()));
    set("BILLINGOFFICE_BILLINGNUMBER", value("OFFICE_PAYORNUMBER"));
    // Box 33 names the billing office, the managing or the treating provider
    // at the office's address; 33a carries the NPI of the one its own choice
    // names (the office's where the managing provider has none).
    const QString box33 = choice("HCFA_33_SHOW"), box33a = choice("HCFA_33AB_SHOW");
    set("BILLINGOFFICE_NAME", box33 == QLatin1String("A")   ? managing
                              : box33 == QLatin1String("C") ? QVariant(provider)
                                                            : value("BILLINGPROVIDER_LASTNAME"));
    set("BILLINGOFFICE_PAYORNO", box33a == QLatin1String("A")   ? Or(ARow, "MANAGINGPROVIDER_NPI", value("BILLINGOFFICE_NPI"))
                                 : box33a == QLatin1String("C") ? value("PROVIDER_NPI")
                                                                : OfficeNpi(ARow, "OFFICE_OVERRIDENPI", "BILLINGOFFICE_NPI"));
    set("PAGE_NUMBER", ALine / 6 + 1);
}

} // namespace KalmoraServerClaimsArea

QList<QHash<QString, QVariant>> KalmoraClaimFormRows(QSqlDatabase &db, const QList<int> &ANumbers, bool A2014,
                                                     bool APrintImage)
{
    using namespace KalmoraServerClaimsArea;
    QList<TRow> rows = ClaimLines(db, ANumbers, FormColumns());
    KalmoraInvoiceRowsTyped(rows, {"INCIDENT_INJURYDATE", "INCIDENT_ASSESSMENTDATE", "INCIDENT_XRAYDATE", "INCIDENT_LASTDOCTORVISIT",
                                   "INCIDENT_FIRSTSERVICE"},
                            {"CLIENT_PAID", "OTHERPAYORS_PAID", "OTHERS_ADJUSTED"});
    const QHash<int, QStringList> codes = IncidentDiagnoses(db, rows);
    int line = 0;
    QVariant invoice;
    for (TRow &row : rows) {
        const int incident = row.value(QStringLiteral("INCIDENT_ID")).toInt();
        line = row.value(QStringLiteral("INVOICE_NUMBER")) == invoice ? line + 1 : 0;
        invoice = row.value(QStringLiteral("INVOICE_NUMBER"));
        FormValues(row, codes.value(incident), line, A2014, APrintImage);
    }
    return rows;
}

namespace KalmoraServerClaimsArea {

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// The declared fields of a lookup, each read from its own column.
QString DeclaredColumns(const QString &AFunc)
{
    QStringList columns;
    for (const TSOAFieldInfo &f : CatalogueFunctionFields(Lookup, AFunc))
        columns << f.Name.toUpper();
    return columns.join(QStringLiteral(", "));
}

// "INVOICE_SETTING" (SettingID): the practice's record of an invoice
// setting, made empty on first read so that the dialog saves a change.
TSOAReply InvoiceSetting(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"SettingID"});
    const int setting = call.Param(QStringLiteral("SettingID")).toInt();
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        if (!call.DefinitionsOnly() && setting > 0)
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INVOICE_SETTING (ID) VALUES (?)"), {setting});
        reply.ResultStream = server.QueryStream(
            db,
            QStringLiteral("SELECT %1 FROM INVOICE_SETTING WHERE ID = ?").arg(DeclaredColumns(QStringLiteral("INVOICE_SETTING"))),
            {setting}, CatalogueFunctionFields(Lookup, QStringLiteral("INVOICE_SETTING")), call.DefinitionsOnly());
    });
    return reply;
}

// "CLEARING_HOUSE" (SettingID): the clearing houses of an invoice setting
// still in use, by description.
TSOAReply ClearingHouses(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {"SettingID"});
    return CatalogueRows(server, call, Lookup, QStringLiteral("CLEARING_HOUSE"),
        QStringLiteral("SELECT %1 FROM CLEARING_HOUSE WHERE INVOICESETTING_ID = ? AND COALESCE(DELETED, 'N') <> 'Y' "
            "ORDER BY DESCRIPTION, ID")
            .arg(DeclaredColumns(QStringLiteral("CLEARING_HOUSE"))),
        {call.Param(QStringLiteral("SettingID")).toInt()});
}

// Two payors that take claim files, 5010 and 4010, with their codes of
// setting 8, a clearing house on this machine, the practice's pay-to
// address and the billing office's NPI and tax number.
void LoadDemoPayors(QSqlDatabase &db)
{
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CLEARING_HOUSE (ID, INVOICESETTING_ID, DESCRIPTION, SECURITY_INFO, "
                               "SENDER_CODE, SENDER_QUALIFIER, SENDER_DUNS, RECEIVER_CODE, RECEIVER_QUALIFIER, RECEIVER_DUNS, "
                               "RUNNING_MODE, SFTP_ADDRESS, SFTP_PORT, SFTP_USERNAME, SFTP_UPLOADFOLDER, SFTP_FILEEXT, DELETED) "
                               "VALUES (31, 8, 'Summit Claims Relay', '', 'KALMORADEMO', 'ZZ', 'KALMORADEMO', 'SUMMITCR', "
                               "'ZZ', 'SUMMITCR', 'T', '127.0.0.1', 2222, 'claims', '/inbound', 'TXT', 'N')"));
    const struct
    {
        int ID;
        const char *Name, *Street, *Postal;
        int Style, House;
        const char *Identifier, *Submitter, *Receiver, *InsuranceType;
    } payors[] = {{275, "Summit Ridge Health", "800 Harbor Drive", "62702", 17, 31, "SRH01", "KALMORA01", "SUMMITCR", ""},
                  {276, "Heritage Senior Plan", "15 Capitol Square", "62706", 9, 0, "HSP02", "KALMORA01", "HERITAGE", "MB"}};
    for (const auto &p : payors) {
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, STREET, CITY, "
                                   "REGION_ID, COUNTRY_ID, POSTAL_CODE, DELETED) VALUES (?, 'PA', ?, ?, ?, 'Springfield', "
                                   "(SELECT MIN(ID) FROM REGIONS WHERE CODE = 'IL'), 2, ?, 'N')"),
                {p.ID, QString::fromLatin1(p.Name), QString::fromLatin1(p.Name), QString::fromLatin1(p.Street),
                 QString::fromLatin1(p.Postal)});
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO PAYOR (ID, PRIMARY_INVOICESTYLEID, CLEARINGHOUSE_ID) VALUES (?, ?, ?)"),
                {p.ID, p.Style, p.House > 0 ? QVariant(p.House) : QVariant()});
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO PAYOR_XCODE (INVOICESETTING_ID, PAYOR_ID, EXTERNAL_CODE, SUBMITTER_ID, "
                                   "RECEIVER_ID, EXTERNAL_TAG_1) VALUES (8, ?, ?, ?, ?, ?)"),
                {p.ID, QString::fromLatin1(p.Identifier), QString::fromLatin1(p.Submitter), QString::fromLatin1(p.Receiver),
                 QString::fromLatin1(p.InsuranceType)});
    }
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO PROVIDER_XCODE (INVOICESETTING_ID, PROVIDER_ID, EXTERNAL_CODE) VALUES "
                               "(8, 221, '1234567893'), (8, 222, '1992753883')"));
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO LOCATION_XCODE (INVOICESETTING_ID, LOCATION_ID, EXTERNAL_CODE) VALUES "
                               "(8, 1, '11')"));
    SQLExec(db, QStringLiteral("UPDATE LOCATION SET PAYOR_NO = '1669420386' WHERE ID = 1 AND COALESCE(PAYOR_NO, '') = ''"));
    SQLExec(db, QStringLiteral("UPDATE LOCATION SET BUSINESS_NUMBER = '987654321' WHERE ID = 1 AND "
                               "COALESCE(BUSINESS_NUMBER, '') = ''"));
    for (const auto &[code, status] : {std::pair{"GM", "01"}, std::pair{"SD", "07"}, std::pair{"RF", "02"}})
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO DISCHARGESTATUS_XCODE (INVOICESETTING_ID, DISCHARGESTATUS_ID, "
                                   "EXTERNAL_CODE) SELECT 8, ID, ? FROM DISCHARGE_CATEGORY WHERE CODE = ?"),
                {QString::fromLatin1(status), QString::fromLatin1(code)});
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INVOICE_SETTING (ID) VALUES (8)"));
    SQLExec(db, QStringLiteral("UPDATE INVOICE_SETTING SET COMPANY_NAME = 'Kalmora Demo Clinic Billing', STREET = "
                               "'PO Box 4410', CITY = 'Springfield', REGION_ID = (SELECT MIN(ID) FROM REGIONS WHERE CODE = "
                               "'IL'), POSTAL_CODE = '62708' WHERE ID = 8 AND COALESCE(STREET, '') = ''"));
}

// Harold Evans's second, discharged back incident still waits to be billed
// to the two payors: his wife holds the 5010 policy, he holds the 4010 one
// himself. Its services fall on days he was seen anyway, by the provider
// who saw him, so the demo's visit figures stay as they were.
void LoadDemoClaims(QSqlDatabase &db)
{
    if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = 360")).toInt() > 0 ||
        SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = 305")).toInt() == 0)
        return;
    // A claim names the client's state and a whole ZIP code. The demo's
    // clients all live in Springfield, Illinois, but their rows are made
    // before the states are; Harold's ZIP lost its last digits.
    SQLExec(db, QStringLiteral("UPDATE CONTACT SET REGION_ID = (SELECT MIN(ID) FROM REGIONS WHERE CODE = 'IL') WHERE "
                               "CONTACT_TYPE = 'PT' AND REGION_ID IS NULL AND CITY = 'Springfield' AND COUNTRY_ID = 2"));
    SQLExec(db, QStringLiteral("UPDATE CONTACT SET POSTAL_CODE = '62704' WHERE ID = 105 AND POSTAL_CODE = '627'"));
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, STREET, CITY, REGION_ID, "
                               "COUNTRY_ID, POSTAL_CODE, BIRTH_DATE, GENDER, DELETED) SELECT 292, 'OT', 'Evans', 'Margaret', "
                               "STREET, CITY, REGION_ID, COUNTRY_ID, POSTAL_CODE, '1948-02-20', 'F', 'N' FROM CONTACT WHERE "
                               "ID = 105"));
    // Discharged with his knee, under the same provider, physician and
    // division, so that whichever of the two a report takes reads the same.
    SQLExec(db, QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, DISCHARGE_DATE, "
                               "DISCHARGE_CATEGORYID, PRIMARY_PROVIDERID, DIVISION_ID, SERVICELOCATION_ID, BILLINGLOCATION_ID, "
                               "INCIDENT_DOCTORID, REFERRALSOURCE_ID) SELECT 360, CLIENT_ID, 'Lumbar strain', '2026-05-28', "
                               "DISCHARGE_DATE, DISCHARGE_CATEGORYID, PRIMARY_PROVIDERID, DIVISION_ID, SERVICELOCATION_ID, "
                               "BILLINGLOCATION_ID, INCIDENT_DOCTORID, REFERRALSOURCE_ID FROM INCIDENT WHERE ID = 305"));
    const struct
    {
        int Payor, Holder;
        const char *Policy, *IDNumber, *Relation;
    } policies[] = {{275, 292, "SRH-5521907", "SRH5521907", "S"}, {276, 105, "HSP-1140", "1EG4TE5MK72", "F"}};
    for (const auto &p : policies)
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, POLICY_NUMBER, GROUP_NUMBER, "
                                   "ID_NUMBER, POLICYHOLDER_CONTACTTYPE, POLICYHOLDER_CONTACTID, POLICYHOLDER_RELATIONSHIP) "
                                   "VALUES (360, ?, ?, 'GRP-880', ?, 'PT', ?, ?)"),
                {p.Payor, QString::fromLatin1(p.Policy), QString::fromLatin1(p.IDNumber), p.Holder, QString::fromLatin1(p.Relation)});
    SQLExec(db, QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (INCIDENT_ID, DIAGNOSIS_ID, BODYPART_ID, INJURY_ID, ORDINAL, "
                               "DELETED) SELECT 360, DIAGNOSIS_ID, BODYPART_ID, INJURY_ID, ORDINAL, 'N' FROM INCIDENT_DIAGNOSIS "
                               "WHERE INCIDENT_ID = 305 AND COALESCE(DELETED, 'N') <> 'Y'"));
    const struct
    {
        int ID, Payor;
        const char *Date, *Code, *Amount;
    } services[] = {{91001, 275, "2026-06-03", "97161", "110.00"},
                    {91002, 275, "2026-06-17", "97110", "45.00"},
                    {91003, 276, "2026-06-17", "97140", "48.00"}};
    for (const auto &s : services) {
        const QString code = QString::fromLatin1(s.Code);
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                                   "PROVIDER_ID, SERVICELOCATION_ID, QUANTITY, UNITS, AMOUNT, CHARGED, MODIFIER1) VALUES (?, 360, ?, "
                                   "(SELECT MIN(ID) FROM FEE WHERE CODE = ?), COALESCE((SELECT DESCRIPTION FROM FEE WHERE CODE = "
                                   "?), ?), 222, 1, 1, 1, ?, ?, 'GP')"),
                {s.ID, QString::fromLatin1(s.Date), code, code, code, QString::fromLatin1(s.Amount), QString::fromLatin1(s.Amount)});
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                   "(?, ?, ?, ?, 'Y')"),
                {s.ID * 10, s.ID, s.Payor, QString::fromLatin1(s.Amount)});
    }
}

void LoadDemo(TKalmoraServer &server)
{
    RunInTransaction(server, [](QSqlDatabase &db) {
        LoadDemoPayors(db);
        LoadDemoClaims(db);
    });
}

} // namespace KalmoraServerClaimsArea

void KalmoraClaimsRegister(TKalmoraServer &server)
{
    using namespace KalmoraServerClaimsArea;
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
                                                           {Invoice, "I837P5010", ClaimRows<true>,
                                                            ReadRight(KalmoraScreens::InvoiceViews())},
                                                           {Invoice, "I837P4010", ClaimRows<false>,
                                                            ReadRight(KalmoraScreens::InvoiceViews())},
                                                           {Invoice, "EDI837P", SubmissionRows,
                                                            ReadRight(KalmoraScreens::InvoiceViews())},
                                                           {Lookup, "INVOICE_SETTING", InvoiceSetting,
                                                            ReadRight(KalmoraScreens::With(KalmoraScreens::InvoiceViews(), {KalmoraScreens::HCFAInvoiceSettings, KalmoraScreens::EDI837InvoiceSettings, KalmoraScreens::GenericInvoiceSettings, KalmoraActionRights::ImportEDI835Remittance}))},
                                                           {Lookup, "CLEARING_HOUSE", ClearingHouses,
                                                            ReadRight(KalmoraScreens::With(KalmoraScreens::InvoiceViews(), {KalmoraScreens::EDI837InvoiceSettings}))},
                                                       });
    for (const char *table : {"INVOICE_SETTING", "CLEARING_HOUSE"})
        server.AllowChanges(QString::fromLatin1(table));
}

namespace {
const TKalmoraServerAreaRegistrar ClaimsArea({"Claims", nullptr, nullptr, KalmoraServerClaimsArea::LoadDemo, true});
} // namespace
