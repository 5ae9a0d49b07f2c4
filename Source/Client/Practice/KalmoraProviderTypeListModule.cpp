/*
 * Shows the list of provider types and lets the user edit one type's daily activities in a modal
 * dialog. The list form checks the right, creates a dialog for the current row and deletes it
 * afterwards. The dialog's Execute loads the activities into a dataset it owns, lends that to the
 * grid through dsActivities, and sends the changes only after OK. Flags are kept apart from the
 * data, as a list of row IDs that painting, flagging and deleting share. A pending cell edit has
 * to be posted before rows are added, flagged or sent.
 */
#include "KalmoraProviderTypeListModule.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"
#include "Records/KalmoraSheetRows.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QGuiApplication>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace KalmoraProviderTypeListModuleLocal {

const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
// Execute both loads and saves under this name, so the two calls always address the same data.
const QString DailyActivities = QStringLiteral("DAILY_ACTIVITIES");
// One right governs the whole feature: access opens the dialog, while add, edit and delete are
// checked separately inside it.
constexpr int ActivitiesRight = KalmoraScreens::ProviderTypeActivities;

} // namespace KalmoraProviderTypeListModuleLocal

// ---------------------------------------------------------------------------

TKalmoraDailyActivityDialogForm::TKalmoraDailyActivityDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
    , FSelections(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("KalmoraDailyActivityDialogForm"));
    setWindowTitle(QStringLiteral("Daily Activities"));
    resize(560, 420);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Daily Activities"));
    // Execute puts the provider type's description into this label. Left to detect the format
    // itself, QLabel could render a description such as "<b>PT</b>" as markup instead of showing
    // it as typed.
    lblTitle->setTextFormat(Qt::PlainText);

    // The order counts: the toolbar must enter the layout before the grid to sit above it, and
    // WireActivityGrid uses the columns that BuildActivityGrid creates.
    BuildActivityActions(root);
    BuildActivityGrid(root);
    WireActivityGrid();

    const TKalmoraDialogButtons row = AddDialogFootButtons(this, root);
    btnOK = row.OK;
    btnCancel = row.Cancel;
}

void TKalmoraDailyActivityDialogForm::BuildActivityActions(QVBoxLayout *ARoot)
{
    tbrActivities = new QToolBar(this);
    tbrActivities->setObjectName(QStringLiteral("tbrActivities"));
    ARoot->addWidget(tbrActivities);
    const auto add = [this](const char *AName, const char *ACaption) {
        return AddToolBarAction(this, tbrActivities, QString::fromLatin1(AName), QString::fromLatin1(ACaption));
    };
    actAddActivity = add("actAddActivity", "Add new activity");
    actDeleteActivities = add("actDeleteActivities", "Delete selected incident activities");
    tbrActivities->addSeparator();
    actFlagCurrent = add("actFlagCurrent", "Flag current activity");
    actUnflagCurrent = add("actUnflagCurrent", "Unflag current activity");
    actFlagAll = add("actFlagAll", "Flag all activities");
    actUnflagAll = add("actUnflagAll", "Unflag all activities");

    // Captured by value in the four flag actions below, because this local is gone when their
    // OnUpdate runs.
    const auto rows = [this] { return FActivities && FActivities->Active() && !FActivities->IsEmpty(); };
    actAddActivity->OnExecute = [this](TCustomAction *) { AddActivity(); };
    actAddActivity->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FActivities && Granted(KalmoraProviderTypeListModuleLocal::ActivitiesRight,
                                             KALMORA_PERMISSION_ADD, -1));
    };
    actDeleteActivities->OnExecute = [this](TCustomAction *) { DeleteFlagged(); };
    actDeleteActivities->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FActivities && FSelections->Count() > 0
                      && Granted(KalmoraProviderTypeListModuleLocal::ActivitiesRight, KALMORA_PERMISSION_DELETE, -1));
    };
    // The first argument says whether to flag or unflag, the second whether that applies to all
    // rows or just the current one.
    actFlagCurrent->OnExecute = [this](TCustomAction *) { SetFlag(true, false); };
    actUnflagCurrent->OnExecute = [this](TCustomAction *) { SetFlag(false, false); };
    actFlagAll->OnExecute = [this](TCustomAction *) { SetFlag(true, true); };
    actUnflagAll->OnExecute = [this](TCustomAction *) { SetFlag(false, true); };
    for (TCustomAction *a : {actFlagCurrent, actUnflagCurrent, actFlagAll, actUnflagAll})
        a->OnUpdate = [rows](TCustomAction *A) { A->SetEnabled(rows()); };
}

