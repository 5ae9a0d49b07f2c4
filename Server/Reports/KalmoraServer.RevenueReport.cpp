// The revenue report of the development server: one row per share of a
// posted charge (the client's or a payor's, at what the ledger says it is
// charged, so a balance moved between them counts once) of the period that passes the report's
// filters, with split fee information one per share and provider split; the
// provider and payor lists of a batch-by-batch run, the fee and diagnosis
// summaries, the export rows, the revenue queue and the referral source list
// with its category headings. Each query takes the filters and the
// switches of its own columns (a switch left off empties what it shows) and
// is refused without the revenue report's access right at the chosen
// location.
#include "Accounts/KalmoraServer.Ledger.h"
#include "Exceptions.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

namespace KalmoraServerRevenueReportArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::DeclareParams;
using KalmoraServerAreaHelpers::ParamID;
using KalmoraServerAreaHelpers::ParamYes;
using KalmoraServerAreaHelpers::FieldRows;

const QString Report = QLatin1String(KalmoraServiceNames::Report);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
constexpr int RevenueReportID = KalmoraScreens::RevenueReport;

// Every name a revenue query may send.
const QStringList Known{"DiagIndex", "StartDate", "EndDate", "DateType", "StartFrom", "EndTo", "ProviderKind",
                        "LocationKind", "ShowDiagnosisInfo", "ExcludeDischargedIncidents", "ShowDeletedItems",
                        "ShowFinancials", "IncludeSalesTaxes", "SplitFee", "OnlyNoChargeItems", "UsePredictiveValues",
                        "DurationType", "ShowBillingProvider", "ActualDuration", "IncludeComments", "ShowUser",
                        "HideEntryDate", "HideCountInfo", "UseActualFeeCode", "ProviderTypeID", "ProviderID", "PayorID",
                        "PayorIndividually", "ClientID", "LedgerAccountID", "PackageID", "ServiceID", "FeeTypeID",
                        "IncludeProducts", "ReferralSourceID", "BodyPartID", "DiagnosticCodeID", "DivisionID",
                        "NetworkID", "LocationID", "ServiceLocationID", "ZoneID", "TreatmentLocationID",
                        "BillingStatusID", "UserID", "ActionID", "SecurityUserID", "IsUSEdition", "QueueID"};

// The names of Known but AOut.
QStringList Without(const QStringList &AOut)
{
    QStringList names;
    for (const QString &name : Known)
        if (!AOut.contains(name))
            names << name;
    return names;
}

// What each query takes: the detail rows everything but the diagnosis
// summaries' index and the edition, which only the export's columns follow;
// the summaries and batch lists leave out the switches of columns they do
// not have.
const QStringList DetailParams = Without({"DiagIndex", "IsUSEdition"});
const QStringList ExportParams = Without({"DiagIndex"});
const QStringList FeeSummaryParams =
    Without({"DiagIndex", "ShowDiagnosisInfo", "ShowDeletedItems", "SplitFee", "DurationType", "ShowBillingProvider",
             "IncludeComments", "ShowUser", "HideEntryDate", "IsUSEdition"});
const QStringList DiagnosisSummaryParams =
    Without({"ShowDeletedItems", "IncludeSalesTaxes", "SplitFee", "ShowBillingProvider", "IncludeComments", "ShowUser",
             "HideEntryDate", "UseActualFeeCode", "IsUSEdition"});
// The batch lists: no figures, only who has a share.
const QStringList BatchListOut{"DiagIndex",        "ShowDiagnosisInfo", "ShowFinancials", "IncludeSalesTaxes",
                               "UsePredictiveValues", "DurationType",   "ShowBillingProvider", "ActualDuration",
                               "IncludeComments",  "ShowUser",          "HideEntryDate",  "HideCountInfo",
                               "UseActualFeeCode", "PayorIndividually", "IsUSEdition",    "QueueID"};
const QStringList ProviderListParams = Without(BatchListOut + QStringList{"ProviderID"});
const QStringList PayorListParams = Without(BatchListOut + QStringList{"PayorID", "SplitFee"});

QString Day(const TCall &call, const char *AName)
{
    return KalmoraServerAreaHelpers::ParamDay(call, QLatin1String(AName));
}

int Id(const TCall &call, const char *AName)
{
    return ParamID(call, QLatin1String(AName));
}

bool Yes(const TCall &call, const char *AName)
{
    return ParamYes(call, QLatin1String(AName));
}

QString Name(const char *AAlias)
{
    return KalmoraServerAreaHelpers::PartyNameSql(QLatin1String(AAlias));
}

// With split fee information, a charge whose amount is divided between
// providers (its provider splits, SP) is reported once per split provider.
bool SplitFee(const TCall &call)
{
    return Yes(call, "SplitFee");
}

// The live provider splits of the charge T.
const QString LiveSplits = QStringLiteral("FROM SERVICE_SPLITINFO S WHERE S.TRANSACTION_ID = T.ID AND "
                                          "COALESCE(S.DELETED, 'N') <> 'Y'");

// The treating provider of a row: the split's provider where the charge is
// split by provider, else the charge's.
QString TreatingProvider(const TCall &call)
{
    return SplitFee(call) ? QStringLiteral("COALESCE(SP.PROVIDER_ID, T.PROVIDER_ID)") : QStringLiteral("T.PROVIDER_ID");
}

// The provider a row is reported under: its billing provider when the
// report is based on the billing provider ("ProviderKind" "B"), else its
// treating provider. The filter, the rows' provider columns, the provider
// batches and the provider summaries all follow it.
QString ReportProvider(const TCall &call)
{
    return call.HasParam(QStringLiteral("ProviderKind")) &&
                   VarToStr(call.Param(QStringLiteral("ProviderKind"))) == QLatin1String("B")
               ? QStringLiteral("COALESCE(T.BILLINGPROVIDER_ID, I.BILLING_PROVIDERID, T.PROVIDER_ID)")
               : TreatingProvider(call);
}

