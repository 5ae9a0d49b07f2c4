// Booking from the appointment book: new appointments and blockings through
// the editor or straight into the current slot, changes of the current cell's
// appointment, the payor-authorisation question, the server's booking checks
// and the booking of a waiting-list entry into a freed slot. The server books
// and reports what it could not book; the book shows that and reloads once.
#include "KalmoraScheduleModule.h"

#include "Catalogue/KalmoraScreenActions.h"
#include "SOATransportClient.h"

#include "FieldFormat.h"
#include "DB.h"
#include "DateUtils.h"
#include "FieldValue.h"
#include "Exceptions.h"
#include "Finally.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppointmentDialog.h"
#include "KalmoraAppointmentNotification.h"
#include "KalmoraAppointmentUpdate.h"
#include "KalmoraClasses.User.h"
#include "KalmoraFindWaitingListDialog.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/OrbelCustomModule.h"
#include "SOAGlobals.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTime>
#include <memory>
#include <optional>

namespace KalmoraScheduleModuleBookingLocal {

// Service name for the schedule's own queries and calls; fee details are read from Housekeeping
// instead, and waiting-list entries and active incidents from Operation.
const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
// These rights are tested with Granted for one location. Editing picks BlockRight or BookRight by
// the kind of the cell's appointment; a waiting-list booking needs WaitingListRight, and BookRight
// then decides whether the user is asked about the list.
constexpr int BookRight = KalmoraActionRights::BookAppointments;
constexpr int BlockRight = KalmoraActionRights::BookBlockings;
constexpr int WaitingListRight = KalmoraActionRights::AddToWaitingList;

// Shows nothing while KalmoraCustomResources is null, so callers must not rely on the message to
// stop a booking; they return on their own. An empty reason also drops the "Possible Reason(s)"
// heading.
void Warn(const QString &ATitle, const QString &AInstruction, const QString &AReason)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, ATitle, AInstruction,
                                            AReason.isEmpty() ? QString()
                                                              : QStringLiteral("Possible Reason(s):\n\n") + AReason);
}

// When no question can be shown the answer counts as no, so a booking that needed the user's
// consent does not go through.
bool Ask(const QString &AQuestion, bool AContinue = false)
{
    return KalmoraCustomResources && KalmoraCustomResources->ShowConfirmation(AQuestion, AContinue);
}

// Whole slots of AInterval that hold ADuration.
int WholeSlots(int ADuration, int AInterval)
{
    // Rounds up to the next full slot: 50 minutes in slots of 15 give (50 + 14) / 15 = 4 slots, so
    // 60, while 45 stays 45. An interval of 0 or less returns the duration unchanged, which also
    // keeps the division from failing.
    return AInterval > 0 ? ((ADuration + AInterval - 1) / AInterval) * AInterval : ADuration;
}

// The reason UpdateBlocking shows when the server answers -1.
const QString TimesheetInitialized = QStringLiteral(
    "Please note that the scheduler for this day cannot be changed since the Timesheet has already been initialized.");

// A date that was never set, such as an empty expiry date, goes to the server as 0.0 instead of
// being converted.
double Day(const QDate &ADate)
{
    return ADate.isValid() ? DateToDayNumber(ADate) : 0.0;
}

// The book stays disabled while an editor is open, whatever its outcome. Its
// parts are disabled, not the form: the editor is the form's child window
// and would be disabled with it.
class TEditorOpen
{
public:
    // Takes only direct children, because Qt disables everything inside a disabled widget with it.
    // Separate windows are skipped. Only widgets that were enabled are recorded, so a part that
    // was already disabled before the editor opened stays disabled afterwards, and a second guard
    // inside a first one restores nothing too early.
    explicit TEditorOpen(QWidget *ABook)
    {
        for (QWidget *w : ABook->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!w->isWindow() && w->isEnabled()) {
                w->setEnabled(false);
                FDisabled.append(w);
            }
    }
    // Runs on each way out of the editor's block, cancel and exceptions included, so the book
    // cannot stay locked.
    ~TEditorOpen()
    {
        // A widget may be destroyed while the editor is open; its QPointer is then null and the
        // entry is skipped.
        for (const QPointer<QWidget> &w : FDisabled)
            if (w)
                w->setEnabled(true);
    }
    // A copy would enable the widgets as soon as it was destroyed, while the editor is still open.
    TEditorOpen(const TEditorOpen &) = delete;
    TEditorOpen &operator=(const TEditorOpen &) = delete;

private:
    QList<QPointer<QWidget>> FDisabled;
};

} // namespace KalmoraScheduleModuleBookingLocal

// Builds one report line as "when=resource", with the location added only if the answer names one.
// The time is a minute of the day: 570 in Room 2 at North gives the day followed by "at 09:30
// AM=Room 2 at North". BookThroughEditor uses the same "left=right" shape for resources that were
// not booked.
QString KalmoraConflictLine(const QJsonObject &AConflict)
{
    const QDate date = DayNumberToDate(AConflict.value(QStringLiteral("date")).toDouble());
    // The line's own fixed formats, whatever the screens' settings.
    QString line = QStringLiteral("%1 at %2")
                       .arg(FieldFormat::FormatDateTime(QStringLiteral("dddd, mmmm dd, yyyy"), date.startOfDay()),
                            FieldFormat::FormatMinuteOfDay(QStringLiteral("hh:mm AM/PM"),
                                                           AConflict.value(QStringLiteral("time")).toInt())) +
                   QLatin1Char('=') + AConflict.value(QStringLiteral("resource")).toString();
    const QString location = AConflict.value(QStringLiteral("location")).toString();
    // Both values go through one arg call, so a percent sign inside the first text is not taken
    // for a placeholder.
    if (!location.isEmpty())
        line = QStringLiteral("%1 at %2").arg(line, location);
    return line;
}

// Appends without clearing, which lets BookThroughEditor gather the conflicts of several answers
// in one list. An answer without a "conflicts" array adds nothing.
void KalmoraAddConflictLines(const QJsonObject &AAnswer, QStringList &ALines)
{
    for (const QJsonValue &c : AAnswer.value(QStringLiteral("conflicts")).toArray())
        ALines << KalmoraConflictLine(c.toObject());
}

// ---------------------------------------------------------------------------
// Actions

