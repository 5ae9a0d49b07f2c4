// The tree of the payor account by service: building it from the server's
// rows, the incidents' services read when needed, the flags and the status,
// the footers and the client search.
#include "Accounts/KalmoraPayorActivityByServiceModule.h"

#include "FieldValue.h"
#include "Billing/KalmoraInvoiceStyle.h"
#include "DB.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraUtils.h"
#include "LocaleFormat.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace KalmoraPayorActivityByServiceModuleTreeLocal {

using TForm = TKalmoraPayorActivityByServiceModuleForm;
constexpr int FlagImage = 2;
constexpr int NoteImage = 5;
constexpr int FemaleImage = 10;

// The cells a row kind fills.
struct TCells
{
    // CellsOf fills these flags by position, so a new or moved member shifts the meaning of every
    // row in its table. FillRow reads them by name, and Counts stands for five columns at once:
    // the quantity text, items, units, duration and visits.
    bool Date, Counts, Code, Description, Provider, Charged, Billed, Due;
};

// Kinds without a case of their own, such as ttFee and ttTransferFrom, take the default and fill
// just the date and the charged amount. The paid and adjustment columns are not in the table,
// because FillRow decides them from the kind and the amounts.
TCells CellsOf(int AKind)
{
    switch (AKind) {
    case TForm::ttIncident: return {false, true, false, true, false, true, true, true};
    case TForm::ttService: return {true, true, true, true, true, true, true, true};
    case TForm::ttFeeTax: return {true, false, true, true, false, true, false, false};
    case TForm::ttInvoice: return {true, false, false, true, false, false, true, true};
    case TForm::ttPayment: return {true, false, true, true, false, false, false, true};
    case TForm::ttOverpaymentHeader: return {false, false, false, false, false, false, false, true};
    case TForm::ttOverpayment: return {true, false, true, true, false, false, false, true};
    case TForm::ttTransferTo: return {true, false, false, true, false, true, true, true};
    default: return {true, false, false, false, false, true, false, false};
    }
}

QString Count(int AValue)
{
    // Zero becomes an empty text so that a count column or its footer stays blank: 0 gives
    // nothing, 3 gives "3".
    return AValue == 0 ? QString() : QString::number(AValue);
}

} // namespace KalmoraPayorActivityByServiceModuleTreeLocal

// The new record goes to the end of FTransactions, and AddTopRow and AddChildTransaction take the
// row's data from that end. Nothing else may be created between this call and the one that adds
// the row, or the row would carry another transaction.
TKalmoraTransaction *TKalmoraPayorActivityByServiceModuleForm::CreateTransaction(TKalmoraTransaction *AParent,
                                                                                 TDataSet *ds)
{
    // Each record has its own heap object, so the pointers held by grid rows, flag lists and child
    // transactions stay valid while the container grows. They end when BuildTree clears
    // FTransactions.
    FTransactions.push_back(std::make_unique<TKalmoraInvoiceRowData>(AParent));
    ReadTransaction(FTransactions.back()->Transaction, ds);
    return &FTransactions.back()->Transaction;
}

