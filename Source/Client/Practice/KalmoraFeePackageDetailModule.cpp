/*
 * Edits one fee package: three edits bound to the package record, and a grid of its item rows
 * below them. The package's id lives in the module's FeeID context, and zero or less means that
 * the package is not stored yet; loading, saving and most of the actions ask GetFeeID for it.
 * Edits mark a named data set as changed, and saving comes back through BeforeApply and
 * ApplyDataSet. Item rows carry the package's id, so a new package has to be stored before its
 * first item. Which items are selected is kept outside the data, as a list of item IDs that each
 * load of the items empties.
 */
#include "KalmoraFeePackageDetailModule.h"


#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "LocaleFormat.h"
#include "Pages/OrbelPageControl.h"
#include "Practice/KalmoraFeeDetailModule.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace KalmoraFeePackageDetailModuleLocal {

// Nothing below reads this object; what it does, it does while being constructed with the
// program's other statics.
const TKalmoraModuleRegistrar<TKalmoraFeePackageDetailModule> Registrar;

const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// These names are the keys of change tracking: binding, marking, testing and applying a data set
// must all use the same string, or a change is recorded under one name and looked for under
// another.
const QString PackageDataSet = QStringLiteral("FeePackage.Detail");
const QString ItemsDataSet = QStringLiteral("FeePackage.Items");
const QString FeeIDContext = QStringLiteral("FeeID");
const QString PackageListName = QStringLiteral("M_5_6");
constexpr int PackageListID = KalmoraScreens::FeeCodes;
// What a move exchanges: everything but ID and ORDINAL.
const char *const ItemFields[] = {"PACKAGE_ID", "FEE_ID", "RATE", "DURATION", "VISITS", "QUANTITY", "UNITS",
                                  "UNIT_DURATION", "MODIFIER_CODE1", "MODIFIER_CODE2", "MODIFIER_CODE3", "MODIFIER_CODE4"};

} // namespace KalmoraFeePackageDetailModuleLocal

TKCustomModuleFormClass TKalmoraFeePackageDetailModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraFeePackageDetailModuleForm>();
}

// The order of the steps matters: the edits and the grid bind to the two data sources, so those
// come first, and BuildItemActions hands grdItems on by value, so the grid has to exist by then.
TKalmoraFeePackageDetailModuleForm::TKalmoraFeePackageDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDetailModuleForm(AOwner, AParent), FSelection(std::make_unique<TStringList>())
{
    using namespace KalmoraFeePackageDetailModuleLocal;
    setObjectName(QStringLiteral("KalmoraFeePackageDetailModuleForm"));
    setWindowTitle(QStringLiteral("Fee Package Detail"));
    // Set to sorted before any ID goes in, because the flag column looks IDs up here with Find for
    // the cells it formats.
    FSelection->SetSorted(true);
    dsPackage = new TKDataSource(this);
    dsPackage->setObjectName(QStringLiteral("dsPackage"));
    // The mark follows the data in both directions: an edit that is taken back also takes the
    // package off the list of changes. While FUpdating is set the form itself is changing the
    // record, and that must not count as an edit by the user.
    dsPackage->OnChange = [this](QObject *) {
        if (FUpdating)
            return;
        if (dsPackage->Modified())
            MarkChanged(KalmoraFeePackageDetailModuleLocal::PackageDataSet);
        else
            ForgetChange(KalmoraFeePackageDetailModuleLocal::PackageDataSet);
    };
    dsItems = new TDataSource(this);
    tshGeneral->SetCaption(QStringLiteral("General"));

    auto *page = new QVBoxLayout(tshGeneral);
    BuildDescriptionGroup(page);
    BuildItemsGroup(page);
    BuildPackageActions();
    BuildItemActions();
    // A package is a fee row: its code and description take what the fee's columns hold.
    InitLabels(Housekeeping, QStringLiteral("FEE_DETAIL"), dsPackage, false);
}


