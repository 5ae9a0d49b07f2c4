/*
 * Asks where new time blocks in a timesheet start, how long they run, and which incident and fee
 * they carry. Execute reads the timesheet's hours and block length from the server, fills the
 * controls and shows the dialog. The OK button closes it only when btnOKClick finds the entries
 * complete and within the hours. RoundedDuration serves both that check and the returned value, so
 * what was checked is what the caller gets.
 */
#include "KalmoraTimeSheetInsertOptionDialog.h"

#include "DB.h"
#include "Editors/OrbelSpinEdit.h"
#include "FieldFormat.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelLabel.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraTimeSheetInsertOptionDialogLocal {

// Points a warning at the control at fault. Without the global resources, or while the control is
// not visible, nothing is shown, so btnOKClick can be called on an unshown dialog.
void Hint(QWidget *AControl, const QString &AText)
{
    if (KalmoraGlobalResources && AControl->isVisible())
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, QString(), AText);
}

} // namespace KalmoraTimeSheetInsertOptionDialogLocal

TKalmoraTimeSheetInsertOptionDialog::TKalmoraTimeSheetInsertOptionDialog(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraTimeSheetInsertOptionDialog"));
    setWindowTitle(QStringLiteral("Option"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Timesheet Insert Option"));
    auto *column = new QVBoxLayout;
    column->setContentsMargins(12, 6, 12, 12);
    root->addLayout(column);
    auto *grid = new QGridLayout;
    const auto caption = [&](const QString &ACaption, QWidget *AControl, int ARow) {
        auto *l = new TKControlLabel(this);
        l->SetCaption(ACaption);
        l->SetFocusControl(AControl);
        grid->addWidget(l, ARow, 0);
        grid->addWidget(AControl, ARow, 1);
    };
    const auto box = [&](const QString &ACaption, const char *AName, int ARow) {
        auto *b = new TKComboBox(this);
        b->setObjectName(QString::fromLatin1(AName));
        b->SetStyle(kbsDropdownList);
        caption(ACaption, b, ARow);
        return b;
    };
    cbxStartTime = box(QStringLiteral(" Start Time"), "cbxStartTime", 0);
    cbxStartTime->SetRefusedKeyHint(SInvalidTime);
    edtDuration = new TKSpinEdit(this);
    edtDuration->setObjectName(QStringLiteral("edtDuration"));
    caption(QStringLiteral(" Duration"), edtDuration, 1);
    cbxIncidents = box(QStringLiteral(" Incident"), "cbxIncidents", 2);
    cbxFeeCodes = box(QStringLiteral(" Fee Code"), "cbxFeeCodes", 3);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, column, QMargins());
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    resize(480, 250);
}

// AStartTime is read as well as written: a positive value preselects the start. The other three
// references are only written, and all four keep their values unless the dialog ends with OK.
bool TKalmoraTimeSheetInsertOptionDialog::Execute(int ATimesheetHeaderID, const QStringList &AFeeCodes,
                                                  const QStringList &AIncidents, int &AStartTime, int &ADuration,
                                                  int &AIncidentID, int &AFeeID)
{
    std::unique_ptr<TDataSet> header(OpenQuery(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("TIMESHEET_HEADER"),
                                               {QStringLiteral("TimeSheetHeaderID")}, {ATimesheetHeaderID}));
    if (!header || header->IsEmpty())
        return false;
    const int start = header->FieldByName(QStringLiteral("START_TIME"))->AsInteger();
    FEndTime = header->FieldByName(QStringLiteral("STOP_TIME"))->AsInteger();
    FInterval = header->FieldByName(QStringLiteral("INTERVAL"))->AsInteger();
    // RoundedDuration divides by the interval, so a value below 1 must not get through; blocks of
    // 15 minutes are used instead.
    if (FInterval < 1)
        FInterval = 15;
    cbxStartTime->SetItems(VarToLines(BuildTimeSlotList(start, FEndTime, FInterval)));
    if (AStartTime > 0)
        cbxStartTime->SetAsInteger(AStartTime);
    edtDuration->SetStep(FInterval);
    // The step and the minimum are both one block, which is also the duration offered first.
    edtDuration->SetMin(FInterval);
    edtDuration->SetAsValue(QString::number(FInterval));
    cbxFeeCodes->SetItems(AFeeCodes);
    cbxIncidents->SetItems(AIncidents);
    if (ShowModal() != mrOk)
        return false;
    AStartTime = cbxStartTime->AsInteger();
    ADuration = RoundedDuration();
    // Both choices are optional, and -1 tells the caller that none was made.
    AIncidentID = cbxIncidents->ValueExists() ? cbxIncidents->AsInteger() : -1;
    AFeeID = cbxFeeCodes->ValueExists() ? cbxFeeCodes->AsInteger() : -1;
    return true;
}

int TKalmoraTimeSheetInsertOptionDialog::RoundedDuration() const
{
    bool number = false;
    const int minutes = edtDuration->AsValue().trimmed().toInt(&number);
    const int duration = number ? minutes : FInterval;
    // Rounds up by integer division. With blocks of 15, 20 gives (20 + 14) / 15 = 2 blocks, so 30,
    // while 30 gives 44 / 15 = 2 and stays 30. Text that is not a number, zero and negative values
    // count as one block.
    return duration <= 0 ? FInterval : (duration + FInterval - 1) / FInterval * FInterval;
}

void TKalmoraTimeSheetInsertOptionDialog::btnOKClick()
{
    using namespace KalmoraTimeSheetInsertOptionDialogLocal;
    // Stops at the first fault and leaves the dialog open. The start comes first because the last
    // check calculates with it.
    if (!cbxStartTime->ValueExists())
        return Hint(cbxStartTime, QStringLiteral("Start time is missing"));
    if (edtDuration->AsValue().trimmed().isEmpty())
        return Hint(edtDuration, QStringLiteral("Duration is missing."));
    // Uses the rounded duration, since that is what is returned. With blocks of 15, a start at
    // 1020 and an end at 1045, 20 minutes would fit, but they round to 30 and 1050 is refused.
    // Finishing exactly at the end time is allowed.
    if (cbxStartTime->AsInteger() + RoundedDuration() > FEndTime)
        return Hint(edtDuration, QStringLiteral("End time can not exceed ") + FieldFormat::DisplayMinuteOfDay(FEndTime));
    SetModalResult(mrOk);
}
