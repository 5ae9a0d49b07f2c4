// Client statements as a new user meets them against the demo server:
// "Print Client Statements" on Dawson, Emily's record prints her statement of
// October and November 2026 with the clinic's header and her services; with
// the contact log on, printing records one log per statement right after the
// run and previewing none; e-mailed, each statement goes to its own party
// with a PDF that names only its own client. "Print Account Statements" on a
// payor previews the payor's statements per client; on a client record it
// offers the client's payors. Recording a payment with a receipt opens the
// receipt screen, whose receipt reads the payment and its method.
#include "../Records/ClientRecordEndToEnd.h"
#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelSpinEdit.h"
#include "Kit/KalmoraEmailReport.h"
#include "Kit/KalmoraReportOptions.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraPayorDetailModule.h"
#include "Modules/Finances/Report.AccountStatements.h"
#include "Modules/Finances/Report.ClientStatements.h"
#include "Modules/Finances/Report.UI.AccountStatements.h"
#include "Modules/Finances/Report.UI.PaymentReceipt.h"
#include "Accounts/KalmoraAccountsDialogRunners.h"
#include "Accounts/KalmoraPaymentDialog.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "ModalSteps.h"
#include "KalmoraClasses.Charges.h"
#include "Modules/Finances/Report.UI.ClientStatements.h"
#include "ReportEndToEndSupport.h"
#include "StringList.h"
#include "TestSmtpServer.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace StatementsEndToEndTestLocal {

// Fixture for statements and receipts started from the screens that lead to them. The helpers work
// on whichever module is active, so a screen has to be opened immediately before Screen is called.
// Printed output goes to PDF files in a folder that lives as long as the test.
class StatementsEndToEnd : public TClientRecordEndToEnd
{
protected:
    // Removed with all its files when the fixture is destroyed, so the tests may use fixed file
    // names without meeting each other's output.
    QTemporaryDir Dir;
    // Holds for the whole test, so the option screens take their printers from FrontDeskPrinter
    // and not from the machine the test runs on.
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function(FrontDeskPrinter)};

    // Answers null when no module is active or its form is another one, and sets the dates only
    // when the right form is there.
    TKalmoraClientStatementsReportModuleForm *Screen(const QDate &AStart, const QDate &AEnd)
    {
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraClientStatementsReportModuleForm *>(module->Form()) : nullptr;
        if (form) {
            form->edtStartDate->SetAsDate(AStart);
            form->edtEndDate->SetAsDate(AEnd);
        }
        return form;
    }

    // The record's "Print Client Statements" of October and November 2026.
    TKalmoraClientStatementsReportModuleForm *FromRecord(int AClient)
    {
        TKalmoraClientDetailModuleForm *record = OpenRecord(AClient, false);
        if (!record)
            return nullptr;
        // The action replaces the active module before it returns, so Screen finds the statement
        // form and no longer the client record.
        record->actPrintClientStatements->Execute();
        return Screen(QDate(2026, 10, 1), QDate(2026, 11, 30));
    }

    // Prints to a file in the test's folder and answers its text. The override ends with this
    // function, so a test that triggers Print itself has to set up its own.
    QString Print(TKalmoraClientStatementsReportModuleForm *AForm, const QString &AName)
    {
        const QString pdf = Dir.filePath(AName);
        const TSeamOverride toFile(KalmoraReportSeams::PrintJob, PrintsToFile(pdf));
        AForm->actPrint->trigger();
        return ReportPdfText(pdf);
    }

    // Counts the logs of client 104 alone; those of other clients stay out even when the same run
    // wrote them. ALike is a LIKE pattern, so a closing percent sign stands for the rest of the
    // comment.
    int ContactLogs(const QString &ALike)
    {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT_LOG WHERE CONTACT_ID = 104 AND COMMENT LIKE ?"),
                             {ALike})
            .toInt();
    }
};

} // namespace StatementsEndToEndTestLocal

using namespace StatementsEndToEndTestLocal;

