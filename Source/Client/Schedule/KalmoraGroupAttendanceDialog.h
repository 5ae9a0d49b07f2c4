// Which members of a therapy group attended its session of a day. Opened
// from the appointment book and from the timesheet editor.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <QDate>

class QLabel;
class QListWidget;
class QPushButton;

class TKalmoraGroupAttendanceDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraGroupAttendanceDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // True on OK; AGroupMembers then holds the ticked members' IDs, comma
    // separated in list order. False without showing when the appointment
    // is not a group's.
    bool Execute(int AIncidentID, int AProviderID, const QString &AGroupName, const QDate &ADate, bool AReadOnly,
                 QString &AGroupMembers);
    // Ticks or unticks every member (not while read-only).
    void CheckAll(bool AChecked);
    QString TickedMembers() const;
    // The activities and goals of the selected (ticked) member, a client.
    void actActivityAndGoalsExecute();

    QLabel *lblTitle = nullptr;
    QListWidget *lstGroupMembers = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnActivityAndGoals = nullptr;

private:
    bool FReadOnly = false;
    QDate FScheduleDate;
    int FProviderID = 0;
};
