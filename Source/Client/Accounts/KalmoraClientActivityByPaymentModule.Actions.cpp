// The account by payment's actions on flagged rows: voiding, unapplying,
// reversing and transferring payments, receipts, a payment's method, comment
// and location, and the functions published for the Actions menu.
#include "Accounts/KalmoraClientActivityByPaymentModule.h"
#include "Catalogue/KalmoraActionRights.h"

#include "Accounts/KalmoraTransferPaymentDialog.h"
#include "DB.h"
#include "FieldFormat.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraCommentDialog.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QComboBox>
#include <QMenu>

namespace KalmoraClientActivityByPaymentModuleActionsLocal {
// Service name the CallFunc calls below are made with; the query for the location menu goes to the
// Lookup service instead.
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
// These repeat values of TKind in KalmoraClientActivityByPaymentModule.cpp and are compared with
// TransType, so both places have to change together.
constexpr int kPayment = 6;
constexpr int kOverpaymentHeader = 7;
constexpr int kOverpayment = 8;
} // namespace KalmoraClientActivityByPaymentModuleActionsLocal

// Payments (with payment transfers) first, then applied amounts of other
// payments, then reversals; a declined question skips only its own step.
void TKalmoraClientActivityByPaymentModuleForm::DeleteSelected()
{
    namespace L = KalmoraClientActivityByPaymentModuleActionsLocal;
    ApplyChanges();
    TKalmoraCustomResources *res = KalmoraCustomResources;
    if (!res)
        return;
    const int location = LoginUser() ? LoginUser()->LoginLocationID() : -1;
    bool called = false;
    if ((FPaymentHeaderSelections->Count() > 0 || FPaymentTransferHeaderSelections->Count() > 0) && Access(KalmoraActionRights::DeleteOverpayments)) {
        // Payments and payment transfers go out as one comma list under one question: payments 12
        // and 15 with transfer 31 give "12,15,31". A comma in the text picks the plural function,
        // a lone ID the singular one.
        QString ids = TKalmoraAccountFlags::Keys(FPaymentHeaderSelections);
        const QString transfers = TKalmoraAccountFlags::Keys(FPaymentTransferHeaderSelections);
        if (!transfers.isEmpty())
            ids += (ids.isEmpty() ? QString() : QStringLiteral(",")) + transfers;
        if (res->ShowConfirmation(QStringLiteral("Are you sure you want to delete the whole selected payment(s)?"))) {
            CallFunc(L::Operation,
                     ids.contains(QLatin1Char(',')) ? QStringLiteral("VoidPaymentHeaders") : QStringLiteral("VoidPaymentHeader"),
                     {ids, QString(), -1, QString(), QString(), location});
            called = true;
        }
    }
    // OwnFlagged leaves out lines whose payment is flagged too, so a line is not sent on top of
    // its payment. It looks at the flags, not at the answer given above, so those lines also stay
    // out after a declined question.
    const QString applied = Access(KalmoraActionRights::DeletePayments) ? OwnFlagged(FAppliedPaymentSelections) : QString();
    // FReversalsNeedUnapply decides two things for reversals: which right they need, and whether
    // they wait for the unapply question. When it is off they are voided without being asked
    // about.
    const QString reversals =
        Access(FReversalsNeedUnapply ? KalmoraActionRights::DeletePayments : KalmoraActionRights::DeleteOverpayments) ? OwnFlagged(FReversePaymentSelections) : QString();
    // One answer covers the applied amounts and, with FReversalsNeedUnapply set, the reversals as
    // well; a no then leaves both as they are.
    bool unapply = true;
    if (!applied.isEmpty() || (FReversalsNeedUnapply && !reversals.isEmpty()))
        unapply = res->ShowConfirmation(QStringLiteral("Are you sure you want to unapply selected payment(s)?"));
    if (unapply && !applied.isEmpty()) {
        CallFunc(L::Operation, QStringLiteral("UnapplyPayments"), {applied});
        called = true;
    }
    if (!reversals.isEmpty() && (unapply || !FReversalsNeedUnapply)) {
        CallFunc(L::Operation,
                 reversals.contains(QLatin1Char(',')) ? QStringLiteral("VoidReversePayments")
                                                      : QStringLiteral("VoidReversePayment"),
                 {reversals});
        called = true;
    }
    // Nothing was sent to the server, so the flags and the tree stay as they are.
    if (!called)
        return;
    // A rebuild reattaches flags by ID, so they are dropped before the reload; otherwise they
    // would carry over to the rows that come back.
    FFlags.Clear();
    UpdateModule();
}

