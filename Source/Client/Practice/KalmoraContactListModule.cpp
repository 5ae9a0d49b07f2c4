/*
 * Builds the list form that the contact lists share: a zone bar and a search bar above the grid,
 * the grid's hooks and the common actions; derived lists add their columns, search edits and
 * texts. Initialization loads lookups and zones first and the rows afterwards, because LoadZones
 * may reset the ZoneID that SearchAll sends. Choosing a zone writes that context and updates the
 * module. A search edit runs its stored call when it is left or Enter is pressed; the IDs answered
 * become the search results, which Ctrl+Down/Up walks.
 */
#include "KalmoraContactListModule.h"

#include "Records/KalmoraRecordsParts.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraFormText.h"
#include "EditMask.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraImageTable.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

TKalmoraContactListModuleForm::TKalmoraContactListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    auto *panel = qobject_cast<QVBoxLayout *>(Panel1->layout());
    gbxOptionBar = new QWidget(Panel1);
    gbxOptionBar->setObjectName(QStringLiteral("gbxOptionBar"));
    // Painted like the other lists' option bars, also when the form is drawn alone.
    gbxOptionBar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(gbxOptionBar);
    bar->setContentsMargins(6, 3, 6, 3);
    lblZone = new QLabel(QStringLiteral("ZONE:"), gbxOptionBar);
    lblZone->setObjectName(QStringLiteral("lblZone"));
    cbxZones = new QComboBox(gbxOptionBar);
    cbxZones->setObjectName(QStringLiteral("cbxZones"));
    cbxZones->setMinimumWidth(180);
    lblZone->setBuddy(cbxZones);
    bar->addStretch();
    bar->addWidget(lblZone);
    bar->addWidget(cbxZones);
    pnlSearch = new QWidget(Panel1);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    pnlSearch->setAutoFillBackground(true);
    auto *search = new QHBoxLayout(pnlSearch);
    search->setContentsMargins(2, 2, 2, 2);
    // This stretch stays the last item of the row: AddSearchEdit inserts in front of it, so the
    // captions and edits line up from the left.
    search->addStretch();
    // Indexes 0 and 1 put the bars above what the base form has already laid out in Panel1.
    if (panel) {
        panel->insertWidget(0, gbxOptionBar);
        panel->insertWidget(1, pnlSearch);
    }
    // QComboBox sends activated for a choice by the user and not for an index set by code, so the
    // refill in LoadZones does not come back here.
    connect(cbxZones, &QComboBox::activated, this, [this](int) {
        if (IsUpdating() || !Module() || !cbxZones->currentData().isValid())
            return;
        // The context is written before Update, since the reload reads the zone from it. Hits and
        // flags belong to the rows of the former zone and are dropped with them.
        Module()->SetContexts(QStringLiteral("ZoneID"), cbxZones->currentData().toInt());
        ClearSearchResults();
        ClearSelections();
        Module()->Update();
    });

    colStatus->SetImages(KalmoraResourceImages(TKalmoraImageList::Status));
    // The cell's text is the number of its picture in the Status images: "1" for a bad postal code
    // or phone, "-1" for no picture.
    colStatus->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        if (!IsUpdating())
            AText = QString::number(StatusImage(ARow));
    };
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdList->OnBeforeEdit = [](QObject *, int, int, bool &Accept) { Accept = false; };
    grdList->OnAfterChangeRow = [this](QObject *S, int Old) {
        grdListAfterChangeRow(S, Old);
        ShowCurrentContact();
    };
    // Without search hits the row change goes through as it came; with hits, eventFilter makes the
    // step.
    grdList->OnChangingRow = [this](QObject *, TKShiftState, int, int &ANewRow) {
        // Ctrl+arrows walk the search hits, not the rows.
        if ((QApplication::keyboardModifiers() & Qt::ControlModifier) && SearchResults()->Count() > 0)
            ANewRow = -1;
    };

    actNewRecord->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Module() && Granted(FRecordModuleID, KALMORA_PERMISSION_ADD));
    };
    actNewRecord->OnExecute = [this](TCustomAction *) { OpenRecord(-1); };
    // The action gets no shortcut here; eventFilter hands ListKeyStep a step that executes it
    // while the grid receives the keys.
    actDeleteRecords->setShortcut(QKeySequence());
    actDeleteRecords->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Selections()->Count() > 0 && Module()
                      && Granted(FRecordModuleID, KALMORA_PERMISSION_DELETE));
    };
    actSearch = actPublics->Add(QStringLiteral("actSearch"), QStringLiteral("Search"));
    actSearch->SetCaption(QStringLiteral("Search"));
    actSearch->setShortcut(QKeySequence(Qt::Key_F3));
    actSearch->SetVisible(false);
    // FirstSearchEdit answers null for a list without search edits, and then nothing happens.
    actSearch->OnExecute = [this](TCustomAction *) {
        if (QLineEdit *e = FirstSearchEdit(); e && CanTakeFocus(e))
            e->setFocus();
    };
}

