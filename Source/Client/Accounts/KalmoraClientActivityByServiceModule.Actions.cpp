// The actions of the client account by service: services entered, edited
// and deleted, payments and unapplied payments, balance transfers, invoices
// and receipts, resubmissions, comments, the neighbouring screens and the
// functions the Actions menu runs.
#include "Accounts/KalmoraClientActivityByServiceModule.h"
#include "Catalogue/KalmoraActionRights.h"
#include "Accounts/KalmoraServiceFields.h"

#include "Accounts/KalmoraEDI837AttachmentDialog.h"
#include "Accounts/KalmoraEditTreatmentDialog.h"
#include "Accounts/KalmoraPayorAccountViews.h"
#include "Accounts/KalmoraIncidentMeasureDialog.h"
#include "Accounts/KalmoraTransferPaymentDialog.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraWarningHint.h"
#include "Billing/KalmoraInvoiceStyle.h"
#include "DB.h"
#include "FormControls/OrbelBalloonHint.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "Finally.h"
#include "ListControls/OrbelComboBox.h"
#include "LocaleFormat.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QDateTime>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace KalmoraClientActivityByServiceActionsLocal {
// Service name handed to CallFunc and OpenQuery by the methods below, for the calls that change
// data as well as for the checks that precede them. Lookup is the counterpart for the two plain
// reads, IncidentTransferParty and TransactionDetail.
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// Invoice style whose claims have to be voided through VoidClaims before the service, transfer or
// invoice that carries them may be deleted.
constexpr int TelusStyle = 21;
// Decides in BuildContextMenu whether the row's menu offers actAttachments; the action's own
// update handler does not look at the style.
constexpr int AttachmentStyle = 17;

// The style-21 claim a charge line or transfer carries, empty for none.
QString TelusClaimOf(const TKalmoraTransaction *ATransaction)
{
    // All three conditions must hold, and a null transaction is accepted. A row with style 21 and
    // Number "1005" gives "1005"; the same number under style 17 gives an empty string, which the
    // delete steps read as no claim to void.
    return ATransaction && ATransaction->InvoiceStyleID == TelusStyle && !ATransaction->Number.isEmpty()
               ? ATransaction->Number
               : QString();
}

// Tells a question from a command for the published functions: a first argument of -1 asks whether
// the function is available now, anything else runs it. So {-1} is a question, while {} and {5}
// are commands.
bool Query(const QVariantList &Args)
{
    return !Args.isEmpty() && VarToInt(Args.first()) == -1;
}

// Added to the delete question together with CautionAdvice when unapplied payments are flagged and
// the server's check gave no positive payment header.
const QString CautionText = QStringLiteral(
    "CAUTION: When deleting unapplied payment(s). It would delete all other applied/unapplied ones within the same "
    "payment as well!");
const QString CautionAdvice = QStringLiteral(
    "If you just want to reverse the one only without deleting all others, you may choose \"No\" and select "
    "\"Reverse Payment...\" from Action main menu.");
} // namespace KalmoraClientActivityByServiceActionsLocal

bool TKalmoraClientActivityByServiceModuleForm::CurrentRowIs(int ATransType) const
{
    return TransTypeOf(grdTransactions->CurrentRow()) == ATransType;
}

// Gives -1 while the incident box holds no value. Callers treat zero and below alike as no
// incident and stop, so the -1 must not be passed on as a real ID.
int TKalmoraClientActivityByServiceModuleForm::SelectedIncident() const
{
    return cbxIncidents->ValueExists() ? cbxIncidents->AsInteger() : -1;
}

// Keeps the list's order and any repeats, and gives an empty string for an empty list. Where
// repeats matter, FeeIDs does the filtering instead.
QString TKalmoraClientActivityByServiceModuleForm::CommaText(const TStringList *AList)
{
    QStringList ids;
    for (int i = 0; i < AList->Count(); ++i)
        ids << AList->Strings(i);
    return ids.join(QLatin1Char(','));
}

QStringList TKalmoraClientActivityByServiceModuleForm::FeeIDs() const
{
    QStringList ids;
    for (int i = 0; i < FFeeSelections->Count(); ++i)
        if (!ids.contains(FFeeSelections->Strings(i)))
            ids << FFeeSelections->Strings(i);
    for (int i = 0; i < FTransferSelections->Count(); ++i) {
        const auto *t = static_cast<const TKalmoraTransaction *>(FTransferSelections->Objects(i));
        // A transfer counts when its row has a transaction with a positive ID. Transfer entries
        // can carry a negative number, as DeleteLooseTransfers shows, and those must not reach the
        // server as charge lines.
        if (t && t->ID > 0 && !ids.contains(FTransferSelections->Strings(i)))
            ids << FTransferSelections->Strings(i);
    }
    return ids;
}

// Same merge as FeeIDs, but it hands over the transactions along with their IDs and asks for a
// positive ID on charge lines too. AList receives the very pointers the selections hold, so it is
// usable only while those transactions live; callers keep it in a local list and finish with it
// before they refresh.
void TKalmoraClientActivityByServiceModuleForm::FlaggedFeeRows(TStrings *AList) const
{
    for (const TStringList *list : {FFeeSelections.get(), FTransferSelections.get()})
        for (int i = 0; i < list->Count(); ++i) {
            auto *t = static_cast<TKalmoraTransaction *>(list->Objects(i));
            if (t && t->ID > 0 && AList->IndexOf(list->Strings(i)) < 0)
                AList->AddObject(list->Strings(i), t);
        }
}

// ---- the action list ---------------------------------------------------------------------------

void TKalmoraClientActivityByServiceModuleForm::BuildActions()
{
    // Separator names are numbered from this counter, so it starts again at zero before the first
    // one is added. The order of the calls below is the order in which the actions enter
    // actPublics, from which BuildContextMenu builds its menu.
    FPublicSeparators = 0;
    BuildRecordActions();
    AddPublicSeparator();
    BuildFlagActions();
    AddPublicSeparator();
    BuildBillingActions();
    AddPublicSeparator();
    BuildLaunchActions();
    BuildServiceActions();
    // Fills actContext and the buttons of the apply-overpayments panel rather than actPublics, so
    // its place in this sequence does not move anything in the Actions list.
    BuildContextActions();
}

// Creates an action in actPublics and returns it so that the caller can attach OnUpdate and
// OnExecute.
TCustomAction *TKalmoraClientActivityByServiceModuleForm::AddPublicAction(const char *AName, const QString &ACaption,
                                                                           const QString &AHint, const QKeySequence &AKey)
{
    TCustomAction *a = actPublics->Add(QString::fromLatin1(AName), ACaption);
    a->SetCaption(ACaption);
    a->SetHint(AHint);
    // An empty key sequence leaves the action without a shortcut.
    if (!AKey.isEmpty())
        a->setShortcut(AKey);
    return a;
}

void TKalmoraClientActivityByServiceModuleForm::AddPublicSeparator()
{
    // The counter is raised before use, which names the separators N1, N2 and so on and keeps each
    // name in the list distinct. The caption "-" marks the entry as a separator.
    actPublics->Add(QStringLiteral("N%1").arg(++FPublicSeparators), QStringLiteral("-"));
}

int TKalmoraClientActivityByServiceModuleForm::ActionClientID()
{
    // Read at the moment an action runs, so a change of client in the module is picked up without
    // rebuilding the actions. Without a module the answer is -1.
    return ServiceModule() ? ServiceModule()->FClientID : -1;
}

int TKalmoraClientActivityByServiceModuleForm::ActionIncidentID()
{
    // Takes the incident the module works on, which can differ from the one chosen in cbxIncidents
    // and returned by SelectedIncident.
    return ServiceModule() ? ServiceModule()->FIncidentID : -1;
}

std::function<void(TCustomAction *)> TKalmoraClientActivityByServiceModuleForm::EnabledByRight(int ARight)
{
    // The right is copied into the handler and Access is asked again at each update, so a change
    // of rights shows the next time the actions are updated.
    return [this, ARight](TCustomAction *A) { A->SetEnabled(Access(ARight)); };
}

TKalmoraClientJumps TKalmoraClientActivityByServiceModuleForm::Jumps()
{
    // The jumps receive functions rather than values: the client and incident are looked up when a
    // jump is used, not when the action list is built. The same function serves both incident
    // places.
    const auto incident = [this] { return ActionIncidentID(); };
    TKalmoraClientJumps jumps{*this, *this, [this] { return ActionClientID(); }, incident, incident,
                              [this](int ARight) { return Access(ARight); }, FContactType};
    jumps.Pictures = false;
    return jumps;
}

