// One framed connection: length-prefixed frames with a version byte, either
// plain with an Adler-32 transfer check or sealed with AES-256-GCM. A frame
// that fails its check or authentication drops the connection.
#pragma once

#include "SOASocket.h"

#include <QByteArray>
#include <memory>

class TSOACipher;

constexpr uint8_t SOAFrameVersion = 1;
// Upper bound of one frame; anything larger is a broken or hostile peer.
constexpr uint32_t SOAMaxFrameSize = 1u << 30;

class TSOALink
{
public:
    explicit TSOALink(std::unique_ptr<TSOASocket> socket);
    ~TSOALink();

    // Client side of the key agreement; raises ESOATransportError when the
    // server holds another pass phrase.
    void StartEncryption(const QByteArray &passKey);
    // Server side: a pass key to answer key agreements with (empty: refuse them).
    void SetServerPassKey(const QByteArray &passKey) { FServerPassKey = passKey; }

    bool Encrypted() const { return FCipher != nullptr; }
    void Send(const QByteArray &payload);
    // One frame whose payload is the two parts joined, without joining them.
    void Send(const QByteArray &head, const QByteArray &tail);
    // The next frame's payload. The server side answers a key agreement
    // inside this call and goes on reading.
    QByteArray Receive();

    TSOASocket &Socket() { return *FSocket; }
    // Bookkeeping for the pool's garbage collection.
    qint64 LastUsed = 0;

private:
    enum Flags : uint8_t { ffEncrypted = 1, ffHello = 2 };
    void SendFrame(const char *data, size_t size, uint8_t flags);
    void SendFrame(const char *data, size_t size, const char *data2, size_t size2, uint8_t flags);
    QByteArray ReceiveFrame(uint8_t &flags);
    void AnswerHello(const QByteArray &clientSalt);

    std::unique_ptr<TSOASocket> FSocket;
    std::unique_ptr<TSOACipher> FCipher;
    QByteArray FServerPassKey;
};
