// The actions of the payor account by service on the flagged rows.
#include "Accounts/KalmoraPayorActivityByServiceModule.h"
#include "Catalogue/KalmoraActionRights.h"

#include "Accounts/KalmoraEditTreatmentDialog.h"
#include "Accounts/KalmoraPayorActivityByInvoiceModule.h"
#include "Billing/KalmoraInvoiceStyle.h"
#include "DB.h"
#include "KalmoraClasses.User.h"
#include "Finally.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraFormText.h"
#include "KalmoraClasses.Charges.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QDateTime>
#include <QHash>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace KalmoraPayorActivityByServiceModuleActionsLocal {

// Names the service most calls here go to; the calls on payor details and on invoice processing
// name their own service instead.
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
// Handed to ProcessPayorInvoice as one of its arguments; the actions in this file do not test it
// themselves.
constexpr int InvoiceRight = KalmoraActionRights::PayorInvoicing;

// The published functions of the Actions menu.
constexpr auto *Published = &PublishedAction;

} // namespace KalmoraPayorActivityByServiceModuleActionsLocal

// The common ending of the actions that changed something: the grid selection and the flag lists
// are emptied first, and the module reloads after that, so the reload starts without flags on
// lines just handled. Without a module the flags are still cleared and nothing is reloaded.
void TKalmoraPayorActivityByServiceModuleForm::ClearFlagsAndUpdate()
{
    grdTransactions->NoSelection();
    ResetSelections(rsClear);
    if (TKCustomModule *m = Module())
        m->Update();
}

// The unbilled lines of unopened flagged incidents, then the flagged charge
// and transfer lines, each kept when it is still unbilled.
bool TKalmoraPayorActivityByServiceModuleForm::InvoiceCandidates(const TStringList &AUnbilled, QStringList &ACandidates)
{
    namespace L = KalmoraPayorActivityByServiceModuleActionsLocal;
    // The queries below can take a while, so the wait cursor is shown; the guard on the next line
    // takes it off again on each way out, an exception included.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TFinally restore([] { QApplication::restoreOverrideCursor(); });
    QList<int> found;
    // The one gate for a candidate: the ID must be positive, must be a name in the unbilled list
    // and must not be taken yet. With unbilled lines "7=3" and "8=4", offering 7, 7, 9 and -8
    // leaves just 7.
    const auto take = [&](int AID) {
        if (AID > 0 && AUnbilled.IndexOfName(QString::number(AID)) >= 0 && !found.contains(AID))
            found << AID;
    };
    // An incident with child rows is passed over, since its lines are in the grid and are flagged
    // on their own. One without children has no lines to flag, so they are read from the database
    // here.
    for (int i = 0; i < FIncidentSelections->Count(); ++i) {
        const auto *incident = static_cast<const TKalmoraTransaction *>(FIncidentSelections->Objects(i));
        if (!incident || incident->ChildCount() > 0)
            continue;
        std::unique_ptr<TDataSet> ds(OpenQuery(L::Operation, QStringLiteral("INCIDENT_TRANSACTIONFEES"),
                                               {QStringLiteral("IncidentID"), QStringLiteral("PartyID")},
                                               {incident->IncidentID, PayorID()}));
        // With no data set the conditional runs void(), which does nothing, and the loop condition
        // ends the loop before its first pass. The same form is used in GatherPaymentLines.
        for (ds ? ds->First() : void(); ds && !ds->Eof(); ds->Next())
            take(ds->FieldByName(QStringLiteral("ID"))->AsInteger());
    }
    // Any flagged line asks for these lines only, a transfer-to line too,
    // though only lines with an ID of their own can be invoiced.
    const bool linesFlagged = FTransactionFeeSelections->Count() > 0 || FTransferSelections->Count() > 0;
    for (int i = 0; i < FTransactionFeeSelections->Count(); ++i)
        take(FTransactionFeeSelections->Strings(i).toInt());
    for (int i = 0; i < FTransferSelections->Count(); ++i)
        take(FTransferSelections->Strings(i).toInt());
    // Sorted as numbers before they become text, so 9 comes ahead of 10; as strings the order
    // would be the reverse.
    std::sort(found.begin(), found.end());
    ACandidates.clear();
    for (const int id : found)
        ACandidates << QString::number(id);
    // False means that lines were flagged but none of them can be invoiced, and ProduceInvoice
    // then warns and stops. An empty list with true means no restriction: ProduceInvoice then
    // takes the whole unbilled list.
    return !ACandidates.isEmpty() || !linesFlagged;
}

