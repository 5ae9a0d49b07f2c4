/*
 * Runs the option dialog of the client listing report: builds its controls, keeps their enabled
 * states consistent, and turns the user's choices into the report's fields. The constructor builds
 * the page and binds the handlers; KCustomModuleFormViewInitialize later fills the lists and sets
 * defaults and presets. While the dialog is open, changes go through UpdateControlStates and
 * chkApptCountRangeClick, in that order where both run, because the second reads a state the first
 * sets. On applying, CheckOptions must pass before CopyOptions and CopyFilters read the controls.
 * Choices that are switched off reach the report as marker values such as -1, 0 or an empty date.
 */
#include "Modules/Marketing/Report.UI.ClientListing.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelSpinEdit.h"
#include "KalmoraClasses.User.h"
#include "Kit/KalmoraReportResources.h"
#include "Shell/KalmoraResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Kit/KalmoraReportResources.h"
#include "Modules/Marketing/Report.ClientListing.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIClientListingLocal {

// This object exists for its constructor, which runs during static initialisation; nothing else
// here refers to it.
const TKalmoraModuleRegistrar<TKalmoraClientListingReportModule> Registrar;

using namespace KalmoraReportControls;

// A whole number typed into an edit; AEmpty when it is not one.
int Whole(const TKSpinEdit *AEdit, int AEmpty)
{
    // Parses as a double first, so typed decimals are accepted and then rounded: 17.6 gives 18 and
    // 17.4 gives 17. Empty or non-numeric text leaves ok false, and the caller's AEmpty tells that
    // apart from a real number.
    bool ok = false;
    const int n = qRound(AEdit->AsValue().toDouble(&ok));
    return ok ? n : AEmpty;
}

// Makes a spin edit with a lower bound and a step of 1; no upper bound is set here. The edit has
// no parent yet and gets one when its line joins the group's layout.
TKSpinEdit *CountEdit(const char *AName, double AMin)
{
    auto *edit = Named(new TKSpinEdit, AName);
    edit->SetMin(AMin);
    edit->SetStep(1);
    return edit;
}

// The handlers call this whether they have just switched a control on or off, so the test belongs
// here: a disabled or unseen control leaves the focus where it was.
void FocusIfEnabled(QWidget *AControl)
{
    if (AControl->isEnabled() && AControl->isVisible())
        AControl->setFocus();
}

} // namespace ReportUIClientListingLocal

// The order matters: BuildGeneralPage creates the controls that the later calls dereference, and
// BindHandlers comes after it so that the default ticks set while building do not run handlers on
// a half-built page.
TKalmoraClientListingReportModuleForm::TKalmoraClientListingReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_415").OptionsCaption));
    BuildGeneralPage();
    // Must precede UpdateControlStates, which reads this visibility to decide whether the referral
    // source box is available.
    actExport->setVisible(true);
    ApplySiteSwitch(cbxLocation);
    BindHandlers();
    UpdateControlStates();
    OnShow = [this](QObject *) { KCustomModuleFormShow(); };
}

// Each showing starts from the appointment switches' states, at the client range.
void TKalmoraClientListingReportModuleForm::KCustomModuleFormShow()
{
    // Comes first because chkApptCountRangeClick reads whether chkApptCountRange is enabled, and
    // that is settled here.
    UpdateControlStates();
    chkApptCountRangeClick();
    ReportUIClientListingLocal::FocusIfEnabled(cbxClientsRange);
}

TKalmoraReportClass TKalmoraClientListingReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraClientListingReport>;
}

// Creates the page and, through the group builders, the controls behind the member pointers. Those
// pointers may not be used before this has run.
void TKalmoraClientListingReportModuleForm::BuildGeneralPage()
{
    using namespace ReportUIClientListingLocal;
    QGroupBox *type = ButtonGroup<QRadioButton>(
        QStringLiteral("Report Type "), {{&rbxShowDetailReport, "rbxShowDetailReport", " Show detail report"},
                                          {&rbxShowSummaryReport, "rbxShowSummaryReport", " Show summary report"}});
    // Detail is the default. It matters beyond the report type, since UpdateControlStates enables
    // several of the detail boxes only while this button is checked.
    rbxShowDetailReport->setChecked(true);
    tshGeneral = AddGeneralPage(pgcOptions, {BuildRangeGroup(), BuildDetailsGroup(), type},
                                {BuildFilterGroup(), BuildShowGroup()});
}

