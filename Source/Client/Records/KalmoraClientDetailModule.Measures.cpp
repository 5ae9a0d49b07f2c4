// The incident's outcome measures (a group of the "Statistics" page,
// "Client.Incident.Measures") and its authorized providers (the "Auth.
// Providers" page, "Client.Incident.Provider"). Rows wait for the screen's
// save; deleting archives the flagged rows at once, without a question.
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraIncidentListGrid.h"
#include "Records/KalmoraIncidentMeasureList.h"
#include "Records/KalmoraRecordsParts.h"

#include "KalmoraClasses.User.h"
#include "Colors.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraImageTable.h"
#include "Kalmora.Resources.Core.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGroupBox>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace KalmoraClientDetailModuleMeasures {

// Each name is used in two places that must agree: ShowIncidentRows hands it to AddDataSource with
// the loaded rows, and the list's OnChanged passes it to MarkChanged when a row is edited.
const QString MeasuresName = QStringLiteral("Client.Incident.Measures");
const QString ProvidersName = QStringLiteral("Client.Incident.Provider");
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// A toolbar of the actions with their pictures, hints from the captions.
QToolBar *ActionBar(QWidget *AParent, const char *AName, TCustomActionList *AActions, std::initializer_list<int> APictures)
{
    const QList<QImage> pictures =
        KalmoraBuildImageList(TKalmoraImageList::ToolBars, KalmoraImageListBaseSize(TKalmoraImageList::ToolBars));
    auto *bar = new QToolBar(AParent);
    bar->setObjectName(QString::fromLatin1(AName));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
    auto picture = APictures.begin();
    // Pictures are matched to actions by position, so APictures has to follow the order in which
    // the actions were added. Actions beyond the end of the list simply get no icon.
    for (TCustomAction *a : AActions->List()) {
        if (picture != APictures.end() && *picture < pictures.size())
            a->setIcon(QIcon(QPixmap::fromImage(pictures.at(*picture))));
        // Stepped even when the index was too large for the image list, so one missing picture
        // leaves its own action bare without shifting the icons of those after it.
        if (picture != APictures.end())
            ++picture;
        bar->addAction(a);
    }
    return bar;
}

} // namespace KalmoraClientDetailModuleMeasures

// ---- layout ----------------------------------------------------------------------------

QWidget *TKalmoraClientDetailModuleForm::BuildMeasuresGroup(QWidget *AParent)
{
    using namespace KalmoraClientDetailModuleMeasures;
    // Created before the grid list and the wiring below, because both take the raw pointer. The
    // form keeps ownership, so the object must not be replaced while the list and its actions are
    // in use.
    FMeasureSelection = std::make_unique<TStringList>();
    auto *group = new QGroupBox(QStringLiteral("MIPS/Functional Measures"), AParent);
    group->setObjectName(QStringLiteral("grpMeasures"));
    auto *column = new QVBoxLayout(group);
    actIncidentMeasures = new TCustomActionList(this);
    // The order counts: WireIncidentList takes the first action as "new", the next four as the
    // flag actions and the last as "delete". Import sits sixth, a place that the shared wiring
    // does not touch.
    KalmoraIncidentMeasureList::AddActions(actIncidentMeasures,
                                           {{{&actNewMeasure, "actNewMeasure"},
                                             {&actSelectCurrentMeasure, "actSelectCurrentMeasure"},
                                             {&actDeselectCurrentMeasure, "actDeselectCurrentMeasure"},
                                             {&actSelectAllMeasures, "actSelectAllMeasures"},
                                             {&actDeselectAllMeasures, "actDeselectAllMeasures"},
                                             {&actImportMeasures, "actImportMeasures"},
                                             {&actDeleteMeasures, KalmoraScreenActions::ClientDeleteMeasures.Action}}});
    // One picture for each of the seven actions, in the same order: import takes picture 8 and
    // delete, though last, takes picture 1.
    column->addWidget(ActionBar(group, "tbrMeasures", actIncidentMeasures, {0, 2, 3, 4, 5, 8, 1}));

    dsMeasures = new TDataSource(this);
    grdMeasures = new TKDBGrid(group);
    grdMeasures->setObjectName(QStringLiteral("grdMeasures"));
    column->addWidget(grdMeasures, 1);
    Measures = new TKalmoraIncidentListGrid(grdMeasures, FMeasureSelection.get(), QStringLiteral("MEASURE_GROUPID"),
                                            QStringLiteral("Measure"), QStringLiteral("SEQ_INCIDENT_MEASURE"), this);
    Measures->CallFunc = [this](const QString &AService, const QString &AFunc, const QVariantList &Args) {
        return CallFunc(AService, AFunc, Args);
    };
    Measures->OnChanged = [this] {
        // Without an incident ID there is nothing to save the rows under, so the edit is not
        // marked as a change.
        if (GetIncidentID() > 0)
            MarkChanged(KalmoraClientDetailModuleMeasures::MeasuresName);
    };
    // TColor keeps blue in the high byte and red in the low one, so the 0xA4A0A0 used below reads
    // as red 160, green 160, blue 164.
    TKDBComboBoxColumn *measure = Measures->colValue;
    measure->setObjectName(QStringLiteral("colMeasure"));
    // A measure no longer used stays on the rows that have it but cannot be chosen.
    // Qt's gray (160, 160, 164) for the retired ones.
    KalmoraIncidentMeasureList::WireChoiceColumn(measure, &FRetiredMeasures, {true, TColor(0xA4A0A0), true});

    // Covers every action of this list except import, which gets its two handlers right after.
    WireIncidentList(Measures, actIncidentMeasures, FMeasureSelection.get(), KalmoraScreenActions::ClientNewMeasure,
                     KalmoraScreenActions::ClientDeleteMeasures, [this] { DeleteMeasures(); });
    // Import is offered only while the rows are loaded and there are none, so it fills an empty
    // list and is not added on top of existing measures.
    actImportMeasures->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Measures->DataSet() && Measures->IsEmpty()); };
    actImportMeasures->OnExecute = [this](TCustomAction *) { ImportMeasures(); };
    return group;
}

