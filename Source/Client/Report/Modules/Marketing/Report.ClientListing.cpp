/*
 * Turns the chosen filters into the printed client listing and into its export. PrepareDatasets
 * runs the listing query, totals it per division with local SQL and, if any client was counted,
 * adds the gender and postal summaries; ExportData runs a query of its own and writes its rows.
 * QueryParams serves all four queries, picking names and values by the positions in ParamRows. The
 * Columns table is walked twice for an export, once for the titles and once for the cells of each
 * row, so both walks must skip the same entries. The report's public fields have to be set before
 * either path starts.
 */
#include "Modules/Marketing/Report.ClientListing.h"

#include "FieldValue.h"
#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.Export.h"
#include "Kit/Report.LocationText.h"
#include "Kit/Report.Modules.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <algorithm>
#include <memory>

namespace ReportClientListingLocal {

using FieldValue::Text;

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

// Each parameter's position in the listing, gender summary, postal summary
// and export queries; 0 where the query does not take it.
struct TParamRow
{
    // Must be spelled exactly like the key in the value table of QueryParams, which is looked up
    // by this name.
    const char *Name;
    // Indexed by TListingQuery, so the enum and these four numbers must keep the same order:
    // listing, gender, postal, export. Positions count from 1, which leaves 0 free to mean that
    // the query does not take the parameter.
    int Positions[4];
};
// Within each query the positions run without gaps: 1 to 32 for the listing, 1 to 27 for the
// gender summary and 1 to 26 for the postal summary and the export. A parameter put in the middle
// of one query therefore shifts the later numbers of that column only. PostalDigits, for example,
// is 12th in the listing, 7th and 6th in the summaries and absent from the export.
const TParamRow ParamRows[] = {
    {"ClientsRange", {1, 1, 1, 1}},        {"DateFrom", {2, 2, 2, 2}},
    {"DateTo", {3, 3, 3, 3}},              {"IncludeDiag", {4, 0, 0, 0}},
    {"IncludePayor", {5, 0, 0, 0}},        {"IncludeAppt", {6, 0, 0, 0}},
    {"IncludePhysician", {7, 0, 0, 0}},    {"IncludeEmp", {8, 0, 0, 0}},
    {"ShowGenderAgeAnalysis", {0, 4, 0, 0}}, {"ClientWithoutTRPlan", {9, 5, 4, 4}},
    {"IncludeAllIncidents", {10, 6, 5, 5}}, {"IncludeReferralSource", {11, 0, 0, 6}},
    {"PostalDigits", {12, 7, 6, 0}},       {"BirthMonthFrom", {13, 8, 7, 7}},
    {"BirthMonthTo", {14, 9, 8, 8}},       {"BirthDayFrom", {15, 10, 9, 9}},
    {"BirthDayTo", {16, 11, 10, 10}},      {"AgeFrom", {17, 12, 11, 11}},
    {"AgeTo", {18, 13, 12, 12}},           {"AssessStartDate", {19, 14, 13, 13}},
    {"AssessEndDate", {20, 15, 14, 14}},   {"AssessDateFlag", {21, 16, 15, 15}},
    {"ContactType", {22, 17, 16, 16}},     {"ContactID", {23, 18, 17, 17}},
    {"ApptRange", {24, 19, 18, 18}},       {"ApptCountFrom", {25, 20, 19, 19}},
    {"ApptCountTo", {26, 21, 20, 20}},     {"PayorID", {27, 22, 21, 21}},
    {"ProviderID", {28, 23, 22, 22}},      {"DivisionID", {29, 24, 23, 23}},
    {"LocationID", {30, 25, 24, 24}},      {"ActionID", {31, 26, 25, 25}},
    {"UserID", {32, 27, 26, 26}},
};

// Selects the conversion in ExportValues. YesNo hands the field's text to GetBoolString, while
// WorkersComp first reads the text as a number and asks whether it is above zero.
enum class TKind { Text, Phone, Postal, YesNo, WorkersComp };
using Q = TKalmoraExportQuoting;

// An export column: its caption and field, how the value is made, and
// whether the Velmara edition's 40 columns hold it.
struct TListingColumn
{
    // Null marks the one title that is not fixed: the postal code column, whose title ExportData
    // takes from the global settings.
    const char *Caption;
    Q CaptionQuoting;
    const char *Field;
    TKind Kind;
    // Separate from the caption's quoting because the two differ: "Gender" has a bare title over
    // quoted values, "On Hold" a quoted title over bare ones.
    Q ValueQuoting;
    // False drops the column from the Velmara edition, title and value together; the full edition
    // ignores this flag.
    bool Velmara;
};
// The order here is the order of the exported columns. Title and field share an entry, so moving
// an entry keeps them together. COUNTRY_ID has no entry, yet the export row must carry it, because
// the postal code is formatted by country.
const TListingColumn Columns[] = {
    {"Salutation", Q::Bare, "SALUTATION", TKind::Text, Q::Quoted, true},
    {"First Name", Q::Quoted, "FIRST_NAME", TKind::Text, Q::Quoted, true},
    {"Last Name", Q::Quoted, "LAST_NAME", TKind::Text, Q::Quoted, true},
    {"Gender", Q::Bare, "GENDER", TKind::Text, Q::Quoted, true},
    {"File #", Q::Quoted, "FILE_NUMBER", TKind::Text, Q::Quoted, false},
    {"Birth Date", Q::Quoted, "BIRTH_DATE", TKind::Text, Q::Quoted, true},
    {"Age", Q::Bare, "AGE", TKind::Text, Q::Quoted, true},
    {"Race", Q::Bare, "RACE_DESCRIPTION", TKind::Text, Q::Quoted, false},
    {"Home Phone", Q::Quoted, "HOME_PHONE", TKind::Phone, Q::Quoted, true},
    {"Work Phone", Q::Quoted, "WORK_PHONE", TKind::Phone, Q::Quoted, true},
    {"Other Phone", Q::Quoted, "OTHER_PHONE", TKind::Phone, Q::Quoted, true},
    {"Street", Q::Bare, "STREET", TKind::Text, Q::Quoted, true},
    {"City", Q::Bare, "CITY", TKind::Text, Q::Quoted, true},
    {"Region", Q::Bare, "REGION", TKind::Text, Q::Quoted, true},
    {nullptr, Q::Bare, "POSTAL_CODE", TKind::Postal, Q::Bare, true},
    {"Home Email", Q::Quoted, "HOME_EMAIL", TKind::Text, Q::Quoted, true},
    {"Contact by Home Email", Q::Quoted, "HOMEEMAIL_CONTACT", TKind::YesNo, Q::Quoted, true},
    {"Work Email", Q::Quoted, "WORK_EMAIL", TKind::Text, Q::Quoted, true},
    {"Contact by Work Email", Q::Quoted, "WORKEMAIL_CONTACT", TKind::YesNo, Q::Quoted, true},
    {"Contact Date", Q::Quoted, "CONTACT_DATE", TKind::Text, Q::Quoted, true},
    {"Injury Date", Q::Quoted, "INJURY_DATE", TKind::Text, Q::Quoted, true},
    {"Assessment Date", Q::Quoted, "ASSESSMENT_DATE", TKind::Text, Q::Quoted, true},
    {"Discharge Date", Q::Quoted, "DISCHARGE_DATE", TKind::Text, Q::Quoted, true},
    {"Discharge Status", Q::Quoted, "DISCHARGE_STATUS", TKind::Text, Q::Quoted, true},
    {"Division", Q::Bare, "DIVISION_NAME", TKind::Text, Q::Quoted, true},
    {"Managing Provider", Q::Quoted, "MANAGING_PROVIDER", TKind::Text, Q::Quoted, false},
    {"Incident Description", Q::Quoted, "INCIDENT_DESCRIPTION", TKind::Text, Q::Quoted, true},
    {"Diagnosis Code 1", Q::Quoted, "DIAG_CODE1", TKind::Text, Q::Quoted, true},
    {"Diagnosis Code 2", Q::Quoted, "DIAG_CODE2", TKind::Text, Q::Quoted, true},
    {"Diagnosis Code 3", Q::Quoted, "DIAG_CODE3", TKind::Text, Q::Quoted, true},
    {"Diagnosis Code 4", Q::Quoted, "DIAG_CODE4", TKind::Text, Q::Quoted, true},
    {"Service Office", Q::Quoted, "SERVICE_LOCATION", TKind::Text, Q::Quoted, false},
    {"Employer", Q::Bare, "EMPLOYER_NAME", TKind::Text, Q::Quoted, false},
    {"Occupation", Q::Bare, "OCCUPATION", TKind::Text, Q::Quoted, false},
    {"Incident Physician First Name", Q::Quoted, "PHYSICIAN_FIRSTNAME", TKind::Text, Q::Quoted, false},
    {"Incident Physician Last Name", Q::Quoted, "PHYSICIAN_LASTNAME", TKind::Text, Q::Quoted, false},
    {"County", Q::Bare, "EMPLOYER_COUNTY", TKind::Text, Q::Quoted, false},
    {"No Further Contact", Q::Quoted, "NO_FURTHER_CONTACT", TKind::YesNo, Q::Bare, true},
    {"Prefer Language", Q::Quoted, "PREFER_LANGUAGE", TKind::Text, Q::Quoted, true},
    {"Health Number", Q::Quoted, "HEALTH_NUMBER", TKind::Text, Q::Quoted, false},
    {"Payor #1", Q::Quoted, "PAYOR_NAME1", TKind::Text, Q::Quoted, false},
    {"Payor #1 Policy #", Q::Quoted, "POLICY_NUMBER1", TKind::Text, Q::Quoted, false},
    {"Payor #1 Group #", Q::Quoted, "GROUP_NUMBER1", TKind::Text, Q::Quoted, false},
    {"Payor #1 ID #", Q::Quoted, "ID_NUMBER1", TKind::Text, Q::Quoted, false},
    {"Payor #1 Claim #", Q::Quoted, "CLAIM_NUMBER1", TKind::Text, Q::Quoted, false},
    {"Payor #2", Q::Quoted, "PAYOR_NAME2", TKind::Text, Q::Quoted, false},
    {"Payor #2 Policy #", Q::Quoted, "POLICY_NUMBER2", TKind::Text, Q::Quoted, false},
    {"Payor #2 Group #", Q::Quoted, "GROUP_NUMBER2", TKind::Text, Q::Quoted, false},
    {"Payor #2 ID #", Q::Quoted, "ID_NUMBER2", TKind::Text, Q::Quoted, false},
    {"Payor #2 Claim #", Q::Quoted, "CLAIM_NUMBER2", TKind::Text, Q::Quoted, false},
    {"Guardian First Name", Q::Quoted, "GUARDIAN_FIRSTNAME", TKind::Text, Q::Quoted, false},
    {"Guardian Last Name", Q::Quoted, "GUARDIAN_LASTNAME", TKind::Text, Q::Quoted, false},
    {"Allergies", Q::Bare, "ALLERGIES", TKind::Text, Q::Quoted, true},
    {"First Injury Code", Q::Quoted, "INJURY_CODE", TKind::Text, Q::Quoted, true},
    {"First Body Part", Q::Quoted, "BODYPART_CODE", TKind::Text, Q::Quoted, true},
    {"Auto Call Phone #", Q::Quoted, "AUTOCALL_PHONE", TKind::Phone, Q::Quoted, true},
    {"Auto Text Phone #", Q::Quoted, "AUTOTEXT_PHONE", TKind::Phone, Q::Quoted, true},
    {"On Hold", Q::Quoted, "ON_HOLD", TKind::YesNo, Q::Bare, true},
    {"Treatment Location", Q::Quoted, "TREATMENT_LOCATION", TKind::Text, Q::Quoted, false},
    {"At Home", Q::Quoted, "AT_HOME", TKind::YesNo, Q::Bare, false},
    {"Referral Source Last Name", Q::Quoted, "REFERRALSOURCE_LASTNAME", TKind::Text, Q::Quoted, true},
    {"Referral Source First Name", Q::Quoted, "REFERRALSOURCE_FIRSTNAME", TKind::Text, Q::Quoted, true},
    {"WC ID", Q::Quoted, "WC_ID", TKind::WorkersComp, Q::Bare, true},
    {"Emergency Contact Last Name", Q::Quoted, "EMERGENCY_CONTACT_LASTNAME", TKind::Text, Q::Quoted, false},
    {"Emergency Contact First Name", Q::Quoted, "EMERGENCY_CONTACT_FIRSTNAME", TKind::Text, Q::Quoted, false},
    {"Emergency Contact Phone Number", Q::Quoted, "EMERGENCY_PHONE", TKind::Phone, Q::Quoted, false},
    {"Level of Functionality", Q::Quoted, "FUNC_LEVEL", TKind::Text, Q::Quoted, true},
    {"Family Physician First Name", Q::Quoted, "FAMILYDOCTOR_FIRSTNAME", TKind::Text, Q::Quoted, false},
    {"Family Physician Last Name", Q::Quoted, "FAMILYDOCTOR_LASTNAME", TKind::Text, Q::Quoted, false},
    {"Current Medications", Q::Quoted, "INTAKE_CURRENTMEDICATIONS", TKind::Text, Q::Quoted, false},
};

// Edition 1 is the one with the shorter export. Missing resources or settings count as not
// Velmara, which gives the full set of columns.
bool IsVelmara(const TKalmoraCustomReportResources *AResources)
{
    const TKalmoraGlobalSettings *settings = AResources ? AResources->GlobalSettings() : nullptr;
    return settings && settings->Edition() == 1;
}

} // namespace ReportClientListingLocal

