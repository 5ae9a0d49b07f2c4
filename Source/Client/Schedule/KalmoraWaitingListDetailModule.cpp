/*
 * Edits one waiting list entry together with its preferred days and times. The module's context
 * value WaitingListID decides the mode: above zero the entry is saved, otherwise it is new, and
 * the defaults, rights and actions depend on that. KCustomModuleFormViewInitialize loads the entry
 * and its days and registers them as two named data sets; SendChanges leads to ApplyDataSet, which
 * gives a new entry its ID and puts it into the context. Actions that need a saved entry therefore
 * call SendChanges first and read WaitingListID() afterwards. Change handlers test IsUpdating(),
 * so loading has to run between BeginUpdate and EndUpdate.
 */
#include "KalmoraWaitingListDetailModule.h"
#include "KalmoraWaitingListModule.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "KalmoraGlobals.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "Finally.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraFlowLayout.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "Catalogue/KalmoraScreenActions.h"
#include "ListControls/OrbelComboBox.h"
#include "MemTable.h"
#include "Pages/OrbelPageControl.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDate>
#include <QDesktopServices>
#include <QUrl>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace KalmoraWaitingListDetailModuleLocal {

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// These two names tie loading to saving: the sets are registered under them, MarkChanged and
// IsModified ask by them, and ApplyDataSet compares against them. A set registered under another
// name would miss its branch there and get no ID.
const QString DetailSet = QStringLiteral("WaitingList.Detail");
const QString ScheduleSet = QStringLiteral("WaitingList.Schedule");
// The right that decides whether the cells of the schedule grid may be edited.
constexpr int EntryModule = KalmoraRightModules::WaitingListEntry;

} // namespace KalmoraWaitingListDetailModuleLocal

// The build order matters. The fields and the grid must exist before ConnectEntryEvents and the
// action builders use them, and BuildScheduleDayActions puts its buttons into the layout that
// BuildScheduleDays returns.
TKalmoraWaitingListDetailModuleForm::TKalmoraWaitingListDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDetailModuleForm(AOwner, AParent)
{
    using namespace KalmoraWaitingListDetailModuleLocal;
    setObjectName(QStringLiteral("KalmoraWaitingListDetailModuleForm"));
    setWindowTitle(QStringLiteral("Waiting List Detail"));
    // Created before BuildScheduleDays runs, because ScheduleFlags is handed the raw pointer
    // there. The form owns the list, so reloads clear it rather than replace it.
    FSelections = std::make_unique<TStringList>();
    dsWaitingList = new TKDataSource(this);
    dsWaitingList->setObjectName(QStringLiteral("dsWaitingList"));
    dsWaitingList->SetNullString(QStringLiteral("<Null>"));
    dsScheduleDays = new TDataSource(this);
    dsScheduleDays->setObjectName(QStringLiteral("dsScheduleDays"));
    tshGeneral->SetTabVisible(false);

    auto *general = new QVBoxLayout(tshGeneral);
    general->setContentsMargins(8, 8, 8, 8);
    BuildEntryFields(general);
    QVBoxLayout *days = BuildScheduleDays(general);
    ConnectEntryEvents();
    BuildScreenActions();
    BuildScheduleDayActions(days);
}

// The entry's fields, two captioned columns over the comments.
void TKalmoraWaitingListDetailModuleForm::BuildEntryFields(QVBoxLayout *general)
{
    auto *fields = new QGridLayout;
    // Names a control and ties it to one field of dsWaitingList. It is generic and returns the
    // pointer with its own type, so creating, binding and assigning fit in one statement.
    const auto bind = [this](auto *AControl, const char *AName, const char *AField) {
        AControl->setObjectName(QString::fromLatin1(AName));
        AControl->SetDataSource(dsWaitingList);
        AControl->SetFieldName(QString::fromLatin1(AField));
        return AControl;
    };
    // Puts a caption at ACol and its control in the next column, so the two visible columns start
    // at grid columns 0 and 2. ASpan counts the grid columns of the control alone: the comments,
    // at column 0 with span 3, cover columns 1 to 3 under both pairs.
    const auto place = [this, fields](QWidget *AControl, const char *ACaption, int ARow, int ACol, int ASpan = 1) {
        auto *l = new QLabel(QString::fromLatin1(ACaption), tshGeneral);
        l->setBuddy(AControl);
        fields->addWidget(l, ARow, ACol);
        fields->addWidget(AControl, ARow, ACol + 1, 1, ASpan);
    };
    cbxClients = bind(new TKComboBox(tshGeneral), "cbxClients", "CLIENT_ID");
    cbxClients->SetDropdownWidth(225);
    cbxIncidents = bind(new TKComboBox(tshGeneral), "cbxIncidents", "INCIDENT_ID");
    edtRequestDate = bind(new TKCalendarEdit(tshGeneral), "edtRequestDate", "REQUEST_DATE");
    edtExpiryDate = bind(new TKCalendarEdit(tshGeneral), "edtExpiryDate", "EXPIRY_DATE");
    cbxLocations = bind(new TKComboBox(tshGeneral), "cbxLocations", "SERVICELOCATION_ID");
    edtDuration = bind(new TKSpinEdit(tshGeneral), "edtDuration", "DURATION");
    // The minimum and step of 15 hold only until ApplyInterval sets them to the interval of the
    // entry's location. The maximum of 1440 is not changed later.
    edtDuration->SetMin(15);
    edtDuration->SetMax(1440);
    edtDuration->SetStep(15);
    edtDuration->setMaximumWidth(90);
    cbxProviders = bind(new TKComboBox(tshGeneral), "cbxProviders", "PROVIDER_ID");
    cbxWaitingListTypes = bind(new TKComboBox(tshGeneral), "cbxWaitingListTypes", "WAITINGLISTTYPE_ID");
    edtComments = bind(new TKMemo(tshGeneral), "edtComments", "COMMENTS");
    edtComments->setMinimumHeight(60);
    // The two e-mail boxes are not bound to dsWaitingList. They show the client's addresses,
    // filled by KCustomModuleFormViewInitialize and ClientChosen, and are not stored through the
    // entry's data source.
    edtHomeEmail = new TKButtonEdit(tshGeneral);
    edtHomeEmail->setObjectName(QStringLiteral("edtHomeEmail"));
    edtWorkEmail = new TKButtonEdit(tshGeneral);
    edtWorkEmail->setObjectName(QStringLiteral("edtWorkEmail"));
    for (TKButtonEdit *e : {edtHomeEmail, edtWorkEmail}) {
        e->SetReadOnly(true);
        e->SetCharCase(TEditCharCase::ecLowerCase);
        // The edit is captured by value, so each button mails the address of its own box and not
        // that of the last one in the loop.
        e->OnButtonClick = [this, e](QObject *) { MailTo(e); };
    }
    place(cbxClients, " Client Name", 0, 0);
    place(cbxIncidents, " Incident", 0, 2);
    place(edtRequestDate, " Request Date", 1, 0);
    place(edtExpiryDate, " Expiry Date", 1, 2);
    place(cbxLocations, " Service Location", 2, 0);
    place(edtDuration, " Duration", 2, 2);
    // Held to the left of its cell, the short box leaves the column free to
    // widen for the incident's description above it.
    fields->setAlignment(edtDuration, Qt::AlignLeft | Qt::AlignVCenter);
    place(cbxProviders, " Provider", 3, 0);
    place(cbxWaitingListTypes, " Type", 3, 2);
    place(edtHomeEmail, " Home E-mail", 4, 0);
    place(edtWorkEmail, " Work E-mail", 4, 2);
    place(edtComments, " Comments", 5, 0, 3);
    // Only the control columns, 1 and 3, take up extra width; the caption columns keep their
    // natural size.
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    general->addLayout(fields);

}

