/*
 * Lets the user spread one payment over a list of charged services, with write-offs and transfers
 * per service. ByIncident and ByPayor fill the lists and rows and then call Run, which shows the
 * dialog, reads the result and charges the card. Amounts are kept in the caller's
 * TKalmoraTransaction objects, to which FRows points; the grid's cells only mirror them, so each
 * change has to reach both. FUpdating silences the change handlers while code, rather than the
 * user, fills the controls.
 */
#include "Accounts/KalmoraApplyMultiplePaymentDialog.h"
#include "Accounts/KalmoraCheckedButtonRow.h"

#include "Accounts/KalmoraPaymentDialog.h"

#include "KalmoraGlobals.h"
#include "Shell/KalmoraFormText.h"
#include "Calendar/OrbelCalendars.h"
#include "Colors.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Finally.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraXCharge.h"
#include "ListControls/OrbelComboBox.h"
#include "LocaleFormat.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace KalmoraApplyMultiplePaymentDialogLocal {

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
} // namespace KalmoraApplyMultiplePaymentDialogLocal

// The parts are created from top to bottom, which is also their order in the layout. The two
// Connect methods come last because they use widgets the Create methods have stored in members.
TKalmoraApplyMultiplePaymentDialogForm::TKalmoraApplyMultiplePaymentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraApplyMultiplePaymentDialogForm"));
    setWindowTitle(QStringLiteral("Apply Payments"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Apply Payments"));
    CreatePaymentFields(root);
    CreateActionButtons(root);
    CreateTransactionGrid(root);
    CreateReceiptRow(root);
    ConnectControls();
    ConnectGrid();
    // Every column of the grid in view.
    setMinimumSize(1220, 560);
}

// Payee, date, method, amount and the descriptions.
void TKalmoraApplyMultiplePaymentDialogForm::CreatePaymentFields(QVBoxLayout *ARoot)
{
    auto *fields = new QGridLayout;
    fields->setContentsMargins(10, 6, 10, 0);
    fields->setHorizontalSpacing(8);
    ARoot->addLayout(fields);
    // Shared by the combo boxes here: drop-down list style, so that the user picks an entry and
    // its number can be read back with KalmoraComboValue.
    const auto combo = [&](const char *AName) {
        auto *c = new TKComboBox(this);
        c->setObjectName(QString::fromLatin1(AName));
        c->SetStyle(kbsDropdownList);
        c->setMinimumWidth(220);
        return c;
    };
    const auto text = [&](const char *AName) {
        auto *e = new TKTextEdit(this);
        e->setObjectName(QString::fromLatin1(AName));
        e->SetMaxLength(128);
        return e;
    };
    cbxParties = combo("cbxParties");
    KalmoraAddCaptionedRow(fields, 0, 0, QStringLiteral("Payee"), cbxParties);
    edtPaymentDate = new TKCalendarEdit(this);
    edtPaymentDate->setObjectName(QStringLiteral("edtPaymentDate"));
    KalmoraAddCaptionedRow(fields, 0, 2, QStringLiteral("Date"), edtPaymentDate);
    cbxMethods = combo("cbxMethods");
    KalmoraAddCaptionedRow(fields, 1, 0, QStringLiteral("Method"), cbxMethods);
    edtAmount = new TKNumericEdit(this);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    // A negative amount is a refund; ChargeCard sends it as a card return instead of a purchase.
    edtAmount->SetAllowNegative(true);
    KalmoraAddCaptionedRow(fields, 1, 2, QStringLiteral("Amount"), edtAmount);
    cbxAccounts = combo("cbxAccounts");
    // Stays hidden until LoadCardAccounts finds accounts for the chosen payer and method.
    // ReadResult takes the hidden state to mean that no account applies.
    cbxAccounts->setHidden(true);
    fields->addWidget(cbxAccounts, 1, 4);
    edtDescription = text("edtDescription");
    KalmoraAddCaptionedRow(fields, 2, 0, QStringLiteral("Description"), edtDescription, 4);
    cbxWriteOffMethod = combo("cbxWriteOffMethod");
    KalmoraAddCaptionedRow(fields, 3, 0, QStringLiteral("Write-off Method"), cbxWriteOffMethod);
    edtWriteOffDescription = text("edtWriteOffDescription");
    KalmoraAddCaptionedRow(fields, 3, 2, QStringLiteral("Write-off Description"), edtWriteOffDescription, 2);
    // Laid out by hand because the label is kept in a member: ByPayor hides it together with its
    // edit.
    lblTransferDescription = new QLabel(QStringLiteral("Transfer Description"), this);
    edtTransferDescription = text("edtTransferDescription");
    lblTransferDescription->setBuddy(edtTransferDescription);
    fields->addWidget(lblTransferDescription, 4, 0);
    fields->addWidget(edtTransferDescription, 4, 1, 1, 4);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
}

// The buttons that fill the grid's amounts.
void TKalmoraApplyMultiplePaymentDialogForm::CreateActionButtons(QVBoxLayout *ARoot)
{
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(10, 6, 10, 0);
    ARoot->addLayout(actions);
    const auto button = [&](const char *AName, const char *ACaption) {
        auto *b = new QPushButton(QString::fromLatin1(ACaption), this);
        b->setObjectName(QString::fromLatin1(AName));
        // In a QDialog a push button is an auto-default button, so Enter could press one of these
        // and overwrite the amounts.
        b->setAutoDefault(false);
        actions->addWidget(b);
        return b;
    };
    btnAutoApply = button("btnAutoApply", "Automatically Apply");
    btnClearDetail = button("btnClearDetail", "Clear Detail");
    btnZeroPayment = button("btnZeroPayment", "Zero Payment");
    btnWriteOffBalance = button("btnWriteOffBalance", "Write Off Balance");
    btnUseForAllTransfers = button("btnUseForAllTransfers", "Use for All Transfers");
    actions->addStretch();
}

// The charged services with what is applied, written off and transferred.
void TKalmoraApplyMultiplePaymentDialogForm::CreateTransactionGrid(QVBoxLayout *ARoot)
{
    // Columns must be added in the order of the col... constants, because cells and columns are
    // addressed by these numbers. LoadTransactions also passes its cell texts in this order.
    grdTransactions = new TKGrid(this);
    grdTransactions->setObjectName(QStringLiteral("grdTransactions"));
    grdTransactions->SetOptions({kgoHeader, kgoGrid, kgoFooter, kgoMultiSelect, kgoSelectRow});
    // The check box column has to use the same Y and N that BoolToYN writes into its cells.
    grdTransactions->TrueString = QStringLiteral("Y");
    grdTransactions->FalseString = QStringLiteral("N");
    {
        using namespace KalmoraApplyMultiplePaymentDialogLocal;
        const auto name = [](TKCustomColumn *AColumn, const char *AName, const char *ACaption, int AWidth) {
            AColumn->SetName(QString::fromLatin1(AName));
            AColumn->Header()->SetCaption(QString::fromUtf8(ACaption));
            AColumn->SetWidth(AWidth);
            // Clicking is allowed but not editing; a column that can be edited gets a wider set
            // afterwards.
            AColumn->SetOptions({kcoCanClick});
        };
        const auto textColumn = [&](const char *AName, const char *ACaption, int AWidth) {
            name(grdTransactions->AddColumn<TKTextColumn>(), AName, ACaption, AWidth);
        };
        // Money columns show two decimals and accept negative values, since refunds and credits
        // are entered here as well. The column is returned so that a caller can style it further.
        const auto money = [&](const char *AName, const char *ACaption, bool AEdit) {
            auto *c = grdTransactions->AddColumn<TKNumberColumn>();
            name(c, AName, ACaption, 78);
            c->SetFormatMask(LocaleFormat::MoneyMask());
            c->SetPrecision(2);
            c->SetAllowNegative(true);
            c->SetAlignment(taRightJustify);
            c->Footer()->SetAlignment(taRightJustify);
            if (AEdit)
                c->SetOptions({kcoCanClick, kcoCanEdit, kcoEditorAutoSelect});
            return c;
        };
        // The kind of the row: always a charged service.
        name(grdTransactions->AddColumn<TKImageColumn>(), "colTransactionType", "", 22);
        textColumn("colDate", "Date", 80);
        textColumn("colChargedTo", "Charged To", 130);
        textColumn("colQuantity", "Qty", 36);
        textColumn("colCode", "Code", 60);
        textColumn("colDescription", "Description", 170);
        grdTransactions->Columns()->GetItem(colDescription)->Footer()->SetCaption(QStringLiteral("TOTALS  >"));
        grdTransactions->Columns()->GetItem(colDescription)->Footer()->SetAlignment(taRightJustify);
        money("colPredictiveAmount", "Predictive", false);
        money("colCharged", "Charged", false);
        money("colDue", "Due", false);
        money("colApplied", "Apply Total", true)->Header()->SetColor(TColor(6971839));
        // Tells a deliberate payment of zero from a service that is left out: ticked, the
        // transaction's Applied text is "0", unticked it is empty.
        auto *zero = grdTransactions->AddColumn<TKCheckBoxColumn>();
        name(zero, "colZero", "$0", 28);
        zero->SetOptions({kcoCanClick, kcoCanEdit});
        money("colWriteOff", "Write Off", true);
        money("colBalance", "Balance", false);
        // Created without entries; LoadTransferTargets fills them once it is known whether the
        // services share one incident.
        auto *transfer = grdTransactions->AddColumn<TKComboBoxColumn>();
        name(transfer, "colTransferTo", "Transfer Balance to", 140);
        transfer->SetOptions({kcoCanClick, kcoCanEdit});
        transfer->DropDownCount = 12;
        textColumn("colPayorCount", "# Payor(s)", 64);
        grdTransactions->Columns()->GetItem(colPayorCount)->SetAlignment(taRightJustify);
    }
    ARoot->addWidget(grdTransactions, 1);
}

// The amount left to apply, the receipt choices, OK and Cancel.
void TKalmoraApplyMultiplePaymentDialogForm::CreateReceiptRow(QVBoxLayout *ARoot)
{
    auto *unapplied = new QHBoxLayout;
    unapplied->setContentsMargins(10, 2, 10, 0);
    unapplied->addStretch();
    lblToBeApplied = new QLabel(QStringLiteral("To be applied >"), this);
    lblToBeApplied->setObjectName(QStringLiteral("lblToBeApplied"));
    lblUnappliedAmount = new QLabel(LocaleFormat::FormatMoney(Currency(), 2), this);
    lblUnappliedAmount->setObjectName(QStringLiteral("lblUnappliedAmount"));
    lblUnappliedAmount->setMinimumWidth(90);
    lblUnappliedAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = lblUnappliedAmount->font();
    bold.setBold(true);
    lblToBeApplied->setFont(bold);
    lblUnappliedAmount->setFont(bold);
    unapplied->addWidget(lblToBeApplied);
    unapplied->addWidget(lblUnappliedAmount);
    ARoot->addLayout(unapplied);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 4, 0, 0);
    auto *boxes = new QGridLayout;
    const auto check = [&](const char *AName, const char *ACaption, int ARow, int ACol) {
        auto *c = new QCheckBox(QString::fromLatin1(ACaption), this);
        c->setObjectName(QString::fromLatin1(AName));
        boxes->addWidget(c, ARow, ACol);
        return c;
    };
    chkProduceReceipt = check("chkProduceReceipt", "Produce Simple Receipt", 0, 0);
    chkPrintReceiptDetails = check("chkPrintReceiptDetails", "Produce Receipt with Details", 0, 1);
    chkProduceInvoiceReceipt = check("chkProduceInvoiceReceipt", "Produce Invoice/Receipt", 1, 0);
    chkApplyOverpayments =
        check("chkApplyOverpayments", "Apply overpayment to client balances after transfers", 1, 1);
    bottom->addLayout(boxes);
    // The OK handler is passed in because btnOKClick itself sets mrOk, and only after all its
    // checks have passed.
    const TKalmoraDialogButtons buttons = AddCheckedButtonRow(*this, ARoot, bottom, [this] { btnOKClick(); });
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
}