// The services come to 110 + 45 + 48 = 203.00. Less the desk payment of 110.00 that leaves 93.00,
// the figure the contact log test looks for in its comment.
TEST_F(StatementsEndToEnd, TheRecordPrintsDawsonEmilysStatementWithHerServices)
{
    auto *form = FromRecord(104);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Client Statements Options"));
    EXPECT_EQ(form->cbxProviderInfo->AsValue(), QStringLiteral("N"));
    EXPECT_EQ(form->cbxStatementHeader->AsValue(), QStringLiteral("B"));
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("client-statements-options.png")));
    const QString text = Print(form, QStringLiteral("statement.pdf"));
    // Each text may stand anywhere on the statement. The order of services and payment is left to
    // the pattern that follows.
    for (const char *expected : {"Kalmora Demo Clinic", "Dawson, Rachel", "On behalf of: Dawson, Emily",
                                 "PT evaluation, low complexity", "110.00", "Therapeutic exercise", "45.00",
                                 "Manual therapy", "48.00", "Amount due", "57.50", "Provider: Adams, Claire, PT, DPT"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    // The desk payment on her evaluation follows the services as a credit.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Manual therapy[^\\n]*48\\.00[\\s\\S]*Payment - Cash +\\S*110\\.00"))))
        << text.toStdString();
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                           Dir.filePath(QStringLiteral("statement.pdf")),
                           QDir(shots).filePath(QStringLiteral("client-statement"))});
}

// Three runs on one screen: a preview stopped by the missing date, a preview that goes through,
// and a print. The count of logs is taken after each of the last two, so the test shows which of
// them wrote the entry.
TEST_F(StatementsEndToEnd, PrintingLogsEachStatementRightAfterTheRunAndPreviewingNone)
{
    auto *form = FromRecord(104);
    ASSERT_TRUE(form);
    form->chkEnableContactLog->click();
    EXPECT_TRUE(form->edtFollowUpDate->isEnabled());
    // The date is still empty, so the run must stop with a hint. Page index 1 is the second page,
    // which the screen turns to by itself.
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("Follow up date is missing."));
    EXPECT_EQ(form->pgcOptions->ActivePageIndex(), 1);
    form->edtFollowUpDate->SetAsDate(QDate(2026, 12, 20));
    form->memContactLogComment->setPlainText(QStringLiteral("Sent by post."));

    form->actPreview->trigger();
    // The preview is closed before printing starts; the check comes first because there may be no
    // report to close.
    if (form->MainReport())
        form->MainReport()->ClosePreview();
    EXPECT_EQ(ContactLogs(QStringLiteral("Client Statement summary:%")), 0) << "a preview records nothing";

    Print(form, QStringLiteral("logged.pdf"));
    EXPECT_EQ(ContactLogs(QStringLiteral("Client Statement summary:%")), 1);
    // The count of one was checked just before, so this can only read the entry written by the
    // print.
    const QString comment = Server.Scalar(QStringLiteral("SELECT COMMENT FROM CONTACT_LOG WHERE CONTACT_ID = 104 AND "
                                                         "COMMENT LIKE 'Client Statement summary:%'"))
                                .toString();
    for (const char *expected : {"Issued to: Dawson, Rachel", "On behalf of: Dawson, Emily", "Incident Description: ",
                                 "93.00", "Sent by post."})
        EXPECT_TRUE(comment.contains(QLatin1String(expected))) << expected << "\n" << comment.toStdString();
    // Looked up by its full comment, so the follow-up date is read from that same entry. It comes
    // back as year, month and day.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT FOLLOWUP_DATE FROM CONTACT_LOG WHERE COMMENT = ?"), {comment}).toString(),
              QStringLiteral("2026-12-20"));
}

