/*
 * Builds and runs the option dialog for client statements and carries the choices made there into
 * the report object. The constructor lays out the controls, the initialise step fills them from
 * the module's context, the server and the user's settings, and saved options can then overwrite
 * many of them. Clicks lead to UpdateControls, which greys out choices that do not apply, and much
 * of the later copying treats a greyed box as unticked. ApplyOptions validates the input, copies
 * it to the report and wires the e-mail callbacks. The shared FUpdating flag holds back control
 * updates while values are being filled in.
 */
#include "Report.UI.ClientStatements.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelSpinEdit.h"
#include "KalmoraClasses.User.h"
#include "KalmoraEmailReport.h"
#include "KalmoraReportResources.h"
#include "KalmoraSMTPClient.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Report.ClientStatements.h"
#include "Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"

#include <QCheckBox>
#include <QDomDocument>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace ReportUIClientStatementsLocal {

// This object exists for its constructor, which runs during static initialisation and learns the
// module type from the template argument. Nothing else here refers to it, so it must not be
// dropped as unused.
const TKalmoraModuleRegistrar<TKalmoraClientStatementsReportModule> Registrar;

using namespace KalmoraReportControls;

const QString Lookup = QStringLiteral("SERVICE_LOOKUP");

int WholeNumber(const TKSpinEdit *AEdit)
{
    bool ok = false;
    const double value = AEdit->AsValue().toDouble(&ok);
    return ok ? int(std::trunc(value)) : 0;
}

// A disabled box counts as unticked even though it keeps its tick on screen. This lets
// UpdateControls switch options off by greying them out, and the user's tick is back in force once
// the box is enabled again.
bool Ticked(const QCheckBox *ABox)
{
    return ABox->isEnabled() && ABox->isChecked();
}

// A date counts as missing when it is empty.
QString DateValue(const TKCalendarEdit *AEdit)
{
    // The test is on the parsed date, so whatever the edit cannot turn into a valid date becomes
    // an empty string for CheckRequired.
    return AEdit->AsDate().isValid() ? AEdit->AsValue() : QString();
}

// The saved option names, in the order they are written and read back.
struct TSavedOption
{
    const char *Name;
    QWidget *TKalmoraClientStatementsReportModuleForm::*Control;
};

} // namespace ReportUIClientStatementsLocal

TKalmoraClientStatementsReportModuleForm::TKalmoraClientStatementsReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUIClientStatementsLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"ClientStatements").OptionsCaption));
    // This call creates the controls of the general page, so it has to come before the lines below
    // that use cbxLocation, chkIncludeModifiers and cbxProviderInfo.
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), BuildShowGroup()}, {BuildDetailsGroup()});
    BuildContactLogPage();
    BuildEmailButton();
    ApplySiteSwitch(cbxLocation);
    chkIncludeModifiers->setVisible(true);
    // Third entry after the two added in BuildShowGroup, giving the order N, X, Y. Index 0
    // therefore selects "Show all provider info".
    cbxProviderInfo->Items()->Add(QStringLiteral("Don't show provider NPI#=Y"));
    cbxProviderInfo->SetItemIndex(0);
    // The clicked signal fires for user clicks and not for setChecked, so code that sets these
    // boxes itself has to call UpdateControls afterwards, as LoadOptions does.
    connect(chkPrintVisitHistoryOnly, &QCheckBox::clicked, this, [this] { chkPrintVisitHistoryOnlyClick(); });
    connect(chkEnableContactLog, &QCheckBox::clicked, this, [this] { chkPrintVisitHistoryOnlyClick(); });
    connect(chkShowDayTotalsOnly, &QCheckBox::clicked, this, [this] { chkShowDayTotalsOnlyClick(); });
}

// Names the report type this dialog drives. It must stay the type that ApplyOptions asks
// ReportOfClass for, or the options would not be copied.
TKalmoraReportClass TKalmoraClientStatementsReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraClientStatementsReport>;
}