// New and edited treatments, printing.
void TKalmoraClientActivityByServiceModuleForm::BuildRecordActions()
{
    actNewTreatment = AddPublicAction("actNewTreatment", QStringLiteral("New Treatment"), QStringLiteral("New treatment for the client"),
                          QKeySequence(Qt::Key_F10));
    // Two conditions have to agree: the form is not in its exclusive charges-and-notes state, and
    // the user may enter treatments.
    actNewTreatment->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!ChargesAndNotesExclusive() && Access(KalmoraActionRights::NewTreatment));
    };
    actNewTreatment->OnExecute = [this](TCustomAction *) { NewTreatment(); };
    actEditTreatment = AddPublicAction("actEditTreatment", QStringLiteral("Edit Treatment/Payment"),
                           QStringLiteral("Edit current treatment/payment"), QKeySequence(Qt::Key_F2));
    actEditTreatment->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(CanEditTreatment()); };
    actEditTreatment->OnExecute = [this](TCustomAction *) { EditTreatment(); };
    AddPublicSeparator();
    actPrint = AddPublicAction("actPrint", QStringLiteral("Print Invoice/Payment Simple Receipt"),
                   QStringLiteral("Print Invoice/Payment Receipt"));
    // The handler ignores its argument because UpdatePrintAction sets the caption and hint of
    // actPrint as well as its enabled state, all from what is flagged.
    actPrint->OnUpdate = [this](TCustomAction *) { UpdatePrintAction(); };
    actPrint->OnExecute = [this](TCustomAction *) { Print(); };
    actPrintAccountStatements = AddPublicAction("actPrintAccountStatements", QStringLiteral("Print Account Statements"),
                                    QStringLiteral("Print account statements"));
    actPrintAccountStatements->OnUpdate = EnabledByRight(KalmoraScreens::AccountStatementsReport);
    actPrintAccountStatements->OnExecute = [this](TCustomAction *) {
        PrintAccountStatements(QString(), QString::number(ActionClientID()), ActionIncidentID(), ActionClientID());
    };
    actPrintClientStatements = AddPublicAction("actPrintClientStatements", QStringLiteral("Print Client Statements"),
                                   QStringLiteral("Print client statements"));
    actPrintClientStatements->OnUpdate = EnabledByRight(KalmoraScreens::ClientStatementsReport);
    actPrintClientStatements->OnExecute = [this](TCustomAction *) {
        PrintClientStatements(QString::number(ActionClientID()), ActionIncidentID(), -1);
    };
    actPrintLabels = AddPublicAction("actPrintLabels", QStringLiteral("Print client label(s)"),
                         QStringLiteral("Print the labels for the client"));
    actPrintLabels->OnUpdate = [this](TCustomAction *A) {
        // Labels need the contact type "PT" besides the right to the report; for other contact
        // types the action stays disabled.
        A->SetEnabled(Access(KalmoraScreens::ClientLabelsReport) && FContactType == QLatin1String("PT"));
    };
    actPrintLabels->OnExecute = [this](TCustomAction *) { PrintContactLabel(ActionClientID(), -1); };
}

// Flagging lines.
void TKalmoraClientActivityByServiceModuleForm::BuildFlagActions()
{
    actSelectCurrentLine = AddPublicAction("actSelectCurrentLine", QStringLiteral("Flag current line"),
                               QStringLiteral("Select the current line"));
    actDeselectCurrentLine = AddPublicAction("actDeselectCurrentLine", QStringLiteral("Unflag current line"),
                                 QStringLiteral("Deselect current line"));
    actSelectAllLines = AddPublicAction("actSelectAllLines", QStringLiteral("Flag all lines"), QStringLiteral("Select all lines"));
    actDeselectAllLines = AddPublicAction("actDeselectAllLines", QStringLiteral("Unflag all lines"),
                              QStringLiteral("Deselect all lines"));
    // The four flag actions share one rule: the grid must have at least one row. The single-line
    // pair then works on the current row and the other pair on all rows through FlagAll.
    for (TCustomAction *a : {actSelectCurrentLine, actDeselectCurrentLine, actSelectAllLines, actDeselectAllLines})
        a->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(grdTransactions->RowCount() > 0); };
    actSelectCurrentLine->OnExecute = [this](TCustomAction *) { SetFlag(grdTransactions->CurrentRow(), true); };
    actDeselectCurrentLine->OnExecute = [this](TCustomAction *) { SetFlag(grdTransactions->CurrentRow(), false); };
    actSelectAllLines->OnExecute = [this](TCustomAction *) { FlagAll(true); };
    actDeselectAllLines->OnExecute = [this](TCustomAction *) { FlagAll(false); };
}

// Invoices, payments and overpayments.
void TKalmoraClientActivityByServiceModuleForm::BuildBillingActions()
{
    actProduceInvoice = AddPublicAction("actProduceInvoice", QStringLiteral("Produce Invoice"),
                            QStringLiteral("Produce invoice for the selected treatment(s)"), QKeySequence(Qt::Key_F11));
    actProduceInvoice->OnUpdate = [this](TCustomAction *A) {
        // Either invoicing right is enough, with at least one row in the grid. Whether an incident
        // is chosen is not tested here; ProduceInvoice returns without doing anything when there
        // is none.
        A->SetEnabled(grdTransactions->RowCount() > 0 && (Access(KalmoraActionRights::ClientInvoicing) || Access(KalmoraActionRights::PayorInvoicing)));
    };
    actProduceInvoice->OnExecute = [this](TCustomAction *) { ProduceInvoice(); };
    actPayment = AddPublicAction("actPayment", QStringLiteral("Payments"), QStringLiteral("Payments"), QKeySequence(Qt::Key_F12));
    actPayment->OnUpdate = EnabledByRight(KalmoraActionRights::Payments);
    actPayment->OnExecute = [this](TCustomAction *) { Payments(); };
    actApplyoverpayments = AddPublicAction("actApplyoverpayments", QStringLiteral("Apply overpayment(s)"),
                               QStringLiteral("Apply overpayment(s)"));
    // FHasOverpayments is a flag of the form, so the update asks no server. The published
    // ApplyOverpayments answers its query with the same two conditions and should be changed
    // together with this one.
    actApplyoverpayments->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(FHasOverpayments && Access(KalmoraActionRights::ApplyOverpayments)); };
    actApplyoverpayments->OnExecute = [this](TCustomAction *) { ShowApplyOverpayments(); };
}

// The client's other screens; payments, progress notes and the appointment
// search open only for a positive client.
void TKalmoraClientActivityByServiceModuleForm::BuildLaunchActions()
{
    using J = TKalmoraClientJump;
    const TKalmoraClientJumps jumps = Jumps();
    AddActionRows(actPublics, {
        jumps.Row(J::Invoices, "Activity by invoice", "Activity by invoice"),
        jumps.Row(J::Payments, "Activity by payment", "Activity by payment", true, true),
        jumps.Row(J::ProgressNotes, "Activity by progress note", "Show progress notes", true, true),
        jumps.Row(J::Documents, "Activity by document", "Activity by document"),
        jumps.Row(J::ContactLogs, "Contact logs", "Contact logs"),
        jumps.Row(J::Goals, "Activity by goal", "Activity by goal"),
    });
    actIncidentMeasure = AddPublicAction("actIncidentMeasure", QStringLiteral("Incident Measure"), QStringLiteral("Incident Measures"));
    // Stays enabled even without an incident, because IncidentMeasure handles that case itself by
    // pointing a warning hint at the incident box.
    actIncidentMeasure->OnUpdate = [](TCustomAction *A) { A->SetEnabled(true); };
    actIncidentMeasure->OnExecute = [this](TCustomAction *) { IncidentMeasure(); };
    actIncidentMeasure->SetVisible(true);
    AddPublicSeparator();
    AddActionRows(actPublics, {
        jumps.Row(J::Schedule, "Schedule", "Schedule"),
        jumps.Row(J::SearchAppointments, "Search appointment(s)", "Search current appointment", false, true),
        jumps.Row(J::Detail, "Client/Group detail", "Show client/group detail"),
    });
    AddPublicSeparator();
    AddActionRows(actPublics, {
        jumps.Row(J::AccountSummary, "Account Summary", "Account Summary"),
        jumps.Row(J::Discharge, "Discharge incident", "Discharge incident"),
    });
    AddPublicSeparator();
}

// Comments, deleting and the hidden details.
void TKalmoraClientActivityByServiceModuleForm::BuildServiceActions()
{
    actComments = AddPublicAction("actComments", QStringLiteral("Comment for the charge/overpayment"),
                      QStringLiteral("Write Comment for the charge/overpayment"));
    // Follows the current row, not the flags: a comment belongs to one service or one unapplied
    // payment.
    actComments->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(CurrentRowIs(ttService) || CurrentRowIs(ttOverpayment));
    };
    actComments->OnExecute = [this](TCustomAction *) { Comments(); };
    AddPublicSeparator();
    AddActionRows(actPublics, {Jumps().Row(TKalmoraClientJump::Physiotec, "Launch Physiotec", "Launch Physiotec")});
    AddPublicSeparator();
    actDeleteServices = AddPublicAction("actDeleteServices", QStringLiteral("Delete selected service(s)"),
                            QStringLiteral("Delete selected service(s)"));
    actDeleteServices->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(CanDelete()); };
    actDeleteServices->OnExecute = [this](TCustomAction *) { DeleteServices(); };
    actTransactionDetails = AddPublicAction("actTransactionDetails", QStringLiteral("Transaction Details"),
                                QStringLiteral("Transaction Details"), QKeySequence(Qt::Key_F4));
    actTransactionDetails->SetVisible(false);
    actTransactionDetails->OnUpdate = [this](TCustomAction *A) {
        // The row must exist before its cell is read, which matters for an empty grid. Column 3
        // holds the transaction type as text, hence the comparison with ttService turned into a
        // string.
        A->SetEnabled(grdTransactions->RowExists(grdTransactions->CurrentRow())
                      && grdTransactions->Cells(3, grdTransactions->CurrentRow()) == QString::number(ttService));
    };
    actTransactionDetails->OnExecute = [this](TCustomAction *) { TransactionDetails(); };
    // The hidden ones still answer their keys.
    addActions({actClientDetail, actTransactionDetails});
}

