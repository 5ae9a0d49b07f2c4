/*
 * Collects the dates, times and options of one special shift in a modal form and hands them back
 * through the caller's references. Execute loads the location's day, fills the controls, waits in
 * ShowModal and reads the controls again after an OK. The OK button closes the form only when
 * CheckInput passes, so Execute reads values that were already checked. A time is held in its box
 * as number text and read by TimeOf, where -1 stands for an empty box. DayOffClick serves both the
 * user's click and Execute's set-up, which keeps the time boxes in step with the day-off tick.
 */
#include "KalmoraResourceShiftDialog.h"
#include "KalmoraResourceDetailModule.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "FormControls/OrbelCheckBox.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "ListControls/OrbelComboBox.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>


TKalmoraResourceShiftDialogForm::TKalmoraResourceShiftDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraResourceShiftDialogForm"));
    setWindowTitle(QStringLiteral("Special Shift"));
    auto *column = NewDialogStripColumn(this, &lblTitle, QStringLiteral("New Special Shift"));
    auto *grid = new QGridLayout;
    column->addLayout(grid);
    lblStartDate = new QLabel(QStringLiteral(" Start Date"), this);
    edtStartDate = new TKCalendarEdit(this);
    edtStartDate->setObjectName(QStringLiteral("edtStartDate"));
    lblEndDate = new QLabel(QStringLiteral(" End Date"), this);
    edtEndDate = new TKCalendarEdit(this);
    edtEndDate->setObjectName(QStringLiteral("edtEndDate"));
    cbxStartTime = new TKComboBox(this);
    cbxStartTime->setObjectName(QStringLiteral("cbxStartTime"));
    cbxEndTime = new TKComboBox(this);
    cbxEndTime->setObjectName(QStringLiteral("cbxEndTime"));
    lblStartDate->setBuddy(edtStartDate);
    lblEndDate->setBuddy(edtEndDate);
    grid->addWidget(lblStartDate, 0, 0);
    grid->addWidget(edtStartDate, 0, 1);
    grid->addWidget(lblEndDate, 1, 0);
    grid->addWidget(edtEndDate, 1, 1);
    KalmoraAddCaptionedRow(grid, 2, 0, QStringLiteral(" Start Time"), cbxStartTime);
    KalmoraAddCaptionedRow(grid, 3, 0, QStringLiteral(" End Time"), cbxEndTime);
    const auto check = [this, column](const char *AName, const char *ACaption) {
        auto *box = new TKCheckBox(this);
        box->setObjectName(QString::fromLatin1(AName));
        box->SetCaption(QString::fromLatin1(ACaption));
        box->setMinimumHeight(22);
        column->addWidget(box);
        return box;
    };
    chkDayOff = check("chkDayOff", "Not available at all");
    chkReplaceExisting = check("chkReplaceExisting", "Replace existing ones");
    chkApplyToOtherLocations = check("chkApplyToOtherLocations", "Apply to other locations");
    // Both handlers call public methods of the form, so the same steps can be run without a mouse
    // or a focus change.
    chkDayOff->OnClick = [this](QObject *) { DayOffClick(); };
    edtStartDate->OnExit = [this](QObject *) { StartDateExit(); };

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);
    // OK goes through btnOKClick rather than setting the result here, because a refused input has
    // to leave the dialog open. Cancel sets its result without any check.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    resize(340, 280);
}

TModalResult TKalmoraResourceShiftDialogForm::ShowModal()
{
    // The default answer names the base class explicitly. A plain ShowModal call would dispatch to
    // this override again and recurse without end.
    return Seams::Call(KalmoraScheduleSeams::ResourceShiftDialogModal,
                      [](TKalmoraResourceShiftDialogForm &F) { return F.TKalmoraDialogForm::ShowModal(); }, *this);
}

int TKalmoraResourceShiftDialogForm::TimeOf(TKComboBox *ABox)
{
    // The text "540" gives 540, while an empty or non-numeric text gives -1. Since 0 is a valid
    // time, callers have to test for >= 0 and not for > 0.
    const QString value = ABox->AsValue();
    bool ok = false;
    const int minute = value.toInt(&ok);
    return ok && !value.isEmpty() ? minute : -1;
}

bool TKalmoraResourceShiftDialogForm::Refuse(QWidget *AControl, const QString &AMessage)
{
    // The text is stored before the visibility test, so it can be read even when the form is not
    // on the screen and no hint appears. The constant false result lets CheckInput refuse and
    // return in one statement.
    LastWarning = AMessage;
    if (KalmoraGlobalResources && isVisible())
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AMessage, QString());
    return false;
}

