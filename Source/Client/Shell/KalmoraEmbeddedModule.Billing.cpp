// The business actions every screen offers on a client, an incident or a
// payor: service entry with the overpayment and quality-measure follow-ups,
// payments with their receipts, the three invoice runs and the printing of
// invoices, statements, receipts, notes, documents and labels.
//
// Each deactivation of the screen's module, suspension of the auto-logout
// and wait box is undone on every way out, exceptions included.
#include "Shell/KalmoraEmbeddedModule.h"

#include "Accounts/KalmoraPaymentDialog.h"
#include "Currency.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "Kalmora.Resources.Connectors.h"
#include "Shell/KalmoraResources.h"
#include "DB.h"
#include "FieldFormat.h"
#include "LocaleFormat.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QDate>
#include <QRegularExpression>
#include <memory>

// Runs the billing actions of a client, incident or payor: a dialog from the shared table returned
// here collects the choices, the server's Operation and Invoice services do the work through
// CallFunc, and results go to a report through Launch. The table is one function-local static,
// built on the first call, and the runners test an entry before calling it, so an unfilled dialog
// ends the action quietly. Invoice runs create a batch first, process the invoices under its
// number and hand the returned lines to PrintInvoices. Payments are posted, then committed, and
// only then given a receipt.
TKalmoraBillingDialogs &KalmoraBillingDialogs()
{
    static TKalmoraBillingDialogs dialogs;
    return dialogs;
}

namespace KalmoraEmbeddedModuleBillingLocal {

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Invoice = QLatin1String(KalmoraServiceNames::Invoice);
constexpr int OverpaymentRight = KalmoraActionRights::ApplyOverpayments;

// One text serves the incident and party checks, PrintInvoices and WarnNothingToInvoice, because
// the client gets back only a count or an empty list and cannot tell which of the reasons applied.
const QString NothingToInvoice =
    QStringLiteral("Possible Reason(s):\r\n\r\n1) No incident(s) for selected client(s), or\r\n2) No service(s) for "
                   "client incident(s), or\r\n3) All services have already been invoiced, or\r\n4) Incident(s) can "
                   "not be invoiced, or\r\n5) Service(s) can not be invoiced from client screen, or\r\n6) You don't "
                   "have the permission to invoice the service(s), or\r\n7) Services have incompleted daily "
                   "note(s).\r\n8) Invoice Date must be equal to or greater than the Service Date(s).");

// Routes the messages of this unit through the shared resources object. Without that object the
// text is dropped, so callers must still return their own failure value and not rely on the user
// having seen anything.
void Message(TMsgDlgType AType, const QString &ATitle, const QString &AInstruction, const QString &AContent)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(AType, ATitle, AInstruction, AContent);
}

// What an incident run was asked to bill: the party and dates it took.
struct TIncidentRun
{
    // Zero or a negative value means the run was not limited to one party, which is how SkipReason
    // reads it.
    int PartyID;
    // Start and End count only when this is true. Even then either may be invalid, which leaves
    // that side of the range open.
    bool DateRange;
    QDate Start, End, InvoiceDate;
};

// Why a run left a charge line out, in the order the run filters its lines.
QString SkipReason(const TDataSet &ALine, const TIncidentRun &ARun)
{
    const int party = ALine.FieldByName(QStringLiteral("PARTY_ID"))->AsInteger();
    const QDate date = ALine.FieldByName(QStringLiteral("SERVICE_DATE"))->AsDate();
    if (party <= 0)
        return QStringLiteral("no party is charged for it");
    // A line without a valid service date passes both date tests and can be reported only for its
    // party or with the general reason at the end.
    if (date.isValid() && date > ARun.InvoiceDate)
        return QStringLiteral("dated after the invoice date (%1)").arg(FieldFormat::DisplayDate(ARun.InvoiceDate));
    if (ARun.PartyID > 0 && party != ARun.PartyID)
        return QStringLiteral("charged to another party");
    // Both ends are inclusive. With a range of 1 to 31 May, a service on 31 May is inside and one
    // on 1 June is outside; with no valid end, only dates before 1 May are outside.
    if (ARun.DateRange && date.isValid()
        && ((ARun.Start.isValid() && date < ARun.Start) || (ARun.End.isValid() && date > ARun.End)))
        return QStringLiteral("outside the chosen dates");
    // The fallback for lines that pass the tests above. Provider, division and fee type are not
    // carried in TIncidentRun, so a line left out for one of those ends here.
    return QStringLiteral("outside the run's choices or rights");
}

