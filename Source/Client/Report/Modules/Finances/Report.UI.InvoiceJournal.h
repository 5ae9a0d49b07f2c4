// The invoice journal options: the period and whether it counts service or
// entry dates, details or summary only, and the payor, client, invoice style,
// provider (with one batch per provider on request), division, location,
// user and zone lists; Preview and Print.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class QRadioButton;
class TKCalendarEdit;

class TKalmoraInvoiceJournalReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraInvoiceJournalReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QRadioButton *rbxByServiceDate = nullptr;
    QRadioButton *rbxByEntryDate = nullptr;
    QRadioButton *rbxShowDetailsAndSummary = nullptr;
    QRadioButton *rbxShowSummaryOnly = nullptr;
    QCheckBox *chkShowIndividualServices = nullptr;
    QCheckBox *chkProviderIndividually = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // A date, the provider or the report type changed.
    void edtStartDateChange();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    bool FUpdating = false;

    QWidget *BuildDateGroup();
    QWidget *BuildTypeGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildShowGroup();
    bool CheckOptions();
    // Individual services only with the details; one batch per provider only
    // while every provider is chosen.
    void UpdateControls();
};

class TKalmoraInvoiceJournalReportModule
    : public TKalmoraTableReportModule<"M_403", TKalmoraInvoiceJournalReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
