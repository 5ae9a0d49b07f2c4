/*
 * Lays out the discharge summary page in code and carries its data from loading to saving. The
 * constructor makes the data sources and then the page from top to bottom, with the controls bound
 * to sources that are still empty. Initialization opens the canned record, the discharge record
 * and the two goal lists in that order and registers them through AddDataSource, under the names
 * the goal grids later use to report a change. On a save the overrides check the goals, commit
 * open grid edits and then discharge the incident if the box is checked; FDischarged and
 * FDischargedDocumentID keep a repeated save from doing it again.
 */
#include "Clinical/KalmoraDischargeSummaryModule.h"
#include "Clinical/KalmoraClinicalControls.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Finally.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraRecordsParts.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace KalmoraDischargeSummaryModuleLocal {

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString CannedSet = QStringLiteral("Document.Canned");
const QString SummarySet = QStringLiteral("Document.DischargeSummary");
// GoalGrid and OpenGoals must be given the same name for one list: the grid marks a change under
// it, and the dataset is registered under it.
const QString ShortTermSet = QStringLiteral("Document.ShortTermGoal");
const QString LongTermSet = QStringLiteral("Document.LongTermGoal");
// The document-name ID the document report prints this form under.
// The "Met" check of a goal row.
constexpr int MetColumn = 1;

TKMemo *Memo(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField)
{
    auto *m = KalmoraRecordsParts::Bound<TKMemo>(AParent, ASource, AName, AField);
    m->setMinimumHeight(60);
    return m;
}

TKComboBox *Combo(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField)
{
    auto *c = KalmoraRecordsParts::Bound<TKComboBox>(AParent, ASource, AName, AField);
    // A drop-down list takes no typed text, so the bound field gets its value from the items.
    c->SetStyle(kbsDropdownList);
    return c;
}

} // namespace KalmoraDischargeSummaryModuleLocal

namespace {
const TKalmoraModuleRegistrar<TKalmoraDischargeModule> DischargeModuleRegistrar;
}

TKalmoraDischargeSummaryModuleForm::TKalmoraDischargeSummaryModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDocumentModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraDischargeSummaryModuleForm"));
    setWindowTitle(QStringLiteral("DISCHARGE SUMMARY"));
    // The sources must exist before the Build methods run, because those hand the pointers to the
    // controls they create. They belong to the form as children, so nothing here deletes them.
    dsCannedDocument = new TKDataSource(this);
    dsCannedDocument->setObjectName(QStringLiteral("dsCannedDocument"));
    dsDischargeSummary = new TKDataSource(this);
    dsDischargeSummary->setObjectName(QStringLiteral("dsDischargeSummary"));
    dsShortTermGoal = new TDataSource(this);
    dsLongTermGoal = new TDataSource(this);
    lblDocDate->setText(QStringLiteral("Discharge Date:"));
    // The order of these calls is the order on the page, since they append to the same PageLayout.
    // The stretch comes last so that spare height collects below the controls and not between
    // them.
    BuildFindings();
    BuildReason();
    BuildGoals();
    BuildClosing();
    PageLayout()->addStretch(1);
}

void TKalmoraDischargeSummaryModuleForm::BuildFindings()
{
    using namespace KalmoraDischargeSummaryModuleLocal;
    // One row per framed memo: its frame title, object name, field and the form member that
    // receives it. A memo added here must also be returned by FramedMemos, or it stays editable
    // when the document turns read-only.
    const struct
    {
        const char *Title, *Name, *Field;
        TKMemo *TKalmoraDischargeSummaryModuleForm::*Memo;
    } framed[] = {
        {"Evaluation Objective Findings", "memEvaluationObjectiveFindings", "EVALUATION_OBJECTIVE_FINDINGS",
         &TKalmoraDischargeSummaryModuleForm::memEvaluationObjectiveFindings},
        {"Discharge Objective Findings", "memDischargeObjectiveFindings", "DISCHARGE_OBJECTIVE_FINDINGS",
         &TKalmoraDischargeSummaryModuleForm::memDischargeObjectiveFindings},
        {"Resolved Functional Outcomes", "memResolvedFunctionalOutcomes", "RESOLVED_FUNCTIONAL_OUTCOMES",
         &TKalmoraDischargeSummaryModuleForm::memResolvedFunctionalOutcomes},
        {"Unresolved Functional Outcomes", "memUnresolvedFunctionalOutcomes", "UNRESOLVED_FUNCTIONAL_OUTCOMES",
         &TKalmoraDischargeSummaryModuleForm::memUnresolvedFunctionalOutcomes},
    };
    for (const auto &f : framed) {
        auto *box = new QGroupBox(QString::fromLatin1(f.Title), pnlPage);
        auto *inside = new QVBoxLayout(box);
        // The pointer to member stores the new memo in the form's own field, so the loop fills
        // four different members.
        this->*f.Memo = Memo(box, dsDischargeSummary, f.Name, f.Field);
        inside->addWidget(this->*f.Memo);
        PageLayout()->addWidget(box);
    }
}

