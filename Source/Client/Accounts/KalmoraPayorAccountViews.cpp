/*
 * Supplies the parts account views share: a background tree load, flag lists and expanded rows
 * that outlast a reload, batched payment posting, the tree grid with its events, and the calls
 * that transfer, unapply, void or delete flagged lines. A load goes from Start through
 * ResultArrived to End, and the form stays in its updating state until End. Around a reload the
 * flag lists are detached, reattached row by row and then purged of entries whose row did not
 * return. The grid handlers look up the TKalmoraTransaction behind a row, and its TransType,
 * parent and Deleted mark decide what shows and what can be flagged. Changes to account data go to
 * the server through CallFunc, mostly after a question or dialog has been confirmed.
 */
#include "Accounts/KalmoraPayorAccountViews.h"

#include "Accounts/KalmoraCustomActivitiesModule.h"
#include "Accounts/KalmoraPaymentDialog.h"
#include "Accounts/KalmoraTransactionKindImages.h"
#include "Billing/KalmoraInvoiceStyle.h"
#include "DB.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelRenders.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Core.h"
#include "LocaleFormat.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "KalmoraUtils.h"
#include "Messages.h"
#include "Modules/OrbelCustomModule.h"
#include "SOATransportClient.h"
#include "Shell/KalmoraCommentDialog.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraRequestAsyncDialog.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QColor>
#include <QComboBox>
#include <QKeyEvent>
#include <QDateTime>
#include <QApplication>
#include <QBoxLayout>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMultiHash>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>

// ---- background load ---------------------------------------------------------------------

TKalmoraAccountTreeLoad::TKalmoraAccountTreeLoad(TKalmoraEmbeddedModuleForm *AForm) : QObject(AForm), FForm(AForm) {}

// Closes the dialog without running End. The form is the QObject parent, so this can run while the
// form is itself being destroyed, when its methods and the callbacks must no longer be called.
TKalmoraAccountTreeLoad::~TKalmoraAccountTreeLoad()
{
    CloseDialog();
}

// Returns false when a load is running already or the form is updating, and then nothing has been
// touched. True means the load was taken on, even if End has already run because no connection
// could be prepared. BeginUpdate, SuspendAutoLogout and SuspendMainWindow stay in force after the
// return, and End is what undoes them.
bool TKalmoraAccountTreeLoad::Start(const QString &AService, const QString &AFunc, const QStringList &Params,
                                    const QVariantList &Args)
{
    if (FActive || FForm->IsUpdating())
        return false;
    // Set before the steps that can throw, because End does nothing while FActive is false and the
    // catch block relies on it to release the form.
    FActive = true;
    FForm->BeginUpdate();
    TKCustomModule *module = FForm->Module();
    if (module)
        module->Suspend();
    // The module is suspended just for the length of Start, unlike the form's update state, which
    // lasts until the answer has been handled.
    const TFinally resume([module] {
        if (module)
            module->Resume();
    });
    try {
        CloseDialog();
        if (OnChoosers)
            OnChoosers(false);
        FForm->SuspendAutoLogout();
        FForm->SuspendMainWindow();
        FDialog = new TKalmoraRequestAsyncDialogForm(FForm);
        // The dialog can also finish without a result reaching ResultArrived, and this handler
        // then releases the form. If both happen, the second End finds FActive false and returns.
        FDialog->OnTerminate = [this](QObject *) { End(); };
        FDialog->OpenQuery(FForm, QStringLiteral("Please wait while retrieving the data..."), AService, AFunc, Params,
                           Args);
        if (!FDialog->Prepared()) {
            // No link to the server: nothing will answer.
            End();
            return true;
        }
        FDialog->Start();
    } catch (...) {
        End();
        throw;
    }
    return true;
}

// A negative index stands for an answer without a data set: OnLoad is skipped, but the load still
// ends. OnLoad runs before End, so the tree is built while the form is still in its updating
// state.
void TKalmoraAccountTreeLoad::ResultArrived(int AIndex)
{
    // Owns the data set and is declared before the guard below. Locals are destroyed in reverse
    // order, so End and OnEnded run first and the data set is freed after them.
    std::unique_ptr<TDataSet> ds(AIndex >= 0 ? FForm->GetDataSet(AIndex) : nullptr);
    // The loading state ends also when the tree could not be built.
    const TFinally end([this] { End(); });
    if (ds && OnLoad)
        OnLoad(ds.get());
}

// Takes the asynchronous result message and reports it as handled, whatever index it carries.
// Other events give false, so the caller can pass them on.
bool TKalmoraAccountTreeLoad::ResultEvent(QEvent *AEvent)
{
    auto *m = TMessageEvent::Cast(AEvent, WM_SOA_ASYNC_RESULT);
    if (m)
        ResultArrived(int(m->LParam));
    return m != nullptr;
}

void TKalmoraAccountTreeLoad::End()
{
    if (!FActive)
        return;
    // Cleared first, so that a call that comes back here while the dialog closes returns at once
    // and the form's counters are not released twice.
    FActive = false;
    CloseDialog();
    FForm->EndUpdate();
    FForm->ResumeAutoLogout();
    FForm->ResumeMainWindow();
    if (OnChoosers)
        OnChoosers(true);
    // Comes last, when the form is out of its update state and FActive is false, so a handler may
    // call Start again from here.
    if (OnEnded)
        OnEnded();
}

void TKalmoraAccountTreeLoad::CloseDialog()
{
    DiscardRequestDialog(FDialog);
}

// ---- flags ---------------------------------------------------------------------------------

namespace KalmoraPayorAccountViewsFlags {

// A flag list that remembers, from a detach to the purge, under which rows
// each detached entry was flagged: the ID alone does not tell the rows of
// one payment entry under two invoices apart.
class TFlagList : public TStringList
{
public:
    // ID -> the rows above the row flagged (RowsAbove).
    QMultiHash<QString, QString> Anchors;
};

// The kinds and IDs of the rows above a transaction's row, from its parent up.
QString RowsAbove(const TKalmoraTransaction *ATransaction)
{
    // Builds a path such as "5:120" for a payment under invoice 120, or an empty text for a top
    // row. The row's own ID is left out because it is the key under which the path is stored in
    // Anchors.
    QStringList rows;
    for (const TKalmoraTransaction *p = ATransaction ? ATransaction->Parent() : nullptr; p; p = p->Parent())
        rows << QStringLiteral("%1:%2").arg(p->TransType).arg(p->ID);
    return rows.join(QLatin1Char('/'));
}

// The entry of the ID that is detached or holds ATransaction; -1 when every
// entry of the ID belongs to another row (one payment entry shows under each
// invoice it pays, each row a flag of its own).
int EntryOf(const TStringList *AList, const QString &AKey, const void *ATransaction)
{
    // The scan goes forward from this position while the key stays the same. It therefore needs a
    // sorted list, where equal IDs stand together and IndexOf gives the first of them.
    int at = AList->IndexOf(AKey);
    if (at < 0)
        return -1;
    for (; at < AList->Count() && AList->Strings(at) == AKey; ++at)
        if (!AList->Objects(at) || AList->Objects(at) == ATransaction)
            return at;
    return -1;
}

} // namespace KalmoraPayorAccountViewsFlags

TKalmoraAccountFlags::TKalmoraAccountFlags(int ACount)
{
    for (int i = 0; i < ACount; ++i)
        FLists.push_back(NewList());
}

TKalmoraAccountFlags::~TKalmoraAccountFlags() = default;

// Sorting keeps equal IDs side by side, which EntryOf and Keys depend on. Duplicates are accepted
// because one payment ID can be flagged under several invoices, with one entry for each row.
std::unique_ptr<TStringList> TKalmoraAccountFlags::NewList()
{
    auto list = std::make_unique<KalmoraPayorAccountViewsFlags::TFlagList>();
    list->SetSorted(true);
    list->SetDuplicates(dupAccept);
    return list;
}

// The anchors go together with the entries. A path left behind would make Reattach refuse a row of
// the same ID that is flagged and detached later under other rows.
void TKalmoraAccountFlags::Clear()
{
    for (const auto &list : FLists) {
        list->Clear();
        if (auto *flags = dynamic_cast<KalmoraPayorAccountViewsFlags::TFlagList *>(list.get()))
            flags->Anchors.clear();
    }
}

// Call this before the transactions of the old tree are freed: RowsAbove reads them, and
// afterwards the lists hold no pointer to them. The IDs stay, so the new rows can claim their
// flags through Reattach.
void TKalmoraAccountFlags::Detach()
{
    for (const auto &list : FLists)
        Detach(list.get());
}