// A flagged service the run did not invoice is named with the reason, so
// it is not left behind unnoticed.
void ReportSkippedServices(TKalmoraEmbeddedModuleForm *AForm, const QString &TransactionFees, const TIncidentRun &ARun)
{
    QStringList lines;
    for (const QString &part : TransactionFees.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        std::unique_ptr<TDataSet> line(AForm->OpenQuery(Operation, QStringLiteral("TRANSACTION_DETAIL"),
                                                        {QStringLiteral("TransactionFeeID")}, {part.trimmed().toInt()}));
        // A positive invoice header means the line has been invoiced, so it needs no mention. A
        // line that cannot be read back is passed over as well, because there is no date or amount
        // to show for it.
        if (!line || line->IsEmpty() || line->FieldByName(QStringLiteral("INVOICEHEADER_ID"))->AsInteger() > 0)
            continue;
        lines << QStringLiteral("%1, %2: %3")
                     .arg(FieldFormat::DisplayDate(line->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDate()),
                          LocaleFormat::FormatMoney(line->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency(), 2),
                          SkipReason(*line, ARun));
    }
    // Nothing is shown when each line was billed, so a complete run goes straight on to printing.
    if (lines.isEmpty())
        return;
    Message(mtWarning, QStringLiteral("Produce Invoice(s)"),
            lines.size() == 1 ? QStringLiteral("One flagged service was not invoiced.")
                              : QStringLiteral("%1 flagged services were not invoiced.").arg(lines.size()),
            lines.join(QStringLiteral("\r\n")));
}

// A payment or invoice of too many services at once is refused before any dialog.
bool TooManyServices(const QString &ATransactionFees)
{
    if (ATransactionFees.size() <= TKalmoraEmbeddedModuleForm::MaxTransactionFeesLength)
        return false;
    Message(mtError, QStringLiteral("Payment"), QStringLiteral("Too many services"),
            QStringLiteral("Too many services are selected at a time."));
    return true;
}

} // namespace KalmoraEmbeddedModuleBillingLocal

// ---- dialog runners -------------------------------------------------------------------

bool TKalmoraEmbeddedModuleForm::ExecuteClientInvoiceDialog(int ClientID, int &DivisionID, int &IncidentID,
                                                            int &LocationID, int &ProviderID, int &DateOption,
                                                            QDateTime &StartDate, QDateTime &EndDate,
                                                            QDateTime &InvoiceDate,
                                                            QString &InvoiceNote, int &FeeTypeID)
{
    // An unfilled entry gives false, which callers cannot tell from a dialog that was not
    // confirmed. The choices travel by reference, so the values passed in are the dialog's
    // starting values and the ones it leaves there are the result.
    const auto &run = KalmoraBillingDialogs().ProduceClientInvoice;
    return run && run(this, ClientID, DivisionID, IncidentID, LocationID, ProviderID, DateOption, StartDate, EndDate,
                      InvoiceDate, InvoiceNote, FeeTypeID);
}

bool TKalmoraEmbeddedModuleForm::ExecutePayorInvoiceDialog(int PayorID, const QString &TransactionFees,
                                                           int &InvoiceStyleID, int &DivisionID,
                                                           int &BillingLocationID, int &ServiceLocationID,
                                                           int &ProviderID, int &DateOption, QDateTime &StartDate,
                                                           QDateTime &EndDate, QDateTime &InvoiceDate,
                                                           QString &InvoiceNote,
                                                           int &FeeTypeID)
{
    // This runner does not deactivate the view itself; ProducePayorInvoice has already done so
    // before it calls. The payment runners below do it on their own, so a new caller has to check
    // which kind it is using.
    const auto &run = KalmoraBillingDialogs().ProducePayorInvoice;
    return run && run(this, PayorID, TransactionFees, InvoiceStyleID, DivisionID, BillingLocationID, ServiceLocationID,
                      ProviderID, DateOption, StartDate, EndDate, InvoiceDate, InvoiceNote, FeeTypeID);
}

bool TKalmoraEmbeddedModuleForm::ExecuteIncidentPaymentDialog(const QString &TransactionFees, bool DefaultToClient,
                                                              TKalmoraPayment &APayment, int &PartyID,
                                                              int &IncidentID)
{
    // The size check and the test for a dialog both come before the view is deactivated, so a
    // refusal leaves the screen's state untouched.
    if (KalmoraEmbeddedModuleBillingLocal::TooManyServices(TransactionFees))
        return false;
    const auto &run = KalmoraBillingDialogs().IncidentPayment;
    if (!run)
        return false;
    DoViewDeactivate();
    // The guard is declared before the dialog runs, so the view is activated again after the
    // dialog's result has been computed and before the caller sees it, also when the dialog
    // throws.
    TFinally back{[this] { DoViewActivate(); }};
    return run(this, TransactionFees, DefaultToClient, APayment, PartyID, IncidentID);
}

bool TKalmoraEmbeddedModuleForm::ExecutePartyPaymentDialog(const QString &TransactionFees, int PartyID,
                                                           TKalmoraPayment &APayment, int &IncidentID)
{
    // Same order as in the incident payment: refuse an oversized list, refuse without a dialog,
    // and only then deactivate the view. Here the party is fixed by the caller and passed by
    // value, so the dialog cannot report a different payer through it.
    if (KalmoraEmbeddedModuleBillingLocal::TooManyServices(TransactionFees))
        return false;
    const auto &run = KalmoraBillingDialogs().PartyPayment;
    if (!run)
        return false;
    DoViewDeactivate();
    TFinally back{[this] { DoViewActivate(); }};
    return run(this, TransactionFees, PartyID, APayment, IncidentID);
}

