// The client record's "Statistics" incident page: the incident's key dates
// and functionality level (on the incident row, "Client.Incident") and its
// ordered diagnoses ("Client.Incident.Statistics"), kept until the screen's
// next save; deleting archives the flagged rows at once.
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraRecordsParts.h"
#include "Records/KalmoraICD9ToICD10Dialog.h"

#include "KalmoraClasses.User.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraImageTable.h"
#include "Shell/KalmoraResources.h"
#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraDiagnosisGrid.h"
#include "Records/KalmoraDialognosisRecurrenceDialog.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace KalmoraClientDetailModuleDiagnoses {

// Loading the diagnosis rows and marking them changed both use this name, so the two must stay the
// same.
const QString StatisticsName = QStringLiteral("Client.Incident.Statistics");
constexpr int ICD9ToICD10Right = KalmoraActionRights::ConvertICD9ToICD10;

} // namespace KalmoraClientDetailModuleDiagnoses

// The order matters: the toolbar needs the action list, and BindDiagnosisGrid needs both the grid
// and the contact date editor made in the key dates column. The actions are built before the grid
// exists, but their handlers read the members only when they run.
void TKalmoraClientDetailModuleForm::BuildStatisticsPage()
{
    QWidget *page = tshStatistics;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(BuildKeyDatesColumn());

    auto *diagnoses = new QGroupBox(QStringLiteral("Injuries && Diagnoses"), page);
    diagnoses->setObjectName(QStringLiteral("grpDiagnoses"));
    auto *column = new QVBoxLayout(diagnoses);
    BuildDiagnosisActions();
    // Nine picture numbers for the nine actions of BuildDiagnosisActions; when an action is added,
    // removed or moved there, check this array too.
    const int pictures[] = {0, 2, 3, 4, 5, 6, 11, 10, 7};
    auto *toolbar = KalmoraRecordsParts::PictureToolBar(diagnoses, "tbrDiagnoses", actIncidentDiagnosis, pictures);
    column->addWidget(toolbar);
    dsDiagnoses = new TDataSource(this);
    grdDiagnoses = new TKDBGrid(diagnoses);
    grdDiagnoses->setObjectName(QStringLiteral("grdDiagnoses"));
    column->addWidget(grdDiagnoses, 1);
    auto *right = new QVBoxLayout;
    // Stretch factors 2 and 1 give the diagnoses about two thirds of the height and the measures
    // the rest.
    right->addWidget(diagnoses, 2);
    right->addWidget(BuildMeasuresGroup(page), 1);
    row->addLayout(right, 1);
    BindDiagnosisGrid();
}

// The incident's key dates, each a bound calendar, and its functionality level.
QVBoxLayout *TKalmoraClientDetailModuleForm::BuildKeyDatesColumn()
{
    QWidget *page = tshStatistics;
    // Each editor is bound to dsIncident, so a date edited here changes the incident row and not
    // the diagnosis rows.
    const auto date = [this](QWidget *AParent, const char *AName, const char *AField) {
        auto *e = new TKCalendarEdit(AParent);
        e->setObjectName(QString::fromLatin1(AName));
        e->SetDataSource(dsIncident);
        e->SetFieldName(QString::fromLatin1(AField));
        return e;
    };

    auto *left = new QVBoxLayout;
    auto *dates = new QGroupBox(QStringLiteral("Key Dates"), page);
    {
        auto *g = new QGridLayout(dates);
        // The member is assigned within the call that places the editor, here and for the other
        // dates.
        KalmoraRecordsParts::Labelled(g, 0, QStringLiteral(" Injury Date"), edtInjuryDate = date(dates, "edtInjuryDate", "INJURY_DATE"));
        KalmoraRecordsParts::Labelled(g, 1, QStringLiteral(" Contact Date"), edtContactDate = date(dates, "edtContactDate", "CONTACT_DATE"));
        KalmoraRecordsParts::Labelled(g, 2, QStringLiteral(" Assessment Date"),
                 edtAssessmentDate = date(dates, "edtAssessmentDate", "ASSESSMENT_DATE"));
        chkGradualOnset = new TKCheckBox(dates);
        chkGradualOnset->setObjectName(QStringLiteral("chkGradualOnset"));
        chkGradualOnset->SetCaption(QStringLiteral("Gradual Onset"));
        // The minimum width follows the font: a caption 80 pixels wide gives 104, leaving 24 for
        // the box and its spacing.
        chkGradualOnset->setMinimumSize(chkGradualOnset->fontMetrics().horizontalAdvance(QStringLiteral("Gradual Onset")) + 24,
                                        22);
        chkGradualOnset->SetDataSource(dsIncident);
        chkGradualOnset->SetFieldName(QStringLiteral("GRADUAL_ONSET"));
        // Takes grid row 3, which the labelled dates leave free, in the second column.
        g->addWidget(chkGradualOnset, 3, 1);
        KalmoraRecordsParts::Labelled(g, 4, QStringLiteral(" Last Doctor Visit"),
                 edtLastDoctorVisit = date(dates, "edtLastDoctorVisit", "LAST_DOCTOR_VISIT"));
        KalmoraRecordsParts::Labelled(g, 5, QStringLiteral(" Next Doctor Visit"),
                 edtNextDoctorVisit = date(dates, "edtNextDoctorVisit", "NEXT_DOCTOR_VISIT"));
        KalmoraRecordsParts::Labelled(g, 6, QStringLiteral(" Next Eval Due Date"),
                 edtNextEvalDueDate = date(dates, "edtNextEvalDueDate", "NEXT_EVALUATION_DUEDATE"));
        KalmoraRecordsParts::Labelled(g, 7, QStringLiteral(" Last XRay Date"), edtLastXRayDate = date(dates, "edtLastXRayDate", "LAST_XRAY_DATE"));
    }
    left->addWidget(dates);
    auto *other = new QGroupBox(QStringLiteral("Other"), page);
    {
        auto *g = new QGridLayout(other);
        cbxFunctionalityLevel = new TKComboBox(other);
        cbxFunctionalityLevel->setObjectName(QStringLiteral("cbxFunctionalityLevel"));
        cbxFunctionalityLevel->SetStyle(kbsDropdownList);
        cbxFunctionalityLevel->SetDataSource(dsIncident);
        // Bound here while the list is still empty; LoadIncidentStatistics fills in the levels and
        // then refreshes the row.
        cbxFunctionalityLevel->SetFieldName(QStringLiteral("FUNCTIONALITYLEVEL_ID"));
        KalmoraRecordsParts::Labelled(g, 0, QStringLiteral(" Functionality Level"), cbxFunctionalityLevel);
    }
    left->addWidget(other);
    // Takes up the spare height, so that both boxes stay at the top.
    left->addStretch();
    return left;
}

