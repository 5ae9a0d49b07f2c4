/*
 * Builds a tabbed dialog over one user's invoice settings record and six grids of codes belonging
 * to the same invoice setting. The constructor creates the data sources, tabs and handlers without
 * reading any rows. View initialization then opens the settings record, and ShowPage opens a
 * grid's dataset when its tab is first chosen. The queries take their setting number from the
 * virtual InvoiceSettingID(), so a derived dialog works on its own records through the same code.
 * Rows are flagged by ID text in a string list shared by the flag column, the actions and the
 * deletion, which marks rows instead of removing them.
 */
#include "KalmoraHCFAInvoiceSettings.h"

#include "DB.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraResources.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace KalmoraHCFAInvoiceSettingsLocal {

const TKalmoraModuleRegistrar<TKalmoraHCFAInvoiceSettingModule> Registrar;
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QStringList PreviewTypes = {QStringLiteral("Actual Form=F"), QStringLiteral("Data Review=D")};

// Qt returns an empty string when the picker is cancelled, and ChooseSaveLocation relies on that
// to leave the old folder in place.
QString ChooseFolder(QWidget *AParent, const QString &ATitle, const QString &AFolder)
{
    return QFileDialog::getExistingDirectory(AParent, ATitle, AFolder);
}

// A caption bound to its control, in the next row of the grid layout.
void AddRow(QGridLayout *AGrid, QWidget *AParent, const char *ACaption, QWidget *AControl, QWidget *AAfter = nullptr)
{
    // A new QGridLayout already counts one row, so the first caption lands in row 1 and row 0
    // stays empty. In the red form group the three measures take rows 1 to 3, the preview type row
    // 4 and the check box row 5.
    const int row = AGrid->rowCount();
    auto *label = new QLabel(QString::fromLatin1(ACaption), AParent);
    label->setBuddy(AControl);
    AGrid->addWidget(label, row, 0);
    AGrid->addWidget(AControl, row, 1);
    if (AAfter)
        AGrid->addWidget(AAfter, row, 2);
}

} // namespace KalmoraHCFAInvoiceSettingsLocal

TKalmoraHCFAInvoiceSettingModuleForm::TKalmoraHCFAInvoiceSettingModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraSettingsDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraHCFAInvoiceSettingModuleForm"));
    setWindowTitle(QStringLiteral("HCFA-1500 Settings"));
    lblTitle->setText(QStringLiteral("HCFA-1500 Invoice Settings"));
    FReloadSettings = false;
    dsInvoice = new TKDataSource(this);
    dsInvoice->setObjectName(QStringLiteral("dsInvoice"));
    // The sources have to exist before the pages are built, because gridPage and BuildCodesGrid
    // hand the pointers on as they are at that moment. A source created later would leave its grid
    // with null.
    for (auto [source, name] : {std::pair{&dsFees, "dsFees"}, std::pair{&dsDiagnoses, "dsDiagnoses"},
                                std::pair{&dsProviders, "dsProviders"}, std::pair{&dsLocations, "dsLocations"},
                                std::pair{&dsPayors, "dsPayors"}, std::pair{&dsCodes, "dsCodes"}}) {
        *source = new TDataSource(this);
        (*source)->setObjectName(QString::fromLatin1(name));
    }

    tshGeneral = pgcPages->AddPage(true);
    tshGeneral->SetCaption(QStringLiteral("HCFA-1500"));
    (new QVBoxLayout(tshGeneral))->addWidget(BuildGeneralPage());

    // The page and the grid come in by reference, so one call fills both members. OpenPage later
    // recognizes the tab by that page pointer.
    const auto gridPage = [this](TKCustomPage *&APage, const char *ACaption, TKDBGrid *&AGrid, const char *AName,
                                 TDataSource *ASource, std::initializer_list<TKalmoraSettingsGridColumn> AColumns) {
        APage = pgcPages->AddPage(true);
        APage->SetCaption(QString::fromLatin1(ACaption));
        AGrid = AddSettingsGrid(APage, AName, ASource, AColumns);
        (new QVBoxLayout(APage))->addWidget(AGrid, 1);
    };
    gridPage(tshFees, "Fees", grdFees, "grdFees", dsFees,
             {{"CODE", "Fee"}, {"RATE", "Rate"}, {"EXTERNAL_CODE", "Service or Supply Code", 16, true}});
    gridPage(tshDiagnoses, "Diagnoses", grdDiagnoses, "grdDiagnoses", dsDiagnoses,
             {{"CODE", "Code"}, {"DESCRIPTION", "Description"}, {"EXTERNAL_CODE", "HCFA Code", 16, true}});
    gridPage(tshProviders, "Providers", grdProviders, "grdProviders", dsProviders,
             {{"DISPLAY_NAME", "Provider Name"}, {"EXTERNAL_CODE", "Number", 16, true}});
    gridPage(tshLocations, "Service Locations", grdLocations, "grdLocations", dsLocations,
             {{"DESCRIPTION", "Service Location"}, {"EXTERNAL_CODE", "Code", 16, true}});
    gridPage(tshPayors, "Payors", grdPayors, "grdPayors", dsPayors,
             {{"DISPLAY_NAME", "Payor Name"}, {"EXTERNAL_CODE", "Payor Identifier", 64, true}});
    BuildCodesPage();
    // Each tab's rows are read the first time the tab is chosen.
    pgcPages->OnChanging = [this](QObject *, TKCustomPage *, TKCustomPage *&AToPage) { ShowPage(AToPage); };
    resize(720, 520);
}

