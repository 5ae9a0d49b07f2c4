// The payment application report as a new user meets it against the demo
// server: opened from the Reports menu's Finances group, it previews and
// prints how the South Clinic's payments were applied, runs once per
// provider when asked, and exports its lines as comma-separated values.
#include "ReportEndToEndSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Finances/Report.PaymentApplication.h"
#include "Modules/Finances/Report.UI.PaymentApplication.h"
#include "StringList.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace PaymentApplicationEndToEndTestLocal {

// Opens the payment application screen for admin on a period that reaches back far enough for the
// payments the tests look for. Tests that need special data write it straight into the server's
// database first and call Open afterwards.
class PaymentApplicationEndToEnd : public TReportEndToEnd
{
protected:
    void SetUp() override
    {
        // The base has to go first: it prepares what SignIn works with.
        TReportEndToEnd::SetUp();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // The screen over the last 60 days.
    TKalmoraPaymentApplicationReportModuleForm *Open()
    {
        auto *form = OpenFromMenu<TKalmoraPaymentApplicationReportModuleForm>("M_404", "REPORTS", "Finances",
                                                                              "Payment Application Report...");
        // Sixty days cover the payments the tests insert for today and for ten days ago; the end
        // date stays as the screen sets it. A null form is passed on to the caller, so each test
        // asserts it before use.
        if (form)
            form->edtStartDate->SetAsDate(QDate::currentDate().addDays(-60));
        return form;
    }
};

} // namespace PaymentApplicationEndToEndTestLocal

using namespace PaymentApplicationEndToEndTestLocal;

// Needs neither server nor sign-in, since the function is static and works on the text alone;
// hence TEST without the fixture.
TEST(PaymentApplicationReport, TheDescriptionBecomesAMatchPattern)
{
    // Letters become capitals, a run of separators becomes one %, and a % is put at each end: in
    // "visa#4411 / refund" the # and the " / " each turn into a single %. A hyphen is no
    // separator, and leading ones merge with the opening %. Text of nothing but separators gives
    // an empty pattern, while no text at all gives "%". Long text is cut: 300 letters leave 254,
    // which with the two % signs makes 256 characters.
    const struct
    {
        QString Typed, Pattern;
    } cases[] = {
        {QStringLiteral("visa#4411 / refund"), QStringLiteral("%VISA%4411%REFUND%")},
        {QStringLiteral("x-ray"), QStringLiteral("%X-RAY%")},
        {QStringLiteral(". abc"), QStringLiteral("%ABC%")},
        {QStringLiteral("# , /"), QString()},
        {QString(), QStringLiteral("%")},
        {QString(300, u'a'), QStringLiteral("%") + QString(254, u'A') + u'%'},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKalmoraCustomPaymentApplicationReport::PaymentDescPattern(c.Typed), c.Pattern) << c.Typed.toStdString();
}

