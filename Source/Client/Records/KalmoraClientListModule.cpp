/*
 * Shows the client listing in a grid with a location filter, a status option and search boxes. A
 * load sends the option, the location and the revision already held in the cache; the answer comes
 * back as a message and is either merged into the cached table or shown as a table the form owns.
 * FListingTag records which of the two holds, and so who frees the rows. FUpdating and
 * FRequestEnded mark a load in progress and must both be settled on each way out. The chosen
 * option and location live on the login user, so they have to be stored before a load starts.
 */
#include "Records/KalmoraClientListModule.h"

#include "DB.h"
#include "EditMask.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "Records/KalmoraOptionListModule.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraRequestAsyncDialog.h"
#include "Shell/KalmoraImageTable.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "MemTable.h"
#include "Messages.h"
#include "SOATransportClient.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace KalmoraClientListModuleLocal {
const QString ContactService = QLatin1String(KalmoraServiceNames::Contact);
const QString ListingFunc = QStringLiteral("ClientListingByRev");
const QString PatientUpdate = QStringLiteral("MSG.KALMORA.CLIENT.PATIENT.UPDATE");
constexpr int ClientRecordID = KalmoraScreens::ClientRecord;
constexpr int DischargeDialogID = KalmoraActionRights::DischargeIncident;

// The answer's rows in a table of our own: the transport keeps what it
// parked until it stops, the list may keep them longer.
TDataSet *OwnCopy(TDataSet *AAnswer)
{
    if (!AAnswer)
        return nullptr;
    // Takes ownership of the answer straight away, so it is freed when the function ends, even if
    // opening or copying throws. A null answer has already left as null, and callers must be ready
    // for that.
    std::unique_ptr<TDataSet> answer(AAnswer);
    if (!answer->Active())
        answer->Open();
    auto copy = std::make_unique<TMemTable>();
    copy->LoadFromDataSet(answer.get(), true);
    // Switched off after the copy, so that rows added, changed or deleted by a later merge are not
    // logged as pending changes.
    copy->SetLogChanges(false);
    copy->First();
    return copy.release();
}

TKDBTextColumn *AddTextColumn(TKDBGrid *AGrid, const char *AName, const char *AField)
{
    auto *column = AGrid->AddColumn<TKDBTextColumn>();
    column->setObjectName(QString::fromLatin1(AName));
    column->SetFieldName(QString::fromLatin1(AField));
    return column;
}

// Locks the client listings for the life of the guard.
struct TListingLock
{
    TKalmoraKeyDataSetCache *Set = nullptr;
    TKalmoraDataSetCache *Entry = nullptr;
    // Entry stays null when there are no caches, or when the lock yields no entry for the key, for
    // instance with ACreate false. Callers must test Entry before using it.
    TListingLock(TKalmoraLocalCaches *ACaches, const QString &AKey, bool ACreate)
    {
        Set = ACaches ? ACaches->Clientlisting() : nullptr;
        if (Set)
            Entry = Set->Lock(AKey, ACreate);
    }
    ~TListingLock()
    {
        // Depends on Set and not on Entry: the lock was taken on the whole set, so it has to be
        // given back even when no entry was found.
        if (Set)
            Set->Unlock();
    }
    TListingLock(const TListingLock &) = delete;
    TListingLock &operator=(const TListingLock &) = delete;
};
} // namespace KalmoraClientListModuleLocal

namespace ClientListLocal = KalmoraClientListModuleLocal;

// ---------------------------------------------------------------------------

TKalmoraClientListModule::TKalmoraClientListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("client(s)");
}

TKCustomModuleFormClass TKalmoraClientListModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraClientListModuleForm>();
}

// ---------------------------------------------------------------------------

TKalmoraClientListModuleForm::TKalmoraClientListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
    , FUserLocations(std::make_unique<TStringList>())
    , FClientListOptions(std::make_unique<TStringList>())
    , FSelectedClients(std::make_unique<TStringList>())
    , FSelectedLocations(std::make_unique<TStringList>())
{
    setObjectName(QStringLiteral("KalmoraClientListModuleForm"));
    setWindowTitle(QStringLiteral("Clients"));
    // Each line is a caption and a value split by ParseOption, and the values run from 0 to 3.
    // ModuleOptions falls back to the second line, so "Active Clients=1" must keep that place, in
    // step with the default of ListingOption.
    FClientListOptions->Add(QStringLiteral("All Clients=0"));
    FClientListOptions->Add(QStringLiteral("Active Clients=1"));
    FClientListOptions->Add(QStringLiteral("Discharged Client(s)=2"));
    FClientListOptions->Add(QStringLiteral("Unapproved Clients=3"));

    // The order matters: the search bar creates cbxLocations, which is connected further down, and
    // the columns must exist before their handlers are hooked.
    BuildSearchBar();
    BuildListColumns();
    HookColumnTexts();
    HookListRows();
    actRefresh = actPublics->Add(QStringLiteral("actRefresh"), QStringLiteral("Refresh"));
    actRefresh->SetHint(QStringLiteral("Refresh screen"));
    // Hidden at first; RestorePosition shows or hides it after each answer, following the user's
    // setting.
    actRefresh->SetVisible(false);
    actRefresh->OnExecute = [this](TCustomAction *) {
        if (Module() && !IsUpdating())
            LoadClientListing();
    };

    // The activated signal comes only from a choice made by the user, so setting the index while
    // the view is being shown does not start a second load.
    connect(cbxLocations, &QComboBox::activated, this, [this](int) { cbxLocationsListItemChange(); });
    OnViewShowing = [this](QObject *S, TKCustomModule *M) { KCustomModuleFormViewShowing(S, M); };
    OnViewResume = [this](QObject *S, TKCustomModule *M) { KCustomModuleFormViewResume(S, M); };
    BuildClientActions();
}

