/*
 * Shows a client's account as a tree of invoices and unapplied payments with their lines, and runs
 * the actions on the flagged lines. A load turns the rows of a query into transactions held by
 * FInvoices; grid rows and flag lists point into these, so they are let go before the transactions
 * are freed. Flags are kept by kind of line and matched to the new transactions by ID after a
 * load. An invoice's lines may be fetched late, so actions on services load them first, gather the
 * service IDs, call the server and then refresh the view.
 */
#include "Accounts/KalmoraClientActivityByInvoiceModule.h"
#include "Catalogue/KalmoraActionRights.h"

#include "Accounts/KalmoraPayorAccountViews.h"
#include "Accounts/KalmoraTransactionKindImages.h"

#include "Accounts/KalmoraTransferPaymentDialog.h"
#include "Colors.h"
#include "DB.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelRenders.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraClientHeader.h"
#include "Shell/KalmoraCommentDialog.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "LocaleFormat.h"
#include "Messages.h"
#include "SOATransportClient.h"
#include "Shell/KalmoraActionRows.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace KalmoraClientActivityByInvoiceModuleLocal {

// The account's queries and changes go to Operation. Lookup answers just the incident's details
// and the parties a balance can be transferred to.
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
constexpr int ModuleID = KalmoraScreens::ClientInvoices;
// Index into imgToolBars, shown in the header of the flag column and in the cell of a flagged row;
// a row without a flag holds -1 there. The cell's picture and the row's Selected state are set
// together and have to agree.
constexpr int FlagImage = 2;
// Cell backgrounds (blue-green-red): top rows 229/233/240, children 236/239/244.
constexpr TColor TopRowColor = 0xF0E9E5;
constexpr TColor ChildRowColor = 0xF4EFEC;

// These numbers are compared with the TRANSACTION_TYPE field of the answers, so they must not be
// renumbered. Two of them make top rows, kInvoice and kOverpaymentHeader; kTotals makes no row and
// fills the footers.
enum TKind { kTransaction = 1, kService = 2, kTax = 3, kTransferFrom = 4, kInvoice = 5, kPayment = 6,
             kOverpaymentHeader = 7, kOverpayment = 8, kTransferTo = 9, kTotals = 10 };

} // namespace KalmoraClientActivityByInvoiceModuleLocal

// ---------------------------------------------------------------------------

TKalmoraClientActivityByInvoiceModule::TKalmoraClientActivityByInvoiceModule(QObject *AOwner)
    : TKalmoraCustomActivitiesModule(AOwner)
{
}

// ---------------------------------------------------------------------------

// Long: the option bar, grid and panels are built in the order they show.
TKalmoraClientActivityByInvoiceModuleForm::TKalmoraClientActivityByInvoiceModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraClientAccountViewForm(AOwner, AParent)
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    setObjectName(QStringLiteral("KalmoraClientActivityByInvoiceModuleForm"));
    setWindowTitle(QStringLiteral("Activities by Invoice"));
    // The lists are made before the grid and the actions because Flagged and Count use the list
    // they are given without a null test, and the actions' enabling rules call them.
    for (std::unique_ptr<TStringList> *list : {&FInvoiceSelections, &FInvoiceFeeSelections, &FFeeTaxSelections,
                                               &FPaymentHeaderSelections, &FOverpaymentSelections, &FTransferSelections})
        *list = TKalmoraAccountFlags::NewList();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QHBoxLayout *bar = nullptr;
    gbxOptionBar = CreateAccountOptionBar(this, bar);
    gbxOptionBar->setFixedHeight(28);
    const auto boldLabel = [this](const QString &AText, QWidget *AInput) {
        return AccountOptionLabel(gbxOptionBar, AText, AInput, true);
    };
    // The letter beside each caption is what counts: it is stored in the module's Option context
    // and sent as the Actived parameter of the invoice query. Captions can change freely, while a
    // changed letter would no longer match what a context remembers.
    cbxOption = new QComboBox(gbxOptionBar);
    cbxOption->setObjectName(QStringLiteral("cbxOption"));
    cbxOption->addItem(QStringLiteral("Unpaid/Unbilled"), QStringLiteral("Y"));
    cbxOption->addItem(QStringLiteral("Paid and Billed"), QStringLiteral("N"));
    cbxOption->addItem(QStringLiteral("All"), QStringLiteral("X"));
    CreateIncidentChooser();
    bar->addWidget(boldLabel(QStringLiteral("SHOW:"), cbxOption));
    bar->addWidget(cbxOption);
    bar->addSpacing(12);
    bar->addWidget(boldLabel(QStringLiteral("INCIDENT:"), cbxIncidents));
    bar->addWidget(cbxIncidents);
    bar->addStretch();
    // Qt sends activated when the user picks an entry, not when code sets the index, so OpenView
    // can set the option without starting a second load. Picking the same entry again also sends
    // it, which clears the flags and reads the tree again.
    connect(cbxOption, &QComboBox::activated, this, [this](int) { cbxOptionChange(); });
    connect(cbxIncidents, &QComboBox::activated, this, [this](int) { cbxIncidentsChange(); });
    layout->addWidget(gbxOptionBar);

    gbxApplyOverpayments = new QWidget(this);
    gbxApplyOverpayments->setObjectName(QStringLiteral("gbxApplyOverpayments"));
    auto *panel = new QHBoxLayout(gbxApplyOverpayments);
    panel->setContentsMargins(6, 2, 6, 2);
    edtTotalOverpayments = new QLineEdit(gbxApplyOverpayments);
    edtTotalOverpayments->setObjectName(QStringLiteral("edtTotalOverpayments"));
    edtAppliedPayments = new QLineEdit(gbxApplyOverpayments);
    edtAppliedPayments->setObjectName(QStringLiteral("edtAppliedPayments"));
    for (QLineEdit *e : {edtTotalOverpayments, edtAppliedPayments}) {
        // Both fields are for display: UpdateStatus fills them from the one flagged unapplied
        // payment and the flagged services, and a load empties them.
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(110);
    }
    panel->addWidget(new QLabel(QStringLiteral("Unapplied payments"), gbxApplyOverpayments));
    panel->addWidget(edtTotalOverpayments);
    panel->addWidget(new QLabel(QStringLiteral("Applied payments"), gbxApplyOverpayments));
    panel->addWidget(edtAppliedPayments);
    btnApplyPayment = new QPushButton(QStringLiteral("Apply Payment"), gbxApplyOverpayments);
    btnAutoApplyOldest = new QPushButton(QStringLiteral("Auto Apply Oldest"), gbxApplyOverpayments);
    btnAutoApplyDaily = new QPushButton(QStringLiteral("Auto Apply Daily"), gbxApplyOverpayments);
    btnClose = new QPushButton(QStringLiteral("Close"), gbxApplyOverpayments);
    for (QPushButton *b : {btnApplyPayment, btnAutoApplyOldest, btnAutoApplyDaily, btnClose})
        panel->addWidget(b);
    panel->addStretch();
    // The explicit hide matters: UpdateStatus and ShowApplyOverpayments ask isHidden, which tells
    // whether the panel itself was hidden even while the window around it is not yet on screen.
    gbxApplyOverpayments->hide();
    layout->addWidget(gbxApplyOverpayments);

    CreateGrid();
    layout->addWidget(grdInvoices, 1);
    CreateActions();
    // The buttons look their action up at the click and execute it, so a button and its action run
    // the same code.
    connect(btnApplyPayment, &QPushButton::clicked, this, [this] { actApplyPayment->Execute(); });
    connect(btnAutoApplyOldest, &QPushButton::clicked, this, [this] { actAutoApplyOldest->Execute(); });
    connect(btnAutoApplyDaily, &QPushButton::clicked, this, [this] { actAutoApplyDaily->Execute(); });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        grdInvoices->NoSelection();
        gbxApplyOverpayments->hide();
        UpdateStatus(false);
    });
    // The menu is built again at each opening because its entries and their enabled state depend
    // on the current row and on the flags.
    connect(popMenu, &QMenu::aboutToShow, this, [this] { BuildPopupMenu(popMenu); });
}

TKalmoraClientActivityByInvoiceModuleForm::~TKalmoraClientActivityByInvoiceModuleForm()
{
    FOverpaymentHeader.clear();
    // Rows point into the transactions: the grid lets go of them first.
    if (grdInvoices)
        grdInvoices->ClearRows(false);
}