bool TKalmoraEmbeddedModuleForm::ExecuteInvoiceReprintDialog(int &SearchMode, QDate &StartDate, QDate &EndDate,
                                                             QString &FromInvoice, QString &ToInvoice,
                                                             int &DivisionID, int &LocationID,
                                                             bool &OrderByInvoiceNumber)
{
    // The search starts at the location the user is logged in to. With no user, or a login
    // location of 0 or less, it becomes -1, so the dialog sees a single value for "no location".
    // The caller's own LocationID is overwritten, even when no dialog is available and false is
    // returned.
    const int login = LoginUser() ? LoginUser()->LoginLocationID() : -1;
    LocationID = login > 0 ? login : -1;
    const auto &run = KalmoraBillingDialogs().InvoiceReprint;
    if (!run)
        return false;
    DoViewDeactivate();
    TFinally back{[this] { DoViewActivate(); }};
    return run(this, SearchMode, StartDate, EndDate, FromInvoice, ToInvoice, DivisionID, LocationID,
               OrderByInvoiceNumber);
}

int TKalmoraEmbeddedModuleForm::ExecuteNewContactDialog(int ContactID, const QString &ACaption,
                                                        const QString &ContactType, const QStringList &DefaultValues,
                                                        QString &WorkPhone, QString &Fax, QString &License,
                                                        int &CategoryID)
{
    // Set before the test for a dialog, so the caller never reads a leftover category when -1
    // comes back.
    CategoryID = -1;
    const auto &run = KalmoraBillingDialogs().NewContact;
    if (!run)
        return -1;
    DoViewDeactivate();
    TFinally back{[this] { DoViewActivate(); }};
    return run(this, ContactID, ACaption, ContactType, DefaultValues, WorkPhone, Fax, License, CategoryID);
}

// ---- services, payments and invoices ------------------------------------------------------

int TKalmoraEmbeddedModuleForm::AddTreatments(int ApptID, int ProgressNoteID, int ClientID, int IncidentID, int)
{
    using namespace KalmoraEmbeddedModuleBillingLocal;
    DoViewDeactivate();
    TFinally back{[this] { DoViewActivate(); }};
    TKalmoraGlobalSettings *settings = GlobalSettings();
    // Without settings the single-entry dialog is used, and further down both follow-ups fall back
    // to "N", which turns them off.
    const bool multiple = settings && settings->AllowMultipleEntries();
    const auto &entry = multiple ? KalmoraBillingDialogs().MultipleNewTreatment : KalmoraBillingDialogs().NewTreatment;
    if (!entry)
        return -1;
    const TKalmoraServiceEntryResult added = entry(this, ApptID, ProgressNoteID, ClientID, IncidentID);
    const int incident = added.IncidentID;
    const QString overpaymentOrder = settings ? settings->ApplyOverpaymentAfterEntry() : QStringLiteral("N");
    // The server is asked for an overpayment only if all of this holds: an incident came back, the
    // setting is not "N", services were really added and the user holds the right. The cheap local
    // tests come first, so an ordinary entry costs no extra call.
    if (incident > 0 && overpaymentOrder != QLatin1String("N") && !added.TransactionFees.isEmpty()
        && Granted(OverpaymentRight, KALMORA_PERMISSION_ACCESS, -1)) {
        const Currency overpayment = VarToCurrency(
            CallFunc(Operation, QStringLiteral("GetIncidentClientOverpayment"), {incident, added.TransactionFees}));
        // Only a positive amount leads to a question; zero or a negative balance goes on without
        // one.
        if (overpayment > Currency()) {
            // The setting is both switch and order: "N" turns the feature off, "Z" is worded as
            // newest, and other values are worded as oldest. The same value is passed on to
            // ApplyEntryOverpayment, so the wording here must keep matching what the server does
            // with it.
            const QString which = overpaymentOrder == QLatin1String("Z") ? QStringLiteral("newest") : QStringLiteral("oldest");
            const QString question = QStringLiteral("This patient has %1 in overpayments. Would you like %2 automatically "
                                                    "applied to the service(s)?")
                                         .arg(LocaleFormat::FormatMoney(overpayment, 2), which);
            // Nothing is applied without a clear yes. If the resources object is absent the
            // question cannot be asked, and that counts as a no.
            if (KalmoraCustomResources && KalmoraCustomResources->ShowConfirmation(question))
                CallFunc(Operation, QStringLiteral("ApplyEntryOverpayment"),
                         {incident, added.TransactionFees, overpaymentOrder});
        }
    }
    const QString protection = settings ? settings->PQRSFLREntryProtection() : QStringLiteral("N");
    // The codes are asked for when the entry itself forces them, or when a batch was created and
    // automation is switched on. A forced entry therefore gets the dialog even with automation
    // off, but not when the protection is "N".
    if (protection != QLatin1String("N") && incident > 0
        && (added.ForcePQRSFuncEntry != 0 || (added.BatchID > 0 && settings && settings->EnablePQRSFuncAutomation()))) {
        const auto &codes = KalmoraBillingDialogs().NewPQRSFuncTreatment;
        // A missing code dialog counts as codes not entered, just like a dialog that returns
        // false, so under protection "E" it leads to the rollback below.
        const bool entered = codes && codes(this, added.BatchID, ClientID, incident, added.ProviderID,
                                            added.ServiceDate, added.ForcePQRSFuncEntry);
        // The enhanced protection takes back services whose codes were not given.
        if (!entered && protection == QLatin1String("E"))
            CallFunc(Operation, QStringLiteral("RollbackTransactions"), {added.BatchID});
    }
    return incident;
}