TKDBTextColumn *TKalmoraContactListModuleForm::AddColumn(const char *AName, const char *AField)
{
    auto *column = grdList->AddColumn<TKDBTextColumn>();
    column->setObjectName(QString::fromLatin1(AName));
    column->SetName(QString::fromLatin1(AName));
    column->SetFieldName(QString::fromLatin1(AField));
    // Options are read as a copy, changed and set back, so the column keeps its other options and
    // loses just the sorting.
    TKColumnOptions o = column->Options();
    o.Exclude(kcoCanSort);
    column->SetOptions(o);
    return column;
}

// The caller has to store the result in colZone: LoadZones fills and shows the column through that
// field.
TKDBComboBoxColumn *TKalmoraContactListModuleForm::AddZoneColumn()
{
    auto *column = grdList->AddColumn<TKDBComboBoxColumn>();
    column->setObjectName(QStringLiteral("colZone"));
    column->SetFieldName(QStringLiteral("ZONE_ID"));
    column->Header()->SetCaption(QStringLiteral("Zone"));
    return column;
}

// The function returned looks at rows, focus and rights each time it is called, so it can be
// handed to an action row while the form is still being built. It holds this form's pointer and
// must not outlive it.
std::function<bool()> TKalmoraContactListModuleForm::FocusedRowGranted(int ARight)
{
    return [this, ARight] {
        return !grdList->IsEmpty() && grdList->hasFocus() && Granted(ARight, KALMORA_PERMISSION_ACCESS);
    };
}

// The row is read when the function runs, not when it is made. A row ID that is no number becomes
// 0 and AOpen is not called.
std::function<void()> TKalmoraContactListModuleForm::ForCurrentRow(std::function<void(int AID)> AOpen)
{
    return [this, AOpen] {
        if (const int id = RowID(grdList->CurrentRow()).toInt(); id > 0)
            AOpen(id);
    };
}

void TKalmoraContactListModuleForm::PrintFlaggedLabels()
{
    PrintLabels(Selections()->CommaText(), QString(), QStringLiteral("N"));
}

void TKalmoraContactListModuleForm::AddPlaceColumns()
{
    AddColumn("colCompanyName", "COMPANY_NAME");
    AddColumn("colDistrict", "DISTRICT");
    TKDBTextColumn *street = AddColumn("colStreet", "STREET");
    // Adds to the options AddColumn left, so sorting stays off for the street too.
    street->SetOptions(street->Options() + kcoAutoSize);
    AddColumn("colCity", "CITY");
    AddColumn("colRegion", "REGION");
}

QLineEdit *TKalmoraContactListModuleForm::AddSearchEdit(const char *AName, const QString &ACaption, int ASearchBy,
                                                        std::function<QVariant(const QString &)> ACall)
{
    auto *e = new QLineEdit(pnlSearch);
    e->setObjectName(QString::fromLatin1(AName));
    e->setMaxLength(64);
    auto *row = qobject_cast<QHBoxLayout *>(pnlSearch->layout());
    // Inserting at count() - 1 keeps the stretch last. With the bare stretch count is 1, so the
    // first caption goes to 0 and its edit to 1; the next caption then goes to 2.
    row->insertWidget(row->count() - 1, KalmoraCaptionFor(e, ACaption + u':'));
    row->insertWidget(row->count() - 1, e);
    FSearchEdits << e;
    // This entry is what makes the edit a search edit for eventFilter, and it is where SearchWith
    // finds the call.
    FSearches.insert(e, {ASearchBy, std::move(ACall)});
    e->installEventFilter(this);
    connect(e, &QLineEdit::returnPressed, this, [this, e] {
        const QString text = e->text().trimmed();
        if (!text.isEmpty())
            SearchWith(e, text);
    });
    return e;
}

