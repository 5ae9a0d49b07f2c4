#include "Accounts/KalmoraIncidentMeasureDialog.h"

#include "Colors.h"
#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraIncidentListGrid.h"
#include "StringList.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace KalmoraIncidentMeasureDialogLocal {
const QString Operation = QStringLiteral("SERVICE_OPERATION");
const QString Function = QStringLiteral("UPDATE_INCIDENTMEASURES");
// The chosen line of the measure list.
constexpr TColor SelectedMeasureColor = 11305310;
} // namespace KalmoraIncidentMeasureDialogLocal

// Long: the controls are built in the order they show, each a few lines.
TKalmoraIncidentMeasureDialogForm::TKalmoraIncidentMeasureDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent), FSelections(std::make_unique<TStringList>())
{
    using namespace KalmoraIncidentMeasureDialogLocal;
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

    actMeasures = new TCustomActionList(this);
    const auto add = [this](const char *AName, const char *ACaption) {
        return actMeasures->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
    };
    actNewMeasure = add("actNewMeasure", "New incident measure");
    actSelectCurrent = add("actSelectCurrent", "Flag current incident measure");
    actDeselectCurrent = add("actDeselectCurrent", "Unflag current incident measure");
    actSelectAll = add("actSelectAll", "Flag all incident measures");
    actDeselectAll = add("actDeselectAll", "Unflag all incident measures");
    actImportMeasures = add("actImportMeasures", "Import default measures");
    actDeleteMeasures = add("actDeleteMeasures", "Delete selected incident measure(s)");
    auto *bar = new QHBoxLayout;
    for (TCustomAction *a : actMeasures->List()) {
        auto *b = new QToolButton(group);
        b->setDefaultAction(a);
        b->setToolTip(a->Caption());
        bar->addWidget(b);
    }
    bar->addStretch();
    groupLayout->addLayout(bar);

    dsMeasures = new TDataSource(this);
    grdMeasures = new TKDBGrid(group);
    grdMeasures->setObjectName(QStringLiteral("grdMeasures"));
    groupLayout->addWidget(grdMeasures, 1);
    Measures = new TKalmoraIncidentListGrid(grdMeasures, FSelections.get(), QStringLiteral("MEASURE_GROUPID"),
                                            QStringLiteral("Measure"), QStringLiteral("SEQ_INCIDENT_MEASURE"), this);
    Measures->CallFunc = [this](const QString &AService, const QString &AFunc, const QVariantList &Args) {
        return CallFunc(AService, AFunc, Args);
    };
    colMeasureFlag = Measures->colFlag;
    colMeasureFlag->setObjectName(QStringLiteral("colMeasureFlag"));
    colMeasure = Measures->colValue;
    colMeasure->setObjectName(QStringLiteral("colMeasure"));
    colMeasure->DropDownCount = 20;
    colMeasure->OnAcceptListItem = [this](QObject *, int AIndex, bool &AAccept) {
        if (AIndex >= 0 && AIndex < colMeasure->Items.size())
            AAccept = Choosable(TKCustomComboBox::ValuePart(colMeasure->Items.at(AIndex)));
    };
    colMeasure->OnDrawListItem = [this](QObject *, QPainter &ACanvas, int AIndex, bool ASelected, QRect &ARect, int &,
                                        bool &AHandled) {
        if (AIndex < 0 || AIndex >= colMeasure->Items.size())
            return;
        const QString line = colMeasure->Items.at(AIndex);
        const bool choosable = Choosable(TKCustomComboBox::ValuePart(line));
        ACanvas.save();
        ACanvas.fillRect(ARect, ASelected && choosable ? ColorToQColor(SelectedMeasureColor) : QColor(Qt::white));
        ACanvas.setPen(!choosable ? ColorToQColor(clBtnShadow) : ASelected ? QColor(Qt::white) : QColor(Qt::black));
        const int eq = line.lastIndexOf(QLatin1Char('='));
        ACanvas.drawText(ARect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, eq >= 0 ? line.left(eq) : line);
        ACanvas.restore();
        AHandled = true;
    };
    TKalmoraIncidentListGrid::StrikeOutArchived(grdMeasures, 1);

    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {12, 0, 12, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    resize(520, 360);

    const auto listed = [this] { return FIncidentID > 0 && !Measures->IsEmpty(); };
    actNewMeasure->OnExecute = [this](TCustomAction *) {
        if (FRows)
            Measures->AddRow();
    };
    for (TCustomAction *a : {actSelectCurrent, actDeselectCurrent, actSelectAll, actDeselectAll})
        a->OnUpdate = [listed](TCustomAction *A) { A->SetEnabled(listed()); };
    actSelectCurrent->OnExecute = [this](TCustomAction *) { Measures->Flag(true, false); };
    actDeselectCurrent->OnExecute = [this](TCustomAction *) { Measures->Flag(false, false); };
    actSelectAll->OnExecute = [this](TCustomAction *) { Measures->Flag(true, true); };
    actDeselectAll->OnExecute = [this](TCustomAction *) { Measures->Flag(false, true); };
    actImportMeasures->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(FRows && FRows->Active() && FRows->IsEmpty()); };
    actImportMeasures->OnExecute = [this](TCustomAction *) { ImportDefaultMeasures(); };
    actDeleteMeasures->OnUpdate = [this, listed](TCustomAction *A) { A->SetEnabled(listed() && FSelections->Count() > 0); };
    actDeleteMeasures->OnExecute = [this](TCustomAction *) { DeleteSelected(); };
}

