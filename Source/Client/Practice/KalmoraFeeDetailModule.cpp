/*
 * Builds and runs the detail screen of one fee code: its fields and rate rule, the taxes charged
 * per office, the rates per payor, the stock, the provider types and the self-booking texts. The
 * module context FeeID names the fee shown, and a value of zero or less stands for a fee not saved
 * yet. The constructor builds the tabs; view initialization then opens the fee and loads further
 * data for the active tab. Edits mark a named data set as changed, and the save hooks post the
 * open grid, append the row of a new fee and finally send the tax ticks. FUpdating is raised while
 * code fills controls, so that the change handlers do not take loading for typing.
 */
#include "KalmoraFeeDetailModule.h"


#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Finally.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace KalmoraFeeDetailModuleLocal {

// Nothing here reads this object: it is defined at namespace scope so that its constructor runs
// when the program loads.
const TKalmoraModuleRegistrar<TKalmoraFeeDetailModule> Registrar;

const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// These four names tie an edit to its data set: the name given to AddDataSource() on loading must
// be the one given to MarkChanged() later, and BeforeApply() compares against the first. Change a
// name here, not at one of its uses.
const QString FeeDataSet = QStringLiteral("Fee.Detail");
const QString PayorRateDataSet = QStringLiteral("Payor.Rate");
const QString ProviderTypeDataSet = QStringLiteral("Provider.Types");
const QString InventoryDataSet = QStringLiteral("Fee.Inventory");
// Serves twice: as the key of the module context that holds the current fee, and as the parameter
// name of the queries that read the fee's data.
const QString FeeIDContext = QStringLiteral("FeeID");
// Compared with the module name of the previous screen to tell whether the user came from the fee
// list, and passed to LocateInList() when not.
const QString FeeListName = QStringLiteral("M_5_5");
constexpr int FeeListID = KalmoraScreens::FeeCodes;
const QString RateHint = QStringLiteral("Please select a fee rate.");
// Data roles of the tax grid: the tax ID sits on the header items, the office ID on the items of
// column 0, and the answer "Y", "N" or empty on the cells. They start above Qt::UserRole to stay
// clear of the roles that Qt itself uses.
constexpr int TaxIDRole = Qt::UserRole + 1;
constexpr int LocationIDRole = Qt::UserRole + 2;
constexpr int CellTextRole = Qt::UserRole + 3;

// Lookup lines have the form caption=value. The split is at the last equals sign, so a caption may
// hold one itself: "A=B=7" gives "7" here and "A=B" in CaptionOf(). A line without a sign gives an
// empty text, which toInt() turns into 0.
QString ValueOf(const QString &ALine)
{
    const int eq = ALine.lastIndexOf(QLatin1Char('='));
    return eq < 0 ? QString() : ALine.mid(eq + 1).trimmed();
}

// The other half of ValueOf(): it must split at the same sign. A line without one is a caption as
// a whole.
QString CaptionOf(const QString &ALine)
{
    const int eq = ALine.lastIndexOf(QLatin1Char('='));
    return eq < 0 ? ALine : ALine.left(eq);
}

} // namespace KalmoraFeeDetailModuleLocal

// Gives a new fee its row and its ID. The ID comes from the server's sequence, the row is posted
// with it, and only then does the module learn of it through its context. ASource must already
// have a data set, because it is used unchecked.
int KalmoraAppendNewFee(TKalmoraModuleForm *AForm, TKDataSource *ASource, const QString &AListName, bool APackage)
{
    TKCustomModule *module = AForm->Module();
    const int id = VarToInt(AForm->CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                            {QStringLiteral("SEQ_FEECODE"), 1}));
    // Checked before Append(), so a failure leaves the data set without a half-filled row.
    if (id <= 0 || !module)
        throw Exception(QStringLiteral("The server gave no ID for the new fee."));
    TDataSet *ds = ASource->DataSet();
    ds->Append();
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    ds->FieldByName(QStringLiteral("IS_PACKAGE"))->SetAsString(BoolToYN(APackage));
    // The country is filled in only where the data set has such a field and a default has not set
    // it already.
    if (TField *country = ds->FindField(QStringLiteral("COUNTRY_ID")); country && country->IsNull())
        country->SetAsInteger(KalmoraPracticeCountry());
    ds->Post();
    // When the user came from the list, its search is emptied and its context pointed at the new
    // fee, so that the list can come back on it. Other screens are left alone.
    if (TKCustomModule *previous = module->NextModule(-1))
        if (previous->ClassType() && previous->ClassType()->ModuleName() == AListName) {
            previous->SetContexts(QStringLiteral("SearchContext"), QString());
            previous->SetContexts(QStringLiteral("SearchBy"), 0);
            previous->SetContexts(QStringLiteral("ContextID"), id);
        }
    // Set last, after the row is posted. From here on GetFeeID() is above zero, which keeps
    // BeforeApply() from appending a second row for the same fee.
    module->SetContexts(KalmoraFeeDetailModuleLocal::FeeIDContext, id);
    return id;
}

// Flags rows for a later delete; shared by the payor rate and provider type grids. AMode 0 flags
// the current row, 1 unflags it, 2 flags all rows and 3 unflags them all.
void KalmoraFlagFeeRows(TKalmoraModuleForm *AForm, TKDBGrid *AGrid, TStrings *ASelection, int AMode)
{
    // What is still being typed in the grid is posted before the row IDs are read.
    AGrid->ApplyChanges();
    const auto flag = [&](int ARow, bool AOn) {
        const QString id = AGrid->FieldByName(QStringLiteral("ID"), ARow);
        // Flags are kept by record ID, not by row number, so a row without an ID cannot carry one
        // and is passed over.
        if (!id.isEmpty())
            AForm->SetSelection(ASelection, id, nullptr, AOn, ARow);
    };
    // Modes 0 and 1 need a current row, so an empty grid is skipped here; the loop for modes 2 and
    // 3 simply makes no turn then.
    if (AMode <= 1) {
        if (!AGrid->IsEmpty())
            flag(AGrid->CurrentRow(), AMode == 0);
    } else {
        for (int r = 0; r < AGrid->RowCount(); ++r)
            flag(r, AMode == 2);
    }
    // The flag column works out its text from the selection while it is painted, so a repaint is
    // enough to show the new flags.
    AGrid->update();
}

// Makes a click in column 0 turn the flag of that row on or off. The handler keeps the bare
// ASelection pointer, so the list must live as long as the grid can be clicked.
void KalmoraToggleFeeRowOnClick(TKDBGrid *AGrid, TStringList *ASelection, std::function<void(int)> AFlag)
{
    AGrid->OnCellClick = [AGrid, ASelection, AFlag](QObject *, int ACol, int ARow) {
        if (ACol == 0 && ARow >= 0) {
            // The clicked row becomes current first, because modes 0 and 1 of the flag routine act
            // on the current row.
            AGrid->SetCurrentRow(ARow);
            int at;
            // A row whose ID is in the list gets mode 1 and loses its flag, another gets mode 0
            // and gains it. The position that Find() returns is not used.
            AFlag(ASelection->Find(AGrid->FieldByName(QStringLiteral("ID"), ARow), at) ? 1 : 0);
        }
    };
}

// Wires four flag actions to one grid. Their order in the list is their meaning: flag current,
// unflag current, flag all, unflag all become modes 0, 1, 2 and 3 of KalmoraFlagFeeRows().
// Reordering the list at a call changes what the buttons do.
void KalmoraBindFeeFlagActions(std::initializer_list<TCustomAction *> AActions, TKDBGrid *const &AGrid,
                               std::function<bool()> AFeeSaved, std::function<void(int)> AFlag)
{
    int mode = 0;
    for (TCustomAction *a : AActions) {
        // AGrid is held by reference to the caller's own pointer, so that pointer variable must
        // outlive the actions and not just the grid. Both callers pass a member of the form.
        a->OnUpdate = [&AGrid, AFeeSaved](TCustomAction *A) {
            A->SetEnabled(AFeeSaved() && AGrid->IsDataSetAvailable() && !AGrid->IsEmpty());
        };
        // The mode is copied into the handler at this turn of the loop; the increment below does
        // not touch handlers made earlier.
        a->OnExecute = [AFlag, mode](TCustomAction *) { AFlag(mode); };
        ++mode;
    }
}

TKCustomModuleFormClass TKalmoraFeeDetailModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraFeeDetailModuleForm>();
}

// Enables the row that belongs to the chosen radio position and disables the others. With position
// 2 chosen, row 2 ("visit(s)") stays open and rows 0, 1, 3 and 4 are closed. With no choice, index
// -1, the rows are all open. It relies on radio positions and rate rows having the same order.
void TKalmoraRateControls::Update() const
{
    const int selected = Group ? Group->ItemIndex() : -1;
    for (int i = 0; i < Rates.size(); ++i) {
        const bool on = selected < 0 || selected == i;
        Rates[i]->setEnabled(on);
        // The flat fee has no count beside it: its place in the list holds a null pointer.
        if (Extensions.value(i))
            Extensions[i]->setEnabled(on);
    }
}

// Puts the cursor in the rate of the chosen type. It finds that edit by its enabled state, so
// Update() must have run for the new choice; with no choice made it lands on the first row. If no
// edit is enabled, the focus stays where it is.
void TKalmoraRateControls::FocusFirstEnabledRate() const
{
    for (TKNumericEdit *e : Rates)
        if (e->isEnabled()) {
            e->setFocus();
            return;
        }
}

// ---------------------------------------------------------------------------
// Building the form