void TKalmoraDailyActivityDialogForm::BuildActivityGrid(QVBoxLayout *ARoot)
{
    dsActivities = new TDataSource(this);
    grdActivities = new TKDBGrid(this);
    grdActivities->setObjectName(QStringLiteral("grdActivities"));
    grdActivities->SetOptions({kgoGrid, kgoHeader, kgoNavigateCell, kgoColumnResizing, kgoUseDefaultValues});
    grdActivities->SetDataSource(dsActivities);
    ARoot->addWidget(grdActivities, 1);
    colFlag = grdActivities->AddColumn<TKDBImageColumn>();
    colFlag->setObjectName(QStringLiteral("colFlag"));
    colFlag->SetWidth(24);
    colFlag->SetOptions({kcoCanClick});
    colFlag->ScaleImages = false;
    // Without the shared resources the column simply gets no images; flagging itself does not
    // depend on them.
    if (KalmoraGlobalResources)
        colFlag->SetImages(KalmoraGlobalResources->imgToolBars);
    colDescription = grdActivities->AddColumn<TKDBTextColumn>();
    colDescription->setObjectName(QStringLiteral("colDescription"));
    colDescription->SetFieldName(QStringLiteral("DESCRIPTION"));
    colDescription->Header()->SetCaption(QStringLiteral("Description"));
    colDescription->SetMaxLength(1024);
    // Starts from the column's default options, takes sorting away and adds editing and automatic
    // width.
    colDescription->SetOptions((colDescription->Options() - kcoCanSort) + kcoCanEdit + kcoAutoSize);
}

void TKalmoraDailyActivityDialogForm::WireActivityGrid()
{
    // The toolbar's image 2 marks a flagged row.
    colFlag->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        // The flag is no field of the dataset. It is looked up by the row's ID in FSelections,
        // which is why a change of flags needs only a repaint.
        const QString id =
            grdActivities->IsDataSetAvailable() ? grdActivities->FieldByName(QStringLiteral("ID"), ARow) : QString();
        AText = !id.isEmpty() && FSelections->IndexOf(id) >= 0 ? QStringLiteral("2") : QString();
    };
    colFlag->OnCellClick = [this](TKCustomColumn *, int ARow) {
        // A click that extends a multiple selection is no flag.
        if (QGuiApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
            return;
        ToggleFlag(ARow);
    };
    // Deleted activities stay in the list, struck out.
    colDescription->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &, TColor &, QFont &AFont,
                                              TKCellState) {
        // The stamp decides the strike-out, not the DELETED mark, so a restored row looks normal
        // only once its stamp is empty.
        if (grdActivities->IsDataSetAvailable()
            && !grdActivities->FieldByName(QStringLiteral("DELETE_STAMP"), ARow).isEmpty())
            AFont.setStrikeOut(true);
    };
    // Can only narrow the decision: an edit already refused stays refused whatever the user's
    // rights are.
    grdActivities->OnBeforeEdit = [this](QObject *, int, int, bool &AAccept) { AAccept = AAccept && CanEdit(); };
    grdActivities->OnDefaultValue = [this](QObject *, const QString &AField, QString &AValue) {
        // The key is fetched from the server sequence as the row is appended, so a new activity
        // has an ID, and can be flagged, before it is saved. Fields not named here keep the value
        // they came with.
        if (AField.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            AValue = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                       {QStringLiteral("SEQ_DAILYACTIVITY"), 1}));
        else if (AField.compare(QLatin1String("PROVIDERTYPE_ID"), Qt::CaseInsensitive) == 0)
            AValue = QString::number(FProviderTypeID);
        else if (AField.compare(QLatin1String("DELETED"), Qt::CaseInsensitive) == 0)
            AValue = QStringLiteral("N");
    };
}

TKalmoraDailyActivityDialogForm::~TKalmoraDailyActivityDialogForm()
{
    // FActivities is destroyed right after this body, but dsActivities is a child object that
    // lives until the base destructor runs. Without this line it would point to a freed dataset in
    // between.
    dsActivities->SetDataSet(nullptr);
}

bool TKalmoraDailyActivityDialogForm::CanEdit() const
{
    return Granted(KalmoraProviderTypeListModuleLocal::ActivitiesRight,
                   KALMORA_PERMISSION_ADD | KALMORA_PERMISSION_EDIT, -1);
}

void TKalmoraDailyActivityDialogForm::PostPending()
{
    // The grid's open cell goes into the dataset first and the row is posted second; the other way
    // round, the text just typed would miss the post.
    grdActivities->ApplyChanges();
    if (FActivities && (FActivities->State() == dsEdit || FActivities->State() == dsInsert))
        FActivities->Post();
}

void TKalmoraDailyActivityDialogForm::SendChanges(TDataSet *ADataSet)
{
    namespace L = KalmoraProviderTypeListModuleLocal;
    ApplyChange(L::Housekeeping, L::DailyActivities, ADataSet);
}

