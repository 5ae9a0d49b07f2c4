// The payment journal options: the period (taking place or entered, with the
// span the payments occurred in), the report type, the detail switches and
// twelve filter lists; Preview and Print.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class TKCalendarEdit;

class TKalmoraPaymentJournalReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPaymentJournalReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    QRadioButton *rbxByServiceDate = nullptr;
    QRadioButton *rbxByEntryDate = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    TKCalendarEdit *edtStartFrom = nullptr;
    TKCalendarEdit *edtEndTo = nullptr;
    QRadioButton *rbxShowDetailsAndSummary = nullptr;
    QRadioButton *rbxShowSummaryOnly = nullptr;
    QRadioButton *rbxShowProviderSummaryOnly = nullptr;
    QCheckBox *chkShowDeletedPayments = nullptr;
    QCheckBox *chkShowClientPayments = nullptr;
    QCheckBox *chkShowPayorPayments = nullptr;
    QCheckBox *chkShowPayments = nullptr;
    QCheckBox *chkShowAdjustments = nullptr;
    QCheckBox *chkSummarizeByDesc = nullptr;
    QCheckBox *chkShowReversalsOnly = nullptr;
    QCheckBox *chkShowPaymentMethodTotals = nullptr;
    QCheckBox *chkShowUserAndStamp = nullptr;
    QLineEdit *edtPaymentDesc = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // Which controls can be used follows the date type, report type and switches.
    void UpdateControls();
    void rbxByEntryDateClick();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    bool FUpdating = false;
    void BuildGeneralPage();
    QWidget *BuildDateGroup();
    QWidget *BuildTypeGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildShowGroup();
    void ConnectChanges();
    bool CheckDates();
    bool CheckOptions();
};

class TKalmoraPaymentJournalReportModule
    : public TKalmoraTableReportModule<"M_405", TKalmoraPaymentJournalReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
