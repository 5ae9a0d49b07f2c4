/*
 * Runs the edit screen for one schedule resource: its fields, weekly hours, special shifts or
 * group members. The module contexts ResourceID, ResourceType and LocationID say which record is
 * shown; the loads read them, so a switch sets the contexts first and reloads afterwards. Edits
 * mark named data sets as changed, and a new resource must be saved before its weekly rows because
 * that save gives it the ID they are stamped with. Loads of the record and its hours run between
 * BeginUpdate and EndUpdate so that handlers do not take them for user edits. Shifts are changed
 * through server calls, then read again.
 */
#include "KalmoraResourceDetailModule.h"
#include "Records/KalmoraOptionListModule.h"
#include "KalmoraResourceListModule.h"
#include "KalmoraResourceShiftDialog.h"

#include "Editors/OrbelSpinEdit.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include <QEvent>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QToolBar>

#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraFormText.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "Pages/OrbelPageControl.h"
#include "Records/KalmoraSheetRows.h"
#include "KalmoraClasses.User.h"
#include "Variants.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraResourceDetailModuleLocal {

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
// These names tie a data source to its change mark and its save: AddDataSource, MarkChanged,
// ForgetChange, IsModified and ApplyDataSet have to be given the same text for the same rows.
const QString DetailSet = QStringLiteral("Resource.Detail");
const QString ScheduleSet = QStringLiteral("Resource.Schedule");
const QString ShiftSet = QStringLiteral("Resource.Shift");
const QString GroupSet = QStringLiteral("Resource.Group");
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// What each resource type calls itself; providers when the type is unknown.
struct TTypeTexts
{
    // ListModule has to equal the list screen's ModuleName, because ShowAll compares the two to
    // find out whether that list is the previous module.
    const char *Type, *NewCaption, *ShowAll, *ListModule;
};
// The provider entry must stay first, since TextsOf falls back to element 0.
const TTypeTexts TypeTexts[] = {
    {"P", "New Scheduled Provider", "Show all providers", "M_7_5"},
    {"R", "New Room", "Show all rooms", "M_7_6"},
    {"E", "New Equipment", "Show all equipments", "M_7_3"},
    {"G", "New Scheduled Group", "Show all groups", "M_7_4"},
};
// Searches the table in order and returns a reference into it, which stays valid because the array
// lives as long as the program. "R" gives the room texts; an empty or unlisted type gives the
// provider texts.
const TTypeTexts &TextsOf(const QString &AType)
{
    for (const TTypeTexts &t : TypeTexts)
        if (AType == QLatin1String(t.Type))
            return t;
    return TypeTexts[0];
}

// A minute of the day in the short time format; empty for 0 or no number.
QString ShiftTimeText(const QString &AValue)
{
    bool ok = false;
    const int minute = AValue.toInt(&ok);
    // Negative minutes are blanked too, which covers the -1 that AddShift uses for a time not yet
    // chosen. A value of 540 is nine hours after midnight and is shown as that time.
    if (!ok || minute <= 0)
        return QString();
    return FieldFormat::DisplayMinuteOfDay(minute);
}

} // namespace KalmoraResourceDetailModuleLocal

// Creates the controls for all resource types at once. ApplyResourceType later shows or hides them
// by type, so the other methods can use any of these widgets without testing whether it exists.
TKalmoraResourceDetailModuleForm::TKalmoraResourceDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDetailModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraResourceDetailModuleForm"));
    setWindowTitle(QStringLiteral("Resource"));
    dsResource = new TKDataSource(this);
    dsResource->setObjectName(QStringLiteral("dsResource"));
    dsSchedule = new TDataSource(this);
    dsSchedule->setObjectName(QStringLiteral("dsSchedule"));

    // Must exist before the shift and member pages are built, because both hand this list's
    // pointer to their row flags. As the two grids share it, it is cleared whenever a page is
    // loaded; otherwise IDs flagged on one page could be taken for rows of the other.
    FSelections = std::make_unique<TStringList>();
    dsShifts = new TDataSource(this);
    dsShifts->setObjectName(QStringLiteral("dsShifts"));
    dsMembers = new TDataSource(this);
    dsMembers->setObjectName(QStringLiteral("dsMembers"));

    auto *general = new QVBoxLayout(tshGeneral);
    // The layout appends from top to bottom, so this call order puts the fields above the weekly
    // grid.
    BuildGeneralFields(general);
    BuildSchedulesGroup(general);
    BuildResourceActions();
    BuildShiftsPage();
    BuildMembersPage();

    // There is one OnChange handler, so taking it over means calling pgcDetailsChange from here
    // before the page's own rows are loaded.
    pgcDetails->OnChange = [this](QObject *Sender) {
        pgcDetailsChange(Sender);
        PageChanged();
    };
}

// The resource's fields on the general page, one captioned row a field.
void TKalmoraResourceDetailModuleForm::BuildGeneralFields(QVBoxLayout *general)
{
    general->setContentsMargins(8, 8, 8, 8);
    auto *fields = new QGridLayout;
    // The row counter is passed by reference through the three calls below; each goes on where the
    // previous one stopped, so their order is the order on the page.
    int row = 0;
    AddIdentityFields(fields, row);
    AddDurationFields(fields, row);
    AddAvailabilitySwitches(fields, row);
    // The controls occupy columns 0 to 2. The empty column 3 takes the spare width, which keeps
    // labels and editors together at the left.
    fields->setColumnStretch(3, 1);
    general->addLayout(fields);
}

QLabel *TKalmoraResourceDetailModuleForm::GeneralLabel(const char *AName, const char *ACaption)
{
    return Named(new QLabel(QString::fromLatin1(ACaption), tshGeneral), AName);
}

// Makes a bound number editor whose step equals its minimum: with 15 it goes 15, 30, 45. The upper
// limit of 1440 is the minutes in a day, and callers raise it where the field is a count or may
// span several days. For the minute fields LoadSchedules later replaces minimum and step with the
// location's interval.
TKSpinEdit *TKalmoraResourceDetailModuleForm::GeneralSpin(const char *AName, const char *AField, int AMin)
{
    auto *e = new TKSpinEdit(tshGeneral);
    e->setObjectName(QString::fromLatin1(AName));
    e->SetMin(AMin);
    e->SetMax(1440);
    e->SetStep(AMin);
    e->SetDataSource(dsResource);
    e->SetFieldName(QString::fromLatin1(AField));
    e->setMaximumWidth(90);
    return e;
}

// Location, provider and description.
void TKalmoraResourceDetailModuleForm::AddIdentityFields(QGridLayout *AFields, int &ARow)
{
    lblLocation = GeneralLabel("lblLocation", " Location");
    cbxLocations = new TKComboBox(tshGeneral);
    cbxLocations->setObjectName(QStringLiteral("cbxLocations"));
    cbxLocations->SetDataSource(dsResource);
    cbxLocations->SetFieldName(QStringLiteral("LOCATION_ID"));
    cbxLocations->OnChange = [this](QObject *) { LocationChosen(); };
    lblLocation->setBuddy(cbxLocations);
    AFields->addWidget(lblLocation, ARow, 0);
    // The row number advances with the last widget of a row, so the label and its editor share one
    // row and the next pair starts below.
    AFields->addWidget(cbxLocations, ARow++, 1, 1, 2);
    lblProvider = GeneralLabel("lblProvider", " Provider");
    cbxProviders = new TKComboBox(tshGeneral);
    cbxProviders->setObjectName(QStringLiteral("cbxProviders"));
    cbxProviders->SetDataSource(dsResource);
    cbxProviders->SetFieldName(QStringLiteral("PROVIDER_ID"));
    lblProvider->setBuddy(cbxProviders);
    AFields->addWidget(lblProvider, ARow, 0);
    AFields->addWidget(cbxProviders, ARow++, 1, 1, 2);
    lblDescription = GeneralLabel("lblDescription", " Description");
    edtDescription = new TKTextEdit(tshGeneral);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->SetDataSource(dsResource);
    edtDescription->SetFieldName(QStringLiteral("DESCRIPTION"));
    edtDescription->SetMaxLength(128);
    lblDescription->setBuddy(edtDescription);
    AFields->addWidget(lblDescription, ARow, 0);
    AFields->addWidget(edtDescription, ARow++, 1, 1, 2);
}

