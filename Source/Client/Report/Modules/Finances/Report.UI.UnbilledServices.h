// The unbilled services options: the as-of, up-until and prior-to dates, the
// report type, the details, the display order and the contact-log
// category, provider, payor, network, location, division and zone lists.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class QRadioButton;
class TKCalendarEdit;

// The pointers start null and are set while the constructor runs. The widgets belong to their Qt
// parents, so this class must not delete them. The list boxes used by the methods are inherited
// and not declared here.
class TKalmoraUnbilledServicesReportModuleForm : public TKalmoraReportOptionDialogModuleFormW
{
    Q_OBJECT
public:
    explicit TKalmoraUnbilledServicesReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCalendarEdit *edtAsOfDate = nullptr;
    // One of an exclusive pair: ticked gives DateType 1, otherwise 2.
    QRadioButton *rbxByServiceDate = nullptr;
    QRadioButton *rbxByEntryDate = nullptr;
    TKCalendarEdit *edtUpUntilDate = nullptr;
    TKCalendarEdit *edtPriorToDate = nullptr;
    QRadioButton *rbxShowDetailsAndSummary = nullptr;
    // ApplyOptions reads this button for ShowSummaryOnly, while UpdateControls reads its partner
    // to enable the detail options.
    QRadioButton *rbxShowSummaryOnly = nullptr;
    QCheckBox *chkShowClientServices = nullptr;
    QCheckBox *chkShowPayorServices = nullptr;
    QCheckBox *chkUsePredictiveValues = nullptr;
    QCheckBox *chkSplitTaxes = nullptr;
    QCheckBox *chkShowDiagnosisInfo = nullptr;
    QCheckBox *chkShowClientNotes = nullptr;
    QCheckBox *chkIncludeZeroCharges = nullptr;
    QCheckBox *chkExcludeCompletedTasks = nullptr;
    QCheckBox *chkShowBillingRuleNotes = nullptr;
    QCheckBox *chkOnlyNoneInvoiceClients = nullptr;
    QCheckBox *chkOnlyUnsignedCharges = nullptr;
    QCheckBox *chkUseActualFeeCode = nullptr;
    QRadioButton *rbxShowByPayor = nullptr;
    QRadioButton *rbxShowByClient = nullptr;
    // Sits beside the provider list and is enabled only while that list's value is -1.
    QCheckBox *chkProviderIndividually = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    void rbxShowDetailsAndSummaryClick();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    QWidget *BuildDateGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildShowGroup();
    void UpdateControls();
    bool CheckDates();
    // Runs CheckDates first and then the list checks; ApplyOptions copies nothing unless it
    // returns true.
    bool CheckOptions();
};

// Ties the code "M_406" to the form class at compile time. The form looks up its window caption
// under the same code.
class TKalmoraUnbilledServicesReportModule
    : public TKalmoraTableReportModule<"M_406", TKalmoraUnbilledServicesReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