void TKalmoraScheduleModuleForm::CreateBookingActions()
{
    using namespace KalmoraScheduleModuleBookingLocal;
    // Adds an action to the appointment list and files it in FActions under its name. The shortcut
    // is optional; an action without one is not attached to the form.
    auto add = [this](const char *AName, const QString &ACaption, const QKeySequence &AShortcut = QKeySequence()) {
        TCustomAction *a = actAppointment->Add(QString::fromLatin1(AName), ACaption);
        if (!AShortcut.isEmpty()) {
            // the keys work wherever the book has the focus
            a->setShortcut(AShortcut);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // A shortcut with widget context fires only for an action that belongs to a widget, so
            // the form has to own the action as well as the action list.
            addAction(a);
        }
        FActions.insert(QString::fromLatin1(AName), a);
        return a;
    };
    // Shared enabling rule of the four booking actions: the current cell must be a schedule cell
    // and the book must offer that screen action. It is copied into each handler, so it outlives
    // this method.
    const auto onSlot = [this](const TKalmoraScreenAction &AAction) {
        return IsScheduleCell(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow()) && BookOffers(AAction);
    };
    TCustomAction *a = add("actNewAppointment", QStringLiteral("New appointment"));
    a->OnUpdate = [onSlot](TCustomAction *A) { A->SetEnabled(onSlot(KalmoraScreenActions::BookNewAppointment)); };
    a->OnExecute = [this](TCustomAction *A) {
        // a key can reach an action whose state was not updated yet
        A->Update();
        if (A->Enabled())
            NewAppointment();
    };
    a = add("actQuickNewAppointment", QStringLiteral("New Appointment (Quick mode)"), QKeySequence(Qt::Key_Insert));
    a->OnUpdate = [onSlot](TCustomAction *A) { A->SetEnabled(onSlot(KalmoraScreenActions::BookQuickNewAppointment)); };
    a->OnExecute = [this](TCustomAction *A) {
        // Insert can fire before the idle update has run, so the state is worked out for the cell
        // that is current now and only then read.
        A->Update();
        if (A->Enabled())
            QuickNewAppointment();
    };
    a = add("actNewBlocking", QStringLiteral("New Blocking"));
    a->OnUpdate = [onSlot](TCustomAction *A) { A->SetEnabled(onSlot(KalmoraScreenActions::BookNewBlocking)); };
    a->OnExecute = [this](TCustomAction *A) {
        A->Update();
        if (A->Enabled())
            NewBlocking();
    };
    // Ctrl+Insert is the blocking's counterpart to Insert for a quick appointment.
    a = add("actQuickNewBlocking", QStringLiteral("New Blocking (Quick mode)"),
            QKeySequence(Qt::CTRL | Qt::Key_Insert));
    a->OnUpdate = [onSlot](TCustomAction *A) { A->SetEnabled(onSlot(KalmoraScreenActions::BookQuickNewBlocking)); };
    a->OnExecute = [this](TCustomAction *A) {
        A->Update();
        if (A->Enabled())
            QuickNewBlocking();
    };
    // This action is looked up, not added, and only gets its texts and handlers here; it must
    // exist before this method runs.
    a = Action(QStringLiteral("actEditAppointment"));
    a->SetCaption(QStringLiteral("Edit appointment"));
    a->SetHint(QStringLiteral("Edit selected appointment"));
    a->OnUpdate = [this](TCustomAction *A) {
        TKalmoraScheduleModule *m = ScheduleModule();
        const int col = grdSchedules->CurrentColumn(), row = grdSchedules->CurrentRow();
        // AppointmentAt is asked only for a schedule cell; elsewhere the null pointer turns the
        // action off.
        const TKalmoraAppointment *appt = IsScheduleCell(col, row) ? AppointmentAt(col, row) : nullptr;
        // The cell must hold a stored appointment (ID 1 or more), and the right depends on what it
        // holds: a user who may only book blockings can edit a blocking but not an appointment.
        // The pointer is tested before it is used, so the order of these conditions matters.
        A->SetEnabled(m && m->FLocationID > 0 && appt && appt->ID >= 1
                      && Granted(appt->IsBlock() ? BlockRight : BookRight, 0x8000, m->FLocationID)
                      && BookOffers(KalmoraScreenActions::BookEditAppointment));
    };
    a->OnExecute = [this](TCustomAction *A) {
        A->Update();
        if (A->Enabled())
            EditAppointment();
    };
}

// ---------------------------------------------------------------------------
// Shared steps

void TKalmoraScheduleModuleForm::SetResourceIDs(TKalmoraAppointment &A, int AResourceID) const
{
    // Exactly one of the three IDs gets the resource, the others stay -1. Types other than "R" and
    // "E" count as providers, and so does the empty type used when there is no module.
    // ForOtherResource has a different fallback, equipment.
    const QString type = ScheduleModule() ? ScheduleModule()->FResourceType : QString();
    A.ProviderResourceID = A.RoomResourceID = A.EquipmentResourceID = -1;
    if (type == QLatin1String("R"))
        A.RoomResourceID = AResourceID;
    else if (type == QLatin1String("E"))
        A.EquipmentResourceID = AResourceID;
    else
        A.ProviderResourceID = AResourceID;
}

// Decides whether the slot's start may be booked, asking the user or refusing when it lies outside
// the resource's hours.
bool TKalmoraScheduleModuleForm::InWorkingHours(const TKalmoraResourceSchedule *ASchedule, int AStartTime,
                                                const QString &ATitle)
{
    // The end of the day is excluded: with hours from 480 to 1020 a start at 480 passes and a
    // start at 1020 does not. The duration plays no part in this test.
    if (AStartTime >= ASchedule->StartTime && AStartTime < ASchedule->EndTime)
        return true;
    // With this setting the user's answer decides; without it, or without settings at all, the
    // time is refused with a warning under ATitle.
    if (GlobalSettings() && GlobalSettings()->AllowBookUnavailableTimes())
        return KalmoraScheduleModuleBookingLocal::Ask(
            QStringLiteral("Are you sure you want to book an appointment at an unavailable time?"));
    KalmoraScheduleModuleBookingLocal::Warn(ATitle, QStringLiteral("Can't book appointment in unavailable times."),
                                            QString());
    return false;
}

// The server returns one row per finding, and each code is turned into a question for the user.
// The first "no" ends the check. No rows at all means nothing to ask, so the booking may go on.
// AApptID is 0 for an appointment that does not exist yet.
bool TKalmoraScheduleModuleForm::CheckAppointment(int IncidentID, int ResourceID, const QDate &ADate, int ATime,
                                                  int AApptID)
{
    std::unique_ptr<TDataSet> ds(OpenQuery(
        KalmoraScheduleModuleBookingLocal::Schedule, QStringLiteral("CheckAppointment"),
        {QStringLiteral("IncidentID"), QStringLiteral("ResourceID"), QStringLiteral("ApptDate"),
         QStringLiteral("ApptTime"), QStringLiteral("ApptID")},
        {IncidentID, ResourceID, ADate.startOfDay(), ATime, AApptID}));
    // Without the checks' rows their questions (another provider, coverage,
    // a discharged incident, a double booking) were never asked: no booking.
    if (!ds)
        return false;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString q = KalmoraCheckAppointmentQuestion(ds->FieldByName(QStringLiteral("RESULT"))->AsInteger());
        // A code without a question text passes silently.
        if (!q.isEmpty() && !KalmoraScheduleModuleBookingLocal::Ask(q, true))
            return false;
    }
    return true;
}

bool TKalmoraScheduleModuleForm::ResourceAuthorized(int IncidentID, int ResourceID)
{
    return KalmoraResourceAuthorized(*this, IncidentID, ResourceID);
}