// The preferred days and times, with their own tool bar of actions.
QVBoxLayout *TKalmoraWaitingListDetailModuleForm::BuildScheduleDays(QVBoxLayout *general)
{
    using namespace KalmoraWaitingListDetailModuleLocal;
    gbxScheduleDays = new QGroupBox(QStringLiteral("Schedule Days"), tshGeneral);
    gbxScheduleDays->setObjectName(QStringLiteral("gbxScheduleDays"));
    auto *days = new QVBoxLayout(gbxScheduleDays);
    grdScheduleDays = new TKDBGrid(gbxScheduleDays);
    grdScheduleDays->setObjectName(QStringLiteral("grdScheduleDays"));
    grdScheduleDays->SetOptions(TKGridOptions{kgoGrid, kgoHeader, kgoInput, kgoNavigateCell, kgoMultiSelect});
    grdScheduleDays->SetHeaderSize(25);
    grdScheduleDays->AutoAppendAtEof = false;
    // The flag column is added before the others and so becomes column 0, which OnBeforeEdit below
    // relies on. A column put in front of it would make the flags editable and shut out the wrong
    // cells.
    ScheduleFlags = std::make_unique<TKalmoraScheduleRowFlags>(this, grdScheduleDays, FSelections.get());
    TKDBImageColumn *flag = ScheduleFlags->AddColumn("colScheduleFlag");
    flag->Header()->SetCaption(QString());
    flag->Header()->SetImageIndex(0);
    // Builds a drop-down column bound to one field of the schedule rows. AEmpty is the caption
    // given for an empty value, so a day or time left open reads as a choice and not as a blank.
    const auto combo = [this](const char *AName, const char *AField, const char *ACaption, const char *AEmpty) {
        auto *column = grdScheduleDays->AddColumn<TKDBComboBoxColumn>();
        column->setObjectName(QString::fromLatin1(AName));
        column->SetName(QString::fromLatin1(AName));
        column->SetFieldName(QString::fromLatin1(AField));
        column->Header()->SetCaption(QString::fromLatin1(ACaption));
        column->Style = TKDBComboStyle::kbsDropdownList;
        column->EmptyCaption = QString::fromLatin1(AEmpty);
        column->SetWidth(130);
        return column;
    };
    colDayOfWeek = combo("colDayOfWeek", "DAY_OF_WEEK", "Day of Week", "<Any day>");
    // Each item is written as caption=value, and the value is what goes with the field: Monday is
    // 1 and Sunday 7, as in Qt's day numbering, while -1 stands for any day.
    colDayOfWeek->Items = {QStringLiteral("<Any day>=-1"), QStringLiteral("Monday=1"),   QStringLiteral("Tuesday=2"),
                           QStringLiteral("Wednesday=3"),  QStringLiteral("Thursday=4"), QStringLiteral("Friday=5"),
                           QStringLiteral("Saturday=6"),   QStringLiteral("Sunday=7")};
    // The two time columns get their items in LoadScheduleDays, not here.
    colStartTime = combo("colStartTime", "START_TIME", "Start Time", "<Any time>");
    colEndTime = combo("colEndTime", "END_TIME", "End Time", "<Any time>");
    colIndividualGroup = combo("colIndividualGroup", "PREFERRED_TYPE", "Individual/Group", "");
    colIndividualGroup->Items = {QStringLiteral("Individual=I"), QStringLiteral("Group=G")};
    grdScheduleDays->SetDataSource(dsScheduleDays);
    // The grid may neither add nor delete rows by itself. A new row needs an ID from the server
    // and the ID of its entry, which NewSchedule supplies, and rows are removed by archiving them
    // in DeleteSchedules.
    grdScheduleDays->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdScheduleDays->OnBeforeDeleteRow = [](QObject *, int, bool &Allow) { Allow = false; };
    // Column 0 holds the flags and is never edited as a cell. The other cells need the edit right
    // and are closed while the form is loading.
    grdScheduleDays->OnBeforeEdit = [this](QObject *, int ACol, int, bool &Accept) {
        Accept = ACol > 0 && !IsUpdating() && Granted(EntryModule, KALMORA_PERMISSION_EDIT, -1);
    };
    // A null field means a notice about the row or the whole set, such as moving to another row,
    // and is no edit. Only a change to a field, outside loading and on a saved entry, marks the
    // schedule as changed.
    dsScheduleDays->OnDataChange = [this](TDataSource &, TField *AField) {
        if (AField && !IsUpdating() && WaitingListID() > 0)
            MarkChanged(ScheduleSet);
    };
    days->addWidget(grdScheduleDays, 1);
    general->addWidget(gbxScheduleDays, 1);

    return days;
}

