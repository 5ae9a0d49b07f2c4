// The client statements options: the statements screen with the provider
// info, the billing-provider, insurance-detail and client-charges switches
// and the service location; the overdue row always shows.
#pragma once

#include "Kit/Report.Modules.h"
#include "Modules/Finances/Report.UI.Statements.h"

// AddDetails and AddShowRows create this class's own widgets while the constructor builds the
// pages, so the pointers below are null until then.
class TKalmoraClientStatementsReportModuleForm : public TKalmoraStatementsReportModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraClientStatementsReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Points at the box the base form keeps as FZeroCredit; it is not a second widget.
    QCheckBox *chkNoZeroCreditStatements = nullptr;
    QCheckBox *chkUseBillingProvider = nullptr;
    QCheckBox *chkShowPayorPaymentDetail = nullptr;
    QCheckBox *chkOnlyClientCharges = nullptr;
    TKComboBox *cbxProviderInfo = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // The day-visit phrase depends on this box, so a click has to recompute the enabled states.
    void chkPrintVisitHistoryOnlyClick() { UpdateControls(); }

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void AddDetails(QVBoxLayout *ARows) override;
    void AddShowRows(QGridLayout *AGrid, int &ARow) override;
    std::vector<std::pair<const char *, QWidget *>> OwnOptions() const override;
    void UpdateControls() override;

private:
    int FServiceLocationID = -1;
};

// The properties let the opener set the context by name. The form copies the values when it is
// initialized, so a later change does not reach it until it is initialized again.
class TKalmoraClientStatementsReportModule
    : public TKalmoraTableReportModule<"ClientStatements", TKalmoraClientStatementsReportModuleForm>
{
    Q_OBJECT
    Q_PROPERTY(QString ClientIDs MEMBER FClientIDs)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int ServiceLocationID MEMBER FServiceLocationID)
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
    QString FClientIDs;
    // Besides the default -1 the form tests for -2, which changes the party it passes to
    // CheckEmailAllowed.
    int FIncidentID = -1;
    int FServiceLocationID = -1;
};