void TKalmoraClientDetailModuleForm::BuildAuthProvidersPage()
{
    using namespace KalmoraClientDetailModuleMeasures;
    FProviderSelection = std::make_unique<TStringList>();
    auto *page = new QVBoxLayout(tshAuthProviders);
    page->setContentsMargins(0, 0, 0, 0);
    auto *group = new QGroupBox(QStringLiteral("Authorized Provider(s)"), tshAuthProviders);
    group->setObjectName(QStringLiteral("grpAuthProviders"));
    page->addWidget(group, 1);
    auto *column = new QVBoxLayout(group);
    actIncidentProviders = new TCustomActionList(this);
    const auto add = [this](const char *AName, const char *ACaption) {
        return actIncidentProviders->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
    };
    // Same order as in the measures list, since the shared wiring goes by position: new, flag
    // current, unflag current, flag all, unflag all, delete. A further action would have to go
    // between the fifth and the last.
    actNewProvider = add("actNewProvider", "New incident authorized provider");
    actSelectProvider = add("actSelectProvider", "Flag current incident authorized provider");
    actDeselectProvider = add("actDeselectProvider", "Unflag current incident authorized provider");
    actSelectAllProviders = add("actSelectAllProviders", "Flag all incident authorized providers");
    actDeselectAllProviders = add("actDeselectAllProviders", "Unflag all incident authorized providers");
    actDeleteProviders = add(KalmoraScreenActions::ClientDeleteProviders.Action, "Delete selected incident authorized provider(s)");
    // There is no import here, so the sixth picture, 1, falls to delete.
    column->addWidget(ActionBar(group, "tbrProviders", actIncidentProviders, {0, 2, 3, 4, 5, 1}));

    dsProviders = new TDataSource(this);
    grdProviders = new TKDBGrid(group);
    grdProviders->setObjectName(QStringLiteral("grdProviders"));
    grdProviders->setMaximumWidth(420);
    column->addWidget(grdProviders, 1);
    Providers = new TKalmoraIncidentListGrid(grdProviders, FProviderSelection.get(), QStringLiteral("PROVIDER_ID"),
                                             QStringLiteral("Authorized Provider"), QStringLiteral("SEQ_INCIDENT_PROVIDER"),
                                             this);
    Providers->colValue->setObjectName(QStringLiteral("colAuthorizedProvider"));
    Providers->colValue->DropDownCount = 20;
    Providers->CallFunc = [this](const QString &AService, const QString &AFunc, const QVariantList &Args) {
        return CallFunc(AService, AFunc, Args);
    };
    Providers->OnChanged = [this] {
        if (GetIncidentID() > 0)
            MarkChanged(KalmoraClientDetailModuleMeasures::ProvidersName);
    };

    WireIncidentList(Providers, actIncidentProviders, FProviderSelection.get(), KalmoraScreenActions::ClientNewProvider,
                     KalmoraScreenActions::ClientDeleteProviders, [this] { DeleteProviders(); });
}