// Connects the entry's data source and combo boxes to the methods that keep dependent values in
// step: a client brings incidents, and a location brings clients and the duration step.
void TKalmoraWaitingListDetailModuleForm::ConnectEntryEvents()
{
    // Supplies defaults as text for a new entry only; for a saved one the value is left as it
    // came. The location is the context's, or else the one the user logged in at, or else -1.
    // ApplyDataSet writes the same defaults into the new record, so a change to one belongs in
    // both.
    dsWaitingList->OnRequestDefaultValue = [this](QObject *, const QString &ATag, QString &AValue) {
        if (WaitingListID() > 0)
            return;
        if (ATag == QLatin1String("SERVICELOCATION_ID"))
            AValue = QString::number(LocationID() > 0 ? LocationID() : LoginUser() ? LoginUser()->LoginLocationID() : -1);
        else if (ATag == QLatin1String("REQUEST_DATE"))
            AValue = QDate::currentDate().toString(Qt::ISODate);
        else if (ATag == QLatin1String("DURATION"))
            AValue = QString::number(FMinDuration);
        else if (ATag == QLatin1String("USER_ID") && LoginUser())
            AValue = QString::number(LoginUser()->ID());
    };
    cbxClients->OnChange = [this](QObject *) { ClientChosen(); };
    // The incident affects only the notes and key information. Loading is skipped because the
    // panels are refreshed when the view is activated.
    cbxIncidents->OnChange = [this](QObject *) {
        if (!IsUpdating())
            ShowPanels();
    };
    cbxIncidents->OnDrawListItem = [this](QObject *, QPainter &ACanvas, int Index, bool Selected, QRect &ARect, int &,
                                          bool &Handled) {
        DrawMarkedListItem(*cbxIncidents->Items(), ACanvas, ARect, Selected, Index);
        Handled = true;
    };
    cbxLocations->OnChange = [this](QObject *) { LocationChosen(); };
}

// Creates the actions of the whole screen in actPublics. Their OnUpdate handlers work out the
// enabled state from the current entry, so no method here has to switch them on or off after a
// change.
void TKalmoraWaitingListDetailModuleForm::BuildScreenActions()
{
    using namespace KalmoraWaitingListDetailModuleLocal;
    // The screen's actions.
    const auto screen = [this](const char *AName, const char *ACaption, const char *AHint) {
        TCustomAction *a = actPublics->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
        a->SetCaption(QString::fromLatin1(ACaption));
        a->SetHint(QString::fromLatin1(AHint));
        return a;
    };
    actNewWaitingList = screen("actNewWaitingList", "New waiting list", "New waiting list");
    actNewWaitingList->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Offers(KalmoraScreenActions::WaitingEntryNew));
    };
    actNewWaitingList->OnExecute = [this](TCustomAction *) { NewEntry(); };
    actFindAppointment = screen("actFindAppointment", "Find Appointment(s)", "Find client appointment(s)");
    actSearchAvailableTimes = screen("actSearchAvailableTimes", "Search available times", "Search available times");
    // A search needs a client, a location and at least one schedule row. An unsaved but modified
    // entry is enough, because FindForEntry saves it before it opens the finder.
    const auto findable = [this](const TKalmoraScreenAction &AAction) {
        TDataSet *rows = dsScheduleDays->DataSet();
        return (WaitingListID() > 0 || IsModified()) && ComboValue(cbxClients) > 0 && ComboValue(cbxLocations) > 0
               && rows && rows->Active() && !rows->IsEmpty() && Offers(AAction);
    };
    actFindAppointment->OnUpdate = [findable](TCustomAction *A) {
        A->SetEnabled(findable(KalmoraScreenActions::WaitingEntryFindAppointment));
    };
    actFindAppointment->OnExecute = [this](TCustomAction *) { FindForEntry(false); };
    // Has one condition more than finding appointments: an entry whose SCHEDULED is Y offers no
    // search for available times, though its appointments can still be found.
    actSearchAvailableTimes->OnUpdate = [this, findable](TCustomAction *A) {
        A->SetEnabled(findable(KalmoraScreenActions::WaitingEntrySearchTimes)
                      && VarToStr(dsWaitingList->ValueByName(QStringLiteral("SCHEDULED"))) != QLatin1String("Y"));
    };
    actSearchAvailableTimes->OnExecute = [this](TCustomAction *) { FindForEntry(true); };
    actDeleteWaitingList = screen("actDeleteWaitingList", "Delete waiting list", "Delete waiting list");
    // Also enabled for an entry that was never saved but has changes; DeleteEntry then just
    // discards them without calling the server.
    actDeleteWaitingList->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled((IsModified() || WaitingListID() > 0) && Offers(KalmoraScreenActions::WaitingEntryDelete));
    };
    actDeleteWaitingList->OnExecute = [this](TCustomAction *) { DeleteEntry(); };

}

