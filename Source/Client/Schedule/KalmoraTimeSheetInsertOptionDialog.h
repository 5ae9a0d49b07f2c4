// Time blocks added to a timesheet: where they start, how long they run (in
// whole blocks, within the timesheet's hours) and, optionally, the client/
// incident and fee they carry. Times are minutes after midnight.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <QStringList>

class QLabel;
class QPushButton;
class TKComboBox;
class TKSpinEdit;

class TKalmoraTimeSheetInsertOptionDialog : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraTimeSheetInsertOptionDialog(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // True on OK with the start, the duration rounded up to whole blocks and
    // the chosen incident and fee (-1 when none). False without showing when
    // the timesheet is not found.
    bool Execute(int ATimesheetHeaderID, const QStringList &AFeeCodes, const QStringList &AIncidents, int &AStartTime,
                 int &ADuration, int &AIncidentID, int &AFeeID);
    // Closes with OK when the blocks fit the timesheet, else hints at the fault.
    void btnOKClick();
    // The duration as whole blocks.
    int RoundedDuration() const;

    QLabel *lblTitle = nullptr;
    TKComboBox *cbxStartTime = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    TKComboBox *cbxFeeCodes = nullptr;
    TKSpinEdit *edtDuration = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    int FEndTime = 0;
    int FInterval = 15;
};
