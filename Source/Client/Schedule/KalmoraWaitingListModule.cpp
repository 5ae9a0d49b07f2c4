/*
 * Shows the waiting list as a read-only grid that can be narrowed by office, by all or active
 * entries and by a client name search. The chosen office and list are kept in the module's
 * contexts, and the query takes them from there, so a choice is written to the context before the
 * module is updated. Row actions read the current row through RowInt and RowID, then open the
 * entry screen or the finder, or call the server. The search box and the grid share one event
 * filter, which moves the notes and key information panels along with the focus.
 */
#include "KalmoraWaitingListModule.h"

#include "Catalogue/KalmoraScreenActions.h"
#include "DB.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Records/KalmoraOptionListModule.h"
#include "Shell/KalmoraActionRows.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QLocale>
#include <QRegularExpression>

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace KalmoraWaitingListModuleLocal {

constexpr int EntryModule = KalmoraRightModules::WaitingListEntry;

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
// Names the row set both when it is opened and when its change is forgotten after a move, so the
// two uses have to agree.
const QString ListSet = QStringLiteral("List.WaitingList");

// Creates a column of the type the caller names and returns it as that type, so settings such as
// Precision can follow. Sorting and editing are switched off for every column made here.
template <class T>
T *AddColumn(TKDBGrid *AGrid, const char *AName, const char *AField, const char *ACaption)
{
    auto *column = AGrid->AddColumn<T>();
    column->setObjectName(QString::fromLatin1(AName));
    column->SetName(QString::fromLatin1(AName));
    column->SetFieldName(QString::fromLatin1(AField));
    column->Header()->SetCaption(QString::fromLatin1(ACaption));
    // The options are changed in a local copy, which takes effect on the column only through
    // SetOptions.
    TKColumnOptions o = column->Options();
    o.Exclude(kcoCanSort);
    o.Exclude(kcoCanEdit);
    column->SetOptions(o);
    return column;
}

} // namespace KalmoraWaitingListModuleLocal

// Hands out a reference to the one finder, so a caller can replace or empty it for the whole
// program. It is built on the first call and therefore does not depend on the start-up order of
// other statics.
TKalmoraWaitingListFinder &WaitingListFinder()
{
    static TKalmoraWaitingListFinder finder = [](TKalmoraModuleForm *AForm, int ClientID, int LocationID,
                                                 int IncidentID, int TreatmentPlanScheduleID, int WaitingListID,
                                                 bool NoAvailableTimes) {
        AForm->FindAppointment(ClientID, LocationID, IncidentID, TreatmentPlanScheduleID, WaitingListID,
                               NoAvailableTimes);
    };
    return finder;
}

// Opens the finder in one of two ways. With an entry, say 57, it passes 57 and false for
// NoAvailableTimes; with an AEntryID of 0 or less it passes -1 and true. A client or office that
// is not positive, or an empty finder, makes the call do nothing.
void OpenWaitingListFinder(TKalmoraEmbeddedModuleForm *AForm, int AClientID, int ALocationID, int AIncidentID,
                           int AEntryID)
{
    if (!AForm || AClientID <= 0 || ALocationID <= 0 || !WaitingListFinder())
        return;
    AForm->SuspendMainWindow();
    // The guard resumes the main window on whichever way the block is left, an exception included.
    TFinally resume{[AForm] { AForm->ResumeMainWindow(); }};
    if (AEntryID > 0)
        WaitingListFinder()(AForm, AClientID, ALocationID, AIncidentID, -1, AEntryID, false);
    else
        WaitingListFinder()(AForm, AClientID, ALocationID, AIncidentID, -1, -1, true);
}

TKalmoraWaitingListModule::TKalmoraWaitingListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("waiting(s)");
    // The list starts at the office the user logged in to. Without resources or a user FLocationID
    // is left as it is.
    if (KalmoraCustomResources && KalmoraCustomResources->User())
        FLocationID = KalmoraCustomResources->User()->LoginLocationID();
}

