// The start and stop of a new timesheet, also used to move the hours of an
// existing one. Times are minutes after midnight.
#pragma once

#include "Shell/KalmoraDialog.h"

class QLabel;
class QPushButton;
class TKComboBox;

class TKalmoraNewTimeSheetDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraNewTimeSheetDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // A new day: it may start at or before the proposed start and end at or
    // after the proposed stop. True on Continue with the chosen times.
    bool Execute(const QString &ATitle, int Interval, int &StartTime, int &StopTime);
    // Existing hours: every step of the day on both lists.
    bool Adjust(const QString &ATitle, int Interval, int &StartTime, int &StopTime);

    // Closes with OK when both times are chosen, else hints at the missing one.
    void btnContinueClick();

    QLabel *lblTitle = nullptr;
    TKComboBox *cbxStartTime = nullptr;
    TKComboBox *cbxStopTime = nullptr;
    QPushButton *btnContinue = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    bool Run(int &StartTime, int &StopTime);
};
