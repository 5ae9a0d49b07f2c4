/*
 * Shows the resources of one type at one location in a grid, from which they can be opened, added,
 * moved, sorted and deleted. The type is held as a group index and the location in a drop-down;
 * LoadList takes both, and runs at initialisation, when a location is chosen and after a sort.
 * Moves and sorts go to the server first, and the grid follows only when the server reports
 * success. Records are edited on the detail screen, so the grid takes no input and nothing is
 * saved from here. Choosing another type launches another list and closes this one.
 */
#include "KalmoraResourceListModule.h"
#include "Records/KalmoraOptionListModule.h"

#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraModule.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace KalmoraResourceListModuleLocal {

constexpr int ResourceDetailID = KalmoraScreens::ResourceDetail;
constexpr int ResourceOrderRight = KalmoraActionRights::ResourceOrder;
// As a hex number this is DDDDFF with blue in the high byte, so red is 255 while green and blue
// are 221.
constexpr TColor DuplicatedColor = 14540287; // light red

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);

// Action captions per type, in the order new, select current, deselect
// current, select all, deselect all, print, delete.
QStringList ActionCaptions(const QString &AType)
{
    // Each branch returns seven captions in the same order, because LoadList pairs them with its
    // action array by position. A caption added or moved here needs the same change there.
    if (AType == QLatin1String("P"))
        return {QStringLiteral("Add a new scheduled provider"), QStringLiteral("Select current scheduled provider"),
                QStringLiteral("Deselect current scheduled provider"), QStringLiteral("Select all scheduled providers"),
                QStringLiteral("Deselect all scheduled providers"), QStringLiteral("Print selected scheduled provider(s)"),
                QStringLiteral("Delete selected scheduled provider(s)")};
    if (AType == QLatin1String("R"))
        return {QStringLiteral("Add a new room"),         QStringLiteral("Select current room"),
                QStringLiteral("Deselect current room"),  QStringLiteral("Select all rooms"),
                QStringLiteral("Deselect all rooms"),     QStringLiteral("Print selected room(s)"),
                QStringLiteral("Delete selected room(s)")};
    if (AType == QLatin1String("E"))
        return {QStringLiteral("Add a new equipment"),        QStringLiteral("Select current equipment"),
                QStringLiteral("Deselect current equipment"), QStringLiteral("Select all equipments"),
                QStringLiteral("Deselect all equipments"),    QStringLiteral("Print selected equipment(s)"),
                QStringLiteral("Delete selected equipment(s)")};
    // Groups are the fallthrough, so an empty type, which ResourceTypeOf gives for an index out of
    // range, gets these captions too and the list still has seven entries.
    return {QStringLiteral("Add a new scheduled group"), QStringLiteral("Select current scheduled group"),
            QStringLiteral("Deselect current scheduled group"), QStringLiteral("Select all scheduled groups"),
            QStringLiteral("Deselect all scheduled groups"), QStringLiteral("Print selected scheduled group(s)"),
            QStringLiteral("Delete selected scheduled group(s)")};
}

// The lists of the caption drop-down: name, "=", group index - 1.
const QStringList Lists = {QStringLiteral("Scheduled Providers=0"), QStringLiteral("Scheduled Rooms=1"),
                           QStringLiteral("Scheduled Equipment=2"), QStringLiteral("Scheduled Groups=3")};

} // namespace KalmoraResourceListModuleLocal

TKalmoraResourceListModule::TKalmoraResourceListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("resource(s)");
}

