/*
 * Shared behaviour of a payor's account screens: action rows for the screen's commands, balance
 * transfer targets, the choosers above the grid and a search through the grid's rows. The payor
 * and location are not kept in fields here but read from the current module's contexts. A chooser
 * change therefore writes the context first and then refreshes the view. While data loads, the
 * tree loader calls back to switch the choosers and to finish the view. A search stores its answer
 * as a list of IDs, and the first, last, next and previous steps all move through that list and
 * its shared index by looking for the matching grid row.
 */
#include "Accounts/KalmoraPayorAccountView.h"
#include "Catalogue/KalmoraActionRights.h"

#include "Accounts/KalmoraClientActivityByInvoiceModule.h"
#include "Finally.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Charges.h"
#include "Modules/OrbelCustomModule.h"
#include "Records/KalmoraClientDialogs.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraModules.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

TKalmoraPayorAccountViewForm::TKalmoraPayorAccountViewForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCustomActivitiesModuleForm(AOwner, AParent)
{
}

TKalmoraPayorAccountViewForm::~TKalmoraPayorAccountViewForm() = default;

// Wires the loader to the form: it switches the choosers through OnChoosers, hands the dataset to
// the caller's AOnLoad and reports the end to LoadEnded(). The loader's results arrive as events
// on this form, so they depend on event() passing them on.
void TKalmoraPayorAccountViewForm::CreateTreeLoad(const std::function<void(TDataSet *ADataSet)> &AOnLoad)
{
    FLoad = new TKalmoraAccountTreeLoad(this);
    FLoad->OnChoosers = [this](bool AEnabled) { SetChoosersEnabled(AEnabled); };
    FLoad->OnLoad = AOnLoad;
    FLoad->OnEnded = [this] { LoadEnded(); };
}

// ---- actions ---------------------------------------------------------------------------------------

TKalmoraActionRow TKalmoraPayorAccountViewForm::PaymentsJumpAction()
{
    return {&actActivityByPayment, "actActivityByPayment", "Activity by Payment", "Activity by Payment", 69,
            [this] { return Access(KalmoraScreens::PayorPayments); }, [this] { OpenPayorPayments(PayorID(), edtClientName->text()); }};
}

TKalmoraActionRow TKalmoraPayorAccountViewForm::ContactLogsAction()
{
    return {&actContactLogs, "actContactLogs", "Contact logs", "Contact logs", 45, [this] { return Access(KalmoraScreens::ContactLogs); },
            [this] {
                // Pending edits are applied before the other screen opens, so the order of these
                // two calls matters.
                ApplyChanges();
                OpenContactLogs(PayorID());
            }};
}

// AKind is the transaction type whose rows offer this command; on a row of another type, or on no
// row, it is disabled. The handler looks the current row up again instead of keeping a pointer
// from the enabled check, and does nothing when the row has no positive ClientID.
TKalmoraActionRow TKalmoraPayorAccountViewForm::ClientDetailAction(int AKind)
{
    return {&actClientDetail, "actClientDetail", "Client Detail", "Client Detail", -1,
            [this, AKind] {
                const TKalmoraTransaction *t = TransactionOf(ViewGrid()->CurrentRow());
                return t && t->TransType == AKind && Access(KalmoraScreens::ClientRecord);
            },
            [this] {
                if (const TKalmoraTransaction *t = TransactionOf(ViewGrid()->CurrentRow()); t && t->ClientID > 0)
                    OpenClient(t->ClientID, 0);
            }};
}

// F3 only puts the focus in the payor name box; it does not start a search itself.
TKalmoraActionRow TKalmoraPayorAccountViewForm::SearchKeyAction()
{
    return {&actSearch, "actSearch", "Search", "Search", -1, [] { return true; },
            [this] {
                if (edtClientName->isVisible() && edtClientName->isEnabled())
                    edtClientName->setFocus();
            },
            QKeySequence(Qt::Key_F3), false};
}

// ---- transfers -------------------------------------------------------------------------------------

void TKalmoraPayorAccountViewForm::ResetTransferTargets()
{
    // Deleting the list makes pointers to it from an earlier call invalid, so callers must fetch
    // it again through ModuleActions().
    delete actTransferBalance;
    actTransferBalance = new TCustomActionList(this);
    actTransferBalance->setObjectName(QStringLiteral("actTransferBalance"));
}

