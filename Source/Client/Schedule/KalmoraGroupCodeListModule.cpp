#include "KalmoraGroupCodeListModule.h"

#include "DB.h"
#include "DateUtils.h"
#include "Finally.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGroupActions.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QEvent>
#include <QLineEdit>

namespace KalmoraGroupCodeListModuleLocal {

const QString ListSet = QStringLiteral("List.GroupCode");
constexpr int GroupRecord = KalmoraScreens::GroupRecord;
constexpr int Invoicing = KalmoraActionRights::ClientInvoicing;
constexpr int Access = KALMORA_PERMISSION_ACCESS;

TKDBTextColumn *AddColumn(TKDBGrid *AGrid, const char *AField, const char *ACaption, int AWidth)
{
    auto *c = AGrid->AddColumn<TKDBTextColumn>();
    c->setObjectName(QStringLiteral("col") + QString::fromLatin1(AField));
    c->SetFieldName(QString::fromLatin1(AField));
    c->Header()->SetCaption(QString::fromLatin1(ACaption));
    if (AWidth > 0)
        c->SetWidth(AWidth);
    c->SetOptions(c->Options() - kcoCanEdit - kcoCanSort);
    return c;
}

} // namespace KalmoraGroupCodeListModuleLocal

TKalmoraGroupCodeListModule::TKalmoraGroupCodeListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("code(s)");
}

TKalmoraGroupCodeListModuleForm::TKalmoraGroupCodeListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    using namespace KalmoraGroupCodeListModuleLocal;
    setObjectName(QStringLiteral("KalmoraGroupCodeListModuleForm"));
    setWindowTitle(QStringLiteral("Group Codes"));
    FGroupOptions = std::make_unique<TStringList>();
    FGroupOptions->Add(QStringLiteral("All Groups=0"));
    FGroupOptions->Add(QStringLiteral("Active Groups=1"));
    FGroupOptions->Add(QStringLiteral("Discharged Group(s)=2"));
    FSelectedGroups = std::make_unique<TStringList>();
    FSelectedLocations = std::make_unique<TStringList>();

    // The code column's in-place edit is the code search box.
    TKDBTextColumn *code = AddColumn(grdList, "CODE", "Code", 0);
    edtCode = AddColumnSearchEdit(code, QStringLiteral("edtCode"), 16, [this] {
        if (!edtCode->text().isEmpty() && !SearchByCode(edtCode->text()))
            edtCode->setFocus();
    });
    edtCode->installEventFilter(this);
    AddColumn(grdList, "DISPLAY_NAME", "Name", 197);
    AddColumn(grdList, "GROUP_TYPE", "Group Type", 147);
    AddColumn(grdList, "DESCRIPTION", "Description", 188);
    TKDBTextColumn *location = AddColumn(grdList, "SERVICE_LOCATION", "Service Location", 163);
    location->SetOptions(location->Options() + kcoAutoSize);
    auto *expiry = grdList->AddColumn<TKDBDateColumn>();
    expiry->setObjectName(QStringLiteral("colEXPIRY_DATE"));
    expiry->SetFieldName(QStringLiteral("EXPIRY_DATE"));
    expiry->Header()->SetCaption(QStringLiteral("Expiry Date"));
    expiry->SetWidth(71);
    expiry->SetOptions(expiry->Options() - kcoCanEdit - kcoCanSort);

    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdList->OnBeforeEdit = [](QObject *, int, int, bool &Accept) { Accept = false; };
    grdList->OnDblClick = [this](QObject *) { OpenCurrentGroup(); };
    grdList->OnKeyDown = [this](QObject *, int &Key, TKShiftState) {
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            OpenCurrentGroup();
            Key = 0;
        } else if (Key == Qt::Key_Delete) {
            actDeleteRecords->Execute();
            Key = 0;
        }
    };
    grdList->OnAfterChangeRow = [this](QObject *S, int Old) {
        grdListAfterChangeRow(S, Old);
        SetCurrentGroup(CurrentID());
    };
    // In the all-groups view discharged groups are greyed; search hits keep their colour.
    grdList->OnCellFormatting = [this](QObject *S, int C, int R, QString &T, TColor &TC, QFont &F, TKCellState St) {
        grdListCellFormatting(S, C, R, T, TC, F, St);
        if (!St.IsEmpty() && St != TKCellState{kcsSelected})
            return;
        if (IsSearchHit(R) || Options() != 0)
            return;
        if (!grdList->FieldByName(QStringLiteral("DISCHARGE_DATE"), R).isEmpty())
            TC = clBtnShadow;
    };
    grdList->installEventFilter(this);
    actDeleteRecords->setShortcut(QKeySequence());
    BuildActions();
}