// Code, description and usage rule of the package.
void TKalmoraFeePackageDetailModuleForm::BuildDescriptionGroup(QVBoxLayout *page)
{
    auto *description = new QGroupBox(QStringLiteral("Description"), tshGeneral);
    auto *grid = new QGridLayout(description);
    // The edits read and write dsPackage directly, so no code here copies values between screen
    // and record. A misspelt field name would show up at run time, not when compiling.
    const auto bind = [this](TKCustomEdit *AEdit, const char *AName, const char *AField) {
        AEdit->setObjectName(QString::fromLatin1(AName));
        AEdit->SetDataSource(dsPackage);
        AEdit->SetFieldName(QString::fromLatin1(AField));
    };
    edtCode = new TKTextEdit(description);
    bind(edtCode, "edtCode", "CODE");
    edtDescription = new TKTextEdit(description);
    bind(edtDescription, "edtDescription", "DESCRIPTION");
    memUsageRule = new TKMemo(description);
    bind(memUsageRule, "memUsageRule", "USAGE_RULE");
    memUsageRule->setMinimumHeight(48);
    grid->addWidget(new QLabel(QStringLiteral(" Code"), description), 0, 0);
    grid->addWidget(edtCode, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral(" Description"), description), 1, 0);
    grid->addWidget(edtDescription, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral(" Usage Rule"), description), 2, 0);
    grid->addWidget(memUsageRule, 2, 1);
    // The captions keep their width; the edits take the rest.
    grid->setColumnStretch(1, 1);
    page->addWidget(description);
}

// The grid of the package's fees and how it reacts.
void TKalmoraFeePackageDetailModuleForm::BuildItemsGroup(QVBoxLayout *page)
{
    auto *fees = new QGroupBox(QStringLiteral("Fee(s)"), tshGeneral);
    auto *feesLayout = new QVBoxLayout(fees);
    grdItems = new TKDBGrid(fees);
    grdItems->setObjectName(QStringLiteral("grdItems"));
    grdItems->SetOptions(TKGridOptions{kgoGrid, kgoHeader, kgoNavigateCell, kgoColumnResizing, kgoUseDefaultValues});
    // Rows are meant to come from NewItem, which stores a new package first, so the grid is told
    // not to append one by itself at the end.
    grdItems->AutoAppendAtEof = false;
    grdItems->SetDataSource(dsItems);
    // This column has no field behind it. It must stay the first one, since OnEditAccept below
    // treats column 0 as the one that holds no data.
    auto *flags = grdItems->AddColumn<TKDBImageColumn>();
    flags->SetWidth(21);
    flags->SetOptions({kcoCanClick});
    // The flag is worked out from FSelection each time a cell is formatted: a row whose ID is in
    // the list gets the text 2, any other gets none. Selecting a row therefore leaves its record
    // unmodified.
    flags->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        int at;
        AText = FSelection->Find(grdItems->FieldByName(QStringLiteral("ID"), ARow), at) ? QStringLiteral("2") : QString();
    };
    // Sorting is taken away because MoveItem exchanges a row with its neighbour on screen, which
    // makes sense while the screen shows the rows in their stored order. The column is returned so
    // that the caller can go on to set its width.
    const auto column = [](TKDBCustomColumn *AColumn, const char *AField, const QString &ACaption) {
        AColumn->setObjectName(QStringLiteral("col") + QString::fromLatin1(AField));
        AColumn->SetFieldName(QString::fromLatin1(AField));
        AColumn->Header()->SetCaption(ACaption);
        AColumn->SetOptions(AColumn->Options() - kcoCanSort + kcoCanEdit);
        return AColumn;
    };
    colFee = grdItems->AddColumn<TKDBComboBoxColumn>();
    colFee->Style = TKDBComboStyle::kbsDropdownList;
    column(colFee, "FEE_ID", QStringLiteral("Fee"))->SetWidth(220);
    auto *rate = grdItems->AddColumn<TKDBNumberColumn>();
    rate->FormatMask = LocaleFormat::MoneyMask();
    rate->Precision = 4;
    column(rate, "RATE", QStringLiteral("Rate"));
    column(grdItems->AddColumn<TKDBNumberColumn>(), "DURATION", QStringLiteral("Duration"));
    column(grdItems->AddColumn<TKDBNumberColumn>(), "VISITS", QStringLiteral("Visits"));
    column(grdItems->AddColumn<TKDBNumberColumn>(), "QUANTITY", QStringLiteral("Quantity"));
    column(grdItems->AddColumn<TKDBNumberColumn>(), "UNITS", QStringLiteral("Units"));
    // Wide enough for its caption, the longest of the counts'.
    column(grdItems->AddColumn<TKDBNumberColumn>(), "UNIT_DURATION", QStringLiteral("Time per Unit"))
        ->SetWidth(grdItems->fontMetrics().horizontalAdvance(QStringLiteral("Time per Unit")) + 12);
    for (int i = 1; i <= 4; ++i) {
        auto *m = grdItems->AddColumn<TKDBComboBoxColumn>();
        m->Style = TKDBComboStyle::kbsDropdownList;
        // The loop yields MODIFIER_CODE1 to MODIFIER_CODE4. The temporary byte array behind
        // constData lives until the end of this statement, which is long enough because the helper
        // turns the name into a QString before it returns.
        column(m, QStringLiteral("MODIFIER_CODE%1").arg(i).toLatin1().constData(), QStringLiteral("Modifier %1").arg(i));
        colModifiers << m;
    }
    feesLayout->addWidget(grdItems);
    page->addWidget(fees, 1);

    // Without a stored package there is no PACKAGE_ID to give the row, so the row is refused.
    // NewItem notices this by the unchanged row count.
    grdItems->OnBeforeAddRow = [this](QObject *, int &, QObject *&, bool &Allow) { Allow = GetFeeID() > 0; };
    // ID and ORDINAL are drawn from server sequences when the grid asks for their defaults, so a
    // new row has both before it is saved. Fields not named here keep the value that came in.
    grdItems->OnDefaultValue = [this](QObject *, const QString &AField, QString &AValue) {
        const auto next = [this](const char *ASequence) {
            return VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                     {QString::fromLatin1(ASequence), 1}));
        };
        if (AField == QLatin1String("ID"))
            AValue = next("SEQ_FEEPACKAGE");
        else if (AField == QLatin1String("ORDINAL"))
            AValue = next("SEQ_ORDINAL");
        else if (AField == QLatin1String("PACKAGE_ID") && GetFeeID() > 0)
            AValue = QString::number(GetFeeID());
    };
    // Column 0 is the flag column: a click there selects the row and must not make the items count
    // as changed.
    grdItems->OnEditAccept = [this](QObject *, int ACol, int, QString &, bool &) {
        if (ACol > 0 && GetFeeID() > 0)
            MarkChanged(KalmoraFeePackageDetailModuleLocal::ItemsDataSet);
    };
    // Choosing a fee refills the row. FeeChosen writes other columns but not this one, so its own
    // writes do not start a second round.
    grdItems->OnChange = [this](QObject *, int ACol, int ARow) {
        if (grdItems->Columns()->GetItem(ACol) == colFee)
            FeeChosen(ARow);
    };
    // The helper receives a bare pointer to the selection, which the form goes on owning; the
    // click itself ends in FlagItems, like the menu actions.
    KalmoraToggleFeeRowOnClick(grdItems, FSelection.get(), [this](int AMode) { FlagItems(AMode); });
}

