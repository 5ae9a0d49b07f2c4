// The actions of the payor account by invoice: the menu and toolbar, the
// published functions of the Actions menu, and the operations on flagged rows.
#include "Accounts/KalmoraPayorActivityByInvoiceModule.h"
#include "Catalogue/KalmoraActionRights.h"

#include "DB.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraCommentDialog.h"
#include "Shell/KalmoraActionRows.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QLabel>
#include <QComboBox>

#include <set>

namespace KalmoraPayorActivityByInvoiceModuleActionsLocal {

// Turns the flagged rows of a payor's invoice tree into payments, overpayment applications,
// balance transfers, deletions, printouts and style changes. Menu rows, overpayment buttons and
// published functions pair an availability test with a run, and both read the same flag lists, so
// what is offered follows the flags. Payments, overpayments and transfers first go through
// GatherPayableLines, which expands flagged invoices into their service and transfer lines. A
// payment, transfer or deletion that changed something ends in ClearFlagsAndUpdate, which empties
// the flags before the module reloads, so transactions held from before must not be used
// afterwards.
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
// These numbers are compared directly with TransType, so they have to stay equal to the row kinds
// the tree is built with.
enum TKind { kService = 2, kTransferFrom = 4, kInvoice = 5, kPayment = 6, kOverpayment = 8 };

// Decides which rows can take money or have their balance moved: kinds 2 and 4. Null is accepted
// and answers false, so callers can hand in the result of TransactionOf or GetChild without
// testing it first.
bool Payable(const TKalmoraTransaction *t)
{
    return t && (t->TransType == kService || t->TransType == kTransferFrom);
}

// The published functions of the Actions menu.
constexpr auto *Published = &PublishedAction;

} // namespace KalmoraPayorActivityByInvoiceModuleActionsLocal

void TKalmoraPayorActivityByInvoiceModuleForm::CreateActions()
{
    CreatePublicActions();
    CreateInvisibleActions();
    actSubmissionRemittanceHistory = new TCustomActionList(this);
    actSubmissionRemittanceHistory->setObjectName(QStringLiteral("actSubmissionRemittanceHistory"));
    // The doubled ampersand shows as a single one; a lone "&" would be taken as the mark of a
    // keyboard mnemonic.
    actHistory = actSubmissionRemittanceHistory->Add(QStringLiteral("actHistory"),
                                                     QStringLiteral("Submission && Remittance History ..."));
    actHistory->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(grdInvoices->RowCount() > 0
                      && KalmoraPayorActivityByInvoiceModuleActionsLocal::Payable(TransactionOf(grdInvoices->CurrentRow())));
    };
    actHistory->OnExecute = [this](TCustomAction *) {
        if (const TKalmoraTransaction *t = TransactionOf(grdInvoices->CurrentRow()))
            ShowServiceHistory(t->ID);
    };
    // The list starts without actions because the possible targets depend on the incidents of the
    // flagged lines; BuildTransferTargets works them out later.
    actTransferBalance = new TCustomActionList(this);
    actTransferBalance->setObjectName(QStringLiteral("actTransferBalance"));
}