TKalmoraGroupCodeListModuleForm::~TKalmoraGroupCodeListModuleForm() = default;

int TKalmoraGroupCodeListModuleForm::Options() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("Options"))) : 1;
}

int TKalmoraGroupCodeListModuleForm::RowInt(const QString &AField, int ARow) const
{
    if (!grdList->IsDataSetAvailable() || ARow < 0 || ARow >= grdList->RowCount())
        return -1;
    const QString text = grdList->FieldByName(AField, ARow);
    return text.isEmpty() ? -1 : text.toInt();
}

int TKalmoraGroupCodeListModuleForm::CurrentID() const
{
    return grdList->IsEmpty() ? -1 : RowInt(QStringLiteral("ID"), grdList->CurrentRow());
}

int TKalmoraGroupCodeListModuleForm::RowLocation() const
{
    const int location = grdList->IsEmpty() ? -1 : RowInt(QStringLiteral("LOCATION_ID"), grdList->CurrentRow());
    return location > 0 ? location : -1;
}

int TKalmoraGroupCodeListModuleForm::SingleFlagged() const
{
    return Selections()->Count() == 1 ? Selections()->Strings(0).toInt() : -1;
}

int TKalmoraGroupCodeListModuleForm::LocationOfGroup(int AGroupID) const
{
    TDataSet *rows = dsGrid->DataSet();
    if (!rows || AGroupID <= 0)
        return -1;
    for (int r = 0; r < grdList->RowCount(); ++r)
        if (RowInt(QStringLiteral("ID"), r) == AGroupID)
            return RowInt(QStringLiteral("LOCATION_ID"), r);
    return -1;
}

// ---- view ---------------------------------------------------------------------------------------

void TKalmoraGroupCodeListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    InitColumns(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("GROUP"));
    const bool emr = GlobalSettings() && GlobalSettings()->EMR();
    actActivityByProgressNote->SetVisible(emr);
    actActivityByDocument->SetVisible(emr);
    TDataSet *rows = CreateQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("GROUP"), {QStringLiteral("Options")},
                                 {Options()});
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(KalmoraGroupCodeListModuleLocal::ListSet, rows, true);
}

void TKalmoraGroupCodeListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    if (grdList->isVisible() && grdList->isEnabled())
        grdList->setFocus(Qt::OtherFocusReason);
}

bool TKalmoraGroupCodeListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == edtCode) {
        if (AEvent->type() == QEvent::FocusIn) {
            ResetSearch();
            SetCurrentGroup(-1);
        } else if (AEvent->type() == QEvent::FocusOut && !edtCode->text().isEmpty()) {
            if (!SearchByCode(edtCode->text()) && edtCode->isVisible())
                edtCode->setFocus();
        }
    } else if (AWatched == grdList && AEvent->type() == QEvent::FocusIn) {
        SetCurrentGroup(CurrentID());
    }
    return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
}

void TKalmoraGroupCodeListModuleForm::SetCurrentGroup(int AGroupID)
{
    if (!Module() || !grdList->IsDataSetAvailable() || grdList->IsEmpty())
        return;
    Module()->SetContexts(QStringLiteral("ContextID"), AGroupID);
    TKalmoraUser *user = LoginUser();
    if (AGroupID > 0 && user) {
        user->SetScheduleLastClientID(AGroupID);
        user->SetScheduleLastLocationID(0);
    }
    if (AGroupID != FNoteGroupID && UserSettings() && UserSettings()->ShowNotesInListView()) {
        FNoteGroupID = AGroupID;
        ShowNotes(AGroupID, QStringLiteral("GP"), -1);
    }
}

void TKalmoraGroupCodeListModuleForm::RefreshNotes()
{
    if (UserSettings() && UserSettings()->ShowNotesInListView() && FNoteGroupID > 0)
        ShowNotes(FNoteGroupID, QStringLiteral("GP"), -1);
}

void TKalmoraGroupCodeListModuleForm::OpenCurrentGroup()
{
    if (grdList->IsEmpty() || !Granted(KalmoraGroupCodeListModuleLocal::GroupRecord, KALMORA_PERMISSION_ACCESS, -1))
        return;
    const int id = CurrentID();
    if (id > 0)
        OpenGroup(id);
}

// ---- search ---------------------------------------------------------------------------------------