// Each row of the table ties an action member to its name, its hint, the test that enables it and
// the handler that runs it. For Flag, the first argument says whether to flag or unflag, and the
// second whether that goes for all rows or the current one.
void TKalmoraClientDetailModuleForm::BuildDiagnosisActions()
{
    using namespace KalmoraClientDetailModuleDiagnoses;
    const auto editable = [this] { return Granted(TKalmoraClientDetailModule::ID(), KALMORA_PERMISSION_EDIT, -1); };
    // The data set is tested before the grid is asked whether it is empty, so flagging stays
    // disabled until rows have been loaded.
    const auto listed = [this] { return GetIncidentID() > 0 && grdDiagnoses->IsDataSetAvailable() && !grdDiagnoses->IsEmpty(); };
    // Captures editable by copy, since the test runs long after this method has returned. A move
    // needs the focus in the grid, room in that direction (true is down) and the right to edit.
    const auto movable = [=, this](bool ADown) { return grdDiagnoses->hasFocus() && Diagnoses->CanMove(ADown) && editable(); };
    actIncidentDiagnosis = new TCustomActionList(this);
    AddActionRows(
        actIncidentDiagnosis,
        {
            {&actNewDiagnosis, "actNewDiagnosis", "New incident diagnosis", nullptr, -1,
             [this] { return GetIncidentID() >= 1 && Offers(KalmoraScreenActions::ClientNewDiagnosis); },
             [this] {
                 // The diagnosis grid must know the incident before the row is added to it.
                 Diagnoses->IncidentID = GetIncidentID();
                 grdDiagnoses->AddRow(1, nullptr, true);
                 // Marks the diagnoses as changed, so the new row goes out with the next save.
                 Diagnoses->OnChanged();
             }},
            {&actSelectDiagnosis, "actSelectDiagnosis", "Flag current incident diagnosis", nullptr, -1, listed,
             [this] { Diagnoses->Flag(true, false); }},
            {&actDeselectDiagnosis, "actDeselectDiagnosis", "Unflag current incident diagnosis", nullptr, -1, listed,
             [this] { Diagnoses->Flag(false, false); }},
            {&actSelectAllDiagnosis, "actSelectAllDiagnosis", "Flag all incident diagnosis", nullptr, -1, listed,
             [this] { Diagnoses->Flag(true, true); }},
            {&actDeselectAllDiagnosis, "actDeselectAllDiagnosis", "Unflag all incident diagnosis", nullptr, -1, listed,
             [this] { Diagnoses->Flag(false, true); }},
            {&actICD9ToICD10, "actICD9ToICD10", "ICD9 to ICD10 Conversion", nullptr, -1,
             [this] { return GetIncidentID() > 0 && Granted(ICD9ToICD10Right, KALMORA_PERMISSION_ACCESS, -1); },
             [this] { ConvertICD9ToICD10(); }},
            {&actMoveDownDiagnosis, "actMoveDownDiagnosis", "Move diagnostic code down", nullptr, -1,
             [=] { return movable(true); }, [this] { Diagnoses->Move(true); }},
            {&actMoveUpDiagnosis, "actMoveUpDiagnosis", "Move diagnostic code up", nullptr, -1,
             [=] { return movable(false); }, [this] { Diagnoses->Move(false); }},
            {&actDeleteIncidentDiagnosis, KalmoraScreenActions::ClientDeleteDiagnoses.Action,
             "Delete selected incident diagnosis", nullptr, -1,
             [this] {
                 // Needs at least one flagged row, not just a current one, and the action must be
                 // offered for the incident's office.
                 return GetIncidentID() >= 1 && FSelection->Count() > 0
                        && Offers(KalmoraScreenActions::ClientDeleteDiagnoses, IncidentOffice());
             },
             [this] { DeleteIncidentDiagnoses(); }},
        });
}

