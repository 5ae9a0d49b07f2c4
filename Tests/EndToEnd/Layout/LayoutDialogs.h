// Every dialog form the screens create directly, built on its own.
#pragma once

#include "Accounts/Kalmora3088FBundleDialog.h"
#include "Accounts/KalmoraApplyMultiplePaymentDialog.h"
#include "Accounts/KalmoraApplyOverpaymentDialog.h"
#include "Accounts/KalmoraChangePaymentDialog.h"
#include "Accounts/KalmoraEDI837AttachmentDialog.h"
#include "Accounts/KalmoraIncidentMeasureDialog.h"
#include "Accounts/KalmoraInvalidateDialog.h"
#include "Accounts/KalmoraInvoiceDialog.h"
#include "Accounts/KalmoraInvoiceReprintOptionDialog.h"
#include "Accounts/KalmoraNewContactDialog.h"
#include "Accounts/KalmoraNewPQRSFuncTreatmentDialog.h"
#include "Accounts/KalmoraNewTreatmentDialog.h"
#include "Accounts/KalmoraNewTreatmentSplittingDialog.h"
#include "Accounts/KalmoraPaymentDialog.h"
#include "Accounts/KalmoraSplitInfoDialog.h"
#include "Accounts/KalmoraSubmissionNoteDialog.h"
#include "Accounts/KalmoraTransferCommentDialog.h"
#include "Accounts/KalmoraTransferPaymentDialog.h"
#include "Billing/KalmoraEDI835SelectPayorDialog.h"
#include "Clinical/KalmoraGenericIntegrationDialog.h"
#include "Clinical/KalmoraParagraphCategoryDialog.h"
#include "Clinical/KalmoraPendingDocumentListModule.h"
#include "Clinical/KalmoraParagraphDialog.h"
#include "Clinical/KalmoraProgressNoteDateDialog.h"
#include "Clinical/KalmoraSignatureDialog.h"
#include "Clinical/KalmoraPhysiotecStorageDialog.h"
#include "Clinical/KalmoraScannerDialog.h"
#include "Clinical/KalmoraSoundRecordDialog.h"
#include "Clinical/KalmoraStorageDialog.h"
#include "Clinical/KalmoraTranscriptsDialog.h"
#include "Practice/KalmoraContactLogListModule.h"
#include "Practice/KalmoraContactStorageDialog.h"
#include "Practice/KalmoraDiagnosisListModule.h"
#include "Practice/KalmoraDivisionListModule.h"
#include "Practice/KalmoraInventoryAdjustmentListModule.h"
#include "Practice/KalmoraPayorListModule.h"
#include "Practice/KalmoraProviderDetailModule.h"
#include "Practice/KalmoraProviderTypeListModule.h"
#include "Practice/KalmoraSearchContactByCategoryDialog.h"
#include "Records/KalmoraBodyMapDialog.h"
#include "Records/KalmoraClientDialogs.h"
#include "Records/KalmoraCopyPolicyClaimDialog.h"
#include "Records/KalmoraDialognosisRecurrenceDialog.h"
#include "Records/KalmoraICD9ToICD10Dialog.h"
#include "Records/KalmoraIncidentGoalsDialog.h"
#include "Records/KalmoraNewClientDialog.h"
#include "Records/KalmoraNewGoalsDialog.h"
#include "Records/KalmoraNewIncidentDialog.h"
#include "Records/KalmoraNewIncidentStatisticsDialog.h"
#include "Records/KalmoraNewTreatmentPlanAndScheduleDialog.h"
#include "Records/KalmoraReferralSourceDialog.h"
#include "Kit/KalmoraExportDialogs.h"
#include "Schedule/KalmoraAppointmentDialog.h"
#include "Schedule/KalmoraAppointmentStatusDialogs.h"
#include "Schedule/KalmoraFindWaitingListDialog.h"
#include "Schedule/KalmoraIncidentStatusDialog.h"
#include "Schedule/KalmoraNewScheduleDialog.h"
#include "Schedule/KalmoraGroupAttendanceDialog.h"
#include "Schedule/KalmoraNewTimeSheetDialog.h"
#include "Schedule/KalmoraTimeSheetActivitiesAndGoalsDialog.h"
#include "Schedule/KalmoraTimeSheetInsertOptionDialog.h"
#include "Schedule/KalmoraResourceShiftDialog.h"
#include "Shell/KalmoraAvailableServersDialog.h"
#include "Shell/KalmoraChangePasswordDialog.h"
#include "Shell/KalmoraLoginDialog.h"
#include "Shell/KalmoraRemoveDocumentDialog.h"
#include "Shell/KalmoraSecurityRoleCopyDialog.h"
#include "Shell/KalmoraServerInfoDialog.h"
#include "Shell/KalmoraUserReminders.h"
#include "Shell/KalmoraWiredClientDialog.h"
#include "Shell/KalmoraSpellingDialog.h"