// Copies the current row of the dataset and does not move it; the caller steps through the rows.
// BuildTree and LoadIncidentTransactions both come here through CreateTransaction, so both answers
// are read by the same field names.
void TKalmoraPayorActivityByServiceModuleForm::ReadTransaction(TKalmoraTransaction &t, TDataSet *ds)
{
    t.ID = FieldValue::Integer(ds, "ID");
    t.ClientID = FieldValue::Integer(ds, "CLIENT_ID");
    t.ClientName = FieldValue::Text(ds, "CLIENT_NAME");
    t.IncidentID = FieldValue::Integer(ds, "INCIDENT_ID");
    t.InvoiceStyleID = FieldValue::Integer(ds, "INVOICESTYLE_ID");
    t.TransType = FieldValue::Integer(ds, "TRANSACTION_TYPE");
    t.Date = FieldValue::Date(ds, "TRANSACTION_DATE");
    t.OriginalDate = FieldValue::Date(ds, "ORIGINAL_SERVICEDATE");
    t.PartyID = FieldValue::Integer(ds, "PARTY_ID");
    t.ChargedTo = FieldValue::Text(ds, "CHARGED_TO");
    t.Quantity = FieldValue::Text(ds, "QUANTITY");
    t.Code = FieldValue::Text(ds, "CODE");
    t.Description = FieldValue::Text(ds, "DESCRIPTION");
    t.Provider = FieldValue::Text(ds, "PROVIDER");
    t.Charged = FieldValue::Money(ds, "CHARGED");
    t.Billed = FieldValue::Money(ds, "BILLED");
    t.Paid = FieldValue::Money(ds, "PAID");
    t.Adjustments = FieldValue::Money(ds, "ADJ");
    t.Due = FieldValue::Money(ds, "DUE");
    t.Tax = FieldValue::Money(ds, "TAX");
    t.Transfer = FieldValue::Money(ds, "TRANSFER_AMOUNT");
    t.RemittanceCode = FieldValue::Text(ds, "REMITTANCE_CODE");
    t.Gender = FieldValue::Text(ds, "GENDER");
    t.PredictiveAmount = FieldValue::Money(ds, "PREDICTIVE_AMOUNT");
    t.Number = FieldValue::Text(ds, "NUMBER");
    t.Comments = FieldValue::Text(ds, "COMMENTS");
    t.AttachmentIncluded = FieldValue::Yes(ds, "ATTACHMENT_INCLUDED");
    t.Duration = FieldValue::Integer(ds, "DURATION");
    t.Visits = FieldValue::Integer(ds, "VISITS");
    t.Items = FieldValue::Integer(ds, "ITEMS");
    t.Units = FieldValue::Money(ds, "UNITS");
    t.PayorCount = FieldValue::Integer(ds, "PAYOR_COUNT");
    t.ContactType = FieldValue::Text(ds, "CONTACT_TYPE");
    // Only incidents and services take these two counts from the answer. The grid's formatting and
    // the totals use such counts to tell "billed or paid, but zero" from "never billed or paid";
    // other kinds keep what the transaction already held.
    if (t.TransType == ttIncident || t.TransType == ttService) {
        t.InvoiceCount = FieldValue::Integer(ds, "INVOICE_COUNT");
        t.PaymentCount = FieldValue::Integer(ds, "PAYMENT_COUNT");
    }
    t.Applied.clear();
}

// The caller works out AFlagged beforehand, since an incident is matched by its incident key and
// the overpayment header by its own saved key. The return value is the row index that BuildTree
// keeps as the parent for what follows.
int TKalmoraPayorActivityByServiceModuleForm::AddTopRow(TKalmoraTransaction *ATransaction, bool AFlagged)
{
    grdTransactions->AddRow(1, FTransactions.back().get(), false);
    const int row = grdTransactions->LastAddedRow();
    // The tag carries the invoice style, the same as on child rows, while the transaction itself
    // is the row's data.
    grdTransactions->GetRows(row)->Tag = ATransaction->InvoiceStyleID;
    grdTransactions->GetRows(row)->Selected = AFlagged;
    // The selection cell shows an image index, and -1 stands for no picture. It has to agree with
    // the Selected state set just above, as the OnSetSelected handler keeps the two in step later.
    grdTransactions->GetCell(colSelection->Index(), row)
        ->SetAsInteger(AFlagged ? KalmoraPayorActivityByServiceModuleTreeLocal::FlagImage : -1);
    FillRow(row);
    return row;
}

