// The small dialogs of the appointment book's state changes: the note of a
// cancellation, no-show, hold or rebooking (and of an appointment or a day),
// the check-in or check-out time, and the question before a deletion.
#pragma once

#include "Shell/KalmoraDialog.h"
#include "Seams.h"

#include <QDateTime>
#include <functional>

class QLabel;
class QPushButton;
class TKCalendarEdit;
class TKCheckBox;
class TKComboBox;
class TKMemo;
class TKTimeEdit;

class TKalmoraAppointmentNotesDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraAppointmentNotesDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // True for OK; then Notes, AddToContactLog and ATextMessage hold the
    // choices (the text box false while hidden).
    bool Execute(const QString &ATitle, const QString &AReason, bool AllowContactLog, bool AllowTextMessage,
                 QString &Notes, bool &AddToContactLog, bool &ATextMessage, const QDateTime &NoteDate,
                 const QString &NoteUserName, bool RequireReason, bool ReadOnly);
    // A chosen reason's text is added as the memo's last line.
    void ReasonChange();

    TModalResult ShowModal() override;

    QLabel *lblTitle = nullptr;
    QLabel *lblDate = nullptr;
    QLabel *lblReason = nullptr;
    TKComboBox *cbxReasons = nullptr;
    TKMemo *memNotes = nullptr;
    TKCheckBox *chkContactLog = nullptr;
    TKCheckBox *chkTextMessage = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

class TKalmoraCheckInOutTimeDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraCheckInOutTimeDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // True for OK; TimeStamp is then the time of day entered (midnight for
    // an empty field).
    bool Execute(const QString &ACaption, QTime &TimeStamp);

    TModalResult ShowModal() override;
    // OK with digits that make no time is refused with the edit's hint.
    bool CloseQuery() override;

    QLabel *lblTitle = nullptr;
    TKTimeEdit *edtTime = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

class TKalmoraDeleteAppointmentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraDeleteAppointmentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // True only for Yes; then DeleteRecurrence is the box and EndDate its
    // date (invalid when blank: every recurrence).
    bool Execute(const QString &Description, bool AskForRecurrence, bool &DeleteRecurrence, QDate &EndDate);
    void RecurrenceClick();

    TModalResult ShowModal() override;

    QLabel *lblQuestion = nullptr;
    TKCheckBox *chkDeleteRecurrence = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QLabel *lblNote = nullptr;
    QLabel *lblUntil = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnNo = nullptr;
};

// Asks for a note until it is not blank: AAsk runs the notes dialog on ANote
// (false when the user cancelled); a blank note gets the warning and is asked
// again. False when the user cancelled.
bool KalmoraAskForNonBlankNote(const QString &ANote, const std::function<bool()> &AAsk, const QString &AWarnTitle,
                               const QString &AWarnInstruction, const QString &AWarnContent);

namespace KalmoraScheduleSeams {
// The modal runs of the status dialogs; tests answer them in place of a user.
constexpr TSeam<TModalResult(TKalmoraAppointmentNotesDialogForm &)> AppointmentNotesDialogModal{
    "Schedule.AppointmentNotesDialog.Modal"};
constexpr TSeam<TModalResult(TKalmoraCheckInOutTimeDialogForm &)> CheckInOutTimeDialogModal{
    "Schedule.CheckInOutTimeDialog.Modal"};
constexpr TSeam<TModalResult(TKalmoraDeleteAppointmentDialogForm &)> DeleteAppointmentDialogModal{
    "Schedule.DeleteAppointmentDialog.Modal"};
} // namespace KalmoraScheduleSeams