// The option bar and the search boxes above the grid.
void TKalmoraClientListModuleForm::BuildSearchBar()
{
    auto *panel = qobject_cast<QVBoxLayout *>(Panel1->layout());
    gbxOptionBar = KalmoraAddOptionBar(Panel1);
    const TKalmoraLocationBar bar = KalmoraAddLocationBar(gbxOptionBar);
    lblFoundClients = bar.Found;
    lblLocation = bar.Caption;
    cbxLocations = bar.Locations;
    auto *searchRow = new QWidget(Panel1);
    searchRow->setObjectName(QStringLiteral("pnlSearch"));
    auto *search = new QHBoxLayout(searchRow);
    search->setContentsMargins(2, 2, 2, 2);
    const auto edit = [&](const char *AName, const char *ACaption, int AMaxLength) {
        auto *e = new QLineEdit(searchRow);
        e->setObjectName(QString::fromLatin1(AName));
        e->setMaxLength(AMaxLength);
        KalmoraAddCaptioned(search, QString::fromLatin1(ACaption), e);
        return e;
    };
    // These four boxes are enabled, made read-only and cleared as a group in three separate loops.
    // A further box has to be added to SetSearchBoxesEnabled, SetSearchBoxesReadOnly and
    // ClearSearch as well.
    edtName = edit("edtName", "Name:", 32);
    edtBirthDate = edit("edtBirthDate", "Birthdate:", 16);
    edtFileNumber = edit("edtFileNumber", "File #:", 32);
    edtHomePhone = edit("edtHomePhone", "Home Phone:", 16);
    search->addStretch();
    panel->insertWidget(1, searchRow);
}

void TKalmoraClientListModuleForm::BuildListColumns()
{
    colName = ClientListLocal::AddTextColumn(grdList, "colName", "DISPLAY_NAME");
    colBirthDate = ClientListLocal::AddTextColumn(grdList, "colBirthDate", "BIRTH_DATE");
    colGender = grdList->AddColumn<TKDBImageColumn>();
    colGender->setObjectName(QStringLiteral("colGender"));
    colGender->SetFieldName(QStringLiteral("GENDER"));
    colGender->SetWidth(32);
    colGender->SetAlignment(taCenter);
    colAge = ClientListLocal::AddTextColumn(grdList, "colAge", "AGE");
    colFileNumber = ClientListLocal::AddTextColumn(grdList, "colFileNumber", "FILE_NUMBER");
    colPrimaryProvider = ClientListLocal::AddTextColumn(grdList, "colPrimaryProvider", "PRIMARY_PROVIDER");
    colHomePhone = grdList->AddColumn<TKDBPhoneColumn>();
    colHomePhone->setObjectName(QStringLiteral("colHomePhone"));
    colHomePhone->SetFieldName(QStringLiteral("HOME_PHONE"));
    colDivision = ClientListLocal::AddTextColumn(grdList, "colDivision", "DIVISION");
    colIncidentDescription = ClientListLocal::AddTextColumn(grdList, "colIncidentDescription", "INCIDENT");
    colIncidentDescription->SetOptions(colIncidentDescription->Options() + kcoAutoSize);
    colLocation = ClientListLocal::AddTextColumn(grdList, "colLocation", "LOCATION");
    // Room for a whole name, a formatted phone and each header's caption.
    colName->SetWidth(150);
    colBirthDate->SetWidth(76);
    colAge->SetWidth(36);
    colFileNumber->SetWidth(56);
    colPrimaryProvider->SetWidth(120);
    colHomePhone->SetWidth(104);
    colDivision->SetWidth(100);
    colLocation->SetWidth(130);
    // The row states of the status list; the sex icons "Male" (0) and "Female" (1).
    colStatus->SetImages(KalmoraResourceImages(TKalmoraImageList::Status));
    const QList<QImage> people =
        KalmoraBuildImageList(TKalmoraImageList::KeyInformation, KalmoraImageListBaseSize(TKalmoraImageList::KeyInformation));
    // GenderImage returns a position in this short list, so the order here and the numbers there
    // must change together. Taking the images with value() gives an empty image, not an invalid
    // access, if the source list is shorter.
    colGender->SetImages({people.value(4), people.value(2)});
    // The list keeps the order of its query (InitColumns).
    InitColumns(ClientListLocal::ContactService, ClientListLocal::ListingFunc);
}

