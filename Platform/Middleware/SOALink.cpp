#include "SOALink.h"

#include "SOACrypt.h"

#include <cstring>

namespace {
const char ProofText[] = "KALMORA-LINK-READY";

struct THeader
{
    unsigned char Bytes[8];
    THeader(uint32_t size, uint8_t flags)
    {
        std::memcpy(Bytes, &size, 4);
        Bytes[4] = SOAFrameVersion;
        Bytes[5] = flags;
        Bytes[6] = Bytes[7] = 0;
    }
};
} // namespace

TSOALink::TSOALink(std::unique_ptr<TSOASocket> socket) : FSocket(std::move(socket)) {}

TSOALink::~TSOALink() = default;

void TSOALink::SendFrame(const char *data, size_t size, uint8_t flags)
{
    SendFrame(data, size, nullptr, 0, flags);
}

void TSOALink::SendFrame(const char *data, size_t size, const char *data2, size_t size2, uint8_t flags)
{
    const size_t total = size + size2;
    if (FCipher) {
        const size_t bodySize = total + TSOACipher::TagSize;
        THeader h(uint32_t(bodySize), uint8_t(flags | ffEncrypted));
        QByteArray sealed(qsizetype(bodySize), Qt::Uninitialized);
        if (size2 == 0) {
            FCipher->Seal(h.Bytes, 8, data, size, sealed.data());
        } else {
            QByteArray joined(qsizetype(total), Qt::Uninitialized);
            std::memcpy(joined.data(), data, size);
            std::memcpy(joined.data() + size, data2, size2);
            FCipher->Seal(h.Bytes, 8, joined.constData(), total, sealed.data());
        }
        iovec parts[2] = {{h.Bytes, 8}, {sealed.data(), bodySize}};
        FSocket->SendAll(parts, 2);
        return;
    }
    uint32_t check = SOAAdler32(data, size);
    if (size2)
        check = SOAAdler32(data2, size2, check);
    THeader h(uint32_t(total + 4), flags);
    iovec parts[4] = {{h.Bytes, 8},
                      {const_cast<char *>(data), size},
                      {const_cast<char *>(data2), size2},
                      {&check, 4}};
    if (size2) {
        FSocket->SendAll(parts, 4);
    } else {
        parts[2] = parts[3];
        FSocket->SendAll(parts, 3);
    }
}

void TSOALink::Send(const QByteArray &payload)
{
    Send(payload, QByteArray());
}

void TSOALink::Send(const QByteArray &head, const QByteArray &tail)
{
    if (size_t(head.size()) + size_t(tail.size()) > SOAMaxFrameSize - 64)
        throw ESOATransportError(QStringLiteral("Frame too large"));
    SendFrame(head.constData(), size_t(head.size()), tail.constData(), size_t(tail.size()), 0);
}

QByteArray TSOALink::ReceiveFrame(uint8_t &flags)
{
    unsigned char header[8];
    FSocket->ReceiveExact(reinterpret_cast<char *>(header), 8);
    uint32_t size;
    std::memcpy(&size, header, 4);
    flags = header[5];
    auto drop = [this](const QString &why) {
        FSocket->Close();
        throw ESOATransportError(why);
    };
    if (header[4] != SOAFrameVersion)
        drop(QStringLiteral("Unsupported frame version %1").arg(header[4]));
    if (size > SOAMaxFrameSize)
        drop(QStringLiteral("Frame too large"));
    const bool encrypted = flags & ffEncrypted;
    if (encrypted != (FCipher != nullptr))
        drop(QStringLiteral("Frame encryption does not match the connection"));
    QByteArray body(qsizetype(size), Qt::Uninitialized);
    FSocket->ReceiveExact(body.data(), size);
    if (encrypted) {
        if (size < uint32_t(TSOACipher::TagSize))
            drop(QStringLiteral("Frame too short"));
        const size_t plain = size - TSOACipher::TagSize;
        if (!FCipher->Open(header, 8, body.data(), plain, body.data()))
            drop(QStringLiteral("Frame failed authentication"));
        body.truncate(qsizetype(plain));
        return body;
    }
    if (size < 4)
        drop(QStringLiteral("Frame too short"));
    uint32_t check;
    std::memcpy(&check, body.constData() + size - 4, 4);
    if (check != SOAAdler32(body.constData(), size - 4))
        drop(QStringLiteral("Frame failed the transfer check"));
    body.truncate(qsizetype(size - 4));
    return body;
}

QByteArray TSOALink::Receive()
{
    for (;;) {
        uint8_t flags = 0;
        QByteArray payload = ReceiveFrame(flags);
        if (!(flags & ffHello))
            return payload;
        if (FServerPassKey.isEmpty() || FCipher || payload.size() != TSOACipher::SaltSize) {
            FSocket->Close();
            throw ESOATransportError(QStringLiteral("Unexpected key agreement"));
        }
        AnswerHello(payload);
    }
}

void TSOALink::AnswerHello(const QByteArray &clientSalt)
{
    const QByteArray serverSalt = SOARandomBytes(TSOACipher::SaltSize);
    SendFrame(serverSalt.constData(), size_t(serverSalt.size()), ffHello);
    FCipher = std::make_unique<TSOACipher>(FServerPassKey, clientSalt, serverSalt, false);
    // Proof that this end holds the pass phrase; a client with another one
    // fails to open it and never sends a request.
    SendFrame(ProofText, sizeof ProofText - 1, 0);
}

void TSOALink::StartEncryption(const QByteArray &passKey)
{
    const QByteArray clientSalt = SOARandomBytes(TSOACipher::SaltSize);
    SendFrame(clientSalt.constData(), size_t(clientSalt.size()), ffHello);
    uint8_t flags = 0;
    const QByteArray serverSalt = ReceiveFrame(flags);
    if (!(flags & ffHello) || serverSalt.size() != TSOACipher::SaltSize) {
        FSocket->Close();
        throw ESOATransportError(QStringLiteral("The server does not accept encrypted connections"));
    }
    FCipher = std::make_unique<TSOACipher>(passKey, clientSalt, serverSalt, true);
    QByteArray proof;
    try {
        proof = ReceiveFrame(flags);
    } catch (const ESOATransportError &) {
        throw ESOATransportError(QStringLiteral("Encryption key refused: the pass phrases of client and server differ"));
    }
    if (proof != QByteArray(ProofText)) {
        FSocket->Close();
        throw ESOATransportError(QStringLiteral("Encryption key refused"));
    }
}
