/*
 * Shows a payor's invoices, and the group of unapplied payments, as a two-level grid whose rows
 * can be flagged, searched and opened. RefreshInvoices asks for the data and LoadInvoices turns
 * the answer into rows; an invoice's own lines are fetched by LoadInvoiceDetail. Grid rows and
 * flag lists hold plain pointers to the transactions in FInvoices, so both must let go before that
 * vector is emptied. Flags, open rows and the row to reselect are remembered by ID, which is how
 * they survive a reload. FSearchResults drives the colouring, and UpdateInvoiceStatus brings the
 * status text up to date after loads and flag changes.
 */
#include "Accounts/KalmoraPayorActivityByInvoiceModule.h"

#include "Accounts/KalmoraTransactionKindImages.h"
#include "Billing/KalmoraInvoiceStyle.h"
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
#include "KalmoraUtils.h"
#include "LocaleFormat.h"
#include "Messages.h"
#include "SOATransportClient.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QComboBox>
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

namespace KalmoraPayorActivityByInvoiceModuleLocal {

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
// Serves both as an index into the toolbar pictures and as the value stored in the colSelection
// cell of a flagged row; an unflagged row holds -1. The tree events get the same number, so
// loading and toggling must keep using one constant.
constexpr int FlagImage = 2;
// Cell backgrounds (blue-green-red): top rows 229/233/240, children
// 236/239/244, invoices found by a search 216/222/233.
constexpr TColor TopRowColor = 0xF0E9E5;
constexpr TColor ChildRowColor = 0xF4EFEC;
constexpr TColor HitRowColor = 0xE9DED8;

// These numbers are compared directly with the TRANSACTION_TYPE field of the answer, so they
// cannot be renumbered here alone. kInvoice and kOverpaymentHeader become top rows, kTotals fills
// the footers and gets no row, and other kinds go under the latest top row.
enum TKind { kService = 2, kTax = 3, kTransferFrom = 4, kInvoice = 5, kPayment = 6, kOverpaymentHeader = 7,
             kOverpayment = 8, kTransferTo = 9, kTotals = 10 };
// Positions of the flag lists inside FFlags. There is no entry for kOverpaymentHeader, because its
// flag is kept as an ID in FOverpaymentHeader, and both transfer kinds share lTransfer.
enum TList { lInvoice, lFee, lTax, lPayment, lOverpayment, lTransfer };

} // namespace KalmoraPayorActivityByInvoiceModuleLocal

TKalmoraPayorActivityByInvoiceModule::TKalmoraPayorActivityByInvoiceModule(QObject *AOwner)
    : TKalmoraCustomActivitiesModule(AOwner)
{
}

// ---------------------------------------------------------------------------

TKalmoraPayorActivityByInvoiceModuleForm::TKalmoraPayorActivityByInvoiceModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraPayorAccountViewForm(AOwner, AParent)
{
    namespace L = KalmoraPayorActivityByInvoiceModuleLocal;
    setObjectName(QStringLiteral("KalmoraPayorActivityByInvoiceModuleForm"));
    setWindowTitle(QStringLiteral("Activity By Payor invoice"));
    // These pointers are shortcuts to lists held by FFlags, not lists of their own. Clearing or
    // detaching FFlags therefore acts on the same lists that SelectionListOf hands out.
    FInvoiceSelections = FFlags.List(L::lInvoice);
    FInvoiceFeeSelections = FFlags.List(L::lFee);
    FFeeTaxSelections = FFlags.List(L::lTax);
    FPaymentHeaderSelections = FFlags.List(L::lPayment);
    FOverpaymentSelections = FFlags.List(L::lOverpayment);
    FTransferSelections = FFlags.List(L::lTransfer);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each bar and the grid must be created before the line that adds it to the layout. The grid
    // alone gets a stretch of 1, so it takes the height the two bars leave over.
    CreateOptionBar();
    layout->addWidget(gbxOptionBar);
    CreateOverpaymentBar();
    layout->addWidget(gbxApplyOverpayments);
    CreateGrid();
    layout->addWidget(grdInvoices, 1);
    CreateActions();
    CreateTreeLoad([this](TDataSet *ds) { LoadInvoices(ds); });
    // The menu is built again at each opening, so its entries can follow the flags and rows of
    // that moment.
    connect(popMenu, &QMenu::aboutToShow, this, [this] { BuildPopupMenu(popMenu); });
}

