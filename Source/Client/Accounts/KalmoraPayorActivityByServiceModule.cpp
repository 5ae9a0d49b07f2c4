/*
 * Builds and drives the screen of a payor's account as a tree of incidents, services and their
 * lines, with a bar of choosers above it and one table of actions for menu and toolbar. Choosing a
 * view starts a server load, whose answer BuildTree turns into grid rows that point at
 * transactions owned by the form. Grid events then colour and format those rows, read an
 * incident's services when it is first needed, and keep the flag lists and the remembered open
 * rows in step with the grid. The actions work from the flag lists, not from the grid's selection.
 * The lists and the grid must exist before actions and loading are set up, and the expansion
 * memory must be loaded before the first load.
 */
#include "Accounts/KalmoraPayorActivityByServiceModule.h"
#include "Catalogue/KalmoraActionRights.h"

#include "Accounts/KalmoraServiceFields.h"
#include "Accounts/KalmoraTransactionKindImages.h"
#include "Billing/KalmoraInvoiceStyle.h"
#include "Colors.h"
#include "DB.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelRenders.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "LocaleFormat.h"
#include "Messages.h"
#include "SOATransportClient.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraActionRows.h"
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
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace KalmoraPayorActivityByServiceModuleLocal {

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
constexpr int Access = 0x8000;
constexpr int FlagImage = 2;
constexpr int NoteImage = 5;
constexpr int FemaleImage = 10;
// Cell backgrounds (blue-green-red): incidents 229/233/240, incidents found
// by a search 216/222/233, services 236/239/244, lines 246/248/250.
constexpr TColor TopRowColor = 0xF0E9E5;
constexpr TColor HitRowColor = 0xE9DED8;
constexpr TColor ServiceRowColor = 0xF4EFEC;
constexpr TColor LineRowColor = 0xFAF8F6;
// The values serve as the list numbers passed to FFlags.List in the constructor, one for each kind
// of flag that is kept by key.
enum TList { lIncident, lService, lFee, lTax, lTransfer, lInvoice, lPayment, lOverpayment };

using TForm = TKalmoraPayorActivityByServiceModuleForm;

// Starts from an amount column that hides zeros, then sets its own precision and empties the
// format mask so that counts are not shown as money. The four callers pass a precision of 0.
TKNumberColumn *CountColumn(TKGrid *AGrid, const char *AName, const char *ACaption, int AWidth, int APrecision)
{
    TKNumberColumn *c = AddAccountAmountColumn(AGrid, AName, ACaption, AWidth, true);
    c->SetPrecision(APrecision);
    c->SetFormatMask(QString());
    return c;
}

} // namespace KalmoraPayorActivityByServiceModuleLocal

TKalmoraPayorActivityByServiceModule::TKalmoraPayorActivityByServiceModule(QObject *AOwner)
    : TKalmoraCustomActivitiesModule(AOwner)
{
}

// ---------------------------------------------------------------------------

TKalmoraPayorActivityByServiceModuleForm::TKalmoraPayorActivityByServiceModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraPayorAccountViewForm(AOwner, AParent)
{
    namespace L = KalmoraPayorActivityByServiceModuleLocal;
    setObjectName(QStringLiteral("KalmoraPayorActivityByServiceModuleForm"));
    setWindowTitle(QStringLiteral("Payor Activity by Services"));
    // The lists are fetched before anything else is built, because the grid events and the action
    // conditions use these pointers without testing them. FFlags hands them out, so the form must
    // not delete them.
    FIncidentSelections = FFlags.List(L::lIncident);
    FTransactionSelections = FFlags.List(L::lService);
    FTransactionFeeSelections = FFlags.List(L::lFee);
    FFeeTaxSelections = FFlags.List(L::lTax);
    FTransferSelections = FFlags.List(L::lTransfer);
    FInvoiceSelections = FFlags.List(L::lInvoice);
    FPaymentSelections = FFlags.List(L::lPayment);
    FOverpaymentSelections = FFlags.List(L::lOverpayment);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateOptionBar();
    layout->addWidget(gbxOptionBar);
    CreateGrid();
    layout->addWidget(grdTransactions, 1);
    CreateActions();
    // The answer of each load arrives here. If BuildTree throws, its cleanup has already closed
    // the grid update by the time the message is shown, so the rows built so far are visible
    // behind it.
    CreateTreeLoad([this](TDataSet *ds) {
        try {
            BuildTree(ds);
        } catch (const Exception &e) {
            if (KalmoraCustomResources)
                KalmoraCustomResources->ShowMessage(mtError, windowTitle(), e.Message(), QString());
        }
    });
}

