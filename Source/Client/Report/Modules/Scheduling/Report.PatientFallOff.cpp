/*
 * Prepares the patient fall-off report for printing and writes its export. The two are linked:
 * PrepareDatasets runs ExportData into a scratch list to learn the patient count for the header,
 * then adds its own query for the printed rows. AddFilterParams supplies the closing parameters of
 * both queries, and ExportValues delivers a row's fields in the order of the column table.
 * Resources must be present for either path, and PrepareDatasets may change the location fields as
 * it runs.
 */
#include "Modules/Scheduling/Report.PatientFallOff.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.Export.h"
#include "Kit/Report.Modules.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace ReportPatientFallOffLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

using Q = TKalmoraExportQuoting;

// The columns of the export; the tenth title is the practice's postal code caption.
const TKalmoraExportColumn Columns[] = {
    {QStringLiteral("Salutation"), Q::Bare, Q::Quoted},
    {QStringLiteral("First Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Last Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Birth Date"), Q::Quoted, Q::Bare},
    {QStringLiteral("Home Phone"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Work Phone"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Street"), Q::Bare, Q::Quoted},
    {QStringLiteral("City"), Q::Bare, Q::Quoted},
    {QStringLiteral("Region"), Q::Bare, Q::Quoted},
    {QString(), Q::Bare, Q::AsGiven},
    {QStringLiteral("Home Email"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Work Email"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Last Date Attended"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Last Status"), Q::Quoted, Q::Quoted},
    {QStringLiteral("# Days Attend"), Q::Quoted, Q::Bare},
    {QStringLiteral("# Days No Show"), Q::Quoted, Q::Bare},
    {QStringLiteral("# Days Cancel"), Q::Quoted, Q::Bare},
    {QStringLiteral("Charges"), Q::Bare, Q::Bare},
    {QStringLiteral("Division Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Managing Provider Last Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Managing Provider First Name"), Q::Quoted, Q::Quoted},
};
// Zero-based index of the tenth column, whose empty title ExportData fills in at run time; it must
// move along with that entry.
constexpr int PostalColumn = 9;

// Status letters and their words, in the order the words are written.
const std::pair<QChar, const char *> Statuses[] = {
    {u'P', "Pending"},           {u'A', "Arrived"}, {u'C', "Complete"},  {u'X', "Client Cancelled"},
    {u'T', "Therapist Cancelled"}, {u'L', "Late"},  {u'N', "Not attend"}, {u'B', "Block"},
    {u'R', "Rebooked"},          {u'H', "Hold"},
};

const auto Text = KalmoraExportField;

} // namespace ReportPatientFallOffLocal

QString TKalmoraCustomPatientFallOffReport::ProviderDescription() const
{
    // No name means no line, whatever the provider type and ID are.
    if (ProviderName.isEmpty())
        return ProviderName;
    // ID 0, no provider, still gets the prefix for a managing provider but not for a last provider
    // below. With -1 both types show the name alone.
    if (ProviderTypeID == 1 && ProviderID >= 0)
        return QStringLiteral("Managing Provider: ") + ProviderName;
    if (ProviderTypeID == 2 && ProviderID > 0)
        return QStringLiteral("Last Provider: ") + ProviderName;
    return ProviderName;
}

QString TKalmoraCustomPatientFallOffReport::StatusWords(const QString &ALetters)
{
    // Pieces are compared whole and untrimmed: "X,A,A" gives "Arrived/Client Cancelled", but "A,
    // X" gives only "Arrived" because " X" matches no letter. Unknown letters are dropped, and an
    // empty list gives an empty text.
    const QStringList letters = ALetters.split(u',');
    QStringList words;
    for (const auto &[letter, word] : ReportPatientFallOffLocal::Statuses)
        if (letters.contains(QString(letter)))
            words << QLatin1String(word);
    return words.join(u'/');
}

// Appends to lists the caller has begun, six names and six values in the same order. It reads the
// session without a check, so callers must have made sure of Resources() first, as both do.
void TKalmoraCustomPatientFallOffReport::AddFilterParams(QStringList &ANames, QVariantList &AValues) const
{
    ANames << QStringLiteral("ProviderID") << QStringLiteral("ProviderTypeID") << QStringLiteral("DivisionID")
           << QStringLiteral("LocationID") << QStringLiteral("ActionID") << QStringLiteral("UserID");
    // The module row named here is the one the class is declared with, "M_422"; the two have to
    // stay the same.
    AValues << ProviderID << ProviderTypeID << DivisionID << LocationID << KalmoraReportModuleRow(u"M_422").ID
            << Resources()->Session().UserID;
}

bool TKalmoraCustomPatientFallOffReport::PrepareDatasets(int ABatchIndex)
{
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, true);
    // The count comes from a full export into a temporary list, which costs an extra server query
    // on each print. One line is taken off for the titles: 13 lines mean 12 patients. An empty
    // list, left when the export query gives no dataset, counts as 0 instead of -1.
    TStringList exported;
    ExportData(exported);
    const int patients = exported.Count() > 0 ? exported.Count() - 1 : 0;
    const QString provider = ProviderDescription();
    // Without multiple sites the location becomes -1 with no name. The members themselves are
    // overwritten, so the header line and query below use these values and they remain after the
    // run.
    if (!MultipleSites()) {
        LocationID = -1;
        LocationName.clear();
    }
    AddParam(QStringLiteral("SinceDate"), rptString, HeaderDate(SinceDate));
    AddParam(QStringLiteral("LastVisitDate"), rptString, HeaderDate(LastVisitDate));
    AddParam(QStringLiteral("ReportType"), rptInteger, ReportType);
    AddParam(QStringLiteral("ShowClientNotes"), rptBoolean, ShowClientNotes);
    AddParam(QStringLiteral("ShowIncidentPhysician"), rptBoolean, ShowIncidentPhysician);
    AddParam(QStringLiteral("ShowDiagnosisInfo"), rptBoolean, ShowDiagnosisInfo);
    AddParam(QStringLiteral("ShowFinancials"), rptBoolean, ShowFinancials);
    AddParam(QStringLiteral("ShowEmails"), rptBoolean, ShowEmails);
    AddParam(QStringLiteral("ProviderDesc"), rptString, provider);
    AddParam(QStringLiteral("DivisionDesc"), rptString, DivisionName);
    AddParam(QStringLiteral("LocationDesc"), rptString, LocationName);
    AddParam(QStringLiteral("PatientCount"), rptInteger, patients);

    // Nine names paired by position with the nine values below; AddFilterParams then extends both
    // lists to fifteen.
    QStringList names{QStringLiteral("SinceDate"),
                      QStringLiteral("LastVisitDate"),
                      QStringLiteral("ReportType"),
                      QStringLiteral("ShowClientNotes"),
                      QStringLiteral("ShowIncidentPhysician"),
                      QStringLiteral("ShowDiagnosisInfo"),
                      QStringLiteral("ShowFinancials"),
                      QStringLiteral("IncludeNoServiceClients"),
                      QStringLiteral("ShowEmails")};
    QVariantList values{SinceDate,
                        LastVisitDate,
                        ReportType,
                        BoolToYN(ShowClientNotes),
                        BoolToYN(ShowIncidentPhysician),
                        BoolToYN(ShowDiagnosisInfo),
                        BoolToYN(ShowFinancials),
                        BoolToYN(IncludeNoServiceClients),
                        BoolToYN(ShowEmails)};
    AddFilterParams(names, values);
    // The sort order is not a parameter: it picks one of two server queries that take the same
    // parameters.
    const QString func = OrderByClientName ? QStringLiteral("PatientFallOffByClientName")
                                           : QStringLiteral("PatientFallOffByLastAttended");
    // Either query is added under the same dataset name, so the order chosen makes no difference
    // to what the dataset is called.
    AddDataSet(QStringLiteral("PatientFallOff"),
               CreateQuery(ReportPatientFallOffLocal::ServiceReport, func, names, values));
    return answer;
}

