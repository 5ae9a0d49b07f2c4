/*
 * Stores an edited appointment on the server and reconciles the edit with what others stored
 * meanwhile. A table of fields drives the reconciling: each entry knows how to read its column,
 * compare two appointments and copy its value, so the loops need no knowledge of single members.
 * The update passes a visit's values whole, changed or not, so an edit that is to keep other
 * people's changes has to be merged before it is sent. Sending first asks about the provider's
 * authorization, then turns the server's refusals and errors into warnings.
 */
#include "KalmoraAppointmentUpdate.h"

#include "DB.h"
#include "FieldValue.h"
#include "Exceptions.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Schedule.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraModule.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>
#include <type_traits>

namespace KalmoraAppointmentUpdateLocal {

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);

// Warns under the common title; without the resources object the message is dropped and the caller
// goes on.
void Show(const QString &AInstruction, const QString &AContent)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Edit Appointment"), AInstruction, AContent);
}

// What an edit sends back, field by field, with its column of
// APPOINTMENT_DETAIL: an appointment's edit sends the fields of a visit, a
// blocking's those of a block, both those of both. Fields of one group
// change together: a time moves whole, an incident takes its client, a note
// its date and author.
enum class TEditKind
{
    Both,
    Visit,
    Block
};
enum TEditGroup
{
    // Not a group of its own: fields marked Alone are each judged by themselves.
    Alone,
    TimeGroup,
    ClientGroup,
    NoteGroup
};
// One row of the table below. Read fills the member from the named column, Same compares it in two
// appointments, and Take copies it from the second to the first.
struct TEditField
{
    const char *Column;
    TEditKind Kind;
    TEditGroup Group;
    void (*Read)(TKalmoraAppointment &, const TDataSet *, const char *);
    bool (*Same)(const TKalmoraAppointment &, const TKalmoraAppointment &);
    void (*Take)(TKalmoraAppointment &, const TKalmoraAppointment &);
};

// Declared without a general body, so a member of a type that has no version below fails the build
// instead of being read wrongly.
template <class T> T StoredAs(const TDataSet *ds, const char *AColumn);
template <> int StoredAs<int>(const TDataSet *ds, const char *AColumn)
{
    return FieldValue::Integer(ds, AColumn);
}
template <> bool StoredAs<bool>(const TDataSet *ds, const char *AColumn)
{
    return FieldValue::Yes(ds, AColumn);
}
template <> QDate StoredAs<QDate>(const TDataSet *ds, const char *AColumn)
{
    return FieldValue::Date(ds, AColumn);
}
template <> QString StoredAs<QString>(const TDataSet *ds, const char *AColumn)
{
    return FieldValue::Text(ds, AColumn);
}
template <> QDateTime StoredAs<QDateTime>(const TDataSet *ds, const char *AColumn)
{
    return KalmoraBookStamp(FieldValue::DateTime(ds, AColumn));
}

// None is none: the editor's -1 and the row's 0 or Null alike.
bool SameValue(int a, int b)
{
    // Negative numbers count as 0: -1 and 0 are the same, 0 and 5 are not. As a plain function it
    // is preferred to the template below for int members.
    return std::max(a, 0) == std::max(b, 0);
}
template <class T> bool SameValue(const T &a, const T &b)
{
    return a == b;
}

// Makes a table row from a member pointer. M is a template argument, so the lambdas capture
// nothing and can become the plain function pointers of TEditField; the member's own type picks
// the StoredAs version.
template <auto M> TEditField Edited(const char *AColumn, TEditKind AKind = TEditKind::Both, TEditGroup AGroup = Alone)
{
    using T = std::remove_cvref_t<decltype(std::declval<TKalmoraAppointment &>().*M)>;
    return {AColumn,
            AKind,
            AGroup,
            [](TKalmoraAppointment &A, const TDataSet *ds, const char *c) { A.*M = StoredAs<T>(ds, c); },
            [](const TKalmoraAppointment &a, const TKalmoraAppointment &b) { return SameValue(a.*M, b.*M); },
            [](TKalmoraAppointment &ATo, const TKalmoraAppointment &AFrom) { ATo.*M = AFrom.*M; }};
}