// Long: one column after another, each with its caption, width and drawing.
void TKalmoraClientActivityByInvoiceModuleForm::CreateGrid()
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    grdInvoices = CreateAccountTreeGrid(this);
    const auto text = [this](const char *AName, const char *ACaption, int AWidth) {
        return AddAccountTextColumn(grdInvoices, AName, ACaption, AWidth);
    };
    const auto image = [this](const char *AName, const char *ACaption, int AWidth, const QList<QImage> *AImages) {
        return AddAccountImageColumn(grdInvoices, AName, ACaption, AWidth, AImages);
    };
    const auto amount = [this](const char *AName, const char *ACaption, int AWidth, bool AHideZero) {
        return AddAccountAmountColumn(grdInvoices, AName, ACaption, AWidth, AHideZero);
    };
    colTreeNode = grdInvoices->AddColumn<TKTreeColumn>();
    colTreeNode->SetName(QStringLiteral("colTreeNode"));
    colTreeNode->SetWidth(16);
    // Without the global resources both picture lists stay null and the header gets no picture.
    // The size test below guards at(): with FlagImage 2 the list needs at least three pictures.
    const QList<QImage> *toolBars = KalmoraGlobalResources ? &KalmoraGlobalResources->imgToolBars : nullptr;
    const QList<QImage> *status = KalmoraGlobalResources ? &KalmoraGlobalResources->imgStatus : nullptr;
    colSelection = image("colSelection", "", 20, toolBars);
    if (toolBars && L::FlagImage < toolBars->size())
        colSelection->Header()->SetPicture(toolBars->at(L::FlagImage));
    colStatus = image("colStatus", "!", 19, status);
    colTransactionType = image("colTransactionType", "", 20, &KalmoraTransactionKindImages());
    // A date is shown whole in the settings' short format.
    colDate = text("colDate", "Date",
                   qMax(67, grdInvoices->fontMetrics().horizontalAdvance(FieldFormat::DisplayDate(QDate(2026, 12, 28))) + 12));
    colChargedTo = text("colChargedTo", "Charged To", 186);
    colChargedTo->SetOptions({kcoCanClick, kcoShowTextFitHint, kcoAutoSize});
    colQuantity = text("colQuantity", "Quantity", 57);
    colCode = text("colCode", "Code", 52);
    colDescription = text("colDescription", "Description", 149);
    colDescription->Footer()->SetCaption(QStringLiteral("<  TOTALS >"));
    colDescription->Footer()->SetAlignment(taCenter);
    // The description shares the width left over with the charged party.
    colDescription->SetOptions(colDescription->Options() + kcoAutoSize);
    colProvider = text("colProvider", "Provider", 97);
    colBilled = amount("colBilled", "Billed", 64, false);
    colPaid = amount("colPaid", "Paid/Resubmit",
                     qMax(74, grdInvoices->fontMetrics().horizontalAdvance(QStringLiteral("Paid/Resubmit")) + 12), true);
    colDue = amount("colDue", "Due", 64, true);
    for (TKCustomColumn *c : {static_cast<TKCustomColumn *>(colQuantity), static_cast<TKCustomColumn *>(colCode),
                              static_cast<TKCustomColumn *>(colDescription), static_cast<TKCustomColumn *>(colBilled),
                              static_cast<TKCustomColumn *>(colPaid), static_cast<TKCustomColumn *>(colDue)}) {
        TKFont f = c->Footer()->Font();
        f.setBold(true);
        c->Footer()->SetFont(f);
    }

    grdInvoices->OnCellColoring = [this](QObject *, int, int ARow, TColor &CellColor, TColor &, TKCellState State) {
        // The selected state is taken out before comparing, so a flagged row keeps its tint. If
        // any state other than empty remains, the colour the grid proposes is left alone. A
        // transaction with a parent gets the child colour, one without the top row colour.
        TKCellState rest = State;
        rest.Exclude(kcsSelected);
        if (!(rest == TKCellState{}) && !(rest == TKCellState{kcsEmpty}))
            return;
        const TKalmoraTransaction *t = TransactionOf(ARow);
        if (t)
            CellColor = t->Parent() ? L::ChildRowColor : L::TopRowColor;
    };
    grdInvoices->OnPostDrawCell = [this](QObject *, QPainter &ACanvas, int ACol, int ARow, const QRect &ARect, TColor,
                                         TKCellState) {
        const TKalmoraTransaction *t = TransactionOf(ARow);
        int color = clNone;
        // HasWarning fills color, so it has to stand before the comparison with clNone. What
        // passes is the Due cell of a transaction with a warning colour; it gets a small triangle
        // in its top left corner with legs of 8 pixels.
        if (ACol != colDue->Index() || !t || !t->HasWarning(color) || TColor(color) == clNone)
            return;
        const QPolygon mark({ARect.topLeft(), ARect.topLeft() + QPoint(8, 0), ARect.topLeft() + QPoint(0, 8)});
        // The painter is shared with the rest of the grid's drawing, so the pen and brush set here
        // are undone by restore.
        ACanvas.save();
        ACanvas.setPen(Qt::black);
        ACanvas.setBrush(ColorToQColor(TColor(color)));
        ACanvas.drawPolygon(mark);
        ACanvas.restore();
    };
    // These hooks tie the shared tree code to this view: what to do after a flag changed, how to
    // fetch an invoice's lines, and whether a load is under way. FLoading is true from the start
    // of LoadInvoices until its clean-up.
    TKalmoraAccountTreeEvents events = AccountTreeEventsOf(this);
    events.FlagImage = L::FlagImage;
    events.UpdateStatus = [this] { UpdateStatus(true); };
    events.LoadDetail = [this](int ARow) { LoadInvoiceDetails(ARow); };
    events.Building = [this] { return FLoading; };
    SetAccountTreeEvents(events);
    // The rules get the address of FExpandLevel0, the same set a load asks which invoices to
    // reopen. FInvoiceSelectionOnly is read through a function, so a later change of it counts.
    SetTreeRules(events, this, &FExpandLevel0, [this] { return FInvoiceSelectionOnly; });
}

void TKalmoraClientActivityByInvoiceModuleForm::CreateActions()
{
    CreatePublicActions();
    CreateOverpaymentActions();
    CreateHistoryActions();
    // The list starts empty. ModuleActions fills it when it is first asked for, and a change of
    // incident replaces it through LoadTransferParties.
    actTransferBalance = new TCustomActionList(this);
    actTransferBalance->setObjectName(QStringLiteral("actTransferBalance"));
}

// The screen's menu and toolbar: one row per action (or "-" for a
// separator), so the function is as long as the table.
void TKalmoraClientActivityByInvoiceModuleForm::CreatePublicActions()
{
    // Despite its name this asks whether the tree has any rows, not whether one is flagged.
    // Flagging and unflagging are therefore offered as soon as something is listed.
    const auto flaggedAny = [this] { return grdInvoices->RowCount() > 0; };
    // The rows below copy these two helpers into their own functions, which live on after this
    // method has returned; a capture by reference would then point at nothing. The client and
    // incident are still read at the moment an action runs.
    const auto client = [this] { return ClientID(); };
    const auto incident = [this] { return IncidentContext(); };
    using J = TKalmoraClientJump;
    // In the rows made from these jumps a trailing true means that the screen's changes are sent
    // before leaving. Here that holds for the views by payment, by progress note and by document.
    const TKalmoraClientJumps jumps = Jumps();
    AddActionRows(actPublics, {
        {&actEditPayment, "actEditPayment", "Edit Payment", "Edit selected payment", 14,
         [this] { return CanEditPayment(); }, [this] { EditPayment(); }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actPrint, "actPrint", "Print Invoice/Payment Simple Receipt", "Print invoices/Payment receipts", 6,
         [this] { return CanPrint(); }, [this] { Print(); }},
        {&actPrintAccountStatements, "actPrintAccountStatements", "Print Account Statements",
         "Print account statements", 21, [this] { return Access(KalmoraScreens::AccountStatementsReport); },
         [=, this] { PrintAccountStatements(QString(), QString::number(client()), incident(), client()); }},
        {&actPrintClientStatements, "actPrintClientStatements", "Print Client Statements", "Print client statements",
         96, [this] { return Access(KalmoraScreens::ClientStatementsReport); },
         [=, this] { PrintClientStatements(QString::number(client()), incident(), -1); }},
        {&actPrintLabels, "actPrintLabels", "Print client label(s)", "Print the labels for the client", 7,
         [this] { return Access(KalmoraScreens::ClientLabelsReport) && FContactType == QLatin1String("PT"); },
         [=, this] { PrintContactLabel(client(), -1); }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actSelectCurrentLine, "actSelectCurrentLine", "Flag current line", "Select current line", 2, flaggedAny,
         [this] { FlagCurrentLine(); }},
        {&actDeselectCurrentLine, "actDeselectCurrentLine", "Unflag current line", "Deselect current line", 3,
         flaggedAny,
         [this] {
             grdInvoices->SetSelected(grdInvoices->CurrentRow(), false);
             UpdateStatus(true);
         }},
        {&actSelectAll, "actSelectAll", "Flag all lines", "Select all lines", 4, flaggedAny, [this] { FlagAllLines(); }},
        {&actDeselectAll, "actDeselectAll", "Unflag all lines", "Deselect all lines", 5, flaggedAny,
         [this] {
             grdInvoices->NoSelection();
             UpdateStatus(true);
         }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actPayment, "actPayment", "Payments", "Make a payment for the invoice(s)", 17,
         [this] { return Access(KalmoraActionRights::Payments); }, [this] { Payment(); }, QKeySequence(Qt::Key_F12)},
        {&actApplyoverpayments, "actApplyoverpayments", "Apply overpayment(s)", "Apply overpayment(s)", 95,
         [this] { return FHasOverpayments && Access(KalmoraActionRights::ApplyOverpayments); }, [this] { ShowApplyOverpayments(); }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        jumps.Row(J::Services, "Activity by service", "Activity by service"),
        jumps.Row(J::Payments, "Activity by Payment", "Activity by payment", true),
        jumps.Row(J::ProgressNotes, "Activity by progress note",
                  "Activity by progress note", true),
        jumps.Row(J::Documents, "Activity by document", "Activity by document", true),
        jumps.Row(J::ContactLogs, "Contact logs", "Contact logs"),
        jumps.Row(J::Goals, "Activity by goal", "Activity by goal"),
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        jumps.Row(J::Schedule, "Schedule", "Schedule"),
        jumps.Row(J::SearchAppointments, "Search appointments", "Search appointments"),
        jumps.Row(J::Detail, "Client/Group detail", "Show client/group detail"),
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        jumps.Row(J::AccountSummary, "Account summary", "Account summary"),
        jumps.Row(J::Discharge, "Discharge incident", "Discharge incident"),
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actComments, "actComments", "Comment for overpayment", "Write comment for overpayment", 67,
         [this] { return CurrentIsOverpayment(); }, [this] { Comments(); }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        jumps.Row(J::Physiotec, "Launch Physiotec", "Launch Physiotec"),
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actDeleteServices, "actDeleteServices", "Delete selected service(s)", "Delete selected service(s)", 1,
         [this] { return CanDeleteSelected(); }, [this] { DeleteSelected(); }},
    });
}

