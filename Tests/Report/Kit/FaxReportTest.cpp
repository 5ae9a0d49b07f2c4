// The fax job: the cover ahead of the report pages, the size and attachment
// checks, the gateway address and the fax log with its reminder time.
#include "../ReportJobSupport.h"

#include "../../Platform/Reporting/ReportTestSupport.h"
#include "Kit/KalmoraFaxReport.h"
#include "Kit/KalmoraPdfPageCount.h"
#include "TestSmtpServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace FaxReportTestLocal {

using namespace ReportJobSupport;

// Drives a TKalmoraFaxReport that mails its PDFs to a fax gateway address on a mail server inside
// the test. SetUp registers a batch and a cover template and gives the job a two-batch report.
// Tests run the whole job with SendFax or one step with SendMail, WriteLog or ReminderTime. They
// judge by the messages received, the files in Dir and the CreateFaxLog calls recorded in
// Resources.
class FaxReport : public ::testing::Test
{
protected:
    TScriptedResources Resources;
    TTestReport Report;
    TKalmoraFaxReport Job;
    QTemporaryDir Dir;
    TTestSmtpServer Server;
    // The lambda asks Server for its file on each call, so Server has to be declared before this
    // override and thereby outlive it.
    TSeamOverride Certificates{KalmoraReportSeams::SMTPCAFile, std::function([this] { return Server.CAFile(); })};
    // A fixed time lets the log's date and time values be compared exactly; a test can lay its own
    // override over it.
    TSeamOverride Clock{KalmoraReportSeams::FaxClock,
                        std::function([] { return QDateTime(QDate(2026, 3, 2), QTime(14, 41, 7)); })};

    void SetUp() override
    {
        Resources.Templates.insert(QStringLiteral("Batch"), OneLineTemplate(QStringLiteral("[Batch]")));
        // The cover prints ReportPages, so its text shows which page count the job held when the
        // cover was made.
        Resources.Templates.insert(QStringLiteral("FaxCover"),
                                   OneLineTemplate(QStringLiteral("To [RecipientName], pages: [ReportPages]"),
                                                   QStringLiteral("FaxCover")));
        Report.SetResources(&Resources);
        Report.SetBatchCount(2);
        Job.SetResources(&Resources);
        Job.SetExportPath(Dir.path() + u'/');
        Job.SetJobID(QStringLiteral("FAXJOB1"));
        Job.AddReport(&Report);
        Job.RecipientName = QStringLiteral("Dr. One");
        Job.RecipientFax = QStringLiteral("9055550199");
        Job.FromAddress = QStringLiteral("fax@clinic.test");
        Job.ToAddress = TKalmoraCustomFaxReport::GatewayFaxNumber(Job.RecipientFax) + QStringLiteral("@faxes.test");
        Job.SMTPHost = QStringLiteral("localhost");
        Job.SMTPPort = Server.Port().toInt();
    }

    // Picks the fax log calls out of everything recorded since the test began, in call order, as
    // copies.
    std::vector<TCallRecord> FaxLogs() const
    {
        std::vector<TCallRecord> r;
        for (const auto &c : Resources.Calls)
            if (c.Func == QLatin1String("CreateFaxLog"))
                r.push_back(c);
        return r;
    }

    // Creates a file of exactly ASize bytes, or resizes one that exists, and returns its full
    // path. Reusing a name therefore changes a file that is already attached.
    QString MakeFile(const QString &AName, qint64 ASize)
    {
        QFile f(Dir.filePath(AName));
        f.open(QIODevice::WriteOnly);
        f.resize(ASize);
        return f.fileName();
    }
};

TEST_F(FaxReport, AllInOneSendsTheCoverFirstStatingTheReportPagesAfterIt)
{
    Job.Mode = rfmAIO;
    int err = 99;
    EXPECT_EQ(Job.SendFax(err), QString());
    EXPECT_EQ(err, 0);
    ASSERT_EQ(Server.Messages.size(), 1u);
    EXPECT_EQ(Server.Messages[0].EnvelopeTo, QStringList{QStringLiteral("19055550199@faxes.test")});
    const auto att = Server.Messages[0].Attachments();
    ASSERT_EQ(att.size(), 1u);
    // One cover page and two report pages in a single PDF.
    EXPECT_EQ(CountPdfPagesByScan(att[0].Data), 3);
    ASSERT_EQ(Job.PreviewPages().Count(), 1);
    EXPECT_EQ(ReportTestSupport::PageLines(Job.PreviewPages().Pages[0]).join(u' '),
              QStringLiteral("To Dr. One, pages: 2"));
    // The cover says 2, the pages that follow it, while the finished job counts itself at 3 with
    // the cover included.
    EXPECT_EQ(Job.ReportPages, 3);
    EXPECT_EQ(FaxLogs().size(), 1u); // one per faxed report
}

