/*
 * Builds the options form of the payment journal report, keeps its controls consistent and copies
 * the choices into the report. The constructor creates the single General page before connecting
 * handlers; view initialization fills dates and lists under FUpdating and then calls
 * UpdateControls once. From then on edits lead to UpdateControls directly, and button clicks reach
 * it through rbxByEntryDateClick, which also moves the focus. ApplyOptions lets nothing through
 * until the dates and the lists have passed their checks.
 */
#include "Modules/Finances/Report.UI.PaymentJournal.h"

#include "Calendar/OrbelCalendars.h"
#include "Finally.h"
#include "Shell/KalmoraResources.h"
#include "Kit/KalmoraReportResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Finances/Report.PaymentJournal.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIPaymentJournalLocal {

const TKalmoraModuleRegistrar<TKalmoraPaymentJournalReportModule> Registrar;

using namespace KalmoraReportControls;

// A caption bound to its input and the input, in a grid row.
void AddCaptioned(QGridLayout *AGrid, int ARow, int AColumn, QWidget *AInput, const char *ACaption)
{
    // A pair takes two columns, so pairs on one row are placed two apart: columns 0 and 2 fill
    // cells 0 to 3.
    AGrid->addWidget(CaptionFor(AInput, QLatin1String(ACaption)), ARow, AColumn);
    AGrid->addWidget(AInput, ARow, AColumn + 1);
}

} // namespace ReportUIPaymentJournalLocal

// BuildGeneralPage has to come first, since both ConnectChanges and ApplySiteSwitch use controls
// that it creates.
TKalmoraPaymentJournalReportModuleForm::TKalmoraPaymentJournalReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_405").OptionsCaption));
    BuildGeneralPage();
    ConnectChanges();
    ApplySiteSwitch(cbxLocation);
}

TKalmoraReportClass TKalmoraPaymentJournalReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraPaymentJournalReport>;
}

void TKalmoraPaymentJournalReportModuleForm::BuildGeneralPage()
{
    tshGeneral = pgcOptions->AddPage(false);
    tshGeneral->setObjectName(QStringLiteral("tshGeneral"));
    tshGeneral->SetCaption(QStringLiteral("General"));
    tshGeneral->SetPageIndex(0);
    // Both columns get a stretch of 1 and so share the width evenly; the date, type and detail
    // groups go left, the filters right.
    auto *columns = new QHBoxLayout(tshGeneral);
    auto *left = new QVBoxLayout;
    left->addWidget(BuildDateGroup());
    left->addWidget(BuildTypeGroup());
    left->addWidget(BuildDetailsGroup());
    // Takes up the spare height, so the groups stay at the top instead of spreading out.
    left->addStretch(1);
    columns->addLayout(left, 1);
    columns->addWidget(BuildShowGroup(), 1);
    pgcOptions->SetActivePageIndex(0);
}

QWidget *TKalmoraPaymentJournalReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIPaymentJournalLocal;
    // Uses the member addresses to hand back the buttons. The order matches DateType: 1 for the
    // period in which payments take place, 2 for the period in which they were entered.
    QGroupBox *group = ButtonGroup<QRadioButton>(
        QStringLiteral("Report Date Range "),
        {{&rbxByServiceDate, "rbxByServiceDate", " Show everything taking place this period"},
         {&rbxByEntryDate, "rbxByEntryDate", " Show everything entered this period"}});
    rbxByServiceDate->setChecked(true);
    auto *grid = new QGridLayout;
    // The assignment inside the argument creates the field, stores it in its member and passes it
    // on in one step, so the member is set before anyone can read it.
    AddCaptioned(grid, 0, 0, (edtStartDate = Named(new TKCalendarEdit(group), "edtStartDate")), "  Include payments from");
    AddCaptioned(grid, 0, 2, (edtEndDate = Named(new TKCalendarEdit(group), "edtEndDate")), "to");
    AddCaptioned(grid, 1, 0, (edtStartFrom = Named(new TKCalendarEdit(group), "edtStartFrom")),
                 "  For payments that occurred between");
    AddCaptioned(grid, 1, 2, (edtEndTo = Named(new TKCalendarEdit(group), "edtEndTo")), "  and");
    // Relies on ButtonGroup using a vertical layout; the grid of dates then lands below the radio
    // buttons.
    static_cast<QVBoxLayout *>(group->layout())->addLayout(grid);
    return group;
}

