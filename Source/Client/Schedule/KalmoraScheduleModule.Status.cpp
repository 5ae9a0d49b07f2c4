// The state changes of the book's appointments: the status letters with
// their notes and texts, check-in and check-out, confirming, deleting, the
// appointment and scheduling notes, the move to the waiting list and the
// waiting-list check of a slot, and the posting of an appointment's services
// when it arrives or is completed.
#include "KalmoraScheduleModule.h"

#include "FieldFormat.h"
#include "DB.h"
#include "FieldValue.h"
#include "Exceptions.h"
#include "Finally.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "Shell/KalmoraChargePosting.h"
#include "Grid/OrbelGrid.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppointmentNotification.h"
#include "KalmoraAppointmentStatusDialogs.h"
#include "KalmoraAppointmentUpdate.h"
#include "KalmoraBillingRules.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.Errors.h"
#include "Shell/KalmoraResources.h"
#include "ListControls/OrbelComboBox.h"
#include "LocaleFormat.h"
#include "SOAGlobals.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "FieldFormat.h"
#include "Catalogue/KalmoraScreenActions.h"
#include "SOATransportClient.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QMenu>
#include <QTime>
#include <memory>
#include <type_traits>
#include <utility>

namespace KalmoraScheduleModuleStatusLocal {

// The four letters and names below serve this whole unit, but a method whose parameter is called
// Schedule hides this one and must qualify it, as ChangeSchedulingNotes does.
const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
constexpr int StatusRight = KalmoraActionRights::ChangeAppointmentStatus;
constexpr int BookRight = KalmoraActionRights::BookAppointments;
constexpr int NoteRight = KalmoraActionRights::AppointmentNotes;
constexpr int DeleteRight = KalmoraActionRights::DeleteAppointments;
constexpr int DeleteBlockRight = KalmoraActionRights::DeleteBlockings;
constexpr int WaitingListRight = KalmoraActionRights::AddToWaitingList;
constexpr int ApplyOverpaymentsModule = KalmoraActionRights::ApplyOverpayments;
constexpr int Access = 0x8000;

// A flag of the status answers: Y, T, TRUE or 1.
bool FlagOf(TDataSet *ds, const char *AName)
{
    return TextReadsTrue(FieldValue::Text(ds, AName));
}

// The note asked of a status change: its dialog's words and the warning of
// a blank note.
struct TNoteKind
{
    QString Title, Reason, WarnTitle, WarnInstruction, WarnContent;
};

// Picks the dialog's words by status letter. R, N and H have their own; every other letter falls
// through to the cancellation words, so X and T share them. The %1 in Title stays open here and
// AskStatusNote fills it with the appointment's description.
TNoteKind NoteKindOf(const QString &AStatus, const TKalmoraGlobalSettings *gs)
{
    // These labels have the same source and the same fallbacks as the menu captions in
    // CreateStatusActions, so the reason shown in the dialog reads like the menu entry that was
    // chosen. Change both together.
    const QString rebook = gs ? gs->ApptRebookLabel() : QStringLiteral("Rebook");
    const QString hold = gs ? gs->ApptHoldLabel() : QStringLiteral("Hold");
    if (AStatus == QLatin1String("R"))
        return {QStringLiteral("Rebooking Notes for %1"), rebook, QStringLiteral("Appointment Rebooking"),
                QStringLiteral("Rebooking note is blank!"),
                QStringLiteral("A note must be entered in order to rebook an appointment")};
    if (AStatus == QLatin1String("N"))
        return {QStringLiteral("Noshow Notes for %1"), QStringLiteral("No show"), QStringLiteral("Appointment Noshow"),
                QStringLiteral("Noshow note is blank!"),
                QStringLiteral("A noshow note must be entered in order to make an appointment no show")};
    if (AStatus == QLatin1String("H"))
        return {QStringLiteral("Hold Notes for %1"), hold, QStringLiteral("Appointment Holding"),
                QStringLiteral("Hold note is blank!"),
                QStringLiteral("A hold note must be entered in order to hold an appointment")};
    return {QStringLiteral("Cancellation Notes for %1"), QStringLiteral("Cancel"),
            QStringLiteral("Appointment Cancellation"), QStringLiteral("Cancellation note is blank!"),
            QStringLiteral("A cancellation note must be entered in order to cancel an appointment")};
}

// X and T are the client's and the therapist's cancellation in the status menu. Every rule about
// cancelling goes through this test, so a further cancelling letter has to be added here.
bool IsCancel(const QString &S)
{
    return S == QLatin1String("X") || S == QLatin1String("T");
}

// A charge's fields from its row of the appointment's services.
void FillCharge(TKalmoraCharge &ACharge, TDataSet *r, const TKalmoraAppointment &A, const QString &ADescription)
{
    ACharge.IncidentID = A.IncidentID;
    ACharge.ServiceDate = A.StartDate;
    // The fee comes from the appointment and not from the row: ChargeRow copies the row's FEE_ID
    // into A.FeeID before it calls this. Called without that step, the charge would carry the fee
    // of the previous service.
    ACharge.FeeID = A.FeeID;
    ACharge.Description = ADescription;
    ACharge.SetTreatingProviderID(FieldValue::Integer(r, "PROVIDER_ID"));
    ACharge.BillingProviderID = FieldValue::Integer(r, "BILLINGPROVIDER_ID");
    ACharge.LocationCodeID = FieldValue::Integer(r, "SERVICELOCATION_ID");
    ACharge.TreatmentLocationID = FieldValue::Integer(r, "TREATMENTLOCATION_ID");
    ACharge.AtHome = FlagOf(r, "AT_HOME");
    ACharge.Duration = FieldValue::Integer(r, "DURATION");
    ACharge.Visits = FieldValue::Integer(r, "VISITS");
    ACharge.Quantity = FieldValue::Integer(r, "QUANTITY");
    // Only a starting value. PriceCharge passes these units to the rate lookup and then replaces
    // them with the units the lookup gives back.
    ACharge.Units = FieldValue::Money(r, "UNITS");
    ACharge.Modifier1 = FieldValue::Text(r, "MODIFIER_CODE1");
    ACharge.Modifier2 = FieldValue::Text(r, "MODIFIER_CODE2");
    ACharge.Modifier3 = FieldValue::Text(r, "MODIFIER_CODE3");
    ACharge.Modifier4 = FieldValue::Text(r, "MODIFIER_CODE4");
    ACharge.ProgressNoteRequired = FlagOf(r, "PROGRESSNOTE_REQUIRED");
    ACharge.SplitInfoRequired = FlagOf(r, "SPLITINFO_REQUIRED");
    ACharge.GroupIndex = FieldValue::Integer(r, "GROUP_INDEX");
    ACharge.AllowCompensation = true;
}

// What the chargeable billing rules ask of the service and its row does not
// hold; empty when the charge can be posted as it is.
QStringList MissingChargeInfo(TKalmoraCharge &ACharge, TDataSet *r)
{
    // The flags are joined with "or" over all the rules, so one chargeable rule is enough to
    // demand an item, and the item is reported once. Two rules that both need a diagnosis give a
    // single "Diagnosis code is required." line.
    bool diagnosis = false, bodyPart = false, injury = false, serviceLocation = false;
    if (TKalmoraBillingRules *rules = ACharge.BillingRules())
        for (int i = 0; i < rules->RuleCount(); ++i) {
            const TKalmoraBillingRuleEntry *e = rules->GetRules(i);
            // The test depends on the charge's amount, so this function has to run after
            // PriceCharge has set it. Rules that are not chargeable for that amount demand
            // nothing.
            if (!e->IsChargeable(ACharge.Amount()))
                continue;
            diagnosis = diagnosis || (e->DiagnosisRequired && !FlagOf(r, "DIAGNOSIS_SELECTED"));
            bodyPart = bodyPart || (e->BodyPartRequired && !FlagOf(r, "BODYPART_SELECTED"));
            injury = injury || (e->InjuryRequired && !FlagOf(r, "INJURY_SELECTED"));
            // Unlike the three flags above, the location is checked on the charge itself: an id of
            // 0 or below counts as no location.
            serviceLocation = serviceLocation || (e->ServiceLocationRequired && ACharge.LocationCodeID < 1);
        }
    QStringList missing;
    if (diagnosis)
        missing << QStringLiteral("Diagnosis code is required.");
    if (bodyPart)
        missing << QStringLiteral("Body part code is required.");
    if (injury)
        missing << QStringLiteral("Injury code is required.");
    if (serviceLocation)
        missing << QStringLiteral("Service location is required.");
    // This demand comes from the service's row and not from a billing rule, so it is checked even
    // when the charge has no rules. A service priced at zero has nothing to split and passes.
    if (ACharge.SplitInfoRequired && !ACharge.Amount().IsZero())
        missing << QStringLiteral("Fee split info is required");
    return missing;
}

// The service entry dialog's view of a charge the book could not post.
TKalmoraTreatmentAdjustment AdjustmentOf(const TKalmoraAppointment &A, const TKalmoraCharge &ACharge, int ABatch,
                                         int APackage, const QString &ADescription)
{
    // Copies the charge as it stands after pricing, so Units here are those returned by the rate
    // lookup. The amount itself is not copied.
    TKalmoraTreatmentAdjustment adj;
    adj.BatchID = ABatch;
    adj.ServiceDate = A.StartDate;
    adj.IncidentID = A.IncidentID;
    adj.LocationID = A.LocationID;
    adj.ClientID = A.ClientID;
    adj.FeeID = A.FeeID;
    adj.ApptID = A.ID;
    adj.FeePackageID = APackage;
    adj.GroupIndex = ACharge.GroupIndex;
    adj.ProviderID = ACharge.TreatingProviderID();
    adj.BillingProviderID = ACharge.BillingProviderID;
    adj.LocationCodeID = ACharge.LocationCodeID;
    adj.TreatmentLocationID = ACharge.TreatmentLocationID;
    // The appointment's description serves as the client's name, as it also does in the staff
    // texts and the dialog titles.
    adj.ClientName = A.Description;
    adj.FeeDescription = ADescription;
    adj.AtHome = ACharge.AtHome;
    adj.Duration = ACharge.Duration;
    adj.Visits = ACharge.Visits;
    adj.Quantity = ACharge.Quantity;
    adj.Units = ACharge.Units;
    adj.Modifier1 = ACharge.Modifier1;
    adj.Modifier2 = ACharge.Modifier2;
    adj.Modifier3 = ACharge.Modifier3;
    adj.Modifier4 = ACharge.Modifier4;
    adj.ProgressNoteRequired = ACharge.ProgressNoteRequired;
    adj.SplitInfoRequired = ACharge.SplitInfoRequired;
    return adj;
}

} // namespace KalmoraScheduleModuleStatusLocal

