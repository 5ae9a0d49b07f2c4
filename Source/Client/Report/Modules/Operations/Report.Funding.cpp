/*
 * Prepares the funding report for two outputs, the printed template and an export of delimited
 * rows. Printing first clears the options that are switched off, then turns the fields into header
 * parameters and query parameters and adds the funding and credit card datasets. The export runs
 * its own query, built by the same QueryParams with a few switches left out, and turns each row
 * into texts in the order of the column table. Both paths read the public option fields, so these
 * must be set beforehand.
 */
#include "Modules/Operations/Report.Funding.h"

#include "FieldValue.h"
#include "DB.h"
#include "FieldFormat.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "LocaleFormat.h"
#include "Kit/Report.Export.h"
#include "Kit/Report.Modules.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace ReportFundingLocal {

using FieldValue::Money;
using FieldValue::Integer;
using FieldValue::Text;

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

using Q = TKalmoraExportQuoting;

// The order is a contract with ExportValues, which returns its texts by position. Inserting or
// moving a column here means doing the same there, or values end up under the wrong heading.
const TKalmoraExportColumn Columns[] = {
    {QStringLiteral("Patient First Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Patient Last Name"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Home Email"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Work Email"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Incident Description"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Payor"), Q::Bare, Q::Quoted},
    {QStringLiteral("Total Auth $"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Total Remain $"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Total Auth Visits"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Total Remain Visits"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Covered Until"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Weeks Remaining"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Coverage Renewal"), Q::Quoted, Q::Quoted},
    {QStringLiteral("First Service Date"), Q::Quoted, Q::Quoted},
    {QStringLiteral("Visits"), Q::Bare, Q::Bare},
    {QStringLiteral("Charges"), Q::Bare, Q::Bare},
};
// Leaves off the last entry, "Charges", when financials are not shown. This works by length alone,
// so that column has to stay at the end and the number has to follow the table.
constexpr int ColumnsWithoutCharges = 15;

const TField *Field(TDataSet &ARow, const char *AName)
{
    // FindField gives null for a column the dataset does not have, so callers test the pointer
    // before using it.
    return ARow.FindField(QLatin1String(AName));
}

// A plain number with the workstation's decimal separator, empty unless above 0.
QString PositiveAmount(const Currency &AAmount)
{
    // Zero and negative amounts both come out empty, so an overdrawn remainder does not appear as
    // a negative number.
    if (AAmount <= Currency())
        return QString();
    // With a comma as the workstation's separator, 12.5 becomes "12,5".
    return AAmount.ToString().replace(u'.', FormatSettings().DecimalSeparator);
}

// What is left of the authorised amount; empty when no used amount came
// (nothing is known to remain, rather than the whole amount unused).
QString RemainingAmount(const Currency &ATotal, const TField *AUsed)
{
    if (!AUsed || AUsed->IsNull())
        return QString();
    // With 500 authorised and 120 used, 380 remains; with 600 used the difference is -100 and the
    // text is empty.
    return PositiveAmount(ATotal - AUsed->AsCurrency());
}

QString Range(const QString &APrefix, bool AOn, const QDate &AFrom, const QDate &ATo)
{
    // A range that is switched off gives an empty text, so its dates, which may already be
    // cleared, are never formatted.
    if (!AOn)
        return QString();
    return APrefix + QStringLiteral("from ") + FieldFormat::DisplayDate(AFrom) + QStringLiteral(" to ") +
           FieldFormat::DisplayDate(ATo);
}

