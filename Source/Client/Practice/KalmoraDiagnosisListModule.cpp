/*
 * Lists diagnosis codes with a search on their description, and opens a modal dialog to edit the
 * 7th letters of the current code. The list form sends its own pending changes, then passes the
 * row's ID to the dialog, which looks up the code text, opens that code's letters as a dataset and
 * sends them back only on OK. The dialog's grid, data source and actions live as long as the
 * dialog, while the dataset exists only inside Execute, so its handlers must cope with having
 * none. Flags in the dialog are row IDs held in memory, separate from the dataset, and the delete
 * action works from them.
 */
#include "KalmoraDiagnosisListModule.h"


#include "DB.h"
#include "DateUtils.h"
#include "Editors/OrbelEdit.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "Records/KalmoraIncidentListGrid.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace KalmoraDiagnosisListModuleLocal {
const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
// Execute opens the letters under this name and SendChanges sends them back under it, so both must
// go on using the same constant.
const QString Recurrence = QStringLiteral("DAIGNOSIS_RECURRENCE");

} // namespace KalmoraDiagnosisListModuleLocal

// ---------------------------------------------------------------------------
// The 7th letters.

TKalmoraDiagnosisRecurrenceListDialogForm::TKalmoraDiagnosisRecurrenceListDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraDiagnosisRecurrenceListDialogForm"));
    setWindowTitle(QStringLiteral("Diagnostic Recurrence Codes"));
    resize(520, 420);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    AddDialogTitleStrip(this, root, QStringLiteral("Diagnostic Recurrence Codes"));

    BuildActions();
    auto *toolbar = new QToolBar(this);
    for (TCustomAction *a : actList->List())
        toolbar->addAction(a);
    root->addWidget(toolbar);
    BuildGrid(root);
    WireGrid();

    btnOK = AddDialogFootButtons(this, root).OK;
}

void TKalmoraDiagnosisRecurrenceListDialogForm::BuildActions()
{
    actList = new TCustomActionList(this);
    // Shared by the four flag actions. Without a code or without rows there is nothing to flag, so
    // they stay disabled.
    const auto listed = [this] { return !FCode.isEmpty() && !grdList->IsEmpty(); };
    AddActionRows(
        actList,
        {
            {&actNew, "actNew", "New 7th digital code", nullptr, -1,
             [this] { return FLetters && Allowed(KALMORA_PERMISSION_ADD); },
             [this] {
                 grdList->ApplyChanges();
                 grdList->AddRow(1, nullptr, true);
             }},
            {&actDelete, "actDelete", "Delete selected 7th codes", nullptr, -1,
             [this] { return !FFlags.isEmpty() && Allowed(KALMORA_PERMISSION_DELETE); }, [this] { DeleteFlagged(); }},
            {&actSelectCurrent, "actSelectCurrent", "Flag current 7th digital code", nullptr, -1, listed,
             [this] {
                 grdList->ApplyChanges();
                 SetFlag(grdList->CurrentRow(), true);
             }},
            {&actDeselectCurrent, "actDeselectCurrent", "Unflag current 7th digital code", nullptr, -1, listed,
             [this] {
                 grdList->ApplyChanges();
                 SetFlag(grdList->CurrentRow(), false);
             }},
            {&actSelectAll, "actSelectAll", "Flag all 7th digital codes", nullptr, -1, listed,
             [this] {
                 grdList->ApplyChanges();
                 // SetFlag skips rows without an ID and IDs that are already flagged, so running
                 // this over a partly flagged list adds only the missing ones.
                 for (int r = 0; r < grdList->RowCount(); ++r)
                     SetFlag(r, true);
             }},
            {&actDeselectAll, "actDeselectAll", "Unflag all 7th digital codes", nullptr, -1, listed,
             [this] {
                 grdList->ApplyChanges();
                 // Emptying the list directly also drops IDs that no longer belong to a row, which
                 // a loop over the rows would leave behind.
                 FFlags.clear();
                 grdList->update();
             }},
        },
        TKalmoraActionHint::Caption);
}

