/*
 * Turns the full compensation screen into the provider version by hiding two boxes that the base
 * constructor has already built.
 */
#include "Modules/Operations/Report.UI.CompensationProviderVersion.h"

#include "Shell/KalmoraModule.h"

#include <QCheckBox>

namespace ReportUICompensationProviderVersionLocal {

const TKalmoraModuleRegistrar<TKalmoraCompensationProviderVersionReportModule> Registrar;

} // namespace ReportUICompensationProviderVersionLocal

TKalmoraCompensationProviderVersionReportModuleForm::TKalmoraCompensationProviderVersionReportModuleForm(
    QObject *AOwner, QWidget *AParent)
    : TKalmoraCompensationReportModuleForm(AOwner, AParent)
{
    chkProviderVersion->setText(QStringLiteral(" Provider version (N/A)"));
    chkProviderVersion->setChecked(true);
    // ApplyOptions tests for the hidden state, which alone switches on IsProviderVersion and
    // HasExtendedSummary.
    chkProviderVersion->setVisible(false);
    chkShowProvidersIndividually->setText(QStringLiteral(" Show providers individually (N/A)"));
    // Hidden, this box makes ApplyOptions turn ShowProvidersIndividually off.
    chkShowProvidersIndividually->setVisible(false);
}