// The buttons' and the payment fields' handlers.
void TKalmoraApplyMultiplePaymentDialogForm::ConnectControls()
{
    connect(btnAutoApply, &QPushButton::clicked, this, [this] { btnAutoApplyClick(); });
    connect(btnClearDetail, &QPushButton::clicked, this, [this] { btnClearDetailClick(); });
    connect(btnZeroPayment, &QPushButton::clicked, this, [this] { btnZeroPaymentClick(); });
    connect(btnWriteOffBalance, &QPushButton::clicked, this, [this] { btnWriteOffBalanceClick(); });
    connect(btnUseForAllTransfers, &QPushButton::clicked, this, [this] { btnUseForAllTransfersClick(); });
    edtAmount->OnExit = [this](QObject *) { edtAmountExit(); };
    // Changing the payee reloads the rows and drops the amounts entered, so it must not happen
    // while ByIncident or ByPayor fills the list.
    cbxParties->OnChange = [this](QObject *) {
        if (!FUpdating)
            PartyChanged();
    };
    const auto methodChanged = [this](QObject *) {
        if (KalmoraGlobalResources)
            KalmoraGlobalResources->HideMessage();
        if (!FUpdating)
            LoadCardAccounts();
    };
    cbxMethods->OnChange = methodChanged;
    cbxWriteOffMethod->OnChange = methodChanged;
    // The lists are asked again on every drop-down: methods set up meanwhile show at once.
    cbxMethods->OnDropdown = [this](QObject *) { LoadMethods(cbxMethods, QString()); };
    cbxWriteOffMethod->OnDropdown = [this](QObject *) { LoadMethods(cbxWriteOffMethod, QStringLiteral("A")); };
}