TKalmoraPayorActivityByInvoiceModuleForm::~TKalmoraPayorActivityByInvoiceModuleForm()
{
    // Rows and flags point into the transactions: both let go of them first.
    if (grdInvoices)
        grdInvoices->ClearRows(false);
    // Members are destroyed after this body has run, so the transactions still exist while the
    // grid and the flags release their pointers.
    FFlags.Detach();
}

void TKalmoraPayorActivityByInvoiceModuleForm::CreateOptionBar()
{
    // CreateAccountOptionBar sets this pointer through its argument; the widgets are added to it
    // further down.
    QHBoxLayout *bar = nullptr;
    gbxOptionBar = CreateAccountOptionBar(this, bar);
    const auto label = [this](const QString &AText, QWidget *ABuddy) { return AccountOptionLabel(gbxOptionBar, AText, ABuddy); };
    // Pairs each caption with the value kept as item data. Code elsewhere reads currentData(), so
    // captions may be reworded freely while the values are part of the request.
    const auto combo = [this](const char *AName, std::initializer_list<std::pair<const char *, QVariant>> AItems) {
        auto *c = new QComboBox(gbxOptionBar);
        c->setObjectName(QLatin1String(AName));
        for (const auto &[caption, value] : AItems)
            c->addItem(QLatin1String(caption), value);
        return c;
    };
    cbxLocations = combo("cbxLocations", {});
    cbxLocations->setMinimumWidth(160);
    cbxDisplayOrder = combo("cbxDisplayOrder", {{"Client name, Invoice#", 1}, {"Invoice#", 0}});
    cbxOption = combo("cbxOption", {{"Unpaid Invoice(s)", QStringLiteral("Y")},
                                    {"Paid Invoice(s)", QStringLiteral("N")},
                                    {"ALL Invoices", QStringLiteral("X")}});
    edtClientName = new QLineEdit(gbxOptionBar);
    edtClientName->setObjectName(QStringLiteral("edtClientName"));
    edtClientName->setMaxLength(64);
    lblLocations = label(QStringLiteral("Billing Locations"), cbxLocations);
    lblDisplayOrder = label(QStringLiteral("Display order"), cbxDisplayOrder);
    // The order here is the order from left to right. The casts give the braced list one element
    // type, which the loop needs to deduce it.
    for (QWidget *w : {static_cast<QWidget *>(lblLocations), static_cast<QWidget *>(cbxLocations),
                       static_cast<QWidget *>(lblDisplayOrder), static_cast<QWidget *>(cbxDisplayOrder),
                       static_cast<QWidget *>(label(QStringLiteral("SHOW:"), cbxOption)),
                       static_cast<QWidget *>(cbxOption),
                       static_cast<QWidget *>(label(QStringLiteral("Client Name"), edtClientName)),
                       static_cast<QWidget *>(edtClientName)})
        bar->addWidget(w);
    bar->addStretch();
    // activated fires when the user picks an item, not when code calls setCurrentIndex. Filling or
    // restoring the choosers therefore does not report a change through ChooserChanged.
    connect(cbxLocations, &QComboBox::activated, this,
            [this](int) { ChooserChanged(QStringLiteral("LocationID"), cbxLocations->currentData()); });
    connect(cbxDisplayOrder, &QComboBox::activated, this,
            [this](int) { ChooserChanged(QStringLiteral("DisplayOrder"), cbxDisplayOrder->currentData()); });
    connect(cbxOption, &QComboBox::activated, this,
            [this](int) { ChooserChanged(QStringLiteral("Option"), cbxOption->currentData()); });
    // editingFinished comes on Enter and also when the box loses focus. The blank test keeps a
    // user who merely passes through the box from starting a search.
    connect(edtClientName, &QLineEdit::editingFinished, this, [this] {
        if (!edtClientName->text().trimmed().isEmpty())
            RunSearch(QStringLiteral("SearchInvoiceByClientName"), edtClientName->text(), false);
    });
    // Focus entering one of these three widgets drops the search hits in eventFilter.
    // cbxDisplayOrder is not in the list.
    for (QWidget *w : {static_cast<QWidget *>(edtClientName), static_cast<QWidget *>(cbxOption),
                       static_cast<QWidget *>(cbxLocations)})
        w->installEventFilter(this);
}