// The handler captures this form, while the page control belongs to the base class and outlives
// this part of the object. Without the reset, a page change during teardown would call ShowPage on
// members already destroyed.
TKalmoraHCFAInvoiceSettingModuleForm::~TKalmoraHCFAInvoiceSettingModuleForm()
{
    pgcPages->OnChanging = nullptr;
}

// Binds each control to dsInvoice by field name. The controls have no record behind them until
// KCustomModuleFormViewInitialize opens it, so nothing here may read a value.
QWidget *TKalmoraHCFAInvoiceSettingModuleForm::BuildGeneralPage()
{
    using namespace KalmoraHCFAInvoiceSettingsLocal;
    auto *page = new QWidget(tshGeneral);
    auto *column = new QVBoxLayout(page);
    const auto combo = [this](QWidget *AParent, const char *AName, const char *AField) {
        auto *c = new TKComboBox(AParent);
        c->setObjectName(QString::fromLatin1(AName));
        c->SetItems(PreviewTypes);
        c->SetDataSource(dsInvoice);
        c->SetFieldName(QString::fromLatin1(AField));
        return c;
    };
    const auto check = [this](QWidget *AParent, const char *AName, const char *AField) {
        auto *c = new TKCheckBox(AParent);
        c->setObjectName(QString::fromLatin1(AName));
        c->SetCaption(QStringLiteral("Suppress Submission Report"));
        c->SetDataSource(dsInvoice);
        c->SetFieldName(QString::fromLatin1(AField));
        KalmoraSizeCheckBox(c);
        return c;
    };

    gbxRedForm = new QGroupBox(QStringLiteral("HCFA Red Form"), page);
    auto *red = new QGridLayout(gbxRedForm);
    // One loop gives the three measures identical treatment, so the address margin accepts
    // negative values just as the two offsets do.
    for (auto [edit, name, field, caption] :
         {std::tuple{&edtHorzOffset, "edtHorzOffset", "HORZ_OFFSET", " Horizontal Offset"},
          std::tuple{&edtVertOffset, "edtVertOffset", "VERT_OFFSET", " Vertical Offset"},
          std::tuple{&edtAddressMargin, "edtAddressMargin", "PAYOR_ADDRESS_MARGIN", " Address Margin"}}) {
        *edit = new TKNumericEdit(gbxRedForm);
        (*edit)->setObjectName(QString::fromLatin1(name));
        (*edit)->SetPrecision(2);
        (*edit)->SetAllowNegative(true);
        (*edit)->SetDataSource(dsInvoice);
        (*edit)->SetFieldName(QString::fromLatin1(field));
        AddRow(red, gbxRedForm, caption, *edit, new QLabel(QStringLiteral("inches"), gbxRedForm));
    }
    cbxPreviewType = combo(gbxRedForm, "cbxPreviewType", "PREVIEW_TYPE");
    AddRow(red, gbxRedForm, " Preview Type", cbxPreviewType);
    chkSuppressReport = check(gbxRedForm, "chkSuppressReport", "SUPPRESS_SUBMISSION_REPORT");
    // Spans columns 1 and 2, because the rows above carry the "inches" label in column 2. The
    // electronic group has no third column, so its check box needs no span.
    red->addWidget(chkSuppressReport, red->rowCount(), 1, 1, 2);
    column->addWidget(gbxRedForm);

    gbxElectronic = new QGroupBox(QStringLiteral("HCFA Electronic"), page);
    auto *electronic = new QGridLayout(gbxElectronic);
    edtSaveLocation = new TKButtonEdit(gbxElectronic);
    edtSaveLocation->setObjectName(QStringLiteral("edtSaveLocation"));
    edtSaveLocation->SetMaxLength(128);
    edtSaveLocation->SetDataSource(dsInvoice);
    edtSaveLocation->SetFieldName(QStringLiteral("SAVE_LOCATION"));
    edtSaveLocation->OnButtonClick = [this](QObject *) { ChooseSaveLocation(); };
    AddRow(electronic, gbxElectronic, " Invoice Save Location", edtSaveLocation);
    cbxEPreviewType = combo(gbxElectronic, "cbxEPreviewType", "EPREVIEW_TYPE");
    AddRow(electronic, gbxElectronic, " Preview Type", cbxEPreviewType);
    chkSuppressEReport = check(gbxElectronic, "chkSuppressEReport", "SUPPRESS_SUBMISSION_EREPORT");
    electronic->addWidget(chkSuppressEReport, electronic->rowCount(), 1);
    column->addWidget(gbxElectronic);
    column->addStretch(1);
    return page;
}