TKalmoraWaitingListModuleForm::TKalmoraWaitingListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraWaitingListModuleForm"));
    setWindowTitle(QStringLiteral("Waiting List"));
    FWaitingListOptions = std::make_unique<TStringList>();
    // A line's position must equal its number, because ModuleOptions uses the ActiveList context
    // as an index into these lines: 0 is all, 1 is active.
    FWaitingListOptions->Add(QStringLiteral("All List=0"));
    FWaitingListOptions->Add(QStringLiteral("Active List=1"));

    gbxOptionBar = KalmoraAddOptionBar(Panel1);
    const TKalmoraLocationBar bar = KalmoraAddLocationBar(gbxOptionBar);
    lblFoundClients = bar.Found;
    lblLocation = bar.Caption;
    cbxLocations = bar.Locations;
    // Qt emits activated only for a choice made by the user, so setting the index in code does not
    // come through here.
    connect(cbxLocations, &QComboBox::activated, this, [this](int) { LocationChosen(); });

    // The columns come before the actions, since BuildColumns creates edtName, which the search
    // action focuses.
    BuildColumns();
    WireGrid();
    SetListActions();
    BuildPublicActions();
}

void TKalmoraWaitingListModuleForm::BuildColumns()
{
    using namespace KalmoraWaitingListModuleLocal;
    colClientName = AddColumn<TKDBTextColumn>(grdList, "colClientName", "CLIENT_NAME", "Client Name");
    colClientName->SetSortType(kstAlphabetic);
    // The name column's in-place edit is the name search box.
    edtName = AddColumnSearchEdit(colClientName, QStringLiteral("edtName"), 32, [this] { SearchName(); });
    // The filter lets eventFilter see the box gain and lose focus. A search therefore starts
    // either with Return or by leaving the box with text in it.
    edtName->installEventFilter(this);
    connect(edtName, &QLineEdit::returnPressed, this, [this] { SearchName(); });
    colDivision = AddColumn<TKDBTextColumn>(grdList, "colDivision", "DIVISION", "Division");
    colHomePhone = AddColumn<TKDBPhoneColumn>(grdList, "colHomePhone", "HOME_PHONE", "Home Phone");
    colComments = AddColumn<TKDBTextColumn>(grdList, "colComments", "COMMENTS", "Comment");
    // Auto-size is added to the options AddColumn left, so the column stays closed to sorting and
    // editing.
    colComments->SetOptions(colComments->Options() + kcoAutoSize);
    colRequestDate = AddColumn<TKDBDateColumn>(grdList, "colRequestDate", "REQUEST_DATE", "Request Date");
    colExpiryDate = AddColumn<TKDBDateColumn>(grdList, "colExpiryDate", "EXPIRY_DATE", "Expiry Date");
    for (TKDBDateColumn *c : {colRequestDate, colExpiryDate}) {
        c->DateEmptyCaption = QString();
        c->HideWhenEmpty = true;
    }
    colWaitingListType = AddColumn<TKDBComboBoxColumn>(grdList, "colWaitingListType", "WAITINGLISTTYPE_ID", "Type");
    // These two types serve only until the view is initialized, when the list from the lookup
    // service replaces them.
    colWaitingListType->Items = {QStringLiteral("New=N"), QStringLiteral("Change=C")};
    colDuration = AddColumn<TKDBNumberColumn>(grdList, "colDuration", "DURATION", "Duration");
    colDuration->Precision = 0;
    colDuration->TextAfter = QStringLiteral(" mins");
    colProvider = AddColumn<TKDBTextColumn>(grdList, "colProvider", "PROVIDER", "Provider");
    colProviderType = AddColumn<TKDBTextColumn>(grdList, "colProviderType", "PROVIDER_TYPE", "Provider Type");
    colScheduled = AddColumn<TKDBCheckBoxColumn>(grdList, "colScheduled", "SCHEDULED", "Sched");
    colScheduled->SetAlignment(taCenter);
    colScheduled->SetWidth(50);
    colUser = AddColumn<TKDBTextColumn>(grdList, "colUser", "USER_NAME", "User");
}

