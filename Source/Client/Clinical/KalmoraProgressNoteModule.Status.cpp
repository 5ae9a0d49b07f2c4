// Completing and signing a progress note: the status choices, the checks a
// signature needs, the provider's attestation and the server's commit.
#include "Clinical/KalmoraProgressNoteModule.h"
#include "Clinical/KalmoraClinicalControls.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Kalmora.Resources.Core.h"
#include "MemTable.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "FieldValue.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QDate>
#include <QTextEdit>

namespace KalmoraProgressNoteModuleStatus {

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString CompleteTitle = QStringLiteral("Complete daily note...");
// Without this right the list holds no signed choice at all. The right below it lets a user sign
// where he is not the provider himself.
constexpr int SignedChoiceRight = KalmoraActionRights::SignProgressNotes;
constexpr int SignForAnyRight = KalmoraActionRights::SignNotesForOthers;
// The attestation's "Yes && Print".
constexpr int YesAndPrint = 100;

// With no KalmoraCustomResources nothing is shown, but the callers return their refusal all the
// same, so a check does not pass because its message could not appear.
void Message(TMsgDlgType AType, const QString &ATitle, const QString &AInstruction)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(AType, ATitle, AInstruction, QString());
}

} // namespace KalmoraProgressNoteModuleStatus

// "Surname, Given" reads "Given Surname" in the attestation.
QString KalmoraSignerName(const QString &AName)
{
    // The first comma splits: "Doe, Jane" has it at 3 and gives "Jane Doe", while "Doe, Jane, PT"
    // gives "Jane, PT Doe". The outer trim matters for "Doe,", where the given part is empty and
    // the joining blank would otherwise stay in front.
    const int comma = AName.indexOf(QLatin1Char(','));
    if (comma < 0)
        return AName.trimmed();
    return (AName.mid(comma + 1).trimmed() + QLatin1Char(' ') + AName.left(comma).trimmed()).trimmed();
}

// Each row is the shown text, "=" and the letter stored. The drop-down and the accept handler both
// call this, and the handler finds the pick by its index, so the two calls must give the same rows
// in the same order.
QStringList TKalmoraProgressNoteModuleForm::StatusChoices(bool AProvider) const
{
    using namespace KalmoraProgressNoteModuleStatus;
    QStringList choices{QStringLiteral("Complete Unsigned=U"), QStringLiteral("Incomplete=X")};
    if (!Granted(SignedChoiceRight, KALMORA_PERMISSION_ACCESS))
        return choices;
    const int own = LoginUser() ? LoginUser()->ProviderID() : 0;
    const int provider = KalmoraComboAsValue(AProvider ? cbxPrimaryProviders : cbxCoProviders);
    // On the provider side the user must be the chosen provider, and own > 0 keeps a user without
    // a provider number from matching an empty box. The co-provider side also offers the choice
    // while its box is empty; CheckSignature then refuses it for want of a co-provider. Without
    // the wider right, user 7 on a note of provider 12 with no co-provider finds the choice on the
    // co-provider side only.
    const bool allowed = Granted(SignForAnyRight, KALMORA_PERMISSION_ACCESS)
                         || (AProvider ? provider == own && own > 0 : provider < 1 || provider == own);
    if (allowed)
        choices.prepend(QStringLiteral("Complete Signed=C"));
    return choices;
}

bool TKalmoraProgressNoteModuleForm::CheckTimes()
{
    const TKalmoraGlobalSettings *g = GlobalSettings();
    if (!g || !g->TimeinoutRequired())
        return true;
    // Stops at the first empty box, time in before time out, so the user gets one hint, at the
    // field to fill.
    for (TKTimeEdit *edit : {edtTimeIn, edtTimeout}) {
        if (!edit->AsValue().isEmpty())
            continue;
        if (KalmoraGlobalResources)
            KalmoraGlobalResources->ShowHint(mtWarning, edit, nullptr, QString(),
                                             edit == edtTimeIn ? QStringLiteral("Time in is required.")
                                                               : QStringLiteral("Time out is required."));
        return false;
    }
    return true;
}

// Today's goals when the practice requires them.
bool TKalmoraProgressNoteModuleForm::CheckCompletion(bool)
{
    using namespace KalmoraProgressNoteModuleStatus;
    const TKalmoraGlobalSettings *g = GlobalSettings();
    if (!g || !g->RequiredTodayGoals())
        return true;
    // A negative answer refuses; zero passes. The incident and date go as the boxes show them, and
    // the side being completed plays no part.
    const int answer = VarToInt(CallFunc(Documentation, QStringLiteral("CheckTodayGoals"),
                                         {KalmoraComboAsValue(cbxIncidents), edtServiceDate->AsDate()}));
    if (answer >= 0)
        return true;
    Message(mtWarning, CompleteTitle, QStringLiteral("Today's goal(s) must be entered in order to complete the daily note."));
    return false;
}