// What the status, sex and incident columns show.
void TKalmoraClientListModuleForm::HookColumnTexts()
{
    // The image columns carry an image index as their text: the handler writes a number, not a
    // caption. During a load the text is left alone, since the rows may be about to change.
    colStatus->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        if (!IsUpdating())
            AText = QString::number(StatusImage(ARow));
    };
    colGender->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        AText = QString::number(GenderImage(ARow));
    };
    colGender->OnDrawImage = [this](QObject *, int, int ARow, QPainter &, const QRect &, const QList<QImage> &, int &,
                                    bool &AEnabled) {
        // Search hits take precedence: while there are any, only their icons are drawn enabled.
        // Without hits each icon is enabled, except under option 0, where rows with a discharge
        // date are drawn disabled.
        const bool hits = SearchResults()->Count() > 0;
        AEnabled = (hits && IsSearchHit(ARow)) || (!hits && ListingOption() != 0)
                   || (!hits && ListingOption() == 0 && RowInt(QStringLiteral("DISCHARGE_DATE"), ARow) == 0
                       && RowText(QStringLiteral("DISCHARGE_DATE"), ARow).isEmpty());
    };
    colIncidentDescription->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &,
                                                      TKCellState) {
        if (!IsUpdating())
            AText = IncidentText(ARow);
    };
}

// Discharged rows greyed, no rows added in place, Ctrl+arrows on the search hits.
void TKalmoraClientListModuleForm::HookListRows()
{
    grdList->OnCellFormatting = [this](QObject *S, int C, int R, QString &T, TColor &TC, QFont &F, TKCellState St) {
        // The inherited formatting runs first so that the grey set below has the last word.
        // Focused and highlighted cells return early and keep the colours they were given.
        TKalmoraListModuleForm::grdListCellFormatting(S, C, R, T, TC, F, St);
        if (IsUpdating() || St.Contains(kcsEmpty) || St.Contains(kcsFocused) || St.Contains(kcsHighlighted))
            return;
        // Greying applies only to option 0, where discharged and active clients can stand side by
        // side. A discharged row that is a search hit keeps its normal colour, so it stands out
        // among the greyed ones.
        if (ListingOption() == 0 && !RowText(QStringLiteral("DISCHARGE_DATE"), R).isEmpty()
            && (SearchResults()->Count() == 0 || !IsSearchHit(R)))
            TC = clBtnShadow;
    };
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    // This handler calls the inherited one itself and then reports the new row to SelectClient. An
    // empty grid is left out because it has no row to take an ID from.
    grdList->OnAfterChangeRow = [this](QObject *S, int Old) {
        grdListAfterChangeRow(S, Old);
        if (!grdList->IsEmpty())
            SelectClient(RowID(grdList->CurrentRow()).toInt());
    };
    grdList->OnChangingRow = [this](QObject *, TKShiftState, int, int &ANewRow) {
        // Ctrl+arrows walk the search hits, not the rows.
        if ((QApplication::keyboardModifiers() & Qt::ControlModifier) && SearchResults()->Count() > 0)
            ANewRow = -1;
    };
}

TKalmoraClientListModuleForm::~TKalmoraClientListModuleForm()
{
    // The teardown order counts: first no more messages, then no more dialog callbacks, then the
    // rows. Any of the first two arriving later would run on a form that is partly gone.
    UnsubscribeMessage(ClientListLocal::PatientUpdate);
    if (FDialog) {
        // The callbacks capture this form, so they are cleared before the dialog is deleted; its
        // end could otherwise call ListingRequestEnded in the middle of the destructor.
        FDialog->OnStart = nullptr;
        FDialog->OnTerminate = nullptr;
        delete FDialog.data();
    }
    // The grid is detached before the table goes, so it never points at freed rows. Only a table
    // with tag 0 or less belongs to the form; one with tag 1 is held by the cache and stays.
    TDataSet *shown = dsClientListing;
    dsClientListing = nullptr;
    if (grdList)
        dsGrid->SetDataSet(nullptr);
    if (FListingTag <= 0)
        delete shown;
}

int TKalmoraClientListModuleForm::ListingOption() const
{
    // Without a login user the listing falls back to option 1, the active clients, the same
    // default ModuleOptions uses for a value out of range.
    return LoginUser() ? LoginUser()->ClientListingOption() : 1;
}

int TKalmoraClientListModuleForm::ListingLocationID() const
{
    return LoginUser() ? LoginUser()->ClientListingLocationID() : 0;
}

// Builds the cache key from both filters, so each combination has its own table and revision.
// Location 12 with option 1 gives "12.1", and all locations with option 1 gives "-1.1".
QString TKalmoraClientListModuleForm::CacheKey(int ALocationID, int AOption)
{
    return QStringLiteral("%1.%2").arg(ALocationID).arg(AOption);
}

// ---- view ---------------------------------------------------------------------------

void TKalmoraClientListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // Fetches the lines from which the location box is refilled each time the view is shown. Each
    // line holds a name and a numeric location ID.
    FUserLocations->SetText(VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("UserLocations"),
                                              {TKalmoraClientListModule::ID()})));
}