// Takes a payment through the dialog, posts and commits it, then prints what the payer asked for.
// Returns true when a payment was recorded or an invoice receipt was produced, and false when the
// dialog was left, posting failed or there was nothing to do. IncidentID goes in and out by
// reference, so the dialog's choice of incident is the one used for posting and reaches the caller
// as well.
bool TKalmoraEmbeddedModuleForm::ProduceIncidentPayment(int ClientID, bool DefaultToClient, int &IncidentID,
                                                        const TStrings *Services)
{
    using namespace KalmoraEmbeddedModuleBillingLocal;
    TKalmoraPayment payment;
    payment.PartyID = ClientID;
    // No list and an empty list mean the same here: an empty text, which passes the length check
    // in the dialog runner.
    const QString fees = Services && Services->Count() > 0 ? Services->CommaText() : QString();
    int party = ClientID;
    if (!ExecuteIncidentPaymentDialog(fees, DefaultToClient, payment, party, IncidentID))
        return false;
    // The dialog reports the payer in a separate variable. It has to be copied back before
    // posting, since both the server call and the later test for an invoice receipt read
    // payment.PartyID.
    payment.PartyID = party;
    bool result = false;
    // A zero amount skips posting and the payment receipts, but the invoice receipt further down
    // can still be produced.
    if (payment.Amount != Currency()) {
        const int location = LoginUser() ? LoginUser()->LoginLocationID() : -1;
        // A card already charged must not vanish when the posting fails.
        const bool charged = payment.ReceiptID > 0;
        int header = 0;
        try {
            // The values are matched by position with what the server method expects, so their
            // order must not change. The user's login location is sent, or -1 without a user.
            const QString answer = VarToStr(CallFunc(
                Operation, QStringLiteral("ApplyIncidentPayment"),
                {-1, location, ClientID, IncidentID, fees, payment.PartyID, CurrencyToVariant(payment.Amount),
                 payment.Date, payment.TypeID, payment.Description,
                 BoolToYN(payment.UnapplyPayment), payment.Account,
                 payment.AccountName, payment.Expiration, payment.ReceiptID, payment.XCAccountID, payment.XCResult}));
            // The answer may span several lines, and only the first carries the payment header.
            // The pattern swallows runs of line breaks, so leading blank lines do no harm, and an
            // empty answer yields an empty text that fails the number test below.
            const QString first =
                answer.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts).value(0);
            bool ok = false;
            // Takes the part before the first equals sign: "412=7" gives 412, and a plain "412"
            // gives 412 too, because section returns the whole text when there is no separator.
            // Zero, a negative number or text that is no number counts as not recorded.
            header = first.section(QLatin1Char('='), 0, 0).trimmed().toInt(&ok);
            if (!ok || header <= 0) {
                if (charged) {
                    TKalmoraPaymentDialogForm::ReportUnpostedCardPayment(
                        payment, QStringLiteral("The server did not record the payment."));
                    return false;
                }
                // Nothing was recorded: saying the payment was made would lose it.
                Message(mtError, QStringLiteral("Payment"), QStringLiteral("Failed to record the payment."),
                        QStringLiteral("The server did not record the payment. Please check the client's account "
                                       "before trying again."));
                return false;
            }
            // The second step of the posting. It needs the header number just checked, and the
            // receipts are printed only after it has returned.
            CallFunc(Operation, QStringLiteral("CommitPayment"), {header});
        } catch (const Exception &e) {
            // Without a charged card the exception goes on to the caller as usual. With one it is
            // stopped here, so that the card details in payment can still be reported before they
            // go out of scope.
            if (!charged)
                throw;
            // The request API has shown the server's error and aborts silently.
            TKalmoraPaymentDialogForm::ReportUnpostedCardPayment(
                payment, dynamic_cast<const EAbort *>(&e) ? QStringLiteral("The server did not record the payment.")
                                                          : e.Message());
            return false;
        }
        // The detailed receipt wins when both kinds are ticked, so at most one payment receipt is
        // printed. A header of 412 is passed as text because the report takes a list of headers.
        if (payment.ProduceReceiptDetails)
            PrintPaymentReceipt(QString::number(header), QString(), -1, true);
        else if (payment.ProduceSimpleReceipt)
            PrintPaymentReceipt(header);
        result = true;
    }
    // Applies only when the payer is the client; a payment by another party gets no invoice here.
    // This step does not depend on the amount, so it also runs after a payment of zero.
    if (payment.ProduceInvoiceReceipt && payment.PartyID == ClientID) {
        std::unique_ptr<TDataSet> incident(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_CLIENT"),
                                                     {QStringLiteral("IncidentID")}, {IncidentID}));
        // No incident read back: no office or division to invoice under.
        if (!incident || incident->IsEmpty())
            return result;
        const int division = incident->FieldByName(QStringLiteral("DIVISION_ID"))->AsInteger();
        const int location = incident->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger();
        const int batch = VarToInt(CallFunc(Operation, QStringLiteral("CreateInvoiceBatch"), {QString(), QStringLiteral("I")}));
        // The same server call as in ProduceIncidentInvoice, with fixed choices in place of a
        // dialog: no provider, no date range, today's invoice date, no note and no fee type. The
        // fees and the payer come from the payment, so the invoice covers the services just paid.
        const QString invoices = VarToStr(CallFunc(
            Invoice, QStringLiteral("ProcessIncidentInvoice"),
            {batch, IncidentID, division, -1, QVariant(), fees, payment.PartyID, 0, QVariant(), QVariant(),
             QDate::currentDate(), -1, QStringLiteral("Y"), QString(), -1}));
        PrintInvoices(batch, location, invoices, false);
        result = true;
    }
    return result;
}

