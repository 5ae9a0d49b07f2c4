// "Schedule..." and "Block...": the checked free times booked one request
// each, per location entry and in key order, with the times that could not
// be booked gathered for the conflict report.
#include "KalmoraAvailableTimesPage.h"
#include "KalmoraAppointmentUpdate.h"

#include "DB.h"
#include "DateUtils.h"
#include "FieldFormat.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Schedule.h"
#include "KalmoraGlobals.Errors.h"
#include "Shell/KalmoraModule.h"
#include "KalmoraUtils.h"
#include "Modules/OrbelCustomModule.h"
#include "Schedule/KalmoraNewScheduleDialog.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "SOAGlobals.h"
#include "KalmoraClasses.User.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonObject>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <memory>

namespace KalmoraAvailableTimesPageBookingLocal {

// BookTime picks one of these two rights by b.Blocking, so a user may hold one and lack the other
// at the same location.
constexpr int AppointmentRight = KalmoraActionRights::BookAppointments;
constexpr int BlockingRight = KalmoraActionRights::BookBlockings;

// One pass of Book's outer loop. A provider booking has an entry for each ticked location; a room
// or equipment booking has a single entry without a location.
struct TLocationEntry
{
    int ID = -1; // -1: the location of each time
    QString Name;
};

// "<day> at <time>", the left side of a conflict line, in the line's own
// fixed forms like the book's conflict lines.
QString TimeText(const TKalmoraAvailableSchedule &ASchedule)
{
    // For a weekly time DayText ignores the date format and answers the weekday, so the line
    // begins "Every Monday at" instead of a date. BookTime and the two booking methods put "=" and
    // the reason behind this text.
    return QStringLiteral("%1 at %2")
        .arg(TKalmoraAvailableTimesPage::DayText(ASchedule, QStringLiteral("dddd, mmmm dd, yyyy")),
             FieldFormat::FormatMinuteOfDay(QStringLiteral("hh:mm AM/PM"), ASchedule.AvailableTime));
}

} // namespace KalmoraAvailableTimesPageBookingLocal

void TKalmoraAvailableTimesPage::btnScheduleClick()
{
    Book(false);
}

void TKalmoraAvailableTimesPage::btnBlockClick()
{
    Book(true);
}

