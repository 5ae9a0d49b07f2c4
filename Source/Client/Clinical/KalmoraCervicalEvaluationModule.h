// The cervical evaluation: the canned history and plan, posture, cervical
// range of motion, myotomes and dermatomes, reflexes, coordination and the
// cervical special tests, with the functional tests and goals.
#pragma once

#include "Clinical/KalmoraEvaluationModule.h"

class TKalmoraCervicalEvaluationModuleForm : public TKalmoraEvaluationModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCervicalEvaluationModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKDataSource *dsCervicalEvaluation = nullptr;
    TDataSource *dsPosture = nullptr;
    TDataSource *dsRangeOfMotion = nullptr;
    TDataSource *dsMyotomes = nullptr;
    TDataSource *dsDermatomes = nullptr;
    TDataSource *dsFunctionalTest = nullptr;
    TKDBGrid *grdPosture = nullptr;
    TKDBGrid *grdRangeOfMotion = nullptr;
    TKDBGrid *grdMyotomes = nullptr;
    TKDBGrid *grdDermatomes = nullptr;
    TKDBGrid *grdFunctionalTest = nullptr;


protected:
    std::vector<TOpenStep> OpenSteps() override;

private:
    void BuildSpread();
    void BuildMovement();
    void BuildNeurology();
    void BuildSpecialTests();
};

class TKalmoraCervicalEvaluationModule : public TKalmoraDocumentModule
{
    Q_OBJECT
public:
    using TKalmoraDocumentModule::TKalmoraDocumentModule;
    static QString ModuleName() { return QStringLiteral("M_0_Q"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraCervicalEvaluationModuleForm>(); }
};
