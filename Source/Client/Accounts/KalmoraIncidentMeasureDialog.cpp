/*
 * Builds a modal dialog for editing the measures of one incident and sends the edits back when OK
 * is pressed. The constructor makes the toolbar actions, then the grid with its list helper, then
 * wires the actions to both. Execute loads the measure choices and the incident's rows, binds the
 * rows to the grid through dsMeasures, and unbinds and frees them when the dialog closes. FRows is
 * therefore null outside Execute, which is why the handlers test it. FSelections is shared between
 * the list helper, which gets it at construction, and the delete action.
 */
#include "Accounts/KalmoraIncidentMeasureDialog.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraIncidentListGrid.h"
#include "Records/KalmoraIncidentMeasureList.h"
#include "Records/KalmoraRecordsParts.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraIncidentMeasureDialogLocal {
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Function = QStringLiteral("UPDATE_INCIDENTMEASURES");
} // namespace KalmoraIncidentMeasureDialogLocal

// FSelections is created in the initializer list because CreateMeasureGrid hands its raw pointer
// to the list helper. ConnectActions comes last since it dereferences the actions that
// CreateToolBar fills in.
TKalmoraIncidentMeasureDialogForm::TKalmoraIncidentMeasureDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent), FSelections(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("KalmoraIncidentMeasureDialogForm"));
    setWindowTitle(QStringLiteral("Incident Measure"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddDialogTitleStrip(this, root, QStringLiteral("Incident Measure"));
    auto *group = new QGroupBox(QStringLiteral("PQRS/Functional Measures"), this);
    group->setObjectName(QStringLiteral("grpMeasures"));
    auto *groupLayout = new QVBoxLayout(group);
    auto *margin = new QHBoxLayout;
    margin->setContentsMargins(12, 0, 12, 0);
    margin->addWidget(group);
    root->addLayout(margin, 1);
    CreateToolBar(group, groupLayout);
    CreateMeasureGrid(group, groupLayout);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {12, 0, 12, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    resize(520, 360);
    ConnectActions();
}

void TKalmoraIncidentMeasureDialogForm::CreateToolBar(QGroupBox *AGroup, QVBoxLayout *ALayout)
{
    actMeasures = new TCustomActionList(this);
    KalmoraIncidentMeasureList::AddActions(actMeasures, {{{&actNewMeasure, "actNewMeasure"},
                                                          {&actSelectCurrent, "actSelectCurrent"},
                                                          {&actDeselectCurrent, "actDeselectCurrent"},
                                                          {&actSelectAll, "actSelectAll"},
                                                          {&actDeselectAll, "actDeselectAll"},
                                                          {&actImportMeasures, "actImportMeasures"},
                                                          {&actDeleteMeasures, "actDeleteMeasures"}}});
    auto *bar = new QHBoxLayout;
    // The statistics page's pictures, so the buttons stay small.
    const int pictures[] = {0, 2, 3, 4, 5, 8, 1};
    // The picture numbers follow the order of the seven actions above, so adding or moving an
    // action means changing that array too.
    bar->addWidget(KalmoraRecordsParts::PictureToolBar(AGroup, "tbrMeasures", actMeasures, pictures));
    bar->addStretch();
    ALayout->addLayout(bar);
}

void TKalmoraIncidentMeasureDialogForm::CreateMeasureGrid(QGroupBox *AGroup, QVBoxLayout *ALayout)
{
    dsMeasures = new TDataSource(this);
    grdMeasures = new TKDBGrid(AGroup);
    grdMeasures->setObjectName(QStringLiteral("grdMeasures"));
    ALayout->addWidget(grdMeasures, 1);
    Measures = new TKalmoraIncidentListGrid(grdMeasures, FSelections.get(), QStringLiteral("MEASURE_GROUPID"),
                                            QStringLiteral("Measure"), QStringLiteral("SEQ_INCIDENT_MEASURE"), this);
    // The list helper has no server access of its own here; its calls are routed through this
    // form's CallFunc.
    Measures->CallFunc = [this](const QString &AService, const QString &AFunc, const QVariantList &Args) {
        return CallFunc(AService, AFunc, Args);
    };
    // The helper creates both columns; the form keeps plain pointers to them and gives them names.
    colMeasureFlag = Measures->colFlag;
    colMeasureFlag->setObjectName(QStringLiteral("colMeasureFlag"));
    colMeasure = Measures->colValue;
    colMeasure->setObjectName(QStringLiteral("colMeasure"));
    colMeasure->DropDownCount = 20;
    // The column gets the address of FRetired while the set is still empty. Execute passes the
    // same set to ReadChoices later, so the member must outlive the column's use of it.
    KalmoraIncidentMeasureList::WireChoiceColumn(colMeasure, &FRetired, {});
    TKalmoraIncidentListGrid::StrikeOutArchived(grdMeasures, 1);
}

void TKalmoraIncidentMeasureDialogForm::ConnectActions()
{
    // Row actions need a real incident and at least one row. FIncidentID starts at -1, so they
    // stay disabled until Execute has set it.
    const auto listed = [this] { return FIncidentID > 0 && !Measures->IsEmpty(); };
    actNewMeasure->OnExecute = [this](TCustomAction *) {
        if (FRows)
            Measures->AddRow();
    };
    for (TCustomAction *a : {actSelectCurrent, actDeselectCurrent, actSelectAll, actDeselectAll})
        a->OnUpdate = [listed](TCustomAction *A) { A->SetEnabled(listed()); };
    // Flag takes the state to set, then whether it applies to the whole list: (true, false)
    // selects the current row, (false, true) deselects them all.
    actSelectCurrent->OnExecute = [this](TCustomAction *) { Measures->Flag(true, false); };
    actDeselectCurrent->OnExecute = [this](TCustomAction *) { Measures->Flag(false, false); };
    actSelectAll->OnExecute = [this](TCustomAction *) { Measures->Flag(true, true); };
    actDeselectAll->OnExecute = [this](TCustomAction *) { Measures->Flag(false, true); };
    // Import is offered for an open but empty list, so the defaults can't be added on top of
    // measures already there.
    actImportMeasures->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(FRows && FRows->Active() && FRows->IsEmpty()); };
    actImportMeasures->OnExecute = [this](TCustomAction *) { ImportDefaultMeasures(); };
    actDeleteMeasures->OnUpdate = [this, listed](TCustomAction *A) { A->SetEnabled(listed() && FSelections->Count() > 0); };
    actDeleteMeasures->OnExecute = [this](TCustomAction *) { DeleteSelected(); };
}

TKalmoraIncidentMeasureDialogForm::~TKalmoraIncidentMeasureDialogForm()
{
    // Members are destroyed before the base class deletes the child widgets, so the grid would
    // outlive FRows and FSelections. Detaching it first keeps it from reaching a freed dataset.
    grdMeasures->SetDataSource(nullptr);
}

void TKalmoraIncidentMeasureDialogForm::ImportDefaultMeasures()
{
    // Pending grid edits go in before the test for emptiness, so a row still being typed counts
    // and stops the import.
    grdMeasures->ApplyChanges();
    if (!FRows || !FRows->Active() || !FRows->IsEmpty())
        return;
    std::unique_ptr<TDataSet> defaults(
        OpenQuery(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("DEFAULT_MEASURES"), {}, {}));
    if (!defaults)
        return;
    // The rows go in without the grid's new-row defaults: the server gives their IDs.
    for (defaults->First(); !defaults->Eof(); defaults->Next()) {
        // A default with GROUP_ID 7 becomes a row with the current incident's ID, MEASURE_GROUPID
        // 7 and DELETED "N". It is posted before the loop moves on to the next default.
        FRows->Append();
        FRows->FieldByName(QStringLiteral("INCIDENT_ID"))->SetAsInteger(FIncidentID);
        FRows->FieldByName(QStringLiteral("MEASURE_GROUPID"))
            ->SetAsInteger(defaults->FieldByName(QStringLiteral("GROUP_ID"))->AsInteger());
        FRows->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
        FRows->Post();
    }
    // Appending leaves the cursor on the last new row, so the list is put back to its top.
    FRows->First();
    grdMeasures->update();
}

void TKalmoraIncidentMeasureDialogForm::DeleteSelected()
{
    grdMeasures->ApplyChanges();
    if (!FRows)
        return;
    // The user's ID goes along with the change, or -1 when nobody is logged in. Rows are toggled,
    // so flagged rows that are already deleted are switched back.
    TKalmoraIncidentListGrid::ToggleFlaggedDeleted(FRows.get(), FSelections.get(), LoginUser() ? LoginUser()->ID() : -1);
    grdMeasures->update();
}

bool TKalmoraIncidentMeasureDialogForm::Execute(int IncidentID)
{
    using namespace KalmoraIncidentMeasureDialogLocal;
    // Both copies of the ID must be set before the rows are shown: the form uses its own for
    // enabling and importing, the helper has one for itself.
    FIncidentID = IncidentID;
    Measures->IncidentID = IncidentID;
    std::unique_ptr<TDataSet> list(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Measures"), {}, {}));
    if (!list)
        return false;
    // The choices and the retired set are read before the rows are bound, so the column has its
    // list when the grid first draws them.
    colMeasure->Items = KalmoraIncidentMeasureList::ReadChoices(list.get(), FRetired);
    FRows.reset(OpenQuery(Operation, Function, {QStringLiteral("IncidentID")}, {IncidentID}));
    if (!FRows)
        return false;
    dsMeasures->SetDataSet(FRows.get());
    grdMeasures->SetDataSource(dsMeasures);
    const bool ok = ShowModal() == mrOk;
    if (ok) {
        // The last cell edit must reach the dataset before the delta is sent. After Cancel this
        // block is skipped and the edits vanish with FRows below.
        grdMeasures->ApplyChanges();
        ApplyChange(Operation, Function, FRows.get());
    }
    // Unbind from the outside in, grid then data source, before FRows is freed; otherwise
    // dsMeasures would keep a pointer to a deleted dataset.
    grdMeasures->SetDataSource(nullptr);
    dsMeasures->SetDataSet(nullptr);
    FRows.reset();
    return ok;
}
