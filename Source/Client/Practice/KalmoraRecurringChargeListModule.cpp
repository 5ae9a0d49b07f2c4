/*
 * Shows recurring charges in an editable grid and turns the selected ones into posted charges.
 * When the view is initialized it fills the combo lists and the billing location, then LoadList
 * fetches rows for the LocationID kept in the module's contexts, which the location choice and the
 * searches share. Processing runs inward from ProcessSelected through ProcessCharges and
 * ProcessCharge to PostDueCharge, which prices a due row, applies the billing rules, completes it
 * and posts it. A TKalmoraRecurringChargeRun travels through those calls, gathering skipped rows,
 * warnings and whether the run stopped early. Each step tells its caller either to carry on or to
 * end the whole run.
 */
#include "KalmoraRecurringChargeListModule.h"
#include "Catalogue/KalmoraActionRights.h"


#include "DB.h"
#include "DateUtils.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraBillingRules.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraNewTransaction.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraCodeTableLists.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraChargePosting.h"
#include "Shell/KalmoraFormText.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "FieldFormat.h"
#include "LocaleFormat.h"
#include "KalmoraClasses.Charges.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <exception>
#include <memory>

namespace KalmoraRecurringChargeListModuleLocal {

// Nothing reads this object: constructing it during static initialization is its whole use, so it
// must stay even though it looks unreferenced.
const TKalmoraModuleRegistrar<TKalmoraRecurringChargeListModule> Registrar;

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// LoadList opens the list under this name and OnEditAccept marks changes under it, so both must
// keep using the same constant.
const QString DataSetName = QStringLiteral("List.RecurringCharge");
const QString Title = QStringLiteral("Recurring Charge");

} // namespace KalmoraRecurringChargeListModuleLocal

TKalmoraRecurringChargeListModule::TKalmoraRecurringChargeListModule(QObject *AOwner) : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("charge(s)");
}

TKCustomModuleFormClass TKalmoraRecurringChargeListModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraRecurringChargeListModuleForm>();
}

// ---------------------------------------------------------------------------

TKDBCustomColumn *TKalmoraRecurringChargeListModuleForm::AddColumn(TKDBCustomColumn *AColumn, const char *AField,
                                                                  const QString &ACaption, bool AEdit)
{
    AColumn->setObjectName(QStringLiteral("col") + QString::fromLatin1(AField));
    AColumn->SetFieldName(QString::fromLatin1(AField));
    AColumn->Header()->SetCaption(ACaption);
    TKColumnOptions options = AColumn->Options() - kcoCanSort;
    AColumn->SetOptions(AEdit ? options + kcoCanEdit : options - kcoCanEdit);
    return AColumn;
}

// The handlers built here capture the form and read members such as colIncident and edtName when
// they run, so those members must be set before the first grid or key event, not before the
// handler is assigned.
TKalmoraRecurringChargeListModuleForm::TKalmoraRecurringChargeListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    using namespace KalmoraRecurringChargeListModuleLocal;
    setObjectName(QStringLiteral("KalmoraRecurringChargeListModuleForm"));
    setWindowTitle(Title);
    grdList->SetOptions(grdList->Options() + kgoUseDefaultValues);
    // Y and N are also what the default handler writes into HOLD and what the status column tests
    // in PROCESSED, so the three places have to agree.
    grdList->TrueString = QStringLiteral("Y");
    grdList->FalseString = QStringLiteral("N");
    BuildColumns();
    BuildOptionBar();
    BuildActions();
    BindGrid();
}

void TKalmoraRecurringChargeListModuleForm::BuildColumns()
{
    // Returns the typed column so that its Items can be filled later. Day of month is filled just
    // below because its choices are fixed; the incident, fee, provider and payment method lists
    // are loaded when the view is initialized.
    const auto combo = [this](const char *AField, const QString &ACaption) {
        auto *c = grdList->AddColumn<TKDBComboBoxColumn>();
        c->Style = TKDBComboStyle::kbsDropdownList;
        AddColumn(c, AField, ACaption, true);
        return c;
    };
    colIncident = combo("INCIDENT_ID", QStringLiteral("Client/Incident"));
    colFee = combo("FEE_ID", QStringLiteral("Fee Code"));
    colProvider = combo("PROVIDER_ID", QStringLiteral("Provider"));
    auto *rate = grdList->AddColumn<TKDBNumberColumn>();
    rate->FormatMask = LocaleFormat::MoneyMask();
    rate->Precision = 2;
    AddColumn(rate, "RATE", QStringLiteral("Rate"), true);
    colDayOfMonth = combo("DAY_OF_MONTH", QStringLiteral("Day of Month"));
    // Items use the form "caption=value", and here both sides are the same number, from "1=1" to
    // "31=31".
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QStringLiteral("%1=%1").arg(d);
    colDayOfMonth->Items = days;
    auto *period = grdList->AddColumn<TKDBNumberColumn>();
    period->TextBefore = QStringLiteral("Every ");
    period->TextAfter = QStringLiteral(" Month(s)");
    AddColumn(period, "PERIOD_IN_MONTH", QStringLiteral("Period"), true);
    AddColumn(grdList->AddColumn<TKDBCheckBoxColumn>(), "HOLD", QStringLiteral("Hold"), true);
    colPaymentMethod = combo("PAYMENTMETHOD_ID", QStringLiteral("Payment Method"));
    AddColumn(grdList->AddColumn<TKDBTextColumn>(), "DESCRIPTION", QStringLiteral("Service Description"), true)
        ->SetMaxLength(128);
    AddColumn(grdList->AddColumn<TKDBDateColumn>(), "LAST_CHARGED_DATE", QStringLiteral("Last Charged"), false);
    // Not editable because it follows the incident: SetRowIncident rewrites it whenever another
    // incident is chosen in the row.
    AddColumn(grdList->AddColumn<TKDBTextColumn>(), "INCIDENT_DESCRIPTION", QStringLiteral("Incident"), false);
}

