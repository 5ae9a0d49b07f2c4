#include "KalmoraResourceDetailModule.h"
#include "KalmoraResourceListModule.h"

#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraResources.h"
#include "KalmoraUtils.h"
#include "Pages/OrbelPageControl.h"
#include "KalmoraClasses.User.h"
#include "MemTable.h"
#include "Variants.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraResourceDetailModuleLocal {

const QString Schedule = QStringLiteral("SERVICE_SCHEDULE");
const QString DetailSet = QStringLiteral("Resource.Detail");
const QString ScheduleSet = QStringLiteral("Resource.Schedule");

} // namespace KalmoraResourceDetailModuleLocal

TKalmoraResourceDetailModuleForm::TKalmoraResourceDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDetailModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraResourceDetailModuleForm"));
    setWindowTitle(QStringLiteral("Resource"));
    dsResource = new TKDataSource(this);
    dsResource->setObjectName(QStringLiteral("dsResource"));
    dsSchedule = new TDataSource(this);
    dsSchedule->setObjectName(QStringLiteral("dsSchedule"));

    auto *general = new QVBoxLayout(tshGeneral);
    general->setContentsMargins(8, 8, 8, 8);
    auto *fields = new QGridLayout;
    lblDescription = new TKControlLabel(tshGeneral);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->SetCaption(QStringLiteral(" Description"));
    edtDescription = new TKTextEdit(tshGeneral);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->SetDataSource(dsResource);
    edtDescription->SetFieldName(QStringLiteral("DESCRIPTION"));
    lblDescription->SetFocusControl(edtDescription);
    chkAlwaysAvailable = new TKCheckBox(tshGeneral);
    chkAlwaysAvailable->setObjectName(QStringLiteral("chkAlwaysAvailable"));
    chkAlwaysAvailable->SetCaption(QStringLiteral("Always available"));
    chkAlwaysAvailable->SetDataSource(dsResource);
    chkAlwaysAvailable->SetFieldName(QStringLiteral("ALWAYS_AVAILABLE"));
    fields->addWidget(lblDescription, 0, 0);
    fields->addWidget(edtDescription, 0, 1);
    fields->addWidget(chkAlwaysAvailable, 1, 1);
    general->addLayout(fields);

    grdSchedules = new TKDBGrid(tshGeneral);
    grdSchedules->setObjectName(QStringLiteral("grdSchedules"));
    grdSchedules->SetOptions(TKGridOptions{kgoGrid, kgoHeader, kgoInput, kgoNavigateCell});
    grdSchedules->AutoAppendAtEof = false;
    TKalmoraResourceListModuleForm::AddTextColumn(grdSchedules, "colWeek", "WEEK", "Day");
    const auto timeColumn = [this](const char *AName, const char *AField, const char *ACaption, bool AStart) {
        auto *column = grdSchedules->AddColumn<TKDBComboBoxColumn>();
        column->SetName(QString::fromLatin1(AName));
        column->SetFieldName(QString::fromLatin1(AField));
        column->Header()->SetCaption(QString::fromLatin1(ACaption));
        column->OnAcceptListItem = [this, column, AStart](QObject *, int AIndex, bool &AAccept) {
            TDataSet *rows = dsSchedule->DataSet();
            if (!rows || rows->IsEmpty() || AIndex < 0 || AIndex >= column->Items.size())
                return;
            const QString line = column->Items[AIndex];
            AAccept = TimeChoosable(AStart, line.mid(line.lastIndexOf(QLatin1Char('=')) + 1).toInt(),
                                    rows->FieldByName(QStringLiteral("START_TIME"))->AsInteger(),
                                    rows->FieldByName(QStringLiteral("END_TIME"))->AsInteger());
        };
        return column;
    };
    colStartTime = timeColumn("colStartTime", "START_TIME", "Start Time", true);
    colEndTime = timeColumn("colEndTime", "END_TIME", "End Time", false);
    TKalmoraResourceListModuleForm::AddTextColumn(grdSchedules, "colLunch", "LUNCH", "Lunch");
    TKalmoraResourceListModuleForm::AddTextColumn(grdSchedules, "colWebBooking", "WEB_BOOKING", "Web Booking");
    grdSchedules->SetDataSource(dsSchedule);
    grdSchedules->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdSchedules->OnBeforeDeleteRow = [](QObject *, int, bool &Allow) { Allow = false; };
    // The day is fixed, and the rows are read-only while the resource is always available.
    grdSchedules->OnBeforeEdit = [this](QObject *, int ACol, int, bool &Accept) {
        Accept = ACol > 0 && !AlwaysAvailable();
    };
    dsSchedule->OnDataChange = [this](TDataSource &, TField *AField) {
        if (AField && !IsUpdating())
            ScheduleEdited();
    };
    general->addWidget(grdSchedules, 1);
    btnCopySchedule = new QPushButton(QStringLiteral("Copy resource schedule to all other locations"), tshGeneral);
    btnCopySchedule->setObjectName(QStringLiteral("btnCopySchedule"));
    btnCopySchedule->setEnabled(false);
    connect(btnCopySchedule, &QPushButton::clicked, this, [this] { CopySchedule(); });
    general->addWidget(btnCopySchedule, 0, Qt::AlignLeft);

    dsResource->OnChange = [this](QObject *) { dsResourceChange(); };

    actDeleteResource = actPublics->Add(QStringLiteral("actDeleteResource"), QStringLiteral("Delete Resource"));
    actDeleteResource->OnExecute = [this](TCustomAction *) { DeleteResource(); };
    actDeleteResource->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && ResourceID() > 0 && Granted(11161, KALMORA_PERMISSION_DELETE, LocationID()));
    };
}

