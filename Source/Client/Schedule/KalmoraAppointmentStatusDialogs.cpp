/*
 * Builds three modal dialogs in code and runs them for a caller that gets the user's choices back
 * through reference parameters. Each form follows one path: the constructor lays out the controls
 * and wires their handlers, then Execute fills the controls from its arguments, runs ShowModal and
 * takes the choices back only when the accepting button was the answer. ShowModal goes through a
 * seam, so a run can be answered without a user. The helpers at the top make the labels, check
 * boxes and button rows the constructors use, and the loop at the end repeats a question until its
 * note has text.
 */
#include "KalmoraAppointmentStatusDialogs.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "Finally.h"
#include "FormControls/OrbelCheckBox.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellCheck.h"
#include "ListControls/OrbelComboBox.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "FieldFormat.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraAppointmentStatusDialogsLocal {

// The label's own font is copied and only made bold, so its family and size stay as they were;
// AParent owns the label.
QLabel *BoldLabel(const QString &AText, QWidget *AParent, const char *AName)
{
    auto *l = new QLabel(AText, AParent);
    l->setObjectName(QString::fromLatin1(AName));
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    return l;
}

// One button of a row. Button refers to the form's own pointer (btnOK, btnYes), so ButtonRow fills
// the member through it and the constructor has nothing to assign afterwards.
struct TButton
{
    QPushButton *&Button;
    const char *Caption, *Name;
    TModalResult Result;
};

// The dialog's buttons at the bottom right, each giving its result; the
// default one is ADefault (an index).
void ButtonRow(TKalmoraDialogForm *ADialog, QVBoxLayout *AColumn, std::initializer_list<TButton> AButtons, int ADefault)
{
    auto *row = new QHBoxLayout;
    // The stretch stands first and takes the spare width, which pushes the buttons to the right.
    row->addStretch(1);
    int i = 0;
    for (const TButton &b : AButtons) {
        b.Button = new QPushButton(QString::fromLatin1(b.Caption), ADialog);
        b.Button->setObjectName(QString::fromLatin1(b.Name));
        // i counts the buttons as they are made: with ADefault 1 the second of the list becomes
        // the default.
        b.Button->setDefault(i++ == ADefault);
        row->addWidget(b.Button);
        // Copied for the click handler, because b refers to an entry of the initializer list,
        // which is gone long before a click.
        const TModalResult result = b.Result;
        QObject::connect(b.Button, &QPushButton::clicked, ADialog, [ADialog, result] { ADialog->SetModalResult(result); });
    }
    AColumn->addLayout(row);
}

TKCheckBox *Check(const QString &ACaption, QWidget *AParent, const char *AName)
{
    auto *c = new TKCheckBox(AParent);
    c->setObjectName(QString::fromLatin1(AName));
    c->SetCaption(ACaption);
    c->setMinimumHeight(22);
    return c;
}

} // namespace KalmoraAppointmentStatusDialogsLocal

// ---------------------------------------------------------------------------
// Notes


TKalmoraAppointmentNotesDialogForm::TKalmoraAppointmentNotesDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    using namespace KalmoraAppointmentStatusDialogsLocal;
    setObjectName(QStringLiteral("KalmoraAppointmentNotesDialogForm"));
    setWindowTitle(QStringLiteral("Notes"));
    auto *column = NewDialogStripColumn(this, &lblTitle);
    lblDate = new QLabel(this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    column->addWidget(lblDate);
    auto *reason = new QHBoxLayout;
    lblReason = new QLabel(this);
    lblReason->setObjectName(QStringLiteral("lblReason"));
    cbxReasons = new TKComboBox(this);
    cbxReasons->setObjectName(QStringLiteral("cbxReasons"));
    cbxReasons->OnListItemChange = [this](QObject *, const QString &) { ReasonChange(); };
    lblReason->setBuddy(cbxReasons);
    reason->addWidget(lblReason);
    reason->addWidget(cbxReasons, 1);
    column->addLayout(reason);
    memNotes = new TKMemo(this);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    memNotes->SetMaxLength(1024);
    memNotes->SetScrollBars(TScrollStyle::ssVertical);
    lblTitle->setBuddy(memNotes);
    column->addWidget(memNotes, 1);
    chkContactLog = Check(QStringLiteral("Add to client contact log"), this, "chkContactLog");
    chkTextMessage = Check(QStringLiteral("Text provider"), this, "chkTextMessage");
    column->addWidget(chkContactLog);
    column->addWidget(chkTextMessage);
    ButtonRow(this, column, {{btnOK, "OK", "btnOK", mrOk}, {btnCancel, "Cancel", "btnCancel", mrCancel}}, 0);
    resize(420, 320);
}

