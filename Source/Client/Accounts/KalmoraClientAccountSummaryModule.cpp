/*
 * Shows one client's money totals, appointment statistics and charge history in five grids, for
 * one incident or for all of them. The module's ClientID and IncidentID contexts are the shared
 * state: opening the view reads them, fills the incident chooser, writes back the incident it
 * settled on and loads the grids for it. A choice in the chooser writes the context and reloads
 * the grids directly, while actions that report an incident write the context and have the module
 * update. Loading goes from money to appointments to charges and stops at the first query that
 * gives no data set.
 */
#include "Accounts/KalmoraClientAccountSummaryModule.h"

#include "Accounts/KalmoraPayorAccountViews.h"
#include "Accounts/KalmoraClientAccountView.h"

#include "Colors.h"
#include "DB.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraUtils.h"
#include "LocaleFormat.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraClientHeader.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <initializer_list>

namespace KalmoraClientAccountSummaryModuleLocal {

// The three summary queries go to Operation; the incident list and an incident's details come from
// Lookup.
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// Goes into the Granted calls of this form. Inside the form the plain name Access finds the
// method, so the constant has to be reached through its namespace.
constexpr int Access = 0x8000;
// Blue-green-red: grid 242/242/242, cells 236/239/244, the balance row 229/233/240.
constexpr TColor GridColor = 0xF2F2F2;
// Read from the low byte up: 0xEC is 236 red, 0xEF is 239 green and 0xF4 is 244 blue.
constexpr TColor CellColor = 0xF4EFEC;
constexpr TColor BalanceColor = 0xF0E9E5;
// The money columns of the three money grids: title, client, insurance, total.
enum TMoneyColumn { mTitle, mClient, mInsurance, mTotal };

// Pairs with AccountFields by index, so both arrays must keep the same length and order. Balance
// has to stay last, because the bold face and the darker colour go to the last row, whatever it
// holds.
const char *const AccountRows[] = {"Total Billed", "Total Paid", "Total Adjustments", "Total Overpayments", "Balance"};
const char *const AccountFields[] = {"TOTAL_BILLED", "TOTAL_PAID", "TOTAL_ADJUSTMENTS", "TOTAL_OVERPAYMENTS", "BALANCE"};
// The aging grid's empty sixth row has no field.
const char *const AgingRows[] = {"Current", "30 days", "60 days", "90 days", "120+ days", "", "Unbilled"};
// The gap at index 5 keeps TOTAL_UNBILLED at index 6, level with "Unbilled" in AgingRows.
// LoadMoney skips rows without a field name, both when it fills the amounts and when it adds them
// up.
const char *const AgingFields[] = {"AR_CURRENT", "AR_30DAYS", "AR_60DAYS", "AR_90DAYS", "AR_120DAYS", "", "TOTAL_UNBILLED"};
const char *const TotalRows[] = {"Total charges to-date"};
const char *const TotalFields[] = {"TOTAL_CHARGED"};
const char *const AppointmentRows[] = {"First visit date", "Last visit date", "Next visit date",
                                       "# of Future appointments booked", "# of Attended/Completed to-date",
                                       "# of Client Cancels to-date", "# of Therapist Cancels to-date",
                                       "# of No Shows to-date"};
// Entry n is read for row n of the appointment grid. LoadAppointments has no skip for a missing
// name, so every title in AppointmentRows needs a field here.
const char *const AppointmentFields[] = {"FIRST_VISIT_DATE", "LAST_VISIT_DATE", "NEXT_VISIT_DATE",
                                         "FUTURE_APPOINTMENTS", "ATTEND_APPOINTMENTS", "CLIENT_CANCEL_APPOINTMENTS",
                                         "THERAPIST_CANCEL_APPOINTMENTS", "NOSHOW_APPOINTMENTS"};
// Has no matching field array, since the four values are formatted differently. LoadCharges writes
// them to rows 0 to 3 by number, so a change of order here must be repeated there.
const char *const ChargeRows[] = {"Visits charged to-date", "Units charged to-date", "Hours charged to-date",
                                  "Items charged to-date"};

// Every cell gets CellColor through the colouring callback, while GridColor is set on the grid
// itself. A caller that wants a different row colour replaces the callback, as CreatePage does for
// the account grid.
TKGrid *SummaryGrid(QWidget *AParent, const char *AName, bool AHeader)
{
    auto *grid = new TKGrid(AParent);
    grid->setObjectName(QLatin1String(AName));
    grid->SetOptions(AHeader ? TKGridOptions{kgoGrid, kgoHeader} : TKGridOptions{kgoGrid});
    grid->SetColor(GridColor);
    grid->OnCellColoring = [](QObject *, int, int, TColor &ACellColor, TColor &, TKCellState) { ACellColor = CellColor; };
    return grid;
}

// Must be the first column added to a grid: SetRows writes the titles to column 0, and mTitle
// stands for the same place.
TKTextColumn *TitleColumn(TKGrid *AGrid, const char *ACaption, int AWidth)
{
    auto *c = AGrid->AddColumn<TKTextColumn>();
    c->SetName(QStringLiteral("colTitle"));
    c->Header()->SetCaption(QLatin1String(ACaption));
    c->SetWidth(AWidth);
    return c;
}

// A grid of titles and the client's, the insurers' and the total amounts.
TKGrid *MoneyGrid(QWidget *AParent, const char *AName, bool AHeader)
{
    TKGrid *grid = SummaryGrid(AParent, AName, AHeader);
    TitleColumn(grid, " Description", 150);
    // The order gives the columns the numbers of TMoneyColumn: Client is 1, Insurance 2 and Total
    // 3, after the title at 0. LoadMoney writes by these numbers, so the two must change together.
    for (const char *caption : {"Client", "Insurance", "Total"}) {
        auto *c = grid->AddColumn<TKNumberColumn>();
        c->SetName(QStringLiteral("col") + QLatin1String(caption));
        c->Header()->SetCaption(QLatin1String(caption));
        c->Header()->SetAlignment(taRightJustify);
        c->SetAlignment(taRightJustify);
        c->SetAllowNegative(true);
        c->SetPrecision(2);
        c->SetFormatMask(LocaleFormat::MoneyMask());
        c->SetWidth(90);
    }
    return grid;
}

// A grid of titles and one centred value.
TKGrid *ValueGrid(QWidget *AParent, const char *AName)
{
    TKGrid *grid = SummaryGrid(AParent, AName, false);
    TitleColumn(grid, "", 210);
    // Becomes column 1, the number LoadAppointments and LoadCharges write their values to.
    auto *c = grid->AddColumn<TKTextColumn>();
    c->SetName(QStringLiteral("colValue"));
    c->SetAlignment(taCenter);
    c->SetWidth(100);
    return grid;
}

// Empties the grid and gives it one row per title (each with a blank in front).
template <size_t N>
void SetRows(TKGrid *AGrid, const char *const (&ATitles)[N])
{
    // Old values go with the old rows, so a side that gets no record in the next load stays blank
    // instead of showing the previous incident's amounts. N comes from the array itself, which
    // makes the row count equal the number of titles.
    AGrid->ClearRows(false);
    for (const char *title : ATitles) {
        AGrid->AddRow(1, nullptr, false);
        const int row = AGrid->LastAddedRow();
        // The blank sets the text off from the cell's edge, so "Balance" becomes " Balance", in
        // line with the header's " Description". An empty title stays empty.
        AGrid->SetCells(0, row, *title ? QLatin1Char(' ') + QLatin1String(title) : QString());
    }
}

QLabel *Caption(QWidget *AParent, const char *AText)
{
    auto *label = new QLabel(QLatin1String(AText), AParent);
    // font() gives a read-only reference, so a copy is changed and then set back on the label.
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace KalmoraClientAccountSummaryModuleLocal

// The form does all the work; the module holds the two contexts, with 0 for the client and -1 for
// the incident until they are set.
TKalmoraClientAccountSummaryModule::TKalmoraClientAccountSummaryModule(QObject *AOwner)
    : TKalmoraEmbeddedModule(AOwner)
{
}

TKalmoraClientAccountSummaryModuleForm::TKalmoraClientAccountSummaryModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEmbeddedModuleForm(AOwner, AParent)
{
    namespace L = KalmoraClientAccountSummaryModuleLocal;
    setObjectName(QStringLiteral("KalmoraClientAccountSummaryModuleForm"));
    setWindowTitle(QStringLiteral("Client Account Summary"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QHBoxLayout *bar = nullptr;
    // bar is an out parameter: the call sets it to the layout that takes the label and the
    // chooser.
    gbxOptionBar = CreateAccountOptionBar(this, bar);
    cbxIncidents = new QComboBox(gbxOptionBar);
    cbxIncidents->setObjectName(QStringLiteral("cbxIncidents"));
    cbxIncidents->setMinimumWidth(280);
    bar->addWidget(AccountOptionLabel(gbxOptionBar, QStringLiteral("INCIDENT:"), cbxIncidents, true));
    bar->addWidget(cbxIncidents);
    bar->addStretch();
    // activated comes only from the user's choice, not from setCurrentIndex, so filling the
    // chooser in code does not start a load. Choosing the current entry again also emits it and
    // reloads the grids.
    connect(cbxIncidents, &QComboBox::activated, this, [this](int) { IncidentChosen(); });
    layout->addWidget(gbxOptionBar);
    CreatePage();
    layout->addWidget(pgcSummary, 1);
    // Comes last, because the enabling checks call SelectedIncident, which reads cbxIncidents. The
    // chooser has to exist before one of them is evaluated.
    CreateActions();
}

TKalmoraClientAccountSummaryModuleForm::~TKalmoraClientAccountSummaryModuleForm() = default;

// The one page: the money column (account, aging, total) and beside it the
// statistics column; without the money the statistics take its place.
void TKalmoraClientAccountSummaryModuleForm::CreatePage()
{
    namespace L = KalmoraClientAccountSummaryModuleLocal;
    pgcSummary = new QTabWidget(this);
    pgcSummary->setObjectName(QStringLiteral("pgcSummary"));
    pgcSummary->tabBar()->hide();
    tshSummary = new QWidget(pgcSummary);
    tshSummary->setObjectName(QStringLiteral("tshSummary"));
    pgcSummary->addTab(tshSummary, QStringLiteral("Summary"));
    auto *columns = new QHBoxLayout(tshSummary);
    pnlMoney = new QWidget(tshSummary);
    pnlMoney->setObjectName(QStringLiteral("pnlMoney"));
    auto *money = new QVBoxLayout(pnlMoney);
    money->setContentsMargins(0, 0, 0, 0);
    lblAccountSummary = L::Caption(pnlMoney, "Account Summary:");
    grdAccountSummary = L::MoneyGrid(pnlMoney, "grdAccountSummary", true);
    lblAgingSummary = L::Caption(pnlMoney, "Aging Summary:");
    grdAgingSummary = L::MoneyGrid(pnlMoney, "grdAgingSummary", false);
    grdTotalSummary = L::MoneyGrid(pnlMoney, "grdTotalSummary", false);
    // The casts give the list a single element type, which label and grid pointers would not
    // deduce by themselves. The order of the list is the order from top to bottom.
    for (QWidget *w : {static_cast<QWidget *>(lblAccountSummary), static_cast<QWidget *>(grdAccountSummary),
                       static_cast<QWidget *>(lblAgingSummary), static_cast<QWidget *>(grdAgingSummary),
                       static_cast<QWidget *>(grdTotalSummary)})
        money->addWidget(w);
    money->addStretch();
    grdAccountSummary->setMinimumHeight(150);
    grdAgingSummary->setMinimumHeight(170);
    grdTotalSummary->setMinimumHeight(30);
    // The balance row stands out.
    grdAccountSummary->OnCellColoring = [this](QObject *, int, int ARow, TColor &ACellColor, TColor &, TKCellState) {
        // Replaces the callback SummaryGrid set. With the five account rows the last one is row 4;
        // with no rows the comparison is against -1, which matches no row.
        ACellColor = ARow == grdAccountSummary->RowCount() - 1 ? L::BalanceColor : L::CellColor;
    };
    // Bold is set to true or false for each cell, so the result does not depend on the font handed
    // in.
    grdAccountSummary->OnCellFormatting = [this](QObject *, int, int ARow, QString &, TColor &, QFont &AFont,
                                                 TKCellState) { AFont.setBold(ARow == grdAccountSummary->RowCount() - 1); };
    auto *statsPanel = new QWidget(tshSummary);
    auto *stats = new QVBoxLayout(statsPanel);
    stats->setContentsMargins(0, 0, 0, 0);
    lblAppointmentStatistics = L::Caption(statsPanel, "Appointment Statistics:");
    grdAppointmentStatistics = L::ValueGrid(statsPanel, "grdAppointmentStatistics");
    lblChargeHistory = L::Caption(statsPanel, "Charge History:");
    grdChargeHistory = L::ValueGrid(statsPanel, "grdChargeHistory");
    grdAppointmentStatistics->setMinimumHeight(200);
    grdChargeHistory->setMinimumHeight(110);
    for (QWidget *w : {static_cast<QWidget *>(lblAppointmentStatistics), static_cast<QWidget *>(grdAppointmentStatistics),
                       static_cast<QWidget *>(lblChargeHistory), static_cast<QWidget *>(grdChargeHistory)})
        stats->addWidget(w);
    stats->addStretch();
    // Equal stretch gives each column half of the width. A hidden widget takes no room in a Qt
    // layout, so hiding pnlMoney moves the statistics to the left and lets them fill the page.
    columns->addWidget(pnlMoney, 1);
    columns->addWidget(statsPanel, 1);
    // Keys pressed in one of these grids pass through eventFilter first, which can turn them into
    // the client detail action.
    for (TKGrid *grid : {grdAccountSummary, grdAgingSummary, grdTotalSummary, grdAppointmentStatistics, grdChargeHistory})
        grid->installEventFilter(this);
}

// The screen's menu and toolbar: one row per action (or "-" for a
// separator), so the function is as long as the table.
void TKalmoraClientAccountSummaryModuleForm::CreateActions()
{
    // Functions rather than values, so that each action reads the client and the incident at the
    // moment it runs. Numbers taken here would stay as they were when the form was built.
    const auto client = [this] { return ClientID(); };
    const auto incident = [this] { return IncidentContext(); };
    using J = TKalmoraClientJump;
    // The form is passed twice, once as the form whose Open methods run and once as the holder of
    // the jumps' actions. Row copies the callbacks out of this local object, so they remain usable
    // after the function ends.
    const TKalmoraClientJumps jumps{*this, *this, client, incident, [this] { return SelectedIncident(); },
                                    [this](int ARight) { return Access(ARight); }, FContactType};
    // Makes an action run ApplyChanges before its own work. ARun is captured by copy, because the
    // argument it refers to is gone when the action fires later.
    const auto open = [this](const std::function<void()> &ARun) {
        return [this, ARun] {
            ApplyChanges();
            ARun();
        };
    };
    // A row gives the member for the action, the object name, caption, hint, image index, enabling
    // check and run function, then a shortcut if there is one. Separators have neither a member
    // nor functions.
    AddActionRows(actPublics, {
        {&actNewTreatment, "actNewTreatment", "New treatment", "New treatment", 16,
         [this] { return !ChargesAndNotesExclusive() && Access(KalmoraActionRights::NewTreatment); },
         open([=, this] {
             // The result is used as an incident ID: above 0 it becomes the context and the view
             // refreshes, otherwise the view stays as it is. The focus goes back to the chooser in
             // both cases.
             const int chosen = AddTreatments(-1, -1, client(), SelectedIncident(), -1);
             if (chosen > 0)
                 ShowIncident(chosen);
             cbxIncidents->setFocus();
         }),
         QKeySequence(Qt::Key_F10)},
        {&actProduceInvoice, "actProduceInvoice", "Produce invoice(s)", "Produce invoice(s)", 18,
         [this] { return SelectedIncident() > 0 && (Access(KalmoraActionRights::ClientInvoicing) || Access(KalmoraActionRights::PayorInvoicing)); },
         open([this] {
             // The enabling check wants an incident above 0, so "<All Incidents>", which carries
             // -1, does not offer invoicing. The action needs only one of the two invoicing
             // rights.
             int chosen = SelectedIncident();
             if (ProduceIncidentInvoice(chosen, QString()))
                 ShowIncident(chosen);
         }),
         QKeySequence(Qt::Key_F11)},
        {&actPayment, "actPayment", "Payments", "Payments", 17, [this] { return Access(KalmoraActionRights::Payments); },
         [=, this] {
             // There is no test for an incident above 0 here, so a payment can also start from
             // "<All Incidents>", with -1.
             int chosen = SelectedIncident();
             if (ProduceIncidentPayment(client(), true, chosen, nullptr))
                 ShowIncident(chosen);
         },
         QKeySequence(Qt::Key_F12)},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        {&actPrint, "actPrint", "Print", "Print", 6, [this] { return Access(KalmoraScreens::ClientAccountSummaryReport); },
         [=, this] {
             // Names and values pair by position. The incident is taken from the context, into
             // which IncidentChosen writes each choice.
             Launch(QStringLiteral("ClientAccountSummary"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                    {client(), incident()});
         }},
        {&actPrintAccountStatements, "actPrintAccountStatements", "Print Account Statements", "Print account statements",
         21, [this] { return Access(KalmoraScreens::AccountStatementsReport); },
         [=, this] { PrintAccountStatements(QString(), QString::number(client()), incident(), client()); }},
        {&actPrintClientStatements, "actPrintClientStatements", "Print Client Statements", "Print client statements", 96,
         [this] { return Access(KalmoraScreens::ClientStatementsReport); }, [=, this] { PrintClientStatements(QString::number(client()), incident(), -1); }},
        {&actPrintLabels, "actPrintLabels", "Print client label(s)", "Print client label(s)", 7,
         [this] { return Access(KalmoraScreens::ClientLabelsReport) && FContactType == QLatin1String("PT"); },
         [=, this] { PrintContactLabel(client(), -1); }},
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        jumps.Row(J::Services, "Activity by service", "Activity by service", true),
        jumps.Row(J::Invoices, "Activity by invoice", "Activity by invoice"),
        jumps.Row(J::Payments, "Activity by payment", "Activity by payment", true),
        jumps.Row(J::ProgressNotes, "Activity by progress notes",
                  "Activity by progress notes", true),
        jumps.Row(J::Documents, "Activity by document", "Activity by document"),
        jumps.Row(J::ContactLogs, "Contact logs", "Contact logs"),
        jumps.Row(J::Goals, "Activity by goal", "Activity by goal"),
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        jumps.Row(J::Schedule, "Schedule", "Schedule"),
        {&actSearchAppointment, "actSearchAppointment", "Search appointment(s)", "Search appointment(s)", 15,
         [this] { return Access(KalmoraActionRights::FindAppointments); },
         [=, this] {
             FindAppointment(client(), LoginUser() ? LoginUser()->LoginLocationID() : -1, -1, -1, -1, false);
             // Refreshes the view once the search returns. The row is written out here because the
             // run function that Row builds for the same jump only searches and does not refresh.
             UpdateModule();
         }},
        jumps.Row(J::Detail, "Client/Group detail", "Shwo client/group detail"),
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        jumps.Row(J::Discharge, "Discharge incident", "Discharge incident"),
        {nullptr, "-", "", "", -1, nullptr, nullptr},
        jumps.Row(J::Physiotec, "Launch Physiotec", "Launch Physiotec"),
    });
}

// ---- contexts ---------------------------------------------------------------------------------------

int TKalmoraClientAccountSummaryModuleForm::ClientID() const
{
    // Answers 0 without a module; the schedule jump, for one, then does nothing, since it asks for
    // a client above 0.
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("ClientID"))) : 0;
}

// The fallback of -1 is the value "<All Incidents>" carries, and LoadAccountSummary takes it as no
// single incident.
int TKalmoraClientAccountSummaryModuleForm::IncidentContext() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("IncidentID"))) : -1;
}

