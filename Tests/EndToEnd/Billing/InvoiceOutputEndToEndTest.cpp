// The invoice output screen against the demo server: producing the demo
// knee incident's invoices opens "Invoice Options"; preview shows them,
// Post & Print posts them under positive numbers and prints the client's
// name; leaving a produced run without posting leaves no invoice behind.
#include "Billing/KalmoraInvoiceStylesUS.h"
#include "Catalogue/KalmoraSecretColumns.h"
#include "ClientEndToEnd.h"
#include "Classic/KalmoraInvoiceStyleReport.h"
#include "Records/KalmoraClientDetailModule.h"
#include "ReportExport.h"
#include "ReportPages.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "Kit/KalmoraEmailReport.h"
#include "TestSmtpServer.h"
#include "KalmoraSFTP.h"
#include "DemoRelay.h"
#include "TestSshd.h"
#include "X12ThirdPartyReader.h"

#include "LocaleFormat.h"
#include "Variants.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace InvoiceOutputEndToEndTestLocal {

// What sending the demo claims wrote, showed and asked.
struct TClaimsSent
{
    // Files keeps the paths in the order the program asked for them. Shown keeps each message as
    // its instruction, a bar and its content, the form the tests filter by.
    QStringList Files, Shown;
    // How often the question about an unknown host key came up.
    int Asked = 0;
};

// Replaces what would need a person or a device: the printer list, the output, the file dialog and
// the message boxes. Tests produce invoices from the client's record, run the invoice screen with
// mode 2 for a preview or 1 for posting, and then check the captured text, the written files and
// the INVOICE table.
class InvoiceOutputEndToEnd : public TClientEndToEnd
{
protected:
    // Declared before the overrides on purpose: members are destroyed in reverse order, so the
    // folder and the texts outlive the output override that writes to them.
    QTemporaryDir Folder;
    // One entry for each output, in order, holding its mode: 1 for print, 2 for preview.
    QList<int> Outputs;
    QString PrintedText, PreviewedText;
    // A fixed name makes the tests independent of the printers installed on the machine.
    TSeamOverride Printers{KalmoraReportSeams::PrinterNames,
                           std::function([] { return QStringList{QStringLiteral("Front Desk")}; })};
    // What is printed or previewed goes into a PDF whose text the test reads.
    TSeamOverride Output{KalmoraReportSeams::Output, std::function([this](TKalmoraReportDialog *ADialog, int AMode) {
                             Outputs << AMode;
                             // Other modes are recorded above but leave no text behind.
                             if (AMode != 1 && AMode != 2)
                                 return;
                             // The same file is written again for each output; what lasts is the
                             // text taken from it.
                             const QString file = Folder.filePath(QStringLiteral("printed.pdf"));
                             ExportReportPDF(ADialog->PreparedPages(), file, TKPdfExportOptions());
                             QProcess p;
                             // The dash sends the text to standard output. The pdftotext program
                             // must be installed: if it cannot start, the text stays empty and the
                             // checks on its content fail.
                             p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
                             p.waitForFinished(60000);
                             (AMode == 1 ? PrintedText : PreviewedText) = QString::fromUtf8(p.readAllStandardOutput());
                         })};

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
    void TearDown() override
    {
        // The dialog hooks are shared by the whole program, so they go back to their defaults
        // here. A hook left set would answer the dialogs of the next test.
        KalmoraBillingDialogs() = TKalmoraBillingDialogs();
        TClientEndToEnd::TearDown();
    }