TKalmoraResourceListModuleForm::TKalmoraResourceListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraResourceListModuleForm"));
    setWindowTitle(QStringLiteral("Resource List"));

    // The cast gives null when the panel's layout is not a vertical box; the option bar is then
    // still created as a child of the panel, but not placed in the layout.
    auto *panel = qobject_cast<QVBoxLayout *>(Panel1->layout());
    gbxOptionBar = new QWidget(Panel1);
    gbxOptionBar->setObjectName(QStringLiteral("gbxOptionBar"));
    auto *bar = new QHBoxLayout(gbxOptionBar);
    bar->setContentsMargins(6, 3, 6, 3);
    lblLocation = new QLabel(QStringLiteral("LOCATION:"), gbxOptionBar);
    cbxLocations = new QComboBox(gbxOptionBar);
    cbxLocations->setObjectName(QStringLiteral("cbxLocations"));
    cbxLocations->setMinimumWidth(220);
    lblLocation->setBuddy(cbxLocations);
    bar->addStretch();
    bar->addWidget(lblLocation);
    bar->addWidget(cbxLocations);
    if (panel)
        panel->insertWidget(0, gbxOptionBar);
    // The activated signal comes only from a choice made by the user, so filling the drop-down or
    // setting its index in code does not load the list. The type stays as it is; only the location
    // changes.
    connect(cbxLocations, &QComboBox::activated, this,
            [this](int) { LoadList(cbxLocations->currentData().toInt(), FGroupIndex); });

    colDescription = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colDescription", "DESCRIPTION", "Description");
    colDescription->SetOptions(colDescription->Options() + kcoAutoSize);
    colLocationCode = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colLocationCode", "LOCATION_CODE", "Office Code");
    colLocation = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colLocation", "LOCATION", "Location");
    // Adding and editing are both refused in the grid: new records go through actNewRecord,
    // existing ones through OpenCurrentResource.
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdList->OnBeforeEdit = [](QObject *, int, int, bool &Accept) { Accept = false; };
    // The inherited colouring runs first, and the duplicate colour replaces its result only for
    // cells without any state, so a cell that has one keeps the colour it was given.
    grdList->OnCellColoring = [this](QObject *S, int C, int R, TColor &CC, TColor &GC, TKCellState St) {
        grdListCellColoring(S, C, R, CC, GC, St);
        if (St.IsEmpty() && grdList->FieldByName(QStringLiteral("DUPLICATED"), R) == QLatin1String("Y"))
            CC = KalmoraResourceListModuleLocal::DuplicatedColor;
    };
    grdList->installEventFilter(this);

    actPrint->SetVisible(false);
    actNewRecord->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Granted(KalmoraResourceListModuleLocal::ResourceDetailID, KALMORA_PERMISSION_ADD,
                                               LocationID()));
    };
    actNewRecord->OnExecute = [this](TCustomAction *) {
        // An ID of -1 stands for a new resource. With an empty drop-down the location is -1 as
        // well, which OpenResourceDetail replaces with the login location.
        OpenResourceDetail(-1, ResourceTypeOf(FGroupIndex), cbxLocations->count() ? LocationID() : -1);
    };
    // With the shortcut cleared, the key handling in eventFilter runs this action, and that
    // happens only for events of the grid.
    actDeleteRecords->setShortcut(QKeySequence());
    actDeleteRecords->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(Selections()->Count() > 0 && Granted(KalmoraResourceListModuleLocal::ResourceDetailID,
                                                           KALMORA_PERMISSION_DELETE, LocationID()));
    };

    const auto add = [this](const char *AName, const QString &ACaption, const QString &AHint) {
        TCustomAction *a = actPublics->Add(QString::fromLatin1(AName), AHint);
        a->SetCaption(ACaption);
        a->SetHint(AHint);
        return a;
    };
    actMoveUp = add("actMoveUp", QStringLiteral("Move up"), QStringLiteral("Move up"));
    actMoveDown = add("actMoveDown", QStringLiteral("Move Down"), QStringLiteral("Move down"));
    actSortAscending = add("actSortAscending", QStringLiteral("Sort in alphabetic order"),
                           QStringLiteral("Sort resource(s) in alphabetic order"));
    // Shared by the three order actions: a step of -1 or 1 also needs a neighbour on that side,
    // while 0, used for sorting, needs only a filled, focused grid and the order right. With three
    // rows and the first one current, up is refused (0 > 0) and down allowed (0 < 2).
    const auto movable = [this](int AStep) {
        if (grdList->IsEmpty() || !grdList->hasFocus() || !OrderGranted())
            return false;
        const int row = grdList->CurrentRow();
        return AStep < 0 ? row > 0 : AStep > 0 ? row < grdList->RowCount() - 1 : true;
    };
    actMoveUp->OnUpdate = [movable](TCustomAction *A) { A->SetEnabled(movable(-1)); };
    actMoveUp->OnExecute = [this](TCustomAction *) { MoveResource(-1); };
    actMoveDown->OnUpdate = [movable](TCustomAction *A) { A->SetEnabled(movable(1)); };
    actMoveDown->OnExecute = [this](TCustomAction *) { MoveResource(1); };
    actSortAscending->OnUpdate = [movable](TCustomAction *A) { A->SetEnabled(movable(0)); };
    actSortAscending->OnExecute = [this](TCustomAction *) { SortResources(); };
}

