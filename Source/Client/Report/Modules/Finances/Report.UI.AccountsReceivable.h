// The accounts receivable by invoice options: the as-of date, the over-days
// and attendance filters, the report type, the details and fourteen lists.
#pragma once

#include "Kit/Report.Modules.h"
#include "Modules/Finances/Report.UI.ReceivableOptions.h"

// Forward declarations are enough because this header only holds pointers to these widgets; a
// source file that calls into them must include the full headers.
class QCheckBox;
class QRadioButton;
class QSpinBox;
class TKCalendarEdit;

// Each widget pointer starts as null, so none of them may be used before it has been assigned.
class TKalmoraAccountsReceivableReportModuleForm : public TKalmoraReceivableOptionsFormW
{
    Q_OBJECT
public:
    explicit TKalmoraAccountsReceivableReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCalendarEdit *edtAsOfDate = nullptr;
    // Qt makes radio buttons under the same parent exclusive by default, so this pair and the four
    // rbxShow buttons can keep separate choices only under different parents or button groups.
    QRadioButton *rbxByEntryDate = nullptr;
    QRadioButton *rbxByServiceDate = nullptr;
    QSpinBox *edtOverDueDays = nullptr;
    TKCalendarEdit *edtScheduleFrom = nullptr;
    TKCalendarEdit *edtScheduleTo = nullptr;
    QRadioButton *rbxShowAllByClient = nullptr;
    QRadioButton *rbxShowClientOnly = nullptr;
    QRadioButton *rbxShowAllByPayor = nullptr;
    QRadioButton *rbxShowPayorOnly = nullptr;
    QCheckBox *chkShowSummaryOnly = nullptr;
    QCheckBox *chkShowPaymentHistory = nullptr;
    QCheckBox *chkShowInvoiceHistory = nullptr;
    QCheckBox *chkUseShade = nullptr;
    QCheckBox *chkShowClientNotes = nullptr;
    QCheckBox *chkOnlyShowDischargedIncidents = nullptr;
    QCheckBox *chkUsePredictiveValues = nullptr;
    QCheckBox *chkExcludeCompletedTasks = nullptr;
    QCheckBox *chkGroupClients = nullptr;
    TKComboBox *cbxReferral = nullptr;
    TKComboBox *cbxBalanceType = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    void edtAsOfDateChange();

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
    bool FUpdating = false;
};

// The template arguments tie the key "M_400" to its form class at compile time. Constructors are
// inherited and no state is added; Q_OBJECT gives the type its own meta-object, so qobject_cast
// can tell it from other modules.
class TKalmoraAccountsReceivableReportModule
    : public TKalmoraTableReportModule<"M_400", TKalmoraAccountsReceivableReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