// Typing in the grid: what a cell accepts and what follows.
void TKalmoraApplyMultiplePaymentDialogForm::ConnectGrid()
{
    // Decides on a typed value and, when it is accepted, stores it in the transaction at once.
    // AfterEdit and Balance read the transaction, so a value accepted without being stored would
    // leave the balance stale.
    grdTransactions->OnEditAccept = [this](QObject *, int ACol, int ARow, QString &Value, bool &Accept) {
        TKalmoraTransaction *t = RowTransaction(ARow);
        if (!t) {
            Accept = false;
            return;
        }
        switch (ACol) {
        case colApplied: {
            // With 100 due and 20 written off the limit is 80: 80 is accepted and 80.01 is
            // refused.
            const Currency v = AppliedAmount(Value);
            Accept = WithinLimit(v, CellLimit(colApplied, *t));
            if (Accept) {
                // The text is kept rather than the number, because an empty text and "0" mean
                // different things. The $0 box follows: typing 0 ticks it, clearing the cell
                // unticks it.
                t->Applied = Value;
                grdTransactions->SetCells(colZero, ARow,
                                          BoolToYN(!Value.trimmed().isEmpty() && v.IsZero()));
            }
            break;
        }
        case colWriteOff: {
            const Currency v = AppliedAmount(Value);
            Accept = WithinLimit(v, CellLimit(colWriteOff, *t));
            if (Accept)
                t->WriteOff = v;
            break;
        }
        case colZero:
            // The reverse of the rule for typed amounts: the tick sets the Applied text to "0",
            // and removing it leaves the service without application.
            t->Applied = Value == QLatin1String("Y") ? QStringLiteral("0") : QString();
            grdTransactions->SetCells(colApplied, ARow, t->Applied);
            break;
        case colTransferTo:
            // The combo's value is a party number as text. An empty text converts to 0, which
            // stands for no transfer.
            t->TransferPartyID = Value.trimmed().toInt();
            break;
        default:
            Accept = false;
        }
    };
    // AfterEdit follows a changed value, while EndEdit runs on leaving the cell and also gets a
    // refused value. That is why the warning about a refused amount is shown in EndEdit.
    grdTransactions->OnAfterEdit = [this](QObject *, int ACol, int ARow, const QString &) { AfterEdit(ACol, ARow); };
    grdTransactions->OnEditExit = [this](QObject *, int ACol, int ARow, const QString &, const QString &NewValue, bool) {
        EndEdit(ACol, ARow, NewValue);
    };
    grdTransactions->OnCellFormatting = [this](QObject *, int ACol, int ARow, QString &, TColor &TextColor, QFont &,
                                               TKCellState CellState) {
        // Selected and focused cells keep the grid's own text colour, so that they stay readable
        // on the selection.
        if (CellState.Contains(kcsSelected) || CellState.Contains(kcsFocused))
            return;
        const TKalmoraTransaction *t = RowTransaction(ARow);
        // What is paid up, and the forecast, stand back.
        TextColor = ACol == colPredictiveAmount || (t && Due(*t).IsZero()) ? clBtnShadow : clWindowText;
    };
}

TKalmoraApplyMultiplePaymentDialogForm::~TKalmoraApplyMultiplePaymentDialogForm() = default;

// ---------------------------------------------------------------- amounts

Currency TKalmoraApplyMultiplePaymentDialogForm::Due(const TKalmoraTransaction &T)
{
    // What is still open before this dialog's own amounts. A charge of 100 with 13 tax, 50 paid
    // and 20 transferred leaves 113 - 70 = 43.
    return T.Charged + T.Tax - (T.TotalPaid() + T.Transfer);
}

// Turns the Applied text into money. An empty text and one that cannot be read both count as zero,
// so callers that must tell "not applied" from "zero" have to look at the text itself.
Currency TKalmoraApplyMultiplePaymentDialogForm::AppliedAmount(const QString &AText)
{
    Currency v;
    return !AText.trimmed().isEmpty() && LocaleFormat::TextToMoney(AText, v) ? v : Currency();
}

Currency TKalmoraApplyMultiplePaymentDialogForm::Balance(const TKalmoraTransaction &T)
{
    // What stays open after this payment: with 43 due, 30 applied and 10 written off it is 3.
    return Due(T) - (AppliedAmount(T.Applied) + T.WriteOff);
}

// The name is cut or padded to 128 characters, so the date starts at the same place in each key
// and a short name cannot run into it. Written as year, month and day, dates sort as text in time
// order. The fee code comes last and only decides within one client and day.
QString TKalmoraApplyMultiplePaymentDialogForm::SortKey(const TKalmoraTransaction &T, bool AByFeeCode)
{
    QString key = T.ClientName.toUpper().left(128).leftJustified(128, QLatin1Char(' '));
    key += T.OriginalDate.toString(QStringLiteral("yyyyMMdd"));
    if (AByFeeCode)
        key += T.Code.toUpper().trimmed();
    return key;
}

// Maps a grid row to its transaction and gives null for a row out of range, such as when no row is
// current. It relies on FRows and the grid's rows having the same order.
TKalmoraTransaction *TKalmoraApplyMultiplePaymentDialogForm::RowTransaction(int ARow) const
{
    return ARow >= 0 && ARow < int(FRows.size()) ? FRows[size_t(ARow)] : nullptr;
}

// Sums the rows of the chosen payer only, since FRows leaves out the services of other payers.
Currency TKalmoraApplyMultiplePaymentDialogForm::AppliedTotal() const
{
    Currency total;
    for (const TKalmoraTransaction *t : FRows)
        total += AppliedAmount(t->Applied);
    return total;
}

Currency TKalmoraApplyMultiplePaymentDialogForm::WriteOffTotal() const
{
    Currency total;
    for (const TKalmoraTransaction *t : FRows)
        total += t->WriteOff;
    return total;
}

// An amount may use what the other column leaves open. With 100 due, 30 applied allows a write-off
// up to 70, and 20 written off allows up to 80 to be applied. The cell's own present value plays
// no part, so the limit is the same before and after an edit is stored.
Currency TKalmoraApplyMultiplePaymentDialogForm::CellLimit(int ACol, const TKalmoraTransaction &T) const
{
    return ACol == colWriteOff ? Due(T) - AppliedAmount(T.Applied) : Due(T) - T.WriteOff;
}

// The limit bounds the value on its own side of zero. A limit of 80 accepts 80 but not 90; for a
// credit with a limit of -50, -30 passes and -60 does not.
bool TKalmoraApplyMultiplePaymentDialogForm::WithinLimit(Currency AValue, Currency ALimit)
{
    return ALimit >= Currency() ? AValue <= ALimit : AValue >= ALimit;
}

int TKalmoraApplyMultiplePaymentDialogForm::PayerID() const { return KalmoraComboValue(cbxParties); }
int TKalmoraApplyMultiplePaymentDialogForm::MethodID() const { return KalmoraComboValue(cbxMethods); }
int TKalmoraApplyMultiplePaymentDialogForm::WriteOffMethodID() const { return KalmoraComboValue(cbxWriteOffMethod); }

