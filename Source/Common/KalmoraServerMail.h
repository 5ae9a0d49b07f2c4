// Mail sent through the practice's accounts. The client composes each message
// as it always has (addresses, text, attachments); the server sends it with
// the account's settings and password, which stay on the server: a user
// without the security right reads the password masked and still mails.
#pragma once

#include "KalmoraSMTPClient.h"

class TKalmoraCustomResources;

// Which account the server sends through: the practice's (its settings, or
// the fax account's when they name no mail server) or the fax account of the
// signed-in user at his office.
enum class TKalmoraMailAccountKind { Practice, Fax };

// The server's name of an account ("PRACTICE", "FAX"); the server's reading
// of a name (anything else is the practice's).
QString KalmoraMailAccountKindName(TKalmoraMailAccountKind AAccount);
TKalmoraMailAccountKind KalmoraMailAccountKindOf(const QString &AName);

// An SMTP client whose connection check and transfers go to the server's
// "SendMail": Connect's account and password are not needed there. Without a
// server connection (resources that answer by themselves) it talks to the
// mail server set on it, as a plain client.
class TKalmoraServerMailClient : public TKalmoraSMTPClient
{
public:
    TKalmoraServerMailClient(TKalmoraCustomResources *AResources, TKalmoraMailAccountKind AAccount,
                             QObject *AOwner = nullptr);

protected:
    void Run(TTransfer &ATransfer) override;

private:
    TKalmoraCustomResources *FResources;
    TKalmoraMailAccountKind FAccount;
};
