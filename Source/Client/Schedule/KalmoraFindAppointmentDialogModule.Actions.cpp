// The finder's actions on found rows: editing, going to the appointment
// book, and the changes of flagged rows (cancel, delete) and of the current
// row (undelete, back to pending).
#include "KalmoraFindAppointmentDialogModule.h"

#include "FieldFormat.h"
#include "DB.h"
#include "FieldValue.h"
#include "Exceptions.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppointmentDialog.h"
#include "KalmoraAppointmentNotification.h"
#include "KalmoraAppointmentStatusDialogs.h"
#include "KalmoraAppointmentUpdate.h"
#include "KalmoraClasses.Schedule.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/OrbelCustomModule.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QTableWidget>
#include <QTime>
#include <memory>

namespace KalmoraFindAppointmentDialogModuleActionsLocal {

// Built at static initialisation and shared by the queries and service calls below.
const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
// These rights are checked against the office of each flagged row, not once for the whole action.
constexpr int StatusRight = KalmoraActionRights::ChangeAppointmentStatus;
constexpr int DeleteRight = KalmoraActionRights::DeleteAppointments;
constexpr int DeleteBlockRight = KalmoraActionRights::DeleteBlockings;
// The extra question comes from this number upwards: 10 flagged rows ask, 9 go straight to the
// delete dialog.
constexpr int LargeDeletion = 10;

void Warn(const QString &ATitle, const QString &AInstruction, const QString &AContent)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, ATitle, AInstruction, AContent);
}

// Without shared resources the answer is false, so a question that cannot be shown counts as "no"
// and the caller stops.
bool Ask(const QString &ATitle, const QString &AQuestion, bool AContinue = false)
{
    return KalmoraCustomResources &&
           KalmoraCustomResources->ShowConfirmation(ATitle, AQuestion, ATitle, AContinue);
}

// The appointment's detail as the editor takes it.
void ReadDetail(TDataSet *ds, TKalmoraAppointment &A)
{
    // Needs a non-empty dataset. ID and LocationID are not filled here; the caller sets them from
    // the found row.
    ds->First();
    A.SetStatus(FieldValue::Text(ds, "STATUS"));
    A.IncidentID = FieldValue::Integer(ds, "INCIDENT_ID");
    A.ClientID = FieldValue::Integer(ds, "CLIENT_ID");
    A.Description = FieldValue::Text(ds, "DESCRIPTION");
    // One column feeds both dates, so the visit starts and ends on the same day.
    A.StartDate = A.EndDate = FieldValue::Date(ds, "APPOINTMENT_DATE");
    A.StartTime = FieldValue::Integer(ds, "START_TIME");
    A.Duration = FieldValue::Integer(ds, "DURATION");
    // A stored end time wins when it is above zero; otherwise it is worked out, so start 540 with
    // duration 30 gives 570.
    A.EndTime = FieldValue::Integer(ds, "END_TIME") > 0 ? FieldValue::Integer(ds, "END_TIME") : A.StartTime + A.Duration;
    A.FeeID = FieldValue::Integer(ds, "FEE_ID");
    A.Color = TKalmoraColor(FieldValue::Integer(ds, "COLOR"));
    A.ColorID = FieldValue::Integer(ds, "COLOR_ID");
    A.Notes = FieldValue::Text(ds, "NOTES");
    A.Confirmed = FieldValue::Yes(ds, "CONFIRMED");
    A.RecurrenceID = FieldValue::Integer(ds, "RECURRENCE_ID");
    A.RecurrenceType = FieldValue::Text(ds, "RECURRENCE");
    A.RecurrenceDay = FieldValue::Integer(ds, "RECURRENCE_DAY");
    A.RecurrenceWeek = FieldValue::Integer(ds, "RECURRENCE_WEEK");
    A.Monday = FieldValue::Yes(ds, "MONDAY");
    A.Tuesday = FieldValue::Yes(ds, "TUESDAY");
    A.Wednesday = FieldValue::Yes(ds, "WEDNESDAY");
    A.Thursday = FieldValue::Yes(ds, "THURSDAY");
    A.Friday = FieldValue::Yes(ds, "FRIDAY");
    A.Saturday = FieldValue::Yes(ds, "SATURDAY");
    A.Sunday = FieldValue::Yes(ds, "SUNDAY");
    A.EndDuration = FieldValue::Integer(ds, "END_DURATION");
    A.EndPeriod = FieldValue::Text(ds, "END_PERIOD");
    // END_DATE is the end of the recurrence and goes to ExpiryDate; EndDate above belongs to the
    // single visit.
    A.ExpiryDate = FieldValue::Date(ds, "END_DATE");
    A.ProviderResourceID = FieldValue::Integer(ds, "PROVIDER_RESOURCEID");
    A.RoomResourceID = FieldValue::Integer(ds, "ROOM_RESOURCEID");
    A.EquipmentResourceID = FieldValue::Integer(ds, "EQUIPMENT_RESOURCEID");
    A.CheckInTime = FieldValue::Integer(ds, "CHECKIN_TIME");
    A.CheckOutTime = FieldValue::Integer(ds, "CHECKOUT_TIME");
    A.WiredClientID = FieldValue::Integer(ds, "WC_ID");
    A.ClientIsDeleted = FieldValue::Yes(ds, "DELETED");
    A.ClientIsOnHold = FieldValue::Yes(ds, "ON_HOLD");
    A.TreatmentLocationID = FieldValue::Integer(ds, "TREATMENTLOCATION_ID");
    A.AtHome = FieldValue::Yes(ds, "AT_HOME");
    A.TeleHealth = FieldValue::Yes(ds, "TELEHEALTH");
}

} // namespace KalmoraFindAppointmentDialogModuleActionsLocal

