// The unpaid services options: the date range and its basis, the over-days
// and attendance filters, the report type, the details, thirteen lists and,
// in Canada, the rejection or held history in place of predictive values.
#pragma once

#include "Kit/Report.Modules.h"
#include "Modules/Finances/Report.UI.ReceivableOptions.h"

// Only pointers to these widgets appear below, so forward declarations are enough; code that
// creates or reads the widgets needs their full headers.
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class TKCalendarEdit;

class TKalmoraUnpaidServicesReportModuleForm : public TKalmoraReceivableOptionsFormW
{
    Q_OBJECT
public:
    explicit TKalmoraUnpaidServicesReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // The widget pointers start out null, so nothing may dereference one before its control has
    // been created.
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QRadioButton *rbxByServiceDate = nullptr;
    QRadioButton *rbxByInvoiceDate = nullptr;
    QSpinBox *edtOverDueDays = nullptr;
    TKCalendarEdit *edtScheduleFrom = nullptr;
    TKCalendarEdit *edtScheduleTo = nullptr;
    QRadioButton *rbxShowAllByClient = nullptr;
    QRadioButton *rbxShowClientOnly = nullptr;
    QRadioButton *rbxShowAllByPayor = nullptr;
    QRadioButton *rbxShowPayorOnly = nullptr;
    QCheckBox *chkOnlyShowDischargedIncidents = nullptr;
    QCheckBox *chkShowClientNotes = nullptr;
    QCheckBox *chkShowInvoicedServicesOnly = nullptr;
    QCheckBox *chkShowRejectionHistory = nullptr;
    QCheckBox *chkShowServiceComment = nullptr;
    QCheckBox *chkUsePredictiveValues = nullptr;
    QCheckBox *chkExcludeCompletedTasks = nullptr;
    QCheckBox *chkIncludeZeroCharges = nullptr;
    QLabel *lblRejectionType = nullptr;
    // TKComboBox has no forward declaration here; its declaration has to come through the included
    // headers.
    TKComboBox *cbxRejectionType = nullptr;
    QLineEdit *edtRejectionCode = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    void edtStartDateChange();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    QWidget *BuildDateGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildListGroup();
    void ApplyCountry();
    void FillLists();
    void UpdateControls();
    bool CheckDates();
    bool CheckOptions();
    // The "class" keyword in the parameter declares the report type on the spot, so this header
    // does not need to include the report's own header.
    void CopyOptions(class TKalmoraCustomUnpaidServicesReport *AReport);
    bool FUpdating = false;
};

// "M_401" is also the module row the unpaid services report looks up for its ID, so the two must
// stay the same. The second argument names the form that holds the options.
class TKalmoraUnpaidServicesReportModule
    : public TKalmoraTableReportModule<"M_401", TKalmoraUnpaidServicesReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
