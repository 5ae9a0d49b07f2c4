// The invoice summary and the provider performance summary against the
// development server: their handlers over a test client's March 2025 visits,
// invoice and payment with every filter, and both reports opened from the
// Reports menu, previewed and read back from the PDF.
#include "DB.h"
#include "Classic/KalmoraInvoiceSummaryReport.h"
#include "Classic/KalmoraProviderPerformanceSummaryReport.h"
#include "ReportEndToEndSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

namespace FinancialSummariesEndToEndTestLocal {

// Each test starts from the rows SetUp writes, and they are built to agree with one another: the
// visits, the invoice, the payment and the bookings all belong to client 3700 under incident 3701.
// The expected strings in the tests are worked out from these amounts, dates and minutes, so
// changing one row here means recalculating them.
class FinancialSummaries : public TReportPreviewEndToEnd
{
protected:
    // Quinn Harper's visits with Claire Adams (provider 221) at the north
    // office on 10 and 20 March 2025 ($90 and $30, his own to pay), invoiced
    // together on 1 April as invoice 96001 and half paid ($60) on 5 April;
    // three bookings on Dr. Adams's book (kept for provider 221): attended
    // (60 min), cancelled by the client (30) and by the therapist (30).
    void SetUp() override
    {
        // The base set-up has to come first, since the rows below are written through Server and
        // the sign-in at the end depends on it too.
        TReportPreviewEndToEnd::SetUp();
        // Each visit and its fee row share one ID, so the invoice lines and payments below can
        // name 60001 or 60002 for either. The amount is bound twice, as AMOUNT and as CHARGED.
        for (const auto &[id, day, amount] : {std::tuple{60001, "2025-03-10", "90"}, std::tuple{60002, "2025-03-20", "30"}}) {
            Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                                       "PROVIDER_ID, SERVICELOCATION_ID, VISITS, QUANTITY, UNITS, AMOUNT, CHARGED, CREATED_BY) "
                                       "VALUES (?, 3701, ?, 3, 'Exercise', 221, 2, 1, 1, 1, ?, ?, 1)"),
                        {id, QString::fromLatin1(day), QString::fromLatin1(amount), QString::fromLatin1(amount)});
            // The party is the client himself and the fee is the visit's full amount. That is why
            // the invoice's payor is 3700 and the payor filter finds it under the client's own ID.
            Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS, "
                                       "POSTED) VALUES (?, ?, 3700, ?, 1, 1, 'Y')"),
                        {id, id, QString::fromLatin1(amount)});
        }
        // The totals are written by hand and must match the rows around them: 90 + 30 = 120
        // billed, and 120 - 60 paid leaves a balance of 60.
        Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, "
                                   "PARTY_ID, INVOICESTYLE_ID, BILLINGLOCATION_ID, AMOUNT, BALANCE, POSTED, DELETED) VALUES "
                                   "(60001, 96001, 0, '2025-04-01', 3700, 3701, 3700, 1, 2, '120', '60', 'Y', 'N')"));
        Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, "
                                   "DESCRIPTION, AMOUNT) VALUES (60001, 60001, 60001, '2025-03-10', 'Exercise', '90'), "
                                   "(60001, 60002, 60002, '2025-03-20', 'Exercise', '30')"));
        // The header carries the whole $60, and the PAYMENT row after it applies all of it to the
        // first fee. That leaves 30 open on the $90 visit and 30 on the second, the two sums the
        // invoice test pays later.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, LOCATION_ID, PAYMENT_DATE, "
                                   "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, COMMITTED, CREATED_BY) VALUES (60001, 3700, 3701, 2, "
                                   "'2025-04-05', 1, 60, 'Cheque', 'Y', 1)"));
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (ID, PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE) VALUES "
                                   "(60001, 60001, 60001, 60, '2025-04-05')"));
        // The book is looked up rather than assumed: the lowest resource ID kept for provider 221,
        // then that resource's own office. The performance test needs this office because bookings
        // are counted where the book is, not where the services were given.
        const int resource = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM RESOURCE WHERE PROVIDER_ID = 221")).toInt();
        BookLocation = Server.Scalar(QStringLiteral("SELECT LOCATION_ID FROM RESOURCE WHERE ID = ?"), {resource}).toInt();
        // The three bookings last 60 + 30 + 30 = 120 minutes, the 2 hours the performance summary
        // expects with cancels included; the attended one alone makes 1 hour. The tuple holds the
        // status before the minutes, but the statement binds the minutes first.
        for (const auto &[id, day, status, minutes] : {std::tuple{60001, "2025-03-10", "A", 60},
                                                       std::tuple{60002, "2025-03-12", "X", 30},
                                                       std::tuple{60003, "2025-03-14", "T", 30}})
            Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                                       "APPOINTMENT_DATE, START_TIME, DURATION, STATUS) VALUES (?, ?, ?, 3700, 3701, ?, 600, ?, ?)"),
                        {id, BookLocation, resource, QString::fromLatin1(day), minutes, QString::fromLatin1(status)});
        // The macro is needed because a fatal failure inside SignIn only returns from SignIn; here
        // it ends the set-up as failed, and the test body does not run.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
    // Office of the booked resource, filled in by SetUp; the performance test chooses its office
    // filters and expected money by it.
    int BookLocation = 0;
};

