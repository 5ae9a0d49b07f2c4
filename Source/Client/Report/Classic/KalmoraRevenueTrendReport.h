// Revenue trend: twelve months of revenue per fee code, in dollars or in
// number of treatments, by provider, fee type, service, division and office.
#pragma once

#include "Classic/KalmoraTrendReportDialog.h"
#include "Catalogue/KalmoraModules.h"

class QCheckBox;
class QRadioButton;

class TKalmoraRevenueTrendReportForm : public TKalmoraTrendReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraRevenueTrendReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    static constexpr int ReportID = KalmoraScreens::RevenueTrendReport;

    QRadioButton *rbxByServiceDate = nullptr;
    QRadioButton *rbxByEntryDate = nullptr;
    QComboBox *cbxProvider = nullptr;
    QComboBox *cbxFeeType = nullptr;
    QComboBox *cbxService = nullptr;
    QCheckBox *chkIncludeProducts = nullptr;
    QRadioButton *rbxShowRevenueByDollars = nullptr;
    QRadioButton *rbxShowRevenueByTreatments = nullptr;

    QString ReportName(int) override { return QStringLiteral("RevenueTrend"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    void DialogShow() override;
    // "Y" for a single service above 1, else the box while it is enabled.
    QString IncludeProducts() const;
};

class TKalmoraRevenueTrendReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::RevenueTrendReport, "M_413", "Operations\\Revenue Trend Report...",
                                         TKalmoraRevenueTrendReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};