namespace KalmoraFeeDetailModuleLocal {

// A rate group: one radio position per rate type with its rate edit and,
// but for the flat fee, the count it is per.
void BuildRateGroup(QWidget *AParent, QGridLayout *AGrid, int ARow, const QString &ACaption, TKDataSource *ASource,
                    TKalmoraRateControls &AControls)
{
    // A group title reads "&" as a mnemonic mark: "Usual & Customary Rates" keeps its ampersand.
    auto *box = new QGroupBox(QString(ACaption).replace(u'&', QStringLiteral("&&")), AParent);
    // The group takes the full four columns of the outer grid; its own rows live in a layout of
    // their own.
    AGrid->addWidget(box, ARow, 0, 1, 4);
    auto *layout = new QGridLayout(box);
    // The radio positions stand at the same pitch as the rows, so each sits beside its own rate.
    layout->setVerticalSpacing(0);
    AControls.Group = new TKRadioGroup(box);
    AControls.Group->SetStyle(kgbNone);
    AControls.Group->SetShowButtonCaption(false);
    // Five positions with the values 6 to 10, in the order of the rows below; the edit names
    // follow the same numbers, from edtRate6 for the flat fee to edtRate10 for the unit. Position
    // and row are matched by index in Update(), so a change of order has to be made in both
    // places.
    AControls.Group->SetItems(TStringList(QStringList{QStringLiteral("1=6"), QStringLiteral("2=7"),
                                                      QStringLiteral("3=8"), QStringLiteral("4=9"), QStringLiteral("5=10")}));
    AControls.Group->SetDataSource(ASource);
    AControls.Group->SetFieldName(QStringLiteral("EXTENSIONTYPE_ID"));
    // One entry per radio position: the text before the count, the field of the count, the text
    // after it and the decimals of the rate. A null field means that there is no count.
    const struct
    {
        const char *Before, *Field, *After;
        int Precision;
    } rows[] = {{"Flat fee", nullptr, "", 2},
                {"Per", "EXTEND_QUANTITY", "item(s)", 4},
                {"Per", "EXTEND_VISITS", "visit(s)", 2},
                {"Per", "EXTEND_DURATION", "minutes", 4},
                {"Per", "EXTEND_UNIT", "unit", 4}};
    int r = 0;
    // The row height starts at 24 and grows to the tallest control plus 4. A control that asks for
    // 26 pixels makes it 30, and the five radio buttons then stand 150 high in total.
    int pitch = 24;
    const auto cell = [&](QWidget *AWidget, int AColumn) {
        pitch = qMax(pitch, AWidget->sizeHint().height() + 4);
        layout->addWidget(AWidget, r, AColumn, Qt::AlignVCenter);
    };
    for (const auto &row : rows) {
        auto *rate = new TKNumericEdit(box);
        rate->setObjectName(QStringLiteral("edtRate%1").arg(6 + r));
        rate->SetPrecision(row.Precision);
        rate->SetDataSource(ASource);
        // The five rate edits are bound to the same RATE field and so show the same amount. They
        // differ in decimals and in which of them Update() leaves enabled.
        rate->SetFieldName(QStringLiteral("RATE"));
        rate->setMaximumWidth(110);
        cell(rate, 1);
        cell(new QLabel(QString::fromLatin1(row.Before), box), 2);
        TKNumericEdit *extension = nullptr;
        if (row.Field) {
            extension = new TKNumericEdit(box);
            extension->setObjectName(QStringLiteral("edt") + QString::fromLatin1(row.Field));
            extension->SetPrecision(0);
            extension->SetDataSource(ASource);
            extension->SetFieldName(QString::fromLatin1(row.Field));
            extension->setMaximumWidth(60);
            cell(extension, 3);
        }
        cell(new QLabel(QString::fromLatin1(row.After), box), 4);
        AControls.Rates << rate;
        // A null is added for the flat fee too, so that Extensions[i] keeps belonging to Rates[i].
        AControls.Extensions << extension;
        ++r;
    }
    // A second loop, because the height is known only after the last control has been measured.
    for (int i = 0; i < r; ++i)
        layout->setRowMinimumHeight(i, pitch);
    // Spare height goes below the rows, never between them.
    layout->setRowStretch(r, 1);
    // The radio buttons get the same height as the rows and the group is fixed at their sum.
    // Without this the buttons would drift away from the rates they stand for.
    AControls.Group->SetButtonHeight(pitch);
    AControls.Group->setFixedSize(28, pitch * r);
    AControls.Group->Loaded();
    layout->addWidget(AControls.Group, 0, 0, r, 1, Qt::AlignTop);
    layout->setColumnStretch(5, 1);
}

// Names, binds and captions a column. Sorting is taken away in both cases and editing is set or
// removed outright, so the column's own default does not matter. The column is returned so that a
// width can be set in the same statement.
TKDBCustomColumn *GridColumn(TKDBCustomColumn *AColumn, const char *AField, const QString &ACaption, bool AEdit)
{
    AColumn->setObjectName(QStringLiteral("col") + QString::fromLatin1(AField));
    AColumn->SetFieldName(QString::fromLatin1(AField));
    AColumn->Header()->SetCaption(ACaption);
    const TKColumnOptions options = AColumn->Options() - kcoCanSort;
    AColumn->SetOptions(AEdit ? options + kcoCanEdit : options - kcoCanEdit);
    return AColumn;
}

// What the payor rate, inventory and provider type grids have in common. Check values are "Y" and
// "N", as in the fee's own fields. Columns, default values and edit rules are added by the tab
// that uses the grid.
TKDBGrid *ChildGrid(QWidget *AParent, const char *AName, TDataSource *ASource)
{
    auto *grid = new TKDBGrid(AParent);
    grid->setObjectName(QString::fromLatin1(AName));
    grid->SetOptions(TKGridOptions{kgoGrid, kgoHeader, kgoNavigateCell, kgoColumnResizing, kgoUseDefaultValues});
    grid->TrueString = QStringLiteral("Y");
    grid->FalseString = QStringLiteral("N");
    grid->AutoAppendAtEof = false;
    grid->SetDataSource(ASource);
    return grid;
}

// The fee page's grid as its rows are added: a caption beside each control,
// check boxes over two columns, every control bound to the fee.
struct TFeePageGrid
{
    QWidget *Page;
    QGridLayout *Grid;
    TKDataSource *Source;
    // The row now being filled. Label() and Check() place controls in it but do not move on; the
    // caller raises it once both halves of the row are done.
    int Row = 0;

    // Puts the caption in column ACol and the control right after it, so ACol 0 and 2 give the
    // left and the right half of a row.
    TKControlLabel *Label(QWidget *AControl, const QString &ACaption, int ACol = 0)
    {
        auto *l = new TKControlLabel(Page);
        l->SetCaption(ACaption);
        l->SetFocusControl(AControl);
        Grid->addWidget(l, Row, ACol);
        Grid->addWidget(AControl, Row, ACol + 1);
        return l;
    }
    // Names the control and binds it to a field, but does not place it; Label() or a layout has to
    // do that. The template returns the control's own type, so the result can go straight into a
    // typed member.
    template <class T>
    T *Bind(T *AEdit, const char *AName, const char *AField)
    {
        AEdit->setObjectName(QString::fromLatin1(AName));
        AEdit->SetDataSource(Source);
        AEdit->SetFieldName(QString::fromLatin1(AField));
        return AEdit;
    }
    // Like Bind(), this leaves the placing to the caller.
    TKNumericEdit *Number(const char *AName, const char *AField, int APrecision)
    {
        auto *e = Bind(new TKNumericEdit(Page), AName, AField);
        e->SetPrecision(APrecision);
        return e;
    }
    // Unlike Bind(), this places the check box itself. It spans two columns because it carries its
    // own caption and needs no label.
    TKCheckBox *Check(const char *AName, const char *AField, const QString &ACaption, int ACol = 1)
    {
        auto *c = new TKCheckBox(Page);
        c->setObjectName(QString::fromLatin1(AName));
        c->SetCaption(ACaption);
        c->SetDataSource(Source);
        c->SetFieldName(QString::fromLatin1(AField));
        c->setMinimumHeight(20);
        Grid->addWidget(c, Row, ACol, 1, 2);
        return c;
    }
};

} // namespace KalmoraFeeDetailModuleLocal

// Builds the screen without loading a fee. The order matters: the selections and data sources come
// before the tabs that capture and bind them, and the page handlers come last, so that adding
// pages cannot set off a save or a reload.
TKalmoraFeeDetailModuleForm::TKalmoraFeeDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDetailModuleForm(AOwner, AParent), FPayorSelection(std::make_unique<TStringList>()),
      FProviderTypeSelection(std::make_unique<TStringList>())
{
    using namespace KalmoraFeeDetailModuleLocal;
    setObjectName(QStringLiteral("KalmoraFeeDetailModuleForm"));
    setWindowTitle(QStringLiteral("Fee"));
    CheckBoxTrueString = QStringLiteral("Y");
    CheckBoxFalseString = QStringLiteral("N");
    // Sorted before the first ID goes in, because rows are looked up in these lists with Find()
    // whenever the flag column is formatted.
    FPayorSelection->SetSorted(true);
    FProviderTypeSelection->SetSorted(true);

    dsFee = new TKDataSource(this);
    dsFee->setObjectName(QStringLiteral("dsFee"));
    dsFee->OnChange = [this](QObject *) { dsFeeChange(); };
    // Two sources for the same payor rates: dsPayorRate feeds the edits beside the grid and
    // reports their changes, while dsPayorRates further down feeds the grid. LoadPayorRates() puts
    // both on one data set.
    dsPayorRate = new TKDataSource(this);
    dsPayorRate->setObjectName(QStringLiteral("dsPayorRate"));
    dsPayorRate->OnChange = [this](QObject *) { dsPayorRateChange(); };
    dsPayorRates = new TDataSource(this);
    dsProviderTypes = new TDataSource(this);
    dsFeeInventory = new TDataSource(this);

    // View initialization chooses what to load by page number: 2 for payor rates, 3 for inventory
    // and 4 for provider types. The pages are added in that order, so a page inserted between them
    // would shift the numbers.
    tshGeneral->SetCaption(QStringLiteral("Fee"));
    tshPayorRates = pgcDetails->AddPage(false);
    tshPayorRates->SetCaption(QStringLiteral("Payor Rates"));
    tshInventory = pgcDetails->AddPage(false);
    tshInventory->SetCaption(QStringLiteral("Inventory"));
    tshProviderTypes = pgcDetails->AddPage(false);
    tshProviderTypes->SetCaption(QStringLiteral("Provider Types"));
    tshSelfBooking = pgcDetails->AddPage(false);
    tshSelfBooking->SetCaption(QStringLiteral("Patient Self-Booking"));

    BuildFeeTab();
    BuildPayorRatesTab();
    BuildInventoryTab();
    BuildProviderTypesTab();
    BuildSelfBookingTab();
    InitLabels(Housekeeping, QStringLiteral("FEE_DETAIL"), dsFee, false);
    InitLabels(Housekeeping, QStringLiteral("PAYOR_RATE"), dsPayorRate, false);
    // Runs after the tabs are built, so that the combo boxes of each tab are found, the payor
    // modifiers included.
    for (TKComboBox *box : findChildren<TKComboBox *>())
        box->SetMaxLength(0);
    // A new fee takes the practice's FEE defaults through its source (AddDataSource).

    const int fee = TKalmoraFeeDetailModule::ID();
    // The local fee is the ID of this screen, used to ask for rights; it is not the ID of the fee
    // shown. The delete action also needs the fee tab to be in front. Rows with a null pointer and
    // the text "-" are separators.
    AddActionRows(actPublics, {
        {&actNewFee, "actNewFee", "New fee", "New Fee Code", 0,
         [this, fee] { return Granted(fee, KALMORA_PERMISSION_ADD, -1); }, [this] { NewFee(); }},
        {nullptr, "actSep1", "-", nullptr, -1, nullptr, nullptr},
        {&actShowFeeList, "actShowFeeList", "Show fee list", nullptr, 8,
         [this] { return Granted(FeeListID, KALMORA_PERMISSION_ACCESS, -1); }, [this] { ShowFeeList(); },
         QKeySequence(Qt::Key_F4)},
        {nullptr, "actSep2", "-", nullptr, -1, nullptr, nullptr},
        {&actDeleteFee, "actDeleteFee", "Delete current fee", "Delete current fee code", 1,
         [this, fee] { return pgcDetails->ActivePage() == tshGeneral && Granted(fee, KALMORA_PERMISSION_DELETE, -1); },
         [this] { DeleteFee(); }},
    });

    pgcDetails->OnChanging = [this](QObject *, TKCustomPage *, TKCustomPage *&ToPage) {
        // Leaving a tab sends what it holds; a refused save keeps the tab.
        if (!FPageGuard && !FUpdating && Module() && !SendChanges())
            ToPage = nullptr;
    };
    // The inherited handler runs for a guarded switch as well, but then it ends there:
    // ShowFeeTab() brings the fee tab to the front without a reload. A switch by the user drops
    // the flags of both grids and has the module update.
    pgcDetails->OnChange = [this](QObject *Sender) {
        pgcDetailsChange(Sender);
        if (FPageGuard || !Module())
            return;
        FPayorSelection->Clear();
        FProviderTypeSelection->Clear();
        Module()->Update();
    };
}

TKalmoraFeeDetailModuleForm::~TKalmoraFeeDetailModuleForm()
{
    // These handlers capture the form. The pages and data sources are still alive while the form's
    // own members are being destroyed, and a late change event would then reach members that are
    // gone.
    if (pgcDetails) {
        pgcDetails->OnChanging = nullptr;
        pgcDetails->OnChange = nullptr;
    }
    dsFee->OnChange = nullptr;
    dsPayorRate->OnChange = nullptr;
}