// With KALMORA_REPORT_SCREENSHOTS set (scripts/report-screenshots.sh), the options screen's picture.
void SaveShot(QWidget *AForm, const char *AName)
{
    // An unset variable reads as an empty string, so an ordinary run takes no picture.
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        AForm->grab().save(QDir(shots).filePath(QString::fromLatin1(AName)));
}

} // namespace FinancialSummariesEndToEndTestLocal

using FinancialSummaries = FinancialSummariesEndToEndTestLocal::FinancialSummaries;

// Only rows numbered 96001 are compared, so other invoices in the database do not affect the
// result. An empty list means the filter left the invoice out.
TEST_F(FinancialSummaries, TheInvoiceSummaryAppliesEveryFilter)
{
    // Names and values are matched by position, so a case's extra names go at the end of this list
    // and its values at the end of the dates, in the same order.
    const QStringList head{QStringLiteral("InvoiceFrom"), QStringLiteral("InvoiceTo"), QStringLiteral("ServiceFrom"),
                           QStringLiteral("ServiceTo"), QStringLiteral("ActionID")};
    // The service period covers the whole year, so in the table below only the added filter can
    // remove the invoice.
    const QVariantList april{QDate(2025, 4, 1), QDate(2025, 4, 30), QDate(2025, 1, 1), QDate(2025, 12, 31), 30045};
    const QStringList columns{QStringLiteral("PAYOR_NAME"), QStringLiteral("SERVICE_STARTDATE"), QStringLiteral("BILLED_AMOUNT"),
                              QStringLiteral("PAID_AMOUNT")};
    // One row with its columns joined by slashes; the date brings two slashes of its own. The
    // start date is the earlier visit, 120 is 90 + 30, and 60 is the payment.
    const QString invoice = QStringLiteral("Harper, Quinn/3/10/2025/120/60");
    const struct
    {
        const char *Case;
        QStringList Names;
        QVariantList Values;
        QStringList Expected;
    } cases[] = {
        {"every invoice", {}, {}, {invoice}},
        {"unpaid only", {QStringLiteral("UnpaidOnly")}, {QStringLiteral("Y")}, {invoice}},
        {"the client", {QStringLiteral("ClientID")}, {3700}, {invoice}},
        {"the client as payor", {QStringLiteral("PayorID")}, {3700}, {invoice}},
        {"another payor", {QStringLiteral("PayorID")}, {70902}, {}},
        {"the north office", {QStringLiteral("LocationID")}, {2}, {invoice}},
        {"the main office", {QStringLiteral("LocationID")}, {1}, {}},
        {"the client's zone", {QStringLiteral("ZoneID")}, {1}, {invoice}},
        {"another division", {QStringLiteral("DivisionID")}, {3}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServerRows(QStringLiteral("InvoiceSummary"), head + c.Names, april + c.Values, columns,
                       QStringLiteral("INVOICE_NUMBER"), QStringLiteral("96001")),
                  c.Expected)
            << c.Case;
    // Invoiced in March, or no service in the service period: none.
    EXPECT_TRUE(ServerRows(QStringLiteral("InvoiceSummary"), head,
                     {QDate(2025, 3, 1), QDate(2025, 3, 31), QDate(2025, 1, 1), QDate(2025, 12, 31), 30045}, columns,
                     QStringLiteral("INVOICE_NUMBER"), QStringLiteral("96001"))
                    .isEmpty());
    // The invoice date fits here, but both visits, on 10 and 20 March, fall before the service
    // period opens on 1 April.
    EXPECT_TRUE(ServerRows(QStringLiteral("InvoiceSummary"), head,
                     {QDate(2025, 4, 1), QDate(2025, 4, 30), QDate(2025, 4, 1), QDate(2025, 12, 31), 30045}, columns,
                     QStringLiteral("INVOICE_NUMBER"), QStringLiteral("96001"))
                    .isEmpty());
    // Paid in full, the unpaid summary leaves it out.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (ID, PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE) VALUES "
                               "(60002, 60001, 60002, 30, '2025-04-05'), (60003, 60001, 60001, 30, '2025-04-05')"));
    // The fees are now covered, 60 + 30 on the first and 30 on the second, 120 in all. The test
    // adds only payments and does not itself change the invoice's BALANCE of 60.
    EXPECT_TRUE(ServerRows(QStringLiteral("InvoiceSummary"), head + QStringList{QStringLiteral("UnpaidOnly")},
                     april + QVariantList{QStringLiteral("Y")}, columns, QStringLiteral("INVOICE_NUMBER"),
                     QStringLiteral("96001"))
                    .isEmpty());
}

