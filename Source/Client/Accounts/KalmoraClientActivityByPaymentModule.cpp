/*
 * Shows the payments of one incident as a two-level tree, with applied, unapplied, reversed and
 * transferred amounts under each payment. LoadPayments runs the query and BuildPayments turns the
 * answer, in its row order, into transactions owned by FPayments; grid rows just point to them, so
 * the grid has to be emptied first. Flags are kept in FFlags as ID lists by kind and are
 * reattached to the new transactions during a rebuild. FLoading marks a build, so that grid events
 * do not overwrite the remembered open rows. Search hits hold row numbers and end with each
 * rebuild.
 */
#include "Accounts/KalmoraClientActivityByPaymentModule.h"
#include "Catalogue/KalmoraActionRights.h"

#include "Accounts/KalmoraTransactionKindImages.h"
#include "Accounts/KalmoraTransferPaymentDialog.h"
#include "Colors.h"
#include "DB.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraUtils.h"
#include "LocaleFormat.h"
#include "Messages.h"
#include "SOATransportClient.h"
#include "Shell/KalmoraClientHeader.h"
#include "Shell/KalmoraCommentDialog.h"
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
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace KalmoraClientActivityByPaymentModuleLocal {

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// Both are picture indexes, for the toolbar and the status images. In the selection and status
// cells -1 means no picture.
constexpr int FlagImage = 2;
constexpr int NoteImage = 5;
// Cell backgrounds (blue-green-red): search hits 216/222/233, other top rows
// 229/233/240, children 236/239/244.
constexpr TColor HitRowColor = 0xE9DED8;
// The low byte is red: 0xF0E9E5 is blue 0xF0 = 240, green 0xE9 = 233 and red 0xE5 = 229, so the
// triplets above read red, green, blue.
constexpr TColor TopRowColor = 0xF0E9E5;
constexpr TColor ChildRowColor = 0xF4EFEC;

// The values arrive in TRANSACTION_TYPE and FillRow uses them directly as picture indexes, so they
// cannot be renumbered here alone. Kind 10 does not become a row; it fills the footers.
enum TKind { kFee = 2, kTransferFrom = 4, kPayment = 6, kOverpaymentHeader = 7, kOverpayment = 8, kTotals = 10,
             kReversal = 11, kPaymentTransfer = 12 };
// The flag lists, by kind.
enum TList { lHeaders, lApplied, lUnapplied, lReversals, lTransfers };

// Decides the level in the tree: kinds 6 and 7 become top rows, and what follows them hangs below
// as children. Flagging, the row layout and the location menu rely on the same test.
bool IsPaymentRow(int AKind)
{
    return AKind == kPayment || AKind == kOverpaymentHeader;
}

} // namespace KalmoraClientActivityByPaymentModuleLocal

TKalmoraClientActivityByPaymentModule::TKalmoraClientActivityByPaymentModule(QObject *AOwner)
    : TKalmoraCustomActivitiesModule(AOwner)
{
}

// ---------------------------------------------------------------------------

TKalmoraClientActivityByPaymentModuleForm::TKalmoraClientActivityByPaymentModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraClientAccountViewForm(AOwner, AParent)
{
    namespace L = KalmoraClientActivityByPaymentModuleLocal;
    setObjectName(QStringLiteral("KalmoraClientActivityByPaymentModuleForm"));
    setWindowTitle(QStringLiteral("Client Activity By Payment"));
    // Shortcuts to the lists inside FFlags, one for each TList index. The grid's events and the
    // actions' enabling rules read the flags through these pointers.
    FPaymentHeaderSelections = FFlags.List(L::lHeaders);
    FAppliedPaymentSelections = FFlags.List(L::lApplied);
    FUnappliedPaymentSelections = FFlags.List(L::lUnapplied);
    FReversePaymentSelections = FFlags.List(L::lReversals);
    FPaymentTransferHeaderSelections = FFlags.List(L::lTransfers);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateOptionBar();
    layout->addWidget(gbxOptionBar);
    CreateGrid();
    layout->addWidget(grdPayments, 1);
    CreateActions();
    // The menu is rebuilt on each opening. UpdateActions runs before the entries are made, so that
    // their state matches the flags and the current row of that moment.
    connect(popMenu, &QMenu::aboutToShow, this, [this] {
        popMenu->clear();
        actPublics->UpdateActions();
        BuildActionMenu(popMenu, actPublics);
        popMenu->addSeparator();
        QMenu *locations = popMenu->addMenu(QStringLiteral("Change Payment Location"));
        locations->setObjectName(QStringLiteral("mnuChangePaymentLocation"));
        const TKalmoraTransaction *t = TransactionOf(grdPayments->CurrentRow());
        locations->setEnabled(t && KalmoraClientActivityByPaymentModuleLocal::IsPaymentRow(t->TransType) && Access(KalmoraActionRights::ChangePaymentLocation));
        // Filled when the submenu itself opens, so the query for the locations is not run for each
        // pop-up of the main menu.
        connect(locations, &QMenu::aboutToShow, this, [this, locations] { FillLocationMenu(locations); });
    });
}

// Members such as FPayments are destroyed before the child widgets, which the QWidget base deletes
// last. Without this step the grid would for a while outlive the data behind its rows.
TKalmoraClientActivityByPaymentModuleForm::~TKalmoraClientActivityByPaymentModuleForm()
{
    // Rows point into the transactions: the grid lets go of them first.
    if (grdPayments)
        grdPayments->ClearRows(false);
}

