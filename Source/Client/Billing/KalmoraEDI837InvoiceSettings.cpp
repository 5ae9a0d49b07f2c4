/*
 * Turns the HCFA invoice settings form into the one for EDI 837 claim files. The constructor
 * rewords the inherited tabs, adds groups to the general page and builds two further tabs, all
 * without data. KCustomModuleFormViewInitialize then fills the drop-down lists and opens the
 * settings row that the general controls share through dsGlobal, while OpenPage opens the data of
 * the two new grids. Row flags live in FSelections, which is emptied on a change of tab because
 * the delete action works on whatever it holds. PostEdits hands over pending grid edits, the new
 * tabs before the inherited ones.
 */
#include "KalmoraEDI837InvoiceSettings.h"

#include "DB.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraInvoiceStylesUS.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraResources.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace KalmoraEDI837InvoiceSettingsLocal {

const TKalmoraModuleRegistrar<TKalmora837InvoiceSettingModule> Registrar;
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QStringList Qualifiers = {QStringLiteral("01=01"), QStringLiteral("14=14"), QStringLiteral("20=20"),
                                QStringLiteral("27=27"), QStringLiteral("28=28"), QStringLiteral("29=29"),
                                QStringLiteral("30=30"), QStringLiteral("33=33"), QStringLiteral("ZZ=ZZ")};
// Each entry is the shown text, an equals sign and the stored value: "Test=T" shows Test and
// stores T, which is also the value a new clearing house gets by default.
const QStringList RunningModes = {QStringLiteral("Test=T"), QStringLiteral("Production=P")};

enum class TColumnKind { Text, List, Number };

// Describes one grid column for AddColumn. A List column must have Items set, since AddColumn
// reads through the pointer without a test; the other kinds leave it null. The list pointed to has
// to live until the column is added.
struct TColumn
{
    const char *Field;
    const char *Caption;
    int MaxLength;
    TColumnKind Kind = TColumnKind::Text;
    const QStringList *Items = nullptr;
};

TKDBCustomColumn *AddColumn(TKDBGrid *AGrid, const TColumn &AColumn)
{
    TKDBCustomColumn *column = nullptr;
    if (AColumn.Kind == TColumnKind::List) {
        auto *list = AGrid->AddColumn<TKDBComboBoxColumn>();
        list->Style = TKDBComboStyle::kbsDropdownList;
        list->Items = *AColumn.Items;
        column = list;
    } else if (AColumn.Kind == TColumnKind::Number) {
        column = AGrid->AddColumn<TKDBNumberColumn>();
    } else {
        column = AGrid->AddColumn<TKDBTextColumn>();
    }
    // The name comes from the field, not the caption, so it stays unique where captions repeat, as
    // User Name and Password do among the clearing house columns.
    column->SetName(QStringLiteral("col") + QString::fromLatin1(AColumn.Field));
    column->SetFieldName(QString::fromLatin1(AColumn.Field));
    column->Header()->SetCaption(QString::fromLatin1(AColumn.Caption));
    column->SetMaxLength(AColumn.MaxLength);
    // Two widths by length: DESCRIPTION with 128 gets 160, while SENDER_CODE with exactly 16 gets
    // 90, as does the port with 0.
    column->SetWidth(AColumn.MaxLength > 16 ? 160 : 90);
    column->SetOptions(column->Options() + kcoCanEdit);
    return column;
}

// Finds a column by its field name, or null when the grid has none. The callers test for null, so
// an inherited grid without the column just keeps its captions.
TKDBCustomColumn *ColumnOf(TKDBGrid *AGrid, const char *AField)
{
    for (int i = 0; i < AGrid->Columns()->Count(); ++i)
        if (TKDBCustomColumn *c = AGrid->Columns()->Items(i); c && c->FieldName() == QLatin1String(AField))
            return c;
    return nullptr;
}