// Durations and counts: minimum appointment, occupancy, web booking lead time
// and separation.
void TKalmoraResourceDetailModuleForm::AddDurationFields(QGridLayout *AFields, int &ARow)
{
    // Makes a new label at each call, because a widget can sit in just one cell of the grid and
    // three rows need the unit.
    const auto minutes = [this] { return new QLabel(QStringLiteral("Minute(s)"), tshGeneral); };
    lblMinDuration = GeneralLabel("lblMinDuration", " Minimum Appointment Duration");
    edtMinDuration = GeneralSpin("edtMinDuration", "MIN_DURATION", 15);
    lblMinDurationUnit = minutes();
    lblMinDuration->setBuddy(edtMinDuration);
    AFields->addWidget(lblMinDuration, ARow, 0);
    AFields->addWidget(edtMinDuration, ARow, 1);
    AFields->addWidget(lblMinDurationUnit, ARow++, 2);
    lblMaxOccupancy = GeneralLabel("lblMaxOccupancy", " Maximum Occupancy");
    edtMaxOccupancy = GeneralSpin("edtMaxOccupancy", "MAX_OCCUPANCY", 1);
    // Occupancy is a count and not a time of day, so the 1440 limit of GeneralSpin does not fit
    // it.
    edtMaxOccupancy->SetMax(9999);
    lblMaxOccupancy->setBuddy(edtMaxOccupancy);
    AFields->addWidget(lblMaxOccupancy, ARow, 0);
    AFields->addWidget(edtMaxOccupancy, ARow++, 1);
    lblLeadTime = GeneralLabel("lblLeadTime", " Web Booking Lead Time");
    edtLeadTime = GeneralSpin("edtLeadTime", "LEAD_TIME", 15);
    // Lead time may reach over days: 99999 minutes are a little more than 69 days of 1440 minutes.
    edtLeadTime->SetMax(99999);
    lblLeadTimeUnit = minutes();
    lblLeadTime->setBuddy(edtLeadTime);
    AFields->addWidget(lblLeadTime, ARow, 0);
    AFields->addWidget(edtLeadTime, ARow, 1);
    AFields->addWidget(lblLeadTimeUnit, ARow++, 2);
    lblMaxSeparationMins = GeneralLabel("lblMaxSeparationMins", " Web Booking Max Separation");
    edtMaxSeparationMins = GeneralSpin("edtMaxSeparationMins", "MAX_APPT_SEPARATION_MINS", 15);
    edtMaxSeparationMins->SetMax(99999);
    lblMaxSeparationUnit = minutes();
    lblMaxSeparationMins->setBuddy(edtMaxSeparationMins);
    AFields->addWidget(lblMaxSeparationMins, ARow, 0);
    AFields->addWidget(edtMaxSeparationMins, ARow, 1);
    AFields->addWidget(lblMaxSeparationUnit, ARow++, 2);
}

void TKalmoraResourceDetailModuleForm::AddAvailabilitySwitches(QGridLayout *AFields, int &ARow)
{
    chkAlwaysAvailable = new TKCheckBox(tshGeneral);
    chkAlwaysAvailable->setObjectName(QStringLiteral("chkAlwaysAvailable"));
    chkAlwaysAvailable->SetCaption(QStringLiteral("Always available"));
    chkAlwaysAvailable->SetDataSource(dsResource);
    chkAlwaysAvailable->SetFieldName(QStringLiteral("ALWAYS_AVAILABLE"));
    chkAlwaysAvailable->setMinimumSize(180, 22);
    chkAlwaysAvailable->OnClick = [this](QObject *) {
        // While a load is running, a click event comes from filling the box and not from the user;
        // saving then would write and reload in the middle of the load.
        if (IsUpdating())
            return;
        // Saved at once: the weekly rows follow the switch.
        ApplyDataSetChanges(KalmoraResourceDetailModuleLocal::DetailSet);
        // ResourceID is asked again after the save, since saving a new resource is what sets it.
        LoadSchedules(ResourceID());
    };
    chkSuspended = new TKCheckBox(tshGeneral);
    chkSuspended->setObjectName(QStringLiteral("chkSuspended"));
    chkSuspended->SetCaption(QStringLiteral("Temporarily Unavailable"));
    chkSuspended->SetDataSource(dsResource);
    chkSuspended->SetFieldName(QStringLiteral("TEMPORARILY_SUSPEND"));
    chkSuspended->setMinimumSize(200, 22);
    AFields->addWidget(chkAlwaysAvailable, ARow++, 1, 1, 2);
    AFields->addWidget(chkSuspended, ARow++, 1, 1, 2);
}

// The weekly schedule grid under the fields.
void TKalmoraResourceDetailModuleForm::BuildSchedulesGroup(QVBoxLayout *general)
{
    gbxSchedules = new QGroupBox(QStringLiteral("Schedules"), tshGeneral);
    gbxSchedules->setObjectName(QStringLiteral("gbxSchedules"));
    auto *schedules = new QVBoxLayout(gbxSchedules);
    grdSchedules = new TKDBGrid(gbxSchedules);
    grdSchedules->setObjectName(QStringLiteral("grdSchedules"));
    grdSchedules->SetOptions(TKGridOptions{kgoGrid, kgoHeader, kgoInput, kgoNavigateCell});
    grdSchedules->AutoAppendAtEof = false;
    // The check box column maps its two states to the Y and N stored in the field.
    grdSchedules->TrueString = QStringLiteral("Y");
    grdSchedules->FalseString = QStringLiteral("N");
    colWeekDay = KalmoraAddListColumn<TKDBTextColumn>(grdSchedules, "colWeekDay", "WEEK", "Week Day");
    // The field holds 0 for Sunday up to 6 for Saturday, so 3 is shown as Wednesday. Text that is
    // no number or lies outside 0 to 6 is shown as an empty cell rather than reading past the
    // array.
    colWeekDay->OnCellFormatting = [](TKCustomColumn *, int, QString &AText, TColor &, QFont &, TKCellState) {
        static const char *const days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
        bool ok = false;
        const int day = AText.toInt(&ok);
        AText = ok && day >= 0 && day <= 6 ? QString::fromLatin1(days[day]) : QString();
    };
    // Builds either time column. AStart is captured by the list filter and tells TimeChoosable
    // which end of the row's hours the offered time is for.
    const auto timeColumn = [this](const char *AName, const char *AField, const char *ACaption, bool AStart) {
        auto *column = grdSchedules->AddColumn<TKDBComboBoxColumn>();
        column->SetName(QString::fromLatin1(AName));
        column->SetFieldName(QString::fromLatin1(AField));
        column->Header()->SetCaption(QString::fromLatin1(ACaption));
        column->OnAcceptListItem = [this, column, AStart](QObject *, int AIndex, bool &AAccept) {
            TDataSet *rows = dsSchedule->DataSet();
            // With no current row or an index outside the list, AAccept keeps the value it came
            // with.
            if (!rows || rows->IsEmpty() || AIndex < 0 || AIndex >= column->Items.size())
                return;
            // List lines have the form text=minute. The part after the last equals sign is taken,
            // so a line ending in =540 yields 540 whatever its text contains.
            const QString line = column->Items[AIndex];
            AAccept = TimeChoosable(AStart, line.mid(line.lastIndexOf(QLatin1Char('=')) + 1).toInt(),
                                    rows->FieldByName(QStringLiteral("START_TIME"))->AsInteger(),
                                    rows->FieldByName(QStringLiteral("END_TIME"))->AsInteger());
        };
        return column;
    };
    colStartTime = timeColumn("colStartTime", "START_TIME", "Start Time", true);
    colEndTime = timeColumn("colEndTime", "END_TIME", "End Time", false);
    colLunch = grdSchedules->AddColumn<TKDBNumberSpinColumn>();
    colLunch->SetName(QStringLiteral("colLunch"));
    colLunch->SetFieldName(QStringLiteral("LUNCH"));
    colLunch->Header()->SetCaption(QStringLiteral("Lunch"));
    colLunch->TextAfter = QStringLiteral(" min(s)");
    colLunch->Max = 1440;
    colWebBooking = grdSchedules->AddColumn<TKDBCheckBoxColumn>();
    colWebBooking->SetName(QStringLiteral("colWebBooking"));
    colWebBooking->SetFieldName(QStringLiteral("WEB_BOOKING"));
    colWebBooking->Header()->SetCaption(QStringLiteral("Web Booking"));
    colWeekDay->SetWidth(120);
    colStartTime->SetWidth(100);
    colEndTime->SetWidth(100);
    colLunch->SetWidth(90);
    colWebBooking->SetWidth(110);
    grdSchedules->SetDataSource(dsSchedule);
    // The week's rows come from the query in LoadSchedules, so the grid may change them but
    // neither add nor remove any.
    grdSchedules->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdSchedules->OnBeforeDeleteRow = [](QObject *, int, bool &Allow) { Allow = false; };
    // The day is fixed, and the times are read-only while the resource is
    // always available; web booking needs the edit right only.
    grdSchedules->OnBeforeEdit = [this](QObject *, int ACol, int, bool &Accept) {
        // Rights are asked for the location chosen in the box, so they follow a choice that is not
        // saved yet.
        const bool edit = Granted(KalmoraScreens::ResourceDetail, KALMORA_PERMISSION_EDIT, ComboLocation());
        // The column numbers follow the order of creation above: 0 week day, 1 start, 2 end, 3
        // lunch, 4 web booking. A column inserted before web booking would shift the 4 and open or
        // lock the wrong one.
        Accept = ACol > 0 && edit && (ACol == 4 || !AlwaysAvailable());
    };
    // Only a notification that names a field counts as an edit. One without a field, or one raised
    // during a load, must not mark the hours as changed.
    dsSchedule->OnDataChange = [this](TDataSource &, TField *AField) {
        if (AField && !IsUpdating())
            ScheduleEdited();
    };
    // The filter lets eventFilter save the resource's own fields before the user starts on the
    // hours.
    grdSchedules->installEventFilter(this);
    schedules->addWidget(grdSchedules, 1);
    btnCopySchedule = new QPushButton(QStringLiteral("Copy resource schedule to all other locations"), gbxSchedules);
    btnCopySchedule->setObjectName(QStringLiteral("btnCopySchedule"));
    // Stays disabled until UpdateCopyButton has a type, a location and the rights to judge by.
    btnCopySchedule->setEnabled(false);
    connect(btnCopySchedule, &QPushButton::clicked, this, [this] { CopySchedule(); });
    schedules->addWidget(btnCopySchedule, 0, Qt::AlignLeft);
    general->addWidget(gbxSchedules, 1);
}

