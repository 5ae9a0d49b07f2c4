// The dialogs the appointment book's client and clinical actions open that
// other parts of the program own (new client, new incident, the ICD-9 to
// ICD-10 conversion, incident measures, a new timesheet, group attendance).
// Each is a seam the owning part sets when it loads; an unset seam makes the
// action do nothing, as a cancelled dialog would.
#pragma once

#include "Seams.h"

#include <QDate>
#include <QString>

namespace KalmoraScheduleSeams {
// The new client's ID, or 0 or below when cancelled.
constexpr TSeam<int(int ALocationID, int AProviderID)> NewClient{"Schedule.Dialogs.NewClient"};
// The new incident's ID, or 0 or below when cancelled.
constexpr TSeam<int(const QString &AClientName, int AClientID, int ALocationID, int AProviderID)> NewIncident{
    "Schedule.Dialogs.NewIncident"};
// True when the incident's diagnoses changed.
constexpr TSeam<bool(int AIncidentID)> ICD9ToICD10{"Schedule.Dialogs.ICD9ToICD10"};
constexpr TSeam<void(int AIncidentID)> IncidentMeasure{"Schedule.Dialogs.IncidentMeasure"};
// OK with the start and stop minutes of the new timesheet.
constexpr TSeam<bool(const QString &AQuestion, int AInterval, int &AStart, int &AStop)> NewTimeSheet{
    "Schedule.Dialogs.NewTimeSheet"};
// OK with the attending members' text.
constexpr TSeam<bool(int AIncidentID, int AProviderID, const QString &AGroupName, const QDate &ADate, bool AReadOnly,
                     QString &AMembers)>
    GroupAttendance{"Schedule.Dialogs.GroupAttendance"};
} // namespace KalmoraScheduleSeams
