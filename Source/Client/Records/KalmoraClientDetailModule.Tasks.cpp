// The client record's "Tasks", "Intake" and "Portal" incident pages: the
// incident's tasks with their "Applicable" rule, the intake page that gives
// way to the statistics page when the practice does not take intakes, and the
// portal's web booking switches of the incident.
#include "Records/KalmoraClientDetailModule.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraClientDetailModuleTasks {

// The load and the edit handlers share this one key: LoadIncidentTasks passes it to
// ShowIncidentRows and the edits pass it to MarkChanged, so both must keep using the same string.
const QString TasksName = QStringLiteral("Client.Incident.Tasks");

} // namespace KalmoraClientDetailModuleTasks

// Creates dsTasks, grdTasks and the web booking boxes, so it has to run before LoadIncidentTasks,
// TaskEdited or ShowIncidentWeb, which use them without a null check. No rows are loaded here.
void TKalmoraClientDetailModuleForm::BuildTasksPage()
{
    using namespace KalmoraClientDetailModuleTasks;
    auto *column = new QVBoxLayout(tshTasks);
    column->setContentsMargins(0, 0, 0, 0);
    dsTasks = new TDataSource(this);
    grdTasks = new TKDBGrid(tshTasks);
    grdTasks->setObjectName(QStringLiteral("grdTasks"));
    grdTasks->SetOptions({kgoHeader, kgoGrid, kgoNavigateCell, kgoSelectRow});
    grdTasks->AutoAppendAtEof = false;
    grdTasks->SetDBOptions({kdoBufferRecords});
    // These strings must match the "Y" that TaskEdited compares with and writes to APPLICABLE.
    grdTasks->TrueString = QStringLiteral("Y");
    grdTasks->FalseString = QStringLiteral("N");
    const auto text = [this](const char *AField, const char *ACaption, int AWidth) {
        auto *c = grdTasks->AddColumn<TKDBTextColumn>();
        c->SetFieldName(QString::fromLatin1(AField));
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetWidth(AWidth);
        return c;
    };
    auto *description = text("DESCRIPTION", "Description", 220);
    // The description is read-only twice over: this handler refuses the edit, and the loop below
    // leaves the column without kcoCanEdit.
    description->OnBeforeEdit = [](QObject *, int, bool &AAccept) { AAccept = false; };
    auto *comment = text("TASK_COMMENT", "Comment", 260);
    comment->SetMaxLength(1024);
    text("DUE_DATE", "Due date", 90);
    text("NOTIFY_DATE", "Notify date", 90);
    auto *completed = text("TASK_DATE", "Date completed", 100);
    // The comment and the three dates are typed in place.
    for (int i = 0; i < grdTasks->Columns()->Count(); ++i)
        if (TKCustomColumn *c = grdTasks->Columns()->GetItem(i); c != description)
            c->SetOptions(c->Options() + kcoCanEdit);
    auto *applicable = grdTasks->AddColumn<TKDBCheckBoxColumn>();
    applicable->SetFieldName(QStringLiteral("APPLICABLE"));
    applicable->Header()->SetCaption(QStringLiteral("Applicable"));
    applicable->SetWidth(80);
    // Ticked in place by click or Space, where the row allows it.
    applicable->SetOptions(applicable->Options() + kcoCanEdit);
    // The rule is asked again at each attempt to edit, with the row concerned, so one row's box
    // can be locked while the next stays free.
    applicable->OnBeforeEdit = [this](QObject *, int ARow, bool &AAccept) { AAccept = TaskApplicableEditable(ARow); };
    // The comment and the completion date are the two fields TaskApplicableEditable reads, so an
    // edit to either must run TaskEdited to bring APPLICABLE into line.
    for (TKCustomColumn *c : {static_cast<TKCustomColumn *>(comment), static_cast<TKCustomColumn *>(completed)})
        c->OnAfterEdit = [this](TKCustomColumn *, int ARow, const QString &) { TaskEdited(ARow); };
    // Nothing needs adjusting after a tick, since OnBeforeEdit has already applied the rule; the
    // change is only marked, and only for an incident with a positive ID.
    applicable->OnAfterEdit = [this](TKCustomColumn *, int, const QString &) {
        if (GetIncidentID() > 0)
            MarkChanged(KalmoraClientDetailModuleTasks::TasksName);
    };
    column->addWidget(grdTasks, 1);

    // The portal's web booking switches of the incident.
    auto *web = new QGroupBox(QStringLiteral("Web Booking"), tshIncidentWeb);
    web->setObjectName(QStringLiteral("grpWebBooking"));
    auto *box = new QVBoxLayout(web);
    const auto check = [this, web](const char *AName, const char *AField, const char *ACaption) {
        auto *c = new TKCheckBox(web);
        c->setObjectName(QString::fromLatin1(AName));
        c->SetCaption(QString::fromLatin1(ACaption));
        // The minimum width follows the caption in the current font: a text 130 pixels wide gives
        // a box of at least 154.
        c->setMinimumSize(c->fontMetrics().horizontalAdvance(QString::fromLatin1(ACaption)) + 24, 22);
        c->SetDataSource(dsIncident);
        c->SetFieldName(QString::fromLatin1(AField));
        return c;
    };
    box->addWidget(chkWebBooking = check("chkWebBooking", "WEB_BOOKING", "Enable web booking"));
    box->addWidget(chkCancelOnline = check("chkCancelOnline", "CANCEL_ONLINE", "Can cancel appointments"));
    // This box may already exist or be null, so it is moved into the group rather than created. A
    // field name it already carries is kept along with its data source; only an unbound box is
    // tied to dsIncident.
    if (chkWebAllowAllFeeCodes) {
        chkWebAllowAllFeeCodes->setParent(web);
        chkWebAllowAllFeeCodes->setMinimumSize(260, 22);
        if (chkWebAllowAllFeeCodes->FieldName().isEmpty()) {
            chkWebAllowAllFeeCodes->SetDataSource(dsIncident);
            chkWebAllowAllFeeCodes->SetFieldName(QStringLiteral("WEB_ALLOW_BOOK_ALLFEECODES"));
        }
        box->addWidget(chkWebAllowAllFeeCodes);
    }
    box->addWidget(chkWebAllowAllProviders = check("chkWebAllowAllProviders", "WEB_ALLOW_BOOK_ALLPROVIDERS",
                                                   "Can book other than with managing providers"));
    auto *page = new QVBoxLayout(tshIncidentWeb);
    page->addWidget(web);
    page->addStretch();
}

