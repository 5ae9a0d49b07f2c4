// Accounts receivable worklist: what is owed and overdue as of a day, by
// payor, division, office and zone, with the last contact logs of two
// chosen categories.
#pragma once

#include "Classic/Report.ClassicPlaceDialog.h"
#include "Catalogue/KalmoraModules.h"

class QComboBox;
class QLineEdit;

class TKalmoraAccountsReceivableWorkListReportForm : public TKalmoraPlaceReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraAccountsReceivableWorkListReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    static constexpr int ReportID = KalmoraScreens::AccountsReceivableWorklistReport;

    QLineEdit *edtAsOfDate = nullptr;
    QLineEdit *edtOverDueDays = nullptr;
    QComboBox *cbxContactLogCategory1 = nullptr;
    QLineEdit *edtContactLogDate1 = nullptr;
    QComboBox *cbxContactLogCategory2 = nullptr;
    QLineEdit *edtContactLogDate2 = nullptr;

    QString ReportName(int) override { return QStringLiteral("AccountsReceivableWorklist"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    void DialogShow() override;

};

class TKalmoraAccountsReceivableWorkListReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::AccountsReceivableWorklistReport, "M_453", "Finances\\Accounts Receivable Worklist...",
                                         TKalmoraAccountsReceivableWorkListReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};