// The screen's menu and toolbar: one row per action ("-" a separator).
void TKalmoraPayorActivityByInvoiceModuleForm::CreatePublicActions()
{
    namespace L = KalmoraPayorActivityByInvoiceModuleActionsLocal;
    const auto rows = [this] { return grdInvoices->RowCount() > 0; };
    // The order of the rows is the order of the menu. The two callbacks of a row capture the form
    // and read its flag lists when they are called, not here, so a row needs no rebuilding when
    // flags change. A test that combines a flag check with Access keeps an action off when either
    // one fails.
    AddActionRows(actPublics, {
        {&actEditPayment, "actEditPayment", "Edit Payment", "Edit current selected payment", 14,
         [this] { return CanEditPayment(); }, [this] { EditPayment(); }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actPrint, "actPrint", "Print Invoices/Payment Simple Receipts", "Print invoices/Payment receipts", 6,
         [this] { return CanPrint(); }, [this] { Print(); }},
        {&actPrintAccountStatements, "actPrintAccountStatements", "Print Account Statements", "Print account statements",
         21, [this] { return InvoiceFlagged() && Access(KalmoraScreens::AccountStatementsReport); }, [this] { PrintStatements(true); }},
        {&actPrintClientStatements, "actPrintClientStatements", "Print Client Statements", "Print client statements", 96,
         [this] { return InvoiceFlagged() && Access(KalmoraScreens::ClientStatementsReport); }, [this] { PrintStatements(false); }},
        {&actPrintLabels, "actPrintLabels", "Print client label(s)", "Print the labels for the client", 7,
         [this] { return Access(KalmoraScreens::PayorLabelsReport); }, [this] { PrintContactLabel(PayorID(), -1); }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actFlagCurrentLine, "actFlagCurrentLine", "Flag current line", "Select current line", 2, rows,
         [this] { FlagCurrentLine(); }},
        {&actUnflagCurrentLine, "actUnflagCurrentLine", "Unflag current line", "Deselect current line", 3, rows,
         [this] {
             grdInvoices->SetSelected(grdInvoices->CurrentRow(), false);
             UpdateInvoiceStatus(true);
         }},
        {&actFlagAll, "actFlagAll", "Flag all lines", "Select all lines", 4, rows, [this] { FlagAllLines(); }},
        {&actUnflagAll, "actUnflagAll", "Unflag all lines", "Deselect all lines", 5, rows,
         [this] {
             grdInvoices->NoSelection();
             ResetSelections(0);
             UpdateInvoiceStatus(true);
         }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actPayment, "actPayment", "Payments", "Make a payment for the invoice(s)", 17,
         [this] { return PayableFlagged() && Access(KalmoraActionRights::Payments); }, [this] { Payment(); }, QKeySequence(Qt::Key_F12)},
        {&actApplyoverpayments, "actApplyoverpayments", "Apply overpayment(s)", "Apply overpayment(s)", 95,
         [this] { return FHasOverpayments && Access(KalmoraActionRights::ApplyOverpayments); }, [this] { BeginOverpaymentProcessing(); }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actActivityByServices, "actActivityByServices", "Activity by Services", "Activity by Services", 13,
         [this] { return Access(KalmoraScreens::PayorServices); }, [this] { OpenPayorServices(PayorID(), edtClientName->text()); },
         QKeySequence(Qt::Key_F5)},
        PaymentsJumpAction(),
        ContactLogsAction(),
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        ClientDetailAction(L::kInvoice),
        SearchKeyAction(),
        {&actComments, "actComments", "Comment for overpayment", "Write comment for overpayment", 67,
         [this] { return CurrentIsOverpayment(); }, [this] { Comments(); }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actDeleteServices, "actDeleteServices", "Delete selected service(s)", "Delete selected service(s)", 1,
         [this] { return CanDeleteSelected(); }, [this] { DeleteSelected(); }},
    });
}

// One flagged payment entry or unapplied payment, nothing else, and the current row is it.
bool TKalmoraPayorActivityByInvoiceModuleForm::CanEditPayment() const
{
    // A payment entry can stand under several invoices with the same ID, so matching the ID text
    // alone is not enough: the attached object must also be the current row's own transaction.
    // With entry 40 flagged under one invoice while its twin under another is current, the IDs
    // agree, the pointers differ and editing stays off. With both twins flagged the count is 2,
    // which also turns it off.
    const TKalmoraTransaction *t = TransactionOf(grdInvoices->CurrentRow());
    const auto onlyOne = [t](const TStringList *AList) {
        return AList->Count() == 1 && t && QString::number(t->ID) == AList->Strings(0) && AList->Objects(0) == t;
    };
    const bool payment = onlyOne(FPaymentHeaderSelections) && !InvoiceFlagged() && FOverpaymentSelections->Count() == 0;
    const bool overpayment =
        onlyOne(FOverpaymentSelections) && !InvoiceFlagged() && FPaymentHeaderSelections->Count() == 0;
    return grdInvoices->RowCount() > 0 && (payment || overpayment) && Access(KalmoraActionRights::EditPayments);
}

// Invoices or receipts, never both at once.
bool TKalmoraPayorActivityByInvoiceModuleForm::CanPrint() const
{
    return (InvoiceFlagged() && !PaymentsFlagged() && Access(KalmoraActionRights::ReproduceInvoices))
           || (PaymentsFlagged() && !InvoiceFlagged() && Access(KalmoraActionRights::ProduceReceipts));
}

void TKalmoraPayorActivityByInvoiceModuleForm::FlagCurrentLine()
{
    // The callback lets a flagged invoice read its lines at once, so that the operations working
    // on rows already in the tree find them.
    FlagCurrentRow([this](int ARow) { LoadInvoiceDetail(ARow); });
    UpdateInvoiceStatus(true);
}

void TKalmoraPayorActivityByInvoiceModuleForm::FlagAllLines()
{
    // The member is handed over by reference because it has to hold during the flagging: the
    // tree's rules consult it for every row, and lines under an invoice are then covered by their
    // invoice instead of getting flags of their own.
    FlagAllRows(FInvoiceSelectionOnly);
    UpdateInvoiceStatus(true);
}

bool TKalmoraPayorActivityByInvoiceModuleForm::CurrentIsOverpayment() const
{
    namespace L = KalmoraPayorActivityByInvoiceModuleActionsLocal;
    const TKalmoraTransaction *t = TransactionOf(grdInvoices->CurrentRow());
    return grdInvoices->RowCount() > 0 && t && t->TransType == L::kOverpayment;
}

