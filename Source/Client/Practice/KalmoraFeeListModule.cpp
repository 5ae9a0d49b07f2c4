/*
 * Two set-up lists, one of fees and one of fee packages, load their rows through a service query
 * and show them in a read-only grid that launches a record screen. Initializing a form sets up its
 * columns and calls SearchAll, which resets the search contexts and opens the full list. Typed
 * searches run when an edit loses the focus or its icon is clicked; the IDs found become the
 * search results and the first one is looked up. The module's contexts (LocationID, SearchBy,
 * SearchContext, ContextID) carry the state between these steps. Columns and search edits are
 * added in the derived constructors, after the shared constructor has built the option bar.
 */
#include "KalmoraFeeListModule.h"


#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraCodeTableLists.h"
#include "Shell/KalmoraFormText.h"
#include "StringList.h"
#include "Variants.h"
#include "Finally.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace KalmoraFeeListModuleLocal {

// Constructing these two objects is what registers the modules; nothing else in the code refers to
// them, yet removing one would take its list out of the registration.
const TKalmoraModuleRegistrar<TKalmoraFeeListModule> FeeListRegistrar;
const TKalmoraModuleRegistrar<TKalmoraFeePackageListModule> PackageListRegistrar;

const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// Both lists check the access, add and delete rights against this one screen ID, so a right
// granted for fees holds for packages too.
constexpr int FeeRecordID = KalmoraScreens::FeeDetail;
const QString AllLocations = QStringLiteral("<All Locations>");

// The list's actions go by the names of fees, in the menu and the hint alike.
void Name(TCustomAction *AAction, const QString &AName)
{
    AAction->SetCaption(AName);
    AAction->SetHint(AName);
}

} // namespace KalmoraFeeListModuleLocal

TKalmoraFeeListModule::TKalmoraFeeListModule(QObject *AOwner) : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("fee(s)");
}

TKCustomModuleFormClass TKalmoraFeeListModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraFeeListModuleForm>();
}

TKalmoraFeePackageListModule::TKalmoraFeePackageListModule(QObject *AOwner) : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("package(s)");
}

TKCustomModuleFormClass TKalmoraFeePackageListModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraFeePackageListModuleForm>();
}

// ---------------------------------------------------------------------------

TKalmoraCustomFeeListModuleForm::TKalmoraCustomFeeListModuleForm(QObject *AOwner, QWidget *AParent,
                                                                 const QString &ARecordModule)
    : TKalmoraListModuleForm(AOwner, AParent), FRecordModule(ARecordModule)
{
    using namespace KalmoraFeeListModuleLocal;
    grdList->TrueString = QStringLiteral("Y");
    grdList->FalseString = QStringLiteral("N");
    // Rows are made by the record screen, never in the grid.
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    // A double click and the Enter keys share OpenCurrent, so both get the same test of row and
    // right.
    grdList->OnDblClick = [this](QObject *) { OpenCurrent(); };
    grdList->OnKeyDown = [this](QObject *, int &Key, TKShiftState) {
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            OpenCurrent();
            // Zeroing the key, which is passed by reference, marks it as used so that the grid
            // does not act on it as well.
            Key = 0;
        } else if (Key == Qt::Key_Delete) {
            actDeleteRecords->Execute();
            Key = 0;
        }
    };
    // The action gives up its own shortcut because the grid's key handler above already runs it on
    // Delete; a key pressed in a search edit then stays with the edit.
    actDeleteRecords->setShortcut(QKeySequence());
    // Default for a list that sets no handler of its own; both derived constructors replace it
    // with a test of the add right.
    actNewRecord->OnUpdate = [](TCustomAction *A) { A->SetEnabled(false); };
    // Deleting works on flagged rows, not on the current one: with nothing flagged the action is
    // disabled even when a row is current.
    actDeleteRecords->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(Selections()->Count() > 0 && Granted(FeeRecordID, KALMORA_PERMISSION_DELETE, -1));
    };
    gbxOptions = KalmoraCodeTables::NewOptionBar(Panel1, QStringLiteral("gbxOptions"));
    actSearch = actPublics->Add(QStringLiteral("actSearch"), QStringLiteral("Search"));
    actSearch->setShortcut(QKeySequence(Qt::Key_F3));
    actSearch->SetVisible(false);
    actSearch->OnExecute = [this](TCustomAction *) {
        // The derived constructor creates edtCode after this handler is bound, so the member is
        // read when the action runs and tested for null.
        if (edtCode)
            edtCode->setFocus();
    };
}