void TKalmoraFeePackageDetailModuleForm::BuildPackageActions()
{
    using namespace KalmoraFeePackageDetailModuleLocal;
    const int id = TKalmoraFeePackageDetailModule::ID();
    actNewPackage = actPublics->Add(QStringLiteral("actNewPackage"), QStringLiteral("New fee package"));
    actPublics->Add(QStringLiteral("actSep1"), QStringLiteral("-"));
    actShowPackageList = actPublics->Add(QStringLiteral("actShowPackageList"), QStringLiteral("Show fee package list"));
    actPublics->Add(QStringLiteral("actSep2"), QStringLiteral("-"));
    actDeletePackage = actPublics->Add(QStringLiteral("actDeletePackage"), QStringLiteral("Delete fee package"));
    actNewPackage->OnUpdate = [this, id](TCustomAction *A) { A->SetEnabled(Granted(id, KALMORA_PERMISSION_ADD, -1)); };
    // Pending edits are sent while the context still names the old package. If that fails, nothing
    // is cleared and the old package stays on screen.
    actNewPackage->OnExecute = [this](TCustomAction *) {
        if (!Module() || !CheckDataIntegrity() || !SendChanges())
            return;
        // From here on GetFeeID gives -1, so LoadItems below asks for the items of no package and
        // PackageCaption can answer with the caption for a new one.
        Module()->SetContexts(KalmoraFeePackageDetailModuleLocal::FeeIDContext, -1);
        // Emptying the record would otherwise reach dsPackage's OnChange and could mark the blank
        // package as changed before the user has typed anything.
        FUpdating = true;
        dsPackage->CancelChanges();
        dsPackage->Clear();
        FUpdating = false;
        ClearChanges();
        ShowCaption(-1, QString(), -1);
        LoadItems();
        edtCode->setFocus();
    };
    actShowPackageList->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(Granted(KalmoraFeePackageDetailModuleLocal::PackageListID, KALMORA_PERMISSION_ACCESS, -1));
    };
    actShowPackageList->OnExecute = [this](TCustomAction *) {
        using namespace KalmoraFeePackageDetailModuleLocal;
        TKCustomModule *module = Module();
        if (!module)
            return;
        // When the package list is the module just before this one, closing this module leads back
        // to it; otherwise the list is opened through LocateInList with this package's id.
        TKCustomModule *previous = module->NextModule(-1);
        if (!previous || !previous->ClassType() || previous->ClassType()->ModuleName() != PackageListName) {
            LocateInList(PackageListName, GetFeeID());
        } else if (CheckDataIntegrity()) {
            // The search contexts are reset and the id is handed over before Close, so the list
            // already has them when it comes back.
            previous->SetContexts(QStringLiteral("SearchBy"), 0);
            previous->SetContexts(QStringLiteral("SearchContext"), QString());
            previous->SetContexts(QStringLiteral("ContextID"), GetFeeID());
            module->Close();
        }
    };
    actDeletePackage->OnUpdate = [this, id](TCustomAction *A) { A->SetEnabled(Granted(id, KALMORA_PERMISSION_DELETE, -1)); };
    actDeletePackage->OnExecute = [this](TCustomAction *) {
        if (!KalmoraCustomResources
            || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete this fee?")))
            return;
        // A package that was never stored has nothing on the server to archive; for it, deleting
        // just drops the edits and closes the screen.
        if (GetFeeID() > 0)
            CallFunc(KalmoraFeePackageDetailModuleLocal::Housekeeping, QStringLiteral("ArchiveRecord"),
                     {QStringLiteral("TBL_FEE"), GetFeeID()});
        // The marks and edits go before Close, so that the ApplyChanges in Changing finds no edit
        // of the deleted package to send.
        ClearChanges();
        dsPackage->CancelChanges();
        if (TKCustomModule *module = Module())
            module->Close();
    };
}

