// Publishing a progress note to the client portal with the progress note
// report's options.
#pragma once

#include "ClientPortal.Publishing.h"

// Adds the progress note's option boxes to the shared portal note dialog and overrides two of its
// hooks, NewReport and UpdateEnabling, where the treatment note's dialog overrides NewReport
// alone. Each box pointer is null until it is assigned, so read none before that.
class TKalmoraClientPortalProgressNoteDialogForm : public TKalmoraClientPortalNoteDialogForm
{
public:
    explicit TKalmoraClientPortalProgressNoteDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QCheckBox *chkCompactVersion = nullptr;
    QCheckBox *chkPrintGoals = nullptr;
    QCheckBox *chkRemoveSpaceLines = nullptr;
    QCheckBox *chkIncludeESignature = nullptr;
    QCheckBox *chkPrintBodyChart = nullptr;
    QCheckBox *chkIncludeVisitCount = nullptr;
    QCheckBox *chkIncludeInOutDuration = nullptr;
    QCheckBox *chkIncludeRefAssessmentDates = nullptr;
    QCheckBox *chkIncludePayorID = nullptr;
    QCheckBox *chkNoMetGoals = nullptr;
    QCheckBox *chkIncludeDoctorSignature = nullptr;
    QCheckBox *chkIncludeTestResults = nullptr;
    QCheckBox *chkNoBlankSections = nullptr;
    QCheckBox *chkObjectiveGoals = nullptr;
    QCheckBox *chkTodayGoalsOnly = nullptr;
    QCheckBox *chkIncludeClientSignature = nullptr;
    QCheckBox *chkNoIncidentInfo = nullptr;
    QCheckBox *chkIncludeProviderNameInFooter = nullptr;

protected:
    // The caller owns the new report. The method is const, so it may read the boxes but not
    // reassign them.
    std::unique_ptr<TKalmoraCustomNoteReport> NewReport() const override;
    void UpdateEnabling() override;
};
