// The general physical/occupational therapy evaluation: the canned history
// and plan, the examination (palpation, sensation, skin and edema, posture,
// reflexes, tone, balance and stance times), strength with or without the
// two sides, range of motion, functional tests and the goals.
#pragma once

#include "Clinical/KalmoraEvaluationModule.h"

class TKalmoraGeneralEvaluationModuleForm : public TKalmoraEvaluationModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraGeneralEvaluationModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKDataSource *dsGeneralEvaluation = nullptr;
    TDataSource *dsStrength = nullptr;
    TDataSource *dsRangeOfMotion = nullptr;
    TDataSource *dsFunctionalTest = nullptr;
    // The strength grid of documents made before the two sides were kept.
    TKDBGrid *grdStrengthOld = nullptr;
    TKDBGrid *grdStrength = nullptr;
    QWidget *pnlStrengthSides = nullptr;
    QLabel *lblLeft = nullptr;
    QLabel *lblRight = nullptr;
    TKDBGrid *grdRangeOfMotion = nullptr;
    TKDBGrid *grdFunctionalTest = nullptr;


protected:
    std::vector<TOpenStep> OpenSteps() override;

private:
    void BuildExamination();
    void BuildReflexes();
    void BuildBalance();
    void BuildGrids();
    // Shows the strength grid the document's style asks for.
    void ChooseStrengthGrid();
    void PlaceSideTitles(int AGridLeft);
};

class TKalmoraGeneralEvaluationModule : public TKalmoraDocumentModule
{
    Q_OBJECT
public:
    using TKalmoraDocumentModule::TKalmoraDocumentModule;
    static QString ModuleName() { return QStringLiteral("M_0_P"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraGeneralEvaluationModuleForm>(); }
};
