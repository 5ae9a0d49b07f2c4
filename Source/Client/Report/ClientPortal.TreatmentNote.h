// Publishing a treatment note to the client portal with the treatment note
// report's options.
#pragma once

#include "ClientPortal.Publishing.h"

// Same shape as the progress note's dialog, with the treatment note's own set of boxes; the
// location code box that the constructor fills is inherited, not declared here.
class TKalmoraClientPortalTreatmentNoteDialogForm : public TKalmoraClientPortalNoteDialogForm
{
public:
    explicit TKalmoraClientPortalTreatmentNoteDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QCheckBox *chkIncludeESignature = nullptr;
    QCheckBox *chkIncludeVisitCount = nullptr;
    QCheckBox *chkIncludeInOutDuration = nullptr;
    QCheckBox *chkIncludeRefAssessmentDates = nullptr;
    QCheckBox *chkIncludePayorID = nullptr;
    QCheckBox *chkNoMetGoals = nullptr;
    QCheckBox *chkIncludeDoctorSignature = nullptr;
    QCheckBox *chkNoBlankSections = nullptr;
    QCheckBox *chkTodayGoalsOnly = nullptr;
    QCheckBox *chkIncludeClientSignature = nullptr;
    QCheckBox *chkNoIncidentInfo = nullptr;

protected:
    // Gives the caller ownership of a new report with DisplayOrder already set to 1.
    std::unique_ptr<TKalmoraCustomNoteReport> NewReport() const override;
};