QString TKalmoraCustomPatientFallOffReport::ExportData(TStrings &Dta)
{
    using namespace ReportPatientFallOffLocal;
    const QString name = TKalmoraCustomReport::ExportData(Dta);
    if (!Resources())
        return name;
    // Eight parameters here and six from AddFilterParams. The e-mail switch is not sent, and both
    // e-mail columns belong to the export whatever its setting.
    QStringList names{QStringLiteral("SinceDate"),         QStringLiteral("LastVisitDate"),
                      QStringLiteral("ReportType"),        QStringLiteral("ShowClientNotes"),
                      QStringLiteral("ShowIncidentPhysician"), QStringLiteral("ShowDiagnosisInfo"),
                      QStringLiteral("ShowFinancials"),    QStringLiteral("IncludeNoServiceClients")};
    // The export never carries the detail lines.
    QVariantList values{SinceDate, LastVisitDate, ReportType, BoolToYN(false), BoolToYN(false), BoolToYN(false),
                        BoolToYN(ShowFinancials), BoolToYN(IncludeNoServiceClients)};
    AddFilterParams(names, values);
    // Owned here and released on return. Without a dataset nothing is added to Dta, the case
    // PrepareDatasets counts as no patients.
    const std::unique_ptr<TDataSet> ds(
        OpenQuery(ServiceReport, QStringLiteral("PatientFallOffExp"), names, values));
    if (!ds)
        return name;
    // Copied because the table is constant while the postal code title depends on the practice's
    // settings.
    std::vector<TKalmoraExportColumn> columns(std::begin(Columns), std::end(Columns));
    const TKalmoraGlobalSettings *settings = Resources()->GlobalSettings();
    // Missing settings leave the title empty, but the column stays, so the values after it keep
    // their places.
    columns[PostalColumn].Title = settings ? settings->PostalCodeCaption() : QString();
    KalmoraExportRows(Dta, *ds, columns, [this](TDataSet &ARow) { return ExportValues(ARow); });
    return name;
}