void TKalmoraPayorActivityByInvoiceModuleForm::CreateOverpaymentBar()
{
    gbxApplyOverpayments = new QWidget(this);
    gbxApplyOverpayments->setObjectName(QStringLiteral("gbxApplyOverpayments"));
    auto *panel = new QHBoxLayout(gbxApplyOverpayments);
    panel->setContentsMargins(6, 2, 6, 2);
    // The panel shows and hides as a whole.
    Overpayment.Create(gbxApplyOverpayments, panel);
    Overpayment.SetVisible(true);
    // The widgets come from Overpayment.Create, so these shortcuts can be taken only after that
    // call.
    edtTotalOverpayments = Overpayment.edtTotalOverpayments;
    edtAppliedPayments = Overpayment.edtAppliedPayments;
    btnApplyPayment = Overpayment.btnApplyPayment;
    btnAutoApplyOldest = Overpayment.btnAutoApplyOldest;
    btnClose = Overpayment.btnCloseApply;
    panel->addStretch();
    gbxApplyOverpayments->hide();
    // Closing abandons the work in progress: the grid selection goes first, then mode 0 empties
    // the flags together with the remembered header, and then processing ends. Focus returns to
    // the grid only if it is visible.
    connect(btnClose, &QPushButton::clicked, this, [this] {
        grdInvoices->NoSelection();
        ResetSelections(0);
        EndOverpaymentProcessing();
        if (grdInvoices->isVisible())
            grdInvoices->setFocus();
    });
}

// One column after another, each with its caption, width and drawing.
void TKalmoraPayorActivityByInvoiceModuleForm::CreateGrid()
{
    namespace L = KalmoraPayorActivityByInvoiceModuleLocal;
    grdInvoices = CreateAccountTreeGrid(this);
    const auto text = [this](const char *AName, const char *ACaption, int AWidth) {
        return AddAccountTextColumn(grdInvoices, AName, ACaption, AWidth);
    };
    const auto image = [this](const char *AName, const char *ACaption, const QList<QImage> *AImages) {
        return AddAccountImageColumn(grdInvoices, AName, ACaption, 20, AImages);
    };
    const auto amount = [this](const char *AName, const char *ACaption, bool AHideZero) {
        return AddAccountAmountColumn(grdInvoices, AName, ACaption, 70, AHideZero);
    };
    // Columns appear in the order they are added, from the tree node to the amount due. Drawing
    // code asks a column for its Index() instead of using a fixed number, so inserting a column
    // does not shift the warning triangle.
    colTreeNode = grdInvoices->AddColumn<TKTreeColumn>();
    colTreeNode->SetName(QStringLiteral("colTreeNode"));
    colTreeNode->SetWidth(16);
    // The shared resources may be absent. The image columns then get a null list, and the header
    // picture is skipped.
    const QList<QImage> *toolBars = KalmoraGlobalResources ? &KalmoraGlobalResources->imgToolBars : nullptr;
    colSelection = image("colSelection", "", toolBars);
    // The size test guards at(): with FlagImage at 2 the list needs at least three pictures.
    if (toolBars && L::FlagImage < toolBars->size())
        colSelection->Header()->SetPicture(toolBars->at(L::FlagImage));
    colStatus = image("colStatus", "!", KalmoraGlobalResources ? &KalmoraGlobalResources->imgStatus : nullptr);
    colTransactionType = image("colTransactionType", "", &KalmoraTransactionKindImages());
    colClientName = text("colClientName", "Client Name", 180);
    colDate = text("colDate", "Date", 78);
    colQuantity = text("colQuantity", "Quantity", 57);
    colCode = text("colCode", "Code", 52);
    colDescription = text("colDescription", "Description", 180);
    colDescription->Footer()->SetCaption(QStringLiteral("<  TOTALS  >"));
    colDescription->Footer()->SetAlignment(taCenter);
    colProvider = text("colProvider", "Provider", 97);
    // Billed passes false for AHideZero, while Paid/Resubmit and Due pass true.
    colBilled = amount("colBilled", "Billed", false);
    colPaid = amount("colPaid", "Paid/Resubmit", true);
    colDue = amount("colDue", "Due", true);
    // Comes last because the handlers are attached to the grid and to columns made above.
    CreateGridEvents();
}

