// The appointment book's launchers of other screens, its notifications of one
// appointment (e-mail, reminder call) and its client and clinical actions.
// Each works on the book's current client, incident selector or the
// appointment under the cursor and opens what belongs to another part of the
// program through the module manager or a dialog hook.
#include "KalmoraScheduleModule.h"

#include "Catalogue/KalmoraScreenActions.h"
#include "DB.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.User.h"
#include "KalmoraIncidentStatusDialog.h"
#include "KalmoraAppointmentNotification.h"
#include "KalmoraServerMail.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora3rdPartyClients.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraScheduleActions.h"
#include "ListControls/OrbelComboBox.h"
#include "PhoneCallIntegration.h"
#include "SOATransportClient.h"
#include "Seams.h"
#include "Shell/KalmoraFormText.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>

#include <memory>

namespace KalmoraScheduleModuleActionsLocal {

// The book waits (no reload from its timer) while ARun's screen or dialog
// is up, and reloads on resuming when it changed; the main window stays as
// it is.
void WhileSuspended(TKCustomModule *AModule, const std::function<void()> &ARun)
{
    // The module is suspended before ARun and resumed by the guard, so the book resumes even when
    // ARun returns early or throws. A null module skips both steps and ARun still runs. ARun is
    // finished when this function returns, which is why callers can pass lambdas that capture
    // their locals by reference.
    if (AModule)
        AModule->Suspend();
    TFinally resume{[AModule] {
        if (AModule)
            AModule->Resume();
    }};
    ARun();
}

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// The shared reason text of RefuseDeletedClient. Callers supply just the title and the instruction
// line, so the wording of the cause stays the same for all of them.
const QString Deleted = QStringLiteral("Possible Reason(s):") + QStringLiteral("\r\n") + QStringLiteral("\r\n") +
                        QStringLiteral("The client has been deleted.");
const QString PhoneTitle = QStringLiteral("Phone Call Notification");
const QString PhoneFailed = QStringLiteral("Failed to send appointment phone notification(s)!");

// A row of the appointment book's client actions.
struct TClientActionRow
{
    // CreateClientActions turns each row into an action and then drops the row. Name is a bare
    // pointer and has to point to a string literal. The two functions are evaluated later, on an
    // update or a click, so they should read the book's state when called and capture nothing that
    // ends with the function that built the row.
    const char *Name;
    QString Caption;
    QKeySequence Key;
    bool Hidden;
    std::function<bool()> Enabled; // unset: the action's own state stays
    std::function<void()> Run;
};

// The hourglass for the length of an action.
struct TWaitCursor
{
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair
    // to an object's lifetime covers every early return of a method that declares one.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace KalmoraScheduleModuleActionsLocal

void TKalmoraScheduleModuleForm::Message(int AType, const QString &ATitle, const QString &AInstruction,
                                         const QString &AContent)
{
    // Without the shared resources the message is dropped silently. Callers therefore cannot rely
    // on the user having seen it and have to return by themselves.
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(TMsgDlgType(AType), ATitle, AInstruction, AContent);
}

bool TKalmoraScheduleModuleForm::RefuseDeletedClient(const QString &ATitle, const QString &AInstruction)
{
    // True means that the refusal has been shown and the caller must stop. A missing module gives
    // false, not a refusal, so callers that go on to use the module still need their own null
    // check.
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m || !m->FClientIsDeleted)
        return false;
    Message(mtWarning, ATitle, AInstruction, KalmoraScheduleModuleActionsLocal::Deleted);
    return true;
}

int TKalmoraScheduleModuleForm::IncidentSelectorValue() const
{
    // A negative combo value, meaning no choice, becomes 0. Callers can then use one test,
    // incident > 0, and servers or dialogs that take the number never get a negative one from
    // here.
    const int incident = KalmoraComboValue(cbxIncidents);
    return incident < 0 ? 0 : incident;
}

int TKalmoraScheduleModuleForm::CurrentCellProvider() const
{
    // Columns below 1 hold no resource, so the answer is -1 before any schedule is looked up.
    const int col = grdSchedules->CurrentColumn();
    if (col < 1)
        return -1;
    TKalmoraScheduleModule *m = ScheduleModule();
    int provider = -1;
    // In provider and group lists the column itself names the provider, and that wins over the
    // appointment under the cursor. A missing or non-positive ProviderID is reduced to -1 so that
    // the fallback below takes over.
    if (m && (m->FResourceType == QLatin1String("P") || m->FResourceType == QLatin1String("G"))) {
        const TKalmoraResourceSchedule *rs = ScheduleOf(col);
        provider = rs && rs->ProviderID > 0 ? rs->ProviderID : -1;
    }
    // For other resource types, or a column without a provider, the appointment in the cell
    // decides. In a room column ("R") with an appointment of provider 12 the result is 12; on a
    // blocking or an empty cell it stays -1.
    if (provider < 1) {
        const TKalmoraAppointment *a = AppointmentAt(col, grdSchedules->CurrentRow());
        if (a && !a->IsBlock())
            provider = a->ProviderID;
    }
    return provider;
}

// The book's client actions: the activity launchers, then one row an action
// of the tables below.
void TKalmoraScheduleModuleForm::CreateClientActions()
{
    using namespace KalmoraScheduleModuleActionsLocal;
    CreateActivityLaunchers();
    // the call sits beside the e-mail in the appointment's menu
    FActions.insert(QStringLiteral("actPhoneCall"),
                    actAppointment->Add(QStringLiteral("actPhoneCall"),
                                        QStringLiteral("Phone Call Notification for this appointment")));
    // The tables are gathered into one list first, so that a single loop below applies the same
    // rules to all of them. Their order is the order in which new actions are added. Each table is
    // copied into the loop variable, which is what allows its rows to be moved out.
    std::vector<TClientActionRow> rows = ClientRecordActionRows();
    for (std::vector<TClientActionRow> more : {PrintActionRows(), ClientServiceActionRows(), NotificationActionRows(),
                                               ClinicalActionRows(), ClientContactActionRows()})
        for (TClientActionRow &row : more)
            rows.push_back(std::move(row));
    // The handlers copy the row's functions, since the list is gone when this method returns. A
    // row without Enabled leaves the action's state alone, and a row without Run sets no handler.
    // Hidden actions are still created and updated, so other code can run them by name.
    for (const TClientActionRow &row : rows) {
        TCustomAction *a = ClientAction(row.Name, row.Caption, row.Key);
        if (row.Hidden)
            a->SetVisible(false);
        if (row.Enabled)
            a->OnUpdate = [enabled = row.Enabled](TCustomAction *A) { A->SetEnabled(enabled()); };
        if (row.Run)
            a->OnExecute = [run = row.Run](TCustomAction *) { run(); };
    }
}

// The book may have made the action already (its menus name it); else it
// joins the public actions.
TCustomAction *TKalmoraScheduleModuleForm::ClientAction(const char *AName, const QString &ACaption, const QKeySequence &AKey)
{
    // An existing action is reused, which keeps one action per name. The phone call depends on
    // this: CreateClientActions has already put it among the appointment's actions, and its row
    // later adds just the caption and handlers instead of a second action among the public ones.
    TCustomAction *a = Action(QString::fromLatin1(AName));
    if (!a) {
        a = actPublics->Add(QString::fromLatin1(AName), ACaption);
        FActions.insert(QString::fromLatin1(AName), a);
    }
    a->SetCaption(ACaption);
    // A shortcut with this context works while the form or one of its children has the focus, and
    // Qt honours it only for actions added to that widget, hence addAction. An empty key skips the
    // block and so leaves a shortcut that an existing action may already have.
    if (!AKey.isEmpty()) {
        a->setShortcut(AKey);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    return a;
}

int TKalmoraScheduleModuleForm::ActionClientID()
{
    // Without a module the client is 0, as the location is in ActionLocationID. The enabling rules
    // test for > 0, so a form without a module disables the actions that need a client or a
    // location.
    return ScheduleModule() ? ScheduleModule()->FClientID : 0;
}

int TKalmoraScheduleModuleForm::ActionLocationID()
{
    return ScheduleModule() ? ScheduleModule()->FLocationID : 0;
}

bool TKalmoraScheduleModuleForm::ActionGranted(int ARight)
{
    return Granted(ARight, 0x8000, ActionLocationID());
}

bool TKalmoraScheduleModuleForm::BookOffers(const TKalmoraScreenAction &AAction)
{
    // The location test comes first: with location 0 the answer is false and Offers is not asked.
    // Rows that call Offers directly do not have this condition and add their own where they need
    // one.
    return ActionLocationID() > 0 && Offers(AAction, ActionLocationID());
}

void TKalmoraScheduleModuleForm::CreateActivityLaunchers()
{
    // ---- launchers -----------------------------------------------------------------
    struct TLauncher
    {
        // The handlers keep a copy of this struct for as long as the action lives, but the copy
        // holds just pointers. The texts and the declared action therefore have to be literals or
        // objects with static lifetime, not locals.
        const char *Name;
        const char *Caption;
        const TKalmoraScreenAction *Declared;
        const char *Title;
        const char *Instruction;
        int Key;
    };
    // Builds one launcher with its enabling rule and its click handler. This lambda captures by
    // reference because it is used only inside this method; the two handlers it installs outlive
    // the method and so take L, ANeedsIncident and AOpen by value.
    const auto activity = [&](const TLauncher &L, bool ANeedsIncident, std::function<void(int, int)> AOpen) {
        TCustomAction *a = ClientAction(L.Name, QString::fromLatin1(L.Caption), L.Key ? QKeySequence(L.Key) : QKeySequence());
        a->OnUpdate = [this, L, ANeedsIncident](TCustomAction *A) {
            // The incident is required only when the launcher asks for it, and it is judged by the
            // selector having a value. The right is checked against the book's current location on
            // each update, so a change of location changes the state without further work.
            A->SetEnabled(ActionClientID() > 0 && (!ANeedsIncident || cbxIncidents->ValueExists())
                          && Offers(*L.Declared, ActionLocationID()));
        };
        a->OnExecute = [this, L, AOpen](TCustomAction *) {
            // The check for a deleted client belongs to the click, not to the enabled state, so
            // that the user is told why nothing opens. After it, AOpen gets the module's client
            // and incident, with 0 for either one when there is no module.
            if (RefuseDeletedClient(QString::fromLatin1(L.Title), QString::fromLatin1(L.Instruction)))
                return;
            AOpen(ActionClientID(), ScheduleModule() ? ScheduleModule()->FIncidentID : 0);
        };
    };
    // The opener tests both IDs again. The enabled state looks at the incident selector, while the
    // number passed in is the module's FIncidentID, and a non-positive value there has to open
    // nothing. The invoice launcher below follows the same rule.
    activity({"actActivityByService", "Activity by service", &KalmoraScreenActions::BookActivityByService,
              "Activities by Service", "Can not retrieve service data for the client.", Qt::Key_F5},
             true, [this](int C, int I) {
                 if (C > 0 && I > 0)
                     OpenClientServices(C, I);
             });
    activity({"actActivityByInvoice", "Activity by invoice", &KalmoraScreenActions::BookActivityByInvoice,
              "Activities by Invoice", "Can not retrieve invoice data for the client.", Qt::Key_F6},
             true, [this](int C, int I) {
                 if (C > 0 && I > 0)
                     OpenClientInvoices(C, I);
             });
    activity({"actActivityByPayment", "Activity by payment", &KalmoraScreenActions::BookActivityByPayment,
              "Activities by Payment", "Can not retrieve payment data for the client.", 0},
             true, [this](int C, int I) { OpenClientPayments(C, I); });
    // Notes need a client but no incident. The opener ignores the module's incident and passes the
    // selector's value, which is 0 when nothing is chosen.
    activity({"actClientProgressNotes", "Activity by progress note", &KalmoraScreenActions::BookActivityByNote,
              "Activities by Progress Note", "Can not retrieve progress note data for the client.", Qt::Key_F7},
             false, [this](int C, int) { OpenClientProgressNotes(C, IncidentSelectorValue(), QStringLiteral("*")); });
    activity({"actActivityByDocument", "Activity by Document", &KalmoraScreenActions::BookActivityByDocument,
              "Activities by Document", "Can not retrieve document data for the client.", Qt::Key_F8},
             false, [this](int C, int I) { OpenClientDocuments(C, I); });
    activity({"actClientContactLogs", "Client contact logs", &KalmoraScreenActions::BookContactLogs, "Contact Logs",
              "Can not retrieve contact log data for the client.", 0},
             false, [this](int C, int) { OpenContactLogs(C); });
}

std::vector<KalmoraScheduleModuleActionsLocal::TClientActionRow> TKalmoraScheduleModuleForm::ClientRecordActionRows()
{
    // The rows capture just this, and they read the client, the incident and the location at the
    // moment they are called. Nothing of the state at creation time is frozen into an action.
    return {
        // Goals stay reachable without a client: the goal screen asks for one.
        {"actActivityByGoal", QStringLiteral("Activity by goal"), QKeySequence(), false,
         [this] { return Offers(KalmoraScreenActions::BookActivityByGoal, ActionLocationID()); },
         [this] {
             if (!RefuseDeletedClient(QStringLiteral("Activity by Goals & Tests"),
                                      QStringLiteral("Can not retrieve goal data for the client.")))
                 OpenClientGoals(ActionClientID(), ScheduleModule() ? ScheduleModule()->FIncidentID : 0);
         }},
        {"actClientAccountSummary", QStringLiteral("Client account summary"), QKeySequence(), false,
         [this] { return ActionClientID() > 0 && Offers(KalmoraScreenActions::BookAccountSummary, LocationValue()); },
         [this] {
             // The refusal is tested first, so a deleted client gets the message, and only then is
             // the ID tested. A missing client ends without any message.
             if (!RefuseDeletedClient(QStringLiteral("Account Summary"),
                                      QStringLiteral("Can not retreive client account summary"))
                 && ActionClientID() > 0)
                 OpenClientAccountSummary(ActionClientID());
         }},
        {"actClientDetail", QStringLiteral("Client Detail"), QKeySequence(), true,
         [this] { return ActionClientID() > 0 && Offers(KalmoraScreenActions::BookClientDetail, ActionLocationID()); },
         [this] { ClientDetail(); }},

        {"actNewTreatment", QStringLiteral("New treatment"), QKeySequence(Qt::Key_F10), false,
         [this] {
             // Besides client and incident a treatment needs a real schedule cell under the
             // cursor. NewTreatment reads that cell to find the appointment the treatment belongs
             // to.
             return ActionLocationID() > 0 && ActionClientID() > 0 && cbxIncidents->ValueExists()
                    && IsScheduleCell(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow())
                    && Offers(KalmoraScreenActions::BookNewTreatment, ActionLocationID());
         },
         [this] { NewTreatment(); }},
        {"actInvoicing", QStringLiteral("Invoicing"), QKeySequence(Qt::Key_F11), false,
         [this] {
             return ActionLocationID() > 0 && ActionClientID() > 0
                    && Offers(KalmoraScreenActions::BookInvoicing, ActionLocationID());
         },
         [this] { Invoicing(); }},
        {"actPayment", QStringLiteral("Payment"), QKeySequence(Qt::Key_F12), false,
         [this] {
             return ActionLocationID() > 0 && ActionClientID() > 0
                    && Offers(KalmoraScreenActions::BookPayment, ActionLocationID());
         },
         [this] { Payment(); }},

        {"actFindAppointment", QStringLiteral("Find appointments"), QKeySequence(), false,
         [this] {
             return ActionClientID() > 0 && Offers(KalmoraScreenActions::BookFindAppointment, ActionLocationID());
         },
         [this] {
             // The search takes its arguments when the callback runs, after the module was
             // suspended. An incident of -1 is passed when there is no module.
             KalmoraScheduleModuleActionsLocal::WhileSuspended(Module(), [this] {
                 FindAppointment(ActionClientID(), LocationValue(),
                                 ScheduleModule() ? ScheduleModule()->FIncidentID : -1, -1, -1, false);
             });
         }},
    };
}

// Labels, billing sheets and statements of the current client.
std::vector<KalmoraScheduleModuleActionsLocal::TClientActionRow> TKalmoraScheduleModuleForm::PrintActionRows()
{
    return {
        {"actPrintAppointmentLabel", QStringLiteral("Print appointment label"), QKeySequence(), false,
         [this] {
             return ActionClientID() > 0 && Offers(KalmoraScreenActions::BookAppointmentLabel, ActionLocationID());
         },
         [this] {
             // The client is tested again although the enabled state already asks for one: that
             // state dates from the last update and the client may have changed since.
             if (ActionClientID() <= 0)
                 return;
             KalmoraScheduleModuleActionsLocal::WhileSuspended(Module(), [&] {
                 Launch(QStringLiteral("LabelListing"), {QStringLiteral("QueueID"), QStringLiteral("LabelKind")},
                        {ActionClientID(), QStringLiteral("S")});
             });
         }},
        {"actPrintBillingSheets", QStringLiteral("Print Billing Sheet..."), QKeySequence(), false,
         [this] {
             // The sheet follows the appointment under the cursor and not the book's current
             // client. A blocking has no client to bill, and an appointment without a provider
             // resource is left out too.
             const TKalmoraAppointment *appt = CurrentAppointment();
             return Offers(KalmoraScreenActions::BookBillingSheets) && appt && !appt->IsBlock()
                    && appt->ProviderResourceID > 0;
         },
         [this] {
             const TKalmoraAppointment *appt = CurrentAppointment();
             if (!appt)
                 return;
             // The client, the day and the location are copied into the argument list before the
             // other screen starts, so Launch does not depend on the appointment staying in
             // memory.
             KalmoraScheduleModuleActionsLocal::WhileSuspended(Module(), [&] {
                 Launch(QStringLiteral("M_419"),
                        {QStringLiteral("ClientID"), QStringLiteral("ProduceDate"), QStringLiteral("LocationID")},
                        {appt->ClientID, QVariant(appt->StartDate.startOfDay()), LocationValue()});
             });
         }},
        {"actPrintClientStatements", QStringLiteral("Print Client Statements"), QKeySequence(), false,
         [this] { return ActionClientID() > 0 && Offers(KalmoraScreenActions::BookClientStatements, LocationValue()); },
         [this] {
             if (ActionClientID() <= 0)
                 return;
             KalmoraScheduleModuleActionsLocal::WhileSuspended(Module(), [&] {
                 PrintClientStatements(QString::number(ActionClientID()), IncidentSelectorValue(), -1);
             });
         }},
        {"actPrintAccountStatements", QStringLiteral("Print Account Statements"), QKeySequence(), false,
         [this] {
             return ActionClientID() > 0 && Offers(KalmoraScreenActions::BookAccountStatements, LocationValue());
         },
         [this] {
             if (ActionClientID() <= 0)
                 return;
             KalmoraScheduleModuleActionsLocal::WhileSuspended(Module(), [&] {
                 PrintAccountStatements(QString(), QString::number(ActionClientID()), IncidentSelectorValue(),
                                        ActionClientID());
             });
         }},
    };
}

// Diagnosis conversion, incident measures and the outside services of the
// current client and incident.
std::vector<KalmoraScheduleModuleActionsLocal::TClientActionRow> TKalmoraScheduleModuleForm::ClientServiceActionRows()
{
    return {
        {"actICD9toICD10", QStringLiteral("ICD9 to ICD10 Conversion for the current client incident"), QKeySequence(),
         false, [this] { return IncidentSelectorValue() > 0 && Offers(KalmoraScreenActions::BookICD9ToICD10); },
         [this] {
             // The incident is read once, before the dialog, so the conversion and the notes shown
             // after it concern the same incident even if the selector changes meanwhile. Without
             // a choice or without a registered dialog the action ends here.
             const int incident = IncidentSelectorValue();
             const auto convert = Seams::Find(KalmoraScheduleSeams::ICD9ToICD10);
             if (incident <= 0 || !convert)
                 return;
             // The update bracket is closed by the guard on every way out, after ShowNotes has
             // run. The notes are shown again only when the dialog reports changed diagnoses.
             BeginUpdate();
             TFinally end{[this] { EndUpdate(); }};
             if (convert(incident))
                 ShowNotes(ActionClientID(), QStringLiteral("PT"), incident);
         }},
        {"actIncidentMeasure", QStringLiteral("Incident Measure"), QKeySequence(), false,
         [this] { return Offers(KalmoraScreenActions::BookIncidentMeasure); },
         [this] {
             // The enabling rule asks for the right alone, so the action can be clicked without an
             // incident. The hint then points at the selector the user has to fill, which a
             // greyed-out action could not do.
             if (!cbxIncidents->ValueExists()) {
                 if (KalmoraGlobalResources)
                     KalmoraGlobalResources->ShowHintAt(mtWarning, cbxIncidents, nullptr,
                                                        QStringLiteral("Incident is missing."), QString());
                 return;
             }
             BeginUpdate();
             TFinally end{[this] { EndUpdate(); }};
             if (const auto measure = Seams::Find(KalmoraScheduleSeams::IncidentMeasure))
                 measure(IncidentSelectorValue());
         }},
        {"actFoto", QStringLiteral("Register FOTO Patient"), QKeySequence(), false,
         [this] {
             return ScheduleModule() && ScheduleModule()->FIncidentID > 0
                    && Offers(KalmoraScreenActions::BookFoto, ActionLocationID());
         },
         [this] {
             // The conditions of the enabled state are repeated because the module or its incident
             // may have changed since the last update, and the service object exists only with the
             // global resources. The incident is the module's, not the selector's.
             if (ScheduleModule() && ScheduleModule()->FIncidentID > 0 && KalmoraGlobalResources)
                 KalmoraGlobalResources->OutsideServices().RegisterFotoPatient(ScheduleModule()->FIncidentID);
         }},
        {"actLaunchPhysiotec", QStringLiteral("Launch Wibbi"), QKeySequence(), false,
         [this] {
             const TKalmoraAppointment *appt = CurrentAppointment();
             return appt && !appt->IsBlock() && Offers(KalmoraScreenActions::BookHomeExercise);
         },
         [this] {
             if (ActionClientID() <= 0)
                 return;
             // The provider is searched in two steps. For resource types 0 and 3 the column's own
             // provider is taken when it is positive; otherwise the appointment in the cell
             // supplies it, unless it is a blocking. If neither gives one, the launch still
             // happens with -1.
             int provider = -1;
             const int col = grdSchedules->CurrentColumn();
             if (const TKalmoraResourceSchedule *rs = col > 0 ? ScheduleOf(col) : nullptr) {
                 const int type = ResourceTypeOf(rs->ResourceID);
                 if (type == 0 || type == 3)
                     provider = rs->ProviderID > 0 ? rs->ProviderID : -1;
                 if (provider <= 0)
                     if (const TKalmoraAppointment *appt = AppointmentAt(col, grdSchedules->CurrentRow()))
                         if (!appt->IsBlock())
                             provider = appt->ProviderID;
             }
             LaunchWibbi(ActionClientID(), IncidentSelectorValue(), provider);
         }},

    };
}

std::vector<KalmoraScheduleModuleActionsLocal::TClientActionRow> TKalmoraScheduleModuleForm::NotificationActionRows()
{
    return {
        // ---- notifications of one appointment ----------------------------------------------
        // The action list's own caption carries this misspelling; the grid's menu
        // renames it when it opens.
        {"actEmailNotification", QStringLiteral("Email Notificatin for this appointment"), QKeySequence(), false,
         [this] {
             // Only status "P" can be mailed. EmailNotification tests the status again after the
             // click, so a change of this rule has to be made in both places.
             const TKalmoraAppointment *appt = AppointmentAt(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow());
             return ActionLocationID() > 0 && appt && appt->Status() == QLatin1String("P")
                    && BookOffers(KalmoraScreenActions::BookEmailNotification);
         },
         [this] { EmailNotification(); }},
        {"actPhoneCall", QStringLiteral("Phone Call Notification for this appointment"), QKeySequence(), false,
         [this] {
             // The call has stricter terms than the e-mail: a provider or group list, an
             // appointment not yet called, and one marked for automatic calls.
             // PhoneCallNotification sets PhoneCalled after a success, which disables this action
             // at the next update without a reload.
             const TKalmoraAppointment *appt = AppointmentAt(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow());
             const QString type = ScheduleModule() ? ScheduleModule()->FResourceType : QString();
             return ActionLocationID() > 0 && (type == QLatin1String("P") || type == QLatin1String("G")) && appt
                    && appt->Status() == QLatin1String("P") && !appt->PhoneCalled && appt->AutoCall
                    && BookOffers(KalmoraScreenActions::BookPhoneCall);
         },
         [this] { PhoneCallNotification(); }},

    };
}

std::vector<KalmoraScheduleModuleActionsLocal::TClientActionRow> TKalmoraScheduleModuleForm::ClinicalActionRows()
{
    using namespace KalmoraScheduleModuleActionsLocal;
    return {
        // ---- client and clinical actions -------------------------------------------------------
        {"actTimeSheet", QStringLiteral("Time sheet"), QKeySequence(), false,
         [this] {
             const QString type = ScheduleModule() ? ScheduleModule()->FResourceType : QString();
             return grdSchedules->RowCount() > 0 && (type == QLatin1String("P") || type == QLatin1String("G"))
                    && Offers(KalmoraScreenActions::BookTimeSheet, LocationValue());
         },
         [this] { TimeSheet(); }},
        {"actGroupAttendance", QStringLiteral("Group Attendance..."), QKeySequence(), false,
         [this] {
             const TKalmoraAppointment *appt = AppointmentAt(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow());
             return appt && !appt->IsBlock() && appt->ContactType == QLatin1String("GP")
                    && Offers(KalmoraScreenActions::BookGroupAttendance);
         },
         [this] {
             // The bracket opens before the checks, and the guard closes it on the early return as
             // well as after the dialog.
             BeginUpdate();
             TFinally end{[this] { EndUpdate(); }};
             const TKalmoraAppointment *appt = AppointmentAt(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow());
             const auto attendance = Seams::Find(KalmoraScheduleSeams::GroupAttendance);
             if (!appt || appt->IsBlock() || appt->ContactType != QLatin1String("GP") || !attendance)
                 return;
             // The incident and the day are copied before the dialog runs, because the server call
             // after it must not read the appointment again: the dialog may stay open for long and
             // the pointer may no longer be valid.
             const int incident = appt->IncidentID;
             const QDate day = appt->StartDate;
             QString members;
             // The dialog is opened read-only when the book has no location. The server is called
             // only when the dialog returns true, with the members' text it has filled in.
             if (attendance(incident, -1, appt->Description, day, ActionLocationID() <= 0, members))
                 CallFunc(KalmoraScheduleModuleActionsLocal::Schedule, QStringLiteral("UpdateGroupAttendance"),
                          {incident, QVariant(day), members});
         }},
        {"actNewClient", QStringLiteral("New client"), QKeySequence(), false,
         [this] { return BookOffers(KalmoraScreenActions::BookNewClient); }, [this] { NewClient(); }},
        {"actNewClientForIncident", QStringLiteral("New client"), QKeySequence(), false,
         [this] { return BookOffers(KalmoraScreenActions::BookNewClientForIncident); }, [this] { NewClient(); }},
        {"actNewClientProfile", QString(), QKeySequence(), false,
         [this] { return ActionLocationID() > 0 && Offers(KalmoraScreenActions::BookNewClientProfile); }, [] {}},
        {"actTelus", QStringLiteral("Telus request listing"), QKeySequence(), false,
         [this] { return Offers(KalmoraScreenActions::BookTelus); }, [] {}},
        {"actNewIncident", QStringLiteral("New incident for the current client"), QKeySequence(), false,
         [this] { return BookOffers(KalmoraScreenActions::BookNewIncident); }, [this] { NewIncident(); }},
        {"actNewClientProgressNote", QStringLiteral("New client progress note"), QKeySequence(), false,
         [this] {
             // More than one column is required because column 0 carries no resource; the cursor
             // has to stand on a resource's column, whose provider and date the note takes.
             return ActionLocationID() > 0 && ActionClientID() > 0 && grdSchedules->Columns()->Count() > 1
                    && cbxIncidents->ValueExists() && grdSchedules->CurrentColumn() > 0
                    && BookOffers(KalmoraScreenActions::BookNewProgressNote);
         },
         [this] { NewProgressNote(); }},
        {"actUpdateIncident", QStringLiteral("Update Incident Status"), QKeySequence(), false,
         [this] {
             // The right is asked for at the appointment's own location, not at the one the book
             // shows, since the two can differ.
             const TKalmoraAppointment *appt = CurrentAppointment();
             return grdSchedules->RowCount() > 0 && appt && !appt->IsBlock()
                    && Offers(KalmoraScreenActions::BookUpdateIncident, appt->LocationID);
         },
         [this] { UpdateIncidentStatus(); }},
    };
}

// Discharge, messages and teletherapy of the current client.
std::vector<KalmoraScheduleModuleActionsLocal::TClientActionRow> TKalmoraScheduleModuleForm::ClientContactActionRows()
{
    using namespace KalmoraScheduleModuleActionsLocal;
    return {
        {"actDischargeClient", QStringLiteral("Discharge client incident"), QKeySequence(), false,
         [this] { return LocationValue() > 0 && Offers(KalmoraScreenActions::BookDischarge, LocationValue()); },
         [this] {
             if (RefuseDeletedClient(QStringLiteral("Discharged Client(s)"),
                                     QStringLiteral("Failed to discharge the client.")))
                 return;
             // RefuseDeletedClient shows nothing when no client is set, so the missing client
             // needs its own test before the book is suspended.
             if (ActionClientID() <= 0)
                 return;
             KalmoraScheduleModuleActionsLocal::WhileSuspended(
                 Module(), [&] { DischargeIncident(ActionClientID(), IncidentSelectorValue()); });
         }},
        {"actMessaging", QStringLiteral("Send messages to client"), QKeySequence(), false,
         [this] { return ActionClientID() > 0 && Offers(KalmoraScreenActions::BookMessaging, LocationValue()); },
         [this] {
             if (ActionClientID() > 0 && KalmoraGlobalResources)
                 KalmoraGlobalResources->OutsideServices().WiredClientMessaging(
                     ActionClientID(), IncidentSelectorValue(), ActionLocationID(), QString(), false);
         }},
        {"actWiredClient", QStringLiteral("Update WiredClient data"), QKeySequence(), false,
         [this] {
             const TKalmoraAppointment *appt = AppointmentAt(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow());
             return appt && !appt->IsBlock() && Offers(KalmoraScreenActions::BookWiredClient, ActionLocationID());
         },
         [this] { SendWiredClient(); }},
        {"actLaunchTeletherapy", QStringLiteral("Launch Teletherapy..."), QKeySequence(), false,
         [this] { return Offers(KalmoraScreenActions::BookLaunchTeletherapy); },
         [this] {
             TFinally end{[this] {
                 if (IsUpdating())
                     EndUpdate();
             }};
             // The column's link comes first and the appointment's own address is used only when
             // the column has none. With neither, nothing is opened and no message appears.
             const int col = grdSchedules->CurrentColumn();
             const TKalmoraResourceSchedule *rs = col > 0 ? ScheduleOf(col) : nullptr;
             QString link = rs ? rs->VirtualLink : QString();
             if (link.isEmpty())
                 if (const TKalmoraAppointment *appt = AppointmentAt(col, grdSchedules->CurrentRow()))
                     link = appt->TeleHealthURL;
             if (!link.isEmpty() && KalmoraGlobalResources)
                 KalmoraGlobalResources->OpenFile(this, link);
         }},
        {"actSendToTeletherapy", QStringLiteral("Send to Teletherapy..."), QKeySequence(), false,
         [this] { return Offers(KalmoraScreenActions::BookSendToTeletherapy); }, [this] { SendToTeletherapy(); }},
    };
}

// ---------------------------------------------------------------------------
// Launchers

void TKalmoraScheduleModuleForm::ClientDetail()
{
    // An open drop-down means a choice is still being made, so the current client may be about to
    // change. The detail is not opened in that state.
    if (IsDropDownOpen())
        return;
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    // Ownership is tested before deletion, so a user without access learns nothing about the state
    // of the client's record.
    if (!CheckOwnership(m->FClientID)) {
        Message(mtWarning, QStringLiteral("Client Detail"), QStringLiteral(" Access denied.").trimmed(),
                QStringLiteral("Your can only access your own patients' information."));
        return;
    }
    if (RefuseDeletedClient(QStringLiteral("Client Detail"), QStringLiteral("Can not retreive client information.")))
        return;
    if (m->FClientID <= 0)
        return;
    // For the contact type "GP" the same ID field goes to the group screen; any other type opens
    // the client screen and also passes the service location.
    if (m->FContactType == QLatin1String("GP"))
        OpenGroup(m->FClientID);
    else
        OpenClient(m->FClientID, m->FServiceLocationID);
}

void TKalmoraScheduleModuleForm::NewTreatment()
{
    BeginUpdate();
    // The guard is declared right after BeginUpdate, so each return below is paired with one
    // EndUpdate. The other launchers in this part keep the same order: bracket first, then the
    // checks.
    TFinally end{[this] { EndUpdate(); }};
    if (RefuseDeletedClient(QStringLiteral("Appointment"), QStringLiteral("Can not create new treatment for the client.")))
        return;
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m || m->FClientID <= 0 || m->FIncidentID <= 0)
        return;
    const TKalmoraAppointment *appt = CurrentAppointment();
    // The treatment is tied to the appointment under the cursor only if that belongs to the book's
    // client. With client 7 in the book and the cursor on an appointment of client 9, or on a
    // blocking, -1 is passed and the treatment is added without an appointment.
    const int apptID = appt && !appt->IsBlock() && appt->ClientID == m->FClientID ? appt->ID : -1;
    const int incident = AddTreatments(apptID, -1, m->FClientID, m->FIncidentID, LocationValue());
    // AddTreatments returns the incident it worked on, which need not be the one passed in. The
    // selector is therefore moved to it before the notes are shown. Zero or less means that
    // nothing was added, and the book is not marked as changed.
    if (incident > 0) {
        cbxIncidents->SetAsValue(QString::number(incident));
        ShowNotes(m->FClientID, QStringLiteral("PT"), incident);
        FDataChanged = true;
    }
}

void TKalmoraScheduleModuleForm::Invoicing()
{
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    if (RefuseDeletedClient(QStringLiteral("Produce Invoice(s)"), QStringLiteral("Can not produce the client invoice(s).")))
        return;
    int incident = IncidentSelectorValue();
    // An invoice changes no appointment: the book stays as it is.
    if (ProduceIncidentInvoice(incident, QString()) && incident > 0 && ScheduleModule())
        ShowNotes(ScheduleModule()->FClientID, QStringLiteral("PT"), incident);
}

void TKalmoraScheduleModuleForm::Payment()
{
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    if (RefuseDeletedClient(QStringLiteral("Payment"), QStringLiteral("Can not make payment for the client.")))
        return;
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    int incident = IncidentSelectorValue();
    // Unlike an invoice, a payment marks the book as changed. Both steps wait for a successful
    // result, so a cancelled payment leaves the notes and the flag alone.
    if (ProduceIncidentPayment(m->FClientID, true, incident, nullptr)) {
        ShowNotes(m->FClientID, QStringLiteral("PT"), incident);
        FDataChanged = true;
    }
}

// ---------------------------------------------------------------------------
// Notifications of one appointment

void TKalmoraScheduleModuleForm::EmailNotification()
{
    using namespace KalmoraScheduleModuleActionsLocal;
    // Locals are destroyed in reverse order: the guard declared last ends the update first, and
    // the wait cursor goes after that. The hourglass thus also covers whatever EndUpdate does.
    BeginUpdate();
    TWaitCursor wait;
    TFinally end{[this] { EndUpdate(); }};
    TKalmoraServerMailClient smtp(KalmoraCustomResources, TKalmoraMailAccountKind::Practice);
    smtp.EmailFrom = FEmailFromAddress.trimmed();
    smtp.EmailFromFullName = FEmailFromFullName;
    const TKalmoraAppointment *appt = AppointmentAt(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow());
    // The terms of the action's enabled state are tested again, since the appointment under the
    // cursor may have changed. An appointment without a positive ID is refused too, because there
    // is no stored record to report on.
    if (!appt || appt->ID <= 0 || appt->Status() != QLatin1String("P"))
        return;
    // the appointment may go with a reload: keep what is needed
    const TKalmoraAppointment a = *appt;
    std::unique_ptr<TDataSet> global(OpenQuery(Lookup, QStringLiteral("GlobalSettings"), QStringList(), QVariantList()));
    if (!global)
        return;
    const TKalmoraMailAccount account = KalmoraMailAccount(global.get());
    global.reset();
    // The account is applied to the client first, but nothing connects until the host, the
    // recipients and the appointments have been found. Each failure up to there costs no
    // connection.
    KalmoraApplyMailAccount(smtp, account);
    if (account.Host.isEmpty()) {
        Message(mtError, KalmoraEmailNotificationTitle, KalmoraEmailNotificationFailed, KalmoraEmailAccountMissing);
        return;
    }
    QString to, cc;
    // The two addresses of the client are sorted into a main recipient and a copy. An empty main
    // recipient is taken to mean that there is no address at all, and the mail is not sent.
    KalmoraEmailRecipients(a.ClientHomeEmail, a.ClientWorkEmail, to, cc);
    if (to.isEmpty()) {
        Message(mtError, KalmoraEmailNotificationTitle, KalmoraEmailNotificationFailed,
                QStringLiteral("The patient doesn't have email addresses"));
        return;
    }
    // The setting chooses the range of dates. For an appointment on 5 May a true value sends 5 May
    // as both start and end; otherwise the end is left null. The query names the client and not
    // the appointment, so other rows of the same client in that range are mailed along.
    const bool single = UserSettings() && UserSettings()->ScheduleEmailSingleAppointment();
    std::unique_ptr<TDataSet> rows(OpenQuery(
        Schedule, QStringLiteral("EMAIL_APPOINTMENTS"),
        {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("LocationID"), QStringLiteral("ResourceID"),
         QStringLiteral("DivisionID"), QStringLiteral("ClientID"), QStringLiteral("NewClientOnly"),
         QStringLiteral("IgnoreEmailed")},
        {QVariant(a.StartDate.startOfDay()), single ? QVariant(a.StartDate.startOfDay()) : QVariant(), LocationValue(), -1,
         -1, a.ClientID, QStringLiteral("N"), QStringLiteral("N")}));
    if (!rows)
        return;
    // The connection is opened only after the rows have been read. From here on the password is in
    // use just for this call; a failure is explained from the client's state and the account.
    if (!smtp.Connect(account.UserName, account.Password)) {
        Message(mtError, KalmoraEmailNotificationTitle, KalmoraEmailNotificationFailed,
                KalmoraSMTPConnectError(smtp, account));
        return;
    }
    QStringList ids, lines;
    // One pass builds two lists: the IDs to be marked as mailed later and the text lines of the
    // mail. The empty line after each appointment separates it from the next one.
    for (rows->First(); !rows->Eof(); rows->Next()) {
        ids << rows->FieldByName(QStringLiteral("ID"))->AsString();
        TField *date = rows->FieldByName(QStringLiteral("APPOINTMENT_DATE"));
        lines << KalmoraAppointmentEmailLines(rows->FieldByName(QStringLiteral("START_TIME"))->AsInteger(),
                                             date->AsDateTime().date(),
                                             rows->FieldByName(QStringLiteral("RESOURCE_NAME"))->AsString(),
                                             rows->FieldByName(QStringLiteral("VIRTUAL_LINK"))->AsString());
        lines << QString();
    }
    const QString greeting = KalmoraEmailGreeting(FEmailUseClientName ? a.ClientFirstName : QString());
    // the rows' lines already end with an empty line each; the footer follows two more
    const QStringList body = KalmoraAppointmentEmailBody(greeting, FEmailHeader, lines, FEmailFooter);
    // An empty result means success. The connection is closed before the result is examined, so
    // that the failed and the successful way both leave it closed.
    const QString error = smtp.MailSync(to, cc, FEmailSubject, body.join(QStringLiteral("\r\n")), {});
    smtp.Disconnect();
    if (!error.isEmpty()) {
        Message(mtError, KalmoraEmailNotificationTitle, KalmoraEmailNotificationFailed, error);
        return;
    }
    // The server is told only after the mail went out, so a failed mail leaves the appointments
    // unmarked. The IDs travel in one text, for example "12,15", and an empty list makes no call.
    if (!ids.isEmpty())
        CallAction(KalmoraScreenActions::BookEmailNotification, Schedule, QStringLiteral("EmailAppointment"),
                   {ids.join(QLatin1Char(','))});
    Message(mtInformation, KalmoraEmailNotificationTitle,
            QStringLiteral("An appointment notification email has been sent to the patient."), QString());
    FDataChanged = true;
}

void TKalmoraScheduleModuleForm::PhoneCallNotification()
{
    using namespace KalmoraScheduleModuleActionsLocal;
    BeginUpdate();
    TWaitCursor wait;
    TFinally end{[this] { EndUpdate(); }};
    TKalmoraAppointment *appt = AppointmentAt(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow());
    // PhoneCalled is tested here as well as in the enabled state, so that a second click does not
    // place a second call. Location and list type are not tested again.
    if (!appt || appt->ID <= 0 || appt->Status() != QLatin1String("P") || appt->PhoneCalled)
        return;
    // The ID and the location are copied because the web request may take a while and the
    // appointment may be replaced in that time. After the request the code uses these copies and
    // looks the appointment up again.
    const int id = appt->ID;
    const int apptLocation = appt->LocationID;
    QString user, password, line;
    {
        // The inner block closes the data set before the request is sent. An empty row means that
        // one of the listed settings is missing; the query does not say which, so the message
        // names them all.
        std::unique_ptr<TDataSet> row(
            OpenQuery(Schedule, QStringLiteral("APPOINTMENT_PHONECALL"), {QStringLiteral("ApptID")}, {id}));
        if (!row || row->IsEmpty()) {
            Message(mtWarning, PhoneTitle, PhoneFailed,
                    QStringLiteral("Possible Reason(s):\r\n\r\n1) User Name setting is missing, or\r\n2) Preferred "
                                   "calling time is missing, or\r\n3) Patient's first name is missing, or\r\n4) "
                                   "Patient's phone# is missing."));
            return;
        }
        user = row->FieldByName(QStringLiteral("USER_NAME"))->AsString();
        password = row->FieldByName(QStringLiteral("PASS_WORD"))->AsString();
        line = KalmoraPhoneCallLine(row.get());
    }
    QString answer;
    try {
        // Without the global resources the address is empty. A registered seam can still adjust
        // the client before the request, which lets tests replace the real service.
        TKalmoraPhoneCall call(KalmoraGlobalResources ? KalmoraGlobalResources->OutsideServices().Settings().PhoneCallUrl
                                                      : QString());
        if (const auto prepare = Seams::Find(KalmoraScheduleSeams::PhoneCallClient))
            prepare(call);
        // Failures come in two forms. An exception is caught here and shown with its text; an
        // answer that arrives but does not confirm a queued call is handled below and shown as it
        // came.
        answer = call.Post(user, password, line);
    } catch (const std::exception &E) {
        Message(mtError, QStringLiteral("Phone call"), PhoneFailed, QString::fromUtf8(E.what()));
        return;
    }
    if (!KalmoraSingleCallQueued(answer)) {
        Message(mtWarning, QStringLiteral("Phone call"), PhoneFailed, answer.trimmed());
        return;
    }
    // The call is recorded on the server only after the service has accepted it. The local flag
    // follows, so that the book shows the new state without a reload.
    CallAction(KalmoraScreenActions::BookPhoneCall, Schedule, QStringLiteral("PhoneCall"),
               {QString::number(id), apptLocation});
    // The appointment is found again by its ID. If it is no longer loaded, the flag is skipped and
    // just the server's record holds the call.
    if (TKalmoraAppointment *now = LocateAppointment(id))
        now->PhoneCalled = true;
    grdSchedules->update();
    Message(mtInformation, PhoneTitle, QStringLiteral("An appointment notification phone call has been sent to the patient."),
            QString());
}

// ---------------------------------------------------------------------------
// Client and clinical actions

void TKalmoraScheduleModuleForm::TimeSheet()
{
    const int col = grdSchedules->CurrentColumn();
    // The sheet belongs to the column's provider and date, so a cursor in column 0 has nothing to
    // work on.
    TKalmoraResourceSchedule *rs = col >= 1 ? ScheduleOf(col) : nullptr;
    if (grdSchedules->RowCount() <= 0 || !rs)
        return;
    int start = 0, stop = 0;
    const TKalmoraUser *user = LoginUser();
    // Users whose view type is not "A" can open only the sheet of their own provider ID. The test
    // comes before any query, so nothing is looked up for a refused user.
    if (user && user->ViewType() != QLatin1String("A") && user->ProviderID() != rs->ProviderID) {
        Message(mtWarning, QStringLiteral("Timesheet"), QStringLiteral("Failed to open time sheet"),
                QStringLiteral("You can't open/edit other providers' time sheet other than yours"));
        return;
    }
    // A column that already knows its sheet skips the query and all the checks for a new one, and
    // goes straight to the launch.
    if (rs->TimeSheetID <= 0) {
        std::unique_ptr<TDataSet> ds(OpenQuery(KalmoraScheduleModuleActionsLocal::Schedule, QStringLiteral("CheckTimeSheet"),
                                               {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate")},
                                               {rs->ProviderID, QVariant(rs->ScheduleDate.startOfDay())}));
        if (!ds || ds->IsEmpty())
            return;
        // The ID found is kept in the column, so the next click on it does not query again. A
        // value of 0 or less means that no sheet exists yet and sends the method on to the
        // question below.
        rs->TimeSheetID = ds->FieldByName(QStringLiteral("TIMESHEET_HEADERID"))->AsInteger();
        // A null field becomes an invalid QDate, so the two dates below can be tested with isValid
        // alone.
        const auto date = [&](const char *AName) {
            TField *f = ds->FieldByName(QLatin1String(AName));
            return f->IsNull() ? QDate() : f->AsDateTime().date();
        };
        const QDate missed = date("MISSED_TIMESHEET_DATE");
        const QDate open = date("TIMESHEET_DATE");
        const QString failed = QStringLiteral("Failed to initiate a new time sheet");
        // A sheet still missing for an earlier day is reported before one that is not finalized.
        // If both exist, the user sees only the first message, and either one stops the method.
        if (missed.isValid()) {
            Message(mtWarning, QStringLiteral("Timesheet"), failed,
                    QStringLiteral("A timesheet is still required for %1")
                        .arg(QLocale(QLocale::English).toString(missed, QStringLiteral("dddd MMMM dd, yyyy"))));
            return;
        }
        if (open.isValid()) {
            Message(mtWarning, QStringLiteral("Timesheet"), failed,
                    QStringLiteral("The provider has timesheet (%1) remains unfinalized.")
                        .arg(FieldFormat::DisplayDate(open)));
            return;
        }
        if (rs->TimeSheetID <= 0) {
            const QString day = FieldFormat::DisplayDate(rs->ScheduleDate);
            // A date after today gets its own wording. Today counts as an ordinary date, because
            // the comparison is strict.
            const QString question =
                rs->ScheduleDate > QDate::currentDate()
                    ? QStringLiteral("You are creating a timesheet for the date (%1) that has not yet occurred!").arg(day)
                    : QStringLiteral("You have just asked for a timesheet to be created for %1").arg(day);
            // The server's times are the dialog's proposals. It takes them by reference, so after
            // an OK start and stop hold what the user chose; a cancel or a missing dialog ends
            // without a launch.
            start = ds->FieldByName(QStringLiteral("START_TIME"))->AsInteger();
            stop = ds->FieldByName(QStringLiteral("STOP_TIME"))->AsInteger();
            const int interval = ds->FieldByName(QStringLiteral("INTERVAL"))->AsInteger();
            const auto timeSheet = Seams::Find(KalmoraScheduleSeams::NewTimeSheet);
            if (!timeSheet || !timeSheet(question, interval, start, stop))
                return;
        }
    }
    // For an existing sheet start and stop are still 0 here, since they are filled only on the way
    // to a new one.
    Launch(QStringLiteral("M_X_7"),
           {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate"), QStringLiteral("StartTime"),
            QStringLiteral("StopTime")},
           {rs->ProviderID, QVariant(rs->ScheduleDate.startOfDay()), start, stop});
}

void TKalmoraScheduleModuleForm::NewClient()
{
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    TKalmoraScheduleModule *m = ScheduleModule();
    const auto newClient = Seams::Find(KalmoraScheduleSeams::NewClient);
    if (!m || !newClient)
        return;
    // The new client is offered the book's location and the provider of the current cell, which is
    // -1 when the cell gives none. An ID of 0 or below means cancelled and leaves the book's
    // client as it was.
    const int id = newClient(LocationValue(), CurrentCellProvider());
    if (id <= 0)
        return;
    if (GlobalSettings() && GlobalSettings()->RecordViewLog())
        CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("LogContact"),
                 {id, QDateTime::currentDateTime(), 1, 0});
    // The book switches to the new client, and the incident is reset to -1 because the former one
    // belongs to another client. The caption comes after this, since it takes the name and the
    // gender from the module. Its image is 24 for "M", 25 for "F" and 18 for anything else.
    m->SetClientID(id);
    m->FIncidentID = -1;
    ShowCaption(id, m->FClientName,
                m->FGender == QLatin1String("M") ? 24 : m->FGender == QLatin1String("F") ? 25 : 18);
    FDataChanged = true;
    // The client is also stored with the user's settings as the last one of the book. This is
    // skipped when nobody is logged in.
    if (LoginUser())
        LoginUser()->SetScheduleLastClientID(id);
}

void TKalmoraScheduleModuleForm::NewIncident()
{
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!m)
        return;
    // The action is enabled without a client, so the missing one is reported here by a hint that
    // asks the user to choose. This comes before the test for the dialog, so the hint appears even
    // when no dialog is registered.
    if (m->FClientID <= 0) {
        CallFunc(QString(), QStringLiteral("ShowCaptionHint"),
                 {QStringLiteral("Client is missing.") + QStringLiteral("  ") +
                  QStringLiteral("Please select a client from here.")});
        return;
    }
    const auto newIncident = Seams::Find(KalmoraScheduleSeams::NewIncident);
    if (!newIncident)
        return;
    const int incident = newIncident(m->FClientName, m->FClientID, LocationValue(), CurrentCellProvider());
    // Only a positive ID replaces the module's incident, so a cancelled dialog keeps the current
    // one and does not mark the book as changed.
    if (incident > 0) {
        m->FIncidentID = incident;
        FDataChanged = true;
    }
}

