/*
 * Shows one client's goal or test sheets for a chosen incident, with actions to add, edit and
 * delete sheets and to open the client's other views. The context values ClientID, IncidentID and
 * Options steer it: initialization fills in a missing incident and sets the two pickers, the
 * pickers write their choice back, and OpenGoalTests queries with the result. Marks for the most
 * recent sheet wait in the data set until they are sent, so they must go out before the rows are
 * replaced or the view changes. Reload runs the initialization again after work that alters the
 * list.
 */
#include "Records/KalmoraClientActivityByGoalModule.h"
#include "LocaleFormat.h"

#include "Colors.h"
#include "DB.h"
#include "FieldFormat.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "KalmoraUtils.h"
#include "Records/KalmoraIncidentGoalsDialog.h"
#include "Records/KalmoraNewGoalsDialog.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraClientHeader.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Shell/KalmoraFormText.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraClientActivityByGoalModuleLocal {

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString ListFunc = QStringLiteral("INCIDENT_GOALTESTS");
// OpenList registers the rows under this name and SetMostRecent reports changes under it, so both
// must use the same one.
const QString ListName = QStringLiteral("List.GoalTests");
// The rights to add, edit and delete sheets are tested against this screen's number. Actions that
// lead elsewhere test the number of their own target.
constexpr int ModuleID = KalmoraScreens::GoalSheets;

QString ShortDateFormat()
{
    return FormatSettings().ShortDateFormat;
}

} // namespace KalmoraClientActivityByGoalModuleLocal

TKalmoraClientActivityByGoalModule::TKalmoraClientActivityByGoalModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("goal(s)");
}

TKalmoraClientActivityByGoalModuleForm::TKalmoraClientActivityByGoalModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraOptionListModuleForm(AOwner, AParent), FClientName(QStringLiteral("Unknown"))
{
    setObjectName(QStringLiteral("KalmoraClientActivityByGoalModuleForm"));
    setWindowTitle(QStringLiteral("Activity by Goals & Tests"));

    // The cast is unchecked, so the base form must have given the option bar a QHBoxLayout before
    // this constructor runs.
    auto *row = static_cast<QHBoxLayout *>(gbxOptionBar->layout());
    cbxIncident = new QComboBox(gbxOptionBar);
    cbxIncident->setObjectName(QStringLiteral("cbxIncident"));
    cbxIncident->setMinimumWidth(280);
    cbxOptions = new QComboBox(gbxOptionBar);
    cbxOptions->setObjectName(QStringLiteral("cbxOptions"));
    // The item data is the value of the Options context. The tests for 0 in this class all mean
    // the goal view, so these numbers must not be changed on their own.
    cbxOptions->addItem(QStringLiteral("Goals"), 0);
    cbxOptions->addItem(QStringLiteral("Tests"), 1);
    KalmoraAddCaptioned(row, QStringLiteral("INCIDENT:"), cbxIncident);
    row->addSpacing(12);
    KalmoraAddCaptioned(row, QStringLiteral("SHOW:"), cbxOptions);
    row->addStretch();
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so setting
    // the pickers in code does not query the list again.
    connect(cbxIncident, &QComboBox::activated, this, [this](int) { cbxIncidentChange(); });
    connect(cbxOptions, &QComboBox::activated, this, [this](int) { cbxOptionsChange(); });

    colServiceDate = KalmoraAddListColumn<TKDBDateColumn>(grdList, "colServiceDate", "SERVICE_DATE", "Service Date");
    colIncident = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colIncident", "DESCRIPTION", "Incident");
    colIEPExpiryDate = KalmoraAddListColumn<TKDBDateColumn>(grdList, "colIEPExpiryDate", "IEP_EXPIRY_DATE", "IEP Expiry Date");
    colTriannualDueDate =
        KalmoraAddListColumn<TKDBDateColumn>(grdList, "colTriannualDueDate", "TRIANNUAL_DUE_DATE", "Triannual Due Date");
    colLastModified = KalmoraAddListColumn<TKDBDateColumn>(grdList, "colLastModified", "LAST_MODIFIED", "Last Modified");
    // This column shows the time after the date, both in the user's short formats.
    colLastModified->DisplayFormat = FormatSettings().ShortDateFormat + QLatin1Char(' ') + FormatSettings().ShortTimeFormat;
    colMostRecent = KalmoraAddListColumn<TKDBCheckBoxColumn>(grdList, "colMostRecent", "MOST_RECENT", "Most Recent");
    // The grid may not add rows by itself; new sheets come from the dialogs in NewGoals.
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };

    BuildActions();
}

