// The group record's grids (providers, schedule days, client and other
// members), the location settings behind them, the fee cascades into the
// schedule days and the group's actions.
#include "KalmoraGroupDetailModule.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "DateUtils.h"
#include "Finally.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGroupActions.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "StringList.h"
#include "Variants.h"
#include "FieldFormat.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace KalmoraGroupDetailModuleGrids {

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString ProviderSet = QStringLiteral("Group4.Provider");
const QString ScheduleSet = QStringLiteral("Group5.Schedule");
const QString ClientMemberSet = QStringLiteral("Group7.Patient");
const QString OtherMemberSet = QStringLiteral("Group8.Other");
constexpr int GroupModule = KalmoraScreens::GroupRecord;
constexpr int Access = KALMORA_PERMISSION_ACCESS;

bool HasRows(const TDataSource *ASource)
{
    const TDataSet *ds = ASource->DataSet();
    return ds && ds->Active() && !ds->IsEmpty();
}

} // namespace KalmoraGroupDetailModuleGrids

// ---- location settings ---------------------------------------------------------------------------

void TKalmoraGroupDetailModuleForm::LoadLocationSettings(int ALocationID)
{
    using namespace KalmoraGroupDetailModuleGrids;
    QStringList providers;
    const QJsonArray resources =
        QJsonDocument::fromJson(VarToStr(CallFunc(Lookup, QStringLiteral("Resources"),
                                                  {ALocationID, QStringLiteral("P"), QStringLiteral("N"), -1}))
                                    .toUtf8())
            .array();
    for (const QJsonValue &v : resources) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("resourcetype")).toVariant().toInt() != 3)
            providers << o.value(QStringLiteral("description")).toVariant().toString() + QLatin1Char('=') +
                             o.value(QStringLiteral("id")).toVariant().toString();
    }
    colProviders->Items = providers;

    std::unique_ptr<TDataSet> day(OpenQuery(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("LOCATION_SCHEDULE"),
                                            {QStringLiteral("LocationID")}, {ALocationID}));
    const bool known = day && !day->IsEmpty();
    const auto value = [&](const char *AField) {
        return known ? day->FieldByName(QString::fromLatin1(AField))->AsInteger() : 0;
    };
    const int interval = value("APPOINTMENT_LABEL_INTERVAL");
    FMinDuration = interval < 1 ? 15 : interval;
    colDuration->Step = FMinDuration;
    colDuration->Min = FMinDuration;
    const int start = value("START_TIME");
    int end = value("END_TIME");
    if (start >= end)
        end = FMinDuration * (1440 / FMinDuration);
    colDayTime->Items = BuildTimeSlotList(start, end, FMinDuration).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList days;
    static const char *const names[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
    for (int n = 1; known && n <= 7; ++n)
        if (day->FieldByName(QString::fromLatin1(names[n - 1]))->AsString() == QLatin1String("Y"))
            days << QLocale::c().dayName(n) + QLatin1Char('=') + QString::number(n);
    colDayOfWeek->Items = days;
}

// ---- loading the grids -------------------------------------------------------------------------------

void TKalmoraGroupDetailModuleForm::LoadProviders()
{
    using namespace KalmoraGroupDetailModuleGrids;
    TDataSet *rows = OpenQuery(Contact, QStringLiteral("GROUP_PROVIDER"), {QStringLiteral("GroupID")}, {GetGroupID()});
    if (rows) {
        dsGroupProviders->SetDataSet(nullptr);
        AddDataSource(ProviderSet, dsGroupProviders, rows);
    }
    UpdateLocationLock();
}

void TKalmoraGroupDetailModuleForm::LoadSchedules()
{
    using namespace KalmoraGroupDetailModuleGrids;
    TDataSet *rows = OpenQuery(Contact, QStringLiteral("TREATMENTPLAN_SCHEDULE"), {QStringLiteral("TreatmentPlanID")},
                               {TreatmentPlanID()});
    if (rows) {
        dsGroupSchedules->SetDataSet(nullptr);
        AddDataSource(ScheduleSet, dsGroupSchedules, rows);
    }
    UpdateLocationLock();
}