void TKalmoraScheduleModuleForm::NewProgressNote()
{
    const QString title = QStringLiteral("Create new progress note");
    const QString failed = QStringLiteral("Failed to create progress note.");
    const QString other = QStringLiteral("You are not allow to create/modify daily notes for other providers.");
    if (RefuseDeletedClient(QStringLiteral("Progress Notes"), QStringLiteral("Can not create progress note for the client.")))
        return;
    TKalmoraScheduleModule *m = ScheduleModule();
    const int col = grdSchedules->CurrentColumn();
    const int incident = IncidentSelectorValue();
    TKalmoraResourceSchedule *rs = col > 0 ? ScheduleOf(col) : nullptr;
    // The module, a resource column and a chosen incident are all needed below: the column gives
    // the date, and in provider lists the provider too. These cases end without a message, as the
    // enabled state already excludes them.
    if (!m || !rs || incident <= 0)
        return;
    const TKalmoraAppointment *appt = AppointmentAt(col, grdSchedules->CurrentRow());
    const int apptID = appt ? appt->ID : -1;
    // In provider and group lists the note goes to the column's provider. In a room or equipment
    // column it goes to the appointment's provider, but only if that appointment belongs to the
    // book's client. Otherwise it stays -1, so another client's provider is not taken by accident.
    int provider = -1;
    if (m->FResourceType == QLatin1String("P") || m->FResourceType == QLatin1String("G"))
        provider = rs->ProviderID;
    else if (appt && !appt->IsBlock() && appt->ClientID == m->FClientID)
        provider = appt->ProviderID;
    const TKalmoraUser *user = LoginUser();
    // The note is allowed when no provider is known, when the user has the right for other
    // providers' notes, or when the provider is the user. With provider 12, a user whose own ID is
    // 15 and who lacks the right is refused here, before the server is called.
    if (!(provider < 1 || Granted(KalmoraActionRights::OtherProvidersNotes, 0x8000, LocationValue()) || (user && provider == user->ProviderID()))) {
        Message(mtWarning, title, failed, other);
        return;
    }
    const int note = VarToInt(
        CallAction(KalmoraScreenActions::BookNewProgressNote, QLatin1String(KalmoraServiceNames::Documentation),
                   QStringLiteral("CreateProgressNote"),
                   {incident, provider, -1, QVariant(rs->ScheduleDate.startOfDay()), QStringLiteral("N"), 0, apptID}));
    // The server can refuse on the same ground and answers -3, which gets the same message. Other
    // results of 0 or below end the method without one.
    if (note == -3) {
        Message(mtWarning, title, failed, other);
        return;
    }
    // The note exists by now. The right to the editor decides only whether it is opened, and the
    // viewing is logged only when it is opened and logging is switched on.
    if (note > 0 && Granted(KalmoraScreens::NoteEditor, 0x8000, -1)) {
        if (GlobalSettings() && GlobalSettings()->RecordViewLog())
            CallFunc(QLatin1String(KalmoraServiceNames::Documentation), QStringLiteral("LogDocument"),
                     {note, -1, QDateTime::currentDateTime(), 1, 0});
        OpenProgressNote(note, m->FClientID, true);
    }
}