// Gives both lists the same behaviour, finding the actions by position rather than by name.
// AActions must hold at least six entries; those between the fifth and the last are left for the
// caller to wire.
void TKalmoraClientDetailModuleForm::WireIncidentList(TKalmoraIncidentListGrid *AList, TCustomActionList *AActions,
                                                      TStringList *ASelection, const TKalmoraScreenAction &ANewAction,
                                                      const TKalmoraScreenAction &ADeleteAction,
                                                      const std::function<void()> &ADelete)
{
    using namespace KalmoraClientDetailModuleMeasures;
    // The actions in the order the lists make them: new, four flag actions, ..., delete last.
    const QList<TCustomAction *> &actions = AActions->List();
    TCustomAction *create = actions.first();
    TCustomAction *remove = actions.last();
    // The lambda keeps the address of ANewAction, not a copy, and runs long after this method has
    // returned. Callers must therefore pass objects that outlive the actions, as the
    // KalmoraScreenActions constants do, and never a temporary. The same holds for ADeleteAction
    // below.
    create->OnUpdate = [this, action = &ANewAction](TCustomAction *A) {
        A->SetEnabled(GetIncidentID() >= 1 && Offers(*action));
    };
    create->OnExecute = [this, AList](TCustomAction *) {
        if (!AList->DataSet())
            return;
        // Set again at each add, so that the new row goes to the incident the form shows now and
        // not to the one known at the last load.
        AList->IncidentID = GetIncidentID();
        AList->AddRow();
    };
    // One entry for each flag action, in list order. For i = 2 the entry is {true, true}, so the
    // action at position 3, "flag all", calls Flag(true, true).
    const struct
    {
        bool Flag, All;
    } flags[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (int i = 0; i < 4; ++i) {
        actions.at(i + 1)->OnUpdate = [this, AList](TCustomAction *A) {
            A->SetEnabled(GetIncidentID() > 0 && !AList->IsEmpty());
        };
        // The entry is copied into the lambda because the flags array is a local that ends with
        // this method.
        actions.at(i + 1)->OnExecute = [AList, f = flags[i]](TCustomAction *) { AList->Flag(f.Flag, f.All); };
    }
    // Delete needs at least one flagged row, and it asks for the right with the incident's office,
    // whereas "new" asks without one.
    remove->OnUpdate = [this, ASelection, action = &ADeleteAction](TCustomAction *A) {
        A->SetEnabled(GetIncidentID() >= 1 && ASelection->Count() > 0 && Offers(*action, IncidentOffice()));
    };
    // Captured by value, which copies the std::function itself; the caller's argument is gone by
    // the time the action runs.
    remove->OnExecute = [ADelete](TCustomAction *) { ADelete(); };

    AttachActionsPopup(AList->Grid, AActions);
}

void TKalmoraClientDetailModuleForm::AttachActionsPopup(QWidget *AGrid, TCustomActionList *AActions)
{
    // The list's own actions, a separator, then the screen's public ones.
    auto *menu = new QMenu(AGrid);
    // Takes the grid's object name, so that must be set before the wiring; grdMeasures gives
    // "grdMeasuresPopup".
    menu->setObjectName(AGrid->objectName() + QStringLiteral("Popup"));
    // The menu is built anew at each opening. Both action lists are updated first, so that the
    // entries show what is enabled at that moment rather than at the last opening.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, AActions] {
        AActions->UpdateActions();
        actPublics->UpdateActions();
        // Without this the entries of each earlier opening would stay and the menu would grow
        // every time.
        menu->clear();
        BuildActionMenu(menu, AActions);
        menu->addSeparator();
        BuildActionMenu(menu, actPublics);
    });
    AGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(AGrid, &QWidget::customContextMenuRequested, this,
            [menu, AGrid](const QPoint &APos) { menu->popup(AGrid->mapToGlobal(APos)); });
}

// ---- loading ------------------------------------------------------------------------------

bool TKalmoraClientDetailModuleForm::ShowIncidentRows(const QString &AService, const QString &AFunc, const QString &AName,
                                                      TDataSource *ASource, TKDBGrid *AGrid)
{
    // If the query yields nothing, the method returns before touching the grid, which goes on
    // showing what it had.
    TDataSet *rows = OpenQuery(AService, AFunc, {QStringLiteral("IncidentID")}, {GetIncidentID()});
    if (!rows)
        return false;
    // The grid is detached while the source changes to the new rows and attached again afterwards,
    // so it does not follow the switch halfway.
    AGrid->SetDataSource(nullptr);
    AddDataSource(AName, ASource, rows);
    AGrid->SetDataSource(ASource);
    return true;
}