// The billing location and the name search above the list.
void TKalmoraRecurringChargeListModuleForm::BuildOptionBar()
{
    gbxOptions = KalmoraCodeTables::NewOptionBar(Panel1, QStringLiteral("gbxOptions"));
    auto *bar = static_cast<QHBoxLayout *>(gbxOptions->layout());
    cbxLocations = KalmoraCodeTables::AddLocationChoice(this, gbxOptions, QStringLiteral("BILLING LOCATION:"),
                                                        [this](int AID) { ChooseLocation(AID); });
    bar->addSpacing(12);
    edtName = new QLineEdit(gbxOptions);
    bar->addWidget(KalmoraCaptionFor(edtName, QStringLiteral("Name:")));
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(32);
    edtName->setMaximumWidth(200);
    QAction *find = edtName->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::TrailingPosition);
    // A search that finds nothing, or an empty name, puts the cursor back in the box so the user
    // can type again.
    connect(find, &QAction::triggered, this, [this] {
        if (!SearchByName(edtName->text()))
            edtName->setFocus();
    });
    // Routes the box's focus events through eventFilter, which clears it on entry and searches on
    // leaving.
    edtName->installEventFilter(this);
    bar->addWidget(edtName);
    bar->addStretch();
}

// The list's own actions for recurring charges, then the screen's action rows.
void TKalmoraRecurringChargeListModuleForm::BuildActions()
{
    actNewRecord->SetHint(QStringLiteral("Create new recurring charge"));
    actSelectCurrent->SetHint(QStringLiteral("Select current recurring charge"));
    actDeselectCurrent->SetHint(QStringLiteral("Deselect current recurring charge"));
    actSelectAll->SetHint(QStringLiteral("Select all recurring charges"));
    actDeselectAll->SetHint(QStringLiteral("Deselect all recurring charges"));
    actPrint->SetHint(QStringLiteral("Print recurring charge list"));
    actDeleteRecords->SetHint(QStringLiteral("Delete selected recurring charge(s)"));
    // Earlier search matches and the typed name are dropped before the list's usual insert runs,
    // so Ctrl+Down and Ctrl+Up have no old matches to step through once the new row is there.
    actNewRecord->OnExecute = [this](TCustomAction *A) {
        ClearSearchResults();
        edtName->clear();
        actNewRecordExecute(A);
    };

    // The actions that need the current row and a right of their own.
    const auto rowHas = [this](const char *AField, QList<int> ARights) -> std::function<bool()> {
        const QString field = QString::fromLatin1(AField);
        return [this, field, ARights] {
            bool granted = false;
            for (int right : ARights)
                granted = granted || Granted(right, KALMORA_PERMISSION_ACCESS, -1);
            return !grdList->IsEmpty() && VarToInt(grdList->FieldByName(field, grdList->CurrentRow())) > 0 && granted;
        };
    };
    // The client and incident are read when the action is run, not when it is built, so the action
    // follows the current row. On an empty grid both arrive as 0.
    const auto forRow = [this](std::function<void(int AClient, int AIncident)> ARun) -> std::function<void()> {
        return [this, ARun] { ARun(RowInt("CLIENT_ID"), RowInt("INCIDENT_ID")); };
    };
    AddActionRows(actPublics, {
        {nullptr, "actSep3", "-", nullptr, -1, nullptr, nullptr},
        {&actProcess, "actProcess", "Process selected recurring charge(s)", nullptr, -1,
         [this] {
             // Conditions go from cheap to costly: MayPostFlagged walks the whole grid and is
             // reached only when something is selected and the processing right is held.
             return !grdList->IsEmpty() && Selections()->Count() > 0 && Granted(KalmoraActionRights::ProcessRecurringCharges, KALMORA_PERMISSION_ACCESS, -1)
                    && MayPostFlagged();
         },
         [this] { ProcessSelected(); }},
        {&actProduceInvoices, "actProduceInvoices", "Produce invoice(s)", nullptr, -1, rowHas("INCIDENT_ID", {KalmoraActionRights::ClientInvoicing, KalmoraActionRights::PayorInvoicing}),
         forRow([this](int, int AIncident) {
             // Edits still held by the list are applied before the invoice is produced from the
             // same incident.
             ApplyChanges();
             ProduceIncidentInvoice(AIncident, QString());
         })},
        {nullptr, "actSep4", "-", nullptr, -1, nullptr, nullptr},
        {&actActivityByService, "actActivityByService", "Activity by service", nullptr, -1, rowHas("INCIDENT_ID", {KalmoraScreens::ClientServices}),
         forRow([this](int AClient, int AIncident) {
             // The enabling test looks at INCIDENT_ID alone, so a row with an incident but no
             // client could still get here; both are tested before the screen opens.
             if (AClient > 0 && AIncident > 0)
                 OpenClientServices(AClient, AIncident);
         }),
         QKeySequence(Qt::Key_F5)},
        {&actActivityByInvoice, "actActivityByInvoice", "Activity by invoice", nullptr, -1, rowHas("INCIDENT_ID", {KalmoraScreens::ClientInvoices}),
         forRow([this](int AClient, int AIncident) { OpenClientInvoices(AClient, AIncident); }), QKeySequence(Qt::Key_F6)},
        {&actActivityByProgressNote, "actActivityByProgressNote", "Activity by progress note", nullptr, -1,
         rowHas("INCIDENT_ID", {KalmoraScreens::ClientNotes}), forRow([this](int AClient, int AIncident) {
             ApplyChanges();
             OpenClientProgressNotes(AClient, AIncident, QString());
         })},
        {&actActivityByDocument, "actActivityByDocument", "Activity by document", nullptr, -1, rowHas("INCIDENT_ID", {KalmoraScreens::ClientDocuments}),
         forRow([this](int AClient, int AIncident) { OpenClientDocuments(AClient, AIncident); })},
        {&actContactLogs, "actContactLogs", "Client contact logs", nullptr, -1, rowHas("CLIENT_ID", {KalmoraScreens::ContactLogs}),
         forRow([this](int AClient, int) { OpenContactLogs(AClient); })},
        {nullptr, "actSep5", "-", nullptr, -1, nullptr, nullptr},
        {&actAccountSummary, "actAccountSummary", "Account summary", nullptr, -1, rowHas("CLIENT_ID", {KalmoraScreens::ClientAccountSummary}),
         forRow([this](int AClient, int) { OpenClientAccountSummary(AClient); })},
        {&actClientDetail, "actClientDetail", "Client/Group detail", nullptr, -1, rowHas("CLIENT_ID", {KalmoraScreens::ClientRecord}),
         forRow([this](int AClient, int) {
             // Only a CONTACT_TYPE of exactly "PT" opens as a client; any other value, an empty
             // one included, opens as a group.
             if (grdList->FieldByName(QStringLiteral("CONTACT_TYPE"), grdList->CurrentRow()) == QLatin1String("PT"))
                 OpenClient(AClient, 0);
             else
                 OpenGroup(AClient);
         }),
         QKeySequence(), false},
        {&actSearch, "actSearch", "Search", nullptr, -1, nullptr, [this] { edtName->setFocus(); }, QKeySequence(Qt::Key_F3),
         false},
        // The delete action goes last.
        {nullptr, "actSep6", "-", nullptr, -1, nullptr, nullptr},
    });
}