TModalResult TKalmoraAppointmentNotesDialogForm::ShowModal()
{
    // The lambda names the base class's ShowModal outright; a plain virtual call would come back
    // to this override.
    return Seams::Call(KalmoraScheduleSeams::AppointmentNotesDialogModal, [](TKalmoraAppointmentNotesDialogForm &F) { return F.TKalmoraDialogForm::ShowModal(); },
                      *this);
}

// Shows a note and takes it back. Notes, AddToContactLog and ATextMessage are both starting values
// and results; on any answer but OK they keep what the caller passed. ReadOnly turns the dialog
// into a mere view, with OK disabled and both boxes hidden.
bool TKalmoraAppointmentNotesDialogForm::Execute(const QString &ATitle, const QString &AReason, bool AllowContactLog,
                                                 bool AllowTextMessage, QString &Notes, bool &AddToContactLog,
                                                 bool &ATextMessage, const QDateTime &NoteDate,
                                                 const QString &NoteUserName, bool RequireReason, bool ReadOnly)
{
    // Cleared first, so a form run again without a date does not show the line of its previous
    // run; the text alone then decides whether the label is seen.
    lblDate->clear();
    if (NoteDate.isValid()) {
        const QString date = FieldFormat::DisplayDate(NoteDate.date());
        // Date and name go into one arg call, which replaces both in a single pass, so a user name
        // holding a percent sign and a digit is not taken for a place marker.
        lblDate->setText(NoteUserName.isEmpty() ? QStringLiteral("Created on %1").arg(date)
                                                : QStringLiteral("Created on %1 by %2").arg(date, NoteUserName));
    }
    lblDate->setVisible(!lblDate->text().isEmpty());
    lblTitle->setText(ATitle);
    memNotes->SetAsValue(Notes);
    lblReason->setText(AReason + QStringLiteral(" Reason"));
    // without the reason list the memo takes its room
    lblReason->setVisible(RequireReason);
    cbxReasons->setVisible(RequireReason);
    if (RequireReason) {
        // Holds ReasonChange back while the list is filled, so a change reported by the filling
        // cannot add text to the note.
        FUpdating = true;
        // The reasons come as one text with a line for each; empty lines are skipped, so
        // "A\r\n\r\nB" gives two entries.
        cbxReasons->SetItems(VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("AppointmentReasons")))
                                 .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
        FUpdating = false;
    }
    memNotes->SetReadOnly(ReadOnly);
    btnOK->setEnabled(!ReadOnly);
    chkContactLog->setVisible(AllowContactLog && !ReadOnly);
    // Set even while the box is hidden, so AddToContactLog then comes back from an OK as it was
    // passed. The text-message box differs: hidden, it answers false.
    chkContactLog->SetChecked(AddToContactLog);
    chkTextMessage->setVisible(AllowTextMessage && !ReadOnly);
    // isHidden rather than isVisible: before the dialog is on screen no child counts as visible,
    // while isHidden tells whether this box itself was turned off. The same holds after the run,
    // when the form has closed again.
    if (!chkTextMessage->isHidden())
        chkTextMessage->SetChecked(ATextMessage);
    if (KalmoraGlobalResources && KalmoraGlobalResources->SpellCheck())
        KalmoraGlobalResources->SpellCheck()->AttachEdit(memNotes);
    // Detaches the memo on each way out, be it OK, Cancel or an exception, and asks for the spell
    // checker anew instead of relying on the check made before the run.
    TFinally detach{[this] {
        if (KalmoraGlobalResources && KalmoraGlobalResources->SpellCheck())
            KalmoraGlobalResources->SpellCheck()->DetachEdit(memNotes);
    }};
    if (ShowModal() != mrOk)
        return false;
    Notes = memNotes->AsValue();
    AddToContactLog = chkContactLog->Checked();
    ATextMessage = !chkTextMessage->isHidden() && chkTextMessage->Checked();
    return true;
}