// The context menu's lists and the apply-overpayments panel.
void TKalmoraClientActivityByServiceModuleForm::BuildContextActions()
{
    // The context menu's lists and the apply-overpayments panel.
    actContext = new TCustomActionList(this);
    // True when the current row is a charge line or a ttTransferFrom row; ttTransferTo rows do not
    // qualify. The actions below copy this function and call it at each update, so it follows the
    // current row. Resubmit, SetSubmissionNote and BuildContextMenu apply the same pair of types.
    const auto feeRow = [this] {
        const int type = TransTypeOf(grdTransactions->CurrentRow());
        return type == ttFee || type == ttTransferFrom;
    };
    // The row's Tag carries the invoice style of the line. The row is checked first so that an
    // empty grid yields 0 instead of a read from a row that is not there.
    const auto style = [this] { return grdTransactions->RowExists(grdTransactions->CurrentRow())
                                           ? grdTransactions->GetRows(grdTransactions->CurrentRow())->Tag
                                           : 0; };
    actResubmit = actContext->Add(QStringLiteral("actResubmit"), QStringLiteral("Tag for resubmission..."));
    actResubmit->OnUpdate = [this, feeRow, style](TCustomAction *A) {
        // Style and right are both needed besides the row type. BuildContextMenu repeats the style
        // test to decide whether the entry appears at all, so the two places have to stay in step.
        A->SetEnabled(feeRow() && ResubmittableStyle(style()) && Access(KalmoraActionRights::TagForResubmission));
    };
    actResubmit->OnExecute = [this](TCustomAction *) { Resubmit(); };
    // The doubled ampersand is Qt's way to show a single one; alone it would mark the next
    // character as the menu mnemonic.
    actHistory = actContext->Add(QStringLiteral("actHistory"), QStringLiteral("Submission && Remittance History ..."));
    actHistory->OnUpdate = [feeRow](TCustomAction *A) { A->SetEnabled(feeRow()); };
    actHistory->OnExecute = [this](TCustomAction *) {
        if (const TKalmoraTransaction *t = TransactionOf(grdTransactions->CurrentRow()))
            ShowServiceHistory(t->ID);
    };
    actSetSubmissionNote =
        actContext->Add(QStringLiteral("actSetSubmissionNote"), QStringLiteral("Change submission code/note..."));
    actSetSubmissionNote->OnUpdate = [this, feeRow, style](TCustomAction *A) {
        A->SetEnabled(feeRow() && SubmissionNoteStyle(style()) && Access(KalmoraActionRights::SubmissionNotes));
    };
    actSetSubmissionNote->OnExecute = [this](TCustomAction *) { SetSubmissionNote(); };
    actAttachments = actContext->Add(QStringLiteral("actAttachments"), QStringLiteral("Files to include with this charge..."));
    actAttachments->OnUpdate = [feeRow](TCustomAction *A) { A->SetEnabled(feeRow()); };
    actAttachments->OnExecute = [this](TCustomAction *) {
        // The row is looked up again when the action runs, and nothing opens if it has no
        // transaction.
        if (const TKalmoraTransaction *t = TransactionOf(grdTransactions->CurrentRow())) {
            TKalmoraEDI837AttachmentDialogForm dialog(this);
            dialog.Execute(t->ID);
        }
    };
    actApplyPayment = actContext->Add(QStringLiteral("actApplyPayment"), QStringLiteral("Apply Payment"));
    // The three apply actions cover separate situations. This one needs exactly one unapplied
    // payment plus at least one charge line or transfer to put it on.
    actApplyPayment->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FOverpaymentSelections->Count() == 1
                      && (FFeeSelections->Count() > 0 || FTransferSelections->Count() > 0) && Access(KalmoraActionRights::ApplyOverpayments));
    };
    actApplyPayment->OnExecute = [this](TCustomAction *) { ApplyPayment(); };
    actAutoApplyOldest = actContext->Add(QStringLiteral("actAutoApplyOldest"), QStringLiteral("Auto Apply Oldest"));
    // One unapplied payment and no flagged invoice, charge line or transfer: the target is left to
    // the server. As soon as a line is flagged, Apply Payment takes over.
    actAutoApplyOldest->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FOverpaymentSelections->Count() == 1 && FInvoiceSelections->Count() == 0
                      && FFeeSelections->Count() == 0 && FTransferSelections->Count() == 0 && Access(KalmoraActionRights::ApplyOverpayments));
    };
    actAutoApplyOldest->OnExecute = [this](TCustomAction *) { AutoApplyOldest(); };
    actAutoApplyDaily = actContext->Add(QStringLiteral("actAutoApplyDaily"), QStringLiteral("Auto Apply Daily"));
    // Needs overpayments on the account but none flagged, since the call sends no payment ID, just
    // the incident and client.
    actAutoApplyDaily->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FHasOverpayments && FOverpaymentSelections->Count() == 0 && Access(KalmoraActionRights::ApplyOverpayments));
    };
    actAutoApplyDaily->OnExecute = [this](TCustomAction *) { AutoApplyDaily(); };
    // Each action also gets a button on the panel, captioned like the action. The click runs the
    // action itself, so menu and panel share one implementation. The lambda copies the pointer,
    // which keeps each button tied to its own action.
    for (TCustomAction *a : {actApplyPayment, actAutoApplyOldest, actAutoApplyDaily}) {
        auto *button = new QPushButton(a->Caption(), pnlApplyOverpayments);
        pnlApplyOverpayments->layout()->addWidget(button);
        connect(button, &QPushButton::clicked, this, [a] { a->Execute(); });
    }
    auto *close = new QPushButton(QStringLiteral("Close"), pnlApplyOverpayments);
    pnlApplyOverpayments->layout()->addWidget(close);
    connect(close, &QPushButton::clicked, this, [this] { CloseApplyOverpayments(); });
    // Starts empty. LoadTransferParties deletes and replaces this list each time the transfer
    // parties are asked for.
    actTransferBalance = new TCustomActionList(this);
}

// ---- New Treatment and Edit --------------------------------------------------------------------

void TKalmoraClientActivityByServiceModuleForm::NewTreatment()
{
    TKalmoraClientActivityByServiceModule *m = ServiceModule();
    if (!m)
        return;
    // Pending changes are applied before the treatment dialog takes over, as they are before
    // editing, deleting and printing.
    ApplyChanges();
    // A positive answer is the incident the treatments were entered for. The module is moved to it
    // before ClearAndRefresh, so the refresh runs with that incident; zero or below leaves module
    // and flags as they were.
    const int incident = AddTreatments(-1, -1, m->FClientID, SelectedIncident(), -1);
    if (incident > 0) {
        m->FIncidentID = incident;
        ClearAndRefresh();
    }
    // Focus goes back to the grid in either case, except when the grid is hidden.
    if (grdTransactions->isVisible())
        grdTransactions->setFocus();
}

bool TKalmoraClientActivityByServiceModuleForm::CanEditTreatment() const
{
    // Editing needs exactly one flagged item, and that item must also be the current row. With
    // service 40 flagged and the cursor on service 41 the answer is false, even if the user holds
    // the right.
    const TKalmoraTransaction *current = TransactionOf(grdTransactions->CurrentRow());
    if (!current)
        return false;
    const QString id = QString::number(current->ID);
    if (FTransactionSelections->Count() == 1)
        return current->TransType == ttService && FTransactionSelections->Strings(0) == id && Access(KalmoraActionRights::EditServices);
    // A payment is edited alone: with services flagged besides, it is not.
    if (FTransactionSelections->Count() > 0)
        return false;
    // Payments and unapplied payments exclude each other: one of either may be flagged, not one of
    // both. Both kinds ask for the same EditPayments right.
    if (FPaymentSelections->Count() == 1 && FOverpaymentSelections->Count() == 0)
        return current->TransType == ttPayment && FPaymentSelections->Strings(0) == id && Access(KalmoraActionRights::EditPayments);
    if (FOverpaymentSelections->Count() == 1 && FPaymentSelections->Count() == 0)
        return current->TransType == ttOverpayment && FOverpaymentSelections->Strings(0) == id && Access(KalmoraActionRights::EditPayments);
    return false;
}

