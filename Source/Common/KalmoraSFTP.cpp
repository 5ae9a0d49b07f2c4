/*
 * Runs an SFTP session on libssh, from the first connection to the closing of it. Connect builds
 * the session in a fixed order: options, network connection, host key, sign-in, SFTP channel, home
 * folder. The folder and transfer methods then work on the open channel and resolve names against
 * the working folder, which starts as the home folder and moves with ChangeFolder. Errors go
 * through Fail, which reports the text and throws, so a method releases its libssh handles before
 * it calls Fail. Disconnect brings the object back to its unconnected state, and Connect uses it
 * both before it starts and after a failure.
 */
#include "KalmoraSFTP.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

namespace {

// Big enough for speed, small enough for every server's packet limit.
constexpr int ChunkSize = 32 * 1024;

// SSH_FX_OK gives an empty text on purpose: SFTPError takes that as "nothing to say at the SFTP
// level" and asks the session instead. A code without a case keeps its number, so 99 reads "error
// 99".
QString SFTPCodeText(int Code)
{
    switch (Code) {
    case SSH_FX_OK: return QString();
    case SSH_FX_EOF: return QStringLiteral("end of file");
    case SSH_FX_NO_SUCH_FILE: return QStringLiteral("no such file or folder");
    case SSH_FX_PERMISSION_DENIED: return QStringLiteral("permission denied");
    case SSH_FX_FAILURE: return QStringLiteral("the server could not do it");
    case SSH_FX_BAD_MESSAGE: return QStringLiteral("bad message");
    case SSH_FX_NO_CONNECTION: return QStringLiteral("no connection");
    case SSH_FX_CONNECTION_LOST: return QStringLiteral("connection lost");
    case SSH_FX_OP_UNSUPPORTED: return QStringLiteral("not supported by the server");
    case SSH_FX_INVALID_HANDLE: return QStringLiteral("invalid handle");
    case SSH_FX_NO_SUCH_PATH: return QStringLiteral("no such path");
    case SSH_FX_FILE_ALREADY_EXISTS: return QStringLiteral("file already exists");
    case SSH_FX_WRITE_PROTECT: return QStringLiteral("write protected");
    case SSH_FX_NO_MEDIA: return QStringLiteral("no media");
    default: return QStringLiteral("error %1").arg(Code);
    }
}

// Frees a libssh key on every way out of a scope, including the exceptions Fail throws. Key may
// still be null when the import or the fetch failed; ssh_key_free accepts that.
struct TKeyGuard
{
    ssh_key Key = nullptr;
    ~TKeyGuard() { ssh_key_free(Key); }
};

} // namespace

TKalmoraSFTPClient::TKalmoraSFTPClient() = default;

// Disconnect sends a message to the caller's handler, which may throw. An exception leaving a
// destructor would end the program, so it is swallowed here.
TKalmoraSFTPClient::~TKalmoraSFTPClient()
{
    try {
        Disconnect();
    } catch (...) {
    }
}

void TKalmoraSFTPClient::Message(const QString &AMessage, bool IsStdErr)
{
    if (OnMessage)
        OnMessage(this, AMessage, IsStdErr);
}

// Reports the text as an error first and then throws it, so the message log holds the reason even
// if the caller catches the exception silently. It never returns, which the switch in CheckHostKey
// relies on.
void TKalmoraSFTPClient::Fail(const QString &AMessage)
{
    Message(AMessage, true);
    throw ESFTPError(AMessage);
}

// Prefers the SFTP error code and falls back to the session's text when there is no channel or the
// code is SSH_FX_OK. The text describes the latest operation, so it has to be read before another
// call, such as sftp_close, replaces it.
QString TKalmoraSFTPClient::SFTPError() const
{
    if (FSFTP) {
        const QString text = SFTPCodeText(sftp_get_error(FSFTP));
        if (!text.isEmpty())
            return text;
    }
    return FSession ? QString::fromUtf8(ssh_get_error(FSession)) : QString();
}

