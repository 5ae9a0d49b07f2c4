/*
 * Routes a mail client's transfers through the server connection and turns the answer into the
 * transfer's result. Run receives a filled TTransfer, packs it into the arguments of one
 * "SendMail" call with the account given by name, and writes Code and Error back into the same
 * object. When FResources is null or has no transport client, the inherited Run does the work
 * instead.
 */
#include "KalmoraServerMail.h"

#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraOutsideCall.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

QString KalmoraMailAccountKindName(TKalmoraMailAccountKind AAccount)
{
    return AAccount == TKalmoraMailAccountKind::Fax ? QStringLiteral("FAX") : QStringLiteral("PRACTICE");
}

TKalmoraMailAccountKind KalmoraMailAccountKindOf(const QString &AName)
{
    // Blanks around the name and its case do not count: " fax " gives Fax, an empty name Practice.
    return AName.trimmed().compare(QLatin1String("FAX"), Qt::CaseInsensitive) == 0 ? TKalmoraMailAccountKind::Fax
                                                                                     : TKalmoraMailAccountKind::Practice;
}

TKalmoraServerMailClient::TKalmoraServerMailClient(TKalmoraCustomResources *AResources, TKalmoraMailAccountKind AAccount,
                                                   QObject *AOwner)
    : TKalmoraSMTPClient(AOwner), FResources(AResources), FAccount(AAccount)
{
}

void TKalmoraServerMailClient::Run(TTransfer &ATransfer)
{
    TKalmoraAppTransportClient *transport = FResources ? FResources->TransportClient() : nullptr;
    if (!transport) {
        TKalmoraSMTPClient::Run(ATransfer);
        return;
    }
    QStringList recipients;
    for (const QByteArray &r : ATransfer.Recipients)
        recipients << QString::fromUtf8(r);
    // A connection check sends an empty sender and message, a real send both; the recipients
    // travel as one text, one address to a line.
    const QVariantList args{KalmoraMailAccountKindName(FAccount),
                            ATransfer.ConnectOnly ? QString() : QString::fromUtf8(ATransfer.From),
                            recipients.join(QLatin1Char('\n')),
                            ATransfer.ConnectOnly ? QByteArray() : ATransfer.Message};
    QString error;
    // The request waits off the window's thread, as a transfer of its own
    // would: the window stays painted while the server talks to the mail
    // server. Its request ID keeps a resend from mailing twice.
    try {
        error = VarToStr(KalmoraCallActingOnce(*FResources, QLatin1String(KalmoraServiceNames::Report), QStringLiteral("SendMail"), args));
    } catch (const std::exception &E) {
        error = QString::fromUtf8(E.what());
        // An exception without text still needs a message, since an empty error counts as success
        // below.
        if (error.isEmpty())
            error = QStringLiteral("The server could not send the email.");
    }
    ATransfer.Code = error.isEmpty() ? 0 : -1;
    ATransfer.Error = error;
}