    // Produces every party's invoices of an incident from the client's
    // record, as the produce-invoice dialog's OK does, and answers the
    // invoice screen that opens.
    TKalmoraInvoiceStyleReportDialog *Produce(int AClient, int AIncident)
    {
        // Stands in for the dialog: returning true means OK, and today's midnight is the invoice
        // date. The other parameters are references that keep the values the caller gave them.
        KalmoraBillingDialogs().ProduceIncidentInvoice =
            [](QObject *, const QString &, int &, int &, int &, int &, int &, int &, QDateTime &, QDateTime &,
               QDateTime &AInvoiceDate, QString &, int &) {
                AInvoiceDate = QDate::currentDate().startOfDay();
                return true;
            };
        Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")},
                            {AClient, 1});
        auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
        if (!record)
            return nullptr;
        int incident = AIncident;
        record->ProduceIncidentInvoice(incident, QString());
        // The active module is asked for again, because producing the invoices opens another one
        // over the record. If the record were still active, the cast below would answer null and
        // the caller's assertion would fail.
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        module->Update();
        return qobject_cast<TKalmoraInvoiceStyleReportDialog *>(module->Form());
    }

    // Posts the demo 5010 payor's claims (client 105, incident 360) as the
    // signed-in user, the test's sshd standing in for the demo clearing
    // house: the server signs in with the sshd's user key and keeps the host
    // key in AKnownHosts, or in its own table when empty.
    void SendDemoClaims(TTestSshd &ASshd, const QString &AKnownHosts, TClaimsSent &AOut, bool ATrustHost = true)
    {
        // Redirects the demo house to the test's own SSH server by changing port, user and folder
        // of its row. Results go into AOut because Google Test's fatal assertions can stand only
        // in functions that return void.
        Server.Exec(QStringLiteral("UPDATE CLEARING_HOUSE SET SFTP_PORT = ?, SFTP_USERNAME = ?, SFTP_UPLOADFOLDER = ? "
                                   "WHERE DESCRIPTION = 'Summit Claims Relay'"),
                    {ASshd.Port, ASshd.UserName, ASshd.Inbox()});
        // Has to live until RunDemoClaims returns, since the client is set up while the claims are
        // being sent.
        const TSeamOverride sftp(KalmoraClaimFileSeams::SFTPClientSetup,
                                 std::function<void(TKalmoraSFTPClient &)>([&](TKalmoraSFTPClient &AClient) {
                                     if (!AKnownHosts.isEmpty())
                                         AClient.KnownHostsFile = AKnownHosts;
                                     AClient.PrivateKeyFile = ASshd.Path(QStringLiteral("user_key"));
                                 }));
        RunDemoClaims(AOut, ATrustHost);
    }

    // The run itself, to whatever the demo house names: the house's fresh
    // host key is trusted when asked (unless ATrustHost is false); each
    // payor's style writes its own file.
    void RunDemoClaims(TClaimsSent &AOut, bool ATrustHost = true)
    {
        // Tells the host key question from other messages by its wording. Everything else is noted
        // and answered with Cancel. The runner stays in place after this method and refers to
        // AOut, so the caller's variable has to live as long as dialogs may come up.
        Res->TaskDialogRunner = [this, &AOut, ATrustHost](TKTaskDialog &d) {
            if (d.Content().contains(QLatin1String("is not known yet"))) {
                ++AOut.Asked;
                return int(ATrustHost ? mrYes : mrNo);
            }
            Res->Shown << d.Instruction() + QLatin1Char('|') + d.Content();
            return int(mrCancel);
        };
        // Gives each request a new name, claims1.TXT and then claims2.TXT, counted from the files
        // so far; one file per payor can thus be told apart.
        const TSeamOverride saveAs(KalmoraClaimFileSeams::SaveFileName,
                                   std::function<QString(const QString &, const QString &, const QString &)>(
                                       [&AOut, this](const QString &, const QString &, const QString &) {
                                           AOut.Files << Folder.filePath(
                                               QStringLiteral("claims%1.TXT").arg(AOut.Files.size() + 1));
                                           return AOut.Files.last();
                                       }));
        TKalmoraInvoiceStyleReportDialog *form = Produce(105, 360);
        ASSERT_TRUE(form);
        // One batch for each of the two payors of the incident, and so two files after the run.
        EXPECT_EQ(form->BatchCount(), 2);
        EXPECT_EQ(form->actPrint->text(), QStringLiteral("Prepare File"));
        ASSERT_TRUE(form->Run(1));
        ASSERT_EQ(AOut.Files.size(), 2);
        // The messages are moved out and the shared list emptied, so a later run in the same test
        // starts without them.
        AOut.Shown = Res->Shown;
        Res->Shown.clear();
    }

    // ACondition is placed in the SQL as it stands, so it must be a complete condition; "1 = 1"
    // counts every invoice of the incident, posted or not.
    int Invoices(int AIncident, const char *ACondition)
    {
        return Server
            .Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE INCIDENT_ID = ? AND %1").arg(QLatin1String(ACondition)),
                    {AIncident})
            .toInt();
    }
};

} // namespace InvoiceOutputEndToEndTestLocal

using InvoiceOutputEndToEndTestLocal::InvoiceOutputEndToEnd;
using InvoiceOutputEndToEndTestLocal::TClaimsSent;