void TKalmoraWaitingListModuleForm::WireGrid()
{
    // No in-grid adding or editing: entries are written by the entry screen.
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdList->OnBeforeEdit = [](QObject *, int, int, bool &Accept) { Accept = false; };
    // The base handler is called by name because this assignment takes its place. The panels
    // follow once the base has dealt with the new row.
    grdList->OnAfterChangeRow = [this](QObject *S, int Old) {
        grdListAfterChangeRow(S, Old);
        ShowClientPanels();
    };
    grdList->OnCellFormatting = [this](QObject *S, int C, int R, QString &T, TColor &TC, QFont &F, TKCellState St) {
        grdListCellFormatting(S, C, R, T, TC, F, St);
        // Runs after the base formatting, so the grey of an expired entry and the strike-out have
        // the last word.
        RowLook(R, TC, F);
    };
}

// The list screen's own actions, worded for waiting list entries.
void TKalmoraWaitingListModuleForm::SetListActions()
{
    using namespace KalmoraWaitingListModuleLocal;
    actNewRecord->SetCaption(QStringLiteral("New waiting list"));
    actNewRecord->SetHint(QStringLiteral("New waiting list"));
    actNewRecord->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Offers(KalmoraScreenActions::WaitingListNew, LocationValue()));
    };
    // A WaitingListID of -1 asks the entry screen for a new entry rather than a stored one.
    actNewRecord->OnExecute = [this](TCustomAction *) {
        Launch(QStringLiteral("M_X_3"), {QStringLiteral("WaitingListID"), QStringLiteral("LocationID")},
               {-1, LocationValue()});
    };
    actSelectCurrent->SetCaption(QStringLiteral("Select current waiting list"));
    actDeselectCurrent->SetCaption(QStringLiteral("Deselect current waiting list"));
    actSelectAll->SetCaption(QStringLiteral("Select all waiting list"));
    actDeselectAll->SetCaption(QStringLiteral("Deselect all waiting list"));
    actPrint->SetCaption(QStringLiteral("Print waiting list report"));
    actPrint->SetHint(QStringLiteral("Print waiting list report"));
    actPrint->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(Offers(KalmoraScreenActions::WaitingListPrint, LocationValue()));
    };
    actPrint->OnExecute = [this](TCustomAction *) { Launch(QStringLiteral("M_427"), {}, {}); };
    actDeleteRecords->SetCaption(QStringLiteral("Delete selected waiting list"));
    actDeleteRecords->SetHint(QStringLiteral("Delete selected waiting list"));
    // The empty sequence takes the shortcut off the action. Keys reach deletion through
    // ListKeyStep in eventFilter, which handles events of the grid, so typing in the search box
    // cannot set it off.
    actDeleteRecords->setShortcut(QKeySequence());
    actDeleteRecords->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Selections()->Count() > 0 && Module() &&
                      Offers(KalmoraScreenActions::WaitingListDelete, LocationValue()));
    };
}

