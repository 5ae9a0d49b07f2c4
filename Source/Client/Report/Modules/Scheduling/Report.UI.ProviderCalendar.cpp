/*
 * Fits the shared calendar options form to one provider: LoadPersons fills the list and locks it
 * for a user limited to his own reports, and CopyPersonTo passes the choice to the report.
 */
#include "Modules/Scheduling/Report.UI.ProviderCalendar.h"

#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Scheduling/Report.ProviderCalendar.h"
#include "Shell/KalmoraModule.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>

namespace ReportUIProviderCalendarLocal {

const TKalmoraModuleRegistrar<TKalmoraProviderCalendarReportModule> Registrar;

} // namespace ReportUIProviderCalendarLocal

TKalmoraProviderCalendarReportModuleForm::TKalmoraProviderCalendarReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCalendarReportModuleFormOf(
          AOwner, AParent, {u"M_465", "cbxProvider", "  Provider", "Provider is missing.", "Provider Calendar", true})
{
    // Names the base's own box, and must be set before LoadPersons or CopyPersonTo runs.
    cbxProvider = FPerson;
}

void TKalmoraProviderCalendarReportModuleForm::LoadPersons()
{
    cbxProvider->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("Providers")));
    // A user who sees only his own reports keeps the first provider.
    const TKalmoraUser *user = LoginUser();
    // Without a login user the box stays enabled.
    const bool own = user && user->SelfReports();
    cbxProvider->setEnabled(!own);
    // Disabling the box stops user input only, so the row can still be chosen from code. An empty
    // list is left without a choice.
    if (own && cbxProvider->Items()->Count() > 0)
        cbxProvider->SetItemIndex(0);
}

void TKalmoraProviderCalendarReportModuleForm::CopyPersonTo(TKalmoraProviderCalendarReport &AReport)
{
    AReport.NoLastName = chkNoLastName->isChecked();
    AReport.ProviderID = cbxProvider->AsInteger();
    AReport.ProviderName = cbxProvider->AsText();
}