// Call this once the new rows have had their chance to reattach. Entries still without a
// transaction are dropped, since their rows did not come back.
void TKalmoraAccountFlags::Purge()
{
    for (const auto &list : FLists)
        Purge(list.get());
}

void TKalmoraAccountFlags::Detach(TStringList *AList)
{
    auto *flags = dynamic_cast<KalmoraPayorAccountViewsFlags::TFlagList *>(AList);
    for (int i = 0; i < AList->Count(); ++i) {
        // The path has to be taken before the pointer is cleared on the next step. An entry that
        // is already detached has no transaction and adds no second path.
        if (const auto *t = static_cast<const TKalmoraTransaction *>(AList->Objects(i)); t && flags)
            flags->Anchors.insert(AList->Strings(i), KalmoraPayorAccountViewsFlags::RowsAbove(t));
        AList->SetObjects(i, nullptr);
    }
}

void TKalmoraAccountFlags::Purge(TStringList *AList)
{
    // Runs from the end because Delete moves later entries down, and a forward loop would skip the
    // one after each deletion.
    for (int i = AList->Count() - 1; i >= 0; --i)
        if (!AList->Objects(i))
            AList->Delete(i);
    if (auto *flags = dynamic_cast<KalmoraPayorAccountViewsFlags::TFlagList *>(AList))
        flags->Anchors.clear();
}

// Gives the flag of a detached entry to a newly loaded row and returns whether the row is flagged.
// With payment 40 flagged under invoice 7 alone, the new row of 40 under invoice 9 has the path
// "5:9", finds no anchor "5:7" and gets false, while the row under invoice 7 takes the entry.
bool TKalmoraAccountFlags::Reattach(TStringList *AList, int AID, void *ATransaction)
{
    namespace F = KalmoraPayorAccountViewsFlags;
    if (!AList)
        return false;
    const QString key = QString::number(AID);
    auto *flags = dynamic_cast<F::TFlagList *>(AList);
    // An entry flagged under other rows stays theirs: the row that comes
    // back under the same rows takes it, or nobody does.
    auto anchor = flags ? flags->Anchors.end() : QMultiHash<QString, QString>::iterator();
    if (flags && flags->Anchors.contains(key)) {
        anchor = flags->Anchors.find(key, F::RowsAbove(static_cast<const TKalmoraTransaction *>(ATransaction)));
        if (anchor == flags->Anchors.end())
            return false;
    }
    const int at = F::EntryOf(AList, key, ATransaction);
    if (at < 0)
        return false;
    AList->SetObjects(at, ATransaction);
    // A used path is removed so that it serves one row. When the last path of an ID is gone, the
    // check above no longer applies, and EntryOf alone decides for further rows of that ID.
    if (flags && anchor != flags->Anchors.end())
        flags->Anchors.erase(anchor);
    return true;
}

// Flagging a row twice keeps one entry, because EntryOf finds the row's own entry or a detached
// one and only the pointer is renewed. Unflagging removes that same entry and leaves entries of
// the same ID that belong to other rows. A null list is ignored.
void TKalmoraAccountFlags::Set(TStringList *AList, int AID, void *ATransaction, bool AFlagged)
{
    if (!AList)
        return;
    const QString key = QString::number(AID);
    const int at = KalmoraPayorAccountViewsFlags::EntryOf(AList, key, ATransaction);
    if (AFlagged && at < 0)
        AList->AddObject(key, ATransaction);
    else if (AFlagged)
        AList->SetObjects(at, ATransaction);
    else if (at >= 0)
        AList->Delete(at);
}

// Compares each entry with the last key taken, which removes duplicates only because the list is
// sorted: 12, 12, 15 becomes "12,15". Callers send the result to the server or store it in a
// module context.
QString TKalmoraAccountFlags::Keys(const TStringList *AList)
{
    QStringList keys;
    for (int i = 0; i < AList->Count(); ++i)
        if (keys.isEmpty() || keys.constLast() != AList->Strings(i))
            keys << AList->Strings(i);
    return keys.join(QLatin1Char(','));
}

// Counts entries, not different IDs, so one payment flagged under two invoices gives null. A
// single entry that is detached gives null as well.
TKalmoraTransaction *TKalmoraAccountFlags::Single(const TStringList *AList)
{
    return AList->Count() == 1 ? static_cast<TKalmoraTransaction *>(AList->Objects(0)) : nullptr;
}

// ---- expanded rows -------------------------------------------------------------------------

TKalmoraExpandMemory::TKalmoraExpandMemory(const QString &AContext)
    : FContext(AContext), FIDs(std::make_unique<TStringList>())
{
    // The IDs are sorted as text, which is enough for the lookup and for Keys. A repeated ID in
    // the stored context is dropped on loading.
    FIDs->SetSorted(true);
    FIDs->SetDuplicates(dupIgnore);
}

TKalmoraExpandMemory::~TKalmoraExpandMemory() = default;

// Replaces what was remembered with the module's context, a list such as "12,15". Without a module
// the memory ends up empty.
void TKalmoraExpandMemory::Load(TKCustomModule *AModule)
{
    FIDs->Clear();
    if (AModule)
        for (const QString &id : VarToStr(AModule->GetContexts(FContext))
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts))
            FIDs->Add(id.trimmed());
}

bool TKalmoraExpandMemory::Contains(int AID) const
{
    return FIDs->IndexOf(QString::number(AID)) >= 0;
}

// Writes the context on each call, changed or not, so the module's copy stays in step with the
// list. Without a module the change is kept in this object alone.
void TKalmoraExpandMemory::Set(TKCustomModule *AModule, int AID, bool AExpanded)
{
    const int at = FIDs->IndexOf(QString::number(AID));
    if (AExpanded && at < 0)
        FIDs->Add(QString::number(AID));
    else if (!AExpanded && at >= 0)
        FIDs->Delete(at);
    Store(AModule);
}

// Empties the stored context too; otherwise the next Load would bring the old rows back.
void TKalmoraExpandMemory::Clear(TKCustomModule *AModule)
{
    FIDs->Clear();
    Store(AModule);
}

void TKalmoraExpandMemory::Store(TKCustomModule *AModule) const
{
    if (AModule)
        AModule->SetContexts(FContext, TKalmoraAccountFlags::Keys(FIDs.get()));
}

// ---- payments in batches -------------------------------------------------------------------

namespace KalmoraPayorAccountViewsLocal {

// The header of an answer "<header>=<amount left>"; the amount goes to APayment.
int ReadBatchAnswer(const QVariant &AAnswer, TKalmoraPayment &APayment)
{
    // Only the first line that is not empty counts. "815=20.50" gives header 815 and sets the
    // amount to 20.50, and "815" gives the header but leaves the amount as it was. A header that
    // is not a number gives 0.
    const QString first = VarToStr(AAnswer).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts).value(0);
    bool ok = false;
    const int header = first.section(QLatin1Char('='), 0, 0).trimmed().toInt(&ok);
    const QString left = first.section(QLatin1Char('='), 1).trimmed();
    if (!left.isEmpty())
        APayment.Amount = VarToCurrency(left);
    return ok ? header : 0;
}

} // namespace KalmoraPayorAccountViewsLocal

