/*
 * Builds the option screen for printing treatment notes on top of the shared note screen. The
 * constructor lists the detail boxes for BuildPage, which fills the box fields, and
 * UpdateControlStates then enables the boxes that fit the chosen service type, provider and
 * period. Loading saved options suspends that update through FUpdating and runs it once at the
 * end. CopyOwnOptions hands the report the settings this screen adds to the shared ones.
 */
#include "Modules/Clinical/Report.UI.TreatmentNote.h"

#include "ListControls/OrbelComboBox.h"
#include "Modules/Clinical/Report.ProgressNote.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QScopeGuard>

namespace ReportUITreatmentNoteLocal {

const TKalmoraModuleRegistrar<TKalmoraTreatmentNoteReportModule> Registrar;

} // namespace ReportUITreatmentNoteLocal

TKalmoraTreatmentNoteReportModuleForm::TKalmoraTreatmentNoteReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraNoteReportModuleForm(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"TreatmentNote").OptionsCaption));
    // BuildPage gets the address of each field so that it can store the new box there. It has to
    // be called here and not in the base constructor, because the nullptr initializer of
    // chkGroupNotesByProvider runs after the base constructor has finished. The doubled && in a
    // caption shows as a single &.
    BuildPage({{&chkIncludeESignature, "chkIncludeESignature", " Include date/time of electronic signature", true},
               {&chkIncludeVisitCount, "chkIncludeVisitCount", " Include visit count", true},
               {&chkIncludeInOutDuration, "chkIncludeInOutDuration", " Include check-in, check-out and duration", true},
               {&chkIncludeRefAssessmentDates, "chkIncludeRefAssessmentDates", " Include referral && assessment dates", true},
               {&chkIncludePayorID, "chkIncludePayorID", " Include payor ID info", false},
               {&chkNoMetGoals, "chkNoMetGoals", " Exclude previously met goals", false},
               {&chkIncludePhysicianSign, "chkIncludePhysicianSign", " Include physician signature line", false},
               {&chkIncludeLocationCode, "chkIncludeLocationCode", " Include location code", false},
               {&chkNoBlankSections, "chkNoBlankSections", " Don't print blank sections", false},
               {&chkTodayGoalsOnly, "chkTodayGoalsOnly", " Only show goals worked on today", false},
               {&chkIncludeClientSignature, "chkIncludeClientSignature", " Include client/authorized Signature", false},
               {&chkNoIncidentInfo, "chkNoIncidentInfo", " Do not include incident info", false},
               {&chkGroupNotesByProvider, "chkGroupNotesByProvider", " Print Treatment Notes by Provider", false}},
              nullptr);
    cbxProvider->OnChange = [this](QObject *) { UpdateControlStates(); };
    cbxPayor->setProperty("Tag", 1);
    UpdateControlStates();
}

TKalmoraReportClass TKalmoraTreatmentNoteReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraTreatmentNoteReport>;
}

bool TKalmoraTreatmentNoteReportModuleForm::IsScreenReport(TKalmoraCustomReport *AReport) const
{
    return ReportOfClass<TKalmoraTreatmentNoteReport>(AReport) != nullptr;
}

void TKalmoraTreatmentNoteReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    // Grouping by provider is not offered; its row closes up.
    chkGroupNotesByProvider->hide();
    TKalmoraNoteReportModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
}

void TKalmoraTreatmentNoteReportModuleForm::UpdateControlStates()
{
    if (FUpdating)
        return;
    const QString service = cbxServiceType->AsValue();
    chkIncludeLocationCode->setEnabled(service == QLatin1String("Y") || service == QLatin1String("P"));
    // isHidden tells whether the group itself was hidden, so unlike isVisible it also works before
    // the dialog is shown, as in the constructor. Provider -1 stands for all providers.
    chkGroupNotesByProvider->setEnabled(!grpDateRange->isHidden() && cbxProvider->AsInteger() == -1);
}

void TKalmoraTreatmentNoteReportModuleForm::CopyOwnOptions(TKalmoraCustomReport *AReport)
{
    // The cast is unchecked, so AReport must be a report that IsScreenReport accepts.
    auto *r = static_cast<TKalmoraTreatmentNoteReport *>(AReport);
    r->RemoveSpaceLines = false;
    // A hidden box counts as off whatever its check state.
    r->GroupNotesByProvider = !chkGroupNotesByProvider->isHidden() && Checked(chkGroupNotesByProvider);
}

void TKalmoraTreatmentNoteReportModuleForm::LoadOptions(const QDomDocument &AXml)
{
    TKalmoraNoteReportModuleForm::LoadOptions(AXml);
    {
        // The inner block ends before the update below, so the guard has cleared FUpdating by
        // then; otherwise UpdateControlStates would return at once. The guard also clears it on an
        // exception.
        FUpdating = true;
        const auto done = qScopeGuard([this] { FUpdating = false; });
        LoadSharedOptions(AXml);
    }
    UpdateControlStates();
}
