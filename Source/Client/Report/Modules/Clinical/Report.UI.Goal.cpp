/*
 * Builds the option screen of report M_464, fills its lists, checks the choices and copies them
 * into a TKalmoraGoalAnalysisReport. The constructor only creates the controls;
 * KCustomModuleFormViewInitialize gives them their entries and starting values, so the form has to
 * be initialized before its choices mean anything. ApplyOptions runs CheckOptions first and leaves
 * the report untouched when a choice is missing. Only a start date is asked for, and the weekly or
 * monthly choice travels beside it as a letter.
 */
#include "Modules/Clinical/Report.UI.Goal.h"

#include "Calendar/OrbelCalendars.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Clinical/Report.Goal.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIGoalLocal {

const TKalmoraModuleRegistrar<TKalmoraGoalReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIGoalLocal

TKalmoraGoalReportModuleForm::TKalmoraGoalReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUIGoalLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_464").OptionsCaption));
    // Both builders run here and create the fields that the other methods use without testing for
    // null, so this has to stay ahead of ApplySiteSwitch.
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), BuildShowGroup()});
    actExport->setVisible(true);
    ApplySiteSwitch(cbxLocation);
}

TKalmoraReportClass TKalmoraGoalReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraGoalAnalysisReport>;
}

QWidget *TKalmoraGoalReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIGoalLocal;
    auto *group = new QGroupBox(QStringLiteral("Report Date Range "));
    auto *rows = new QVBoxLayout(group);
    edtStartDate = Named(new TKCalendarEdit(group), "edtStartDate");
    auto *line = new QHBoxLayout;
    line->addWidget(CaptionFor(edtStartDate, QStringLiteral("  Goal service date starting from")));
    line->addWidget(edtStartDate);
    rows->addLayout(line);
    AddButtons<QRadioButton>(rows, {{&rbxByWeekly, "rbxByWeekly", " By Weekly"},
                                    {&rbxByMonthly, "rbxByMonthly", " By Monthly"}});
    // ApplyOptions looks at this button alone and takes unchecked to mean monthly, so the pair
    // needs a starting choice.
    rbxByWeekly->setChecked(true);
    return group;
}

QWidget *TKalmoraGoalReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIGoalLocal;
    using enum TOptionList;
    QGroupBox *group = OptionListGroup({{Provider}, {Location}, {Division}, {Client},
                                        OwnList(&cbxClientStatus, "cbxClientStatus", "  Client Status"),
                                        OwnList(&cbxDiagnosticCode, "cbxDiagnosticCode", "  Diagnostic Code")});
    cbxClient->SetDropdownWidth(286);
    cbxDiagnosticCode->SetDropdownWidth(400);
    return group;
}

void TKalmoraGoalReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const QString lookup = QLatin1String(KalmoraServiceNames::Lookup);
    const TKalmoraGlobalResources *global = GlobalResources();
    // Today is a starting value the user can change. It also means the test for a missing start
    // date passes unless the date is cleared.
    edtStartDate->SetAsDate(QDate::currentDate());
    FillOptionLists({cbxClient});
    cbxClientStatus->SetItems({QStringLiteral("Active=1"), QStringLiteral("Discharged=0"), QStringLiteral("Both=-1")});
    // Index 0 is Active=1, so discharged clients are left out until the user picks Discharged (0)
    // or Both (-1). Reordering the entries above would change this default.
    cbxClientStatus->SetItemIndex(0);
    // The diagnosis lookup takes a country ID; without global resources 0 is passed instead of
    // reading through a null pointer.
    cbxDiagnosticCode->SetItems(ListLines(lookup, QStringLiteral("DiagnosisByCode"), {global ? global->CountryID() : 0}));
    FillOptionLists({cbxProvider, cbxDivision, cbxLocation});
    // Added after SetItems has supplied the codes, since it extends the list that is already
    // there.
    AddItemAllToOptionList(cbxDiagnosticCode, QStringLiteral("All Diagnostic Codes"), true);
}

bool TKalmoraGoalReportModuleForm::CheckOptions()
{
    // An invalid date is turned into an empty value so that CheckRequired can report it like a
    // missing list choice. There is no end date to compare with.
    if (!edtStartDate->AsDate().isValid())
        return CheckRequired(edtStartDate, QString(), QStringLiteral("Start date is missing."));
    // The diagnostic code and provider lists are asked for only while usable.
    if (!CheckOptionLists({cbxClient}) ||
        !CheckRequired(cbxClientStatus, cbxClientStatus->AsValue(), QStringLiteral("Client status is missing.")) ||
        (cbxDiagnosticCode->isEnabled() &&
         !CheckRequired(cbxDiagnosticCode, cbxDiagnosticCode->AsValue(), QStringLiteral("Diagnostic code is missing."))))
        return false;
    // Reached only when the client, client status and diagnostic code have passed, so the user
    // sees one message at a time. The location refusal text is needed only in this call, which
    // covers cbxLocation.
    return CheckOptionLists({cbxProvider, cbxDivision, cbxLocation},
                            QStringLiteral("You are not allowed to access Goal Analysis report at this location."));
}

bool TKalmoraGoalReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    if (auto *r = ReportOfClass<TKalmoraGoalAnalysisReport>(AReport)) {
        r->StartDate = edtStartDate->AsDate();
        // The period length is passed as a letter: W for weekly, M for monthly.
        r->DateType = rbxByWeekly->isChecked() ? QStringLiteral("W") : QStringLiteral("M");
        CopyShownChoices({{cbxClient, &r->ClientID, &r->ClientName},
                          {cbxClientStatus, &r->ClientStatusID, &r->ClientStatusName},
                          {cbxDiagnosticCode, &r->DiagnosisID, &r->DiagnosisCode},
                          {cbxProvider, &r->ProviderID, &r->ProviderName},
                          {cbxDivision, &r->DivisionID, &r->DivisionName}});
        // The location is copied by a different helper from the other lists because
        // ApplySiteSwitch has a say in that list alone.
        CopyEnabledChoices({{cbxLocation, &r->LocationID, &r->LocationName}});
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
