// The "Discharge Incident" dialog module ("M_X_2", 21140): discharges one or
// all active incidents of a client and, when the incident reports its
// functional status, posts the functional reporting fees as charges through
// the incident's billing rules. The opener hears of a successful OK through
// event (21140, 1).
#pragma once

#include "Shell/KalmoraDialogModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QStringList>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TDataSet;
class TDataSource;
class TKCalendarEdit;
class TKCheckBox;
class TKComboBox;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKMemo;
class QWidget;

class TKalmoraDischargeIncidentDialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraDischargeIncidentDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraDischargeIncidentDialogModuleForm() override;

    QLabel *lblTitle = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    TKCalendarEdit *edtDischargeStartDate = nullptr;
    TKCalendarEdit *edtDischargeDate = nullptr;
    TKComboBox *cbxDischargeStatus = nullptr;
    TKMemo *edtDischargeComment = nullptr;
    TKComboBox *cbxDischargeProvider = nullptr;
    QGroupBox *grpFunctionalFees = nullptr;
    TKDBGrid *grdFunctionalFees = nullptr;
    TDataSource *dsFunctionalFees = nullptr;
    TKDBComboBoxColumn *colModifier = nullptr;
    QLabel *lblBillingProvider = nullptr;
    TKComboBox *cbxBillingProvider = nullptr;
    TKCheckBox *chkDeleteFutureAppointments = nullptr;
    TKCheckBox *chkNoFurtherContact = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // The view's filling for a client and incident (the module's contexts).
    void LoadDischarge(int AClientID, int AIncidentID);
    void IncidentChanged();
    void LoadFunctionalFees(int AIncidentID);
    // OK: the checks, the discharge and the fee posting; true when the dialog closed.
    bool DischargeIncident();
    // The client height the dialog takes: 350 without fees, 598 with them.
    int ClientHeight() const { return FClientHeight; }
    int CheckResult() const { return FResult; }
    TDataSet *FunctionalFees() const { return FDischargeFuncDataSet.get(); }
    // The posting's rules, shared with the measure entry
    // (TKalmoraReportingFeePoster).
    static QStringList ChargeModifiers(const QStringList &AIncidentModifiers, const QString &ARowModifier);
    static QString FeeDisallowedText(const QString &AServerMessage);

    // Questions ("Continue"/"Yes": true) and hints; tests answer them.
    std::function<bool(const QString &AInstruction, bool AContinue)> OnQuestion;
    std::function<void(QWidget *AControl, const QString &AMessage)> OnHint;
    std::function<void(const QString &ATitle, const QString &AInstruction, const QString &AContent)> OnWarning;

private:
    void BuildDischargeFields(QVBoxLayout *ARoot);
    void BuildFunctionalFeesGroup(QVBoxLayout *ARoot);
    void BuildBillingAndButtons(QVBoxLayout *ARoot);
    bool Ask(const QString &AInstruction, bool AContinue);
    void Hint(QWidget *AControl, const QString &AMessage);
    void Warn(const QString &ATitle, const QString &AInstruction, const QString &AContent);
    // Posts the fees with a modifier; false when posting stopped early.
    bool PostFunctionalFees(int AIncidentID, QStringList &AFailedFees);
    void CloseWith(int AResult);
    void ApplyHeight();

    int FClientID = -1;
    int FResult = -1;
    int FClientHeight = 350;
    QString FModifier1, FModifier2, FModifier3, FModifier4;
    std::unique_ptr<TDataSet> FDischargeFuncDataSet;
};

class TKalmoraDischargeIncidentModule : public TKalmoraDialogModule
{
    Q_OBJECT
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static int ID() { return KalmoraActionRights::DischargeIncident; }
    static QString ModuleName() { return QStringLiteral("M_X_2"); }
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraDischargeIncidentDialogModuleForm>();
    }
    int FClientID = 0;
    int FIncidentID = 0;
};
