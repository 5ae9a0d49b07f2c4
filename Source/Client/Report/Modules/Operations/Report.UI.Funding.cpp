/*
 * Collects the criteria of report M_409: an as-of date, filters that each sit behind a check box,
 * detail switches and selection lists. The constructor builds the controls, and BindFilter ties
 * each filter's edits to its box. The view initialiser then sets the starting values and fills the
 * lists. ApplyOptions runs CheckOptions, lets CopyOptions write to the report only if everything
 * passes, and ends in the base class.
 */
#include "Modules/Operations/Report.UI.Funding.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Operations/Report.Funding.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ReportUIFundingLocal {

// Registration happens in this object's constructor during static initialisation, so no function
// here mentions it.
const TKalmoraModuleRegistrar<TKalmoraFundingReportModule> Registrar;

using namespace KalmoraReportControls;

// Each line is the shown text, an equals sign and the code: "Pending=PD" shows Pending and yields
// PD. The entry for all statuses must stay first, because SetInitialValues selects index 0.
const QStringList ApprovalStatuses{QStringLiteral("<All Approval Status>=**"), QStringLiteral("Pending=PD"),
                                   QStringLiteral("Denied=XX"),           QStringLiteral("No preapproval=NO"),
                                   QStringLiteral("Preapproval waived=WV"), QStringLiteral("Preapproved as of=OK")};

// Creates an edit without a parent. It gets one when it is added to a layout that belongs to a
// group box, so every edit made here has to end up in such a layout. The precision is 2 for money
// and 0 for counts and years.
TKNumericEdit *NumberEdit(const char *AName, int APrecision, bool ANegative)
{
    auto *edit = Named(new TKNumericEdit, AName);
    edit->SetPrecision(APrecision);
    edit->SetAllowNegative(ANegative);
    return edit;
}

QStringList Months()
{
    QStringList items;
    // The shown text is padded to two digits and the value is not: month 1 becomes "01=1" and
    // month 12 becomes "12=12".
    for (int m = 1; m <= 12; ++m)
        items << QStringLiteral("%1=%2").arg(m, 2, 10, QLatin1Char('0')).arg(m);
    return items;
}

// Empties a filter edit according to its kind: a combo box loses its selection through index -1,
// and other edits get an empty value. A widget of neither kind is left as it is.
void Clear(QWidget *AEdit)
{
    if (auto *combo = qobject_cast<TKComboBox *>(AEdit))
        combo->SetItemIndex(-1);
    else if (auto *edit = qobject_cast<TKCustomEdit *>(AEdit))
        edit->SetAsValue(QString());
}

// A ticked date range: both dates, the end not before the start.
struct TRangeCheck
{
    // The pointers are borrowed from the form. CheckOptions builds these records on the stack for
    // a single pass, so nothing here owns or frees a control.
    const QCheckBox *Check;
    TKCalendarEdit *From, *To;
    // StartMissing and Invalid are reported against From, EndMissing against To.
    const char *StartMissing, *EndMissing, *Invalid;
};

} // namespace ReportUIFundingLocal

TKalmoraFundingReportModuleForm::TKalmoraFundingReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_409").OptionsCaption));
    // Has to run before ApplySiteSwitch, which is handed the location list that this call creates.
    BuildGeneralPage();
    actExport->setVisible(true);
    ApplySiteSwitch(cbxLocation);
}

TKalmoraReportClass TKalmoraFundingReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraFundingReport>;
}

void TKalmoraFundingReportModuleForm::BuildGeneralPage()
{
    using namespace ReportUIFundingLocal;
    auto *dates = new QGroupBox(QStringLiteral("Report Date Range "));
    auto *line = new QHBoxLayout(dates);
    edtAsOfDate = Named(new TKCalendarEdit(dates), "edtAsOfDate");
    line->addWidget(CaptionFor(edtAsOfDate, QStringLiteral("  As of Date")));
    line->addWidget(edtAsOfDate);
    line->addStretch(1);
    // Within a braced list the groups are built left to right, but the order of the two lists is
    // not fixed by C++, so no group may use a control made in another.
    tshGeneral = AddGeneralPage(pgcOptions, {dates, BuildFilterGroup()}, {BuildDetailsGroup(), BuildShowGroup()});
}

