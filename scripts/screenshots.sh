#!/usr/bin/env bash
# Runs the program against the demo server on a virtual X display and saves
# screenshots of the login dialog, the typed-in demo administrator and the
# signed-in main window with its menus and caption bar, the client list and
# record, the payor list and record, and the appointment book. Not part of the test
# suite; needs xvfb, xdotool and imagemagick (and a built tree: BUILD_DIR).
#   scripts/screenshots.sh [OUTPUT_DIR]     (default: $BUILD_DIR/screenshots), one
#                                           folder per screen size: 1366x768, 1920x1080
#   SIZES="1366x768" scripts/screenshots.sh  only the sizes named
#   SCALE=1.5 scripts/screenshots.sh ...    the display at 144 dpi (96 x SCALE);
#                                           the virtual screen grows with it
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
OUT=${1:-$BUILD_DIR/screenshots}
case "$OUT" in /*) ;; *) OUT="$ROOT/$OUT" ;; esac

if [ -z "${KALMORA_SCREENSHOTS_INSIDE:-}" ]; then
  for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (packages xvfb, xdotool, imagemagick)" >&2; exit 1; }
  done
  SCALE=${SCALE:-1}
  # One set of pictures per screen size, each in a folder named after it:
  # a small laptop and a common desktop screen.
  for SIZE in ${SIZES:-1366x768 1920x1080}; do
    WIDTH=$(awk -v s="$SCALE" -v w="${SIZE%x*}" 'BEGIN { printf "%d", w * s }')
    HEIGHT=$(awk -v s="$SCALE" -v h="${SIZE#*x}" 'BEGIN { printf "%d", h * s }')
    mkdir -p "$OUT/$SIZE"
    env KALMORA_SCREENSHOTS_INSIDE=1 BUILD_DIR="$BUILD_DIR" SCALE="$SCALE" \
      xvfb-run -a -s "-screen 0 ${WIDTH}x${HEIGHT}x24" bash "$0" "$OUT/$SIZE"
  done
  exit 0
fi

# ---- inside the virtual display --------------------------------------------
export QT_QPA_PLATFORM=xcb
# Qt scales the whole program by this factor, as on a 144-dpi display at 1.5.
export QT_SCALE_FACTOR=${SCALE:-1}
# No icon theme of a desktop: the program's pictures must not depend on one.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION QT_QPA_PLATFORMTHEME
LOG="$OUT/run.log"
# A first start: no window placement or settings kept from an earlier run.
export XDG_CONFIG_HOME="$OUT/config"
rm -rf "$XDG_CONFIG_HOME"
SKIP_DEPS=1 SKIP_BUILD=1 BUILD_DIR="$BUILD_DIR" bash scripts/run.sh >"$LOG" 2>&1 &
RUN_PID=$!
cleanup() {
  # The client first, then run.sh ends the server on its way out.
  local client
  client=$(pgrep -P "$RUN_PID" -x kalmora || true)
  [ -n "$client" ] && kill "$client" 2>/dev/null || true
  wait "$RUN_PID" 2>/dev/null || true
}
trap cleanup EXIT

# Waits for a visible window whose title matches $1; prints its id.
wait_window() {
  local id
  for _ in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    kill -0 "$RUN_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "no window '$1' appeared; see $LOG" >&2
  return 1
}

# A length of the display at 96 dpi, scaled as the program is.
scaled() { awk -v s="${SCALE:-1}" -v n="$1" 'BEGIN { printf "%d", n * s }'; }

# Opens the menu $1 places right of File on the menu bar (negative: left,
# round past Help). The keyboard walks the bar, so neither the fonts nor the
# Documents menu (shown on some screens only) move the target; the menu
# opens with its first entry current.
open_menu() {
  local n=$1 key=Right
  xdotool mousemove $((X + $(scaled 16))) $((Y + $(scaled 8))) click 1
  sleep 0.3
  if [ "$n" -lt 0 ]; then key=Left; n=$((-n)); fi
  for _ in $(seq 1 "$n"); do xdotool key "$key"; done
  sleep 0.3
}
OPERATIONS=1 ACTIONS=2 SETTINGS=-3 HOUSEKEEPING=-2

shot() {
  sleep 0.7 # let the window finish painting
  import -window root "$OUT/$1.png"
  echo "saved $OUT/$1.png"
}

login=$(wait_window '^Login$')
shot 01-login-dialog

# The user name field has the focus; the password follows on Tab.
xdotool windowactivate --sync "$login" 2>/dev/null || xdotool windowfocus --sync "$login"
xdotool type --delay 40 admin
xdotool key Tab
xdotool type --delay 40 admin
shot 02-login-filled
xdotool key Return

main=$(wait_window 'Current User: ')
shot 03-main-window

# The Housekeeping menu, then its Security folder's first screen (Security
# Roles) in the work space with the caption bar.
eval "$(xdotool getwindowgeometry --shell "$main")"
open_menu $HOUSEKEEPING
shot 04-housekeeping-menu
# Its first folder, Clinical, opens on Body Parts: the demo codes, and
# "sh" typed into the code box marks both shoulders without hiding a row.
xdotool key Right Return
sleep 1
shot 04b-body-parts
xdotool mousemove $((X + $(scaled 320))) $((Y + $(scaled 175))) click 1
xdotool type --delay 40 sh
xdotool key Tab
sleep 0.5
shot 04c-body-part-search
# Security is the eighth folder of the Housekeeping menu.
open_menu $HOUSEKEEPING
xdotool key Down Down Down Down Down Down Down Right Return
sleep 1
shot 05-screen
# Enter opens the current role's record with its privileges.
xdotool key Return
sleep 1
shot 06-record-screen

# The Operations menu and its Clients list (the sign-in office's demo
# clients; the focus waits in the name search box), then a click on the
# first client and Enter open that client's record.
open_menu $OPERATIONS
shot 07-operations-menu
xdotool key Return
sleep 1.5
shot 08-client-list
xdotool mousemove $((X + $(scaled 300))) $((Y + $(scaled 251))) click 1
xdotool key Return
sleep 1.5
shot 09-client-record
# The record's Demographics tab (photo) and Payment Info tab (stored cards).
xdotool mousemove $((X + $(scaled 365))) $((Y + $(scaled 176))) click 1
sleep 1
shot 09b-client-demographics
xdotool mousemove $((X + $(scaled 489))) $((Y + $(scaled 176))) click 1
sleep 1
shot 09c-client-payment-info

# Paul Anderson's record back on its Client tab; its Incidents tab lists
# his incidents with the current one's details.
xdotool mousemove $((X + $(scaled 211))) $((Y + $(scaled 176))) click 1
sleep 1.5
shot 10-client-record
xdotool mousemove $((X + $(scaled 861))) $((Y + $(scaled 176))) click 1
sleep 1.5
shot 11-client-incidents

# Operations > Payors: the demo payors with the zone filter; a click on the
# first payor and Enter open its record.
open_menu $OPERATIONS
xdotool key Down Return
sleep 1.5
shot 11b-payor-list
xdotool mousemove $((X + $(scaled 300))) $((Y + $(scaled 221))) click 1
xdotool key Return
sleep 1.5
shot 11c-payor-record

# Operations > Schedule: the appointment book with the demo week of the
# first office.
open_menu $OPERATIONS
xdotool key Down Down Return
sleep 2
shot 12-schedule

# Actions: the web back office. The requests clients made on the portal,
# then the online payments waiting to be applied.
# The menu's enabled entries depend on the screen shown, so the two lists
# are opened from their fixed places among the Quick Access shortcuts.
open_menu $ACTIONS
shot 13-actions-menu
xdotool key Escape Escape
xdotool mousemove $((X + $(scaled 70))) $((Y + $(scaled 335))) click 1
sleep 1.5
shot 14-web-appointments
xdotool mousemove $((X + $(scaled 70))) $((Y + $(scaled 355))) click 1
sleep 1.5
shot 15-web-payments

# Settings: the client portal's settings dialog (ninth entry of the menu).
open_menu $SETTINGS
shot 16-settings-menu
xdotool key Down Down Down Down Down Down Down Down Return
sleep 1.5
shot 17-client-portal
xdotool key Escape

# Quick Access > Deleted Items: the archived records of every kind, each
# restorable into its own list.
xdotool mousemove $((X + $(scaled 70))) $((Y + $(scaled 275))) click 1
sleep 1.5
shot 18-deleted-items

# Settings > Customize Schedule... (fourth entry): the schedule settings dialog, then closed.
open_menu $SETTINGS
shot 19-settings-menu
xdotool key Down Down Down Return
wait_window '^Customize Scheduler$' >/dev/null
shot 20-customize-schedule
xdotool key Escape

# The documents kept for the demo doctor and the storage dialog importing a
# file, as the end-to-end test of the documents view drives them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Accounts" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Accounts" \
    --gtest_filter='*DocumentsAreListed*' >>"$LOG" 2>&1 && echo "saved $OUT/21-doctor-documents.png, $OUT/22-storage-dialog.png"
fi

# The new-service dialog opened from Paul Anderson's record with the
# neuromuscular package entered, as its end-to-end test drives it.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Accounts" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Accounts" \
    --gtest_filter='*NewTreatmentFromTheClientRecord*' >>"$LOG" 2>&1 && echo "saved $OUT/37-new-treatment-dialog.png"
fi

# The multiple-entry service dialog with two services added, and the edit of
# a posted service, as their end-to-end tests drive them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Accounts" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Accounts" \
    --gtest_filter='*NewTreatmentWithMultipleEntriesOn*:*ChangedUnitsCommitAReplacement*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/38-multiple-new-treatment-dialog.png, $OUT/39-edit-treatment-dialog.png"
fi

# The quality-measure and functional-limitation entry after a service for
# Diego Castillo's knee, and its discharge form, as their end-to-end tests drive them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Accounts" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Accounts" \
    --gtest_filter='PQRSFuncTreatmentEndToEnd.*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/50-pqrs-func-treatment-dialog.png, $OUT/51-pqrs-func-discharge-dialog.png"
fi

# The apply-payments dialog spreading one payment over three of the demo
# client's services and writing off a fourth, as its end-to-end test drives it.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Accounts" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Accounts" \
    --gtest_filter='ApplyPaymentsEndToEnd.*' >>"$LOG" 2>&1 && echo "saved $OUT/53-apply-payments-dialog.png"
fi

# The demo client's account by service opened from her record (F5), with
# both services expanded, then paid and flagged, as its end-to-end test drives it.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Accounts" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Accounts" \
    --gtest_filter='ClientActivityByServiceEndToEnd.*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/55-client-activity-by-service.png, $OUT/56-client-activity-by-service-flagged.png"
fi

# Emily Dawson's account by invoice opened from her record, with every
# line flagged, as its end-to-end test drives it against the demo server.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Accounts" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Accounts" \
    --gtest_filter='*TheDemoClientsInvoicesOpenFromHerRecord*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/57-client-account-by-invoice.png"
fi

# Fees, packages, recurring charges, inventory and the accounting settings,
# as their end-to-end tests drive them against the demo server.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Practice" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Practice" \
    --gtest_filter='FeesEndToEnd.*:FeeRecordEndToEnd.*:InventoryAndAccountingEndToEnd.*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/30-recurring-charges.png .. $OUT/36-customize-accounting.png"
fi

# The provider, physician, other-contact, office and treatment-location lists
# opened from their menu items, as their end-to-end test drives them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Practice" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Practice" \
    --gtest_filter='ContactsEndToEnd.*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/40-provider-list.png .. $OUT/44-treatment-location-list.png"
fi

# The appointment finder's "Appointments" tab, opened from the book's "Find
# appointments" for the demo client, as its end-to-end test drives it.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Schedule" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Schedule" \
    --gtest_filter='FindAppointmentEndToEnd.TheBooksFindListsTheDemoClientsAppointments' >>"$LOG" 2>&1 &&
    echo "saved $OUT/45-find-appointments.png"
fi

# The appointment finder's free-time search on next week's demo slots and the
# dialog booking two checked times, as their end-to-end test drives them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Schedule" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Schedule" \
    --gtest_filter='AvailableTimesPageEndToEnd.FreeDemoSlots*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/46-available-times.png, $OUT/47-new-appointments.png"
fi

# The waiting list of every demo office and one entry with its preferred
# times, as the waiting list's end-to-end test opens them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Schedule" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Schedule" \
    --gtest_filter='WaitingListDemoEndToEnd.*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/waiting-list.png, $OUT/waiting-list-entry.png"
fi

# The therapy groups: the group list, a new group's record and its members,
# as their end-to-end tests drive them against the demo server.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Schedule" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Schedule" \
    --gtest_filter='GroupsEndToEnd.ANewGroup*:GroupsEndToEnd.TheList*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/groups-list.png, $OUT/groups-record.png, $OUT/groups-members.png"
fi

# The whole walk from the book: the finder's "Available Times" tab with next
# week's free demo times, before two of them are booked.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Schedule" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Schedule" \
    --gtest_filter='FindAppointmentEndToEnd.FromTheBook*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/48-find-available-times.png"
fi

# The demo's overpaid co-payment spread over Emily Dawson's open services in
# the apply-overpayment dialog, as its end-to-end test drives it.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Accounts" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Accounts" \
    --gtest_filter='ApplyOverpaymentEndToEnd.*' >>"$LOG" 2>&1 && echo "saved $OUT/54-apply-overpayment.png"
fi

# The payment dialog of the demo client's "Payments" action, cash chosen for
# his incident.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Accounts" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Accounts" \
    --gtest_filter='PaymentDialogEndToEnd.TheDemoClientPaysCash*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/52-payment-dialog.png"
fi

# The workers' fund's account by invoice opened from its record, as its
# end-to-end test drives it.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Accounts" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Accounts" \
    --gtest_filter='PayorAccountByInvoiceEndToEnd.TheFunds*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/58-payor-account-by-invoice.png"
fi

# The workers' fund's account by service (F5 from its record): its clients'
# incidents and its unapplied cheque.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Accounts" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Accounts" \
    --gtest_filter='PayorAccountByServiceEndToEnd.TheFunds*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/59-payor-account-by-service.png"
fi

# The progress note editor's SOAP page on a new note of Paul Anderson's,
# opened from his record with a line typed, as its end-to-end test drives it.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Clinical" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Clinical" \
    --gtest_filter='*TheClientRecordOpensANewNote*' >>"$LOG" 2>&1 && echo "saved $OUT/progress-note-soap.png"
fi

# The four evaluation forms (M_0_P..M_0_S) on Paul Anderson's demo
# documents, and the discharge summary (M_0_T), as their end-to-end tests open them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Clinical" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Clinical" \
    --gtest_filter='*EachDemoEvaluationOpens*:DischargeSummaryEndToEnd.LoadsItsRecords*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/evaluation-M_0_P.png .. $OUT/evaluation-M_0_S.png, $OUT/discharge-summary.png"
fi

# Paul Anderson's progress notes list ("Activity by progress note"), as its
# end-to-end test opens it.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Clinical" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Clinical" \
    --gtest_filter='*OpensOnTheLastIncidentWithItsNotes*' >>"$LOG" 2>&1 && echo "saved $OUT/client-progress-notes.png"
fi

# Actions > TA1/999/277 Acknowledgment...: the demo acknowledgement files read
# into one log, as its end-to-end test drives it.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Billing" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Billing" \
    --gtest_filter='AcknowledgementReaderEndToEnd.*' >>"$LOG" 2>&1 && echo "saved $OUT/acknowledgement-reader.png"
fi

# Actions > Import EDI835 Remittance...: the demo remittance file read and
# posted, its log shown, as its end-to-end test drives it.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Billing" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Billing" \
    --gtest_filter='RemittanceImportEndToEnd.TheDemoRemittance*' >>"$LOG" 2>&1 && echo "saved $OUT/remittance-import.png"
fi

# The EDI837 invoice settings: the general tab and the demo clearing houses,
# as their end-to-end test drives them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Billing" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Billing" \
    --gtest_filter='*GlobalSettingsCodesAndANewClearingHouse*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/edi837-invoice-settings.png, $OUT/edi837-clearing-houses.png"
fi

# The patient fall-off report's preview opened from its options screen, and
# the PDF its "PDF" button wrote (its first page as a picture beside it), as
# the clinic day's end-to-end test drives them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_ClinicDaySchedule" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_ClinicDaySchedule" \
    --gtest_filter='*AReportPreviewFromItsOptionsScreen*' >>"$LOG" 2>&1 &&
    pdftoppm -png -r 72 -f 1 -l 1 -singlefile "$OUT/report-preview.pdf" "$OUT/report-preview-pdf" &&
    echo "saved $OUT/report-preview.png, $OUT/report-preview.pdf, $OUT/report-preview-pdf.png"
fi

# Housekeeping > Customized Document: the four designer lists with the demo
# design "Knee Assessment", the document-sections dialog and the table layout
# dialog, as their end-to-end tests drive them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Clinical" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Clinical" \
    --gtest_filter='DocumentDesignerEndToEnd.*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/designer-M_3_1.png .. $OUT/designer-M_3_4.png, $OUT/designer-document-sections.png, $OUT/designer-table-layout.png"
fi

# The customized document editor (M_X_E) on Paul Anderson's demo knee
# assessment, as its end-to-end test opens it.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Clinical" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Clinical" \
    --gtest_filter='*AnEditedValueOfTheDemoDocumentSavesAndReloads*' >>"$LOG" 2>&1 && echo "saved $OUT/customized-document.png"
fi

# Paul Anderson's documents ("Activity by document") on all his incidents,
# and Actions > Export Storage..., as their end-to-end tests open them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Clinical" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Clinical" \
    --gtest_filter='*OpensOnTheLastIncidentAndCounts*:StorageExportEndToEnd.*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/client-documents.png, $OUT/storage-export.png"
fi

# "Import Document" with a scanned picture imported for Paul Anderson, and
# "Wibbi PDF Importing" with a program fetched, as their end-to-end tests drive them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Clinical" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Clinical" \
    --gtest_filter='StorageDialogEndToEnd.Imported*:PhysiotecStorageDialogEndToEnd.AProgramPdf*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/import-document-dialog.png, $OUT/wibbi-pdf-dialog.png"
fi

# "Import Word Template ..." mapping a template's bookmarks and the Word
# document dialog of the client's Documents menu, as their end-to-end test drives them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Records" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Records" \
    --gtest_filter='WordDocumentsEndToEnd.ImportedTemplate*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/word-template-import.png, $OUT/word-document-dialog.png"
fi

# Operations > Pending Task(s) as start-up screen "T" opens it for the demo
# provider, as its end-to-end test drives it.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Clinical" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Clinical" \
    --gtest_filter='PendingTasksEndToEnd.StartUpScreenT*' >>"$LOG" 2>&1 && echo "saved $OUT/pending-tasks.png"
fi

# The pending forms list and the import dialog, as their end-to-end test drives them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Clinical" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Clinical" --gtest_filter='PendingFormsEndToEnd.*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/pending-forms.png, $OUT/pending-form-import.png"
fi

# Paul Anderson's documents reached from his record after a file was
# imported, scanned on SANE's test device and ticked for the portal, and the
# import dialog on the way, as the documents walk's end-to-end test drives them.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Clinical" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Clinical" \
    --gtest_filter='DocumentsWalkEndToEnd.FromTheRecord*' >>"$LOG" 2>&1 &&
    echo "saved $OUT/client-documents-from-the-record.png, $OUT/import-document-from-the-list.png"
fi

# "Kalmora Integration", asking for the incident and payors when New Document
# fills a Word template for an incident with two billing parties.
if [ -x "$BUILD_DIR/Tests/test_EndToEnd_Clinical" ]; then
  KALMORA_SCREENSHOT_DIR="$OUT" "$BUILD_DIR/Tests/test_EndToEnd_Clinical" \
    --gtest_filter='NewDocumentEndToEnd.AWordTemplate*' >>"$LOG" 2>&1 && echo "saved $OUT/kalmora-integration-dialog.png"
fi