// The grid's defaults, edits, keys and the status column.
void TKalmoraRecurringChargeListModuleForm::BindGrid()
{
    // Fields not named here keep the value they came with. ID is drawn from a server sequence, so
    // asking for a new row's ID costs a call and uses up a number even if the row is later
    // abandoned. A new charge otherwise starts on day 1, every 1 month, not on hold and not
    // processed.
    grdList->OnDefaultValue = [this](QObject *, const QString &AField, QString &AValue) {
        if (AField == QLatin1String("ID"))
            AValue = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                       {QStringLiteral("SEQ_RECURRINGCHARGE"), 1}));
        else if (AField == QLatin1String("DAY_OF_MONTH") || AField == QLatin1String("PERIOD_IN_MONTH"))
            AValue = QStringLiteral("1");
        else if (AField == QLatin1String("HOLD") || AField == QLatin1String("PROCESSED"))
            AValue = QStringLiteral("N");
    };
    grdList->OnEditAccept = [this](QObject *, int ACol, int, QString &, bool &) {
        // Columns after the flags and the status are the charge's own.
        if (ACol > 1)
            MarkChanged(KalmoraRecurringChargeListModuleLocal::DataSetName);
    };
    // Only a change of incident has consequences for other fields, since the row's client and
    // incident description are derived from it.
    grdList->OnChange = [this](QObject *, int ACol, int ARow) {
        if (grdList->Columns()->GetItem(ACol) == colIncident)
            SetRowIncident(ARow, VarToInt(grdList->FieldByName(QStringLiteral("INCIDENT_ID"), ARow)));
    };
    // Setting Key to 0 marks the key as used up. Ctrl with Up or Down is taken over only while
    // there are search matches; without matches the key is left untouched for the grid's normal
    // handling.
    grdList->OnKeyDown = [this](QObject *, int &Key, TKShiftState Shift) {
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            actClientDetail->Execute();
            Key = 0;
        } else if (Shift.Contains(ssCtrl) && Key == Qt::Key_Down && SearchResults()->Count() > 0) {
            SearchNext();
            Key = 0;
        } else if (Shift.Contains(ssCtrl) && Key == Qt::Key_Up && SearchResults()->Count() > 0) {
            SearchPrevious();
            Key = 0;
        }
    };
    // The list's own row handler is called by hand and first, because assigning this property
    // replaces whatever handler was there before.
    grdList->OnAfterChangeRow = [this](QObject *Sender, int OldRow) {
        grdListAfterChangeRow(Sender, OldRow);
        ShowRowNotes();
    };
    // The status column marks a charge processed in this period.
    colStatus->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        AText = grdList->FieldByName(QStringLiteral("PROCESSED"), ARow) == QLatin1String("Y") ? QStringLiteral("4")
                                                                                               : QString();
    };
}