TKalmoraCustomClientListingReport::TKalmoraCustomClientListingReport(QObject *AOwner) : TKalmoraTableReport(AOwner)
{
    // Both bounds start as today, so an untouched report has the flag value 3 and is limited by
    // assessment date. A caller that wants no bound must assign an invalid QDate.
    AssessStartDate = AssessEndDate = QDate::currentDate();
}

// Adds one bit per valid date: none gives 0, a start alone 1, an end alone 2 and both 3. Only
// validity is looked at, so an end before the start still gives 3.
int TKalmoraCustomClientListingReport::AssessDateFlag() const
{
    return (AssessStartDate.isValid() ? 1 : 0) + (AssessEndDate.isValid() ? 2 : 0);
}

// Copies ParamRows in table order, zeros included, so IncludeReferralSource comes out as 11, 0, 0,
// 6. It needs no report object, which lets the table be checked without running a query.
QList<std::pair<QString, QList<int>>> TKalmoraCustomClientListingReport::ParameterPositions()
{
    QList<std::pair<QString, QList<int>>> rows;
    for (const auto &row : ReportClientListingLocal::ParamRows)
        rows.append({QLatin1String(row.Name), QList<int>(std::begin(row.Positions), std::end(row.Positions))});
    return rows;
}

// Gathers the values of all parameters by name, then appends those the query takes in the order of
// their positions. It does not clear the two lists, so a caller that reuses them has to empty them
// first.
void TKalmoraCustomClientListingReport::QueryParams(TListingQuery AQuery, QStringList &ANames,
                                                    QVariantList &AValues) const
{
    // Every name in ParamRows needs an entry here. A missing one raises no error: the lookup
    // further down yields an invalid QVariant, which is passed on under that name.
    const QHash<QString, QVariant> values{
        {QStringLiteral("ClientsRange"), ClientsRange},
        {QStringLiteral("DateFrom"), DateFrom},
        {QStringLiteral("DateTo"), DateTo},
        {QStringLiteral("IncludeDiag"), BoolToYN(IncludeDiag)},
        {QStringLiteral("IncludePayor"), BoolToYN(IncludePayor)},
        {QStringLiteral("IncludeAppt"), BoolToYN(IncludeAppt)},
        {QStringLiteral("IncludePhysician"), BoolToYN(IncludePhysician)},
        {QStringLiteral("IncludeEmp"), BoolToYN(IncludeEmp)},
        {QStringLiteral("ShowGenderAgeAnalysis"), BoolToYN(ShowGenderAgeAnalysis)},
        {QStringLiteral("ClientWithoutTRPlan"), BoolToYN(ClientWithoutTRPlan)},
        {QStringLiteral("IncludeAllIncidents"), BoolToYN(IncludeAllIncidents)},
        {QStringLiteral("IncludeReferralSource"), BoolToYN(IncludeReferralSource)},
        {QStringLiteral("PostalDigits"), PostalDigits},
        {QStringLiteral("BirthMonthFrom"), BirthMonthFrom},
        {QStringLiteral("BirthMonthTo"), BirthMonthTo},
        {QStringLiteral("BirthDayFrom"), BirthDayFrom},
        {QStringLiteral("BirthDayTo"), BirthDayTo},
        {QStringLiteral("AgeFrom"), AgeFrom},
        {QStringLiteral("AgeTo"), AgeTo},
        {QStringLiteral("AssessStartDate"), AssessStartDate},
        {QStringLiteral("AssessEndDate"), AssessEndDate},
        {QStringLiteral("AssessDateFlag"), AssessDateFlag()},
        {QStringLiteral("ContactType"), ContactType},
        {QStringLiteral("ContactID"), ContactID},
        {QStringLiteral("ApptRange"), ApptRange},
        {QStringLiteral("ApptCountFrom"), ApptCountFrom},
        {QStringLiteral("ApptCountTo"), ApptCountTo},
        {QStringLiteral("PayorID"), PayorID},
        {QStringLiteral("ProviderID"), ProviderID},
        {QStringLiteral("DivisionID"), DivisionID},
        {QStringLiteral("LocationID"), LocationID},
        {QStringLiteral("ActionID"), KalmoraReportModuleRow(u"M_415").ID},
        {QStringLiteral("UserID"), Resources() ? Resources()->Session().UserID : 0},
    };
    // The position comes first in the pair because pairs compare by their first member, which
    // makes the plain sort below order by position.
    std::vector<std::pair<int, QString>> taken;
    // AQuery picks the column of positions. For the export, IncludeDiag has 0 and is skipped,
    // while IncludeReferralSource has 6 and is taken.
    for (const auto &row : ReportClientListingLocal::ParamRows)
        if (const int position = row.Positions[AQuery]; position > 0)
            taken.emplace_back(position, QLatin1String(row.Name));
    // Frees the result from the row order of ParamRows: a row may be added at the end of the table
    // and still land at its proper position.
    std::sort(taken.begin(), taken.end());
    // Name and value are appended together, so the two lists stay equal in length and matched by
    // index.
    for (const auto &[position, name] : taken) {
        ANames << name;
        AValues << values.value(name);
    }
}