// Follows one run from production to posting. Invoices carry negative numbers until they are
// posted, so the sign of INVOICE_NO tells the two states apart throughout.
TEST_F(InvoiceOutputEndToEnd, ProducedInvoicesArePreviewedThenPostedAndPrinted)
{
    TKalmoraInvoiceStyleReportDialog *form = Produce(103, 303);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Invoice Options"));
    EXPECT_EQ(form->actPrint->text(), QStringLiteral("Post && Print"));
    EXPECT_EQ(form->BatchCount(), 2) << "the client's invoice and the insurer's claim form";
    // Both invoices are already in the table at this point, under negative numbers.
    EXPECT_EQ(Invoices(303, "INVOICE_NO < 0"), 2);
    // A picture is saved just when the environment variable names a folder; an ordinary run skips
    // this.
    if (const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS"); !shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("invoice-options.png")));

    ASSERT_TRUE(form->Run(2));
    EXPECT_EQ(Outputs, QList<int>{2});
    EXPECT_EQ(Invoices(303, "INVOICE_NO > 0"), 0) << "a preview posts nothing";

    // The same form is run again, so a preview must leave the run in a state that can still be
    // posted.
    ASSERT_TRUE(form->Run(1));
    EXPECT_EQ(Outputs.last(), 1);
    EXPECT_EQ(Invoices(303, "INVOICE_NO > 0 AND POSTED = 'Y'"), 2);
    // Together with the line above this shows that the two rows were renumbered, with no unposted
    // copies left beside them.
    EXPECT_EQ(Invoices(303, "INVOICE_NO < 0"), 0);
    // Takes the display name, or first and last name when it is missing. NULLIF turns an empty
    // display name into NULL, so that COALESCE moves on to the next choice.
    const QString client =
        Server.Scalar(QStringLiteral("SELECT COALESCE(NULLIF(DISPLAY_NAME, ''), TRIM(COALESCE(FIRST_NAME, '') || ' ' || "
                                     "COALESCE(LAST_NAME, ''))) FROM CONTACT WHERE ID = 103"))
            .toString();
    // Every text contains the empty string, so without this the check below would pass on an empty
    // name.
    ASSERT_FALSE(client.isEmpty());
    EXPECT_TRUE(PrintedText.contains(client)) << PrintedText.toStdString();
}

// The client's share of the knee incident ($40.60) with $20.00 of it paid:
// its invoice, previewed before it is posted, has no number yet and shows
// what was received and what is still owed.
TEST_F(InvoiceOutputEndToEnd, AnUnpostedClientInvoiceHasNoNumberYetAndShowsWhatWasReceived)
{
    // The ID of the cash method is looked up by its code, because the payment call takes the ID as
    // its type.
    const int cash = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'")).toInt();
    // Paid before the invoice is produced, so that the invoice already counts it: 40.60 less 20.00
    // leaves the 20.60 expected below. A result above zero means the payment was accepted.
    ASSERT_GT(VarToInt(Res->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("ApplyPayments"),
                                     {QStringLiteral("{\"clientid\":103,\"incidentid\":303,\"partyid\":103,\"locationid\":1,"
                                                     "\"type\":%1,\"amount\":20,\"payments\":[{\"transactionfee_id\":6002,"
                                                     "\"applied\":20}]}")
                                          .arg(cash)})),
              0);
    TKalmoraInvoiceStyleReportDialog *form = Produce(103, 303);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Run(2));
    // The text tool pads columns with spaces and line breaks. Reducing each run of them to one
    // space lets a label and its amount be matched as "Total " plus the sum.
    const QString text = PreviewedText.simplified();
    // An unposted invoice has a negative number, which would show as "No. -" if it were printed.
    EXPECT_FALSE(text.contains(QStringLiteral("No. -"))) << text.toStdString();
    // Formats with the program's own routine, so the expected amounts follow the locale the report
    // uses.
    const auto money = [](const char *AAmount) { return LocaleFormat::FormatMoney(Currency::Parse(QLatin1String(AAmount)), 2); };
    EXPECT_TRUE(text.contains(QStringLiteral("Total ") + money("40.60"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Received ") + money("20.00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Balance due ") + money("20.60"))) << text.toStdString();
}

// Changes the demo rows first, since the claim is built from fees, services and the policy, then
// posts and reads the file back with a separate X12 reader instead of comparing it with the
// program's own writer.
TEST_F(InvoiceOutputEndToEnd, PostingTheInsurersClaimsWritesTheClaimFile)
{
    // The insurer of the knee incident takes 837P 5010 claim files, which
    // name each service's procedure by its fee.
    Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET INVOICESTYLE_ID = 17 WHERE PARTY_ID <> 103 AND TRANSACTION_ID IN "
                               "(SELECT ID FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 303)"));
    // Finds the fee whose code equals the service's description; MIN settles on one when several
    // fees share the code.
    Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET FEE_ID = (SELECT MIN(F.ID) FROM FEE F WHERE F.CODE = "
                               "SERVICE_TRANSACTION.DESCRIPTION) WHERE INCIDENT_ID = 303"));
    // The insurer's policy for the knee names its member.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, POLICY_NUMBER, ID_NUMBER) SELECT "
                               "303, PARTY_ID, 'KN-303', 'KN303M' FROM TRANSACTION_FEE WHERE PARTY_ID <> 103 AND "
                               "TRANSACTION_ID IN (SELECT ID FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 303) LIMIT 1"));
    const QString file = Folder.filePath(QStringLiteral("claims.TXT"));
    const TSeamOverride saveAs(KalmoraClaimFileSeams::SaveFileName,
                               std::function<QString(const QString &, const QString &, const QString &)>(
                                   [&file](const QString &, const QString &, const QString &) { return file; }));
    TKalmoraInvoiceStyleReportDialog *form = Produce(103, 303);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Run(1));
    // Read after posting, when the invoice has its final number. The style in the condition leaves
    // out the client's own invoice of the same incident.
    const QString number =
        Server.Scalar(QStringLiteral("SELECT INVOICE_NO FROM INVOICE WHERE INCIDENT_ID = 303 AND INVOICESTYLE_ID = 17"))
            .toString();
    ASSERT_GT(number.toInt(), 0);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const TX12ReadInterchange read = ReadX12ThirdParty(QString::fromUtf8(written.readAll()));
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    ASSERT_EQ(read.Groups.size(), 1u);
    ASSERT_EQ(read.Groups.front().Sets.size(), 1u);
    // The second element of ST is the control number of the transaction set, which must be the
    // invoice number. Comparing as integers ignores leading zeros, so "0042" would match 42.
    EXPECT_EQ(read.Groups.front().Sets.front().ST.Element(2).toInt(), number.toInt());
    QString member;
    // In X12 an NM1 segment with IL names the insured, and its ninth element is the member's ID.
    // If no such segment exists, member stays empty and the check below fails.
    for (const TX12ReadSegment &s : read.Groups.front().Sets.front().Segments)
        if (s.Tag == QLatin1String("NM1") && s.Element(1) == QLatin1String("IL"))
            member = s.Element(9);
    EXPECT_EQ(member, QStringLiteral("KN303M"));
    ASSERT_EQ(Res->Shown.size(), 1);
    // The recorded text is the instruction, a bar and the content, so heading and file name are
    // checked in one comparison.
    EXPECT_EQ(Res->Shown.first().trimmed(), QStringLiteral("EDI837P5010A1 invoice has been prepared successfully!|"
                                                           "Please check the file: \"%1\".")
                                                .arg(file));
    Res->Shown.clear();
}

