/*
 * Turns the chosen attendance options into a printed report or an export of counts per client.
 * Both paths stop early without resources, run the base class step first and then send the options
 * to the server as parallel lists of names and values. Printing also fills header variables for
 * the template, while the export reads the returned rows itself and writes a title line and one
 * line per row. The column table and ExportValues must keep the same order, with the managing
 * provider dropped from both in the Velmara edition.
 */
#include "Modules/Scheduling/Report.ClientAttendance.h"

#include "FieldValue.h"
#include "DB.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.Export.h"
#include "Kit/Report.LocationText.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>
#include <vector>

namespace ReportClientAttendanceLocal {

using FieldValue::Text;

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

using Q = TKalmoraExportQuoting;

// The columns of the export; the managing provider's is left out in the
// Velmara edition.
const TKalmoraExportColumn Columns[] = {
    {QStringLiteral("Patient Last Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Patient First Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("First Visit"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Last Visit"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Managing Provider"), Q::Quoted, Q::Quoted},
    {QStringLiteral("# Completed/Late/Arrived"), Q::Quoted, Q::Bare},
    {QStringLiteral("# Client Cancelled"), Q::Quoted, Q::Bare},
    {QStringLiteral("# Therapist Cancelled"), Q::Quoted, Q::Bare},
    {QStringLiteral("# No Show"), Q::Quoted, Q::Bare},
    {QStringLiteral("# Rebook"), Q::Quoted, Q::Bare},
    {QStringLiteral("# Hold"), Q::Quoted, Q::Bare},
};
// Zero-based place of "Managing Provider" in Columns; it has to follow that entry when columns are
// added or moved before it, since ExportData erases by this index.
constexpr int ProviderColumn = 4;

// A field the dataset lacks counts as 0, so the line keeps its number of columns and the unquoted
// value is still a number.
QString Count(TDataSet &ARow, const char *AField)
{
    const TField *field = ARow.FindField(QLatin1String(AField));
    return QString::number(field ? field->AsInteger() : 0);
}

} // namespace ReportClientAttendanceLocal

QString TKalmoraCustomClientAttendanceReport::ProviderDescription() const
{
    // Only the ID decides: -1 gives "All Providers" even when a name is still filled in, and
    // another ID shows the name as it stands.
    return ProviderID == -1 ? QStringLiteral("All Providers") : QStringLiteral("Provider: ") + ProviderName;
}

QString TKalmoraCustomClientAttendanceReport::DivisionDescription() const
{
    // For example, DivisionID 3 with the name "North" gives "Division: North", while -1 gives "All
    // Divisions".
    return DivisionID == -1 ? QStringLiteral("All Divisions") : QStringLiteral("Division: ") + DivisionName;
}

QString TKalmoraCustomClientAttendanceReport::LocationDescription() const
{
    return KalmoraChosenLocationText(LocationID, LocationName);
}

bool TKalmoraCustomClientAttendanceReport::PrepareDatasets(int ABatchIndex)
{
    if (!Resources())
        return false;
    // The base result is kept and returned at the end; a false answer does not stop the variables
    // and the query below from being added.
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, false);
    AddHeaderPeriod(StartDate, EndDate);
    AddParam(QStringLiteral("DateType"), rptInteger, DateType);
    AddParam(QStringLiteral("ReportType"), rptInteger, ReportType);
    // The header gets the future period as ready text, whereas the query further down gets the
    // same two fields as dates.
    AddParam(QStringLiteral("FutureStartDate"), rptString, HeaderDate(FutureStartDate));
    AddParam(QStringLiteral("FutureEndDate"), rptString, HeaderDate(FutureEndDate));
    AddParam(QStringLiteral("FutureApptFrom"), rptInteger, FutureApptFrom);
    AddParam(QStringLiteral("FutureApptTo"), rptInteger, FutureApptTo);
    AddParam(QStringLiteral("IncludeDischargeClients"), rptBoolean, IncludeDischargeClients);
    AddParam(QStringLiteral("IncludeClientAddress"), rptBoolean, IncludeClientAddress);
    AddParam(QStringLiteral("ShowEmails"), rptBoolean, ShowEmails);
    AddParam(QStringLiteral("ProviderDesc"), rptString, ProviderDescription());
    AddParam(QStringLiteral("DivisionDesc"), rptString, DivisionDescription());
    AddParam(QStringLiteral("LocationDesc"), rptString, LocationDescription());

    // Eighteen names, matched by position with the eighteen values below; a parameter added, moved
    // or removed in one list needs the same change in the other.
    const QStringList names{QStringLiteral("StartDate"),
                            QStringLiteral("EndDate"),
                            QStringLiteral("DateType"),
                            QStringLiteral("ReportType"),
                            QStringLiteral("FutureStartDate"),
                            QStringLiteral("FutureEndDate"),
                            QStringLiteral("IncludeDischargeClients"),
                            QStringLiteral("IncludeClientAddress"),
                            QStringLiteral("ShowClientNotes"),
                            QStringLiteral("ShowBillingRuleNotes"),
                            QStringLiteral("FutureApptFrom"),
                            QStringLiteral("FutureApptTo"),
                            QStringLiteral("ShowEmails"),
                            QStringLiteral("ProviderID"),
                            QStringLiteral("DivisionID"),
                            QStringLiteral("LocationID"),
                            QStringLiteral("ActionID"),
                            QStringLiteral("UserID")};
    // Switches pass through BoolToYN for the query, although the header variables above take them
    // as booleans.
    const QVariantList values{StartDate,
                              EndDate,
                              DateType,
                              ReportType,
                              FutureStartDate,
                              FutureEndDate,
                              BoolToYN(IncludeDischargeClients),
                              BoolToYN(IncludeClientAddress),
                              BoolToYN(ShowClientNotes),
                              BoolToYN(ShowBillingRuleNotes),
                              FutureApptFrom,
                              FutureApptTo,
                              BoolToYN(ShowEmails),
                              ProviderID,
                              DivisionID,
                              LocationID,
                              ReportID(),
                              Resources()->Session().UserID};
    // Two names are in play: "ClientAttn" is what the dataset is added under, "ClientAttendance"
    // is the query asked of the report service.
    AddDataSet(QStringLiteral("ClientAttn"),
               CreateQuery(ReportClientAttendanceLocal::ServiceReport, QStringLiteral("ClientAttendance"), names, values));
    return answer;
}

QString TKalmoraCustomClientAttendanceReport::ExportData(TStrings &Dta)
{
    using namespace ReportClientAttendanceLocal;
    // The name from the base class is the result on every path, so a caller can't tell from it
    // whether lines were written.
    const QString name = TKalmoraCustomReport::ExportData(Dta);
    if (!Resources())
        return name;
    // The export sends fourteen parameters: the address, note, billing rule and e-mail switches
    // are left out, as no export column shows them. Position again ties each name to its value.
    const QStringList names{QStringLiteral("StartDate"),      QStringLiteral("EndDate"),
                            QStringLiteral("DateType"),       QStringLiteral("ReportType"),
                            QStringLiteral("FutureStartDate"), QStringLiteral("FutureEndDate"),
                            QStringLiteral("IncludeDischargeClients"), QStringLiteral("FutureApptFrom"),
                            QStringLiteral("FutureApptTo"),   QStringLiteral("ProviderID"),
                            QStringLiteral("DivisionID"),     QStringLiteral("LocationID"),
                            QStringLiteral("ActionID"),       QStringLiteral("UserID")};
    const QVariantList values{StartDate,      EndDate,      DateType,   ReportType, FutureStartDate,
                              FutureEndDate,  BoolToYN(IncludeDischargeClients),   FutureApptFrom,
                              FutureApptTo,   ProviderID,   DivisionID, LocationID, ReportID(),
                              Resources()->Session().UserID};
    // The dataset belongs to this method and is freed on return. When none comes back, Dta
    // receives no title line either.
    const std::unique_ptr<TDataSet> ds(OpenQuery(ServiceReport, QStringLiteral("ClientAttendanceExp"), names, values));
    if (!ds)
        return name;
    // Asked once and used for both the titles and the rows, so they agree: eleven columns with the
    // provider, ten in the Velmara edition.
    const bool withProvider = !Resources()->IsVelmara();
    // Works on a copy because the shared table is constant and the provider column may have to go.
    std::vector<TKalmoraExportColumn> columns(std::begin(Columns), std::end(Columns));
    if (!withProvider)
        columns.erase(columns.begin() + ProviderColumn);
    // Written before the loop, so a query that finds no clients still exports its title line.
    Dta.Add(KalmoraExportHeader(columns));
    for (ds->First(); !ds->Eof(); ds->Next())
        Dta.Add(KalmoraExportLine(columns, ExportValues(*ds, withProvider)));
    return name;
}

// Builds one row's values in the order of Columns. AWithProvider must be the flag the columns were
// trimmed by, or the values after the visit dates stand under the wrong titles.
QStringList TKalmoraCustomClientAttendanceReport::ExportValues(TDataSet &ARow, bool AWithProvider) const
{
    using namespace ReportClientAttendanceLocal;
    QStringList values{Text(ARow, "CLIENT_LASTNAME"), Text(ARow, "CLIENT_FIRSTNAME"),
                       Text(ARow, "INITIAL_VISIT_DATE"), Text(ARow, "LAST_VISIT_DATE")};
    // Four values precede this one, which puts the provider at index 4, the place ProviderColumn
    // names.
    if (AWithProvider)
        values << Text(ARow, "MANAGING_PROVIDER");
    // The six counts follow in title order; their columns are written bare, so they come through
    // Count rather than as field text.
    return values << Count(ARow, "ATTENDED_COUNT") << Count(ARow, "CLIENT_CANCELLED_COUNT")
                  << Count(ARow, "THERAPIST_CANCELLED_COUNT") << Count(ARow, "NOSHOW_COUNT")
                  << Count(ARow, "REBOOK_COUNT") << Count(ARow, "HOLD_COUNT");
}