// Sends the statements of two clients in one run to a mail server inside the test, then opens each
// attachment to see that the clients have not been mixed.
TEST_F(StatementsEndToEnd, EmailedEachStatementGoesToItsOwnPartyNamingOnlyItsClient)
{
    // Has to be running before the settings are written, because its port is only known then.
    TTestSmtpServer smtp;
    // The lambda keeps its own copy of the CA file's name and does not refer back to the server
    // object.
    const TSeamOverride certificates(KalmoraReportSeams::SMTPCAFile, std::function([file = smtp.CAFile()] { return file; }));
    Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_HOST = '127.0.0.1', SMTP_PORT = ?, SMTP_SSL_TYPE = 'N', "
                               "SMTP_USERNAME = '', SMTP_PASSWORD = ''"),
                {smtp.Port().toInt()});
    Manager->ShowModule(QStringLiteral("ClientStatements"),
                        {QStringLiteral("ClientIDs"), QStringLiteral("IncidentID"), QStringLiteral("ServiceLocationID")},
                        {QStringLiteral("104,112"), -1, -1});
    // Unlike the helper for the record, this range runs to the end of December.
    auto *form = Screen(QDate(2026, 10, 1), QDate(2026, 12, 31));
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->btnEmail && form->actEmail->isEnabled());
    form->chkEnableContactLog->click();
    form->edtFollowUpDate->SetAsDate(QDate(2026, 12, 20));
    form->actEmail->trigger();
    // Fatal because the loop below reads messages 0 and 1. The messages shown on the screen are
    // printed with a failure and may tell why nothing was sent.
    ASSERT_EQ(smtp.Messages.size(), 2u) << Res->Shown.join('\n').toStdString();
    // For each mail in sending order: its recipient, the client its PDF must name, and the other
    // client's surname, which must not occur in it.
    const struct
    {
        const char *To, *Client, *Other;
    } expected[] = {{"rachel.dawson@example.com", "Dawson, Emily", "Larsen"},
                    {"mia.l@example.com", "Larsen, Mia", "Dawson"}};
    for (size_t i = 0; i < 2; ++i) {
        const TTestMail &mail = smtp.Messages[i];
        // The envelope is what the mail server was told, whatever the headers say. Comparing the
        // whole list also rules out a second recipient.
        EXPECT_EQ(mail.EnvelopeTo, QStringList{QLatin1String(expected[i].To)});
        EXPECT_TRUE(mail.Text().startsWith(QStringLiteral("Dear "))) << mail.Text().toStdString();
        ASSERT_EQ(mail.Attachments().size(), 1u);
        // The attachment is saved because the text reader takes a file path. Closing the file
        // before reading makes sure all of it is on disk.
        const QString pdf = Dir.filePath(QStringLiteral("mail%1.pdf").arg(i));
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mail.Attachments()[0].Data);
        f.close();
        const QString text = ReportPdfText(pdf);
        EXPECT_TRUE(text.contains(QLatin1String(expected[i].Client))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String(expected[i].Other))) << text.toStdString();
    }
    // Two statements went out, but the helper counts client 104 only, so one is the right number.
    EXPECT_EQ(ContactLogs(QStringLiteral("Client Statement summary:%")), 1) << "logged once the mail server took it";
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown[0].startsWith(QStringLiteral("The email has been sent successfully!")));
    Res->Shown.clear();
}