void TKalmoraClientActivityByPaymentModuleForm::CreateOptionBar()
{
    QHBoxLayout *bar = nullptr;
    gbxOptionBar = CreateAccountOptionBar(this, bar);
    const auto caption = [this](const QString &AText, QWidget *ABuddy) {
        return AccountOptionLabel(gbxOptionBar, AText, ABuddy, true);
    };
    cbxOptions = new QComboBox(gbxOptionBar);
    cbxOptions->setObjectName(QStringLiteral("cbxOptions"));
    // The item data (0, 1, 2) is the value stored in the Options context and sent with the query;
    // OpenView finds the entry again by it.
    cbxOptions->addItem(QStringLiteral("All payments"), 0);
    cbxOptions->addItem(QStringLiteral("Client payments only"), 1);
    cbxOptions->addItem(QStringLiteral("Payor payments only"), 2);
    // Has to come before the layout steps below, which place cbxIncidents.
    CreateIncidentChooser();
    edtDescription = new QLineEdit(gbxOptionBar);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->setMaxLength(16);
    edtDescription->setMaximumWidth(150);
    // The filter sees the field gain focus, which is when eventFilter discards the previous
    // search.
    edtDescription->installEventFilter(this);
    QAction *find = edtDescription->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::TrailingPosition);
    lblFoundPayments = new QLabel(gbxOptionBar);
    lblFoundPayments->setObjectName(QStringLiteral("lblFoundPayments"));
    lblFoundPayments->hide();
    bar->addWidget(caption(QStringLiteral("SHOW:"), cbxOptions));
    bar->addWidget(cbxOptions);
    bar->addSpacing(12);
    bar->addWidget(caption(QStringLiteral("INCIDENT:"), cbxIncidents));
    bar->addWidget(cbxIncidents);
    bar->addSpacing(12);
    bar->addWidget(caption(QStringLiteral("Description:"), edtDescription));
    bar->addWidget(edtDescription);
    bar->addWidget(lblFoundPayments);
    bar->addStretch();
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // filling the boxes in code does not start a reload.
    connect(cbxOptions, &QComboBox::activated, this, [this](int) { FilterChanged(false); });
    connect(cbxIncidents, &QComboBox::activated, this, [this](int) { FilterChanged(true); });
    // Comes on Enter and can come again when the field loses focus, which Search itself causes by
    // focusing the grid. Search therefore passes over payments it has already found.
    connect(edtDescription, &QLineEdit::editingFinished, this, [this] { Search(); });
    connect(find, &QAction::triggered, this, [this] { Search(); });
}

// Long: one column after another, each with its caption and width.
void TKalmoraClientActivityByPaymentModuleForm::CreateGrid()
{
    namespace L = KalmoraClientActivityByPaymentModuleLocal;
    grdPayments = CreateAccountTreeGrid(this);
    grdPayments->setObjectName(QStringLiteral("grdPayments"));
    const auto text = [this](const char *AName, const char *ACaption, int AWidth) {
        return AddAccountTextColumn(grdPayments, AName, ACaption, AWidth);
    };
    const auto amount = [this](const char *AName, const char *ACaption, int AWidth) {
        return AddAccountAmountColumn(grdPayments, AName, ACaption, AWidth, true);
    };
    colTreeNode = grdPayments->AddColumn<TKTreeColumn>();
    colTreeNode->SetName(QStringLiteral("colTreeNode"));
    colTreeNode->SetWidth(16);
    // Without the global resources the columns are made with a null image list, and the header
    // picture below is skipped.
    const QList<QImage> *toolBars = KalmoraGlobalResources ? &KalmoraGlobalResources->imgToolBars : nullptr;
    const QList<QImage> *status = KalmoraGlobalResources ? &KalmoraGlobalResources->imgStatus : nullptr;
    colSelection = AddAccountImageColumn(grdPayments, "colSelection", "", 20, toolBars);
    if (toolBars && L::FlagImage < toolBars->size())
        colSelection->Header()->SetPicture(toolBars->at(L::FlagImage));
    colStatus = AddAccountImageColumn(grdPayments, "colStatus", "!", 19, status);
    colTransactionType =
        AddAccountImageColumn(grdPayments, "colTransactionType", "", 20, &KalmoraTransactionKindImages());
    colDate = text("colDate", "Date", 80);
    colChargedTo = text("colChargedTo", "Payer", 160);
    colQuantity = text("colQuantity", "Quantity", 57);
    colCode = text("colCode", "Code", 52);
    colDescription = text("colDescription", "Description", 160);
    colDescription->Footer()->SetCaption(QStringLiteral("<  TOTALS  >"));
    colDescription->Footer()->SetAlignment(taCenter);
    colProvider = text("colProvider", "Provider", 97);
    colCharged = amount("colCharged", "Charged", 64);
    colBilled = amount("colBilled", "Billed", 64);
    colPaid = amount("colPaid", "Paid", 64);
    colOtherPaid = amount("colOtherPaid", "Other Applied", 74);
    colDue = amount("colDue", "Due", 64);
    // Comes last because the events take copies of the column pointers, which have to be set by
    // then.
    CreateGridEvents();
}

