// The revenue report options: the period (by service or entry date), the
// report type and order, provider and location basis, the detail switches
// and twenty-one filter lists, some run one batch per provider or payor;
// Preview, Print, Email, Fax and Export (not for a batch-by-batch run).
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

#include <array>

class QCheckBox;
class QPainter;
class QRadioButton;
class TKCalendarEdit;

class TKalmoraRevenueReportModuleForm : public TKalmoraReportOptionDialogModuleFormW
{
    Q_OBJECT
public:
    explicit TKalmoraRevenueReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QRadioButton *rbxByServiceDate = nullptr;
    QRadioButton *rbxByEntryDate = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    TKCalendarEdit *edtStartFrom = nullptr;
    TKCalendarEdit *edtEndTo = nullptr;
    TKComboBox *cbxReportType = nullptr;
    TKComboBox *cbxDisplayOrder = nullptr;
    QRadioButton *rbxTreatingProvider = nullptr;
    QRadioButton *rbxBillingProvider = nullptr;
    QRadioButton *rbxServiceLocation = nullptr;
    QRadioButton *rbxTreatmentLocation = nullptr;
    QCheckBox *chkShowDeletedItems = nullptr;
    QCheckBox *chkShowDiagnosisInfo = nullptr;
    QCheckBox *chkShowFinancials = nullptr;
    QCheckBox *chkExcludeDischargedIncidents = nullptr;
    QCheckBox *chkIncludeSalesTaxes = nullptr;
    QCheckBox *chkActualDuration = nullptr;
    QCheckBox *chkSplitFeeInfo = nullptr;
    QCheckBox *chkIncludeNoChargeItemsOnly = nullptr;
    QCheckBox *chkUsePredictiveValues = nullptr;
    QCheckBox *chkShowBillingProvider = nullptr;
    QCheckBox *chkShowUser = nullptr;
    QCheckBox *chkRespectMaxDurations = nullptr;
    QCheckBox *chkHideEntryDate = nullptr;
    QCheckBox *chkHideCountInfo = nullptr;
    QCheckBox *chkIncludeComments = nullptr;
    QCheckBox *chkUseActualFeeCode = nullptr;
    TKComboBox *cbxService = nullptr;
    QCheckBox *chkProviderIndividually = nullptr;
    QCheckBox *chkIncludeProducts = nullptr;
    QCheckBox *chkPayorIndividually = nullptr;
    QCheckBox *chkOnePagePerClient = nullptr;
    TKComboBox *cbxServiceLocation = nullptr;
    TKComboBox *cbxReferralSource = nullptr;
    TKComboBox *cbxProviderType = nullptr;
    TKComboBox *cbxTreatmentLocation = nullptr;
    TKComboBox *cbxDiagnosticCode = nullptr;
    TKComboBox *cbxBodyPart = nullptr;
    TKComboBox *cbxDurationType = nullptr;
    TKComboBox *cbxPackage = nullptr;
    TKComboBox *cbxBillingStatus = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    void rbxByEntryDateClick();
    void chkProviderIndividuallyClick();
    void chkPayorIndividuallyClick();
    void cbxServiceChange();
    void cbxFeeTypeChange();
    // The Export action: never for a batch-by-batch run.
    void actlstReportUpdate();
    // The image of a referral source line: the category heading it follows.
    int ReferralSourceImageIndex(int APosition) const;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    // A run gives every action back: Export keeps its rule.
    void EndReport() override;

private:
    // For a heading line of value v (-5 to -1), element -v-1: its position.
    std::array<int, 5> FCategoryImageID{};
    bool FUpdating = false;

    QWidget *BuildDateGroup();
    QWidget *BuildTypeGroup();
    QWidget *BuildBasisGroups();
    QWidget *BuildDetailsGroup();
    QWidget *BuildShowGroup();
    void ConnectHandlers();
    void FillLists();
    void UpdateControls();
    void LoadServicesByFeeType();
    void MapReferralCategories();
    void DrawReferralSource(QPainter &ACanvas, int AIndex, bool ASelected, const QRect &ARect, int &AImageIndex,
                            bool &AHandled);
    bool CheckOptions();
};

class TKalmoraRevenueReportModule : public TKalmoraTableReportModule<"M_412", TKalmoraRevenueReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
