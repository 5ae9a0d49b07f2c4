/*
 * Base for list screens: a grid with a flag column, the actions to add, delete, flag and print,
 * and stepping through search hits. Flags are kept as row IDs in FSelections, not in the grid,
 * whose events read and change them there; painting, status text and delete thus share one list.
 * FSearchResults holds the hits in their own order, SearchFirst copies them to a sorted twin for
 * the colouring, and the search steps move FSearchIndex through them. The current row's ID goes
 * into the module's ContextID, from which activation restores the position.
 */
#include "Shell/KalmoraListModule.h"
#include "Shell/KalmoraServerOrder.h"
#include "KalmoraClasses.User.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Grid/OrbelRenders.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Rows of a search hit are painted on this colour, RGB(216, 222, 233).
constexpr TColor SearchHitColor = 15326936;
// Red sits in the lowest byte: 16052204 is hexadecimal F4EFEC, read from the right as EC = 236, EF
// = 239, F4 = 244.
constexpr TColor ListColor = 16052204; // RGB(236, 239, 244)
// Image of the flag in the toolbar images.
const QString FlagImage = QStringLiteral("2");
const QString NoImage = QStringLiteral("-1");

// Sorted because keys are looked up with Find, and dupIgnore so that a key added twice is kept
// once. The order is that of text: "12" comes before "7".
std::unique_ptr<TStringList> NewSortedList()
{
    auto list = std::make_unique<TStringList>();
    list->SetSorted(true);
    list->SetDuplicates(dupIgnore);
    return list;
}

// A cell without state or only selected: the states the list colours.
bool PlainOrSelected(TKCellState AState)
{
    // Both states are taken out of a copy; whatever remains is a state whose colours the handlers
    // below leave alone.
    TKCellState plain = AState;
    plain.Exclude(kcsSelected);
    plain.Exclude(kcsEmpty);
    return plain.IsEmpty();
}
} // namespace

TKalmoraListModule::TKalmoraListModule(QObject *AOwner)
    : TKalmoraEmbeddedModule(AOwner)
{
}

TKalmoraListModuleForm::TKalmoraListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEmbeddedModuleForm(AOwner, AParent)
{
    FSelections = NewSortedList();
    // The only unsorted one: its order is the order in which SearchNext and SearchPrevious walk
    // the hits.
    FSearchResults = std::make_unique<TStringList>();
    FSortedSearchResults = NewSortedList();

    // The grid has to come first, since the columns, the handlers and the sort setting below all
    // work on it.
    BuildListGrid();
    BuildMarkColumns();
    BuildFlagActions();
    WireListGrid();

    KeepQueryOrder();
    grdList->TrueString = QStringLiteral("Y");
    grdList->FalseString = QStringLiteral("N");
}

void TKalmoraListModuleForm::BuildListGrid()
{
    QVBoxLayout *panelLayout = nullptr;
    Panel1 = AddFillPanel(panelLayout);

    dsGrid = new TDataSource(this);
    dsGrid->setObjectName(QStringLiteral("dsGrid"));
    // A child of Panel1, so it goes when the destructor deletes the panel, whereas dsGrid belongs
    // to the form.
    grdList = new TKDBGrid(Panel1);
    grdList->setObjectName(QStringLiteral("grdList"));
    panelLayout->addWidget(grdList);
    grdList->SetColor(ListColor);
    if (KalmoraGlobalResources && KalmoraGlobalResources->FlatGridScheme_ReadOnly)
        grdList->SetStyle(KalmoraGlobalResources->FlatGridScheme_ReadOnly);
    grdList->SetAppearanceOptions({kaoDrawFocusRect, kaoHideSelection});
    grdList->SetBorderColor(clWhite);
    grdList->SetGridLinesColor(clWhite);
    grdList->SetHeaderSize(27);
    grdList->SetInputSplitterSize(0);
    grdList->SetOptions({kgoGrid, kgoHeader, kgoMultiSelect, kgoNavigateCell, kgoSelectRow, kgoUseDefaultValues});
    grdList->WantTabs = true;
    grdList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { popMenu->popup(grdList->mapToGlobal(APos)); });
    grdList->SetDataSource(dsGrid);
    // Brings the grid's focus, move and resize events to eventFilter.
    grdList->installEventFilter(this);
}