// Flags follow the payment rows down to their children; colours follow the
// row's level and the search.
void TKalmoraClientActivityByPaymentModuleForm::CreateGridEvents()
{
    namespace L = KalmoraClientActivityByPaymentModuleLocal;
    TKalmoraAccountTreeEvents events;
    events.Grid = grdPayments;
    events.TreeNode = colTreeNode;
    events.Selection = colSelection;
    events.Status = colStatus;
    events.Paid = colPaid;
    events.FlagImage = L::FlagImage;
    events.TransactionOf = [this](int ARow) { return TransactionOf(ARow); };
    events.UpdateSelection = [this](TKalmoraTransaction *t, bool ASelected) { UpdateSelection(t, ASelected); };
    events.UpdateStatus = [this] { UpdatePaymentStatus(); };
    events.LoadDetail = [this](int ARow) { LoadDetails(ARow); };
    events.Building = [this] { return FLoading; };
    // Has to run before the assignments below: they replace shared handlers with this view's own,
    // and OnCellFormatting wraps the shared one.
    SetAccountTreeEvents(events);
    // A payment row takes its children along (the group row of the shared
    // events does so only for kind 7).
    grdPayments->OnSetSelected = [this](QObject *, int AIndex, bool ASelected) {
        // The cell mirrors the flag as a picture, while the flag lists hold what the actions read.
        // Both are changed here so they stay in step.
        if (TKCell *cell = grdPayments->GetCell(colSelection->Index(), AIndex))
            cell->SetAsInteger(ASelected ? L::FlagImage : -1);
        TKalmoraTransaction *t = TransactionOf(AIndex);
        if (!t)
            return;
        UpdateSelection(t, ASelected);
        // Skipped while FPaymentSelectionOnly is set, so that flagging all lines marks the
        // payments without their children.
        if (L::IsPaymentRow(t->TransType) && !FPaymentSelectionOnly)
            for (int child = grdPayments->GetFirstChild(AIndex); child >= 0; child = grdPayments->GetNextSibling(child))
                grdPayments->SetSelected(child, ASelected);
    };
    // Refuses a change in three cases: the row has no transaction or a deleted one, a child would
    // be flagged while just payments are wanted, or a child would be unflagged while its payment
    // is still flagged. The last keeps a flagged payment and its lines together.
    grdPayments->OnBeforeSelectRow = [this](QObject *, int AIndex, bool ASelected, bool &Allow) {
        const TKalmoraTransaction *t = TransactionOf(AIndex);
        const int parent = grdPayments->GetParent(AIndex);
        if (!t || t->Deleted || (ASelected && FPaymentSelectionOnly && t->Parent())
            || (!ASelected && parent >= 0 && grdPayments->GetSelected(parent)))
            Allow = false;
    };
    grdPayments->OnExpand = [this](QObject *, int ARow, bool AExpand) {
        const TKalmoraTransaction *t = TransactionOf(ARow);
        if (!t || grdPayments->GetLevel(ARow) != 0)
            return;
        // Closing a payment takes the flags off its children, since they go out of sight. Children
        // of a flagged payment are the exception that OnBeforeSelectRow makes.
        if (!AExpand)
            for (int child = grdPayments->GetFirstChild(ARow); child >= 0; child = grdPayments->GetNextSibling(child))
                grdPayments->SetSelected(child, false);
        // SetExpansion opens and closes rows while the tree is built; recording those changes
        // would overwrite what the user left open.
        if (!FLoading)
            FExpandLevel0.Set(Module(), t->ID, AExpand);
        UpdatePaymentStatus();
    };
    grdPayments->OnCellColoring = [this](QObject *, int, int ARow, TColor &CellColor, TColor &, TKCellState State) {
        // The selected state is ignored, so flagged rows keep the colour of their level. Cells
        // with a further state, other than being empty, keep the colour the grid gave them.
        TKCellState rest = State;
        rest.Exclude(kcsSelected);
        const TKalmoraTransaction *t = TransactionOf(ARow);
        if (!t || (!(rest == TKCellState{}) && !(rest == TKCellState{kcsEmpty})))
            return;
        if (t->Parent())
            CellColor = L::ChildRowColor;
        else
            CellColor = FSortedSearchResults.contains(t->ID) ? L::HitRowColor : L::TopRowColor;
    };
    // Copied before the member is overwritten, because the new handler calls it first and then
    // sets the text colour itself while a search has hits.
    const auto shared = grdPayments->OnCellFormatting;
    grdPayments->OnCellFormatting = [this, shared](QObject *S, int ACol, int ARow, QString &AText, TColor &TextColor,
                                                   QFont &AFont, TKCellState State) {
        if (shared)
            shared(S, ACol, ARow, AText, TextColor, AFont, State);
        const TKalmoraTransaction *t = TransactionOf(ARow);
        if (!t || FSortedSearchResults.isEmpty())
            return;
        // A child follows its payment. With payment 40 as the one hit, row 40 and its children
        // keep the normal text colour and the other rows turn grey.
        const int payment = t->Parent() ? t->Parent()->ID : t->ID;
        TextColor = FSortedSearchResults.contains(payment) ? clWindowText : clBtnShadow;
    };
}

