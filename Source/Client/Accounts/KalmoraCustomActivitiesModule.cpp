// The account operations shared by the account views. Every operation that
// opens a dialog keeps the view idle meanwhile and wakes it on every way out,
// exceptions included; posts already made stay on the server.
#include "Accounts/KalmoraCustomActivitiesModule.h"

#include "Accounts/KalmoraApplyMultiplePaymentDialog.h"
#include "Accounts/KalmoraApplyOverpaymentDialog.h"
#include "Accounts/KalmoraChangePaymentDialog.h"
#include "Accounts/KalmoraInvalidateDialog.h"
#include "Accounts/KalmoraPaymentDialog.h"
#include "Accounts/KalmoraSubmissionNoteDialog.h"
#include "Accounts/KalmoraTransferCommentDialog.h"
#include "Currency.h"
#include "DB.h"
#include "DateUtils.h"
#include "Exceptions.h"
#include "FieldValue.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "LocaleFormat.h"
#include "Modules/OrbelCustomModule.h"
#include "OrderedJson.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDate>
#include <QRegularExpression>

namespace KalmoraCustomActivitiesModuleLocal {

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// The cast is unchecked, so the list must hold TKalmoraTransaction rows as its objects. A slot
// without an object gives null, which the callers test before they use the row.
TKalmoraTransaction *Row(TStrings *AList, int AIndex)
{
    return static_cast<TKalmoraTransaction *>(AList->Objects(AIndex));
}

// A row's typed amount, read with the workstation's number format.
Currency AppliedAmount(const TKalmoraTransaction &ARow)
{
    // Text the parser refuses throws EConvertError instead of counting as 0. Both callers skip
    // rows with empty text first, so an empty Applied means "no part in this" and never reaches
    // the parser.
    Currency value;
    if (!LocaleFormat::TextToMoney(ARow.Applied, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid amount").arg(ARow.Applied));
    return value;
}

// The two kinds are tested differently: the regular payment looks only at whether text is present,
// the write-off at the value. A row with Applied "0.00" therefore takes part in the regular
// payment, while a WriteOff of 0.00 does not take part.
bool TakesPart(const TKalmoraTransaction &ARow, bool AWriteOff)
{
    return AWriteOff ? ARow.WriteOff != Currency() : !ARow.Applied.isEmpty();
}

bool AnyTakesPart(TStrings *AList, bool AWriteOff)
{
    // A null list ends the loop before its first step and counts as a list in which no row takes
    // part. Slots without a row are passed over.
    for (int i = 0; AList && i < AList->Count(); ++i)
        if (Row(AList, i) && TakesPart(*Row(AList, i), AWriteOff))
            return true;
    return false;
}

// Without KalmoraCustomResources the message is dropped silently, so callers must not rely on the
// user having seen it; the return value or exception has to carry the outcome.
void Message(TMsgDlgType AType, const QString &ATitle, const QString &AInstruction, const QString &AContent)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(AType, ATitle, AInstruction, AContent);
}

// A payment the server did not record. When the card was already charged,
// the payment dialog's report names the approved amount and receipt number
// (and logs them) so that staff can record the payment by hand or void it.
void PaymentNotRecorded(const TKalmoraPayment &APayment)
{
    // A non-empty XCResult is the sign that the card was charged. That case must not fall through
    // to the plain message below, which tells the user nothing about the approval.
    if (!APayment.XCResult.isEmpty()) {
        TKalmoraPaymentDialogForm::ReportUnpostedCardPayment(APayment,
                                                             QStringLiteral("The server did not record the payment."));
        return;
    }
    Message(mtError, QStringLiteral("Payment"), QStringLiteral("Failed to record the payment."),
            QStringLiteral("The server did not record the payment. Please check the account before trying again."));
}

} // namespace KalmoraCustomActivitiesModuleLocal

// The defaults come in two shapes. The first four build a dialog on the stack, run it and hand
// back its answer, with the results in the reference arguments. The last four only create the
// dialog and pass its ownership to the operation, which calls Execute itself.
TKalmoraActivitiesDialogs::TKalmoraActivitiesDialogs()
{
    ApplyByIncident = [](QObject *AOwner, TStrings *TransactionFees, int IncidentID, int ClientID, int &PartyID,
                         TKalmoraPayment &ARegularPayment, TKalmoraPayment &AWriteOffPayment, QDateTime &TransferDate,
                         QString &TransferDescription) {
        // The dialog lives on the stack and is gone when the function returns, before the
        // operation posts anything. Whatever the operation needs later must come back through the
        // reference parameters or the rows in TransactionFees.
        TKalmoraApplyMultiplePaymentDialogForm dialog(AOwner);
        return dialog.ByIncident(TransactionFees, IncidentID, ClientID, PartyID, ARegularPayment, AWriteOffPayment,
                                 TransferDate, TransferDescription);
    };
    ApplyByPayor = [](QObject *AOwner, TStrings *TransactionFees, int PayorID, TKalmoraPayment &ARegularPayment,
                      TKalmoraPayment &AWriteOffPayment) {
        TKalmoraApplyMultiplePaymentDialogForm dialog(AOwner);
        return dialog.ByPayor(TransactionFees, PayorID, ARegularPayment, AWriteOffPayment);
    };
    Refund = [](QObject *AOwner, const QString &Payments, TKalmoraPayment &APayment) {
        TKalmoraPaymentDialogForm dialog(AOwner);
        return dialog.Refund(Payments, APayment);
    };
    ApplyOverpayment = [](QObject *AOwner, TKalmoraTransaction *APayment, TStrings *ATransactionFees) {
        TKalmoraApplyOverpaymentDialogForm dialog(AOwner);
        return dialog.Execute(APayment, ATransactionFees);
    };
    ChangePayment = [](QObject *AOwner) { return std::make_unique<TKalmoraChangePaymentDialogForm>(AOwner); };
    SubmissionNote = [] { return std::make_unique<TKalmoraSubmissionNoteDialogForm>(); };
    TransferComment = [](QObject *AOwner) { return std::make_unique<TKalmoraTransferCommentDialogForm>(AOwner); };
    Invalidate = [] { return std::make_unique<TKalmoraInvalidateDialogForm>(); };
}

TKalmoraActivitiesDialogs &KalmoraActivitiesDialogs()
{
    // Created on the first call and shared from then on. The reference is writable, and the
    // operations read the set anew on each call, so a replaced entry takes effect from the next
    // operation.
    static TKalmoraActivitiesDialogs dialogs;
    return dialogs;
}

TKalmoraCustomActivitiesModuleForm::TKalmoraCustomActivitiesModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEmbeddedModuleForm(AOwner, AParent)
{
}

TKalmoraCustomActivitiesModuleForm::~TKalmoraCustomActivitiesModuleForm() = default;

bool TKalmoraCustomActivitiesModuleForm::Access(int ARight) const
{
    return Granted(ARight, KALMORA_PERMISSION_ACCESS, -1);
}

void TKalmoraCustomActivitiesModuleForm::PauseView()
{
    // Only the step from 0 to 1 deactivates the view. When ValidateQueued pauses and
    // ShowInvalidateDialog pauses again, the count goes 0, 1, 2 and the view is told once. Each
    // call needs exactly one ResumeView, which the callers ensure with a TFinally set up right
    // after it.
    if (FPaused++ == 0)
        DoViewDeactivate();
}

void TKalmoraCustomActivitiesModuleForm::ResumeView()
{
    // Only the last resume wakes the view: from a count of 2 the first call leaves 1 and does
    // nothing, the second reaches 0 and activates. One resume too many would make the count
    // negative and upset the pairing from then on.
    if (--FPaused == 0)
        DoViewActivate();
}

// ---- recording payments ---------------------------------------------------------------

QString TKalmoraCustomActivitiesModuleForm::PaymentRecord(int ClientID, int IncidentID, int PartyID, int LocationID,
                                                          const TKalmoraPayment &APayment, bool AWriteOff,
                                                          TStrings *TransactionFees)
{
    using namespace KalmoraCustomActivitiesModuleLocal;
    // Builds the text only; it neither changes the rows nor contacts the server. A null list or
    // one where no row takes part gives an empty "payments" array, which is how an amount not
    // applied to any service is sent.
    TOrderedJsonArray payments;
    for (int i = 0; TransactionFees && i < TransactionFees->Count(); ++i) {
        const TKalmoraTransaction *row = Row(TransactionFees, i);
        if (!row || !TakesPart(*row, AWriteOff))
            continue;
        TOrderedJsonObject line;
        // AppliedAmount can throw here on text that is not an amount. The whole record is then
        // abandoned, which is harmless because PostPayment builds it before it clears a row or
        // calls the server.
        line.Add(QStringLiteral("transactionfee_id"), row->ID)
            .Add(QStringLiteral("applied"), AWriteOff ? row->WriteOff : AppliedAmount(*row));
        payments.Add(line);
    }
    // A write-off carries no card or receipt.
    const auto regular = [AWriteOff](const QString &AValue) { return AWriteOff ? QString() : AValue; };
    TOrderedJsonObject record;
    // The date is sent as a whole day number, not as text, so the workstation's date format plays
    // no part. A ReceiptID of 0 or less becomes empty text, and a write-off sends the card and
    // receipt members empty instead of leaving them out, so both kinds have the same members.
    record.Add(QStringLiteral("clientid"), ClientID)
        .Add(QStringLiteral("incidentid"), IncidentID)
        .Add(QStringLiteral("partyid"), PartyID)
        .Add(QStringLiteral("locationid"), LocationID)
        .Add(QStringLiteral("date"), qint64(DateToDayNumber(APayment.Date)))
        .Add(QStringLiteral("type"), APayment.TypeID)
        .Add(QStringLiteral("amount"), APayment.Amount)
        .Add(QStringLiteral("description"), APayment.Description)
        .Add(QStringLiteral("account"), regular(APayment.Account))
        .Add(QStringLiteral("account_name"), regular(APayment.AccountName))
        .Add(QStringLiteral("expiration"), regular(APayment.Expiration))
        .Add(QStringLiteral("receiptid"), regular(APayment.ReceiptID > 0 ? QString::number(APayment.ReceiptID) : QString()))
        .Add(QStringLiteral("xc_account"), regular(APayment.XCAccountID))
        .Add(QStringLiteral("xc_result"), regular(APayment.XCResult))
        .Add(QStringLiteral("payments"), payments);
    return record.ToJson();
}

// Works in a fixed order: build the record, clear the rows, then send. The result is the server's
// answer, which PostRegularPayment takes as the payment header's ID, with 0 or less meaning that
// nothing was recorded.
int TKalmoraCustomActivitiesModuleForm::PostPayment(int ClientID, int IncidentID, int PartyID,
                                                    TKalmoraPayment &APayment, bool AWriteOff,
                                                    TStrings *TransactionFees)
{
    using namespace KalmoraCustomActivitiesModuleLocal;
    const int location = LoginUser() ? LoginUser()->LoginLocationID() : -1;
    // Must come before the loop below, since it reads the very fields that loop clears. If an
    // amount cannot be read it throws here, with every row still as the user typed it and nothing
    // sent.
    const QString record = PaymentRecord(ClientID, IncidentID, PartyID, location, APayment, AWriteOff, TransactionFees);
    // What was written is never posted again, even when the post fails.
    for (int i = 0; TransactionFees && i < TransactionFees->Count(); ++i) {
        // Clears only the field of the kind being posted. The regular payment empties Applied and
        // leaves WriteOff in place, because the write-off is posted afterwards from the same rows.
        if (TKalmoraTransaction *row = Row(TransactionFees, i)) {
            if (AWriteOff)
                row->WriteOff = Currency();
            else
                row->Applied.clear();
        }
    }
    return VarToInt(CallFunc(Operation, QStringLiteral("ApplyPayments"), {record}));
}

int TKalmoraCustomActivitiesModuleForm::PostIncidentPayment(int ClientID, int IncidentID, int PartyID,
                                                            TKalmoraPayment &APayment, TStrings *TransactionFees)
{
    // Unlike PostRegularPayment, this reports nothing when the server does not record the payment;
    // the caller has to look at the result.
    return PostPayment(ClientID, IncidentID, PartyID, APayment, false, TransactionFees);
}

int TKalmoraCustomActivitiesModuleForm::PostWriteOffPayment(int ClientID, int IncidentID, int PartyID,
                                                            TKalmoraPayment &APayment, TStrings *TransactionFees)
{
    return PostPayment(ClientID, IncidentID, PartyID, APayment, true, TransactionFees);
}

int TKalmoraCustomActivitiesModuleForm::PostRegularPayment(int ClientID, int IncidentID, int PartyID,
                                                           TKalmoraPayment &APayment, TStrings *TransactionFees)
{
    using namespace KalmoraCustomActivitiesModuleLocal;
    int header = 0;
    try {
        // Besides server errors, this can throw for an amount that cannot be read. By then the
        // card may already be charged, so the handler catches everything.
        header = PostIncidentPayment(ClientID, IncidentID, PartyID, APayment, TransactionFees);
    } catch (...) {
        // Here only a charged card gets a report, because its approval would otherwise be lost.
        // The exception goes on in either case, so the caller's later steps (write-off, balance
        // transfers, receipts) do not run.
        if (!APayment.XCResult.isEmpty())
            PaymentNotRecorded(APayment);
        throw;
    }
    // An answer of 0 or less is reported but does not throw. The caller carries on with write-off
    // and transfers, and PrintReceipt later skips the header because it is not positive.
    if (header <= 0)
        PaymentNotRecorded(APayment);
    return header;
}

QString TKalmoraCustomActivitiesModuleForm::TransferBalances(TStrings *TransactionFees, const QDateTime &TransferDate,
                                                             const QString &Comment, bool &AChanged)
{
    using namespace KalmoraCustomActivitiesModuleLocal;
    // Collects only the answers for transfers to the client, marked by party -1. With three rows
    // whose TransferPartyID is 0, -1 and 7, the server is called twice, and only the answer for
    // the second row lands in this list.
    QStringList toClient;
    for (int i = 0; TransactionFees && i < TransactionFees->Count(); ++i) {
        TKalmoraTransaction *row = Row(TransactionFees, i);
        if (!row || row->TransferPartyID == 0)
            continue;
        const QString answer = VarToStr(CallFunc(Operation, QStringLiteral("TransferBalance"),
                                                 {row->ID, row->TransferPartyID, TransferDate, Comment, BoolToYN(true)}));
        if (row->TransferPartyID == -1 && !answer.isEmpty())
            toClient << answer;
        // Cleared only after the call has returned, so a transfer that throws keeps its request
        // while those already done are not sent again on a later run.
        row->TransferPartyID = 0;
        // Set to true but never to false: the callers pass in their own result, and a payment
        // posted earlier must still count when no balance is transferred.
        AChanged = true;
    }
    return toClient.join(QLatin1Char(','));
}

void TKalmoraCustomActivitiesModuleForm::ApplyOverpaymentAfterPayment(int IncidentID, const QString &ClientTransfers)
{
    using namespace KalmoraCustomActivitiesModuleLocal;
    // Without user settings the status counts as off, and without global settings the order is
    // "N". Either one is enough to prevent the automatic application below.
    const bool status = UserSettings() && UserSettings()->ApplyOverpaymentStatus();
    // Sent on every entry, also when the status is off or nothing was transferred, so the call
    // must stay outside the condition below.
    CallFunc(Operation, QStringLiteral("UpdateLastApplyOverpayment"), {BoolToYN(status)});
    const QString order = GlobalSettings() ? GlobalSettings()->ApplyOverpaymentAfterEntry() : QStringLiteral("N");
    // Three things must hold: the status is on, the order is something other than "N", and at
    // least one transfer to the client gave an answer. With an empty ClientTransfers there is
    // nothing to apply.
    if (status && order != QLatin1String("N") && !ClientTransfers.isEmpty())
        CallFunc(Operation, QStringLiteral("ApplyEntryOverpayment"), {IncidentID, ClientTransfers, order});
}

void TKalmoraCustomActivitiesModuleForm::PrintReceipt(int PaymentHeaderID, const TKalmoraPayment &APayment)
{
    // The header is -1 when only a write-off was posted, and 0 or less when the server did not
    // record the payment. Neither has a receipt to print.
    if (PaymentHeaderID <= 0)
        return;
    // The detailed receipt wins when both kinds are asked for, so at most one is printed. The two
    // calls are different overloads: the detailed one takes the header ID as text, the simple one
    // as a number.
    if (APayment.ProduceReceiptDetails)
        PrintPaymentReceipt(QString::number(PaymentHeaderID), QString(), -1, true);
    else if (APayment.ProduceSimpleReceipt)
        PrintPaymentReceipt(PaymentHeaderID);
}

bool TKalmoraCustomActivitiesModuleForm::RecordIncidentPayment(int IncidentID, int ClientID, TStrings *TransactionFees)
{
    using namespace KalmoraCustomActivitiesModuleLocal;
    PauseView();
    // Declared ahead of the other locals and so destroyed after them: the view wakes only when
    // posting and printing are over and the incident query has been freed.
    TFinally back{[this] { ResumeView(); }};
    TKalmoraPayment payment, writeOff;
    // The client is assumed to pay until the dialog puts another party here. The posts use this
    // value, and the invoice receipt further down depends on it still being the client.
    int party = ClientID;
    QDateTime transferDate(QDate::currentDate(), QTime(0, 0));
    QString transferComment;
    const auto &run = KalmoraActivitiesDialogs().ApplyByIncident;
    if (!run || !run(this, TransactionFees, IncidentID, ClientID, party, payment, writeOff, transferDate,
                     transferComment))
        return false;
    // Both flags must be worked out before the first post, because posting clears the Applied and
    // WriteOff fields they look at. Either an amount or a row is enough: 100.00 with no row posts
    // an unapplied payment, and an amount of 0 still posts when a row takes part.
    const bool postRegular = payment.Amount != Currency() || AnyTakesPart(TransactionFees, false);
    const bool postWriteOff = writeOff.Amount != Currency() || AnyTakesPart(TransactionFees, true);
    bool result = false;
    int header = -1;
    if (postRegular) {
        result = true;
        header = PostRegularPayment(ClientID, IncidentID, party, payment, TransactionFees);
    }
    if (postWriteOff) {
        result = true;
        PostWriteOffPayment(ClientID, IncidentID, party, writeOff, TransactionFees);
    }
    // The transfers run first, as an argument of the outer call, and may set result to true. They
    // come after both posts, so a post that throws leaves the balances where they were.
    ApplyOverpaymentAfterPayment(IncidentID, TransferBalances(TransactionFees, transferDate, transferComment, result));
    PrintReceipt(header, payment);
    // The invoice receipt documents what the client paid: not for a write-off
    // alone, nor when another party paid.
    if (!postRegular || !payment.ProduceInvoiceReceipt || party != ClientID)
        return result;
    std::unique_ptr<TDataSet> incident(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_CLIENT"),
                                                 {QStringLiteral("IncidentID")}, {IncidentID}));
    if (!incident)
        return result;
    // An incident without a row does not stop the invoice: division and location are passed as -1.
    // Only a query that could not be created ends the work above, with the payment already posted.
    const bool found = incident->Active() && !incident->IsEmpty();
    const int division = found ? incident->FieldByName(QStringLiteral("DIVISION_ID"))->AsInteger() : -1;
    const int location = found ? incident->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger() : -1;
    // The batch number ties the next steps together: the invoices are created in this batch and
    // then printed from it.
    const int batch =
        VarToInt(CallFunc(Operation, QStringLiteral("CreateInvoiceBatch"), {QString(), QStringLiteral("I")}));
    // CommaText sends the charge-line IDs of the whole list, not only of the rows that were paid.
    // The party is the client here, since any other payer has returned above.
    const QString invoices = VarToStr(CallFunc(
        QLatin1String(KalmoraServiceNames::Invoice), QStringLiteral("ProcessIncidentInvoice"),
        {batch, IncidentID, division, -1, QVariant(), TransactionFees ? TransactionFees->CommaText() : QString(), party,
         0, QVariant(), QVariant(), QDate::currentDate(), -1, BoolToYN(true), QString(), -1}));
    PrintInvoices(batch, location, invoices, false);
    return true;
}