void TKalmoraClientListModuleForm::KCustomModuleFormViewShowing(QObject *, TKCustomModule *AModule)
{
    // Forgets the client whose notes were last shown, so the first selection after showing the
    // view loads notes and key information again, even for the same client.
    FNoteClientID = -1;
    if (!AModule || !LoginUser())
        return;
    int wanted = ListingLocationID();
    {
        const QSignalBlocker block(cbxLocations);
        cbxLocations->clear();
        for (int i = 0; i < FUserLocations->Count(); ++i) {
            const QString line = FUserLocations->Strings(i);
            QString name, value;
            ParseOption(line, name, value);
            cbxLocations->addItem(name, value.toInt());
        }
        // With a single location there is nothing to choose, so that one replaces whatever was
        // stored. With none, the stored value stays and the box has no item to select.
        if (cbxLocations->count() < 2) {
            if (cbxLocations->count() == 1)
                wanted = cbxLocations->itemData(0).toInt();
        } else {
            cbxLocations->insertItem(0, QStringLiteral("All Locations"), -1);
            // A stored 0 means that no location was chosen yet. The user's login location is then
            // taken if the settings say not to start with all locations; otherwise, or without
            // settings, it becomes -1. A stored -1 or a real ID is kept.
            if (wanted == 0)
                wanted = UserSettings() && !UserSettings()->ClientListingDefaultToAllLocations()
                             ? LoginUser()->LoginLocationID()
                             : -1;
        }
        // Must be stored before LoadClientListing, which reads the location back from the login
        // user and not from the box.
        LoginUser()->SetClientListingLocationID(wanted);
        // The location column is of use only when several locations can be mixed, so it shows for
        // -1 and 0 and hides for a real ID such as 12.
        colLocation->SetVisible(wanted < 1);
        cbxLocations->setCurrentIndex(cbxLocations->findData(wanted));
        cbxLocations->setEnabled(cbxLocations->count() > 1);
    }
    LoadClientListing();
    SubscribeMessage(ClientListLocal::PatientUpdate);
}

void TKalmoraClientListModuleForm::KCustomModuleFormViewResume(QObject *, TKCustomModule *AModule)
{
    // Picks up a change that ClientsChanged could not act on while the view was suspended. The
    // flag is cleared first, so several changes lead to one refresh.
    if (FDataChanged && AModule) {
        FDataChanged = false;
        AModule->Refresh();
    }
}

// ---- listing --------------------------------------------------------------------------

void TKalmoraClientListModuleForm::LoadClientListing()
{
    // A load already under way wins: a second call returns without queuing anything, so requests
    // never overlap.
    if (!Module() || IsUpdating())
        return;
    try {
        Module()->SetContexts(QStringLiteral("SearchBy"), 0);
        Module()->SetContexts(QStringLiteral("SearchContext"), QString());
        BeginUpdate();
        const int option = ListingOption();
        const int location = ListingLocationID();
        // Revision -1 tells that nothing is cached for this key. With a cached entry its own
        // revision is sent, and MergeClientListing treats the answer as changes to that table.
        int rev = -1;
        {
            // The inner scope gives the lock back before the request starts, so the cache is not
            // held during the wait for the server.
            ClientListLocal::TListingLock lock(Caches(), CacheKey(location, option), false);
            if (lock.Entry)
                rev = lock.Entry->Rev;
        }
        CloseWaitBox();
        SetSearchBoxesEnabled(false);
        // Has to be reset before the request starts, since even a request that cannot be prepared
        // ends at once through ListingRequestEnded, which does nothing while the flag is set.
        FRequestEnded = false;
        StartListingRequest({option, location, rev});
    } catch (...) {
        // Without this reset IsUpdating would stay true after a failed start, and each later load
        // would return at its first check.
        FUpdating = false;
        FRequestEnded = true;
        grdList->update();
        throw;
    }
}

void TKalmoraClientListModuleForm::StartListingRequest(const QVariantList &AArgs)
{
    FDialog = new TKalmoraRequestAsyncDialogForm(this);
    // Both callbacks are set before the call is prepared and started, so neither the start nor the
    // end of the request can be missed.
    FDialog->OnStart = [this](QObject *S) { ListingRequestStarted(S); };
    FDialog->OnTerminate = [this](QObject *S) { ListingRequestEnded(S); };
    FDialog->CallFunc(this, QStringLiteral("Please wait while retrieving the data..."), ClientListLocal::ContactService, ClientListLocal::ListingFunc,
                      AArgs);
    if (!FDialog->Prepared()) {
        // No link to the server: nothing will answer, the list stays usable.
        ListingRequestEnded(FDialog);
        // ListingRequestEnded has discarded the dialog through CloseWaitBox, so FDialog must not
        // be used after it.
        return;
    }
    FDialog->Start();
}

void TKalmoraClientListModuleForm::ListingRequestStarted(QObject *)
{
    ReadOnlyWhileLoading(true);
    SuspendMainWindow();
}