// The screen's menu and toolbar: one row per action (or "-" for a
// separator), so the function is as long as the table.
void TKalmoraClientActivityByPaymentModuleForm::CreateActions()
{
    namespace L = KalmoraClientActivityByPaymentModuleLocal;
    // The actions keep these small functions and call them long after CreateActions has returned,
    // so the rules below capture them by copy. They ask for the row count and the client at the
    // time of the call.
    const auto rows = [this] { return grdPayments->RowCount() > 0; };
    const auto client = [this] { return ClientID(); };
    using J = TKalmoraClientJump;
    TKalmoraClientJumps jumps = Jumps();
    jumps.NoteStatus = QStringLiteral("*");
    const auto flagged = [](const TStringList *AList) { return AList->Count() > 0; };
    AddActionRows(actPublics, {
        {&actEditPayment, "actEditPayment", "Edit Payment", "Edit payment", 14,
         [=, this] { return rows() && FPaymentHeaderSelections->Count() == 1 && Access(KalmoraActionRights::EditPayments); },
         [this] { EditPayment(); }, QKeySequence(Qt::Key_F2)},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actPrint, "actPrint", "Print Invoice/Payment Simple Receipt", "Print Invoice/Payment Receipt", 6,
         [=, this] { return flagged(FPaymentHeaderSelections) && Access(KalmoraActionRights::ProduceReceipts); },
         [this] { PrintReceipts(false, false); }},
        {&actPrintLabels, "actPrintLabels", "Print client label(s)", "Print the labels for the client", 7,
         [this] { return Access(KalmoraScreens::ClientLabelsReport) && FContactType == QLatin1String("PT"); },
         [=, this] { PrintContactLabel(client(), -1); }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actSelectCurrentLine, "actSelectCurrentLine", "Flag current line", "Flag current line", 2, rows,
         [this] { grdPayments->SetSelected(grdPayments->CurrentRow(), true); }},
        {&actDeselectCurrentLine, "actDeselectCurrentLine", "Unflag current line", "Unflag current line", 3, rows,
         [this] { grdPayments->SetSelected(grdPayments->CurrentRow(), false); }},
        {&actSelectAllLines, "actSelectAllLines", "Flag all lines", "Flag all lines", 4, rows,
         [this] {
             // While this scope lasts, OnBeforeSelectRow refuses children and OnSetSelected does
             // not pass the flag down, so SelectAll marks payments alone.
             const TFlagScope only(FPaymentSelectionOnly);
             grdPayments->SelectAll();
             UpdatePaymentStatus();
         }},
        {&actDeselectAllLines, "actDeselectAllLines", "Unflag all lines", "Unflag all lines", 5, rows,
         [this] {
             // Clearing the marks in the grid is not relied on for the lists: deleting and
             // printing read FFlags, so it is emptied as well.
             grdPayments->NoSelection();
             FFlags.Clear();
             UpdatePaymentStatus();
         }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        jumps.Row(J::Services, "Client Activity by Service", "Client Activity by Service"),
        jumps.Row(J::Invoices, "Activity by invoice", "Activity by invoice"),
        jumps.Row(J::ProgressNotes, "Activity by progress note", "Show progress notes",
                  true),
        jumps.Row(J::Documents, "Activity by document", "Activity by document", true),
        jumps.Row(J::ContactLogs, "Contact logs", "Contact logs"),
        jumps.Row(J::Goals, "Activity by goal", "Activity by goal"),
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        jumps.Row(J::Schedule, "Schedule", "Schedule"),
        jumps.Row(J::SearchAppointments, "Search appointment(s)", "Search current appointment"),
        jumps.Row(J::Detail, "Client/Group detail", "Client/Group detail"),
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        jumps.Row(J::AccountSummary, "Account Summary", "Account Summary"),
        jumps.Row(J::Discharge, "Discharge incident", "Discharge incident"),
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actComments, "actComments", "Comment for overpayment", "Write comment for overpayment", 67,
         [=, this] {
             // Depends on the current row, not on the flags, because Comments works on that row
             // too.
             const TKalmoraTransaction *t = TransactionOf(grdPayments->CurrentRow());
             return rows() && t && t->TransType == L::kOverpayment;
         },
         [this] { Comments(); }},
        jumps.Row(J::Physiotec, "Launch Physiotec", "Launch Physiotec"),
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actDeleteServices, "actDeleteServices", "Delete selected service(s)", "Delete selected service(s)", 1,
         [=, this] {
             return ((flagged(FPaymentHeaderSelections) || flagged(FPaymentTransferHeaderSelections)) && Access(KalmoraActionRights::DeleteOverpayments))
                    || ((flagged(FReversePaymentSelections) || flagged(FAppliedPaymentSelections)) && Access(KalmoraActionRights::DeletePayments));
         },
         [this] { DeleteSelected(); }},
        {&actSearch, "actSearch", "Search", "Search", -1, [] { return true; },
         [this] { edtDescription->setFocus(); }, QKeySequence(Qt::Key_F3), false},
    });
}

// ---- contexts and small helpers ----------------------------------------------------------------

int TKalmoraClientActivityByPaymentModuleForm::OptionsContext() const
{
    // Without a module the result is 0, which is the entry for all payments.
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("Options"))) : 0;
}