// The conditions of the period and of every filter the call sends; a user
// who reports on himself (AOwnProvider 0 or above) sees only the charges of
// his own provider, whichever provider the call names.
QStringList Conditions(const TCall &call, int AOwnProvider)
{
    QStringList where;
    const QString serviceDay = QStringLiteral("T.SERVICE_DATE BETWEEN '%1' AND '%2'");
    if (Id(call, "DateType") == 2)
        where << QStringLiteral("date(T.CREATED_AT) BETWEEN '%1' AND '%2'").arg(Day(call, "StartDate"), Day(call, "EndDate"))
              << serviceDay.arg(Day(call, "StartFrom"), Day(call, "EndTo"));
    else
        where << serviceDay.arg(Day(call, "StartDate"), Day(call, "EndDate"));
    where << KalmoraPaymentLedger::PostedServiceCondition(QStringLiteral("T"));
    if (!Yes(call, "ShowDeletedItems"))
        where << QStringLiteral("COALESCE(TF.DELETED, 'N') <> 'Y'");
    if (Yes(call, "ExcludeDischargedIncidents"))
        where << QStringLiteral("I.DISCHARGE_DATE IS NULL");
    if (Yes(call, "OnlyNoChargeItems"))
        where << QStringLiteral("COALESCE(T.AMOUNT, 0) = 0");
    // Products only when asked; any one service counts, the first one too.
    if (!Yes(call, "IncludeProducts"))
        where << QStringLiteral("COALESCE(F.IS_PRODUCT, 'N') <> 'Y'");
    const std::pair<const char *, const char *> equal[] = {
        {"ProviderID", "%1 = %2"}, // %1: the provider the report is based on
        {"ProviderTypeID", "PRV.PROVIDERTYPE_ID = %2"},
        {"PayorID", "TF.PARTY_ID = %2"},
        {"ClientID", "I.CLIENT_ID = %2"},
        {"LedgerAccountID", "F.LEDGERACCOUNT_ID = %2"},
        {"PackageID", "T.FEEPACKAGE_ID = %2"},
        {"ServiceID", "T.FEE_ID = %2"},
        {"FeeTypeID", "F.FEE_TYPEID = %2"},
        {"BodyPartID", "EXISTS (SELECT 1 FROM INCIDENT_DIAGNOSIS D WHERE D.INCIDENT_ID = I.ID AND D.BODYPART_ID = %2 "
                       "AND COALESCE(D.DELETED, 'N') <> 'Y')"},
        {"DiagnosticCodeID", "EXISTS (SELECT 1 FROM INCIDENT_DIAGNOSIS D WHERE D.INCIDENT_ID = I.ID AND "
                             "D.DIAGNOSIS_ID = %2 AND COALESCE(D.DELETED, 'N') <> 'Y')"},
        {"DivisionID", "I.DIVISION_ID = %2"},
        {"NetworkID", "PY.NETWORK_ID = %2"},
        {"LocationID", "I.BILLINGLOCATION_ID = %2"},
        {"ServiceLocationID", "COALESCE(T.SERVICELOCATION_ID, I.SERVICELOCATION_ID) = %2"},
        {"ZoneID", "C.ZONE_ID = %2"},
        {"TreatmentLocationID", "COALESCE(T.TREATMENTLOCATION_ID, I.TREATMENTLOCATION_ID) = %2"},
        {"UserID", "T.CREATED_BY = %2"},
    };
    const QString provider = ReportProvider(call);
    if (AOwnProvider >= 0)
        where << QStringLiteral("%1 = %2").arg(provider).arg(AOwnProvider);
    for (const auto &[name, condition] : equal)
        if (const int id = Id(call, name); id > 0)
            where << QString::fromLatin1(condition)
                         .replace(QStringLiteral("%1"), provider)
                         .replace(QStringLiteral("%2"), QString::number(id));
        else if (const QList<int> offices = KalmoraServerAreaHelpers::ReportOfficeList(call, QLatin1String(name));
                 !offices.isEmpty())
            where << KalmoraServerAreaHelpers::OfficeCondition(
                QString::fromLatin1(condition).section(QStringLiteral(" = %2"), 0, 0), offices);
    const int referral = Id(call, "ReferralSourceID");
    if (referral > 0)
        where << QStringLiteral("I.REFERRALSOURCE_ID = %1").arg(referral);
    else if (referral == -2)
        where << QStringLiteral("RS.CONTACT_TYPE = 'DR'");
    else if (referral == -3)
        where << QStringLiteral("RS.ID IS NOT NULL AND RS.CONTACT_TYPE <> 'DR'");
    // Payor by payor, every section, the closing one too, counts the payors'
    // shares only: the closing section adds up the sections above it.
    if (Yes(call, "PayorIndividually"))
        where << QStringLiteral("TF.PARTY_ID <> I.CLIENT_ID");
    const QString billed = KalmoraPaymentLedger::BilledLineCondition(QStringLiteral("TF"));
    if (const int status = Id(call, "BillingStatusID"); status == 1 || status == 2)
        where << (status == 1 ? billed : QStringLiteral("NOT ") + billed);
    return where;
}

// A share's amount: what the ledger says the share is charged (payor shares
// at what the payor is expected to pay where asked and known); with taxes,
// plus the share's part of the charge's tax unless the share is tax exempt.
QString Amount(const TCall &call)
{
    using KalmoraPaymentLedger::LineChargedSql;
    QString amount = LineChargedSql(Yes(call, "UsePredictiveValues"), QStringLiteral("TF"), QStringLiteral("I.CLIENT_ID"));
    if (Yes(call, "IncludeSalesTaxes"))
        amount = QStringLiteral("(%1 + %2)").arg(amount, KalmoraPaymentLedger::LineTaxSql(QStringLiteral("TF")));
    if (!SplitFee(call))
        return amount;
    // Each split provider's part of the share in proportion to the split;
    // the last split takes what rounding leaves, so the parts add up to the
    // share exactly.
    const QString part = QStringLiteral("COALESCE(ROUND(%1 * %2.AMOUNT / NULLIF(T.AMOUNT, 0), 2), 0)");
    return QStringLiteral("CASE WHEN SP.ID IS NULL THEN %1 WHEN SP.ID = (SELECT MAX(S.ID) %2) THEN %1 - "
                          "(SELECT %3 %2 AND S.ID <> SP.ID) ELSE %4 END")
        .arg(amount, LiveSplits, KalmoraPaymentLedger::ExactSumSql(part.arg(amount, QStringLiteral("S"))),
             part.arg(amount, QStringLiteral("SP")));
}