// ---------------------------------------------------------------- lookups

void TKalmoraApplyMultiplePaymentDialogForm::LoadMethods(TKComboBox *ABox, const QString &AKind)
{
    // The former value is put back rather than false, because this also runs inside ByIncident and
    // ByPayor, where FUpdating is already set and has to stay so.
    const bool updating = FUpdating;
    FUpdating = true;
    TFinally back{[this, updating] { FUpdating = updating; }};
    // Read before the items are replaced, and selected again afterwards when there was a choice.
    const int chosen = KalmoraComboValue(ABox);
    TKalmoraUser *user = LoginUser();
    ABox->SetItems(KalmoraLookupLines(CallFunc(KalmoraApplyMultiplePaymentDialogLocal::Lookup,
                                               QStringLiteral("PaymentTypes"),
                                               {AKind, user ? user->ID() : 0, user ? user->LoginLocationID() : 0,
                                                KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 0})));
    if (chosen > 0)
        ABox->SetAsInteger(chosen);
}

void TKalmoraApplyMultiplePaymentDialogForm::LoadTransferTargets(int AIncidentID)
{
    // The cast holds because CreateTransactionGrid adds this column as a TKComboBoxColumn; the two
    // must be changed together.
    auto *transfer = static_cast<TKComboBoxColumn *>(grdTransactions->Columns()->GetItem(colTransferTo));
    if (AIncidentID >= 1)
        transfer->SetItems(KalmoraLookupLines(CallFunc(KalmoraApplyMultiplePaymentDialogLocal::Lookup,
                                                       QStringLiteral("IncidentTransferParty"), {AIncidentID})));
    else
        transfer->SetItems({QStringLiteral("Client=-1"), QStringLiteral("Next Payor=-2")});
}

// Hides and empties the box first, so that every early way out leaves it hidden. With accounts
// found it selects the preferred one, which means that each reload drops an account the user had
// picked.
void TKalmoraApplyMultiplePaymentDialogForm::LoadCardAccounts()
{
    cbxAccounts->setHidden(true);
    cbxAccounts->Clear();
    int preferred = 0;
    const QStringList items = TKalmoraPaymentDialogForm::CardAccountLines(this, PayerID(), MethodID(), preferred);
    if (items.isEmpty())
        return;
    const bool updating = FUpdating;
    FUpdating = true;
    cbxAccounts->SetItems(items);
    cbxAccounts->SetItemIndex(preferred);
    FUpdating = updating;
    cbxAccounts->setHidden(false);
}

// ---------------------------------------------------------------- rows

void TKalmoraApplyMultiplePaymentDialogForm::FillRow(int ARow)
{
    const TKalmoraTransaction *t = RowTransaction(ARow);
    if (!t)
        return;
    grdTransactions->SetCells(colApplied, ARow, t->Applied);
    // The box is ticked for the text "0" but not for an empty one, which is how Zero Payment and
    // Clear Detail differ on screen.
    grdTransactions->SetCells(colZero, ARow,
                              BoolToYN(t->Applied.trimmed() == QLatin1String("0")));
    grdTransactions->SetCells(colWriteOff, ARow, t->WriteOff.ToString());
    grdTransactions->SetCells(colBalance, ARow, Balance(*t).ToString());
    grdTransactions->SetCells(colTransferTo, ARow,
                              t->TransferPartyID != 0 ? QString::number(t->TransferPartyID) : QString());
}

// The sums come from the transactions and not from the cells, so it can run before a cell is
// refreshed. Charged includes tax, as it does in the rows.
void TKalmoraApplyMultiplePaymentDialogForm::UpdateFooters()
{
    using namespace KalmoraApplyMultiplePaymentDialogLocal;
    Currency charged, due, applied, writeOff, balance;
    for (const TKalmoraTransaction *t : FRows) {
        charged += t->Charged + t->Tax;
        due += Due(*t);
        applied += AppliedAmount(t->Applied);
        writeOff += t->WriteOff;
        balance += Balance(*t);
    }
    TKColumns *cols = grdTransactions->Columns();
    cols->GetItem(colCharged)->Footer()->SetCaption(LocaleFormat::FormatMoney(charged, 2));
    cols->GetItem(colDue)->Footer()->SetCaption(LocaleFormat::FormatMoney(due, 2));
    cols->GetItem(colApplied)->Footer()->SetCaption(LocaleFormat::FormatMoney(applied, 2));
    cols->GetItem(colWriteOff)->Footer()->SetCaption(LocaleFormat::FormatMoney(writeOff, 2));
    cols->GetItem(colBalance)->Footer()->SetCaption(LocaleFormat::FormatMoney(balance, 2));
    grdTransactions->update();
}

// Shows the payment less what is applied. An amount of 100 with 60 applied leaves 40. With no
// amount entered the label stays at zero, unless AEvenWhenZero is set; then 60 applied shows as
// -60.
void TKalmoraApplyMultiplePaymentDialogForm::UpdateToBeApplied(bool AEvenWhenZero)
{
    const Currency amount = edtAmount->AsCurrency();
    lblUnappliedAmount->setText(amount.IsZero() && !AEvenWhenZero
                                    ? LocaleFormat::FormatMoney(Currency(), 2)
                                    : LocaleFormat::FormatMoney(amount - AppliedTotal(), 2));
}

void TKalmoraApplyMultiplePaymentDialogForm::FocusFirstApplied()
{
    if (grdTransactions->RowCount() == 0)
        return;
    grdTransactions->SetCurrentRow(0);
    grdTransactions->SetCurrentColumn(colApplied);
    // Run calls this before the dialog is shown, when the grid is not visible yet; then only the
    // current cell is set.
    if (grdTransactions->isVisible())
        grdTransactions->setFocus();
}