// Colours, strike-through and the warning triangle.
void TKalmoraPayorActivityByInvoiceModuleForm::CreateGridEvents()
{
    namespace L = KalmoraPayorActivityByInvoiceModuleLocal;
    // A line counts as a hit when its parent invoice is one, so an opened invoice is drawn as a
    // whole. The kind test matters because the hits are bare ID numbers: an overpayment header
    // whose ID equals that of a found invoice must not match.
    const auto isHit = [this](const TKalmoraTransaction *t) {
        const TKalmoraTransaction *invoice = t->Parent() ? t->Parent() : t;
        return invoice->TransType == L::kInvoice && FSearchResults.contains(QString::number(invoice->ID));
    };
    // isHit is captured by value because the handler outlives this method, and with it the local
    // lambda.
    grdInvoices->OnCellColoring = [this, isHit](QObject *, int, int ARow, TColor &CellColor, TColor &AFontColor,
                                                TKCellState State) {
        // The selected state is taken out before the test, so a selected row gets its colours too.
        // A cell with any remaining state other than kcsEmpty keeps the colours it came with.
        TKCellState rest = State;
        rest.Exclude(kcsSelected);
        const TKalmoraTransaction *t = TransactionOf(ARow);
        if (!t || (!(rest == TKCellState{}) && !(rest == TKCellState{kcsEmpty})))
            return;
        // A child keeps the child background even under a found invoice; only its text shows the
        // hit. With invoice 12 found, row 12 gets HitRowColor, its lines get ChildRowColor with
        // normal text, and invoice 13 gets TopRowColor with grey text. Overpayment rows keep
        // normal text throughout, since the search covers invoices.
        CellColor = t->Parent() ? L::ChildRowColor : (isHit(t) && !FSearchResults.isEmpty() ? L::HitRowColor : L::TopRowColor);
        const bool overpayment = t->TransType == L::kOverpaymentHeader || t->TransType == L::kOverpayment;
        AFontColor = FSearchResults.isEmpty() || overpayment || isHit(t) ? clWindowText : clBtnShadow;
    };
    // While a search has hits the kind picture of the other rows is greyed, as their text.
    colTransactionType->OnDrawImage = [this, isHit](QObject *, int, int ARow, QPainter &, const QRect &,
                                                     const QList<QImage> &, int &, bool &AEnabled) {
        const TKalmoraTransaction *t = TransactionOf(ARow);
        AEnabled = FSearchResults.isEmpty() || !t || t->TransType == L::kOverpaymentHeader
                   || t->TransType == L::kOverpayment || isHit(t);
    };
    // Runs after the cell is painted, so the triangle lies on top of the amount. Its corners are
    // the cell's top left, 8 pixels to the right and 8 pixels down. Pen and brush are saved and
    // restored because the canvas goes on to be used for other cells.
    grdInvoices->OnPostDrawCell = [this](QObject *, QPainter &ACanvas, int ACol, int ARow, const QRect &ARect, TColor,
                                         TKCellState) {
        const TKalmoraTransaction *t = TransactionOf(ARow);
        if (ACol != colDue->Index() || !t || t->RemittanceCode != QLatin1String("XX"))
            return;
        ACanvas.save();
        ACanvas.setPen(Qt::black);
        ACanvas.setBrush(Qt::black);
        ACanvas.drawPolygon(QPolygon({ARect.topLeft(), ARect.topLeft() + QPoint(8, 0), ARect.topLeft() + QPoint(0, 8)}));
        ACanvas.restore();
    };
    CreateFlagEvents();
}

// The flag and tree rules: what may be flagged, what follows a flag, and
// the memory of open rows.
void TKalmoraPayorActivityByInvoiceModuleForm::CreateFlagEvents()
{
    namespace L = KalmoraPayorActivityByInvoiceModuleLocal;
    // Starts from the shared set of events and replaces the parts specific to this view. Building
    // reports FBuilding, which is true while LoadInvoices fills the grid, so the rules can tell
    // rows being loaded from a user's action.
    TKalmoraAccountTreeEvents events = AccountTreeEventsOf(this);
    events.FlagImage = L::FlagImage;
    events.UpdateStatus = [this] { UpdateInvoiceStatus(true); };
    events.LoadDetail = [this](int ARow) { LoadInvoiceDetail(ARow); };
    events.Building = [this] { return FBuilding; };
    SetAccountTreeEvents(events);
    // FExpandLevel0 goes in by address: the tree rules and LoadInvoices work on the same set of
    // open row IDs. FInvoiceSelectionOnly goes in as a lambda, so its value is read when asked for
    // and not fixed at this point.
    SetTreeRules(events, this, &FExpandLevel0, [this] { return FInvoiceSelectionOnly; });
}

// ---- contexts and small helpers ----------------------------------------------------------------

bool TKalmoraPayorActivityByInvoiceModuleForm::InvoiceFlagged() const
{
    return FInvoiceSelections->Count() > 0;
}