// Creates the actions of the schedule grid in a list of their own, apart from actPublics, and
// shows them as buttons above the grid. Change puts both lists into the grid's pop-up menu.
void TKalmoraWaitingListDetailModuleForm::BuildScheduleDayActions(QVBoxLayout *ADays)
{
    using namespace KalmoraWaitingListDetailModuleLocal;
    // The schedule days' actions.
    actScheduleDays = new TCustomActionList(this);
    QList<QAction *> bar;
    // Takes the member pointer by reference, so one call creates the action, stores it in the form
    // and appends it to the button bar. It returns the action so that OnExecute can be set on the
    // spot; the order of the calls is the order of the buttons.
    const auto day = [this, &bar](TCustomAction *&AAction, const char *AName, const char *ACaption) {
        AAction = actScheduleDays->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
        AAction->SetCaption(QString::fromLatin1(ACaption));
        AAction->SetHint(QString::fromLatin1(ACaption));
        bar << AAction;
        return AAction;
    };
    day(actNewSchedule, "actNewSchedule", "New schedule")->OnExecute = [this](TCustomAction *) { NewSchedule(); };
    day(actSelectSchedule, "actSelectSchedule", "Flag current schedule")->OnExecute =
        [this](TCustomAction *) { ScheduleFlags->Flag(true, false); };
    day(actDeselectSchedule, "actDeselectSchedule", "Unflag current schedule")->OnExecute =
        [this](TCustomAction *) { ScheduleFlags->Flag(false, false); };
    day(actSelectAllSchedules, "actSelectAllSchedules", "Flag all schedules")->OnExecute =
        [this](TCustomAction *) { ScheduleFlags->Flag(true, true); };
    day(actDeselectAllSchedules, "actDeselectAllSchedules", "Unflag all schedules")->OnExecute =
        [this](TCustomAction *) { ScheduleFlags->Flag(false, true); };
    day(actDeleteSchedules, "actDeleteSchedules", "Delete selected schedule(s)")->OnExecute =
        [this](TCustomAction *) { DeleteSchedules(); };
    // One handler serves the whole list and tells the actions apart by pointer. A new schedule is
    // allowed on an unsaved entry with changes, since NewSchedule saves it first. Deleting needs
    // flagged rows, and the flagging actions need only a saved entry with rows.
    const auto dayUpdate = [this](TCustomAction *A) {
        const bool saved = WaitingListID() > 0;
        const bool rows = grdScheduleDays->IsDataSetAvailable() && !grdScheduleDays->IsEmpty();
        if (A == actNewSchedule)
            A->SetEnabled(!IsUpdating() && (saved || IsModified())
                          && Offers(KalmoraScreenActions::WaitingEntryNewSchedule));
        else if (A == actDeleteSchedules)
            A->SetEnabled(saved && ScheduleFlags->Count() > 0
                          && Offers(KalmoraScreenActions::WaitingEntryDeleteSchedules));
        else
            A->SetEnabled(saved && rows);
    };
    for (TCustomAction *a : actScheduleDays->List())
        a->OnUpdate = dayUpdate;
    // With this policy Qt builds the pop-up from the grid's own actions(), the list that Change
    // fills.
    grdScheduleDays->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Above the grid; the buttons wrap rather than hide behind an arrow.
    ADays->insertLayout(0, KalmoraFlowToolButtons(gbxScheduleDays, bar));
}

// The handlers capture this. Qt deletes the child controls in the base destructors, when the
// members of this class are already gone, so a notice sent that late would run on a half-destroyed
// form. Taking the handlers off here prevents that.
TKalmoraWaitingListDetailModuleForm::~TKalmoraWaitingListDetailModuleForm()
{
    dsWaitingList->OnRequestDefaultValue = nullptr;
    dsScheduleDays->OnDataChange = nullptr;
    cbxClients->OnChange = nullptr;
    cbxIncidents->OnChange = nullptr;
    cbxIncidents->OnDrawListItem = nullptr;
    cbxLocations->OnChange = nullptr;
}

// Cuts the slot text into one item per line. Empty parts are dropped, so a line break at the end
// gives no blank choice.
QStringList TKalmoraWaitingListDetailModuleForm::DayTimeList()
{
    return BuildTimeSlotList(0, 1440, 5).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Rounds a duration up to whole slots, with at least one slot. For example, 50 at an interval of
// 20 gives (50 + 19) / 20 = 3 slots, so 60, while 40 stays 40. A duration of 0 or less gives one
// slot, and an interval below 1 counts as 15.
int TKalmoraWaitingListDetailModuleForm::DurationForInterval(int ADuration, int AInterval)
{
    const int interval = AInterval < 1 ? 15 : AInterval;
    const int whole = ADuration <= 0 ? 1 : (ADuration + interval - 1) / interval;
    return std::max(1, whole) * interval;
}

// Reads the context anew on each call, so the result changes as soon as ApplyDataSet, NewEntry or
// DeleteEntry sets it. Don't keep it in a variable across SendChanges.
int TKalmoraWaitingListDetailModuleForm::WaitingListID() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("WaitingListID"))) : -1;
}

// The location the screen was opened for, not necessarily that of the entry. It serves as a
// fallback when the entry has none.
int TKalmoraWaitingListDetailModuleForm::LocationID() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("LocationID"))) : -1;
}