// The minutes of a charge: as charged, or what its time sheet entries for the
// same appointment and service record when actual durations are asked for.
QString Minutes(const TCall &call)
{
    if (!Yes(call, "ActualDuration"))
        return QStringLiteral("COALESCE(T.DURATION, 0)");
    return QStringLiteral("COALESCE((SELECT SUM(TS.END_TIME - TS.START_TIME) FROM TIME_SHEET TS WHERE "
                          "TS.APPOINTMENT_ID = T.APPOINTMENT_ID AND TS.FEE_ID = T.FEE_ID AND TS.END_TIME > "
                          "TS.START_TIME), T.DURATION, 0)");
}

// The checked-in minutes: from check-in to check-out in the scheduler (1), or
// from time in to time out of the appointment's daily note (2); otherwise the
// booked length.
QString CheckedInMinutes(const TCall &call)
{
    switch (Id(call, "DurationType")) {
    case 1:
        return QStringLiteral("CASE WHEN A.CHECKOUT_TIME > A.CHECKIN_TIME THEN A.CHECKOUT_TIME - A.CHECKIN_TIME END");
    case 2:
        return QStringLiteral("(SELECT MAX(PN.TIME_OUT - PN.TIME_IN) FROM PROGRESS_NOTE PN WHERE PN.APPOINTMENT_ID = "
                              "T.APPOINTMENT_ID AND COALESCE(PN.DELETED, 'N') <> 'Y' AND PN.TIME_OUT > PN.TIME_IN)");
    default:
        return QStringLiteral("A.DURATION");
    }
}

// The code a payor share shows: the code the payor's rate bills it under,
// unless the service's own code is asked for.
QString FeeCode(const TCall &call)
{
    if (Yes(call, "UseActualFeeCode"))
        return QStringLiteral("F.CODE");
    return KalmoraServerAreaHelpers::PayorFeeCodeSql(QStringLiteral("TF"), QStringLiteral("T.FEE_ID"),
                                                     QStringLiteral("I.CLIENT_ID"), QStringLiteral("F.CODE"));
}

// The export's invoice and payment columns of a charge: its latest invoice,
// what the payors and the client paid or had adjusted on it so far (the
// ledger's figures of its lines), and when they last did.
QList<std::pair<const char *, QString>> PaymentColumns()
{
    const QString applied = QStringLiteral(
        "(SELECT %1 FROM PAYMENT PM JOIN PAYMENT_HEADER PH ON PH.ID = PM.PAYMENTHEADER_ID JOIN TRANSACTION_FEE PF ON "
        "PF.ID = PM.TRANSACTIONFEE_ID WHERE PF.TRANSACTION_ID = T.ID AND PF.PARTY_ID %2 I.CLIENT_ID AND "
        "COALESCE(PM.DELETED, 'N') <> 'Y' AND ") + KalmoraPaymentLedger::LiveHeaderCondition(QStringLiteral("PH")) +
        QStringLiteral(" AND COALESCE(PH.WRITE_OFF, 'N') %3 'Y')");
    const QString last = QStringLiteral("MAX(PH.PAYMENT_DATE)");
    // What the payors' or the client's lines of the charge were paid (or had
    // written off), as the ledger counts it.
    using KalmoraPaymentLedger::TApplied;
    const auto sum = [](TApplied AKind, const char *AParty) {
        return QStringLiteral("(SELECT %1 FROM TRANSACTION_FEE PF WHERE PF.TRANSACTION_ID = T.ID AND PF.PARTY_ID %2 "
                              "I.CLIENT_ID AND COALESCE(PF.DELETED, 'N') <> 'Y')")
            .arg(KalmoraPaymentLedger::ExactSumSql(KalmoraPaymentLedger::LineAppliedSql(AKind, QStringLiteral("PF"))),
                 QLatin1String(AParty));
    };
    const QString invoice = QStringLiteral("(SELECT V.%1 FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = L.INVOICE_ID WHERE "
                                           "L.TRANSACTION_ID = T.ID AND COALESCE(V.DELETED, 'N') <> 'Y' ORDER BY "
                                           "V.INVOICE_DATE DESC, V.ID DESC LIMIT 1)");
    return {
        {"INVOICE_NUMBER", invoice.arg(QStringLiteral("INVOICE_NO"))},
        {"INVOICE_DATE", invoice.arg(QStringLiteral("INVOICE_DATE"))},
        {"PAYOR_PAID_TODATE", sum(TApplied::Payments, "<>")},
        {"CLIENT_PAID_TODATE", sum(TApplied::Payments, "=")},
        {"PAYOR_ADJUSTED_TODATE", sum(TApplied::WriteOffs, "<>")},
        {"CLIENT_ADJUSTED_TODATE", sum(TApplied::WriteOffs, "=")},
        {"LAST_PAYOR_PAYMENT_DATE", applied.arg(last, QStringLiteral("<>"), QStringLiteral("<>"))},
        {"LAST_CLIENT_PAYMENT_DATE", applied.arg(last, QStringLiteral("="), QStringLiteral("<>"))},
        {"LAST_PAYOR_ADJUSTED_DATE", applied.arg(last, QStringLiteral("<>"), QStringLiteral("="))},
        {"LAST_CLIENT_ADJUSTED_DATE", applied.arg(last, QStringLiteral("="), QStringLiteral("="))},
    };
}