void TKalmoraGroupDetailModuleForm::LoadMembers()
{
    using namespace KalmoraGroupDetailModuleGrids;
    QStringList items;
    QList<bool> marks;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TFinally restore{[] { QApplication::restoreOverrideCursor(); }};
        std::unique_ptr<TDataSet> clients(OpenQuery(Lookup, QStringLiteral("GroupMembers"),
                                                    {QStringLiteral("UserID"), QStringLiteral("TreatmentPayor")},
                                                    {LoginUser() ? LoginUser()->ID() : -1, QStringLiteral("N")}));
        for (clients && (clients->First(), true); clients && !clients->Eof(); clients->Next()) {
            QString line = clients->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
            const QDate birth = clients->FieldByName(QStringLiteral("BIRTH_DATE"))->AsDateTime().date();
            if (birth.isValid() && birth > QDate(1899, 12, 30))
                line += QStringLiteral(" (") + FieldFormat::DisplayDate(birth) + QLatin1Char(')');
            items << line + QLatin1Char('=') + clients->FieldByName(QStringLiteral("ID"))->AsString();
            marks << !clients->FieldByName(QStringLiteral("DISCHARGE_DATE"))->IsNull();
        }
    }
    // The lines are replaced, never added to, so each client stays listed once.
    colClients->Items = items;
    FClientItems->Clear();
    for (int i = 0; i < items.size(); ++i)
        FClientItems->AddObject(items[i], marks[i] ? reinterpret_cast<void *>(qintptr(1)) : nullptr);
    TDataSet *clientRows = OpenQuery(Contact, QStringLiteral("GROUP_CLIENT"), {QStringLiteral("GroupID")}, {GetGroupID()});
    if (clientRows) {
        dsGroupClients->SetDataSet(nullptr);
        AddDataSource(ClientMemberSet, dsGroupClients, clientRows);
    }
    TDataSet *otherRows = OpenQuery(Contact, QStringLiteral("GROUP_MEMBER"), {QStringLiteral("GroupID")}, {GetGroupID()});
    if (otherRows) {
        dsGroupMembers->SetDataSet(nullptr);
        AddDataSource(OtherMemberSet, dsGroupMembers, otherRows);
    }
}

void TKalmoraGroupDetailModuleForm::ClearGridSelections()
{
    for (TKalmoraScheduleRowFlags *flags : {ProviderFlags.get(), ScheduleFlags.get(), ClientFlags.get(), MemberFlags.get()})
        flags->Clear();
}

void TKalmoraGroupDetailModuleForm::UpdateLocationLock()
{
    using namespace KalmoraGroupDetailModuleGrids;
    cbxServiceLocations->setEnabled(!HasRows(dsGroupProviders) && !HasRows(dsGroupSchedules));
}

// ---- tabs -----------------------------------------------------------------------------------------

void TKalmoraGroupDetailModuleForm::pgcDetailsChanging()
{
    if (IsUpdating() || !Module())
        return;
    ClearGridSelections();
    // A refused save is told; what was typed stays, marked, on its page.
    SendChanges();
}

void TKalmoraGroupDetailModuleForm::pgcDetailsChanged()
{
    if (IsUpdating() || !Module())
        return;
    ShowCaption(GetGroupID(), QString(), -1);
    if (pgcDetails->ActivePage() == tsMembers) {
        LoadMembers();
    } else {
        LoadProviders();
        LoadSchedules();
    }
}

bool TKalmoraGroupDetailModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::FocusIn && !IsUpdating() && !IsApplying())
        for (TKDBGrid *grid : {grdProviders, grdSchedules, grdClients, grdMembers})
            if (AWatched == grid)
                PostGridEdits(grid);
    return TKalmoraDetailModuleForm::eventFilter(AWatched, AEvent);
}