// Returns a group without a parent, which the constructor passes on to AddGeneralPage. The edits
// stay empty here and get their defaults when the form is initialised.
QWidget *TKalmoraClientStatementsReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIClientStatementsLocal;
    auto *group = new QGroupBox(QStringLiteral("Statement Date Range "));
    auto *grid = new QGridLayout(group);
    edtStartDate = Named(new TKCalendarEdit(group), "edtStartDate");
    edtEndDate = Named(new TKCalendarEdit(group), "edtEndDate");
    edtOverDueDaysFrom = Named(new TKSpinEdit(group), "edtOverDueDaysFrom");
    edtOverDueDaysTo = Named(new TKSpinEdit(group), "edtOverDueDaysTo");
    grid->addWidget(CaptionFor(edtStartDate, QStringLiteral("  Print activities from ")), 0, 0);
    grid->addWidget(edtStartDate, 0, 1);
    grid->addWidget(CaptionFor(edtEndDate, QStringLiteral("to")), 0, 2);
    grid->addWidget(edtEndDate, 0, 3);
    grid->addWidget(CaptionFor(edtOverDueDaysFrom, QStringLiteral("  Show statements overdue days between ")), 1, 0);
    grid->addWidget(edtOverDueDaysFrom, 1, 1);
    grid->addWidget(CaptionFor(edtOverDueDaysTo, QStringLiteral("and")), 1, 2);
    grid->addWidget(edtOverDueDaysTo, 1, 3);
    return group;
}

QWidget *TKalmoraClientStatementsReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIClientStatementsLocal;
    auto *group = new QGroupBox(QStringLiteral("Details "));
    auto *rows = new QVBoxLayout(group);
    // AddButtons receives the addresses of the member pointers and fills them in, so these fields
    // are null until it has run. These three boxes are added apart from the rest so that the
    // phrase row sits directly below the day totals box that controls it.
    AddButtons<QCheckBox>(rows, {{&chkPrintVisitHistoryOnly, "chkPrintVisitHistoryOnly", " Print visit history only"},
                                 {&chkShowDiagnosticDetails, "chkShowDiagnosticDetails", " Show diagnostic details "},
                                 {&chkShowDayTotalsOnly, "chkShowDayTotalsOnly", " Show day totals only"}});
    edtDayVisitPhrase = Named(new QLineEdit(QStringLiteral("Office visit")), "edtDayVisitPhrase");
    // Matches the unticked day totals box; UpdateControls enables the phrase once that box is
    // ticked and visit history is off.
    edtDayVisitPhrase->setEnabled(false);
    auto *phrase = new QHBoxLayout;
    phrase->addWidget(CaptionFor(edtDayVisitPhrase, QStringLiteral("  Day visit phrase")));
    phrase->addWidget(edtDayVisitPhrase);
    rows->addLayout(phrase);
    AddButtons<QCheckBox>(
        rows, {{&chkPrintTearOffSection, "chkPrintTearOffSection", " Print Tear-off/reply section"},
               {&chkNoZeroCreditStatements, "chkNoZeroCreditStatements", " Do not print zero/credit statements"},
               {&chkCrossIncident, "chkCrossIncident", " Cross-incident statements"},
               {&chkNotFullPaidItems, "chkNotFullPaidItems", " Do not show fully paid services"},
               {&chkFitWindowEnvelope, "chkFitWindowEnvelope", " Fit window envelope"},
               {&chkNotShowFooter, "chkNotShowFooter", " Do not show statement footer"},
               {&chkNoAging, "chkNoAging", " Do not show aging summary"},
               {&chkShowClientFileNumber, "chkShowClientFileNumber", " Show client file number"},
               {&chkNoCreditCardInfo, "chkNoCreditCardInfo", " Don't offer to retain credit card info"},
               {&chkIncludeModifiers, "chkIncludeModifiers", " Include Modifiers on charges"},
               {&chkUseBillingProvider, "chkUseBillingProvider", " Show billing provider on service line"},
               {&chkShowPayorPaymentDetail, "chkShowPayorPaymentDetail", " Show insurance payment/adjustment detail"},
               {&chkOnlyClientCharges, "chkOnlyClientCharges", " Only show client-related charges"}});
    // These two options start ticked, while the other boxes of the group start clear. A saved
    // option set can change them later through LoadOptions.
    chkFitWindowEnvelope->setChecked(true);
    chkUseBillingProvider->setChecked(true);
    memStatementNote = Named(new QPlainTextEdit, "memStatementNote");
    memStatementNote->setMaximumHeight(60);
    // The label is kept as a member because UpdateControls greys it out together with the note.
    lblNote = Named(CaptionFor(memStatementNote, QStringLiteral("NOTE:")), "lblNote");
    rows->addWidget(lblNote);
    rows->addWidget(memStatementNote);
    return group;
}

QWidget *TKalmoraClientStatementsReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIClientStatementsLocal;
    auto *group = new QGroupBox(QStringLiteral("Show Options "));
    auto *grid = new QGridLayout(group);
    cbxProviderInfo = Named(new TKComboBox(group), "cbxProviderInfo");
    cbxDivision = Named(new TKComboBox(group), "cbxDivision");
    cbxLocation = Named(new TKComboBox(group), "cbxLocation");
    cbxStatementHeader = Named(new TKComboBox(group), "cbxStatementHeader");
    // Entries are written as caption=value; the value is what ApplyOptions hands to the report as
    // ProviderInfo.
    cbxProviderInfo->Items()->Add(QStringLiteral("Show all provider info=N"));
    cbxProviderInfo->Items()->Add(QStringLiteral("Don't show provider info=X"));
    const std::pair<TKComboBox *, const char *> rows[] = {{cbxProviderInfo, "  Provider Info"},
                                                          {cbxDivision, "  Division"},
                                                          {cbxLocation, "  Service Location"},
                                                          {cbxStatementHeader, "  Statement Header"}};
    int row = 0;
    // The caption uses the current row and the combo advances it afterwards, so both land on the
    // same line: provider info on row 0, division on 1, location on 2, header on 3.
    for (const auto &[combo, caption] : rows) {
        grid->addWidget(CaptionFor(combo, QLatin1String(caption)), row, 0);
        grid->addWidget(combo, row++, 1);
    }
    // Gives spare width to the combo column and leaves the captions at their natural size.
    grid->setColumnStretch(1, 1);
    return group;
}

void TKalmoraClientStatementsReportModuleForm::BuildContactLogPage()
{
    using namespace ReportUIClientStatementsLocal;
    tshContactLog = Named(pgcOptions->AddPage(false), "tshContactLog");
    tshContactLog->SetCaption(QStringLiteral("Contact Log"));
    // The position matters: CheckContactLog passes page index 1 to ShowFaultAt for faults on this
    // page, while CheckOptions passes 0 for the general page.
    tshContactLog->SetPageIndex(1);
    auto *rows = new QVBoxLayout(tshContactLog);
    chkEnableContactLog = Named(new QCheckBox(QStringLiteral(" Enable statement contact log")), "chkEnableContactLog");
    rows->addWidget(chkEnableContactLog);
    gbxContactLog = Named(new QGroupBox(QStringLiteral("Contact Info ")), "gbxContactLog");
    auto *grid = new QGridLayout(gbxContactLog);
    cbxContactLogCategory = Named(new TKComboBox(gbxContactLog), "cbxContactLogCategory");
    memContactLogComment = Named(new QPlainTextEdit(gbxContactLog), "memContactLogComment");
    edtFollowUpDate = Named(new TKCalendarEdit(gbxContactLog), "edtFollowUpDate");
    chkMarkedAsCompleted = Named(new QCheckBox(QStringLiteral(" Marked as completed")), "chkMarkedAsCompleted");
    grid->addWidget(CaptionFor(cbxContactLogCategory, QStringLiteral("  Contact Log Category")), 0, 0);
    grid->addWidget(cbxContactLogCategory, 0, 1);
    grid->addWidget(CaptionFor(memContactLogComment, QStringLiteral("COMMENT:")), 1, 0);
    grid->addWidget(memContactLogComment, 1, 1);
    grid->addWidget(CaptionFor(edtFollowUpDate, QStringLiteral("  Follow-up Date")), 2, 0);
    grid->addWidget(edtFollowUpDate, 2, 1);
    grid->addWidget(chkMarkedAsCompleted, 3, 1);
    rows->addWidget(gbxContactLog);
    rows->addStretch(1);
    // The page starts locked because the enabling box starts clear. In Qt a child disabled by its
    // own call stays disabled when its parent is enabled, so UpdateControls has to enable the same
    // five widgets and not just the group.
    for (QWidget *w : std::initializer_list<QWidget *>{gbxContactLog, cbxContactLogCategory, memContactLogComment,
                                                       edtFollowUpDate, chkMarkedAsCompleted})
        w->setEnabled(false);
    pgcOptions->SetActivePageIndex(0);
}