TEST_F(FaxReport, EveryModeSendsTheCoverAheadOfTheReportPages)
{
    // In regular mode the report's batches share one PDF. In batch mode each has its own numbered
    // PDF and the cover takes the bare job ID as its name. The list order is the order of
    // attachments, cover first.
    const struct
    {
        TKalmoraReportFaxMode Mode;
        QStringList Files;
    } cases[] = {
        {rfmRegular, {QStringLiteral("FAXJOB1_FaxCover.pdf"), QStringLiteral("FAXJOB1_Batch.pdf")}},
        {rfmBatch, {QStringLiteral("FAXJOB1.pdf"), QStringLiteral("FAXJOB1_001.pdf"), QStringLiteral("FAXJOB1_002.pdf")}},
    };
    for (const auto &c : cases) {
        // The server is shared by both rounds, so its messages are cleared to let the count of 1
        // hold. Clear also empties the job, hence the report is added again.
        Server.Messages.clear();
        Job.Clear();
        Job.AddReport(&Report);
        Job.SetJobID(QString());
        Job.SetJobID(QStringLiteral("FAXJOB1")); // as the option screen gives it, down to the report
        Job.Mode = c.Mode;
        int err = 99;
        EXPECT_EQ(Job.SendFax(err), QString());
        EXPECT_EQ(err, 0);
        ASSERT_EQ(Server.Messages.size(), 1u);
        QStringList files;
        for (const auto &a : Server.Messages[0].Attachments())
            files << a.FileName;
        EXPECT_EQ(files.join(u' '), c.Files.join(u' ')) << int(c.Mode);
        EXPECT_EQ(Job.ReportPages, 3) << int(c.Mode); // the cover states the two report pages after it
    }
}

TEST_F(FaxReport, AttachmentsAreCheckedBeforeAnythingIsSent)
{
    QString msg;
    int err = 0;
    Job.SendMail(err, true, msg);
    EXPECT_EQ(err, -2);
    EXPECT_EQ(msg, QStringLiteral("There are no fax attachments! No fax will be sent."));

    // Two files of 10485760 bytes make 20971520, exactly 20 x 1024 x 1024: the limit itself is
    // still allowed.
    Job.AttachedFiles() << MakeFile(QStringLiteral("a.pdf"), 10485760) << MakeFile(QStringLiteral("b.pdf"), 10485760);
    Job.SendMail(err, true, msg);
    EXPECT_EQ(err, 0) << msg.toStdString();
    EXPECT_EQ(Server.Messages.size(), 1u);

    // The path is already attached, so rewriting the file one byte larger is enough to bring the
    // total to 20971521 and over the limit.
    MakeFile(QStringLiteral("b.pdf"), 10485761);
    Job.SendMail(err, true, msg);
    EXPECT_EQ(err, -2);
    EXPECT_EQ(msg, QStringLiteral("The total size of fax attachment(s) can not exceed 20 Megabytes."));
    EXPECT_EQ(Server.Messages.size(), 1u);

    // Assigning a new list drops the large files, so the size check passes and the missing file is
    // what fails, with the send code -9002 instead of -2.
    Job.AttachedFiles() = QStringList{MakeFile(QStringLiteral("c.pdf"), 10), Dir.filePath(QStringLiteral("gone.pdf"))};
    Job.SendMail(err, true, msg);
    EXPECT_EQ(err, -9002);
    EXPECT_EQ(msg, QStringLiteral("Can't find attachment file \"%1\"!").arg(Dir.filePath(QStringLiteral("gone.pdf"))));
}