// One flagged kind with its matching right is enough to offer the action. DeleteSelected tests
// each kind again, so with invoices and payments flagged but only the right to delete payments,
// the invoices are left alone.
bool TKalmoraPayorActivityByInvoiceModuleForm::CanDeleteSelected() const
{
    return (InvoiceFlagged() && Access(KalmoraActionRights::DeleteInvoices)) || (FPaymentHeaderSelections->Count() > 0 && Access(KalmoraActionRights::DeletePayments))
           || (FOverpaymentSelections->Count() > 0 && Access(KalmoraActionRights::DeleteOverpayments));
}

// The buttons of the overpayment bar.
void TKalmoraPayorActivityByInvoiceModuleForm::CreateInvisibleActions()
{
    // The two actions exclude each other. Both need exactly one flagged unapplied payment, but
    // applying needs payable rows flagged as its destination, while the automatic way needs none,
    // since the server then picks the oldest lines. The buttons connected at the end must exist
    // before this method runs.
    InvisibleActions = new TCustomActionList(this);
    InvisibleActions->setObjectName(QStringLiteral("InvisibleActions"));
    actApplyOverPayment = InvisibleActions->Add(QStringLiteral("actApplyOverPayment"), QStringLiteral("Apply Payment"));
    actApplyOverPayment->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FOverpaymentSelections->Count() == 1 && PayableFlagged() && Access(KalmoraActionRights::ApplyOverpayments));
    };
    actApplyOverPayment->OnExecute = [this](TCustomAction *) { ApplyPayment(); };
    actAutoApplyOldest = InvisibleActions->Add(QStringLiteral("actAutoApplyOldest"), QStringLiteral("Auto Apply Oldest"));
    actAutoApplyOldest->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FOverpaymentSelections->Count() == 1 && !PayableFlagged() && Access(KalmoraActionRights::ApplyOverpayments));
    };
    actAutoApplyOldest->OnExecute = [this](TCustomAction *) { AutoApplyOverpayment(); };
    connect(btnApplyPayment, &QPushButton::clicked, this, [this] { actApplyOverPayment->Execute(); });
    connect(btnAutoApplyOldest, &QPushButton::clicked, this, [this] { actAutoApplyOldest->Execute(); });
}

// ---- overpayment processing -------------------------------------------------------------------------

void TKalmoraPayorActivityByInvoiceModuleForm::BeginOverpaymentProcessing()
{
    // Entering the mode twice would change nothing further, so a second call leaves early.
    // EndOverpaymentProcessing has no such test and may be called outside the mode: it just
    // restores the normal state.
    if (FProcessingOverpayment)
        return;
    FProcessingOverpayment = true;
    gbxApplyOverpayments->show();
    // The location and order choosers give way to the overpayment bar. The casts are needed
    // because a braced list in a range loop must have one element type, and labels and combo boxes
    // differ. EndOverpaymentProcessing has to show the same four widgets again.
    for (QWidget *w : {static_cast<QWidget *>(lblLocations), static_cast<QWidget *>(cbxLocations),
                       static_cast<QWidget *>(lblDisplayOrder), static_cast<QWidget *>(cbxDisplayOrder)})
        w->hide();
    UpdateInvoiceStatus(true);
}

void TKalmoraPayorActivityByInvoiceModuleForm::EndOverpaymentProcessing()
{
    FProcessingOverpayment = false;
    gbxApplyOverpayments->hide();
    for (QWidget *w : {static_cast<QWidget *>(lblLocations), static_cast<QWidget *>(cbxLocations),
                       static_cast<QWidget *>(lblDisplayOrder), static_cast<QWidget *>(cbxDisplayOrder)})
        w->show();
}