#include <QString>
#include <functional>
#include <vector>

// Pairs the class name of a dialog with a factory that builds it, so a test can loop over many
// unrelated dialog classes through their common base, TKalmoraDialogForm. The layout tests walk
// this table beside the registered module classes: they call the factory, show or run the form it
// returns, report under the name, then delete the form. The table holds no widgets and keeps no
// state between calls, so every use of an entry starts from a newly built dialog. The struct is a
// plain aggregate filled by position, so its two members must stay in the order that the table
// rows give them.
struct TLayoutDialogEntry
{
    // Labels the dialog in test output and is not read from the class, so it has to be kept equal
    // to the type built in the same row by hand; a mismatch compiles and blames the wrong dialog.
    // The tests read it with QString::fromLatin1 and append how the form was opened:
    // "TKalmoraLoginDialogForm" becomes "TKalmoraLoginDialogForm @1.25" at the larger text size,
    // and its screenshot name drops the space. The rows use string literals, which live as long as
    // the program, so the bare pointer stays valid after the vector is gone; a pointer into a
    // temporary string would not.
    const char *Name;
    // Builds a new dialog on each call and hands it to the caller, who must delete it; the tests
    // hold it in a QPointer, because a form may be destroyed while its events are processed.
    // Construction waits until this call, so it happens after the QApplication exists, after the
    // fixture has signed in, and under the application font then in force. That is why the
    // larger-text runs set the font first and call this afterwards. The result must not be null,
    // since the callers use it without a check; plain new meets that by throwing on failure.
    std::function<TKalmoraDialogForm *()> Create;
};