// The list's own actions renamed for goals, then the screen's action rows in the order shown.
void TKalmoraClientActivityByGoalModuleForm::BuildActions()
{
    namespace L = KalmoraClientActivityByGoalModuleLocal;
    actNewRecord->SetVisible(false);
    actPrint->SetVisible(false);
    actSelectCurrent->SetCaption(QStringLiteral("Select current goal"));
    actDeselectCurrent->SetCaption(QStringLiteral("Deselect current goal"));
    actSelectAll->SetCaption(QStringLiteral("Select all goals"));
    actDeselectAll->SetCaption(QStringLiteral("Deselect all goals"));
    actDeleteRecords->SetCaption(QStringLiteral("Delete selected goal(s)"));
    // Deleting works on the selected rows, so having a current row is not enough to enable it.
    actDeleteRecords->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(Selections()->Count() > 0 && Granted(L::ModuleID, KALMORA_PERMISSION_DELETE, -1));
    };
    AddGoalActionRows();
    AddChargeActionRows();
    AddActivityActionRows();
    AddScheduleActionRows();
    AddAccountActionRows();
}

int TKalmoraClientActivityByGoalModuleForm::GoalClient() const
{
    return Context("ClientID");
}

bool TKalmoraClientActivityByGoalModuleForm::CanAccess(int ARight)
{
    // A right is checked by number alone here, so the same test serves for screens and for single
    // actions.
    return Granted(ARight, KALMORA_PERMISSION_ACCESS, -1);
}

// New and edit goals, then the client's statements and label.
void TKalmoraClientActivityByGoalModuleForm::AddGoalActionRows()
{
    namespace L = KalmoraClientActivityByGoalModuleLocal;
    // Each row names the member that receives the action, or null where this class does not need
    // it later, then gives its name and caption, the test that enables it and the code it runs.
    // The tests are lambdas, so they see the client and contact type of the moment rather than
    // those at construction.
    AddActionRows(actPublics, {
        {&actNewGoals, "actNewGoals", "New goal(s)", nullptr, -1,
         [this] { return Granted(L::ModuleID, KALMORA_PERMISSION_ADD, -1); },
         [this] { NewGoals(); }},
        {&actEditGoals, "actEditGoals", "Edit goal(s)", nullptr, -1,
         [this] {
             // Editing acts on the grid's current row, so it is offered just while the grid has
             // the focus and the open data set has rows. The tests run from left to right, which
             // keeps a null data set from being used.
             TDataSet *ds = dsGrid->DataSet();
             return ds && ds->Active() && !ds->IsEmpty() && grdList->hasFocus()
                    && Granted(L::ModuleID, KALMORA_PERMISSION_EDIT, -1);
         },
         [this] { EditGoals(); }},
        {nullptr, "actPrintAccountStatements", "Print Account Statements", nullptr, -1,
         [this] { return CanAccess(KalmoraScreens::AccountStatementsReport); },
         [this] { PrintAccountStatements(QString(), QString::number(GoalClient()), ChosenIncident(), -1); }},
        {nullptr, "actPrintClientStatements", "Print Client Statements", nullptr, -1,
         [this] { return CanAccess(KalmoraScreens::ClientStatementsReport); },
         [this] { PrintClientStatements(QString::number(GoalClient()), ChosenIncident(), -1); }},
        {nullptr, "actPrintLabel", "Print client label", nullptr, -1,
         [this] { return CanAccess(KalmoraScreens::ClientLabelsReport) && FContactType == QLatin1String("PT"); },
         [this] { PrintContactLabel(GoalClient(), -1); }},
    });
}