// The order matters twice. The toolbar enters the layout before the grid and so sits above it, and
// BindCodeActions assigns handlers through the action pointers, which BuildCodeActions must have
// filled first.
void TKalmoraHCFAInvoiceSettingModuleForm::BuildCodesPage()
{
    tshCodes = pgcPages->AddPage(true);
    tshCodes->SetCaption(QStringLiteral("Resubmission Codes"));
    auto *page = new QVBoxLayout(tshCodes);
    BuildCodeActions(page);
    BuildCodesGrid(page);
    BindCodeActions();
}

// The codes' action list and the toolbar that shows it.
void TKalmoraHCFAInvoiceSettingModuleForm::BuildCodeActions(QVBoxLayout *page)
{
    actCodes = new TCustomActionList(this);
    const auto add = [this](TCustomAction *&AAction, const char *AName, const char *ACaption) {
        AAction = actCodes->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
        AAction->SetHint(QString::fromLatin1(ACaption));
    };
    add(actNewCode, "actNewCode", "New submission code");
    add(actFlagCode, "actFlagCode", "Flag current code");
    add(actUnflagCode, "actUnflagCode", "Unflag current code");
    add(actFlagAllCodes, "actFlagAllCodes", "Flag all codes");
    add(actDeselectAllCodes, "actDeselectAllCodes", "Deselect all codes");
    add(actDeleteCodes, "actDeleteCodes", "Deleted selected code(s)");
    auto *toolbar = new QToolBar(tshCodes);
    for (TCustomAction *a : actCodes->List())
        toolbar->addAction(a);
    page->addWidget(toolbar);
}

