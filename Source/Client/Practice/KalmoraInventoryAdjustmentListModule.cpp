/*
 * Lists inventory adjustments by location and records new ones through a modal dialog. The dialog
 * checks its input and copies it into a TKalmoraInventory, whose values the list form sends to the
 * server in one call before it reloads. The chosen location lives in the module's LocationID
 * context, which LoadList reads for each query, so it has to be set before loading. Adjustments
 * can be added here but not changed: the columns are not editable, the delete action is hidden and
 * BeforeApply refuses to save.
 */
#include "KalmoraInventoryAdjustmentListModule.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraCodeTableLists.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Finally.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <memory>

namespace KalmoraInventoryAdjustmentListModuleLocal {

const TKalmoraModuleRegistrar<TKalmoraInventoryAdjustmentListModule> Registrar;

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

} // namespace KalmoraInventoryAdjustmentListModuleLocal

TKalmoraInventoryAdjustmentDialogForm::TKalmoraInventoryAdjustmentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraInventoryAdjustmentDialogForm"));
    setWindowTitle(QStringLiteral("Inventory Adjustment"));
    auto *grid = new QGridLayout;
    NewDialogStripColumn(this)->addLayout(grid);
    int row = 0;
    // Each call takes the next grid row, so the order of the calls is the order on screen. Eight
    // controls fill rows 0 to 7, and the buttons use the value left in row, 8; a control added
    // before them moves them down by itself.
    const auto place = [&](QWidget *AControl, const QString &ACaption) {
        KalmoraAddCaptionedRow(grid, row++, 0, ACaption, AControl);
    };
    cbxLocation = new TKComboBox(this);
    cbxLocation->setObjectName(QStringLiteral("cbxLocation"));
    place(cbxLocation, QStringLiteral(" Service Location"));
    edtDate = new TKCalendarEdit(this);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    place(edtDate, QStringLiteral(" Adjustment Date"));
    cbxProduct = new TKComboBox(this);
    cbxProduct->setObjectName(QStringLiteral("cbxProduct"));
    place(cbxProduct, QStringLiteral(" Product"));
    edtDescription = new TKTextEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    // The text is not typed but looked up when a product is chosen.
    edtDescription->SetReadOnly(true);
    place(edtDescription, QStringLiteral(" Description"));
    cbxStock = new TKComboBox(this);
    cbxStock->setObjectName(QStringLiteral("cbxStock"));
    // Each entry pairs a caption with the direction it stands for, 1 or -1. The list form's stock
    // column turns the same two numbers back into words.
    cbxStock->SetItems(QStringList{QStringLiteral("In=1"), QStringLiteral("Out=-1")});
    place(cbxStock, QStringLiteral(" Stock"));
    cbxType = new TKComboBox(this);
    cbxType->setObjectName(QStringLiteral("cbxType"));
    place(cbxType, QStringLiteral(" Adjustment Type"));
    edtQuantity = new TKNumericEdit(this);
    edtQuantity->setObjectName(QStringLiteral("edtQuantity"));
    edtQuantity->SetPrecision(0);
    place(edtQuantity, QStringLiteral(" Quantity"));
    memComments = new TKMemo(this);
    memComments->setObjectName(QStringLiteral("memComments"));
    memComments->SetMaxLength(1024);
    memComments->setMinimumHeight(60);
    place(memComments, QStringLiteral("Comments"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, row, 0, 1, 2);
    // OK closes the dialog only after Validate has passed, while Cancel leaves without any check.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

    // A new product makes an earlier hint outdated and brings its description from the server.
    // When no product is chosen, the description is emptied without a call.
    cbxProduct->OnListItemChange = [this](QObject *, const QString &) {
        FHint.Hide();
        if (!cbxProduct->ValueExists()) {
            edtDescription->SetAsValue(QString());
            return;
        }
        edtDescription->SetAsValue(VarToStr(CallFunc(KalmoraInventoryAdjustmentListModuleLocal::Lookup,
                                                     QStringLiteral("DescriptionByID"),
                                                     {QStringLiteral("FEE"), cbxProduct->AsInteger()})));
    };
    cbxStock->OnListItemChange = [this](QObject *, const QString &) { FHint.Hide(); };
    edtQuantity->OnChange = [this](QObject *) { FHint.Hide(); };
    edtDate->OnChange = [this](QObject *) { FHint.Hide(); };
    resize(420, 380);
}