// ---------------------------------------------------------------------------
// Edit and go to the book

void TKalmoraFindAppointmentDialogModuleForm::actEditAppointmentExecute()
{
    using namespace KalmoraFindAppointmentDialogModuleActionsLocal;
    const int row = CurrentRow();
    if (row < 0)
        return;
    const int id = VarToInt(RowValue(row, "ID"));
    const int location = VarToInt(RowValue(row, "LOCATION_ID"));
    // Only the ID and office come from the found row. The rest is read afresh, since the search
    // result may be older than the stored appointment.
    std::unique_ptr<TDataSet> ds(OpenQuery(Schedule, QStringLiteral("APPOINTMENT_DETAIL"), {QStringLiteral("ApptID")}, {id}));
    if (!ds || ds->IsEmpty())
        return;
    TKalmoraAppointment A;
    A.ID = id;
    A.LocationID = location;
    ReadDetail(ds.get(), A);
    // A deleted client ends the edit before the editor opens, while a client on hold only needs a
    // confirmation.
    if (A.ClientIsDeleted) {
        Warn(QStringLiteral("Appointment"), QStringLiteral("Failed to change appointment!"),
             QStringLiteral("Possible Reason(s):\n\nThe client has been deleted."));
        return;
    }
    if (A.ClientIsOnHold && !Ask(QStringLiteral("Confirmation"), QStringLiteral("This client is on-hold, continue to book?")))
        return;
    // The editor may put another client on the visit, so the old value is kept for updating both
    // afterwards.
    const int wiredBefore = A.WiredClientID;
    bool updateRecurrence = false;
    // A copy taken before the editor writes to A; it is the baseline that shows which fields the
    // user really changed.
    const TKalmoraAppointment opened = A;
    {
        // The inner block destroys the editor before the update is sent.
        auto editor = std::make_unique<TKalmoraAppointmentDialogForm>(this);
        editor->setWindowTitle(QStringLiteral("Edit Appointment"));
        if (!editor->EditAppointment(location, updateRecurrence, &A))
            return;
    }
    // Another desk may have changed the visit while the editor was open:
    // what the user left alone is sent as stored now, as the book does.
    KalmoraKeepWhatOthersChanged(*this, A, opened);
    if (!KalmoraSendAppointmentUpdate(*this, A, updateRecurrence))
        return;
    // Keys read "client=office". If the visit moves from 57 to 60 at office 3, both "57=3" and
    // "60=3" are entered; if 57 stays, only "57=3" is.
    QMap<QString, int> pairs;
    if (wiredBefore > 0 && wiredBefore != A.WiredClientID)
        pairs.insert(QString::number(wiredBefore) + QLatin1Char('=') + QString::number(location), wiredBefore);
    if (A.WiredClientID > 0)
        pairs.insert(QString::number(A.WiredClientID) + QLatin1Char('=') + QString::number(location), A.WiredClientID);
    UpdateWiredPairs(pairs);
    // The new search may reorder the rows, so the appointment is found again by its ID, not by its
    // old row number.
    SearchAppointments();
    LocateRow(A.ID);
}

