// Accounts receivable lag: the payments of a period spread over the months
// of the services they paid (at most twelve), by payor, division, office and zone.
#pragma once

#include "Classic/Report.ClassicPlaceDialog.h"
#include "Catalogue/KalmoraModules.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class TKalmoraAccountsReceivableLagReportForm : public TKalmoraPlaceReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraAccountsReceivableLagReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    static constexpr int ReportID = KalmoraScreens::AccountsReceivableLagReport;

    QLineEdit *edtServiceFrom = nullptr;
    QLineEdit *edtServiceTo = nullptr;
    QLineEdit *edtPaymentFrom = nullptr;
    QLineEdit *edtPaymentTo = nullptr;
    QCheckBox *chkExcludeAdjustment = nullptr;

    QString ReportName(int) override { return QStringLiteral("AccountsReceivableLag"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    void DialogShow() override;
    // Calendar months the service range touches, from the earlier to the later date.
    int TotalMonths() const;

};

class TKalmoraAccountsReceivableReportLagModule
    : public TKalmoraClassicReportModule<KalmoraScreens::AccountsReceivableLagReport, "M_450", "Finances\\Accounts Receivable Lag...",
                                         TKalmoraAccountsReceivableLagReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};