TEST_F(FinancialSummaries, ThePerformanceSummaryCountsVisitsCancelsAndMoneyPerProvider)
{
    const QStringList head{QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("DateType"),
                           QStringLiteral("ActionID")};
    // The payment of 5 April lies outside this period, yet the cases expect its 60 as collected to
    // date: the period picks the services, not the payments.
    const QVariantList march{QDate(2025, 3, 1), QDate(2025, 3, 31), 2, 30280};
    const QStringList columns{QStringLiteral("TOTAL_SCHEDULED_VISITS"), QStringLiteral("ACTUAL_VISITS"),
                              QStringLiteral("CANCEL_NOSHOW_NUMBER"), QStringLiteral("THERAPIST_CANCEL_NUMBER"),
                              QStringLiteral("TOTAL_SCHEDULED_HOURS"), QStringLiteral("REVENUE_AMOUNT"),
                              QStringLiteral("CLIENT_COLLECTED_TODATE")};
    // Picks whichever of offices 1 and 2 is not the book's, so that filter finds no bookings. It
    // may still be the services' office, which is why the expected money is computed instead of
    // fixed.
    const int otherOffice = BookLocation == 1 ? 2 : 1;
    // The services are at the north office (2), the bookings at the book's office.
    const auto money = [](int AOffice) { return AOffice == 2 ? QStringLiteral("120/60") : QStringLiteral("0/0"); };
    const struct
    {
        const char *Case;
        QStringList Names;
        QVariantList Values;
        // The figures follow the order of the columns above. 3/1/1/1/2/120/60 reads as three
        // booked, one attended, one cancelled by the client, one by the therapist, 2 hours, 120
        // earned and 60 collected. Leaving cancels out lowers the hours to 1 but not the count of
        // bookings.
        QString Expected;
    } cases[] = {
        {"every provider", {QStringLiteral("IncludeCancelRebook")}, {QStringLiteral("Y")}, QStringLiteral("3/1/1/1/2/120/60")},
        {"the provider", {QStringLiteral("ProviderID"), QStringLiteral("IncludeCancelRebook")}, {221, QStringLiteral("Y")},
         QStringLiteral("3/1/1/1/2/120/60")},
        {"cancels out of the hours", {QStringLiteral("IncludeCancelRebook")}, {QStringLiteral("N")},
         QStringLiteral("3/1/1/1/1/120/60")},
        {"the book's office", {QStringLiteral("LocationID"), QStringLiteral("IncludeCancelRebook")},
         {BookLocation, QStringLiteral("Y")}, QStringLiteral("3/1/1/1/2/") + money(BookLocation)},
        {"another office", {QStringLiteral("LocationID")}, {otherOffice}, QStringLiteral("0/0/0/0/0/") + money(otherOffice)},
        {"another zone", {QStringLiteral("ZoneID")}, {2}, QStringLiteral("0/0/0/0/0/0/0")},
    };
    // Exactly one row is expected for the provider, even where office or zone leaves nothing to
    // count: then it is a row of zeros, not a missing one.
    for (const auto &c : cases)
        EXPECT_EQ(ServerRows(QStringLiteral("ProviderPerformanceSummary"), head + c.Names, march + c.Values, columns,
                       QStringLiteral("PROVIDER_ID"), QStringLiteral("221")),
                  QStringList{c.Expected})
            << c.Case;
    // Unlike the office and zone filters, a provider type that does not match removes the
    // provider's row altogether.
    EXPECT_TRUE(ServerRows(QStringLiteral("ProviderPerformanceSummary"), head + QStringList{QStringLiteral("ProviderTypeID")},
                     march + QVariantList{99}, columns, QStringLiteral("PROVIDER_ID"), QStringLiteral("221"))
                    .isEmpty());
    // Every provider on pages of their own from 1 up, the last row on the highest.
    std::unique_ptr<TDataSet> all(
        Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("ProviderPerformanceSummary"), head, march));
    ASSERT_TRUE(all);
    // Rows must be numbered 1, 2, 3 without a gap, and the page may stay the same or rise by one.
    // Pages 1, 1, 2 pass; 1, 3 or 2, 1 fail.
    int lastPage = 1, row = 0;
    for (all->First(); !all->Eof(); all->Next()) {
        EXPECT_EQ(all->FieldByName(QStringLiteral("ROW_ID"))->AsInteger(), ++row);
        const int page = all->FieldByName(QStringLiteral("PAGE_ID"))->AsInteger();
        EXPECT_TRUE(page == lastPage || page == lastPage + 1) << page;
        lastPage = page;
    }
    // Without this an empty result would pass, as the loop would have checked nothing.
    EXPECT_GT(row, 0);
}