// The flag and status columns every list shows first.
void TKalmoraListModuleForm::BuildMarkColumns()
{
    colFlags = grdList->AddColumn<TKDBImageColumn>();
    colFlags->setObjectName(QStringLiteral("colFlags"));
    // Has to stay in front: grdListCellClick takes column 0 for the flag column.
    colFlags->SetPosition(0);
    colFlags->SetWidth(21);
    colFlags->SetAlignment(taCenter);
    colFlags->SetDefaultValue(NoImage);
    colFlags->Header()->SetCaption(QStringLiteral("FLAGS"));
    // The caption names the column; the narrow header shows only its picture.
    colFlags->Header()->SetDisplayMode(kdmImageOnly);
    colFlags->Header()->SetImageIndex(0);
    colFlags->SetOptions({kcoCanClick});
    colFlags->SetSortType(kstNumeric);
    colFlags->ScaleImages = false;
    if (KalmoraGlobalResources)
        colFlags->SetImages(KalmoraGlobalResources->imgToolBars);
    colFlags->OnCellFormatting = [this](TKCustomColumn *Sender, int ARow, QString &AText, TColor &TextColor,
                                        QFont &FontStyle, TKCellState CellState) {
        colFlagsCellFormatting(Sender, ARow, AText, TextColor, FontStyle, CellState);
    };

    colStatus = grdList->AddColumn<TKDBImageColumn>();
    colStatus->setObjectName(QStringLiteral("colStatus"));
    colStatus->SetPosition(1);
    colStatus->SetWidth(21);
    colStatus->SetAlignment(taCenter);
    colStatus->Header()->SetCaption(QStringLiteral("!"));
    colStatus->SetOptions({});
    colStatus->SetSortType(kstNumeric);
}

void TKalmoraListModuleForm::BuildFlagActions()
{
    // Public actions, in the order of the toolbar and the pop-up menu; the
    // screen's own follow Print, and Delete moves behind them (PlaceDeleteLast).
    const auto add = [this](const char *AName, const QString &AHint, int AImage) {
        TCustomAction *a = actPublics->Add(QString::fromLatin1(AName), AHint);
        a->SetHint(AHint);
        a->SetImageIndex(AImage);
        return a;
    };
    actNewRecord = add("actNewRecord", QStringLiteral("New record"), 0);
    actNewRecord->SetCaption(QStringLiteral("New"));
    actDeleteRecords = add("actDeleteRecords", QStringLiteral("Delete selected record(s)"), 1);
    actDeleteRecords->SetCaption(QStringLiteral("Delete"));
    actDeleteRecords->setShortcut(QKeySequence(Qt::Key_Delete));
    // The caption "-" marks a separator; PlaceDeleteLast recognises separators by it.
    actSep1 = actPublics->Add(QStringLiteral("actSep1"), QStringLiteral("-"));
    actSelectCurrent = add("actSelectCurrent", QStringLiteral("Select current record"), 2);
    actSelectCurrent->SetCaption(QStringLiteral("Flag"));
    actDeselectCurrent = add("actDeselectCurrent", QStringLiteral("Deselect current record"), 3);
    actDeselectCurrent->SetCaption(QStringLiteral("Unflag"));
    actSelectAll = add("actSelectAll", QStringLiteral("Select all record(s)"), 4);
    actSelectAll->SetCaption(QStringLiteral("Flag All"));
    actDeselectAll = add("actDeselectAll", QStringLiteral("Deselect all record(s)"), 5);
    actDeselectAll->SetCaption(QStringLiteral("Unflag all"));
    actSep2 = actPublics->Add(QStringLiteral("actSep2"), QStringLiteral("-"));
    actPrint = add("actPrint", QStringLiteral("Print selected record(s)"), 6);
    actPrint->SetCaption(QStringLiteral("Print"));
    if (KalmoraGlobalResources)
        actPublics->Images = &KalmoraGlobalResources->imgToolBars;

    actNewRecord->OnExecute = [this](TCustomAction *A) { actNewRecordExecute(A); };
    actNewRecord->OnUpdate = [this](TCustomAction *A) { actNewRecordUpdate(A); };
    actDeleteRecords->OnExecute = [this](TCustomAction *A) { actDeleteRecordsExecute(A); };
    actDeleteRecords->OnUpdate = [this](TCustomAction *A) { actDeleteRecordsUpdate(A); };
    actSelectCurrent->OnExecute = [this](TCustomAction *A) { actSelectCurrentExecute(A); };
    actSelectCurrent->OnUpdate = [this](TCustomAction *A) { actSelectCurrentUpdate(A); };
    actDeselectCurrent->OnExecute = [this](TCustomAction *A) { actDeselectCurrentExecute(A); };
    // Shares the rule of Flag: both need rows and the focus in the grid, and neither looks at
    // whether the current row is flagged.
    actDeselectCurrent->OnUpdate = [this](TCustomAction *A) { actSelectCurrentUpdate(A); };
    actSelectAll->OnExecute = [this](TCustomAction *A) { actSelectAllExecute(A); };
    actSelectAll->OnUpdate = [this](TCustomAction *A) { actSelectAllUpdate(A); };
    actDeselectAll->OnExecute = [this](TCustomAction *A) { actDeselectAllExecute(A); };
    actDeselectAll->OnUpdate = [this](TCustomAction *A) { actSelectAllUpdate(A); };
    // Printing has no base behaviour: a screen that gives it none shows it off.
    actPrint->OnUpdate = [](TCustomAction *A) { A->SetEnabled(bool(A->OnExecute)); };
}

