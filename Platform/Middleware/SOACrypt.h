// Frame protection of the middleware: AES-256-GCM under a key derived from the
// pass phrase that client and server share, and the Adler-32 transfer check of
// plain frames.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// SHA-512 of the pass phrase (UTF-8): the long-term secret both ends hold.
QByteArray SOAPassKey(const QString &passPhrase);
QByteArray SOARandomBytes(int count);
uint32_t SOAAdler32(const char *data, size_t size, uint32_t adler = 1);

// One connection's authenticated encryption. Each connection derives its own
// key from the pass key and two random salts, so the nonce counters can start
// at zero without ever repeating a nonce under one key. Every frame must open
// with the next expected counter: replayed, reordered or altered frames fail.
class TSOACipher
{
public:
    static constexpr int TagSize = 16;
    static constexpr int SaltSize = 16;

    TSOACipher(const QByteArray &passKey, const QByteArray &clientSalt,
               const QByteArray &serverSalt, bool clientSide);
    ~TSOACipher();
    TSOACipher(const TSOACipher &) = delete;
    TSOACipher &operator=(const TSOACipher &) = delete;

    // out receives size + TagSize bytes; out may equal in.
    void Seal(const unsigned char *aad, int aadSize, const char *in, size_t size, char *out);
    // in holds size bytes of cipher text followed by the tag; false when the
    // frame does not authenticate.
    bool Open(const unsigned char *aad, int aadSize, char *in, size_t size, char *out);

private:
    void Nonce(uint32_t direction, uint64_t counter, unsigned char *nonce) const;
    struct evp_cipher_ctx_st *FEnc = nullptr;
    struct evp_cipher_ctx_st *FDec = nullptr;
    uint32_t FSendDirection;
    uint32_t FReceiveDirection;
    uint64_t FSendCounter = 0;
    uint64_t FReceiveCounter = 0;
};