// A child ends up flagged for either of two reasons: its key was already in the list of its kind,
// or its parent row is flagged. Flag an unopened incident and then load it with three services,
// and all three enter the service list here.
int TKalmoraPayorActivityByServiceModuleForm::AddChildTransaction(int AParentRow, TKalmoraTransaction *ATransaction)
{
    const bool parentFlagged = grdTransactions->GetSelected(AParentRow);
    grdTransactions->AddChildRow(AParentRow, kcrLast, FTransactions.back().get());
    const int row = grdTransactions->LastAddedRow();
    grdTransactions->GetRows(row)->Tag = ATransaction->InvoiceStyleID;
    // The list depends on the kind, and a kind without a list gives null. The parent's flag is
    // then not passed on, because there is nowhere to record the key.
    TStringList *list = ATransaction->TransType == ttIncident ? nullptr : SelectionListOf(ATransaction->TransType);
    bool flagged = TKalmoraAccountFlags::Reattach(list, ATransaction->ID, ATransaction);
    if (parentFlagged && list) {
        // The key has to be put in the list as well as shown on the row, since CountFlagged and
        // the actions work from the lists and not from the grid's selection.
        TKalmoraAccountFlags::Set(list, ATransaction->ID, ATransaction, true);
        flagged = true;
    }
    grdTransactions->GetRows(row)->Selected = flagged;
    grdTransactions->GetCell(colSelection->Index(), row)
        ->SetAsInteger(flagged ? KalmoraPayorActivityByServiceModuleTreeLocal::FlagImage : -1);
    FillRow(row);
    return row;
}

// Reopens a row the user had open before, so it must run after the row's children exist. That is
// why BuildTree calls it for the previous service or top row when the next one begins, and once
// more after the loop. It is also called with -1 while there is no previous row, which the test
// for a missing transaction has to end.
void TKalmoraPayorActivityByServiceModuleForm::RestoreExpansion(int ARow)
{
    const TKalmoraTransaction *t = TransactionOf(ARow);
    if (!t)
        return;
    if (grdTransactions->GetLevel(ARow) == 0) {
        // An incident is remembered by its incident key and the overpayment header by its ID. The
        // OnExpand handler stores the same keys, so the two places must change together.
        if (!FExpandLevel0.Contains(t->TransType == ttIncident ? t->IncidentID : t->ID))
            return;
        // An incident may arrive without its services; they are read now because the row can only
        // be opened if it has children. For the overpayment header, or an incident that already
        // has children, the call returns at once.
        LoadIncidentTransactions(ARow);
    } else if (!FExpandLevel1.Contains(t->ID)) {
        return;
    }
    grdTransactions->SetExpanded(ARow, grdTransactions->HasChildren(ARow));
}