void TKalmoraListModuleForm::WireListGrid()
{
    grdList->OnGetSelected = [this](QObject *S, int I, bool &Sel) { grdListGetSelected(S, I, Sel); };
    grdList->OnSetSelected = [this](QObject *S, int I, bool Sel) { grdListSetSelected(S, I, Sel); };
    grdList->OnSelectingRow = [this](QObject *S, int I, bool Sel, bool &Allow) { grdListSelectingRow(S, I, Sel, Allow); };
    grdList->OnCellClick = [this](QObject *S, int C, int R) { grdListCellClick(S, C, R); };
    grdList->OnBeforeAddRow = [this](QObject *S, int &N, QObject *&D, bool &Allow) {
        grdListBeforeAddRow(S, N, D, Allow);
    };
    grdList->OnBeforeEdit = [this](QObject *S, int C, int R, bool &Accept) { grdListBeforeEdit(S, C, R, Accept); };
    grdList->OnAfterChangeRow = [this](QObject *S, int Old) { grdListAfterChangeRow(S, Old); };
    grdList->OnCellColoring = [this](QObject *S, int C, int R, TColor &CC, TColor &GC, TKCellState St) {
        grdListCellColoring(S, C, R, CC, GC, St);
    };
    grdList->OnCellFormatting = [this](QObject *S, int C, int R, QString &T, TColor &TC, QFont &F, TKCellState St) {
        grdListCellFormatting(S, C, R, T, TC, F, St);
    };
}

TKalmoraListModuleForm::~TKalmoraListModuleForm()
{
    // Done while the grid still exists, because ClearSelections repaints it.
    ClearSelections();
    // The grid goes before the base frees the list dataset, so nothing it
    // does on its way out reaches a half-destroyed form.
    grdList->removeEventFilter(this);
    grdList->SetDataSource(nullptr);
    // Deletes the grid along with the panel. Both pointers are then cleared, as ClearSelections
    // and ClearSearchResults test grdList before they repaint.
    delete Panel1;
    grdList = nullptr;
    Panel1 = nullptr;
}

// ---- view ------------------------------------------------------------------------

// Lists keep the order of their query: no column sorts on a click. Run again
// once the screen has added its own columns, which come after the base's.
void TKalmoraListModuleForm::KeepQueryOrder()
{
    if (!FColumnsSortOnClick)
        KeepServerOrder(grdList);
}

void TKalmoraListModuleForm::PlaceDeleteLast()
{
    const QList<TCustomAction *> &actions = actPublics->List();
    // With Delete already at the end nothing happens, so running the initialisation again does not
    // pile up separators.
    if (!FDeleteGoesLast || actions.isEmpty() || actions.last() == actDeleteRecords)
        return;
    actPublics->MoveToEnd(actDeleteRecords);
    if (!actDeleteRecords->Visible())
        return;
    // No second separator where the last action shown already is one (the
    // screen's own, or the base's before a hidden Print).
    const QList<TCustomAction *> &now = actPublics->List();
    // Finds the last visible action in front of Delete. Delete itself is at the end by now, hence
    // size - 2: with 11 actions the search starts at index 9.
    for (qsizetype i = now.size() - 2; i >= 0; --i)
        if (now[i]->Visible()) {
            if (now[i]->Caption() == QLatin1String("-"))
                return;
            break;
        }
    // The new separator lands behind Delete, so Delete has to be moved once more.
    actPublics->Add(QStringLiteral("actSepDelete"), QStringLiteral("-"));
    actPublics->MoveToEnd(actDeleteRecords);
}

void TKalmoraListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    // Once the screen has added its own actions, which come before Delete.
    PlaceDeleteLast();
    KeepQueryOrder();
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // The flag pairs one BeginUpdate with one EndUpdate. Activation and the timer both call
    // EndGridUpdate; whichever comes first ends the update and the other finds the flag cleared.
    if (!FGridUpdating) {
        grdList->BeginUpdate();
        FGridUpdating = true;
        // A screen opened but never shown is never activated: its update
        // ends once the initialisation is over all the same.
        QTimer::singleShot(0, this, [this] { EndGridUpdate(); });
    }
}

void TKalmoraListModuleForm::EndGridUpdate()
{
    if (FGridUpdating) {
        // Cleared before EndUpdate, so a call coming back in from there cannot end the same update
        // twice.
        FGridUpdating = false;
        grdList->EndUpdate();
    }
}

void TKalmoraListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    // Ends the update before RestorePosition, which moves to a row and scrolls the grid.
    EndGridUpdate();
    RestorePosition();
}

bool TKalmoraListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == grdList && AEvent->type() == QEvent::FocusIn)
        grdListEnter();
    // The search edits are children of the grid's parent, not of the grid, so they do not move
    // along with it and are placed anew here.
    if (AWatched == grdList && (AEvent->type() == QEvent::Move || AEvent->type() == QEvent::Resize))
        for (TKCustomColumn *c : std::as_const(FSearchColumns))
            if (c)
                c->UpdateInplaceControl();
    // The events are only observed above; the base's answer decides whether they still reach the
    // grid.
    return TKalmoraEmbeddedModuleForm::eventFilter(AWatched, AEvent);
}

QLineEdit *TKalmoraListModuleForm::AddColumnSearchEdit(TKCustomColumn *AColumn, const QString &AName, int AMaxLength,
                                                       std::function<void()> AOnButton)
{
    // BuildListGrid leaves kgoInput out, so a list gets it only once a column has a search edit.
    grdList->SetOptions(grdList->Options() + kgoInput);
    auto *edit = new QLineEdit(grdList->parentWidget());
    edit->setObjectName(AName);
    edit->setMaxLength(AMaxLength);
    edit->setFrame(false);
    // Two less than the grid's input size, but at least 16: a size of 24 gives 22, a size of 15
    // gives 16.
    edit->setFixedHeight(std::max(16, grdList->InputSize() - 2));
    // The style's icon where the desktop has no icon theme, so the button is always seen.
    const QIcon find = QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView));
    QAction *button = edit->addAction(find, QLineEdit::TrailingPosition);
    button->setObjectName(AName + QStringLiteral("Button"));
    connect(button, &QAction::triggered, this, [AOnButton] {
        if (AOnButton)
            AOnButton();
    });
    AColumn->SetInplaceControl(edit);
    // Edit and grid are siblings, so the edit must be raised to lie above the grid.
    edit->raise();
    FSearchColumns << AColumn;
    return edit;
}

// ---- list -----------------------------------------------------------------------

void TKalmoraListModuleForm::OpenList(const QString &ADataSetName, TDataSet *ADataSet, bool AClear)
{
    // Takes charge of ADataSet: if opening fails it is deleted here, the form turns read-only and
    // the error goes on to the caller, who must not touch the pointer afterwards. An open dataset
    // is taken as it is, and null skips this step.
    if (ADataSet) {
        try {
            if (!ADataSet->Active())
                ADataSet->Open();
        } catch (...) {
            SetReadOnly(true);
            delete ADataSet;
            throw;
        }
    }
    // Without AClear the flags and hits outlive the change of dataset; they are IDs, not row
    // numbers, so they still fit rows that have moved.
    if (AClear) {
        ClearSelections();
        ClearSearchResults();
    }
    AddDataSource(ADataSetName, dsGrid, ADataSet);
    // Has to follow AddDataSource, because the record count is read through dsGrid.
    UpdateStatusText();
}

void TKalmoraListModuleForm::InitColumns(const QString &AServiceName, const QString &AFunc)
{
    TKalmoraEmbeddedModuleForm::InitColumns(AServiceName, AFunc, grdList->Columns());
    KeepQueryOrder();
}

QString TKalmoraListModuleForm::StatusText(int ACount, const QString &AUnit, int AFlagged)
{
    return KalmoraCountStatusText(ACount, AUnit.isEmpty() ? QStringLiteral("item(s)") : AUnit, AFlagged);
}