// ---- adding and editing rows ------------------------------------------------------------------------

bool TKalmoraGroupDetailModuleForm::GridBeforeAddRow(TKDBGrid *AGrid)
{
    using namespace KalmoraGroupDetailModuleGrids;
    if (AGrid == grdProviders && cbxServiceLocations->AsValue().isEmpty()) {
        ShowWarningAt(cbxServiceLocations, QStringLiteral("Treatment Location is missing"));
        return false;
    }
    if (AGrid == grdSchedules) {
        if (cbxServiceLocations->AsValue().isEmpty()) {
            ShowWarningAt(cbxServiceLocations, QStringLiteral("Location is missing."));
            return false;
        }
        if (cbxFeeTypes->AsValue().isEmpty()) {
            ShowWarningAt(cbxFeeTypes, QStringLiteral("Service type is missing."));
            return false;
        }
    }
    // A new group gets its ID, incident and treatment plan first; a refused
    // save is told and adds no row, the typed record kept and marked.
    for (const QString &name : {QStringLiteral("Group1.Contact"), QStringLiteral("Group2.Client"),
                                QStringLiteral("Group3.Incident")})
        if (IsModified(name)) {
            try {
                ApplyDataSetChanges(name);
            } catch (const std::exception &e) {
                TellFailure(e);
                return false;
            }
        }
    PostGridEdits(AGrid);
    return GetGroupID() > 0;
}

void TKalmoraGroupDetailModuleForm::GridDefaultValue(TKDBGrid *AGrid, const QString &AFieldName, QString &AValue)
{
    const QString field = AFieldName.toUpper();
    if (AGrid == grdProviders) {
        if (field == QLatin1String("ID"))
            AValue = QString::number(SequenceValue("SEQ_GROUP_PROVIDER"));
        else if (field == QLatin1String("GROUP_ID"))
            AValue = QString::number(GetGroupID());
        else if (field == QLatin1String("ORDINAL"))
            AValue = QString::number(SequenceValue("SEQ_ORDINAL"));
        return;
    }
    if (AGrid == grdSchedules) {
        if (field == QLatin1String("ID"))
            AValue = QString::number(SequenceValue("SEQ_INCIDENT_TREATMENTPLAN_SCHEDULE"));
        else if (field == QLatin1String("INCIDENT_ID"))
            AValue = QString::number(IncidentID());
        else if (field == QLatin1String("TREATMENTPLAN_ID"))
            AValue = QString::number(TreatmentPlanID());
        else if (field == QLatin1String("SERVICELOCATION_ID"))
            AValue = cbxServiceLocations->AsValue();
        else if (field == QLatin1String("DURATION"))
            AValue = QString::number(FMinDuration);
        else if (field == QLatin1String("SCHEDULED"))
            AValue = QStringLiteral("N");
        else if (field == QLatin1String("FEE_ID") && !cbxFees->AsValue().isEmpty())
            AValue = cbxFees->AsValue();
        return;
    }
    if (field == QLatin1String("ID"))
        AValue = QString::number(SequenceValue("SEQ_GROUP_MEMBER"));
    else if (field == QLatin1String("GROUP_ID"))
        AValue = QString::number(GetGroupID());
    else if (field == QLatin1String("INACTIVED"))
        AValue = QStringLiteral("N");
}

void TKalmoraGroupDetailModuleForm::GridEditAccepted(TKDBGrid *AGrid, int ACol)
{
    using namespace KalmoraGroupDetailModuleGrids;
    if (ACol == 0 || GetGroupID() <= 0)
        return;
    if (AGrid == grdProviders)
        MarkChanged(ProviderSet);
    else if (AGrid == grdSchedules)
        MarkChanged(ScheduleSet);
    else if (AGrid == grdClients)
        MarkChanged(ClientMemberSet);
    else
        MarkChanged(OtherMemberSet);
    if (AGrid == grdProviders || AGrid == grdSchedules)
        UpdateLocationLock();
}

