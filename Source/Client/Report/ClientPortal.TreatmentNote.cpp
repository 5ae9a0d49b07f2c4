/*
 * Builds the treatment note's options for portal publishing and makes the report they belong to.
 * The constructor creates the boxes, and NewReport returns a new report after the base class's
 * CopyCommon has been applied to it. A file-scope installer object registers the callback that
 * picks this dialog or the progress note's, so the hook is set during static initialisation, with
 * no call from elsewhere.
 */
#include "ClientPortal.TreatmentNote.h"

#include "ClientPortal.ProgressNote.h"
#include "Clinical/KalmoraClientActivityByProgressNoteModule.h"
#include "Report.ProgressNote.h"

#include <QCheckBox>
#include <QGroupBox>

TKalmoraClientPortalTreatmentNoteDialogForm::TKalmoraClientPortalTreatmentNoteDialogForm(QObject *AOwner,
                                                                                         QWidget *AParent)
    : TKalmoraClientPortalNoteDialogForm(QStringLiteral("treatment"), QStringLiteral("Treatment Note Options"),
                                         QStringLiteral("Export Treatment Note (%1) to Client Portal"), AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraClientPortalTreatmentNoteDialogForm"));
    QGroupBox *d = AddGroup(QStringLiteral("Details "));
    chkIncludeESignature =
        AddCheck(d, "chkIncludeESignature", QStringLiteral(" Include date/time of electronic signature"), true);
    chkIncludeVisitCount = AddCheck(d, "chkIncludeVisitCount", QStringLiteral(" Include visit count"), true);
    chkIncludeInOutDuration =
        AddCheck(d, "chkIncludeInOutDuration", QStringLiteral(" Include check-in, check-out and duration"), true);
    // The doubled && shows as one & on screen; a single one would mark a shortcut letter.
    chkIncludeRefAssessmentDates =
        AddCheck(d, "chkIncludeRefAssessmentDates", QStringLiteral(" Include referral && assessment dates"), true);
    chkIncludePayorID = AddCheck(d, "chkIncludePayorID", QStringLiteral(" Include payor ID info"));
    chkNoMetGoals = AddCheck(d, "chkNoMetGoals", QStringLiteral(" Exclude previously met goals"));
    chkIncludeDoctorSignature =
        AddCheck(d, "chkIncludeDoctorSignature", QStringLiteral(" Include Physician Signature line"));
    chkIncludeLocationCode = AddCheck(d, "chkIncludeLocationCode", QStringLiteral(" Include location code"));
    chkNoBlankSections = AddCheck(d, "chkNoBlankSections", QStringLiteral(" Don't print blank sections"));
    chkTodayGoalsOnly = AddCheck(d, "chkTodayGoalsOnly", QStringLiteral(" Only show goals worked on today"));
    chkIncludeClientSignature =
        AddCheck(d, "chkIncludeClientSignature", QStringLiteral(" Include Client/Authorized Signature"));
    chkNoIncidentInfo = AddCheck(d, "chkNoIncidentInfo", QStringLiteral(" Do not include incident info"));
    // Runs last, when the boxes exist. A virtual call made in a constructor does not reach a
    // further derived class's override.
    UpdateEnabling();
}

std::unique_ptr<TKalmoraCustomNoteReport> TKalmoraClientPortalTreatmentNoteDialogForm::NewReport() const
{
    auto report = std::make_unique<TKalmoraTreatmentNoteReport>();
    CopyCommon(*report);
    // Set after CopyCommon, so the order of 1 stands whatever was copied.
    report->DisplayOrder = 1;
    return report;
}

namespace ClientPortalTreatmentNoteLocal {

// The notes list's Portal cell runs the dialog of the practice's report
// style: 1 is the treatment note, any other the progress note.
struct TInstaller
{
    TInstaller()
    {
        Seams::Set(KalmoraProgressNoteSeams::PortalToggle, std::function<bool(int, int)>([](int ANoteID, int AStyle) {
                       // Each call builds its own dialog on the stack, which is gone once Toggle
                       // has returned; a style of 0 or 2 falls through to the progress note.
                       if (AStyle == 1) {
                           TKalmoraClientPortalTreatmentNoteDialogForm dialog;
                           return dialog.Toggle(ANoteID);
                       }
                       TKalmoraClientPortalProgressNoteDialogForm dialog;
                       return dialog.Toggle(ANoteID);
                   }));
    }
};
const TInstaller Installer;

} // namespace ClientPortalTreatmentNoteLocal