void TKalmoraListModuleForm::UpdateStatusText()
{
    // Without a dataset there is nothing to count, and the status shown before stays.
    if (!grdList->IsDataSetAvailable())
        return;
    QString unit;
    // The module can name its own unit in the MUnit context; with none, StatusText falls back to
    // "item(s)".
    if (TKCustomModule *module = Module(); module && module->ContextExists(QStringLiteral("MUnit")))
        unit = module->GetContexts(QStringLiteral("MUnit")).toString();
    ShowStatus(StatusText(dsGrid->DataSet()->RecordCount(), unit, FSelections->Count()));
}

int TKalmoraListModuleForm::GetSelectedCount()
{
    return FSelections->Count();
}

bool TKalmoraListModuleForm::DeleteRecords(const QString &)
{
    // The base deletes nothing. Answering false makes actDeleteRecordsExecute keep the flags and
    // skip the reload.
    return false;
}

void TKalmoraListModuleForm::ClearSelections()
{
    // Only the grid is repainted; the flagged count in the status changes with the next
    // UpdateStatusText.
    FSelections->Clear();
    if (grdList)
        grdList->update();
}

void TKalmoraListModuleForm::ClearSearchResults()
{
    FSearchResults->Clear();
    FSortedSearchResults->Clear();
    // Places the position before the first hit: SearchNext then goes to 0 and SearchPrevious wraps
    // to the last one.
    FSearchIndex = -1;
    if (grdList)
        grdList->update();
}

void TKalmoraListModuleForm::GetSelectionKey(int ARow, QObject *&AObject, QString &AKey)
{
    // The key stored for a flagged row. grdListGetSelected, grdListCellClick and
    // colFlagsCellFormatting look flags up by RowID, so a different key here would not be found by
    // them.
    AKey = RowID(ARow);
    AObject = nullptr;
}

QString TKalmoraListModuleForm::RowID(int ARow) const
{
    // Gives an empty text for a row outside the grid or without a dataset. Callers build on that:
    // grdListSelectingRow refuses such a row, and toInt turns it into ID 0.
    if (!grdList->IsDataSetAvailable() || ARow < 0 || ARow >= grdList->RowCount())
        return QString();
    return grdList->FieldByName(QStringLiteral("ID"), ARow);
}

bool TKalmoraListModuleForm::SwapRowValues(int AID, int AOtherID, const QString &AKeptField)
{
    // Swaps two rows by writing each one's values into the other's place, except AKeptField, which
    // stays with the place. With ID 7 at order 20 and ID 9 at order 30, keeping the order field
    // leaves ID 9 at 20 and ID 7 at 30. False when a row is not found; nothing has been written
    // then, though the dataset's cursor may have moved.
    TDataSet *ds = dsGrid ? dsGrid->DataSet() : nullptr;
    if (!ds)
        return false;
    // Both rows are found by their place before either is written: once the
    // first is written two rows carry the moved row's ID, and a search by ID
    // from the top would find the wrong one on a move up.
    const auto values = [ds](int AKey, int &ARecNo) {
        QVariantList v;
        // A row that is not found leaves the list empty, which the check below takes as the sign
        // to give up.
        if (ds->Locate(QStringLiteral("ID"), AKey)) {
            ARecNo = ds->RecNo();
            for (int i = 0; i < ds->FieldCount(); ++i)
                v << ds->Fields().Fields(i)->Value();
        }
        return v;
    };
    int recA = -1, recB = -1;
    const QVariantList a = values(AID, recA), b = values(AOtherID, recB);
    if (a.isEmpty() || b.isEmpty())
        return false;
    const auto write = [ds, &AKeptField](int ARecNo, const QVariantList &AValues) {
        // Goes by record number, so the places read above must still hold after the first Post.
        ds->SetRecNo(ARecNo);
        ds->Edit();
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields().Fields(i)->FieldName() != AKeptField)
                ds->Fields().Fields(i)->SetValue(AValues.value(i));
        ds->Post();
    };
    write(recB, a); // the other place now shows the moved row ...
    write(recA, b); // ... and the moved row's place the other
    // Leaves the cursor on the moved row in its new place.
    ds->SetRecNo(recB);
    return true;
}