void TKalmoraWaitingListModuleForm::BuildPublicActions()
{
    using namespace KalmoraWaitingListModuleLocal;
    // The closure holds nothing but this, so the actions can keep copies of it after this method
    // has returned.
    const auto rowAvailable = [this] { return !grdList->IsEmpty() && grdList->IsDataSetAvailable(); };
    AddActionRows(
        actPublics,
        {
            {&actMoveUp, "actMoveUp", "Move up", "Move up", 10, [this] { return CanMoveEntry(-1); },
             [this] { MoveEntry(-1); }},
            {&actMoveDown, "actMoveDown", "Move down", "Move down", 11, [this] { return CanMoveEntry(1); },
             [this] { MoveEntry(1); }},
            {&actFindAppointment, "actFindAppointment", "Find Appointment(s)", "Find client appointment(s)", 15,
             [this] { return CanFindForRow(KalmoraScreenActions::WaitingListFindAppointment); },
             [this] { FindForRow(false); }},
            {&actSearchAvailableTimes, "actSearchAvailableTimes", "Search Available time",
             "Search available times for the current waiting list", 60,
             [this] {
                 // An entry already marked "Y" as scheduled is not offered a search for free
                 // times, while finding the client's appointments stays open to it.
                 return CanFindForRow(KalmoraScreenActions::WaitingListSearchTimes)
                        && grdList->FieldByName(QStringLiteral("SCHEDULED"), grdList->CurrentRow())
                               != QLatin1String("Y");
             },
             [this] { FindForRow(true); }},
        });
    // Deleting sits between the finder's actions and the client's.
    FDeleteGoesLast = false;
    // The position depends on the moment of the call: the delete action goes behind the rows added
    // so far, and the next batch then lands behind it.
    actPublics->MoveToEnd(actDeleteRecords);
    AddActionRows(
        actPublics,
        {
            {&actSearchClient, "actSearchClient", "Search client", "Search client", -1, nullptr,
             [this] {
                 // Focusing the box also empties it and the client panels, through the FocusIn
                 // branch of eventFilter.
                 if (CanTakeFocus(edtName))
                     edtName->setFocus();
             },
             QKeySequence(Qt::Key_F3), false},
            {&actClientDetail, "actClientDetail", "Client detail", "Client detail", 43,
             [this, rowAvailable] {
                 // The right is asked for the row's own office and not for the chosen one, because
                 // under <All Locations> the rows can belong to different offices.
                 return rowAvailable() &&
                        Offers(KalmoraScreenActions::WaitingListClientDetail, RowInt("SERVICELOCATION_ID"));
             },
             [this] {
                 if (RowInt("CLIENT_ID") > 0)
                     OpenClient(RowInt("CLIENT_ID"), RowInt("SERVICELOCATION_ID"));
             }},
            {&actTextMessage, "actTextMessage", "Send Messages", "Send messages to the client", 111,
             [this, rowAvailable] {
                 return rowAvailable() && grdList->hasFocus() && RowInt("CLIENT_ID") > 0 &&
                        Offers(KalmoraScreenActions::WaitingListTextMessage);
             },
             [this] { SendRowMessage(); }},
        });
}

// Moving needs one chosen office, so it is refused under <All Locations>, whose value is 0. Of
// five rows, row 0 cannot go up and row 4 cannot go down, as 4 is not below 5 - 1. A current row
// of -1 fails both tests.
bool TKalmoraWaitingListModuleForm::CanMoveEntry(int AStep)
{
    using namespace KalmoraWaitingListModuleLocal;
    if (grdList->IsEmpty() || !grdList->IsDataSetAvailable() || LocationValue() <= 0 ||
        !Offers(MoveAction(AStep), LocationValue()))
        return false;
    const int current = grdList->CurrentRow();
    return AStep < 0 ? current > 0 : current >= 0 && current < grdList->RowCount() - 1;
}

// RowInt gives 0 when there is no usable row or value, so the tests for positive IDs cover those
// cases too. The grid must hold the focus, which turns the action off while the user is in the
// search box.
bool TKalmoraWaitingListModuleForm::CanFindForRow(const TKalmoraScreenAction &AAction)
{
    return !grdList->IsEmpty() && grdList->IsDataSetAvailable() && grdList->hasFocus() && RowInt("CLIENT_ID") > 0 &&
           RowInt("SERVICELOCATION_ID") > 0 && Offers(AAction);
}

// The enabling test and the server call both take their action from here, so a move is carried out
// under the same right that enabled it.
const TKalmoraScreenAction &TKalmoraWaitingListModuleForm::MoveAction(int AStep)
{
    return AStep < 0 ? KalmoraScreenActions::WaitingListMoveUp : KalmoraScreenActions::WaitingListMoveDown;
}

void TKalmoraWaitingListModuleForm::SendRowMessage()
{
    ApplyChanges();
    // The row is read after ApplyChanges, so the IDs passed on are those of the row as it stands
    // then.
    if (RowInt("CLIENT_ID") > 0 && KalmoraGlobalResources)
        KalmoraGlobalResources->OutsideServices().WiredClientMessaging(
            RowInt("CLIENT_ID"), RowInt("INCIDENT_ID"), RowInt("SERVICELOCATION_ID"), QString(), false);
}

TKalmoraWaitingListModuleForm::~TKalmoraWaitingListModuleForm()
{
    // With the filter gone, a focus change during teardown no longer reaches eventFilter and
    // cannot start a search.
    if (edtName)
        edtName->removeEventFilter(this);
    FWaitingListOptions.reset();
}