TKalmoraIncidentMeasureDialogForm::~TKalmoraIncidentMeasureDialogForm()
{
    grdMeasures->SetDataSource(nullptr);
}

void TKalmoraIncidentMeasureDialogForm::ImportDefaultMeasures()
{
    grdMeasures->ApplyChanges();
    if (!FRows || !FRows->Active() || !FRows->IsEmpty())
        return;
    std::unique_ptr<TDataSet> defaults(
        OpenQuery(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("DEFAULT_MEASURES"), {}, {}));
    if (!defaults)
        return;
    // The rows go in without the grid's new-row defaults: the server gives their IDs.
    for (defaults->First(); !defaults->Eof(); defaults->Next()) {
        FRows->Append();
        FRows->FieldByName(QStringLiteral("INCIDENT_ID"))->SetAsInteger(FIncidentID);
        FRows->FieldByName(QStringLiteral("MEASURE_GROUPID"))
            ->SetAsInteger(defaults->FieldByName(QStringLiteral("GROUP_ID"))->AsInteger());
        FRows->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
        FRows->Post();
    }
    FRows->First();
    grdMeasures->update();
}

void TKalmoraIncidentMeasureDialogForm::DeleteSelected()
{
    grdMeasures->ApplyChanges();
    if (!FRows)
        return;
    TKalmoraIncidentListGrid::ToggleFlaggedDeleted(FRows.get(), FSelections.get(), LoginUser() ? LoginUser()->ID() : -1);
    grdMeasures->update();
}

bool TKalmoraIncidentMeasureDialogForm::Execute(int IncidentID)
{
    using namespace KalmoraIncidentMeasureDialogLocal;
    FIncidentID = IncidentID;
    Measures->IncidentID = IncidentID;
    std::unique_ptr<TDataSet> list(OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Measures"), {}, {}));
    if (!list)
        return false;
    QStringList items;
    FRetired.clear();
    for (list->First(); !list->Eof(); list->Next()) {
        const QString id = list->FieldByName(QStringLiteral("GROUP_ID"))->AsString();
        items << list->FieldByName(QStringLiteral("DESCRIPTION"))->AsString() + QLatin1Char('=') + id;
        if (list->FieldByName(QStringLiteral("NO_LONGER_USED"))->AsString() == QLatin1String("Y"))
            FRetired.insert(id);
    }
    colMeasure->Items = items;
    FRows.reset(OpenQuery(Operation, Function, {QStringLiteral("IncidentID")}, {IncidentID}));
    if (!FRows)
        return false;
    dsMeasures->SetDataSet(FRows.get());
    grdMeasures->SetDataSource(dsMeasures);
    const bool ok = ShowModal() == mrOk;
    if (ok) {
        grdMeasures->ApplyChanges();
        ApplyChange(Operation, Function, FRows.get());
    }
    grdMeasures->SetDataSource(nullptr);
    dsMeasures->SetDataSet(nullptr);
    FRows.reset();
    return ok;
}