// Stops at the first missing value, going down the screen, so one hint shows at a time. The
// adjustment type and the comments may stay empty; Execute passes a missing type on as -1.
bool TKalmoraInventoryAdjustmentDialogForm::Validate()
{
    if (!cbxLocation->ValueExists()) {
        FHint.Show(cbxLocation, QStringLiteral("Location is missing."));
        return false;
    }
    if (!edtDate->AsDate().isValid()) {
        FHint.Show(edtDate, QStringLiteral("Adjustment date is missing."));
        return false;
    }
    if (!cbxProduct->ValueExists()) {
        FHint.Show(cbxProduct, QStringLiteral("Product code is missing."));
        return false;
    }
    // The direction is what the message calls the adjustment type.
    if (!cbxStock->ValueExists()) {
        FHint.Show(cbxStock, QStringLiteral("Adjustment type is missing."));
        return false;
    }
    // A quantity of none or below moves nothing: the server would refuse it without a word.
    if (edtQuantity->AsValue().trimmed().isEmpty() || VarToInt(edtQuantity->AsValue()) < 1) {
        // An empty field, 0 and -3 all end here, while 1 passes. The direction is not given by a
        // minus sign but by the stock choice.
        FHint.Show(edtQuantity, QStringLiteral("Quantity is missing."));
        return false;
    }
    return true;
}

void TKalmoraInventoryAdjustmentDialogForm::btnOKClick()
{
    if (Validate())
        SetModalResult(mrOk);
}

// Fills the choices from the server each time, shows the dialog and copies the input into
// AInventory after OK. On cancel, or without a target, it returns false and has written nothing.
bool TKalmoraInventoryAdjustmentDialogForm::Execute(TKalmoraInventory *AInventory)
{
    using namespace KalmoraInventoryAdjustmentListModuleLocal;
    const TKalmoraUser *user = LoginUser();
    const int country = KalmoraPracticeCountry();
    cbxProduct->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Products"),
                                        {country, -1, user && user->Granted(KalmoraActionRights::SeeAmounts, KALMORA_PERMISSION_ACCESS, -1)})));
    cbxLocation->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("UserLocations_CodeName"), {-1})));
    cbxType->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("InventoryAdjustmentTypes"))));
    // Today is offered as the date, so the date check fails only if the user clears or spoils it.
    edtDate->SetAsDate(QDate::currentDate());
    if (ShowModal() != mrOk || !AInventory)
        return false;
    AInventory->FFeeID = cbxProduct->AsInteger();
    AInventory->FLocationID = cbxLocation->AsInteger();
    // The time is set to midnight because the dialog asks for a day; NewAdjustment sends just the
    // date part.
    AInventory->FAdjustmentDate = QDateTime(edtDate->AsDate(), QTime(0, 0));
    bool ok = false;
    const int stock = cbxStock->AsValue().toInt(&ok);
    // Validate has already asked for a direction; a value that is not a number would count as 1,
    // which is In.
    AInventory->FStock = ok ? stock : 1;
    AInventory->FCategoryID = cbxType->ValueExists() ? cbxType->AsInteger() : -1;
    AInventory->FQuantity = edtQuantity->AsInteger();
    AInventory->FComments = memComments->AsValue().trimmed();
    return true;
}

// ---------------------------------------------------------------------------

TKalmoraInventoryAdjustmentListModule::TKalmoraInventoryAdjustmentListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("adjustment(s)");
}