void TKalmoraClientStatementsReportModuleForm::BuildEmailButton()
{
    // The caption is copied once from the action; the connection below mirrors the enabled and
    // visible states but not the text.
    btnEmail = KalmoraReportControls::Named(new QPushButton(actEmail->text(), this), "btnEmail");
    // Searches the direct sub-layouts of the dialog for the horizontal row that holds Print and
    // puts Email right after it, so with Print at index 2 Email goes to index 3. A row without
    // Print reports index -1 and is passed over.
    for (QObject *child : layout()->children())
        if (auto *row = qobject_cast<QHBoxLayout *>(child); row && row->indexOf(btnPrint) >= 0)
            row->insertWidget(row->indexOf(btnPrint) + 1, btnEmail);
    // The button follows the action, so other code changes actEmail and leaves btnEmail alone. The
    // button is the context object, which ends the connection when it is destroyed.
    connect(actEmail, &QAction::changed, btnEmail, [this] {
        btnEmail->setEnabled(actEmail->isEnabled());
        btnEmail->setVisible(actEmail->isVisible());
    });
    connect(btnEmail, &QPushButton::clicked, actEmail, &QAction::trigger);
    // Set after the connection above so that a resulting change reaches the button. Email is shown
    // but stays disabled until UpdateEmailAction finds its conditions met.
    actEmail->setVisible(true);
    actEmail->setEnabled(false);
}

// Copies the context values from the module into the form. With a module of another type, or none,
// the fields keep what they had, which at first is an empty list and -1 for both ids.
void TKalmoraClientStatementsReportModuleForm::ReadContexts()
{
    const auto *m = qobject_cast<const TKalmoraClientStatementsReportModule *>(Module());
    if (!m)
        return;
    // Turns a list such as "12, 15,,20" into 12, 15 and 20: the empty part is dropped by the split
    // and the blanks by the trim below.
    FClientIDs = m->FClientIDs.split(u',', Qt::SkipEmptyParts);
    for (QString &id : FClientIDs)
        id = id.trimmed();
    FIncidentID = m->FIncidentID;
    FServiceLocationID = m->FServiceLocationID;
}

// Decides whether e-mail can be offered at all. No clients means no, several clients pass without
// an address lookup, and a single client must have a plausible address on the server. In each case
// an SMTP host must also be configured.
bool TKalmoraClientStatementsReportModuleForm::CheckEmailAllowed()
{
    bool candidate = !FClientIDs.isEmpty();
    if (FClientIDs.size() == 1) {
        bool ok = false;
        int id = FClientIDs.first().toInt(&ok);
        // An id that is not a number is sent to the query as -1.
        id = ok ? id : -1;
        const std::unique_ptr<TDataSet> ds(OpenQuery(
            QStringLiteral("SERVICE_REPORT"), QStringLiteral("StatementEmailInfo"),
            {QStringLiteral("PartyID"), QStringLiteral("ClientID"), QStringLiteral("IncidentID"),
             QStringLiteral("LocationType")},
            {FIncidentID == -2 ? 0 : id, id, FIncidentID, cbxStatementHeader->AsValue()}));
        if (!ds)
            return false;
        const TField *to = ds->FindField(QStringLiteral("TO_ADDRESS"));
        // An empty result, a lacking TO_ADDRESS field or an implausible address each rule e-mail
        // out.
        candidate = !ds->IsEmpty() && to && IsPlausibleEmailAddress(to->AsString().trimmed());
    }
    const TKalmoraEmailSettings *mail = Resources() ? Resources()->EmailSettings() : nullptr;
    return candidate && mail && !mail->SMTPHost.trimmed().isEmpty();
}

