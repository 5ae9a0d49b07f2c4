// The claim file's upload to a clearing house's SFTP folder. The server runs
// it with the house's account, which users of the invoice screens read only
// masked; a host key seen for the first time is put to the user by the
// client, which asks again with the key accepted.
#pragma once

#include "Seams.h"

#include <QByteArray>
#include <QString>

class TKalmoraSFTPClient;

namespace KalmoraClaimFileSeams {
// Settings of the upload's client beyond the clearing house's account (the
// known-hosts file, a key); a test's own server is reached through it.
constexpr TSeam<void(TKalmoraSFTPClient &AClient)> SFTPClientSetup{"Billing.ClaimFile.SFTPClientSetup"};
} // namespace KalmoraClaimFileSeams

// Where a clearing house takes claim files, and the host keys accepted for it
// so far (a known-hosts file's text).
struct TKalmoraClaimUploadTarget
{
    QString Host;
    int Port = 22;
    QString UserName, Password, Folder, KnownHosts;
};

// What an upload came to. Code 0: sent; otherwise the step that failed
// (-8001 connecting, -8002 the folder, -8003 the transfer) and the reason.
// UnknownKey: the fingerprint of a host key not known yet and not accepted
// by the call; KnownHosts: the accepted keys after the call, to keep.
struct TKalmoraClaimUploadResult
{
    int Code = 0;
    QString Reason, UnknownKey, KnownHosts;

    // The reply of "UploadClaimFile" carries all but the known keys.
    QString Encode() const;
    static TKalmoraClaimUploadResult Decode(const QString &AText);
};

// Uploads AContent under AFileName (its name only) into the target's folder.
// An unknown host key is trusted only when its fingerprint is AAcceptedKey; a
// key that changed is refused.
TKalmoraClaimUploadResult KalmoraUploadClaimFile(const TKalmoraClaimUploadTarget &ATarget, const QString &AFileName,
                                                 const QByteArray &AContent, const QString &AAcceptedKey);