// Works out what may be invoiced, asks for the settings, then runs the invoicing incident by
// incident under one batch number and prints what came back. Each check that fails returns before
// the batch is created, so nothing has to be undone on those paths.
void TKalmoraPayorActivityByServiceModuleForm::ProduceInvoice()
{
    namespace L = KalmoraPayorActivityByServiceModuleActionsLocal;
    ApplyChanges();
    const int payor = PayorID();
    TStringList unbilled;
    // The answer is read as "fee=incident" lines: the name is the ID of the charge or transfer
    // line, the value its incident. Both InvoiceCandidates and the grouping below depend on that
    // form.
    unbilled.SetText(VarToStr(CallFunc(L::Operation, QStringLiteral("PartyUnbilledServices"), {payor, -1, LocationContext()})));
    QStringList candidates;
    if (unbilled.Count() == 0 || !InvoiceCandidates(unbilled, candidates)) {
        WarnNothingToInvoice(QStringLiteral("Produce Invoice(s)"));
        return;
    }
    std::unique_ptr<TDataSet> detail(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("PAYOR_DETAIL"),
                                               {QStringLiteral("PayorID")}, {payor}));
    if (!detail)
        return;
    // The payor's primary invoice style is the starting choice for the dialog. A payor without a
    // detail row starts with 0, while a query that gives no data set at all has already ended the
    // action.
    int style = detail->IsEmpty() ? 0 : detail->FieldByName(QStringLiteral("PRIMARY_INVOICESTYLEID"))->AsInteger();
    int division = -1, provider = -1, billing = LocationContext(), service = -1, feeType = -1, dateOption = 0;
    QDateTime start, end, invoiceDate;
    QString note;
    // The view stays deactivated until this method returns, so through the dialog, the invoicing,
    // the printing and the reload; the guard activates it again even when one of them throws or
    // the dialog is cancelled.
    DoViewDeactivate();
    const TFinally activate([this] { DoViewActivate(); });
    if (!ExecutePayorInvoiceDialog(payor, candidates.join(QLatin1Char(',')), style, division, billing, service, provider,
                                   dateOption, start, end, invoiceDate, note, feeType))
        return;
    // One run per incident, in the order the incidents first appear.
    QList<int> incidents;
    // The hash has no dependable order of its own, which is why the list of incidents is kept
    // beside it. For "7=3", "8=4", "9=3" the list becomes 3, 4 and the groups are 3 with 7 and 9,
    // and 4 with 8.
    QHash<int, QStringList> groups;
    for (int i = 0; i < unbilled.Count(); ++i) {
        const QString fee = unbilled.Names(i);
        const int incident = unbilled.ValueFromIndex(i).toInt();
        // Lines without a positive incident cannot be grouped and are left out. The candidate test
        // applies only when there are candidates, as an empty list stands for all unbilled lines.
        if (incident <= 0 || (!candidates.isEmpty() && !candidates.contains(fee)))
            continue;
        // Must come before the append on the hash below: operator[] creates the entry, and after
        // that the incident would count as known and would not get into the list.
        if (!groups.contains(incident))
            incidents << incident;
        groups[incident] << fee;
    }
    TStringList invoices;
    int batch = -1;
    {
        // The wait window counts one step per incident, matched by the WaitForNext at the end of
        // each pass. The resources pointer is tested at each use because invoicing goes on without
        // a window when there is none.
        if (KalmoraCustomResources)
            KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while invoicing..."), 0, int(incidents.size()),
                                              incidents.size() > 1);
        SuspendAutoLogout();
        // Ends the wait window and resumes the automatic logout when the block closes, also after
        // a failed call. The block closes before printing, so the wait window is gone by the time
        // PrintInvoices runs.
        const TFinally done([this] {
            if (KalmoraCustomResources)
                KalmoraCustomResources->EndWait();
            ResumeAutoLogout();
        });
        // Created once ahead of the loop, so that the invoices of all incidents share a batch and
        // can be printed together by its number.
        batch = VarToInt(CallFunc(L::Operation, QStringLiteral("CreateInvoiceBatch"), {QString(), QStringLiteral("I")}));
        for (const int incident : incidents) {
            TStringList answer;
            // Each call gets the fee IDs of its own incident as a comma-separated list, for
            // example "7,9" for incident 3. The other arguments are the same for the whole run.
            answer.SetText(VarToStr(CallFunc(
                QLatin1String(KalmoraServiceNames::Invoice), QStringLiteral("ProcessPayorInvoice"),
                {batch, payor, incident, division, provider, groups.value(incident).join(QLatin1Char(',')), dateOption,
                 start, end, invoiceDate, style, billing, service, L::InvoiceRight, note, feeType})));
            // Answers of several incidents may name the same invoice; it is kept once, with the
            // line that came first, so it is not handed to the printing twice.
            for (int i = 0; i < answer.Count(); ++i)
                if (invoices.IndexOfName(answer.Names(i)) < 0)
                    invoices.Add(answer.Strings(i));
            if (KalmoraCustomResources)
                KalmoraCustomResources->WaitForNext();
        }
    }
    if (billing < 1)
        billing = service;
    PrintInvoices(batch, billing, invoices.Text(), false);
    ClearFlagsAndUpdate();
}

// Published entry of the menu for ProduceInvoice: it passes on the caller's arguments, whether the
// action can run, and what to run.
QVariant TKalmoraPayorActivityByServiceModuleForm::ProduceInvoices(const QVariantList &Args)
{
    // The enabled state is worked out by the action's update handler, so it is refreshed first;
    // otherwise the next line could report the state of an earlier selection.
    actProduceInvoice->Update();
    return KalmoraPayorActivityByServiceModuleActionsLocal::Published(Args, actProduceInvoice->Enabled(),
                                                                      [this] { ProduceInvoice(); });
}

// Has no action object to refresh: availability is computed on the spot from the overpayment flag
// and the user's right. Running it only opens the apply mode, where the buttons do the actual
// work.
QVariant TKalmoraPayorActivityByServiceModuleForm::ApplyOverpayments(const QVariantList &Args)
{
    return KalmoraPayorActivityByServiceModuleActionsLocal::Published(Args, FHasOverpayments && Access(KalmoraActionRights::ApplyOverpayments),
                                                                      [this] { EnterOverpaymentMode(); });
}

// Refreshes the action before reading its state, for the same reason as ProduceInvoices.
QVariant TKalmoraPayorActivityByServiceModuleForm::ProducePayments(const QVariantList &Args)
{
    actPayments->Update();
    return KalmoraPayorActivityByServiceModuleActionsLocal::Published(Args, actPayments->Enabled(), [this] { Payments(); });
}

// ---- payments ---------------------------------------------------------------------------------------