// Email is tied to Print: when Print is hidden or disabled, so is the chance to send. The cached
// FIsEmailAllowed is used here, so calling this often costs no query.
void TKalmoraClientStatementsReportModuleForm::UpdateEmailAction()
{
    actEmail->setEnabled(actEmail->isVisible() && actPrint->isVisible() && actPrint->isEnabled() &&
                         !FClientIDs.isEmpty() && FIsEmailAllowed);
}

void TKalmoraClientStatementsReportModuleForm::EndReport()
{
    // The base step goes first so that the Email state is worked out from the state in which it
    // leaves actPrint.
    TKalmoraReportOptionDialogModuleForm::EndReport();
    UpdateEmailAction();
}

void TKalmoraClientStatementsReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace ReportUIClientStatementsLocal;
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // From here until the flag is cleared, UpdateControls returns at once, so the handlers do not
    // act on half-filled controls.
    FUpdating = true;
    // Must precede CheckEmailAllowed and the location choice below, which both use the ids read
    // here.
    ReadContexts();
    FIsEmailAllowed = CheckEmailAllowed();
    edtDayVisitPhrase->setText(QStringLiteral("Office visit"));
    edtOverDueDaysFrom->SetAsValue(QStringLiteral("0"));
    edtOverDueDaysTo->SetAsValue(QStringLiteral("0"));
    // The default range is the whole previous month. On 10 January this is 1 January, so the start
    // becomes 1 December and the end, one day earlier, 31 December.
    const QDate month(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    edtStartDate->SetAsDate(month.addMonths(-1));
    edtEndDate->SetAsDate(month.addDays(-1));
    memStatementNote->setPlainText(CallFunc(Lookup, QStringLiteral("StatementsNote"), {}).toString());
    cbxStatementHeader->Items()->Add(QStringLiteral("Print using BILLING Location=B"));
    cbxStatementHeader->Items()->Add(QStringLiteral("Print using SERVICE Location=S"));
    cbxStatementHeader->SetItemIndex(0);
    FillDivisionList(cbxDivision, {QStringLiteral("DIVISION"), -1}, false);
    FillLocationList(cbxLocation, {ReportModuleID(), LoginUser() ? LoginUser()->ID() : 0});
    const TKalmoraUser *user = LoginUser();
    // Users whose settings default to all locations do not get the context location preselected.
    // Without a user or settings this is false.
    const bool allByDefault = user && user->Settings() && user->Settings()->ReportDefaultToAllLocation();
    // The list must already be filled, since a location missing from it is not selected. An id of
    // 0 or below means there is none to preselect.
    if (!allByDefault && FServiceLocationID > 0 && cbxLocation->ItemExists(QString::number(FServiceLocationID)))
        cbxLocation->SetAsValue(QString::number(FServiceLocationID));
    AddItemAllToOptionList(cbxDivision, QStringLiteral("All Divisions"), true);
    cbxContactLogCategory->SetItems(ListLines(Lookup, QStringLiteral("CommentCategory")));
    // Inserted after SetItems has supplied the server's categories, so that the no-category entry
    // stands first and index 0 selects it.
    cbxContactLogCategory->Items()->Insert(0, QStringLiteral("<NONE>=0"));
    cbxContactLogCategory->SetItemIndex(0);
    FUpdating = false;
    // Comes last because it depends on the client list and the e-mail permission established
    // above.
    UpdateEmailAction();
}