TKalmoraPayorActivityByServiceModuleForm::~TKalmoraPayorActivityByServiceModuleForm()
{
    // Rows and flags point into the transactions: both let go of them first.
    if (grdTransactions)
        grdTransactions->ClearRows(false);
    // The transactions are members and are destroyed only after this body ends, so the flag lists
    // still hold good pointers while they let go of them.
    FFlags.Detach();
}

void TKalmoraPayorActivityByServiceModuleForm::CreateOptionBar()
{
    QHBoxLayout *bar = nullptr;
    gbxOptionBar = CreateAccountOptionBar(this, bar);
    const auto label = [this](const QString &AText, QWidget *ABuddy) { return AccountOptionLabel(gbxOptionBar, AText, ABuddy); };
    cbxOption = new QComboBox(gbxOptionBar);
    cbxOption->setObjectName(QStringLiteral("cbxOption"));
    // The second text is the code sent to the server as "Actived", both for the whole tree and for
    // one incident's services, so the two always ask for the same selection.
    cbxOption->addItem(QStringLiteral("Unpaid/Unbilled"), QStringLiteral("Y"));
    cbxOption->addItem(QStringLiteral("Paid and Billed"), QStringLiteral("N"));
    cbxOption->addItem(QStringLiteral("ALL"), QStringLiteral("X"));
    cbxLocations = new QComboBox(gbxOptionBar);
    cbxLocations->setObjectName(QStringLiteral("cbxLocations"));
    cbxLocations->setMinimumWidth(160);
    edtClientName = new QLineEdit(gbxOptionBar);
    edtClientName->setObjectName(QStringLiteral("edtClientName"));
    edtClientName->setMaxLength(64);
    lblShow = label(QStringLiteral("SHOW:"), cbxOption);
    lblLocations = label(QStringLiteral("Billing Locations"), cbxLocations);
    for (QWidget *w : {static_cast<QWidget *>(lblShow), static_cast<QWidget *>(cbxOption),
                       static_cast<QWidget *>(lblLocations), static_cast<QWidget *>(cbxLocations),
                       static_cast<QWidget *>(label(QStringLiteral("Client Name"), edtClientName)),
                       static_cast<QWidget *>(edtClientName)})
        bar->addWidget(w);
    Overpayment.Create(gbxOptionBar, bar);
    // Here the amounts are disabled boxes.
    Overpayment.edtTotalOverpayments->setEnabled(false);
    Overpayment.edtAppliedPayments->setEnabled(false);
    bar->addStretch();
    // Qt sends activated only when the user picks an entry, not when code sets the index. Filling
    // or restoring the chooser therefore does not start a reload.
    connect(cbxOption, &QComboBox::activated, this,
            [this](int) { ChooserChanged(QStringLiteral("Option"), cbxOption->currentData()); });
    connect(cbxLocations, &QComboBox::activated, this,
            [this](int) { ChooserChanged(QStringLiteral("LocationID"), cbxLocations->currentData()); });
    // Qt sends editingFinished on Enter and also when the box loses focus, so leaving the box with
    // a text in it runs the search as well.
    connect(edtClientName, &QLineEdit::editingFinished, this, [this] { RunClientSearch(); });
    // The filter is what lets eventFilter see the box gain focus and empty the old search.
    edtClientName->installEventFilter(this);
}