// The flagged charge and transfer lines (those of unopened flagged incidents
// read for this once) that the payor still owes on, and the incidents and
// services they belong to.
void TKalmoraPayorActivityByServiceModuleForm::GatherPaymentLines(
    QStringList &AUnpaid, TStringList &AChosen, QStringList &AParents,
    std::vector<std::unique_ptr<TKalmoraInvoiceRowData>> &ATemporary)
{
    namespace L = KalmoraPayorActivityByServiceModuleActionsLocal;
    // Covers the unpaid list and the query made for each unopened incident; the guard restores the
    // cursor on return or exception.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TFinally restore([] { QApplication::restoreOverrideCursor(); });
    AUnpaid = VarToLines(CallFunc(L::Operation, QStringLiteral("PartyUnpaidServices"), {PayorID(), -1, LocationContext()}));
    // The parent is noted even when the line turns out to be paid, so Payments can tell that
    // something was flagged from a non-empty parent list. The line itself is added just once and
    // only if the payor still owes on it.
    const auto choose = [&](TKalmoraTransaction *t, const QString &AParent) {
        if (!AParents.contains(AParent))
            AParents << AParent;
        if (AUnpaid.contains(QString::number(t->ID)) && AChosen.IndexOf(QString::number(t->ID)) < 0)
            AChosen.AddObject(QString::number(t->ID), t);
    };
    for (int i = 0; i < FIncidentSelections->Count(); ++i) {
        const auto *incident = static_cast<const TKalmoraTransaction *>(FIncidentSelections->Objects(i));
        if (!incident || incident->ChildCount() > 0)
            continue;
        // Reads the lines of an unopened incident as the grid would show them, with the option now
        // chosen in the combo box. Without a logged-in user the user ID sent is -1.
        std::unique_ptr<TDataSet> ds(OpenQuery(L::Operation, QStringLiteral("PAYOR_INCIDENTTRANSACTIONS"),
                                               {QStringLiteral("PayorID"), QStringLiteral("IncidentID"),
                                                QStringLiteral("Actived"), QStringLiteral("UserID")},
                                               {PayorID(), incident->IncidentID, cbxOption->currentData().toString(),
                                                LoginUser() ? LoginUser()->ID() : -1}));
        for (ds ? ds->First() : void(); ds && !ds->Eof(); ds->Next()) {
            const int kind = ds->FieldByName(QStringLiteral("TRANSACTION_TYPE"))->AsInteger();
            // The other kinds an incident holds cannot be paid, so only charge lines and
            // transfer-from lines are turned into rows.
            if (kind != ttFee && kind != ttTransferFrom)
                continue;
            // AChosen gets a bare pointer into this row, so the row must outlive it. Each row is
            // allocated by itself, which keeps that pointer valid when the vector grows; Payments
            // owns the vector until it returns.
            ATemporary.push_back(std::make_unique<TKalmoraInvoiceRowData>(nullptr));
            ReadTransaction(ATemporary.back()->Transaction, ds.get());
            // The prefix keeps incidents and services apart in one list: incident 5 gives "I5" and
            // service 5 gives "S5", which count as two parents.
            choose(&ATemporary.back()->Transaction, QStringLiteral("I%1").arg(incident->IncidentID));
        }
    }
    // Flagged transfer lines of either direction count, as the fallback of Payments takes them.
    for (const TStringList *list : {FTransactionFeeSelections, FTransferSelections})
        for (int i = 0; i < list->Count(); ++i)
            if (auto *t = static_cast<TKalmoraTransaction *>(list->Objects(i)); t && t->ID > 0)
                choose(t, QStringLiteral("S%1").arg(t->Parent() ? t->Parent()->ID : 0));
}

// Collects the flagged lines, then chooses between the panel for several services and the single
// payment dialog. Flags are cleared and the account reloaded only if a payment was recorded; a
// cancelled one leaves the flags as they are.
void TKalmoraPayorActivityByServiceModuleForm::Payments()
{
    ApplyChanges();
    const int payor = PayorID();
    QStringList unpaid, parents;
    TStringList chosen;
    chosen.SetSorted(true);
    // Owns the rows read for unopened incidents. It has to live as long as the chosen list is
    // used, since that list points into them.
    std::vector<std::unique_ptr<TKalmoraInvoiceRowData>> temporary;
    GatherPaymentLines(unpaid, chosen, parents, temporary);
    if (chosen.Count() == 0) {
        // Nothing owed among the flagged lines: they are paid all the same.
        for (const TStringList *list : {FTransactionFeeSelections, FTransferSelections})
            for (int i = 0; i < list->Count(); ++i)
                if (list->Objects(i) && list->Strings(i).toInt() > 0)
                    chosen.AddObject(list->Strings(i), list->Objects(i));
    } else {
        // Narrows the unpaid IDs to the chosen lines while keeping their order. Unpaid 4, 7, 9
        // with 9 and 4 chosen becomes 4, 9. If nothing was chosen this branch is not taken and the
        // unpaid list stays whole.
        QStringList kept;
        for (const QString &id : unpaid)
            if (chosen.IndexOf(id) >= 0)
                kept << id;
        unpaid = kept;
    }
    // The setting forces the panel for several services even for a single line; without global
    // settings it counts as off.
    const bool multiple = GlobalSettings() && GlobalSettings()->AlwaysUseMultiServicePaymentPanel();
    // More than one parent or more than one line needs the panel. One line of one service goes on
    // to the dialog at the end, unless the setting says otherwise.
    if (parents.size() > 1 || chosen.Count() > 1 || multiple) {
        // No parent means that nothing was flagged, so the unpaid charge and transfer-from lines
        // loaded in the grid are offered. This can only be reached through the setting, as both
        // counts are then zero.
        if (parents.isEmpty())
            for (int row = 0; row < grdTransactions->RowCount(); ++row)
                if (TKalmoraTransaction *t = TransactionOf(row); t && (t->TransType == ttFee || t->TransType == ttTransferFrom)
                    && unpaid.contains(QString::number(t->ID)) && chosen.IndexOf(QString::number(t->ID)) < 0)
                    chosen.AddObject(QString::number(t->ID), t);
        // Once the panel has been shown the action is over, even if it was cancelled; falling
        // through would ask for the same payment a second time. With no line to offer, the single
        // dialog below is used.
        if (chosen.Count() > 0) {
            if (RecordPayorPayment(payor, &chosen))
                ClearFlagsAndUpdate();
            return;
        }
    }
    // Reached with one line at most. With nothing flagged the chosen list is empty, and the whole
    // unpaid list goes along.
    if (TKalmoraBatchPayment::AskAndPost(*this, payor, chosen, unpaid))
        ClearFlagsAndUpdate();
}

// ---- editing ------------------------------------------------------------------------------------------

bool TKalmoraPayorActivityByServiceModuleForm::CanEditTreatment() const
{
    // Editing works on one row, so the flagged entry must also be the current row; a flag
    // elsewhere in the grid does not enable it.
    const TKalmoraTransaction *current = TransactionOf(grdTransactions->CurrentRow());
    const auto only = [current](const TStringList *AList, int AKind) {
        return AList->Count() == 1 && current && current->TransType == AKind
               && AList->Strings(0) == QString::number(current->ID);
    };
    const bool rights = Access(KalmoraActionRights::EditPayments);
    // A service needs the right for services, a payment or unapplied payment the one for payments.
    // For the two payment kinds the other lists must be empty too, because EditTreatment looks at
    // the lists in a fixed order and would otherwise open something else.
    return (only(FTransactionSelections, ttService) && Access(KalmoraActionRights::EditServices))
           || (only(FPaymentSelections, ttPayment) && FTransactionSelections->Count() == 0
               && FOverpaymentSelections->Count() == 0 && rights)
           || (only(FOverpaymentSelections, ttOverpayment) && FTransactionSelections->Count() == 0
               && FPaymentSelections->Count() == 0 && rights);
}