// The screen's public actions: new, show all and delete.
void TKalmoraResourceDetailModuleForm::BuildResourceActions()
{
    dsResource->OnChange = [this](QObject *) { dsResourceChange(); };

    actNewResource = actPublics->Add(QStringLiteral("actNewResource"), QStringLiteral("New Resource"));
    actNewResource->OnExecute = [this](TCustomAction *) { NewResource(); };
    actNewResource->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Granted(KalmoraScreens::ResourceDetail, KALMORA_PERMISSION_ADD, -1));
    };
    actShowAll = actPublics->Add(QStringLiteral("actShowAll"), QStringLiteral("Show all"));
    actShowAll->setShortcut(QKeySequence(Qt::Key_F4));
    actShowAll->OnExecute = [this](TCustomAction *) { ShowAll(); };
    // Asks for access to the list screen, not to this one, because that is where the action leads.
    actShowAll->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(Granted(TKalmoraResourceListModule::ID(), KALMORA_PERMISSION_ACCESS, -1));
    };
    actDeleteResource = actPublics->Add(QStringLiteral("actDeleteResource"), QStringLiteral("Delete resource"));
    actDeleteResource->OnExecute = [this](TCustomAction *) { DeleteResource(); };
    actDeleteResource->OnUpdate = [this](TCustomAction *A) {
        // An unsaved resource has no ID above 0 and so nothing on the server to delete.
        A->SetEnabled(!IsUpdating() && ResourceID() > 0 && Granted(KalmoraScreens::ResourceDetail, KALMORA_PERMISSION_DELETE, -1));
    };
}