void TKalmoraClientListModuleForm::ListingRequestEnded(QObject *)
{
    // The end can be reported by the dialog, by StartListingRequest or by EndLoading. The flag
    // lets only the first one through for each load, and it is set before the work so that a call
    // coming back in during it returns too.
    if (FRequestEnded)
        return;
    FRequestEnded = true;
    TDataSet *ds = dsGrid->DataSet();
    const bool empty = !ds || ds->IsEmpty();
    // The grid and the search boxes open up again only if there are rows; on an empty list they
    // stay read-only.
    grdList->ReadOnly = empty;
    SetSearchBoxesReadOnly(empty);
    cbxLocations->setEnabled(cbxLocations->count() > 1);
    ResumeMainWindow();
    // A request that failed brings no answer: the loading ends here.
    if (IsUpdating()) {
        CloseWaitBox();
        SetSearchBoxesEnabled(true);
        FUpdating = false;
        grdList->update();
    }
}

void TKalmoraClientListModuleForm::EndLoading()
{
    if (!FRequestEnded)
        ListingRequestEnded(FDialog);
}

void TKalmoraClientListModuleForm::CloseWaitBox()
{
    DiscardRequestDialog(FDialog);
}

void TKalmoraClientListModuleForm::ShowListing(TDataSet *ADataSet, int ATag, bool AClear)
{
    TDataSet *previous = dsClientListing;
    // The old tag is saved before it is overwritten, because it decides below whether the old
    // table is the form's to delete. Passing the table that is already shown leaves it attached
    // and alive.
    const int previousTag = FListingTag;
    dsClientListing = ADataSet;
    FListingTag = ATag;
    // The grid lets go of the old rows before they may go.
    if (previous != ADataSet)
        dsGrid->SetDataSet(nullptr);
    OpenList(QString(), ADataSet, AClear);
    if (previous && previous != ADataSet && previousTag <= 0)
        delete previous;
}

// Ends a load with the server's answer, which may be null. There are three outcomes: the answer
// becomes the cached table, its rows are merged into the cached table, or, without a cache entry,
// it is shown as the form's own table.
void TKalmoraClientListModuleForm::MergeClientListing(int ARev, TDataSet *AAnswer)
{
    std::unique_ptr<TDataSet> answer(ClientListLocal::OwnCopy(AAnswer));
    const int option = ListingOption();
    std::exception_ptr failure;
    try {
        // Only option 1 may create a cache entry. The other options use one if it exists, and
        // otherwise their rows live no longer than the form shows them.
        ClientListLocal::TListingLock lock(Caches(), CacheKey(ListingLocationID(), option), option == 1);
        TKalmoraDataSetCache *entry = lock.Entry;
        if (entry) {
            // Merging needs both a known revision and a table to merge into. Otherwise the answer
            // is taken as the whole listing and handed to the entry.
            const bool merge = entry->Rev >= 0 && entry->Dataset();
            if (!merge) {
                entry->SetDataset(answer.release());
            }
            if (TDataSet *cached = entry->Dataset()) {
                cached->DisableControls();
                try {
                    // After a first fill the answer has been released into the entry and is null
                    // here, so the merge loop is skipped. The same happens when the server reports
                    // no changes.
                    const bool hasRows = answer && !answer->IsEmpty();
                    // Tag 1 marks the table as the cache's, so neither ShowListing nor the
                    // destructor deletes it.
                    ShowListing(cached, 1, merge && hasRows);
                    if (merge && hasRows) {
                        bool resort = false;
                        TField *deleted = answer->FieldByName(QStringLiteral("DELETED"));
                        for (answer->First(); !answer->Eof(); answer->Next()) {
                            const QVariant id = answer->FieldByName(QStringLiteral("ID"))->Value();
                            const bool gone = CacheFlag(deleted);
                            // The ID decides what a row means: known and deleted is removed, known
                            // is updated, unknown is added. A deleted row that was never in the
                            // cache is passed over.
                            if (entry->Locate(QStringLiteral("ID"), id)) {
                                if (gone) {
                                    entry->DeleteRecord();
                                    continue;
                                }
                                const QString was = cached->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
                                // UpdateRecord stands first so that it runs for each row, even
                                // when a sort is already due. Only a change of name asks for
                                // sorting, and case does not count: "Smith" to "SMITH" keeps its
                                // place, "Smith" to "Smythe" does not.
                                if (entry->UpdateRecord(answer.get()) && !resort)
                                    resort = was.compare(answer->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString(),
                                                         Qt::CaseInsensitive)
                                             != 0;
                            } else if (!gone && entry->AddRecord(answer.get())) {
                                resort = true;
                            }
                        }
                        // Sorted once after the loop, not per row, and only if a row was added or
                        // renamed. A merge that just deletes rows or changes other fields leaves
                        // the order as it was.
                        if (resort) {
                            entry->SortBy(QString());
                            entry->SortBy(QStringLiteral("DISPLAY_NAME"));
                        }
                    }
                } catch (...) {
                    // Controls are switched on again on the failing path too; otherwise the cached
                    // table would stay cut off from the grid.
                    cached->EnableControls();
                    throw;
                }
                cached->EnableControls();
            }
            // Set only after the rows are in. If the merge throws, the entry keeps its old
            // revision, and the next load asks again from there.
            entry->Rev = ARev;
            if (!entry->Dataset())
                ShowListing(nullptr, 0, true);
        } else {
            TDataSet *shown = answer.release();
            // A fresh copy always differs from what is shown, so the last argument is false only
            // when both the new and the old table are null.
            ShowListing(shown, 0, shown != dsClientListing);
        }
    } catch (...) {
        // The error is kept and thrown at the very end, so the wait box is closed, the boxes are
        // enabled and FUpdating is cleared even after a failed merge.
        failure = std::current_exception();
    }
    FDataChanged = false;
    CloseWaitBox();
    EndLoading();
    // Comes before RestorePosition, which gives the focus to the name box only if that box is
    // enabled.
    SetSearchBoxesEnabled(true);
    FUpdating = false;
    grdList->update();
    UpdateStatusText();
    TKCustomModule *module = Module();
    const int context = module ? module->GetContexts(QStringLiteral("ContextID")).toInt() : -1;
    // Locating alone is not trusted: the ID of the current record is compared as well, so a client
    // who has dropped out of the listing is not selected by mistake. In that case RestorePosition
    // takes over.
    if (UserSettings() && UserSettings()->ClientlistingRestorePosition() && context > 0 && dsClientListing
        && LocateContextID(QStringLiteral("ID"))
        && dsClientListing->FieldByName(QStringLiteral("ID"))->AsInteger() == context)
        SelectClient(context);
    else
        RestorePosition();
    if (failure)
        std::rethrow_exception(failure);
}