void TKalmoraDiagnosisRecurrenceListDialogForm::BuildGrid(QVBoxLayout *ARoot)
{
    dsList = new TDataSource(this);
    grdList = new TKDBGrid(this);
    grdList->setObjectName(QStringLiteral("grdList"));
    grdList->SetOptions({kgoGrid, kgoHeader, kgoNavigateCell, kgoUseDefaultValues});
    grdList->TrueString = QStringLiteral("Y");
    grdList->FalseString = QStringLiteral("N");
    colFlags = grdList->AddColumn<TKDBImageColumn>();
    colFlags->SetWidth(21);
    colFlags->Header()->SetCaption(QStringLiteral("FLAGS"));
    // The caption names the column; the narrow header shows only its picture.
    colFlags->Header()->SetDisplayMode(kdmImageOnly);
    colFlags->SetOptions({kcoCanClick});
    if (KalmoraGlobalResources)
        colFlags->SetImages(KalmoraGlobalResources->imgToolBars);
    // The column has no field name, so its cell text is made here from FFlags on every paint. That
    // is why each change to the flags must be followed by grdList->update().
    colFlags->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        AText = IsFlagged(ARow) ? QStringLiteral("2") : QStringLiteral("-1");
    };
    colLetter = grdList->AddColumn<TKDBTextColumn>();
    colLetter->SetFieldName(QStringLiteral("LETTER_7TH"));
    colLetter->Header()->SetCaption(QStringLiteral("7th Letter"));
    colLetter->SetCharCase(TEditCharCase::ecUpperCase);
    colLetter->SetMaxLength(1);
    // Sorting is taken away and editing added, leaving the column's other default options in
    // place. The description column below does the same.
    colLetter->SetOptions(colLetter->Options() - kcoCanSort + kcoCanEdit);
    colDescription = grdList->AddColumn<TKDBTextColumn>();
    colDescription->SetFieldName(QStringLiteral("DESCRIPTION"));
    colDescription->Header()->SetCaption(QStringLiteral("Description"));
    colDescription->SetMaxLength(128);
    colDescription->SetOptions(colDescription->Options() - kcoCanSort + kcoCanEdit + kcoAutoSize);
    grdList->SetDataSource(dsList);
    ARoot->addWidget(grdList, 1);
}

void TKalmoraDiagnosisRecurrenceListDialogForm::WireGrid()
{
    // Column 0 is colFlags because BuildGrid adds it first; putting another column before it would
    // move the toggle there. Clicks made while several rows are being selected leave the flags
    // alone.
    grdList->OnCellClick = [this](QObject *, int ACol, int ARow) {
        if (ACol == 0 && !grdList->MultiSelecting())
            SetFlag(ARow, !IsFlagged(ARow));
    };
    // Allow is only ever narrowed: a refusal that arrives with the call stays a refusal, whatever
    // the user's rights. OnBeforeEdit treats Accept the same way.
    grdList->OnBeforeAddRow = [this](QObject *, int &, QObject *&, bool &Allow) {
        Allow = Allow && Allowed(KALMORA_PERMISSION_ADD);
    };
    grdList->OnBeforeEdit = [this](QObject *, int, int, bool &Accept) {
        Accept = Accept && Allowed(KALMORA_PERMISSION_EDIT);
    };
    // Fills the fields the user doesn't type. The ID comes from a server sequence, so a new row
    // can be flagged like any other, and DIAGNOSIS_CODE ties it to the code the dialog was opened
    // for. Other fields keep the value they came with.
    grdList->OnDefaultValue = [this](QObject *, const QString &AField, QString &AValue) {
        if (AField == QLatin1String("ID"))
            AValue = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                       {QStringLiteral("SEQ_DIAGNOSISRECURRENCE"), 1}));
        else if (AField == QLatin1String("DIAGNOSIS_CODE"))
            AValue = FCode;
        else if (AField == QLatin1String("DELETED"))
            AValue = QStringLiteral("N");
    };
    // Letters marked deleted are drawn struck through.
    grdList->OnCellFormatting = [this](QObject *, int ACol, int ARow, QString &, TColor &, QFont &AFont, TKCellState) {
        // An index outside the columns gives null, which matches neither text column, so nothing
        // is struck out. The flag column is left out as well.
        TKCustomColumn *c = ACol >= 0 && ACol < grdList->Columns()->Count() ? grdList->Columns()->GetItem(ACol) : nullptr;
        if ((c == colLetter || c == colDescription) && !grdList->FieldByName(QStringLiteral("DELETE_STAMP"), ARow).isEmpty())
            AFont.setStrikeOut(true);
    };
}

TKalmoraDiagnosisRecurrenceListDialogForm::~TKalmoraDiagnosisRecurrenceListDialogForm()
{
    // The dataset is a member and is freed right after this body, while the grid and data source
    // are child objects that the base class destroys later. Detaching here keeps them from
    // pointing at a freed dataset in between.
    grdList->SetDataSource(nullptr);
    dsList->SetDataSet(nullptr);
}

bool TKalmoraDiagnosisRecurrenceListDialogForm::Allowed(int APermission) const
{
    // Uses the same RightID as RecurrenceEnabled in the list form, so opening the dialog and
    // working in it depend on one screen's rights.
    return Granted(RightID, APermission, -1);
}

QString TKalmoraDiagnosisRecurrenceListDialogForm::RowID(int ARow) const
{
    // An empty string stands for "no such row": no dataset, or an index out of range. IsFlagged
    // and SetFlag rely on that instead of checking the range themselves.
    if (!grdList->IsDataSetAvailable() || ARow < 0 || ARow >= grdList->RowCount())
        return QString();
    return grdList->FieldByName(QStringLiteral("ID"), ARow);
}