// Follows the payor's record to its statements and previews December. The amount of 88.00 is the
// payor's share, while the client's own 45.00 for the same client must not show.
TEST_F(StatementsEndToEnd, APayorsAccountStatementsPreviewItsShareOfEachClient)
{
    Manager->ShowModule(QStringLiteral("M_0_B"), {QStringLiteral("PayorID")}, {274});
    auto *payor = qobject_cast<TKalmoraPayorDetailModuleForm *>(Manager->ActiveForm());
    ASSERT_TRUE(payor);
    payor->actPrintAccountStatements->Execute();
    // Drops whatever was shown while the screens were opening; this test is not about those
    // messages.
    Res->Shown.clear();
    TKCustomModule *module = Manager->ActiveModule();
    auto *form = module ? qobject_cast<TKalmoraAccountStatementsReportModuleForm *>(module->Form()) : nullptr;
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Account Statements Options"));
    // isHidden tells whether the widget itself was hidden. isVisible would also be false for a
    // control on a page that is not in front, and the check would then prove nothing.
    EXPECT_TRUE(form->btnEmail->isHidden()) << "payor statements are not e-mailed";
    EXPECT_TRUE(form->cbxPayor->isHidden());
    EXPECT_TRUE(form->edtOverDueDaysFrom->isHidden()) << "no client list";
    EXPECT_EQ(form->chkSuppressProviderLicense->text(), QStringLiteral(" Suppress provider's NPI#"));
    form->edtStartDate->SetAsDate(QDate(2026, 12, 1));
    form->edtEndDate->SetAsDate(QDate(2026, 12, 31));
    form->actPreview->trigger();
    const QString pdf = Dir.filePath(QStringLiteral("payor.pdf"));
    // The report is tested first, so a preview that made none fails here instead of crashing.
    ASSERT_TRUE(form->MainReport() && form->MainReport()->ExportPDFFile(pdf, false));
    const QString text = ReportPdfText(pdf);
    for (const char *expected : {"Kalmora Demo Clinic", "On behalf of: Larsen, Mia", "88.00"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    // Relies on no other amount containing these characters; a share of 145.00 would trip the
    // check.
    EXPECT_FALSE(text.contains(QStringLiteral("45.00"))) << "her own charge is not the fund's";
}

// The same statement screen opened from a client record: here the payor list shows, with the
// client itself as the default and its payor among the entries.
TEST_F(StatementsEndToEnd, TheClientRecordOffersTheClientsPayorsAndChecksTheContactLog)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(112, false);
    ASSERT_TRUE(record);
    record->actPrintAccountStatements->Execute();
    TKCustomModule *module = Manager->ActiveModule();
    auto *form = module ? qobject_cast<TKalmoraAccountStatementsReportModuleForm *>(module->Form()) : nullptr;
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->cbxPayor->isHidden());
    EXPECT_EQ(form->cbxPayor->AsValue(), QStringLiteral("112")) << "the client itself, by default";
    EXPECT_TRUE(form->cbxPayor->ItemExists(QStringLiteral("274")));
    // Switching to invoices changes two options at once: the fee details are disabled, and the box
    // for paid items gets a wording about invoices.
    form->rbxInvoiceBased->click();
    EXPECT_FALSE(form->chkShowFeeDetails->isEnabled());
    EXPECT_EQ(form->chkNotFullPaidItems->text(), QStringLiteral(" Do not show fully paid invoices"));
    form->chkEnableContactLog->click();
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("Follow up date is missing."));
    EXPECT_EQ(form->pgcOptions->ActivePageIndex(), 1);
}

