/*
 * Runs the appointment book screen: it builds the selector bar, the grid, the menus and the
 * actions, restores the user's last location and client, and reloads when a selector, a date or
 * another session changes what is shown. The module object keeps the client, incident, location,
 * resource, date and saved scroll position; the form's handlers write those values first and then
 * start a load. BeginUpdate and EndUpdate bracket work during which most change handlers return at
 * once. A change pushed at a bad moment sets a flag, and the end of an update, a resume or a
 * cancelled drop-down turns that flag into a reload.
 */
#include "Schedule/KalmoraScheduleModule.h"
#include "Schedule/KalmoraScheduleEditControls.h"
#include "Catalogue/KalmoraScreenActions.h"

#include "Calendar/OrbelCalendars.h"
#include "FormControls/OrbelBalloonHint.h"
#include "DB.h"
#include "FieldValue.h"
#include "Finally.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelRenders.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Messages.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace KalmoraScheduleModuleLocal {

const QString ScheduleService = QLatin1String(KalmoraServiceNames::Schedule);
const QString LookupService = QLatin1String(KalmoraServiceNames::Lookup);
const QString ScheduleTopic = QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE");
constexpr int ScheduleModuleID = KalmoraScreens::Schedule;
constexpr int RepaintInterval = 300000; // the current-time line moves every 5 minutes

// A constant at namespace scope, so its constructor runs during static initialisation and nothing
// in this code has to call it.
const TKalmoraModuleRegistrar<TKalmoraScheduleModule> Registrar;

// Turns a resource type number into its letter: 0 is P, 1 is R, 2 is E and 3 is G. Any other
// number gives an empty string, which LoadResources later replaces with P. The order of the
// letters matches the fallback ids there, -1 for P down to -4 for G.
QString TypeLetter(int AType)
{
    static const char *const letters[] = {"P", "R", "E", "G"};
    return AType >= 0 && AType < 4 ? QString::fromLatin1(letters[AType]) : QString();
}

// Picks the picture number by an exact match on "M" or "F". Anything else, an empty string
// included, gives 18, the same number LocationChange passes when it clears the caption.
int GenderImage(const QString &AGender)
{
    if (AGender == QLatin1String("M"))
        return 24;
    if (AGender == QLatin1String("F"))
        return 25;
    return 18;
}

// The value after the first "=" of a selector line.
int LineValue(const QString &ALine)
{
    // The name must hold no "=" of its own: "Main=12" gives 12, but "A=B=12" leaves "B=12", which
    // is no number.
    const int eq = int(ALine.indexOf(QLatin1Char('=')));
    bool ok = false;
    const int v = eq < 0 ? 0 : ALine.mid(eq + 1).trimmed().toInt(&ok);
    // ok stays false without an "=", so a line with no value and a line with a bad one both return
    // -1. That is also the value of the "All Locations" line, so a caller can't tell the three
    // apart.
    return ok ? v : -1;
}

} // namespace KalmoraScheduleModuleLocal


// ---------------------------------------------------------------------------
// TKalmoraScheduleModule

TKalmoraScheduleModule::TKalmoraScheduleModule(QObject *AOwner)
    : TKalmoraEmbeddedModule(AOwner)
{
}

TKCustomModuleFormClass TKalmoraScheduleModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraScheduleModuleForm>();
}

// Makes Value the current client and fetches the details kept beside the id. Setting the same id
// again skips the query, but the location fallback at the end still runs.
void TKalmoraScheduleModule::SetClientID(int Value)
{
    if (Value != FClientID) {
        FClientID = Value;
        // Zero or less means no client: the details are emptied and the ids go to -1. The early
        // return keeps the location fallback below from running, so dropping a client leaves the
        // book's location as it was.
        if (Value <= 0) {
            FClientName.clear();
            FContactType.clear();
            FGender.clear();
            FIncidentID = -1;
            FClientProviderID = -1;
            FServiceLocationID = -1;
            FClientIsDeleted = false;
            FClientIsOnHold = false;
            return;
        }
        auto *form = qobject_cast<TKalmoraModuleForm *>(Form());
        // The query goes through the form, so a module without one gets no data set. The pointer
        // owns the result until the method returns.
        std::unique_ptr<TDataSet> ds(form ? form->OpenQuery(KalmoraScheduleModuleLocal::ScheduleService, QStringLiteral("UpdateLastScheduleClient"),
                                                            QVariantList{Value})
                                          : nullptr);
        if (!ds)
            return;
        auto text = [&](const char *n) { return FieldValue::Text(ds.get(), n); };
        auto number = [&](const char *n) { return FieldValue::Integer(ds.get(), n); };
        FClientName = text("DISPLAY_FULLNAME");
        FIncidentID = number("LAST_INCIDENTID");
        // Only the exact text "Y" sets a flag; an empty or different value counts as no.
        FClientIsDeleted = text("DELETED") == QLatin1String("Y");
        FClientIsOnHold = text("ON_HOLD") == QLatin1String("Y");
        FClientProviderID = number("PRIMARY_PROVIDERID");
        FServiceLocationID = number("SERVICELOCATION_ID");
        FContactType = text("CONTACT_TYPE");
        FGender = text("GENDER");
    }
    // Just 0 means that no location is set. With a service location of 7, a location of 0 becomes
    // 7, while -1 (all locations) or another office is kept.
    if (FLocationID == 0)
        FLocationID = FServiceLocationID;
}

// ---------------------------------------------------------------------------
// The form: components

TKalmoraScheduleModuleForm::TKalmoraScheduleModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEmbeddedModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraScheduleModuleForm"));
    // Components come before actions, because CreateActions fills popGridMenu and adds
    // menuApplyColorScheme to it, and both menus must exist by then.
    CreateComponents();
    CreateActions();
    BindGridEvents();
    BindEditingEvents();
    OnViewShowing = [this](QObject *, TKCustomModule *) { ViewShowing(); };
    OnViewResume = [this](QObject *, TKCustomModule *) { ViewResume(); };
    OnViewDeactivate = [this](QObject *Sender, TKCustomModule *AModule) {
        KCustomModuleFormViewDeactivate(Sender, AModule);
    };
    // Rounds to the nearest minute after midnight by adding half a minute before the division:
    // 09:00:29 gives 540 and 09:00:30 gives 541. The last half minute of the day gives 1440, so
    // the range is 0 to 1440 inclusive.
    NowMinutes = [] {
        const QTime t = QTime::currentTime();
        return int((t.msecsSinceStartOfDay() + 30000) / 60000);
    };
}

TKalmoraScheduleModuleForm::~TKalmoraScheduleModuleForm()
{
    // Set before anything else, so that an update ended during teardown doesn't start a reload
    // through EndUpdate.
    FDestroying = true;
    // Pairs with the subscription made in ViewShowing.
    UnsubscribeMessage(KalmoraScheduleModuleLocal::ScheduleTopic);
    if (Timer)
        Timer->stop();
    // These records are released while the grid and the other child widgets still exist; Qt
    // deletes the children later, in the base class destructor.
    FCurrentAppointment.reset();
    FResourceSchedules.clear();
    FAppointments.clear();
    FTimeSlots.clear();
}

// Builds the selector bar, the grid, the timer and the menus. The selectors are connected last, so
// nothing done to them while the form is being built can run a change handler.
void TKalmoraScheduleModuleForm::CreateComponents()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    gbxOptionBar = new QWidget(this);
    gbxOptionBar->setObjectName(QStringLiteral("gbxOptionBar"));
    gbxOptionBar->setFixedHeight(33);
    gbxOptionBar->setAutoFillBackground(true);
    QPalette pal = gbxOptionBar->palette();
    pal.setColor(QPalette::Window, ColorToQColor(0xF4EFEC));
    gbxOptionBar->setPalette(pal);
    auto *bar = new QHBoxLayout(gbxOptionBar);
    bar->setContentsMargins(4, 4, 4, 4);
    bar->setSpacing(6);
    CreateSelectors();
    BalloonHint = new TKBalloonHint(this);
    BalloonHint->OnClose = [this](QObject *) { InvalidateGridRect(nullptr); };
    LayOutSelectors(bar);
    layout->addWidget(gbxOptionBar);

    CreateBookGrid();
    layout->addWidget(grdSchedules, 1);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(KalmoraScheduleModuleLocal::RepaintInterval);
    // The tick repaints the grid and asks for no data. The timer isn't started here;
    // KCustomModuleFormViewInitialize starts it when it finishes.
    connect(Timer, &QTimer::timeout, this, [this] { grdSchedules->update(); });

    CreatePopupMenus();
    ConnectSelectors();
}