// Opens the treatment dialog for a flagged service, or else the payment method for one flagged
// payment, and finally puts the cursor back on the row it was on.
void TKalmoraPayorActivityByServiceModuleForm::EditTreatment()
{
    ApplyChanges();
    const TKalmoraTransaction *current = TransactionOf(grdTransactions->CurrentRow());
    // Kind and ID are copied as plain values because the reload below may replace the rows; the
    // pointer is not used after this line. Both are kept since an ID is compared only together
    // with its kind.
    const int currentKind = current ? current->TransType : -1, currentID = current ? current->ID : 0;
    if (FTransactionSelections->Count() == 1) {
        const auto *service = static_cast<const TKalmoraTransaction *>(FTransactionSelections->Objects(0));
        const int id = FTransactionSelections->Strings(0).toInt();
        if (id <= 0)
            return;
        // The rights are handed over as a function, so TreatmentEditable can ask for the ones the
        // given service calls for. A refusal leaves the flags alone.
        if (!TreatmentEditable(service, [this](int ARight) { return Access(ARight); }))
            return;
        // Declared outside the inner block, which ends before the answer is used: the dialog is
        // destroyed first, then the view is activated, and only then does the reload start.
        int answer = 0;
        {
            DoViewDeactivate();
            const TFinally activate([this] { DoViewActivate(); });
            TKalmoraEditTreatmentDialogForm dialog(this);
            answer = dialog.Edit(id);
        }
        // A positive answer reloads the account. Otherwise the flags are cleared and the status
        // refreshed without a reload, as there is nothing new to read.
        if (answer > 0) {
            ClearFlagsAndUpdate();
        } else {
            grdTransactions->NoSelection();
            ResetSelections(rsClear);
            UpdateStatus();
        }
    } else {
        // Payments come first, unapplied payments are the fallback. The count is tested again
        // below because the fallback list may hold none or several.
        const TStringList *list = FPaymentSelections->Count() == 1 ? FPaymentSelections : FOverpaymentSelections;
        if (list->Count() == 1 && EditPaymentMethod(-1, list->Strings(0).toInt()))
            if (TKCustomModule *m = Module())
                m->Update();
    }
    // Looks the row up by kind and ID because its index may have changed with the reload. If the
    // line is no longer there the loop ends without moving the cursor.
    for (int row = 0; row < grdTransactions->RowCount(); ++row)
        if (const TKalmoraTransaction *t = TransactionOf(row); t && t->TransType == currentKind && t->ID == currentID) {
            grdTransactions->SetCurrentRow(row);
            grdTransactions->ScrollToRow(row);
            break;
        }
}

void TKalmoraPayorActivityByServiceModuleForm::CommitCurrentService()
{
    const TKalmoraTransaction *t = TransactionOf(grdTransactions->CurrentRow());
    // Works on the current row, flagged or not, and does nothing unless that is a service with a
    // positive ID.
    if (!t || t->TransType != ttService || t->ID <= 0)
        return;
    CallFunc(KalmoraPayorActivityByServiceModuleActionsLocal::Operation, QStringLiteral("CommitTransaction"),
             {t->ID, QStringLiteral("N"), 0});
    if (TKCustomModule *m = Module())
        m->Update();
}

void TKalmoraPayorActivityByServiceModuleForm::Comments()
{
    const int row = grdTransactions->CurrentRow();
    // A comment touches one line, so that row is refilled and the grid repainted instead of
    // reloading the account; the flags stay as they are.
    if (TKalmoraTransaction *t = TransactionOf(row); t && CommentAccountTransaction(*this, *t)) {
        FillRow(row);
        grdTransactions->update();
    }
}

// ---- the pop-up menu -------------------------------------------------------------------------------

void TKalmoraPayorActivityByServiceModuleForm::CreateLineActions()
{
    // Looks up the current row each time it is called, so the handlers below act on the row of
    // that moment and not on the one at creation. It gives null for kinds other than a charge or
    // transfer-from line.
    const auto line = [this]() -> const TKalmoraTransaction * {
        const TKalmoraTransaction *t = TransactionOf(grdTransactions->CurrentRow());
        return t && (t->TransType == ttFee || t->TransType == ttTransferFrom) ? t : nullptr;
    };
    actResubmission = Named(new TCustomActionList(this), "actResubmission");
    actResubmit = actResubmission->Add(QStringLiteral("actResubmit"), QStringLiteral("Tag for resubmission..."));
    actResubmit->OnUpdate = [this, line](TCustomAction *A) {
        const TKalmoraTransaction *t = line();
        // Needs a fitting line, an invoice style that allows resubmission and the user's right,
        // all three.
        A->SetEnabled(t && ResubmittableStyle(t->InvoiceStyleID) && Access(KalmoraActionRights::TagForResubmission));
    };
    actResubmit->OnExecute = [this, line](TCustomAction *) {
        // The line is looked up again on execution. A result below 1 counts as nothing tagged, so
        // the flags stay and no reload follows.
        if (const TKalmoraTransaction *t = line();
            t && ResubmitService(QStringLiteral("Resubmit without changes"), t->ID, t->InvoiceStyleID) >= 1)
            ClearFlagsAndUpdate();
    };
    actSubmissionNote = Named(new TCustomActionList(this), "actSubmissionNote");
    actSetSubmissionNote =
        actSubmissionNote->Add(QStringLiteral("actSetSubmissionNote"), QStringLiteral("Change submission code/note..."));
    actSetSubmissionNote->OnUpdate = [this, line](TCustomAction *A) {
        const TKalmoraTransaction *t = line();
        A->SetEnabled(t && SubmissionNoteStyle(t->InvoiceStyleID) && Access(KalmoraActionRights::SubmissionNotes));
    };
    // Unlike the resubmission, this leaves flags and rows alone once the note has been edited.
    actSetSubmissionNote->OnExecute = [this, line](TCustomAction *) {
        if (const TKalmoraTransaction *t = line())
            EditSubmissionNote(*this, t->ID, t->InvoiceStyleID);
    };
    actSubmissionRemittanceHistory = Named(new TCustomActionList(this), "actSubmissionRemittanceHistory");
    // The doubled ampersand is how Qt shows a literal one in a menu text; a single one would mark
    // a shortcut letter.
    actHistory = actSubmissionRemittanceHistory->Add(QStringLiteral("actHistory"),
                                                     QStringLiteral("Submission && Remittance History..."));
    // Open for each charge or transfer-from line, with no test of invoice style or user right.
    actHistory->OnUpdate = [line](TCustomAction *A) { A->SetEnabled(line() != nullptr); };
    actHistory->OnExecute = [this, line](TCustomAction *) {
        if (const TKalmoraTransaction *t = line())
            ShowServiceHistory(t->ID);
    };
}