void TKalmoraHCFAInvoiceSettingModuleForm::BuildCodesGrid(QVBoxLayout *page)
{
    grdCodes = new TKDBGrid(tshCodes);
    grdCodes->setObjectName(QStringLiteral("grdCodes"));
    grdCodes->SetOptions({kgoGrid, kgoHeader, kgoNavigateCell, kgoUseDefaultValues});
    // These are the letters NOTE_REQUIRED holds. OnDefaultValue below writes the same "N" into a
    // new row, so the two places have to agree.
    grdCodes->TrueString = QStringLiteral("Y");
    grdCodes->FalseString = QStringLiteral("N");
    grdCodes->AutoAppendAtEof = false;
    // The flag column has to be added first. OnCellClick takes column 0 as the flag column, and
    // the strike-out in AddFlagColumn skips column 0. Passing the list's address lets the column
    // show later changes to the flags.
    AddFlagColumn(grdCodes, &FCodeSelections);
    for (auto [field, caption, length] : {std::tuple{"CODE", "Code", 16}, std::tuple{"DESCRIPTION", "Description", 128}}) {
        auto *c = grdCodes->AddColumn<TKDBTextColumn>();
        c->SetFieldName(QString::fromLatin1(field));
        c->Header()->SetCaption(QString::fromLatin1(caption));
        c->SetMaxLength(length);
        // CODE with length 16 gets width 100, and DESCRIPTION with length 128 gets width 300.
        c->SetWidth(length > 16 ? 300 : 100);
        c->SetOptions(c->Options() + kcoCanEdit);
    }
    auto *note = grdCodes->AddColumn<TKDBCheckBoxColumn>();
    note->SetFieldName(QStringLiteral("NOTE_REQUIRED"));
    note->Header()->SetCaption(QStringLiteral("Note Required"));
    note->SetOptions(note->Options() + kcoCanEdit);
    grdCodes->SetDataSource(dsCodes);
    // ShowPage searches FGrids for the grid to focus, so this grid, built without AddSettingsGrid,
    // has to be added by hand.
    FGrids << grdCodes;
    page->addWidget(grdCodes, 1);

    // A click in the flag column toggles the row, except while several rows are being selected. A
    // row without an ID reads as unflagged and SetRowFlag ignores it, so clicking it changes
    // nothing.
    grdCodes->OnCellClick = [this](QObject *, int ACol, int ARow) {
        if (ACol == 0 && !grdCodes->MultiSelecting())
            SetCodeFlag(ARow, !IsCodeFlagged(ARow));
    };
    // The permission is combined with the incoming value, so a refusal already made stays a
    // refusal. Editing below follows the same rule.
    grdCodes->OnBeforeAddRow = [this](QObject *, int &, QObject *&, bool &Allow) { Allow = Allow && CanEdit(); };
    // The grid itself may not remove a row, whatever the permission. Deletion goes through
    // DeleteFlaggedCodes, which keeps the row and marks it.
    grdCodes->OnBeforeDeleteRow = [](QObject *, int, bool &Allow) { Allow = false; };
    grdCodes->OnBeforeEdit = [this](QObject *, int, int, bool &Accept) { Accept = Accept && CanEdit(); };
    // A new row takes its ID from a server sequence, and that ID is what flagging and deletion
    // find it by. The setting number comes from the virtual call, so a code added in a derived
    // dialog with setting 8 is stored under 8, not 7. Fields not named here keep the value passed
    // in.
    grdCodes->OnDefaultValue = [this](QObject *, const QString &AField, QString &AValue) {
        if (AField == QLatin1String("ID"))
            AValue = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                       {QStringLiteral("SEQ_RESUBMISSIONCODE"), 1}));
        else if (AField == QLatin1String("INVOICESETTING_ID"))
            AValue = QString::number(InvoiceSettingID());
        else if (AField == QLatin1String("NOTE_REQUIRED") || AField == QLatin1String("DELETED"))
            AValue = QStringLiteral("N");
    };
}

