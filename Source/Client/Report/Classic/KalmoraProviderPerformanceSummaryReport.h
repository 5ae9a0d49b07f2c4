// Provider performance summary: per provider, the visits booked and attended,
// cancels, new and discharged clients, revenue and what was collected of it
// over a period. The summary is read once before a run and printed a page
// per batch.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class TDataSet;

class TKalmoraProviderPerformanceSummaryReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraProviderPerformanceSummaryReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraProviderPerformanceSummaryReportForm() override;

    static constexpr int ReportID = KalmoraScreens::ProviderPerformanceSummaryReport;

    QLineEdit *edtStartDate = nullptr;
    QLineEdit *edtEndDate = nullptr;
    QRadioButton *rbxShowByReferralDate = nullptr;
    QRadioButton *rbxShowByContactDate = nullptr;
    QRadioButton *rbxShowByAssessmentDate = nullptr;
    QCheckBox *chkUsePredictiveRevenue = nullptr;
    QCheckBox *chkIncludeProducts = nullptr;
    QCheckBox *chkSuppressFinancialBreakDown = nullptr;
    QCheckBox *chkRebookNotCancel = nullptr;
    QCheckBox *chkIncludeCancelRebook = nullptr;
    QComboBox *cbxProvider = nullptr;
    QComboBox *cbxLocation = nullptr;
    QComboBox *cbxProviderType = nullptr;
    QComboBox *cbxZone = nullptr;

    QString ReportName(int) override { return QStringLiteral("ProviderPerformanceSummary"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    void DialogShow() override;
    // One batch per page of the loaded summary (the last row's PAGE_ID).
    int BatchCount() override;
    // Print, Preview and Designer read the summary first.
    void BeforePrint() override;
    void BeforePreview() override;
    void BeforeDesign() override;
    // Reads the summary of the chosen options and forgets the page count.
    void LoadSummary();

private:
    std::unique_ptr<TDataSet> FSummary;
    int FPageCount = -1;
};

class TKalmoraProviderPerformanceSummaryReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::ProviderPerformanceSummaryReport, "M_432", "Operations\\Provider Performance Summary...",
                                         TKalmoraProviderPerformanceSummaryReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};
