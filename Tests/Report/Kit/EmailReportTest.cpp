// The e-mail job against the loopback mail catcher: PDFs per batch, joined
// or per report, the message fields, the mail server's refusals, archiving
// and stream mode.
#include "../ReportJobSupport.h"

#include "Kit/KalmoraEmailReport.h"
#include "Kit/KalmoraPdfPageCount.h"
#include "TestSmtpServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace EmailReportTestLocal {

using namespace ReportJobSupport;

// Each test sends one TKalmoraEmailReport to a mail server running inside the test and judges the
// job by the messages that server holds, the files left in the export directory and the error code
// passed back through an int. SetUp connects the resources, a three-batch report and the job, then
// starts a plain server through UseServer. Tests change the job's fields and call EmailBatch or
// EmailAIO; those that need TLS call UseServer again first, which also discards the messages
// received so far.
class EmailReport : public ::testing::Test
{
protected:
    TScriptedResources Resources;
    TTestReport Report;
    TKalmoraEmailReport Job;
    QTemporaryDir Dir;
    std::unique_ptr<TTestSmtpServer> Server;
    QString CAFile; // what the mail server is checked against; empty: the system's store
    // The lambda reads CAFile on each call, so assigning CAFile is enough to change the trusted
    // store in the middle of a test. Being declared last, the override is destroyed first, while
    // the CAFile it reads still exists.
    TSeamOverride Certificates{KalmoraReportSeams::SMTPCAFile, std::function([this] { return CAFile; })};

    void SetUp() override
    {
        Resources.Templates.insert(QStringLiteral("Batch"), OneLineTemplate(QStringLiteral("[Batch]")));
        Report.SetResources(&Resources);
        Report.SetBatchCount(3);
        Job.SetResources(&Resources);
        Job.SetExportPath(Dir.path() + u'/');
        // The ID is the prefix of the attachment names: the first batch becomes this ID plus
        // "_001.pdf", the joined file this ID plus "_Batch.pdf".
        Job.SetJobID(QStringLiteral("STATEMENTS20241130235958001"));
        Job.AddReport(&Report);
        Job.FromAddress = QStringLiteral("front@clinic.test");
        Job.FromName = QStringLiteral("Riverside Physio");
        Job.ToAddress = QStringLiteral("pat@home.test");
        Job.Subject = QStringLiteral("Statements");
        Job.Body = QStringList{QStringLiteral("Please find attached.")};
        UseServer(TTestSmtpServer::Plain, QString());
    }

    // Host, port, SSL type and CA file must change together: the port is read from the new server,
    // and a job left on the old one would call a server that has been destroyed.
    void UseServer(TTestSmtpServer::TMode AMode, const QString &ASSLType)
    {
        Server = std::make_unique<TTestSmtpServer>(AMode);
        Job.SMTPHost = QStringLiteral("localhost");
        Job.SMTPPort = Server->Port().toInt();
        Job.SSLType = ASSLType;
        CAFile = Server->CAFile();
    }

    QStringList FilesLeft() const { return QDir(Dir.path()).entryList(QDir::Files); }
};

TEST_F(EmailReport, EachBatchGoesAsItsOwnMessageWithItsOwnPdf)
{
    std::vector<int> seen;
    // The handler receives the message fields by reference and changes them for one batch. The
    // subjects must come out as "Statements 1", "Statements 2" and "Statements 3"; if a change
    // carried over, the second would read "Statements 1 2".
    Job.OnEmailBatch = [&](TKalmoraCustomEmailReport *, int i, QString &, QString &, QString &, QString &,
                           QString &Subject, QStringList &, bool &) {
        seen.push_back(i);
        Subject += QStringLiteral(" %1").arg(i + 1);
    };
    // Starting at 99 shows that the job itself writes the 0 for success.
    int err = 99;
    EXPECT_EQ(Job.EmailBatch(err, false), QString());
    EXPECT_EQ(err, 0);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(Server->Messages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const TTestMail &m = Server->Messages[size_t(i)];
        EXPECT_EQ(m.Header("Subject"), QStringLiteral("Statements %1").arg(i + 1));
        EXPECT_EQ(m.Header("From"), QStringLiteral("\"Riverside Physio\" <front@clinic.test>"));
        const auto att = m.Attachments();
        ASSERT_EQ(att.size(), 1u);
        // Batches count from 0 in the handler but from 1 in file names, so i = 0 gives "_001". The
        // fixed "_00" in this pattern fits only single-digit numbers.
        EXPECT_EQ(att[0].FileName, QStringLiteral("STATEMENTS20241130235958001_00%1.pdf").arg(i + 1));
        EXPECT_EQ(CountPdfPagesByScan(att[0].Data), 1);
    }
    EXPECT_EQ(Job.ReportPages, 3);
    EXPECT_TRUE(FilesLeft().isEmpty()); // not archived: cleaned up
}