// The chooser's entry wins. The context answers while the chooser is still empty, or when its
// incident is not in the list and nothing is selected.
int TKalmoraClientAccountSummaryModuleForm::SelectedIncident() const
{
    return cbxIncidents->currentIndex() >= 0 ? cbxIncidents->currentData().toInt() : IncidentContext();
}

// Checks the right with -1 as the location. The right to see amounts is not checked here but in
// LoadAccountSummary, with the incident's own location.
bool TKalmoraClientAccountSummaryModuleForm::Access(int ARight) const
{
    return Granted(ARight, KalmoraClientAccountSummaryModuleLocal::Access, -1);
}

void TKalmoraClientAccountSummaryModuleForm::UpdateModule()
{
    if (TKCustomModule *m = Module())
        m->Update();
}

void TKalmoraClientAccountSummaryModuleForm::ShowIncident(int AIncidentID)
{
    // The context has to be written before the update, because FillIncidents picks the incident
    // from it when the view is initialized.
    if (Module())
        Module()->SetContexts(QStringLiteral("IncidentID"), AIncidentID);
    UpdateModule();
}

// ---- view --------------------------------------------------------------------------------------------

void TKalmoraClientAccountSummaryModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    TKalmoraClientHeader client;
    // When Read gives false the opening ends here and neither the chooser nor the grids are
    // touched. When it succeeds without finding the client, the opening goes on with the name and
    // type held so far.
    if (!client.Read(*this, ClientID()))
        return;
    if (client.Found)
        client.Assign(FClientName, FContactType);
    {
        // While the flag is up IncidentChosen returns at once. The inner block ends the scope
        // before the grids are loaded.
        const TFlagScope updating(FUpdating);
        FillIncidents();
    }
    // The context is read again, since FillIncidents may have changed it: opened with 0 and
    // several incidents, it is -1 by now.
    LoadAccountSummary(IncidentContext());
}