// One flagged payment entry or unapplied payment, nothing else, and the current row is it.
bool TKalmoraClientActivityByInvoiceModuleForm::CanEditPayment() const
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    if (!Access(KalmoraActionRights::EditPayments))
        return false;
    const TKalmoraTransaction *current = TransactionOf(grdInvoices->CurrentRow());
    if (!current)
        return false;
    // EditPayment works on the current row and not on the flag list, so the flagged ID and the
    // current row must be the same entry. With payment 12 flagged and the cursor on payment 15,
    // the comparison of \"15\" with \"12\" fails and the action stays disabled. The second test
    // does the same for an unapplied payment.
    if (Count(FPaymentHeaderSelections.get()) == 1 && !Flagged(FInvoiceSelections.get())
        && !Flagged(FOverpaymentSelections.get()))
        return current->TransType == L::kPayment
               && QString::number(current->ID) == FPaymentHeaderSelections->Strings(0);
    if (Count(FOverpaymentSelections.get()) == 1 && !Flagged(FInvoiceSelections.get())
        && !Flagged(FPaymentHeaderSelections.get()))
        return current->TransType == L::kOverpayment
               && QString::number(current->ID) == FOverpaymentSelections->Strings(0);
    return false;
}

// Invoices or receipts, never both at once.
bool TKalmoraClientActivityByInvoiceModuleForm::CanPrint() const
{
    // With invoices and payments both flagged, or neither, the answer is false. Print relies on
    // this: it looks at the invoice flags alone to choose between reprinting invoices and printing
    // receipts. Each of the two needs its own right.
    const bool invoices = Flagged(FInvoiceSelections.get());
    const bool payments = PaymentsFlagged();
    return (invoices && !payments && Access(KalmoraActionRights::ReproduceInvoices)) || (payments && !invoices && Access(KalmoraActionRights::ProduceReceipts));
}

void TKalmoraClientActivityByInvoiceModuleForm::FlagCurrentLine()
{
    FlagCurrentRow([this](int ARow) { LoadInvoiceDetails(ARow); });
    UpdateStatus(true);
}

void TKalmoraClientActivityByInvoiceModuleForm::FlagAllLines()
{
    FlagAllRows(FInvoiceSelectionOnly);
    UpdateStatus(true);
}

bool TKalmoraClientActivityByInvoiceModuleForm::CurrentIsOverpayment() const
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    const TKalmoraTransaction *t = TransactionOf(grdInvoices->CurrentRow());
    return grdInvoices->RowCount() > 0 && t && t->TransType == L::kOverpayment;
}

bool TKalmoraClientActivityByInvoiceModuleForm::CanDeleteSelected() const
{
    // One flagged kind with its right is enough to enable the action. DeleteSelected tests each
    // kind and right again, so a kind the user may not delete is left alone when flagged beside
    // one that may be deleted.
    return (Flagged(FInvoiceSelections.get()) && Access(KalmoraActionRights::DeleteInvoices))
           || (Flagged(FPaymentHeaderSelections.get()) && Access(KalmoraActionRights::DeletePayments))
           || (Flagged(FOverpaymentSelections.get()) && Access(KalmoraActionRights::DeleteOverpayments));
}

// The buttons of the apply-overpayments panel.
void TKalmoraClientActivityByInvoiceModuleForm::CreateOverpaymentActions()
{
    actOverpayments = new TCustomActionList(this);
    actOverpayments->setObjectName(QStringLiteral("actOverpayments"));
    // These two tests keep the panel's actions apart. One flagged unapplied payment with services
    // flagged enables Apply Payment; the same payment without services enables Auto Apply Oldest.
    // Auto Apply Daily needs the opposite, no unapplied payment flagged, since it is sent for the
    // whole incident and names no payment.
    const auto onlyPayment = [this] {
        return Count(FOverpaymentSelections.get()) == 1;
    };
    const auto servicesFlagged = [this] {
        return Flagged(FInvoiceSelections.get()) || Flagged(FInvoiceFeeSelections.get())
               || Flagged(FTransferSelections.get());
    };
    actApplyPayment = actOverpayments->Add(QStringLiteral("actApplyPayment"), QStringLiteral("Apply Payment"));
    actApplyPayment->OnUpdate = [=, this](TCustomAction *A) {
        A->SetEnabled(onlyPayment() && servicesFlagged() && Access(KalmoraActionRights::ApplyOverpayments));
    };
    actApplyPayment->OnExecute = [this](TCustomAction *) { ApplyPayment(); };
    actAutoApplyOldest = actOverpayments->Add(QStringLiteral("actAutoApplyOldest"), QStringLiteral("Auto Apply Oldest"));
    actAutoApplyOldest->OnUpdate = [=, this](TCustomAction *A) {
        A->SetEnabled(onlyPayment() && !servicesFlagged() && Access(KalmoraActionRights::ApplyOverpayments));
    };
    actAutoApplyOldest->OnExecute = [this](TCustomAction *) { AutoApplyOldest(); };
    actAutoApplyDaily = actOverpayments->Add(QStringLiteral("actAutoApplyDaily"), QStringLiteral("Auto Apply Daily"));
    actAutoApplyDaily->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FHasOverpayments && !Flagged(FOverpaymentSelections.get()) && Access(KalmoraActionRights::ApplyOverpayments));
    };
    actAutoApplyDaily->OnExecute = [this](TCustomAction *) { AutoApplyDaily(); };
}

// The context menu's submission and remittance history of a service.
void TKalmoraClientActivityByInvoiceModuleForm::CreateHistoryActions()
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    actSubmissionRemittanceHistory = new TCustomActionList(this);
    actSubmissionRemittanceHistory->setObjectName(QStringLiteral("actSubmissionRemittanceHistory"));
    // The doubled ampersand is shown as a single one; Qt would take one alone as the mark of a
    // shortcut letter.
    actHistory = actSubmissionRemittanceHistory->Add(QStringLiteral("actHistory"),
                                                     QStringLiteral("Submission && Remittance History ..."));
    // The history exists for service lines and for transfer lines of kind kTransferFrom.
    // BuildPopupMenu tests the same two kinds before it adds the action, so a change here belongs
    // there too.
    actHistory->OnUpdate = [this](TCustomAction *A) {
        const TKalmoraTransaction *t = TransactionOf(grdInvoices->CurrentRow());
        A->SetEnabled(t && (t->TransType == L::kService || t->TransType == L::kTransferFrom));
    };
    actHistory->OnExecute = [this](TCustomAction *) {
        if (const TKalmoraTransaction *t = TransactionOf(grdInvoices->CurrentRow()))
            ShowServiceHistory(t->ID);
    };
}

// ---- contexts and small helpers ----------------------------------------------------------------

bool TKalmoraClientActivityByInvoiceModuleForm::Flagged(const TStringList *AList) const
{
    return AList->Count() > 0;
}

int TKalmoraClientActivityByInvoiceModuleForm::Count(const TStringList *AList) const
{
    return AList->Count();
}

// Gives the transaction behind a grid row, or null when there is no such row or it carries no
// data; callers have to test for that. The cast is unchecked and holds because FillInvoiceRows and
// AddChild attach nothing but TKalmoraInvoiceRowData. The pointer is good until the next
// LoadInvoices.
TKalmoraTransaction *TKalmoraClientActivityByInvoiceModuleForm::TransactionOf(int ARow) const
{
    const TKRow *row = grdInvoices->GetRows(ARow);
    auto *data = row ? static_cast<TKalmoraInvoiceRowData *>(row->Data) : nullptr;
    return data ? &data->Transaction : nullptr;
}

QStringList TKalmoraClientActivityByInvoiceModuleForm::FlaggedInvoiceNumbers() const
{
    return AccountInvoiceNumbers(FInvoiceSelections.get(), true);
}

// ---- view -------------------------------------------------------------------------------------------

QWidget *TKalmoraClientActivityByInvoiceModuleForm::ViewGrid() const
{
    return grdInvoices;
}

void TKalmoraClientActivityByInvoiceModuleForm::RestoreContexts()
{
    // This has to happen before OpenView loads the tree, because FillInvoiceRows asks
    // FExpandLevel0 which invoices to open again.
    FExpandLevel0.Load(Module());
}

void TKalmoraClientActivityByInvoiceModuleForm::OpenView(int ALocationID)
{
    // The choosers are set before the load at the end: LoadInvoices takes the status letter
    // straight from cbxOption and the incident from the view's context.
    SetAmountColumnsVisible(ALocationID);
    FillIncidents();
    {
        const QSignalBlocker block(cbxOption);
        // With nothing remembered the chooser shows All. A remembered letter that no entry has
        // makes findData answer -1, which max turns into 0, the entry Unpaid/Unbilled.
        const QString option = VarToStr(Module()->GetContexts(QStringLiteral("Option")));
        cbxOption->setCurrentIndex(std::max(0, cbxOption->findData(option.isEmpty() ? QStringLiteral("X") : option)));
    }
    RefreshInvoices();
}