void TKalmoraClientListModuleForm::ClientsChanged(int ALocationID)
{
    const int shown = cbxLocations->currentData().isValid() ? cbxLocations->currentData().toInt() : ListingLocationID();
    // With all locations shown and the refresh button switched on, updates are left to the user,
    // who reloads with that button.
    if (shown <= 0 && UserSettings() && UserSettings()->ShowRefreshOnClientListing())
        return;
    TKCustomModule *module = Module();
    // A list for one location ignores changes elsewhere: with 12 shown, a message for 7 is
    // dropped. With -1 or 0 shown, each location counts.
    if (!module || (shown > 0 && ALocationID != shown))
        return;
    if (module->Suspended() || !module->Actived() || IsUpdating()) {
        FDataChanged = true;
        return;
    }
    module->Refresh();
}

bool TKalmoraClientListModuleForm::event(QEvent *AEvent)
{
    if (auto *m = TMessageEvent::Cast(AEvent, WM_SOA_ASYNC_RESULT)) {
        // The parked rows are ours now; freeing them unparks them.
        TDataSet *answer = m->LParam >= 0 ? GetDataSet(int(m->LParam)) : nullptr;
        // The message carries the new revision in WParam and the handle of the rows in LParam. A
        // negative LParam means there are no rows, and the null passed on still ends the load.
        MergeClientListing(int(m->WParam), answer);
        return true;
    }
    if (auto *m = TMessageEvent::Cast(AEvent, WM_KALMORA_PATIENT_UPDATE)) {
        ClientsChanged(int(m->WParam));
        return true;
    }
    return TKalmoraListModuleForm::event(AEvent);
}

// ---- states ---------------------------------------------------------------------------

void TKalmoraClientListModuleForm::SetSearchBoxesEnabled(bool AEnabled)
{
    for (QLineEdit *e : {edtName, edtBirthDate, edtFileNumber, edtHomePhone})
        e->setEnabled(AEnabled);
}

void TKalmoraClientListModuleForm::SetSearchBoxesReadOnly(bool AReadOnly)
{
    for (QLineEdit *e : {edtName, edtBirthDate, edtFileNumber, edtHomePhone})
        e->setReadOnly(AReadOnly);
}

void TKalmoraClientListModuleForm::ReadOnlyWhileLoading(bool ALoading)
{
    grdList->ReadOnly = ALoading;
    SetSearchBoxesReadOnly(ALoading);
    cbxLocations->setEnabled(!ALoading && cbxLocations->count() > 1);
}

// ---- rows -------------------------------------------------------------------------------

int TKalmoraClientListModuleForm::RowInt(const QString &AField, int ARow) const
{
    return RowText(AField, ARow).toInt();
}

QString TKalmoraClientListModuleForm::RowText(const QString &AField, int ARow) const
{
    // The bounds check lets the formatting handlers ask for any row, even one that is gone: they
    // get an empty text, which RowInt turns into 0.
    if (!grdList->IsDataSetAvailable() || ARow < 0 || ARow >= grdList->RowCount())
        return QString();
    return grdList->FieldByName(AField, ARow);
}

// Flags a row whose contact data fails a format check. The postal code is tested only if it is
// filled in and its country has a mask; then the first of the four phone fields that fails settles
// it.
bool TKalmoraClientListModuleForm::NeedsCare(int ARow) const
{
    const QString postal = RowText(QStringLiteral("POSTAL_CODE"), ARow).trimmed();
    if (!postal.isEmpty()) {
        const QString mask = PostalCodeFormat(RowInt(QStringLiteral("COUNTRY_ID"), ARow));
        if (!mask.isEmpty() && MatchEditMask(mask, postal) != 0)
            return true;
    }
    for (const char *field : {"HOME_PHONE", "WORK_PHONE", "OTHER_PHONE", "FAX"})
        if (!IsValidPhoneNumber(RowText(QString::fromLatin1(field), ARow)))
            return true;
    return false;
}