bool TKalmoraGroupDetailModuleForm::NewGridRow(TKDBGrid *AGrid)
{
    if (!AGrid->IsDataSetAvailable())
        return false;
    const bool added = AGrid->AddRow(1, nullptr, false);
    if (added) {
        AGrid->SetCurrentColumn(1);
        if (AGrid == grdProviders || AGrid == grdSchedules)
            UpdateLocationLock();
    }
    return added;
}

void TKalmoraGroupDetailModuleForm::MoveProvider(int AStep)
{
    TDataSet *rows = dsGroupProviders->DataSet();
    if (!rows || rows->IsEmpty())
        return;
    grdProviders->ApplyChanges();
    const int from = grdProviders->CurrentRow();
    const int to = from + AStep;
    if (from < 0 || to < 0 || to >= rows->RecordCount())
        return;
    grdProviders->SwapRows(from, to);
    grdProviders->SetCurrentRow(to);
    if (grdProviders->isVisible())
        grdProviders->setFocus();
    MarkChanged(KalmoraGroupDetailModuleGrids::ProviderSet);
}

void TKalmoraGroupDetailModuleForm::DeleteGridRows(TKDBGrid *AGrid)
{
    // The delete reloads the rows: a refused edit of another row or page
    // stops it, so that nothing typed goes with the reload.
    if (!SendChanges())
        return;
    TKalmoraScheduleRowFlags *flags = AGrid == grdProviders   ? ProviderFlags.get()
                                      : AGrid == grdSchedules ? ScheduleFlags.get()
                                      : AGrid == grdClients   ? ClientFlags.get()
                                                              : MemberFlags.get();
    // The members' table is spelt so by the server.
    const QString table = AGrid == grdProviders   ? QStringLiteral("TBL_GROUPPROVIDER")
                          : AGrid == grdSchedules ? QStringLiteral("TBL_TREATMENTPLAN_SCHEDULE")
                                                  : QStringLiteral("TBL_GROUPMEMEBER");
    if (flags->Count() > 0)
        CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"), {table, flags->CommaIDs()});
    ClearGridSelections();
    if (AGrid == grdProviders)
        LoadProviders();
    else if (AGrid == grdSchedules)
        LoadSchedules();
    else
        LoadMembers();
}

// ---- fee type, usual fee and location ----------------------------------------------------------------------

void TKalmoraGroupDetailModuleForm::ReloadFees(int ALocationID)
{
    using namespace KalmoraGroupDetailModuleGrids;
    const QStringList fees =
        VarToLines(CallFunc(Lookup, QStringLiteral("FeesByType"),
                       {KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 2, ALocationID,
                        cbxFeeTypes->AsInteger()}));
    cbxFees->SetItems(fees);
    colFee->Items = fees;
}

void TKalmoraGroupDetailModuleForm::cbxFeeTypesListItemChange()
{
    using namespace KalmoraGroupDetailModuleGrids;
    if (IsUpdating())
        return;
    FUpdating = true;
    TFinally done{[this] { FUpdating = false; }};
    cbxFees->ClearValue();
    ReloadFees(cbxServiceLocations->AsInteger());
    dsClient->SetChange(QStringLiteral("GROUP_FEEID"), QString(), true);
    // Every schedule day's fee was of the old type.
    if (TDataSet *rows = dsGroupSchedules->DataSet(); rows && rows->Active()) {
        grdSchedules->ApplyChanges();
        for (rows->First(); !rows->Eof(); rows->Next()) {
            rows->Edit();
            rows->FieldByName(QStringLiteral("FEE_ID"))->Clear();
            rows->Post();
        }
        rows->First();
        grdSchedules->update();
    }
    FUpdating = false;
    dsClientChange();
    if (GetGroupID() > 0)
        MarkChanged(ScheduleSet);
}