// The combo's value is text. An empty or non-numeric value gives -1, and callers test for values
// above zero, so no choice and a bad value are treated alike.
int TKalmoraWaitingListDetailModuleForm::ComboValue(TKComboBox *ACombo) const
{
    bool ok = false;
    const int v = ACombo->AsValue().toInt(&ok);
    return ok ? v : -1;
}

// Asks about the entry's own set only. Changes waiting in the schedule rows don't count here,
// whereas IsModified() without a name is used for the form as a whole.
bool TKalmoraWaitingListDetailModuleForm::EntryPending() const
{
    return IsModified(KalmoraWaitingListDetailModuleLocal::DetailSet);
}

// Reads a location's appointment interval and falls back to 15 when there is no row, no such field
// or a value below 1. AFound tells only whether the query gave a data set: an empty one still
// counts as found and returns 15. LocationChosen uses this to leave the form as it is when the
// read fails.
int TKalmoraWaitingListDetailModuleForm::ReadInterval(int ALocationID, bool &AFound)
{
    std::unique_ptr<TDataSet> office(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("LOCATION_DETAIL"),
                                               {QStringLiteral("LocationID")}, {ALocationID}));
    AFound = office != nullptr;
    if (!office || office->IsEmpty())
        return 15;
    TField *f = office->FindField(QStringLiteral("APPOINTMENT_LABEL_INTERVAL"));
    const int interval = f ? f->AsInteger() : 0;
    return interval < 1 ? 15 : interval;
}

// Makes one slot both the step and the smallest duration. FMinDuration is also the duration a new
// entry starts with, so this has to run before the defaults are asked for.
void TKalmoraWaitingListDetailModuleForm::ApplyInterval(int AInterval)
{
    FMinDuration = AInterval;
    edtDuration->SetStep(AInterval);
    edtDuration->SetMin(AInterval);
}

// The choice of clients depends on the location. Without caches the box is emptied, so it doesn't
// keep the clients of an earlier location.
void TKalmoraWaitingListDetailModuleForm::LoadClients(int ALocationID)
{
    QStringList lines;
    if (TKalmoraLocalCaches *caches = Caches())
        lines = VarToLines(caches->LookupClientGroupNames(ALocationID, QStringLiteral("PT")));
    cbxClients->SetItems(lines);
}

// Without a client the list is emptied, as the incidents of the previous client must not remain on
// offer. FShowDischargedClients has to be read from the user's settings before the first call.
void TKalmoraWaitingListDetailModuleForm::LoadIncidents(int AClientID)
{
    if (AClientID <= 0) {
        cbxIncidents->SetItems(QStringList());
        return;
    }
    TStringList items;
    items.SetText(ClientActiveIncidents(-1, AClientID, FShowDischargedClients));
    // The server marks the incidents that are no longer active; they are drawn grey.
    StripItemMarkers(items);
    cbxIncidents->SetItems(items);
}

// Loads the entry, or the blank one for a new ID, and fills the lists before the data set is
// attached. If the entry can't be opened, the form is left as it was. The schedule days follow
// last, under an update lock of their own.
void TKalmoraWaitingListDetailModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraWaitingListDetailModuleLocal;
    TKalmoraDetailModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    TDataSet *entry = OpenQuery(Operation, QStringLiteral("WAITLISTING_DETAIL"), {QStringLiteral("WaitingListID")},
                                {WaitingListID()});
    if (!entry)
        return;
    cbxLocations->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("UserLocations"), {TKalmoraWaitingListDetailModule::ID()})));
    cbxProviders->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {LoginUser() ? LoginUser()->ID() : -1})));
    cbxWaitingListTypes->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("WaitingListTypes"), {})));
    // Within this lock ClientChosen and LocationChosen return at once. Otherwise binding the
    // loaded values could run them and reset the client, the incident or the duration that was
    // just read.
    BeginUpdate();
    try {
        const bool rows = !entry->IsEmpty();
        // Gives an empty value when the set has no row or lacks the field, so the code below needs
        // no separate path for an empty result.
        const auto field = [&](const char *AName) {
            TField *f = rows ? entry->FindField(QString::fromLatin1(AName)) : nullptr;
            return f ? f->Value() : QVariant();
        };
        // The entry's own location comes first, then the context's, then the login location. Only
        // the last is written back to the context. An entry at location 5 uses 5 and leaves the
        // context alone; with neither set and a login at 7, both the form and the context get 7.
        int location = VarToInt(field("SERVICELOCATION_ID"));
        if (location < 1)
            location = LocationID();
        if (location < 1 && LoginUser()) {
            location = LoginUser()->LoginLocationID();
            Module()->SetContexts(QStringLiteral("LocationID"), location);
        }
        bool found = false;
        // The found flag is ignored here: a failed read simply gives the default interval of 15.
        ApplyInterval(ReadInterval(location, found));
        FShowDischargedClients = UserSettings() && YNToBool(UserSettings()->ScheduleShowDischargedClients());
        LoadClients(location);
        const int client = VarToInt(field("CLIENT_ID"));
        LoadIncidents(client);
        FClientName = VarToStr(field("DISPLAY_NAME"));
        if (WaitingListID() < 1) {
            FClientName = QStringLiteral("New Waiting List");
            if (client > 0) {
                std::unique_ptr<TDataSet> active(OpenQuery(Operation, QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                                           {QStringLiteral("ClientID")}, {client}));
                if (active && !active->IsEmpty()) {
                    FClientName = active->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
                    // The entry is for the client's current incident, as when the client is chosen.
                    const int incident = active->FieldByName(QStringLiteral("LAST_INCIDENTID"))->AsInteger();
                    if (incident > 0) {
                        // A client above zero can only come from an existing row, so there is a
                        // record to edit. The incident is written straight into the set, before it
                        // is attached to dsWaitingList.
                        entry->Edit();
                        entry->FieldByName(QStringLiteral("INCIDENT_ID"))->SetAsInteger(incident);
                        entry->Post();
                    }
                }
            }
        }
        edtHomeEmail->SetAsValue(VarToStr(field("HOME_EMAIL")).toLower());
        edtWorkEmail->SetAsValue(VarToStr(field("WORK_EMAIL")).toLower());
        // The previous set is detached before the new one is registered under the same name.
        dsWaitingList->SetDataSet(nullptr);
        AddDataSource(DetailSet, dsWaitingList, entry);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    // A new entry has no record yet whose edit rights could be checked.
    if (WaitingListID() > 0)
        CheckEditRights(-1);
    LoadScheduleDays();
    ShowCaption(-1, FClientName, -1);
}

void TKalmoraWaitingListDetailModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    ShowPanels();
}

// Shows the notes and key information of the entry's client and incident. It reads the data
// source, not the combo boxes, and passes -1 for anything not set.
void TKalmoraWaitingListDetailModuleForm::ShowPanels()
{
    const int client = VarToInt(dsWaitingList->ValueByName(QStringLiteral("CLIENT_ID")));
    const int incident = VarToInt(dsWaitingList->ValueByName(QStringLiteral("INCIDENT_ID")));
    ShowNotes(client > 0 ? client : -1, QStringLiteral("PT"), incident > 0 ? incident : -1);
    ShowKeyInformation(client > 0 ? client : -1, incident > 0 ? incident : -1);
}

// Reads the days of the current WaitingListID anew. The flags go first, since they refer to rows
// that are about to be replaced. Unsaved rows would be lost, which is why DeleteSchedules and
// NewEntry send the changes before they get here.
void TKalmoraWaitingListDetailModuleForm::LoadScheduleDays()
{
    FSelections->Clear();
    const QStringList times = DayTimeList();
    colStartTime->Items = times;
    colEndTime->Items = times;
    TDataSet *rows = OpenQuery(KalmoraWaitingListDetailModuleLocal::Operation, QStringLiteral("WAITINGLIST_SCHEDULE"),
                               {QStringLiteral("WaitingListID")}, {WaitingListID()});
    if (!rows)
        return;
    BeginUpdate();
    TFinally done{[this] { EndUpdate(); }};
    dsScheduleDays->SetDataSet(nullptr);
    AddDataSource(KalmoraWaitingListDetailModuleLocal::ScheduleSet, dsScheduleDays, rows);
    grdScheduleDays->update();
}

// Adds a schedule row and returns false when the entry could not be saved or there is no row set.
// An entry that is new and has no changes also gives false, since it has no ID to attach the row
// to.
bool TKalmoraWaitingListDetailModuleForm::NewSchedule()
{
    if (!Module())
        return false;
    // A new entry is saved first, so that the row has the entry's ID.
    if (EntryPending() && !SendChanges())
        return false;
    if (WaitingListID() <= 0)
        return false;
    TDataSet *rows = dsScheduleDays->DataSet();
    if (!rows)
        return false;
    // The ID is drawn before Append, so a failed call throws without leaving a half-filled row in
    // the grid.
    const int id = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                     {QStringLiteral("SEQ_WAITINGLIST_SCHEDULE"), 1}));
    if (id <= 0)
        throw Exception(QStringLiteral("The server gave no new ID for the schedule day."));
    rows->Append();
    rows->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    rows->FieldByName(QStringLiteral("WAITINGLIST_ID"))->SetAsInteger(WaitingListID());
    rows->FieldByName(QStringLiteral("PREFERRED_TYPE"))->SetAsString(QStringLiteral("I"));
    rows->Post();
    // Marked explicitly, so that saving the row doesn't depend on the field notices that
    // OnDataChange waits for.
    MarkChanged(KalmoraWaitingListDetailModuleLocal::ScheduleSet);
    grdScheduleDays->update();
    if (CanTakeFocus(grdScheduleDays))
        grdScheduleDays->setFocus();
    return true;
}

void TKalmoraWaitingListDetailModuleForm::DeleteSchedules()
{
    // The days are read anew below: what waits unsaved goes first, and
    // nothing is archived while it cannot.
    if (!SendChanges())
        return;
    // The flagged rows are archived in one call, with their IDs joined by commas. Flags and rows
    // are refreshed even when nothing was flagged.
    if (ScheduleFlags->Count() > 0)
        CallAction(KalmoraScreenActions::WaitingEntryDeleteSchedules, QLatin1String(KalmoraServiceNames::Housekeeping),
                   QLatin1String(KalmoraFunctionNames::ArchiveRecord),
                   {QLatin1String(KalmoraRecordTags::WaitingListSchedule), ScheduleFlags->CommaIDs()});
    ScheduleFlags->Clear();
    LoadScheduleDays();
}