void TKalmoraContactListModuleForm::ApplyAddressCaptions()
{
    // The practice's own words for region and postal code; its settings are
    // known once the form has its module.
    const TKalmoraGlobalSettings *settings = GlobalSettings();
    if (!settings)
        return;
    for (int i = 0; i < grdList->Columns()->Count(); ++i) {
        auto *column = qobject_cast<TKDBTextColumn *>(grdList->Columns()->GetItem(i));
        if (!column)
            continue;
        const QString field = column->FieldName();
        const QString caption = field == QLatin1String("REGION")        ? settings->RegionCaption()
                                : field == QLatin1String("POSTAL_CODE") ? settings->PostalCodeCaption()
                                                                        : QString();
        // The caption is empty for fields other than these two and for a blank setting; the header
        // then keeps the text the list gave it.
        if (!caption.isEmpty())
            column->Header()->SetCaption(caption);
    }
}

// An unzoned list and a form without a module answer 0, whatever the context holds, so their
// queries cover all zones.
int TKalmoraContactListModuleForm::ZoneID() const
{
    return Module() && FZoned ? Module()->GetContexts(QStringLiteral("ZoneID")).toInt() : 0;
}

void TKalmoraContactListModuleForm::LoadZones()
{
    const QStringList zones =
        VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"),
                                                      {QStringLiteral("ZONE")}));
    if (colZone)
        colZone->Items = zones;
    gbxOptionBar->setVisible(!zones.isEmpty());
    // A ZoneID left from before would go on filtering the list although the hidden bar offers no
    // way to change it, so it is reset before SearchAll reads it.
    if (zones.isEmpty() && Module())
        Module()->SetContexts(QStringLiteral("ZoneID"), 0);
    // The column is of use while rows of several zones are mixed. It shows for ZoneID 0 and hides
    // for ZoneID 3, where the rows share one zone.
    if (colZone)
        colZone->SetVisible(ZoneID() <= 0 && !zones.isEmpty());
    // Refilling changes the current index; the blocker keeps that from being signalled as a change
    // of choice.
    const QSignalBlocker block(cbxZones);
    KalmoraFillCombo(cbxZones, zones);
    // Inserted after the fill so that it stands first; its data 0 is the ZoneID for all zones.
    cbxZones->insertItem(0, QStringLiteral("<All Zones>"), 0);
    // A context of -1 matches no entry, so the combo falls back to index 0, in line with the rule
    // that 0 or below means all zones.
    const int at = cbxZones->findData(ZoneID());
    cbxZones->setCurrentIndex(at >= 0 ? at : 0);
}

void TKalmoraContactListModuleForm::SearchAll()
{
    ShowAllRows(QLatin1String(KalmoraServiceNames::Contact), {QStringLiteral("ZoneID")}, {ZoneID()});
}

void TKalmoraContactListModuleForm::ShowAllRows(const QString &AService, const QStringList &AParams,
                                                const QVariantList &AValues)
{
    if (!Module())
        return;
    // SearchBy 0 with an empty text records in the contexts that no search is in force.
    Module()->SetContexts(QStringLiteral("SearchBy"), 0);
    Module()->SetContexts(QStringLiteral("SearchContext"), QString());
    TDataSet *rows = OpenQuery(AService, FListFunc, AParams, AValues);
    // Detached first, so the grid binds to the new rows and not to the fields being freed.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(FListName, rows, true);
}

bool TKalmoraContactListModuleForm::SearchWith(QLineEdit *AEdit, const QString &AText)
{
    // An edit that was not made by AddSearchEdit yields an empty Call, and the result is false
    // without a request.
    const TSearch s = FSearches.value(AEdit);
    // The call is an argument and so runs before ShowSearchResults begins: if it throws, the
    // former hits and contexts are still in place.
    return s.Call && ShowSearchResults(s.SearchBy, AText, s.Call(AText), AEdit);
}

void TKalmoraContactListModuleForm::SetActionCaptions(std::initializer_list<std::pair<TCustomAction *, QString>> ACaptions)
{
    for (const auto &[action, caption] : ACaptions) {
        action->SetCaption(caption);
        action->SetHint(caption);
    }
}

bool TKalmoraContactListModuleForm::ShowSearchResults(int ASearchBy, const QString &AText, const QVariant &AAnswer,
                                                      QWidget *AEditor)
{
    if (Module()) {
        Module()->SetContexts(QStringLiteral("SearchBy"), ASearchBy);
        Module()->SetContexts(QStringLiteral("SearchContext"), AText);
    }
    // Named with its class so that an override in a derived list does not run in the middle of the
    // search.
    TKalmoraListModuleForm::ClearSearchResults();
    // The hits keep the order of the answer. IDs are trimmed because IndexOf later compares them
    // as text with the row's ID.
    for (const QString &id : VarToLines(AAnswer))
        SearchResults()->Add(id.trimmed());
    const bool found = SearchFirst();
    if (!found && AEditor && CanTakeFocus(AEditor))
        AEditor->setFocus();
    return found;
}