// Recomputes which controls are enabled from the current ticks. It changes no values, so text and
// ticks survive being greyed out.
void TKalmoraClientStatementsReportModuleForm::UpdateControls()
{
    if (FUpdating)
        return;
    const bool history = chkPrintVisitHistoryOnly->isChecked();
    // Visit history mode makes these statement options meaningless to the copy step, so they are
    // greyed out as a set.
    for (QWidget *w : std::initializer_list<QWidget *>{
             chkShowDiagnosticDetails, chkShowDayTotalsOnly, chkPrintTearOffSection, lblNote, memStatementNote,
             chkNoZeroCreditStatements, chkNoAging, chkShowPayorPaymentDetail, chkOnlyClientCharges})
        w->setEnabled(!history);
    edtDayVisitPhrase->setEnabled(chkShowDayTotalsOnly->isChecked() && !history);
    // Depends on the loop above having run: in history mode the day totals box is disabled, Ticked
    // gives false, and modifiers stay available even if day totals still carries a tick.
    chkIncludeModifiers->setEnabled(!ReportUIClientStatementsLocal::Ticked(chkShowDayTotalsOnly));
    const bool log = chkEnableContactLog->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{gbxContactLog, cbxContactLogCategory, edtFollowUpDate,
                                                       chkMarkedAsCompleted, memContactLogComment})
        w->setEnabled(log);
}

// Serves the contact log box as well, since UpdateControls covers both pages.
void TKalmoraClientStatementsReportModuleForm::chkPrintVisitHistoryOnlyClick()
{
    UpdateControls();
}

void TKalmoraClientStatementsReportModuleForm::chkShowDayTotalsOnlyClick()
{
    if (FUpdating)
        return;
    UpdateControls();
    // Checked after UpdateControls, which has just decided whether the phrase can be edited; a
    // disabled field could not take the focus.
    if (edtDayVisitPhrase->isEnabled())
        edtDayVisitPhrase->setFocus();
}

// Validates from the dates down to the contact log and stops at the first failure, so the user
// sees one message at a time.
bool TKalmoraClientStatementsReportModuleForm::CheckOptions()
{
    using namespace ReportUIClientStatementsLocal;
    if (!CheckRequired(edtStartDate, DateValue(edtStartDate), QStringLiteral("Start date is missing.")) ||
        !CheckRequired(edtEndDate, DateValue(edtEndDate), QStringLiteral("End date is missing.")))
        return false;
    // Equal dates pass, which allows a statement range of a single day.
    if (edtStartDate->AsDate() > edtEndDate->AsDate()) {
        ShowFaultAt(edtEndDate, QStringLiteral("The ending date cannot be earlier than starting date."), 0);
        return false;
    }
    // Skipped for visit history. The comparison uses whole days, so 30.9 to 30.2 passes as 30 to
    // 30, as does the default 0 to 0.
    if (!chkPrintVisitHistoryOnly->isChecked() && WholeNumber(edtOverDueDaysTo) < WholeNumber(edtOverDueDaysFrom)) {
        ShowFaultAt(edtOverDueDaysTo, QStringLiteral("The ending overdue day cannot be earlier than starting day."), 0);
        return false;
    }
    const bool needPhrase = Ticked(chkShowDayTotalsOnly) && edtDayVisitPhrase->text().trimmed().isEmpty();
    return CheckRequired(edtDayVisitPhrase, needPhrase ? QString() : QStringLiteral("-"),
                         QStringLiteral("Day visit phrase is missing.")) &&
           CheckRequired(cbxStatementHeader, cbxStatementHeader->AsValue(),
                         QStringLiteral("The statement header is missing.")) &&
           CheckRequired(cbxProviderInfo, cbxProviderInfo->AsValue(), QStringLiteral("The provider info is missing.")) &&
           CheckRequired(cbxDivision, cbxDivision->AsValue(), QStringLiteral("Division is missing.")) &&
           CheckLocationRights(cbxLocation,
                               QStringLiteral("You are not allowed to access Client Statements report at this location.")) &&
           CheckContactLog();
}