void TKalmoraClientActivityByServiceModuleForm::EditTreatment()
{
    ApplyChanges();
    const TKalmoraTransaction *current = TransactionOf(grdTransactions->CurrentRow());
    // ID and type are copied as plain numbers because the refresh further down may replace the
    // transactions; the pointer must not be used after that.
    const int currentID = current ? current->ID : 0, currentType = current ? current->TransType : 0;
    if (FTransactionSelections->Count() == 1 && FTransactionSelections->Strings(0).toInt() > 0) {
        const auto *service = static_cast<const TKalmoraTransaction *>(FTransactionSelections->Objects(0));
        const int id = FTransactionSelections->Strings(0).toInt();
        // Decides from the flagged service and the user's rights whether it may be edited. On
        // refusal the method ends here, with the flags left in place and no refresh.
        if (!TreatmentEditable(service, [this](int ARight) { return Access(ARight); }))
            return;
        int answer = 0;
        {
            // The module is deactivated while the dialog is open, and the guard below activates it
            // again on leaving the block, even by an exception. The dialog is declared after the
            // guard, so it is destroyed first and the module wakes up with the dialog gone.
            if (Module())
                Module()->Deactivate();
            const TFinally activate{[this] {
                if (Module())
                    Module()->Activate();
            }};
            TKalmoraEditTreatmentDialogForm dialog(this);
            answer = dialog.Edit(id);
        }
        // The flags are dropped whether or not the dialog saved. The block above has closed by
        // now, so the module is active again when the refresh runs.
        ResetSelections(rsClear);
        if (answer > 0) {
            RefreshModule();
        } else {
            // This branch does not refresh, so after the selection lists were emptied column 1 is
            // set to -1 by hand on each row, and UpdateStatus brings the rest of the form in line.
            for (int row = 0; row < grdTransactions->RowCount(); ++row)
                grdTransactions->SetCells(1, row, QStringLiteral("-1"));
            UpdateStatus(true);
        }
    } else {
        // One flagged payment picks the payment list; otherwise the unapplied payments are tried.
        // The count is tested again below, so with none or several flagged in the chosen list
        // nothing is edited.
        const TStringList *list = FPaymentSelections->Count() == 1 ? FPaymentSelections.get() : FOverpaymentSelections.get();
        if (list->Count() == 1 && EditPaymentMethod(-1, list->Strings(0).toInt()))
            RefreshModule();
    }
    // Puts the cursor back on the row that was current at the start, which may have moved after a
    // refresh. ID and type are both compared, so a row of another kind with the same number is not
    // taken for it. If the row is gone, the cursor stays where it is.
    for (int row = 0; row < grdTransactions->RowCount(); ++row)
        if (const TKalmoraTransaction *t = TransactionOf(row); t && t->ID == currentID && t->TransType == currentType) {
            grdTransactions->SetCurrentRow(row);
            grdTransactions->ScrollToRow(row);
            break;
        }
}

// ---- Delete ------------------------------------------------------------------------------------

bool TKalmoraClientActivityByServiceModuleForm::CanDelete() const
{
    // The first kind found flagged decides which right is asked for: services and transfers, then
    // invoices, payments, unapplied payments. With a service and a payment flagged only
    // DeleteServices counts here; the payment's right is tested later in DeleteLoosePayments,
    // which skips it if the right is missing.
    if (FTransactionSelections->Count() > 0 || FTransferSelections->Count() > 0)
        return Access(KalmoraActionRights::DeleteServices);
    if (FInvoiceSelections->Count() > 0)
        return Access(KalmoraActionRights::DeleteInvoices);
    if (FPaymentSelections->Count() > 0)
        return Access(KalmoraActionRights::DeletePayments);
    if (FOverpaymentSelections->Count() > 0)
        return Access(KalmoraActionRights::DeleteOverpayments);
    return false;
}

QString TKalmoraClientActivityByServiceModuleForm::DeleteQuestion() const
{
    // Payments and unapplied payments are put to the user as one kind, although they are deleted
    // by separate steps.
    return AccountDeleteQuestion(FTransactionSelections->Count() > 0, FTransferSelections->Count() > 0,
                                 FInvoiceSelections->Count() > 0,
                                 FPaymentSelections->Count() > 0 || FOverpaymentSelections->Count() > 0);
}

void TKalmoraClientActivityByServiceModuleForm::DeleteServices()
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    ApplyChanges();
    LoadSelectedServiceDetails();
    QString question = DeleteQuestion();
    // Stays 0 unless the server names a payment header. A positive value does two things: it
    // suppresses the caution, and it makes DeleteOverpayments void that header as a whole instead
    // of the listed payments.
    int header = 0;
    // One flagged payment and several go to different server functions; the single form takes one
    // ID, the other a comma-separated list. With no unapplied payment flagged neither is called.
    if (FOverpaymentSelections->Count() == 1)
        header = VarToInt(CallFunc(Operation, QStringLiteral("ValidatePayment"), {FOverpaymentSelections->Strings(0)}));
    else if (FOverpaymentSelections->Count() > 1)
        header = VarToInt(CallFunc(Operation, QStringLiteral("ValidatePayments"), {CommaText(FOverpaymentSelections.get())}));
    // With header 512 the question stays as it is; with 0 or a negative answer the warning and the
    // advice about reversing are added below it, parted by blank lines.
    if (FOverpaymentSelections->Count() > 0 && header < 1)
        question += QStringLiteral("\r\n\r\n") + CautionText + QStringLiteral("\r\n\r\n") + CautionAdvice;
    // Nothing has been deleted up to here. If KalmoraCustomResources is missing the question
    // cannot be asked, which counts as a refusal.
    if (!KalmoraCustomResources || !KalmoraCustomResources->ShowConfirmation(question))
        return;
    // Refreshes only when at least one step reported a change, so the user's flags survive a run
    // that achieved nothing and can be corrected and tried again.
    if (DeleteParts(header))
        ClearAndRefresh();
}

// Voids the given claims one by one and returns those that succeeded, in reverse order because the
// list is walked from the end. Callers compare the count or test membership, so the order does not
// matter to them. Failures collect in FNotVoided and prepared ones in FVoidedPrepared, both
// reported after the last delete step.
QStringList TKalmoraClientActivityByServiceModuleForm::VoidClaims(const QStringList &ANumbers)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    QStringList cleared;
    for (auto it = ANumbers.crbegin(); it != ANumbers.crend(); ++it) {
        // Each claim gets its own style object, released at the end of the turn. If none can be
        // created the claim counts as not voided.
        std::unique_ptr<TKalmoraInvoiceStyle> style = CreateInvoiceStyle(TelusStyle, -1, *it);
        if (style && style->Invalidate(*it)) {
            cleared << *it;
            // Prepared is read after a successful void, and the number is noted once.
            // ReportDeleteTally passes these numbers to ProcessDeletedInvoices.
            if (style->Prepared() && !FVoidedPrepared.contains(*it))
                FVoidedPrepared << *it;
        } else if (!FNotVoided.contains(*it)) {
            FNotVoided << *it;
        }
    }
    return cleared;
}

bool TKalmoraClientActivityByServiceModuleForm::UnderFlaggedService(const TKalmoraTransaction *ATransaction) const
{
    // Keeps an item from being handled twice: what lies under a flagged service is left to the
    // service step, the rest to the loose steps. A null transaction gives false and so counts as
    // loose, which is why DeleteLooseInvoices tests for null itself.
    return ATransaction && IsTopFlagged(ATransaction->Parent());
}

// The numbered kinds are deleted in this order and share the void bookkeeping.
bool TKalmoraClientActivityByServiceModuleForm::DeleteParts(int APaymentHeader)
{
    TDeleteTally tally;
    // These two lists are members and keep their content between runs, so they are emptied here;
    // otherwise a claim that failed last time would be reported again.
    FNotVoided.clear();
    FVoidedPrepared.clear();
    // Each step tests its own selection and right and returns quietly when either is missing, so a
    // run can delete some kinds and leave others.
    DeleteFlaggedServices(tally);
    DeleteLoosePayments(tally);
    DeleteOverpayments(APaymentHeader, tally);
    DeleteLooseTransfers(tally);
    DeleteLooseInvoices(tally);
    // Comes after the last step because it reports on the claims gathered by the service, transfer
    // and invoice steps together.
    ReportDeleteTally(tally);
    return tally.Changed;
}

// 1. Services: with the flagged charge lines and transfers beneath them.
void TKalmoraClientActivityByServiceModuleForm::DeleteFlaggedServices(TDeleteTally &ATally)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    if (FTransactionSelections->Count() <= 0 || !Access(KalmoraActionRights::DeleteServices))
        return;
    QStringList children;
    QHash<QString, QStringList> claimsOf; // service ID -> its style-21 invoice numbers
    for (const TStringList *list : {FFeeSelections.get(), FTransferSelections.get()})
        for (int i = 0; i < list->Count(); ++i) {
            const auto *t = static_cast<const TKalmoraTransaction *>(list->Objects(i));
            // A flagged transfer whose service is not flagged is passed over here and picked up by
            // DeleteLooseTransfers.
            if (!t || t->ID <= 0 || !UnderFlaggedService(t))
                continue;
            children << QString::number(t->ID);
            if (const QString claim = TelusClaimOf(t); !claim.isEmpty())
                claimsOf[QString::number(t->Parent()->ID)] << claim;
        }
    // With no line flagged beneath the services nothing is sent, and the tally remembers it so
    // that the user is told to flag the lines. Otherwise the lines are validated before any claim
    // is voided, so a refused delete leaves the claims untouched.
    if (children.isEmpty()) {
        ATally.ServicesWithoutLines = true;
    } else if (ValidateTransactionsDelete(children.join(QLatin1Char(',')), true, true)) {
        // Claims are voided first: a service whose claim stays is kept.
        QStringList services;
        for (int i = 0; i < FTransactionSelections->Count(); ++i) {
            const QString id = FTransactionSelections->Strings(i);
            const QStringList claims = claimsOf.value(id);
            // Every claim of a service must be voided for it to go. Without claims 0 equals 0 and
            // it passes; with two claims and one voided, 1 differs from 2 and the service stays,
            // while the others are still deleted.
            if (VoidClaims(claims).size() == claims.size())
                services << id;
        }
        if (!services.isEmpty())
            ATally.Sent(
                VarToInt(CallFunc(Operation, QStringLiteral("DeleteTransactions"), {services.join(QLatin1Char(','))})) > 0);
    }
}

