/*
 * Prepares a revenue report batch by batch and writes revenue rows as export lines. BeforePrepare
 * settles the batches, one per provider or payor plus a closing one for all of them, and
 * PrepareDatasets turns a batch index into filters, header parameters, the main query and its
 * summaries. A single table of parameter places supplies the names and the values of the queries,
 * which keeps both lists in step. The main query's rows are registered in FLocalSQL, where the
 * totals and several summaries are computed, so that query has to come first. FQueueID is shared
 * by these steps: it is given back and requested anew at set points, and a query sends the number
 * held when its values are built.
 */
#include "Modules/Operations/Report.Revenue.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "MemTable.h"
#include "Kit/Report.Export.h"
#include "Kit/Report.LocationText.h"
#include "Kit/Report.Modules.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QHash>
#include <QTime>

#include <algorithm>
#include <array>
#include <memory>

namespace ReportRevenueLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
// Serves both as the dataset's name in the report and as its table name in FLocalSQL. The local
// statements spell it out as "from Revenue", so a change here has to be made in their text too.
const QString Revenue = QStringLiteral("Revenue");

// Every parameter the report sends and its place in each query (1-based;
// 0 = not sent), in the order of TQuery: provider list, payor list, main
// query, fee summary, diagnosis summaries, export.
struct TParamRow
{
    // Also the key under which ParamValues looks up the value. A name missing there would be sent
    // as an invalid QVariant rather than be reported.
    const char *Name;
    // Indexed by the numeric value of TQuery, so a new query needs its enum value and its column
    // at the same position. Within a column no place may occur twice, since the sort in RowsOf
    // would leave the order of equals open.
    std::array<int, 6> Place;
};
// The order of the rows here is free; only the numbers decide what is sent where. A parameter
// inserted into a query means renumbering all later places in that column. QueueID, for instance,
// is 47 in the main query but 48 in the export, because IsUSEdition takes 47 there, and the two
// list queries do not send it.
const TParamRow Params[] = {
    {"DiagIndex", {0, 0, 0, 0, 1, 0}},
    {"StartDate", {1, 1, 1, 1, 2, 1}},
    {"EndDate", {2, 2, 2, 2, 3, 2}},
    {"DateType", {3, 3, 3, 3, 4, 3}},
    {"StartFrom", {4, 4, 4, 4, 5, 4}},
    {"EndTo", {5, 5, 5, 5, 6, 5}},
    {"ProviderKind", {6, 6, 6, 6, 7, 6}},
    {"LocationKind", {7, 7, 7, 7, 8, 7}},
    {"ShowDiagnosisInfo", {0, 0, 8, 0, 9, 8}},
    {"ExcludeDischargedIncidents", {8, 8, 9, 8, 10, 9}},
    {"ShowDeletedItems", {10, 9, 10, 0, 0, 10}},
    {"ShowFinancials", {0, 0, 11, 9, 11, 11}},
    {"IncludeSalesTaxes", {0, 0, 12, 10, 0, 12}},
    {"SplitFee", {9, 0, 13, 0, 0, 13}},
    {"OnlyNoChargeItems", {11, 10, 14, 11, 12, 14}},
    {"UsePredictiveValues", {0, 0, 15, 12, 13, 15}},
    {"DurationType", {0, 0, 16, 0, 14, 16}},
    {"ShowBillingProvider", {0, 0, 17, 0, 0, 17}},
    {"ActualDuration", {0, 0, 18, 13, 15, 18}},
    {"IncludeComments", {0, 0, 19, 0, 0, 19}},
    {"ShowUser", {0, 0, 20, 0, 0, 20}},
    {"HideEntryDate", {0, 0, 21, 0, 0, 21}},
    {"HideCountInfo", {0, 0, 22, 14, 16, 22}},
    {"UseActualFeeCode", {0, 0, 23, 15, 0, 23}},
    {"ProviderTypeID", {12, 11, 24, 16, 17, 24}},
    {"ProviderID", {0, 12, 25, 17, 18, 25}},
    {"PayorID", {13, 0, 26, 18, 19, 26}},
    {"PayorIndividually", {0, 0, 27, 19, 20, 27}},
    {"ClientID", {14, 13, 28, 20, 21, 28}},
    {"LedgerAccountID", {15, 14, 29, 21, 22, 29}},
    {"PackageID", {16, 15, 30, 22, 23, 30}},
    {"ServiceID", {17, 16, 31, 23, 24, 31}},
    {"FeeTypeID", {18, 17, 32, 24, 25, 32}},
    {"IncludeProducts", {19, 18, 33, 25, 26, 33}},
    {"ReferralSourceID", {20, 19, 34, 26, 27, 34}},
    {"BodyPartID", {21, 20, 35, 27, 28, 35}},
    {"DiagnosticCodeID", {22, 21, 36, 28, 29, 36}},
    {"DivisionID", {23, 22, 37, 29, 30, 37}},
    {"NetworkID", {24, 23, 38, 30, 31, 38}},
    {"LocationID", {25, 24, 39, 31, 32, 39}},
    {"ServiceLocationID", {26, 25, 40, 32, 33, 40}},
    {"ZoneID", {27, 26, 41, 33, 34, 41}},
    {"TreatmentLocationID", {28, 27, 42, 34, 35, 42}},
    {"BillingStatusID", {29, 28, 43, 35, 36, 43}},
    {"UserID", {30, 29, 44, 36, 37, 44}},
    {"ActionID", {31, 30, 45, 37, 38, 45}},
    {"SecurityUserID", {32, 31, 46, 38, 39, 46}},
    {"IsUSEdition", {0, 0, 0, 0, 0, 47}},
    {"QueueID", {0, 0, 47, 39, 40, 48}},
};

// The rows of a query, in the order they are sent.
std::vector<const TParamRow *> RowsOf(TKalmoraCustomRevenueReport::TQuery AQuery)
{
    const auto column = size_t(AQuery);
    std::vector<const TParamRow *> rows;
    for (const TParamRow &row : Params)
        if (row.Place[column] > 0)
            rows.push_back(&row);
    // Table order is not sending order: for the provider list, ShowDeletedItems stands before
    // SplitFee in the table but has place 10 against 9, so SplitFee must go out first.
    std::sort(rows.begin(), rows.end(),
              [column](const TParamRow *A, const TParamRow *B) { return A->Place[column] < B->Place[column]; });
    return rows;
}