void TKalmoraClientActivityByInvoiceModuleForm::SetAmountColumnsVisible(int AServiceLocationID)
{
    ShowAmountColumns(AServiceLocationID, {colBilled, colPaid, colDue});
}

void TKalmoraClientActivityByInvoiceModuleForm::RefreshInvoices()
{
    LoadInvoices(IncidentContext());
}

// ---- loading ------------------------------------------------------------------------------------------

TKalmoraTransaction *TKalmoraClientActivityByInvoiceModuleForm::CreateTransaction(TKalmoraTransaction *AParent,
                                                                                  TDataSet *ADataSet)
{
    // FInvoices owns the row data and the tree and lists borrow it. The data is held by pointer,
    // so adding more entries does not move earlier transactions, and the answer stays good until
    // LoadInvoices clears FInvoices. AddChild takes the last entry, so no other transaction may be
    // created between the two calls.
    FInvoices.push_back(std::make_unique<TKalmoraInvoiceRowData>(AParent));
    TKalmoraTransaction &t = FInvoices.back()->Transaction;
    ReadAccountTransaction(t, ADataSet);
    return &t;
}

void TKalmoraClientActivityByInvoiceModuleForm::FillRow(int ARow)
{
    FillTreeRow(ARow, TransactionOf(ARow), colChargedTo, false);
}

// One pass over the answer, building invoice, service and payment rows under
// each other. Answers the unapplied payments' sum.
Currency TKalmoraClientActivityByInvoiceModuleForm::FillInvoiceRows(TDataSet *ADataSet)
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    int invoices = 0;
    Currency overpayments;
    int top = -1;
    bool topFlagged = false;
    // Finishes the top row collected so far. It runs when the next top row arrives and once more
    // after the loop, because only then is it known whether the row got children. For the kinds 5,
    // 6, 5 the first invoice is settled at the second 5 and the second invoice after the last
    // record.
    const auto settle = [this, &top] {
        if (top < 0)
            return;
        const TKalmoraTransaction *t = TransactionOf(top);
        const bool expand = t && FExpandLevel0.Contains(t->ID);
        // An invoice left open comes back open, with its lines and their flags.
        if (expand)
            LoadInvoiceDetails(top);
        if (grdInvoices->HasChildren(top))
            grdInvoices->SetExpanded(top, expand);
    };
    for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next()) {
        const int kind = ADataSet->FieldByName(QStringLiteral("TRANSACTION_TYPE"))->AsInteger();
        // The totals record becomes footers and never a transaction or a row. The flag passed
        // along tells whether an invoice came before it, so it depends on the order of the answer.
        if (kind == L::kTotals) {
            SetTreeFooters(ADataSet, invoices > 0);
            continue;
        }
        const bool topLevel = kind == L::kInvoice || kind == L::kOverpaymentHeader;
        // A child belongs to the top row met last. Top rows get no parent, and that is also how
        // the colouring tells the two apart.
        TKalmoraTransaction *parent = topLevel || top < 0 ? nullptr : TransactionOf(top);
        TKalmoraTransaction *t = CreateTransaction(parent, ADataSet);
        // Taken before settle runs: settling the previous invoice may load its lines, which
        // appends to FInvoices, and back() would then be one of those lines instead of this
        // record.
        QObject *data = FInvoices.back().get();
        if (topLevel) {
            // The previous top row is settled before the new one is added. Its late lines then
            // land at the end of the grid, and LastAddedRow below really names the new top row.
            settle();
            ++FTotalItems;
            grdInvoices->AddRow(1, data, false);
            top = grdInvoices->LastAddedRow();
            grdInvoices->GetRows(top)->Tag = t->InvoiceStyleID;
            bool flag = false;
            if (kind == L::kInvoice) {
                flag = TKalmoraAccountFlags::Reattach(FInvoiceSelections.get(), t->ID, t);
                ++invoices;
            } else {
                // The group of unapplied payments has no list of its own; its flag is the ID kept
                // in FOverpaymentHeader. Being text and not a pointer, it can stay as it is
                // through a reload.
                flag = !FOverpaymentHeader.isEmpty() && FOverpaymentHeader == QString::number(t->ID);
            }
            grdInvoices->GetRows(top)->Selected = flag;
            grdInvoices->GetCell(colSelection->Index(), top)->SetAsInteger(flag ? L::FlagImage : -1);
            topFlagged = flag;
            FillRow(top);
            continue;
        }
        if (top < 0)
            continue; // a line before any invoice or group has nowhere to go
        AddChild(top, ADataSet);
        const int row = grdInvoices->LastAddedRow();
        if (kind == L::kOverpayment) {
            overpayments += t->TotalPaid();
            // A flagged group flags its payments too. Those AddChild has already flagged from the
            // list are passed over, so they are not added twice. With the group flagged and
            // payments 7 and 8 under it, 7 being in the list already, just 8 is added here.
            if (topFlagged && !grdInvoices->GetRows(row)->Selected) {
                grdInvoices->GetRows(row)->Selected = true;
                grdInvoices->GetCell(colSelection->Index(), row)->SetAsInteger(L::FlagImage);
                FOverpaymentSelections->AddObject(QString::number(t->ID), t);
            }
        }
    }
    settle();
    return overpayments;
}

void TKalmoraClientActivityByInvoiceModuleForm::LoadInvoices(int AIncidentID)
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    SuspendAutoLogout();
    if (KalmoraCustomResources)
        KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while retrieving the data..."));
    // UpdateStatus does nothing while the grid's update count is above zero, so flags set during
    // the load cause no status text and no server calls until the clean-up below.
    grdInvoices->BeginUpdate();
    FLoading = true;
    // Runs on every way out, an exception included. EndUpdate comes before UpdateStatus, which
    // would otherwise return at once. The tree takes the focus only if the module is not suspended
    // and the grid is visible and enabled. The wait message and the automatic logout are released
    // last.
    const TFinally done([this] {
        FLoading = false;
        grdInvoices->EndUpdate();
        UpdateStatus(false);
        if (Module() && !Module()->Suspended() && grdInvoices->isVisible() && grdInvoices->isEnabled())
            grdInvoices->setFocus();
        if (KalmoraCustomResources)
            KalmoraCustomResources->EndWait();
        ResumeAutoLogout();
    });
    // The order is essential. Grid rows and flag lists hold pointers into FInvoices, so the rows
    // are cleared and the lists detached while the transactions still exist; only then are those
    // freed.
    grdInvoices->ClearRows(false);
    ResetSelections(1);
    FInvoices.clear();
    FTotalItems = 0;
    FHasOverpayments = false;
    // The numbers in the footers go, while the caption of the description's footer is fixed and
    // stays. A load whose answer has no totals record thus shows empty footers and not those of
    // the previous one.
    for (TKCustomColumn *c : {static_cast<TKCustomColumn *>(colQuantity), static_cast<TKCustomColumn *>(colCode),
                              static_cast<TKCustomColumn *>(colBilled), static_cast<TKCustomColumn *>(colPaid),
                              static_cast<TKCustomColumn *>(colDue)})
        c->Footer()->SetCaption(QString());
    Currency overpayments;
    // Without an incident nothing is asked and the tree stays empty. When no user is logged in,
    // the query is sent with -1 as the user.
    if (AIncidentID > 0) {
        std::unique_ptr<TDataSet> ds(OpenQuery(
            L::Operation, QStringLiteral("IncidentInvoices"),
            {QStringLiteral("IncidentID"), QStringLiteral("Actived"), QStringLiteral("UserID")},
            {AIncidentID, cbxOption->currentData().toString(), LoginUser() ? LoginUser()->ID() : -1}));
        if (ds && ds->IsEmpty()) {
            ResetSelections(2);
        } else if (ds) {
            overpayments = FillInvoiceRows(ds.get());
            ResetSelections(2);
        }
    }
    // The sum covers the unapplied payments found under their groups. If it is not above zero,
    // flags on such payments and on their group are dropped, so the panel's actions cannot pick up
    // a payment from an earlier load.
    FHasOverpayments = overpayments > Currency();
    if (!FHasOverpayments) {
        FOverpaymentHeader.clear();
        FOverpaymentSelections->Clear();
    }
    edtTotalOverpayments->clear();
    edtAppliedPayments->clear();
}

// A child row for the transaction made last, flagged when its kind's list
// names it.
void TKalmoraClientActivityByInvoiceModuleForm::AddChild(int AParentRow, TDataSet *)
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    // Expects CreateTransaction to have run just before, as its entry is the last of FInvoices.
    // The row's flag comes from the list for its kind: if the ID is there, Reattach also gets the
    // new transaction. Kinds without a list start unflagged.
    TKalmoraInvoiceRowData *data = FInvoices.back().get();
    TKalmoraTransaction *t = &data->Transaction;
    grdInvoices->AddChildRow(AParentRow, kcrLast, data);
    const int row = grdInvoices->LastAddedRow();
    grdInvoices->GetRows(row)->Tag = t->InvoiceStyleID;
    bool flag = false;
    if (TStringList *list = SelectionListOf(t->TransType))
        flag = TKalmoraAccountFlags::Reattach(list, t->ID, t);
    grdInvoices->GetRows(row)->Selected = flag;
    grdInvoices->GetCell(colSelection->Index(), row)->SetAsInteger(flag ? L::FlagImage : -1);
    FillRow(row);
}