void TKalmoraAvailableTimesPage::Book(bool ABlocking)
{
    using namespace KalmoraAvailableTimesPageBookingLocal;
    // Emptied before the first return, so that a run without selection or a cancelled dialog does
    // not leave the lines of the run before.
    FLastConflictLines.clear();
    if (FScheduleSelection->Count() == 0) {
        ShowHint(grdAvailableTimes, QStringLiteral("Please select date and time first."));
        return;
    }
    TBooking b;
    b.Blocking = ABlocking;
    // Times are booked as they were searched: weekly times as weekly series.
    b.Weekly = FSearchedWeekly;
    if (b.Weekly) {
        b.Start = edtAvailableStarting->date();
        b.End = RangeEnd(b.Start);
    }
    b.Duration = edtDuration->value();
    // The type of the search that found the times goes before the combo, which the user may have
    // switched since. A wrong type here would send a room's ID through the provider lookup in
    // BookTime.
    b.ResType = FSearchedResType.isEmpty() ? cbxResourceType->currentData().toString() : FSearchedResType;
    b.IncidentID = FContext.IncidentID;
    // Three checked times and two ticked locations make six BookTime calls for providers. For
    // rooms and equipment the one default entry keeps ID -1, and BookTime then takes the location
    // stored with the time.
    QList<TLocationEntry> entries;
    if (b.ResType == QLatin1String("P")) {
        for (int i = 0; i < lstLocations->count(); ++i)
            if (lstLocations->item(i)->checkState() == Qt::Checked)
                entries << TLocationEntry{lstLocations->item(i)->data(Qt::UserRole).toInt(), lstLocations->item(i)->text()};
    } else
        entries << TLocationEntry{};
    // The dialog's answers come back in b. Nothing has been sent to the server up to here, so
    // cancelling needs no undoing.
    if (!AskBooking(b, entries))
        return;

    // Worked out after the dialog, from b.End as it stands then. Single bookings send 0.
    b.Expiry = b.Weekly ? DateToDayNumber(b.End) : 0;
    QStringList lines;
    for (const TLocationEntry &entry : entries)
        for (int i = 0; i < FScheduleSelection->Count(); ++i)
            BookTime(b, entry, *static_cast<TKalmoraAvailableSchedule *>(FScheduleSelection->Objects(i)), lines);
    // Stored before the report is shown and also when empty, so the field describes the latest run
    // that got past the dialog.
    FLastConflictLines = lines;
    if (!lines.isEmpty())
        Form()->ShowConflictAppointments(ABlocking ? b.Description : b.ClientName,
                                         lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The booking dialog: what to book at the chosen times; false when cancelled.
bool TKalmoraAvailableTimesPage::AskBooking(TBooking &b,
                                            const QList<KalmoraAvailableTimesPageBookingLocal::TLocationEntry> &AEntries)
{
    // The page is the dialog's parent, but the unique_ptr deletes it on each return below;
    // otherwise a dialog would stay with the page for every booking.
    auto dialog = std::make_unique<TKalmoraNewScheduleDialogForm>(this);
    // A block starts with the fee of the search criteria, whose "Any" entry carries -1.
    // Appointments get no fee from the combo here.
    if (b.Blocking) {
        b.FeeID = cbxFeeCodes->currentData().toInt();
        return dialog->AddBlocking(FScheduleSelection.get(), b.ResType, b.Start, b.End, b.Duration, b.FeeID,
                                   b.Description, b.Notes, b.DoNotCount);
    }
    // Provider bookings hand the dialog the IDs of the ticked locations, in the order Book will
    // walk them.
    if (b.ResType == QLatin1String("P")) {
        TStringList ids;
        for (const KalmoraAvailableTimesPageBookingLocal::TLocationEntry &e : AEntries)
            ids.Add(QString::number(e.ID));
        return dialog->AddAppointmentByProvider(&ids, FScheduleSelection.get(), FContext.TreatmentPlanScheduleID,
                                                FContext.ClientID, b.Start, b.End, b.Duration, b.IncidentID, b.FeeID,
                                                b.TreatmentLocationID, b.ClientName, b.Notes);
    }
    return dialog->AddAppointment(FScheduleSelection.get(), FContext.TreatmentPlanScheduleID, FContext.ClientID,
                                  b.Start, b.End, b.Duration, b.IncidentID, b.FeeID, b.TreatmentLocationID,
                                  b.ClientName, b.Notes);
}

// Books one chosen time at one location: the resources of the time there,
// the user's right there, then the booking; what was not booked goes into
// ALines.
void TKalmoraAvailableTimesPage::BookTime(const TBooking &b,
                                          const KalmoraAvailableTimesPageBookingLocal::TLocationEntry &AEntry,
                                          TKalmoraAvailableSchedule &s, QStringList &ALines)
{
    using namespace KalmoraAvailableTimesPageBookingLocal;
    TKalmoraModuleForm *form = Form();
    TBookedAt at;
    // Days[0] is Monday and Days[6] Sunday: DayOfWeek 3 sets Days[2], Wednesday, while 0 and 7
    // both set Days[6]. A dated time has a negative DayOfWeek and leaves all seven flags as they
    // are.
    if (s.DayOfWeek >= 1 && s.DayOfWeek <= 6)
        at.Days[s.DayOfWeek - 1] = true;
    else if (s.DayOfWeek >= 0)
        at.Days[6] = true;

    at.Location = AEntry.ID;
    QString locationName = AEntry.Name;
    if (b.ResType == QLatin1String("P")) {
        // The chosen time carries one resource ID, but the entry may be another location, so the
        // server is asked which resource stands for this provider there. An answer below 1 means
        // there is none, and the time is reported instead of booked.
        at.Provider = VarToInt(form->CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ProviderResourceID"),
                                              {s.ResourceID, AEntry.ID}));
        s.ResourceType = QStringLiteral("P");
        if (at.Provider < 1) {
            // Not silently dropped: the report says which time was not booked.
            ALines << TimeText(s) + QLatin1Char('=') +
                          QStringLiteral("%1 is not scheduled at %2").arg(s.ResourceName, AEntry.Name);
            return;
        }
    } else {
        // The room and equipment entry has ID -1, so the location and its name come from the time
        // itself. Both have to be replaced together, because the refusal below names the location.
        if (at.Location < 1) {
            at.Location = s.LocationID;
            locationName = s.LocationName;
        }
        if (s.ResourceType == QLatin1String("R"))
            at.Room = s.ResourceID;
        else if (s.ResourceType == QLatin1String("E"))
            at.Equipment = s.ResourceID;
    }
    // Checked for each time, since the location can differ from one to the next. A refusal adds
    // its line and returns, and Book's loop goes on with the other times.
    if (!form->Granted(b.Blocking ? BlockingRight : AppointmentRight, KALMORA_PERMISSION_ACCESS, at.Location)) {
        ALines << TimeText(s) + QLatin1Char('=') + QStringLiteral("Access Denied at %1").arg(locationName);
        return;
    }
    if (b.Blocking)
        BookBlockingAt(b, s, at, ALines);
    else
        BookAppointmentAt(b, s, at, ALines);
}

void TKalmoraAvailableTimesPage::BookBlockingAt(const TBooking &b, const TKalmoraAvailableSchedule &s,
                                                const TBookedAt &at, QStringList &ALines)
{
    using namespace KalmoraAvailableTimesPageBookingLocal;
    const QString recurrence = b.Weekly ? QStringLiteral("W") : QStringLiteral("1");
    // The request takes day, minute and duration from the found time s; text, fee and expiry come
    // from b, which is shared by the whole run. The seven day flags were set by BookTime.
    const QString answer = Form()->AddBlocking(
        at.Location, s.AvailableTime, DateToDayNumber(s.StartDate), DateToDayNumber(s.EndDate), s.Duration,
        b.Description, -1, b.FeeID, b.Notes, at.Provider, at.Room, at.Equipment, recurrence, 0, 0, at.Days[0],
        at.Days[1], at.Days[2], at.Days[3], at.Days[4], at.Days[5], at.Days[6], 0, QString(), b.Expiry,
        QStringLiteral("0"), b.DoNotCount, false);
    if (answer.isEmpty()) {
        ALines << TimeText(s) + QLatin1Char('=') + QStringLiteral("Not booked");
        return;
    }
    KalmoraAddConflictLines(ParseJSON(answer).value_or(QJsonObject()), ALines);
}

void TKalmoraAvailableTimesPage::BookAppointmentAt(const TBooking &b, const TKalmoraAvailableSchedule &s,
                                                   const TBookedAt &at, QStringList &ALines)
{
    using namespace KalmoraAvailableTimesPageBookingLocal;
    const QString recurrence = b.Weekly ? QStringLiteral("W") : QStringLiteral("1");
    try {
        // Rooms and equipment leave at.Provider below 1 and skip this question. It stands inside
        // the try, so an error while asking is shown like a failed booking.
        if (at.Provider > 0 && !ResourceAuthorized(b.IncidentID, at.Provider)) {
            ALines << TimeText(s) + QLatin1Char('=') + QStringLiteral("%1 is not authorized").arg(s.ResourceName);
            return;
        }
        const QString answer = Form()->AddAppointment(
            at.Location, b.IncidentID, DateToDayNumber(s.StartDate), DateToDayNumber(s.EndDate), s.AvailableTime,
            s.Duration, false, -1, b.FeeID, FContext.TreatmentPlanScheduleID, FContext.WaitingListID,
            QStringLiteral("P"), b.Notes, at.Provider, at.Room, at.Equipment, recurrence, 0, 0, at.Days[0],
            at.Days[1], at.Days[2], at.Days[3], at.Days[4], at.Days[5], at.Days[6], 0, QString(), b.Expiry,
            QStringLiteral("0"), false, b.TreatmentLocationID, false, false);
        // An empty answer books nothing for this time; the run goes on and
        // keeps what it gathered.
        if (answer.isEmpty()) {
            ALines << TimeText(s) + QLatin1Char('=') + QStringLiteral("Not booked");
            return;
        }
        KalmoraAddConflictLines(ParseJSON(answer).value_or(QJsonObject()), ALines);
    } catch (const EAbort &) {
        // An abort leaves Book as well, so the remaining times are not tried. This handler has to
        // stand before the general one, which would turn the abort into a warning.
        throw;
    } catch (const std::exception &E) {
        // The exception ends here: the user sees a warning for this time, no line is added to
        // ALines, and Book goes on with the next time.
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("New Appointment"),
                                                QStringLiteral("Failed to Book Appointment."),
                                                QStringLiteral("Possible Reason(s):\n\n") +
                                                    ScheduleConflictMessage(E, s.AvailableTime, s.Duration));
    }
}

// The provider may see the incident's client; a payor's refusal is the
// user's to overrule.
bool TKalmoraAvailableTimesPage::ResourceAuthorized(int IncidentID, int ResourceID)
{
    return KalmoraResourceAuthorized(*Form(), IncidentID, ResourceID);
}