TKCustomModuleFormClass TKalmoraInventoryAdjustmentListModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraInventoryAdjustmentListModuleForm>();
}

TKalmoraInventoryAdjustmentListModuleForm::TKalmoraInventoryAdjustmentListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraInventoryAdjustmentListModuleForm"));
    setWindowTitle(QStringLiteral("Inventory Adjustment"));
    // Takes editing and sorting off each column it sets up, and returns the column so that the
    // caller can keep it or attach a handler.
    const auto column = [](TKDBCustomColumn *AColumn, const char *AField, const QString &ACaption) {
        AColumn->setObjectName(QStringLiteral("col") + QString::fromLatin1(AField));
        AColumn->SetFieldName(QString::fromLatin1(AField));
        AColumn->Header()->SetCaption(ACaption);
        AColumn->SetOptions(AColumn->Options() - kcoCanEdit - kcoCanSort);
        return AColumn;
    };
    column(grdList->AddColumn<TKDBTextColumn>(), "FEE_CODE", QStringLiteral("Product Code"));
    column(grdList->AddColumn<TKDBDateColumn>(), "ADJUSTMENT_DATE", QStringLiteral("Date"));
    column(grdList->AddColumn<TKDBTextColumn>(), "CATEGORY", QStringLiteral("Adjustment Type"));
    column(grdList->AddColumn<TKDBTextColumn>(), "ADJUSTMENT_METHOD", QStringLiteral("Stock"))->OnCellFormatting =
        [](TKCustomColumn *, int, QString &AText, TColor &, QFont &, TKCellState) {
            // Shows 1 as In and -1 as Out; any other value leaves the cell blank. This changes the
            // displayed text, not the field.
            const QString v = AText.trimmed();
            AText = v == QLatin1String("1") ? QStringLiteral("In") : v == QLatin1String("-1") ? QStringLiteral("Out") : QString();
        };
    column(grdList->AddColumn<TKDBNumberColumn>(), "QUANTITY", QStringLiteral("Quantity"));
    column(grdList->AddColumn<TKDBTextColumn>(), "COMMENTS", QStringLiteral("Comments"));
    colLocation = column(grdList->AddColumn<TKDBTextColumn>(), "LOCATION", QStringLiteral("Location"));
    column(grdList->AddColumn<TKDBTextColumn>(), "USER_NAME", QStringLiteral("User"));
    // The grid may not add rows itself, because an adjustment has to pass through the dialog's
    // checks and the server call in NewAdjustment.
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };

    gbxOptions = KalmoraCodeTables::NewOptionBar(Panel1, QStringLiteral("gbxOptions"));
    // The cast is unchecked, so it depends on NewOptionBar giving the bar a horizontal box layout.
    auto *bar = static_cast<QHBoxLayout *>(gbxOptions->layout());
    cbxLocations = KalmoraCodeTables::AddLocationChoice(this, gbxOptions, QStringLiteral("LOCATION:"),
                                                        [this](int AID) { ChooseLocation(AID); });
    bar->addStretch();

    actNewRecord->SetHint(QStringLiteral("New Adjustment"));
    actNewRecord->OnExecute = [this](TCustomAction *) { NewAdjustment(); };
    // Rows here are neither selected nor deleted, so these inherited actions are hidden. Delete
    // loses its shortcut as well, which leaves no key to start it with.
    for (TCustomAction *a : {actDeleteRecords, actSelectCurrent, actDeselectCurrent, actSelectAll, actDeselectAll})
        a->SetVisible(false);
    actDeleteRecords->setShortcut(QKeySequence());
    // Printing depends on the right to the report's screen, not on the right to this list, and
    // needs at least one row.
    actPrint->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!grdList->IsEmpty() && Granted(KalmoraScreens::InventoryAdjustmentReport, KALMORA_PERMISSION_ACCESS, -1));
    };
    actPrint->OnExecute = [this](TCustomAction *) { PrintListing(QStringLiteral("M_442")); };
}