// The position in the string is the group index less one: 1 gives P, 2 gives R, 3 gives E and 4
// gives G. Lists follows the same order, so the two must change together.
QString TKalmoraResourceListModuleForm::ResourceTypeOf(int AGroupIndex)
{
    static const QString types = QStringLiteral("PREG");
    return AGroupIndex >= 1 && AGroupIndex <= 4 ? QString(types.at(AGroupIndex - 1)) : QString();
}

// Gives -1 when the drop-down has no current entry, so callers can tell a missing location from a
// real one.
int TKalmoraResourceListModuleForm::LocationID() const
{
    return cbxLocations->currentData().isValid() ? cbxLocations->currentData().toInt() : -1;
}

bool TKalmoraResourceListModuleForm::OrderGranted() const
{
    return Granted(KalmoraResourceListModuleLocal::ResourceOrderRight, KALMORA_PERMISSION_ACCESS, LocationID());
}

void TKalmoraResourceListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // The group index is taken from the module's class and decides the type shown, so it has to be
    // set before LoadList is called at the end.
    if (AModule && AModule->ClassType())
        FGroupIndex = AModule->ClassType()->GroupIndex();
    InitColumns(KalmoraResourceListModuleLocal::Schedule, QStringLiteral("RESOURCE"));
    // A property that was not set reads as 0, and a location not given may also be -1; the test
    // below sends both to the login location.
    int wanted = AModule ? AModule->property("LocationID").toInt() : -1;
    if (wanted <= 0 && LoginUser())
        wanted = LoginUser()->LoginLocationID();
    {
        // Keeps the drop-down silent while it is emptied and refilled. The block ends with this
        // scope, and the list is then loaded once, by the call after it.
        const QSignalBlocker block(cbxLocations);
        cbxLocations->clear();
        const QStringList lines = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("UserLocations"),
                                                    {TKalmoraResourceListModule::ID()}))
                                      .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            // Splitting at the last equals sign lets a location name contain one: "A=B=12" gives
            // the name "A=B" and the ID 12. Lines without the sign, or with nothing before it, are
            // skipped.
            const int eq = line.lastIndexOf(QLatin1Char('='));
            if (eq > 0)
                cbxLocations->addItem(line.left(eq), line.mid(eq + 1).toInt());
        }
        const int at = cbxLocations->findData(wanted);
        // A wanted location that the user's list does not hold falls back to the first entry. On
        // an empty list the index stays at -1.
        cbxLocations->setCurrentIndex(at >= 0 ? at : 0);
        cbxLocations->setEnabled(cbxLocations->count() > 1);
    }
    // With no location to choose from, the context or login value stands.
    LoadList(cbxLocations->count() > 0 ? LocationID() : wanted, FGroupIndex);
}

// Makes the given type and location the current ones and fetches their rows. The location is also
// written to the module's property, the same one initialisation reads, so the module's context
// follows the drop-down.
void TKalmoraResourceListModuleForm::LoadList(int ALocationID, int AGroupIndex)
{
    FGroupIndex = AGroupIndex;
    if (Module())
        Module()->setProperty("LocationID", ALocationID);
    const QString type = ResourceTypeOf(AGroupIndex);
    const QStringList captions = KalmoraResourceListModuleLocal::ActionCaptions(type);
    TCustomAction *const actions[] = {actNewRecord,  actSelectCurrent, actDeselectCurrent, actSelectAll,
                                      actDeselectAll, actPrint,        actDeleteRecords};
    // The count has to match both the array above and the lists of ActionCaptions.
    for (int i = 0; i < 7; ++i) {
        actions[i]->SetCaption(captions[i]);
        actions[i]->SetHint(captions[i]);
    }
    TDataSet *rows = OpenQuery(KalmoraResourceListModuleLocal::Schedule, QStringLiteral("RESOURCE"),
                               {QStringLiteral("LocationID"), QStringLiteral("ResourceType")}, {ALocationID, type});
    // Detached first, so the grid binds to the new rows and not to the fields being freed.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    // Reached with null rows as well; in that case the grid has not been detached from its current
    // data set.
    OpenList(QStringLiteral("Resources"), rows, true);
}