// The columns of a share row by name; what the catalogue declares and no
// expression here gives is sent empty.
QList<std::pair<const char *, QString>> Columns(const TCall &call)
{
    const bool treatment = call.HasParam(QStringLiteral("LocationKind")) &&
                           VarToStr(call.Param(QStringLiteral("LocationKind"))) == QLatin1String("T");
    const QString location = treatment ? QStringLiteral("COALESCE(T.TREATMENTLOCATION_ID, I.TREATMENTLOCATION_ID)")
                                       : QStringLiteral("COALESCE(T.SERVICELOCATION_ID, I.SERVICELOCATION_ID)");
    const QString amount = Amount(call), minutes = Minutes(call);
    // Administrative services count their minutes as admin time as well.
    const QString admin = QStringLiteral("CASE WHEN COALESCE(F.IS_ADMIN, 'N') = 'Y' THEN %1 ELSE 0 END");
    // Counts go with the first share of a charge only (and its first
    // provider split), so that they add up once; hidden count information
    // sends none.
    const QString firstSplit =
        SplitFee(call) ? QStringLiteral(" AND (SP.ID IS NULL OR SP.ID = (SELECT MIN(S.ID) %1))").arg(LiveSplits) : QString();
    const QString first = QStringLiteral("CASE WHEN TF.ID = (SELECT MIN(X.ID) FROM TRANSACTION_FEE X WHERE "
                                         "X.TRANSACTION_ID = T.ID AND COALESCE(X.DELETED, 'N') <> 'Y')") +
                          firstSplit + QStringLiteral(" THEN %1 ELSE 0 END");
    const bool hideCounts = Yes(call, "HideCountInfo");
    const auto count = [&](const char *AColumn) {
        return hideCounts ? QStringLiteral("0") : first.arg(QStringLiteral("COALESCE(T.%1, 0)").arg(QLatin1String(AColumn)));
    };
    // The incident's first payor's policy (in the order of its billing rules).
    const QString primaryPayor = QStringLiteral(
        "(SELECT PCX.%1 FROM INCIDENT_POLICYCLAIM PCX LEFT JOIN BILLING_RULE BR ON BR.INCIDENT_ID = PCX.INCIDENT_ID AND "
        "BR.PARTY_ID = PCX.PAYOR_ID WHERE PCX.INCIDENT_ID = I.ID AND PCX.PAYOR_ID <> I.CLIENT_ID ORDER BY "
        "COALESCE(BR.ORDINAL, 2147483647), PCX.PAYOR_ID LIMIT 1)");
    // What the treating provider earns on the share under his compensation
    // for the fee: a percentage of the share's amount, or the rate per hour,
    // visit, item, unit or service with the charge's first share, so that a
    // charge's shares add up to its compensation once.
    const QString compensation =
        QStringLiteral("(SELECT ROUND(CASE WHEN CP.BY_PERCENTAGE = 'Y' THEN %1 * CP.RATE / 100.0 ELSE %2 END, 2) FROM "
                       "COMPENSATION CP WHERE CP.PROVIDER_ID = T.PROVIDER_ID AND CP.FEE_ID = T.FEE_ID AND "
                       "COALESCE(T.ALLOW_COMPENSATION, 'Y') <> 'N')")
            .arg(amount, first.arg(QStringLiteral(
                             "CASE WHEN CP.BY_HOURLY = 'Y' THEN CP.RATE * COALESCE(T.DURATION, 0) / 60.0 WHEN CP.BY_VISIT "
                             "= 'Y' THEN CP.RATE * COALESCE(T.VISITS, 0) WHEN CP.BY_QUANTITY = 'Y' THEN CP.RATE * "
                             "COALESCE(T.QUANTITY, 1) WHEN CP.BY_UNIT = 'Y' THEN CP.RATE * COALESCE(T.UNITS, 0) WHEN "
                             "CP.BY_FIXEDRATE = 'Y' THEN CP.RATE ELSE 0 END")));
    const QString diag = QStringLiteral("(SELECT %1 FROM INCIDENT_DIAGNOSIS D JOIN %2 G ON G.ID = D.%3 WHERE "
                                        "D.INCIDENT_ID = I.ID AND COALESCE(D.DELETED, 'N') <> 'Y' ORDER BY D.ORDINAL, "
                                        "D.ID %4)");
    const auto nth = [&diag](const char *ATable, const char *AColumn, int AIndex) {
        return diag.arg(QStringLiteral("G.CODE"), QLatin1String(ATable), QLatin1String(AColumn),
                        QStringLiteral("LIMIT 1 OFFSET %1").arg(AIndex));
    };
    QList<std::pair<const char *, QString>> columns{
        {"INCIDENT_ID", "T.INCIDENT_ID"}, {"CLIENT_ID", "I.CLIENT_ID"}, {"CLIENT_NAME", Name("C")},
        {"PAYOR_ID", "TF.PARTY_ID"}, {"PAYOR_NAME", Name("PC")}, {"SERVICE_DATE", "T.SERVICE_DATE"},
        {"ENTRY_DATE", "date(T.CREATED_AT)"}, {"ENTRY_TIME", "time(T.CREATED_AT)"},
        {"U_QUANTITY", count("UNITS")}, {"V_QUANTITY", count("VISITS")}, {"I_QUANTITY", count("QUANTITY")},
        {"DURATION", first.arg(minutes)}, {"DURATION_HRS", first.arg(minutes + QStringLiteral(" / 60.0"))},
        {"ADMIN_DURATION", first.arg(admin.arg(minutes))},
        {"ADMIN_DURATION_HRS", first.arg(admin.arg(minutes + QStringLiteral(" / 60.0")))}, {"FEE_CODE", FeeCode(call)},
        {"FEE_DESCRIPTION", "COALESCE(T.DESCRIPTION, F.DESCRIPTION)"}, {"LEDGER_ACCOUNT", "LA.DESCRIPTION"},
        {"LEDGER_CODE", "LA.CODE"}, {"BILLINGPROVIDER_ID", "BP.ID"}, {"BILLINGPROVIDER_NAME", Name("BP")},
        {"PROVIDER_ID", ReportProvider(call)}, {"PROVIDER_NAME", Name("P")}, {"AMOUNT", amount}, {"AMOUNT_4", amount},
        {"TOTAL_AMOUNT", KalmoraPaymentLedger::ServiceChargedSql()}, {"RVU", "0"},
        {"REVENUE_FLAG", "CASE WHEN COALESCE(TF.DELETED, 'N') = 'Y' THEN 0 ELSE 1 END"},
        {"SERVICETRANSACTION_ID", "T.ID"}, {"FILE_NUMBER", "CL.FILE_NUMBER"}, {"DIVISION_CODE", "DV.CODE"},
        {"DIVISION_NAME", "DV.DESCRIPTION"}, {"LOCATION_CODE", "SL.COMPANY_NAME"},
        {"TREATMENT_LOCATION", "TL.COMPANY_NAME"}, {"SERVICELOCATION_CODE", "SL.COMPANY_NAME"},
        {"BIRTH_DATE", "CL.BIRTH_DATE"},
        {"DIAGNOSTIC_CODES", diag.arg(QStringLiteral("GROUP_CONCAT(G.CODE, ', ')"), QStringLiteral("DIAGNOSIS"), QStringLiteral("DIAGNOSIS_ID"), QString())},
        {"BODY_PARTS", diag.arg(QStringLiteral("GROUP_CONCAT(G.CODE, ', ')"), QStringLiteral("BODYPART"), QStringLiteral("BODYPART_ID"), QString())},
        {"INJURY_CODES", diag.arg(QStringLiteral("GROUP_CONCAT(G.CODE, ', ')"), QStringLiteral("INJURY"), QStringLiteral("INJURY_ID"), QString())},
        {"MODIFIER_CODES", "TRIM(COALESCE(T.MODIFIER1, '') || ' ' || COALESCE(T.MODIFIER2, '') || ' ' || "
                           "COALESCE(T.MODIFIER3, '') || ' ' || COALESCE(T.MODIFIER4, ''))"},
        {"PAYOR_TYPE", "CASE WHEN TF.PARTY_ID = I.CLIENT_ID THEN 'PT' ELSE 'PA' END"}, {"RECORD_ID", "TF.ID"},
        {"FEETYPE_ID", "F.FEE_TYPEID"}, {"FEETYPE_DESCRIPTION", "FT.DESCRIPTION"}, {"APPT_DURATION", CheckedInMinutes(call)},
        {"CHECKIN_TIME", "COALESCE(A.CHECKIN_TIME, 0)"}, {"CHECKOUT_TIME", "COALESCE(A.CHECKOUT_TIME, 0)"},
        {"USER_NAME", "U.NAME"}, {"FEE_ITEM", "1"}, {"COMMENTS", "T.COMMENTS"},
        {"LOCATION_ID", location}, {"LOCATION_NAME", QStringLiteral("(SELECT LC.COMPANY_NAME FROM CONTACT LC WHERE "
                                                                     "LC.ID = %1)").arg(location)},
        {"FIRST_NAME", "C.FIRST_NAME"}, {"LAST_NAME", "C.LAST_NAME"}, {"HOME_PHONE", "C.HOME_PHONE"},
        {"WORK_PHONE", "C.WORK_PHONE"}, {"PROVIDER_LICENSE", "PRV.LICENSE"}, {"PROVIDER_EMPLOYEENO", "PRV.EMPLOYEE_NO"},
        {"DIAG_CODE1", nth("DIAGNOSIS", "DIAGNOSIS_ID", 0)}, {"DIAG_CODE2", nth("DIAGNOSIS", "DIAGNOSIS_ID", 1)},
        {"DIAG_CODE3", nth("DIAGNOSIS", "DIAGNOSIS_ID", 2)}, {"DIAG_CODE4", nth("DIAGNOSIS", "DIAGNOSIS_ID", 3)},
        {"BODY_PART1", nth("BODYPART", "BODYPART_ID", 0)}, {"BODY_PART2", nth("BODYPART", "BODYPART_ID", 1)},
        {"BODY_PART3", nth("BODYPART", "BODYPART_ID", 2)}, {"MODIFIER_CODE1", "T.MODIFIER1"},
        {"MODIFIER_CODE2", "T.MODIFIER2"}, {"MODIFIER_CODE3", "T.MODIFIER3"}, {"MODIFIER_CODE4", "T.MODIFIER4"},
        {"AGE", "CAST((julianday(T.SERVICE_DATE) - julianday(CL.BIRTH_DATE)) / 365.25 AS INTEGER)"},
        {"GENDER", "CL.GENDER"}, {"POSTAL_CODE", "C.POSTAL_CODE"}, {"COUNTRY_ID", "C.COUNTRY_ID"},
        {"IS_PRODUCT", "COALESCE(F.IS_PRODUCT, 'N')"}, {"CONTACT_DATE", "I.CONTACT_DATE"},
        {"INCIDENT_DESCRIPTION", "I.DESCRIPTION"}, {"SPLIT_ID", SplitFee(call) ? "SP.ID" : "NULL"},
        {"COUNTY", "CL.COUNTY"},
        {"RACE_DESCRIPTION", "(SELECT RC.DESCRIPTION FROM RACE RC WHERE RC.ID = CL.RACE_ID)"},
        {"PROVIDER_TYPE", "(SELECT PT.DESCRIPTION FROM PROVIDER_TYPE PT WHERE PT.ID = PRV.PROVIDERTYPE_ID)"},
        {"BILLINGPROVIDER_LICENSE", "(SELECT X.LICENSE FROM PROVIDER X WHERE X.ID = BP.ID)"},
        {"BILLINGPROVIDER_EMPLOYEENO", "(SELECT X.EMPLOYEE_NO FROM PROVIDER X WHERE X.ID = BP.ID)"},
        {"BILLINGPROVIDER_TYPE", "(SELECT PT.DESCRIPTION FROM PROVIDER X JOIN PROVIDER_TYPE PT ON PT.ID = "
                                 "X.PROVIDERTYPE_ID WHERE X.ID = BP.ID)"},
        {"PRIPAYOR_CLAIMNUMBER", primaryPayor.arg(QStringLiteral("CLAIM_NUMBER"))},
        {"PRIPAYOR_IDNUMBER", primaryPayor.arg(QStringLiteral("ID_NUMBER"))},
        {"COMPENSATION_AMOUNT", compensation},
    };
    return columns + PaymentColumns();
}