void TKalmoraScheduleModuleForm::UpdateIncidentStatus()
{
    const TKalmoraAppointment *appt = CurrentAppointment();
    if (!appt || appt->IsBlock() || appt->IncidentID <= 0)
        return;
    // The incident and its description are copied before the dialog, so the appointment is not
    // read again after it and may be replaced in the meantime.
    const int incident = appt->IncidentID;
    const QString description = appt->Description;
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    TKalmoraIncidentStatusDialogForm dialog(this);
    QDate doctor, eval, assessment;
    if (!dialog.Execute(incident, description, doctor, eval, assessment))
        return;
    // An empty date is sent as the number 0, not as a null value or an invalid date.
    const auto day = [](const QDate &d) { return d.isValid() ? QVariant(d.startOfDay()) : QVariant(0); };
    // The notes are shown again only when the server reports a positive result. A cancelled dialog
    // has already returned, so no call is made for it.
    if (VarToInt(CallAction(KalmoraScreenActions::BookUpdateIncident, KalmoraScheduleModuleActionsLocal::Schedule,
                            QStringLiteral("UpdateIncident"), {incident, day(doctor), day(eval), day(assessment)}))
            > 0
        && ScheduleModule())
        ShowNotes(ScheduleModule()->FClientID, QStringLiteral("PT"), incident);
}

