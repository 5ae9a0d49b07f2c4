/*
 * Builds the re-evaluation page on top of the shared evaluation form. The constructor adds its
 * sections from top to bottom, and OpenSteps() names the data to open for the source its three
 * memos are bound to.
 */
#include "Clinical/KalmoraReEvaluationModule.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBGrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const TKalmoraModuleRegistrar<TKalmoraReEvaluationModule> ReEvaluationModuleRegistrar;
}

TKalmoraReEvaluationModuleForm::TKalmoraReEvaluationModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEvaluationModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraReEvaluationModuleForm"));
    setWindowTitle(QStringLiteral("RE-EVALUATION"));
    lblDocDate->setText(QStringLiteral("Re-Evaluation Date:"));
    // Has to exist before the first AddMemo call: the pointer is handed over as it stands, and
    // until here it is null.
    dsReEvaluation = new TKDataSource(this);
    dsReEvaluation->setObjectName(QStringLiteral("dsReEvaluation"));
    QGridLayout *grid = Section();
    memCurrentObject = AddMemo(grid, QStringLiteral("Current Objective && Functional Status:"), dsReEvaluation,
                               "memCurrentObject", "CURRENT_OBJECT");
    memSubjectiveStatus =
        AddMemo(grid, QStringLiteral("Subjective Status:"), dsReEvaluation, "memSubjectiveStatus", "SUBJECTIVE_STATUS");
    BuildGoals(QStringLiteral("Updated Short Term Goals"), false);
    grid = Section();
    memTreatmentPlanComments = AddMemo(grid, QStringLiteral("Updated Treatment Plan:"), dsReEvaluation,
                                       "memTreatmentPlanComments", "TREATMENTPLAN_COMMENTS");
    BuildFrequency(grid);
    BuildClosing();
    // The stretch comes last so that spare height gathers below the sections instead of spreading
    // them apart.
    PageLayout()->addStretch(1);
}

std::vector<TKalmoraEvaluationModuleForm::TOpenStep> TKalmoraReEvaluationModuleForm::OpenSteps()
{
    // A single step, on the same data source that the constructor gave the memos.
    return {
        {QStringLiteral("RE_EVALUATION"), QStringLiteral("Document.ReEvaluation"), dsReEvaluation},
    };
}