QWidget *TKalmoraPaymentJournalReportModuleForm::BuildTypeGroup()
{
    using namespace ReportUIPaymentJournalLocal;
    // These three buttons become ReportType 1, 2 and 3 in ApplyOptions, in the order they are
    // passed here.
    return DetailsOrSummaryGroup(
        &rbxShowDetailsAndSummary, &rbxShowSummaryOnly,
        {{&rbxShowProviderSummaryOnly, "rbxShowProviderSummaryOnly", " Show provider summary only"}});
}

QWidget *TKalmoraPaymentJournalReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIPaymentJournalLocal;
    // The doubled ampersand in the last caption shows as a single one; Qt would take a lone one as
    // a shortcut mark.
    QGroupBox *group = ButtonGroup<QCheckBox>(
        QStringLiteral("Details "),
        {{&chkShowDeletedPayments, "chkShowDeletedPayments", " Show deleted payments"},
         {&chkShowClientPayments, "chkShowClientPayments", " Show client payments"},
         {&chkShowPayorPayments, "chkShowPayorPayments", " Show payor payments"},
         {&chkShowPayments, "chkShowPayments", " Show payments"},
         {&chkShowAdjustments, "chkShowAdjustments", " Show adjustments"},
         {&chkSummarizeByDesc, "chkSummarizeByDesc", " Summarize by payment description"},
         {&chkShowReversalsOnly, "chkShowReversalsOnly", " Show reversals only"},
         {&chkShowPaymentMethodTotals, "chkShowPaymentMethodTotals", " Show payment method totals after each date"},
         {&chkShowUserAndStamp, "chkShowUserAndStamp", " Show user && timestamp for deleted payments"}});
    // Both payment kinds and both record kinds start ticked, so the untouched form restricts
    // neither. The three boxes left out narrow or regroup the output and start off.
    for (QCheckBox *box : {chkShowDeletedPayments, chkShowClientPayments, chkShowPayorPayments, chkShowPayments,
                           chkShowAdjustments, chkShowUserAndStamp})
        box->setChecked(true);
    return group;
}

QWidget *TKalmoraPaymentJournalReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIPaymentJournalLocal;
    auto *group = new QGroupBox(QStringLiteral("Show Options "));
    auto *grid = new QGridLayout(group);
    using enum TOptionList;
    // The helper returns the row to continue with, so the description field can sit between two
    // runs of lists. If each list takes one row, seven lists leave row 7 for the field, and the
    // second run begins at 8.
    int row = AddOptionListRows(grid, 0,
                                {{Provider}, {Payor}, {PaymentMethod}, {Division}, {Location}, {User}, {Client}});
    // The old value places the field and the increment leaves row at the next free one.
    AddCaptioned(grid, row++, 0, (edtPaymentDesc = Named(new QLineEdit(group), "edtPaymentDesc")),
                 "  Payment Description");
    row = AddOptionListRows(grid, row,
                            {{LedgerAccount}, {CollectionStatus}, {Zone}, {Network}});
    // The payor and client lists stay usable with their All entry alone.
    cbxPayor->setProperty("Tag", 1);
    cbxClient->setProperty("Tag", 1);
    cbxLedgerAccount->SetDropdownWidth(400);
    // Column 1 holds the inputs and takes any extra width; the empty row after the last list takes
    // the extra height and keeps the lists together at the top.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    return group;
}

// Dates and lists call UpdateControls directly, so changing them does not move the focus. Buttons
// use clicked, which setChecked does not emit, so only the user's own clicks reach the focus step.
void TKalmoraPaymentJournalReportModuleForm::ConnectChanges()
{
    // The named element type lets date fields and lists share one loop through their common base;
    // edtPaymentDesc is a plain QLineEdit and is connected separately.
    for (TKCustomEdit *edit : std::initializer_list<TKCustomEdit *>{
             edtStartDate, edtEndDate, edtStartFrom, edtEndTo, cbxProvider, cbxPayor, cbxPaymentMethod, cbxDivision,
             cbxLocation, cbxUser, cbxClient, cbxLedgerAccount, cbxCollectionStatus, cbxZone, cbxNetwork})
        edit->OnChange = [this](QObject *) { UpdateControls(); };
    connect(edtPaymentDesc, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             rbxByServiceDate, rbxByEntryDate, rbxShowDetailsAndSummary, rbxShowSummaryOnly,
             rbxShowProviderSummaryOnly, chkShowDeletedPayments, chkShowClientPayments, chkShowPayorPayments,
             chkShowPayments, chkShowAdjustments, chkSummarizeByDesc, chkShowReversalsOnly,
             chkShowPaymentMethodTotals, chkShowUserAndStamp})
        connect(button, &QAbstractButton::clicked, this, [this] { rbxByEntryDateClick(); });
}