// The same figures are looked for in the preview and the payor's name again on paper, as printing
// takes its own way through actPrint.
TEST_F(PaymentApplicationEndToEnd, PreviewsAndPrintsTheChequeAppliedToTheService)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->actExport->isVisible());
    ChooseByName(form->cbxDivision, QStringLiteral("South Clinic"));
    // PreviewText runs the preview, saves it under this name in Dir and returns the text of the
    // PDF.
    const QString text = PreviewText(form, QStringLiteral("application.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Payment Application"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Okafor, Ines"))) << text.toStdString();
    // The $80.00 service, $30.00 applied, $50.00 still owed.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\$?80\\.00\\s+\\$?30\\.00\\s+\\$?50\\.00"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Summary by Division"))) << text.toStdString();

    form->actPrint->trigger();
    const QString printed = ReportPdfText(Dir.filePath(QStringLiteral("printed.pdf")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Okafor, Ines"))) << printed.toStdString();
}

// Two runs on one screen: first a pass per provider, then a single run reduced to the provider
// summary.
TEST_F(PaymentApplicationEndToEnd, IndividuallyRunsOncePerProviderAndTheSummaryOnlyModeFillsTheProviderSummary)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    ChooseByName(form->cbxDivision, QStringLiteral("South Clinic"));
    form->chkProviderIndividually->setChecked(true);
    const QString text = PreviewText(form, QStringLiteral("individually.pdf"));
    // MainReport returns a base type, so the cast is needed to reach ProviderList. It is read
    // after the preview, since the run is what fills it.
    auto *report = dynamic_cast<TKalmoraPaymentApplicationReport *>(form->MainReport());
    ASSERT_TRUE(report);
    // Each entry is a name and value pair: Names gives the provider's name, ValueFromIndex his ID
    // as text. The South Clinic's payments in this period belong to one provider, hence one entry
    // and one "Provider:" heading.
    ASSERT_EQ(report->ProviderList.Count(), 1);
    EXPECT_EQ(report->ProviderList.ValueFromIndex(0), QStringLiteral("221"));
    EXPECT_TRUE(text.contains(QStringLiteral("Provider: ") + report->ProviderList.Names(0))) << text.toStdString();

    // Has to be unticked again, or the summary would be made for each provider on his own and not
    // under "All Providers".
    form->chkProviderIndividually->setChecked(false);
    form->rbxShowProviderSummaryOnly->setChecked(true);
    const QString summary = PreviewText(form, QStringLiteral("providers.pdf"));
    EXPECT_TRUE(summary.contains(QStringLiteral("Summary by Provider"))) << summary.toStdString();
    EXPECT_FALSE(summary.contains(QStringLiteral("Summary by Division"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("All Providers"))) << summary.toStdString();
}

TEST_F(PaymentApplicationEndToEnd, OnlyClientPaymentsLeaveThePayorListAndNeitherIsRefused)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    form->chkShowPayorPayments->setChecked(false);
    EXPECT_FALSE(form->cbxPayor->isEnabled());
    // The text is not needed; the preview is run because it carries the screen's choices over into
    // the report, whose fields are checked next.
    PreviewText(form, QStringLiteral("clients.pdf"));
    auto *report = dynamic_cast<TKalmoraPaymentApplicationReport *>(form->MainReport());
    ASSERT_TRUE(report);
    // With the payor box unticked the range is 1, clients only, and the payor becomes ID -1 with a
    // name for the heading.
    EXPECT_EQ(report->PayorRange(), 1);
    EXPECT_EQ(report->Payor.ID, -1);
    EXPECT_EQ(report->Payor.Name, QStringLiteral("All Clients"));
    // A start date of tomorrow stands for "no range of service dates", so a report run today must
    // hold exactly today plus one day.
    EXPECT_EQ(report->PerformedFrom, QDate::currentDate().addDays(1)) << "no services' range";
    EXPECT_TRUE(report->IncludeAdjustments);

    // Now both kinds are off. The action is triggered directly, not through PreviewText, because
    // the screen refuses and there is no preview to read; the hint has to point at the first of
    // the two boxes.
    form->chkShowClientPayments->setChecked(false);
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("Choose client and/or payor payment(s)."));
    EXPECT_EQ(form->LastHintControl(), form->chkShowClientPayments);
}

// The export read back with Python's csv module: 13 fields a line, an
// uninvoiced service's invoice number empty, a name with quotes one field.
TEST_F(PaymentApplicationEndToEnd, TheExportKeepsEachValueInItsField)
{
    // The name holds a comma and quotes, the two characters that break a line of comma-separated
    // values when a field is not quoted and its inner quotes are not doubled.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET FIRST_NAME = '\"Hal\"', DISPLAY_NAME = 'Brooks, \"Hal\"' WHERE ID = 141"));
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                               "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED, COMMITTED) VALUES (99901, 141, "
                               "329, 141, 1, date('now'), (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'), "
                               "'20.00', 'Cash', 'N', 'N', 'Y')"));
    // Ties the 20.00 of header 99901 to service 6141, the one without an invoice, so that its line
    // must carry an empty invoice number. The header goes in first because this row refers to it.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, APPLIED_DATE, DELETED) "
                               "VALUES (99901, 6141, '20.00', date('now'), 'N')"));
    auto *form = Open();
    ASSERT_TRUE(form);
    // Runs the report with the screen's choices; ExportData then takes its lines from the same
    // report object.
    PreviewText(form, QStringLiteral("export.pdf"));
    TStringList lines;
    form->MainReport()->ExportData(lines);
    // The two payments looked for at the end and at least one line more.
    ASSERT_GE(lines.Count(), 3);
    const QString csv = Dir.filePath(QStringLiteral("application.csv"));
    {
        // The inner block ends the file's life before Python starts: the destructor closes it and
        // thereby writes out what is still buffered.
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < lines.Count(); ++i)
            file.write((lines[i] + u'\n').toUtf8());
    }
    QProcess python;
    // newline='' leaves line breaks to the csv module, as it requires. For each row the script
    // prints the field count, the first field, a bar and the third field, with tabs between them.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, sys\nfor row in csv.reader(open(sys.argv[1], newline='')):\n"
                                 "  print(len(row), row[0], '|', row[2], sep='\\t')"),
                  csv});
    ASSERT_TRUE(python.waitForFinished(60000));
    const QStringList rows = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // One row for each exported line: an unclosed quote would pull several lines into one row and
    // make the numbers differ.
    ASSERT_EQ(rows.size(), lines.Count()) << python.readAllStandardError().toStdString();
    for (const QString &row : rows)
        EXPECT_TRUE(row.startsWith(QStringLiteral("13\t"))) << row.toStdString();
    // With an empty third field the printed row ends in the tab after the bar, so this exact match
    // proves that the invoice number is empty, and that the quoted name came back whole as one
    // field.
    EXPECT_TRUE(rows.contains(QStringLiteral("13\tBrooks, \"Hal\"\t|\t"))) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("13\tOkafor, Ines\t|\t4911"))) << rows.join(u'\n').toStdString();
}