// Treatment, invoice and payment, after a separator.
void TKalmoraClientActivityByGoalModuleForm::AddChargeActionRows()
{
    // A row named "-" is the separator, and order in this list is order on the screen. Invoicing
    // is open to a user with either of the two invoicing rights.
    AddActionRows(actPublics, {
        {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
        {nullptr, "actNewTreatment", "New Treatment", nullptr, -1,
         [this] { return !ChargesAndNotesExclusive() && CanAccess(KalmoraActionRights::NewTreatment); },
         [this] {
             // Pending marks are applied first, because a reload replaces the rows that hold them.
             // The list is read again only if AddTreatments answers more than 0.
             ApplyChanges();
             if (AddTreatments(-1, -1, GoalClient(), ChosenIncident(), -1) > 0)
                 Reload();
         },
         QKeySequence(Qt::Key_F10)},
        {nullptr, "actProduceInvoice", "Produce invoice", nullptr, -1,
         [this] { return CanAccess(KalmoraActionRights::ClientInvoicing) || CanAccess(KalmoraActionRights::PayorInvoicing); },
         [this] {
             // Pending changes go out before the invoice is started. The incident comes from
             // ChosenIncident, so it follows the picker once an incident is chosen there.
             ApplyChanges();
             int id = ChosenIncident();
             ProduceIncidentInvoice(id, QString());
         },
         QKeySequence(Qt::Key_F11)},
        {nullptr, "actPayment", "Payment", nullptr, -1, [this] { return CanAccess(KalmoraActionRights::Payments); },
         [this] {
             // The payment is started for the client and the chosen incident, again after pending
             // changes are applied.
             ApplyChanges();
             int id = ChosenIncident();
             ProduceIncidentPayment(GoalClient(), true, id, nullptr);
         },
         QKeySequence(Qt::Key_F12)},
    });
}

// The client's other activity views; notes and documents only with the clinical records.
void TKalmoraClientActivityByGoalModuleForm::AddActivityActionRows()
{
    // The setting is read once, while the form is being built, so a later change does not show or
    // hide these rows on an open form. Without global settings the two rows stay hidden.
    const bool emr = GlobalSettings() && GlobalSettings()->EMR();
    AddActionRows(actPublics, {
        {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
        {nullptr, "actActivityByService", "Activity by service", nullptr, -1, [this] { return CanAccess(KalmoraScreens::ClientServices); },
         [this] {
             // Leaving for another view applies pending changes first. The chosen incident goes
             // along, so the next view can open on the same one, and without a client no view is
             // opened.
             ApplyChanges();
             if (GoalClient() > 0)
                 OpenClientServices(GoalClient(), ChosenIncident());
         },
         QKeySequence(Qt::Key_F5)},
        {nullptr, "actActivityByInvoice", "Activity by invoice", nullptr, -1, [this] { return CanAccess(KalmoraScreens::ClientInvoices); },
         [this] {
             ApplyChanges();
             if (GoalClient() > 0)
                 OpenClientInvoices(GoalClient(), ChosenIncident());
         },
         QKeySequence(Qt::Key_F6)},
        {nullptr, "actActivityByPayment", "Activity by payment", nullptr, -1, [this] { return CanAccess(KalmoraScreens::ClientPayments); },
         [this] {
             ApplyChanges();
             OpenClientPayments(GoalClient(), ChosenIncident());
         }},
        {nullptr, "actActivityByNote", "Activity by progress note", nullptr, -1, [this] { return CanAccess(KalmoraScreens::ClientNotes); },
         [this] {
             ApplyChanges();
             OpenClientProgressNotes(GoalClient(), ChosenIncident(), QString());
         },
         QKeySequence(Qt::Key_F7), emr},
        {nullptr, "actActivityByDocument", "Activity by document", nullptr, -1, [this] { return CanAccess(KalmoraScreens::ClientDocuments); },
         [this] {
             ApplyChanges();
             OpenClientDocuments(GoalClient(), ChosenIncident());
         },
         QKeySequence(Qt::Key_F8), emr},
        {nullptr, "actContactLogs", "Contact logs", nullptr, -1, [this] { return GoalClient() > 0 && CanAccess(KalmoraScreens::ContactLogs); },
         [this] { OpenContactLogs(GoalClient()); }},
    });
}

// The schedule and the appointment search.
void TKalmoraClientActivityByGoalModuleForm::AddScheduleActionRows()
{
    AddActionRows(actPublics, {
        {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
        {nullptr, "actSchedule", "Schedule", nullptr, -1, [this] { return CanAccess(KalmoraScreens::Schedule); },
         [this] {
             // The schedule opens only for a real client, with an ID above 0, after pending
             // changes are applied.
             ApplyChanges();
             if (GoalClient() > 0)
                 OpenSchedule(GoalClient(), 0, ChosenIncident(), -1, 0);
         }},
        {nullptr, "actSearchAppointments", "Search appointments", nullptr, -1, [this] { return CanAccess(KalmoraActionRights::FindAppointments); },
         [this] {
             ApplyChanges();
             if (GoalClient() > 0)
                 FindAppointment(GoalClient(), -1, ChosenIncident(), -1, -1, false);
         }},
    });
}

// The account summary, the discharge and the hidden client detail.
void TKalmoraClientActivityByGoalModuleForm::AddAccountActionRows()
{
    // The client detail action is kept in a member, although its row is hidden, because
    // eventFilter hands it to ListKeyAction for the grid's keys.
    AddActionRows(actPublics, {
        {nullptr, "-", "", nullptr, -1, nullptr, nullptr},
        {nullptr, "actAccountSummary", "Account summary", nullptr, -1,
         [this] { return GoalClient() > 0 && CanAccess(KalmoraScreens::ClientAccountSummary); },
         [this] { OpenClientAccountSummary(GoalClient()); }},
        {nullptr, "actDischargeIncident", "Discharge incident", nullptr, -1, [this] { return CanAccess(KalmoraActionRights::DischargeIncident); },
         [this] {
             if (GoalClient() > 0)
                 DischargeIncident(GoalClient(), cbxIncident->currentData().toInt());
         }},
        {&actClientDetail, "actClientDetail", "Client/Group detail", nullptr, -1,
         [this] { return CanAccess(KalmoraScreens::ClientRecord); }, [this] { ClientDetail(); },
         QKeySequence(), false},
    });
}

TKalmoraClientActivityByGoalModuleForm::~TKalmoraClientActivityByGoalModuleForm() = default;

int TKalmoraClientActivityByGoalModuleForm::ChosenIncident() const
{
    // The picker wins once it has a current entry. Before it is filled, or when it is empty, its
    // index is -1 and the incident of the context is used.
    return cbxIncident->currentIndex() >= 0 ? cbxIncident->currentData().toInt() : Context("IncidentID");
}

void TKalmoraClientActivityByGoalModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    namespace L = KalmoraClientActivityByGoalModuleLocal;
    TKalmoraOptionListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // The main window is suspended during the load and must be resumed on both ways out. The catch
    // block does so for a failure and passes the exception on.
    SuspendMainWindow();
    try {
        InitColumns(L::Documentation, L::ListFunc);
        // Set after InitColumns, so that this caption is the one that remains.
        colServiceDate->Header()->SetCaption(QStringLiteral("Service Date"));
        TKalmoraClientHeader client;
        client.Read(*this, Context("ClientID"));
        client.Assign(FClientName, FContactType);
        // For a client that is not found, the pickers are left alone and no query is run.
        if (client.Found) {
            // Without an incident in the context, the client's last one is taken: 0 with a last
            // incident of 412 becomes 412. This has to happen before the query, which reads the
            // context.
            if (Context("IncidentID") <= 0)
                SetContext("IncidentID", client.LastIncidentID);
            BeginUpdate();
            {
                // The blockers silence the pickers while code changes them, and the update count
                // makes their handlers return as well. Both end before the query below, so the
                // list is opened once.
                const QSignalBlocker b1(cbxIncident), b2(cbxOptions);
                // findData gives -1 for an unknown value, and the maximum turns that into 0, the
                // goal entry.
                cbxOptions->setCurrentIndex(std::max(0, cbxOptions->findData(Context("Options"))));
                colMostRecent->SetVisible(Context("Options") == 0);
                FillIncidentChoice(cbxIncident, -1);
            }
            EndUpdate();
            OpenGoalTests(Context("ClientID"), Context("IncidentID"));
        }
    } catch (...) {
        ResumeMainWindow();
        throw;
    }
    ResumeMainWindow();
}

void TKalmoraClientActivityByGoalModuleForm::OpenGoalTests(int AClientID, int AIncidentID)
{
    namespace L = KalmoraClientActivityByGoalModuleLocal;
    // The rows are read anew: what waits unsaved goes first.
    if (!SendChanges())
        return;
    // Selections belong to the old rows and must not carry over, since goal and test sheets are
    // deleted from different tables.
    ClearSelections();
    TDataSet *rows = OpenQuery(L::Documentation, L::ListFunc,
                               {QStringLiteral("ClientID"), QStringLiteral("IncidentID"), QStringLiteral("Options")},
                               {AClientID, AIncidentID, Context("Options")});
    colIEPExpiryDate->SetVisible(false);
    colTriannualDueDate->SetVisible(false);
    // The grid lets go of the old rows before the new ones are registered. When the query brings
    // nothing back, it is not detached here.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(L::ListName, rows, true);
    if (!rows)
        return;
    // One most recent goal sheet per list: the others are unmarked once the
    // mark is posted (after the form's own change tracking, which
    // registering the list bound).
    auto pending = std::make_shared<bool>(false);
    // Changing the field only raises the flag; the other rows are cleared after the post, when the
    // current row is no longer being edited. Changes made between BeginUpdate and EndUpdate are
    // ignored, as those come from code.
    if (TField *f = rows->FindField(QStringLiteral("MOST_RECENT")))
        f->OnChange = [this, pending](TField &AField) {
            if (!IsUpdating() && AField.AsString() == QLatin1String("Y"))
                *pending = true;
        };
    auto tracked = rows->AfterPost;
    rows->AfterPost = [this, pending, tracked](TDataSet &D) {
        if (tracked)
            tracked(D);
        // The flag is lowered before the call, because SetMostRecent posts rows itself and each
        // post comes back here. With sheet 1 marked and sheet 3 newly ticked, posting 3 clears 1;
        // the post of 1 finds the flag down and goes no further.
        if (*pending) {
            *pending = false;
            SetMostRecent();
        }
    };
}

void TKalmoraClientActivityByGoalModuleForm::SetMostRecent()
{
    // The current row is the one that keeps its mark, so this must be called while the newly
    // marked sheet is current.
    TDataSet *ds = dsGrid->DataSet();
    if (!ds || ds->IsEmpty())
        return;
    if (ds->State() == dsEdit || ds->State() == dsInsert)
        ds->Post();
    // The row number is taken after any open edit is posted. It spares the current row in the loop
    // and brings the cursor back afterwards.
    const int here = ds->RecNo();
    // Within the update the field's change handler ignores these edits, so clearing marks cannot
    // start another round.
    BeginUpdate();
    for (ds->First(); !ds->Eof(); ds->Next())
        if (ds->RecNo() != here && ds->FieldByName(QStringLiteral("MOST_RECENT"))->AsString() == QLatin1String("Y")) {
            ds->Edit();
            ds->FieldByName(QStringLiteral("MOST_RECENT"))->SetAsString(QStringLiteral("N"));
            ds->Post();
        }
    ds->SetRecNo(here);
    EndUpdate();
    // Reported once, after the loop, for the list as a whole.
    MarkChanged(KalmoraClientActivityByGoalModuleLocal::ListName);
    grdList->update();
}

void TKalmoraClientActivityByGoalModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraOptionListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    ShowClientViewPanels(*this);
}

void TKalmoraClientActivityByGoalModuleForm::cbxIncidentChange()
{
    // A fill by code or an empty picker must not start a query.
    if (IsUpdating() || cbxIncident->currentIndex() < 0)
        return;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
    // The context is set before the panels and the list are refreshed, so that both work with the
    // new incident.
    SetContext("IncidentID", cbxIncident->currentData().toInt());
    ShowClientViewPanels(*this);
    OpenGoalTests(Context("ClientID"), Context("IncidentID"));
    grdList->setFocus();
}

void TKalmoraClientActivityByGoalModuleForm::cbxOptionsChange()
{
    // As with the incident picker, changes made by code are ignored.
    if (IsUpdating() || cbxOptions->count() == 0)
        return;
    // A "Most Recent" mark made on the goal view is saved before the view changes.
    // The goal view stays, its choice shown again, while that save is refused.
    if (Context("Options") == 0 && !SendChanges()) {
        // Options still holds 0 at this point, so putting the picker back is enough to make the
        // two agree. The blocker keeps that step silent.
        const QSignalBlocker quiet(cbxOptions);
        cbxOptions->setCurrentIndex(cbxOptions->findData(0));
        return;
    }
    // The switch comes after the save, because BeforeApply lets changes through only while Options
    // is 0. Done the other way round, a pending mark would be held back.
    SetContext("Options", cbxOptions->currentData().toInt());
    colMostRecent->SetVisible(Context("Options") == 0);
    OpenGoalTests(Context("ClientID"), ChosenIncident());
    grdList->setFocus();
}

void TKalmoraClientActivityByGoalModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraOptionListModuleForm::BeforeApply(ADataSetName, AAllow);
    // Only the goal view may send changes, as its mark column is hidden in the test view. The
    // value is set after the inherited call and replaces its answer.
    AAllow = Context("Options") == 0;
}