QWidget *TKalmoraClientListingReportModuleForm::BuildRangeGroup()
{
    using namespace ReportUIClientListingLocal;
    auto *group = new QGroupBox(QStringLiteral("Clients Range "));
    auto *rows = new QVBoxLayout(group);
    cbxClientsRange = Named(new TKComboBox(group), "cbxClientsRange");
    // The number after the equals sign is the entry's value. Values 2 to 5 are the ranges that
    // need a from and a to date; UpdateControlStates, CheckOptions and CopyOptions each test for
    // that span, so a new entry has to be matched in all three.
    cbxClientsRange->SetItems(QStringList{"Active Clients=1", "All Clients=-1", "Clients discharged from=2",
                                          "Clients active from=3", "Clients first visit date from=4",
                                          "Clients contact date from=5"});
    auto *show = new QHBoxLayout;
    show->addWidget(CaptionFor(cbxClientsRange, QStringLiteral("  Show")));
    show->addWidget(cbxClientsRange, 1);
    rows->addLayout(show);
    edtDateFrom = Named(new TKCalendarEdit(group), "edtDateFrom");
    edtDateTo = Named(new TKCalendarEdit(group), "edtDateTo");
    rows->addLayout(SpanLine(edtDateFrom, QStringLiteral("  From"), edtDateTo, QStringLiteral("to")));
    return group;
}

QWidget *TKalmoraClientListingReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIClientListingLocal;
    auto *group = new QGroupBox(QStringLiteral("Details "));
    auto *rows = new QVBoxLayout(group);
    // The treatment-plan switch stays hidden; the referral-source and
    // managing-provider boxes take its place.
    AddButtons<QCheckBox>(
        rows, {{&chkShowGenderAgeAnalysis, "chkShowGenderAgeAnalysis", " Show gender/age analysis"},
               {&chkIncludeDiag, "chkIncludeDiag", " Include Diagnostic/Body Part/Injury info"},
               {&chkIncludePayor, "chkIncludePayor", " Include payor info"},
               {&chkClientWithoutTRPlan, "chkClientWithoutTRPlan", " Only clients without active/incomplete treatment plan"},
               {&chkIncludeReferralSource, "chkIncludeReferralSource", " Include the Referral Source"},
               {&chkClientsWOPrimaryProvider, "chkClientsWOPrimaryProvider",
                " Only show clients without a Managing Provider"},
               {&chkIncludeEmp, "chkIncludeEmp", " Include employment info"},
               {&chkIncludeAppt, "chkIncludeAppt", " Include appointment info"},
               {&chkIncludePhysician, "chkIncludePhysician", " Include physician info"},
               {&chkShowPostalAnalysis, "chkShowPostalAnalysis", " Show zip code analysis"},
               {&chkIncludeAllIncidents, "chkIncludeAllIncidents", " Include all incidents"}});
    // The box is still created although hidden, because BindHandlers connects it and CopyOptions
    // reads it.
    chkClientWithoutTRPlan->setVisible(false);
    chkIncludeAllIncidents->setChecked(true);
    return group;
}