// Rebuilds the rows for one payer: it picks that party's services, sorts them, fills the grid and
// finally proposes amounts. Amounts entered earlier are lost, so it must only run when the payer
// is set or changed.
void TKalmoraApplyMultiplePaymentDialogForm::LoadTransactions(int APartyID)
{
    FRows.clear();
    for (int i = 0; FTransactionFees && i < FTransactionFees->Count(); ++i) {
        auto *t = static_cast<TKalmoraTransaction *>(FTransactionFees->Objects(i));
        if (!t)
            continue;
        // Cleared for every service, including those of other payers, because the objects outlive
        // a change of payer and the caller reads them after OK.
        t->Applied.clear();
        if (t->PartyID == APartyID) {
            FRows.push_back(t);
        } else {
            // A service of another payer takes no part in this payment, even
            // when an earlier choice of payer had put amounts on it.
            t->WriteOff = Currency();
            t->TransferPartyID = 0;
        }
    }
    const bool byFeeCode = UserSettings() && UserSettings()->MultiPaymentEntryOrder() == QLatin1String("F");
    // Each key is built once before sorting instead of on every comparison.
    std::vector<std::pair<QString, TKalmoraTransaction *>> keyed;
    keyed.reserve(FRows.size());
    for (TKalmoraTransaction *t : FRows)
        keyed.emplace_back(SortKey(*t, byFeeCode), t);
    // Stable, so that services with equal keys, such as two for one client on the same day, keep
    // the order of the caller's list.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        FRows[i] = keyed[i].second;

    // The grid is refilled in the order FRows now has; from here on row r of the grid has to be
    // FRows[r].
    grdTransactions->ClearRows(true);
    const QString dateFormat = DateFormatSettings().ShortDateFormat;
    for (const TKalmoraTransaction *t : FRows) {
        const Currency due = Due(*t);
        // One text per column, in the order CreateTransactionGrid adds them. Applied starts empty
        // and the $0 box unticked; the call at the end then writes the proposal over these cells.
        grdTransactions->AddCells({QStringLiteral("0"), FormatDateText(t->OriginalDate, dateFormat), t->ChargedTo,
                                   t->Quantity, t->Code, t->Description, t->PredictiveAmount.ToString(),
                                   (t->Charged + t->Tax).ToString(), due.ToString(), QString(), QStringLiteral("N"),
                                   t->WriteOff.ToString(), (due - t->WriteOff).ToString(),
                                   t->TransferPartyID != 0 ? QString::number(t->TransferPartyID) : QString(),
                                   QString::number(t->PayorCount)});
    }
    UpdateFooters();
    ApplyAutomatically(true);
}

// Proposes an amount for each row. On load there is no cap and the payment amount becomes the sum
// of the proposals; from the button the entered amount is handed out from the top until it is
// spent. Write-offs and transfers of all rows are reset in both cases.
void TKalmoraApplyMultiplePaymentDialogForm::ApplyAutomatically(bool AOnLoad)
{
    Currency remaining = AOnLoad ? Currency() : edtAmount->AsCurrency();
    for (TKalmoraTransaction *t : FRows) {
        t->Applied.clear();
        t->WriteOff = Currency();
        t->TransferPartyID = 0;
    }
    const int payer = PayerID();
    // Once cleared, the loop still visits the remaining rows, because their cells must be
    // refreshed after the reset above.
    bool walking = true;
    for (int r = 0; r < int(FRows.size()); ++r) {
        TKalmoraTransaction *t = FRows[size_t(r)];
        if (walking && t->PartyID == payer && !Due(*t).IsZero()) {
            // The open part of the predicted amount, not of the full charge. A prediction of 80
            // with 50 paid proposes 30; with 90 paid the result of -10 has the opposite sign, and
            // the row stays empty.
            const Currency x = t->PredictiveAmount + t->Tax - (t->TotalPaid() + t->Transfer);
            if ((t->PredictiveAmount > Currency() && x > Currency()) || (t->PredictiveAmount < Currency() && x < Currency()))
                t->Applied = x.ToString();
            if (!AOnLoad) {
                const Currency a = AppliedAmount(t->Applied);
                // Caps the last row to what is left, in both directions: 20 left against a
                // proposal of 30 gives 20, and for a refund -20 left against -50 gives -20.
                if ((remaining > Currency() && remaining < a) || (remaining < Currency() && remaining > a))
                    t->Applied = remaining.ToString();
            }
        }
        FillRow(r);
        if (walking && !AOnLoad && t->PartyID == payer) {
            const Currency applied = AppliedAmount(t->Applied);
            // An amount of 100 over three proposals of 60 gives 60, 40 and nothing. Testing that
            // something was left before this row keeps an amount of zero from ending the walk at a
            // row that applies nothing.
            const bool wasOpen = !remaining.IsZero();
            remaining -= applied;
            // The amount is spent: the rows after stay without application.
            if (wasOpen && remaining.IsZero())
                walking = false;
        }
    }
    UpdateFooters();
    if (AOnLoad) {
        const bool updating = FUpdating;
        FUpdating = true;
        // The amount field follows the proposal on load, so the payment starts out fully applied
        // and the label below it shows zero.
        edtAmount->SetAsCurrency(AppliedTotal());
        FUpdating = updating;
    }
    UpdateToBeApplied();
}

// ---------------------------------------------------------------- editing

bool TKalmoraApplyMultiplePaymentDialogForm::EditCell(int ACol, int ARow, const QString &AValue)
{
    if (!RowTransaction(ARow))
        return false;
    const QString old = grdTransactions->GetCells(ACol, ARow);
    QString value = AValue;
    bool accept = true;
    bool applied = false;
    if (old != value) {
        grdTransactions->OnEditAccept(grdTransactions, ACol, ARow, value, accept);
        if (accept) {
            grdTransactions->SetCells(ACol, ARow, value);
            AfterEdit(ACol, ARow);
            applied = true;
        }
    }
    // Called for a refused value too, since this is where the warning is given.
    EndEdit(ACol, ARow, value);
    return applied || old == value;
}

// Refreshes what depends on the edited cell. Only these three columns change the balance; a choice
// of transfer target does not.
void TKalmoraApplyMultiplePaymentDialogForm::AfterEdit(int ACol, int ARow)
{
    const TKalmoraTransaction *t = RowTransaction(ARow);
    if (!t || (ACol != colApplied && ACol != colWriteOff && ACol != colZero))
        return;
    grdTransactions->SetCells(colBalance, ARow, Balance(*t).ToString());
    UpdateFooters();
    // EndEdit ignores the $0 column, so the amount left to apply has to be refreshed here; for the
    // two money columns EndEdit does it.
    if (ACol == colZero)
        UpdateToBeApplied();
}

// Checks the typed value against the limit again, because the accept handler refuses without
// saying why. A value within the limit updates the amount left, and one beyond it brings up a
// warning at the cell.
void TKalmoraApplyMultiplePaymentDialogForm::EndEdit(int ACol, int ARow, const QString &AValue)
{
    const TKalmoraTransaction *t = RowTransaction(ARow);
    if (!t || (ACol != colApplied && ACol != colWriteOff))
        return;
    const Currency limit = CellLimit(ACol, *t);
    if (WithinLimit(AppliedAmount(AValue), limit)) {
        UpdateToBeApplied(true);
        return;
    }
    // A limit of zero means that nothing is open for this cell, so naming a maximum would not help
    // the user.
    const QString text = limit.IsZero()
                             ? QStringLiteral(" The service has been paid already, can not apply payment to it")
                             : QStringLiteral("Amount can not exceed the total amount of %1")
                                   .arg(LocaleFormat::FormatMoney(limit, 2));
    // Recorded before the resources are tested, so the text and its control can be read even when
    // no hint can be displayed.
    FHintText = text;
    FHintControl = grdTransactions;
    if (KalmoraGlobalResources) {
        const QRect cell = grdTransactions->GetCellRect(ACol, ARow);
        KalmoraGlobalResources->ShowHintAt(mtWarning, grdTransactions, &cell, text, QString());
    }
}

void TKalmoraApplyMultiplePaymentDialogForm::edtAmountExit() { UpdateToBeApplied(); }

