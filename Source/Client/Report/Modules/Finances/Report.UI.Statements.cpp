/*
 * Builds, fills, checks and reads the options that the statement screens share, leaving the
 * differences to virtual hooks and to arguments. A derived screen calls BuildPages to create the
 * controls and InitializeShared to fill them, and its UpdateControls can use UpdateShared to
 * switch them. CheckShared tests the entries and ApplyShared copies them into the report, together
 * with the callbacks that SendEmail's batch relies on. The client, payor and incident IDs and the
 * e-mail flag are protected state that this class reads and the derived screen has to set.
 */
#include "Modules/Finances/Report.UI.Statements.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelSpinEdit.h"
#include "KalmoraClasses.User.h"
#include "Kit/KalmoraEmailReport.h"
#include "Kit/KalmoraReportResources.h"
#include "KalmoraSMTPClient.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Finances/Report.Statements.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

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

#include <memory>

namespace ReportUIStatementsLocal {

using namespace KalmoraReportControls;

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

} // namespace ReportUIStatementsLocal

// The pages are not built here because BuildPages calls virtual hooks, and during this constructor
// those calls would not reach the derived class. Until the derived constructor calls BuildPages,
// the control pointers declared here are null.
TKalmoraStatementsReportModuleForm::TKalmoraStatementsReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
}

// The hooks run in a fixed order: AddTopGroups, then AddShowRows inside BuildShowGroup, then
// AddDetails inside BuildDetailsGroup. A hook may use controls made by an earlier hook, but not
// those of a later one.
void TKalmoraStatementsReportModuleForm::BuildPages(const QString &AZeroCreditName, const QString &ALocationCaption)
{
    using namespace ReportUIStatementsLocal;
    auto *top = new QWidget;
    auto *rows = new QVBoxLayout(top);
    rows->setContentsMargins(0, 0, 0, 0);
    AddTopGroups(rows);
    QWidget *show = BuildShowGroup(ALocationCaption);
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), top, show}, {BuildDetailsGroup(AZeroCreditName)});
    BuildContactLogPage();
    btnEmail = AddEmailButton(this, btnPrint, actEmail);
    ApplySiteSwitch(cbxLocation);
    // Showing the box explicitly clears its hidden state even before the dialog is on screen.
    // ApplyShared tests that state with isHidden, so a screen that hides the box also turns the
    // option off in the report.
    chkIncludeModifiers->setVisible(true);
    // The clicked signal comes from the user's action and not from setChecked, so setting these
    // boxes in code does not refresh the other controls. Code that does so has to call
    // UpdateControls itself, as LoadOptions does at its end.
    connect(chkPrintVisitHistoryOnly, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(chkEnableContactLog, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(chkShowDayTotalsOnly, &QCheckBox::clicked, this, [this] { chkShowDayTotalsOnlyClick(); });
}

QWidget *TKalmoraStatementsReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIStatementsLocal;
    auto *group = new QGroupBox(QStringLiteral("Statement Date Range "));
    auto *grid = new QGridLayout(group);
    edtStartDate = Named(new TKCalendarEdit(group), "edtStartDate");
    edtEndDate = Named(new TKCalendarEdit(group), "edtEndDate");
    edtOverDueDaysFrom = Named(new TKSpinEdit(group), "edtOverDueDaysFrom");
    edtOverDueDaysTo = Named(new TKSpinEdit(group), "edtOverDueDaysTo");
    lblShowStatements = Named(CaptionFor(edtOverDueDaysFrom, QStringLiteral("  Show statements overdue days between ")),
                              "lblShowStatements");
    lblDueDays = Named(CaptionFor(edtOverDueDaysTo, QStringLiteral("and")), "lblDueDays");
    // Each caption on a line of its own above its two inputs, so the inputs keep their width.
    grid->addWidget(CaptionFor(edtStartDate, QStringLiteral("  Print activities from ")), 0, 0, 1, 3);
    grid->addWidget(edtStartDate, 1, 0);
    grid->addWidget(CaptionFor(edtEndDate, QStringLiteral("to")), 1, 1);
    grid->addWidget(edtEndDate, 1, 2);
    grid->addWidget(lblShowStatements, 2, 0, 1, 3);
    grid->addWidget(edtOverDueDaysFrom, 3, 0);
    grid->addWidget(lblDueDays, 3, 1);
    grid->addWidget(edtOverDueDaysTo, 3, 2);
    // The outer columns share the spare width equally, while the middle one stays as narrow as its
    // words "to" and "and".
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    return group;
}