// A caption bound to its control, in the next row of the grid layout.
void AddRow(QGridLayout *AGrid, QWidget *AParent, const char *ACaption, QWidget *AControl)
{
    // The row is read once, before anything is added: placing the label already raises rowCount(),
    // and a second reading would put the control one row below its caption. An empty QGridLayout
    // counts one row, so the first pair of a new group lands in row 1.
    const int row = AGrid->rowCount();
    auto *label = new QLabel(QString::fromLatin1(ACaption), AParent);
    // The buddy link is what lets HideWithCaption find the label that belongs to a control.
    label->setBuddy(AControl);
    AGrid->addWidget(label, row, 0);
    AGrid->addWidget(AControl, row, 1);
}

// Hides a control and the caption that names it.
void HideWithCaption(QWidget *AControl)
{
    // The label is searched for under the control's parent, so the control must still sit in the
    // group where its caption was made. A control without such a label is simply hidden itself.
    AControl->hide();
    for (QLabel *label : AControl->parentWidget()->findChildren<QLabel *>())
        if (label->buddy() == AControl)
            label->hide();
}

} // namespace KalmoraEDI837InvoiceSettingsLocal

// The order matters. The base constructor has to make the inherited tabs before AdaptHCFAPages
// changes them, and the data sources must exist before the groups and grids that bind to them.
// AdaptHCFAPages runs before BuildGeneralGroups, so the moved suppression box takes a row of the
// File Location group above the auto-assign box.
TKalmora837InvoiceSettingModuleForm::TKalmora837InvoiceSettingModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraHCFAInvoiceSettingModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("Kalmora837InvoiceSettingModuleForm"));
    setWindowTitle(QStringLiteral("EDI837P/I Invoice Settings"));
    dsGlobal = new TKDataSource(this);
    dsGlobal->setObjectName(QStringLiteral("dsGlobal"));
    dsDischarge = new TDataSource(this);
    dsDischarge->setObjectName(QStringLiteral("dsDischarge"));
    dsClearingHouses = new TDataSource(this);
    dsClearingHouses->setObjectName(QStringLiteral("dsClearingHouses"));
    AdaptHCFAPages();
    BuildGeneralGroups();

    tshDischarge = pgcPages->AddPage(true);
    tshDischarge->SetCaption(QStringLiteral("Discharge Status"));
    grdDischarge = AddSettingsGrid(tshDischarge, "grdDischarge", dsDischarge,
                                   {{"DESCRIPTION", "Discharge Status"}, {"EXTERNAL_CODE", "Code", 16, true}});
    (new QVBoxLayout(tshDischarge))->addWidget(grdDischarge, 1);
    BuildClearingHousePage();
    // Flags belong to the tab they were set on.
    pgcPages->OnChanging = [this](QObject *, TKCustomPage *, TKCustomPage *&AToPage) {
        // Emptied before the next page is shown, so that page starts without flags and the delete
        // action cannot act on entries made on another tab.
        FSelections.clear();
        ShowPage(AToPage);
    };
    resize(860, 600);
}

TKalmora837InvoiceSettingModuleForm::~TKalmora837InvoiceSettingModuleForm()
{
    // The handler captures this and calls ShowPage, but the page control can outlive this
    // destructor body, as child widgets are destroyed later by the QWidget base. Without the
    // reset, a page change during that teardown would call into a form already partly destroyed.
    pgcPages->OnChanging = nullptr;
}