void TKalmoraFeeDetailModuleForm::BuildFeeTab()
{
    using namespace KalmoraFeeDetailModuleLocal;
    // The order of the calls below is the order on the page, since each builder goes on from the
    // row where the one before it stopped.
    auto *grid = new QGridLayout(tshGeneral);
    grid->setContentsMargins(8, 8, 8, 8);
    TFeePageGrid page{tshGeneral, grid, dsFee};
    BuildFeeCodeRows(page);
    BuildFeeDefaultRows(page);
    BuildRateGroup(tshGeneral, grid, page.Row++, QStringLiteral("Rate"), dsFee, Rate);
    gbxRate = Rate.Group;
    // A new value sets which rows are open, a click moves the cursor. FocusFirstEnabledRate()
    // counts on the rows having been enabled for the new choice already.
    Rate.Group->OnChange = [this](QObject *) { UpdateRateControls(); };
    Rate.Group->OnClick = [this](QObject *) { Rate.FocusFirstEnabledRate(); };
    BuildFeeFlagRows(page);
    BuildFeeUsageAndTaxes(page);
}

// Code, description, ledger account and fee type, office and payroll type, timesheet type.
void TKalmoraFeeDetailModuleForm::BuildFeeCodeRows(KalmoraFeeDetailModuleLocal::TFeePageGrid &APage)
{
    // Bind() creates the link to the field and Label() then places the edit with its caption; the
    // controls below follow the same two steps.
    edtCode = APage.Bind(new TKTextEdit(tshGeneral), "edtCode", "CODE");
    APage.Label(edtCode, QStringLiteral(" Code"));
    APage.Check("chkCanModifyDescription", "CAN_MODIFY_DESCRIPTION", QStringLiteral("Can change description?"), 2);
    ++APage.Row;
    edtDescription = APage.Bind(new TKTextEdit(tshGeneral), "edtDescription", "DESCRIPTION");
    APage.Label(edtDescription, QStringLiteral(" Description"));
    ++APage.Row;
    cbxLedgerAccount = APage.Bind(new TKComboBox(tshGeneral), "cbxLedgerAccount", "LEDGERACCOUNT_ID");
    lblLedgerAccount = APage.Label(cbxLedgerAccount, QStringLiteral(" Ledger Account"));
    cbxFeeType = APage.Bind(new TKComboBox(tshGeneral), "cbxFeeType", "FEE_TYPEID");
    APage.Label(cbxFeeType, QStringLiteral(" Fee Type"), 2);
    ++APage.Row;
    cbxLocation = APage.Bind(new TKComboBox(tshGeneral), "cbxLocation", "LOCATION_ID");
    APage.Label(cbxLocation, QStringLiteral(" Used by Location"));
    cbxPayrollType = APage.Bind(new TKComboBox(tshGeneral), "cbxPayrollType", "PAYROLLTYPE_ID");
    APage.Label(cbxPayrollType, QStringLiteral(" Payroll Type"), 2);
    ++APage.Row;
    cbxTimesheetType = APage.Bind(new TKComboBox(tshGeneral), "cbxTimesheetType", "TIMESHEET_TYPE");
    // The letter after the equals sign is the value and the text before it is what the user reads.
    // A caption may be reworded freely, but a changed letter would no longer match the values in
    // TIMESHEET_TYPE.
    cbxTimesheetType->SetItems(QStringList{
        QStringLiteral("Chargeable=C"), QStringLiteral("Compassionate Leave=L"), QStringLiteral("Holiday=H"),
        QStringLiteral("Lunch=N"), QStringLiteral("Other=X"), QStringLiteral("Personal Time=P"),
        QStringLiteral("Professional Development=D"), QStringLiteral("Time without pay=T"), QStringLiteral("Vacation=V")});
    APage.Label(cbxTimesheetType, QStringLiteral(" Timesheet Type"));
    chkClientRequired = APage.Check("chkClientRequired", "CLIENT_REQUIRED_ON_TIMESHEET",
                                QStringLiteral("Client is required on timesheet"), 2);
    ++APage.Row;
    // The fee type decides on the Inventory tab, the ledger account on its warning mark, and the
    // location on which offices the tax grid lists.
    cbxFeeType->OnListItemChange = [this](QObject *, const QString &) { FeeTypeChosen(); };
    cbxLedgerAccount->OnListItemChange = [this](QObject *, const QString &) { UpdateLedgerAccountMark(); };
    // The tax grid is rebuilt for the chosen location only on a choice by the user. While code
    // fills the screen, view initialization loads the taxes itself.
    cbxLocation->OnListItemChange = [this](QObject *, const QString &) {
        if (!FUpdating && cbxLocation->ValueExists())
            LoadChargeTaxes(cbxLocation->AsInteger());
    };
}

// The defaults of service entry.
void TKalmoraFeeDetailModuleForm::BuildFeeDefaultRows(KalmoraFeeDetailModuleLocal::TFeePageGrid &APage)
{
    edtDuration = APage.Number("edtDuration", "DURATION", 0);
    APage.Label(edtDuration, QStringLiteral(" Default Duration"));
    edtVisits = APage.Number("edtVisits", "VISITS", 0);
    APage.Label(edtVisits, QStringLiteral(" Default Visits"), 2);
    ++APage.Row;
    edtQuantity = APage.Number("edtQuantity", "QUANTITY", 0);
    APage.Label(edtQuantity, QStringLiteral(" Default Quantity"));
    edtUnits = APage.Number("edtUnits", "UNITS", 0);
    APage.Label(edtUnits, QStringLiteral(" Default Units"), 2);
    ++APage.Row;
    edtUnitDuration = APage.Number("edtUnitDuration", "UNIT_DURATION", 0);
    APage.Label(edtUnitDuration, QStringLiteral(" Time per Unit"));
    auto *productivity = APage.Number("edtProductivityDuration", "PRODUCTIVITY_DURATION", 2);
    productivity->SetDisplayFormat(QStringLiteral("%2.2f"));
    APage.Label(productivity, QStringLiteral(" Productivity duration"), 2);
    ++APage.Row;
    auto *postDuration = APage.Number("edtPostTreatmentDuration", "POST_TREATMENT_DURATION", 0);
    APage.Label(postDuration, QStringLiteral(" Post treatment duration"));
    auto *postDescription = APage.Bind(new TKTextEdit(tshGeneral), "edtPostTreatmentDescription", "POST_TREATMENT_DESCRIPTION");
    APage.Label(postDescription, QStringLiteral(" Post treatment description"), 2);
    ++APage.Row;
    // Typing one default count empties the other.
    edtVisits->OnChange = [this](QObject *) {
        // The other edit is emptied only if both hold a value. That also ends the exchange: when
        // the emptied edit reports its change, its own handler finds itself empty and does
        // nothing.
        if (!FUpdating && !edtVisits->AsValue().isEmpty() && !edtQuantity->AsValue().isEmpty())
            edtQuantity->ChangeValue(QString());
    };
    edtQuantity->OnChange = [this](QObject *) {
        if (!FUpdating && !edtQuantity->AsValue().isEmpty() && !edtVisits->AsValue().isEmpty())
            edtVisits->ChangeValue(QString());
    };
}

void TKalmoraFeeDetailModuleForm::BuildFeeFlagRows(KalmoraFeeDetailModuleLocal::TFeePageGrid &APage)
{
    // The check boxes stand in pairs, at columns 0 and 2, each over two columns of the four.
    APage.Check("chkChargeableToClient", "CHARGEABLE_TO_CLIENT", QStringLiteral("Fee chargeable to client only"), 0);
    chkProduct = APage.Check("chkProduct", "IS_PRODUCT", QStringLiteral("Product?"), 2);
    ++APage.Row;
    APage.Check("chkProgressNoteRequired", "PROGRESSNOTE_REQUIRED", QStringLiteral("Progress note required"), 0);
    APage.Check("chkSplitInfoRequired", "SPLITINFO_REQUIRED", QStringLiteral("Split info required"), 2);
    ++APage.Row;
    APage.Check("chkTimedFeeCode", "TIMED_FEECODE", QStringLiteral("Timed Fee Code"), 0);
    APage.Check("chkTeletherapy", "TELETHERAPY", QStringLiteral("Teletherapy?"), 2);
    ++APage.Row;
    APage.Check("chkMIPS", "IS_PQRS", QStringLiteral("MIPS Code"), 0);
    APage.Check("chkFunctional", "IS_FUNCTIONAL", QStringLiteral("Functional Code"), 2);
    ++APage.Row;
    // Bound but never shown in this build: their values pass through.
    chkIEPRequired = APage.Check("chkIEPRequired", "IEP_REQUIRED", QStringLiteral("Communicator Form required"), 0);
    chkIEPFormRequired = APage.Check("chkIEPFormRequired", "IEP_FORM_REQUIRED", QStringLiteral("IEP Confirmation Form required"), 2);
    chkIEPRequired->setVisible(false);
    chkIEPFormRequired->setVisible(false);
    // Ticking one of these two clears the other, so both cannot be on together; clearing one
    // leaves the other as it is, so both may be off.
    chkIEPRequired->OnClick = [this](QObject *) {
        if (!FUpdating && chkIEPRequired->Checked())
            chkIEPFormRequired->SetChecked(false);
    };
    chkIEPFormRequired->OnClick = [this](QObject *) {
        if (!FUpdating && chkIEPFormRequired->Checked())
            chkIEPRequired->SetChecked(false);
    };
    ++APage.Row;
    // The category is passed empty here, so after a click the tick alone decides whether the
    // Inventory tab is shown.
    chkProduct->OnClick = [this](QObject *) {
        if (!FUpdating)
            SetInventoryVisible(chkProduct->Checked(), QString());
    };
}

void TKalmoraFeeDetailModuleForm::BuildFeeUsageAndTaxes(KalmoraFeeDetailModuleLocal::TFeePageGrid &APage)
{
    auto *usage = new QGroupBox(QStringLiteral("Usage Rule"), tshGeneral);
    auto *usageLayout = new QVBoxLayout(usage);
    memUsageRule = APage.Bind(new TKMemo(usage), "memUsageRule", "USAGE_RULE");
    memUsageRule->setMinimumHeight(48);
    usageLayout->addWidget(memUsageRule);
    APage.Grid->addWidget(usage, APage.Row++, 0, 1, 4);

    auto *taxes = new QGroupBox(QStringLiteral("Charge Taxes"), tshGeneral);
    auto *taxLayout = new QVBoxLayout(taxes);
    // This table is not bound to a data source. LoadChargeTaxes() fills it, ToggleTaxCell()
    // changes it and AfterApply() sends it cell by cell, so a change to its layout touches those
    // three places.
    grdTaxes = new QTableWidget(taxes);
    grdTaxes->setObjectName(QStringLiteral("grdTaxes"));
    grdTaxes->setColumnCount(1);
    grdTaxes->setHorizontalHeaderLabels({QStringLiteral("Office")});
    // No in-place text editing: a tax answer is changed through the click handler below.
    grdTaxes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTaxes->verticalHeader()->setVisible(false);
    grdTaxes->setMinimumHeight(90);
    // Office names stay on one line; the tax columns keep their fixed width.
    grdTaxes->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grdTaxes->setWordWrap(false);
    connect(grdTaxes, &QTableWidget::cellClicked, this, [this](int ARow, int ACol) { ToggleTaxCell(ARow, ACol); });
    taxLayout->addWidget(grdTaxes);
    APage.Grid->addWidget(taxes, APage.Row++, 0, 1, 4);
    // The empty row after the last group takes the spare height, and the two columns that hold
    // controls share the spare width.
    APage.Grid->setRowStretch(APage.Row, 1);
    APage.Grid->setColumnStretch(1, 1);
    APage.Grid->setColumnStretch(3, 1);
}