TKalmoraResourceDetailModuleForm::~TKalmoraResourceDetailModuleForm()
{
    dsResource->OnChange = nullptr;
    dsSchedule->OnDataChange = nullptr;
}

QStringList TKalmoraResourceDetailModuleForm::ScheduleTimeList(int AStart, int AEnd, int AInterval)
{
    const int interval = AInterval < 1 ? 15 : AInterval;
    const int end = AStart < AEnd ? AEnd : interval * (1440 / interval);
    return BuildTimeSlotList(AStart, end + interval, interval).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

bool TKalmoraResourceDetailModuleForm::TimeChoosable(bool AStartColumn, int AMinute, int ARowStart, int ARowEnd)
{
    if (AStartColumn)
        return ARowEnd < 1 || AMinute < ARowEnd;
    return ARowStart < 1 || AMinute > ARowStart;
}

bool TKalmoraResourceDetailModuleForm::AlwaysAvailable() const
{
    return VarToStr(dsResource->ValueByName(QStringLiteral("ALWAYS_AVAILABLE"))) == QLatin1String("Y");
}

int TKalmoraResourceDetailModuleForm::ResourceID() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("ResourceID"))) : -1;
}

QString TKalmoraResourceDetailModuleForm::ResourceType() const
{
    return Module() ? VarToStr(Module()->GetContexts(QStringLiteral("ResourceType"))) : QString();
}

int TKalmoraResourceDetailModuleForm::LocationID() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("LocationID"))) : -1;
}

void TKalmoraResourceDetailModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    if (LocationID() <= 0 && LoginUser())
        Module()->SetContexts(QStringLiteral("LocationID"), LoginUser()->LoginLocationID());
    BeginUpdate();
    try {
        TDataSet *resource = OpenQuery(KalmoraResourceDetailModuleLocal::Schedule, QStringLiteral("RESOURCE_DETAIL"),
                                       {QStringLiteral("ResourceID")}, {ResourceID()});
        if (!resource) {
            EndUpdate();
            return;
        }
        if (!resource->IsEmpty()) {
            if (const int location = resource->FieldByName(QStringLiteral("LOCATION_ID"))->AsInteger(); location > 0)
                Module()->SetContexts(QStringLiteral("LocationID"), location);
            Module()->SetContexts(QStringLiteral("ResourceType"),
                                  resource->FieldByName(QStringLiteral("RESOURCE_TYPE"))->AsString());
        }
        AddDataSource(KalmoraResourceDetailModuleLocal::DetailSet, dsResource, resource);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    LoadSchedules(ResourceID());
}