// Gives 0 for an empty grid, which callers treat as no client or no incident. This avoids reading
// a current row that doesn't exist.
int TKalmoraRecurringChargeListModuleForm::RowInt(const char *AField) const
{
    return grdList->IsEmpty() ? 0 : VarToInt(grdList->FieldByName(QString::fromLatin1(AField), grdList->CurrentRow()));
}

// Parts that are missing leave no trace: name, birth date and description give "Name
// (date)|Description", an invalid date drops the brackets, and an empty description drops the bar
// as well.
QString TKalmoraRecurringChargeListModuleForm::IncidentCaption(const QString &ADisplayName, const QDate &ABirthDate,
                                                               const QString &ADescription)
{
    QString text = ADisplayName;
    if (ABirthDate.isValid())
        text += QStringLiteral(" (") + FieldFormat::DisplayDate(ABirthDate) + QLatin1Char(')');
    if (!ADescription.isEmpty())
        text += QLatin1Char('|') + ADescription;
    return text;
}

// Loads the combo lists before the rows. With two or more locations an "all" entry with value 0 is
// put in front; with exactly one, that location is forced into the LocationID context; with none,
// the context stays as it was. If the incident query gives no data set, the list of charges is not
// loaded at all.
void TKalmoraRecurringChargeListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraRecurringChargeListModuleLocal;
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    // Pending edits are applied before the combo lists they were picked from are replaced.
    ApplyChanges();
    BeginUpdate();
    std::unique_ptr<TDataSet> incidents;
    // BeginUpdate must be matched on every way out, so a failing server call ends the update
    // before the exception moves on.
    try {
        colFee->Items = VarToLines(LookUpFees(-1, true));
        QStringList locations = VarToLines(CallFunc(Lookup, QStringLiteral("UserLocations_CodeName"), {-1}));
        if (locations.size() >= 2)
            locations.prepend(QStringLiteral("<All Billing Locations>=0"));
        else if (locations.size() == 1)
            Module()->SetContexts(QStringLiteral("LocationID"), TKCustomComboBox::ValuePart(locations.first()).toInt());
        cbxLocations->SetItems(locations);
        // Runs after SetItems so that the value being selected is already among the choices, and
        // after the single-location case above has written the context.
        cbxLocations->SetAsInteger(Module()->GetContexts(QStringLiteral("LocationID")).toInt());
        incidents.reset(OpenQuery(Lookup, QStringLiteral("RECURRINGCHARGE_INCIDENTS"), QVariantList{}));
        QStringList items;
        // Each item ends in "=" and the incident ID, so the grid shows the caption while
        // INCIDENT_ID stores the number: incident 57 with no birth date becomes
        // "Name|Description=57".
        if (incidents)
            for (incidents->First(); !incidents->Eof(); incidents->Next())
                items << IncidentCaption(incidents->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString(),
                                         incidents->FieldByName(QStringLiteral("BIRTH_DATE"))->AsDate(),
                                         incidents->FieldByName(QStringLiteral("DESCRIPTION"))->AsString())
                             + QLatin1Char('=') + incidents->FieldByName(QStringLiteral("ID"))->AsString();
        colIncident->Items = items;
        colPaymentMethod->Items = VarToLines(CallFunc(Lookup, QStringLiteral("PaymentTypes"), {QString(), -1, -1, KalmoraPracticeCountry()}));
        colProvider->Items = VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {-1}));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    if (!incidents)
        return;
    LoadList();
}

// Reloads from scratch for the location in the module's context. Search matches, the typed name
// and the search contexts are reset first, because they belong to the rows about to be replaced.
void TKalmoraRecurringChargeListModuleForm::LoadList()
{
    using namespace KalmoraRecurringChargeListModuleLocal;
    TKCustomModule *module = Module();
    if (!module)
        return;
    ClearSearchResults();
    edtName->clear();
    module->SetContexts(QStringLiteral("SearchBy"), 0);
    module->SetContexts(QStringLiteral("SearchContext"), QString());
    TDataSet *rows = CreateQuery(Operation, QStringLiteral("RECURRINGCHARGES"), {QStringLiteral("BillingLocationID")},
                                 {module->GetContexts(QStringLiteral("LocationID")).toInt()});
    // The grid lets go of its old data set only when a new one has arrived; a failed query leaves
    // it attached.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(DataSetName, rows, true);
}