TEST_F(EmailReport, AllInOneSendsOnePdfOfEveryPageAndAnEmptyToGoesToTheCc)
{
    Job.ToAddress.clear();
    Job.CC = QStringLiteral("gp@doc.test");
    int err = 99;
    EXPECT_EQ(Job.EmailAIO(err), QString());
    EXPECT_EQ(err, 0);
    ASSERT_EQ(Server->Messages.size(), 1u);
    const TTestMail &m = Server->Messages[0];
    // The Cc address moves to To and leaves the Cc header empty; a single envelope recipient shows
    // that it is not delivered to twice.
    EXPECT_EQ(m.EnvelopeTo, QStringList{QStringLiteral("gp@doc.test")});
    EXPECT_EQ(m.Header("To"), QStringLiteral("gp@doc.test"));
    EXPECT_EQ(m.Header("Cc"), QString());
    const auto att = m.Attachments();
    ASSERT_EQ(att.size(), 1u);
    EXPECT_EQ(att[0].FileName, QStringLiteral("STATEMENTS20241130235958001_Batch.pdf"));
    EXPECT_EQ(CountPdfPagesByScan(att[0].Data), 3);
    EXPECT_EQ(Job.ReportPages, 3);
}

TEST_F(EmailReport, ArchivingKeepsThePdfsOnlyAfterSuccess)
{
    Job.ArchiveFiles = true;
    int err = 99;
    // With true as the second argument the three PDFs travel in one message; with false each batch
    // gets a message of its own.
    Job.EmailBatch(err, true);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(FilesLeft().size(), 3);
    ASSERT_EQ(Server->Messages.size(), 1u);
    EXPECT_EQ(Server->Messages[0].Attachments().size(), 3u);

    // The first run's archived files have to go, or the last check would find them even when the
    // failed run cleaned up. Clearing the list keeps paths to deleted files out of the second run.
    for (const QString &f : FilesLeft())
        QFile::remove(Dir.filePath(f));
    Job.AttachedFiles().clear();
    // The refusal comes at DATA, after the connection has been made, so the code is ErrSend and
    // not ErrConnect, and the server's reply is part of the message.
    Server->FailWith.insert(QStringLiteral("DATA"), "554 5.6.0 Message refused");
    const QString msg = Job.EmailBatch(err, true);
    EXPECT_EQ(err, TKalmoraCustomEmailReport::ErrSend);
    EXPECT_TRUE(msg.contains(QStringLiteral("554"))) << msg.toStdString();
    EXPECT_TRUE(FilesLeft().isEmpty());
}

TEST_F(EmailReport, StreamModeWritesAndSendsNothing)
{
    TKalmoraPdfStreams streams;
    int err = 99;
    // With a stream list given, each batch is returned as a pair of file name and PDF data, and
    // the mail settings go unused.
    Job.EmailBatch(err, false, &streams);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_TRUE(streams[0].first.endsWith(QStringLiteral("_001.pdf")));
    ASSERT_TRUE(streams[2].second);
    EXPECT_EQ(CountPdfPagesByScan(streams[2].second->data()), 1);
    EXPECT_TRUE(FilesLeft().isEmpty());
    EXPECT_TRUE(Server->Messages.empty());
    // No session at all: the job must not even connect, which an empty message list alone would
    // not show.
    EXPECT_EQ(Server->Sessions, 0);
}