// Gives the office ID, 0 for <All Locations>, or -1 when no item is selected. Callers that need a
// single office must test for a positive value.
int TKalmoraWaitingListModuleForm::LocationValue() const
{
    const QVariant v = cbxLocations->currentData();
    return v.isValid() ? v.toInt() : -1;
}

// Returns 0 when there are no rows, no current row, or the field's text is not a number. Callers
// can thus treat any value above 0 as a real ID.
int TKalmoraWaitingListModuleForm::RowInt(const char *AField) const
{
    if (!grdList->IsDataSetAvailable() || grdList->IsEmpty() || grdList->CurrentRow() < 0)
        return 0;
    return grdList->FieldByName(QString::fromLatin1(AField), grdList->CurrentRow()).toInt();
}

// Fills the screen from the module's contexts: first the offices, then the types, then the rows.
// It also runs again from activation when a newly saved entry is not in the list, so each step
// replaces what was there before.
void TKalmoraWaitingListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraWaitingListModuleLocal;
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    BeginUpdate();
    // The method has early returns below, and the guard ends the update on each of them. While it
    // lasts, the IsUpdating tests keep LocationChosen and the search box's focus handling quiet.
    TFinally done{[this] { EndUpdate(); }};
    InitColumns(Schedule, QStringLiteral("WAITING_LIST"));
    TKCustomModule *module = Module();
    if (!module)
        return;
    int location = VarToInt(module->GetContexts(QStringLiteral("LocationID")));
    {
        const QSignalBlocker block(cbxLocations);
        cbxLocations->clear();
        for (const QString &line :
             VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("UserLocations"), {TKalmoraWaitingListModule::ID()}))) {
            // The last equals sign divides name and ID, so a name may contain one itself: "East =
            // West=12" gives "East = West" and 12. Lines without a sign, or with nothing before
            // it, are skipped.
            const int eq = line.lastIndexOf(QLatin1Char('='));
            if (eq > 0)
                cbxLocations->addItem(line.left(eq), line.mid(eq + 1).trimmed().toInt());
        }
        // A user with a single office gets a locked box without the <All Locations> item, so the
        // value 0 arises only where there are several offices.
        cbxLocations->setEnabled(cbxLocations->count() > 1);
        if (cbxLocations->count() > 1)
            cbxLocations->insertItem(0, QStringLiteral("<All Locations>"), 0);
        cbxLocations->setCurrentIndex(cbxLocations->findData(location));
        // An office the user may not list (the book's, say) gives way to the
        // first item, so that the rows and the actions' rights are of one office.
        if (cbxLocations->currentIndex() < 0 && cbxLocations->count() > 0) {
            // With several offices the first item is <All Locations> and the location becomes 0;
            // with one it is that office's ID. The context is corrected as well, since later reads
            // take the office from there.
            cbxLocations->setCurrentIndex(0);
            location = cbxLocations->itemData(0).toInt();
            module->SetContexts(QStringLiteral("LocationID"), location);
        }
    }
    colWaitingListType->Items = VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("WaitingListTypes"), {}));
    const int active = VarToInt(module->GetContexts(QStringLiteral("ActiveList")));
    // Names and values are matched by position, so both lists must keep the same order. Only an
    // ActiveList of exactly 1 asks for the active entries, and the user ID is 0 when nobody is
    // logged in.
    TDataSet *rows = OpenQuery(Schedule, QStringLiteral("WAITING_LIST"),
                               {QStringLiteral("ActiveList"), QStringLiteral("LocationID"), QStringLiteral("UserID")},
                               {BoolToYN(active == 1), location,
                                LoginUser() ? LoginUser()->ID() : 0});
    // Leaving here, before anything is cleared, keeps the former rows, selections and search on
    // the screen when the query yields nothing.
    if (!rows)
        return;
    // Selections and search hits refer to rows of the old list, so they are dropped before the new
    // rows come in.
    ClearSelections();
    ClearNameSearch();
    // Detached first, so the grid binds to the new rows and not to the fields being freed.
    dsGrid->SetDataSet(nullptr);
    OpenList(ListSet, rows, false);
}

void TKalmoraWaitingListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    // An entry saved since the list was read (the entry screen names it in
    // ContextID) is read with the list again before the row is located.
    TKCustomModule *module = Module();
    TDataSet *rows = dsGrid->DataSet();
    const int wanted = module ? VarToInt(module->GetContexts(QStringLiteral("ContextID"))) : -1;
    // The list is read again only for a positive ContextID that the open rows lack. If entry 57
    // was just added, Locate fails and the rows are reloaded; if it is already there, the query is
    // spared.
    if (wanted > 0 && rows && rows->Active() && !rows->Locate(QStringLiteral("ID"), wanted))
        KCustomModuleFormViewInitialize(Sender, AModule);
    TKalmoraListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    // Forgetting the last client makes the next ShowClientPanels fill the panels even for the same
    // row, as they may have shown something else in the meantime. Focusing the grid below triggers
    // that call.
    FNoteClientID = FNoteIncidentID = -1;
    if (RowInt("CLIENT_ID") <= 0) {
        if (CanTakeFocus(edtName))
            edtName->setFocus();
    } else if (CanTakeFocus(grdList)) {
        grdList->setFocus();
    }
}

void TKalmoraWaitingListModuleForm::LocationChosen()
{
    TKCustomModule *module = Module();
    if (IsUpdating() || !module || !cbxLocations->currentData().isValid())
        return;
    // The context has to be set before Update, because the list query reads the office from it and
    // not from the combo box. <All Locations> passes the check above, since its 0 is valid data.
    module->SetContexts(QStringLiteral("LocationID"), LocationValue());
    module->Update();
    ClearNameSearch();
    if (CanTakeFocus(edtName))
        edtName->setFocus();
}

// The count label is hidden together with the hits it counted, so a new search does not start
// under an old number.
void TKalmoraWaitingListModuleForm::ClearSearchResults()
{
    TKalmoraListModuleForm::ClearSearchResults();
    if (lblFoundClients)
        lblFoundClients->hide();
}

// Drops the hits and the typed text. SearchName calls ClearSearchResults instead, because it still
// needs the text.
void TKalmoraWaitingListModuleForm::ClearNameSearch()
{
    ClearSearchResults();
    edtName->clear();
}

// Asks the server for entries matching the typed name, stores the returned IDs as search results
// and lets SearchFirst go to the first. Returns whether a row was found; a blank box gives false
// and leaves earlier results alone.
bool TKalmoraWaitingListModuleForm::SearchName()
{
    TKCustomModule *module = Module();
    const QString text = edtName->text();
    if (!module || text.trimmed().isEmpty())
        return false;
    module->SetContexts(QStringLiteral("SearchContext"), text);
    ClearSearchResults();
    const int active = VarToInt(module->GetContexts(QStringLiteral("ActiveList")));
    // The search is held to the same list and office as the grid, so that hits are looked for
    // among the entries on show.
    const QStringList hits =
        VarToLines(CallFunc(KalmoraWaitingListModuleLocal::Schedule,
                                                      QStringLiteral("SearchWaitingListClient"),
                                                      {BoolToYN(active == 1),
                                                       LocationValue(), text.trimmed()}));
    for (const QString &id : hits)
        SearchResults()->Add(id.trimmed());
    if (!hits.isEmpty()) {
        lblFoundClients->setText(hits.size() == 1 ? QStringLiteral("There is 1 client found.")
                                                  : QStringLiteral("There are %1 clients found.").arg(hits.size()));
        lblFoundClients->show();
    }
    const bool found = SearchFirst();
    if (!found && CanTakeFocus(edtName))
        edtName->setFocus();
    return found;
}