// The header's text of a filter whose all-entry may have been left out.
QString ReferralText(int AID, const QString &AName)
{
    // An ID of 0 counts as a chosen source as well; only negative IDs take the all-entry's path
    // below.
    if (AID >= 0)
        return QStringLiteral("Referral Source: ") + AName;
    // Removes one angle bracket from each end, if present, so "<All Sources>" becomes "All
    // Sources". A name without brackets is only trimmed, and an empty one stays empty.
    QString name = AName.trimmed();
    if (name.startsWith(u'<'))
        name.remove(0, 1);
    if (name.endsWith(u'>'))
        name.chop(1);
    return name;
}

// Local summaries over "Revenue"; %1 the duration sums, %2 the emptying filter.
const char *const SumByFeeType =
    "select FEETYPE_ID, FEETYPE_DESCRIPTION,   sum(U_QUANTITY) as U_QUANTITY, sum(V_QUANTITY) as V_QUANTITY,   "
    "sum(I_QUANTITY) as I_QUANTITY, sum(AMOUNT) as AMOUNT, %1  min(RECORD_ID) as RECORD_ID from Revenue where "
    "REVENUE_FLAG <> 0 %2group by FEETYPE_ID, FEETYPE_DESCRIPTION order by FEETYPE_DESCRIPTION, FEETYPE_ID";
// The text for %1 must end with a comma, because another column follows it directly. REVENUE_FLAG
// <> 0 keeps out the rows that the export marks as deleted.
const char *const SumByLocation =
    "select LOCATION_ID, LOCATION_NAME, sum(U_QUANTITY) as U_QUANTITY,   sum(V_QUANTITY) as V_QUANTITY, "
    "sum(I_QUANTITY) as I_QUANTITY, %1  sum(AMOUNT) as AMOUNT from Revenue where REVENUE_FLAG <> 0 %2group by "
    "LOCATION_ID, LOCATION_NAME order by LOCATION_NAME, LOCATION_ID";
// Grouped by code and name together, so one code under two names gives two rows.
const char *const SumByDivision =
    "select DIVISION_CODE, DIVISION_NAME, sum(U_QUANTITY) as U_QUANTITY,   sum(V_QUANTITY) as V_QUANTITY, "
    "sum(I_QUANTITY) as I_QUANTITY, %1  sum(AMOUNT) as AMOUNT from Revenue where REVENUE_FLAG <> 0 %2group by "
    "DIVISION_CODE, DIVISION_NAME order by DIVISION_CODE, DIVISION_NAME";
// RECORD_ID is the lowest one of the group, which gives each summary row a number of its own as
// long as the record IDs in "Revenue" are unique.
const char *const SumByLedgerAccount =
    "select LEDGER_CODE, LEDGER_ACCOUNT,   sum(U_QUANTITY) as U_QUANTITY, sum(V_QUANTITY) as V_QUANTITY,   "
    "sum(I_QUANTITY) as I_QUANTITY, sum(AMOUNT) as AMOUNT, %1  min(RECORD_ID) as RECORD_ID from Revenue where "
    "REVENUE_FLAG <> 0 %2group by LEDGER_CODE, LEDGER_ACCOUNT order by LEDGER_CODE, LEDGER_ACCOUNT";
// Has no %1, so the replacement of the duration sums leaves this text unchanged; the RVU sum
// stands here instead.
const char *const SumByProviders =
    "select PROVIDER_ID, PROVIDER_NAME, sum(AMOUNT) as AMOUNT, sum(RVU) as RVU from Revenue where REVENUE_FLAG <> 0 "
    "%2group by PROVIDER_NAME, PROVIDER_ID order by PROVIDER_NAME, PROVIDER_ID";

