/*
 * Builds the compliance options screen, which asks for a single effective date instead of a
 * period, and copies the choices into the report. The constructor creates the controls, the view
 * initialisation presets the date and fills the lists, and ApplyOptions passes the values on once
 * CheckOptions has accepted them. No control depends on another here, so there is no update step
 * between these stages.
 */
#include "Modules/Operations/Report.UI.Compliance.h"

#include "Calendar/OrbelCalendars.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Operations/Report.Compliance.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QVBoxLayout>

namespace ReportUIComplianceLocal {

const TKalmoraModuleRegistrar<TKalmoraComplianceReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIComplianceLocal

TKalmoraComplianceReportModuleForm::TKalmoraComplianceReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUIComplianceLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_461").OptionsCaption));
    auto *dates = new QGroupBox(QStringLiteral("Report Date Range "));
    auto *rows = new QVBoxLayout(dates);
    // The date edit is created before its caption, because CaptionFor takes the edit it belongs
    // to.
    edtEffectiveDate = Named(new TKCalendarEdit(dates), "edtEffectiveDate");
    rows->addWidget(CaptionFor(edtEffectiveDate, QStringLiteral("  Effective Date")));
    rows->addWidget(edtEffectiveDate);
    QGroupBox *details = ButtonGroup<QCheckBox>(
        QStringLiteral("Details "),
        {{&chkOnlyShowDeficientClients, "chkOnlyShowDeficientClients", " Only show deficient clients"}});
    using enum TOptionList;
    QGroupBox *show =
        OptionListGroup({{Provider}, {Division}, {Location}, {Zone}});
    // The page is put together from finished groups. ApplySiteSwitch needs cbxLocation and so
    // comes after them.
    tshGeneral = AddGeneralPage(pgcOptions, {dates, details}, {show});
    actExport->setVisible(false);
    ApplySiteSwitch(cbxLocation);
}

TKalmoraReportClass TKalmoraComplianceReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraComplianceReport>;
}

void TKalmoraComplianceReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // Today is only a preset. The user can change or empty it, which is why CheckOptions tests the
    // date again.
    edtEffectiveDate->SetAsDate(QDate::currentDate());
    FillOptionLists();
}

// CheckRequired is given a value to test, so the date's validity is turned into one: a valid date
// becomes "1", an emptied one an empty text that brings up the message. The checks stop at the
// first failure, with the location's right tested among the last.
bool TKalmoraComplianceReportModuleForm::CheckOptions()
{
    // The location is checked as every report checks it: a report of an
    // office needs the report's right there.
    return CheckRequired(edtEffectiveDate, edtEffectiveDate->AsDate().isValid() ? QStringLiteral("1") : QString(),
                         QStringLiteral("Effective date is missing.")) &&
           CheckRequired(cbxProvider, cbxProvider->AsValue(), QStringLiteral("Provider is missing.")) &&
           CheckOptionLists({cbxDivision, cbxLocation, cbxZone},
                            QStringLiteral("You are not allowed to access Compliance report at this location."));
}

bool TKalmoraComplianceReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    // Checked before anything is written, so a refused run leaves the report's fields unchanged.
    if (!CheckOptions())
        return false;
    // A report of another class skips the block but still reaches the base class below.
    if (auto *r = ReportOfClass<TKalmoraComplianceReport>(AReport)) {
        r->EffectiveDate = edtEffectiveDate->AsDate();
        r->OnlyShowDeficientClients = chkOnlyShowDeficientClients->isChecked();
        // Each list fills an ID together with its name, so the pair in the report comes from the
        // same choice.
        CopyShownChoices({{cbxProvider, &r->ProviderID, &r->ProviderName},
                          {cbxDivision, &r->DivisionID, &r->DivisionName},
                          {cbxZone, &r->ZoneID, &r->ZoneName}});
        CopyEnabledChoices({{cbxLocation, &r->LocationID, &r->LocationName}});
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