TKDBCustomColumn *TKalmoraCustomFeeListModuleForm::AddColumn(TKDBCustomColumn *AColumn, const char *AField)
{
    AColumn->setObjectName(QStringLiteral("col") + QString::fromLatin1(AField));
    AColumn->SetFieldName(QString::fromLatin1(AField));
    // Clearing the two options makes the column read-only and fixes the order to the one the query
    // delivers.
    AColumn->SetOptions(AColumn->Options() - kcoCanEdit - kcoCanSort);
    return AColumn;
}

void TKalmoraCustomFeeListModuleForm::AddCodeAndDescriptionColumns()
{
    AddColumn(grdList->AddColumn<TKDBTextColumn>(), "CODE");
    TKDBCustomColumn *description = AddColumn(grdList->AddColumn<TKDBTextColumn>(), "DESCRIPTION");
    description->SetOptions(description->Options() + kcoAutoSize);
}

QLineEdit *TKalmoraCustomFeeListModuleForm::AddSearchEdit(const QString &ACaption, const char *AName,
                                                          std::function<bool(const QString &)> ASearch)
{
    // The cast relies on the option bar having a horizontal layout. Widgets are appended, so the
    // order of the calls in a derived constructor is the order on screen.
    auto *bar = static_cast<QHBoxLayout *>(gbxOptions->layout());
    auto *edit = new QLineEdit(gbxOptions);
    bar->addWidget(KalmoraCaptionFor(edit, ACaption));
    edit->setObjectName(QString::fromLatin1(AName));
    edit->setMaximumWidth(180);
    QAction *find = edit->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::TrailingPosition);
    // Clicking the icon runs the search while the edit may still hold the focus. After a miss the
    // focus moves to the code edit, whose FocusIn clears all search texts; if the code edit
    // already has the focus, no such event comes and the typed text stays for correction.
    connect(find, &QAction::triggered, this, [this, edit] {
        if (!FSearches.value(edit)(edit->text()) && edtCode)
            edtCode->setFocus();
    });
    // The filter turns focus changes into searches. It acts only on edits that are keys of
    // FSearches, so the entry below is needed as much as the filter itself.
    edit->installEventFilter(this);
    bar->addWidget(edit);
    FSearchEdits << edit;
    FSearches.insert(edit, std::move(ASearch));
    return edit;
}

// Reloads the list when the context record is missing from it, before the inherited activation
// runs. With rows 12 and 40 loaded, a ContextID of 57 causes a SearchAll, while 40 does not; an ID
// of 0 or less counts as listed, so the scan is skipped.
void TKalmoraCustomFeeListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    if (TKCustomModule *module = Module()) {
        const int id = module->GetContexts(QStringLiteral("ContextID")).toInt();
        bool listed = id <= 0;
        for (int r = 0; r < grdList->RowCount() && !listed; ++r)
            listed = VarToInt(grdList->FieldByName(QStringLiteral("ID"), r)) == id;
        if (!listed)
            SearchAll();
    }
    TKalmoraListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
}

// Drops the hits together with the text of every search edit, so that no edit shows a text whose
// results are gone.
void TKalmoraCustomFeeListModuleForm::ResetSearch()
{
    ClearSearchResults();
    for (QLineEdit *edit : std::as_const(FSearchEdits))
        edit->clear();
}

bool TKalmoraCustomFeeListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (auto *edit = qobject_cast<QLineEdit *>(AWatched); edit && FSearches.contains(edit)) {
        if (AEvent->type() == QEvent::FocusIn) {
            // Entering an edit starts a fresh search: the texts of all edits are cleared, so at
            // most one of them holds a typed text at a time.
            ResetSearch();
        } else if (AEvent->type() == QEvent::FocusOut && !edit->text().isEmpty()) {
            // A search without a hit leaves the user in the code edit.
            if (!FSearches.value(edit)(edit->text()) && edtCode && edtCode->isVisible())
                edtCode->setFocus();
        }
    }
    // The event is passed on in every case, since the edit still needs it for its own focus
    // handling.
    return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
}

