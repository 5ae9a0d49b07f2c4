/*
 * Asks for the start and stop of a day in two drop-down lists and hands the chosen minutes back
 * through reference parameters. Execute and Adjust differ in the times they offer; both preselect
 * the caller's times and end in Run, which shows the dialog and writes the results on OK alone.
 * The Continue button sets that OK result once both lists hold a time. Static initialisation also
 * installs a handler on the schedule seam, which runs Execute on a dialog made for that one call.
 */
#include "KalmoraNewTimeSheetDialog.h"

#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelLabel.h"
#include "KalmoraScheduleActions.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraNewTimeSheetDialogLocal {

// The end of the day in minutes, 24 * 60.
constexpr int DayEnd = 1440;

// Stays silent when the global resources don't exist or the control isn't visible, so code that
// drives the dialog without showing it gets no hint window.
void Hint(QWidget *AControl, const QString &AText)
{
    if (KalmoraGlobalResources && AControl->isVisible())
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AText, QString());
}

// The appointment book asks for the hours of a new day through its seam.
struct TInstaller
{
    // The dialog lives on the stack for one call and has no parent. AStart and AStop are
    // references to the caller's variables, written before the dialog is destroyed.
    TInstaller()
    {
        Seams::Set(KalmoraScheduleSeams::NewTimeSheet,
                   std::function<bool(const QString &, int, int &, int &)>(
                       [](const QString &AQuestion, int AInterval, int &AStart, int &AStop) {
                           TKalmoraNewTimeSheetDialogForm dialog;
                           return dialog.Execute(AQuestion, AInterval, AStart, AStop);
                       }));
    }
};
// Exists for the effect of its constructor and is read nowhere; removing it would leave the seam
// without this handler.
const TInstaller Installer;

} // namespace KalmoraNewTimeSheetDialogLocal

TKalmoraNewTimeSheetDialogForm::TKalmoraNewTimeSheetDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraNewTimeSheetDialogForm"));
    setWindowTitle(QStringLiteral("Timesheet"));
    auto *column = new QVBoxLayout(this);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setWordWrap(true);
    column->addWidget(lblTitle);
    auto *grid = new QGridLayout;
    // Adds one captioned row to the grid and returns its combo, which stays owned by the dialog.
    const auto add = [&](const QString &ACaption, const char *AName, int ARow) {
        auto *box = new TKComboBox(this);
        box->setObjectName(QString::fromLatin1(AName));
        box->SetStyle(kbsDropdownList);
        box->SetRefusedKeyHint(SInvalidTime);
        auto *l = new TKControlLabel(this);
        l->SetCaption(ACaption);
        l->SetFocusControl(box);
        grid->addWidget(l, ARow, 0);
        grid->addWidget(box, ARow, 1);
        return box;
    };
    cbxStartTime = add(QStringLiteral(" Start Time"), "cbxStartTime", 0);
    cbxStopTime = add(QStringLiteral(" Stop Time"), "cbxStopTime", 1);
    column->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnContinue = new QPushButton(QStringLiteral("Continue"), this);
    btnContinue->setObjectName(QStringLiteral("btnContinue"));
    btnContinue->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnContinue);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);
    connect(btnContinue, &QPushButton::clicked, this, [this] { btnContinueClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    resize(360, 160);
}

bool TKalmoraNewTimeSheetDialogForm::Execute(const QString &ATitle, int Interval, int &StartTime, int &StopTime)
{
    lblTitle->setText(ATitle);
    // With an interval of zero or less no slots can be stepped, so the lists and their selection
    // stay as they are and the dialog still opens.
    if (Interval > 0) {
        // With start 480, stop 1020 and interval 15 the bounds are 0 to 495 for the start list and
        // 1020 to 1440 for the stop list.
        cbxStartTime->SetItems(VarToLines(BuildTimeSlotList(0, StartTime + Interval, Interval)));
        cbxStopTime->SetItems(VarToLines(BuildTimeSlotList(StopTime, KalmoraNewTimeSheetDialogLocal::DayEnd, Interval)));
        cbxStartTime->SetAsInteger(StartTime);
        cbxStopTime->SetAsInteger(StopTime);
    }
    return Run(StartTime, StopTime);
}

// Both lists get the same slots, so hours can also shrink, whereas the lists of Execute let the
// proposed day only widen.
bool TKalmoraNewTimeSheetDialogForm::Adjust(const QString &ATitle, int Interval, int &StartTime, int &StopTime)
{
    lblTitle->setText(ATitle);
    if (Interval > 0) {
        const QStringList day = VarToLines(BuildTimeSlotList(0, KalmoraNewTimeSheetDialogLocal::DayEnd, Interval));
        cbxStartTime->SetItems(day);
        cbxStopTime->SetItems(day);
        cbxStartTime->SetAsInteger(StartTime);
        cbxStopTime->SetAsInteger(StopTime);
    }
    return Run(StartTime, StopTime);
}

// Any result but OK leaves both references untouched, so the caller keeps the times it proposed.
bool TKalmoraNewTimeSheetDialogForm::Run(int &StartTime, int &StopTime)
{
    if (ShowModal() != mrOk)
        return false;
    StartTime = cbxStartTime->AsInteger();
    StopTime = cbxStopTime->AsInteger();
    return true;
}

// The start is tested first, so with both times missing only the start is hinted at. Returning
// without a modal result keeps the dialog open.
void TKalmoraNewTimeSheetDialogForm::btnContinueClick()
{
    using namespace KalmoraNewTimeSheetDialogLocal;
    if (!cbxStartTime->ValueExists()) {
        Hint(cbxStartTime, QStringLiteral("Start time is missing"));
        return;
    }
    if (!cbxStopTime->ValueExists()) {
        Hint(cbxStopTime, QStringLiteral("Stop Time is missing"));
        return;
    }
    SetModalResult(mrOk);
}
