/*
 * Holds the constant table that ties a report module's name to its ID, menu place, captions and
 * templates, with the lookups that read it. TKalmoraTableReportModule and TKalmoraTableReport pass
 * their template argument to KalmoraReportModuleRow on each call, so a class whose name has no row
 * still compiles and throws only when its row is first asked for. The rows live as long as the
 * program, so returned pointers and references stay valid and nobody frees them. The text helpers
 * build new strings from a row each time.
 */
#include "Kit/Report.Modules.h"

#include "Exceptions.h"
#include "Catalogue/KalmoraModules.h"

namespace ReportModulesLocal {

// Stands in the menu switch column, not the group index column, where 0 means none. Rows are
// filled by position and both columns are plain integers, so swapping them would compile
// unnoticed. The module name is the key of a row: ProgressNote and TreatmentNote have the same ID,
// and M_407_1 and M_407_2 have the same menu text, so neither of those can pick out one row.
constexpr int NoGroup = -1;

// Module name, ID, group index, category, menu group, menu entry, menu switch,
// options caption, templates.
constexpr TKalmoraReportModuleRow Rows[] = {
    {"M_422", KalmoraScreens::PatientFallOffReport, 0, "REPORTS", "Scheduling\\", "Patient Fall-Off Report...", NoGroup, "Patient Fall-Off Options", "PatientFallOff"},
    {"M_409", KalmoraScreens::FundingReport, 0, "REPORTS", "Operations\\", "Funding Report...", NoGroup, "Funding Report Options", "Funding"},
    {"M_428", KalmoraScreens::ContactLogFollowupReport, 0, "REPORTS", "Tasks && Clinical\\", "Contact Log Follow-Up Report...", NoGroup, "Contact Log Follow-Up Options", "ContactLogFollowup"},
    {"ProgressNote", KalmoraScreens::ProgressNoteReport, 1, "REPORTS", "Tasks && Clinical\\", "Progress Note...", 4, "Progress Note Options", "ProgressNote"},
    {"TreatmentNote", KalmoraScreens::ProgressNoteReport, 2, "REPORTS", "Tasks && Clinical\\", "Treatment Note...", 4, "Treatment Note Options", "TreatmentNote"},
    {"M_415", KalmoraScreens::ClientListingReport, 0, "REPORTS", "Marketing\\", "Client Listing Report...", NoGroup, "Client Listing Options", "ClientListing"},
    {"M_431", KalmoraScreens::ProgressNoteStatusReport, 0, "REPORTS", "Tasks && Clinical\\", "Document && Progress Note Status Report...", 4, "Document & Progress Note Status Options", "ProgressNoteStatus"},
    {"BodyParts", KalmoraScreens::BodyPartsReport, 0, "", "", "", NoGroup, "Body Parts Options", "BodyParts"},
    {"DiagnosticCodes", KalmoraScreens::DiagnosticCodesReport, 0, "", "", "", NoGroup, "Diagnostic Codes Options", "DiagnosticCodes"},
    {"FunctionalityLevels", KalmoraScreens::FunctionalityLevelsReport, 0, "", "", "", NoGroup, "Functionality Levels Options", "FunctionalityLevels"},
    {"GoalListing", KalmoraScreens::GoalListingReport, 0, "", "", "", NoGroup, "Goal Listing Options", "GoalListing"},
    {"Injuries", KalmoraScreens::InjuriesReport, 0, "", "", "", NoGroup, "Injuries Options", "Injuries"},
    {"PayorListing", KalmoraScreens::PayorListingReport, 0, "", "", "", NoGroup, "Payor Listing Options", "PayorListing"},
    {"OtherContactlisting", KalmoraScreens::OtherContactlistingReport, 0, "", "", "", NoGroup, "Other Contact Listing Options", "OtherContactlisting"},
    {"PhysicianListing", KalmoraScreens::PhysicianListingReport, 0, "", "", "", NoGroup, "Physician Listing Options", "PhysicianListing"},
    {"ProviderListing", KalmoraScreens::ProviderListingReport, 0, "", "", "", NoGroup, "Provider Listing Options", "ProviderListing"},
    {"DocumentList", KalmoraScreens::DocumentsReport, 0, "", "", "", 5, "Document Options",
     "DocumentList,DocLockedPDF,CustomizedDocument,InitialEvaluation,CervicalEvaluation,LumbarEvaluation,ReEvaluation,"
     "DischargeSummary"},
    {"M_405", KalmoraScreens::PaymentJournalReport, 0, "REPORTS", "Finances\\", "Payment Journal...", NoGroup, "Payment Journal Options", "PaymentJournal"},
    {"M_420", KalmoraScreens::ClientAttendanceReport, 0, "REPORTS", "Scheduling\\", "Client Attendance Report...", NoGroup, "Client Attendance Options", "ClientAttendance"},
    {"M_464", KalmoraScreens::GoalAnalysisReport, 0, "REPORTS", "Tasks && Clinical\\", "Goal Analysis Report...", NoGroup, "Goal Analysis Options", "GoalAnalysis"},
    {"M_433", KalmoraScreens::DocumentsOnFileReport, 0, "REPORTS", "Tasks && Clinical\\", "Documents On File...", NoGroup, "Documents On File Options", "DocumentsOnFile"},
    {"M_430", KalmoraScreens::PhysicianAppointmentTrackingReport, 0, "REPORTS", "Tasks && Clinical\\", "Physician and Evaluation Tracking...", NoGroup, "Physician and Evaluation Tracking Options", "PhysicianAppointmentTracking"},
    {"M_408", KalmoraScreens::DailyReconciliationReport, 0, "REPORTS", "Operations\\", "Daily Reconciliation Report...", NoGroup, "Daily Reconciliation Options", "DailyReconciliation"},
    {"M_410", KalmoraScreens::OperationsSummaryReport, 0, "REPORTS", "Operations\\", "Operations Summary...", NoGroup, "Operations Summary Options", "OperationsSummary"},
    {"M_423", KalmoraScreens::ResourceDayAtAGlanceReport, 0, "REPORTS", "Scheduling\\", "Resource Day at-a-Glance...", NoGroup, "Resource Day at-a-Glance Options", "ResourceDayAtAGlance"},
    {"M_424", KalmoraScreens::ResourceDaySheetsReport, 0, "REPORTS", "Scheduling\\", "Resource Day Sheets...", NoGroup, "Resource Day Sheets Options", "ResourceDaySheets"},
    {"M_425", KalmoraScreens::ResourceWeekAtAGlanceReport, 0, "REPORTS", "Scheduling\\", "Resource Week at-a-Glance...", NoGroup, "Resource Week at-a-Glance Options", "ResourceWeekAtAGlance"},
    {"M_421", KalmoraScreens::OfficeDayAtAGlanceReport, 0, "REPORTS", "Scheduling\\", "Office Day at-a-Glance...", NoGroup, "Office Day at-a-Glance Options", "OfficeDayAtAGlance"},
    {"M_412", KalmoraScreens::RevenueReport, 0, "REPORTS", "Operations\\", "Revenue Report...", NoGroup, "Revenue Options", "TherapyService,Revenue"},
    {"InsuranceEligibility", KalmoraScreens::InsuranceEligibilityReport, 0, "", "", "", NoGroup, "Insurance Eligibility", "InsuranceEligibility"},
    {"M_407_1", KalmoraScreens::CompensationByProviderReport, 0, "REPORTS", "Operations\\", "Compensation Report...", 6, "Compensation Options", "Compensation"},
    {"M_407_2", KalmoraScreens::CompensationByFeeTypeReport, 0, "REPORTS", "Operations\\", "Compensation Report...", 6, "Compensation Options", "Compensation"},
    {"M_406", KalmoraScreens::UnbilledServicesReport, 0, "REPORTS", "Finances\\", "Unbilled Services...", NoGroup, "Unbilled Services Options", "UnbilledServices"},
    {"M_403", KalmoraScreens::InvoiceJournalReport, 0, "REPORTS", "Finances\\", "Invoice Journal...", NoGroup, "Invoice Journal Options", "InvoiceJournal"},
    {"M_416", KalmoraScreens::ReferralReport, 0, "REPORTS", "Marketing\\", "Referral/Association Report...", NoGroup, "Referral/Association Options", "Referral"},
    {"M_461", KalmoraScreens::ComplianceReport, 0, "REPORTS", "Operations\\", "Compliance Report...", NoGroup, "Compliance Options", "Compliance"},
    {"AccountStatements", KalmoraScreens::AccountStatementsReport, 0, "REPORTS", "", "", NoGroup, "Account Statements Options", "AccountStatements"},
    {"ClientStatements", KalmoraScreens::ClientStatementsReport, 0, "REPORTS", "", "", NoGroup, "Client Statements Options", "ClientStatements"},
    {"PaymentReceipt", -1, 0, "REPORTS", "", "", NoGroup, "Payment Receipt Options", "PaymentReceipt"},
    {"M_462", KalmoraScreens::PatientCalendarReport, 0, "REPORTS", "Scheduling\\", "Patient Appointment Calendar...", NoGroup, "Patient Appointment Calendar Options", "PatientCalendar"},
    {"M_465", KalmoraScreens::ProviderCalendarReport, 0, "REPORTS", "Scheduling\\", "Provider Appointment Calendar...", NoGroup, "Provider Appointment Calendar Options", "ProviderCalendar"},
    {"M_400", KalmoraScreens::AccountsReceivableByInvoiceReport, 0, "REPORTS", "Finances\\", "Accounts Receivable by Invoice...", NoGroup, "Accounts Receivable by Invoice Options", "AccountsReceivableByInvoice"},
    {"M_401", KalmoraScreens::UnpaidServicesReport, 0, "REPORTS", "Finances\\", "Accounts Receivable by Services (Unpaid Services)...", NoGroup, "Accounts Receivable by Services (Unpaid Services) Options", "UnpaidServices"},
    {"M_404", KalmoraScreens::PaymentApplicationReport, 0, "REPORTS", "Finances\\", "Payment Application Report...", NoGroup, "Payment Application Options", "PaymentApplication"},
    {"M_434", KalmoraScreens::TimesheetStatusReport, 0, "REPORTS", "Timesheet\\", "Timesheet Status Report...", 3, "Timesheet Status Options", "TimesheetStatus"},
    {"M_435", KalmoraScreens::TimesheetReport, 0, "REPORTS", "Timesheet\\", "Timesheet Report...", 3, "Timesheet Options", "Timesheet"},
    {"M_436", KalmoraScreens::TimesheetRecapReport, 0, "REPORTS", "Timesheet\\", "Timesheet Recap Report...", 3, "Timesheet Recap Options", "TimesheetRecap"},
    {"M_437", KalmoraScreens::PayrollReport, 0, "REPORTS", "Timesheet\\", "Payroll Report...", 3, "Payroll Options", "Payroll"},
};

} // namespace ReportModulesLocal