// Blank text or a missing module answers false before any context or earlier hit is touched.
// Otherwise the answer is that of SearchFirst, which the callers use to decide whether the focus
// goes to the code edit.
bool TKalmoraCustomFeeListModuleForm::Search(int AKind, const QString &AFunc, const QString &AText,
                                             const QVariantList &AExtra)
{
    TKCustomModule *module = Module();
    if (!module || AText.trimmed().isEmpty())
        return false;
    module->SetContexts(QStringLiteral("SearchBy"), AKind);
    // The context keeps the text as typed while the service gets it in upper case: "ab1" is stored
    // as "ab1" and sent as "AB1", as the first argument, ahead of those in AExtra.
    module->SetContexts(QStringLiteral("SearchContext"), AText);
    // Old hits must go before the loop adds new ones, or a second search would step through the
    // results of both.
    ClearSearchResults();
    for (const QString &id : VarToLines(
             CallFunc(KalmoraFeeListModuleLocal::Housekeeping, AFunc, QVariantList{AText.toUpper()} + AExtra)))
        SearchResults()->Add(id.trimmed());
    return SearchFirst();
}

void TKalmoraCustomFeeListModuleForm::OpenCurrent()
{
    if (grdList->IsEmpty() || !Granted(KalmoraFeeListModuleLocal::FeeRecordID, KALMORA_PERMISSION_ACCESS, -1))
        return;
    const int id = VarToInt(grdList->FieldByName(QStringLiteral("ID"), grdList->CurrentRow()));
    // A row with an ID of 0 or less is not opened. The record module was fixed at construction,
    // which is how one method serves both lists.
    if (id > 0)
        Launch(FRecordModule, {QStringLiteral("FeeID"), QStringLiteral("LocationID")}, {id, -1});
}

// Answers false, with no call made, when the user declines or the resources object that asks the
// question does not exist. Packages take the same path: their IDs also go to ArchiveRecord with
// TBL_FEE.
bool TKalmoraCustomFeeListModuleForm::DeleteRecords(const QString &AIDs)
{
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete the fee(s)?")))
        return false;
    CallFunc(KalmoraFeeListModuleLocal::Housekeeping, QStringLiteral("ArchiveRecord"), {QStringLiteral("TBL_FEE"), AIDs});
    return true;
}

void TKalmoraCustomFeeListModuleForm::BeforeApply(const QString &, bool &AAllow)
{
    // The lists only show what the record screens saved.
    AAllow = false;
    // Changes are discarded as well as refused, so none stay pending for the next apply.
    ClearChanges();
}

// ---------------------------------------------------------------------------

TKalmoraFeeListModuleForm::TKalmoraFeeListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCustomFeeListModuleForm(AOwner, AParent, QStringLiteral("M_0_7"))
{
    using namespace KalmoraFeeListModuleLocal;
    setObjectName(QStringLiteral("KalmoraFeeListModuleForm"));
    setWindowTitle(QStringLiteral("Fee List"));
    AddCodeAndDescriptionColumns();
    AddColumn(grdList->AddColumn<TKDBCheckBoxColumn>(), "PAYORRATE");
    AddColumn(grdList->AddColumn<TKDBTextColumn>(), "RATE_STRING");
    colLocation = AddColumn(grdList->AddColumn<TKDBTextColumn>(), "LOCATION");
    // Only the displayed text changes; the field itself stays empty for a fee without a location.
    colLocation->OnCellFormatting = [](TKCustomColumn *, int, QString &AText, TColor &, QFont &, TKCellState) {
        if (AText.isEmpty())
            AText = AllLocations;
    };
    // The status text depends on the ledger account alone: an ID of 14 gives an empty text, an ID
    // of 0 gives "0".
    colStatus->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        AText = VarToInt(grdList->FieldByName(QStringLiteral("LEDGERACCOUNT_ID"), ARow)) > 0 ? QString()
                                                                                             : QStringLiteral("0");
    };

    auto *bar = static_cast<QHBoxLayout *>(gbxOptions->layout());
    // A choice by the user goes through ChooseLocation, which stores the office and reloads the
    // list.
    cbxLocations = KalmoraCodeTables::AddLocationChoice(this, gbxOptions, QStringLiteral("LOCATION:"),
                                                        [this](int AID) { ChooseLocation(AID); });
    bar->addSpacing(12);
    edtCode = AddSearchEdit(QStringLiteral("Code:"), "edtCode", [this](const QString &T) { return SearchByCode(T); });
    bar->addStretch();

    Name(actNewRecord, QStringLiteral("New fee"));
    Name(actSelectCurrent, QStringLiteral("Flag current fee"));
    Name(actDeselectCurrent, QStringLiteral("Unflag current fee"));
    Name(actSelectAll, QStringLiteral("Flag all fees"));
    Name(actDeselectAll, QStringLiteral("Unflag all fees"));
    Name(actPrint, QStringLiteral("Print fee listing"));
    Name(actDeleteRecords, QStringLiteral("Delete selected fee(s)"));
    actNewRecord->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(FeeRecordID, KALMORA_PERMISSION_ADD, -1)); };
    // The right is tested again here because running an action need not follow an update of its
    // state. A FeeID of -1 asks for a new fee; with office 3 chosen the screen receives -1 and 3,
    // with no valid choice -1 and 0.
    actNewRecord->OnExecute = [this](TCustomAction *) {
        if (Granted(FeeRecordID, KALMORA_PERMISSION_ADD, -1))
            Launch(QStringLiteral("M_0_7"), {QStringLiteral("FeeID"), QStringLiteral("LocationID")},
                   {-1, cbxLocations->ValueExists() ? cbxLocations->AsInteger() : 0});
    };
    actPrint->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(KalmoraScreens::FeeListingReport, KALMORA_PERMISSION_ACCESS, -1)); };
    actPrint->OnExecute = [this](TCustomAction *) { PrintListing(QStringLiteral("FeeListing")); };
}

void TKalmoraFeeListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraFeeListModuleLocal;
    TKalmoraCustomFeeListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    {
        BeginUpdate();
        // Ends the update on every way out of the block, an exception included. The block closes
        // before SearchAll, so the list is loaded outside the update.
        TFinally endUpdate{[this] { EndUpdate(); }};
        const int offices = VarToLines(CallFunc(Lookup, QStringLiteral("Contact"), {QStringLiteral("LO")})).size();
        QStringList locations = VarToLines(CallFunc(Lookup, QStringLiteral("UserLocations"), {TKalmoraFeeListModule::ID()}));
        // With exactly one office the column would say the same in each row, so it is hidden.
        colLocation->SetVisible(offices != 1);
        cbxLocations->setEnabled(true);
        // With one office and one location for the user there is nothing to choose: the entry is
        // given the value 0, which means all, and the box is locked. "Main=4" becomes "Main=0",
        // and a plain "Main" gets "=0" appended. Cutting at the last equals sign keeps a name that
        // contains one.
        if (offices == 1 && locations.size() == 1) {
            locations[0] = TKCustomComboBox::ValuePart(locations[0]).isEmpty()
                               ? locations[0] + QStringLiteral("=0")
                               : locations[0].left(locations[0].lastIndexOf(QLatin1Char('='))) + QStringLiteral("=0");
            cbxLocations->SetItems(locations);
            cbxLocations->setEnabled(false);
            Module()->SetContexts(QStringLiteral("LocationID"), 0);
        } else {
            // The entry for all offices is offered only when there are several, and not to a user
            // whose own list of locations is empty.
            if (offices > 1 && !locations.isEmpty())
                locations.prepend(AllLocations + QStringLiteral("=0"));
            cbxLocations->SetItems(locations);
        }
        // Set after the items, so that the stored office can be matched to an entry; the
        // single-office branch has already put the context to 0.
        cbxLocations->SetAsInteger(Module()->GetContexts(QStringLiteral("LocationID")).toInt());
        InitColumns(Housekeeping, QStringLiteral("FEE"));
    }
    SearchAll();
}

// The inherited step comes first because it may reload the rows. Then a record in context puts the
// focus in the grid, and otherwise it goes to the code edit, ready for typing.
void TKalmoraFeeListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraCustomFeeListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    if (!Module())
        return;
    QWidget *focus = Module()->GetContexts(QStringLiteral("ContextID")).toInt() > 0 ? static_cast<QWidget *>(grdList)
                                                                                    : static_cast<QWidget *>(edtCode);
    if (focus->isVisible() && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
}

void TKalmoraFeeListModuleForm::SearchAll()
{
    using namespace KalmoraFeeListModuleLocal;
    TKCustomModule *module = Module();
    if (!module)
        return;
    // The full list is not a search result, so kind and text are reset; a search sets kind 1 or 2
    // together with its text.
    module->SetContexts(QStringLiteral("SearchBy"), 0);
    module->SetContexts(QStringLiteral("SearchContext"), QString());
    TDataSet *rows = CreateQuery(Housekeeping, QStringLiteral("FEE"), {QStringLiteral("CountryID"), QStringLiteral("LocationID")},
                                 {KalmoraPracticeCountry(), module->GetContexts(QStringLiteral("LocationID")).toInt()});
    // The grid lets go of its old data set before OpenList brings in the new one. When the query
    // yields null, this step is skipped and the old data set stays attached up to that call.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(QStringLiteral("List.Fee"), rows, true);
}