// If the pending changes can't be sent, the method returns before touching the context, so the
// loaded rows and LocationID still belong together.
void TKalmoraRecurringChargeListModuleForm::ChooseLocation(int ALocationID)
{
    if (!Module())
        return;
    // Another office's charges replace the rows: an unsaved edit goes first.
    if (!SendChanges())
        return;
    Module()->SetContexts(QStringLiteral("LocationID"), ALocationID);
    LoadList();
    // Focus goes to the grid only when it is on screen, as the choice may be made while the form
    // is hidden.
    if (grdList->isVisible())
        grdList->setFocus();
}

// Asks the server for the IDs of charges whose client matches and keeps them as the search results
// that SearchNext and SearchPrevious step through. Returns false for a blank name, without a
// server call, and otherwise whatever SearchFirst reports. Old matches are cleared before the
// call, so a failing search leaves none behind.
bool TKalmoraRecurringChargeListModuleForm::SearchByName(const QString &AName)
{
    TKCustomModule *module = Module();
    if (!module || AName.trimmed().isEmpty())
        return false;
    module->SetContexts(QStringLiteral("SearchBy"), 1);
    module->SetContexts(QStringLiteral("SearchContext"), AName);
    ClearSearchResults();
    // A combo with no valid choice counts as 0, the same value the "all locations" entry carries.
    const int location = cbxLocations->ValueExists() ? cbxLocations->AsInteger() : 0;
    for (const QString &id : VarToLines(
             CallFunc(KalmoraRecurringChargeListModuleLocal::Lookup, QStringLiteral("SearchRecurringChargeByClient"),
                      {AName, location})))
        SearchResults()->Add(id.trimmed());
    return SearchFirst();
}

// Both fields are written even when no incident is found: an ID of 0, a null data set or an empty
// one leaves the two strings empty, which wipes the previous incident's client and description
// instead of leaving them beside the new ID.
void TKalmoraRecurringChargeListModuleForm::SetRowIncident(int ARow, int AIncidentID)
{
    QString description, client;
    if (AIncidentID > 0) {
        std::unique_ptr<TDataSet> incident(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_DETAIL"),
                                                     {QStringLiteral("IncidentID")}, {AIncidentID}));
        if (incident && !incident->IsEmpty()) {
            description = incident->FieldByName(QStringLiteral("DESCRIPTION"))->AsString();
            client = incident->FieldByName(QStringLiteral("CLIENT_ID"))->AsString();
        }
    }
    grdList->ApplyChange(QStringLiteral("INCIDENT_DESCRIPTION"), ARow, description);
    grdList->ApplyChange(QStringLiteral("CLIENT_ID"), ARow, client);
}

bool TKalmoraRecurringChargeListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Leaving the box with text in it starts the search. On a miss the focus is pulled back, and
    // that FocusIn clears the text, so the next attempt to leave finds an empty box and is let
    // through. Without the clearing a name with no match would hold the user in the field. The
    // visibility test keeps a form that is being hidden from grabbing the focus.
    if (AWatched == edtName) {
        if (AEvent->type() == QEvent::FocusIn) {
            ClearSearchResults();
            edtName->clear();
            ShowNotes(-1, QStringLiteral("PT"), -1);
        } else if (AEvent->type() == QEvent::FocusOut && !edtName->text().isEmpty()) {
            if (!SearchByName(edtName->text()) && edtName->isVisible())
                edtName->setFocus();
        }
    }
    // The event is always passed on to the base class, so the line edit still handles its own
    // focus changes.
    return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
}

void TKalmoraRecurringChargeListModuleForm::grdListEnter()
{
    TKalmoraListModuleForm::grdListEnter();
    ShowRowNotes();
}

// Shows notes and key information for the current row when the user's settings ask for it. Nothing
// happens without a module or settings, on an empty grid, or while the module's ContextID is not
// above zero.
void TKalmoraRecurringChargeListModuleForm::ShowRowNotes()
{
    TKCustomModule *module = Module();
    const TKalmoraUserSettings *settings = UserSettings();
    if (!module || !settings || !settings->ShowNotesInListView() || grdList->IsEmpty())
        return;
    if (module->GetContexts(QStringLiteral("ContextID")).toInt() <= 0)
        return;
    const int client = RowInt("CLIENT_ID"), incident = RowInt("INCIDENT_ID");
    // The last client and incident shown are remembered, so moving between two charges of the same
    // incident doesn't load the same notes again.
    if (client == FNoteClientID && incident == FNoteIncidentID)
        return;
    FNoteClientID = client;
    FNoteIncidentID = incident;
    ShowNotes(client, QStringLiteral("PT"), incident);
    ShowKeyInformation(client, incident);
}

