// The compensation options: the period and how it is read (services taking
// place, entered, paid or with signed daily notes in it, the last two for a
// span of service dates), details or summary only, the provider version and
// sales-tax switches, and the provider (with one batch per provider on
// request), provider zone, service, division and location lists.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class QRadioButton;
class TKCalendarEdit;

class TKalmoraCompensationReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCompensationReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QRadioButton *rbxByServiceDate = nullptr;
    QRadioButton *rbxByEntryDate = nullptr;
    QRadioButton *rbxPaidByPeriod = nullptr;
    TKCalendarEdit *edtServiceFrom = nullptr;
    TKCalendarEdit *edtServiceTo = nullptr;
    QRadioButton *rbxSignedNotes = nullptr;
    TKCalendarEdit *edtSignedFrom = nullptr;
    TKCalendarEdit *edtSignedTo = nullptr;
    QRadioButton *rbxShowDetailsAndSummary = nullptr;
    QRadioButton *rbxShowSummaryOnly = nullptr;
    QCheckBox *chkProviderVersion = nullptr;
    QCheckBox *chkIncludeAdjustments = nullptr;
    QCheckBox *chkIncludeSalesTaxes = nullptr;
    QCheckBox *chkShowProvidersIndividually = nullptr;
    TKComboBox *cbxProviderZone = nullptr;
    TKComboBox *cbxService = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    void cbxProviderChange();
    // A date type chosen: the controls follow, the span it asks for takes the focus.
    void rbxByServiceDateClick();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    QWidget *BuildDateGroup();
    QWidget *BuildTypeGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildShowGroup();
    bool CheckDates();
    bool CheckOptions();
    void UpdateControls();
};

class TKalmoraCompensationReportModule
    : public TKalmoraTableReportModule<"M_407_1", TKalmoraCompensationReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
