/*
 * Builds the options screen the appointment calendars share, checks its entries and copies them
 * into the report. The constructor lays out the controls from a TPerson,
 * KCustomModuleFormViewInitialize fills them as the screen opens, and ApplyOptions validates
 * before it copies. The parts that differ, LoadPersons and CopyPerson, are virtual and come from
 * each calendar's own screen. The user picks whole months, which MonthStart and MonthEnd turn into
 * exact first and last moments.
 */
#include "Modules/Scheduling/Report.UI.AppointmentCalendar.h"

#include "Editors/OrbelSpinEdit.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Scheduling/Report.AppointmentCalendar.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraResources.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace ReportUIAppointmentCalendarLocal {

// A spin edit's year, 0 when it holds no whole number.
int YearOf(const TKSpinEdit *AEdit)
{
    // Text such as "2024.5" or an empty edit fails toInt and gives 0, which CheckRange treats as a
    // missing year.
    bool ok = false;
    const int year = AEdit->AsValue().toInt(&ok);
    return ok ? year : 0;
}

} // namespace ReportUIAppointmentCalendarLocal

TKalmoraAppointmentCalendarReportModuleForm::TKalmoraAppointmentCalendarReportModuleForm(QObject *AOwner,
                                                                                         QWidget *AParent,
                                                                                         const TPerson &APerson)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent), FPersonInfo(APerson)
{
    using namespace KalmoraReportControls;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(APerson.ModuleName).OptionsCaption));
    auto *range = new QGroupBox(QStringLiteral("Report Date Range "));
    auto *grid = new QGridLayout(range);
    // The month list and year edit are references to the form's pointers, so each call sets two
    // fields as well as a grid row.
    const auto line = [&](int ARow, TKComboBox *&AMonth, const char *AMonthName, TKSpinEdit *&AYear, const char *AYearName,
                          const char *ACaption) {
        AMonth = Named(new TKComboBox(range), AMonthName);
        AYear = Named(new TKSpinEdit(range), AYearName);
        AYear->SetStep(1);
        // The row's caption stands for both; the year has no label of its own.
        AYear->setAccessibleName(QStringLiteral("Year"));
        grid->addWidget(CaptionFor(AMonth, QLatin1String(ACaption)), ARow, 0);
        grid->addWidget(AMonth, ARow, 1);
        grid->addWidget(AYear, ARow, 2);
    };
    line(0, cbxMonthFrom, "cbxMonthFrom", edtYearFrom, "edtYearFrom", "  Appointment date starts with");
    line(1, cbxMonthTo, "cbxMonthTo", edtYearTo, "edtYearTo", "  Appointment date ends with");
    QGroupBox *show = ListGroup(QStringLiteral("Show Options "), {{&FPerson, APerson.ListName, APerson.Caption},
                                                                   {&cbxLocation, "cbxLocation", "  Location"}});
    auto *details = new QGroupBox(QStringLiteral("Details "));
    auto *rows = new QVBoxLayout(details);
    // Without the switch chkNoLastName stays nullptr, so only a screen whose TPerson asks for it
    // may read it.
    if (APerson.NoLastName)
        AddButtons<QCheckBox>(rows, {{&chkNoLastName, "chkNoLastName", " Do not show Last Name"}});
    AddButtons<QCheckBox>(rows, {{&chkExcludeCancelled, "chkExcludeCancelled", " Exclude any cancelled appointments"}});
    tshGeneral = AddGeneralPage(pgcOptions, {range, show, details});
    ApplySiteSwitch(cbxLocation);
}

// startOfDay rather than a fixed 00:00, since some time zones skip midnight when the clocks
// change.
QDateTime TKalmoraAppointmentCalendarReportModuleForm::MonthStart(int AYear, int AMonth)
{
    return QDate(AYear, AMonth, 1).startOfDay();
}