// One column after another, each with its caption and width.
void TKalmoraPayorActivityByServiceModuleForm::CreateGrid()
{
    namespace L = KalmoraPayorActivityByServiceModuleLocal;
    grdTransactions = CreateAccountTreeGrid(this);
    grdTransactions->setObjectName(QStringLiteral("grdTransactions"));
    grdTransactions->SetColor(L::LineRowColor);
    const auto text = [this](const char *AName, const char *ACaption, int AWidth) {
        return AddAccountTextColumn(grdTransactions, AName, ACaption, AWidth);
    };
    const auto image = [this](const char *AName, const char *ACaption, int AWidth, const QList<QImage> *AImages) {
        return AddAccountImageColumn(grdTransactions, AName, ACaption, AWidth, AImages);
    };
    // AHideZero sets the column's general rule for zeros: Charged shows them, the other amounts
    // hide them. The OnCellFormatting handler then makes the exceptions by row kind.
    const auto amount = [this](const char *AName, const char *ACaption, bool AHideZero) {
        return AddAccountAmountColumn(grdTransactions, AName, ACaption, 64, AHideZero);
    };
    colTreeNode = grdTransactions->AddColumn<TKTreeColumn>();
    colTreeNode->SetName(QStringLiteral("colTreeNode"));
    colTreeNode->SetWidth(35);
    // The shared pictures may be missing, in which case the column gets a null list, and the
    // header picture is set only if the list is long enough to hold it.
    const QList<QImage> *toolBars = KalmoraGlobalResources ? &KalmoraGlobalResources->imgToolBars : nullptr;
    colSelection = image("colSelection", "", 20, toolBars);
    if (toolBars && L::FlagImage < toolBars->size())
        colSelection->Header()->SetPicture(toolBars->at(L::FlagImage));
    colStatus = image("colStatus", "!", 21, KalmoraGlobalResources ? &KalmoraGlobalResources->imgStatus : nullptr);
    colTransactionType = image("colTransactionType", "", 20, &KalmoraTransactionKindImages());
    colClientName = text("colClientName", "Client Name", 93);
    colDate = text("colDate", "Date", 78);
    colQuantitySummary = text("colQuantitySummary", "Quantity", 57);
    colQty = L::CountColumn(grdTransactions, "colQty", "Qty", 32, 0);
    colUnits = L::CountColumn(grdTransactions, "colUnits", "Unit(s)", 40, 0);
    colDuration = L::CountColumn(grdTransactions, "colDuration", "Min(s)", 40, 0);
    colVisits = L::CountColumn(grdTransactions, "colVisits", "Visit(s)", 40, 0);
    colCode = text("colCode", "Code", 83);
    colDescription = text("colDescription", "Description", 209);
    // The description footer carries the fixed totals caption. SetFooters leaves this column out,
    // so the text stays through every load.
    colDescription->Footer()->SetCaption(QStringLiteral("<  TOTALS  >"));
    colDescription->Footer()->SetAlignment(taCenter);
    colProvider = text("colProvider", "Provider", 89);
    colCharged = amount("colCharged", "Charged", false);
    colBilled = amount("colBilled", "Billed", true);
    colAdjustments = amount("colAdjustments", "Adjust", true);
    colPaid = amount("colPaid", "Paid", true);
    colDue = amount("colDue", "Due", true);
    // Names and descriptions share the width the dates, codes and amounts leave.
    for (TKCustomColumn *c : {static_cast<TKCustomColumn *>(colClientName), static_cast<TKCustomColumn *>(colDescription)})
        c->SetOptions(c->Options() + kcoAutoSize);
    CreateGridEvents();
    CreateFlagEvents();
}