// The share rows as a table of every named column.
QString Rows(TKalmoraServer &server, const TCall &call)
{
    QStringList columns;
    for (const auto &[name, expression] : Columns(call))
        columns << expression + QStringLiteral(" AS ") + QLatin1String(name);
    return QStringLiteral(
               "SELECT %1 FROM TRANSACTION_FEE TF JOIN SERVICE_TRANSACTION T ON T.ID = TF.TRANSACTION_ID JOIN INCIDENT "
               "I ON I.ID = T.INCIDENT_ID JOIN CONTACT C ON C.ID = I.CLIENT_ID LEFT JOIN CLIENT CL ON CL.ID = "
               "I.CLIENT_ID LEFT JOIN CONTACT PC ON PC.ID = TF.PARTY_ID LEFT JOIN PAYOR PY ON PY.ID = TF.PARTY_ID LEFT "
               "JOIN FEE F ON F.ID = T.FEE_ID LEFT JOIN FEE_TYPE FT ON FT.ID = F.FEE_TYPEID LEFT JOIN LEDGERACCOUNT LA "
               "ON LA.ID = F.LEDGERACCOUNT_ID %3 LEFT JOIN CONTACT P ON P.ID = %4 LEFT JOIN PROVIDER PRV ON "
               "PRV.ID = %4 LEFT JOIN CONTACT BP ON BP.ID = COALESCE(T.BILLINGPROVIDER_ID, "
               "I.BILLING_PROVIDERID, T.PROVIDER_ID) LEFT JOIN DIVISION DV ON DV.ID = I.DIVISION_ID LEFT JOIN CONTACT "
               "SL ON SL.ID = COALESCE(T.SERVICELOCATION_ID, I.SERVICELOCATION_ID) LEFT JOIN CONTACT TL ON TL.ID = "
               "COALESCE(T.TREATMENTLOCATION_ID, I.TREATMENTLOCATION_ID) LEFT JOIN CONTACT RS ON RS.ID = "
               "I.REFERRALSOURCE_ID LEFT JOIN APPOINTMENT A ON A.ID = T.APPOINTMENT_ID LEFT JOIN KALMORA_USERS U ON "
               "U.ID = T.CREATED_BY WHERE %2")
        .arg(columns.join(QStringLiteral(", ")), Conditions(call, KalmoraServerAreaHelpers::OwnReportProvider(server, call.Session.UserID))
                                      .join(QStringLiteral(" AND ")),
             SplitFee(call) ? QStringLiteral("LEFT JOIN SERVICE_SPLITINFO SP ON SP.TRANSACTION_ID = T.ID AND "
                                             "COALESCE(SP.DELETED, 'N') <> 'Y'")
                            : QString(),
             ReportProvider(call));
}