bool TKalmoraResourceShiftDialogForm::CheckInput()
{
    LastWarning.clear();
    if (!edtStartDate->AsDate().isValid())
        return Refuse(edtStartDate, QStringLiteral("Shift start date is missing."));
    // isVisibleTo asks whether the field was hidden explicitly, not whether the form is on the
    // screen now. An edit hides the end date, so its check is skipped there.
    if (edtEndDate->isVisibleTo(this) && !edtEndDate->AsDate().isValid())
        return Refuse(edtEndDate, QStringLiteral("Shift end date is missing."));
    const int start = TimeOf(cbxStartTime);
    const int end = TimeOf(cbxEndTime);
    // The order is tested only when both times are set: 540 to 480 is refused, 540 to 540 passes.
    // Missing times are left to the checks below, which a day off does not reach.
    if (start >= 0 && end >= 0 && end < start)
        return Refuse(cbxEndTime, QStringLiteral("Shift end time can not be earlier than shift start time."));
    if (chkDayOff->Checked())
        return true;
    if (start < 0)
        return Refuse(cbxStartTime, QStringLiteral("Start time is missing"));
    if (end < 0)
        return Refuse(cbxEndTime, QStringLiteral("End time is missing."));
    return true;
}

void TKalmoraResourceShiftDialogForm::btnOKClick()
{
    if (CheckInput())
        SetModalResult(mrOk);
}

void TKalmoraResourceShiftDialogForm::StartDateExit()
{
    // With a start of 12 March and an end of 10 March the end becomes 12 March. A later end stays,
    // and so does everything when either date is missing or invalid.
    const QDate start = edtStartDate->AsDate();
    if (start.isValid() && edtEndDate->AsDate().isValid() && start > edtEndDate->AsDate())
        edtEndDate->SetAsDate(start);
}

void TKalmoraResourceShiftDialogForm::DayOffClick()
{
    const bool off = chkDayOff->Checked();
    // Ticking clears the times as well as disabling them, so TimeOf returns -1 for both on OK.
    // Unticking enables the boxes again but does not bring the old times back.
    if (off) {
        cbxStartTime->ChangeValue(QString());
        cbxEndTime->ChangeValue(QString());
    }
    cbxStartTime->setEnabled(!off);
    cbxEndTime->setEnabled(!off);
}

bool TKalmoraResourceShiftDialogForm::Execute(int LocationID, int ShiftID, const QString &ResourceType,
                                              QDate &ShiftStartDate, QDate &ShiftEndDate, int &StartTime,
                                              int &EndTime, bool &DayOff, bool &ReplaceExisting,
                                              bool &ApplyToOtherLocations)
{
    // The other-locations choice is offered for type "P" alone; the read after OK tests the box's
    // visibility, so a hidden one counts as not ticked.
    chkApplyToOtherLocations->setVisible(ResourceType == QLatin1String("P"));
    std::unique_ptr<TDataSet> day(OpenQuery(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("LOCATION_SCHEDULE"),
                                            {QStringLiteral("LocationID")}, {LocationID}));
    if (!day)
        return false;
    // A location without a schedule row still gets a time list, built from 0, 0 and an interval of
    // 15. Only a failed query ends Execute.
    const bool known = !day->IsEmpty();
    const QStringList times = TKalmoraResourceDetailModuleForm::ScheduleTimeList(
        known ? day->FieldByName(QStringLiteral("START_TIME"))->AsInteger() : 0,
        known ? day->FieldByName(QStringLiteral("END_TIME"))->AsInteger() : 0,
        known ? day->FieldByName(QStringLiteral("APPOINTMENT_LABEL_INTERVAL"))->AsInteger() : 15);
    // The data set is released here so that it is not held open while the user works in the
    // dialog.
    day.reset();
    cbxStartTime->SetItems(times);
    cbxEndTime->SetItems(times);

    lblTitle->setText(QStringLiteral("New Special Shift"));
    edtStartDate->SetAsDate(ShiftStartDate.isValid() ? ShiftStartDate : QDate::currentDate());
    edtEndDate->SetAsDate(ShiftEndDate.isValid() ? ShiftEndDate : QDate::currentDate());
    chkDayOff->SetChecked(DayOff);
    const bool edit = ShiftID > 0;
    // Incoming times are used only for an edit that is not a day off. A new shift ignores
    // StartTime and EndTime, whatever the caller passed.
    if (edit && !DayOff) {
        cbxStartTime->SetAsValue(StartTime >= 0 ? QString::number(StartTime) : QString());
        cbxEndTime->SetAsValue(EndTime >= 0 ? QString::number(EndTime) : QString());
    }
    // This runs after the tick and the times are set, so that a day off ends with empty, disabled
    // boxes.
    DayOffClick();
    if (edit) {
        lblTitle->setText(QStringLiteral("Edit Special Shift"));
        lblStartDate->setText(QStringLiteral(" Shift Date"));
        lblEndDate->hide();
        edtEndDate->hide();
        chkReplaceExisting->hide();
        chkApplyToOtherLocations->hide();
    }
    // Leaving here keeps all of the caller's references as they were; they are written only below.
    if (ShowModal() != mrOk)
        return false;
    ShiftStartDate = edtStartDate->AsDate();
    // An edit covers one date, so the hidden end date is not read and the start date is returned
    // twice. The two options below are forced to false for the same reason.
    ShiftEndDate = edit ? ShiftStartDate : edtEndDate->AsDate();
    StartTime = TimeOf(cbxStartTime);
    EndTime = TimeOf(cbxEndTime);
    ReplaceExisting = !edit && chkReplaceExisting->Checked();
    ApplyToOtherLocations = !edit && chkApplyToOtherLocations->isVisibleTo(this) && chkApplyToOtherLocations->Checked();
    DayOff = chkDayOff->Checked();
    return true;
}
