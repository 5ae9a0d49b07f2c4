// The discharge summary: the built-in document form that closes a course of
// treatment. Besides the shared canned record it keeps the objective findings
// at evaluation and at discharge, the functional outcomes reached and not
// reached, the reason for discharge and the goals marked met; its "Discharge
// Incident" box discharges the document's incident with the next good save.
#pragma once

#include "Clinical/KalmoraDocumentModule.h"

class QGroupBox;
class TDataSource;
class TKCheckBox;
class TKDBGrid;
class TKMemo;

class TKalmoraDischargeSummaryModuleForm : public TKalmoraDocumentModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraDischargeSummaryModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKDataSource *dsCannedDocument = nullptr;
    TKDataSource *dsDischargeSummary = nullptr;
    TDataSource *dsShortTermGoal = nullptr;
    TDataSource *dsLongTermGoal = nullptr;
    TKMemo *memEvaluationObjectiveFindings = nullptr;
    TKMemo *memDischargeObjectiveFindings = nullptr;
    TKMemo *memResolvedFunctionalOutcomes = nullptr;
    TKMemo *memUnresolvedFunctionalOutcomes = nullptr;
    TKComboBox *cbxDischargeReason = nullptr;
    TKMemo *memDischargeReason = nullptr;
    TKComboBox *cbxHomeExerciseProgram = nullptr;
    TKMemo *memRecommendation = nullptr;
    TKDBGrid *grdShortTermGoal = nullptr;
    TKDBGrid *grdLongTermGoal = nullptr;
    TKCalendarEdit *edtSignatureDate = nullptr;
    TKMemo *memCC = nullptr;
    TKCheckBox *chkDischargeIncident = nullptr;
    // The incident was discharged from this screen already.
    bool FDischarged = false;
    int FDischargedDocumentID = 0;

    bool AcceptStatus(bool AProvider, const QString &ACode) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void AfterApply(const QString &ADataSetName, bool AAllowed) override;
    void SetDocumentReadOnly(bool Value) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    void BuildFindings();
    void BuildReason();
    void BuildGoals();
    void BuildClosing();
    TKDBGrid *GoalGrid(const char *AName, TDataSource *ASource, const QString &ADataSetName);
    bool OpenRecord(const QString &AFunction, const QString &ADataSetName, TKDataSource *ASource);
    void OpenGoals(int AKind, const QString &ADataSetName, TDataSource *ASource);
    void DischargeIncident();
    QList<TKMemo *> FramedMemos() const;
};

class TKalmoraDischargeModule : public TKalmoraDocumentModule
{
    Q_OBJECT
public:
    using TKalmoraDocumentModule::TKalmoraDocumentModule;
    static QString ModuleName() { return QStringLiteral("M_0_T"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraDischargeSummaryModuleForm>(); }
};