TEST_F(StatementsEndToEnd, RecordingAPaymentWithAReceiptOpensTheReceiptScreen)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(104, false);
    ASSERT_TRUE(record);
    // The lowest ID is taken in case several methods share the code, so the choice is the same in
    // each run.
    const int cash = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'")).toInt();
    // The record's Payments action, the payment dialog filled in as a user
    // does, "Produce simple receipt" ticked.
    const TKalmoraBillingDialogs before = KalmoraBillingDialogs();
    // The dialog table is shared by the whole program, so the copy is put back when the test ends,
    // even when an assertion leaves it early.
    const auto restore = qScopeGuard([&before] { KalmoraBillingDialogs() = before; });
    RegisterAccountsDialogRunners();
    bool receipt = false;
    // Set up before the action runs, because the action does not return while the dialog is open.
    // The function then fills the dialog in and closes it with OK.
    WhenShown<TKalmoraPaymentDialogForm>([&](TKalmoraPaymentDialogForm *D) {
        // A click turns the box over, so it is only made when the box is not ticked yet.
        if (!D->chkProduceReceipt->isChecked())
            D->chkProduceReceipt->click();
        // Kept in a variable outside, as the dialog is gone once OK is pressed. It starts as
        // false, so the check after the action also fails when the dialog never appeared.
        receipt = D->chkProduceReceipt->isChecked();
        D->cbxMethods->ChangeValue(QString::number(cash));
        D->edtPaymentDate->SetAsDate(QDate(2026, 11, 9));
        D->edtAmount->SetAsCurrency(Currency(20));
        D->edtDescription->SetText(QStringLiteral("Co-payment"));
        D->btnOK->click();
    });
    ASSERT_TRUE(record->actMakePayment->isEnabled());
    record->actMakePayment->Execute();
    EXPECT_TRUE(receipt);
    TKCustomModule *module = Manager->ActiveModule();
    auto *form = module ? qobject_cast<TKalmoraPaymentReceiptReportModuleForm *>(module->Form()) : nullptr;
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Payment Receipt Options"));
    // The highest ID is the newest payment with this description, the one just recorded. The
    // receipt screen must have been given exactly this header.
    const int header = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM PAYMENT_HEADER WHERE DESCRIPTION = 'Co-payment'")).toInt();
    EXPECT_EQ(module->GetContexts(QStringLiteral("PaymentHeaderIDs")).toString(), QString::number(header));
    form->actPreview->trigger();
    const QString pdf = Dir.filePath(QStringLiteral("copay.pdf"));
    ASSERT_TRUE(form->MainReport() && form->MainReport()->ExportPDFFile(pdf, false));
    const QString text = ReportPdfText(pdf);
    for (const char *expected : {"RECEIPT", "Cash - Co-payment", "20.00", "Dawson, Emily"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
}

// Opens the receipt screen three times, because whether E-mail is enabled depends on the data:
// without a mail server, with a server and an address for the paying party, and with the address
// removed.
TEST_F(StatementsEndToEnd, TheReceiptOfTheDeskPaymentAndItsEmailButton)
{
    TTestSmtpServer smtp;
    const int desk = Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE DESCRIPTION = 'Evaluation paid at the desk'")).toInt();
    const int overpaid = Server.Scalar(QStringLiteral("SELECT MIN(P.ID) FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                                      "P.PAYMENTHEADER_ID WHERE H.DESCRIPTION = 'Overpaid co-payment'")).toInt();
    // Names and values are matched by position, so the two lists must keep the same order. A
    // receipt is asked for by payment headers or by single payments, the other being left empty.
    const auto open = [&](const QString &AHeaders, const QString &APayments, bool AWith) {
        Manager->ShowModule(QStringLiteral("PaymentReceipt"),
                            {QStringLiteral("PaymentHeaderIDs"), QStringLiteral("PaymentIDs"), QStringLiteral("IncidentID"),
                             QStringLiteral("WithPayment")},
                            {AHeaders, APayments, -1, AWith});
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TKalmoraPaymentReceiptReportModuleForm *>(module->Form()) : nullptr;
    };
    // Two tables can hold a mail host. Both are emptied before the screen opens, so E-mail must
    // start out disabled.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_HOST = ''"));
    Server.Exec(QStringLiteral("UPDATE FAX_SETTINGS SET SMTP_HOST = ''"));
    auto *form = open(QString::number(desk), QString(), true);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Payment Receipt with Details Options"));
    EXPECT_FALSE(form->actEmail->isEnabled()) << "no mail server yet";
    const QString pdf = Dir.filePath(QStringLiteral("receipt.pdf"));
    // Stays in force until the test ends, unlike the override within the Print helper.
    const TSeamOverride toFile(KalmoraReportSeams::PrintJob, PrintsToFile(pdf));
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("payment-receipt-options.png")));
    form->actPrint->trigger();
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       QStringLiteral("-singlefile"), pdf,
                                                       QDir(shots).filePath(QStringLiteral("payment-receipt"))});
    const QString text = ReportPdfText(pdf);
    for (const char *expected : {"Kalmora Demo Clinic", "Cash - Evaluation paid at the desk", "110.00",
                                 "PT evaluation, low complexity"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    // Printing a receipt from here must leave nothing behind: no stored options and no log entry
    // under report ID -1.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORT_OPTIONS")).toInt(), 0) << "no saved options";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORT_LOG WHERE REPORT_ID = -1")).toInt(), 0);
    Manager->ActiveModule()->Close();

    // With a mail server, payments whose party has an address may be e-mailed; one without stops it.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_HOST = '127.0.0.1', SMTP_PORT = ?"), {smtp.Port().toInt()});
    Server.Exec(QStringLiteral("UPDATE FAX_SETTINGS SET FROM_ADDRESS = 'fax@clinic.example'"));
    // This time the payment itself is named and the header left empty, which covers the second way
    // of asking for a receipt.
    form = open(QString(), QString::number(overpaid), false);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->actEmail->isEnabled());
    // E-mail goes beside Print: choosing the fax entry takes both away.
    ASSERT_TRUE(form->cbxPrinter->ItemExists(KalmoraReportOptions::FaxPrinterValue));
    form->cbxPrinter->SetAsValue(KalmoraReportOptions::FaxPrinterValue);
    // The value is set from code, so the handler for a changed printer is called here by hand.
    form->PrinterChanged();
    ASSERT_FALSE(form->actPrint->isVisible());
    EXPECT_FALSE(form->actEmail->isEnabled());
    Manager->ActiveModule()->Close();
    // Takes away the stored address of client 104. The screen is closed and opened again so that
    // it works out the state of E-mail from the changed table.
    Server.Exec(QStringLiteral("DELETE FROM STATEMENT_EMAIL WHERE CONTACT_ID = 104"));
    form = open(QString(), QString::number(overpaid), false);
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->actEmail->isEnabled());
}