// ---------------------------------------------------------------- buttons

void TKalmoraApplyMultiplePaymentDialogForm::btnAutoApplyClick()
{
    // Without a payee there is nobody whose services could be matched, so the rows are left as
    // they are.
    if (cbxParties->ValueExists())
        ApplyAutomatically(false);
    FocusFirstApplied();
}

void TKalmoraApplyMultiplePaymentDialogForm::btnClearDetailClick()
{
    for (int r = 0; r < int(FRows.size()); ++r) {
        TKalmoraTransaction *t = FRows[size_t(r)];
        t->Applied.clear();
        t->WriteOff = Currency();
        t->TransferPartyID = 0;
        FillRow(r);
    }
    UpdateFooters();
    // Passing true shows the amount left even when the payment is zero. After clearing, a payment
    // of 100 is wholly unapplied again and the label shows 100.
    UpdateToBeApplied(true);
    FocusFirstApplied();
}

// Marks every row as paid with zero. The text "0" is not empty, so btnOKClick counts these rows as
// applied and asks for a payment method even though no money moves.
void TKalmoraApplyMultiplePaymentDialogForm::btnZeroPaymentClick()
{
    for (int r = 0; r < int(FRows.size()); ++r) {
        TKalmoraTransaction *t = FRows[size_t(r)];
        t->Applied = QStringLiteral("0");
        t->WriteOff = Currency();
        t->TransferPartyID = 0;
        FillRow(r);
    }
    UpdateFooters();
    // The amount must be zero as well, or OK would ask whether the whole payment is an
    // overpayment.
    edtAmount->SetAsCurrency(Currency());
    lblUnappliedAmount->setText(LocaleFormat::FormatMoney(Currency(), 2));
    FocusFirstApplied();
}

void TKalmoraApplyMultiplePaymentDialogForm::btnWriteOffBalanceClick()
{
    for (int r = 0; r < int(FRows.size()); ++r) {
        TKalmoraTransaction *t = FRows[size_t(r)];
        const Currency applied = AppliedAmount(t->Applied);
        // Writes off what the applied amount leaves open: 100 due with 30 applied gives 70, which
        // brings the balance to zero. A write-off entered before is replaced, not added to.
        t->WriteOff = Due(*t) - applied;
        // Drops a "0" so that the row no longer counts as applied. With a payment amount of zero,
        // a write-off alone then needs no payment method.
        if (applied.IsZero())
            t->Applied.clear();
        FillRow(r);
    }
    UpdateFooters();
    UpdateToBeApplied();
    FocusFirstApplied();
}

// Copies the current row's transfer target to the rows of the same client. An empty target is
// copied too, which removes their transfers.
void TKalmoraApplyMultiplePaymentDialogForm::btnUseForAllTransfersClick()
{
    const TKalmoraTransaction *current = RowTransaction(grdTransactions->CurrentRow());
    if (current) {
        // Has to come before the target is read: the accept handler stores a choice still open in
        // the editor, and without this the previous target would be copied.
        grdTransactions->ApplyEditing();
        const int target = current->TransferPartyID;
        for (int r = 0; r < int(FRows.size()); ++r) {
            TKalmoraTransaction *t = FRows[size_t(r)];
            if (t->ClientID != current->ClientID)
                continue;
            t->TransferPartyID = target;
            grdTransactions->SetCells(colTransferTo, r, target != 0 ? QString::number(target) : QString());
        }
    }
    FocusFirstApplied();
}

// ---------------------------------------------------------------- OK

void TKalmoraApplyMultiplePaymentDialogForm::ShowHint(QWidget *AControl, const QString &AText)
{
    FHintText = AText;
    FHintControl = AControl;
    FHint.Show(AControl, AText);
}

// Places the hint on the footer beneath the column it concerns: write-off when nothing is applied,
// applied when nothing is written off, otherwise from the applied column's left edge over the
// width of both.
void TKalmoraApplyMultiplePaymentDialogForm::ShowFooterHint(const QString &AText, Currency AApplied, Currency AWriteOff)
{
    FHintText = AText;
    FHintControl = grdTransactions;
    if (!KalmoraGlobalResources)
        return;
    // The whole footer serves when there is no row. Otherwise the left edge and width come from
    // the cells of row 0, while top and height stay the footer's.
    QRect at = grdTransactions->GetFooterRect();
    if (grdTransactions->RowCount() > 0) {
        const QRect applied = grdTransactions->GetCellRect(colApplied, 0);
        const QRect writeOff = grdTransactions->GetCellRect(colWriteOff, 0);
        if (AApplied.IsZero())
            at = QRect(writeOff.left(), at.top(), writeOff.width(), at.height());
        else if (AWriteOff.IsZero())
            at = QRect(applied.left(), at.top(), applied.width(), at.height());
        else
            at = QRect(applied.left(), at.top(), applied.width() + writeOff.width(), at.height());
    }
    KalmoraGlobalResources->ShowHintAt(mtWarning, grdTransactions, &at, AText, QString());
}

// Checks the entry in steps and closes with mrOk only when all of them pass. Each failed step
// returns with the dialog still open, and the order decides which hint the user sees first.
void TKalmoraApplyMultiplePaymentDialogForm::btnOKClick()
{
    // Takes over a value still being typed, so that the sums below include it.
    grdTransactions->ApplyEditing();
    FHintText.clear();
    FHintControl = nullptr;
    bool anyApplied = false, anyWrittenOff = false;
    Currency applied, writeOff;
    for (const TKalmoraTransaction *t : FRows) {
        // Tests the text and not the amount, so a deliberate "0" counts as an application.
        anyApplied = anyApplied || !t->Applied.isEmpty();
        anyWrittenOff = anyWrittenOff || !t->WriteOff.IsZero();
        applied += AppliedAmount(t->Applied);
        writeOff += t->WriteOff;
    }
    const Currency amount = edtAmount->AsCurrency();
    if (!cbxParties->ValueExists()) {
        ShowHint(cbxParties, QStringLiteral("Payee is missing."));
        return;
    }
    if (!edtPaymentDate->AsDate().isValid()) {
        ShowHint(edtPaymentDate, QStringLiteral("Payment date is missing."));
        return;
    }
    // A write-off alone moves no money and needs no payment method.
    if (!cbxMethods->ValueExists() && (anyApplied || !amount.IsZero())) {
        ShowHint(cbxMethods, QStringLiteral("Payment method is missing."));
        return;
    }
    if (cbxMethods->ValueExists()) {
        // The method's record is asked for its ledger account. If no data set comes back the
        // dialog simply stays open; a missing record or field, or an account number of zero or
        // less, brings up the hint.
        std::unique_ptr<TDataSet> method(OpenQuery(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("PAYMENT_METHOD"),
                                                   {QStringLiteral("PaymentMethodID")}, {MethodID()}));
        if (!method)
            return;
        TField *ledger = method->IsEmpty() ? nullptr : method->FindField(QStringLiteral("LEDGERACCOUNT_ID"));
        if (!ledger || ledger->AsInteger() <= 0) {
            ShowHint(cbxMethods, QStringLiteral("Payment Ledger Account is not defined."));
            return;
        }
    }
    // For a payment of 100, 120 applied is refused here, while 80 applied leads to the question
    // below about the remaining 20.
    if (applied > amount) {
        ShowFooterHint(QStringLiteral("Total applied amount does not match with the total payment amount."), applied,
                       writeOff);
        return;
    }
    if (applied < amount) {
        const QString question =
            QStringLiteral("Your total payment exceeds the payment breakdown. Should this be recorded as an overpayment?");
        // Without the resources nobody can be asked, which counts as a no.
        if (!KalmoraCustomResources || !KalmoraCustomResources->ShowConfirmation(question))
            return;
    }
    // Tested per row rather than on the sum, because a write-off of 10 and one of -10 add up to
    // zero and still need a method.
    if (anyWrittenOff && !cbxWriteOffMethod->ValueExists()) {
        ShowHint(cbxWriteOffMethod, QStringLiteral("Write-off Payment method is missing."));
        return;
    }
    SetModalResult(mrOk);
}