// The HCFA tabs in EDI wording, with the columns only the claim files use.
void TKalmora837InvoiceSettingModuleForm::AdaptHCFAPages()
{
    using namespace KalmoraEDI837InvoiceSettingsLocal;
    tshGeneral->SetCaption(QStringLiteral("General"));
    gbxRedForm->hide();
    gbxElectronic->setTitle(QStringLiteral("File Location"));
    HideWithCaption(cbxEPreviewType);
    // The claim files read the suppression of setting 8's paper report; its
    // box moves here from the hidden red-form group.
    HideWithCaption(chkSuppressEReport);
    if (auto *grid = qobject_cast<QGridLayout *>(gbxElectronic->layout())) {
        // A child of a hidden group cannot be seen, so the box needs a new parent and not just a
        // new place.
        chkSuppressReport->setParent(gbxElectronic);
        // rowCount() is the next free row. Column 1 lines the box up with the controls, and column
        // 0 stays empty because a check box carries its own caption.
        grid->addWidget(chkSuppressReport, grid->rowCount(), 1);
    }
    if (TKDBCustomColumn *c = ColumnOf(grdDiagnoses, "EXTERNAL_CODE"))
        c->Header()->SetCaption(QStringLiteral("EDI837 Code"));
    AddColumn(grdFees, {"EXTERNAL_CODE_2", "Fee code type", 16});
    if (TKDBCustomColumn *c = ColumnOf(grdPayors, "EXTERNAL_CODE"))
        c->Header()->SetCaption(QStringLiteral("Payor Identifier\n2010BB/2330B\n(NM109)"));
    // Static, so the codes are fetched once and the pointer held by the third column below stays
    // valid.
    static const QStringList insuranceTypes = TKalmora837P4010InvoiceStyle::OtherSubscriberInsuranceTypeCodes();
    for (const TColumn &c : {TColumn{"SUBMITTER_ID", "Submitter ID\n1000A\n(NM109)", 16},
                             TColumn{"RECEIVER_ID", "Receiver ID\n1000B\n(NM109)", 16},
                             TColumn{"EXTERNAL_TAG_1", "Insurance Type Code \n4010A1\n(2320-SBR05)", 2, TColumnKind::List,
                                     &insuranceTypes}})
        AddColumn(grdPayors, c);
}

// Adds to the inherited general page. The page must have a QVBoxLayout and the File Location group
// a QGridLayout, as both are used below without a test. Each check box made here is bound to a
// field of the one settings row behind dsGlobal.
void TKalmora837InvoiceSettingModuleForm::BuildGeneralGroups()
{
    auto *page = gbxElectronic->parentWidget();
    auto *column = qobject_cast<QVBoxLayout *>(page->layout());
    auto *electronic = qobject_cast<QGridLayout *>(gbxElectronic->layout());
    const auto check = [this](QWidget *AParent, const char *AName, const char *ACaption, const char *AField) {
        auto *c = new TKCheckBox(AParent);
        c->setObjectName(QString::fromLatin1(AName));
        c->SetCaption(QString::fromLatin1(ACaption));
        c->SetDataSource(dsGlobal);
        c->SetFieldName(QString::fromLatin1(AField));
        KalmoraSizeCheckBox(c);
        return c;
    };
    chkAutoAssign = check(gbxElectronic, "chkAutoAssign", "Auto Assign File Name", "AUTO_ASSIGN_FILENAME");
    electronic->addWidget(chkAutoAssign, electronic->rowCount(), 1);
    gbxRemittance = BuildRemittanceGroup(page);
    gbxPayTo = BuildPayToGroup(page);
    // Made after BuildPayToGroup because the group is its parent; it takes the row below the ZIP
    // field.
    chkExcludeName = check(gbxPayTo, "chkExcludeName", "Exclude the name from this loop", "EDI_EXCLUDE_NAME");
    auto *payTo = qobject_cast<QGridLayout *>(gbxPayTo->layout());
    payTo->addWidget(chkExcludeName, payTo->rowCount(), 1);
    chkDisableLoop2420C =
        check(page, "chkDisableLoop2420C", "Do not send Treatment Location loop 2420C", "EDI837_DISABLE_LOOP2420C");
    // Before the closing stretch of the general page.
    int at = column->count() - 1;
    // Each insert pushes the stretch down by one, and at++ keeps the widgets in order. With four
    // items of which the stretch is the last, at starts at 3, the widgets take 3, 4 and 5, and the
    // stretch ends at 6.
    for (QWidget *w : {static_cast<QWidget *>(gbxRemittance), static_cast<QWidget *>(gbxPayTo),
                       static_cast<QWidget *>(chkDisableLoop2420C)})
        column->insertWidget(at++, w);
}