void TKalmoraContactListModuleForm::FlagIDs(const QVariant &AAnswer)
{
    ClearSelections();
    for (const QString &id : VarToLines(AAnswer))
        Selections()->Add(id.trimmed());
    grdList->update();
    UpdateStatusText();
}

void TKalmoraContactListModuleForm::StartSearch(QWidget *AKeep)
{
    TKalmoraListModuleForm::ClearSearchResults();
    for (QLineEdit *e : FSearchEdits)
        if (e != AKeep)
            e->clear();
    SetContextID(-1);
    // Forgetting the contact makes ShowCurrentContact load the notes again even if the user
    // returns to the same row.
    FNoteContactID = -1;
    ShowNotes(-1, FContactType, -1);
    ShowKeyInformation(-1, -1);
}

QString TKalmoraContactListModuleForm::RowText(const QString &AField, int ARow) const
{
    if (!grdList->IsDataSetAvailable() || ARow < 0 || ARow >= grdList->RowCount())
        return QString();
    return grdList->FieldByName(AField, ARow);
}

// Answers at the first fault found, the postal code before the phones. A blank postal code, or a
// country without a mask, is not counted as a fault. A result above 0 from MatchEditMask is taken
// as a mismatch.
int TKalmoraContactListModuleForm::StatusImage(int ARow) const
{
    const QString postal = RowText(QStringLiteral("POSTAL_CODE"), ARow).trimmed();
    if (!postal.isEmpty()) {
        // Each row against its own country's format.
        const QString mask = PostalCodeFormat(RowText(QStringLiteral("COUNTRY_ID"), ARow).toInt());
        if (!mask.isEmpty() && MatchEditMask(mask, postal) > 0)
            return 1;
    }
    for (const QString &field : FPhoneFields)
        if (!IsValidPhoneNumber(RowText(field, ARow)))
            return 1;
    return -1;
}

// Double click and Enter arrive here from eventFilter without passing an action's OnUpdate, so the
// right is tested again.
void TKalmoraContactListModuleForm::OpenCurrentRecord()
{
    if (grdList->IsEmpty() || !Granted(FRecordModuleID, KALMORA_PERMISSION_ACCESS))
        return;
    const int id = RowID(grdList->CurrentRow()).toInt();
    // The test matters because OpenRecord takes -1 as a request for a new contact.
    if (id > 0)
        OpenRecord(id);
}

// AIDs goes to the server with the list's archive tag, so the records are archived under that tag.
// False means that the question was declined or could not be asked, and that no request was sent.
bool TKalmoraContactListModuleForm::DeleteRecords(const QString &AIDs)
{
    if (!Module() || !KalmoraCustomResources || !KalmoraCustomResources->ShowConfirmation(FDeleteQuestion))
        return false;
    CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"), {FArchiveTag, AIDs});
    return true;
}

void TKalmoraContactListModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraListModuleForm::BeforeApply(ADataSetName, AAllow);
    // The list shows; it never sends what the grid holds.
    AAllow = false;
    ClearChanges();
}

void TKalmoraContactListModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraListModuleForm::GetHotKeys(AText);
    AText += QStringLiteral("  <b>Enter</b> [%1]").arg(FDetailHotKey);
    AText += QStringLiteral("  <b>Ctrl+Down/Up Arrow</b> [Next/Prev Match]");
}

void TKalmoraContactListModuleForm::FocusFirstControl()
{
    if (QLineEdit *e = FirstSearchEdit(); e && CanTakeFocus(e))
        e->setFocus();
    else
        TKalmoraListModuleForm::FocusFirstControl();
}

void TKalmoraContactListModuleForm::ClearSearchResults()
{
    TKalmoraListModuleForm::ClearSearchResults();
}