// Edits the one flagged payment, which need not be the current row; the current row is remembered
// just to return to it afterwards.
void TKalmoraClientActivityByPaymentModuleForm::EditPayment()
{
    ApplyChanges();
    const TKalmoraTransaction *current = TransactionOf(grdPayments->CurrentRow());
    // Copied as plain numbers because BuildPayments destroys the transactions, which would leave
    // the pointer dangling after a reload. The kind is kept with the ID so that a row of another
    // kind with the same number does not match.
    const int currentID = current ? current->ID : 0;
    const int currentKind = current ? current->TransType : 0;
    if (FPaymentHeaderSelections->Count() != 1 || !FPaymentHeaderSelections->Objects(0))
        return;
    const int header = FPaymentHeaderSelections->Strings(0).toInt();
    const bool changed = Operations.EditPaymentMethod ? Operations.EditPaymentMethod(header, -1)
                                                      : EditPaymentMethod(header, -1);
    if (changed)
        UpdateModule();
    // The row the user was on, found again after the reload.
    for (int row = 0; row < grdPayments->RowCount(); ++row)
        if (const TKalmoraTransaction *t = TransactionOf(row); t && t->ID == currentID && t->TransType == currentKind) {
            grdPayments->ScrollToRow(row);
            grdPayments->SetCurrentRow(row);
            grdPayments->update();
            break;
        }
}

void TKalmoraClientActivityByPaymentModuleForm::Comments()
{
    const int row = grdPayments->CurrentRow();
    TKalmoraTransaction *t = TransactionOf(row);
    if (!t || t->TransType != KalmoraClientActivityByPaymentModuleActionsLocal::kOverpayment)
        return;
    const QString title = QStringLiteral("Write comments for Overpayment on %1").arg(FieldFormat::DisplayDate(t->Date));
    // Edited as a copy, so a cancelled dialog leaves the row's comment unchanged.
    QString text = t->Comments;
    bool ok = false;
    if (Operations.CommentDialog) {
        ok = Operations.CommentDialog(title, text);
    } else {
        bool attachment = false;
        TKalmoraCommentDialogForm dialog(this);
        ok = dialog.Execute(title, false, text, attachment, 1024, false);
    }
    if (!ok)
        return;
    CallFunc(KalmoraClientActivityByPaymentModuleActionsLocal::Operation, QStringLiteral("SetPaymentComments"), {text, t->ID});
    // The row is updated in place instead of reloading the tree. FillRow also renews the note
    // picture, which appears with a first text and goes when the comment is emptied.
    t->Comments = text;
    FillRow(row);
    grdPayments->update();
}

void TKalmoraClientActivityByPaymentModuleForm::DoTransferPayment()
{
    // TransferPayment tests the count as well, but reading entry 0 below depends on it, so it is
    // checked again here.
    if (FUnappliedPaymentSelections->Count() != 1)
        return;
    const int payment = FUnappliedPaymentSelections->Strings(0).toInt();
    // Goes into the dialog as the incident on screen; what it holds afterwards is sent as the
    // target, together with the amount.
    int incident = SelectedIncident();
    Currency amount;
    bool ok = false;
    if (Operations.TransferPaymentDialog) {
        ok = Operations.TransferPaymentDialog(payment, incident, amount);
    } else {
        TKalmoraTransferPaymentDialogForm dialog(this);
        ok = dialog.Execute(payment, incident, amount);
    }
    if (!ok)
        return;
    const int location = LoginUser() ? LoginUser()->LoginLocationID() : -1;
    // A positive answer reloads the tree; zero or less leaves rows and flags untouched.
    if (VarToInt(CallFunc(KalmoraClientActivityByPaymentModuleActionsLocal::Operation, QStringLiteral("TransferPayment"),
                          {payment, incident, QVariant::fromValue(amount), location}))
        > 0)
        UpdateModule();
}

// The receipts of the flagged payments; with AWithPayments also of the
// flagged applied, unapplied and reversed amounts.
void TKalmoraClientActivityByPaymentModuleForm::PrintReceipts(bool AWithPayments, bool AWithDetails)
{
    // Keys joins a list's IDs with commas, so applied 5 and 6 and unapplied 9 end up as "5,6,9".
    // Unlike in DeleteSelected, lines stay in even when their payment is flagged too.
    const QString headers = TKalmoraAccountFlags::Keys(FPaymentHeaderSelections);
    QStringList payments;
    if (AWithPayments)
        for (const TStringList *list : {FAppliedPaymentSelections, FUnappliedPaymentSelections, FReversePaymentSelections})
            if (list->Count() > 0)
                payments << TKalmoraAccountFlags::Keys(list);
    // Without the payment lines a flagged payment is required. With them no test is made here,
    // because the published functions have already checked that one of the four lists is filled.
    if (!AWithPayments && headers.isEmpty())
        return;
    if (Operations.PrintPaymentReceipt)
        Operations.PrintPaymentReceipt(headers, payments.join(QLatin1Char(',')), AWithDetails);
    else
        PrintPaymentReceipt(headers, payments.join(QLatin1Char(',')), IncidentContext(), AWithDetails);
}