// BuildPayments attaches just TKalmoraPaymentRowData to rows, which is what makes the cast valid.
// The result is null for a row without data, and a pointer obtained here ends with the next
// rebuild.
TKalmoraTransaction *TKalmoraClientActivityByPaymentModuleForm::TransactionOf(int ARow) const
{
    const TKRow *row = grdPayments->GetRows(ARow);
    auto *data = row ? static_cast<TKalmoraPaymentRowData *>(row->Data) : nullptr;
    return data ? &data->Transaction : nullptr;
}

QString TKalmoraClientActivityByPaymentModuleForm::OwnFlagged(const TStringList *AList) const
{
    QStringList ids;
    for (int i = 0; i < AList->Count(); ++i) {
        const auto *t = static_cast<const TKalmoraTransaction *>(AList->Objects(i));
        if (!t || !t->Parent() || FPaymentHeaderSelections->IndexOf(QString::number(t->Parent()->ID)) < 0)
            ids << AList->Strings(i);
    }
    return ids.join(QLatin1Char(','));
}

// ---- view ---------------------------------------------------------------------------------------------

QWidget *TKalmoraClientActivityByPaymentModuleForm::ViewGrid() const
{
    return grdPayments;
}

void TKalmoraClientActivityByPaymentModuleForm::RestoreContexts()
{
    FExpandLevel0.Load(Module());
}

void TKalmoraClientActivityByPaymentModuleForm::OpenView(int ALocationID)
{
    // With FLoading set, FilterChanged returns at once and expansion changes are not recorded
    // while the view is set up.
    const TFlagScope updating(FLoading);
    SetAmountColumnsVisible(ALocationID);
    FillIncidents();
    {
        const QSignalBlocker block(cbxOptions);
        // findData gives -1 for a value that is not in the box; the maximum turns that into the
        // first entry.
        cbxOptions->setCurrentIndex(std::max(0, cbxOptions->findData(OptionsContext())));
    }
    LoadPayments(IncidentContext(), OptionsContext());
}

void TKalmoraClientActivityByPaymentModuleForm::SetAmountColumnsVisible(int AServiceLocationID)
{
    ShowAmountColumns(AServiceLocationID, {colCharged, colBilled, colPaid, colDue});
}

void TKalmoraClientActivityByPaymentModuleForm::RefreshPayments()
{
    LoadPayments(IncidentContext(), OptionsContext());
}

// AIncident tells which of the two boxes was used. Nothing happens while the module is suspended
// or the view is loading.
void TKalmoraClientActivityByPaymentModuleForm::FilterChanged(bool AIncident)
{
    TKCustomModule *m = Module();
    if (!m || m->Suspended() || FLoading)
        return;
    // The choice is written to the module first, because IncidentContext and OptionsContext are
    // what the reload below goes by.
    if (AIncident && cbxIncidents->currentIndex() >= 0)
        m->SetContexts(QStringLiteral("IncidentID"), cbxIncidents->currentData().toInt());
    else if (!AIncident && cbxOptions->currentIndex() >= 0)
        m->SetContexts(QStringLiteral("Options"), cbxOptions->currentData().toInt());
    // The remembered open rows belong to the list shown before, so the new one starts closed.
    FExpandLevel0.Clear(m);
    std::unique_ptr<TDataSet> details(OpenQuery(KalmoraClientActivityByPaymentModuleLocal::Lookup,
                                                QStringLiteral("IncidentDetails"), {QStringLiteral("IncidentID")},
                                                {IncidentContext()}));
    if (!details)
        return;
    SetAmountColumnsVisible(details->IsEmpty() ? -1 : details->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger());
    // Otherwise BuildPayments would reattach flags to payments that appear again under the new
    // filter.
    FFlags.Clear();
    RefreshPayments();
    ShowNotes(ClientID(), QStringLiteral("PT"), IncidentContext());
    ShowKeyInformation(ClientID(), IncidentContext());
}

// ---- loading ------------------------------------------------------------------------------------------

// Long: one pass over the answer, each payment row followed by its children.
void TKalmoraClientActivityByPaymentModuleForm::LoadPayments(int AIncidentID, int AOptions)
{
    namespace L = KalmoraClientActivityByPaymentModuleLocal;
    SuspendAutoLogout();
    if (KalmoraCustomResources)
        KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while retrieving the data..."));
    // Runs on each way out, also when the query throws, so the wait message and the suspended
    // logout do not stay behind.
    const TFinally done([this] {
        if (KalmoraCustomResources)
            KalmoraCustomResources->EndWait();
        ResumeAutoLogout();
    });
    std::unique_ptr<TDataSet> ds;
    // Without a valid incident no query is made, but BuildPayments is still called with null so
    // that the previous rows disappear.
    if (AIncidentID > 0)
        ds.reset(OpenQuery(L::Operation, QStringLiteral("INCIDENT_PAYMENTS"),
                           {QStringLiteral("IncidentID"), QStringLiteral("Options"), QStringLiteral("UserID")},
                           {AIncidentID, AOptions, LoginUser() ? LoginUser()->ID() : -1}));
    BuildPayments(ds.get());
}