void TKalmoraFeePackageDetailModuleForm::BuildItemActions()
{
    using namespace KalmoraFeePackageDetailModuleLocal;
    const int id = TKalmoraFeePackageDetailModule::ID();
    auto *items = new TCustomActionList(this);
    actNewItem = items->Add(QStringLiteral("actNewItem"), QStringLiteral("New fee item"));
    actSelectItem = items->Add(QStringLiteral("actSelectItem"), QStringLiteral("Select current fee item"));
    actDeselectItem = items->Add(QStringLiteral("actDeselectItem"), QStringLiteral("Deselect current fee item"));
    actSelectAllItems = items->Add(QStringLiteral("actSelectAllItems"), QStringLiteral("Select all fee items"));
    actDeselectAllItems = items->Add(QStringLiteral("actDeselectAllItems"), QStringLiteral("Deselect all fee items"));
    actMoveUp = items->Add(QStringLiteral("actMoveUp"), QStringLiteral("Move up"));
    actMoveDown = items->Add(QStringLiteral("actMoveDown"), QStringLiteral("Move down"));
    actDeleteItems = items->Add(QStringLiteral("actDeleteItems"), QStringLiteral("Delete selected fee item(s)"));
    // An unstored package is enough here once something has been typed, because NewItem can then
    // save it first. A blank new package offers nothing to save, so the action stays disabled.
    actNewItem->OnUpdate = [this, id](TCustomAction *A) {
        A->SetEnabled((GetFeeID() > 0 || IsModified(KalmoraFeePackageDetailModuleLocal::PackageDataSet))
                      && Granted(id, KALMORA_PERMISSION_EDIT, -1));
    };
    actNewItem->OnExecute = [this](TCustomAction *) { NewItem(); };
    actDeleteItems->OnUpdate = [this, id](TCustomAction *A) {
        A->SetEnabled(GetFeeID() > 0 && FSelection->Count() > 0 && Granted(id, KALMORA_PERMISSION_EDIT, -1));
    };
    actDeleteItems->OnExecute = [this](TCustomAction *) { DeleteItems(); };
    // The limits match those in MoveItem: with three rows, row 0 cannot go up and row 2 cannot go
    // down. An empty grid allows neither.
    actMoveUp->OnUpdate = [this, id](TCustomAction *A) {
        A->SetEnabled(grdItems->IsDataSetAvailable() && !grdItems->IsEmpty() && grdItems->CurrentRow() > 0
                      && Granted(id, KALMORA_PERMISSION_EDIT, -1));
    };
    actMoveUp->OnExecute = [this](TCustomAction *) { MoveItem(-1); };
    actMoveDown->OnUpdate = [this, id](TCustomAction *A) {
        A->SetEnabled(grdItems->IsDataSetAvailable() && !grdItems->IsEmpty()
                      && grdItems->CurrentRow() < grdItems->RowCount() - 1 && Granted(id, KALMORA_PERMISSION_EDIT, -1));
    };
    actMoveDown->OnExecute = [this](TCustomAction *) { MoveItem(1); };
    // The four actions stand in the order of FlagItems' modes, 0 to 3, so keep the two in step.
    // The first callback ties them to a stored package.
    KalmoraBindFeeFlagActions({actSelectItem, actDeselectItem, actSelectAllItems, actDeselectAllItems}, grdItems,
                              [this] { return GetFeeID() > 0; }, [this](int AMode) { FlagItems(AMode); });
}