bool TKalmoraCustomActivitiesModuleForm::RecordPayorPayment(int PayorID, TStrings *TransactionFees)
{
    using namespace KalmoraCustomActivitiesModuleLocal;
    PauseView();
    TFinally back{[this] { ResumeView(); }};
    TKalmoraPayment payment, writeOff;
    const auto &run = KalmoraActivitiesDialogs().ApplyByPayor;
    if (!run || !run(this, TransactionFees, PayorID, payment, writeOff))
        return false;
    // Taken before posting, like the list of IDs below, because the posts clear the fields that
    // TakesPart reads. Moving either one down would make the rows look untouched.
    const bool postRegular = payment.Amount != Currency() || AnyTakesPart(TransactionFees, false);
    const bool postWriteOff = writeOff.Amount != Currency() || AnyTakesPart(TransactionFees, true);
    QStringList taking;
    for (int i = 0; TransactionFees && i < TransactionFees->Count(); ++i) {
        const TKalmoraTransaction *row = Row(TransactionFees, i);
        // A row counts when it takes part in either kind, and it is added once even when it has
        // both a payment and a write-off. The string beside the row is its charge-line ID, which
        // the lookup takes joined by commas.
        if (row && (TakesPart(*row, false) || TakesPart(*row, true)))
            taking << TransactionFees->Strings(i);
    }
    // The payment names its incident only when all its services share one.
    const QStringList incidents =
        VarToStr(CallFunc(Lookup, QStringLiteral("PartyIncidents"),
                          {taking.join(QLatin1Char(',')), PayorID, BoolToYN(true), BoolToYN(false),
                           FormatSettings().ShortDateFormat}))
            .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    // Stays -1 unless the lookup gives exactly one line whose text after the first "=" is a whole
    // number. "A=4711" gives 4711; two lines, a line without "=", or "A=B=5" (where "B=5" is not a
    // number) leave -1.
    int incident = -1;
    if (incidents.size() == 1) {
        bool ok = false;
        const int value = incidents.first().section(QLatin1Char('='), 1).trimmed().toInt(&ok);
        incident = ok ? value : -1;
    }
    bool result = false;
    int header = -1;
    if (postRegular) {
        result = true;
        // There is no single client here, so the client ID is -1 and the payor is the paying
        // party. The write-off below is posted in the same way.
        header = PostRegularPayment(-1, incident, PayorID, payment, TransactionFees);
    }
    if (postWriteOff) {
        result = true;
        PostWriteOffPayment(-1, incident, PayorID, writeOff, TransactionFees);
    }
    // The payor dialog returns neither a transfer date nor a comment, unlike the incident dialog,
    // so transfers are dated today at midnight and carry an empty comment.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    ApplyOverpaymentAfterPayment(-1, TransferBalances(TransactionFees, today, QString(), result));
    PrintReceipt(header, payment);
    return result;
}

