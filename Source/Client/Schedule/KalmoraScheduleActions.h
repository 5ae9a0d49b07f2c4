// The dialogs the appointment book's client and clinical actions open that
// other parts of the program own (new client, new incident, the ICD-9 to
// ICD-10 conversion, incident measures, a new timesheet, group attendance).
// Each is reached through a hook that the owning part sets when it loads;
// an unset hook makes the action do nothing, as a cancelled dialog would.
#pragma once

#include <QDate>
#include <QString>

#include <functional>

struct TKalmoraScheduleDialogs
{
    // The new client's ID, or 0 or below when cancelled.
    static inline std::function<int(int ALocationID, int AProviderID)> NewClient;
    // The new incident's ID, or 0 or below when cancelled.
    static inline std::function<int(const QString &AClientName, int AClientID, int ALocationID, int AProviderID)>
        NewIncident;
    // True when the incident's diagnoses changed.
    static inline std::function<bool(int AIncidentID)> ICD9ToICD10;
    static inline std::function<void(int AIncidentID)> IncidentMeasure;
    // OK with the start and stop minutes of the new timesheet.
    static inline std::function<bool(const QString &AQuestion, int AInterval, int &AStart, int &AStop)> NewTimeSheet;
    // OK with the attending members' text.
    static inline std::function<bool(int AIncidentID, int AProviderID, const QString &AGroupName, const QDate &ADate,
                                     bool AReadOnly, QString &AMembers)>
        GroupAttendance;
};