TEST_F(EmailReport, TheMailServerSettingsDecideTlsAndTheirFailuresComeBackWithCodes)
{
    // Each row pairs a server mode with the job's SSL type. The lower-case "e" row runs against a
    // plain server, and its message must arrive without TLS.
    struct TCase
    {
        TTestSmtpServer::TMode Mode;
        const char *SSLType;
        bool Tls;
    } cases[] = {{TTestSmtpServer::StartTls, "E", true},
                 {TTestSmtpServer::ImplicitTls, "I", true},
                 {TTestSmtpServer::Plain, "e", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.SSLType);
        UseServer(c.Mode, QString::fromLatin1(c.SSLType));
        int err = 99;
        Job.EmailAIO(err);
        EXPECT_EQ(err, 0);
        ASSERT_EQ(Server->Messages.size(), 1u);
        EXPECT_EQ(Server->Messages[0].OverTls, c.Tls);
    }

    // UseServer also sets the matching CA file, so TLS succeeds here and the password is the only
    // thing wrong. A refused login counts as ErrConnect, not ErrSend.
    UseServer(TTestSmtpServer::StartTls, QStringLiteral("E"));
    Server->Account = QStringLiteral("front");
    Server->Password = QStringLiteral("right");
    Job.Account = QStringLiteral("front");
    Job.Password = QStringLiteral("wrong");
    int err = 0;
    QString msg = Job.EmailAIO(err);
    EXPECT_EQ(err, TKalmoraCustomEmailReport::ErrConnect);
    EXPECT_TRUE(msg.contains(QStringLiteral("535"))) << msg.toStdString();

    // The password is put right first, so that the certificate is the only cause of failure left.
    Job.Password = QStringLiteral("right");
    CAFile.clear(); // the system's store does not know the catcher
    msg = Job.EmailAIO(err);
    EXPECT_EQ(err, TKalmoraCustomEmailReport::ErrConnect);
    EXPECT_TRUE(msg.contains(QStringLiteral("certificate"), Qt::CaseInsensitive)) << msg.toStdString();
    EXPECT_TRUE(Server->Messages.empty());

    // A host of blanks counts as no host and has its own code, apart from a failed connection.
    Job.SMTPHost = QStringLiteral("  ");
    msg = Job.EmailAIO(err);
    EXPECT_EQ(err, TKalmoraCustomEmailReport::ErrNoMailServer);
    EXPECT_EQ(msg, QStringLiteral("Email Account was not setup properly"));
}

TEST_F(EmailReport, NoRecipientOrAMissingAttachmentIsAFailureNeverSuccess)
{
    Job.ToAddress.clear();
    int err = 0;
    QString msg = Job.EmailBatch(err, false);
    EXPECT_EQ(err, TKalmoraCustomEmailReport::ErrSend);
    EXPECT_EQ(msg, QStringLiteral("The email has no recipient."));

    // Only the second batch lacks an address: the others still go.
    Job.ToAddress = QStringLiteral("pat@home.test");
    Job.OnEmailBatch = [](TKalmoraCustomEmailReport *, int i, QString &, QString &, QString &To, QString &,
                          QString &, QStringList &, bool &) {
        if (i == 1)
            To.clear();
    };
    // ErrSend does not mean that nothing went out: two of the three messages arrive. The run
    // before added none, so the count of 2 belongs to this run alone.
    msg = Job.EmailBatch(err, false);
    EXPECT_EQ(err, TKalmoraCustomEmailReport::ErrSend);
    EXPECT_EQ(Server->Messages.size(), 2u);
    Job.OnEmailBatch = nullptr;

    // This file is never created. The job must stop with its full path in the message instead of
    // sending the mail without it.
    const QString gone = Dir.filePath(QStringLiteral("gone.pdf"));
    Job.AttachedFiles() << gone;
    msg = Job.EmailAIO(err);
    EXPECT_EQ(err, TKalmoraCustomEmailReport::ErrSend);
    EXPECT_EQ(msg, QStringLiteral("Can't find attachment file \"%1\"!").arg(gone));
}

} // namespace EmailReportTestLocal
