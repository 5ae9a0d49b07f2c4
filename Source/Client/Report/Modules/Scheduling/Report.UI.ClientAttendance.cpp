/*
 * Collects the client attendance report's options: visit dates, report type, future dates, details
 * and lists. The constructor builds the page group by group, the builders storing their controls
 * in the form's fields, and KCustomModuleFormViewInitialize later sets the opening dates and fills
 * the lists. On a run ApplyOptions calls CheckOptions, then CopyOptions, then the base class; a
 * failed check ends it before anything is copied. The tick box for future appointments governs the
 * two number edits throughout: whether they are enabled, checked and copied.
 */
#include "Modules/Scheduling/Report.UI.ClientAttendance.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelSpinEdit.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Kit/Report.UI.Controls.h"
#include "Modules/Scheduling/Report.ClientAttendance.h"
#include "Shell/KalmoraModule.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIClientAttendanceLocal {

// Built during static initialisation, so its constructor does its work without any function here
// naming it.
const TKalmoraModuleRegistrar<TKalmoraClientAttendanceReportModule> Registrar;

// A date group: two captioned date edits, then the group's other rows.
QGroupBox *DateGroup(const QString &ACaption, TKCalendarEdit *AFrom, const QString &AFromCaption, TKCalendarEdit *ATo)
{
    // The edits arrive without a parent; adding their row to the group's layout makes them the
    // group's children, and Qt then deletes them with it. The group comes back with its vertical
    // layout set, so a caller can append rows below the dates, as BuildDateGroup does.
    auto *group = new QGroupBox(ACaption);
    auto *rows = new QVBoxLayout(group);
    auto *dates = new QHBoxLayout;
    dates->addWidget(KalmoraReportControls::CaptionFor(AFrom, AFromCaption));
    dates->addWidget(AFrom);
    dates->addWidget(KalmoraReportControls::CaptionFor(ATo, QStringLiteral("to")));
    dates->addWidget(ATo);
    rows->addLayout(dates);
    return group;
}

} // namespace ReportUIClientAttendanceLocal

TKalmoraClientAttendanceReportModuleForm::TKalmoraClientAttendanceReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_420").OptionsCaption));
    // The page comes first: cbxLocation is not set until BuildShowGroup has run, and
    // ApplySiteSwitch is given that list.
    BuildGeneralPage();
    actExport->setVisible(true);
    ApplySiteSwitch(cbxLocation);
}

TKalmoraReportClass TKalmoraClientAttendanceReportModuleForm::KalmoraReportClass() const
{
    // The same class ApplyOptions tests for; the two must change together, or the options are no
    // longer copied.
    return &KalmoraReportClassOf<TKalmoraClientAttendanceReport>;
}

void TKalmoraClientAttendanceReportModuleForm::BuildGeneralPage()
{
    using namespace ReportUIClientAttendanceLocal;
    // Builders within one braced list run left to right, but the two lists are separate arguments
    // with no fixed order between them. A builder must therefore not use controls made by one in
    // the other list.
    tshGeneral = KalmoraReportControls::AddGeneralPage(pgcOptions, {BuildDateGroup(), BuildTypeGroup(), BuildFutureGroup()},
                                                       {BuildDetailsGroup(), BuildShowGroup()});
}

QWidget *TKalmoraClientAttendanceReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIClientAttendanceLocal;
    edtStartDate = Named(new TKCalendarEdit, "edtStartDate");
    edtEndDate = Named(new TKCalendarEdit, "edtEndDate");
    QGroupBox *group = DateGroup(QStringLiteral("Report Date Range "), edtStartDate,
                                 QStringLiteral("  Previous attendance date from"), edtEndDate);
    rbxByLastVisitDate =
        Named(new QRadioButton(QStringLiteral(" Show clients with a last visit date in the report date range")),
              "rbxByLastVisitDate");
    rbxByInitialVisitDate =
        Named(new QRadioButton(QStringLiteral(" Show clients with an initial visit date in the report date range")),
              "rbxByInitialVisitDate");
    rbxByAnyVisitDate =
        Named(new QRadioButton(QStringLiteral(" Show clients with any visit date in the report date range")),
              "rbxByAnyVisitDate");
    // Sharing one parent makes the three buttons exclude each other, independently of the pair in
    // the report type group.
    for (QRadioButton *button : {rbxByLastVisitDate, rbxByInitialVisitDate, rbxByAnyVisitDate})
        group->layout()->addWidget(button);
    rbxByLastVisitDate->setChecked(true);
    return group;
}