// With logging off, the contact fields are not examined. With it on, both a category value and a
// valid follow-up date are needed.
bool TKalmoraClientStatementsReportModuleForm::CheckContactLog()
{
    if (!chkEnableContactLog->isChecked())
        return true;
    if (cbxContactLogCategory->AsValue().isEmpty()) {
        ShowFaultAt(cbxContactLogCategory, QStringLiteral("Contact log category is missing."), 1);
        return false;
    }
    if (!edtFollowUpDate->AsDate().isValid()) {
        ShowFaultAt(edtFollowUpDate, QStringLiteral("Follow up date is missing."), 1);
        return false;
    }
    return true;
}

// Nothing is written to the report unless CheckOptions passes. A report of another type skips the
// copying and goes straight to the base step.
bool TKalmoraClientStatementsReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    using namespace ReportUIClientStatementsLocal;
    if (!CheckOptions())
        return false;
    if (auto *r = ReportOfClass<TKalmoraClientStatementsReport>(AReport)) {
        const bool history = Ticked(chkPrintVisitHistoryOnly);
        r->IsEmailing = AState == rsEmail;
        r->CrossIncident = chkCrossIncident->isChecked();
        r->StartDate = edtStartDate->AsDate();
        r->EndDate = edtEndDate->AsDate();
        r->IncidentID = FIncidentID;
        r->OverDueDaysFrom = WholeNumber(edtOverDueDaysFrom);
        r->OverDueDaysTo = WholeNumber(edtOverDueDaysTo);
        r->ClientIDs = FClientIDs.join(u',');
        r->LocationType = cbxStatementHeader->AsValue();
        r->ProviderInfo = cbxProviderInfo->AsValue();
        r->OnlyVisitHistory = history;
        r->ShowDiagnosticDetails = Ticked(chkShowDiagnosticDetails);
        r->OnlyDayTotals = !history && Ticked(chkShowDayTotalsOnly);
        // The phrase is assigned only when day totals are in force; otherwise the report keeps the
        // one it had.
        if (Ticked(chkShowDayTotalsOnly))
            r->DayVisitPhrase = edtDayVisitPhrase->text();
        r->NoZeroCreditStatements = Ticked(chkNoZeroCreditStatements);
        r->NoFullPaidItems = Ticked(chkNotFullPaidItems);
        r->UseBillingProvider = chkUseBillingProvider->isChecked();
        r->ShowPayorPaymentDetail = Ticked(chkShowPayorPaymentDetail);
        r->OnlyClientCharges = Ticked(chkOnlyClientCharges);
        r->FitWindowEnvelope = chkFitWindowEnvelope->isChecked();
        r->NotShowFooter = chkNotShowFooter->isChecked();
        r->PrintTearOffSection = !history && Ticked(chkPrintTearOffSection);
        // A note made of blanks alone counts as no note, and a note greyed out by history mode is
        // not shown.
        r->ShowNote = memStatementNote->isEnabled() && !memStatementNote->toPlainText().trimmed().isEmpty();
        r->NoAging = chkNoAging->isChecked();
        r->ShowClientFileNumber = chkShowClientFileNumber->isChecked();
        r->NoCreditCardInfo = chkNoCreditCardInfo->isChecked();
        r->IncludeModifiers = chkIncludeModifiers->isVisible() && Ticked(chkIncludeModifiers);
        // Contact logging is limited to printing and e-mailing; in other states it is off even
        // with the box ticked.
        r->EnableContactLog = chkEnableContactLog->isChecked() && (AState == rsPrint || AState == rsEmail);
        r->ContactLogCategoryID = cbxContactLogCategory->AsInteger();
        r->ContactLogComment = r->EnableContactLog ? memContactLogComment->toPlainText() : QString();
        r->FollowUpDate = edtFollowUpDate->AsDate();
        r->MarkedAsCompleted = chkMarkedAsCompleted->isChecked();
        r->StatementNote = memStatementNote->isEnabled() ? memStatementNote->toPlainText().trimmed() : QString();
        r->DivisionID = cbxDivision->AsInteger();
        // A disabled location combo sends -1 instead of its selected value.
        r->LocationID = cbxLocation->isEnabled() ? cbxLocation->AsInteger() : -1;
        if (TKalmoraEmailReport *mail = EmailReport()) {
            // Both callbacks hold the report as a raw pointer, so it must outlive any batch that
            // may call them. They are set again on each successful apply, which ties them to the
            // current report.
            mail->OnEmailBatch = [r](TKalmoraCustomEmailReport *S, int I, QString &F, QString &FN, QString &T,
                                     QString &C, QString &Sub, QStringList &B, bool &Skip) {
                r->UpdateEmailBatch(S, I, F, FN, T, C, Sub, B, Skip);
            };
            mail->OnEmailSent = [r](TKalmoraCustomEmailReport *S, int I) { r->EmailSent(S, I); };
        }
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}