// Fetches the lines of an invoice when they are first needed. Rows that are not top level, are not
// invoices or already have children are left alone, so it can be called repeatedly without
// doubling lines. New lines go below their parent, which keeps ARow the right index during the
// loop. Lines whose IDs are in a flag list come back flagged.
void TKalmoraClientActivityByInvoiceModuleForm::LoadInvoiceDetails(int ARow)
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    TKalmoraTransaction *t = TransactionOf(ARow);
    if (!t || grdInvoices->GetLevel(ARow) != 0 || grdInvoices->HasChildren(ARow) || t->TransType != L::kInvoice)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TFinally restore([] { QApplication::restoreOverrideCursor(); });
    std::unique_ptr<TDataSet> ds(OpenQuery(L::Operation, QStringLiteral("INVOICE_DETAIL"),
                                           {QStringLiteral("InvoiceHeaderID"), QStringLiteral("IncidentID")},
                                           {t->ID, SelectedIncident()}));
    if (!ds)
        return;
    // During LoadInvoices the grid is already in an update, and that update covers these rows as
    // well. Called on its own, the method opens and closes one itself.
    const bool outer = grdInvoices->UpdateCount() == 0;
    if (outer)
        grdInvoices->BeginUpdate();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        CreateTransaction(t, ds.get());
        // The rows after the parent move down: find the parent's row again
        // through its transaction (children always follow it).
        AddChild(ARow, ds.get());
    }
    if (outer)
        grdInvoices->EndUpdate();
}

// Has to run before BuildServiceList, which finds the services of a flagged invoice among its
// children; an invoice that was never opened may have none yet. GetAppliedAmount, Payment,
// ApplyPayment and TransferBalance all call the two in this order.
void TKalmoraClientActivityByInvoiceModuleForm::LoadSelectedInvoiceDetails()
{
    LoadFlaggedRows([this](int ARow) { return TransactionOf(ARow); }, [this](int ARow) { LoadInvoiceDetails(ARow); });
}

// ---- selections -----------------------------------------------------------------------------------------

void TKalmoraClientActivityByInvoiceModuleForm::ResetSelections(int AMode)
{
    // Mode 0 forgets the flags, for another incident or option and after actions that used them
    // up. Modes 1 and 2 enclose a reload: 1 detaches the lists before the old transactions are
    // freed, 2 purges them once the new rows have been through Reattach. A caller that wants the
    // flags to return after a reload must not use mode 0 first.
    for (TStringList *list : {FInvoiceSelections.get(), FInvoiceFeeSelections.get(), FFeeTaxSelections.get(),
                              FPaymentHeaderSelections.get(), FOverpaymentSelections.get(), FTransferSelections.get()}) {
        switch (AMode) {
        case 0:
            list->Clear();
            break;
        case 1:
            TKalmoraAccountFlags::Detach(list);
            break;
        default:
            TKalmoraAccountFlags::Purge(list);
            break;
        }
    }
    if (AMode == 0)
        FOverpaymentHeader.clear();
}

// Maps a kind of line to the list holding its flags; both directions of a transfer share one. The
// answer is null for kinds without a list, among them the group of unapplied payments, whose flag
// is FOverpaymentHeader, so callers test it.
TStringList *TKalmoraClientActivityByInvoiceModuleForm::SelectionListOf(int ATransType) const
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    switch (ATransType) {
    case L::kService:
        return FInvoiceFeeSelections.get();
    case L::kTax:
        return FFeeTaxSelections.get();
    case L::kTransferFrom:
    case L::kTransferTo:
        return FTransferSelections.get();
    case L::kInvoice:
        return FInvoiceSelections.get();
    case L::kPayment:
        return FPaymentHeaderSelections.get();
    case L::kOverpayment:
        return FOverpaymentSelections.get();
    default:
        return nullptr;
    }
}

// Records a changed flag in the store for its kind and then refreshes the status. For the group of
// unapplied payments that store is a single ID, so flagging a group replaces the one remembered
// before.
void TKalmoraClientActivityByInvoiceModuleForm::UpdateSelection(TKalmoraTransaction *ATransaction, bool ASelected)
{
    const QString key = QString::number(ATransaction->ID);
    if (ATransaction->TransType == KalmoraClientActivityByInvoiceModuleLocal::kOverpaymentHeader) {
        FOverpaymentHeader = ASelected ? key : QString();
    } else if (TStringList *list = SelectionListOf(ATransaction->TransType)) {
        TKalmoraAccountFlags::Set(list, ATransaction->ID, ATransaction, ASelected);
    }
    UpdateStatus(true);
}

// Counts what the user can see flagged: the invoices, the group of unapplied payments as one, and
// lines whose parent is open. With two invoices flagged, one service flagged under an open invoice
// and another under a closed one, the answer is 3. Tax lines are not counted, nor are entries
// without a transaction.
int TKalmoraClientActivityByInvoiceModuleForm::FlaggedCount() const
{
    if (FTotalItems == 0)
        return 0;
    int count = FInvoiceSelections->Count() + (FOverpaymentHeader.isEmpty() ? 0 : 1);
    for (const TStringList *list : {FInvoiceFeeSelections.get(), FTransferSelections.get(),
                                    FPaymentHeaderSelections.get(), FOverpaymentSelections.get()})
        for (int i = 0; i < list->Count(); ++i) {
            const auto *t = static_cast<const TKalmoraTransaction *>(list->Objects(i));
            if (t && t->Parent() && FExpandLevel0.Contains(t->Parent()->ID))
                ++count;
        }
    return count;
}

// Writes the status text and, if asked and the panel is open, works out the panel's two amounts.
// These cost a query and a server call at each change of a flag, which is why nothing happens
// during a grid update and why callers that did not change the flags pass false.
void TKalmoraClientActivityByInvoiceModuleForm::UpdateStatus(bool ARecalcOverpayment)
{
    if (grdInvoices->UpdateCount() > 0)
        return;
    ShowStatus(AccountTreeStatus(FTotalItems, FlaggedCount()));
    if (!ARecalcOverpayment || gbxApplyOverpayments->isHidden())
        return;
    edtTotalOverpayments->clear();
    Currency applied;
    bool ok = false;
    // With no flagged payment, or more than one, payment is 0 and both fields end up empty. A key
    // that is not a number leaves ok false, with the same result.
    const int payment = FOverpaymentSelections->Count() == 1 ? FOverpaymentSelections->Strings(0).toInt(&ok) : 0;
    if (ok && payment > 0) {
        std::unique_ptr<TDataSet> ds(OpenQuery(KalmoraClientActivityByInvoiceModuleLocal::Operation,
                                               QStringLiteral("PAYMENT"), {QStringLiteral("PaymentID")}, {payment}));
        if (ds && !ds->IsEmpty())
            edtTotalOverpayments->setText(LocaleFormat::FormatMoney(VarToCurrency(ds->FieldByName(QStringLiteral("AMOUNT"))->Value()), 2));
        applied = GetAppliedAmount(payment);
    }
    edtAppliedPayments->setText(applied == Currency() ? QString() : LocaleFormat::FormatMoney(applied, 2));
}

// Collects the IDs of the services an action is for, each once, with their transactions. It takes
// the service and kTransferFrom lines of flagged invoices, then the service lines and transfers
// flagged themselves. If an invoice with services 41 and 42 is flagged and so is 42, the result is
// 41 and 42. A flagged service without a transaction still gives its ID; such a transfer is
// skipped. The transactions are borrowed, so the list must not be used after a reload.
void TKalmoraClientActivityByInvoiceModuleForm::BuildServiceList(TStringList &AList)
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    AList.SetSorted(true);
    AList.SetDuplicates(dupIgnore);
    const auto add = [&AList](TKalmoraTransaction *t) {
        if (t && t->ID > 0 && AList.IndexOf(QString::number(t->ID)) < 0)
            AList.AddObject(QString::number(t->ID), t);
    };
    for (int i = 0; i < FInvoiceSelections->Count(); ++i)
        if (auto *invoice = static_cast<TKalmoraTransaction *>(FInvoiceSelections->Objects(i)))
            for (int c = 0; c < invoice->ChildCount(); ++c) {
                TKalmoraTransaction *child = invoice->GetChild(c);
                if (child->TransType == L::kService || child->TransType == L::kTransferFrom)
                    add(child);
            }
    for (int i = 0; i < FInvoiceFeeSelections->Count(); ++i) {
        auto *t = static_cast<TKalmoraTransaction *>(FInvoiceFeeSelections->Objects(i));
        if (t)
            add(t);
        else if (AList.IndexOf(FInvoiceFeeSelections->Strings(i)) < 0)
            AList.Add(FInvoiceFeeSelections->Strings(i));
    }
    for (int i = 0; i < FTransferSelections->Count(); ++i)
        add(static_cast<TKalmoraTransaction *>(FTransferSelections->Objects(i)));
}