// A payment not applied to any service still gets a receipt with details, but without the part
// that lists services.
TEST_F(StatementsEndToEnd, AReceiptWithDetailsOfMoneyLeftUnappliedNamesNoServicePaid)
{
    const int overpaid = Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE DESCRIPTION = 'Overpaid co-payment'")).toInt();
    // A missing payment would read as 0 and is caught here, before a receipt for nothing is
    // opened.
    ASSERT_GT(overpaid, 0);
    Manager->ShowModule(QStringLiteral("PaymentReceipt"),
                        {QStringLiteral("PaymentHeaderIDs"), QStringLiteral("PaymentIDs"), QStringLiteral("IncidentID"),
                         QStringLiteral("WithPayment")},
                        {QString::number(overpaid), QString(), -1, true});
    TKCustomModule *module = Manager->ActiveModule();
    auto *form = module ? qobject_cast<TKalmoraPaymentReceiptReportModuleForm *>(module->Form()) : nullptr;
    ASSERT_TRUE(form);
    const QString pdf = Dir.filePath(QStringLiteral("unapplied.pdf"));
    const TSeamOverride toFile(KalmoraReportSeams::PrintJob, PrintsToFile(pdf));
    form->actPrint->trigger();
    const QString text = ReportPdfText(pdf);
    for (const char *expected : {"Cash - Overpaid co-payment", "35.50", "Total received"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Services paid"))) << text.toStdString();
    // Exactly two: one on the payment's line and one in the total. A service line with the amount
    // would make it three.
    EXPECT_EQ(text.count(QStringLiteral("35.50")), 2) << "the payment and its total, no service line" << text.toStdString();
    Manager->ActiveModule()->Close();
}

// With several clients the overdue range takes the place of the payor list. The test then ticks
// options that do not go with invoices and checks that they are left out of the report.
TEST_F(StatementsEndToEnd, SeveralClientsCheckTheOverdueRangeAndInvoiceBasedSendsItsFlags)
{
    Manager->ShowModule(QStringLiteral("AccountStatements"),
                        {QStringLiteral("PayorIDs"), QStringLiteral("ClientIDs"), QStringLiteral("IncidentID"),
                         QStringLiteral("DefaultPayorID")},
                        {QString(), QStringLiteral("104,112"), 0, -1});
    TKCustomModule *module = Manager->ActiveModule();
    auto *form = module ? qobject_cast<TKalmoraAccountStatementsReportModuleForm *>(module->Form()) : nullptr;
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->edtOverDueDaysFrom->isHidden());
    EXPECT_TRUE(form->cbxPayor->isHidden()) << "several clients";
    // From 10 to 5 is a range that ends before it starts, so the preview must stop with the hint.
    // Raising the end to 20 makes it valid for the steps below.
    form->edtOverDueDaysFrom->SetAsValue(QStringLiteral("10"));
    form->edtOverDueDaysTo->SetAsValue(QStringLiteral("5"));
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("The ending overdue day cannot be earlier than starting day."));

    form->edtOverDueDaysTo->SetAsValue(QStringLiteral("20"));
    // These three are ticked before the switch to invoices, so the report's flags can only be
    // false because the screen drops them, not because nobody asked for them.
    form->chkShowFeeDetails->setChecked(true);
    form->chkShowYourPortionOnly->setChecked(true);
    form->chkSuppressProviderLicense->setChecked(true);
    form->rbxInvoiceBased->click();
    auto *report = dynamic_cast<TKalmoraAccountStatementsReport *>(form->MainReport());
    ASSERT_TRUE(report);
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview));
    EXPECT_EQ(report->StatementType, 2);
    EXPECT_TRUE(report->OnlyInvoicedServices);
    // One check covers five flags: the three ticked above and two that this test never touches.
    EXPECT_FALSE(report->ShowFeeDetails || report->ShowFullSplitInfo || report->OnlyYourPortion ||
                 report->NoProviderLicense || report->OnlyDayTotals);
    EXPECT_EQ(report->OverDueDaysFrom, 10);
    EXPECT_EQ(report->OverDueDaysTo, 20);
    EXPECT_EQ(report->ClientIDs, QStringLiteral("104,112"));
}