void TKalmoraFeeDetailModuleForm::BuildPayorRatesTab()
{
    // The grid, the detail and the actions must exist before the toolbar and the handlers that use
    // them. The grid gets one third of the width and the detail two.
    auto *column = new QVBoxLayout(tshPayorRates);
    auto *layout = new QHBoxLayout;
    layout->addWidget(BuildPayorRateGrid(), 1);
    layout->addWidget(BuildPayorRateDetail(), 2);
    BuildPayorRateActions();
    column->addWidget(ActionListToolBar(tshPayorRates, actPayorRates, QStringLiteral("tbrPayorRates")));
    column->addLayout(layout, 1);
    BindPayorRateGrid();
    // The tab's pop-up menu: its own actions, then the screen's as they are now.
    popPayorRates = new QMenu(this);
    popPayorRates->setObjectName(QStringLiteral("popPayorRates"));
    // The menu opens from the page as well as from the grid. The widget is captured because the
    // position arrives in its own coordinates and has to be mapped to the screen from there.
    for (QWidget *w : {static_cast<QWidget *>(tshPayorRates), static_cast<QWidget *>(grdPayorRates)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint &APos) {
            // Emptied and rebuilt at each opening, otherwise the entries would pile up. The
            // actions are updated first, so that the menu shows whether a rate is flagged now.
            popPayorRates->clear();
            actPayorRates->UpdateActions();
            BuildActionMenu(popPayorRates, actPayorRates);
            popPayorRates->addSeparator();
            BuildActionMenu(popPayorRates, actPublics);
            popPayorRates->popup(w->mapToGlobal(APos));
        });
    }
}

// The payors that have a rate of their own, a flag column before them.
QWidget *TKalmoraFeeDetailModuleForm::BuildPayorRateGrid()
{
    using namespace KalmoraFeeDetailModuleLocal;
    auto *payors = new QGroupBox(QStringLiteral("Payors"), tshPayorRates);
    auto *payorsLayout = new QVBoxLayout(payors);
    grdPayorRates = ChildGrid(payors, "grdPayorRates", dsPayorRates);
    // A column without a field: the handler below gives "2" for a row whose ID is in the selection
    // and an empty text for the rest. It can be clicked but not edited.
    auto *flags = grdPayorRates->AddColumn<TKDBImageColumn>();
    flags->setObjectName(QStringLiteral("colPayorFlags"));
    flags->SetWidth(21);
    flags->SetOptions({kcoCanClick});
    flags->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        int at;
        AText = FPayorSelection->Find(grdPayorRates->FieldByName(QStringLiteral("ID"), ARow), at) ? QStringLiteral("2")
                                                                                                   : QString();
    };
    colPayor = grdPayorRates->AddColumn<TKDBComboBoxColumn>();
    colPayor->Style = TKDBComboStyle::kbsDropdownList;
    GridColumn(colPayor, "PAYOR_ID", QStringLiteral("Payor"), true);
    colPayor->SetWidth(220);
    // Payors that have their rate already are grey; the focused entry is highlighted.
    colPayor->OnDrawListItem = [this](QObject *, QPainter &ACanvas, int Index, bool Selected, QRect &ARect, int &,
                                      bool &Handled) {
        const QString line = colPayor->Items.value(Index);
        // Grey is a hint only. AcceptPayor() does the refusing when such a payor is picked all the
        // same. A line without a number counts as payor 0.
        const bool taken = FRatePayors.contains(ValueOf(line).toInt());
        ACanvas.fillRect(ARect, Selected ? QColor(0x5E, 0x80, 0xAC) : QColor(Qt::white));
        ACanvas.setPen(Selected ? QColor(Qt::white) : taken ? QColor(Qt::darkGray) : QColor(Qt::black));
        ACanvas.drawText(ARect.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, CaptionOf(line));
        Handled = true;
    };
    payorsLayout->addWidget(grdPayorRates);
    return payors;
}

// The chosen payor's rate rule beside the fee's own, its defaults, modifiers and flags.
QWidget *TKalmoraFeeDetailModuleForm::BuildPayorRateDetail()
{
    using namespace KalmoraFeeDetailModuleLocal;
    // The local row counter runs through the whole panel. The lambda further down reads it but
    // does not raise it, which lets two fields share one row.
    auto *detail = new QWidget(tshPayorRates);
    auto *grid = new QGridLayout(detail);
    int row = 0;
    BuildRateGroup(detail, grid, row++, QStringLiteral("Payor Rate"), dsPayorRate, PayorRate);
    // Unlike the fee's own group, a change here must also show or hide the rate for subsequent
    // units.
    PayorRate.Group->OnChange = [this](QObject *) { UpdatePayorRateControls(); };
    PayorRate.Group->OnClick = [this](QObject *) { PayorRate.FocusFirstEnabledRate(); };
    edtRatePerSubsequentUnit = new TKNumericEdit(detail);
    edtRatePerSubsequentUnit->setObjectName(QStringLiteral("edtRatePerSubsequentUnit"));
    edtRatePerSubsequentUnit->SetPrecision(4);
    edtRatePerSubsequentUnit->SetDataSource(dsPayorRate);
    edtRatePerSubsequentUnit->SetFieldName(QStringLiteral("RATE_PER_SUBSEQUENT_UNIT"));
    // Caption and edit are kept in members because UpdatePayorRateControls() shows them only while
    // the "unit" position is chosen.
    lblRatePerSubsequentUnit = KalmoraCaptionFor(edtRatePerSubsequentUnit, QStringLiteral("Per subsequent unit (predictive only)"));
    grid->addWidget(lblRatePerSubsequentUnit, row, 0, 1, 2);
    grid->addWidget(edtRatePerSubsequentUnit, row++, 2);
    // The fee's own rule beside it, shown only.
    BuildRateGroup(detail, grid, row++, QStringLiteral("Usual & Customary Rates"), dsFee, UsualRate);
    // The radio buttons are disabled but the edits merely made read-only. The check for null is
    // for the flat fee, which has no count edit.
    UsualRate.Group->setEnabled(false);
    for (TKNumericEdit *e : UsualRate.Rates + UsualRate.Extensions)
        if (e)
            e->SetReadOnly(true);
    // Makes a whole-number edit of the payor rate in the current row. The caller moves on to the
    // next row after the second one.
    const auto number = [&](const char *AName, const char *AField, const QString &ACaption, int ACol) {
        auto *e = new TKNumericEdit(detail);
        e->setObjectName(QString::fromLatin1(AName));
        e->SetPrecision(0);
        e->SetDataSource(dsPayorRate);
        e->SetFieldName(QString::fromLatin1(AField));
        KalmoraAddCaptionedRow(grid, row, ACol, ACaption, e);
        return e;
    };
    number("edtPayorDuration", "DURATION", QStringLiteral(" Default Duration"), 0);
    number("edtPayorVisits", "VISITS", QStringLiteral(" Default Visits"), 2);
    ++row;
    number("edtPayorQuantity", "QUANTITY", QStringLiteral(" Default Quantity"), 0);
    number("edtPayorUnits", "UNITS", QStringLiteral(" Default Units"), 2);
    ++row;
    edtPayorUnitDuration = number("edtPayorUnitDuration", "UNIT_DURATION", QStringLiteral(" Time per Unit"), 0);
    // Missing settings count as switched off. Change() sets this state again later, so both places
    // must use the same condition.
    edtPayorUnitDuration->setEnabled(GlobalSettings() && GlobalSettings()->TimePerUnitEnabled());
    auto *showCode = new TKTextEdit(detail);
    showCode->setObjectName(QStringLiteral("edtShowFeeCode"));
    showCode->SetDataSource(dsPayorRate);
    showCode->SetFieldName(QStringLiteral("SHOW_FEECODE"));
    KalmoraAddCaptionedRow(grid, row++, 2, QStringLiteral(" Show Fee Code"), showCode);
    // Control names, field names and grid columns share the counter: the third box is
    // cbxModifier3, bound to MODIFIER_ID3, in column 3. Their lists stay empty until
    // LoadPayorModifiers() fills them.
    for (int i = 1; i <= 4; ++i) {
        auto *m = new TKComboBox(detail);
        m->setObjectName(QStringLiteral("cbxModifier%1").arg(i));
        m->SetDataSource(dsPayorRate);
        m->SetFieldName(QStringLiteral("MODIFIER_ID%1").arg(i));
        grid->addWidget(m, row, i);
        cbxModifiers << m;
    }
    // One caption names the row of four.
    grid->addWidget(KalmoraCaptionFor(cbxModifiers.first(), QStringLiteral(" Default Modifiers")), row, 0);
    ++row;
    const struct
    {
        const char *Field, *Caption;
    } flagsOfRate[] = {{"FEE_ALLOWED", "Fee is allowed"},
                       {"PREDICTIVE_USE_ONLY", "For Predictive Use Only"},
                       {"DONOT_SHOWDATE", "Do not show date on invoices"},
                       {"DONOT_SHOWDURATION", "Do not show duration on invoices"},
                       {"INCLUDE_DESCRIPTION", "Include description on HCFA/eHCFA/EDI837"},
                       {"ORDERINGPROVIDER_REQUIRED", "Ordering Provider Required"},
                       {"TIMED_FEECODE", "Timed Fee Code"}};
    // One row for each flag of the payor rate, all bound to dsPayorRate. The fee has a
    // TIMED_FEECODE of its own, which is a separate value.
    for (const auto &f : flagsOfRate) {
        auto *c = new TKCheckBox(detail);
        c->setObjectName(QStringLiteral("chkPayor") + QString::fromLatin1(f.Field));
        c->SetCaption(QString::fromLatin1(f.Caption));
        c->SetDataSource(dsPayorRate);
        c->SetFieldName(QString::fromLatin1(f.Field));
        c->setMinimumHeight(20);
        grid->addWidget(c, row++, 0, 1, 4);
    }
    grid->setRowStretch(row, 1);
    return detail;
}

void TKalmoraFeeDetailModuleForm::BuildPayorRateActions()
{
    // Creates the tab's actions and ties them to the grid. The order of creation is also the order
    // on the toolbar and in the pop-up menu.
    actPayorRates = new TCustomActionList(this);
    actNewPayorRate = actPayorRates->Add(QStringLiteral("actNewPayorRate"), QStringLiteral("New payor rate"));
    actPayorRates->Add(QStringLiteral("actPayorRateSep1"), QStringLiteral("-"));
    actFlagPayorRate = actPayorRates->Add(QStringLiteral("actFlagPayorRate"), QStringLiteral("Flag current payor rate"));
    actUnflagPayorRate = actPayorRates->Add(QStringLiteral("actUnflagPayorRate"), QStringLiteral("Unflag current payor rate"));
    actFlagAllPayorRates = actPayorRates->Add(QStringLiteral("actFlagAllPayorRates"), QStringLiteral("Flag all payor rates"));
    actUnflagAllPayorRates =
        actPayorRates->Add(QStringLiteral("actUnflagAllPayorRates"), QStringLiteral("Unflag all payor rates"));
    actPayorRates->Add(QStringLiteral("actPayorRateSep2"), QStringLiteral("-"));
    actDeletePayorRates =
        actPayorRates->Add(QStringLiteral("actDeletePayorRates"), QStringLiteral("Delete selected payor rate(s)"));
    // A payor rate refers to its fee by ID, so the fee must have been saved before a rate can be
    // added.
    actNewPayorRate->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(GetFeeID() > 0); };
    actNewPayorRate->OnExecute = [this](TCustomAction *) { NewPayorRate(); };
    // Deleting works on the flagged rows; a row that is merely current does not enable it.
    actDeletePayorRates->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(GetFeeID() > 0 && FPayorSelection->Count() > 0);
    };
    actDeletePayorRates->OnExecute = [this](TCustomAction *) { DeletePayorRates(); };
    // The order of these four actions gives them the modes 0 to 3.
    KalmoraBindFeeFlagActions({actFlagPayorRate, actUnflagPayorRate, actFlagAllPayorRates, actUnflagAllPayorRates},
                              grdPayorRates, [this] { return GetFeeID() > 0; },
                              [this](int AMode) { FlagPayorRate(AMode); });
}