// Shows nothing when the custom resources are not there. Callers do not learn whether the user saw
// the message and carry on in the same way, so no decision may hang on it.
void KalmoraScheduleWarn(const QString &ATitle, const QString &AInstruction, const QString &AContent)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, ATitle, AInstruction, AContent);
}

QString KalmoraScheduleReasons(const QString &AText)
{
    return QStringLiteral("Possible Reason(s):\n\n") + AText;
}

QString KalmoraTimesheetStartedText()
{
    return QStringLiteral("Please note that the scheduler for this day cannot be changed since the Timesheet has "
                          "already been initialized.");
}

// ---------------------------------------------------------------------------
// Actions

void TKalmoraScheduleModuleForm::CreateEditingActions()
{
    CreateStatusActions();
    CreateAppointmentActions();
    CreateNoteActions();
    CreateClipboardActions();
    // One connection serves the whole colour menu: each item carries its colour scheme number in
    // its data, which is handed on as an integer. An item without a number there would ask for
    // scheme 0.
    connect(menuApplyColorScheme, &QMenu::triggered, this,
            [this](QAction *AItem) { ApplyAppointmentColor(AItem->data().toInt()); });
}

// The action of AName (made in AList when new); ACaption, when given, is its caption.
TCustomAction *TKalmoraScheduleModuleForm::EditingAction(TCustomActionList *AList, const char *AName,
                                                         const QString &ACaption)
{
    // An action is looked up by name first, so one that already exists keeps its object and any
    // place that shows it. An empty caption leaves the present one alone, which
    // actCopyAppointmentBlocking relies on; an action made here is entered in FActions under its
    // name.
    TCustomAction *a = Action(QString::fromLatin1(AName));
    if (!a) {
        a = AList->Add(QString::fromLatin1(AName), ACaption);
        FActions.insert(QString::fromLatin1(AName), a);
    } else if (!ACaption.isEmpty()) {
        a->SetCaption(ACaption);
    }
    return a;
}

// A right alone is not enough: with no location chosen (id 0 or below) the answer is false and the
// right is not even asked.
bool TKalmoraScheduleModuleForm::EditGranted(int ARight)
{
    return ActionLocationID() > 0 && ActionGranted(ARight);
}

// The nine statuses, in the order of their menu.
void TKalmoraScheduleModuleForm::CreateStatusActions()
{
    using namespace KalmoraScheduleModuleStatusLocal;
    struct TStatus
    {
        const char *Name, *Letter;
        QString Caption;
        int Image;
    };
    // The labels are read while the actions are being built. Changed labels reach the menu only
    // when this method runs again.
    const TKalmoraGlobalSettings *gs = GlobalSettings();
    // An entry without a name stands for a separator. The letter is the value that
    // SetAppointmentStatus compares, checks and sends to the server, while the caption is display
    // only and may differ with the settings.
    const TStatus statuses[] = {
        {"actPending", "P", QStringLiteral("Pending"), 3},
        {"actArrived", "A", QStringLiteral("Arrived"), 4},
        {"actComplete", "C", QStringLiteral("Complete"), 5},
        {nullptr, nullptr, QString(), 0},
        {"actClientCancelled", "X", QStringLiteral("Client cancelled"), 6},
        {"actTherapistCancelled", "T", QStringLiteral("Therapist cancelled"), 34},
        {"actLate", "L", gs ? gs->ApptLaterLabel() : QStringLiteral("Late"), 7},
        {"actNoShow", "N", QStringLiteral("Did Not Attend"), 8},
        {nullptr, nullptr, QString(), 0},
        {"actRebook", "R", gs ? gs->ApptRebookLabel() : QStringLiteral("Rebook"), 25},
        {"actHold", "H", gs ? gs->ApptHoldLabel() : QStringLiteral("Hold"), 24},
    };
    // Emptied first so that a second run rebuilds the menu instead of appending to it.
    popAppointmentStatus->clear();
    for (const TStatus &st : statuses) {
        if (!st.Name) {
            popAppointmentStatus->addSeparator();
            continue;
        }
        TCustomAction *a = EditingAction(actAppointmentStatus, st.Name, st.Caption);
        a->SetImageIndex(st.Image);
        // The letter is copied into a string of its own because the two handlers below keep it by
        // value and run long after the table, a local array, is gone.
        const QString letter = QString::fromLatin1(st.Letter);
        a->OnUpdate = [this, letter](TCustomAction *A) {
            // The looked-up screen action is dereferenced without a test, so each letter of the
            // table must be known to BookStatusAction.
            A->SetEnabled(BookOffers(*KalmoraScreenActions::BookStatusAction(letter[0])));
        };
        a->OnExecute = [this, letter](TCustomAction *) { SetAppointmentStatus(letter); };
        popAppointmentStatus->addAction(a);
    }
}

void TKalmoraScheduleModuleForm::CreateAppointmentActions()
{
    using namespace KalmoraScheduleModuleStatusLocal;
    // Shared condition of check-in, check-out and confirming. The handlers take it by value since
    // it is a local of this method. AWithID adds the demand for a stored appointment (id above 0),
    // which only confirming makes here.
    const auto onAppointment = [this](const TKalmoraScreenAction &AAction, bool AWithID) {
        const TKalmoraAppointment *a = CellAppointment();
        return a && !a->IsBlock() && (!AWithID || a->ID > 0) && BookOffers(AAction);
    };
    TCustomAction *a = EditingAction(actAppointment, "actCheckIn", QStringLiteral("Check-in Appointment"));
    a->OnUpdate = [onAppointment](TCustomAction *A) {
        A->SetEnabled(onAppointment(KalmoraScreenActions::BookCheckIn, false));
    };
    a->OnExecute = [this](TCustomAction *) { CheckInOut(false); };
    a = EditingAction(actAppointment, "actCheckout", QStringLiteral("Check-out Appointment"));
    a->OnUpdate = [onAppointment](TCustomAction *A) {
        A->SetEnabled(onAppointment(KalmoraScreenActions::BookCheckOut, false));
    };
    a->OnExecute = [this](TCustomAction *) { CheckInOut(true); };
    a = EditingAction(actAppointment, "actConfirmAppointment", QStringLiteral("Confirm/Unconfirm Appointment"));
    a->OnUpdate = [onAppointment](TCustomAction *A) {
        A->SetEnabled(onAppointment(KalmoraScreenActions::BookConfirm, true));
    };
    a->OnExecute = [this](TCustomAction *) { ConfirmAppointment(); };
    // Deleting a blocking needs a different right from deleting an appointment, so the right is
    // chosen by what the current cell holds each time the action updates. Both delete actions
    // below use this one test and the same handler.
    const auto mayDelete = [this] {
        const TKalmoraAppointment *a = CellAppointment();
        return a && a->ID > 0 && EditGranted(a->IsBlock() ? DeleteBlockRight : DeleteRight)
               && BookOffers(KalmoraScreenActions::BookDeleteAppointment);
    };
    a = EditingAction(actAppointment, "actDeleteAppointment", QStringLiteral("Delete selected appointment"));
    a->OnUpdate = [mayDelete](TCustomAction *A) { A->SetEnabled(mayDelete()); };
    a->OnExecute = [this](TCustomAction *) { DeleteCurrentAppointment(); };
    a = EditingAction(actAppointment, "actDeleteAppointmentBlocking", QStringLiteral("Delete Appointment/Blocking"));
    a->OnUpdate = [mayDelete](TCustomAction *A) { A->SetEnabled(mayDelete()); };
    a->OnExecute = [this](TCustomAction *) { DeleteCurrentAppointment(); };
}

