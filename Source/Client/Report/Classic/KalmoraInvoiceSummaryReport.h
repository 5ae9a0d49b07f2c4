// Invoice summary: the invoices of a period whose services fall in a second
// period, billed and paid, by payor, client, division, office and zone.
#pragma once

#include "Classic/Report.ClassicPlaceDialog.h"
#include "Catalogue/KalmoraModules.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// The control pointers stay null until the constructor has built the page, and Qt parents own the
// widgets, so nothing here deletes them.
class TKalmoraInvoiceSummaryReportForm : public TKalmoraPlaceReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraInvoiceSummaryReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Serves both as the dialog's module ID and as the ActionID sent with the query.
    static constexpr int ReportID = KalmoraScreens::InvoiceSummaryReport;

    QLineEdit *edtInvoiceFrom = nullptr;
    QLineEdit *edtInvoiceTo = nullptr;
    QLineEdit *edtServiceFrom = nullptr;
    QLineEdit *edtServiceTo = nullptr;
    QCheckBox *chkShowUnpaidInvoicesOnly = nullptr;
    TKalmoraDropDownComboBox *cbxClient = nullptr;

    // The argument is ignored, so the name is the same for whatever value is passed.
    QString ReportName(int) override { return QStringLiteral("InvoiceSummary"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    // Writes the default dates on each call, replacing dates entered before.
    void DialogShow() override;

private:
    QStringList FClients;
};

// Uses the same screen number as the form's ReportID, so the two must change together.
class TKalmoraInvoiceSummaryReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::InvoiceSummaryReport, "M_456", "Finances\\Invoice Summary...",
                                         TKalmoraInvoiceSummaryReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};