// Looks up the text behind the chosen reason's number and appends it, keeping what is already
// typed. Choosing a second reason adds to the first: "Ill" and then "Moved" leave two lines.
void TKalmoraAppointmentNotesDialogForm::ReasonChange()
{
    if (FUpdating || !cbxReasons->ValueExists())
        return;
    const QString text = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("AppointmentReason"),
                                           {cbxReasons->AsInteger()}));
    // A reason without a text leaves the note as it is, with no empty line added.
    if (text.isEmpty())
        return;
    const QString notes = memNotes->AsValue();
    // The line break goes in only between two texts, so an empty note does not start with a blank
    // line.
    memNotes->SetAsValue(notes.isEmpty() ? text : notes + QStringLiteral("\r\n") + text);
}

// ---------------------------------------------------------------------------
// Check-in and check-out time


TKalmoraCheckInOutTimeDialogForm::TKalmoraCheckInOutTimeDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    using namespace KalmoraAppointmentStatusDialogsLocal;
    setObjectName(QStringLiteral("KalmoraCheckInOutTimeDialogForm"));
    setWindowTitle(QStringLiteral("Check-in/Check-out time"));
    auto *column = NewDialogStripColumn(this, &lblTitle, QStringLiteral("Check-in/Check-out time"));
    edtTime = new TKTimeEdit(this);
    edtTime->setObjectName(QStringLiteral("edtTime"));
    lblTitle->setBuddy(edtTime);
    column->addWidget(edtTime);
    // The example reads in the settings' clock.
    const bool twelveHour = FieldFormat::WithSettingsClock(QStringLiteral("hh:nn am/pm")) == QLatin1String("hh:nn am/pm");
    // One sample lies before noon and one after it, so the hint shows how both halves of the day
    // are typed and read.
    column->addWidget(new QLabel(twelveHour ? QStringLiteral("e.g. 0415 is 04:15am, 1620 is 04:20pm")
                                            : QStringLiteral("e.g. 0415 is %1, 1620 is %2")
                                                  .arg(FieldFormat::DisplayTime(QTime(4, 15)),
                                                       FieldFormat::DisplayTime(QTime(16, 20))),
                                 this));
    ButtonRow(this, column, {{btnOK, "OK", "btnOK", mrOk}, {btnCancel, "Cancel", "btnCancel", mrCancel}}, 0);
    // A click on OK leaves the focus in the time, so OK sees what was typed
    // (leaving the edit would put the time at entry back).
    btnOK->setFocusPolicy(Qt::TabFocus);
    // Enter on typed digits ("0855") puts them in the time's form and answers
    // OK at once, as it does on a time left as it was: one Enter, not two.
    edtTime->OnKeyPress = [this](QObject *, QChar &AKey) {
        // Digits that make no time leave the key to the edit. For a valid text the key is taken
        // away, as the dialog is already answered.
        if (AKey == QLatin1Char('\r') && edtTime->IsTextValid()) {
            AKey = QChar();
            SetModalResult(mrOk);
        }
    };
    resize(280, 140);
}

bool TKalmoraCheckInOutTimeDialogForm::CloseQuery()
{
    // Only OK is held back; Cancel closes the form whatever the edit contains. Returning false
    // keeps the dialog open for a correction.
    if (ModalResult() == mrOk && !edtTime->IsTextValid()) {
        edtTime->ShowValidationHint();
        return false;
    }
    return TKalmoraDialogForm::CloseQuery();
}

TModalResult TKalmoraCheckInOutTimeDialogForm::ShowModal()
{
    return Seams::Call(KalmoraScheduleSeams::CheckInOutTimeDialogModal, [](TKalmoraCheckInOutTimeDialogForm &F) { return F.TKalmoraDialogForm::ShowModal(); },
                      *this);
}

// Asks for a time of day under ACaption, which serves as both window title and label. TimeStamp is
// only a result: its old value is not shown, and it stays untouched unless OK is the answer.
bool TKalmoraCheckInOutTimeDialogForm::Execute(const QString &ACaption, QTime &TimeStamp)
{
    setWindowTitle(ACaption);
    lblTitle->setText(ACaption);
    edtTime->SetAsDateTime(QDateTime(QDate::currentDate(), QTime::currentTime()));
    if (ShowModal() != mrOk)
        return false;
    bool ok = false;
    // The value is the minutes since midnight as text: 04:15 is "255", and 60 * 255 seconds after
    // midnight give 04:15 again. An empty field makes no number, so ok is false and the result is
    // midnight.
    const int minutes = edtTime->AsValue().toInt(&ok);
    TimeStamp = QTime(0, 0).addSecs(ok ? 60 * minutes : 0);
    return true;
}

// ---------------------------------------------------------------------------
// Deletion