// Builds the filter rows from top to bottom. The tick boxes and their inputs are only laid out
// here; BindHandlers links them and sets which inputs start disabled.
QWidget *TKalmoraClientListingReportModuleForm::BuildFilterGroup()
{
    using namespace ReportUIClientListingLocal;
    auto *group = new QGroupBox(QStringLiteral("Show Clients with "));
    auto *rows = new QVBoxLayout(group);
    // Takes the member pointer by reference, so one call creates the box, stores it in its field
    // and adds it as the next row.
    const auto box = [&](QCheckBox *&AField, const char *AName, const char *ACaption) {
        AField = Named(new QCheckBox(QLatin1String(ACaption)), AName);
        rows->addWidget(AField);
    };
    // Stores the new list in its field and returns it, so it can be passed straight to CaptionFor.
    // Unlike box, it does not place the list; the caller adds it to a line.
    const auto combo = [group](TKComboBox *&AField, const char *AName) {
        return AField = Named(new TKComboBox(group), AName);
    };
    box(chkFilterBirthDate, "chkFilterBirthDate", " Client birth date range");
    auto *birth = new QHBoxLayout;
    // The field is assigned inside this statement, so the statement that places cbxBirthMonthFrom
    // has to follow it. The other captioned lists on these lines work the same way.
    birth->addWidget(CaptionFor(combo(cbxBirthMonthFrom, "cbxBirthMonthFrom"), QStringLiteral("  Birth date between")));
    birth->addWidget(cbxBirthMonthFrom);
    birth->addWidget(combo(cbxBirthDayFrom, "cbxBirthDayFrom"));
    birth->addWidget(CaptionFor(combo(cbxBirthMonthTo, "cbxBirthMonthTo"), QStringLiteral("  and")));
    birth->addWidget(cbxBirthMonthTo);
    birth->addWidget(combo(cbxBirthDayTo, "cbxBirthDayTo"));
    // The day lists read with their month lists.
    cbxBirthDayFrom->setAccessibleName(QStringLiteral("Birth day from"));
    cbxBirthDayTo->setAccessibleName(QStringLiteral("Birth day to"));
    rows->addLayout(birth);
    box(chkFilterAgeRange, "chkFilterAgeRange", " Client age range");
    edtAgeFrom = CountEdit("edtAgeFrom", 0.01);
    edtAgeTo = CountEdit("edtAgeTo", 0.01);
    rows->addLayout(SpanLine(edtAgeFrom, QStringLiteral("  Client age between"), edtAgeTo, QStringLiteral("  and")));
    box(chkFilterAssessmentDates, "chkFilterAssessmentDates", " Assessment date range");
    // Ticked before BindHandlers connects the box, so no handler runs; the two date edits stay
    // enabled from the start to match.
    chkFilterAssessmentDates->setChecked(true);
    edtStartDate = Named(new TKCalendarEdit(group), "edtStartDate");
    edtEndDate = Named(new TKCalendarEdit(group), "edtEndDate");
    rows->addLayout(SpanLine(edtStartDate, QStringLiteral("  Assessment date from"), edtEndDate, QStringLiteral("  to")));
    box(chkFilterContacts, "chkFilterContacts", " Only show contact");
    auto *contacts = new QHBoxLayout;
    contacts->addWidget(CaptionFor(combo(cbxContactType, "cbxContactType"), QStringLiteral("  Only show contacts")));
    contacts->addWidget(cbxContactType);
    contacts->addWidget(combo(cbxContact, "cbxContact"), 1);
    cbxContact->setAccessibleName(QStringLiteral("Contact"));
    rows->addLayout(contacts);
    edtPostalDigits = CountEdit("edtPostalDigits", 1);
    auto *postal = new QHBoxLayout;
    lblPostalDigits = Named(CaptionFor(edtPostalDigits, QStringLiteral("  Zip code # of digits to summarize")),
                            "lblPostalDigits");
    postal->addWidget(lblPostalDigits);
    postal->addWidget(edtPostalDigits);
    rows->addLayout(postal);
    box(chkApptCountRange, "chkApptCountRange", " Appointment count ranges");
    auto *counts = new QGridLayout;
    // One entry per appointment count line. The table holds addresses of the member pointers, not
    // the pointers, because the widgets do not exist until the loop below creates and stores them.
    const struct
    {
        QRadioButton **Radio;
        const char *Name, *Caption;
        TKSpinEdit **From, **To;
        const char *FromName, *ToName;
    } lines[] = {{&rbxByAttended, "rbxByAttended", "  # of Attended", &edtAttendedFrom, &edtAttendedTo,
                  "edtAttendedFrom", "edtAttendedTo"},
                 {&rbxByCancelRebook, "rbxByCancelRebook", "  # of Cancel/Rebook", &edtCancelRebookFrom,
                  &edtCancelRebookTo, "edtCancelRebookFrom", "edtCancelRebookTo"},
                 {&rbxByNoShow, "rbxByNoShow", "  # of No Show", &edtNoShowFrom, &edtNoShowTo, "edtNoShowFrom",
                  "edtNoShowTo"}};
    int row = 0;
    for (const auto &l : lines) {
        *l.Radio = Named(new QRadioButton(QLatin1String(l.Caption)), l.Name);
        *l.From = CountEdit(l.FromName, 1);
        *l.To = CountEdit(l.ToName, 1);
        counts->addWidget(*l.Radio, row, 0);
        counts->addWidget(*l.From, row, 1);
        counts->addWidget(CaptionFor(*l.To, QStringLiteral("  and")), row, 2);
        // The row number advances in this last call, after the three earlier cells of the line
        // have used it.
        counts->addWidget(*l.To, row++, 3);
        (*l.From)->setAccessibleName(QString::fromLatin1(l.Caption).trimmed());
    }
    // One button is chosen from the start, and radio buttons sharing a parent keep one chosen.
    // CopyFilters relies on that: it takes the third line when neither of the first two is
    // checked.
    rbxByAttended->setChecked(true);
    rows->addLayout(counts);
    return group;
}

QWidget *TKalmoraClientListingReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIClientListingLocal;
    using enum TOptionList;
    QGroupBox *group = OptionListGroup({{Provider}, {Division}, {Location}, {Payor}});
    cbxPayor->setProperty("Tag", 1);
    return group;
}