void TKalmoraClientAccountSummaryModuleForm::FillIncidents()
{
    FillIncidentChooser(cbxIncidents, CallFunc(KalmoraClientAccountSummaryModuleLocal::Lookup, QStringLiteral("ClientIncidents"),
                                               {ClientID(), LoginUser() ? LoginUser()->ID() : -1, -1, FormatSettings().ShortDateFormat}));
    // Keeps the chooser silent while entries and selection change below; its signals come back
    // when the function ends.
    const QSignalBlocker block(cbxIncidents);
    // Counted before the insert: two incidents become three entries, while a single one stays
    // alone and is taken below whatever the context says.
    if (cbxIncidents->count() > 1)
        cbxIncidents->insertItem(0, QStringLiteral("<All Incidents>"), -1);
    int incident = IncidentContext();
    // With several incidents a context of 57 is kept, and one of 0 or below takes the first entry,
    // "<All Incidents>", which gives -1. A lone incident replaces the context's, and an empty
    // chooser gives -1.
    if (cbxIncidents->count() == 1 || incident <= 0) {
        cbxIncidents->setCurrentIndex(0);
        incident = cbxIncidents->count() > 0 ? cbxIncidents->currentData().toInt() : -1;
    }
    cbxIncidents->setEnabled(cbxIncidents->count() > 1);
    // An incident that is not in the list gives index -1, which clears the selection;
    // SelectedIncident then answers with the context set on the next line.
    cbxIncidents->setCurrentIndex(cbxIncidents->findData(incident));
    // Module() is used without a test because KCustomModuleFormViewInitialize returns early when
    // there is none. A new caller must make the same check first.
    Module()->SetContexts(QStringLiteral("IncidentID"), incident);
}

void TKalmoraClientAccountSummaryModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    ShowClientViewPanels(*this, cbxIncidents);
}

void TKalmoraClientAccountSummaryModuleForm::IncidentChosen()
{
    if (FUpdating || cbxIncidents->currentIndex() < 0 || !Module())
        return;
    const int incident = cbxIncidents->currentData().toInt();
    // Written before the loads, so that actions and printouts that read the context use the
    // incident now shown.
    Module()->SetContexts(QStringLiteral("IncidentID"), incident);
    // Only the grids are loaded again; the list of incidents stays as it is. The notes and the key
    // information follow the same incident.
    LoadAccountSummary(incident);
    ShowNotes(ClientID(), QStringLiteral("PT"), incident);
    ShowKeyInformation(ClientID(), incident);
}

void TKalmoraClientAccountSummaryModuleForm::LoadAccountSummary(int AIncidentID)
{
    namespace L = KalmoraClientAccountSummaryModuleLocal;
    // Stays -1 for all incidents together and for an incident whose details come back empty.
    int location = -1;
    if (AIncidentID > 0) {
        // The data set belongs to the unique_ptr, which frees it on every way out. Without a data
        // set the method ends before it touches the page, so the figures of the last load remain.
        std::unique_ptr<TDataSet> details(
            OpenQuery(L::Lookup, QStringLiteral("IncidentDetails"), {QStringLiteral("IncidentID")}, {AIncidentID}));
        if (!details)
            return;
        if (!details->IsEmpty())
            location = details->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger();
    }
    // Without the money the statistics move into the left column.
    const bool money = Granted(KalmoraActionRights::SeeAmounts, L::Access, location);
    pnlMoney->setVisible(money);
    // Without the right LoadMoney is not called, so the amounts are not even queried, and the
    // other two parts still load. With the right, a money query without an answer ends the load
    // here.
    if (money && !LoadMoney(AIncidentID))
        return;
    if (LoadAppointments(AIncidentID))
        LoadCharges(AIncidentID);
}