// Colours by level and search hits, the money display rules, the hints and
// the remittance warning.
void TKalmoraPayorActivityByServiceModuleForm::CreateGridEvents()
{
    namespace L = KalmoraPayorActivityByServiceModuleLocal;
    // Flagged rows are treated as plain ones, because the selected state is taken out before the
    // test. Any state left over other than "empty" keeps the colours the grid chose itself.
    grdTransactions->OnCellColoring = [this](QObject *, int, int ARow, TColor &CellColor, TColor &AFontColor,
                                             TKCellState State) {
        TKCellState rest = State;
        rest.Exclude(kcsSelected);
        const TKalmoraTransaction *t = TransactionOf(ARow);
        if (!t || (!(rest == TKCellState{}) && !(rest == TKCellState{kcsEmpty})))
            return;
        const int level = grdTransactions->GetLevel(ARow);
        // The level picks the background, and only a top row that is an incident found by the
        // search gets the hit colour. Services and lines keep their level's colour and are told
        // apart by the text colour below.
        CellColor = level == 0 ? (t->TransType == ttIncident && SearchHit(t) ? L::HitRowColor : L::TopRowColor)
                               : (level == 1 ? L::ServiceRowColor : L::LineRowColor);
        // Unapplied payments belong to no incident, so IncidentOf gives null for them and they
        // would always be greyed during a search. They are excepted for that reason.
        const bool unapplied = t->TransType == ttOverpaymentHeader || t->TransType == ttOverpayment;
        AFontColor = FSearchResults.isEmpty() || unapplied || SearchHit(IncidentOf(t)) ? clWindowText : clBtnShadow;
    };
    // While a search has hits the kind picture of the other clients' rows is greyed, as their text.
    colTransactionType->OnDrawImage = [this](QObject *, int, int ARow, QPainter &, const QRect &, const QList<QImage> &,
                                             int &, bool &AEnabled) {
        // Repeats the greying rule of the text for the picture, so the two handlers have to be
        // changed together. Without hits every picture is drawn as enabled.
        const TKalmoraTransaction *t = TransactionOf(ARow);
        AEnabled = FSearchResults.isEmpty() || !t || t->TransType == ttOverpaymentHeader || t->TransType == ttOverpayment
                   || t->TransType == ttTotals || SearchHit(IncidentOf(t));
    };
    // Decides when a zero amount is shown and when it is blank. A service with billed zero and an
    // invoice count of 1 shows 0.00, since it was billed for nothing; with a count of 0 the cell
    // stays blank.
    grdTransactions->OnCellFormatting = [this](QObject *, int ACol, int ARow, QString &AText, TColor &, QFont &,
                                               TKCellState) {
        const TKalmoraTransaction *t = TransactionOf(ARow);
        if (!t)
            return;
        const int kind = t->TransType;
        const QString zero = LocaleFormat::FormatMoney(Currency(), 2);
        // The comparison is a range over the kind constants from ttInvoice to ttOverpayment, so it
        // depends on their order. A kind inserted between them would lose its zero charge too.
        if (ACol == colCharged->Index() && t->Charged.IsZero() && kind >= ttInvoice && kind <= ttOverpayment)
            AText.clear();
        else if (ACol == colBilled->Index() && t->Billed.IsZero()
                 && (kind == ttInvoice || ((kind == ttIncident || kind == ttService) && t->InvoiceCount > 0)))
            AText = zero;
        else if (ACol == colPaid->Index() && t->TotalPaid().IsZero()
                 && (kind == ttPayment || ((kind == ttIncident || kind == ttService) && t->PaymentCount > 0)))
            AText = zero;
    };
    // The comment is shown only for the two kinds that can carry the note picture, the same two
    // that FillRow tests.
    grdTransactions->OnGetCellHintText = [this](QObject *, int ACol, int ARow, QString &AHint) {
        const TKalmoraTransaction *t = TransactionOf(ARow);
        if (ACol == colStatus->Index() && t && (t->TransType == ttService || t->TransType == ttOverpayment))
            AHint = t->Comments;
    };
    // Draws a small triangle, 8 pixels along each side, in the upper left corner of the Due cell.
    // HasWarning both decides whether there is one and supplies its colour.
    grdTransactions->OnPostDrawCell = [this](QObject *, QPainter &ACanvas, int ACol, int ARow, const QRect &ARect,
                                             TColor, TKCellState) {
        const TKalmoraTransaction *t = TransactionOf(ARow);
        int color = 0;
        if (ACol != colDue->Index() || !t || !t->HasWarning(color))
            return;
        // The painter is shared with the rest of the grid's drawing, so pen and brush are put back
        // afterwards.
        ACanvas.save();
        ACanvas.setPen(Qt::black);
        ACanvas.setBrush(ColorToQColor(TColor(color)));
        ACanvas.drawPolygon(QPolygon({ARect.topLeft(), ARect.topLeft() + QPoint(8, 0), ARect.topLeft() + QPoint(0, 8)}));
        ACanvas.restore();
    };
    colTreeNode->OnCheckVisibility = [this](QObject *, int ARow, bool &Allow) {
        Allow = grdTransactions->GetLevel(ARow) == 0;
    };
}