void TKalmoraFindAppointmentDialogModuleForm::actGotoSchedulerExecute()
{
    using namespace KalmoraFindAppointmentDialogModuleActionsLocal;
    const int row = CurrentRow();
    TKCustomModule *finder = Module();
    if (row < 0 || !finder)
        return;
    const int id = VarToInt(RowValue(row, "ID"));
    // Set before the ID is tested, so the module's context holds it even when the dialog closes
    // right below without opening a book.
    finder->SetContexts(QStringLiteral("ApptID"), id);
    if (id <= 0) {
        CloseWith(mrOk);
        return;
    }
    std::unique_ptr<TDataSet> ds(OpenQuery(Schedule, QStringLiteral("APPOINTMENT_DETAIL"), {QStringLiteral("ApptID")}, {id}));
    if (!ds || ds->IsEmpty())
        return;
    ds->First();
    // The neighbour at offset -1 is preferred and the one at 1 is the fallback; with neither, the
    // dialog stays open.
    TKCustomModule *target = finder->NextModule(-1);
    if (!target)
        target = finder->NextModule(1);
    if (!target)
        return;
    // The dialog closes with mrOk when a neighbouring module is reused, and with mrCancel when a
    // new one had to be inserted.
    int result = mrOk;
    // A neighbour of another kind is not reused: an M_A_3 module is inserted instead. The name is
    // compared without regard to case, and a neighbour without a class type is taken as it is.
    if (target->ClassType() &&
        target->ClassType()->ModuleName().compare(QLatin1String("M_A_3"), Qt::CaseInsensitive) != 0) {
        target = finder->InsertModule(QStringLiteral("M_A_3"), finder, {}, {});
        if (!target)
            return;
        result = mrCancel;
    }
    const int location = FieldValue::Integer(ds.get(), "LOCATION_ID");
    // Parallel to args below: ten names and ten values in the same order. The resource branches
    // add two to each list.
    QStringList params{QStringLiteral("ApptID"),    QStringLiteral("FocusAppt"),  QStringLiteral("Col"),
                       QStringLiteral("Row"),       QStringLiteral("HorzOffset"), QStringLiteral("VertOffset"),
                       QStringLiteral("ClientID"),  QStringLiteral("IncidentID"), QStringLiteral("LocationID"),
                       QStringLiteral("CurrentDate")};
    // The four -1 values belong to Col, Row, HorzOffset and VertOffset, and the date is sent as
    // the start of its day.
    QVariantList args{id, true, -1, -1, -1, -1, FieldValue::Integer(ds.get(), "CLIENT_ID"), FieldValue::Integer(ds.get(), "INCIDENT_ID"),
                      location, FieldValue::Date(ds.get(), "APPOINTMENT_DATE").startOfDay()};
    // The first resource found wins, in the order provider, room, equipment. Provider 0 with room
    // 8 sends -2 and "R"; with none of the three, no resource is sent at all.
    if (FieldValue::Integer(ds.get(), "PROVIDER_RESOURCEID") > 0) {
        params << QStringLiteral("ResourceID") << QStringLiteral("ResourceType");
        args << -1 << QStringLiteral("P");
    } else if (FieldValue::Integer(ds.get(), "ROOM_RESOURCEID") > 0) {
        params << QStringLiteral("ResourceID") << QStringLiteral("ResourceType");
        args << -2 << QStringLiteral("R");
    } else if (FieldValue::Integer(ds.get(), "EQUIPMENT_RESOURCEID") > 0) {
        params << QStringLiteral("ResourceID") << QStringLiteral("ResourceType");
        args << -3 << QStringLiteral("E");
    }
    // The target gets its context before the finder closes.
    target->ChangeContexts(params, args);
    if (LoginUser())
        LoginUser()->SetScheduleLastLocationID(location);
    CloseWith(result);
}