void TKalmoraPayorActivityByInvoiceModuleForm::GatherPayableLines(
    TStringList &ALines, std::vector<std::unique_ptr<TKalmoraInvoiceRowData>> &ATemporary, bool AReadUnloaded,
    bool AFlaggedLines)
{
    namespace L = KalmoraPayorActivityByInvoiceModuleActionsLocal;
    // Collects the payable lines behind the flags into ALines, each ID once, with its transaction
    // attached. Lines of flagged invoices come first, then, with AFlaggedLines, the fee and
    // transfer rows flagged on their own. Some attached transactions may belong to ATemporary, so
    // the caller has to keep that vector alive for as long as it uses the objects in ALines.
    ALines.SetSorted(true);
    ALines.SetDuplicates(dupIgnore);
    const auto add = [&ALines](TKalmoraTransaction *t) {
        if (t && t->ID > 0 && ALines.IndexOf(QString::number(t->ID)) < 0)
            ALines.AddObject(QString::number(t->ID), t);
    };
    for (int i = 0; i < FInvoiceSelections->Count(); ++i) {
        auto *invoice = static_cast<TKalmoraTransaction *>(FInvoiceSelections->Objects(i));
        // A flag whose row has not come back after a reload has no transaction attached; there is
        // nothing to expand, so it is passed over.
        if (!invoice)
            continue;
        // No children means the invoice's lines are not in the tree. With AReadUnloaded they are
        // fetched from the server without touching the grid; without it such an invoice adds
        // nothing, which is why AppliedLineKeys and TransferBalanceTo call LoadFlaggedDetails
        // first.
        if (invoice->ChildCount() == 0 && AReadUnloaded) {
            std::unique_ptr<TDataSet> ds(OpenQuery(L::Operation, QStringLiteral("INVOICE_DETAIL"),
                                                   {QStringLiteral("InvoiceHeaderID"), QStringLiteral("IncidentID")},
                                                   {invoice->ID, -1}));
            // The query may answer null; the loop then neither positions the data set nor runs.
            for (ds ? ds->First() : void(); ds && !ds->Eof(); ds->Next()) {
                // Each row gets its own heap object, so the pointers stored in ALines stay valid
                // while the vector grows. Rows that turn out not to be payable remain in
                // ATemporary but never reach ALines.
                ATemporary.push_back(std::make_unique<TKalmoraInvoiceRowData>(nullptr));
                ReadAccountTransaction(ATemporary.back()->Transaction, ds.get());
                if (L::Payable(&ATemporary.back()->Transaction))
                    add(&ATemporary.back()->Transaction);
            }
        }
        // For an invoice read just above this loop runs zero times, because the fetched rows were
        // not attached to it as children.
        for (int c = 0; c < invoice->ChildCount(); ++c)
            if (L::Payable(invoice->GetChild(c)))
                add(invoice->GetChild(c));
    }
    for (const TStringList *list : {FInvoiceFeeSelections, FTransferSelections})
        for (int i = 0; i < list->Count() && AFlaggedLines; ++i)
            if (auto *t = static_cast<TKalmoraTransaction *>(list->Objects(i)); L::Payable(t))
                add(t);
}

// The flagged invoices get their lines into the tree first, so gathering needs no server reads of
// its own and the temporary vector stays empty. The answer is the gathered IDs as comma text,
// empty when no payable line is behind the flags.
QString TKalmoraPayorActivityByInvoiceModuleForm::AppliedLineKeys()
{
    LoadFlaggedDetails();
    TStringList lines;
    std::vector<std::unique_ptr<TKalmoraInvoiceRowData>> temporary;
    GatherPayableLines(lines, temporary, false);
    return TKalmoraAccountFlags::Keys(&lines);
}

void TKalmoraPayorActivityByInvoiceModuleForm::ApplyPayment()
{
    ApplyChanges();
    // Null stands for no flag, several flags or one whose row is gone; in each case there is no
    // single payment to apply and nothing is sent.
    TKalmoraTransaction *payment = TKalmoraAccountFlags::Single(FOverpaymentSelections);
    if (!payment)
        return;
    TStringList targets;
    // Declared outside the wait-cursor block because targets may point into it until
    // ApplyOverpaymentToService has returned.
    std::vector<std::unique_ptr<TKalmoraInvoiceRowData>> temporary;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const TFinally restore([] { QApplication::restoreOverrideCursor(); });
        GatherPayableLines(targets, temporary, true);
    }
    if (targets.Count() > 0 && ApplyOverpaymentToService(payment, &targets))
        ClearFlagsAndUpdate();
}

void TKalmoraPayorActivityByInvoiceModuleForm::AutoApplyOverpayment()
{
    ApplyChanges();
    // Only an answer above 0 means that money was applied. With 0, which also stands for nothing
    // sent, or a negative answer, the flags and the tree stay as they are so the user can choose
    // again.
    if (ApplyOldestOverpayment(*this, PayorID(), FOverpaymentSelections) > 0) {
        ResetSelections(0);
        RefreshInvoices();
        ShowNotes(PayorID(), QStringLiteral("PA"), -1);
    }
}

// ---- payments -----------------------------------------------------------------------------------------