void TKalmoraHCFAInvoiceSettingModuleForm::BindCodeActions()
{
    // The handlers below copy this lambda instead of referring to it, because they run long after
    // this function has returned.
    const auto listed = [this] { return grdCodes->IsDataSetAvailable() && !grdCodes->IsEmpty(); };
    // Unlike the other actions, this one stays enabled on an empty grid, or the first code could
    // never be entered.
    actNewCode->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(CanEdit() && grdCodes->IsDataSetAvailable()); };
    actNewCode->OnExecute = [this](TCustomAction *) {
        grdCodes->ApplyChanges();
        grdCodes->AddRow(1, nullptr, true);
    };
    // Flagging asks for no edit permission, since it changes only the list in this form and no
    // record.
    for (TCustomAction *a : {actFlagCode, actUnflagCode, actFlagAllCodes, actDeselectAllCodes})
        a->OnUpdate = [listed](TCustomAction *A) { A->SetEnabled(listed()); };
    actFlagCode->OnExecute = [this](TCustomAction *) { SetCodeFlag(grdCodes->CurrentRow(), true); };
    actUnflagCode->OnExecute = [this](TCustomAction *) { SetCodeFlag(grdCodes->CurrentRow(), false); };
    actFlagAllCodes->OnExecute = [this](TCustomAction *) {
        for (int r = 0; r < grdCodes->RowCount(); ++r)
            SetCodeFlag(r, true);
    };
    // Clearing the list bypasses SetRowFlag, which would have repainted the grid, so the repaint
    // is requested here.
    actDeselectAllCodes->OnExecute = [this](TCustomAction *) {
        FCodeSelections.clear();
        grdCodes->update();
    };
    actDeleteCodes->OnUpdate = [this, listed](TCustomAction *A) {
        A->SetEnabled(listed() && !FCodeSelections.isEmpty() && CanEdit());
    };
    actDeleteCodes->OnExecute = [this](TCustomAction *) { DeleteFlaggedCodes(); };
}

// Asks the attached module's class for its ID, so a derived dialog is checked under its own
// screen's permission. Without a module or class the HCFA screen's ID is used. CanEdit depends on
// this for every edit check in the form.
int TKalmoraHCFAInvoiceSettingModuleForm::ModuleID() const
{
    return Module() && Module()->ClassType() ? Module()->ClassType()->ID() : TKalmoraHCFAInvoiceSettingModule::ID();
}

bool TKalmoraHCFAInvoiceSettingModuleForm::CanEdit() const
{
    return Granted(ModuleID(), KALMORA_PERMISSION_EDIT, -1);
}

void TKalmoraHCFAInvoiceSettingModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraSettingsDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const int userID = LoginUser() ? LoginUser()->ID() : 0;
    // The record is keyed by user and setting together, so user 12 opens the pair 12 and 7 here,
    // and each user keeps separate output settings. With nobody logged in the user is 0. If the
    // record does not open, the default folder below is skipped, as there is nothing to put it in.
    if (!OpenSettings(QStringLiteral("Settings.Invoice"), QStringLiteral("USER_INVOICESETTING"), dsInvoice,
                      {QStringLiteral("UserID"), QStringLiteral("SettingID")}, {userID, InvoiceSettingID()}))
        return;
    // Claim files land in the program's invoice folder unless the user chose
    // another; putting it in is a change OK saves.
    if (edtSaveLocation->AsValue().isEmpty()) {
        edtSaveLocation->ChangeValue(GetInvoiceFolder());
        MarkChanged(QStringLiteral("Settings.Invoice"));
    }
}

// A tab is remembered only after OpenPage returns true. The general tab has no entry there, so it
// is never remembered, and choosing it again merely repeats a short search. Focus moves to the
// grid on the first opening only, and only if the page is the grid's direct parent.
void TKalmoraHCFAInvoiceSettingModuleForm::ShowPage(TKCustomPage *APage)
{
    if (!APage || FOpened.contains(APage))
        return;
    if (OpenPage(APage)) {
        FOpened.insert(APage);
        for (TKDBGrid *grid : std::as_const(FGrids))
            if (grid->parentWidget() == APage)
                grid->setFocus();
    }
}