// Returns a fresh vector by value on each call and creates no dialog in doing so, which lets a
// test call it merely for its size. A range-based for keeps the returned temporary alive until the
// loop ends, so references to its entries are good inside the loop body but must not be kept
// beyond it. The function is inline because it is defined in a header, where a second including
// source file would otherwise give a duplicate definition at link time.
inline std::vector<TLayoutDialogEntry> LayoutDialogs()
{
    // A dialog is covered only if it has a row here: nothing discovers one that was left out, and
    // a duplicate row is simply tested and counted twice. A new row needs the header of its class
    // included above, and the class must derive from TKalmoraDialogForm, because each lambda
    // returns its own type and std::function converts that to the base pointer. Where a
    // constructor needs an argument, the lambda supplies a fixed one, as for the file export
    // dialog. Each row costs six constructions in a full run: two text sizes in each of two layout
    // tests, then Escape and the close button once each. Row order is the order of testing and of
    // reported failures.
    return {
        {"TKalmora3088FBundleDialogForm", [] { return new TKalmora3088FBundleDialogForm(); }},
        {"TKalmoraApplyMultiplePaymentDialogForm", [] { return new TKalmoraApplyMultiplePaymentDialogForm(); }},
        {"TKalmoraApplyOverpaymentDialogForm", [] { return new TKalmoraApplyOverpaymentDialogForm(); }},
        {"TKalmoraAppointmentDialogForm", [] { return new TKalmoraAppointmentDialogForm(); }},
        {"TKalmoraAppointmentNotesDialogForm", [] { return new TKalmoraAppointmentNotesDialogForm(); }},
        {"TKalmoraAudioTranscriptsDialogForm", [] { return new TKalmoraAudioTranscriptsDialogForm(); }},
        {"TKalmoraAvailableServersDialogForm", [] { return new TKalmoraAvailableServersDialogForm(); }},
        {"TKalmoraBodyMapDialogForm", [] { return new TKalmoraBodyMapDialogForm(); }},
        {"TKalmoraChangePasswordDialogForm", [] { return new TKalmoraChangePasswordDialogForm(); }},
        {"TKalmoraChangePaymentDialogForm", [] { return new TKalmoraChangePaymentDialogForm(); }},
        {"TKalmoraCheckInOutTimeDialogForm", [] { return new TKalmoraCheckInOutTimeDialogForm(); }},
        {"TKalmoraClientCriteriaDialogForm", [] { return new TKalmoraClientCriteriaDialogForm(); }},
        {"TKalmoraCompensationCopyOptionDialogForm", [] { return new TKalmoraCompensationCopyOptionDialogForm(); }},
        {"TKalmoraContactLogDialogForm", [] { return new TKalmoraContactLogDialogForm(); }},
        {"TKalmoraContactStorageDialogForm", [] { return new TKalmoraContactStorageDialogForm(); }},
        {"TKalmoraImportFormDialogForm", [] { return new TKalmoraImportFormDialogForm(); }},
        {"TKalmoraPendingFormEditDialogForm", [] { return new TKalmoraPendingFormEditDialogForm(); }},
        {"TKalmoraCopyPolicyClaimDialogForm", [] { return new TKalmoraCopyPolicyClaimDialogForm(); }},
        {"TKalmoraCopyRoleDialogForm", [] { return new TKalmoraCopyRoleDialogForm(); }},
        {"TKalmoraDailyActivityDialogForm", [] { return new TKalmoraDailyActivityDialogForm(); }},
        {"TKalmoraDeleteAppointmentDialogForm", [] { return new TKalmoraDeleteAppointmentDialogForm(); }},
        {"TKalmoraDiagnosisRecurrenceListDialogForm", [] { return new TKalmoraDiagnosisRecurrenceListDialogForm(); }},
        {"TKalmoraDialognosisRecurrenceDialogForm", [] { return new TKalmoraDialognosisRecurrenceDialogForm(); }},
        {"TKalmoraDivisionRequiredFieldsDialogForm", [] { return new TKalmoraDivisionRequiredFieldsDialogForm(); }},
        {"TKalmoraDuplicateClientDialogForm", [] { return new TKalmoraDuplicateClientDialogForm(); }},
        {"TKalmoraEDI837AttachmentDialogForm", [] { return new TKalmoraEDI837AttachmentDialogForm(); }},
        {"TKalmoraFileExportDialogForm", [] { return new TKalmoraFileExportDialogForm(QStringLiteral("Export")); }},
        {"TKalmoraFindWaitingListDialogForm", [] { return new TKalmoraFindWaitingListDialogForm(); }},
        {"TKalmoraGenericIntegrationDialogForm", [] { return new TKalmoraGenericIntegrationDialogForm(); }},
        {"TKalmoraICD9ToICD10DialogForm", [] { return new TKalmoraICD9ToICD10DialogForm(); }},
        {"TKalmoraIncidentGoalsDialogForm", [] { return new TKalmoraIncidentGoalsDialogForm(); }},
        {"TKalmoraEDI835SelectPayorDialogForm", [] { return new TKalmoraEDI835SelectPayorDialogForm(); }},
        {"TKalmoraIncidentMeasureDialogForm", [] { return new TKalmoraIncidentMeasureDialogForm(); }},
        {"TKalmoraIncidentStatusDialogForm", [] { return new TKalmoraIncidentStatusDialogForm(); }},
        {"TKalmoraInvalidateDialogForm", [] { return new TKalmoraInvalidateDialogForm(); }},
        {"TKalmoraInventoryAdjustmentDialogForm", [] { return new TKalmoraInventoryAdjustmentDialogForm(); }},
        {"TKalmoraInvoiceReprintOptionDialogForm", [] { return new TKalmoraInvoiceReprintOptionDialogForm(); }},
        {"TKalmoraJoinGroupDialogForm", [] { return new TKalmoraJoinGroupDialogForm(); }},
        {"TKalmoraLoginDialogForm", [] { return new TKalmoraLoginDialogForm(); }},
        {"TKalmoraNewClientDialogForm", [] { return new TKalmoraNewClientDialogForm(); }},
        {"TKalmoraNewContactDialogForm", [] { return new TKalmoraNewContactDialogForm(); }},
        {"TKalmoraNewGoalsDialogForm", [] { return new TKalmoraNewGoalsDialogForm(); }},
        {"TKalmoraNewIncidentDialogForm", [] { return new TKalmoraNewIncidentDialogForm(); }},
        {"TKalmoraNewIncidentStatisticsDialogForm", [] { return new TKalmoraNewIncidentStatisticsDialogForm(); }},
        {"TKalmoraNewTimeSheetDialogForm", [] { return new TKalmoraNewTimeSheetDialogForm(); }},
        {"TKalmoraTimeSheetInsertOptionDialog", [] { return new TKalmoraTimeSheetInsertOptionDialog(); }},
        {"TKalmoraGroupAttendanceDialogForm", [] { return new TKalmoraGroupAttendanceDialogForm(); }},
        {"TKalmoraTimeSheetActivitiesGoalsDialogForm", [] { return new TKalmoraTimeSheetActivitiesGoalsDialogForm(); }},
        {"TKalmoraNewPQRSFuncTreatmentDialogForm", [] { return new TKalmoraNewPQRSFuncTreatmentDialogForm(); }},
        {"TKalmoraNewScheduleDialogForm", [] { return new TKalmoraNewScheduleDialogForm(); }},
        {"TKalmoraNewTreatmentDialogForm", [] { return new TKalmoraNewTreatmentDialogForm(); }},
        {"TKalmoraNewTreatmentPlanAndScheduleDialogForm", [] { return new TKalmoraNewTreatmentPlanAndScheduleDialogForm(); }},
        {"TKalmoraNewTreatmentSplittingDialogForm", [] { return new TKalmoraNewTreatmentSplittingDialogForm(); }},
        {"TKalmoraParagraphCategoryDialogForm", [] { return new TKalmoraParagraphCategoryDialogForm(); }},
        {"TKalmoraParagraphDialogForm", [] { return new TKalmoraParagraphDialogForm(); }},
        {"TKalmoraProgressNoteDateDialogForm", [] { return new TKalmoraProgressNoteDateDialogForm(); }},
        {"TKalmoraSignatureDialogForm", [] { return new TKalmoraSignatureDialogForm(); }},
        {"TKalmoraPaymentDialogForm", [] { return new TKalmoraPaymentDialogForm(); }},
        {"TKalmoraPayorCriteriaDialogForm", [] { return new TKalmoraPayorCriteriaDialogForm(); }},
        {"TKalmoraProduceInvoiceDialogForm", [] { return new TKalmoraProduceInvoiceDialogForm(); }},
        {"TKalmoraReferralSourceDialogForm", [] { return new TKalmoraReferralSourceDialogForm(); }},
        {"TKalmoraReminderDialogForm", [] { return new TKalmoraReminderDialogForm(); }},
        {"TKalmoraRemoveDocumentDialogForm", [] { return new TKalmoraRemoveDocumentDialogForm(); }},
        {"TKalmoraResourceShiftDialogForm", [] { return new TKalmoraResourceShiftDialogForm(); }},
        {"TKalmoraPhysiotecStorageDialogForm", [] { return new TKalmoraPhysiotecStorageDialogForm(); }},
        {"TKalmoraScannerDialogForm", [] { return new TKalmoraScannerDialogForm(); }},
        {"TKalmoraSearchClientDialogForm", [] { return new TKalmoraSearchClientDialogForm(); }},
        {"TKalmoraSearchContactByCategoryDialogForm", [] { return new TKalmoraSearchContactByCategoryDialogForm(); }},
        {"TKalmoraServerInfoDialogForm", [] { return new TKalmoraServerInfoDialogForm(); }},
        {"TKalmoraSoundRecordingDialogForm", [] { return new TKalmoraSoundRecordingDialogForm(); }},
        {"TKalmoraSpellingDialogForm", [] { return new TKalmoraSpellingDialogForm(); }},
        {"TKalmoraStorageDialogForm", [] { return new TKalmoraStorageDialogForm(); }},
        {"TKalmoraSplitInfoDialogForm", [] { return new TKalmoraSplitInfoDialogForm(); }},
        {"TKalmoraSubmissionNoteDialogForm", [] { return new TKalmoraSubmissionNoteDialogForm(); }},
        {"TKalmoraTransferCommentDialogForm", [] { return new TKalmoraTransferCommentDialogForm(); }},
        {"TKalmoraTransferPaymentDialogForm", [] { return new TKalmoraTransferPaymentDialogForm(); }},
        {"TKalmoraWiredClientDialogForm", [] { return new TKalmoraWiredClientDialogForm(QStringLiteral("support@example.com")); }},
    };
}