// ---- recorded payments ------------------------------------------------------------------

bool TKalmoraCustomActivitiesModuleForm::ApplyOverpaymentToService(TKalmoraTransaction *APayment,
                                                                  TStrings *ATransactionFees)
{
    using namespace KalmoraCustomActivitiesModuleLocal;
    PauseView();
    TFinally back{[this] { ResumeView(); }};
    const auto &run = KalmoraActivitiesDialogs().ApplyOverpayment;
    if (!run || !run(this, APayment, ATransactionFees))
        return false;
    // Each application answers the unapplied remainder the next one draws on.
    int current = APayment ? APayment->ID : -1;
    for (int i = 0; ATransactionFees && i < ATransactionFees->Count() && current > 0; ++i) {
        TKalmoraTransaction *row = Row(ATransactionFees, i);
        if (!row || row->Applied.isEmpty())
            continue;
        // Read row by row, so unreadable text in a later row throws after earlier rows have been
        // applied. Those rows are already cleared and will not be applied twice.
        const Currency amount = AppliedAmount(*row);
        if (amount <= Currency())
            continue;
        current = VarToInt(CallFunc(Operation, QStringLiteral("ApplyServiceOverpayment"),
                                    {current, row->ID, CurrencyToVariant(amount)}));
        row->Applied.clear();
    }
    // Means that the dialog was confirmed, not that an amount was applied: rows of 0 or less are
    // skipped and the result is still true.
    return true;
}

