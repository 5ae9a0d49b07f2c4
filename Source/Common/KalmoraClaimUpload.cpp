/*
 * Sends one claim file over SFTP and reports how far it got. KalmoraUploadClaimFile writes the
 * content and the known-hosts text into a temporary folder, then connects, changes folder and
 * uploads in that order, stopping at the first SFTP error. The host keys are read back afterwards
 * so that the caller can keep them for the next call. Encode and Decode carry the result as text,
 * one field after another.
 */
#include "KalmoraClaimUpload.h"

#include "KalmoraSFTP.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace KalmoraClaimUpload {

bool WriteFile(const QString &APath, const QByteArray &ABytes)
{
    QFile file(APath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(ABytes) == ABytes.size() && file.flush();
}

} // namespace KalmoraClaimUpload

// Reason goes last because it may hold line breaks itself: -8002 with no key and "No folder" gives
// "-8002\n\nNo folder".
QString TKalmoraClaimUploadResult::Encode() const
{
    return QString::number(Code) + QLatin1Char('\n') + UnknownKey + QLatin1Char('\n') + Reason;
}

TKalmoraClaimUploadResult TKalmoraClaimUploadResult::Decode(const QString &AText)
{
    TKalmoraClaimUploadResult r;
    const QStringList parts = AText.split(QLatin1Char('\n'));
    r.Code = parts.value(0).toInt();
    r.UnknownKey = parts.value(1);
    // Joining everything from the third part on brings a reason of several lines back whole.
    r.Reason = parts.mid(2).join(QLatin1Char('\n'));
    return r;
}

TKalmoraClaimUploadResult KalmoraUploadClaimFile(const TKalmoraClaimUploadTarget &ATarget, const QString &AFileName,
                                                 const QByteArray &AContent, const QString &AAcceptedKey)
{
    using KalmoraClaimUpload::WriteFile;
    TKalmoraClaimUploadResult r;
    r.KnownHosts = ATarget.KnownHosts;
    // The file goes up under its own name, so it is written under that name first.
    QTemporaryDir folder;
    QString name = QFileInfo(AFileName).fileName();
    // A claim named known_hosts would overwrite the key file written to the same folder.
    if (name.isEmpty() || name == QLatin1String("known_hosts"))
        name = QStringLiteral("claims.TXT");
    const QString known = folder.filePath(QStringLiteral("known_hosts"));
    const QString path = folder.filePath(name);
    if (!folder.isValid() || !WriteFile(known, ATarget.KnownHosts.toUtf8()) || !WriteFile(path, AContent)) {
        r.Code = -8003;
        r.Reason = QStringLiteral("The file could not be written on the server");
        return r;
    }
    TKalmoraSFTPClient client;
    client.Host = ATarget.Host;
    client.Port = ATarget.Port;
    client.UserName = ATarget.UserName;
    client.Password = ATarget.Password;
    client.KnownHostsFile = known;
    Seams::Call(KalmoraClaimFileSeams::SFTPClientSetup, [](TKalmoraSFTPClient &) {}, client);
    client.OnUnknownHostKey = [&](TKalmoraSFTPClient *, const QString &, int, const QString &AFingerprint) {
        if (!AAcceptedKey.isEmpty() && AFingerprint == AAcceptedKey)
            return true;
        // The fingerprint is kept so that the caller can repeat the call with it as AAcceptedKey.
        r.UnknownKey = AFingerprint;
        return false;
    };
    const struct
    {
        int Code;
        std::function<void()> Step;
    } steps[] = {
        {-8001, [&] { client.Connect(); }},
        {-8002, [&] { client.ChangeFolder(ATarget.Folder); }},
        {-8003, [&] { client.UploadFile(path); }},
    };
    for (const auto &step : steps) {
        try {
            step.Step();
        } catch (const ESFTPError &E) {
            r.Code = step.Code;
            r.Reason = E.Message();
            break;
        }
    }
    // Read after a failed step too; if the file cannot be opened, the text set at the start stays.
    QFile keys(known);
    if (keys.open(QIODevice::ReadOnly))
        r.KnownHosts = QString::fromUtf8(keys.readAll());
    return r;
}