// "Use predictive values" prints a payor's line at what the payor is expected
// to pay: the service's amount and what it still owes both follow the
// predictive amount, while what was applied stays.
TEST_F(PaymentApplicationEndToEnd, PredictiveValuesPrintThePayorsExpectedAmounts)
{
    // Party 275 becomes both the one who owes service 6142 and the one who paid header 70821, so
    // the line counts as a payor's and the predictive 60.00 can apply to it.
    Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET PARTY_ID = 275, PREDICTIVE_AMOUNT = '60.00' WHERE ID = 6142"));
    Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET PARTY_ID = 275 WHERE ID = 70821"));
    auto *form = Open();
    ASSERT_TRUE(form);
    ChooseByName(form->cbxDivision, QStringLiteral("South Clinic"));
    ASSERT_TRUE(form->chkUsePredictiveValues->isEnabled());
    // Amount, applied and still owed in a row: charged is 80 - 30 = 50, predicted is 60 - 30 = 30.
    // The dollar sign is optional in both. Each run must show its own three figures and not the
    // other's.
    const QRegularExpression charged(QStringLiteral("\\$?80\\.00\\s+\\$?30\\.00\\s+\\$?50\\.00"));
    const QRegularExpression predicted(QStringLiteral("\\$?60\\.00\\s+\\$?30\\.00\\s+\\$?30\\.00"));
    const QString plain = PreviewText(form, QStringLiteral("charged.pdf"));
    EXPECT_TRUE(plain.contains(charged)) << plain.toStdString();
    EXPECT_FALSE(plain.contains(predicted)) << plain.toStdString();
    form->chkUsePredictiveValues->setChecked(true);
    const QString text = PreviewText(form, QStringLiteral("predicted.pdf"));
    EXPECT_TRUE(text.contains(predicted)) << text.toStdString();
    EXPECT_FALSE(text.contains(charged)) << text.toStdString();
}

// Run per provider with unapplied money included, the money applied to no
// service prints in a pass of its own (the provider without an ID); left
// out, no pass prints it.
TEST_F(PaymentApplicationEndToEnd, UnappliedMoneyPrintsInThePassWithoutAProvider)
{
    // Dated ten days ago, which is inside the sixty days set by Open. The sum 17.35 serves as the
    // mark by which the text is searched.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                               "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED, COMMITTED) VALUES (99902, 142, "
                               "330, 142, 1, date('now', '-10 days'), (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = "
                               "'CASH'), '17.35', 'Cash on account', 'N', 'N', 'Y')"));
    // A NULL TRANSACTIONFEE_ID is what makes the money unapplied: the row belongs to a payment but
    // to no service.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES (99902, "
                               "NULL, '17.35', 'N')"));
    auto *form = Open();
    ASSERT_TRUE(form);
    ChooseByName(form->cbxDivision, QStringLiteral("South Clinic"));
    form->chkProviderIndividually->setChecked(true);
    // Set explicitly, so that the first run does not rest on the screen's default.
    form->chkIncludeUnappliedPayments->setChecked(false);
    const QString without = PreviewText(form, QStringLiteral("without.pdf"));
    EXPECT_FALSE(without.contains(QStringLiteral("17.35"))) << without.toStdString();

    form->chkIncludeUnappliedPayments->setChecked(true);
    const QString text = PreviewText(form, QStringLiteral("unapplied.pdf"));
    auto *report = dynamic_cast<TKalmoraPaymentApplicationReport *>(form->MainReport());
    ASSERT_TRUE(report);
    // The pass without a provider comes first with the value "0", followed by the clinic's one
    // real provider.
    ASSERT_EQ(report->ProviderList.Count(), 2);
    EXPECT_EQ(report->ProviderList.ValueFromIndex(0), QStringLiteral("0"));
    // Splitting at the heading gives one piece more than there are headings: passes[0] is the text
    // before the first, passes[1] the pass without a provider, passes[2] the real provider. The
    // size of 3 therefore also requires each pass to print its heading exactly once.
    const QStringList passes = text.split(QStringLiteral("Provider: "));
    ASSERT_EQ(passes.size(), 3) << text.toStdString();
    EXPECT_TRUE(passes[1].contains(QStringLiteral("17.35"))) << text.toStdString();
    EXPECT_FALSE(passes[2].contains(QStringLiteral("17.35"))) << text.toStdString();
}