// Needs the access right at the chosen location and a row with a positive ID; otherwise nothing
// happens.
void TKalmoraResourceListModuleForm::OpenCurrentResource()
{
    if (grdList->IsEmpty() || !Granted(KalmoraResourceListModuleLocal::ResourceDetailID, KALMORA_PERMISSION_ACCESS,
                                       LocationID()))
        return;
    const int id = RowID(grdList->CurrentRow()).toInt();
    if (id > 0)
        OpenResourceDetail(id, ResourceTypeOf(FGroupIndex), LocationID());
}

void TKalmoraResourceListModuleForm::OpenResourceDetail(int AResourceID, const QString &AResourceType, int ALocationID)
{
    // The location is settled before the right is tested, because the right depends on it. Testing
    // the raw argument would check a new record without a location against -1 instead of the login
    // location.
    int location = ALocationID;
    if (location <= 0 && LoginUser())
        location = LoginUser()->LoginLocationID();
    if (!Granted(KalmoraResourceListModuleLocal::ResourceDetailID, KALMORA_PERMISSION_ACCESS, location))
        return;
    Launch(KalmoraResourceListModuleLocal::ResourceDetailID, 0,
                     {QStringLiteral("ResourceID"), QStringLiteral("ResourceType"), QStringLiteral("LocationID")},
                     {AResourceID, AResourceType, location});
}

// Swaps the current row with its neighbour, on the server first and then in the grid, so a refusal
// leaves the rows as they were. From row 2 a step of -1 gives row 1; a target before the first or
// after the last row ends the call.
void TKalmoraResourceListModuleForm::MoveResource(int AStep)
{
    TDataSet *ds = dsGrid ? dsGrid->DataSet() : nullptr;
    const int row = grdList->CurrentRow(), other = row + AStep;
    if (!ds || AStep == 0 || row < 0 || other < 0 || other >= grdList->RowCount())
        return;
    // Both IDs are read before anything moves, since the row numbers no longer name the same
    // resources after the swap. If resource 7 has ORDINAL 1 and resource 9 has ORDINAL 2, moving 9
    // up leaves 9 with 1 and 7 with 2.
    const QString id = RowID(row), neighbour = RowID(other);
    if (VarToInt(CallFunc(KalmoraResourceListModuleLocal::Schedule, QStringLiteral("ChangeResourceOrder"),
                          {id.toInt(), neighbour.toInt()})) <= 0)
        return;
    // Each position keeps its ORDINAL; everything else changes places.
    if (!SwapRowValues(id.toInt(), neighbour.toInt(), QStringLiteral("ORDINAL")))
        return;
    // The move actions are enabled only while the grid has the focus, so giving it back lets the
    // user move the same resource again at once.
    grdList->setFocus();
}

void TKalmoraResourceListModuleForm::SortResources()
{
    if (!KalmoraCustomResources ||
        !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("You have asked to sort this list alphabetically. Once complete, this sort can only be "
                           "altered manually."),
            true))
        return;
    // The new order is made on the server, so the rows are fetched again instead of being
    // rearranged here. A result of 0 or less leaves the list untouched.
    if (VarToInt(CallFunc(KalmoraResourceListModuleLocal::Schedule, QStringLiteral("SortResource"),
                          {ResourceTypeOf(FGroupIndex), LocationID()})) > 0)
        LoadList(LocationID(), FGroupIndex);
}