// The rate grid's edit rules.
void TKalmoraFeeDetailModuleForm::BindPayorRateGrid()
{
    grdPayorRates->OnDefaultValue = [this](QObject *, const QString &AField, QString &AValue) {
        // A new rate starts as a copy of the fee's own rule.
        static const QStringList copied{QStringLiteral("RATE"), QStringLiteral("DURATION"), QStringLiteral("QUANTITY"),
                                        QStringLiteral("VISITS"), QStringLiteral("UNIT_DURATION"), QStringLiteral("UNITS"),
                                        QStringLiteral("EXTENSIONTYPE_ID"), QStringLiteral("EXTEND_DURATION"),
                                        QStringLiteral("EXTEND_VISITS"), QStringLiteral("EXTEND_QUANTITY"),
                                        QStringLiteral("EXTEND_UNIT")};
        // The ID is drawn as soon as the row is made, so a new rate can be flagged like a stored
        // one. RATE is in the copied list too, and its own branch has to come first for the stored
        // amount to be used. Fields named in none of the branches keep the value they came with.
        if (AField == QLatin1String("ID"))
            AValue = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                       {QStringLiteral("SEQ_PAYORRATE"), 1}));
        else if (AField == QLatin1String("FEE_ID"))
            AValue = QString::number(GetFeeID());
        else if (AField == QLatin1String("RATE"))
            // The fee's rate as stored, not one being typed and not yet saved.
            AValue = dsFee->DataSet() && !dsFee->DataSet()->IsEmpty()
                         ? dsFee->DataSet()->FieldByName(AField)->AsString()
                         : QString();
        else if (copied.contains(AField))
            AValue = VarToStr(dsFee->ValueByName(AField));
        else if (AField == QLatin1String("FEE_ALLOWED"))
            AValue = QStringLiteral("Y");
        else if (AField == QLatin1String("DISCOUNT_AS_WRITEDOWN") || AField == QLatin1String("PREDICTIVE_USE_ONLY")
                 || AField == QLatin1String("DONOT_SHOWDATE") || AField == QLatin1String("DONOT_SHOWDURATION")
                 || AField == QLatin1String("INCLUDE_DESCRIPTION") || AField == QLatin1String("ORDERINGPROVIDER_REQUIRED")
                 || AField == QLatin1String("TIMED_FEECODE"))
            AValue = QStringLiteral("N");
    };
    // Only the payor column is judged here; the other columns leave AAccept as it came.
    // AcceptPayor() does more than answer: it also records the payor as taken.
    grdPayorRates->OnEditAccept = [this](QObject *, int ACol, int, QString &AValue, bool &AAccept) {
        if (grdPayorRates->Columns()->GetItem(ACol) == colPayor)
            AAccept = AcceptPayor(AValue.toInt());
    };
    KalmoraToggleFeeRowOnClick(grdPayorRates, FPayorSelection.get(), [this](int AMode) { FlagPayorRate(AMode); });
    // Pending edits of the rate belong to the row they were typed on.
    grdPayorRates->OnChangingRow = [this](QObject *, TKShiftState, int, int &) {
        if (dsPayorRate->Modified())
            dsPayorRate->ApplyChanges();
    };
    // The edits beside the grid do not follow the row by themselves, so they are refreshed after
    // each move.
    grdPayorRates->OnAfterChangeRow = [this](QObject *, int) { ShowCurrentPayorRate(); };
    // The grid taking the focus shows its current row again too.
    grdPayorRates->installEventFilter(this);
}

void TKalmoraFeeDetailModuleForm::ShowCurrentPayorRate()
{
    // While the flag is up, dsPayorRateChange() returns at once, so showing another row does not
    // mark the rates as changed. That is also why the controls are updated here by hand.
    const TFlagScope updating(FUpdating);
    dsPayorRate->Refresh();
    UpdatePayorRateControls();
}

bool TKalmoraFeeDetailModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Acts only when the focus comes from the user and not in the middle of loading. The event is
    // passed on in any case, so the grid still gets its focus.
    if (AWatched == grdPayorRates && AEvent->type() == QEvent::FocusIn && !FUpdating && !IsUpdating()) {
        // What was typed in the rate edits goes into its row first.
        if (dsPayorRate->Modified())
            dsPayorRate->ApplyChanges();
        ShowCurrentPayorRate();
    }
    return TKalmoraDetailModuleForm::eventFilter(AWatched, AEvent);
}

// Inventory: stock per office, supplier and cost price of the fee.
void TKalmoraFeeDetailModuleForm::BuildInventoryTab()
{
    using namespace KalmoraFeeDetailModuleLocal;
    auto *inventory = new QVBoxLayout(tshInventory);
    auto *top = new QHBoxLayout;
    // Supplier and cost price are fields of the fee and are saved with it; the grid below has a
    // data source of its own.
    cbxSupplier = new TKComboBox(tshInventory);
    cbxSupplier->setObjectName(QStringLiteral("cbxSupplier"));
    cbxSupplier->SetDataSource(dsFee);
    cbxSupplier->SetFieldName(QStringLiteral("SUPPLIER_ID"));
    auto *cost = new TKNumericEdit(tshInventory);
    cost->setObjectName(QStringLiteral("edtCostPrice"));
    cost->SetPrecision(3);
    cost->SetDataSource(dsFee);
    cost->SetFieldName(QStringLiteral("COST_PRICE"));
    KalmoraAddCaptioned(top, QStringLiteral(" Supplier"), cbxSupplier);
    top->setStretchFactor(cbxSupplier, 1);
    KalmoraAddCaptioned(top, QStringLiteral(" Cost Price"), cost);
    inventory->addLayout(top);
    grdInventory = ChildGrid(tshInventory, "grdInventory", dsFeeInventory);
    // Location and stock on hand are shown only; the minimum and the reorder quantity can be
    // edited.
    GridColumn(grdInventory->AddColumn<TKDBTextColumn>(), "LOCATION", QStringLiteral("Location"), false)->SetWidth(200);
    auto *onHand = GridColumn(grdInventory->AddColumn<TKDBNumberColumn>(), "QTY_ONHAND", QStringLiteral("On Hand"), false);
    auto *minimum = GridColumn(grdInventory->AddColumn<TKDBNumberColumn>(), "QTY_MINIMUM", QStringLiteral("Minimum"), true);
    auto *reorder =
        GridColumn(grdInventory->AddColumn<TKDBNumberColumn>(), "QTY_REORDER", QStringLiteral("Reorder Quantity"), true);
    // The footer totals the stock of every office; it follows each edited quantity.
    grdInventory->SetOptions(grdInventory->Options() + kgoFooter);
    for (TKDBCustomColumn *c : {onHand, minimum, reorder})
        c->Footer()->SetFormulaKind(kfkSum);
    grdInventory->OnAfterEdit = [this](QObject *, int, int, const QString &) { grdInventory->CalculateFooter(false); };
    // A plain "0" is shown as an empty cell, in these two columns only; a reorder quantity of 0
    // stays visible. The text is changed for display, not the value in the data set.
    for (TKDBCustomColumn *c : {onHand, minimum})
        c->OnCellFormatting = [](TKCustomColumn *, int, QString &AText, TColor &, QFont &, TKCellState) {
            if (AText.trimmed() == QLatin1String("0"))
                AText.clear();
        };
    // The rows are the ones the query returned; the user can edit them but cannot add one.
    grdInventory->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    // Columns 0 and 1 cannot be edited, so a change is marked from column 2 on, and only for a fee
    // that has an ID.
    grdInventory->OnEditAccept = [this](QObject *, int ACol, int, QString &, bool &) {
        if (ACol > 1 && GetFeeID() > 0)
            MarkChanged(KalmoraFeeDetailModuleLocal::InventoryDataSet);
    };
    inventory->addWidget(grdInventory, 1);
}

// Provider types allowed to bill the fee.
void TKalmoraFeeDetailModuleForm::BuildProviderTypesTab()
{
    using namespace KalmoraFeeDetailModuleLocal;
    auto *types = new QVBoxLayout(tshProviderTypes);
    grdProviderTypes = ChildGrid(tshProviderTypes, "grdProviderTypes", dsProviderTypes);
    auto *flags = grdProviderTypes->AddColumn<TKDBImageColumn>();
    flags->SetWidth(21);
    flags->SetOptions({kcoCanClick});
    // Works as in the payor grid: the mark is found by the row's ID in the selection, not stored
    // in the row.
    flags->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        int at;
        AText = FProviderTypeSelection->Find(grdProviderTypes->FieldByName(QStringLiteral("ID"), ARow), at)
                    ? QStringLiteral("2")
                    : QString();
    };
    colProviderType = grdProviderTypes->AddColumn<TKDBComboBoxColumn>();
    colProviderType->Style = TKDBComboStyle::kbsDropdownList;
    GridColumn(colProviderType, "PROVIDERTYPE_ID", QStringLiteral("Provider Type"), true)->SetWidth(260);
    // A new row gets its ID from the sequence and the fee it belongs to; the provider type is left
    // for the user to choose.
    grdProviderTypes->OnDefaultValue = [this](QObject *, const QString &AField, QString &AValue) {
        if (AField == QLatin1String("ID"))
            AValue = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                       {QStringLiteral("SEQ_FEEPROVIDERTYPE"), 1}));
        else if (AField == QLatin1String("FEE_ID"))
            AValue = QString::number(GetFeeID());
    };
    // Column 0 is the flag column; flagging a row is not a change to save.
    grdProviderTypes->OnEditAccept = [this](QObject *, int ACol, int, QString &, bool &) {
        if (ACol > 0 && GetFeeID() > 0)
            MarkChanged(KalmoraFeeDetailModuleLocal::ProviderTypeDataSet);
    };
    KalmoraToggleFeeRowOnClick(grdProviderTypes, FProviderTypeSelection.get(),
                               [this](int AMode) { FlagProviderType(AMode); });
    types->addWidget(grdProviderTypes, 1);
    // The list is a local variable but belongs to the form, which keeps the actions alive.
    TCustomActionList *typeActions = new TCustomActionList(this);
    actNewProviderType = typeActions->Add(QStringLiteral("actNewProviderType"), QStringLiteral("New provider type"));
    actDeleteProviderTypes = typeActions->Add(QStringLiteral("actDeleteProviderTypes"), QStringLiteral("Delete provider type"));
    typeActions->Add(QStringLiteral("actProviderTypeSep1"), QStringLiteral("-"));
    actFlagProviderType = typeActions->Add(QStringLiteral("actFlagProviderType"), QStringLiteral("Flag current provider type"));
    actUnflagProviderType =
        typeActions->Add(QStringLiteral("actUnflagProviderType"), QStringLiteral("Unflag current provider type"));
    actFlagAllProviderTypes =
        typeActions->Add(QStringLiteral("actFlagAllProviderTypes"), QStringLiteral("Flag all provider types"));
    actUnflagAllProviderTypes =
        typeActions->Add(QStringLiteral("actUnflagAllProviderTypes"), QStringLiteral("Unflag all provider types"));
    // Adding and deleting need the right to edit on top of a saved fee. Flagging, below, asks for
    // a saved fee and a filled grid.
    actNewProviderType->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(GetFeeID() >= 1 && Granted(TKalmoraFeeDetailModule::ID(), KALMORA_PERMISSION_EDIT, -1));
    };
    actNewProviderType->OnExecute = [this](TCustomAction *) { NewProviderType(); };
    actDeleteProviderTypes->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(GetFeeID() >= 1 && FProviderTypeSelection->Count() > 0
                      && Granted(TKalmoraFeeDetailModule::ID(), KALMORA_PERMISSION_EDIT, -1));
    };
    actDeleteProviderTypes->OnExecute = [this](TCustomAction *) { DeleteProviderTypes(); };
    KalmoraBindFeeFlagActions({actFlagProviderType, actUnflagProviderType, actFlagAllProviderTypes,
                               actUnflagAllProviderTypes},
                              grdProviderTypes, [this] { return GetFeeID() > 0; },
                              [this](int AMode) { FlagProviderType(AMode); });
    // The toolbar is built after the grid and therefore put in at position 0, above it.
    types->insertWidget(0, ActionListToolBar(tshProviderTypes, typeActions, QStringLiteral("tbrProviderTypes")));
}