// Connects the controls to the state methods, then sets the starting state of the filter inputs.
// Needs the finished page, since it dereferences the controls directly.
void TKalmoraClientListingReportModuleForm::BindHandlers()
{
    using ReportUIClientListingLocal::FocusIfEnabled;
    cbxClientsRange->OnChange = [this](QObject *) { UpdateControlStates(); };
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             chkClientsWOPrimaryProvider, chkClientWithoutTRPlan, chkShowPostalAnalysis, rbxShowDetailReport,
             rbxShowSummaryReport})
        connect(b, &QAbstractButton::toggled, this, [this] { UpdateControlStates(); });
    // Choosing another radio button toggles two of them, the old and the new, so this handler runs
    // twice for one click. It recomputes everything from the current states, so the repeat does no
    // harm.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{chkApptCountRange, rbxByAttended,
                                                                       rbxByCancelRebook, rbxByNoShow})
        connect(b, &QAbstractButton::toggled, this, [this] { chkApptCountRangeClick(); });
    // Ticking appointment info decides whether the count range box is enabled, and that box
    // decides the radio buttons and edits. Both steps are therefore run, in this order.
    connect(chkIncludeAppt, &QAbstractButton::toggled, this, [this] {
        UpdateControlStates();
        chkApptCountRangeClick();
    });
    connect(chkFilterBirthDate, &QAbstractButton::toggled, this, [this](bool AOn) {
        for (TKComboBox *list : {cbxBirthMonthFrom, cbxBirthDayFrom, cbxBirthMonthTo, cbxBirthDayTo})
            list->setEnabled(AOn);
        FocusIfEnabled(cbxBirthMonthFrom);
    });
    // Ties a tick box to its from and to edits. The to edit copies the from edit's actual state,
    // so the two cannot differ after a toggle.
    const auto pair = [this](QCheckBox *ABox, QWidget *AFrom, QWidget *ATo) {
        connect(ABox, &QAbstractButton::toggled, this, [this, AFrom, ATo](bool AOn) {
            AFrom->setEnabled(AOn);
            ATo->setEnabled(AFrom->isEnabled());
            FocusIfEnabled(AFrom);
            UpdateControlStates();
        });
    };
    pair(chkFilterAgeRange, edtAgeFrom, edtAgeTo);
    pair(chkFilterAssessmentDates, edtStartDate, edtEndDate);
    connect(chkFilterContacts, &QAbstractButton::toggled, this, [this](bool AOn) {
        cbxContactType->setEnabled(AOn);
        cbxContact->setEnabled(AOn);
        // The lookup runs when the filter is ticked, not when it is unticked; unticking just
        // disables the two lists and leaves their choices in place.
        if (AOn) {
            LoadContacts();
            FocusIfEnabled(cbxContactType);
        }
        UpdateControlStates();
    });
    cbxContactType->OnChange = [this](QObject *) { LoadContacts(); };
    cbxBirthMonthFrom->OnChange = [this](QObject *) { BirthMonthChanged(cbxBirthMonthFrom, cbxBirthDayFrom); };
    cbxBirthMonthTo->OnChange = [this](QObject *) { BirthMonthChanged(cbxBirthMonthTo, cbxBirthDayTo); };
    cbxBirthDayFrom->OnChange = [this](QObject *) {
        UpdateControlStates();
        FocusIfEnabled(edtDateFrom);
    };
    cbxBirthDayTo->OnChange = [this](QObject *) {
        UpdateControlStates();
        FocusIfEnabled(edtDateTo);
    };
    // These inputs belong to filters whose boxes start unticked, and toggled has not fired yet to
    // disable them. The assessment dates are left out because their box starts ticked.
    for (QWidget *w : std::initializer_list<QWidget *>{cbxBirthMonthFrom, cbxBirthDayFrom, cbxBirthMonthTo,
                                                        cbxBirthDayTo, edtAgeFrom, edtAgeTo, cbxContactType, cbxContact})
        w->setEnabled(false);
}

// Fills a day list with 1 up to the last day of the month, value equal to caption. It sets no
// selection; both callers choose a day afterwards.
void TKalmoraClientListingReportModuleForm::FillBirthDays(TKComboBox *ADays, int AMonth)
{
    // No birth year is known here, so February gets 29 days to let leap day birthdays be chosen.
    // April, for example, is not in the list of long months and is not 2, so it gets 30.
    const int days = QList<int>{1, 3, 5, 7, 8, 10, 12}.contains(AMonth) ? 31 : AMonth == 2 ? 29 : 30;
    QStringList items;
    for (int d = 1; d <= days; ++d)
        items << QStringLiteral("%1=%1").arg(d);
    const QSignalBlocker quiet(ADays);
    ADays->SetItems(items);
}