// Builds the payment types used for remittances. The combo boxes are bound to their fields here
// but have no items until KCustomModuleFormViewInitialize gives them one common list.
QGroupBox *TKalmora837InvoiceSettingModuleForm::BuildRemittanceGroup(QWidget *AParent)
{
    using namespace KalmoraEDI837InvoiceSettingsLocal;
    auto *group = new QGroupBox(QStringLiteral("EDI835 Remittance"), AParent);
    auto *grid = new QGridLayout(group);
    // The first element is the address of the form's member, so the loop both creates the combo
    // box and stores it where the initializing code finds it. A further payment type needs a row
    // here and a place in that method's loop.
    for (auto [combo, name, caption, field] :
         {std::tuple{&cbxCheckType, "cbxCheckType", " Check Payment Type", "PAYMENTMETHOD_ID"},
          std::tuple{&cbxWriteOffType, "cbxWriteOffType", " Write Off Payment Type", "PAYMENTMETHOD_ID2"},
          std::tuple{&cbxDepositType, "cbxDepositType", " Direct Deposit Payment Type", "PAYMENTMETHOD_ID3"},
          std::tuple{&cbxOtherType, "cbxOtherType", " Other Payment Type", "PAYMENTMETHOD_ID4"},
          std::tuple{&cbxNonPaymentType, "cbxNonPaymentType", " Non Payment Type", "PAYMENTMETHOD_ID5"}}) {
        *combo = new TKComboBox(group);
        (*combo)->setObjectName(QString::fromLatin1(name));
        (*combo)->SetDataSource(dsGlobal);
        (*combo)->SetFieldName(QString::fromLatin1(field));
        AddRow(grid, group, caption, *combo);
    }
    edtWriteOffDescription = new TKTextEdit(group);
    edtWriteOffDescription->setObjectName(QStringLiteral("edtWriteOffDescription"));
    edtWriteOffDescription->SetMaxLength(128);
    edtWriteOffDescription->SetDataSource(dsGlobal);
    // PAYMENT_DESCRIPTION2 goes with PAYMENTMETHOD_ID2, the write-off type above; the shared 2 is
    // the link between them.
    edtWriteOffDescription->SetFieldName(QStringLiteral("PAYMENT_DESCRIPTION2"));
    AddRow(grid, group, " Write Off Description", edtWriteOffDescription);
    return group;
}

QGroupBox *TKalmora837InvoiceSettingModuleForm::BuildPayToGroup(QWidget *AParent)
{
    using namespace KalmoraEDI837InvoiceSettingsLocal;
    auto *group = new QGroupBox(QStringLiteral("Pay to Location (EDI Loop 2010AB)"), AParent);
    auto *grid = new QGridLayout(group);
    // Creates a text edit, stores it in the member passed by reference and appends it to the
    // group. Fields are made in the order they are shown, which also gives the tab order, since Qt
    // by default follows the order of creation.
    const auto text = [this, group, grid](TKTextEdit *&AEdit, const char *AName, const char *ACaption, const char *AField,
                                          int ALength) {
        AEdit = new TKTextEdit(group);
        AEdit->setObjectName(QString::fromLatin1(AName));
        AEdit->SetMaxLength(ALength);
        AEdit->SetDataSource(dsGlobal);
        AEdit->SetFieldName(QString::fromLatin1(AField));
        AddRow(grid, group, ACaption, AEdit);
    };
    text(edtPayToName, "edtPayToName", " Pay to Name", "COMPANY_NAME", 128);
    memPayToStreet = new TKMemo(group);
    memPayToStreet->setObjectName(QStringLiteral("memPayToStreet"));
    memPayToStreet->SetDataSource(dsGlobal);
    memPayToStreet->SetFieldName(QStringLiteral("STREET"));
    memPayToStreet->setMinimumHeight(44);
    // The bounds keep the memo to a few lines, so it cannot take the spare height of the page.
    memPayToStreet->setMaximumHeight(60);
    AddRow(grid, group, " Pay to Street Address", memPayToStreet);
    text(edtPayToCity, "edtPayToCity", " Pay to City", "CITY", 32);
    cbxPayToState = new TKComboBox(group);
    cbxPayToState->setObjectName(QStringLiteral("cbxPayToState"));
    cbxPayToState->SetDataSource(dsGlobal);
    cbxPayToState->SetFieldName(QStringLiteral("REGION_ID"));
    AddRow(grid, group, " Pay to State", cbxPayToState);
    text(edtPayToZip, "edtPayToZip", " Pay to Zip", "POSTAL_CODE", 16);
    return group;
}