// "Special Shifts/Days off": read-only rows, changed through the dialog.
void TKalmoraResourceDetailModuleForm::BuildShiftsPage()
{
    tsShifts = AddDetailPage("tsShifts", QStringLiteral("Special Shifts/Days off"));
    auto *shiftPage = new QVBoxLayout(tsShifts);
    auto *shiftBar = new QToolBar(tsShifts);
    shiftBar->setObjectName(QStringLiteral("tbrShifts"));
    shiftPage->addWidget(shiftBar);
    grdShifts = new TKDBGrid(tsShifts);
    grdShifts->setObjectName(QStringLiteral("grdShifts"));
    grdShifts->SetOptions(TKGridOptions{kgoGrid, kgoHeader, kgoSelectRow, kgoMultiSelect});
    grdShifts->AutoAppendAtEof = false;
    grdShifts->TrueString = QStringLiteral("Y");
    grdShifts->FalseString = QStringLiteral("N");
    // The flags are kept in FSelections, the list shared with the members page; Count and CommaIDs
    // later tell DeleteShifts which rows were chosen.
    ShiftFlags = std::make_unique<TKalmoraScheduleRowFlags>(this, grdShifts, FSelections.get());
    ShiftFlags->AddColumn("colShiftFlag");
    KalmoraAddListColumn<TKDBTextColumn>(grdShifts, "colShiftDate", "SHIFT_DATE", "Schedule Date");
    // Both time columns get the same formatter, which turns a minute of the day into a time and
    // leaves unset values empty.
    for (const auto &[name, field, caption] :
         {std::tuple{"colShiftStartTime", "SHIFT_STARTTIME", "Start Time"},
          std::tuple{"colShiftEndTime", "SHIFT_ENDTIME", "End Time"}})
        KalmoraAddListColumn<TKDBTextColumn>(grdShifts, name, field, caption)->OnCellFormatting =
            [](TKCustomColumn *, int, QString &AText, TColor &, QFont &, TKCellState) {
                AText = KalmoraResourceDetailModuleLocal::ShiftTimeText(AText);
            };
    auto *dayOff = grdShifts->AddColumn<TKDBCheckBoxColumn>();
    dayOff->SetName(QStringLiteral("colDayOff"));
    dayOff->SetFieldName(QStringLiteral("DAY_OFF"));
    dayOff->Header()->SetCaption(QStringLiteral("Not Available"));
    // Takes away the column's own edit option, so the box only displays the day-off flag.
    dayOff->SetOptions(dayOff->Options() - kcoCanEdit);
    grdShifts->SetDataSource(dsShifts);
    grdShifts->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdShifts->OnBeforeDeleteRow = [](QObject *, int, bool &Allow) { Allow = false; };
    grdShifts->OnBeforeEdit = [](QObject *, int, int, bool &Accept) { Accept = false; };
    shiftPage->addWidget(grdShifts, 1);

    actShifts = new TCustomActionList(this);
    // The action pointer is passed by reference, so one call fills the member variable, puts the
    // action on the toolbar and in the grid's menu, and returns it for its handler to be attached.
    const auto shiftAction = [&](TCustomAction *&AAction, const char *AName, const char *ACaption,
                                 const char *AHint) {
        AAction = actShifts->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
        AAction->SetHint(QString::fromLatin1(AHint));
        shiftBar->addAction(AAction);
        grdShifts->addAction(AAction);
        return AAction;
    };
    shiftAction(actAddShift, "actAddShift", "New shift", "Add new shift")->OnExecute =
        [this](TCustomAction *) { AddShift(); };
    shiftAction(actEditShift, "actEditShift", "Edit current shift", "Edit current shift")->OnExecute =
        [this](TCustomAction *) { EditShift(); };
    shiftAction(actSelectCurrentShift, "actSelectCurrentShift", "Select current shift", "Select current shift")
        ->OnExecute = [this](TCustomAction *) { ShiftFlags->Flag(true, false); };
    shiftAction(actDeselectCurrentShift, "actDeselectCurrentShift", "Deselect current shift",
                "Deselect current shift")
        ->OnExecute = [this](TCustomAction *) { ShiftFlags->Flag(false, false); };
    shiftAction(actSelectAllShift, "actSelectAllShift", "Select all shifts", "Select all shifts")->OnExecute =
        [this](TCustomAction *) { ShiftFlags->Flag(true, true); };
    shiftAction(actDeselectAllShift, "actDeselectAllShift", "Deselect all shifts", "Deselect all shifts")
        ->OnExecute = [this](TCustomAction *) { ShiftFlags->Flag(false, true); };
    shiftAction(actDeleteShift, "actDeleteShift", "Delete selected shifts", "Delete selected shift(s)")->OnExecute =
        [this](TCustomAction *) { DeleteShifts(); };
    // One handler serves all shift actions and tells them apart by pointer; the last branch covers
    // the four select and deselect actions. Adding is refused for a group, which has no shifts of
    // its own. Editing needs a row, while deleting needs at least one flagged row and asks the
    // edit right with -1 in place of the location.
    const auto shiftUpdate = [this](TCustomAction *A) {
        const bool saved = ResourceID() > 0;
        const bool rows = grdShifts->IsDataSetAvailable() && !grdShifts->IsEmpty();
        const bool edit = Granted(KalmoraScreens::ResourceDetail, KALMORA_PERMISSION_EDIT, LocationID());
        if (A == actAddShift)
            A->SetEnabled(saved && ResourceType() != QLatin1String("G") && edit);
        else if (A == actEditShift)
            A->SetEnabled(saved && rows && edit);
        else if (A == actDeleteShift)
            A->SetEnabled(saved && ShiftFlags->Count() > 0 && Granted(KalmoraScreens::ResourceDetail, KALMORA_PERMISSION_EDIT, -1));
        else
            A->SetEnabled(saved && rows && !grdShifts->ReadOnly);
    };
    // Has to follow the creation of the actions, since only those already in the list get the
    // handler.
    for (TCustomAction *a : actShifts->List())
        a->OnUpdate = shiftUpdate;
    // With this policy the context menu is made of the grid's own actions, which is why each
    // action was added to the grid and why Change can rebuild the menu by replacing them.
    grdShifts->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// "Group members": the provider resources that make up a group.
void TKalmoraResourceDetailModuleForm::BuildMembersPage()
{
    tsMembers = AddDetailPage("tsMembers", QStringLiteral("Group members"));
    auto *memberPage = new QVBoxLayout(tsMembers);
    auto *memberBar = new QToolBar(tsMembers);
    memberBar->setObjectName(QStringLiteral("tbrMembers"));
    memberPage->addWidget(memberBar);
    grdMembers = new TKDBGrid(tsMembers);
    grdMembers->setObjectName(QStringLiteral("grdMembers"));
    grdMembers->SetOptions(TKGridOptions{kgoGrid, kgoHeader, kgoInput, kgoNavigateCell, kgoMultiSelect});
    grdMembers->AutoAppendAtEof = false;
    // Uses the same selection list as the shifts grid, so the flags hold member IDs only after
    // LoadMembers has cleared it.
    MemberFlags = std::make_unique<TKalmoraScheduleRowFlags>(this, grdMembers, FSelections.get());
    MemberFlags->AddColumn("colMemberFlag");
    colMembers = grdMembers->AddColumn<TKDBComboBoxColumn>();
    colMembers->SetName(QStringLiteral("colMembers"));
    colMembers->SetFieldName(QStringLiteral("RESOURCE_ID"));
    colMembers->Header()->SetCaption(QStringLiteral("Member(s)"));
    colMembers->SetWidth(280);
    grdMembers->SetDataSource(dsMembers);
    grdMembers->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdMembers->OnBeforeDeleteRow = [](QObject *, int, bool &Allow) { Allow = false; };
    // An edit counts once the group has an ID, because the member rows refer to the group by it.
    dsMembers->OnDataChange = [this](TDataSource &, TField *AField) {
        if (AField && !IsUpdating() && ResourceID() > 0)
            MarkChanged(KalmoraResourceDetailModuleLocal::GroupSet);
    };
    memberPage->addWidget(grdMembers, 1);
    actMembers = new TCustomActionList(this);
    // Like the shift actions: sets the member variable, fills the toolbar and the grid's menu, and
    // hands the action back for its handler.
    const auto memberAction = [&](TCustomAction *&AAction, const char *AName, const char *ACaption) {
        AAction = actMembers->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
        memberBar->addAction(AAction);
        grdMembers->addAction(AAction);
        return AAction;
    };
    memberAction(actNewMember, "actNewMember", "New group member")->OnExecute = [this](TCustomAction *) {
        NewMember();
    };
    memberAction(actSelectCurrentMember, "actSelectCurrentMember", "Select current member")->OnExecute =
        [this](TCustomAction *) { MemberFlags->Flag(true, false); };
    memberAction(actDeselectCurrentMember, "actDeselectCurrentMember", "Deselect current member")->OnExecute =
        [this](TCustomAction *) { MemberFlags->Flag(false, false); };
    memberAction(actSelectAllMembers, "actSelectAllMembers", "Select all members")->OnExecute =
        [this](TCustomAction *) { MemberFlags->Flag(true, true); };
    memberAction(actDeselectAllMembers, "actDeselectAllMembers", "Deselect all members")->OnExecute =
        [this](TCustomAction *) { MemberFlags->Flag(false, true); };
    memberAction(actMoveUpMember, "actMoveUpMember", "Move member up")->OnExecute = [this](TCustomAction *) {
        MoveMember(-1);
    };
    memberAction(actMoveDownMember, "actMoveDownMember", "Move member down")->OnExecute =
        [this](TCustomAction *) { MoveMember(1); };
    memberAction(actDeleteMembers, "actDeleteMembers", "Delete selected member(s)")->OnExecute =
        [this](TCustomAction *) { DeleteMembers(); };
    const auto memberUpdate = [this](TCustomAction *A) {
        const bool saved = ResourceID() > 0;
        const bool rows = grdMembers->IsDataSetAvailable() && !grdMembers->IsEmpty();
        const bool edit = Granted(KalmoraScreens::ResourceDetail, KALMORA_PERMISSION_EDIT, ComboLocation());
        // The grid's rows count from 0. With three rows, row 0 cannot move up and row 2 cannot
        // move down, since 2 is not below 3 - 1.
        const int current = grdMembers->CurrentRow();
        // Needs the data set but no rows, so the first member can be added to an empty group.
        if (A == actNewMember)
            A->SetEnabled(saved && edit && grdMembers->IsDataSetAvailable());
        else if (A == actMoveUpMember)
            A->SetEnabled(rows && edit && current > 0);
        else if (A == actMoveDownMember)
            A->SetEnabled(rows && edit && current >= 0 && current < grdMembers->RowCount() - 1);
        else if (A == actDeleteMembers)
            A->SetEnabled(saved && edit && MemberFlags->Count() > 0);
        else
            A->SetEnabled(saved && rows && !grdMembers->ReadOnly);
    };
    for (TCustomAction *a : actMembers->List())
        a->OnUpdate = memberUpdate;
    grdMembers->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The handlers capture this form. The data sources are its child objects and are deleted by the
// QObject base after this class's members are gone, so a late change notice would otherwise run a
// handler on a half-destroyed form.
TKalmoraResourceDetailModuleForm::~TKalmoraResourceDetailModuleForm()
{
    dsResource->OnChange = nullptr;
    dsSchedule->OnDataChange = nullptr;
    dsMembers->OnDataChange = nullptr;
    pgcDetails->OnChange = nullptr;
}

// This and the two lookups below go through TextsOf, so an unknown type gets the provider's
// caption and list instead of an empty text.
QString TKalmoraResourceDetailModuleForm::NewCaption(const QString &AType)
{
    return QString::fromLatin1(KalmoraResourceDetailModuleLocal::TextsOf(AType).NewCaption);
}

QString TKalmoraResourceDetailModuleForm::ShowAllCaption(const QString &AType)
{
    return QString::fromLatin1(KalmoraResourceDetailModuleLocal::TextsOf(AType).ShowAll);
}

QString TKalmoraResourceDetailModuleForm::ListModuleName(const QString &AType)
{
    return QString::fromLatin1(KalmoraResourceDetailModuleLocal::TextsOf(AType).ListModule);
}

// Prefers the location chosen in the box and falls back to the context's when nothing above 0 is
// chosen. Rights and duplicate checks use it so that they concern the office the user sees.
int TKalmoraResourceDetailModuleForm::ComboLocation() const
{
    const int chosen = cbxLocations->AsValue().toInt();
    return chosen > 0 ? chosen : LocationID();
}

// Builds the choices for the start and end columns. An interval below 1 becomes 15. If the day has
// no span, the end becomes the largest whole number of intervals in 1440 minutes: 15 gives 1440,
// 50 gives 1400.
QStringList TKalmoraResourceDetailModuleForm::ScheduleTimeList(int AStart, int AEnd, int AInterval)
{
    const int interval = AInterval < 1 ? 15 : AInterval;
    const int end = AStart < AEnd ? AEnd : interval * (1440 / interval);
    // The limit passed on lies one interval past the end: a day from 480 to 1020 in steps of 30 is
    // asked for up to 1050. Empty parts are dropped, so a trailing line break adds no blank
    // choice.
    return BuildTimeSlotList(AStart, end + interval, interval).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Keeps a row's start before its end. With hours from 540 to 1020, a start of 1005 is accepted and
// 1020 is not, and an end has to be above 540. A limit below 1 means the other time is not set
// yet, and then any time may be chosen.
bool TKalmoraResourceDetailModuleForm::TimeChoosable(bool AStartColumn, int AMinute, int ARowStart, int ARowEnd)
{
    if (AStartColumn)
        return ARowEnd < 1 || AMinute < ARowEnd;
    return ARowStart < 1 || AMinute > ARowStart;
}

// Asks the record and not the check box, so callers get the value held by the data source.
bool TKalmoraResourceDetailModuleForm::AlwaysAvailable() const
{
    return YNToBool(VarToStr(dsResource->ValueByName(QStringLiteral("ALWAYS_AVAILABLE"))));
}

// Gives -1 while no module is attached. Throughout this form a value of 0 or less means that the
// resource is not saved yet.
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

// Fits the screen to the type held in the context. Providers are named by the provider box, other
// types by a description. Groups lose the duration, occupancy and weekly hours and get the members
// page instead of the shifts page. The context must therefore hold the final type before this
// runs.
void TKalmoraResourceDetailModuleForm::ApplyResourceType()
{
    const QString type = ResourceType();
    const bool provider = type == QLatin1String("P");
    const bool group = type == QLatin1String("G");
    lblDescription->setVisible(!provider);
    edtDescription->setVisible(!provider);
    lblProvider->setVisible(provider);
    cbxProviders->setVisible(provider);
    for (QWidget *w : std::initializer_list<QWidget *>{lblMinDuration, edtMinDuration, lblMinDurationUnit,
                                                       lblMaxOccupancy, edtMaxOccupancy, chkAlwaysAvailable,
                                                       gbxSchedules})
        w->setVisible(!group);
    for (QWidget *w : std::initializer_list<QWidget *>{lblLeadTime, edtLeadTime, lblLeadTimeUnit,
                                                       lblMaxSeparationMins, edtMaxSeparationMins,
                                                       lblMaxSeparationUnit, btnCopySchedule})
        w->setVisible(provider);
    tsShifts->SetTabVisible(!group);
    tsMembers->SetTabVisible(group);
    actShowAll->SetCaption(ShowAllCaption(type));
    // Lunch matters to the time sheet only, so the column is hidden when that is off or the
    // settings are missing.
    colLunch->SetVisible(GlobalSettings() && GlobalSettings()->TimeSheetEnabled());
    if (provider) {
        cbxProviders->SetItems(VarToStr(CallFunc(KalmoraResourceDetailModuleLocal::Lookup, QStringLiteral("Providers"),
                                                 {-1}))
                                   .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    } else {
        // Other types do not use the provider box, so its list is emptied without asking the
        // server.
        cbxProviders->SetItems(QStringList());
    }
}

void TKalmoraResourceDetailModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    // Falls back to the user's login location before the defaults are written, because they take
    // their LOCATION_ID from this context.
    if (LocationID() <= 0 && LoginUser())
        Module()->SetContexts(QStringLiteral("LocationID"), LoginUser()->LoginLocationID());
    BeginUpdate();
    try {
        // A new record starts from these; the minimum duration follows the
        // location's slot once its day is read.
        TStringList &defaults = dsResource->DefaultValues();
        // Cleared first because this method can run again for another record, and the entries
        // would otherwise pile up.
        defaults.Clear();
        defaults.Add(QStringLiteral("LOCATION_ID=%1").arg(LocationID()));
        defaults.Add(QStringLiteral("RESOURCE_TYPE=") + ResourceType());
        defaults.Add(QStringLiteral("ALWAYS_AVAILABLE=N"));
        defaults.Add(QStringLiteral("MIN_DURATION=15"));
        defaults.Add(QStringLiteral("MAX_OCCUPANCY=1"));
        defaults.Add(QStringLiteral("TEMPORARILY_SUSPEND=N"));
        // The query also runs for a new resource. An empty result is the normal start of a new
        // record, while a null one means there is no answer and ends the load further down.
        TDataSet *resource = OpenQuery(KalmoraResourceDetailModuleLocal::Schedule, QStringLiteral("RESOURCE_DETAIL"),
                                       {QStringLiteral("ResourceID")}, {ResourceID()});
        if (resource && !resource->IsEmpty()) {
            // The record's own type wins over what the caller said.
            Module()->SetContexts(QStringLiteral("ResourceType"),
                                  resource->FieldByName(QStringLiteral("RESOURCE_TYPE"))->AsString());
            // Index 1 is the RESOURCE_TYPE entry added second above; inserting a default before it
            // would make this line overwrite the wrong one.
            defaults.SetStrings(1, QStringLiteral("RESOURCE_TYPE=") + ResourceType());
        }
        ApplyResourceType();
        cbxLocations->SetItems(VarToStr(CallFunc(KalmoraResourceDetailModuleLocal::Lookup,
                                                 QStringLiteral("UserLocations"), {TKalmoraResourceDetailModule::ID()}))
                                   .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
        // The early exit must end the update as well, or the form would go on ignoring the user's
        // edits.
        if (!resource) {
            EndUpdate();
            return;
        }
        // A resource's provider is fixed once it is saved, and so is its location unless the
        // stored record has none.
        const bool saved = !resource->IsEmpty() && resource->FieldByName(QStringLiteral("ID"))->AsInteger() > 0;
        cbxProviders->setEnabled(!saved);
        cbxLocations->setEnabled(!saved || resource->FieldByName(QStringLiteral("LOCATION_ID"))->AsInteger() < 1);
        // The record's own office replaces the context's, so that the hours, shifts and members
        // below are read for the right location.
        if (!resource->IsEmpty())
            if (const int location = resource->FieldByName(QStringLiteral("LOCATION_ID"))->AsInteger(); location > 0)
                Module()->SetContexts(QStringLiteral("LocationID"), location);
        AddDataSource(KalmoraResourceDetailModuleLocal::DetailSet, dsResource, resource);
        UpdateCopyButton();
    } catch (...) {
        // Balances BeginUpdate before passing the error on; an unfinished update would keep the
        // change handlers switched off.
        EndUpdate();
        throw;
    }
    EndUpdate();
    if (ResourceID() > 0)
        CheckEditRights(-1);
    // Runs after EndUpdate with an update bracket of its own, and reads the type and location
    // contexts settled above.
    LoadSchedules(ResourceID());
    // The other pages' rows are fetched only if that page is open; otherwise PageChanged loads
    // them when the user goes there.
    if (pgcDetails->ActivePage() == tsShifts)
        LoadShifts(ResourceID());
    else if (pgcDetails->ActivePage() == tsMembers)
        LoadMembers(ResourceID());
}

// A new provider can be copied as soon as something was entered, because CopySchedule saves first
// and thereby gets the ID. The right is asked for the location shown in the box.
void TKalmoraResourceDetailModuleForm::UpdateCopyButton()
{
    btnCopySchedule->setEnabled(ResourceType() == QLatin1String("P") &&
                                Granted(KalmoraActionRights::CopyProviderSchedules, KALMORA_PERMISSION_ACCESS, ComboLocation()) &&
                                (ResourceID() > 0 || IsModified()));
}

// Reads the location's day first and the resource's weekly rows second. The day gives the time
// choices, the lunch step and the smallest duration, so it has to be repeated whenever the
// location changes. A group has no weekly hours and returns after the flags are cleared.
void TKalmoraResourceDetailModuleForm::LoadSchedules(int AResourceID)
{
    FSelections->Clear();
    if (ResourceType() == QLatin1String("G"))
        return;
    BeginUpdate();
    try {
        std::unique_ptr<TDataSet> day(OpenQuery(KalmoraResourceDetailModuleLocal::Schedule,
                                                QStringLiteral("LOCATION_SCHEDULE"), {QStringLiteral("LocationID")},
                                                {LocationID()}));
        // Without an answer the former choices and rows stay in place.
        if (!day) {
            EndUpdate();
            return;
        }
        // A location without a stored day uses an interval of 15 and 0 for both ends, which
        // ScheduleTimeList turns into a list over the whole day.
        const bool known = !day->IsEmpty();
        const int interval = known ? day->FieldByName(QStringLiteral("APPOINTMENT_LABEL_INTERVAL"))->AsInteger() : 15;
        FDefaultMinDuration = interval < 1 ? 15 : interval;
        colStartTime->Items = colEndTime->Items =
            ScheduleTimeList(known ? day->FieldByName(QStringLiteral("START_TIME"))->AsInteger() : 0,
                             known ? day->FieldByName(QStringLiteral("END_TIME"))->AsInteger() : 0, FDefaultMinDuration);
        colLunch->Step = FDefaultMinDuration;
        // The minute fields move in the location's slots: with an interval of 20 they start at 20
        // and go on to 40 and 60. Occupancy is left out because it is a count.
        for (TKSpinEdit *e : {edtMinDuration, edtLeadTime, edtMaxSeparationMins}) {
            e->SetMin(FDefaultMinDuration);
            e->SetStep(FDefaultMinDuration);
        }
        TStringList &defaults = dsResource->DefaultValues();
        // Looked up by name, so it does not depend on the order of the defaults. A new record then
        // starts with the location's slot instead of the 15 set at first.
        const int at = defaults.IndexOfName(QStringLiteral("MIN_DURATION"));
        if (at >= 0)
            defaults.SetStrings(at, QStringLiteral("MIN_DURATION=%1").arg(FDefaultMinDuration));
        TDataSet *rows = OpenQuery(KalmoraResourceDetailModuleLocal::Schedule, QStringLiteral("RESOURCE_SCHEDULE"),
                                   {QStringLiteral("ResourceID"), QStringLiteral("ResourceType"),
                                    QStringLiteral("LocationID")},
                                   {AResourceID, ResourceType(), LocationID()});
        // Rows offered to a resource without stored hours (a new one, or one
        // saved before its hours were touched) carry no ID.
        KalmoraTakeOfferedRows(rows, [](TDataSet *ARow) { return ARow->FieldByName(QStringLiteral("ID"))->IsNull(); });
        // Lets go of the previous rows before the new ones are registered under the same name.
        dsSchedule->SetDataSet(nullptr);
        AddDataSource(KalmoraResourceDetailModuleLocal::ScheduleSet, dsSchedule, rows);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// For an unsaved resource the detail set is marked along with the hours, even if no field was
// touched. Saving it assigns the ID; without that, ApplyDataSet would reach the weekly rows with
// no resource to give them and throw.
void TKalmoraResourceDetailModuleForm::ScheduleEdited()
{
    MarkChanged(KalmoraResourceDetailModuleLocal::ScheduleSet);
    if (ResourceID() <= 0)
        MarkChanged(KalmoraResourceDetailModuleLocal::DetailSet);
}

// Works in both directions: when the record no longer counts as modified, its mark is taken back,
// so there is nothing left to save.
void TKalmoraResourceDetailModuleForm::dsResourceChange()
{
    if (IsUpdating())
        return;
    if (dsResource->Modified())
        MarkChanged(KalmoraResourceDetailModuleLocal::DetailSet);
    else
        ForgetChange(KalmoraResourceDetailModuleLocal::DetailSet);
    UpdateCopyButton();
}

void TKalmoraResourceDetailModuleForm::CopySchedule()
{
    // The copy and the reloads below read the resource as saved: a refused
    // save stops them, told, with what was typed kept.
    if (!SendChanges())
        return;
    // A resource that is always available gets no warning, since its copied schedule makes no time
    // unavailable. For the others a refusal ends the copy before the server is called.
    if (!AlwaysAvailable() && KalmoraCustomResources &&
        !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("Please note that copying this resource's schedule to other locations\nwill cause any "
                           "appointments that currently occur in what will become\nnon-available day/time to not be "
                           "displayed on the schedule screen!"),
            true))
        return;
    // Covers a save that left no ID, and a missing resources object, without which the result
    // below could not be shown.
    if (ResourceID() <= 0 || !KalmoraCustomResources)
        return;
    std::unique_ptr<TDataSet> rows(OpenQuery(KalmoraResourceDetailModuleLocal::Schedule,
                                             QStringLiteral("COPY_RESOURCESCHEDULE"),
                                             QVariantList{ResourceID(), LoginUser() ? LoginUser()->ID() : 0}));
    QStringList refused;
    // Tells an answer without rows, where there was nothing to copy, from one in which no location
    // was refused.
    bool any = false;
    if (rows)
        for (rows->First(); !rows->Eof(); rows->Next()) {
            any = true;
            // The answer is read as one row a location; a RESOURCE_ID below 1 marks a location
            // where the copy was refused.
            if (rows->FieldByName(QStringLiteral("RESOURCE_ID"))->AsInteger() < 1)
                refused << QStringLiteral("No enough permission to copy schedule to location: %1")
                               .arg(rows->FieldByName(QStringLiteral("LOCATION_NAME"))->AsString());
        }
    const QString title = QStringLiteral("Copy Resource Schedule");
    // A single refusal is enough for the warning, which lists the refused locations only; the
    // success message needs at least one row and no refusal.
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
    const int id = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                     {QStringLiteral("SEQ_RESOURCE"), 1}));
    // The exception stops the save, so the record is not posted without a usable ID.
    if (id <= 0)
        throw Exception(QStringLiteral("The server gave no new ID for the resource."));
    dsResource->Append();
    dsResource->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    dsResource->FieldByName(QStringLiteral("RESOURCE_TYPE"))->SetAsString(ResourceType());
    dsResource->FieldByName(QStringLiteral("LOCATION_ID"))->SetAsInteger(LocationID());
    dsResource->Post();
    // Set last, so that ResourceID() goes on reporting an unsaved resource if posting fails. From
    // here on the weekly rows can be stamped with the new ID.
    Module()->SetContexts(QStringLiteral("ResourceID"), id);
}

// Checks the required fields first and asks the server about duplicates second. On false the user
// has been taken back to the general page, and callers drop what they were about to do.
bool TKalmoraResourceDetailModuleForm::CheckDataIntegrity()
{
    // A record without an ID passes unchecked, so an empty new screen does not hold the user back.
    if (ResourceID() <= 0)
        return true;
    // Opens the general page before the hint, since the hint points at a control there. It returns
    // false so that each check can report and leave in one statement.
    const auto missing = [this](QWidget *AControl, const QString &AMessage) {
        pgcDetails->SetActivePage(tshGeneral);
        if (KalmoraGlobalResources && isVisible())
            KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AMessage, QString());
        return false;
    };
    const bool provider = ResourceType() == QLatin1String("P");
    // The record's own office: the context's stands in for it only where
    // rights are asked.
    if (VarToInt(dsResource->ValueByName(QStringLiteral("LOCATION_ID"))) <= 0)
        return missing(cbxLocations, QStringLiteral("Location is missing."));
    int count = 0;
    if (provider) {
        const int providerID = VarToInt(dsResource->ValueByName(QStringLiteral("PROVIDER_ID")));
        if (providerID <= 0)
            return missing(cbxProviders, QStringLiteral("Provider is missing."));
        count = VarToInt(CallFunc(KalmoraResourceDetailModuleLocal::Schedule,
                                  QStringLiteral("CheckDuplicatedResourcesByProvider"),
                                  {ResourceID(), ResourceType(), ComboLocation(), providerID}));
    } else {
        // Trimmed, so a description made of blanks counts as missing. The upper-case form goes to
        // the duplicate check alone; the record keeps what was typed.
        const QString description = VarToStr(dsResource->ValueByName(QStringLiteral("DESCRIPTION"))).trimmed();
        if (description.isEmpty())
            return missing(edtDescription, QStringLiteral("Description is missing."));
        count = VarToInt(CallFunc(KalmoraResourceDetailModuleLocal::Schedule,
                                  QStringLiteral("CheckDuplicatedResourcesByDescription"),
                                  {ResourceID(), ResourceType(), ComboLocation(), description.toUpper()}));
    }
    // Duplicates are a question and not a ban: if the user does not choose to fix them, the check
    // passes. It also passes when there is nobody to ask.
    if (count <= 0 || !KalmoraCustomResources ||
        !KalmoraCustomResources->ShowValidation(QStringLiteral("Duplicated resource(s) were found."), QString()))
        return true;
    // Fix NOW: back to the field.
    pgcDetails->SetActivePage(tshGeneral);
    QWidget *field = provider ? static_cast<QWidget *>(cbxProviders) : edtDescription;
    // The provider box is disabled for a saved resource, and a disabled control could not take the
    // focus or be corrected.
    if (!field->isEnabled())
        field->setEnabled(true);
    if (CanTakeFocus(field))
        field->setFocus();
    return false;
}

// Asks, archives on the server, then closes the screen. The order matters: pending edits are
// dropped only after the server agreed, so a refusal costs the user nothing.
void TKalmoraResourceDetailModuleForm::DeleteResource()
{
    if (!KalmoraCustomResources ||
        !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("Deleting resource(s) will remove all associated appointments.\nAre you sure you want to "
                           "delete the resource(s)?")))
        return;
    // An unsaved resource skips the server call and is simply closed. A result of 0 or less means
    // refused.
    if (ResourceID() > 0 && VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping),
                                              QStringLiteral("ArchiveResources"), {ResourceID(), "N"})) <= 0) {
        // Refused: the screen and what the user typed stay.
        KalmoraCustomResources->ShowMessage(
            mtWarning, QStringLiteral("Deleting resource(s)..."), QStringLiteral("Failed to delete resource(s)!"),
            QStringLiteral("Sorry, The resource(s) cannot be deleted since future appointment(s) exist."));
        return;
    }
    // Changes are forgotten and the ID is taken away before closing, so that no edit of the
    // deleted resource remains to be saved.
    ClearChanges();
    Module()->SetContexts(QStringLiteral("ResourceID"), -1);
    Module()->Close();
}

