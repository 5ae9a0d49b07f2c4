/*
 * Builds the option screen of report M_430, where the period may be left open at either end, and
 * copies the choices into a TKalmoraPhysicianEvaluationTrackingReport. GivenDate turns an unusable
 * date into a null QDate, and both CheckOptions and ApplyOptions read the edits through it, so the
 * dates that were checked are the ones the report gets. The lists are filled on initialization,
 * after the constructor has created them.
 */
#include "Modules/Clinical/Report.UI.PhysicianEvaluationTracking.h"

#include "Calendar/OrbelCalendars.h"
#include "DateUtils.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Clinical/Report.PhysicianEvaluationTracking.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIPhysicianEvaluationTrackingLocal {

const TKalmoraModuleRegistrar<TKalmoraPhysicianEvaluationTrackingReportModule> Registrar;

using namespace KalmoraReportControls;

// An empty date edit reads as no date.
QDate GivenDate(const TKCalendarEdit *AEdit)
{
    const QDate d = AEdit->AsDate();
    // A valid date whose day number is 0 or less also counts as not given, so isValid alone would
    // not be enough here.
    return d.isValid() && DateToDayNumber(d) > 0 ? d : QDate();
}

} // namespace ReportUIPhysicianEvaluationTrackingLocal

TKalmoraPhysicianEvaluationTrackingReportModuleForm::TKalmoraPhysicianEvaluationTrackingReportModuleForm(QObject *AOwner,
                                                                                                         QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUIPhysicianEvaluationTrackingLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_430").OptionsCaption));
    QGroupBox *details = ButtonGroup<QCheckBox>(
        QStringLiteral("Details "),
        {{&chkIncludeDischargedClients, "chkIncludeDischargedClients", " Include discharged clients"}});
    using enum TOptionList;
    QGroupBox *show = OptionListGroup({{Provider}, {Division}, {Location},
                                       OwnList(&cbxActionType, "cbxActionType", "  Action Type")});
    QGroupBox *order = ButtonGroup<QRadioButton>(
        QStringLiteral("Details Order "),
        {{&rbxOrderByClientName, "rbxOrderByClientName", " Order by Client Name"},
         {&rbxOrderByLastAttendedDate, "rbxOrderByLastAttendedDate", " Order by Provider Name"}});
    // The order has to have a starting choice; this one makes ApplyOptions send 1.
    rbxOrderByClientName->setChecked(true);
    // The details, show and order groups are built beforehand, so only the date group is created
    // inside this call.
    tshGeneral = AddGeneralPage(pgcOptions, {BuildDateGroup(), details}, {show, order});
    actExport->setVisible(false);
    ApplySiteSwitch(cbxLocation);
}

TKalmoraReportClass TKalmoraPhysicianEvaluationTrackingReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraPhysicianEvaluationTrackingReport>;
}

QWidget *TKalmoraPhysicianEvaluationTrackingReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIPhysicianEvaluationTrackingLocal;
    QGroupBox *group = DateRangeGroup(&edtStartDate, &edtEndDate, QStringLiteral("  For dates from"));
    return group;
}

void TKalmoraPhysicianEvaluationTrackingReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender,
                                                                                          TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    cbxActionType->SetItems({QStringLiteral("Show next physician appointment=1"),
                             QStringLiteral("Show next evaluation due date=2"),
                             QStringLiteral("Show both next physician & evaluation dates=-1")});
    // Selects the next physician appointment, value 1. Unlike the action type, the period gets no
    // starting value here, because both dates are optional.
    cbxActionType->SetItemIndex(0);
    FillOptionLists();
}

bool TKalmoraPhysicianEvaluationTrackingReportModuleForm::CheckOptions()
{
    using namespace ReportUIPhysicianEvaluationTrackingLocal;
    const QDate start = GivenDate(edtStartDate), end = GivenDate(edtEndDate);
    // A null QDate sorts before every valid one. Without a start date the comparison is false and
    // the period passes; without an end date it would be true for any given start, which is why
    // end is tested first. From 5 March to 2 March is refused, from nothing to 2 March is
    // accepted.
    if (end.isValid() && start > end) {
        ShowFaultAt(edtEndDate, QStringLiteral("The ending date cannot be earlier than starting date."), 0);
        return false;
    }
    // The action type is tested first, and a failure there keeps the list checks and their
    // location message from running.
    return CheckRequired(cbxActionType, cbxActionType->AsValue(), QStringLiteral("Action type is missing.")) &&
           CheckOptionLists(QStringLiteral("You are not allowed to access Physician and Evaluation Tracking report at "
                                           "this location."));
}

bool TKalmoraPhysicianEvaluationTrackingReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport,
                                                                       TKalmoraReportState AState)
{
    using namespace ReportUIPhysicianEvaluationTrackingLocal;
    if (!CheckOptions())
        return false;
    if (auto *r = ReportOfClass<TKalmoraPhysicianEvaluationTrackingReport>(AReport)) {
        // Either date may arrive null, which tells the report that this side of the period is
        // open.
        r->StartDate = GivenDate(edtStartDate);
        r->EndDate = GivenDate(edtEndDate);
        r->IncludeDischargedClients = chkIncludeDischargedClients->isChecked();
        // 1 orders by client name; 0 stands for the other button, which is not read itself.
        r->OrderBy = rbxOrderByClientName->isChecked() ? 1 : 0;
        // Gives 1, 2 or -1, the numbers behind the entries set on initialization. CheckOptions has
        // already made sure that one is selected.
        r->ActionTypeID = cbxActionType->AsInteger();
        CopyShownChoices({{cbxProvider, &r->ProviderID, &r->ProviderName}, {cbxDivision, &r->DivisionID, &r->DivisionName}});
        CopyEnabledChoices({{cbxLocation, &r->LocationID, &r->LocationName}});
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