// Checks the names the call sends against what the function takes. A run
// that names a revenue queue names one its own session holds: a queue given
// back, or another user's, is not one to count against.
void CheckCall(TKalmoraServer &server, const TCall &call, const QStringList &AParams)
{
    DeclareParams(call, AParams);
    if (!AParams.contains(QStringLiteral("QueueID")))
        return;
    const int queue = Id(call, "QueueID");
    if (queue > 0 && server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REVENUE_QUEUE WHERE ID = ? AND SESSION_ID = ?"),
                                   {queue, call.Session.ID})
                             .toInt() == 0)
        throw Exception(QStringLiteral("The revenue queue %1 is not open.").arg(queue));
}

// The columns a row leaves empty because the options do not ask for them:
// money without financial data, the incident's diagnoses without injury
// information, the billing provider, the charge's comments, who entered it
// and when; the modifiers only in the US edition's export.
QStringList Withheld(const TCall &call)
{
    QStringList out;
    if (!Yes(call, "ShowFinancials"))
        out << QStringList{"AMOUNT", "AMOUNT_4", "TOTAL_AMOUNT", "COMPENSATION_AMOUNT", "PAYOR_PAID_TODATE",
                           "CLIENT_PAID_TODATE", "PAYOR_ADJUSTED_TODATE", "CLIENT_ADJUSTED_TODATE"};
    if (!Yes(call, "ShowDiagnosisInfo"))
        out << QStringList{"DIAGNOSTIC_CODES", "BODY_PARTS", "INJURY_CODES"};
    if (!Yes(call, "ShowBillingProvider"))
        out << QStringList{"BILLINGPROVIDER_ID", "BILLINGPROVIDER_NAME", "BILLINGPROVIDER_LICENSE",
                           "BILLINGPROVIDER_EMPLOYEENO", "BILLINGPROVIDER_TYPE"};
    if (!Yes(call, "IncludeComments"))
        out << QStringLiteral("COMMENTS");
    if (!Yes(call, "ShowUser"))
        out << QStringList{"USER_NAME", "ENTRY_TIME"};
    if (Yes(call, "HideEntryDate"))
        out << QStringList{"ENTRY_DATE", "ENTRY_TIME"};
    if (!Yes(call, "IsUSEdition"))
        out << QStringList{"MODIFIER_CODE1", "MODIFIER_CODE2", "MODIFIER_CODE3", "MODIFIER_CODE4"};
    return out;
}