bool TKalmoraCustomActivitiesModuleForm::EditPaymentMethod(int PaymentHeaderID, int PaymentID)
{
    using namespace KalmoraCustomActivitiesModuleLocal;
    const int location = LoginUser() ? LoginUser()->LoginLocationID() : -1;
    const int country = KalmoraCustomResources ? KalmoraCustomResources->CountryID() : -1;
    TStringList methods;
    methods.SetText(VarToStr(CallFunc(Lookup, QStringLiteral("PaymentTypesByLedgerAccount"),
                                      {QString(), location, country, PaymentHeaderID, PaymentID})));
    int method = -1;
    QString description;
    std::unique_ptr<TDataSet> ds;
    // A header ID takes precedence, and the payment ID is used only when there is none. With
    // neither, no query is opened and the method returns false below.
    if (PaymentHeaderID > 0) {
        ds.reset(OpenQuery(Operation, QStringLiteral("PAYMENT_HEADER"), {QStringLiteral("PaymentHeaderID")},
                           {PaymentHeaderID}));
    } else if (PaymentID > 0) {
        ds.reset(OpenQuery(Operation, QStringLiteral("PAYMENT"), {QStringLiteral("PaymentID")}, {PaymentID}));
        // The change is made on the header, so a single payment has to be traced to it first. If
        // the payment is not found or has no header, PaymentHeaderID stays at 0 or less and the
        // edit ends before a dialog opens.
        if (ds && ds->Active() && !ds->IsEmpty())
            PaymentHeaderID = ds->FieldByName(QStringLiteral("PAYMENTHEADER_ID"))->AsInteger();
    }
    if (!ds)
        return false;
    // When a header ID was given but its query has no row, the method stays -1 and the description
    // empty, and the dialog opens with those values.
    if (ds->Active() && !ds->IsEmpty()) {
        method = ds->FieldByName(QStringLiteral("PAYMENTMETHOD_ID"))->AsInteger();
        description = ds->FieldByName(QStringLiteral("DESCRIPTION"))->AsString();
    }
    if (PaymentHeaderID <= 0)
        return false;
    // A reversed or voided payment, and a reversal, keep what they were
    // posted with (the server refuses it too): nothing to edit.
    if (ds->Active() && !ds->IsEmpty() && FieldValue::Yes(ds.get(), "READ_ONLY")) {
        KalmoraCustomActivitiesModuleLocal::Message(mtWarning, QStringLiteral("Edit Payment"),
                                                    QStringLiteral("This payment is reversed or voided and cannot change."),
                                                    QString());
        return false;
    }
    const auto &create = KalmoraActivitiesDialogs().ChangePayment;
    if (!create)
        return false;
    PauseView();
    TFinally back{[this] { ResumeView(); }};
    const std::unique_ptr<TKalmoraChangePaymentDialogForm> dialog = create(this);
    // The dialog receives the current method and description and writes the user's choice back
    // into the same variables, which are sent below. Cancelling leaves the server untouched.
    if (!dialog->Execute(&methods, method, description))
        return false;
    // Uses the header ID even when the caller passed only a payment ID, so the new method and
    // description apply to the header the payment belongs to.
    CallFunc(Operation, QStringLiteral("ChangePaymentMethod"), {PaymentHeaderID, method, description});
    return true;
}

