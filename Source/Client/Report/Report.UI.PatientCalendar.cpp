/*
 * Adapts the shared appointment calendar form to one client: it hands the base its key and
 * wording, fills the person list with clients, and copies the chosen one into the report.
 */
#include "Report.UI.PatientCalendar.h"

#include "ListControls/OrbelComboBox.h"
#include "Report.PatientCalendar.h"
#include "Shell/KalmoraModule.h"

namespace ReportUIPatientCalendarLocal {

const TKalmoraModuleRegistrar<TKalmoraPatientCalendarReportModule> Registrar;

} // namespace ReportUIPatientCalendarLocal

TKalmoraPatientCalendarReportModuleForm::TKalmoraPatientCalendarReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraAppointmentCalendarReportModuleForm(
          AOwner, AParent, {u"M_462", "cbxClient", "  Client", "Client is missing.", "Patient Calendar", false})
{
    // The base constructor has already made this combo; the second name points to the same
    // control, not to a new one.
    cbxClient = FPerson;
}

TKalmoraReportClass TKalmoraPatientCalendarReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraPatientCalendarReport>;
}

void TKalmoraPatientCalendarReportModuleForm::LoadPersons()
{
    // Every client, none chosen.
    cbxClient->SetItems(ListLines(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Contact"), {QStringLiteral("PT")}));
}

TKalmoraCustomAppointmentCalendarReport *TKalmoraPatientCalendarReportModuleForm::CopyPerson(TKalmoraCustomReport *AReport)
{
    auto *report = ReportOfClass<TKalmoraPatientCalendarReport>(AReport);
    // A report of another class is left unchanged and the caller gets null.
    if (report) {
        report->ClientID = cbxClient->AsInteger();
        report->ClientName = cbxClient->AsText();
    }
    return report;
}