// Creates the selectors without placing them; LayOutSelectors puts them on the bar and adds the
// captions that are not made here.
void TKalmoraScheduleModuleForm::CreateSelectors()
{
    cbxLocations = new TKComboBox(gbxOptionBar);
    cbxLocations->setObjectName(QStringLiteral("cbxLocations"));
    cbxResources = new TKComboBox(gbxOptionBar);
    cbxResources->setObjectName(QStringLiteral("cbxResources"));
    edtDayCalendar = new TKCalendarEdit(gbxOptionBar);
    edtDayCalendar->setObjectName(QStringLiteral("edtDayCalendar"));
    edtWeekCalendar = new TKWeekCalendarEdit(gbxOptionBar);
    edtWeekCalendar->setObjectName(QStringLiteral("edtWeekCalendar"));
    btnCurrentClientMode = new QToolButton(gbxOptionBar);
    btnCurrentClientMode->setObjectName(QStringLiteral("btnCurrentClientMode"));
    btnCurrentClientMode->setAutoRaise(true);
    lblIncident = new QLabel(QStringLiteral("INCIDENT:"), gbxOptionBar);
    lblIncident->setObjectName(QStringLiteral("lblIncident"));
    lblIncident->setStyleSheet(QStringLiteral("color: black"));
    cbxIncidents = new TKComboBox(gbxOptionBar);
    cbxIncidents->setObjectName(QStringLiteral("cbxIncidents"));
    lblIncident->setBuddy(cbxIncidents);
    // A selector with one choice is disabled but still reads as a selector.
    for (TKComboBox *selector : {cbxLocations, cbxResources, cbxIncidents})
        selector->SetKeepButtonWhenDisabled(true);
    cbxResources->OnDrawListItem = [this](QObject *, QPainter &Canvas, int Index, bool Selected, QRect &ARect,
                                          int &AImageIndex, bool &Handled) {
        DrawResourceListItem(Canvas, Index, Selected, ARect, AImageIndex, Handled);
    };
    // The unnamed int is the image index, which incident lines leave untouched.
    cbxIncidents->OnDrawListItem = [this](QObject *, QPainter &Canvas, int Index, bool Selected, QRect &ARect, int &,
                                          bool &Handled) {
        DrawIncidentListItem(Canvas, Index, Selected, ARect, Handled);
    };
    // Without the shared resources the list is simply left without an image set.
    if (KalmoraGlobalResources)
        cbxResources->SetImages(KalmoraGlobalResources->imgSchedule);
}

void TKalmoraScheduleModuleForm::LayOutSelectors(QHBoxLayout *ABar)
{
    // The caption is made from the input it belongs to, so the inputs must exist before this runs.
    const auto caption = [](QWidget *AInput, const QString &AText, const char *AName) {
        QLabel *label = KalmoraCaptionFor(AInput, AText);
        label->setObjectName(QLatin1String(AName));
        label->setStyleSheet(QStringLiteral("color: black"));
        return label;
    };
    lblLocation = caption(cbxLocations, QStringLiteral("LOCATION:"), "lblLocation");
    lblResource = caption(cbxResources, QStringLiteral("RESOURCE:"), "lblResource");
    lblDay = caption(edtDayCalendar, QStringLiteral("DAY:"), "lblDay");
    lblWeek = caption(edtWeekCalendar, QStringLiteral("WEEK:"), "lblWeek");
    // Each selector is drawn at its full width where the window has room and
    // narrows to what its text needs where it has not, so a narrow window
    // never draws the captions over them. They share a narrow bar in
    // proportion to their full widths.
    const auto selector = [ABar](QWidget *AInput, int AWidth, int ANarrowest) {
        // The full width serves both as the upper limit and as the stretch factor. The five full
        // widths add up to 1080, so the location box has a stretch share of 220 in 1080, about a
        // fifth, and stays between 140 and 220 pixels. A new selector needs its full width in both
        // roles to shrink in step with the rest.
        AInput->setMinimumWidth(ANarrowest);
        AInput->setMaximumWidth(AWidth);
        ABar->addWidget(AInput, AWidth);
    };
    ABar->addWidget(lblLocation);
    selector(cbxLocations, 220, 140);
    ABar->addWidget(lblResource);
    selector(cbxResources, 200, 130);
    ABar->addWidget(lblDay);
    selector(edtDayCalendar, 130, 110);
    ABar->addWidget(lblWeek);
    selector(edtWeekCalendar, 170, 150);
    ABar->addWidget(btnCurrentClientMode);
    ABar->addWidget(lblIncident);
    // An incident reads as its description and date: room for both.
    selector(cbxIncidents, 360, 150);
    // What the selectors leave at their full widths.
    ABar->addStretch(0);
}

void TKalmoraScheduleModuleForm::CreateBookGrid()
{
    grdSchedules = new TKGrid(this);
    grdSchedules->setObjectName(QStringLiteral("grdSchedules"));
    ScheduleStyle = new TKFlatStyleExRender(this);
    ScheduleStyle->setObjectName(QStringLiteral("ScheduleStyle"));
    ScheduleStyle->SetGridColor(0xF4EFEC);
    ScheduleStyle->SetFocusedCellColor(0xAC815E);
    ScheduleStyle->SetHeaderColor(0xE9DED8);
    ScheduleStyle->SetHighlightColor(0xAC815E);
    grdSchedules->SetStyle(ScheduleStyle);
    grdSchedules->SetColor(0xF4EFEC);
    grdSchedules->SetGridLinesStyle(klsVerticalOnly);
    grdSchedules->SetHeaderSize(48);
    grdSchedules->SetOptions({kgoHeader, kgoGrid, kgoNavigateCell});
    // The book shares the window among its days itself: no content fitting,
    // no user layout file.
    grdSchedules->SetFitContentOnShow(false);
    // Must be the first column added, since SetFixedCols(1) below fixes the leftmost one and the
    // times have to stay in view when the days scroll sideways.
    colTimeSlot = grdSchedules->AddColumn<TKTextColumn>();
    colTimeSlot->setObjectName(QStringLiteral("colTimeSlot"));
    colTimeSlot->SetWidth(80);
    colTimeSlot->SetColor(0xAC815E);
    colTimeSlot->Header()->SetColor(0xAC815E);
    colTimeSlot->SetOptions({});
    grdSchedules->SetFixedCols(1);
    // The treatment location takes a second text line, so the row doubles from 23 to 46. Without
    // user settings the rows stay at one line.
    const bool twoLines = UserSettings() && UserSettings()->ScheduleShowTreatmentLocation();
    grdSchedules->SetRowHeight(twoLines ? 46 : 23);
}

void TKalmoraScheduleModuleForm::CreatePopupMenus()
{
    popGridMenu = new QMenu(this);
    popGridMenu->setObjectName(QStringLiteral("popGridMenu"));
    popAppointmentStatus = new QMenu(this);
    popAppointmentStatus->setObjectName(QStringLiteral("popAppointmentStatus"));
    menuApplyColorScheme = new QMenu(QStringLiteral("Apply Color Scheme"), this);
    menuApplyColorScheme->setObjectName(QStringLiteral("menuApplyColorScheme"));
    // Both menus are prepared each time they are about to show, so their contents can follow the
    // state at that moment.
    connect(menuApplyColorScheme, &QMenu::aboutToShow, this, [this] { PrepareColorSchemeMenu(); });
    connect(popGridMenu, &QMenu::aboutToShow, this, [this] { PreparePopupMenu(); });
    // A chosen action ends the update itself; a cancelled menu ends it here.
    // The action runs before this does, and while its dialog is open the
    // update is still its own: a change pushed meanwhile waits for it.
    const auto endUnlessChosen = [this] {
        // A zero timer runs once control is back in the event loop, after the hide signal has been
        // dealt with. Passing the form as context makes Qt drop the call if the form is destroyed
        // first.
        QTimer::singleShot(0, this, [this] {
            // An open modal dialog means that a chosen action is still at work, and the update is
            // left for that action to end. IsUpdating guards against ending an update that the
            // action has already closed.
            if (IsUpdating() && !QApplication::activeModalWidget())
                EndUpdate();
        });
    };
    connect(popGridMenu, &QMenu::aboutToHide, this, endUnlessChosen);
    // From here until the menu is done, a pushed change finds the form updating and only marks the
    // data as changed, so the book doesn't reload under an open menu.
    connect(popAppointmentStatus, &QMenu::aboutToShow, this, [this] { BeginUpdate(); });
    connect(popAppointmentStatus, &QMenu::aboutToHide, this, endUnlessChosen);
}