// "Auto Assign File Name" of the practice's claim-file settings: a biller's
// claim file is written into her save folder under "837P" and the moment,
// with no question (without it she is asked where to save, as above).
TEST_F(InvoiceOutputEndToEnd, ABillersClaimFileTakesItsNameByItselfWhenThePracticeAutoAssignsIt)
{
    const int biller = Server.AddUser(QStringLiteral("biller"), QStringLiteral("B1ller#2026"), QStringLiteral("Bea Biller"), 1);
    // The biller needs rights to the client's record as well as to the invoices, because Produce
    // starts from the record.
    for (const int module : {10011, 20020, 20021})
        Server.SetPrivilege(biller, 1, module, 0x8000 | 1 | 2 | 4);
    // The knee incident's insurer takes 837P claim files.
    Server.Exec(QStringLiteral("UPDATE TRANSACTION_FEE SET INVOICESTYLE_ID = 17 WHERE PARTY_ID <> 103 AND TRANSACTION_ID IN "
                               "(SELECT ID FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 303)"));
    // LIMIT 1 keeps it to one policy row even when the incident has several fee lines for the
    // insurer.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, POLICY_NUMBER, ID_NUMBER) SELECT "
                               "303, PARTY_ID, 'KN-303', 'KN303M' FROM TRANSACTION_FEE WHERE PARTY_ID <> 103 AND "
                               "TRANSACTION_ID IN (SELECT ID FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 303) LIMIT 1"));
    // The practice's switch, as the claim-file settings screen saves it, and
    // the biller's own save folder.
    QDir folder(Folder.filePath(QStringLiteral("claims")));
    // A QDir merely names a folder; mkpath(".") is what creates it.
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    Server.Exec(QStringLiteral("UPDATE INVOICE_SETTING SET AUTO_ASSIGN_FILENAME = 'Y' WHERE ID = 8"));
    Server.Exec(QStringLiteral("INSERT INTO USER_INVOICESETTING (USER_ID, INVOICESETTING_ID, SAVE_LOCATION) VALUES (?, 8, ?)"),
                {biller, folder.path()});
    // SetUp signed in the administrator, so the session is changed here, after the rights, the
    // switch and the folder are all stored.
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("biller"), QStringLiteral("B1ller#2026"), 1), 0);
    int asked = 0;
    // Stays in place although no question is expected: a wrong question is counted and answered,
    // where a real dialog would hold up the test.
    const TSeamOverride saveAs(KalmoraClaimFileSeams::SaveFileName,
                               std::function<QString(const QString &, const QString &, const QString &)>(
                                   [&](const QString &, const QString &, const QString &) {
                                       ++asked;
                                       return folder.filePath(QStringLiteral("chosen.TXT"));
                                   }));
    TKalmoraInvoiceStyleReportDialog *form = Produce(103, 303);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Run(1));
    EXPECT_EQ(asked, 0) << "no question";
    // The folder was empty before the run, so the one file found is the claim.
    const QStringList written = folder.entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
    // The pattern is anchored at both ends: 837P, 14 digits for the moment and .TXT make exactly
    // 22 characters. The name "chosen.TXT" from the override would not match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^837P[0-9]{14}\\.TXT$")).match(written.first()).hasMatch())
        << written.first().toStdString();
    Res->Shown.clear();
}

