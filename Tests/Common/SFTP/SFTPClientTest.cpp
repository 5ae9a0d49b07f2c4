// The SFTP client against a real OpenSSH server started for the test on a
// loopback port, with a throw-away host key, its own configuration and a key
// authorised for the current user. Skipped when sshd is not installed.
#include "KalmoraSFTP.h"
#include "TestSshd.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TestSshd::ReadAll;
using TestSshd::WriteAll;

// Drives the SFTP client through uploads, downloads, listings and failures, and compares the
// results with the files on disk, since server and test share one machine. A single server is
// started before the first test and stopped after the last, while the folders and the list of
// host-key questions are new for each test. Prepare fills in a client that signs in by key and
// accepts an unknown host key, noting each question in Asked. Tests change single fields after
// Prepare and before Connect to provoke a particular failure. FailureOf turns the client's own
// exception into its text and gives an empty string when the step succeeds.
class SFTPClient : public ::testing::Test
{
protected:
    static inline TTestSshd *Sshd = nullptr;

    static void SetUpTestSuite()
    {
        Sshd = new TTestSshd;
        Sshd->Start();
    }
    static void TearDownTestSuite()
    {
        Sshd->Stop();
        delete Sshd;
        Sshd = nullptr;
    }

    QTemporaryDir Work;
    QString Remote;
    QStringList Asked;

    void SetUp() override
    {
        // Skipping inside SetUp also keeps the test body from running, so no test connects to a
        // server that is not there.
        if (!Sshd->Skip.isEmpty())
            GTEST_SKIP() << Sshd->Skip.toStdString();
        // The space in the name is deliberate: remote paths have to survive it unquoted.
        Remote = Work.filePath("remote in");
        QDir().mkpath(Remote);
        QDir().mkpath(Work.filePath("local"));
    }

    // A client signed in with the authorised key, trusting the key on first use.
    void Prepare(TKalmoraSFTPClient &c, const QString &knownHosts)
    {
        c.Host = QStringLiteral("127.0.0.1");
        c.Port = Sshd->Port;
        c.UserName = Sshd->UserName;
        c.PrivateKeyFile = Sshd->Path("user_key");
        c.KnownHostsFile = knownHosts;
        c.Timeout = 10;
        // The handler captures the fixture, which outlives the clients because they are locals of
        // the test body. Returning true accepts the key.
        c.OnUnknownHostKey = [this](TKalmoraSFTPClient *, const QString &host, int, const QString &fingerprint) {
            Asked << host + QLatin1Char(' ') + fingerprint;
            return true;
        };
    }

    QString FailureOf(TKalmoraSFTPClient &c, const std::function<void()> &step)
    {
        // Only ESFTPError is caught; an exception of another type passes through and fails the
        // test.
        try {
            step();
        } catch (const ESFTPError &e) {
            return e.Message();
        }
        return QString();
    }
};