// Posts one payment over the unpaid lines in batches and returns its header, or 0 when none was
// made. APayment.Amount shrinks as the answers come in, so the caller finds what is left and not
// what was entered. The payment still has to be committed, which PostAndCommit does.
int TKalmoraBatchPayment::Post(TKalmoraEmbeddedModuleForm &AForm, const TKalmoraBatchPayment &AWhere,
                               TKalmoraPayment &APayment, const QStringList &AUnpaid)
{
    namespace L = KalmoraPayorAccountViewsLocal;
    // Rounds up, so a last, partly filled batch counts as well: if BatchSize were 100, 250 lines
    // would make 3 batches. With no unpaid lines it is 0 and the loop below does not run.
    const int batches = int((AUnpaid.size() + BatchSize - 1) / BatchSize);
    // The first call sends -1. Each answer replaces it, and the next call sends that header, so
    // later batches join the payment the first one opened.
    int header = -1;
    const auto call = [&](const QStringList &AIDs, bool AUnapplied) {
        // The arguments are read anew at each call, so a batch is sent the amount the batch before
        // it left over. The order of the list is what the server function expects and must not
        // change.
        header = L::ReadBatchAnswer(
            AForm.CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("ApplyIncidentPayment"),
                           {header, AWhere.LocationID, AWhere.ClientID, AWhere.IncidentID, AIDs.join(QLatin1Char(',')),
                            AWhere.PartyID, CurrencyToVariant(APayment.Amount), APayment.Date, APayment.TypeID,
                            APayment.Description, BoolToYN(AUnapplied), APayment.Account, APayment.AccountName,
                            APayment.Expiration, APayment.ReceiptID, APayment.XCAccountID, APayment.XCResult}),
            APayment);
    };
    // A card already charged must not vanish when the posting fails; the
    // batches spend APayment's amount, the report names what was charged.
    const bool charged = APayment.ReceiptID > 0;
    // A copy is needed because ReadBatchAnswer overwrites the amount. After a first batch that
    // used 80 of 100, APayment holds 20, but the card was charged 100.
    const TKalmoraPayment asCharged = APayment;
    try {
        if (KalmoraCustomResources)
            KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while applying payments..."), 0, batches,
                                              batches > 1, false);
        // Closes the wait box before a catch block runs, so the card report does not open behind
        // it.
        const TFinally closeWait([] {
            if (KalmoraCustomResources)
                KalmoraCustomResources->EndWait();
        });
        for (qsizetype at = 0; at < AUnpaid.size(); at += BatchSize) {
            call(AUnpaid.mid(at, BatchSize), APayment.UnapplyPayment);
            if (KalmoraCustomResources)
                KalmoraCustomResources->WaitForNext();
        }
        // No line took any of it: the payer keeps the whole amount unapplied.
        if (header < 1 && APayment.Amount != Currency())
            call({}, true);
    } catch (const Exception &e) {
        // Without a charged card nothing is lost, so the error goes on to the caller. With one, it
        // is reported here and 0 is returned, which keeps PostAndCommit from committing or
        // printing a receipt.
        if (!charged)
            throw;
        TKalmoraPaymentDialogForm::ReportUnpostedCardPayment(
            asCharged, dynamic_cast<const EAbort *>(&e) ? QStringLiteral("The server did not record the payment.") : e.Message());
        return 0;
    }
    return header > 0 ? header : 0;
}

// False means that the dialog was cancelled or the amount is zero, and then nothing has been
// posted. True means that an amount was entered and posting was tried; it does not tell whether a
// header came back. AChosen fills the dialog, while AUnpaid lists the lines that get paid.
bool TKalmoraBatchPayment::AskAndPost(TKalmoraEmbeddedModuleForm &AForm, int APayorID, const TStringList &AChosen,
                                      const QStringList &AUnpaid)
{
    TKalmoraPayment payment;
    int incident = -1;
    QStringList ids;
    for (int i = 0; i < AChosen.Count(); ++i)
        ids << AChosen.Strings(i);
    if (!AForm.ExecutePartyPaymentDialog(ids.join(QLatin1Char(',')), APayorID, payment, incident)
        || payment.Amount == Currency())
        return false;
    TKalmoraBatchPayment where;
    where.LocationID = AForm.LoginUser() ? AForm.LoginUser()->LoginLocationID() : -1;
    where.IncidentID = incident;
    where.PartyID = APayorID;
    PostAndCommit(AForm, where, payment, AUnpaid);
    return true;
}

// The commit comes before the receipt, so a receipt is not printed for a payment whose commit
// raised an error. When both receipt options are set, the detailed one is printed.
void TKalmoraBatchPayment::PostAndCommit(TKalmoraEmbeddedModuleForm &AForm, const TKalmoraBatchPayment &AWhere,
                                         TKalmoraPayment &APayment, const QStringList &AUnpaid)
{
    const int header = Post(AForm, AWhere, APayment, AUnpaid);
    if (header <= 0)
        return;
    AForm.CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CommitPayment"), {header});
    if (APayment.ProduceReceiptDetails)
        AForm.PrintPaymentReceipt(QString::number(header), QString(), -1, true);
    else if (APayment.ProduceSimpleReceipt)
        AForm.PrintPaymentReceipt(header);
}

// ---- rows ---------------------------------------------------------------------------------------

void ReadAccountTransaction(TKalmoraTransaction &t, TDataSet *ADataSet)
{
    const auto field = [ADataSet](const char *AName) { return ADataSet->FieldByName(QLatin1String(AName)); };
    const auto money = [&field](const char *AName) { return VarToCurrency(field(AName)->Value()); };
    const auto optional = [ADataSet](const char *AName) { return ADataSet->FindField(QLatin1String(AName)); };
    t.ID = field("ID")->AsInteger();
    t.Deleted = field("DELETED")->AsString() == QLatin1String("Y");
    t.ClientID = field("CLIENT_ID")->AsInteger();
    if (TField *name = optional("CLIENT_NAME"))
        t.ClientName = name->AsString();
    t.IncidentID = field("INCIDENT_ID")->AsInteger();
    t.InvoiceStyleID = field("INVOICESTYLE_ID")->AsInteger();
    t.TransType = field("TRANSACTION_TYPE")->AsInteger();
    t.PartyID = field("PARTY_ID")->AsInteger();
    t.Date = field("TRANSACTION_DATE")->AsDateTime().date();
    t.OriginalDate = field("ORIGINAL_SERVICEDATE")->AsDateTime().date();
    t.ChargedTo = field("CHARGED_TO")->AsString();
    t.Quantity = field("QUANTITY")->AsString();
    t.Code = field("CODE")->AsString();
    t.Description = field("DESCRIPTION")->AsString();
    t.Provider = field("PROVIDER")->AsString();
    // The answer's CHARGED is not what the account views show.
    t.Charged = money("BILLED");
    t.Billed = money("BILLED");
    t.Paid = money("PAID");
    t.Adjustments = money("ADJ");
    t.Due = money("DUE");
    t.Tax = money("TAX");
    t.Transfer = money("TRANSFER_AMOUNT");
    t.PredictiveAmount = money("PREDICTIVE_AMOUNT");
    t.RemittanceCode = field("REMITTANCE_CODE")->AsString();
    t.InvoicePayments = field("LINKS")->AsString();
    t.Number = field("NUMBER")->AsString();
    t.Comments = field("COMMENTS")->AsString();
    t.ContactType = field("CONTACT_TYPE")->AsString();
    if (TField *count = optional("PAYOR_COUNT"))
        t.PayorCount = count->AsInteger();
    t.Applied.clear();
}

// ---- action tables ------------------------------------------------------------------------------

void FillAccountLocations(TKalmoraEmbeddedModuleForm &AForm, QComboBox *ACombo, int AModuleID)
{
    const QSignalBlocker block(ACombo);
    TKCustomModule *m = AForm.Module();
    ACombo->clear();
    TStringList items;
    items.SetText(VarToStr(AForm.CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("UserLocations"), {AModuleID})));
    for (int i = 0; i < items.Count(); ++i)
        ACombo->addItem(items.Names(i), items.ValueFromIndex(i).toInt());
    // Decided before the entry for all locations is added, so a user with a single location cannot
    // open the box.
    ACombo->setEnabled(ACombo->count() > 1);
    int location = m ? VarToInt(m->GetContexts(QStringLiteral("LocationID"))) : 0;
    // The only location wins over whatever the context held. Otherwise a context of 0 counts as
    // not chosen yet and becomes the login location, while -1 is a real choice that matches the
    // entry for all locations.
    if (ACombo->count() == 1) {
        location = ACombo->itemData(0).toInt();
    } else {
        if (AForm.GlobalSettings() && AForm.GlobalSettings()->PayorF5F6AllowAllLocations())
            ACombo->insertItem(0, QStringLiteral("<All Locations>"), -1);
        if (location == 0 && ACombo->count() > 0)
            location = AForm.LoginUser() ? AForm.LoginUser()->LoginLocationID() : -1;
    }
    ACombo->setCurrentIndex(ACombo->findData(location));
    if (m)
        m->SetContexts(QStringLiteral("LocationID"), location);
}

// Answers "name=target" lines. Without an incident there is nothing to look up, so the two general
// targets are given without a server call: -1 for the client and -2 for the next payor.
QStringList AccountTransferTargets(TKalmoraEmbeddedModuleForm &AForm, int AIncident)
{
    if (AIncident <= 0)
        return {QStringLiteral("Client=-1"), QStringLiteral("Next Payor=-2")};
    return VarToLines(AForm.CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("IncidentTransferParty"), {AIncident}));
}