bool TKalmoraDiagnosisRecurrenceListDialogForm::IsFlagged(int ARow) const
{
    const QString id = RowID(ARow);
    return !id.isEmpty() && FFlags.contains(id);
}

void TKalmoraDiagnosisRecurrenceListDialogForm::SetFlag(int ARow, bool AFlagged)
{
    const QString id = RowID(ARow);
    if (id.isEmpty())
        return;
    // Each ID is stored at most once. DeleteFlagged toggles once per entry, so a duplicate would
    // mark a row and unmark it again in the same pass.
    if (AFlagged && !FFlags.contains(id))
        FFlags << id;
    else if (!AFlagged)
        FFlags.removeAll(id);
    grdList->update();
}

void TKalmoraDiagnosisRecurrenceListDialogForm::DeleteFlagged()
{
    TDataSet *ds = FLetters.get();
    if (!ds || !Allowed(KALMORA_PERMISSION_DELETE))
        return;
    grdList->ApplyChanges();
    // With nobody logged in, the user ID passed on is 0.
    const int userID = LoginUser() ? LoginUser()->ID() : 0;
    for (const QString &id : std::as_const(FFlags)) {
        // Moves the dataset to the flagged row before the toggle; an ID that isn't found is
        // skipped. With 12 unmarked and 15 already marked, flagging both leaves 12 marked and 15
        // unmarked.
        if (!ds->Locate(QStringLiteral("ID"), id.toInt()))
            continue;
        TKalmoraIncidentListGrid::ToggleDeleted(ds, userID);
    }
    // Cleared so that a second press can't undo the first; it also disables actDelete until
    // something is flagged again.
    FFlags.clear();
    grdList->update();
}

void TKalmoraDiagnosisRecurrenceListDialogForm::SendChanges(TDataSet *ADataSet)
{
    ApplyChange(KalmoraDiagnosisListModuleLocal::Housekeeping, KalmoraDiagnosisListModuleLocal::Recurrence, ADataSet);
}

bool TKalmoraDiagnosisRecurrenceListDialogForm::Execute(int ADiagnosisID)
{
    using namespace KalmoraDiagnosisListModuleLocal;
    // Must come before OpenQuery, which selects the letters by this text, and before any new row,
    // which takes it as its DIAGNOSIS_CODE. If it ends up empty, the flag actions stay disabled.
    FCode = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("CodeByID"),
                              {QStringLiteral("DIAGNOSIS"), ADiagnosisID}))
                .trimmed();
    // The caption stays the dialog's own; the title names the code.
    if (QLabel *title = findChild<QLabel *>(QStringLiteral("lblTitle")))
        title->setText(QStringLiteral("7th Letter Codes for %1").arg(FCode));
    FLetters.reset(OpenQuery(Housekeeping, Recurrence, {QStringLiteral("Code")}, {FCode}));
    // Without a dataset the dialog is never shown, and the caller sees the same false as for
    // Cancel.
    if (!FLetters)
        return false;
    grdList->ReadOnly = !Allowed(KALMORA_PERMISSION_EDIT);
    dsList->SetDataSet(FLetters.get());
    bool sent = false;
    if (ShowModal() == mrOk) {
        // Lets the grid hand over its changes before the dataset is sent. On Cancel neither step
        // runs, and the edits go when FLetters is reset.
        grdList->ApplyChanges();
        SendChanges(FLetters.get());
        sent = true;
    }
    // The grid lets go first, then the source, and only then is the dataset freed. The grid is
    // joined to the empty source again at the end so that Execute can be called once more.
    grdList->SetDataSource(nullptr);
    dsList->SetDataSet(nullptr);
    FLetters.reset();
    grdList->SetDataSource(dsList);
    return sent;
}

// ---------------------------------------------------------------------------
// The diagnosis list.

TKalmoraDiagnosisListModuleForm::TKalmoraDiagnosisListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::DiagnosticCodes)
{
    // The description's search box sits in the grid's input row, like the code's.
    edtDescription = AddColumnSearchEdit(ColumnOf(QStringLiteral("DESCRIPTION")), QStringLiteral("edtDescription"), 128,
                                         [this] {
                                             if (!SearchByDescription(edtDescription->text()))
                                                 edtDescription->setFocus();
                                         });
    // The filter supplies the focus handling: entering the box resets the search, leaving it with
    // text runs one.
    edtDescription->installEventFilter(this);
    // Delisted codes are grey, hits or not; other rows keep their colour.
    grdList->OnCellFormatting = [this](QObject *, int, int ARow, QString &, TColor &TextColor, QFont &, TKCellState) {
        // Updating comes first, so during an update a delisted row has the same colour as the
        // rest.
        if (IsUpdating())
            TextColor = clBtnShadow;
        else if (grdList->FieldByName(QStringLiteral("DELISTED"), ARow) == QLatin1String("Y"))
            TextColor = clGray;
        else
            TextColor = clWindowText;
    };
    actRecurrence = actPublics->Add(QStringLiteral("actRecurrence"), QStringLiteral("Diagnostic Recurrence Codes"));
    actRecurrence->SetHint(QStringLiteral("Diagnostic Recurrence Codes"));
    // The action needs the grid to have focus, but EditRecurrenceCodes checks only
    // RecurrenceEnabled, so a direct call works without it.
    actRecurrence->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(RecurrenceEnabled() && grdList->hasFocus()); };
    actRecurrence->OnExecute = [this](TCustomAction *) { EditRecurrenceCodes(); };
}