using TAppt = TKalmoraAppointment;
// A field entered here is read, compared and merged without further code. Sending is separate:
// KalmoraSendAppointmentUpdate lists its arguments itself.
const TEditField EditFields[] = {
    Edited<&TAppt::StartDate>("APPOINTMENT_DATE", TEditKind::Both, TimeGroup),
    Edited<&TAppt::StartTime>("START_TIME", TEditKind::Both, TimeGroup),
    Edited<&TAppt::Duration>("DURATION", TEditKind::Both, TimeGroup),
    Edited<&TAppt::IncidentID>("INCIDENT_ID", TEditKind::Visit, ClientGroup),
    Edited<&TAppt::ClientID>("CLIENT_ID", TEditKind::Visit, ClientGroup),
    Edited<&TAppt::WiredClientID>("WC_ID", TEditKind::Visit, ClientGroup),
    Edited<&TAppt::ProviderResourceID>("PROVIDER_RESOURCEID"),
    Edited<&TAppt::RoomResourceID>("ROOM_RESOURCEID"),
    Edited<&TAppt::EquipmentResourceID>("EQUIPMENT_RESOURCEID"),
    Edited<&TAppt::ColorID>("COLOR_ID"),
    Edited<&TAppt::Notes>("NOTES", TEditKind::Both, NoteGroup),
    Edited<&TAppt::NoteDate>("NOTE_DATE", TEditKind::Both, NoteGroup),
    Edited<&TAppt::NoteUserName>("NOTE_USERNAME", TEditKind::Both, NoteGroup),
    Edited<&TAppt::Confirmed>("CONFIRMED", TEditKind::Visit),
    Edited<&TAppt::FeeID>("FEE_ID"),
    Edited<&TAppt::TreatmentLocationID>("TREATMENTLOCATION_ID", TEditKind::Visit),
    Edited<&TAppt::AtHome>("AT_HOME", TEditKind::Visit),
    Edited<&TAppt::TeleHealth>("TELEHEALTH", TEditKind::Visit),
    Edited<&TAppt::Description>("DESCRIPTION", TEditKind::Block),
    Edited<&TAppt::DoNotCountAsAvailableTime>("DO_NOT_COUNT_AS_AVAILABLE", TEditKind::Block),
};

bool SentBy(const TEditField &AField, const TKalmoraAppointment &A)
{
    // Both sides of the second comparison are yes or no: a Visit field gives false, which matches
    // an appointment that is not a block.
    return AField.Kind == TEditKind::Both || (AField.Kind == TEditKind::Block) == A.IsBlock();
}

} // namespace KalmoraAppointmentUpdateLocal

// Asks the server whether the resource may serve the incident and, if not, lets the user decide.
// True means go on.
bool KalmoraResourceAuthorized(TKalmoraModuleForm &AForm, int IncidentID, int ResourceID)
{
    std::unique_ptr<TDataSet> ds(AForm.OpenQuery(KalmoraAppointmentUpdateLocal::Schedule,
                                                 QStringLiteral("RESOURCE_AUTHORIZED"),
                                                 {QStringLiteral("IncidentID"), QStringLiteral("ResourceID")},
                                                 {IncidentID, ResourceID}));
    // No row means there is nothing to object to, so no question is asked.
    if (!ds || ds->IsEmpty())
        return true;
    const QString result = ds->FieldByName(QStringLiteral("RESULT"))->AsString().trimmed().toUpper();
    if (result == QLatin1String("Y") || result == QLatin1String("T") || result == QLatin1String("1") ||
        result == QLatin1String("TRUE"))
        return true;
    // Without the resources object nobody can be asked, and the answer is no.
    return KalmoraCustomResources &&
           KalmoraCustomResources->ShowConfirmation(
               QStringLiteral("%1 is NOT Authorized to provide services for %2. Do you want to continue?")
                   .arg(ds->FieldByName(QStringLiteral("PROVIDER"))->AsString(),
                        ds->FieldByName(QStringLiteral("PAYOR"))->AsString()));
}