// Change handlers: nothing while the form fills its controls itself.
void TKalmoraScheduleModuleForm::ConnectSelectors()
{
    // LocationChange and ResourceChange test IsUpdating themselves, so filling these lists must
    // happen between BeginUpdate and EndUpdate.
    cbxLocations->OnListItemChange = [this](QObject *, const QString &) { LocationChange(); };
    cbxResources->OnListItemChange = [this](QObject *, const QString &) { ResourceChange(); };
    cbxIncidents->OnListItemChange = [this](QObject *, const QString &) { IncidentChange(); };
    // Choosing another incident: the balloon's message is done with.
    const auto hideMessage = [] {
        if (KalmoraGlobalResources)
            KalmoraGlobalResources->HideMessage();
    };
    cbxIncidents->OnDropDown = [hideMessage](QObject *) { hideMessage(); };
    cbxIncidents->OnKeyPress = [hideMessage](QObject *, QChar &) { hideMessage(); };
    // All five drop-downs report their closing, because an open one holds back pushed reloads and
    // a cancelled one has to catch up.
    for (TKCustomPopupEdit *e : {static_cast<TKCustomPopupEdit *>(cbxLocations),
                                 static_cast<TKCustomPopupEdit *>(cbxResources),
                                 static_cast<TKCustomPopupEdit *>(cbxIncidents),
                                 static_cast<TKCustomPopupEdit *>(edtDayCalendar),
                                 static_cast<TKCustomPopupEdit *>(edtWeekCalendar)})
        e->OnCloseUp = [this](QObject *, bool Cancel) { DropDownCloseUp(Cancel); };
    // The flag tells CalendarChange which of the two calendars to read: false for the day, true
    // for the week.
    edtDayCalendar->OnChange = [this](QObject *) { CalendarChange(false); };
    edtWeekCalendar->OnChange = [this](QObject *) { CalendarChange(true); };
    connect(btnCurrentClientMode, &QToolButton::clicked, this, [this] { CurrentClientModeClick(); });
    btnCurrentClientMode->setEnabled(Offers(KalmoraScreenActions::BookCurrentClientMode));
}

// Looks an action up by the name given in CreateActions. An unknown name gives a null pointer, and
// most callers here use the result without a test, so a name must be added before it is asked for.
TCustomAction *TKalmoraScheduleModuleForm::Action(const QString &AName) const
{
    return FActions.value(AName);
}

void TKalmoraScheduleModuleForm::CreateActions()
{
    actAppointment = new TCustomActionList(this);
    actAppointment->setObjectName(QStringLiteral("actAppointment"));
    actAppointmentStatus = new TCustomActionList(this);
    actAppointmentStatus->setObjectName(QStringLiteral("actAppointmentStatus"));
    actNewClientIncident = new TCustomActionList(this);
    actNewClientIncident->setObjectName(QStringLiteral("actNewClientIncident"));
    // Adds an action to a list and also files it under its name for Action(). It returns the
    // action so that a handler can be attached in the same statement.
    auto add = [this](TCustomActionList *AList, const char *AName, const QString &ACaption,
                      const QString &AShortcut = QString()) {
        TCustomAction *a = AList->Add(QString::fromLatin1(AName), ACaption);
        if (!AShortcut.isEmpty())
            a->setShortcut(QKeySequence(AShortcut));
        FActions.insert(QString::fromLatin1(AName), a);
        return a;
    };
    // Navigation of the book.
    add(actPublics, "actToday", QStringLiteral("Today appointments"))->OnExecute = [this](TCustomAction *) {
        TKalmoraScheduleModule *m = ScheduleModule();
        if (!m)
            return;
        // FShift is raised for the length of the move, and the guard lowers it again however
        // GotoDate returns.
        m->FShift = true;
        TFinally reset{[m] { m->FShift = false; }};
        GotoDate(QDate::currentDate());
    };
    add(actPublics, "actPreviousDay", QStringLiteral("Previous day's appointments"))->OnExecute =
        [this](TCustomAction *) { NextDay(-1); };
    add(actPublics, "actNextDay", QStringLiteral("Next day's appointments"))->OnExecute = [this](TCustomAction *) {
        NextDay(1);
    };
    add(actPublics, "actLastWeek", QStringLiteral("Last week appointments"))->OnExecute = [this](TCustomAction *) {
        NextWeek(-7);
    };
    add(actPublics, "actNextWeek", QStringLiteral("Next week appointments"))->OnExecute = [this](TCustomAction *) {
        NextWeek(7);
    };
    add(actPublics, "actRefresh", QStringLiteral("Refresh"))->OnExecute =
        [this](TCustomAction *) {
            // The cell and the scroll offsets are stored before the refresh, while the grid still
            // shows the old position.
            SaveViewPosition();
            if (Module())
                Module()->Refresh();
        };
    // The lambda copies the pointer, which refers to a lasting constant and not to the temporary
    // list, so it stays valid after the loop. Offers is asked again on each update, not once at
    // creation.
    for (const TKalmoraScreenAction *moves :
         {&KalmoraScreenActions::BookToday, &KalmoraScreenActions::BookPreviousDay, &KalmoraScreenActions::BookNextDay,
          &KalmoraScreenActions::BookLastWeek, &KalmoraScreenActions::BookNextWeek, &KalmoraScreenActions::BookRefresh})
        Action(QLatin1String(moves->Action))->OnUpdate = [this, moves](TCustomAction *A) {
            A->SetEnabled(Offers(*moves));
        };
    // Actions the editing, booking and status parts of the book fill in.
    add(actPublics, "actNewClient", QStringLiteral("New Client"), QStringLiteral("F9"));
    add(actPublics, "actShowApptDetail", QStringLiteral("Appointment Detail"), QStringLiteral("F4"));
    add(actPublics, "actTimeSheet", QStringLiteral("Time Sheet"));
    add(actPublics, "actClientProgressNotes", QStringLiteral("Progress Notes"));
    add(actPublics, "actNewClientProgressNote", QStringLiteral("New Progress Note"));
    add(actPublics, "actActivityByDocument", QStringLiteral("Activity by Document"));
    add(actPublics, "actNewClientProfile", QStringLiteral("New"));
    add(actPublics, "actWiredClient", QStringLiteral("Client Messaging"));
    add(actPublics, "actMessaging", QStringLiteral("Messaging"));
    add(actPublics, "actIncidentMeasure", QStringLiteral("Incident Measures"));
    add(actPublics, "actICD9toICD10", QStringLiteral("ICD-9 to ICD-10"));
    add(actPublics, "actTelus", QStringLiteral("Telus"));
    add(actNewClientIncident, "actNewClientForIncident", QStringLiteral("New client"));
    add(actNewClientIncident, "actNewIncident", QStringLiteral("New incident for the current client"));
    // Skipping the first three letters drops "act" from the name to get a caption, so
    // "actCutAppointmentBlocking" reads "CutAppointmentBlocking".
    for (const char *name :
         {"actAddEditSchedulingNote", "actSendToTeletherapy", "actLaunchTeletherapy", "actConfirmAppointment",
          "actDeleteAppointmentBlocking", "actEditAppointment", "actCutAppointmentBlocking",
          "actCopyAppointmentBlocking", "actAddEditAppointmentNote", "actRecurAppointment", "actEmailNotification",
          "actGroupAttendance", "actPasteAppointmentBlocking"})
        add(actAppointment, name, QString::fromLatin1(name).mid(3));
    for (const char *name : {"actLate", "actRebook", "actHold"})
        add(actAppointmentStatus, name, QString::fromLatin1(name).mid(3));
    // The practice's own labels replace "Late", "Rebook" and "Hold"; without global settings those
    // three words stay.
    if (const TKalmoraGlobalSettings *g = GlobalSettings()) {
        Action(QStringLiteral("actLate"))->SetCaption(g->ApptLaterLabel());
        Action(QStringLiteral("actRebook"))->SetCaption(g->ApptRebookLabel());
        Action(QStringLiteral("actHold"))->SetCaption(g->ApptHoldLabel());
    }
    for (const char *name : {"actWiredClient", "actMessaging", "actIncidentMeasure", "actICD9toICD10"})
        Action(QString::fromLatin1(name))->SetVisible(true);
    Action(QStringLiteral("actTelus"))->SetVisible(false);
    // These three calls come after the names above are registered, so they can find the actions
    // they complete through Action().
    CreateBookingActions();
    CreateClientActions();
    CreateEditingActions();
    // The list is read after the calls above, so any action they add to it is in the menu too. The
    // colour scheme submenu then closes the menu.
    for (TCustomAction *a : actAppointment->List())
        popGridMenu->addAction(a);
    popGridMenu->addMenu(menuApplyColorScheme);
}