// Looks within the chosen office only; without a valid choice 0 is sent, the value for all
// offices.
bool TKalmoraFeeListModuleForm::SearchByCode(const QString &ACode)
{
    return Search(1, QStringLiteral("SearchFeeByCode"), ACode,
                  {KalmoraPracticeCountry(), cbxLocations->ValueExists() ? cbxLocations->AsInteger() : 0});
}

void TKalmoraFeeListModuleForm::ChooseLocation(int ALocationID)
{
    if (!Module())
        return;
    // The context has to be written first, since SearchAll takes the office from it and not from
    // the box.
    Module()->SetContexts(QStringLiteral("LocationID"), ALocationID);
    SearchAll();
}

// ---------------------------------------------------------------------------

TKalmoraFeePackageListModuleForm::TKalmoraFeePackageListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCustomFeeListModuleForm(AOwner, AParent, QStringLiteral("M_0_8"))
{
    using namespace KalmoraFeeListModuleLocal;
    setObjectName(QStringLiteral("KalmoraFeePackageListModuleForm"));
    setWindowTitle(QStringLiteral("Fee Package List"));
    AddCodeAndDescriptionColumns();
    // Both package searches pass the country but no office. They differ in kind, 1 for the code
    // and 2 for the description, and in the service function called.
    edtCode = AddSearchEdit(QStringLiteral("Code:"), "edtCode", [this](const QString &T) {
        return Search(1, QStringLiteral("SearchPackageByCode"), T, {KalmoraPracticeCountry()});
    });
    // A description without a hit sends the user to the code edit, not back here, and the typed
    // description is cleared on the way.
    edtDescription = AddSearchEdit(QStringLiteral("Description:"), "edtDescription", [this](const QString &T) {
        return Search(2, QStringLiteral("SearchPackageByDescription"), T, {KalmoraPracticeCountry()});
    });
    static_cast<QHBoxLayout *>(gbxOptions->layout())->addStretch();
    Name(actNewRecord, QStringLiteral("New fee package"));
    Name(actSelectCurrent, QStringLiteral("Flag current fee package"));
    Name(actDeselectCurrent, QStringLiteral("Unflag current fee package"));
    Name(actSelectAll, QStringLiteral("Flag all fee packages"));
    Name(actDeselectAll, QStringLiteral("Unflag all fee packages"));
    Name(actPrint, QStringLiteral("Print fee package listing"));
    // Unlike the fee list, this one binds no print handler, so the action is hidden.
    actPrint->SetVisible(false);
    Name(actDeleteRecords, QStringLiteral("Delete selected fee package(s)"));
    actNewRecord->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(FeeRecordID, KALMORA_PERMISSION_ADD, -1)); };
    // The package screen is launched with the FeeID alone, -1 for a new one; no office is handed
    // over.
    actNewRecord->OnExecute = [this](TCustomAction *) {
        if (Granted(FeeRecordID, KALMORA_PERMISSION_ADD, -1))
            Launch(QStringLiteral("M_0_8"), {QStringLiteral("FeeID")}, {-1});
    };
}

void TKalmoraFeePackageListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraCustomFeeListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    InitColumns(KalmoraFeeListModuleLocal::Housekeeping, QStringLiteral("FEE_PACKAGE"));
    SearchAll();
}

// The grid takes the focus whether or not a record is in context, so no search edit is entered and
// the texts and hits are not reset by coming back.
void TKalmoraFeePackageListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraCustomFeeListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    if (grdList->isVisible())
        grdList->setFocus(Qt::OtherFocusReason);
}

// Works as in the fee list, with the country as the only filter; the grid is likewise detached
// only once the query has given a data set.
void TKalmoraFeePackageListModuleForm::SearchAll()
{
    using namespace KalmoraFeeListModuleLocal;
    TKCustomModule *module = Module();
    if (!module)
        return;
    module->SetContexts(QStringLiteral("SearchBy"), 0);
    module->SetContexts(QStringLiteral("SearchContext"), QString());
    TDataSet *rows = CreateQuery(Housekeeping, QStringLiteral("FEE_PACKAGE"), {QStringLiteral("CountryID")}, {KalmoraPracticeCountry()});
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(QStringLiteral("List.FeePackage"), rows, true);
}