void TKalmoraResourceDetailModuleForm::ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled)
{
    TKalmoraDetailModuleForm::ApplyDataSet(ADataSetName, ADataSet, AHandled);
    if (!Module())
        return;
    // A detail set saved without an ID is a new resource, which gets its ID here, before the
    // weekly rows are applied.
    if (ADataSetName == KalmoraResourceDetailModuleLocal::DetailSet && ResourceID() <= 0) {
        AssignNewResourceID();
    } else if (ADataSetName == KalmoraResourceDetailModuleLocal::ScheduleSet && ADataSet) {
        // The record is applied first and the first weekly edit marks it too.
        if (ResourceID() <= 0)
            throw Exception(QStringLiteral("Bug: Resource ID is not defined!"));
        // Every weekly row belongs to the (possibly just saved) resource.
        for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next())
            if (ADataSet->FieldByName(QStringLiteral("RESOURCE_ID"))->AsInteger() != ResourceID()) {
                // Only rows with a different owner are rewritten. If a new resource has just been
                // given ID 57, the rows offered to it become rows of 57 at the context's location,
                // while rows already under 57 are left untouched.
                ADataSet->Edit();
                ADataSet->FieldByName(QStringLiteral("RESOURCE_ID"))->SetAsInteger(ResourceID());
                ADataSet->FieldByName(QStringLiteral("LOCATION_ID"))->SetAsInteger(LocationID());
                ADataSet->Post();
            }
    }
}