bool TKalmoraClientAccountSummaryModuleForm::LoadMoney(int AIncidentID)
{
    namespace L = KalmoraClientAccountSummaryModuleLocal;
    std::unique_ptr<TDataSet> ds(OpenQuery(L::Operation, QStringLiteral("INCIDENT_ACCOUNTSUMMARY"),
                                           {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                                           {ClientID(), AIncidentID}));
    // Tested before the grids are emptied, so a query without an answer leaves their contents
    // standing.
    if (!ds)
        return false;
    // The field arrays are held as bare pointers without a length. The loops run to the grid's row
    // count instead, which SetRows makes equal to the number of titles.
    const struct
    {
        TKGrid *Grid;
        const char *const *Fields;
    } grids[] = {{grdAccountSummary, L::AccountFields}, {grdAgingSummary, L::AgingFields}, {grdTotalSummary, L::TotalFields}};
    for (const auto &g : grids)
        g.Grid->BeginUpdate();
    // Ends the update on every exit, exceptions included. It refers to grids, which is declared
    // earlier and therefore destroyed later.
    const TFinally done([&grids] {
        for (const auto &g : grids)
            g.Grid->EndUpdate();
    });
    L::SetRows(grdAccountSummary, L::AccountRows);
    L::SetRows(grdAgingSummary, L::AgingRows);
    L::SetRows(grdTotalSummary, L::TotalRows);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // "PT" marks the client's record and every other contact type counts as insurance. Cells
        // are set and not added up, so the query is expected to give at most one record for each
        // side.
        const int column = ds->FieldByName(QStringLiteral("CONTACT_TYPE"))->AsString() == QLatin1String("PT") ? L::mClient
                                                                                                             : L::mInsurance;
        for (const auto &g : grids)
            for (int row = 0; row < g.Grid->RowCount(); ++row)
                if (*g.Fields[row])
                    g.Grid->SetCells(column, row,
                                     VarToCurrency(ds->FieldByName(QLatin1String(g.Fields[row]))->Value()).ToString());
    }
    // Runs after the last record, since either side may come first. The sums are taken from the
    // cells: 120 for the client and 80 for the insurers give a total of 200.
    for (const auto &g : grids)
        for (int row = 0; row < g.Grid->RowCount(); ++row)
            if (*g.Fields[row])
                g.Grid->SetCells(L::mTotal, row,
                                 (VarToCurrency(g.Grid->Cells(L::mClient, row)) + VarToCurrency(g.Grid->Cells(L::mInsurance, row)))
                                     .ToString());
    return true;
}