// The export's columns: the standard layout in this order (the race column
// only there, the modifiers last and only in the US), the Velmara layout
// without race and with the modifiers right after the division.
enum class TCell
{
    Text,
    Phone,
    PostalCode,
    YesNo,
    Duration,
    Time,
    // Writes an X for a REVENUE_FLAG of 0 and nothing for other numbers, so the column reads the
    // reverse of the flag.
    Deleted
};
enum class TPlace
{
    Both,
    StandardOnly,
    // In the Velmara layout such a column keeps its place in the table, whatever the country. In
    // the standard layout it moves behind the user column and appears in the US only.
    Modifier
};
struct TExportRow
{
    // Either the text to print or one of the marker constants below, which ExportData replaces by
    // a caption. The markers are recognised by pointer, so a row must name the constant and not
    // repeat its characters.
    const char *Title;
    // Heading and values are quoted independently: "Race" has a bare heading over quoted values,
    // "Service Date" a quoted heading over bare ones.
    TKalmoraExportQuoting TitleQuoting, ValueQuoting;
    // Name of the field in the export query's result; ExportValues reads it as text before the
    // cell kind formats it.
    const char *Field;
    TCell Cell = TCell::Text;
    TPlace Place = TPlace::Both;
};
using Q = TKalmoraExportQuoting;
// Titles the practice's settings give: the postal code and the two licences.
constexpr const char *PostalTitle = "\x01";
constexpr const char *ProviderLicenceTitle = "\x02";
constexpr const char *BillingLicenceTitle = "\x03";
// The order of the rows is the order of the columns in the file, so moving one changes the layout
// for whoever reads the export. The modifiers have to stay directly behind "Division", as the
// Velmara layout takes them in table order.
const TExportRow ExportRows[] = {
    {"Client Name", Q::Quoted, Q::Quoted, "CLIENT_NAME"},
    {"First Name", Q::Quoted, Q::Quoted, "FIRST_NAME"},
    {"Last Name", Q::Quoted, Q::Quoted, "LAST_NAME"},
    {"Gender", Q::Bare, Q::Bare, "GENDER"},
    {"Birth Date", Q::Quoted, Q::Quoted, "BIRTH_DATE"},
    {"File Number", Q::Quoted, Q::Quoted, "FILE_NUMBER"},
    {"Home Phone", Q::Quoted, Q::Quoted, "HOME_PHONE", TCell::Phone},
    {"Work Phone", Q::Quoted, Q::Quoted, "WORK_PHONE", TCell::Phone},
    {"Age", Q::Bare, Q::Bare, "AGE"},
    {"Race", Q::Bare, Q::Quoted, "RACE_DESCRIPTION", TCell::Text, TPlace::StandardOnly},
    {PostalTitle, Q::Bare, Q::Bare, "POSTAL_CODE", TCell::PostalCode},
    {"County", Q::Bare, Q::Quoted, "COUNTY"},
    {"Service Provider Name", Q::Quoted, Q::Quoted, "PROVIDER_NAME"},
    {ProviderLicenceTitle, Q::AsGiven, Q::Quoted, "PROVIDER_LICENSE"},
    {"Employee #", Q::Quoted, Q::Quoted, "PROVIDER_EMPLOYEENO"},
    {"Service Provider Type", Q::Quoted, Q::Quoted, "PROVIDER_TYPE"},
    {"Billing Provider Name", Q::Quoted, Q::Quoted, "BILLINGPROVIDER_NAME"},
    {BillingLicenceTitle, Q::AsGiven, Q::Quoted, "BILLINGPROVIDER_LICENSE"},
    {"Billing Provider Employee #", Q::Quoted, Q::Quoted, "BILLINGPROVIDER_EMPLOYEENO"},
    {"Billing Provider Type", Q::Quoted, Q::Quoted, "BILLINGPROVIDER_TYPE"},
    {"Service Date", Q::Quoted, Q::Bare, "SERVICE_DATE"},
    {"Entry Date", Q::Quoted, Q::Bare, "ENTRY_DATE"},
    {"Fee Code", Q::Quoted, Q::Quoted, "FEE_CODE"},
    {"Fee Type", Q::Quoted, Q::Quoted, "FEETYPE_DESCRIPTION"},
    {"Is Product", Q::Quoted, Q::Bare, "IS_PRODUCT", TCell::YesNo},
    {"Units", Q::Bare, Q::Bare, "U_QUANTITY"},
    {"Quantity", Q::Bare, Q::Bare, "I_QUANTITY"},
    {"Duration", Q::Bare, Q::Bare, "DURATION", TCell::Duration},
    {"Visits", Q::Bare, Q::Bare, "V_QUANTITY"},
    {"Total $", Q::Quoted, Q::Bare, "AMOUNT"},
    {"Compensation Amount", Q::Quoted, Q::Bare, "COMPENSATION_AMOUNT"},
    {"Appointment Start Time", Q::Quoted, Q::Bare, "CHECKIN_TIME", TCell::Time},
    {"Appointment Stop Time", Q::Quoted, Q::Bare, "CHECKOUT_TIME", TCell::Time},
    {"Primary Payor Claim #", Q::Quoted, Q::Quoted, "PRIPAYOR_CLAIMNUMBER"},
    {"Primary Payor ID #", Q::Quoted, Q::Quoted, "PRIPAYOR_IDNUMBER"},
    {"Payor Name", Q::Quoted, Q::Quoted, "PAYOR_NAME"},
    {"Invoice Number", Q::Quoted, Q::Bare, "INVOICE_NUMBER"},
    {"Invoice Date", Q::Quoted, Q::Bare, "INVOICE_DATE"},
    {"Payor Paid to-date", Q::Quoted, Q::Bare, "PAYOR_PAID_TODATE"},
    {"Client Paid to-date", Q::Quoted, Q::Bare, "CLIENT_PAID_TODATE"},
    {"Payor Adjusted to-date", Q::Quoted, Q::Bare, "PAYOR_ADJUSTED_TODATE"},
    {"Client Adjusted to-date", Q::Quoted, Q::Bare, "CLIENT_ADJUSTED_TODATE"},
    {"Last Payor Payment Date", Q::Quoted, Q::Bare, "LAST_PAYOR_PAYMENT_DATE"},
    {"Last Client Payment Date", Q::Quoted, Q::Bare, "LAST_CLIENT_PAYMENT_DATE"},
    {"Last Payor Adjust Date", Q::Quoted, Q::Bare, "LAST_PAYOR_ADJUSTED_DATE"},
    {"Last Client Adjust Date", Q::Quoted, Q::Bare, "LAST_CLIENT_ADJUSTED_DATE"},
    {"Diagnostic Code 1", Q::Quoted, Q::Bare, "DIAG_CODE1"},
    {"Diagnostic Code 2", Q::Quoted, Q::Bare, "DIAG_CODE2"},
    {"Diagnostic Code 3", Q::Quoted, Q::Bare, "DIAG_CODE3"},
    {"Diagnostic Code 4", Q::Quoted, Q::Bare, "DIAG_CODE4"},
    {"Body Part 1", Q::Quoted, Q::Bare, "BODY_PART1"},
    {"Body Part 2", Q::Quoted, Q::Bare, "BODY_PART2"},
    {"Body Part 3", Q::Quoted, Q::Bare, "BODY_PART3"},
    {"Contact Date", Q::Quoted, Q::Bare, "CONTACT_DATE"},
    {"Incident Description", Q::Quoted, Q::Quoted, "INCIDENT_DESCRIPTION"},
    {"Incident Service Office Code", Q::Quoted, Q::Quoted, "LOCATION_CODE"},
    {"Treatment Location Code", Q::Quoted, Q::Quoted, "SERVICELOCATION_CODE"},
    {"Comments", Q::Bare, Q::Quoted, "COMMENTS"},
    {"Deleted", Q::Bare, Q::Bare, "REVENUE_FLAG", TCell::Deleted},
    {"Division", Q::Bare, Q::Quoted, "DIVISION_NAME"},
    {"Modifier 1", Q::Quoted, Q::Bare, "MODIFIER_CODE1", TCell::Text, TPlace::Modifier},
    {"Modifier 2", Q::Quoted, Q::Bare, "MODIFIER_CODE2", TCell::Text, TPlace::Modifier},
    {"Modifier 3", Q::Quoted, Q::Bare, "MODIFIER_CODE3", TCell::Text, TPlace::Modifier},
    {"Modifier 4", Q::Quoted, Q::Bare, "MODIFIER_CODE4", TCell::Text, TPlace::Modifier},
};

