/*
 * Builds the options dialog for publishing a treatment note and connects both note dialogs to the
 * notes list. The shared base drives the publishing and asks NewReport for a report filled from
 * the boxes laid out here. A static installer registers the toggle callback, which makes one
 * dialog per call and passes back whether the note's portal state changed.
 */
#include "Portal/ClientPortal.TreatmentNote.h"

#include "Portal/ClientPortal.ProgressNote.h"
#include "Clinical/KalmoraClientActivityByProgressNoteModule.h"
#include "Modules/Clinical/Report.ProgressNote.h"

#include <QCheckBox>
#include <QGroupBox>

TKalmoraClientPortalTreatmentNoteDialogForm::TKalmoraClientPortalTreatmentNoteDialogForm(QObject *AOwner,
                                                                                         QWidget *AParent)
    : TKalmoraClientPortalNoteDialogForm(QStringLiteral("treatment"), QStringLiteral("Treatment Note Options"),
                                         QStringLiteral("Export Treatment Note (%1) to Client Portal"), AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraClientPortalTreatmentNoteDialogForm"));
    // The boxes are added in display order, which is why the shared groups are called between this
    // dialog's own boxes.
    QGroupBox *d = AddGroup(QStringLiteral("Details "));
    chkIncludeESignature =
        AddCheck(d, "chkIncludeESignature", QStringLiteral(" Include date/time of electronic signature"), true);
    AddVisitChecks(d);
    chkNoBlankSections = AddCheck(d, "chkNoBlankSections", QStringLiteral(" Don't print blank sections"));
    AddClosingChecks(d);
    // Comes after the last box is added, so the first enabling pass finds them all.
    UpdateEnabling();
}

std::unique_ptr<TKalmoraCustomNoteReport> TKalmoraClientPortalTreatmentNoteDialogForm::NewReport() const
{
    auto report = std::make_unique<TKalmoraTreatmentNoteReport>();
    CopyCommon(*report);
    report->DisplayOrder = 1;
    return report;
}

namespace ClientPortalTreatmentNoteLocal {

// The notes list's Portal cell runs the dialog of the practice's report
// style: 1 is the treatment note, any other the progress note.
struct TInstaller
{
    // Runs during static initialisation through the Installer constant below, so the toggle is
    // registered without a call from elsewhere.
    TInstaller()
    {
        Seams::Set(KalmoraProgressNoteSeams::PortalToggle, std::function<bool(int, int)>([](int ANoteID, int AStyle) {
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