// Saves the changed resource fields when the user enters the weekly grid, so a new resource has
// its ID before its hours are edited. The IsApplying test keeps a focus change during a save from
// starting a second one. The event is not consumed and goes on to the base class.
bool TKalmoraResourceDetailModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == grdSchedules && AEvent->type() == QEvent::FocusIn && !IsUpdating() && !IsApplying() &&
        IsModified(KalmoraResourceDetailModuleLocal::DetailSet))
        ApplyDataSetChanges(KalmoraResourceDetailModuleLocal::DetailSet);
    return TKalmoraDetailModuleForm::eventFilter(AWatched, AEvent);
}

void TKalmoraResourceDetailModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraDetailModuleForm::BeforeApply(ADataSetName, AAllow);
    // An empty name stands for saving everything. When one named set is saved, open cells in the
    // grids are left alone, so the user's typing is not cut short.
    if (!ADataSetName.isEmpty())
        return;
    // The grids' open cell edits go with the save.
    for (TKDBGrid *grid : {grdSchedules, grdShifts, grdMembers})
        if (grid->IsDataSetAvailable())
            grid->ApplyChanges();
}

// Takes the description first, then the provider box's text for a provider without one. An unsaved
// resource, or one for which neither applies, is called by its type's new caption, for example New
// Room.
QString TKalmoraResourceDetailModuleForm::DisplayName() const
{
    if (ResourceID() > 0) {
        const QString description = VarToStr(dsResource->ValueByName(QStringLiteral("DESCRIPTION")));
        if (!description.isEmpty())
            return description;
        if (ResourceType() == QLatin1String("P"))
            return cbxProviders->Text();
    }
    return NewCaption(ResourceType());
}