QWidget *TKalmoraClientAttendanceReportModuleForm::BuildTypeGroup()
{
    using namespace ReportUIClientAttendanceLocal;
    auto *group = new QGroupBox(QStringLiteral("Report Type "));
    auto *rows = new QVBoxLayout(group);
    rbxServiceBased = Named(new QRadioButton(QStringLiteral(" Service-based")), "rbxServiceBased");
    rbxSchedulerBased = Named(new QRadioButton(QStringLiteral(" Scheduler-based")), "rbxSchedulerBased");
    rows->addWidget(rbxServiceBased);
    rows->addWidget(rbxSchedulerBased);
    rbxServiceBased->setChecked(true);
    return group;
}

QWidget *TKalmoraClientAttendanceReportModuleForm::BuildFutureGroup()
{
    using namespace ReportUIClientAttendanceLocal;
    edtFutureStartDate = Named(new TKCalendarEdit, "edtFutureStartDate");
    edtFutureEndDate = Named(new TKCalendarEdit, "edtFutureEndDate");
    return DateGroup(QStringLiteral("Future Attendance Date Range "), edtFutureStartDate,
                     QStringLiteral("  Future attendance date from"), edtFutureEndDate);
}

QWidget *TKalmoraClientAttendanceReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIClientAttendanceLocal;
    auto *group = new QGroupBox(QStringLiteral("Details "));
    auto *rows = new QVBoxLayout(group);
    // Sets the form's field through the reference and appends a row. The order of the calls is the
    // order on the screen, which is why the row of numbers is built between two of them.
    const auto check = [&](QCheckBox *&AField, const char *AName, const char *ACaption) {
        AField = Named(new QCheckBox(QLatin1String(ACaption)), AName);
        rows->addWidget(AField);
    };
    check(chkIncludeDischargedClients, "chkIncludeDischargedClients", " Include discharged clients");
    check(chkFutureAppts, "chkFutureAppts", " Show clients with between                 and                  future appointments booked");
    edtFutureApptFrom = Named(new TKSpinEdit, "edtFutureApptFrom");
    edtFutureApptTo = Named(new TKSpinEdit, "edtFutureApptTo");
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(KalmoraReportControls::CaptionFor(edtFutureApptFrom, QStringLiteral("  between")));
    numbers->addWidget(edtFutureApptFrom);
    numbers->addWidget(KalmoraReportControls::CaptionFor(edtFutureApptTo, QStringLiteral("and")));
    numbers->addWidget(edtFutureApptTo);
    rows->addLayout(numbers);
    check(chkIncludeClientAddress, "chkIncludeClientAddress", " Include client address info");
    check(chkShowClientNotes, "chkShowClientNotes", " Show client notes");
    check(chkShowBillingRuleNotes, "chkShowBillingRuleNotes", " Show billing rule notes");
    check(chkShowEmails, "chkShowEmails", " Show email addresses");
    edtFutureApptFrom->setEnabled(false);
    edtFutureApptTo->setEnabled(false);
    // clicked follows a click and not setChecked, so code that ticks the box itself must also call
    // chkFutureApptsClick to enable the edits.
    connect(chkFutureAppts, &QCheckBox::clicked, this, [this] { chkFutureApptsClick(); });
    return group;
}

QWidget *TKalmoraClientAttendanceReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIClientAttendanceLocal;
    // Without a signed-in user the locations are asked for user -1, so the list is the screen's own.
    return OptionListGroup({{TOptionList::Provider}, {TOptionList::Division},
                            OwnList(&cbxLocation, "cbxLocation", "  Location")});
}

void TKalmoraClientAttendanceReportModuleForm::chkFutureApptsClick()
{
    const bool on = chkFutureAppts->isChecked();
    edtFutureApptFrom->setEnabled(on);
    edtFutureApptTo->setEnabled(on);
    // isVisible is false while the page is not shown; the focus is then left where it is.
    if (on && edtFutureApptFrom->isVisible())
        edtFutureApptFrom->setFocus();
}

void TKalmoraClientAttendanceReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // Read once so that the four dates agree. Opened on 15 May 2024, the attendance range is 1
    // January 1996 to 15 May 2024 and the future range 16 May 2024 to 31 December 2124, so the two
    // do not overlap.
    const QDate today = QDate::currentDate();
    edtStartDate->SetAsDate(QDate(today.year() - 28, 1, 1));
    edtEndDate->SetAsDate(today);
    edtFutureStartDate->SetAsDate(today.addDays(1));
    edtFutureEndDate->SetAsDate(QDate(today.year() + 100, 12, 31));
    for (TKSpinEdit *edit : {edtFutureApptFrom, edtFutureApptTo}) {
        edit->SetAsValue(QStringLiteral("0"));
        edit->SetMin(0.1);
    }
    FillOptionLists({cbxProvider, cbxDivision});
    const TKalmoraUser *user = LoginUser();
    FillLocationList(cbxLocation, {ReportModuleID(), user ? user->ID() : -1});
}

bool TKalmoraClientAttendanceReportModuleForm::CheckDates(TKCalendarEdit *AStart, TKCalendarEdit *AEnd)
{
    return CheckDateSpan(AStart, AEnd, QStringLiteral("The ending date cannot be earlier than starting date."));
}

bool TKalmoraClientAttendanceReportModuleForm::CheckOptions()
{
    using namespace ReportUIClientAttendanceLocal;
    if (!CheckDates(edtStartDate, edtEndDate))
        return false;
    // The numbers matter only with the box ticked. Equal ends are accepted, such as 2 to 2, while
    // 3 to 2 is refused at the second edit.
    if (chkFutureAppts->isChecked() && WholeNumber(edtFutureApptTo) < WholeNumber(edtFutureApptFrom)) {
        ShowFaultAt(edtFutureApptTo, QStringLiteral("The future appointment range is invalid."), 0);
        return false;
    }
    // The first check that fails ends the chain, so the ones after it do not run.
    return CheckDates(edtFutureStartDate, edtFutureEndDate) &&
           CheckOptionLists({cbxProvider, cbxDivision}) &&
           CheckLocationRights(cbxLocation,
                               QStringLiteral("You are not allowed to access Client Attendance report at this location."));
}

// Checks nothing itself and relies on CheckOptions having passed.
void TKalmoraClientAttendanceReportModuleForm::CopyOptions(TKalmoraClientAttendanceReport &AReport) const
{
    using namespace ReportUIClientAttendanceLocal;
    AReport.StartDate = edtStartDate->AsDate();
    AReport.EndDate = edtEndDate->AsDate();
    AReport.FutureStartDate = edtFutureStartDate->AsDate();
    AReport.FutureEndDate = edtFutureEndDate->AsDate();
    // 1 is last visit, 2 initial visit and 3 any visit. The third button needs no test, because
    // one of the three is ticked from the start and they exclude each other.
    AReport.DateType = rbxByLastVisitDate->isChecked() ? 1 : rbxByInitialVisitDate->isChecked() ? 2 : 3;
    AReport.ReportType = rbxServiceBased->isChecked() ? 1 : 2;
    AReport.IncludeDischargeClients = chkIncludeDischargedClients->isChecked();
    AReport.IncludeClientAddress = chkIncludeClientAddress->isChecked();
    AReport.ShowEmails = chkShowEmails->isChecked();
    // A disabled box can still hold its tick, so both notes switches also need their box enabled.
    AReport.ShowClientNotes = chkShowClientNotes->isEnabled() && chkShowClientNotes->isChecked();
    AReport.ShowBillingRuleNotes = chkShowBillingRuleNotes->isEnabled() && chkShowBillingRuleNotes->isChecked();
    // With the box off both ends are -1, whatever numbers the disabled edits still hold.
    const bool limited = chkFutureAppts->isChecked();
    AReport.FutureApptFrom = limited ? WholeNumber(edtFutureApptFrom) : -1;
    AReport.FutureApptTo = limited ? WholeNumber(edtFutureApptTo) : -1;
    const TListChoice provider = ShownTextChoice(cbxProvider);
    const TListChoice division = ShownTextChoice(cbxDivision);
    // A disabled location list gives -1 and an empty name instead of the entry it shows.
    const TListChoice location = cbxLocation->isEnabled() ? ShownTextChoice(cbxLocation) : TListChoice{-1, QString()};
    AReport.ProviderID = provider.ID;
    AReport.ProviderName = provider.Name;
    AReport.DivisionID = division.ID;
    AReport.DivisionName = division.Name;
    AReport.LocationID = location.ID;
    AReport.LocationName = location.Name;
}

bool TKalmoraClientAttendanceReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    // A report of another class gets none of these options but is still passed on to the base,
    // whose answer is returned.
    if (auto *report = ReportOfClass<TKalmoraClientAttendanceReport>(AReport))
        CopyOptions(*report);
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
