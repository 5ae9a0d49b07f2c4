// Payment receipts: one receipt per payment header (the payments entered
// together), plain or with the services the payment paid; printed, previewed,
// faxed, or e-mailed one PDF per receipt to the paying party. No access log
// and no saved options (the report has no number of its own).
#pragma once

#include "Currency.h"
#include "Kit/KalmoraCustomReport.h"
#include "Modules/Finances/Report.Statements.h"

#include <QMap>
#include <QStringList>

#include <memory>

class TKalmoraCustomEmailReport;

class TKalmoraCustomPaymentReceiptReport : public TKalmoraCustomReport
{
public:
    using TKalmoraCustomReport::TKalmoraCustomReport;

    bool IsEmailing = false;
    int IncidentID = -1;
    bool WithPayment = false;
    QString PaymentHeaderIDs, PaymentIDs;

    int ReportID() override { return -1; }
    QString ReportName(int) override { return QStringLiteral("PaymentReceipt"); }
    bool BeforePrepare() override;
    bool PrepareDatasets(int ABatchIndex) override;

    // The e-mail job's message handler: the receipt of the batch the PDF at AIndex came from.
    void UpdateEmailBatch(TKalmoraCustomEmailReport *Sender, int AIndex, QString &FromAddress, QString &FromFullName,
                          QString &ToAddress, QString &CcAddress, QString &Subject, QStringList &Body, bool &Skip);
    // The payment headers of the run, one per batch.
    const QStringList &PaymentHeaderList() const { return FPaymentHeaderIDList; }

private:
    // The distinct payment headers of the header and payment lists, as a comma text.
    QString GetPaymentHeaderList();

    QString FBottomMessage;
    Currency FTopMargin, FBottomMargin;
    QString FDateFormat;
    QStringList FPaymentHeaderIDList;
    QMap<int, std::shared_ptr<TKalmoraReportEmailEntry>> FEmailEntities; // by payment header
};

class TKalmoraPaymentReceiptReport : public TKalmoraCustomPaymentReceiptReport
{
public:
    using TKalmoraCustomPaymentReceiptReport::TKalmoraCustomPaymentReceiptReport;
};