// 2. Payments not under a flagged service.
void TKalmoraClientActivityByServiceModuleForm::DeleteLoosePayments(TDeleteTally &ATally)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    if (FPaymentSelections->Count() <= 0 || !Access(KalmoraActionRights::DeletePayments))
        return;
    QStringList ids;
    for (int i = 0; i < FPaymentSelections->Count(); ++i)
        if (!UnderFlaggedService(static_cast<const TKalmoraTransaction *>(FPaymentSelections->Objects(i))))
            ids << FPaymentSelections->Strings(i);
    if (!ids.isEmpty()) {
        CallFunc(Operation, QStringLiteral("UnapplyPayments"), {ids.join(QLatin1Char(','))});
        // The server's answer is not read here; having sent the call is enough to make
        // DeleteServices refresh the account.
        ATally.Changed = true;
    }
}

// 3. Unapplied payments: the whole header when the server says so.
void TKalmoraClientActivityByServiceModuleForm::DeleteOverpayments(int APaymentHeader, TDeleteTally &ATally)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    if (FOverpaymentSelections->Count() <= 0 || !Access(KalmoraActionRights::DeleteOverpayments))
        return;
    // The login location goes with either void call, or -1 when no user is logged in.
    const int location = LoginUser() ? LoginUser()->LoginLocationID() : -1;
    // A positive header from the validation replaces the list altogether: the call names the
    // header, not the flagged payments. Without one, the flagged IDs are sent as a comma-separated
    // list.
    if (APaymentHeader > 0)
        CallFunc(Operation, QStringLiteral("VoidPaymentHeader"),
                 {APaymentHeader, QString(), -1, QString(), QString(), location});
    else
        CallFunc(Operation, QStringLiteral("VoidPayments"),
                 {CommaText(FOverpaymentSelections.get()), QString(), -1, QString(), QString(), location});
    ATally.Changed = true;
}

// 4. Transfers not under a flagged service, each under the transfer it stands for.
void TKalmoraClientActivityByServiceModuleForm::DeleteLooseTransfers(TDeleteTally &ATally)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    // Transfers have no right of their own here; they go by the right to delete services, as in
    // CanDelete.
    if (FTransferSelections->Count() <= 0 || !Access(KalmoraActionRights::DeleteServices))
        return;
    QStringList ids;
    QHash<QString, QString> claimOfTransfer;
    for (int i = 0; i < FTransferSelections->Count(); ++i) {
        const auto *t = static_cast<const TKalmoraTransaction *>(FTransferSelections->Objects(i));
        if (UnderFlaggedService(t))
            continue;
        // The sign is dropped so that an entry and its negative counterpart mean the same
        // transfer. Rows -815 and 815 flagged together both give "815", which is sent once.
        const int raw = FTransferSelections->Strings(i).toInt();
        const QString id = QString::number(raw < 0 ? -raw : raw);
        if (ids.contains(id))
            continue;
        ids << id;
        if (const QString claim = TelusClaimOf(t); !claim.isEmpty())
            claimOfTransfer.insert(id, claim);
    }
    // Validation comes before voiding: a claim is not touched if the server refuses to delete the
    // transfers.
    if (ids.isEmpty() || !ValidateTransactionsDelete(ids.join(QLatin1Char(',')), true, true))
        return;
    // Despite the name, these are the transfers that stay in the list to be deleted. One without a
    // claim enters directly, one with a claim once the claim is voided; a failed void drops that
    // transfer alone.
    QStringList kept;
    for (const QString &id : ids) {
        const QString claim = claimOfTransfer.value(id);
        if (claim.isEmpty() || !VoidClaims({claim}).isEmpty())
            kept << id;
    }
    if (!kept.isEmpty())
        ATally.Sent(VarToInt(CallFunc(Operation, QStringLiteral("DeleteTransfers"), {kept.join(QLatin1Char(','))})) > 0);
}

// 5. Invoices not under a flagged service: a claim is voided before its invoice goes.
void TKalmoraClientActivityByServiceModuleForm::DeleteLooseInvoices(TDeleteTally &ATally)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    if (FInvoiceSelections->Count() <= 0 || !Access(KalmoraActionRights::DeleteInvoices))
        return;
    QStringList numbers, claims;
    for (int i = 0; i < FInvoiceSelections->Count(); ++i) {
        const auto *t = static_cast<const TKalmoraTransaction *>(FInvoiceSelections->Objects(i));
        // Several rows can show the same invoice, so each number is taken once. Rows without a
        // number cannot be named to the server and are skipped.
        if (!t || UnderFlaggedService(t) || t->Number.isEmpty() || numbers.contains(t->Number))
            continue;
        numbers << t->Number;
        if (t->InvoiceStyleID == TelusStyle)
            claims << t->Number;
    }
    // All numbers are validated in one call, so a refusal stops the whole step before any claim is
    // voided.
    if (numbers.isEmpty() || !ValidateInvoiceEdit(numbers.join(QLatin1Char(','))))
        return;
    const QStringList cleared = VoidClaims(claims);
    QStringList go;
    // Ordinary invoices pass straight through, claims only if they were voided. With numbers 101,
    // 102 and 103, of which 102 and 103 are claims and only 102 was voided, 101 and 102 are
    // deleted and 103 remains.
    for (const QString &n : numbers)
        if (!claims.contains(n) || cleared.contains(n))
            go << n;
    // Zero counts as done here, unlike the service and transfer deletes, which report success to
    // the tally for answers above zero.
    if (!go.isEmpty() && VarToInt(CallFunc(Operation, QStringLiteral("DeleteInvoices"), {go.join(QLatin1Char(','))})) >= 0)
        ATally.Changed = true;
}