bool TKalmoraPayorActivityByInvoiceModuleForm::PayableFlagged() const
{
    // Flagged taxes do not count here; invoices, fees and transfers do.
    return InvoiceFlagged() || FInvoiceFeeSelections->Count() > 0 || FTransferSelections->Count() > 0;
}

bool TKalmoraPayorActivityByInvoiceModuleForm::PaymentsFlagged() const
{
    return FPaymentHeaderSelections->Count() > 0 || FOverpaymentSelections->Count() > 0;
}

QStringList TKalmoraPayorActivityByInvoiceModuleForm::FlaggedInvoiceNumbers(bool AWithStyle) const
{
    return AccountInvoiceNumbers(FInvoiceSelections, AWithStyle);
}

// ---- view -------------------------------------------------------------------------------------------

void TKalmoraPayorActivityByInvoiceModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraPayorAccountViewForm::KCustomModuleFormViewInitialize(Sender, AModule);
    TKCustomModule *m = Module();
    if (!m)
        return;
    {
        const QSignalBlocker block(cbxDisplayOrder);
        // findData gives -1 for a value that is not in the list, and max turns that into the first
        // entry. A stored 0 selects index 1, \"Invoice#\"; a stored 1 selects index 0; a stored 7
        // also ends at index 0.
        cbxDisplayOrder->setCurrentIndex(std::max(0, cbxDisplayOrder->findData(VarToInt(m->GetContexts(QStringLiteral("DisplayOrder"))))));
    }
    const bool amounts = Access(KalmoraActionRights::SeeAmounts);
    for (TKNumberColumn *c : {colBilled, colPaid, colDue})
        c->SetVisible(amounts);
    FillLocations();
    // The open rows and the choosers must be ready before RefreshInvoices: the request reads the
    // choosers, and LoadInvoices consults FExpandLevel0 to reopen rows.
    FExpandLevel0.Load(m);
    FPayorName = ShowPayorViewContexts(*this, edtClientName, cbxOption);
    RefreshInvoices();
}

void TKalmoraPayorActivityByInvoiceModuleForm::FillLocations()
{
    FillAccountLocations(*this, cbxLocations, KalmoraScreens::PayorInvoices);
}

// ---- loading ------------------------------------------------------------------------------------------

void TKalmoraPayorActivityByInvoiceModuleForm::RefreshInvoices()
{
    if (!Module())
        return;
    FLoad->Start(KalmoraPayorActivityByInvoiceModuleLocal::Operation, QStringLiteral("PayorInvoices"),
                 {QStringLiteral("PayorID"), QStringLiteral("Actived"), QStringLiteral("LocationID"), QStringLiteral("UserID")},
                 {PayorID(), cbxOption->currentData().toString(), LocationContext(), LoginUser() ? LoginUser()->ID() : -1,
                  cbxDisplayOrder->currentData().toInt()});
}

void TKalmoraPayorActivityByInvoiceModuleForm::LoadEnded()
{
    // Zero means no row is waiting to be selected. The pair is reset after use, so a later reload
    // does not jump back to the same row.
    if (FReselectID != 0) {
        SelectRow(FReselectKind, FReselectID);
        FReselectKind = FReselectID = 0;
    }
    TKalmoraPayorAccountViewForm::LoadEnded();
}

TKalmoraInvoiceRowData *TKalmoraPayorActivityByInvoiceModuleForm::CreateInvoiceTransaction(TKalmoraTransaction *AParent,
                                                                                           TDataSet *ADataSet)
{
    // Each row's data sits behind its own unique_ptr, so its address stays the same when the
    // vector grows. Grid rows, flags and child transactions keep raw pointers to it, which storing
    // the objects directly in the vector would break.
    FInvoices.push_back(std::make_unique<TKalmoraInvoiceRowData>(AParent));
    ReadAccountTransaction(FInvoices.back()->Transaction, ADataSet);
    return FInvoices.back().get();
}