// Answers the function's catalogue fields, each taken by name from the rows
// of ASql; with AHave, a field not among those names is sent empty, and so
// is every field of AWithheld.
TSOAReply Answer(TKalmoraServer &server, TCall &call, const QString &ASql, const QString &AOrder,
                 const QStringList &AHave = {}, const QStringList &AWithheld = {})
{
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Report, call.Request.Func);
    QStringList names;
    for (const TSOAFieldInfo &field : fields)
        names << ((AHave.isEmpty() || AHave.contains(field.Name)) && !AWithheld.contains(field.Name)
                      ? QStringLiteral("R.") + field.Name
                      : QStringLiteral("NULL AS ") + field.Name);
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1 FROM (%2) R ORDER BY %3").arg(names.join(QStringLiteral(", ")), ASql, AOrder),
        {});
}

TSOAReply Revenue(TKalmoraServer &server, TCall &call, const char *AOrder, const QStringList &AParams = DetailParams)
{
    CheckCall(server, call, AParams);
    QStringList have;
    for (const auto &column : Columns(call))
        have << QLatin1String(column.first);
    // A split share's rows keep the order of its splits.
    return Answer(server, call, Rows(server, call), QLatin1String(AOrder) + QStringLiteral(", R.SPLIT_ID"), have, Withheld(call));
}

TSOAReply ByClient(TKalmoraServer &s, TCall &c)
{
    return Revenue(s, c, "R.CLIENT_NAME COLLATE NOCASE, R.SERVICE_DATE, R.SERVICETRANSACTION_ID, R.RECORD_ID");
}

TSOAReply ProvidersByClient(TKalmoraServer &s, TCall &c)
{
    return Revenue(s, c, "R.PROVIDER_NAME COLLATE NOCASE, R.CLIENT_NAME COLLATE NOCASE, R.SERVICE_DATE, R.RECORD_ID");
}

TSOAReply ByEntryDate(TKalmoraServer &s, TCall &c)
{
    return Revenue(s, c, "R.ENTRY_DATE, R.ENTRY_TIME, R.SERVICETRANSACTION_ID, R.RECORD_ID");
}

TSOAReply ProvidersByEntryDate(TKalmoraServer &s, TCall &c)
{
    return Revenue(s, c, "R.PROVIDER_NAME COLLATE NOCASE, R.ENTRY_DATE, R.ENTRY_TIME, R.RECORD_ID");
}

TSOAReply Export(TKalmoraServer &s, TCall &c)
{
    return Revenue(s, c, "R.CLIENT_NAME COLLATE NOCASE, R.SERVICE_DATE, R.SERVICETRANSACTION_ID, R.RECORD_ID",
                   ExportParams);
}

// The providers, or the payors, with a share in the rows: one batch each.
TSOAReply Providers(TKalmoraServer &server, TCall &call)
{
    CheckCall(server, call, ProviderListParams);
    return Answer(server, call,
                  QStringLiteral("SELECT DISTINCT PROVIDER_ID, PROVIDER_NAME FROM (%1) WHERE PROVIDER_ID IS NOT NULL")
                      .arg(Rows(server, call)),
                  QStringLiteral("R.PROVIDER_NAME COLLATE NOCASE, R.PROVIDER_ID"));
}

TSOAReply Payors(TKalmoraServer &server, TCall &call)
{
    CheckCall(server, call, PayorListParams);
    return Answer(server, call,
                  QStringLiteral("SELECT DISTINCT PAYOR_ID, PAYOR_NAME FROM (%1) WHERE PAYOR_TYPE = 'PA'").arg(Rows(server, call)),
                  QStringLiteral("R.PAYOR_NAME COLLATE NOCASE, R.PAYOR_ID"));
}

// What the rows of each fee add up to; deleted shares never count.
TSOAReply FeeSummary(TKalmoraServer &server, TCall &call)
{
    CheckCall(server, call, FeeSummaryParams);
    return Answer(server, call,
                  (QStringLiteral("SELECT FEE_CODE, FEE_DESCRIPTION, COUNT(DISTINCT SERVICETRANSACTION_ID) AS FEE_ITEMS, "
                                 "SUM(U_QUANTITY) AS U_QUANTITY, SUM(V_QUANTITY) AS V_QUANTITY, SUM(I_QUANTITY) AS "
                                 "I_QUANTITY, SUM(RVU) AS RVU, SUM(DURATION) AS DURATION, SUM(DURATION_HRS) AS "
                                 "DURATION_HRS, SUM(ADMIN_DURATION) AS ADMIN_DURATION, SUM(ADMIN_DURATION_HRS) AS "
                                 "ADMIN_DURATION_HRS, ") +
                      KalmoraPaymentLedger::ExactSumSql(QStringLiteral("AMOUNT")) + QStringLiteral(" AS AMOUNT, ") +
                      KalmoraPaymentLedger::ExactSumSql(QStringLiteral("AMOUNT_4")) +
                      QStringLiteral(" AS AMOUNT_4, MIN(RECORD_ID) AS RECORD_ID FROM (%1) WHERE REVENUE_FLAG <> 0 GROUP BY "
                                     "FEE_CODE, FEE_DESCRIPTION"))
                      .arg(Rows(server, call)),
                  QStringLiteral("R.FEE_CODE, R.FEE_DESCRIPTION"), {}, Withheld(call));
}