// The flag and tree rules: a flag goes down to a row's children, a child of
// a flagged row keeps its flag, flagging an unopened incident reads its
// services, and the open rows are remembered per level.
void TKalmoraPayorActivityByServiceModuleForm::CreateFlagEvents()
{
    namespace L = KalmoraPayorActivityByServiceModuleLocal;
    grdTransactions->OnBeforeSelectRow = [this](QObject *, int AIndex, bool ASelected, bool &Allow) {
        const int parent = grdTransactions->GetParent(AIndex);
        // Flagging is allowed on any row with a transaction. Unflagging is refused while the
        // parent is flagged, so a flagged incident cannot have a service taken out of it on its
        // own.
        Allow = TransactionOf(AIndex) && (ASelected || parent < 0 || !grdTransactions->GetSelected(parent));
    };
    // Keeps three things together when a row's flag changes: the picture in the selection cell,
    // the key in the flag list, and the flags of the children.
    grdTransactions->OnSetSelected = [this](QObject *, int AIndex, bool ASelected) {
        if (TKCell *cell = grdTransactions->GetCell(colSelection->Index(), AIndex))
            cell->SetAsInteger(ASelected ? L::FlagImage : -1);
        TKalmoraTransaction *t = TransactionOf(AIndex);
        if (!t)
            return;
        UpdateSelection(t, ASelected);
        // Rows below the services are lines, which have no children to pass the flag to.
        if (grdTransactions->GetLevel(AIndex) > 1)
            return;
        grdTransactions->BeginUpdate();
        {
            const TFinally done([this] { grdTransactions->EndUpdate(); });
            // Goes one level down; a service reached this way passes the flag on to its own lines
            // in turn. Only loaded children are reached, and those read later take the flag in
            // AddChildTransaction.
            for (int child = grdTransactions->GetFirstChild(AIndex); child >= 0;
                 child = grdTransactions->GetNextSibling(child))
                grdTransactions->SetSelected(child, ASelected);
        }
        // Stands outside the block so that the update is closed first, because UpdateStatus
        // returns without counting while one is open. In a nested call only the outermost one
        // refreshes the status.
        UpdateStatus();
    };
    grdTransactions->OnCellClick = [this](QObject *, int ACol, int ARow) {
        const TKalmoraTransaction *t = ACol == colSelection->Index() ? TransactionOf(ARow) : nullptr;
        // Only the flag column reacts. A fee tax row cannot be toggled by a click, and clicks
        // during a multiple selection are left to the grid.
        if (!t || grdTransactions->MultiSelecting() || t->TransType == ttFeeTax)
            return;
        grdTransactions->SetSelected(ARow, !grdTransactions->GetSelected(ARow));
        // The state is asked again because the change may have been refused, for instance when
        // unflagging a child of a flagged row. Only a row that is now flagged has its services
        // read.
        if (grdTransactions->GetSelected(ARow))
            LoadIncidentTransactions(ARow);
        UpdateStatus();
    };
    // The services must be there before the row opens, or there would be nothing to show. Rows
    // that already have children return at once.
    grdTransactions->OnBeforeExpand = [this](QObject *, int ARow, bool AExpand, bool &) {
        if (AExpand)
            LoadIncidentTransactions(ARow);
    };
    grdTransactions->OnExpand = [this](QObject *, int ARow, bool AExpand) {
        const TKalmoraTransaction *t = TransactionOf(ARow);
        const int level = grdTransactions->GetLevel(ARow);
        if (!t || level > 1)
            return;
        // Incidents and services are remembered apart, because an incident key and a service ID
        // could be the same number. Incidents use IncidentID, as RestoreExpansion does when it
        // looks them up.
        TKalmoraExpandMemory &memory = level == 0 ? FExpandLevel0 : FExpandLevel1;
        memory.Set(Module(), level == 0 && t->TransType == ttIncident ? t->IncidentID : t->ID, AExpand);
        // Closing a row takes the flags off its children, so no hidden row stays flagged by
        // itself. Under a flagged parent the OnBeforeSelectRow rule refuses this, and there the
        // parent's flag stands for them.
        if (!AExpand)
            for (int child = grdTransactions->GetFirstChild(ARow); child >= 0; child = grdTransactions->GetNextSibling(child))
                grdTransactions->SetSelected(child, false);
        // During a rebuild rows are opened inside an update, and BuildTree refreshes the status
        // once at its end.
        if (grdTransactions->UpdateCount() == 0)
            UpdateStatus();
    };
}