// Swaps the current entry with its neighbour, on the server first and then in the grid. Say entry
// 41 has ORDINAL 3 and entry 58 above it has 2: a step of -1 sends {41, 58}, after which 41 stands
// in the upper row with 2 and 58 in the lower with 3.
void TKalmoraWaitingListModuleForm::MoveEntry(int AStep)
{
    TDataSet *ds = dsGrid ? dsGrid->DataSet() : nullptr;
    const int current = grdList->CurrentRow(), other = current + AStep;
    if (!ds || AStep == 0 || current < 0 || other < 0 || other >= grdList->RowCount())
        return;
    const int id = RowID(current).toInt(), neighbour = RowID(other).toInt();
    // A result of 0 or less means the server kept its order, so the rows on the screen must stay
    // as they are.
    if (VarToInt(CallAction(MoveAction(AStep), KalmoraWaitingListModuleLocal::Schedule,
                            QLatin1String(KalmoraFunctionNames::ChangeWaitingListOrder), {id, neighbour})) <= 0)
        return;
    // Each position keeps its ORDINAL; everything else changes places, as
    // the server now orders them.
    if (!SwapRowValues(id, neighbour, QStringLiteral("ORDINAL")))
        return;
    // The swap altered the local rows although the server already has the new order, so the change
    // is forgotten instead of being left to post.
    ForgetChange(KalmoraWaitingListModuleLocal::ListSet);
    if (CanTakeFocus(grdList))
        grdList->setFocus();
}

void TKalmoraWaitingListModuleForm::OpenCurrentEntry()
{
    if (grdList->IsEmpty() || !grdList->IsDataSetAvailable())
        return;
    const int location = RowInt("SERVICELOCATION_ID");
    const int id = RowID(grdList->CurrentRow()).toInt();
    // The right is checked for the row's office, and the same office is handed to the entry
    // screen, so the two cannot differ under <All Locations>.
    if (id > 0 && Granted(KalmoraWaitingListModuleLocal::EntryModule, KALMORA_PERMISSION_ACCESS, location))
        Launch(QStringLiteral("M_X_3"), {QStringLiteral("WaitingListID"), QStringLiteral("LocationID")},
               {id, location});
}

// The entry ID alone tells the finder what is wanted: the row's ID searches times that fit the
// entry, -1 opens it for the client.
void TKalmoraWaitingListModuleForm::FindForRow(bool AAvailableTimes)
{
    OpenWaitingListFinder(this, RowInt("CLIENT_ID"), RowInt("SERVICELOCATION_ID"), RowInt("INCIDENT_ID"),
                          AAvailableTimes ? RowID(grdList->CurrentRow()).toInt() : -1);
}

void TKalmoraWaitingListModuleForm::RowLook(int ARow, TColor &ATextColor, QFont &AFont) const
{
    if (!grdList->IsDataSetAvailable() || ARow < 0 || ARow >= grdList->RowCount())
        return;
    // The grid hands a date over as the field writes it.
    const auto dateOf = [this, ARow](const char *AField) {
        // An empty or unreadable text ends as an invalid date, which the expiry test below treats
        // as no expiry at all.
        QDate d;
        const QString text = grdList->FieldByName(QString::fromLatin1(AField), ARow);
        return !text.isEmpty() && FieldFormat::ParseDate(text, d) ? d : QDate();
    };
    const QDate expiry = dateOf("EXPIRY_DATE");
    // The expiry day itself still counts as valid: an entry expiring on 10 May turns grey on 11
    // May.
    if (expiry.isValid() && expiry < QDate::currentDate())
        ATextColor = clBtnShadow;
    // The strike-out is set either way, so a font that arrives struck out is put right for a
    // client without a discharge date.
    AFont.setStrikeOut(!grdList->FieldByName(QStringLiteral("DISCHARGE_DATE"), ARow).isEmpty());
}

// Serves the choice between all and active entries. Option 0 reports the current one, such as
// "Active List=1", option 1 lists both, and option 3 takes the user's pick. The result returned is
// the base's in each case.
bool TKalmoraWaitingListModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraListModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    TKCustomModule *module = Module();
    if (!module)
        return result;
    const int active = VarToInt(module->GetContexts(QStringLiteral("ActiveList")));
    switch (OptionID) {
    case 0:
        if (active >= 0 && active < FWaitingListOptions->Count())
            AOption = FWaitingListOptions->Names(active) + QLatin1Char('=') + QString::number(active);
        break;
    case 1:
        // The two lines are offered only when the base has not already supplied a list of its own.
        if (AOption.isEmpty())
            AOption = FWaitingListOptions->Strings(0) + QStringLiteral("\r\n") + FWaitingListOptions->Strings(1);
        break;
    case 3: {
        QString name, value;
        const int chosen = ParseOption(AOption, name, value);
        // A pick that cannot be parsed, or that is already in force, causes no reload and leaves
        // selections and search untouched.
        if (chosen >= 0 && chosen != active) {
            ClearSelections();
            ClearNameSearch();
            module->SetContexts(QStringLiteral("ActiveList"), chosen);
            module->Update();
        }
        break;
    }
    default:
        break;
    }
    return result;
}