void TKalmoraGroupCodeListModuleForm::ResetSearch()
{
    ClearSearchResults();
    if (edtCode)
        edtCode->clear();
}

bool TKalmoraGroupCodeListModuleForm::SearchByCode(const QString &ACode)
{
    if (!Module())
        return false;
    Module()->SetContexts(QStringLiteral("SearchBy"), 1);
    Module()->SetContexts(QStringLiteral("SearchContext"), ACode);
    ClearSearchResults();
    const QStringList ids = VarToLines(
        CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("SearchGroupByCode"),
                 {ACode.toUpper(), Options()}));
    for (const QString &id : ids)
        SearchResults()->Add(id.trimmed());
    return SearchFirst();
}

// ---- caption bar, saving, flags, delete -------------------------------------------------------------------

bool TKalmoraGroupCodeListModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraListModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    switch (OptionID) {
    case 0: {
        const int at = FGroupOptions->IndexOfName(QString::number(Options()));
        int index = -1;
        for (int i = 0; i < FGroupOptions->Count(); ++i)
            if (FGroupOptions->ValueFromIndex(i) == QString::number(Options()))
                index = i;
        Q_UNUSED(at);
        AOption = (index >= 0 ? FGroupOptions->Names(index) : QString()) + QLatin1Char('=') + QString::number(Options());
        break;
    }
    case 1:
        if (AOption.isEmpty())
            AOption = FGroupOptions->Text().trimmed();
        break;
    case 3: {
        QString name, value;
        const int chosen = ParseOption(AOption, name, value);
        if (chosen >= 0 && chosen != Options() && Module()) {
            ClearSelections();
            ResetSearch();
            Module()->SetContexts(QStringLiteral("Options"), chosen);
            Module()->Update();
        }
        break;
    }
    default:
        break;
    }
    return result;
}

void TKalmoraGroupCodeListModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraListModuleForm::BeforeApply(ADataSetName, AAllow);
    // Nothing of the list is ever saved.
    AAllow = false;
    ClearChanges();
}

void TKalmoraGroupCodeListModuleForm::ClearSelections()
{
    TKalmoraListModuleForm::ClearSelections();
    if (FSelectedGroups)
        FSelectedGroups->Clear();
    if (FSelectedLocations)
        FSelectedLocations->Clear();
}

void TKalmoraGroupCodeListModuleForm::SelectionChanged(int AIndex, int ARow, bool ASelected, const QString &AKey)
{
    TKalmoraListModuleForm::SelectionChanged(AIndex, ARow, ASelected, AKey);
    const int id = AKey.toInt();
    if (ASelected) {
        const QString name = grdList->FieldByName(QStringLiteral("DISPLAY_NAME"), ARow).toUpper();
        const int at = std::clamp(AIndex, 0, FSelectedGroups->Count());
        FSelectedGroups->InsertObject(at, name + AKey, reinterpret_cast<void *>(qintptr(id)));
        const QString location = grdList->FieldByName(QStringLiteral("LOCATION_ID"), ARow);
        const int i = FSelectedLocations->IndexOf(location);
        if (i < 0)
            FSelectedLocations->AddObject(location, reinterpret_cast<void *>(qintptr(1)));
        else
            FSelectedLocations->SetObjects(i, reinterpret_cast<void *>(qintptr(FSelectedLocations->Objects(i)) + 1));
        return;
    }
    for (int i = 0; i < FSelectedGroups->Count(); ++i)
        if (qintptr(FSelectedGroups->Objects(i)) == id) {
            FSelectedGroups->Delete(i);
            break;
        }
    const QString location = ARow >= 0 ? grdList->FieldByName(QStringLiteral("LOCATION_ID"), ARow) : QString();
    const int i = FSelectedLocations->IndexOf(location);
    if (i >= 0) {
        if (qintptr(FSelectedLocations->Objects(i)) >= 2)
            FSelectedLocations->SetObjects(i, reinterpret_cast<void *>(qintptr(FSelectedLocations->Objects(i)) - 1));
        else
            FSelectedLocations->Delete(i);
    }
}

bool TKalmoraGroupCodeListModuleForm::DeleteRecords(const QString &AIDs)
{
    if (!Module() || !KalmoraCustomResources ||
        !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete the groups?")))
        return false;
    const int asked = int(AIDs.split(QLatin1Char(','), Qt::SkipEmptyParts).size());
    const int archived =
        VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("ArchivePartyRecord"), {AIDs}));
    if (archived < asked)
        KalmoraCustomResources->ShowMessage(
            mtWarning, QStringLiteral("Delete Group(s)"), QStringLiteral("Failed to Delete Group(s)!"),
            QStringLiteral("Possible Reason(s):\r\n\r\n1) Group(s) has unbilled service(s), or\r\n2) Group(s) has "
                           "unpaid invoice(s), or\r\n3) Group(s) has overpayments, or\r\n4) Group(s) has "
                           "appointment(s) booked."));
    return true;
}