TEST_F(SFTPClient, UploadIntoTheRemoteFolderAndDownloadBack)
{
    const QString known = Work.filePath("known_hosts");
    // 204817 bytes: enough for many transfer blocks, with an odd length so that the last block is
    // a partial one.
    QByteArray bytes(200 * 1024 + 17, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    const QString local = Work.filePath(QString::fromUtf8("local/claim 837P \u00e9.txt"));
    ASSERT_TRUE(WriteAll(local, bytes));

    // Declared outside the block because the client still calls its handlers while it is being
    // destroyed; "Disconnected" arrives at that moment.
    QList<qint64> progress;
    QStringList messages, listed;
    {
        TKalmoraSFTPClient c;
        Prepare(c, known);
        // Uploads are noted as positive and downloads as negative numbers, so one list also proves
        // the direction.
        c.OnProgress = [&](TKalmoraSFTPClient *, qint64 copied, bool up) { progress << (up ? copied : -copied); };
        c.OnMessage = [&](TKalmoraSFTPClient *, const QString &msg, bool) { messages << msg; };
        c.OnListening = [&](TKalmoraSFTPClient *, const QString &name, quint64 size) {
            listed << QStringLiteral("%1:%2").arg(name).arg(size);
        };
        c.Connect();
        EXPECT_EQ(Asked.size(), 1) << "an unknown key is put to the caller once";
        EXPECT_TRUE(Asked.value(0).contains("SHA256:"));
        EXPECT_FALSE(c.HomeFolder().isEmpty());
        c.ChangeFolder(Remote);
        // The server reports the resolved path, and the temporary folder may lie behind a symbolic
        // link, hence the canonical form.
        EXPECT_EQ(c.WorkFolder(), QDir(Remote).canonicalPath());
        c.UploadFile(local);

        const QString written = Remote + QString::fromUtf8("/claim 837P \u00e9.txt");
        EXPECT_EQ(ReadAll(written), bytes) << "written under its own name into the current folder";
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last(), bytes.size());

        // Replacing, not appending.
        ASSERT_TRUE(WriteAll(local, "short"));
        c.UploadFile(local);
        // Without truncation, 204812 bytes of the first upload would still follow the five new
        // ones.
        EXPECT_EQ(ReadAll(written), "short");
        c.ListFolder();
        EXPECT_EQ(listed, QStringList{QString::fromUtf8("claim 837P \u00e9.txt:5")});

        ASSERT_TRUE(WriteAll(written, bytes));
        const QString target = Work.filePath("local/back.bin");
        ASSERT_TRUE(WriteAll(target, "old content that is longer"));
        // Emptied so that the last entry below can only come from the download.
        progress.clear();
        c.DownloadFile(QString::fromUtf8("claim 837P \u00e9.txt"), target);
        EXPECT_EQ(ReadAll(target), bytes);
        EXPECT_EQ(progress.last(), -bytes.size());
        EXPECT_TRUE(c.Connected());
    } // freed while connected: disconnects
    EXPECT_TRUE(messages.contains("Disconnected"));

    // The stored key is known from now on.
    TKalmoraSFTPClient again;
    Prepare(again, known);
    again.Connect();
    EXPECT_EQ(Asked.size(), 1);
}

TEST_F(SFTPClient, EachFailureHasItsOwnMessage)
{
    const QString known = Work.filePath("known_hosts");
    QStringList failures;

    TKalmoraSFTPClient wrongPassword;
    Prepare(wrongPassword, known);
    // Without the key file only the wrong password is left to sign in with.
    wrongPassword.PrivateKeyFile.clear();
    wrongPassword.Password = QStringLiteral("not the password");
    failures << FailureOf(wrongPassword, [&] { wrongPassword.Connect(); });
    EXPECT_FALSE(wrongPassword.Connected());

    TKalmoraSFTPClient missingFolder;
    Prepare(missingFolder, known);
    missingFolder.Connect();
    failures << FailureOf(missingFolder, [&] { missingFolder.ChangeFolder(Remote + "/no such folder"); });
    EXPECT_EQ(missingFolder.WorkFolder(), missingFolder.HomeFolder()) << "a failed change keeps the folder";

    // The known entry for this host and port now names another key.
    const QByteArray other = ReadAll(Sshd->Path("other_host_key.pub")).split(' ').mid(0, 2).join(' ');
    const QString changedFile = Work.filePath("changed_hosts");
    // OpenSSH writes hosts on a port other than 22 as [host]:port; an entry in another form would
    // not match, and the key would count as unknown instead of changed.
    WriteAll(changedFile, QStringLiteral("[127.0.0.1]:%1 ").arg(Sshd->Port).toUtf8() + other + "\n");
    TKalmoraSFTPClient changed;
    Prepare(changed, changedFile);
    failures << FailureOf(changed, [&] { changed.Connect(); });
    EXPECT_FALSE(changed.Connected());

    TKalmoraSFTPClient unknown;
    Prepare(unknown, Work.filePath("empty_hosts"));
    // With no handler there is nobody to accept the key, so the connection has to be refused.
    unknown.OnUnknownHostKey = nullptr;
    failures << FailureOf(unknown, [&] { unknown.Connect(); });

    // The texts are checked by position, so the four steps above have to keep their order.
    ASSERT_EQ(failures.size(), 4);
    EXPECT_TRUE(failures[0].contains("refused the user name or password")) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].contains("does not exist")) << failures[1].toStdString();
    EXPECT_TRUE(failures[2].contains("has changed")) << failures[2].toStdString();
    EXPECT_TRUE(failures[3].contains("is not known")) << failures[3].toStdString();
    EXPECT_FALSE(QFile::exists(Work.filePath("empty_hosts"))) << "a refused key is not stored";
}

} // namespace