void TKalmoraScheduleModuleForm::SendWiredClient()
{
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    if (RefuseDeletedClient(QStringLiteral("The WiredClient"),
                            QStringLiteral("Failed to send client data to the Ziraz Avuvev.")))
        return;
    TKalmoraAppointment *appt = AppointmentAt(grdSchedules->CurrentColumn(), grdSchedules->CurrentRow());
    TKalmoraScheduleModule *m = ScheduleModule();
    if (!appt || appt->IsBlock() || !m || !KalmoraGlobalResources)
        return;
    // The registration uses the book's client, while the appointment under the cursor supplies the
    // stored ID tested below. A result of 0 or less ends the method before anything is stored.
    const int wcid = KalmoraGlobalResources->OutsideServices().RegisterWiredClient(m->FClientID, LocationValue());
    if (wcid <= 0)
        return;
    // The ID is written to the client's record only when the appointment did not have one yet.
    // With an ID already present the data has been sent again and no record needs changing, but
    // the success message still appears.
    if (appt->WiredClientID <= 0) {
        appt->WiredClientID = wcid;
        CallAction(KalmoraScreenActions::BookWiredClient, QLatin1String(KalmoraServiceNames::Housekeeping),
                   QStringLiteral("UpdateRecord"),
                   {QLatin1String(KalmoraRecordTags::Contact), QStringLiteral("WC_ID=%1").arg(wcid),
                    QStringLiteral("ID=%1").arg(m->FClientID)});
    }
    Message(mtInformation, QStringLiteral("The WiredClient"),
            QStringLiteral("Client data has been sent to the wired client successfully!"), QString());
    FDataChanged = true;
}

