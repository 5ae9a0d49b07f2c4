/*
 * Shows the privileges of one owner, such as a role, at one location at a time as a grid of check
 * boxes, and lets them be ticked, filled in bulk or copied to other locations. A static
 * declaration per category supplies the columns, the query and the copy function, so one tab class
 * serves four kinds of privilege. SetLocations has to fill the list before Load, which picks a
 * location, queries the rows and decides whether they may be edited. Edits stay in the data set
 * and are reported to the form through MarkChanged; changing the location or copying first runs
 * the owner's ApplyChanges callback.
 */
#include "Shell/KalmoraSecurityRolePrivileges.h"
#include "Catalogue/Service.Security.h"

#include "DB.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraModule.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "Variants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The grid reads these as ticked and cleared, and SelectAll writes the same two values into the
// fields, so both uses must stay in step.
const QString Yes = QStringLiteral("Y");
const QString No = QStringLiteral("N");
// Key of the dynamic property through which BuildColumns hands a column's bit to CheckBoxVisible.
const char *const VisibilityTag = "PrivilegeVisibilityBit";

struct TCheckColumnDecl
{
    const char *Caption;
    const char *Field;
    int VisibilityBit; // 0: the box is always shown
};

// Columns drives the check boxes and SelectFields the bulk fill. The two lists are separate, so a
// check box added to one is reached by Select All only if its field is added to the other as well.
struct TCategoryDecl
{
    const char *Prefix; // of the component names: "cbxDataLocations", "grdFuncPrivileges" ...
    const char *QueryFunc;
    const char *CopyFunc;
    const char *TextCaption;
    QList<TCheckColumnDecl> Columns;
    QStringList SelectFields;
};

// The declarations are function-local statics, so the returned reference stays valid after the
// call. The same field can carry another caption per category: ADD_PRIVILEGE is "Add" for data but
// "Show Financial Data" for reports.
const TCategoryDecl &Decl(TKalmoraPrivilegeCategory ACategory)
{
    static const TCategoryDecl data{"Data", "DATA_PERMISSIONS",
                                    "CopyDataPermissions",
                                    "Data",
                                    {{"Add", "ADD_PRIVILEGE", 1},
                                     {"Edit", "EDIT_PRIVILEGE", 2},
                                     {"Delete", "DELETE_PRIVILEGE", 4},
                                     {"View/Allow", "ACCESS_PRIVILEGE", 8}},
                                    {"ADD_PRIVILEGE", "EDIT_PRIVILEGE", "DELETE_PRIVILEGE", "ACCESS_PRIVILEGE"}};
    static const TCategoryDecl functions{"Func", "FUNC_PERMISSIONS",
                                         "CopyFuncPermissions",
                                         "Functions",
                                         {{"Perform", "ACCESS_PRIVILEGE", 0}},
                                         {"ACCESS_PRIVILEGE"}};
    static const TCategoryDecl reports{"Report", "REPORT_PERMISSIONS",
                                       "CopyReportPermissions",
                                       "Reports/Labels/Form",
                                       {{"Show Financial Data", "ADD_PRIVILEGE", 1}, {"View/Print", "ACCESS_PRIVILEGE", 0}},
                                       {"ADD_PRIVILEGE", "ACCESS_PRIVILEGE"}};
    static const TCategoryDecl settings{"Setting", "SETTING_PERMISSIONS",
                                        "CopySettingPermissions",
                                        "Settings",
                                        {{"Edit", "EDIT_PRIVILEGE", 0}, {"View", "ACCESS_PRIVILEGE", 0}},
                                        {"EDIT_PRIVILEGE", "ACCESS_PRIVILEGE"}};
    switch (ACategory) {
    case TKalmoraPrivilegeCategory::Data:
        return data;
    case TKalmoraPrivilegeCategory::Functions:
        return functions;
    case TKalmoraPrivilegeCategory::Reports:
        return reports;
    // Leaves the switch for the final return, which also covers a value outside the enumeration.
    case TKalmoraPrivilegeCategory::Settings:
        break;
    }
    return settings;
}