// Answers the shell's option requests with lines of the form name=ID. Option 0 names the current
// resource, 1 lists those to choose from, and 3 switches to the chosen one. The base class runs
// first and its result is what is returned.
bool TKalmoraResourceDetailModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraDetailModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    switch (OptionID) {
    case 0:
        AOption = DisplayName() + QLatin1Char('=') + QString::number(ResourceID());
        break;
    case 1: {
        // A list that was already supplied is kept while nothing has changed; otherwise it is
        // built again.
        if (!AOption.isEmpty() && !IsModified())
            break;
        // Saved first, because the list comes from the server and should show the name just typed.
        ApplyChanges();
        // Text that is no valid JSON array yields an empty array, and so an empty list instead of
        // an error.
        const QJsonArray list =
            QJsonDocument::fromJson(VarToStr(CallFunc(KalmoraResourceDetailModuleLocal::Lookup,
                                                      QStringLiteral("Resources"),
                                                      {ComboLocation(), ResourceType(), QStringLiteral("N"),
                                                       LoginUser() ? LoginUser()->ID() : 0}))
                                        .toUtf8())
                .array();
        QStringList lines;
        for (const QJsonValue &v : list) {
            const QJsonObject o = v.toObject();
            // Going through a variant accepts the ID as a JSON number or as a string.
            lines << o.value(QStringLiteral("description")).toVariant().toString() + QLatin1Char('=') +
                         o.value(QStringLiteral("id")).toVariant().toString();
        }
        AOption = lines.join(QStringLiteral("\r\n"));
        break;
    }
    case 3: {
        if (!Module())
            break;
        // If the current record may not be left, the option is set back to it, so the chooser does
        // not show a resource that was not opened.
        if (!CheckDataIntegrity()) {
            AOption = DisplayName() + QLatin1Char('=') + QString::number(ResourceID());
            break;
        }
        QString name, value;
        const int id = ParseOption(AOption, name, value);
        // Choosing the current resource again, or text without an ID above 0, changes nothing.
        if (id > 0 && id != ResourceID()) {
            if (!SendChanges()) {
                AOption = DisplayName() + QLatin1Char('=') + QString::number(ResourceID());
                break;
            }
            // The context is set before Update, because the reload finds its record through it.
            Module()->SetContexts(QStringLiteral("ResourceID"), id);
            Module()->Update();
        }
        break;
    }
    default:
        break;
    }
    return result;
}

void TKalmoraResourceDetailModuleForm::Change(TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::Change(AModule);
    // The shift and member grids offer their own actions, then the screen's.
    for (TKDBGrid *grid : {grdShifts, grdMembers}) {
        TCustomActionList *own = grid == grdShifts ? actShifts : actMembers;
        // All actions are taken off and added again, so repeated calls neither double the entries
        // nor change their order. actions() returns a copy of the list, which makes removing
        // inside the loop possible.
        for (QAction *a : grid->actions())
            grid->removeAction(a);
        for (TCustomAction *a : own->List())
            grid->addAction(a);
        auto *separator = new QAction(grid);
        separator->setSeparator(true);
        grid->addAction(separator);
        for (TCustomAction *a : actPublics->List())
            grid->addAction(a);
    }
}

// Leaves the current record first: its check and its save must both succeed, or the screen stays
// as it is. Type and location stay in the contexts, so the new resource starts with the same kind
// and office.
void TKalmoraResourceDetailModuleForm::NewResource()
{
    if (!Module() || !CheckDataIntegrity() || !SendChanges())
        return;
    Module()->SetContexts(QStringLiteral("ResourceID"), -1);
    // An empty record: every control shows its default value.
    {
        // The inner block ends the update before ClearChanges and LoadSchedules run, and does so
        // even if the query throws.
        BeginUpdate();
        TFinally endUpdate{[this] { EndUpdate(); }};
        dsResource->Clear();
        if (TDataSet *empty = OpenQuery(KalmoraResourceDetailModuleLocal::Schedule, QStringLiteral("RESOURCE_DETAIL"),
                                        {QStringLiteral("ResourceID")}, {-1}))
            AddDataSource(KalmoraResourceDetailModuleLocal::DetailSet, dsResource, empty);
    }
    // Follows the refill, so the empty record starts without any change marks.
    ClearChanges();
    LoadSchedules(-1);
    // Both boxes may have been disabled by the saved resource shown before; a new one has to
    // choose them.
    cbxLocations->setEnabled(true);
    cbxProviders->setEnabled(true);
    ShowCaption(0, NewCaption(ResourceType()), -1);
    pgcDetails->SetActivePage(tshGeneral);
    QWidget *first = ResourceType() == QLatin1String("P") ? static_cast<QWidget *>(cbxProviders) : edtDescription;
    if (CanTakeFocus(first))
        first->setFocus();
}

// Goes back to the list this screen was opened from if that is the previous module, and otherwise
// has LocateInList bring it up. Either way the current resource's ID goes along, so the list can
// find it.
void TKalmoraResourceDetailModuleForm::ShowAll()
{
    if (!Module() || !CheckDataIntegrity())
        return;
    const QString list = ListModuleName(ResourceType());
    const int id = ResourceID();
    TKCustomModule *previous = Module()->NextModule(-1);
    if (previous && previous->ClassType() && previous->ClassType()->ModuleName() == list) {
        // Set before Close, so the list already has an empty search and the ID to look for when it
        // comes back.
        previous->SetContexts(QStringLiteral("SearchBy"), 0);
        previous->SetContexts(QStringLiteral("SearchContext"), QString());
        previous->SetContexts(QStringLiteral("ContextID"), id);
        Module()->Close();
        return;
    }
    LocateInList(list, id);
}

// Ignores changes made by a load and an empty choice. The context is updated before the reload
// because LoadSchedules reads the location from there; time choices, durations and weekly hours
// then follow the new office.
void TKalmoraResourceDetailModuleForm::LocationChosen()
{
    if (IsUpdating() || !Module() || cbxLocations->AsValue().toInt() <= 0)
        return;
    Module()->SetContexts(QStringLiteral("LocationID"), cbxLocations->AsValue().toInt());
    UpdateCopyButton();
    LoadSchedules(ResourceID());
}

// Leaving a page saves it first. If the save is refused, the new page's rows are not loaded. The
// general page needs no load of its own, as its data stays in place.
void TKalmoraResourceDetailModuleForm::PageChanged()
{
    if (IsUpdating() || !Module() || !SendChanges())
        return;
    FSelections->Clear();
    if (pgcDetails->ActivePage() == tsShifts)
        LoadShifts(ResourceID());
    else if (pgcDetails->ActivePage() == tsMembers)
        LoadMembers(ResourceID());
}

void TKalmoraResourceDetailModuleForm::LoadShifts(int AResourceID)
{
    FSelections->Clear();
    TDataSet *rows = OpenQuery(KalmoraResourceDetailModuleLocal::Schedule, QStringLiteral("RESOURCE_SHIFT"),
                               {QStringLiteral("ResourceID"), QStringLiteral("LocationID")},
                               {AResourceID, LocationID()});
    // Without an answer the rows shown before stay; just the flags are gone.
    if (!rows)
        return;
    dsShifts->SetDataSet(nullptr);
    AddDataSource(KalmoraResourceDetailModuleLocal::ShiftSet, dsShifts, rows);
    grdShifts->update();
}

void TKalmoraResourceDetailModuleForm::AddShift()
{
    FSelections->Clear();
    if (ResourceID() <= 0 || ResourceType() == QLatin1String("G"))
        return;
    // The dialog starts with today for both dates and -1 for both times, meaning none chosen.
    // Execute changes these variables, and they are used only if it returns true.
    QDate start = QDate::currentDate(), end = QDate::currentDate();
    int startTime = -1, endTime = -1;
    bool dayOff = false, replace = false, others = false;
    {
        // The inner block destroys the dialog before the server call and any message that follows.
        TKalmoraResourceShiftDialogForm dialog(this);
        if (!dialog.Execute(LocationID(), -1, ResourceType(), start, end, startTime, endTime, dayOff, replace, others))
            return;
    }
    // An empty date list alone could mean success or no answer at all; this flag tells them apart.
    bool answered = false;
    const QStringList dates = SetShift(-1, start, end, startTime, endTime, dayOff, replace, others, answered);
    if (!answered)
        return;
    if (!dates.isEmpty() && KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("New Special Shift"),
                                            QStringLiteral("Failed to create shift(s) on the following date(s):"),
                                            dates.join(QLatin1Char('\n')));
    // Reloaded even when some dates were refused, because the rest of the range may have been
    // created.
    LoadShifts(ResourceID());
}

void TKalmoraResourceDetailModuleForm::EditShift()
{
    FSelections->Clear();
    TDataSet *rows = dsShifts->DataSet();
    if (ResourceID() <= 0 || !rows || rows->IsEmpty())
        return;
    // The values are copied out of the row before the dialog opens, so the later steps do not
    // depend on which row is current by then.
    const int shiftID = rows->FieldByName(QStringLiteral("ID"))->AsInteger();
    QDate date = rows->FieldByName(QStringLiteral("SHIFT_DATE"))->AsDateTime().date();
    QDate end = date;
    int startTime = rows->FieldByName(QStringLiteral("SHIFT_STARTTIME"))->AsInteger();
    int endTime = rows->FieldByName(QStringLiteral("SHIFT_ENDTIME"))->AsInteger();
    bool dayOff = rows->FieldByName(QStringLiteral("DAY_OFF"))->AsString() == QLatin1String("Y");
    bool replace = false, others = false;
    {
        TKalmoraResourceShiftDialogForm dialog(this);
        if (!dialog.Execute(LocationID(), shiftID, ResourceType(), date, end, startTime, endTime, dayOff, replace,
                            others))
            return;
    }
    bool answered = false;
    // An edit concerns the one day of its shift: the chosen date is passed as both start and end,
    // and the replace and other-locations choices are sent as no.
    const QStringList dates = SetShift(shiftID, date, date, startTime, endTime, dayOff, false, false, answered);
    if (!answered)
        return;
    if (dates.isEmpty()) {
        LoadShifts(ResourceID());
        // The reload brings a new data set, so the edited shift is looked up again by ID to keep
        // the user's place.
        if (TDataSet *again = dsShifts->DataSet())
            again->Locate(QStringLiteral("ID"), shiftID);
        return;
    }
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("New Special Shift"),
                                            QStringLiteral("Failed to change shift to the following date:"),
                                            dates.join(QLatin1Char('\n')));
}

