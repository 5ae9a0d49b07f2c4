/*
 * Shows the members of a group appointment as a tickable list and hands the ticked member IDs back
 * to the caller, without storing the ticks itself. A static installer registers a function in the
 * seam table, and each request through it runs a new dialog. Execute loads the attendance rows,
 * fills the list, runs the dialog modally and reads the ticks back through TickedMembers. A side
 * path looks up the current member's incident, gets an activity header for the day and opens that
 * header in a second dialog. The read-only flag set at the start of Execute governs the ticks, the
 * menu, OK and that second dialog.
 */
#include "KalmoraGroupAttendanceDialog.h"

#include "DB.h"
#include "FieldFormat.h"
#include "KalmoraGlobals.h"
#include "KalmoraScheduleActions.h"
#include "KalmoraTimeSheetActivitiesAndGoalsDialog.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraGroupAttendanceDialogLocal {

// The appointment book and the timesheet editor ask through the seam.
struct TInstaller
{
    TInstaller()
    {
        Seams::Set(KalmoraScheduleSeams::GroupAttendance,
                   std::function<bool(int, int, const QString &, const QDate &, bool, QString &)>(
                       [](int AIncidentID, int AProviderID, const QString &AGroupName, const QDate &ADate, bool AReadOnly,
                          QString &AMembers) {
                           // A new dialog per call matters because Execute appends to the list and
                           // doesn't empty it first; running it twice on one instance would list
                           // the members twice.
                           TKalmoraGroupAttendanceDialogForm dialog;
                           return dialog.Execute(AIncidentID, AProviderID, AGroupName, ADate, AReadOnly, AMembers);
                       }));
    }
};
// Constructing this object during static initialisation is what registers the dialog, so nothing
// has to call into this file by name.
const TInstaller Installer;

} // namespace KalmoraGroupAttendanceDialogLocal

TKalmoraGroupAttendanceDialogForm::TKalmoraGroupAttendanceDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    using namespace KalmoraGroupAttendanceDialogLocal;
    setObjectName(QStringLiteral("KalmoraGroupAttendanceDialogForm"));
    setWindowTitle(QStringLiteral("Group Attendance"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    lblTitle = AddDialogTitleStrip(this, root, QString());
    auto *column = new QVBoxLayout;
    column->setContentsMargins(12, 6, 12, 12);
    root->addLayout(column, 1);
    auto *caption = new QLabel(QStringLiteral("Group member(s)"), this);
    caption->setObjectName(QStringLiteral("lblGroupMembers"));
    lstGroupMembers = new QListWidget(this);
    lstGroupMembers->setObjectName(QStringLiteral("lstGroupMembers"));
    caption->setBuddy(lstGroupMembers);
    lstGroupMembers->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstGroupMembers, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
        QMenu menu;
        menu.addAction(QStringLiteral("Select All"), this, [this] { CheckAll(true); })->setEnabled(!FReadOnly);
        menu.addAction(QStringLiteral("Deselect All"), this, [this] { CheckAll(false); })->setEnabled(!FReadOnly);
        // For a list widget the requested position is in viewport coordinates, so it is mapped
        // from the viewport and not from the widget itself. The menu can live on the stack because
        // exec returns only once it has closed.
        menu.exec(lstGroupMembers->viewport()->mapToGlobal(APos));
    });
    column->addWidget(caption);
    column->addWidget(lstGroupMembers, 1);
    btnActivityAndGoals = new QPushButton(QStringLiteral("Group member Activities and Goals"), this);
    btnActivityAndGoals->setObjectName(QStringLiteral("btnActivityAndGoals"));
    btnActivityAndGoals->setEnabled(false);
    column->addWidget(btnActivityAndGoals, 0, Qt::AlignLeft);
    connect(btnActivityAndGoals, &QPushButton::clicked, this, [this] { actActivityAndGoalsExecute(); });
    // Only a ticked member has activities to keep.
    const auto update = [this] {
        const QListWidgetItem *item = lstGroupMembers->currentItem();
        btnActivityAndGoals->setEnabled(item && item->checkState() == Qt::Checked);
    };
    // Both signals are needed: the first covers moving to another row, the second covers ticking
    // or unticking the row that is already current.
    connect(lstGroupMembers, &QListWidget::currentItemChanged, this, update);
    connect(lstGroupMembers, &QListWidget::itemChanged, this, update);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, column, QMargins());
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (!FReadOnly)
            SetModalResult(mrOk);
    });
    resize(420, 360);
}