// Rebuilt each time: a charge or transfer line's submission entries, the
// screen's actions, and for an invoice of another party its other styles.
void TKalmoraPayorActivityByServiceModuleForm::BuildPopupMenu(QMenu *AMenu)
{
    AMenu->clear();
    const TKalmoraTransaction *t = TransactionOf(grdTransactions->CurrentRow());
    if (t && (t->TransType == ttFee || t->TransType == ttTransferFrom)) {
        // The style decides whether an entry appears at all; the user's right only decides whether
        // it is enabled, through the updates below.
        if (ResubmittableStyle(t->InvoiceStyleID))
            AMenu->addAction(actResubmit);
        AMenu->addAction(actHistory);
        if (SubmissionNoteStyle(t->InvoiceStyleID))
            AMenu->addAction(actSetSubmissionNote);
        AMenu->addSeparator();
        // Refreshes the enabled state for the row under the cursor, since the actions are shared
        // and may still carry the state of the previous row.
        for (TCustomAction *a : {actResubmit, actHistory, actSetSubmissionNote})
            a->Update();
    }
    BuildActionMenu(AMenu, actPublics);
    // A null menu means there are no styles to offer for this row, so no separator is left
    // dangling at the end.
    if (QMenu *styles = InvoiceStyleMenu(AMenu, t, Access(KalmoraActionRights::ChangeInvoiceStyle), QString(),
                                         [this](int AStyle) { ChangeInvoiceStyle(AStyle); })) {
        AMenu->addSeparator();
        AMenu->addMenu(styles);
    }
}

void TKalmoraPayorActivityByServiceModuleForm::ChangeInvoiceStyle(int AStyle)
{
    TKalmoraTransaction *t = TransactionOf(grdTransactions->CurrentRow());
    // Accepts only an invoice with a number whose party is not the client. The row is checked
    // again here because the style menu calls back later than it was built.
    if (!t || t->TransType != ttInvoice || t->PartyID == t->ClientID || t->Number.trimmed().isEmpty())
        return;
    CallFunc(KalmoraPayorActivityByServiceModuleActionsLocal::Operation, QStringLiteral("ChangeInvoiceStyle"),
             {t->Number.trimmed(), AStyle});
    // The row takes the new style at once, so it is right even when there is no module to reload
    // it.
    t->InvoiceStyleID = AStyle;
    if (TKCustomModule *m = Module())
        m->Update();
}

QVariant TKalmoraPayorActivityByServiceModuleForm::TagForResubmission(const QVariantList &Args)
{
    // Brings the enabled state up to date for the current row before it is reported.
    actResubmit->Update();
    return KalmoraPayorActivityByServiceModuleActionsLocal::Published(Args, actResubmit->Enabled(),
                                                                      [this] { actResubmit->Execute(); });
}

// ---- deleting -------------------------------------------------------------------------------------------

bool TKalmoraPayorActivityByServiceModuleForm::CanDelete() const
{
    // A flagged incident blocks deleting altogether, whatever else is flagged with it.
    if (FIncidentSelections->Count() > 0)
        return false;
    // One kind that is flagged and permitted is enough. Kinds without the right do not block the
    // rest; DeleteFlagged tests each right again and skips them.
    return ((FTransactionSelections->Count() > 0 || FTransferSelections->Count() > 0) && Access(KalmoraActionRights::DeleteServices))
           || (FInvoiceSelections->Count() > 0 && Access(KalmoraActionRights::DeleteInvoices)) || (FPaymentSelections->Count() > 0 && Access(KalmoraActionRights::DeletePayments))
           || (FOverpaymentSelections->Count() > 0 && Access(KalmoraActionRights::DeleteOverpayments));
}

QString TKalmoraPayorActivityByServiceModuleForm::DeleteQuestion() const
{
    return AccountDeleteQuestion(FTransactionSelections->Count() > 0, FTransferSelections->Count() > 0,
                                 FInvoiceSelections->Count() > 0,
                                 FPaymentSelections->Count() > 0 || FOverpaymentSelections->Count() > 0);
}

// Builds the question, asks, deletes the flagged kinds and then voids the claims of what was
// deleted. The claims come last because the list is complete only after all kinds have been
// through.
void TKalmoraPayorActivityByServiceModuleForm::DeleteServices()
{
    namespace L = KalmoraPayorActivityByServiceModuleActionsLocal;
    // The confirmation is shown through the resources object, so without it nothing is deleted at
    // all.
    if (!CanDelete() || !KalmoraCustomResources)
        return;
    ApplyChanges();
    QString question = DeleteQuestion();
    int header = 0;
    if (FOverpaymentSelections->Count() > 0) {
        const bool one = FOverpaymentSelections->Count() == 1;
        // The result steers two things: 1 or more is passed on as the header that DeleteFlagged
        // voids, while a lower value adds the caution and makes DeleteFlagged void by the flagged
        // keys.
        header = VarToInt(CallFunc(L::Operation, one ? QStringLiteral("ValidatePayment") : QStringLiteral("ValidatePayments"),
                                   {TKalmoraAccountFlags::Keys(FOverpaymentSelections)}));
        if (header < 1)
            question += QStringLiteral("\r\n\r\nCAUTION: When deleting unapplied payment(s). It would delete all other "
                                       "applied/unapplied ones within the same payment as well!\r\n\r\nIf you just want "
                                       "to reverse the one only without deleting all others, you may choose \"No\" and "
                                       "select \"Reverse Payment...\" from Action main menu.");
    }
    if (!KalmoraCustomResources->ShowConfirmation(question))
        return;
    bool changed = false;
    // What was deleted before a failure is reloaded all the same: each step
    // notes its change as it is made.
    const TFinally reload([this, &changed] {
        if (changed)
            ClearFlagsAndUpdate();
    });
    QStringList claims;
    DeleteFlagged(header, claims, changed);
    VoidClaims(claims);
}