// Gives null when there is no module or it is of another class, which is why the handlers test the
// result before using it.
TKalmoraScheduleModule *TKalmoraScheduleModuleForm::ScheduleModule() const
{
    return qobject_cast<TKalmoraScheduleModule *>(Module());
}

// Returns the chosen location id: above 0 for one office, -1 for all locations, and 0 when nothing
// usable is chosen. Callers rely on the sign, for instance to skip server questions that need one
// office.
int TKalmoraScheduleModuleForm::LocationValue() const
{
    if (!cbxLocations->ValueExists())
        return 0;
    bool ok = false;
    const int v = cbxLocations->GetAsValue().toInt(&ok);
    return ok ? v : 0;
}

// Follows the same pattern as LocationValue: 0 means no usable choice. Ids from -1 to -4 are the
// fallbacks LoadResources picks by type and don't name a single resource.
int TKalmoraScheduleModuleForm::ResourceValue() const
{
    if (!cbxResources->ValueExists())
        return 0;
    bool ok = false;
    const int v = cbxResources->GetAsValue().toInt(&ok);
    return ok ? v : 0;
}

bool TKalmoraScheduleModuleForm::DayMode() const
{
    return FDayMode;
}

// Shows one calendar with its caption and hides the other pair. It loads nothing, so a caller that
// changes the mode has to start a load afterwards.
void TKalmoraScheduleModuleForm::SetDayMode(bool Value)
{
    FDayMode = Value;
    edtDayCalendar->setVisible(Value);
    edtWeekCalendar->setVisible(!Value);
    lblDay->setVisible(Value);
    lblWeek->setVisible(!Value);
}

// ---------------------------------------------------------------------------
// Updating and reloading

void TKalmoraScheduleModuleForm::EndUpdate()
{
    // The base class closes the update first, so a reload held back during the update starts after
    // it has ended.
    TKalmoraEmbeddedModuleForm::EndUpdate();
    if (!FDestroying)
        ReloadIfChanged();
}

// Copies the current cell and both scroll positions to the module. An offset of -1 records that
// the scroll bar was hidden, which keeps it apart from a real position of 0.
void TKalmoraScheduleModuleForm::SaveViewPosition()
{
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    m->FRow = grdSchedules->CurrentRow();
    m->FCol = grdSchedules->CurrentColumn();
    m->FVertOffset = grdSchedules->VertScrollBar()->Visible() ? grdSchedules->VertScrollBar()->Position() : -1;
    m->FHorzOffset = grdSchedules->HorzScrollBar()->Visible() ? grdSchedules->HorzScrollBar()->Position() : -1;
}

// Keeps the view position and calls LoadSchedule directly, whereas ReloadIfChanged goes through
// the module's Refresh.
void TKalmoraScheduleModuleForm::RefreshSchedule()
{
    if (!Module())
        return;
    SaveViewPosition();
    LoadSchedule();
}

void TKalmoraScheduleModuleForm::ReloadIfChanged()
{
    if (!FDataChanged)
        return;
    // Cleared before the refresh: if the refresh opens and ends an update of its own, EndUpdate
    // comes back here, finds the flag down and doesn't start a second reload.
    FDataChanged = false;
    SaveViewPosition();
    if (Module())
        Module()->Refresh();
}

// Lets ScheduleUpdateMessage hold back a reload while the user is choosing from one of the five
// lists.
bool TKalmoraScheduleModuleForm::IsDropDownOpen() const
{
    return edtDayCalendar->IsDropdown() || edtWeekCalendar->IsDropdown() || cbxLocations->IsDropdown() ||
           cbxResources->IsDropdown() || cbxIncidents->IsDropdown();
}

// Empties the clipboard and ends a pending cut or copy. A resize or move in progress isn't the
// clipboard's business, so those states are left alone.
void TKalmoraScheduleModuleForm::ClearClipboard()
{
    FApptClipBoard.reset();
    if (FDragState == TKalmoraApptDragState::adsCutting || FDragState == TKalmoraApptDragState::adsCopying)
        FDragState = TKalmoraApptDragState::adsNone;
}

// AState should be adsCutting or adsCopying, as those are the states ClearClipboard knows how to
// end. The new clipboard has an Appointment object of its own, filled through Assign, and
// replacing the pointer frees the previous clipboard.
void TKalmoraScheduleModuleForm::SetClipBoard(const TKalmoraAppointment &Appt, TKalmoraApptDragState AState)
{
    FApptClipBoard = std::make_unique<TKalmoraScheduleClipBoard>();
    FApptClipBoard->Appointment.Assign(&Appt);
    FDragState = AState;
}

// Ends a mouse drag and forgets where it began. A pending cut or copy survives, because only the
// resizing and moving states are reset here; ClearClipboard deals with the other two.
void TKalmoraScheduleModuleForm::ResetDragState()
{
    if (FDragState == TKalmoraApptDragState::adsResizing || FDragState == TKalmoraApptDragState::adsMoving)
        FDragState = TKalmoraApptDragState::adsNone;
    // These pointers are cleared and not deleted: the drag only refers to the appointment and the
    // resource.
    FDragAppointment = nullptr;
    FDragResource = nullptr;
    FDragRect = QRect();
    FDragStartPoint = QPoint(-1, -1);
    FDragCol = -1;
    FDragRow = -1;
    DragBoxVisible = false;
    if (FApptDragBox)
        FApptDragBox->Release();
    grdSchedules->unsetCursor();
    grdSchedules->viewport()->unsetCursor();
}

// ---------------------------------------------------------------------------
// View lifecycle

void TKalmoraScheduleModuleForm::ShowCurrentClientButton()
{
    const bool on = ScheduleModule() && ScheduleModule()->FCurrentClientMode;
    const int image = on ? 33 : 32;
    // The size test skips the picture when the image list is too short; the property and the
    // tooltip below still follow the mode.
    if (KalmoraGlobalResources && image < KalmoraGlobalResources->imgSchedule.size())
        btnCurrentClientMode->setIcon(QIcon(QPixmap::fromImage(KalmoraGlobalResources->imgSchedule.at(image))));
    btnCurrentClientMode->setProperty("ImageIndex", image);
    btnCurrentClientMode->setToolTip(on ? QStringLiteral("Current client view is on")
                                        : QStringLiteral("Current client view is off"));
}

// Reads the opening hours, label interval, e-mail texts and open weekdays of one location. It
// returns false when there is no row, and both callers then stop before they load a schedule.
bool TKalmoraScheduleModuleForm::ReadLocationSettings(int ALocationID, bool AAtInitialisation)
{
    // Reset first, so a location without settings doesn't keep the interval of the one before.
    FAppointmentLabelInterval = 0;
    std::unique_ptr<TDataSet> ds(
        OpenQuery(KalmoraScheduleModuleLocal::ScheduleService, QStringLiteral("LOCATION_SCHEDULE"), QStringList{QStringLiteral("LocationID")},
                  QVariantList{ALocationID}));
    // No row is no settings: the location has no book.
    if (!ds || ds->IsEmpty())
        return false;
    auto text = [&](const char *n) { return FieldValue::Text(ds.get(), n); };
    auto number = [&](const char *n) { return FieldValue::Integer(ds.get(), n); };
    FAppointmentLabelInterval = number("APPOINTMENT_LABEL_INTERVAL");
    // An interval below 1 becomes 15 minutes, which also keeps the division further down from
    // dividing by zero.
    if (FAppointmentLabelInterval < 1)
        FAppointmentLabelInterval = 15;
    FStartTime = number("START_TIME");
    FEndTime = number("END_TIME");
    // A day whose end is not after its start would have no rows: the first
    // showing and a location change alike take the day's end then.
    if (!AAtInitialisation && FEndTime <= 0)
        FEndTime = 1440;
    // Times are minutes from midnight. The end falls back to the last whole slot of the day: with
    // an interval of 15 that is 1440, with 50 it is 28 slots, or 1400. A start of 540 with an end
    // of 480 is corrected this way too.
    if (FEndTime <= FStartTime)
        FEndTime = (1440 / FAppointmentLabelInterval) * FAppointmentLabelInterval;
    FEmailSubject = text("EMAIL_SUBJECT");
    FEmailHeader = text("EMAIL_HEADER");
    FEmailFooter = text("EMAIL_FOOTER");
    FEmailFromAddress = text("FROM_ADDRESS");
    FEmailFromFullName = text("FROM_FULLNAME");
    FEmailUseClientName = text("EMAIL_USECLIENTNAME") == QLatin1String("Y");
    FMondayEnabled = text("MONDAY") == QLatin1String("Y");
    FTuesdayEnabled = text("TUESDAY") == QLatin1String("Y");
    FWednesdayEnabled = text("WEDNESDAY") == QLatin1String("Y");
    FThursdayEnabled = text("THURSDAY") == QLatin1String("Y");
    FFridayEnabled = text("FRIDAY") == QLatin1String("Y");
    FSaturdayEnabled = text("SATURDAY") == QLatin1String("Y");
    FSundayEnabled = text("SUNDAY") == QLatin1String("Y");
    Timer->setInterval(KalmoraScheduleModuleLocal::RepaintInterval);
    return true;
}