// ---- actions ------------------------------------------------------------------------------------------

void TKalmoraGroupCodeListModuleForm::BuildActions()
{
    BuildListActions();
    actSearch = KalmoraGroupActions::Add(actPublics, "actSearch", "Search", Qt::Key_F3);
    actSearch->SetVisible(false);
    actSearch->OnExecute = [this](TCustomAction *) { edtCode->setFocus(); };
    KalmoraGroupActions::Separator(actPublics);
    BuildChargeActions();
    KalmoraGroupActions::Separator(actPublics);
    BuildActivityLaunchers();
    KalmoraGroupActions::Separator(actPublics);
    BuildAppointmentLaunchers();
    KalmoraGroupActions::Separator(actPublics);
    BuildAccountActions();
}

// The list's own actions, named for groups.
void TKalmoraGroupCodeListModuleForm::BuildListActions()
{
    using namespace KalmoraGroupCodeListModuleLocal;
    actNewRecord->SetCaption(QStringLiteral("New group"));
    actNewRecord->SetHint(QStringLiteral("Create a new group"));
    actNewRecord->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Granted(GroupRecord, KALMORA_PERMISSION_ADD, -1));
    };
    actNewRecord->OnExecute = [this](TCustomAction *) {
        ResetSearch();
        OpenGroup(-1);
    };
    actSelectCurrent->SetCaption(QStringLiteral("Select current group"));
    actDeselectCurrent->SetCaption(QStringLiteral("Deselect current group"));
    actSelectAll->SetCaption(QStringLiteral("Select all groups"));
    actDeselectAll->SetCaption(QStringLiteral("Deselect all groups"));
    actDeleteRecords->SetCaption(QStringLiteral("Delete selected group(s)"));
    actPrint->SetCaption(QStringLiteral("Print group scheduling worksheet"));
    actPrint->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!grdList->IsEmpty() && Granted(KalmoraScreens::GroupSchedulingWorksheetReport, Access, -1));
    };
    actPrint->OnExecute = [this](TCustomAction *) { PrintListing(QStringLiteral("M_440")); };
}

// Most actions work on the current row of a focused, non-empty list.
bool TKalmoraGroupCodeListModuleForm::RowReady() const
{
    return !grdList->IsEmpty() && grdList->hasFocus();
}

// Runs ARun with the screen suspended; the notes refresh after it.
void TKalmoraGroupCodeListModuleForm::Suspended(const std::function<void()> &ARun)
{
    TKCustomModule *module = Module();
    if (module)
        module->Suspend();
    TFinally resume{[this, module] {
        if (module)
            module->Resume();
        RefreshNotes();
    }};
    ARun();
}

void TKalmoraGroupCodeListModuleForm::BuildChargeActions()
{
    using namespace KalmoraGroupCodeListModuleLocal;
    actNewTreatment = KalmoraGroupActions::Add(actPublics, "actNewTreatment", "New Treatment", Qt::Key_F10);
    actNewTreatment->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(RowReady() && !ChargesAndNotesExclusive() && Granted(KalmoraActionRights::NewTreatment, Access, RowLocation()));
    };
    actNewTreatment->OnExecute = [this](TCustomAction *) {
        const int id = CurrentID();
        if (id > 0)
            Suspended([this, id] { AddTreatments(-1, -1, id, -1, -1); });
    };
    actProduceInvoice = KalmoraGroupActions::Add(actPublics, "actProduceInvoice", "Invoicing", Qt::Key_F11);
    actProduceInvoice->OnUpdate = [this](TCustomAction *A) {
        bool allowed = false;
        if (SingleFlagged() > 0)
            allowed = Granted(Invoicing, Access, LocationOfGroup(SingleFlagged()));
        else if (Selections()->Count() > 1)
            allowed = Granted(Invoicing, Access, FSelectedLocations->ToQStringList());
        A->SetEnabled(RowReady() && allowed);
    };
    actProduceInvoice->OnExecute = [this](TCustomAction *) { actProduceInvoiceExecute(); };
    actMakePayment = KalmoraGroupActions::Add(actPublics, "actMakePayment", "Payments", Qt::Key_F12);
    actMakePayment->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(RowReady() && SingleFlagged() > 0 && Granted(KalmoraActionRights::Payments, Access, LocationOfGroup(SingleFlagged())));
    };
    actMakePayment->OnExecute = [this](TCustomAction *) {
        const int id = SingleFlagged();
        Suspended([this, id] {
            int incident = -1;
            if (id > 0)
                ProduceIncidentPayment(id, true, incident, nullptr);
        });
    };
}