// Patient self-booking.
void TKalmoraFeeDetailModuleForm::BuildSelfBookingTab()
{
    // The controls here are bound to dsFee, so their values load and save with the fee and view
    // initialization needs no branch for this page.
    auto *web = new QGridLayout(tshSelfBooking);
    auto *shortText = new TKTextEdit(tshSelfBooking);
    shortText->setObjectName(QStringLiteral("edtWebShortDescription"));
    shortText->SetDataSource(dsFee);
    shortText->SetFieldName(QStringLiteral("WEB_SHORT_DESCRIPTION"));
    KalmoraAddCaptionedRow(web, 0, 0, QStringLiteral("Client Service Description"), shortText);
    cbxWebOptions = new TKComboBox(tshSelfBooking);
    cbxWebOptions->setObjectName(QStringLiteral("cbxWebOptions"));
    cbxWebOptions->SetItems(QStringList{QStringLiteral("None=N"), QStringLiteral("Show only=S"),
                                        QStringLiteral("Show and available to book=Y")});
    cbxWebOptions->SetDataSource(dsFee);
    cbxWebOptions->SetFieldName(QStringLiteral("WEB_OPTIONS"));
    KalmoraAddCaptionedRow(web, 1, 0, QStringLiteral(" Web Options"), cbxWebOptions);
    cbxWebStartInterval = new TKComboBox(tshSelfBooking);
    cbxWebStartInterval->setObjectName(QStringLiteral("cbxWebStartInterval"));
    // The value is the step in minutes from the full hour: 20 stands for 0:00, 0:20 and 0:40, 60
    // for the full hour alone, and 0 for no interval.
    cbxWebStartInterval->SetItems(QStringList{QStringLiteral("No interval=0"), QStringLiteral("0:00 only=60"),
                                              QStringLiteral("0:00 and 0:30=30"), QStringLiteral("0:00 and 0:20 and 0:40=20"),
                                              QStringLiteral("0:00 and 0:15 and 0:30 and 0:45=15")});
    cbxWebStartInterval->SetDataSource(dsFee);
    cbxWebStartInterval->SetFieldName(QStringLiteral("WEB_START_INTERVAL"));
    KalmoraAddCaptionedRow(web, 2, 0, QStringLiteral(" Web Start Interval"), cbxWebStartInterval);
    auto *longText = new TKMemo(tshSelfBooking);
    longText->setObjectName(QStringLiteral("memWebLongDescription"));
    longText->SetDataSource(dsFee);
    longText->SetFieldName(QStringLiteral("WEB_LONG_DESCRIPTION"));
    KalmoraAddCaptionedRow(web, 3, 0, QStringLiteral("Client Service Information"), longText);
    web->setRowStretch(4, 1);
}

// ---------------------------------------------------------------------------
// Loading

int TKalmoraFeeDetailModuleForm::GetFeeID() const
{
    // Without a module the answer is -1, and a context that holds no number gives 0. Callers
    // therefore test for greater than zero and not for one special value.
    TKCustomModule *module = Module();
    return module ? module->GetContexts(KalmoraFeeDetailModuleLocal::FeeIDContext).toInt() : -1;
}

void TKalmoraFeeDetailModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraFeeDetailModuleLocal;
    // The inherited part runs first. Then the lists of the combo boxes are filled before the fee
    // is attached to dsFee, so that a stored ID finds its line in the list.
    TKalmoraDetailModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    const int fee = GetFeeID();
    // With one office there is nothing to choose, so the location box is enabled from two offices
    // on. The line with the value 0 stands for all locations.
    const int offices = VarToLines(CallFunc(Lookup, QStringLiteral("Contact"), {QStringLiteral("LO")})).size();
    cbxLocation->setEnabled(offices > 1);
    cbxLocation->SetItems(QStringList{QStringLiteral("<All Locations>=0")}
                          + VarToLines(CallFunc(Lookup, QStringLiteral("UserLocations"), {TKalmoraFeeDetailModule::ID()})));
    cbxFeeType->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("FeeType"))));
    cbxPayrollType->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("PayrollTypes"))));
    cbxSupplier->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("OtherContacts"))));
    // When the query gives no data set, the screen stops here and the steps that read dsFee are
    // skipped.
    TDataSet *ds = OpenQuery(Housekeeping, QStringLiteral("FEE_DETAIL"), {FeeIDContext}, {fee});
    if (!ds)
        return;
    cbxLedgerAccount->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("RevenueLedgerAccounts"))));
    {
        // The update bracket is closed by the guard object on every way out of the block, an
        // exception included.
        BeginUpdate();
        TFinally endUpdate{[this] { EndUpdate(); }};
        AddDataSource(FeeDataSet, dsFee, ds);
        UpdateRateControls();
        // The read-only group beside the payor rate has no change handler of its own, so its rows
        // are set here once the fee is in.
        UsualRate.Update();
        // Taken from the data source and not from the check box. With the category beside it, a
        // fee that is not a product can still show the Inventory tab.
        const bool product = VarToStr(dsFee->ValueByName(QStringLiteral("IS_PRODUCT"))) == QLatin1String("Y");
        SetInventoryVisible(product, VarToStr(dsFee->ValueByName(QStringLiteral("CATEGORY"))));
    }
    const int page = Module()->GetContexts(QStringLiteral("ActivePage")).toInt();
    // Apart from the fee itself, just the active tab's data is fetched; the others wait until they
    // are opened. A missing context gives 0 and counts as the fee tab. The self-booking page
    // matches no branch because it has no data of its own.
    if (page <= 1)
        LoadChargeTaxes(VarToInt(dsFee->ValueByName(QStringLiteral("LOCATION_ID"))));
    else if (page == 2)
        LoadPayorRates();
    else if (page == 3)
        LoadFeeInventory();
    else if (page == 4)
        LoadProviderTypes();
    UpdateLedgerAccountMark();
    ShowCaption(fee, QString(), -1);
}

void TKalmoraFeeDetailModuleForm::Change(TKCustomModule *AModule)
{
    // Applies the practice settings to the controls; missing settings count as switched off. Time
    // per unit is governed in two places, for the fee and for the payor rate.
    TKalmoraDetailModuleForm::Change(AModule);
    const bool timesheets = GlobalSettings() && GlobalSettings()->TimeSheetEnabled();
    cbxTimesheetType->setVisible(timesheets);
    chkClientRequired->setVisible(timesheets);
    const bool perUnit = GlobalSettings() && GlobalSettings()->TimePerUnitEnabled();
    edtUnitDuration->setEnabled(perUnit);
    edtPayorUnitDuration->setEnabled(perUnit);
    // Edit rights are checked for a saved fee; a new one is left open for entry.
    if (GetFeeID() > 0)
        CheckEditRights(-1);
}

void TKalmoraFeeDetailModuleForm::SetInventoryVisible(bool AProduct, const QString &ACategory)
{
    // The tab appears for a product or for the category "D", but the supplier for a product only.
    // With AProduct false and "D", the tab shows and the supplier box is hidden.
    const bool visible = AProduct || ACategory == QLatin1String("D");
    tshInventory->SetTabVisible(visible);
    cbxSupplier->setVisible(visible && AProduct);
}

void TKalmoraFeeDetailModuleForm::FeeTypeChosen()
{
    // Skips loading and texts that match no entry of the list, so the query below gets a real
    // type.
    if (FUpdating || !cbxFeeType->ValueExists())
        return;
    // This result is only read here and is owned by the pointer, unlike the data sets handed to
    // AddDataSource(). A type that is not found gives an empty category, and then the product tick
    // alone decides.
    std::unique_ptr<TDataSet> type(OpenQuery(KalmoraFeeDetailModuleLocal::Housekeeping, QStringLiteral("FEETYPE_DETAIL"),
                                             {QStringLiteral("FeeTypeID")}, {cbxFeeType->AsInteger()}));
    const QString category =
        type && !type->IsEmpty() ? type->FieldByName(QStringLiteral("CATEGORY"))->AsString() : QString();
    SetInventoryVisible(chkProduct->Checked(), category);
}

void TKalmoraFeeDetailModuleForm::UpdateRateControls()
{
    Rate.Update();
}

void TKalmoraFeeDetailModuleForm::UpdatePayorRateControls()
{
    PayorRate.Update();
    // Position 4 is the row captioned "unit", the only one for which a rate for subsequent units
    // is shown. If the rows in BuildRateGroup() change order, this number must follow.
    const bool perUnit = PayorRate.Group->ItemIndex() == 4;
    edtRatePerSubsequentUnit->setVisible(perUnit);
    lblRatePerSubsequentUnit->setVisible(perUnit);
}

void TKalmoraFeeDetailModuleForm::UpdateLedgerAccountMark()
{
    // An empty ledger account gets an image on its caption and a tip. This only warns: it does not
    // stop a save.
    const bool empty = cbxLedgerAccount->AsValue().isEmpty();
    lblLedgerAccount->SetImageIndex(empty ? 0 : -1);
    cbxLedgerAccount->setToolTip(empty ? QStringLiteral("Ledger account must NOT be blank!") : QString());
}

// ---- charge taxes -----------------------------------------------------------------