void TKalmoraDischargeSummaryModuleForm::BuildReason()
{
    using namespace KalmoraDischargeSummaryModuleLocal;
    auto *grid = new QGridLayout;
    // The picked category is kept in DISCHARGE_REASON2 and the free text in DISCHARGE_REASON1, so
    // the field numbers run against the order on the page. The items of this combo arrive at load
    // time, from the DISCHARGE_CATEGORY lookup.
    cbxDischargeReason = Combo(pnlPage, dsDischargeSummary, "cbxDischargeReason", "DISCHARGE_REASON2");
    memDischargeReason = Memo(pnlPage, dsDischargeSummary, "memDischargeReason", "DISCHARGE_REASON1");
    // The caption made for this memo further down is blank, so the accessible name gives a screen
    // reader the text that a sighted user takes from the row above.
    memDischargeReason->setAccessibleName(QStringLiteral("Reason for Discharge:"));
    cbxHomeExerciseProgram = Combo(pnlPage, dsDischargeSummary, "cbxHomeExerciseProgram", "HOME_EXERCISE_PROGRAM_ISSUED");
    cbxHomeExerciseProgram->SetItems(QStringList{QStringLiteral("Yes=Y"), QStringLiteral("No=N")});
    // This memo belongs to the canned record, as memCC does, while its neighbours in this grid are
    // bound to the discharge record.
    memRecommendation = Memo(pnlPage, dsCannedDocument, "memRecommendation", "RECOMMENDATION");
    grid->addWidget(KalmoraCaptionFor(cbxDischargeReason, QStringLiteral("Reason for Discharge:")), 0, 0);
    grid->addWidget(cbxDischargeReason, 0, 1);
    // The free text under the reason belongs to the same caption.
    grid->addWidget(KalmoraCaptionFor(memDischargeReason, QString()), 1, 0);
    grid->addWidget(memDischargeReason, 1, 1);
    grid->addWidget(KalmoraCaptionFor(cbxHomeExerciseProgram, QStringLiteral("Home Exercise Program  Issued:")), 2, 0);
    grid->addWidget(cbxHomeExerciseProgram, 2, 1);
    grid->addWidget(KalmoraCaptionFor(memRecommendation, QStringLiteral("Recommendations:")), 3, 0);
    grid->addWidget(memRecommendation, 3, 1);
    grid->setColumnStretch(1, 1);
    PageLayout()->addLayout(grid);
}

// Builds one goal list, which stays empty until OpenGoals puts a dataset behind ASource. The order
// in which the columns are added matters: the text becomes column 0 and the check column 1, which
// is the index MetColumn stands for.
TKDBGrid *TKalmoraDischargeSummaryModuleForm::GoalGrid(const char *AName, TDataSource *ASource,
                                                      const QString &ADataSetName)
{
    using namespace KalmoraDischargeSummaryModuleLocal;
    auto *grid = new TKDBGrid(pnlPage);
    grid->setObjectName(QString::fromLatin1(AName));
    grid->SetOptions({kgoHeader, kgoGrid, kgoNavigateCell, kgoColumnResizing});
    // The goals are the ones set earlier; here they are only marked met.
    grid->AutoAppendAtEof = false;
    grid->SetDBOptions({kdoBufferRecords});
    auto *text = grid->AddColumn<TKDBTextColumn>();
    text->SetFieldName(QStringLiteral("GOAL_TEXT"));
    text->Header()->SetCaption(QStringLiteral("Goal"));
    text->SetWidth(420);
    auto *met = grid->AddColumn<TKDBCheckBoxColumn>();
    met->SetFieldName(QStringLiteral("MET"));
    met->Header()->SetCaption(QStringLiteral("Met"));
    met->SetWidth(50);
    met->SetAlignment(taCenter);
    // A click or Space ticks a goal met; the goal's text stays as it was set.
    met->SetOptions(met->Options() - kcoCanSort + kcoCanEdit);
    text->SetOptions(text->Options() - kcoCanSort - kcoCanEdit);
    grid->SetDataSource(ASource);
    grid->setMinimumHeight(90);
    // The name is captured by value because the handler outlives this call. A change is reported
    // just for an accepted edit in the check column, so a refused tick leaves the dataset
    // unmarked.
    grid->OnEditAccept = [this, ADataSetName](QObject *, int ACol, int, QString &, bool &AAccept) {
        if (AAccept && ACol == MetColumn)
            MarkChanged(ADataSetName);
    };
    return grid;
}