// Sets the default period and fills the lists silently, then brings the controls in line with the
// result.
void TKalmoraPaymentJournalReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    {
        // Filling the lists is no user change.
        const TFlagScope updating(FUpdating);
        const QDate today = QDate::currentDate();
        SetPeriodToToday(edtStartDate, edtEndDate);
        // The span of occurrence reaches from far back to today. When the journal goes by entry
        // date, payments entered today are therefore not cut off for having taken place earlier.
        edtStartFrom->SetAsDate(TKalmoraCustomReportResources::GetFarBackDate());
        edtEndTo->SetAsDate(today);
        // In the order the lists have always asked the server.
        FillOptionLists({cbxUser, cbxProvider, cbxPayor, cbxClient, cbxLedgerAccount, cbxPaymentMethod,
                         cbxCollectionStatus, cbxDivision, cbxLocation, cbxNetwork, cbxZone});
    }
    // Placed after the inner block on purpose: while the flag is still up, this call would return
    // at once and the controls would keep their initial state.
    UpdateControls();
}

// Recomputes which controls can be used, without changing a tick or a choice. The first part holds
// for all report types; the provider summary then leaves early, and the rest applies to the other
// two.
void TKalmoraPaymentJournalReportModuleForm::UpdateControls()
{
    if (FUpdating)
        return;
    const bool either = chkShowClientPayments->isChecked() || chkShowPayorPayments->isChecked();
    const bool details = rbxShowDetailsAndSummary->isChecked();
    edtStartFrom->setEnabled(rbxByEntryDate->isChecked());
    edtEndTo->setEnabled(rbxByEntryDate->isChecked());
    chkShowPaymentMethodTotals->setEnabled(details);
    // The payments and adjustments boxes are usable only while the method value is -1; once a
    // single method is picked, they are switched off.
    const bool allMethods = cbxPaymentMethod->AsInteger() == -1;
    chkShowPayments->setEnabled(allMethods);
    chkShowAdjustments->setEnabled(allMethods);
    cbxPayor->setEnabled(chkShowPayorPayments->isChecked());
    cbxClient->setEnabled(either);
    // The three boxes are disabled here, and the return is needed because the lines below would
    // enable some of them again, such as the description summary when client payments are ticked.
    if (rbxShowProviderSummaryOnly->isChecked()) {
        chkSummarizeByDesc->setEnabled(false);
        chkShowDeletedPayments->setEnabled(false);
        chkShowUserAndStamp->setEnabled(false);
        return;
    }
    chkSummarizeByDesc->setEnabled(either);
    // Needs three things together: the service date basis, the detailed report and at least one
    // payment kind. Choosing the entry date basis disables the box, though its tick stays.
    chkShowDeletedPayments->setEnabled(rbxByServiceDate->isChecked() && details && either);
    // Reads chkShowDeletedPayments, so the line that settles that box must come first.
    chkShowUserAndStamp->setEnabled(details && either && ReportUIPaymentJournalLocal::Ticked(chkShowDeletedPayments));
}

// Runs for every button of the form, not just the entry date one. UpdateControls must go first
// because it decides whether edtStartFrom is enabled; on the service date basis the field is off
// and the focus stays where it was.
void TKalmoraPaymentJournalReportModuleForm::rbxByEntryDateClick()
{
    UpdateControls();
    if (edtStartFrom->isEnabled() && edtStartFrom->isVisible())
        edtStartFrom->setFocus();
}

// The main period is always checked. The span of occurrence is checked only on the entry date
// basis, since its two fields are disabled otherwise.
bool TKalmoraPaymentJournalReportModuleForm::CheckDates()
{
    const auto range = [this](TKCalendarEdit *AStart, TKCalendarEdit *AEnd) {
        return CheckDateSpan(AStart, AEnd, QStringLiteral("The ending date cannot be earlier than starting date."));
    };
    return range(edtStartDate, edtEndDate) && (!rbxByEntryDate->isChecked() || range(edtStartFrom, edtEndTo));
}