void TKalmoraGroupDetailModuleForm::cbxFeesChangeValue(const QString &AOldValue, const QString &ANewValue)
{
    using namespace KalmoraGroupDetailModuleGrids;
    if (IsUpdating())
        return;
    FUpdating = true;
    TFinally done{[this] { FUpdating = false; }};
    // Only the days that held the old usual fee follow the new one.
    if (TDataSet *rows = dsGroupSchedules->DataSet(); rows && rows->Active() && !AOldValue.isEmpty()) {
        grdSchedules->ApplyChanges();
        for (rows->First(); !rows->Eof(); rows->Next())
            if (rows->FieldByName(QStringLiteral("FEE_ID"))->AsString() == AOldValue) {
                rows->Edit();
                if (ANewValue.isEmpty())
                    rows->FieldByName(QStringLiteral("FEE_ID"))->Clear();
                else
                    rows->FieldByName(QStringLiteral("FEE_ID"))->SetAsString(ANewValue);
                rows->Post();
            }
        rows->First();
        grdSchedules->update();
    }
    FUpdating = false;
    if (GetGroupID() > 0)
        MarkChanged(ScheduleSet);
}

void TKalmoraGroupDetailModuleForm::cbxServiceLocationsListItemChange()
{
    if (IsUpdating() || cbxServiceLocations->AsValue().isEmpty())
        return;
    FUpdating = true;
    TFinally done{[this] { FUpdating = false; }};
    LoadLocationSettings(cbxServiceLocations->AsInteger());
    cbxFees->ClearValue();
    ReloadFees(cbxServiceLocations->AsInteger());
    dsClient->SetChange(QStringLiteral("GROUP_FEEID"), QString(), true);
    FUpdating = false;
    dsClientChange();
}

// ---- actions ------------------------------------------------------------------------------------------------

TCustomActionList *TKalmoraGroupDetailModuleForm::GridActions(TKDBGrid *AGrid, TKalmoraScheduleRowFlags *AFlags,
                                                               const char *AWhat, const QStringList &ACaptions,
                                                               TCustomAction *&ANew, TCustomAction *&ADelete)
{
    auto *list = new TCustomActionList(this);
    const QString what = QString::fromLatin1(AWhat);
    ANew = list->Add(QStringLiteral("actNew") + what, ACaptions[0]);
    ANew->SetImageIndex(0);
    ANew->OnExecute = [this, AGrid](TCustomAction *) { NewGridRow(AGrid); };
    ANew->OnUpdate = [this, AGrid](TCustomAction *A) {
        const bool saved = GetGroupID() > 0;
        const bool start = AGrid == grdMembers ? saved : saved || dsClient->Modified();
        A->SetEnabled(!IsUpdating() && start && Granted(KalmoraGroupDetailModuleGrids::GroupModule,
                                                        KALMORA_PERMISSION_EDIT, -1));
    };
    list->Add(QString(), QStringLiteral("-"));
    const auto flag = [&](int ACaption, bool AFlag, bool AAll) {
        TCustomAction *a = list->Add(QStringLiteral("actFlag") + what + QString::number(ACaption), ACaptions[ACaption]);
        a->OnExecute = [AFlags, AFlag, AAll](TCustomAction *) { AFlags->Flag(AFlag, AAll); };
        a->OnUpdate = [this, AGrid](TCustomAction *A) {
            A->SetEnabled(GetGroupID() > 0 && AGrid->IsDataSetAvailable() && !AGrid->IsEmpty());
        };
    };
    flag(1, true, false);
    flag(2, false, false);
    flag(3, true, true);
    flag(4, false, true);
    list->Add(QString(), QStringLiteral("-"));
    if (AGrid == grdProviders) {
        actMoveUpProvider = list->Add(QStringLiteral("actMoveUpProvider"), QStringLiteral("Move up"));
        actMoveUpProvider->OnExecute = [this](TCustomAction *) { MoveProvider(-1); };
        actMoveUpProvider->OnUpdate = [this](TCustomAction *A) {
            A->SetEnabled(grdProviders->IsDataSetAvailable() && !grdProviders->IsEmpty() &&
                          grdProviders->CurrentRow() > 0 &&
                          Granted(KalmoraGroupDetailModuleGrids::GroupModule, KALMORA_PERMISSION_EDIT, -1));
        };
        actMoveDownProvider = list->Add(QStringLiteral("actMoveDownProvider"), QStringLiteral("Move down"));
        actMoveDownProvider->OnExecute = [this](TCustomAction *) { MoveProvider(1); };
        actMoveDownProvider->OnUpdate = [this](TCustomAction *A) {
            A->SetEnabled(grdProviders->IsDataSetAvailable() && !grdProviders->IsEmpty() &&
                          grdProviders->CurrentRow() >= 0 && grdProviders->CurrentRow() < grdProviders->RowCount() - 1 &&
                          Granted(KalmoraGroupDetailModuleGrids::GroupModule, KALMORA_PERMISSION_EDIT, -1));
        };
        list->Add(QString(), QStringLiteral("-"));
    }
    ADelete = list->Add(QStringLiteral("actDelete") + what, ACaptions[5]);
    ADelete->SetImageIndex(2);
    ADelete->OnExecute = [this, AGrid](TCustomAction *) { DeleteGridRows(AGrid); };
    ADelete->OnUpdate = [this, AFlags](TCustomAction *A) {
        A->SetEnabled(GetGroupID() > 0 && AFlags->Count() > 0 &&
                      Granted(KalmoraGroupDetailModuleGrids::GroupModule, KALMORA_PERMISSION_EDIT, -1));
    };
    for (TCustomAction *a : list->List())
        AGrid->addAction(a);
    return list;
}