// Invoices one incident: checks that something is unbilled, asks for the choices, lets the server
// build the invoices, names the flagged services left out and prints. The view stays deactivated
// until the method returns, so the report is launched under the same guard. True means the run
// took place, even if the server returned no invoice.
bool TKalmoraEmbeddedModuleForm::ProduceIncidentInvoice(int &IncidentID, const QString &TransactionFees)
{
    using namespace KalmoraEmbeddedModuleBillingLocal;
    DoViewDeactivate();
    TFinally back{[this] { DoViewActivate(); }};
    // Checked before the dialog, so the user does not fill in choices for a run that has nothing
    // to bill. The check shows its own message.
    if (!CheckUnbilledServicesByIncident(IncidentID, TransactionFees))
        return false;
    int division = -1, party = -1, location = -1, provider = -1, dateOption = 0, feeType = -1;
    QDateTime start, end, invoiceDate;
    QString note;
    const auto &run = KalmoraBillingDialogs().ProduceIncidentInvoice;
    // The incident is passed by reference, so the dialog can move the run to another one. The
    // calls below use the incident as it stands after the dialog.
    if (!run || !run(this, TransactionFees, IncidentID, division, party, location, provider, dateOption, start, end,
                     invoiceDate, note, feeType))
        return false;
    QString invoices;
    int batch = -1;
    {
        // The inner block limits the suspension to the server calls. Auto-logout is working again
        // before the warning and the report, which may wait for the user.
        SuspendAutoLogout();
        TFinally resume{[this] { ResumeAutoLogout(); }};
        batch = VarToInt(CallFunc(Operation, QStringLiteral("CreateInvoiceBatch"), {QString(), QStringLiteral("I")}));
        invoices = VarToStr(CallFunc(Invoice, QStringLiteral("ProcessIncidentInvoice"),
                                     {batch, IncidentID, division, provider, QVariant(), TransactionFees, party,
                                      dateOption, start, end, invoiceDate, -1, QStringLiteral("Y"), note, feeType}));
    }
    // Only a run started with named services can leave some behind in this sense. Without a list
    // there is nothing to compare with, and no warning is due.
    if (!TransactionFees.trimmed().isEmpty())
        ReportSkippedServices(this, TransactionFees,
                              {party, dateOption != 0, start.date(), end.date(),
                               invoiceDate.isValid() ? invoiceDate.date() : QDate::currentDate()});
    PrintInvoices(batch, location, invoices, false);
    return true;
}

// Invoices the services charged to one payor, in the same steps as the incident run.
// InvoiceStyleID is a local copy that the dialog may change, and the changed value is what the
// server gets.
bool TKalmoraEmbeddedModuleForm::ProducePayorInvoice(int PayorID, int InvoiceStyleID)
{
    using namespace KalmoraEmbeddedModuleBillingLocal;
    DoViewDeactivate();
    TFinally back{[this] { DoViewActivate(); }};
    // The id is tested first, so an invalid payor ends the run without a server call and without a
    // message.
    if (PayorID <= 0 || !CheckUnbilledServicesByParty(PayorID))
        return false;
    // Only the billing location has a real starting value, the user's login location; the other
    // choices start at -1 and the date option at 0.
    int division = -1, billing = LoginUser() ? LoginUser()->LoginLocationID() : -1, service = -1, provider = -1,
        feeType = -1, dateOption = 0;
    QDateTime start, end, invoiceDate;
    QString note;
    if (!ExecutePayorInvoiceDialog(PayorID, QString(), InvoiceStyleID, division, billing, service, provider,
                                   dateOption, start, end, invoiceDate, note, feeType))
        return false;
    QString invoices;
    int batch = -1;
    {
        if (KalmoraCustomResources)
            KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while invoicing..."));
        SuspendAutoLogout();
        // One guard undoes both the wait box and the suspension. It ends with this block, so the
        // box is closed before PrintInvoices shows a message or launches the report.
        TFinally undo{[this] {
            if (KalmoraCustomResources)
                KalmoraCustomResources->EndWait();
            ResumeAutoLogout();
        }};
        batch = VarToInt(CallFunc(Operation, QStringLiteral("CreateInvoiceBatch"), {QString(), QStringLiteral("I")}));
        invoices = VarToStr(CallFunc(Invoice, QStringLiteral("ProcessPayorInvoice"),
                                     {batch, PayorID, -1, division, provider, QString(), dateOption, start, end,
                                      invoiceDate, InvoiceStyleID, billing, service, KalmoraActionRights::PayorInvoicing, note, feeType}));
    }
    // The report needs one location. The billing location is preferred, and the service location
    // fills in when none was chosen: billing -1 with service 7 prints under 7. This comes after
    // the server call, which must get the two values as the user chose them.
    if (billing < 1)
        billing = service;
    PrintInvoices(batch, billing, invoices, false);
    return true;
}