// Creates or changes shifts in one server call; a shift ID of -1 means new. The answer holds a row
// for each date that was refused, so an empty list together with AAnswered set means complete
// success.
QStringList TKalmoraResourceDetailModuleForm::SetShift(int AShiftID, const QDate &AStart, const QDate &AEnd,
                                                       int AStartTime, int AEndTime, bool ADayOff, bool AReplace,
                                                       bool AOthers, bool &AAnswered)
{
    std::unique_ptr<TDataSet> refused(OpenQuery(
        KalmoraResourceDetailModuleLocal::Schedule, QStringLiteral("SetResourceShift"),
        {QStringLiteral("ShiftID"), QStringLiteral("ResourceID"), QStringLiteral("ShiftStartDate"),
         QStringLiteral("ShiftEndDate"), QStringLiteral("StartTime"), QStringLiteral("EndTime"),
         QStringLiteral("DayOff"), QStringLiteral("ReplaceExisting"), QStringLiteral("ApplyToOtherLocations")},
        {AShiftID, ResourceID(), AStart, AEnd, AStartTime, AEndTime, BoolToYN(ADayOff), BoolToYN(AReplace),
         BoolToYN(AOthers)}));
    AAnswered = refused != nullptr;
    QStringList dates;
    if (refused)
        for (refused->First(); !refused->Eof(); refused->Next())
            dates << QLocale(QLocale::English)
                         .toString(refused->FieldByName(QStringLiteral("SHIFT_DATE"))->AsDateTime().date(),
                                   QStringLiteral("dddd, MMMM d, yyyy"));
    return dates;
}

void TKalmoraResourceDetailModuleForm::DeleteShifts()
{
    if (!SendChanges() || ShiftFlags->Count() == 0 || !KalmoraCustomResources)
        return;
    // The IDs are taken once, so both server calls below concern the same shifts whatever happens
    // while the questions are open.
    const QString ids = ShiftFlags->CommaIDs();
    // Only a provider's shifts have twins at the other sites.
    bool others = false;
    // The conditions run from cheap to costly: the server is asked to count locations only for a
    // provider where several sites are allowed, and the question appears only if there are at
    // least two.
    if (ResourceType() == QLatin1String("P") && GlobalSettings() && GlobalSettings()->AllowMultipleSites() &&
        VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("CheckLocations"))) >= 2)
        others = KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("Do you want to delete same shift(s) at other locations as well?"));
    // A count above 0 means appointments fall on the chosen dates. Refusing here leaves shifts and
    // flags as they were.
    if (VarToInt(CallFunc(KalmoraResourceDetailModuleLocal::Schedule, QStringLiteral("CheckShifts"), {ids})) > 0 &&
        !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("There are appointment(s) booked on the selected shift date(s), that might not be shown on "
                           "the schedule screen once the shift(s) are deleted.\n\nDo you want to continue to "
                           "process?")))
        return;
    CallFunc(KalmoraResourceDetailModuleLocal::Schedule, QStringLiteral("DeleteShifts"),
             {ResourceID(), ids, BoolToYN(others)});
    // Deleted IDs must not stay flagged, or the next deletion would send them again.
    ShiftFlags->Clear();
    if (Module())
        Module()->Update();
    else
        LoadShifts(ResourceID());
}

void TKalmoraResourceDetailModuleForm::LoadMembers(int AResourceID)
{
    // The flags may still hold shift IDs, since both pages use one list; DeleteMembers would
    // otherwise pass them on as members.
    FSelections->Clear();
    // The choices are the provider resources of the context's location, so they have to be read
    // again when the location changes.
    colMembers->Items = VarToStr(CallFunc(KalmoraResourceDetailModuleLocal::Lookup, QStringLiteral("ResourcesByType"),
                                          {QStringLiteral("P"), LocationID()}))
                            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    TDataSet *rows = OpenQuery(KalmoraResourceDetailModuleLocal::Schedule, QStringLiteral("RESOURCE_GROUP"),
                               {QStringLiteral("GroupID")}, {AResourceID});
    if (!rows)
        return;
    // The rows are put in ORDINAL order. MoveMember depends on it, because it treats the record
    // number as the member's place in the group.
    rows->SetIndexFieldNames(QStringLiteral("ORDINAL"));
    dsMembers->SetDataSet(nullptr);
    AddDataSource(KalmoraResourceDetailModuleLocal::GroupSet, dsMembers, rows);
}

void TKalmoraResourceDetailModuleForm::NewMember()
{
    TDataSet *rows = dsMembers->DataSet();
    if (ResourceID() <= 0 || !rows)
        return;
    // Draws one value from the named server sequence.
    const auto next = [this](const char *ASequence) {
        return VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                 {QString::fromLatin1(ASequence), 1}));
    };
    const int id = next("SEQ_RESOURCE_GROUP");
    // The place comes from a sequence and not from the number of rows, so it does not repeat the
    // place of another member after deletions.
    const int ordinal = next("SEQ_ORDINAL");
    // Without an ID no row is added, so the grid holds no member that could not be saved.
    if (id <= 0)
        return;
    rows->Append();
    rows->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    rows->FieldByName(QStringLiteral("GROUP_ID"))->SetAsInteger(ResourceID());
    rows->FieldByName(QStringLiteral("ORDINAL"))->SetAsInteger(ordinal);
    rows->Post();
    MarkChanged(KalmoraResourceDetailModuleLocal::GroupSet);
    // Column 0 holds the flags and column 1 the member box, so the user can choose the provider at
    // once.
    grdMembers->SetCurrentColumn(1);
    if (grdMembers->isVisible())
        grdMembers->setFocus();
}

// Swaps the contents of two neighbouring rows and leaves their ID and ORDINAL where they are. If
// row 1 holds provider A and row 2 provider B, moving A down writes A into row 2 and B into row 1.
// Changing ORDINAL instead would re-sort the indexed rows in the middle of the exchange.
void TKalmoraResourceDetailModuleForm::MoveMember(int AStep)
{
    TDataSet *rows = dsMembers->DataSet();
    if (!rows || rows->IsEmpty())
        return;
    // An open cell edit has to reach the row before its values are read, or the exchange would
    // work with the old choice.
    grdMembers->ApplyChanges();
    const int from = rows->RecNo();
    const int to = from + AStep;
    // Record numbers start at 1, so the first row moved up gives 0 and the last moved down gives
    // one more than the count; both are ignored.
    if (to < 1 || to > rows->RecordCount())
        return;
    // Everything but ID and ORDINAL changes places.
    const auto read = [rows] {
        QVariantList values;
        for (TField *f : rows->Fields())
            values << f->Value();
        return values;
    };
    const auto write = [rows](const QVariantList &AValues) {
        rows->Edit();
        int i = 0;
        for (TField *f : rows->Fields()) {
            const QString name = f->FieldName().toUpper();
            if (name != QLatin1String("ID") && name != QLatin1String("ORDINAL"))
                f->SetValue(AValues.value(i));
            // The index also advances for the two skipped fields, because the list read earlier
            // holds a value for each field in the same order.
            ++i;
        }
        rows->Post();
    };
    // Both rows are read before either is written. After the second read the cursor is still on
    // the neighbour, so the moved values go there first, and the neighbour's values then go to the
    // old place.
    const QVariantList current = read();
    rows->SetRecNo(to);
    const QVariantList neighbour = read();
    write(current);
    rows->SetRecNo(from);
    write(neighbour);
    // Ends on the moved member, so pressing the button again carries the same one further.
    rows->SetRecNo(to);
    MarkChanged(KalmoraResourceDetailModuleLocal::GroupSet);
    if (grdMembers->isVisible())
        grdMembers->setFocus();
}

void TKalmoraResourceDetailModuleForm::DeleteMembers()
{
    // Saved first, so members just added exist on the server before their IDs are archived, and
    // the reload below does not lose other edits. A refused save leaves rows and flags untouched.
    if (!SendChanges())
        return;
    if (MemberFlags->Count() > 0)
        CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"),
                 {QStringLiteral("TBL_RESOURCEGROUP"), MemberFlags->CommaIDs()});
    MemberFlags->Clear();
    LoadMembers(ResourceID());
}

namespace KalmoraResourceDetailModuleLocal {
// Stands last because objects of one source file are initialized in order: the text constants
// above already exist when the registrar is constructed.
const TKalmoraModuleRegistrar<TKalmoraResourceDetailModule> Registrar;
} // namespace KalmoraResourceDetailModuleLocal