bool TKalmoraGroupAttendanceDialogForm::Execute(int AIncidentID, int AProviderID, const QString &AGroupName,
                                                const QDate &ADate, bool AReadOnly, QString &AGroupMembers)
{
    // These fields outlive the setup below: the menu, CheckAll and the OK handler read the flag,
    // and actActivityAndGoalsExecute uses all three.
    FReadOnly = AReadOnly;
    FScheduleDate = ADate;
    FProviderID = AProviderID;
    // A read-only view saves nothing, and a member's activities need the
    // provider they are kept under.
    btnOK->setEnabled(!AReadOnly);
    btnActivityAndGoals->setVisible(AProviderID > 0);
    lblTitle->setText(QStringLiteral("For %1 on %2").arg(AGroupName, FieldFormat::DisplayDate(ADate)));
    // The day is sent as a date-time at its first moment, the same form actActivityAndGoalsExecute
    // uses. A null or empty result returns before AGroupMembers is touched, so the caller's string
    // keeps its old value.
    std::unique_ptr<TDataSet> rows(OpenQuery(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("GROUP_ATTENDANCE"),
                                             {QStringLiteral("IncidentID"), QStringLiteral("ApptDate")},
                                             {AIncidentID, QVariant(ADate.startOfDay())}));
    if (!rows)
        return false;
    if (rows->IsEmpty()) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtInformation, QStringLiteral("Group Attendance"),
                                                QStringLiteral("No attendance found!"),
                                                QStringLiteral("The appointment is not a group appointment."));
        return false;
    }
    for (rows->First(); !rows->Eof(); rows->Next()) {
        auto *item = new QListWidgetItem(rows->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString(), lstGroupMembers);
        // The member ID travels with the row, and both TickedMembers and the activity lookup read
        // it from this role.
        item->setData(Qt::UserRole, rows->FieldByName(QStringLiteral("GROUPMEMBER_ID"))->AsInteger());
        // Read-only, the ticks show what is stored: neither a click nor Space moves them.
        item->setFlags(AReadOnly ? item->flags() & ~Qt::ItemIsUserCheckable : item->flags() | Qt::ItemIsUserCheckable);
        // Only an exact "Y" shows as ticked; any other text leaves the member unticked.
        item->setCheckState(rows->FieldByName(QStringLiteral("ATTENDED"))->AsString() == QLatin1String("Y") ? Qt::Checked
                                                                                                          : Qt::Unchecked);
    }
    // Selecting the first row after the ticks are set lets the activities button start in the
    // right state: enabled if that member is ticked.
    lstGroupMembers->setCurrentRow(0);
    // After a cancel the string is empty, just as after OK with nobody ticked, so callers must go
    // by the return value to tell them apart.
    AGroupMembers.clear();
    if (ShowModal() != mrOk)
        return false;
    AGroupMembers = TickedMembers();
    return true;
}

// Qt lets code change a check state even on items the user can't tick, so the item flags alone
// would not protect a read-only list. Each change emits itemChanged, which keeps the activities
// button in step.
void TKalmoraGroupAttendanceDialogForm::CheckAll(bool AChecked)
{
    if (FReadOnly)
        return;
    for (int i = 0; i < lstGroupMembers->count(); ++i)
        lstGroupMembers->item(i)->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
}

// With members 12, 15 and 18 listed and only 15 unticked, the result is "12,18"; with none ticked
// it is an empty string.
QString TKalmoraGroupAttendanceDialogForm::TickedMembers() const
{
    QStringList ids;
    for (int i = 0; i < lstGroupMembers->count(); ++i)
        if (lstGroupMembers->item(i)->checkState() == Qt::Checked)
            ids << QString::number(lstGroupMembers->item(i)->data(Qt::UserRole).toInt());
    return ids.join(QLatin1Char(','));
}

void TKalmoraGroupAttendanceDialogForm::actActivityAndGoalsExecute()
{
    // The button's conditions are checked again because this method is public and can be called
    // without the button.
    const QListWidgetItem *item = lstGroupMembers->currentItem();
    if (!item || item->checkState() != Qt::Checked || !KalmoraCustomResources)
        return;
    std::unique_ptr<TDataSet> member(KalmoraCustomResources->OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("GroupMemberActiveIncident"),
                                               QVariantList{item->data(Qt::UserRole).toInt()}));
    // A null result, no row or an ID of zero or less all lead to the non-client message, which
    // names the member by the row's text.
    const int incident =
        member && !member->IsEmpty() ? member->FieldByName(QStringLiteral("LAST_INCIDENTID"))->AsInteger() : 0;
    if (incident <= 0) {
        KalmoraCustomResources->ShowMessage(
                mtError, QStringLiteral("Group member"),
                QStringLiteral("%1 is a non-client member. Can't have activities and goals.").arg(item->text()), QString());
        return;
    }
    // The activities hang on the member's own incident found above, not on the incident Execute
    // was given for the group. The last argument tells the server whether this view may edit.
    std::unique_ptr<TDataSet> record(KalmoraCustomResources->OpenQuery(
        QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("CreateTimeSheetActivities"),
                                               QVariantList{QVariant(FScheduleDate.startOfDay()), incident, FProviderID,
                                                            BoolToYN(!FReadOnly)}));
    const int id =
        record && !record->IsEmpty() ? record->FieldByName(QStringLiteral("TIMESHEETACTIVITY_HEADERID"))->AsInteger() : 0;
    // Without a header ID there is nothing to open, so the method ends without a message.
    if (id <= 0)
        return;
    TKalmoraTimeSheetActivitiesGoalsDialogForm dialog;
    dialog.Execute(id, FReadOnly);
}