QString TKalmoraCustomClientListingReport::PayorDesc() const
{
    return FilterText(PayorID, QStringLiteral("All Payors"), QStringLiteral("Payor: "), PayorName);
}

// With -2 the provider name is shown as it stands, without the "Provider: " prefix, so whoever
// sets -2 must also put the full wording into ProviderName.
QString TKalmoraCustomClientListingReport::ProviderDesc() const
{
    return ProviderID == -2 ? ProviderName
                            : FilterText(ProviderID, QStringLiteral("All Providers"), QStringLiteral("Provider: "),
                                         ProviderName);
}

// Unlike the provider, -2 has a fixed text here and DivisionName is ignored.
QString TKalmoraCustomClientListingReport::DivisionDesc() const
{
    return DivisionID == -2 ? QStringLiteral("No Division")
                            : FilterText(DivisionID, QStringLiteral("All Divisions"), QStringLiteral("Division: "),
                                         DivisionName);
}

QString TKalmoraCustomClientListingReport::LocationDesc() const
{
    return KalmoraChosenLocationText(LocationID, LocationName);
}

// Hands the template what it needs for its heading and layout; which clients are selected depends
// on QueryParams alone. A new filter therefore belongs there, and here only if it is to be shown.
// The totals are not among these because they are known only after the listing has been read.
void TKalmoraCustomClientListingReport::AddVariables()
{
    AddParam(QStringLiteral("ReportType"), rptInteger, ReportType);
    AddParam(QStringLiteral("ClientsRange"), rptInteger, ClientsRange);
    AddParam(QStringLiteral("ShowGenderAgeAnalysis"), rptBoolean, ShowGenderAgeAnalysis);
    AddParam(QStringLiteral("IncludeDiag"), rptBoolean, IncludeDiag);
    AddParam(QStringLiteral("IncludePayor"), rptBoolean, IncludePayor);
    AddParam(QStringLiteral("IncludeAppt"), rptBoolean, IncludeAppt);
    AddParam(QStringLiteral("IncludePhysician"), rptBoolean, IncludePhysician);
    AddParam(QStringLiteral("IncludeEmp"), rptBoolean, IncludeEmp);
    AddParam(QStringLiteral("IncludeReferralSource"), rptBoolean, IncludeReferralSource);
    AddParam(QStringLiteral("PostalDigits"), rptInteger, PostalDigits);
    // Passed as text already formatted by HeaderDate, hence the string type; the queries get the
    // dates themselves.
    AddParam(QStringLiteral("DateFrom"), rptString, HeaderDate(DateFrom));
    AddParam(QStringLiteral("DateTo"), rptString, HeaderDate(DateTo));
    AddParam(QStringLiteral("ContactDesc"), rptString, ContactDesc);
    AddParam(QStringLiteral("ApptRange"), rptInteger, ApptRange);
    AddParam(QStringLiteral("PayorDesc"), rptString, PayorDesc());
    AddParam(QStringLiteral("ProviderDesc"), rptString, ProviderDesc());
    AddParam(QStringLiteral("DivisionDesc"), rptString, DivisionDesc());
    AddParam(QStringLiteral("LocationDesc"), rptString, LocationDesc());
}