// Spreads the appointment over the server call and returns the raw answer. Callers treat an empty
// text as nothing booked and otherwise parse it as JSON with "id", "error" and "conflicts". An
// unset end date becomes the start date and an empty recurrence type becomes "1". The status sent
// is "P", whatever A holds.
QString TKalmoraScheduleModuleForm::SendAppointment(int ALocationID, const TKalmoraAppointment &A, int AWaitingListID,
                                                    const QString &ABookOption, bool ACopyNotes)
{
    using namespace KalmoraScheduleModuleBookingLocal;
    // The arguments are positional and many neighbours share a type, so two swapped values would
    // still compile and be stored in the wrong fields.
    return AddAppointment(ALocationID, A.IncidentID, Day(A.StartDate), Day(A.EndDate.isValid() ? A.EndDate : A.StartDate),
                          A.StartTime, A.Duration, A.Confirmed, A.ColorID, A.FeeID, -1, AWaitingListID,
                          QStringLiteral("P"), A.Notes, A.ProviderResourceID, A.RoomResourceID, A.EquipmentResourceID,
                          A.RecurrenceType.isEmpty() ? QStringLiteral("1") : A.RecurrenceType, A.RecurrenceDay,
                          A.RecurrenceWeek, A.Monday, A.Tuesday, A.Wednesday, A.Thursday, A.Friday, A.Saturday,
                          A.Sunday, A.EndDuration, A.EndPeriod, Day(A.ExpiryDate), ABookOption, ACopyNotes,
                          A.TreatmentLocationID, A.AtHome, A.TeleHealth);
}

// Same date and recurrence fallbacks and same kind of answer as SendAppointment. A blocking
// carries a description and the available-time flag in place of an incident, a confirmation and a
// waiting-list entry.
QString TKalmoraScheduleModuleForm::SendBlocking(int ALocationID, const TKalmoraAppointment &A,
                                                 const QString &ABookOption, bool ACopyNotes)
{
    using namespace KalmoraScheduleModuleBookingLocal;
    return AddBlocking(ALocationID, A.StartTime, Day(A.StartDate), Day(A.EndDate.isValid() ? A.EndDate : A.StartDate),
                       A.Duration, A.Description, A.ColorID, A.FeeID, A.Notes, A.ProviderResourceID, A.RoomResourceID,
                       A.EquipmentResourceID, A.RecurrenceType.isEmpty() ? QStringLiteral("1") : A.RecurrenceType,
                       A.RecurrenceDay, A.RecurrenceWeek, A.Monday, A.Tuesday, A.Wednesday, A.Thursday, A.Friday,
                       A.Saturday, A.Sunday, A.EndDuration, A.EndPeriod, Day(A.ExpiryDate), ABookOption,
                       A.DoNotCountAsAvailableTime, ACopyNotes);
}

// Used where no editor opens in which the user could pick days: both quick bookings and the
// waiting list take the weekday flags the form holds.
void TKalmoraScheduleModuleForm::SetOpenWeekdays(TKalmoraAppointment &A) const
{
    A.Monday = FMondayEnabled;
    A.Tuesday = FTuesdayEnabled;
    A.Wednesday = FWednesdayEnabled;
    A.Thursday = FThursdayEnabled;
    A.Friday = FFridayEnabled;
    A.Saturday = FSaturdayEnabled;
    A.Sunday = FSundayEnabled;
}

// Makes the booked appointment the current one. The module gets date and ID before the calendar
// dates are set, so anything that change sets off already finds the new appointment there.
void TKalmoraScheduleModuleForm::ShowBooked(const QDate &ADate, int AApptID)
{
    if (TKalmoraScheduleModule *m = ScheduleModule()) {
        m->FCurrentDate = ADate;
        m->FApptID = AApptID;
    }
    SetCalendarDate(false, ADate);
    SetCalendarDate(true, ADate);
}

// Has two independent parts. The messaging client is refreshed whenever there is an ID for it; the
// text message also needs a stored appointment, the practice's setting and a provider. Failing one
// of the later conditions leaves the refresh done and just sends no text.
void TKalmoraScheduleModuleForm::MessageClientAfterBooking(int AWiredClientID, int ALocationID, int AApptID,
                                                           int AClientID, int AIncidentID, bool AClientFromDetail)
{
    using namespace KalmoraScheduleModuleBookingLocal;
    if (AWiredClientID <= 0 || !KalmoraGlobalResources)
        return;
    TKalmoraOutsideServices &services = KalmoraGlobalResources->OutsideServices();
    services.UpdateWiredClient(AWiredClientID, ALocationID);
    if (AApptID <= 0 || !GlobalSettings() || !GlobalSettings()->TextClientUponApptBooked())
        return;
    // The appointment is read back, so the message states what the server stored rather than what
    // the form sent.
    std::unique_ptr<TDataSet> ds(
        OpenQuery(Schedule, QStringLiteral("APPOINTMENT_DETAIL"), {QStringLiteral("ApptID")}, {AApptID}));
    // An appointment booked only for a room or equipment has no provider to name in the text, so
    // none is sent.
    if (!ds || ds->IsEmpty() || FieldValue::Integer(ds.get(), "PROVIDER_ID") <= 0)
        return;
    // The quick booking takes the client from the stored appointment, while the booking through
    // the editor passes the client it already holds.
    services.WiredClientMessaging(AClientFromDetail ? FieldValue::Integer(ds.get(), "CLIENT_ID") : AClientID, AIncidentID,
                                  ALocationID, KalmoraApptBookedText(GlobalSettings()->ApptBookedMessage(), ds.get()),
                                  true);
}

// Puts the practice's own text first and then one line such as "North, day, time with provider for
// 45 minutes." ADetail must stand on a row, which the caller checks first.
QString KalmoraApptBookedText(const QString &AMessage, TDataSet *ADetail)
{
    const QDate date = ADetail->FieldByName(QStringLiteral("APPOINTMENT_DATE"))->AsDateTime().date();
    const QString line = QStringLiteral("%1, %2, %3 with %4 for %5 minutes.")
                             .arg(ADetail->FieldByName(QStringLiteral("LOCATION_NAME"))->AsString(),
                                  KalmoraMessageDay(date),
                                  KalmoraMessageTime(ADetail->FieldByName(QStringLiteral("START_TIME"))->AsInteger()),
                                  ADetail->FieldByName(QStringLiteral("PROVIDER"))->AsString().trimmed(),
                                  ADetail->FieldByName(QStringLiteral("DURATION"))->AsString());
    // With an empty AMessage the text would begin with a line break; trimming leaves just the
    // appointment line.
    return (AMessage + QStringLiteral("\r\n") + line).trimmed();
}

// ---------------------------------------------------------------------------
// Booking routines

bool TKalmoraScheduleModuleForm::BookAppointment(int LocationID, const QString &ResourceType,
                                                 TKalmoraAppointment *Appointment)
{
    // The false selects the appointment branch of the shared routine: authorisation is asked for
    // and SendAppointment is used.
    return BookThroughEditor(false, LocationID, ResourceType, Appointment);
}

bool TKalmoraScheduleModuleForm::BookBlocking(int LocationID, const QString &ResourceType,
                                              TKalmoraAppointment *Blocking)
{
    // The true selects the blocking branch, which asks for no authorisation and uses SendBlocking.
    return BookThroughEditor(true, LocationID, ResourceType, Blocking);
}