void TKalmoraGroupDetailModuleForm::BuildActions()
{
    BuildGridActions();
    BuildGroupActions();
    KalmoraGroupActions::Separator(actPublics);
    BuildActivityLaunchers();
    KalmoraGroupActions::Separator(actPublics);
    BuildScheduleActions();
    KalmoraGroupActions::Separator(actPublics);
    BuildAccountActions();
}

void TKalmoraGroupDetailModuleForm::BuildGridActions()
{
    using namespace KalmoraGroupDetailModuleGrids;
    actProviders = GridActions(grdProviders, ProviderFlags.get(), "Provider",
                               {QStringLiteral("New group provider"), QStringLiteral("Select current goal provider"),
                                QStringLiteral("Deselect current goal provider"),
                                QStringLiteral("Select all group providers"),
                                QStringLiteral("Deselect all group providers"),
                                QStringLiteral("Delete selected provider(s)")},
                               actNewProvider, actDeleteProviders);
    actSchedules = GridActions(grdSchedules, ScheduleFlags.get(), "Schedule",
                               {QStringLiteral("New group schedule"), QStringLiteral("Select current group schedule"),
                                QStringLiteral("Deselect current group schedule"),
                                QStringLiteral("Select all group schedules"),
                                QStringLiteral("Deselect all group schedules"),
                                QStringLiteral("Delete selected group schedules")},
                               actNewSchedule, actDeleteSchedules);
    actClients = GridActions(grdClients, ClientFlags.get(), "Client",
                             {QStringLiteral("New group client"), QStringLiteral("Select current group client"),
                              QStringLiteral("Deselect current group client"), QStringLiteral("Select all group clients"),
                              QStringLiteral("Deselect all group clients"),
                              QStringLiteral("Delete selected group client(s)")},
                             actNewClient, actDeleteClients);
    actMembers = GridActions(grdMembers, MemberFlags.get(), "Member",
                             {QStringLiteral("New a group member"), QStringLiteral("Select current group member"),
                              QStringLiteral("Deselect current group member"),
                              QStringLiteral("Select all group members"),
                              QStringLiteral("Deselect all group members"),
                              QStringLiteral("Delete selected group member(s)")},
                             actNewMember, actDeleteMembers);
}