// Returns false when there are no lines or the dialog was cancelled, so nothing was moved. Once
// the balance has moved the result is true, whatever is answered to the second question.
bool TransferAccountBalance(TKalmoraCustomActivitiesModuleForm &AForm, const QString &ALines, int ATarget)
{
    const QString operation = QLatin1String(KalmoraServiceNames::Operation);
    QDateTime date = QDateTime::currentDateTime();
    QString comment;
    if (ALines.isEmpty() || !AForm.AskTransferComment(date, comment))
        return false;
    const QString answer = VarToStr(
        AForm.CallFunc(operation, QStringLiteral("TransferBalance"), {ALines, ATarget, date, comment, QStringLiteral("Y")}));
    const QString setting = AForm.GlobalSettings() ? AForm.GlobalSettings()->ApplyOverpaymentAfterEntry() : QStringLiteral("N");
    // The offer is made only for a transfer to the client (-1) whose answer is not empty, and only
    // while the setting is not "N". That answer is passed on to name what the client's
    // overpayments are applied to.
    if (setting != QLatin1String("N") && ATarget == -1 && !answer.isEmpty() && KalmoraCustomResources
        && KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("Would you like automatically apply client overpayments if existed to the client service(s)?")))
        AForm.CallFunc(operation, QStringLiteral("ApplyEntryOverpayment"), {-1, answer, setting});
    return true;
}

// One entry point for asking and for running. A first argument of -1 returns whether the action is
// available and runs nothing; otherwise the action runs if it is available and the result is
// empty.
QVariant PublishedAction(const QVariantList &Args, bool AAvailable, const std::function<void()> &ARun)
{
    if (VarToInt(Args.value(0)) == -1)
        return AAvailable;
    if (AAvailable)
        ARun();
    return QVariant();
}

// ---- the tree grid ----------------------------------------------------------------------

TKGrid *CreateAccountTreeGrid(TKalmoraEmbeddedModuleForm *AForm)
{
    constexpr TColor GridColor = 0xF2F2F2;
    auto *grid = new TKGrid(AForm);
    grid->setObjectName(QStringLiteral("grdInvoices"));
    grid->SetOptions({kgoColumnResizing, kgoFooter, kgoGrid, kgoHeader, kgoMultiSelect, kgoSelectRow});
    // No column edits; the grid stays writable so that reloads can clear it.
    grid->SetColor(GridColor);
    if (KalmoraGlobalResources && KalmoraGlobalResources->FlatGridScheme_ReadOnly)
        grid->SetStyle(KalmoraGlobalResources->FlatGridScheme_ReadOnly);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The pop-up menu is read from the form when the menu is asked for, so it may be set or
    // replaced after the grid was created.
    QObject::connect(grid, &QWidget::customContextMenuRequested, AForm,
                     [AForm, grid](const QPoint &APos) { AForm->popMenu->exec(grid->mapToGlobal(APos)); });
    // Lets the form see the grid's events in its eventFilter before the grid handles them.
    grid->installEventFilter(AForm);
    return grid;
}

TKTextColumn *AddAccountTextColumn(TKGrid *AGrid, const char *AName, const char *ACaption, int AWidth)
{
    auto *c = AGrid->AddColumn<TKTextColumn>();
    c->SetName(QLatin1String(AName));
    c->Header()->SetCaption(QLatin1String(ACaption));
    c->SetWidth(AWidth);
    c->SetOptions({kcoCanClick, kcoShowTextFitHint});
    return c;
}

TKImageColumn *AddAccountImageColumn(TKGrid *AGrid, const char *AName, const char *ACaption, int AWidth,
                                     const QList<QImage> *AImages)
{
    auto *c = AGrid->AddColumn<TKImageColumn>();
    c->SetName(QLatin1String(AName));
    c->Header()->SetCaption(QLatin1String(ACaption));
    c->SetWidth(AWidth);
    c->SetOptions({kcoCanClick});
    if (AImages)
        c->SetImages(*AImages);
    return c;
}

// Amounts align right in header, cells and footer so that the totals stand under their column.
// With AHideZero a zero amount leaves the cell blank.
TKNumberColumn *AddAccountAmountColumn(TKGrid *AGrid, const char *AName, const char *ACaption, int AWidth,
                                       bool AHideZero)
{
    auto *c = AGrid->AddColumn<TKNumberColumn>();
    c->SetName(QLatin1String(AName));
    c->Header()->SetCaption(QLatin1String(ACaption));
    c->Header()->SetAlignment(taRightJustify);
    c->Footer()->SetAlignment(taRightJustify);
    c->SetAlignment(taRightJustify);
    c->SetWidth(AWidth);
    c->SetAllowNegative(true);
    c->SetPrecision(2);
    c->SetFormatMask(LocaleFormat::MoneyMask());
    c->SetHideWhenZero(AHideZero);
    c->SetOptions({kcoCanClick});
    return c;
}

namespace KalmoraPayorAccountViewsLocal {
// These are the values of TRANSACTION_TYPE in the server's answer and cannot be renumbered here.
// FillTreeRow also tests the range from kPayment to kTransferTo, so the order of 6 to 9 matters.
enum TTreeKind { kService = 1, kTax = 3, kInvoice = 5, kPayment = 6, kOverpaymentHeader = 7, kOverpayment = 8, kTransferTo = 9 };
// The status image of an unapplied payment with a comment.
constexpr int NoteImage = 5;

// Connects flagging, loading details and the status text. The handlers keep their own copy of E,
// so the caller's structure may go away, but what its pointers and functions refer to must live as
// long as the grid.
void SetAccountTreeFlagEvents(const TKalmoraAccountTreeEvents &E)
{
    TKGrid *grid = E.Grid;
    // Runs when a row's selection changes, and brings the flag image and the view's flag lists in
    // line with it. An ordinary row does not refresh the status here, which leaves that to whoever
    // started the change.
    grid->OnSetSelected = [E, grid](QObject *, int AIndex, bool ASelected) {
        if (TKCell *cell = grid->GetCell(E.Selection->Index(), AIndex))
            cell->SetAsInteger(ASelected ? E.FlagImage : -1);
        TKalmoraTransaction *t = E.TransactionOf(AIndex);
        if (!t)
            return;
        if (t->TransType != kOverpaymentHeader) {
            E.UpdateSelection(t, ASelected);
            return;
        }
        // The group's payments follow it; the status (which may read lines
        // of flagged invoices and so move rows) waits until they all have.
        grid->BeginUpdate();
        {
            const TFinally done([grid] { grid->EndUpdate(); });
            E.UpdateSelection(t, ASelected);
            // SetSelected brings each payment through this same handler, so its image and flag
            // list entry are updated the usual way.
            for (int child = grid->GetFirstChild(AIndex); child >= 0; child = grid->GetNextSibling(child))
                grid->SetSelected(child, ASelected);
        }
        E.UpdateStatus();
    };
    // Details are fetched when a row is opened. While the tree is being built this is skipped,
    // since restoring the expanded rows would otherwise ask for details in the middle of the
    // build.
    grid->OnBeforeExpand = [E](QObject *, int ARow, bool AExpand, bool &) {
        if (AExpand && !E.Building())
            E.LoadDetail(ARow);
    };
    grid->OnCellClick = [E, grid](QObject *, int ACol, int ARow) {
        const TKalmoraTransaction *t = ACol == E.Selection->Index() ? E.TransactionOf(ARow) : nullptr;
        if (!t || grid->MultiSelecting())
            return;
        if (t->TransType != kTax) {
            // OnBeforeSelectRow may refuse the change, so the selection is read again before
            // details are loaded. Tax lines are not toggled by a click, though the status is still
            // refreshed.
            grid->SetSelected(ARow, !grid->GetSelected(ARow));
            if (grid->GetSelected(ARow))
                E.LoadDetail(ARow);
        }
        E.UpdateStatus();
    };
}
} // namespace KalmoraPayorAccountViewsLocal

void SetAccountTreeEvents(const TKalmoraAccountTreeEvents &E)
{
    namespace L = KalmoraPayorAccountViewsLocal;
    TKGrid *grid = E.Grid;
    // Only top rows get an expand button. An invoice has one even without children, because its
    // lines may not be loaded until it is opened; other kinds need children already in the tree.
    E.TreeNode->OnCheckVisibility = [E, grid](QObject *, int ARow, bool &Allow) {
        const TKalmoraTransaction *t = E.TransactionOf(ARow);
        Allow = t && !t->Parent() && (t->TransType == L::kInvoice || grid->HasChildren(ARow));
    };
    grid->OnCellFormatting = [E](QObject *, int ACol, int ARow, QString &AText, TColor &, QFont &AFont, TKCellState) {
        const TKalmoraTransaction *t = E.TransactionOf(ARow);
        if (!t)
            return;
        if (t->Deleted)
            AFont.setStrikeOut(true);
        // A payment that comes to zero in total still shows a zero amount, even where the column
        // would hide it.
        if (ACol == E.Paid->Index() && t->TransType == L::kPayment && t->TotalPaid() == Currency())
            AText = LocaleFormat::FormatMoney(Currency(), 2);
    };
    grid->OnGetCellHintText = [E](QObject *, int ACol, int ARow, QString &AHint) {
        const TKalmoraTransaction *t = E.TransactionOf(ARow);
        if (ACol == E.Status->Index() && t && t->TransType == L::kOverpayment)
            AHint = t->Comments;
    };
    L::SetAccountTreeFlagEvents(E);
}