// Long: the kinds are deleted in this order and share the claim list.
void TKalmoraPayorActivityByServiceModuleForm::DeleteFlagged(int AHeaderToVoid, QStringList &AClaims, bool &AChanged)
{
    namespace L = KalmoraPayorActivityByServiceModuleActionsLocal;
    constexpr int ClaimStyle = 21;
    // True when the service above the line is flagged as well. Such lines go with their service,
    // so the later steps leave them out and do not handle them a second time.
    const auto serviceFlagged = [this](const TKalmoraTransaction *t) {
        return t && t->Parent() && FTransactionSelections->IndexOf(QString::number(t->Parent()->ID)) >= 0;
    };
    // Collects the IDs of a list, either those under flagged services or the others. With
    // AAbsolute a line with ID -7 is given as 7; without it, lines with no positive ID are
    // dropped. Numbers of claim-style invoices are added to the claim list when one is given.
    const auto lines = [&](const TStringList *AList, bool AUnderFlagged, bool AAbsolute, QStringList *AClaimList) {
        QStringList ids;
        for (int i = 0; i < AList->Count(); ++i) {
            const auto *t = static_cast<const TKalmoraTransaction *>(AList->Objects(i));
            if (!t || serviceFlagged(t) != AUnderFlagged || (!AAbsolute && t->ID <= 0))
                continue;
            ids << QString::number(AAbsolute ? std::abs(t->ID) : t->ID);
            if (AClaimList && t->InvoiceStyleID == ClaimStyle && !t->Number.trimmed().isEmpty())
                *AClaimList << t->Number.trimmed();
        }
        return ids;
    };
    const int location = LoginUser() ? LoginUser()->LoginLocationID() : -1;
    if (FTransactionSelections->Count() > 0 && Access(KalmoraActionRights::DeleteServices)) {
        QStringList found;
        // The lines are what gets validated, but the delete call takes the keys of the services
        // themselves. Flagged transfers under these services are included here and so are skipped
        // in the transfer step further down.
        const QStringList ids = lines(FTransactionFeeSelections, true, false, &found) + lines(FTransferSelections, true, false, &found);
        if (!ids.isEmpty() && ValidateTransactionsDelete(ids.join(QLatin1Char(',')), true, true)) {
            // Claims join the shared list only after the validation has passed; those of a refused
            // deletion must not be voided.
            AClaims << found;
            CallFunc(L::Operation, QStringLiteral("DeleteTransactions"), {TKalmoraAccountFlags::Keys(FTransactionSelections)});
            AChanged = true;
        }
    }
    if (FPaymentSelections->Count() > 0 && Access(KalmoraActionRights::DeletePayments)) {
        // Payments under a flagged service are left out. If none remain, no call is made and no
        // change is noted.
        if (const QStringList ids = lines(FPaymentSelections, false, false, nullptr); !ids.isEmpty()) {
            CallFunc(L::Operation, QStringLiteral("UnapplyPayments"), {ids.join(QLatin1Char(','))});
            AChanged = true;
        }
    }
    if (FOverpaymentSelections->Count() > 0 && Access(KalmoraActionRights::DeleteOverpayments)) {
        // A header found by DeleteServices is voided as a whole; otherwise the flagged keys are
        // sent. The location is that of the logged-in user, or -1 without one.
        if (AHeaderToVoid > 0)
            CallFunc(L::Operation, QStringLiteral("VoidPaymentHeader"), {AHeaderToVoid, QString(), -1, QString(), QString(), location});
        else
            CallFunc(L::Operation, QStringLiteral("VoidPayments"),
                     {TKalmoraAccountFlags::Keys(FOverpaymentSelections), QString(), -1, QString(), QString(), location});
        AChanged = true;
    }
    if (FTransferSelections->Count() > 0 && Access(KalmoraActionRights::DeleteServices)) {
        // The claims of the services deleted above stay to be voided.
        QStringList found;
        // Takes the transfers whose service is not flagged, in either direction, since the sign of
        // the ID is dropped. That lets a transfer be deleted from a line that has no positive ID
        // of its own.
        const QStringList ids = lines(FTransferSelections, false, true, &found);
        if (!ids.isEmpty() && ValidateTransactionsDelete(ids.join(QLatin1Char(',')), true, true)) {
            AClaims << found;
            CallFunc(L::Operation, QStringLiteral("DeleteTransfers"), {ids.join(QLatin1Char(','))});
            AChanged = true;
        }
    }
    if (FInvoiceSelections->Count() > 0 && Access(KalmoraActionRights::DeleteInvoices)) {
        QStringList numbers, found;
        for (int i = 0; i < FInvoiceSelections->Count(); ++i) {
            const auto *t = static_cast<const TKalmoraTransaction *>(FInvoiceSelections->Objects(i));
            // An invoice can be flagged on several rows, so its trimmed number is taken once. Rows
            // under a flagged service and rows without a number are left out.
            if (!t || serviceFlagged(t) || t->Number.trimmed().isEmpty() || numbers.contains(t->Number.trimmed()))
                continue;
            numbers << t->Number.trimmed();
            if (t->InvoiceStyleID == ClaimStyle)
                found << t->Number.trimmed();
        }
        if (!numbers.isEmpty() && ValidateInvoiceEdit(numbers.join(QLatin1Char(',')))) {
            AClaims << found;
            // The call stands on the left of the "or" so that it is made in any case; the other
            // way round an earlier change would skip it. A negative result does not count as a
            // change but keeps one already noted.
            AChanged = VarToInt(CallFunc(L::Operation, QStringLiteral("DeleteInvoices"), {numbers.join(QLatin1Char(','))})) >= 0
                      || AChanged;
        }
    }
}