// Long: the posting sequence is one list of steps, each a few lines.
void TKalmoraPayorActivityByInvoiceModuleForm::Payment()
{
    namespace L = KalmoraPayorActivityByInvoiceModuleActionsLocal;
    // Settles three things before asking for money: chosen, the lines the dialog is about; unpaid,
    // the lines a single payment may be spread over; and involved, the invoices touched. Several
    // lines or invoices go to the multi-line panel, otherwise a single payment is posted in
    // batches.
    ApplyChanges();
    const int payor = PayorID();
    QStringList unpaid;
    TStringList chosen;
    chosen.SetSorted(true);
    chosen.SetDuplicates(dupIgnore);
    // Holds lines read for invoices that are not expanded. chosen points into it, so it must live
    // until the payment dialogs at the end have finished, not just until the gathering is done.
    std::vector<std::unique_ptr<TKalmoraInvoiceRowData>> temporary;
    std::set<int> involved;
    {
        // The wait cursor covers only the gathering. Leaving this block restores it, also on an
        // exception, before a dialog opens.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const TFinally restore([] { QApplication::restoreOverrideCursor(); });
        unpaid = VarToLines(CallFunc(L::Operation, QStringLiteral("PartyUnpaidServices"), {payor, -1, LocationContext()}));
        const auto choose = [&chosen](TKalmoraTransaction *t) {
            if (chosen.IndexOf(QString::number(t->ID)) < 0)
                chosen.AddObject(QString::number(t->ID), t);
        };
        TStringList invoiceLines;
        // Flagged single lines are left out here because they are checked against the unpaid list
        // further down, which lines of flagged invoices are not.
        GatherPayableLines(invoiceLines, temporary, true, false);
        for (int i = 0; i < FInvoiceSelections->Count(); ++i)
            involved.insert(FInvoiceSelections->Strings(i).toInt());
        // Lines of flagged invoices are chosen whatever the unpaid list says.
        for (int i = 0; i < invoiceLines.Count(); ++i)
            choose(static_cast<TKalmoraTransaction *>(invoiceLines.Objects(i)));
        for (const TStringList *list : {FInvoiceFeeSelections, FTransferSelections})
            for (int i = 0; i < list->Count(); ++i)
                if (auto *t = static_cast<TKalmoraTransaction *>(list->Objects(i)); L::Payable(t)) {
                    // A flagged line counts for the row above it even when it is not chosen
                    // afterwards. The set keeps each ID once, so two lines of invoice 50 make one
                    // involved invoice, while lines of 50 and 51 make two.
                    if (t->Parent())
                        involved.insert(t->Parent()->ID);
                    if (unpaid.contains(list->Strings(i)))
                        choose(t);
                }
        if (chosen.Count() == 0) {
            for (const TStringList *list : {FInvoiceFeeSelections, FTransferSelections})
                for (int i = 0; i < list->Count(); ++i)
                    if (auto *t = static_cast<TKalmoraTransaction *>(list->Objects(i)); L::Payable(t))
                        choose(t);
        } else {
            // Otherwise the money may go only to chosen lines: unpaid is cut down to them, keeping
            // the server's order. With 11, 12 and 13 unpaid and 12 flagged, just 12 is left. If
            // the chosen lines come from an invoice and none is unpaid, the list ends up empty.
            QStringList kept;
            for (const QString &id : unpaid)
                if (chosen.IndexOf(id) >= 0)
                    kept << id;
            unpaid = kept;
        }
    }
    const bool multiple = GlobalSettings() && GlobalSettings()->AlwaysUseMultiServicePaymentPanel();
    // Two lines of one invoice already lead to the multi-line panel (chosen is 2, involved 1), as
    // does the global setting with a single line. Without global settings the setting counts as
    // off.
    if (involved.size() > 1 || chosen.Count() > 1 || multiple) {
        if (RecordPayorPayment(payor, &chosen))
            ClearFlagsAndUpdate();
        // Leaves even when the panel was cancelled; going on would ask for the same payment a
        // second time.
        return;
    }
    if (TKalmoraBatchPayment::AskAndPost(*this, payor, chosen, unpaid))
        ClearFlagsAndUpdate();
}

void TKalmoraPayorActivityByInvoiceModuleForm::ClearFlagsAndUpdate()
{
    // The flags have to go before the reload: flagged IDs survive a rebuild and attach to their
    // rows again, so rows already dealt with would otherwise come back flagged and could be
    // processed twice.
    ResetSelections(0);
    if (TKCustomModule *m = Module())
        m->Update();
}

// ---- transfers ------------------------------------------------------------------------------------------

void TKalmoraPayorActivityByInvoiceModuleForm::BuildTransferTargets()
{
    ResetTransferTargets();
    TStringList lines;
    std::vector<std::unique_ptr<TKalmoraInvoiceRowData>> temporary;
    GatherPayableLines(lines, temporary, false);
    if (lines.Count() == 0)
        return;
    int incident = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        const int of = static_cast<TKalmoraTransaction *>(lines.Objects(i))->IncidentID;
        // Folds the incidents of the lines into one value, which stays -1 once two differ. Lines
        // of incidents 12, 12, 15, 15 give 12, 12, -1, -1. A value not above 0 offers the client
        // and the next payor instead of the parties of one incident.
        incident = i == 0 ? of : (incident == of ? incident : -1);
    }
    AddTransferTargets(incident, [this] { return PayableFlagged() && Access(KalmoraActionRights::TransferBalance); },
                       [this](int ATarget) { TransferBalanceTo(ATarget); });
}