// Refills the incident list for a client. A location of 0 or less is sent as -1, the value callers
// use for any location. Nothing is selected here, so the caller has to set the incident
// afterwards.
void TKalmoraScheduleModuleForm::FillIncidents(int ALocation, int AClient)
{
    TStringList lines;
    // no client, no incidents (and no question to the server)
    if (AClient > 0)
        lines.SetText(ClientActiveIncidents(ALocation > 0 ? ALocation : -1, AClient, FShowDischargedClients));
    StripItemMarkers(lines);
    // Set even when no lines were read, so the previous client's incidents don't remain in the
    // box.
    cbxIncidents->SetItems(lines);
}

// Prepares the book for its first showing. It settles the client, the location, the resource and
// the mode in that order, reads the location's settings, fills the selectors and loads the
// schedule. Each step relies on values fixed by the ones before it.
void TKalmoraScheduleModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    TKalmoraUser *user = LoginUser();
    TKalmoraUserSettings *us = UserSettings();
    TKalmoraGlobalSettings *gs = GlobalSettings();
    SuspendMainWindow();
    // Runs on every way out, including the early return when the location has no settings, so the
    // main window can't stay suspended and the timer gets started.
    TFinally resume{[this] {
        Timer->start();
        ResumeMainWindow();
    }};

    int client = m->FClientID;
    int resource = m->FResourceID;
    // Must come before SetClientID: with no kept location the value is 0, and the setter may then
    // fill in the client's service location.
    m->FLocationID = user ? user->ScheduleLastLocationID() : 0;
    ShowCurrentClientButton();
    if (user && user->ScheduleLastClientID() > 0) {
        client = user->ScheduleLastClientID();
        m->SetClientID(client);
    }
    Timer->stop();
    QStringList locations = VarToLines(VarToStr(CallFunc(KalmoraScheduleModuleLocal::LookupService, QStringLiteral("UserLocations"), {KalmoraScheduleModuleLocal::ScheduleModuleID})));
    FShowDischargedClients = us && us->ScheduleShowDischargedClients() == QLatin1String("Y");
    // The view-only line is offered when the practice allows it and there is more than one
    // location to combine. Its value of -1 is what the rest of the form tests for.
    if (gs && gs->ScheduleAllowAllLocations() && locations.size() > 1)
        locations.prepend(QStringLiteral("<All Locations, View Only>=-1"));
    if (user)
        user->SetScheduleLastClientID(client);
    // Still 0 here means that neither the user's last location nor the client supplied one.
    if (m->FLocationID == 0)
        m->FLocationID = InitialLocation(locations);
    if (resource == 0 && us) {
        resource = us->DefaultScheduleResourceID();
        m->FResourceID = resource;
    }
    // One day at a time applies to group views and to no resource at all, where the id is below 1.
    // A single resource is shown by the week.
    const bool dayMode = us && us->ScheduleShowOneDayAtTime() && resource < 1;
    SetDayMode(dayMode);
    // When the user sees all clients, a kept client stays even if the location isn't listed.
    // Otherwise this may set the location to -1, so it has to run before KeepToListedLocation,
    // which replaces an unlisted -1 with a listed office.
    if (!(us && us->ScheduleShowAllClients()))
        ForgetUnlistedLocation(locations);
    KeepToListedLocation(locations);
    // No settings row means no book, so the selectors aren't filled and nothing is loaded.
    if (!ReadLocationSettings(m->FLocationID, true))
        return;

    // Comes before the load because it settles the final location, incident and resource from what
    // the lists really contain.
    FillSelectors(locations, dayMode);
    LoadSchedule();
}

// The location the book opens at when none was kept: the only one, the
// module's service location, or the user's own.
int TKalmoraScheduleModuleForm::InitialLocation(const QStringList &ALocations)
{
    // The module is used without a test here and in the next three helpers;
    // KCustomModuleFormViewInitialize has already checked it.
    TKalmoraScheduleModule *m = ScheduleModule();
    TKalmoraUser *user = LoginUser();
    // Stays 0 when none of the cases applies, and the list checks made after this call settle the
    // location then.
    int location = 0;
    if (ALocations.size() == 1)
        location = KalmoraScheduleModuleLocal::LineValue(ALocations.first());
    else if (m->FServiceLocationID > 0)
        location = m->FServiceLocationID;
    else if (user)
        location = user->ServiceLocationID() >= 1 ? user->ServiceLocationID() : user->LoginLocationID();
    return location;
}

// A location the user may not open is forgotten with its client and incident.
void TKalmoraScheduleModuleForm::ForgetUnlistedLocation(const QStringList &ALocations)
{
    TKalmoraScheduleModule *m = ScheduleModule();
    bool listed = false;
    for (const QString &l : ALocations)
        listed = listed || KalmoraScheduleModuleLocal::LineValue(l) == m->FLocationID;
    if (!listed) {
        // Through the setter, so the forgotten client's name and flags go too.
        m->SetClientID(-1);
        // Set here as well, because the setter leaves the incident alone when the client is
        // already -1.
        m->FIncidentID = -1;
        // Follows the setter, which could otherwise fill a location of 0 from the service location
        // again.
        m->FLocationID = -1;
    }
}

// The book opens on a line of its list only: a kept or given location the
// user may not open, or all locations (-1) where "All Locations" is not
// offered, gives way to the first office listed.
void TKalmoraScheduleModuleForm::KeepToListedLocation(const QStringList &ALocations)
{
    TKalmoraScheduleModule *m = ScheduleModule();
    bool listed = false;
    for (const QString &l : ALocations)
        listed = listed || KalmoraScheduleModuleLocal::LineValue(l) == m->FLocationID;
    // An empty list has nothing to fall back on, so the location is then left as it is.
    if (!listed && !ALocations.isEmpty())
        m->FLocationID = KalmoraScheduleModuleLocal::LineValue(ALocations.first());
}

// The calendars, locations, incidents and resources as the module left them.
void TKalmoraScheduleModuleForm::FillSelectors(const QStringList &ALocations, bool ADayMode)
{
    TKalmoraScheduleModule *m = ScheduleModule();
    TKalmoraUser *user = LoginUser();
    TKalmoraUserSettings *us = UserSettings();
    TKalmoraGlobalSettings *gs = GlobalSettings();
    // LocationChange, ResourceChange and CalendarChange return while the form is updating, so
    // filling the controls doesn't set off a load for each of them.
    BeginUpdate();
    SetCalendarDate(!ADayMode, m->FCurrentDate);
    // Without the practice's first day the week picker keeps its own, Monday.
    if (gs && gs->FirstDayOfWeek() >= 1 && gs->FirstDayOfWeek() <= 7)
        edtWeekCalendar->SetFirstDayOfWeek(gs->FirstDayOfWeek());
    // Set after the first day of the week, since that decides which seven days belong to the date.
    SetCalendarDate(true, m->FCurrentDate);
    cbxLocations->SetItems(ALocations);
    if (m->FLocationID == 0 && !ALocations.isEmpty())
        m->FLocationID = KalmoraScheduleModuleLocal::LineValue(ALocations.first());
    cbxLocations->SetAsInteger(m->FLocationID);
    cbxLocations->setEnabled(ALocations.size() > 1);
    // Read back from the box, which has the last word: when it reports no value the location
    // becomes 0, and what is stored for the user matches what the bar shows.
    m->FLocationID = LocationValue();
    if (user)
        user->SetScheduleLastLocationID(m->FLocationID);
    // Incidents are taken from any location when the user sees all clients or the book shows all
    // locations.
    const bool anyLocation = (us && us->ScheduleShowAllClients()) || LocationValue() < 0;
    FillIncidents(anyLocation ? -1 : m->FLocationID, m->FClientID);
    cbxIncidents->SetAsInteger(m->FIncidentID);
    // With no incident kept, the first in the list is taken, so the notes and later actions have
    // one to work with.
    if (m->FIncidentID < 1 && cbxIncidents->Items()->Count() > 0) {
        cbxIncidents->SetItemIndex(0);
        m->FIncidentID = cbxIncidents->GetAsValue().toInt();
    }
    // Runs after the location is final, because the resources are asked for by location.
    LoadResources(m->FLocationID);
    EndUpdate();
}

