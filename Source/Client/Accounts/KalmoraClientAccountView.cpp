/*
 * Builds the actions that lead from one client view to another and carries the behaviour the
 * client account views share. A static table holds the fixed part of each jump, and Row joins it
 * with the caller's callbacks into a finished action row. The form's side opens the view from the
 * module's contexts, answers keys, events and asynchronous results, and refreshes. Client and
 * incident are read through functions at the moment they are needed, so the actions follow a
 * switch without being built again.
 */
#include "Accounts/KalmoraClientAccountView.h"

#include "Accounts/KalmoraPayorAccountViews.h"
#include "Finally.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Modules/OrbelCustomModule.h"
#include "Shell/KalmoraClientHeader.h"
#include "Variants.h"
#include "Catalogue/KalmoraModules.h"

#include <QComboBox>
#include <QKeySequence>

namespace KalmoraClientAccountViewLocal {

// A jump's action and the right that enables it; the contact must be known
// for some.
struct TJumpRow
{
    TKalmoraClientJump Jump;
    // Points to a member of the class and not to one form's action, so a single table serves every
    // form derived from TKalmoraClientJumpActions.
    TCustomAction *TKalmoraClientJumpActions::*Action;
    const char *Name;
    // -1 stands for no picture, the same value Row puts in when the caller wants no pictures.
    int Image;
    int Right;
    QKeySequence Key;
    // Makes the enabling check ask for a client above 0 in addition to the right.
    bool NeedsClient;
    // False for the client detail, whose action exists and can still be started from eventFilter.
    bool Visible;
    // Restricts the row to installations whose global settings have EMR switched on.
    bool EMROnly;
};

// A new jump needs a row in this table as well as a case in Row, which uses the result without
// testing it for null.
const TJumpRow *JumpRowOf(TKalmoraClientJump AJump)
{
    using J = TKalmoraClientJump;
    using A = TKalmoraClientJumpActions;
    static const TJumpRow rows[] = {
        {J::Services, &A::actActivityByService, "actActivityByService", 13, KalmoraScreens::ClientServices, QKeySequence(Qt::Key_F5), false, true, false},
        {J::Invoices, &A::actActivityByInvoice, "actActivityByInvoice", 12, KalmoraScreens::ClientInvoices, QKeySequence(Qt::Key_F6), false, true, false},
        {J::Payments, &A::actActivityByPayment, "actActivityByPayment", 69, KalmoraScreens::ClientPayments, QKeySequence(), false, true, false},
        {J::ProgressNotes, &A::actActivityByProgressNote, "actActivityByProgressNote", 37, KalmoraScreens::ClientNotes, QKeySequence(Qt::Key_F7), false, true, true},
        {J::Documents, &A::actActivityByDocument, "actActivityByDocument", 38, KalmoraScreens::ClientDocuments, QKeySequence(Qt::Key_F8), false, true, true},
        {J::ContactLogs, &A::actClientContactLogs, "actClientContactLogs", 45, KalmoraScreens::ContactLogs, QKeySequence(), true, true, false},
        {J::Goals, &A::actActivityByGoal, "actActivityByGoal", 81, KalmoraScreens::GoalSheets, QKeySequence(), false, true, false},
        {J::Schedule, &A::actClientSchedule, "actClientSchedule", 28, KalmoraScreens::Schedule, QKeySequence(), false, true, false},
        {J::SearchAppointments, &A::actSearchAppointment, "actSearchAppointment", 15, KalmoraActionRights::FindAppointments, QKeySequence(), false, true, false},
        {J::Detail, &A::actClientDetail, "actClientDetail", -1, KalmoraScreens::ClientRecord, QKeySequence(), false, false, false},
        {J::AccountSummary, &A::actClientAccountSummary, "actClientAccountSummary", 48, KalmoraScreens::ClientAccountSummary, QKeySequence(), true, true, false},
        {J::Discharge, &A::actDischargeClient, "actDischargeClient", 55, KalmoraActionRights::DischargeIncident, QKeySequence(), false, true, false},
        {J::Physiotec, &A::actLaunchPhysiotec, "actLaunchPhysiotec", 68, KalmoraActionRights::HomeExercisePlatform, QKeySequence(), true, true, false},
    };
    for (const TJumpRow &row : rows)
        if (row.Jump == AJump)
            return &row;
    return nullptr;
}

} // namespace KalmoraClientAccountViewLocal