void TKalmoraPayorActivityByInvoiceModuleForm::TransferBalanceTo(int ATarget)
{
    // The flags may have changed since the targets were built, so the lines are gathered anew,
    // after the lines of flagged invoices have been read. A cancelled transfer leaves flags and
    // tree untouched.
    LoadFlaggedDetails();
    TStringList lines;
    std::vector<std::unique_ptr<TKalmoraInvoiceRowData>> temporary;
    GatherPayableLines(lines, temporary, false);
    if (lines.Count() == 0)
        return;
    if (TransferAccountBalance(*this, TKalmoraAccountFlags::Keys(&lines), ATarget))
        ClearFlagsAndUpdate();
}

// ---- deleting ---------------------------------------------------------------------------------------------

void TKalmoraPayorActivityByInvoiceModuleForm::DeleteSelected()
{
    ApplyChanges();
    bool reload = false;
    // What was deleted before a failure is reloaded all the same.
    const TFinally owed([this, &reload] {
        if (reload)
            ClearFlagsAndUpdate();
    });
    if (InvoiceFlagged() && Access(KalmoraActionRights::DeleteInvoices))
        reload = DeleteAccountInvoices(*this, FInvoiceSelections) || reload;
    if (FPaymentHeaderSelections->Count() > 0 && Access(KalmoraActionRights::DeletePayments))
        reload = UnapplyAccountPayments(*this, FPaymentHeaderSelections) || reload;
    if (FOverpaymentSelections->Count() > 0 && Access(KalmoraActionRights::DeleteOverpayments))
        reload = VoidAccountOverpayments(*this, FOverpaymentSelections) || reload;
}

// ---- payment details, printing ---------------------------------------------------------------------------

void TKalmoraPayorActivityByInvoiceModuleForm::EditPayment()
{
    ApplyChanges();
    const TKalmoraTransaction *current = TransactionOf(grdInvoices->CurrentRow());
    // Kind and ID are copied out now because the reload below replaces the tree, and the
    // transaction behind the pointer may be gone by then.
    const int currentID = current ? current->ID : 0, currentKind = current ? current->TransType : 0;
    bool changed = false;
    // EditPaymentMethod takes a payment entry in its first argument or an unapplied payment in its
    // second, with -1 for the one not meant.
    if (FPaymentHeaderSelections->Count() == 1)
        changed = EditPaymentMethod(FPaymentHeaderSelections->Strings(0).toInt(), -1);
    else if (FOverpaymentSelections->Count() == 1)
        changed = EditPaymentMethod(-1, FOverpaymentSelections->Strings(0).toInt());
    if (changed)
        ClearFlagsAndUpdate();
    // The reload builds the tree on its return: the row is found again then.
    if (FLoad->Loading()) {
        // Selecting now would search the old tree, so kind and ID are kept for when the load has
        // finished. If no load is running, the row is looked up at once.
        FReselectKind = currentKind;
        FReselectID = currentID;
    } else {
        SelectRow(currentKind, currentID);
    }
}

// Kind and ID must both match, so a service is not mistaken for an invoice or payment carrying the
// same number. The first match becomes current and is scrolled into view; without one the current
// row stays where it was.
bool TKalmoraPayorActivityByInvoiceModuleForm::SelectRow(int AKind, int AID)
{
    for (int row = 0; row < grdInvoices->RowCount(); ++row)
        if (const TKalmoraTransaction *t = TransactionOf(row); t && t->ID == AID && t->TransType == AKind) {
            grdInvoices->SetCurrentRow(row);
            grdInvoices->ScrollToRow(row);
            return true;
        }
    return false;
}

void TKalmoraPayorActivityByInvoiceModuleForm::Comments()
{
    TKalmoraTransaction *t = TransactionOf(grdInvoices->CurrentRow());
    if (!t || t->TransType != KalmoraPayorActivityByInvoiceModuleActionsLocal::kOverpayment)
        return;
    // The dialog works on a copy, and the transaction takes the new text only after the server
    // call has returned. A cancelled dialog thus changes nothing, and a saved comment needs just
    // this row refilled instead of a reload.
    QString comment = t->Comments;
    bool attachment = false;
    const QString title = QStringLiteral("Write comments for Overpayment on %1").arg(FieldFormat::DisplayDate(t->Date));
    TKalmoraCommentDialogForm dialog(this);
    if (!dialog.Execute(title, false, comment, attachment, 1024, false))
        return;
    CallFunc(KalmoraPayorActivityByInvoiceModuleActionsLocal::Operation, QStringLiteral("SetPaymentComments"), {comment, t->ID});
    t->Comments = comment;
    FillInvoiceRow(grdInvoices->CurrentRow());
    grdInvoices->update();
}

void TKalmoraPayorActivityByInvoiceModuleForm::PrintFlaggedPaymentReceipts(bool AWithPayment)
{
    PrintPaymentReceipt(TKalmoraAccountFlags::Keys(FPaymentHeaderSelections), TKalmoraAccountFlags::Keys(FOverpaymentSelections),
                        -1, AWithPayment);
}