// ---------------------------------------------------------------------------
// Flagged rows

void TKalmoraFindAppointmentDialogModuleForm::UpdateWiredPairs(const QMap<QString, int> &APairs)
{
    // The value is the client and the office is the part of the key after the equals sign: "57=3"
    // updates client 57 at office 3. As the map's keys are unique, several visits of one client at
    // one office lead to a single update.
    for (auto it = APairs.cbegin(); it != APairs.cend(); ++it) {
        const int wc = it.value();
        const int location = it.key().section(QLatin1Char('='), 1).toInt();
        // A key without a usable office number converts to 0 and is skipped here.
        if (wc <= 0 || location <= 0)
            continue;
        try {
            // A Messaging hook, when set, takes the place of the outside service; the cancellation
            // texts below follow the same pattern.
            if (Messaging.UpdateWiredClient)
                Messaging.UpdateWiredClient(wc, location);
            else if (KalmoraGlobalResources)
                KalmoraGlobalResources->OutsideServices().UpdateWiredClient(wc, location);
        } catch (const std::exception &) {
            // one client's messaging failing does not hold up the others
        }
    }
}

void TKalmoraFindAppointmentDialogModuleForm::SearchAgain()
{
    // The ID is noted before searching, because row numbers do not survive a new result. With no
    // current row it stays 0 and nothing is located afterwards.
    const int row = CurrentRow();
    const int id = row >= 0 ? VarToInt(RowValue(row, "ID")) : 0;
    SearchAppointments();
    if (id > 0)
        LocateRow(id);
}

