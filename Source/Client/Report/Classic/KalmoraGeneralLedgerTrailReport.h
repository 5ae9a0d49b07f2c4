// General ledger posting and audit trail: for a period, the postings to the
// practice's ledger accounts, summed per account for all of them or as the
// detailed trail of one; for all accounts the summary can also be written as
// "KMGLSUM.TXT" for an accounting program.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

class TKalmoraGeneralLedgerTrailReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraGeneralLedgerTrailReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    static constexpr int ReportID = KalmoraScreens::GeneralLedgerPostingAndAuditTrailReport;

    QLineEdit *edtStartDate = nullptr;
    QLineEdit *edtEndDate = nullptr;
    QRadioButton *rbxByServiceDate = nullptr;
    QRadioButton *rbxByEntryDate = nullptr;
    QComboBox *cbxLedgerAccount = nullptr;
    QComboBox *cbxLocation = nullptr;
    QComboBox *cbxUser = nullptr;
    QComboBox *cbxZone = nullptr;

    QString ReportName(int) override { return QStringLiteral("GeneralLedgerPostingAuditTrail"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    // One "S" line per ledger account and office suffix, all accounts only.
    QStringList *GetExportList() override;
    void DialogShow() override;

private:
    // The query parameters of both ledger functions, in their order.
    QStringList QueryParams() const;
    QVariantList QueryValues() const;
};

class TKalmoraGeneralLedgerTrailReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::GeneralLedgerPostingAndAuditTrailReport, "M_402", "Finances\\General Ledger Posting && Audit Trail...",
                                         TKalmoraGeneralLedgerTrailReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};