// The demo's 5010 payor: the claim is made from the incident's policy (the
// wife holds it), diagnoses, the provider's and payor's codes of setting 8
// and the payor's clearing house, and is sent to that house's SFTP folder.
TEST_F(InvoiceOutputEndToEnd, TheDemo5010PayorsClaimIsMadeFromItsRecordsAndSent)
{
    TTestSshd sshd;
    sshd.Start();
    // A machine that cannot run the test's SSH server reports the test as skipped, with the
    // reason, and not as failed.
    if (!sshd.Skip.isEmpty())
        GTEST_SKIP() << sshd.Skip.toStdString();
    const QString inbox = sshd.Inbox();
    TClaimsSent sent;
    ASSERT_NO_FATAL_FAILURE(SendDemoClaims(sshd, sshd.Path(QStringLiteral("known_hosts")), sent));
    const QStringList &files = sent.Files;
    const QStringList &shown = sent.Shown;
    // Two files are written but one is uploaded, so the host key question comes up once.
    EXPECT_EQ(sent.Asked, 1);
    QByteArray bytes, older;
    QString sentName;
    for (const QString &f : files) {
        QFile written(f);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray content = written.readAll();
        // The files are told apart by the version inside them and not by their order, so the order
        // in which the payors are handled does not matter.
        if (content.contains("*00501*")) {
            bytes = content;
            sentName = QFileInfo(f).fileName();
        } else {
            older = content;
        }
    }
    ASSERT_FALSE(sentName.isEmpty());
    // The upload keeps the file's name, and its content has to match byte for byte.
    EXPECT_EQ(TestSshd::ReadAll(inbox + QLatin1Char('/') + sentName), bytes);
    EXPECT_EQ(shown.filter(QStringLiteral("EDI837P5010A1 invoice has been prepared and sent successfully!|")).size(), 1)
        << shown.join('\n').toStdString();
    // The 4010 payor's message says prepared and not sent: its file stays on the local disk.
    EXPECT_EQ(shown.filter(QStringLiteral("EDI837P4010A1 invoice has been prepared successfully!|")).size(), 1)
        << shown.join('\n').toStdString();
    const TX12ReadInterchange older4010 = ReadX12ThirdParty(QString::fromUtf8(older));
    EXPECT_TRUE(older4010.Error.isEmpty()) << older4010.Error.toStdString();
    // Matched in the raw bytes up to the segment's end, so extra elements after the payor's ID
    // would fail.
    EXPECT_TRUE(older.contains("NM1*PR*2*HERITAGE SENIOR PLAN*****PI*HSP02~")) << older.toStdString();
    const TX12ReadInterchange read = ReadX12ThirdParty(QString::fromUtf8(bytes));
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    // ISA fields have a fixed width of 15 characters; the 11 of KALMORADEMO are followed by 4
    // spaces, which trimmed removes.
    EXPECT_EQ(read.ISA.Element(6).trimmed(), QStringLiteral("KALMORADEMO"));
    EXPECT_EQ(read.ISA.Element(8).trimmed(), QStringLiteral("SUMMITCR"));
    ASSERT_EQ(read.Groups.size(), 1u);
    ASSERT_EQ(read.Groups.front().Sets.size(), 1u);
    QStringList segments;
    // Puts the segments back into one text, with stars between elements and tildes between
    // segments, so that the fragments below can be found wherever they stand.
    for (const TX12ReadSegment &s : read.Groups.front().Sets.front().Segments)
        segments << s.Tag + QLatin1Char('*') + s.Elements.join(QLatin1Char('*'));
    const QString text = segments.join(QLatin1Char('~'));
    // Fragments with a tilde inside also check neighbours: the billing name must be followed
    // directly by its street and city. "HL*3*2*23*0" is the third level, under the second, for a
    // patient who is not the insured, as the wife holds the policy; "PAT*01" marks him as her
    // spouse.
    for (const char *expected : {"NM1*41*2*", "*46*KALMORA01", "NM1*40*2*", "*46*SUMMITCR", "SBR*P**GRP-880",
                                 "NM1*IL*1*EVANS*MARGARET", "*MI*SRH5521907", "NM1*PR*2*SUMMIT RIDGE HEALTH*****PI*SRH01",
                                 "HL*3*2*23*0", "PAT*01", "NM1*QC*1*EVANS*HAROLD", "HI*ABK:M545~", "SV1*HC:97161:GP*",
                                 "XX*1992753883", "NM1*87*2*KALMORA DEMO CLINIC BILLING~N3*PO BOX 4410~N4*SPRINGFIELD*IL*62708"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    // Loop 2010AA names the billing office by its NPI and its tax number,
    // in both versions.
    const auto billingOffice = [](const TX12ReadInterchange &AFile) {
        // Finds the NM1 segment with 85 and takes the first REF before the next NM1, so that a
        // reference of another party is not picked up. The answer joins both pairs with a bar, or
        // is empty when there is none. The file must hold a group with a set, as front() needs an
        // element.
        const std::vector<TX12ReadSegment> &s = AFile.Groups.front().Sets.front().Segments;
        for (size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i].Tag == QLatin1String("NM1") && s[i].Element(1) == QLatin1String("85"))
                for (size_t j = i + 1; j < s.size() && s[j].Tag != QLatin1String("NM1"); ++j)
                    if (s[j].Tag == QLatin1String("REF"))
                        return s[i].Element(8) + QLatin1Char('*') + s[i].Element(9) + QLatin1Char('|') + s[j].Element(1) +
                               QLatin1Char('*') + s[j].Element(2);
        return QString();
    };
    EXPECT_EQ(billingOffice(read), QStringLiteral("XX*1669420386|EI*987654321"));
    // These two keep front() in billingOffice from being called on an empty list; the newer file
    // was checked further up.
    ASSERT_FALSE(older4010.Groups.empty());
    ASSERT_FALSE(older4010.Groups.front().Sets.empty());
    EXPECT_EQ(billingOffice(older4010), QStringLiteral("XX*1669420386|EI*987654321"));
}

// A biller reads no SFTP password of the demo house (it never leaves the
// server), and her claim still arrives: the server signs in as the house's
// stored login and keeps the host key she accepted for the house.
TEST_F(InvoiceOutputEndToEnd, ABillerWhoReadsNoSftpPasswordStillSendsTheClaim)
{
    TTestSshd sshd;
    sshd.Start();
    if (!sshd.Skip.isEmpty())
        GTEST_SKIP() << sshd.Skip.toStdString();
    // Sets a recognisable password on the houses, so the blank value read at the end means it was
    // withheld and not that none was stored.
    Server.Exec(QStringLiteral("UPDATE CLEARING_HOUSE SET SFTP_PASSWORD = 'sftp-secret'"));
    const int biller = Server.AddUser(QStringLiteral("biller"), QStringLiteral("B1ller#2026"), QStringLiteral("Bea Biller"), 1);
    // The client record, where invoices are produced, and the invoices.
    for (const int module : {10011, 20020, 20021})
        Server.SetPrivilege(biller, 1, module, 0x8000 | 1 | 2 | 4);
    // The administrator from SetUp could have other rights to the house, so the whole run is done
    // in the biller's session.
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("biller"), QStringLiteral("B1ller#2026"), 1), 0);
    TClaimsSent sent;
    // The empty path leaves the client's known-hosts file unset, so the accepted key has to end up
    // in the server's own table, which is checked below.
    ASSERT_NO_FATAL_FAILURE(SendDemoClaims(sshd, QString(), sent));
    EXPECT_EQ(sent.Asked, 1);
    EXPECT_EQ(sent.Shown.filter(QStringLiteral("EDI837P5010A1 invoice has been prepared and sent successfully!|")).size(), 1)
        << sent.Shown.join('\n').toStdString();
    // The 5010 file must arrive unchanged. For the other one the expected content is empty, which
    // is how a file that never reached the inbox is read here.
    for (const QString &f : sent.Files) {
        const QByteArray written = TestSshd::ReadAll(f);
        const QByteArray arrived = TestSshd::ReadAll(sshd.Inbox() + QLatin1Char('/') + QFileInfo(f).fileName());
        EXPECT_EQ(arrived, written.contains("*00501*") ? written : QByteArray()) << f.toStdString();
    }
    const QVariant house =
        Server.Scalar(QStringLiteral("SELECT ID FROM CLEARING_HOUSE WHERE DESCRIPTION = 'Summit Claims Relay'"));
    // SSH writes a host on another port than 22 as "[address]:port". The space after the port ends
    // the number, so port 2200 would not be taken for 22001.
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT KNOWN_HOSTS FROM CLEARING_HOUSE_HOST_KEYS WHERE CLEARINGHOUSE_ID = ?"),
                              {house})
                    .toString()
                    .contains(QStringLiteral("[127.0.0.1]:%1 ").arg(sshd.Port)));
    // The batch is needed as a parameter of the query below; MAX takes the latest for this
    // incident and style.
    const QVariant batch = Server.Scalar(
        QStringLiteral("SELECT MAX(BATCH_ID) FROM INVOICE WHERE INCIDENT_ID = 360 AND INVOICESTYLE_ID = 17"));
    // The caller owns the data set that OpenQuery hands out, hence the unique_ptr. It is opened in
    // the biller's session, so it shows what she may read.
    std::unique_ptr<TDataSet> read(Res->OpenQuery(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("I837PClearingHouse"),
                                                  {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")},
                                                  {0, batch}));
    // The pointer is tested first, so the calls after it are not made on a null data set.
    ASSERT_TRUE(read && read->Active() && read->RecordCount() == 1);
    EXPECT_TRUE(read->FieldByName(QStringLiteral("SFTP_PASSWORD"))->AsString().isEmpty());
    // The login name does come through, which shows that the right row was read and that the
    // password alone was blanked.
    EXPECT_EQ(read->FieldByName(QStringLiteral("SFTP_USERNAME"))->AsString(), sshd.UserName);
}