// Asks the server how much of the payment would go to the flagged services. Without an incident or
// a service the answer is zero and no call is made; a negative answer is shown as zero too.
Currency TKalmoraClientActivityByInvoiceModuleForm::GetAppliedAmount(int APaymentID)
{
    const int incident = SelectedIncident();
    if (incident <= 0)
        return Currency();
    LoadSelectedInvoiceDetails();
    TStringList services;
    BuildServiceList(services);
    if (services.Count() == 0)
        return Currency();
    const Currency answer = VarToCurrency(CallFunc(KalmoraClientActivityByInvoiceModuleLocal::Operation,
                                                   QStringLiteral("GetIncidentAppliedAmount"),
                                                   {incident, TKalmoraAccountFlags::Keys(&services), APaymentID}));
    return answer < Currency() ? Currency() : answer;
}

// ---- incident, option, messages ----------------------------------------------------------------------

void TKalmoraClientActivityByInvoiceModuleForm::cbxIncidentsChange()
{
    TKCustomModule *m = Module();
    // While the module is suspended the chooser is not acted on, and an index below zero means
    // that nothing is chosen.
    if (!m || m->Suspended() || cbxIncidents->currentIndex() < 0)
        return;
    const int incident = cbxIncidents->currentData().toInt();
    // The context is set first, since the reload further down asks IncidentContext. The remembered
    // open invoices belong to the previous incident and are forgotten.
    m->SetContexts(QStringLiteral("IncidentID"), incident);
    FExpandLevel0.Clear(m);
    m->Suspend();
    {
        // The module is resumed when this block ends, even if loading the parties throws. The
        // parties are read with force because the list in place is that of the previous incident.
        const TFinally resume([m] { m->Resume(); });
        LoadTransferParties(incident, true);
    }
    std::unique_ptr<TDataSet> details(OpenQuery(KalmoraClientActivityByInvoiceModuleLocal::Lookup,
                                                QStringLiteral("IncidentDetails"), {QStringLiteral("IncidentID")},
                                                {incident}));
    if (!details)
        return;
    // An incident without details gives the location -1, and the money columns are then shown or
    // hidden for that. This comes before the load, so the tree is filled with its final columns.
    SetAmountColumnsVisible(details->IsEmpty() ? -1 : details->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger());
    ResetSelections(0);
    RefreshInvoices();
    ShowNotes(ClientID(), QStringLiteral("PT"), incident);
    ShowKeyInformation(ClientID(), incident);
}

void TKalmoraClientActivityByInvoiceModuleForm::cbxOptionChange()
{
    TKCustomModule *m = Module();
    if (!m || m->Suspended() || cbxOption->currentIndex() < 0)
        return;
    m->SetContexts(QStringLiteral("Option"), cbxOption->currentData().toString());
    // Another status filter lists other invoices, so both the remembered open rows and the flags
    // are dropped before the tree is read again.
    FExpandLevel0.Clear(m);
    ResetSelections(0);
    RefreshInvoices();
}

void TKalmoraClientActivityByInvoiceModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraClientAccountViewForm::GetHotKeys(AText);
    AText += QStringLiteral("  <b>Enter</b> [Client details]");
}

TCustomActionList *TKalmoraClientActivityByInvoiceModuleForm::ModuleActions(int ModuleID, TCustomAction *AAction)
{
    if (ModuleID == KalmoraActionRights::TransferBalance) {
        // The parties are looked up when the menu is first needed. If the incident has none the
        // list stays empty and the next call asks again. LoadTransferParties replaces the list
        // object, so a caller should ask again here and not keep the pointer.
        if (actTransferBalance->Count() == 0)
            LoadTransferParties(SelectedIncident(), false);
        return actTransferBalance;
    }
    return TKalmoraClientAccountViewForm::ModuleActions(ModuleID, AAction);
}

// ---- actions ----------------------------------------------------------------------------------------------

void TKalmoraClientActivityByInvoiceModuleForm::EditPayment()
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    ApplyChanges();
    // The row number is kept because t no longer exists after a reload. The reloaded tree may be
    // shorter, hence the range test before the cursor is put back.
    const int current = grdInvoices->CurrentRow();
    const TKalmoraTransaction *t = TransactionOf(current);
    if (!t)
        return;
    // One of the two IDs is that of the current row and the other is -1, which tells the dialog
    // whether a payment entry or an unapplied payment is edited.
    const int header = t->TransType == L::kPayment ? t->ID : -1;
    const int payment = t->TransType == L::kOverpayment ? t->ID : -1;
    // Where a function is set in Operations it takes the place of the built-in dialog or call. The
    // other actions follow the same pattern, so code that sets one answers in place of the user.
    const bool changed = Operations.EditPaymentMethod ? Operations.EditPaymentMethod(header, payment)
                                                      : EditPaymentMethod(header, payment);
    if (changed)
        UpdateModule();
    if (current >= 0 && current < grdInvoices->RowCount()) {
        grdInvoices->SetCurrentRow(current);
        grdInvoices->ScrollToRow(current);
    }
}

// Prints receipts for the flagged payment entries and unapplied payments together, and does
// nothing without either. AWithPayment is true for ProducePaymentReceipts and false for Print and
// ProduceReceipts.
void TKalmoraClientActivityByInvoiceModuleForm::PrintFlaggedPaymentReceipts(bool AWithPayment)
{
    const QString headers = TKalmoraAccountFlags::Keys(FPaymentHeaderSelections.get());
    const QString payments = TKalmoraAccountFlags::Keys(FOverpaymentSelections.get());
    if (headers.isEmpty() && payments.isEmpty())
        return;
    if (Operations.PrintPaymentReceipt)
        Operations.PrintPaymentReceipt(headers, payments, AWithPayment);
    else
        PrintPaymentReceipt(headers, payments, IncidentContext(), AWithPayment);
}

void TKalmoraClientActivityByInvoiceModuleForm::ReprintFlaggedInvoices()
{
    ApplyChanges();
    const QStringList lines = FlaggedInvoiceNumbers();
    if (lines.isEmpty())
        return;
    // The numbers travel as one text, one invoice to a line.
    const QString text = lines.join(QStringLiteral("\r\n"));
    if (Operations.PrintInvoices)
        Operations.PrintInvoices(text);
    else
        PrintInvoices(-1, -1, text, true);
    UpdateModule();
}

void TKalmoraClientActivityByInvoiceModuleForm::Print()
{
    if (Flagged(FInvoiceSelections.get()))
        ReprintFlaggedInvoices();
    else
        PrintFlaggedPaymentReceipts(false);
}

void TKalmoraClientActivityByInvoiceModuleForm::Payment()
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    ApplyChanges();
    const int client = ClientID();
    int incident = SelectedIncident();
    if (client <= 0 || incident <= 0)
        return;
    LoadSelectedInvoiceDetails();
    TStringList services;
    BuildServiceList(services);
    // The invoices the payment is for: flagged ones and those of flagged lines.
    std::set<const TKalmoraTransaction *> involved;
    // A set of invoices, so one that is flagged itself and also has flagged lines counts once.
    // Flagging an invoice and two of its services leaves one entry, and the payment takes the way
    // for a single invoice.
    for (int i = 0; i < FInvoiceSelections->Count(); ++i)
        if (const auto *t = static_cast<const TKalmoraTransaction *>(FInvoiceSelections->Objects(i)))
            involved.insert(t);
    for (const TStringList *list : {FInvoiceFeeSelections.get(), FTransferSelections.get()})
        for (int i = 0; i < list->Count(); ++i)
            if (const auto *t = static_cast<const TKalmoraTransaction *>(list->Objects(i)); t && t->Parent())
                involved.insert(t->Parent());
    const bool multiple = GlobalSettings() && GlobalSettings()->AlwaysUseMultiServicePaymentPanel();
    // More than one invoice, or the global setting, leads to the panel for several services. If no
    // invoice is involved there, the service and kTransferFrom rows now in the tree are all taken;
    // lines that were not loaded are not among them. With still no services the method goes on to
    // the single payment below.
    if (involved.size() > 1 || multiple) {
        if (involved.empty())
            for (int row = 0; row < grdInvoices->RowCount(); ++row) {
                TKalmoraTransaction *t = TransactionOf(row);
                if (t && t->ID > 0 && (t->TransType == L::kService || t->TransType == L::kTransferFrom)
                    && services.IndexOf(QString::number(t->ID)) < 0)
                    services.AddObject(QString::number(t->ID), t);
            }
        if (services.Count() > 0) {
            const bool posted = Operations.RecordIncidentPayment
                                    ? Operations.RecordIncidentPayment(incident, client, &services)
                                    : RecordIncidentPayment(incident, client, &services);
            if (posted)
                UpdateModule();
            return;
        }
    }
    const bool paid = Operations.ProduceIncidentPayment ? Operations.ProduceIncidentPayment(client, incident, &services)
                                                        : ProduceIncidentPayment(client, false, incident, &services);
    if (paid) {
        // The incident paid for becomes the context before the refresh, so the view comes back on
        // it.
        if (Module())
            Module()->SetContexts(QStringLiteral("IncidentID"), incident);
        UpdateModule();
    }
}

void TKalmoraClientActivityByInvoiceModuleForm::ShowApplyOverpayments()
{
    if (!gbxApplyOverpayments->isHidden())
        return;
    // The panel is shown before UpdateStatus, which skips the amounts while it is hidden.
    gbxApplyOverpayments->show();
    edtAppliedPayments->clear();
    UpdateStatus(true);
}