// The editor in add mode, then the booking for the main resource and once
// per extra resource of the editor's list; the conflicts of all answers go
// into one report.
bool TKalmoraScheduleModuleForm::BookThroughEditor(bool ABlocking, int LocationID, const QString &ResourceType,
                                                   TKalmoraAppointment *A)
{
    using namespace KalmoraScheduleModuleBookingLocal;
    const QString title = ABlocking ? QStringLiteral("New Blocking") : QStringLiteral("New Appointment");
    const QString failed = ABlocking ? QStringLiteral("Failed to Create Blocking.")
                                     : QStringLiteral("Failed to Book Appointment.");
    // The option, the notes flag and the list of extra resources are handed to the editor and then
    // apply to the main booking and to the extra ones alike.
    QString bookOption = QStringLiteral("0");
    bool copyNotes = false;
    TStringList others;
    {
        // The block bounds the time the book is disabled. The editor is created after the guard
        // and so is destroyed before it; the book is usable again before authorisation is asked
        // and anything is sent.
        const TEditorOpen open(this);
        // The form is the dialog's Qt parent, but the unique_ptr deletes it at the end of the
        // block; Qt then removes it from the parent, so it is not deleted twice.
        auto editor = std::make_unique<TKalmoraAppointmentDialogForm>(this);
        editor->setWindowTitle(title);
        // A cancelled editor ends here, before anything was sent.
        if (ABlocking ? !editor->AddBlocking(LocationID, ResourceType, bookOption, copyNotes, &others, A)
                      : !editor->AddAppointment(LocationID, ResourceType, bookOption, copyNotes, &others, A))
            return false;
    }
    // Blockings need no payor's authorisation.
    const auto authorized = [&](int AResourceID) {
        // Without a provider there is nobody to authorise: rooms and equipment leave the provider
        // ID at -1 and pass without a question.
        return ABlocking || AResourceID <= 0 || ResourceAuthorized(A->IncidentID, AResourceID);
    };
    // The -1 says that no waiting-list entry belongs to this booking; BookWaitingList passes an
    // entry through another path.
    const auto send = [&](const TKalmoraAppointment &AWhat) {
        return ABlocking ? SendBlocking(LocationID, AWhat, bookOption, copyNotes)
                         : SendAppointment(LocationID, AWhat, -1, bookOption, copyNotes);
    };
    // A refusal for the main provider stops the whole booking. For an extra provider, further
    // down, it skips only that one.
    if (!authorized(A->ProviderResourceID))
        return false;
    bool result = false;
    QStringList conflicts, notSent;
    try {
        // Lives until the end of the try block, so the main booking and the extra ones run under
        // the same screen action.
        TSOAActionScope named(
            (ABlocking ? KalmoraScreenActions::BookNewBlocking : KalmoraScreenActions::BookNewAppointment).Name());
        A->ID = 0;
        const QString text = send(*A);
        if (text.isEmpty())
            return false;
        // Text that is not valid JSON becomes an empty object; its ID reads as 0 and it takes the
        // failure path below.
        const QJsonObject answer = ParseJSON(text).value_or(QJsonObject());
        const int id = answer.value(QStringLiteral("id")).toInt();
        // Without the main booking no extra resource is tried. The user sees a message only if the
        // server gave an error text.
        if (id < 1) {
            const QString error = answer.value(QStringLiteral("error")).toString();
            if (!error.isEmpty())
                Warn(title, failed, error);
            return false;
        }
        // The caller uses this ID to show the appointment. The IDs of the extra bookings are only
        // tested, not kept.
        A->ID = id;
        result = true;
        KalmoraAddConflictLines(answer, conflicts);
        for (int i = 0; i < others.Count(); ++i) {
            // The list holds IDs as text; an entry that is no number converts to 0 and is skipped.
            const int rid = others.Strings(i).toInt();
            if (rid <= 0)
                continue;
            const TKalmoraAppointment extra = ForOtherResource(*A, ResourceType, rid);
            if (!authorized(extra.ProviderResourceID))
                continue;
            const QString more = send(extra);
            // With extras 4, 7 and 9, an empty answer for 7 reports 7 and 9 as not booked, while
            // the booking for 4 stands. The loop then ends without trying 9.
            if (more.isEmpty()) {
                // An empty answer used to drop the conflicts gathered so far:
                // they are shown, with the resources that were not sent.
                for (int j = i; j < others.Count(); ++j)
                    if (others.Strings(j).toInt() > 0)
                        notSent << others.Strings(j);
                break;
            }
            const QJsonObject moreAnswer = ParseJSON(more).value_or(QJsonObject());
            if (moreAnswer.value(QStringLiteral("id")).toInt() > 0)
                result = true;
            // Conflicts are collected even when this resource got no ID, so the report also covers
            // an extra booking that failed.
            KalmoraAddConflictLines(moreAnswer, conflicts);
        }
    } catch (const EAbort &) {
        // An abort is passed on unchanged; caught by the handler below it would be shown as a
        // failed booking.
        throw;
    } catch (const std::exception &E) {
        // Does not return: if an extra resource throws after the main booking succeeded, result is
        // still true and the conflicts gathered so far are still reported.
        Warn(title, failed, ScheduleConflictMessage(E, A->StartTime, A->Duration));
    }
    for (const QString &rid : notSent)
        conflicts << QStringLiteral("%1=%2").arg(QStringLiteral("Not booked"), ResourceNameOf(rid.toInt()));
    // Called for an empty list too, which clears the report of an earlier booking.
    ShowConflicts(A->Description, conflicts);
    return result;
}

// A copy of A for one more resource of the editor's kind.
TKalmoraAppointment TKalmoraScheduleModuleForm::ForOtherResource(const TKalmoraAppointment &A,
                                                                 const QString &AResourceType, int AResourceID)
{
    TKalmoraAppointment extra;
    extra.Assign(&A);
    // The copy starts with the main resource's IDs; clearing all three keeps that resource from
    // being booked a second time along with the extra one.
    extra.ProviderResourceID = extra.RoomResourceID = extra.EquipmentResourceID = -1;
    // "P" and "G" both stand for a provider here, and a type that is neither of these nor "R" is
    // taken as equipment.
    if (AResourceType == QLatin1String("P") || AResourceType == QLatin1String("G"))
        extra.ProviderResourceID = AResourceID;
    else if (AResourceType == QLatin1String("R"))
        extra.RoomResourceID = AResourceID;
    else
        extra.EquipmentResourceID = AResourceID;
    return extra;
}

