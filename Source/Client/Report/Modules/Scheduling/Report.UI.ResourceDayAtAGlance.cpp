/*
 * Turns the choices on the resource day screen into fields of the report. The constructor builds
 * one page from the date, the check boxes and the base form's location and resource lists;
 * initialization then sets today's date and fills the lists. LoadOptions and ApplyOptions walk the
 * same Flags() table, which ties a node of the saved options, a check box name and a report field
 * together. The protected constructor lets a derived screen reuse all of this under another module
 * row and title.
 */
#include "Modules/Scheduling/Report.UI.ResourceDayAtAGlance.h"

#include "Calendar/OrbelCalendars.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Scheduling/Report.ResourceDayAtAGlance.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"

#include <QCheckBox>
#include <QDate>
#include <QDomDocument>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScopeGuard>

namespace ReportUIResourceDayAtAGlanceLocal {

const TKalmoraModuleRegistrar<TKalmoraResourceDayAtAGlanceReportModule> Registrar;

} // namespace ReportUIResourceDayAtAGlanceLocal

TKalmoraResourceDayAtAGlanceReportModuleForm::TKalmoraResourceDayAtAGlanceReportModuleForm(QObject *AOwner,
                                                                                           QWidget *AParent)
    : TKalmoraResourceDayAtAGlanceReportModuleForm(AOwner, AParent, u"M_423", QStringLiteral("Resource Day at-a-Glance"))
{
}

// Everything that differs between the twin screens at construction time arrives as an argument,
// because a virtual call made here would not reach the derived class.
TKalmoraResourceDayAtAGlanceReportModuleForm::TKalmoraResourceDayAtAGlanceReportModuleForm(QObject *AOwner,
                                                                                           QWidget *AParent,
                                                                                           const char16_t *AModuleName,
                                                                                           const QString &AReportTitle)
    : TKalmoraResourceReportModuleForm(AOwner, AParent), FReportTitle(AReportTitle)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(AModuleName).OptionsCaption));
    BuildGeneralPage();
}

TKalmoraReportClass TKalmoraResourceDayAtAGlanceReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraResourceDayAtAGlanceReport>;
}

void TKalmoraResourceDayAtAGlanceReportModuleForm::BuildGeneralPage()
{
    using namespace KalmoraReportControls;
    auto *date = new QGroupBox(QStringLiteral("Report Date "));
    auto *row = new QHBoxLayout(date);
    edtProduceDate = Named(new TKCalendarEdit(date), "edtProduceDate");
    row->addWidget(CaptionFor(edtProduceDate, QStringLiteral("  Produce for")));
    row->addWidget(edtProduceDate, 1);
    // The quoted object names are also keys: LoadOptions and ApplyOptions find the boxes with
    // findChild by the names in Flags(), so a name has to be changed in both places together.
    QGroupBox *incident = ButtonGroup<QCheckBox>(
        QStringLiteral("Incident Information "),
        {{&chkSuppressIncidentInfo, "chkSuppressIncidentInfo", " Suppress incident info"},
         {&chkIncludeBalances, "chkIncludeBalances", " Include outstanding patient balances"},
         {&chkIncludeFundingLimits, "chkIncludeFundingLimits", " Include funding limits"},
         {&chkSuppressPhoneNumber, "chkSuppressPhoneNumber", " Suppress phone #s"},
         {&chkShowDivisionInfo, "chkShowDivisionInfo", " Show division info"},
         {&chkShowClientAddress, "chkShowClientAddress", " Show client address info"},
         {&chkShowClientNotes, "chkShowClientNotes", " Show client notes"},
         {&chkIncludeReferringPhysician, "chkIncludeReferringPhysician", " Include referring physician"},
         {&chkShowColorScheme, "chkShowColorScheme", " Show color scheme"},
         {&chkShowFeeCode, "chkShowFeeCode", " Show fee code"},
         {&chkIncludeFutureAppts, "chkIncludeFutureAppts", " Include # of future appointments booked"},
         {&chkShowDiagnosisInfo, "chkShowDiagnosisInfo", " Show injury-related info"},
         {&chkShowOverdueEval, "chkShowOverdueEval", " Only show overdue evaluations"},
         {&chkIncludeEmails, "chkIncludeEmails", " Include client Email addresses"},
         {&chkIncludeBirthdate, "chkIncludeBirthdate", " Include client's birthdate"}});
    chkIncludeFundingLimits->setChecked(true);
    chkShowDivisionInfo->setChecked(true);
    // BuildShowGroup creates the location and resource combo boxes, so the page must exist before
    // InitializeResourceLists runs.
    tshGeneral = AddGeneralPage(pgcOptions, {date, incident, BuildShowGroup()});
}

void TKalmoraResourceDayAtAGlanceReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender,
                                                                                  TKCustomModule *AModule)
{
    TKalmoraResourceReportModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    FUpdating = true;
    // The guard lowers FUpdating on every way out, an exception included, so the flag covers the
    // rest of this function and no more.
    const auto done = qScopeGuard([this] { FUpdating = false; });
    const TKalmoraUser *user = LoginUser();
    // Without a logged-in user or his settings the box is disabled too. Only its enabled state
    // changes; a tick already in it stays.
    chkShowOverdueEval->setEnabled(user && user->Settings() && user->Settings()->ScheduleShowDatesOnReport());
    edtProduceDate->SetAsDate(QDate::currentDate());
    InitializeResourceLists();
}

void TKalmoraResourceDayAtAGlanceReportModuleForm::LoadOptions(const QDomDocument &AXml)
{
    TKalmoraResourceReportModuleForm::LoadOptions(AXml);
    FUpdating = true;
    const auto done = qScopeGuard([this] { FUpdating = false; });
    // One loop serves all table entries, so a new switch that has its row in Flags() and its box
    // on the page needs no line here.
    for (const auto &flag : TKalmoraCustomResourceDayAtAGlanceReport::Flags())
        LoadOptionValue(AXml, QLatin1String(flag.Node), findChild<QCheckBox *>(QLatin1String(flag.Check)));
}

bool TKalmoraResourceDayAtAGlanceReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport,
                                                                TKalmoraReportState AState)
{
    // An invalid date is passed on as an empty string, which makes it count as missing. The checks
    // stop at the first failure, and nothing has been written to the report by then.
    if (!CheckRequired(edtProduceDate, edtProduceDate->AsDate().isValid() ? edtProduceDate->AsValue() : QString(),
                       QStringLiteral("Produce date is missing.")) ||
        !CheckResourceChoice(FReportTitle))
        return false;
    // Asks for the shared custom class and not for the one KalmoraReportClass returns, since the
    // day sheets screen inherits this method. For a report of another class the copying is skipped
    // and the base version still runs.
    if (auto *report = ReportOfClass<TKalmoraCustomResourceDayAtAGlanceReport>(AReport)) {
        report->ProduceDate = edtProduceDate->AsDate();
        // Field is a pointer to member, so the loop writes whichever report field the table row
        // names.
        for (const auto &flag : TKalmoraCustomResourceDayAtAGlanceReport::Flags())
            report->*flag.Field = findChild<QCheckBox *>(QLatin1String(flag.Check))->isChecked();
        // Copied as it is ticked also while the user's setting disables the
        // box, so the saved options keep the choice for when it is on again.
        report->ShowOverdueEval = chkShowOverdueEval->isChecked();
        report->LocationID = cbxLocation->AsInteger();
        report->LocationName = cbxLocation->AsText();
        // The sign tells the choice apart: 0 is all resources, a positive value one resource, a
        // negative value the heading of a kind.
        report->ResourceID = cbxResource->AsInteger();
        report->ResourceName = cbxResource->AsText();
    }
    return TKalmoraResourceReportModuleForm::ApplyOptions(AReport, AState);
}