// Puts the run function together from the inside out: first the jump itself, then the test for a
// client if asked for, and outermost the applying of changes.
TKalmoraActionRow TKalmoraClientJumps::Row(TKalmoraClientJump AJump, const char *ACaption, const char *AHint,
                                           bool AApplyFirst, bool APositiveClient) const
{
    namespace L = KalmoraClientAccountViewLocal;
    using J = TKalmoraClientJump;
    const L::TJumpRow &row = *L::JumpRowOf(AJump);
    TKalmoraEmbeddedModuleForm *form = &Form;
    // Copied into locals so that the [=] lambdas below capture these copies. Naming the members
    // there would capture this instead, and the callers' jumps object may be a local that is gone
    // when the action runs.
    const auto client = Client;
    const auto incident = Incident;
    const auto selected = SelectedIncident;
    std::function<void()> run;
    switch (AJump) {
    case J::Services: run = [=] { form->OpenClientServices(client(), incident()); }; break;
    case J::Invoices: run = [=] { form->OpenClientInvoices(client(), incident()); }; break;
    case J::Payments: run = [=] { form->OpenClientPayments(client(), incident()); }; break;
    case J::ProgressNotes:
        // Copied by name for the same reason: the status belongs to the jumps object, not to the
        // form.
        run = [=, status = NoteStatus] { form->OpenClientProgressNotes(client(), incident(), status); };
        break;
    case J::Documents: run = [=] { form->OpenClientDocuments(client(), incident()); }; break;
    case J::ContactLogs: run = [=] { form->OpenContactLogs(client()); }; break;
    case J::Goals: run = [=] { form->OpenClientGoals(client(), incident()); }; break;
    case J::Schedule:
        run = [=] {
            // The table does not demand a client for this jump, so the action can be enabled
            // without one; the test makes it do nothing then.
            if (client() > 0)
                form->OpenSchedule(client(), 0, incident(), -1, 0);
        };
        break;
    case J::SearchAppointments:
        run = [=] {
            const int location = form->LoginUser() ? form->LoginUser()->LoginLocationID() : -1;
            form->FindAppointment(client(), location, -1, -1, -1, false);
        };
        break;
    // Captured by reference, unlike the rest. The summary form creates its actions in the
    // constructor, while its contact type is filled when the view opens, so a copy would keep the
    // early value.
    case J::Detail: run = [=, &type = ContactType] { form->OpenClientOrGroupDetail(client(), type); }; break;
    case J::AccountSummary: run = [=] { form->OpenClientAccountSummary(client()); }; break;
    case J::Discharge:
        run = [=] {
            if (client() > 0)
                form->DischargeIncident(client(), selected());
        };
        break;
    case J::Physiotec:
        run = [=] {
            if (client() > 0)
                form->LaunchWibbi(client(), selected(), -1);
        };
        // Changes are applied before this jump whatever the caller passed.
        AApplyFirst = true;
        break;
    }
    // The old function is moved into the new lambda before run receives it, so each wrapper holds
    // the one before it.
    if (APositiveClient)
        run = [client, open = std::move(run)] {
            if (client() > 0)
                open();
        };
    // As the outer wrapper this runs before the client test: with client 0 and both flags set, the
    // changes are applied and then nothing opens. Without a module neither happens.
    if (AApplyFirst)
        run = [form, open = std::move(run)] {
            if (!form->Module())
                return;
            form->ApplyChanges();
            open();
        };
    const auto access = Access;
    std::function<bool()> enabled = [access, right = row.Right] { return access(right); };
    // The client is tested first, so the right is not looked up while no client is known.
    if (row.NeedsClient)
        enabled = [access, client, right = row.Right] { return client() > 0 && access(right); };
    // Missing global settings count as EMR switched off, which hides the progress notes and
    // documents jumps.
    const bool visible = row.Visible && (!row.EMROnly || (form->GlobalSettings() && form->GlobalSettings()->EMR()));
    // Hands over the address of the form's action member, so that the action made from the row can
    // be stored there.
    return {&(Actions.*row.Action), row.Name, ACaption, AHint, Pictures ? row.Image : -1, std::move(enabled),
            std::move(run), row.Key, visible};
}

// ---------------------------------------------------------------------------

TKalmoraClientAccountViewForm::TKalmoraClientAccountViewForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCustomActivitiesModuleForm(AOwner, AParent), FClientName(QStringLiteral("Unknown"))
{
}

TKalmoraClientAccountViewForm::~TKalmoraClientAccountViewForm() = default;