// Which cells a row kind fills, one row of the table per kind.
void TKalmoraInvoiceTreeGrid::FillTreeRow(int ARow, const TKalmoraTransaction *ATransaction, TKTextColumn *AName,
                                          bool AInvoiceQuantity) const
{
    namespace L = KalmoraPayorAccountViewsLocal;
    const TKalmoraTransaction *t = ATransaction;
    if (!t)
        return;
    const auto set = [this, ARow](TKCustomColumn *AColumn, const QString &AText) {
        grdInvoices->SetCells(AColumn->Index(), ARow, AText);
    };
    // The kind is written to its own column as a number, next to the texts, so the image column
    // can show it.
    grdInvoices->GetCell(colTransactionType->Index(), ARow)->SetAsInteger(t->TransType);
    grdInvoices->GetCell(colStatus->Index(), ARow)
        ->SetAsInteger(t->TransType == L::kOverpayment && !t->Comments.isEmpty() ? L::NoteImage : -1);
    set(AName, QString(t->ChargedTo).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    // For payments up to transfers a zero billed amount is left blank. As the table below fills
    // Billed for just one of these kinds, this concerns transfers: a transfer billed 0 shows
    // nothing, while a service billed 0 shows its zero.
    const bool zeroBilled = t->Billed == Currency() && t->TransType >= L::kPayment && t->TransType <= L::kTransferTo;
    struct TCells
    {
        bool Date, Quantity, Code, Description, Provider, Billed, Paid;
    };
    // The starting values are for services and for kinds without a case below: everything but
    // Paid. Due is outside the table because it is filled for each kind.
    TCells cells{true, true, true, true, true, true, false};
    switch (t->TransType) {
    case L::kInvoice: cells = {true, AInvoiceQuantity, false, true, false, true, true}; break;
    case L::kOverpaymentHeader: cells = {false, false, false, false, false, false, true}; break;
    case L::kPayment:
    case L::kOverpayment: cells = {true, false, true, true, false, false, true}; break;
    case L::kTax: cells = {true, false, true, true, false, true, false}; break;
    case L::kTransferTo: cells = {true, true, true, true, true, true, true}; break;
    default: break;
    }
    if (cells.Date)
        set(colDate, FieldFormat::DisplayDate(t->Date));
    if (cells.Quantity)
        set(colQuantity, t->Quantity);
    if (cells.Code)
        set(colCode, t->Code);
    if (cells.Description)
        set(colDescription, t->TransType == L::kInvoice
                                ? t->Description + QStringLiteral(" (") + GetInvoiceStyleName(t->InvoiceStyleID) + QLatin1Char(')')
                                : t->Description);
    if (cells.Provider)
        set(colProvider, t->Provider);
    if (cells.Billed)
        set(colBilled, zeroBilled ? QString() : t->Billed.ToString());
    if (cells.Paid)
        set(colPaid, t->TotalPaid().ToString());
    set(colDue, t->Due.ToString());
}

// Reads the totals from the record the data set stands on. Zero totals are left blank, except that
// Billed shows its zero once an invoice has been seen.
void TKalmoraInvoiceTreeGrid::SetTreeFooters(TDataSet *ADataSet, bool AInvoiceSeen) const
{
    const auto money = [ADataSet](const char *AName) {
        return VarToCurrency(ADataSet->FieldByName(QLatin1String(AName))->Value());
    };
    const auto shown = [](const Currency &AValue, bool AAlways) {
        return AValue == Currency() && !AAlways ? QString() : LocaleFormat::FormatMoney(AValue, 2);
    };
    colQuantity->Footer()->SetCaption(ADataSet->FieldByName(QStringLiteral("QUANTITY"))->AsString());
    colCode->Footer()->SetCaption(ADataSet->FieldByName(QStringLiteral("QUANTITY_UNIT"))->AsString());
    colBilled->Footer()->SetCaption(shown(money("BILLED"), AInvoiceSeen));
    colPaid->Footer()->SetCaption(shown(money("PAID"), false));
    colDue->Footer()->SetCaption(shown(money("DUE"), false));
}

// Fills the box from "name=ID" lines without firing its change handlers. An entry that has an
// object after StripItemMarkers is drawn gray, but it can still be chosen, since only its colour
// changes.
void FillIncidentChooser(QComboBox *ABox, const QVariant &ALines)
{
    const QSignalBlocker block(ABox);
    TStringList items;
    items.SetText(VarToStr(ALines));
    StripItemMarkers(items);
    ABox->clear();
    for (int i = 0; i < items.Count(); ++i) {
        ABox->addItem(items.Names(i), items.ValueFromIndex(i).toInt());
        if (items.Objects(i))
            ABox->setItemData(i, QColor(Qt::gray), Qt::ForegroundRole);
    }
}

void FillClientIncidents(TKalmoraEmbeddedModuleForm &AForm, QComboBox *ABox)
{
    TKCustomModule *m = AForm.Module();
    const auto context = [m](const char *AName) { return m ? VarToInt(m->GetContexts(QLatin1String(AName))) : 0; };
    FillIncidentChooser(ABox, AForm.CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ClientIncidents"),
                                             {context("ClientID"), -1, -1, FormatSettings().ShortDateFormat}));
    // The blocker inside FillIncidentChooser ended with that call, so selecting the incident needs
    // its own. An incident that is not in the list leaves the box without a selection.
    const QSignalBlocker block(ABox);
    ABox->setCurrentIndex(ABox->findData(context("IncidentID")));
}

// Uses the result message as a sign to reload and not for its data. The data set is fetched just
// to free it, as the caller owns what GetDataSet returns. The message counts as handled even when
// there is no module to reload.
bool ClientAccountAsyncResult(TKalmoraEmbeddedModuleForm &AForm, QEvent *AEvent, const std::function<void()> &AReload)
{
    auto *m = TMessageEvent::Cast(AEvent, WM_SOA_ASYNC_RESULT);
    if (!m)
        return false;
    if (m->LParam >= 0)
        delete AForm.GetDataSet(int(m->LParam));
    if (TKCustomModule *module = AForm.Module()) {
        module->Suspend();
        const TFinally resume([module] { module->Resume(); });
        AReload();
    }
    return true;
}

QString AccountTreeStatus(int ATotal, int AFlagged)
{
    return KalmoraRowsStatusText(ATotal, QStringLiteral("transaction(s)"), AFlagged);
}

// Works for services and overpayments; other kinds return false without a dialog. The transaction
// is changed after the server call, so if the call raises an error the row keeps its old comment.
// The attachment mark is saved for services alone.
bool CommentAccountTransaction(TKalmoraEmbeddedModuleForm &AForm, TKalmoraTransaction &t)
{
    const QString operation = QLatin1String(KalmoraServiceNames::Operation);
    QString comments = t.Comments;
    bool attachment = t.AttachmentIncluded;
    TKalmoraCommentDialogForm dialog(&AForm);
    if (t.TransType == KalmoraPayorAccountViewsLocal::kService) {
        if (!dialog.Execute(QStringLiteral("Write comments for Service: %1").arg(t.Code), true, comments, attachment, 1024,
                            false))
            return false;
        AForm.CallFunc(operation, QStringLiteral("SetServiceComments"), {comments, BoolToYN(attachment), t.ID});
        t.AttachmentIncluded = attachment;
    } else if (t.TransType == KalmoraPayorAccountViewsLocal::kOverpayment) {
        if (!dialog.Execute(QStringLiteral("Write comments for Overpayment on %1").arg(FieldFormat::DisplayDate(t.Date)),
                            false, comments, attachment, 1024, false))
            return false;
        AForm.CallFunc(operation, QStringLiteral("SetPaymentComments"), {comments, t.ID});
    } else {
        return false;
    }
    t.Comments = comments;
    return true;
}

bool ResubmittableStyle(int AStyle)
{
    static const QList<int> styles{4, 7, 8, 9, 10, 12, 13, 14, 15, 17, 18, 19, 20, 21};
    return styles.contains(AStyle);
}