// Groups the listing by division with local SQL, adds up the totals and builds one line per
// division. A division with 3 flagged clients and 5 flagged incidents adds 3 and 5 to the totals
// and gives the line "5 of North" if its name is North. The counts are sums of the flag fields,
// not numbers of rows.
QString TKalmoraCustomClientListingReport::DivisionSummary(TDataSet *AListing, int &AClients, int &AIncidents)
{
    // Reset first, so that a query without a result leaves both totals at zero, which
    // PrepareDatasets takes as nothing to print.
    AClients = AIncidents = 0;
    // The name given here is the table name in the SQL below; the two must change together.
    FLocalSQL.AddDataset(QStringLiteral("ClientListingData"), AListing);
    // The result table belongs to this method and is freed on every way out, including the early
    // return.
    const std::unique_ptr<TMemTable> rows(
        FLocalSQL.Query(QStringLiteral("select DIVISION_NAME, sum(CLIENT_FLAG) as CLIENT_COUNT, sum(INCIDENT_FLAG) as "
                                       "INCIDENT_COUNT from ClientListingData group by DIVISION_NAME order by "
                                       "DIVISION_NAME")));
    QStringList lines;
    if (!rows)
        return QString();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        QString division = rows->FieldByName(QStringLiteral("DIVISION_NAME"))->AsString().trimmed();
        // Clients without a division still count in the totals, so their line needs a name as
        // well.
        if (division.isEmpty())
            division = QStringLiteral("Others");
        const int incidents = rows->FieldByName(QStringLiteral("INCIDENT_COUNT"))->AsInteger();
        // The totals add up over the groups, so they cover every division, the unnamed one
        // included.
        AClients += rows->FieldByName(QStringLiteral("CLIENT_COUNT"))->AsInteger();
        AIncidents += incidents;
        // The name is filled in last, so a division name that itself contains something like %1 is
        // not expanded again.
        lines << QStringLiteral("%1 of %2").arg(incidents).arg(division);
    }
    // The lines travel as a single string parameter; join puts breaks only between them, so there
    // is none at the end.
    return lines.join(QStringLiteral("\r\n"));
}