// The row of AData, which is not always the transaction made last: an open
// invoice's lines are read before the next invoice's row is added.
int TKalmoraPayorActivityByInvoiceModuleForm::AddTreeRow(int AParentRow, TKalmoraInvoiceRowData *AData, bool AFlagged)
{
    // A negative AParentRow means a top row. The flag is then written twice, as the row's Selected
    // state and as the picture number in colSelection, and the two must agree. FillInvoiceRow
    // comes last because it finds its transaction through the finished row.
    if (AParentRow < 0)
        grdInvoices->AddRow(1, AData, false);
    else
        grdInvoices->AddChildRow(AParentRow, kcrLast, AData);
    const int row = grdInvoices->LastAddedRow();
    grdInvoices->GetRows(row)->Tag = AData->Transaction.InvoiceStyleID;
    grdInvoices->GetRows(row)->Selected = AFlagged;
    grdInvoices->GetCell(colSelection->Index(), row)
        ->SetAsInteger(AFlagged ? KalmoraPayorActivityByInvoiceModuleLocal::FlagImage : -1);
    FillInvoiceRow(row);
    return row;
}

// One pass over the answer: invoices and the group of unapplied payments at
// the top, their lines under them; flags and open rows come back by ID.
void TKalmoraPayorActivityByInvoiceModuleForm::LoadInvoices(TDataSet *ADataSet)
{
    namespace L = KalmoraPayorActivityByInvoiceModuleLocal;
    const TKalmoraAccountFlags::TRebuild rebuild(FFlags);
    grdInvoices->BeginUpdate();
    FBuilding = true;
    int invoices = 0;
    Currency overpayments;
    // Runs on every way out, including an exception from the data set. The variables it reads are
    // declared above it and so are still alive. EndUpdate must precede UpdateInvoiceStatus, which
    // returns at once while the grid is being updated. If the unapplied payments add up to zero or
    // less, their flags and the header's are dropped.
    const TFinally done([&, this] {
        FBuilding = false;
        FHasOverpayments = overpayments > Currency();
        if (!FHasOverpayments) {
            FOverpaymentHeader.clear();
            FOverpaymentSelections->Clear();
        }
        edtTotalOverpayments->clear();
        edtAppliedPayments->clear();
        grdInvoices->EndUpdate();
        UpdateInvoiceStatus(false);
    });
    // Rows go before FInvoices, because they point into the objects the next line destroys.
    grdInvoices->ClearRows(false);
    FInvoices.clear();
    FTotalItems = 0;
    FSearchResults.clear();
    FSearchIndex = -1;
    // An answer without a totals row must not leave the previous figures in the footers.
    for (TKCustomColumn *c : {static_cast<TKCustomColumn *>(colQuantity), static_cast<TKCustomColumn *>(colCode),
                              static_cast<TKCustomColumn *>(colBilled), static_cast<TKCustomColumn *>(colPaid),
                              static_cast<TKCustomColumn *>(colDue)})
        c->Footer()->SetCaption(QString());
    if (!ADataSet->Active())
        ADataSet->Open();
    int top = -1;
    bool topFlagged = false;
    // Finishes the current top row, and is called before the next top row is added and once after
    // the loop. With invoices 10 and 11, and 10 remembered as open, the lines of 10 are fetched
    // when 11 is read but before its row exists. The call after the loop does the same for 11.
    const auto settle = [this, &top] {
        const TKalmoraTransaction *t = TransactionOf(top);
        // A row left open comes back open, with its lines and their flags.
        if (t && FExpandLevel0.Contains(t->ID)) {
            LoadInvoiceDetail(top);
            grdInvoices->SetExpanded(top, grdInvoices->HasChildren(top));
        }
    };
    for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next()) {
        const int kind = ADataSet->FieldByName(QStringLiteral("TRANSACTION_TYPE"))->AsInteger();
        if (kind == L::kTotals) {
            // The count covers the invoices read so far, so the totals row says whether invoices
            // came before it.
            SetTreeFooters(ADataSet, invoices > 0);
            continue;
        }
        const bool topLevel = kind == L::kInvoice || kind == L::kOverpaymentHeader;
        if (topLevel)
            settle();
        TKalmoraInvoiceRowData *data = CreateInvoiceTransaction(topLevel ? nullptr : TransactionOf(top), ADataSet);
        TKalmoraTransaction *t = &data->Transaction;
        if (topLevel) {
            ++FTotalItems;
            invoices += kind == L::kInvoice ? 1 : 0;
            // An invoice gets its flag back when its ID is in the list, which is then pointed at
            // the new transaction. The payments header is compared with the one remembered ID, and
            // the empty test comes first because no header may be flagged.
            topFlagged = kind == L::kInvoice ? TKalmoraAccountFlags::Reattach(FInvoiceSelections, t->ID, t)
                                             : !FOverpaymentHeader.isEmpty() && FOverpaymentHeader == QString::number(t->ID);
            top = AddTreeRow(-1, data, topFlagged);
            continue;
        }
        if (top < 0)
            continue; // a line before any top row has nowhere to go
        bool flag = TKalmoraAccountFlags::Reattach(SelectionListOf(kind), t->ID, t);
        if (kind == L::kOverpayment) {
            overpayments += t->TotalPaid();
            // A flagged header covers its lines: one that was not flagged itself, such as a
            // payment that arrived since the last load, is added to the list. Without this the
            // header would show a flag that its lines do not share.
            if (topFlagged && !flag) {
                TKalmoraAccountFlags::Set(FOverpaymentSelections, t->ID, t, true);
                flag = true;
            }
        }
        AddTreeRow(top, data, flag);
    }
    settle();
}