// The rows of a layout in the order they are written; nullptr stands for
// the user column, which comes before the standard layout's modifiers.
std::vector<const TExportRow *> ExportLayout(bool AVelmara, bool AUSEdition, bool AShowUser)
{
    // Of the 64 table rows, 60 are not modifiers. The standard layout thus has 60 columns, or 65
    // in the US with the user column; the Velmara layout drops the race and keeps the modifiers,
    // which makes 63, or 64 with the user column.
    std::vector<const TExportRow *> rows, modifiers;
    for (const TExportRow &row : ExportRows) {
        if (row.Place == TPlace::StandardOnly && AVelmara)
            continue;
        if (row.Place == TPlace::Modifier && !AVelmara)
            modifiers.push_back(&row);
        else
            rows.push_back(&row);
    }
    // The null entry is a real column, not an end mark: both callers must test for it before they
    // read the row. It has no table row because its cell is put together from several fields.
    if (AShowUser)
        rows.push_back(nullptr);
    // Appended after the user column, so a US export in the standard layout ends with Modifier 1
    // to Modifier 4 whether or not the user is shown.
    if (AUSEdition && !AVelmara)
        rows.insert(rows.end(), modifiers.begin(), modifiers.end());
    return rows;
}

const auto FieldText = KalmoraExportField;

} // namespace ReportRevenueLocal

TKalmoraCustomRevenueReport::TKalmoraCustomRevenueReport(QObject *AOwner)
    : TKalmoraCustomReport(AOwner)
{
}

// Gives back a queue still held when the report goes away. Without resources the call is left out,
// and the number is dropped with the object.
TKalmoraCustomRevenueReport::~TKalmoraCustomRevenueReport()
{
    if (Resources())
        ReleaseRevenueQueue();
}

int TKalmoraCustomRevenueReport::ReportID()
{
    return KalmoraReportModuleRow(u"M_412").ID;
}

// The module row lists its templates by position: the first is for Velmara, the second for the
// standard report, which is also the answer without resources. value() gives an empty name instead
// of failing if the list is too short.
QString TKalmoraCustomRevenueReport::ReportName(int)
{
    const QStringList names = KalmoraReportModuleTemplates(KalmoraReportModuleRow(u"M_412"));
    return Resources() && Resources()->IsVelmara() ? names.value(0) : names.value(1);
}

// Gives the names in sending order. ParamValues walks this same list, so both must be called with
// the same query for names and values to match by position.
QStringList TKalmoraCustomRevenueReport::ParamNames(TQuery AQuery)
{
    QStringList names;
    for (const ReportRevenueLocal::TParamRow *row : ReportRevenueLocal::RowsOf(AQuery))
        names << QLatin1String(row->Name);
    return names;
}

// Collects the values of all parameters and then picks those the query sends, in the order of
// ParamNames. Provider, payor and service come from the batch, not from the report's options, so a
// caller without batches has to fill them in itself. Resources() is dereferenced unchecked and
// must be set. ADiagIndex only matters to the diagnosis summaries, as no other query sends
// DiagIndex.
QVariantList TKalmoraCustomRevenueReport::ParamValues(TQuery AQuery, const TBatch &ABatch, int ADiagIndex) const
{
    const TKalmoraCustomReportResources &r = *Resources();
    // Built anew at each call, so it shows the options and FQueueID as they are now. Anything that
    // changes them has to run before the values are requested.
    const QHash<QString, QVariant> values{
        {"DiagIndex", ADiagIndex},
        {"StartDate", StartDate},
        {"EndDate", EndDate},
        {"DateType", DateType},
        {"StartFrom", StartFrom},
        {"EndTo", EndTo},
        {"ProviderKind", ProviderKind},
        {"LocationKind", LocationKind},
        {"ShowDiagnosisInfo", BoolToYN(ShowDiagnosisInfo)},
        {"ExcludeDischargedIncidents", BoolToYN(ExcludeDischargedIncidents)},
        {"ShowDeletedItems", BoolToYN(ShowDeletedItems)},
        {"ShowFinancials", BoolToYN(ShowFinancials)},
        {"IncludeSalesTaxes", BoolToYN(IncludeSalesTaxes)},
        {"SplitFee", BoolToYN(SplitFee)},
        {"OnlyNoChargeItems", BoolToYN(OnlyNoChargeItems)},
        {"UsePredictiveValues", BoolToYN(UsePredictiveValues)},
        {"DurationType", DurationType},
        {"ShowBillingProvider", BoolToYN(ShowBillingProvider)},
        {"ActualDuration", BoolToYN(ActualDuration)},
        {"IncludeComments", BoolToYN(IncludeComments)},
        {"ShowUser", BoolToYN(ShowUser)},
        {"HideEntryDate", BoolToYN(HideEntryDate)},
        {"HideCountInfo", BoolToYN(HideCountInfo)},
        {"UseActualFeeCode", BoolToYN(UseActualFeeCode)},
        {"ProviderTypeID", ProviderTypeID},
        {"ProviderID", ABatch.Provider},
        {"PayorID", ABatch.Payor},
        {"PayorIndividually", BoolToYN(PayorIndividually)},
        {"ClientID", ClientID},
        {"LedgerAccountID", LedgerAccountID},
        {"PackageID", PackageID},
        {"ServiceID", ABatch.Service},
        {"FeeTypeID", FeeTypeID},
        {"IncludeProducts", BoolToYN(IncludeProducts)},
        {"ReferralSourceID", ReferralSourceID},
        {"BodyPartID", BodyPartID},
        {"DiagnosticCodeID", DiagnosticCodeID},
        {"DivisionID", DivisionID},
        {"NetworkID", NetworkID},
        {"LocationID", LocationID},
        {"ServiceLocationID", ServiceLocationID},
        {"ZoneID", ZoneID},
        {"TreatmentLocationID", TreatmentLocationID},
        {"BillingStatusID", BillingStatusID},
        {"UserID", UserID},
        {"ActionID", KalmoraReportModuleRow(u"M_412").ID},
        {"SecurityUserID", r.Session().UserID},
        {"IsUSEdition", BoolToYN(r.CountryID() == 2)},
        {"QueueID", FQueueID},
    };
    QVariantList out;
    // A name without an entry still adds an invalid value, so the later parameters keep their
    // places.
    for (const QString &name : ParamNames(AQuery))
        out << values.value(name);
    return out;
}