// The notes and the waiting list.
void TKalmoraScheduleModuleForm::CreateNoteActions()
{
    using namespace KalmoraScheduleModuleStatusLocal;
    TCustomAction *a =
        EditingAction(actAppointment, "actAddEditAppointmentNote", QStringLiteral("Add/Edit Appointment Note"));
    a->OnUpdate = [this](TCustomAction *A) {
        const TKalmoraAppointment *appt = CellAppointment();
        // The offer is checked at the appointment's own location, which need not be the one
        // selected in the book. Blockings are not excluded here.
        A->SetEnabled(appt && appt->ID > 0 && Offers(KalmoraScreenActions::BookAppointmentNote, appt->LocationID));
    };
    a->OnExecute = [this](TCustomAction *) {
        if (const TKalmoraAppointment *appt = CellAppointment()) {
            // The dialog's OK stores the note it shows: it shows the stored one.
            TKalmoraAppointment copy;
            copy.Assign(appt);
            copy.NoteDate = appt->NoteDate;
            copy.NoteUserName = appt->NoteUserName;
            // When the stored row is found, its note, date and author replace the ones copied
            // above. When it is not, the copy keeps what the book showed and the dialog opens on
            // that.
            ReadStoredNote(copy);
            ChangeAppointmentNotes(copy.ID, copy.Description, copy.Notes, copy.NoteDate, copy.NoteUserName);
        }
    };
    a = EditingAction(actAppointment, "actAddEditSchedulingNote", QStringLiteral("Add/Edit Scheduling Note"));
    a->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(grdSchedules->CurrentColumn() > 0 && ScheduleOf(grdSchedules->CurrentColumn())
                      && BookOffers(KalmoraScreenActions::BookSchedulingNote));
    };
    a->OnExecute = [this](TCustomAction *) { ChangeSchedulingNotes(ScheduleOf(grdSchedules->CurrentColumn())); };
    a = EditingAction(actAppointment, "actDeleteSchedulingNote", QStringLiteral("Delete Scheduling Note"));
    a->OnUpdate = [this](TCustomAction *A) {
        const TKalmoraResourceSchedule *rs = ScheduleOf(grdSchedules->CurrentColumn());
        // DeleteSchedulingNote sets the note id to -1 on the columns it clears, so this action
        // turns itself off once the note is gone.
        A->SetEnabled(LocationValue() > 0 && grdSchedules->CurrentColumn() >= 1 && rs && rs->SchedulingNoteID >= 1
                      && BookOffers(KalmoraScreenActions::BookDeleteSchedulingNote));
    };
    a->OnExecute = [this](TCustomAction *) { DeleteSchedulingNote(); };
    a = EditingAction(actAppointment, "actMoveToWaitingList", QStringLiteral("Move Appointment to Waiting List"));
    a->OnUpdate = [this](TCustomAction *A) {
        const TKalmoraAppointment *appt = CellAppointment();
        // Repeats the conditions that MoveToWaitingList checks again when it runs: not a blocking
        // and not already cancelled. Keep the two in step.
        A->SetEnabled(IsScheduleCell(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow()) && appt
                      && !appt->IsBlock() && !IsCancel(appt->Status())
                      && BookOffers(KalmoraScreenActions::BookMoveToWaitingList));
    };
    a->OnExecute = [this](TCustomAction *) { MoveToWaitingList(); };
    a = EditingAction(actAppointment, "actCheckWaitingList", QStringLiteral("Checking for waiting list"));
    a->OnUpdate = [this](TCustomAction *A) {
        const TKalmoraScheduleModule *m = ScheduleModule();
        A->SetEnabled(m && (m->FResourceType == QLatin1String("P") || m->FResourceType == QLatin1String("G"))
                      && grdSchedules->CurrentColumn() > 0 && grdSchedules->RowExists(grdSchedules->CurrentRow())
                      && BookOffers(KalmoraScreenActions::BookCheckWaitingList));
    };
    a->OnExecute = [this](TCustomAction *) { CheckWaitingList(); };
}

// The clipboard, the series and the detail.
void TKalmoraScheduleModuleForm::CreateClipboardActions()
{
    using namespace KalmoraScheduleModuleStatusLocal;
    // The action must also be added to the form: a shortcut with this context fires only while the
    // focus is in a widget that owns the action or in one of its children. Setting the key alone
    // would do nothing.
    const auto shortcut = [this](TCustomAction *A, const QKeySequence &AKey) {
        A->setShortcut(AKey);
        A->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(A);
    };
    // Cut, copy and recur share this test. It needs a stored entry in the cell and picks the right
    // by its kind, since blockings and appointments are booked under separate rights.
    const auto onCell = [this](const TKalmoraScreenAction &AAction) {
        const TKalmoraAppointment *appt = CellAppointment();
        return appt && appt->ID >= 1 && EditGranted(appt->IsBlock() ? KalmoraActionRights::BookBlockings : BookRight)
               && BookOffers(AAction);
    };
    TCustomAction *a =
        EditingAction(actAppointment, "actCutAppointmentBlocking", QStringLiteral("Cut Appointment/Blocking"));
    shortcut(a, QKeySequence(Qt::CTRL | Qt::Key_X));
    a->OnUpdate = [onCell](TCustomAction *A) { A->SetEnabled(onCell(KalmoraScreenActions::BookCut)); };
    a->OnExecute = [this](TCustomAction *) { CutAppointment(); };
    // The empty caption tells EditingAction to leave the caption as it is, and no shortcut is set
    // here as it is for cut and paste.
    a = EditingAction(actAppointment, "actCopyAppointmentBlocking", QString());
    a->OnUpdate = [onCell](TCustomAction *A) { A->SetEnabled(onCell(KalmoraScreenActions::BookCopy)); };
    a->OnExecute = [this](TCustomAction *) { CopyAppointment(); };
    a = EditingAction(actAppointment, "actPasteAppointmentBlocking", QStringLiteral("Paste Appointment/Blocking"));
    shortcut(a, QKeySequence(Qt::CTRL | Qt::Key_V));
    // Pasting needs something on the clipboard and a schedule cell as its target, but no
    // appointment in that cell, so the shared test above does not fit.
    a->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(ActionLocationID() > 0 && FApptClipBoard
                      && IsScheduleCell(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow())
                      && BookOffers(KalmoraScreenActions::BookPaste));
    };
    a->OnExecute = [this](TCustomAction *) { PasteAppointment(); };
    a = EditingAction(actAppointment, "actRecurAppointment", QStringLiteral("Recur Appointment"));
    a->OnUpdate = [onCell](TCustomAction *A) { A->SetEnabled(onCell(KalmoraScreenActions::BookRecur)); };
    a->OnExecute = [this](TCustomAction *) { RecurAppointment(); };
    a = EditingAction(actPublics, "actShowApptDetail", QStringLiteral("Appointment Detail"));
    // The detail follows FCurrentAppointment and not the cell the grid stands on, so it can be
    // enabled while the current cell is empty.
    a->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FCurrentAppointment && FCurrentAppointment->ID > 0
                      && Offers(KalmoraScreenActions::BookAppointmentDetail));
    };
    a->OnExecute = [this](TCustomAction *) { ShowAppointmentDetail(); };
}

// Gives null outside the schedule columns: column 0 is excluded, so a grid of five columns answers
// for 1 to 4. The pointer is to the book's own object, which a reload frees. Methods that may
// reload or need the data afterwards copy it first.
TKalmoraAppointment *TKalmoraScheduleModuleForm::CellAppointment() const
{
    const int col = grdSchedules->CurrentColumn();
    const int row = grdSchedules->CurrentRow();
    if (col < 1 || col >= grdSchedules->Columns()->Count() || !grdSchedules->RowExists(row))
        return nullptr;
    return AppointmentAt(col, row);
}

// ---------------------------------------------------------------------------
// Texts

void TKalmoraScheduleModuleForm::StaffContact(const TKalmoraAppointment &A, int &AContactID, int &AMessagingID,
                                              QString &AFirstName) const
{
    // The provider of the current column goes before the one on the appointment. The three values
    // are taken from one source together and never mixed: a column provider without a messaging id
    // is not filled up from the appointment, and the texts that need that id are then not sent.
    const TKalmoraResourceSchedule *rs = ScheduleOf(grdSchedules->CurrentColumn());
    if (rs && rs->ProviderID >= 1) {
        AContactID = rs->ProviderID;
        AMessagingID = rs->WiredClientStaffID;
        AFirstName = rs->FirstName;
        return;
    }
    AContactID = A.ProviderID;
    AMessagingID = A.WiredStaffID;
    AFirstName = A.ProviderFirstName;
}

// A registered seam replaces the real messaging service altogether. With neither a seam nor the
// global resources the text is dropped without a message. TextClient follows the same order.
void TKalmoraScheduleModuleForm::TextStaff(int AContactID, const QString &AText)
{
    if (const auto text = Seams::Find(KalmoraScheduleSeams::TextStaff))
        text(AContactID, AText);
    else if (KalmoraGlobalResources)
        KalmoraGlobalResources->OutsideServices().WiredStaffMessaging(AContactID, AText, true);
}

void TKalmoraScheduleModuleForm::TextClient(int AClientID, int AIncidentID, int ALocationID, const QString &AText)
{
    if (const auto text = Seams::Find(KalmoraScheduleSeams::TextClient))
        text(AClientID, AIncidentID, ALocationID, AText);
    else if (KalmoraGlobalResources)
        KalmoraGlobalResources->OutsideServices().WiredClientMessaging(AClientID, AIncidentID, ALocationID, AText,
                                                                       true);
}

// The three values go into one arg call, which fills the places in a single pass, so a percent
// sign followed by a digit in the user's name stays as it is. Without a login the name is empty.
QString TKalmoraScheduleModuleForm::CancellationLogText(const TKalmoraAppointment &A) const
{
    return QStringLiteral("Appointment for %1 cancelled on %2 by %3:")
        .arg(FieldFormat::DisplayDate(A.StartDate), FieldFormat::DisplayDate(QDate::currentDate()), LoginUser() ? LoginUser()->Name() : QString());
}