// The names and values are parallel lists and must grow together. Fees send SettingID and
// CountryID, providers SettingID alone; the country is 0 when no resources are loaded. The dataset
// is registered under ADataSetName, the name by which DataSetByName finds it later.
void TKalmoraHCFAInvoiceSettingModuleForm::OpenGrid(const char *ADataSetName, const char *AFunc, TDataSource *ASource,
                                                    bool AByCountry)
{
    QStringList params{QStringLiteral("SettingID")};
    QVariantList args{InvoiceSettingID()};
    if (AByCountry) {
        params << QStringLiteral("CountryID");
        args << (KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 0);
    }
    if (TDataSet *ds = OpenQuery(KalmoraHCFAInvoiceSettingsLocal::Lookup, QString::fromLatin1(AFunc), params, args))
        AddDataSource(QString::fromLatin1(ADataSetName), ASource, ds);
}

// False means that the tab is not in this table, which lets an override tell its own tabs from the
// inherited ones. Only fees and diagnoses are looked up by country.
bool TKalmoraHCFAInvoiceSettingModuleForm::OpenPage(TKCustomPage *APage)
{
    const struct
    {
        TKCustomPage *Page;
        const char *DataSet, *Func;
        TDataSource *Source;
        bool ByCountry;
    } grids[] = {{tshFees, "XCode.Fees", "FEE_XCODE", dsFees, true},
                 {tshDiagnoses, "XCode.Diagnosis", "DIAGNOSIS_XCODE", dsDiagnoses, true},
                 {tshProviders, "XCode.Provider", "PROVIDER_XCODE", dsProviders, false},
                 {tshLocations, "XCode.Location", "LOCATION_XCODE", dsLocations, false},
                 {tshPayors, "XCode.Payors", "PAYOR_XCODE", dsPayors, false},
                 {tshCodes, "HCFA.ResubmissionCodes", "SUBMISSION_CODE", dsCodes, false}};
    for (const auto &g : grids)
        if (g.Page == APage) {
            OpenGrid(g.DataSet, g.Func, g.Source, g.ByCountry);
            return true;
        }
    return false;
}

void TKalmoraHCFAInvoiceSettingModuleForm::ChooseSaveLocation()
{
    // The button stays without effect until the settings record is open, and for a user without
    // edit permission.
    if (!DataSetByName(QStringLiteral("Settings.Invoice")) || !CanEdit())
        return;
    // The first ChooseFolder is the seam declared in the class; the second is the file's own Qt
    // picker, handed over as the implementation. The present location becomes the starting folder.
    const QString folder = Seams::Call(ChooseFolder, &KalmoraHCFAInvoiceSettingsLocal::ChooseFolder, this,
                                       QStringLiteral("Select Invoice Save Location:"), edtSaveLocation->AsValue());
    if (!folder.isEmpty())
        edtSaveLocation->ChangeValue(folder);
}

bool TKalmoraHCFAInvoiceSettingModuleForm::IsCodeFlagged(int ARow) const
{
    return IsRowFlagged(grdCodes, FCodeSelections, ARow);
}

// Codes are kept in the order they were flagged, which is also the order in which
// SoftDeleteFlagged works through them.
void TKalmoraHCFAInvoiceSettingModuleForm::SetCodeFlag(int ARow, bool AFlagged)
{
    SetRowFlag(grdCodes, FCodeSelections, ARow, AFlagged, false);
}

void TKalmoraHCFAInvoiceSettingModuleForm::DeleteFlaggedCodes()
{
    // The name must match the one OpenPage registers for the codes tab, or no dataset is found and
    // nothing is deleted.
    SoftDeleteFlagged(QStringLiteral("HCFA.ResubmissionCodes"), grdCodes, FCodeSelections);
}

// A row number outside the grid or a blank ID answers false. Because IDs are compared and not row
// numbers, a flag stays with its record when rows change places.
bool TKalmoraHCFAInvoiceSettingModuleForm::IsRowFlagged(TKDBGrid *AGrid, const QStringList &AFlags, int ARow)
{
    if (!AGrid->IsDataSetAvailable() || ARow < 0 || ARow >= AGrid->RowCount())
        return false;
    const QString id = AGrid->FieldByName(QStringLiteral("ID"), ARow);
    return !id.isEmpty() && AFlags.contains(id);
}