void TKalmoraScheduleModuleForm::ViewShowing()
{
    // The destructor ends this subscription.
    SubscribeMessage(KalmoraScheduleModuleLocal::ScheduleTopic);
}

void TKalmoraScheduleModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    // Notes and key information belong to the main window's current client, so they are shown
    // again each time the book becomes the active view.
    ShowNotes(m->FClientID, QStringLiteral("PT"), m->FIncidentID);
    ShowKeyInformation(m->FClientID, m->FIncidentID);
    const TKalmoraUserSettings *us = UserSettings();
    const TKalmoraGlobalSettings *gs = GlobalSettings();
    FShowDischargedClients = us && us->ScheduleShowDischargedClients() == QLatin1String("Y");
    // Without settings to consult, the optional actions in these lines are hidden.
    Action(QStringLiteral("actRefresh"))->SetVisible(us && us->ShowRefreshOnSchedule());
    Action(QStringLiteral("actTimeSheet"))->SetVisible(gs && gs->TimeSheetEnabled());
    for (const char *name : {"actClientProgressNotes", "actNewClientProgressNote", "actActivityByDocument"})
        Action(QString::fromLatin1(name))->SetVisible(gs && gs->EMR());
    if (grdSchedules->isVisible())
        grdSchedules->setFocus();
}

void TKalmoraScheduleModuleForm::KCustomModuleFormViewDeactivate(QObject *Sender, TKCustomModule *AModule)
{
    grdSchedules->unsetCursor();
    // Saved before the base class deactivates the view, while the grid still has its cell and
    // scroll position.
    SaveViewPosition();
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewDeactivate(Sender, AModule);
}

void TKalmoraScheduleModuleForm::ViewResume()
{
    // Catches up with changes that were only marked while the module was suspended or inactive.
    ReloadIfChanged();
}

void TKalmoraScheduleModuleForm::resizeEvent(QResizeEvent *AEvent)
{
    TKalmoraEmbeddedModuleForm::resizeEvent(AEvent);
    BalloonHint->CancelHint();
    AutoZoom(true);
    // Has an effect only while FScrollWhenSized is set and the grid is visible. Both this event
    // and showEvent try it, since either can be the one that completes those conditions.
    ScrollToCurrentCellOnceSized();
}

void TKalmoraScheduleModuleForm::showEvent(QShowEvent *AEvent)
{
    TKalmoraEmbeddedModuleForm::showEvent(AEvent);
    ScrollToCurrentCellOnceSized();
}

// The first load runs before the book is shown in the main window, and
// scrolled the current cell into a viewport a few columns wide: the book then
// opened scrolled past the week's first days. Once shown at its size, the
// scroll is done again from the top left.
void TKalmoraScheduleModuleForm::ScrollToCurrentCellOnceSized()
{
    if (!FScrollWhenSized || !grdSchedules->isVisible())
        return;
    // Lowered before the cell is checked, so the scroll is tried once and later resizes don't pull
    // the user back to the current cell.
    FScrollWhenSized = false;
    const int col = grdSchedules->CurrentColumn(), row = grdSchedules->CurrentRow();
    if (!IsScheduleCell(col, row))
        return;
    grdSchedules->HorzScrollBar()->SetPosition(0);
    grdSchedules->VertScrollBar()->SetPosition(0);
    grdSchedules->ScrollToColumn(grdSchedules->Columns()->GetItem(col));
    grdSchedules->ScrollToRow(row);
    // The new offsets replace the saved ones, so a later restore doesn't bring back the position
    // taken in the narrow viewport.
    if (TKalmoraScheduleModule *m = ScheduleModule()) {
        m->FHorzOffset = grdSchedules->HorzScrollBar()->Position();
        m->FVertOffset = grdSchedules->VertScrollBar()->Position();
    }
}

bool TKalmoraScheduleModuleForm::event(QEvent *AEvent)
{
    // The message carries the changed location first and the session that made the change second.
    // Returning true tells Qt that the event has been handled.
    if (TMessageEvent *m = TMessageEvent::Cast(AEvent, WM_KALMORA_SCHEDULE_UPDATE)) {
        ScheduleUpdateMessage(m->WParam, m->LParam);
        return true;
    }
    return TKalmoraEmbeddedModuleForm::event(AEvent);
}

void TKalmoraScheduleModuleForm::ScheduleUpdateMessage(qintptr ALocation, qintptr ASession)
{
    // All locations (-1) is a view no change message names.
    TKCustomModule *module = Module();
    if (!module || LocationValue() < 1 || LocationValue() != ALocation)
        return;
    // This user's own session made the change, so it is not a reason to reload.
    if (LoginUser() && ASession == LoginUser()->SessionID())
        return;
    const bool active = module->Manager() && module->Actived();
    const bool dragging =
        FDragState == TKalmoraApptDragState::adsResizing || FDragState == TKalmoraApptDragState::adsMoving;
    // A reload now would disturb an update, an open list or a drag, or refresh a view nobody sees.
    // The change is marked instead, and EndUpdate, ViewResume or a cancelled drop-down picks it
    // up.
    if (IsUpdating() || module->Suspended() || !active || IsDropDownOpen() || dragging) {
        FDataChanged = true;
        return;
    }
    SaveViewPosition();
    module->Refresh();
}

// ---------------------------------------------------------------------------
// Current client

void TKalmoraScheduleModuleForm::CurrentClientModeClick()
{
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    m->FCurrentClientMode = !m->FCurrentClientMode;
    ShowCurrentClientButton();
    // A repaint is enough, since the mode is looked at without fetching the schedule again.
    grdSchedules->update();
}

// Makes the client and incident of a clicked appointment current. Blocked time has no client and
// is ignored, as is a null appointment.
void TKalmoraScheduleModuleForm::SelectAppointmentClient(const TKalmoraAppointment *Appt)
{
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!Appt || Appt->IsBlock() || !m)
        return;
    const int client = Appt->ClientID;
    bool changed = false;
    TKalmoraUser *user = LoginUser();
    if (client != m->FClientID) {
        const bool anyLocation = UserSettings() && UserSettings()->ScheduleShowAllClients();
        // The list has to hold the new client's incidents before the appointment's incident is
        // selected in it below.
        FillIncidents(anyLocation ? -1 : LocationValue(), client);
        // Kept across SetClientID, which can change the module's location; clicking an appointment
        // must not move the book elsewhere.
        const int loc = m->FLocationID;
        m->SetClientID(client);
        if (user)
            user->SetScheduleLastClientID(client);
        if (loc > 0) {
            m->FLocationID = loc;
            if (user)
                user->SetScheduleLastLocationID(loc);
        }
        changed = true;
    } else {
        // Compared before SetIncidentID below overwrites the module's value; after that call a
        // change of incident could no longer be seen.
        changed = Appt->IncidentID != m->FIncidentID;
    }
    cbxIncidents->SetAsInteger(Appt->IncidentID);
    // Through the setter: an appointment without an incident keeps the
    // client's current one for the notes and the book's later actions.
    m->SetIncidentID(Appt->IncidentID);
    // Clicking another appointment of the same client and incident leaves the caption, notes and
    // key information alone and only repaints the grid.
    if (client > 0 && changed) {
        ShowCaption(client, m->FClientName, KalmoraScheduleModuleLocal::GenderImage(m->FGender));
        ShowNotes(client, QStringLiteral("PT"), m->FIncidentID);
        ShowKeyInformation(client, m->FIncidentID);
    }
    grdSchedules->update();
}

// ---------------------------------------------------------------------------
// Selectors and navigation