// Writes the note to both copies the form may hold, the one in the grid and FCurrentAppointment.
// The second can be another appointment, hence the test of the id. Date and author change only
// when a note appears where there was none: rewriting an existing note keeps its first date and
// author.
void TKalmoraScheduleModuleForm::StampNote(int ApptID, const QString &ANote, bool ABlankBefore)
{
    for (TKalmoraAppointment *a : {LocateAppointment(ApptID), FCurrentAppointment.get()}) {
        if (!a || a->ID != ApptID)
            continue;
        a->Notes = ANote;
        if (ABlankBefore && !ANote.isEmpty()) {
            a->NoteDate = QDateTime(QDate::currentDate(), QTime(0, 0));
            a->NoteUserName = LoginUser() ? LoginUser()->Name() : QString();
        }
    }
}

// Keeps two answers apart that an empty string would merge: nothing means that the appointment
// could not be read, while an empty text means that it was read and the column is blank.
// KeepStoredIfLeft depends on the difference.
std::optional<QString> TKalmoraScheduleModuleForm::StoredText(int AID, const char *AColumn)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    std::unique_ptr<TDataSet> ds(
        OpenQuery(Schedule, QStringLiteral("APPOINTMENT_DETAIL"), {QStringLiteral("ApptID")}, {AID}));
    if (!ds || ds->IsEmpty())
        return std::nullopt;
    ds->First();
    return FieldValue::Text(ds.get(), AColumn);
}

// Guards against overwriting another desk's change with text the user never touched. Opened on "A"
// and left at "A" while the store now holds "B": AValue becomes "B" and the answer is true. Had
// the user typed "C", "C" would stand. With ANeeded, a stored text that is blank by now is not
// taken.
bool TKalmoraScheduleModuleForm::KeepStoredIfLeft(int AID, const char *AColumn, const QString &AOpened, QString &AValue,
                                                  bool ANeeded)
{
    // Any edit by the user wins over the store, and the query is then saved.
    if (AValue != AOpened)
        return false;
    const std::optional<QString> now = StoredText(AID, AColumn);
    if (!now || *now == AValue || (ANeeded && now->trimmed().isEmpty()))
        return false;
    AValue = *now;
    return true;
}

// The freed slot offered to the waiting list, and the booked client's
// messaging record brought up to date.
void TKalmoraScheduleModuleForm::OfferWaitingList(int ACol, const TKalmoraAppointment &A)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    const TKalmoraUserSettings *us = UserSettings();
    if (!us || !us->TriggerWaitingList() || !Granted(WaitingListRight, Access, LocationValue()))
        return;
    // Both ids stay at -1 unless BookWaitingList sets them. A booked client with the same
    // messaging record as the freed appointment is left out below, because the callers update that
    // record themselves at their end.
    int bookedClient = -1, bookedWired = -1;
    if (BookWaitingList(ACol, A.ClientID, A.StartTime, A.EndTime, false, bookedClient, bookedWired) &&
        bookedWired > 0 && bookedWired != A.WiredClientID && KalmoraGlobalResources)
        KalmoraGlobalResources->OutsideServices().UpdateWiredClient(bookedWired, A.LocationID);
}

// ---------------------------------------------------------------------------
// Status

bool TKalmoraScheduleModuleForm::ChangeAppointmentStatus(int ApptID, const QString &Status, int StartTime,
                                                         int Duration, int CheckInTime, const QString &Note,
                                                         bool AddToContactLog, const QString &ContactLogText)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    // StartTime and Duration are not sent to the server; they only help to word a conflict
    // message. The answer is true only for a result above 0. A result of -1 is explained to the
    // user as a started timesheet, and 0 gives false without a message.
    const QString title = QStringLiteral("Change appointment status");
    const QString failed = QStringLiteral("Failed to change appointment status.");
    try {
        // An empty status is looked up as a null character, and the lookup may find nothing; the
        // call is then made under an empty action name. The scope object has to live until the
        // call returns.
        const TKalmoraScreenAction *action =
            KalmoraScreenActions::BookStatusAction(Status.isEmpty() ? QChar() : Status[0]);
        TSOAActionScope named(action ? action->Name() : QString());
        const int r = VarToInt(CallFunc(Schedule, QStringLiteral("ChangeAppointmentStatus"),
                                        {ApptID, Status, CheckInTime, Note,
                                         BoolToYN(AddToContactLog),
                                         AddToContactLog ? ContactLogText : QString()}));
        if (r == -1)
            KalmoraScheduleWarn(title, failed, KalmoraTimesheetStartedText());
        return r > 0;
    } catch (const EAbort &) {
        // Refused (the refusal was shown), perhaps because another desk
        // changed the appointment meanwhile: the book shows what is stored.
        FDataChanged = true;
        throw;
    } catch (const std::exception &E) {
        // Also after an ordinary failure the book is marked as out of date, since it may be
        // showing something the server no longer holds.
        FDataChanged = true;
        KalmoraScheduleWarn(title, failed, KalmoraScheduleReasons(ScheduleConflictMessage(E, StartTime, Duration)));
        return false;
    }
}

// The order matters: check the cell, take a copy, ask for a note, store on the server, and only
// then touch the book, charge, send texts and offer the slot. Every return before the server call
// leaves both store and book unchanged. Choosing the status the appointment already has does
// nothing.
void TKalmoraScheduleModuleForm::SetAppointmentStatus(const QString &S)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    const TKalmoraAppointment *cell = CellAppointment();
    if (!cell || cell->Status() == S)
        return;
    // The column is taken now because the waiting list is offered at the very end, after dialogs
    // and perhaps a reload.
    const int col = grdSchedules->CurrentColumn();
    if (!StatusFits(*cell, S, ScheduleOf(col) != nullptr))
        return;
    // The reload after a charge frees the book's objects: work on a copy.
    TKalmoraAppointment A;
    // From here on the copy is used and not the cell's pointer.
    A.Assign(cell);
    A.NoteDate = cell->NoteDate;
    A.NoteUserName = cell->NoteUserName;
    ReadStoredNote(A);
    const TKalmoraGlobalSettings *gs = GlobalSettings();
    const bool cancel = IsCancel(S);
    // X, T and R take a reason, which the provider's text can quote; N and H take a note but no
    // reason. So a no-show is noted and stored, yet it neither tells the provider nor offers the
    // slot to the waiting list.
    const bool withReason = cancel || S == QLatin1String("R");
    const bool noted = withReason || S == QLatin1String("N") || S == QLatin1String("H");
    TStatusNote n;
    // Has to come before the note is asked, because AskStatusNote offers to text the provider only
    // when these ids are set.
    StaffContact(A, n.StaffID, n.StaffWired, n.StaffName);
    // The stored note goes along with every status. Setting "arrived", which asks for no note,
    // therefore sends the existing one back unchanged.
    n.Note = A.Notes;
    bool blankBefore = n.Note.trimmed().isEmpty();
    n.TextProvider = withReason && gs && gs->TextProviderUponApptCancelled();
    // A no-show has a setting of its own, while X, T, R and H all follow the one for
    // cancellations. For the other letters the result is false. A true result also means that gs
    // is not null, which AskStatusNote relies on.
    const bool required = gs && (S == QLatin1String("N") ? gs->NeedCommentForAppointmentNoShow()
                                                         : noted && gs->NeedCommentForAppointmentCancellation());
    if (required) {
        if (!AskStatusNote(A, S, withReason, n))
            return;
        // If another desk wrote the note while the dialog was open and the user left the text
        // alone, that note is used. It already has a date and an author, so blankBefore is cleared
        // to keep StampNote from replacing them, and the reason is taken from the new text.
        if (KeepStoredIfLeft(A.ID, "NOTES", A.Notes, n.Note, true)) {
            blankBefore = false;
            if (withReason)
                n.Reason = n.Note.trimmed();
        }
    }
    const bool arrival = S == QLatin1String("A");
    int checkIn = 0;
    if (arrival) {
        const QTime now = QTime::currentTime();
        // Minutes since midnight, rounded to the nearest: 09:14:29 gives 554 and 09:14:30 gives
        // 555, which is 09:15.
        checkIn = int((now.msecsSinceStartOfDay() + 30000) / 60000);
    }
    // From this point on the change is stored. A refusal or a failure has been dealt with inside,
    // so there is nothing to undo here.
    if (!ChangeAppointmentStatus(A.ID, S, A.StartTime, A.Duration, checkIn, n.Note, n.ContactLog,
                                 withReason ? CancellationLogText(A) : QString()))
        return;

    if (noted)
        StampNote(A.ID, n.Note, blankBefore);
    if (cancel)
        WarnOtherAppointmentsThatDay(A);
    // The book's objects are updated before charging, which can reload the schedule.
    ShowStatus(A.ID, S, arrival, checkIn);
    if (arrival || S == QLatin1String("C"))
        ChargeOnStatus(A, arrival);
    // Only an arrival on the day of the appointment is worth a text, so one entered later for a
    // past day sends nothing. The setting is separate from the one for cancellations.
    if (arrival && n.StaffID > 0 && n.StaffWired > 0 && A.StartDate == QDate::currentDate() && gs &&
        gs->TextProviderUponApptArrived())
        TextStaff(n.StaffID, QStringLiteral("%1, your patient %2 scheduled at %3 has arrived.")
                                 .arg(n.StaffName, A.Description, KalmoraMessageTime(A.StartTime)));
    if (withReason) {
        TellOfCancellation(A, cancel, n);
        // Runs for a rebooking as well as a cancellation, as both free the slot.
        OfferWaitingList(col, A);
    }
    // A client with a messaging record gets it refreshed after any status change. Marking the data
    // as changed here also covers the case in which ChargeOnStatus left out its own reload.
    if (A.WiredClientID > 0) {
        if (KalmoraGlobalResources)
            KalmoraGlobalResources->OutsideServices().UpdateWiredClient(A.WiredClientID, A.LocationID);
        SetDataChanged(true);
    }
}