// For February 2024 the 1st plus 28 days is the 29th, at 23:59:59.999, so appointments at any hour
// of the last day stay in range.
QDateTime TKalmoraAppointmentCalendarReportModuleForm::MonthEnd(int AYear, int AMonth)
{
    const QDate first(AYear, AMonth, 1);
    return QDateTime(first.addDays(first.daysInMonth() - 1), QTime(23, 59, 59, 999));
}

void TKalmoraAppointmentCalendarReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const QDate today = QDate::currentDate();
    const QStringList months = KalmoraMonthItems();
    // Both ends open on the current month. The items go in before the value so that there is an
    // entry to select, and an empty list gets no value.
    for (auto [month, year] : {std::pair{cbxMonthFrom, edtYearFrom}, std::pair{cbxMonthTo, edtYearTo}}) {
        year->SetAsValue(QString::number(today.year()));
        month->SetItems(months);
        if (month->Items()->Count() > 0)
            month->SetAsValue(QString::number(today.month()));
    }
    LoadPersons();
    const TKalmoraUser *user = LoginUser();
    FillLocationList(cbxLocation, {ReportModuleID(), user ? user->ID() : -1});
}

bool TKalmoraAppointmentCalendarReportModuleForm::CheckRange()
{
    using ReportUIAppointmentCalendarLocal::YearOf;
    // Turns an unusable year into empty text, so CheckRequired refuses it like an edit left blank.
    const auto year = [](const TKSpinEdit *AEdit) { return YearOf(AEdit) > 0 ? AEdit->AsValue() : QString(); };
    if (!CheckRequired(cbxMonthFrom, cbxMonthFrom->AsValue(), QStringLiteral("Calendar starting month is missing.")) ||
        !CheckRequired(edtYearFrom, year(edtYearFrom), QStringLiteral("Calendar starting year is missing.")) ||
        !CheckRequired(cbxMonthTo, cbxMonthTo->AsValue(), QStringLiteral("Calendar ending month is missing.")) ||
        !CheckRequired(edtYearTo, year(edtYearTo), QStringLiteral("Calendar ending year is missing.")))
        return false;
    const int from = YearOf(edtYearFrom), to = YearOf(edtYearTo);
    // Months count only within one year: November 2024 to February 2025 passes, November 2024 to
    // February 2024 does not, and a single month is allowed. Comparing ItemIndex works because
    // both lists hold the same items in the same order.
    const bool backwards = to < from || (to == from && cbxMonthTo->ItemIndex() < cbxMonthFrom->ItemIndex());
    // A backwards range is refused by handing over empty text for a year that is in fact filled
    // in.
    return CheckRequired(edtYearTo, backwards ? QString() : edtYearTo->AsValue(),
                         QStringLiteral("The appointment date range is invalid."));
}

bool TKalmoraAppointmentCalendarReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    using ReportUIAppointmentCalendarLocal::YearOf;
    if (!CheckRange() || !CheckRequired(FPerson, FPerson->AsValue(), QLatin1String(FPersonInfo.Missing)) ||
        !CheckLocationRights(cbxLocation, QStringLiteral("You are not allowed to access %1 report at this location.")
                                              .arg(QLatin1String(FPersonInfo.ReportTitle))))
        return false;
    // CopyPerson answers nullptr for a report of another class; nothing is copied then, but the
    // base still gets the report.
    if (TKalmoraCustomAppointmentCalendarReport *report = CopyPerson(AReport)) {
        report->StartDate = MonthStart(YearOf(edtYearFrom), cbxMonthFrom->AsInteger());
        report->EndDate = MonthEnd(YearOf(edtYearTo), cbxMonthTo->AsInteger());
        report->ExcludeCancelled = chkExcludeCancelled->isChecked();
        // A disabled location list counts as no choice: -1 and no name, whatever it shows.
        const bool site = cbxLocation->isEnabled();
        report->LocationID = site ? cbxLocation->AsInteger() : -1;
        report->LocationName = site ? cbxLocation->AsText() : QString();
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