void TKalmoraClientActivityByInvoiceModuleForm::ApplyPayment()
{
    ApplyChanges();
    TStringList services;
    LoadSelectedInvoiceDetails();
    BuildServiceList(services);
    // The payment is taken from the list's transaction and not from its ID, as the dialog needs
    // the whole record. The payment or the services missing ends the method without a message.
    auto *payment = FOverpaymentSelections->Count() == 1
                        ? static_cast<TKalmoraTransaction *>(FOverpaymentSelections->Objects(0))
                        : nullptr;
    if (services.Count() == 0 || !payment)
        return;
    const bool applied = Operations.ApplyOverpaymentToService ? Operations.ApplyOverpaymentToService(payment, &services)
                                                              : ApplyOverpaymentToService(payment, &services);
    // The flags are cleared before the refresh, as a load would otherwise flag the same lines
    // again. If nothing was applied they stay, and the user can go on from there.
    if (applied) {
        ResetSelections(0);
        UpdateModule();
    }
}

void TKalmoraClientActivityByInvoiceModuleForm::AutoApplyOldest()
{
    ApplyChanges();
    bool ok = false;
    const int payment = FOverpaymentSelections->Count() == 1 ? FOverpaymentSelections->Strings(0).toInt(&ok) : 0;
    const int incident = SelectedIncident();
    if (!ok || payment <= 0 || incident <= 0)
        return;
    const int answer = VarToInt(CallFunc(KalmoraClientActivityByInvoiceModuleLocal::Operation,
                                         QStringLiteral("ApplyIncidentOverpayment"), {incident, QString(), payment}));
    // The answer has three cases: below zero shows the failure message, zero changes nothing, and
    // above zero clears the flags and reads the tree and the notes again.
    if (answer < 0) {
        ShowApplyOverpaymentFailed();
    } else if (answer > 0) {
        ResetSelections(0);
        RefreshInvoices();
        ShowNotes(ClientID(), QStringLiteral("PT"), incident);
    }
}

void TKalmoraClientActivityByInvoiceModuleForm::AutoApplyDaily()
{
    const int incident = SelectedIncident();
    if (incident <= 0)
        return;
    // No payment or service is sent, only the incident and the client. The tree is read again just
    // when the answer is above zero.
    if (VarToInt(CallFunc(KalmoraClientActivityByInvoiceModuleLocal::Operation, QStringLiteral("ApplyDailyOverpayment"),
                          {incident, ClientID()}))
        > 0) {
        ResetSelections(0);
        RefreshInvoices();
        ShowNotes(ClientID(), QStringLiteral("PT"), incident);
    }
}

void TKalmoraClientActivityByInvoiceModuleForm::LoadTransferParties(int AIncidentID, bool AForce)
{
    if (!AForce && actTransferBalance->Count() > 0)
        return;
    // The list owns its actions; a fresh list replaces the old one, which
    // goes once the menu that may show it is done.
    actTransferBalance->deleteLater();
    // The new list is in place before the incident is tested, so without an incident the menu is
    // empty and does not keep the parties of the previous one.
    actTransferBalance = new TCustomActionList(this);
    actTransferBalance->setObjectName(QStringLiteral("actTransferBalance"));
    if (AIncidentID <= 0)
        return;
    TStringList parties;
    parties.SetText(VarToStr(CallFunc(KalmoraClientActivityByInvoiceModuleLocal::Lookup,
                                      QStringLiteral("IncidentTransferParty"), {AIncidentID})));
    for (int i = 0; i < parties.Count(); ++i) {
        bool ok = false;
        // The answer has one name=value line per party. A line \"Parent=57\" becomes an action
        // with the caption Parent and 57 as its data, which TransferBalance receives as the party;
        // a value that is not a number becomes -1.
        const int id = parties.ValueFromIndex(i).trimmed().toInt(&ok);
        TCustomAction *a = actTransferBalance->Add(QStringLiteral("actTransferParty%1").arg(i), parties.Names(i));
        a->setData(ok ? id : -1);
        a->OnUpdate = [this](TCustomAction *A) {
            A->SetEnabled((Flagged(FInvoiceSelections.get()) || Flagged(FInvoiceFeeSelections.get())
                           || Flagged(FTransferSelections.get()))
                          && Access(KalmoraActionRights::TransferBalance));
        };
        a->OnExecute = [this](TCustomAction *A) { TransferBalance(A->data().toInt()); };
    }
}

void TKalmoraClientActivityByInvoiceModuleForm::TransferBalance(int APartyID)
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    LoadSelectedInvoiceDetails();
    TStringList services;
    BuildServiceList(services);
    if (services.Count() == 0)
        return;
    // The date starts as today at midnight and the comment empty. Both are handed to the dialog,
    // and if it is cancelled nothing has been sent.
    QDateTime when = QDate::currentDate().startOfDay();
    QString comment;
    if (!(Operations.AskTransferComment ? Operations.AskTransferComment(when, comment)
                                        : AskTransferComment(when, comment)))
        return;
    const QString answer = VarToStr(CallFunc(L::Operation, QStringLiteral("TransferBalance"),
                                             {TKalmoraAccountFlags::Keys(&services), APartyID, when, comment, QStringLiteral("Y")}));
    const int incident = SelectedIncident();
    const QString setting = GlobalSettings() ? GlobalSettings()->ApplyOverpaymentAfterEntry() : QString();
    // The transfer is already done here; what follows only offers to use the client's overpayments
    // on it. The offer needs the right, a setting other than N, an answer from the transfer and
    // the party -1. Declining it leaves the transfer as it is.
    if (incident > 0 && Access(KalmoraActionRights::ApplyOverpayments) && setting != QLatin1String("N") && !answer.isEmpty() && APartyID == -1) {
        const Currency overpayment = VarToCurrency(
            CallFunc(L::Operation, QStringLiteral("GetIncidentClientOverpayment"), {incident, answer}));
        if (overpayment > Currency() && KalmoraCustomResources) {
            // Z words the question as newest and any other setting as oldest. The setting itself
            // goes to the server, so the wording and what the server does with the letter have to
            // stay in step.
            const QString which = setting == QLatin1String("Z") ? QStringLiteral("newest") : QStringLiteral("oldest");
            const QString question = QStringLiteral("This patient has %1 in overpayments. Would you like %2 "
                                                    "automatically applied to the service(s)?")
                                         .arg(LocaleFormat::FormatMoney(overpayment, 2), which);
            if (KalmoraCustomResources->ShowConfirmation(question))
                CallFunc(L::Operation, QStringLiteral("ApplyEntryOverpayment"), {incident, answer, setting});
        }
    }
    ResetSelections(0);
    UpdateModule();
}

void TKalmoraClientActivityByInvoiceModuleForm::Comments()
{
    TKalmoraTransaction *t = TransactionOf(grdInvoices->CurrentRow());
    if (!t)
        return;
    const QString title = QStringLiteral("Write comments for Overpayment on %1")
                              .arg(FieldFormat::DisplayDate(t->Date));
    QString text = t->Comments;
    bool attachment = false;
    bool ok = false;
    if (Operations.CommentDialog) {
        ok = Operations.CommentDialog(title, text);
    } else {
        TKalmoraCommentDialogForm dialog(this);
        ok = dialog.Execute(title, false, text, attachment, 1024, false);
    }
    if (!ok)
        return;
    // The comment is sent first and then put into the transaction in memory. The tree is not
    // loaded again: the row showing this transaction is refilled, so flags, open rows and the
    // cursor remain.
    CallFunc(KalmoraClientActivityByInvoiceModuleLocal::Operation, QStringLiteral("SetPaymentComments"), {text, t->ID});
    t->Comments = text;
    for (int row = 0; row < grdInvoices->RowCount(); ++row)
        if (TransactionOf(row) == t)
            FillRow(row);
    grdInvoices->update();
}

// Invoices, payments and unapplied payments are deleted in this order under one reload.
void TKalmoraClientActivityByInvoiceModuleForm::DeleteSelected()
{
    ApplyChanges();
    LoadSelectedInvoiceDetails();
    bool reload = false;
    // Runs when the method ends, even if a later step throws, so what was already deleted still
    // leads to a refresh. The variable reload is declared before it and is therefore still alive
    // when this reads it.
    const TFinally after([this, &reload] {
        if (reload) {
            ResetSelections(0);
            UpdateModule();
        }
    });
    // Electronic claims are voided before their invoices go.
    if (Flagged(FInvoiceSelections.get()) && Access(KalmoraActionRights::DeleteInvoices))
        reload = DeleteAccountInvoices(*this, FInvoiceSelections.get(), Operations.ValidateInvoiceEdit);
    // Payment lines: the whole payment entry, or only the flagged lines;
    // unapplied payments are voided with their payment entry.
    if (Flagged(FPaymentHeaderSelections.get()) && Access(KalmoraActionRights::DeletePayments))
        reload = UnapplyAccountPayments(*this, FPaymentHeaderSelections.get()) || reload;
    // The call stands to the left of the or on purpose. With reload first, a successful earlier
    // step would cut the expression short and these payments would not be voided at all.
    if (Flagged(FOverpaymentSelections.get()) && Access(KalmoraActionRights::DeleteOverpayments))
        reload = VoidAccountOverpayments(*this, FOverpaymentSelections.get()) || reload;
}

QMenu *TKalmoraClientActivityByInvoiceModuleForm::BuildChangeStyleMenu(QWidget *AParent)
{
    return InvoiceStyleMenu(AParent, TransactionOf(grdInvoices->CurrentRow()), Access(KalmoraActionRights::ChangeInvoiceStyle),
                            QStringLiteral("mnuChangeInvoiceStyle"), [this](int AStyle) { ChangeInvoiceStyle(AStyle); });
}