TEST_F(FaxReport, TheFaxLogCarriesSixteenValuesAndTheReminderFallsOnTheNextFiveMinutes)
{
    // Longer than the log takes: 5000 characters are cut to 4096 below.
    Job.Comment = QString(5000, u'x');
    Job.IncidentID = 12;
    Job.AddToContactLog = true;
    Job.ContactLogCategoryID = 3;
    Job.ResponsiblePartyID = 4;
    Job.FollowupDate = QDate(2026, 3, 9);
    Job.CreateReminder = true;
    Job.WriteLog(&Report, 5);
    ASSERT_EQ(FaxLogs().size(), 1u);
    const QVariantList a = FaxLogs()[0].Args;
    ASSERT_EQ(a.size(), 16);
    const QDateTime now(QDate(2026, 3, 2), QTime(14, 41, 7));
    EXPECT_EQ(a[0].toString(), QStringLiteral("FAXJOB1"));
    EXPECT_EQ(a[1].toDate(), now.date());
    EXPECT_EQ(a[2].toDateTime(), now);
    EXPECT_EQ(a[3].toString(), QStringLiteral("9055550199"));
    EXPECT_EQ(a[4].toString(), QString(4096, u'x'));
    EXPECT_EQ(a[5].toInt(), 12);
    EXPECT_EQ(a[6].toInt(), Report.ReportID());
    EXPECT_EQ(a[7].toString(), QStringLiteral("Y"));
    EXPECT_EQ(a[8].toInt(), 0);
    EXPECT_EQ(a[9].toInt(), 3);
    EXPECT_EQ(a[10].toDateTime(), now);
    EXPECT_EQ(a[11].toString(), QStringLiteral("Dr. One"));
    EXPECT_EQ(a[12].toInt(), 4);
    EXPECT_EQ(a[13].toDate(), QDate(2026, 3, 9));
    EXPECT_EQ(a[14].toString(), QStringLiteral("N"));
    EXPECT_EQ(a[15], QVariant(0)); // no contact: no reminder

    Job.ContactID = 7;
    const QDate d(2026, 3, 9);
    // The reminder takes its date from FollowupDate and its time from the clock, moved up to the
    // next multiple of five minutes. A time already on a multiple moves on too, so 14:45 gives
    // 14:50, and 23:59 rolls over to midnight of the following day.
    struct
    {
        QTime At;
        QDateTime Due;
    } cases[] = {{QTime(14, 41), QDateTime(d, QTime(14, 45))},
                 {QTime(14, 45), QDateTime(d, QTime(14, 50))},
                 {QTime(10, 58), QDateTime(d, QTime(11, 0))},
                 {QTime(23, 59), QDateTime(d.addDays(1), QTime(0, 0))}};
    for (const auto &c : cases) {
        // Covers the fixture's clock for this round only, as it is destroyed at the end of the
        // loop body.
        const TSeamOverride at(KalmoraReportSeams::FaxClock, std::function([&] { return QDateTime(QDate(2026, 3, 2), c.At); }));
        EXPECT_EQ(Job.ReminderTime(), c.Due) << c.At.toString().toStdString();
    }
    // ContactID is still 7, so the switch alone turns the reminder off.
    Job.CreateReminder = false;
    EXPECT_FALSE(Job.ReminderTime().isValid());
}

TEST_F(FaxReport, AFailedFaxLogsNothingAndNumbersBecomeGatewayAddresses)
{
    // The server refuses the message at DATA. The log is for accepted faxes only, and the PDFs are
    // removed after a failure too.
    Server.FailWith.insert(QStringLiteral("DATA"), "554 5.6.0 Refused");
    int err = 0;
    Job.SendFax(err);
    EXPECT_EQ(err, -9002);
    EXPECT_TRUE(FaxLogs().empty());
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::Files).isEmpty());

    // Punctuation is dropped, then a leading 1 is added to the ten digits 9055550199. The second
    // number also has ten digits but starts with 1 and stays as it is, so length alone does not
    // decide.
    EXPECT_EQ(TKalmoraCustomFaxReport::GatewayFaxNumber(QStringLiteral("(905) 555-0199")), QStringLiteral("19055550199"));
    EXPECT_EQ(TKalmoraCustomFaxReport::GatewayFaxNumber(QStringLiteral("1905555019")), QStringLiteral("1905555019"));
}

} // namespace FaxReportTestLocal