// The screen's menu and toolbar: one row per action ("-" a separator), so
// the function is as long as the table.
void TKalmoraPayorActivityByServiceModuleForm::CreateActions()
{
    // A local object, so the conditions below that use it capture it by value; they are called
    // long after this function has returned.
    const auto rows = [this] { return grdTransactions->RowCount() > 0; };
    // Each row gives the action's pointer, name, caption, hint and picture, then the condition
    // that enables it, what it does and its shortcut. The order of the rows is the order shown.
    AddActionRows(actPublics, {
        {&actEditTreatment, "actEditTreatment", "Edit Treatment", "Edit current treatment", 14,
         [=, this] { return rows() && CanEditTreatment(); }, [this] { EditTreatment(); }, QKeySequence(Qt::Key_F2)},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actPrint, "actPrint", "Print Invoices/Payment Simple Receipts", "Print invoices/Payment receipts", 6,
         [this] {
             // Printing is offered for invoices or for payments but not for both at once, since
             // each needs its own right. With an invoice and a payment flagged together the action
             // is disabled.
             const bool invoices = FInvoiceSelections->Count() > 0;
             return (invoices && !PaymentsFlagged() && Access(KalmoraActionRights::ReproduceInvoices)) || (PaymentsFlagged() && !invoices && Access(KalmoraActionRights::ProduceReceipts));
         },
         [this] { Print(); }},
        {&actPrintAccountStatements, "actPrintAccountStatements", "Print Account Statements", "Print account statements",
         21, [this] { return FIncidentSelections->Count() > 0 && Access(KalmoraScreens::AccountStatementsReport); },
         [this] {
             // The flagged rows name incidents: -2 has the statements read the list as incidents, not clients.
             PrintAccountStatements(QString::number(PayorID()), TKalmoraAccountFlags::Keys(FIncidentSelections), -2, -2);
         }},
        {&actPrintClientStatements, "actPrintClientStatements", "Print Client Statements", "Print client statements", 96,
         [this] { return FIncidentSelections->Count() > 0 && Access(KalmoraScreens::ClientStatementsReport); },
         [this] { PrintClientStatements(TKalmoraAccountFlags::Keys(FIncidentSelections), -2, -1); }},
        {&actPrintLabels, "actPrintLabels", "Print payor label(s)", "Print the labels for the payor", 7,
         [this] { return Access(KalmoraScreens::ClientLabelsReport); }, [this] { PrintContactLabel(PayorID(), -1); }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actFlagCurrentLine, "actFlagCurrentLine", "Flag current line", "Select the current line", 2, rows,
         [this] {
             // Does the same as a click on the flag column, but only ever sets the flag. The state
             // is read back before the services are loaded, in case the grid refused the change.
             const int row = grdTransactions->CurrentRow();
             grdTransactions->SetSelected(row, true);
             if (grdTransactions->GetSelected(row))
                 LoadIncidentTransactions(row);
             UpdateStatus();
         }},
        {&actUnflagCurrentLine, "actUnflagCurrentLine", "Unflag current line", "Deselect current line", 3, rows,
         [this] {
             grdTransactions->SetSelected(grdTransactions->CurrentRow(), false);
             UpdateStatus();
         }},
        {&actFlagAll, "actFlagAll", "Flag all lines", "Select all lines", 4, rows,
         [this] {
             // Does not read the services of unopened incidents. Each such incident is flagged as
             // one entry, and its services take over the flag if they are loaded later.
             grdTransactions->SelectAll();
             UpdateStatus();
         }},
        {&actUnflagAll, "actUnflagAll", "Unflag all lines", "Deselect all lines", 5, rows,
         [this] {
             // After the grid drops its selection the lists are emptied as well, so keys without a
             // loaded row and the overpayment header's key do not survive.
             grdTransactions->NoSelection();
             ResetSelections(rsClear);
             UpdateStatus();
         }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actProduceInvoice, "actProduceInvoice", "Produce Invoice", "Produce invoice for the selected treatment(s)", 16,
         [=, this] { return rows() && Access(KalmoraActionRights::PayorInvoicing); }, [this] { ProduceInvoice(); }, QKeySequence(Qt::Key_F11)},
        {&actPayments, "actPayments", "Payments", "Make a payment for the invoice(s)", 17, [this] { return Access(KalmoraActionRights::Payments); },
         [this] { Payments(); }, QKeySequence(Qt::Key_F12)},
        {&actApplyoverpayments, "actApplyoverpayments", "Apply overpayment(s)", "Apply overpayment(s)", 95,
         [this] { return FHasOverpayments && Access(KalmoraActionRights::ApplyOverpayments); }, [this] { EnterOverpaymentMode(); }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actActivityByInvoices, "actActivityByInvoices", "Activity by invoice", "Activity by invoice", 12,
         [this] { return Access(KalmoraScreens::PayorInvoices); }, [this] { OpenPayorInvoices(PayorID(), edtClientName->text()); },
         QKeySequence(Qt::Key_F6)},
        PaymentsJumpAction(),
        ContactLogsAction(),
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        ClientDetailAction(ttIncident),
        SearchKeyAction(),
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actComments, "actComments", "Comment for the charge", "Write comment for the charge", 67,
         [this] {
             // The same two kinds show a note picture and a hint, so a comment can be written
             // exactly where it can be seen.
             const TKalmoraTransaction *t = TransactionOf(grdTransactions->CurrentRow());
             return t && (t->TransType == ttService || t->TransType == ttOverpayment);
         },
         [this] { Comments(); }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actDeleteServices, "actDeleteServices", "Delete selected service(s)", "Delete selected service(s)", 1,
         [this] { return CanDelete(); }, [this] { DeleteServices(); }},
    });
    CreateLineActions();
    CreateOverpaymentActions();
    // The menu is put together each time it is about to open, and not once here.
    connect(popMenu, &QMenu::aboutToShow, this, [this] { BuildPopupMenu(popMenu); });
}