QVariant TKalmoraDiagnosisListModuleForm::CallSearch(const QString &AFunc, const QString &AText)
{
    // Adds the practice's country to every search, so callers pass only the function name and the
    // text.
    return CallFunc(KalmoraDiagnosisListModuleLocal::Housekeeping, AFunc,
                    {AText, KalmoraPracticeCountry()});
}

bool TKalmoraDiagnosisListModuleForm::SearchByDescription(const QString &AText)
{
    TKCustomModule *module = Module();
    if (!module)
        return false;
    ApplyChanges();
    // The module's contexts keep the text as typed; only the service call below gets it in upper
    // case.
    module->SetContexts(QStringLiteral("SearchBy"), 2);
    module->SetContexts(QStringLiteral("SearchContext"), AText);
    // Old hits must go before new ones are added, or SearchFirst would work on a mix of both
    // searches.
    ClearSearchResults();
    // The reply holds one ID per line, with either kind of line ending. "101\r\n205\n" gives 101
    // and 205, and the empty part after the last break is dropped.
    const QStringList ids = VarToStr(CallSearch(QStringLiteral("SearchDiagnosisByDescription"), AText.toUpper()))
                                .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    for (const QString &id : ids)
        SearchResults()->Add(id.trimmed());
    return SearchFirst();
}

void TKalmoraDiagnosisListModuleForm::ResetSearch()
{
    TKalmoraCodeTableListModuleForm::ResetSearch();
    // Covers a reset that comes before the constructor has assigned the box.
    if (edtDescription)
        edtDescription->clear();
}

bool TKalmoraDiagnosisListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (edtDescription && AWatched == edtDescription) {
        if (AEvent->type() == QEvent::FocusIn) {
            ResetSearch();
        } else if (AEvent->type() == QEvent::FocusOut && !edtDescription->text().isEmpty()) {
            // A search without a hit brings the focus back. The FocusIn that follows clears the
            // text, so the next attempt to leave finds an empty box and succeeds. The visibility
            // test avoids pulling focus to a box that is hidden, for example while the form is
            // closing.
            if (!SearchByDescription(edtDescription->text()) && edtDescription->isVisible())
                edtDescription->setFocus();
        }
    }
    // The event is passed on in every case, so the edit still does its normal focus handling.
    return TKalmoraCodeTableListModuleForm::eventFilter(AWatched, AEvent);
}

bool TKalmoraDiagnosisListModuleForm::RecurrenceEnabled() const
{
    return Granted(TKalmoraDiagnosisRecurrenceListDialogForm::RightID, KALMORA_PERMISSION_ACCESS, -1)
           && !grdList->IsEmpty();
}

bool TKalmoraDiagnosisListModuleForm::RunRecurrenceDialog(int ADiagnosisID)
{
    // The form is the owner, but the dialog is deleted as soon as it closes; otherwise one would
    // pile up for every call until the form goes.
    auto *dialog = new TKalmoraDiagnosisRecurrenceListDialogForm(this);
    const bool result = dialog->Execute(ADiagnosisID);
    delete dialog;
    return result;
}

void TKalmoraDiagnosisListModuleForm::EditRecurrenceCodes()
{
    TKCustomModule *module = Module();
    if (!module || !RecurrenceEnabled())
        return;
    // The dialog asks the service for the code by ID, so changes to the list have to be sent
    // first. If sending fails, the dialog doesn't open.
    if (!SendChanges())
        return;
    const int id = RowID(grdList->CurrentRow()).toInt();
    if (RunRecurrenceDialog(id))
        module->Update();
}

TKalmoraDiagnosisListModule::TKalmoraDiagnosisListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("code(s)");
}

namespace KalmoraDiagnosisListModuleLocal {
// Nothing refers to this object by name. Its constructor does the work during static
// initialisation, so it must stay although it looks unused.
const TKalmoraModuleRegistrar<TKalmoraDiagnosisListModule> Registrar;
} // namespace KalmoraDiagnosisListModuleLocal