void TKalmoraCustomActivitiesModuleForm::ReversePaymentList(TStrings *Payments)
{
    using namespace KalmoraCustomActivitiesModuleLocal;
    if (!Payments || Payments->Count() == 0)
        return;
    PauseView();
    TFinally back{[this] { ResumeView(); }};
    const QString ids = Payments->CommaText();
    TKalmoraPayment payment;
    const auto &run = KalmoraActivitiesDialogs().Refund;
    if (!run || !run(this, ids, payment))
        return;
    // Every line went back to its card and was recorded there: nothing is
    // left for a reversal here (the server refuses one with nothing to do).
    if (payment.TypeID <= 0 && payment.Amount.IsZero()) {
        if (TKCustomModule *module = Module())
            module->Update();
        return;
    }
    const int location = LoginUser() ? LoginUser()->LoginLocationID() : -1;
    // A card already refunded must not vanish when the reversal is not recorded.
    const bool refunded = payment.ReceiptID > 0;
    int reversal = 0;
    bool told = false;
    try {
        // The server function depends on the number of payments, but both take the same arguments,
        // with the IDs as comma-separated text even for one payment.
        reversal = VarToInt(CallFunc(
            Operation, Payments->Count() == 1 ? QStringLiteral("ReversePayment") : QStringLiteral("ReversePayments"),
            {ids, payment.Date, payment.TypeID, payment.Description, payment.ReceiptID, payment.XCResult, location}));
    } catch (const Exception &e) {
        // Without a refund there is nothing extra to save, so the exception goes on to the caller.
        // With one, it ends here in a report and the method continues to the refresh.
        if (!refunded)
            throw;
        // The request API has shown the server's error and aborts silently.
        TKalmoraPaymentDialogForm::ReportUnrecordedCardRefund(
            payment, dynamic_cast<const EAbort *>(&e) ? QStringLiteral("The server did not record the reversal.")
                                                      : e.Message());
        told = true;
    }
    // After an exception reversal is still 0, so without the told flag the same refund would be
    // reported twice. This covers the other case, where the call returns normally but gives no
    // reversal ID.
    if (refunded && reversal <= 0 && !told)
        TKalmoraPaymentDialogForm::ReportUnrecordedCardRefund(payment,
                                                              QStringLiteral("The server did not record the reversal."));
    if (TKCustomModule *module = Module())
        module->Update();
}