// Rebuilds the day list for the newly chosen month and keeps the former day where the month has
// it. Without a month the day list is emptied of its value and disabled.
void TKalmoraClientListingReportModuleForm::BirthMonthChanged(TKComboBox *AMonth, TKComboBox *ADay)
{
    const int month = AMonth->ValueExists() ? AMonth->AsInteger() : 0;
    // Read before ClearValue and the refill, which would lose the position.
    const int former = ADay->ItemIndex();
    ADay->setEnabled(month > 0 && AMonth->isEnabled());
    ADay->ClearValue();
    if (month > 0) {
        FillBirthDays(ADay, month);
        // Positions count from 0, so day 31 is position 30. Changing to February leaves 29
        // entries, and the smaller of 30 and 28 selects day 29. A former position below 0 means no
        // day was chosen, and none is chosen now.
        if (former >= 0)
            ADay->SetItemIndex(std::min(former, int(ADay->Items()->Count()) - 1));
    }
    UpdateControlStates();
}

// Recomputes enabled states from the current choices, so it can be called repeatedly and from
// different handlers. It does not touch the appointment radio buttons or count edits; those follow
// in chkApptCountRangeClick.
void TKalmoraClientListingReportModuleForm::UpdateControlStates()
{
    edtPostalDigits->setEnabled(chkShowPostalAnalysis->isChecked());
    // A missing choice counts as 0, which lies outside 2 to 5 and so disables both dates.
    const int range = cbxClientsRange->ValueExists() ? cbxClientsRange->AsInteger() : 0;
    edtDateFrom->setEnabled(range >= 2 && range <= 5);
    edtDateTo->setEnabled(edtDateFrom->isEnabled());
    // A summary has no client lines to carry these details, so their boxes are disabled but keep
    // their ticks, and switching back to detail restores the former choice.
    const bool detail = rbxShowDetailReport->isChecked();
    for (QCheckBox *b : {chkIncludePayor, chkIncludeAppt, chkIncludePhysician, chkIncludeEmp, chkIncludeDiag})
        b->setEnabled(detail);
    // Depends on the state set in the loop above: in a summary report chkIncludeAppt is disabled,
    // which disables the count range even if both boxes are ticked.
    chkApptCountRange->setEnabled(chkIncludeAppt->isEnabled() && chkIncludeAppt->isChecked());
    // With the export action visible the referral source stays available in a summary too;
    // otherwise it follows the payor box, and thus the detail report.
    chkIncludeReferralSource->setEnabled(actExport->isVisible() || chkIncludePayor->isEnabled());
    const TKalmoraUser *user = LoginUser();
    // The provider list is closed to a user who reports on themselves, and also while clients
    // without a managing provider are asked for, because CopyOptions then sends -2 instead of a
    // listed provider.
    cbxProvider->setEnabled(!(user && user->SelfReports()) &&
                            !(KalmoraReportControls::ShownOnItsPage(chkClientsWOPrimaryProvider) &&
                              chkClientsWOPrimaryProvider->isChecked()));
}

// Passes the state down in steps: the count range box enables the three radio buttons, and the
// chosen button enables its own two edits. With No Show chosen, for example, only edtNoShowFrom
// and edtNoShowTo are open.
void TKalmoraClientListingReportModuleForm::chkApptCountRangeClick()
{
    using ReportUIClientListingLocal::FocusIfEnabled;
    rbxByAttended->setEnabled(chkApptCountRange->isChecked() && chkApptCountRange->isEnabled());
    rbxByCancelRebook->setEnabled(rbxByAttended->isEnabled());
    rbxByNoShow->setEnabled(rbxByAttended->isEnabled());
    const std::pair<QRadioButton *, std::pair<TKSpinEdit *, TKSpinEdit *>> pairs[] = {
        {rbxByAttended, {edtAttendedFrom, edtAttendedTo}},
        {rbxByCancelRebook, {edtCancelRebookFrom, edtCancelRebookTo}},
        {rbxByNoShow, {edtNoShowFrom, edtNoShowTo}}};
    for (const auto &[radio, edits] : pairs) {
        edits.first->setEnabled(radio->isEnabled() && radio->isChecked());
        edits.second->setEnabled(edits.first->isEnabled());
        // At most one button is checked, so the focus moves once at most, and not at all when the
        // range is off because the edit is then disabled.
        if (radio->isChecked())
            FocusIfEnabled(edits.first);
    }
}

void TKalmoraClientListingReportModuleForm::LoadContacts()
{
    // Holds back the list's signals while it is cleared and refilled; the states are brought up to
    // date once, at the end.
    const QSignalBlocker quiet(cbxContact);
    cbxContact->ClearValue();
    // The lookup takes the first two characters of the type's value: both DR0 and DR1 ask for DR.
    // The third character is what keeps the two physician entries apart. Without a type the
    // contact list is emptied.
    if (cbxContactType->ValueExists())
        cbxContact->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Contact"),
                                       {cbxContactType->AsValue().left(2)}));
    else
        cbxContact->SetItems(QStringList());
    UpdateControlStates();
}