QWidget *TKalmoraStatementsReportModuleForm::BuildDetailsGroup(const QString &AZeroCreditName)
{
    using namespace ReportUIStatementsLocal;
    auto *group = new QGroupBox(QStringLiteral("Details "));
    auto *rows = new QVBoxLayout(group);
    AddButtons<QCheckBox>(rows, {{&chkPrintVisitHistoryOnly, "chkPrintVisitHistoryOnly", " Print visit history only"},
                                 {&chkShowDiagnosticDetails, "chkShowDiagnosticDetails", " Show diagnostic details "},
                                 {&chkShowDayTotalsOnly, "chkShowDayTotalsOnly", " Show day totals only"}});
    edtDayVisitPhrase = Named(new QLineEdit(QStringLiteral("Office visit")), "edtDayVisitPhrase");
    // The phrase starts disabled to match the unticked day totals box. UpdateShared does not name
    // this edit, so enabling it is up to the screen's UpdateControls.
    edtDayVisitPhrase->setEnabled(false);
    auto *phrase = new QHBoxLayout;
    phrase->addWidget(CaptionFor(edtDayVisitPhrase, QStringLiteral("  Day visit phrase")));
    phrase->addWidget(edtDayVisitPhrase);
    rows->addLayout(phrase);
    chkPrintTearOffSection = Named(new QCheckBox(QStringLiteral(" Print Tear-off/reply section")), "chkPrintTearOffSection");
    rows->addWidget(chkPrintTearOffSection);
    FZeroCredit = new QCheckBox(QStringLiteral(" Do not print zero/credit statements"));
    // The object name comes from the screen because the screens name this box differently, while
    // the shared code reaches it through FZeroCredit.
    FZeroCredit->setObjectName(AZeroCreditName);
    rows->addWidget(FZeroCredit);
    AddDetails(rows);
    AddButtons<QCheckBox>(rows, {{&chkCrossIncident, "chkCrossIncident", " Cross-incident statements"},
                                 {&chkNotFullPaidItems, "chkNotFullPaidItems", " Do not show fully paid services"},
                                 {&chkFitWindowEnvelope, "chkFitWindowEnvelope", " Fit window envelope"},
                                 {&chkNotShowFooter, "chkNotShowFooter", " Do not show statement footer"},
                                 {&chkNoAging, "chkNoAging", " Do not show aging summary"},
                                 {&chkShowClientFileNumber, "chkShowClientFileNumber", " Show client file number"},
                                 {&chkNoCreditCardInfo, "chkNoCreditCardInfo", " Don't offer to retain credit card info"},
                                 {&chkIncludeModifiers, "chkIncludeModifiers", " Include Modifiers on charges"}});
    chkFitWindowEnvelope->setChecked(true);
    memStatementNote = Named(new QPlainTextEdit, "memStatementNote");
    memStatementNote->setMaximumHeight(60);
    lblNote = Named(CaptionFor(memStatementNote, QStringLiteral("NOTE:")), "lblNote");
    rows->addWidget(lblNote);
    rows->addWidget(memStatementNote);
    return group;
}