bool TKalmoraListModuleForm::IsSearchHit(int ARow) const
{
    int at;
    // The count is tested first, so painting cells reads no row IDs while there are no hits.
    return FSortedSearchResults->Count() > 0 && FSortedSearchResults->Find(RowID(ARow), at);
}

bool TKalmoraListModuleForm::ModuleGranted(int APermission) const
{
    TKCustomModule *module = Module();
    // Without a module nothing is granted, so the actions and edits that depend on it are refused.
    return module && Granted(module->ClassType()->ID(), APermission, -1);
}

void TKalmoraListModuleForm::SetContextID(int AID)
{
    TKCustomModule *module = Module();
    // A module that has no ContextID is left as it is; LocateContextID then answers false for it.
    if (module && module->ContextExists(QStringLiteral("ContextID")))
        module->SetContexts(QStringLiteral("ContextID"), AID);
}

// ---- saving ------------------------------------------------------------------------

void TKalmoraListModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraEmbeddedModuleForm::BeforeApply(ADataSetName, AAllow);
    // Only the call with an empty dataset name prepares the grid; calls for a named dataset end
    // here.
    if (!ADataSetName.isEmpty())
        return;
    grdList->ApplyChanges();
    if (!FDisabledDataSet && dsGrid->DataSet()) {
        // Remembered so that AfterApply enables the very dataset disabled here, even if dsGrid has
        // another by then. The test above keeps a repeated call from disabling it twice.
        FDisabledDataSet = dsGrid->DataSet();
        FDisabledDataSet->DisableControls();
    }
}

void TKalmoraListModuleForm::AfterApply(const QString &ADataSetName, bool AAllowed)
{
    if (ADataSetName.isEmpty()) {
        // Done whether or not the saving was allowed, as the controls would otherwise stay
        // disabled.
        if (FDisabledDataSet)
            FDisabledDataSet->EnableControls();
        FDisabledDataSet = nullptr;
        grdList->update();
    }
    TKalmoraEmbeddedModuleForm::AfterApply(ADataSetName, AAllowed);
}

// ---- position and searches -----------------------------------------------------------

bool TKalmoraListModuleForm::LocateContextID(const QString &AKeyField)
{
    TKCustomModule *module = Module();
    // False means there is no position to restore, for want of a ContextID or of rows. A ContextID
    // whose row is gone still gives true, with the first row as the current one.
    if (!module || !module->ContextExists(QStringLiteral("ContextID")))
        return false;
    const int id = module->GetContexts(QStringLiteral("ContextID")).toInt();
    if (grdList->IsEmpty())
        return false;
    TDataSet *ds = dsGrid->DataSet();
    // An ID of 0, as stored for a row without one, counts as no position and is not searched for.
    if (id <= 0 || !ds->Locate(AKeyField, id))
        ds->First();
    // Taking the focus also runs grdListEnter, which writes the row now current back into
    // ContextID.
    if (!grdList->hasFocus() && grdList->isVisible())
        grdList->setFocus(Qt::OtherFocusReason);
    grdList->ScrollToRow(-1);
    return true;
}

void TKalmoraListModuleForm::RestorePosition()
{
    // An empty list or a module without ContextID leaves the grid unfocused, so the focus goes to
    // the first control that takes it.
    if (!LocateContextID(QStringLiteral("ID")))
        FocusFirstControl();
}