// When no row is found, A is left untouched and the answer is false. The callers in this unit
// ignore that answer and work on with the values the book had.
bool TKalmoraScheduleModuleForm::ReadStoredNote(TKalmoraAppointment &A)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    std::unique_ptr<TDataSet> ds(
        OpenQuery(Schedule, QStringLiteral("APPOINTMENT_DETAIL"), {QStringLiteral("ApptID")}, {A.ID}));
    if (!ds || ds->IsEmpty())
        return false;
    ds->First();
    A.Notes = FieldValue::Text(ds.get(), "NOTES");
    A.NoteDate = KalmoraBookStamp(FieldValue::DateTime(ds.get(), "NOTE_DATE"));
    A.NoteUserName = FieldValue::Text(ds.get(), "NOTE_USERNAME");
    return true;
}

// Returns by value: the result is a snapshot of A just after it was read, and later edits to A do
// not reach it.
TKalmoraAppointment TKalmoraScheduleModuleForm::OpenOnStored(TKalmoraAppointment &A)
{
    KalmoraReadStoredEdit(*this, A);
    return A;
}

// Whether status S may be set on the appointment of the cell: arrival and
// cancellation need a resource column and an appointment, completion an
// appointment, a rebooking a resource column.
bool TKalmoraScheduleModuleForm::StatusFits(const TKalmoraAppointment &ACell, const QString &S, bool AHasSchedule)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    // Each part names a refusal, and letters without one (P, L, N and H) fit any cell, blockings
    // included. A cancelled appointment cannot be cancelled again by the other letter: going from
    // T to X is refused.
    const bool block = ACell.IsBlock();
    return !((S == QLatin1String("A") && (!AHasSchedule || block)) || (S == QLatin1String("C") && block) ||
             (IsCancel(S) && (!AHasSchedule || block || IsCancel(ACell.Status()))) ||
             (S == QLatin1String("R") && !AHasSchedule));
}

// The note the status needs, asked until it is not blank; false when the user
// gave up.
bool TKalmoraScheduleModuleForm::AskStatusNote(TKalmoraAppointment &A, const QString &S, bool AWithReason,
                                               TStatusNote &ANote)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    // The lambda below uses gs without a test, so this may be called only when the settings exist.
    // SetAppointmentStatus keeps to that, as it requires a note only when it has settings.
    const TKalmoraGlobalSettings *gs = GlobalSettings();
    const TNoteKind kind = NoteKindOf(S, gs);
    // The choice to text the provider appears only for a cancellation or a rebooking, and only
    // when the provider has a messaging id. N and H never show it.
    const bool allowText = IsCancel(S) ? ANote.StaffID >= 1 && ANote.StaffWired > 0
                                       : S == QLatin1String("R") && ANote.StaffID > 0 && ANote.StaffWired > 0;
    // Runs once for each attempt with a fresh dialog. The contact log choice goes back to its
    // setting every time, so a tick from an attempt with a blank note does not carry over.
    const auto ask = [&] {
        ANote.ContactLog = gs->ForceContactLog();
        // For N and H the provider is not told, so any earlier choice is cleared before the dialog
        // opens.
        if (!AWithReason)
            ANote.TextProvider = false;
        auto dialog = std::make_unique<TKalmoraAppointmentNotesDialogForm>(this);
        return dialog->Execute(kind.Title.arg(A.Description), kind.Reason, true, allowText, ANote.Note,
                               ANote.ContactLog, ANote.TextProvider, A.NoteDate, A.NoteUserName, true, false);
    };
    // False means that the user gave up. The caller then stops before anything is sent.
    if (!KalmoraAskForNonBlankNote(ANote.Note, ask, kind.WarnTitle, kind.WarnInstruction, kind.WarnContent))
        return false;
    if (AWithReason)
        ANote.Reason = ANote.Note.trimmed();
    return true;
}

// Only informs: the cancellation is already stored when this runs. The first row with the result
// -2 brings up the message and ends the loop, so several such rows do not repeat it.
void TKalmoraScheduleModuleForm::WarnOtherAppointmentsThatDay(const TKalmoraAppointment &A)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    std::unique_ptr<TDataSet> checks(OpenQuery(Schedule, QStringLiteral("CheckAppointment"),
                                               {QStringLiteral("IncidentID"), QStringLiteral("ResourceID"),
                                                QStringLiteral("ApptDate"), QStringLiteral("ApptTime"),
                                                QStringLiteral("ApptID")},
                                               {A.IncidentID, -1, A.StartDate.startOfDay(), A.StartTime, A.ID}));
    if (checks)
        for (checks->First(); !checks->Eof(); checks->Next())
            if (FieldValue::Integer(checks.get(), "RESULT") == -2) {
                KalmoraScheduleWarn(QStringLiteral("Appointment Cancellation"), QStringLiteral("Cancel Patient Appointment"),
                     QStringLiteral("The patient has other appointment(s) on the same date with\n"
                                    "other provider or the same provider."));
                break;
            }
}

// The book's copies of the appointment take the new status.
void TKalmoraScheduleModuleForm::ShowStatus(int AApptID, const QString &S, bool AArrival, int ACheckIn)
{
    const TKalmoraGlobalSettings *gs = GlobalSettings();
    // Both objects are visited because the current appointment can be a separate copy, or another
    // appointment altogether.
    for (TKalmoraAppointment *a : {LocateAppointment(AApptID), FCurrentAppointment.get()})
        if (a && a->ID == AApptID) {
            a->SetStatus(S);
            // The check-in time is sent to the server with every arrival; this setting only
            // decides whether the book shows it at once.
            if (AArrival && gs && gs->AutoCheckInTimeWhenArrived())
                a->CheckInTime = ACheckIn;
        }
    InvalidateGridRect(nullptr);
}

// Charges the appointment on arrival or completion as the user's setting asks.
void TKalmoraScheduleModuleForm::ChargeOnStatus(TKalmoraAppointment &A, bool AArrival)
{
    const TKalmoraGlobalSettings *gs = GlobalSettings();
    const TKalmoraUserSettings *us = UserSettings();
    // "AC" charges at both moments, "AO" on arrival only and "CO" on completion only. With "CO" an
    // arrival is compared with "AO" and posts nothing. Without user settings the text is empty and
    // matches none, and with timesheets turned on nothing is charged here at all.
    const QString on = us ? us->AutoChargeUpon() : QString();
    const bool charge = !(gs && gs->TimeSheetEnabled()) &&
                        (on == QLatin1String("AC") || on == (AArrival ? QLatin1String("AO") : QLatin1String("CO")));
    // True as soon as one service was posted, even if others were not, so the notes and key
    // information are refreshed after a partial success as well.
    if (charge && ChargeAppointment(&A)) {
        // For a client with a messaging record the reload is left to SetAppointmentStatus, which
        // marks the data as changed at its end.
        if (A.WiredClientID < 1)
            RefreshSchedule();
        ShowNotes(A.ClientID, QStringLiteral("PT"), A.IncidentID);
        ShowKeyInformation(A.ClientID, A.IncidentID);
    }
}

// Texts the provider and the client of a cancellation or rebooking, as the
// settings ask.
void TKalmoraScheduleModuleForm::TellOfCancellation(const TKalmoraAppointment &A, bool ACancel,
                                                    const TStatusNote &ANote)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    const TKalmoraGlobalSettings *gs = GlobalSettings();
    // The provider is told only of appointments from today on. ANote.TextProvider holds the
    // setting, or the user's choice when the dialog was shown.
    if (ANote.TextProvider && ANote.StaffID > 0 && ANote.StaffWired > 0 && A.StartDate >= QDate::currentDate())
        TextStaff(ANote.StaffID,
                  KalmoraCancellationProviderText(A.Description, A.StartDate, A.StartTime, ANote.Reason));
    // The client hears of a cancellation but not of a rebooking.
    if (ACancel && gs && gs->TextClientUponApptCancelled() && A.WiredClientID > 0) {
        // Stays unset when there is no staff contact, which lets the text builder tell "no
        // provider" from an empty name.
        std::optional<QString> provider;
        if (ANote.StaffID > 0)
            provider = (A.ProviderFirstName + QLatin1Char(' ') + A.ProviderLastName).trimmed();
        TextClient(A.ClientID, A.IncidentID, A.LocationID,
                   KalmoraCancellationClientText(A.LocationName, provider, A.StartDate, A.StartTime,
                                                 gs->CancelFollowUpComment()));
    }
}

// ---------------------------------------------------------------------------
// Check-in, check-out, confirm, delete