// The claims left unvoided, the voided claims' prepared invoices, and why nothing went.
void TKalmoraClientActivityByServiceModuleForm::ReportDeleteTally(const TDeleteTally &ATally)
{
    // Shown even when other items were deleted, since the listed claims and what hangs on them
    // have stayed.
    if (!FNotVoided.isEmpty() && KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Deleting Invoice(s)..."),
                                            FNotVoided.size() == 1
                                                ? QStringLiteral("There is one Telus claim that cannot be voided.")
                                                : QStringLiteral("There are multiple Telus claims that cannot be voided."),
                                            FNotVoided.join(QStringLiteral(", ")));
    // Depends on the claims alone, not on the tally: once a prepared claim is voided its invoice
    // needs this step, whatever became of the delete that followed.
    if (!FVoidedPrepared.isEmpty())
        ProcessDeletedInvoices(FVoidedPrepared.join(QLatin1Char(',')), LoginUser() ? LoginUser()->ID() : -1);
    // The explanations for an unchanged account are given one at a time, and the missing line
    // flags come first because the user can act on them. A run that changed anything shows
    // neither.
    if (!ATally.Changed && ATally.ServicesWithoutLines && KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(
            mtWarning, QStringLiteral("Delete"), QStringLiteral("Nothing was deleted."),
            QStringLiteral("No charge line or transfer of the flagged service(s) is flagged. Expand the service(s), "
                           "flag their lines and delete again."));
    else if (!ATally.Changed && ATally.NothingChanged && KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtInformation, QStringLiteral("Delete"),
                                            QStringLiteral("Nothing was changed."), QString());
}

// ---- Print and invoices ------------------------------------------------------------------------

void TKalmoraClientActivityByServiceModuleForm::UpdatePrintAction()
{
    // An overpayment header together with flagged unapplied payments counts as services too. Print
    // repeats this expression to choose its branch, so both must be changed together.
    const bool services = FTransactionSelections->Count() > 0
                          || (!FOverpaymentHeader.isEmpty() && FOverpaymentSelections->Count() > 0);
    const bool invoices = FInvoiceSelections->Count() > 0;
    const bool payments = FPaymentSelections->Count() > 0 || FOverpaymentSelections->Count() > 0;
    QString caption = QStringLiteral("Print Client Activities by Service/Invoice(s)/Payment Simple Receipt(s)");
    bool enabled = false;
    // The first match wins. Flagged services with the right to the screen outrank invoices and
    // payments; without that right the later cases are still tried. Invoices and payments flagged
    // together match neither of them, so the general caption stays and the action is disabled.
    if (services && Access(KalmoraScreens::ClientServices)) {
        caption = QStringLiteral("Print Client Activities by Service");
        enabled = true;
    } else if (invoices && !payments && Access(KalmoraActionRights::ReproduceInvoices)) {
        caption = QStringLiteral("Print Invoice(s)");
        enabled = true;
    } else if (payments && !invoices && Access(KalmoraActionRights::ProduceReceipts)) {
        caption = QStringLiteral("Print Receipt(s)");
        enabled = true;
    }
    actPrint->SetCaption(caption);
    actPrint->SetHint(caption);
    actPrint->SetEnabled(enabled);
}

void TKalmoraClientActivityByServiceModuleForm::Print()
{
    TKalmoraClientActivityByServiceModule *m = ServiceModule();
    if (!m)
        return;
    const bool services = FTransactionSelections->Count() > 0
                          || (!FOverpaymentHeader.isEmpty() && FOverpaymentSelections->Count() > 0);
    if (services && Access(KalmoraScreens::ClientServices)) {
        // The list starts with -1 when there is an overpayment header. Services 7 and 9 give "7,9"
        // without a header and "-1,7,9" with one; a header with no service flagged gives "-1"
        // alone.
        QString ids = FOverpaymentHeader.isEmpty() ? QString() : QStringLiteral("-1");
        if (FTransactionSelections->Count() > 0)
            ids += (ids.isEmpty() ? QString() : QStringLiteral(",")) + CommaText(FTransactionSelections.get());
        // Names and values are matched by position, so an entry added to one list needs its
        // partner at the same place in the other.
        Launch(QStringLiteral("ClientActivitiesByService"),
               {QStringLiteral("IncidentID"), QStringLiteral("Actived"), QStringLiteral("UserID"), QStringLiteral("IDs")},
               {m->FIncidentID, m->FOption, LoginUser() ? LoginUser()->ID() : -1, ids});
        return;
    }
    // Without invoices the flagged payments are printed as a receipt, and with neither nothing
    // happens. This path neither applies changes nor refreshes.
    if (FInvoiceSelections->Count() == 0) {
        if (const QString ids = FlaggedPaymentIDs(); !ids.isEmpty())
            PrintPaymentReceipt(QString(), ids, m->FIncidentID, false);
        return;
    }
    ApplyChanges();
    // The numbers are handed over one to a line. If the flagged invoices yield none, neither
    // printing nor the refresh takes place.
    if (const QStringList lines = AccountInvoiceNumbers(FInvoiceSelections.get(), true); !lines.isEmpty()) {
        PrintInvoices(-1, -1, lines.join(QStringLiteral("\r\n")), true);
        RefreshModule();
    }
}

void TKalmoraClientActivityByServiceModuleForm::ProduceInvoice()
{
    TKalmoraClientActivityByServiceModule *m = ServiceModule();
    ApplyChanges();
    int incident = SelectedIncident();
    // An invoice is made for one incident, so nothing is produced until one is chosen in the box.
    // Changes have been applied by then in any case.
    if (!m || incident <= 0)
        return;
    LoadSelectedServiceDetails();
    // The flagged line IDs go along as a comma-separated list, which is empty when nothing is
    // flagged. The module moves to the incident and refreshes once an invoice was produced.
    if (ProduceIncidentInvoice(incident, FeeIDs().join(QLatin1Char(',')))) {
        m->FIncidentID = incident;
        RefreshModule();
    }
}

// ---- Payments ----------------------------------------------------------------------------------

void TKalmoraClientActivityByServiceModuleForm::Payments()
{
    TKalmoraClientActivityByServiceModule *m = ServiceModule();
    ApplyChanges();
    if (!m)
        return;
    const int clientID = m->FClientID;
    int incident = SelectedIncident();
    if (incident <= 0)
        return;
    LoadSelectedServiceDetails();
    // Sorted and set to ignore duplicates, so an ID that is offered more than once is held once.
    // The list borrows the transactions from the selections or the grid and is gone by the end of
    // the method.
    TStringList rows;
    rows.SetSorted(true);
    rows.SetDuplicates(dupIgnore);
    FlaggedFeeRows(&rows);
    // Collects the distinct services above the flagged lines. Three lines under two services give
    // a size of 2, which is what leads to the multi-service panel; three lines under one service
    // give 1.
    QSet<const TKalmoraTransaction *> services;
    for (int i = 0; i < rows.Count(); ++i)
        if (const auto *t = static_cast<const TKalmoraTransaction *>(rows.Objects(i)); t && t->Parent())
            services.insert(t->Parent());
    const bool multiPanel = GlobalSettings() && GlobalSettings()->AlwaysUseMultiServicePaymentPanel();
    // The panel is used for more than one service, or for any number when the global setting asks
    // for it. So the empty case handled inside can arise only through the setting.
    if (services.size() > 1 || multiPanel) {
        if (services.isEmpty()) {
            // Nothing flagged: every charge line and transfer of the incident is offered.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const TFinally cursor{[] { QApplication::restoreOverrideCursor(); }};
            // Walks upwards because loading a service's details puts child rows beneath it. Going
            // from the bottom, the rows still to be visited keep their numbers; going down, the
            // loop would run into the rows just added.
            for (int row = grdTransactions->RowCount() - 1; row >= 0; --row)
                if (TransTypeOf(row) == ttService && !grdTransactions->HasChildren(row))
                    LoadServiceDetails(row);
            // A second pass, once all services are loaded, so that the freshly added rows are seen
            // as well. ttTransferTo rows are included here.
            for (int row = 0; row < grdTransactions->RowCount(); ++row) {
                TKalmoraTransaction *t = TransactionOf(row);
                if (t && t->ID > 0 && (t->TransType == ttFee || t->TransType == ttTransferFrom || t->TransType == ttTransferTo))
                    rows.AddObject(QString::number(t->ID), t);
            }
        }
        // When even the whole incident offers no line, the method falls through to the single
        // payment below. Otherwise it ends here, also when the user gave up the panel, so that a
        // second dialog does not open.
        if (rows.Count() > 0) {
            if (RecordIncidentPayment(incident, clientID, &rows))
                RefreshModule();
            return;
        }
    }
    if (ProduceIncidentPayment(clientID, false, incident, &rows)) {
        m->FIncidentID = incident;
        RefreshModule();
    }
}

// ---- Unapplied payments ------------------------------------------------------------------------

void TKalmoraClientActivityByServiceModuleForm::ShowApplyOverpayments()
{
    // isVisibleTo asks whether the panel would show if the form did, so the answer is right even
    // while the form itself is hidden. isVisible would be false in that case.
    if (!pnlApplyOverpayments->isVisibleTo(this))
        pnlApplyOverpayments->setVisible(true);
    edtAppliedPayments->clear();
    UpdateStatus(true);
}

void TKalmoraClientActivityByServiceModuleForm::CloseApplyOverpayments()
{
    // Closing drops all flags, including those set before the panel was opened.
    FlagAll(false);
    pnlApplyOverpayments->setVisible(false);
    UpdateStatus(false);
}

// Asks the server how much of the one flagged unapplied payment would go to the flagged lines.
// Without lines, or with none or several payments flagged, it returns zero and makes no call.
Currency TKalmoraClientActivityByServiceModuleForm::GetAppliedAmount()
{
    const QStringList fees = FeeIDs();
    if (fees.isEmpty() || FOverpaymentSelections->Count() != 1)
        return Currency();
    const Currency amount = VarToCurrency(CallFunc(KalmoraClientActivityByServiceActionsLocal::Operation,
                                                   QStringLiteral("GetIncidentAppliedAmount"),
                                                   {SelectedIncident(), fees.join(QLatin1Char(',')),
                                                    FOverpaymentSelections->Strings(0).toInt()}));
    // A negative answer is shown as zero: -12.50 becomes 0.00, while 40.00 is passed on unchanged.
    return amount < Currency() ? Currency() : amount;
}

void TKalmoraClientActivityByServiceModuleForm::ApplyPayment()
{
    ApplyChanges();
    LoadSelectedServiceDetails();
    // Tested again although the action's update handler asks for the same, because the method
    // reads entry 0 directly afterwards.
    if (FOverpaymentSelections->Count() != 1)
        return;
    auto *payment = static_cast<TKalmoraTransaction *>(FOverpaymentSelections->Objects(0));
    TStringList rows;
    FlaggedFeeRows(&rows);
    // Lines without a positive ID have been left out by FlaggedFeeRows, so the list can be empty
    // despite flagged rows; then nothing is applied. The refresh follows a successful apply.
    if (payment && rows.Count() > 0 && ApplyOverpaymentToService(payment, &rows))
        ClearAndRefresh();
}

void TKalmoraClientActivityByServiceModuleForm::AutoApplyOldest()
{
    TKalmoraClientActivityByServiceModule *m = ServiceModule();
    ApplyChanges();
    if (!m || FOverpaymentSelections->Count() != 1)
        return;
    // The answer has three outcomes: below zero the failure message is shown, above zero the
    // account is reloaded and the notes are opened, and zero passes without any sign.
    const int answer = VarToInt(CallFunc(KalmoraClientActivityByServiceActionsLocal::Operation,
                                         QStringLiteral("ApplyIncidentOverpayment"),
                                         {m->FIncidentID, QString(), FOverpaymentSelections->Strings(0).toInt()}));
    if (answer < 0) {
        ShowApplyOverpaymentFailed();
    } else if (answer > 0) {
        // The selections hold pointers to transactions, so they are emptied before the rows are
        // loaded again.
        ResetSelections(rsClear);
        RefreshTransactions();
        ShowNotes(m->FClientID, QStringLiteral("PT"), m->FIncidentID);
    }
}

void TKalmoraClientActivityByServiceModuleForm::AutoApplyDaily()
{
    TKalmoraClientActivityByServiceModule *m = ServiceModule();
    if (!m)
        return;
    // Works without any flagged payment: the server gets the incident and client and picks the
    // payments itself. Unlike AutoApplyOldest, a negative answer shows no message.
    if (VarToInt(CallFunc(KalmoraClientActivityByServiceActionsLocal::Operation, QStringLiteral("ApplyDailyOverpayment"),
                          {m->FIncidentID, m->FClientID}))
        > 0) {
        ResetSelections(rsClear);
        RefreshTransactions();
        ShowNotes(m->FClientID, QStringLiteral("PT"), m->FIncidentID);
    }
}

// ---- Transfer balance --------------------------------------------------------------------------

void TKalmoraClientActivityByServiceModuleForm::LoadTransferParties()
{
    // The old list is deleted on each call, so a pointer received earlier from ModuleActions is no
    // longer usable and has to be fetched again. The new list exists before the incident is
    // checked, which leaves it empty rather than null when no incident is chosen.
    delete actTransferBalance;
    actTransferBalance = new TCustomActionList(this);
    const int incident = SelectedIncident();
    if (incident <= 0)
        return;
    // The server sends one party per line. Splitting on runs of line-break characters and skipping
    // empty parts accepts either line ending and a trailing break.
    const QStringList lines = VarToStr(CallFunc(KalmoraClientActivityByServiceActionsLocal::Lookup,
                                                QStringLiteral("IncidentTransferParty"), {incident}))
                                  .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    int index = 0;
    for (const QString &line : lines) {
        QString name, value;
        // ParseOption returns the party's number and fills in the name that becomes the caption.
        // The number is kept in the action's data as well as in the handler.
        const int party = ParseOption(line, name, value);
        TCustomAction *a = actTransferBalance->Add(QStringLiteral("actTransfer%1").arg(++index), name);
        a->SetCaption(name);
        a->SetHint(name);
        a->setData(party);
        // Checked at each update, since the flags and the chosen incident can change after the
        // list was built.
        a->OnUpdate = [this](TCustomAction *A) {
            A->SetEnabled(SelectedIncident() > 0 && (FFeeSelections->Count() > 0 || FTransferSelections->Count() > 0)
                          && Access(KalmoraActionRights::TransferBalance));
        };
        a->OnExecute = [this, party](TCustomAction *) { TransferBalance(party); };
    }
}

TCustomActionList *TKalmoraClientActivityByServiceModuleForm::ModuleActions(int ModuleID, TCustomAction *AAction)
{
    // For the transfer function the parties are read from the server each time, so the submenu
    // matches the incident chosen at that moment. Other functions go to the base class.
    if (ModuleID == KalmoraActionRights::TransferBalance) {
        LoadTransferParties();
        return actTransferBalance;
    }
    return TKalmoraCustomActivitiesModuleForm::ModuleActions(ModuleID, AAction);
}

void TKalmoraClientActivityByServiceModuleForm::TransferBalance(int APartyID)
{
    LoadSelectedServiceDetails();
    if (FeeIDs().isEmpty())
        return;
    // The dialog starts from the current date and time and may change both values. Cancelling it
    // leaves the account untouched.
    QDateTime date = QDateTime::currentDateTime();
    QString comment;
    if (!AskTransferComment(date, comment))
        return;
    TransferBalanceTo(APartyID, date, comment);
}

void TKalmoraClientActivityByServiceModuleForm::TransferBalanceTo(int APartyID, const QDateTime &ADate,
                                                                 const QString &AComment)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    // Details and flags are checked here again although TransferBalance(int) has done so, which
    // lets this method be called on its own with a date and comment already known.
    LoadSelectedServiceDetails();
    QStringList ids = FeeIDs();
    if (ids.isEmpty())
        return;
    // Sorted as numbers, because a text sort would put "10" before "9".
    std::sort(ids.begin(), ids.end(), [](const QString &A, const QString &B) { return A.toInt() < B.toInt(); });
    const QString answer = VarToStr(CallFunc(Operation, QStringLiteral("TransferBalance"),
                                             {ids.join(QLatin1Char(',')), APartyID, ADate, AComment, QStringLiteral("Y")}));
    const int incident = SelectedIncident();
    const QString setting = GlobalSettings() ? GlobalSettings()->ApplyOverpaymentAfterEntry() : QString();
    // The offer to use up overpayments is made for party -1, and then only with an incident, the
    // right, a non-empty answer and a setting other than "N". Without global settings the setting
    // is an empty string, which is not "N", so the question can still come up.
    if (incident > 0 && Access(KalmoraActionRights::ApplyOverpayments) && setting != QLatin1String("N") && !answer.isEmpty() && APartyID == -1) {
        const Currency amount = VarToCurrency(
            CallFunc(Operation, QStringLiteral("GetIncidentClientOverpayment"), {incident, answer}));
        if (amount > Currency() && KalmoraCustomResources) {
            // "Z" is worded as newest and every other setting as oldest. The setting itself is
            // sent on with the call, so wording and server have to agree on its values.
            const QString which = setting == QLatin1String("Z") ? QStringLiteral("newest") : QStringLiteral("oldest");
            const QString question =
                QStringLiteral("This patient has %1 in overpayments. Would you like %2 automatically applied to the "
                               "service(s)?")
                    .arg(LocaleFormat::FormatMoney(amount, 2), which);
            // Declining skips just the overpayment; the transfer has already been made, and the
            // refresh at the end follows either way.
            if (KalmoraCustomResources->ShowConfirmation(question))
                CallFunc(Operation, QStringLiteral("ApplyEntryOverpayment"), {incident, answer, setting});
        }
    }
    ClearAndRefresh();
}