// The server counts the unbilled services of the incident, given the list of services as well.
// False means the warning has already been shown, so the caller just stops.
bool TKalmoraEmbeddedModuleForm::CheckUnbilledServicesByIncident(int IncidentID, const QString &TransactionFees)
{
    using namespace KalmoraEmbeddedModuleBillingLocal;
    if (VarToInt(CallFunc(Operation, QStringLiteral("GetUnbilledServiceCountByIncident"), {IncidentID, TransactionFees})) > 0)
        return true;
    Message(mtWarning, QStringLiteral("Validating..."), QStringLiteral("Nothing to invoice!"), NothingToInvoice);
    return false;
}

// The same check for a payor, who has no incident or list of services to narrow the count.
bool TKalmoraEmbeddedModuleForm::CheckUnbilledServicesByParty(int PartyID)
{
    using namespace KalmoraEmbeddedModuleBillingLocal;
    if (VarToInt(CallFunc(Operation, QStringLiteral("GetUnbilledServiceCountByParty"), {PartyID})) > 0)
        return true;
    Message(mtWarning, QStringLiteral("Validating..."), QStringLiteral("Nothing to invoice!"), NothingToInvoice);
    return false;
}

void TKalmoraEmbeddedModuleForm::WarnNothingToInvoice(const QString &ATitle)
{
    using namespace KalmoraEmbeddedModuleBillingLocal;
    Message(mtWarning, ATitle, QStringLiteral("Nothing to invoice!"), NothingToInvoice);
}

void TKalmoraEmbeddedModuleForm::ProcessDeletedInvoices(const QString &, int) {}

// ---- printing -------------------------------------------------------------------------

void TKalmoraEmbeddedModuleForm::ProduceClientInvoices(const QList<int> &ClientIDs, int DivisionID, int ProviderID,
                                                       int DateOption, const QDateTime &StartDate,
                                                       const QDateTime &EndDate, const QDateTime &InvoiceDate,
                                                       int LocationID,
                                                       const QString &InvoiceNote, int FeeTypeID,
                                                       const std::function<void()> &AAfter)
{
    constexpr int InvoicingScreen = KalmoraActionRights::ClientInvoicing;
    QStringList lines;
    int batch = -1;
    if (KalmoraCustomResources)
        KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while invoicing..."), 0, int(ClientIDs.size()),
                                          ClientIDs.size() > 1);
    SuspendAutoLogout();
    {
        // The order matters: the wait box closes and auto-logout resumes before the caller's own
        // follow-up, which may show something of its own. AAfter is held by reference, which is
        // sound because the guard ends within this call.
        TFinally done{[this, &AAfter] {
            if (KalmoraCustomResources)
                KalmoraCustomResources->EndWait();
            ResumeAutoLogout();
            if (AAfter)
                AAfter();
        }};
        // Created once before the loop, so that the clients share one batch number and
        // PrintInvoices can handle them as one run. It is created even for an empty list.
        batch = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CreateInvoiceBatch"),
                                  {QString(), QStringLiteral("I")}));
        // An invalid date is sent as an empty variant, so the server sees that no date was given
        // rather than an invalid one.
        const auto day = [](const QDateTime &D) { return D.isValid() ? QVariant(D) : QVariant(); };
        for (int client : ClientIDs) {
            // Advances before the id is tested, so skipped entries count too and the progress
            // matches the total given to BeginWait.
            if (KalmoraCustomResources)
                KalmoraCustomResources->WaitForNext();
            if (client <= 0)
                continue;
            // One client can yield several invoices, a line for each. Splitting and dropping the
            // empty parts keeps a client with nothing to bill from leaving a blank line in the
            // joined list.
            lines << VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Invoice), QStringLiteral("ProcessClientInvoice"),
                                       {batch, client, DivisionID, ProviderID, DateOption, day(StartDate), day(EndDate),
                                        day(InvoiceDate), LocationID, InvoicingScreen, InvoiceNote, FeeTypeID}))
                         .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        }
    }
    PrintInvoices(batch, LocationID, lines.join(QStringLiteral("\r\n")), false);
}

// The common end of the invoice runs. Takes the server's lines of name and style, completes them
// and launches the invoice report. An empty list gets the "Nothing to invoice!" warning instead,
// which is why the runs above need not test their result.
void TKalmoraEmbeddedModuleForm::PrintInvoices(int BatchID, int LocationID, const QString &Invoices, bool IsReproducing)
{
    using namespace KalmoraEmbeddedModuleBillingLocal;
    if (Invoices.trimmed().isEmpty()) {
        Message(mtWarning, QStringLiteral("Produce Invoice(s)"), QStringLiteral("Nothing to invoice!"), NothingToInvoice);
        return;
    }
    // Each line names an invoice and its style; a line without a style gets it by name.
    QStringList lines = Invoices.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (QString &line : lines) {
        // Splits at the first equals sign. "A100=3" is kept as it is, while "A100", "A100=" and
        // "A100=-1" have no usable style and are looked up under "A100". Style 0 is accepted as
        // valid.
        const int eq = line.indexOf(QLatin1Char('='));
        const QString name = eq >= 0 ? line.left(eq) : line;
        bool ok = false;
        const int style = (eq >= 0 ? line.mid(eq + 1) : QString()).trimmed().toInt(&ok);
        if (ok && style >= 0)
            continue;
        line = name + QLatin1Char('=')
               + VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("InvoiceStyle"), {name}));
    }
    // Launch takes parameter names and values as two lists matched by position, here and in the
    // print methods below, so a change to one list needs the same change in the other.
    Launch(QStringLiteral("Invoice"),
           {QStringLiteral("Invoices"), QStringLiteral("BatchID"), QStringLiteral("LocationID"),
            QStringLiteral("IsReproducing")},
           {lines.join(QStringLiteral("\r\n")), BatchID, LocationID, IsReproducing});
}