void TKalmoraClientActivityByGoalModuleForm::Reload()
{
    // The full initialization runs again, so the client's header and the incident choice are
    // refreshed too. View and incident are kept, since both live in the context. Without a module
    // nothing happens.
    if (TKCustomModule *module = Module())
        KCustomModuleFormViewInitialize(this, module);
}

void TKalmoraClientActivityByGoalModuleForm::NewGoals()
{
    // Adding takes two steps: a dialog asks for the incident and the date, then the sheet dialog
    // is opened with them. The incidents are fetched from the server as text, with dates in the
    // user's short format.
    TStringList incidents;
    incidents.SetText(VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ClientIncidents"),
                                        {Context("ClientID"), -1, -1, KalmoraClientActivityByGoalModuleLocal::ShortDateFormat()})));
    // The question starts with the incident in the picker, or 0 if there is none, and with today
    // at midnight.
    int incident = cbxIncident->currentIndex() >= 0 ? cbxIncident->currentData().toInt() : 0;
    QDateTime date = QDate::currentDate().startOfDay();
    QDateTime iep, triannual;
    TKalmoraNewGoalsDialogForm dialog(this);
    // RunNewGoals, when set, answers in place of the first dialog, and PrepareSheet can set up the
    // second before it runs.
    const bool ok = RunNewGoals ? RunNewGoals(dialog, incidents, incident, date)
                                : dialog.Execute(incidents, incident, date, iep, triannual);
    if (!ok)
        return;
    TKalmoraIncidentGoalsDialogForm sheet(this);
    if (PrepareSheet)
        PrepareSheet(sheet);
    // The list is read again only when the sheet dialog reports success; a cancel in either step
    // leaves it untouched.
    if (sheet.Add(incident, date, QDateTime(), QDateTime()))
        Reload();
}