// ---- Resubmission, notes, comments, details ------------------------------------------------------

void TKalmoraClientActivityByServiceModuleForm::Resubmit()
{
    const int row = grdTransactions->CurrentRow();
    const TKalmoraTransaction *t = TransactionOf(row);
    // The row type and style are tested again here, since the current row is read at the moment of
    // execution rather than when the menu was built.
    if (!t || (t->TransType != ttFee && t->TransType != ttTransferFrom))
        return;
    const int style = grdTransactions->GetRows(row)->Tag;
    if (!ResubmittableStyle(style))
        return;
    // One or more means the line was tagged, and only then are the flags cleared and the account
    // reloaded.
    if (ResubmitService(QStringLiteral("Resubmit without changes"), t->ID, style) >= 1)
        ClearAndRefresh();
}

void TKalmoraClientActivityByServiceModuleForm::SetSubmissionNote()
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    const int row = grdTransactions->CurrentRow();
    const TKalmoraTransaction *t = TransactionOf(row);
    if (!t || (t->TransType != ttFee && t->TransType != ttTransferFrom))
        return;
    const int style = grdTransactions->GetRows(row)->Tag;
    QString code = style == 12 ? QStringLiteral("0") : QString();
    std::unique_ptr<TDataSet> ds(
        OpenQuery(Operation, QStringLiteral("TRANSACTION_DETAIL"), {QStringLiteral("TransactionFeeID")}, {t->ID}));
    // Without a stored detail record there is nothing to edit, so the dialog does not open.
    if (!ds || ds->IsEmpty())
        return;
    code = ds->FieldByName(QStringLiteral("SUBMISSION_CODE"))->AsString();
    QString reference = ds->FieldByName(QStringLiteral("REFERENCE_NO"))->AsString();
    QString note = ds->FieldByName(QStringLiteral("NOTES"))->AsString();
    // The values are copied into strings first, so the data set can be released before the dialog
    // waits for the user.
    ds.reset();
    // The dialog edits the three strings in place. They are sent to the server when it is
    // confirmed; on cancel the edited copies are simply dropped.
    if (AskSubmissionNote(QString(), style, code, reference, note))
        CallFunc(Operation, QStringLiteral("SetSubmissionNote"), {code, reference, note, t->ID});
}

void TKalmoraClientActivityByServiceModuleForm::Comments()
{
    TKalmoraTransaction *t = TransactionOf(grdTransactions->CurrentRow());
    if (!t || !CommentAccountTransaction(*this, *t))
        return;
    // Refills and repaints this one row instead of refreshing the module, so the flags and the
    // position in the grid stay.
    FillRow(grdTransactions->CurrentRow());
    grdTransactions->update();
}

void TKalmoraClientActivityByServiceModuleForm::TransactionDetails()
{
    const int row = grdTransactions->CurrentRow();
    const TKalmoraTransaction *t = TransactionOf(row);
    if (!t)
        return;
    const QString lines = VarToStr(CallFunc(KalmoraClientActivityByServiceActionsLocal::Lookup,
                                            QStringLiteral("TransactionDetail"), {t->ID}))
                              .trimmed();
    // A line without details shows no balloon; the text was trimmed, so blank lines alone count as
    // empty.
    if (lines.isEmpty())
        return;
    BalloonHint->MaxWidth = 280;
    // The balloon is anchored to the cell in column 4 of the current row.
    const QRect rect = grdTransactions->GetCellRect(4, row);
    BalloonHint->ActivateHint(grdTransactions, &rect, lines, QStringLiteral("Transaction"), 30000);
}

void TKalmoraClientActivityByServiceModuleForm::IncidentMeasure()
{
    const int incident = SelectedIncident();
    if (incident > 0) {
        TKalmoraIncidentMeasureDialogForm dialog(this);
        dialog.Execute(incident);
    } else {
        TKalmoraWarningHint hint;
        hint.Show(cbxIncidents, QStringLiteral("Incident is missing."));
    }
}

// ---- The context menu ----------------------------------------------------------------------