void TKalmoraPayorActivityByInvoiceModuleForm::ReprintFlaggedInvoices()
{
    ApplyChanges();
    // With no invoice number to print, neither printing nor a reload happens. After printing the
    // module updates without the flags being reset here, unlike after a payment or deletion.
    const QStringList lines = FlaggedInvoiceNumbers(true);
    if (lines.isEmpty())
        return;
    PrintInvoices(-1, -1, lines.join(QStringLiteral("\r\n")), true);
    if (TKCustomModule *m = Module())
        m->Update();
}

void TKalmoraPayorActivityByInvoiceModuleForm::Print()
{
    // Receipts are printed only when payments alone are flagged; everything else takes the invoice
    // way, which ends by itself when there are no numbers.
    if (!InvoiceFlagged() && PaymentsFlagged())
        PrintFlaggedPaymentReceipts(false);
    else
        ReprintFlaggedInvoices();
}

void TKalmoraPayorActivityByInvoiceModuleForm::PrintStatements(bool AAccount)
{
    // The server turns the comma-separated numbers of the flagged invoices into their clients,
    // whose lines are joined with commas again for the statement call. The payor is passed along
    // only for account statements.
    const QString clients = VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("InvoicesClientList"),
                                                {FlaggedInvoiceNumbers(false).join(QLatin1Char(','))}))
                                .join(QLatin1Char(','));
    if (AAccount)
        PrintAccountStatements(QString::number(PayorID()), clients, -1, -1);
    else
        PrintClientStatements(clients, -1, -1);
}

void TKalmoraPayorActivityByInvoiceModuleForm::ReverseFlaggedPayments()
{
    QStringList ids;
    if (FOverpaymentSelections->Count() > 0)
        ids << TKalmoraAccountFlags::Keys(FOverpaymentSelections);
    for (int i = 0; i < FPaymentHeaderSelections->Count(); ++i)
        if (const auto *t = static_cast<const TKalmoraTransaction *>(FPaymentHeaderSelections->Objects(i));
            t && !t->InvoicePayments.isEmpty())
            ids << t->InvoicePayments;
    TStringList list;
    // Entries in ids can themselves hold several IDs, so they are joined and split again into
    // single ones. "7,9" and "12, 13" become "7,9,12, 13" and then 7, 9, 12 and 13, the blank
    // being trimmed off. Empty parts are skipped, so no blank ID reaches the reversal.
    for (const QString &id : ids.join(QLatin1Char(',')).split(QLatin1Char(','), Qt::SkipEmptyParts))
        list.Add(id.trimmed());
    ReversePaymentList(&list);
}

// ---- style, menu, caption bar, events ---------------------------------------------------------------------

void TKalmoraPayorActivityByInvoiceModuleForm::ChangeInvoiceStyle(int AStyleID)
{
    TKalmoraTransaction *t = TransactionOf(grdInvoices->CurrentRow());
    // Refuses rows that are not invoices, invoices billed to the client itself and those without a
    // number, since the server call identifies the invoice by its number and not by its ID.
    if (!t || t->TransType != KalmoraPayorActivityByInvoiceModuleActionsLocal::kInvoice || t->PartyID == t->ClientID
        || t->Number.trimmed().isEmpty())
        return;
    CallFunc(KalmoraPayorActivityByInvoiceModuleActionsLocal::Operation, QStringLiteral("ChangeInvoiceStyle"), {t->Number, AStyleID});
    t->InvoiceStyleID = AStyleID;
    if (TKCustomModule *m = Module())
        m->Update();
}

void TKalmoraPayorActivityByInvoiceModuleForm::BuildPopupMenu(QMenu *AMenu)
{
    namespace L = KalmoraPayorActivityByInvoiceModuleActionsLocal;
    const TKalmoraTransaction *t = TransactionOf(grdInvoices->CurrentRow());
    if (L::Payable(t)) {
        // Refreshes the enabled state for the row under the menu, which may have changed since the
        // action was last updated.
        actHistory->Update();
        AMenu->insertAction(AMenu->actions().value(0), actHistory);
        // The history action is now entry 0, so the separator goes before entry 1, the former
        // first one. In an empty menu both positions are null, and Qt then appends instead.
        AMenu->insertSeparator(AMenu->actions().value(1));
    }
    if (QMenu *styles = InvoiceStyleMenu(AMenu, t, Access(KalmoraActionRights::ChangeInvoiceStyle), QString(),
                                         [this](int AStyle) { ChangeInvoiceStyle(AStyle); })) {
        AMenu->addSeparator();
        AMenu->addMenu(styles);
    }
}

void TKalmoraPayorActivityByInvoiceModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraPayorAccountViewForm::GetHotKeys(AText);
    AText += QStringLiteral("  <b>Enter</b> [Payor details]");
}

