// The accounts receivable lag and worklist against the development server:
// their handlers over payments applied to services of a test client's year,
// with every filter, and both reports opened from the Reports menu, previewed
// and read back from the PDF.
#include "DB.h"
#include "Classic/KalmoraAccountsReceivableLagReport.h"
#include "Classic/KalmoraAccountsReceivableWorkListReport.h"
#include "ReportEndToEndSupport.h"
#include "ReportPages.h"

#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

namespace ReceivablesLagEndToEndTestLocal {

// Adds two visits, a part-applied cheque and a contact log to the server, then checks the
// receivables handlers directly and through their forms. The handler tests go through Rows, which
// turns each result row into one slash-separated string, and the menu test reads the previewed
// PDF. Every expected figure derives from the amounts seeded in SetUp, so a change there has to be
// carried through all three tests.
class ReceivablesLag : public TReportPreviewEndToEnd
{
protected:
    // Quinn Harper's January and March 2025 visits at the north office ($90 and $30), one
    // cheque of $100 on 2 May 2025 paying $60 and $30 of them and keeping $10 unapplied (its line of no service),
    // and a contact log on 1 June 2025.
    void SetUp() override
    {
        // Comes first because nothing in this class starts the server that the inserts write to.
        TReportPreviewEndToEnd::SetUp();
        // Each visit's ID serves for both the service and its fee, so the payment lines further
        // down can name the fee by the same number.
        for (const auto &[id, day, amount] : {std::tuple{3791, "2025-01-10", "90"}, std::tuple{3792, "2025-03-15", "30"}}) {
            Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                                       "PROVIDER_ID, SERVICELOCATION_ID, VISITS, QUANTITY, UNITS, AMOUNT, CHARGED, CREATED_BY) "
                                       "VALUES (?, 3701, ?, 3, 'Exercise', 221, 2, 1, 1, 1, ?, ?, 1)"),
                        {id, QString::fromLatin1(day), QString::fromLatin1(amount), QString::fromLatin1(amount)});
            // The party on the fee is client 3700, which is why the lag still finds the payments
            // when that client is asked for as payor.
            Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS, "
                                       "POSTED) VALUES (?, ?, 3700, ?, 1, 1, 'Y')"),
                        {id, id, QString::fromLatin1(amount)});
        }
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, LOCATION_ID, PAYMENT_DATE, "
                                   "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, COMMITTED, CREATED_BY) VALUES (3791, 3700, 3701, 2, "
                                   "'2025-05-02', 1, 100, 'Cheque', 'Y', 1)"));
        // The lines add up to the header's 100: 60 + 30 + 10. They leave 90 - 60 = 30 owed on the
        // January visit and nothing on the March one.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (ID, PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE) VALUES "
                                   "(3791, 3791, 3791, 60, '2025-05-02'), (3792, 3791, 3792, 30, '2025-05-02'), (3793, 3791, NULL, 10, "
                                   "'2025-05-02')"));
        Server.Exec(QStringLiteral("INSERT INTO CONTACT_LOG (ID, CONTACT_ID, CONTACT_DATE, COMMENTCATEGORY_ID, COMMENT, "
                                   "DELETED) VALUES (3791, 3700, '2025-06-01', 1, 'Called about the balance', 'N')"));
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // ANames and AValues pair up by position and must be equally long. With AOnly empty the filter
    // column is left empty too and the rows are not narrowed; otherwise only rows whose
    // CLIENT_NAME matches are wanted, as in the worklist test.
    QStringList Rows(const QString &AFunc, const QStringList &ANames, const QVariantList &AValues,
                     const QStringList &AColumns, const QString &AOnly = QString())
    {
        return ServerRows(AFunc, ANames, AValues, AColumns, AOnly.isEmpty() ? QString() : QStringLiteral("CLIENT_NAME"),
                          AOnly);
    }
};

} // namespace ReceivablesLagEndToEndTestLocal

using ReceivablesLag = ReceivablesLagEndToEndTestLocal::ReceivablesLag;