// Follows the day visit phrase from the screen to the report, to the printed rows and to the
// stored options. Both ApplyOptions calls go to the same report object, which is why the phrase
// can survive the second one.
TEST_F(StatementsEndToEnd, TheProviderInfoAndAnEarlierDayVisitPhraseGoToTheReport)
{
    auto *form = FromRecord(104);
    ASSERT_TRUE(form);
    auto *report = dynamic_cast<TKalmoraClientStatementsReport *>(form->MainReport());
    ASSERT_TRUE(report);
    form->cbxProviderInfo->SetAsValue(QStringLiteral("Y"));
    form->chkShowDayTotalsOnly->click();
    EXPECT_TRUE(form->edtDayVisitPhrase->isEnabled());
    // The phrase can be typed only once day totals are on, so the box is ticked first.
    form->edtDayVisitPhrase->setText(QStringLiteral("Physio visit"));
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview));
    EXPECT_EQ(report->ProviderInfo, QStringLiteral("Y"));
    EXPECT_TRUE(report->OnlyDayTotals);
    // The switch reaches the rows: one line a day under the phrase.
    form->actPreview->trigger();
    const QString pdf = Dir.filePath(QStringLiteral("day-totals.pdf"));
    ASSERT_TRUE(form->MainReport()->ExportPDFFile(pdf, false));
    const QString days = ReportPdfText(pdf);
    // Three lines, one for each day with services, and the names of single services are gone.
    EXPECT_EQ(days.count(QStringLiteral("Physio visit")), 3) << days.toStdString();
    EXPECT_FALSE(days.contains(QStringLiteral("Therapeutic exercise"))) << days.toStdString();
    // Turned off again, so that the options stored by the print below hold the phrase together
    // with an N for the day totals.
    form->chkShowDayTotalsOnly->click();
    ASSERT_TRUE(form->ApplyOptions(report, rsPreview));
    EXPECT_FALSE(report->OnlyDayTotals);
    EXPECT_EQ(report->DayVisitPhrase, QStringLiteral("Physio visit")) << "kept from the run with day totals";

    // Printing saves the options under their names; a new screen reads them back.
    Print(form, QStringLiteral("saved.pdf"));
    const QString saved = Server.Scalar(QStringLiteral("SELECT OPTIONS FROM REPORT_OPTIONS WHERE REPORT_ID = 31015")).toString();
    for (const char *expected : {"<providerinfo>Y</providerinfo>", "<dayvisitphrase>Physio visit</dayvisitphrase>",
                                 "<showdaytotalonly>N</showdaytotalonly>"})
        EXPECT_TRUE(saved.contains(QLatin1String(expected))) << expected << "\n" << saved.toStdString();
    // Closed and opened again from the record, so the values checked below come from the stored
    // options and not from the old form.
    Manager->ActiveModule()->Close();
    form = FromRecord(104);
    ASSERT_TRUE(form);
    Manager->ActiveModule()->Update(); // the stored options load when the screen shows
    EXPECT_EQ(form->cbxProviderInfo->AsValue(), QStringLiteral("Y"));
    EXPECT_EQ(form->edtDayVisitPhrase->text(), QStringLiteral("Physio visit"));
}