// These hints describe the keys handled in the grid's OnKeyDown and have to change together with
// it.
void TKalmoraRecurringChargeListModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraListModuleForm::GetHotKeys(AText);
    AText += QStringLiteral("  <b>Enter</b> [Client details]");
    AText += QStringLiteral("  <b>Ctrl+Down/Up Arrow</b> [Next/Prev Match]");
}

// Returns false when the user declines or there is no dialog to ask with, and then nothing is sent
// to the server. A failing call leaves by exception, so true means the call went through.
bool TKalmoraRecurringChargeListModuleForm::DeleteRecords(const QString &AIDs)
{
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete the recurring charge(s)?")))
        return false;
    CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"),
             {QStringLiteral("TBL_RECURRNINGCHARGES"), AIDs});
    return true;
}

// ---- processing -----------------------------------------------------------------

bool TKalmoraRecurringChargeListModuleForm::MayPostFlagged() const
{
    const TKalmoraUser *user = LoginUser();
    if (!user)
        return false;
    const bool others = Granted(KalmoraActionRights::PostForOtherProviders, KALMORA_PERMISSION_ACCESS, -1);
    // A flagged charge posts under its own provider.
    for (int r = 0; r < grdList->RowCount(); ++r)
        if (Selections()->IndexOf(VarToStr(grdList->FieldByName(QStringLiteral("ID"), r))) >= 0
            && !KalmoraMayPostFor(user->ProviderID(), VarToInt(grdList->FieldByName(QStringLiteral("PROVIDER_ID"), r)),
                                  others))
            return false;
    return true;
}

// Applies pending edits, asks, then runs the selection. The order matters because the server reads
// each charge by its ID, not from the grid.
void TKalmoraRecurringChargeListModuleForm::ProcessSelected()
{
    if (Selections()->Count() == 0)
        return;
    ApplyChanges();
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("The process will ignore all the charges that have been created already during the current "
                           "period.\r\n\r\nAre you sure to continue to process selected recurring charge(s)?"),
            true))
        return;
    // The IDs are copied so that the run works through a fixed list, independent of the selection.
    QStringList ids;
    for (int i = 0; i < Selections()->Count(); ++i)
        ids << Selections()->Strings(i);
    const TKalmoraRecurringChargeRun run = ProcessCharges(ids);
    // A run that was stopped leaves the rows as they are; only one that went through all the IDs
    // reloads the list. The report of skipped rows below comes in both cases.
    if (!run.Stopped && Module())
        LoadList();
    // What was skipped is told once, at the end, not row by row.
    if (KalmoraCustomResources && (!run.Skipped.isEmpty() || !run.Warnings.isEmpty()))
        KalmoraCustomResources->ShowMessage(mtWarning, KalmoraRecurringChargeListModuleLocal::Title,
                                            QStringLiteral("Some charges were not created."),
                                            (run.Skipped + run.Warnings).join(QStringLiteral("\r\n")));
}