// ---- services and invoices --------------------------------------------------------------

int TKalmoraCustomActivitiesModuleForm::ResubmitService(const QString &ATitle, int TransactionFeeID,
                                                        int InvoiceStyleID)
{
    using namespace KalmoraCustomActivitiesModuleLocal;
    // Style 12 starts with the code "0", every other style with an empty one. This is only the
    // value the note dialog opens with; the dialog can replace it.
    QString code = InvoiceStyleID == 12 ? QStringLiteral("0") : QString();
    std::unique_ptr<TDataSet> detail(OpenQuery(Operation, QStringLiteral("TRANSACTION_DETAIL"),
                                               {QStringLiteral("TransactionFeeID")}, {TransactionFeeID}));
    if (!detail)
        return 0;
    const bool found = detail->Active() && !detail->IsEmpty();
    // A service without a positive invoice header has not been billed, so there is no invoice to
    // delete for resubmission. A service that is not found gets the same warning, and the result
    // is 0 as for a cancelled dialog.
    if (!found || detail->FieldByName(QStringLiteral("INVOICEHEADER_ID"))->AsInteger() <= 0) {
        Message(mtWarning, QStringLiteral("Resubmit Service"), QStringLiteral("Failed to re-submit the service!"),
                QStringLiteral("Possible Reason(s):\r\n\r\nThe service is not billed yet."));
        return 0;
    }
    // Copied out before the query is freed, which happens ahead of the dialog so that it is not
    // held open while the user types.
    QString reference = detail->FieldByName(QStringLiteral("REFERENCE_NO"))->AsString();
    QString note = detail->FieldByName(QStringLiteral("NOTES"))->AsString();
    detail.reset();
    if (!AskSubmissionNote(ATitle, InvoiceStyleID, code, reference, note))
        return 0;
    return VarToInt(
        CallFunc(Operation, QStringLiteral("DeleteServiceInvoice"), {TransactionFeeID, code, reference, note}));
}