// ---------------------------------------------------------------- entry points

void TKalmoraApplyMultiplePaymentDialogForm::showEvent(QShowEvent *event)
{
    TKalmoraDialogForm::showEvent(event);
    cbxMethods->setFocus();
}

// Runs when the user picks another payee. The invoice/receipt is offered only when the client
// pays, and the box is unticked when hidden so that an old tick does not linger.
void TKalmoraApplyMultiplePaymentDialogForm::PartyChanged()
{
    const int payer = PayerID();
    // FClientID is 0 when paying by payor, so an empty choice, also 0, must not pass for the
    // client.
    const bool client = payer > 0 && payer == FClientID;
    chkProduceInvoiceReceipt->setHidden(!client);
    if (!client)
        chkProduceInvoiceReceipt->setChecked(false);
    LoadTransactions(payer);
    LoadCardAccounts();
}

// Chooses return or purchase by the sign of the amount. Its answer becomes the result of Run, so a
// false here makes the entry point return false although the user pressed OK.
bool TKalmoraApplyMultiplePaymentDialogForm::ChargeCard(TKalmoraPayment &APayment)
{
    const bool refund = APayment.Amount < Currency();
    if (KalmoraGlobalResources)
        return refund ? KalmoraGlobalResources->XChargeReturn(APayment) : KalmoraGlobalResources->XChargePurchase(APayment);
    // With neither resource object there is nothing to charge through, and the payment counts as
    // done.
    if (!KalmoraCustomResources)
        return true;
    TKalmoraCardPayments cards(KalmoraCustomResources);
    return refund ? cards.XChargeReturn(APayment) : cards.XChargePurchase(APayment);
}

// Empties both payments and the applied amounts. The whole list is walked and not just FRows,
// because the transactions belong to the caller and live on after the dialog.
void TKalmoraApplyMultiplePaymentDialogForm::Cancelled(TKalmoraPayment &ARegularPayment,
                                                       TKalmoraPayment &AWriteOffPayment)
{
    ARegularPayment.Clear();
    AWriteOffPayment.Clear();
    for (int i = 0; FTransactionFees && i < FTransactionFees->Count(); ++i)
        if (auto *t = static_cast<TKalmoraTransaction *>(FTransactionFees->Objects(i)))
            t->Applied.clear();
}

void TKalmoraApplyMultiplePaymentDialogForm::ReadResult(TKalmoraPayment &ARegularPayment,
                                                        TKalmoraPayment &AWriteOffPayment, bool AByIncident)
{
    const QDate date = edtPaymentDate->AsDate();
    ARegularPayment.PartyID = PayerID();
    ARegularPayment.Date = date;
    // -1 stands for no method, which btnOKClick allows when there is only a write-off.
    ARegularPayment.TypeID = cbxMethods->ValueExists() ? MethodID() : -1;
    ARegularPayment.Amount = edtAmount->AsCurrency();
    ARegularPayment.Description = edtDescription->AsValue();
    ARegularPayment.ProduceSimpleReceipt = chkProduceReceipt->isChecked();
    ARegularPayment.ProduceReceiptDetails = chkPrintReceiptDetails->isChecked();
    // For a payor the field keeps the value it came in with, since the box is not offered there.
    if (AByIncident)
        ARegularPayment.ProduceInvoiceReceipt =
            PayerID() == FClientID && !chkProduceInvoiceReceipt->isHidden() && chkProduceInvoiceReceipt->isChecked();
    // The dialog is closed by now, so isVisible would be false for each control. isHidden still
    // tells whether the box itself was hidden, which is the state LoadCardAccounts set.
    ARegularPayment.XCAccountID = cbxAccounts->isHidden() ? QString() : cbxAccounts->AsValue();

    Currency writeOff;
    // Walks the caller's whole list. Services of other payers add nothing, because
    // LoadTransactions has set their write-offs to zero.
    for (int i = 0; FTransactionFees && i < FTransactionFees->Count(); ++i)
        if (const auto *t = static_cast<const TKalmoraTransaction *>(FTransactionFees->Objects(i)))
            writeOff += t->WriteOff;
    AWriteOffPayment.Amount = writeOff;
    AWriteOffPayment.Date = date;
    AWriteOffPayment.TypeID = cbxWriteOffMethod->ValueExists() ? WriteOffMethodID() : -1;
    AWriteOffPayment.Description = edtWriteOffDescription->AsValue();
    // The overpayment choice is remembered in the user's settings; both entry points preset the
    // box from there. It is stored after OK, so cancelling leaves the setting alone.
    if (TKalmoraUserSettings *settings = UserSettings())
        settings->SetApplyOverpaymentStatus(chkApplyOverpayments->isChecked());
}

// The common end of both entry points. It expects the lists, the payer and the rows to be loaded,
// and it returns true only when the user confirmed and ChargeCard agreed.
bool TKalmoraApplyMultiplePaymentDialogForm::Run(TKalmoraPayment &ARegularPayment, TKalmoraPayment &AWriteOffPayment,
                                                 bool AByIncident)
{
    if (grdTransactions->GetVisibleCount() < grdTransactions->RowCount())
        lblUnappliedAmount->setContentsMargins(0, 0, 17, 0);
    btnOK->setEnabled(true);
    FocusFirstApplied();
    // The method was preset while FUpdating was on, when its change handler does nothing, so the
    // card accounts have to be fetched here.
    LoadCardAccounts();
    if (ShowModal() != mrOk) {
        Cancelled(ARegularPayment, AWriteOffPayment);
        return false;
    }
    // Must come before ChargeCard, which works on the payment filled here.
    ReadResult(ARegularPayment, AWriteOffPayment, AByIncident);
    return ChargeCard(ARegularPayment);
}