QStringList TKalmoraCustomPatientFallOffReport::ExportValues(TDataSet &ARow) const
{
    using namespace ReportPatientFallOffLocal;
    // Dereferenced without a check: ExportData, which calls this for its rows, has already
    // returned if there are no resources.
    const TKalmoraCustomReportResources &r = *Resources();
    // Twenty-one values in the order of Columns; a field added or moved here needs the same change
    // there. Phone numbers and the postal code are formatted and status letters become words,
    // while the rest goes out as read. A country that is empty or not a number reaches the postal
    // code formatter as 0.
    return {Text(ARow, "SALUTATION"),
            Text(ARow, "FIRST_NAME"),
            Text(ARow, "LAST_NAME"),
            Text(ARow, "BIRTH_DATE"),
            r.FormatPhoneNumber(Text(ARow, "HOME_PHONE")),
            r.FormatPhoneNumber(Text(ARow, "WORK_PHONE")),
            Text(ARow, "STREET"),
            Text(ARow, "CITY"),
            Text(ARow, "REGION"),
            r.FormatExportPostalCode(Text(ARow, "POSTAL_CODE"), Text(ARow, "COUNTRY_ID").toInt()),
            Text(ARow, "HOME_EMAIL"),
            Text(ARow, "WORK_EMAIL"),
            Text(ARow, "LAST_ATTENDED"),
            StatusWords(Text(ARow, "LAST_STATUS")),
            Text(ARow, "DAYS_ATTEND"),
            Text(ARow, "DAYS_NOSHOW"),
            Text(ARow, "DAYS_CANCEL"),
            Text(ARow, "TOTAL_CHARGE"),
            Text(ARow, "DIVISION_NAME"),
            Text(ARow, "PRIMARYPROVIDER_LASTNAME"),
            Text(ARow, "PRIMARYPROVIDER_FIRSTNAME")};
}