// True once the server has taken the change; false when the user declined, the server refused or
// the call failed, and the last two have then been shown.
bool KalmoraSendAppointmentUpdate(TKalmoraModuleForm &AForm, const TKalmoraAppointment &A, bool AUpdateRecurrence)
{
    using namespace KalmoraAppointmentUpdateLocal;
    // Only an appointment with a provider is checked; an ID of 0 or below means none.
    if (A.ProviderResourceID > 0 && !KalmoraResourceAuthorized(AForm, A.IncidentID, A.ProviderResourceID))
        return false;
    const QString failed = QStringLiteral("Failed to change appointment!");
    try {
        // The values go by position, so their order is part of the call. The date travels as its
        // midnight and the flags as Y or N.
        const int r = VarToInt(AForm.CallFunc(
            Schedule, QStringLiteral("UpdateAppointment"),
            {A.ID, A.IncidentID, A.StartDate.startOfDay(), A.StartTime, A.Duration, A.ProviderResourceID,
             A.RoomResourceID, A.EquipmentResourceID, A.ColorID, A.Notes, BoolToYN(A.Confirmed), A.FeeID,
             A.TreatmentLocationID, BoolToYN(A.AtHome), BoolToYN(A.TeleHealth), BoolToYN(AUpdateRecurrence)}));
        // Stays empty unless the answer is one of the codes below; a text here is what makes the
        // update fail.
        QString reason;
        if (r == -1)
            reason = QStringLiteral("Please note that the scheduler for this day cannot be changed since the Timesheet "
                                    "has already been initialized.");
        else if (r == -3)
            reason = QStringLiteral("Scheduling this provider type is not allowed for this incident.");
        else if (r == -5)
            reason = QStringLiteral("The appointment's resource(s) are not the location's scheduled resource(s).");
        else if (r == 0)
            // Another workstation deleted it while the editor was open: nothing was stored.
            reason = QStringLiteral("The appointment has been deleted.");
        if (!reason.isEmpty()) {
            Show(failed, reason);
            return false;
        }
    } catch (const EAbort &) {
        // Passed on to the caller without a message; this handler has to stand before the general
        // one, which would report it as a failed change.
        throw;
    } catch (const std::exception &E) {
        Show(failed, QStringLiteral("Possible Reason(s):\n\n") + ScheduleConflictMessage(E, A.StartTime, A.Duration));
        return false;
    }
    return true;
}

// Overlays A with the stored values of the fields its kind sends; the others keep what A holds.
// The work is done on a copy, so A is unchanged whenever the result is false.
bool KalmoraReadStoredEdit(TKalmoraModuleForm &AForm, TKalmoraAppointment &A)
{
    using namespace KalmoraAppointmentUpdateLocal;
    std::unique_ptr<TDataSet> ds(
        AForm.OpenQuery(Schedule, QStringLiteral("APPOINTMENT_DETAIL"), {QStringLiteral("ApptID")}, {A.ID}));
    if (!ds || ds->IsEmpty())
        return false;
    ds->First();
    TKalmoraAppointment stored = A;
    for (const TEditField &f : EditFields)
        if (SentBy(f, A))
            f.Read(stored, ds.get(), f.Column);
    // A row without a valid day or a positive length is not usable as an appointment and is
    // refused before A is touched.
    if (!stored.StartDate.isValid() || stored.Duration <= 0)
        return false;
    A = stored;
    A.EndDate = A.StartDate;
    // Derived, not read: a start of 540 and a duration of 45 end at 585, on the start's own day.
    A.EndTime = A.StartTime + A.Duration;
    return true;
}

// Merges three states: AOpened as the editor got it, A as the user left it, and the stored row. If
// the user changed only the notes while someone else set the color from 3 to 5, A takes the 5; if
// both changed the color, the user's stays. Without a readable row A is left alone.
void KalmoraKeepWhatOthersChanged(TKalmoraModuleForm &AForm, TKalmoraAppointment &A, const TKalmoraAppointment &AOpened)
{
    using namespace KalmoraAppointmentUpdateLocal;
    TKalmoraAppointment now = A;
    if (!KalmoraReadStoredEdit(AForm, now))
        return;
    // A frozen copy, because the loop below writes into A. Judged by A itself, a start date just
    // taken over would look like the user's change, and the time and duration of its group would
    // stay behind.
    const TKalmoraAppointment edited = A;
    // A group counts as left alone only when every field of it is.
    const auto leftAlone = [&](const TEditField &AField) {
        // The address comparison covers a field that stands alone, the group comparison its
        // partners. A user who changed only the duration from 30 to 45 thus keeps date and start
        // time too, even if the stored start has moved.
        for (const TEditField &f : EditFields)
            if (SentBy(f, edited) && (&f == &AField || (AField.Group != Alone && f.Group == AField.Group))
                && !f.Same(edited, AOpened))
                return false;
        return true;
    };
    for (const TEditField &f : EditFields)
        if (SentBy(f, edited) && leftAlone(f))
            f.Take(A, now);
    // The end is not in the table, so it is worked out again from the merged start and duration.
    A.EndDate = A.StartDate;
    A.EndTime = A.StartTime + A.Duration;
}