// The demo's own clearing house, as scripts/run.sh starts it: the server signs
// in as the demo's account with nothing but the host key the user accepts,
// and the demo payor's claim lands in the house's folder as it was written,
// readable by another X12 reader; the paper payor's claim stays at home.
TEST_F(InvoiceOutputEndToEnd, TheDemosOwnClearingHouseReceivesTheDemoPayorsClaim)
{
    // Reads a column of the demo house as text. COALESCE turns a missing value into an empty
    // string, which can be joined to a path.
    const auto setting = [this](const char *AColumn) {
        return Server
            .Scalar(QStringLiteral("SELECT COALESCE(%1, '') FROM CLEARING_HOUSE WHERE DESCRIPTION = 'Summit Claims Relay'")
                        .arg(QLatin1String(AColumn)))
            .toString();
    };
    TDemoRelay relay;
    // The relay is started with the account stored in the house's row, so login, folder and
    // password there remain as the demo has them.
    relay.Start(setting("SFTP_USERNAME"), setting("SFTP_UPLOADFOLDER"), setting("SFTP_PASSWORD"));
    ASSERT_GT(relay.Port, 0) << relay.Output.toStdString();
    // The port is known once the relay runs, so it is written after the start; the other columns
    // stay untouched.
    Server.Exec(QStringLiteral("UPDATE CLEARING_HOUSE SET SFTP_PORT = ? WHERE DESCRIPTION = 'Summit Claims Relay'"),
                {relay.Port});
    TClaimsSent sent;
    // Calls the run directly and not through SendDemoClaims, which would change the login and hand
    // the client a key file.
    ASSERT_NO_FATAL_FAILURE(RunDemoClaims(sent));
    EXPECT_EQ(sent.Asked, 1);
    EXPECT_EQ(sent.Shown.filter(QStringLiteral("EDI837P5010A1 invoice has been prepared and sent successfully!|")).size(), 1)
        << sent.Shown.join('\n').toStdString();
    // The house's upload folder is a path inside the relay's root, so the two are joined to find
    // it on disk.
    const QDir inbox(relay.Root() + setting("SFTP_UPLOADFOLDER"));
    const QStringList arrived = inbox.entryList(QDir::Files);
    // Of the two files written, a single one may arrive; the relay's output is shown on failure to
    // tell why.
    ASSERT_EQ(arrived.size(), 1) << arrived.join(' ').toStdString() << relay.Output.toStdString();
    // The slash before the name ties the match to the start of a file name. value(0) gives an
    // empty path when nothing matches, where an index would be out of range.
    const QString sentFile = sent.Files.filter(QLatin1Char('/') + arrived.first()).value(0);
    const QByteArray bytes = TestSshd::ReadAll(inbox.filePath(arrived.first()));
    EXPECT_EQ(bytes, TestSshd::ReadAll(sentFile));
    const TX12ReadInterchange read = ReadX12ThirdParty(QString::fromUtf8(bytes));
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    EXPECT_EQ(read.ISA.Element(8).trimmed(), QStringLiteral("SUMMITCR"));
    // The twelfth element of ISA holds the version of the interchange.
    EXPECT_EQ(read.ISA.Element(12), QStringLiteral("00501"));
    ASSERT_EQ(read.Groups.size(), 1u);
    EXPECT_EQ(read.Groups.front().Sets.size(), 1u);
}