void TKalmoraClientActivityByServiceModuleForm::BuildContextMenu()
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    // The menu is rebuilt from scratch each time, because its entries depend on the current row's
    // type and style.
    popTransactions->clear();
    const int row = grdTransactions->CurrentRow();
    const TKalmoraTransaction *t = TransactionOf(row);
    if (t && (t->TransType == ttFee || t->TransType == ttTransferFrom)) {
        // The style decides here which entries appear; whether those are enabled is settled by
        // their update handlers, which also look at the rights.
        const int style = grdTransactions->GetRows(row)->Tag;
        if (ResubmittableStyle(style))
            popTransactions->addAction(actResubmit);
        popTransactions->addAction(actHistory);
        if (SubmissionNoteStyle(style))
            popTransactions->addAction(actSetSubmissionNote);
        if (style == AttachmentStyle)
            popTransactions->addAction(actAttachments);
        popTransactions->addSeparator();
        actContext->UpdateActions();
    }
    // The public actions are updated before the menu is built from them, so that captions such as
    // that of actPrint match the present flags.
    actPublics->UpdateActions();
    BuildActionMenu(popTransactions, actPublics);
    // The style can be changed on an invoice whose party is not the client and whose billed amount
    // is not negative, given the right. Other rows get no submenu.
    if (t && t->TransType == ttInvoice && t->PartyID != t->ClientID && t->Billed >= Currency() && Access(KalmoraActionRights::ChangeInvoiceStyle)) {
        TStringList styles;
        GetInvoiceStyleList(&styles);
        QList<QPair<QString, int>> items;
        for (int i = 0; i < styles.Count(); ++i) {
            QString name, value;
            const int style = ParseOption(styles.Strings(i), name, value);
            // Leaves out entries with a negative number and the style the invoice already has. For
            // an invoice of style 21, a list of -1, 17 and 21 offers 17 alone.
            if (style >= 0 && style != t->InvoiceStyleID)
                items << qMakePair(name, style);
        }
        // The separator and submenu are added only when there is something to choose, so no empty
        // submenu appears.
        if (!items.isEmpty()) {
            popTransactions->addSeparator();
            QMenu *sub = popTransactions->addMenu(QStringLiteral("Change Invoice Style"));
            for (const auto &[name, style] : items) {
                QAction *a = sub->addAction(name);
                a->setData(style);
                // The style is copied under its own name because a structured binding cannot be
                // captured directly by a lambda before C++20.
                connect(a, &QAction::triggered, this, [this, style = style] { ChangeInvoiceStyleClick(style); });
            }
        }
    }
}

void TKalmoraClientActivityByServiceModuleForm::ChangeInvoiceStyleClick(int AStyle)
{
    // The row is read again on the click and must still be an invoice, since its number is what
    // the call changes.
    TKalmoraTransaction *t = TransactionOf(grdTransactions->CurrentRow());
    if (!t || t->TransType != ttInvoice)
        return;
    CallFunc(KalmoraClientActivityByServiceActionsLocal::Operation, QStringLiteral("ChangeInvoiceStyle"),
             {t->Number.toInt(), AStyle});
    t->InvoiceStyleID = AStyle;
    RefreshModule();
}

// ---- The published functions ---------------------------------------------------------------

QVariant TKalmoraClientActivityByServiceModuleForm::RunOrAsk(TCustomAction *AAction, const QVariantList &Args)
{
    // Common entry for the published functions that have an action. A question updates the action
    // first, so the enabled state returned belongs to the present flags and not to the last time
    // the menu was shown. A command runs the action and returns true.
    if (KalmoraClientActivityByServiceActionsLocal::Query(Args)) {
        AAction->Update();
        return AAction->Enabled();
    }
    AAction->Execute();
    return true;
}

// Joins both payment lists, unapplied ones first. With 31 unapplied and 20 and 22 applied the
// result is "31,20,22". An empty list is skipped, so no stray comma appears, and with nothing
// flagged the string is empty.
QString TKalmoraClientActivityByServiceModuleForm::FlaggedPaymentIDs() const
{
    QStringList ids;
    for (const TStringList *list : {FOverpaymentSelections.get(), FPaymentSelections.get()})
        if (list->Count() > 0)
            ids << CommaText(list);
    return ids.join(QLatin1Char(','));
}

QVariant TKalmoraClientActivityByServiceModuleForm::NewTreatment(const QVariantList &Args)
{
    return RunOrAsk(actNewTreatment, Args);
}

QVariant TKalmoraClientActivityByServiceModuleForm::ProduceInvoices(const QVariantList &Args)
{
    return RunOrAsk(actProduceInvoice, Args);
}

QVariant TKalmoraClientActivityByServiceModuleForm::ProducePayments(const QVariantList &Args)
{
    return RunOrAsk(actPayment, Args);
}

QVariant TKalmoraClientActivityByServiceModuleForm::ApplyOverpayments(const QVariantList &Args)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    if (Query(Args))
        return FHasOverpayments && Access(KalmoraActionRights::ApplyOverpayments);
    ShowApplyOverpayments();
    return true;
}

QVariant TKalmoraClientActivityByServiceModuleForm::ReversePayments(const QVariantList &Args)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    if (Query(Args))
        return (FPaymentSelections->Count() > 0 || FOverpaymentSelections->Count() > 0) && Access(KalmoraActionRights::ReversePayments);
    // Applied and unapplied payments are reversed in one go, gathered into a single list with the
    // unapplied ones first. With none flagged the dialog is not opened, though the function still
    // returns true.
    TStringList payments;
    for (const TStringList *list : {FOverpaymentSelections.get(), FPaymentSelections.get()})
        for (int i = 0; i < list->Count(); ++i)
            payments.Add(list->Strings(i));
    if (payments.Count() > 0)
        ReversePaymentList(&payments);
    return true;
}

QVariant TKalmoraClientActivityByServiceModuleForm::ReproduceInvoices(const QVariantList &Args)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    if (Query(Args))
        return FInvoiceSelections->Count() > 0 && Access(KalmoraActionRights::ReproduceInvoices);
    ApplyChanges();
    // Prints the flagged invoices as Print does in its last branch, but without the test for an
    // empty list; the query above is where callers learn that none is flagged.
    PrintInvoices(-1, -1, AccountInvoiceNumbers(FInvoiceSelections.get(), true).join(QStringLiteral("\r\n")), true);
    RefreshModule();
    return true;
}

QVariant TKalmoraClientActivityByServiceModuleForm::ProduceReceipts(const QVariantList &Args)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    const bool invoices = FInvoiceSelections->Count() > 0;
    const bool payments = FPaymentSelections->Count() > 0 || FOverpaymentSelections->Count() > 0;
    // Available when exactly one of the two kinds is flagged. If the function is run with both,
    // the branch below goes by the invoices.
    if (Query(Args))
        return ((!invoices && payments) || (invoices && !payments)) && Access(KalmoraActionRights::ProduceReceipts);
    ApplyChanges();
    if (!invoices) {
        PrintPaymentReceipt(QString(), FlaggedPaymentIDs(), ServiceModule() ? ServiceModule()->FIncidentID : -1, false);
    } else {
        PrintGenericReceipt(AccountInvoiceNumbers(FInvoiceSelections.get(), false).join(QStringLiteral("\r\n")));
    }
    return true;
}

QVariant TKalmoraClientActivityByServiceModuleForm::ProducePaymentReceipts(const QVariantList &Args)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    if (Query(Args))
        return (FPaymentSelections->Count() > 0 || FOverpaymentSelections->Count() > 0) && Access(KalmoraActionRights::ProduceReceipts);
    ApplyChanges();
    // Differs from the payment branch of ProduceReceipts in the last argument alone.
    PrintPaymentReceipt(QString(), FlaggedPaymentIDs(), ServiceModule() ? ServiceModule()->FIncidentID : -1, true);
    return true;
}

QVariant TKalmoraClientActivityByServiceModuleForm::TransferBalance(const QVariantList &Args)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    // Answers whether a transfer is possible. The transfer itself starts from one of the party
    // actions that ModuleActions returns, since it needs a party to go to.
    if (Query(Args))
        return (FFeeSelections->Count() > 0 || FTransferSelections->Count() > 0) && Access(KalmoraActionRights::TransferBalance);
    return true;
}

QVariant TKalmoraClientActivityByServiceModuleForm::TransferPayment(const QVariantList &Args)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    // Set only when exactly one unapplied payment is flagged, so the query below is false for none
    // or several. The contact type must be "PT" as well.
    const auto *payment = FOverpaymentSelections->Count() == 1
                              ? static_cast<const TKalmoraTransaction *>(FOverpaymentSelections->Objects(0))
                              : nullptr;
    if (Query(Args))
        return payment && payment->ContactType == QLatin1String("PT") && Access(KalmoraActionRights::TransferUnappliedPayments);
    if (FOverpaymentSelections->Count() == 0)
        return false;
    const int paymentID = FOverpaymentSelections->Strings(0).toInt();
    // The dialog starts from the module's incident and receives it and the amount as variables to
    // fill in, so the call below sends what the user chose.
    int incident = ServiceModule() ? ServiceModule()->FIncidentID : -1;
    Currency amount;
    TKalmoraTransferPaymentDialogForm dialog(this);
    if (!dialog.Execute(paymentID, incident, amount))
        return false;
    // The amount travels as text. The refresh needs a positive answer, whereas the function
    // returns true as soon as the dialog was confirmed.
    if (VarToInt(CallFunc(Operation, QStringLiteral("TransferPayment"),
                          {paymentID, incident, amount.ToString(), LoginUser() ? LoginUser()->LoginLocationID() : -1}))
        > 0)
        RefreshModule();
    return true;
}

QVariant TKalmoraClientActivityByServiceModuleForm::TagForResubmission(const QVariantList &Args)
{
    return RunOrAsk(actResubmit, Args);
}

QVariant TKalmoraClientActivityByServiceModuleForm::ShowWordDocument(const QVariantList &Args)
{
    using namespace KalmoraClientActivityByServiceActionsLocal;
    if (Query(Args))
        return cbxIncidents->Items()->Count() > 0 && Access(KalmoraScreens::WordIntegration);
    // Arguments 1 and 2 are read with value(), which gives an invalid variant for a missing
    // position instead of reading past the end. Without a module nothing is opened.
    if (TKalmoraClientActivityByServiceModule *m = ServiceModule())
        OpenWordDocument(VarToStr(Args.value(1)), VarToStr(Args.value(2)), m->FClientID, m->FIncidentID);
    return true;
}