void TKalmora837InvoiceSettingModuleForm::BuildClearingHousePage()
{
    using namespace KalmoraEDI837InvoiceSettingsLocal;
    tshClearingHouses = pgcPages->AddPage(true);
    tshClearingHouses->SetCaption(QStringLiteral("Clearing House"));
    auto *page = new QVBoxLayout(tshClearingHouses);
    // The actions come first because the toolbar is filled from their list. Their handlers reach
    // the grid through the member at the time they run, so the grid may be created after them.
    BuildClearingHouseActions();
    auto *toolbar = new QToolBar(tshClearingHouses);
    for (TCustomAction *a : actClearingHouses->List())
        toolbar->addAction(a);
    page->addWidget(toolbar);

    grdClearingHouses = new TKDBGrid(tshClearingHouses);
    grdClearingHouses->setObjectName(QStringLiteral("grdClearingHouses"));
    grdClearingHouses->SetOptions({kgoGrid, kgoHeader, kgoNavigateCell, kgoUseDefaultValues, kgoColumnResizing});
    grdClearingHouses->AutoAppendAtEof = false;
    // Added before the data columns, so the flag is column 0, the column that OnCellClick tests
    // for.
    AddFlagColumn(grdClearingHouses, &FSelections);
    const TColumn columns[] = {
        {"DESCRIPTION", "Description", 128},
        {"SECURITY_INFO", "Security Info\n(ISA04)", 10},
        {"SENDER_CODE", "Code\n(ISA06)", 16},
        {"SENDER_QUALIFIER", "Qualifier\n(ISA05)", 2, TColumnKind::List, &Qualifiers},
        {"SENDER_DUNS", "DUNS\n(GS02)", 16},
        {"RECEIVER_CODE", "Code\n(ISA08)", 16},
        {"RECEIVER_QUALIFIER", "Qualifier\n(ISA07)", 2, TColumnKind::List, &Qualifiers},
        {"RECEIVER_DUNS", "DUNS\n(GS03)", 16},
        {"RUNNING_MODE", "Running Mode\n(ISA15)", 1, TColumnKind::List, &RunningModes},
        {"SFTP_ADDRESS", "Address", 128},
        {"SFTP_USERNAME", "User Name", 64},
        {"SFTP_PASSWORD", "Password", 32},
        {"SFTP_PORT", "Port", 0, TColumnKind::Number},
        {"SFTP_UPLOADFOLDER", "Upload Folder", 1024},
        {"SFTP_FILEEXT", "File Ext.", 16},
        {"SFTP_DOWNLOADFOLDER", "Download Folder", 1024},
        {"WEB_API_ADDRESS", "URL", 128},
        {"WEB_API_USERNAME", "User Name", 64},
        {"WEB_API_PASSWORD", "Password", 32},
    };
    for (const TColumn &c : columns)
        AddColumn(grdClearingHouses, c);
    grdClearingHouses->SetDataSource(dsClearingHouses);
    FGrids << grdClearingHouses;
    page->addWidget(grdClearingHouses, 1);

    // A click on the flag cell toggles it: a flagged row loses its flag, another gains one. Clicks
    // made during a multiple selection are left to the grid.
    grdClearingHouses->OnCellClick = [this](QObject *, int ACol, int ARow) {
        if (ACol == 0 && CanEdit() && !grdClearingHouses->MultiSelecting())
            SetClearingHouseFlag(ARow, !IsClearingHouseFlagged(ARow));
    };
    // Joined with the value passed in, so a refusal already made by the grid stands and CanEdit()
    // can only narrow it.
    grdClearingHouses->OnBeforeAddRow = [this](QObject *, int &, QObject *&, bool &Allow) { Allow = Allow && CanEdit(); };
    // The grid's own deletion is refused for everyone; a clearing house goes through the flags and
    // the delete action instead.
    grdClearingHouses->OnBeforeDeleteRow = [](QObject *, int, bool &Allow) { Allow = false; };
    grdClearingHouses->OnBeforeEdit = [this](QObject *, int, int, bool &Accept) { Accept = Accept && CanEdit(); };
    // Fills the fields a new row needs but the user does not see: an ID drawn from the server's
    // sequence, with one call per row, the link to the invoice setting being edited, and the
    // DELETED mark. RUNNING_MODE starts at T, so a new clearing house is in test until the user
    // picks Production. Other fields keep the value passed in.
    grdClearingHouses->OnDefaultValue = [this](QObject *, const QString &AField, QString &AValue) {
        if (AField == QLatin1String("ID"))
            AValue = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                       {QStringLiteral("SEQ_CLEARINGHOUSE"), 1}));
        else if (AField == QLatin1String("INVOICESETTING_ID"))
            AValue = QString::number(InvoiceSettingID());
        else if (AField == QLatin1String("DELETED"))
            AValue = QStringLiteral("N");
        else if (AField == QLatin1String("RUNNING_MODE"))
            AValue = QStringLiteral("T");
    };
}