// The span views the table itself, without a copy, and includes rows that have no menu entry. Code
// that builds a menu has to test the entry and not the category: PaymentReceipt has the category
// REPORTS but an empty menu group and entry.
std::span<const TKalmoraReportModuleRow> KalmoraReportModuleRows()
{
    return ReportModulesLocal::Rows;
}

// Scans the table from the top and returns the first match, so a second row whose name differed
// only in case would never be found. The whole name is compared: "m_422" finds M_422, but "M_407"
// finds nothing, because the rows are M_407_1 and M_407_2. An empty name gives nullptr too, as no
// row has one.
const TKalmoraReportModuleRow *FindKalmoraReportModuleRow(QStringView AModuleName)
{
    // The loop variable must stay a reference, since its address is returned and a copy would be
    // gone by then.
    for (const TKalmoraReportModuleRow &row : ReportModulesLocal::Rows)
        if (AModuleName.compare(QLatin1String(row.ModuleName), Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

// The strict form of the lookup, for names fixed in code. It returns a reference, which cannot
// express "not found", so an unknown name ends in an exception; use FindKalmoraReportModuleRow
// where a missing name is a normal case.
const TKalmoraReportModuleRow &KalmoraReportModuleRow(QStringView AModuleName)
{
    if (const TKalmoraReportModuleRow *row = FindKalmoraReportModuleRow(AModuleName))
        return *row;
    // The angle brackets make an empty name or a stray space visible in the message, as in "No
    // report module <M_999>".
    throw Exception(QStringLiteral("No report module <%1>").arg(AModuleName));
}

// Like the other text helpers, it reads one character per byte, so table text has to stay plain
// ASCII; an accented letter saved as UTF-8 would come out as two characters. An empty category
// gives an empty string.
QString KalmoraReportModuleCategory(const TKalmoraReportModuleRow &ARow)
{
    return QString::fromLatin1(ARow.Category);
}

// The menu group already ends in the backslash that separates it from the entry, so nothing is put
// between them: M_422 gives "Scheduling\Patient Fall-Off Report...". A row with neither gives an
// empty caption. Doubled ampersands come back still doubled, which Qt menu text shows as a single
// one.
QString KalmoraReportModuleCaption(const TKalmoraReportModuleRow &ARow)
{
    return QString::fromLatin1(ARow.MenuGroup) + QString::fromLatin1(ARow.MenuEntry);
}

// Order matters, because TKalmoraTableReport::ReportName takes item 0: the M_412 row yields
// TherapyService, then Revenue. The DocumentList row is written as two adjacent literals, and the
// comma closing the first keeps ReEvaluation and DischargeSummary apart.
QStringList KalmoraReportModuleTemplates(const TKalmoraReportModuleRow &ARow)
{
    // Parts are not trimmed, so a space after a comma in the table would become part of a template
    // name. Skipping empty parts makes an empty text an empty list instead of one blank name.
    return QString::fromLatin1(ARow.Templates).split(u',', Qt::SkipEmptyParts);
}