// Returns false only when the question is refused or cannot be asked. Once the server has been
// called the result is true, even if some resources were kept; the warning tells the user about
// those.
bool TKalmoraResourceListModuleForm::DeleteRecords(const QString &AIDs)
{
    if (!KalmoraCustomResources ||
        !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("Deleting resource(s) will remove all associated appointments.\nAre you sure you want to "
                           "delete the resource(s)?")))
        return false;
    // The IDs arrive separated by commas, and their number is compared with the number archived:
    // for "4,7,9" an answer of 2 brings up the warning, an answer of 3 does not.
    const int flagged = int(AIDs.split(QLatin1Char(','), Qt::SkipEmptyParts).size());
    const int archived =
        VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveResources"), {AIDs, "N"}));
    if (archived < flagged)
        KalmoraCustomResources->ShowMessage(
            mtWarning, QStringLiteral("Deleting resource(s)..."), QStringLiteral("Failed to delete resource(s)!"),
            QStringLiteral("Sorry, The resource(s) cannot be deleted since future appointment(s) exist."));
    return true;
}

bool TKalmoraResourceListModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const QStringList &lists = KalmoraResourceListModuleLocal::Lists;
    bool result = TKalmoraListModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    switch (OptionID) {
    case 0:
        // An index outside the lists gives an empty string here instead of failing.
        AOption = lists.value(FGroupIndex - 1);
        break;
    case 1:
        // Filled in only when the inherited method has left the option empty.
        if (AOption.isEmpty())
            AOption = lists.join(QStringLiteral("\r\n"));
        break;
    case 3: {
        QString name, value;
        // Adding one reverses the "group index - 1" of Lists: a parsed 2 becomes group 3,
        // equipment. Values outside 1 to 4 and the type already shown are ignored.
        const int chosen = ParseOption(AOption, name, value) + 1;
        if (chosen >= 1 && chosen <= 4 && chosen != FGroupIndex) {
            // The location is handed to the new list, whose initialisation looks for it in the
            // module's property, so the user stays at the same location when changing type.
            const int location = LocationID();
            TKCustomModule *self = Module();
            Launch(TKalmoraResourceListModule::ID(), chosen, {QStringLiteral("LocationID")}, {location});
            if (self)
                self->Close();
            result = false;
        }
        break;
    }
    default:
        break;
    }
    return result;
}

void TKalmoraResourceListModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    // Whatever the inherited method answers in AAllow is overwritten below, so the order of these
    // statements matters.
    TKalmoraListModuleForm::BeforeApply(ADataSetName, AAllow);
    // The list saves nothing itself: its rows only show.
    AAllow = false;
    // Drops what is pending, as there is nothing left to send: a move has already been stored by
    // ChangeResourceOrder before the rows are swapped.
    ClearChanges();
}

bool TKalmoraResourceListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == grdList) {
        if (AEvent->type() == QEvent::MouseButtonDblClick) {
            // A double click opens the record and is consumed, so the grid does not handle it as
            // well.
            OpenCurrentResource();
            return true;
        }
        if (ListKeyStep(AEvent, [this] { OpenCurrentResource(); },
                        [this] {
                            // The key goes through the action and its enabled state, so it is
                            // bound by the same conditions: at least one selected row and the
                            // delete right at the location.
                            if (actDeleteRecords->isEnabled())
                                actDeleteRecords->Execute();
                        }))
            return true;
    }
    return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
}

namespace KalmoraResourceListModuleLocal {
// These objects exist for their constructors, which run during static initialisation, before any
// screen is opened. Each resource type has a list module class of its own, and that class supplies
// the group index read at initialisation.
const TKalmoraModuleRegistrar<TKalmoraScheduledRoomListModule> RoomListRegistrar;
const TKalmoraModuleRegistrar<TKalmoraScheduledEquipmentListModule> EquipmentListRegistrar;
const TKalmoraModuleRegistrar<TKalmoraScheduledProviderListModule> ProviderListRegistrar;
const TKalmoraModuleRegistrar<TKalmoraScheduledGroupListModule> GroupListRegistrar;
} // namespace KalmoraResourceListModuleLocal
