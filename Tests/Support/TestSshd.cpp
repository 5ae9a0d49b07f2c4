/*
 * Runs a private sshd as a child process, with its keys, configuration and pid file in a temporary
 * folder. Start makes the keys, writes the files, picks a port and returns once that port accepts
 * a connection; on the failures it detects it puts the reason in Skip instead, so callers look
 * there before connecting. Stop ends the process and also runs from the destructor.
 */
#include "TestSshd.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace TestSshd {

const QString SshdPath = QStringLiteral("/usr/sbin/sshd");

// A file that cannot be opened reads as empty, the same as an empty one.
QByteArray ReadAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool KeyGen(const QString &file)
{
    return QProcess::execute(QStringLiteral("ssh-keygen"),
                             {"-q", "-t", "ed25519", "-N", "", "-C", "kalmora-test", "-f", file}) == 0;
}

} // namespace TestSshd

using namespace TestSshd;

void TTestSshd::Start()
{
    if (!QFile::exists(SshdPath)) {
        Skip = QStringLiteral("OpenSSH's sshd is not installed (package openssh-server)");
        return;
    }
    UserName = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    // The configuration names only host_key, so other_host_key is a valid key that this server
    // does not present.
    if (!KeyGen(Path("host_key")) || !KeyGen(Path("other_host_key")) || !KeyGen(Path("user_key"))) {
        Skip = QStringLiteral("ssh-keygen could not make the test keys");
        return;
    }
    WriteAll(Path("authorized_keys"), ReadAll(Path("user_key.pub")));
    // sshd wants its privilege-separation folder even for a private instance.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    {
        // Listening on port 0 yields a free port; the block closes the probe so that sshd can bind
        // it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        Port = probe.serverPort();
    }
    // The paths are filled in by one call, so a percent sequence inside a path is not taken for a
    // placeholder.
    const QString config = QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nPidFile %3\n"
                                          "AuthorizedKeysFile %4\nUsePAM no\nStrictModes no\nPermitRootLogin yes\n"
                                          "PasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                                          "PubkeyAuthentication yes\nSubsystem sftp internal-sftp\n"
                                          "LogLevel ERROR\nMaxStartups 50\n")
                               .arg(Port)
                               .arg(Path("host_key"), Path("sshd.pid"), Path("authorized_keys"));
    WriteAll(Path("sshd_config"), config.toUtf8());
    Process.setProcessChannelMode(QProcess::MergedChannels);
    // With -D sshd stays in the foreground, so Process is the daemon itself and Stop can end it;
    // -e sends its log to the error channel, which Skip quotes below.
    Process.start(SshdPath, {"-D", "-e", "-f", Path("sshd_config")});
    // Up to 100 tries of at most 100 ms plus a 50 ms pause, about 15 seconds; an sshd that has
    // exited ends the wait early.
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(Port));
        if (s.waitForConnected(100))
            return;
        if (Process.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    Skip = QStringLiteral("sshd did not start: ") + QString::fromLocal8Bit(Process.readAll());
}

QString TTestSshd::Inbox() const
{
    const QString folder = Path(QStringLiteral("inbox"));
    QDir().mkpath(folder);
    return folder;
}

void TTestSshd::Stop()
{
    if (Process.state() != QProcess::NotRunning) {
        Process.terminate();
        // After three seconds without an exit the process is killed, and the last wait collects
        // it.
        if (!Process.waitForFinished(3000))
            Process.kill();
        Process.waitForFinished(3000);
    }
}