int TKalmoraClientListModuleForm::StatusImage(int ARow) const
{
    const bool unapproved = RowText(QStringLiteral("WEB_APPROVED"), ARow) == QLatin1String("N");
    // Unapproved rows get image 6, except under option 3, where the listing itself is about them
    // and the contact data check decides instead. The result there is 1 for a row that fails the
    // check and -1 for one that passes.
    if (ListingOption() == 3 || !unapproved)
        return NeedsCare(ARow) ? 1 : -1;
    return 6;
}

int TKalmoraClientListModuleForm::GenderImage(int ARow) const
{
    const QString gender = RowText(QStringLiteral("GENDER"), ARow);
    if (gender == QLatin1String("M"))
        return 0;
    if (gender == QLatin1String("F"))
        return 1;
    return -1;
}

QString TKalmoraClientListModuleForm::IncidentText(int ARow) const
{
    const QString incident = RowText(QStringLiteral("INCIDENT"), ARow);
    const QString date = RowText(QStringLiteral("CONTACT_DATE"), ARow);
    return date.isEmpty() ? incident : date + QStringLiteral("  ") + incident;
}

// ---- selection and opening ------------------------------------------------------------

void TKalmoraClientListModuleForm::SelectClient(int AClientID)
{
    TKCustomModule *module = Module();
    if (!module || grdList->IsEmpty())
        return;
    // The context is what RestorePosition and MergeClientListing later read to find the client
    // again. Selecting -1 therefore cancels the stored position, while the last client kept for
    // the schedule stays as it was.
    module->SetContexts(QStringLiteral("ContextID"), AClientID);
    if (AClientID > 0 && LoginUser()) {
        LoginUser()->SetScheduleLastClientID(AClientID);
        LoginUser()->SetScheduleLastLocationID(0);
    }
    // Row changes and focus events can name the same client repeatedly; this keeps the notes and
    // key information from being fetched again each time.
    if (AClientID == FNoteClientID)
        return;
    FNoteClientID = AClientID;
    if (UserSettings() && UserSettings()->ShowNotesInListView())
        ShowNotes(AClientID, QStringLiteral("PT"), -1);
    else
        CallFunc(QString(), QStringLiteral("ShowAllergiesNote"), {AClientID});
    ShowKeyInformation(AClientID, -1);
}

void TKalmoraClientListModuleForm::OpenCurrentClient()
{
    if (grdList->IsEmpty())
        return;
    const int row = grdList->CurrentRow();
    const int id = RowInt(QStringLiteral("ID"), row);
    const int location = RowInt(QStringLiteral("LOCATION_ID"), row);
    // The right is checked for the location of the row, not the one chosen in the filter, because
    // a list of all locations mixes rows under different rights.
    if (id > 0 && Granted(ClientListLocal::ClientRecordID, KALMORA_PERMISSION_ACCESS, location))
        OpenClient(id, location);
}

void TKalmoraClientListModuleForm::ClearSearch()
{
    ClearSearchResults();
    for (QLineEdit *e : {edtName, edtBirthDate, edtFileNumber, edtHomePhone}) {
        // Signals are blocked per box, so clearing does not look like typing to whatever listens
        // to the boxes.
        const QSignalBlocker block(e);
        e->clear();
    }
    grdList->update();
}

void TKalmoraClientListModuleForm::cbxLocationsListItemChange()
{
    TKCustomModule *module = Module();
    if (!module || module->Suspended() || cbxLocations->currentIndex() < 0 || !LoginUser())
        return;
    const int location = cbxLocations->currentData().toInt();
    LoginUser()->SetClientListingLocationID(location);
    colLocation->SetVisible(location < 1);
    // Selections and search hits refer to the old rows, so both are dropped before the new listing
    // is requested.
    ClearSelections();
    ClearSearch();
    LoadClientListing();
    if (edtName->isVisible())
        edtName->setFocus();
}

bool TKalmoraClientListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == grdList) {
        if (AEvent->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(AEvent);
            bool handled = false;
            grdListKeyDown(k->key(), k->modifiers(), handled);
            if (handled)
                return true;
        } else if (AEvent->type() == QEvent::MouseButtonDblClick) {
            if (!IsUpdating())
                OpenCurrentClient();
            // The double click is consumed even during a load, when no client is opened.
            return true;
        } else if (AEvent->type() == QEvent::FocusIn) {
            // The inherited handling goes first and its result is returned; selecting the current
            // client is only an addition to it.
            bool handled = TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
            if (!grdList->IsEmpty() && !IsUpdating())
                SelectClient(RowID(grdList->CurrentRow()).toInt());
            return handled;
        }
    }
    return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
}