// The checks of a signature, in order; each refusal ends them.
bool TKalmoraProgressNoteModuleForm::CheckSignature(bool AProvider)
{
    using namespace KalmoraProgressNoteModuleStatus;
    const QDate date = edtServiceDate->AsDate();
    // A date that is not valid skips the question. Without KalmoraCustomResources nobody can
    // confirm, so a future date is refused.
    if (date.isValid() && date > QDate::currentDate()
        && !(KalmoraCustomResources
             && KalmoraCustomResources->ShowConfirmation(
                 QStringLiteral("Are you sure you want to complete and sign a future progress note?"))))
        return false;
    if (KalmoraComboAsValue(AProvider ? cbxPrimaryProviders : cbxCoProviders) < 1) {
        Message(mtError, CompleteTitle,
                AProvider ? QStringLiteral("Missing provider, must be entered in order to complete and sign the daily note.")
                          : QStringLiteral("Missing co-provider, must be entered in order to complete and sign the "
                                           "daily note."));
        return false;
    }
    // The order decides which message the user sees first, and a failing check keeps the later
    // ones from running.
    if (!CheckCompletion(AProvider) || !CheckTimes() || !CheckDataIntegrity())
        return false;
    const TKalmoraGlobalSettings *g = GlobalSettings();
    if (!g || !g->TimeCrossChecking())
        return true;
    const int total = edtTreatmentDuration->AsValue().toInt();
    bool shown = false;
    int sum = 0;
    for (const TSection &s : Sections) {
        // isHidden tells whether the box itself was hidden, as it is for a section that is not
        // timed; isVisible would also be false whenever another tab is in front.
        shown = shown || !s.SoapDuration->isHidden();
        sum += s.SoapDuration->AsValue().toInt();
    }
    // Compared where a total was given and at least one section is timed. A total of 45 against
    // 10, 15, 10 and 5 meets a sum of 40 and refuses; an empty box counts as 0.
    if (total > 0 && shown && total != sum) {
        Message(mtError, QStringLiteral("Time cross checking"),
                QStringLiteral("The duration total from all note sections does not equal the total duration of the visit."));
        return false;
    }
    const QString in = edtTimeIn->AsValue(), out = edtTimeout->AsValue();
    // The server is asked once either time is filled, an empty one going as 0. An answer above 0
    // is not yet a refusal: the user's confirmation becomes the result.
    if ((!in.isEmpty() || !out.isEmpty())
        && VarToInt(CallFunc(Documentation, QStringLiteral("CheckProgressNoteTimeInOut"),
                             {ProgressNoteID(), in.toInt(), out.toInt()}))
               > 0)
        return KalmoraCustomResources
               && KalmoraCustomResources->ShowConfirmation(
                   QStringLiteral("Check in and/or checkout time does not match the scheduled time.\r\nDo you want to "
                                  "continue to complete the daily note?"));
    return true;
}

// Returns the dialog's answer for AcceptStatus to judge. Without KalmoraGlobalResources it is
// mrNo, so no signature goes out unattested.
int TKalmoraProgressNoteModuleForm::RunAttestation(bool AProvider)
{
    using namespace KalmoraProgressNoteModuleStatus;
    // One section that is empty or holds only blanks is enough for the warning text and icon; the
    // user can still answer yes.
    bool complete = true;
    for (const TSection &s : Sections)
        complete = complete && !s.Soap->toPlainText().trimmed().isEmpty();
    TKTaskDialog dlg;
    dlg.SetTitle(complete ? QStringLiteral("Confirmation") : QStringLiteral("Warning & Confirmation"));
    dlg.SetInstruction(complete ? QStringLiteral("Confirmation")
                                : QStringLiteral("WARNING! One or more sections of your Progress Note contain no "
                                                 "information."));
    dlg.SetIcon(complete ? tiQuestion : tiWarning);
    const QString name = KalmoraSignerName((AProvider ? cbxPrimaryProviders : cbxCoProviders)->AsText());
    dlg.SetContent(QStringLiteral("I, %1, certify that the information given in this document is, to the best of my "
                                  "knowledge, correct and complete.\r\n")
                       .arg(name));
    dlg.SetMinFormWidth(450);
    dlg.SetDefaultButton(1);
    dlg.SetCommonButtons({tcbYes, tcbNo});
    // Offered as the print action stands now, not as it stood at the last idle update.
    if (actPrint)
        actPrint->Update();
    if (actPrint && actPrint->Enabled())
        dlg.SetCustomButtons(QStringList{QStringLiteral("Yes && Print")});
    return KalmoraGlobalResources ? KalmoraGlobalResources->RunTaskDialog(dlg) : int(mrNo);
}