bool TKalmoraGroupDetailModuleForm::SavedOrPending() const
{
    return GetGroupID() > 0 || IsModified();
}

bool TKalmoraGroupDetailModuleForm::ModuleGranted(int AModule)
{
    return Granted(AModule, KalmoraGroupDetailModuleGrids::Access, -1);
}

void TKalmoraGroupDetailModuleForm::BuildGroupActions()
{
    using namespace KalmoraGroupDetailModuleGrids;
    actNewGroup = KalmoraGroupActions::Add(actPublics, "actNewGroup", "Create new group");
    actNewGroup->SetImageIndex(0);
    actNewGroup->OnExecute = [this](TCustomAction *) { actNewGroupExecute(); };
    actNewGroup->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Granted(GroupModule, KALMORA_PERMISSION_ADD, -1));
    };
    KalmoraGroupActions::Separator(actPublics);
    actNewTreatment = KalmoraGroupActions::Add(actPublics, "actNewTreatment", "New Treatment", Qt::Key_F10);
    actNewTreatment->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(SavedOrPending() && !ChargesAndNotesExclusive() && ModuleGranted(KalmoraActionRights::NewTreatment));
    };
    actNewTreatment->OnExecute = [this](TCustomAction *) {
        if (!SendChanges() || GetGroupID() <= 0)
            return;
        const int incident = AddTreatments(-1, -1, GetGroupID(), -1, -1);
        if (incident > 0)
            ShowGroupNotes(incident);
    };
    actProduceInvoice = KalmoraGroupActions::Add(actPublics, "actProduceInvoice", "Invoicing", Qt::Key_F11);
    actProduceInvoice->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(GetGroupID() > 0 && ModuleGranted(KalmoraActionRights::ClientInvoicing)); };
    actProduceInvoice->OnExecute = [this](TCustomAction *) { actProduceInvoiceExecute(); };
    actMakePayment = KalmoraGroupActions::Add(actPublics, "actMakePayment", "Payments", Qt::Key_F12);
    actMakePayment->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(GetGroupID() > 0 && ModuleGranted(KalmoraActionRights::Payments)); };
    actMakePayment->OnExecute = [this](TCustomAction *) {
        if (!SendChanges())
            return;
        int incident = -1;
        ProduceIncidentPayment(GetGroupID(), true, incident, nullptr);
        ShowGroupNotes(-1);
    };
}

// The activity screens save first and open on the group as their client.
TCustomAction *TKalmoraGroupDetailModuleForm::Launcher(const char *AName, const char *ACaption, int AKey, int ARight,
                                                      std::function<void(int AGroup)> ARun)
{
    TCustomAction *a = KalmoraGroupActions::Add(actPublics, AName, ACaption, AKey);
    a->OnUpdate = [this, ARight](TCustomAction *A) { A->SetEnabled(SavedOrPending() && ModuleGranted(ARight)); };
    a->OnExecute = [this, ARun](TCustomAction *) {
        if (SendChanges() && GetGroupID() > 0)
            ARun(GetGroupID());
    };
    return a;
}

void TKalmoraGroupDetailModuleForm::BuildActivityLaunchers()
{
    KalmoraGroupActions::AddActivityLaunchers(this, [this](const char *AName, const char *ACaption, int AKey, int ARight, std::function<void(int)> AOpen) {
        return Launcher(AName, ACaption, AKey, ARight, std::move(AOpen));
    }, "Activity by services", "Activity by invoices");
    const bool emr = GlobalSettings() && GlobalSettings()->EMR();
    actActivityByProgressNote->SetVisible(emr);
    actActivityByDocument->SetVisible(emr);
}

