// The lumbar evaluation: the canned history and plan, posture, lumbar range
// of motion, functional tests, myotomes, the dermatomes under the reflexes
// and proprioception, the lumbar special tests and palpation, and the goals.
#pragma once

#include "Clinical/KalmoraEvaluationModule.h"

class TKalmoraLumbarEvaluationModuleForm : public TKalmoraEvaluationModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraLumbarEvaluationModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKDataSource *dsLumbarEvaluation = nullptr;
    TDataSource *dsPosture = nullptr;
    TDataSource *dsRangeOfMotion = nullptr;
    TDataSource *dsFunctionalTest = nullptr;
    TDataSource *dsMyotomes = nullptr;
    TDataSource *dsDermatomes = nullptr;
    TDataSource *dsSpecialTest = nullptr;
    TDataSource *dsPalpation = nullptr;
    TKDBGrid *grdPosture = nullptr;
    TKDBGrid *grdRangeOfMotion = nullptr;
    TKDBGrid *grdFunctionalTest = nullptr;
    TKDBGrid *grdMyotomes = nullptr;
    TKDBGrid *grdDermatomes = nullptr;
    TKDBGrid *grdSpecialTest = nullptr;
    TKDBGrid *grdPalpation = nullptr;


protected:
    std::vector<TOpenStep> OpenSteps() override;

private:
    void BuildSpread();
    void BuildMovement();
    void BuildNeurology();
    void BuildTests();
};

class TKalmoraLumbarEvaluationModule : public TKalmoraDocumentModule
{
    Q_OBJECT
public:
    using TKalmoraDocumentModule::TKalmoraDocumentModule;
    static QString ModuleName() { return QStringLiteral("M_0_R"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraLumbarEvaluationModuleForm>(); }
};