// The handler captures this form, but dsPackage is a child object that QObject's destructor
// deletes later, when this class's own members are gone. Detaching it here keeps a late change
// from calling into them.
TKalmoraFeePackageDetailModuleForm::~TKalmoraFeePackageDetailModuleForm()
{
    dsPackage->OnChange = nullptr;
}

// Callers test for greater than zero, so -1 for a missing module and 0 from a context that holds
// no number both mean that there is no stored package.
int TKalmoraFeePackageDetailModuleForm::GetFeeID() const
{
    TKCustomModule *module = Module();
    return module ? module->GetContexts(KalmoraFeePackageDetailModuleLocal::FeeIDContext).toInt() : -1;
}

// The choice lists are filled before the data is bound, so that the item rows find the entries
// their codes refer to. The caption comes last because PackageCaption reads it from the edits.
void TKalmoraFeePackageDetailModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraFeePackageDetailModuleLocal;
    TKalmoraDetailModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    // With no user logged in, the lookup is told that amounts may not be seen.
    const TKalmoraUser *user = LoginUser();
    colFee->Items = VarToLines(CallFunc(Lookup, QStringLiteral("FeesOnly"),
                                   {KalmoraPracticeCountry(), -1, user && user->Granted(KalmoraActionRights::SeeAmounts, KALMORA_PERMISSION_ACCESS, -1)}));
    const QStringList modifiers = VarToLines(CallFunc(Lookup, QStringLiteral("ModifierCodes")));
    // as_const keeps the loop from detaching the shared QList and copying it.
    for (TKDBComboBoxColumn *m : std::as_const(colModifiers))
        m->Items = modifiers;
    TDataSet *ds = OpenQuery(Housekeeping, QStringLiteral("FEE_DETAIL"), {FeeIDContext}, {GetFeeID()});
    if (!ds)
        return;
    BeginUpdate();
    AddDataSource(PackageDataSet, dsPackage, ds);
    EndUpdate();
    LoadItems();
    ShowCaption(GetFeeID(), QString(), -1);
}

// The selection is emptied first because its IDs belong to the rows being replaced. If the query
// brings no data set, the rows shown until now stay bound.
void TKalmoraFeePackageDetailModuleForm::LoadItems()
{
    using namespace KalmoraFeePackageDetailModuleLocal;
    FSelection->Clear();
    TDataSet *ds = OpenQuery(Housekeeping, QStringLiteral("PACKATE_ITEMS"),
                             {QStringLiteral("CountryID"), QStringLiteral("PackageID")}, {KalmoraPracticeCountry(), GetFeeID()});
    if (!ds)
        return;
    dsItems->SetDataSet(nullptr);
    AddDataSource(ItemsDataSet, dsItems, ds);
}

// Success is read from the row count, since the grid's OnBeforeAddRow may refuse the row: going
// from 3 rows to 4 marks the items as changed, staying at 3 returns false.
bool TKalmoraFeePackageDetailModuleForm::NewItem()
{
    using namespace KalmoraFeePackageDetailModuleLocal;
    // A new package is saved first, so the item has its package.
    if (IsModified(PackageDataSet))
        ApplyDataSetChanges(PackageDataSet);
    // The id is asked for after the save, because ApplyDataSet appends an unstored package on the
    // way. If there is still none, the save did not go through and no item can be added.
    if (GetFeeID() <= 0)
        return false;
    // Commits a cell still being edited, so that its value is not left behind when the new row
    // arrives.
    if (grdItems->IsDataSetAvailable())
        grdItems->ApplyChanges();
    const int before = grdItems->RowCount();
    grdItems->AddRow(1, nullptr, false);
    if (grdItems->RowCount() <= before)
        return false;
    MarkChanged(ItemsDataSet);
    return true;
}