// The context follows the row on each call, while notes and key information are loaded once per
// contact: moving from 12 to 15 loads them, and a second call on 15 sets the context and returns.
void TKalmoraContactListModuleForm::ShowCurrentContact()
{
    if (grdList->IsEmpty() || IsUpdating())
        return;
    const int id = RowID(grdList->CurrentRow()).toInt();
    SetContextID(id);
    if (id == FNoteContactID)
        return;
    FNoteContactID = id;
    // Notes depend on the user's setting; key information is shown either way.
    if (UserSettings() && UserSettings()->ShowNotesInListView())
        ShowNotes(id, FContactType, -1);
    ShowKeyInformation(id, -1);
}

void TKalmoraContactListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    FNoteContactID = -1;
    ApplyAddressCaptions();
    // While the update lasts, IsUpdating holds back the zone handler, the status cells and
    // ShowCurrentContact.
    BeginUpdate();
    try {
        LoadLookups();
        if (FZoned)
            LoadZones();
        else
            gbxOptionBar->hide();
    } catch (...) {
        // The update is closed and the list loaded before the exception goes on, so a failed
        // lookup does not leave the form locked in its updating state.
        EndUpdate();
        SearchAll();
        throw;
    }
    EndUpdate();
    SearchAll();
}

void TKalmoraContactListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    const int context = AModule ? AModule->GetContexts(QStringLiteral("ContextID")).toInt() : -1;
    // A record screen that saved a new contact left its ID here: the list
    // reloads to show it, and the base goes to it.
    if (context > 0 && Module() && dsGrid->DataSet() && !IsUpdating()
        && !dsGrid->DataSet()->Locate(QStringLiteral("ID"), context))
        SearchAll();
    // Runs after the reload above, so that the new contact's row is there when the base looks for
    // it.
    TKalmoraListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    // With a contact to stand on, the focus goes to the grid, because entering a search edit would
    // call StartSearch and clear the context.
    if (context <= 0 && FirstSearchEdit() && CanTakeFocus(FirstSearchEdit()))
        FirstSearchEdit()->setFocus();
    else if (CanTakeFocus(grdList))
        grdList->setFocus();
}

bool TKalmoraContactListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Serves combos on which a derived list installs this filter. The zone combo is left out
    // because choosing a zone is no search.
    if (auto *combo = qobject_cast<QComboBox *>(AWatched); combo && combo != cbxZones && AEvent->type() == QEvent::FocusIn
                                                                && !FSearching)
        StartSearch(combo);
    if (auto *edit = qobject_cast<QLineEdit *>(AWatched); edit && FSearches.contains(edit)) {
        // Passing nullptr keeps no edit, so the one being entered is emptied as well.
        if (AEvent->type() == QEvent::FocusIn && !FSearching)
            StartSearch(nullptr);
        else if (AEvent->type() == QEvent::FocusOut && !FSearching) {
            const QString text = edit->text().trimmed();
            if (!text.isEmpty() && FSearches.value(edit).Call) {
                // The focus may come back to the edit; that is no new search.
                FSearching = true;
                // FSearching must be reset on an exception too; left true, entering and leaving
                // the search edits would be ignored from then on.
                try {
                    SearchWith(edit, text);
                } catch (...) {
                    FSearching = false;
                    throw;
                }
                FSearching = false;
            }
        }
    }
    if (AWatched == grdList) {
        if (AEvent->type() == QEvent::MouseButtonDblClick) {
            OpenCurrentRecord();
            return true;
        }
        if (AEvent->type() == QEvent::KeyPress && !IsUpdating()) {
            if (ListKeyStep(AEvent, [this] { OpenCurrentRecord(); }, [this] { actDeleteRecords->Execute(); }))
                return true;
            auto *key = static_cast<QKeyEvent *>(AEvent);
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && (key->modifiers() & Qt::ControlModifier)
                && !(QApplication::mouseButtons() & Qt::LeftButton) && SearchResults()->Count() > 0) {
                // Counting from the row the user stands on when it is a hit.
                const int at = SearchResults()->IndexOf(RowID(grdList->CurrentRow()));
                const int count = SearchResults()->Count();
                // Adding count - 1 steps back without going below zero: with 5 hits, Up on hit 0
                // gives (0 + 4) % 5 = 4, and Down on hit 4 gives (4 + 1) % 5 = 0. If the row is no
                // hit, or is already the hit at SearchIndex, the search goes on from its own
                // position.
                if (at >= 0 && at != SearchIndex())
                    LocateSearchResult((at + (key->key() == Qt::Key_Up ? count - 1 : 1)) % count, false);
                else if (key->key() == Qt::Key_Up)
                    SearchPrevious();
                else
                    SearchNext();
                return true;
            }
        }
    }
    return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
}