void TKalmora837InvoiceSettingModuleForm::BuildClearingHouseActions()
{
    actClearingHouses = new TCustomActionList(this);
    const auto add = [this](TCustomAction *&AAction, const char *AName, const char *ACaption) {
        AAction = actClearingHouses->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
        AAction->SetHint(QString::fromLatin1(ACaption));
    };
    add(actNewClearingHouse, "actNewClearingHouse", "New clearing house");
    add(actFlagClearingHouse, "actFlagClearingHouse", "Flag current clearing house");
    add(actUnflagClearingHouse, "actUnflagClearingHouse", "Unflag current clearing house");
    add(actFlagAllClearingHouses, "actFlagAllClearingHouses", "Flag all clearing houses");
    add(actUnflagAllClearingHouses, "actUnflagAllClearingHouses", "Unflag all clearing houses");
    add(actDeleteClearingHouses, "actDeleteClearingHouses", "Delete clearing house");

    // Captured by copy in the handlers below, which run long after this function has returned.
    const auto listed = [this] { return grdClearingHouses->IsDataSetAvailable() && !grdClearingHouses->IsEmpty(); };
    // Needs only an open dataset, not a row, so the first clearing house can be added to an empty
    // grid, where the flag actions are disabled.
    actNewClearingHouse->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(CanEdit() && grdClearingHouses->IsDataSetAvailable());
    };
    actNewClearingHouse->OnExecute = [this](TCustomAction *) {
        // Settles an edit still pending in the grid before the new row is added.
        grdClearingHouses->ApplyChanges();
        grdClearingHouses->AddRow(1, nullptr, true);
    };
    for (TCustomAction *a : {actFlagClearingHouse, actUnflagClearingHouse, actFlagAllClearingHouses, actUnflagAllClearingHouses})
        a->OnUpdate = [this, listed](TCustomAction *A) { A->SetEnabled(listed() && CanEdit()); };
    // Serves the four flag actions. Without AAll only the current row changes. Unflagging all
    // empties the set in one step, while flagging all goes row by row: with three rows it flags 0,
    // 1 and 2.
    const auto flagRows = [this](bool AFlagged, bool AAll) {
        grdClearingHouses->ApplyChanges();
        if (!AAll)
            SetClearingHouseFlag(grdClearingHouses->CurrentRow(), AFlagged);
        else if (!AFlagged)
            FSelections.clear();
        else
            for (int r = 0; r < grdClearingHouses->RowCount(); ++r)
                SetClearingHouseFlag(r, true);
        // One repaint after the whole change, so the flag column shows the new state.
        grdClearingHouses->update();
    };
    actFlagClearingHouse->OnExecute = [flagRows](TCustomAction *) { flagRows(true, false); };
    actUnflagClearingHouse->OnExecute = [flagRows](TCustomAction *) { flagRows(false, false); };
    actFlagAllClearingHouses->OnExecute = [flagRows](TCustomAction *) { flagRows(true, true); };
    actUnflagAllClearingHouses->OnExecute = [flagRows](TCustomAction *) { flagRows(false, true); };
    // Depends on the flags and not on the current row: with nothing flagged the action is disabled
    // even when a row is selected.
    actDeleteClearingHouses->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(!FSelections.isEmpty() && CanEdit()); };
    actDeleteClearingHouses->OnExecute = [this](TCustomAction *) {
        // Names the same server function that OpenPage opens this grid from, so the two must be
        // changed together.
        SoftDeleteFlagged(QStringLiteral("XCode.ClearingHouses"), grdClearingHouses, FSelections);
    };
}