void TKalmoraResourceDetailModuleForm::LoadSchedules(int AResourceID)
{
    BeginUpdate();
    try {
        std::unique_ptr<TDataSet> day(OpenQuery(KalmoraResourceDetailModuleLocal::Schedule,
                                                QStringLiteral("LOCATION_SCHEDULE"), {QStringLiteral("LocationID")},
                                                {LocationID()}));
        const bool known = day && !day->IsEmpty();
        colStartTime->Items = colEndTime->Items = ScheduleTimeList(
            known ? day->FieldByName(QStringLiteral("START_TIME"))->AsInteger() : 0,
            known ? day->FieldByName(QStringLiteral("END_TIME"))->AsInteger() : 0,
            known ? day->FieldByName(QStringLiteral("APPOINTMENT_LABEL_INTERVAL"))->AsInteger() : 15);
        TDataSet *rows = OpenQuery(KalmoraResourceDetailModuleLocal::Schedule, QStringLiteral("RESOURCE_SCHEDULE"),
                                   {QStringLiteral("ResourceID"), QStringLiteral("ResourceType"),
                                    QStringLiteral("LocationID")},
                                   {AResourceID, ResourceType(), LocationID()});
        // The rows offered to a resource not saved yet are not stored: they
        // become new rows, so that the save inserts them.
        auto *table = qobject_cast<TMemTable *>(rows);
        if (table && AResourceID <= 0 && !table->IsEmpty()) {
            QList<QVariantList> offered;
            for (table->First(); !table->Eof(); table->Next()) {
                QVariantList values;
                for (TField *f : table->StoredFields())
                    values << f->Value();
                offered << values;
            }
            table->EmptyTable();
            for (const QVariantList &values : offered) {
                table->Append();
                for (size_t i = 0; i < table->StoredFields().size(); ++i)
                    table->StoredFields()[i]->SetValue(values.value(int(i)));
                table->Post();
            }
            table->First();
        }
        dsSchedule->SetDataSet(nullptr);
        AddDataSource(KalmoraResourceDetailModuleLocal::ScheduleSet, dsSchedule, rows);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TKalmoraResourceDetailModuleForm::ScheduleEdited()
{
    MarkChanged(KalmoraResourceDetailModuleLocal::ScheduleSet);
    if (ResourceID() <= 0)
        MarkChanged(KalmoraResourceDetailModuleLocal::DetailSet);
}

void TKalmoraResourceDetailModuleForm::dsResourceChange()
{
    if (IsUpdating())
        return;
    if (dsResource->Modified())
        MarkChanged(KalmoraResourceDetailModuleLocal::DetailSet);
    else
        ForgetChange(KalmoraResourceDetailModuleLocal::DetailSet);
    btnCopySchedule->setEnabled(ResourceType() == QLatin1String("P") && Granted(21110, KALMORA_PERMISSION_ACCESS, LocationID()) &&
                                (ResourceID() > 0 || IsModified()));
}

void TKalmoraResourceDetailModuleForm::CopySchedule()
{
    ApplyChanges();
    if (!AlwaysAvailable() && KalmoraCustomResources &&
        !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("Please note that copying this resource's schedule to other locations\nwill cause any "
                           "appointments that currently occur in what will become\nnon-available day/time to not be "
                           "displayed on the schedule screen!"),
            true))
        return;
    if (ResourceID() <= 0 || !KalmoraCustomResources)
        return;
    std::unique_ptr<TDataSet> rows(OpenQuery(KalmoraResourceDetailModuleLocal::Schedule,
                                             QStringLiteral("COPY_RESOURCESCHEDULE"),
                                             QVariantList{ResourceID(), LoginUser() ? LoginUser()->ID() : 0}));
    QStringList refused;
    bool any = false;
    if (rows)
        for (rows->First(); !rows->Eof(); rows->Next()) {
            any = true;
            if (rows->FieldByName(QStringLiteral("RESOURCE_ID"))->AsInteger() < 1)
                refused << QStringLiteral("No enough permission to copy schedule to location: %1")
                               .arg(rows->FieldByName(QStringLiteral("LOCATION_NAME"))->AsString());
        }
    const QString title = QStringLiteral("Copy Resource Schedule");
    if (!refused.isEmpty())
        KalmoraCustomResources->ShowMessage(mtWarning, title,
                                            QStringLiteral("Failed to copy resource schedule to the following location(s):"),
                                            refused.join(QStringLiteral("\n")));
    else if (!any)
        KalmoraCustomResources->ShowMessage(mtWarning, title, QStringLiteral("Nothing can be copied!"), QString());
    else
        KalmoraCustomResources->ShowMessage(mtInformation, title,
                                            QStringLiteral("Copy resource schedule has completed successfully!"), QString());
}

void TKalmoraResourceDetailModuleForm::AssignNewResourceID()
{
    const int id = VarToInt(CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
                                     {QStringLiteral("SEQ_RESOURCE"), 1}));
    if (id <= 0)
        throw Exception(QStringLiteral("The server gave no new ID for the resource."));
    dsResource->Append();
    dsResource->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    dsResource->FieldByName(QStringLiteral("RESOURCE_TYPE"))->SetAsString(ResourceType());
    dsResource->FieldByName(QStringLiteral("LOCATION_ID"))->SetAsInteger(LocationID());
    dsResource->Post();
    Module()->SetContexts(QStringLiteral("ResourceID"), id);
}