// Makes a check box govern its edits through the toggled signal. The signal fires only on a
// change, so the box must still be unticked when it is bound; one ticked earlier would keep its
// edits disabled until it was toggled twice.
void TKalmoraFundingReportModuleForm::BindFilter(QCheckBox *ACheck, const QList<QWidget *> &AEdits)
{
    for (QWidget *edit : AEdits)
        edit->setEnabled(false);
    // The list is captured by value because the caller's list is gone by the time the box is
    // clicked. Passing the form as context ends the connection when the form is destroyed.
    connect(ACheck, &QCheckBox::toggled, this, [AEdits](bool AOn) {
        for (QWidget *edit : AEdits) {
            edit->setEnabled(AOn);
            // Clearing the box wipes the values, and ticking it again does not bring the starting
            // values back: the edits come up empty.
            if (!AOn)
                ReportUIFundingLocal::Clear(edit);
        }
        // Comes after the loop because a disabled widget does not accept focus. The first edit in
        // the list is the one the user lands in.
        if (AOn && !AEdits.isEmpty())
            AEdits.front()->setFocus();
    });
}

QWidget *TKalmoraFundingReportModuleForm::BuildFilterGroup()
{
    using namespace ReportUIFundingLocal;
    auto *group = new QGroupBox(QStringLiteral("Show patients with "));
    auto *grid = new QGridLayout(group);
    int row = 0;
    // A check box on its row, then each edit after its bound caption.
    const auto filter = [&](QCheckBox *&ACheck, const char *AName, const char *ACaption,
                            std::initializer_list<std::pair<QWidget *, const char *>> AEdits) {
        // ACheck is a reference to the form's member pointer, so this assignment is what sets the
        // member.
        ACheck = Named(new QCheckBox(QLatin1String(ACaption)), AName);
        grid->addWidget(ACheck, row, 0);
        int column = 1;
        QList<QWidget *> edits;
        // The box takes column 0, then captions and edits alternate. With two edits the captions
        // fall in columns 1 and 3 and the edits in 2 and 4.
        for (const auto &[edit, caption] : AEdits) {
            grid->addWidget(CaptionFor(edit, QLatin1String(caption)), row, column++);
            grid->addWidget(edit, row, column++);
            edits << edit;
        }
        ++row;
        BindFilter(ACheck, edits);
    };
    // All edits are created before the filter calls below, since those calls copy the pointers
    // into their lists. The funding, visits and units edits accept negative numbers; the
    // deductible does not.
    edtFundingFromAmount = NumberEdit("edtFundingFromAmount", 2, true);
    edtFundingToAmount = NumberEdit("edtFundingToAmount", 2, true);
    edtRemainingVisits = NumberEdit("edtRemainingVisits", 0, true);
    edtRemainingUnits = NumberEdit("edtRemainingUnits", 0, true);
    edtEndingDateFrom = Named(new TKCalendarEdit, "edtEndingDateFrom");
    edtEndingDateTo = Named(new TKCalendarEdit, "edtEndingDateTo");
    edtRenewingDateFrom = Named(new TKCalendarEdit, "edtRenewingDateFrom");
    edtRenewingDateTo = Named(new TKCalendarEdit, "edtRenewingDateTo");
    edtApptDateFrom = Named(new TKCalendarEdit, "edtApptDateFrom");
    edtApptDateTo = Named(new TKCalendarEdit, "edtApptDateTo");
    edtDeductibleAmount = NumberEdit("edtDeductibleAmount", 2, false);
    filter(chkFundingAmount, "chkFundingAmount", " A total remaining funding amount from",
           {{edtFundingFromAmount, "$"}, {edtFundingToAmount, "to"}});
    filter(chkRemainingVisits, "chkRemainingVisits", " A total remaining visits of less than ",
           {{edtRemainingVisits, "visits"}});
    filter(chkRemainingUnits, "chkRemainingUnits", " A total remaining units of less than ", {{edtRemainingUnits, "units"}});
    filter(chkEndingDate, "chkEndingDate", " A coverage ending date from",
           {{edtEndingDateFrom, "from"}, {edtEndingDateTo, "to"}});
    filter(chkRenewingDate, "chkRenewingDate", " A coverage renewing date from",
           {{edtRenewingDateFrom, "from"}, {edtRenewingDateTo, "to"}});
    filter(chkApplyApptDates, "chkApplyApptDates", " Appointments date from",
           {{edtApptDateFrom, "from"}, {edtApptDateTo, "to"}});
    filter(chkDeductibleAmount, "chkDeductibleAmount", " Show clients with deductible less than",
           {{edtDeductibleAmount, "$"}});
    // Column 4 holds the second edit of a range, and it takes the spare width so that the columns
    // before it stay together on the left.
    grid->setColumnStretch(4, 1);
    return group;
}

