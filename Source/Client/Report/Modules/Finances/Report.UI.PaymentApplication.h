// The payment application options: the payment date range and its basis,
// the details, the report type, sixteen lists and the description filter;
// the export is offered.
#pragma once

#include "Kit/Report.Modules.h"
#include "Modules/Finances/Report.UI.ReceivableOptions.h"

// Forward declarations are enough, as this header only holds and passes pointers; the full types
// are included where the controls are used.
class QCheckBox;
class QLineEdit;
class QRadioButton;
class TKCalendarEdit;
class TKalmoraCustomPaymentApplicationReport;

// The control pointers are null until the constructor has built the groups. The widgets belong to
// their Qt parents, so the form must not delete them through these members.
class TKalmoraPaymentApplicationReportModuleForm : public TKalmoraReceivableOptionsFormW
{
    Q_OBJECT
public:
    explicit TKalmoraPaymentApplicationReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QRadioButton *rbxByPaymentDate = nullptr;
    QRadioButton *rbxByApplicationDate = nullptr;
    QRadioButton *rbxByEntryDate = nullptr;
    QCheckBox *chkSummarizeByDesc = nullptr;
    QCheckBox *chkOnlySubTotals = nullptr;
    QCheckBox *chkIncludePerformedServices = nullptr;
    TKCalendarEdit *edtPerformedFrom = nullptr;
    TKCalendarEdit *edtPerformedTo = nullptr;
    QCheckBox *chkSplitTaxes = nullptr;
    QCheckBox *chkIncludeUnappliedPayments = nullptr;
    QCheckBox *chkShowClientPayments = nullptr;
    QCheckBox *chkShowPayorPayments = nullptr;
    QCheckBox *chkUsePredictiveValues = nullptr;
    QRadioButton *rbxShowApplicationDetails = nullptr;
    QRadioButton *rbxShowProviderSummaryOnly = nullptr;
    QCheckBox *chkProviderIndividually = nullptr;
    QCheckBox *chkIncludeAdjustments = nullptr;
    // Only the three lists particular to this report are declared; others, such as cbxPayor and
    // cbxProvider, are inherited.
    TKComboBox *cbxService = nullptr;
    TKComboBox *cbxProviderType = nullptr;
    TKComboBox *cbxTreatmentLocation = nullptr;
    QLineEdit *edtPaymentDesc = nullptr;

    // Gives false, with the report unchanged, when a date, list or location check fails.
    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    void edtStartDateChange();
    void chkIncludePerformedServicesClick();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    QWidget *BuildDateGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildListGroup();
    void FillLists();
    void UpdateControls();
    bool CheckDates();
    bool CheckOptions();
    void CopyOptions(TKalmoraCustomPaymentApplicationReport *AReport);
    // True only while view initialization sets dates and lists; UpdateControls does nothing in
    // that time.
    bool FUpdating = false;
};

// The code given here must match the one the form's constructor uses to look up its caption.
class TKalmoraPaymentApplicationReportModule
    : public TKalmoraTableReportModule<"M_404", TKalmoraPaymentApplicationReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