// Reads the chosen fee's own record and copies its rate, counts and units over whatever the row
// held, including values typed by hand. Without a fee, or with one the server does not return, the
// row stays as it is.
void TKalmoraFeePackageDetailModuleForm::FeeChosen(int ARow)
{
    using namespace KalmoraFeePackageDetailModuleLocal;
    const int fee = VarToInt(grdItems->FieldByName(QStringLiteral("FEE_ID"), ARow));
    if (fee <= 0)
        return;
    // This data set is not bound to a source as the others are; it is read here and freed on
    // return.
    std::unique_ptr<TDataSet> detail(OpenQuery(Housekeeping, QStringLiteral("FEE_DETAIL"), {FeeIDContext}, {fee}));
    if (!detail || detail->IsEmpty())
        return;
    // A default that says nothing becomes an empty cell, which also clears what an earlier fee
    // left there. With a minimum of 1, a DURATION of 30 is written as 30 and one of 0 as empty.
    // The minimum plays no part for money fields.
    const auto take = [&](const char *AField, bool AMoney, int AMinimum) {
        TField *f = detail->FieldByName(QString::fromLatin1(AField));
        QString value;
        if (AMoney)
            value = f->AsCurrency() > Currency() ? f->AsCurrency().ToString() : QString();
        else
            value = f->AsInteger() >= AMinimum ? QString::number(f->AsInteger()) : QString();
        grdItems->ApplyChange(QString::fromLatin1(AField), ARow, value);
    };
    take("RATE", true, 0);
    for (const char *field : {"DURATION", "VISITS", "QUANTITY", "UNIT_DURATION"})
        take(field, false, 1);
    // Units take the money branch although they are a count, so a fraction such as 1.5 is not cut
    // down to a whole number.
    take("UNITS", true, 0);
    if (GetFeeID() > 0)
        MarkChanged(ItemsDataSet);
}

void TKalmoraFeePackageDetailModuleForm::MoveItem(int ADelta)
{
    if (!grdItems->IsDataSetAvailable() || grdItems->IsEmpty())
        return;
    // A cell still in the editor has to be in the data before the exchange, or the old value would
    // be moved.
    grdItems->ApplyChanges();
    // From row 2 a delta of -1 gives row 1; from row 0 it gives -1, which the test below turns
    // away.
    const int row = grdItems->CurrentRow(), other = row + ADelta;
    if (other < 0 || other >= grdItems->RowCount())
        return;
    // Both values are read before either is written, so no field is lost. If two rows have the
    // ordinals 10 and 11, they keep them and trade everything else, which changes the order
    // without renumbering.
    for (const char *field : KalmoraFeePackageDetailModuleLocal::ItemFields) {
        const QString name = QString::fromLatin1(field);
        const QString mine = grdItems->FieldByName(name, row), theirs = grdItems->FieldByName(name, other);
        grdItems->ApplyChange(name, row, theirs);
        grdItems->ApplyChange(name, other, mine);
    }
    // The cursor goes along with the moved contents, so repeating the action carries the same item
    // further.
    grdItems->SetCurrentRow(other);
    grdItems->setFocus();
    MarkChanged(KalmoraFeePackageDetailModuleLocal::ItemsDataSet);
}

void TKalmoraFeePackageDetailModuleForm::FlagItems(int AMode)
{
    if (!grdItems->IsDataSetAvailable())
        return;
    KalmoraFlagFeeRows(this, grdItems, FSelection.get(), AMode);
}

void TKalmoraFeePackageDetailModuleForm::DeleteItems()
{
    // The items are read anew below: what waits unsaved goes first, and
    // nothing is archived while it cannot.
    if (!SendChanges())
        return;
    // The selected IDs travel as one comma separated text, for example 12,15, so a single call
    // archives them all.
    if (FSelection->Count() > 0)
        CallFunc(KalmoraFeePackageDetailModuleLocal::Housekeeping, QStringLiteral("ArchiveRecord"),
                 {QStringLiteral("TBL_FEEPACKAGE"), FSelection->CommaText()});
    FSelection->Clear();
    LoadItems();
}