void TKalmoraScheduleModuleForm::CheckInOut(bool ACheckOut)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    // One path serves both directions; ACheckOut picks the words, the action name, the server
    // method and the field that is set at the end.
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    TKalmoraAppointment *A = CellAppointment();
    if (!A || A->IsBlock())
        return;
    if (A->ClientIsDeleted) {
        KalmoraScheduleWarn(QStringLiteral("Appointment"),
             ACheckOut ? QStringLiteral("Can not check-out the appointment for the client.")
                       : QStringLiteral("Can not check-in the appointment for the client."),
             KalmoraScheduleReasons(QStringLiteral("The client has been deleted.")));
        return;
    }
    QTime time;
    {
        auto dialog = std::make_unique<TKalmoraCheckInOutTimeDialogForm>(this);
        if (!dialog->Execute(ACheckOut ? QStringLiteral("Check-out Time") : QStringLiteral("Check-in Time"), time))
            return;
    }
    const TKalmoraResourceSchedule *rs = ScheduleOf(grdSchedules->CurrentColumn());
    // The provider of the column goes first and the appointment's own is the fallback, the same
    // preference as in StaffContact.
    const int provider = rs && rs->ProviderID > 0 ? rs->ProviderID : A->ProviderID;
    // Rounded to the nearest minute: 13:59:45 gives 840, which is 14:00.
    const int minutes = int((time.msecsSinceStartOfDay() + 30000) / 60000);
    const int id = A->ID;
    try {
        TSOAActionScope named(
            (ACheckOut ? KalmoraScreenActions::BookCheckOut : KalmoraScreenActions::BookCheckIn).Name());
        CallFunc(Schedule, ACheckOut ? QStringLiteral("CheckOut") : QStringLiteral("CheckIn"), {id, minutes, provider});
    } catch (const EAbort &) {
        // Caught ahead of the general handler so that an abort is passed on without a warning of
        // its own.
        throw;
    } catch (const std::exception &E) {
        // A closed day refuses the time: the book keeps the stored one.
        KalmoraScheduleWarn(QStringLiteral("Appointment"),
                            ACheckOut ? QStringLiteral("Can not check-out the appointment for the client.")
                                      : QStringLiteral("Can not check-in the appointment for the client."),
                            KalmoraScheduleReasons(ScheduleConflictMessage(E, A->StartTime, A->Duration)));
        return;
    }
    // Reached only after the server accepted the time, so the book never shows one that was
    // refused.
    for (TKalmoraAppointment *a : {LocateAppointment(id), FCurrentAppointment.get()})
        if (a && a->ID == id)
            (ACheckOut ? a->CheckOutTime : a->CheckInTime) = minutes;
    InvalidateGridRect(nullptr);
}

// Switches the flag to the opposite of what the book shows. There is no handler around the call:
// if it throws, the method is left before the copies change, and the guard still ends the update.
void TKalmoraScheduleModuleForm::ConfirmAppointment()
{
    using namespace KalmoraScheduleModuleStatusLocal;
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    TKalmoraAppointment *A = CellAppointment();
    if (!A || A->ID <= 0 || A->IsBlock())
        return;
    if (A->ClientIsDeleted) {
        KalmoraScheduleWarn(QStringLiteral("Appointment"), QStringLiteral("Can not confirm the appointment for the client."),
             KalmoraScheduleReasons(QStringLiteral("The client has been deleted.")));
        return;
    }
    const bool confirmed = !A->Confirmed;
    // The id is kept apart from the pointer so that both copies can be matched by value after the
    // call.
    const int id = A->ID;
    {
        TSOAActionScope named(KalmoraScreenActions::BookConfirm.Name());
        CallFunc(Schedule, QStringLiteral("ConfirmAppointment"), {BoolToYN(confirmed), id, A->LocationID});
    }
    for (TKalmoraAppointment *a : {LocateAppointment(id), FCurrentAppointment.get()})
        if (a && a->ID == id)
            a->Confirmed = confirmed;
    InvalidateGridRect(nullptr);
}

// True means that the server call went through. Closing the dialog and a failed call both give
// false, the second after a warning. AskForRecurrence decides whether the dialog may ask about the
// whole series.
bool TKalmoraScheduleModuleForm::DeleteAppointment(int ApptID, const QString &Description, bool AskForRecurrence)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    bool recurrence = false;
    QDate until;
    {
        auto dialog = std::make_unique<TKalmoraDeleteAppointmentDialogForm>(this);
        if (!dialog->Execute(Description, AskForRecurrence, recurrence, until))
            return false;
    }
    try {
        TSOAActionScope named(KalmoraScreenActions::BookDeleteAppointment.Name());
        // Without a valid end date the server is sent 0 in its place.
        CallFunc(Schedule, QStringLiteral("DeleteAppointment"),
                 {ApptID, BoolToYN(recurrence), until.isValid() ? QVariant(until.startOfDay()) : QVariant(0)});
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        // A closed day keeps its appointments: say so instead of nothing.
        KalmoraScheduleWarn(QStringLiteral("Delete Appointment"), QStringLiteral("Failed to delete the appointment."),
                            KalmoraScheduleReasons(ExceptionMessage(E)));
        return false;
    }
    return true;
}

// Works on a copy and a remembered column, because marking the data as changed can replace the
// grid's objects while the waiting list still needs the times and the client.
void TKalmoraScheduleModuleForm::DeleteCurrentAppointment()
{
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    const TKalmoraAppointment *cell = CellAppointment();
    if (!cell || cell->ID <= 0)
        return;
    // The reload frees the grid's objects.
    TKalmoraAppointment A;
    A.Assign(cell);
    const int col = grdSchedules->CurrentColumn();
    // A blocking is passed without a description, and the question about the series is asked only
    // when the appointment belongs to one.
    if (!DeleteAppointment(A.ID, A.IsBlock() ? QString() : A.Description, A.RecurrenceID > 0))
        return;
    // The module must not go on naming an appointment that is gone.
    if (ScheduleModule())
        ScheduleModule()->FApptID = -1;
    SetDataChanged(true);
    // Only an appointment frees a client's slot; deleting a blocking makes no offer.
    if (!A.IsBlock())
        OfferWaitingList(col, A);
    if (A.WiredClientID > 0 && KalmoraGlobalResources)
        KalmoraGlobalResources->OutsideServices().UpdateWiredClient(A.WiredClientID, A.LocationID);
}

// ---------------------------------------------------------------------------
// Notes

void TKalmoraScheduleModuleForm::ChangeAppointmentNotes(int ApptID, const QString &Description, const QString &Notes,
                                                        const QDateTime &NoteDate, const QString &NoteUserName)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    if (ApptID <= 0)
        return;
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    bool blankBefore = Notes.isEmpty();
    // Without a location or without the right the note can still be read, but not changed.
    const bool readOnly = LocationValue() <= 0 || !Granted(NoteRight, Access, LocationValue());
    QString note = Notes;
    bool contactLog = false, text = false;
    {
        auto dialog = std::make_unique<TKalmoraAppointmentNotesDialogForm>(this);
        // The dialog opens in read-only mode too, and the second part of the condition then drops
        // its result whatever button closed it. Nothing is sent to the server in that case.
        if (!dialog->Execute(QStringLiteral("Appointment Notes for %1").arg(Description), QString(), true, false, note,
                             contactLog, text, NoteDate, NoteUserName, false, readOnly) ||
            readOnly)
            return;
    }
    // If the text was left alone while another desk changed the note, the stored note is kept
    // along with its date and author.
    if (KeepStoredIfLeft(ApptID, "NOTES", Notes, note))
        blankBefore = false;
    {
        TSOAActionScope named(KalmoraScreenActions::BookAppointmentNote.Name());
        CallFunc(Schedule, QStringLiteral("ChangeAppointmentNotes"), {ApptID, note, BoolToYN(contactLog)});
    }
    for (TKalmoraAppointment *a : {LocateAppointment(ApptID), FCurrentAppointment.get()}) {
        if (!a || a->ID != ApptID)
            continue;
        a->Notes = note;
        // Emptying the note removes its date and author as well. A first note gets today's date
        // and the current user, and replacing one text by another leaves both as they were.
        if (note.isEmpty()) {
            a->NoteDate = QDateTime();
            a->NoteUserName.clear();
        } else if (blankBefore) {
            a->NoteDate = QDateTime(QDate::currentDate(), QTime(0, 0));
            a->NoteUserName = LoginUser() ? LoginUser()->Name() : QString();
        }
    }
    InvalidateGridRect(nullptr);
}

void TKalmoraScheduleModuleForm::ChangeSchedulingNotes(TKalmoraResourceSchedule *Schedule)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    if (!Schedule)
        return;
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    // The note is kept by its day and office: the column is not looked at
    // again once the dialog is open.
    const QDate day = Schedule->ScheduleDate;
    // An id below 1 means that the day has no note yet. It is sent as it is, and the server
    // answers with the id to keep.
    const int noteID = Schedule->SchedulingNoteID, location = Schedule->LocationID;
    QString note = Schedule->SchedulingNote;
    const bool readOnly = LocationValue() <= 0 || !Granted(NoteRight, Access, LocationValue());
    bool contactLog = false, text = false;
    {
        auto dialog = std::make_unique<TKalmoraAppointmentNotesDialogForm>(this);
        if (!dialog->Execute(QStringLiteral("Daily Scheduling Notes on %1").arg(FieldFormat::DisplayDate(day)),
                             QString(), false, false, note, contactLog, text, QDateTime(), QString(), false, readOnly) ||
            readOnly)
            return;
    }
    TSOAActionScope named(KalmoraScreenActions::BookSchedulingNote.Name());
    // The service name is qualified because the parameter called Schedule hides it here. The
    // returned id goes into the columns, so that the next edit or deletion refers to the stored
    // note.
    const int id = VarToInt(CallFunc(KalmoraScheduleModuleStatusLocal::Schedule, QStringLiteral("ChangeSchedulingNotes"),
                                     {noteID, location, day.startOfDay(), note}));
    // Several columns can show the same day, for example one for each resource, and all of them
    // carry its note. Updating only the edited column would leave the others with the old text.
    for (int c = 1; c < grdSchedules->Columns()->Count(); ++c)
        if (TKalmoraResourceSchedule *rs = ScheduleOf(c); rs && rs->ScheduleDate == day) {
            rs->SchedulingNoteID = id;
            rs->SchedulingNote = note;
        }
    InvalidateGridRect(nullptr);
}