// One pass over the answer inside one grid update: incidents and the
// unapplied payments' header at the top, services under the incident before
// them, lines under the service before them; flags and open rows come back
// by key. A line with no service before it stops the pass: what was built
// stays and the screen leaves its building state.
void TKalmoraPayorActivityByServiceModuleForm::BuildTree(TDataSet *ADataSet)
{
    // Declared before the cleanup below, so by the C++ order of destruction it ends after that
    // cleanup has run.
    const TKalmoraAccountFlags::TRebuild rebuild(FFlags);
    grdTransactions->BeginUpdate();
    FUpdatingTree = true;
    Currency unapplied;
    // Runs on the normal end and when an exception leaves the pass, so the grid update is always
    // closed. EndUpdate comes before UpdateStatus because UpdateStatus does nothing while an
    // update is open.
    const TFinally done([&, this] {
        FUpdatingTree = false;
        // Only a positive sum of unapplied payments counts as having overpayments, and this
        // enables the apply action. With none left, the saved header key and the overpayment flags
        // are dropped too, so they cannot be counted for rows that no longer matter.
        FHasOverpayments = unapplied > Currency();
        if (!FHasOverpayments) {
            FOverpaymentHeader.clear();
            FOverpaymentSelections->Clear();
        }
        FFlags.Purge();
        Overpayment.ClearAmounts();
        grdTransactions->EndUpdate();
        UpdateStatus(false);
    });
    // The rows go before the transactions, because each row holds a pointer into FTransactions.
    grdTransactions->ClearRows(false);
    FTransactions.clear();
    FTotalItems = 0;
    FServiceSeen = false;
    FSearchResults.clear();
    FSearchIndex = -1;
    if (!ADataSet->Active())
        ADataSet->Open();
    int top = -1, service = -1;
    // The order of the answer carries the structure: top and service hold the row indexes that
    // later rows attach to. For incident, service, invoice, service the invoice goes under the
    // first service, and the second service goes back under the incident.
    for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next()) {
        const int kind = FieldValue::Integer(ADataSet, "TRANSACTION_TYPE");
        if (kind == ttTotals) {
            // The totals row fills the footers and adds no row to the tree. FServiceSeen counts
            // only services read before this point, including those loaded for a reopened
            // incident.
            SetFooters(ADataSet, FServiceSeen);
            continue;
        }
        if (kind == ttIncident || kind == ttOverpaymentHeader) {
            // The previous service is reopened before its incident, and both before the new
            // transaction is created, because reopening an incident can itself append transactions
            // to FTransactions.
            RestoreExpansion(service);
            RestoreExpansion(top);
            // Without this reset, a line that follows a new incident directly would be hung under
            // the last service of the incident before it, and not be caught as having no service.
            service = -1;
            TKalmoraTransaction *t = CreateTransaction(nullptr, ADataSet);
            // Counts top rows only, the incidents and the overpayment header. Services and lines
            // do not raise the total shown in the status.
            ++FTotalItems;
            const bool flagged = kind == ttIncident ? TKalmoraAccountFlags::Reattach(FIncidentSelections, t->IncidentID, t)
                                                    : !FOverpaymentHeader.isEmpty() && FOverpaymentHeader == QString::number(t->ID);
            top = AddTopRow(t, flagged);
            continue;
        }
        const bool underTop = kind == ttService || kind == ttOverpayment;
        if ((underTop && top < 0) || (!underTop && service < 0))
            throw Exception(QStringLiteral("No Transaction Header"));
        TKalmoraTransaction *t = CreateTransaction(TransactionOf(underTop ? top : service), ADataSet);
        if (kind == ttService) {
            RestoreExpansion(service);
            FServiceSeen = true;
            service = AddChildTransaction(top, t);
            continue;
        }
        if (kind == ttOverpayment)
            unapplied += t->TotalPaid();
        AddChildTransaction(underTop ? top : service, t);
    }
    RestoreExpansion(service);
    RestoreExpansion(top);
}

// Reads the services and lines of one incident, either while BuildTree reopens it or when the user
// flags or expands it. Rows of another kind, below the top level, or with children already are
// left alone, so calling it again does not add the services twice.
void TKalmoraPayorActivityByServiceModuleForm::LoadIncidentTransactions(int ARow)
{
    TKalmoraTransaction *incident = TransactionOf(ARow);
    if (!incident || incident->TransType != ttIncident || grdTransactions->GetLevel(ARow) != 0
        || grdTransactions->HasChildren(ARow))
        return;
    // The guard restores the cursor on every way out, including the return when the query gives no
    // dataset.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TFinally restore([] { QApplication::restoreOverrideCursor(); });
    std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("PAYOR_INCIDENTTRANSACTIONS"),
                                           {QStringLiteral("PayorID"), QStringLiteral("IncidentID"),
                                            QStringLiteral("Actived"), QStringLiteral("UserID")},
                                           {PayorID(), incident->IncidentID, cbxOption->currentData().toString(),
                                            LoginUser() ? LoginUser()->ID() : -1}));
    if (!ds)
        return;
    // Opens an update only if none is running. Inside BuildTree the outer update stays in charge,
    // and the grid is released once at its end.
    const bool outer = grdTransactions->UpdateCount() == 0;
    if (outer)
        grdTransactions->BeginUpdate();
    const TFinally end([this, outer] {
        if (outer)
            grdTransactions->EndUpdate();
    });
    try {
        int service = -1;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const int kind = FieldValue::Integer(ds.get(), "TRANSACTION_TYPE");
            // The answer's totals are skipped here, so the footers keep the figures of the whole
            // account and do not change to those of one incident.
            if (kind == ttTotals)
                continue;
            if (kind != ttService && service < 0)
                throw Exception(QStringLiteral("No Transaction Header"));
            TKalmoraTransaction *t = CreateTransaction(kind == ttService ? incident : TransactionOf(service), ds.get());
            if (kind != ttService) {
                AddChildTransaction(service, t);
                continue;
            }
            // Remembered open services are reopened only during a rebuild. When the user expands
            // an incident by hand, its services come up closed.
            if (FUpdatingTree)
                RestoreExpansion(service);
            FServiceSeen = true;
            service = AddChildTransaction(ARow, t);
        }
        if (FUpdatingTree)
            RestoreExpansion(service);
    } catch (const Exception &e) {
        // During a rebuild the exception goes on to BuildTree, which stops its pass, and the
        // constructor's load handler shows the message. Outside a rebuild it is shown here, and
        // the rows already added stay.
        if (FUpdatingTree)
            throw;
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, windowTitle(), e.Message(), QString());
    }
}