// An absolute name passes unchanged; others are put below the working folder, or below "." while
// that is empty. With the folder "/in", "a.txt" becomes "/in/a.txt"; with "/" it becomes "/a.txt",
// without a doubled slash.
QString TKalmoraSFTPClient::RemotePath(const QString &Name) const
{
    if (Name.startsWith(QLatin1Char('/')))
        return Name;
    QString base = FWorkFolder.isEmpty() ? QStringLiteral(".") : FWorkFolder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + Name;
}

void TKalmoraSFTPClient::Connect()
{
    // A second Connect on the same object first releases the old session, whose pointers would
    // otherwise be overwritten and leak.
    Disconnect();
    const QString where = QStringLiteral("%1:%2").arg(Host).arg(Port);
    try {
        FSession = ssh_new();
        if (!FSession)
            Fail(QStringLiteral("Cannot start an SSH session"));
        const QByteArray host = Host.toUtf8();
        const QByteArray user = UserName.toUtf8();
        // ssh_options_set takes an untyped pointer and reads the type the option calls for:
        // unsigned int for the port, long for the timeout. Passing the address of the int members
        // directly would be wrong where the sizes differ. Zero or negative settings fall back to
        // 22 and 30.
        const unsigned int port = unsigned(Port > 0 ? Port : 22);
        const long timeout = Timeout > 0 ? Timeout : 30;
        const int noConfig = 0;
        ssh_options_set(FSession, SSH_OPTIONS_HOST, host.constData());
        ssh_options_set(FSession, SSH_OPTIONS_PORT, &port);
        ssh_options_set(FSession, SSH_OPTIONS_USER, user.constData());
        ssh_options_set(FSession, SSH_OPTIONS_TIMEOUT, &timeout);
        // The workstation's own ssh settings must not change where we connect.
        ssh_options_set(FSession, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
        // Both the user's and the system-wide list are pointed at the one file, so a key listed
        // elsewhere on the workstation does not count as known.
        if (!KnownHostsFile.isEmpty()) {
            const QByteArray known = QFile::encodeName(KnownHostsFile);
            ssh_options_set(FSession, SSH_OPTIONS_KNOWNHOSTS, known.constData());
            ssh_options_set(FSession, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, known.constData());
        }

        Message(QStringLiteral("Connecting to %1").arg(where));
        if (ssh_connect(FSession) != SSH_OK)
            Fail(QStringLiteral("Cannot connect to %1: %2").arg(where, QString::fromUtf8(ssh_get_error(FSession))));
        // The host key is settled before the sign-in, so that no password is sent to a server
        // whose key was refused.
        CheckHostKey();
        Authenticate();

        FSFTP = sftp_new(FSession);
        if (!FSFTP)
            Fail(QStringLiteral("Cannot open an SFTP channel: %1").arg(QString::fromUtf8(ssh_get_error(FSession))));
        if (sftp_init(FSFTP) != SSH_OK)
            Fail(QStringLiteral("The server offers no SFTP: %1").arg(SFTPError()));
        // Resolving "." right after the start gives the folder the server puts the user in. If the
        // server does not answer, both folders stay empty and RemotePath works from ".".
        char *home = sftp_canonicalize_path(FSFTP, ".");
        FHomeFolder = home ? QString::fromUtf8(home) : QString();
        ssh_string_free_char(home);
        FWorkFolder = FHomeFolder;
        Message(QStringLiteral("Connected to %1 as %2").arg(where, UserName));
    } catch (...) {
        // A failure at any step leaves no half-open session behind: Connected() is false again
        // before the caller sees the exception.
        Disconnect();
        throw;
    }
}

// Returns only when the key matches the known-hosts file or the caller has accepted it; every
// other result ends in Fail.
void TKalmoraSFTPClient::CheckHostKey()
{
    TKeyGuard key;
    if (ssh_get_server_publickey(FSession, &key.Key) != SSH_OK)
        Fail(QStringLiteral("The server sent no host key: %1").arg(QString::fromUtf8(ssh_get_error(FSession))));
    unsigned char *hash = nullptr;
    size_t hashLength = 0;
    QString fingerprint;
    // The fingerprint serves the messages and the question to the user. The decision itself rests
    // on ssh_session_is_known_server, which compares the key.
    if (ssh_get_publickey_hash(key.Key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLength) == SSH_OK) {
        char *text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLength);
        fingerprint = QString::fromLatin1(text);
        ssh_string_free_char(text);
        ssh_clean_pubkey_hash(&hash);
    }
    const QString where = QStringLiteral("%1:%2").arg(Host).arg(Port);
    // The cases that call Fail need no break, because Fail does not return.
    switch (ssh_session_is_known_server(FSession)) {
    case SSH_KNOWN_HOSTS_OK:
        Message(QStringLiteral("Host key of %1 verified (%2)").arg(where, fingerprint));
        return;
    case SSH_KNOWN_HOSTS_CHANGED:
        Fail(QStringLiteral("The host key of %1 has changed (now %2). Someone may be intercepting the connection, "
                            "so it was refused; if the server's key was replaced on purpose, remove its old entry "
                            "from the known-hosts file.")
                 .arg(where, fingerprint));
    case SSH_KNOWN_HOSTS_OTHER:
        Fail(QStringLiteral("The host %1 sent a key of another type than the one known for it (%2); the connection "
                            "was refused.")
                 .arg(where, fingerprint));
    // NOT_FOUND means there is no known-hosts file yet, UNKNOWN that the file has no entry for the
    // host. Both put the question to the caller, and without a handler the answer is no.
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
        if (!OnUnknownHostKey || !OnUnknownHostKey(this, Host, Port, fingerprint))
            Fail(QStringLiteral("The host key of %1 is not known (%2) and was not accepted.").arg(where, fingerprint));
        // A key that was accepted but could not be stored gives a warning only. The session goes
        // on, and the next Connect asks again.
        if (ssh_session_update_known_hosts(FSession) != SSH_OK)
            Message(QStringLiteral("The host key of %1 could not be stored: %2")
                        .arg(where, QString::fromUtf8(ssh_get_error(FSession))),
                    true);
        else
            Message(QStringLiteral("Host key of %1 stored (%2)").arg(where, fingerprint));
        return;
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        Fail(QStringLiteral("The host key of %1 cannot be checked: %2")
                 .arg(where, QString::fromUtf8(ssh_get_error(FSession))));
    }
}

