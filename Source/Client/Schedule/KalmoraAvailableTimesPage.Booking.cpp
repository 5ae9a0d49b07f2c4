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

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonObject>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <memory>

namespace KalmoraAvailableTimesPageBookingLocal {

constexpr int AppointmentRight = 21010;
constexpr int BlockingRight = 21013;

struct TLocationEntry
{
    int ID = -1; // -1: the location of each time
    QString Name;
};

// "<day> at <time>", the left side of a conflict line.
QString TimeText(const TKalmoraAvailableSchedule &ASchedule)
{
    return QStringLiteral("%1 at %2")
        .arg(TKalmoraAvailableTimesPage::DayText(ASchedule, QStringLiteral("dddd, mmmm dd, yyyy")),
             FieldFormat::DisplayMinuteOfDay(ASchedule.AvailableTime));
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
    FLastConflictLines.clear();
    if (FScheduleSelection->Count() == 0) {
        ShowHint(grdAvailableTimes, QStringLiteral("Please select date and time first."));
        return;
    }
    TKalmoraModuleForm *form = Form();
    // Times are booked as they were searched: weekly times as weekly series.
    const bool weekly = FSearchedWeekly;
    QDate start, end;
    if (weekly) {
        start = edtAvailableStarting->date();
        end = RangeEnd(start);
    }
    const int duration = edtDuration->value();
    const QString resType = FSearchedResType.isEmpty() ? cbxResourceType->currentData().toString() : FSearchedResType;

    int incidentID = FContext.IncidentID, feeID = 0, treatmentLocationID = -1;
    QString clientName, notes, description;
    bool doNotCount = true;
    QList<TLocationEntry> entries;
    if (resType == QLatin1String("P")) {
        for (int i = 0; i < lstLocations->count(); ++i)
            if (lstLocations->item(i)->checkState() == Qt::Checked)
                entries << TLocationEntry{lstLocations->item(i)->data(Qt::UserRole).toInt(), lstLocations->item(i)->text()};
    } else
        entries << TLocationEntry{};
    {
        auto dialog = std::make_unique<TKalmoraNewScheduleDialogForm>(this);
        bool booked = false;
        if (ABlocking) {
            feeID = cbxFeeCodes->currentData().toInt();
            booked = dialog->AddBlocking(FScheduleSelection.get(), resType, start, end, duration, feeID, description,
                                         notes, doNotCount);
        } else if (resType == QLatin1String("P")) {
            TStringList ids;
            for (const TLocationEntry &e : entries)
                ids.Add(QString::number(e.ID));
            booked = dialog->AddAppointmentByProvider(&ids, FScheduleSelection.get(), FContext.TreatmentPlanScheduleID,
                                                      FContext.ClientID, start, end, duration, incidentID, feeID,
                                                      treatmentLocationID, clientName, notes);
        } else
            booked = dialog->AddAppointment(FScheduleSelection.get(), FContext.TreatmentPlanScheduleID, FContext.ClientID,
                                            start, end, duration, incidentID, feeID, treatmentLocationID, clientName,
                                            notes);
        if (!booked)
            return;
    }

    const double expiry = weekly ? DateToDayNumber(end) : 0;
    QStringList lines;
    for (const TLocationEntry &entry : entries)
        for (int i = 0; i < FScheduleSelection->Count(); ++i) {
            auto *s = static_cast<TKalmoraAvailableSchedule *>(FScheduleSelection->Objects(i));
            bool days[7] = {};
            if (s->DayOfWeek >= 1 && s->DayOfWeek <= 6)
                days[s->DayOfWeek - 1] = true;
            else if (s->DayOfWeek >= 0)
                days[6] = true;

            int location = entry.ID;
            QString locationName = entry.Name;
            int provider = -1, room = -1, equipment = -1;
            if (resType == QLatin1String("P")) {
                provider = VarToInt(form->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ProviderResourceID"),
                                                   {s->ResourceID, entry.ID}));
                s->ResourceType = QStringLiteral("P");
                if (provider < 1) {
                    // Not silently dropped: the report says which time was not booked.
                    lines << TimeText(*s) + QLatin1Char('=') +
                                 QStringLiteral("%1 is not scheduled at %2").arg(s->ResourceName, entry.Name);
                    continue;
                }
            } else {
                if (location < 1) {
                    location = s->LocationID;
                    locationName = s->LocationName;
                }
                if (s->ResourceType == QLatin1String("R"))
                    room = s->ResourceID;
                else if (s->ResourceType == QLatin1String("E"))
                    equipment = s->ResourceID;
            }
            if (!form->Granted(ABlocking ? BlockingRight : AppointmentRight, KALMORA_PERMISSION_ACCESS, location)) {
                lines << TimeText(*s) + QLatin1Char('=') + QStringLiteral("Access Denied at %1").arg(locationName);
                continue;
            }
            const QString recurrence = weekly ? QStringLiteral("W") : QStringLiteral("1");
            if (ABlocking) {
                const QString answer = form->AddBlocking(
                    location, s->AvailableTime, DateToDayNumber(s->StartDate), DateToDayNumber(s->EndDate), s->Duration,
                    description, -1, feeID, notes, provider, room, equipment, recurrence, 0, 0, days[0], days[1],
                    days[2], days[3], days[4], days[5], days[6], 0, QString(), expiry, QStringLiteral("0"), doNotCount,
                    false);
                if (answer.isEmpty()) {
                    lines << TimeText(*s) + QLatin1Char('=') + QStringLiteral("Not booked");
                    continue;
                }
                KalmoraAddConflictLines(ParseJSON(answer).value_or(QJsonObject()), lines);
                continue;
            }
            try {
                if (provider > 0 && !ResourceAuthorized(incidentID, provider)) {
                    lines << TimeText(*s) + QLatin1Char('=') +
                                 QStringLiteral("%1 is not authorized").arg(s->ResourceName);
                    continue;
                }
                const QString answer = form->AddAppointment(
                    location, incidentID, DateToDayNumber(s->StartDate), DateToDayNumber(s->EndDate), s->AvailableTime,
                    s->Duration, false, -1, feeID, FContext.TreatmentPlanScheduleID, FContext.WaitingListID,
                    QStringLiteral("P"), notes, provider, room, equipment, recurrence, 0, 0, days[0], days[1], days[2],
                    days[3], days[4], days[5], days[6], 0, QString(), expiry, QStringLiteral("0"), false,
                    treatmentLocationID, false, false);
                // An empty answer books nothing for this time; the run goes on
                // and keeps what it gathered.
                if (answer.isEmpty()) {
                    lines << TimeText(*s) + QLatin1Char('=') + QStringLiteral("Not booked");
                    continue;
                }
                KalmoraAddConflictLines(ParseJSON(answer).value_or(QJsonObject()), lines);
            } catch (const EAbort &) {
                throw;
            } catch (const std::exception &E) {
                if (KalmoraCustomResources)
                    KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("New Appointment"),
                                                        QStringLiteral("Failed to Book Appointment."),
                                                        QStringLiteral("Possible Reason(s):\n\n") +
                                                            ScheduleConflictMessage(E, s->AvailableTime, s->Duration));
            }
        }
    FLastConflictLines = lines;
    if (!lines.isEmpty())
        form->ShowConflictAppointments(ABlocking ? description : clientName,
                                       lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The provider may see the incident's client; a payor's refusal is the
// user's to overrule.
bool TKalmoraAvailableTimesPage::ResourceAuthorized(int IncidentID, int ResourceID)
{
    return KalmoraResourceAuthorized(*Form(), IncidentID, ResourceID);
}