// Runs in a fixed order: base preparation, template variables, listing, totals, then the
// summaries. The listing has to come before the totals since they are computed from its rows.
bool TKalmoraCustomClientListingReport::PrepareDatasets(int ABatchIndex)
{
    using ReportClientListingLocal::ServiceReport;
    if (!Resources())
        return false;
    // Kept for the end and not tested here: the queries run whatever the base answered, and its
    // answer is returned only when there are clients.
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, false);
    AddVariables();
    // Drops tables registered by an earlier run, because DivisionSummary registers the new listing
    // under the same name each time.
    FLocalSQL.Clear();
    QStringList names;
    QVariantList values;
    QueryParams(lqListing, names, values);
    TDataSet *listing = CreateQuery(ServiceReport, QStringLiteral("ClientListing"), names, values);
    // Added before the totals are known, so the dataset is already registered when the method
    // returns false for an empty listing.
    AddDataSet(QStringLiteral("ClientListingData"), listing);
    // These stay zero when the listing could not be created, so a failed query and an empty one
    // end the same way. The test that follows looks at the client total: rows whose CLIENT_FLAG
    // adds up to 0 also print nothing.
    int clients = 0, incidents = 0;
    const QString summary = listing ? DivisionSummary(listing, clients, incidents) : QString();
    // An empty listing prints nothing.
    if (clients == 0)
        return false;
    AddParam(QStringLiteral("TotalClients"), rptInteger, clients);
    AddParam(QStringLiteral("TotalIncidents"), rptInteger, incidents);
    AddParam(QStringLiteral("SumByDivision"), rptString, summary);
    // Pairs each query's parameter column with its service function and with the dataset name it
    // is added under. The two names differ, so they cannot be derived from each other.
    const struct
    {
        TListingQuery Query;
        const char *Func, *Name;
    } summaries[] = {{lqSummaryByGender, "ClientListingSummaryByGender", "SummaryByGender"},
                     {lqSummaryByPostal, "ClientListingSummaryByPostal", "SummaryByPostal"}};
    // Both summaries are requested whatever the options say; ShowGenderAgeAnalysis and
    // PostalDigits reach the service as parameters instead of being tested here.
    for (const auto &s : summaries) {
        // QueryParams appends, so without clearing, the summary would also be sent the parameters
        // of the query before it.
        names.clear();
        values.clear();
        QueryParams(s.Query, names, values);
        AddDataSet(QLatin1String(s.Name), CreateQuery(ServiceReport, QLatin1String(s.Func), names, values));
    }
    return answer;
}