void TKalmoraEmbeddedModuleForm::PrintAccountStatements(const QString &PayorIDs, const QString &ClientIDs,
                                                        int IncidentID, int DefaultPayorID)
{
    Launch(QStringLiteral("AccountStatements"),
           {QStringLiteral("PayorIDs"), QStringLiteral("ClientIDs"), QStringLiteral("IncidentID"),
            QStringLiteral("DefaultPayorID")},
           {PayorIDs, ClientIDs, IncidentID, DefaultPayorID});
}

// Unlike the account statements, this report takes a service location and no payors.
void TKalmoraEmbeddedModuleForm::PrintClientStatements(const QString &ClientIDs, int IncidentID, int ServiceLocationID)
{
    Launch(QStringLiteral("ClientStatements"),
           {QStringLiteral("ClientIDs"), QStringLiteral("IncidentID"), QStringLiteral("ServiceLocationID")},
           {ClientIDs, IncidentID, ServiceLocationID});
}

void TKalmoraEmbeddedModuleForm::PrintDocuments(const QString &Documents, int IncidentID, int ClientID)
{
    // Without documents no report is launched and no message is shown.
    if (Documents.isEmpty())
        return;
    Launch(QStringLiteral("DocumentList"),
           {QStringLiteral("Documents"), QStringLiteral("IncidentID"), QStringLiteral("ClientID")},
           {Documents, IncidentID, ClientID});
}

// The general form, taking lists of headers and payments as text. ProduceIncidentPayment calls it
// with WithPayment set for the detailed receipt; the overload below is the simple one.
void TKalmoraEmbeddedModuleForm::PrintPaymentReceipt(const QString &PaymentHeaderIDs, const QString &PaymentIDs,
                                                     int IncidentID, bool WithPayment)
{
    Launch(QStringLiteral("PaymentReceipt"),
           {QStringLiteral("PaymentHeaderIDs"), QStringLiteral("PaymentIDs"), QStringLiteral("IncidentID"),
            QStringLiteral("WithPayment")},
           {PaymentHeaderIDs, PaymentIDs, IncidentID, WithPayment});
}

void TKalmoraEmbeddedModuleForm::PrintPaymentReceipt(int PaymentHeaderID)
{
    // The integer argument picks this overload and the text made from it picks the general one, so
    // the call does not come back here.
    PrintPaymentReceipt(QString::number(PaymentHeaderID), QString(), -1, false);
}

