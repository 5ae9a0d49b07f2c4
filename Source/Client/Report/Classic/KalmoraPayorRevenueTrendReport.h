// Payor revenue trend: per payor, revenue, visits or collections of twelve
// months from a chosen month (or of a date range), by service, division and office.
#pragma once

#include "Classic/KalmoraTrendReportDialog.h"
#include "Catalogue/KalmoraModules.h"

class QCheckBox;
class QLabel;
class QRadioButton;

class TKalmoraPayorRevenueTrendReportForm : public TKalmoraTrendReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraPayorRevenueTrendReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    static constexpr int ReportID = KalmoraScreens::PayorRevenueTrendReport;

    QRadioButton *rbxMonthlyVersion = nullptr;
    QRadioButton *rbxDateRangeVersion = nullptr;
    QLineEdit *edtStartDate = nullptr;
    QLineEdit *edtEndDate = nullptr;
    QRadioButton *rbxByServiceDate = nullptr;
    QRadioButton *rbxByEntryDate = nullptr;
    QRadioButton *rbxShowDetailsByRevenue = nullptr;
    QRadioButton *rbxShowDetailsByCollections = nullptr;
    QCheckBox *chkExcludeAdjustments = nullptr;
    QRadioButton *rbxShowDetailsByVisits = nullptr;
    QCheckBox *chkShowDataByVisits = nullptr;
    QComboBox *cbxService = nullptr;

    QString ReportName(int) override { return QStringLiteral("PayorRevenueTrend"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    void DialogShow() override;
    // 0 visits, 1 revenue, 2 collections without and 3 with adjustments; negated per visit.
    int DetailBy() const;

private:
    QLabel *FFromCaption = nullptr;
    QLabel *FToCaption = nullptr;
    // Shows the month and year or the two dates of the chosen version.
    void ShowVersion();
};

class TKalmoraPayorRevenueTrendReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::PayorRevenueTrendReport, "M_411", "Operations\\Payor Revenue Trend...",
                                         TKalmoraPayorRevenueTrendReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};