QWidget *TKalmoraFundingReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIFundingLocal;
    auto *group = new QGroupBox(QStringLiteral("Details "));
    auto *rows = new QVBoxLayout(group);
    AddButtons<QCheckBox>(rows, {{&chkShowIncidentPhysician, "chkShowIncidentPhysician", " Show incident physician"},
                                 {&chkShowDiagnosisInfo, "chkShowDiagnosisInfo", " Show injury-related info"},
                                 {&chkShowFinancials, "chkShowFinancials", " Show financial data"},
                                 {&chkCreditCardExpireRange, "chkCreditCardExpireRange", " Credit cards expiring between "}});
    chkShowFinancials->setChecked(true);
    cbxExpireMonthFrom = Named(new TKComboBox(group), "cbxExpireMonthFrom");
    cbxExpireMonthTo = Named(new TKComboBox(group), "cbxExpireMonthTo");
    // These two have no parent yet; they get the group as parent when the range layout is added to
    // its rows.
    edtExpireYearFrom = NumberEdit("edtExpireYearFrom", 0, false);
    edtExpireYearTo = NumberEdit("edtExpireYearTo", 0, false);
    for (TKComboBox *month : {cbxExpireMonthFrom, cbxExpireMonthTo})
        month->SetItems(Months());
    // Limits the input to four characters, enough for a full year.
    for (TKNumericEdit *year : {edtExpireYearFrom, edtExpireYearTo})
        year->SetMaxLength(4);
    auto *range = new QHBoxLayout;
    range->addWidget(CaptionFor(cbxExpireMonthFrom, QStringLiteral("  from")));
    range->addWidget(cbxExpireMonthFrom);
    range->addWidget(CaptionFor(edtExpireYearFrom, QStringLiteral("/")));
    range->addWidget(edtExpireYearFrom);
    range->addWidget(CaptionFor(cbxExpireMonthTo, QStringLiteral("and")));
    range->addWidget(cbxExpireMonthTo);
    range->addWidget(CaptionFor(edtExpireYearTo, QStringLiteral("/")));
    range->addWidget(edtExpireYearTo);
    rows->addLayout(range);
    // The starting month leads the list, so ticking the box puts the focus there. The box itself
    // was created by AddButtons above and has to exist before it is bound.
    BindFilter(chkCreditCardExpireRange, {cbxExpireMonthFrom, edtExpireYearFrom, cbxExpireMonthTo, edtExpireYearTo});
    return group;
}

QWidget *TKalmoraFundingReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIFundingLocal;
    // Created ahead of the group because the location row receives the pointer by value.
    chkShowAdjusterInfo = Named(new QCheckBox(QStringLiteral(" Show adjuster information")), "chkShowAdjusterInfo");
    using enum TOptionList;
    // OwnList serves the list this form declares itself; the enumerators name the lists it
    // inherits.
    QGroupBox *group = OptionListGroup({OwnList(&cbxApprovalStatus, "cbxApprovalStatus", " Approval Status"),
                                        {Payor}, {Provider}, {Division}, {Location, chkShowAdjusterInfo}});
    // The payor list stays usable with its All entry alone.
    cbxPayor->setProperty("Tag", 1);
    return group;
}