void TKalmoraDailyActivityDialogForm::Execute(int ProviderTypeID, const QString &ProviderType)
{
    namespace L = KalmoraProviderTypeListModuleLocal;
    if (ProviderTypeID <= 0)
        return;
    FProviderTypeID = ProviderTypeID;
    // A type named "Nurse" gives "Daily Activities for Nurse" in both the strip and the window
    // title. An empty name leaves the titles as they are.
    if (!ProviderType.isEmpty()) {
        const QString title = QStringLiteral("Daily Activities for %1").arg(ProviderType);
        lblTitle->setText(title);
        setWindowTitle(title);
    }
    // The list outlives a single run, so IDs flagged for an earlier type would otherwise still
    // count as selected and keep the delete action enabled.
    FSelections->Clear();
    FActivities.reset(OpenQuery(L::Housekeeping, L::DailyActivities, {QStringLiteral("ProviderTypeID")},
                                {ProviderTypeID}));
    // When the query yields no dataset, the method returns without showing the dialog.
    if (!FActivities)
        return;
    dsActivities->SetDataSet(FActivities.get());
    try {
        // Any result other than OK skips this block, and the edits vanish with the dataset when it
        // is freed below.
        if (ShowModal() == mrOk) {
            PostPending();
            SendChanges(FActivities.get());
        }
    } catch (...) {
        // The data source only borrows the dataset, so it is detached before the dataset is freed,
        // here and on the normal way out. The exception then travels on to the caller.
        dsActivities->SetDataSet(nullptr);
        FActivities.reset();
        throw;
    }
    dsActivities->SetDataSet(nullptr);
    FActivities.reset();
}

void TKalmoraDailyActivityDialogForm::AddActivity()
{
    if (!FActivities)
        return;
    // Finishes the row being edited before another is appended.
    PostPending();
    // The grid fills the new row's key, type and mark as it is appended.
    grdActivities->AddRow(1, nullptr, true);
    grdActivities->setFocus();
}

void TKalmoraDailyActivityDialogForm::SetFlag(bool AFlagged, bool AAll)
{
    if (!FActivities)
        return;
    PostPending();
    // Only the ID list is handed over for change along with the flag, so repainting is enough to
    // show the result.
    KalmoraSetRowFlags(FActivities.get(), FSelections.get(), AFlagged, AAll);
    grdActivities->update();
}

void TKalmoraDailyActivityDialogForm::ToggleFlag(int ARow)
{
    if (!grdActivities->IsDataSetAvailable())
        return;
    const QString id = grdActivities->FieldByName(QStringLiteral("ID"), ARow);
    // A row without an ID cannot be flagged, since the list would have nothing to identify it by.
    if (id.isEmpty())
        return;
    // With 12 and 15 flagged, a click on row 15 leaves just 12, and a second click adds 15 again.
    // An ID is therefore never entered twice from here.
    const int at = FSelections->IndexOf(id);
    if (at >= 0)
        FSelections->Delete(at);
    else
        FSelections->Add(id);
    grdActivities->update();
}

void TKalmoraDailyActivityDialogForm::DeleteFlagged()
{
    if (!FActivities)
        return;
    // The user's ID goes along for the rows' deletion record; 0 is passed when nobody is logged
    // in.
    KalmoraToggleDeleted(FActivities.get(), FSelections.get(), false, LoginUser() ? LoginUser()->ID() : 0, {});
    grdActivities->update();
}

// ---------------------------------------------------------------------------

TKalmoraProviderTypeListModuleForm::TKalmoraProviderTypeListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCodeTableListModuleForm(AOwner, AParent, TKalmoraProviderTypeListModule::ID())
{
    setWindowTitle(QStringLiteral("Provider Type"));
    actDailyActivities = actPublics->Add(QStringLiteral("actDailyActivities"), QStringLiteral("Daily Activities"));
    actDailyActivities->SetHint(QStringLiteral("Daily Activities"));
    actDailyActivities->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(DailyActivitiesEnabled()); };
    actDailyActivities->OnExecute = [this](TCustomAction *) { EditDailyActivities(); };
}

bool TKalmoraProviderTypeListModuleForm::DailyActivitiesEnabled() const
{
    // Used twice: to enable the action, and again in EditDailyActivities, so a direct call is held
    // to the same conditions.
    return !grdList->IsEmpty()
           && Granted(KalmoraProviderTypeListModuleLocal::ActivitiesRight, KALMORA_PERMISSION_ACCESS, -1);
}

void TKalmoraProviderTypeListModuleForm::RunDailyActivities(int AProviderTypeID, const QString &ADescription)
{
    // Each run gets a fresh dialog. Being owned by this form, it would otherwise live as long as
    // the form does, so it is deleted on both the normal and the exception path.
    auto *dialog = new TKalmoraDailyActivityDialogForm(this);
    try {
        dialog->Execute(AProviderTypeID, ADescription);
    } catch (...) {
        delete dialog;
        throw;
    }
    delete dialog;
}

void TKalmoraProviderTypeListModuleForm::EditDailyActivities()
{
    if (!DailyActivitiesEnabled())
        return;
    // Read once, so that the ID and the description come from the same row. An ID that is not a
    // number converts to 0, for which Execute shows no dialog.
    const int row = grdList->CurrentRow();
    RunDailyActivities(RowID(row).toInt(), grdList->FieldByName(QStringLiteral("DESCRIPTION"), row));
}

TKalmoraProviderTypeListModule::TKalmoraProviderTypeListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("type(s)");
}

namespace KalmoraProviderTypeListModuleLocal {
// Registers the module while the program starts, through its constructor alone; nothing else here
// uses the object.
const TKalmoraModuleRegistrar<TKalmoraProviderTypeListModule> Registrar;
} // namespace KalmoraProviderTypeListModuleLocal