// Fills the lists first, then sets defaults and presets, and updates the states last, since a
// preset can be selected only from a filled list and the states depend on the selections.
void TKalmoraClientListingReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const QDate today = QDate::currentDate();
    SetPeriodToToday(edtDateFrom, edtDateTo);
    // The month after the current one, wrapping at the year's end: June gives 6 % 12 + 1 = 7,
    // December gives 12 % 12 + 1 = 1.
    const int next = today.month() % 12 + 1;
    const TKalmoraGlobalResources *global = GlobalResources();
    // Sets the birth window to the whole of next month. In March that is April 1 to April 30: the
    // from list takes position 0 and the to list its last position, which differs with the month's
    // length.
    for (const auto &[month, day, last] : {std::tuple{cbxBirthMonthFrom, cbxBirthDayFrom, false},
                                           std::tuple{cbxBirthMonthTo, cbxBirthDayTo, true}}) {
        const QSignalBlocker quiet(month);
        month->SetItems(global ? global->Months() : QStringList());
        month->SetAsInteger(next);
        // The day list is filled directly for the same month here, rather than by way of
        // BirthMonthChanged, so that the first or last day can be chosen.
        FillBirthDays(day, next);
        day->SetItemIndex(last ? int(day->Items()->Count()) - 1 : 0);
    }
    {
        const QSignalBlocker quiet(cbxContactType);
        // A list tells its entries apart by value, so each type's value holds
        // its code and its position: the code the contact lookup takes and
        // the pair the report sends.
        cbxContactType->SetItems(QStringList{"Family Physician=DR0", "Incident Physician=DR1", "Employer=XX2",
                                             "Adjuster=AJ3", "Other Contact=XX4"});
    }
    FillOptionLists({cbxProvider, cbxPayor});
    cbxDivision->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"),
                                    {QStringLiteral("DIVISION"), -1}) +
                          QStringList{QStringLiteral("<No Division>=-2")});
    FillLocationList(cbxLocation, {ReportModuleID(), Resources() ? Resources()->Session().UserID : 0});
    AddItemAllToOptionList(cbxDivision, QStringLiteral("All Divisions"), true);
    edtPostalDigits->SetAsValue(QStringLiteral("3"));
    PresetFromContexts(AModule);
    UpdateControlStates();
    chkApptCountRangeClick();
}

// Takes over the client range and location that the calling module carries as properties. A
// missing module or property reads as 0, and a location of 0 leaves the defaults, whatever the
// option says.
void TKalmoraClientListingReportModuleForm::PresetFromContexts(TKCustomModule *AModule)
{
    const int option = AModule ? AModule->property("ClientListOption").toInt() : 0;
    const int location = AModule ? AModule->property("LocationID").toInt() : 0;
    cbxClientsRange->SetItemIndex(0);
    // Translates the module's option into a range value: 0 to all clients, 1 to active clients, 2
    // to discharged clients. Options outside 0 to 2 keep the first entry, active clients.
    static const int Ranges[] = {-1, 1, 2};
    if (location != 0 && option >= 0 && option <= 2)
        cbxClientsRange->SetAsInteger(Ranges[option]);
    if (location != 0)
        PresetLocation(cbxLocation, location);
}

// Passes at once when the birth date filter is off. Otherwise month and day are required at both
// ends, and the window must lie within one calendar year: November to February is refused because
// 2 is less than 11.
bool TKalmoraClientListingReportModuleForm::CheckBirthDates()
{
    if (!chkFilterBirthDate->isChecked())
        return true;
    const auto value = [](const TKComboBox *AList) { return AList->ValueExists() ? AList->AsInteger() : 0; };
    const int monthFrom = value(cbxBirthMonthFrom), monthTo = value(cbxBirthMonthTo);
    if (!PassesChecks({{monthFrom <= 0, "Birthdate starting month is missing.", cbxBirthMonthFrom},
                       {value(cbxBirthDayFrom) <= 0, "Birthdate starting day is missing.", cbxBirthDayFrom},
                       {monthTo <= 0, "Birthdate ending month is missing.", cbxBirthMonthTo},
                       {value(cbxBirthDayTo) <= 0, "Birthdate ending day is missing.", cbxBirthDayTo},
                       {monthTo < monthFrom, "Birthdate ending month cannot be earlier than starting month.",
                        cbxBirthMonthTo}}))
        return false;
    // Days are compared only within the same month. March 20 to March 10 is refused, while March
    // 20 to April 10 passes although 10 is less than 20.
    if (monthTo == monthFrom && value(cbxBirthDayTo) < value(cbxBirthDayFrom)) {
        ShowFaultAt(cbxBirthMonthTo,
                    QStringLiteral("Birthdate ending day cannot be earlier than starting day in %1.")
                        .arg(cbxBirthMonthTo->AsText()),
                    0);
        return false;
    }
    return true;
}

