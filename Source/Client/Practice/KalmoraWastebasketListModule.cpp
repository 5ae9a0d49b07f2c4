/*
 * Lists deleted items of many kinds and restores the flagged ones. The filter text and sort order
 * live in the module's contexts, not in the form: the search box and header clicks write them, and
 * DoSearch reads them back and has the server filter and sort. Flags are kept in FBaskets, a map
 * from basket name to row IDs, and the grid's selection callbacks read and write that map.
 * RecoverRecords sends one call per basket, then clears the flags and updates the module.
 */
#include "KalmoraWastebasketListModule.h"
#include "FieldFormat.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraCodeTableLists.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace KalmoraWastebasketListModuleLocal {

constexpr int RestoreRight = KalmoraActionRights::RestoreDeletedItems;

struct TKindName
{
    int Index;
    const char *Name;
};

// Serves two readers: KindName looks names up here, and the constructor turns each entry into a
// combo item such as "Injury=1". The indexes have gaps, for example between 19 and 33, so an entry
// is found by its Index and never by its position.
const TKindName KindNames[] = {
    {0, "Body part"},         {1, "Injury"},        {2, "Diagnosis"},          {3, "Fee Code"},
    {4, "Division"},          {5, "Ledger Account"}, {6, "Payment Method"},    {7, "Location"},
    {8, "Client"},            {9, "Doctor"},        {10, "Other Contact"},     {11, "Payor"},
    {12, "Provider"},         {13, "Modifier"},     {14, "Contact Category"},  {15, "Room"},
    {16, "Discharge Category"}, {17, "Incident"},   {18, "Service Location"},  {19, "Scheduled Provider"},
    {33, "Equipment"},        {36, "Fee Type"},     {37, "Security User"},     {38, "Security Role"},
    {42, "Group"},            {45, "Adjuster"},
};

TKDBTextColumn *AddText(TKDBGrid *AGrid, const char *AName, const char *AField, const char *ACaption)
{
    auto *c = AGrid->AddColumn<TKDBTextColumn>();
    c->setObjectName(QString::fromLatin1(AName));
    c->SetFieldName(QString::fromLatin1(AField));
    c->Header()->SetCaption(QString::fromLatin1(ACaption));
    // Sorting in the grid is switched off because the server orders the rows; HeaderClicked asks
    // for them again in the new order.
    c->SetOptions(c->Options() - kcoCanSort - kcoCanEdit);
    return c;
}

} // namespace KalmoraWastebasketListModuleLocal

QString TKalmoraWastebasketListModuleForm::KindName(int AKindIndex)
{
    for (const auto &k : KalmoraWastebasketListModuleLocal::KindNames)
        if (k.Index == AKindIndex)
            return QString::fromLatin1(k.Name);
    // An index outside the table gives a null string, so callers must expect an empty name.
    return QString();
}