void TKalmoraClientActivityByGoalModuleForm::EditGoals()
{
    TDataSet *ds = dsGrid->DataSet();
    // The action's own test covers this too, but the method can also be called directly, so it
    // checks again before reading fields.
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    TKalmoraIncidentGoalsDialogForm sheet(this);
    if (PrepareSheet)
        PrepareSheet(sheet);
    // A sheet is found by its incident and service date, not by a row key. The incident is read
    // from the row, not from the picker.
    if (sheet.Edit(ds->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger(),
                   ds->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDateTime()))
        Reload();
}

void TKalmoraClientActivityByGoalModuleForm::ClientDetail()
{
    OpenClientOrGroupDetail(Context("ClientID"), FContactType);
}

bool TKalmoraClientActivityByGoalModuleForm::DeleteRecords(const QString &AIDs)
{
    // Pending changes are sent before the question, so a refused save ends the deletion without
    // asking. False means that nothing was sent for deletion.
    if (!Module() || !KalmoraCustomResources || !SendChanges())
        return false;
    const bool goals = Context("Options") == 0;
    if (!KalmoraCustomResources->ShowConfirmation(goals ? QStringLiteral("Are you sure you want to delete the Incident goal(s)?")
                                                        : QStringLiteral("Are you sure you want to delete the Incident test(s)?")))
        return false;
    // The keys in AIDs count within one table, so the table must match the view they were selected
    // in. The view was read before the question, and the same value chooses both the wording and
    // the table.
    CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"),
             {goals ? QStringLiteral("TBL_INCIDENTGOAL_HEADER") : QStringLiteral("TBL_INCIDENTTEST_HEADER"), AIDs});
    return true;
}

void TKalmoraClientActivityByGoalModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraOptionListModuleForm::GetHotKeys(AText);
    AText += QStringLiteral("  <b>Enter</b> [Client details]");
}

bool TKalmoraClientActivityByGoalModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    // The inherited answer is kept as the result. ClientViewOption then works on the option text
    // with the client's name and type, and gets Reload to call when the list must be read again.
    const bool result = TKalmoraOptionListModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    ClientViewOption(OptionID, AOption, FClientName, FContactType, [this] { Reload(); });
    return result;
}

bool TKalmoraClientActivityByGoalModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == grdList) {
        // Returning true ends the event here, so a double click on the grid does not reach the
        // inherited handling.
        if (AEvent->type() == QEvent::MouseButtonDblClick)
            return true;
        // Keys are matched to the client detail and delete actions first; what they do not use
        // goes on to the base form.
        if (ListKeyAction(AEvent, actClientDetail, actDeleteRecords))
            return true;
    }
    return TKalmoraOptionListModuleForm::eventFilter(AWatched, AEvent);
}

namespace KalmoraClientActivityByGoalModuleLocal {
// The object does its work in its constructor, which runs when the program starts. Nothing here
// refers to it by name, yet without it the screen's module would not be registered.
const TKalmoraModuleRegistrar<TKalmoraClientActivityByGoalModule> Registrar;
} // namespace KalmoraClientActivityByGoalModuleLocal