void TKalmoraScheduleModuleForm::DeleteSchedulingNote()
{
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    const TKalmoraResourceSchedule *current = ScheduleOf(grdSchedules->CurrentColumn());
    if (!current || current->SchedulingNoteID < 1)
        return;
    // Copied before the loop because the loop resets the id on the current column too. Compared
    // through the pointer, the columns after it would no longer match and would keep the deleted
    // note.
    const int id = current->SchedulingNoteID;
    CallAction(KalmoraScreenActions::BookDeleteSchedulingNote, QLatin1String(KalmoraServiceNames::Housekeeping),
               QStringLiteral("ArchiveRecord"), {QLatin1String(KalmoraRecordTags::SchedulingNote), id});
    for (int c = 0; c < grdSchedules->Columns()->Count(); ++c)
        if (TKalmoraResourceSchedule *rs = ScheduleOf(c); rs && rs->SchedulingNoteID == id) {
            rs->SchedulingNoteID = -1;
            rs->SchedulingNote.clear();
            // The remembered rectangle belongs to a note that no longer exists, so it is emptied
            // along with the text.
            rs->SchedulingNoteRect = QRect();
        }
    InvalidateGridRect(nullptr);
}

// ---------------------------------------------------------------------------
// Waiting list

void TKalmoraScheduleModuleForm::MoveToWaitingList()
{
    using namespace KalmoraScheduleModuleStatusLocal;
    // Handled like a cancellation, with the same note rules and the same effect on the book, but
    // through one server call of its own. The copy is needed because the offer and the messaging
    // update at the end run after the grid may have changed.
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    const TKalmoraAppointment *cell = CellAppointment();
    if (!cell || cell->IsBlock() || IsCancel(cell->Status()))
        return;
    TKalmoraAppointment A;
    A.Assign(cell);
    ReadStoredNote(A);
    const int col = grdSchedules->CurrentColumn();
    QString note = A.Notes;
    bool blankBefore = note.trimmed().isEmpty();
    bool contactLog = false;
    const TKalmoraGlobalSettings *gs = GlobalSettings();
    // When no comment is required the dialog is skipped: the stored note goes back unchanged and
    // no contact log entry is asked for.
    if (gs && gs->NeedCommentForAppointmentCancellation()) {
        const auto ask = [&] {
            // Both choices start afresh at each attempt. The texting choice is not offered in this
            // dialog and its value is not read.
            contactLog = false;
            bool text = false;
            auto dialog = std::make_unique<TKalmoraAppointmentNotesDialogForm>(this);
            return dialog->Execute(QStringLiteral("Cancellation Notes for %1").arg(A.Description),
                                   QStringLiteral("Cancel"), true, false, note, contactLog, text, A.NoteDate,
                                   A.NoteUserName, true, false);
        };
        if (!KalmoraAskForNonBlankNote(
                note, ask, QStringLiteral("Appointment Cancellation"), QStringLiteral("Cancellation note is blank!"),
                QStringLiteral("A cancellation note must be entered in order to move it to waiting list.")))
            return;
        if (KeepStoredIfLeft(A.ID, "NOTES", A.Notes, note, true))
            blankBefore = false;
    }
    try {
        TSOAActionScope named(KalmoraScreenActions::BookMoveToWaitingList.Name());
        const int r = VarToInt(CallFunc(Schedule, QStringLiteral("MoveToWaitingList"),
                                        {A.ID, note, BoolToYN(contactLog),
                                         contactLog ? CancellationLogText(A) : QString()}));
        // A timesheet has been started for the day. The book is left as it is, since nothing was
        // moved.
        if (r == -1) {
            KalmoraScheduleWarn(QStringLiteral("Moving appointment to waiting list"), QStringLiteral("Failed to change appointment status."),
                 KalmoraTimesheetStartedText());
            return;
        }
        // The note date and author are stamped for a note only: an empty
        // note has neither.
        StampNote(A.ID, note, blankBefore);
        // X is what a client's cancellation sets, so the entry now counts as cancelled and this
        // action is no longer enabled for it.
        for (TKalmoraAppointment *a : {LocateAppointment(A.ID), FCurrentAppointment.get()})
            if (a && a->ID == A.ID)
                a->SetStatus(QStringLiteral("X"));
        InvalidateGridRect(nullptr);
        OfferWaitingList(col, A);
        if (A.WiredClientID > 0) {
            SetDataChanged(true);
            if (KalmoraGlobalResources)
                KalmoraGlobalResources->OutsideServices().UpdateWiredClient(A.WiredClientID, A.LocationID);
        }
    } catch (const EAbort &) {
        // Refused, perhaps because another desk cancelled the visit
        // meanwhile: the book shows what is stored.
        FDataChanged = true;
        throw;
    } catch (const std::exception &E) {
        FDataChanged = true;
        KalmoraScheduleWarn(QStringLiteral("Change appointment status"), QStringLiteral("Failed to change appointment status."),
             KalmoraScheduleReasons(ScheduleConflictMessage(E, A.StartTime, A.Duration)));
    }
}

// Looks for waiting clients for the current slot without freeing anything. The slot row must
// exist, but the cell may be empty.
void TKalmoraScheduleModuleForm::CheckWaitingList()
{
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    TKalmoraScheduleModule *m = ScheduleModule();
    const TKalmoraTimeSlot *slot = SlotOf(grdSchedules->CurrentRow());
    if (!m || !slot)
        return;
    const int client = m->FClientID;
    // By default the search starts at the row's time with no end, marked by -1. If the cell holds
    // an appointment of the selected client, its own times are used: on a row at 540 inside an
    // appointment from 525 to 570, the search gets 525 and 570.
    int start = slot->Time, finish = -1;
    if (const TKalmoraAppointment *a = CellAppointment(); a && client > 0 && a->ClientID == client) {
        start = a->StartTime;
        finish = a->EndTime;
    }
    int bookedClient = -1, bookedWired = -1;
    // The fifth argument is true when no client is selected. The messaging record is refreshed
    // only if a booking was made and gave an id above 0.
    if (BookWaitingList(grdSchedules->CurrentColumn(), client, start, finish, client <= 0, bookedClient, bookedWired) &&
        bookedWired > 0 && KalmoraGlobalResources)
        KalmoraGlobalResources->OutsideServices().UpdateWiredClient(bookedWired, LocationValue());
}

// ---------------------------------------------------------------------------
// Charging

// One pass over the appointment's services: each service's outcome (stop,
// skip, hand to the user, post) steers the loop, so the loop stays in one piece.
bool TKalmoraScheduleModuleForm::ChargeAppointment(TKalmoraAppointment *Appointment)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    // The answer is true when at least one service was posted, even if the run stopped later. A is
    // changed on the way, as ChargeRow writes each row's fee into it, so callers should pass a
    // copy.
    if (!Appointment)
        return false;
    TKalmoraAppointment &A = *Appointment;
    // Override cursors are stacked, so each one set must be restored once. The guard does that on
    // every way out, including an exception.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TFinally cursor{[] { QApplication::restoreOverrideCursor(); }};
    std::unique_ptr<TDataSet> rows(OpenQuery(Operation, QStringLiteral("APPOINTMENT_CHARGE"),
                                             {QStringLiteral("ApptID"), QStringLiteral("CheckModifiers")},
                                             {A.ID, QStringLiteral("Y")}));
    if (!rows)
        return false;
    rows->First();
    // The batch id is read from the first row and applies to the whole run; without rows it is 0.
    // The loop below goes on from this same row.
    TKalmoraChargeBatch batch(*this, rows->Eof() ? 0 : FieldValue::Integer(rows.get(), "BATCH_ID"));
    const int country = KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 0;
    bool result = false;
    bool stopped = false;
    TStringList fees;
    QStringList posted, notPosted;
    for (; !rows->Eof(); rows->Next()) {
        const QString description = FieldValue::Text(rows.get(), "FEE_DESCRIPTION");
        // After a stop the remaining rows are still walked, but only to collect their names for
        // the message.
        if (stopped) {
            notPosted << description;
            continue;
        }
        switch (ChargeRow(rows.get(), A, batch, country, fees)) {
        case TChargeOutcome::Posted:
            result = true;
            posted << description;
            break;
        case TChargeOutcome::NotPosted:
            notPosted << description;
            break;
        case TChargeOutcome::Stop:
            stopped = true;
            notPosted << description;
            break;
        // A skipped service goes into neither list: it was not charged, but that is no failure to
        // report.
        case TChargeOutcome::Skipped:
            break;
        }
    }
    // Say three services, the first posted and the second stopping: the batch is committed, the
    // message lists the first as posted and the other two as not posted, and the answer is true.
    // Had the first one stopped, this attempt would be taken back.
    CloseChargeBatch(batch, stopped && !result);
    if (stopped) {
        QStringList lines;
        if (!posted.isEmpty())
            lines << QStringLiteral("Posted: ") + posted.join(QStringLiteral(", "));
        lines << QStringLiteral("Not posted: ") + notPosted.join(QStringLiteral(", "));
        KalmoraScheduleWarn(QStringLiteral("New charge to %1").arg(A.Description),
             QStringLiteral("Not every service of the appointment was posted."), lines.join(QLatin1Char('\n')));
        return result;
    }
    // Offered only after a run without a stop, so an overpayment is not applied to a half-posted
    // appointment.
    OfferOverpayment(A.IncidentID, fees);
    return result;
}