void TKalmoraFeeDetailModuleForm::LoadChargeTaxes(int ALocationID)
{
    using namespace KalmoraFeeDetailModuleLocal;
    // Rebuilds the table in three steps: a column per tax, a row per office, then the ticks stored
    // for the fee. It starts from an empty table of one column, which is what remains if a step
    // finds nothing.
    grdTaxes->setUpdatesEnabled(false);
    grdTaxes->setRowCount(0);
    grdTaxes->setColumnCount(1);
    // Painting is switched back on however the method ends: by an early return, by the exception
    // further down or at the end.
    const TFinally updates{[this] { grdTaxes->setUpdatesEnabled(true); }};
    const QStringList taxes = VarToLines(CallFunc(Lookup, QStringLiteral("Taxes"), {KalmoraPracticeCountry()}));
    if (taxes.isEmpty())
        return;
    grdTaxes->setColumnCount(1 + int(taxes.size()));
    for (int i = 0; i < taxes.size(); ++i) {
        auto *header = new QTableWidgetItem(CaptionOf(taxes[i]));
        bool ok = false;
        const int id = ValueOf(taxes[i]).toInt(&ok);
        // A line without a proper number gets -1, so that it is not taken for a tax with the ID 0.
        header->setData(TaxIDRole, ok ? id : -1);
        grdTaxes->setHorizontalHeaderItem(i + 1, header);
        grdTaxes->setColumnWidth(i + 1, 48);
    }
    const QStringList offices = VarToLines(CallFunc(Lookup, QStringLiteral("TaxLocation"), {ALocationID}));
    // Without offices the table keeps its headers but has no rows, and a later save then has no
    // tax cells to send.
    if (offices.isEmpty())
        return;
    grdTaxes->setRowCount(int(offices.size()));
    for (int r = 0; r < offices.size(); ++r) {
        auto *office = new QTableWidgetItem(CaptionOf(offices[r]));
        bool ok = false;
        const int id = ValueOf(offices[r]).toInt(&ok);
        office->setData(LocationIDRole, ok ? id : 0);
        grdTaxes->setItem(r, 0, office);
        for (int c = 1; c < grdTaxes->columnCount(); ++c) {
            auto *cell = new QTableWidgetItem;
            // An untouched cell starts empty, not as "N". The two look alike on the screen, but
            // AfterApply() passes on which one it is.
            cell->setData(CellTextRole, QString());
            cell->setCheckState(Qt::Unchecked);
            cell->setTextAlignment(Qt::AlignCenter);
            grdTaxes->setItem(r, c, cell);
        }
    }
    std::unique_ptr<TDataSet> stored(OpenQuery(Housekeeping, QStringLiteral("FEE_TAX"), {FeeIDContext}, {GetFeeID()}));
    if (!stored)
        return;
    for (stored->First(); !stored->Eof(); stored->Next()) {
        // Each stored record is one tick. Its tax picks the column and its office picks the row;
        // an office that is not listed is passed over, while an unknown tax raises an error.
        const QString location = stored->FieldByName(QStringLiteral("LOCATION_ID"))->AsString();
        const int tax = stored->FieldByName(QStringLiteral("TAX_ID"))->AsInteger();
        int col = -1;
        // The search stops at the first match, since the loop condition requires that no column
        // has been found yet.
        for (int c = 1; c < grdTaxes->columnCount() && col < 0; ++c)
            if (grdTaxes->horizontalHeaderItem(c)->data(TaxIDRole).toInt() == tax)
                col = c;
        // The cells set so far stay; the error reaches the user.
        if (col < 0)
            throw Exception(QStringLiteral("Tax %1 of this fee is not a tax of the country.").arg(tax));
        // Offices are compared as text: the number kept on the item is turned into a string, so 12
        // matches the field value "12".
        for (int r = 0; r < grdTaxes->rowCount(); ++r)
            if (grdTaxes->item(r, 0)->data(LocationIDRole).toString() == location) {
                grdTaxes->item(r, col)->setData(CellTextRole, QStringLiteral("Y"));
                grdTaxes->item(r, col)->setCheckState(Qt::Checked);
                break;
            }
    }
}

QString TKalmoraFeeDetailModuleForm::TaxCell(int ARow, int ACol) const
{
    // The answer comes from the data role and not from the tick. Column 0 holds the office names
    // and gives an empty text, as does a missing cell.
    QTableWidgetItem *item = grdTaxes->item(ARow, ACol);
    return item && ACol > 0 ? item->data(KalmoraFeeDetailModuleLocal::CellTextRole).toString() : QString();
}

// Turns one answer over: an empty cell or "N" becomes "Y", and "Y" becomes "N". A click on the box
// itself may already have flipped the tick before this runs, because Qt's items are checkable by
// default. The new state is therefore worked out from the stored text and the tick is set to match
// it.
void TKalmoraFeeDetailModuleForm::ToggleTaxCell(int ARow, int ACol)
{
    QTableWidgetItem *item = grdTaxes->item(ARow, ACol);
    if (!item || ACol < 1 || !grdTaxes->isEnabled())
        return;
    const bool tick = TaxCell(ARow, ACol) != QLatin1String("Y");
    item->setData(KalmoraFeeDetailModuleLocal::CellTextRole, BoolToYN(tick));
    item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
}

// ---- payor rates, provider types, stock -------------------------------------------------

void TKalmoraFeeDetailModuleForm::LoadPayorRates()
{
    using namespace KalmoraFeeDetailModuleLocal;
    // Flags and taken payors belong to the rows about to be replaced, so both are emptied before
    // the new ones are read.
    FPayorSelection->Clear();
    FRatePayors.clear();
    colPayor->Items = VarToLines(CallFunc(Lookup, QStringLiteral("ClientPayors"), {-1}));
    TDataSet *ds = OpenQuery(Housekeeping, QStringLiteral("PAYOR_RATE"), {FeeIDContext}, {GetFeeID()});
    if (!ds)
        return;
    // Collects the payors that have a rate, for the grey entries and for the check in
    // CanChoosePayor(). This is done before the data set is attached, so neither grid nor edits
    // follow the walk, and the cursor goes back to the first row afterwards.
    for (ds->First(); !ds->Eof(); ds->Next())
        FRatePayors.insert(ds->FieldByName(QStringLiteral("PAYOR_ID"))->AsInteger());
    ds->First();
    BeginUpdate();
    TFinally endUpdate{[this] { EndUpdate(); }};
    // The grid lets go of its old data set before the new one is registered and takes the new one
    // after that. As grid and edits share one data set, the current row of the grid is the rate
    // that the edits show.
    dsPayorRates->SetDataSet(nullptr);
    AddDataSource(PayorRateDataSet, dsPayorRate, ds);
    dsPayorRates->SetDataSet(ds);
    // Must come after the grid has its data set, because that is where it looks whether there are
    // any rates.
    LoadPayorModifiers();
    UpdatePayorRateControls();
}

void TKalmoraFeeDetailModuleForm::LoadPayorModifiers()
{
    // The lists are emptied first. With no rates they stay empty and the server is not asked, so
    // NewPayorRate() has to call this again once the first row exists.
    for (TKComboBox *m : std::as_const(cbxModifiers))
        m->SetItems(QStringList{});
    TDataSet *ds = dsPayorRates->DataSet();
    if (!ds || ds->IsEmpty())
        return;
    const QStringList items = VarToLines(
        CallFunc(KalmoraFeeDetailModuleLocal::Lookup, QStringLiteral("Code"), {QStringLiteral("MODIFIER")}));
    for (TKComboBox *m : std::as_const(cbxModifiers))
        m->SetItems(items);
}

bool TKalmoraFeeDetailModuleForm::CanChoosePayor(int APayorID) const
{
    // Zero is refused as well, which covers a text without a number, since that is read as 0.
    return APayorID > 0 && !FRatePayors.contains(APayorID);
}

bool TKalmoraFeeDetailModuleForm::AcceptPayor(int APayorID)
{
    // One rate per payor and fee.
    if (!CanChoosePayor(APayorID))
        return false;
    // The payor counts as taken at once and not just after a save, so a second new row cannot
    // choose it too. The set is built afresh by LoadPayorRates().
    FRatePayors.insert(APayorID);
    MarkChanged(KalmoraFeeDetailModuleLocal::PayorRateDataSet);
    return true;
}

void TKalmoraFeeDetailModuleForm::NewPayorRate()
{
    if (GetFeeID() <= 0)
        return;
    // What was typed in the edits goes into its own row, and the grid posts that row, before a new
    // one becomes current.
    if (dsPayorRate->Modified())
        dsPayorRate->ApplyChanges();
    grdPayorRates->ApplyChanges();
    grdPayorRates->AddRow(1, nullptr, false);
    // Moving the edits to the new row is not a change by the user. The flag keeps
    // dsPayorRateChange() quiet, and the new row is marked once, at the end.
    FUpdating = true;
    dsPayorRate->Refresh();
    UpdatePayorRateControls();
    FUpdating = false;
    LoadPayorModifiers();
    MarkChanged(KalmoraFeeDetailModuleLocal::PayorRateDataSet);
}

void TKalmoraFeeDetailModuleForm::FlagPayorRate(int AMode)
{
    // Typed values go into their row before the grid is posted by the flag routine.
    if (dsPayorRate->Modified())
        dsPayorRate->ApplyChanges();
    KalmoraFlagFeeRows(this, grdPayorRates, FPayorSelection.get(), AMode);
}

void TKalmoraFeeDetailModuleForm::DeletePayorRates()
{
    // The rates are read anew after the delete: an unsaved edit goes first.
    if (!SendChanges())
        return;
    // The flagged IDs go over in one call as a comma-separated list, such as "3,7". The reload
    // after it drops the flags and frees the payors of the deleted rates.
    if (FPayorSelection->Count() > 0)
        CallFunc(KalmoraFeeDetailModuleLocal::Housekeeping, QStringLiteral("ArchiveRecord"),
                 {QStringLiteral("TBL_PAYORRATE"), FPayorSelection->CommaText()});
    LoadPayorRates();
}

void TKalmoraFeeDetailModuleForm::LoadProviderTypes()
{
    using namespace KalmoraFeeDetailModuleLocal;
    // Flags refer to the rows being replaced. This tab has no edits beside its grid, so one data
    // source serves both the display and the saving.
    FProviderTypeSelection->Clear();
    colProviderType->Items = VarToLines(CallFunc(Lookup, QStringLiteral("ProviderTypes")));
    TDataSet *ds = OpenQuery(Housekeeping, QStringLiteral("FEE_PROVIDERTYPE"), {FeeIDContext}, {GetFeeID()});
    if (!ds)
        return;
    dsProviderTypes->SetDataSet(nullptr);
    AddDataSource(ProviderTypeDataSet, dsProviderTypes, ds);
}

void TKalmoraFeeDetailModuleForm::NewProviderType()
{
    if (GetFeeID() < 1)
        return;
    // The row being typed is posted before another is added.
    grdProviderTypes->ApplyChanges();
    grdProviderTypes->AddRow(1, nullptr, true);
    MarkChanged(KalmoraFeeDetailModuleLocal::ProviderTypeDataSet);
}

void TKalmoraFeeDetailModuleForm::FlagProviderType(int AMode)
{
    KalmoraFlagFeeRows(this, grdProviderTypes, FProviderTypeSelection.get(), AMode);
}

void TKalmoraFeeDetailModuleForm::DeleteProviderTypes()
{
    // The rates are read anew after the delete: an unsaved edit goes first.
    if (!SendChanges())
        return;
    // The same course as for payor rates: save first, archive the flagged rows in one call, then
    // read the list again.
    if (FProviderTypeSelection->Count() > 0) {
        CallFunc(KalmoraFeeDetailModuleLocal::Housekeeping, QStringLiteral("ArchiveRecord"),
                 {QStringLiteral("TBL_FEEPROVIDERTYPE"), FProviderTypeSelection->CommaText()});
        FProviderTypeSelection->Clear();
    }
    LoadProviderTypes();
}

void TKalmoraFeeDetailModuleForm::LoadFeeInventory()
{
    using namespace KalmoraFeeDetailModuleLocal;
    TDataSet *ds = OpenQuery(Housekeeping, QStringLiteral("FEE_INVENTORY"), {FeeIDContext}, {GetFeeID()});
    if (!ds)
        return;
    // The old data set is detached before the new one is registered. The footer does not total new
    // rows without being told, hence the call at the end.
    dsFeeInventory->SetDataSet(nullptr);
    AddDataSource(InventoryDataSet, dsFeeInventory, ds);
    grdInventory->CalculateFooter(false);
}