bool TKalmoraClientAccountSummaryModuleForm::LoadAppointments(int AIncidentID)
{
    namespace L = KalmoraClientAccountSummaryModuleLocal;
    std::unique_ptr<TDataSet> ds(OpenQuery(L::Operation, QStringLiteral("INCIDENT_APPOINTMENTSUMMARY"),
                                           {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                                           {ClientID(), AIncidentID}));
    if (!ds)
        return false;
    grdAppointmentStatistics->BeginUpdate();
    const TFinally done([this] { grdAppointmentStatistics->EndUpdate(); });
    L::SetRows(grdAppointmentStatistics, L::AppointmentRows);
    // An empty answer still counts as success: the titles stand with blank values, and the charge
    // history is loaded next.
    if (ds->IsEmpty())
        return true;
    ds->First();
    // Takes one record and shows each field as its own text, so dates and counts need no separate
    // handling.
    for (int row = 0; row < grdAppointmentStatistics->RowCount(); ++row)
        grdAppointmentStatistics->SetCells(1, row, ds->FieldByName(QLatin1String(L::AppointmentFields[row]))->AsString());
    return true;
}

// The last step of a load, so no result is handed back; nothing depends on whether it worked.
void TKalmoraClientAccountSummaryModuleForm::LoadCharges(int AIncidentID)
{
    namespace L = KalmoraClientAccountSummaryModuleLocal;
    std::unique_ptr<TDataSet> ds(OpenQuery(L::Operation, QStringLiteral("INCIDENT_CHARGESUMMARY"),
                                           {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                                           {ClientID(), AIncidentID}));
    if (!ds)
        return;
    grdChargeHistory->BeginUpdate();
    const TFinally done([this] { grdChargeHistory->EndUpdate(); });
    L::SetRows(grdChargeHistory, L::ChargeRows);
    if (ds->IsEmpty())
        return;
    ds->First();
    const auto field = [&ds](const char *AName) { return ds->FieldByName(QLatin1String(AName)); };
    grdChargeHistory->SetCells(1, 0, QString::number(field("TOTAL_VISITS")->AsInteger()));
    // Units lose their decimals without rounding, so 12.75 is shown as 12. The hours in the next
    // row keep theirs.
    grdChargeHistory->SetCells(1, 1, VarToCurrency(field("TOTAL_UNITS")->Value()).Truncate(0).ToString());
    grdChargeHistory->SetCells(1, 2, VarToCurrency(field("TOTAL_DURATIONS")->Value()).ToString());
    grdChargeHistory->SetCells(1, 3, QString::number(field("TOTAL_QUANTITY")->AsInteger()));
}

// ---- chooser, events, keys ----------------------------------------------------------------------------

bool TKalmoraClientAccountSummaryModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraEmbeddedModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    // Works on the option after the base class has had its turn; the result returned stays that of
    // the base class.
    ClientViewChooserOption(*this, OptionID, AOption, FClientName, FContactType, [this] { UpdateModule(); });
    return result;
}

void TKalmoraClientAccountSummaryModuleForm::EventOccurred(int AEventID, int AEventResult)
{
    TKalmoraEmbeddedModuleForm::EventOccurred(AEventID, AEventResult);
    // A remittance import changes what was paid.
    if (AEventID == KalmoraActionRights::ImportEDI835Remittance && AEventResult == 1)
        UpdateModule();
}

bool TKalmoraClientAccountSummaryModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Returning true tells Qt that the key has been dealt with, so the grid does not receive it.
    if (ListKeyAction(AEvent, actClientDetail))
        return true;
    return TKalmoraEmbeddedModuleForm::eventFilter(AWatched, AEvent);
}

namespace KalmoraClientAccountSummaryModuleLocal {
// Nothing calls this object by name: its constructor runs while the program's static objects are
// set up, before any form exists.
const TKalmoraModuleRegistrar<TKalmoraClientAccountSummaryModule> Registrar;
} // namespace KalmoraClientAccountSummaryModuleLocal
