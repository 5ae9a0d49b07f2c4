/*
 * Collects the week, the incident switch and the location and resource for the resource week
 * report. The constructor builds the page and takes over the export action; initialization sets
 * the current date and fills the lists through the base form. ApplyOptions runs the checks and
 * then copies the choices into the report, while an export first has to pass a check of its own.
 */
#include "Modules/Scheduling/Report.UI.ResourceWeekAtAGlance.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Scheduling/Report.ResourceWeekAtAGlance.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>

namespace ReportUIResourceWeekAtAGlanceLocal {

const TKalmoraModuleRegistrar<TKalmoraResourceWeekAtAGlanceReportModule> Registrar;

} // namespace ReportUIResourceWeekAtAGlanceLocal

TKalmoraResourceWeekAtAGlanceReportModuleForm::TKalmoraResourceWeekAtAGlanceReportModuleForm(QObject *AOwner,
                                                                                             QWidget *AParent)
    : TKalmoraResourceReportModuleForm(AOwner, AParent)
{
    using namespace KalmoraReportControls;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_425").OptionsCaption));
    auto *date = new QGroupBox(QStringLiteral("Report Date "));
    auto *row = new QHBoxLayout(date);
    edtProduceWeek = Named(new TKWeekCalendarEdit(date), "edtProduceWeek");
    row->addWidget(CaptionFor(edtProduceWeek, QStringLiteral("  Produce for")));
    row->addWidget(edtProduceWeek, 1);
    QGroupBox *incident = ButtonGroup<QCheckBox>(
        QStringLiteral("Incident Information "),
        {{&chkSuppressIncidentInfo, "chkSuppressIncidentInfo", " Suppress incident information"}});
    // The group built here creates cbxLocation and cbxResource, which initialization and the
    // export check rely on.
    tshGeneral = AddGeneralPage(pgcOptions, {date, incident, BuildShowGroup()});
    actExport->setVisible(true);
    // The export action runs this screen's check before the shared export.
    actExport->disconnect(this);
    // The action's earlier connections to this form are dropped first; otherwise one click could
    // also start the export without the check.
    connect(actExport, &QAction::triggered, this, [this] { actExportExecute(); });
}

TKalmoraReportClass TKalmoraResourceWeekAtAGlanceReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraResourceWeekAtAGlanceReport>;
}

void TKalmoraResourceWeekAtAGlanceReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender,
                                                                                   TKCustomModule *AModule)
{
    TKalmoraResourceReportModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    edtProduceWeek->SetAsDate(QDate::currentDate());
    InitializeResourceLists();
}

void TKalmoraResourceWeekAtAGlanceReportModuleForm::actExportExecute()
{
    // Only a positive value is passed on as it is: 12 stays "12", while 0 for all resources and a
    // negative heading become an empty string and are refused with the message.
    if (CheckRequired(cbxResource, cbxResource->AsInteger() > 0 ? cbxResource->AsValue() : QString(),
                      QStringLiteral("Export is available to a specific resource only.")))
        Export();
}

bool TKalmoraResourceWeekAtAGlanceReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport,
                                                                 TKalmoraReportState AState)
{
    // The week counts as missing when its first date is invalid. Location rights and the resource
    // are looked at only after that, and a failure leaves the report unchanged.
    if (!CheckRequired(edtProduceWeek, edtProduceWeek->FirstDateOfWeek().isValid() ? edtProduceWeek->AsValue() : QString(),
                       QStringLiteral("Produce week is missing.")) ||
        !CheckResourceChoice(QStringLiteral("Resource Week at-a-Glance")))
        return false;
    if (auto *report = ReportOfClass<TKalmoraResourceWeekAtAGlanceReport>(AReport)) {
        // Both ends come from the editor, so this form makes no assumption about the day on which
        // a week begins.
        report->FirstDateOfWeek = edtProduceWeek->FirstDateOfWeek();
        report->LastDateOfWeek = edtProduceWeek->LastDateOfWeek();
        report->SuppressIncidentInfo = chkSuppressIncidentInfo->isChecked();
        report->LocationID = cbxLocation->AsInteger();
        report->LocationName = cbxLocation->AsText();
        report->ResourceID = cbxResource->AsInteger();
        report->ResourceName = cbxResource->AsText();
    }
    // Reached only when this screen's own checks have passed, also for a report of another class.
    return TKalmoraResourceReportModuleForm::ApplyOptions(AReport, AState);
}