// The demo biller answers No to the unknown host: her claim is prepared
// but not sent. It is posted, and "Reproduce Invoices..." (her role's)
// sends it again from the client's record once she trusts the host.
TEST_F(InvoiceOutputEndToEnd, AClaimWhoseUploadWasRefusedIsSentAgainByTheBiller)
{
    TTestSshd sshd;
    sshd.Start();
    if (!sshd.Skip.isEmpty())
        GTEST_SKIP() << sshd.Skip.toStdString();
    // Switches to the demo's own biller, whose role comes with the demo data; no rights are
    // granted here.
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("jpatel"), QStringLiteral("Jay#2026"), 1), 0);
    TClaimsSent refused;
    // The final false makes the runner answer No to the host key question.
    ASSERT_NO_FATAL_FAILURE(SendDemoClaims(sshd, sshd.Path(QStringLiteral("known_hosts")), refused, false));
    EXPECT_EQ(refused.Asked, 1);
    EXPECT_EQ(refused.Shown.filter(QStringLiteral("EDI837P5010A1 invoice has been prepared but not sent!|")).size(), 1)
        << refused.Shown.join('\n').toStdString();
    // Posting and sending are separate: the inbox is empty although the query below finds the
    // invoice posted.
    EXPECT_TRUE(QDir(sshd.Inbox()).entryList(QDir::Files).isEmpty()) << "nothing arrived";
    // The positive number of the posted claim is needed to pick this one invoice in the reprint
    // dialog.
    const int number = Server.Scalar(QStringLiteral("SELECT MAX(INVOICE_NO) FROM INVOICE WHERE INCIDENT_ID = 360 AND "
                                                    "INVOICESTYLE_ID = 17 AND POSTED = 'Y' AND COALESCE(DELETED, 'N') <> 'Y'"))
                           .toInt();
    ASSERT_GT(number, 0) << "the claim is posted";

    // The invoice screen is now the active module, so the client's record is opened again before
    // anything is reproduced.
    Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {105, 1});
    auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(record);
    // Called with -1 to ask whether the user may do this; the call with 0 further down is the one
    // that leads to the invoice screen.
    ASSERT_TRUE(record->ReproduceInvoices({-1}).toBool()) << "the biller's role may reproduce invoices";
    // Stands in for the reprint dialog. From and to are the same number, so the range holds just
    // the refused claim.
    KalmoraBillingDialogs().InvoiceReprint = [number](QObject *, int &AMode, QDate &, QDate &, QString &AFrom, QString &ATo,
                                                      int &, int &, bool &) {
        AMode = 1;
        AFrom = ATo = QString::number(number);
        return true;
    };
    TClaimsSent again;
    // The runner left by the first run still answers No and counts into refused, so it has to be
    // replaced before the second.
    Res->TaskDialogRunner = [this, &again](TKTaskDialog &d) {
        if (d.Content().contains(QLatin1String("is not known yet"))) {
            ++again.Asked;
            return int(mrYes);
        }
        Res->Shown << d.Instruction() + QLatin1Char('|') + d.Content();
        return int(mrCancel);
    };
    // Points to the same known-hosts file as before. The key was not accepted then, so the
    // question must come once more.
    const TSeamOverride sftp(KalmoraClaimFileSeams::SFTPClientSetup,
                             std::function<void(TKalmoraSFTPClient &)>([&](TKalmoraSFTPClient &AClient) {
                                 AClient.KnownHostsFile = sshd.Path(QStringLiteral("known_hosts"));
                                 AClient.PrivateKeyFile = sshd.Path(QStringLiteral("user_key"));
                             }));
    // Names start with "again", so the second run does not write over the files of the first.
    const TSeamOverride saveAs(KalmoraClaimFileSeams::SaveFileName,
                               std::function<QString(const QString &, const QString &, const QString &)>(
                                   [&again, this](const QString &, const QString &, const QString &) {
                                       again.Files << Folder.filePath(QStringLiteral("again%1.TXT").arg(again.Files.size() + 1));
                                       return again.Files.last();
                                   }));
    record->ReproduceInvoices({0});
    // Read after ReproduceInvoices, when the invoice screen has taken the record's place as the
    // active module.
    TKCustomModule *module = Manager->ActiveModule();
    ASSERT_TRUE(module);
    module->Update();
    auto *form = qobject_cast<TKalmoraInvoiceStyleReportDialog *>(module->Form());
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Run(1));
    EXPECT_EQ(again.Asked, 1);
    EXPECT_EQ(Res->Shown.filter(QStringLiteral("EDI837P5010A1 invoice has been prepared and sent successfully!|")).size(), 1)
        << Res->Shown.join('\n').toStdString();
    Res->Shown.clear();
    // One file in total: the first attempt left nothing and the second arrived once.
    EXPECT_EQ(QDir(sshd.Inbox()).entryList(QDir::Files).size(), 1) << "the claim arrived";
}