void TKalmoraHCFAInvoiceSettingModuleForm::SetRowFlag(TKDBGrid *AGrid, QStringList &AFlags, int ARow, bool AFlagged,
                                                      bool ASorted)
{
    if (!AGrid->IsDataSetAvailable() || ARow < 0 || ARow >= AGrid->RowCount())
        return;
    const QString id = AGrid->FieldByName(QStringLiteral("ID"), ARow);
    if (id.isEmpty())
        return;
    if (AFlagged && !AFlags.contains(id)) {
        AFlags << id;
        // The sort is by text, not by number, so "10" comes before "9".
        if (ASorted)
            AFlags.sort();
    } else if (!AFlagged) {
        // The condition on this branch is needed. The first test also fails for a row that is
        // already flagged, and a plain else would then remove the flag when the same row is
        // flagged twice, as "Flag all codes" can do.
        AFlags.removeAll(id);
    }
    AGrid->update();
}

// Rows stay listed until the dialog opens again: marked deleted, stamped
// with one time and the user, drawn struck through.
void TKalmoraHCFAInvoiceSettingModuleForm::SoftDeleteFlagged(const QString &ADataSetName, TKDBGrid *AGrid,
                                                             QStringList &AFlags)
{
    TDataSet *ds = DataSetByName(ADataSetName);
    if (!ds || !CanEdit())
        return;
    AGrid->ApplyChanges();
    const QDateTime now = QDateTime::currentDateTime();
    const int userID = LoginUser() ? LoginUser()->ID() : 0;
    for (const QString &id : std::as_const(AFlags)) {
        // Locate also moves the dataset to the found row, which the edit below then changes. An ID
        // that is not found is passed over and the remaining ones are still marked.
        if (!ds->Locate(QStringLiteral("ID"), id.toInt()))
            continue;
        ds->Edit();
        ds->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("Y"));
        ds->FieldByName(QStringLiteral("DELETE_STAMP"))->SetAsDateTime(now);
        ds->FieldByName(QStringLiteral("DELETED_BY"))->SetAsInteger(userID);
        ds->Post();
    }
    // Emptied so that the next deletion does not stamp the same rows again with a later time.
    AFlags.clear();
    AGrid->update();
}

// The flag column of a grid whose rows are flagged by ID, and deleted rows
// struck through in every other column.
void TKalmoraHCFAInvoiceSettingModuleForm::AddFlagColumn(TKDBGrid *AGrid, const QStringList *AFlags)
{
    auto *flags = AGrid->AddColumn<TKDBImageColumn>();
    flags->SetWidth(21);
    flags->Header()->SetCaption(QStringLiteral("FLAGS"));
    // The caption names the column; the narrow header shows only its picture.
    flags->Header()->SetDisplayMode(kdmImageOnly);
    flags->SetOptions({kcoCanClick});
    if (KalmoraGlobalResources)
        flags->SetImages(KalmoraGlobalResources->imgToolBars);
    // The handler keeps the pointer and reads the caller's list at each call, so the list must
    // live as long as the grid draws. The cell text selects the picture: "2" for a flagged row,
    // "-1" for none.
    flags->OnCellFormatting = [AGrid, AFlags](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        AText = IsRowFlagged(AGrid, *AFlags, ARow) ? QStringLiteral("2") : QStringLiteral("-1");
    };
    // This takes the grid's own formatting handler, so a caller that assigns another one
    // afterwards loses the strike-out. The test reads DELETE_STAMP, not DELETED, so the grid's
    // dataset must supply that field.
    AGrid->OnCellFormatting = [AGrid](QObject *, int ACol, int ARow, QString &, TColor &, QFont &AFont, TKCellState) {
        if (ACol > 0 && !AGrid->FieldByName(QStringLiteral("DELETE_STAMP"), ARow).isEmpty())
            AFont.setStrikeOut(true);
    };
}