QWidget *TKalmoraStatementsReportModuleForm::BuildShowGroup(const QString &ALocationCaption)
{
    using namespace ReportUIStatementsLocal;
    auto *group = new QGroupBox(QStringLiteral("Show Options "));
    auto *grid = new QGridLayout(group);
    int row = 0;
    // The hook gets the row counter by reference and has to advance it for each row it adds. After
    // two added rows the counter is 2, so division, location and statement header land in rows 2,
    // 3 and 4.
    AddShowRows(grid, row);
    NewOptionList({TOptionList::Division}, group);
    NewOptionList({TOptionList::Location}, group);
    cbxStatementHeader = Named(new TKComboBox(group), "cbxStatementHeader");
    // The list copies the pointers as they are now, so all three boxes have to be created before
    // the loop.
    for (const auto &[combo, caption] : {std::pair<TKComboBox *, QString>{cbxDivision, QStringLiteral("  Division")},
                                         {cbxLocation, ALocationCaption},
                                         {cbxStatementHeader, QStringLiteral("  Statement Header")}}) {
        grid->addWidget(CaptionFor(combo, caption), row, 0);
        grid->addWidget(combo, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    return group;
}

void TKalmoraStatementsReportModuleForm::BuildContactLogPage()
{
    using namespace ReportUIStatementsLocal;
    tshContactLog = Named(pgcOptions->AddPage(false), "tshContactLog");
    tshContactLog->SetCaption(QStringLiteral("Contact Log"));
    // CheckContactLog passes this same index to ShowFaultAt for its faults, so the two have to
    // change together.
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
    // These controls start disabled to match the unticked enable box. UpdateShared switches the
    // same five, so a control added to one list belongs in the other as well.
    for (QWidget *w : std::initializer_list<QWidget *>{gbxContactLog, cbxContactLogCategory, memContactLogComment,
                                                       edtFollowUpDate, chkMarkedAsCompleted})
        w->setEnabled(false);
    pgcOptions->SetActivePageIndex(0);
}

// The address is looked up for exactly one client; with none or several, AAnyCandidate stands as
// the caller gave it. The query also sends the statement header's value, so InitializeShared has
// to fill that list first.
bool TKalmoraStatementsReportModuleForm::CheckEmailAllowed(const QStringList &AClientIDs, bool AAnyCandidate,
                                                           int APartyID, int AIncidentID)
{
    bool candidate = AAnyCandidate;
    if (AClientIDs.size() == 1) {
        bool ok = false;
        int id = AClientIDs.first().toInt(&ok);
        // An ID that is not a number is asked for as -1 rather than as the 0 that toInt returns on
        // failure.
        id = ok ? id : -1;
        const std::unique_ptr<TDataSet> ds(OpenQuery(
            QLatin1String(KalmoraServiceNames::Report), QStringLiteral("StatementEmailInfo"),
            {QStringLiteral("PartyID"), QStringLiteral("ClientID"), QStringLiteral("IncidentID"),
             QStringLiteral("LocationType")},
            {APartyID < 0 ? id : APartyID, id, AIncidentID, cbxStatementHeader->AsValue()}));
        if (!ds)
            return false;
        const TField *to = ds->FindField(QStringLiteral("TO_ADDRESS"));
        candidate = !ds->IsEmpty() && to && IsPlausibleEmailAddress(to->AsString().trimmed());
    }
    // A good address is not enough: without resources, settings or a host name the answer is still
    // no.
    const TKalmoraEmailSettings *mail = Resources() ? Resources()->EmailSettings() : nullptr;
    return candidate && mail && !mail->SMTPHost.trimmed().isEmpty();
}

// FIsEmailAllowed starts false and is not set in this class, so the action stays off until the
// screen stores the result of CheckEmailAllowed there and this runs again.
void TKalmoraStatementsReportModuleForm::UpdateEmailAction()
{
    actEmail->setEnabled(actEmail->isVisible() && actPrint->isVisible() && actPrint->isEnabled() &&
                         !FClientIDs.isEmpty() && FIsEmailAllowed);
}

int TKalmoraStatementsReportModuleForm::GetFaxRecipients(TStrings *AList)
{
    // The base class sees the list first, and its count is returned when no case below applies.
    // With two clients and one payor, for instance, the clients are passed over and the payor's
    // recipients are used.
    const int inherited = TKalmoraReportOptionDialogModuleForm::GetFaxRecipients(AList);
    if (!Resources() || !Module())
        return inherited;
    if (FIncidentID >= 1)
        return Resources()->GetFaxRecipients(FIncidentID, 1, AList);
    if (FClientIDs.size() == 1)
        return Resources()->GetFaxRecipients(FClientIDs.first().toInt(), 2, AList);
    if (FPayorIDs.size() == 1)
        return Resources()->GetFaxRecipients(FPayorIDs.first().toInt(), 11, AList);
    return inherited;
}

void TKalmoraStatementsReportModuleForm::EndReport()
{
    // The action is set after the base class has ended the report, so that it follows the state in
    // which Print is left.
    TKalmoraReportOptionDialogModuleForm::EndReport();
    UpdateEmailAction();
}

void TKalmoraStatementsReportModuleForm::InitializeShared()
{
    using namespace ReportUIStatementsLocal;
    edtDayVisitPhrase->setText(QStringLiteral("Office visit"));
    edtOverDueDaysFrom->SetAsValue(QStringLiteral("0"));
    edtOverDueDaysTo->SetAsValue(QStringLiteral("0"));
    // Both dates are counted from the first of the current month, which copes with months of
    // different length and with the turn of the year. On 15 March this is 1 March, giving 1
    // February to the last day of February; in January it gives the whole of December.
    const QDate month(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    edtStartDate->SetAsDate(month.addMonths(-1));
    edtEndDate->SetAsDate(month.addDays(-1));
    memStatementNote->setPlainText(CallFunc(Lookup, QStringLiteral("StatementsNote"), {}).toString());
    // Each entry holds a caption and, after the equals sign, the value that goes to the e-mail
    // query and to the report's LocationType.
    cbxStatementHeader->Items()->Add(QStringLiteral("Print using BILLING Location=B"));
    cbxStatementHeader->Items()->Add(QStringLiteral("Print using SERVICE Location=S"));
    cbxStatementHeader->SetItemIndex(0);
    FillOptionLists({cbxDivision, cbxLocation});
    cbxContactLogCategory->SetItems(ListLines(Lookup, QStringLiteral("CommentCategory")));
    // The empty choice goes in after SetItems, which sets the list's contents, and at the top, so
    // that index 0 selects it.
    cbxContactLogCategory->Items()->Insert(0, QStringLiteral("<NONE>=0"));
    cbxContactLogCategory->SetItemIndex(0);
}

// Both groups are set on every call, so clearing a box brings its controls back. A control in
// AHistoryOff with a further condition needs that condition applied after this call, which would
// otherwise overwrite it.
void TKalmoraStatementsReportModuleForm::UpdateShared(const std::initializer_list<QWidget *> &AHistoryOff)
{
    const bool history = chkPrintVisitHistoryOnly->isChecked();
    for (QWidget *w : AHistoryOff)
        w->setEnabled(!history);
    const bool log = chkEnableContactLog->isChecked();
    // Enabling the group box alone would not do: Qt keeps a child disabled if it was disabled
    // explicitly, as BuildContactLogPage does with these, so each one is switched by itself.
    for (QWidget *w : std::initializer_list<QWidget *>{gbxContactLog, cbxContactLogCategory, edtFollowUpDate,
                                                       chkMarkedAsCompleted, memContactLogComment})
        w->setEnabled(log);
}

void TKalmoraStatementsReportModuleForm::chkShowDayTotalsOnlyClick()
{
    // While saved options are loading, the controls are only partly set, so nothing is refreshed
    // and the focus stays where it is.
    if (FUpdating)
        return;
    // UpdateControls comes first because it decides whether the phrase is enabled, and a disabled
    // edit cannot take the focus.
    UpdateControls();
    if (edtDayVisitPhrase->isEnabled())
        edtDayVisitPhrase->setFocus();
}

// The checks stop at the first failure, so the user sees one message at a time. AOwn has to hold a
// function, since calling an empty std::function throws.
bool TKalmoraStatementsReportModuleForm::CheckShared(bool AOverdueShown, const std::function<bool()> &AOwn,
                                                     const QString &ARightsMessage)
{
    using namespace ReportUIStatementsLocal;
    if (!CheckDateSpan(edtStartDate, edtEndDate, QStringLiteral("The ending date cannot be earlier than starting date.")))
        return false;
    // Equal bounds pass, so the initial 0 and 0 are accepted, as are 30 and 30; from 30 to 10 is
    // refused. A screen that does not show the range passes false and skips the test.
    if (AOverdueShown && WholeNumber(edtOverDueDaysTo) < WholeNumber(edtOverDueDaysFrom)) {
        ShowFaultAt(edtOverDueDaysTo, QStringLiteral("The ending overdue day cannot be earlier than starting day."), 0);
        return false;
    }
    // CheckRequired fails on an empty value, so the phrase's result is passed in that form: empty
    // when the phrase is needed but blank, and a dash that passes in every other case.
    const bool needPhrase = Ticked(chkShowDayTotalsOnly) && edtDayVisitPhrase->text().trimmed().isEmpty();
    return CheckRequired(edtDayVisitPhrase, needPhrase ? QString() : QStringLiteral("-"),
                         QStringLiteral("Day visit phrase is missing.")) &&
           CheckRequired(cbxStatementHeader, cbxStatementHeader->AsValue(),
                         QStringLiteral("The statement header is missing.")) &&
           AOwn() && CheckOptionLists({cbxDivision, cbxLocation}, ARightsMessage) && CheckContactLog();
}

bool TKalmoraStatementsReportModuleForm::CheckContactLog()
{
    // Without the log its fields are not used, so they may be left incomplete.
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

void TKalmoraStatementsReportModuleForm::ApplyShared(TKalmoraCustomStatementsReport &r, TKalmoraReportState AState)
{
    using KalmoraReportControls::Ticked;
    const bool history = Ticked(chkPrintVisitHistoryOnly);
    r.IsEmailing = AState == rsEmail;
    r.CrossIncident = chkCrossIncident->isChecked();
    r.StartDate = edtStartDate->AsDate();
    r.EndDate = edtEndDate->AsDate();
    r.IncidentID = FIncidentID;
    // The test is isHidden and not isVisible because a control on a page that is not in front is
    // invisible without being hidden. Its days still count then; only a range the screen has
    // hidden becomes 0.
    r.OverDueDaysFrom = !edtOverDueDaysFrom->isHidden() ? WholeNumber(edtOverDueDaysFrom) : 0;
    r.OverDueDaysTo = !edtOverDueDaysTo->isHidden() ? WholeNumber(edtOverDueDaysTo) : 0;
    r.ClientIDs = FClientIDs.join(u',');
    r.LocationType = cbxStatementHeader->AsValue();
    r.OnlyVisitHistory = history;
    r.ShowDiagnosticDetails = Ticked(chkShowDiagnosticDetails);
    // Visit history wins over day totals and, below, over the tear-off section: with all three
    // boxes ticked the report gets history alone.
    r.OnlyDayTotals = !history && Ticked(chkShowDayTotalsOnly);
    r.NoFullPaidItems = Ticked(chkNotFullPaidItems);
    r.FitWindowEnvelope = chkFitWindowEnvelope->isChecked();
    r.NotShowFooter = chkNotShowFooter->isChecked();
    r.PrintTearOffSection = !history && Ticked(chkPrintTearOffSection);
    // This uses the same conditions as StatementNote below, so the flag and the text agree: a
    // disabled note or one of spaces alone gives false and an empty text.
    r.ShowNote = memStatementNote->isEnabled() && !memStatementNote->toPlainText().trimmed().isEmpty();
    r.NoAging = chkNoAging->isChecked();
    r.ShowClientFileNumber = chkShowClientFileNumber->isChecked();
    r.NoCreditCardInfo = chkNoCreditCardInfo->isChecked();
    r.IncludeModifiers = !chkIncludeModifiers->isHidden() && Ticked(chkIncludeModifiers);
    // Contact logging is kept to printing and e-mailing. In other states the flag is off even with
    // the box ticked, and the comment, which depends on this flag, is left empty.
    r.EnableContactLog = chkEnableContactLog->isChecked() && (AState == rsPrint || AState == rsEmail);
    r.ContactLogCategoryID = cbxContactLogCategory->AsInteger();
    r.ContactLogComment = r.EnableContactLog ? memContactLogComment->toPlainText() : QString();
    r.FollowUpDate = edtFollowUpDate->AsDate();
    r.MarkedAsCompleted = chkMarkedAsCompleted->isChecked();
    r.StatementNote = memStatementNote->isEnabled() ? memStatementNote->toPlainText().trimmed() : QString();
    r.DivisionID = cbxDivision->AsInteger();
    // A disabled location list gives -1, whatever entry it still shows.
    r.LocationID = cbxLocation->isEnabled() ? cbxLocation->AsInteger() : -1;
    if (TKalmoraEmailReport *mail = EmailReport()) {
        // Both callbacks keep the address of the report passed in, so it has to outlive the
        // sending. UpdateEmailBatch fills in a message, and EmailSent is told which one has gone.
        TKalmoraCustomStatementsReport *report = &r;
        mail->OnEmailBatch = [report](TKalmoraCustomEmailReport *S, int I, QString &F, QString &FN, QString &T,
                                      QString &C, QString &Sub, QStringList &B, bool &Skip) {
            report->UpdateEmailBatch(S, I, F, FN, T, C, Sub, B, Skip);
        };
        mail->OnEmailSent = [report](TKalmoraCustomEmailReport *S, int I) { report->EmailSent(S, I); };
    }
}

void TKalmoraStatementsReportModuleForm::SendEmail(int &ErrCode, QString &ErrMsg)
{
    // One message per statement, never one joined PDF to one recipient.
    ErrMsg = EmailReport()->EmailBatch(ErrCode, false);
    // The contact logs are made after the batch has returned, so the EmailSent calls are over by
    // then. A main report of another class gives null and makes no logs.
    if (auto *r = dynamic_cast<TKalmoraCustomStatementsReport *>(MainReport()))
        r->CreateContactLogs();
}

void TKalmoraStatementsReportModuleForm::LoadOptions(const QDomDocument &AXml)
{
    TKalmoraReportOptionDialogModuleForm::LoadOptions(AXml);
    FUpdating = true;
    // The names are the keys looked up in the saved XML, so renaming one loses the values stored
    // under it. The date range, the overdue days and the statement note are not in this list.
    LoadOptionValues(AXml, {
        {"printvisithistoryonly", chkPrintVisitHistoryOnly}, {"showdiagnosticdetails", chkShowDiagnosticDetails},
        {"showdaytotalonly", chkShowDayTotalsOnly},         {"dayvisitphrase", edtDayVisitPhrase},
        {"crossincidents", chkCrossIncident},               {"notshowzeroorcredit", FZeroCredit},
        {"notshowfullpaidservices", chkNotFullPaidItems},   {"printtearoff", chkPrintTearOffSection},
        {"notshowfooter", chkNotShowFooter},                {"fitwindowenvelope", chkFitWindowEnvelope},
        {"notshowagingsummary", chkNoAging},                {"showclientfilenumber", chkShowClientFileNumber},
        {"statementheader", cbxStatementHeader},            {"enablecontactlog", chkEnableContactLog},
        {"contactlogcategory", cbxContactLogCategory},      {"contactlogcomment", memContactLogComment},
        {"markedascompleted", chkMarkedAsCompleted},        {"nocreditcardinfo", chkNoCreditCardInfo},
        {"includemodifiers", chkIncludeModifiers}});
    // The screen's own controls are loaded while FUpdating is still set, so they too are in place
    // before the refresh below.
    for (const auto &[name, control] : OwnOptions())
        LoadOptionValue(AXml, QLatin1String(name), control);
    FUpdating = false;
    // One refresh at the end sets the enabled states from the complete set of loaded values,
    // whatever order they were read in.
    UpdateControls();
}