// Builds the titles from Columns, then has each row's values made by ExportValues. The returned
// name comes from the base method and is the same whether or not rows were written.
QString TKalmoraCustomClientListingReport::ExportData(TStrings &Dta)
{
    using namespace ReportClientListingLocal;
    const QString name = TKalmoraCustomReport::ExportData(Dta);
    // The lambda fills the parameter lists with the export's own positions, and the dataset
    // returned is owned here until the rows are written.
    const std::unique_ptr<TDataSet> ds(KalmoraExportQuery(*this, ServiceReport, QStringLiteral("ClientListingExp"),
                                                          [this](QStringList &ANames, QVariantList &AValues) {
                                                              QueryParams(lqExport, ANames, AValues);
                                                          }));
    if (!ds)
        return name;
    // Determined once and used for titles and values alike, so the two cannot disagree on which
    // columns are present.
    const bool velmara = IsVelmara(Resources());
    const TKalmoraGlobalSettings *settings = Resources()->GlobalSettings();
    std::vector<TKalmoraExportColumn> columns;
    // A null caption takes the settings' postal code title. Without settings the title is empty
    // but the column stays, so the values after it keep their places.
    for (const TListingColumn &c : Columns)
        if (!velmara || c.Velmara)
            columns.push_back({c.Caption ? QLatin1String(c.Caption)
                                         : (settings ? settings->PostalCodeCaption() : QString()),
                               c.CaptionQuoting, c.ValueQuoting});
    KalmoraExportRows(Dta, *ds, columns, [this, velmara](TDataSet &ARow) { return ExportValues(ARow, velmara); });
    return name;
}

