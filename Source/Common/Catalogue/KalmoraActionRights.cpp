/*
 * Holds the table of rights that can be granted and answers two permission questions from plain
 * values. KalmoraGrantableRights and KalmoraExportRights return views of constant arrays, so
 * callers own nothing and the views stay valid for the whole run. Nothing here looks up a user:
 * the caller checks the rights it is given, or passes in what the user holds.
 */
#include "KalmoraActionRights.h"
#include "Catalogue/KalmoraModules.h"

namespace KalmoraActionRightsLocal {

using namespace KalmoraActionRights;

// Named as the menu names the entry (without its dots).
constexpr TKalmoraGrantableRight Rights[] = {
    {NewTreatment, "F", "New Treatment"},
    {ProduceInvoices, "F", "Produce Invoices"},
    {Payments, "F", "Payments"},
    {ReversePayments, "F", "Reverse Payments"},
    {TransferUnappliedPayments, "F", "Transfer Unapplied Payment(s)"},
    {ApplyOverpayments, "F", "Apply Overpayments"},
    {ReproduceInvoices, "F", "Reproduce Invoices"},
    {ProduceReceipts, "F", "Produce Receipts"},
    {TransferBalance, "F", "Transfer Balance"},
    {TransferNotesAndDocuments, "F", "Transfer Progress notes/Document(s)"},
    {FindClientByPolicyClaim, "F", "Find client by claim/policy/ID #"},
    {FindClientByInvoice, "F", "Find client by invoice #"},
    {FindClientByEmail, "F", "Find client by email"},
    {FindClientByGuardian, "F", "Find client by guardian"},
    {DisconnectWiredClient, "F", "Disconnect client(s) from Ziraz Avuvev"},
    {FindClientBySIN, "F", "Find client by SSN"},
    {TagForResubmission, "F", "Tag for Resubmission"},
    {StorageExport, "F", "Export Storage"},
    {ProgressNoteExport, "F", "Export Progress Note(s)"},
    // the screens' own actions
    {PostForOtherProviders, "F", "Create Services for Other Providers"},
    {EditParagraphs, "F", "Add and Edit Stock Paragraphs"},
    {DeleteParagraphs, "F", "Delete Stock Paragraphs"},
    {UnlockProgressNotes, "F", "Unlock Progress Notes"},
    {UnlockTimesheets, "F", "Unlock Timesheets"},
};

// The client's documents and notes lists, the note and document editors, the
// notes strip and the client record (which keeps documents too).
constexpr int StorageExportRights[] = {StorageExport, KalmoraScreens::ClientDocuments, KalmoraScreens::ClientNotes, KalmoraScreens::NoteEditor, KalmoraScreens::DocumentEditor, KalmoraScreens::Notes, KalmoraScreens::ClientRecord};
// The same screens as for the storage export; only the first entry, the export's own right,
// differs. A screen that should open both exports has to be added to both arrays.
constexpr int ProgressNoteExportRights[] = {ProgressNoteExport, KalmoraScreens::ClientDocuments, KalmoraScreens::ClientNotes, KalmoraScreens::NoteEditor, KalmoraScreens::DocumentEditor, KalmoraScreens::Notes, KalmoraScreens::ClientRecord};

} // namespace KalmoraActionRightsLocal

// The span takes its length from the array, so a new row in Rights reaches callers without a count
// to update. A constant added to the header alone does not appear here.
std::span<const TKalmoraGrantableRight> KalmoraGrantableRights()
{
    return KalmoraActionRightsLocal::Rights;
}

std::span<const int> KalmoraExportRights(int AModuleID)
{
    using namespace KalmoraActionRightsLocal;
    // The caller needs just one right of the returned list, so adding an entry widens who may
    // export.
    if (AModuleID == KalmoraActionRights::StorageExport)
        return StorageExportRights;
    if (AModuleID == KalmoraActionRights::ProgressNoteExport)
        return ProgressNoteExportRights;
    // An empty list means the module is not one of the two exports; it does not mean that no right
    // is needed.
    return {};
}

bool KalmoraMayPostFor(int AUserProvider, int AServiceProvider, bool AHoldsOthersRight)
{
    // For a user of provider 7, services of provider 7 or 0 pass, and one of provider 9 passes
    // only with the right held. A user without a provider (0) is refused provider 9 too, since 0
    // does not equal 9.
    return AHoldsOthersRight || AServiceProvider <= 0 || AServiceProvider == AUserProvider;
}