// The diagnosis grid's questions and dialogs, and the contact date that names the incident.
void TKalmoraClientDetailModuleForm::BindDiagnosisGrid()
{
    // Shares FSelection with the form: DeleteIncidentDiagnoses archives what that selection holds.
    Diagnoses = new TKalmoraDiagnosisGrid(grdDiagnoses, FSelection.get(), this);
    Diagnoses->CallFunc = [this](const QString &AService, const QString &AFunc, const QVariantList &Args) {
        return CallFunc(AService, AFunc, Args);
    };
    // The handler, when set, answers in place of the confirmation; the recurrence choice below
    // works the same way.
    Diagnoses->AskDelisted = [this] {
        return OnDelistedQuestion ? OnDelistedQuestion() : TKalmoraDiagnosisGrid::ConfirmDelisted();
    };
    // The ID and the letter are references, so the handler or the dialog passes its choice back
    // through them.
    Diagnoses->ChooseRecurrence = [this](int ADiagnosisID, int &AID, QString &ALetter) {
        if (OnRecurrenceDialog) {
            OnRecurrenceDialog(ADiagnosisID, AID, ALetter);
            return;
        }
        TKalmoraDialognosisRecurrenceDialogForm dialog(this, this);
        dialog.Execute(ADiagnosisID, AID, ALetter);
    };
    // Without an incident there is nothing to save, so nothing is marked.
    Diagnoses->OnChanged = [this] {
        if (GetIncidentID() > 0)
            MarkChanged(KalmoraClientDetailModuleDiagnoses::StatisticsName);
    };
    edtContactDate->OnChange = [this](QObject *) {
        // Dates put into the editor while a page is loading are not user edits and must not be
        // written back.
        if (IsUpdating())
            return;
        // The new date has to reach the incident row before the selector item that shows it is
        // refreshed.
        dsIncident->ApplyChanges();
        RefreshIncidentSelectorItem();
    };
}

// Fills the page for the current incident; deleting and converting diagnoses also end here to show
// the new state.
void TKalmoraClientDetailModuleForm::LoadIncidentStatistics()
{
    using namespace KalmoraClientDetailModuleDiagnoses;
    // Flags refer to the rows about to be replaced, so they are dropped first.
    ClearAllSelections();
    if (QPushButton *b = IncidentPageButton(2))
        b->setChecked(true);
    if (!Module())
        return;
    // Held until the method returns, so that the refresh below does not set off the contact date's
    // OnChange handler as if the user had typed.
    TPageUpdating updating(this);
    Diagnoses->IncidentID = GetIncidentID();
    Diagnoses->FillLists(KalmoraPracticeCountry());
    cbxFunctionalityLevel->SetItems(VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("LevelOfFunactionality"))));
    // The level list came after the row: show the row's level again.
    dsIncident->Refresh();
    // The measures are loaded only when the diagnosis rows could be shown.
    if (ShowIncidentRows(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_DIAGNOSIS"), StatisticsName, dsDiagnoses,
                         grdDiagnoses))
        LoadIncidentMeasures();
}

// Sends what is pending, archives the flagged rows in a single call, then reloads the page.
void TKalmoraClientDetailModuleForm::DeleteIncidentDiagnoses()
{
    // Each delete of the record's rows reads its page anew: what waits
    // unsaved on any page goes first, and nothing is archived while it
    // cannot.
    if (!SendChanges())
        return;
    // Counted again here because sending the changes came in between. Flagged entries 12 and 15
    // travel as one text, "12,15".
    if (FSelection->Count() > 0)
        CallAction(KalmoraScreenActions::ClientDeleteDiagnoses, QLatin1String(KalmoraServiceNames::Housekeeping),
                   QLatin1String(KalmoraFunctionNames::ArchiveRecord),
                   {QLatin1String(KalmoraRecordTags::IncidentDiagnosis), FSelection->ToQStringList().join(QLatin1Char(','))});
    ClearAllSelections();
    LoadIncidentStatistics();
}

// The dialog gets only the incident's ID, so edits still waiting on the screen are applied before
// it opens.
void TKalmoraClientDetailModuleForm::ConvertICD9ToICD10()
{
    ApplyChanges();
    // The incident is read after the changes were applied, and without one no dialog opens.
    if (GetIncidentID() <= 0)
        return;
    const bool converted = Seams::Call(
        ICD9ToICD10Dialog,
        [](TKalmoraModuleForm *AForm, int AIncidentID) {
            TKalmoraICD9ToICD10DialogForm dialog(AForm, AForm);
            return dialog.Execute(AIncidentID);
        },
        this, GetIncidentID());
    // When nothing was converted, the grid and its flags stay as they are.
    if (converted)
        LoadIncidentStatistics();
}