void TKalmoraClientActivityByInvoiceModuleForm::ChangeInvoiceStyle(int AStyleID)
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    const int row = grdInvoices->CurrentRow();
    TKalmoraTransaction *t = TransactionOf(row);
    // The style can be changed on an invoice with a number that is charged to a party other than
    // the client. For anything else the method returns without a call.
    if (!t || t->TransType != L::kInvoice || t->PartyID == t->ClientID || t->Number.trimmed().isEmpty())
        return;
    CallFunc(L::Operation, QStringLiteral("ChangeInvoiceStyle"), {t->Number, AStyleID});
    // The transaction and the row's Tag both carry the style and are changed together. This has to
    // come before UpdateModule, after which t must not be used.
    t->InvoiceStyleID = AStyleID;
    grdInvoices->GetRows(row)->Tag = AStyleID;
    UpdateModule();
}

void TKalmoraClientActivityByInvoiceModuleForm::BuildPopupMenu(QMenu *AMenu)
{
    namespace L = KalmoraClientActivityByInvoiceModuleLocal;
    AMenu->clear();
    const TKalmoraTransaction *t = TransactionOf(grdInvoices->CurrentRow());
    if (t && (t->TransType == L::kService || t->TransType == L::kTransferFrom)) {
        // The enabled states are worked out for the current row before the actions are added.
        // Those actions belong to their list, so clearing the menu takes them out without deleting
        // them.
        actSubmissionRemittanceHistory->UpdateActions();
        for (TCustomAction *a : actSubmissionRemittanceHistory->List())
            AMenu->addAction(a);
        AMenu->addSeparator();
    }
    actPublics->UpdateActions();
    BuildActionMenu(AMenu, actPublics);
    if (QMenu *styles = BuildChangeStyleMenu(AMenu)) {
        AMenu->addSeparator();
        AMenu->addMenu(styles);
    }
}

void TKalmoraClientActivityByInvoiceModuleForm::DoTransferPayment()
{
    auto *payment = FOverpaymentSelections->Count() == 1
                        ? static_cast<TKalmoraTransaction *>(FOverpaymentSelections->Objects(0))
                        : nullptr;
    if (!payment)
        return;
    // The selected incident is the starting value. The incident and the amount are handed to the
    // dialog, and what they hold afterwards is sent to the server.
    int incident = SelectedIncident();
    Currency amount;
    bool ok = false;
    if (Operations.TransferPaymentDialog) {
        ok = Operations.TransferPaymentDialog(payment->ID, incident, amount);
    } else {
        TKalmoraTransferPaymentDialogForm dialog(this);
        ok = dialog.Execute(payment->ID, incident, amount);
    }
    if (!ok)
        return;
    const int location = LoginUser() ? LoginUser()->LoginLocationID() : -1;
    if (VarToInt(CallFunc(KalmoraClientActivityByInvoiceModuleLocal::Operation, QStringLiteral("TransferPayment"),
                          {payment->ID, incident, QVariant::fromValue(amount), location}))
        > 0)
        UpdateModule();
}

// ---- published functions -----------------------------------------------------------------------------

namespace KalmoraClientActivityByInvoiceModuleLocal {
// The published functions of the Actions menu.
constexpr auto *Published = &PublishedAction;
} // namespace KalmoraClientActivityByInvoiceModuleLocal

bool TKalmoraClientActivityByInvoiceModuleForm::PaymentsFlagged() const
{
    return Flagged(FOverpaymentSelections.get()) || Flagged(FPaymentHeaderSelections.get());
}

// Each published function hands its arguments on together with whether it is available now and the
// step to run. Availability is worked out at each call from the current flags and rights.
QVariant TKalmoraClientActivityByInvoiceModuleForm::ApplyOverpayments(const QVariantList &Args)
{
    return KalmoraClientActivityByInvoiceModuleLocal::Published(Args, FHasOverpayments && Access(KalmoraActionRights::ApplyOverpayments),
                                                                [this] { ShowApplyOverpayments(); });
}

QVariant TKalmoraClientActivityByInvoiceModuleForm::ProducePayments(const QVariantList &Args)
{
    // Enabled holds the result of the last update, so the action is updated first to judge the
    // flags and rights as they are now.
    actPayment->Update();
    return KalmoraClientActivityByInvoiceModuleLocal::Published(Args, actPayment->Enabled(),
                                                                [this] { actPayment->Execute(); });
}

QVariant TKalmoraClientActivityByInvoiceModuleForm::ProducePaymentReceipts(const QVariantList &Args)
{
    return KalmoraClientActivityByInvoiceModuleLocal::Published(Args, PaymentsFlagged() && Access(KalmoraActionRights::ProduceReceipts), [this] {
        ApplyChanges();
        PrintFlaggedPaymentReceipts(true);
    });
}

QVariant TKalmoraClientActivityByInvoiceModuleForm::ProduceReceipts(const QVariantList &Args)
{
    const bool invoices = Flagged(FInvoiceSelections.get());
    // The inequality means exactly one of the two: invoices alone or payments alone. With both or
    // neither flagged the function is not available.
    const bool available = Access(KalmoraActionRights::ProduceReceipts) && invoices != PaymentsFlagged();
    return KalmoraClientActivityByInvoiceModuleLocal::Published(Args, available, [this, invoices] {
        ApplyChanges();
        if (!invoices) {
            PrintFlaggedPaymentReceipts(false);
            return;
        }
        PrintGenericReceipt(AccountInvoiceNumbers(FInvoiceSelections.get(), false).join(QStringLiteral("\r\n")));
    });
}

QVariant TKalmoraClientActivityByInvoiceModuleForm::ReproduceInvoices(const QVariantList &Args)
{
    return KalmoraClientActivityByInvoiceModuleLocal::Published(Args, Flagged(FInvoiceSelections.get()) && Access(KalmoraActionRights::ReproduceInvoices),
                                                                [this] { ReprintFlaggedInvoices(); });
}

QVariant TKalmoraClientActivityByInvoiceModuleForm::ReversePayments(const QVariantList &Args)
{
    return KalmoraClientActivityByInvoiceModuleLocal::Published(Args, PaymentsFlagged() && Access(KalmoraActionRights::ReversePayments), [this] {
        QStringList ids;
        for (int i = 0; i < FOverpaymentSelections->Count(); ++i)
            ids << FOverpaymentSelections->Strings(i);
        // A payment entry is not reversed by its own ID but through the payments in its
        // InvoicePayments. With unapplied payment 5 flagged and an entry holding 21 and 22, the
        // joined text 5,21,22 is split again into three items. Entries without a transaction or
        // without payments add nothing.
        for (int i = 0; i < FPaymentHeaderSelections->Count(); ++i)
            if (const auto *t = static_cast<const TKalmoraTransaction *>(FPaymentHeaderSelections->Objects(i));
                t && !t->InvoicePayments.isEmpty())
                ids << t->InvoicePayments;
        TStringList payments;
        payments.SetCommaText(ids.join(QLatin1Char(',')));
        if (Operations.ReversePaymentList)
            Operations.ReversePaymentList(&payments);
        else
            ReversePaymentList(&payments);
    });
}

QVariant TKalmoraClientActivityByInvoiceModuleForm::TransferBalance(const QVariantList &Args)
{
    // The transfer itself runs through the party actions of actTransferBalance.
    const bool available = (Flagged(FInvoiceSelections.get()) || Flagged(FInvoiceFeeSelections.get())
                            || Flagged(FTransferSelections.get()))
                           && Access(KalmoraActionRights::TransferBalance);
    return KalmoraClientActivityByInvoiceModuleLocal::Published(Args, available, [] {});
}

QVariant TKalmoraClientActivityByInvoiceModuleForm::TransferPayment(const QVariantList &Args)
{
    // The contact type is read from the transaction, so a flag that has none makes the function
    // unavailable. DoTransferPayment looks the payment up again when it runs and leaves if it is
    // gone.
    const auto *payment = FOverpaymentSelections->Count() == 1
                              ? static_cast<const TKalmoraTransaction *>(FOverpaymentSelections->Objects(0))
                              : nullptr;
    const bool available = payment && payment->ContactType == QLatin1String("PT") && Access(KalmoraActionRights::TransferUnappliedPayments);
    return KalmoraClientActivityByInvoiceModuleLocal::Published(Args, available, [this] { DoTransferPayment(); });
}

QVariant TKalmoraClientActivityByInvoiceModuleForm::ShowWordDocument(const QVariantList &Args)
{
    return KalmoraClientActivityByInvoiceModuleLocal::Published(
        Args, cbxIncidents->count() > 0 && Access(KalmoraScreens::WordIntegration), [this, Args] {
            // The arguments are copied into the function, so it does not depend on the caller's
            // list. With fewer than three of them value() gives an empty variant where an index
            // would fail.
            OpenWordDocument(VarToStr(Args.value(1)), VarToStr(Args.value(2)), ClientID(), SelectedIncident());
        });
}

namespace KalmoraClientActivityByInvoiceModuleLocal {
// Constructed while the program starts, before main runs, so the module is registered without a
// call from elsewhere in this code.
const TKalmoraModuleRegistrar<TKalmoraClientActivityByInvoiceModule> Registrar;
} // namespace KalmoraClientActivityByInvoiceModuleLocal