TKalmoraWastebasketListModuleForm::TKalmoraWastebasketListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    using namespace KalmoraWastebasketListModuleLocal;
    setObjectName(QStringLiteral("KalmoraWastebasketListModuleForm"));

    // KIND_INDEX feeds two columns: this one, which is given the module images, and colKind, which
    // turns the same number into a name.
    colStatus->SetFieldName(QStringLiteral("KIND_INDEX"));
    if (KalmoraGlobalResources)
        colStatus->SetImages(KalmoraGlobalResources->imgModules);
    colKind = grdList->AddColumn<TKDBComboBoxColumn>();
    colKind->setObjectName(QStringLiteral("colKind"));
    colKind->SetFieldName(QStringLiteral("KIND_INDEX"));
    colKind->Header()->SetCaption(QStringLiteral("Kind"));
    colKind->SetOptions(colKind->Options() - kcoCanSort - kcoCanEdit);
    for (const auto &k : KindNames)
        colKind->Items << QStringLiteral("%1=%2").arg(QLatin1String(k.Name)).arg(k.Index);
    colDescription = AddText(grdList, "colDescription", "DESCRIPTION", "Description");
    // Added to the current options, so the sort and edit flags AddText removed stay removed.
    colDescription->SetOptions(colDescription->Options() + kcoAutoSize);
    // The filter box sits in the grid's input row over the description. Its
    // button, or leaving it with a text (the same text too), filters.
    edtSearch = AddColumnSearchEdit(colDescription, QStringLiteral("edtSearch"), 1024,
                                    [this] { ApplyFilter(edtSearch->text()); });
    // Lets eventFilter below see the box lose the focus.
    edtSearch->installEventFilter(this);
    colDeletedOn = grdList->AddColumn<TKDBDateColumn>();
    colDeletedOn->setObjectName(QStringLiteral("colDeletedOn"));
    colDeletedOn->SetFieldName(QStringLiteral("DELETED_ON"));
    colDeletedOn->Header()->SetCaption(QStringLiteral("Deleted On"));
    colDeletedOn->SetOptions(colDeletedOn->Options() - kcoCanSort - kcoCanEdit);
    colDeletedOn->DisplayFormat = FieldFormat::WithSettingsClock(QStringLiteral("dddd, mmmm dd, yyyy hh:nn AM/PM"));
    colKind->SetWidth(130);
    colDeletedBy = AddText(grdList, "colDeletedBy", "DELETED_BY", "Deleted By");
    // Nothing is added or edited here.
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdList->OnBeforeEdit = [](QObject *, int, int, bool &Accept) { Accept = false; };
    actNewRecord->SetVisible(false);
    actPrint->SetVisible(false);
    actSelectCurrent->SetHint(QStringLiteral("Flag current record"));
    actDeselectCurrent->SetHint(QStringLiteral("Unflag current record"));
    actSelectAll->SetHint(QStringLiteral("Flag all records"));
    actDeselectAll->SetHint(QStringLiteral("Unflag all records"));

    // The delete action restores instead.
    actDeleteRecords->SetHint(QStringLiteral("Recover selected record(s)"));
    actDeleteRecords->SetCaption(QStringLiteral("Recover"));
    // The base action deletes; without clearing its shortcut, a key meant for deleting would start
    // a restore.
    actDeleteRecords->setShortcut(QKeySequence());
    // Enabled only while exactly one basket holds flags: with items of two baskets flagged the
    // action is off until one basket is unflagged. This relies on SetFlag removing a basket once
    // its last flag is gone.
    actDeleteRecords->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && FBaskets.size() == 1 && Granted(RestoreRight, KALMORA_PERMISSION_ACCESS, -1));
    };
    actDeleteRecords->OnExecute = [this](TCustomAction *) { RecoverRecords(); };

    actShowAll = actPublics->Add(QStringLiteral("actShowAll"), QStringLiteral("Show all deleted item(s)"));
    actShowAll->SetHint(QStringLiteral("Show all deleted item(s)"));
    actShowAll->setShortcut(QKeySequence(Qt::Key_F4));
    actShowAll->OnExecute = [this](TCustomAction *) { ShowAll(); };

    // Flags by basket and key.
    grdList->OnGetSelected = [this](QObject *, int Index, bool &Selected) { Selected = !IsUpdating() && IsFlagged(Index); };
    // SetFlag is the single place where one row's flag changes, so the map and the status line
    // stay in step.
    grdList->OnSetSelected = [this](QObject *, int Index, bool Selected) { SetFlag(Index, Selected); };
    grdList->OnCellClick = [this](QObject *, int ACol, int ARow) {
        // A click in the first column toggles the row, but not during a multiple selection, where
        // the grid sets the flags itself and a toggle would undo them.
        if (ACol == 0 && !grdList->MultiSelecting())
            grdList->SetSelected(ARow, !IsFlagged(ARow));
    };
    colFlags->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        AText = !IsUpdating() && IsFlagged(ARow) ? QStringLiteral("2") : QStringLiteral("-1");
    };
    grdList->OnHeaderClick = [this](QObject *, int ACol) { HeaderClicked(ACol); };
}

// ---- view ------------------------------------------------------------------

void TKalmoraWastebasketListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // The base class is told about a null module too, but nothing can be loaded without one.
    if (!AModule)
        return;
    InitColumns(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("RecycleBin"));
    colStatus->Header()->SetCaption(QStringLiteral("!"));
    {
        // Restoring the saved filter must not look like typing, so the box's signals are blocked
        // until the text is set; the one search follows below.
        const QSignalBlocker block(edtSearch);
        edtSearch->setText(AModule->GetContexts(QStringLiteral("SearchContext")).toString());
    }
    DoSearch();
}

void TKalmoraWastebasketListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    if (edtSearch->isVisible() && edtSearch->isEnabled())
        edtSearch->setFocus(Qt::OtherFocusReason);
}

void TKalmoraWastebasketListModuleForm::DoSearch()
{
    TKCustomModule *module = Module();
    if (!module)
        return;
    // Sent along as CountryID, so the query runs for the country of the practice.
    const int country = KalmoraPracticeCountry();
    TDataSet *rows = OpenQuery(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("RecycleBin"),
                               {QStringLiteral("SearchContext"), QStringLiteral("CountryID"), QStringLiteral("SortBy")},
                               {module->GetContexts(QStringLiteral("SearchContext")).toString(), country,
                                module->GetContexts(QStringLiteral("SortBy")).toInt()});
    // The old rows are detached only when the query brought new ones.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(QStringLiteral("List.Wastebasket"), rows, true);
    // Comes after OpenList, because the status text takes its record count from the data set now
    // attached.
    RefreshStatus();
}

bool TKalmoraWastebasketListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // An emptied box does not filter when left, so the previous filter stays in force until
    // ShowAll or the box's button is used. The event is only watched; the base class still gets
    // it.
    if (AWatched == edtSearch && AEvent->type() == QEvent::FocusOut && !edtSearch->text().isEmpty() && Module())
        ApplyFilter(edtSearch->text());
    return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
}

void TKalmoraWastebasketListModuleForm::ApplyFilter(const QString &AText)
{
    // Stored before DoSearch, which takes the filter from the context and not from a parameter.
    if (TKCustomModule *module = Module())
        module->SetContexts(QStringLiteral("SearchContext"), AText);
    DoSearch();
    // Moving to the grid takes the focus from the search box. After ShowAll the box is already
    // empty, so eventFilter does not start a second search.
    if (!grdList->IsEmpty() && grdList->isVisible())
        grdList->setFocus(Qt::OtherFocusReason);
}

void TKalmoraWastebasketListModuleForm::ShowAll()
{
    // Must come before ApplyFilter: with text still in the box, the loss of focus would filter by
    // it again.
    edtSearch->clear();
    ApplyFilter(QString());
}

void TKalmoraWastebasketListModuleForm::HeaderClicked(int ACol)
{
    TKCustomModule *module = Module();
    if (!module || ACol < 0 || ACol >= grdList->Columns()->Count())
        return;
    TKCustomColumn *column = grdList->Columns()->GetItem(ACol);
    // SortBy 0 is the order by kind, and also what an unset context converts to. It is therefore
    // the starting order, and no column is marked as sorted for it.
    if (column == colKind) {
        colKind->SetSorted(false);
        colKind->SetSortKind(kskAscending);
        colDescription->SetSorted(false);
        colDeletedOn->SetSorted(false);
        module->SetContexts(QStringLiteral("SortBy"), 0);
    } else if (column == colDescription) {
        // Already in this order: a second click neither reverses it nor queries again.
        if (colDescription->Sorted())
            return;
        colDescription->SetSortKind(kskAscending);
        colDescription->SetSorted(true);
        colDeletedOn->SetSorted(false);
        module->SetContexts(QStringLiteral("SortBy"), 1);
    } else if (column == colDeletedOn) {
        if (colDeletedOn->Sorted())
            return;
        // The newest deletions come first, unlike the other two orders, which ascend.
        colDeletedOn->SetSortKind(kskDescending);
        colDeletedOn->SetSorted(true);
        colDescription->SetSorted(false);
        module->SetContexts(QStringLiteral("SortBy"), 2);
    } else {
        return;
    }
    DoSearch();
}

// ---- flags -------------------------------------------------------------------