// Deleting means archiving: after the question, all the IDs go to the server in one call. If the
// user declines, the base's result is returned and nothing is archived.
bool TKalmoraWaitingListModuleForm::DeleteRecords(const QString &AIDs)
{
    const bool result = TKalmoraListModuleForm::DeleteRecords(AIDs);
    if (!KalmoraCustomResources ||
        !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete the waiting list?")))
        return result;
    CallAction(KalmoraScreenActions::WaitingListDelete, QLatin1String(KalmoraServiceNames::Housekeeping),
               QLatin1String(KalmoraFunctionNames::ArchiveRecord),
               {QLatin1String(KalmoraRecordTags::WaitingList), AIDs});
    return true;
}

void TKalmoraWaitingListModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    // The base goes first so that whatever it puts into AAllow is overruled below.
    TKalmoraListModuleForm::BeforeApply(ADataSetName, AAllow);
    // The list posts nothing itself: its rows only show.
    AAllow = false;
    ClearChanges();
}

void TKalmoraWaitingListModuleForm::ShowClientPanels()
{
    if (!grdList->IsDataSetAvailable() || grdList->IsEmpty())
        return;
    // The context follows every row change, ahead of the client check, because two neighbouring
    // entries may belong to the same client and still be different entries.
    SetContextID(RowID(grdList->CurrentRow()).toInt());
    const int client = RowInt("CLIENT_ID"), incident = RowInt("INCIDENT_ID");
    // Stepping between entries with the same client and incident does not load the panels again.
    // Code that empties the panels must therefore reset the remembered pair to -1.
    if (client == FNoteClientID && incident == FNoteIncidentID)
        return;
    FNoteClientID = client;
    FNoteIncidentID = incident;
    if (UserSettings() && UserSettings()->ShowNotesInListView())
        ShowNotes(client, QStringLiteral("PT"), incident);
    ShowKeyInformation(client, incident);
}

bool TKalmoraWaitingListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == edtName) {
        if (AEvent->type() == QEvent::FocusIn && !IsUpdating()) {
            // Entering the box begins a fresh search, so the old text, hits and client panels go.
            // With the pair reset, returning to the same row fills the panels again.
            ClearNameSearch();
            ShowNotes(-1, QStringLiteral("PT"), -1);
            ShowKeyInformation(-1, -1);
            FNoteClientID = FNoteIncidentID = -1;
        } else if (AEvent->type() == QEvent::FocusOut && !IsUpdating() && !edtName->text().trimmed().isEmpty()) {
            SearchName();
        }
        return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
    }
    if (AWatched == grdList) {
        if (AEvent->type() == QEvent::MouseButtonDblClick) {
            OpenCurrentEntry();
            return true;
        }
        // Returning true stops a handled key here, so the grid does not act on it a second time.
        if (ListKeyStep(AEvent, [this] { OpenCurrentEntry(); }, [this] { actDeleteRecords->Execute(); }))
            return true;
        if (AEvent->type() == QEvent::FocusIn) {
            // The base handles the focus first, and then the panels emptied by the search box are
            // filled for the current row.
            const bool result = TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
            ShowClientPanels();
            return result;
        }
    }
    return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
}

namespace KalmoraWaitingListModuleLocal {
// Its constructor runs during static initialization, so the module is registered without a call
// from elsewhere.
const TKalmoraModuleRegistrar<TKalmoraWaitingListModule> Registrar;
} // namespace KalmoraWaitingListModuleLocal