bool TKalmoraCustomActivitiesModuleForm::AskSubmissionNote(const QString &ATitle, int AInvoiceStyleID, QString &Code,
                                                           QString &ReferenceNo, QString &Note)
{
    const auto &create = KalmoraActivitiesDialogs().SubmissionNote;
    if (!create)
        return false;
    PauseView();
    TFinally back{[this] { ResumeView(); }};
    // The dialog is a temporary that lives to the end of this statement, so it is destroyed before
    // the guard above wakes the view. The code, reference and note come back through the reference
    // parameters.
    return create()->Execute(ATitle, AInvoiceStyleID, Code, ReferenceNo, Note);
}

bool TKalmoraCustomActivitiesModuleForm::AskTransferComment(QDateTime &TransferDate, QString &Comment)
{
    // A missing dialog counts as cancelled, and this is checked before the pause so that the view
    // is not put to sleep for nothing.
    const auto &create = KalmoraActivitiesDialogs().TransferComment;
    if (!create)
        return false;
    PauseView();
    TFinally back{[this] { ResumeView(); }};
    return create(this)->Execute(TransferDate, Comment);
}

bool TKalmoraCustomActivitiesModuleForm::ValidateQueued(const QString &IDs, const QString &AFunc,
                                                        const QStringList &Params, const QVariantList &Args,
                                                        const QString &AWhat)
{
    using namespace KalmoraCustomActivitiesModuleLocal;
    PauseView();
    TFinally back{[this] { ResumeView(); }};
    // True means that the caller may go ahead. With no IDs there is nothing that could object, so
    // no queue is opened.
    if (IDs.trimmed().isEmpty())
        return true;
    const int queue = BeginQueue(IDs);
    if (queue <= 0) {
        // Going ahead unchecked could invalidate invoices or payments unseen.
        Message(mtError, QStringLiteral("Validating..."), QStringLiteral("Too many %1").arg(AWhat),
                QStringLiteral("Too many %1 are selected at a time.").arg(AWhat));
        return false;
    }
    // Set up only once the queue exists and before the query on it. Locals are destroyed in
    // reverse order: the query is freed first, then the queue ends, then the view wakes.
    TFinally end{[this, queue] { EndQueue(queue); }};
    // The queue ID goes in front of both lists, which must stay the same length because names and
    // values are matched by position. For deletions the names become QueueID, ShowPayments,
    // ShowInvoices.
    std::unique_ptr<TDataSet> ds(
        OpenQuery(Operation, AFunc, QStringList{QStringLiteral("QueueID")} + Params, QVariantList{queue} + Args));
    return !ds || ShowInvalidateDialog(ds.get());
}