bool TKalmoraWastebasketListModuleForm::IsFlagged(int ARow) const
{
    // The grid may ask while no data is attached or with a row that is gone, so the range is
    // checked before any field is read.
    if (!grdList->IsDataSetAvailable() || ARow < 0 || ARow >= grdList->RowCount())
        return false;
    const QString basket = grdList->FieldByName(QStringLiteral("BASKET"), ARow);
    auto it = FBaskets.constFind(basket);
    // Both the basket and the ID must match, so ID 7 flagged in one basket does not mark row 7 of
    // another.
    return it != FBaskets.constEnd() && it->contains(RowID(ARow).toInt());
}

void TKalmoraWastebasketListModuleForm::SetFlag(int ARow, bool AFlagged)
{
    if (!grdList->IsDataSetAvailable() || ARow < 0 || ARow >= grdList->RowCount())
        return;
    const QString basket = grdList->FieldByName(QStringLiteral("BASKET"), ARow);
    const QString id = RowID(ARow);
    // A row without basket or ID could not be named to the server later, so it is never flagged.
    if (basket.isEmpty() || id.isEmpty())
        return;
    if (AFlagged) {
        QList<int> &ids = FBaskets[basket];
        // Keeps each ID once; a duplicate would raise FlaggedCount and be sent twice.
        if (!ids.contains(id.toInt()))
            ids << id.toInt();
    } else {
        auto it = FBaskets.find(basket);
        if (it != FBaskets.end()) {
            it->removeAll(id.toInt());
            // An emptied basket has to go. If it stayed, unflagging the last item of one basket
            // and flagging one of another would leave two keys, and Recover would stay disabled.
            if (it->isEmpty())
                FBaskets.erase(it);
        }
    }
    grdList->update();
    RefreshStatus();
}

int TKalmoraWastebasketListModuleForm::FlaggedCount() const
{
    // Sums over the baskets: {3, 7} in one and {12} in another give 3.
    int n = 0;
    for (const QList<int> &ids : FBaskets)
        n += int(ids.size());
    return n;
}

void TKalmoraWastebasketListModuleForm::ClearSelections()
{
    // The flags live in this form's own map, so it is emptied before the base class clears its
    // selection.
    FBaskets.clear();
    TKalmoraListModuleForm::ClearSelections();
}

void TKalmoraWastebasketListModuleForm::RefreshStatus()
{
    // DataSet() is used below without a null check, so this test has to come first.
    if (!grdList->IsDataSetAvailable())
        return;
    QString unit;
    if (TKCustomModule *module = Module())
        unit = module->GetContexts(QStringLiteral("MUnit")).toString();
    ShowStatus(StatusText(dsGrid->DataSet()->RecordCount(), unit, FlaggedCount()));
}

// ---- restore -------------------------------------------------------------------

bool TKalmoraWastebasketListModuleForm::RecoverRecords()
{
    TKCustomModule *module = Module();
    if (!module || FBaskets.isEmpty())
        return false;
    // Pending changes go out first; if that fails, nothing is asked or recovered.
    if (!SendChanges())
        return false;
    // Without the resources object no question can be shown, and that counts as a No.
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("You have asked to recover %1 item(s), click YES to continue or NO to Cancel.")
                .arg(FlaggedCount())))
        return false;
    for (auto it = FBaskets.cbegin(); it != FBaskets.cend(); ++it) {
        if (it.key().isEmpty() || it->isEmpty())
            continue;
        // One comma-separated text per basket, such as "3,7", sent together with the basket's name
        // because the IDs mean nothing without it.
        QStringList ids;
        for (int id : *it)
            ids << QString::number(id);
        CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("RecoverRecord"), {it.key(), ids.join(QLatin1Char(','))});
    }
    // Only after the loop, since it empties the map being walked, and before the update, so the
    // refreshed list starts without flags.
    ClearSelections();
    module->Update();
    return true;
}

namespace KalmoraWastebasketListModuleLocal {
const TKalmoraModuleRegistrar<TKalmoraWastebasketListModule> Registrar;
} // namespace KalmoraWastebasketListModuleLocal
