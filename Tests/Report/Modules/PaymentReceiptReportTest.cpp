// The payment receipt job against a scripted server: payment IDs alone go as
// "-1" and the list and make a batch per header the server answers; an
// e-mail run asks each receipt's address and each PDF goes to the payer of
// the batch it came from; the job logs no access and saves no options.
#include "../ReportJobSupport.h"

#include "Kit/KalmoraEmailReport.h"
#include "Modules/Finances/Report.PaymentReceipt.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace PaymentReceiptReportTestLocal {

using namespace ReportJobSupport;

// Resources is declared before Report, so it is destroyed after it and the pointer set in SetUp
// stays valid for the report's whole life. Both tests start with the same two headers and differ
// only in which path they drive.
class PaymentReceiptReport : public ::testing::Test
{
protected:
    TScriptedResources Resources;
    TKalmoraPaymentReceiptReport Report;

    void SetUp() override
    {
        Resources.Templates.insert(QStringLiteral("PaymentReceipt"),
                                   OneLineTemplate(QStringLiteral("Receipt"), QStringLiteral("PaymentReceipt")));
        Resources.DataSets.insert(QStringLiteral("GenericReceiptSettings"), [] {
            return TScriptedResources::Table({"BOTTOM_MESSAGE", "DATE_FORMAT"}, {{"Thank you.", ""}});
        });
        // Two header rows become two batches: index 0 is header 31 and index 1 is header 32.
        Resources.DataSets.insert(QStringLiteral("GetDistinctPaymentHeaderIDs"), [] {
            return TScriptedResources::Table({"PAYMENTHEADER_ID"}, {{"31"}, {"32"}});
        });
        Report.SetResources(&Resources);
        Report.PaymentIDs = QStringLiteral("5,9");
    }
};

} // namespace PaymentReceiptReportTestLocal

using namespace PaymentReceiptReportTestLocal;

TEST_F(PaymentReceiptReport, PaymentIDsAloneMakeABatchPerHeader)
{
    // BeforePrepare comes first because it asks for the header IDs; the batch count and the header
    // list checked below are its result.
    ASSERT_TRUE(Report.BeforePrepare());
    const TCallRecord *headers = Resources.Last(QStringLiteral("GetDistinctPaymentHeaderIDs"));
    ASSERT_TRUE(headers);
    // The fixture sets no header list, so that argument goes as "-1", and the payment IDs travel
    // as one comma-separated text rather than as separate values.
    EXPECT_EQ(headers->Args, (QVariantList{QStringLiteral("-1"), QStringLiteral("5,9")}));
    EXPECT_EQ(Report.BatchCount(), 2);
    EXPECT_EQ(Report.PaymentHeaderList(), (QStringList{"31", "32"}));

    Report.WithPayment = true;
    // The batch index starts at zero, so 1 selects the second header and both queries below must
    // carry 32.
    Report.PrepareDatasets(1);
    const TCallRecord *rows = Resources.Last(QStringLiteral("PaymentReceipt"));
    ASSERT_TRUE(rows);
    // Pairs compares names, values and order at once. The flag set as true above travels as "Y",
    // and the incident that nobody set travels as -1.
    EXPECT_EQ(TScriptedResources::Pairs(*rows),
              (QStringList{"PaymentHeaderID=32", "IncidentID=-1", "WithPayment=Y"}));
    const TCallRecord *title = Resources.Last(QStringLiteral("PaymentReportTitleInfo"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->Params, (QStringList{"PaymentHeaderID", "UserID"}));
    EXPECT_EQ(title->Args.value(0).toInt(), 32);

    // Nothing to list: no server question, no batch.
    Report.PaymentIDs.clear();
    // The first run has already asked once, so the count is remembered here and must stay the
    // same, instead of being compared with zero.
    const int asked = Resources.CountOf(QStringLiteral("GetDistinctPaymentHeaderIDs"));
    Report.BeforePrepare();
    EXPECT_EQ(Resources.CountOf(QStringLiteral("GetDistinctPaymentHeaderIDs")), asked);
    EXPECT_EQ(Report.BatchCount(), 0);
}

TEST_F(PaymentReceiptReport, EachPdfGoesToThePayerOfItsBatchAndNothingIsLoggedOrSaved)
{
    const QStringList fields{"HELLO_NAME", "TO_ADDRESS", "CC_ADDRESS", "FROM_ADDRESS", "FROM_FULLNAME",
                             "EMAIL_SUBJECT", "EMAIL_HEADER", "EMAIL_FOOTER"};
    int asked = 0;
    Resources.DataSets.insert(QStringLiteral("ReceiptEmailInfo"), [&fields, &asked] {
        const QString to = ++asked == 1 ? QStringLiteral("first@home.test") : QStringLiteral("second@home.test");
        return TScriptedResources::Table(fields, {{"Ann", to, "", "billing@clinic.test", "Clinic", "Receipt", "H", "F"}});
    });
    QTemporaryDir dir;
    TKalmoraEmailReport job;
    job.SetResources(&Resources);
    // QTemporaryDir::path() has no trailing separator, so one is added to make the export path a
    // folder prefix.
    job.SetExportPath(dir.path() + u'/');
    job.SetJobID(QStringLiteral("RECEIPTS1"));
    job.AddReport(&Report);
    Report.IsEmailing = true;
    TKalmoraPdfStreams streams;
    int code = 0;
    // The run collects the PDFs in streams, one for each of the two batches; the loop below then
    // asks the report for the recipient of each by index.
    job.EmailBatch(code, false, &streams);
    ASSERT_EQ(streams.size(), 2u);
    for (const auto &[index, to] : {std::pair{0, "first@home.test"}, {1, "second@home.test"}}) {
        QString from, name, address, cc, subject;
        QStringList body;
        // skip starts as true, so finding it false proves that the call itself cleared it.
        bool skip = true;
        Report.UpdateEmailBatch(&job, index, from, name, address, cc, subject, body, skip);
        EXPECT_FALSE(skip);
        EXPECT_EQ(address, QLatin1String(to));
        EXPECT_EQ(body.value(0), QStringLiteral("Dear Ann,"));
    }
    // Both methods are called directly on the report after the run, and neither may leave a trace:
    // no LogReport call and no saved options.
    Report.Log(1);
    Report.SaveOptions();
    EXPECT_EQ(Resources.CountOf(QStringLiteral("LogReport")), 0);
    EXPECT_TRUE(Resources.SavedOptions.isEmpty());
}
