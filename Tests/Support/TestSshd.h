// A private OpenSSH server for tests on a loopback port, with throw-away host
// keys, its own configuration and a key authorised for the current user.
// Skip names why it could not start (sshd not installed, keys not made).
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TTestSshd
{
public:
    QTemporaryDir Dir;
    QProcess Process;
    int Port = 0;
    QString UserName, Skip;

    ~TTestSshd() { Stop(); }
    QString Path(const QString &name) const { return Dir.filePath(name); }
    // The folder files are uploaded into ("inbox"), made when first asked for.
    QString Inbox() const;
    void Start();
    void Stop();
};

namespace TestSshd {
QByteArray ReadAll(const QString &name);
bool WriteAll(const QString &name, const QByteArray &bytes);
} // namespace TestSshd