// Tries the ways in from the least to the most involved: no credentials, private key, plain
// password, keyboard dialogue. It returns at the first success and fails when none is left.
void TKalmoraSFTPClient::Authenticate()
{
    // This request is needed even where it is sure to be refused: the server's answer carries the
    // list of methods that ssh_userauth_list returns below.
    int rc = ssh_userauth_none(FSession, nullptr);
    if (rc == SSH_AUTH_SUCCESS)
        return;
    if (rc == SSH_AUTH_ERROR)
        Fail(QStringLiteral("Sign-in failed: %1").arg(QString::fromUtf8(ssh_get_error(FSession))));
    const int methods = ssh_userauth_list(FSession, nullptr);

    if (!PrivateKeyFile.isEmpty() && (methods & SSH_AUTH_METHOD_PUBLICKEY)) {
        TKeyGuard key;
        const QByteArray file = QFile::encodeName(PrivateKeyFile);
        // A key file that cannot be read stops the sign-in, while a key the server refuses goes on
        // to the password. No passphrase is passed, so a key protected by one counts as
        // unreadable.
        if (ssh_pki_import_privkey_file(file.constData(), nullptr, nullptr, nullptr, &key.Key) != SSH_OK)
            Fail(QStringLiteral("Cannot read the private key \"%1\"").arg(PrivateKeyFile));
        if (ssh_userauth_publickey(FSession, nullptr, key.Key) == SSH_AUTH_SUCCESS)
            return;
    }
    if (!Password.isEmpty()) {
        const QByteArray password = Password.toUtf8();
        if ((methods & SSH_AUTH_METHOD_PASSWORD) &&
            ssh_userauth_password(FSession, nullptr, password.constData()) == SSH_AUTH_SUCCESS)
            return;
        // Many servers ask for the password through the keyboard dialogue.
        if (methods & SSH_AUTH_METHOD_INTERACTIVE) {
            // SSH_AUTH_INFO means the server has sent prompts and waits for answers; the call at
            // the end of each round submits them and fetches the next result. The limit of four
            // rounds ends a dialogue that keeps asking.
            rc = ssh_userauth_kbdint(FSession, nullptr, nullptr);
            for (int round = 0; rc == SSH_AUTH_INFO && round < 4; ++round) {
                const int prompts = ssh_userauth_kbdint_getnprompts(FSession);
                for (int i = 0; i < prompts; ++i) {
                    char echo = 0;
                    ssh_userauth_kbdint_getprompt(FSession, unsigned(i), &echo);
                    // A prompt whose input may be shown is not a password prompt, so it gets an
                    // empty answer; the password goes only to prompts with echo off.
                    ssh_userauth_kbdint_setanswer(FSession, unsigned(i), echo ? "" : password.constData());
                }
                rc = ssh_userauth_kbdint(FSession, nullptr, nullptr);
            }
            if (rc == SSH_AUTH_SUCCESS)
                return;
        }
    }
    Fail(QStringLiteral("The server refused the user name or password of \"%1\"").arg(UserName));
}