// Adds one rule before the ordinary list checks: with neither payments nor adjustments ticked, a
// specific payment method is called for. Method 5 passes on to the list checks, while -1 or 0 goes
// to CheckRequired, whose answer is final. The provider summary is exempt.
bool TKalmoraPaymentJournalReportModuleForm::CheckOptions()
{
    const bool noKind = !chkShowPayments->isChecked() && !chkShowAdjustments->isChecked();
    if (!rbxShowProviderSummaryOnly->isChecked() && noKind && cbxPaymentMethod->isEnabled() &&
        cbxPaymentMethod->AsInteger() < 1)
        return CheckRequired(cbxPaymentMethod, QString(), QStringLiteral("Payment method is missing."));
    return CheckOptionLists({cbxPayor, cbxLedgerAccount, cbxClient, cbxPaymentMethod, cbxProvider, cbxCollectionStatus,
                             cbxDivision, cbxNetwork, cbxUser, cbxLocation, cbxZone},
                            QStringLiteral("You are not allowed to access Payment Journal report at this location."));
}

// Checks first and returns false without touching the report if anything fails. The base class
// comes last and is also called when the report is of another class and nothing was copied.
bool TKalmoraPaymentJournalReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    using KalmoraReportControls::Ticked;
    if (!CheckDates() || !CheckOptions())
        return false;
    if (auto *r = ReportOfClass<TKalmoraPaymentJournalReport>(AReport)) {
        r->StartDate = edtStartDate->AsDate();
        r->EndDate = edtEndDate->AsDate();
        r->StartFrom = edtStartFrom->AsDate();
        r->EndTo = edtEndTo->AsDate();
        // Service date gives 1, entry date 2. The span of occurrence is copied in both cases, so
        // the report has to look at this value to know the basis.
        r->DateType = rbxByServiceDate->isChecked() ? 1 : 2;
        // Details with summary give 1, summary only 2, and the provider summary is what remains,
        // 3.
        r->ReportType = rbxShowDetailsAndSummary->isChecked() ? 1 : rbxShowSummaryOnly->isChecked() ? 2 : 3;
        // The two ticks add up to one number: 0 for none, 1 for client, 2 for payor and 3 for
        // both.
        r->PayorRange = (chkShowClientPayments->isChecked() ? 1 : 0) + (chkShowPayorPayments->isChecked() ? 2 : 0);
        r->ShowReversalsOnly = chkShowReversalsOnly->isChecked();
        // A disabled but ticked box still asks for the deleted payments.
        r->ShowDeletedPayments = chkShowDeletedPayments->isChecked();
        r->ShowUserAndStamp = Ticked(chkShowUserAndStamp);
        r->ShowSummaryByDesc = Ticked(chkSummarizeByDesc);
        r->ShowPaymentMethodTotals = Ticked(chkShowPaymentMethodTotals);
        r->PaymentDesc = edtPaymentDesc->text();
        // Built the same way as PayorRange: payments add 1 and adjustments add 2, so both together
        // give 3.
        r->PaymentMethodStyleID = (Ticked(chkShowPayments) ? 1 : 0) + (Ticked(chkShowAdjustments) ? 2 : 0);
        CopyShownChoices({{cbxPayor, &r->PayorID, &r->PayorName},
                          {cbxClient, &r->ClientID, &r->ClientName},
                          {cbxLedgerAccount, &r->LedgerAccountID, &r->LedgerAccountName},
                          {cbxPaymentMethod, &r->PaymentMethodID, &r->PaymentMethodName},
                          {cbxProvider, &r->ProviderID, &r->ProviderName},
                          {cbxCollectionStatus, &r->CollectionStatusID, &r->CollectionStatusName},
                          {cbxDivision, &r->DivisionID, &r->DivisionName},
                          {cbxNetwork, &r->NetworkID, &r->NetworkName},
                          {cbxZone, &r->ZoneID, &r->ZoneName},
                          {cbxUser, &r->UserID, &r->UserName}});
        // The location is copied apart from the other lists, through the helper for enabled
        // choices, because ApplySiteSwitch governs that list.
        CopyEnabledChoices({{cbxLocation, &r->LocationID, &r->LocationName}});
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