// ---------------------------------------------------------------------------
// Change tracking and saving

void TKalmoraFeeDetailModuleForm::dsFeeChange()
{
    // Changes made by code while it fills the screen are not marked. Otherwise opening a fee would
    // already count as editing it.
    if (FUpdating)
        return;
    // An edit that was taken back removes the mark again, so that a fee left as it was does not
    // need saving.
    if (dsFee->Modified())
        MarkChanged(KalmoraFeeDetailModuleLocal::FeeDataSet);
    else
        ForgetChange(KalmoraFeeDetailModuleLocal::FeeDataSet);
    UpdateLedgerAccountMark();
}

void TKalmoraFeeDetailModuleForm::dsPayorRateChange()
{
    if (FUpdating)
        return;
    // Unlike dsFeeChange(), this does not take a mark back: the mark may have come from the grid,
    // for a new row or a chosen payor, and not from these edits.
    UpdatePayorRateControls();
    if (GetFeeID() > 0 && dsPayorRate->Modified())
        MarkChanged(KalmoraFeeDetailModuleLocal::PayorRateDataSet);
}

void TKalmoraFeeDetailModuleForm::PostActiveGrid()
{
    // Only the active tab can hold unposted rows, because leaving a tab sends its changes. For
    // payor rates the edits come first, as they write into the row that the grid then posts.
    TKCustomPage *page = pgcDetails->ActivePage();
    if (page == tshPayorRates) {
        if (dsPayorRate->Modified())
            dsPayorRate->ApplyChanges();
        if (grdPayorRates->IsDataSetAvailable())
            grdPayorRates->ApplyChanges();
    } else if (page == tshProviderTypes && grdProviderTypes->IsDataSetAvailable()) {
        grdProviderTypes->ApplyChanges();
    } else if (page == tshInventory && grdInventory->IsDataSetAvailable()) {
        grdInventory->ApplyChanges();
    }
}

void TKalmoraFeeDetailModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    using namespace KalmoraFeeDetailModuleLocal;
    // The inherited check may refuse the save, and then nothing is posted or created.
    TKalmoraDetailModuleForm::BeforeApply(ADataSetName, AAllow);
    if (!AAllow)
        return;
    // An empty name stands for the save as a whole. The open grid is posted here, so that its rows
    // are in the data set before that is sent.
    if (ADataSetName.isEmpty()) {
        PostActiveGrid();
        return;
    }
    // Only the fee's own data set needs more, and only while the fee has no ID: its row is then
    // appended with a fresh one. The name is compared without regard to case.
    if (ADataSetName.compare(FeeDataSet, Qt::CaseInsensitive) != 0 || GetFeeID() > 0 || !Module())
        return;
    KalmoraAppendNewFee(this, dsFee, FeeListName, false);
}

void TKalmoraFeeDetailModuleForm::AfterApply(const QString &ADataSetName, bool AAllowed)
{
    // A save that failed keeps its marks; only a whole save sends the taxes.
    const bool succeeded = ADataSetName.isEmpty() && AAllowed && !IsModified();
    // The outcome above was read before this call, because the inherited handler may change the
    // state it depends on.
    TKalmoraDetailModuleForm::AfterApply(ADataSetName, AAllowed);
    if (!succeeded || FUpdating || GetFeeID() <= 0)
        return;
    // Every cell is sent, ticked or not, in a call of its own: three offices and two taxes make
    // six calls. GetFeeID() is already the new ID here if this save created the fee.
    for (int r = 0; r < grdTaxes->rowCount(); ++r)
        for (int c = 1; c < grdTaxes->columnCount(); ++c)
            CallFunc(KalmoraFeeDetailModuleLocal::Housekeeping, QStringLiteral("UpdateFeeTax"),
                     {GetFeeID(), grdTaxes->item(r, 0)->data(KalmoraFeeDetailModuleLocal::LocationIDRole).toInt(),
                      grdTaxes->horizontalHeaderItem(c)->data(KalmoraFeeDetailModuleLocal::TaxIDRole).toInt(),
                      TaxCell(r, c)});
}

// ---------------------------------------------------------------------------
// Integrity, caption, navigation

void TKalmoraFeeDetailModuleForm::ShowFeeTab()
{
    if (pgcDetails->ActivePage() != tshGeneral) {
        // The guard lets the page change without a save and without a reload. That is needed when
        // the fee is being shown precisely because it cannot be saved yet.
        FPageGuard = true;
        pgcDetails->SetActivePage(tshGeneral);
        FPageGuard = false;
    }
}

void TKalmoraFeeDetailModuleForm::ShowRateHint()
{
    // The fee tab comes to the front first, since the hint points at a control on it. The text is
    // kept in FLastHint even when there is nothing to show it with.
    ShowFeeTab();
    FLastHint = KalmoraFeeDetailModuleLocal::RateHint;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHint(mtWarning, Rate.Group, nullptr, FLastHint, QString());
}

bool TKalmoraFeeDetailModuleForm::CheckDataIntegrity()
{
    FLastHint.clear();
    // The one rule is that a rate type has been chosen. A new fee without changes passes too, so
    // an empty screen can be left. A saved fee without a rate type is refused even if nothing was
    // edited.
    if (!Rate.Group->AsValue().isEmpty())
        return true;
    if (GetFeeID() <= 0 && !IsModified())
        return true;
    ShowRateHint();
    return false;
}

bool TKalmoraFeeDetailModuleForm::Changing(TKCustomModule *, TKCustomModule *)
{
    // Leaving needs both: a valid fee and a save that went through. The check comes first, so an
    // incomplete fee is not sent.
    if (!CheckDataIntegrity())
        return false;
    return ApplyChanges();
}

QString TKalmoraFeeDetailModuleForm::GetFeeCaption() const
{
    QString code, description;
    // A saved fee is named by its data set, a new one by what stands in the edits. "A10" and
    // "Visit" give "A10, Visit"; if one is missing, the other stands without a comma.
    if (GetFeeID() > 0 && dsFee->DataSet() && dsFee->DataSet()->Active() && !dsFee->DataSet()->IsEmpty()) {
        code = dsFee->DataSet()->FieldByName(QStringLiteral("CODE"))->AsString().trimmed();
        description = dsFee->DataSet()->FieldByName(QStringLiteral("DESCRIPTION"))->AsString().trimmed();
    } else {
        code = edtCode->AsValue().trimmed();
        description = edtDescription->AsValue().trimmed();
        if (code.isEmpty() && description.isEmpty())
            return QStringLiteral("New Fee Code");
    }
    if (code.isEmpty() || description.isEmpty())
        return code + description;
    return code + QStringLiteral(", ") + description;
}

void TKalmoraFeeDetailModuleForm::ShowCaption(int ACaptionID, const QString &, int AImageIndex)
{
    // The caption passed in is ignored: the title is built from the fee itself.
    TKalmoraDetailModuleForm::ShowCaption(ACaptionID, GetFeeCaption(), AImageIndex);
}

bool TKalmoraFeeDetailModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    using namespace KalmoraFeeDetailModuleLocal;
    const bool result = TKalmoraDetailModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    switch (OptionID) {
    // Saves first, so that a new fee can be returned with its ID. The answer has the form
    // caption=ID, for example "A10, Visit=57".
    case 0:
        ApplyChanges();
        AOption = GetFeeCaption() + QLatin1Char('=') + QString::number(GetFeeID());
        break;
    case 1:
        // The list of fees is fetched only if the caller has none yet or if unsaved changes could
        // alter it; otherwise the caller's text is kept. The right to see amounts is passed along
        // as a parameter.
        if (AOption.isEmpty() || IsModified()) {
            ApplyChanges();
            const TKalmoraUser *user = LoginUser();
            AOption = VarToStr(CallFunc(Lookup, QStringLiteral("FeesOnly"),
                                        {KalmoraPracticeCountry(), -1, user && user->Granted(KalmoraActionRights::SeeAmounts, KALMORA_PERMISSION_ACCESS, -1)}));
        }
        break;
    case 3: {
        QString name, value;
        const int id = ParseOption(AOption, name, value);
        // Another fee replaces this one only once what waits unsaved went.
        if (Module() && CheckDataIntegrity() && id > 0 && SendChanges()) {
            // Only the change of context is guarded; the update that follows runs with the flag
            // down.
            FUpdating = true;
            Module()->SetContexts(FeeIDContext, id);
            FUpdating = false;
            Module()->Update();
        }
        // Written even when the switch did not take place, so the caller gets the fee that is
        // really set and not the one it asked for.
        AOption = GetFeeCaption() + QLatin1Char('=') + QString::number(GetFeeID());
        break;
    }
    default:
        break;
    }
    return result;
}

void TKalmoraFeeDetailModuleForm::NewFee()
{
    // The fee on the screen must be valid and saved before it is replaced by an empty one.
    if (!Module() || !CheckDataIntegrity() || !SendChanges())
        return;
    // From here on GetFeeID() is -1, which makes the next save of the fee append a row. The data
    // set gets no row for it before that.
    Module()->SetContexts(KalmoraFeeDetailModuleLocal::FeeIDContext, -1);
    // Emptying the controls is not an edit. Under the flag it leaves no mark, and ClearChanges()
    // then drops what may still be noted.
    FUpdating = true;
    dsFee->CancelChanges();
    dsFee->Clear();
    FUpdating = false;
    ClearChanges();
    ShowCaption(-1, QString(), -1);
    LoadChargeTaxes(-1);
    ShowFeeTab();
    // A new fee is not a product yet, so the Inventory tab stays hidden until the tick or the fee
    // type brings it up. The focus comes last, as the code edit is on the tab just shown.
    tshInventory->SetTabVisible(false);
    edtCode->setFocus();
}

void TKalmoraFeeDetailModuleForm::DeleteFee()
{
    // Without the means to ask, nothing is deleted.
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete this fee?")))
        return;
    // A fee that was not saved has nothing to archive; it is merely dropped and the screen closed.
    if (GetFeeID() > 0)
        CallFunc(KalmoraFeeDetailModuleLocal::Housekeeping, QStringLiteral("ArchiveRecord"),
                 {QStringLiteral("TBL_FEE"), GetFeeID()});
    // Pending edits are thrown away and the ID is reset before closing, so the archived fee is not
    // saved again on the way out. CheckDataIntegrity() then sees an unchanged new fee and lets it
    // pass.
    ClearChanges();
    dsFee->CancelChanges();
    if (TKCustomModule *module = Module()) {
        module->SetContexts(KalmoraFeeDetailModuleLocal::FeeIDContext, -1);
        module->Close();
    }
}

void TKalmoraFeeDetailModuleForm::ShowFeeList()
{
    using namespace KalmoraFeeDetailModuleLocal;
    TKCustomModule *module = Module();
    if (!module)
        return;
    TKCustomModule *previous = module->NextModule(-1);
    // If the screen before this one is not the fee list, the list is opened at the fee and this
    // screen is not closed here.
    if (!previous || !previous->ClassType() || previous->ClassType()->ModuleName() != FeeListName) {
        LocateInList(FeeListName, GetFeeID());
        return;
    }
    // Needed only on this branch, where the screen closes. If the rate type is missing, the user
    // stays on the fee with the hint.
    if (!CheckDataIntegrity())
        return;
    // The old search is emptied so that it cannot leave the fee out, and the list is pointed at
    // this fee before it returns to the front.
    previous->SetContexts(QStringLiteral("SearchBy"), 0);
    previous->SetContexts(QStringLiteral("SearchContext"), QString());
    previous->SetContexts(QStringLiteral("ContextID"), GetFeeID());
    module->Close();
}