// Returns true when the choices can be copied. The range and birth date checks come first; the
// remaining checks, and last the location rights, run only if those pass.
bool TKalmoraClientListingReportModuleForm::CheckOptions()
{
    using ReportUIClientListingLocal::Whole;
    const int range = cbxClientsRange->ValueExists() ? cbxClientsRange->AsInteger() : 0;
    const bool dated = range >= 2 && range <= 5;
    const QDate from = edtDateFrom->AsDate(), to = edtDateTo->AsDate();
    const bool ages = chkFilterAgeRange->isChecked();
    const QDate assessFrom = edtStartDate->AsDate(), assessTo = edtEndDate->AsDate();
    // The braces are evaluated in full before PassesChecks is entered, so each condition must be
    // computable even when an earlier one has failed. Hence the dated and ages guards, and values
    // read with a fallback.
    if (!PassesChecks({{!cbxClientsRange->ValueExists(), "The client range is missing.", cbxClientsRange},
                       {dated && !from.isValid(), "Start date is missing.", edtDateFrom},
                       {dated && !to.isValid(), "End date is missing.", edtDateTo},
                       {dated && to < from, "The ending date cannot be earlier than starting date.", edtDateTo}}) ||
        !CheckBirthDates())
        return false;
    // Ages are compared as the rounded whole numbers CopyFilters will send, with unreadable text
    // as -1. Assessment dates may be left empty at either end; their order is tested only when
    // both are valid. A disabled provider list is not required to hold a choice.
    return PassesChecks(
               {{ages && edtAgeFrom->AsValue().trimmed().isEmpty(), "The starting age is missing.", edtAgeFrom},
                {ages && edtAgeTo->AsValue().trimmed().isEmpty(), "The ending age is missing.", edtAgeTo},
                {ages && Whole(edtAgeTo, -1) < Whole(edtAgeFrom, -1),
                 "The ending age cannot be less than the starting age.", edtAgeTo},
                {chkFilterAssessmentDates->isChecked() && assessFrom.isValid() && assessTo.isValid() &&
                     assessTo < assessFrom,
                 "The assessment ending date cannot be earlier than starting date.", edtEndDate},
                {chkFilterContacts->isChecked() && !cbxContactType->ValueExists(), "Contact type is missing.",
                 cbxContactType},
                {chkFilterContacts->isChecked() && !cbxContact->ValueExists(), "Contact is missing.", cbxContact},
                {!cbxPayor->ValueExists(), "Payor is missing.", cbxPayor},
                {cbxProvider->isEnabled() && !cbxProvider->ValueExists(), "Provider is missing.", cbxProvider},
                {!cbxDivision->ValueExists(), "Division is missing.", cbxDivision}}) &&
           CheckLocationRights(cbxLocation,
                               QStringLiteral("You are not allowed to access Client Listing report at this location."));
}

// Copies the dialog into the report without checking again, so CheckOptions must have passed.
// Inputs that do not apply are replaced by marker values, which keeps leftover entries in disabled
// controls from affecting the report.
void TKalmoraClientListingReportModuleForm::CopyOptions(TKalmoraClientListingReport *AReport) const
{
    using namespace KalmoraReportControls;
    AReport->ClientsRange = cbxClientsRange->AsInteger();
    const bool dated = AReport->ClientsRange >= 2 && AReport->ClientsRange <= 5;
    // Dates typed for an earlier range remain in the edits, so they are dropped unless the range
    // is 2 to 5.
    AReport->DateFrom = dated ? edtDateFrom->AsDate() : QDate();
    AReport->DateTo = dated ? edtDateTo->AsDate() : QDate();
    AReport->ReportType = rbxShowDetailReport->isChecked() ? 1 : 2;
    AReport->ShowGenderAgeAnalysis = chkShowGenderAgeAnalysis->isChecked();
    AReport->IncludeAllIncidents = chkIncludeAllIncidents->isChecked();
    AReport->IncludeDiag = Ticked(chkIncludeDiag);
    AReport->IncludePayor = Ticked(chkIncludePayor);
    AReport->IncludeAppt = Ticked(chkIncludeAppt);
    AReport->IncludeReferralSource = Ticked(chkIncludeReferralSource);
    AReport->IncludeEmp = ShownOnItsPage(chkIncludeEmp) && Ticked(chkIncludeEmp);
    AReport->ClientWithoutTRPlan = ShownOnItsPage(chkClientWithoutTRPlan) && chkClientWithoutTRPlan->isChecked();
    AReport->IncludePhysician = ShownOnItsPage(chkIncludePhysician) && chkIncludePhysician->isChecked();
    // Three outcomes: -1 when the zip code analysis is off, 0 when the text is no number,
    // otherwise the number of digits, such as the default 3.
    AReport->PostalDigits = edtPostalDigits->isEnabled() ? ReportUIClientListingLocal::Whole(edtPostalDigits, 0) : -1;
    CopyFilters(AReport);
    AReport->PayorID = cbxPayor->AsInteger();
    AReport->PayorName = cbxPayor->AsText();
    // The box outranks the provider list: -2 and a fixed name are sent, whatever the list still
    // shows.
    const bool withoutProvider = ShownOnItsPage(chkClientsWOPrimaryProvider) && chkClientsWOPrimaryProvider->isChecked();
    AReport->ProviderID = withoutProvider ? -2 : cbxProvider->AsInteger();
    AReport->ProviderName = withoutProvider ? QStringLiteral("W/O Managing Provider") : cbxProvider->AsText();
    AReport->DivisionID = cbxDivision->AsInteger();
    AReport->DivisionName = cbxDivision->AsText();
    // A disabled location list sends -1 and an empty name rather than its current entry.
    AReport->LocationID = cbxLocation->isEnabled() ? cbxLocation->AsInteger() : -1;
    AReport->LocationName = cbxLocation->isEnabled() ? cbxLocation->AsText() : QString();
}