// The closing batch over all providers or payors is reported as type 2, except that type 3 stays
// as it is. Type 5, for example, becomes 2 in that batch, while outside it every type passes
// through.
int TKalmoraCustomRevenueReport::EffectiveReportType(int AReportType, bool ASummaryBatch)
{
    return ASummaryBatch && AReportType != 3 ? 2 : AReportType;
}

// Joins the user with the date and time of entry and leaves out what is unknown. Midnight counts
// as no time given: 00:00:00 adds nothing, while 14:05:00 adds " at 14:05:00". Date and time are
// tested separately, so either can appear alone.
QString TKalmoraCustomRevenueReport::EnteredByText(const QString &AUser, const QDate &ADate, const QTime &ATime)
{
    const QString time = ATime.isValid() && ATime.msecsSinceStartOfDay() > 0
                             ? QStringLiteral(" at ") + ATime.toString(QStringLiteral("hh:mm:ss"))
                             : QString();
    const QString date = ADate.isValid() ? QStringLiteral(" on ") + HeaderDate(ADate) : QString();
    // Both texts go into one arg() call, which fills the places in a single pass; a user name
    // containing "%2" is therefore not filled in a second time.
    return QStringLiteral("Entered by: %1%2").arg(AUser, date + time);
}

// Gives the queue back but leaves FQueueID as it is. A caller that goes on using the object has to
// clear the number, as ResetRevenueQueue does; the destructor need not.
void TKalmoraCustomRevenueReport::ReleaseRevenueQueue()
{
    if (FQueueID > 0)
        CallFunc(ReportRevenueLocal::ServiceReport, QStringLiteral("RemoveRevenueQueue"), {QString::number(FQueueID)});
}

void TKalmoraCustomRevenueReport::ResetRevenueQueue()
{
    ReleaseRevenueQueue();
    // A queue given back is gone: nothing may release it twice or send it again.
    FQueueID = -1;
    // Without RespectMaxDurations no queue is requested, and later queries send -1 as QueueID.
    if (RespectMaxDurations)
        FQueueID = VarToInt(CallFunc(ReportRevenueLocal::ServiceReport, QStringLiteral("RevenueQueueID"), {}));
}

// Fills AList with "name=ID" lines for Batch to read and sets the batch count from it. The query
// runs with the report's own filters, since no batch exists yet. Returns false if it gives no
// dataset; the list is then empty and the batch count has not been touched.
bool TKalmoraCustomRevenueReport::LoadBatchList(TStringList &AList, TQuery AQuery, const QString &AFunc,
                                                const char *AName, const char *AID, const QString &AAll)
{
    const TQuery query = AQuery;
    AList.Clear();
    const std::unique_ptr<TDataSet> rows(OpenQuery(ReportRevenueLocal::ServiceReport, AFunc, ParamNames(query),
                                                   ParamValues(query, {ProviderID, PayorID, ServiceID, {}, {}})));
    if (!rows)
        return false;
    for (rows->First(); !rows->Eof(); rows->Next())
        AList.Add(rows->FieldByName(QLatin1String(AName))->AsString() + u'=' +
                  rows->FieldByName(QLatin1String(AID))->AsString());
    // The all-entry comes last and only if there are others: three providers give four batches,
    // the fourth with ID -1, while an empty result gives no batch at all. PrepareDatasets relies
    // on this order when it tests for the last batch.
    if (AList.Count() > 0)
        AList.Add(AAll + QStringLiteral("=-1"));
    SetBatchCount(AList.Count());
    return true;
}

// Settles the batch count, which the list or the fixed 1 provides, before the base class takes
// over. A list that cannot be loaded ends the preparation with false.
bool TKalmoraCustomRevenueReport::BeforePrepare()
{
    if (!Resources())
        return false;
    if (Resources()->IsVelmara())
        ResetRevenueQueue();
    // The provider list wins if both options are set. Batch tests them in the same order, and the
    // two must agree, or it would read the list that was not loaded.
    if (ProviderIndividually) {
        if (!LoadBatchList(FProviderList, TQuery::Providers, QStringLiteral("RevenueProviders"), "PROVIDER_NAME", "PROVIDER_ID",
                           QStringLiteral("All Providers")))
            return false;
    } else if (PayorIndividually) {
        if (!LoadBatchList(FPayorList, TQuery::Payors, QStringLiteral("RevenuePayors"), "PAYOR_NAME", "PAYOR_ID",
                           QStringLiteral("All Payors")))
            return false;
    } else {
        SetBatchCount(1);
    }
    return TKalmoraCustomReport::BeforePrepare();
}

// Translates a batch index into the filters of that run. Only the provider or the payor is
// replaced from its list; the other keeps the filter chosen in the options.
TKalmoraCustomRevenueReport::TBatch TKalmoraCustomRevenueReport::Batch(int ABatchIndex) const
{
    // A chosen fee package (ID 1 or above) takes the place of the service filter, so the service
    // is then sent as -1.
    TBatch batch{ProviderID, PayorID, PackageID < 1 ? ServiceID : -1, ProviderName, PayorName};
    const auto fromList = [ABatchIndex](const TStringList &AList, int &AID, QString &AName) {
        bool ok = false;
        // The line "All Providers=-1" yields ID -1 and that name. Text that is no number yields 0,
        // which keeps it apart from the -1 of the all-entry.
        AID = AList.ValueFromIndex(ABatchIndex).toInt(&ok);
        AID = ok ? AID : 0;
        AName = AList.Names(ABatchIndex);
    };
    if (ProviderIndividually)
        fromList(FProviderList, batch.Provider, batch.ProviderName);
    else if (PayorIndividually)
        fromList(FPayorList, batch.Payor, batch.PayorName);
    return batch;
}

