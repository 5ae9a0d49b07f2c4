/*
 * Fills the shared note dialog with the progress note's own boxes and turns them into a progress
 * note report. The constructor adds the groups and boxes through the base's helpers, and their
 * signals then lead to UpdateEnabling. The base class runs previewing, publishing and withdrawing,
 * and calls NewReport whenever it needs a report with the current choices.
 */
#include "Portal/ClientPortal.ProgressNote.h"

#include "Modules/Clinical/Report.ProgressNote.h"
#include "Kit/Report.UI.Controls.h"

#include <QCheckBox>
#include <QGroupBox>

// Boxes appear in the order they are added here. chkIncludeProviderNameInFooter has to stay the
// last one, because UpdateEnabling takes it as the sign that the others exist.
TKalmoraClientPortalProgressNoteDialogForm::TKalmoraClientPortalProgressNoteDialogForm(QObject *AOwner,
                                                                                       QWidget *AParent)
    : TKalmoraClientPortalNoteDialogForm(QStringLiteral("progress"), QStringLiteral("Progress Note Options"),
                                         QStringLiteral("Export Progress Note (%1) to Client Portal"), AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraClientPortalProgressNoteDialogForm"));
    // Position 0 puts this group above Show Options, which the base constructor has already added.
    QGroupBox *type = AddGroup(QStringLiteral("Report Type "), 0);
    chkCompactVersion = AddCheck(type, "chkCompactVersion", QStringLiteral(" Compact progress note"));
    QGroupBox *d = AddGroup(QStringLiteral("Details "));
    chkPrintGoals = AddCheck(d, "chkPrintGoals", QStringLiteral(" Print goals on daily notes"));
    chkRemoveSpaceLines = AddCheck(d, "chkRemoveSpaceLines", QStringLiteral(" Remove extra line spaces and formatting"));
    chkIncludeESignature =
        AddCheck(d, "chkIncludeESignature", QStringLiteral(" Include date/time of electronic signature"), true);
    chkPrintBodyChart = AddCheck(d, "chkPrintBodyChart", QStringLiteral(" Print Body Chart"));
    AddVisitChecks(d);
    chkIncludeTestResults = AddCheck(d, "chkIncludeTestResults", QStringLiteral(" Include Test Results"));
    chkNoBlankSections = AddCheck(d, "chkNoBlankSections", QStringLiteral(" Don't print blank sections"), true);
    chkObjectiveGoals = AddCheck(d, "chkObjectiveGoals", QStringLiteral(" Show goals in Objective section"));
    AddClosingChecks(d);
    chkIncludeProviderNameInFooter =
        AddCheck(d, "chkIncludeProviderNameInFooter", QStringLiteral(" Include Provider Name in footer"));
    // AddCheck sets the initial ticks before connecting the signal, so the first enabling has to
    // be worked out here.
    UpdateEnabling();
}

void TKalmoraClientPortalProgressNoteDialogForm::UpdateEnabling()
{
    if (!chkIncludeProviderNameInFooter)
        return; // still being built
    TKalmoraClientPortalNoteDialogForm::UpdateEnabling();
    const bool goals = chkPrintGoals->isChecked();
    // These three refine the printed goals and mean nothing without them. Disabling leaves their
    // ticks in place, so they return when goals are switched on again.
    for (QCheckBox *box : {chkNoMetGoals, chkObjectiveGoals, chkTodayGoalsOnly})
        box->setEnabled(goals);
    const bool full = !chkCompactVersion->isChecked();
    // With the compact version ticked these four are greyed, whatever the goals setting.
    for (QCheckBox *box : {chkRemoveSpaceLines, chkPrintBodyChart, chkIncludeClientSignature,
                           chkIncludeProviderNameInFooter})
        box->setEnabled(full);
}

// Reads the boxes at the moment of the call, so a preview and a later export can differ if the
// user changes something between them. CopyCommon supplies the options shared by the note dialogs.
std::unique_ptr<TKalmoraCustomNoteReport> TKalmoraClientPortalProgressNoteDialogForm::NewReport() const
{
    using KalmoraReportControls::Ticked;
    auto report = std::make_unique<TKalmoraProgressNoteReport>();
    CopyCommon(*report);
    const bool compact = chkCompactVersion->isChecked();
    report->CompactVersion = compact;
    report->DisplayOrder = compact ? 1 : 0;
    report->PrintGoals = chkPrintGoals->isChecked();
    report->IncludeTestResults = chkIncludeTestResults->isChecked();
    report->PrintBodyChart = Ticked(chkPrintBodyChart);
    report->ObjectiveGoals = Ticked(chkObjectiveGoals);
    report->IncludeProviderNameInFooter = Ticked(chkIncludeProviderNameInFooter);
    // Compact forces this on: with the compact box ticked and this one unticked, the report still
    // gets true, along with DisplayOrder 1.
    report->RemoveSpaceLines = compact || Ticked(chkRemoveSpaceLines);
    return report;
}