// The rows by body part (1), injury (2) or diagnosis (3) of their incidents;
// none without injury information.
TSOAReply DiagnosisSummary(TKalmoraServer &server, TCall &call)
{
    CheckCall(server, call, DiagnosisSummaryParams);
    const int index = Id(call, "DiagIndex");
    if (index < 1 || index > 3)
        throw Exception(QStringLiteral("DiagIndex must be 1, 2 or 3."));
    const char *const tables[][2] = {{"BODYPART", "BODYPART_ID"}, {"INJURY", "INJURY_ID"},
                                     {"DIAGNOSIS", "DIAGNOSIS_ID"}};
    return Answer(server, call,
                  (QStringLiteral("SELECT G.ID, G.CODE, G.DESCRIPTION, SUM(R.U_QUANTITY) AS U_QUANTITY, SUM(R.V_QUANTITY) "
                                 "AS V_QUANTITY, SUM(R.I_QUANTITY) AS I_QUANTITY, SUM(R.DURATION) AS DURATION, "
                                 "SUM(R.ADMIN_DURATION) AS ADMIN_DURATION, COUNT(DISTINCT R.CLIENT_ID) AS CLIENT_COUNT, ") +
                      KalmoraPaymentLedger::ExactSumSql(QStringLiteral("R.AMOUNT")) +
                      QStringLiteral(" AS TOTAL_AMOUNT FROM (%1) R JOIN INCIDENT_DIAGNOSIS D ON D.INCIDENT_ID = "
                                 "R.INCIDENT_ID AND COALESCE(D.DELETED, 'N') <> 'Y' JOIN %2 G ON G.ID = D.%3 WHERE "
                                 "R.REVENUE_FLAG <> 0 AND %4 GROUP BY G.ID, G.CODE, G.DESCRIPTION"))
                      .arg(Rows(server, call), QLatin1String(tables[index - 1][0]), QLatin1String(tables[index - 1][1]),
                           QLatin1String(Yes(call, "ShowDiagnosisInfo") ? "1" : "0")),
                  QStringLiteral("R.CODE, R.ID"), {}, Withheld(call));
}

// A queue of the revenue report's own: its ID, given back by RemoveRevenueQueue.
TSOAReply QueueID(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    QVariant id;
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("INSERT INTO REVENUE_QUEUE (SESSION_ID) VALUES (?)"), {call.Session.ID});
        id = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()"));
    });
    return KalmoraServerAreaHelpers::Value(VarToInt(id));
}

TSOAReply RemoveQueue(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    server.Exec(QStringLiteral("DELETE FROM REVENUE_QUEUE WHERE ID = ?"), {VarToStr(call.Arg(0)).toInt()});
    return TSOAReply();
}

// The referral sources under their category headings: all of them (-1),
// physicians (-2) and the other sources incidents name (-3).
TSOAReply ReferralCategories(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {});
    QStringList physicians{QStringLiteral("<Physicians>=-2")}, others{QStringLiteral("<Other Referral Sources>=-3")};
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT %1, R.ID, R.CONTACT_TYPE FROM CONTACT R WHERE "
                                                 "COALESCE(R.DELETED, 'N') <> 'Y' AND (R.CONTACT_TYPE = 'DR' OR R.ID IN "
                                                 "(SELECT REFERRALSOURCE_ID FROM INCIDENT WHERE COALESCE(DELETED, 'N') <> "
                                                 "'Y')) ORDER BY 1 COLLATE NOCASE")
                                      .arg(Name("R")));
        while (q.next())
            (q.value(2).toString() == QLatin1String("DR") ? physicians : others)
                << q.value(0).toString() + u'=' + q.value(1).toString();
    });
    TSOAReply reply;
    reply.Value = (QStringList{QStringLiteral("<All Referral Sources>=-1")} + physicians + others)
                      .join(QStringLiteral("\r\n"));
    return reply;
}

void CreateSchema(TKalmoraServer &server)
{
    server.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS REVENUE_QUEUE (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "SESSION_ID VARCHAR(64))"));
}

void Register(TKalmoraServer &server)
{
    // "UserID" is the entering user the options pick.
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
                                                           {Report, "RevenueProviders", Providers,
                                                            ReportRight({RevenueReportID}).ChoosingUser().Titled("Revenue")},
                                                           {Report, "RevenuePayors", Payors,
                                                            ReportRight({RevenueReportID}).ChoosingUser().Titled("Revenue")},
                                                           {Report, "RevenueByClient", ByClient,
                                                            ReportRight({RevenueReportID}).ChoosingUser().Titled("Revenue")},
                                                           {Report, "RevenueProvidersByClient", ProvidersByClient,
                                                            ReportRight({RevenueReportID}).ChoosingUser().Titled("Revenue")},
                                                           {Report, "RevenueByEntryDate", ByEntryDate,
                                                            ReportRight({RevenueReportID}).ChoosingUser().Titled("Revenue")},
                                                           {Report, "RevenueProvidersByEntryDate", ProvidersByEntryDate,
                                                            ReportRight({RevenueReportID}).ChoosingUser().Titled("Revenue")},
                                                           {Report, "RevenueFeeSummary", FeeSummary,
                                                            ReportRight({RevenueReportID}).ChoosingUser().Titled("Revenue")},
                                                           {Report, "RevenueSummaryByDiagnosis", DiagnosisSummary,
                                                            ReportRight({RevenueReportID}).ChoosingUser().Titled("Revenue")},
                                                           {Report, "RevenueExp", Export,
                                                            ReportRight({RevenueReportID}).ChoosingUser().Titled("Revenue")},
                                                           {Report, "RevenueQueueID", QueueID,
                                                            WriteRight({RevenueReportID}, KalmoraRightBits::Access)},
                                                           {Report, "RemoveRevenueQueue", RemoveQueue,
                                                            WriteRight({RevenueReportID}, KalmoraRightBits::Access)},
                                                           {Lookup, "RevenueReferralCategories", ReferralCategories,
                                                            SessionRead("the referral source kinds a report's options pick from")},
                                                       });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Report, QStringLiteral("RemoveRevenueQueue"),
                            KalmoraServerArguments::Declared({"Queue=id"}));
    server.DeclareArguments(Report, QStringLiteral("RevenueQueueID"), {});
}

} // namespace KalmoraServerRevenueReportArea

namespace {
const TKalmoraServerAreaRegistrar RevenueReportArea({"RevenueReport", KalmoraServerRevenueReportArea::CreateSchema,
                                                    KalmoraServerRevenueReportArea::Register, nullptr});
} // namespace