void TKalmoraGroupDetailModuleForm::BuildScheduleActions()
{
    actGroupSchedule = Launcher("actGroupSchedule", "Schedule", 0, KalmoraScreens::Schedule, [this](int G) {
        OpenSchedule(G, 0, -1, -1, DateToDayNumber(QDate::currentDate()));
    });
    actSearchAppointment = KalmoraGroupActions::Add(actPublics, "actSearchAppointment", "Search appointment(s)");
    actSearchAppointment->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(GetGroupID() > 0 && ModuleGranted(KalmoraActionRights::FindAppointments));
    };
    // The finder books the group as saved, as the launchers open it.
    actSearchAppointment->OnExecute = [this](TCustomAction *) {
        if (!SendChanges() || GetGroupID() <= 0)
            return;
        const int location = cbxServiceLocations->AsInteger();
        FindAppointment(GetGroupID(), location > 0 ? location : (LoginUser() ? LoginUser()->LoginLocationID() : -1),
                        -1, -1, -1, false);
    };
}

void TKalmoraGroupDetailModuleForm::BuildAccountActions()
{
    using namespace KalmoraGroupDetailModuleGrids;
    actGroupAccountSummary = KalmoraGroupActions::Add(actPublics, "actGroupAccountSummary", "Group account summary");
    actGroupAccountSummary->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(GetGroupID() > 0); };
    actGroupAccountSummary->OnExecute = [this](TCustomAction *) {
        if (SendChanges())
            OpenClientAccountSummary(GetGroupID());
    };
    actDischargeGroup = KalmoraGroupActions::Add(actPublics, "actDischargeGroup", "Discharge group");
    actDischargeGroup->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(GetGroupID() > 0 && ModuleGranted(KalmoraActionRights::DischargeIncident)); };
    // The discharge reads the group's incident as saved, and the screen
    // shows it anew: what waits goes first, or nothing happens.
    actDischargeGroup->OnExecute = [this](TCustomAction *) {
        if (SendChanges())
            DischargeIncident(GetGroupID(), -1);
    };
    KalmoraGroupActions::Separator(actPublics);
    actDeleteGroup = KalmoraGroupActions::Add(actPublics, "actDeleteGroup", "Delete current group");
    actDeleteGroup->SetImageIndex(2);
    actDeleteGroup->OnExecute = [this](TCustomAction *) { actDeleteGroupExecute(); };
    actDeleteGroup->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled((IsModified() || GetGroupID() > 0) && Granted(GroupModule, KALMORA_PERMISSION_DELETE, -1));
    };
}

void TKalmoraGroupDetailModuleForm::actProduceInvoiceExecute()
{
    if (!SendChanges())
        return;
    const int gid = GetGroupID();
    if (gid <= 0)
        return;
    int incident = -1, location = -1, provider = -1, feeType = -1, division = -1, dateOption = 0;
    QDateTime start, end, invoiceDate;
    QString note;
    if (!ExecuteClientInvoiceDialog(gid, division, incident, location, provider, dateOption, start, end, invoiceDate,
                                    note, feeType))
        return;
    QStringList lines;
    int batch = -1;
    SuspendAutoLogout();
    {
        // The idle sign-out comes back however the run ends.
        TFinally resume{[this] { ResumeAutoLogout(); }};
        batch = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CreateInvoiceBatch"),
                                  {QString(), QStringLiteral("I")}));
        const auto day = [](const QDateTime &D) { return D.isValid() ? QVariant(D) : QVariant(); };
        lines = VarToLines(
            CallFunc(QLatin1String(KalmoraServiceNames::Invoice), QStringLiteral("ProcessClientInvoice"),
                     {batch, gid, division, provider, dateOption, day(start), day(end), day(invoiceDate), location,
                      KalmoraActionRights::ClientInvoicing, note, feeType}));
    }
    ShowGroupNotes(-1);
    PrintInvoices(batch, location, lines.join(QStringLiteral("\r\n")), false);
}
