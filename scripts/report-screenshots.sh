#!/usr/bin/env bash
# Saves pictures of the report option screens as the end-to-end tests drive them
# against the development server: the Printer page, the fax panel and the preview,
# each report's options and first page, the document print options in fax mode with
# the fax's cover page, and the invoice output screen. Not part of the test suite;
# needs a built tree (BUILD_DIR).
#   scripts/report-screenshots.sh [OUTPUT_DIR]   (default: $BUILD_DIR/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
OUT=${1:-$BUILD_DIR/screenshots}
case "$OUT" in /*) ;; *) OUT="$ROOT/$OUT" ;; esac
mkdir -p "$OUT"
cmake --build "$BUILD_DIR" --target test_EndToEnd_Report >/dev/null
QT_QPA_PLATFORM=offscreen KALMORA_REPORT_SCREENSHOTS="$OUT" \
  "$BUILD_DIR/Tests/test_EndToEnd_Report" \
  --gtest_filter='ReportOptionScreen.APreview*:ClassicReports.ThePreviewWindow*:ApptSearchResultReport.BothModes*:WaitingListReportEndToEnd.*:PatientFallOffEndToEnd.Previews*:PaymentJournalEndToEnd.Preview*:InvoiceJournalEndToEnd.Preview*:CompensationEndToEnd.TheAdministrator*:CompensationEndToEnd.PaidInThePeriod*:TrendReports.ThePayorRevenueTrendsDateRange*:StatementsEndToEnd.TheRecordPrints*:StatementsEndToEnd.TheReceiptOfTheDesk*:ResourceDayAtAGlanceEndToEnd.*:AppointmentCalendarEndToEnd.*:ClinicalStatusReportsEndToEnd.GoalAnalysis*:ClinicalStatusReportsEndToEnd.StatusReport*:DocumentFaxEndToEnd.TheScannedFileAlone*:AccountsReceivableEndToEnd.Previews*:UnbilledServicesEndToEnd.Previews*:OfficeDayAtAGlanceEndToEnd.Previews*:ClientAttendanceEndToEnd.Previews*:RevenueEndToEnd.Previews*:MarketingReportsEndToEnd.*:ListingReportsEndToEnd.*:FinancialSummaries.AUser*:BillingSheetsEndToEnd.TheBooks*:TimesheetReportsEndToEnd.RecapPrintsThePayor*:SetupAuditReports.*:GroupClinicalProfileReports.*:ReportOptionsEndToEnd.*:ReceivablesOptionsEndToEnd.*:DailyReconciliationEndToEnd.PrintsWhat*:OperationsSummaryEndToEnd.PrintsWhat*:ClientAttendanceEndToEnd.TheBillingRuleNotes*:UnbilledServicesEndToEnd.OnlyDoNotInvoice*:UnbilledServicesEndToEnd.UnbilledServicesPrints*'
cmake --build "$BUILD_DIR" --target test_EndToEnd_Billing >/dev/null
QT_QPA_PLATFORM=offscreen KALMORA_REPORT_SCREENSHOTS="$OUT" \
  "$BUILD_DIR/Tests/test_EndToEnd_Billing" --gtest_filter='InvoiceOutputEndToEnd.ProducedInvoices*'
ls -1 "$OUT"/invoice-options.png "$OUT"/report-options-*.png "$OUT"/treatment-statistics-*.png "$OUT"/reminder-*.png "$OUT"/apptsearchresult-*.png "$OUT"/pendingappointments-*.png "$OUT"/waiting-list-*.png "$OUT"/patient-fall-off-*.png "$OUT"/client-statement*.png "$OUT"/payment-receipt*.png "$OUT"/resource-*.png "$OUT"/*-calendar*.png "$OUT"/goal-analysis-*.png "$OUT"/progress-note-status-*.png "$OUT"/document-fax-*.png "$OUT"/accounts-receivable-*.png "$OUT"/unbilled-services-*.png "$OUT"/daily-reconciliation-*.png "$OUT"/operations-summary-*.png "$OUT"/office-day-*.png "$OUT"/client-attendance-*.png "$OUT"/revenue-*.png "$OUT"/payment-journal-*.png "$OUT"/compensation-*.png "$OUT"/payor-revenue-trend-*.png "$OUT"/client-listing-options.png "$OUT"/funding-options.png "$OUT"/referral-options.png "$OUT"/documents-on-file-*.png "$OUT"/physician-tracking-*.png "$OUT"/contact-log-follow-up-*.png "$OUT"/compliance-*.png "$OUT"/payor-listing-*.png "$OUT"/invoice-summary-options.png "$OUT"/provider-performance-options.png "$OUT"/billing-sheets-options.png "$OUT"/billing-sheets-notes-*.png "$OUT"/timesheet-recap-*.png "$OUT"/funding-remaining-visits-options.png "$OUT"/referral-address-options.png "$OUT"/client-missing-fields-dates-options.png "$OUT"/client-activities-*.png "$OUT"/fee-listing-*.png "$OUT"/user-login-logoff-*.png "$OUT"/inventory-*.png "$OUT"/conflict-appointments-*.png "$OUT"/client-profile-*.png "$OUT"/group-attendance-*.png "$OUT"/test-result-analysis-*.png "$OUT"/payment-application-*.png "$OUT"/unpaid-services-*.png "$OUT"/account-statements-*.png "$OUT"/progress-note-payor-ids-*.png "$OUT"/evaluation-payor-ids-*.png