// Varies one filter at a time over a fixed base request, then moves the service range to start in
// March. January's 60 then drops out, March's 30 moves into the first column and the unapplied 10
// stays, giving a total of 40.
TEST_F(ReceivablesLag, TheLagSpreadsEachPaymentDayOverTheServiceMonths)
{
    const QStringList head{QStringLiteral("ServiceFrom"), QStringLiteral("ServiceTo"), QStringLiteral("PaymentFrom"),
                           QStringLiteral("PaymentTo"), QStringLiteral("ActionID")};
    // Same order as the names above. The service range covers both visits and the payment range is
    // May 2025, the month of the cheque.
    const QVariantList values{QDate(2025, 1, 1), QDate(2025, 12, 31), QDate(2025, 5, 1), QDate(2025, 5, 31), 30015};
    // The numbered columns count months from ServiceFrom: with a January start, 01 holds the 60
    // paid on January's visit and 03 the 30 paid on March's. Adding the unapplied 10 makes the
    // grand total 100, hence 60/30/10/100.
    const QStringList columns{QStringLiteral("AMOUNT01"), QStringLiteral("AMOUNT03"), QStringLiteral("UNAPPLIED_AMOUNT"),
                              QStringLiteral("GRAND_TOTAL")};
    // Names and Values are appended to the base request together. An empty Expected means that no
    // row may come back at all, so a filter that does not match must drop the unapplied amount as
    // well.
    const struct
    {
        const char *Case;
        QStringList Names;
        QVariantList Values;
        QStringList Expected;
    } cases[] = {
        {"every payor", {}, {}, {QStringLiteral("60/30/10/100")}},
        {"the client as payor", {QStringLiteral("PayorID")}, {3700}, {QStringLiteral("60/30/10/100")}},
        {"another payor", {QStringLiteral("PayorID")}, {70902}, {}},
        {"the north office", {QStringLiteral("LocationID")}, {2}, {QStringLiteral("60/30/10/100")}},
        {"the main office", {QStringLiteral("LocationID")}, {1}, {}},
        {"the client's zone", {QStringLiteral("ZoneID")}, {1}, {QStringLiteral("60/30/10/100")}},
        {"another division", {QStringLiteral("DivisionID")}, {3}, {}},
        {"adjustments left out", {QStringLiteral("ExcludeAdjustment")}, {QStringLiteral("Y")}, {QStringLiteral("60/30/10/100")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rows(QStringLiteral("AccountsReceivableLag"), head + c.Names, values + c.Values, columns), c.Expected)
            << c.Case;
    // Services after the range's first month count in later columns; the March visit is month 1 from March.
    EXPECT_EQ(Rows(QStringLiteral("AccountsReceivableLag"), head,
                   {QDate(2025, 3, 1), QDate(2026, 2, 28), QDate(2025, 5, 1), QDate(2025, 5, 31), 30015},
                   {QStringLiteral("AMOUNT01"), QStringLiteral("UNAPPLIED_AMOUNT"), QStringLiteral("GRAND_TOTAL")}),
              QStringList{QStringLiteral("30/10/40")});
}

// Moves the date of the report and the filters around the seeded visits, cheque and call, and
// checks which visits are still listed and with what balance.
TEST_F(ReceivablesLag, TheWorklistShowsWhatIsStillOwedAndWhoWasNotCalled)
{
    const QStringList head{QStringLiteral("AsOfDate"), QStringLiteral("ActionID")};
    // For the January visit after the cheque these read 90/60/30/30: charged 90, paid 60, the
    // remaining 30 in the 90-day column, and the same 30 as balance. The March visit is paid in
    // full and gives no row.
    const QStringList columns{QStringLiteral("SERVICE_CHARGE"), QStringLiteral("PAID_TO_DATE"),
                              QStringLiteral("AMOUNT_90DAYS"), QStringLiteral("PATIENT_BALANCE")};
    // Narrows the rows to the seeded client, so that balances of other clients cannot upset the
    // exact comparison.
    const QString quinn = QStringLiteral("Harper, Quinn");
    // On 30 April neither payment counts yet: January's visit is 110 days old and fills the 90-day
    // column, March's is 46 days old and shows 0 there. By 30 June January's visit is 171 days
    // old, so it passes the 150-day filter and fails the 200-day one. The call of 1 June hides the
    // visit when calls since 15 May are asked about, but not since 15 June; category 0 switches
    // that filter off despite its May date.
    const struct
    {
        const char *Case;
        QVariant AsOf;
        QStringList Names;
        QVariantList Values;
        QStringList Expected;
    } cases[] = {
        {"after the cheque", QDate(2025, 6, 30), {}, {}, {QStringLiteral("90/60/30/30")}},
        {"before the cheque", QDate(2025, 4, 30), {}, {}, {QStringLiteral("90/0/90/90"), QStringLiteral("30/0/0/30")}},
        {"overdue 150 days", QDate(2025, 6, 30), {QStringLiteral("OverdueDays")}, {150}, {QStringLiteral("90/60/30/30")}},
        {"overdue 200 days", QDate(2025, 6, 30), {QStringLiteral("OverdueDays")}, {200}, {}},
        {"not called since mid-June", QDate(2025, 6, 30), {QStringLiteral("ContactLogCategoryID1"), QStringLiteral("ContactLogDate1")},
         {1, QDate(2025, 6, 15)}, {QStringLiteral("90/60/30/30")}},
        {"called since mid-May", QDate(2025, 6, 30), {QStringLiteral("ContactLogCategoryID1"), QStringLiteral("ContactLogDate1")},
         {1, QDate(2025, 5, 15)}, {}},
        {"no category asked", QDate(2025, 6, 30), {QStringLiteral("ContactLogCategoryID2"), QStringLiteral("ContactLogDate2")},
         {0, QDate(2025, 5, 15)}, {QStringLiteral("90/60/30/30")}},
        {"another payor", QDate(2025, 6, 30), {QStringLiteral("PayorID")}, {70902}, {}},
        {"the main office", QDate(2025, 6, 30), {QStringLiteral("LocationID")}, {1}, {}},
    };
    // The report date changes from case to case, so the base values are built here, in the order
    // of the names in head.
    for (const auto &c : cases)
        EXPECT_EQ(Rows(QStringLiteral("AccountsReceivableWorklist"), head + c.Names, QVariantList{c.AsOf, 30016} + c.Values,
                       columns, quinn),
                  c.Expected)
            << c.Case;
}

// Opens both forms in turn within one session, enters the same dates as the handler tests and
// looks for the seeded figures in the previewed PDFs.
TEST_F(ReceivablesLag, AUserPreviewsTheLagAndTheWorklistFromTheReportsMenu)
{
    auto *lag = OpenFromMenu<TKalmoraAccountsReceivableLagReportForm>("M_450", "REPORTS", "Finances",
                                                                       "Accounts Receivable Lag...");
    ASSERT_TRUE(lag);
    Manager->ActiveModule()->Update();
    lag->edtServiceFrom->setText(QStringLiteral("1/1/2025"));
    lag->edtServiceTo->setText(QStringLiteral("12/31/2025"));
    lag->edtPaymentFrom->setText(QStringLiteral("5/1/2025"));
    lag->edtPaymentTo->setText(QStringLiteral("5/31/2025"));
    lag->cbxLocation->setCurrentIndex(0);
    // A user can press Preview only while it is enabled, so this is settled before the test
    // triggers it from code.
    ASSERT_TRUE(lag->actPreview->isEnabled());
    lag->actPreview->trigger();
    // Modes grows by one entry per preview; a list of exactly one shows that the click produced a
    // single preview before its PDF is read.
    ASSERT_EQ(Modes, QList<int>{2});
    QString text = ReportPdfText(PreviewPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Accounts Receivable Lag"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("05/02/2025")));
    // The grand total of the cheque's day: 60 + 30 applied and 10 unapplied.
    EXPECT_TRUE(text.contains(QStringLiteral("100.00")));
    // The lag's module is closed before the worklist is opened, and the lag pointer is not used
    // from here on.
    Manager->ActiveModule()->Close();

    auto *worklist = OpenFromMenu<TKalmoraAccountsReceivableWorkListReportForm>("M_453", "REPORTS", "Finances",
                                                                                 "Accounts Receivable Worklist...");
    ASSERT_TRUE(worklist);
    Manager->ActiveModule()->Update();
    // On this date 30 is still owed on the January visit, so the client has to appear in the list.
    worklist->edtAsOfDate->setText(QStringLiteral("6/30/2025"));
    worklist->cbxLocation->setCurrentIndex(0);
    worklist->actPreview->trigger();
    // Both previews are read from PreviewPdf, so the second entry is confirmed before the text is
    // taken as the worklist's.
    ASSERT_EQ(Modes.size(), 2);
    text = ReportPdfText(PreviewPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Accounts Receivable Worklist"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Harper, Quinn")));
    // Checked once at the end, which covers messages raised by either report.
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
}