// Puts starting values into the edits while their filters are still off. They wait in the disabled
// edits and show up the first time a box is ticked.
void TKalmoraFundingReportModuleForm::SetInitialValues()
{
    const QDate today = QDate::currentDate();
    edtAsOfDate->SetAsDate(today);
    for (TKNumericEdit *amount : {edtFundingFromAmount, edtFundingToAmount, edtDeductibleAmount})
        amount->SetAsValue(QStringLiteral("0"));
    for (TKNumericEdit *count : {edtRemainingVisits, edtRemainingUnits})
        count->SetAsValue(QStringLiteral("1"));
    // A range ticked for the first time therefore reads today to today, which passes CheckOptions
    // because the end is not before the start.
    for (TKCalendarEdit *date : {edtEndingDateFrom, edtEndingDateTo, edtRenewingDateFrom, edtRenewingDateTo,
                                 edtApptDateFrom, edtApptDateTo})
        date->SetAsDate(today);
    // The items have to be there before an index can be selected.
    cbxApprovalStatus->SetItems(ReportUIFundingLocal::ApprovalStatuses);
    cbxApprovalStatus->SetItemIndex(0);
}

void TKalmoraFundingReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    // The base initialises first, so the values and lists set below are not overwritten by it.
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    SetInitialValues();
    FillOptionLists({cbxProvider, cbxPayor, cbxDivision, cbxLocation});
}

// Tests the choices from the top of the page down and stops at the first failure, so one problem
// is dealt with at a time. Nothing is written to the report here.
bool TKalmoraFundingReportModuleForm::CheckOptions()
{
    using ReportUIFundingLocal::TRangeCheck;
    // CheckRequired looks at a text, where blank means missing. A valid date is therefore turned
    // into a non-empty text and an invalid one into an empty text.
    if (!CheckRequired(edtAsOfDate, edtAsOfDate->AsDate().isValid() ? QStringLiteral("1") : QString(),
                       QStringLiteral("Date is missing.")))
        return false;
    // Only a ticked filter is tested, and equal amounts pass: 100 to 100 is accepted, 500 to 100
    // is refused.
    if (!PassesChecks({{chkFundingAmount->isChecked() &&
                            edtFundingFromAmount->AsCurrency() > edtFundingToAmount->AsCurrency(),
                        "Funding amount range is invalid.", edtFundingToAmount}}))
        return false;
    const TRangeCheck ranges[] = {
        {chkEndingDate, edtEndingDateFrom, edtEndingDateTo, "Ending start date is missing.",
         "Ending end date is missing.", "Ending date range is invalid."},
        {chkRenewingDate, edtRenewingDateFrom, edtRenewingDateTo, "Renewing start date is missing.",
         "Renewing end date is missing.", "Renewing date range is invalid."},
        {chkApplyApptDates, edtApptDateFrom, edtApptDateTo, "Appointment start date is missing.",
         "Appointment end date is missing.", "Appointment date range is invalid."},
    };
    for (const TRangeCheck &r : ranges) {
        // Unticked ranges are skipped because BindFilter has emptied their dates or they still
        // hold the starting values.
        if (!r.Check->isChecked())
            continue;
        const QDate from = r.From->AsDate(), to = r.To->AsDate();
        // The conditions are all evaluated before the call. An invalid QDate sorts before valid
        // ones, so an empty end date also makes the last condition true; the missing checks stand
        // first to give the more exact message.
        if (!PassesChecks({{!from.isValid(), r.StartMissing, r.From},
                           {!to.isValid(), r.EndMissing, r.To},
                           {to < from, r.Invalid, r.From}}))
            return false;
    }
    // The && chain keeps the order of the lists and ends at the first one that fails, so the
    // location check is reached only when the others have passed.
    return CheckRequired(cbxApprovalStatus, cbxApprovalStatus->AsValue(), QStringLiteral("Approval status is missing.")) &&
           CheckOptionLists({cbxPayor}) &&
           CheckRequired(cbxProvider, cbxProvider->AsValue(), QStringLiteral("Provider is missing.")) &&
           CheckOptionLists({cbxDivision, cbxLocation},
                            QStringLiteral("You are not allowed to access Funding report at this location."));
}