// Returns one value for each title ExportData kept, in the same order. Quotes are not added here,
// since each column's quoting was already handed over with its title.
QStringList TKalmoraCustomClientListingReport::ExportValues(TDataSet &ARow, bool AVelmara) const
{
    using namespace ReportClientListingLocal;
    const TKalmoraCustomReportResources &r = *Resources();
    QStringList values;
    for (const TListingColumn &c : Columns) {
        // Must match the test in ExportData; if they differed, every later value would stand under
        // the wrong title.
        if (AVelmara && !c.Velmara)
            continue;
        const QString text = Text(ARow, c.Field);
        switch (c.Kind) {
        case TKind::Phone:
            values << r.FormatPhoneNumber(text);
            break;
        case TKind::Postal:
            // The country comes from the same row. Text that is not a number, or is empty, turns
            // into country 0.
            values << r.FormatPostalCode(text, Text(ARow, "COUNTRY_ID").toInt());
            break;
        case TKind::YesNo:
            values << TKalmoraCustomReportResources::GetBoolString(text);
            break;
        case TKind::WorkersComp:
            // The field holds a number rather than a yes or no: "12" counts as true, while "0", an
            // empty text or one that is not a number gives 0 and so false.
            values << TKalmoraCustomReportResources::GetBoolString(text.toInt() > 0);
            break;
        case TKind::Text:
            values << text;
            break;
        }
    }
    return values;
}
