/*
 * Prepares one receipt batch per payment header and, for e-mail runs, the addressing of each
 * message. BeforePrepare reads the receipt settings once and resolves the chosen headers and
 * payments into the header list, whose length becomes the batch count. PrepareDatasets then turns
 * a batch index into its header and fetches that receipt. UpdateEmailBatch goes the same way back
 * from an attached PDF, so the list must stay unchanged between preparing and sending.
 */
#include "Modules/Finances/Report.PaymentReceipt.h"

#include "FieldValue.h"
#include "DB.h"
#include "Kit/KalmoraEmailReport.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace ReportPaymentReceiptLocal {

using FieldValue::Money;
using FieldValue::Text;

} // namespace ReportPaymentReceiptLocal

// An empty selection returns at once and so yields no batches. If only one of the lists is filled,
// "-1" is sent in place of the other.
QString TKalmoraCustomPaymentReceiptReport::GetPaymentHeaderList()
{
    if (PaymentHeaderIDs.isEmpty() && PaymentIDs.isEmpty())
        return QString();
    const std::unique_ptr<TDataSet> ds(OpenQuery(
        QLatin1String(KalmoraServiceNames::Report), QStringLiteral("GetDistinctPaymentHeaderIDs"),
        QVariantList{PaymentHeaderIDs.isEmpty() ? QStringLiteral("-1") : PaymentHeaderIDs,
                     PaymentIDs.isEmpty() ? QStringLiteral("-1") : PaymentIDs}));
    QStringList ids;
    if (ds)
        for (ds->First(); !ds->Eof(); ds->Next())
            ids << ReportPaymentReceiptLocal::Text(*ds, "PAYMENTHEADER_ID");
    return ids.join(u',');
}

bool TKalmoraCustomPaymentReceiptReport::BeforePrepare()
{
    using namespace ReportPaymentReceiptLocal;
    // Batches and e-mail entries of an earlier run go first, so an early return below leaves
    // nothing of them behind.
    SetBatchCount(0);
    FEmailEntities.clear();
    if (!Resources())
        return false;
    const std::unique_ptr<TDataSet> settings(
        OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("GenericReceiptSettings"), QStringList(), {}));
    if (!settings)
        return false;
    FBottomMessage = Text(*settings, "BOTTOM_MESSAGE");
    FTopMargin = Money(*settings, "TOP_MARGIN");
    FBottomMargin = Money(*settings, "BOTTOM_MARGIN");
    FDateFormat = Text(*settings, "DATE_FORMAT");
    // Skipping empty parts matters for an empty result, which would otherwise split into one blank
    // entry and produce a batch. "12,15" gives two batches, with header 12 as batch 0.
    FPaymentHeaderIDList = GetPaymentHeaderList().split(u',', Qt::SkipEmptyParts);
    SetBatchCount(int(FPaymentHeaderIDList.size()));
    return TKalmoraCustomReport::BeforePrepare();
}

bool TKalmoraCustomPaymentReceiptReport::PrepareDatasets(int ABatchIndex)
{
    if (!Resources())
        return false;
    // An index outside the list gives an empty text and therefore header 0.
    const int header = FPaymentHeaderIDList.value(ABatchIndex).toInt();
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    if (IsEmailing) {
        const std::unique_ptr<TDataSet> info(OpenQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("ReceiptEmailInfo"),
                                                       {QStringLiteral("PaymentHeaderID")}, {header}));
        if (!info)
            return false;
        info->First();
        // A null entry is stored on purpose when there is no row or an address is not plausible;
        // Fill later answers it with Skip.
        FEmailEntities.insert(header, info->IsEmpty() ? nullptr : TKalmoraReportEmailEntry::FromRow(*info));
    }
    // The receipt heads with the office of its payment, not the title location.
    AddDataSet(QStringLiteral("LocationInfoData"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("PaymentReportTitleInfo"),
                           {QStringLiteral("PaymentHeaderID"), QStringLiteral("UserID")},
                           {header, Resources()->Session().UserID}));
    AddParam(QStringLiteral("BottomMessage"), rptString, FBottomMessage);
    AddParam(QStringLiteral("TopMargin"), rptCurrency, QVariant::fromValue(FTopMargin));
    AddParam(QStringLiteral("BottomMargin"), rptCurrency, QVariant::fromValue(FBottomMargin));
    AddParam(QStringLiteral("DateFormat"), rptString, FDateFormat);
    AddParam(QStringLiteral("WithPayment"), rptBoolean, WithPayment);
    AddDataSet(QStringLiteral("PaymentReceipt"),
               OpenQuery(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("PaymentReceipt"),
                         {QStringLiteral("PaymentHeaderID"), QStringLiteral("IncidentID"), QStringLiteral("WithPayment")},
                         {header, IncidentID, BoolToYN(WithPayment)}));
    return answer;
}

void TKalmoraCustomPaymentReceiptReport::UpdateEmailBatch(TKalmoraCustomEmailReport *Sender, int AIndex,
                                                          QString &FromAddress, QString &FromFullName,
                                                          QString &ToAddress, QString &CcAddress, QString &Subject,
                                                          QStringList &Body, bool &Skip)
{
    // AIndex counts attached PDFs, not batches, so the sender translates it first. Without a
    // sender or a matching batch the header is 0, no entry is found and the message is skipped.
    const int batch = Sender ? Sender->AttachedBatch(AIndex) : -1;
    const int header = batch >= 0 ? FPaymentHeaderIDList.value(batch).toInt() : 0;
    const std::shared_ptr<TKalmoraReportEmailEntry> entry = FEmailEntities.value(header);
    TKalmoraReportEmailEntry::Fill(entry.get(), FromAddress, FromFullName, ToAddress, CcAddress, Subject, Body, Skip);
}