// Posts the service of one charge row of the appointment.
TKalmoraScheduleModuleForm::TChargeOutcome TKalmoraScheduleModuleForm::ChargeRow(TDataSet *r, TKalmoraAppointment &A,
                                                                                 TKalmoraChargeBatch &ABatch,
                                                                                 int ACountry, TStringList &AFees)
{
    const QString description = FieldValue::Text(r, "FEE_DESCRIPTION");
    const int package = FieldValue::Integer(r, "FEEPACKAGE_ID");
    // Must come before the charge is filled and priced: FillCharge, PriceCharge and AdjustmentOf
    // all read the fee from the appointment.
    A.FeeID = FieldValue::Integer(r, "FEE_ID");
    TField *rateField = r->FindField(QStringLiteral("RATE"));
    // An empty variant means that the row sets no rate, which is also the case for every service
    // of a package. A rate of zero is a value and is passed on as zero.
    const QVariant rate =
        !rateField || rateField->IsNull() || package > 0 ? QVariant() : CurrencyToVariant(rateField->AsCurrency());
    TKalmoraCharge charge(package, A.ID);
    KalmoraScheduleModuleStatusLocal::FillCharge(charge, r, A, description);
    charge.UpdateBillingRules();
    // Without billing rules nothing more can be worked out, and the whole run stops.
    if (!charge.BillingRules())
        return TChargeOutcome::Stop;
    // No value means that the charge was priced; a value is the outcome to report, and the user
    // has been told already.
    if (const std::optional<TChargeOutcome> failed = PriceCharge(charge, A, package, rate, description))
        return *failed;
    if (!charge.Apply(nullptr))
        return TChargeOutcome::Skipped;
    // Worked out only now because the rules are tested against the price. The result is used after
    // the check below, which may end the row first.
    const QStringList missing = KalmoraScheduleModuleStatusLocal::MissingChargeInfo(charge, r);
    if (ACountry == 2) {
        bool failed = false;
        // The two refusals differ: a check that itself failed stops the run, while a check that
        // simply says no holds back this service only.
        if (!charge.CCIChecking(-1, -1, &failed))
            return failed ? TChargeOutcome::Stop : TChargeOutcome::NotPosted;
    }
    if (!missing.isEmpty()) {
        KalmoraScheduleWarn(QStringLiteral("New charge to %1").arg(A.Description), QStringLiteral("Failed to create service charge."),
             missing.join(QLatin1Char('\n')));
        const TKalmoraTreatmentAdjustment adj =
            KalmoraScheduleModuleStatusLocal::AdjustmentOf(A, charge, ABatch.ID(), package, description);
        // A registered seam goes before the real dialog. If there is neither, or the user does not
        // finish the entry, the run stops, because the missing data cannot be supplied here.
        auto adjust = Seams::Find(KalmoraScheduleSeams::AdjustTreatment);
        if (!adjust)
            adjust = KalmoraBillingDialogs().AdjustTreatment;
        if (!adjust || !adjust(*this, adj))
            return TChargeOutcome::Stop;
        return TChargeOutcome::Posted;
    }
    // Fills AFees as it posts. ChargeAppointment hands that list to OfferOverpayment at the end of
    // the run.
    charge.CreateTransaction(ABatch.ID(), -1, nullptr, &AFees);
    // Only an id above 0 proves that the charge was created. It is given to the batch, so the
    // batch knows which services belong to this attempt.
    if (charge.TransactionID > 0) {
        ABatch.Posted(charge.TransactionID);
        return TChargeOutcome::Posted;
    }
    KalmoraShowBillingProviderRefusal(QStringLiteral("Creating Charge(s)"), description);
    return TChargeOutcome::NotPosted;
}

// Prices the charge at the incident's rate; a failure tells the user and says
// what becomes of the row (nothing when priced).
std::optional<TKalmoraScheduleModuleForm::TChargeOutcome>
TKalmoraScheduleModuleForm::PriceCharge(TKalmoraCharge &ACharge, const TKalmoraAppointment &A, int APackage,
                                        const QVariant &ARate, const QString &ADescription)
{
    const TKalmoraBillingRuleEntry *active = ACharge.ActiveRule(A.StartDate);
    // The paying party of the rule in force on the day of the appointment, or -1 when no rule is.
    const int payor = active ? active->PartyID : -1;
    Currency rate4, rateUnits, hourly;
    bool special = false;
    int extension = -1;
    Currency total;
    try {
        total = GetIncidentRate(A.IncidentID, APackage, A.FeeID, ACharge.Duration, ACharge.Visits, ACharge.Quantity,
                                ACharge.Units, payor, ARate, rate4, rateUnits, hourly, special, extension);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        QString message, kind;
        ParseServerError(ExceptionMessage(E), message, kind);
        if (kind == QLatin1String("EXCEPTION_FEEISNOTAVAILABLE")) {
            // the server's text holds one "%s"; it is replaced, never read as a pattern
            KalmoraScheduleWarn(QStringLiteral("New Treatment"), QStringLiteral("Invalid fee code."),
                 QStringLiteral("Fee Code: ") + QString(message).replace(QStringLiteral("%s"),
                                                                         QStringLiteral("is disallowed for")));
            // A package may contain fees that are not allowed, so its other services go on. For a
            // service outside a package the same refusal ends the run.
            return APackage > 0 ? TChargeOutcome::NotPosted : TChargeOutcome::Stop;
        }
        // A service is never posted at a price that was not found.
        KalmoraScheduleWarn(QStringLiteral("New Treatment"), QStringLiteral("The price of the service was not found."),
             KalmoraScheduleReasons(ADescription + QStringLiteral(": ") + (message.isEmpty() ? ExceptionMessage(E) : message)));
        // Other price failures hold back this service only. The message shows the parsed server
        // text, or the whole exception text if parsing gave nothing.
        return TChargeOutcome::NotPosted;
    }
    // Reached only with a price in hand. The original amounts are set to the same values, so at
    // this moment the charge counts as unaltered, and the units are replaced by those the price
    // was worked out for.
    ACharge.SetAmount(total);
    ACharge.Amount4 = rate4;
    ACharge.Units = rateUnits;
    ACharge.HourlyRate = hourly;
    ACharge.ExtensionTypeID = extension;
    ACharge.OriginalAmount = total;
    ACharge.OriginalAmount4 = rate4;
    return std::nullopt;
}

// ADiscard is true only for a run that stopped with nothing posted. A run that reached its end
// with every service skipped or held back still goes to Commit.
void TKalmoraScheduleModuleForm::CloseChargeBatch(TKalmoraChargeBatch &ABatch, bool ADiscard)
{
    // Commit what was posted; a stop before anything was posted takes back
    // only this attempt's services: the appointment's batch may hold
    // services of an earlier one.
    if (ADiscard)
        ABatch.TakeBack();
    else
        ABatch.Commit(QStringLiteral("Y"));
}

void TKalmoraScheduleModuleForm::OfferOverpayment(int AIncidentID, const TStringList &AFees)
{
    using namespace KalmoraScheduleModuleStatusLocal;
    const TKalmoraGlobalSettings *gs = GlobalSettings();
    const QString apply = gs ? gs->ApplyOverpaymentAfterEntry() : QStringLiteral("N");
    // Nothing is asked when no fee was collected, when the setting is "N" (also assumed without
    // settings) or when the right is missing. The right is asked with -1 in place of a location.
    if (AFees.Count() <= 0 || apply == QLatin1String("N") || !Granted(ApplyOverpaymentsModule, Access, -1))
        return;
    QStringList ids;
    for (int i = 0; i < AFees.Count(); ++i)
        ids << AFees.Strings(i);
    // The ids travel as one text, such as "12,15", and the same text goes into the query and the
    // later posting, so the sum shown and the services paid are based on the same list.
    const QString joined = ids.join(QLatin1Char(','));
    const Currency amount =
        VarToCurrency(CallFunc(Operation, QStringLiteral("GetIncidentClientOverpayment"), {AIncidentID, joined}));
    // An amount of zero or below ends here without a question. Only "Z" is worded as newest and
    // every other setting as oldest, while the server gets the setting's letter itself.
    if (amount > Currency() && KalmoraCustomResources &&
        KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("This patient has %1 in overpayments. Would you like %2 automatically applied to the "
                           "service(s)?")
                .arg(LocaleFormat::FormatMoney(amount, 2),
                     apply == QLatin1String("Z") ? QStringLiteral("newest") : QStringLiteral("oldest"))))
        CallFunc(Operation, QStringLiteral("ApplyEntryOverpayment"), {AIncidentID, joined, apply});
}