// May be called at any time and repeatedly: each pointer is cleared once freed, and the message
// appears only if there was a session.
void TKalmoraSFTPClient::Disconnect()
{
    const bool was = FSession != nullptr;
    // The SFTP channel runs inside the SSH session, so it has to be freed first.
    if (FSFTP) {
        sftp_free(FSFTP);
        FSFTP = nullptr;
    }
    if (FSession) {
        if (ssh_is_connected(FSession))
            ssh_disconnect(FSession);
        ssh_free(FSession);
        FSession = nullptr;
    }
    FHomeFolder.clear();
    FWorkFolder.clear();
    // Sent last, so a handler that looks at Connected() or the folders finds them already reset.
    if (was)
        Message(QStringLiteral("Disconnected"));
}

void TKalmoraSFTPClient::ChangeFolder(const QString &Folder)
{
    if (!FSFTP)
        Fail(QStringLiteral("Not connected"));
    const QByteArray path = RemotePath(Folder).toUtf8();
    // The server resolves "..", links and relative names; a missing folder fails here.
    char *canonical = sftp_canonicalize_path(FSFTP, path.constData());
    const bool resolved = canonical != nullptr;
    const QString target = resolved ? QString::fromUtf8(canonical) : QString::fromUtf8(path);
    ssh_string_free_char(canonical);
    // A server may resolve a name that does not exist, so the result is also looked up. This gives
    // the type too, since a plain file would resolve just as well.
    sftp_attributes attributes = resolved ? sftp_stat(FSFTP, target.toUtf8().constData()) : nullptr;
    if (!attributes)
        Fail(QStringLiteral("The folder \"%1\" does not exist on the server (%2)").arg(Folder, SFTPError()));
    const bool isFolder = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
    sftp_attributes_free(attributes);
    if (!isFolder)
        Fail(QStringLiteral("\"%1\" is not a folder on the server").arg(Folder));
    // Set only after all checks, so a failed change leaves the previous working folder in force.
    FWorkFolder = target;
    Message(QStringLiteral("Remote folder is %1").arg(FWorkFolder));
}

