// The rights of the main window's Actions menu entries and the function
// rights the screens' own actions ask, declared once: the screens enable
// their actions from them, and the role and user editors offer each of them
// (the server lists every one among the privileges a role can be given), so
// a right a screen asks is a right a practice can grant.
#pragma once

#include <span>

namespace KalmoraActionRights {
constexpr int NewTreatment = 20010;
constexpr int Payments = 20030;
constexpr int ReversePayments = 20040;
constexpr int TransferUnappliedPayments = 20045;
constexpr int ApplyOverpayments = 20050;
constexpr int ReproduceInvoices = 20060;
constexpr int ProduceReceipts = 20070;
constexpr int TransferBalance = 20080;
constexpr int TagForResubmission = 21090;
constexpr int DisconnectWiredClient = 23150;
constexpr int ProduceInvoices = 90000;
constexpr int TransferNotesAndDocuments = 90001;
constexpr int FindClientByInvoice = 90002;
constexpr int FindClientByPolicyClaim = 90003;
constexpr int FindClientByEmail = 90005;
constexpr int FindClientByGuardian = 90006;
constexpr int FindClientBySIN = 90007;
constexpr int StorageExport = 90008;
// Posting a service of another provider than the user's own: every posting
// screen (the recurring charges, the timesheet posting among them) offers
// others' services only to its holders, and the server asks it of them.
constexpr int PostForOtherProviders = 23110;
// The stock paragraphs and their categories, written by the note and
// document editors and the timesheet's activities: made and changed under
// the one right, deleted (archived) under the other.
constexpr int EditParagraphs = 21400;
constexpr int DeleteParagraphs = 21401;
// Taking over a note or a timesheet another user holds open ("Unlock").
constexpr int UnlockProgressNotes = 23130;
constexpr int UnlockTimesheets = 23131;
constexpr int ProgressNoteExport = 90009;
} // namespace KalmoraActionRights

// One right the role editor offers: its ID, its category ("F" a function:
// the editor shows its "Perform" box alone) and its name there.
struct TKalmoraGrantableRight
{
    int ID;
    const char *Category;
    const char *Description;
};

// Every right declared here: the Actions menu's in menu order, then the
// screens' function rights.
std::span<const TKalmoraGrantableRight> KalmoraGrantableRights();

// The rights (the access bit of any one of them) under which an export of
// the Actions menu (the stored files, the progress notes) is offered and
// reads the clients' records: its own, or a screen that shows those records.
// Empty for any other module.
std::span<const int> KalmoraExportRights(int AModuleID);

// Whether a posting screen offers (and the server takes) a service of
// AServiceProvider from a user who is AUserProvider (0 or less: none): his
// own provider's, or no provider's, under the screen's right alone; another
// provider's only with PostForOtherProviders held.
bool KalmoraMayPostFor(int AUserProvider, int AServiceProvider, bool AHoldsOthersRight);