// Opens the three kinds of report with different contexts and checks which fax number each one
// offers.
TEST_F(StatementsEndToEnd, FaxRecipientsFollowTheIncidentTheClientThePayorOrThePayment)
{
    // The incident gets a number of its own beside the client's, so the first case can tell the
    // two apart although it names client 104 as well.
    Server.Exec(QStringLiteral("INSERT INTO FAX_RECIPIENTS (RECORD_ID, ID_TYPE, CONTACT_ID, RECIPIENT_NAME, FAX) VALUES "
                               "(304, 1, 0, 'Ankle clinic', '2175550304')"));
    Server.Exec(QStringLiteral("UPDATE CONTACT SET FAX = '2175551999' WHERE ID = 104"));
    const int desk = Server.Scalar(QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE DESCRIPTION = 'Evaluation paid at the desk'")).toInt();
    // Names and Values belong together by position, and Fax is the number the recipient list must
    // contain. The payment case expects the client's number, the same as the case for one client.
    const struct
    {
        const char *Case, *Module;
        QStringList Names;
        QVariantList Values;
        const char *Fax;
    } cases[] = {
        {"an incident", "AccountStatements", {"PayorIDs", "ClientIDs", "IncidentID", "DefaultPayorID"}, {"", "104", 304, 104}, "2175550304"},
        {"one client", "ClientStatements", {"ClientIDs", "IncidentID", "ServiceLocationID"}, {"104", -1, -1}, "2175551999"},
        {"one payor", "AccountStatements", {"PayorIDs", "ClientIDs", "IncidentID", "DefaultPayorID"}, {"271", "", -1, -1}, "3125550172"},
        {"one payment", "PaymentReceipt", {"PaymentHeaderIDs", "PaymentIDs", "IncidentID", "WithPayment"}, {QString::number(desk), "", -1, false}, "2175551999"},
    };
    for (const auto &c : cases) {
        Manager->ShowModule(QLatin1String(c.Module), c.Names, c.Values);
        TKCustomModule *module = Manager->ActiveModule();
        // The common base form is enough, since all three modules answer the recipient list
        // through it.
        auto *form = module ? qobject_cast<TKalmoraReportOptionDialogModuleForm *>(module->Form()) : nullptr;
        ASSERT_TRUE(form) << c.Case;
        TStringList list;
        form->GetFaxRecipients(&list);
        EXPECT_TRUE(list.Text().contains(QLatin1String(c.Fax))) << c.Case << ": " << list.Text().toStdString();
        // Closed before the next round, as two of the cases use the same module with different
        // contexts.
        module->Close();
    }
}

// The service office a screen hands over is chosen when the user may report
// there; one that is not listed leaves the list on its first entry, not on
// the login office.
TEST_F(StatementsEndToEnd, AnUnlistedServiceOfficeChoosesTheListsFirstEntry)
{
    // Set before the screen opens, so the office list is built for several offices.
    Res->GlobalSettings()->SetAllowMultipleSites(true);
    const struct
    {
        int Office;
        int Chosen; // -1: the list's first entry
    } cases[] = {{1, 1}, {999, -1}};
    for (const auto &c : cases) {
        Manager->ShowModule(QStringLiteral("ClientStatements"),
                            {QStringLiteral("ClientIDs"), QStringLiteral("IncidentID"), QStringLiteral("ServiceLocationID")},
                            {QStringLiteral("104"), -1, c.Office});
        auto *form = Screen(QDate(2026, 10, 1), QDate(2026, 12, 31));
        ASSERT_TRUE(form) << c.Office;
        // With only one entry, the first would be the sole choice and the case of the unlisted
        // office would prove nothing.
        ASSERT_GT(form->cbxLocation->Items()->Count(), 1) << c.Office;
        // Office 1 is checked by its ID. For office 999, which the list does not have, only the
        // position is checked, so the test does not depend on what the first entry is.
        if (c.Chosen > 0)
            EXPECT_EQ(form->cbxLocation->AsInteger(), c.Chosen) << c.Office;
        else
            EXPECT_EQ(form->cbxLocation->ItemIndex(), 0) << c.Office;
        // Closing the module makes the second round start on a new screen and not on the office
        // chosen in the first.
        Manager->CloseModule(QStringLiteral("ClientStatements"));
    }
}