void TKalmoraFindAppointmentDialogModuleForm::actCancelAppointmentsExecute()
{
    using namespace KalmoraFindAppointmentDialogModuleActionsLocal;
    // Reset before the confirmation, so a declined run does not keep the count of an earlier one.
    LastSkippedBlockings = 0;
    if (!KalmoraCustomResources ||
        !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to cancel selected appointment(s)?")))
        return;
    TKalmoraGlobalSettings *gs = GlobalSettings();
    QString note;
    bool contactLog = false, textProvider = false;
    QString reason;
    // When the settings ask for no comment, reason stays empty and both flags stay false, so
    // nothing is added to the notes and the provider is not texted.
    if (gs && gs->NeedCommentForAppointmentCancellation()) {
        if (!AskCancellationNote(note, contactLog, textProvider))
            return;
        // The trimmed form serves as the test for "a reason was given" and as the provider's text;
        // the stored note gets the words as typed.
        reason = note.trimmed();
    }
    QMap<QString, int> pairs;
    bool cancelled = false;
    for (auto it = FSelections.cbegin(); it != FSelections.cend(); ++it) {
        const int id = it.key().toInt();
        // Each row is judged by its own office, and a row that fails the test is passed over while
        // the others go on.
        if (id <= 0 || !Granted(StatusRight, 0x8000, it.value().LocationID))
            continue;
        // A blocking has no status to cancel: it stays as it is.
        if (it.value().Blocking) {
            ++LastSkippedBlockings;
            continue;
        }
        // The status call stores the note it is sent: each appointment keeps
        // its own note, the reason (when one was asked) written below it. One
        // whose note cannot be read is left alone rather than sent an empty
        // note, which would clear the stored one.
        std::unique_ptr<TDataSet> detail(
            OpenQuery(Schedule, QStringLiteral("APPOINTMENT_DETAIL"), {QStringLiteral("ApptID")}, {id}));
        if (!detail || detail->IsEmpty())
            continue;
        detail->First();
        const QString kept = FieldValue::Text(detail.get(), "NOTES");
        // Stored "Bring forms" with the new note "Client ill" becomes both, on two lines. A blank
        // stored note is replaced by the new one, and without a reason the stored note is sent
        // back unchanged.
        const QString sent = reason.isEmpty() ? kept
                             : kept.trimmed().isEmpty() ? note
                                                        : kept + QLatin1Char('\n') + note;
        // Names and values are paired by position. The check-in time is sent as 0, and the user ID
        // as -1 when nobody is logged in.
        std::unique_ptr<TDataSet> ds(OpenQuery(
            Schedule, QStringLiteral("ChangeAppointmentStatus"),
            {QStringLiteral("ApptID"), QStringLiteral("Status"), QStringLiteral("CheckInTime"), QStringLiteral("Note"),
             QStringLiteral("AddNoteToContactLog"), QStringLiteral("ContactLogTitle"), QStringLiteral("UserID")},
            {id, QStringLiteral("X"), 0, sent, BoolToYN(contactLog), QString(), LoginUser() ? LoginUser()->ID() : -1}));
        // An empty answer, or one without an office, does not count as a cancellation: no client
        // update and no texts follow for that row.
        if (!ds || ds->IsEmpty())
            continue;
        ds->First();
        const int location = FieldValue::Integer(ds.get(), "LOCATION_ID");
        if (location <= 0)
            continue;
        cancelled = true;
        const int wc = FieldValue::Integer(ds.get(), "WC_ID");
        if (wc > 0)
            pairs.insert(QString::number(wc) + QLatin1Char('=') + QString::number(location), wc);
        TellOfCancellation(ds.get(), location, textProvider, reason);
    }
    // Done after the loop, when all pairs are collected, so a client with several cancelled visits
    // at an office is updated once.
    UpdateWiredPairs(pairs);
    // Shown even when nothing was cancelled, so a selection made up of blockings does not end in
    // silence.
    if (LastSkippedBlockings > 0 && KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(
            mtInformation, QStringLiteral("Cancel Appointments"),
            QStringLiteral("%1 flagged blocking(s) were not cancelled.").arg(LastSkippedBlockings),
            QStringLiteral("Blockings have no appointment status; delete them instead."));
    // Flagged rows that were all skipped leave the list as it stands.
    if (cancelled)
        SearchAgain();
}

// The cancellation note, asked until it is not blank; false when the user gave up.
bool TKalmoraFindAppointmentDialogModuleForm::AskCancellationNote(QString &ANote, bool &AContactLog, bool &ATextProvider)
{
    TKalmoraGlobalSettings *gs = GlobalSettings();
    // Run anew for each attempt: it clears the note and takes both flags from the settings again,
    // so changes made in a rejected round are lost. The settings are used unchecked, so the caller
    // must have made sure they exist.
    const auto ask = [&] {
        auto dialog = std::make_unique<TKalmoraAppointmentNotesDialogForm>(this);
        ANote.clear();
        AContactLog = gs->ForceContactLog();
        ATextProvider = gs->TextProviderUponApptCancelled();
        return dialog->Execute(QStringLiteral("Cancellation Notes"), QStringLiteral("Cancel"), true, true, ANote,
                               AContactLog, ATextProvider, QDateTime::currentDateTime(),
                               LoginUser() ? LoginUser()->Name() : QString(), true, false);
    };
    // Repeats ask while the confirmed note is blank; ANote and the two flags hold the values of
    // the last round.
    return KalmoraAskForNonBlankNote(ANote, ask, QStringLiteral("Appointment Cancellation"),
                                     QStringLiteral("Cancellation note is blank!"),
                                     QStringLiteral("A cancellation note must be entered in order to cancel an appointment"));
}

// Texts the provider and the client of the cancelled appointment of row ds,
// as the settings ask.
void TKalmoraFindAppointmentDialogModuleForm::TellOfCancellation(TDataSet *ds, int location, bool textProvider,
                                                                 const QString &reason)
{
    TKalmoraGlobalSettings *gs = GlobalSettings();
    // Everything is read from the current row of the status call's answer, so the caller must have
    // positioned it.
    const int wc = FieldValue::Integer(ds, "WC_ID");
    const QDate date = FieldValue::Date(ds, "APPT_DATE");
    const int time = FieldValue::Integer(ds, "APPT_TIME");
    const int provider = FieldValue::Integer(ds, "PROVIDER_ID");
    // Needs three things: the choice made in the note dialog, a provider on the visit, and a
    // positive PROVIDER_WCID.
    if (textProvider && provider > 0 && FieldValue::Integer(ds, "PROVIDER_WCID") > 0) {
        const QString text = KalmoraCancellationProviderText(FieldValue::Text(ds, "CLIENT_NAME"), date, time, reason);
        if (Messaging.StaffText)
            Messaging.StaffText(provider, text);
        else if (KalmoraGlobalResources)
            KalmoraGlobalResources->OutsideServices().WiredStaffMessaging(provider, text, true);
    }
    // Unlike the provider's text, this one hangs on the global setting alone and not on a choice
    // in the dialog.
    if (gs && gs->TextClientUponApptCancelled() && wc > 0) {
        // Left unset when the visit has no provider, which keeps "no provider" apart from a
        // provider with an empty name.
        std::optional<QString> providerName;
        if (provider >= 1)
            providerName = FieldValue::Text(ds, "PROVIDER_NAME");
        const QString text = KalmoraCancellationClientText(FieldValue::Text(ds, "LOCATION_NAME"), providerName, date,
                                                           time, gs->CancelFollowUpComment());
        if (Messaging.ClientText)
            Messaging.ClientText(FieldValue::Integer(ds, "CLIENT_ID"), FieldValue::Integer(ds, "INCIDENT_ID"), location, text);
        else if (KalmoraGlobalResources)
            KalmoraGlobalResources->OutsideServices().WiredClientMessaging(
                FieldValue::Integer(ds, "CLIENT_ID"), FieldValue::Integer(ds, "INCIDENT_ID"), location, text, true);
    }
}

QString TKalmoraFindAppointmentDialogModuleForm::ClientText() const
{
    // Gives an empty text when the client box does not exist.
    return cbxClients ? cbxClients->AsText() : QString();
}

void TKalmoraFindAppointmentDialogModuleForm::actDeleteAppointmentExecute()
{
    using namespace KalmoraFindAppointmentDialogModuleActionsLocal;
    // Counts all flagged rows, including those the rights check below will pass over.
    if (FSelections.size() >= LargeDeletion &&
        !Ask(QStringLiteral("Confirmation"),
             QStringLiteral("You have asked to delete a large number of appointments. Are you sure you want to "
                            "continue to process?"),
             true))
        return;
    {
        auto dialog = std::make_unique<TKalmoraDeleteAppointmentDialogForm>(this);
        bool recurrence = false;
        QDate endDate;
        if (!dialog->Execute(ClientText(), false, recurrence, endDate))
            return;
    }
    QMap<QString, int> pairs;
    bool deleted = false;
    for (auto it = FSelections.cbegin(); it != FSelections.cend(); ++it) {
        const int id = it.key().toInt();
        // An appointment needs the right to delete appointments, a blocking
        // the right to delete blockings.
        if (id <= 0 || !Granted(it.value().Blocking ? DeleteBlockRight : DeleteRight, 0x8000, it.value().LocationID))
            continue;
        // A positive answer is used as the client to update, paired with the office of the flagged
        // row; zero or less adds no pair.
        const int answer = VarToInt(CallFunc(Schedule, QStringLiteral("DeleteAppointment"), {id, QStringLiteral("N"), QVariant()}));
        deleted = true;
        if (answer > 0)
            pairs.insert(QString::number(answer) + QLatin1Char('=') + QString::number(it.value().LocationID), answer);
    }
    UpdateWiredPairs(pairs);
    // One search after the loop instead of one for each row; it is skipped when no row passed the
    // rights check.
    if (deleted)
        SearchAgain();
}

void TKalmoraFindAppointmentDialogModuleForm::actUndeleteAppointmentExecute()
{
    using namespace KalmoraFindAppointmentDialogModuleActionsLocal;
    const int row = CurrentRow();
    // The result set is needed too, because the row is changed in it further down.
    if (row < 0 || !FResult)
        return;
    const int id = VarToInt(RowValue(row, "ID"));
    // Start and duration are read up front for the conflict message in the handler below.
    const int start = VarToInt(RowValue(row, "START_TIME"));
    const int duration = VarToInt(RowValue(row, "DURATION"));
    const int location = VarToInt(RowValue(row, "LOCATION_ID"));
    // Status "B" marks a blocking and selects the service call, the wording and how the answer is
    // judged.
    const bool blocking = VarToStr(RowValue(row, "STATUS")) == QLatin1String("B");
    const QString title = blocking ? QStringLiteral("Undelete Blocking") : QStringLiteral("Undelete Appointment");
    if (!Ask(title, blocking ? QStringLiteral("Are you sure you want to undelete the current blocking?")
                             : QStringLiteral("Are you sure you want to undelete the current appointment?")))
        return;
    try {
        const int answer = VarToInt(CallFunc(
            Schedule, blocking ? QStringLiteral("UndeleteBlocking") : QStringLiteral("UndeleteAppointment"), {id}));
        // An answer of 0 means different things: for a blocking it stops here, for an appointment
        // it goes on, only without a client to update. Below zero stops both.
        if (blocking ? answer <= 0 : answer < 0)
            return;
        RowValue(row, "ID"); // positions the result on the row
        // The server has already made the change; the row in memory is brought in line with it,
        // which saves a new search and keeps the list in place.
        FResult->Edit();
        FResult->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
        FResult->Post();
        ClearChanges();
        PaintRow(row);
        UpdateActions();
        // Only an appointment's answer is read as a client; a blocking's positive answer merely
        // says that it worked.
        if (!blocking && answer > 0)
            UpdateWiredPairs({{QString::number(answer) + QLatin1Char('=') + QString::number(location), answer}});
    } catch (const EAbort &) {
        // This handler has to stand before the general one, so that an abort passes upwards
        // without a warning.
        throw;
    } catch (const std::exception &E) {
        Warn(title,
             blocking ? QStringLiteral("Failed to undelete the blocking.")
                      : QStringLiteral("Failed to undelete the appointment."),
             QStringLiteral("Possible Reason(s):\n\n") + ScheduleConflictMessage(E, start, duration));
    }
}

void TKalmoraFindAppointmentDialogModuleForm::actPendingExecute()
{
    using namespace KalmoraFindAppointmentDialogModuleActionsLocal;
    const int row = CurrentRow();
    // A row that is already pending needs no call.
    if (row < 0 || !FResult || VarToStr(RowValue(row, "STATUS")) == QLatin1String("P"))
        return;
    const int id = VarToInt(RowValue(row, "ID"));
    const int start = VarToInt(RowValue(row, "START_TIME"));
    const int duration = VarToInt(RowValue(row, "DURATION"));
    // The status call stores the note it is sent: the stored one, which
    // another desk may have written since the search.
    QString notes = VarToStr(RowValue(row, "NOTES"));
    // If the detail cannot be read, the note from the search result is sent instead.
    if (std::unique_ptr<TDataSet> detail(
            OpenQuery(Schedule, QStringLiteral("APPOINTMENT_DETAIL"), {QStringLiteral("ApptID")}, {id}));
        detail && !detail->IsEmpty()) {
        detail->First();
        notes = FieldValue::Text(detail.get(), "NOTES");
    }
    try {
        // The values are positional, in the order named in the cancel action: ID, status, check-in
        // time, note, contact log flag and contact log title.
        const int answer = VarToInt(CallFunc(Schedule, QStringLiteral("ChangeAppointmentStatus"),
                                             {id, QStringLiteral("P"), 0, notes, QStringLiteral("N"), QString()}));
        // Here 0 stops as well, unlike the undelete of an appointment, and the row keeps its old
        // status.
        if (answer <= 0)
            return;
        // Called for its side effect: it moves the result set to this row, so that Edit() changes
        // the right one.
        RowValue(row, "ID");
        FResult->Edit();
        FResult->FieldByName(QStringLiteral("STATUS"))->SetAsString(QStringLiteral("P"));
        FResult->Post();
        ClearChanges();
        PaintRow(row);
    } catch (const EAbort &) {
        // As with undelete, an abort goes on upwards; other failures become a warning that
        // includes the visit's start and duration.
        throw;
    } catch (const std::exception &E) {
        Warn(QStringLiteral("Change appointment status"), QStringLiteral("Failed to change appointment status."),
             QStringLiteral("Possible Reason(s):\n\n") + ScheduleConflictMessage(E, start, duration));
    }
}