void TKalmoraPayorActivityByInvoiceModuleForm::LoadInvoiceDetail(int ARow)
{
    TKalmoraTransaction *t = TransactionOf(ARow);
    // Makes repeated calls harmless: a row that already has lines is left alone, so nothing is
    // added twice. The header of the unapplied payments is turned away too, since its lines come
    // with the main answer.
    if (!t || grdInvoices->GetLevel(ARow) != 0 || grdInvoices->HasChildren(ARow)
        || t->TransType != KalmoraPayorActivityByInvoiceModuleLocal::kInvoice)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on each way out, including the return when the query gives no data set.
    const TFinally restore([] { QApplication::restoreOverrideCursor(); });
    std::unique_ptr<TDataSet> ds(OpenQuery(KalmoraPayorActivityByInvoiceModuleLocal::Operation, QStringLiteral("INVOICE_DETAIL"),
                                           {QStringLiteral("InvoiceHeaderID"), QStringLiteral("IncidentID")}, {t->ID, -1}));
    if (!ds)
        return;
    // Within LoadInvoices the grid is already being updated, and that method ends the update
    // itself. Called on its own, this method opens and closes one, so the lines appear together.
    const bool outer = grdInvoices->UpdateCount() == 0;
    if (outer)
        grdInvoices->BeginUpdate();
    const TFinally end([this, outer] {
        if (outer)
            grdInvoices->EndUpdate();
    });
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TKalmoraInvoiceRowData *line = CreateInvoiceTransaction(t, ds.get());
        TKalmoraTransaction *lt = &line->Transaction;
        // Flags set on these lines before a reload come back here by ID, as the lines did not
        // exist when the top rows were rebuilt.
        AddTreeRow(ARow, line, TKalmoraAccountFlags::Reattach(SelectionListOf(lt->TransType), lt->ID, lt));
    }
}

void TKalmoraPayorActivityByInvoiceModuleForm::LoadFlaggedDetails()
{
    LoadFlaggedRows([this](int ARow) { return TransactionOf(ARow); }, [this](int ARow) { LoadInvoiceDetail(ARow); });
}

void TKalmoraPayorActivityByInvoiceModuleForm::FillInvoiceRow(int ARow)
{
    FillTreeRow(ARow, TransactionOf(ARow), colClientName, true);
}

// ---- flags ------------------------------------------------------------------------------------------

void TKalmoraPayorActivityByInvoiceModuleForm::ResetSelections(int AMode)
{
    // Mode 0 forgets the flags and is the only one to forget the payments header as well. Mode 1
    // detaches the lists from their transactions, and any other value purges them.
    if (AMode == 0) {
        FFlags.Clear();
        FOverpaymentHeader.clear();
    } else if (AMode == 1) {
        FFlags.Detach();
    } else {
        FFlags.Purge();
    }
}

TStringList *TKalmoraPayorActivityByInvoiceModuleForm::SelectionListOf(int ATransType) const
{
    namespace L = KalmoraPayorActivityByInvoiceModuleLocal;
    // Gives null for kinds without a list, among them kOverpaymentHeader, which UpdateSelection
    // handles before it gets here.
    switch (ATransType) {
    case L::kService: return FInvoiceFeeSelections;
    case L::kTax: return FFeeTaxSelections;
    case L::kTransferFrom:
    case L::kTransferTo: return FTransferSelections;
    case L::kInvoice: return FInvoiceSelections;
    case L::kPayment: return FPaymentHeaderSelections;
    case L::kOverpayment: return FOverpaymentSelections;
    default: return nullptr;
    }
}

