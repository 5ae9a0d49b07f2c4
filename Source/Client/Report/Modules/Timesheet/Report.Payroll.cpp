/*
 * Supplies the payroll data for printing and writes the export lines. Both paths send the same
 * parameters, but printing queries "Payroll" and the export "PayrollExp". The export is driven by
 * a column table chosen by edition; the header and the cells are made from that one table, which
 * keeps titles and values in step.
 */
#include "Modules/Timesheet/Report.Payroll.h"

#include "DB.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.Export.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace ReportPayrollLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

using Q = TKalmoraExportQuoting;

// Selects how CellText writes a value: hours go through HoursText and are blank at zero, amounts
// have no such rule, and text is taken as the field gives it.
enum class TCell
{
    Text,
    Hours,
    Amount
};

// A column of the export: its title, the field it reads and how the value is written.
struct TPayrollColumn
{
    const char *Title;
    const char *Field;
    TCell Kind;
    // Governs the values in the rows only; ExportLines quotes every title.
    Q Quoting;
};

const TPayrollColumn Leading[] = {
    {"Employee ID", "EMPLOYEE_NO", TCell::Text, Q::Quoted},
    {"First Name", "PROVIDER_FIRSTNAME", TCell::Text, Q::Quoted},
    {"Last Name", "PROVIDER_LASTNAME", TCell::Text, Q::Quoted},
    {"Pay Statement Type", "PAY_TYPE", TCell::Text, Q::Quoted},
};

// The hours both layouts write in the same order.
const TPayrollColumn LeaveHours[] = {
    {"E Personal Hours", "PERSONAL_HOURS", TCell::Hours, Q::Bare},
    {"E Vacation Hours", "VACATION_HOURS", TCell::Hours, Q::Bare},
    {"E Holiday Hours", "HOLIDAY_HOURS", TCell::Hours, Q::Bare},
    {"E Bereavement Hours", "COMP_LEAVE_HOURS", TCell::Hours, Q::Bare},
    {"E Continued Eduction Hours", "PRO_DEV_HOURS", TCell::Hours, Q::Bare},
    {"E Other Hours", "OTHER_HOURS", TCell::Hours, Q::Bare},
};

// The Velmara edition pays regular hours and hours over the base pay apart
// and quotes the mileage amount; the others write the worked hours as
// regular hours and the amount bare.
std::vector<TPayrollColumn> Layout(bool AVelmara)
{
    // The order of insertion is the order in the file. The Velmara layout has 4 + 2 + 6 + 1 = 13
    // columns, the other 4 + 1 + 6 + 1 = 12.
    std::vector<TPayrollColumn> columns(std::begin(Leading), std::end(Leading));
    if (AVelmara) {
        columns.push_back({"E Regular Hours", "REGULAR_HOURS", TCell::Hours, Q::Bare});
        columns.push_back({"Hrs Over Base Pay", "OVER_BASEPAY_HOURS", TCell::Hours, Q::Bare});
    } else {
        columns.push_back({"E Regular Hours", "WORKED_HOURS", TCell::Hours, Q::Bare});
    }
    columns.insert(columns.end(), std::begin(LeaveHours), std::end(LeaveHours));
    columns.push_back({"E Mileage Amount", "MILEAGE_AMOUNT", TCell::Amount, AVelmara ? Q::Quoted : Q::Bare});
    return columns;
}

QString CellText(TDataSet &ARow, const TPayrollColumn &AColumn)
{
    const TField *field = ARow.FindField(QLatin1String(AColumn.Field));
    // A field that the query does not return is treated like a null: the cell stays empty but is
    // still written, so later columns do not shift.
    if (!field || field->IsNull())
        return QString();
    switch (AColumn.Kind) {
    case TCell::Hours:
        return TKalmoraCustomPayrollReport::HoursText(field->AsCurrency());
    case TCell::Amount:
        return field->AsCurrency().ToString();
    case TCell::Text:
        break;
    }
    return field->AsString();
}

} // namespace ReportPayrollLocal

TKalmoraCustomPayrollReport::TKalmoraCustomPayrollReport(QObject *AOwner)
    : TKalmoraTimesheetRangeReport(u"M_437", AOwner)
{
}

QString TKalmoraCustomPayrollReport::HoursText(const Currency &AHours)
{
    return AHours.IsZero() ? QString() : AHours.FormatFloat(QStringLiteral("0.00"));
}

QVariantList TKalmoraCustomPayrollReport::QueryValues() const
{
    // The order must match PayrollParamNames, since names and values are paired by position.
    // Currency is not a built-in QVariant type and therefore needs fromValue.
    return {StartDate, EndDate, QVariant::fromValue(HoursInPayPeriod), ProviderID};
}

bool TKalmoraCustomPayrollReport::PrepareDatasets(int ABatchIndex)
{
    if (!Resources())
        return false;
    // The base's answer is kept for the return value; the parameters and the dataset are added
    // even when it is false.
    const bool answer = TKalmoraTimesheetRangeReport::PrepareDatasets(ABatchIndex);
    AddDateParams();
    // -1 stands for all providers. With a single provider chosen, a ticked summary option is sent
    // as false.
    AddParam(QStringLiteral("ShowSummaryOnly"), rptBoolean, ShowSummaryOnly && ProviderID == -1);
    AddParam(QStringLiteral("HoursInPayPeriod"), rptCurrency, QVariant::fromValue(HoursInPayPeriod));
    AddParam(QStringLiteral("ProviderID"), rptInteger, ProviderID);
    AddParam(QStringLiteral("ProviderDesc"), rptString, ProviderDesc(ProviderID, ProviderName));
    AddDataSet(QStringLiteral("Payroll"),
               CreateQuery(ReportPayrollLocal::ServiceReport, QStringLiteral("Payroll"), PayrollParamNames(),
                           QueryValues()));
    return answer;
}

QStringList TKalmoraCustomPayrollReport::PayrollParamNames()
{
    return {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("HoursInPayPeriod"),
            QStringLiteral("ProviderID")};
}

QString TKalmoraCustomPayrollReport::ExportData(TStrings &Dta)
{
    // The base version runs first and its name is returned on every path, so a lack of resources
    // or of a dataset means only that no lines are added here.
    const QString name = TKalmoraTimesheetRangeReport::ExportData(Dta);
    if (!Resources())
        return name;
    // Owned by this function and deleted on return; ExportLines delivers finished strings that no
    // longer need the rows.
    const std::unique_ptr<TDataSet> ds(
        OpenQuery(ReportPayrollLocal::ServiceReport, QStringLiteral("PayrollExp"), PayrollParamNames(), QueryValues()));
    if (!ds)
        return name;
    for (const QString &line : ExportLines(*ds, Resources()->IsVelmara()))
        Dta.Add(line);
    return name;
}

QStringList TKalmoraCustomPayrollReport::ExportLines(TDataSet &ARows, bool AVelmara)
{
    using namespace ReportPayrollLocal;
    const std::vector<TPayrollColumn> layout = Layout(AVelmara);
    std::vector<TKalmoraExportColumn> columns;
    for (const TPayrollColumn &c : layout)
        columns.push_back({QLatin1String(c.Title), Q::Quoted, c.Quoting});
    // The header is written before any row is read, so an empty result still gives one line.
    QStringList lines{KalmoraExportHeader(columns)};
    for (ARows.First(); !ARows.Eof(); ARows.Next()) {
        QStringList values;
        for (const TPayrollColumn &c : layout)
            values << CellText(ARows, c);
        lines << KalmoraExportLine(columns, values);
    }
    return lines;
}