// ---- contexts and small helpers ----------------------------------------------------------------

const TKalmoraTransaction *TKalmoraPayorActivityByServiceModuleForm::IncidentOf(const TKalmoraTransaction *t) const
{
    // The depth is fixed by BuildTree: a service's parent is its incident, and a line's parent is
    // the service, so a line goes up two steps. An unapplied payment has the header as its parent
    // and nothing above, which gives null.
    if (!t || t->TransType == ttIncident)
        return t;
    if (t->TransType == ttService)
        return t->Parent();
    return t->Parent() ? t->Parent()->Parent() : nullptr;
}

bool TKalmoraPayorActivityByServiceModuleForm::SearchHit(const TKalmoraTransaction *t) const
{
    // The results are kept as texts, so the ID is turned into one before the lookup. Null is
    // accepted and is no hit, which lets callers pass the answer of IncidentOf directly.
    return t && FSearchResults.contains(QString::number(t->ID));
}

// ---- view -------------------------------------------------------------------------------------------

void TKalmoraPayorActivityByServiceModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    // The order matters. The two expansion memories are loaded before LoadTransactions, because
    // BuildTree asks them which rows to reopen, and the contexts are shown before it, because the
    // load sends the chosen option.
    TKalmoraPayorAccountViewForm::KCustomModuleFormViewInitialize(Sender, AModule);
    TKCustomModule *m = Module();
    if (!m)
        return;
    FillLocations();
    ShowColumns();
    FExpandLevel0.Load(m);
    FExpandLevel1.Load(m);
    FPayorName = ShowPayorViewContexts(*this, edtClientName, cbxOption);
    LoadTransactions();
}

TKGrid *TKalmoraPayorActivityByServiceModuleForm::ViewGrid() const
{
    return grdTransactions;
}

bool TKalmoraPayorActivityByServiceModuleForm::SearchRow(const TKalmoraTransaction *ATransaction) const
{
    // Only incident rows take part in the client search, so services, lines and the overpayment
    // header are passed over.
    return ATransaction->TransType == ttIncident;
}

void TKalmoraPayorActivityByServiceModuleForm::ForgetExpansion(TKCustomModule *AModule)
{
    // This screen remembers a second level of open rows besides what the base form handles, so it
    // must be cleared along with it.
    TKalmoraPayorAccountViewForm::ForgetExpansion(AModule);
    FExpandLevel1.Clear(AModule);
}