// Takes its own copy of the list and shrinks it: a claim that is voided is removed, so what
// remains at the end is exactly what the warning has to name.
void TKalmoraPayorActivityByServiceModuleForm::VoidClaims(QStringList AClaims)
{
    constexpr int ClaimStyle = 21;
    // The same number can come in from several steps of DeleteFlagged; for "5", "3", "5" the list
    // becomes "3", "5" and each claim is tried once.
    AClaims.removeDuplicates();
    std::sort(AClaims.begin(), AClaims.end());
    QStringList voided;
    // Runs from the end because removeAt shifts the later entries down; going backwards, those
    // have been dealt with already.
    for (qsizetype i = AClaims.size() - 1; i >= 0; --i) {
        const QString number = AClaims.at(i);
        std::unique_ptr<TKalmoraInvoiceStyle> style = CreateInvoiceStyle(ClaimStyle, -1, number);
        // A style object that cannot be created is treated like a refused claim: the number stays
        // in the list and is reported.
        if (!style || !style->Invalidate(number))
            continue;
        AClaims.removeAt(i);
        // Removed from the failures either way, but only numbers whose style reports itself as
        // prepared are passed on to ProcessDeletedInvoices.
        if (style->Prepared())
            voided << number;
    }
    // The warning does not stop the rest: claims that could be voided are still processed below.
    if (!AClaims.isEmpty() && KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Deleting Invoice(s)..."),
                                            AClaims.size() == 1
                                                ? QStringLiteral("There is one Telus claim that cannot be voided.")
                                                : QStringLiteral("There are multiple Telus claims that cannot be voided."),
                                            AClaims.join(QLatin1Char(',')));
    if (!voided.isEmpty())
        ProcessDeletedInvoices(voided.join(QLatin1Char(',')), LoginUser() ? LoginUser()->ID() : -1);
}

// ---- printing -----------------------------------------------------------------------------------------

bool TKalmoraPayorActivityByServiceModuleForm::PaymentsFlagged() const
{
    return FPaymentSelections->Count() > 0 || FOverpaymentSelections->Count() > 0;
}

QStringList TKalmoraPayorActivityByServiceModuleForm::FlaggedPaymentKeys() const
{
    // Unapplied payments come first, then the payments, each in the order of its list.
    QStringList keys;
    for (const TStringList *list : {FOverpaymentSelections, FPaymentSelections})
        for (int i = 0; i < list->Count(); ++i)
            keys << list->Strings(i);
    return keys;
}

void TKalmoraPayorActivityByServiceModuleForm::PrintFlaggedPaymentReceipts(bool AWithPayment)
{
    // With no payment flagged nothing is printed, so Print can call this without a check of its
    // own.
    if (const QStringList keys = FlaggedPaymentKeys(); !keys.isEmpty())
        PrintPaymentReceipt(QString(), keys.join(QLatin1Char(',')), -1, AWithPayment);
}

// Each flagged invoice once, as "number=style", reprinted.
void TKalmoraPayorActivityByServiceModuleForm::PrintFlaggedInvoices()
{
    ApplyChanges();
    const QStringList lines = AccountInvoiceNumbers(FInvoiceSelections, true);
    if (lines.isEmpty())
        return;
    // The two -1 stand where ProduceInvoice passes its batch and billing; here the lines alone say
    // what to print, and the last argument is true for a reprint.
    PrintInvoices(-1, -1, lines.join(QStringLiteral("\r\n")), true);
    if (TKCustomModule *m = Module())
        m->Update();
}

void TKalmoraPayorActivityByServiceModuleForm::Print()
{
    // Flagged invoices take precedence; payment receipts are printed only when no invoice is
    // flagged.
    if (FInvoiceSelections->Count() == 0)
        PrintFlaggedPaymentReceipts(false);
    else
        PrintFlaggedInvoices();
}

QVariant TKalmoraPayorActivityByServiceModuleForm::ReversePayments(const QVariantList &Args)
{
    // The keys are gathered when the action runs, not when its availability is asked for, and
    // copied into a list that lives for the length of the call.
    return KalmoraPayorActivityByServiceModuleActionsLocal::Published(Args, PaymentsFlagged() && Access(KalmoraActionRights::ReversePayments), [this] {
        TStringList payments;
        for (const QString &key : FlaggedPaymentKeys())
            payments.Add(key);
        if (payments.Count() > 0)
            ReversePaymentList(&payments);
    });
}

QVariant TKalmoraPayorActivityByServiceModuleForm::ReproduceInvoices(const QVariantList &Args)
{
    return KalmoraPayorActivityByServiceModuleActionsLocal::Published(
        Args, FInvoiceSelections->Count() > 0 && Access(KalmoraActionRights::ReproduceInvoices), [this] { PrintFlaggedInvoices(); });
}

QVariant TKalmoraPayorActivityByServiceModuleForm::ProduceReceipts(const QVariantList &Args)
{
    const bool invoices = FInvoiceSelections->Count() > 0;
    // Exactly one of the two groups may be flagged. Invoices together with payments make the entry
    // unavailable, as does neither, because one receipt call covers just one group.
    const bool available = (invoices ? !PaymentsFlagged() : PaymentsFlagged()) && Access(KalmoraActionRights::ProduceReceipts);
    // Captures the invoice choice by value, so the action follows the same branch that its
    // availability was judged on.
    return KalmoraPayorActivityByServiceModuleActionsLocal::Published(Args, available, [this, invoices] {
        ApplyChanges();
        if (!invoices) {
            PrintFlaggedPaymentReceipts(false);
            return;
        }
        PrintGenericReceipt(AccountInvoiceNumbers(FInvoiceSelections, false).join(QStringLiteral("\r\n")));
    });
}

QVariant TKalmoraPayorActivityByServiceModuleForm::ProducePaymentReceipts(const QVariantList &Args)
{
    return KalmoraPayorActivityByServiceModuleActionsLocal::Published(Args, PaymentsFlagged() && Access(KalmoraActionRights::ProduceReceipts),
                                                                      [this] { PrintFlaggedPaymentReceipts(true); });
}

QVariant TKalmoraPayorActivityByServiceModuleForm::FindClientBySIN(const QVariantList &Args)
{
    // Available at all times, as it depends on no flag; a cancelled question ends it without a
    // search.
    return KalmoraPayorActivityByServiceModuleActionsLocal::Published(Args, true, [this] {
        QString text;
        if (AskSearchText(QStringLiteral("Find client by SSN"), QStringLiteral("SSN"), text))
            RunSearch(QStringLiteral("SearchClientBySIN"), text, true);
    });
}

// ---- transfers ---------------------------------------------------------------------------------------

QString TKalmoraPayorActivityByServiceModuleForm::TransferLineKeys() const
{
    // Joins the positive IDs of both lists, each once: "4" and "9" with "4" and "-9" give "4,9".
    // The overpayment actions also use an empty result as the sign that no line is flagged.
    QStringList keys;
    for (const TStringList *list : {FTransactionFeeSelections, FTransferSelections})
        for (int i = 0; i < list->Count(); ++i)
            if (list->Strings(i).toInt() > 0 && !keys.contains(list->Strings(i)))
                keys << list->Strings(i);
    return keys.join(QLatin1Char(','));
}