// Picks the most specific source of fax recipients: the incident if its id is 1 or more, else the
// client if there is exactly one, else the base result. The base is called first in all cases, so
// the list has been through it before any lookup here.
int TKalmoraClientStatementsReportModuleForm::GetFaxRecipients(TStrings *AList)
{
    const int inherited = TKalmoraReportOptionDialogModuleForm::GetFaxRecipients(AList);
    if (!Resources() || !Module())
        return inherited;
    if (FIncidentID >= 1)
        return Resources()->GetFaxRecipients(FIncidentID, 1, AList);
    if (FClientIDs.size() == 1)
        return Resources()->GetFaxRecipients(FClientIDs.first().toInt(), 2, AList);
    return inherited;
}

void TKalmoraClientStatementsReportModuleForm::SendEmail(int &ErrCode, QString &ErrMsg)
{
    // One message per statement, never one joined PDF to one recipient.
    TKalmoraEmailReport *mail = EmailReport();
    ErrMsg = mail->EmailBatch(ErrCode, false);
    // Contact logs are created after the batch call returns, and only if the main report is a
    // statements report.
    if (auto *r = dynamic_cast<TKalmoraCustomStatementsReport *>(MainReport()))
        r->CreateContactLogs();
}

void TKalmoraClientStatementsReportModuleForm::LoadOptions(const QDomDocument &AXml)
{
    TKalmoraReportOptionDialogModuleForm::LoadOptions(AXml);
    // Blocks UpdateControls until the whole set is loaded, since the enabled states depend on
    // several boxes together.
    FUpdating = true;
    // The names are keys in the saved XML and do not always match the fields, as with
    // "showdaytotalonly". Changing one would cut the link to options already saved. Dates, overdue
    // days, division, location and the note are not in this list.
    const std::pair<const char *, QWidget *> options[] = {
        {"printvisithistoryonly", chkPrintVisitHistoryOnly},
        {"showdiagnosticdetails", chkShowDiagnosticDetails},
        {"showdaytotalonly", chkShowDayTotalsOnly},
        {"dayvisitphrase", edtDayVisitPhrase},
        {"crossincidents", chkCrossIncident},
        {"notshowzeroorcredit", chkNoZeroCreditStatements},
        {"notshowfullpaidservices", chkNotFullPaidItems},
        {"printtearoff", chkPrintTearOffSection},
        {"notshowfooter", chkNotShowFooter},
        {"fitwindowenvelope", chkFitWindowEnvelope},
        {"notshowagingsummary", chkNoAging},
        {"showclientfilenumber", chkShowClientFileNumber},
        {"statementheader", cbxStatementHeader},
        {"enablecontactlog", chkEnableContactLog},
        {"contactlogcategory", cbxContactLogCategory},
        {"contactlogcomment", memContactLogComment},
        {"markedascompleted", chkMarkedAsCompleted},
        {"nocreditcardinfo", chkNoCreditCardInfo},
        {"providerinfo", cbxProviderInfo},
        {"usebillingprovider", chkUseBillingProvider},
        {"showpayorpaymentdetail", chkShowPayorPaymentDetail},
        {"onlyclientcharges", chkOnlyClientCharges},
        {"includemodifiers", chkIncludeModifiers}};
    for (const auto &[name, control] : options)
        LoadOptionValue(AXml, QLatin1String(name), control);
    FUpdating = false;
    // Needed because loading ticks does not raise clicked. The flag has to be cleared first, or
    // this call would return without effect.
    UpdateControls();
}
