/*
 * Fits the shared calendar options form to one client: the constructor hands the base its captions
 * and messages, LoadPersons fills the list, and CopyPersonTo passes the chosen client to the
 * report.
 */
#include "Modules/Scheduling/Report.UI.PatientCalendar.h"

#include "ListControls/OrbelComboBox.h"
#include "Modules/Scheduling/Report.PatientCalendar.h"
#include "Shell/KalmoraModule.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace ReportUIPatientCalendarLocal {

const TKalmoraModuleRegistrar<TKalmoraPatientCalendarReportModule> Registrar;

} // namespace ReportUIPatientCalendarLocal

TKalmoraPatientCalendarReportModuleForm::TKalmoraPatientCalendarReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCalendarReportModuleFormOf(
          AOwner, AParent, {u"M_462", "cbxClient", "  Client", "Client is missing.", "Patient Calendar", false})
{
    // A second name for the box the base holds as FPerson, not another widget. LoadPersons and
    // CopyPersonTo use it, so it must be set before either runs.
    cbxClient = FPerson;
}

void TKalmoraPatientCalendarReportModuleForm::LoadPersons()
{
    // Every client, none chosen.
    cbxClient->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Contact"), {QStringLiteral("PT")}));
}

void TKalmoraPatientCalendarReportModuleForm::CopyPersonTo(TKalmoraPatientCalendarReport &AReport)
{
    AReport.ClientID = cbxClient->AsInteger();
    AReport.ClientName = cbxClient->AsText();
}