// A smaller set than the one above: each of these styles is also in ResubmittableStyle, while a
// style such as 21 can be resubmitted but takes no note.
bool SubmissionNoteStyle(int AStyle)
{
    static const QList<int> styles{7, 8, 12, 19, 20};
    return styles.contains(AStyle);
}

// The note on file is read first so that the dialog opens with it. For style 12 the code starts as
// "0" when there is no record yet. If the query gives no data set, the dialog is not shown.
void EditSubmissionNote(TKalmoraCustomActivitiesModuleForm &AForm, int AFeeLineID, int AStyle)
{
    const QString operation = QLatin1String(KalmoraServiceNames::Operation);
    QString code = AStyle == 12 ? QStringLiteral("0") : QString(), reference, note;
    std::unique_ptr<TDataSet> ds(
        AForm.OpenQuery(operation, QStringLiteral("TRANSACTION_DETAIL"), {QStringLiteral("TransactionFeeID")}, {AFeeLineID}));
    if (!ds)
        return;
    if (!ds->IsEmpty()) {
        code = ds->FieldByName(QStringLiteral("SUBMISSION_CODE"))->AsString();
        reference = ds->FieldByName(QStringLiteral("REFERENCE_NO"))->AsString();
        note = ds->FieldByName(QStringLiteral("NOTES"))->AsString();
    }
    // Frees the data set before the dialog opens, so it is not held for as long as the user takes
    // to answer.
    ds.reset();
    if (AForm.AskSubmissionNote(QString(), AStyle, code, reference, note))
        AForm.CallFunc(operation, QStringLiteral("SetSubmissionNote"), {code, reference, note, AFeeLineID});
}

// ---- apply-overpayment controls ----------------------------------------------------------------

void TKalmoraOverpaymentControls::Create(QWidget *AParent, QBoxLayout *ALayout)
{
    // The image is the unapplied payment's own kind image.
    constexpr int OverpaymentImage = 8;
    imgOverpayment = new QLabel(AParent);
    imgOverpayment->setObjectName(QStringLiteral("imgOverpayment"));
    // Guards against an image list that is shorter than expected; the label then stays empty.
    if (OverpaymentImage < KalmoraTransactionKindImages().size())
        imgOverpayment->setPixmap(QPixmap::fromImage(KalmoraTransactionKindImages().at(OverpaymentImage)));
    ALayout->addWidget(imgOverpayment);
    const auto amount = [&](const char *AName, const QString &ACaption, QLabel *&ALabel) {
        auto *edit = new QLineEdit(AParent);
        edit->setObjectName(QLatin1String(AName));
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight);
        edit->setMaximumWidth(110);
        ALabel = new QLabel(ACaption, AParent);
        ALabel->setStyleSheet(QStringLiteral("color: black;"));
        ALabel->setBuddy(edit);
        ALayout->addWidget(ALabel);
        ALayout->addWidget(edit);
        return edit;
    };
    edtTotalOverpayments = amount("edtTotalOverpayments", QStringLiteral("Unapplied payments"), lblUnappliedPayments);
    edtAppliedPayments = amount("edtAppliedPayments", QStringLiteral("Applied payments"), lblAppliedPayments);
    const auto button = [&](const char *AName, const QString &ACaption) {
        auto *b = new QPushButton(ACaption, AParent);
        b->setObjectName(QLatin1String(AName));
        ALayout->addWidget(b);
        return b;
    };
    btnApplyPayment = button("btnApplyPayment", QStringLiteral("Apply Payment"));
    btnAutoApplyOldest = button("btnAutoApplyOldest", QStringLiteral("Auto Apply Oldest"));
    btnCloseApply = button("btnCloseApply", QStringLiteral("Close"));
    SetVisible(false);
}

void TKalmoraOverpaymentControls::SetVisible(bool AVisible) const
{
    for (QWidget *w : std::initializer_list<QWidget *>{imgOverpayment, lblUnappliedPayments, edtTotalOverpayments,
                                                       lblAppliedPayments, edtAppliedPayments, btnApplyPayment,
                                                       btnAutoApplyOldest, btnCloseApply})
        if (w)
            w->setVisible(AVisible);
}

void TKalmoraOverpaymentControls::ClearAmounts() const
{
    edtTotalOverpayments->clear();
    edtAppliedPayments->clear();
}

// Works for exactly one flagged payment with a positive ID; otherwise both boxes stay empty, since
// they are cleared first. ALines is called only after that check, so the lines are not gathered in
// vain. An applied amount of zero or less also leaves its box empty.
void TKalmoraOverpaymentControls::ShowAmounts(TKalmoraEmbeddedModuleForm &AForm, int APayorID,
                                              const TStringList *APayments,
                                              const std::function<QString()> &ALines) const
{
    const QString operation = QLatin1String(KalmoraServiceNames::Operation);
    ClearAmounts();
    bool ok = false;
    const int payment = APayments->Count() == 1 ? APayments->Strings(0).toInt(&ok) : 0;
    if (!ok || payment <= 0)
        return;
    std::unique_ptr<TDataSet> ds(AForm.OpenQuery(operation, QStringLiteral("PAYMENT"), {QStringLiteral("PaymentID")}, {payment}));
    if (ds && !ds->IsEmpty())
        edtTotalOverpayments->setText(
            LocaleFormat::FormatMoney(VarToCurrency(ds->FieldByName(QStringLiteral("AMOUNT"))->Value()), 2));
    const QString lines = ALines ? ALines() : QString();
    if (lines.isEmpty())
        return;
    const Currency applied = VarToCurrency(
        AForm.CallFunc(operation, QStringLiteral("GetPayorAppliedAmount"), {APayorID, lines, payment}));
    if (applied > Currency())
        edtAppliedPayments->setText(LocaleFormat::FormatMoney(applied, 2));
}

// Returns 0 without asking the server unless exactly one payment is flagged. A negative answer is
// reported to the user here and still returned, so the caller must not show it again.
int ApplyOldestOverpayment(TKalmoraCustomActivitiesModuleForm &AForm, int APayorID, const TStringList *APayments)
{
    bool ok = false;
    const int payment = APayments->Count() == 1 ? APayments->Strings(0).toInt(&ok) : 0;
    if (!ok || payment <= 0)
        return 0;
    const int answer = VarToInt(AForm.CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("ApplyPayorOverpayment"),
                                               {APayorID, QString(), payment}));
    if (answer < 0)
        TKalmoraCustomActivitiesModuleForm::ShowApplyOverpaymentFailed();
    return answer;
}

// ---- search, chooser and option bar ---------------------------------------------------------------

bool StepSearchHits(const QStringList &AHits, int &AIndex, TKalmoraSearchStep AStep, const std::function<bool(int)> &AGo)
{
    if (AHits.isEmpty())
        return false;
    const int last = int(AHits.size()) - 1;
    switch (AStep) {
    case TKalmoraSearchStep::First: AIndex = 0; break;
    case TKalmoraSearchStep::Last: AIndex = last; break;
    case TKalmoraSearchStep::Next: AIndex = AIndex + 1 > last ? 0 : AIndex + 1; break;
    case TKalmoraSearchStep::Previous: AIndex = AIndex <= 0 ? last : AIndex - 1; break;
    }
    return AGo(AIndex);
}