// The one way to set a single row's flag, used by the click on the flag cell and by the actions,
// so both treat a row alike.
void TKalmora837InvoiceSettingModuleForm::SetClearingHouseFlag(int ARow, bool AFlagged)
{
    SetRowFlag(grdClearingHouses, FSelections, ARow, AFlagged, true);
}

// Runs the inherited set-up first, then fills the lists and opens the settings row. Without
// KalmoraCustomResources the payment types are asked for with country 0 and the state list stays
// empty.
void TKalmora837InvoiceSettingModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraHCFAInvoiceSettingModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // One call serves all five payment-type lists.
    const QStringList paymentTypes =
        VarToLines(CallFunc(KalmoraEDI837InvoiceSettingsLocal::Lookup, QStringLiteral("PaymentTypes"),
                            {QString(), -1, -1, KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 0}));
    for (TKComboBox *c : {cbxCheckType, cbxWriteOffType, cbxDepositType, cbxOtherType, cbxNonPaymentType})
        c->SetItems(paymentTypes);
    if (KalmoraCustomResources)
        cbxPayToState->SetItems(VarToLines(KalmoraCustomResources->GetCountryRegions(2)));
    // The ZIP format and the state list above take the same argument; changing one alone would
    // leave the format and the states at odds.
    edtPayToZip->SetDisplayFormat(PostalCodeFormat(2));
    // Opened last, when the combo boxes have their items, so the stored values of the row find
    // their texts. The row is chosen by the ID of the invoice setting being edited.
    OpenSettings(QStringLiteral("Settings.Global"), QStringLiteral("INVOICE_SETTING"), dsGlobal,
                 {QStringLiteral("SettingID")}, {InvoiceSettingID()});
}

// Answers true for the two tabs added here, after opening their data, and leaves every other page
// to the base form. A new tab with its own grid needs a branch here, or its grid gets no data from
// this class.
bool TKalmora837InvoiceSettingModuleForm::OpenPage(TKCustomPage *APage)
{
    if (APage == tshDischarge) {
        OpenGrid("XCode.DischargeStatus", "DISCHARGESTATUS_XCODE", dsDischarge);
        return true;
    }
    if (APage == tshClearingHouses) {
        OpenGrid("XCode.ClearingHouses", "CLEARING_HOUSE", dsClearingHouses);
        return true;
    }
    return TKalmoraHCFAInvoiceSettingModuleForm::OpenPage(APage);
}

// A grid whose tab has not been opened yet has no dataset and is passed over, so posting does not
// depend on which tabs the user visited.
void TKalmora837InvoiceSettingModuleForm::PostEdits()
{
    // The EDI tabs first, then the HCFA grids in their order.
    for (TKDBGrid *grid : {grdDischarge, grdClearingHouses})
        if (grid->IsDataSetAvailable())
            grid->ApplyChanges();
    // The inherited grids are posted by the base form, so this call must stay or their pending
    // edits would not be applied from here.
    TKalmoraHCFAInvoiceSettingModuleForm::PostEdits();
}