// Producing writes the invoice to the table at once, so leaving has to remove it. The condition "1
// = 1" counts it under any number, which shows that it is gone and not merely unposted.
TEST_F(InvoiceOutputEndToEnd, LeavingAProducedRunUnpostedLeavesNoInvoice)
{
    TKalmoraInvoiceStyleReportDialog *form = Produce(109, 308);
    ASSERT_TRUE(form);
    EXPECT_EQ(Invoices(308, "1 = 1"), 1);
    form->actCancel->trigger();
    EXPECT_EQ(Invoices(308, "1 = 1"), 0);
}

TEST_F(InvoiceOutputEndToEnd, AReprintedGenericInvoiceIsEmailedAsPdfToTheBilledParty)
{
    // Takes the messages in place of a mail server, so the recipient and the attachment can be
    // inspected.
    TTestSmtpServer smtp;
    // The path is copied into the lambda, so the override does not depend on the server object
    // when it is called.
    const TSeamOverride certificates(KalmoraReportSeams::SMTPCAFile, std::function([file = smtp.CAFile()] { return file; }));
    // The practice's mail settings are pointed to the test server before the invoice screen opens;
    // its port is known once it runs.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET SMTP_HOST = '127.0.0.1', SMTP_PORT = ?, SMTP_SSL_TYPE = 'N', "
                               "SMTP_USERNAME = '', SMTP_PASSWORD = ''"),
                {smtp.Port().toInt()});
    // The demo's posted group invoice, reprinted.
    Manager->ShowModule(QStringLiteral("Invoice"),
                        {QStringLiteral("Invoices"), QStringLiteral("BatchID"), QStringLiteral("LocationID"),
                         QStringLiteral("IsReproducing")},
                        {QStringLiteral("901=2"), 0, 1, true});
    TKCustomModule *module = Manager->ActiveModule();
    ASSERT_TRUE(module);
    module->Update();
    auto *form = qobject_cast<TKalmoraInvoiceStyleReportDialog *>(module->Form());
    ASSERT_TRUE(form);
    // A reprinted invoice is already posted, so the button says "Print" here where a new run has
    // "Post && Print", and posting alone is not offered.
    EXPECT_EQ(form->actPrint->text(), QStringLiteral("Print"));
    EXPECT_EQ(form->actEmail->text(), QStringLiteral("Email"));
    EXPECT_TRUE(form->btnPostOnly->isHidden());
    // Triggering a disabled action does nothing in Qt, so this separates a missing right or
    // address from a mail that was lost.
    ASSERT_TRUE(form->actEmail->isEnabled());
    form->actEmail->trigger();
    // Checked right after the trigger, so the mail has to be delivered before the action returns.
    ASSERT_EQ(smtp.Messages.size(), 1u);
    EXPECT_EQ(smtp.Messages[0].EnvelopeTo, QStringList{QStringLiteral("balance.class@example.org")});
    ASSERT_EQ(smtp.Messages[0].Attachments().size(), 1u);
    // The attachment is named after the invoice, 901, which was passed to the module above.
    EXPECT_EQ(smtp.Messages[0].Attachments()[0].FileName, QStringLiteral("Invoice901.pdf"));
}