// Only creates the chooser; placing it is left to the caller. gbxOptionBar must exist by then, and
// SelectedIncident must not be called earlier, since it reads cbxIncidents without a test.
QComboBox *TKalmoraClientAccountViewForm::CreateIncidentChooser()
{
    cbxIncidents = new QComboBox(gbxOptionBar);
    cbxIncidents->setObjectName(QStringLiteral("cbxIncidents"));
    cbxIncidents->setMinimumWidth(280);
    return cbxIncidents;
}

void TKalmoraClientAccountViewForm::ShowAmountColumns(int AServiceLocationID,
                                                      std::initializer_list<TKNumberColumn *> AColumns)
{
    // One check at the given location decides for all the columns. They are switched both ways, so
    // columns hidden for one location come back for another that allows them.
    const bool amounts = Granted(KalmoraActionRights::SeeAmounts, KALMORA_PERMISSION_ACCESS, AServiceLocationID);
    for (TKNumberColumn *c : AColumns)
        c->SetVisible(amounts);
}

TKalmoraClientJumps TKalmoraClientAccountViewForm::Jumps()
{
    // Passes functions for client, incident and right, so a row made once keeps working after the
    // contexts change.
    return {*this, *this, [this] { return ClientID(); }, [this] { return IncidentContext(); },
            [this] { return SelectedIncident(); }, [this](int ARight) { return Access(ARight); }, FContactType};
}

// ---- contexts and small helpers ----------------------------------------------------------------

int TKalmoraClientAccountViewForm::ClientID() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("ClientID"))) : 0;
}

// Answers 0 without a module, where the summary form answers -1; both fail a test for an incident
// above 0.
int TKalmoraClientAccountViewForm::IncidentContext() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("IncidentID"))) : 0;
}

// Falls back to the context while no entry is selected.
int TKalmoraClientAccountViewForm::SelectedIncident() const
{
    return cbxIncidents->currentIndex() >= 0 ? cbxIncidents->currentData().toInt() : IncidentContext();
}

void TKalmoraClientAccountViewForm::UpdateModule()
{
    if (TKCustomModule *m = Module())
        m->Update();
}

void TKalmoraClientAccountViewForm::FillIncidents()
{
    FillClientIncidents(*this, cbxIncidents);
}

void TKalmoraClientAccountViewForm::ClientDetail()
{
    OpenClientOrGroupDetail(ClientID(), FContactType);
}

// ---- view -------------------------------------------------------------------------------------------

void TKalmoraClientAccountViewForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraCustomActivitiesModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    SuspendMainWindow();
    // Resumes the main window on every way out, including the early return below and an exception.
    const TFinally resume([this] { ResumeMainWindow(); });
    RestoreContexts();
    TKalmoraClientAccountStart start;
    // Provides the name, the contact type and the location. If it gives false the view is not
    // opened.
    if (!start.Open(*this, FClientName, FContactType))
        return;
    OpenView(start.LocationID);
}

void TKalmoraClientAccountViewForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraCustomActivitiesModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    ShowClientViewPanels(*this, ViewGrid());
}

// ---- messages and keys ----------------------------------------------------------------------------------

bool TKalmoraClientAccountViewForm::event(QEvent *AEvent)
{
    // A result recognised as one of the account's own refreshes the view and goes no further;
    // other events take the base class's path.
    return ClientAccountAsyncResult(*this, AEvent, [this] { RefreshView(); })
           || TKalmoraCustomActivitiesModuleForm::event(AEvent);
}

bool TKalmoraClientAccountViewForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Only keys from the view's own grid are looked at, and a handled one does not reach the grid.
    // Events of other watched objects go to the base class.
    if (AWatched == ViewGrid() && ListKeyAction(AEvent, actClientDetail, actDeleteServices))
        return true;
    return TKalmoraCustomActivitiesModuleForm::eventFilter(AWatched, AEvent);
}

void TKalmoraClientAccountViewForm::EventOccurred(int AEventID, int AEventResult)
{
    TKalmoraCustomActivitiesModuleForm::EventOccurred(AEventID, AEventResult);
    // The base class has seen the event by now; the update is limited to what RemittanceImported
    // accepts.
    if (RemittanceImported(AEventID, AEventResult))
        UpdateModule();
}

bool TKalmoraClientAccountViewForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraCustomActivitiesModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    ClientViewChooserOption(*this, OptionID, AOption, FClientName, FContactType, [this] {
        // Comes before the update, so that the view can react to the new client before it is
        // refreshed.
        ClientSwitched();
        UpdateModule();
    });
    return result;
}