// Copies the file in chunks of 32,768 bytes. An empty local file still creates an empty remote
// one, without a progress call.
void TKalmoraSFTPClient::UploadFile(const QString &SourceFileName)
{
    if (!FSFTP)
        Fail(QStringLiteral("Not connected"));
    QFile local(SourceFileName);
    if (!local.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Cannot read \"%1\": %2").arg(SourceFileName, local.errorString()));
    const QString remote = RemotePath(QFileInfo(SourceFileName).fileName());
    // O_TRUNC empties an existing file of that name on opening; the mode 0644 matters only for a
    // file the server creates.
    sftp_file file = sftp_open(FSFTP, remote.toUtf8().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!file)
        Fail(QStringLiteral("Cannot create \"%1\" on the server: %2").arg(remote, SFTPError()));
    Message(QStringLiteral("Uploading %1 to %2").arg(SourceFileName, remote));
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 n = local.read(buffer.data(), buffer.size());
        if (n < 0) {
            sftp_close(file);
            Fail(QStringLiteral("Cannot read \"%1\": %2").arg(SourceFileName, local.errorString()));
        }
        if (n == 0)
            break;
        // A short write counts as a failure too. The error text is fetched before sftp_close,
        // which could replace it.
        if (sftp_write(file, buffer.constData(), size_t(n)) != ssize_t(n)) {
            const QString error = SFTPError();
            sftp_close(file);
            Fail(QStringLiteral("Writing \"%1\" on the server failed: %2").arg(remote, error));
        }
        copied += n;
        // Reports the running total, not the chunk: a file of 70,000 bytes gives 32,768, 65,536
        // and 70,000.
        if (OnProgress)
            OnProgress(this, copied, true);
    }
    // The server may report a failed write only when the file is closed, so the upload has not
    // succeeded until this has.
    if (sftp_close(file) != SSH_NO_ERROR)
        Fail(QStringLiteral("Closing \"%1\" on the server failed: %2").arg(remote, SFTPError()));
}

// Opens the remote file before the local one, so a wrong remote name leaves the local folder
// untouched.
void TKalmoraSFTPClient::DownloadFile(const QString &SourceFileName, const QString &TargetFileName)
{
    if (!FSFTP)
        Fail(QStringLiteral("Not connected"));
    const QString remote = RemotePath(SourceFileName);
    sftp_file file = sftp_open(FSFTP, remote.toUtf8().constData(), O_RDONLY, 0);
    if (!file)
        Fail(QStringLiteral("Cannot open \"%1\" on the server: %2").arg(remote, SFTPError()));
    // QSaveFile writes to a temporary file and puts it in place on commit. When Fail throws before
    // that, its destructor drops the partial data and an existing target keeps its content.
    QSaveFile local(TargetFileName);
    if (!local.open(QIODevice::WriteOnly)) {
        sftp_close(file);
        Fail(QStringLiteral("Cannot write \"%1\": %2").arg(TargetFileName, local.errorString()));
    }
    Message(QStringLiteral("Downloading %1 to %2").arg(remote, TargetFileName));
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const ssize_t n = sftp_read(file, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            const QString error = SFTPError();
            sftp_close(file);
            Fail(QStringLiteral("Reading \"%1\" from the server failed: %2").arg(remote, error));
        }
        if (n == 0)
            break;
        if (local.write(buffer.constData(), n) != n) {
            sftp_close(file);
            Fail(QStringLiteral("Cannot write \"%1\": %2").arg(TargetFileName, local.errorString()));
        }
        copied += n;
        if (OnProgress)
            OnProgress(this, copied, false);
    }
    sftp_close(file);
    if (!local.commit())
        Fail(QStringLiteral("Cannot write \"%1\": %2").arg(TargetFileName, local.errorString()));
}

void TKalmoraSFTPClient::ListFolder(const QString &Folder)
{
    if (!FSFTP)
        Fail(QStringLiteral("Not connected"));
    // An empty name is listed as ".", so with the working folder "/in" the path is "/in/.".
    const QString path = Folder.isEmpty() ? RemotePath(QStringLiteral(".")) : RemotePath(Folder);
    sftp_dir dir = sftp_opendir(FSFTP, path.toUtf8().constData());
    if (!dir)
        Fail(QStringLiteral("Cannot list \"%1\": %2").arg(path, SFTPError()));
    while (sftp_attributes entry = sftp_readdir(FSFTP, dir)) {
        // Name and size are copied out first, so the entry can be freed before the handler runs.
        const QString name = QString::fromUtf8(entry->name);
        const quint64 size = entry->size;
        sftp_attributes_free(entry);
        if (name != QLatin1String(".") && name != QLatin1String("..") && OnListening)
            OnListening(this, name, size);
    }
    // sftp_readdir returns null both at the end and on an error; only this tells them apart. It
    // has to be asked before the handle is closed. Entries already reported before an error stay
    // reported.
    const bool complete = sftp_dir_eof(dir);
    sftp_closedir(dir);
    if (!complete)
        Fail(QStringLiteral("Listing \"%1\" failed: %2").arg(path, SFTPError()));
}