// Describes the filters in words for the header. Provider and payor are taken from the batch, so
// each batch carries its own heading; the rest comes from the options and is the same in all of
// them.
void TKalmoraCustomRevenueReport::AddDescParams(const TBatch &ABatch)
{
    using namespace ReportRevenueLocal;
    const auto filter = [this](const char *AParam, int AID, const char *AAll, const char *APrefix, const QString &AName) {
        AddParam(QLatin1String(AParam), rptString, FilterText(AID, QLatin1String(AAll), QLatin1String(APrefix), AName));
    };
    filter("ProviderTypeDesc", ProviderTypeID, "All Provider Types", "Provider Type: ", ProviderTypeName);
    filter("ProviderDesc", ABatch.Provider, "All Providers", "Provider: ", ABatch.ProviderName);
    AddParam(QStringLiteral("ProviderIndividually"), rptBoolean, ProviderIndividually);
    AddParam(QStringLiteral("PayorIndividually"), rptBoolean, PayorIndividually);
    AddParam(QStringLiteral("OnePagePerClient"), rptBoolean, OnePagePerClient);
    filter("PayorDesc", ABatch.Payor, "All Payors", "Payor: ", ABatch.PayorName);
    filter("ClientDesc", ClientID, "All Clients", "Client: ", ClientName);
    filter("LedgerAccountDesc", LedgerAccountID, "All Ledger Accounts", "Ledger Account: ", LedgerAccountName);
    filter("FeeTypeDesc", FeeTypeID, "All Fee Types", "Fee Type: ", FeeTypeName);
    // Goes from general to specific: without a package or service the text names the fee type, so
    // a type called "Therapy" gives "All Therapy". A package is tested before a service, matching
    // Batch, where it displaces the service.
    QString service = FeeTypeID == -1 ? QStringLiteral("All Services") : QStringLiteral("All ") + FeeTypeName;
    if (PackageID >= 1)
        service = QStringLiteral("Fee Package: ") + PackageName;
    else if (ServiceID >= 1)
        service = QStringLiteral("Service: ") + ServiceName;
    AddParam(QStringLiteral("ServiceDesc"), rptString, service);
    AddParam(QStringLiteral("ReferralSourceDesc"), rptString, ReferralText(ReferralSourceID, ReferralSourceName));
    // Holds up to two parts, joined by "; " only if both filters are set; with neither the
    // parameter is still added, as an empty text.
    QStringList incident;
    if (BodyPartID > 0)
        incident << QStringLiteral("Body Part: ") + BodyPartName;
    if (DiagnosticCodeID > 0)
        incident << QStringLiteral("Diagnostic Code: ") + DiagnosticCodeName;
    AddParam(QStringLiteral("IncidentDiagnosisDesc"), rptString, incident.join(QStringLiteral("; ")));
    filter("DivisionDesc", DivisionID, "All Divisions", "Division: ", DivisionName);
    filter("NetworkDesc", NetworkID, "All Networks", "Network: ", NetworkName);
    AddParam(QStringLiteral("LocationDesc"), rptString, KalmoraChosenLocationText(LocationID, LocationName));
    filter("ZoneDesc", ZoneID, "All Zones", "Zone: ", ZoneName);
    filter("ServiceLocationDesc", ServiceLocationID, "All Service Locations", "Service Location: ", ServiceLocationName);
    filter("TreatmentLocationDesc", TreatmentLocationID, "All Treatment Locations", "Treatment Location: ",
           TreatmentLocationName);
    filter("UserDesc", UserID, "All Users", "Entered by: ", UserName);
}

void TKalmoraCustomRevenueReport::AddOptionParams(int AReportType)
{
    AddHeaderPeriod(StartDate, EndDate);
    AddParam(QStringLiteral("DateType"), rptInteger, DateType);
    AddParam(QStringLiteral("StartFrom"), rptString, HeaderDate(StartFrom));
    AddParam(QStringLiteral("EndTo"), rptString, HeaderDate(EndTo));
    // The type in force for this batch, which EffectiveReportType may have changed, and not the
    // ReportType option.
    AddParam(QStringLiteral("ReportType"), rptInteger, AReportType);
    AddParam(QStringLiteral("ShowDiagnosisInfo"), rptBoolean, ShowDiagnosisInfo);
    // Reversed on purpose of the parameter: the report receives true when financials are hidden.
    AddParam(QStringLiteral("NoFinancial"), rptBoolean, !ShowFinancials);
    AddParam(QStringLiteral("ShowBillingProvider"), rptBoolean, ShowBillingProvider);
    AddParam(QStringLiteral("IncludeComments"), rptBoolean, IncludeComments);
    AddParam(QStringLiteral("LocationKind"), rptString, LocationKind);
}

// Adds the five totals of the batch. They are computed from the "Revenue" table in FLocalSQL, so
// it must already hold this batch's rows. With financials off or no dataset the parameters are
// still added, all with their starting values, the two counts being 0.
void TKalmoraCustomRevenueReport::AddTotals(TDataSet *ARevenue)
{
    Currency client, payor, amount;
    int clients = 0, incidents = 0;
    if (ShowFinancials && ARevenue) {
        // Splits the amounts by PAYOR_TYPE. A row that is neither 'PT' nor 'PA' counts in the
        // total amount only, so the client and payor charges need not add up to it. Grouping by
        // client also lets the loop count the clients.
        const std::unique_ptr<TMemTable> byClient(FLocalSQL.Query(QStringLiteral(
            "select CLIENT_ID, sum(if(PAYOR_TYPE = 'PT', AMOUNT, 0.0)) as CLIENT_CHARGE, sum(if(PAYOR_TYPE = 'PA', "
            "AMOUNT, 0.0)) as PAYOR_CHARGE, sum(AMOUNT) as AMOUNT from Revenue where REVENUE_FLAG <> 0 group by "
            "CLIENT_ID")));
        for (byClient->First(); !byClient->Eof(); byClient->Next()) {
            // Each client's sums become fixed point before they add up.
            client += byClient->FieldByName(QStringLiteral("CLIENT_CHARGE"))->AsCurrency();
            payor += byClient->FieldByName(QStringLiteral("PAYOR_CHARGE"))->AsCurrency();
            amount += byClient->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency();
            ++clients;
        }
        // One row per incident remains after grouping, so the number of rows is the number of
        // different incidents, however many services each has.
        incidents = FLocalSQL
                        .Query(QStringLiteral(
                            "select INCIDENT_ID from Revenue where REVENUE_FLAG <> 0 group by INCIDENT_ID"))
                        ->RecordCount();
    }
    AddParam(QStringLiteral("TotalClientCharge"), rptCurrency, QVariant::fromValue(client));
    AddParam(QStringLiteral("TotalPayorCharge"), rptCurrency, QVariant::fromValue(payor));
    AddParam(QStringLiteral("TotalAmount"), rptCurrency, QVariant::fromValue(amount));
    AddParam(QStringLiteral("TotalClients"), rptInteger, clients);
    AddParam(QStringLiteral("TotalIncidents"), rptInteger, incidents);
}