QPushButton *AddButton(QWidget *AParent, QBoxLayout *ALayout, const char *AName, const char *ACaption)
{
    auto *button = new QPushButton(QString::fromLatin1(ACaption), AParent);
    button->setObjectName(QString::fromLatin1(AName));
    ALayout->addWidget(button);
    return button;
}

// Ends a load's updating state unless the screen was updating already.
class TUpdatingGuard
{
public:
    // FWas is read in the initializer list, before the body calls BeginUpdate. Read afterwards, it
    // would report the guard's own update and the destructor would not end it.
    explicit TUpdatingGuard(TKalmoraModuleForm *AForm) : FForm(AForm), FWas(AForm->IsUpdating())
    {
        FForm->BeginUpdate();
    }
    ~TUpdatingGuard()
    {
        if (!FWas)
            FForm->EndUpdate();
    }
    TUpdatingGuard(const TUpdatingGuard &) = delete;
    TUpdatingGuard &operator=(const TUpdatingGuard &) = delete;

private:
    TKalmoraModuleForm *FForm;
    bool FWas;
};
} // namespace

TKalmoraPrivilegeTab::TKalmoraPrivilegeTab(TKalmoraModuleForm *AForm, TKalmoraPrivilegeCategory ACategory,
                                           const TKalmoraPrivilegeOwner &AOwner, QWidget *AParent)
    : QWidget(AParent), FForm(AForm), FCategory(ACategory), FOwner(AOwner)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *top = new QHBoxLayout;
    lblLocations = new TKControlLabel(this);
    lblLocations->setObjectName(QStringLiteral("lblLocations"));
    lblLocations->SetCaption(QStringLiteral(" Location"));
    cbxLocations = new TKComboBox(this);
    cbxLocations->setObjectName(QStringLiteral("cbxLocations"));
    cbxLocations->setMinimumWidth(220);
    lblLocations->SetFocusControl(cbxLocations);
    // Load sets the location itself while the form is updating, and LocationChange ignores changes
    // made in that state, so a load does not start another one.
    cbxLocations->OnListItemChange = [this](QObject *, const QString &) { LocationChange(); };
    top->addWidget(lblLocations);
    top->addWidget(cbxLocations);
    btnCopyPrivileges = AddButton(this, top, "btnCopyPrivileges", "Copy to other locations");
    btnCopyPrivilegesByZone =
        AddButton(this, top, "btnCopyPrivilegesByZone", "Copy to other locations with same zone");
    top->addStretch();
    layout->addLayout(top);

    dsPrivileges = new TDataSource(this);
    grdPrivileges = new TKDBGrid(this);
    grdPrivileges->setObjectName(QStringLiteral("grdPrivileges"));
    grdPrivileges->SetDBOptions(TKDBOptions{kdoBufferRecords});
    grdPrivileges->SetOptions(TKGridOptions{kgoGrid, kgoHeader, kgoNavigateCell, kgoSelectRow});
    grdPrivileges->TrueString = Yes;
    grdPrivileges->FalseString = No;
    grdPrivileges->AutoAppendAtEof = false;
    grdPrivileges->WantTabs = true;
    BuildColumns();
    grdPrivileges->SetDataSource(dsPrivileges);
    // The server lists the privileges; the grid only ticks them.
    grdPrivileges->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdPrivileges->OnBeforeDeleteRow = [](QObject *, int, bool &Allow) { Allow = false; };
    // Column 0 is the description, so only accepted check box edits count. An owner without an ID
    // above 0 has no stored record to attach privileges to, so its edits are not marked.
    grdPrivileges->OnEditAccept = [this](QObject *, int ACol, int, QString &, bool &Accept) {
        if (ACol > 0 && Accept && FOwner.OwnerID && FOwner.OwnerID() > 0)
            FForm->MarkChanged(DataSetName());
    };
    layout->addWidget(grdPrivileges, 1);

    auto *bottom = new QHBoxLayout;
    btnSelectAll = AddButton(this, bottom, "btnSelectAll", "Select All");
    btnClearAll = AddButton(this, bottom, "btnClearAll", "Clear All");
    lblNotice = new QLabel(QStringLiteral("Notice: All the changes will be effective when the user logs in next time."),
                           this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    bottom->addWidget(lblNotice, 1);
    layout->addLayout(bottom);

    connect(btnCopyPrivileges, &QPushButton::clicked, this, [this] { Copy(false); });
    connect(btnCopyPrivilegesByZone, &QPushButton::clicked, this, [this] { Copy(true); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(btnClearAll, &QPushButton::clicked, this, [this] { SelectAll(false); });

    // The category goes into the object names to keep the tabs of one screen apart: "Func" gives
    // "cbxFuncLocations" and "btnFuncSelectAll".
    const QString prefix = QString::fromLatin1(Decl(FCategory).Prefix);
    setObjectName(QStringLiteral("tab%1Privileges").arg(prefix));
    cbxLocations->setObjectName(QStringLiteral("cbx%1Locations").arg(prefix));
    grdPrivileges->setObjectName(QStringLiteral("grd%1Privileges").arg(prefix));
    btnCopyPrivileges->setObjectName(QStringLiteral("btnCopy%1Privileges").arg(prefix));
    btnCopyPrivilegesByZone->setObjectName(QStringLiteral("btnCopy%1PrivilegesByZone").arg(prefix));
    btnSelectAll->setObjectName(QStringLiteral("btn%1SelectAll").arg(prefix));
    btnClearAll->setObjectName(QStringLiteral("btn%1ClearAll").arg(prefix));

    // Nothing may be changed before the first load has decided.
    grdPrivileges->ReadOnly = true;
    // Has to follow the ReadOnly assignment, which it reads: the copy and select buttons start
    // disabled until a load allows editing.
    UpdateButtons();
}

TKalmoraPrivilegeTab::~TKalmoraPrivilegeTab()
{
    cbxLocations->OnListItemChange = nullptr;
    grdPrivileges->OnEditAccept = nullptr;
}

// The description column is added first and so gets index 0, which the OnEditAccept handler relies
// on to tell it from the check boxes.
void TKalmoraPrivilegeTab::BuildColumns()
{
    const TCategoryDecl &d = Decl(FCategory);
    colDescription = grdPrivileges->AddColumn<TKDBTextColumn>();
    colDescription->SetName(QStringLiteral("colDescription"));
    colDescription->SetFieldName(QStringLiteral("DESCRIPTION"));
    colDescription->Header()->SetCaption(QString::fromLatin1(d.TextCaption));
    colDescription->SetOptions(colDescription->Options() + kcoAutoSize);
    for (const TCheckColumnDecl &c : d.Columns) {
        auto *column = grdPrivileges->AddColumn<TKDBCheckBoxColumn>();
        column->SetName(QStringLiteral("col") + QString::fromLatin1(c.Field));
        column->SetFieldName(QString::fromLatin1(c.Field));
        column->Header()->SetCaption(QString::fromLatin1(c.Caption));
        column->SetWidth(90);
        // Each box is ticked and cleared in place, by click or Space; the
        // grid's read-only state (no edit right at the office) still holds.
        column->SetOptions(column->Options() + kcoCanEdit);
        column->SetAlignment(taCenter);
        column->setProperty(VisibilityTag, c.VisibilityBit);
        // Columns with bit 0 get no handler, so their boxes are shown without looking at the row.
        if (c.VisibilityBit)
            column->OnCheckVisibility = [this, column](QObject *, int ARow, bool &Allow) {
                Allow = CheckBoxVisible(column, ARow);
            };
        CheckColumns << column;
    }
}

// The category's integer value selects the name, so the owner must supply DataSetNames in step
// with the enumeration. Load registers the rows under this name and MarkChanged reports edits
// under it, so both must use the same one.
QString TKalmoraPrivilegeTab::DataSetName() const
{
    return FOwner.DataSetNames.value(int(FCategory));
}

QString TKalmoraPrivilegeTab::QueryFunc() const
{
    return QString::fromLatin1(Decl(FCategory).QueryFunc);
}

// For the data category this gives "CopyDataPermissions", or "CopyDataPermissionsByZone" when
// copying by zone.
QString TKalmoraPrivilegeTab::CopyFunc(bool AByZone) const
{
    return QString::fromLatin1(Decl(FCategory).CopyFunc) + (AByZone ? QStringLiteral("ByZone") : QString());
}

QStringList TKalmoraPrivilegeTab::SelectFields() const
{
    return Decl(FCategory).SelectFields;
}

// Blank lines are dropped because the item count decides whether the location box and the copy
// buttons are enabled. The old selection is cleared so that the next Load chooses from the new
// list; LocationChange ignores the empty value meanwhile.
void TKalmoraPrivilegeTab::SetLocations(const QString &ALines)
{
    TStringList lines;
    lines.SetText(ALines);
    TStringList items;
    for (int i = 0; i < lines.Count(); ++i)
        if (!lines[i].trimmed().isEmpty())
            items.Add(lines[i]);
    cbxLocations->ClearValue();
    cbxLocations->SetItems(items);
}

int TKalmoraPrivilegeTab::LocationID() const
{
    return VarToInt(cbxLocations->AsValue());
}

// The row's VISIBILITY is a bit mask tested against the column's bit. In the data category a value
// of 5 shows Add (1) and Delete (4) and hides Edit (2) and View/Allow (8). A null column counts as
// bit 0 and is visible.
bool TKalmoraPrivilegeTab::CheckBoxVisible(TKDBCheckBoxColumn *AColumn, int ARow) const
{
    const int bit = AColumn ? AColumn->property(VisibilityTag).toInt() : 0;
    if (bit == 0)
        return true;
    const int visibility = grdPrivileges->FieldByName(QStringLiteral("VISIBILITY"), ARow).toInt();
    return (visibility & bit) == bit;
}

bool TKalmoraPrivilegeTab::GridReadOnly() const
{
    return grdPrivileges->ReadOnly;
}

// Must run after each change of ReadOnly or of the location list. Copying also needs a second
// location as its target.
void TKalmoraPrivilegeTab::UpdateButtons()
{
    const bool editable = !grdPrivileges->ReadOnly;
    const bool several = cbxLocations->Items()->Count() > 1;
    btnCopyPrivileges->setEnabled(editable && several);
    btnCopyPrivilegesByZone->setEnabled(editable && several);
    btnSelectAll->setEnabled(editable);
    btnClearAll->setEnabled(editable);
}

void TKalmoraPrivilegeTab::Load()
{
    TUpdatingGuard updating(FForm);
    const int count = cbxLocations->Items()->Count();
    // A location already chosen is kept, so reloading does not throw the user back to the sign-in
    // location. Without a signed-in user the ID is 0 and the first item is taken.
    if (!cbxLocations->ValueExists() && count > 0) {
        TKalmoraUser *user = FForm->LoginUser();
        const int login = user ? user->LoginLocationID() : 0;
        if (login >= 1)
            cbxLocations->SetAsValue(QString::number(login));
        // A sign-in location the list does not hold falls back to the first.
        if (!cbxLocations->ValueExists())
            cbxLocations->SetItemIndex(0);
    }
    cbxLocations->setEnabled(count > 1);
    grdPrivileges->setEnabled(count >= 1);

    // Without a callback the owner is -1; the query still runs, and the rows are then shown
    // read-only.
    const int owner = FOwner.OwnerID ? FOwner.OwnerID() : -1;
    const int location = LocationID();
    const int country = KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 0;
    // Names and values are paired by position, so both lists must be changed together.
    TDataSet *ds = FForm->OpenQuery(TKalmoraSecurityService::PrefServiceName(), QueryFunc(),
                                    {QStringLiteral("UserID"), QStringLiteral("LocationID"),
                                     QStringLiteral("PrivilegeType"), QStringLiteral("CountryID")},
                                    {owner, location, FOwner.PrivilegeType, country});
    if (!ds)
        return;
    // The grid binds its columns when its source goes active: detached first,
    // it never keeps the fields of the rows about to be freed.
    dsPrivileges->SetDataSet(nullptr);
    FForm->AddDataSource(DataSetName(), dsPrivileges, ds);
    // The edit right is checked for the location being shown, so it has to be decided again at
    // each load. Owner -1, a role not saved yet, stays read-only whatever the user's rights.
    grdPrivileges->ReadOnly = !(owner >= 1 && FForm->Granted(FOwner.ModuleID, KALMORA_PERMISSION_EDIT, location));
    UpdateButtons();
}

// Pending edits are applied before Load, because it replaces the data set that holds them.
void TKalmoraPrivilegeTab::LocationChange()
{
    if (FForm->IsUpdating() || cbxLocations->AsValue().isEmpty())
        return;
    if (FOwner.ApplyChanges)
        FOwner.ApplyChanges();
    Load();
}

// Writes the value into the category's fields row by row, posting each row before moving on, then
// returns to the first row. The read-only check repeats what the disabled buttons enforce, for
// callers that do not come through them.
void TKalmoraPrivilegeTab::SelectAll(bool AValue)
{
    TDataSet *ds = dsPrivileges->DataSet();
    if (!ds || GridReadOnly())
        return;
    const QString value = AValue ? Yes : No;
    const QStringList fields = SelectFields();
    grdPrivileges->BeginUpdate();
    try {
        ds->First();
        while (!ds->Eof()) {
            ds->Edit();
            for (const QString &f : fields)
                ds->FieldByName(f)->SetAsString(value);
            ds->Post();
            ds->Next();
        }
        ds->First();
        // Posting changes only the data set; this mark tells the form that there is something to
        // save.
        FForm->MarkChanged(DataSetName());
    } catch (...) {
        // The grid's update has to be ended on an exception too, before it is passed on.
        grdPrivileges->EndUpdate();
        throw;
    }
    grdPrivileges->EndUpdate();
    // The functions tab takes the focus only if its owner asks for it; the other categories take
    // it whenever the grid is enabled and visible.
    const bool focus = FCategory != TKalmoraPrivilegeCategory::Functions || FOwner.FocusFunctionsGrid;
    if (focus && grdPrivileges->isEnabled() && grdPrivileges->isVisible())
        grdPrivileges->setFocus();
}

// The call sends just the owner and location IDs, not the rows on screen, so pending edits are
// applied first to be part of what is copied. The IDs are read after that, and nothing is called
// unless both are above 0.
void TKalmoraPrivilegeTab::Copy(bool AByZone)
{
    if (FOwner.ApplyChanges)
        FOwner.ApplyChanges();
    const int owner = FOwner.OwnerID ? FOwner.OwnerID() : -1;
    const int location = LocationID();
    if (owner > 0 && location > 0)
        FForm->CallFunc(TKalmoraSecurityService::PrefServiceName(), CopyFunc(AByZone), {owner, location});
}

// The grid hands over its open cell edit first, so that the value is in the row when it is posted.
// Post is valid only in edit or insert state, hence the check.
void TKalmoraPrivilegeTab::PostEdit()
{
    grdPrivileges->ApplyChanges();
    TDataSet *ds = dsPrivileges->DataSet();
    if (ds && (ds->State() == dsEdit || ds->State() == dsInsert))
        ds->Post();
}