TKalmoraDeleteAppointmentDialogForm::TKalmoraDeleteAppointmentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    using namespace KalmoraAppointmentStatusDialogsLocal;
    setObjectName(QStringLiteral("KalmoraDeleteAppointmentDialogForm"));
    setWindowTitle(QStringLiteral("Delete Appointment"));
    auto *column = NewDialogStripColumn(this);
    lblQuestion = BoldLabel(QStringLiteral("Are you sure that you want to delete the appointment(s)?"), this,
                            "lblQuestion");
    lblQuestion->setWordWrap(true);
    column->addWidget(lblQuestion);
    auto *recurrence = new QHBoxLayout;
    // The box's caption runs on into the date it asks for: its last word
    // names the date edit.
    chkDeleteRecurrence = Check(QStringLiteral("Delete all recurrences"), this, "chkDeleteRecurrence");
    edtEndDate = new TKCalendarEdit(this);
    edtEndDate->setObjectName(QStringLiteral("edtEndDate"));
    recurrence->addWidget(chkDeleteRecurrence);
    // The caption is kept so that Execute can hide it together with its edit.
    lblUntil = KalmoraAddCaptioned(recurrence, QStringLiteral("until"), edtEndDate);
    column->addLayout(recurrence);
    lblNote = new QLabel(QStringLiteral("Note: Leave date blank if you want to delete all recurrences"), this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    column->addWidget(lblNote);
    chkDeleteRecurrence->OnChange = [this](QObject *) { RecurrenceClick(); };
    // Enter and Escape both answer No
    ButtonRow(this, column, {{btnYes, "Yes", "btnYes", mrYes}, {btnNo, "No", "btnNo", mrNo}}, 1);
    resize(400, 150);
}

TModalResult TKalmoraDeleteAppointmentDialogForm::ShowModal()
{
    return Seams::Call(KalmoraScheduleSeams::DeleteAppointmentDialogModal, [](TKalmoraDeleteAppointmentDialogForm &F) { return F.TKalmoraDialogForm::ShowModal(); },
                      *this);
}

// Brings the date and the note in line with the box. Clearing the box also empties the date, so a
// date typed earlier does not return when the box is ticked again.
void TKalmoraDeleteAppointmentDialogForm::RecurrenceClick()
{
    const bool on = chkDeleteRecurrence->Checked();
    edtEndDate->setEnabled(on);
    if (!on)
        edtEndDate->SetAsDate(QDate());
    // The box can be ticked yet hidden, when the caller passes DeleteRecurrence as true without
    // asking for recurrences; the note then stays away too.
    lblNote->setVisible(on && !chkDeleteRecurrence->isHidden());
}

// EndDate is reset before the question, so it is invalid after a No as well, while
// DeleteRecurrence changes only on Yes.
bool TKalmoraDeleteAppointmentDialogForm::Execute(const QString &Description, bool AskForRecurrence,
                                                  bool &DeleteRecurrence, QDate &EndDate)
{
    EndDate = QDate();
    if (!Description.isEmpty())
        lblQuestion->setText(QStringLiteral("Are you sure that you want to delete the appointment for %1?").arg(Description));
    chkDeleteRecurrence->setVisible(AskForRecurrence);
    edtEndDate->setVisible(AskForRecurrence);
    lblUntil->setVisible(AskForRecurrence);
    chkDeleteRecurrence->SetChecked(DeleteRecurrence);
    edtEndDate->setEnabled(false);
    // Called directly because setting the box to the state it already has need not report a
    // change. It must follow the visibility calls above, since it reads whether the box is hidden.
    RecurrenceClick();
    if (ShowModal() != mrYes)
        return false;
    DeleteRecurrence = chkDeleteRecurrence->Checked();
    // The date counts only with the box ticked; otherwise EndDate keeps the invalid date set at
    // the start.
    if (DeleteRecurrence)
        EndDate = edtEndDate->AsDate();
    return true;
}

// ANote must refer to the very variable that AAsk writes to: it is read again after each round,
// and a copy would stay blank and keep the loop going.
bool KalmoraAskForNonBlankNote(const QString &ANote, const std::function<bool()> &AAsk, const QString &AWarnTitle,
                               const QString &AWarnInstruction, const QString &AWarnContent)
{
    for (;;) {
        if (!AAsk())
            return false;
        // Blanks and line breaks alone do not count as a note.
        if (!ANote.trimmed().isEmpty())
            return true;
        // Without the resources object the question simply comes again, with no warning in
        // between.
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtWarning, AWarnTitle, AWarnInstruction, AWarnContent);
    }
}
