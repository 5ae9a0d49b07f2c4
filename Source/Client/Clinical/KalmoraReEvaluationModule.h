// The re-evaluation: the current objective and functional status, the
// subjective status, the updated treatment plan and short-term goals, and
// the visit frequency.
#pragma once

#include "Clinical/KalmoraEvaluationModule.h"

class TKalmoraReEvaluationModuleForm : public TKalmoraEvaluationModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraReEvaluationModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKDataSource *dsReEvaluation = nullptr;
    TKMemo *memCurrentObject = nullptr;
    TKMemo *memSubjectiveStatus = nullptr;
    TKMemo *memTreatmentPlanComments = nullptr;


protected:
    std::vector<TOpenStep> OpenSteps() override;
};

class TKalmoraReEvaluationModule : public TKalmoraDocumentModule
{
    Q_OBJECT
public:
    using TKalmoraDocumentModule::TKalmoraDocumentModule;
    static QString ModuleName() { return QStringLiteral("M_0_S"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraReEvaluationModuleForm>(); }
};