TEST_F(FinancialSummaries, AUserPreviewsBothSummariesFromTheReportsMenu)
{
    auto *invoices = OpenFromMenu<TKalmoraInvoiceSummaryReportForm>("M_456", "REPORTS", "Finances", "Invoice Summary...");
    ASSERT_TRUE(invoices);
    Manager->ActiveModule()->Update();
    invoices->edtInvoiceFrom->setText(QStringLiteral("4/1/2025"));
    invoices->edtInvoiceTo->setText(QStringLiteral("4/30/2025"));
    invoices->edtServiceFrom->setText(QStringLiteral("1/1/2025"));
    invoices->cbxLocation->setCurrentIndex(0);
    FinancialSummariesEndToEndTestLocal::SaveShot(invoices, "invoice-summary-options.png");
    // Triggering a disabled action does nothing in Qt, so this check separates a greyed-out
    // preview from one that ran and failed.
    ASSERT_TRUE(invoices->actPreview->isEnabled());
    invoices->actPreview->trigger();
    // Modes gains an entry with each preview and is not cleared between the two reports, hence one
    // entry here and two further down.
    ASSERT_EQ(Modes, QList<int>{2});
    QString text = ReportPdfText(PreviewPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Invoice Summary"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("96001")));
    EXPECT_TRUE(text.contains(QStringLiteral("Harper, Quinn")));
    Manager->ActiveModule()->Close();

    auto *performance = OpenFromMenu<TKalmoraProviderPerformanceSummaryReportForm>("M_432", "REPORTS", "Operations",
                                                                                    "Provider Performance Summary...");
    ASSERT_TRUE(performance);
    Manager->ActiveModule()->Update();
    performance->edtStartDate->setText(QStringLiteral("3/1/2025"));
    performance->edtEndDate->setText(QStringLiteral("3/31/2025"));
    // The provider is found by the ID stored with the entry, not by its place in the list; a
    // missing one would give -1 and clear the selection.
    performance->cbxProvider->setCurrentIndex(performance->cbxProvider->findData(221));
    performance->cbxLocation->setCurrentIndex(0);
    FinancialSummariesEndToEndTestLocal::SaveShot(performance, "provider-performance-options.png");
    performance->actPreview->trigger();
    ASSERT_EQ(Modes.size(), 2);
    // Read again after the second preview, so the checks below look at the performance report and
    // not at the invoice text.
    text = ReportPdfText(PreviewPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Provider Performance Summary"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Adams, Claire")));
    EXPECT_TRUE(text.contains(QStringLiteral("120.00")));
    // Checked last so that it covers both reports; anything collected there is printed with the
    // failure.
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
}