void TKalmoraEmbeddedModuleForm::PrintProgressNotes(const QString &ProgressNotes, int ClientID, int IncidentID)
{
    // A report style other than 0 selects the treatment layout. With style 0 or without settings
    // the progress note is used. Both reports take the same parameters.
    const bool treatmentStyle = GlobalSettings() && GlobalSettings()->ProgressNoteReportStyle() != 0;
    Launch(treatmentStyle ? QStringLiteral("TreatmentNote") : QStringLiteral("ProgressNote"),
           {QStringLiteral("ProgressNotes"), QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
           {ProgressNotes, ClientID, IncidentID});
}

// The contact ids are put into a queue and the report gets only the queue's number, while the
// attendants travel as text and so have to respect the length limit.
void TKalmoraEmbeddedModuleForm::PrintLabels(const QString &IDs, const QString &Attns, const QString &IsClientContact)
{
    using namespace KalmoraEmbeddedModuleBillingLocal;
    const int queue = BeginQueue(IDs);
    // A negative queue number is treated as too many contacts.
    if (queue < 0) {
        Message(mtError, QStringLiteral("Label"), QStringLiteral("Too many contacts"),
                QStringLiteral("Too many contacts are selected at a time."));
        return;
    }
    if (Attns.size() > MaxTransactionFeesLength) {
        Message(mtError, QStringLiteral("Label"), QStringLiteral("Too many attendents"),
                QStringLiteral("Too many attendents are selected at a time."));
        return;
    }
    Launch(QStringLiteral("LabelListing"),
           {QStringLiteral("QueueID"), QStringLiteral("Attns"), QStringLiteral("LabelKind"),
            QStringLiteral("IsClientContact")},
           {queue, Attns, QStringLiteral("A"), IsClientContact});
}

void TKalmoraEmbeddedModuleForm::PrintContactLabel(int ContactID, int AttnID)
{
    // Prints a single label through the list version. An attendant id below 1 means none and
    // becomes an empty text, so that 0 or -1 is not taken for an id.
    PrintLabels(QString::number(ContactID), AttnID >= 1 ? QString::number(AttnID) : QString(), QStringLiteral("N"));
}

// ---- home-exercise platform ---------------------------------------------------------------

void TKalmoraEmbeddedModuleForm::LaunchWibbi(int ClientID, int IncidentID, int ProviderID)
{
    using namespace KalmoraEmbeddedModuleBillingLocal;
    if (ClientID <= 0)
        return;
    std::unique_ptr<TDataSet> incident(
        IncidentID > 0 ? OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_DETAIL"),
                                   {QStringLiteral("IncidentID")}, {IncidentID})
                       : OpenQuery(Operation, QStringLiteral("CLIENT_ACTIVEINCIDENT"), {QStringLiteral("ClientID")},
                                   {ClientID}));
    if (!incident || incident->IsEmpty())
        return;
    const int location = incident->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger();
    // The caller's provider has priority, and the incident's primary provider fills in. The second
    // test catches an incident that has none.
    if (ProviderID <= 0)
        ProviderID = incident->FieldByName(QStringLiteral("PRIMARY_PROVIDERID"))->AsInteger();
    if (ProviderID <= 0) {
        Message(mtError, QStringLiteral("Wibbi"), QStringLiteral("Falied to Launch Wibbi."),
                QStringLiteral("Provider is missing."));
        return;
    }
    SuspendMainWindow();
    // Guards run in reverse order of declaration, so the cursor set further down is restored first
    // and the main window resumes last, on each of the returns that follow.
    TFinally resume{[this] { ResumeMainWindow(); }};
    std::unique_ptr<TDataSet> config(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("PHYSIOTEC_CONFIG"),
                                               {QStringLiteral("LocationID")}, {location}));
    if (!config || config->IsEmpty())
        return;
    const QString facility = config->FieldByName(QStringLiteral("FACILITY_NUMBER"))->AsString();
    const QString user = config->FieldByName(QStringLiteral("USER_NAME"))->AsString();
    const QString password = config->FieldByName(QStringLiteral("PW"))->AsString();
    // An account lacking any of the three values counts as not subscribed, so the user gets the
    // information text rather than a failed login.
    if (facility.isEmpty() || user.isEmpty() || password.isEmpty()) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowBillBoard(
                QStringLiteral("You have asked to launch Wibbi! Wibbi keeps home-exercise programs that your "
                               "providers prescribe and your clients follow at home. Ask your practice's "
                               "administrator or our support team for a trial account."));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are kept on a stack in Qt, so each one set needs exactly one restore. The
    // guard provides it also when the login fails.
    TFinally cursor{[] { QApplication::restoreOverrideCursor(); }};
    std::unique_ptr<TKalmoraWibbiClient> platform = WibbiLogin(facility, user, password);
    if (!platform)
        return;
    // The platform knows providers and clients by its own ids, so both are translated before the
    // call.
    const QString address = platform->Launch(PhysiotecID(ProviderID), PhysiotecID(ClientID));
    if (!address.isEmpty() && KalmoraGlobalResources)
        KalmoraGlobalResources->OpenFile(this, address);
}

int TKalmoraEmbeddedModuleForm::PhysiotecID(int AContactID)
{
    const int id = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("PhysiotecID"), {AContactID}));
    // A contact with no mapped id, shown by 0 or a negative answer, goes under its own contact id.
    return id > 0 ? id : AContactID;
}

// Logs in without showing any message, which leaves the reporting to the caller. Returns a client
// object that already carries its session token, or null when the login gave none. The caller owns
// the object.
std::unique_ptr<TKalmoraWibbiClient> OpenWibbiClient(const QString &AFacility, const QString &AUserName,
                                                     const QString &APassword)
{
    // Without the global resources the settings keep their default values and the login is still
    // tried with them.
    TKalmoraConnectorSettings settings;
    if (KalmoraGlobalResources)
        settings = KalmoraGlobalResources->OutsideServices().Settings();
    auto platform = std::make_unique<TKalmoraWibbiClient>(settings.WibbiUrl, settings.WibbiEntity);
    // The facility is set before the login and the token after it; a caller that receives the
    // object need do neither.
    platform->SetClmID(AFacility);
    QString token;
    try {
        token = platform->Login(AUserName, APassword);
    } catch (const std::exception &) {
        // A reply that cannot be read is a refusal too.
        token.clear();
    }
    if (token.isEmpty())
        return nullptr;
    platform->SetToken(token);
    return platform;
}

std::unique_ptr<TKalmoraWibbiClient> TKalmoraEmbeddedModuleForm::WibbiLogin(const QString &AFacility,
                                                                          const QString &AUserName,
                                                                          const QString &APassword)
{
    // Adds the user's message to the silent login. An empty token and an exception both come back
    // as null, so they share one text, and LaunchWibbi can simply stop.
    std::unique_ptr<TKalmoraWibbiClient> platform = OpenWibbiClient(AFacility, AUserName, APassword);
    if (!platform)
        KalmoraEmbeddedModuleBillingLocal::Message(mtError, QStringLiteral("Wibbi"),
                                                   QStringLiteral("Login credentials are unauthorized."), QString());
    return platform;
}