TCustomAction *TKalmoraGroupCodeListModuleForm::Launcher(const char *AName, const char *ACaption, int AKey, int ARight,
                                                        std::function<void(int AGroup)> ARun)
{
    using namespace KalmoraGroupCodeListModuleLocal;
    TCustomAction *a = KalmoraGroupActions::Add(actPublics, AName, ACaption, AKey);
    a->OnUpdate = [this, ARight](TCustomAction *A) {
        A->SetEnabled(RowReady() && Granted(ARight, Access, RowLocation()));
    };
    a->OnExecute = [this, ARun](TCustomAction *) {
        if (CurrentID() > 0)
            ARun(CurrentID());
    };
    return a;
}

void TKalmoraGroupCodeListModuleForm::BuildActivityLaunchers()
{
    KalmoraGroupActions::AddActivityLaunchers(this, [this](const char *AName, const char *ACaption, int AKey, int ARight, std::function<void(int)> AOpen) {
        return Launcher(AName, ACaption, AKey, ARight, std::move(AOpen));
    }, "Group services", "Group invoices");
}

void TKalmoraGroupCodeListModuleForm::BuildAppointmentLaunchers()
{
    actGroupSchedule = Launcher("actGroupSchedule", "Group schedule", 0, KalmoraScreens::Schedule, [this](int G) {
        OpenSchedule(G, std::max(0, RowLocation()), -1, -1, DateToDayNumber(QDate::currentDate()));
    });
    actSearchAppointment = Launcher("actSearchAppointment", "Search appointments", 0, KalmoraActionRights::FindAppointments, [this](int G) {
        const int location = RowLocation() > 0 ? RowLocation() : (LoginUser() ? LoginUser()->LoginLocationID() : -1);
        Suspended([this, G, location] { FindAppointment(G, location, -1, -1, -1, false); });
    });
}

void TKalmoraGroupCodeListModuleForm::BuildAccountActions()
{
    using namespace KalmoraGroupCodeListModuleLocal;
    actGroupAccountSummary = Launcher("actGroupAccountSummary", "Group account summary", 0, KalmoraScreens::ClientAccountSummary,
                                      [this](int G) { OpenClientAccountSummary(G); });
    actDischargeGroup = KalmoraGroupActions::Add(actPublics, "actDischargeGroup", "Discharge current group");
    actDischargeGroup->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(SingleFlagged() > 0 && Granted(KalmoraActionRights::DischargeIncident, Access, LocationOfGroup(SingleFlagged())));
    };
    actDischargeGroup->OnExecute = [this](TCustomAction *) {
        const int id = SingleFlagged();
        if (id <= 0)
            return;
        DischargeIncident(id, -1);
        if (Module())
            Module()->Update();
    };
}

void TKalmoraGroupCodeListModuleForm::actProduceInvoiceExecute()
{
    TKCustomModule *module = Module();
    if (!module)
        return;
    module->Suspend();
    TFinally resume{[module] { module->Resume(); }};
    const int single = SingleFlagged();
    int incident = -1, location = -1, division = -1, provider = -1, feeType = -1, dateOption = 0;
    QDateTime start, end, invoiceDate;
    QString note;
    // Groups are invoiced in the order of their names.
    TStringList sorted;
    sorted.Assign(*FSelectedGroups);
    sorted.Sort();
    if (!ExecuteClientInvoiceDialog(single, division, incident, location, provider, dateOption, start, end,
                                    invoiceDate, note, feeType))
        return;
    QList<int> groups;
    for (int i = 0; i < sorted.Count(); ++i)
        groups << (single > 0 ? single : int(qintptr(sorted.Objects(i))));
    ProduceClientInvoices(groups, division, provider, dateOption, start, end, invoiceDate, location, note, feeType,
                          [this] { RefreshNotes(); });
}

namespace KalmoraGroupCodeListModuleLocal {
const TKalmoraModuleRegistrar<TKalmoraGroupCodeListModule> Registrar;
} // namespace KalmoraGroupCodeListModuleLocal