void TKalmoraScheduleModuleForm::SetCalendarDate(bool AWeek, const QDate &ADate)
{
    // Keeps CalendarChange from reacting when the date is set by code, even outside an update. A
    // caller that wants the schedule loaded has to call CalendarChange itself afterwards.
    FSettingCalendar = true;
    TFinally reset{[this] { FSettingCalendar = false; }};
    if (AWeek)
        edtWeekCalendar->SetAsDate(ADate);
    else
        edtDayCalendar->SetAsDate(ADate);
}

// Loads with FShift raised and lowers it when the load ends. The module may be missing, so the
// guard tests the copied pointer before using it.
void TKalmoraScheduleModuleForm::ShiftedLoad()
{
    TKalmoraScheduleModule *m = ScheduleModule();
    if (m)
        m->FShift = true;
    TFinally reset{[m] {
        if (m)
            m->FShift = false;
    }};
    LoadSchedule();
}

// Fills the resource list for a location and settles which resource is shown: the kept one if it
// is still listed, otherwise the first line for users who schedule themselves, or a group id
// matching the kept type.
void TKalmoraScheduleModuleForm::LoadResources(int ALocationID)
{
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    int id = m->FResourceID;
    TKalmoraUser *user = LoginUser();
    const QString answer = VarToStr(CallFunc(KalmoraScheduleModuleLocal::LookupService, QStringLiteral("Resources"),
                                             {ALocationID, QString(), QStringLiteral("N"), user ? user->ID() : 0}));
    QStringList lines;
    FResourceTypes.clear();
    // An answer that isn't a JSON array gives an empty list, and the fallback below then decides
    // the resource.
    const QJsonArray items = QJsonDocument::fromJson(answer.toUtf8()).array();
    for (const QJsonValue &v : items) {
        const QJsonObject o = v.toObject();
        const int rid = o.value(QStringLiteral("id")).toInt();
        const int type = o.value(QStringLiteral("resourcetype")).toInt();
        // A kept type wins; it is taken from the list only when the module has none yet.
        if (m->FResourceType.isEmpty() && rid == m->FResourceID)
            m->FResourceType = KalmoraScheduleModuleLocal::TypeLetter(type);
        lines << o.value(QStringLiteral("description")).toString() + QLatin1Char('=') + QString::number(rid);
        FResourceTypes.insert(rid, type);
    }
    cbxResources->SetItems(lines);
    cbxResources->SetAsInteger(id);
    if (!FResourceTypes.contains(id) || !cbxResources->ValueExists()) {
        // A provider who schedules their own time gets the first resource in the list instead of a
        // group view.
        if (user && user->ViewType() != QLatin1String("A") && user->SelfSchedule() && user->ProviderID() > 0 &&
            !lines.isEmpty()) {
            m->FResourceType = QStringLiteral("P");
            cbxResources->SetItemIndex(0);
            bool ok = false;
            id = cbxResources->GetAsValue().toInt(&ok);
            if (!ok)
                id = 0;
        } else {
            // Keeps the kind of resource when the particular one isn't available here. If resource
            // 40 of type E isn't listed at the new location, the id becomes -3. An empty type
            // counts as P and gives -1.
            const QString t = m->FResourceType;
            if (t.isEmpty() || t == QLatin1String("P")) {
                id = -1;
                m->FResourceType = QStringLiteral("P");
            } else if (t == QLatin1String("R"))
                id = -2;
            else if (t == QLatin1String("E"))
                id = -3;
            else if (t == QLatin1String("G"))
                id = -4;
            cbxResources->SetAsInteger(id);
        }
    }
    m->FResourceID = id;
    // The type is read again from what the box now shows, so id and type agree. A number without a
    // letter leaves it empty, and the next lines turn that into P.
    if (cbxResources->ValueExists())
        m->FResourceType = KalmoraScheduleModuleLocal::TypeLetter(FResourceTypes.value(ResourceValue(), 0));
    if (m->FResourceType.isEmpty())
        m->FResourceType = QStringLiteral("P");
    // A user with view type S who schedules their own time can see the resource but can't change
    // it.
    cbxResources->SetReadOnly(user && user->ViewType() == QLatin1String("S") && user->SelfSchedule() &&
                              user->ProviderID() > 0);
}

void TKalmoraScheduleModuleForm::LocationChange()
{
    if (IsUpdating() || !cbxLocations->ValueExists())
        return;
    Timer->stop();
    // Restarts the timer on every way out, including the return for a location that has no
    // settings.
    TFinally restart{[timer = Timer] { timer->start(); }};
    BeginUpdate();
    const int loc = LocationValue();
    TKalmoraScheduleModule *m = ScheduleModule();
    if (m) {
        // Client, incident, cell and scroll position all belong to the book being left. They go to
        // -1 so that none of them is applied to the new location.
        m->SetClientID(-1);
        m->FIncidentID = -1;
        m->FApptID = -1;
        m->FCol = -1;
        m->FHorzOffset = -1;
        m->FRow = -1;
        m->FVertOffset = -1;
        // Assigned after SetClientID, which may itself write a location when the current one is 0.
        m->FLocationID = loc;
        cbxIncidents->SetItems(QStringList());
        cbxIncidents->ClearValue();
    }
    if (LoginUser())
        LoginUser()->SetScheduleLastLocationID(loc);
    // Still inside the update, so choosing a resource for the new location doesn't run
    // ResourceChange and load twice.
    LoadResources(loc);
    EndUpdate();
    if (!ReadLocationSettings(loc, false))
        return;
    if (m)
        m->FShift = true;
    // An appointment cut or copied at the previous location isn't carried over to the new one.
    ClearClipboard();
    ShiftedLoad();
    ShowCaption(-1, QString(), 18);
    ShowNotes(-1, QStringLiteral("PT"), -1);
    ShowKeyInformation(-1, -1);
    if (!(UserSettings() && UserSettings()->ScheduleShowAllClients()) && loc > 0)
        CallFunc(QString(), QStringLiteral("ClearCaptions"));
    grdSchedules->setFocus();
}

void TKalmoraScheduleModuleForm::ResourceChange()
{
    if (IsUpdating() || !cbxResources->ValueExists())
        return;
    BeginUpdate();
    const int r = ResourceValue();
    TKalmoraScheduleModule *m = ScheduleModule();
    if (m) {
        m->FResourceID = r;
        m->FApptID = -1;
        m->FCol = -1;
        m->FHorzOffset = -1;
        m->FRow = -1;
        m->FVertOffset = -1;
        // A resource missing from the map counts as type 0, which is P.
        m->FResourceType = KalmoraScheduleModuleLocal::TypeLetter(FResourceTypes.value(r, 0));
    }
    const bool dayMode = UserSettings() && UserSettings()->ScheduleShowOneDayAtTime() && r <= 0;
    // The number of days shown depends on the resource, so choosing a single one switches back to
    // the week.
    SetDayMode(dayMode);
    if (m) {
        // Both calendars get the date, as the mode may just have changed and the one now visible
        // could hold an older day.
        SetCalendarDate(false, m->FCurrentDate);
        SetCalendarDate(true, m->FCurrentDate);
    }
    EndUpdate();
    ShiftedLoad();
    grdSchedules->setFocus();
}

// Changes the notes and key information and loads nothing, since choosing an incident doesn't
// alter which appointments the book shows.
void TKalmoraScheduleModuleForm::IncidentChange()
{
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!cbxIncidents->ValueExists() || !m)
        return;
    m->FIncidentID = cbxIncidents->GetAsValue().toInt();
    ShowNotes(m->FClientID, QStringLiteral("PT"), m->FIncidentID);
    ShowKeyInformation(m->FClientID, m->FIncidentID);
}

// A drop-down closed by a choice runs its own change handler. A cancelled one has no such handler,
// so a change held back while it was open is loaded here.
void TKalmoraScheduleModuleForm::DropDownCloseUp(bool ACancel)
{
    if (ACancel && FDataChanged)
        RefreshSchedule();
}

// Takes the chosen date as the book's current one and loads it. Dates set through SetCalendarDate
// don't get past the first test.
void TKalmoraScheduleModuleForm::CalendarChange(bool AWeekCalendar)
{
    if (IsUpdating() || FSettingCalendar)
        return;
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    const QDate date = AWeekCalendar ? edtWeekCalendar->SelectedDate() : edtDayCalendar->SelectedDate();
    if (!date.isValid())
        return;
    m->FCurrentDate = date;
    // Keeps the hidden day calendar in step, so a later switch to one day starts from the same
    // date.
    if (AWeekCalendar)
        SetCalendarDate(false, date);
    // The old appointment, cell and scroll offsets refer to the dates being left.
    m->FApptID = -1;
    m->FCol = -1;
    m->FHorzOffset = -1;
    m->FRow = -1;
    m->FVertOffset = -1;
    FCurrentAppointment.reset();
    ShiftedLoad();
    grdSchedules->setFocus();
}