void TKalmoraClientDetailModuleForm::LoadIncidentMeasures()
{
    using namespace KalmoraClientDetailModuleMeasures;
    if (!Module())
        return;
    QStringList lines;
    // Emptied before the lookup, so that measures retired in an earlier load do not linger. The
    // column was wired with the address of this same member, hence it is refilled in place.
    FRetiredMeasures.clear();
    // The lookup data set is needed only for reading the choices and is freed at the end of this
    // statement. If the query fails, lines stays empty and the column is left with no choices.
    if (std::unique_ptr<TDataSet> list{OpenQuery(Lookup, QStringLiteral("Measures"), QVariantList())})
        lines = KalmoraIncidentMeasureList::ReadChoices(list.get(), FRetiredMeasures);
    Measures->colValue->Items = lines;
    Measures->IncidentID = GetIncidentID();
    ShowIncidentRows(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("INCIDENT_MEASURE"), MeasuresName, dsMeasures,
                     grdMeasures);
}

void TKalmoraClientDetailModuleForm::LoadIncidentProviders()
{
    using namespace KalmoraClientDetailModuleMeasures;
    // Done before anything is fetched, because the flags belong to the rows about to be replaced.
    // This and the page button are handled even when there is no module to load from.
    ClearAllSelections();
    if (QPushButton *b = IncidentPageButton(9))
        b->setChecked(true);
    if (!Module())
        return;
    // Lives until the method returns, so it spans both the provider lookup and the loading of the
    // rows.
    TPageUpdating updating(this);
    Providers->colValue->Items = VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {-1}));
    Providers->IncidentID = GetIncidentID();
    ShowIncidentRows(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_PROVIDER"), ProvidersName, dsProviders,
                     grdProviders);
}

// ---- import and delete -----------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::ImportMeasures()
{
    using namespace KalmoraClientDetailModuleMeasures;
    // Pending edits are saved first, and if that does not succeed the import is dropped.
    if (!SendChanges())
        return;
    CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ImportMeasures"), {GetIncidentID()});
    // Only the rows are fetched again; the choices and the retired measures stay as
    // LoadIncidentMeasures left them.
    ShowIncidentRows(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("INCIDENT_MEASURE"), MeasuresName, dsMeasures,
                     grdMeasures);
    if (grdMeasures->isVisible())
        grdMeasures->setFocus();
}

void TKalmoraClientDetailModuleForm::DeleteMeasures()
{
    // The save comes first because the reload at the end replaces the rows, and unsaved edits
    // would go with them. If it fails, nothing is archived and the flags remain.
    if (!SendChanges())
        return;
    if (FMeasureSelection->Count() > 0) {
        // All flagged rows go out in a single call as one comma-separated text: entries 12 and 15
        // are sent as "12,15". The record tag tells the shared archive function which kind of
        // record they are, so it has to match the selection.
        CallAction(KalmoraScreenActions::ClientDeleteMeasures, QLatin1String(KalmoraServiceNames::Housekeeping),
                   QLatin1String(KalmoraFunctionNames::ArchiveRecord),
                   {QLatin1String(KalmoraRecordTags::IncidentMeasure), FMeasureSelection->ToQStringList().join(QLatin1Char(','))});
        ShowNotes(GetClientID(), QStringLiteral("PT"), GetIncidentID());
    }
    // The flags still name the rows just archived; left in place, they would be sent again by the
    // next delete.
    ClearAllSelections();
    LoadIncidentStatistics();
}

void TKalmoraClientDetailModuleForm::DeleteProviders()
{
    // Same order as in DeleteMeasures: save, archive, clear the flags, reload. A failed save ends
    // it here with the flags kept.
    if (!SendChanges())
        return;
    // Looked at after the save, so with nothing flagged no archive call is made and no notes are
    // shown; the page is only reloaded.
    if (FProviderSelection->Count() > 0) {
        CallAction(KalmoraScreenActions::ClientDeleteProviders, QLatin1String(KalmoraServiceNames::Housekeeping),
                   QLatin1String(KalmoraFunctionNames::ArchiveRecord),
                   {QLatin1String(KalmoraRecordTags::IncidentProvider), FProviderSelection->ToQStringList().join(QLatin1Char(','))});
        ShowNotes(GetClientID(), QStringLiteral("PT"), GetIncidentID());
    }
    ClearAllSelections();
    // Fetches the choices of the provider column again as well as the rows.
    LoadIncidentProviders();
}