// Works through the IDs in order and stops at the first charge that asks to end the run; the ones
// after it are not tried.
TKalmoraRecurringChargeRun TKalmoraRecurringChargeListModuleForm::ProcessCharges(const QStringList &AIDs)
{
    TKalmoraRecurringChargeRun run;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The progress range counts from 0, so five charges give 0 to 4; the lower limit of 0 keeps an
    // empty list from producing -1.
    if (KalmoraCustomResources)
        KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while processing recurring charge(s)..."), 0,
                                          std::max<int>(0, int(AIDs.size()) - 1), true, false);
    // Qt stacks override cursors, so each one set needs exactly one restore. This closure is
    // called on the normal path and on the exception path, never on both.
    const auto finish = [] {
        if (KalmoraCustomResources)
            KalmoraCustomResources->EndWait();
        QApplication::restoreOverrideCursor();
    };
    try {
        for (const QString &id : AIDs) {
            // An ID that isn't a number turns into 0 here, since toInt reports failure that way.
            if (!ProcessCharge(id.trimmed().toInt(), run)) {
                run.Stopped = true;
                break;
            }
            if (KalmoraCustomResources)
                KalmoraCustomResources->WaitForNext();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return run;
}

// One charge is posted in a single batch: every due row is posted in turn, then the batch is committed.
bool TKalmoraRecurringChargeListModuleForm::ProcessCharge(int AID, TKalmoraRecurringChargeRun &ARun)
{
    using namespace KalmoraRecurringChargeListModuleLocal;
    std::unique_ptr<TDataSet> due(OpenQuery(Operation, QStringLiteral("RECURRINGCHARGE"),
                                            {QStringLiteral("RecurringChargeID"), QStringLiteral("CheckModifiers")},
                                            {AID, QStringLiteral("Y")}));
    if (!due)
        return false;
    if (due->IsEmpty())
        return true;
    int batch = 0;
    bool endRun = false;
    // The exception is held rather than left to escape, so that the data set is closed and the
    // batch committed first; it is thrown again afterwards.
    std::exception_ptr failure;
    try {
        for (due->First(); !due->Eof(); due->Next()) {
            // The batch number is drawn at the first due row and reused for the rest, so three due
            // rows of one charge share one batch, and a charge with nothing due uses up no number.
            if (batch < 1)
                batch = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                          {QStringLiteral("SEQ_BATCH"), 1}));
            if (!PostDueCharge(*due, batch, ARun)) {
                endRun = true;
                break;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    due.reset();
    // What was posted is committed whatever ended the walk.
    KalmoraCommitChargeBatch(*this, batch, QStringLiteral("Y"));
    if (failure)
        std::rethrow_exception(failure);
    if (endRun)
        return false;
    // Reached only when the walk came to its end. After an exception or a request to end the run
    // the batch has been committed, but the recurring charge itself is not marked through this
    // call.
    CallFunc(Operation, QStringLiteral("CommitRecurringCharge"), {AID, batch});
    return true;
}

// Returns true when the walk may go on, whether the row was posted or passed over, and false when
// the run must end. The steps depend on each other: the rule query needs the service details, the
// price needs the payor of the active rule, the rules need the price, and posting needs all of it.
bool TKalmoraRecurringChargeListModuleForm::PostDueCharge(TDataSet &ADue, int ABatch, TKalmoraRecurringChargeRun &ARun)
{
    const auto field = [&ADue](const char *AName) { return ADue.FieldByName(QString::fromLatin1(AName)); };
    TKalmoraNewTransaction t;
    t.IncidentID = field("INCIDENT_ID")->AsInteger();
    t.FeePackageID = field("FEEPACKAGE_ID")->AsInteger();
    t.GroupIndex = field("GROUP_INDEX")->AsInteger();
    t.FeeID = field("FEE_ID")->AsInteger();
    t.Description = field("FEE_DESCRIPTION")->AsString();
    // A package row is priced by the package, never by its own rate.
    const QVariant askedRate = field("RATE")->IsNull() || t.FeePackageID > 0
                                   ? QVariant()
                                   : CurrencyToVariant(field("RATE")->AsCurrency());
    // A row without a fee is passed over before any further query is made for it.
    if (t.FeeID <= 0)
        return true;
    QStringList statistics;
    if (!KalmoraReadChargeStatistics(*this, t.IncidentID, statistics))
        return false;
    t.ServiceDate = field("SERVICE_DATE")->AsDate();
    t.Duration = field("DURATION")->AsInteger();
    t.Visits = field("VISITS")->AsInteger();
    t.Quantity = field("QUANTITY")->AsInteger();
    t.Units = field("UNITS")->AsCurrency();
    // Declared before the rules built from it, so it is destroyed after them.
    std::unique_ptr<TDataSet> ruleRows(OpenChargeRules(t));
    if (!ruleRows)
        return false;
    std::unique_ptr<TKalmoraBillingRules> rules = CreateBillingRules(KalmoraPracticeCountry(), ruleRows.get());
    TKalmoraBillingRuleEntry *active = rules ? rules->ActiveRule(t.ServiceDate) : nullptr;
    // With no rule active on the service date the payor is passed as -1. As for the asked rate, a
    // row with RATE 80.00 and no package asks for 80.00, while the same row with a package above
    // zero, or one with a null RATE, passes an empty variant.
    switch (PriceDueCharge(t, askedRate, active ? active->PartyID : -1, ARun)) {
    case TChargeStep::Go:
        break;
    case TChargeStep::Skip:
        return true;
    case TChargeStep::EndRun:
        return false;
    }
    if (!ApplyChargeRules(t, rules.get(), ARun))
        return true;
    CompleteDueCharge(ADue, ABatch, t);
    // The rules can be dereferenced here because ApplyChargeRules returns false for a null
    // pointer, and that has already left the method.
    KalmoraPostCharge(*this, t, statistics, *rules, QStringLiteral("N"));
    return true;
}

// The caller owns the returned data set and must handle null. The two lists are matched by
// position, so a parameter added to one needs its value at the same place in the other. The
// transaction ID is -1 because the charge has not been posted yet.
TDataSet *TKalmoraRecurringChargeListModuleForm::OpenChargeRules(const TKalmoraNewTransaction &ACharge)
{
    using namespace KalmoraRecurringChargeListModuleLocal;
    return OpenQuery(Operation, QStringLiteral("BILLING_RULES"),
                     {QStringLiteral("TransactionID"), QStringLiteral("IncidentID"), QStringLiteral("ServiceDate"),
                      QStringLiteral("FeePackageID"), QStringLiteral("FeeID"), QStringLiteral("Duration"),
                      QStringLiteral("Visits"), QStringLiteral("Quantity"), QStringLiteral("Units")},
                     {-1, ACharge.IncidentID, ACharge.ServiceDate, ACharge.FeePackageID, ACharge.FeeID,
                      ACharge.Duration, ACharge.Visits, ACharge.Quantity, CurrencyToVariant(ACharge.Units)});
}

// Fills in the rate figures of the charge and says how to continue: Go with a price, Skip for this
// row only, or EndRun. When pricing fails, the step is never Go, so an unpriced charge can't reach
// the billing rules.
TKalmoraRecurringChargeListModuleForm::TChargeStep
TKalmoraRecurringChargeListModuleForm::PriceDueCharge(TKalmoraNewTransaction &ACharge, const QVariant &AAskedRate,
                                                      int APayorID, TKalmoraRecurringChargeRun &ARun)
{
    using namespace KalmoraRecurringChargeListModuleLocal;
    // Receives the units separately because the charge's own units are an input to the same call;
    // they are replaced only once the call has succeeded.
    Currency rateUnits;
    bool special = false;
    try {
        ACharge.Rate = GetIncidentRate(ACharge.IncidentID, ACharge.FeePackageID, ACharge.FeeID, ACharge.Duration,
                                       ACharge.Visits, ACharge.Quantity, ACharge.Units, APayorID, AAskedRate,
                                       ACharge.Rate4, rateUnits, ACharge.HourlyRate, special, ACharge.ExtensionTypeID);
    } catch (const std::exception &E) {
        QString message, kind;
        ParseServerError(ExceptionMessage(E), message, kind);
        // Only this kind of error is shown at once; the other failures are collected for the
        // message at the end of the run.
        if (kind == QLatin1String(KalmoraErrorKind::FeeIsNotAvailable)) {
            if (KalmoraCustomResources)
                KalmoraCustomResources->ShowMessage(mtWarning, Title, QStringLiteral("Invalid fee code."),
                                                    QStringLiteral("Fee Code: ") + FeeNotAvailableText(message));
            // Within a package, one unavailable fee costs just that row and the remaining rows are
            // still tried. For a fee charged on its own, the run ends here, and later charges in
            // the selection are not processed.
            return ACharge.FeePackageID > 0 ? TChargeStep::Skip : TChargeStep::EndRun;
        }
        // A charge priced at nothing would bill nobody: the row waits for the next run.
        ARun.Skipped << QStringLiteral("%1 (%2): %3")
                            .arg(ACharge.Description, FieldFormat::DisplayDate(ACharge.ServiceDate), message);
        return TChargeStep::Skip;
    }
    ACharge.Units = rateUnits;
    return TChargeStep::Go;
}

// False when the row is not charged; the rules' warnings join the run's either way.
bool TKalmoraRecurringChargeListModuleForm::ApplyChargeRules(TKalmoraNewTransaction &ACharge,
                                                             TKalmoraBillingRules *ARules,
                                                             TKalmoraRecurringChargeRun &ARun)
{
    // Filled by Apply, which can add warnings to a charge it accepts. They are therefore copied
    // after the verdict, outside the refusal branch: an accepted charge with two warnings adds two
    // lines to Warnings and none to Skipped.
    TStringList warnings;
    // No party to bill is a refusal too: a service without fee lines bills nobody.
    const bool applied = ARules && ARules->RuleCount() != 0 &&
                         ARules->Apply(ACharge.ServiceDate, ACharge.Rate, ACharge.Rate4, ACharge.Visits,
                                       ACharge.Units, &warnings);
    if (!applied)
        ARun.Skipped << QStringLiteral("%1 (%2): the billing rules refused the charge.")
                            .arg(ACharge.Description, FieldFormat::DisplayDate(ACharge.ServiceDate));
    for (int i = 0; i < warnings.Count(); ++i)
        ARun.Warnings << warnings.Strings(i);
    return applied;
}

// The priced and billed charge takes the rest of its due row.
void TKalmoraRecurringChargeListModuleForm::CompleteDueCharge(TDataSet &ADue, int ABatch,
                                                              TKalmoraNewTransaction &ACharge)
{
    const auto field = [&ADue](const char *AName) { return ADue.FieldByName(QString::fromLatin1(AName)); };
    ACharge.ProviderID = field("PROVIDER_ID")->AsInteger();
    ACharge.LocationID = field("SERVICELOCATION_ID")->AsInteger();
    // The rate is taken as the price of the whole row and is not multiplied here: a rate of 120.00
    // with 2 units gives an amount of 120.00. The original amount starts out equal to it.
    ACharge.Amount = ACharge.OriginalAmount = ACharge.Rate;
    ACharge.Amount4 = ACharge.OriginalAmount4 = ACharge.Rate4;
    ACharge.Modifiers = {field("MODIFIER_CODE1")->AsString(), field("MODIFIER_CODE2")->AsString(),
                         field("MODIFIER_CODE3")->AsString(), field("MODIFIER_CODE4")->AsString()};
    ACharge.AllowCompensation = true;
    // Flags count as set only for exactly "Y"; an empty value or any other text reads as false.
    ACharge.ProgressNoteRequired = field("PROGRESSNOTE_REQUIRED")->AsString() == QLatin1String("Y");
    ACharge.TreatmentLocationID = field("TREATMENTLOCATION_ID")->AsInteger();
    ACharge.AtHome = field("AT_HOME")->AsString() == QLatin1String("Y");
    ACharge.BatchID = ABatch;
}