bool TKalmoraCustomActivitiesModuleForm::ValidateInvoiceEdit(const QString &InvoiceIDs)
{
    return ValidateQueued(InvoiceIDs, QStringLiteral("VALIDATE_INVOICE"), {}, {}, QStringLiteral("invoices"));
}

bool TKalmoraCustomActivitiesModuleForm::ValidateTransactionsDelete(const QString &TransactionIDs, bool ShowPayments,
                                                                    bool ShowInvoices)
{
    using namespace KalmoraCustomActivitiesModuleLocal;
    return ValidateQueued(TransactionIDs, QStringLiteral("VALIDATE_TRANSACTIONS"),
                          {QStringLiteral("ShowPayments"), QStringLiteral("ShowInvoices")},
                          {BoolToYN(ShowPayments), BoolToYN(ShowInvoices)}, QStringLiteral("services"));
}

// Gives the caller its go-ahead: true at once when there are no rows to show, otherwise the user's
// answer in the dialog. The dataset still belongs to the caller, but it is closed on return even
// if it was passed in open.
bool TKalmoraCustomActivitiesModuleForm::ShowInvalidateDialog(TDataSet *ds)
{
    if (!ds)
        return true;
    if (!ds->Active())
        ds->Open();
    TFinally close{[ds] {
        if (ds->Active())
            ds->Close();
    }};
    if (ds->IsEmpty())
        return true;
    // With rows to show but no dialog to show them in, the answer is false, so a deletion or edit
    // is not carried out without the user's consent.
    const auto &create = KalmoraActivitiesDialogs().Invalidate;
    if (!create)
        return false;
    // Paused only when a dialog really opens. Called from ValidateQueued the view is already
    // paused, so this merely raises the count from 1 to 2.
    PauseView();
    TFinally back{[this] { ResumeView(); }};
    return create()->Execute(ds);
}

void TKalmoraCustomActivitiesModuleForm::PrintGenericReceipt(const QString &InvoiceIDs)
{
    // Parameter names and values are separate lists matched by position, so an added parameter
    // needs an entry in both.
    Launch(QStringLiteral("GenericReceipt"), {QStringLiteral("InvoiceIDs")}, {InvoiceIDs});
}

void TKalmoraCustomActivitiesModuleForm::ShowServiceHistory(int TransactionFeeID)
{
    Launch(QStringLiteral("M_0_Z"), {QStringLiteral("TransactionFeeID")}, {TransactionFeeID});
}

void TKalmoraCustomActivitiesModuleForm::ShowApplyOverpaymentFailed()
{
    KalmoraCustomActivitiesModuleLocal::Message(
        mtWarning, QStringLiteral("Apply overpayment"), QStringLiteral("Failed to apply overpayment!"),
        QStringLiteral("Possible Reason(s):\r\n\r\n1) The unapplied payment has been reversed, or\r\n2) The "
                       "unapplied payment is a reverse payment."));
}