void TKalmoraScheduleModuleForm::ShowConflicts(const QString &AResourceName, const QStringList &ALines)
{
    // Stored before the dialog and even when there is nothing to show, so it reflects the latest
    // call and not an older report.
    LastConflictReport = ALines;
    if (!ALines.isEmpty())
        ShowConflictAppointments(AResourceName, ALines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QString TKalmoraScheduleModuleForm::ResourceNameOf(int AResourceID) const
{
    // Searches only the schedules loaded in the book; a resource that is not among them is shown
    // by its number.
    for (const auto &rs : FResourceSchedules)
        if (rs->ResourceID == AResourceID)
            return rs->ResourceName;
    return QString::number(AResourceID);
}

bool TKalmoraScheduleModuleForm::UpdateAppointment(int LocationID, TKalmoraAppointment *Appointment)
{
    using namespace KalmoraScheduleModuleBookingLocal;
    // Read before the editor opens, because the editor changes this same object and the former
    // messaging client would be lost.
    const int wiredBefore = Appointment->WiredClientID;
    bool updateRecurrence = false;
    // The edit sends back every field: the editor opens on the stored ones.
    const TKalmoraAppointment opened = OpenOnStored(*Appointment);
    {
        const TEditorOpen open(this);
        auto editor = std::make_unique<TKalmoraAppointmentDialogForm>(this);
        editor->setWindowTitle(QStringLiteral("Edit Appointment"));
        // On cancel the caller's object may already differ from the stored one; EditAppointment
        // passes a copy of the cell and drops it.
        if (!editor->EditAppointment(LocationID, updateRecurrence, Appointment))
            return false;
    }
    TKalmoraAppointment &A = *Appointment;
    // Has to run after the editor and before the update is sent, since the update writes the
    // fields as they stand in A.
    KalmoraKeepWhatOthersChanged(*this, A, opened);
    {
        TSOAActionScope named(KalmoraScreenActions::BookEditAppointment.Name());
        if (!KalmoraSendAppointmentUpdate(*this, A, updateRecurrence))
            return false;
    }
    if (KalmoraGlobalResources) {
        TKalmoraOutsideServices &services = KalmoraGlobalResources->OutsideServices();
        // After a change from client 12 to 15 both are refreshed; if the client stays 12, it is
        // refreshed once, by the second condition. If the new ID is 0, only the former client is
        // refreshed. The appointment's own location is preferred over the one passed in.
        if (wiredBefore > 0 && wiredBefore != A.WiredClientID)
            services.UpdateWiredClient(wiredBefore, A.LocationID > 0 ? A.LocationID : LocationID);
        if (A.WiredClientID > 0)
            services.UpdateWiredClient(A.WiredClientID, A.LocationID > 0 ? A.LocationID : LocationID);
    }
    return true;
}

// Follows the same steps as UpdateAppointment: read the stored state, edit, merge, send. The
// server's answer is a number, and only a value above 0 counts as changed.
bool TKalmoraScheduleModuleForm::UpdateBlocking(int LocationID, TKalmoraAppointment *Blocking)
{
    using namespace KalmoraScheduleModuleBookingLocal;
    const TKalmoraAppointment opened = OpenOnStored(*Blocking);
    {
        const TEditorOpen open(this);
        auto editor = std::make_unique<TKalmoraAppointmentDialogForm>(this);
        editor->setWindowTitle(QStringLiteral("Edit Blocking"));
        if (!editor->EditBlocking(LocationID, Blocking))
            return false;
    }
    TKalmoraAppointment &A = *Blocking;
    KalmoraKeepWhatOthersChanged(*this, A, opened);
    try {
        TSOAActionScope named(KalmoraScreenActions::BookEditAppointment.Name());
        // Positional arguments, with A.ID telling the server which blocking to change; the flag
        // travels as a Y/N text.
        const int r = VarToInt(CallFunc(Schedule, QStringLiteral("UpdateBlocking"),
                                        {A.ID, A.StartDate.startOfDay(), A.StartTime, A.Duration, A.Description,
                                         A.ProviderResourceID, A.RoomResourceID, A.EquipmentResourceID, A.ColorID,
                                         A.Notes, A.FeeID, BoolToYN(A.DoNotCountAsAvailableTime)}));
        QString reason;
        // Two negative answers have a text of their own. Another answer of 0 or below returns
        // false without a message.
        if (r == -1)
            reason = TimesheetInitialized;
        else if (r == -5)
            reason = QStringLiteral("The block's resource(s) are not the location's scheduled resource(s).");
        if (!reason.isEmpty()) {
            if (KalmoraCustomResources)
                KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Edit Blocking"),
                                                    QStringLiteral("Failed to change blocking!"), reason);
            return false;
        }
        return r > 0;
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        Warn(QStringLiteral("Edit Blocking"), QStringLiteral("Failed to change blocking!"),
             ScheduleConflictMessage(E, A.StartTime, A.Duration));
        return false;
    }
}

// ---------------------------------------------------------------------------
// Actions of the book

// A deleted client is refused (AInstruction says how); a client on hold and a
// past day are asked about.
bool TKalmoraScheduleModuleForm::MayBookForClient(const QString &AInstruction)
{
    using namespace KalmoraScheduleModuleBookingLocal;
    // The module is used unchecked, so callers must have made sure it exists; NewAppointment and
    // QuickNewAppointment both return early without one.
    TKalmoraScheduleModule *m = ScheduleModule();
    if (m->FClientIsDeleted) {
        Warn(QStringLiteral("Appointment"), AInstruction, QStringLiteral("The client has been deleted."));
        return false;
    }
    // The hold question comes before the date question, and declining it ends the check, so the
    // user is not asked twice.
    if (m->FClientIsOnHold && !Ask(QStringLiteral("This client is on-hold, continue to book?")))
        return false;
    // Today and later days pass without a question, because the right side is evaluated only for a
    // past day.
    return m->FCurrentDate >= QDate::currentDate() ||
           Ask(QStringLiteral("You are attempting to book an appointment on a past date. Continue?"), true);
}

// The shortest appointment the resource takes, the book's slot when it names
// none; nothing when the server gave no answer.
std::optional<int> TKalmoraScheduleModuleForm::ResourceMinDuration(int AResourceID)
{
    using namespace KalmoraScheduleModuleBookingLocal;
    // Keeps two cases apart: a failed query gives no value, and callers stop; an answer without a
    // row or with a minimum below 1 falls back to the slot length, and they go on.
    std::unique_ptr<TDataSet> ds(
        OpenQuery(Schedule, QStringLiteral("RESOURCE_DETAIL"), {QStringLiteral("ResourceID")}, {AResourceID}));
    if (!ds)
        return std::nullopt;
    const int least = ds->IsEmpty() ? 0 : FieldValue::Integer(ds.get(), "MIN_DURATION");
    return least >= 1 ? least : FAppointmentLabelInterval;
}

void TKalmoraScheduleModuleForm::NewAppointment()
{
    using namespace KalmoraScheduleModuleBookingLocal;
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    BeginUpdate();
    // EndUpdate must match BeginUpdate on each of the many returns below; the guard does this,
    // also when an exception leaves the method.
    TFinally end{[this] { EndUpdate(); }};
    if (!MayBookForClient(QStringLiteral("Failed to Book Appointment.")))
        return;
    const int col = grdSchedules->CurrentColumn(), row = grdSchedules->CurrentRow();
    if (col <= 0 || row < 0)
        return;
    TKalmoraAppointment A;
    A.LocationID = LocationValue();
    // An incident is optional here, since the editor still follows. QuickNewAppointment refuses to
    // go on without one.
    A.IncidentID = cbxIncidents->ValueExists() ? cbxIncidents->AsInteger() : 0;
    A.ClientID = m->FClientID;
    if (A.LocationID <= 0)
        return;
    A.ProviderResourceID = A.RoomResourceID = A.EquipmentResourceID = -1;
    A.ColorID = -1;
    // The practice's default colour applies unless the incident brings its own further down.
    A.Color = GlobalSettings() ? GlobalSettings()->DefaultAppointmentColor() : 0;
    if (A.IncidentID > 0) {
        std::unique_ptr<TDataSet> ds(
            OpenQuery(Schedule, QStringLiteral("INCIDENT_DETAIL"), {QStringLiteral("IncidentID")}, {A.IncidentID}));
        // No answer ends the booking, whereas an answer without a row continues with the defaults
        // set above.
        if (!ds)
            return;
        if (!ds->IsEmpty()) {
            A.WiredClientID = FieldValue::Integer(ds.get(), "WC_ID");
            A.TreatmentLocationID = FieldValue::Integer(ds.get(), "TREATMENTLOCATION_ID");
            const int color = FieldValue::Integer(ds.get(), "APPOINTMENTCOLOR_ID");
            // ID and colour are replaced together and only when the incident has a colour, so the
            // two cannot drift apart.
            if (color >= 1) {
                A.ColorID = color;
                A.Color = FieldValue::Integer(ds.get(), "COLOR");
            }
            A.FeeID = FieldValue::Integer(ds.get(), "FEE_ID");
        }
    }
    const TKalmoraResourceSchedule *rs = ScheduleOf(col);
    const TKalmoraTimeSlot *slot = SlotOf(row);
    if (!rs || !slot)
        return;
    A.StartTime = slot->Time;
    if (!InWorkingHours(rs, A.StartTime, QStringLiteral("New appointment")))
        return;
    SetResourceIDs(A, rs->ResourceID);
    // Stands for a column without a resource ID, where no minimum can be looked up.
    A.Duration = FAppointmentLabelInterval;
    if (rs->ResourceID > 0) {
        const std::optional<int> least = ResourceMinDuration(rs->ResourceID);
        if (!least)
            return;
        // A minimum of 40 minutes in slots of 15 becomes 45, so the appointment fills whole slots
        // in the book.
        A.Duration = WholeSlots(*least, FAppointmentLabelInterval);
    }
    A.StartDate = A.EndDate = m->FCurrentDate;
    // The column's own date wins over the module's current date, so the booking lands on the day
    // of the cell the user chose.
    if (rs->ScheduleDate.isValid())
        A.StartDate = A.EndDate = rs->ScheduleDate;
    A.RecurrenceType = QStringLiteral("1");
    A.SetStatus(QStringLiteral("P"));
    // The editor works on A itself; the date, client and messaging ID used after this line are the
    // ones it left there.
    if (!BookAppointment(A.LocationID, m->FResourceType, &A))
        return;
    ShowBooked(A.StartDate, A.ID);
    SelectAppointmentClient(&A);
    FDataChanged = true;
    // Comes last, as it needs the ID that a successful booking wrote into A.
    MessageClientAfterBooking(A.WiredClientID, A.LocationID, A.ID, A.ClientID, A.IncidentID, false);
}

void TKalmoraScheduleModuleForm::QuickNewAppointment()
{
    using namespace KalmoraScheduleModuleBookingLocal;
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    // Comes before the slot is looked at: client, incident and the questions about them are
    // settled first, and 0 means the user was already told or declined.
    const int incident = QuickBookingIncident();
    if (incident <= 0)
        return;
    const int col = grdSchedules->CurrentColumn(), row = grdSchedules->CurrentRow();
    const int location = LocationValue();
    const TKalmoraResourceSchedule *rs = col > 0 ? ScheduleOf(col) : nullptr;
    const TKalmoraTimeSlot *slot = row >= 0 ? SlotOf(row) : nullptr;
    if (col <= 0 || location <= 0 || !rs || !slot)
        return;
    TKalmoraAppointment A;
    A.LocationID = location;
    A.ClientID = m->FClientID;
    A.IncidentID = incident;
    A.StartDate = A.EndDate = rs->ScheduleDate;
    A.StartTime = slot->Time;
    if (!InWorkingHours(rs, A.StartTime, QStringLiteral("New Appointment")))
        return;
    SetResourceIDs(A, rs->ResourceID);
    // The quick way has no editor in which a resource could still be chosen, so a column without
    // one cannot be booked.
    if (rs->ResourceID <= 0)
        return;
    const std::optional<int> least = ResourceMinDuration(rs->ResourceID);
    if (!least)
        return;
    // Must be set before ReadIncidentDefaults, which compares the fee's duration with this value
    // and can only lengthen it.
    A.Duration = WholeSlots(*least, FAppointmentLabelInterval);
    if (!ReadIncidentDefaults(A))
        return;
    // Runs once provider, date and time are final. The questions come before the payor's
    // authorisation, and both come before anything is sent.
    if (!CheckAppointment(incident, A.ProviderResourceID, A.StartDate, A.StartTime, 0))
        return;
    if (A.ProviderResourceID > 0 && !ResourceAuthorized(incident, A.ProviderResourceID))
        return;
    A.RecurrenceType = QStringLiteral("1");
    SetOpenWeekdays(A);
    {
        // The inner block ends the named action right after the booking, so the messaging calls
        // below do not run under it.
        TSOAActionScope named(KalmoraScreenActions::BookQuickNewAppointment.Name());
        A.ID = BookSingleAppointment(location, A, -1);
    }
    // BookSingleAppointment has already shown the reason, where there was one, so this only has to
    // stop.
    if (A.ID < 1)
        return;
    FDataChanged = true;
    // The true makes the message go to the client of the stored appointment instead of the one
    // chosen in the book.
    MessageClientAfterBooking(A.WiredClientID, location, A.ID, A.ClientID, incident, true);
}

// The incident of the client chosen in the book, when the book has a client
// and an incident and the client may be booked; else 0, with a hint.
int TKalmoraScheduleModuleForm::QuickBookingIncident()
{
    TKalmoraScheduleModule *m = ScheduleModule();
    if (m->FClientID <= 0) {
        CallFunc(QString(), QStringLiteral("ShowCaptionHint"),
                 {QStringLiteral("Client is missing.  Please select a client from here.")});
        return 0;
    }
    const int incident = cbxIncidents->ValueExists() ? cbxIncidents->AsInteger() : 0;
    if (incident <= 0) {
        // The text is kept in the form as well as shown, so the last hint can still be read when
        // there are no resources to show it.
        LastBookingHint = QStringLiteral("Incident is missing.");
        if (KalmoraGlobalResources)
            KalmoraGlobalResources->ShowHintAt(mtWarning, cbxIncidents, nullptr, LastBookingHint, QString());
        return 0;
    }
    // Asked last, so the user does not answer questions about a hold or a past day for a booking
    // that lacks its client or incident.
    if (!MayBookForClient(QStringLiteral("Can not create new treatment for the client.")))
        return 0;
    return incident;
}

// The incident's messaging ID, colour, fee, treatment location and home visit
// into A; the fee's own duration when the practice enforces it. False when
// the server gave no answer.
bool TKalmoraScheduleModuleForm::ReadIncidentDefaults(TKalmoraAppointment &A)
{
    using namespace KalmoraScheduleModuleBookingLocal;
    std::unique_ptr<TDataSet> ds(
        OpenQuery(Schedule, QStringLiteral("INCIDENT_DETAIL"), {QStringLiteral("IncidentID")}, {A.IncidentID}));
    if (!ds)
        return false;
    // Overwrites these fields of A without further tests, so it has to run before the user's
    // checks and the booking use them.
    A.WiredClientID = FieldValue::Integer(ds.get(), "WC_ID");
    A.ColorID = FieldValue::Integer(ds.get(), "APPOINTMENTCOLOR_ID");
    A.FeeID = FieldValue::Integer(ds.get(), "FEE_ID");
    A.TreatmentLocationID = FieldValue::Integer(ds.get(), "TREATMENTLOCATION_ID");
    A.AtHome = FieldValue::Yes(ds.get(), "AT_HOME");
    // A fee is looked up only when the incident names one and the practice enforces the minimum.
    if (GlobalSettings() && GlobalSettings()->EnforceMinimumDuration() && A.FeeID > 0) {
        std::unique_ptr<TDataSet> fee(OpenQuery(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("FEE_DETAIL"),
                                                {QStringLiteral("FeeID")}, {A.FeeID}));
        // Unlike the incident, a fee that cannot be read does not stop the booking; the resource's
        // duration then stands.
        const int least = fee && !fee->IsEmpty() ? FieldValue::Integer(fee.get(), "DURATION") : 0;
        // Only lengthens: with 30 minutes from the resource and slots of 15, a fee of 50 minutes
        // gives 60, while a fee of 10 gives 15 and leaves 30.
        if (least > 0)
            A.Duration = std::max(A.Duration, WholeSlots(least, FAppointmentLabelInterval));
    }
    return true;
}

void TKalmoraScheduleModuleForm::NewBlocking()
{
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    BeginUpdate();
    // Closes the update on each early return below as well as after a booking.
    TFinally end{[this] { EndUpdate(); }};
    TKalmoraAppointment A;
    A.Description = QStringLiteral("Block");
    A.LocationID = LocationValue();
    if (A.LocationID <= 0)
        return;
    A.ProviderResourceID = A.RoomResourceID = A.EquipmentResourceID = -1;
    A.Color = GlobalSettings() ? GlobalSettings()->DefaultBlockingColor() : 0;
    A.ColorID = -1;
    const int col = grdSchedules->CurrentColumn(), row = grdSchedules->CurrentRow();
    const TKalmoraResourceSchedule *rs = col > 0 ? ScheduleOf(col) : nullptr;
    if (!rs)
        return;
    // A blocking begins no earlier than the resource's day: a slot at 480 with a day starting at
    // 540 gives 540. That is why no question about unavailable times is asked. Without a slot the
    // start time keeps its default for the editor.
    if (row >= 0)
        if (const TKalmoraTimeSlot *slot = SlotOf(row))
            A.StartTime = std::max(slot->Time, rs->StartTime);
    SetResourceIDs(A, rs->ResourceID);
    A.Duration = FAppointmentLabelInterval;
    // Falls back to the module's date for a column that carries none of its own.
    A.StartDate = A.EndDate = rs->ScheduleDate.isValid() ? rs->ScheduleDate : m->FCurrentDate;
    A.RecurrenceType = QStringLiteral("1");
    A.SetStatus(QStringLiteral("B"));
    // Without user settings the blocking is sent with this flag off.
    A.DoNotCountAsAvailableTime = UserSettings() && UserSettings()->DoNotCountAsAvailableTime();
    if (!BookBlocking(A.LocationID, m->FResourceType, &A))
        return;
    ShowBooked(A.StartDate, A.ID);
    FDataChanged = true;
}

void TKalmoraScheduleModuleForm::QuickNewBlocking()
{
    using namespace KalmoraScheduleModuleBookingLocal;
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    const int col = grdSchedules->CurrentColumn(), row = grdSchedules->CurrentRow();
    const int location = LocationValue();
    const TKalmoraResourceSchedule *rs = col > 0 ? ScheduleOf(col) : nullptr;
    const TKalmoraTimeSlot *slot = row >= 0 ? SlotOf(row) : nullptr;
    // All three are needed because nothing can be completed in an editor later; rs is null as well
    // when the current column is not a resource column.
    if (location <= 0 || !rs || !slot)
        return;
    TKalmoraAppointment A;
    A.Description = QStringLiteral("Block");
    A.StartDate = A.EndDate = rs->ScheduleDate;
    A.StartTime = slot->Time;
    A.Duration = FAppointmentLabelInterval;
    A.ColorID = 0;
    A.FeeID = -1;
    SetResourceIDs(A, rs->ResourceID);
    if (rs->ResourceID <= 0)
        return;
    A.RecurrenceType = QStringLiteral("1");
    SetOpenWeekdays(A);
    A.DoNotCountAsAvailableTime = UserSettings() && UserSettings()->DoNotCountAsAvailableTime();
    try {
        TSOAActionScope named(KalmoraScreenActions::BookQuickNewBlocking.Name());
        // Passes the same booking option as BookSingleAppointment and copies no notes.
        const QString text = SendBlocking(location, A, QStringLiteral("2"), false);
        // Leaves without a message and without marking the data as changed.
        if (text.isEmpty())
            return;
        const QJsonObject answer = ParseJSON(text).value_or(QJsonObject());
        const int id = answer.value(QStringLiteral("id")).toInt();
        if (id >= 1) {
            // Only remembers the new blocking; the calendar date is not set, unlike after
            // NewBlocking, which calls ShowBooked.
            m->FApptID = id;
        } else {
            const QString error = answer.value(QStringLiteral("error")).toString();
            if (!error.isEmpty())
                Warn(QStringLiteral("New Blocking"), QStringLiteral("Failed to Create Blocking."), error);
        }
    } catch (const EAbort &) {
        // Kept apart from the handler below so that an abort is not reported as a failed blocking.
        throw;
    } catch (const std::exception &E) {
        Warn(QStringLiteral("New Blocking"), QStringLiteral("Failed to Create Blocking."),
             ScheduleConflictMessage(E, A.StartTime, A.Duration));
    }
    // Also reached after an error answer or a reported exception; an empty answer and an abort
    // leave before it.
    FDataChanged = true;
}

void TKalmoraScheduleModuleForm::EditAppointment()
{
    using namespace KalmoraScheduleModuleBookingLocal;
    bool ok = false;
    // ok is false when the location box holds no number, which then ends the edit like a missing
    // location.
    const int location = cbxLocations->GetAsValue().toInt(&ok);
    const int col = grdSchedules->CurrentColumn(), row = grdSchedules->CurrentRow();
    if (!ok || location <= 0 || col <= 0)
        return;
    const TKalmoraAppointment *cell = AppointmentAt(col, row);
    if (!cell || cell->ID <= 0)
        return;
    TKalmoraAppointment A;
    // The editor works on a copy, so a cancelled or failed change leaves the cell's appointment as
    // it was, and A stays usable if the cell is replaced meanwhile.
    A.Assign(cell);
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    bool changed = false;
    // Blockings have no client, so the questions about deleted and on-hold clients apply only to
    // the other branch.
    if (A.IsBlock()) {
        changed = UpdateBlocking(location, &A);
    } else {
        // These flags belong to the cell's appointment, not to the client chosen in the book,
        // which is why MayBookForClient is not used here.
        if (A.ClientIsDeleted) {
            Warn(QStringLiteral("Appointment"), QStringLiteral("Failed to change appointment!"),
                 QStringLiteral("The client has been deleted."));
            return;
        }
        if (A.ClientIsOnHold && !Ask(QStringLiteral("This client is on-hold, continue to book?")))
            return;
        changed = UpdateAppointment(location, &A);
    }
    // Set only after the server accepted the change, so a cancelled edit neither moves the
    // selection nor marks the data as changed.
    if (changed) {
        if (TKalmoraScheduleModule *m = ScheduleModule())
            m->FApptID = A.ID;
        FDataChanged = true;
    }
}

// ---------------------------------------------------------------------------
// Waiting list

bool TKalmoraScheduleModuleForm::BookWaitingList(int ACol, int ClientID, int StartTime, int EndTime, bool ExactMatch,
                                                 int &BookedClientID, int &BookedWiredClientID)
{
    using namespace KalmoraScheduleModuleBookingLocal;
    // Set first, so an early return hands back -1 for both. Once the entry has been read they hold
    // its client even if a later check refuses the booking; the caller must go by the returned
    // value.
    BookedClientID = BookedWiredClientID = -1;
    TKalmoraScheduleModule *m = ScheduleModule();
    const int location = LocationValue();
    const QString type = m ? m->FResourceType : QString();
    const TKalmoraResourceSchedule *rs = ACol > 0 ? ScheduleOf(ACol) : nullptr;
    // Only provider books qualify, since the booking below puts the column's resource into the
    // provider's field.
    if (!m || ACol <= 0 || location <= 0 || (type != QLatin1String("P") && type != QLatin1String("G")) ||
        !Granted(WaitingListRight, 0x8000, location) || !rs)
        return false;
    int entryStart = -1;
    const int entry = ChooseWaitingListEntry(*rs, ClientID, StartTime, EndTime, ExactMatch, entryStart);
    if (entry <= 0)
        return false;
    std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("WAITLISTING_DETAIL"),
                                           {QStringLiteral("WaitingListID")}, {entry}));
    if (!ds || ds->IsEmpty())
        return false;
    // The entry is read again after the user picked it, which catches one that was booked in the
    // meantime.
    if (FieldValue::Yes(ds.get(), "SCHEDULED")) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Waiting List"),
                                                QStringLiteral("Failed to book the given waiting list!"),
                                                QStringLiteral("The waiting list item was booked already."));
        return false;
    }
    BookedClientID = FieldValue::Integer(ds.get(), "CLIENT_ID");
    BookedWiredClientID = FieldValue::Integer(ds.get(), "WC_ID");
    int incident = FieldValue::Integer(ds.get(), "INCIDENT_ID");
    int duration = FieldValue::Integer(ds.get(), "DURATION");
    // An entry without a duration gets one slot; otherwise it is rounded up, so 20 minutes in
    // slots of 15 become 30.
    if (duration < 1)
        duration = FAppointmentLabelInterval;
    duration = WholeSlots(duration, FAppointmentLabelInterval);
    if (!InWorkingHours(rs, StartTime, QStringLiteral("New Appointment")))
        return false;
    // An entry without an incident uses the client's active one; if there is none, incident is 0
    // and the checks run with that. No answer from the server ends the booking instead.
    if (incident < 1) {
        std::unique_ptr<TDataSet> active(OpenQuery(QLatin1String(KalmoraServiceNames::Operation),
                                                   QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                                   {QStringLiteral("ClientID")}, {BookedClientID}));
        if (!active)
            return false;
        incident = active->IsEmpty() ? 0 : FieldValue::Integer(active.get(), "LAST_INCIDENTID");
    }
    // Checked at the time chosen in the dialog, the same one the appointment is booked at.
    if (!CheckAppointment(incident, rs->ResourceID, rs->ScheduleDate, entryStart, 0))
        return false;
    // Under the waiting list's right alone the server books only the entry's
    // own visit, which takes it off the list: nothing to ask.
    const int waitingListID = !Granted(BookRight, 0x8000, location)
                                      || Ask(QStringLiteral("Can the patient now be removed from the waiting list?"))
                                  ? entry
                                  : 0;
    if (rs->ResourceID > 0 && !ResourceAuthorized(incident, rs->ResourceID))
        return false;
    TKalmoraAppointment A;
    A.IncidentID = incident;
    A.StartDate = A.EndDate = rs->ScheduleDate;
    A.StartTime = entryStart;
    A.Duration = duration;
    A.ProviderResourceID = rs->ResourceID;
    A.RoomResourceID = A.EquipmentResourceID = -1;
    A.ColorID = -1;
    // Fee, colour and treatment location are left at -1; the incident's defaults are not read on
    // this path.
    A.FeeID = -1;
    A.TreatmentLocationID = -1;
    A.RecurrenceType = QStringLiteral("1");
    SetOpenWeekdays(A);
    // Both the message and the display of the new appointment are dealt with in there. Texting is
    // not: the caller has the client and messaging IDs for that.
    if (BookSingleAppointment(location, A, waitingListID) < 1)
        return false;
    FDataChanged = true;
    return true;
}