void TKalmoraClientListModuleForm::grdListKeyDown(int AKey, Qt::KeyboardModifiers AModifiers, bool &AHandled)
{
    if (IsUpdating() || grdList->IsEmpty())
        return;
    if (AKey == Qt::Key_Return || AKey == Qt::Key_Enter) {
        OpenCurrentClient();
        AHandled = true;
    } else if (AKey == Qt::Key_Delete) {
        actDeleteRecords->Execute();
        AHandled = true;
    } else if ((AKey == Qt::Key_Up || AKey == Qt::Key_Down) && (AModifiers & Qt::ControlModifier)
               && !(QApplication::mouseButtons() & Qt::LeftButton) && SearchResults()->Count() > 0) {
        const QString current = RowID(grdList->CurrentRow());
        // If the current row is hit 3 while the search index is still 1, the index is moved to 3
        // first, so Ctrl+Down goes on from there. A row that is no hit gives -1, and the step
        // starts from the old index.
        const int at = SearchResults()->IndexOf(current);
        // The row the user stands on becomes the current hit, both ways.
        if (at >= 0 && at != SearchIndex())
            LocateSearchResult(at, false);
        if (AKey == Qt::Key_Up)
            SearchPrevious();
        else
            SearchNext();
        AHandled = true;
    }
}

// ---- overrides ----------------------------------------------------------------------

void TKalmoraClientListModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraListModuleForm::BeforeApply(ADataSetName, AAllow);
    // The list shows; it never sends what the grid holds.
    AAllow = false;
    // Refusing the apply is not enough on its own: pending changes are dropped as well, so they do
    // not linger in the form.
    ClearChanges();
}

void TKalmoraClientListModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraListModuleForm::GetHotKeys(AText);
    const QPair<const char *, const char *> keys[] = {{"Enter", "Client Detail"},
                                                      {"Ctrl+Down/Up Arrow", "Next/Prev Match"}};
    for (const auto &k : keys)
        AText += QStringLiteral("  <b>%1</b> [%2]").arg(QLatin1String(k.first), QLatin1String(k.second));
}

void TKalmoraClientListModuleForm::EventOccurred(int AEventID, int AEventResult)
{
    TKalmoraListModuleForm::EventOccurred(AEventID, AEventResult);
    if (AEventID == ClientListLocal::DischargeDialogID && AEventResult == 1 && Module())
        Module()->Refresh();
}

bool TKalmoraClientListModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    // OptionID selects the request: 0 reads the current choice, 1 supplies the list of choices
    // unless one was passed in, 2 tells whether a change is possible now, and 3 applies a choice.
    bool result = TKalmoraListModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    const auto current = [this] {
        for (int i = 0; i < FClientListOptions->Count(); ++i) {
            QString name, value;
            ParseOption(FClientListOptions->Strings(i), name, value);
            if (value.toInt() == ListingOption())
                return FClientListOptions->Strings(i);
        }
        return FClientListOptions->Strings(1);
    };
    switch (OptionID) {
    case 0:
        AOption = current();
        break;
    case 1:
        if (AOption.isEmpty())
            AOption = FClientListOptions->Text();
        break;
    case 2:
        result = !IsUpdating();
        break;
    case 3: {
        if (IsUpdating()) {
            // A choice made during a load is not applied; the caller gets the current one back, so
            // its display can match the list.
            AOption = current();
            break;
        }
        QString name, value;
        int option = ParseOption(AOption, name, value);
        // Values outside 0 to 3 become 1, so a 7 loads the active clients.
        if (option < 0 || option > 3)
            option = 1;
        ClearSelections();
        ClearSearch();
        // Clears the stored client before the load, so the new listing does not jump back to a
        // client chosen under the old option.
        SelectClient(-1);
        if (LoginUser())
            LoginUser()->SetClientListingOption(option);
        LoadClientListing();
        break;
    }
    default:
        break;
    }
    return result;
}

void TKalmoraClientListModuleForm::RestorePosition()
{
    actRefresh->SetVisible(UserSettings() && UserSettings()->ShowRefreshOnClientListing());
    TKCustomModule *module = Module();
    const int context = module ? module->GetContexts(QStringLiteral("ContextID")).toInt() : -1;
    // The inherited restore is used only if the user wants it and a client is stored; otherwise
    // the name box gets the focus, ready for a new search.
    if (UserSettings() && UserSettings()->ClientlistingRestorePosition() && context > 0) {
        TKalmoraListModuleForm::RestorePosition();
        return;
    }
    if (edtName->isVisible() && edtName->isEnabled())
        edtName->setFocus();
}

void TKalmoraClientListModuleForm::FocusFirstControl()
{
    // During a load the name box is disabled, so the inherited choice of control applies then.
    if (edtName->isVisible() && edtName->isEnabled())
        edtName->setFocus();
    else
        TKalmoraListModuleForm::FocusFirstControl();
}

void TKalmoraClientListModuleForm::ClearSelections()
{
    FSelectedClients->Clear();
    FSelectedLocations->Clear();
    TKalmoraListModuleForm::ClearSelections();
}

void TKalmoraClientListModuleForm::ClearSearchResults()
{
    TKalmoraListModuleForm::ClearSearchResults();
    lblFoundClients->hide();
}

namespace {
// Nothing refers to this object by name: its constructor runs during static initialisation, before
// any form exists.
TKalmoraModuleRegistrar<TKalmoraClientListModule> ClientListRegistrar;
} // namespace