// Sets up the location choice from the context, then loads the rows. The list of locations is set
// before the value, so that the value can find its entry.
void TKalmoraInventoryAdjustmentListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraInventoryAdjustmentListModuleLocal;
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    {
        BeginUpdate();
        // Ends the update when the block is left, also by an exception, and so before LoadList
        // runs.
        TFinally endUpdate{[this] { EndUpdate(); }};
        QStringList locations =
            VarToLines(CallFunc(Lookup, QStringLiteral("UserLocations"), {TKalmoraInventoryAdjustmentListModule::ID()}));
        // A user with a single location has nothing to combine, so the entry for all of them
        // appears from two locations on. Its value 0 is also what a context without a number
        // converts to.
        if (locations.size() > 1)
            locations.prepend(QStringLiteral("All Locations=0"));
        cbxLocations->SetItems(locations);
        const int location = Module()->GetContexts(QStringLiteral("LocationID")).toInt();
        cbxLocations->SetAsInteger(location);
        // With one location chosen, the column would repeat the same name in each row, so it shows
        // only for all locations.
        colLocation->SetVisible(location <= 0);
    }
    LoadList();
}

void TKalmoraInventoryAdjustmentListModuleForm::LoadList()
{
    TKCustomModule *module = Module();
    if (!module)
        return;
    TDataSet *rows = CreateQuery(KalmoraInventoryAdjustmentListModuleLocal::Operation, QStringLiteral("INVENTORY_ADJUSTMENT"),
                                 {QStringLiteral("LocationID")}, {module->GetContexts(QStringLiteral("LocationID")).toInt()});
    // The old rows are let go only once a new query exists.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(QStringLiteral("List.InventoryAdjustment"), rows, true);
}

// The context has to change before LoadList, which reads the location from there. Choosing 0 shows
// the location column and asks for all locations; choosing 7 hides it and asks for that one.
void TKalmoraInventoryAdjustmentListModuleForm::ChooseLocation(int ALocationID)
{
    if (!Module())
        return;
    colLocation->SetVisible(ALocationID < 1);
    Module()->SetContexts(QStringLiteral("LocationID"), ALocationID);
    LoadList();
}

// The right to add is tested again here, so the check does not depend on how the action was
// started.
void TKalmoraInventoryAdjustmentListModuleForm::NewAdjustment()
{
    if (!Module() || !ModuleGranted(KALMORA_PERMISSION_ADD))
        return;
    TKalmoraInventory inventory;
    // A dialog from DialogFactory takes the place of the standard one when the factory is set.
    // Either way the pointer owns it and deletes it on return, so a factory has to hand over a
    // dialog made with new.
    std::unique_ptr<TKalmoraInventoryAdjustmentDialogForm> dialog(
        DialogFactory ? DialogFactory(this) : new TKalmoraInventoryAdjustmentDialogForm(nullptr, this));
    if (!dialog->Execute(&inventory))
        return;
    // Quantity and direction travel separately: taking out 5 pieces sends a stock of -1 and a
    // quantity of 5.
    const int id = VarToInt(CallFunc(KalmoraInventoryAdjustmentListModuleLocal::Operation, QStringLiteral("AdjustInventory"),
                                     {inventory.FFeeID, inventory.FLocationID, inventory.FAdjustmentDate.date(),
                                      inventory.FStock, inventory.FCategoryID, inventory.FQuantity, inventory.FComments}));
    // An id of zero or less means that no adjustment was recorded, and the list stays as it is.
    // Otherwise the id goes into the context before Update, so that the reload can use it.
    if (id > 0) {
        Module()->SetContexts(QStringLiteral("ContextID"), id);
        Module()->Update();
    }
}

// Refuses each save, whichever data set it names, and drops the change marks so that none stay
// pending. Adjustments reach the server through NewAdjustment instead.
void TKalmoraInventoryAdjustmentListModuleForm::BeforeApply(const QString &, bool &AAllow)
{
    AAllow = false;
    ClearChanges();
}
