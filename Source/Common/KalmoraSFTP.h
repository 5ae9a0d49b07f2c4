// SFTP client of the claim-file upload to clearing houses, on libssh: connect,
// change the remote folder, upload and download by name, with progress and
// message events. The server's host key is checked against a known-hosts
// file: a key that changed is refused, an unknown one is put to the caller.
#pragma once

#include "Exceptions.h"

#include <QString>
#include <functional>

struct ssh_session_struct;
struct sftp_session_struct;

// Every failure of a step: connection, host key, sign-in, folder or transfer.
class ESFTPError : public Exception
{
public:
    using Exception::Exception;
};

class TKalmoraSFTPClient;

using TKalmoraSFTPProgressEvent = std::function<void(TKalmoraSFTPClient *Sender, qint64 BytesCopied, bool IsUpload)>;
using TKalmoraSFTPMessageEvent = std::function<void(TKalmoraSFTPClient *Sender, const QString &Msg, bool IsStdErr)>;
using TKalmoraSFTPListeningEvent = std::function<void(TKalmoraSFTPClient *Sender, const QString &FileName, quint64 Size)>;
// Asked when the server's key is not yet known for the host: true trusts it
// and stores it in the known-hosts file. Unset, unknown keys are refused.
using TKalmoraSFTPHostKeyEvent =
    std::function<bool(TKalmoraSFTPClient *Sender, const QString &Host, int Port, const QString &Fingerprint)>;

class TKalmoraSFTPClient
{
public:
    TKalmoraSFTPClient();
    ~TKalmoraSFTPClient(); // disconnects first
    TKalmoraSFTPClient(const TKalmoraSFTPClient &) = delete;
    TKalmoraSFTPClient &operator=(const TKalmoraSFTPClient &) = delete;

    QString Host;
    int Port = 22;
    QString UserName;
    QString Password;
    // A private key tried before the password; empty for password only.
    QString PrivateKeyFile;
    // The known-hosts file; empty for the user's own (~/.ssh/known_hosts).
    QString KnownHostsFile;
    // Seconds a connection attempt or a reply may take.
    int Timeout = 30;

    TKalmoraSFTPProgressEvent OnProgress;
    TKalmoraSFTPMessageEvent OnMessage;
    TKalmoraSFTPListeningEvent OnListening;
    TKalmoraSFTPHostKeyEvent OnUnknownHostKey;

    // Each raises ESFTPError with the reason when it fails.
    void Connect();
    void Disconnect();
    bool Connected() const { return FSFTP != nullptr; }
    void ChangeFolder(const QString &Folder);
    QString HomeFolder() const { return FHomeFolder; }
    QString WorkFolder() const { return FWorkFolder; }
    // Into the working folder under the local file's own name, replacing it.
    void UploadFile(const QString &SourceFileName);
    // A remote file (relative to the working folder) into a local file,
    // replacing it only once the whole file has arrived.
    void DownloadFile(const QString &SourceFileName, const QString &TargetFileName);
    // One OnListening call per entry of a remote folder (the working folder when empty).
    void ListFolder(const QString &Folder = QString());

private:
    [[noreturn]] void Fail(const QString &AMessage);
    QString SFTPError() const;
    QString RemotePath(const QString &Name) const;
    void Message(const QString &AMessage, bool IsStdErr = false);
    void CheckHostKey();
    void Authenticate();

    ssh_session_struct *FSession = nullptr;
    sftp_session_struct *FSFTP = nullptr;
    QString FHomeFolder;
    QString FWorkFolder;
};