// Which cells a row kind fills, by the table of CellsOf.
void TKalmoraPayorActivityByServiceModuleForm::FillRow(int ARow)
{
    namespace L = KalmoraPayorActivityByServiceModuleTreeLocal;
    // Everything shown comes from the row's transaction, so the row's data must be set before this
    // is called. A row without one is left blank.
    const TKalmoraTransaction *t = TransactionOf(ARow);
    if (!t)
        return;
    const auto set = [this, ARow](TKCustomColumn *AColumn, const QString &AText) {
        grdTransactions->SetCells(AColumn->Index(), ARow, AText);
    };
    const int kind = t->TransType;
    const bool female = kind == ttIncident && t->Gender == QLatin1String("F");
    // The transaction kind doubles as the picture index, except for incidents with gender "F",
    // which have a picture of their own. The order of the kinds and of the pictures therefore have
    // to match.
    grdTransactions->GetCell(colTransactionType->Index(), ARow)->SetAsInteger(female ? L::FemaleImage : kind);
    const bool noted = (kind == ttService || kind == ttOverpayment) && !t->Comments.isEmpty();
    grdTransactions->GetCell(colStatus->Index(), ARow)->SetAsInteger(noted ? L::NoteImage : -1);
    set(colClientName, QString(t->ChargedTo).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    const L::TCells cells = L::CellsOf(kind);
    if (cells.Date)
        set(colDate, FieldFormat::DisplayDate(t->Date));
    if (cells.Counts) {
        set(colQuantitySummary, t->Quantity);
        set(colQty, L::Count(t->Items));
        set(colUnits, L::Count(int(t->Units.ToDouble())));
        set(colDuration, L::Count(t->Duration));
        set(colVisits, L::Count(t->Visits));
    }
    if (cells.Code)
        set(colCode, t->Code);
    // An invoice's description also names its style in brackets: "Invoice 12" with a style named
    // "Standard" reads "Invoice 12 (Standard)".
    if (cells.Description)
        set(colDescription, kind == ttInvoice ? t->Description + QStringLiteral(" (") + GetInvoiceStyleName(t->InvoiceStyleID)
                                                    + QLatin1Char(')')
                                              : t->Description);
    if (cells.Provider)
        set(colProvider, t->Provider);
    if (cells.Charged)
        set(colCharged, t->Charged.ToString());
    if (cells.Billed)
        set(colBilled, t->Billed.ToString());
    if (cells.Due)
        set(colDue, t->Due.ToString());
    // A payment row fills one of the two columns: with no adjustment and 50 paid, 50 goes to Paid;
    // with an adjustment of 12, 12 goes to Adjust and Paid stays empty. Both overpayment kinds
    // show their total paid.
    if (kind == ttIncident || kind == ttService) {
        set(colAdjustments, t->Adjustments.ToString());
        set(colPaid, t->Paid.ToString());
    } else if (kind == ttPayment) {
        set(t->Adjustments.IsZero() ? colPaid : colAdjustments,
            (t->Adjustments.IsZero() ? t->Paid : t->Adjustments).ToString());
    } else if (kind == ttOverpaymentHeader || kind == ttOverpayment) {
        set(colPaid, t->TotalPaid().ToString());
    }
}

// A zero total is blank unless something stands behind it. Charged 0.00 appears once a service was
// seen, billed 0.00 when the invoice count is above zero, and paid 0.00 when the payment count is;
// adjustments and due are blank at zero.
void TKalmoraPayorActivityByServiceModuleForm::SetFooters(TDataSet *ADataSet, bool AServiceSeen)
{
    const auto money = [](const Currency &AValue, bool AShown) {
        return AShown ? LocaleFormat::FormatMoney(AValue, 2) : QString();
    };
    // Emptied first because the code footer is borrowed for the quantity's unit when the single
    // quantity column is in use, and must not keep an old unit when the four count columns are
    // shown instead.
    colCode->Footer()->SetCaption(QString());
    if (!(UserSettings() && UserSettings()->EnhancedF5Screens())) {
        colQuantitySummary->Footer()->SetCaption(FieldValue::Text(ADataSet, "QUANTITY"));
        colCode->Footer()->SetCaption(FieldValue::Text(ADataSet, "QUANTITY_UNIT"));
    }
    colQty->Footer()->SetCaption(KalmoraPayorActivityByServiceModuleTreeLocal::Count(FieldValue::Integer(ADataSet, "ITEMS")));
    colUnits->Footer()->SetCaption(
        KalmoraPayorActivityByServiceModuleTreeLocal::Count(int(FieldValue::Money(ADataSet, "UNITS").ToDouble())));
    colDuration->Footer()->SetCaption(KalmoraPayorActivityByServiceModuleTreeLocal::Count(FieldValue::Integer(ADataSet, "DURATION")));
    colVisits->Footer()->SetCaption(KalmoraPayorActivityByServiceModuleTreeLocal::Count(FieldValue::Integer(ADataSet, "VISITS")));
    const Currency charged = FieldValue::Money(ADataSet, "CHARGED"), billed = FieldValue::Money(ADataSet, "BILLED"),
                   adjusted = FieldValue::Money(ADataSet, "ADJ"), paid = FieldValue::Money(ADataSet, "PAID"), due = FieldValue::Money(ADataSet, "DUE");
    colCharged->Footer()->SetCaption(money(charged, !charged.IsZero() || AServiceSeen));
    colBilled->Footer()->SetCaption(money(billed, !billed.IsZero() || FieldValue::Integer(ADataSet, "INVOICE_COUNT") > 0));
    colAdjustments->Footer()->SetCaption(money(adjusted, !adjusted.IsZero()));
    colPaid->Footer()->SetCaption(money(paid, !paid.IsZero() || FieldValue::Integer(ADataSet, "PAYMENT_COUNT") > 0));
    colDue->Footer()->SetCaption(money(due, !due.IsZero()));
}

// ---- flags ------------------------------------------------------------------------------------------

void TKalmoraPayorActivityByServiceModuleForm::ResetSelections(TResetMode AMode)
{
    // The overpayment header's flag is a separate text key outside FFlags, so a full clear has to
    // empty it as well. Detach and purge leave it, as it holds no pointer to a transaction.
    if (AMode == rsClear) {
        FFlags.Clear();
        FOverpaymentHeader.clear();
    } else if (AMode == rsDetach) {
        FFlags.Detach();
    } else {
        FFlags.Purge();
    }
}

// Both transfer directions share one list. The overpayment header has no list because its flag is
// the single key in FOverpaymentHeader, which UpdateSelection handles before it comes here.
TStringList *TKalmoraPayorActivityByServiceModuleForm::SelectionListOf(int ATransType) const
{
    switch (ATransType) {
    case ttIncident: return FIncidentSelections;
    case ttService: return FTransactionSelections;
    case ttFee: return FTransactionFeeSelections;
    case ttFeeTax: return FFeeTaxSelections;
    case ttTransferFrom:
    case ttTransferTo: return FTransferSelections;
    case ttInvoice: return FInvoiceSelections;
    case ttPayment: return FPaymentSelections;
    case ttOverpayment: return FOverpaymentSelections;
    default: return nullptr;
    }
}

// Incidents are stored under IncidentID and the other listed kinds under ID. BuildTree,
// AddChildTransaction and CountFlagged look flags up by the same keys, so a change of key here
// would lose flags on the next rebuild.
void TKalmoraPayorActivityByServiceModuleForm::UpdateSelection(TKalmoraTransaction *ATransaction, bool AFlagged)
{
    if (ATransaction->TransType == ttOverpaymentHeader)
        FOverpaymentHeader = AFlagged ? QString::number(ATransaction->ID) : QString();
    else if (ATransaction->TransType == ttIncident)
        TKalmoraAccountFlags::Set(FIncidentSelections, ATransaction->IncidentID, ATransaction, AFlagged);
    else
        TKalmoraAccountFlags::Set(SelectionListOf(ATransaction->TransType), ATransaction->ID, ATransaction, AFlagged);
    UpdateStatus();
}

// Rows under a flagged row count only while that row is open: a flagged
// incident stands for its services, a flagged service for its lines.
int TKalmoraPayorActivityByServiceModuleForm::CountFlagged() const
{
    if (FTotalItems == 0)
        return 0;
    const auto flagged = [](const TStringList *AList, int AKey) {
        return AList->IndexOf(QString::number(AKey)) >= 0;
    };
    // A flagged incident with three flagged services counts 1 while closed and 4 while open. Two
    // flagged services under an unflagged incident count 2. Whether a row is open is taken from
    // the expansion memory and not from the grid.
    int count = FIncidentSelections->Count() + (FOverpaymentHeader.isEmpty() ? 0 : 1);
    // An entry counts only if it has a transaction attached and that transaction has a parent, so
    // keys kept without a loaded row are passed over.
    const auto countUnder = [&count](const TStringList *AList, const std::function<bool(const TKalmoraTransaction *)> &AShown) {
        for (int i = 0; i < AList->Count(); ++i)
            if (const auto *t = static_cast<const TKalmoraTransaction *>(AList->Objects(i)); t && t->Parent() && AShown(t->Parent()))
                ++count;
    };
    countUnder(FTransactionSelections, [&, this](const TKalmoraTransaction *AIncident) {
        return !flagged(FIncidentSelections, AIncident->IncidentID) || FExpandLevel0.Contains(AIncident->IncidentID);
    });
    for (const TStringList *list :
         {FTransactionFeeSelections, FFeeTaxSelections, FInvoiceSelections, FTransferSelections, FPaymentSelections})
        countUnder(list, [&, this](const TKalmoraTransaction *AService) {
            return !flagged(FTransactionSelections, AService->ID) || FExpandLevel1.Contains(AService->ID);
        });
    countUnder(FOverpaymentSelections, [this](const TKalmoraTransaction *AHeader) {
        return FOverpaymentHeader.isEmpty() || FExpandLevel0.Contains(AHeader->ID);
    });
    return count;
}

void TKalmoraPayorActivityByServiceModuleForm::UpdateStatus(bool AWithAmounts)
{
    // Changes made inside a grid update would otherwise recount the flags for each row. Whoever
    // closes the update calls this again afterwards.
    if (grdTransactions->UpdateCount() > 0)
        return;
    ShowStatus(AccountTreeStatus(FTotalItems, CountFlagged()));
    if (AWithAmounts && FProcessingOverPayment)
        Overpayment.ShowAmounts(*this, PayorID(), FOverpaymentSelections, [this] { return TransferLineKeys(); });
}

// ---- search -------------------------------------------------------------------------------------------

void TKalmoraPayorActivityByServiceModuleForm::RunClientSearch()
{
    RunSearch(QStringLiteral("SearchClientByActivity"), edtClientName->text());
}

// Blank text ends the search before any call, which matters because leaving the search box also
// comes here. Other text is trimmed and upper-cased, so " smith " is sent as "SMITH", along with
// the same option and location that LoadTransactions uses.
void TKalmoraPayorActivityByServiceModuleForm::RunSearch(const QString &AFunc, const QString &AText, bool AWaitBox)
{
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return;
    RunSearchWith(
        [&] {
            return CallFunc(QLatin1String(KalmoraServiceNames::Contact), AFunc,
                            {PayorID(), text.toUpper(), cbxOption->currentData().toString(), LocationContext()});
        },
        AWaitBox);
}