void TKalmoraClientDetailModuleForm::LoadIncidentTasks()
{
    using namespace KalmoraClientDetailModuleTasks;
    // Selections are cleared first, so that the button checked next is not cleared again.
    ClearAllSelections();
    if (QPushButton *b = IncidentPageButton(7))
        b->setChecked(true);
    if (!Module())
        return;
    // The guard lives until the method returns, so it spans both the filling of the grid and the
    // column move.
    TPageUpdating updating(this);
    // Column 1 is the comment, counting from 0 as GetItem does; column 0, the description, refuses
    // edits.
    if (ShowIncidentRows(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_TASK"), TasksName, dsTasks, grdTasks))
        grdTasks->SetCurrentColumn(1);
}

// True only while both the comment and the completion date are blank. Spaces are trimmed, so a
// comment of "  " with no date still leaves the box free, while "Called" locks it.
bool TKalmoraClientDetailModuleForm::TaskApplicableEditable(int ARow) const
{
    return grdTasks->FieldByName(QStringLiteral("TASK_COMMENT"), ARow).trimmed().isEmpty()
           && grdTasks->FieldByName(QStringLiteral("TASK_DATE"), ARow).trimmed().isEmpty();
}

void TKalmoraClientDetailModuleForm::TaskEdited(int ARow)
{
    TDataSet *ds = dsTasks->DataSet();
    if (!ds || ARow < 0)
        return;
    // A task with a comment or a completion date counts as applicable. Typing "Called" on a row
    // holding "N" makes the rule false, so "Y" is written; an empty value is treated like "N".
    // Clearing the comment later does not restore "N", it only lets the user change the box again.
    if (!TaskApplicableEditable(ARow) && grdTasks->FieldByName(QStringLiteral("APPLICABLE"), ARow) != QLatin1String("Y"))
        grdTasks->ApplyChange(QStringLiteral("APPLICABLE"), ARow, QStringLiteral("Y"));
    if (GetIncidentID() > 0)
        MarkChanged(KalmoraClientDetailModuleTasks::TasksName);
}

void TKalmoraClientDetailModuleForm::ShowIncidentIntake()
{
    ClearAllSelections();
    // Missing global settings count as intakes switched off, so the statistics page is shown then
    // too.
    if (GlobalSettings() && GlobalSettings()->ShowClientIntake()) {
        if (QPushButton *b = IncidentPageButton(8))
            b->setChecked(true);
        return;
    }
    // A practice without intakes: the statistics page stands in, as its button shows it.
    SetContext("SubActivePage", 2);
    // The context already names page 2 by now, so the recorded page and the one displayed agree,
    // rather than pointing at intake page 8.
    ShowIncidentPage(2);
    FocusIncidentPage(2);
}

// The hold state is read each time this runs, so the web booking box is enabled again on the next
// showing once the hold is lifted.
void TKalmoraClientDetailModuleForm::ShowIncidentWeb()
{
    ClearAllSelections();
    if (QPushButton *b = IncidentPageButton(10))
        b->setChecked(true);
    // A client on hold books nothing: the stored value stays, the box cannot change it.
    chkWebBooking->setEnabled(!chkOnHold->Checked());
}
