// The dialog of a special shift or day off of a resource: a new one over a
// range of dates (the server makes one shift per date) or a change of one
// dated shift. The time lists are the location's day, as on the weekly rows.
#pragma once

#include "Shell/KalmoraDialog.h"
#include "Seams.h"

#include <QDate>
#include <functional>

class QLabel;
class QPushButton;
class TKCalendarEdit;
class TKCheckBox;
class TKComboBox;

class TKalmoraResourceShiftDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraResourceShiftDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // ShiftID above 0 changes that shift (one date); else a new shift over
    // the dates. True when confirmed; then the references hold the choices
    // (times -1 when empty). False without the location's day.
    bool Execute(int LocationID, int ShiftID, const QString &ResourceType, QDate &ShiftStartDate,
                 QDate &ShiftEndDate, int &StartTime, int &EndTime, bool &DayOff, bool &ReplaceExisting,
                 bool &ApplyToOtherLocations);

    // The OK checks; true closes the dialog with OK.
    bool CheckInput();
    void btnOKClick();
    // Leaving the start date: an end date before it follows it.
    void StartDateExit();
    // "Not available at all" clears and disables the times.
    void DayOffClick();

    TModalResult ShowModal() override;

    // The warning of the last refused OK (empty after a passed one).
    QString LastWarning;

    QLabel *lblTitle = nullptr;
    QLabel *lblStartDate = nullptr;
    QLabel *lblEndDate = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    TKComboBox *cbxStartTime = nullptr;
    TKComboBox *cbxEndTime = nullptr;
    TKCheckBox *chkDayOff = nullptr;
    TKCheckBox *chkReplaceExisting = nullptr;
    TKCheckBox *chkApplyToOtherLocations = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    bool Refuse(QWidget *AControl, const QString &AMessage);
    static int TimeOf(TKComboBox *ABox);
};

namespace KalmoraScheduleSeams {
// The resource shift dialog's modal run; tests answer it in place of a user.
constexpr TSeam<TModalResult(TKalmoraResourceShiftDialogForm &)> ResourceShiftDialogModal{
    "Schedule.ResourceShiftDialog.Modal"};
} // namespace KalmoraScheduleSeams