// Copies values whether or not their filter is ticked. An emptied or untouched edit is passed
// along too, and only the flag written beside it tells whether the filter was chosen.
void TKalmoraFundingReportModuleForm::CopyOptions(TKalmoraFundingReport *AReport) const
{
    AReport->AsOfDate = edtAsOfDate->AsDate();
    AReport->ShowFundingAmount = chkFundingAmount->isChecked();
    AReport->FundingFromAmount = edtFundingFromAmount->AsCurrency();
    AReport->FundingToAmount = edtFundingToAmount->AsCurrency();
    AReport->ShowRemainingVisits = chkRemainingVisits->isChecked();
    AReport->RemainingVisits = edtRemainingVisits->AsInteger();
    AReport->ShowRemainingUnits = chkRemainingUnits->isChecked();
    AReport->RemainingUnits = edtRemainingUnits->AsInteger();
    AReport->ShowEndingDate = chkEndingDate->isChecked();
    AReport->EndingDateFrom = edtEndingDateFrom->AsDate();
    AReport->EndingDateTo = edtEndingDateTo->AsDate();
    AReport->ShowRenewingDate = chkRenewingDate->isChecked();
    AReport->RenewingDateFrom = edtRenewingDateFrom->AsDate();
    AReport->RenewingDateTo = edtRenewingDateTo->AsDate();
    AReport->ApplyApptDates = chkApplyApptDates->isChecked();
    AReport->ApptDateFrom = edtApptDateFrom->AsDate();
    AReport->ApptDateTo = edtApptDateTo->AsDate();
    AReport->ShowDeductible = chkDeductibleAmount->isChecked();
    AReport->Deductible = edtDeductibleAmount->AsCurrency();
    AReport->ShowIncidentPhysician = chkShowIncidentPhysician->isChecked();
    AReport->ShowDiagnosisInfo = chkShowDiagnosisInfo->isChecked();
    AReport->ShowFinancials = chkShowFinancials->isChecked();
    AReport->ShowCreditCardExpireRange = chkCreditCardExpireRange->isChecked();
    // The expiry months and years travel as text. The month is the value, not the caption, so the
    // entry shown as 01 arrives as "1".
    AReport->ExpireMonthFrom = cbxExpireMonthFrom->AsValue();
    AReport->ExpireYearFrom = edtExpireYearFrom->AsValue();
    AReport->ExpireMonthTo = cbxExpireMonthTo->AsValue();
    AReport->ExpireYearTo = edtExpireYearTo->AsValue();
    AReport->ShowAdjusterInfo = chkShowAdjusterInfo->isChecked();
    // Both halves of the chosen line are passed: PD as the code and Pending as the name.
    AReport->ApprovalStatusCode = cbxApprovalStatus->AsValue();
    AReport->ApprovalStatusName = cbxApprovalStatus->AsText();
    CopyShownChoices({{cbxPayor, &AReport->PayorID, &AReport->PayorName},
                      {cbxProvider, &AReport->ProviderID, &AReport->ProviderName},
                      {cbxDivision, &AReport->DivisionID, &AReport->DivisionName}});
    CopyEnabledChoices({{cbxLocation, &AReport->LocationID, &AReport->LocationName}});
}

bool TKalmoraFundingReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    // Checking comes first so that a refused set of options leaves the report unchanged.
    if (!CheckOptions())
        return false;
    // A report of another class gives null here; the copy is skipped and the base still has its
    // turn.
    if (auto *report = ReportOfClass<TKalmoraFundingReport>(AReport))
        CopyOptions(report);
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