// Adds the summaries of the batch: services and diagnoses come from the server, the others from
// the local "Revenue" table. AReportType has to be the type in force for the batch, as it decides
// which local summaries carry rows.
void TKalmoraCustomRevenueReport::AddSummaries(const TBatch &ABatch, int AReportType)
{
    using namespace ReportRevenueLocal;
    const bool velmara = Resources()->IsVelmara();
    const bool providerOrLedger = AReportType == 3 || AReportType == 5;
    // The two layouts sum different duration columns. Both texts end with a comma and a space,
    // since they are put in the middle of a column list.
    const QString durations =
        velmara ? QStringLiteral("sum(DURATION_HRS * 1.00) as DURATION_HRS, sum(ADMIN_DURATION_HRS * 1.00) as "
                                 "ADMIN_DURATION_HRS, ")
                : QStringLiteral("sum(DURATION) as DURATION, sum(ADMIN_DURATION) as ADMIN_DURATION, ");
    // With AEmpty the statement gains "and 0 = 1", which no row meets: the dataset is still added
    // under its name with its columns, but has no rows. release() gives up the pointer, so the
    // table is not deleted here after being handed to the report.
    const auto local = [&](const char *AName, const char *ASql, bool AEmpty) {
        const QString sql = QString::fromLatin1(ASql)
                                .replace(QStringLiteral("%1"), durations)
                                .replace(QStringLiteral("%2"), AEmpty ? QStringLiteral("and 0 = 1 ") : QString());
        AddDataSet(QLatin1String(AName), FLocalSQL.Query(sql).release());
    };
    AddDataSet(QStringLiteral("SumByServices"),
               CreateQuery(ServiceReport, QStringLiteral("RevenueFeeSummary"), ParamNames(TQuery::FeeSummary),
                           ParamValues(TQuery::FeeSummary, ABatch)));
    local("SumByFeeType", SumByFeeType, velmara || providerOrLedger);
    // Left empty once a single location is chosen, as the summary could then hold little more than
    // the total.
    local("SumByLocation", SumByLocation, LocationID > 0 || providerOrLedger);
    local("SumByDivision", SumByDivision, velmara || providerOrLedger);
    // The only summary left out entirely for Velmara instead of being added empty. Elsewhere it is
    // filled for type 5 too, and emptied for type 3 alone.
    if (!velmara)
        local("SumByLedgerAccount", SumByLedgerAccount, AReportType == 3);
    // Must stand before the loop, because ParamValues copies FQueueID into the three queries as
    // they are created.
    if (velmara && ShowDiagnosisInfo)
        ResetRevenueQueue();
    int index = 0;
    // The position in this list is the DiagIndex sent: 1 for body parts, 2 for injuries, 3 for
    // diagnoses. Reordering the names would put the results under the wrong datasets.
    for (const char *name : {"SumByBodyPart", "SumByInjury", "SumByDiagnosis"})
        AddDataSet(QLatin1String(name),
                   CreateQuery(ServiceReport, QStringLiteral("RevenueSummaryByDiagnosis"),
                               ParamNames(TQuery::DiagnosisSummary), ParamValues(TQuery::DiagnosisSummary, ABatch, ++index)));
    // The condition is the reverse of the ones above: rows by provider appear for types 3 and 5
    // only, where the fee type, location and division summaries are empty.
    local("SumByProviders", SumByProviders, !providerOrLedger);
}

// Prepares one batch: filters and type first, then header parameters, the main query, and last
// what is computed from it. The base class's answer is kept and returned at the end; a false one
// does not stop the remaining steps.
bool TKalmoraCustomRevenueReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportRevenueLocal;
    if (!Resources())
        return false;
    const TBatch batch = Batch(ABatchIndex);
    // True for the all-entry of the list in use. A report that is not split is never a summary
    // batch, even though its provider and payor may be -1 as well.
    const bool summaryBatch = (ProviderIndividually && batch.Provider == -1) || (PayorIndividually && batch.Payor == -1);
    const int reportType = EffectiveReportType(ReportType, summaryBatch);
    // Renews the queue for the closing batch over all providers: with four batches that is index
    // 3, since 3 + 1 = 4. It has to happen before the main query's values are built, or they would
    // carry the earlier number.
    if (Resources()->IsVelmara() && ProviderIndividually && ABatchIndex + 1 == BatchCount())
        ResetRevenueQueue();
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, false);
    AddOptionParams(reportType);
    AddDescParams(batch);
    AddParam(QStringLiteral("IncludeSalesTaxes"), rptBoolean, IncludeSalesTaxes);
    AddParam(QStringLiteral("UsePredictiveValues"), rptBoolean, UsePredictiveValues);
    AddParam(QStringLiteral("DurationType"), rptInteger, DurationType);
    AddParam(QStringLiteral("ShowUser"), rptBoolean, ShowUser);
    AddParam(QStringLiteral("HideEntryDate"), rptBoolean, HideEntryDate);
    AddParam(QStringLiteral("HideCountInfo"), rptBoolean, HideCountInfo);
    const TKalmoraGlobalSettings *settings = Resources()->GlobalSettings();
    AddParam(QStringLiteral("UseRVU"), rptBoolean, settings && settings->UseRVU());

    // Any display order other than "C" means by entry date. Together with the split by provider
    // this selects one of four server functions; a split by payor uses the same two as an
    // undivided report.
    const bool byClient = DisplayOrder == QLatin1String("C");
    const QString func = ProviderIndividually ? (byClient ? QStringLiteral("RevenueProvidersByClient")
                                                          : QStringLiteral("RevenueProvidersByEntryDate"))
                                              : (byClient ? QStringLiteral("RevenueByClient")
                                                          : QStringLiteral("RevenueByEntryDate"));
    // Drops the previous batch's table, so that the statements below see only the rows of this
    // batch.
    FLocalSQL.Clear();
    TDataSet *revenue = OpenQuery(ServiceReport, func, ParamNames(TQuery::Main), ParamValues(TQuery::Main, batch));
    AddDataSet(Revenue, revenue);
    // The report and FLocalSQL refer to the same dataset, so it has to stay alive as long as local
    // statements run on it. AddTotals and AddSummaries depend on this registration and must follow
    // it.
    FLocalSQL.AddDataset(Revenue, revenue);
    AddTotals(revenue);
    AddSummaries(batch, reportType);
    return answer;
}