// A typed number; 0 when it is not one.
int WholeNumber(const QString &AText)
{
    bool ok = false;
    const int n = AText.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace ReportFundingLocal

TKalmoraCustomFundingReport::TKalmoraCustomFundingReport(QObject *AOwner) : TKalmoraTableReport(AOwner)
{
    // The clock is read once, so all seven dates agree even when the report is created around
    // midnight.
    const QDate today = QDate::currentDate();
    AsOfDate = EndingDateFrom = EndingDateTo = RenewingDateFrom = RenewingDateTo = ApptDateFrom = ApptDateTo = today;
}

QString TKalmoraCustomFundingReport::WeeksRemaining(const QDate &AAsOf, const QDate &AUntil)
{
    if (!AUntil.isValid() || !AAsOf.isValid())
        return QString();
    const qint64 days = AAsOf.daysTo(AUntil);
    // Integer division drops the fraction towards zero, so 6 is added on the side away from zero
    // first. 7 days give 13 / 7 = 1 and 8 days give 14 / 7 = 2; -1 day gives -7 / 7 = -1, while 0
    // days stay 0.
    return QString::number(days >= 0 ? (days + 6) / 7 : (days - 6) / 7);
}

QString TKalmoraCustomFundingReport::RenewalText(const QString &AType, int AMonth, int ADay)
{
    if (AType == QLatin1String("Y") && AMonth > 0 && ADay > 0) {
        // 2008 is a leap year, so February 29 counts as a valid renewal day; a common year would
        // reject it. February 30 is still invalid and gives an empty text. The year itself is not
        // printed.
        const QDate day(2008, AMonth, ADay);
        if (!day.isValid())
            return QString();
        return QStringLiteral("Every ") + FieldFormat::FormatDateTime(QStringLiteral("mmmm"), day.startOfDay()) +
               QStringLiteral(" and day ") + QString::number(ADay) + QStringLiteral(" per year");
    }
    if (AType == QLatin1String("M")) {
        static const char *const Suffixes[] = {"st", "nd", "rd"};
        // The range test also protects the table index: only days 1 to 3 reach Suffixes, at
        // positions 0 to 2.
        const QString suffix = ADay >= 1 && ADay <= 3 ? QLatin1String(Suffixes[ADay - 1]) : QStringLiteral("th");
        return QStringLiteral("Every ") + QString::number(ADay) + suffix + QStringLiteral(" day per month");
    }
    return QString();
}

QString TKalmoraCustomFundingReport::CreditCardExpireDesc() const
{
    if (!ShowCreditCardExpireRange)
        return QString();
    // The four texts are inserted in one call, so a percent sign typed into one of them is not
    // taken for a later placeholder. They are printed as typed, unlike the numbers made by
    // ExpireFrom and ExpireTo.
    return QStringLiteral("Credit cards expiring between %1/%2 and %3/%4")
        .arg(ExpireMonthFrom, ExpireYearFrom, ExpireMonthTo, ExpireYearTo);
}

int TKalmoraCustomFundingReport::ExpireFrom() const
{
    using ReportFundingLocal::WholeNumber;
    // Year times 100 plus month makes months comparable as plain numbers: November 2025 is 202511
    // and January 2026 is 202601, so the order holds across the year end. Text that is not a
    // number counts as 0, and a switched-off range gives 0.
    return ShowCreditCardExpireRange ? WholeNumber(ExpireYearFrom) * 100 + WholeNumber(ExpireMonthFrom) : 0;
}

int TKalmoraCustomFundingReport::ExpireTo() const
{
    using ReportFundingLocal::WholeNumber;
    return ShowCreditCardExpireRange ? WholeNumber(ExpireYearTo) * 100 + WholeNumber(ExpireMonthTo) : 0;
}

// Overwrites the option fields themselves, so the earlier values are gone afterwards; switching an
// option on again means setting its amounts or dates again. Appointment dates are not cleared here
// and travel with their ApplyApptDates switch, and the card range is zeroed in ExpireFrom and
// ExpireTo instead.
void TKalmoraCustomFundingReport::ClearOptionsSwitchedOff()
{
    if (!ShowFundingAmount)
        FundingFromAmount = FundingToAmount = Currency();
    if (!ShowRemainingVisits)
        RemainingVisits = 0;
    if (!ShowRemainingUnits)
        RemainingUnits = 0;
    if (!ShowEndingDate)
        EndingDateFrom = EndingDateTo = QDate();
    if (!ShowRenewingDate)
        RenewingDateFrom = RenewingDateTo = QDate();
    if (!ShowDeductible)
        Deductible = Currency();
}

void TKalmoraCustomFundingReport::AddVariables()
{
    using ReportFundingLocal::Range;
    // When all locations are chosen (-1), the text depends on LocationName: an empty name leaves
    // the line blank, any other name gives "All Locations".
    const QString locationDesc = LocationID == -1 ? (LocationName.isEmpty() ? QString() : QStringLiteral("All Locations"))
                                                  : QStringLiteral("Location: ") + LocationName;
    AddParam(QStringLiteral("AsOfDate"), rptString, HeaderDate(AsOfDate));
    // "**" is the code for all approval statuses and the default of the field; any other code
    // prints the status name.
    AddParam(QStringLiteral("ApprovalStatusDesc"), rptString,
             ApprovalStatusCode == QLatin1String("**") ? QStringLiteral("All Approval Status")
                                                       : QStringLiteral("Approval Status: ") + ApprovalStatusName);
    AddParam(QStringLiteral("PayorDesc"), rptString,
             FilterText(PayorID, QStringLiteral("All Payors"), QStringLiteral("Payor: "), PayorName));
    AddParam(QStringLiteral("FundingFromAmount"), rptCurrency, QVariant::fromValue(FundingFromAmount));
    AddParam(QStringLiteral("FundingToAmount"), rptCurrency, QVariant::fromValue(FundingToAmount));
    AddParam(QStringLiteral("RemainingVisits"), rptInteger, RemainingVisits);
    AddParam(QStringLiteral("RemainingUnits"), rptInteger, RemainingUnits);
    AddParam(QStringLiteral("EndingDate"), rptString, HeaderDate(EndingDateFrom));
    AddParam(QStringLiteral("DeductibleAmount"), rptCurrency, QVariant::fromValue(Deductible));
    AddParam(QStringLiteral("CoverageEndingDates"), rptString,
             Range(QStringLiteral("Coverage ending date "), ShowEndingDate, EndingDateFrom, EndingDateTo));
    AddParam(QStringLiteral("RenewingDates"), rptString,
             Range(QStringLiteral("Coverage renewing date "), ShowRenewingDate, RenewingDateFrom, RenewingDateTo));
    AddParam(QStringLiteral("ApptDates"), rptString,
             Range(QStringLiteral("Appointments date "), ApplyApptDates, ApptDateFrom, ApptDateTo));
    AddParam(QStringLiteral("ShowIncidentPhysician"), rptBoolean, ShowIncidentPhysician);
    AddParam(QStringLiteral("ShowDiagnosisInfo"), rptBoolean, ShowDiagnosisInfo);
    AddParam(QStringLiteral("ShowFinancials"), rptBoolean, ShowFinancials);
    AddParam(QStringLiteral("CreditCardExpireDesc"), rptString, CreditCardExpireDesc());
    AddParam(QStringLiteral("ShowAdjusterInfo"), rptBoolean, ShowAdjusterInfo);
    AddParam(QStringLiteral("ProviderDesc"), rptString,
             FilterText(ProviderID, QStringLiteral("All Providers"), QStringLiteral("Provider: "), ProviderName));
    AddParam(QStringLiteral("DivisionDesc"), rptString,
             FilterText(DivisionID, QStringLiteral("All Divisions"), QStringLiteral("Division: "), DivisionName));
    AddParam(QStringLiteral("LocationDesc"), rptString, locationDesc);
}

void TKalmoraCustomFundingReport::QueryParams(QStringList &ANames, QVariantList &AValues, bool AExport) const
{
    // Appending name and value together keeps the two lists the same length and in step, even
    // where the export skips entries.
    const auto add = [&](const char *AName, const QVariant &AValue) {
        ANames << QLatin1String(AName);
        AValues << AValue;
    };
    const auto money = [](const Currency &AAmount) { return QVariant::fromValue(AAmount); };
    add("AsOfDate", AsOfDate);
    add("ApprovalStatusCode", ApprovalStatusCode);
    add("PayorID", PayorID);
    // The export query does not get this switch, nor the physician and diagnosis switches further
    // down.
    if (!AExport)
        add("ShowAdjusterInfo", BoolToYN(ShowAdjusterInfo));
    add("ShowFundingAmount", BoolToYN(ShowFundingAmount));
    add("FundingFromAmount", money(FundingFromAmount));
    add("FundingToAmount", money(FundingToAmount));
    add("ShowRemainingVisits", BoolToYN(ShowRemainingVisits));
    add("RemainingVisits", RemainingVisits);
    add("ShowRemainingUnits", BoolToYN(ShowRemainingUnits));
    add("RemainingUnits", RemainingUnits);
    add("ShowEndingDate", BoolToYN(ShowEndingDate));
    add("EndingDateFrom", EndingDateFrom);
    add("EndingDateTo", EndingDateTo);
    add("ShowRenewingDate", BoolToYN(ShowRenewingDate));
    add("RenewingDateFrom", RenewingDateFrom);
    add("RenewingDateTo", RenewingDateTo);
    add("ApplyApptDates", BoolToYN(ApplyApptDates));
    add("ApptDateFrom", ApptDateFrom);
    add("ApptDateTo", ApptDateTo);
    add("ShowDeductibleAmount", BoolToYN(ShowDeductible));
    add("DeductibleAmount", money(Deductible));
    if (!AExport) {
        add("ShowIncidentPhysician", BoolToYN(ShowIncidentPhysician));
        add("ShowDiagnosisInfo", BoolToYN(ShowDiagnosisInfo));
    }
    add("ShowFinancials", BoolToYN(ShowFinancials));
    add("ProviderID", ProviderID);
    add("DivisionID", DivisionID);
    add("LocationID", LocationID);
    // The ID comes from the module row and not from ReportID(), so a derived report that overrides
    // ReportID() still sends the ID of M_409 here.
    add("ActionID", KalmoraReportModuleRow(u"M_409").ID);
    // Resources() is dereferenced directly, so it must not be null by the time this runs;
    // PrepareDatasets tests it before calling.
    add("UserID", Resources()->Session().UserID);
}

bool TKalmoraCustomFundingReport::PrepareDatasets(int ABatchIndex)
{
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    // Has to come before AddVariables and QueryParams, since both read the fields it clears;
    // otherwise the header and the query would carry values of options that are off.
    ClearOptionsSwitchedOff();
    UseChosenTitleLocation(LocationID, true);
    AddVariables();
    QStringList names;
    QVariantList values;
    QueryParams(names, values, false);
    AddDataSet(QStringLiteral("Funding"),
               CreateQuery(ReportFundingLocal::ServiceReport, QStringLiteral("Funding"), names, values));
    // The card dataset is added even when the card range is off; both bounds are then 0.
    AddDataSet(QStringLiteral("CreditCard"),
               CreateQuery(ReportFundingLocal::ServiceReport, QStringLiteral("FeeListingCreditCard"),
                           {QStringLiteral("ExpireFrom"), QStringLiteral("ExpireTo")}, {ExpireFrom(), ExpireTo()}));
    return answer;
}

QString TKalmoraCustomFundingReport::ExportData(TStrings &Dta)
{
    using namespace ReportFundingLocal;
    const QString name = TKalmoraCustomReport::ExportData(Dta);
    // The returned dataset is owned here and released on every way out. The callback fills in the
    // parameters in their export form.
    const std::unique_ptr<TDataSet> ds(KalmoraExportQuery(*this, ServiceReport, QStringLiteral("FundingExp"),
                                                          [this](QStringList &ANames, QVariantList &AValues) {
                                                              QueryParams(ANames, AValues, true);
                                                          }));
    // Without a dataset no rows are written, but the name from the base class is still returned.
    if (!ds)
        return name;
    // The span only views the static table, so choosing 15 or 16 columns copies nothing.
    const std::span<const TKalmoraExportColumn> columns(Columns, ShowFinancials ? std::size(Columns)
                                                                                : ColumnsWithoutCharges);
    KalmoraExportRows(Dta, *ds, columns, [this](TDataSet &ARow) { return ExportValues(ARow); });
    return name;
}

QStringList TKalmoraCustomFundingReport::ExportValues(TDataSet &ARow) const
{
    using namespace ReportFundingLocal;
    const Currency total = Money(ARow, "TOTAL_AMOUNT");
    const int visits = Integer(ARow, "VISITS");
    const TField *until = Field(ARow, "UNTIL_DATE");
    // A missing or null end date becomes an invalid QDate, for which WeeksRemaining returns an
    // empty text.
    const QDate untilDate = until && !until->IsNull() ? until->AsDateTime().date() : QDate();
    // One text per entry of Columns, in that order, with the charges included even when their
    // column is left off. Remaining visits are the authorised ones minus UNIQUE_DATES, so 10
    // authorised and 4 used give "6"; without authorised visits both texts are empty. UNIQUE_DATES
    // and COST_AMOUNT appear again at the end as the plain visits and charges.
    return {Text(ARow, "FIRST_NAME"),
            Text(ARow, "LAST_NAME"),
            Text(ARow, "HOME_EMAIL"),
            Text(ARow, "WORK_EMAIL"),
            Text(ARow, "INCIDENT_DESC"),
            Text(ARow, "PAYOR_NAME"),
            PositiveAmount(total),
            RemainingAmount(total, Field(ARow, "COST_AMOUNT")),
            visits > 0 ? QString::number(visits) : QString(),
            visits >= 1 ? QString::number(visits - Integer(ARow, "UNIQUE_DATES")) : QString(),
            Text(ARow, "UNTIL_DATE"),
            WeeksRemaining(AsOfDate, untilDate),
            RenewalText(Text(ARow, "RENEW_TYPE"), Integer(ARow, "RENEW_MONTH"), Integer(ARow, "RENEW_DAY")),
            Text(ARow, "SERVICE_DATE"),
            Text(ARow, "UNIQUE_DATES"),
            Text(ARow, "COST_AMOUNT")};
}