// The flags belong to rows of the payor being left, and the overpayment mode works on them, so
// both end before the other payor's tree is loaded.
void TKalmoraPayorActivityByInvoiceModuleForm::PayorSwitched()
{
    EndOverpaymentProcessing();
    ResetSelections(0);
}

void TKalmoraPayorActivityByInvoiceModuleForm::EventOccurred(int AEventID, int AEventResult)
{
    TKalmoraPayorAccountViewForm::EventOccurred(AEventID, AEventResult);
    // A remittance import changes what the invoices stand at.
    if (AEventID == KalmoraActionRights::ImportEDI835Remittance && AEventResult == 1)
        if (TKCustomModule *m = Module())
            m->Update();
}

// ---- published functions ------------------------------------------------------------------------------------

QVariant TKalmoraPayorActivityByInvoiceModuleForm::ApplyOverpayments(const QVariantList &Args)
{
    return KalmoraPayorActivityByInvoiceModuleActionsLocal::Published(Args, FHasOverpayments && Access(KalmoraActionRights::ApplyOverpayments),
                                                                       [this] { BeginOverpaymentProcessing(); });
}

QVariant TKalmoraPayorActivityByInvoiceModuleForm::ProducePayments(const QVariantList &Args)
{
    // Enabled holds the result of the last update, so the action is refreshed first; otherwise the
    // answer could reflect flags that have since changed.
    actPayment->Update();
    return KalmoraPayorActivityByInvoiceModuleActionsLocal::Published(Args, actPayment->Enabled(), [this] { Payment(); });
}

QVariant TKalmoraPayorActivityByInvoiceModuleForm::ProduceReceipts(const QVariantList &Args)
{
    // True when exactly one of the two groups is flagged: with both or neither the answer is
    // false, whatever the user's right.
    const bool available = (InvoiceFlagged() ? !PaymentsFlagged() : PaymentsFlagged()) && Access(KalmoraActionRights::ProduceReceipts);
    return KalmoraPayorActivityByInvoiceModuleActionsLocal::Published(Args, available, [this] {
        ApplyChanges();
        // Invoices give a generic receipt listing their numbers, payments their own receipts.
        // Availability has already ruled out that both are flagged.
        if (!InvoiceFlagged())
            PrintFlaggedPaymentReceipts(false);
        else
            PrintGenericReceipt(FlaggedInvoiceNumbers(false).join(QStringLiteral("\r\n")));
    });
}

QVariant TKalmoraPayorActivityByInvoiceModuleForm::ProducePaymentReceipts(const QVariantList &Args)
{
    return KalmoraPayorActivityByInvoiceModuleActionsLocal::Published(Args, PaymentsFlagged() && Access(KalmoraActionRights::ProduceReceipts),
                                                                       [this] { PrintFlaggedPaymentReceipts(true); });
}

QVariant TKalmoraPayorActivityByInvoiceModuleForm::ReproduceInvoices(const QVariantList &Args)
{
    return KalmoraPayorActivityByInvoiceModuleActionsLocal::Published(Args, InvoiceFlagged() && Access(KalmoraActionRights::ReproduceInvoices),
                                                                       [this] { ReprintFlaggedInvoices(); });
}

QVariant TKalmoraPayorActivityByInvoiceModuleForm::ReversePayments(const QVariantList &Args)
{
    return KalmoraPayorActivityByInvoiceModuleActionsLocal::Published(Args, PaymentsFlagged() && Access(KalmoraActionRights::ReversePayments),
                                                                       [this] { ReverseFlaggedPayments(); });
}

QVariant TKalmoraPayorActivityByInvoiceModuleForm::TransferBalance(const QVariantList &Args)
{
    // Answers only whether a transfer is possible; running it does nothing here, because a
    // transfer needs a target and starts from the target actions that lead to TransferBalanceTo.
    return KalmoraPayorActivityByInvoiceModuleActionsLocal::Published(Args, PayableFlagged() && Access(KalmoraActionRights::TransferBalance), [] {});
}

QVariant TKalmoraPayorActivityByInvoiceModuleForm::FindClientByPolicyClaim(const QVariantList &Args)
{
    return KalmoraPayorActivityByInvoiceModuleActionsLocal::Published(Args, true, [this] {
        SearchByDialog(QStringLiteral("Find Client by Claim#"), QStringLiteral("Claim Number"),
                       QStringLiteral("SearchInvoiceByClaimNumber"), false);
    });
}

QVariant TKalmoraPayorActivityByInvoiceModuleForm::FindClientBySIN(const QVariantList &Args)
{
    return KalmoraPayorActivityByInvoiceModuleActionsLocal::Published(Args, true, [this] {
        SearchByDialog(QStringLiteral("Find client by SSN"), QStringLiteral("SSN"), QStringLiteral("SearchInvoiceBySIN"),
                       true);
    });
}