// The waiting list entry the user picks for the time of the column's resource
// (0 or below: none); AEntryStart is the time the entry is booked at.
int TKalmoraScheduleModuleForm::ChooseWaitingListEntry(const TKalmoraResourceSchedule &ASchedule, int AClientID,
                                                      int AStartTime, int AEndTime, bool AExactMatch, int &AEntryStart)
{
    // The unique_ptr deletes the dialog on return, so the chosen start time has to come out
    // through AEntryStart.
    auto dialog = std::make_unique<TKalmoraFindWaitingListDialogForm>(this);
    return dialog->Execute(LocationValue(), cbxLocations->AsText(), AClientID, ASchedule.ScheduleDate.startOfDay(),
                           AStartTime, AEndTime, ASchedule.ResourceID, ASchedule.ResourceName, AExactMatch,
                           AEntryStart);
}

// Books A on its own (never over a conflict) and shows it; the new
// appointment's ID, or 0 when nothing was booked (the user was told why).
int TKalmoraScheduleModuleForm::BookSingleAppointment(int ALocation, const TKalmoraAppointment &A, int AWaitingListID)
{
    using namespace KalmoraScheduleModuleBookingLocal;
    // Shared by the quick appointment and the waiting list. It differs from BookThroughEditor in
    // opening no editor, sending one resource and building no conflict report.
    try {
        const QString text = SendAppointment(ALocation, A, AWaitingListID, QStringLiteral("2"), false);
        // An empty answer brings no message of its own here; callers see only the 0.
        if (text.isEmpty())
            return 0;
        // Unreadable JSON ends up as an ID of 0 and is treated as not booked.
        const QJsonObject answer = ParseJSON(text).value_or(QJsonObject());
        const int id = answer.value(QStringLiteral("id")).toInt();
        if (id < 1) {
            const QString error = answer.value(QStringLiteral("error")).toString();
            if (!error.isEmpty())
                Warn(QStringLiteral("New Appointment"), QStringLiteral("Failed to Book Appointment."), error);
            return 0;
        }
        // Reached only with a valid ID, so a refused booking leaves the book's date and current
        // appointment alone.
        ShowBooked(A.StartDate, id);
        return id;
    } catch (const EAbort &) {
        // Passed on, so callers do not continue after an abort and no failure message is shown for
        // it.
        throw;
    } catch (const std::exception &E) {
        Warn(QStringLiteral("New Appointment"), QStringLiteral("Failed to Book Appointment."),
             ScheduleConflictMessage(E, A.StartTime, A.Duration));
        // A reported exception looks to callers like a refusal by the server: both give 0, and
        // they just stop.
        return 0;
    }
}