// Called while a pick waits to be accepted. It leaves two results for the change handler that
// follows: FAutoPrint, whether to print, and FCommittedStatus, the field and letter the server
// took. A refused check or attestation returns before CommitStatus, so no status is sent.
bool TKalmoraProgressNoteModuleForm::AcceptStatus(bool AProvider, const QString &ALetter)
{
    using namespace KalmoraProgressNoteModuleStatus;
    // Cleared before anything can return, so that an earlier pick's print order or status is not
    // taken for this one's.
    FAutoPrint = false;
    FCommittedStatus = {};
    // "Complete Signed" picked again on a signed side (a key in the box)
    // changes nothing: a side is never signed a second time.
    if (ALetter == KalmoraNoteStatus::CompleteSigned
        && FieldValue::Text(NoteRecord(), AProvider ? "STATUS_PRIMARY" : "STATUS_SECONDARY") == ALetter)
        return true;
    // Completing unsigned asks for the goals alone; Incomplete passes without a check.
    if (ALetter == KalmoraNoteStatus::CompleteUnsigned && !CheckCompletion(AProvider))
        return false;
    if (ALetter == KalmoraNoteStatus::CompleteSigned) {
        if (!CheckSignature(AProvider))
            return false;
        const int own = LoginUser() ? LoginUser()->ProviderID() : 0;
        const int provider = KalmoraComboAsValue(AProvider ? cbxPrimaryProviders : cbxCoProviders);
        if (Granted(SignForAnyRight, KALMORA_PERMISSION_ACCESS) || (own > 0 && provider == own)) {
            const int answer = RunAttestation(AProvider);
            // Any other answer, mrNo among them, ends here with the status unsent.
            if (answer != mrYes && answer != YesAndPrint)
                return false;
            FAutoPrint = answer == YesAndPrint;
        }
    }
    // An empty letter stands for an index outside the list: it is accepted and nothing is sent.
    return ALetter.isEmpty() || CommitStatus(AProvider, ALetter);
}

bool TKalmoraProgressNoteModuleForm::CommitStatus(bool AProvider, const QString &ALetter)
{
    using namespace KalmoraProgressNoteModuleStatus;
    // Whatever was typed before the signature is saved before it, never
    // after: a save that fails signs nothing.
    if (!SendChanges()) {
        FAutoPrint = false;
        return false;
    }
    // An empty duration stays empty: the server stores what it is sent.
    const QString duration = edtTreatmentDuration->AsValue().trimmed();
    // The side not concerned goes as -1: for co-provider 7 the two provider arguments are -1 and
    // 7. An empty duration goes as a null variant, since toInt alone would turn it into 0.
    const QString answer = VarToStr(
        CallFunc(Documentation, QStringLiteral("SignProgressNote"),
                 {ProgressNoteID(), AProvider ? KalmoraComboAsValue(cbxPrimaryProviders) : -1,
                  AProvider ? -1 : KalmoraComboAsValue(cbxCoProviders), KalmoraComboAsValue(cbxDoctors), ALetter,
                  duration.isEmpty() ? QVariant() : QVariant(duration.toInt()), QDateTime::currentDateTime()}));
    // An empty answer accepts the pick, but STATUS is not touched and FCommittedStatus stays
    // empty.
    if (answer.isEmpty())
        return true;
    if (answer == QLatin1String("!")) {
        Message(mtWarning, CompleteTitle, QStringLiteral("The daily note and service durations do not match."));
        FAutoPrint = false;
        return false;
    }
    // Two different values: the answer is the status of the note as a whole and goes into STATUS
    // now, while the letter belongs to one side and waits in FCommittedStatus until the box's
    // change handler passes it to TakeServerStatus.
    WriteStatusField(QStringLiteral("STATUS"), answer);
    FCommittedStatus = {AProvider ? QStringLiteral("STATUS_PRIMARY") : QStringLiteral("STATUS_SECONDARY"), ALetter};
    return true;
}

// The server already holds a status it answered: the local record takes it
// without marking anything for saving.
void TKalmoraProgressNoteModuleForm::WriteStatusField(const QString &AField, const QString &AValue)
{
    KalmoraClinicalControls::WriteServerValue(dsProgressNote->DataSet(), AField, AValue);
}

void TKalmoraProgressNoteModuleForm::CoProviderChanged()
{
    const bool chosen = KalmoraComboAsValue(cbxCoProviders) > 0;
    const QString second = VarToStr(NoteValue(QStringLiteral("STATUS_SECONDARY")));
    // Replacing one co-provider by another keeps the second status, as it is no longer empty. With
    // the provider side at U, a first co-provider sets the second side and STATUS to Incomplete;
    // clearing him empties the second side and STATUS returns to U.
    if (chosen && second.isEmpty()) {
        cbxSecondaryStatus->SetAsValue(KalmoraNoteStatus::Incomplete);
        // The side's status goes through NotifyChange as a change of the user's, STATUS through
        // WriteStatusField, which marks nothing for saving.
        dsProgressNote->NotifyChange(cbxSecondaryStatus, QStringLiteral("STATUS_SECONDARY"), KalmoraNoteStatus::Incomplete);
        WriteStatusField(QStringLiteral("STATUS"), KalmoraNoteStatus::Incomplete);
    } else if (!chosen) {
        cbxSecondaryStatus->SetAsValue(QString());
        dsProgressNote->NotifyChange(cbxSecondaryStatus, QStringLiteral("STATUS_SECONDARY"), QString());
        WriteStatusField(QStringLiteral("STATUS"), VarToStr(NoteValue(QStringLiteral("STATUS_PRIMARY"))));
    }
    // Comes last because the rule for the second status box reads the co-provider and status just
    // set.
    UpdateStatusControls();
}