// Turns the open form into a blank entry without closing it. A refused check or save stops it
// before anything is reset, so the current entry stays on screen.
void TKalmoraWaitingListDetailModuleForm::NewEntry()
{
    if (!Module() || !CheckDataIntegrity() || !SendChanges())
        return;
    // This must come after SendChanges. With the ID already at -1, ApplyDataSet would take the
    // waiting edits of the old entry for a new one and draw another ID for them.
    Module()->SetContexts(QStringLiteral("WaitingListID"), -1);
    {
        // The lock ends with this block, before the change marks are cleared and the schedule is
        // read.
        BeginUpdate();
        TFinally endUpdate{[this] { EndUpdate(); }};
        dsWaitingList->Clear();
        edtHomeEmail->SetAsValue(QString());
        edtWorkEmail->SetAsValue(QString());
        if (TDataSet *empty = OpenQuery(KalmoraWaitingListDetailModuleLocal::Operation, QStringLiteral("WAITLISTING_DETAIL"),
                                        {QStringLiteral("WaitingListID")}, {-1})) {
            dsWaitingList->SetDataSet(nullptr);
            AddDataSource(KalmoraWaitingListDetailModuleLocal::DetailSet, dsWaitingList, empty);
        }
    }
    // Whatever the reset marked as changed is dropped, so the blank entry doesn't count as
    // modified until the user enters something.
    ClearChanges();
    FSelections->Clear();
    LoadScheduleDays();
    ShowNotes(-1, QStringLiteral("PT"), -1);
    ShowKeyInformation(-1, -1);
    FClientName = QStringLiteral("New Waiting List");
    ShowCaption(-1, FClientName, -1);
    pgcDetails->SetActivePage(tshGeneral);
    if (CanTakeFocus(cbxClients))
        cbxClients->setFocus();
}

// Archives a saved entry, or merely discards one that was never saved, and closes the screen. The
// server call comes first: if it throws, the edits and the context are still intact.
void TKalmoraWaitingListDetailModuleForm::DeleteEntry()
{
    if (!Module() || !KalmoraCustomResources ||
        !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete the waiting list?")))
        return;
    if (WaitingListID() > 0)
        CallAction(KalmoraScreenActions::WaitingEntryDelete, QLatin1String(KalmoraServiceNames::Housekeeping),
                   QLatin1String(KalmoraFunctionNames::ArchiveRecord),
                   {QLatin1String(KalmoraRecordTags::WaitingList), WaitingListID()});
    // The entry is gone, so its waiting edits must not be left to be sent when the module closes.
    if (IsModified())
        ClearChanges();
    Module()->SetContexts(QStringLiteral("WaitingListID"), -1);
    Module()->Close();
}

// Opens the finder for the entry's client, location and incident. The entry's ID is passed only
// when looking for available times; a search for existing appointments gets -1.
void TKalmoraWaitingListDetailModuleForm::FindForEntry(bool AAvailableTimes)
{
    // The finder books from the entry as saved: a refused save opens none.
    if (!SendChanges() || WaitingListID() <= 0)
        return;
    OpenWaitingListFinder(this, ComboValue(cbxClients), ComboValue(cbxLocations), ComboValue(cbxIncidents),
                          AAvailableTimes ? WaitingListID() : -1);
}

// Follows a client picked by the user: replaces the incidents, selects the client's last incident
// and shows name and e-mails.
void TKalmoraWaitingListDetailModuleForm::ClientChosen()
{
    if (IsUpdating())
        return;
    const int client = ComboValue(cbxClients);
    // The old incident is cleared before its list is replaced, as it belongs to the previous
    // client.
    cbxIncidents->ChangeValue(QString());
    LoadIncidents(client);
    // This caption stays only if no client is chosen or the query gives no row; otherwise the
    // client's name replaces it.
    FClientName = WaitingListID() > 0 ? QStringLiteral("Waiting List") : QStringLiteral("New Waiting List");
    if (client > 0) {
        std::unique_ptr<TDataSet> active(OpenQuery(KalmoraWaitingListDetailModuleLocal::Operation,
                                                   QStringLiteral("CLIENT_ACTIVEINCIDENT"), {QStringLiteral("ClientID")},
                                                   {client}));
        if (active && !active->IsEmpty()) {
            FClientName = active->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
            const int incident = active->FieldByName(QStringLiteral("LAST_INCIDENTID"))->AsInteger();
            if (incident > 0)
                cbxIncidents->ChangeValue(QString::number(incident));
            edtHomeEmail->SetAsValue(active->FieldByName(QStringLiteral("HOME_EMAIL"))->AsString().toLower());
            edtWorkEmail->SetAsValue(active->FieldByName(QStringLiteral("WORK_EMAIL"))->AsString().toLower());
        }
    }
    ShowCaption(-1, FClientName, -1);
    ShowPanels();
}

// Adapts the form to a location picked by the user. Nothing changes when the choice is empty or
// the location can't be read.
void TKalmoraWaitingListDetailModuleForm::LocationChosen()
{
    const int location = ComboValue(cbxLocations);
    if (IsUpdating() || location <= 0)
        return;
    bool found = false;
    const int interval = ReadInterval(location, found);
    if (!found)
        return;
    BeginUpdate();
    TFinally done{[this] { EndUpdate(); }};
    bool ok = false;
    int duration = edtDuration->AsValue().toInt(&ok);
    // Text that is no number counts as 15 and is then rounded like any other duration.
    if (!ok)
        duration = 15;
    // The wanted time is kept: rounded up to whole slots of the new office.
    const int kept = DurationForInterval(duration, interval);
    // The new step and minimum are set before the rounded value is shown, so that the value fits
    // them. Moving from an interval of 15 to one of 20, a duration of 45 becomes 60, as 40 would
    // cut the wanted time short.
    ApplyInterval(interval);
    edtDuration->ChangeValue(QString::number(kept));
    // Clients are listed per location, so the chosen client and the incident that depends on it
    // are dropped before the new list is loaded.
    cbxClients->ChangeValue(QString());
    cbxIncidents->ChangeValue(QString());
    cbxIncidents->SetItems(QStringList());
    LoadClients(location);
    EndUpdate();
    DataSourceChange(dsWaitingList);
    ShowPanels();
}

void TKalmoraWaitingListDetailModuleForm::MailTo(TKButtonEdit *AEdit)
{
    const QString address = AEdit->AsValue().trimmed();
    // The system's mail program, not a file: an address is no file to be found.
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + address));
}

