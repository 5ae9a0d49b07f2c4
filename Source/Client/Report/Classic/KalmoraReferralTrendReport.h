// Referral trend: twelve months of referrals per referral source, by
// referral source kind, division and office.
#pragma once

#include "Classic/KalmoraTrendReportDialog.h"
#include "Catalogue/KalmoraModules.h"

class QCheckBox;
class QRadioButton;

class TKalmoraReferralTrendReportForm : public TKalmoraTrendReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraReferralTrendReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    static constexpr int ReportID = KalmoraScreens::ReferralTrendReport;

    QRadioButton *rbxShowByReferralDate = nullptr;
    QRadioButton *rbxShowByContactDate = nullptr;
    QRadioButton *rbxShowByAssessmentDate = nullptr;
    QComboBox *cbxReferralSourceType = nullptr;
    QCheckBox *chkShowAddress = nullptr;

    QString ReportName(int) override { return QStringLiteral("ReferralTrend"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    void DialogShow() override;
    // The chosen kind as the server takes it: "~DR" is every source but
    // physicians ("**" with physician type 2), "DR" physicians (type 1).
    void CategoryFilter(QString &ACategoryType, int &APhysicianTypeID) const;
};

class TKalmoraReferralTrendReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::ReferralTrendReport, "M_417", "Marketing\\Referral Trend Report...",
                                         TKalmoraReferralTrendReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};