// Long: one pass over the answer, each payment row followed by its children;
// without an answer the tree is left empty.
void TKalmoraClientActivityByPaymentModuleForm::BuildPayments(TDataSet *ADataSet)
{
    namespace L = KalmoraClientActivityByPaymentModuleLocal;
    grdPayments->BeginUpdate();
    // OpenView may already have set FLoading. Putting the old value back, instead of false, keeps
    // it set until OpenView has finished.
    const bool wasLoading = FLoading;
    FLoading = true;
    // EndUpdate comes before the status, since UpdatePaymentStatus does nothing while the grid is
    // being updated. The rebuild object below is declared later and so ends earlier, which lets
    // the count see the settled flag lists.
    const TFinally done([this, wasLoading] {
        FLoading = wasLoading;
        grdPayments->EndUpdate();
        UpdatePaymentStatus();
        if (Module() && !Module()->Suspended() && grdPayments->isVisible() && grdPayments->isEnabled())
            grdPayments->setFocus();
    });
    // The order matters: first the grid lets go of its row data, then the rebuild of the flags
    // begins, and only then are the transactions destroyed that both pointed to.
    grdPayments->ClearRows(false);
    const TKalmoraAccountFlags::TRebuild rebuild(FFlags);
    FPayments.clear();
    ClearSearch();
    FTotalItems = 0;
    // Cleared up front because the answer may hold no totals row, and old sums would then remain
    // under the new tree.
    for (TKCustomColumn *c : {static_cast<TKCustomColumn *>(colQuantity), static_cast<TKCustomColumn *>(colCode),
                              static_cast<TKCustomColumn *>(colCharged), static_cast<TKCustomColumn *>(colBilled),
                              static_cast<TKCustomColumn *>(colPaid), static_cast<TKCustomColumn *>(colDue)})
        c->Footer()->SetCaption(QString());
    TDataSet *ds = ADataSet;
    if (!ds)
        return;
    // Row of the payment that the following children belong to; -1 until the first payment has
    // been read.
    int top = -1;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const int kind = ds->FieldByName(QStringLiteral("TRANSACTION_TYPE"))->AsInteger();
        if (kind == L::kTotals) {
            FillFooters(ds);
            continue;
        }
        const bool payment = L::IsPaymentRow(kind);
        // A child gets the transaction of the row at top as its parent, a payment gets none. The
        // vector holds pointers, so the addresses given to grid and flags stay valid as it grows.
        FPayments.push_back(std::make_unique<TKalmoraPaymentRowData>(payment || top < 0 ? nullptr : TransactionOf(top)));
        TKalmoraTransaction *t = &FPayments.back()->Transaction;
        ReadAccountTransaction(*t, ds);
        t->Charged = VarToCurrency(ds->FieldByName(QStringLiteral("CHARGED"))->Value());
        t->OtherPaid = VarToCurrency(ds->FieldByName(QStringLiteral("OTHER_PAID"))->Value());
        t->LocationID = ds->FieldByName(QStringLiteral("LOCATION_ID"))->AsInteger();
        if (payment) {
            // A payment can be opened or closed once its children are in, so this handles the
            // previous one when the next arrives. For kinds 6, 2, 8, 6, 2 the first payment is
            // handled at the fourth record and the second after the loop. At the first payment top
            // is -1, for which SetExpansion counts on a null transaction.
            SetExpansion(top);
            AddPaymentRow(t, FPayments.back().get());
            top = grdPayments->LastAddedRow();
        } else if (top >= 0) {
            // A child that comes before any payment gets no row, though its transaction stays in
            // FPayments.
            AddChildRow(top, t, FPayments.back().get());
        }
    }
    SetExpansion(top);
    ReadOpenRows();
}

void TKalmoraClientActivityByPaymentModuleForm::AddPaymentRow(TKalmoraTransaction *ATransaction, QObject *AData)
{
    // Counts payments alone; children are not part of the total in the status line.
    ++FTotalItems;
    grdPayments->AddRow(1, AData, false);
    const int row = grdPayments->LastAddedRow();
    const bool flag = TKalmoraAccountFlags::Reattach(FPaymentHeaderSelections, ATransaction->ID, ATransaction);
    // Set on the row directly instead of through SetSelected, since the list already has the entry
    // and the children are not there yet.
    grdPayments->GetRows(row)->Selected = flag;
    grdPayments->GetCell(colSelection->Index(), row)->SetAsInteger(flag ? KalmoraClientActivityByPaymentModuleLocal::FlagImage : -1);
    FillRow(row);
}

void TKalmoraClientActivityByPaymentModuleForm::AddChildRow(int AParentRow, TKalmoraTransaction *ATransaction,
                                                            QObject *AData)
{
    grdPayments->AddChildRow(AParentRow, kcrLast, AData);
    const int row = grdPayments->LastAddedRow();
    TStringList *list = SelectionListOf(ATransaction->TransType);
    bool flag = false;
    // A kind without a list cannot be flagged, so its row stays unmarked even under a flagged
    // payment.
    if (list) {
        flag = TKalmoraAccountFlags::Reattach(list, ATransaction->ID, ATransaction);
        // A flagged payment brings its children along.
        if (!flag && grdPayments->GetRows(AParentRow)->Selected) {
            TKalmoraAccountFlags::Set(list, ATransaction->ID, ATransaction, true);
            flag = true;
        }
    }
    grdPayments->GetRows(row)->Selected = flag;
    grdPayments->GetCell(colSelection->Index(), row)->SetAsInteger(flag ? KalmoraClientActivityByPaymentModuleLocal::FlagImage : -1);
    FillRow(row);
}