// Returns false only when the user chooses to fix the dates now; choosing later lets the caller go
// on. A missing date passes, and so do equal dates: a request on 10 May with an expiry on 10 May
// is accepted, while an expiry on 9 May brings up the question.
bool TKalmoraWaitingListDetailModuleForm::CheckDataIntegrity()
{
    if (WaitingListID() <= 0)
        return true;
    const QDate request = edtRequestDate->AsDate(), expiry = edtExpiryDate->AsDate();
    if (!request.isValid() || !expiry.isValid() || request <= expiry)
        return true;
    if (!KalmoraCustomResources ||
        !KalmoraCustomResources->ShowValidation(QStringLiteral("Expiry Date is prior to Request Date."),
                                                QStringLiteral("Do you want to fix it now or later?")))
        return true;
    // Fix NOW: back to the expiry date.
    pgcDetails->SetActivePage(tshGeneral);
    if (CanTakeFocus(edtExpiryDate))
        edtExpiryDate->setFocus();
    return false;
}

// Completes the data as it is being saved. A new entry gets an ID and its defaults, and schedule
// rows get the ID of their entry. The schedule branch needs a positive WaitingListID(), so for a
// new entry the detail set has to be applied before it.
void TKalmoraWaitingListDetailModuleForm::ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled)
{
    using namespace KalmoraWaitingListDetailModuleLocal;
    TKalmoraDetailModuleForm::ApplyDataSet(ADataSetName, ADataSet, AHandled);
    if (!Module())
        return;
    if (ADataSetName == DetailSet && WaitingListID() <= 0) {
        const int id = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                         {QStringLiteral("SEQ_WAITINGLIST"), 1}));
        // Thrown before Append and before the context changes, so after a failure the entry still
        // counts as new and can be saved again.
        if (id <= 0)
            throw Exception(QStringLiteral("The server gave no new ID for the waiting list."));
        const int location = LocationID() > 0 ? LocationID() : LoginUser() ? LoginUser()->LoginLocationID() : -1;
        if (dsWaitingList->Append()) {
            // The user's own values are written over these afterwards.
            dsWaitingList->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
            dsWaitingList->FieldByName(QStringLiteral("REQUEST_DATE"))->SetValue(QDate::currentDate());
            dsWaitingList->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->SetAsInteger(location);
            dsWaitingList->FieldByName(QStringLiteral("DURATION"))->SetAsInteger(FMinDuration);
            if (LoginUser())
                dsWaitingList->FieldByName(QStringLiteral("USER_ID"))->SetAsInteger(LoginUser()->ID());
            dsWaitingList->FieldByName(QStringLiteral("SCHEDULED"))->SetAsString(QStringLiteral("N"));
            dsWaitingList->Post();
        }
        // From here on WaitingListID() is positive, so applying the detail set again doesn't
        // create a second record, and NewSchedule can go on with the new ID.
        Module()->SetContexts(QStringLiteral("WaitingListID"), id);
        // The list this screen was opened from finds the new entry.
        TKCustomModule *previous = Module()->NextModule(-1);
        if (previous && previous->ClassType() && previous->ClassType()->ModuleName() == QLatin1String("M_A_4")) {
            previous->SetContexts(QStringLiteral("SearchContext"), QString());
            previous->SetContexts(QStringLiteral("SearchBy"), 0);
            previous->SetContexts(QStringLiteral("ContextID"), id);
        }
    } else if (ADataSetName == ScheduleSet && ADataSet && WaitingListID() > 0) {
        // Rows that already carry the right ID are not touched, so they are not posted without
        // need.
        for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next())
            if (ADataSet->FieldByName(QStringLiteral("WAITINGLIST_ID"))->AsInteger() != WaitingListID()) {
                ADataSet->Edit();
                ADataSet->FieldByName(QStringLiteral("WAITINGLIST_ID"))->SetAsInteger(WaitingListID());
                ADataSet->Post();
            }
    }
}

// Acts only on the call without a set name. What was typed into the grid is moved into its rows
// first, so that it is part of the schedule when the rows are applied.
void TKalmoraWaitingListDetailModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraDetailModuleForm::BeforeApply(ADataSetName, AAllow);
    if (ADataSetName.isEmpty() && grdScheduleDays->IsDataSetAvailable())
        grdScheduleDays->ApplyChanges();
}

bool TKalmoraWaitingListDetailModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraDetailModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    // Option 0 is answered with the name kept in FClientName, so the methods that change the
    // client have to keep it up to date. The image and the result remain those of the base class.
    if (OptionID == 0)
        AOption = FClientName;
    return result;
}

// Checks the rights again and rebuilds the grid's pop-up. The menu is emptied first, or another
// separator would be added on each call.
void TKalmoraWaitingListDetailModuleForm::Change(TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::Change(AModule);
    if (WaitingListID() > 0)
        CheckEditRights(-1);
    // The schedule days' pop-up: their own actions, then the screen's.
    for (QAction *a : grdScheduleDays->actions())
        grdScheduleDays->removeAction(a);
    for (TCustomAction *a : actScheduleDays->List())
        grdScheduleDays->addAction(a);
    auto *separator = new QAction(grdScheduleDays);
    separator->setSeparator(true);
    grdScheduleDays->addAction(separator);
    for (TCustomAction *a : actPublics->List())
        grdScheduleDays->addAction(a);
}

namespace KalmoraWaitingListDetailModuleLocal {
// Nothing refers to this object by name. Its constructor runs during static initialisation and
// does the registering, so it must not be removed as unused.
const TKalmoraModuleRegistrar<TKalmoraWaitingListDetailModule> Registrar;
} // namespace KalmoraWaitingListDetailModuleLocal