// Moves the book to a date by the cheapest way. Day mode loads that day. In week mode a date in
// the week on show only moves the current column, and any other date loads its week: with 1 to 7
// June on show, 4 June moves the column and 8 June loads.
void TKalmoraScheduleModuleForm::GotoDate(const QDate &ADate)
{
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m || !ADate.isValid())
        return;
    if (DayMode()) {
        SetCalendarDate(false, ADate);
        // Called directly because SetCalendarDate silences the calendar's own change handler.
        CalendarChange(false);
        return;
    }
    if (ADate >= edtWeekCalendar->FirstDateOfWeek() && ADate <= edtWeekCalendar->LastDateOfWeek()) {
        BeginUpdate();
        const int col = FirstColumnOfDay(int(DateToDayNumber(ADate)), 0);
        // The week has no column for this day, so the date and the current cell stay as they were.
        if (col < 0) {
            EndUpdate();
            return;
        }
        SetCalendarDate(true, ADate);
        m->FCurrentDate = ADate;
        m->FApptID = -1;
        SetCalendarDate(false, ADate);
        FCurrentAppointment.reset();
        // The current row is kept if it still exists, so the user stays at the same time of day.
        if (grdSchedules->RowExists(grdSchedules->CurrentRow())) {
            grdSchedules->SetCurrentColumn(col);
            grdSchedules->update();
        }
        EndUpdate();
        return;
    }
    SetCalendarDate(true, ADate);
    CalendarChange(true);
}

// Goes ADelta days on, or to the date the server names instead. The result is passed to GotoDate,
// which may find the day already on show.
void TKalmoraScheduleModuleForm::NextDay(int ADelta)
{
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    // Needed although ShiftedLoad raises the flag itself, because GotoDate can reach the date by
    // moving the column without a load.
    m->FShift = true;
    TFinally reset{[m] { m->FShift = false; }};
    // The plain next or previous day is used when no single office is chosen or when the server
    // gives no usable date.
    QDate next = m->FCurrentDate.addDays(ADelta);
    if (LocationValue() > 0) {
        const QVariant v = CallFunc(KalmoraScheduleModuleLocal::ScheduleService, QStringLiteral("NextDate"),
                                    {LocationValue(), ResourceValue(), m->FCurrentDate.startOfDay(), ADelta});
        // The answer may arrive as a date or as a day number; both forms are accepted, and a
        // number of 0 or less is ignored.
        QDate answer;
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            answer = v.toDate();
        else if (VarToFloat(v) > 0)
            answer = DayNumberToDate(VarToFloat(v));
        if (answer.isValid() && DateToDayNumber(answer) > 0)
            next = answer;
    }
    GotoDate(next);
}

// ADelta counts days, not weeks: the actions pass -7 and 7. In day mode this lands on the same
// weekday one week away.
void TKalmoraScheduleModuleForm::NextWeek(int ADelta)
{
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    m->FShift = true;
    TFinally reset{[m] { m->FShift = false; }};
    if (DayMode()) {
        // A calendar without a valid date falls back on the module's current one.
        const QDate d = edtDayCalendar->SelectedDate().isValid() ? edtDayCalendar->SelectedDate() : m->FCurrentDate;
        SetCalendarDate(false, d.addDays(ADelta));
        CalendarChange(false);
    } else {
        const QDate d = edtWeekCalendar->SelectedDate().isValid() ? edtWeekCalendar->SelectedDate() : m->FCurrentDate;
        SetCalendarDate(true, d.addDays(ADelta));
        CalendarChange(true);
    }
}

// ---------------------------------------------------------------------------
// Module hooks

void TKalmoraScheduleModuleForm::EventOccurred(int AEventID, int AEventResult)
{
    TKalmoraEmbeddedModuleForm::EventOccurred(AEventID, AEventResult);
    // Only a result of 1 counts; any other outcome leaves the book as it is.
    if (AEventResult != 1)
        return;
    switch (AEventID) {
    case KalmoraActionRights::EmailAppointmentNotification: case KalmoraActionRights::PhoneCallAppointmentNotification: case KalmoraActionRights::FindAppointments: case KalmoraScreens::CustomizeScheduleSettings: case KalmoraScreens::CustomizeEmailNotificationSettings:
        // Marks the data first and then resumes the module, so that ViewResume finds the flag and
        // reloads.
        FDataChanged = true;
        if (Module())
            Module()->Resume();
        break;
    default:
        break;
    }
}

// The "New" action opens a list of its own with a choice between a new client and a new incident.
TCustomActionList *TKalmoraScheduleModuleForm::ModuleActions(int ModuleID, TCustomAction *AAction)
{
    if (AAction && AAction == Action(QStringLiteral("actNewClientProfile")))
        return actNewClientIncident;
    return TKalmoraEmbeddedModuleForm::ModuleActions(ModuleID, AAction);
}

// Answers the main window's questions by number: 0 gives the current client, 1 the client group
// names and 3 takes over a client chosen elsewhere. The return value is always the base class's.
bool TKalmoraScheduleModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraEmbeddedModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return result;
    switch (OptionID) {
    case 0:
        // The line has the form name=id, and a missing client is written with the id 0 instead of
        // -1.
        AOption = m->FClientName + QLatin1Char('=') + QString::number(m->FClientID < 0 ? 0 : m->FClientID);
        AImageIndex = KalmoraScheduleModuleLocal::GenderImage(m->FGender);
        break;
    case 1:
        AOption = Caches() ? Caches()->LookupClientGroupNames(LocationValue(), QStringLiteral("CG")) : QString();
        break;
    case 3: {
        QString name, value;
        const int id = ParseOption(AOption, name, value);
        // The client already shown, or an option without a positive id, changes nothing, so the
        // notes aren't fetched again.
        if (id > 0 && id != m->FClientID) {
            m->SetClientID(id);
            if (LoginUser())
                LoginUser()->SetScheduleLastClientID(id);
            m->FApptID = -1;
            FCurrentAppointment.reset();
            const bool anyLocation =
                (UserSettings() && UserSettings()->ScheduleShowAllClients()) || LocationValue() < 0;
            // Runs after SetClientID, which has just supplied the client's last incident that the
            // next line selects in the refilled list.
            FillIncidents(anyLocation ? -1 : LocationValue(), id);
            cbxIncidents->SetAsInteger(m->FIncidentID);
            // A client without a last incident gets the first one listed, as at the first showing.
            if (m->FIncidentID < 1 && cbxIncidents->Items()->Count() > 0) {
                cbxIncidents->SetItemIndex(0);
                m->FIncidentID = cbxIncidents->GetAsValue().toInt();
            }
            AImageIndex = KalmoraScheduleModuleLocal::GenderImage(m->FGender);
            ShowNotes(id, QStringLiteral("PT"), m->FIncidentID);
            ShowKeyInformation(id, m->FIncidentID);
            grdSchedules->update();
            grdSchedules->setFocus();
        }
        break;
    }
    default:
        break;
    }
    return result;
}

void TKalmoraScheduleModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraEmbeddedModuleForm::GetHotKeys(AText);
    // The book's own entries end the line; the public actions' entries for
    // the same keys go, so no key is listed twice.
    auto entry = [&](const QString &AKey, const QString &ACaption) {
        // Removes the bold key together with its bracketed caption and the spaces after it. The
        // key is escaped because a shortcut such as "Ctrl+N" contains a "+", which a pattern would
        // read as a repeat sign.
        AText.remove(QRegularExpression(QStringLiteral("<b>%1</b> \\[[^\\]]*\\] *").arg(QRegularExpression::escape(AKey))));
        AText += QStringLiteral("  <b>") + AKey + QStringLiteral("</b> [") + ACaption + QLatin1Char(']');
    };
    // The key text comes from the action's shortcut, so the line keeps up if the shortcut set in
    // CreateActions changes. "Enter" below has no action behind it here and is written out.
    entry(Action(QStringLiteral("actNewClient"))->shortcut().toString(QKeySequence::PortableText),
          QStringLiteral("New Client"));
    entry(Action(QStringLiteral("actShowApptDetail"))->shortcut().toString(QKeySequence::PortableText),
          QStringLiteral("Appointment Detail"));
    entry(QStringLiteral("Enter"), QStringLiteral("Client details"));
}