void TKalmoraPayorActivityByServiceModuleForm::BuildTransferTargets()
{
    // The old targets go first, so a selection without a suitable line ends up with none and not
    // with those of the previous selection.
    ResetTransferTargets();
    int incident = 0;
    bool any = false;
    for (const TStringList *list : {FTransactionFeeSelections, FTransferSelections})
        for (int i = 0; i < list->Count(); ++i)
            if (const auto *t = static_cast<const TKalmoraTransaction *>(list->Objects(i));
                t && (t->TransType == ttFee || t->TransType == ttTransferFrom)) {
                // Keeps the incident while all lines share it and turns to -1 at the first
                // difference: 12, 12 gives 12, while 12, 15, 15 gives -1, since 15 no longer
                // matches the -1 either.
                incident = !any || incident == t->IncidentID ? t->IncidentID : -1;
                any = true;
            }
    if (!any)
        return;
    AddTransferTargets(
        incident,
        [this] { return (FTransactionFeeSelections->Count() > 0 || FTransferSelections->Count() > 0) && Access(KalmoraActionRights::TransferBalance); },
        [this](int ATarget) {
            // The line keys are read when a target is chosen, so they match the flags of that
            // moment. Only a completed transfer clears the flags.
            if (TransferAccountBalance(*this, TransferLineKeys(), ATarget))
                ClearFlagsAndUpdate();
        });
}

QVariant TKalmoraPayorActivityByServiceModuleForm::TransferBalance(const QVariantList &Args)
{
    // The targets act; the entry only says whether they can.
    const bool lines = FTransactionFeeSelections->Count() > 0 || FTransferSelections->Count() > 0;
    return KalmoraPayorActivityByServiceModuleActionsLocal::Published(Args, lines && Access(KalmoraActionRights::TransferBalance), [] {});
}

// ---- the apply-overpayment mode ------------------------------------------------------------------

// "Apply Payment" spends one flagged unapplied payment on flagged lines;
// "Auto Apply Oldest" on the payor's oldest lines, so no line may be flagged.
void TKalmoraPayorActivityByServiceModuleForm::CreateOverpaymentActions()
{
    InvisibleActions = new TCustomActionList(this);
    InvisibleActions->setObjectName(QStringLiteral("InvisibleActions"));
    // Asks TransferLineKeys each time, so the two actions below are never enabled together: one
    // needs flagged lines, the other needs none.
    const auto linesFlagged = [this] { return !TransferLineKeys().isEmpty(); };
    actApplyPayment = InvisibleActions->Add(QStringLiteral("actApplyPayment"), QStringLiteral("Apply Payment"));
    actApplyPayment->OnUpdate = [this, linesFlagged](TCustomAction *A) {
        A->SetEnabled(FOverpaymentSelections->Count() == 1 && linesFlagged() && Access(KalmoraActionRights::ApplyOverpayments));
    };
    actApplyPayment->OnExecute = [this](TCustomAction *) { ApplyOverpaymentToLines(); };
    actAutoApplyOldest = InvisibleActions->Add(QStringLiteral("actAutoApplyOldest"), QStringLiteral("Auto Apply Oldest"));
    actAutoApplyOldest->OnUpdate = [this, linesFlagged](TCustomAction *A) {
        A->SetEnabled(FOverpaymentSelections->Count() == 1 && !linesFlagged() && Access(KalmoraActionRights::ApplyOverpayments));
    };
    actAutoApplyOldest->OnExecute = [this](TCustomAction *) { AutoApplyOldest(); };
    // The buttons run through the actions, so button and action share one handler.
    connect(Overpayment.btnApplyPayment, &QPushButton::clicked, this, [this] { actApplyPayment->Execute(); });
    connect(Overpayment.btnAutoApplyOldest, &QPushButton::clicked, this, [this] { actAutoApplyOldest->Execute(); });
    // Closing drops the flags before leaving the mode, and the status is refreshed last, when both
    // are settled. The focus goes to the grid only if it is visible.
    connect(Overpayment.btnCloseApply, &QPushButton::clicked, this, [this] {
        grdTransactions->NoSelection();
        ResetSelections(rsClear);
        LeaveOverpaymentMode();
        UpdateStatus();
        if (grdTransactions->isVisible())
            grdTransactions->setFocus();
    });
}

void TKalmoraPayorActivityByServiceModuleForm::EnterOverpaymentMode()
{
    // Entering twice would change nothing, so a second call returns at once.
    if (FProcessingOverPayment)
        return;
    // Set before UpdateStatus, which runs last so that it sees the mode already switched on. The
    // location choice is hidden meanwhile and comes back in LeaveOverpaymentMode.
    FProcessingOverPayment = true;
    Overpayment.SetVisible(true);
    lblLocations->hide();
    cbxLocations->hide();
    UpdateStatus();
}

void TKalmoraPayorActivityByServiceModuleForm::LeaveOverpaymentMode()
{
    Overpayment.SetVisible(false);
    FProcessingOverPayment = false;
    lblLocations->show();
    cbxLocations->show();
}

void TKalmoraPayorActivityByServiceModuleForm::ApplyOverpaymentToLines()
{
    ApplyChanges();
    // Gives no payment unless one can be singled out from the list; the method then ends without
    // touching the flags.
    TKalmoraTransaction *payment = TKalmoraAccountFlags::Single(FOverpaymentSelections);
    if (!payment)
        return;
    // Each line goes in once, with its object, and lines without a positive ID are left out. The
    // list is local, so it must not be kept beyond the call below.
    TStringList targets;
    for (const TStringList *list : {FTransactionFeeSelections, FTransferSelections})
        for (int i = 0; i < list->Count(); ++i)
            if (list->Objects(i) && list->Strings(i).toInt() > 0 && targets.IndexOf(list->Strings(i)) < 0)
                targets.AddObject(list->Strings(i), list->Objects(i));
    if (targets.Count() > 0 && ApplyOverpaymentToService(payment, &targets))
        ClearFlagsAndUpdate();
}

void TKalmoraPayorActivityByServiceModuleForm::AutoApplyOldest()
{
    ApplyChanges();
    // Only a positive result counts as applied; otherwise the flagged payment stays flagged.
    if (ApplyOldestOverpayment(*this, PayorID(), FOverpaymentSelections) > 0)
        ClearFlagsAndUpdate();
}