void TKalmoraScheduleModuleForm::SendToTeletherapy()
{
    BeginUpdate();
    TFinally end{[this] { EndUpdate(); }};
    const int col = grdSchedules->CurrentColumn();
    const TKalmoraResourceSchedule *rs = col > 0 ? ScheduleOf(col) : nullptr;
    // A column with its own link needs no booking for a single appointment, so nothing is sent. An
    // appointment that already has an address is turned away below for the same reason, which
    // keeps a second click from booking twice.
    if (rs && !rs->VirtualLink.isEmpty())
        return;
    const TKalmoraAppointment *appt = AppointmentAt(col, grdSchedules->CurrentRow());
    if (!appt || appt->IsBlock() || !appt->TeleHealthURL.isEmpty() || !KalmoraGlobalResources)
        return;
    // The ID is copied because the booking is a call to an outside service, after which the
    // appointment is looked up again instead of using the old pointer.
    const int id = appt->ID;
    KalmoraGlobalResources->BeginWait(QStringLiteral("Please wait while sending appointment..."));
    // This guard is declared after the update's guard and so runs first: the wait message closes
    // before the update ends. It also closes when the booking returns no link.
    TFinally wait{[] { KalmoraGlobalResources->EndWait(); }};
    const QString link = KalmoraGlobalResources->OutsideServices().BookInsigAppointment(id);
    if (link.isEmpty())
        return;
    // The loaded appointment gets the link if it is still there, which makes a second booking
    // impossible without a reload. The server call below runs in either case, so the link is
    // stored even when the appointment has left the book.
    if (TKalmoraAppointment *a = LocateAppointment(id))
        a->TeleHealthURL = link;
    grdSchedules->update();
    CallAction(KalmoraScreenActions::BookSendToTeletherapy, KalmoraScheduleModuleActionsLocal::Schedule,
               QStringLiteral("UpdateInsigUrl"), {id, link});
}