void TKalmoraPayorActivityByServiceModuleForm::FillLocations()
{
    FillAccountLocations(*this, cbxLocations, TKalmoraPayorActivityByServiceModule::ID());
}

// "Quantity" or its four count columns by the user's setting; the amounts
// by right 21800 at the chosen location, "Adjust" only beside the counts.
void TKalmoraPayorActivityByServiceModuleForm::ShowColumns()
{
    // Without a user or settings the single quantity column is used. SetFooters tests the same
    // setting, so the footer texts fit the columns that are visible.
    const bool enhanced = UserSettings() && UserSettings()->EnhancedF5Screens();
    colQuantitySummary->SetVisible(!enhanced);
    for (TKNumberColumn *c : {colQty, colUnits, colDuration, colVisits})
        c->SetVisible(enhanced);
    // The right is asked for the current location, so the answer can differ from one location to
    // the next. Without it the four amount columns and Adjust are all hidden.
    const bool charged = Granted(KalmoraActionRights::SeeAmounts, KalmoraPayorActivityByServiceModuleLocal::Access, LocationContext());
    for (TKNumberColumn *c : {colCharged, colBilled, colPaid, colDue})
        c->SetVisible(charged);
    colAdjustments->SetVisible(charged && enhanced);
}

// ---- loading ------------------------------------------------------------------------------------------

void TKalmoraPayorActivityByServiceModuleForm::LoadTransactions()
{
    if (!Module())
        return;
    // Starts the load only; the rows are built when the answer reaches the handler given to
    // CreateTreeLoad. With nobody logged in, -1 is sent as the user, as LoadIncidentTransactions
    // does too.
    FLoad->Start(KalmoraPayorActivityByServiceModuleLocal::Operation, QStringLiteral("PayorTransactions"),
                 {QStringLiteral("PayorID"), QStringLiteral("Actived"), QStringLiteral("LocationID"), QStringLiteral("UserID")},
                 {PayorID(), cbxOption->currentData().toString(), LocationContext(), LoginUser() ? LoginUser()->ID() : -1});
}

// ---- published ---------------------------------------------------------------------------------------

void TKalmoraPayorActivityByServiceModuleForm::PayorSwitched()
{
    // Flags are kept by key and would otherwise be looked up again in the next account, so a new
    // payor needs a full clear and not a purge.
    LeaveOverpaymentMode();
    ResetSelections(rsClear);
}

void TKalmoraPayorActivityByServiceModuleForm::EventOccurred(int AEventID, int AEventResult)
{
    // The base form handles the event first. The reload that follows happens only when the result
    // is 1 and the form still has a module.
    TKalmoraPayorAccountViewForm::EventOccurred(AEventID, AEventResult);
    // The accounting settings and a remittance import change what is shown.
    if (AEventResult == 1 && (AEventID == KalmoraScreens::CustomizeAccountingSettings || AEventID == KalmoraActionRights::ImportEDI835Remittance))
        if (TKCustomModule *m = Module())
            m->Update();
}

bool TKalmoraPayorActivityByServiceModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == grdTransactions && AEvent->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(AEvent);
        // F12 is also the shortcut of the Payments action, so the grid takes the key for itself.
        // The modifiers are compared for equality: Ctrl+F12 commits, while Ctrl+Shift+F12 is
        // swallowed and does nothing.
        if (key->key() == Qt::Key_F12) {
            // Every F12 stops here; with Ctrl alone it commits the service.
            if (key->modifiers() == Qt::ControlModifier)
                CommitCurrentService();
            return true;
        }
    }
    // Entering the search box starts over without hits.
    if (AWatched == edtClientName && AEvent->type() == QEvent::FocusIn) {
        // With the text emptied too, leaving the box without typing runs no search, because
        // RunSearch returns on blank text. The event then goes on to the base form, so the box
        // still gets its focus.
        ClearSearch();
        edtClientName->clear();
    }
    return TKalmoraPayorAccountViewForm::eventFilter(AWatched, AEvent);
}

namespace KalmoraPayorActivityByServiceModuleLocal {
// Nothing here refers to this object by name; its constructor runs while the program's static
// objects are set up, and that is all it is needed for.
const TKalmoraModuleRegistrar<TKalmoraPayorActivityByServiceModule> Registrar;
} // namespace KalmoraPayorActivityByServiceModuleLocal