void TKalmoraPayorActivityByInvoiceModuleForm::UpdateSelection(TKalmoraTransaction *ATransaction, bool ASelected)
{
    // One header ID is remembered, as text; an empty string means not flagged. This changes the
    // header's own flag and leaves the lists of its lines untouched.
    if (ATransaction->TransType == KalmoraPayorActivityByInvoiceModuleLocal::kOverpaymentHeader)
        FOverpaymentHeader = ASelected ? QString::number(ATransaction->ID) : QString();
    else
        TKalmoraAccountFlags::Set(SelectionListOf(ATransaction->TransType), ATransaction->ID, ATransaction, ASelected);
    UpdateInvoiceStatus(true);
}

int TKalmoraPayorActivityByInvoiceModuleForm::FlaggedCount() const
{
    if (FTotalItems == 0)
        return 0;
    // Flags on lines count only while their parent is remembered as open, and entries without a
    // transaction are passed over. Two flagged invoices, a flagged header, three flagged fees
    // under an open invoice and one under a closed invoice give 2 + 1 + 3 = 6. Flagged taxes are
    // not counted.
    int count = FInvoiceSelections->Count() + (FOverpaymentHeader.isEmpty() ? 0 : 1);
    for (const TStringList *list : {FInvoiceFeeSelections, FTransferSelections, FPaymentHeaderSelections, FOverpaymentSelections})
        for (int i = 0; i < list->Count(); ++i) {
            const auto *t = static_cast<const TKalmoraTransaction *>(list->Objects(i));
            if (t && t->Parent() && FExpandLevel0.Contains(t->Parent()->ID))
                ++count;
        }
    return count;
}

void TKalmoraPayorActivityByInvoiceModuleForm::UpdateInvoiceStatus(bool AWithAmounts)
{
    // Skipped during a grid update, when rows and counts are still changing; whoever ends the
    // update has to call this again, as LoadInvoices does. The amounts are worked out only on
    // request and while an overpayment is being applied.
    if (grdInvoices->UpdateCount() > 0)
        return;
    ShowStatus(AccountTreeStatus(FTotalItems, FlaggedCount()));
    if (!AWithAmounts || !FProcessingOverpayment)
        return;
    Overpayment.ShowAmounts(*this, PayorID(), FOverpaymentSelections, [this] { return AppliedLineKeys(); });
}

// ---- search -------------------------------------------------------------------------------------------

void TKalmoraPayorActivityByInvoiceModuleForm::RunSearch(const QString &AFunc, const QString &AText, bool AWaitBox)
{
    // The text is trimmed and put in upper case, so \" smith \" is sent as \"SMITH\", and the paid
    // or unpaid choice goes along with it. The lambda holds references to the arguments, so it
    // must run before this method returns.
    RunSearchWith(
        [&] {
            return CallFunc(KalmoraPayorActivityByInvoiceModuleLocal::Operation, AFunc,
                            {PayorID(), AText.trimmed().toUpper(), cbxOption->currentData().toString()});
        },
        AWaitBox);
}

void TKalmoraPayorActivityByInvoiceModuleForm::SearchByDialog(const QString &ACaption, const QString &ALabel,
                                                              const QString &AFunc, bool AWaitBox)
{
    QString text;
    // A cancelled dialog or a blank text leaves the present hits as they are.
    if (AskSearchText(ACaption, ALabel, text) && !text.trimmed().isEmpty())
        RunSearch(AFunc, text, AWaitBox);
}

TKGrid *TKalmoraPayorActivityByInvoiceModuleForm::ViewGrid() const
{
    return grdInvoices;
}

bool TKalmoraPayorActivityByInvoiceModuleForm::SearchRow(const TKalmoraTransaction *ATransaction) const
{
    // Must stay in step with the hit test in CreateGridEvents, which also resolves a hit to a
    // top-level invoice.
    return !ATransaction->Parent() && ATransaction->TransType == KalmoraPayorActivityByInvoiceModuleLocal::kInvoice;
}

bool TKalmoraPayorActivityByInvoiceModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Entering a chooser or the search box starts over without hits.
    if (AEvent->type() == QEvent::FocusIn && AWatched != grdInvoices) {
        ClearSearch();
        edtClientName->clear();
    }
    return TKalmoraPayorAccountViewForm::eventFilter(AWatched, AEvent);
}

namespace KalmoraPayorActivityByInvoiceModuleLocal {
// Nothing refers to this object by name; constructing it at program start is its whole use here.
// Operation is defined earlier in the same source and is therefore initialised first.
const TKalmoraModuleRegistrar<TKalmoraPayorActivityByInvoiceModule> Registrar;
} // namespace KalmoraPayorActivityByInvoiceModuleLocal