// Serves the payor chooser in the caption bar by option: 0 reports the current payor as "name=ID",
// 1 supplies the list unless the caller has one, and 3 takes the chosen line. Other options leave
// everything as it is.
void PayorChooserOption(TKalmoraEmbeddedModuleForm &AForm, int AOptionID, QString &AOption, const QString &APayorName,
                        const std::function<void()> &ASwitched)
{
    TKCustomModule *m = AForm.Module();
    if (!m)
        return;
    const int payor = VarToInt(m->GetContexts(QStringLiteral("PayorID")));
    if (AOptionID == 0) {
        AOption = APayorName + QLatin1Char('=') + QString::number(payor);
    } else if (AOptionID == 1 && AOption.isEmpty()) {
        AOption = VarToStr(AForm.CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Contact"), {QStringLiteral("PA")}));
    } else if (AOptionID == 3) {
        // A payor's name may hold "=" itself.
        const int id = AOption.section(QLatin1Char('='), -1).trimmed().toInt();
        // Choosing the same payor again does nothing, so its flags are kept. An ID of 0, from text
        // without a number at the end, is ignored too.
        if (id > 0 && id != payor) {
            m->SetContexts(QStringLiteral("PayorID"), id);
            // The client search text belonged to the former payor. It is cleared, and ASwitched
            // ends the view's modes, before Update makes the module work with the new payor.
            m->SetContexts(QStringLiteral("ClientName"), QString());
            if (ASwitched)
                ASwitched();
            m->Update();
        }
    }
}

void ShowPayorViewPanels(TKalmoraEmbeddedModuleForm &AForm, int APayorID, QWidget *AGrid)
{
    AForm.ShowNotes(APayorID, QStringLiteral("PA"), -1);
    AForm.ShowKeyInformation(APayorID, -1);
    // A grid that is hidden or disabled cannot take the focus, so the focus then stays where it
    // is.
    if (AGrid->isVisible() && AGrid->isEnabled())
        AGrid->setFocus();
}

QWidget *CreateAccountOptionBar(QWidget *AParent, QHBoxLayout *&ALayout)
{
    auto *bar = new QWidget(AParent);
    bar->setObjectName(QStringLiteral("gbxOptionBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    // A style sheet without a selector also reaches the bar's child widgets, which take on this
    // background unless they set their own.
    bar->setStyleSheet(QStringLiteral("background-color: rgb(236, 239, 244);"));
    ALayout = new QHBoxLayout(bar);
    ALayout->setContentsMargins(6, 2, 6, 2);
    return bar;
}

QLabel *AccountOptionLabel(QWidget *ABar, const QString &AText, QWidget *ABuddy, bool ABold)
{
    auto *l = new QLabel(AText, ABar);
    if (ABold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    l->setStyleSheet(QStringLiteral("color: black;"));
    l->setBuddy(ABuddy);
    return l;
}

// Puts the stored contexts back into the controls and returns the payor's display name for the
// caption, or an empty text when there is no module or no such contact. The option box is set with
// its signals blocked, so restoring it does not start a reload.
QString ShowPayorViewContexts(TKalmoraEmbeddedModuleForm &AForm, QLineEdit *AClientName, QComboBox *AOption)
{
    TKCustomModule *m = AForm.Module();
    if (!m)
        return QString();
    AClientName->setText(VarToStr(m->GetContexts(QStringLiteral("ClientName"))));
    {
        const QSignalBlocker block(AOption);
        const QString option = VarToStr(m->GetContexts(QStringLiteral("Option")));
        // A missing option counts as "Y". A value the box does not hold gives -1, which is raised
        // to 0 so that the first entry shows instead of none.
        AOption->setCurrentIndex(std::max(0, AOption->findData(option.isEmpty() ? QStringLiteral("Y") : option)));
    }
    std::unique_ptr<TDataSet> payor(AForm.OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("CONTACT_DETAIL"),
                                                    {QStringLiteral("ContactID")}, {VarToInt(m->GetContexts(QStringLiteral("PayorID")))}));
    return payor && !payor->IsEmpty() ? payor->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString() : QString();
}

QString AccountDeleteQuestion(bool AServices, bool ATransfers, bool AInvoices, bool APayments)
{
    QStringList parts;
    if (AServices)
        parts << QStringLiteral("service(s)");
    if (ATransfers)
        parts << QStringLiteral("transfer(s)");
    if (AInvoices)
        parts << QStringLiteral("invoice(s)");
    if (APayments)
        parts << QStringLiteral("payment(s)");
    return QStringLiteral("Are you sure you want to delete selected %1?").arg(parts.join(QStringLiteral(", ")));
}

// Yes to the first question unapplies the whole batches behind the flagged headers, after a second
// confirmation. No goes on to the single payments. True means that a request was sent to the
// server; refusing the second confirmation ends here and does not fall through to the single
// payments.
bool UnapplyAccountPayments(TKalmoraEmbeddedModuleForm &AForm, const TStringList *APaymentHeaders)
{
    const QString operation = QLatin1String(KalmoraServiceNames::Operation);
    TKalmoraCustomResources *res = KalmoraCustomResources;
    if (!res)
        return false;
    if (res->ShowConfirmation(QStringLiteral("Do you want to unapply the whole payment batch?\r\n\r\nPress Yes to "
                                             "unapply the whole payment batch.\r\nPress No to unapply the individual "
                                             "selected payment(s) only."))) {
        if (!res->ShowConfirmation(QStringLiteral("CONFIRM: You have asked to unapply the whole payment batch."), true))
            return false;
        AForm.CallFunc(operation, QStringLiteral("UnapplyPaymentHeaders"), {TKalmoraAccountFlags::Keys(APaymentHeaders)});
        return true;
    }
    QStringList links;
    // The single payments are named by their links and not by their header ID. Entries without a
    // transaction or without links add nothing, and if none is left the user is not asked.
    for (int i = 0; i < APaymentHeaders->Count(); ++i)
        if (const auto *t = static_cast<const TKalmoraTransaction *>(APaymentHeaders->Objects(i));
            t && !t->InvoicePayments.isEmpty())
            links << t->InvoicePayments;
    if (links.isEmpty() || !res->ShowConfirmation(QStringLiteral("Are you sure you want to unapply selected payment(s)?")))
        return false;
    AForm.CallFunc(operation, QStringLiteral("UnapplyPayments"), {links.join(QLatin1Char(','))});
    return true;
}

// After the first confirmation the server is asked about the flagged payments. A positive answer
// is the header to void, and it is voided without another question. Otherwise the user is warned
// that other parts of the same payment go too and must confirm again.
bool VoidAccountOverpayments(TKalmoraEmbeddedModuleForm &AForm, const TStringList *AOverpayments)
{
    const QString operation = QLatin1String(KalmoraServiceNames::Operation);
    TKalmoraCustomResources *res = KalmoraCustomResources;
    if (!res || !res->ShowConfirmation(QStringLiteral("Are you sure you want to delete selected payment(s)?")))
        return false;
    const int location = AForm.LoginUser() ? AForm.LoginUser()->LoginLocationID() : -1;
    const QString ids = TKalmoraAccountFlags::Keys(AOverpayments);
    const bool one = AOverpayments->Count() == 1;
    const int header =
        VarToInt(AForm.CallFunc(operation, one ? QStringLiteral("ValidatePayment") : QStringLiteral("ValidatePayments"), {ids}));
    if (header > 0) {
        AForm.CallFunc(operation, QStringLiteral("VoidPaymentHeader"), {header, QString(), -1, QString(), QString(), location});
        return true;
    }
    if (!res->ShowConfirmation(
            QStringLiteral("Are you sure you want to delete the selected unapplied payment(s)?\r\n\r\nCAUTION: When "
                           "deleting unapplied payment(s). It would delete all other applied/unapplied ones within the "
                           "same payment as well!\r\n\r\nIf you just want to reverse the one only without deleting all "
                           "others, you may choose \"No\" and select \"Reverse Payment...\" from Action main menu.")))
        return false;
    AForm.CallFunc(operation, QStringLiteral("VoidPayments"), {ids, QString(), -1, QString(), QString(), location});
    return true;
}

// Sets which rows can be flagged and remembers which are expanded. The handlers copy AEvents and
// AInvoiceLinesOnly but keep AForm and AExpanded as plain pointers, so both must outlive the grid.
void TKalmoraInvoiceTreeGrid::SetTreeRules(const TKalmoraAccountTreeEvents &AEvents, TKalmoraEmbeddedModuleForm *AForm,
                                           TKalmoraExpandMemory *AExpanded,
                                           const std::function<bool()> &AInvoiceLinesOnly) const
{
    namespace L = KalmoraPayorAccountViewsLocal;
    TKGrid *grid = grdInvoices;
    const auto transactionOf = AEvents.TransactionOf;
    grid->OnBeforeSelectRow = [grid, transactionOf, AInvoiceLinesOnly](QObject *, int AIndex, bool ASelected,
                                                                       bool &Allow) {
        const TKalmoraTransaction *t = transactionOf(AIndex);
        const TKalmoraTransaction *parent = t ? t->Parent() : nullptr;
        const int parentRow = grid->GetParent(AIndex);
        // Three things are refused: flagging a deleted row, flagging a line under an invoice while
        // AInvoiceLinesOnly answers true, and unflagging a payment under an overpayment header
        // that is still flagged. To unflag such a payment, its header has to be unflagged first.
        Allow = t && !t->Deleted && !(ASelected && AInvoiceLinesOnly() && parent && parent->TransType == L::kInvoice)
                && !(!ASelected && parent && parent->TransType == L::kOverpaymentHeader && parentRow >= 0
                     && grid->GetSelected(parentRow));
    };
    grid->OnExpand = [grid, AEvents, AForm, AExpanded](QObject *, int ARow, bool AExpand) {
        const TKalmoraTransaction *t = AEvents.TransactionOf(ARow);
        if (!t || grid->GetLevel(ARow) != 0)
            return;
        // Closing an overpayment header that is not flagged unflags its payments, so no flag stays
        // on a row the user cannot see. A flagged header keeps them, as they belong to its own
        // flag.
        if (!AExpand && t->TransType == L::kOverpaymentHeader && !grid->GetSelected(ARow))
            for (int child = grid->GetFirstChild(ARow); child >= 0; child = grid->GetNextSibling(child))
                grid->SetSelected(child, false);
        // Rows opened while the tree is built come from the memory itself and must not be written
        // back to it.
        if (AEvents.Building())
            return;
        AExpanded->Set(AForm->Module(), t->ID, AExpand);
        // During a grouped update the status is left to the code that ends the update.
        if (grid->UpdateCount() == 0)
            AEvents.UpdateStatus();
    };
}

// Loads the details of the flagged rows and puts the cursor back on the transaction it was on,
// since row numbers change when lines are added.
void TKalmoraInvoiceTreeGrid::LoadFlaggedRows(const std::function<TKalmoraTransaction *(int ARow)> &ATransactionOf,
                                              const std::function<void(int ARow)> &ALoad) const
{
    const TKalmoraTransaction *current = ATransactionOf(grdInvoices->CurrentRow());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    grdInvoices->BeginUpdate();
    {
        const TFinally done([this] {
            grdInvoices->EndUpdate();
            QApplication::restoreOverrideCursor();
        });
        // Goes from the bottom up because loading adds rows below the one loaded. With rows 2 and
        // 5 flagged, loading 5 first leaves 2 in place; loading 2 first with three new lines would
        // push 5 down to 8.
        for (int row = grdInvoices->RowCount() - 1; row >= 0; --row)
            if (grdInvoices->GetSelected(row))
                ALoad(row);
    }
    for (int row = 0; row < grdInvoices->RowCount(); ++row)
        if (current && ATransactionOf(row) == current) {
            grdInvoices->SetCurrentRow(row);
            break;
        }
}

void TKalmoraInvoiceTreeGrid::FlagCurrentRow(const std::function<void(int ARow)> &ALoad) const
{
    const int row = grdInvoices->CurrentRow();
    grdInvoices->SetSelected(row, true);
    // The grid may refuse to flag the row, a deleted one for example, and then no details are
    // loaded.
    if (grdInvoices->GetSelected(row))
        ALoad(row);
}

// The variable must be the one the AInvoiceLinesOnly function of SetTreeRules reads. While it is
// true, SelectAll flags invoices but not the lines under them. It is reset on leaving, also after
// an error, so single lines can be flagged again.
void TKalmoraInvoiceTreeGrid::FlagAllRows(bool &AInvoiceLinesOnly) const
{
    AInvoiceLinesOnly = true;
    const TFinally done([&AInvoiceLinesOnly] { AInvoiceLinesOnly = false; });
    grdInvoices->SelectAll();
}

// Lists each invoice number once, in list order, and skips entries that are detached or have no
// number. With AWithStyle a line reads like "1024=7", the form that DeleteAccountInvoices splits
// again.
QStringList AccountInvoiceNumbers(const TStringList *AInvoices, bool AWithStyle)
{
    QStringList lines, seen;
    for (int i = 0; i < AInvoices->Count(); ++i) {
        const auto *t = static_cast<const TKalmoraTransaction *>(AInvoices->Objects(i));
        if (!t || t->Number.trimmed().isEmpty() || seen.contains(t->Number))
            continue;
        seen << t->Number;
        lines << (AWithStyle ? t->Number + QLatin1Char('=') + QString::number(t->InvoiceStyleID) : t->Number);
    }
    return lines;
}

// Validates the invoices, voids the electronic claims among them and then deletes what may be
// deleted. An invoice whose claim cannot be voided is taken off the list, and the others are still
// deleted. False means that validation failed, nothing was left to delete or the server answered
// with a negative number.
bool DeleteAccountInvoices(TKalmoraCustomActivitiesModuleForm &AForm, const TStringList *AInvoices,
                           const std::function<bool(const QString &)> &AValidate)
{
    constexpr int ElectronicClaimStyle = 21;
    QStringList numbers, styles;
    for (const QString &line : AccountInvoiceNumbers(AInvoices, true)) {
        numbers << line.section(QLatin1Char('='), 0, 0);
        styles << line.section(QLatin1Char('='), 1);
    }
    const QString all = numbers.join(QLatin1Char(','));
    // AValidate, when given, replaces the form's own check. It gets the full list, before any
    // claim is voided, so a refusal leaves the claims as they were.
    if (numbers.isEmpty() || !(AValidate ? AValidate(all) : AForm.ValidateInvoiceEdit(all)))
        return false;
    QStringList voided;
    bool refused = false;
    // Runs backwards because numbers shrinks while styles does not. Removing index 2 leaves 0 and
    // 1 of both lists matched; a forward loop would read the wrong style after the first removal.
    for (qsizetype i = numbers.size() - 1; i >= 0; --i) {
        if (styles.at(i).toInt() != ElectronicClaimStyle)
            continue;
        const std::unique_ptr<TKalmoraInvoiceStyle> style = CreateInvoiceStyle(ElectronicClaimStyle, -1, numbers.at(i));
        if (!style)
            continue;
        if (!style->Invalidate(numbers.at(i))) {
            numbers.removeAt(i);
            refused = true;
        } else if (style->Prepared()) {
            voided << numbers.at(i);
        }
    }
    if (refused && KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Deleting Invoice(s)..."),
                                            QStringLiteral("One or more Telus eClaims can not be voided."), QString());
    const bool deleted = !numbers.isEmpty()
                         && VarToInt(AForm.CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("DeleteInvoices"),
                                                    {numbers.join(QLatin1Char(','))}))
                                >= 0;
    if (!voided.isEmpty())
        AForm.ProcessDeletedInvoices(voided.join(QLatin1Char(',')), AForm.LoginUser() ? AForm.LoginUser()->ID() : -1);
    return deleted;
}

// A service that has a payment or an invoice under it can be edited only by a user with the right
// to delete that kind. The first child that stands in the way shows the message and ends the
// check. A null service, or one without children, counts as editable.
bool TreatmentEditable(const TKalmoraTransaction *AService, const std::function<bool(int ARight)> &ARight)
{
    namespace L = KalmoraPayorAccountViewsLocal;
    for (int i = 0; AService && i < AService->ChildCount(); ++i) {
        const int kind = AService->GetChild(i)->TransType;
        if ((kind == L::kPayment && !ARight(KalmoraActionRights::DeletePayments)) || (kind == L::kInvoice && !ARight(KalmoraActionRights::DeleteInvoices))) {
            if (KalmoraCustomResources)
                KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Edit Treatment"),
                                                    QStringLiteral("Can not edit the treatment!"),
                                                    QStringLiteral("The treatment has been either paid or invoiced."));
            return false;
        }
    }
    return true;
}

// Builds the menu of the other styles an invoice can change to, or returns null when there is none
// to offer: without permission, for a row that is not an invoice, for one whose party is the
// client, or for a negative billed amount.
QMenu *InvoiceStyleMenu(QWidget *AParent, const TKalmoraTransaction *ATransaction, bool AAllowed, const QString &AName,
                        const std::function<void(int AStyle)> &AChange)
{
    namespace L = KalmoraPayorAccountViewsLocal;
    const TKalmoraTransaction *t = ATransaction;
    if (!AAllowed || !t || t->TransType != L::kInvoice || t->PartyID == t->ClientID || t->Billed < Currency())
        return nullptr;
    TStringList styles;
    GetInvoiceStyleList(&styles);
    auto *menu = new QMenu(QStringLiteral("Change Invoice Style"), AParent);
    if (!AName.isEmpty())
        menu->setObjectName(AName);
    for (int i = 0; i < styles.Count(); ++i) {
        const int style = styles.ValueFromIndex(i).toInt();
        if (style == t->InvoiceStyleID)
            continue;
        QAction *a = menu->addAction(styles.Names(i));
        a->setData(style);
        // The action is also the context object, so the connection ends when the action is
        // deleted. AChange and the style are copied, because the menu is used after this function
        // has returned.
        QObject::connect(a, &QAction::triggered, a, [AChange, style] { AChange(style); });
    }
    // Happens when the current style is the only one listed. The menu already has a parent, so it
    // is deleted here and does not linger until that parent goes.
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}