// The base class may refuse the save first. Only an allowed save that names no data set commits
// the grid's open edit; NewItem, which saves the package by name, commits the grid itself.
void TKalmoraFeePackageDetailModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraDetailModuleForm::BeforeApply(ADataSetName, AAllow);
    if (AAllow && ADataSetName.isEmpty() && grdItems->IsDataSetAvailable())
        grdItems->ApplyChanges();
}

// A package without an id is appended before the base class applies the data set, and the base
// call follows in either case. The name is compared without regard to case.
void TKalmoraFeePackageDetailModuleForm::ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled)
{
    using namespace KalmoraFeePackageDetailModuleLocal;
    if (ADataSetName.compare(PackageDataSet, Qt::CaseInsensitive) == 0 && GetFeeID() <= 0 && Module())
        KalmoraAppendNewFee(this, dsPackage, PackageListName, true);
    TKalmoraDetailModuleForm::ApplyDataSet(ADataSetName, ADataSet, AHandled);
}

// A package has no input rules of its own, so the actions that ask this go straight on to saving.
bool TKalmoraFeePackageDetailModuleForm::CheckDataIntegrity()
{
    return true;
}

// A false result, here from a failed save, is the answer to whether the module may be left.
bool TKalmoraFeePackageDetailModuleForm::Changing(TKCustomModule *, TKCustomModule *)
{
    return CheckDataIntegrity() && ApplyChanges();
}

void TKalmoraFeePackageDetailModuleForm::Change(TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::Change(AModule);
    // A new package has no stored record yet, so its edit rights are not checked.
    if (GetFeeID() > 0)
        CheckEditRights(-1);
}

// Code P10 with description Course gives "P10, Course"; if one of them is blank, the other stands
// alone. With both blank, a stored package gets no text and a new one gets the fixed caption.
QString TKalmoraFeePackageDetailModuleForm::PackageCaption() const
{
    QString code = edtCode->AsValue().trimmed(), description = edtDescription->AsValue().trimmed();
    if (code.isEmpty() && description.isEmpty())
        return GetFeeID() > 0 ? QString() : QStringLiteral("New Fee Package");
    if (code.isEmpty() || description.isEmpty())
        return code + description;
    return code + QStringLiteral(", ") + description;
}

// The caption passed in is ignored in favour of one built from the edits, which is why callers
// here pass an empty string.
void TKalmoraFeePackageDetailModuleForm::ShowCaption(int ACaptionID, const QString &, int AImageIndex)
{
    TKalmoraDetailModuleForm::ShowCaption(ACaptionID, PackageCaption(), AImageIndex);
}

bool TKalmoraFeePackageDetailModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    using namespace KalmoraFeePackageDetailModuleLocal;
    const bool result = TKalmoraDetailModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    if (OptionID == 0) {
        // Saving first gives a new package its chance to get an id before caption and id are
        // joined, as in "P10, Course=42".
        ApplyChanges();
        AOption = PackageCaption() + QLatin1Char('=') + QString::number(GetFeeID());
    } else if (OptionID == 1 && (AOption.isEmpty() || IsModified())) {
        // The list is fetched again when it is empty or when edits are waiting, since those may
        // change a name in it. They are saved before the lookup so that the answer includes them.
        ApplyChanges();
        AOption = VarToStr(CallFunc(Lookup, QStringLiteral("FeePackages"), {KalmoraPracticeCountry()}));
    } else if (OptionID == 3) {
        QString name, value;
        const int id = ParseOption(AOption, name, value);
        // Another package replaces this one only once what waits unsaved went.
        if (Module() && CheckDataIntegrity() && (id <= 0 || id == GetFeeID() || SendChanges())) {
            // With package 42 open, choosing 57 sends the pending edits, moves the context to 57
            // and reloads; choosing 42 again does nothing.
            if (id > 0 && id != GetFeeID()) {
                FUpdating = true;
                Module()->SetContexts(FeeIDContext, id);
                FUpdating = false;
                Module()->Update();
            }
        } else {
            // The switch was refused, so the option is set back to the package that is still open.
            AOption = PackageCaption() + QLatin1Char('=') + QString::number(GetFeeID());
        }
    }
    return result;
}