// The birth window, ages, assessment dates, contact and appointment counts.
void TKalmoraClientListingReportModuleForm::CopyFilters(TKalmoraClientListingReport *AReport) const
{
    using namespace KalmoraReportControls;
    using ReportUIClientListingLocal::Whole;
    const bool birth = Ticked(chkFilterBirthDate);
    // Filters that are off send -1 for numbers and an empty date for dates, so they stay distinct
    // from an age that rounds to 0.
    AReport->BirthMonthFrom = birth ? cbxBirthMonthFrom->AsInteger() : -1;
    AReport->BirthDayFrom = birth ? cbxBirthDayFrom->AsInteger() : -1;
    AReport->BirthMonthTo = birth ? cbxBirthMonthTo->AsInteger() : -1;
    AReport->BirthDayTo = birth ? cbxBirthDayTo->AsInteger() : -1;
    const bool ages = Ticked(chkFilterAgeRange);
    AReport->AgeFrom = ages ? Whole(edtAgeFrom, 0) : -1;
    AReport->AgeTo = ages ? Whole(edtAgeTo, 0) : -1;
    const bool assess = Ticked(chkFilterAssessmentDates);
    AReport->AssessStartDate = assess ? edtStartDate->AsDate() : QDate();
    AReport->AssessEndDate = assess ? edtEndDate->AsDate() : QDate();
    // Without the filter or a contact type, the report gets an empty type, contact -1 and the text
    // for all contacts.
    if (chkFilterContacts->isEnabled() && (!chkFilterContacts->isChecked() || !cbxContactType->ValueExists())) {
        AReport->ContactType.clear();
        AReport->ContactID = -1;
        AReport->ContactDesc = QStringLiteral("All Contacts");
    } else {
        // Sends the whole value, such as DR1, not the two characters used for the lookup, so the
        // report can tell the physician types apart.
        AReport->ContactType = cbxContactType->AsValue();
        bool ok = false;
        AReport->ContactID = cbxContact->AsValue().toInt(&ok);
        if (!ok)
            AReport->ContactID = -1;
        // Both texts go into one arg call, which replaces the markers in a single pass; a percent
        // sign and digit inside a contact's name is not taken for a marker.
        AReport->ContactDesc =
            QStringLiteral("Contact (%1): %2").arg(cbxContactType->AsText(), cbxContact->AsText());
    }
    const bool counts = Ticked(chkApptCountRange);
    // 0 means no count filter; 1, 2 and 3 follow the order of the edits table below, and the two
    // must be kept in step.
    AReport->ApptRange = !counts ? 0 : rbxByAttended->isChecked() ? 1 : rbxByCancelRebook->isChecked() ? 2 : 3;
    const std::pair<TKSpinEdit *, TKSpinEdit *> edits[] = {
        {edtAttendedFrom, edtAttendedTo}, {edtCancelRebookFrom, edtCancelRebookTo}, {edtNoShowFrom, edtNoShowTo}};
    // The range number less one is the table position: No Show is 3 and reads edits[2]. The test
    // of counts also keeps a range of 0 from indexing position -1.
    AReport->ApptCountFrom = counts ? Whole(edits[AReport->ApptRange - 1].first, 0) : 0;
    AReport->ApptCountTo = counts ? Whole(edits[AReport->ApptRange - 1].second, 0) : 0;
}

// Checks, copies, then hands over to the base class. A failed check returns false before the
// report is touched, and a report of another class skips the copy but still reaches the base
// class.
bool TKalmoraClientListingReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    if (auto *report = ReportOfClass<TKalmoraClientListingReport>(AReport))
        CopyOptions(report);
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