// Adds one action per target line of the form "name=ID". For example, a first line "Smith=42"
// becomes actTransfer0 with the caption Smith, and executing it calls ATransfer(42). Numbering
// restarts at 0 on each call, so the list should be reset first to keep the object names distinct.
void TKalmoraPayorAccountViewForm::AddTransferTargets(int AIncident, const std::function<bool()> &AEnabled,
                                                      const std::function<void(int ATarget)> &ATransfer)
{
    TStringList targets;
    for (const QString &target : AccountTransferTargets(*this, AIncident))
        targets.Add(target);
    for (int i = 0; i < targets.Count(); ++i) {
        TCustomAction *a = actTransferBalance->Add(QStringLiteral("actTransfer%1").arg(i), targets.Names(i));
        const int target = targets.ValueFromIndex(i).toInt();
        a->setData(target);
        // The callbacks are captured by value because the actions outlive this call, and with it
        // the references passed in.
        a->OnUpdate = [AEnabled](TCustomAction *A) { A->SetEnabled(AEnabled()); };
        a->OnExecute = [ATransfer, target](TCustomAction *) { ATransfer(target); };
    }
}

TCustomActionList *TKalmoraPayorAccountViewForm::ModuleActions(int ModuleID, TCustomAction *AAction)
{
    // The targets are rebuilt on each request, so the list matches the current state when it is
    // shown.
    if (ModuleID == KalmoraActionRights::TransferBalance) {
        BuildTransferTargets();
        return actTransferBalance;
    }
    return TKalmoraCustomActivitiesModuleForm::ModuleActions(ModuleID, AAction);
}

// ---- contexts and small helpers ----------------------------------------------------------------

int TKalmoraPayorAccountViewForm::PayorID() const
{
    // Without a module the result is 0, while LocationContext() gives -1 in the same case; callers
    // must not treat the two alike.
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("PayorID"))) : 0;
}

int TKalmoraPayorAccountViewForm::LocationContext() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("LocationID"))) : -1;
}

// Returns null for a row outside the grid or one without data. The result points into the row's
// own data, so it must not be kept across a reload. The cast is unchecked: whatever fills this
// grid must attach TKalmoraInvoiceRowData or nothing.
TKalmoraTransaction *TKalmoraPayorAccountViewForm::TransactionOf(int ARow) const
{
    const TKGrid *grid = ViewGrid();
    const TKRow *row = ARow >= 0 && ARow < grid->RowCount() ? grid->GetRows(ARow) : nullptr;
    auto *data = row ? static_cast<TKalmoraInvoiceRowData *>(row->Data) : nullptr;
    return data ? &data->Transaction : nullptr;
}

// ---- view -------------------------------------------------------------------------------------------

void TKalmoraPayorAccountViewForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraCustomActivitiesModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    TKGrid *grid = ViewGrid();
    if (grid->isVisible() && grid->isEnabled())
        grid->setFocus();
}

void TKalmoraPayorAccountViewForm::ForgetExpansion(TKCustomModule *AModule)
{
    FExpandLevel0.Clear(AModule);
}

// Ignores changes while the module is suspended, and empty values, so filling a chooser from code
// under suspension does not trigger a refresh. The context is set before RefreshView() because
// PayorID() and LocationContext() read it from there.
void TKalmoraPayorAccountViewForm::ChooserChanged(const QString &AContext, const QVariant &AValue)
{
    TKCustomModule *m = Module();
    if (!m || m->Suspended() || !AValue.isValid() || AValue.toString().isEmpty())
        return;
    m->SetContexts(AContext, AValue);
    ForgetExpansion(m);
    ClearFlags();
    RefreshView();
}

void TKalmoraPayorAccountViewForm::SetChoosersEnabled(bool AEnabled)
{
    cbxOption->setEnabled(AEnabled);
    edtClientName->setEnabled(AEnabled);
    // With one location or none there is nothing to choose, so the box stays disabled even when
    // the others are enabled.
    cbxLocations->setEnabled(AEnabled && cbxLocations->count() > 1);
}

void TKalmoraPayorAccountViewForm::LoadEnded()
{
    ShowPayorViewPanels(*this, PayorID(), ViewGrid());
}

bool TKalmoraPayorAccountViewForm::event(QEvent *AEvent)
{
    // The loader sees each event first, and the base class gets only what it does not take. The
    // null test covers events that reach the form before a loader exists.
    return (FLoad && FLoad->ResultEvent(AEvent)) || TKalmoraCustomActivitiesModuleForm::event(AEvent);
}

bool TKalmoraPayorAccountViewForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    // The base class runs first and its result is returned unchanged; the payor chooser step after
    // it has no say in the return value.
    const bool result = TKalmoraCustomActivitiesModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    PayorChooserOption(*this, OptionID, AOption, FPayorName, [this] { PayorSwitched(); });
    return result;
}

bool TKalmoraPayorAccountViewForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Only keys on the grid get the open and delete steps; returning true keeps a handled key from
    // reaching the grid as well.
    if (AWatched == ViewGrid()
        && ListKeyStep(AEvent, [this] { OpenPayor(PayorID()); }, [this] { actDeleteServices->Execute(); }))
        return true;
    return TKalmoraCustomActivitiesModuleForm::eventFilter(AWatched, AEvent);
}

// ---- search -------------------------------------------------------------------------------------------

bool TKalmoraPayorAccountViewForm::AskSearchText(const QString &ACaption, const QString &ALabel, QString &AText)
{
    return Seams::Call(
        PayorInvoiceSearchDialog,
        [this](const QString &C, const QString &L, QString &T) {
            TKalmoraSearchClientDialogForm dialog(this);
            return dialog.Execute(C, L, T);
        },
        ACaption, ALabel, AText);
}

void TKalmoraPayorAccountViewForm::ClearSearch()
{
    FSearchResults.clear();
    FSearchIndex = -1;
    ViewGrid()->update();
}

// Runs ACall and jumps to the first hit; when no hit can be shown, the focus goes to the name box
// for another try. Old results are cleared beforehand, so none remain if the call throws.
void TKalmoraPayorAccountViewForm::RunSearchWith(const std::function<QVariant()> &ACall, bool AWaitBox)
{
    ClearSearch();
    QVariant answer;
    {
        if (AWaitBox && KalmoraCustomResources)
            KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while searching..."));
        // Closes the wait box at the end of this block, also when ACall throws, and before the
        // focus moves. It tests the same conditions as the opening, so a box is not closed without
        // having been requested.
        const TFinally closeWait([AWaitBox] {
            if (AWaitBox && KalmoraCustomResources)
                KalmoraCustomResources->EndWait();
        });
        answer = ACall();
    }
    FSearchResults = VarToLines(answer);
    ViewGrid()->update();
    if (!SearchFirst() && edtClientName->isVisible() && edtClientName->isEnabled())
        edtClientName->setFocus();
}

bool TKalmoraPayorAccountViewForm::GoToSearchResult(int AIndex)
{
    // An index outside the list yields an empty string, which converts to 0 and is refused below,
    // as is text that is not a number; " 42 " is trimmed and gives 42.
    const int id = FSearchResults.value(AIndex).trimmed().toInt();
    if (id <= 0)
        return false;
    TKGrid *grid = ViewGrid();
    for (int row = 0; row < grid->RowCount(); ++row) {
        const TKalmoraTransaction *t = TransactionOf(row);
        // A matching ID alone is not enough: SearchRow() must also accept the row as one the
        // search covers.
        if (t && SearchRow(t) && t->ID == id) {
            grid->SetCurrentRow(row);
            grid->ScrollToRow(row);
            if (grid->isVisible() && grid->isEnabled())
                grid->setFocus();
            return true;
        }
    }
    // The ID was found by the search but has no row in the grid; false tells the stepping code
    // that this hit could not be shown.
    return false;
}

bool TKalmoraPayorAccountViewForm::SearchFirst()
{
    // The four steps differ only in direction: each passes the same results and index, with
    // GoToSearchResult() deciding whether a hit can be shown.
    return StepSearchHits(FSearchResults, FSearchIndex, TKalmoraSearchStep::First, [this](int i) { return GoToSearchResult(i); });
}

bool TKalmoraPayorAccountViewForm::SearchLast()
{
    return StepSearchHits(FSearchResults, FSearchIndex, TKalmoraSearchStep::Last, [this](int i) { return GoToSearchResult(i); });
}

bool TKalmoraPayorAccountViewForm::SearchNext()
{
    return StepSearchHits(FSearchResults, FSearchIndex, TKalmoraSearchStep::Next, [this](int i) { return GoToSearchResult(i); });
}

bool TKalmoraPayorAccountViewForm::SearchPrevious()
{
    return StepSearchHits(FSearchResults, FSearchIndex, TKalmoraSearchStep::Previous,
                          [this](int i) { return GoToSearchResult(i); });
}