// Runs whenever the submenu opens, so its check mark follows the current row. The menu is emptied
// first and stays empty on a row that is not a payment or when the query gives no answer.
void TKalmoraClientActivityByPaymentModuleForm::FillLocationMenu(QMenu *AMenu)
{
    namespace L = KalmoraClientActivityByPaymentModuleActionsLocal;
    AMenu->clear();
    const TKalmoraTransaction *t = TransactionOf(grdPayments->CurrentRow());
    if (!t || (t->TransType != L::kPayment && t->TransType != L::kOverpaymentHeader))
        return;
    std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Locations"), {}, {}));
    if (!ds)
        return;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const int id = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
        QAction *a = AMenu->addAction(ds->FieldByName(QStringLiteral("CODE"))->AsString());
        a->setCheckable(true);
        a->setChecked(id == t->LocationID);
        a->setData(id);
        // The ID is captured by value, since the data set is gone by the time an item is clicked.
        // ChangePaymentLocation then looks up the current row again.
        connect(a, &QAction::triggered, this, [this, id] { ChangePaymentLocation(id); });
    }
}

void TKalmoraClientActivityByPaymentModuleForm::ChangePaymentLocation(int ALocationID)
{
    namespace L = KalmoraClientActivityByPaymentModuleActionsLocal;
    TKalmoraTransaction *t = TransactionOf(grdPayments->CurrentRow());
    if (ALocationID <= 0 || !t || (t->TransType != L::kPayment && t->TransType != L::kOverpaymentHeader))
        return;
    // The location kept is the one the server answers with, not the one requested; zero or less
    // changes nothing. FillRow shows no location, so the row needs no refill, and the menu reads
    // the new value when it next opens.
    const int answer = VarToInt(CallFunc(L::Operation, QStringLiteral("SetPaymentLocation"), {t->ID, ALocationID}));
    if (answer > 0)
        t->LocationID = answer;
}

// ---- published functions -----------------------------------------------------------------------------

QVariant TKalmoraClientActivityByPaymentModuleForm::ReversePayments(const QVariantList &Args)
{
    const bool flagged = FAppliedPaymentSelections->Count() > 0 || FUnappliedPaymentSelections->Count() > 0;
    return PublishedAction(Args, flagged && Access(KalmoraActionRights::ReversePayments), [this] {
        QStringList ids;
        // Unapplied amounts are put first: unapplied 9 with applied 5 and 6 gives 9, 5, 6.
        for (const TStringList *list : {FUnappliedPaymentSelections, FAppliedPaymentSelections})
            if (list->Count() > 0)
                ids << TKalmoraAccountFlags::Keys(list);
        TStringList payments;
        payments.SetCommaText(ids.join(QLatin1Char(',')));
        if (payments.Count() == 0)
            return;
        if (Operations.ReversePaymentList)
            Operations.ReversePaymentList(&payments);
        else
            ReversePaymentList(&payments);
        UpdateModule();
    });
}

QVariant TKalmoraClientActivityByPaymentModuleForm::TransferPayment(const QVariantList &Args)
{
    // The entry's object can be null, so the test below checks the pointer before reading the
    // contact type.
    const auto *payment = FUnappliedPaymentSelections->Count() == 1
                              ? static_cast<const TKalmoraTransaction *>(FUnappliedPaymentSelections->Objects(0))
                              : nullptr;
    const bool available = payment && payment->ContactType == QLatin1String("PT") && Access(KalmoraActionRights::TransferUnappliedPayments);
    return PublishedAction(Args, available, [this] { DoTransferPayment(); });
}

QVariant TKalmoraClientActivityByPaymentModuleForm::ProduceReceipts(const QVariantList &Args)
{
    // Flagged payment transfers do not count here, because PrintReceipts does not read their list.
    const bool flagged = FPaymentHeaderSelections->Count() > 0 || FAppliedPaymentSelections->Count() > 0
                         || FUnappliedPaymentSelections->Count() > 0 || FReversePaymentSelections->Count() > 0;
    return PublishedAction(Args, flagged && Access(KalmoraActionRights::ProduceReceipts), [this] {
        ApplyChanges();
        PrintReceipts(true, false);
    });
}

QVariant TKalmoraClientActivityByPaymentModuleForm::ProducePaymentReceipts(const QVariantList &Args)
{
    const bool flagged = FPaymentHeaderSelections->Count() > 0 || FAppliedPaymentSelections->Count() > 0
                         || FUnappliedPaymentSelections->Count() > 0 || FReversePaymentSelections->Count() > 0;
    // Differs from ProduceReceipts in the last argument alone, which asks for the details.
    return PublishedAction(Args, flagged && Access(KalmoraActionRights::ProduceReceipts), [this] {
        ApplyChanges();
        PrintReceipts(true, true);
    });
}

QVariant TKalmoraClientActivityByPaymentModuleForm::ShowWordDocument(const QVariantList &Args)
{
    // The step holds its own copy of Args. QList::value returns an invalid variant past the end,
    // so a short argument list does not read out of range.
    return PublishedAction(Args, cbxIncidents->count() > 0 && Access(KalmoraScreens::WordIntegration), [this, Args] {
        OpenWordDocument(VarToStr(Args.value(1)), VarToStr(Args.value(2)), ClientID(), IncidentContext());
    });
}

namespace KalmoraClientActivityByPaymentModuleActionsLocal {
// Being at namespace scope, this object is constructed during static initialization, without a
// call from any function here.
const TKalmoraModuleRegistrar<TKalmoraClientActivityByPaymentModule> Registrar;
} // namespace KalmoraClientActivityByPaymentModuleActionsLocal