// Appends a heading line and one line per revenue row to Dta. The name from the base class is
// returned on every path; without resources or a dataset nothing more is added, not even the
// heading.
QString TKalmoraCustomRevenueReport::ExportData(TStrings &Dta)
{
    using namespace ReportRevenueLocal;
    const QString name = TKalmoraCustomReport::ExportData(Dta);
    if (!Resources())
        return name;
    // The export is a single run with the billing provider shown. ShowBillingProvider and
    // PayorIndividually are among the parameters sent, so they must be set before ParamValues is
    // called; all three settings stay on the object afterwards.
    ShowBillingProvider = true;
    ProviderIndividually = false;
    PayorIndividually = false;
    const bool velmara = Resources()->IsVelmara();
    if (velmara)
        ResetRevenueQueue();
    const std::unique_ptr<TDataSet> ds(OpenQuery(ServiceReport, QStringLiteral("RevenueExp"), ParamNames(TQuery::Export),
                                                 ParamValues(TQuery::Export, {ProviderID, PayorID, ServiceID, {}, {}})));
    if (!ds)
        return name;
    const bool us = Resources()->CountryID() == 2;
    const TKalmoraGlobalSettings *settings = Resources()->GlobalSettings();
    std::vector<TKalmoraExportColumn> columns;
    // ExportValues builds its layout from the same three values, and headings and cells are
    // matched by position alone. A change to the arguments here has to be made there too.
    for (const TExportRow *row : ExportLayout(velmara, us, ShowUser)) {
        if (!row) {
            columns.push_back({QStringLiteral("User/Entry Info"), Q::Quoted, Q::Quoted});
            continue;
        }
        QString title = QLatin1String(row->Title);
        // Compares pointers, not characters, which works because the table uses these very
        // constants.
        if (row->Title == PostalTitle)
            title = settings ? settings->PostalCodeCaption() : QString();
        else if (row->Title == ProviderLicenceTitle)
            title = TKalmoraCustomReportResources::GetLicenseCaption(QStringLiteral("Provider"));
        else if (row->Title == BillingLicenceTitle)
            title = TKalmoraCustomReportResources::GetLicenseCaption(QStringLiteral("Billing Provider"));
        columns.push_back({title, row->TitleQuoting, row->ValueQuoting});
    }
    // Written before the rows are read, so an export without revenue still has its heading line.
    Dta.Add(KalmoraExportHeader(columns));
    for (ds->First(); !ds->Eof(); ds->Next())
        Dta.Add(KalmoraExportLine(columns, ExportValues(*ds, velmara, us)));
    return name;
}

// Gives the cells of one row in layout order, exactly one for each column: every branch has to add
// a value, even an empty one, or the later cells would slide under the wrong headings.
QStringList TKalmoraCustomRevenueReport::ExportValues(TDataSet &ARow, bool AVelmara, bool AUSEdition) const
{
    using namespace ReportRevenueLocal;
    using R = TKalmoraCustomReportResources;
    QStringList values;
    for (const TExportRow *row : ExportLayout(AVelmara, AUSEdition, ShowUser)) {
        if (!row) {
            values << UserCell(ARow);
            continue;
        }
        const QString text = FieldText(ARow, row->Field);
        switch (row->Cell) {
        case TCell::Text: values << text; break;
        case TCell::Phone: values << R::FormatPhoneNumber(text); break;
        case TCell::PostalCode:
            // The country comes from the row itself, so one export can hold postal codes in
            // several formats. A country that is empty or no number is passed on as 0.
            values << Resources()->FormatPostalCode(text, FieldText(ARow, "COUNTRY_ID").toInt());
            break;
        case TCell::YesNo: values << R::GetBoolString(text); break;
        // Text that is no number becomes 0 before it is formatted; the two time columns work the
        // same way.
        case TCell::Duration: values << R::GetDuration(text.toInt()); break;
        case TCell::Time: values << R::GetTime(text.toInt()); break;
        case TCell::Deleted: values << (text.toInt() == 0 ? QStringLiteral("X") : QString()); break;
        }
    }
    return values;
}

// Builds the cell of the user column. A date or time field that is missing or null is passed on as
// an invalid value, which EnteredByText leaves out, so such a row still shows its user.
QString TKalmoraCustomRevenueReport::UserCell(TDataSet &ARow)
{
    const TField *date = ARow.FindField(QStringLiteral("ENTRY_DATE"));
    const TField *time = ARow.FindField(QStringLiteral("ENTRY_TIME"));
    return EnteredByText(ReportRevenueLocal::FieldText(ARow, "USER_NAME"),
                         date && !date->IsNull() ? date->AsDateTime().date() : QDate(),
                         time && !time->IsNull() ? time->AsDateTime().time() : QTime());
}