bool TKalmoraResourceDetailModuleForm::CheckDataIntegrity()
{
    if (ResourceID() <= 0)
        return true;
    const auto missing = [this](QWidget *AControl, const QString &AMessage) {
        pgcDetails->SetActivePage(tshGeneral);
        if (KalmoraGlobalResources && isVisible())
            KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AMessage, QString());
        return false;
    };
    const bool provider = ResourceType() == QLatin1String("P");
    int count = 0;
    if (provider) {
        const int providerID = VarToInt(dsResource->ValueByName(QStringLiteral("PROVIDER_ID")));
        if (providerID <= 0)
            return missing(edtDescription, QStringLiteral("Provider is missing."));
        count = VarToInt(CallFunc(KalmoraResourceDetailModuleLocal::Schedule,
                                  QStringLiteral("CheckDuplicatedResourcesByProvider"),
                                  {ResourceID(), ResourceType(), LocationID(), providerID}));
    } else {
        const QString description = VarToStr(dsResource->ValueByName(QStringLiteral("DESCRIPTION"))).trimmed();
        if (description.isEmpty())
            return missing(edtDescription, QStringLiteral("Description is missing."));
        count = VarToInt(CallFunc(KalmoraResourceDetailModuleLocal::Schedule,
                                  QStringLiteral("CheckDuplicatedResourcesByDescription"),
                                  {ResourceID(), ResourceType(), LocationID(), description.toUpper()}));
    }
    if (count <= 0 || !KalmoraCustomResources ||
        !KalmoraCustomResources->ShowValidation(QStringLiteral("Duplicated resource(s) were found."), QString()))
        return true;
    // Fix NOW: back to the field.
    pgcDetails->SetActivePage(tshGeneral);
    if (!edtDescription->isEnabled())
        edtDescription->setEnabled(true);
    if (CanTakeFocus(edtDescription))
        edtDescription->setFocus();
    return false;
}

void TKalmoraResourceDetailModuleForm::DeleteResource()
{
    if (!KalmoraCustomResources ||
        !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("Deleting resource(s) will remove all associated appointments.\nAre you sure you want to "
                           "delete the resource(s)?")))
        return;
    if (ResourceID() > 0 && VarToInt(CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"),
                                              QStringLiteral("ArchiveResources"), {ResourceID(), "N"})) <= 0) {
        // Refused: the screen and what the user typed stay.
        KalmoraCustomResources->ShowMessage(
            mtWarning, QStringLiteral("Deleting resource(s)..."), QStringLiteral("Failed to delete resource(s)!"),
            QStringLiteral("Sorry, The resource(s) cannot be deleted since future appointment(s) exist."));
        return;
    }
    ClearChanges();
    Module()->SetContexts(QStringLiteral("ResourceID"), -1);
    Module()->Close();
}

void TKalmoraResourceDetailModuleForm::ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled)
{
    TKalmoraDetailModuleForm::ApplyDataSet(ADataSetName, ADataSet, AHandled);
    if (!Module())
        return;
    if (ADataSetName == KalmoraResourceDetailModuleLocal::DetailSet && ResourceID() <= 0) {
        AssignNewResourceID();
    } else if (ADataSetName == KalmoraResourceDetailModuleLocal::ScheduleSet && ADataSet && ResourceID() > 0) {
        // Every weekly row belongs to the (possibly just saved) resource.
        for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next())
            if (ADataSet->FieldByName(QStringLiteral("RESOURCE_ID"))->AsInteger() != ResourceID()) {
                ADataSet->Edit();
                ADataSet->FieldByName(QStringLiteral("RESOURCE_ID"))->SetAsInteger(ResourceID());
                ADataSet->FieldByName(QStringLiteral("LOCATION_ID"))->SetAsInteger(LocationID());
                ADataSet->Post();
            }
    }
}

namespace KalmoraResourceDetailModuleLocal {
const TKalmoraModuleRegistrar<TKalmoraResourceDetailModule> Registrar;
} // namespace KalmoraResourceDetailModuleLocal