void TKalmoraListModuleForm::FocusFirstControl()
{
    // The focus chain is a ring through the whole window: the walk ends on coming back to this
    // form, and widgets outside it are passed over.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisible())
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

bool TKalmoraListModuleForm::SearchFirst()
{
    // Copied before the test for hits, so a search that found nothing also drops the colouring of
    // the one before. The other search steps do not refresh the copy, so a new result has to start
    // here.
    FSortedSearchResults->Assign(*FSearchResults);
    if (FSearchResults->Count() == 0)
        return false;
    FSearchIndex = 0;
    return LocateSearchResult(0, true);
}

bool TKalmoraListModuleForm::SearchLast()
{
    if (FSearchResults->Count() == 0)
        return false;
    FSearchIndex = FSearchResults->Count() - 1;
    return LocateSearchResult(FSearchIndex, true);
}

bool TKalmoraListModuleForm::SearchNext()
{
    if (FSearchResults->Count() == 0)
        return false;
    // Wraps round: with 3 hits, index 2 becomes 3 and then 0. The index moves even if the row
    // cannot be located, so the next step gets past a hit that is gone.
    if (++FSearchIndex >= FSearchResults->Count())
        FSearchIndex = 0;
    return LocateSearchResult(FSearchIndex, false);
}

bool TKalmoraListModuleForm::SearchPrevious()
{
    if (FSearchResults->Count() == 0)
        return false;
    // Wraps the other way: with 3 hits, index 0 becomes -1 and then 2.
    if (--FSearchIndex < 0)
        FSearchIndex = FSearchResults->Count() - 1;
    return LocateSearchResult(FSearchIndex, false);
}

bool TKalmoraListModuleForm::LocateSearchResult(int N, bool Jump)
{
    if (N < 0 || N >= FSearchResults->Count() || !grdList->IsDataSetAvailable())
        return false;
    // Row keys are whole numbers: an exact match, never a partial one
    // ("1" must not find "12").
    bool ok = false;
    const int id = FSearchResults->Strings(N).trimmed().toInt(&ok);
    if (!ok || !dsGrid->DataSet()->Locate(QStringLiteral("ID"), id))
        return false;
    // The hit shown is the current one: the next step goes on from here.
    FSearchIndex = N;
    if (Jump)
        grdList->JumpToRow(-1);
    else
        grdList->ScrollToRow(-1);
    if (grdList->isVisible() && grdList->isEnabled())
        grdList->setFocus(Qt::OtherFocusReason);
    return true;
}

// ---- actions -------------------------------------------------------------------------

void TKalmoraListModuleForm::actNewRecordExecute(TCustomAction *)
{
    // Checked again here because the action's enabled state is only as recent as its last update.
    if (!ModuleGranted(KALMORA_PERMISSION_ADD))
        return;
    grdList->ApplyChanges();
    grdList->AddRow(1, nullptr, true);
}

void TKalmoraListModuleForm::actNewRecordUpdate(TCustomAction *Sender)
{
    Sender->SetEnabled(!IsUpdating() && Module() && ModuleGranted(KALMORA_PERMISSION_ADD));
}

void TKalmoraListModuleForm::actDeleteRecordsExecute(TCustomAction *)
{
    TKCustomModule *module = Module();
    // The list is read anew after the delete: what waits unsaved in any
    // row goes first, and nothing is deleted while it cannot.
    if (!module || !SendChanges())
        return;
    // The flagged rows are deleted, not the current one. IDs 7 and 12 give "12,7", as the list is
    // sorted as text.
    const QString ids = FSelections->CommaText();
    if (!ids.isEmpty() && DeleteRecords(ids)) {
        // Only after a successful delete: the flags and hits may name rows that no longer exist,
        // and the reload should not show them.
        ClearSelections();
        ClearSearchResults();
        module->Update();
    }
}

void TKalmoraListModuleForm::actDeleteRecordsUpdate(TCustomAction *Sender)
{
    Sender->SetEnabled(!IsUpdating() && FSelections->Count() > 0 && Module() && ModuleGranted(KALMORA_PERMISSION_DELETE));
}

void TKalmoraListModuleForm::actSelectCurrentExecute(TCustomAction *)
{
    grdList->ApplyChanges();
    // The flag reaches FSelections through the grid's OnSetSelected handler, which also refreshes
    // the status text.
    grdList->SetSelected(grdList->CurrentRow(), true);
}

void TKalmoraListModuleForm::actDeselectCurrentExecute(TCustomAction *)
{
    grdList->ApplyChanges();
    grdList->SetSelected(grdList->CurrentRow(), false);
}

void TKalmoraListModuleForm::actSelectCurrentUpdate(TCustomAction *Sender)
{
    // Flag and Unflag act on the current row, so they also ask for the focus in the grid; Flag All
    // and Unflag all do not.
    Sender->SetEnabled(!grdList->IsEmpty() && !IsUpdating() && grdList->hasFocus());
}

void TKalmoraListModuleForm::actSelectAllExecute(TCustomAction *)
{
    grdList->ApplyChanges();
    grdList->SelectAll();
    // With the focus in the grid, Flag and Unflag become available for single rows afterwards.
    if (grdList->isVisible() && grdList->isEnabled())
        grdList->setFocus(Qt::OtherFocusReason);
}

void TKalmoraListModuleForm::actDeselectAllExecute(TCustomAction *)
{
    grdList->ApplyChanges();
    grdList->NoSelection();
}

void TKalmoraListModuleForm::actSelectAllUpdate(TCustomAction *Sender)
{
    Sender->SetEnabled(!grdList->IsEmpty() && !IsUpdating());
}

// ---- grid events ---------------------------------------------------------------------

void TKalmoraListModuleForm::grdListGetSelected(QObject *, int Index, bool &Selected)
{
    int at;
    // The grid's question whether a row is flagged is answered from the IDs. During an update no
    // row counts as flagged, but FSelections itself is not changed.
    Selected = !IsUpdating() && FSelections->Find(RowID(Index), at);
}

void TKalmoraListModuleForm::grdListSetSelected(QObject *, int Index, bool Selected)
{
    QObject *object = nullptr;
    QString key;
    GetSelectionKey(Index, object, key);
    // The status text is refreshed only when SetSelection answers true.
    if (SetSelection(FSelections.get(), key, object, Selected, Index))
        UpdateStatusText();
}

void TKalmoraListModuleForm::grdListSelectingRow(QObject *, int AIndex, bool, bool &Allow)
{
    // Can only narrow what was allowed before. A row without an ID is refused, as it would have no
    // key to be flagged by.
    Allow = Allow && !IsUpdating() && !RowID(AIndex).isEmpty();
}

void TKalmoraListModuleForm::grdListCellClick(QObject *, int ACol, int ARow)
{
    // A click in the flag column toggles the row's flag; while the grid is selecting several rows
    // the click is left to it.
    if (ACol != 0 || grdList->MultiSelecting())
        return;
    int at;
    if (!FSelections->Find(RowID(ARow), at)) {
        // Brings the enabled state up to date first, so the click obeys the same rule as the menu.
        // The flag is then set for the clicked row directly, since the action itself would use the
        // current row.
        actSelectCurrent->Update();
        if (actSelectCurrent->isEnabled())
            grdList->SetSelected(ARow, true);
    } else {
        actDeselectCurrent->Update();
        if (actDeselectCurrent->isEnabled())
            grdList->SetSelected(ARow, false);
    }
}

void TKalmoraListModuleForm::grdListBeforeAddRow(QObject *, int &, QObject *&, bool &Allow)
{
    // The permission alone decides here; a value already in Allow is replaced.
    Allow = Module() && ModuleGranted(KALMORA_PERMISSION_ADD);
}

void TKalmoraListModuleForm::grdListBeforeEdit(QObject *, int, int, bool &Accept)
{
    // Keeps a refusal made earlier and adds the permission to edit.
    Accept = Accept && Module() && ModuleGranted(KALMORA_PERMISSION_EDIT);
}

void TKalmoraListModuleForm::grdListEnter()
{
    // Records the row at hand when the grid gets the focus, as entering it need not change the
    // row. A row without an ID stores 0.
    if (!grdList->IsEmpty())
        SetContextID(RowID(grdList->CurrentRow()).toInt());
}

void TKalmoraListModuleForm::grdListAfterChangeRow(QObject *, int)
{
    // An empty grid keeps the last ContextID, so the position can still be found once rows are
    // back.
    if (!grdList->IsEmpty())
        SetContextID(RowID(grdList->CurrentRow()).toInt());
}

void TKalmoraListModuleForm::grdListCellColoring(QObject *, int, int ARow, TColor &CellColor, TColor &,
                                                 TKCellState CellState)
{
    // Cells in other states keep the colour the grid gave them, so a hit does not hide them.
    if (IsUpdating() || !PlainOrSelected(CellState) || FSortedSearchResults->Count() == 0)
        return;
    if (IsSearchHit(ARow))
        CellColor = SearchHitColor;
}

void TKalmoraListModuleForm::grdListCellFormatting(QObject *, int, int ARow, QString &, TColor &TextColor, QFont &,
                                                   TKCellState CellState)
{
    // Comes before the test of the state, so during an update the text of every cell handled here
    // is greyed.
    if (IsUpdating()) {
        TextColor = clBtnShadow;
        return;
    }
    if (!PlainOrSelected(CellState))
        return;
    // Without hits all rows have the normal text colour; with hits, the rows that are none turn
    // grey.
    if (FSortedSearchResults->Count() == 0 || IsSearchHit(ARow))
        TextColor = clWindowText;
    else
        TextColor = clGray;
}

void TKalmoraListModuleForm::colFlagsCellFormatting(TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &,
                                                    TKCellState)
{
    int at;
    // The text of this image column is the index of its picture: "2" shows the flag, "-1" shows
    // none.
    AText = !IsUpdating() && FSelections->Find(RowID(ARow), at) ? FlagImage : NoImage;
}