// Takes a payment for the services of one incident, where the payer can be chosen among its
// billing parties. It returns false without showing the dialog when there are no services, no
// incident or no billing party. The transfer date and description are set only on success.
bool TKalmoraApplyMultiplePaymentDialogForm::ByIncident(TStrings *TransactionFees, int IncidentID, int ClientID,
                                                        int &PartyID, TKalmoraPayment &ARegularPayment,
                                                        TKalmoraPayment &AWriteOffPayment, QDateTime &TransferDate,
                                                        QString &TransferDescription)
{
    using namespace KalmoraApplyMultiplePaymentDialogLocal;
    if (!TransactionFees || TransactionFees->Count() == 0 || IncidentID < 1)
        return false;
    // The list is not copied, so it and its transaction objects have to stay alive for as long as
    // the dialog uses them.
    FTransactionFees = TransactionFees;
    FClientID = ClientID;
    grdTransactions->Columns()->GetItem(colPayorCount)->SetVisible(false);
    {
        // The guard is limited to this block: FUpdating must be off again before Run, or the
        // user's own choices of payee and method would be ignored. It is also reset by the return
        // inside the block.
        FUpdating = true;
        TFinally back{[this] { FUpdating = false; }};
        chkProduceReceipt->setChecked(ARegularPayment.ProduceSimpleReceipt);
        chkPrintReceiptDetails->setChecked(ARegularPayment.ProduceReceiptDetails);
        chkProduceInvoiceReceipt->setChecked(ARegularPayment.ProduceInvoiceReceipt);
        chkApplyOverpayments->setChecked(UserSettings() && UserSettings()->ApplyOverpaymentStatus());
        LoadMethods(cbxMethods, QString());
        if (ARegularPayment.TypeID > 0)
            cbxMethods->SetAsInteger(ARegularPayment.TypeID);
        LoadMethods(cbxWriteOffMethod, QStringLiteral("A"));

        cbxParties->SetItems(KalmoraLookupLines(CallFunc(Lookup, QStringLiteral("IncidentBillingParty"),
                                                         {IncidentID, QStringLiteral("Y"), QStringLiteral("Y")})));
        if (cbxParties->Items()->Count() == 0)
            return false;
        QStringList ids;
        for (int i = 0; i < TransactionFees->Count(); ++i)
            ids << TransactionFees->Strings(i);
        // Asks which party these services point to, and takes the number from the first line of
        // the answer.
        const QStringList defaults = KalmoraLookupLines(
            CallFunc(Lookup, QStringLiteral("IncidentTransactionParty"), {IncidentID, ids.join(QLatin1Char(','))}));
        const int preferred = defaults.isEmpty() ? 0 : TKCustomComboBox::ValuePart(defaults.first()).trimmed().toInt();
        if (preferred > 0)
            cbxParties->SetAsInteger(preferred);
        // Falls back to the first billing party when there is no default or the default is not in
        // the list.
        if (!cbxParties->ValueExists())
            cbxParties->SetItemIndex(0);

        edtPaymentDate->SetAsDate(ARegularPayment.Date.isValid() ? ARegularPayment.Date : QDate::currentDate());
        // PartyID follows the selection before it is used below, so the receipt box and the rows
        // match the payee shown.
        if (PayerID() > 0)
            PartyID = PayerID();
        LoadTransferTargets(IncidentID);
        chkProduceInvoiceReceipt->setHidden(ClientID != PartyID);
        if (ClientID != PartyID)
            chkProduceInvoiceReceipt->setChecked(false);
        // Called directly because the payee's change handler is silenced in this block.
        LoadTransactions(PartyID);
    }
    if (!Run(ARegularPayment, AWriteOffPayment, true))
        return false;
    // Read again, since the user may have picked another payee in the dialog.
    PartyID = PayerID();
    TransferDate = edtPaymentDate->AsDate().startOfDay();
    TransferDescription = edtTransferDescription->AsValue();
    return true;
}

// Takes a payment from one payor, whose services may belong to several clients and incidents. The
// payer is fixed, no transfer description is asked, and the payor-count column is shown.
bool TKalmoraApplyMultiplePaymentDialogForm::ByPayor(TStrings *TransactionFees, int PayorID,
                                                     TKalmoraPayment &ARegularPayment, TKalmoraPayment &AWriteOffPayment)
{
    if (!TransactionFees || TransactionFees->Count() == 0)
        return false;
    FTransactionFees = TransactionFees;
    FClientID = 0;
    grdTransactions->Columns()->GetItem(colPayorCount)->SetVisible(true);
    lblTransferDescription->setHidden(true);
    edtTransferDescription->setHidden(true);
    {
        FUpdating = true;
        TFinally back{[this] { FUpdating = false; }};
        // Ends as the incident all services share, or -1. Incidents 7, 7, 7 give 7; with 7, 8, 7
        // the second one sets -1, and the third differs from that and keeps it. An entry without
        // an object counts as incident 0.
        int incident = -1;
        for (int i = 0; i < TransactionFees->Count(); ++i) {
            const auto *t = static_cast<const TKalmoraTransaction *>(TransactionFees->Objects(i));
            const int id = t ? t->IncidentID : 0;
            if (i == 0)
                incident = id;
            else if (id != incident)
                incident = -1;
        }
        if (incident >= 1) {
            LoadTransferTargets(incident);
        } else {
            // Different incidents have no common list of parties, so the general targets are
            // offered. The button's caption then says that it works on the current client's rows
            // only.
            LoadTransferTargets(-1);
            btnUseForAllTransfers->setText(QStringLiteral("Use for All Transfers (this client)"));
        }
        chkProduceReceipt->setChecked(ARegularPayment.ProduceSimpleReceipt);
        chkPrintReceiptDetails->setChecked(ARegularPayment.ProduceReceiptDetails);
        chkProduceInvoiceReceipt->setChecked(false);
        chkProduceInvoiceReceipt->setHidden(true);
        chkApplyOverpayments->setChecked(UserSettings() && UserSettings()->ApplyOverpaymentStatus());
        LoadMethods(cbxMethods, QString());
        if (ARegularPayment.TypeID > 0)
            cbxMethods->SetAsInteger(ARegularPayment.TypeID);
        LoadMethods(cbxWriteOffMethod, QStringLiteral("A"));

        // The payor's display name is looked up for the one entry of the payee list; without the
        // record the method returns false and no dialog appears.
        std::unique_ptr<TDataSet> payor(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("CONTACT_DETAIL"),
                                                  {QStringLiteral("ContactID")}, {PayorID}));
        if (!payor || payor->IsEmpty())
            return false;
        payor->First();
        // A combo entry is written as text=number, and PayerID later reads the number back.
        cbxParties->SetItems(
            QStringList{payor->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString() + QLatin1Char('=') +
                        QString::number(PayorID)});
        cbxParties->SetItemIndex(0);
        cbxParties->setEnabled(false);
        edtPaymentDate->SetAsDate(ARegularPayment.Date.isValid() ? ARegularPayment.Date : QDate::currentDate());
        LoadTransactions(PayorID);
    }
    return Run(ARegularPayment, AWriteOffPayment, false);
}