void TKalmoraDischargeSummaryModuleForm::BuildGoals()
{
    using namespace KalmoraDischargeSummaryModuleLocal;
    grdShortTermGoal = GoalGrid("grdShortTermGoal", dsShortTermGoal, ShortTermSet);
    grdLongTermGoal = GoalGrid("grdLongTermGoal", dsLongTermGoal, LongTermSet);
    PageLayout()->addWidget(KalmoraCaptionFor(grdShortTermGoal, QStringLiteral("Short Term Goals:")));
    PageLayout()->addWidget(grdShortTermGoal);
    PageLayout()->addWidget(KalmoraCaptionFor(grdLongTermGoal, QStringLiteral("List Goals Met/Not Met:")));
    PageLayout()->addWidget(grdLongTermGoal);
}

void TKalmoraDischargeSummaryModuleForm::BuildClosing()
{
    using namespace KalmoraDischargeSummaryModuleLocal;
    auto *grid = new QGridLayout;
    // The signature date is bound to dsDocument, the source of the base form, so it does not
    // depend on the records that this form opens itself.
    edtSignatureDate = KalmoraRecordsParts::Bound<TKCalendarEdit>(pnlPage, dsDocument, "edtSignatureDate", "SIGNATURE_DATE");
    memCC = Memo(pnlPage, dsCannedDocument, "memCC", "CC");
    grid->addWidget(KalmoraCaptionFor(edtSignatureDate, QStringLiteral("Therapist Signature Date:")), 0, 0);
    grid->addWidget(edtSignatureDate, 0, 1);
    grid->addWidget(KalmoraCaptionFor(memCC, QStringLiteral("CC:")), 1, 0);
    grid->addWidget(memCC, 1, 1);
    grid->setColumnStretch(1, 1);
    PageLayout()->addLayout(grid);
    // The box is bound to no field. It is a request that AfterApply reads once the save is
    // through, so its state is neither loaded nor stored with the document.
    chkDischargeIncident = new TKCheckBox(pnlPage);
    chkDischargeIncident->setObjectName(QStringLiteral("chkDischargeIncident"));
    chkDischargeIncident->SetCaption(QStringLiteral("Discharge Incident"));
    // The minimum width is the caption's width in the current font plus 24 pixels for the box: a
    // caption of 110 pixels gives 134.
    chkDischargeIncident->setMinimumSize(chkDischargeIncident->fontMetrics().horizontalAdvance(
                                             QStringLiteral("Discharge Incident"))
                                             + 24,
                                         22);
    PageLayout()->addWidget(chkDischargeIncident);
}

// ---------------------------------------------------------------------------
// Loading: each record opens only when the one before it came back, so a
// missing record leaves the rest of the page unbound; the goal lists open
// each on its own.

void TKalmoraDischargeSummaryModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraDischargeSummaryModuleLocal;
    // The base runs first because the document IDs tested below are read after it has taken in the
    // module.
    TKalmoraDocumentModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // A reload of the same document keeps the mark: the box stays checked, and
    // the next save must not discharge the incident a second time.
    if (DocumentID() != FDischargedDocumentID)
        FDischarged = false;
    if (LoadedDocumentID() < 0)
        return;
    BeginUpdate();
    // Closes the update on every way out, including the early returns after a record that did not
    // open.
    TFinally done{[this] { EndUpdate(); }};
    if (!OpenRecord(QStringLiteral("CANNED_DOCUMENT"), CannedSet, dsCannedDocument))
        return;
    // The reasons are filled in before the discharge record is opened, so the combo already has
    // its items when the stored value reaches it.
    cbxDischargeReason->SetItems(VarToLines(
        CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"), {QStringLiteral("DISCHARGE_CATEGORY"), -1})));
    if (!OpenRecord(QStringLiteral("DISCHARGE_SUMMARY"), SummarySet, dsDischargeSummary))
        return;
    // The first argument goes to the query as Kind: 0 asks for the short term goals, 1 for the
    // long term ones. A missing list is passed over and does not stop the other.
    OpenGoals(0, ShortTermSet, dsShortTermGoal);
    OpenGoals(1, LongTermSet, dsLongTermGoal);
}

bool TKalmoraDischargeSummaryModuleForm::OpenRecord(const QString &AFunction, const QString &ADataSetName,
                                                    TKDataSource *ASource)
{
    using namespace KalmoraDischargeSummaryModuleLocal;
    // Names and values are parallel lists, matched by position. A null result means there is no
    // record, and the source then stays without a dataset; the caller uses the false to stop
    // loading.
    TDataSet *record = OpenQuery(Documentation, AFunction, {QStringLiteral("DocumentID")}, {DocumentID()});
    if (!record)
        return false;
    AddDataSource(ADataSetName, ASource, record);
    return true;
}

void TKalmoraDischargeSummaryModuleForm::OpenGoals(int AKind, const QString &ADataSetName, TDataSource *ASource)
{
    using namespace KalmoraDischargeSummaryModuleLocal;
    TDataSet *goals = OpenQuery(Documentation, QStringLiteral("DOCUMENT_GOAL_BYTERM"),
                                {QStringLiteral("DocumentID"), QStringLiteral("Kind")}, {DocumentID(), AKind});
    if (goals)
        AddDataSource(ADataSetName, ASource, goals);
}

// ---------------------------------------------------------------------------
// Saving

bool TKalmoraDischargeSummaryModuleForm::AcceptStatus(bool AProvider, const QString &ACode)
{
    // The goal check comes first and short-circuits: when today's goals are missing, the status is
    // refused and the base check is not run.
    return !TodaysGoalsMissing(ACode) && TKalmoraDocumentModuleForm::AcceptStatus(AProvider, ACode);
}

void TKalmoraDischargeSummaryModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    // The base may withdraw the permission, so AAllow is read after it. Calls that carry a dataset
    // name are left to the base; the call without one commits the edits still open in both grids,
    // so that a tick just made is part of the save.
    TKalmoraDocumentModuleForm::BeforeApply(ADataSetName, AAllow);
    if (!ADataSetName.isEmpty())
        return;
    if (AAllow)
        for (TKDBGrid *grid : {grdShortTermGoal, grdLongTermGoal})
            grid->ApplyChanges();
}

// The incident is discharged once per screen, after the first save with the
// box checked that reached the server: the end of a failed save is reported
// as allowed too, so the marks the failed dataset keeps tell it apart.
void TKalmoraDischargeSummaryModuleForm::AfterApply(const QString &ADataSetName, bool AAllowed)
{
    TKalmoraDocumentModuleForm::AfterApply(ADataSetName, AAllowed);
    if (!ADataSetName.isEmpty() || !AAllowed || IsModified())
        return;
    if (chkDischargeIncident->Checked() && !FDischarged)
        DischargeIncident();
}

void TKalmoraDischargeSummaryModuleForm::DischargeIncident()
{
    // Both marks are set ahead of the service call, so later saves of this document do not repeat
    // it, whatever the call returns. They are set for an ID of zero or less too, where no call is
    // made.
    FDischarged = true;
    FDischargedDocumentID = DocumentID();
    if (DocumentID() <= 0)
        return;
    // The answer is taken as a client number. Zero or less means there is no client to pass on,
    // and the outside services are then not told.
    const int client =
        VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("DischargeIncidentByDocument"), {DocumentID()}));
    if (client > 0 && KalmoraGlobalResources)
        KalmoraGlobalResources->OutsideServices().UpdateWiredClient(client, -1);
}

QList<TKMemo *> TKalmoraDischargeSummaryModuleForm::FramedMemos() const
{
    // Must name the same memos as the table in BuildFindings, as SetDocumentReadOnly reaches them
    // through this list.
    return {memEvaluationObjectiveFindings, memDischargeObjectiveFindings, memResolvedFunctionalOutcomes,
            memUnresolvedFunctionalOutcomes};
}

// The framed memos sit inside their frames, out of the base's reach.
void TKalmoraDischargeSummaryModuleForm::SetDocumentReadOnly(bool Value)
{
    TKalmoraDocumentModuleForm::SetDocumentReadOnly(Value);
    for (TKMemo *memo : FramedMemos())
        memo->SetReadOnly(Value);
    // The box has no data source that could lock it, so it is disabled here together with the
    // memos.
    chkDischargeIncident->setEnabled(!Value);
}