// A payment row opens when the user left it open; a closed one drops the
// flags of its children (unless the payment itself is flagged).
void TKalmoraClientActivityByPaymentModuleForm::SetExpansion(int ARow)
{
    const TKalmoraTransaction *t = TransactionOf(ARow);
    if (!t || !grdPayments->HasChildren(ARow))
        return;
    const bool expand = FExpandLevel0.Contains(t->ID);
    grdPayments->SetExpanded(ARow, expand);
    if (!expand && !grdPayments->GetRows(ARow)->Selected)
        for (int child = grdPayments->GetFirstChild(ARow); child >= 0; child = grdPayments->GetNextSibling(child)) {
            // Row, picture and list are changed one by one here, because the build sets flags
            // without going through the grid's selection events.
            grdPayments->GetRows(child)->Selected = false;
            grdPayments->GetCell(colSelection->Index(), child)->SetAsInteger(-1);
            if (TKalmoraTransaction *c = TransactionOf(child))
                TKalmoraAccountFlags::Set(SelectionListOf(c->TransType), c->ID, c, false);
        }
}

// Which cells a row kind fills: payments and their unapplied, reversed and
// transferred money show no service columns.
void TKalmoraClientActivityByPaymentModuleForm::FillRow(int ARow)
{
    namespace L = KalmoraClientActivityByPaymentModuleLocal;
    const TKalmoraTransaction *t = TransactionOf(ARow);
    if (!t)
        return;
    const auto set = [this, ARow](TKCustomColumn *AColumn, const QString &AText) {
        grdPayments->SetCells(AColumn->Index(), ARow, AText);
    };
    grdPayments->GetCell(colTransactionType->Index(), ARow)->SetAsInteger(t->TransType);
    // Just an unapplied payment with a comment shows the note, the same kind that Comments
    // accepts.
    grdPayments->GetCell(colStatus->Index(), ARow)
        ->SetAsInteger(t->TransType == L::kOverpayment && !t->Comments.isEmpty() ? L::NoteImage : -1);
    set(colDate, FieldFormat::DisplayDate(t->Date));
    set(colChargedTo, QString(t->ChargedTo).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    set(colCode, t->Code);
    set(colDescription, t->Description);
    set(colPaid, t->TotalPaid().ToString());
    set(colDue, t->Due.ToString());
    // What remains is kinds 2 and 4, plus any kind not named here, so a new kind gets the service
    // columns unless it is added to this test.
    const bool service = !L::IsPaymentRow(t->TransType) && t->TransType != L::kOverpayment
                         && t->TransType != L::kReversal && t->TransType != L::kPaymentTransfer;
    if (!service)
        return;
    set(colQuantity, t->Quantity);
    set(colProvider, t->Provider);
    set(colCharged, t->Charged.ToString());
    set(colBilled, t->Billed.ToString());
    set(colOtherPaid, t->OtherPaid.ToString());
}

void TKalmoraClientActivityByPaymentModuleForm::FillFooters(TDataSet *ADataSet)
{
    // A zero sum leaves the footer blank; any other value is shown with two decimals.
    const auto money = [ADataSet](const char *AName) {
        const Currency value = VarToCurrency(ADataSet->FieldByName(QLatin1String(AName))->Value());
        return value == Currency() ? QString() : LocaleFormat::FormatMoney(value, 2);
    };
    colQuantity->Footer()->SetCaption(ADataSet->FieldByName(QStringLiteral("QUANTITY"))->AsString());
    // The unit of the total quantity stands under the Code column, next to the quantity.
    colCode->Footer()->SetCaption(ADataSet->FieldByName(QStringLiteral("QUANTITY_UNIT"))->AsString());
    colCharged->Footer()->SetCaption(money("CHARGED"));
    colBilled->Footer()->SetCaption(money("BILLED"));
    colPaid->Footer()->SetCaption(money("PAID"));
    colDue->Footer()->SetCaption(money("DUE"));
}

// ---- flags ----------------------------------------------------------------------------------------------

TStringList *TKalmoraClientActivityByPaymentModuleForm::SelectionListOf(int ATransType) const
{
    namespace L = KalmoraClientActivityByPaymentModuleLocal;
    // Kinds 6 and 7 share a list, as do 2 and 4. Entries are looked up by ID alone, so the kinds
    // that share a list must not use the same ID for different rows.
    switch (ATransType) {
    case L::kPayment:
    case L::kOverpaymentHeader: return FPaymentHeaderSelections;
    case L::kFee:
    case L::kTransferFrom: return FAppliedPaymentSelections;
    case L::kOverpayment: return FUnappliedPaymentSelections;
    case L::kReversal: return FReversePaymentSelections;
    case L::kPaymentTransfer: return FPaymentTransferHeaderSelections;
    default: return nullptr;
    }
}

void TKalmoraClientActivityByPaymentModuleForm::UpdateSelection(TKalmoraTransaction *ATransaction, bool ASelected)
{
    TKalmoraAccountFlags::Set(SelectionListOf(ATransaction->TransType), ATransaction->ID, ATransaction, ASelected);
    UpdatePaymentStatus();
}

// A child under a flagged payment is counted separately just when that payment is remembered as
// open. Payment 40 flagged with three flagged children counts as 1 when closed and as 4 when open;
// a child of an unflagged payment is counted either way.
int TKalmoraClientActivityByPaymentModuleForm::FlaggedCount() const
{
    int count = FPaymentHeaderSelections->Count();
    for (const TStringList *list : {FAppliedPaymentSelections, FUnappliedPaymentSelections, FReversePaymentSelections,
                                    FPaymentTransferHeaderSelections})
        for (int i = 0; i < list->Count(); ++i) {
            const auto *t = static_cast<const TKalmoraTransaction *>(list->Objects(i));
            const TKalmoraTransaction *payment = t ? t->Parent() : nullptr;
            if (!payment || FPaymentHeaderSelections->IndexOf(QString::number(payment->ID)) < 0
                || FExpandLevel0.Contains(payment->ID))
                ++count;
        }
    return count;
}

void TKalmoraClientActivityByPaymentModuleForm::UpdatePaymentStatus()
{
    // During an update each flag change would recount half-built lists; BuildPayments calls this
    // again after EndUpdate.
    if (grdPayments->UpdateCount() > 0)
        return;
    ShowStatus(AccountTreeStatus(FTotalItems, FlaggedCount()));
}

// ---- search ----------------------------------------------------------------------------------------------

void TKalmoraClientActivityByPaymentModuleForm::ClearSearch()
{
    // The hits store row numbers, which a rebuild makes invalid, so BuildPayments calls this as
    // well as the search field on gaining focus.
    FSearchResults.clear();
    FSortedSearchResults.clear();
    FSearchIndex = -1;
    {
        const QSignalBlocker block(edtDescription);
        edtDescription->clear();
    }
    lblFoundPayments->hide();
}

void TKalmoraClientActivityByPaymentModuleForm::Search()
{
    // Both sides are put in upper case, so the match ignores case and finds the text anywhere in
    // the description.
    const QString text = edtDescription->text().trimmed().toUpper();
    if (text.isEmpty())
        return;
    for (int row = 0; row < grdPayments->RowCount(); ++row) {
        const TKalmoraTransaction *t = TransactionOf(row);
        // Children are passed over, so a hit is a payment. The last test keeps a repeated search
        // from listing the same payment twice.
        if (!t || t->Parent() || !t->Description.toUpper().contains(text) || FSortedSearchResults.contains(t->ID))
            continue;
        FSearchResults.append({t->ID, row});
        // Two lists with different uses: FSearchResults keeps grid order for stepping through,
        // this one is sorted for the colour lookups. Hits 52, 17, 40 are stored here as 17, 40,
        // 52.
        FSortedSearchResults.insert(std::lower_bound(FSortedSearchResults.begin(), FSortedSearchResults.end(), t->ID),
                                    t->ID);
    }
    FSearchIndex = -1;
    const int count = int(FSearchResults.size());
    lblFoundPayments->setText(count == 1 ? QStringLiteral("There is 1 payment found.")
                                         : QStringLiteral("There are %1 payments found.").arg(count));
    // With no hits the label is hidden, and since the sorted list is empty the rows keep their
    // usual colours.
    lblFoundPayments->setVisible(count > 0);
    if (count == 0)
        return;
    FSearchIndex = 0;
    grdPayments->ScrollToRow(FSearchResults.first().second);
    grdPayments->SetCurrentRow(FSearchResults.first().second);
    grdPayments->update();
    grdPayments->setFocus();
}

void TKalmoraClientActivityByPaymentModuleForm::MoveToHit(bool AForward)
{
    const int count = int(FSearchResults.size());
    // Ignored while the left mouse button is held down, and without hits, where the modulo below
    // would divide by zero.
    if (count == 0 || (QApplication::mouseButtons() & Qt::LeftButton))
        return;
    // Wraps round at both ends. Adding count covers the negative remainder in C++: with 3 hits,
    // going back from 0 gives (-1 % 3 + 3) % 3 = 2, and going forward from 2 gives 0.
    FSearchIndex = ((FSearchIndex + (AForward ? 1 : -1)) % count + count) % count;
    const int row = FSearchResults.at(FSearchIndex).second;
    grdPayments->ScrollToRow(row);
    grdPayments->SetCurrentRow(row);
    grdPayments->update();
}

// ---- messages and keys ----------------------------------------------------------------------------------

bool TKalmoraClientActivityByPaymentModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Entering the field starts a new search: the old text, hits and colours go and the first row
    // becomes current. The event is not consumed, so the field still gets its focus.
    if (AWatched == edtDescription && AEvent->type() == QEvent::FocusIn) {
        ClearSearch();
        if (grdPayments->RowCount() > 0)
            grdPayments->SetCurrentRow(0);
        grdPayments->update();
    }
    if (AWatched == grdPayments && AEvent->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(AEvent);
        if ((key->modifiers() & Qt::ControlModifier) && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            MoveToHit(key->key() == Qt::Key_Down);
            // Consumed even when there are no hits, so the grid does not also act on Ctrl with an
            // arrow key.
            return true;
        }
    }
    return TKalmoraClientAccountViewForm::eventFilter(AWatched, AEvent);
}

void TKalmoraClientActivityByPaymentModuleForm::GetHotKeys(QString &AText)
{
    // The base writes its keys first and this view's are added after them; Ctrl with the arrows is
    // handled in eventFilter.
    TKalmoraClientAccountViewForm::GetHotKeys(AText);
    AText += QStringLiteral("  <b>Enter</b> [Client Detail]  <b>Ctrl+Down/Up Arrow</b> [Next/Prev Match]");
}
